// The originating call handlers on the one-host site: this process is
// TORQ/0 in cluster 1 with a private store, the real call manager and
// dialog layer on the harness's relay-mode stack (the UE and the next hop
// are texts pushed into it, what the proxy sends is read from the harness's
// recorder), and the proxy's call entry and point-in-call table. The
// routing controller (nrcm), the policy block (qmim), the charging block
// (cdrm) and the media gateway (mgfm) are real processes; the parameter and
// failure-code segments are built by the cdh loader in forked children. QoS
// is on for the suite.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmNrcMsg.h"
#include "BcmTestFrame.h"
#include "CcFailCodeShm.h"
#include "CcSysParaShm.h"
#include "CdhLoad.h"
#include "CscfComTestUtil.h"
#include "SipCallTestUtil.h"
#include "StandinSiteUtil.h"
#include "TorqAlgIf.h"
#include "TorqCallDrive.h"
#include "TorqCallIf.h"
#include "TorqCallLib.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "TorqNrcIf.h"
#include "TorqOrigCallPic.h"
#include "TorqPicTbl.h"
#include "TorqQmIf.h"
#include "TorqTestStore.h"

namespace {

using sippeer::lastSent;
using sippeer::PeerDialog;
using sippeer::response;
using sippeer::sent;
using torqcalltest::commanded;
using torqcalltest::has;
using torqcalltest::policyAccepted;
using torqcalltest::qmimOn;

constexpr xui8 kClust = standintest::kCluster;  // also the harness's cluster
constexpr xBlockID kNrcm = 13;
constexpr xBlockID kQmim = 40;
constexpr xBlockID kCdrm = 44;
constexpr xBlockID kLcdh = 6;
constexpr xBlockID kMgfm = 12;
const char kMyIP[] = "198.51.100.1";
const char kAor[] = "sip:ue@ims.example.net";
const char kServiceRte[] = "<sip:orig@scscf.ims.test:5060;lr>";

const std::vector<std::string> kSysRows = {
    "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=198.51.100.1 C_PORT=5060 C_SYSTEM_DOMAIN=pcscf.ims.test "
    "C_IPSEC_PORT=5062",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_useQos C_VALUE=YES",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_use100Reinvite C_VALUE=no",
};
// FC_auth_timeout has no row on purpose: a cause of it has no status.
const std::vector<std::string> kFailRows = {
    "FAIL_CODE C_FAIL_CODE=FC_temp_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_routing_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_404_Not_Found",
    "FAIL_CODE C_FAIL_CODE=FC_no_answer C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_408_Request_Timeout",
    "FAIL_CODE C_FAIL_CODE=FC_no_alert C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_408_Request_Timeout",
    "FAIL_CODE C_FAIL_CODE=FC_calling_barring C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_403_Forbidden",
    "FAIL_CODE C_FAIL_CODE=FC_protocol_error_unspecified C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_bearer_not_presently_avail C_Q850_CAUSE=CS_BEARER_NOT_PRESENTLY_AVAIL "
    "C_SIP_STATUS_CODE=SC_503_Service_Unavailable",
    "FAIL_CODE C_FAIL_CODE=FC_overload_st C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_503_Service_Unavailable",
    "Q850_CAUSE C_Q850_CAUSE=CS_NORMAL_RELEASE C_FAIL_CODE=FC_normal_release",
    "Q850_CAUSE C_Q850_CAUSE=CS_NORMAL_OR_UNSPECIFIED C_FAIL_CODE=FC_normal_release",
    "Q850_CAUSE C_Q850_CAUSE=CS_USER_BUSY C_FAIL_CODE=FC_called_busy C_SIP_STATUS_CODE=486",
    "SIP_STATUS_CODE C_SIP_STATUS_CODE=SC_486_Busy_Here C_FAIL_CODE=FC_called_busy C_Q850_CAUSE=17",
};

// Policy messages go to the proxy's handler.
void qmDispatch(IpcEntity* e, IpcConn* c, IpcMsg* m, void* u) {
  const xui32 mid = (m->mHead.mMsgID >> 8) & 0xFFFFu;
  if (mid == 0x950Eu || mid == 0x950Fu) torqQmMsgHandler(e, c, m, u);
}

const char kOffer[] =
    "v=0\r\no=ue 1 1 IN IP4 192.0.2.7\r\ns=-\r\nc=IN IP4 192.0.2.7\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\n";
const char kAnswer[] =
    "v=0\r\no=far 1 1 IN IP4 203.0.113.77\r\ns=-\r\nc=IN IP4 203.0.113.77\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\n";

class TorqOrigCall : public calltest::CallFixture {
 protected:
  static void SetUpTestSuite() {
    sipHarnessWorld();
    sKeys = new shmtest::KeyGuard;
    const key_t sysKey = sKeys->mNew(), failKey = sKeys->mNew(), ovldKey = sKeys->mNew();
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sNrcm = new scfgtest::ToolProc;
    sQmim = new scfgtest::ToolProc;
    sCdrm = new scfgtest::ToolProc;
    sMgfm = new scfgtest::ToolProc;
    sSegs = new torqcalltest::SuiteSegments;
    ASSERT_TRUE(sSite->start({{"NRCM", kNrcm, 1}, {"QMIM", kQmim, 1}, {"LCDH", kLcdh, 1}, {"CDRM", kCdrm, 1},
                              {"MGFM", kMgfm, 1}},
                             "shmkey CSCF_SYS_PARAM_SHMKEY " + std::to_string(sysKey) + "\n" +
                                 cctest::segKeys(failKey, ovldKey)));
    ASSERT_NO_FATAL_FAILURE(sSegs->mBuild(kSysRows, kFailRows));

    const std::string nrcmRules = sDir->write("nrcm.rules", "tran ?mNrcReq=2 route 203.0.113.5 5060 scscf.home\n");
    ASSERT_TRUE(sNrcm->start(NRCM_PATH, {"-k", sSite->key(), "-f", nrcmRules}, "nrcm ready"));
    ASSERT_TRUE(sSite->reach(kNrcm, 0));
    sQmimRecord = sDir->file("qmim.rec");
    const std::string qmimRules = sDir->write("qmim.rules", "# defaults only\n");
    ASSERT_TRUE(sQmim->start(QMIM_PATH, {"-k", sSite->key(), "-r", sQmimRecord, "-f", qmimRules}, "qmim ready"));
    ASSERT_TRUE(sSite->reach(kQmim, 0));
    sCdrmRecord = sDir->file("cdrm.rec");
    ASSERT_TRUE(
        sCdrm->start(CDRM_PATH, {"-k", sSite->key(), "-b", "CDRM", "-i", "0", "-r", sCdrmRecord}, "cdrm ready"));
    ASSERT_TRUE(sSite->reach(kCdrm, 0));
    sMgfmRecord = sDir->file("mgfm.rec");
    ASSERT_TRUE(sMgfm->start(MGFM_PATH, {"-k", sSite->key(), "-r", sMgfmRecord}, "mgfm ready"));
    ASSERT_TRUE(sSite->reach(kMgfm, 0));
    IpcMsgHandler row = {"NRC", CSCF_rsTran, bcmNrcMsgHandler, nullptr};
    ipcRegMsgHandler(&row, sSite->mIpc);
    for (IpcMsgID id : {CSCF_rsMgco_CtrlTerm, CSCF_rsMgco_SubTerm}) {
      IpcMsgHandler alg = {"ALG", id, torqAlgRecvHdlr, nullptr};
      ipcRegMsgHandler(&alg, sSite->mIpc);
    }
    ipcSetUnknownMsgMon(qmDispatch);
  }
  static void TearDownTestSuite() {
    delete sSegs;
    delete sNrcm;
    delete sQmim;
    delete sCdrm;
    delete sMgfm;
    delete sSite;
    delete sDir;
    delete sKeys;
  }

