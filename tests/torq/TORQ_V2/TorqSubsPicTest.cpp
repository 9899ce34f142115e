// The reg-event subscription machine on the real subscription manager
// (relay-mode stack, dialog layer, scripted notifier) over a private context
// store: routing query and answers, the SUBSCRIBE as it leaves, NOTIFYs and
// their reginfo bodies applied to the bindings, and the ends of a context.
// The engine runs the proxy's table; the manager's events reach it through
// the proxy's subscription event entry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include "ApTestLog.h"
#include "BcmNrcMsg.h"
#include "BcmTestFrame.h"
#include "CcNrcApp.h"
#include "Ipc.h"
#include "SipHarness.h"
#include "SipSubsTestUtil.h"
#include "TorqCtx.h"
#include "TorqCtxInit.h"
#include "TorqPicTbl.h"
#include "TorqRegBindCtrl.h"
#include "TorqRegEvt.h"
#include "TorqSubsIf.h"
#include "TorqSubsLib.h"
#include "TorqSubsPic.h"
#include "TorqTestStore.h"

namespace {

using substest::Rec;

constexpr xui8 kClust = 1;
constexpr xui32 kSubsSlots = 2;
const char kAor[] = "sip:pbx@ims.example.net";

std::string reginfo(const std::string& contacts) {
  return "<?xml version=\"1.0\"?>\n<reginfo xmlns=\"urn:ietf:params:xml:ns:reginfo\" version=\"1\" state=\"partial\">\n"
         "<registration aor=\"" +
         std::string(kAor) + "\" id=\"r1\" state=\"active\">\n" + contacts + "</registration>\n</reginfo>\n";
}
std::string contact(const std::string& uri, const std::string& state, const std::string& event) {
  static int n = 0;
  return "<contact id=\"c" + std::to_string(++n) + "\" state=\"" + state + "\" event=\"" + event + "\"><uri>" + uri +
         "</uri></contact>\n";
}

class TorqSubsPic : public substest::SubsFixture {
 protected:
  void SetUp() override {
    substest::SubsFixture::SetUp();
    mFrame = bcmTestFrame();
    mFrame->mInstID = 0;
    mFrame->mSysType = static_cast<B_sysType>(1);
    snprintf(mFrame->mMyDomain, sizeof(mFrame->mMyDomain), "%s", "pcscf.ims.example.net");
    snprintf(mFrame->mMyIP, sizeof(mFrame->mMyIP), "%s", "198.51.100.1");
    snprintf(mFrame->mMyIP4URI, sizeof(mFrame->mMyIP4URI), "%s", "198.51.100.1");
    mFrame->mMyOrigPort = 5060;
    mFrame->mMyTermPort = 5090;
    mFrame->mSetClust(0, kClust, haStatus_ACTIVE);
    ASSERT_EQ(mFrame->mInitBcsm(BCSM_TYPE_subs, g_SubsPicFunc, TORQ_SUBS_PIC_NUM), uTrue);
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 8, 2, kSubsSlots, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    mBind = newBind("sip:pbx@192.0.2.50:5060");
    ASSERT_NE(mBind, nullptr);
    mBindId = mBind->mBindId;
    mSavedIpcMsg = g_IpcMsg;
    g_IpcMsg = &mIpcMsg;
    Rec::sGet().mOnEvent = [this](const substest::Up& u) { bridge(u); };
  }
  void TearDown() override {
    Rec::sGet().mOnEvent = nullptr;
    g_IpcMsg = mSavedIpcMsg;
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    bcmTestFrame();
    substest::SubsFixture::TearDown();
  }

