// The notifier side end to end: the scripted peer subscribes to the stack,
// the dialog layer makes the dialog, the manager makes the notifier row and
// negotiates; the test, as the user, accepts, rejects, challenges and
// notifies through the sipSubs commands. OpenSSL's MD5 is the digest oracle.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>

#include "SipSubsTestUtil.h"

namespace {

using substest::Rec;
using substest::row;
using substest::SubsFixture;

typedef std::vector<std::string> Names;

std::string md5hex(const std::string& s) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr), 1);
  std::string out;
  char h[3];
  for (unsigned int i = 0; i < n; ++i) {
    snprintf(h, sizeof(h), "%02x", d[i]);
    out += h;
  }
  return out;
}

// The Authorization of a SUBSCRIBE answering a challenge (MD5, no qop).
std::string authorization(const std::string& nonce, const std::string& password) {
  const std::string user = "alice@ims.example.net", realm = "ims.example.net", uri = "sip:pcscf@198.51.100.1:5060";
  const std::string rsp =
      md5hex(md5hex(user + ":" + realm + ":" + password) + ":" + nonce + ":" + md5hex("SUBSCRIBE:" + uri));
  return "Authorization: Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
         "\", uri=\"" + uri + "\", response=\"" + rsp + "\", algorithm=MD5\r\n";
}

// The value of parameter `name` of a header value ("" when absent).
std::string param(const std::string& value, const std::string& name) {
  size_t p = value.find(name + "=");
  if (p == std::string::npos) return "";
  p += name.size() + 1;
  if (value[p] == '"') return value.substr(p + 1, value.find('"', p + 1) - p - 1);
  size_t e = value.find_first_of(",; \r", p);
  return value.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

class NotifierTest : public SubsFixture {
 protected:
  // The peer's SUBSCRIBE opening a dialog; the id of the notifier row the
  // user was told of with Subscribing (0 when none).
  SipSubsId incoming(const std::string& extra, const std::string& callId = "ue-subs-1@192.0.2.7") {
    mSub = peerSubscribe(extra, callId);
    Rec::sGet().mEvents.clear();
    EXPECT_EQ(push(mSub), sipRtn_OK);
    const SipSubsId id = lastId(sipSubsEvtId_Subscribing);
    if (id != 0) localInfo(id);
    return id;
  }
  // Accepted with the manager's own 200; the peer's side of the dialog into
  // mPeer.
  void accept(SipSubsId id) {
    ASSERT_EQ(sipSubsAccept(id, 200, 0), sipRtn_OK);
    peerAfter(sippeer::lastSent("SIP/2.0 200"));
  }
  // The peer's side of the dialog once the stack answered its SUBSCRIBE
  // with `rsp` (a challenge has no Contact: the target is the stack's). Each
  // dialog's branches are its own.
  void peerAfter(const std::string& rsp) {
    mPeer = sippeer::PeerDialog::sAsking(mSub, rsp, 1);
    if (mPeer.mTarget.empty()) mPeer.mTarget = "sip:pcscf@198.51.100.1:5060";
    mPeer.mBranch = 100 * ++mDialogs;
  }
  // A NOTIFY of the user with Subscription-State `state` (reason for
  // terminated: Timeout).
  SipRtn userNotify(SipSubsId id, SipSubsStateVal state) {
    SipMsgId msg = 0;
    EXPECT_EQ(sipSubsMakeReq(id, sipMethod_NOTIFY, &msg), sipRtn_OK);
    EXPECT_EQ(sipSubsAddSubsStateHdr(id, msg, state, sipSubsEventRsnVal_Timeout, 0), sipRtn_OK);
    return sipSubsNotify(id, msg);
  }
  SipSubsState state(SipSubsId id) {
    SipSubsState s = sipSubsState_Max;
    return sipSubsGetState(id, &s) == sipRtn_OK ? s : sipSubsState_Max;
  }

  std::string mSub;
  sippeer::PeerDialog mPeer;
  unsigned mDialogs = 0;
};

// The Expires a SUBSCRIBE asks for against the grant: the default without
// one, the minimum refused with 423 (row and dialog gone, no event), the
// cap at the default unless the message's value applies (up to the
// maximum).
TEST_F(NotifierTest, ExpiresNegotiation) {
  struct Case {
    const char* hdr;
    Boolean apply;
    int granted;  // -1: refused with 423
  } cases[] = {{"", uFalse, 3600},          {"", uTrue, 3600},          {"Expires: 0\r\n", uFalse, 0},
               {"Expires: 60\r\n", uFalse, -1}, {"Expires: 60\r\n", uTrue, -1}, {"Expires: 600\r\n", uFalse, 600},
               {"Expires: 600\r\n", uTrue, 600}, {"Expires: 7200\r\n", uFalse, 3600}, {"Expires: 7200\r\n", uTrue, 7200},
               {"Expires: 100000\r\n", uFalse, 3600}, {"Expires: 100000\r\n", uTrue, 7200}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hdr) + (c.apply == uTrue ? " apply" : ""));
    SipSubsParm p = substest::defaultParm();
    p.mApplyExpiresOfMsg = c.apply;
    ASSERT_EQ(sipSubsSetSubsParm(&p), sipRtn_OK);
    const SipSubsId id = incoming(std::string("Event: reg\r\n") + c.hdr, "neg-" + std::to_string(++n) + "@ue");
    if (c.granted < 0) {
      EXPECT_EQ(id, 0u);
      EXPECT_TRUE(names().empty());
      const std::string rsp = sippeer::lastSent("SIP/2.0 ");
      EXPECT_EQ(sippeer::status(rsp), 423);
      EXPECT_EQ(sippeer::value(rsp, "Min-Expires"), "90");
      EXPECT_EQ(rowsHeld(), 0u);
      EXPECT_EQ(dialogs(), 0u);
      continue;
    }
    ASSERT_NE(id, 0u);
    ASSERT_EQ(names(), (Names{"Subscribing"}));
    EXPECT_STREQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsSubscribing.evtPkg, "reg");
    EXPECT_NE(Rec::sGet().mEvents[0].mMsgId, 0u);
    EXPECT_EQ(row(id)->expires, static_cast<xui32>(c.granted));
    EXPECT_EQ(row(id)->flags.isInitSubsOfZeroExpires, c.granted == 0 ? 1u : 0u);
    EXPECT_EQ(state(id), sipSubsState_Subscribing);
    EXPECT_STREQ(row(id)->fromCanUri, "sip:ue@ims.example.net");
    EXPECT_EQ(sipSubsTerm(id), sipRtn_OK);
  }
}

