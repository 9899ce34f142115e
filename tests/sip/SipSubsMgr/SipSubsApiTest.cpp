// The sipSubs interface: creation with its next-hop and field checks, the
// commands' role, state and message checks, credentials, parameters, dialog
// data, and the manager's life cycle (also what reaches it once it is
// gone).
#include <gtest/gtest.h>
#include <sys/shm.h>

#include "SipSubsTestUtil.h"

namespace {

using substest::Rec;
using substest::row;
using substest::SubsFixture;

// Tests the public sipSubs calls against the fixture's manager, dialog layer and harness
// transport, checking each return code and then the stored rows (row()), sipSubsGetInfo and the
// recorded events (Rec). ApiTest adds two helpers that bring a subscription to a known starting
// point. notifier turns a peer's SUBSCRIBE into a notifier subscription. subscribed makes a
// subscriber that the peer has answered with 200. Several tests depend on this order: events are
// cleared before a push so lastId finds the event of that push, and a subscription is terminated
// or rejected before a test counts what is left.
class ApiTest : public SubsFixture {
 protected:
  // Clears the recorded events first so that lastId can only find the Subscribing event of this
  // push. Returns 0 when no such event came, and in that case skips localInfo.
  SipSubsId notifier(const std::string& callId) {
    Rec::sGet().mEvents.clear();
    EXPECT_EQ(push(peerSubscribe("Event: reg\r\nExpires: 600\r\n", callId)), sipRtn_OK);
    const SipSubsId id = lastId(sipSubsEvtId_Subscribing);
    if (id != 0) localInfo(id);
    return id;
  }
  // Sends the SUBSCRIBE with no caller's message and then feeds the peer's 200 with Expires 600.
  // Later tests rely on the result being Subscribed, with remote tag "ntfy".
  SipSubsId subscribed(const std::string& callId) {
    const SipSubsId id = create(callId);
    EXPECT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
    EXPECT_EQ(peerAnswer("SUBSCRIBE", "200 OK", "Expires: 600\r\n"), sipRtn_OK);
    return id;
  }
};

// The next hop of a new subscription: UDP, TCP or TLS with IPv4 or IPv6
// hosts; ports 0 become 5060 (TLS 5061). A refusal leaves nothing behind.
TEST_F(ApiTest, CreateChecksTheNextHop) {
  // Each row gives the protocol and remote host, the expected return code and, on success, the
  // port that both ends of the next hop get in place of 0. For example, the TLS row turns 0 into
  // 5061, while SCTP, a domain host or an empty host are refused.
  struct Case {
    SipProtocol protocol;
    SipHostType remoteType;
    const char* remoteHost;
    SipRtn rtn;
    xui16 port;
  } cases[] = {{sipProtocol_udp, sipHostType_IPv4, "192.0.2.7", sipRtn_OK, 5060},
               {sipProtocol_tcp, sipHostType_IPv6, "2001:db8::7", sipRtn_OK, 5060},
               {sipProtocol_tls, sipHostType_IPv4, "192.0.2.7", sipRtn_OK, 5061},
               {sipProtocol_sctp, sipHostType_IPv4, "192.0.2.7", sipRtn_InvalParam, 0},
               {sipProtocol_udp, sipHostType_Domain, "scscf.ims.example.net", sipRtn_InvalParam, 0},
               {sipProtocol_udp, sipHostType_IPv4, "", sipRtn_InvalParam, 0}};
  // The trace shows the 0-based case index, while ++n below gives 1-based Call-IDs: trace 0 goes
  // with "hop-1@pc".
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    SipTpInfo tp = ueTp();
    tp.mProtocol = c.protocol;
    // Both ports are zeroed so that the stored next hop can only hold the defaults.
    tp.mLocalAddr.mPort = 0;
    tp.mRemoteAddr.mPort = 0;
    tp.mRemoteAddr.mHost.mType = c.remoteType;
    // The host buffer is cleared before the copy, so a shorter host leaves none of ueTp's old
    // bytes behind.
    memset(tp.mRemoteAddr.mHost.mValue, 0, sizeof(tp.mRemoteAddr.mHost.mValue));
    strcpy(tp.mRemoteAddr.mHost.mValue, c.remoteHost);
    SipSubsCreateInfo i = createInfo("hop-" + std::to_string(++n) + "@pc");
    SipSubsId id = 0;
    ASSERT_EQ(sipSubsCreate(&id, tp, &i), c.rtn);
    // The refused rows come after the accepted ones, so these zero counts hold only because each
    // accepted case ends with sipSubsTerm below.
    if (c.rtn != sipRtn_OK) {
      EXPECT_EQ(rowsHeld(), 0u);
      EXPECT_EQ(dialogs(), 0u);
      continue;
    }
    SipSubsInfo si;
    ASSERT_EQ(sipSubsGetInfo(id, &si), sipRtn_OK);
    ASSERT_TRUE(si.bit_mask & SipSubsInfo_nextHop_present);
    EXPECT_EQ(si.mNextHop.mLocalAddr.mPort, c.port);
    EXPECT_EQ(si.mNextHop.mRemoteAddr.mPort, c.port);
    EXPECT_EQ(sipSubsTerm(id), sipRtn_OK);
  }
}