  // A registered binding of kAor with that Contact text, in the identity
  // index, expiring in 1800 s.
  BcmPBindCTX_* newBind(const std::string& contactUri) {
    BcmPBindCTX_* b = nullptr;
    EXPECT_EQ(torqAllocBindCtx(kClust, 0, &b), uTrue);
    if (b == nullptr) return nullptr;
    snprintf(b->mAor, sizeof(b->mAor), "%s", kAor);
    snprintf(b->mContact, sizeof(b->mContact), "<%s>;expires=1800", contactUri.c_str());
    snprintf(b->mCanContact, sizeof(b->mCanContact), "%s", contactUri.c_str());
    snprintf(b->mServiceRte, sizeof(b->mServiceRte), "%s", "<sip:orig@10.9.9.9:5080;lr>");
    b->mExpires = 1800;
    b->mBindState = bcmPRegState_Registered;
    b->mFlags.mIsVDNRegi = 1;
    EXPECT_EQ(torqInsertPuidHash(kAor, kClust, b->mBindId), uTrue);
    return b;
  }
  static bool exists(BcmBcsmId id) {
    BcmPBindCTX_* b = nullptr;
    return torqFindBindCtx(id, &b) == uTrue;
  }
  BcmPSubsCTX_* subs(BcmBcsmId id) {
    BcmPSubsCTX_* s = nullptr;
    return torqFindSubsCtx(id, &s) == uTrue ? s : nullptr;
  }
  bool allSlotsFree() {
    BcmPSubsCTX_* got[kSubsSlots] = {};
    bool all = true;
    for (auto& s : got) all = torqAllocSubsCtx(kClust, 0, &s) == uTrue && all;
    for (auto* s : got) torqFreeSubsCtx(s);
    return all;
  }
  BcmBcsm* engine() { return mFrame->mBcsm[BCSM_TYPE_subs]; }
  // Unit ticks of the 100 ms wheel of the harness's world, which runs the
  // contexts' timers here.
  static void tick100(int n) {
    BkMTmEntity* set = nullptr;
    ASSERT_EQ(bkWorldGetMTmEntity(sipHarnessWorld(), &set), bkRtn_SUCCESS);
    ASSERT_NE(set->mTTmEnt100Msec, nullptr);
    for (int i = 0; i < n; ++i) set->mTTmEnt100Msec->mUnitTickHandle();
  }

  // The manager's events go to the proxy's subscription event entry, as
  // in the process; the context they name is kept as it was just before,
  // for a test to look at once the entry has freed it.
  void bridge(const substest::Up& u) {
    void* user = nullptr;
    if (sipSubsGetUserPtr(u.mId, &user) == sipRtn_OK) {
      BcmPSubsCTX_* s = subs(static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(user)));
      if (s != nullptr) mBefore = *s;
    }
    torqSubsEvtRcvHdlr(u.mId, u.mEvt, u.mMsgId, nullptr, nullptr, 0);
  }

