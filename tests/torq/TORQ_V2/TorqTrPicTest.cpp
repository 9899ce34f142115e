// The out-of-dialog transaction handlers on the one-host site: this process
// is TORQ/0 in cluster 1 with a private store and a relay-mode harness stack
// behind the framework's callbacks (UE and next hop are texts pushed into
// it; what the proxy sends is read from the harness's recorder); the
// routing controller (nrcm) and the charging block (cdrm) are real
// processes; the system-parameter and failure-code segments are built by
// the cdh loader in forked children. The failure-code file lacks the row of
// FC_call_reject on purpose: a refusal for that code has no final status.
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
#include "BcmSipSnd.h"
#include "BcmTestFrame.h"
#include "CcFailCodeShm.h"
#include "CscfComTestUtil.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipPeer.h"
#include "SipTrsApi.h"
#include "SipTrsEntity.h"
#include "StandinSiteUtil.h"
#include "TorqCallDrive.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "TorqNrcIf.h"
#include "TorqPicTbl.h"
#include "TorqRegBindCtrl.h"
#include "TorqSipMsg.h"
#include "TorqTestStore.h"
#include "TorqTrIf.h"

namespace {

using torqcalltest::has;

// Every store slot and hash entry these tests make (torqTestStoreParam, torqAllocBindCtx,
// torqInsertPuidHash, torqInsertIPAssocHash) uses this one cluster value, so all of them find each
// other.
constexpr xui8 kClust = standintest::kCluster;  // also the harness's cluster
constexpr xBlockID kNrcm = 13;
constexpr xBlockID kCdrm = 44;
constexpr xBlockID kLcdh = 6;
const char kMyIP[] = "198.51.100.1";
const char kAor[] = "sip:alice@ims.example.net";
const char kDefRoute[] = "rule tran ?mNrcReq=2 route 203.0.113.5 5060 scscf.home";

// The IOI value here is what RoutingByDialogStateAndTarget expects as orig-ioi on a forwarded
// SUBSCRIBE.
const std::vector<std::string> kSysRows = {
    "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=198.51.100.1 C_PORT=5060 C_SYSTEM_DOMAIN=pcscf.ims.test",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_type1Ioi C_VALUE=ioi.pcscf.test",
};
// No row of FC_call_reject (see above).
const std::vector<std::string> kFailRows = {
    "FAIL_CODE C_FAIL_CODE=FC_temp_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_routing_fail C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_404_Not_Found",
    "FAIL_CODE C_FAIL_CODE=FC_no_route_to_transit_network C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_no_answer C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_408_Request_Timeout",
    "FAIL_CODE C_FAIL_CODE=FC_resource_unavailable C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
    "FAIL_CODE C_FAIL_CODE=FC_calling_barring C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=SC_403_Forbidden",
    "FAIL_CODE C_FAIL_CODE=FC_interworking_unspecified C_Q850_CAUSE=CS_TEMPORARY_FAILURE "
    "C_SIP_STATUS_CODE=SC_500_Server_Internal_Error",
};

// The next hop (the S-CSCF) as the distributor reports its packets.
SipHarnessLinkIn fromNetwork() {
  // The source matches kDefRoute's route target, so answers pushed with it appear to come from the
  // hop that got the request. The destination port 5062 is the port named in this node's
  // network-side Record-Route.
  SipHarnessLinkIn in;
  in.mSrcIp = "203.0.113.5";
  in.mSrcPort = 5060;
  in.mDestPort = 5062;
  return in;
}

// A request of the UE: method, Request-URI, To tag (empty: none), extra
// header lines and a body.
std::string ueRequest(const std::string& method, const std::string& extra, const std::string& toTag = "",
                      const std::string& body = "", const std::string& ruri = "sip:bob@ims.example.net") {
  static int sN = 0;
  const std::string n = std::to_string(++sN);
  return method + " " + ruri + " SIP/2.0\r\nVia: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bK-ue-" + n +
         "\r\nMax-Forwards: 70\r\nFrom: <sip:alice@ims.example.net>;tag=a" + n + "\r\nTo: <sip:bob@ims.example.net>" +
         (toTag.empty() ? "" : ";tag=" + toTag) + "\r\nCall-ID: tr-" + n + "@192.0.2.7\r\nCSeq: 1 " + method +
         "\r\n" + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A request of the S-CSCF towards the UE.
std::string netRequest(const std::string& method, const std::string& ruri, const std::string& extra,
                       const std::string& body = "") {
  // This counter is separate from the one in ueRequest; the "nw-" and "tr-" Call-ID prefixes keep
  // the two kinds of request apart even when their numbers match.
  static int sN = 0;
  const std::string n = std::to_string(++sN);
  return method + " " + ruri + " SIP/2.0\r\nVia: SIP/2.0/UDP 203.0.113.5:5060;branch=z9hG4bK-nw-" + n +
         "\r\nMax-Forwards: 70\r\nFrom: <sip:scscf.home>;tag=s" + n + "\r\nTo: <sip:alice@ims.example.net>\r\n" +
         "Call-ID: nw-" + n + "@203.0.113.5\r\nCSeq: 1 " + method + "\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string reginfo(const std::string& contactUri, const std::string& state) {
  // A partial reginfo document for kAor with a single contact in the given state.
  // TerminatingRequestsGoToTheRequestUri passes alice's canonical contact with "terminated".
  return "<?xml version=\"1.0\"?>\n<reginfo xmlns=\"urn:ietf:params:xml:ns:reginfo\" version=\"1\" "
         "state=\"partial\">\n<registration aor=\"" +
         std::string(kAor) + "\" id=\"r1\" state=\"active\">\n<contact id=\"c1\" state=\"" + state +
         "\" event=\"deactivated\"><uri>" + contactUri + "</uri></contact>\n</registration>\n</reginfo>\n";
}

// Static members hold what the whole suite shares: the site, the nrcm and cdrm processes with
// their record files, and the shared-memory segments. Each test gets a fresh frame, store and
// harness stack. The record files only grow, so tests count new lines against a baseline taken
// before they act.
class TorqTrPic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The steps run in a set order. The site must be up, with the system-parameter key and the
    // failure and overload keys, before the segments are built and before either tool process
    // attaches with sSite->key().
    sipHarnessWorld();
    sKeys = new shmtest::KeyGuard;
    const key_t sysKey = sKeys->mNew(), failKey = sKeys->mNew(), ovldKey = sKeys->mNew();
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sNrcm = new scfgtest::ToolProc;
    sCdrm = new scfgtest::ToolProc;
    sSegs = new torqcalltest::SuiteSegments;
    ASSERT_TRUE(sSite->start({{"NRCM", kNrcm, 1}, {"LCDH", kLcdh, 1}, {"CDRM", kCdrm, 1}},
                             "shmkey CSCF_SYS_PARAM_SHMKEY " + std::to_string(sysKey) + "\n" +
                                 cctest::segKeys(failKey, ovldKey)));
    // Builds the parameter and failure-code segments from the rows above. kFailRows leaves out
    // FC_call_reject, which the refusal cases rely on.
    ASSERT_NO_FATAL_FAILURE(sSegs->mBuild(kSysRows, kFailRows));

    sNrcmRecord = sDir->file("nrcm.rec");
    const std::string rules = sDir->write("nrcm.rules", std::string(kDefRoute).substr(5) + "\n");
    // nrcm reads its starting rule from the rules file and logs each routing request it receives
    // to sNrcmRecord, which nrcLines reads.
    ASSERT_TRUE(sNrcm->start(NRCM_PATH, {"-k", sSite->key(), "-f", rules, "-r", sNrcmRecord}, "nrcm ready"));
    // The tests send routing requests only after nrcm's block is confirmed reachable, so a first
    // query is not lost.
    ASSERT_TRUE(sSite->reach(kNrcm, 0));
    sCdrmRecord = sDir->file("cdrm.rec");
    ASSERT_TRUE(
        sCdrm->start(CDRM_PATH, {"-k", sSite->key(), "-b", "CDRM", "-i", "0", "-r", sCdrmRecord}, "cdrm ready"));
    ASSERT_TRUE(sSite->reach(kCdrm, 0));
    // Routes nrcm's CSCF_rsTran replies to bcmNrcMsgHandler. The framework then hands them to
    // mNrcRecvFn, which SetUp points at torqNrcRecvHdlr.
    IpcMsgHandler row = {"NRC", CSCF_rsTran, bcmNrcMsgHandler, nullptr};
    ipcRegMsgHandler(&row, sSite->mIpc);
  }
  static void TearDownTestSuite() {
    // Deletion runs in a set order: the segments first, then the processes and the site, and the
    // key guard last, after everything that used its keys.
    delete sSegs;  // waits for the builders
    delete sNrcm;
    delete sCdrm;
    delete sSite;
    delete sDir;
    delete sKeys;
  }

