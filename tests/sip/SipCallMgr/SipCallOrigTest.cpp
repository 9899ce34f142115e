// Originating calls end to end on the harness's stack with the scripted
// peer as the UE: the plain call, rejections, cancellation and glare, forks,
// reliable provisional responses and the no-respond / no-answer timers. Each
// case reads the wire, the upward events, the flag word and, at the end, an
// empty call table with no dialog left.
#include <gtest/gtest.h>

#include "SipCallTestUtil.h"

namespace {

using namespace calltest;

// Adds nothing of its own; every case below runs on CallFixture and the calltest helpers
// unchanged.
class SipCallOrigTest : public CallFixture {};

// Flag bits as the row stores them.
constexpr xui32 kAck2Invite = 1u << 0;
constexpr xui32 kTerminating = 1u << 1;
constexpr xui32 kMustBeTerminated = 1u << 2;
constexpr xui32 kNotAckPR = 1u << 3;
// Bits 4 to 6 get no constant here because no case below expects them. The positions must match
// those that SipCallStoreTest.FlagWordBits checks for sipCallFlagsWord.
constexpr xui32 kWaitRsp2BYE = 1u << 7;
constexpr xui32 kWaitRsp2CANCEL = 1u << 8;
constexpr xui32 kWaitFinalRsp4Rel = 1u << 9;
constexpr xui32 kWaitSndACK4Rel = 1u << 13;
constexpr xui32 kGlare = 1u << 21;

// Walks one call from the INVITE to the BYE's 200. After each step it checks the state, which of
// the Respond and Answer timers runs, and the flag word.
TEST_F(SipCallOrigTest, PlainCallThroughByeAndItsAnswer) {
  const SipCallId id = outgoing();
  ASSERT_NE(id, 0u);
  // The INVITE goes to the contact address, while toCanUri below keeps the canonical To URI. These
  // are two different strings, and each case that builds later requests relies on the difference.
  EXPECT_EQ(sippeer::startLine(mInvite), "INVITE sip:ue@192.0.2.7:5070 SIP/2.0");
  EXPECT_FALSE(value(mInvite, "Via").empty());
  EXPECT_EQ(state(id), sipCallState_Trying);
  // Right after the INVITE only the respond timer should run. The 100 then swaps it for the answer
  // timer, and the 200 clears that one too.
  EXPECT_NE(ctx(id)->timer.tmVal[sipCallTimerId_Respond_await], 0u);
  EXPECT_STREQ(ctx(id)->origReqUri, "sip:ue@192.0.2.7:5070");
  EXPECT_STREQ(ctx(id)->toCanUri, "sip:ue@ims.example.net");
  EXPECT_EQ(ctx(id)->invCSeq, 1u);

  ASSERT_EQ(peerRsp("100 Trying"), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Proceeding);
  EXPECT_EQ(ctx(id)->timer.tmVal[sipCallTimerId_Respond_await], 0u);
  EXPECT_NE(ctx(id)->timer.tmVal[sipCallTimerId_Answer_await], 0u);
  ASSERT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Early);
  ASSERT_EQ(peerRsp("200 OK"), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Confirmed);
  EXPECT_EQ(ctx(id)->timer.tmVal[sipCallTimerId_Answer_await], 0u);
  // A 2xx leaves every flag clear: nothing is set again until the user's ACK sets bit 0.
  EXPECT_EQ(flags(id), 0u);

  ASSERT_EQ(run(sipCallAck, id, makeReq(id, sipMethod_ACK)), sipRtn_OK);
  // The ACK's request URI differs from the INVITE's, so the ACK is built from the dialog and not
  // copied from the INVITE.
  EXPECT_EQ(sippeer::startLine(lastSent("ACK ")), "ACK sip:ueuetag@192.0.2.7:5070 SIP/2.0");
  EXPECT_EQ(flags(id), kAck2Invite);
  // The sent ACK is decoded and run again. isAck2InitialINVITE is already set, so the second one
  // is refused.
  EXPECT_EQ(run(sipCallAck, id, decode(lastSent("ACK "))), sipRtn_BadState) << "one ACK to the initial INVITE";

  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  const std::string bye = lastSent("BYE ");
  // The BYE takes CSeq 2, one above the invCSeq of 1 checked after the INVITE.
  EXPECT_EQ(value(bye, "CSeq"), "2 BYE");
  EXPECT_EQ(state(id), sipCallState_Released);
  // Releasing keeps the ACK bit and adds isTerminating and waitRsp2BYE.
  EXPECT_EQ(flags(id), kAck2Invite | kTerminating | kWaitRsp2BYE);
  EXPECT_EQ(ctx(id)->relCause, sipCallRelCause_Bye);
  EXPECT_EQ(ctx(id)->relLoc, sipCallRelLoc_Local);