  // A context of the binding waiting in O_SelectRoute for its routing
  // answer, the routing timer running.
  BcmPSubsCTX_* waitingForRoute() {
    BcmPSubsCTX_* s = nullptr;
    if (torqAllocSubsCtx(kClust, 0, &s) != uTrue || s == nullptr) {
      ADD_FAILURE() << "no free subscription context";
      return nullptr;
    }
    EXPECT_EQ(torqInitSubsCtx(s, BCSM_DIR_originate, BCSM_PIC_O_SelectRoute, mBindId, "reg"), uTrue);
    // The system name comes from the distributor's table, absent here.
    snprintf(s->mCallingURI, sizeof(s->mCallingURI), "%s", "sip:pcscf.ims.example.net");
    EXPECT_EQ(bcmBcsmSetTimer(s, BCSM_TIMER_NrcQeury, nullptr), uTrue);
    mBind->mSubsCtxId = s->mBcsm.mCtxId;
    return s;
  }
  CSCF_Tran_RS routeTo(const char* ip, xui16 port) {
    CSCF_Tran_RS rs;
    memset(&rs, 0, sizeof(rs));
    rs.mTodoNrc = TodoNrc_routeTo;
    snprintf(rs.mOgtAddr.mIP, sizeof(rs.mOgtAddr.mIP), "%s", ip);
    rs.mOgtAddr.mPort = port;
    rs.mOgtAddr.mIPVer = ipVer_v4;
    rs.mRoamingCallFlag = uTrue;
    return rs;
  }
  void answerRoute(BcmPSubsCTX_* s, CSCF_Tran_RS* rs) {
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_Nrc_Chosen;
    info.u.mNrc.mMsg = rs;
    engine()->mSetEvent(s, bcmNrcEvtId_rsTran, rs != nullptr ? &info : nullptr);
    engine()->mProcPic();
  }
  // A context subscribed (SUBSCRIBE sent, 200 taken): the notifier's side in
  // mPeer.
  BcmBcsmId subscribed() {
    BcmPSubsCTX_* s = waitingForRoute();
    if (s == nullptr) return 0;
    const BcmBcsmId id = s->mBcsm.mCtxId;
    CSCF_Tran_RS rs = routeTo("192.0.2.7", 5070);
    answerRoute(s, &rs);
    mSub = sippeer::lastSent("SUBSCRIBE ");
    EXPECT_FALSE(mSub.empty());
    EXPECT_EQ(peerAnswer("SUBSCRIBE", "200 OK", "Expires: 1800\r\n"), sipRtn_OK);
    mPeer = sippeer::PeerDialog::sAnswering(mSub, "ntfy");
    return id;
  }
  // The notifier's NOTIFY; the stack's answer to it.
  std::string notify(const std::string& subState, const std::string& body, const std::string& type) {
    const std::string extra = "Event: reg\r\nSubscription-State: " + subState + "\r\n" +
                              (type.empty() ? "" : "Content-Type: " + type + "\r\n");
    EXPECT_EQ(push(mPeer.mRequest("NOTIFY", extra, 0, body)), sipRtn_OK);
    const std::string rsp = sippeer::lastSent("SIP/2.0 ");
    EXPECT_EQ(sippeer::cseqOf(rsp), mPeer.mCSeq);
    return rsp;
  }

  BcmTestFrame* mFrame = nullptr;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  BcmPBindCTX_* mBind = nullptr;
  BcmBcsmId mBindId = 0;
  IpcMsg* mSavedIpcMsg = nullptr;
  IpcMsg mIpcMsg;
  BcmPSubsCTX_ mBefore;
  std::string mSub;
  sippeer::PeerDialog mPeer;
};

