// The REGISTER handlers on the one-host site: this process is TORQ/0 in
// cluster 1 with a private store and a relay-mode harness stack (the UE and
// the registrar are texts pushed into it, what the proxy sends is read from
// the harness's recorder); the routing controller (nrcm) and the IPsec
// manager (isdh) are real processes; the system-parameter and failure-code
// segments are built by the cdh loader in forked children.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "CcFailCodeShm.h"
#include "CscfComTestUtil.h"
#include "IpscApp.h"
#include "StandinSiteUtil.h"
#include "TorqIpscIf.h"
#include "BcmNrcMsg.h"
#include "BcmSipSnd.h"
#include "BcmTestFrame.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipPeer.h"
#include "SipTrsApi.h"
#include "SipTrsEntity.h"
#include "TorqCallDrive.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "TorqNrcIf.h"
#include "TorqPicTbl.h"
#include "TorqQmIf.h"
#include "TorqRegBindCtrl.h"
#include "TorqRegPic.h"
#include "TorqTestStore.h"
#include "TorqTrIf.h"

namespace {

using torqcalltest::has;

constexpr xui8 kClust = standintest::kCluster;  // also the harness's cluster
constexpr xBlockID kIsdh = 11;
constexpr xBlockID kNrcm = 13;
constexpr xBlockID kCdrm = 44;
constexpr xBlockID kLcdh = 6;  // the clusters of the parameter segments
const char kMyIP[] = "198.51.100.1";

const std::vector<std::string> kSysRows = {
    "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=198.51.100.1 C_PORT=5060 C_SYSTEM_DOMAIN=pcscf.ims.test "
    "C_IPSEC_PORT=5062",
};
const std::vector<std::string> kFailRows = {
    "FAIL_CODE C_FAIL_CODE=FC_temp_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_overload_st C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_503_Service_Unavailable",
    "FAIL_CODE C_FAIL_CODE=FC_routing_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_404_Not_Found",
    "FAIL_CODE C_FAIL_CODE=FC_no_route_to_transit_network C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_no_answer C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_408_Request_Timeout",
    "FAIL_CODE C_FAIL_CODE=FC_resource_unavailable C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
};

// The context that waits at SelectRoute (set by the wrapper below).
BcmPTrCTX_* g_waiting = nullptr;
// Whether the wrapper sends the routing request (the real handler) or
// only waits for the answer the test gives.
bool g_realRouting = false;

// SelectRoute noting the context that enters it; without real routing it
// sends no request and the test plays the routing controller. Every event
// goes to the real handler.
void selectRouteNoSend(BcsmEvent_* e) {
  if (e->mPicResult == RES_basicTransition) g_waiting = static_cast<BcmPTrCTX_*>(e->mCTXp);
  if (!g_realRouting && e->mPicResult == RES_basicTransition) {
    BcmBcsm::mIsBasicTransition(e);
    return;
  }
  torqReg_O_SelectRoute(e);
}

BcsmPicFunc g_table[TORQ_REG_PIC_NUM];

// A REGISTER of the UE (a Via in extra makes it come through a proxy).
std::string registerText(const std::string& extra, const std::string& callId = "reg-1@192.0.2.7") {
  static int sN = 0;
  const std::string n = std::to_string(++sN);
  const std::string via = "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bK-rp-" + n + "\r\n";
  const std::string& rest = extra;
  return "REGISTER sip:ims.example.net SIP/2.0\r\n" + via +
         "Max-Forwards: 70\r\n"
         "To: <sip:alice@ims.example.net>\r\n"
         "From: <sip:alice@ims.example.net>;tag=f1\r\n"
         "Call-ID: " +
         callId + "\r\nCSeq: " + n +
         " REGISTER\r\n"
         "Contact: <sip:alice@192.0.2.7:5070>\r\n" +
         rest + "Content-Length: 0\r\n\r\n";
}

class TorqRegPic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sipHarnessWorld();
    sKeys = new shmtest::KeyGuard;
    const key_t sysKey = sKeys->mNew(), failKey = sKeys->mNew(), ovldKey = sKeys->mNew();
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sIsdh = new scfgtest::ToolProc;
    sNrcm = new scfgtest::ToolProc;
    sCdrm = new scfgtest::ToolProc;
    sSegs = new torqcalltest::SuiteSegments;
    ASSERT_TRUE(sSite->start({{"ISDH", kIsdh, 1}, {"NRCM", kNrcm, 1}, {"LCDH", kLcdh, 1}, {"CDRM", kCdrm, 1}},
                             "shmkey CSCF_SYS_PARAM_SHMKEY " + std::to_string(sysKey) + "\n" +
                                 cctest::segKeys(failKey, ovldKey)));
    ASSERT_NO_FATAL_FAILURE(sSegs->mBuild(kSysRows, kFailRows));

