// Stack start-up and the transaction interface: sipInit's steps and
// refusals, the tables' sizes and id rotation, default timer values, the
// saved summary's limits, and the interface functions' checks and effects.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "SipTrsTestUtil.h"

namespace {

// Receive handler that ignores everything; sipInit needs one, and these tests never deliver a
// message through it.
void sNoRecv(SipEntity*, SipTrsId, SipMsgId, SipTpInfo, char*, xui32, void*) {}
// Event handler that ignores everything; a null one is refused by sipInit (see the second refusal
// below).
void sNoEvent(SipEntity*, SipTrsId, SipTpInfo, SipTrsEvent, SipTrsState, void*) {}

// Builds a zeroed capacity record with 4 transports, trsNum transactions and up to two cluster
// ids, so each test sets only what it checks.
SipCapaInfo sCapa(xui32 trsNum, xui32 clusters = 0, xui32 c0 = 0, xui32 c1 = 0) {
  SipCapaInfo c;
  // Zeroing the whole record also clears the padding hole and every member that sSameCapa compares
  // but the tests never set.
  memset(&c, 0, sizeof(c));
  c.mInitTpNum = 4;
  c.mInitTrsNum = trsNum;
  c.mClustNum = clusters;
  c.mClustIDs[0] = c0;
  c.mClustIDs[1] = c1;
  return c;
}

// Capacity records compared member by member: the record has a hole before
// its handler pointers that the stack's copies need not carry.
static_assert(sizeof(SipCapaInfo) == 104, "a new member of SipCapaInfo belongs in sSameCapa");
// Member-by-member equality of two capacity records, so a padding hole that differs in the stack's
// copy cannot fail the comparison.
bool sSameCapa(const SipCapaInfo& a, const SipCapaInfo& b) {
  const auto members = [](const SipCapaInfo& c) {
    // Only the first element of the reg, call and subscription table ids and the first three
    // dialog table ids take part; the tuple order is irrelevant as long as both sides use the same
    // lambda.
    return std::make_tuple(c.mInitTpNum, c.mInitTrsNum, c.mInitMsgNum, c.mMaxBindNum, c.mRegShmKey, c.mRegTableId[0],
                           c.mMaxCallNum, c.mCallShmKey, c.mCallTableId[0], c.mMaxSubsNum, c.mSubsShmKey,
                           c.mSubsTableId[0], c.mDlgShmKey, c.mDlgTableId[0], c.mDlgTableId[1], c.mDlgTableId[2],
                           c.mInstID, c.mCsmHandler, c.mGssHandler, c.mClustNum, c.mClustIDs[0], c.mClustIDs[1],
                           c.mCreateShm);
  };
  // std::tuple's operator== compares element by element, so any single differing member makes the
  // records unequal.
  return members(a) == members(b);
}

TEST(SipTrsStart, InitStepsAndRefusals) {
  BkWorld* w = sipHarnessWorld();
  SipHarnessHoldBaseline msgs;
  SipEntity* e = nullptr;
  SipCapaInfo c = sCapa(8);
  // Each call nulls one argument (world, event handler, capacity record) and expects BadArg; the
  // receive handler is never nulled here.
  EXPECT_EQ(sipInit(nullptr, sNoRecv, sNoEvent, &c, nullptr, &e), sipRtn_BadArg);
  EXPECT_EQ(sipInit(w, sNoRecv, nullptr, &c, nullptr, &e), sipRtn_BadArg);
  EXPECT_EQ(sipInit(w, sNoRecv, sNoEvent, nullptr, nullptr, &e), sipRtn_BadArg);
  // sipTerm refuses a null entity the same way.
  EXPECT_EQ(sipTerm(nullptr), sipRtn_BadArg);
  // Clusters: none is fine; three, a duplicate, or 0x101 beside 0x001 are
  // refused and leave nothing behind.
  struct Row {
    // mNum clusters with ids mA and mB, and the result sipInit must give.
    xui32 mNum, mA, mB;
    SipRtn mRtn;
  } rows[] = {{0, 0, 0, sipRtn_OK},
              {2, 7, 9, sipRtn_OK},
              {3, 7, 9, sipRtn_NotAlloc},
              {2, 7, 7, sipRtn_NotAlloc},
              {2, 0x101, 0x001, sipRtn_NotAlloc}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mNum);
    SipCapaInfo cap = sCapa(8, r.mNum, r.mA, r.mB);
    // Resetting e before each call lets a refused row prove that sipInit left the out-pointer
    // null.
    e = nullptr;
    EXPECT_EQ(sipInit(w, sNoRecv, sNoEvent, &cap, nullptr, &e), r.mRtn);
    if (r.mRtn != sipRtn_OK) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    SipHaStatus st;
    // Cluster 7 has an HA status only when clusters were configured; with none the lookup gives
    // NotExist.
    EXPECT_EQ(sipGetHaStatus(e, 7, &st), r.mNum == 0 ? sipRtn_NotExist : sipRtn_OK);
    if (r.mNum != 0) {
      // A freshly configured cluster starts in the Init state.
      EXPECT_EQ(st, sipHaStatus_Init);
    }
    SipCapaInfo back;
    // The stack's saved capacity must read back equal to what was passed in, cluster ids included.
    ASSERT_EQ(sipGetCapaInfo(e, &back), sipRtn_OK);
    EXPECT_TRUE(sSameCapa(back, cap));
    EXPECT_EQ(sipTerm(e), sipRtn_OK);
  }
  // A transport number of 0 makes no transport entity: no stack.
  SipCapaInfo none = sCapa(8);
  // Everything else is valid here, so the NotAlloc comes from the transport number alone.
  none.mInitTpNum = 0;
  EXPECT_EQ(sipInit(w, sNoRecv, sNoEvent, &none, nullptr, &e), sipRtn_NotAlloc);
  // mInitMsgNum grows the message store.
  xui32 held = 0, before = 0, after = 0;
  // The second count is sampled before and after init; it must grow by exactly mInitMsgNum.
  ASSERT_EQ(sipMsgGetHoldNum(&held, &before), sipRtn_OK);
  SipCapaInfo grow = sCapa(8);
  grow.mInitMsgNum = 64;
  ASSERT_EQ(sipInit(w, sNoRecv, sNoEvent, &grow, nullptr, &e), sipRtn_OK);
  ASSERT_EQ(sipMsgGetHoldNum(&held, &after), sipRtn_OK);
  EXPECT_EQ(after, before + 64);
  EXPECT_EQ(sipTerm(e), sipRtn_OK);
}

