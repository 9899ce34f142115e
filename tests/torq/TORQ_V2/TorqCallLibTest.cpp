// The leg library against the real call manager on the harness's
// relay-mode stack: legs made by a pushed INVITE (term) and by the library
// (orig), messages built by the manager, what reached the wire read back.
// Message and transaction counts are checked at the end of every case.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "SipCallTestUtil.h"
#include "SipHarness.h"
#include "TorqCallLib.h"
#include "TorqCtx.h"
#include "TorqTestStore.h"

namespace {

using sippeer::lastSent;
using sippeer::sent;

constexpr xui8 kClust = 3;

class TorqCallLib : public calltest::CallFixture {
 protected:
  void SetUp() override {
    calltest::CallFixture::SetUp();
    BcmTestFrame* f = bcmTestFrame();
    BcmTestPics::sReset();
    ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_call, BcmTestPics::sTable, 20), uTrue);
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 2, 2, 2, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    ASSERT_EQ(torqAllocCallCtx(kClust, 0, &mCtx), uTrue);
    bcmBcsmInitCtx(mCtx, BCSM_DIR_originate, BCSM_PIC_O_Null);
  }
  void TearDown() override {
    if (mCtx != nullptr && mCtx->mUsed == uTrue) torqCallClrKeepMsg(mCtx, uTrue);
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    bcmTestFrame();
    calltest::CallFixture::TearDown();
  }
  // The UE's INVITE made the term leg; the library starts the orig leg
  // towards the same peer (its INVITE becomes mInvite for peerRsp).
  void twoLegs() {
    mCtx->mLegId[LEG_TYPE_term] = incoming();
    ASSERT_NE(mCtx->mLegId[LEG_TYPE_term], 0u);
    SipTpInfo tp = ueTp();
    SipMsgId inv = decode(dlgtest::uacRequest("INVITE", "pcorig", "", 1, "", "pc-call-1@198.51.100.1"));
    ASSERT_EQ(torqCallInitiate(mCtx, inv, &tp), uTrue);
    mInvite = lastSent("INVITE ");
    ASSERT_FALSE(mInvite.empty());
  }
  // A text the manager did not build, decoded.
  SipMsgId text(const std::string& startLine, const std::string& cseq) {
    return decode(startLine +
                  "\r\nVia: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKx1\r\nFrom: <sip:a@x>;tag=1\r\n"
                  "To: <sip:b@x>;tag=2\r\nCall-ID: c1@x\r\nCSeq: " +
                  cseq + "\r\nContent-Length: 0\r\n\r\n");
  }

  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  BcmPCallCTX_* mCtx = nullptr;
};

TEST_F(TorqCallLib, LegLookups) {
  mCtx->mLegId[LEG_TYPE_term] = 0x11;
  mCtx->mLegId[LEG_TYPE_orig] = 0x22;
  struct Case {
    SipCallId mId;
    B_legType mLeg, mOpp;
    SipCallId mOppId;
  } cases[] = {
      {0x11, LEG_TYPE_term, LEG_TYPE_orig, 0x22},
      {0x22, LEG_TYPE_orig, LEG_TYPE_term, 0x11},
      {0x33, LEG_TYPE_max, LEG_TYPE_max, 0},
      {0, LEG_TYPE_max, LEG_TYPE_max, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mId);
    EXPECT_EQ(torqCallGetLegType(mCtx, c.mId), c.mLeg);
    EXPECT_EQ(torqCallGetOppLegType(mCtx, c.mId), c.mOpp);
    EXPECT_EQ(torqCallGetOppCallId(mCtx, c.mId), c.mOppId);
  }
  EXPECT_EQ(torqCallGetLegType(nullptr, 0x11), LEG_TYPE_max);
  EXPECT_EQ(torqCallGetOppCallId(nullptr, 0x11), 0u);
}