  void SetUp() override {
    calltest::CallFixture::SetUp();
    SipCallEntity::sInstance->mCallEvtHandler = torqcalltest::forwardCallEvt;
    mF = bcmTestFrame();
    torqcalltest::frameAsTorq(mF, kMyIP);
    g_TorqMain.mCDRM = kCdrm;
    g_TorqMain.mQMIM = kQmim;
    g_TorqMain.mMGFM = kMgfm;
    g_TorqMain.mUseAlg[0] = '\0';
    mF->mCBList.mNrcRecvFn = torqNrcRecvHdlr;
    mF->mSipEntity = mE;
    torqTestStoreParam(&mParam, static_cast<xui32>(mStoreKeys.mNew()), 4, 4, 2, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_call, g_CallPicFunc, TORQ_CALL_PIC_NUM), uTrue);
    ASSERT_EQ(sNrcm->cmd("silence off"), "ok");
    mBindId = mRegistered();
    g_sipHarnessRelayed.clear();
  }
  void TearDown() override {
    // A failing case may leave a call: its context goes first.
    if (mStore != nullptr) {
      for (SipCallId id : rowIds()) {
        void* user = nullptr;
        BcmPCallCTX_* ctx = nullptr;
        if (sipCallGetUserPtr(id, &user) == sipRtn_OK && user != nullptr &&
            torqFindCallCtx(static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(user)), &ctx) == uTrue)
          torqCallClear(ctx);
      }
    }
    mF->mSipEntity = nullptr;
    g_TorqMain.mCDRM = 0;
    g_TorqMain.mQMIM = 0;
    g_TorqMain.mMGFM = 0;
    g_TorqMain.mUseAlg[0] = '\0';
    calltest::CallFixture::TearDown();
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    bcmTestFrame();
  }

  // The caller's registered binding (reached from the harness's source
  // address) with its Service-Route.
  BcmBcsmId mRegistered() {
    BcmPBindCTX_* b = nullptr;
    EXPECT_EQ(torqAllocBindCtx(kClust, 0, &b), uTrue);
    if (b == nullptr) return 0;
    snprintf(b->mAor, sizeof(b->mAor), "%s", kAor);
    snprintf(b->mServiceRte, sizeof(b->mServiceRte), "%s", kServiceRte);
    snprintf(b->mPAssocURI[0], sizeof(b->mPAssocURI[0]), "%s", kAor);
    b->mPAssocURICnt = 1;
    snprintf(b->mPKTUEIP, sizeof(b->mPKTUEIP), "%s", "192.0.2.7");
    b->mRmtAddr.mHost.mType = sipHostType_IPv4;
    snprintf(b->mRmtAddr.mHost.mValue, sizeof(b->mRmtAddr.mHost.mValue), "%s", "192.0.2.7");
    b->mRmtAddr.mPort = 5070;
    b->mUEAddr = b->mRmtAddr;
    b->mBindState = bcmPRegState_Registered;
    b->mFlags.mRegistered = 1;
    EXPECT_EQ(torqInsertPuidHash(kAor, kClust, b->mBindId), uTrue);
    return b->mBindId;
  }

  // Runs the site's world until pred holds (at most ms).
  static bool mUntil(const std::function<bool()>& pred, int ms = 5000) { return sSite->run(pred, ms); }

  // The UE's INVITE (with SDP unless sdp is empty); the call's context once
  // the entry made it (null when the handlers ended it at once).
  BcmPCallCTX_* mInviteFromUE(const std::string& extra = "", const std::string& sdp = kOffer) {
    static int sN = 0;
    const std::string n = std::to_string(++sN);
    mUeCallId = "oc-" + n + "@192.0.2.7";
    mUeInvite = "INVITE sip:bob@ims.example.net SIP/2.0\r\n"
                "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bK-oc-" +
                n +
                "\r\nMax-Forwards: 70\r\n"
                "Route: <sip:198.51.100.1:5060;lr>\r\n"
                "From: <sip:ue@ims.example.net>;tag=uetag\r\n"
                "To: <sip:bob@ims.example.net>\r\n"
                "Call-ID: " +
                mUeCallId +
                "\r\nCSeq: 1 INVITE\r\n"
                "Contact: <sip:ue@192.0.2.7:5070>\r\n"
                "P-Preferred-Identity: <sip:ue@ims.example.net>\r\n" +
                extra + (sdp.empty() ? "" : "Content-Type: application/sdp\r\n") +
                "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
    const size_t before = calltest::CallModel::sGet().mEvents.size();
    mCdrFrom = sCdrm->with("cdr ").size();
    EXPECT_EQ(push(mUeInvite), sipRtn_OK);
    mUeLeg = 0;
    const std::vector<calltest::EvtRec>& ev = calltest::CallModel::sGet().mEvents;
    for (size_t i = before; i < ev.size() && mUeLeg == 0; ++i)
      if (ev[i].mEvt.evtId == sipCallEvtId_Initiated) mUeLeg = ev[i].mCallId;
    return mCtxOf(mUeLeg);
  }
  // The context of a call leg, while it exists.
  BcmPCallCTX_* mCtxOf(SipCallId leg) {
    void* user = nullptr;
    BcmPCallCTX_* ctx = nullptr;
    if (leg == 0 || sipCallGetUserPtr(leg, &user) != sipRtn_OK || user == nullptr) return nullptr;
    return torqFindCallCtx(static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(user)), &ctx) == uTrue ? ctx : nullptr;
  }
  // Waits for the INVITE towards the next hop.
  std::string mForwarded() {
    mUntil([] { return !lastSent("INVITE ").empty(); });
    mHopInvite = lastSent("INVITE ");
    return mHopInvite;
  }
  // The next hop answers its INVITE.
  void mHop(const std::string& status, const std::string& extra = "", const std::string& body = "") {
    const std::string ct = body.empty() ? "" : "Content-Type: application/sdp\r\n";
    ASSERT_EQ(push(response(mHopInvite, status, "hoptag", "Contact: <sip:bob@203.0.113.5:5060>\r\n" + extra + ct,
                            true, body)),
              sipRtn_OK);
  }
  // The answer the UE got last with this status ("" when none in 5 s).
  std::string mToUE(const std::string& status) {
    std::string got;
    mUntil([&] {
      for (const std::string& t : sent("SIP/2.0 " + status))
        if (has(t, mUeCallId)) got = t;
      return !got.empty();
    });
    return got;
  }
  // The call context is gone, and with it both legs.
  bool mGone(BcmBcsmId id) {
    mUntil([&] {
      BcmPCallCTX_* c = nullptr;
      return torqFindCallCtx(id, &c) != uTrue && calls() == 0;
    });
    BcmPCallCTX_* c = nullptr;
    return torqFindCallCtx(id, &c) != uTrue && calls() == 0;
  }

  // cdrm's record types of one call (by context id), waiting until at least
  // n came.
  std::vector<std::string> mCdrTypes(BcmBcsmId ctxId, size_t n) {
    std::vector<std::string> got;
    const size_t from = mCdrFrom;
    char ctx[32];
    snprintf(ctx, sizeof(ctx), "ctx=%016lX", static_cast<unsigned long>(ctxId));
    sSite->run([&] {
      got.clear();
      const std::vector<std::string> lines = sCdrm->with("cdr ");
      for (size_t i = from; i < lines.size(); ++i)
        if (has(lines[i], std::string(ctx) + " ")) got.push_back(standintest::field(lines[i], "type"));
      return got.size() >= n;
    }, 5000);
    sSite->runFor(50);  // nothing more may follow
    got.clear();
    const std::vector<std::string> lines = sCdrm->with("cdr ");
    for (size_t i = from; i < lines.size(); ++i)
      if (has(lines[i], std::string(ctx) + " ")) got.push_back(standintest::field(lines[i], "type"));
    return got;
  }
  // The UE's ACK to a failure answer of its INVITE (same branch, the
  // answer's To).
  void mUeAckFailure(const std::string& rsp) { mAckFailure(mUeInvite, rsp); }
  // The ACK to a failure answer rsp of the INVITE text invite (its own
  // branch and route, the answer's To).
  void mAckFailure(const std::string& invite, const std::string& rsp) {
    if (rsp.empty()) return;
    std::string t = invite.substr(0, invite.find("\r\n\r\n") + 2);
    t.replace(0, t.find(" "), "ACK");
    const size_t cseq = t.find(" INVITE\r\n", t.find("CSeq: "));
    t.replace(cseq, 7, " ACK");
    const size_t to = t.find("To: ");
    t.replace(to, t.find("\r\n", to) - to, "To: " + sippeer::value(rsp, "To"));
    const size_t ct = t.find("Content-Type:");
    if (ct != std::string::npos) t.erase(ct, t.find("\r\n", ct) + 2 - ct);
    t.erase(t.find("Content-Length:"));
    t += "Content-Length: 0\r\n\r\n";
    ASSERT_EQ(push(t), sipRtn_OK);
  }
  // The UE cancels its INVITE.
  void mUeCancel(const std::string& reason = "") {
    std::string t = mUeInvite.substr(0, mUeInvite.find("\r\n\r\n") + 2);
    t.replace(0, t.find(" "), "CANCEL");
    t.replace(t.find("CSeq: 1 INVITE"), 14, "CSeq: 1 CANCEL");
    const size_t ct = t.find("Content-Type:");
    if (ct != std::string::npos) t.erase(ct, t.find("\r\n", ct) + 2 - ct);
    t.erase(t.find("Content-Length:"));
    t += reason + "Content-Length: 0\r\n\r\n";
    ASSERT_EQ(push(t), sipRtn_OK);
  }
  // A call brought to O_Active through 180 and 200 (with an answer SDP);
  // mUe is the UE's side of the dialog.
  BcmPCallCTX_* mActiveCall(const std::string& extra = "") {
    BcmPCallCTX_* ctx = mInviteFromUE(extra);
    EXPECT_NE(ctx, nullptr);
    if (ctx == nullptr || mForwarded().empty()) return nullptr;
    mHop("180 Ringing");
    mHop("200 OK", "", kAnswer);
    const std::string ok = mToUE("200");
    EXPECT_FALSE(ok.empty());
    if (ok.empty()) return nullptr;
    mUe = PeerDialog::sAsking(mUeInvite, ok, 1);
    mNet = PeerDialog::sAnswering(mHopInvite, "hoptag");
    EXPECT_EQ(push(mUe.mRequest("ACK", "", 1)), sipRtn_OK);
    EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_Active);
    return ctx;
  }
  // Answers every BYE sent so far with 200.
  void mByesAnswered() {
    for (const std::string& b : sent("BYE ")) (void)push(response(b, "200 OK"));
  }
  // qmim's received messages of a name so far.
  static size_t mQmimGot(const std::string& name) { return sQmim->with("got " + name + " ").size(); }
  // qmim's record lines of the messages of a name it got so far.
  static std::vector<std::string> mQmimRecorded(const std::string& name) {
    return torqcalltest::recordLines(sQmimRecord, "in " + name + " ");
  }
  // qmim's record of the message of a name that comes after the first
  // `before` of them (the record holds every case's), waited for up to
  // 5 s; "" when it did not come.
  static std::string mQmimNext(const std::string& name, size_t before) {
    std::string got;
    mUntil([&] {
      const std::vector<std::string> l = mQmimRecorded(name);
      if (l.size() > before) got = l[before];
      return !got.empty();
    });
    return got;
  }
  // The texts starting with prefix sent to the UE (toUE: its port 5070)
  // or to the next hop, in order.
  static std::vector<std::string> mSentTo(const std::string& prefix, bool toUE) {
    std::vector<std::string> got;
    for (const SipHarnessTextCall& t : g_sipHarnessRelayed)
      if (t.mText.rfind(prefix, 0) == 0 && (t.mTpInfo.mRemoteAddr.mPort == 5070) == toUE) got.push_back(t.mText);
    return got;
  }
  // The start lines of what was relayed since the last clear, with the
  // port each went to (failure messages).
  static std::string mRelayedLines() {
    std::string out;
    for (const SipHarnessTextCall& t : g_sipHarnessRelayed)
      out += sippeer::startLine(t.mText) + " -> " + std::to_string(t.mTpInfo.mRemoteAddr.mPort) + "\n";
    return out;
  }
  static std::string mLastTo(const std::string& prefix, bool toUE) {
    const std::vector<std::string> got = mSentTo(prefix, toUE);
    return got.empty() ? "" : got.back();
  }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mStoreKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  BcmBcsmId mBindId = 0;
  std::string mUeInvite, mUeCallId, mHopInvite;
  PeerDialog mUe, mNet;
  SipCallId mUeLeg = 0;
  size_t mCdrFrom = 0;

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sNrcm;
  static scfgtest::ToolProc* sQmim;
  static scfgtest::ToolProc* sCdrm;
  static scfgtest::ToolProc* sMgfm;
  static std::string sQmimRecord, sCdrmRecord, sMgfmRecord;
  static shmtest::KeyGuard* sKeys;
  static torqcalltest::SuiteSegments* sSegs;
};