  // The Terminated callback still sees the call, in Terminated.
  SipCallRelCause cause = sipCallRelCause_Unknown;
  xui32 wordAtEnd = 0;
  // The hook captures by reference and reads the row from inside the upward event. The checks
  // below therefore see the row as it stood when Terminated was raised, before the row was
  // removed.
  CallModel::sGet().mOn = [&](const EvtRec& e) {
    if (e.mEvt.evtId != sipCallEvtId_Terminated) return;
    cause = ctx(id)->relCause;
    wordAtEnd = flags(id);
  };
  // The BYE's 200 swaps waitRsp2BYE for mustBeTerminated (see the expected word below); then the
  // call ends.
  ASSERT_EQ(push(response(bye, "200 OK")), sipRtn_OK);
  // The 100 and the 180 together give a single Accepted, and SubSuccRsp here is the BYE's 200.
  EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Accepted, sipCallEvtId_Answered,
                                                    sipCallEvtId_SubSuccRsp, sipCallEvtId_Terminated}));
  EXPECT_EQ(lastEvent()->mState, sipCallState_Terminated);
  EXPECT_EQ(cause, sipCallRelCause_Bye);
  EXPECT_EQ(wordAtEnd, kAck2Invite | kTerminating | kMustBeTerminated);
  expectGone(id);
}

// A 486 with the manager's automatic ACK ends in one dispatch; without it
// the call waits for the user's ACK, or for the 10 s complete timer.
TEST_F(SipCallOrigTest, RejectedWithAndWithoutAutomaticAck) {
  // The three cases are: the manager ACKs the 486; the user ACKs it; or nobody ACKs it and the
  // timer ends the call.
  struct Case {
    bool autoAck;
    bool userAcks;
  } cases[] = {{true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("autoAck ") + (c.autoAck ? "T" : "F") + " userAcks " + (c.userAcks ? "T" : "F"));
    CallModel::sGet().mClear();
    // The ACK log keeps messages from earlier cases, so each case counts from its own starting
    // point.
    const size_t acks = sippeer::sent("ACK ").size();
    SipCallParm p = mParm;
    p.mSendACK2Non2xx = c.autoAck ? uTrue : uFalse;
    // The parameter is set before outgoing(), so the new row takes this case's mSendACK2Non2xx.
    SipCallEntity::sInstance->mCcParm = p;
    const SipCallId id = outgoing();
    ASSERT_EQ(peerRsp("486 Busy Here"), sipRtn_OK);
    if (c.autoAck) {
      EXPECT_EQ(sippeer::sent("ACK ").size(), acks + 1);
      EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Rejected, sipCallEvtId_Terminated}));
      expectGone(id);
      continue;
    }
    EXPECT_EQ(sippeer::sent("ACK ").size(), acks);
    EXPECT_EQ(state(id), sipCallState_Rejected);
    // Without the automatic ACK the row stays Rejected, with isTerminating and waitSndACK4Rel set,
    // until an ACK is sent.
    EXPECT_EQ(flags(id), kTerminating | kWaitSndACK4Rel);
    EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Rejected}));
    if (c.userAcks) {
      ASSERT_EQ(run(sipCallAck, id, makeReq(id, sipMethod_ACK)), sipRtn_OK);
      EXPECT_EQ(sippeer::sent("ACK ").size(), acks + 1);
    } else {
      // 9900 ms is still inside the 10 s, so the row must still be there. The next 200 ms carries
      // the clock past it.
      sipHarnessAdvanceMs(9900);
      EXPECT_EQ(state(id), sipCallState_Rejected);
      sipHarnessAdvanceMs(200);
    }
    // Whichever way the ACK went, the row and its dialog are gone at the end.
    expectGone(id);
  }
}

