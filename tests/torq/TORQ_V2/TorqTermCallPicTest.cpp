// The terminating call handlers on the call manager of the harness's
// relay-mode stack: the network's INVITE and the UE's answers are texts
// pushed into the stack, what the proxy sends is read from the harness's
// recorder. This process is TORQ/0 in cluster 1 with a private store; the
// charging block (cdrm) and the policy block (qmim) are real processes on
// the one-host site; the system-parameter and failure-code segments are
// built by the cdh loader in forked children.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmTestFrame.h"
#include "BcmUtilConv.h"
#include "CcFailCodeShm.h"
#include "CcSysParaShm.h"
#include "CscfComTestUtil.h"
#include "IpcUtil.h"
#include "SipCallTestUtil.h"
#include "StandinSiteUtil.h"
#include "TorqCallDrive.h"
#include "TorqCallIf.h"
#include "TorqCallLib.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "TorqPicTbl.h"
#include "TorqQmIf.h"
#include "TorqSipMsg.h"
#include "TorqTestStore.h"

namespace {

using sippeer::lastSent;
using sippeer::lastSentCall;
using sippeer::PeerDialog;
using sippeer::response;
using sippeer::value;
using sippeer::values;
using torqcalltest::commanded;
using torqcalltest::countComesTo;
using torqcalltest::has;
using torqcalltest::policyAccepted;
using torqcalltest::qmimOn;
using torqcalltest::setSysInfo;

constexpr xui8 kClust = standintest::kCluster;
constexpr xBlockID kCdrm = 44;
constexpr xBlockID kQmim = 40;
constexpr xBlockID kLcdh = 6;
// The call id of the fixture's own requests to qmim: no context has it.
constexpr xui64 kSettleId = 0x01010000000000FFull;
const char kMyIP[] = "198.51.100.1";

const std::vector<std::string> kSysRows = {
    "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=198.51.100.1 C_PORT=5060 C_SYSTEM_DOMAIN=pcscf.ims.test "
    "C_IPSEC_PORT=5062",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_useQos C_VALUE=no",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_use100Reinvite C_VALUE=no",
};
const std::vector<std::string> kFailRows = {
    "FAIL_CODE C_FAIL_CODE=FC_temp_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_called_barring C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_403_Forbidden",
    "FAIL_CODE C_FAIL_CODE=FC_protocol_error_unspecified C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_no_alert C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_408_Request_Timeout",
    "FAIL_CODE C_FAIL_CODE=FC_no_answer C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_408_Request_Timeout",
    "FAIL_CODE C_FAIL_CODE=FC_resource_unavailable C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_bearer_not_presently_avail C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_503_Service_Unavailable",
    "FAIL_CODE C_FAIL_CODE=FC_normal_release C_Q850_CAUSE=CS_NORMAL_RELEASE",
    "Q850_CAUSE C_Q850_CAUSE=CS_NORMAL_RELEASE C_FAIL_CODE=FC_normal_release",
    "Q850_CAUSE C_Q850_CAUSE=CS_USER_BUSY C_FAIL_CODE=FC_called_busy C_SIP_STATUS_CODE=486",
    "SIP_STATUS_CODE C_SIP_STATUS_CODE=SC_486_Busy_Here C_FAIL_CODE=FC_called_busy C_Q850_CAUSE=17",
    "SIP_STATUS_CODE C_SIP_STATUS_CODE=SC_487_Request_Terminated C_FAIL_CODE=FC_temp_fail C_Q850_CAUSE=16",
};

// Every IPC message is kept by the site (its waits use them); policy
// messages then go to the proxy's handler.
void dispatch(IpcEntity* e, IpcConn* c, IpcMsg* m, void* u) {
  standintest::keep(e, c, m, u);
  const xui32 cls = (m->mHead.mMsgID >> 8) & 0xFFFFu;
  if (cls == 0x950Eu || cls == 0x950Fu) torqQmMsgHandler(e, c, m, u);
}

const char kOffer[] =
    "v=0\r\no=net 1 1 IN IP4 203.0.113.9\r\ns=-\r\nc=IN IP4 203.0.113.9\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\n";
const char kAnswer[] =
    "v=0\r\no=ue 1 1 IN IP4 192.0.2.7\r\ns=-\r\nc=IN IP4 192.0.2.7\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\n";

class TorqTermCall : public calltest::CallFixture {
 protected:
  static void SetUpTestSuite() {
    sipHarnessWorld();
    sKeys = new shmtest::KeyGuard;
    const key_t sysKey = sKeys->mNew(), failKey = sKeys->mNew(), ovldKey = sKeys->mNew();
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sCdrm = new scfgtest::ToolProc;
    sQmim = new scfgtest::ToolProc;
    sSegs = new torqcalltest::SuiteSegments;
    ASSERT_TRUE(sSite->start({{"CDRM", kCdrm, 1}, {"QMIM", kQmim, 1}, {"LCDH", kLcdh, 1}},
                             "shmkey CSCF_SYS_PARAM_SHMKEY " + std::to_string(sysKey) + "\n" +
                                 cctest::segKeys(failKey, ovldKey)));
    ASSERT_NO_FATAL_FAILURE(sSegs->mBuild(kSysRows, kFailRows));
    sCdrmRecord = sDir->file("cdrm.rec");
    ASSERT_TRUE(
        sCdrm->start(CDRM_PATH, {"-k", sSite->key(), "-b", "CDRM", "-i", "0", "-r", sCdrmRecord}, "cdrm ready"));
    ASSERT_TRUE(sSite->reach(kCdrm, 0));
    sQmimRecord = sDir->file("qmim.rec");
    const std::string rules = sDir->write("qmim.rules", "# defaults only\n");
    ASSERT_TRUE(sQmim->start(QMIM_PATH, {"-k", sSite->key(), "-r", sQmimRecord, "-f", rules}, "qmim ready"));
    ASSERT_TRUE(sSite->reach(kQmim, 0));
    ipcSetUnknownMsgMon(dispatch);
    // One answered request first: the relay channel of a fresh stand-in
    // can still be re-established after the probe, and a message sent then
    // is lost.
    bool answered = false;
    for (int i = 0; i < 3 && !answered; ++i) answered = qmimRoundTrip();
    ASSERT_TRUE(answered);
  }
  // One session termination request of this process to any instance of
  // qmim and its answer (numbered from the proxy's counter: qmim checks
  // that one process's requests go up; no case gives qmim a rule for this
  // answer). It travels behind everything the proxy sent qmim before, and
  // qmim records a message before it answers it: once the answer is here,
  // every earlier request is in qmim's record and every earlier answer of
  // qmim has reached the proxy's handler, which finds no call of its id.
  static bool qmimRoundTrip() {
    size_t from = standintest::inbox().size();
    std::string body(sizeof(CSCF_rqRxSessionTerminationStruct), '\0');
    standintest::put(&body, 0, 8, kSettleId);
    if (sSite->send(CSCF_rqRxSessionTermination, standintest::vc(standintest::kTorq, 0),
                    standintest::vc(kQmim, 255), torqQmNextSeq(), body) < 0)
      return false;
    return sSite->next(CSCF_rsRxSessionTermination, &from, 3000) != nullptr;
  }
  // The same for cdrm, which answers nothing: a message of an id it does
  // not take, to the address the proxy sends its records to, is in cdrm's
  // record once every record sent before it is.
  static bool cdrmRoundTrip() {
    static xui32 sSeq = 0;
    const xui32 seq = ++sSeq;
    IpcAddrID to;
    to.value = ipcPhAddr(1, kCdrm, 0).value;
    if (sSite->send(0x01950001, standintest::vc(standintest::kTorq, 0), to, seq, "settle") < 0) return false;
    const std::string line = "in msg seq=" + std::to_string(seq) + " ";
    return sSite->run([&] { return !torqcalltest::recordLines(sCdrmRecord, line).empty(); });
  }
  static void TearDownTestSuite() {
    delete sSegs;
    delete sCdrm;
    delete sQmim;
    delete sSite;
    delete sDir;
    delete sKeys;
  }