    const std::string isdhRules = sDir->write("isdh.rules", "# defaults only\n");
    ASSERT_TRUE(sIsdh->start(ISDH_PATH, {"-k", sSite->key(), "-r", sDir->file("isdh.rec"), "-f", isdhRules},
                             "isdh ready"));
    ASSERT_TRUE(sSite->reach(kIsdh, 0));
    ASSERT_EQ(ipscInit(sSite->mWorld, sSite->mIpc, torqIpscHandler, &sEnt), uTrue);

    const std::string nrcmRules = sDir->write("nrcm.rules", "tran ?mNrcReq=1 route 203.0.113.5 5060 scscf.home\n");
    ASSERT_TRUE(sNrcm->start(NRCM_PATH, {"-k", sSite->key(), "-f", nrcmRules}, "nrcm ready"));
    ASSERT_TRUE(sSite->reach(kNrcm, 0));
    sCdrmRecord = sDir->file("cdrm.rec");
    ASSERT_TRUE(
        sCdrm->start(CDRM_PATH, {"-k", sSite->key(), "-b", "CDRM", "-i", "0", "-r", sCdrmRecord}, "cdrm ready"));
    ASSERT_TRUE(sSite->reach(kCdrm, 0));
    IpcMsgHandler row = {"NRC", CSCF_rsTran, bcmNrcMsgHandler, nullptr};
    ipcRegMsgHandler(&row, sSite->mIpc);
  }
  static void TearDownTestSuite() {
    delete sSegs;  // waits for the builders
    delete sIsdh;
    delete sNrcm;
    delete sCdrm;
    delete sSite;
    delete sEnt;  // after the IPC entity that names it
    delete sDir;
    delete sKeys;
  }

  void SetUp() override {
    mF = bcmTestFrame();
    torqcalltest::frameAsTorq(mF, kMyIP);
    // Charging records of transactions go to CDRM on the own host.
    g_TorqMain.mCDRM = kCdrm;
    mF->mRetryAfter = 120;
    mF->mCBList.mNrcRecvFn = torqNrcRecvHdlr;
    g_TorqMain.mIpscEntity = sEnt;
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 2, 2, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    memcpy(g_table, g_RegPicFunc, sizeof(g_table));
    g_table[BCSM_PIC_O_SelectRoute] = selectRouteNoSend;
    g_waiting = nullptr;
    g_realRouting = true;
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_reg, g_table, TORQ_REG_PIC_NUM), uTrue);
    BcmTestPics::sReset();
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_subs, BcmTestPics::sTable), uTrue);

    mStack.reset(new SipHarnessStack(SipHarnessStackOpt()));
    mE = mStack->mEntity;
    ASSERT_NE(mE, nullptr);
    mF->mSipEntity = mE;
    ASSERT_EQ(sipAdpSetPlugIn(mE, torqSipUserSelectFn), sipRtn_OK);
    g_sipHarnessOnTrsRecv = [](const SipHarnessTrsRecv& r) {
      std::string text = r.mText;
      bcmSipTrsRecvMsgFn(r.mEntity, r.mTrsId, r.mMsgId, r.mTpInfo, text.empty() ? nullptr : &text[0],
                         static_cast<xui32>(text.size()), r.mUserPtr);
    };
    g_sipHarnessOnTrsEvent = [](const SipHarnessTrsEvent& ev) {
      bcmSipTrsEventFn(ev.mEntity, ev.mTrsId, sipHarnessLinkTpInfo(), ev.mEvent, ev.mState, ev.mUserPtr);
    };
    mF->mCBList.mTrsRecvHandler = torqTrsRcvHdlr;
    mF->mCBList.mTrsEventFn = torqTrsEvtHdlr;
    g_sipHarnessRelayed.clear();
    ASSERT_EQ(sIsdh->cmd("silence off"), "ok");
    ASSERT_EQ(sNrcm->cmd("silence off"), "ok");
  }
  void TearDown() override {
    if (mE != nullptr) {
      SipTrs* trs = nullptr;
      xi32 uid = 0;
      SipTrsUID* t = mE->mTrsEntity->mTrsUID;
      t->mRewind();
      while (t->mNext(&trs, &uid, nullptr) == uTrue) (void)sipTermTrs(mE, uid, uTrue);
    }
    g_sipHarnessOnTrsRecv = nullptr;
    g_sipHarnessOnTrsEvent = nullptr;
    mF->mSipEntity = nullptr;
    g_TorqMain.mCDRM = 0;
    mStack.reset();
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    g_TorqMain.mIpscEntity = nullptr;
    BcmTestPics::sReset();
    bcmTestFrame();
  }
  // Runs the site's world until pred holds (at most ms).
  static bool mUntil(const std::function<bool()>& pred, int ms = 5000) { return sSite->run(pred, ms); }

  // The UE's REGISTER; the context waiting for its route (null when the
  // handlers ended it before).
  BcmPTrCTX_* mRegister(const std::string& extra = "", const std::string& callId = "reg-1@192.0.2.7") {
    g_waiting = nullptr;
    EXPECT_EQ(sipHarnessPush(mE, registerText(extra, callId)), sipRtn_OK);
    return g_waiting;
  }
  // The routing controller's answer to ctx.
  void mRoute(BcmPTrCTX_* ctx, B_todoNrc todo = TodoNrc_routeTo, const char* ip = "203.0.113.5",
              Boolean roaming = uFalse, B_failCode fc = FC_none) {
    CSCF_Tran_RS rs;
    memset(&rs, 0, sizeof(rs));
    rs.mCallID = ctx->mBcsm.mCtxId;
    rs.mTodoNrc = todo;
    rs.mRoamingCallFlag = roaming;
    rs.mFailCode = fc;
    snprintf(rs.mOgtAddr.mIP, sizeof(rs.mOgtAddr.mIP), "%s", ip);
    rs.mOgtAddr.mIPVer = ipVer_v4;
    rs.mOgtAddr.mPort = 5060;
    torqNrcRecvHdlr(CSCF_rsTran, &rs);
  }
  // REGISTER, route, forward: the text the registrar received.
  std::string mForwarded(const std::string& extra = "", Boolean roaming = uFalse, BcmPTrCTX_** pCtx = nullptr) {
    // A roaming registration: this test names it in the routing answer.
    g_realRouting = roaming != uTrue;
    BcmPTrCTX_* ctx = mRegister(extra);
    g_realRouting = true;
    EXPECT_NE(ctx, nullptr);
    if (ctx == nullptr) return "";
    if (pCtx != nullptr) *pCtx = ctx;
    if (roaming) {
      g_sipHarnessRelayed.clear();
      mRoute(ctx, TodoNrc_routeTo, "203.0.113.5", roaming);
    } else {
      mUntil([] { return !sippeer::lastSent("REGISTER ").empty(); });
    }
    return sippeer::lastSent("REGISTER ");
  }
  // The registrar answers the forwarded REGISTER.
  void mAnswer(const std::string& fwd, const std::string& status, const std::string& extra = "") {
    g_sipHarnessRelayed.clear();
    ASSERT_EQ(sipHarnessPush(mE, sippeer::response(fwd, status, "reg-t", extra)), sipRtn_OK);
  }
  void mRaise(BcmPTrCTX_* ctx, BcmEvtId id, BcmEvtInfo_* info = nullptr) {
    BcmBcsm* b = mF->mBcsm[BCSM_TYPE_reg];
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->mSetEvent(ctx, id, info), uTrue);
    b->mProcPic();
  }
  static BcmPBindCTX_* mBind(BcmBcsmId id) {
    BcmPBindCTX_* b = nullptr;
    return id != 0 && torqFindBindCtx(id, &b) == uTrue && b->mUsed == uTrue ? b : nullptr;
  }
  xui32 mTrHeld() { return mStore->mTrCtxMgr->mGetHoldEntryNum(); }
  static std::string mToUE(const std::string& status) { return sippeer::lastSent("SIP/2.0 " + status); }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  std::unique_ptr<SipHarnessStack> mStack;
  SipEntity* mE = nullptr;

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sIsdh;
  static scfgtest::ToolProc* sNrcm;
  static scfgtest::ToolProc* sCdrm;
  static std::string sCdrmRecord;
  // cdrm's decoded charging records so far.
  static std::vector<std::string> cdrLines() {
    return torqcalltest::recordLines(sCdrmRecord, "in CSCF_nfChargingInfo ");
  }
  // Waits (the site world running) until cdrm has recorded n records.
  static std::vector<std::string> cdrLinesAtLeast(size_t n) {
    std::vector<std::string> got;
    sSite->run([&] {
      got = cdrLines();
      return got.size() >= n;
    }, 5000);
    return got;
  }
  static shmtest::KeyGuard* sKeys;
  static torqcalltest::SuiteSegments* sSegs;
  static IpscEntity* sEnt;
};
standintest::Site* TorqRegPic::sSite = nullptr;
scfgtest::TempDir* TorqRegPic::sDir = nullptr;
scfgtest::ToolProc* TorqRegPic::sIsdh = nullptr;
scfgtest::ToolProc* TorqRegPic::sNrcm = nullptr;
scfgtest::ToolProc* TorqRegPic::sCdrm = nullptr;
std::string TorqRegPic::sCdrmRecord;
shmtest::KeyGuard* TorqRegPic::sKeys = nullptr;
torqcalltest::SuiteSegments* TorqRegPic::sSegs = nullptr;
IpscEntity* TorqRegPic::sEnt = nullptr;