// CANCEL answered 200, then the 487: SubSuccRsp, Rejected (ACK sent), then
// Terminated.
TEST_F(SipCallOrigTest, CancelThen200Then487) {
  const SipCallId id = outgoing();
  ASSERT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
  ASSERT_EQ(run(sipCallCancel, id, makeReq(id, sipMethod_CANCEL)), sipRtn_OK);
  const std::string cancel = lastSent("CANCEL ");
  ASSERT_FALSE(cancel.empty());
  EXPECT_EQ(state(id), sipCallState_Canceled);
  // The CANCEL waits for two things: its own 200 and the INVITE's final response.
  EXPECT_EQ(flags(id), kTerminating | kWaitRsp2CANCEL | kWaitFinalRsp4Rel);
  for (xui32 k = 0; k < sipCallTimerId_Max; ++k)
    EXPECT_EQ(ctx(id)->timer.tmVal[k] != 0, k == sipCallTimerId_Call_complete_await) << k;
  ASSERT_EQ(push(response(cancel, "200 OK", "uetag")), sipRtn_OK);
  // The CANCEL's 200 clears only waitRsp2CANCEL. The row still waits for the INVITE's final
  // response.
  EXPECT_EQ(flags(id), kTerminating | kWaitFinalRsp4Rel);
  ASSERT_EQ(peerRsp("487 Request Terminated"), sipRtn_OK);
  // The manager ACKs the 487 by itself, and that ACK is the only one this case has sent.
  EXPECT_EQ(sippeer::sent("ACK ").size(), 1u);
  EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Accepted, sipCallEvtId_SubSuccRsp,
                                                    sipCallEvtId_Rejected, sipCallEvtId_Terminated}));
  expectGone(id);
}

// A 2xx crossing the CANCEL before the CANCEL's 200: GlareAnswered; BYE only
// after the ACK, one ACK only; the call ends with the CANCEL's and the BYE's
// answers.
TEST_F(SipCallOrigTest, GlareBeforeTheCancelsAnswer) {
  const SipCallId id = outgoing();
  ASSERT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
  ASSERT_EQ(run(sipCallCancel, id, makeReq(id, sipMethod_CANCEL)), sipRtn_OK);
  const std::string cancel = lastSent("CANCEL ");
  // The 2xx is the INVITE's final response, so waitFinalRsp4Rel goes and kGlare comes in its
  // place. Compare the word checked after the CANCEL.
  ASSERT_EQ(peerRsp("200 OK"), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_GlareAnswered);
  EXPECT_EQ(flags(id), kTerminating | kWaitRsp2CANCEL | kGlare);
  EXPECT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_BadState) << "BYE before the ACK";
  ASSERT_EQ(run(sipCallAck, id, makeReq(id, sipMethod_ACK)), sipRtn_OK);
  // Once the ACK is sent the glare call takes no further ACK, and it now accepts the BYE.
  EXPECT_EQ(run(sipCallAck, id, decode(lastSent("ACK "))), sipRtn_BadState) << "a second ACK";
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  const std::string bye = lastSent("BYE ");
  ASSERT_FALSE(bye.empty());
  ASSERT_EQ(push(response(cancel, "200 OK", "uetag")), sipRtn_OK);
  // After the ACK and the BYE, the CANCEL's 200 still leaves the state at Canceled.
  EXPECT_EQ(state(id), sipCallState_Canceled);
  ASSERT_EQ(push(response(bye, "200 OK")), sipRtn_OK);
  // The two SubSuccRsp events are the CANCEL's 200 and then the BYE's 200, in the order they were
  // pushed.
  EXPECT_EQ(events(id),
            (std::vector<SipCallEvtId>{sipCallEvtId_Accepted, sipCallEvtId_GlareAnswered, sipCallEvtId_SubSuccRsp,
                                       sipCallEvtId_SubSuccRsp, sipCallEvtId_Terminated}));
  expectGone(id);
}

// The CANCEL's 200 first: the glare 2xx leaves nothing to wait for.
TEST_F(SipCallOrigTest, GlareAfterTheCancelsAnswer) {
  const SipCallId id = outgoing();
  ASSERT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
  ASSERT_EQ(run(sipCallCancel, id, makeReq(id, sipMethod_CANCEL)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("CANCEL "), "200 OK", "uetag")), sipRtn_OK);
  // Here waitRsp2CANCEL is already clear when the 2xx arrives, so the call ends with no ACK or BYE
  // from the user.
  ASSERT_EQ(peerRsp("200 OK"), sipRtn_OK);
  EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Accepted, sipCallEvtId_SubSuccRsp,
                                                    sipCallEvtId_GlareAnswered, sipCallEvtId_Terminated}));
  expectGone(id);
}

