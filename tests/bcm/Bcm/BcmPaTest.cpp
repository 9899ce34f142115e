// The play-announcement service in one process: the cleared frame, the
// announcement table in the segment of its default key, and an IPC entity
// whose loop-back link carries the requests to the service's rows and the
// notifications to the recorder. There is no routing controller and no
// failure-code segment here: a routing request is refused, and the machine
// is also driven from its later points with the events the framework's
// handlers raise. Context timers run on the harness wheel, ticked by hand.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmNrcMsg.h"
#include "BcmPa.h"
#include "BcmTestFrame.h"
#include "BcmTestIpc.h"
#include "BcmUtil.h"
#include "BkTTm.h"
#include "SipTrsTestUtil.h"
#include "UShmHandler.h"

namespace {

constexpr BcmBcsmId kCall = 0x0002A00000000007ull;  // call context, cluster 1 (bits 49-56), instance 0, uid 7

void removeSeg() {
  int id = shmget(static_cast<key_t>(bcmUtilGetShmKey("CSCF_BCM_PA_CONTEXT_SHMKEY")), 0, 0);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

CSCF_PA_OperComplete operComplete(size_t i) {
  CSCF_PA_OperComplete oc;
  memset(&oc, 0, sizeof(oc));
  const std::vector<std::string>& b = BcmTestIpc::sBodies();
  if (i < b.size() && b[i].size() == sizeof(oc)) memcpy(&oc, b[i].data(), sizeof(oc));
  return oc;
}

class BcmPaSvc : public ::testing::Test {
 protected:
  void SetUp() override {
    removeSeg();
    mF = bcmTestFrame();
    mF->mSysType = SysType_pcscf;
    mF->mSetClust(0, 1, haStatus_ACTIVE);
    mF->mMyPhyID = mIpc.mSelf();
    snprintf(mF->mAnnmPrefix, sizeof(mF->mAnnmPrefix), "12000000");
    // The routing send buffer exists once IPC has started in a process.
    static IpcMsg sNrcBuf;
    if (g_IpcMsg == nullptr) g_IpcMsg = &sNrcBuf;
    // Context timers go to the harness world's 100 ms wheel.
    if (g_BkTTmWorld == nullptr) g_BkTTmWorld = sipHarnessWorld();
    ASSERT_EQ(bcmPaInit(), uTrue);
    BcmTestIpc::sHeads().clear();
    BcmTestIpc::sBodies().clear();
  }
  void TearDown() override {
    delete mF->mPaMgr;
    mF->mPaMgr = nullptr;
    delete g_bcmPaShm;
    g_bcmPaShm = nullptr;
    removeSeg();
  }
  void mRun() { bkt::runFor(sipHarnessWorld(), 30); }
  // A context of the served call placed at pic, as an earlier event left it.
  BcmPaCTX* mAt(B_bcsmPic pic, BcmBcsmId call = kCall) {
    BcmPaCTX* ctx = bcmPaAssignCTX(call);
    if (ctx != nullptr) ctx->mBcsm.mBcsmPic = pic;
    return ctx;
  }
  void mRaise(BcmPaCTX* ctx, BcmEvtId id, BcmEvtInfo_* info = nullptr) {
    BcmBcsm* b = mF->mBcsm[BCSM_TYPE_pa];
    ASSERT_NE(b, nullptr);
    b->mSetEvent(ctx, id, info);
    b->mProcPic();
  }
  xui32 mUsed() { return mF->mPaMgr->mGetHoldEleNum(1); }

  BcmTestIpc mIpc{sipHarnessWorld()};
  BcmTestFrame* mF = nullptr;
};

TEST_F(BcmPaSvc, SecondInitChangesNothing) {
  ApTestLog log(L_MIN);
  BcmPaMgr* mgr = mF->mPaMgr;
  EXPECT_EQ(bcmPaInit(), uFalse);
  EXPECT_TRUE(log.mHas("Already PaMgr initialized"));
  EXPECT_EQ(mF->mPaMgr, mgr);
}

// A play request goes to the process itself, gets a context at the served
// call's place and asks for a route; without a routing controller the ask
// fails, and the requester hears of the end.
TEST_F(BcmPaSvc, PlayRequestWithoutRoutingEndsWithOperComplete) {
  ApTestLog log(L_MIN);
  AS_TRC_CALL_ID trc = {3, 0x1234, 99};
  ASSERT_EQ(bcmPaRqPlayAnn(kCall, FC_no_answer, uTrue, &trc), uTrue);
  mRun();
  EXPECT_TRUE(log.mHas("nrcAppSend() fail"));
  EXPECT_TRUE(log.mHas("NRC query fail"));
  ASSERT_EQ(BcmTestIpc::sHeads().size(), 1u);
  EXPECT_EQ(BcmTestIpc::sHeads()[0].mMsgID, CSCF_nfOperComplete);
  EXPECT_EQ(BcmTestIpc::sHeads()[0].mDestID.value, mIpc.mSelf().value);
  CSCF_PA_OperComplete oc = operComplete(0);
  EXPECT_EQ(oc.mCallID, kCall);
  EXPECT_EQ(oc.mResult, uFalse);
  EXPECT_EQ(mUsed(), 0u) << "no leg: the release is refused and the context ends";
  // Trace asked for without its record: nothing is sent.
  EXPECT_EQ(bcmPaRqPlayAnn(kCall, FC_no_answer, uTrue, nullptr), uFalse);
}

// Request bodies are read only at their exact length.
TEST_F(BcmPaSvc, RequestsOfAnotherLengthAreDropped) {
  ApTestLog log(L_MIN);
  struct Case {
    xui32 id;
    xui16 len;
  } cases[] = {{CSCF_rqPlayAnn, 31}, {CSCF_rqPlayAnn, 33}, {CSCF_rqCancelAnn, 8}, {CSCF_rqCancelAnn, 17}};
  for (const Case& c : cases) {
    IpcMsg& m = mF->mIpcMsg;
    memset(m.mBody, 0, 64);
    memcpy(m.mBody, &kCall, sizeof(kCall));
    m.mHead.mMsgID = c.id;
    m.mHead.mBodyLen = c.len;
    m.mHead.mSrcID = mIpc.mSelf();
    m.mHead.mDestID = mIpc.mSelf();
    int rdm = 0;
    ASSERT_EQ(ipcSend(&m, &rdm), ipcRtn_SUCCESS);
  }
  mRun();
  EXPECT_EQ(log.mCount("expected (32): dropped"), 2);
  EXPECT_EQ(log.mCount("expected (16): dropped"), 2);
  EXPECT_EQ(mUsed(), 0u);
  EXPECT_TRUE(BcmTestIpc::sHeads().empty());
}

TEST_F(BcmPaSvc, RoutingOutcomesAtSelectRoute) {
  ApTestLog log(L_MIN);
  // No route: the answer's failure code, the requester told.
  BcmPaCTX* ctx = mAt(BCSM_PIC_O_SelectRoute);
  ASSERT_NE(ctx, nullptr);
  CSCF_Tran_RS rs;
  memset(&rs, 0, sizeof(rs));
  rs.mTodoNrc = TodoNrc_fail;
  rs.mFailCode = FC_routing_fail;
  snprintf(rs.mFailStr, sizeof(rs.mFailStr), "no mrf");
  BcmEvtInfo_ info;
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_Nrc_Chosen;
  info.u.mNrc.mMsg = &rs;
  mRaise(ctx, bcmNrcEvtId_rsTran, &info);
  EXPECT_TRUE(log.mHas("context Nrc Fail.(3: no mrf)"));
  EXPECT_EQ(mUsed(), 0u);
  // No answer within 5 s of driven ticks.
  ctx = mAt(BCSM_PIC_O_SelectRoute);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(bcmBcsmSetTimer(ctx, BCSM_TIMER_NrcQeury, nullptr), uTrue);
  sipHarnessTick(49);
  EXPECT_EQ(mUsed(), 1u);
  sipHarnessTick(2);
  EXPECT_TRUE(log.mHas("NRC query timeout"));
  EXPECT_EQ(mUsed(), 0u);
  // A route for a served call whose context is gone: no INVITE.
  ctx = mAt(BCSM_PIC_O_SelectRoute);
  ASSERT_NE(ctx, nullptr);
  rs.mTodoNrc = TodoNrc_routeTo;
  snprintf(rs.mOgtAddr.mDomain, sizeof(rs.mOgtAddr.mDomain), "mrf.example.net");
  snprintf(rs.mOgtAddr.mIP, sizeof(rs.mOgtAddr.mIP), "192.0.2.50");
  rs.mOgtAddr.mIPVer = ipVer_v4;
  rs.mOgtAddr.mPort = 5060;
  mRaise(ctx, bcmNrcEvtId_rsTran, &info);
  EXPECT_TRUE(log.mHas("bcmCtxGetInfo("));
  EXPECT_EQ(mUsed(), 0u);
  mRun();
  ASSERT_EQ(BcmTestIpc::sHeads().size(), 3u) << "each end told the requester";
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(BcmTestIpc::sHeads()[i].mMsgID, CSCF_nfOperComplete);
    EXPECT_EQ(operComplete(i).mResult, uFalse);
  }
}

// A cancel ends the announcement silently where it may, and is refused
// once the context is ending.
TEST_F(BcmPaSvc, CancelAtEachPoint) {
  ApTestLog log(L_MIN);
  for (B_bcsmPic pic : {BCSM_PIC_O_SelectRoute, BCSM_PIC_O_SendCall, BCSM_PIC_O_Active}) {
    SCOPED_TRACE(STR_B_bcsmPic(pic));
    BcmPaCTX* ctx = mAt(pic);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(bcmPaRqCancelAnn(kCall, 0), uTrue);
    mRun();
    EXPECT_EQ(mUsed(), 0u);
  }
  for (B_bcsmPic pic : {BCSM_PIC_O_Abandon, BCSM_PIC_O_Disconnect}) {
    SCOPED_TRACE(STR_B_bcsmPic(pic));
    BcmPaCTX* ctx = mAt(pic);
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    ASSERT_EQ(bcmPaRqCancelAnn(kCall, id), uTrue);
    mRun();
    EXPECT_EQ(mUsed(), 1u);
    EXPECT_EQ(ctx->mBcsm.mBcsmPic, pic);
    bcmPaTermCTX(ctx);
  }
  EXPECT_EQ(log.mCount("Not Implemented event("), 2);
  EXPECT_TRUE(BcmTestIpc::sHeads().empty()) << "no CSCF_nfOperComplete for a cancel";
  // A cancel naming a context id that no longer stands there is dropped.
  BcmPaCTX* ctx = mAt(BCSM_PIC_O_SelectRoute);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(bcmPaRqCancelAnn(kCall, ctx->mBcsm.mCtxId ^ (1ull << 32)), uTrue);
  mRun();
  EXPECT_TRUE(log.mHas("is not equal. input("));
  EXPECT_TRUE(log.mHas("Find Context fail"));
  EXPECT_EQ(mUsed(), 1u);
  bcmPaTermCTX(ctx);
}

// The media server refusing the leg or asking something other than INFO
// ends the announcement as a failure: the requester hears of it, the leg's
// release is asked for (refused here: no call manager) and the context ends.
// An UPDATE is answered on the leg before the release.
TEST_F(BcmPaSvc, MrfRefusalsEndTheAnnouncement) {
  constexpr SipCallId kLeg = 0x4D;
  struct Case {
    const char* mName;
    B_bcsmPic mPic;
    BcmEvtId mEvt;
    SipMethod mMethod;
    xui16 mRspCode;
    const char* mAnswer;  // the answer asked of the call manager, nullptr: none
  } cases[] = {
      {"486 to the INVITE", BCSM_PIC_O_SendCall, bcmCallEvtId_Rejected, sipMethod_INVITE, 486, nullptr},
      {"UPDATE of the MRF", BCSM_PIC_O_Active, bcmCallEvtId_SubReq, sipMethod_UPDATE, 0, "sipCallMakeRsp(4d, UPDATE,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    BcmTestIpc::sHeads().clear();
    BcmTestIpc::sBodies().clear();
    ApTestLog log(L_MIN);
    BcmPaCTX* ctx = mAt(c.mPic);
    ASSERT_NE(ctx, nullptr);
    ctx->mIvrLeg = kLeg;
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_SipCall_Chosen;
    info.u.mSipCall.mCallId = kLeg;
    info.u.mSipCall.mMethod = c.mMethod;
    info.u.mSipCall.mRspCode = c.mRspCode;
    info.u.mSipCall.mRspCls = c.mRspCode != 0 ? sipRspCls_4xx : sipRspCls_none;
    mRaise(ctx, c.mEvt, &info);
    if (c.mAnswer != nullptr) {
      EXPECT_TRUE(log.mHas("received not supported method(UPDATE)"));
      EXPECT_TRUE(log.mHas(c.mAnswer)) << "the UPDATE is answered on the leg";
    } else {
      EXPECT_EQ(log.mCount("sipCallMakeRsp("), 0) << "nothing to answer";
    }
    EXPECT_TRUE(log.mHas("sipCallReleaseProtocol(4d) fail")) << "the leg's release asked for";
    EXPECT_EQ(mUsed(), 0u) << "the context ends";
    mRun();
    ASSERT_EQ(BcmTestIpc::sHeads().size(), 1u);
    EXPECT_EQ(BcmTestIpc::sHeads()[0].mMsgID, CSCF_nfOperComplete);
    CSCF_PA_OperComplete oc = operComplete(0);
    EXPECT_EQ(oc.mCallID, kCall);
    EXPECT_EQ(oc.mResult, uFalse);
  }
}

TEST_F(BcmPaSvc, NewRequestReplacesTheContextOfTheSlot) {
  ApTestLog log(L_MIN);
  BcmPaCTX* old = mAt(BCSM_PIC_O_Active);
  ASSERT_NE(old, nullptr);
  old->mRelCauseInd.mQ850 = CS_NORMAL_RELEASE;
  BcmPaCTX* again = bcmPaAssignCTX(kCall);
  ASSERT_EQ(again, old) << "the same element";
  EXPECT_TRUE(log.mHas("context exist"));
  EXPECT_EQ(again->mBcsm.mBcsmPic, BCSM_PIC_O_Null);
  EXPECT_EQ(again->mRelCauseInd.mQ850, 0u) << "a fresh release cause";
  EXPECT_EQ(again->mCallID, kCall);
  EXPECT_EQ(mUsed(), 1u);
  EXPECT_TRUE(BcmTestIpc::sHeads().empty());
}

// The id keeps three bits of the instance: instances 8 and up find their
// contexts through those bits.
TEST_F(BcmPaSvc, HighInstancesFindTheirContexts) {
  mF->mInstID = 9;
  const BcmBcsmId call = bcmUtilChgInstId(kCall, 9);
  BcmPaCTX* ctx = bcmPaAssignCTX(call);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(bcmPaFindCTX(ctx->mBcsm.mCtxId), ctx);
  EXPECT_EQ(bcmPaFindCTXByCallID(call), ctx);
  EXPECT_EQ(bcmPaFindCTXByCallID(bcmUtilChgInstId(kCall, 2)), nullptr) << "another instance's call";
  bcmPaTermCTX(ctx);
}

TEST_F(BcmPaSvc, InfoBodiesOfTheMrf) {
  struct Case {
    const char* body;
    Boolean ok;
    BcmPaBody kind;
  } cases[] = {{"os", uTrue, bcmPaBody_OS},     {"oc;end", uTrue, bcmPaBody_OC}, {"o", uFalse, bcmPaBody_max},
               {"", uFalse, bcmPaBody_max},     {"xx", uFalse, bcmPaBody_max},  {"OS", uFalse, bcmPaBody_max}};
  SipHarnessStack stack;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string text = sipt::ueRequest("INFO");
    if (*c.body) {
      text.replace(text.find("Content-Length: 0"), 17, "Content-Length: " + std::to_string(strlen(c.body)));
      text += c.body;
    }
    SipMsgId id = sipt::decode(text);
    BcmPaBody kind = bcmPaBody_max;
    EXPECT_EQ(bcmPaGetMsgBody(id, &kind), c.ok);
    EXPECT_EQ(kind, c.kind);
    sipMsgDelete(id);
  }
}

}  // namespace