// Every text the dialog needs must be given; a missing one leaves nothing.
TEST_F(ApiTest, CreateRequiresItsTexts) {
  // Each offset lets the loop empty one text by writing a NUL at its first byte, without knowing
  // the member's size.
  struct Field {
    const char* name;
    size_t offset;
  } fields[] = {{"mCallId", offsetof(SipSubsCreateInfo, mCallId)},
                {"mFromTag", offsetof(SipSubsCreateInfo, mFromTag)},
                {"mFromUri", offsetof(SipSubsCreateInfo, mFromUri)},
                {"mToUri", offsetof(SipSubsCreateInfo, mToUri)},
                {"mContactUri", offsetof(SipSubsCreateInfo, mContactUri)},
                {"mReqUri", offsetof(SipSubsCreateInfo, mReqUri)},
                {"mEvtPkg", offsetof(SipSubsCreateInfo, mEvtPkg)}};
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    SipSubsCreateInfo i = createInfo("fields@pc");
    reinterpret_cast<char*>(&i)[f.offset] = '\0';
    SipSubsId id = 0;
    EXPECT_EQ(sipSubsCreate(&id, ueTp(), &i), sipRtn_InvalParam);
    // A refused creation leaves the caller's id at 0.
    EXPECT_EQ(id, 0u);
  }
  SipSubsCreateInfo i = createInfo("fields@pc");
  SipSubsId id = 0;
  // A null id pointer or a null info gives BadArg, unlike an empty text, which gives InvalParam.
  EXPECT_EQ(sipSubsCreate(nullptr, ueTp(), &i), sipRtn_BadArg);
  EXPECT_EQ(sipSubsCreate(&id, ueTp(), nullptr), sipRtn_BadArg);
  EXPECT_EQ(rowsHeld(), 0u);
  EXPECT_EQ(dialogs(), 0u);
}