// No package, a package not in the list, or a part of one ("e" is in
// "reg" as a substring only): 489 with Allow-Events, removed silently.
TEST_F(NotifierTest, UnknownPackageRefusedWith489) {
  const char* extras[] = {"", "Event: presence\r\n", "Event: e\r\n", "Event: eg\r\n"};
  int n = 0;
  for (const char* extra : extras) {
    SCOPED_TRACE(extra);
    EXPECT_EQ(incoming(extra, "pkg-" + std::to_string(++n) + "@ue"), 0u);
    EXPECT_TRUE(names().empty());
    const std::string rsp = sippeer::lastSent("SIP/2.0 ");
    EXPECT_EQ(sippeer::status(rsp), 489);
    EXPECT_EQ(sippeer::value(rsp, "Allow-Events"), "reg");
    EXPECT_EQ(rowsHeld(), 0u);
  }
}

// Accepted: the 200 carries the grant, the user hears Subscribed 10 ms
// later, sends its NOTIFY and hears of its answer; Refresh_await runs the
// granted time. The user's own 2xx may change the grant.
TEST_F(NotifierTest, AcceptNotifyAndTheUsersGrant) {
  SipSubsId id = incoming("Event: reg\r\nExpires: 600\r\n");
  ASSERT_NE(id, 0u);
  accept(id);
  const std::string ok = sippeer::lastSent("SIP/2.0 200");
  EXPECT_EQ(sippeer::value(ok, "Expires"), "600");
  EXPECT_EQ(sippeer::value(ok, "Allow-Events"), "reg");
  EXPECT_EQ(state(id), sipSubsState_Subscribed);
  EXPECT_EQ(substest::timerMs(row(id)->timer.tmVal[sipSubsTimerId_Refresh_await]), 600000);
  EXPECT_EQ(names(), (Names{"Subscribing"})) << "the accept raises nothing itself";
  substest::tick10(3);
  ASSERT_EQ(names(), (Names{"Subscribing", "Subscribed"}));
  EXPECT_STREQ(Rec::sGet().mEvents[1].mEvt.evtInfo.subsSubscribing.evtPkg, "reg");

  ASSERT_EQ(userNotify(id, sipSubsStateVal_Active), sipRtn_OK);
  const std::string notify = sippeer::lastSent("NOTIFY ");
  EXPECT_EQ(sippeer::value(notify, "Event"), "reg");
  EXPECT_EQ(sippeer::value(notify, "Subscription-State").substr(0, 14), "active;expires");
  const int left = atoi(param(sippeer::value(notify, "Subscription-State"), "expires").c_str());
  EXPECT_GE(left, 598);
  EXPECT_LE(left, 600);
  EXPECT_EQ(row(id)->cseq, sippeer::cseqOf(notify));
  ASSERT_EQ(push(sippeer::response(notify, "200 OK")), sipRtn_OK);
  EXPECT_EQ(names(), (Names{"Subscribing", "Subscribed", "NotifyAccepted"}));

  // Another subscription, accepted with the user's 200 whose Expires is
  // 1800 while 3600 was negotiated.
  id = incoming("Event: reg\r\n", "grant-2@ue");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(row(id)->expires, 3600u);
  SipMsgId rsp = 0;
  ASSERT_EQ(sipSubsMakeRsp(id, sipMethod_SUBSCRIBE, 200, &rsp), sipRtn_OK);
  SipMsgHdrValue v;
  char text[] = "1800";
  v.mValue = text;
  v.mLength = 4;
  ASSERT_EQ(sipMsgChgHdrValue(rsp, "Expires", v, 0), sipRtn_OK);
  ASSERT_EQ(sipSubsAccept(id, 200, rsp), sipRtn_OK);
  EXPECT_EQ(row(id)->expires, 1800u);
  EXPECT_EQ(substest::timerMs(row(id)->timer.tmVal[sipSubsTimerId_Refresh_await]), 1800000);
}