// The REGISTER toward the registrar: first Supported value gone, "path"
// first in Require, this node's Path with the binding's token and the
// terminating port (the roaming form with iotl), P-Visited-Network-ID and
// a P-Charging-Vector with the ICID only when no IOI is configured.
TEST_F(TorqRegPic, ForwardedRegisterCarriesPathChargingAndRequire) {
  struct Case {
    const char* mWhat;
    std::string mExtra;
    Boolean mRoaming;
    const char* mPathEnd;
  } cases[] = {
      {"home, Supported with two values", "Supported: path, gruu\r\nRequire: foo\r\n", uFalse, ":5062;lr>"},
      {"roaming, no Supported", "", uTrue, ":5062;lr;iotl=homeB-visitedB>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    const size_t records = cdrLines().size();
    BcmPTrCTX_* ctx = nullptr;
    const std::string fwd = mForwarded(c.mExtra, c.mRoaming, &ctx);
    ASSERT_FALSE(fwd.empty());
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId bindId = ctx->mUserBindId;
    ASSERT_NE(mBind(bindId), nullptr);
    if (!c.mExtra.empty()) {
      EXPECT_TRUE(has(fwd, "Supported: gruu\r\n")) << fwd;
      EXPECT_TRUE(has(fwd, "Require: path, foo\r\n") || has(fwd, "Require: path,foo\r\n")) << fwd;
    } else {
      EXPECT_FALSE(has(fwd, "Require:")) << fwd;
    }
    const size_t p = fwd.find("Path: <sip:");
    ASSERT_NE(p, std::string::npos) << fwd;
    const std::string path = fwd.substr(p, fwd.find("\r\n", p) - p);
    EXPECT_TRUE(has(path, std::string("@") + kMyIP + c.mPathEnd)) << path;
    EXPECT_TRUE(has(fwd, "P-Visited-Network-ID:")) << fwd;
    const size_t v = fwd.find("P-Charging-Vector: icid-value=\"");
    ASSERT_NE(v, std::string::npos) << fwd;
    EXPECT_TRUE(has(fwd.substr(v), std::string(ctx->mICID))) << fwd;
    EXPECT_FALSE(has(fwd, "orig-ioi")) << fwd;
    EXPECT_EQ(ctx->mLegId[LEG_TYPE_orig] != 0, true);
    EXPECT_EQ(ctx->mSipMsgId, 0u);
    // The registrar accepts: the UE's 200 loses the charging headers, the
    // binding is Registered, the context is gone.
    mAnswer(fwd, "200 OK",
            "Contact: <sip:alice@192.0.2.7:5070>;expires=600\r\nP-Charging-Vector: icid-value=\"x\"\r\n"
            "P-Charging-Function-Addresses: ccf=192.0.2.99\r\nP-Associated-URI: <sip:alice@ims.example.net>\r\n");
    const std::string ok = mToUE("200");
    ASSERT_FALSE(ok.empty());
    EXPECT_FALSE(has(ok, "P-Charging-Vector")) << ok;
    EXPECT_FALSE(has(ok, "P-Charging-Function-Addresses")) << ok;
    EXPECT_TRUE(has(ok, "P-Associated-URI")) << ok;  // the first acceptance keeps it
    BcmPBindCTX_* b = mBind(bindId);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mBindState, bcmPRegState_Registered);
    EXPECT_EQ(mTrHeld(), 0u);
    // One event record for the transaction, with the registrar's answer.
    const std::vector<std::string> recs = cdrLinesAtLeast(records + 1);
    ASSERT_EQ(recs.size(), records + 1);
    EXPECT_EQ(standintest::field(recs.back(), "check"), "ok") << recs.back();
    EXPECT_EQ(standintest::field(recs.back(), "mCallTicketType"), "1") << recs.back();
    EXPECT_EQ(standintest::field(recs.back(), "mSIPMethod"), "\"REGISTER\"") << recs.back();
    // The SIP part is the registrar's answer as it arrived: its status,
    // Contact and P-Associated-URI, and the charging headers the UE never
    // sees.
    EXPECT_EQ(standintest::field(recs.back(), "mSIPResponse"), "200") << recs.back();
    EXPECT_EQ(standintest::field(recs.back(), "mContact"), "\"sip:alice@192.0.2.7:5070\"") << recs.back();
    EXPECT_EQ(standintest::field(recs.back(), "mPAssociatedURINum"), "1") << recs.back();
    torqRegDelBind(bindId, uFalse);
  }
}