  void SetUp() override {
    mF = bcmTestFrame();
    torqcalltest::frameAsTorq(mF, kMyIP);
    // Sends charging records to the cdrm process, which logs them to sCdrmRecord. TearDown sets
    // this back to 0.
    g_TorqMain.mCDRM = kCdrm;
    mF->mCBList.mNrcRecvFn = torqNrcRecvHdlr;
    // A new store at a fresh key holds 4 bindings, 2 calls and 2 subscriptions, so mTrHeld starts
    // at 0 in every test.
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 2, 2, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    // Sets up the transaction engine with the g_TrPicFunc table. The refusal tests later reach it
    // through mF->mBcsm[BCSM_TYPE_tr] to inject events.
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_tr, g_TrPicFunc, TORQ_TR_PIC_NUM), uTrue);

    mStack.reset(new SipHarnessStack(SipHarnessStackOpt()));
    mE = mStack->mEntity;
    ASSERT_NE(mE, nullptr);
    mF->mSipEntity = mE;
    ASSERT_EQ(sipAdpSetPlugIn(mE, torqSipUserSelectFn), sipRtn_OK);
    // The text is copied into a mutable string because the receive function takes a non-const char
    // pointer. An empty text is passed as nullptr with length 0.
    g_sipHarnessOnTrsRecv = [](const SipHarnessTrsRecv& r) {
      std::string text = r.mText;
      bcmSipTrsRecvMsgFn(r.mEntity, r.mTrsId, r.mMsgId, r.mTpInfo, text.empty() ? nullptr : &text[0],
                         static_cast<xui32>(text.size()), r.mUserPtr);
    };
    g_sipHarnessOnTrsEvent = [](const SipHarnessTrsEvent& ev) {
      // Stack events are passed on with the harness's link transport info in place of any
      // per-event address.
      bcmSipTrsEventFn(ev.mEntity, ev.mTrsId, sipHarnessLinkTpInfo(), ev.mEvent, ev.mState, ev.mUserPtr);
    };
    mF->mCBList.mTrsRecvHandler = torqTrsRcvHdlr;
    mF->mCBList.mTrsEventFn = torqTrsEvtHdlr;
    g_sipHarnessRelayed.clear();
    // Both replies must begin with "ok". The rules are reset in every test because the refusal
    // cases replace them with the emergency and silent rules.
    ASSERT_EQ(sNrcm->cmd("rules clear").rfind("ok", 0), 0u);
    ASSERT_EQ(sNrcm->cmd(kDefRoute).rfind("ok", 0), 0u);
  }
  void TearDown() override {
    // The binding is deleted only if it still exists; the reg-event NOTIFY case removes it
    // earlier.
    if (mBindId != 0 && mBind() != nullptr) torqRegDelBind(mBindId, uFalse);
    if (mE != nullptr) {
      SipTrs* trs = nullptr;
      xi32 uid = 0;
      // Terminates every transaction still open, walking the table from the start, so none
      // outlives the stack reset below.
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
    // sInstance is cleared only after the store is gone, as torqTestStoreParam also does before
    // making one.
    BcmPcscfCtxMgr::sInstance = nullptr;
    bcmTestFrame();
  }

  // Runs the site's event loop until pred is true or ms milliseconds have passed, and returns
  // which of the two happened.
  static bool mUntil(const std::function<bool()>& pred, int ms = 5000) { return sSite->run(pred, ms); }

  // alice registered from the harness's UE address, with a Service-Route
  // and her AOR as the only associated identity.
  void mRegisterAlice(const char* serviceRte = "<sip:orig@scscf.home;lr>") {
    BcmPBindCTX_* b = nullptr;
    ASSERT_EQ(torqAllocBindCtx(kClust, 0, &b), uTrue);
    snprintf(b->mAor, sizeof(b->mAor), "%s", kAor);
    snprintf(b->mContact, sizeof(b->mContact), "%s", "<sip:alice@192.0.2.7:5070>;expires=600");
    snprintf(b->mCanContact, sizeof(b->mCanContact), "%s", "sip:alice@192.0.2.7:5070");
    snprintf(b->mServiceRte, sizeof(b->mServiceRte), "%s", serviceRte);
    snprintf(b->mPKTUEIP, sizeof(b->mPKTUEIP), "%s", "192.0.2.7");
    b->mUEAddr.mHost.mType = sipHostType_IPv4;
    snprintf(b->mUEAddr.mHost.mValue, sizeof(b->mUEAddr.mHost.mValue), "%s", "192.0.2.7");
    b->mUEAddr.mPort = 5070;
    b->mRmtAddr = b->mUEAddr;
    b->mExpires = 600;
    b->mBindState = bcmPRegState_Registered;
    b->mFlags.mRegistered = 1;
    b->mPAssocURICnt = 1;
    snprintf(b->mPAssocURI[0], sizeof(b->mPAssocURI[0]), "%s", kAor);
    ASSERT_EQ(torqInsertPuidHash(kAor, kClust, b->mBindId), uTrue);
    mBindId = b->mBindId;
  }
  // Returns null when no id is set, when the lookup fails, or when the slot is no longer in use.
  // This lets a test see a binding deleted by a NOTIFY.
  BcmPBindCTX_* mBind() const {
    BcmPBindCTX_* b = nullptr;
    return mBindId != 0 && torqFindBindCtx(mBindId, &b) == uTrue && b->mUsed == uTrue ? b : nullptr;
  }
  // This node's Path entry of alice's binding (the Route of requests to her).
  std::string mPath() const {
    // The buffer is zeroed, so if nothing is written the result is an empty string.
    char path[CSCF_TEXT_LEN] = {0};
    torqUtilMakePath(mBindId, path, sipHostType_IPv4, uFalse);
    return path;
  }

  // The number of transaction contexts the store still holds; each case expects 0 once its final
  // answer has been sent.
  xui32 mTrHeld() { return mStore->mTrCtxMgr->mGetHoldEntryNum(); }
  // Reads the harness recorder without waiting. It is used where the send happens inside the push
  // or answer call itself.
  static std::string mSent(const std::string& prefix) { return sippeer::lastSent(prefix); }
  // Waits until a text starting with prefix was sent.
  static std::string mSentSoon(const std::string& prefix) {
    // Waits up to the default 5000 ms. If nothing with that prefix was sent, the result is empty.
    mUntil([&] { return !sippeer::lastSent(prefix).empty(); });
    return sippeer::lastSent(prefix);
  }
  // The next hop answers the forwarded request.
  void mAnswer(const std::string& fwd, const std::string& status, const std::string& extra = "",
               const SipHarnessLinkIn& from = fromNetwork()) {
    // The recorder is cleared first, so a later mSent sees only what this answer caused.
    g_sipHarnessRelayed.clear();
    ASSERT_EQ(sipHarnessPush(mE, sippeer::response(fwd, status, "hop", extra, true), from), sipRtn_OK);
  }

  static std::vector<std::string> cdrLines() {
    // Only lines of the given message kind count. Both files keep lines from earlier tests, so
    // callers compare against counts taken beforehand.
    return torqcalltest::recordLines(sCdrmRecord, "in CSCF_nfChargingInfo ");
  }
  static std::vector<std::string> nrcLines() { return torqcalltest::recordLines(sNrcmRecord, "in CSCF_rqTran "); }
  // Waits until cdrm has n records, then a little longer for any extra one.
  static std::vector<std::string> cdrLinesAtLeast(size_t n) {
    // The first loop waits for n lines. The second always runs the full 200 ms, because its
    // predicate never turns true, so a late extra record is also caught and fails the exact-count
    // checks that follow.
    std::vector<std::string> got;
    sSite->run([&] {
      got = cdrLines();
      return got.size() >= n;
    }, 5000);
    sSite->run([] { return false; }, 200);
    return cdrLines();
  }
  static std::string f(const std::string& line, const std::string& key) { return standintest::field(line, key); }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  std::unique_ptr<SipHarnessStack> mStack;
  SipEntity* mE = nullptr;
  BcmBcsmId mBindId = 0;

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sNrcm;
  static scfgtest::ToolProc* sCdrm;
  static std::string sCdrmRecord;
  static std::string sNrcmRecord;
  static shmtest::KeyGuard* sKeys;
  static torqcalltest::SuiteSegments* sSegs;
};
standintest::Site* TorqTrPic::sSite = nullptr;
scfgtest::TempDir* TorqTrPic::sDir = nullptr;
scfgtest::ToolProc* TorqTrPic::sNrcm = nullptr;
scfgtest::ToolProc* TorqTrPic::sCdrm = nullptr;
std::string TorqTrPic::sCdrmRecord;
std::string TorqTrPic::sNrcmRecord;
shmtest::KeyGuard* TorqTrPic::sKeys = nullptr;
torqcalltest::SuiteSegments* TorqTrPic::sSegs = nullptr;