// Defaults of a new subscription: local CSeq 1, the manager's Expires; the
// manager's parameters apply to subscriptions made afterwards only.
TEST_F(ApiTest, CreateDefaultsAndParameters) {
  // This subscription is created before any parameter change, so it carries the defaults 3600 and
  // CSeq 1.
  const SipSubsId first = create("defaults-1@pc");
  SipSubsInfo si;
  ASSERT_EQ(sipSubsGetInfo(first, &si), sipRtn_OK);
  EXPECT_EQ(si.mLocalSeq, 1u);
  EXPECT_EQ(si.mExpires, 3600u);
  EXPECT_EQ(si.mType, sipSubsType_Subscriber);
  EXPECT_EQ(si.mState, sipSubsState_Null);
  EXPECT_STREQ(si.mEvtPkg, "reg");
  EXPECT_STREQ(si.mSipCallId, "defaults-1@pc");
  EXPECT_STREQ(si.mLocalTag, "pcsubs");
  EXPECT_TRUE(si.bit_mask & SipSubsInfo_localTag_present);
  EXPECT_FALSE(si.bit_mask & SipSubsInfo_remoteTag_present) << "no answer yet";
  EXPECT_EQ(si.mRemoteTag[0], '\0');
  EXPECT_FALSE(si.bit_mask & SipSubsInfo_origReqUri_present);

  SipSubsParm p = substest::defaultParm();
  EXPECT_EQ(p.mDefaultSubsExpires, 3600u);
  EXPECT_EQ(p.mMinSubsExpires, 90u);
  EXPECT_EQ(p.mMaxSubsExpires, 7200u);
  EXPECT_EQ(p.mApplyExpiresOfMsg, uFalse);
  EXPECT_EQ(p.mSendTrying2SUBSCRIBE, uFalse);
  EXPECT_EQ(p.mMaxAuthCnt, 3u);
  // Only subscriptions made after this set take 1800. The first keeps 3600 both in its expires and
  // in its own scParm copy.
  p.mDefaultSubsExpires = 1800;
  ASSERT_EQ(sipSubsSetSubsParm(&p), sipRtn_OK);
  SipSubsParm got;
  ASSERT_EQ(sipSubsGetSubsParm(&got), sipRtn_OK);
  EXPECT_EQ(got.mDefaultSubsExpires, 1800u);
  const SipSubsId second = create("defaults-2@pc");
  EXPECT_EQ(row(second)->expires, 1800u);
  EXPECT_EQ(row(first)->expires, 3600u);
  EXPECT_EQ(row(first)->scParm.mDefaultSubsExpires, 3600u);
  // Values given at creation override the manager's: CSeq 41 and initial Expires 600 instead of 1
  // and 1800.
  SipSubsCreateInfo i = createInfo("defaults-3@pc");
  i.mCSeq = 41;
  i.mInitialExpires = 600;
  SipSubsId third = 0;
  ASSERT_EQ(sipSubsCreate(&third, ueTp(), &i), sipRtn_OK);
  EXPECT_EQ(row(third)->expires, 600u);
  ASSERT_EQ(sipSubsGetInfo(third, &si), sipRtn_OK);
  EXPECT_EQ(si.mLocalSeq, 41u);

  // Once answered: the remote tag and the first request's URI.
  const SipSubsId id = subscribed("defaults-4@pc");
  ASSERT_EQ(sipSubsGetInfo(id, &si), sipRtn_OK);
  EXPECT_TRUE(si.bit_mask & SipSubsInfo_remoteTag_present);
  EXPECT_STREQ(si.mRemoteTag, "ntfy");
  EXPECT_TRUE(si.bit_mask & SipSubsInfo_origReqUri_present);
  EXPECT_STREQ(si.mOrigReqUri, "sip:alice@ims.example.net");
  EXPECT_EQ(si.mState, sipSubsState_Subscribed);
  // A subscription's own copy only while it is set up.
  EXPECT_EQ(sipSubsSetSubsParm(id, &p), sipRtn_BadState);
  EXPECT_EQ(row(id)->scParm.mDefaultSubsExpires, 1800u);
  p.mMinSubsExpires = 5;
  EXPECT_EQ(sipSubsSetSubsParm(third, &p), sipRtn_OK);
  EXPECT_EQ(row(third)->scParm.mMinSubsExpires, 5u);
}