// In Subscribed: a refresh (Refreshed, Refresh_await restarted), one below
// the minimum (423, gone without an event), and the peer's unsubscribe
// followed by the user's answer, terminated NOTIFY and its 200.
TEST_F(NotifierTest, RefreshAndUnsubscribeInSubscribed) {
  SipSubsId id = incoming("Event: reg\r\nExpires: 600\r\n");
  accept(id);
  substest::tick10(3);
  ASSERT_EQ(push(mPeer.mRequest("SUBSCRIBE", "Event: reg\r\nExpires: 300\r\n")), sipRtn_OK);
  EXPECT_EQ(names().back(), "Refreshed");
  EXPECT_EQ(row(id)->expires, 300u);
  EXPECT_EQ(row(id)->subsCSeq, mPeer.mCSeq);
  EXPECT_EQ(substest::timerMs(row(id)->timer.tmVal[sipSubsTimerId_Refresh_await]), 300000);
  ASSERT_EQ(sipSubsAccept(id, 200, 0), sipRtn_OK);
  EXPECT_EQ(sippeer::value(sippeer::lastSent("SIP/2.0 200"), "Expires"), "300");
  substest::tick10(3);
  EXPECT_EQ(names().back(), "Subscribed") << "every accepted refresh is followed by Subscribed";

  ASSERT_EQ(push(mPeer.mRequest("SUBSCRIBE", "Event: reg\r\nExpires: 0\r\n")), sipRtn_OK);
  EXPECT_EQ(names().back(), "Unsubscribing");
  EXPECT_EQ(state(id), sipSubsState_Unsubscribing);
  EXPECT_EQ(row(id)->timer.tmVal[sipSubsTimerId_Refresh_await], 0u);
  EXPECT_EQ(sipSubsReject(id, 200, 0), sipRtn_BadArg) << "a reject needs 300 or more";
  ASSERT_EQ(sipSubsAccept(id, 200, 0), sipRtn_OK);
  ASSERT_EQ(userNotify(id, sipSubsStateVal_Terminated), sipRtn_OK);
  const std::string notify = sippeer::lastSent("NOTIFY ");
  EXPECT_EQ(sippeer::value(notify, "Subscription-State"), "terminated;reason=timeout");
  Rec::sGet().mEvents.clear();
  ASSERT_EQ(push(sippeer::response(notify, "200 OK")), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"NotifyAccepted", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[1].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Subscriber);
  EXPECT_EQ(row(id), nullptr);

  // A refresh below the minimum: 423, the subscription removed, no event.
  id = incoming("Event: reg\r\nExpires: 600\r\n", "short-refresh@ue");
  accept(id);
  Rec::sGet().mEvents.clear();
  ASSERT_EQ(push(mPeer.mRequest("SUBSCRIBE", "Event: reg\r\nExpires: 30\r\n")), sipRtn_OK);
  EXPECT_EQ(sippeer::status(sippeer::lastSent("SIP/2.0 ")), 423);
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(row(id), nullptr);
}