// Refusals before the registrar answers: the UE gets the cause's status
// (421 and 494 with sec-agree in Require and the local Security-Server, 494
// with its own reason phrase), a binding that never registered is removed,
// the context is freed, nothing reaches a registrar.
TEST_F(TorqRegPic, LocalRefusalsAnswerTheUEAndLeaveNothing) {
  const std::string client =
      "Security-Client: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1111; spi-s=2222; port-c=5063; port-s=5064\r\n";
  enum Step { kAtRegister, kRouteFail, kRouteNoIp, kRouteUnknown, kRouteTimer };
  struct Case {
    const char* mWhat;
    std::string mExtra;
    Step mStep;
    const char* mStatus;
  } cases[] = {
      {"through a proxy", "Via: SIP/2.0/UDP 10.9.9.9;branch=z9hG4bK-p1\r\n", kAtRegister, "502 "},
      {"sec-agree supported without Require", "Supported: sec-agree\r\nProxy-Require: sec-agree\r\n" + client,
       kAtRegister, "421 "},
      {"agreement required without Security-Client",
       "Supported: sec-agree\r\nRequire: sec-agree\r\nProxy-Require: sec-agree\r\n", kAtRegister,
       "494 Security Agreement Required"},
      {"routing failed with its code", "", kRouteFail, "404 "},
      {"route without address", "", kRouteNoIp, "500 "},
      {"unknown routing outcome", "", kRouteUnknown, "500 "},
      {"routing timer", "", kRouteTimer, "500 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    g_sipHarnessRelayed.clear();
    const size_t records = cdrLines().size();
    if (c.mStep == kRouteFail) {
      ASSERT_EQ(sNrcm->cmd("rules clear").rfind("ok", 0), 0u);
      ASSERT_EQ(sNrcm->cmd("rule tran ?mNrcReq=1 fail 3 404").rfind("ok", 0), 0u);
    } else {
      g_realRouting = c.mStep == kAtRegister;
    }
    BcmPTrCTX_* ctx = mRegister(c.mExtra, std::string("refuse-") + c.mStatus + "@192.0.2.7");
    if (c.mStep == kAtRegister) {
      EXPECT_EQ(ctx, nullptr);
    } else if (c.mStep == kRouteFail) {
      mUntil([] { return !mToUE("404").empty(); });
      ASSERT_EQ(sNrcm->cmd("rules clear").rfind("ok", 0), 0u);
      ASSERT_EQ(sNrcm->cmd("rule tran ?mNrcReq=1 route 203.0.113.5 5060 scscf.home").rfind("ok", 0), 0u);
    } else {
      ASSERT_NE(ctx, nullptr);
      const BcmBcsmId bindId = ctx->mUserBindId;
      ASSERT_NE(mBind(bindId), nullptr);
      if (c.mStep == kRouteNoIp) mRoute(ctx, TodoNrc_routeTo, "");
      if (c.mStep == kRouteUnknown) mRoute(ctx, static_cast<B_todoNrc>(7));
      if (c.mStep == kRouteTimer) mRaise(ctx, bcmTimerEvtId_NrcQuery);
      EXPECT_EQ(mBind(bindId), nullptr) << "a binding that never registered goes";
    }
    g_realRouting = true;
    const std::string ans = mToUE(c.mStatus);
    ASSERT_FALSE(ans.empty()) << c.mStatus << sippeer::lastSent();
    if (c.mStatus[0] == '4' && c.mStatus[1] == '2') {
      EXPECT_TRUE(has(ans, "Require: sec-agree")) << ans;
      EXPECT_TRUE(has(ans, "Security-Server: ipsec-3gpp; q=0.1")) << ans;
    }
    if (c.mStatus[0] == '4' && c.mStatus[1] == '9') {
      EXPECT_TRUE(has(ans, "Require: sec-agree")) << ans;
      EXPECT_TRUE(has(ans, "Security-Server: ipsec-3gpp; q=0.1")) << ans;
    }
    EXPECT_TRUE(sippeer::lastSent("REGISTER ").empty()) << "nothing reached a registrar";
    EXPECT_EQ(mTrHeld(), 0u);
    // The local answer is recorded once, as an event.
    const std::vector<std::string> recs = cdrLinesAtLeast(records + 1);
    ASSERT_EQ(recs.size(), records + 1);
    EXPECT_EQ(standintest::field(recs.back(), "mCallTicketType"), "1") << recs.back();
  }
}

// A whole registration under security agreement: the 401 is held until
// isdh made the associations, then reaches the UE with Security-Server and
// without ik and ck; the 200 goes over the associations.
TEST_F(TorqRegPic, AkaRegistrationWithSecurityAgreement) {
  const std::string agree =
      "Supported: sec-agree\r\nRequire: sec-agree\r\nProxy-Require: sec-agree\r\n"
      "Security-Client: ipsec-3gpp; alg=hmac-sha-1-96; ealg=aes-cbc; spi-c=1111; spi-s=2222; port-c=5063; "
      "port-s=5064\r\n";
  BcmPTrCTX_* ctx = nullptr;
  std::string fwd = mForwarded(agree, uFalse, &ctx);
  ASSERT_FALSE(fwd.empty());
  const BcmBcsmId bindId = ctx->mUserBindId;
  ASSERT_NE(mBind(bindId), nullptr);
  EXPECT_EQ(mBind(bindId)->mIPSecState, secState_INITIALIZE);
  mAnswer(fwd, "401 Unauthorized",
          "WWW-Authenticate: Digest realm=\"ims.example.net\", nonce=\"abc\", algorithm=AKAv1-MD5, "
          "ik=\"00112233445566778899aabbccddeeff\", ck=\"ffeeddccbbaa99887766554433221100\"\r\n");
  EXPECT_TRUE(mToUE("401").empty()) << "held for the associations";
  ASSERT_TRUE(mUntil([] { return !mToUE("401").empty(); }));
  const std::string ch = mToUE("401");
  EXPECT_TRUE(has(ch, "Security-Server: ipsec-3gpp")) << ch;
  EXPECT_FALSE(has(ch, "ik=")) << ch;
  EXPECT_FALSE(has(ch, "ck=")) << ch;
  BcmPBindCTX_* b = mBind(bindId);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->mIPSecState, secState_PROCESSING);
  EXPECT_EQ(b->mBindState, bcmPRegState_Challenging);
  EXPECT_EQ(mTrHeld(), 0u);
  const xui32 portC = b->mServer.mParm.mPort_c;
  EXPECT_NE(portC, 0u);
  // The authenticated REGISTER, over the protected port, accepted.
  const size_t ss = ch.find("Security-Server: ");
  ASSERT_NE(ss, std::string::npos);
  const std::string verify = "Security-Verify: " + ch.substr(ss + 17, ch.find("\r\n", ss) - ss - 17) + "\r\n";
  const std::string auth =
      agree + verify + "Authorization: Digest username=\"alice@ims.example.net\", realm=\"ims.example.net\", "
              "nonce=\"abc\", uri=\"sip:ims.example.net\", response=\"00\"\r\n";
  g_sipHarnessRelayed.clear();
  fwd = mForwarded(auth, uFalse, &ctx);
  ASSERT_FALSE(fwd.empty()) << sippeer::lastSent();
  EXPECT_EQ(ctx->mUserBindId, bindId);
  mAnswer(fwd, "200 OK", "Contact: <sip:alice@192.0.2.7:5070>;expires=600\r\n");
  const SipHarnessTextCall* ok = sippeer::lastSentCall("SIP/2.0 200");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->mTpInfo.mRemoteAddr.mPort, 5064);
  EXPECT_EQ(ok->mTpInfo.mLocalAddr.mPort, portC);
  b = mBind(bindId);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->mIPSecState, secState_PROTECTED);
  EXPECT_EQ(b->mBindState, bcmPRegState_Registered);
  torqRegDelBind(bindId, uFalse);
}