// The commands refuse another role, another state and another message.
TEST_F(ApiTest, CommandChecks) {
  const SipSubsId s = create("cmd-s@pc");
  const SipSubsId n = notifier("cmd-n@ue");
  ASSERT_NE(n, 0u);
  // The baseline is taken before the refused commands, and mCheck compares against it after them,
  // alongside the check that no SUBSCRIBE was sent.
  SipHarnessHoldBaseline held;
  EXPECT_EQ(sipSubsSubscribe(0, 0), sipRtn_BadArg);
  // Flipping bit 32 of a live id gives an id the manager does not hold, so the result is NotExist
  // rather than the BadArg of id 0.
  EXPECT_EQ(sipSubsSubscribe(s ^ (1ull << 32), 0), sipRtn_NotExist);
  // Commands of the other role give Unexpected: subscribe on a notifier, and accepting a SUBSCRIBE
  // or a NOTIFY in the wrong role.
  EXPECT_EQ(sipSubsSubscribe(n, 0), sipRtn_Unexpected);
  EXPECT_EQ(sipSubsAccept(s, 200, 0), sipRtn_Unexpected);
  EXPECT_EQ(sipSubsAcceptNotify(n, 200, 0), sipRtn_Unexpected);
  // The subscriber is still in Null, so unsubscribing or answering a NOTIFY is a state error.
  EXPECT_EQ(sipSubsUnsubscribe(s, 0), sipRtn_BadState);
  EXPECT_EQ(sipSubsAcceptNotify(s, 200, 0), sipRtn_BadState);
  // Without a caller's message, reject needs a failure code and accept needs 200. NOTIFY cannot be
  // sent without a message.
  EXPECT_EQ(sipSubsReject(n, 200, 0), sipRtn_BadArg);
  EXPECT_EQ(sipSubsAccept(n, 201, 0), sipRtn_BadArg);
  EXPECT_EQ(sipSubsNotify(n, 0), sipRtn_BadArg);
  held.mCheck("refused commands");
  EXPECT_EQ(sippeer::sent("SUBSCRIBE ").size(), 0u);

  // A caller's message of another kind.
  SipMsgId msg = 0;
  // The SUBSCRIBE response is refused as the message of a reject or a NOTIFY. The test deletes it
  // because neither call took it.
  ASSERT_EQ(sipSubsMakeRsp(n, sipMethod_SUBSCRIBE, 200, &msg), sipRtn_OK);
  EXPECT_EQ(sipSubsReject(n, 0, msg), sipRtn_InvalidMsg);
  EXPECT_EQ(sipSubsNotify(n, msg), sipRtn_InvalidMsg);
  sipMsgDelete(msg);
  // Building a SUBSCRIBE on a notifier, a SUBSCRIBE answer on a subscriber, or an answer with code
  // 0 is BadArg.
  EXPECT_EQ(sipSubsMakeReq(n, sipMethod_SUBSCRIBE, &msg), sipRtn_BadArg);
  EXPECT_EQ(sipSubsMakeRsp(s, sipMethod_SUBSCRIBE, 200, &msg), sipRtn_BadArg);
  EXPECT_EQ(sipSubsMakeRsp(n, sipMethod_SUBSCRIBE, 0, &msg), sipRtn_BadArg);
  // With a caller's 201 only the class counts.
  ASSERT_EQ(sipSubsMakeRsp(n, sipMethod_SUBSCRIBE, 200, &msg), sipRtn_OK);
  // The start line is rewritten to 201 so the caller's message matches the code passed to
  // sipSubsAccept. Once it is sent, n is Subscribed and a reject is a state error.
  char line[] = "SIP/2.0 201 Created";
  ASSERT_EQ(sipMsgChgHdrValue(msg, "StartLine", SipMsgHdrValue{line, static_cast<xui32>(strlen(line))}, 0),
            sipRtn_OK);
  EXPECT_EQ(sipSubsAccept(n, 201, msg), sipRtn_OK);
  EXPECT_EQ(sippeer::status(sippeer::lastSent("SIP/2.0 ")), 201);
  EXPECT_EQ(sipSubsReject(n, 403, 0), sipRtn_BadState) << "Subscribed";

  // Subscription-State on the caller's NOTIFY: once.
  ASSERT_EQ(sipSubsMakeReq(n, sipMethod_NOTIFY, &msg), sipRtn_OK);
  EXPECT_EQ(sipSubsAddSubsStateHdr(n, msg, sipSubsStateVal_Active, sipSubsEventRsnVal_Unknown, 0), sipRtn_OK);
  // A second Subscription-State header on the same message is refused with Already, and id 0 is
  // BadArg.
  EXPECT_EQ(sipSubsAddSubsStateHdr(n, msg, sipSubsStateVal_Active, sipSubsEventRsnVal_Unknown, 0), sipRtn_Already);
  EXPECT_EQ(sipSubsAddSubsStateHdr(0, msg, sipSubsStateVal_Active, sipSubsEventRsnVal_Unknown, 0), sipRtn_BadArg);
  sipMsgDelete(msg);

  // The unsubscribe of a Subscribed subscriber: a caller's SUBSCRIBE must
  // ask for Expires 0.
  const SipSubsId sub = subscribed("cmd-unsub@pc");
  // With expires 3600 the built SUBSCRIBE does not ask for Expires 0, and deleting its Expires
  // header is not accepted either. Only a request built while expires is 0 starts the unsubscribe.
  row(sub)->expires = 3600;
  ASSERT_EQ(sipSubsMakeReq(sub, sipMethod_SUBSCRIBE, &msg), sipRtn_OK);
  EXPECT_EQ(sipSubsUnsubscribe(sub, msg), sipRtn_InvalidMsg);
  ASSERT_EQ(sipMsgDelHdrValue(msg, "Expires", 0), sipRtn_OK);
  EXPECT_EQ(sipSubsUnsubscribe(sub, msg), sipRtn_InvalidMsg);
  sipMsgDelete(msg);
  row(sub)->expires = 0;
  ASSERT_EQ(sipSubsMakeReq(sub, sipMethod_SUBSCRIBE, &msg), sipRtn_OK);
  EXPECT_EQ(sipSubsUnsubscribe(sub, msg), sipRtn_OK);
  EXPECT_EQ(row(sub)->subsState, sipSubsState_Unsubscribing);
  // Building an answer without a code fails.
  EXPECT_EQ(sipSubsAcceptNotify(sub, 0, 0), sipRtn_InternalErr);

  // Removal: no message, no event, the id is gone.
  Rec::sGet().mEvents.clear();
  // The relayed count is taken first so the test can show that termination sends nothing.
  const size_t sent = g_sipHarnessRelayed.size();
  EXPECT_EQ(sipSubsTerm(sub), sipRtn_OK);
  EXPECT_TRUE(Rec::sGet().mEvents.empty());
  EXPECT_EQ(g_sipHarnessRelayed.size(), sent);
  SipSubsState st;
  EXPECT_EQ(sipSubsGetState(sub, &st), sipRtn_NotExist);
  // A second term of the same id finds nothing, and id 0 is BadArg.
  EXPECT_EQ(sipSubsTerm(sub), sipRtn_NotExist);
  EXPECT_EQ(sipSubsTerm(0), sipRtn_BadArg);
}