  void SetUp() override {
    // What earlier cases sent the stand-ins has arrived, and what qmim
    // answered them has been handled, before this case's store exists: a
    // late answer would otherwise reach this case's call of the same
    // context id, a late record count as this case's.
    ASSERT_TRUE(qmimRoundTrip());
    ASSERT_TRUE(cdrmRoundTrip());
    calltest::CallFixture::SetUp();
    SipCallEntity::sInstance->mCallEvtHandler = torqcalltest::forwardCallEvt;
    mF = bcmTestFrame();
    mF->mSipEntity = mE;
    torqcalltest::frameAsTorq(mF, kMyIP);
    g_TorqMain.mCDRM = kCdrm;
    g_TorqMain.mQMIM = kQmim;
    torqTestStoreParam(&mParam, static_cast<xui32>(mStoreKeys.mNew()), 4, 4, 2, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_call, g_CallPicFunc, TORQ_CALL_PIC_NUM), uTrue);
    setQos(false);
    // The registered UE the network's INVITE is for.
    ASSERT_EQ(torqAllocBindCtx(kClust, 0, &mBind), uTrue);
    mBindId = mBind->mBindId;
    snprintf(mBind->mPrid, sizeof(mBind->mPrid), "%s", "alice@ims.example.net");
    snprintf(mBind->mContact, sizeof(mBind->mContact), "%s", "<sip:alice@192.0.2.7:5070>");
    bcmUtilSetSipAddress(&mBind->mRmtAddr, "192.0.2.7", 5070, ipVer_v4);
    mBind->mBindState = bcmPRegState_Registered;
    char path[TORQ_URI_BUFF_LEN] = {0};
    torqUtilMakePath(mBindId, path, sipHostType_IPv4, uFalse);
    mPath = path;
    g_sipHarnessRelayed.clear();
  }
  void TearDown() override {
    // Calls a failing case left go first (their contexts with them).
    for (BcmBcsmId id : mCtxIds) {
      BcmPCallCTX_* c = nullptr;
      if (torqFindCallCtx(id, &c) == uTrue) torqCallClear(c);
    }
    if (mBind != nullptr && mBind->mUsed == uTrue) torqFreeBindCtx(mBind);
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    g_TorqMain.mCDRM = 0;
    g_TorqMain.mQMIM = 0;
    // What a case switched on goes off again, also when it failed first.
    EXPECT_TRUE(commanded(sQmim, "rules clear"));
    setQos(false);
    setSysInfo(systemInfoType_use100Reinvite, false);
    mF->mSipEntity = nullptr;
    bcmTestFrame();
    calltest::CallFixture::TearDown();
  }

  static void setQos(bool on) { setSysInfo(systemInfoType_useQos, on); }
  static bool until(const std::function<bool()>& pred, int ms = 5000) { return sSite->run(pred, ms); }

  // The network's INVITE for the UE (Route: the binding's Path entry
  // unless route is given).
  std::string netInvite(const std::string& extra = "", const std::string& route = "",
                        const std::string& reqUri = "sip:alice@192.0.2.7:5070", bool sdp = true,
                        const std::string& callId = "net-call-1@203.0.113.5") {
    const std::string body = sdp ? kOffer : "";
    return "INVITE " + reqUri +
           " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 203.0.113.5:5060;branch=z9hG4bK-net-" +
           std::to_string(std::hash<std::string>()(callId + extra + route + reqUri)) +
           "\r\n"
           "Max-Forwards: 69\r\n"
           "Route: " +
           (route.empty() ? mPath : route) +
           "\r\n"
           "Record-Route: <sip:scscf.home:5060;lr>\r\n"
           "From: <sip:bob@ims.example.net>;tag=nettag\r\n"
           "To: <sip:alice@ims.example.net>\r\n"
           "Call-ID: " +
           callId +
           "\r\n"
           "CSeq: 1 INVITE\r\n"
           "Contact: <sip:bob@203.0.113.9:5060>\r\n"
           "P-Asserted-Identity: <sip:bob@ims.example.net>\r\n"
           "P-Charging-Vector: icid-value=\"icid-net-1\"\r\n"
           "P-Charging-Function-Addresses: ccf=192.0.2.99\r\n" +
           extra + (sdp ? "Content-Type: application/sdp\r\n" : "") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  // Pushes the network's INVITE; the call context it made (null when none
  // is left).
  BcmPCallCTX_* mIncoming(const std::string& invite) {
    // A call freed by driven time may go before qmim's answer to its
    // session's end came: that answer, or a late record, must not be taken
    // for this call's, which may have the same context id.
    EXPECT_TRUE(qmimRoundTrip());
    EXPECT_TRUE(cdrmRoundTrip());
    mNetInvite = invite;
    mCdrBase = cdrLines().size();
    g_sipHarnessRelayed.clear();
    const size_t before = calltest::CallModel::sGet().mEvents.size();
    EXPECT_EQ(push(invite), sipRtn_OK);
    mCtxId = 0;
    const std::vector<calltest::EvtRec>& ev = calltest::CallModel::sGet().mEvents;
    for (size_t i = before; i < ev.size() && mCtxId == 0; ++i) {
      void* user = nullptr;
      if (ev[i].mEvt.evtId == sipCallEvtId_Initiated && sipCallGetUserPtr(ev[i].mCallId, &user) == sipRtn_OK)
        mCtxId = static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(user));
    }
    if (mCtxId != 0) mCtxIds.push_back(mCtxId);
    mToUE = lastSent("INVITE ");
    return mCall();
  }
  // The context of the last network INVITE while it exists, else null.
  BcmPCallCTX_* mCall() {
    BcmPCallCTX_* c = nullptr;
    return mCtxId != 0 && torqFindCallCtx(mCtxId, &c) == uTrue ? c : nullptr;
  }
  xui32 mCallsHeld() { return mStore->mCallCtxMgr->mGetHoldEleNum(kClust); }
  // The UE answers the INVITE it got with statusText.
  void mUE(const std::string& statusText, const std::string& extra = "", const std::string& body = "") {
    const std::string& inv = mToUE;
    ASSERT_FALSE(inv.empty());
    ASSERT_EQ(push(response(inv, statusText, "uetag",
                            "Contact: <sip:alice@192.0.2.7:5070>\r\n" + extra +
                                (body.empty() ? "" : "Content-Type: application/sdp\r\n"),
                            true, body)),
              sipRtn_OK);
  }
  // The network's ACK of a final error answer (same branch as the INVITE).
  void mNetAckError(const std::string& rsp) { mAckFailure(mNetInvite, rsp); }
  // The ACK to a failure answer rsp of the INVITE text invite (its branch,
  // From, Call-ID and number, the answer's To).
  void mAckFailure(const std::string& invite, const std::string& rsp) {
    std::string ack = "ACK " + sippeer::startLine(invite).substr(7);
    ack = ack.substr(0, ack.find(" SIP/2.0")) + " SIP/2.0\r\nVia: " + value(invite, "Via") +
          "\r\nMax-Forwards: 70\r\nFrom: " + value(invite, "From") + "\r\nTo: " + value(rsp, "To") +
          "\r\nCall-ID: " + value(invite, "Call-ID") + "\r\nCSeq: " + std::to_string(sippeer::cseqOf(invite)) +
          " ACK\r\nContent-Length: 0\r\n\r\n";
    ASSERT_EQ(push(ack), sipRtn_OK);
  }
  // The network's CANCEL of mNetInvite.
  std::string mNetCancel() {
    const std::string sl = sippeer::startLine(mNetInvite);
    const std::string uri = sl.substr(7, sl.find(" SIP/2.0") - 7);
    return "CANCEL " + uri + " SIP/2.0\r\nVia: " + value(mNetInvite, "Via") + "\r\nMax-Forwards: 70\r\nRoute: " +
           value(mNetInvite, "Route") + "\r\nFrom: " + value(mNetInvite, "From") + "\r\nTo: " +
           value(mNetInvite, "To") + "\r\nCall-ID: " + value(mNetInvite, "Call-ID") +
           "\r\nCSeq: 1 CANCEL\r\nContent-Length: 0\r\n\r\n";
  }
  // Raises a call event on the call machine for leg's call.
  void mRaise(BcmPCallCTX_* c, BcmEvtId id, B_legType leg) {
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_SipCall_Chosen;
    info.u.mSipCall.mCallId = c->mLegId[leg];
    BcmBcsm* b = mF->mBcsm[BCSM_TYPE_call];
    ASSERT_EQ(b->mSetEvent(c, id, &info), uTrue);
    b->mProcPic();
  }
  // The UE's side of the dialog (it answered the INVITE it got).
  PeerDialog mUEDialog() { return PeerDialog::sAnswering(mToUE, "uetag"); }
  // The network's side (it sent mNetInvite and received rsp); its
  // requests reach this node through the S-CSCF, which took its own Route
  // entry off.
  PeerDialog mNetDialog(const std::string& rsp) {
    PeerDialog d = PeerDialog::sAsking(mNetInvite, rsp, 1);
    d.mVia = "SIP/2.0/UDP 203.0.113.5:5060";
    d.mRoute.erase(std::remove_if(d.mRoute.begin(), d.mRoute.end(),
                                  [](const std::string& r) { return !has(r, kMyIP); }),
                   d.mRoute.end());
    return d;
  }
  // A confirmed call: INVITE, the UE's 180 and 200, the network's ACK.
  BcmPCallCTX_* mConfirmed(PeerDialog* pNet, const std::string& extra = "") {
    BcmPCallCTX_* c = mIncoming(netInvite(extra));
    EXPECT_NE(c, nullptr);
    mUE("180 Ringing");
    mUE("200 OK", "", kAnswer);
    const std::string ok = lastSent("SIP/2.0 200");
    EXPECT_FALSE(ok.empty());
    *pNet = mNetDialog(ok);
    EXPECT_EQ(push(pNet->mRequest("ACK", "", 1)), sipRtn_OK);
    return c;
  }
  // The UE answers the INVITE it got with 200 and its SDP; once the 200
  // reached the network (after the policy answer when QoS is on) the
  // network acknowledges it. *pNet: the network's side of the dialog.
  // Fails fatally when the 200 or the ACK does not pass: call it under
  // ASSERT_NO_FATAL_FAILURE.
  void mAnsweredAndAcked(PeerDialog* pNet) {
    mUE("200 OK", "", kAnswer);
    ASSERT_TRUE(until([] { return !lastSent("SIP/2.0 200").empty(); }));
    *pNet = mNetDialog(lastSent("SIP/2.0 200"));
    ASSERT_EQ(push(pNet->mRequest("ACK", "", 1)), sipRtn_OK);
  }
  // A hang-up with the BYE text bye (of either side): the other side
  // answers the relayed BYE with 200 and the driven time ends the legs'
  // transactions. Fails fatally when the BYE is refused or not relayed:
  // call it under ASSERT_NO_FATAL_FAILURE.
  void mHangUp(const std::string& bye) {
    g_sipHarnessRelayed.clear();
    ASSERT_EQ(push(bye), sipRtn_OK);
    const std::string relayed = lastSent("BYE ");
    ASSERT_FALSE(relayed.empty());
    ASSERT_EQ(push(response(relayed, "200 OK", "", "", false)), sipRtn_OK);
    sipHarnessAdvanceMs(40000);
  }