// Answers of the registrar: a 401 to a UE without security agreement goes
// at once without ik and ck; a time-out of the registrar's transaction
// gives 408; both end the context and the 408 removes the new binding.
TEST_F(TorqRegPic, ChallengeAndTimeOut) {
  {
    SCOPED_TRACE("401");
    BcmPTrCTX_* ctx = nullptr;
    const std::string fwd = mForwarded("", uFalse, &ctx);
    ASSERT_FALSE(fwd.empty());
    const BcmBcsmId bindId = ctx->mUserBindId;
    mAnswer(fwd, "401 Unauthorized",
            "WWW-Authenticate: Digest realm=\"ims.example.net\", nonce=\"abc\", algorithm=AKAv1-MD5, "
            "ik=\"00112233445566778899aabbccddeeff\", ck=\"ffeeddccbbaa99887766554433221100\"\r\n");
    const std::string ch = mToUE("401");
    ASSERT_FALSE(ch.empty());
    EXPECT_TRUE(has(ch, "nonce=\"abc\"")) << ch;
    EXPECT_FALSE(has(ch, "ik=")) << ch;
    EXPECT_FALSE(has(ch, "ck=")) << ch;
    BcmPBindCTX_* b = mBind(bindId);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mBindState, bcmPRegState_Challenging);
    EXPECT_STREQ(b->mIK, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(mTrHeld(), 0u);
    torqRegDelBind(bindId, uFalse);
  }
  {
    SCOPED_TRACE("no answer");
    BcmPTrCTX_* ctx = nullptr;
    const std::string fwd = mForwarded("", uFalse, &ctx);
    ASSERT_FALSE(fwd.empty());
    const BcmBcsmId bindId = ctx->mUserBindId;
    // The registrar's transaction gives up (the stack's time-out event).
    g_sipHarnessRelayed.clear();
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_SipTr_Chosen;
    info.u.mSipTr.mTrsId = ctx->mLegId[LEG_TYPE_orig];
    mRaise(ctx, bcmTrEvtId_TimeOut, &info);
    EXPECT_FALSE(mToUE("408").empty());
    EXPECT_EQ(mBind(bindId), nullptr);
    EXPECT_EQ(mTrHeld(), 0u);
  }
}

