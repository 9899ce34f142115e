// Call entry and the operator's call release on the call manager's fixture
// (harness stack, dialog layer, call table of its own key) with the proxy's
// private store and a recording call machine: new calls and their
// contexts, the Route of later requests, NeedSync, events of calls without
// a context, a full table, and "CSCF_nfRelCall" by its body length.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "SipCallTestUtil.h"
#include "TorqCallIf.h"
#include "TorqCtx.h"
#include "TorqTestStore.h"

namespace {

using namespace calltest;

// The call manager's events go to the recorder of the fixture (which finds
// the new calls) and then to the proxy.
void sFwd(SipCallId callId, SipCallEvt evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* text, xui32 len) {
  callEvtFn(callId, evt, msgId, pTpInfo, text, len);
  torqCallEvtRcvHdlr(callId, evt, msgId, pTpInfo, text, len);
}

class TorqCallEntry : public CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    SipCallEntity::sInstance->mCallEvtHandler = sFwd;
    mF = bcmTestFrame();
    mF->mSipEntity = mE;
    mF->mInstID = 1;
    snprintf(mF->mMyIP, sizeof(mF->mMyIP), "%s", "198.51.100.1");
    mF->mMyOrigPort = 5060;
    mF->mMyTermPort = 5062;
    torqTestStoreParam(&mParam, static_cast<xui32>(mStoreKeys.mNew()), 2, mCallSlots, 2, 1);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    BcmTestPics::sReset();
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_call, BcmTestPics::sTable), uTrue);
  }
  void TearDown() override {
    for (const BcmTestPicCall& c : BcmTestPics::sCalls) {
      BcmPCallCTX_* ctx = static_cast<BcmPCallCTX_*>(c.mCtx);
      if (ctx->mUsed == uTrue) torqFreeCallCtx(ctx);
    }
    BcmTestPics::sReset();
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    mF->mSipEntity = nullptr;
    bcmTestFrame();
    CallFixture::TearDown();
  }
  bool mRelayed(const std::string& status) {
    for (const SipHarnessTextCall& c : g_sipHarnessRelayed)
      if (c.mText.compare(0, status.size(), status) == 0) return true;
    return false;
  }
  xui32 mCallsHeld() { return mStore->mCallCtxMgr->mGetHoldEleNum(1); }
  // The Route values of a message.
  xui32 mRoutes(SipMsgId msg) {
    xui32 n = 0;
    return sipMsgGetHdrValueCount(msg, "Route", &n) == sipRtn_OK ? n : 0xFFFFFFFFu;
  }
  SipCallEvt mEvt(SipCallEvtId id) {
    SipCallEvt e;
    memset(&e, 0, sizeof(e));
    e.evtId = id;
    return e;
  }
  // An in-dialog request of the peer on the call (decoded, not pushed).
  SipMsgId mPeerReq(const std::string& method) {
    std::string t = dlgtest::peerInvite("uetag", 2, "Route: <sip:198.51.100.1:5060;lr>\r\nRoute: <sip:next.example.net;lr>\r\n",
                                        "ue-call-1@192.0.2.7", method);
    return decode(t);
  }

  xui32 mCallSlots = 2;
  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mStoreKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};