  // cdrm's records so far, and a wait for n of them.
  static std::vector<std::string> cdrLines() { return torqcalltest::recordLines(sCdrmRecord, "in CSCF_nfChargingInfo "); }
  static std::vector<std::string> cdrLinesAtLeast(size_t n) {
    std::vector<std::string> got;
    sSite->run([&] {
      got = cdrLines();
      return got.size() >= n;
    }, 5000);
    return got;
  }
  // The record types of a call (by its context id), in order.
  std::vector<std::string> cdrTypes(BcmBcsmId ctxId, size_t atLeast) {
    std::vector<std::string> types;
    char id[32];
    snprintf(id, sizeof(id), "%016lX", static_cast<unsigned long>(ctxId));
    sSite->run([&] {
      types.clear();
      const std::vector<std::string> lines = cdrLines();
      for (size_t i = mCdrBase; i < lines.size(); ++i)
        if (standintest::field(lines[i], "mCtxId") == id)
          types.push_back(standintest::field(lines[i], "mCallTicketType"));
      return types.size() >= atLeast;
    }, 5000);
    // Anything more would have come with the ones waited for.
    return types;
  }
  static std::string lastCdr(const std::string& field) {
    std::vector<std::string> l = cdrLines();
    return l.empty() ? "" : standintest::field(l.back(), field);
  }
  // What was relayed to the UE (toUE) or to the network since the last
  // clear: a request by its Request-URI, a response by the asker's Via.
  static std::vector<std::string> sentTo(const std::string& prefix, bool toUE) {
    std::vector<std::string> got;
    for (const std::string& t : sippeer::sent(prefix)) {
      const std::string where = sippeer::status(t) != 0 ? value(t, "Via") : sippeer::startLine(t);
      if (has(where, "192.0.2.7:5070") == toUE) got.push_back(t);
    }
    return got;
  }
  static std::string lastTo(const std::string& prefix, bool toUE) {
    const std::vector<std::string> got = sentTo(prefix, toUE);
    return got.empty() ? "" : got.back();
  }
  // qmim's records that start with prefix, less those of the round trips.
  static std::vector<std::string> qmimLines(const std::string& prefix) {
    std::vector<std::string> out;
    char settle[32];
    snprintf(settle, sizeof(settle), " mCallId=%016llX ", static_cast<unsigned long long>(kSettleId));
    for (const std::string& l : torqcalltest::recordLines(sQmimRecord, prefix))
      if (l.find(settle) == std::string::npos) out.push_back(l);
    return out;
  }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mStoreKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  BcmPBindCTX_* mBind = nullptr;
  BcmBcsmId mBindId = 0;
  std::string mPath;
  std::string mNetInvite;
  std::string mToUE;  // the INVITE the UE got
  BcmBcsmId mCtxId = 0;
  size_t mCdrBase = 0;  // records before the last network INVITE
  std::vector<BcmBcsmId> mCtxIds;

  static shmtest::KeyGuard* sKeys;
  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sCdrm;
  static scfgtest::ToolProc* sQmim;
  static torqcalltest::SuiteSegments* sSegs;
  static std::string sCdrmRecord;
  static std::string sQmimRecord;
};
shmtest::KeyGuard* TorqTermCall::sKeys = nullptr;
standintest::Site* TorqTermCall::sSite = nullptr;
scfgtest::TempDir* TorqTermCall::sDir = nullptr;
scfgtest::ToolProc* TorqTermCall::sCdrm = nullptr;
scfgtest::ToolProc* TorqTermCall::sQmim = nullptr;
torqcalltest::SuiteSegments* TorqTermCall::sSegs = nullptr;
std::string TorqTermCall::sCdrmRecord;
std::string TorqTermCall::sQmimRecord;