// Configured to, the notifier answers every SUBSCRIBE 100 before the
// machine runs: the initial one and a refresh.
TEST_F(NotifierTest, TryingToEverySubscribeWhenConfigured) {
  SipSubsParm p = substest::defaultParm();
  p.mSendTrying2SUBSCRIBE = uTrue;
  ASSERT_EQ(sipSubsSetSubsParm(&p), sipRtn_OK);
  const SipSubsId id = incoming("Event: reg\r\nExpires: 600\r\n");
  ASSERT_NE(id, 0u);
  ASSERT_EQ(sippeer::sent("SIP/2.0 100").size(), 1u);
  EXPECT_EQ(sippeer::cseqOf(sippeer::lastSent("SIP/2.0 100")), 1u);
  accept(id);
  ASSERT_EQ(push(mPeer.mRequest("SUBSCRIBE", "Event: reg\r\nExpires: 600\r\n")), sipRtn_OK);
  ASSERT_EQ(sippeer::sent("SIP/2.0 100").size(), 2u);
  EXPECT_EQ(sippeer::cseqOf(sippeer::lastSent("SIP/2.0 100")), mPeer.mCSeq);
  EXPECT_EQ(names().back(), "Refreshed");
}

// A fetch: Expires 0; the accept leads to Unsubscribing, the one NOTIFY and
// its answer end it.
TEST_F(NotifierTest, Fetch) {
  const SipSubsId id = incoming("Event: reg\r\nExpires: 0\r\n");
  ASSERT_NE(id, 0u);
  accept(id);
  EXPECT_EQ(sippeer::value(sippeer::lastSent("SIP/2.0 200"), "Expires"), "0");
  EXPECT_EQ(state(id), sipSubsState_Unsubscribing);
  substest::tick10(3);
  EXPECT_EQ(names(), (Names{"Subscribing"})) << "no Subscribed for a fetch";
  sipHarnessAdvanceMs(5000);
  ASSERT_NE(row(id), nullptr) << "the NOTIFY is owed";
  ASSERT_EQ(userNotify(id, sipSubsStateVal_Active), sipRtn_OK);
  ASSERT_EQ(push(sippeer::response(sippeer::lastSent("NOTIFY "), "200 OK")), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"Subscribing", "NotifyAccepted", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[2].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Subscriber);
}

// An error answer to the NOTIFY ends an established subscription.
TEST_F(NotifierTest, ErrorAnswerToNotify) {
  const SipSubsId id = incoming("Event: reg\r\n");
  accept(id);
  substest::tick10(3);
  ASSERT_EQ(userNotify(id, sipSubsStateVal_Active), sipRtn_OK);
  Rec::sGet().mEvents.clear();
  ASSERT_EQ(push(sippeer::response(sippeer::lastSent("NOTIFY "), "481 Call/Transaction Does Not Exist")), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"NotifyRejected", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[1].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Protocol_error_response);
  EXPECT_EQ(row(id), nullptr);
}