// Credentials: a notifier's only, in Subscribing or Challenging, with the
// parts its algorithm needs.
TEST_F(ApiTest, SetAuth) {
  // Setting credentials on a subscriber is a protocol error, while the notifier, still in
  // Subscribing, accepts them.
  const SipSubsId s = create("auth-s@pc");
  const SipSubsId n = notifier("auth-n@ue");
  const SipAuthInfo a = md5Auth();
  EXPECT_EQ(sipSubsSetAuth(s, &a), sipRtn_ProtocolErr);
  EXPECT_EQ(sipSubsSetAuth(n, &a), sipRtn_OK);
  // Each case breaks one required part of a fresh copy of the valid MD5 set, so every InvalParam
  // comes from that one change.
  struct Case {
    const char* what;
    std::function<void(SipAuthInfo&)> change;
  } cases[] = {{"no prid", [](SipAuthInfo& x) { x.mPrid[0] = '\0'; }},
               {"no realm", [](SipAuthInfo& x) { x.mRealm[0] = '\0'; }},
               {"MD5 without password", [](SipAuthInfo& x) { x.u.digestMD5.u.mPasswd[0] = '\0'; }},
               {"AKA without RAND/AUTN",
                [](SipAuthInfo& x) {
                  // Both AKA lengths must be nonzero. This case empties the RAND/AUTN length, and
                  // the next empties the XRES length.
                  x.mAlg = sipDigestAlg_AKAv1_MD5;
                  x.u.digestAKA.mAuthInfoLen = 0;
                  x.u.digestAKA.mXresLen = 8;
                }},
               {"AKA without XRES",
                [](SipAuthInfo& x) {
                  x.mAlg = sipDigestAlg_AKAv1_MD5_sess;
                  x.u.digestAKA.mAuthInfoLen = 32;
                  x.u.digestAKA.mXresLen = 0;
                }},
               {"MD5-KT without nonce",
                [](SipAuthInfo& x) {
                  x.mAlg = sipDigestAlg_MD5_KT;
                  x.u.digestMD5KT.mNonceLen = 0;
                }},
               {"unknown algorithm", [](SipAuthInfo& x) { x.mAlg = sipDigestAlg_Unknown; }}};
  for (const Case& c : cases) {
    SipAuthInfo x = a;
    c.change(x);
    EXPECT_EQ(sipSubsSetAuth(n, &x), sipRtn_InvalParam) << c.what;
  }
  EXPECT_EQ(sipSubsSetAuth(n, nullptr), sipRtn_BadArg);
  // The reject removes the notifier, so its id no longer exists.
  ASSERT_EQ(sipSubsReject(n, 403, 0), sipRtn_OK);
  EXPECT_EQ(sipSubsSetAuth(n, &a), sipRtn_NotExist) << "rejected and gone";
}