// A new call gets its context at O_Null (from the UE), its id on the call
// and the trunk's VDN, and the first INVITE keeps its Route values for the
// handlers.
TEST_F(TorqCallEntry, NewCallGetsItsContextAndKeepsTheRoute) {
  static xui32 sRoutesSeen;
  sRoutesSeen = 0xFFFFFFFFu;
  BcmTestPics::sAct[BCSM_PIC_O_Null] = [](BcsmEvent_* e) {
    xui32 n = 0;
    if (sipMsgGetHdrValueCount(e->mEvtInfo->u.mSipCall.mMsgId, "Route", &n) == sipRtn_OK) sRoutesSeen = n;
  };
  mF->mSetSldExtInfo(uTrue, "sip:pbx-trunk@ims.example.net");
  const SipCallId id = incoming("Route: <sip:198.51.100.1:5060;lr>\r\n");
  mF->mSetSldExtInfo(uFalse, nullptr);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  const BcmTestPicCall& c = BcmTestPics::sCalls[0];
  EXPECT_EQ(c.mPic, BCSM_PIC_O_Null);
  EXPECT_EQ(c.mEvtId, static_cast<BcmEvtId>(bcmCallEvtId_Initiated));
  ASSERT_TRUE(c.mEvtInfo.has_value());
  EXPECT_EQ(c.mEvtInfo->mChosen, static_cast<xui32>(bcmEvtInfo_SipCall_Chosen));
  EXPECT_EQ(c.mEvtInfo->u.mSipCall.mCallId, id);
  EXPECT_EQ(c.mEvtInfo->u.mSipCall.mMethod, sipMethod_INVITE);
  EXPECT_TRUE(c.mTpInfo.has_value());
  EXPECT_EQ(sRoutesSeen, 1u);
  BcmPCallCTX_* ctx = static_cast<BcmPCallCTX_*>(c.mCtx);
  EXPECT_EQ(bcmUtilGetBcsmType(ctx->mBcsm.mCtxId), BCSM_TYPE_call);
  EXPECT_STREQ(ctx->mVDN, "sip:pbx-trunk@ims.example.net");
  void* user = nullptr;
  ASSERT_EQ(sipCallGetUserPtr(id, &user), sipRtn_OK);
  EXPECT_EQ(static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(user)), ctx->mBcsm.mCtxId);
  EXPECT_EQ(mCallsHeld(), 1u);
}

// For a known call every later request loses the Route that names this
// node (ACK too), a response keeps its own; NeedSync only clears the flag.
TEST_F(TorqCallEntry, LaterRequestsLoseTheOwnRouteAndNeedSyncOnlyClears) {
  const SipCallId id = incoming();
  ASSERT_NE(id, 0u);
  BcmPCallCTX_* ctx = static_cast<BcmPCallCTX_*>(BcmTestPics::sCalls.at(0).mCtx);
  for (const char* method : {"BYE", "ACK", "INFO"}) {
    SCOPED_TRACE(method);
    const SipMsgId msg = mPeerReq(method);
    ASSERT_EQ(mRoutes(msg), 2u);
    BcmTestPics::sCalls.clear();
    torqCallEvtRcvHdlr(id, mEvt(sipCallEvtId_SubReq), msg, nullptr, nullptr, 0);
    EXPECT_EQ(mRoutes(msg), 1u);
    ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
    EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, static_cast<BcmEvtId>(bcmCallEvtId_SubReq));
    sipMsgDelete(msg);
  }
  BcmTestPics::sCalls.clear();
  ctx->mFlags.mNeedSyncFS = 1;
  torqCallEvtRcvHdlr(id, mEvt(sipCallEvtId_NeedSync), 0, nullptr, nullptr, 0);
  EXPECT_EQ(ctx->mFlags.mNeedSyncFS, 0u);
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  // Every event code keeps its number.
  torqCallEvtRcvHdlr(id, mEvt(sipCallEvtId_ServerTrsTimeout), 0, nullptr, nullptr, 0);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, 0x800000018ull);
}

// A call whose context is gone: an INVITE is rejected 500, an ACK or an
// event without message sends nothing.
TEST_F(TorqCallEntry, UnknownCallRejectsOnlyRequestsOtherThanAck) {
  const SipCallId id = incoming();
  ASSERT_NE(id, 0u);
  torqFreeCallCtx(static_cast<BcmPCallCTX_*>(BcmTestPics::sCalls.at(0).mCtx));
  BcmTestPics::sCalls.clear();
  ApTestLog log(L_MIN);
  g_sipHarnessRelayed.clear();
  const SipMsgId ack = mPeerReq("ACK");
  torqCallEvtRcvHdlr(id, mEvt(sipCallEvtId_Ack), ack, nullptr, nullptr, 0);
  torqCallEvtRcvHdlr(id, mEvt(sipCallEvtId_NoAnswer), 0, nullptr, nullptr, 0);
  sipMsgDelete(ack);
  EXPECT_TRUE(g_sipHarnessRelayed.empty());
  EXPECT_EQ(log.mCount("FAIL torqFindCallCtx"), 2);
  const SipMsgId inv = mPeerReq("INVITE");
  torqCallEvtRcvHdlr(id, mEvt(sipCallEvtId_SubReq), inv, nullptr, nullptr, 0);
  sipMsgDelete(inv);
  EXPECT_TRUE(mRelayed("SIP/2.0 500"));
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
}