standintest::Site* TorqOrigCall::sSite = nullptr;
scfgtest::TempDir* TorqOrigCall::sDir = nullptr;
scfgtest::ToolProc* TorqOrigCall::sNrcm = nullptr;
scfgtest::ToolProc* TorqOrigCall::sQmim = nullptr;
scfgtest::ToolProc* TorqOrigCall::sCdrm = nullptr;
scfgtest::ToolProc* TorqOrigCall::sMgfm = nullptr;
std::string TorqOrigCall::sMgfmRecord;
std::string TorqOrigCall::sQmimRecord;
std::string TorqOrigCall::sCdrmRecord;
shmtest::KeyGuard* TorqOrigCall::sKeys = nullptr;
torqcalltest::SuiteSegments* TorqOrigCall::sSegs = nullptr;

// A plain call the UE hangs up: the next hop sees one Route (the
// Service-Route), this node's Record-Route at the terminating port, the
// asserted identity and a charging vector; the UE gets 180 and, after the
// policy answer, 200 with the Record-Route at the originating port and no
// P-Charging-*; the BYE goes through, the session is terminated, the
// context is freed after ATTEMPT, START and one STOP.
TEST_F(TorqOrigCall, PlainCallUEHangsUp) {
  ApTestLog log(L_MIN | L_MAJ | L_CRIT | L_INFO);
  const size_t auths = mQmimGot("CSCF_rqRxAuth");
  const size_t terms = mQmimGot("CSCF_rqRxSessionTermination");
  BcmPCallCTX_* ctx = mInviteFromUE();
  ASSERT_NE(ctx, nullptr);
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  const std::string fwd = mForwarded();
  ASSERT_FALSE(fwd.empty()) << log.mText();
  EXPECT_EQ(sippeer::values(fwd, "Route"), std::vector<std::string>{kServiceRte}) << fwd;
  const std::string rr = sippeer::value(fwd, "Record-Route");
  EXPECT_TRUE(has(rr, std::string("@") + kMyIP + ":5062;lr>")) << fwd;
  EXPECT_EQ(sippeer::value(fwd, "P-Asserted-Identity"), kAor) << fwd;
  EXPECT_FALSE(has(fwd, "P-Preferred-Identity")) << fwd;
  EXPECT_TRUE(has(fwd, "P-Charging-Vector: icid-value=")) << fwd;
  EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_SendCall);

  mHop("180 Ringing", "P-Charging-Vector: icid-value=\"x\"\r\n");
  const std::string ringing = mToUE("180");
  ASSERT_FALSE(ringing.empty());
  EXPECT_TRUE(has(sippeer::value(ringing, "Record-Route"), std::string("@") + kMyIP + ":5060;lr>")) << ringing;
  EXPECT_FALSE(has(ringing, "P-Charging")) << ringing;

  mHop("200 OK", "P-Charging-Function-Addresses: ccf=192.0.2.99\r\nP-Charging-Vector: icid-value=\"x\"\r\n", kAnswer);
  const std::string ok = mToUE("200");
  ASSERT_FALSE(ok.empty());
  EXPECT_FALSE(has(ok, "P-Charging")) << ok;
  EXPECT_TRUE(has(sippeer::value(ok, "Record-Route"), ":5060;lr>")) << ok;
  EXPECT_EQ(mQmimGot("CSCF_rqRxAuth"), auths + 1);
  EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_Active);
  EXPECT_EQ(ctx->mFlags.mQmAuthed, 1u);

  PeerDialog ue = PeerDialog::sAsking(mUeInvite, ok, 1);
  ASSERT_EQ(push(ue.mRequest("ACK", "", 1)), sipRtn_OK);
  EXPECT_FALSE(lastSent("ACK ").empty());
  EXPECT_EQ(ctx->mFlags.mIsINVAcked, 1u);
  ASSERT_EQ(push(ue.mRequest("BYE")), sipRtn_OK);
  const std::string bye = lastSent("BYE ");
  ASSERT_FALSE(bye.empty());
  ASSERT_EQ(push(response(bye, "200 OK")), sipRtn_OK);
  EXPECT_FALSE(mToUE("200").empty());
  EXPECT_TRUE(mGone(id));
  EXPECT_EQ(mQmimGot("CSCF_rqRxSessionTermination"), terms + 1);
  EXPECT_EQ(mCdrTypes(id, 3), (std::vector<std::string>{"ATTEMPT", "START", "STOP"}));
}