// A MESSAGE of a registered UE outside a dialog: routed with its
// Service-Route as the only Route, asserted, with this node's charging
// vector (its own one replaced), ICID only; the 180 reaches the UE at once,
// the 200 ends it without charging headers, one EVENT record.
TEST_F(TorqTrPic, OriginatingMessageIsRoutedAssertedAndAnswered) {
  // Baselines are taken before pushing, since both record files keep earlier tests' lines.
  mRegisterAlice();
  const size_t records = cdrLines().size();
  const size_t queries = nrcLines().size();
  // The first Route is this node's own and is removed. The second, other.example, must also vanish
  // because the Service-Route takes its place. The UE's own icid "ue-made" must be replaced.
  ASSERT_EQ(sipHarnessPush(mE, ueRequest("MESSAGE",
                                         "Route: <sip:198.51.100.1:5060;lr>\r\nRoute: <sip:other.example;lr>\r\n"
                                         "P-Preferred-Identity: <sip:alice@ims.example.net>\r\n"
                                         "P-Charging-Vector: icid-value=\"ue-made\"\r\nContent-Type: text/plain\r\n",
                                         "", "hello")),
            sipRtn_OK);
  const std::string fwd = mSentSoon("MESSAGE ");
  ASSERT_FALSE(fwd.empty());
  const SipHarnessTextCall* call = sippeer::lastSentCall("MESSAGE ");
  ASSERT_NE(call, nullptr);
  EXPECT_STREQ(call->mTpInfo.mRemoteAddr.mHost.mValue, "203.0.113.5");
  EXPECT_EQ(call->mTpInfo.mRemoteAddr.mPort, 5060);
  EXPECT_EQ(sippeer::value(fwd, "Route"), "<sip:orig@scscf.home;lr>") << fwd;
  EXPECT_FALSE(has(fwd, "other.example")) << fwd;
  EXPECT_FALSE(has(fwd, "P-Preferred-Identity")) << fwd;
  EXPECT_EQ(sippeer::value(fwd, "P-Asserted-Identity"), kAor) << fwd;
  const std::string pcv = sippeer::value(fwd, "P-Charging-Vector");
  EXPECT_TRUE(has(pcv, "icid-value=")) << fwd;
  EXPECT_FALSE(has(pcv, "ue-made")) << fwd;
  EXPECT_FALSE(has(pcv, "orig-ioi")) << fwd;
  EXPECT_FALSE(has(fwd, "Record-Route")) << fwd;
  const std::vector<std::string> q = nrcLines();
  ASSERT_EQ(q.size(), queries + 1);
  // mNrcReq=2 is the value the default rule's "?mNrcReq=2" condition matches.
  EXPECT_EQ(f(q.back(), "mNrcReq"), "2") << q.back();

  mAnswer(fwd, "180 Ringing");
  EXPECT_FALSE(mSent("SIP/2.0 180").empty()) << "relayed at once";
  EXPECT_EQ(mTrHeld(), 1u) << "still waiting for the final answer";
  // The 200 carries charging headers, and all of them must be stripped before it reaches the UE.
  mAnswer(fwd, "200 OK",
          "P-Charging-Vector: icid-value=\"x\";term-ioi=\"t\"\r\nP-Charging-Function-Addresses: ccf=cf1\r\n");
  const std::string ok = mSent("SIP/2.0 200");
  ASSERT_FALSE(ok.empty());
  EXPECT_FALSE(has(ok, "P-Charging")) << ok;
  EXPECT_EQ(mTrHeld(), 0u);
  // Exactly one new record, with ticket type 1, for the whole transaction, counting the 180 and
  // the 200 together.
  const std::vector<std::string> recs = cdrLinesAtLeast(records + 1);
  ASSERT_EQ(recs.size(), records + 1);
  EXPECT_EQ(f(recs.back(), "mCallTicketType"), "1") << recs.back();
}

