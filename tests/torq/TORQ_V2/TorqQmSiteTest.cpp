// The policy dialogue against tools/qmim as a real process on the one-host
// site: this process is TORQ instance 0 in cluster 1 with its own context
// store; what qmim sends reaches torqQmMsgHandler, what the proxy sends is
// read back from qmim's record file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TorqTestStore.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "IpcUtil.h"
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
    // No cap: the cases' marks count lines from the file's start.
    ASSERT_TRUE(
        sQmim->start(QMIM_PATH, {"-k", sSite->key(), "-r", sRecord, "-m", "0", "-f", rules}, "qmim ready"));
    ASSERT_TRUE(sSite->reach(kQmim, 0));
    ipcSetUnknownMsgMon(dispatch);
    // One answered request first: the relay channel of a fresh stand-in can
    // still be re-established after the probe, and a message sent then is
    // lost.
    bool answered = false;
    for (int i = 0; i < 3 && !answered; ++i) answered = roundTrip();
    ASSERT_TRUE(answered);
  }
  // One authorization request of this process to any instance of qmim and
  // its answer. It takes its number from the proxy's counter: qmim checks
  // that one process's requests go up. The request travels behind
  // everything this process sent qmim before (one relay channel, in
  // order), and qmim records a message before it answers it, so once the
  // answer is here every earlier message is in the record file and every
  // earlier answer of qmim has been handled.
  static bool roundTrip() {
    size_t from = standintest::inbox().size();
    std::string body(sizeof(CSCF_rqSbiAuthStruct), '\0');
    standintest::put(&body, 0, 8, 0x01010000000000FFull);
    if (sSite->send(CSCF_rqRxAuth, standintest::vc(standintest::kTorq, 0), standintest::vc(kQmim, 255),
                    torqQmNextSeq(), body) < 0)
      return false;
    return sSite->next(CSCF_rsRxAuth, &from, 3000) != nullptr;
  }
  static void TearDownTestSuite() {
    delete sQmim;
    delete sSite;
    delete sDir;
  }
  void SetUp() override {
    // qmim's record file holds every case's messages: a case reads the
    // lines after its mark, taken once what earlier cases sent (and what
    // qmim answered them) has settled, before this case's store exists.
    ASSERT_TRUE(roundTrip());
    sMark = standintest::wholeLines(sRecord).size();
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
    // A case that stopped the relay and failed before starting it again
    // leaves the link up for the next one.
    if (sSite->mRelay.pid() <= 0) {
      EXPECT_TRUE(sSite->mRelay.start(ICRD_PATH, {"-i", "0", "-k", sSite->key()}, "icrd ready"));
      EXPECT_TRUE(sSite->reach(kQmim, 0));
    }
  }
  static std::string hex16(xui64 v) {
    char b[20];
    snprintf(b, sizeof(b), "%016lX", static_cast<unsigned long>(v));
    return b;
  }
  // The last record line of this case that starts with prefix, waited for
  // up to 5 s while the world runs ("" when none came).
  static std::string rec(const std::string& prefix) {
    std::string found;
    sSite->run([&] {
      const std::vector<std::string> l = recAll(prefix);
      if (!l.empty()) found = l.back();
      return !found.empty();
    });
    return found;
  }
  // Every whole record line of this case that starts with prefix, in order.
  static std::vector<std::string> recAll(const std::string& prefix) {
    std::vector<std::string> out;
    const std::vector<std::string> lines = standintest::wholeLines(sRecord);
    for (size_t i = sMark; i < lines.size(); ++i)
      if (lines[i].compare(0, prefix.size(), prefix) == 0) out.push_back(lines[i]);
    return out;
  }
  // The n-th (from 1) record line that starts with prefix, waited for up to
  // 5 s while the world runs; "" when it did not come.
  static std::string recNth(const std::string& prefix, size_t n) {
    std::string found;
    sSite->run([&] {
      std::vector<std::string> l = recAll(prefix);
      if (l.size() >= n) found = l[n - 1];
      return !found.empty();
    });
    return found;
  }
  // A call at the active point in call, with the policy session qmim would
  // name it by.
  static BcmPCallCTX_* activeCall() {
    BcmPCallCTX_* call = nullptr;
    if (torqAllocCallCtx(standintest::kCluster, 0, &call) != uTrue) return nullptr;
    bcmBcsmInitCtx(call, BCSM_DIR_originate, BCSM_PIC_O_Active);
    return call;
  }
  // Sends one of qmim's own requests (message `name`); the sequence number
  // it went with.
  static xui32 qmimSends(const std::string& name, const std::string& command) {
    const std::string r = sQmim->cmd(command);
    EXPECT_EQ(r.rfind("ok", 0), 0u) << command << ": " << r;
    const std::vector<std::string> sent = sQmim->with("sent " + name + " ");
    const std::string out = sent.empty() ? "" : sent.back();
    return static_cast<xui32>(strtoul(standintest::field(out, "seq").c_str(), nullptr, 10));
  }
  // The event the machine received last, once one more than `before` came.
  static const BcmTestPicCall* event(size_t before = 0) {
    if (!sSite->run([&] { return BcmTestPics::sCalls.size() > before; })) return nullptr;
    return &BcmTestPics::sCalls.back();
  }

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sQmim;
  static std::string sRecord;
  static size_t sMark;  // record lines before this case
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};
standintest::Site* TorqQmSite::sSite = nullptr;
scfgtest::TempDir* TorqQmSite::sDir = nullptr;
scfgtest::ToolProc* TorqQmSite::sQmim = nullptr;
std::string TorqQmSite::sRecord;
size_t TorqQmSite::sMark = 0;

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
  ASSERT_TRUE(pc.mEvtInfo.has_value());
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

