// The proxy's peers that are real processes on the one-host site: this
// process is TORQ/0 in cluster 1 with its own context store, a relay-mode
// SIP stack for the registrations' server transactions, and the
// system-parameter and failure-code segments the cdh loader builds in
// forked children (the protected port 5062; FC_temp_fail). What the proxy
// sends is read back from the stand-ins' record files by byte offset; what
// they answer reaches the proxy's handlers through IPC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TorqTestStore.h"
#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmSipHdr.h"
#include "BcmTestFrame.h"
#include "BcmTestMsg.h"
#include "CcFailCodeShm.h"
#include "CscfComTestUtil.h"
#include "IpscApp.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipTrsApi.h"
#include "SipTrsEntity.h"
#include "StandinSiteUtil.h"
#include "TorqCallDrive.h"
#include "TorqCtx.h"
#include "TorqAlgIf.h"
#include "TorqIpscIf.h"
#include "TorqMain.h"
#include "TorqUtil.h"

namespace {

using standintest::field;
using standintest::get;
using standintest::text;

constexpr xBlockID kIsdh = 11;
constexpr xBlockID kMgfm = 12;
constexpr xBlockID kLcdh = 6;  // the clusters of the parameter segments
constexpr xui32 kProtected = 5062;

const std::vector<std::string> kSysRows = {
    "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=127.0.0.10 C_PORT=5060 C_SYSTEM_DOMAIN=pcscf.ims.test "
    "C_IPSEC_PORT=5062",
};
const std::vector<std::string> kFailRows = {
    "FAIL_CODE C_FAIL_CODE=FC_temp_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_503_Service_Unavailable",
};

std::string hex16(xui64 v) {
  char b[20];
  snprintf(b, sizeof(b), "%016llX", static_cast<unsigned long long>(v));
  return b;
}

// The lines of each stand-in record file written before the running case
// began (SetUp takes them): a file holds every case's records, and the
// ids the cases look for repeat from case to case (every case has a fresh
// store).
std::map<std::string, size_t>& caseMarks() {
  static std::map<std::string, size_t> sMarks;
  return sMarks;
}
void markCase(const std::string& path) { caseMarks()[path] = standintest::wholeLines(path).size(); }
// The whole lines of a record file that the running case's stand-in wrote.
std::vector<std::string> caseLines(const std::string& path) {
  std::vector<std::string> l = standintest::wholeLines(path);
  l.erase(l.begin(), l.begin() + std::min(caseMarks()[path], l.size()));
  return l;
}

// What the PIC functions saw, copied during each run (every function of
// the recording table waits for the next event).
std::vector<BcmTestPicCall>& seen() { return BcmTestPics::sCalls; }

class TorqPeerSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One world for IPC and the SIP stack (the timer service serves one):
    // made first, it is the world the site takes.
    sipHarnessWorld();
    sKeys = new shmtest::KeyGuard;
    const key_t sysKey = sKeys->mNew(), failKey = sKeys->mNew(), ovldKey = sKeys->mNew();
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sIsdh = new scfgtest::ToolProc;
    sMgfm = new scfgtest::ToolProc;
    sSegs = new torqcalltest::SuiteSegments;
    ASSERT_TRUE(sSite->start({{"ISDH", kIsdh, 1}, {"MGFM", kMgfm, 1}, {"LCDH", kLcdh, 1}},
                             "shmkey CSCF_SYS_PARAM_SHMKEY " + std::to_string(sysKey) + "\n" +
                                 cctest::segKeys(failKey, ovldKey)));
    ASSERT_NO_FATAL_FAILURE(sSegs->mBuild(kSysRows, kFailRows));