// Where a request goes without (or with) a routing request, by dialog state
// and target; the ends of each as the next hop answers 200.
TEST_F(TorqTrPic, RoutingByDialogStateAndTarget) {
  mRegisterAlice();
  // Every case starts with this node's own Route, and the forward must never contain it.
  const std::string own = "Route: <sip:198.51.100.1:5060;lr>\r\n";
  struct Case {
    const char* mWhat;
    std::string mMethod, mExtra, mToTag;
    bool mRegistered;
    bool mQuery;              // a routing request is sent
    const char* mHop;         // the forwarded request's destination
    xui16 mPort;
    const char* mRoute;       // first Route of the forwarded request ("" none)
    const char* mSrvRoute;    // routing request's service-route domain (null: not looked at)
    bool mRecordRoute;        // this node's Record-Route and orig-ioi
  } cases[] = {
      {"in dialog, Route to an IP: no routing, even unidentified", "MESSAGE",
       own + "Route: <sip:203.0.113.7:5070;lr>\r\n", "b1", false, false, "203.0.113.7", 5070,
       "<sip:203.0.113.7:5070;lr>", nullptr, false},
      {"in dialog, Route to a domain: its service route", "MESSAGE", own + "Route: <sip:sr.home.example;lr>\r\n",
       "b1", true, true, "203.0.113.5", 5060, "<sip:sr.home.example;lr>", "sr.home.example", false},
      {"in dialog, no Route: the Request-URI's IP", "MESSAGE", own, "b1", true, false, "192.0.2.99", 5060, "",
       nullptr, false},
      {"out of dialog SUBSCRIBE: Record-Route and orig-ioi", "SUBSCRIBE",
       own + "Event: presence\r\nP-Preferred-Identity: <sip:alice@ims.example.net>\r\n", "", true, true,
       "203.0.113.5", 5060, "<sip:orig@scscf.home;lr>", "scscf.home", true},
      {"xcap-diff SUBSCRIBE with a To tag counts as out of dialog", "SUBSCRIBE",
       own + "Event: xcap-diff\r\nRoute: <sip:203.0.113.7;lr>\r\n", "b2", true, true, "203.0.113.5", 5060,
       "<sip:orig@scscf.home;lr>", "scscf.home", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // One binding serves all cases; only its registered flag changes. The first case is
    // unregistered yet still forwarded, because it is in dialog with a Route to an IP.
    mBind()->mFlags.mRegistered = c.mRegistered ? 1 : 0;
    g_sipHarnessRelayed.clear();
    const size_t queries = nrcLines().size();
    const size_t records = cdrLines().size();
    const std::string ruri = std::string(c.mWhat).find("Request-URI") != std::string::npos
                                 ? "sip:bob@192.0.2.99"
                                 : "sip:bob@ims.example.net";
    ASSERT_EQ(sipHarnessPush(mE, ueRequest(c.mMethod, c.mExtra, c.mToTag, "", ruri)), sipRtn_OK);
    const std::string fwd = mSentSoon(c.mMethod + " ");
    ASSERT_FALSE(fwd.empty());
    const SipHarnessTextCall* call = sippeer::lastSentCall(c.mMethod + " ");
    EXPECT_STREQ(call->mTpInfo.mRemoteAddr.mHost.mValue, c.mHop);
    EXPECT_EQ(call->mTpInfo.mRemoteAddr.mPort, c.mPort);
    EXPECT_EQ(sippeer::value(fwd, "Route"), c.mRoute) << fwd;
    EXPECT_FALSE(has(fwd, "198.51.100.1:5060;lr")) << "own Route removed\n" << fwd;
    const std::vector<std::string> q = nrcLines();
    // Each case adds either 0 or 1 routing request.
    ASSERT_EQ(q.size(), queries + (c.mQuery ? 1 : 0));
    // q.back() is read only when mSrvRoute is set, and every such case also has mQuery true, so q
    // is not empty.
    if (c.mSrvRoute != nullptr) {
      EXPECT_TRUE(has(q.back(), c.mSrvRoute)) << q.back();
    }
    const std::string rr = sippeer::value(fwd, "Record-Route");
    const std::string pcv = sippeer::value(fwd, "P-Charging-Vector");
    if (c.mRecordRoute) {
      // Toward the network, this node's Record-Route names port 5062. The 200 sent back to the UE
      // must name 5060 instead, and no 5062 entry may remain.
      EXPECT_TRUE(has(rr, "@198.51.100.1:5062;lr>")) << fwd;
      EXPECT_TRUE(has(pcv, "orig-ioi=\"ioi.pcscf.test\"")) << fwd;
    } else {
      EXPECT_EQ(rr, "") << fwd;
      EXPECT_FALSE(has(pcv, "orig-ioi")) << fwd;
    }
    // The answer: to the UE a SUBSCRIBE's dialog runs through this node's
    // originating port.
    mAnswer(fwd, "200 OK");
    const std::string ok = mSent("SIP/2.0 200");
    ASSERT_FALSE(ok.empty());
    if (c.mRecordRoute) {
      EXPECT_TRUE(has(sippeer::value(ok, "Record-Route"), "@198.51.100.1:5060;lr>")) << ok;
      EXPECT_FALSE(has(ok, ":5062;lr>")) << ok;
    }
    EXPECT_EQ(mTrHeld(), 0u);
    // Each case, routed by whatever path, adds exactly one charging record.
    EXPECT_EQ(cdrLinesAtLeast(records + 1).size(), records + 1);
  }
}

// Requests that end without reaching a next hop (or without its final
// answer): each gets its status, one EVENT record with the cause, nothing
// stays.
TEST_F(TorqTrPic, RefusalsAnswerWithTheCauseAndOneRecord) {
  // An empty Service-Route means forwarded requests get no Route. The kNoAnswer case checks this,
  // along with the failed header add in the log.
  mRegisterAlice("");
  enum Kind { kUnregistered, kEmergency, kForeignIdentity, kRoutingTimer, kNoAnswer };
  struct Case {
    const char* mWhat;
    Kind mKind;
    const char* mStatus;
    const char* mFailCode;
  } cases[] = {
      {"unidentified sender", kUnregistered, "403", "17"},
      {"unidentified emergency: forwarded to the routed hop", kEmergency, nullptr, nullptr},
      // The row of FC_call_reject is missing: no final status of its own.
      {"identity not of the binding, cause without a status", kForeignIdentity, "500", "212"},
      {"no routing answer", kRoutingTimer, "500", "3"},
      {"no final answer of the next hop", kNoAnswer, "408", "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    g_sipHarnessRelayed.clear();
    // Only the first two cases send from an unregistered binding.
    mBind()->mFlags.mRegistered = c.mKind == kUnregistered || c.mKind == kEmergency ? 0 : 1;
    ASSERT_EQ(sNrcm->cmd("rules clear").rfind("ok", 0), 0u);
    const char* rule = kDefRoute;
    if (c.mKind == kEmergency) rule = "rule tran ?mNrcReq=2 mEmergencyCallFlag=1 route 203.0.113.9 5070";
    if (c.mKind == kRoutingTimer) rule = "rule tran silent";
    ASSERT_EQ(sNrcm->cmd(rule).rfind("ok", 0), 0u);
    const size_t records = cdrLines().size();
    // The first identity names the user; every one must be hers.
    const std::string ppi =
        c.mKind == kForeignIdentity
            ? "P-Preferred-Identity: <sip:alice@ims.example.net>, <sip:mallory@ims.example.net>\r\n"
            : "P-Preferred-Identity: <sip:alice@ims.example.net>\r\n";
    const size_t queries = nrcLines().size();
    // Captures log output so the kNoAnswer case can check for the failed Route header add.
    ApTestLog log(L_MIN);
    ASSERT_EQ(sipHarnessPush(mE, ueRequest("MESSAGE", ppi)), sipRtn_OK);
    if (c.mKind == kRoutingTimer) {
      // Waits until nrcm has logged the query, which shows the context is parked in O_SelectRoute.
      ASSERT_TRUE(mUntil([&] { return nrcLines().size() > queries; }));
      ASSERT_EQ(mTrHeld(), 1u);
      // The waiting context is the one the engine ran last; its routing
      // timer expires.
      BcmBcsm* engine = mF->mBcsm[BCSM_TYPE_tr];
      BcmPTrCTX_* ctx = static_cast<BcmPTrCTX_*>(engine->mEvent.mCTXp);
      ASSERT_NE(ctx, nullptr);
      EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_SelectRoute);
      // Sets the routing timer's event by hand and runs the engine, so the case does not wait for
      // a real timer.
      ASSERT_EQ(engine->mSetEvent(ctx, bcmTimerEvtId_NrcQuery, nullptr), uTrue);
      engine->mProcPic();
    }
    // In these two cases the request is forwarded. The emergency case gets a final answer from the
    // hop; the no-answer case gets a time-out instead.
    if (c.mKind == kEmergency || c.mKind == kNoAnswer) {
      const std::string fwd = mSentSoon("MESSAGE ");
      ASSERT_FALSE(fwd.empty());
      if (c.mKind == kEmergency) {
        EXPECT_EQ(sippeer::value(fwd, "Route"), "<sip:203.0.113.9:5070;lr>") << fwd;
        mAnswer(fwd, "202 Accepted");
        EXPECT_FALSE(mSent("SIP/2.0 202").empty());
      } else {
        EXPECT_EQ(sippeer::value(fwd, "Route"), "") << "an empty Service-Route leaves no Route\n" << fwd;
        EXPECT_TRUE(log.mHas("FAIL sipMsgAddHdrValue(rte:)")) << log.mText();
        // The client transaction gives up (the stack's time-out event).
        g_sipHarnessRelayed.clear();
        BcmBcsm* engine = mF->mBcsm[BCSM_TYPE_tr];
        BcmPTrCTX_* ctx = static_cast<BcmPTrCTX_*>(engine->mEvent.mCTXp);
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_SendCall);
        BcmEvtInfo_ info;
        memset(&info, 0, sizeof(info));
        info.mChosen = bcmEvtInfo_SipTr_Chosen;
        // The time-out event names the originating leg's transaction, which is how the handler
        // ties it to this context.
        info.u.mSipTr.mTrsId = ctx->mLegId[LEG_TYPE_orig];
        ASSERT_EQ(engine->mSetEvent(ctx, bcmTrEvtId_TimeOut, &info), uTrue);
        engine->mProcPic();
      }
    }
    // The emergency case has no status here; its 202 was already checked above.
    if (c.mStatus != nullptr) {
      const std::string ans = mSentSoon(std::string("SIP/2.0 ") + c.mStatus);
      EXPECT_FALSE(ans.empty()) << sippeer::lastSent();
    }
    EXPECT_EQ(mTrHeld(), 0u);
    const std::vector<std::string> recs = cdrLinesAtLeast(records + 1);
    ASSERT_EQ(recs.size(), records + 1);
    EXPECT_EQ(f(recs.back(), "mCallTicketType"), "1") << recs.back();
    // The failure code is compared as the text written in the cdrm record.
    if (c.mFailCode != nullptr) {
      EXPECT_EQ(f(recs.back(), "mFailCode"), c.mFailCode) << recs.back();
    }
  }
}