// A refresh of a registered binding: the IP association is (re)inserted on
// every 200 that leaves the binding Registered; a PBX binding's refresh
// reaches the UE without P-Associated-URI, the first acceptance keeps it.
TEST_F(TorqRegPic, RefreshInsertsTheAssociationAndHidesPbxIdentities) {
  const std::string accept =
      "Contact: <sip:alice@192.0.2.7:5070>;expires=600\r\nP-Associated-URI: <sip:alice@ims.example.net>\r\n";
  BcmPTrCTX_* ctx = nullptr;
  std::string fwd = mForwarded("", uFalse, &ctx);
  ASSERT_FALSE(fwd.empty());
  const BcmBcsmId bindId = ctx->mUserBindId;
  mAnswer(fwd, "200 OK", accept);
  BcmPBindCTX_* b = mBind(bindId);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->mBindState, bcmPRegState_Registered);
  BcmPIPAssocInfo_* assoc = nullptr;
  ASSERT_EQ(torqGetIPAssocInfo(b->mUEAddr.mHost.mValue, b->mRmtAddr.mHost.mValue, kClust, &assoc), uTrue);
  EXPECT_EQ(assoc->mBindId, bindId);
  // The entry goes; the refresh of the (now PBX) registration brings it back.
  ASSERT_EQ(torqDeleteIPAssocHash(b->mUEAddr.mHost.mValue, b->mRmtAddr.mHost.mValue, kClust, bindId), uTrue);
  b->mFlags.mIsVDNRegi = 1;
  fwd = mForwarded("", uFalse, &ctx);
  ASSERT_FALSE(fwd.empty());
  ASSERT_EQ(ctx->mUserBindId, bindId);
  mAnswer(fwd, "200 OK", accept);
  const std::string ok = mToUE("200");
  ASSERT_FALSE(ok.empty());
  EXPECT_FALSE(has(ok, "P-Associated-URI")) << ok;
  b = mBind(bindId);
  ASSERT_NE(b, nullptr);
  assoc = nullptr;
  ASSERT_EQ(torqGetIPAssocInfo(b->mUEAddr.mHost.mValue, b->mRmtAddr.mHost.mValue, kClust, &assoc), uTrue);
  EXPECT_EQ(assoc->mBindId, bindId);
  EXPECT_EQ(mTrHeld(), 0u);
  torqRegDelBind(bindId, uFalse);
}