    sIsdhRecord = sDir->file("isdh.rec");
    const std::string rules = sDir->write("isdh.rules", "# defaults only\n");
    ASSERT_TRUE(sIsdh->start(ISDH_PATH, {"-k", sSite->key(), "-r", sIsdhRecord, "-f", rules}, "isdh ready"));
    ASSERT_TRUE(sSite->reach(kIsdh, 0));
    ASSERT_EQ(ipscInit(sSite->mWorld, sSite->mIpc, torqIpscHandler, &sEnt), uTrue);

    sMgfmRecord = sDir->file("mgfm.rec");
    ASSERT_TRUE(sMgfm->start(MGFM_PATH, {"-k", sSite->key(), "-r", sMgfmRecord}, "mgfm ready"));
    ASSERT_TRUE(sSite->reach(kMgfm, 0));
    // The rows the process's message table gives the gateway's messages.
    for (IpcMsgID id : {CSCF_rsMgco_CtrlTerm, CSCF_rsMgco_SubTerm, CSCF_rqMgco_Audit, CSCF_rqMgco_AuditCapa,
                        CSCF_rqMgco_Notify}) {
      IpcMsgHandler row = {"ALG", id, torqAlgRecvHdlr, nullptr};
      ipcRegMsgHandler(&row, sSite->mIpc);
    }
  }
  static void TearDownTestSuite() {
    delete sSegs;  // waits for the builders
    delete sIsdh;
    delete sMgfm;
    delete sSite;
    delete sEnt;  // after the IPC entity that names it
    delete sDir;
    delete sKeys;
  }

  void SetUp() override {
    markCase(sIsdhRecord);
    markCase(sMgfmRecord);
    BcmTestFrame* f = bcmTestFrame();
    f->mInstID = 0;
    f->mBlkID = standintest::kTorq;
    f->mSysType = SysType_pcscf;
    snprintf(f->mMyIP, sizeof(f->mMyIP), "%s", "127.0.0.10");
    BcmTestPics::sReset();
    ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_reg, BcmTestPics::sTable), uTrue);
    ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_call, BcmTestPics::sTable), uTrue);
    g_TorqMain.mIpscEntity = sEnt;
    g_TorqMain.mMGFM = kMgfm;

    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 4, 2, standintest::kCluster);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);

    mStack.reset(new SipHarnessStack(SipHarnessStackOpt()));
    ASSERT_NE(mStack->mEntity, nullptr);
    f->mSipEntity = mStack->mEntity;
    ASSERT_EQ(sIsdh->cmd("silence off"), "ok");
    ASSERT_EQ(sIsdh->cmd("rules clear").rfind("ok", 0), 0u);
  }
  void TearDown() override {
    // A running context timer must not outlive its context.
    for (BcmPTrCTX_* tr : mTrs) bcmBcsmCancelTimer(tr, BCSM_TIMER_IpscQuery);
    SipEntity* e = mStack != nullptr ? mStack->mEntity : nullptr;
    if (e != nullptr) {
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    SipTrsUID* t = e->mTrsEntity->mTrsUID;
    t->mRewind();
    while (t->mNext(&trs, &uid, nullptr) == uTrue) (void)sipTermTrs(e, uid, uTrue);
    }
    for (SipMsgId id : mMsgs) sipMsgDelete(id);
    bcmTestFrame()->mSipEntity = nullptr;
    mStack.reset();
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    g_TorqMain.mIpscEntity = nullptr;
    g_TorqMain.mMGFM = 0;
    bcmTestFrame();
  }

  // A REGISTER taken by the stack (its server transaction open), a
  // registration transaction keeping it and a Challenging binding at
  // secState_INITIALIZE whose UE offered ipsec-3gpp with an integrity and
  // an encryption algorithm (no mode, no protocol).
  void registration(const std::string& prid, BcmPTrCTX_** ppTr, BcmPBindCTX_** ppBind) {
    static int sN = 0;
    const std::string n = std::to_string(++sN);
    g_sipHarnessTrsReceived.clear();
    // The stack deletes what it hands over; the transaction keeps a copy,
    // as the framework does.
    sCopy = 0;
    g_sipHarnessOnTrsRecv = [](const SipHarnessTrsRecv& r) { sipMsgCopy(r.mMsgId, &sCopy); };
    ASSERT_EQ(sipHarnessPush(mStack->mEntity,
                             "REGISTER sip:ims.example.net SIP/2.0\r\n"
                             "Via: SIP/2.0/UDP 127.0.0.20:5080;branch=z9hG4bK-reg-" + n + "\r\n"
                             "Max-Forwards: 70\r\n"
                             "From: <sip:alice@ims.example.net>;tag=r" + n + "\r\n"
                             "To: <sip:alice@ims.example.net>\r\n"
                             "Call-ID: reg-" + n + "@127.0.0.20\r\n"
                             "CSeq: 1 REGISTER\r\n"
                             "Contact: <sip:alice@127.0.0.20:5080>\r\n"
                             "Content-Length: 0\r\n\r\n"),
              sipRtn_OK);
    g_sipHarnessOnTrsRecv = nullptr;
    ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
    ASSERT_NE(sCopy, 0u);
    const SipMsgId msgId = sCopy;
    mMsgs.push_back(msgId);
    BcmPTrCTX_* tr = nullptr;
    BcmPBindCTX_* b = nullptr;
    ASSERT_EQ(torqAllocTrCtx(standintest::kCluster, 0, &tr, uTrue), uTrue);
    bcmBcsmInitCtx(tr, BCSM_DIR_originate, BCSM_PIC_O_Null);
    tr->mSipMsgId = msgId;
    ASSERT_EQ(torqAllocBindCtx(standintest::kCluster, 0, &b), uTrue);
    snprintf(b->mPrid, sizeof(b->mPrid), "%s", prid.c_str());
    snprintf(b->mRmtAddr.mHost.mValue, sizeof(b->mRmtAddr.mHost.mValue), "%s", "127.0.0.20");
    snprintf(b->mCK, sizeof(b->mCK), "%s", "ffeeddccbbaa99887766554433221100");
    snprintf(b->mIK, sizeof(b->mIK), "%s", "00112233445566778899aabbccddeeff");
    b->mBindState = bcmPRegState_Challenging;
    b->mIPSecState = secState_INITIALIZE;
    b->mClient.mUsed = uTrue;
    b->mClient.mIsParm = uTrue;
    b->mClient.mName.choice = BCM_SecMechanismName_mBasic_chosen;
    b->mClient.mName.u.mBasicSecMechName = BCM_SecMechanismName_ipsec_3gpp;
    bcmSetSecMechParm(&b->mClient.mParm,
                      BCM_SecMechParm_mAlgorithm_present | BCM_SecMechParm_mEncryptAlgorithm_present |
                          BCM_SecMechParm_mSpi_c_present | BCM_SecMechParm_mSpi_s_present |
                          BCM_SecMechParm_mPort_c_present | BCM_SecMechParm_mPort_s_present,
                      nullptr, BCM_Algorithm_hmac_sha_1_96, 0, 0, BCM_EncryptAlgorithm_aes_cbc, 0x1111, 0x2222, 5081,
                      5080);
    tr->mUserBindId = b->mBindId;
    mTrs.push_back(tr);
    *ppTr = tr;
    *ppBind = b;
  }

  // The body isdh recorded for the request with that user value.
  static std::string recordedBody(xui64 user, std::string* line = nullptr) {
    std::string found;
    sSite->run([&] {
      std::string l;
      for (const std::string& c : caseLines(sIsdhRecord))
        if (c.rfind("in CSCF_rqCtrlSa ", 0) == 0) l = c;
      if (field(l, "mUser") != hex16(user)) return false;
      found = l;
      return true;
    });
    if (line != nullptr) *line = found;
    std::string bytes;
    standinUnhex(field(found, "body"), &bytes);
    return bytes;
  }
  // Whether isdh recorded a delete request (a record without the create's
  // mPRI) carrying that user value. Transaction and binding ids may be
  // equal, so creates are left out.
  static bool deleteRecorded(xui64 user) {
    for (const std::string& l : caseLines(sIsdhRecord))
      if (l.rfind("in CSCF_rqCtrlSa ", 0) == 0 && field(l, "mUser") == hex16(user) && field(l, "mPRI") == "<none>")
        return true;
    return false;
  }
  // Drives the site world's 100 ms wheel by hand.
  static void tick100(int n) {
    BkMTmEntity* set = nullptr;
    ASSERT_EQ(bkWorldGetMTmEntity(sSite->mWorld, &set), bkRtn_SUCCESS);
    for (int i = 0; i < n; ++i) set->mTTmEnt100Msec->mUnitTickHandle();
  }
  static bool eventsArrive(size_t n) {
    return sSite->run([&] { return seen().size() >= n; }, 5000);
  }

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sIsdh;
  static scfgtest::ToolProc* sMgfm;
  static std::string sMgfmRecord;
  static shmtest::KeyGuard* sKeys;
  static torqcalltest::SuiteSegments* sSegs;
  static IpscEntity* sEnt;
  static std::string sIsdhRecord;
  static SipMsgId sCopy;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  std::unique_ptr<SipHarnessStack> mStack;
  std::vector<SipMsgId> mMsgs;
  std::vector<BcmPTrCTX_*> mTrs;
};
standintest::Site* TorqPeerSite::sSite = nullptr;
scfgtest::TempDir* TorqPeerSite::sDir = nullptr;
scfgtest::ToolProc* TorqPeerSite::sIsdh = nullptr;
scfgtest::ToolProc* TorqPeerSite::sMgfm = nullptr;
std::string TorqPeerSite::sMgfmRecord;
shmtest::KeyGuard* TorqPeerSite::sKeys = nullptr;
torqcalltest::SuiteSegments* TorqPeerSite::sSegs = nullptr;
IpscEntity* TorqPeerSite::sEnt = nullptr;
std::string TorqPeerSite::sIsdhRecord;
SipMsgId TorqPeerSite::sCopy = 0;