// Dialog data: the next hop kept (also when the dialog refuses it), the
// next hop for every send (refusals reported), a notifier's local data.
TEST_F(ApiTest, DialogData) {
  const SipSubsId s = create("data-s@pc");
  // The kept next hop replaces port 0 with 5060, but the send next hop refuses port 0. 5080 is
  // accepted there, and SCTP is refused by the kept next hop.
  SipTpInfo tp = ueTp();
  tp.mRemoteAddr.mPort = 0;
  EXPECT_EQ(sipSubsSetNxHop(s, tp), sipRtn_OK);
  SipSubsInfo si;
  ASSERT_EQ(sipSubsGetInfo(s, &si), sipRtn_OK);
  EXPECT_EQ(si.mNextHop.mRemoteAddr.mPort, 5060);
  EXPECT_EQ(sipSubsSetTpInfo(s, tp), sipRtn_InvalParam) << "no port defaults here";
  tp.mRemoteAddr.mPort = 5080;
  EXPECT_EQ(sipSubsSetTpInfo(s, tp), sipRtn_OK);
  ASSERT_EQ(sipSubsGetInfo(s, &si), sipRtn_OK);
  EXPECT_EQ(si.mNextHop.mRemoteAddr.mPort, 5080);
  tp.mProtocol = sipProtocol_sctp;
  EXPECT_EQ(sipSubsSetNxHop(s, tp), sipRtn_InvalParam);
  // The dialog is gone: the kept next hop still reports success, the send
  // next hop does not.
  ASSERT_EQ(sipDlgTerm(row(s)->dlgId), sipRtn_OK);
  // After sipDlgTerm only the kept next hop still succeeds. The send next hop and sipSubsGetInfo
  // return InternalErr.
  tp.mProtocol = sipProtocol_udp;
  EXPECT_EQ(sipSubsSetNxHop(s, tp), sipRtn_OK);
  EXPECT_EQ(sipSubsSetTpInfo(s, tp), sipRtn_InternalErr);
  EXPECT_EQ(sipSubsGetInfo(s, &si), sipRtn_InternalErr);

  // Local data is refused for a subscriber (Unexpected) and for a notifier with an empty tag. It
  // is taken in full while Subscribing and refused (BadState) once the notifier has accepted.
  SipSubsLocalInfo local;
  memset(&local, 0, sizeof(local));
  local.bit_mask = SipSubsLocalInfo_localTag_present;
  EXPECT_EQ(sipSubsSetLocalInfo(s, &local), sipRtn_Unexpected);
  Rec::sGet().mEvents.clear();
  ASSERT_EQ(push(peerSubscribe("Event: reg\r\nExpires: 600\r\n", "data-n@ue")), sipRtn_OK);
  const SipSubsId n = lastId(sipSubsEvtId_Subscribing);
  EXPECT_EQ(sipSubsSetLocalInfo(n, &local), sipRtn_InvalParam) << "empty tag";
  strcpy(local.mLocalTag, "pcntfy");
  strcpy(local.mLocalTarget, "<sip:pcscf@198.51.100.1:5060>");
  local.bit_mask |= SipSubsLocalInfo_localSeq_present | SipSubsLocalInfo_localTarget_present;
  local.mLocalSeq = 77;
  EXPECT_EQ(sipSubsSetLocalInfo(n, &local), sipRtn_OK);
  ASSERT_EQ(sipSubsGetInfo(n, &si), sipRtn_OK);
  EXPECT_STREQ(si.mLocalTag, "pcntfy");
  EXPECT_STREQ(si.mLocalTarget, "<sip:pcscf@198.51.100.1:5060>");
  EXPECT_EQ(si.mLocalSeq, 77u);
  EXPECT_EQ(si.mType, sipSubsType_Notifier);
  ASSERT_EQ(sipSubsAccept(n, 200, 0), sipRtn_OK);
  EXPECT_EQ(sipSubsSetLocalInfo(n, &local), sipRtn_BadState);

  // User pointers and the timer command.
  int mine = 0;
  // The user pointer comes back unchanged.
  EXPECT_EQ(sipSubsSetUserPtr(n, &mine), sipRtn_OK);
  void* got = nullptr;
  EXPECT_EQ(sipSubsGetUserPtr(n, &got), sipRtn_OK);
  EXPECT_EQ(got, &mine);
  Rec::sGet().mEvents.clear();
  // Before the timer command, the ticks bring only the Subscribed event. After sipSubsTimer with
  // Refresh_await, the same ticks add RefreshSubsExpired with the refresh-timeout reason.
  substest::tick10(3);
  ASSERT_EQ(names(), (std::vector<std::string>{"Subscribed"}));
  ASSERT_EQ(sipSubsTimer(n, sipSubsTimerId_Refresh_await), sipRtn_OK);
  substest::tick10(3);
  ASSERT_EQ(names(), (std::vector<std::string>{"Subscribed", "RefreshSubsExpired"}));
  EXPECT_EQ(row(n)->unsubsRsn, sipSubsUnsubsRsn_Subs_refresh_timeout);
}