TEST_F(TorqCallLib, RelayRefusalsTouchNoLeg) {
  // Refusals are decided before any leg is used: ids need not exist.
  mCtx->mLegId[LEG_TYPE_term] = 0x11;
  mCtx->mLegId[LEG_TYPE_orig] = 0x22;
  struct Case {
    const char* mWhat;
    std::string mStart, mCSeq;
    Boolean mInit;
    const char* mLine;
  } cases[] = {
      {"200 to CANCEL, initial", "SIP/2.0 200 OK", "1 CANCEL", uTrue, "SIP response to CANCEL request NOT ALLOWED"},
      {"200 to CANCEL, in dialog", "SIP/2.0 200 OK", "1 CANCEL", uFalse,
       "SIP response to CANCEL request NOT ALLOWED"},
      {"CANCEL, initial", "CANCEL sip:b@x SIP/2.0", "1 CANCEL", uTrue, "invalid SIP method(sipMethod_CANCEL)"},
      {"BYE, initial", "BYE sip:b@x SIP/2.0", "2 BYE", uTrue, "invalid SIP method(sipMethod_BYE)"},
      {"200 to BYE, initial", "SIP/2.0 200 OK", "2 BYE", uTrue, "invalid SIP method(sipMethod_BYE)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    ApTestLog log(L_MIN);
    const SipMsgId m = text(c.mStart, c.mCSeq);
    EXPECT_EQ(torqCallProxy(mCtx, 0x11, m, c.mInit), uFalse);
    EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    EXPECT_EQ(sipMsgDelete(m), sipRtn_OK);  // still the caller's
  }
  // No opposite leg yet, an unknown leg, bad arguments.
  ApTestLog log(L_MIN);
  const SipMsgId m = text("INVITE sip:b@x SIP/2.0", "1 INVITE");
  mCtx->mLegId[LEG_TYPE_orig] = 0;
  EXPECT_EQ(torqCallProxy(mCtx, 0x11, m, uTrue), uFalse);
  EXPECT_TRUE(log.mHas("opposite call ID is NULL"));
  mCtx->mLegId[LEG_TYPE_orig] = 0x22;
  EXPECT_EQ(torqCallProxy(mCtx, 0x44, m, uTrue), uFalse);
  EXPECT_EQ(torqCallProxy(nullptr, 0x11, m, uTrue), uFalse);
  EXPECT_EQ(torqCallProxy(mCtx, 0, m, uTrue), uFalse);
  EXPECT_EQ(torqCallProxy(mCtx, 0x11, 0, uTrue), uFalse);
  EXPECT_TRUE(log.mHas("pCallCtx is NULL"));
  EXPECT_TRUE(log.mHas("SipCallId is invalid"));
  EXPECT_TRUE(log.mHas("SipMsgId is invalid"));
  EXPECT_EQ(mCtx->mLegId[LEG_TYPE_orig], 0x22u);
  sipMsgDelete(m);
}

TEST_F(TorqCallLib, InitialInviteRelayedAndAnswersRelayedBackByClass) {
  // INVITE from the term leg onto a new, idle orig call: sipCallInitiate.
  mCtx->mLegId[LEG_TYPE_term] = incoming();
  SipCallId orig = 0;
  ASSERT_EQ(sipCallCreate(&orig, ueTp(), nullptr), sipRtn_OK);
  mCtx->mLegId[LEG_TYPE_orig] = orig;
  const size_t invites = sent("INVITE ").size();
  ASSERT_EQ(torqCallProxy(mCtx, mCtx->mLegId[LEG_TYPE_term],
                          decode(dlgtest::uacRequest("INVITE", "pcorig", "", 1, "", "pc-call-2@198.51.100.1")), uTrue),
            uTrue);
  EXPECT_EQ(sent("INVITE ").size(), invites + 1);

  // Answers of the orig leg go to the UE's INVITE by class.
  struct Case {
    xui16 mCode;
    const char* mOnWire;
  } cases[] = {{180, "SIP/2.0 180"}, {200, "SIP/2.0 200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mCode);
    const SipMsgId rsp = makeRsp(mCtx->mLegId[LEG_TYPE_term], sipMethod_INVITE, c.mCode);
    ASSERT_NE(rsp, 0u);
    ASSERT_EQ(torqCallProxy(mCtx, orig, rsp, uTrue), uTrue);
    EXPECT_FALSE(lastSent(c.mOnWire).empty());
  }
}

TEST_F(TorqCallLib, FailureAnswerRelayedAsRejectButNotAsInDialogAnswer) {
  twoLegs();
  const SipCallId term = mCtx->mLegId[LEG_TYPE_term];
  const SipCallId orig = mCtx->mLegId[LEG_TYPE_orig];
  // In dialog, a 486 to INVITE would be a sub-response, which the UE's
  // still unanswered INVITE does not take.
  SipMsgId rsp = makeRsp(term, sipMethod_INVITE, 486);
  ApTestLog log(L_MIN);
  EXPECT_EQ(torqCallProxy(mCtx, orig, rsp, uFalse), uFalse);
  EXPECT_TRUE(log.mHas("FAIL SIP call control API. rtn(")) << log.mText();
  EXPECT_TRUE(lastSent("SIP/2.0 486").empty());
  sipMsgDelete(rsp);
  rsp = makeRsp(term, sipMethod_INVITE, 486);
  ASSERT_EQ(torqCallProxy(mCtx, orig, rsp, uTrue), uTrue);
  EXPECT_FALSE(lastSent("SIP/2.0 486").empty());
  // The orig leg still rings: a CANCEL of the term side goes onto it.
  const SipMsgId cancel = makeReq(orig, sipMethod_CANCEL);
  ASSERT_NE(cancel, 0u);
  ASSERT_EQ(torqCallProxy(mCtx, term, cancel, uFalse), uTrue);
  EXPECT_FALSE(lastSent("CANCEL ").empty());
}

TEST_F(TorqCallLib, InDialogRequestsRelayedOnAConfirmedLeg) {
  twoLegs();
  const SipCallId term = mCtx->mLegId[LEG_TYPE_term];
  const SipCallId orig = mCtx->mLegId[LEG_TYPE_orig];
  ASSERT_EQ(peerRsp("200 OK"), sipRtn_OK);
  struct Case {
    SipMethod mMethod;
    Boolean mInit;
    const char* mOnWire;
  } cases[] = {
      {sipMethod_ACK, uTrue, "ACK "},     // sipCallAck
      {sipMethod_INFO, uFalse, "INFO "},  // sipCallSubReq
      {sipMethod_BYE, uFalse, "BYE "},    // sipCallRelease
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mOnWire);
    const size_t before = sent(c.mOnWire).size();
    const SipMsgId req = makeReq(orig, c.mMethod);
    ASSERT_NE(req, 0u);
    ASSERT_EQ(torqCallProxy(mCtx, term, req, c.mInit), uTrue);
    EXPECT_EQ(sent(c.mOnWire).size(), before + 1);
  }
}

TEST_F(TorqCallLib, RejectAndReleaseCarryQ850OnlyWhenGiven) {
  // Reject the UE's INVITE; the copy handed back is the caller's.
  for (B_q850Cause q : {static_cast<B_q850Cause>(0), static_cast<B_q850Cause>(17)}) {
    SCOPED_TRACE(static_cast<int>(q));
    const std::string id = "ue-call-rj" + std::to_string(static_cast<int>(q)) + "@192.0.2.7";
    const SipCallId term = incoming("", "uetag", id);
    ASSERT_NE(term, 0u);
    SipMsgId copy = 0;
    ASSERT_EQ(torqCallReject(term, static_cast<B_sipStatusCode>(486), &copy, q), uTrue);
    const std::string wire = lastSent("SIP/2.0 486");
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.find("Reason: Q.850;cause=17") != std::string::npos, q != 0) << wire;
    ASSERT_NE(copy, 0u);
    SipMsgHdrValue v{};
    EXPECT_EQ(sipMsgGetHdrValue(copy, "Reason", &v, 0) == sipRtn_OK, q != 0);
    EXPECT_EQ(sipMsgDelete(copy), sipRtn_OK);
  }
  // Release a confirmed leg, with a cause; cancel a ringing one, never with
  // a cause.
  twoLegs();
  SipCallId orig = mCtx->mLegId[LEG_TYPE_orig];
  ASSERT_EQ(torqCallCancel(orig, nullptr), uTrue);
  EXPECT_EQ(lastSent("CANCEL ").find("Reason:"), std::string::npos);
  mDropCalls();
  mInvite.clear();
  const SipCallId out = outgoing("", "pc-call-9@198.51.100.1");
  ASSERT_EQ(peerRsp("200 OK"), sipRtn_OK);
  SipMsgId ack = makeReq(out, sipMethod_ACK);
  ASSERT_EQ(run(sipCallAck, out, ack), sipRtn_OK);
  ASSERT_EQ(torqCallRelease(out, nullptr, static_cast<B_q850Cause>(16)), uTrue);
  EXPECT_NE(lastSent("BYE ").find("Reason: Q.850;cause=16"), std::string::npos) << lastSent("BYE ");

  // Failures: the built message is deleted, nothing left (checked at the
  // end of the case by the baseline).
  ApTestLog log(L_MIN | L_CRIT);
  EXPECT_EQ(torqCallReject(0, static_cast<B_sipStatusCode>(486), nullptr, static_cast<B_q850Cause>(0)), uFalse);
  EXPECT_EQ(torqCallRelease(0x99, nullptr, static_cast<B_q850Cause>(0)), uFalse);
  EXPECT_EQ(torqCallSndSubRsp(0x99, sipMethod_INFO, static_cast<B_sipStatusCode>(200)), uFalse);
  EXPECT_TRUE(log.mHas("SipCallId is invalid"));
  EXPECT_TRUE(log.mHas("FAIL sipCallMakeReq(callId:0x99 sipMethod_BYE) rtn("));
  EXPECT_TRUE(log.mHas("FAIL sipCallMakeRsp(callId:0x99 statusCode:200) rtn("));
}