TEST_F(TorqPeerSite, CreateRequestAndResultBuildTheServerRecord) {
  BcmPTrCTX_* tr = nullptr;
  BcmPBindCTX_* b = nullptr;
  const std::string prid = std::string(60, 'p') + std::string(40, 'q');  // 100 characters
  registration(prid, &tr, &b);
  ASSERT_NE(b, nullptr);
  const BcmBcsmId trId = tr->mBcsm.mCtxId;
  ApTestLog log(L_MIN | L_MAJ | L_DEB1);
  ASSERT_EQ(torqIpscSndRqCreateSa(sEnt, tr), uTrue);
  EXPECT_EQ(b->mIsIpscQuery, uTrue);
  EXPECT_NE(tr->mBcsm.mTimerId, 0u);

  std::string line;
  const std::string r = recordedBody(trId, &line);
  ASSERT_EQ(r.size(), 512u) << line;
  EXPECT_EQ(field(line, "check"), "ok");
  EXPECT_EQ(get(r, 0, 4), 1u);
  EXPECT_EQ(get(r, 4, 4), 504u);
  EXPECT_EQ(text(r, 8, 65), prid.substr(0, 64));
  EXPECT_EQ(text(r, 8 + 65, 65), "127.0.0.10");
  EXPECT_EQ(text(r, 8 + 130, 65), "127.0.0.20");
  // protocol, integrity, encryption, UE SPIs and ports, both proxy ports.
  const uint64_t nums[] = {1, BCM_Algorithm_hmac_sha_1_96, BCM_EncryptAlgorithm_aes_cbc, 0x1111, 0x2222,
                           5081, 5080, kProtected, kProtected};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(get(r, 8 + 196 + 4 * i, 4), nums[i]) << i;
  EXPECT_EQ(text(r, 8 + 232, 129), "ffeeddccbbaa99887766554433221100");
  EXPECT_EQ(text(r, 8 + 361, 129), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(get(r, 8 + 496, 8), trId);

  ASSERT_TRUE(eventsArrive(1));
  const BcmTestPicCall& e = seen()[0];
  EXPECT_EQ(e.mEvtId, static_cast<BcmEvtId>(bcmIPSecEvtId_rsCtrlSa));
  EXPECT_EQ(e.mCtx, tr);
  ASSERT_TRUE(e.mEvtInfo.has_value());
  EXPECT_EQ(e.mEvtInfo->mChosen, static_cast<xui32>(bcmEvtInfo_SipTr_Chosen));
  EXPECT_EQ(e.mEvtInfo->u.mSipTr.mTrsId, 0u);
  EXPECT_EQ(e.mEvtInfo->u.mSipTr.mMsgId, tr->mSipMsgId);
  EXPECT_EQ(e.mEvtInfo->u.mSipTr.mMethod, sipMethod_REGISTER);
  EXPECT_EQ(e.mEvtInfo->u.mSipTr.mRspCode, 0u);
  // The transport of the REGISTER's server transaction.
  SipTrsId trs = 0;
  ASSERT_EQ(sipFindTrs(mStack->mEntity, tr->mSipMsgId, &trs, uFalse), sipRtn_OK);
  SipTpInfo tp;
  ASSERT_EQ(sipTrsGetTpInfo(mStack->mEntity, trs, &tp), sipRtn_OK);
  ASSERT_TRUE(e.mTpInfo.has_value());
  EXPECT_TRUE(sipHarnessSameTpInfo(tp, *e.mTpInfo));
  EXPECT_EQ(tr->mBcsm.mTimerId, 0u);  // the wait is over

  const Security_& s = b->mServer;
  EXPECT_EQ(s.mUsed, uTrue);
  EXPECT_EQ(s.mIsParm, uTrue);
  ASSERT_GT(s.mSaIdx, 0);
  EXPECT_EQ(s.mParm.bit_mask, 0x80CF);
  EXPECT_STREQ(s.mParm.mPreference, "0.1");
  EXPECT_EQ(s.mParm.mSpi_c, static_cast<xui32>(10000 + 2 * s.mSaIdx));
  EXPECT_EQ(s.mParm.mSpi_s, static_cast<xui32>(10001 + 2 * s.mSaIdx));
  EXPECT_EQ(s.mParm.mPort_c, kProtected);
  EXPECT_EQ(s.mParm.mPort_s, kProtected);
  EXPECT_EQ(s.mParm.mAlgorithm, BCM_Algorithm_hmac_sha_1_96);
  EXPECT_EQ(s.mParm.mEncryptAlgorithm, BCM_EncryptAlgorithm_aes_cbc);
  EXPECT_EQ(s.mName.choice, BCM_SecMechanismName_mBasic_chosen);
  EXPECT_EQ(s.mName.u.mBasicSecMechName, BCM_SecMechanismName_ipsec_3gpp);
  EXPECT_EQ(tr->mRelCauseInd.mType, causeType_unknown);

  // The same binding no longer at INITIALIZE asks for nothing.
  b->mIPSecState = secState_PROCESSING;
  b->mIsIpscQuery = uFalse;
  EXPECT_EQ(torqIpscSndRqCreateSa(sEnt, tr), uFalse);
  EXPECT_EQ(b->mIsIpscQuery, uFalse);
}

TEST_F(TorqPeerSite, RefusedCreateRejectsTheRegistrationWith500) {
  BcmPTrCTX_* tr = nullptr;
  BcmPBindCTX_* b = nullptr;
  registration("bob@ims.example.net", &tr, &b);
  ASSERT_NE(b, nullptr);
  const std::string rule = "rule create ?mUser=0x" + hex16(tr->mBcsm.mCtxId) + " mFailCode=4";
  ASSERT_EQ(sIsdh->cmd(rule).rfind("ok", 0), 0u) << rule;
  ApTestLog log(L_MIN);
  ASSERT_EQ(torqIpscSndRqCreateSa(sEnt, tr), uTrue);
  ASSERT_TRUE(eventsArrive(1));
  sSite->runFor(100);
  ASSERT_EQ(seen().size(), 1u);  // one run of the machine
  EXPECT_EQ(seen()[0].mEvtId, static_cast<BcmEvtId>(bcmIPSecEvtId_rsCtrlSa));
  EXPECT_TRUE(log.mHas("res->mFailCode(0x4)")) << log.mText();
  const BcmRelCauseInd& c = tr->mRelCauseInd;
  EXPECT_EQ(c.mType, causeType_failCode);
  EXPECT_EQ(c.mFailCode, FC_temp_fail);
  EXPECT_EQ(c.mSipStatusCode, SC_500_Server_Internal_Error);  // not the table's 503
  EXPECT_EQ(c.mQ850, CS_TEMPORARY_FAILURE);
  EXPECT_EQ(c.mLoc1, causeLoc1_localSys);
  EXPECT_EQ(c.mLoc2, causeLoc2_oBcc);
  Security_ zero;
  memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(memcmp(&b->mServer, &zero, sizeof(zero)), 0);
  EXPECT_EQ(tr->mBcsm.mTimerId, 0u);
}

TEST_F(TorqPeerSite, UnansweredCreateEndsInTheTimerEvent) {
  BcmPTrCTX_* tr = nullptr;
  BcmPBindCTX_* b = nullptr;
  registration("carol@ims.example.net", &tr, &b);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(sIsdh->cmd("silence on"), "ok");
  ASSERT_EQ(torqIpscSndRqCreateSa(sEnt, tr), uTrue);
  ASSERT_TRUE(sIsdh->waitLine("rq create user=" + hex16(tr->mBcsm.mCtxId)));
  // 5 s of the wheel: nothing before, the timer's event after.
  tick100(40);
  EXPECT_TRUE(seen().empty());
  tick100(12);
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].mEvtId, bcmEvtMake(TIMER_EVT, BCSM_TIMER_IpscQuery));
  EXPECT_EQ(seen()[0].mCtx, tr);
  EXPECT_EQ(b->mServer.mUsed, uFalse);
}