// Sizes of the tables from the transaction number.
TEST(SipTrsStart, TableSizes) {
  // Each row gives a transaction number N and the table shapes it must produce: the id table holds
  // N (128 when N is 0), and the key table's bucket count, per-bucket size and bucket growth
  // follow the listed values.
  BkWorld* w = sipHarnessWorld();
  struct Row {
    xui32 mN, mUidCap, mUidGrow, mBuckets, mPerBucket, mBucketGrow;
  } rows[] = {{10000, 10000, 2000, 337, 30, 66}, {3000, 3000, 600, 211, 15, 40}, {9, 9, 1, 131, 15, 2},
              {0, 128, 2, 131, 15, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mN);
    SipCapaInfo c = sCapa(r.mN);
    SipEntity* e = nullptr;
    ASSERT_EQ(sipInit(w, sNoRecv, sNoEvent, &c, nullptr, &e), sipRtn_OK);
    // The test reads the stack's internal tables directly rather than through the interface.
    SipTrsEntity* te = e->mTrsEntity;
    EXPECT_EQ(te->mTrsUID->mMaxBucketNum, r.mUidCap);
    EXPECT_EQ(te->mTrsUID->mGrowNum, r.mUidGrow);
    EXPECT_EQ(te->mTrsPID->mMaxBucketNum, r.mBuckets);
    EXPECT_EQ(te->mTrsPID->mMaxBEntryNum, r.mPerBucket);
    EXPECT_EQ(te->mTrsPID->mGrowBucketNum, r.mBucketGrow);
    // The key table's key size is fixed, whatever N is.
    EXPECT_EQ(te->mTrsPID->mMaxKeySize, SIP_TRS_MAX_KEY_LEN);
    // The transport list table is expected to have 4 buckets; sCapa sets mInitTpNum to 4.
    EXPECT_EQ(te->mListInTpUID->mMaxBucketNum, 4u);
    // Defaults of the timer configuration, entry 0 unused.
    const xui32* v = te->mTrsCfgTime.mValue;
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[sipTrsTimerT1], 500u);
    EXPECT_EQ(v[sipTrsTimerT2], 4000u);
    EXPECT_EQ(v[sipTrsTimerT4], 5000u);
    EXPECT_EQ(v[sipTrsTimerC], 0u);
    EXPECT_EQ(v[sipTrsTimerServerTimeOut], 32000u);
    EXPECT_EQ(te->mDoViaControl, uTrue);
    EXPECT_EQ(te->mUdpMaxMsgLen, 65536u);
    EXPECT_EQ(sipTerm(e), sipRtn_OK);
  }
}

