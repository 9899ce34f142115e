// The originating call handlers on the one-host site: this process is
// TORQ/0 in cluster 1 with a private store, the real call manager and
// dialog layer on the harness's relay-mode stack (the UE and the next hop
// are texts pushed into it, what the proxy sends is read from the harness's
// recorder), and the proxy's call entry and point-in-call table. The
// routing controller (nrcm), the policy block (qmim) and the charging block
// (cdrm) are real processes; the parameter and failure-code segments are
// built by the cdh loader in forked children. QoS is on for the suite.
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
#include "CscfComTestUtil.h"
#include "SipCallTestUtil.h"
#include "StandinSiteUtil.h"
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

constexpr xui8 kClust = standintest::kCluster;  // also the harness's cluster
constexpr xBlockID kNrcm = 13;
constexpr xBlockID kQmim = 40;
constexpr xBlockID kCdrm = 44;
constexpr xBlockID kLcdh = 6;
const char kMyIP[] = "198.51.100.1";
const char kAor[] = "sip:ue@ims.example.net";
const char kServiceRte[] = "<sip:orig@scscf.ims.test:5060;lr>";

const std::vector<std::string> kSysRows = {
    "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=198.51.100.1 C_PORT=5060 C_SYSTEM_DOMAIN=pcscf.ims.test "
    "C_IPSEC_PORT=5062",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_useQos C_VALUE=YES",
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
};

std::vector<CdhRow> rowsOf(const std::vector<std::string>& lines) {
  std::vector<CdhRow> rows;
  for (const std::string& l : lines) {
    CdhRow r;
    std::string err;
    EXPECT_TRUE(cdhParseLine(l, &r, &err)) << l << ": " << err;
    rows.push_back(r);
  }
  return rows;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Policy messages go to the proxy's handler.
void qmDispatch(IpcEntity* e, IpcConn* c, IpcMsg* m, void* u) {
  const xui32 mid = (m->mHead.mMsgID >> 8) & 0xFFFFu;
  if (mid == 0x950Eu || mid == 0x950Fu) torqQmMsgHandler(e, c, m, u);
}

// Call-manager events go to the fixture's recorder and to the proxy.
void sFwd(SipCallId callId, SipCallEvt evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* text, xui32 len) {
  calltest::callEvtFn(callId, evt, msgId, pTpInfo, text, len);
  torqCallEvtRcvHdlr(callId, evt, msgId, pTpInfo, text, len);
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
    sKids = new shmtest::Children;
    for (auto& p : sPipes) p = new shmtest::Pipe;
    ASSERT_TRUE(sSite->start({{"NRCM", kNrcm, 1}, {"QMIM", kQmim, 1}, {"LCDH", kLcdh, 1}, {"CDRM", kCdrm, 1}},
                             "shmkey CSCF_SYS_PARAM_SHMKEY " + std::to_string(sysKey) + "\n" +
                                 cctest::segKeys(failKey, ovldKey)));
    cctest::forkBuilder(sKids, sPipes[0], sPipes[1], rowsOf(kSysRows), [](T_SysParaShm*) {});
    cctest::forkFailBuilder(sKids, sPipes[2], sPipes[3], rowsOf(kFailRows), [](T_FailCodeShm*) {});
    for (int i : {0, 2}) {
      cctest::BuildReport rep = {0, nullptr};
      ASSERT_TRUE(sPipes[i]->mRecv(&rep, sizeof(rep)));
      ASSERT_EQ(rep.mOk, 1);
    }
    ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
    ASSERT_EQ(ccInitFailCodeShm(nullptr, nullptr, uFalse), uTrue);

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
    IpcMsgHandler row = {"NRC", CSCF_rsTran, bcmNrcMsgHandler, nullptr};
    ipcRegMsgHandler(&row, sSite->mIpc);
    ipcSetUnknownMsgMon(qmDispatch);
  }
  static void TearDownTestSuite() {
    cctest::dropReader();
    for (int i : {1, 3}) sPipes[i]->mSendByte('x');
    delete sKids;
    for (auto& p : sPipes) delete p;
    delete sNrcm;
    delete sQmim;
    delete sCdrm;
    delete sSite;
    delete sDir;
    delete sKeys;
  }

  void SetUp() override {
    calltest::CallFixture::SetUp();
    SipCallEntity::sInstance->mCallEvtHandler = sFwd;
    mF = bcmTestFrame();
    mF->mInstID = 0;
    mF->mBlkID = standintest::kTorq;
    mF->mMyIpcID.ipcid_s.mHostID = 1;
    mF->mMyIpcID.ipcid_s.mBlkID = standintest::kTorq;
    mF->mMyIpcID.ipcid_s.mInstID = 0;
    mF->mMyPhyID.value = ipcPhIDOf(mF->mMyIpcID).value;
    g_TorqMain.mCDRM = kCdrm;
    g_TorqMain.mQMIM = kQmim;
    g_TorqMain.mUseAlg[0] = '\0';
    snprintf(mF->mMyIP, sizeof(mF->mMyIP), "%s", kMyIP);
    snprintf(mF->mMyIP4URI, sizeof(mF->mMyIP4URI), "%s", kMyIP);
    mF->mMyIPVer = ipVer_v4;
    mF->mMyOrigPort = 5060;
    mF->mMyTermPort = 5062;
    mF->mSysType = SysType_pcscf;
    mF->mSetClust(0, kClust, haStatus_ACTIVE);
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
  static std::vector<std::string> mCdrTypes(BcmBcsmId ctxId, size_t n) {
    std::vector<std::string> got;
    char ctx[32];
    snprintf(ctx, sizeof(ctx), "ctx=%016lX", static_cast<unsigned long>(ctxId));
    sSite->run([&] {
      got.clear();
      for (const std::string& l : sCdrm->with("cdr "))
        if (has(l, std::string(ctx) + " ")) got.push_back(standintest::field(l, "type"));
      return got.size() >= n;
    }, 5000);
    return got;
  }
  // qmim's received messages of a name so far.
  static size_t mQmimGot(const std::string& name) { return sQmim->with("got " + name + " ").size(); }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mStoreKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  BcmBcsmId mBindId = 0;
  std::string mUeInvite, mUeCallId, mHopInvite;
  SipCallId mUeLeg = 0;

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sNrcm;
  static scfgtest::ToolProc* sQmim;
  static scfgtest::ToolProc* sCdrm;
  static std::string sQmimRecord, sCdrmRecord;
  static shmtest::KeyGuard* sKeys;
  static shmtest::Children* sKids;
  static shmtest::Pipe* sPipes[4];
};

standintest::Site* TorqOrigCall::sSite = nullptr;
scfgtest::TempDir* TorqOrigCall::sDir = nullptr;
scfgtest::ToolProc* TorqOrigCall::sNrcm = nullptr;
scfgtest::ToolProc* TorqOrigCall::sQmim = nullptr;
scfgtest::ToolProc* TorqOrigCall::sCdrm = nullptr;
std::string TorqOrigCall::sQmimRecord;
std::string TorqOrigCall::sCdrmRecord;
shmtest::KeyGuard* TorqOrigCall::sKeys = nullptr;
shmtest::Children* TorqOrigCall::sKids = nullptr;
shmtest::Pipe* TorqOrigCall::sPipes[4] = {nullptr, nullptr, nullptr, nullptr};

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

}  // namespace