// Under security agreement the 200 leaves from this node's protected client
// port to the UE's protected server port and the binding becomes protected.
TEST_F(TorqRegPic, ProtectedOkGoesOverTheAssociations) {
  BcmPTrCTX_* ctx = nullptr;
  const std::string fwd = mForwarded("", uFalse, &ctx);
  ASSERT_FALSE(fwd.empty());
  const BcmBcsmId bindId = ctx->mUserBindId;
  BcmPBindCTX_* b = mBind(bindId);
  ASSERT_NE(b, nullptr);
  // As the challenge round left it: the SAs in place.
  b->mIPSecState = secState_PROCESSING;
  b->mClient.mUsed = uTrue;
  b->mClient.mParm.mPort_s = 5064;
  b->mServer.mUsed = uTrue;
  b->mServer.mParm.mPort_c = 5066;
  mAnswer(fwd, "200 OK", "Contact: <sip:alice@192.0.2.7:5070>;expires=600\r\n");
  const SipHarnessTextCall* ok = sippeer::lastSentCall("SIP/2.0 200");
  ASSERT_NE(ok, nullptr);
  EXPECT_STREQ(ok->mTpInfo.mRemoteAddr.mHost.mValue, "192.0.2.7");
  EXPECT_EQ(ok->mTpInfo.mRemoteAddr.mPort, 5064);
  EXPECT_STREQ(ok->mTpInfo.mLocalAddr.mHost.mValue, kMyIP);
  EXPECT_EQ(ok->mTpInfo.mLocalAddr.mPort, 5066);
  b = mBind(bindId);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->mIPSecState, secState_PROTECTED);
  EXPECT_EQ(b->mBindState, bcmPRegState_Registered);
  EXPECT_EQ(mTrHeld(), 0u);
  torqRegDelBind(bindId, uFalse);
}