// The routing query as it is written; a query that cannot leave (no
// routing controller here) ends the context at once: nothing is left
// allocated and the binding keeps no reference.
TEST_F(TorqSubsPic, RoutingQueryAndAQueryThatCannotLeave) {
  struct Case {
    const char* mWhat;
    const char* mServiceRte;
    const char* mIP;
    const char* mDomain;
    int mIPVer;
    int mPort;
    const char* mLine;
  } cases[] = {
      {"IPv4 Service-Route", "<sip:orig@10.9.9.9:5080;lr>", "10.9.9.9", "", ipVer_v4, 5080,
       "FAIL nrcAppSend(CSCF_rqTran)"},
      {"IPv6 Service-Route", "<sip:orig@[2001:db8::9];lr>", "2001:db8::9", "", ipVer_v6, 0,
       "FAIL nrcAppSend(CSCF_rqTran)"},
      {"domain Service-Route", "<sip:scscf.ims.example.net:5081;lr>", "", "scscf.ims.example.net", ipVer_v4, 5081,
       "FAIL nrcAppSend(CSCF_rqTran)"},
      {"no Service-Route", "", "", "", 0, 0, "FAIL nrcAppSend(CSCF_rqTran)"},
      {"Service-Route that is no URI", "<::>", "", "", 0, 0, "FAIL sipMsgDecode2SipUri(val:<::>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    snprintf(mBind->mServiceRte, sizeof(mBind->mServiceRte), "%s", c.mServiceRte);
    memset(&mIpcMsg, 0xA5, sizeof(mIpcMsg));
    mBind->mSubsCtxId = 0;
    ApTestLog log(L_MIN | L_MAJ);
    EXPECT_EQ(torqSubsInitiate(mBindId, "reg", &mBind->mSubsCtxId), uFalse);
    EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    EXPECT_TRUE(log.mHas("FAIL torqNrcSndRqTran()")) << log.mText();
    EXPECT_EQ(mBind->mSubsCtxId, 0u);
    EXPECT_TRUE(allSlotsFree());
    if (std::string(c.mLine).find("nrcAppSend") == std::string::npos) continue;
    const CSCF_Tran_RQ* rq = reinterpret_cast<const CSCF_Tran_RQ*>(mIpcMsg.mBody);
    EXPECT_EQ(bcmUtilGetBcsmType(rq->mCallID), BCSM_TYPE_subs);
    EXPECT_EQ(bcmUtilGetClustId(rq->mCallID), kClust);
    EXPECT_EQ(rq->mSysType, mFrame->mSysType);
    EXPECT_EQ(rq->mBcsmDir, BCSM_DIR_originate);
    EXPECT_EQ(rq->mNrcReq, NrcReq_p_routing);
    EXPECT_STREQ(rq->mCdAddr.mUserInfo, "pbx");
    EXPECT_STREQ(rq->mCdAddr.mDomain, "ims.example.net");
    EXPECT_STREQ(rq->mToAddr.mUserInfo, "pbx");
    EXPECT_STREQ(rq->mServiceRouteIP, c.mIP);
    EXPECT_STREQ(rq->mServiceRouteDomain, c.mDomain);
    EXPECT_EQ(static_cast<int>(rq->mServiceRouteIPVer), c.mIPVer);
    EXPECT_EQ(rq->mServiceRoutePort, c.mPort);
    EXPECT_STREQ(rq->mRoutingNum, "");
    EXPECT_STREQ(rq->mPAssertedService, "");
    EXPECT_EQ(rq->mReserved[63], 0u);  // the whole record was cleared
  }
}

// Routing answers that give no next hop and the routing timer: no
// SUBSCRIBE, the timer gone, the context freed, the binding left registered
// without a subscription.
TEST_F(TorqSubsPic, FailedRoutingEndsAndFreesTheContext) {
  CSCF_Tran_RS fail;
  memset(&fail, 0, sizeof(fail));
  fail.mTodoNrc = TodoNrc_fail;
  fail.mFailCode = FC_routing_fail;
  CSCF_Tran_RS failNone = fail;
  failNone.mFailCode = FC_none;
  CSCF_Tran_RS noIp = routeTo("", 5070);
  CSCF_Tran_RS other = routeTo("192.0.2.7", 5070);
  other.mTodoNrc = TodoNrc_chkAllowed;
  struct Case {
    const char* mWhat;
    CSCF_Tran_RS* mRs;  // null: the routing timer runs out
    bool mNoInfo;
    const char* mLine;
  } cases[] = {
      {"failure with a code", &fail, false, "NRC RESULT FAILURE"},
      {"failure without a code", &failNone, false, "NRC RESULT FAILURE"},
      {"no outgoing address", &noIp, false, "INVALID OUTGOING ADDRESS(/5070)"},
      {"another outcome", &other, false, "UNKNOWN NRC RESULT"},
      {"no body", nullptr, true, "pRsTranMsg is NULL"},
      {"routing timer", nullptr, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    const size_t sent = g_sipHarnessRelayed.size();
    BcmPSubsCTX_* s = waitingForRoute();
    ASSERT_NE(s, nullptr);
    const BcmBcsmId id = s->mBcsm.mCtxId;
    const xui32 tm = s->mBcsm.mTimerId;
    ASSERT_EQ(substest::timerMs(tm), 5000);
    ApTestLog log(L_MIN | L_MAJ);
    if (c.mRs != nullptr || c.mNoInfo) {
      answerRoute(s, c.mRs);
      EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
      EXPECT_TRUE(log.mHas("FAIL torqNrcProcRsTran()")) << log.mText();
    } else {
      tick100(50);
      EXPECT_NE(subs(id), nullptr) << "5 s not yet over";
      tick100(1);
    }
    EXPECT_EQ(substest::timerMs(tm), -1);
    EXPECT_EQ(subs(id), nullptr);
    EXPECT_EQ(mBind->mSubsCtxId, 0u);
    EXPECT_TRUE(exists(mBindId));
    EXPECT_EQ(g_sipHarnessRelayed.size(), sent);
    EXPECT_TRUE(allSlotsFree());
  }
  // An event the point does not expect leaves it waiting.
  BcmPSubsCTX_* s = waitingForRoute();
  ASSERT_NE(s, nullptr);
  ApTestLog log(L_MIN);
  engine()->mSetEvent(s, bcmSubsEvtId_Notified, nullptr);
  engine()->mProcPic();
  EXPECT_TRUE(log.mHas("unhandled event(bcmSubsEvtId_Notified)")) << log.mText();
  EXPECT_EQ(s->mBcsm.mBcsmPic, BCSM_PIC_O_SelectRoute);
  torqSubsClear(s);
}

// The SUBSCRIBE as it leaves towards the next hop, and the 200 that makes
// the subscription active.
TEST_F(TorqSubsPic, SubscribeTextAndAcceptance) {
  const BcmBcsmId id = subscribed();
  const std::string& sub = mSub;
  char callId[128];
  snprintf(callId, sizeof(callId), "%lx@pcscf.ims.example.net", static_cast<unsigned long>(id));
  char tag[32];
  snprintf(tag, sizeof(tag), "%x", static_cast<unsigned>(bcmUtilGetUId(id)));
  EXPECT_EQ(sippeer::startLine(sub), "SUBSCRIBE sip:pbx@ims.example.net SIP/2.0");
  EXPECT_EQ(sippeer::value(sub, "Call-ID"), callId);
  EXPECT_EQ(sippeer::tagOf(sippeer::value(sub, "From")), tag);
  EXPECT_EQ(sippeer::value(sub, "From"), std::string("<sip:pcscf.ims.example.net>;tag=") + tag);
  EXPECT_EQ(sippeer::uriOf(sippeer::value(sub, "To")), kAor);
  EXPECT_EQ(sippeer::value(sub, "Contact"), "<sip:198.51.100.1:5090>");
  // The dialog is created with local CSeq 1 and numbers its requests from
  // there on.
  EXPECT_EQ(sippeer::value(sub, "CSeq").substr(1), " SUBSCRIBE");
  EXPECT_EQ(sippeer::value(sub, "Event"), "reg");
  EXPECT_EQ(sippeer::value(sub, "Accept"), "application/reginfo+xml");
  EXPECT_EQ(sippeer::value(sub, "Expires"), "1800");
  EXPECT_EQ(sippeer::value(sub, "P-Asserted-Identity"), "<sip:198.51.100.1>");
  const std::string rr = sippeer::value(sub, "Record-Route");
  EXPECT_EQ(rr.rfind("<sip:", 0), 0u) << rr;
  EXPECT_NE(rr.find("@198.51.100.1:5090;lr>"), std::string::npos) << rr;
  const std::string pcv = sippeer::value(sub, "P-Charging-Vector");
  EXPECT_EQ(pcv.rfind("icid-value=", 0), 0u) << pcv;
  EXPECT_EQ(pcv.find(';'), std::string::npos) << "the ICID only: " << pcv;

  BcmPSubsCTX_* s = subs(id);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->mBcsm.mBcsmPic, BCSM_PIC_O_Active);
  EXPECT_NE(s->mLegId, 0u);
  EXPECT_EQ(s->mFlags.mIsNrcQuery, 1u);
  EXPECT_EQ(s->mNrcRslt.mRoamingCallFlag, uTrue);
  EXPECT_STREQ(s->mOgtAddr.mIP, "192.0.2.7");
  EXPECT_NE(s->mICID[0], '\0');
  EXPECT_NE(pcv.find(s->mICID), std::string::npos);
  EXPECT_NE(s->mTrTime[0].tv_sec, 0);
  EXPECT_NE(s->mTrTime[1].tv_sec, 0);
  EXPECT_EQ(s->mRelCauseInd.mType, causeType_sipStatusCode);
  EXPECT_EQ(s->mRelCauseInd.mSipStatusCode, 200);
  EXPECT_EQ(mBind->mSubsCtxId, id);

  // The manager's refresh failure is not this machine's business.
  ApTestLog log(L_MIN);
  BcmEvtInfo_ info;
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_SipSubs_Chosen;
  engine()->mSetEvent(s, bcmSubsEvtId_ServerTrsTimeout, &info);
  engine()->mProcPic();
  EXPECT_FALSE(log.mHas("unhandled event")) << log.mText();
  EXPECT_EQ(s->mBcsm.mBcsmPic, BCSM_PIC_O_Active);
}

// The subscription table's reports, each with the watched context's point
// in call at the report: a replication client that sends at once copies the
// element as it is then.
std::vector<int> gSubsReports;
const BcmPSubsCTX_* gWatchSubs = nullptr;
Boolean recordSubsChg(void*, void*) {
  gSubsReports.push_back(gWatchSubs != nullptr ? static_cast<int>(gWatchSubs->mBcsm.mBcsmPic) : -1);
  return uTrue;
}

// The accepted subscription reaches the mate as accepted: a mate that
// takes over keeps only stable subscriptions, so a copy left at the state
// before the answer would be ended there.
TEST_F(TorqSubsPic, AcceptedSubscriptionIsReportedToTheMate) {
  ASSERT_EQ(mStore->mSubsCtxMgr->mChgNtfyUser(kClust, recordSubsChg, nullptr, nullptr), uTrue);
  BcmPSubsCTX_* s = waitingForRoute();
  ASSERT_NE(s, nullptr);
  gWatchSubs = s;
  gSubsReports.clear();
  CSCF_Tran_RS rs = routeTo("192.0.2.7", 5070);
  answerRoute(s, &rs);
  ASSERT_EQ(peerAnswer("SUBSCRIBE", "200 OK", "Expires: 1800\r\n"), sipRtn_OK);
  EXPECT_EQ(s->mBcsm.mBcsmPic, BCSM_PIC_O_Active);
  ASSERT_FALSE(gSubsReports.empty()) << "the subscription was never reported";
  EXPECT_EQ(gSubsReports.back(), static_cast<int>(BCSM_PIC_O_Active));
  gWatchSubs = nullptr;
}

// A rejected SUBSCRIBE: the answer is taken, the manager's Terminated ends
// the context; the binding keeps no reference.
TEST_F(TorqSubsPic, RejectedSubscribeEndsOnTerminated) {
  BcmPSubsCTX_* s = waitingForRoute();
  ASSERT_NE(s, nullptr);
  const BcmBcsmId id = s->mBcsm.mCtxId;
  CSCF_Tran_RS rs = routeTo("192.0.2.7", 5070);
  answerRoute(s, &rs);
  memset(&mBefore, 0, sizeof(mBefore));
  ASSERT_EQ(peerAnswer("SUBSCRIBE", "403 Forbidden"), sipRtn_OK);
  // As the Terminated event found it.
  EXPECT_EQ(mBefore.mBcsm.mCtxId, id);
  EXPECT_EQ(mBefore.mBcsm.mBcsmPic, BCSM_PIC_O_SendCall);
  EXPECT_EQ(mBefore.mRelCauseInd.mType, causeType_sipStatusCode);
  EXPECT_EQ(mBefore.mRelCauseInd.mSipStatusCode, 403);
  EXPECT_NE(mBefore.mTrTime[1].tv_sec, 0);
  EXPECT_EQ(mBind->mSubsCtxId, 0u);
  EXPECT_EQ(subs(id), nullptr);
  EXPECT_EQ(rowsHeld(), 0u);
}

// NOTIFYs: each answered 200 whatever its body; a reginfo body removes the
// bindings of contacts that are terminated and not also active; a body of
// another type (a parameter included) is ignored.
TEST_F(TorqSubsPic, NotifiesAreAnsweredAndApplied) {
  BcmPBindCTX_* gone = newBind("sip:pbx@192.0.2.51:5060");
  BcmPBindCTX_* stays = newBind("sip:pbx@192.0.2.52:5060");
  const BcmBcsmId goneId = gone->mBindId, staysId = stays->mBindId;
  const BcmBcsmId id = subscribed();

  const std::string termGone = contact("sip:pbx@192.0.2.51:5060", "terminated", "unregistered");
  struct Case {
    const char* mWhat;
    std::string mType;
    std::string mBody;
    bool mGoneRemoved;
  } cases[] = {
      {"no body", "", "", false},
      {"type with a parameter", "application/reginfo+xml;charset=UTF-8", reginfo(termGone), false},
      {"other type", "application/xml", reginfo(termGone), false},
      {"body that does not decode", "application/reginfo+xml", "<reginfo", false},
      {"terminated and also active",
       "application/reginfo+xml",
       reginfo(contact("sip:pbx@192.0.2.52:5060", "terminated", "expired") +
               contact("sip:pbx@192.0.2.52:5060", "active", "registered")),
       false},
      {"terminated only", "application/reginfo+xml",
       reginfo(contact("sip:pbx@192.0.2.50:5060", "active", "registered") + termGone), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    const std::string rsp = notify("active;expires=1800", c.mBody, c.mType);
    EXPECT_EQ(sippeer::status(rsp), 200);
    EXPECT_EQ(exists(goneId), !c.mGoneRemoved);
    EXPECT_TRUE(exists(staysId));
    EXPECT_TRUE(exists(mBindId));
    EXPECT_EQ(subs(id)->mBcsm.mBcsmPic, BCSM_PIC_O_Active);
  }
  EXPECT_FALSE(subs(id)->mFlags.mNeedToReSubs);
}

// The notifier ends the subscription: with reason timeout the context asks
// for a new subscription, otherwise not; the Terminated event that follows
// ends the context, records why and clears the binding's reference (the
// new subscription cannot leave here: no routing controller).
TEST_F(TorqSubsPic, TerminatingNotifyAndTheEnd) {
  unsigned round = 0;
  for (const char* reason : {"timeout", "noresource"}) {
    SCOPED_TRACE(reason);
    const bool again = std::string(reason) == "timeout";
    const BcmBcsmId id = subscribed();
    // The context id, and so the Call-ID and tag, may repeat within a
    // second: the notifier's branches must not, or its NOTIFY would be
    // taken for a retransmission of the last round's.
    mPeer.mBranch = 100 * ++round;
    memset(&mBefore, 0, sizeof(mBefore));
    ApTestLog log(L_INFO | L_MIN);
    const std::string rsp = notify(std::string("terminated;reason=") + reason, "", "");
    EXPECT_EQ(sippeer::status(rsp), 200);
    EXPECT_EQ(mBefore.mBcsm.mCtxId, id) << "Terminated follows the answer";
    EXPECT_EQ(mBefore.mFlags.mNeedToReSubs, again ? 1u : 0u);
    EXPECT_EQ(log.mHas("NEED TO RE-SUBSCRIBE(REFRESH TIMEOUT OCCURRED)"), again);
    EXPECT_EQ(log.mHas("FAIL torqSubsInitiate(evtPkg:reg)"), again) << log.mText();
    EXPECT_TRUE(log.mHas("unsubscription reason(")) << log.mText();
    EXPECT_EQ(mBind->mSubsCtxId, 0u);
    EXPECT_EQ(subs(id), nullptr);
    EXPECT_EQ(rowsHeld(), 0u);
    EXPECT_TRUE(allSlotsFree());
    EXPECT_TRUE(exists(mBindId));
  }
}

// Released from outside (switch-over): the manager drops the subscription
// without a message; the context stays for its owner to free.
TEST_F(TorqSubsPic, ReleaseFromOutsideEndsTheSipSubscription) {
  const BcmBcsmId id = subscribed();
  BcmPSubsCTX_* s = subs(id);
  const SipSubsId leg = s->mLegId;
  const size_t sent = g_sipHarnessRelayed.size();
  torqSubsTerminate(s, bcmSubsEvtId_ReleaseSubs);
  EXPECT_EQ(s->mBcsm.mBcsmPic, BCSM_PIC_O_Disconnect);
  EXPECT_EQ(s->mLegId, 0u);
  EXPECT_EQ(substest::row(leg), nullptr);
  EXPECT_EQ(g_sipHarnessRelayed.size(), sent);
  EXPECT_EQ(mBind->mSubsCtxId, 0u);
  ASSERT_EQ(subs(id), s);
  // Later events only log.
  ApTestLog log(L_MIN);
  engine()->mSetEvent(s, bcmSubsEvtId_Notified, nullptr);
  engine()->mProcPic();
  EXPECT_TRUE(log.mHas("unhandled event(bcmSubsEvtId_Notified)")) << log.mText();
  torqSubsClear(s);
}

// A SUBSCRIBE that cannot be built ends the context; the SIP subscription
// it created is removed with it.
TEST_F(TorqSubsPic, SubscribeThatCannotBeBuiltLeavesNothing) {
  BcmPSubsCTX_* s = waitingForRoute();
  ASSERT_NE(s, nullptr);
  const BcmBcsmId id = s->mBcsm.mCtxId;
  // Without a system name the From is "<sip:>": the manager creates the
  // subscription but cannot build its request.
  snprintf(s->mCallingURI, sizeof(s->mCallingURI), "%s", "sip:");
  CSCF_Tran_RS rs = routeTo("192.0.2.7", 5070);
  const size_t sent = g_sipHarnessRelayed.size();
  ApTestLog log(L_MIN);
  answerRoute(s, &rs);
  EXPECT_TRUE(log.mHas("FAIL sipSubsSubscribe() rtn(")) << log.mText();
  EXPECT_EQ(subs(id), nullptr);
  EXPECT_EQ(mBind->mSubsCtxId, 0u);
  EXPECT_EQ(rowsHeld(), 0u) << "the created SIP subscription is gone";
  EXPECT_EQ(g_sipHarnessRelayed.size(), sent);
  EXPECT_TRUE(allSlotsFree());
}

// Reginfo documents straight on the bindings: the first ten contacts only,
// announced bindings told to the distributor first (not reachable here: the
// line shows the attempt), unknown contacts skipped.
TEST_F(TorqSubsPic, RegInfoDocumentsOnTheBindings) {
  // Twelve contacts: the eleventh and twelfth name bindings that stay.
  std::vector<BcmBcsmId> ids;
  std::string body;
  for (int i = 0; i < 12; ++i) {
    const std::string uri = "sip:pbx@192.0.2." + std::to_string(100 + i) + ":5060";
    if (i == 2 || i >= 10) ids.push_back(newBind(uri)->mBindId);
    body += contact(uri, "terminated", "deactivated");
  }
  ApTestLog log(L_MIN | L_MAJ);
  torqProcRegEvt(reginfo(body).data(), static_cast<xi32>(reginfo(body).size()));
  EXPECT_TRUE(log.mHas("maxCount = 10")) << log.mText();
  EXPECT_FALSE(exists(ids[0]));
  EXPECT_TRUE(exists(ids[1]));
  EXPECT_TRUE(exists(ids[2]));
  EXPECT_TRUE(exists(mBindId));

  // An announced binding: the distributor is told first.
  BcmPBindCTX_* b = newBind("sip:pbx@192.0.2.60:5060");
  b->mFlags.mNotiReg2Sld = 1;
  const BcmBcsmId bid = b->mBindId;
  const std::string doc = reginfo(contact("sip:pbx@192.0.2.60:5060", "terminated", "expired"));
  ApTestLog log2(L_MIN | L_MAJ);
  torqProcRegEvt(doc.data(), static_cast<xi32>(doc.size()));
  EXPECT_FALSE(exists(bid));
  EXPECT_TRUE(log2.mHas("sldSend(sldMsgTypeReg) fail. err(")) << log2.mText();

  // Nothing to decode: nothing changes.
  ApTestLog log3(L_MIN);
  torqProcRegEvt(nullptr, 10);
  torqProcRegEvt("<x/>", 0);
  torqProcRegEvt("<reginfo", 8);
  EXPECT_TRUE(log3.mHas("torqProcRegEvt() FAIL at GetRegEvt(<reginfo)")) << log3.mText();
  EXPECT_TRUE(exists(mBindId));
}

}  // namespace