// A plain call to the registered UE found by the Route token: the UE gets
// the INVITE with this node's Record-Route (originating port) first, no own
// Route and no charging headers; the network gets 180 and 200 with the
// Record-Route at the terminating port; the UE's BYE ends both legs with
// ATTEMPT, START and STOP records of a terminating call.
TEST_F(TorqTermCall, PlainCallToRegisteredUE) {
  BcmPCallCTX_* c = mIncoming(netInvite("Privacy: none\r\n"));
  ASSERT_NE(c, nullptr);
  const BcmBcsmId ctxId = c->mBcsm.mCtxId;
  EXPECT_EQ(c->mBcsm.mBcsmPic, BCSM_PIC_T_SendCall);
  EXPECT_EQ(c->mUserBindId, mBindId);
  EXPECT_EQ(mBind->mCallBcsm, ctxId);
  EXPECT_STREQ(c->mSubsId, "alice@ims.example.net");
  EXPECT_STREQ(c->mICID, "icid-net-1");
  EXPECT_EQ(c->mFlags.mRecvOffer, 1u);
  const std::string toUE = lastSent("INVITE ");
  ASSERT_FALSE(toUE.empty());
  EXPECT_EQ(sippeer::startLine(toUE), "INVITE sip:alice@192.0.2.7:5070 SIP/2.0");
  const std::vector<std::string> rr = values(toUE, "Record-Route");
  ASSERT_FALSE(rr.empty()) << toUE;
  EXPECT_TRUE(has(rr[0], std::string("@") + kMyIP + ":5060;lr>")) << rr[0];
  EXPECT_FALSE(has(toUE, "Route: " + mPath)) << toUE;
  EXPECT_FALSE(has(toUE, "P-Charging-Vector")) << toUE;
  EXPECT_FALSE(has(toUE, "P-Charging-Function-Addresses")) << toUE;
  EXPECT_TRUE(has(toUE, "P-Asserted-Identity: <sip:bob@ims.example.net>")) << toUE;
  const SipHarnessTextCall* out = lastSentCall("INVITE ");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->mTpInfo.mProtocol, sipProtocol_udp);
  EXPECT_EQ(out->mTpInfo.mRemoteAddr.mPort, 5070);

  mUE("180 Ringing");
  const std::string ringing = lastSent("SIP/2.0 180");
  ASSERT_FALSE(ringing.empty());
  EXPECT_TRUE(has(value(ringing, "Record-Route"), std::string("@") + kMyIP + ":5062;lr>")) << ringing;
  EXPECT_EQ(c->mBcsm.mBcsmPic, BCSM_PIC_T_Alerting);
  mUE("200 OK", "", kAnswer);
  const std::string ok = lastSent("SIP/2.0 200");
  ASSERT_FALSE(ok.empty());
  EXPECT_TRUE(has(value(ok, "Record-Route"), std::string("@") + kMyIP + ":5062;lr>")) << ok;
  EXPECT_EQ(c->mBcsm.mBcsmPic, BCSM_PIC_T_Active);
  PeerDialog net = mNetDialog(ok);
  g_sipHarnessRelayed.clear();
  const std::string netAck = net.mRequest("ACK", "", 1);
  ASSERT_EQ(push(netAck), sipRtn_OK);
  EXPECT_FALSE(lastSent("ACK ").empty()) << netAck;
  EXPECT_EQ(c->mFlags.mIsINVAcked, 1u);

  // The UE hangs up; the network answers the relayed BYE.
  PeerDialog ue = mUEDialog();
  const std::string ueBye = ue.mRequest("BYE");
  ASSERT_EQ(push(ueBye), sipRtn_OK) << ueBye;
  const std::string bye = lastSent("BYE ");
  ASSERT_FALSE(bye.empty());
  ASSERT_EQ(push(response(bye, "200 OK", "", "", false)), sipRtn_OK);
  EXPECT_FALSE(lastSent("SIP/2.0 200").empty());
  sipHarnessAdvanceMs(40000);  // the legs' transactions end
  EXPECT_EQ(mCallsHeld(), 0u);
  const std::vector<std::string> types = cdrTypes(ctxId, 3);
  EXPECT_EQ(types, (std::vector<std::string>{"5", "2", "4"})) << (cdrLines().empty() ? "" : cdrLines().back());
  EXPECT_EQ(lastCdr("mCallDir"), "1");
  EXPECT_EQ(lastCdr("mQ850Cause"), "16");
}

// Refusals of the set-up: the network gets the cause's status, the UE
// nothing; once the network acknowledged, the context is gone with an
// ATTEMPT and a CANCEL record. A cause whose failure-code row is missing
// has no status of its own: the INVITE is answered 500.
TEST_F(TorqTermCall, SetupRefusalsAnswerTheNetwork) {
  struct Case {
    const char* mWhat;
    std::string mExtra;
    std::string mReqUri;
    bool mDropBind;
    bool mDropRow;
    const char* mStatus;
  } cases[] = {
      {"binding gone", "", "sip:alice@192.0.2.7:5070", true, false, "403 "},
      {"Session-Expires below Min-SE", "Supported: timer\r\nSession-Expires: 60\r\n", "sip:alice@192.0.2.7:5070",
       false, false, "422 "},
      {"tls in the Request-URI", "", "sip:alice@192.0.2.7:5070;transport=tls", false, false, "500 "},
      {"failure-code row missing", "", "sip:alice@192.0.2.7:5070", true, true, "500 "},
  };
  const R_CSCF_FAIL_CODE* row = cscfDHGetFailCode(FC_called_barring);
  ASSERT_NE(row, nullptr);
  R_CSCF_FAIL_CODE barring = *row;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    if (c.mDropBind) torqFreeBindCtx(mBind);
    if (c.mDropRow) {
      ASSERT_EQ(cscfDHDelFailCode(FC_called_barring), uTrue);
    }
    BcmPCallCTX_* call = mIncoming(netInvite(c.mExtra, "", c.mReqUri, true, "refusal-" + std::to_string(++n) + "@203.0.113.5"));
    if (cscfDHGetFailCode(FC_called_barring) == nullptr) {
      ASSERT_EQ(cscfDHSetFailCode(&barring), uTrue);
    }
    EXPECT_TRUE(lastSent("INVITE ").empty()) << "nothing reached the UE";
    const std::string rsp = lastSent("SIP/2.0 " + std::string(c.mStatus));
    ASSERT_FALSE(rsp.empty()) << sippeer::sent().size();
    ASSERT_NE(call, nullptr) << "kept until the network acknowledged";
    const BcmBcsmId ctxId = call->mBcsm.mCtxId;
    mNetAckError(rsp);
    EXPECT_EQ(mCall(), nullptr);
    EXPECT_EQ(cdrTypes(ctxId, 2), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(lastCdr("mCallDir"), "1");
    if (mBind->mUsed != uTrue) {
      ASSERT_EQ(torqAllocBindCtx(kClust, 0, &mBind), uTrue);
      mBindId = mBind->mBindId;
      snprintf(mBind->mContact, sizeof(mBind->mContact), "%s", "<sip:alice@192.0.2.7:5070>");
      char path[TORQ_URI_BUFF_LEN] = {0};
      torqUtilMakePath(mBindId, path, sipHostType_IPv4, uFalse);
      mPath = path;
    }
  }
  EXPECT_EQ(mCallsHeld(), 0u);
}