// Who sent an originating request: by the IP association of its Via and
// packet source when the system uses one (an unknown pair is refused at
// once, before any routing request), and an IP-PBX binding's request
// rewritten for the trunk.
TEST_F(TorqTrPic, SenderByIpAssociationOrAsTrunk) {
  mRegisterAlice();
  ASSERT_EQ(torqInsertIPAssocHash("192.0.2.7", "192.0.2.7", kClust, mBindId), uTrue);
  R_CSCF_SYSTEM_INFO useAssoc;
  memset(&useAssoc, 0, sizeof(useAssoc));
  useAssoc.C_SYSTEMINFO_TYPE = systemInfoType_useIPAssociation;
  snprintf(useAssoc.C_VALUE, sizeof(useAssoc.C_VALUE), "%s", "YES");
  // The parameter segment outlives the test: the row goes however it ends.
  struct Drop {
    ~Drop() { cscfDHDelSystemInfo(systemInfoType_useIPAssociation); }
  } drop;
  struct Case {
    const char* mWhat;
    bool mAssoc;           // the system uses IP association
    const char* mSrcIp;    // packet source
    bool mPbx;
    const char* mRuri;
    const char* mStatus;   // local answer (null: forwarded)
    const char* mPai;      // P-Asserted-Identity of the forwarded request
    const char* mSentRuri;
  } cases[] = {
      {"associated address", true, "192.0.2.7", false, "sip:bob@ims.example.net", nullptr, kAor,
       "sip:bob@ims.example.net"},
      // The refusal's failure code has no row in this suite: 500.
      {"address without association", true, "192.0.2.8", false, "sip:bob@ims.example.net", "500", nullptr, nullptr},
      {"IP-PBX binding", false, "192.0.2.7", true, "sip:+821012345678@ims.example.net;user=phone", nullptr,
       "<sip:alice@ims.example.net>", "tel:+821012345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // The first two cases add the row only if it is not already there; the third case removes it.
    if (c.mAssoc) {
      if (cscfDHGetSystemInfo(systemInfoType_useIPAssociation) == nullptr) {
        ASSERT_EQ(cscfDHSetSystemInfo(&useAssoc), uTrue);
      }
    } else {
      cscfDHDelSystemInfo(systemInfoType_useIPAssociation);
    }
    // mIsVDNRegi marks the binding as an IP-PBX, which the third case expects to be rewritten for
    // the trunk.
    mBind()->mFlags.mIsVDNRegi = c.mPbx ? 1 : 0;
    g_sipHarnessRelayed.clear();
    const size_t queries = nrcLines().size();
    const size_t records = cdrLines().size();
    SipHarnessLinkIn from;
    from.mSrcIp = c.mSrcIp;
    ASSERT_EQ(sipHarnessPush(mE, ueRequest("MESSAGE", "", "", "", c.mRuri), from), sipRtn_OK);
    if (c.mStatus != nullptr) {
      // mSent is used without waiting, because the refusal is sent inside the push; and no routing
      // request has been made.
      EXPECT_FALSE(mSent(std::string("SIP/2.0 ") + c.mStatus).empty()) << "at once\n" << sippeer::lastSent();
      EXPECT_EQ(nrcLines().size(), queries);
      const std::vector<std::string> recs = cdrLinesAtLeast(records + 1);
      ASSERT_EQ(recs.size(), records + 1);
      EXPECT_EQ(f(recs.back(), "mFailCode"), "212") << recs.back();
    } else {
      const std::string fwd = mSentSoon("MESSAGE ");
      ASSERT_FALSE(fwd.empty());
      // In the PBX case, the user=phone SIP URI goes out as tel:+821012345678, and
      // P-Asserted-Identity is in angle brackets, unlike the bare kAor of the first case.
      EXPECT_EQ(sippeer::startLine(fwd), std::string("MESSAGE ") + c.mSentRuri + " SIP/2.0") << fwd;
      EXPECT_EQ(sippeer::value(fwd, "P-Asserted-Identity"), c.mPai) << fwd;
      mAnswer(fwd, "200 OK");
      EXPECT_FALSE(mSent("SIP/2.0 200").empty());
      const std::vector<std::string> recs = cdrLinesAtLeast(records + 1);
      ASSERT_EQ(recs.size(), records + 1);
      // mUEType is 2 for the IP-PBX binding and 1 otherwise.
      EXPECT_EQ(f(recs.back(), "mUEType"), c.mPbx ? "2" : "1") << recs.back();
    }
    EXPECT_EQ(mTrHeld(), 0u);
  }
  // Removes the association added at the start of the test.
  torqDeleteIPAssocHash("192.0.2.7", "192.0.2.7", kClust, mBindId);
}

// Towards the UE: a MESSAGE by its Path entry, a reg-event NOTIFY whose
// document ends alice's binding before it goes on, and a Request-URI over
// TLS that cannot be reached.
TEST_F(TorqTrPic, TerminatingRequestsGoToTheRequestUri) {
  mRegisterAlice();
  // The Path entry, used as the Route, marks these requests as coming toward alice's binding.
  const std::string path = "Route: " + mPath() + "\r\n";
  {
    SCOPED_TRACE("MESSAGE to the UE");
    const size_t records = cdrLines().size();
    ASSERT_EQ(sipHarnessPush(mE,
                             netRequest("MESSAGE", "sip:alice@192.0.2.7:5070",
                                        path + "P-Called-Party-ID: <sip:alice@ims.example.net>\r\n"
                                               "P-Charging-Vector: icid-value=\"nw-1\";orig-ioi=\"o\"\r\n"),
                             fromNetwork()),
              sipRtn_OK);
    const std::string fwd = mSent("MESSAGE ");
    ASSERT_FALSE(fwd.empty());
    const SipHarnessTextCall* call = sippeer::lastSentCall("MESSAGE ");
    EXPECT_STREQ(call->mTpInfo.mRemoteAddr.mHost.mValue, "192.0.2.7");
    EXPECT_EQ(call->mTpInfo.mRemoteAddr.mPort, 5070);
    EXPECT_EQ(sippeer::value(fwd, "Route"), "") << fwd;
    EXPECT_FALSE(has(fwd, "P-Charging")) << fwd;
    // The UE answers with a different preferred identity. The 200 toward the network must assert
    // the P-Called-Party-ID identity instead and drop P-Preferred-Identity.
    mAnswer(fwd, "200 OK", "P-Preferred-Identity: <sip:alice@other.example.net>\r\n",
            SipHarnessLinkIn());
    const std::string ok = mSent("SIP/2.0 200");
    ASSERT_FALSE(ok.empty());
    EXPECT_TRUE(has(ok, "P-Asserted-Identity: <sip:alice@ims.example.net>")) << "the called party's id\n" << ok;
    EXPECT_FALSE(has(ok, "P-Preferred-Identity")) << ok;
    EXPECT_EQ(mTrHeld(), 0u);
    const std::vector<std::string> recs = cdrLinesAtLeast(records + 1);
    ASSERT_EQ(recs.size(), records + 1);
    EXPECT_EQ(f(recs.back(), "mCallTicketType"), "1") << recs.back();
  }
  {
    SCOPED_TRACE("transport=tls");
    g_sipHarnessRelayed.clear();
    // The Request-URI asks for TLS on port 5071. The proxy answers 500 itself and forwards
    // nothing.
    ASSERT_EQ(sipHarnessPush(mE, netRequest("MESSAGE", "sip:alice@192.0.2.7:5071;transport=tls", path),
                             fromNetwork()),
              sipRtn_OK);
    EXPECT_FALSE(mSent("SIP/2.0 500").empty()) << sippeer::lastSent();
    EXPECT_TRUE(mSent("MESSAGE ").empty());
    EXPECT_EQ(mTrHeld(), 0u);
  }
  {
    SCOPED_TRACE("reg-event NOTIFY, contact terminated");
    g_sipHarnessRelayed.clear();
    ASSERT_NE(mBind(), nullptr);
    // The terminated contact ends alice's binding during the push, before the NOTIFY is forwarded
    // to her.
    ASSERT_EQ(sipHarnessPush(mE,
                             netRequest("NOTIFY", "sip:alice@192.0.2.7:5070",
                                        path + "Event: reg\r\nSubscription-State: active\r\n"
                                               "P-Charging-Vector: icid-value=\"nw-2\"\r\n"
                                               "Content-Type: application/reginfo+xml\r\n",
                                        reginfo("sip:alice@192.0.2.7:5070", "terminated")),
                             fromNetwork()),
              sipRtn_OK);
    EXPECT_EQ(mBind(), nullptr) << "the binding went with the document";
    const std::string fwd = mSent("NOTIFY ");
    ASSERT_FALSE(fwd.empty());
    EXPECT_EQ(sippeer::value(fwd, "Route"), "") << fwd;
    EXPECT_FALSE(has(fwd, "P-Charging")) << fwd;
    EXPECT_TRUE(has(fwd, "<reginfo")) << fwd;
    mAnswer(fwd, "200 OK", "P-Preferred-Identity: <sip:alice@ims.example.net>\r\n", SipHarnessLinkIn());
    const std::string ok = mSent("SIP/2.0 200");
    ASSERT_FALSE(ok.empty());
    EXPECT_TRUE(has(ok, "P-Asserted-Identity: <sip:alice@ims.example.net>")) << ok;
    EXPECT_FALSE(has(ok, "P-Preferred-Identity")) << ok;
    EXPECT_EQ(mTrHeld(), 0u);
    // Her next request finds no binding.
    g_sipHarnessRelayed.clear();
    // With the binding gone, she is an unidentified sender and is refused with 403.
    ASSERT_EQ(sipHarnessPush(mE, ueRequest("MESSAGE", "P-Preferred-Identity: <sip:alice@ims.example.net>\r\n")),
              sipRtn_OK);
    EXPECT_FALSE(mSentSoon("SIP/2.0 403").empty()) << sippeer::lastSent();
  }
  {
    SCOPED_TRACE("another document type passes untouched");
    // Registers alice again under a new binding id. This NOTIFY differs by carrying a charset
    // parameter in Content-Type and no Path Route. The binding stays, and the NOTIFY is still
    // forwarded.
    mRegisterAlice();
    g_sipHarnessRelayed.clear();
    ASSERT_EQ(sipHarnessPush(mE,
                             netRequest("NOTIFY", "sip:alice@192.0.2.7:5070",
                                        "Event: reg\r\nSubscription-State: active\r\n"
                                        "Content-Type: application/reginfo+xml;charset=utf-8\r\n",
                                        reginfo("sip:alice@192.0.2.7:5070", "terminated")),
                             fromNetwork()),
              sipRtn_OK);
    EXPECT_NE(mBind(), nullptr);
    EXPECT_FALSE(mSent("NOTIFY ").empty());
  }
}

}  // namespace
