// The policy dialogue against tools/qmim as a real process on the one-host
// site: this process is TORQ instance 0 in cluster 1 with its own context
// store; what qmim sends reaches torqQmMsgHandler, what the proxy sends is
// read back from qmim's record file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "TorqTestStore.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "ScfgTestUtil.h"
#include "ShmTestUtil.h"
#include "StandinSiteUtil.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "TorqQmIf.h"

namespace {

constexpr xBlockID kQmim = 40;

// Every message is kept (the warm-up waits for one); policy messages then
// go to the handler.
void dispatch(IpcEntity* e, IpcConn* c, IpcMsg* m, void* u) {
  standintest::keep(e, c, m, u);
  if (((m->mHead.mMsgID >> 8) & 0xFFFFu) == 0x950Eu || ((m->mHead.mMsgID >> 8) & 0xFFFFu) == 0x950Fu)
    torqQmMsgHandler(e, c, m, u);
}

class TorqQmSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sQmim = new scfgtest::ToolProc;
    ASSERT_TRUE(sSite->start({{"QMIM", kQmim, 1}}));
    sRecord = sDir->file("qmim.rec");
    const std::string rules = sDir->write("qmim.rules", "# defaults only\n");
    ASSERT_TRUE(sQmim->start(QMIM_PATH, {"-k", sSite->key(), "-r", sRecord, "-f", rules}, "qmim ready"));
    ASSERT_TRUE(sSite->reach(kQmim, 0));
    ipcSetUnknownMsgMon(dispatch);
    // One answered request first: the relay channel of a fresh stand-in can
    // still be re-established after the probe, and a message sent then is
    // lost. It takes its number from the proxy's counter: qmim checks that
    // one process's requests go up.
    bool answered = false;
    for (int i = 0; i < 3 && !answered; ++i) {
      size_t from = standintest::inbox().size();
      std::string body(sizeof(CSCF_rqSbiAuthStruct), '\0');
      standintest::put(&body, 0, 8, 0x01010000000000FFull);
      ASSERT_GE(sSite->send(CSCF_rqRxAuth, standintest::vc(standintest::kTorq, 0), standintest::vc(kQmim, 255),
                            torqQmNextSeq(), body),
                0);
      answered = sSite->next(CSCF_rsRxAuth, &from, 3000) != nullptr;
    }
    ASSERT_TRUE(answered);
  }
  static void TearDownTestSuite() {
    delete sQmim;
    delete sSite;
    delete sDir;
  }
  void SetUp() override {
    BcmTestFrame* f = bcmTestFrame();
    f->mInstID = 0;
    f->mBlkID = standintest::kTorq;
    g_TorqMain.mQMIM = kQmim;
    BcmTestPics::sReset();
    ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_call, BcmTestPics::sTable), uTrue);
    ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_reg, BcmTestPics::sTable), uTrue);
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 4, 2, standintest::kCluster);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
  }
  void TearDown() override {
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    g_TorqMain.mQMIM = 0;
    bcmTestFrame();
  }
  static std::string hex16(xui64 v) {
    char b[20];
    snprintf(b, sizeof(b), "%016lX", static_cast<unsigned long>(v));
    return b;
  }
  // The last record line that starts with prefix ("" when none in 5 s).
  static std::string rec(const std::string& prefix) { return sSite->recorded(sRecord, prefix, 5000); }

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sQmim;
  static std::string sRecord;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};
standintest::Site* TorqQmSite::sSite = nullptr;
scfgtest::TempDir* TorqQmSite::sDir = nullptr;
scfgtest::ToolProc* TorqQmSite::sQmim = nullptr;
std::string TorqQmSite::sRecord;

