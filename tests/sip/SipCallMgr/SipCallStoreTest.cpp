// The call row and its store, the dialog list with its option-tag masks,
// the call timers, the message helpers and the texts, on the manager's own
// call table.
#include <gtest/gtest.h>

#include <cstdio>

#include "SipCallTestUtil.h"
#include "SipEvt.h"

namespace {

using namespace calltest;

// Builds rows directly on the manager's table, without any messages, so each case can test the
// store functions on their own.
class SipCallStoreTest : public CallFixture {
 protected:
  // A live call of ours without messages: a row on a dialog the test made.
  SipCallCtx* bare(SipCallType type = sipCallType_Orig, SipCallState st = sipCallState_Null) {
    SipCallCtx* c = nullptr;
    // Takes a row in cluster 1, instance 1; FindAndRemove reads those two parts back out of the
    // call id.
    EXPECT_EQ(sipCallGetCtx(1, 1, &c), uTrue);
    if (c == nullptr) return nullptr;
    SipDlgId dlg = 0;
    // The dialog is created with the usage derived from the new row's call id, so removing the row
    // later can unbind it.
    EXPECT_EQ(sipDlgCreate(&dlg, sipDlgUsage_Call, sipCallId2Usage(c->callId), ueTp(), nullptr), sipRtn_OK);
    // Binds that dialog as the row's first slot, which gives a dialog count of 1.
    EXPECT_EQ(sipCallInitCtx(c, type, dlg, st, nullptr, nullptr), uTrue);
    return c;
  }
  // A further dialog bound to the call usage of call c.
  SipDlgId extraDlg(const SipCallCtx* c) {
    // Creates the dialog but leaves the row's list untouched; the caller places it with
    // sipCallSetDlgInfo.
    SipDlgId dlg = 0;
    EXPECT_EQ(sipDlgCreate(&dlg, sipDlgUsage_Call, sipCallId2Usage(c->callId), ueTp(), nullptr), sipRtn_OK);
    return dlg;
  }
};

// The flag word: each flag is its own bit, bit 0 the least significant.
TEST_F(SipCallStoreTest, FlagWordBits) {
  // Each case sets one named flag in a zeroed word and gives the bit that flag must land on.
  struct Case {
    const char* name;
    void (*set)(SipCallFlags*);
    int bit;
  } cases[] = {
      {"isAck2InitialINVITE", [](SipCallFlags* f) { f->isAck2InitialINVITE = 1; }, 0},
      {"isTerminating", [](SipCallFlags* f) { f->isTerminating = 1; }, 1},
      {"mustBeTerminated", [](SipCallFlags* f) { f->mustBeTerminated = 1; }, 2},
      {"isNotAckPR", [](SipCallFlags* f) { f->isNotAckPR = 1; }, 3},
      {"isNoPrack", [](SipCallFlags* f) { f->isNoPrack = 1; }, 4},
      {"isSndRefer", [](SipCallFlags* f) { f->isSndRefer = 1; }, 5},
      {"isRcvRefer", [](SipCallFlags* f) { f->isRcvRefer = 1; }, 6},
      {"waitRsp2BYE", [](SipCallFlags* f) { f->waitRsp2BYE = 1; }, 7},
      {"waitRsp2CANCEL", [](SipCallFlags* f) { f->waitRsp2CANCEL = 1; }, 8},
      {"waitFinalRsp4Rel", [](SipCallFlags* f) { f->waitFinalRsp4Rel = 1; }, 9},
      {"waitACK4Rel", [](SipCallFlags* f) { f->waitACK4Rel = 1; }, 10},
      {"waitSndFinalRsp4Rel", [](SipCallFlags* f) { f->waitSndFinalRsp4Rel = 1; }, 11},
      {"waitSndRsp2BYE", [](SipCallFlags* f) { f->waitSndRsp2BYE = 1; }, 12},
      {"waitSndACK4Rel", [](SipCallFlags* f) { f->waitSndACK4Rel = 1; }, 13},
      {"waitSndRsp2CANCEL", [](SipCallFlags* f) { f->waitSndRsp2CANCEL = 1; }, 14},
      {"waitTermNOTIFY", [](SipCallFlags* f) { f->waitTermNOTIFY = 1; }, 15},
      {"waitSndTermNOTIFY", [](SipCallFlags* f) { f->waitSndTermNOTIFY = 1; }, 16},
      {"waitRsp2TermNOTIFY", [](SipCallFlags* f) { f->waitRsp2TermNOTIFY = 1; }, 17},
      {"waitSndRsp2TermNOTIFY", [](SipCallFlags* f) { f->waitSndRsp2TermNOTIFY = 1; }, 18},
      {"isAuthed", [](SipCallFlags* f) { f->isAuthed = 1; }, 19},
      {"needSyncWithDlg", [](SipCallFlags* f) { f->needSyncWithDlg = 1; }, 20},
      {"isGlareAnswered", [](SipCallFlags* f) { f->isGlareAnswered = 1; }, 21},
      {"isSessTimer", [](SipCallFlags* f) { f->isSessTimer = 1; }, 22},
  };
  // Collects the bits that sipCallIsWaiting reports, bits 7 to 18, for the clear-all check below.
  xui32 waits = 0;
  for (const Case& c : cases) {
    SipCallFlags f;
    memset(&f, 0, sizeof(f));
    c.set(&f);
    EXPECT_EQ(sipCallFlagsWord(f), 1u << c.bit) << c.name;
    if (c.bit >= 7 && c.bit <= 18) {
      EXPECT_EQ(sipCallIsWaiting(f), uTrue) << c.name;
      waits |= 1u << c.bit;
    } else {
      EXPECT_EQ(sipCallIsWaiting(f), uFalse) << c.name;
    }
  }
  SipCallFlags all;
  // Every bit is set, then the waits are cleared. What remains must be exactly the complement of
  // bits 7 to 18, so bits 23 to 31 stay set as well.
  memset(&all, 0xFF, sizeof(all));
  sipCallClearWaits(&all);
  EXPECT_EQ(sipCallFlagsWord(all), ~waits);
  // These pin the row's layout: any field added or resized before flags or ccParm changes these
  // offsets.
  EXPECT_EQ(offsetof(SipCallCtx, flags), 1388u);
  EXPECT_EQ(offsetof(SipCallCtx, ccParm), 1352u);
}

// Ids, finds and removes; a removed call's record refuses everything.
TEST_F(SipCallStoreTest, FindAndRemove) {
  SipCallCtx* c = bare();
  ASSERT_NE(c, nullptr);
  const SipCallId id = c->callId;
  // Reads the call id through its bit-field view to check the cluster, instance, index and seq
  // parts.
  SipCallIdType t;
  t.val = id;
  EXPECT_EQ(t.s.clustId, 1u);
  EXPECT_EQ(t.s.instId, 1u);
  // The row index handed out is at least 1.
  EXPECT_GE(t.s.idx, 1u);
  EXPECT_EQ(c->dlgInfo.mDlgCnt, 1u);
  EXPECT_NE(c->callTime.time[sipCallTimeId_Attempt].tv_sec, 0);
  EXPECT_TRUE(sameCallParm(c->ccParm, mParm));
  SipCallCtx* found = nullptr;
  EXPECT_EQ(sipCallFindCtx(id, &found), uTrue);
  EXPECT_EQ(found, c);
  SipCallIdType other = t;
  // The same id with another cluster is neither found nor removable.
  other.s.clustId = 7;
  EXPECT_EQ(sipCallFindCtx(other.val, &found), uFalse) << "a cluster the table does not have";
  EXPECT_EQ(sipCallRemoveCtx(other.val, uTrue), uFalse);
  other = t;
  // Only seq is changed, wrapped to 16 bits, so the lookup reaches the same row but the id does
  // not match it.
  other.s.seq = (t.s.seq + 1) & 0xFFFF;
  EXPECT_EQ(sipCallFindCtx(other.val, &found), uFalse) << "a row of another second";
  EXPECT_EQ(found, c) << "the row is pointed at all the same";

  // Removing with uTrue zeroes the row's callId and unbinds its dialog.
  EXPECT_EQ(sipCallRemoveCtx(c, uTrue), uTrue);
  EXPECT_EQ(c->callId, 0u);
  EXPECT_EQ(dialogs(), 0u) << "the only usage unbound: the dialog is gone";
  EXPECT_EQ(sipCallFindCtx(id, &found), uFalse);
  // Every later call on the removed row fails because its callId is 0.
  EXPECT_EQ(sipCallSyncCtx(c), uFalse);
  EXPECT_EQ(sipCallRemoveCtx(c, uTrue), uFalse);
  EXPECT_EQ(sipCallRemoveCtxNoDlgUnbind(c, uTrue), uFalse);
  // Setting a state on a removed row is ignored; isTerminating stays 0.
  sipCallSetState(c, sipCallState_Released);
  EXPECT_EQ(c->flags.isTerminating, 0u);
  EXPECT_EQ(calls(), 0u);
}

// State, release cause and milestones keep what the rules keep.
TEST_F(SipCallStoreTest, StateCauseAndStamps) {
  SipCallCtx* c = bare();
  sipCallSetState(c, sipCallState_Null);
  EXPECT_EQ(c->flags.isTerminating, 0u);
  // Moving to Released sets isTerminating.
  sipCallSetState(c, sipCallState_Released);
  EXPECT_EQ(c->flags.isTerminating, 1u);
  sipCallSetState(c, sipCallState_Terminated);
  EXPECT_EQ(c->flags.isTerminating, 1u) << "nothing clears it";

  // The first release cause and location are kept; a second call does not overwrite them.
  sipCallSetRelCause(c, sipCallRelLoc_Remote, sipCallRelCause_Bye);
  sipCallSetRelCause(c, sipCallRelLoc_Local, sipCallRelCause_Cancel);
  EXPECT_EQ(c->relCause, sipCallRelCause_Bye);
  EXPECT_EQ(c->relLoc, sipCallRelLoc_Remote);

  // With the stamp preset to 5 s, uFalse keeps the stamp that is already there, while uTrue writes
  // the current time over it.
  c->callTime.time[sipCallTimeId_Alert] = {5, 7};
  sipCallSetTime(c, sipCallTimeId_Alert, uFalse);
  EXPECT_EQ(c->callTime.time[sipCallTimeId_Alert].tv_sec, 5);
  sipCallSetTime(c, sipCallTimeId_Alert, uTrue);
  EXPECT_GT(c->callTime.time[sipCallTimeId_Alert].tv_sec, 5);
  const SipCallTime before = c->callTime;
  // An index of sipCallTimeId_Max writes nothing, so the whole time block compares equal.
  sipCallSetTime(c, sipCallTimeId_Max, uTrue);
  EXPECT_EQ(memcmp(&before, &c->callTime, sizeof(before)), 0);
  EXPECT_EQ(sipCallRemoveCtx(c, uTrue), uTrue);
}

// A table of 8 rows refuses the 9th concurrent call; a removed call's
// timers stay with stopTimer uFalse and their expiry finds no call.
TEST_F(SipCallStoreTest, FullTableAndTimersOfARemovedCall) {
  std::vector<SipCallId> ids;
  // Eight creates fill the table, and each one brings a dialog of its own.
  for (int i = 0; i < 8; ++i) {
    SipCallId id = 0;
    ASSERT_EQ(sipCallCreate(&id, ueTp(), nullptr), sipRtn_OK) << i;
    ids.push_back(id);
  }
  SipCallId ninth = 0;
  // The ninth is refused with NotAlloc and leaves no dialog behind, so the count stays at 8.
  EXPECT_EQ(sipCallCreate(&ninth, ueTp(), nullptr), sipRtn_NotAlloc);
  EXPECT_EQ(dialogs(), 8u);
  SipCallCtx* c = ctx(ids[0]);
  // A 1 s timer, which the 1100 ms advance below carries past its expiry.
  ASSERT_EQ(sipCallSetTimer(c, sipCallTimerId_Answer_await, 1), uTrue);
  const xui32 tm = c->timer.tmVal[sipCallTimerId_Answer_await];
  // uFalse removes the row but leaves its timers armed.
  ASSERT_EQ(sipCallRemoveCtx(c, uFalse), uTrue);
  BkTTm t;
  EXPECT_EQ(bkTTmGetUserTTm(tm, &t), bkRtn_SUCCESS) << "still armed";
  const size_t n = CallModel::sGet().mEvents.size();
  sipHarnessAdvanceMs(1100);
  // The expiry finds no call and raises no event.
  EXPECT_EQ(CallModel::sGet().mEvents.size(), n);
  // The remaining seven are removed by id instead of by row.
  for (size_t i = 1; i < ids.size(); ++i) ASSERT_EQ(sipCallRemoveCtx(ids[i], uTrue), uTrue);
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(dialogs(), 0u);
}

// Forked slots: lookup by local and remote tag; determination lets the
// others go; a slot asked for with id 0 is counted, up to five.
TEST_F(SipCallStoreTest, DialogList) {
  SipCallCtx* c = bare();
  SipCallDlgInfo& d = c->dlgInfo;
  const SipDlgId d0 = d.dlgList[0].mDlgId;
  // Slot 0 gets local tag L and peer tag A.
  ASSERT_EQ(sipCallSetDlgInfo(c, 0, d0, "L", "A"), uTrue);
  uint8_t idx = 9;
  // Asking with id 0 gives the next free slot, here 1.
  ASSERT_EQ(sipCallGetDlgIdx(c, &idx, 0), uTrue);
  EXPECT_EQ(idx, 1u);
  const SipDlgId d1 = extraDlg(c);
  ASSERT_EQ(sipCallSetDlgInfo(c, 1, d1, "L", "B"), uTrue);
  SipDlgId got = 0;
  EXPECT_EQ(sipCallGetDlgId(c, "L", "B", &got), uTrue);
  EXPECT_EQ(got, d1);
  // A peer tag that no slot has falls back to the first slot whose local tag matches.
  EXPECT_EQ(sipCallGetDlgId(c, "L", "Z", &got), uTrue);
  EXPECT_EQ(got, d0) << "no remote tag matches: the first";
  EXPECT_EQ(sipCallGetDlgId(c, "L", nullptr, &got), uTrue);
  EXPECT_EQ(got, d0);
  // A local tag that no slot has fails, whatever the peer tag.
  EXPECT_EQ(sipCallGetDlgId(c, "X", "B", &got), uFalse);
  char* tag = nullptr;
  // Gives back the local tag of the slot that holds dialog d1.
  EXPECT_EQ(sipCalllGetDlgTag(c, d1, &tag), uTrue);
  EXPECT_STREQ(tag, "L");

  // The next free slot is 2; idx is used for the third fork.
  ASSERT_EQ(sipCallGetDlgIdx(c, &idx, 0), uTrue);
  const SipDlgId d2 = extraDlg(c);
  ASSERT_EQ(sipCallSetDlgInfo(c, idx, d2, "L", "C"), uTrue);
  EXPECT_EQ(d.mDlgCnt, 3u);
  // 70 characters are cut at 63.
  const std::string longTag(70, 'x');
  // A null peer tag leaves the slot's peer tag unchanged.
  ASSERT_EQ(sipCallSetDlgInfo(c, 2, d2, longTag.c_str(), nullptr), uTrue);
  EXPECT_EQ(std::string(d.dlgList[2].mTag), std::string(63, 'x'));
  EXPECT_STREQ(d.dlgList[2].mServeTag, "C") << "a tag not given stays";

  // Determining slot 1 deletes the dialogs of slots 0 and 2 but leaves mDlgCnt at 3.
  ASSERT_EQ(sipCallDetermineDlg(c, 1), uTrue);
  EXPECT_EQ(d.mDetDlgIdx, 1u);
  EXPECT_EQ(d.mDlgCnt, 3u);
  EXPECT_EQ(d.dlgList[0].mDlgId, 0u);
  EXPECT_EQ(d.dlgList[2].mDlgId, 0u);
  EXPECT_STREQ(d.dlgList[0].mServeTag, "A") << "a let-go slot keeps its tags";
  EXPECT_EQ(dialogs(), 1u);
  // Tag A still matches the let-go slot 0, but that slot has no id left, so the lookup falls back
  // to d1.
  EXPECT_EQ(sipCallGetDlgId(c, "L", "A", &got), uTrue);
  EXPECT_EQ(got, d1) << "slots let go are not found by their tags";

  // Slots 0 and 2 are free now: asking for id 0 takes slot 0 and counts it;
  // asked again without filling, the count stops at five.
  for (int round = 0; round < 4; ++round) {
    ASSERT_EQ(sipCallGetDlgIdx(c, &idx, 0), uTrue);
    EXPECT_EQ(idx, 0u);
  }
  EXPECT_EQ(d.mDlgCnt, 5u) << "fault mended: the count never passes the five slots";
  // Index 5 is one past the last slot, so both calls refuse it.
  EXPECT_EQ(sipCallClrDlgInfo(c, 5), uFalse);
  EXPECT_EQ(sipCallSetDlgInfo(c, 5, d1, "x", "y"), uFalse);
  EXPECT_EQ(sipCallRemoveCtx(c, uTrue), uTrue);
  EXPECT_EQ(dialogs(), 0u);
}

// Fault mended: a count beyond the five slots (a damaged row) never makes a
// walk read the bytes behind them as dialog ids: here those bytes hold the
// id of a dialog of the call that is not in its list, which must survive
// the removal.
TEST_F(SipCallStoreTest, WalksStayInsideTheFiveSlots) {
  SipCallCtx* c = bare();
  // This dialog has the call's usage but no slot in the call's list.
  const SipDlgId stranger = extraDlg(c);
  // Slot 5 would be the row's URI texts: its mDlgId is fromCanUri's start.
  memcpy(c->fromCanUri, &stranger, sizeof(stranger));
  // With a count of 200, a walk that trusted it would reach slot 5 and read the planted id.
  c->dlgInfo.mDlgCnt = 200;
  char* tag = nullptr;
  // The planted id lies only past slot 4, so the tag lookup does not find it.
  EXPECT_EQ(sipCalllGetDlgTag(c, stranger, &tag), uFalse);
  SipDlgId got = 0;
  // Even slot 0, whose local tag is empty, is not returned while the count is out of range.
  EXPECT_EQ(sipCallGetDlgId(c, "", nullptr, &got), uFalse);
  EXPECT_NE(STR_SipCallDlgInfo(&c->dlgInfo), nullptr);
  // Removing the row must leave the planted dialog alone; the test then ends that dialog itself.
  ASSERT_EQ(sipCallRemoveCtx(c, uTrue), uTrue);
  SipDlgInfo info;
  EXPECT_EQ(sipDlgGetInfo(stranger, &info), sipRtn_OK) << "not unbound by the walk";
  EXPECT_EQ(sipDlgTerm(stranger), sipRtn_OK);
}

// Option tags: each whole value, case-sensitively; Get only adds, Clr only
// clears; a header of any number of values is read to its end.
TEST_F(SipCallStoreTest, OptionTags) {
  // Each case names the Supported headers, a starting mask, whether to clear or read, and the mask
  // expected afterwards.
  struct Case {
    const char* name;
    std::string headers;
    xui32 start;
    bool clear;
    xui32 want;
  } cases[] = {
      {"100rel and timer", "Supported: 100rel, timer\r\n", 0, false, 0x3},
      {"capitals", "Supported: 100REL\r\n", 0, false, 0},
      {"replaces, privacy", "Supported: replaces\r\nSupported: privacy\r\n", 0, false, 0xC},
      {"last of the table", "Supported: recipient-list-subscribe\r\n", 0, false, 0x800000},
      {"only added", "Supported: timer\r\n", 0x1, false, 0x3},
      {"clear timer", "Supported: timer\r\n", 0x3, true, 0x1},
      {"clear without the header", "", 0x3, true, 0x3},
      {"read without the header", "", 0x5, false, 0x5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SipMsgId m = decode(dlgtest::peerInvite("t", 1, k.headers));
    xui32 mask = k.start;
    if (k.clear)
      sipCallUtilClrTagBit(m, "Supported", &mask);
    else
      sipCallUtilGetTagBit(m, "Supported", &mask);
    EXPECT_EQ(mask, k.want);
    sipMsgDelete(m);
  }
  // Fault mended: a 32-bit index reads a 300th value.
  SipMsgId big = decode(dlgtest::peerInvite("t"));
  // 299 values of x come first, then timer as the 300th value.
  std::string x = "x";
  for (int i = 0; i < 299; ++i)
    ASSERT_EQ(sipMsgAddHdrValue(big, "Supported", SipMsgHdrValue{&x[0], 1}, uTrue), sipRtn_OK) << i;
  std::string timer = "timer";
  ASSERT_EQ(sipMsgAddHdrValue(big, "Supported", SipMsgHdrValue{&timer[0], 5}, uTrue), sipRtn_OK);
  xui32 cnt = 0;
  ASSERT_EQ(sipMsgGetHdrValueCount(big, "Supported", &cnt), sipRtn_OK);
  ASSERT_EQ(cnt, 300u);
  xui32 bigMask = 0;
  sipCallUtilGetTagBit(big, "Supported", &bigMask);
  // 0x2 is the timer bit, so the 300th value was read.
  EXPECT_EQ(bigMask, 0x2u);
  sipMsgDelete(big);

  char can[128];
  // The canonical form drops the angle brackets, the port and the URI parameters.
  EXPECT_EQ(sipCallUtilMakeCanonicalUri("<sip:bob@host.example:5070;transport=tcp>", can, sizeof(can)), uTrue);
  EXPECT_STREQ(can, "sip:bob@host.example");
  // An empty URI, or an output size of 0, fails.
  EXPECT_EQ(sipCallUtilMakeCanonicalUri("", can, sizeof(can)), uFalse);
  EXPECT_EQ(sipCallUtilMakeCanonicalUri("sip:bob@host", can, 0), uFalse);
}

// Timer slots: one timer per kind; confirmed cancels only; stale ids and
// other timers' ids are left alone.
TEST_F(SipCallStoreTest, TimerSlots) {
  SipCallCtx* a = bare();
  SipCallCtx* b = bare();
  ASSERT_EQ(sipCallSetTimer(a, sipCallTimerId_Answer_await, 60), uTrue);
  const xui32 first = a->timer.tmVal[sipCallTimerId_Answer_await];
  // Arming a kind that is already running cancels the old timer and stores a new id.
  ASSERT_EQ(sipCallSetTimer(a, sipCallTimerId_Answer_await, 60), uTrue);
  BkTTm t;
  EXPECT_NE(bkTTmGetUserTTm(first, &t), bkRtn_SUCCESS) << "the running one is cancelled";
  EXPECT_NE(a->timer.tmVal[sipCallTimerId_Answer_await], first);
  // A duration of 0 is refused and leaves the slot empty; so is sipCallTimerId_Max.
  EXPECT_EQ(sipCallSetTimer(a, sipCallTimerId_Respond_await, 0), uFalse);
  EXPECT_EQ(a->timer.tmVal[sipCallTimerId_Respond_await], 0u);
  EXPECT_EQ(sipCallSetTimer(a, sipCallTimerId_Max, 5), uFalse);

  // b's slot holds a's timer (a stale id that now names another call's
  // timer): b's cancel leaves it running; arming replaces the slot.
  ASSERT_EQ(sipCallSetTimer(b, sipCallTimerId_Respond_await, 30), uTrue);
  ASSERT_EQ(sipCallSetTimer(b, sipCallTimerId_Sess_expiration_await, 30), uTrue);
  const xui32 aTimer = a->timer.tmVal[sipCallTimerId_Answer_await];
  // Plants a's running answer timer in b's slot.
  b->timer.tmVal[sipCallTimerId_Answer_await] = aTimer;
  // b's cancel skips an id that is not b's own timer of that kind, and leaves both the slot and
  // the timer as they were.
  sipCallCancelTimer(b, sipCallTimerId_Answer_await);
  EXPECT_EQ(b->timer.tmVal[sipCallTimerId_Answer_await], aTimer);
  EXPECT_EQ(bkTTmGetUserTTm(aTimer, &t), bkRtn_SUCCESS);
  // isValidTimerId accepts an id only for the call and the kind it was armed for.
  EXPECT_EQ(isValidTimerId(b->callId, sipCallTimerId_Answer_await, aTimer), uFalse);
  EXPECT_EQ(isValidTimerId(a->callId, sipCallTimerId_Answer_await, aTimer), uTrue);
  EXPECT_EQ(isValidTimerId(a->callId, sipCallTimerId_Respond_await, aTimer), uFalse);
  // An id no timer of this process has (left by another process).
  b->timer.tmVal[sipCallTimerId_Call_auth_await] = 0x7FFFFFF0u;
  // sipCallTimerId_Max cancels every kind. Only b's own two timers are cleared; the planted and
  // unknown ids stay in their slots.
  sipCallCancelTimer(b, sipCallTimerId_Max);
  EXPECT_EQ(b->timer.tmVal[sipCallTimerId_Respond_await], 0u);
  EXPECT_EQ(b->timer.tmVal[sipCallTimerId_Sess_expiration_await], 0u);
  EXPECT_EQ(b->timer.tmVal[sipCallTimerId_Answer_await], aTimer);
  EXPECT_EQ(b->timer.tmVal[sipCallTimerId_Call_auth_await], 0x7FFFFFF0u);
  // Arming overwrites the slot, whatever id was there before.
  ASSERT_EQ(sipCallSetTimer(b, sipCallTimerId_Call_auth_await, 5), uTrue);
  EXPECT_NE(b->timer.tmVal[sipCallTimerId_Call_auth_await], 0x7FFFFFF0u);

  // A timer of some other part of the process (another argument) is never
  // taken for a call timer.
  struct Other {
    // An argument that starts with a's call id, so only the owner check can tell it apart.
    xui64 a;
  } other{a->callId};
  xui32 foreign = 0;
  ASSERT_EQ(bkTTmSet(60000, 1, [](BkTTm*) { return uFalse; }, nullptr, &foreign, &other, sizeof(other),
                     TTM_100Msec, 0),
            bkRtn_SUCCESS);
  EXPECT_EQ(isValidTimerId(a->callId, sipCallTimerId_Respond_await, foreign), uFalse);
  (void)bkTTmCancel(foreign);
  // b's slot is emptied before b is removed, so that removal finds no foreign id there.
  b->timer.tmVal[sipCallTimerId_Answer_await] = 0;
  EXPECT_EQ(sipCallRemoveCtx(a, uTrue), uTrue);
  EXPECT_EQ(sipCallRemoveCtx(b, uTrue), uTrue);
}

// The message helpers: Min-SE of a 422, methods never built, the RAck of a
// PRACK, the To tag and the Session-Expires readers.
TEST_F(SipCallStoreTest, MessageHelpers) {
  const SipCallId id = incoming();
  SipCallCtx* c = ctx(id);
  struct MinSE {
    xui32 minSE;
    SipMethod method;
    std::string want;
  } minSEs[] = {{90, sipMethod_INVITE, "90"}, {60, sipMethod_INVITE, ""}, {0, sipMethod_INVITE, ""}};
  for (const MinSE& k : minSEs) {
    c->ccParm.mMinSE = k.minSE;
    SipMsgId m = 0;
    ASSERT_EQ(sipCallMsgMakeResponse(c, k.method, 422, &m), uTrue) << k.minSE;
    SipMsgHdrValue v = {};
    const SipRtn r = sipMsgGetHdrValue(m, "Min-SE", &v, 0);
    EXPECT_EQ(r == sipRtn_OK ? std::string(v.mValue, v.mLength) : std::string(), k.want) << k.minSE;
    sipMsgDelete(m);
  }
  SipMsgId m = 0;
  // A MESSAGE request and a SUBSCRIBE response are refused, and m stays 0.
  EXPECT_EQ(sipCallMsgMakeRequest(c, sipMethod_MESSAGE, &m), uFalse);
  EXPECT_EQ(sipCallMsgMakeResponse(c, sipMethod_SUBSCRIBE, 200, &m), uFalse);
  EXPECT_EQ(m, 0u);
  ASSERT_EQ(sipCallMsgMakeRequest(c, sipMethod_PRACK, &m), uTrue);
  SipRAckValue rack;
  ASSERT_EQ(sipMsgGetValue(m, sipMsgPDU_RAck, &rack, sizeof(rack), 0), sipRtn_OK);
  // The call has taken no reliable provisional, so RSeq is 0; CSeq 1 and INVITE name the INVITE
  // that the PRACK refers to.
  EXPECT_EQ(rack.mRSeq, 0u) << "no reliable response yet";
  EXPECT_EQ(rack.mCSeq, 1u);
  EXPECT_EQ(rack.mMethod, sipMethod_INVITE);
  sipMsgDelete(m);

  SipMsgId rsp = decode(response(mInvite, "180 Ringing", "abcdef"));
  char buf[8];
  // A 6-character tag needs 7 bytes with its terminator, so a size of 6 fails.
  EXPECT_EQ(sipCallMsgGetToTag(rsp, buf, 6), uFalse) << "a tag of buffSize characters";
  EXPECT_EQ(sipCallMsgGetToTag(rsp, buf, 7), uTrue);
  EXPECT_STREQ(buf, "abcdef");
  sipMsgDelete(rsp);

  struct SE {
    const char* value;
    xui32 secs;
    SipCallSessRefresherParm parm;
  } ses[] = {
      {"1800;refresher=uac", 1800, sipCallSessRefresherParm_Uac},
      {"1800", 1800, sipCallSessRefresherParm_None},
      {"1800; refresher = uas", 1800, sipCallSessRefresherParm_None},
      {"1800;refresher=uas", 1800, sipCallSessRefresherParm_Uas},
      {"1800;refresher=uas;refresher=uac", 1800, sipCallSessRefresherParm_Uac},
      {"abc", 0, sipCallSessRefresherParm_None},
      // Fault mended: a peer's number saturates instead of wrapping.
      {"99999999999;refresher=uac", 0xFFFFFFFFu, sipCallSessRefresherParm_Uac},
  };
  for (const SE& k : ses) {
    SCOPED_TRACE(k.value);
    SipMsgId msg = decode(dlgtest::peerInvite("t", 1, std::string("Session-Expires: ") + k.value + "\r\n"));
    xui32 secs = 7;
    SipCallSessRefresherParm parm = sipCallSessRefresherParm_Max;
    EXPECT_EQ(sipCallMsgGetSessionExpiresInfo(msg, uFalse, &secs, &parm), uTrue);
    EXPECT_EQ(secs, k.secs);
    EXPECT_EQ(parm, k.parm);
    secs = 7;
    EXPECT_EQ(sipCallMsgGetSessionExpires(msg, &secs), uTrue);
    EXPECT_EQ(secs, k.secs);
    sipMsgDelete(msg);
  }
  SipMsgId none = decode(dlgtest::peerInvite());
  xui32 secs = 7;
  SipCallSessRefresherParm parm = sipCallSessRefresherParm_Max;
  // Without a Session-Expires header both readers' outputs stay untouched and the call returns
  // uFalse.
  EXPECT_EQ(sipCallMsgGetSessionExpiresInfo(none, uTrue, &secs, &parm), uFalse);
  EXPECT_EQ(secs, 7u);
  EXPECT_EQ(parm, sipCallSessRefresherParm_Max);
  sipMsgDelete(none);
  EXPECT_EQ(sipCallRemoveCtx(c, uTrue), uTrue);
}

// Texts: event codes of every family, enumerations with their fallbacks,
// and the flag printer's own spacing.
TEST_F(SipCallStoreTest, Texts) {
  struct Case {
    xui32 code;
    const char* text;
  } cases[] = {
      {sipEvt_PRACK, "sipEvt_PRACK"},
      {sipEvt_TrsServerTimeOut, "sipEvt_TrsServerTimeOut"},
      {25, "unknown_SipEvt"},
      {sipCallCmdEvt_Initiate, "sipCallCmdEvt_Initiate"},
      {sipCallCmdEvt_ReqAuth, "sipCallCmdEvt_ReqAuth"},
      {sipCallCmdEvt_Max, "unknown_SipCallCmdEvt"},
      {sipCallTimerEvt_Sess_expiration_await_expired, "sipCallTimerEvt_Sess_expiration_await_expired"},
      {sipCallTimerEvt_Max, "unknown_SipCallTimerEvt"},
      {sipCallBsmEvt_Any, "unknown_SipEvt"},
  };
  // The code is printed in hex so that a failing family is easy to spot.
  for (const Case& k : cases) EXPECT_STREQ(STR_SipCallBsmEvt(k.code), k.text) << std::hex << k.code;
  EXPECT_STREQ(STR_SipCallEvtId(sipCallEvtId_ServerTrsTimeout), "sipCallEvtId_ServerTrsTimeout");
  EXPECT_STREQ(STR_SipCallEvtId(sipCallEvtId_Max), "unknown_SipCallEvtId");
  // 11 lies outside the states, so the fallback text is returned.
  EXPECT_STREQ(STR_SipCallState(static_cast<SipCallState>(11)), "unknown_SipCallState");
  EXPECT_STREQ(STR_SipCallRelCause(sipCallRelCause_MaxAuthCntReached), "sipCallRelCause_MaxAuthCntReached");
  EXPECT_STREQ(STR_SipCallSessExpiredRsn(static_cast<SipCallSessExpiredRsn>(9)), "unknown_SipCallSessExpiredRsn");
  SipCallFlags f;
  memset(&f, 0, sizeof(f));
  f.waitRsp2BYE = 1;
  const std::string flagsText = STR_SipCallFlags(&f);
  // The flag printer puts entries one after another with no space between them, and prints T or F
  // for each.
  EXPECT_NE(flagsText.find("isNotAckPR(F)isNoPrack(F)"), std::string::npos);
  EXPECT_NE(flagsText.find("waitRsp2BYE(T)waitRsp2CANCEL(F)"), std::string::npos);
  SipCallParm p;
  sipCallGetDefaultParm(&p);
  // The default parameters as printed: seconds for the two timers, T or F for the switches,
  // separated by single spaces.
  EXPECT_STREQ(STR_SipCallParm(&p),
               "mNoRespondTimer(5) mNoAnswerTimer(180) mSendTrying2INVITE(T) mSendACK2Non2xx(T) mSend2xx2CANCEL(T) "
               "mMaxAuthCnt(3) mSupportSessTimer(T) mActUAOnSessTimer(F) mMinSE(90)");
  SipCallCtx gone;
  memset(&gone, 0, sizeof(gone));
  // A zeroed row, with callId 0, prints as the empty string.
  EXPECT_STREQ(STR_SipCallCtx(&gone), "");
  SipCallCtx* c = bare();
  const std::string text = STR_SipCallCtx(c);
  EXPECT_EQ(text.find("CALL INFO :: callId(0x"), 0u);
  // A bare row's slot 0 has empty local and peer tags and a dialog id printed in hex.
  EXPECT_NE(text.find("dlgList[0](mTag() mServeTag() mDlgId(0x"), std::string::npos);
  EXPECT_EQ(sipCallRemoveCtx(c, uTrue), uTrue);
}

// Received requests by method, responses by status alone, transaction
// events by kind.
TEST(SipCallEvtMapTest, Mappings) {
  EXPECT_EQ(sipEvtOfMethod(sipMethod_PRACK), sipEvt_PRACK);
  // These pin the numeric values of the PRACK and REFER events as well as their names.
  EXPECT_EQ(static_cast<xui32>(sipEvtOfMethod(sipMethod_PRACK)), 15u);
  EXPECT_EQ(static_cast<xui32>(sipEvtOfMethod(sipMethod_REFER)), 9u);
  EXPECT_EQ(sipEvtOfMethod(sipMethod_NOTIFY), sipEvt_NOTIFY);
  EXPECT_EQ(sipEvtOfMethod(sipMethod_EXTENSION), sipEvt_Unknown);
  EXPECT_EQ(sipEvtOfRspCode(100), sipEvt_Trying);
  EXPECT_EQ(sipEvtOfRspCode(180), sipEvt_Ringing);
  // 183 maps to Ringing as 180 does; any 2xx maps to Ok, and 400 to 699 map to Release.
  EXPECT_EQ(sipEvtOfRspCode(183), sipEvt_Ringing);
  EXPECT_EQ(sipEvtOfRspCode(202), sipEvt_Ok);
  EXPECT_EQ(sipEvtOfRspCode(486), sipEvt_Release);
  EXPECT_EQ(sipEvtOfRspCode(699), sipEvt_Release);
  // 700 and anything above it are outside the status range and map to Unknown.
  EXPECT_EQ(sipEvtOfRspCode(700), sipEvt_Unknown);
  EXPECT_EQ(sipEvtOfTrsEvent(sipTrsEventTimeOut), sipEvt_TrsTimeOut);
  EXPECT_EQ(sipEvtOfTrsEvent(sipTrsEventProvRetransTimeOut), sipEvt_TrsProvRetransTimeOut);
  EXPECT_EQ(sipEvtOfTrsEvent(static_cast<SipTrsEvent>(9)), sipEvt_Unknown);
}

}  // namespace