TEST_F(TorqCallLib, KeepingTwiceDeletesTheFirstCopy) {
  const xui32 base = sipHarnessHeld();
  const SipMsgId a = text("INVITE sip:b@x SIP/2.0", "1 INVITE");
  const SipMsgId b = text("INVITE sip:c@x SIP/2.0", "1 INVITE");
  ASSERT_EQ(torqCallKeepMsg(mCtx, a, LEG_TYPE_term), uTrue);
  SipMsgId kept1 = 0;
  torqCallGetKeepMsg(mCtx, &kept1, nullptr);
  EXPECT_NE(kept1, a);  // a copy, the caller keeps its own
  ApTestLog log(L_MIN);
  ASSERT_EQ(torqCallKeepMsg(mCtx, b, LEG_TYPE_orig), uTrue);
  EXPECT_TRUE(log.mHas("a stored SipMsgId alreday existed"));
  SipMsgId kept2 = 0;
  B_legType leg = LEG_TYPE_max;
  torqCallGetKeepMsg(mCtx, &kept2, &leg);
  EXPECT_EQ(leg, LEG_TYPE_orig);
  EXPECT_EQ(sipHarnessHeld(), base + 3);  // a, b and one kept copy
  SipMsgHdrValue line{};
  EXPECT_NE(sipMsgGetHdrValue(kept1, "To", &line, 0), sipRtn_OK);  // the first copy is gone

  // Forgetting without delete leaves the copy to whoever took it.
  EXPECT_EQ(torqCallClrKeepMsg(mCtx, uFalse), uTrue);
  torqCallGetKeepMsg(mCtx, &kept1, &leg);
  EXPECT_EQ(kept1, 0u);
  EXPECT_EQ(leg, LEG_TYPE_orig);
  EXPECT_EQ(sipHarnessHeld(), base + 3);
  sipMsgDelete(kept2);
  ASSERT_EQ(torqCallKeepMsg(mCtx, a, LEG_TYPE_term), uTrue);
  EXPECT_EQ(torqCallClrKeepMsg(mCtx, uTrue), uTrue);
  sipMsgDelete(a);
  sipMsgDelete(b);
  EXPECT_EQ(sipHarnessHeld(), base);
  EXPECT_EQ(torqCallKeepMsg(mCtx, 0, LEG_TYPE_term), uFalse);
  EXPECT_EQ(torqCallClrKeepMsg(nullptr, uTrue), uFalse);
  torqCallGetKeepMsg(nullptr, &kept1, nullptr);
  EXPECT_EQ(kept1, 0u);
}

