// The operator's call release as it arrives over IPC: on the one-host site
// (plsm, hamgr, icsm, icrd) this process is TORQ instance 0 of cluster 1,
// and its own IPC entity sends "CSCF_nfRelCall" to its own physical address;
// what arrives (over the entity's loop-back connection) goes through the IPC
// dispatch to the handler.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "ShmTestUtil.h"
#include "StandinSiteUtil.h"
#include "TorqCallIf.h"
#include "TorqCtx.h"
#include "TorqTestStore.h"

namespace {

void dispatch(IpcEntity* e, IpcConn* c, IpcMsg* m, void* u) {
  standintest::keep(e, c, m, u);
  if (m->mHead.mMsgID == CSCF_nfRelCall) torqCallIpcMsgHdlr(e, c, m, u);
}

class TorqRelCallSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new standintest::Site;
    ASSERT_TRUE(sSite->start({}));
    ipcSetUnknownMsgMon(dispatch);
  }
  static void TearDownTestSuite() {
    delete sSite;
    sSite = nullptr;
  }
  void SetUp() override {
    BcmTestFrame* f = bcmTestFrame();
    f->mInstID = 0;
    f->mBlkID = standintest::kTorq;
    BcmTestPics::sReset();
    ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_call, BcmTestPics::sTable), uTrue);
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 2, 2, 2, standintest::kCluster);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
  }
  void TearDown() override {
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    BcmTestPics::sReset();
    bcmTestFrame();
  }
  // Sends the release with that body to this process and waits until it
  // was dispatched.
  static void sSend(const std::string& body) {
    size_t from = standintest::inbox().size();
    ASSERT_GE(sSite->send(CSCF_nfRelCall, standintest::vc(standintest::kTorq, 0),
                          ipctest::addr(IpcAddrChoice_Physical, 1, standintest::kTorq, 0), 1, body),
              0);
    ASSERT_NE(sSite->next(CSCF_nfRelCall, &from, 5000), nullptr);
  }

  static standintest::Site* sSite;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};
standintest::Site* TorqRelCallSite::sSite = nullptr;

TEST_F(TorqRelCallSite, ReleaseOverIpcEndsTheNamedCallOnly) {
  BcmPCallCTX_* call = nullptr;
  ASSERT_EQ(torqAllocCallCtx(standintest::kCluster, 0, &call), uTrue);
  bcmBcsmInitCtx(call, BCSM_DIR_terminate, BCSM_PIC_T_Active);
  const BcmBcsmId id = call->mBcsm.mCtxId;
  std::string body(8, '\0');
  memcpy(&body[0], &id, sizeof(id));
  {
    // Four bytes of the id: dropped before anything is read.
    ApTestLog log(L_MIN);
    sSend(body.substr(0, 4));
    EXPECT_TRUE(log.mHas("shorter than a context id")) << log.mText();
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
  }
  sSend(body);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mPic, BCSM_PIC_T_Disconnect);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, static_cast<BcmEvtId>(bcmCallEvtId_ReleaseCallByOper));
  EXPECT_EQ(call->mRelCauseInd.mFailCode, FC_oam_rel_call);
  EXPECT_EQ(call->mRelCauseInd.mLoc1, causeLoc1_oam);
  EXPECT_EQ(call->mRelCauseInd.mLoc2, causeLoc2_tBcc);
  torqFreeCallCtx(call);
}

}  // namespace