// The service-based event notice: the call keeps the event type and its
// machine gets the notice (with the body and the notice's number) to
// answer it, header only, with that number. For an unknown call the error
// answer goes back at once, also header only.
TEST_F(TorqQmSite, NotifyEventReachesTheCallWhichAnswersItHeaderOnly) {
  BcmPCallCTX_* call = activeCall();
  ASSERT_NE(call, nullptr);
  xui32 bodyEvent = 99;
  BcmTestPics::sAct[BCSM_PIC_O_Active] = [&](BcsmEvent_* e) {
    const BcmQmEvtInfo_& qm = e->mEvtInfo->u.mQm;
    bodyEvent = static_cast<const CSCF_rqSbiReleaseSessionStruct*>(qm.mMsg)->mEventType;
    torqQmSndRsSbiRelSess(call, cscfRxRC_DRX_DIAMETER_SUCCESS, qm.mSeqNum);
    BcmBcsm::mIsBasicTransition(e);
  };
  const xui32 seq = qmimSends("CSCF_nfHttpNotifyEvent",
                              "notify " + std::to_string(call->mBcsm.mCtxId) + " mEventType=4");
  const BcmTestPicCall* pc = event();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(pc->mEvtInfo.has_value());
  EXPECT_EQ(pc->mEvtId, bcmQmEvtId_rqSbiReleaseSession);
  EXPECT_EQ(pc->mCtx, call);
  EXPECT_EQ(pc->mEvtInfo->mChosen, 6u);
  EXPECT_EQ(pc->mEvtInfo->u.mQm.mSeqNum, seq);
  EXPECT_EQ(pc->mEvtInfo->u.mQm.isCallforReg, uFalse);
  EXPECT_EQ(bodyEvent, 4u);
  EXPECT_EQ(call->mEventType, E_SUCCESSFUL_RESOURCES_ALLOCATION);
  EXPECT_EQ(call->mQmimAddr.value & 0x00FFFFFFu, 0x00012800u);  // qmim instance 0 learned
  std::string rs = recNth("in CSCF_rsHttpNotifyEvent", 1);
  EXPECT_EQ(standintest::field(rs, "check"), "ok") << rs;
  EXPECT_EQ(standintest::field(rs, "len"), "0") << rs;
  EXPECT_EQ(standintest::field(rs, "seq"), std::to_string(seq)) << rs;

  const xui32 seq2 = qmimSends("CSCF_nfHttpNotifyEvent", "notify 4661 mEventType=1");
  rs = recNth("in CSCF_rsHttpNotifyEvent", 2);
  EXPECT_EQ(standintest::field(rs, "check"), "ok") << rs;
  EXPECT_EQ(standintest::field(rs, "len"), "0") << rs;
  EXPECT_EQ(standintest::field(rs, "seq"), std::to_string(seq2)) << rs;
  EXPECT_EQ(BcmTestPics::sCalls.size(), 1u);
}