TEST_F(TorqCallLib, FailedStartLeavesNoCall) {
  const xui32 before = calls();
  // Not an INVITE: the manager made the call, then refused to start it.
  const SipMsgId bye = decode(dlgtest::uacRequest("BYE", "pcorig", "", 1));
  SipTpInfo tp = ueTp();
  ApTestLog log(L_MIN);
  EXPECT_EQ(torqCallInitiate(mCtx, bye, &tp), uFalse);
  EXPECT_TRUE(log.mHas("FAIL sipCallInitiate() rtn(")) << log.mText();
  EXPECT_EQ(calls(), before);
  EXPECT_EQ(mCtx->mLegId[LEG_TYPE_orig], 0u);
  // An unusable next hop: no call is made at all.
  SipTpInfo none{};
  EXPECT_EQ(torqCallInitiate(mCtx, bye, &none), uFalse);
  EXPECT_TRUE(log.mHas("FAIL sipCallCreate() rtn("));
  EXPECT_EQ(torqCallInitiate(mCtx, bye, nullptr), uFalse);
  EXPECT_EQ(calls(), before);
  sipMsgDelete(bye);

  // A started leg carries the context id as its user pointer.
  twoLegs();
  void* user = nullptr;
  ASSERT_EQ(sipCallGetUserPtr(mCtx->mLegId[LEG_TYPE_orig], &user), sipRtn_OK);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(user), mCtx->mBcsm.mCtxId);
}