TEST_F(TorqPeerSite, DeletionAskedOnlyForAKnownPair) {
  BcmPBindCTX_* none = nullptr;
  BcmPBindCTX_* known = nullptr;
  ASSERT_EQ(torqAllocBindCtx(standintest::kCluster, 0, &none), uTrue);
  ASSERT_EQ(torqAllocBindCtx(standintest::kCluster, 0, &known), uTrue);
  for (BcmPBindCTX_* b : {none, known}) {
    b->mIPSecState = secState_PROTECTED;
    b->mServer.mUsed = uTrue;
  }
  none->mServer.mSaIdx = 0;
  known->mServer.mSaIdx = 7;
  const BcmBcsmId noneId = none->mBindId, knownId = known->mBindId;
  ASSERT_EQ(torqUtilDeleteIPSecInfo(none), uTrue);
  ASSERT_EQ(torqUtilDeleteIPSecInfo(known), uTrue);
  EXPECT_EQ(known->mServer.mSaIdx, 0);
  EXPECT_EQ(known->mIPSecState, secState_UNPROTECTED);
  std::string line;
  const std::string r = recordedBody(knownId, &line);
  ASSERT_EQ(r.size(), 24u) << line;
  EXPECT_EQ(get(r, 0, 4), 3u);
  EXPECT_EQ(get(r, 4, 4), 16u);
  EXPECT_EQ(get(r, 8, 4), 7u);  // read before the record was cleared
  EXPECT_EQ(get(r, 16, 8), knownId);
  EXPECT_FALSE(deleteRecorded(noneId)) << "a deletion went for index 0";
  EXPECT_TRUE(deleteRecorded(knownId));
}