// The service-based termination notice: a short one (139 bytes) is
// dropped unanswered; a whole one sets the call's termination cause and
// reaches its machine, which answers with the abort answer (232 bytes) and
// the notice's number. An unknown call gets the notice's own error answer,
// header only.
TEST_F(TorqQmSite, NotifyTerminateSetsTheCauseAndTheCallAnswersWithAnAbortAnswer) {
  BcmPCallCTX_* call = activeCall();
  ASSERT_NE(call, nullptr);
  BcmTestPics::sAct[BCSM_PIC_O_Active] = [&](BcsmEvent_* e) {
    torqQmSndRsSbiAbortSess(call, cscfRxRC_DRX_DIAMETER_SUCCESS, e->mEvtInfo->u.mQm.mSeqNum);
    BcmBcsm::mIsBasicTransition(e);
  };
  const std::string id = std::to_string(call->mBcsm.mCtxId);
  qmimSends("CSCF_nfHttpNotifyTerminate", "terminate " + id + " mTerminationCause=5 len=139");
  const xui32 seq = qmimSends("CSCF_nfHttpNotifyTerminate", "terminate " + id + " mTerminationCause=7");
  const BcmTestPicCall* pc = event();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(pc->mEvtInfo.has_value());
  EXPECT_EQ(pc->mEvtId, bcmQmEvtId_rqSbiAbortSession);
  EXPECT_EQ(pc->mEvtInfo->u.mQm.mSeqNum, seq);
  EXPECT_EQ(call->mRxAbortCause_PCF, TC_DIAMETER_USER_MOVED);
  const std::string rs = recNth("in CSCF_rsRxAbortSession", 1);
  EXPECT_EQ(standintest::field(rs, "check"), "ok") << rs;
  EXPECT_EQ(standintest::field(rs, "len"), "232") << rs;
  EXPECT_EQ(standintest::field(rs, "seq"), std::to_string(seq)) << rs;
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "2001") << rs;
  EXPECT_EQ(standintest::field(rs, "mCallId"), hex16(call->mBcsm.mCtxId)) << rs;

  const xui32 seq2 = qmimSends("CSCF_nfHttpNotifyTerminate", "terminate 4662 mTerminationCause=1");
  const std::string err = recNth("in CSCF_rsHttpNotifyTerminate", 1);
  EXPECT_EQ(standintest::field(err, "check"), "ok") << err;
  EXPECT_EQ(standintest::field(err, "len"), "0") << err;
  EXPECT_EQ(standintest::field(err, "seq"), std::to_string(seq2)) << err;
  // One event and one abort answer: the short notice got neither.
  EXPECT_EQ(standintest::field(recNth("out CSCF_nfHttpNotifyTerminate", 1), "len"), "139");
  EXPECT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(recAll("in CSCF_rsRxAbortSession").size(), 1u);
}