// Ids rotate: a freed id comes back only after the search wrapped; a full
// table of 128 grows by 2 and hands out 129.
TEST(SipTrsStart, IdsRotateAndGrow) {
  // A transaction number of 0 gives the 128-entry id table that grows by 2 (see the last
  // TableSizes row).
  SipHarnessStackOpt opt;
  opt.mTrsNum = 0;
  SipHarnessStack stack(opt);
  SipEntity* e = stack.mEntity;
  std::vector<SipTrsId> ids;
  for (int i = 0; i < 10; ++i) {
    SipTrsId id = 0;
    ASSERT_EQ(sipCreateTrs(e, sipt::ueInfo(), nullptr, &id, sipUserType_App), sipRtn_OK);
    ids.push_back(id);
  }
  EXPECT_EQ(ids.front(), 1u);
  EXPECT_EQ(ids.back(), 10u);
  // Freeing id 3 leaves a hole that the forward search does not revisit until it wraps.
  ASSERT_EQ(sipTermTrs(e, 3, uTrue), sipRtn_OK);
  SipTrsId next = 0;
  ASSERT_EQ(sipCreateTrs(e, sipt::ueInfo(), nullptr, &next, sipUserType_App), sipRtn_OK);
  // The next id continues after the last one handed out (11), not at the freed 3.
  EXPECT_EQ(next, 11u);
  // Ids 12 to 128 fill the rest of the table, leaving only slot 3 free.
  for (SipTrsId i = 12; i <= 128; ++i) {
    ASSERT_EQ(sipCreateTrs(e, sipt::ueInfo(), nullptr, &next, sipUserType_App), sipRtn_OK);
    EXPECT_EQ(next, i);
  }
  ASSERT_EQ(sipCreateTrs(e, sipt::ueInfo(), nullptr, &next, sipUserType_App), sipRtn_OK);
  // The search runs past 128, wraps and finds 3; now all 128 slots are in use.
  EXPECT_EQ(next, 3u);  // wrapped to the freed id
  ASSERT_EQ(sipCreateTrs(e, sipt::ueInfo(), nullptr, &next, sipUserType_App), sipRtn_OK);
  // A full table grows by 2 and hands out the first new id, 129.
  EXPECT_EQ(next, 129u);
  xui32 maxNum = 0, held = 0;
  ASSERT_EQ(sipTrsGetTrsNum(e, &maxNum, &held, nullptr), sipRtn_OK);
  // 128 grown by 2 gives a maximum of 130, with 129 of them held.
  EXPECT_EQ(maxNum, 130u);
  EXPECT_EQ(held, 129u);
  for (SipTrsId i = 1; i <= 129; ++i) EXPECT_EQ(sipTermTrs(e, i, uTrue), sipRtn_OK);
  SipTrsState st;
  // Id 0 is an invalid argument, while id 5, once valid, is now simply absent.
  EXPECT_EQ(sipTrsGetState(e, 0, &st), sipRtn_BadArg);
  EXPECT_EQ(sipTrsGetState(e, 5, &st), sipRtn_NotExist);
}