// The manager: refused starts, the end and what reaches it afterwards, a
// replacement.
TEST_F(ApiTest, ManagerLifeCycle) {
  // Start arguments are checked first: a null entity, a null up function, or an empty or null
  // package list give BadArg.
  SipSubsParm p = substest::defaultParm();
  EXPECT_EQ(sipSubsMgrInit(nullptr, substest::upFn, "reg", p), sipRtn_BadArg);
  EXPECT_EQ(sipSubsMgrInit(mE, nullptr, "reg", p), sipRtn_BadArg);
  EXPECT_EQ(sipSubsMgrInit(mE, substest::upFn, "", p), sipRtn_BadArg);
  EXPECT_EQ(sipSubsMgrInit(mE, substest::upFn, nullptr, p), sipRtn_BadArg);
  EXPECT_EQ(sipSubsSetTraceFn(nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipSubsGetDefaultParm(nullptr), sipRtn_BadArg);

  // A subscription with a timer running when the manager ends: the timer
  // is stopped, and nothing reaches a manager that is gone.
  const SipSubsId id = subscribed("life@pc");
  // The refresh timer value is kept so that, after the manager ends, timerMs can show it stopped
  // (-1).
  EXPECT_NE(row(id)->timer.tmVal[sipSubsTimerId_Subs_refresh], 0u);
  const xui32 refresh = row(id)->timer.tmVal[sipSubsTimerId_Subs_refresh];
  ASSERT_EQ(sipSubsMgrTerm(), sipRtn_OK);
  EXPECT_EQ(SipSubsEntity::sInstance, nullptr);
  EXPECT_EQ(substest::timerMs(refresh), -1);
  EXPECT_LT(shmget(mE->mCapaInfo.mSubsShmKey, 0, 0), 0) << "its creator removed the segment";
  EXPECT_EQ(sipSubsMgrTerm(), sipRtn_NotExist);
  SipSubsState st;
  EXPECT_EQ(sipSubsGetState(id, &st), sipRtn_NotExist);
  EXPECT_EQ(sipSubsSubscribe(id, 0), sipRtn_NotExist);
  EXPECT_EQ(sipSubsTerm(id), sipRtn_NotExist);
  EXPECT_EQ(sipSubsSetTraceFn(substest::trcFn), sipRtn_NotExist);
  EXPECT_EQ(sipSubsGetSubsParm(&p), sipRtn_NotExist);
  SipSubsCreateInfo i = createInfo("after@pc");
  SipSubsId other = 0;
  EXPECT_EQ(sipSubsCreate(&other, ueTp(), &i), sipRtn_NotExist);
  EXPECT_EQ(sipSubsLoadData(1), sipRtn_NotExist);
  // Moves the harness clock 500000 ms on while no manager runs, before the restart below.
  sipHarnessAdvanceMs(500000);

  // Started again; then replaced by a second start.
  ASSERT_EQ(sipSubsMgrInit(mE, substest::upFn, "reg", p), sipRtn_OK);
  EXPECT_NE(create("again@pc"), 0u);
  // A second start without a term replaces the first. The package list becomes "reg,presence", and
  // cluster 1 is accepted while cluster 2 is not.
  ASSERT_EQ(sipSubsMgrInit(mE, substest::upFn, "reg,presence", p), sipRtn_OK);
  EXPECT_STREQ(SipSubsEntity::sInstance->mEvtPkgList, "reg,presence");
  EXPECT_NE(create("replaced@pc"), 0u);
  EXPECT_EQ(SipSubsEntity::sInstance->mCheckClustId(1), uTrue);
  EXPECT_EQ(SipSubsEntity::sInstance->mCheckClustId(2), uFalse);

  // Three clusters do not fit.
  ASSERT_EQ(sipSubsMgrTerm(), sipRtn_OK);
  // The fixture's cluster count is saved and restored, so only this start sees 3 clusters.
  const xui32 clusters = mE->mCapaInfo.mClustNum;
  mE->mCapaInfo.mClustNum = 3;
  EXPECT_EQ(sipSubsMgrInit(mE, substest::upFn, "reg", p), sipRtn_InternalErr);
  mE->mCapaInfo.mClustNum = clusters;
  // The failed start leaves an entity without a store: the interface and
  // whatever the dialog layer or the wheel hand it fail soft.
  ASSERT_NE(SipSubsEntity::sInstance, nullptr);
  Rec::sGet().mEvents.clear();
  EXPECT_EQ(sipSubsCreate(&other, ueTp(), &i), sipRtn_NotExist);
  EXPECT_EQ(sipSubsGetState(id, &st), sipRtn_NotExist);
  EXPECT_EQ(sipSubsAccept(id, 200, 0), sipRtn_NotExist);
  EXPECT_EQ(sipSubsLoadData(1), sipRtn_InternalErr);
  EXPECT_EQ(sipSubsSyncWithUser(1), sipRtn_InternalErr);
  // An arbitrary dialog id, with the old subscription id as user pointer. The dialog and
  // transaction handlers must record no event for it.
  const SipDlgId someDlg = 0x0100000100000001ull;
  sipSubsHandleDlgEvt(mE, someDlg, sipDlgEvent_Created, ueTp(), nullptr, nullptr, nullptr);
  sipSubsHandleDlgEvt(mE, someDlg, sipDlgEvent_Terminated, ueTp(), reinterpret_cast<void*>(static_cast<uintptr_t>(id)),
                      nullptr, nullptr);
  SipDlgTrsEvent trs;
  memset(&trs, 0, sizeof(trs));
  trs.mEvent = sipTrsEventTimeOut;
  trs.mMethod = sipMethod_SUBSCRIBE;
  trs.mCSeq = 1;
  sipSubsHandleTrsEvt(mE, someDlg, trs, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
  // A hand-built timer argument for Term_await. With no store, the handler returns uFalse.
  SipSubsTimerArg arg = {id, sipSubsTimerId_Term_await};
  BkTTm ttm;
  memset(&ttm, 0, sizeof(ttm));
  ttm.mArg = &arg;
  ttm.mArgSize = sizeof(arg);
  EXPECT_EQ(sipSubsHandleTimer(&ttm), uFalse);
  EXPECT_TRUE(Rec::sGet().mEvents.empty());
  // Ending the storeless entity still succeeds.
  EXPECT_EQ(sipSubsMgrTerm(), sipRtn_OK);
}

}  // namespace