// The next hop's rejection reaches the UE as it came, with its Reason when
// it had one; the call closes with one cancel record and no policy session
// was opened.
TEST_F(TorqOrigCall, RejectionsReachTheUEWithOrWithoutReason) {
  struct Case {
    const char* mWhat;
    std::string mExtra;
    B_causeType mType;
    B_causeLoc1 mLoc1;
  } cases[] = {
      {"486 without Reason", "", causeType_sipStatusCode, causeLoc1_cdUser},
      {"486 with Q.850 17", "Reason: Q.850;cause=17;text=\"busy\"\r\n", causeType_sipAndQ850, causeLoc1_cdUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    g_sipHarnessRelayed.clear();
    const size_t terms = mQmimGot("CSCF_rqRxSessionTermination");
    BcmPCallCTX_* ctx = mInviteFromUE();
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    ASSERT_FALSE(mForwarded().empty());
    mHop("180 Ringing");
    ASSERT_FALSE(mToUE("180").empty());
    mHop("486 Busy Here", c.mExtra);
    const std::string busy = mToUE("486");
    ASSERT_FALSE(busy.empty());
    EXPECT_EQ(has(busy, "Reason: Q.850;cause=17"), !c.mExtra.empty()) << busy;
    // The context waits for the UE's ACK: its cause is readable still.
    EXPECT_EQ(ctx->mRelCauseInd.mType, c.mType);
    EXPECT_EQ(ctx->mRelCauseInd.mSipStatusCode, static_cast<B_sipStatusCode>(486));
    EXPECT_EQ(ctx->mRelCauseInd.mQ850, static_cast<B_q850Cause>(17));
    EXPECT_EQ(ctx->mRelCauseInd.mLoc1, c.mLoc1);
    mUeAckFailure(busy);
    EXPECT_TRUE(mGone(id));
    EXPECT_EQ(mCdrTypes(id, 2), (std::vector<std::string>{"ATTEMPT", "CANCEL"}));
    EXPECT_EQ(mQmimGot("CSCF_rqRxSessionTermination"), terms);
  }
}

// Refusals before anything reaches the next hop; each answers the UE's
// INVITE once, sends the cancel record and frees the context. A cause
// whose failure code has no row (FC_call_reject here) carries no status of
// its own: the UE still gets a final answer, 500.
TEST_F(TorqOrigCall, LocalRefusalsAnswerTheUEOnce) {
  struct Case {
    const char* mWhat;
    std::string mExtra;
    std::string mNrcmRule;  // "" routes to the next hop
    bool mUnknownCaller;
    const char* mStatus;
  } cases[] = {
      {"session interval 60 below Min-SE 90", "Session-Expires: 60\r\nSupported: timer\r\n", "", false, "422"},
      {"routing failure with a code of a row", "", "tran ?mNrcReq=2 fail 17 403 21", false, "403"},
      {"routing failure with FC_none", "", "tran ?mNrcReq=2 fail 0 0", false, "500"},
      {"routing without next-hop address", "", "tran ?mNrcReq=2 mOgtAddr.mIP=hex:00 route 203.0.113.5 5060", false, "500"},
      {"caller without a binding", "", "", true, "403"},
      {"P-Preferred-Identity not of the binding", "P-Preferred-Identity: <sip:mallory@ims.example.net>\r\n", "",
       false, "500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    g_sipHarnessRelayed.clear();
    if (!c.mNrcmRule.empty()) {
      ASSERT_TRUE(commanded(sNrcm, "rule " + c.mNrcmRule));
    }
    BcmPCallCTX_* b = nullptr;
    if (c.mUnknownCaller) {
      ASSERT_EQ(torqDeletePuidHash(kAor, kClust, mBindId), uTrue);
    }
    BcmPCallCTX_* ctx = mInviteFromUE(c.mExtra);
    (void)b;
    const BcmBcsmId id = ctx != nullptr ? ctx->mBcsm.mCtxId : 0;
    const std::string refusal = mToUE(c.mStatus);
    EXPECT_FALSE(refusal.empty());
    if (std::string(c.mStatus) == "422") {
      EXPECT_EQ(sippeer::value(refusal, "Min-SE"), "90") << refusal;
    }
    EXPECT_TRUE(sent("INVITE ").empty());
    mUeAckFailure(refusal);
    if (id != 0) {
      EXPECT_TRUE(mGone(id));
      EXPECT_EQ(mCdrTypes(id, 2), (std::vector<std::string>{"ATTEMPT", "CANCEL"}));
    }
    if (!c.mNrcmRule.empty()) {
      ASSERT_TRUE(commanded(sNrcm, "rules clear"));
      ASSERT_TRUE(commanded(sNrcm, "rule tran ?mNrcReq=2 route 203.0.113.5 5060 scscf.home"));
    }
    if (c.mUnknownCaller) {
      ASSERT_EQ(torqInsertPuidHash(kAor, kClust, mBindId), uTrue);
    }
  }
}

// The UE cancels: before the INVITE was forwarded (the routing answer is
// outstanding) it gets 487 at once; after the 180 the CANCEL goes on and
// the next hop's 487 reaches the UE; when the next hop's 200 crosses the
// CANCEL, the UE still gets 487 and the next hop a BYE. Each closes with
// ATTEMPT and CANCEL only.
TEST_F(TorqOrigCall, CancelBeforeForwardingAfterRingingAndInGlare) {
  enum When { kRouting, kRinging, kGlare };
  for (When w : {kRouting, kRinging, kGlare}) {
    SCOPED_TRACE(static_cast<int>(w));
    g_sipHarnessRelayed.clear();
    if (w == kRouting) {
      ASSERT_EQ(sNrcm->cmd("silence on"), "ok");
    }
    BcmPCallCTX_* ctx = mInviteFromUE();
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    if (w == kRouting) {
      EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_SelectRoute);
      mUeCancel();
      EXPECT_EQ(ctx->mRelCauseInd.mQ850, static_cast<B_q850Cause>(16));
      EXPECT_EQ(ctx->mRelCauseInd.mLoc1, causeLoc1_cgUser);
    } else {
      ASSERT_FALSE(mForwarded().empty());
      mHop("180 Ringing");
      ASSERT_FALSE(mToUE("180").empty());
      mUeCancel("Reason: Q.850;cause=31\r\n");
      const std::string cancel = lastSent("CANCEL ");
      ASSERT_FALSE(cancel.empty());
      if (w == kRinging) {
        ASSERT_EQ(push(response(cancel, "200 OK", "hoptag")), sipRtn_OK);
        mHop("487 Request Terminated");
      } else {
        // The next hop's 200 crosses the CANCEL: it is acknowledged and
        // released.
        mHop("200 OK", "", kAnswer);
        EXPECT_FALSE(lastSent("ACK ").empty());
        ASSERT_FALSE(lastSent("BYE ").empty());
        ASSERT_EQ(push(response(cancel, "200 OK", "hoptag")), sipRtn_OK);
        mByesAnswered();
      }
    }
    const std::string terminated = mToUE("487");
    ASSERT_FALSE(terminated.empty());
    EXPECT_TRUE(sent("SIP/2.0 200").empty() || !has(sent("SIP/2.0 200").back(), "CSeq: 1 INVITE"));
    mUeAckFailure(terminated);
    EXPECT_TRUE(mGone(id));
    EXPECT_EQ(mCdrTypes(id, 2), (std::vector<std::string>{"ATTEMPT", "CANCEL"}));
    if (w == kRouting) {
      ASSERT_EQ(sNrcm->cmd("silence off"), "ok");
    }
  }
}

// The policy block ends an authorised call: abort answered 2001 with the
// request's number, BYE with the Q.850 cause of the bearer failure on both
// legs, the session still terminated, STOP closes. A release request for a
// call without a session is answered 5002 and changes nothing.
TEST_F(TorqOrigCall, PolicyAbortReleasesAnAuthorisedCallAndUnknownSessionGets5002) {
  // Without a session (ringing, nothing authorised yet).
  BcmPCallCTX_* ctx = mInviteFromUE("", "");
  ASSERT_NE(ctx, nullptr);
  ASSERT_FALSE(mForwarded().empty());
  mHop("180 Ringing");
  ASSERT_FALSE(mToUE("180").empty());
  ASSERT_EQ(ctx->mFlags.mQmAuthed, 0u);
  const size_t releases = mQmimRecorded("CSCF_rsRxReleaseSession").size();
  ASSERT_TRUE(qmimOn(sQmim, "release call %lu", ctx->mBcsm.mCtxId));
  std::string rs = mQmimNext("CSCF_rsRxReleaseSession", releases);
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "5002") << rs;
  EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_Alerting);
  EXPECT_TRUE(sent("BYE ").empty() && sent("CANCEL ").empty());
  mHop("486 Busy Here");
  const std::string busy = mToUE("486");
  mUeAckFailure(busy);
  EXPECT_TRUE(mGone(ctx->mBcsm.mCtxId));

  // An authorised call.
  g_sipHarnessRelayed.clear();
  const size_t terms = mQmimGot("CSCF_rqRxSessionTermination");
  ctx = mActiveCall();
  ASSERT_NE(ctx, nullptr);
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  ASSERT_EQ(ctx->mFlags.mQmAuthed, 1u);
  const size_t aborts = mQmimRecorded("CSCF_rsRxAbortSession").size();
  ASSERT_TRUE(qmimOn(sQmim, "abort call %lu mAbortCause=0", id));
  mUntil([&] { return sent("BYE ").size() >= 2; });
  const std::vector<std::string> byes = sent("BYE ");
  ASSERT_EQ(byes.size(), 2u);
  for (const std::string& b : byes) EXPECT_TRUE(has(b, "Reason: Q.850;cause=58")) << b;
  rs = mQmimNext("CSCF_rsRxAbortSession", aborts);
  EXPECT_EQ(standintest::field(rs, "mResultCode"), "2001") << rs;
  mByesAnswered();
  EXPECT_TRUE(mGone(id));
  EXPECT_EQ(mQmimGot("CSCF_rqRxSessionTermination"), terms + 1);
  EXPECT_EQ(mCdrTypes(id, 3), (std::vector<std::string>{"ATTEMPT", "START", "STOP"}));
}