// The IPsec manager never answers the SA request: the held 401 is not left
// waiting; the UE gets 500, the unregistered binding and the held copy go.
TEST_F(TorqRegPic, SilentIpsecManagerEndsTheRegisterWith500) {
  BcmPTrCTX_* ctx = nullptr;
  const std::string fwd = mForwarded("", uFalse, &ctx);
  ASSERT_FALSE(fwd.empty());
  const BcmBcsmId bindId = ctx->mUserBindId;
  // As the challenge left it: 401 held, SA request sent, binding
  // Challenging under agreement.
  const std::string challenge = sippeer::response(fwd, "401 Unauthorized", "reg-t",
                                                  "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n");
  std::string text = challenge;
  SipMsgId held = 0;
  ASSERT_EQ(sipMsgDecode(&held, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
  torqTrsTermLeg(ctx, LEG_TYPE_orig);
  ctx->mSipMsgId = held;
  BcmPBindCTX_* b = mBind(bindId);
  ASSERT_NE(b, nullptr);
  b->mBindState = bcmPRegState_Challenging;
  b->mIPSecState = secState_INITIALIZE;
  b->mIsIpscQuery = uTrue;
  // The 401's arrival made its status the context's cause.
  bcmSetSipRelCause(ctx, static_cast<B_sipStatusCode>(401), LEG_TYPE_orig, uFalse);
  ASSERT_EQ(bcmBcsmInitCtx(ctx, BCSM_DIR_originate, BCSM_PIC_O_SendCall), uTrue);
  const xui32 msgs = sipHarnessHeld();
  g_sipHarnessRelayed.clear();
  ApTestLog log(L_MIN);
  mRaise(ctx, bcmEvtMake(TIMER_EVT, BCSM_TIMER_IpscQuery));
  EXPECT_FALSE(log.mHas("unhandled event")) << log.mText();
  EXPECT_FALSE(mToUE("500").empty());
  EXPECT_TRUE(mToUE("401").empty());
  EXPECT_EQ(mBind(bindId), nullptr);
  EXPECT_EQ(mTrHeld(), 0u);
  EXPECT_LT(sipHarnessHeld(), msgs) << "the held 401 is deleted";
}

// De-registration of a binding with an open policy session: when its
// termination request cannot go, the binding is removed at once instead
// of staying in Null for ever.
TEST_F(TorqRegPic, DeregisterWithPolicySessionThatCannotBeEnded) {
  BcmPTrCTX_* ctx = nullptr;
  std::string fwd = mForwarded("", uFalse, &ctx);
  ASSERT_FALSE(fwd.empty());
  const BcmBcsmId bindId = ctx->mUserBindId;
  mAnswer(fwd, "200 OK", "Contact: <sip:alice@192.0.2.7:5070>;expires=600\r\n");
  BcmPBindCTX_* b = mBind(bindId);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->mBindState, bcmPRegState_Registered);
  b->mFlags.mQmAuthed = 1;
  fwd = mForwarded("Expires: 0\r\n", uFalse, &ctx);
  ASSERT_FALSE(fwd.empty());
  EXPECT_EQ(ctx->mUserBindId, bindId);
  ApTestLog log(L_MIN);
  mAnswer(fwd, "200 OK", "Contact: <sip:alice@192.0.2.7:5070>;expires=0\r\n");
  EXPECT_FALSE(mToUE("200").empty());
  EXPECT_TRUE(log.mHas("FAIL torqQmSndRqSessTermReg")) << log.mText();
  EXPECT_EQ(mBind(bindId), nullptr);
  EXPECT_EQ(mTrHeld(), 0u);
}

// The policy block's answers while the context waits in Disconnect.
TEST_F(TorqRegPic, PolicyAnswersDecideTheBinding) {
  struct Case {
    const char* mWhat;
    BcmEvtId mEvt;
    BcmPRegState mState;
    bool mKept;
  } cases[] = {
      {"session ended", bcmQmEvtId_rsRxSessionTermination, bcmPRegState_Null, false},
      {"time-out, Null", bcmTimerEvtId_RxQuery, bcmPRegState_Null, false},
      {"time-out, Registered", bcmTimerEvtId_RxQuery, bcmPRegState_Registered, true},
      {"authorised, Registered", bcmQmEvtId_rsRxAuth, bcmPRegState_Registered, true},
      {"authorised, never registered", bcmQmEvtId_rsRxAuth, bcmPRegState_Registering, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // No routing request: the case takes the context past routing itself,
    // and an answer of nrcm's would come in a later case, to whichever
    // context has the id by then.
    g_realRouting = false;
    BcmPTrCTX_* ctx = mRegister("", std::string("pol-") + c.mWhat + "@192.0.2.7");
    g_realRouting = true;
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId bindId = ctx->mUserBindId;
    BcmPBindCTX_* b = mBind(bindId);
    ASSERT_NE(b, nullptr);
    b->mBindState = c.mState;
    b->mFlags.mQmAuthed = 1;
    // As the relay of the final answer left it: UE answered, waiting.
    torqTrsTermLeg(ctx, LEG_TYPE_term);
    ASSERT_EQ(bcmBcsmInitCtx(ctx, BCSM_DIR_originate, BCSM_PIC_O_Disconnect), uTrue);
    CSCF_rsSbiAuthStruct rs;
    memset(&rs, 0, sizeof(rs));
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_Qm_Chosen;
    info.u.mQm.mMsg = &rs;
    mRaise(ctx, c.mEvt, c.mEvt == bcmTimerEvtId_RxQuery ? nullptr : &info);
    EXPECT_EQ(mBind(bindId) != nullptr, c.mKept);
    EXPECT_EQ(mTrHeld(), 0u);
    if (c.mKept) torqRegDelBind(bindId, uFalse);
  }
}

}  // namespace