// Two forks ring; the second answers: it becomes the determined dialog and
// the first is let go.
TEST_F(SipCallOrigTest, TwoForksAnsweredOnTheSecond) {
  const SipCallId id = outgoing();
  // Two 180s with different To tags give two dialogs on the one call.
  ASSERT_EQ(peerRsp("180 Ringing", "A"), sipRtn_OK);
  ASSERT_EQ(peerRsp("180 Ringing", "B"), sipRtn_OK);
  EXPECT_EQ(ctx(id)->dlgInfo.mDlgCnt, 2u);
  EXPECT_EQ(dialogs(), 2u);
  const SipDlgId first = ctx(id)->dlgInfo.dlgList[0].mDlgId;
  const SipDlgId second = ctx(id)->dlgInfo.dlgList[1].mDlgId;
  // mServeTag holds the peer's tag of the fork, and mTag holds the local tag that both forks
  // share.
  EXPECT_STREQ(ctx(id)->dlgInfo.dlgList[1].mServeTag, "B");
  EXPECT_STREQ(ctx(id)->dlgInfo.dlgList[1].mTag, "pcorig");
  ASSERT_EQ(peerRsp("200 OK", "B"), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Confirmed);
  EXPECT_EQ(ctx(id)->dlgInfo.mDetDlgIdx, 1u);
  // Determining slot 1 zeroes the other slot's id and deletes its dialog, as the two checks below
  // show.
  EXPECT_EQ(ctx(id)->dlgInfo.dlgList[0].mDlgId, 0u);
  EXPECT_EQ(ctx(id)->dlgInfo.dlgList[1].mDlgId, second);
  SipDlgInfo info;
  EXPECT_EQ(sipDlgGetInfo(first, &info), sipRtn_NotExist) << "the unbound fork is deleted";
  EXPECT_EQ(dialogs(), 1u);
  ASSERT_EQ(run(sipCallAck, id, makeReq(id, sipMethod_ACK)), sipRtn_OK);
  // The ACK goes on the determined fork, so its To tag is B.
  EXPECT_EQ(sippeer::tagOf(value(lastSent("ACK "), "To")), "B");
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  expectGone(id);
}

// Reliable provisional responses: RSeq 1 sets isNotAckPR; its retransmission
// and an RSeq 2 before the PRACK are dropped; a PRACK with RAck 2 is
// refused and one with RAck 1 sent.
TEST_F(SipCallOrigTest, PrackWithRAckOneAndTwo) {
  const SipCallId id = outgoing("Supported: 100rel\r\n");
  const std::string rel = "Require: 100rel\r\nRSeq: ";
  // Each reliable provisional is sent as this header text followed by its RSeq.
  ASSERT_EQ(peerRsp("183 Session Progress", "uetag", rel + "1\r\n"), sipRtn_OK);
  EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Accepted}));
  // The first reliable 183 raises Accepted and sets only isNotAckPR until a PRACK is sent.
  EXPECT_EQ(flags(id), kNotAckPR);
  EXPECT_EQ(ctx(id)->dlgInfo.dlgList[0].mRSeq, 1u);
  ASSERT_EQ(peerRsp("183 Session Progress", "uetag", rel + "1\r\n"), sipRtn_OK);
  ASSERT_EQ(peerRsp("180 Ringing", "uetag", rel + "2\r\n"), sipRtn_OK);
  ASSERT_EQ(peerRsp("180 Ringing", "uetag"), sipRtn_OK);
  EXPECT_EQ(events(id).size(), 1u) << "retransmission, unacknowledged RSeq 2 and an unreliable 1xx are dropped";
  EXPECT_EQ(ctx(id)->dlgInfo.dlgList[0].mRSeq, 1u);

  const size_t pracks = sippeer::sent("PRACK ").size();
  SipMsgId bad = makeReq(id, sipMethod_PRACK);
  // The fields are RSeq, CSeq and method. RSeq 2 was never taken, so this PRACK acknowledges
  // nothing the row has.
  SipRAckValue rack = {2, 1, sipMethod_INVITE};
  ASSERT_EQ(sipMsgChgValue(bad, sipMsgPDU_RAck, &rack, sizeof(rack), 0), sipRtn_OK);
  // The refused PRACK is not sent and leaves isNotAckPR set.
  EXPECT_EQ(run(sipCallSubReq, id, bad), sipRtn_InvalidMsg);
  EXPECT_EQ(sippeer::sent("PRACK ").size(), pracks);
  EXPECT_EQ(flags(id), kNotAckPR);
  ASSERT_EQ(run(sipCallSubReq, id, makeReq(id, sipMethod_PRACK)), sipRtn_OK);
  const std::string prack = lastSent("PRACK ");
  // A PRACK built by the manager acknowledges RSeq 1 of the INVITE with CSeq 1.
  EXPECT_EQ(value(prack, "RAck"), "1 1 INVITE");
  // Sending the PRACK clears isNotAckPR, before its 200 arrives.
  EXPECT_EQ(flags(id), 0u);
  ASSERT_EQ(push(response(prack, "200 OK")), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubSuccRsp);
  // Acknowledged: the next reliable one is taken.
  ASSERT_EQ(peerRsp("180 Ringing", "uetag", rel + "2\r\n"), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_Accepted);
  EXPECT_EQ(ctx(id)->dlgInfo.dlgList[0].mRSeq, 2u);
  // The call is now Early after the reliable 180, and it ends through the same CANCEL, 200 and 487
  // path as CancelThen200Then487.
  EXPECT_EQ(run(sipCallCancel, id, makeReq(id, sipMethod_CANCEL)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("CANCEL "), "200 OK", "uetag")), sipRtn_OK);
  ASSERT_EQ(peerRsp("487 Request Terminated"), sipRtn_OK);
  expectGone(id);
}