// A 2xx carrying the offer (the INVITE had none) goes to the UE at once;
// the UE's ACK answers it, is held for the policy answer and then goes on.
TEST_F(TorqOrigCall, LateOfferIsAuthorisedWhenTheAckAnswersIt) {
  const size_t auths = mQmimGot("CSCF_rqRxAuth");
  BcmPCallCTX_* ctx = mInviteFromUE("", "");
  ASSERT_NE(ctx, nullptr);
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  ASSERT_FALSE(mForwarded().empty());
  mHop("200 OK", "", kAnswer);
  const std::string ok = lastSent("SIP/2.0 200");
  ASSERT_FALSE(ok.empty());  // relayed before any policy request
  EXPECT_EQ(mQmimGot("CSCF_rqRxAuth"), auths);
  EXPECT_EQ(ctx->mFlags.mRecvOffer, 1u);
  mUe = PeerDialog::sAsking(mUeInvite, ok, 1);
  ASSERT_EQ(push(mUe.mRequest("ACK", "Content-Type: application/sdp\r\n", 1, kOffer)), sipRtn_OK);
  EXPECT_TRUE(sent("ACK ").empty());  // held
  mUntil([] { return !sent("ACK ").empty(); });
  EXPECT_EQ(sent("ACK ").size(), 1u);
  EXPECT_EQ(mQmimGot("CSCF_rqRxAuth"), auths + 1);
  EXPECT_EQ(ctx->mFlags.mIsINVAcked, 1u);
  ASSERT_EQ(push(mUe.mRequest("BYE")), sipRtn_OK);
  mByesAnswered();
  EXPECT_TRUE(mGone(id));
  // The held ACK's release counts as a start again.
  EXPECT_EQ(mCdrTypes(id, 4), (std::vector<std::string>{"ATTEMPT", "START", "START", "STOP"}));
}

// The next hop hangs up: the BYE reaches the UE, the cause is the called
// user's, one STOP closes.
TEST_F(TorqOrigCall, ByeFromTheNextHopIsTheCalledUsers) {
  BcmPCallCTX_* ctx = mActiveCall();
  ASSERT_NE(ctx, nullptr);
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  ASSERT_EQ(push(mNet.mRequest("BYE", "Reason: Q.850;cause=16\r\n")), sipRtn_OK);
  EXPECT_EQ(ctx->mRelCauseInd.mLoc1, causeLoc1_cdUser);
  const std::string bye = lastSent("BYE ");
  ASSERT_FALSE(bye.empty());
  EXPECT_TRUE(has(bye, "Call-ID: " + mUeCallId)) << bye;
  mByesAnswered();
  EXPECT_TRUE(mGone(id));
  EXPECT_EQ(mCdrTypes(id, 3), (std::vector<std::string>{"ATTEMPT", "START", "STOP"}));
}