// Challenges: refused credentials raise AuthFailed with no timer running
// until the limit is passed (then the end); good credentials Authenticated;
// an unanswered challenge ends after 5 s. A challenged request is not a
// dialog the dialog layer keeps, so the request with credentials is handed
// to the Subscription usage's message callback as the dialog layer would.
TEST_F(NotifierTest, ChallengeAuthFailedAuthenticatedAndAuthAwait) {
  const SipAuthInfo auth = md5Auth();
  auto resend = [&](SipSubsId id, const std::string& challenge, const std::string& password) {
    const std::string nonce = param(sippeer::value(challenge, "WWW-Authenticate"), "nonce");
    std::string text = mPeer.mRequest("SUBSCRIBE", "Event: reg\r\n" + authorization(nonce, password));
    SipMsgId msg = 0;
    ASSERT_EQ(sipMsgDecode(&msg, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
    SipTpInfo tp = ueTp();
    sipSubsHandleDlgMsg(mE, row(id)->dlgId, msg, tp, reinterpret_cast<void*>(static_cast<uintptr_t>(id)), &text[0],
                        static_cast<xui32>(text.size()));
    sipMsgDelete(msg);
  };

  // Refused credentials: AuthFailed while the challenges counted do not
  // pass the limit (3), the end once they do. (A challenge answers the
  // pending request; the counts of the later rounds are set on the row.)
  for (int challenges = 1; challenges <= 4; ++challenges) {
    SCOPED_TRACE(challenges);
    const SipSubsId id = incoming("Event: reg\r\nExpires: 600\r\n", "auth-" + std::to_string(challenges) + "@ue");
    ASSERT_EQ(sipSubsSetAuth(id, &auth), sipRtn_OK);
    ASSERT_EQ(sipSubsReqAuth(id, uFalse, 0), sipRtn_OK);
    const std::string challenge = sippeer::lastSent("SIP/2.0 401");
    ASSERT_FALSE(challenge.empty());
    EXPECT_FALSE(sippeer::value(challenge, "WWW-Authenticate").empty());
    EXPECT_EQ(state(id), sipSubsState_Challenging);
    EXPECT_EQ(row(id)->authCnt, 1u);
    EXPECT_EQ(substest::timerMs(row(id)->timer.tmVal[sipSubsTimerId_Auth_await]), 5000);
    row(id)->authCnt = static_cast<uint8_t>(challenges);
    peerAfter(challenge);
    Rec::sGet().mEvents.clear();
    resend(id, challenge, "wrong");
    if (challenges <= 3) {
      ASSERT_EQ(names(), (Names{"AuthFailed"}));
      EXPECT_EQ(state(id), sipSubsState_Challenging);
      EXPECT_EQ(row(id)->timer.tmVal[sipSubsTimerId_Auth_await], 0u) << "the user decides";
      EXPECT_EQ(sipSubsTerm(id), sipRtn_OK);
    } else {
      ASSERT_EQ(names(), (Names{"Terminated"}));
      EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_MaxAuthCntReached);
      EXPECT_EQ(row(id), nullptr);
    }
  }

  // Good credentials.
  SipSubsId id = incoming("Event: reg\r\n", "auth-good@ue");
  ASSERT_EQ(sipSubsSetAuth(id, &auth), sipRtn_OK);
  ASSERT_EQ(sipSubsReqAuth(id, uFalse, 0), sipRtn_OK);
  const std::string challenge = sippeer::lastSent("SIP/2.0 401");
  peerAfter(challenge);
  Rec::sGet().mEvents.clear();
  resend(id, challenge, "secret");
  ASSERT_EQ(names(), (Names{"Authenticated"}));
  EXPECT_EQ(row(id)->flags.isAuthed, 1u);
  EXPECT_EQ(state(id), sipSubsState_Challenging);
  // The user accepts (the interface takes no NOTIFY in Challenging).
  SipMsgId notify = 0;
  ASSERT_EQ(sipSubsMakeReq(id, sipMethod_NOTIFY, &notify), sipRtn_OK);
  EXPECT_EQ(sipSubsNotify(id, notify), sipRtn_BadState);
  sipMsgDelete(notify);

  // An unanswered challenge.
  id = incoming("Event: reg\r\n", "auth-silent@ue");
  ASSERT_EQ(sipSubsReqAuth(id, uTrue, 0), sipRtn_OK);
  EXPECT_FALSE(sippeer::lastSent("SIP/2.0 407").empty());
  Rec::sGet().mEvents.clear();
  sipHarnessAdvanceMs(5100);
  ASSERT_EQ(names(), (Names{"Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Auth_await_timer_expired);
  EXPECT_EQ(row(id), nullptr);
}

}  // namespace