// No 100 in 5 s: NoRespond, cause Local / No_respond, state unchanged; after
// a 100, no answer in 180 s: NoAnswer.
TEST_F(SipCallOrigTest, NoRespondAndNoAnswerTimers) {
  const SipCallId id = outgoing();
  // 4900 ms is still short of the 5 s no-respond limit.
  sipHarnessAdvanceMs(4900);
  EXPECT_TRUE(events(id).empty());
  sipHarnessAdvanceMs(200);
  EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_NoRespond}));
  // The expiry only reports: the call is neither ended nor moved out of Trying.
  EXPECT_EQ(state(id), sipCallState_Trying);
  EXPECT_EQ(ctx(id)->relCause, sipCallRelCause_No_respond);
  // Ending the call is the user's: its CANCEL keeps the first cause.
  const std::string invite1 = mInvite;
  ASSERT_EQ(run(sipCallCancel, id, makeReq(id, sipMethod_CANCEL)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("CANCEL "), "200 OK", "uetag")), sipRtn_OK);
  // The 487 is matched explicitly to the first call's INVITE text, which was saved before the
  // CANCEL.
  ASSERT_EQ(peerRsp("487 Request Terminated", "uetag", "", invite1), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_Terminated);
  // Once Terminated the row is gone, so ctx finds nothing.
  EXPECT_EQ(ctx(id), nullptr);

  // The second call uses its own Call-ID so that it cannot be taken for the first one.
  const SipCallId id2 = outgoing("", "pc-call-2@198.51.100.1");
  ASSERT_EQ(peerRsp("100 Trying"), sipRtn_OK);
  // 179900 ms is still short of the 180 s answer limit; the next 200 ms crosses it.
  sipHarnessAdvanceMs(179900);
  EXPECT_TRUE(events(id2).empty());
  sipHarnessAdvanceMs(200);
  EXPECT_EQ(events(id2), (std::vector<SipCallEvtId>{sipCallEvtId_NoAnswer}));
  EXPECT_EQ(state(id2), sipCallState_Proceeding);
  EXPECT_EQ(ctx(id2)->relCause, sipCallRelCause_No_answer);
  EXPECT_EQ(ctx(id2)->relLoc, sipCallRelLoc_Local);
  ASSERT_EQ(run(sipCallCancel, id2, makeReq(id2, sipMethod_CANCEL)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("CANCEL "), "200 OK", "uetag")), sipRtn_OK);
  ASSERT_EQ(peerRsp("487 Request Terminated"), sipRtn_OK);
  expectGone(id2);
}

}  // namespace