// The next hop never answers (its leg goes at once, the UE gets 408), or
// rings without answering (both legs end: 408 to the UE, CANCEL onwards).
TEST_F(TorqOrigCall, NoRespondAndNoAnswerEndWith408) {
  for (bool rings : {false, true}) {
    SCOPED_TRACE(rings ? "no answer" : "no response");
    g_sipHarnessRelayed.clear();
    BcmPCallCTX_* ctx = mInviteFromUE();
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    ASSERT_FALSE(mForwarded().empty());
    if (rings) {
      mHop("180 Ringing");
      ASSERT_FALSE(mToUE("180").empty());
      sipHarnessAdvanceMs((mParm.mNoAnswerTimer + 1) * 1000);
      const std::string cancel = lastSent("CANCEL ");
      ASSERT_FALSE(cancel.empty());
      ASSERT_EQ(push(response(cancel, "200 OK", "hoptag")), sipRtn_OK);
      mHop("487 Request Terminated");
    } else {
      sipHarnessAdvanceMs((mParm.mNoRespondTimer + 1) * 1000);
    }
    const std::string timeout = mToUE("408");
    ASSERT_FALSE(timeout.empty());
    mUeAckFailure(timeout);
    EXPECT_TRUE(mGone(id));
    EXPECT_EQ(mCdrTypes(id, 2), (std::vector<std::string>{"ATTEMPT", "CANCEL"}));
  }
}

// The operator's release of an active call: BYE on both legs with the
// cause's Q.850, STOP; the switch-over clean-up removes both legs from the
// call manager at once and frees the context after the session ends.
TEST_F(TorqOrigCall, OperatorAndSwitchOverRelease) {
  for (BcmEvtId e : {static_cast<BcmEvtId>(bcmCallEvtId_ReleaseCallByOper), static_cast<BcmEvtId>(bcmCallEvtId_ReleaseCall)}) {
    SCOPED_TRACE(STR_BcmEvtId(e));
    g_sipHarnessRelayed.clear();
    BcmPCallCTX_* ctx = mActiveCall();
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    torqCallTerminate(ctx, e);
    if (e == bcmCallEvtId_ReleaseCallByOper) {
      EXPECT_EQ(sent("BYE ").size(), 2u);
      mByesAnswered();
    } else {
      EXPECT_EQ(calls(), 0u);  // both legs gone at once
    }
    EXPECT_TRUE(mGone(id));
    EXPECT_EQ(mCdrTypes(id, 3), (std::vector<std::string>{"ATTEMPT", "START", "STOP"}));
  }
}