TEST_F(TorqCallLib, ClearDropsBothLegsTheKeptCopyAndTheContext) {
  twoLegs();
  const BcmBcsmId id = mCtx->mBcsm.mCtxId;
  const SipMsgId m = text("INVITE sip:b@x SIP/2.0", "1 INVITE");
  ASSERT_EQ(torqCallKeepMsg(mCtx, m, LEG_TYPE_term), uTrue);
  sipMsgDelete(m);
  ASSERT_EQ(bcmBcsmSetTimer(mCtx, BCSM_TIMER_NrcQeury, nullptr), uTrue);
  const xui32 tm = mCtx->mBcsm.mTimerId;
  const size_t wire = g_sipHarnessRelayed.size();
  torqCallClear(mCtx);
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(g_sipHarnessRelayed.size(), wire);  // silently
  BkTTm t{};
  EXPECT_NE(bkTTmGetUserTTm(tm, &t), bkRtn_SUCCESS);
  BcmPCallCTX_* again = nullptr;
  EXPECT_NE(torqFindCallCtx(id, &again), uTrue);

  // One leg forgotten: the manager keeps or drops it as asked.
  ASSERT_EQ(torqAllocCallCtx(kClust, 0, &mCtx), uTrue);
  mCtx->mLegId[LEG_TYPE_term] = incoming("", "uetag", "ue-call-tl@192.0.2.7");
  const SipCallId term = mCtx->mLegId[LEG_TYPE_term];
  torqCallTermLeg(mCtx, LEG_TYPE_max, uTrue);  // no such leg
  EXPECT_EQ(mCtx->mLegId[LEG_TYPE_term], term);
  torqCallTermLeg(mCtx, LEG_TYPE_term, uFalse);
  EXPECT_EQ(mCtx->mLegId[LEG_TYPE_term], 0u);
  EXPECT_NE(ctx(term), nullptr);
  mCtx->mLegId[LEG_TYPE_term] = term;
  torqCallTermLeg(mCtx, LEG_TYPE_term, uTrue);
  EXPECT_EQ(ctx(term), nullptr);
  torqCallClear(mCtx);
}