TEST_F(TorqQmSite, RegistrationAbortWithoutACall) {
  BcmPBindCTX_* b = nullptr;
  ASSERT_EQ(torqAllocBindCtx(standintest::kCluster, 0, &b), uTrue);
  const std::string r = sQmim->cmd("abort reg " + std::to_string(b->mBindId));
  ASSERT_EQ(r.rfind("ok", 0), 0u) << r;
  const std::string rs = rec("in CSCF_rsRxAbortSession");
  ASSERT_FALSE(rs.empty());
  EXPECT_EQ(standintest::field(rs, "check"), "ok") << rs;
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "2001") << rs;
  const std::string rq = rec("in CSCF_rqRxSessionTermination");
  ASSERT_FALSE(rq.empty());
  EXPECT_EQ(standintest::field(rq, "check"), "ok") << rq;
  EXPECT_EQ(standintest::field(rq, "mTerminationCause"), "0") << rq;
  EXPECT_EQ(standintest::field(rq, "mCallId"), hex16(b->mBindId)) << rq;
  // Sent to any instance of the policy block in the cluster (the relay
  // picks one): the binding keeps instance 255 with the channel used.
  EXPECT_EQ(b->mQmimAddr.value & 0x00FFFFFFu, 0x000128FFu);
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
}

TEST_F(TorqQmSite, RegistrationAbortWithALiveCallReachesTheCall) {
  BcmPBindCTX_* b = nullptr;
  ASSERT_EQ(torqAllocBindCtx(standintest::kCluster, 0, &b), uTrue);
  BcmPCallCTX_* call = nullptr;
  ASSERT_EQ(torqAllocCallCtx(standintest::kCluster, 0, &call), uTrue);
  bcmBcsmInitCtx(call, BCSM_DIR_originate, BCSM_PIC_O_Active);
  b->mCallBcsm = call->mBcsm.mCtxId;
  ASSERT_EQ(sQmim->cmd("abort reg " + std::to_string(b->mBindId) + " mAbortCause=2").rfind("ok", 0), 0u);
  ASSERT_TRUE(sSite->run([] { return !BcmTestPics::sCalls.empty(); }));
  const BcmTestPicCall& pc = BcmTestPics::sCalls[0];
  EXPECT_EQ(pc.mEvtId, bcmQmEvtId_rqRxAbortSession);
  EXPECT_EQ(pc.mCtx, call);
  ASSERT_NE(pc.mEvtInfo, nullptr);
  EXPECT_EQ(pc.mEvtInfo->mChosen, 6u);
  EXPECT_EQ(pc.mEvtInfo->u.mQm.isCallforReg, uTrue);
  EXPECT_EQ(call->mRxAbortCause, cscfRxAC_INSUFFICIENT_BEARER_RESOURCES);
  const std::string rs = rec("in CSCF_rsRxAbortSession");
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "2001") << rs;
  EXPECT_EQ(standintest::field(rs, "mCallId"), hex16(b->mBindId)) << rs;
  const std::string rq = rec("in CSCF_rqRxSessionTermination");
  EXPECT_EQ(standintest::field(rq, "mCallId"), hex16(b->mBindId)) << rq;
}

TEST_F(TorqQmSite, UnknownCallGets5002AndGetInfoFollowsTheAuthorization) {
  const std::string r = sQmim->cmd("abort call 4660");
  ASSERT_EQ(r.rfind("ok", 0), 0u) << r;
  std::string rs = rec("in CSCF_rsRxAbortSession");
  ASSERT_FALSE(rs.empty());
  sSite->runFor(300);
  rs = rec("in CSCF_rsRxAbortSession");
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "5002") << rs;
  EXPECT_EQ(standintest::field(rs, "check"), "ok") << rs;

  BcmPCallCTX_* call = nullptr;
  ASSERT_EQ(torqAllocCallCtx(standintest::kCluster, 0, &call), uTrue);
  bcmBcsmInitCtx(call, BCSM_DIR_originate, BCSM_PIC_O_Null);
  ASSERT_EQ(sQmim->cmd("getinfo call " + std::to_string(call->mBcsm.mCtxId)).rfind("ok", 0), 0u);
  sSite->runFor(300);
  rs = rec("in CSCF_rsRxGetSessionInfo");
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "5002") << rs;
  EXPECT_NE(call->mQmimAddr.value, 0u);  // the answering instance learned
  call->mFlags.mQmAuthed = 1;
  ASSERT_EQ(sQmim->cmd("getinfo call " + std::to_string(call->mBcsm.mCtxId)).rfind("ok", 0), 0u);
  sSite->runFor(300);
  rs = rec("in CSCF_rsRxGetSessionInfo");
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "2001") << rs;
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
}

}  // namespace