// Policy requests on an authorised active call, Rx and SBI: each is
// answered 2001 with the request's number and releases both legs with BYE
// (503, the bearer failure's Q.850), and the session is still terminated
// on its own interface.
TEST_F(TorqOrigCall, PolicyReleaseAndAbortOnRxAndSbi) {
  struct Case {
    const char* mWhat;
    bool mSbi;
    const char* mCommand;
    const char* mAnswer;  // qmim's record line of the proxy's answer
  } cases[] = {
      {"Rx release", false, "release call %lu mAbortCause=0", "in CSCF_rsRxReleaseSession"},
      {"SBI release (event notice)", true, "notify %lu", "in CSCF_rsHttpNotifyEvent"},
      {"SBI abort (termination notice)", true, "terminate %lu", "in CSCF_rsRxAbortSession"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    g_sipHarnessRelayed.clear();
    if (c.mSbi) {
      ASSERT_TRUE(commanded(sQmim, torqcalltest::kQmimSbiRule));
    }
    const char* term = torqcalltest::sessionTermination(c.mSbi);
    const size_t terms = mQmimGot(term);
    BcmPCallCTX_* ctx = mActiveCall();
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    ASSERT_EQ(ctx->mFlags.mQmAuthed, 1u);
    EXPECT_EQ(ctx->mIndAscUri[0] != '\0', c.mSbi);
    const size_t answers = standintest::wholeLines(sQmimRecord).size();
    ASSERT_TRUE(qmimOn(sQmim, c.mCommand, id));
    std::string rs;
    mUntil([&] {
      const std::vector<std::string> l = standintest::wholeLines(sQmimRecord);
      for (size_t i = answers; i < l.size(); ++i)
        if (l[i].rfind(c.mAnswer, 0) == 0) rs = l[i];
      return !rs.empty() && sent("BYE ").size() >= 2;
    });
    ASSERT_FALSE(rs.empty());
    EXPECT_TRUE(policyAccepted(rs));
    const std::vector<std::string> byes = sent("BYE ");
    ASSERT_EQ(byes.size(), 2u);
    for (const std::string& b : byes) EXPECT_TRUE(has(b, "Reason: Q.850;cause=58")) << b;
    EXPECT_EQ(ctx->mRelCauseInd.mSipStatusCode, static_cast<B_sipStatusCode>(503));
    EXPECT_EQ(ctx->mRelCauseInd.mLoc1, causeLoc1_qos);
    mByesAnswered();
    EXPECT_TRUE(mGone(id));
    EXPECT_EQ(mQmimGot(term), terms + 1);
    EXPECT_EQ(mCdrTypes(id, 3), (std::vector<std::string>{"ATTEMPT", "START", "STOP"}));
    if (c.mSbi) {
      ASSERT_TRUE(commanded(sQmim, "rules clear"));
    }
  }
}

// A 183 that requires preconditions and answers the INVITE's offer is held
// until the policy answer, then reaches the UE with this node's UE-side
// Record-Route and without the charging headers; without "precondition" in
// Require it goes on at once.
TEST_F(TorqOrigCall, PreconditionHolds183ForThePolicyAnswer) {
  for (bool required : {true, false}) {
    SCOPED_TRACE(required ? "required" : "not required");
    g_sipHarnessRelayed.clear();
    const size_t auths = mQmimGot("CSCF_rqRxAuth");
    BcmPCallCTX_* ctx = mInviteFromUE("Supported: precondition, 100rel\r\n");
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    EXPECT_EQ(ctx->mFlags.mIsPrecondition, 1u);
    ASSERT_FALSE(mForwarded().empty());
    mHop("183 Session Progress",
         std::string(required ? "Require: precondition, 100rel\r\n" : "Require: 100rel\r\n") +
             "RSeq: 1\r\nP-Charging-Vector: icid-value=\"x\"\r\nP-Profile-Key: <sip:pk@x>\r\n",
         kAnswer);
    EXPECT_EQ(sent("SIP/2.0 183").empty(), required);
    const std::string progress = mToUE("183");
    ASSERT_FALSE(progress.empty());
    EXPECT_FALSE(has(progress, "P-Charging")) << progress;
    EXPECT_FALSE(has(progress, "P-Profile-Key")) << progress;
    EXPECT_TRUE(has(sippeer::value(progress, "Record-Route"), std::string("@") + kMyIP + ":5060;lr>")) << progress;
    EXPECT_EQ(mQmimGot("CSCF_rqRxAuth"), auths + (required ? 1 : 0));
    EXPECT_EQ(ctx->mFlags.mQmAuthed, required ? 1u : 0u);
    mHop("486 Busy Here");
    mUeAckFailure(mToUE("486"));
    EXPECT_TRUE(mGone(id));
  }
}

// Overload: an identified caller's INVITE that the CPU-grade gap refuses
// (the rate gap admits) is answered 503 before anything is forwarded.
TEST_F(TorqOrigCall, OverloadRefusesWith503) {
  std::string err;
  ASSERT_TRUE(cdhBuildOvld(true, &err)) << err;
  struct Drop {
    ~Drop() { cdhRemoveOvld(); }
  } drop;
  ASSERT_TRUE(cdhSetOvld("mCPS=1000 mCpuGRADE=1 mMinGap=1", &err)) << err;
  ApTestLog log(L_CRIT);
  BcmPCallCTX_* ctx = mInviteFromUE();
  ASSERT_NE(ctx, nullptr);
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  const std::string busy = mToUE("503");
  ASSERT_FALSE(busy.empty()) << log.mText();
  EXPECT_TRUE(log.mHas("FAIL ccCallGap_INVITE()")) << log.mText();
  EXPECT_TRUE(sent("INVITE ").empty());
  EXPECT_EQ(ctx->mRelCauseInd.mFailCode, FC_overload_st);
  mUeAckFailure(busy);
  EXPECT_TRUE(mGone(id));
  EXPECT_EQ(mCdrTypes(id, 2), (std::vector<std::string>{"ATTEMPT", "CANCEL"}));
}

// With the media ALG on, an INVITE without SDP goes on without asking it,
// and no ALG request is made for its answers either.
TEST_F(TorqOrigCall, AlgIsSkippedForAnInviteWithoutSdp) {
  snprintf(g_TorqMain.mUseAlg, sizeof(g_TorqMain.mUseAlg), "%s", "YES");
  ApTestLog log(L_INFO);
  BcmPCallCTX_* ctx = mInviteFromUE("", "");
  ASSERT_NE(ctx, nullptr);
  ASSERT_FALSE(mForwarded().empty());
  EXPECT_TRUE(log.mHas("get SDP fail, continue call flow")) << log.mText();
  EXPECT_EQ(ctx->mFlags.mIsAlgQuery, 0u);
  mHop("200 OK", "", kAnswer);
  EXPECT_FALSE(lastSent("SIP/2.0 200").empty());
  EXPECT_FALSE(log.mHas("ALG start()") && log.mHas("bcmCallEvtId_Answered ALG start()"));
  mUe = PeerDialog::sAsking(mUeInvite, lastSent("SIP/2.0 200"), 1);
  ASSERT_EQ(push(mUe.mRequest("ACK", "Content-Type: application/sdp\r\n", 1, kOffer)), sipRtn_OK);
  mUntil([] { return !sent("ACK ").empty(); });
  ASSERT_EQ(push(mUe.mRequest("BYE")), sipRtn_OK);
  mByesAnswered();
  EXPECT_TRUE(mGone(ctx->mBcsm.mCtxId));
}

// With the media ALG on, the offer and the answer each go through the
// gateway: the next hop gets the INVITE with the gateway's media address,
// the UE the 200 with it; the gateway's terminations are removed once at
// the release.
TEST_F(TorqOrigCall, AlgAnchorsOfferAndAnswerAndIsStoppedOnce) {
  snprintf(g_TorqMain.mUseAlg, sizeof(g_TorqMain.mUseAlg), "%s", "YES");
  const size_t ctrl = sMgfm->with("got CSCF_rqMgco_CtrlTerm").size();
  const size_t sub = sMgfm->with("got CSCF_rqMgco_SubTerm").size();
  BcmPCallCTX_* ctx = mInviteFromUE();
  ASSERT_NE(ctx, nullptr);
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  const std::string fwd = mForwarded();
  ASSERT_FALSE(fwd.empty());
  EXPECT_EQ(ctx->mFlags.mIsAlgQuery, 1u);
  EXPECT_TRUE(has(fwd, "c=IN IP4 127.0.0.50")) << fwd;
  EXPECT_FALSE(has(fwd, "c=IN IP4 192.0.2.7")) << fwd;
  mHop("200 OK", "", kAnswer);
  EXPECT_TRUE(sent("SIP/2.0 200").empty() || !has(sent("SIP/2.0 200").back(), mUeCallId));  // held for the gateway
  const std::string ok = mToUE("200");
  ASSERT_FALSE(ok.empty());
  EXPECT_TRUE(has(ok, "c=IN IP4 127.0.0.50")) << ok;
  EXPECT_EQ(sMgfm->with("got CSCF_rqMgco_CtrlTerm").size(), ctrl + 2);
  mUe = PeerDialog::sAsking(mUeInvite, ok, 1);
  ASSERT_EQ(push(mUe.mRequest("ACK", "", 1)), sipRtn_OK);
  ASSERT_EQ(push(mUe.mRequest("BYE")), sipRtn_OK);
  mByesAnswered();
  EXPECT_TRUE(mGone(id));
  mUntil([&] { return sMgfm->with("got CSCF_rqMgco_SubTerm").size() > sub; });
  sSite->runFor(100);
  EXPECT_EQ(sMgfm->with("got CSCF_rqMgco_SubTerm").size(), sub + 1);
}

// In-dialog offers of an authorised call, both ways: the UE's re-INVITE
// goes to the next hop, whose 2xx answers it; the next hop's UPDATE goes
// to the UE, whose 2xx answers it. Each answer writes an INTERIM record,
// is held until the policy block authorised the new media (owner 1 for the
// next hop's SDP, 0 for the UE's) and then reaches the asker with a START
// record. The call stays up and closes with one STOP.
TEST_F(TorqOrigCall, InDialogOffersAreAuthorisedAgainBothWays) {
  BcmPCallCTX_* ctx = mActiveCall();
  ASSERT_NE(ctx, nullptr);
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  ASSERT_EQ(ctx->mFlags.mQmAuthed, 1u);
  const size_t auths = mQmimRecorded("CSCF_rqRxAuth").size();
  const std::string ct = "Content-Type: application/sdp\r\n";

  // The UE's re-INVITE.
  g_sipHarnessRelayed.clear();
  ASSERT_EQ(push(mUe.mRequest("INVITE", "Contact: <sip:ue@192.0.2.7:5070>\r\n" + ct, 0, kOffer)), sipRtn_OK);
  const std::string reinv = mLastTo("INVITE ", false);
  ASSERT_FALSE(reinv.empty());
  EXPECT_EQ(ctx->mFlags.mRecvOffer, 1u);
  ASSERT_EQ(push(response(reinv, "200 OK", "", "Contact: <sip:bob@203.0.113.5:5060>\r\n" + ct, false, kAnswer)),
            sipRtn_OK);
  EXPECT_TRUE(mLastTo("SIP/2.0 200", true).empty()) << "held for the policy answer";
  ASSERT_TRUE(mUntil([] { return !mLastTo("SIP/2.0 200", true).empty(); }));
  EXPECT_TRUE(has(sippeer::value(mLastTo("SIP/2.0 200", true), "CSeq"), "INVITE"));
  std::vector<std::string> rq = mQmimRecorded("CSCF_rqRxAuth");
  ASSERT_EQ(rq.size(), auths + 1);
  EXPECT_EQ(standintest::field(rq.back(), "mAnswerSdpOwner"), "1") << rq.back();
  EXPECT_EQ(ctx->mFlags.mRecvOffer, 0u);
  ASSERT_EQ(push(mUe.mRequest("ACK", "", mUe.mCSeq)), sipRtn_OK);
  EXPECT_FALSE(mLastTo("ACK ", false).empty());

  // The next hop's UPDATE.
  g_sipHarnessRelayed.clear();
  mNet.mVia = "SIP/2.0/UDP 203.0.113.5:5060";
  ASSERT_EQ(push(mNet.mRequest("UPDATE", "Contact: <sip:bob@203.0.113.5:5060>\r\n" + ct, 0, kAnswer)), sipRtn_OK);
  const std::string update = mLastTo("UPDATE ", true);
  ASSERT_FALSE(update.empty());
  ASSERT_EQ(push(response(update, "200 OK", "", "Contact: <sip:ue@192.0.2.7:5070>\r\n" + ct, false, kOffer)),
            sipRtn_OK);
  EXPECT_TRUE(mLastTo("SIP/2.0 200", false).empty()) << "held for the policy answer";
  ASSERT_TRUE(mUntil([] { return !mLastTo("SIP/2.0 200", false).empty(); })) << mRelayedLines();
  EXPECT_TRUE(has(sippeer::value(mLastTo("SIP/2.0 200", false), "CSeq"), "UPDATE"));
  rq = mQmimRecorded("CSCF_rqRxAuth");
  ASSERT_EQ(rq.size(), auths + 2);
  EXPECT_EQ(standintest::field(rq.back(), "mAnswerSdpOwner"), "0") << rq.back();
  EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_Active);

  ASSERT_EQ(push(mUe.mRequest("BYE")), sipRtn_OK);
  mByesAnswered();
  EXPECT_TRUE(mGone(id));
  EXPECT_EQ(mCdrTypes(id, 7),
            (std::vector<std::string>{"ATTEMPT", "START", "INTERIM", "START", "INTERIM", "START", "STOP"}));
}