// The summary a transaction keeps: 10 Via values, routes under 128
// characters.
TEST(SipTrsStart, SavedSummaryLimits) {
  SipHarnessStackOpt opt;
  SipHarnessStack stack(opt);
  SipEntity* e = stack.mEntity;
  SipHarnessTrsBaseline base(e);
  // Builds n - 1 extra Via lines; with the request's own top Via the request carries n Via values.
  auto withVias = [](int n) {
    std::string extra;
    for (int i = 1; i < n; ++i) extra += "Via: SIP/2.0/UDP 10.0.0." + std::to_string(i) + ";branch=z9hG4bKv" + std::to_string(i) + "\r\n";
    return extra;
  };
  // The stray 10 or 11 Via request: 10 are saved (and a response carries
  // them all); 11 are refused and the request dropped.
  ASSERT_EQ(sipHarnessPush(e, sipt::ueRequest("MESSAGE", "z9hG4bKv10", withVias(10))), sipRtn_OK);
  // Exactly one transaction was reported to the user, for the 10-Via request.
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  SipTrs* t = e->mTrsEntity->mFindTrs(sipt::lastServerTrs());
  EXPECT_EQ(t->mMsgInfo.mViaCnt, 10u);
  ASSERT_EQ(sipHarnessPush(e, sipt::ueRequest("MESSAGE", "z9hG4bKv11", withVias(11))), sipRtn_OK);
  // No new report: the 11-Via request made no transaction.
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  // Values of 127 and 128 characters ("<sip:" + host + ";lr>").
  std::string r127 = "Record-Route: <sip:" + std::string(127 - 9, 'r') + ";lr>\r\n";
  // The value is "<sip:" (5) + host + ";lr>" (4), so 128 - 9 = 119 host characters give a
  // 128-character route.
  std::string r128 = "Record-Route: <sip:" + std::string(128 - 9, 'r') + ";lr>\r\n";
  ASSERT_EQ(sipHarnessPush(e, sipt::ueRequest("INVITE", "z9hG4bKr127", r127)), sipRtn_OK);
  // The 127-character route is saved and the INVITE reported.
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  ASSERT_EQ(sipHarnessPush(e, sipt::ueRequest("INVITE", "z9hG4bKr128", r128)), sipRtn_OK);
  // The 128-character route is refused, so no second INVITE report.
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  // Every reported transaction is deleted by force so the baseline check finds none left.
  for (const SipHarnessTrsRecv& r : g_sipHarnessTrsReceived) EXPECT_EQ(sipTermTrs(e, r.mTrsId, uTrue), sipRtn_OK);
}

// Each test gets a fresh stack with a transaction number of 3, deleted in TearDown.
class Api : public ::testing::Test {
 protected:
  void SetUp() override {
    SipHarnessStackOpt opt;
    opt.mTrsNum = 3;
    mStack = new SipHarnessStack(opt);
    mE = mStack->mEntity;
  }
  void TearDown() override { delete mStack; }
  SipHarnessStack* mStack = nullptr;
  SipEntity* mE = nullptr;
};