// The policy block releases a call's session: abort cause and charging
// ids (a count of 17 cut to the 16 the call holds) are kept, the call's
// machine gets the request and answers it with the request's number.
// Released at the registration's level, the binding answers at once, ends
// its session and hands the release to the binding's call.
TEST_F(TorqQmSite, ReleaseReachesTheCallWithItsChargingIds) {
  BcmPCallCTX_* call = activeCall();
  ASSERT_NE(call, nullptr);
  BcmTestPics::sAct[BCSM_PIC_O_Active] = [&](BcsmEvent_* e) {
    if (e->mEvtInfo->u.mQm.isCallforReg == uFalse)
      torqQmSndRsRelSess(call, cscfRxRC_DRX_DIAMETER_SUCCESS, e->mEvtInfo->u.mQm.mSeqNum);
    BcmBcsm::mIsBasicTransition(e);
  };
  const std::string charging =
      " mANCIDNum=17 mANCID[0].mAccessNetworkChargingIDValue=gcid-1 mANCID[0].mFlowsNum=1"
      " mANCID[0].mFlows[0].mMediaComponentNumber=3 mANCID[0].mFlows[0].mFlowNumberNum=2"
      " mANCID[0].mFlows[0].mFlowNumber[1]=9 mANCID[15].mAccessNetworkChargingIDValue=gcid-16 mANCAddr=10.1.1.1";
  const xui32 seq = qmimSends("CSCF_rqRxReleaseSession",
                              "release call " + std::to_string(call->mBcsm.mCtxId) + " mAbortCause=1" + charging);
  const BcmTestPicCall* pc = event();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(pc->mEvtInfo.has_value());
  EXPECT_EQ(pc->mEvtId, bcmQmEvtId_rqRxReleaseSession);
  EXPECT_EQ(pc->mEvtInfo->u.mQm.mSeqNum, seq);
  EXPECT_EQ(pc->mEvtInfo->u.mQm.isCallforReg, uFalse);
  EXPECT_EQ(call->mRxAbortCause, cscfRxAC_INSUFFICIENT_SERVER_RESOURCES);
  EXPECT_EQ(call->mANCIDNum, 16u);
  EXPECT_STREQ(call->mANCID[0].mAccessNetworkChargingIDValue, "gcid-1");
  EXPECT_EQ(call->mANCID[0].mFlows[0].mMediaComponentNumber, 3u);
  EXPECT_EQ(call->mANCID[0].mFlows[0].mFlowNumber[1], 9u);
  EXPECT_STREQ(call->mANCID[15].mAccessNetworkChargingIDValue, "gcid-16");
  EXPECT_STREQ(call->mANCAddr, "10.1.1.1");
  std::string rs = recNth("in CSCF_rsRxReleaseSession", 1);
  EXPECT_EQ(standintest::field(rs, "check"), "ok") << rs;
  EXPECT_EQ(standintest::field(rs, "seq"), std::to_string(seq)) << rs;
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "2001") << rs;

  BcmPBindCTX_* b = nullptr;
  ASSERT_EQ(torqAllocBindCtx(standintest::kCluster, 0, &b), uTrue);
  b->mCallBcsm = call->mBcsm.mCtxId;
  const xui32 seq2 = qmimSends("CSCF_rqRxReleaseSession", "release reg " + std::to_string(b->mBindId) +
                                                              " mAbortCause=3 mANCIDNum=1"
                                                              " mANCID[0].mAccessNetworkChargingIDValue=gcid-r");
  pc = event(1);
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(pc->mEvtInfo.has_value());
  EXPECT_EQ(pc->mEvtId, bcmQmEvtId_rqRxReleaseSession);
  EXPECT_EQ(pc->mCtx, call);
  EXPECT_EQ(pc->mEvtInfo->u.mQm.isCallforReg, uTrue);
  EXPECT_EQ(call->mRxAbortCause, cscfRxAC_PS_TO_CS_HANDOVER);
  EXPECT_EQ(call->mANCIDNum, 1u);
  EXPECT_STREQ(call->mANCID[0].mAccessNetworkChargingIDValue, "gcid-r");
  rs = recNth("in CSCF_rsRxReleaseSession", 2);
  EXPECT_EQ(standintest::field(rs, "check"), "ok") << rs;
  EXPECT_EQ(standintest::field(rs, "seq"), std::to_string(seq2)) << rs;
  EXPECT_EQ(standintest::field(rs, "mCallId"), hex16(b->mBindId)) << rs;
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "2001") << rs;
  const std::string rq = recNth("in CSCF_rqRxSessionTermination", 1);
  EXPECT_EQ(standintest::field(rq, "check"), "ok") << rq;
  EXPECT_EQ(standintest::field(rq, "mCallId"), hex16(b->mBindId)) << rq;
  EXPECT_EQ(BcmTestPics::sCalls.size(), 2u);
}