// The call manager ends an answered call itself: the UE never acknowledges
// the 2xx, or the session interval passes without a refresh. Both legs get
// BYE, the policy session is terminated and one STOP closes the call with
// the protocol-error cause.
TEST_F(TorqOrigCall, MissingAckAndSessionExpiryReleaseBothLegs) {
  for (const torqcalltest::CallExpiry& c : torqcalltest::kCallExpiries) {
    SCOPED_TRACE(c.mWhat);
    ApTestLog log(L_MIN | L_CRIT);
    g_sipHarnessRelayed.clear();
    const size_t terms = mQmimGot("CSCF_rqRxSessionTermination");
    BcmPCallCTX_* ctx = mInviteFromUE(c.mInviteExtra);
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    ASSERT_FALSE(mForwarded().empty());
    mHop("200 OK", c.mOkExtra, kAnswer);
    const std::string ok = mToUE("200");
    ASSERT_FALSE(ok.empty());
    if (c.mAck) {
      mUe = PeerDialog::sAsking(mUeInvite, ok, 1);
      ASSERT_EQ(push(mUe.mRequest("ACK", "", 1)), sipRtn_OK);
      ASSERT_FALSE(lastSent("ACK ").empty());
    }
    sipHarnessAdvanceMs(c.mWaitMs);
    ASSERT_TRUE(mUntil([] { return !mSentTo("BYE ", true).empty() && !mSentTo("BYE ", false).empty(); }))
        << mRelayedLines();
    EXPECT_EQ(ctx->mRelCauseInd.mFailCode, FC_protocol_error_unspecified);
    EXPECT_EQ(ctx->mRelCauseInd.mLoc1, causeLoc1_localSys);
    mByesAnswered();
    sipHarnessAdvanceMs(40000);
    EXPECT_TRUE(mGone(id));
    EXPECT_TRUE(
        torqcalltest::countComesTo(sSite, [] { return mQmimGot("CSCF_rqRxSessionTermination"); }, terms + 1));
    EXPECT_EQ(mCdrTypes(id, 3), (std::vector<std::string>{"ATTEMPT", "START", "STOP"}));
    EXPECT_FALSE(log.mHas("unhandled event")) << log.mText();
  }
}

// A relayed re-INVITE that its receiver never answers: when the call
// manager gives it up, the asker gets 408 for it, both ways, and the call
// goes on to one STOP. The asker gets a 100 at once only when the system
// information says so.
TEST_F(TorqOrigCall, UnansweredReInviteIsAnswered408) {
  struct Case {
    bool mFromUE;
    bool mUse100;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    const bool fromUE = c.mFromUE;
    SCOPED_TRACE(fromUE ? "the UE's re-INVITE, 100 on" : "the next hop's re-INVITE, 100 off");
    torqcalltest::setSysInfo(systemInfoType_use100Reinvite, c.mUse100);
    g_sipHarnessRelayed.clear();
    BcmPCallCTX_* ctx = mActiveCall();
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    mNet.mVia = "SIP/2.0/UDP 203.0.113.5:5060";
    g_sipHarnessRelayed.clear();
    const std::string reinv = fromUE ? mUe.mRequest("INVITE", "Contact: <sip:ue@192.0.2.7:5070>\r\n")
                                     : mNet.mRequest("INVITE", "Contact: <sip:bob@203.0.113.5:5060>\r\n");
    ASSERT_EQ(push(reinv), sipRtn_OK);
    ASSERT_FALSE(mLastTo("INVITE ", !fromUE).empty());
    EXPECT_EQ(mSentTo("SIP/2.0 100", fromUE).size(), c.mUse100 ? 1u : 0u) << mRelayedLines();
    sipHarnessAdvanceMs(33000);
    const std::string timeout = mLastTo("SIP/2.0 408", fromUE);
    ASSERT_FALSE(timeout.empty()) << mRelayedLines();
    EXPECT_TRUE(has(sippeer::value(timeout, "CSeq"), "INVITE")) << timeout;
    mAckFailure(reinv, timeout);
    EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_Active);
    EXPECT_TRUE(sent("BYE ").empty());
    ASSERT_EQ(push(mUe.mRequest("BYE")), sipRtn_OK);
    mByesAnswered();
    sipHarnessAdvanceMs(40000);
    EXPECT_TRUE(mGone(id));
    EXPECT_EQ(mCdrTypes(id, 3), (std::vector<std::string>{"ATTEMPT", "START", "STOP"}));
  }
  torqcalltest::setSysInfo(systemInfoType_use100Reinvite, false);
}

// The policy block ends a session authorised by a 183 while the call is
// still ringing, over Rx or the SBI: the request is answered 2001 on its
// own interface, the UE's INVITE gets 503 with the bearer failure's Q.850
// cause and the next hop a CANCEL; the next hop's 487 is not relayed. An
// abort leaves the session to be terminated on its interface; after a
// release there is none left to terminate. One CANCEL record closes the
// call.
TEST_F(TorqOrigCall, PolicyAbortAndReleaseWhileRinging) {
  auto answers = [](const torqcalltest::PolicyEnd& c) { return torqcalltest::recordLines(sQmimRecord, c.mAnswer); };
  for (const torqcalltest::PolicyEnd& c : torqcalltest::kPolicyEndsWhileRinging) {
    SCOPED_TRACE(c.mWhat);
    g_sipHarnessRelayed.clear();
    if (c.mSbi) {
      ASSERT_TRUE(commanded(sQmim, torqcalltest::kQmimSbiRule));
    }
    const char* term = torqcalltest::sessionTermination(c.mSbi);
    const size_t terms = mQmimGot(term);
    const size_t answered = answers(c).size();
    BcmPCallCTX_* ctx = mInviteFromUE("Supported: precondition, 100rel\r\n");
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    ASSERT_FALSE(mForwarded().empty());
    mHop("183 Session Progress", "Require: precondition, 100rel\r\nRSeq: 1\r\n", kAnswer);
    ASSERT_FALSE(mToUE("183").empty());
    ASSERT_EQ(ctx->mFlags.mQmAuthed, 1u);
    EXPECT_EQ(ctx->mIndAscUri[0] != '\0', c.mSbi);
    ASSERT_TRUE(qmimOn(sQmim, c.mCommand, id));
    const std::string refused = mToUE("503");
    ASSERT_FALSE(refused.empty());
    EXPECT_TRUE(has(refused, "Reason: Q.850;cause=58")) << refused;
    ASSERT_TRUE(mUntil([&] { return answers(c).size() > answered; }));
    EXPECT_TRUE(policyAccepted(answers(c).back()));
    const std::string cancel = lastSent("CANCEL ");
    ASSERT_FALSE(cancel.empty());
    ASSERT_EQ(push(response(cancel, "200 OK", "hoptag")), sipRtn_OK);
    mHop("487 Request Terminated");
    EXPECT_TRUE(mSentTo("SIP/2.0 487", true).empty());
    mUeAckFailure(refused);
    sipHarnessAdvanceMs(40000);
    EXPECT_TRUE(mGone(id));
    EXPECT_TRUE(torqcalltest::countComesTo(sSite, [&] { return mQmimGot(term); }, terms + c.mTerms));
    EXPECT_EQ(mCdrTypes(id, 2), (std::vector<std::string>{"ATTEMPT", "CANCEL"}));
    if (c.mSbi) {
      ASSERT_TRUE(commanded(sQmim, "rules clear"));
    }
  }
}

}  // namespace