TEST_F(Api, CreateChecksUserTypes) {
  SipTrsId id = 0;
  EXPECT_EQ(sipCreateTrs(nullptr, sipt::ueInfo(), nullptr, &id, sipUserType_App), sipRtn_BadArg);
  EXPECT_EQ(sipCreateTrs(mE, sipt::ueInfo(), nullptr, nullptr, sipUserType_App), sipRtn_BadArg);
  // User type None is an invalid parameter, while Dialog fails internally because no Dialog user
  // is registered yet (it succeeds once registered below).
  EXPECT_EQ(sipCreateTrs(mE, sipt::ueInfo(), nullptr, &id, sipUserType_None), sipRtn_InvalParam);
  EXPECT_EQ(sipCreateTrs(mE, sipt::ueInfo(), nullptr, &id, sipUserType_Dialog), sipRtn_InternalErr);
  // App and the out-of-range type 4 cannot be registered as users; None and a null entity count as
  // bad arguments instead.
  EXPECT_EQ(sipAdpSetUser(mE, sipUserType_App, sipHarnessTrsRecvFn, sipHarnessTrsEventFn, nullptr), sipRtn_InvalParam);
  EXPECT_EQ(sipAdpSetUser(mE, static_cast<SipUserType>(4), sipHarnessTrsRecvFn, sipHarnessTrsEventFn, nullptr),
            sipRtn_InvalParam);
  EXPECT_EQ(sipAdpSetUser(mE, sipUserType_None, sipHarnessTrsRecvFn, sipHarnessTrsEventFn, nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipAdpSetUser(nullptr, sipUserType_Dialog, sipHarnessTrsRecvFn, sipHarnessTrsEventFn, nullptr), sipRtn_BadArg);
  // A null entity with a valid user type gives InternalErr here, not BadArg.
  EXPECT_EQ(sipTrsSetTraceFn(nullptr, sipHarnessTraceFn, sipUserType_Dialog), sipRtn_InternalErr);
  EXPECT_EQ(sipTrsSetTraceFn(mE, sipHarnessTraceFn, sipUserType_None), sipRtn_BadArg);
  ASSERT_EQ(sipAdpSetUser(mE, sipUserType_Dialog, sipHarnessTrsRecvFn, sipHarnessTrsEventFn, nullptr), sipRtn_OK);
  int mark = 0;
  ASSERT_EQ(sipCreateTrs(mE, sipt::ueInfo(), &mark, &id, sipUserType_Dialog), sipRtn_OK);
  void* p = nullptr;
  ASSERT_EQ(sipTrsGetTrUserPtr(mE, id, &p), sipRtn_OK);
  // The user pointer passed to sipCreateTrs is returned unchanged.
  EXPECT_EQ(p, &mark);
  // A null trace pointer is refused.
  EXPECT_EQ(sipTrsSetTrUserPtr4Trace(mE, id, nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipTermTrs(mE, id, uTrue), sipRtn_OK);
}

TEST_F(Api, UserPointersAndTrace) {
  SipTrsId id = 0;
  ASSERT_EQ(sipCreateTrs(mE, sipt::ueInfo(), nullptr, &id, sipUserType_App), sipRtn_OK);
  int a = 0, b = 0;
  // A null user pointer is refused.
  EXPECT_EQ(sipTrsSetTrUserPtr(mE, id, nullptr), sipRtn_BadArg);
  ASSERT_EQ(sipTrsSetTrUserPtr(mE, id, &a), sipRtn_OK);  // also the trace pointer, which was null
  ASSERT_EQ(sipTrsSetTrUserPtr(mE, id, &b), sipRtn_OK);  // the trace pointer stays
  SipMsgId m = sipt::decode(sipt::stackRequest("MESSAGE"));
  ASSERT_EQ(sipTrsSend(mE, id, m, nullptr, nullptr, nullptr), sipRtn_OK);
  ASSERT_FALSE(g_sipHarnessTraces.empty());
  // The trace shows the first user pointer, which also became the trace pointer; the later &b did
  // not replace it.
  EXPECT_EQ(g_sipHarnessTraces.back().mUserPtr, &a);
  ASSERT_EQ(sipTrsSetTrUserPtr4Trace(mE, id, &b), sipRtn_OK);
  EXPECT_EQ(sipTrsSetTrUserPtr(mE, 99, &a), sipRtn_NotExist);
  EXPECT_EQ(sipTermTrs(mE, id, uTrue), sipRtn_OK);
}

TEST_F(Api, SendCountsFailures) {
  // Baseline of the send-failure counter; each refused send below must add exactly one.
  xui32 fails = mE->mStatValue.mGeneral.mSendFail;
  SipMsgId m = sipt::decode(sipt::stackRequest("INVITE"));
  EXPECT_EQ(sipTrsSend(nullptr, 1, m, nullptr, nullptr, nullptr), sipRtn_BadArg);
  // A null entity is refused before anything is counted.
  EXPECT_EQ(mE->mStatValue.mGeneral.mSendFail, fails);
  EXPECT_EQ(sipTrsSend(mE, 77, m, nullptr, nullptr, nullptr), sipRtn_NotExist);
  // An unknown transaction id is counted as a send failure.
  EXPECT_EQ(mE->mStatValue.mGeneral.mSendFail, fails + 1);
  SipTrsId id = 0;
  ASSERT_EQ(sipCreateTrs(mE, sipt::ueInfo(), nullptr, &id, sipUserType_App), sipRtn_OK);
  // Sending the INVITE as a 2xx ACK on this fresh transaction is refused as an invalid message,
  // and counted.
  EXPECT_EQ(sipTrsSend2XXACK(mE, id, m, sipt::ueInfo(), nullptr, nullptr), sipRtn_InvalidMsg);
  EXPECT_EQ(mE->mStatValue.mGeneral.mSendFail, fails + 2);
  // A response on a client transaction is refused and counted.
  SipMsgId rsp = sipt::decode("SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 1.2.3.4;branch=z9hG4bKq\r\nFrom: <sip:a@b>;tag=1\r\n"
                              "To: <sip:c@d>\r\nCall-ID: x\r\nCSeq: 1 INVITE\r\n\r\n");
  EXPECT_EQ(sipTrsSend(mE, id, rsp, nullptr, nullptr, nullptr), sipRtn_InvalidMsg);
  EXPECT_EQ(mE->mStatValue.mGeneral.mSendFail, fails + 3);
  // The refused response is deleted by the test itself.
  EXPECT_EQ(sipMsgDelete(rsp), sipRtn_OK);
  char* enc = nullptr;
  xui32 len = 0;
  // With enc and len given, the send returns the encoded text, which matches what the harness
  // relayed.
  ASSERT_EQ(sipTrsSend(mE, id, m, &enc, &len, nullptr), sipRtn_OK);
  EXPECT_EQ(std::string(enc, len), g_sipHarnessRelayed.back().mText);
  EXPECT_EQ(sipTermTrs(mE, id, uTrue), sipRtn_OK);
}

TEST_F(Api, TimerConfigurationAndSwitches) {
  SipTrsCfgTime* cfg = nullptr;
  ASSERT_EQ(sipTrsGetCfgTime(mE, &cfg), sipRtn_OK);
  // The pointer from sipTrsGetCfgTime is the live record, so writing through it changes the value
  // sipTrsGetTimeVal reads.
  cfg->mValue[sipTrsTimerT1] = 250;  // the live record
  xui32 v = 0;
  ASSERT_EQ(sipTrsGetTimeVal(mE, sipTrsTimerT1, &v), sipRtn_OK);
  EXPECT_EQ(v, 250u);
  // Both slot 0 and sipTrsTimerMax lie outside the valid timer types, for reads and writes.
  EXPECT_EQ(sipTrsGetTimeVal(mE, static_cast<SipTrsTimerType>(0), &v), sipRtn_InvalParam);
  EXPECT_EQ(sipTrsGetTimeVal(mE, sipTrsTimerMax, &v), sipRtn_InvalParam);
  EXPECT_EQ(sipTrsSetTimeVal(mE, sipTrsTimerMax, 1), sipRtn_InvalParam);
  ASSERT_EQ(sipTrsSetTimeVal(mE, sipTrsTimerProvRetrans, 8000), sipRtn_OK);
  // The copy is taken after ProvRetrans was set to 8000, so writing it back keeps that value and
  // changes only T2.
  SipTrsCfgTime copy = *cfg;
  copy.mValue[sipTrsTimerT2] = 3000;
  ASSERT_EQ(sipTrsSetCfgTime(mE, &copy), sipRtn_OK);
  EXPECT_EQ(cfg->mValue[sipTrsTimerT2], 3000u);
  EXPECT_EQ(cfg->mValue[sipTrsTimerProvRetrans], 8000u);
  // A UDP message length of 0 is refused.
  EXPECT_EQ(sipTrsSetUDPMaxMsgLen(mE, 0), sipRtn_BadArg);
  ASSERT_EQ(sipTrsSetUDPMaxMsgLen(mE, 1300), sipRtn_OK);
  ASSERT_EQ(sipTrsSetChgProtocol(mE, uTrue), sipRtn_OK);
  ASSERT_EQ(sipTrsSetViaControl(mE, uFalse), sipRtn_OK);
  EXPECT_EQ(mE->mTrsEntity->mUdpMaxMsgLen, 1300u);
  EXPECT_EQ(mE->mTrsEntity->mProtocolChg, uTrue);
  EXPECT_EQ(mE->mTrsEntity->mDoViaControl, uFalse);
  std::string u45(45, 'u'), u46(46, 'u');
  // A 46-character UUID is refused and 45 accepted; only the accepted one marks the UUID as set.
  EXPECT_EQ(sipSetUUID(mE, u46.c_str()), sipRtn_BadArg);
  ASSERT_EQ(sipSetUUID(mE, u45.c_str()), sipRtn_OK);
  EXPECT_EQ(mE->mTrsEntity->mIsSetUUID, uTrue);
}

// The ids in use as text: "%d  " each, the table's highest index bare.
TEST_F(Api, RemainingIdsAsText) {
  SipTrsId id = 0;
  // Ids 1, 2 and 3 fill the three-transaction table; freeing 2 leaves 1 and 3.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sipCreateTrs(mE, sipt::ueInfo(), nullptr, &id, sipUserType_App), sipRtn_OK);
  ASSERT_EQ(sipTermTrs(mE, 2, uTrue), sipRtn_OK);
  char buf[16];
  xui32 used = 77;
  // "1  3" is 4 characters, and a 4-byte buffer is refused with the used count left untouched.
  EXPECT_EQ(sipGetRemainTrs(mE, buf, 4, &used), sipRtn_ResourceLimit);
  EXPECT_EQ(used, 77u);
  ASSERT_EQ(sipGetRemainTrs(mE, buf, 5, &used), sipRtn_OK);
  // Each id is followed by two blanks except 3, the table's highest index, which stands bare.
  EXPECT_EQ(std::string(buf, used), "1  3");
  ASSERT_EQ(sipTermTrs(mE, 3, uTrue), sipRtn_OK);
  ASSERT_EQ(sipGetRemainTrs(mE, buf, sizeof(buf), &used), sipRtn_OK);
  // With 3 gone, id 1 is not the highest index, so it keeps its two blanks.
  EXPECT_EQ(std::string(buf, used), "1  ");
  ASSERT_EQ(sipTermTrs(mE, 1, uTrue), sipRtn_OK);
  // A marker in the buffer shows that an empty table writes nothing and reports 0 used.
  buf[0] = 'z';
  ASSERT_EQ(sipGetRemainTrs(mE, buf, sizeof(buf), &used), sipRtn_OK);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(buf[0], 'z');
}

}  // namespace