// ---------------------------------------------------------------------------
// The media gateway.

// The last mgfm record line of the case of a message for the call (prefix
// "in NAME").
std::string mgfmLine(standintest::Site* site, const std::string& path, const std::string& name, xui64 callId,
                     size_t count) {
  std::string found;
  site->run([&] {
    size_t n = 0;
    for (const std::string& l : caseLines(path))
      if (l.rfind("in " + name + " ", 0) == 0 && field(l, "mCallID") == hex16(callId)) {
        ++n;
        found = l;
      }
    return n >= count;
  });
  return found;
}

TEST_F(TorqPeerSite, GatewayAnchorsTheCallsSdp) {
  BcmPCallCTX_* call = nullptr;
  ASSERT_EQ(torqAllocCallCtx(standintest::kCluster, 0, &call), uTrue);
  bcmBcsmInitCtx(call, BCSM_DIR_originate, BCSM_PIC_O_Null);
  const xui64 callId = call->mBcsm.mCtxId;
  // A long offer: its first 2,047 characters go.
  std::string offer = "v=0\r\no=- 1 1 IN IP4 127.0.0.20\r\ns=-\r\nc=IN IP4 127.0.0.20\r\nt=0 0\r\n"
                      "m=audio 5004 RTP/AVP 0\r\n";
  while (offer.size() < 3000) offer += "a=x-pad:0123456789abcdef0123456789abcdef0123456789abcdef\r\n";
  offer.resize(3000);
  snprintf(call->mLocalSdp, sizeof(call->mLocalSdp), "%s", offer.c_str());
  snprintf(call->mAnswerSdp, sizeof(call->mAnswerSdp), "%s",
           "v=0\r\no=- 2 2 IN IP4 127.0.0.30\r\ns=-\r\nc=IN IP4 127.0.0.30\r\nt=0 0\r\nm=audio 6006 RTP/AVP 0\r\n");
  BcmMsg kept(bcmReq("Content-Type: application/sdp\r\n", "v=0\r\n"));
  call->mSipEvt.mSipMsgId = kept.mId;

  ASSERT_EQ(torqAlgSndRqCtrlTerm(call, BCSM_ALG_offersdp), uTrue);
  // Sent to any instance of MGFM in the call's cluster (the relay picks
  // one); the call keeps that address with the relay channel used.
  IpcVirClustID first;
  first.value = call->mMGFMAddr.value;
  EXPECT_EQ(first.mInstID, 255u);
  EXPECT_EQ(first.mBlkID, kMgfm);
  EXPECT_EQ(first.mVirClustID, standintest::kCluster);
  std::string l = mgfmLine(sSite, sMgfmRecord, "CSCF_rqMgco_CtrlTerm", callId, 1);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(field(l, "check"), "ok");
  EXPECT_EQ(field(l, "len"), "2304");
  std::string body;
  standinUnhex(field(l, "body"), &body);
  ASSERT_EQ(body.size(), 2304u);
  EXPECT_EQ(get(body, 0, 8), callId);
  EXPECT_EQ(get(body, 84, 4), 0u);
  EXPECT_EQ(text(body, 100, 2048), offer.substr(0, 2047));
  EXPECT_EQ(body[100 + 2047], '\0');
  EXPECT_EQ(body.substr(8, 76), std::string(76, '\0'));  // nothing of the gateway's own fields
  EXPECT_EQ(body.substr(2148), std::string(2304 - 2148, '\0'));

  // The answer: the anchored SDP in the kept message, the event, the
  // answering instance kept.
  ASSERT_TRUE(eventsArrive(1));
  EXPECT_EQ(seen()[0].mEvtId, static_cast<BcmEvtId>(bcmAlgEvtId_rsCtrlTerm));
  EXPECT_EQ(seen()[0].mCtx, call);
  ASSERT_TRUE(seen()[0].mEvtInfo.has_value());
  EXPECT_EQ(seen()[0].mEvtInfo->mChosen, static_cast<xui32>(bcmEvtInfo_Alg_Chosen));
  IpcVirClustID learned;
  learned.value = call->mMGFMAddr.value;
  EXPECT_EQ(learned.mInstID, 0u);
  EXPECT_EQ(learned.mBlkID, kMgfm);
  SipMsgBody sb{};
  ASSERT_EQ(sipMsgGetBody(kept.mId, &sb), sipRtn_OK);
  const std::string anchored(sb.mValue, sb.mLength);
  EXPECT_NE(anchored.find("c=IN IP4 127.0.0.50"), std::string::npos) << anchored;

  // The answer SDP next, to the instance that answered.
  ASSERT_EQ(torqAlgSndRqCtrlTerm(call, BCSM_ALG_answersdp), uTrue);
  l = mgfmLine(sSite, sMgfmRecord, "CSCF_rqMgco_CtrlTerm", callId, 2);
  standinUnhex(field(l, "body"), &body);
  ASSERT_EQ(body.size(), 2304u);
  EXPECT_EQ(get(body, 84, 4), 1u);
  EXPECT_EQ(text(body, 100, 2048), std::string(call->mAnswerSdp));
  EXPECT_EQ(field(l, "dst").substr(2), "010C00") << l;
  ASSERT_TRUE(eventsArrive(2));

  // The gateway's own notice reaches the call; the release subtracts.
  ASSERT_EQ(sMgfm->cmd("notify " + std::to_string(callId)).rfind("ok", 0), 0u);
  ASSERT_TRUE(eventsArrive(3));
  EXPECT_EQ(seen()[2].mEvtId, static_cast<BcmEvtId>(bcmAlgEvtId_rqNotify));
  ASSERT_EQ(torqAlgSndRqSubTerm(call), uTrue);
  l = mgfmLine(sSite, sMgfmRecord, "CSCF_rqMgco_SubTerm", callId, 1);
  standinUnhex(field(l, "body"), &body);
  ASSERT_EQ(body.size(), 2304u);
  EXPECT_EQ(get(body, 84, 4), 2u);
  EXPECT_EQ(text(body, 100, 2048), "");
  ASSERT_TRUE(eventsArrive(4));
  EXPECT_EQ(seen()[3].mEvtId, static_cast<BcmEvtId>(bcmAlgEvtId_rsSubTerm));
  call->mSipEvt.mSipMsgId = 0;
}

// A notice for a call that is gone: one line, no event, no answer.
TEST_F(TorqPeerSite, GatewayNoticeForAnUnknownCall) {
  BcmPCallCTX_* call = nullptr;
  ASSERT_EQ(torqAllocCallCtx(standintest::kCluster, 0, &call), uTrue);
  ASSERT_EQ(torqAlgSndRqSubTerm(call), uTrue);  // gives mgfm its target
  ASSERT_TRUE(eventsArrive(1));
  const xui64 gone = call->mBcsm.mCtxId;
  torqFreeCallCtx(call);
  ApTestLog log(L_MIN);
  ASSERT_EQ(sMgfm->cmd("notify " + std::to_string(gone)).rfind("ok", 0), 0u);
  char want[64];
  snprintf(want, sizeof(want), "FAIL torqFindCallCtx(ctxId:0x%lx)", static_cast<unsigned long>(gone));
  ASSERT_TRUE(sSite->run([&] { return log.mHas(want); }, 5000)) << log.mText();
  sSite->runFor(100);
  EXPECT_EQ(seen().size(), 1u);
  EXPECT_EQ(mgfmLine(sSite, sMgfmRecord, "CSCF_rsMgco_Notify", gone, 1), "");
}

}  // namespace