// How the INVITE reaches the UE: a Privacy other than "none" strips every
// P-Asserted-Identity; the registered contact decides the transport
// whatever the Request-URI says; a protected binding is reached from this
// node's protected client port to the UE's protected server port.
TEST_F(TorqTermCall, InviteTowardsTheUEFollowsTheBinding) {
  struct Case {
    const char* mWhat;
    const char* mContact;
    bool mProtected;
    std::string mExtra;
    SipProtocol mProto;
    xui16 mLocalPort;
    xui16 mRemotePort;
    bool mPai;
  } cases[] = {
      {"privacy id", "<sip:alice@192.0.2.7:5070>", false,
       "Privacy: id\r\nP-Asserted-Identity: <tel:+15550100>\r\n", sipProtocol_udp, 5062, 5070, false},
      {"sips contact", "<sips:alice@192.0.2.7:5071>", false, "", sipProtocol_tls, 5062, 5070, true},
      {"tls contact parameter", "<sip:alice@192.0.2.7:5070;transport=tls>", false, "", sipProtocol_tls, 5062, 5070,
       true},
      {"tcp contact", "<sip:alice@192.0.2.7:5070;transport=tcp>", false, "", sipProtocol_tcp, 5062, 5070, true},
      {"protected binding", "<sip:alice@192.0.2.7:5070>", true, "", sipProtocol_udp, 5066, 5064, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    snprintf(mBind->mContact, sizeof(mBind->mContact), "%s", c.mContact);
    mBind->mIPSecState = c.mProtected ? secState_PROTECTED : secState_UNPROTECTED;
    mBind->mClient.mParm.mPort_s = 5064;
    mBind->mServer.mParm.mPort_c = 5066;
    BcmPCallCTX_* call =
        mIncoming(netInvite(c.mExtra, "", "sip:alice@192.0.2.7:5070", true, "via-" + std::to_string(++n) + "@x"));
    ASSERT_NE(call, nullptr);
    const SipHarnessTextCall* out = lastSentCall("INVITE ");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(call->mOgtTrpt, c.mProto);
    EXPECT_EQ(out->mTpInfo.mProtocol, c.mProto);
    EXPECT_STREQ(out->mTpInfo.mRemoteAddr.mHost.mValue, "192.0.2.7");
    EXPECT_EQ(out->mTpInfo.mRemoteAddr.mPort, c.mRemotePort);
    EXPECT_EQ(out->mTpInfo.mLocalAddr.mPort, c.mLocalPort);
    EXPECT_EQ(has(out->mText, "P-Asserted-Identity"), c.mPai) << out->mText;
    torqCallClear(call);
  }
}

// The UE's refusal reaches the network with the UE's cause: a Reason's
// Q.850 cause when there is one, else the status's own; one CANCEL record.
TEST_F(TorqTermCall, RejectByTheUEReachesTheNetwork) {
  struct Case {
    const char* mWhat;
    std::string mExtra;
    const char* mQ850;
  } cases[] = {
      {"with Reason", "Reason: Q.850;cause=21\r\n", "21"},
      {"without Reason", "", "17"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    BcmPCallCTX_* call =
        mIncoming(netInvite("", "", "sip:alice@192.0.2.7:5070", true, "busy-" + std::to_string(++n) + "@x"));
    ASSERT_NE(call, nullptr);
    const BcmBcsmId ctxId = call->mBcsm.mCtxId;
    mUE("486 Busy Here", c.mExtra);
    const std::string busy = lastSent("SIP/2.0 486");
    ASSERT_FALSE(busy.empty());
    mNetAckError(busy);
    sipHarnessAdvanceMs(40000);
    EXPECT_EQ(mCall(), nullptr);
    EXPECT_EQ(cdrTypes(ctxId, 2), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(lastCdr("mQ850Cause"), c.mQ850);
    EXPECT_EQ(lastCdr("mSipStatusCode"), "486");
  }
}

// The network's CANCEL before the UE's final answer: the UE gets CANCEL;
// its 487 reaches the network; a 2xx crossing the CANCEL makes this node
// reject the network's INVITE with 487 and end the UE's leg with ACK and
// BYE. Either way one CANCEL record and nothing left.
TEST_F(TorqTermCall, CancelFromTheNetworkAndGlare) {
  for (bool glare : {false, true}) {
    SCOPED_TRACE(glare ? "glare" : "487");
    BcmPCallCTX_* call = mIncoming(
        netInvite("", "", "sip:alice@192.0.2.7:5070", true, std::string(glare ? "glare" : "cancel") + "@x"));
    ASSERT_NE(call, nullptr);
    const BcmBcsmId ctxId = call->mBcsm.mCtxId;
    mUE("180 Ringing");
    ASSERT_EQ(push(mNetCancel()), sipRtn_OK);
    EXPECT_EQ(call->mBcsm.mBcsmPic, BCSM_PIC_T_Abandon);
    EXPECT_EQ(call->mRelCauseInd.mQ850, CS_NORMAL_RELEASE);
    const std::string cancel = lastSent("CANCEL ");
    ASSERT_FALSE(cancel.empty());
    ASSERT_EQ(push(response(cancel, "200 OK", "uetag", "", false)), sipRtn_OK);
    if (glare) {
      mUE("200 OK", "", kAnswer);
      EXPECT_FALSE(lastSent("ACK ").empty());
      EXPECT_FALSE(lastSent("BYE ").empty());
      const std::string bye = lastSent("BYE ");
      ASSERT_EQ(push(response(bye, "200 OK", "", "", false)), sipRtn_OK);
    } else {
      mUE("487 Request Terminated");
    }
    const std::string term = lastSent("SIP/2.0 487");
    ASSERT_FALSE(term.empty());
    EXPECT_TRUE(has(value(term, "CSeq"), "INVITE")) << term;
    mNetAckError(term);
    sipHarnessAdvanceMs(40000);
    EXPECT_EQ(mCall(), nullptr);
    EXPECT_EQ(cdrTypes(ctxId, 2), (std::vector<std::string>{"5", "6"}));
  }
}

// The call manager's timers: no response from the UE drops its leg and
// answers the network 408 (no alert); no final answer cancels the UE's leg
// and answers 408 (no answer).
TEST_F(TorqTermCall, NoResponseAndNoAnswer) {
  struct Case {
    const char* mWhat;
    BcmEvtId mEvt;
    bool mRinging;
    B_failCode mFc;
    bool mCancelToUE;
  } cases[] = {
      {"no response", bcmCallEvtId_NoRespond, false, FC_no_alert, false},
      {"no answer", bcmCallEvtId_NoAnswer, true, FC_no_answer, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    BcmPCallCTX_* call =
        mIncoming(netInvite("", "", "sip:alice@192.0.2.7:5070", true, "timer-" + std::to_string(++n) + "@x"));
    ASSERT_NE(call, nullptr);
    if (c.mRinging) mUE("180 Ringing");
    mRaise(call, c.mEvt, LEG_TYPE_orig);
    EXPECT_EQ(call->mRelCauseInd.mFailCode, c.mFc);
    EXPECT_EQ(call->mBcsm.mBcsmPic, BCSM_PIC_T_Disconnect);
    const std::string rsp = lastSent("SIP/2.0 408");
    ASSERT_FALSE(rsp.empty());
    EXPECT_EQ(!lastSent("CANCEL ").empty(), c.mCancelToUE);
    if (c.mCancelToUE) {
      const std::string cancel = lastSent("CANCEL ");
      ASSERT_EQ(push(response(cancel, "200 OK", "uetag", "", false)), sipRtn_OK);
      mUE("487 Request Terminated");
    }
    mNetAckError(rsp);
    sipHarnessAdvanceMs(40000);
    EXPECT_EQ(mCall(), nullptr);
  }
}

// The operator's release of a confirmed call: BYE on both legs with the
// operator's cause, a STOP after the START, nothing left once both BYEs
// are answered.
TEST_F(TorqTermCall, OperatorReleaseOfAConfirmedCall) {
  PeerDialog net;
  BcmPCallCTX_* call = mConfirmed(&net);
  ASSERT_NE(call, nullptr);
  const BcmBcsmId ctxId = call->mBcsm.mCtxId;
  g_sipHarnessRelayed.clear();
  bcmSetFailCause(call, FC_temp_fail, causeLoc1_oam, uTrue);
  torqCallTerminate(call, bcmCallEvtId_ReleaseCallByOper);
  const std::vector<std::string> byes = sippeer::sent("BYE ");
  ASSERT_EQ(byes.size(), 2u);
  for (const std::string& b : byes) ASSERT_EQ(push(response(b, "200 OK", "", "", false)), sipRtn_OK);
  sipHarnessAdvanceMs(40000);
  EXPECT_EQ(mCall(), nullptr);
  EXPECT_EQ(cdrTypes(ctxId, 3), (std::vector<std::string>{"5", "2", "4"}));
}

// With policy in use the UE's 200 that answers the network's offer is held
// until the policy block authorized the session (owner 0: the UE's SDP is
// the answer); its START record goes with it. The policy block's abort then
// releases both legs with 503 and a STOP, and the session is ended before
// the context goes.
TEST_F(TorqTermCall, PolicyHoldsTheAnswerAndItsAbortReleasesTheCall) {
  setQos(true);
  const size_t auths = qmimLines("in CSCF_rqRxAuth").size();
  BcmPCallCTX_* call = mIncoming(netInvite("", "", "sip:alice@192.0.2.7:5070", true, "qos-1@x"));
  ASSERT_NE(call, nullptr);
  const BcmBcsmId ctxId = call->mBcsm.mCtxId;
  mUE("180 Ringing");
  mUE("200 OK", "", kAnswer);
  EXPECT_TRUE(lastSent("SIP/2.0 200").empty()) << "held for the policy answer";
  EXPECT_EQ(call->mBcsm.mTimerId != 0, true);
  ASSERT_TRUE(until([] { return !lastSent("SIP/2.0 200").empty(); }));
  EXPECT_EQ(call->mFlags.mQmAuthed, 1u);
  EXPECT_EQ(call->mFlags.mIsNotiStartCDR, 1u);
  const std::vector<std::string> rq = qmimLines("in CSCF_rqRxAuth");
  ASSERT_EQ(rq.size(), auths + 1);
  EXPECT_EQ(standintest::field(rq.back(), "mAnswerSdpOwner"), "0") << rq.back();
  EXPECT_EQ(standintest::field(rq.back(), "mBcsmDir"), "1") << rq.back();
  EXPECT_EQ(cdrTypes(ctxId, 2), (std::vector<std::string>{"5", "2"}));
  PeerDialog net = mNetDialog(lastSent("SIP/2.0 200"));
  ASSERT_EQ(push(net.mRequest("ACK", "", 1)), sipRtn_OK);

  const size_t aborts = qmimLines("in CSCF_rsRxAbortSession").size();
  const size_t terms = qmimLines("in CSCF_rqRxSessionTermination").size();
  g_sipHarnessRelayed.clear();
  ASSERT_TRUE(qmimOn(sQmim, "abort call %lu mAbortCause=0", ctxId));  // bearer released
  ASSERT_TRUE(until([] { return sippeer::sent("BYE ").size() == 2; }));
  // qmim writes its record of the answer once it got it.
  ASSERT_TRUE(until([&] { return qmimLines("in CSCF_rsRxAbortSession").size() > aborts; }));
  std::vector<std::string> ans = qmimLines("in CSCF_rsRxAbortSession");
  ASSERT_EQ(ans.size(), aborts + 1);
  EXPECT_EQ(standintest::field(ans.back(), "mResultCode"), "2001") << ans.back();
  for (const std::string& b : sippeer::sent("BYE ")) {
    EXPECT_TRUE(has(b, "Reason: Q.850;cause=41")) << b;
    ASSERT_EQ(push(response(b, "200 OK", "", "", false)), sipRtn_OK);
  }
  sipHarnessAdvanceMs(40000);
  // The context waits for the answer to the session's termination.
  ASSERT_TRUE(until([&] { return mCall() == nullptr; }));
  EXPECT_TRUE(countComesTo(sSite, [] { return qmimLines("in CSCF_rqRxSessionTermination").size(); }, terms + 1));
  EXPECT_EQ(cdrTypes(ctxId, 3), (std::vector<std::string>{"5", "2", "4"}));
  EXPECT_EQ(lastCdr("mSipStatusCode"), "503");
  EXPECT_EQ(lastCdr("mFailCode"), "59");
  EXPECT_EQ(lastCdr("mPCRFRejectCode"), "0");
  setQos(false);
}

// A policy abort of a session that was never authorized is answered 5002
// and the call goes on.
TEST_F(TorqTermCall, PolicyAbortWithoutAuthorizationChangesNothing) {
  PeerDialog net;
  BcmPCallCTX_* call = mConfirmed(&net);
  ASSERT_NE(call, nullptr);
  const size_t aborts = qmimLines("in CSCF_rsRxAbortSession").size();
  ASSERT_TRUE(qmimOn(sQmim, "abort call %lu", call->mBcsm.mCtxId));
  ASSERT_TRUE(until([&] { return qmimLines("in CSCF_rsRxAbortSession").size() > aborts; }));
  EXPECT_EQ(standintest::field(qmimLines("in CSCF_rsRxAbortSession").back(), "mResultCode"), "5002");
  EXPECT_EQ(call->mBcsm.mBcsmPic, BCSM_PIC_T_Active);
  EXPECT_TRUE(lastSent("BYE ").empty());
}

// The network hangs up: its BYE reaches the UE, one STOP goes, the UE's
// answer returns to the network and nothing is left. The framework's own
// release (switch-over) of a confirmed call sends BYE on both legs and
// drops them at once.
TEST_F(TorqTermCall, NetworkByeAndFrameworkRelease) {
  {
    SCOPED_TRACE("network BYE");
    PeerDialog net;
    BcmPCallCTX_* call = mConfirmed(&net);
    ASSERT_NE(call, nullptr);
    const BcmBcsmId ctxId = call->mBcsm.mCtxId;
    g_sipHarnessRelayed.clear();
    ASSERT_EQ(push(net.mRequest("BYE", "Reason: Q.850;cause=17\r\n")), sipRtn_OK);
    const std::string bye = lastSent("BYE ");
    ASSERT_FALSE(bye.empty());
    EXPECT_EQ(call->mRelCauseInd.mLoc1, causeLoc1_cgUser);
    ASSERT_EQ(push(response(bye, "200 OK", "", "", false)), sipRtn_OK);
    EXPECT_FALSE(lastSent("SIP/2.0 200").empty());
    sipHarnessAdvanceMs(40000);
    EXPECT_EQ(mCall(), nullptr);
    EXPECT_EQ(cdrTypes(ctxId, 3), (std::vector<std::string>{"5", "2", "4"}));
    EXPECT_EQ(lastCdr("mQ850Cause"), "17");
  }
  {
    SCOPED_TRACE("framework release");
    PeerDialog net;
    BcmPCallCTX_* call = mConfirmed(&net);
    ASSERT_NE(call, nullptr);
    const BcmBcsmId ctxId = call->mBcsm.mCtxId;
    g_sipHarnessRelayed.clear();
    torqCallTerminate(call, bcmCallEvtId_ReleaseCall);
    EXPECT_EQ(sippeer::sent("BYE ").size(), 2u);
    EXPECT_EQ(mCall(), nullptr);
    EXPECT_EQ(cdrTypes(ctxId, 3), (std::vector<std::string>{"5", "2", "4"}));
  }
}

// A re-INVITE of the network under an authorized session: the UE's 2xx
// answering the new offer writes an INTERIM record and is held until the
// policy block authorized the new media (owner 0), then goes on with a
// START record.
TEST_F(TorqTermCall, ReInviteAnswerIsAuthorizedAgain) {
  setQos(true);
  const size_t auths = qmimLines("in CSCF_rqRxAuth").size();
  BcmPCallCTX_* call = mIncoming(netInvite("", "", "sip:alice@192.0.2.7:5070", true, "reinv@x"));
  ASSERT_NE(call, nullptr);
  const BcmBcsmId ctxId = call->mBcsm.mCtxId;
  PeerDialog net;
  ASSERT_NO_FATAL_FAILURE(mAnsweredAndAcked(&net));
  ASSERT_EQ(call->mFlags.mIsINVAcked, 1u);
  g_sipHarnessRelayed.clear();
  ASSERT_EQ(push(net.mRequest("INVITE", "Contact: <sip:bob@203.0.113.9:5060>\r\nContent-Type: application/sdp\r\n", 0,
                              kOffer)),
            sipRtn_OK);
  const std::string reinv = lastSent("INVITE ");
  ASSERT_FALSE(reinv.empty());
  EXPECT_EQ(call->mFlags.mRecvOffer, 1u);
  ASSERT_EQ(push(response(reinv, "200 OK", "", "Contact: <sip:alice@192.0.2.7:5070>\r\nContent-Type: application/sdp\r\n",
                          false, kAnswer)),
            sipRtn_OK);
  EXPECT_TRUE(lastSent("SIP/2.0 200").empty()) << "held for the policy answer";
  ASSERT_TRUE(until([] { return !lastSent("SIP/2.0 200").empty(); }));
  EXPECT_TRUE(has(value(lastSent("SIP/2.0 200"), "CSeq"), "INVITE"));
  const std::vector<std::string> rq = qmimLines("in CSCF_rqRxAuth");
  ASSERT_EQ(rq.size(), auths + 2);
  EXPECT_EQ(standintest::field(rq.back(), "mAnswerSdpOwner"), "0") << rq.back();
  EXPECT_EQ(cdrTypes(ctxId, 4), (std::vector<std::string>{"5", "2", "3", "2"}));
  setQos(false);
}

// A 183 under precondition that answers the offer is held for the policy
// block; without its answer the RxQuery timer lets it go.
TEST_F(TorqTermCall, HeldProvisionalGoesOnWhenThePolicyBlockIsSilent) {
  setQos(true);
  ASSERT_TRUE(commanded(sQmim, "rule rsauth silent"));
  const size_t auths = qmimLines("in CSCF_rqRxAuth").size();
  BcmPCallCTX_* call = mIncoming(
      netInvite("Supported: precondition, 100rel\r\n", "", "sip:alice@192.0.2.7:5070", true, "silent@x"));
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->mFlags.mIsPrecondition, 1u);
  mUE("183 Session Progress", "Require: precondition, 100rel\r\nRSeq: 1\r\n", kAnswer);
  EXPECT_EQ(call->mFlags.mReqPrecondition, 1u);
  EXPECT_TRUE(lastSent("SIP/2.0 183").empty()) << "held for the policy answer";
  SipMsgId held = 0;
  torqCallGetKeepMsg(call, &held, nullptr);
  EXPECT_NE(held, 0u);
  BcmBcsm* b = mF->mBcsm[BCSM_TYPE_call];
  ASSERT_EQ(b->mSetEvent(call, bcmTimerEvtId_RxQuery, nullptr), uTrue);
  b->mProcPic();
  EXPECT_FALSE(lastSent("SIP/2.0 183").empty());
  EXPECT_EQ(call->mBcsm.mBcsmPic, BCSM_PIC_T_Alerting);
  torqCallGetKeepMsg(call, &held, nullptr);
  EXPECT_EQ(held, 0u);
  // qmim took the request under the rule: taken back earlier, the rule
  // would let qmim answer it after all.
  ASSERT_TRUE(until([&] { return qmimLines("in CSCF_rqRxAuth").size() > auths; }));
  ASSERT_TRUE(commanded(sQmim, "rules clear"));
  setQos(false);
}

// A session the policy function authorized over the service-based
// interface: its abort is answered on that interface, both legs are
// released and the session is ended with the SBI termination request.
TEST_F(TorqTermCall, SbiAbortIsAnsweredAndEndedOnItsInterface) {
  setQos(true);
  ASSERT_TRUE(commanded(sQmim, torqcalltest::kQmimSbiRule));
  BcmPCallCTX_* call = mIncoming(netInvite("", "", "sip:alice@192.0.2.7:5070", true, "sbi@x"));
  ASSERT_NE(call, nullptr);
  const BcmBcsmId ctxId = call->mBcsm.mCtxId;
  mUE("200 OK", "", kAnswer);
  ASSERT_TRUE(until([] { return !lastSent("SIP/2.0 200").empty(); }));
  EXPECT_STREQ(call->mIndAscUri, "http://pcf.home/notify/1");
  PeerDialog net = mNetDialog(lastSent("SIP/2.0 200"));
  ASSERT_EQ(push(net.mRequest("ACK", "", 1)), sipRtn_OK);
  const size_t sbiTerms = qmimLines("in CSCF_rqSbiSessionTermination").size();
  const size_t rxTerms = qmimLines("in CSCF_rqRxSessionTermination").size();
  auto answers = [this] {
    return qmimLines("in CSCF_rsHttpNotifyTerminate").size() + qmimLines("in CSCF_rsRxAbortSession").size();
  };
  const size_t answered = answers();
  g_sipHarnessRelayed.clear();
  ASSERT_TRUE(qmimOn(sQmim, "terminate %lu", ctxId));
  ASSERT_TRUE(until([] { return sippeer::sent("BYE ").size() == 2; }));
  for (const std::string& b : sippeer::sent("BYE ")) ASSERT_EQ(push(response(b, "200 OK", "", "", false)), sipRtn_OK);
  sipHarnessAdvanceMs(40000);
  ASSERT_TRUE(until([&] { return mCall() == nullptr; }));
  // The driven time may free the context before qmim recorded both.
  EXPECT_TRUE(until([&] {
    return qmimLines("in CSCF_rqSbiSessionTermination").size() >= sbiTerms + 1 && answers() >= answered + 1;
  }));
  EXPECT_EQ(qmimLines("in CSCF_rqSbiSessionTermination").size(), sbiTerms + 1);
  EXPECT_EQ(answers(), answered + 1);
  EXPECT_EQ(qmimLines("in CSCF_rqRxSessionTermination").size(), rxTerms);
  EXPECT_EQ(cdrTypes(ctxId, 3), (std::vector<std::string>{"5", "2", "4"}));
  EXPECT_EQ(lastCdr("mSipStatusCode"), "503");
  ASSERT_TRUE(commanded(sQmim, "rules clear"));
  setQos(false);
}

// In-dialog offers under an authorised session, both ways: the answer
// writes an INTERIM record, is held until the policy block authorised the
// new media (owner 1 when the network's SDP answers, 0 when the UE's) and
// then reaches the asker with a START record; the call goes on to one STOP.
TEST_F(TorqTermCall, InDialogOffersAreAuthorisedAgainBothWays) {
  struct Case {
    const char* mWhat;
    const char* mMethod;
    bool mFromUE;
    const char* mOwner;
  } cases[] = {
      {"the UE's re-INVITE", "INVITE", true, "1"},
      {"the UE's UPDATE", "UPDATE", true, "1"},
      {"the network's UPDATE", "UPDATE", false, "0"},
  };
  setQos(true);
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mWhat);
    BcmPCallCTX_* call =
        mIncoming(netInvite("", "", "sip:alice@192.0.2.7:5070", true, "offer-" + std::to_string(++n) + "@x"));
    ASSERT_NE(call, nullptr);
    const BcmBcsmId ctxId = call->mBcsm.mCtxId;
    PeerDialog net;
    ASSERT_NO_FATAL_FAILURE(mAnsweredAndAcked(&net));
    ASSERT_EQ(call->mFlags.mQmAuthed, 1u);
    PeerDialog ue = mUEDialog();
    const size_t auths = qmimLines("in CSCF_rqRxAuth").size();
    g_sipHarnessRelayed.clear();
    const std::string ct = "Content-Type: application/sdp\r\n";
    const std::string offer =
        k.mFromUE ? ue.mRequest(k.mMethod, "Contact: <sip:alice@192.0.2.7:5070>\r\n" + ct, 0, kAnswer)
                  : net.mRequest(k.mMethod, "Contact: <sip:bob@203.0.113.9:5060>\r\n" + ct, 0, kOffer);
    ASSERT_EQ(push(offer), sipRtn_OK);
    const std::string relayed = lastTo(std::string(k.mMethod) + " ", !k.mFromUE);
    ASSERT_FALSE(relayed.empty());
    EXPECT_EQ(call->mFlags.mRecvOffer, 1u);
    const std::string contact =
        k.mFromUE ? "Contact: <sip:bob@203.0.113.9:5060>\r\n" : "Contact: <sip:alice@192.0.2.7:5070>\r\n";
    ASSERT_EQ(push(response(relayed, "200 OK", "", contact + ct, false, k.mFromUE ? kOffer : kAnswer)), sipRtn_OK);
    EXPECT_TRUE(lastTo("SIP/2.0 200", k.mFromUE).empty()) << "held for the policy answer";
    ASSERT_TRUE(until([&] { return !lastTo("SIP/2.0 200", k.mFromUE).empty(); }));
    EXPECT_TRUE(has(value(lastTo("SIP/2.0 200", k.mFromUE), "CSeq"), k.mMethod));
    const std::vector<std::string> rq = qmimLines("in CSCF_rqRxAuth");
    ASSERT_EQ(rq.size(), auths + 1);
    EXPECT_EQ(standintest::field(rq.back(), "mAnswerSdpOwner"), k.mOwner) << rq.back();
    EXPECT_EQ(call->mFlags.mRecvOffer, 0u);
    if (std::string(k.mMethod) == "INVITE") {
      ASSERT_EQ(push(ue.mRequest("ACK", "", ue.mCSeq)), sipRtn_OK);
      EXPECT_FALSE(lastTo("ACK ", false).empty());
    }
    EXPECT_EQ(call->mBcsm.mBcsmPic, BCSM_PIC_T_Active);
    ASSERT_NO_FATAL_FAILURE(mHangUp(ue.mRequest("BYE")));
    ASSERT_TRUE(until([&] { return mCall() == nullptr; }));
    EXPECT_EQ(cdrTypes(ctxId, 5), (std::vector<std::string>{"5", "2", "3", "2", "4"}));
  }
  setQos(false);
}

// The UE's 2xx held for a policy answer that never comes: the RxQuery
// timer lets it go to the network with this node's network-side
// Record-Route, and its START record goes with it, not before. The session
// was never authorised: nothing is terminated at the end.
TEST_F(TorqTermCall, HeldAnswerGoesOnWithItsStartWhenThePolicyBlockIsSilent) {
  setQos(true);
  ASSERT_TRUE(commanded(sQmim, "rule rsauth silent"));
  const size_t terms = qmimLines("in CSCF_rqRxSessionTermination").size();
  const size_t auths = qmimLines("in CSCF_rqRxAuth").size();
  BcmPCallCTX_* call = mIncoming(netInvite("", "", "sip:alice@192.0.2.7:5070", true, "silent-2xx@x"));
  ASSERT_NE(call, nullptr);
  const BcmBcsmId ctxId = call->mBcsm.mCtxId;
  mUE("200 OK", "", kAnswer);
  EXPECT_TRUE(lastSent("SIP/2.0 200").empty()) << "held for the policy answer";
  EXPECT_EQ(call->mFlags.mIsNotiStartCDR, 0u);
  EXPECT_EQ(cdrTypes(ctxId, 1), std::vector<std::string>{"5"});
  sipHarnessAdvanceMs(3100);
  const std::string ok = lastSent("SIP/2.0 200");
  ASSERT_FALSE(ok.empty());
  EXPECT_TRUE(has(value(ok, "Record-Route"), std::string("@") + kMyIP + ":5062;lr>")) << ok;
  EXPECT_EQ(call->mFlags.mIsNotiStartCDR, 1u);
  EXPECT_EQ(call->mFlags.mQmAuthed, 0u);
  SipMsgId held = 0;
  torqCallGetKeepMsg(call, &held, nullptr);
  EXPECT_EQ(held, 0u);
  EXPECT_EQ(cdrTypes(ctxId, 2), (std::vector<std::string>{"5", "2"}));
  PeerDialog net = mNetDialog(ok);
  ASSERT_EQ(push(net.mRequest("ACK", "", 1)), sipRtn_OK);
  EXPECT_EQ(call->mFlags.mIsINVAcked, 1u);
  ASSERT_NO_FATAL_FAILURE(mHangUp(net.mRequest("BYE")));
  EXPECT_EQ(mCall(), nullptr);
  EXPECT_EQ(cdrTypes(ctxId, 3), (std::vector<std::string>{"5", "2", "4"}));
  EXPECT_EQ(qmimLines("in CSCF_rqRxSessionTermination").size(), terms);
  EXPECT_TRUE(until([&] { return qmimLines("in CSCF_rqRxAuth").size() > auths; }));
  ASSERT_TRUE(commanded(sQmim, "rules clear"));
  setQos(false);
}

// The policy block ends a session authorised by the UE's 183 while the UE
// is still ringing, over Rx or the SBI: answered 2001 on the request's own
// interface, the network's INVITE gets 503 with the bearer failure's Q.850
// cause, the UE a CANCEL, and the UE's 487 goes no further. An abort
// leaves the session to be terminated on its interface; after a release
// there is none left. One CANCEL record closes the call.
TEST_F(TorqTermCall, PolicyAbortAndReleaseWhileRinging) {
  setQos(true);
  int n = 0;
  for (const torqcalltest::PolicyEnd& k : torqcalltest::kPolicyEndsWhileRinging) {
    SCOPED_TRACE(k.mWhat);
    if (k.mSbi) {
      ASSERT_TRUE(commanded(sQmim, torqcalltest::kQmimSbiRule));
    }
    const std::string term = std::string("in ") + torqcalltest::sessionTermination(k.mSbi);
    const size_t terms = qmimLines(term).size();
    const size_t answers = qmimLines(k.mAnswer).size();
    BcmPCallCTX_* call = mIncoming(netInvite("Supported: precondition, 100rel\r\n", "", "sip:alice@192.0.2.7:5070",
                                             true, "ringing-" + std::to_string(++n) + "@x"));
    ASSERT_NE(call, nullptr);
    const BcmBcsmId ctxId = call->mBcsm.mCtxId;
    mUE("183 Session Progress", "Require: precondition, 100rel\r\nRSeq: 1\r\n", kAnswer);
    ASSERT_TRUE(until([] { return !lastSent("SIP/2.0 183").empty(); }));
    ASSERT_EQ(call->mFlags.mQmAuthed, 1u);
    EXPECT_EQ(call->mIndAscUri[0] != '\0', k.mSbi);
    g_sipHarnessRelayed.clear();
    ASSERT_TRUE(qmimOn(sQmim, k.mCommand, ctxId));
    ASSERT_TRUE(until([] { return !lastSent("SIP/2.0 503").empty() && !lastSent("CANCEL ").empty(); }));
    ASSERT_TRUE(until([&] { return qmimLines(k.mAnswer).size() > answers; }));
    EXPECT_TRUE(policyAccepted(qmimLines(k.mAnswer).back()));
    const std::string refused = lastSent("SIP/2.0 503");
    EXPECT_TRUE(has(refused, "Reason: Q.850;cause=41")) << refused;
    ASSERT_EQ(push(response(lastSent("CANCEL "), "200 OK", "uetag", "", false)), sipRtn_OK);
    mUE("487 Request Terminated");
    EXPECT_TRUE(lastSent("SIP/2.0 487").empty());
    mNetAckError(refused);
    sipHarnessAdvanceMs(40000);
    ASSERT_TRUE(until([&] { return mCall() == nullptr; }));
    EXPECT_TRUE(countComesTo(sSite, [&] { return qmimLines(term).size(); }, terms + k.mTerms));
    EXPECT_EQ(cdrTypes(ctxId, 2), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(lastCdr("mSipStatusCode"), "503");
    if (k.mSbi) {
      ASSERT_TRUE(commanded(sQmim, "rules clear"));
    }
  }
  setQos(false);
}

// The call manager ends an answered call itself: the network never
// acknowledges the 2xx, or the session interval passes without a refresh.
// Both legs get BYE and one STOP closes the call with the protocol-error
// cause.
TEST_F(TorqTermCall, MissingAckAndSessionExpiryReleaseBothLegs) {
  int n = 0;
  for (const torqcalltest::CallExpiry& k : torqcalltest::kCallExpiries) {
    SCOPED_TRACE(k.mWhat);
    ApTestLog log(L_MIN | L_CRIT);
    BcmPCallCTX_* call = mIncoming(
        netInvite(k.mInviteExtra, "", "sip:alice@192.0.2.7:5070", true, "expiry-" + std::to_string(++n) + "@x"));
    ASSERT_NE(call, nullptr);
    const BcmBcsmId ctxId = call->mBcsm.mCtxId;
    mUE("200 OK", k.mOkExtra, kAnswer);
    const std::string ok = lastSent("SIP/2.0 200");
    ASSERT_FALSE(ok.empty());
    if (k.mAck) {
      PeerDialog net = mNetDialog(ok);
      ASSERT_EQ(push(net.mRequest("ACK", "", 1)), sipRtn_OK);
      ASSERT_EQ(call->mFlags.mIsINVAcked, 1u);
    }
    g_sipHarnessRelayed.clear();
    sipHarnessAdvanceMs(k.mWaitMs);
    EXPECT_FALSE(sentTo("BYE ", true).empty());
    EXPECT_FALSE(sentTo("BYE ", false).empty());
    ASSERT_NE(mCall(), nullptr);
    EXPECT_EQ(call->mRelCauseInd.mFailCode, FC_protocol_error_unspecified);
    EXPECT_EQ(call->mRelCauseInd.mLoc1, causeLoc1_localSys);
    for (const std::string& b : sippeer::sent("BYE ")) ASSERT_EQ(push(response(b, "200 OK", "", "", false)), sipRtn_OK);
    sipHarnessAdvanceMs(40000);
    EXPECT_EQ(mCall(), nullptr);
    EXPECT_EQ(cdrTypes(ctxId, 3), (std::vector<std::string>{"5", "2", "4"}));
    EXPECT_FALSE(log.mHas("unhandled event")) << log.mText();
  }
}

// A relayed re-INVITE that its receiver never answers: when the call
// manager gives it up, the asker gets 408 for it, both ways, and the call
// goes on to one STOP. The asker gets a 100 at once only when the system
// information says so.
TEST_F(TorqTermCall, UnansweredReInviteIsAnswered408) {
  struct Case {
    bool mFromUE;
    bool mUse100;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    const bool fromUE = c.mFromUE;
    SCOPED_TRACE(fromUE ? "the UE's re-INVITE, 100 off" : "the network's re-INVITE, 100 on");
    setSysInfo(systemInfoType_use100Reinvite, c.mUse100);
    PeerDialog net;
    BcmPCallCTX_* call = mConfirmed(&net);
    ASSERT_NE(call, nullptr);
    const BcmBcsmId ctxId = call->mBcsm.mCtxId;
    PeerDialog ue = mUEDialog();
    g_sipHarnessRelayed.clear();
    const std::string reinv = fromUE ? ue.mRequest("INVITE", "Contact: <sip:alice@192.0.2.7:5070>\r\n")
                                     : net.mRequest("INVITE", "Contact: <sip:bob@203.0.113.9:5060>\r\n");
    ASSERT_EQ(push(reinv), sipRtn_OK);
    ASSERT_FALSE(lastTo("INVITE ", !fromUE).empty());
    EXPECT_EQ(sentTo("SIP/2.0 100", fromUE).size(), c.mUse100 ? 1u : 0u);
    sipHarnessAdvanceMs(33000);
    const std::string timeout = lastTo("SIP/2.0 408", fromUE);
    ASSERT_FALSE(timeout.empty());
    EXPECT_TRUE(has(value(timeout, "CSeq"), "INVITE")) << timeout;
    mAckFailure(reinv, timeout);
    EXPECT_EQ(call->mBcsm.mBcsmPic, BCSM_PIC_T_Active);
    EXPECT_TRUE(lastSent("BYE ").empty());
    ASSERT_NO_FATAL_FAILURE(mHangUp(ue.mRequest("BYE")));
    EXPECT_EQ(mCall(), nullptr);
    EXPECT_EQ(cdrTypes(ctxId, 3), (std::vector<std::string>{"5", "2", "4"}));
  }
  setSysInfo(systemInfoType_use100Reinvite, false);
}

}  // namespace