class TorqCallEntryOneSlot : public TorqCallEntry {
 protected:
  void SetUp() override {
    mCallSlots = 1;
    TorqCallEntry::SetUp();
  }
};

// A second call finds the table full: rejected 500, nothing allocated.
TEST_F(TorqCallEntryOneSlot, FullTableRejectsTheNewCall) {
  ASSERT_NE(incoming(), 0u);
  ASSERT_EQ(mCallsHeld(), 1u);
  g_sipHarnessRelayed.clear();
  BcmTestPics::sCalls.clear();
  ApTestLog log(L_MIN);
  const SipCallId second = incoming("", "uetag2", "ue-call-2@192.0.2.7");
  EXPECT_NE(second, 0u);
  EXPECT_TRUE(log.mHas("FAIL torqAllocCallCtx"));
  EXPECT_TRUE(mRelayed("SIP/2.0 500"));
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  EXPECT_EQ(mCallsHeld(), 1u);
}

// "CSCF_nfRelCall" by its body: an id for no call and a body shorter than
// an id are only logged; a known call gets the operator's cause over its
// earlier one and is run into its Disconnect point in call.
TEST_F(TorqCallEntry, OperatorReleaseByBody) {
  const SipCallId id = incoming();
  ASSERT_NE(id, 0u);
  BcmPCallCTX_* ctx = static_cast<BcmPCallCTX_*>(BcmTestPics::sCalls.at(0).mCtx);
  const BcmBcsmId ctxId = ctx->mBcsm.mCtxId;
  ctx->mRelCauseInd.mType = causeType_sipStatusCode;
  ctx->mRelCauseInd.mLoc1 = causeLoc1_cdUser;
  ctx->mRelCauseInd.mFailCode = FC_no_answer;
  std::unique_ptr<IpcMsg> msg(new IpcMsg);
  memset(&msg->mHead, 0, sizeof(msg->mHead));
  msg->mHead.mMsgID = CSCF_nfRelCall;
  // Bytes of an earlier message past the body: the known id, never read.
  memcpy(msg->mBody, &ctxId, sizeof(ctxId));
  struct Case {
    const char* mName;
    xui32 mBodyLen;
    BcmBcsmId mId;
    IpcMsgID mMsgId;
    const char* mLine;
  } cases[] = {
      {"short body", 4, ctxId, CSCF_nfRelCall, "shorter than a context id"},
      {"empty body", 0, ctxId, CSCF_nfRelCall, "shorter than a context id"},
      {"unknown id", 8, ctxId ^ 0x5, CSCF_nfRelCall, "FAIL torqFindCallCtx(ctxId:"},
      {"other message", 8, ctxId, 0x03950E41, "unexpected IPC message(0x3950e41)"},
  };
  BcmTestPics::sCalls.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    ApTestLog log(L_MIN);
    msg->mHead.mMsgID = c.mMsgId;
    msg->mHead.mBodyLen = c.mBodyLen;
    if (c.mBodyLen >= 8) memcpy(msg->mBody, &c.mId, sizeof(c.mId));
    torqCallIpcMsgHdlr(nullptr, nullptr, msg.get(), nullptr);
    EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
    EXPECT_EQ(ctx->mRelCauseInd.mFailCode, FC_no_answer);
    memcpy(msg->mBody, &ctxId, sizeof(ctxId));
  }
  torqCallIpcMsgHdlr(nullptr, nullptr, nullptr, nullptr);
  msg->mHead.mMsgID = CSCF_nfRelCall;
  msg->mHead.mBodyLen = 8;
  torqCallIpcMsgHdlr(nullptr, nullptr, msg.get(), nullptr);
  EXPECT_EQ(ctx->mRelCauseInd.mType, causeType_failCode);
  EXPECT_EQ(ctx->mRelCauseInd.mFailCode, FC_oam_rel_call);
  EXPECT_EQ(ctx->mRelCauseInd.mLoc1, causeLoc1_oam);
  EXPECT_EQ(ctx->mRelCauseInd.mLoc2, causeLoc2_oBcc);
  ASSERT_FALSE(BcmTestPics::sCalls.empty());
  EXPECT_EQ(BcmTestPics::sCalls[0].mPic, BCSM_PIC_O_Disconnect);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, static_cast<BcmEvtId>(bcmCallEvtId_ReleaseCallByOper));
}

}  // namespace