// The proxy ends policy sessions: the call's Rx and service-based
// requests go to any instance (the kept address was zeroed) and their
// answers come back as events on the call, which learns the answering
// instance; the binding's de-registration request is answered at the
// registration's level, to the running transaction's machine.
TEST_F(TorqQmSite, SessionEndAnswersReachTheirMachines) {
  BcmPCallCTX_* call = activeCall();
  ASSERT_NE(call, nullptr);
  snprintf(call->mRxSessId, sizeof(call->mRxSessId), "%s", "qmim0;77");
  call->mQmimAddr.value = 0x2F012800u;
  struct {
    Boolean (*send)(BcmPCallCTX_*);
    const char* rq;
    BcmEvtId evt;
  } rows[] = {{torqQmSndRqSessTerm, "CSCF_rqRxSessionTermination", bcmQmEvtId_rsRxSessionTermination},
              {torqQmSndRqSbiSessTerm, "CSCF_rqSbiSessionTermination", bcmQmEvtId_rsSbiSessionTermination}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.rq);
    const size_t before = BcmTestPics::sCalls.size();
    call->mQmimAddr.value = 0x2F012800u;
    ASSERT_EQ(r.send(call), uTrue);
    EXPECT_EQ(call->mQmimAddr.value & 0x00FFFFFFu, 0x000128FFu);  // any instance
    const std::string in = recNth(std::string("in ") + r.rq, 1);
    EXPECT_EQ(standintest::field(in, "check"), "ok") << in;
    EXPECT_EQ(standintest::field(in, "mSessionId"), "\"qmim0;77\"") << in;
    const BcmTestPicCall* pc = event(before);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->mEvtId, r.evt);
    EXPECT_EQ(pc->mCtx, call);
    EXPECT_EQ(call->mQmimAddr.value & 0x00FFFFFFu, 0x00012800u);
  }

  BcmPBindCTX_* b = nullptr;
  ASSERT_EQ(torqAllocBindCtx(standintest::kCluster, 0, &b), uTrue);
  BcmPTrCTX_* tr = nullptr;
  ASSERT_EQ(torqAllocTrCtx(standintest::kCluster, 0, &tr, uTrue), uTrue);
  bcmBcsmInitCtx(tr, BCSM_DIR_originate, BCSM_PIC_O_Active);
  tr->mUserBindId = b->mBindId;
  b->mTrBcsm = tr->mBcsm.mCtxId;
  const size_t before = BcmTestPics::sCalls.size();
  ASSERT_EQ(torqQmSndRqSessTermReg(b, tr), uTrue);
  const std::string in = recNth("in CSCF_rqRxSessionTermination", 2);
  EXPECT_EQ(standintest::field(in, "mUeMsgType"), "1") << in;
  const BcmTestPicCall* pc = event(before);
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->mEvtId, bcmQmEvtId_rsRxSessionTermination);
  EXPECT_EQ(pc->mCtx, tr);
  EXPECT_EQ(tr->mQmimAddr.value & 0x00FFFFFFu, 0x00012800u);
}