TEST_F(TorqCallLib, TerminateOnlyForReleaseEventsOutsideDisconnect) {
  struct Case {
    const char* mWhat;
    B_bcsmDir mDir;
    B_bcsmPic mPic;
    BcmEvtId mEvt;
    bool mRuns;
    B_bcsmPic mTarget;
  } cases[] = {
      {"operator, originating", BCSM_DIR_originate, BCSM_PIC_O_Active, bcmCallEvtId_ReleaseCallByOper, true,
       BCSM_PIC_O_Disconnect},
      {"release, terminating", BCSM_DIR_terminate, BCSM_PIC_T_Alerting, bcmCallEvtId_ReleaseCall, true,
       BCSM_PIC_T_Disconnect},
      {"another event", BCSM_DIR_originate, BCSM_PIC_O_Active, bcmCallEvtId_Released, false, BCSM_PIC_O_Active},
      {"already at O_Disconnect", BCSM_DIR_originate, BCSM_PIC_O_Disconnect, bcmCallEvtId_ReleaseCall, false,
       BCSM_PIC_O_Disconnect},
      {"already at T_Disconnect", BCSM_DIR_terminate, BCSM_PIC_T_Disconnect, bcmCallEvtId_ReleaseCallByOper, false,
       BCSM_PIC_T_Disconnect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    BcmTestPics::sCalls.clear();
    bcmBcsmInitCtx(mCtx, c.mDir, c.mPic);
    torqCallTerminate(mCtx, c.mEvt);
    EXPECT_EQ(mCtx->mBcsm.mBcsmPic, c.mTarget);
    if (!c.mRuns) {
      EXPECT_TRUE(BcmTestPics::sCalls.empty());
      continue;
    }
    ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
    EXPECT_EQ(BcmTestPics::sCalls[0].mPic, c.mTarget);
    EXPECT_EQ(BcmTestPics::sCalls[0].mResultIn, RES_basicTransition);
    EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, c.mEvt);
    EXPECT_FALSE(BcmTestPics::sCalls[0].mEvtInfo.has_value());
  }
  torqCallTerminate(nullptr, bcmCallEvtId_ReleaseCall);
}

TEST_F(TorqCallLib, SetTimeKeepsTheFirstStamp) {
  torqCallSetTime(mCtx, sipCallTimeId_Alert);
  const timeval first = mCtx->mCallTime[sipCallTimeId_Alert];
  EXPECT_GT(first.tv_sec, 0);
  mCtx->mCallTime[sipCallTimeId_Alert].tv_usec = first.tv_usec;
  const timeval marked = {first.tv_sec - 100, first.tv_usec};
  mCtx->mCallTime[sipCallTimeId_Alert] = marked;
  torqCallSetTime(mCtx, sipCallTimeId_Alert);
  EXPECT_EQ(mCtx->mCallTime[sipCallTimeId_Alert].tv_sec, marked.tv_sec);
  torqCallSetTime(mCtx, sipCallTimeId_Max);  // ignored, nothing written past the array
  EXPECT_EQ(mCtx->mCallTime[sipCallTimeId_Answer].tv_sec, 0);
}

}  // namespace