// The link to the policy block is down (the relay stopped): a request that
// cannot be handed to IPC is logged by the send and by the sender, answers
// uFalse and keeps its number used; the call keeps the any-instance
// address without a relay channel, no event is raised and nothing is
// retried. Answers the handler sends inline fail the same way, logged,
// and the handler still does the rest of its work. With the link back the
// next request goes with the next number and qmim finds the numbers
// rising.
TEST_F(TorqQmSite, AFailedSendIsLoggedAndNeitherRetriedNorReused) {
  BcmPCallCTX_* call = activeCall();
  ASSERT_NE(call, nullptr);
  snprintf(call->mLocalSdp, sizeof(call->mLocalSdp), "%s", "v=0\r\nm=audio 4000 RTP/AVP 0\r\n");
  snprintf(call->mRemoteSdp, sizeof(call->mRemoteSdp), "%s", "v=0\r\nm=audio 5000 RTP/AVP 0\r\n");
  snprintf(call->mICID, sizeof(call->mICID), "%s", "icid-1");
  snprintf(call->mAssertedUser, sizeof(call->mAssertedUser), "%s", "sip:alice@home");
  const size_t authIn = recAll("in CSCF_rqRxAuth").size();

  sSite->mRelay.stop();
  ASSERT_TRUE(sSite->run([] {
    return sSite->sendOnce(0x01950001, standintest::vc(standintest::kTorq, 0), standintest::vc(kQmim, 0), 0, "x") < 0;
  }));

  scfgtest::LogCapture log(scfgtest::ALL_LEVELS, APP);
  const xui32 before = torqQmNextSeq();
  ASSERT_EQ(torqQmSndRqSbiAuth(call, "10.0.0.1", "10.0.0.2", 0, uFalse), uFalse);
  char line[256];
  IpcAddrText to;
  IpcAddrID anyQmim;
  anyQmim.value = 0x2F0128FFu;
  snprintf(line, sizeof(line), "callCtxId:0x%lx) FAIL msgID(%u) seqNum(%d) send to QMIM(%s)",
           static_cast<unsigned long>(call->mBcsm.mCtxId), CSCF_rqRxAuth, static_cast<int>(before + 1),
           ipcUtilAddrID2Str(anyQmim, &to));
  EXPECT_TRUE(log.has(line)) << log.text();
  snprintf(line, sizeof(line), "callCtxId:0x%lx) FAIL torqQmSend(CSCF_rqRxAuth)",
           static_cast<unsigned long>(call->mBcsm.mCtxId));
  EXPECT_TRUE(log.has(line)) << log.text();
  EXPECT_EQ(call->mQmimAddr.value, 0x2F0128FFu);

  // Inline answers: get-session-info of the call (the answer fails, the
  // charging address is still taken, no event) and an abort for a call
  // that does not exist (its error answer fails).
  std::unique_ptr<IpcMsg> rq(new IpcMsg());
  memset(rq.get(), 0, sizeof(IpcMsgHead) + sizeof(CSCF_rqRxGetSessionInfoStruct));
  rq->mHead.mMsgID = CSCF_rqRxGetSessionInfo;
  rq->mHead.mSrcID = standintest::vc(kQmim, 0);
  rq->mHead.mDestID = standintest::vc(standintest::kTorq, 255);
  rq->mHead.mSeqNum = 41;
  rq->mHead.mBodyLen = sizeof(CSCF_rqRxGetSessionInfoStruct);
  auto* gi = reinterpret_cast<CSCF_rqRxGetSessionInfoStruct*>(rq->mBody);
  gi->mCallId = call->mBcsm.mCtxId;
  snprintf(gi->mANCAddr, sizeof(gi->mANCAddr), "%s", "10.9.9.9");
  torqQmMsgHandler(sSite->mIpc, nullptr, rq.get(), nullptr);
  snprintf(line, sizeof(line), "ctxId:0x%lx) FAIL torqQmSndRsGetSessInfo", static_cast<unsigned long>(call->mBcsm.mCtxId));
  EXPECT_TRUE(log.has(line)) << log.text();
  EXPECT_STREQ(call->mANCAddr, "10.9.9.9");

  memset(rq->mBody, 0, sizeof(CSCF_rqRxAbortSessionStruct));
  rq->mHead.mMsgID = CSCF_rqRxAbortSession;
  rq->mHead.mSeqNum = 42;
  rq->mHead.mBodyLen = sizeof(CSCF_rqRxAbortSessionStruct);
  const xui64 gone = 0x4663;
  memcpy(rq->mBody, &gone, sizeof(gone));
  torqQmMsgHandler(sSite->mIpc, nullptr, rq.get(), nullptr);
  snprintf(line, sizeof(line), "FAIL msgID(%u) seqNum(%d) send to QMIM(%s)", CSCF_rsRxAbortSession, 42,
           ipcUtilAddrID2Str(standintest::vc(kQmim, 0), &to));
  EXPECT_TRUE(log.has(line)) << log.text();
  EXPECT_TRUE(BcmTestPics::sCalls.empty());

  // The link back: nothing sent late, the next request numbered on.
  ASSERT_TRUE(sSite->mRelay.start(ICRD_PATH, {"-i", "0", "-k", sSite->key()}, "icrd ready"));
  ASSERT_TRUE(sSite->reach(kQmim, 0));
  call->mQmimAddr.value = 0;
  ASSERT_EQ(torqQmSndRqSbiAuth(call, "10.0.0.1", "10.0.0.2", 0, uFalse), uTrue);
  const std::string in = recNth("in CSCF_rqRxAuth", authIn + 1);
  EXPECT_EQ(standintest::field(in, "seq"), std::to_string(before + 2)) << in.substr(0, 120);
  EXPECT_EQ(standintest::field(in, "check"), "ok") << in.substr(0, 120);
  sSite->runFor(300);
  EXPECT_EQ(recAll("in CSCF_rqRxAuth").size(), authIn + 1);
  EXPECT_EQ(recAll("in CSCF_rsRxGetSessionInfo").size(), 0u);
  EXPECT_EQ(recAll("in CSCF_rsRxAbortSession").size(), 0u);
}

}  // namespace
