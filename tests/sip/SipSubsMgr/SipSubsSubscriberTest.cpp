// The subscriber side end to end: the manager's SUBSCRIBE goes out through
// the real dialog layer and transactions of the relay-mode stack, the
// scripted peer plays the notifier, and the user sees exactly the upward
// events of each flow.
#include <gtest/gtest.h>

#include "SipSubsTestUtil.h"

namespace {

using substest::Rec;
using substest::row;
using substest::SubsFixture;

typedef std::vector<std::string> Names;

class SubscriberTest : public SubsFixture {
 protected:
  // Subscribed with the peer's 200 carrying `expires`; the peer's side of
  // the dialog into mPeer.
  SipSubsId subscribed(const std::string& expiresHdr = "Expires: 3600\r\n") {
    SipSubsId id = create();
    EXPECT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
    const std::string sub = sippeer::lastSent("SUBSCRIBE ");
    EXPECT_EQ(peerAnswer("SUBSCRIBE", "200 OK", expiresHdr), sipRtn_OK);
    mPeer = sippeer::PeerDialog::sAnswering(sub, "ntfy");
    return id;
  }
  SipRtn notify(const std::string& subState, const std::string& event = "Event: reg\r\n") {
    return push(mPeer.mRequest("NOTIFY", event + "Subscription-State: " + subState + "\r\n"));
  }
  SipSubsState state(SipSubsId id) {
    SipSubsState s = sipSubsState_Max;
    return sipSubsGetState(id, &s) == sipRtn_OK ? s : sipSubsState_Max;
  }
  size_t pos(const std::string& text, const std::string& hdr) { return text.find("\r\n" + hdr + ":"); }

  sippeer::PeerDialog mPeer;
};

// The whole life of a "reg" subscription as the P-CSCF runs it: SUBSCRIBE,
// 200 with Expires 3600, an active NOTIFY, a terminated NOTIFY, the user's
// answers, and the end.
TEST_F(SubscriberTest, SubscribeNotifiedAndTerminatedByTheNotifier) {
  const SipSubsId id = create();
  ASSERT_EQ(state(id), sipSubsState_Null);
  ASSERT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
  const std::string sub = sippeer::lastSent("SUBSCRIBE ");
  ASSERT_FALSE(sub.empty());
  EXPECT_EQ(sippeer::value(sub, "Event"), "reg");
  EXPECT_EQ(sippeer::value(sub, "Allow-Events"), "reg");
  EXPECT_EQ(sippeer::value(sub, "Accept"), "application/reginfo+xml");
  EXPECT_EQ(sippeer::value(sub, "Expires"), "3600");
  EXPECT_EQ(sippeer::values(sub, "P-Asserted-Identity").size(), 0u);
  // The manager's headers follow the dialog's, in the order they are added.
  EXPECT_LT(pos(sub, "Call-ID"), pos(sub, "Event"));
  EXPECT_LT(pos(sub, "Event"), pos(sub, "Allow-Events"));
  EXPECT_LT(pos(sub, "Allow-Events"), pos(sub, "Accept"));
  EXPECT_LT(pos(sub, "Accept"), pos(sub, "Expires"));
  EXPECT_EQ(state(id), sipSubsState_Subscribing);
  EXPECT_TRUE(Rec::sGet().mEvents.empty());

  ASSERT_EQ(peerAnswer("SUBSCRIBE", "200 OK", "Expires: 3600\r\n"), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"SubsAccepted"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsAccepted.expires, 3600u);
  EXPECT_NE(Rec::sGet().mEvents[0].mMsgId, 0u);
  EXPECT_NE(Rec::sGet().mEvents[0].mText.find("SIP/2.0 200"), std::string::npos);
  SipSubsCtx* r = row(id);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->subsState, sipSubsState_Subscribed);
  EXPECT_EQ(substest::timerMs(r->timer.tmVal[sipSubsTimerId_Subs_refresh]), 2400000);
  struct timeval now;
  gettimeofday(&now, nullptr);
  EXPECT_NEAR(static_cast<double>(r->timeInfo.expireTime.tv_sec - now.tv_sec), 3600.0, 2.0);
  EXPECT_STREQ(r->origReqUri, "sip:alice@ims.example.net");
  EXPECT_STREQ(r->fromCanUri, "sip:pcscf@ims.example.net");
  EXPECT_STREQ(r->toCanUri, "sip:alice@ims.example.net");

  mPeer = sippeer::PeerDialog::sAnswering(sub, "ntfy");
  ASSERT_EQ(notify("active;expires=3600"), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"SubsAccepted", "Notified"}));
  EXPECT_EQ(Rec::sGet().mEvents[1].mEvt.evtInfo.subsNotified.state, sipSubsStateVal_Active);
  EXPECT_EQ(Rec::sGet().mEvents[1].mEvt.evtInfo.subsNotified.rsn, sipSubsEventRsnVal_Unknown);
  // The user answers every acceptable NOTIFY itself.
  EXPECT_TRUE(sippeer::lastSent("SIP/2.0 200").empty() ||
              sippeer::cseqOf(sippeer::lastSent("SIP/2.0 200")) != mPeer.mCSeq);
  ASSERT_EQ(sipSubsAcceptNotify(id, 200, 0), sipRtn_OK);
  const std::string ok = sippeer::lastSent("SIP/2.0 200");
  EXPECT_EQ(sippeer::cseqOf(ok), mPeer.mCSeq);
  EXPECT_EQ(sippeer::value(ok, "Allow-Events"), "reg");
  EXPECT_EQ(state(id), sipSubsState_Subscribed);

  ASSERT_EQ(notify("terminated;reason=timeout"), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"SubsAccepted", "Notified", "Notified"}));
  EXPECT_EQ(Rec::sGet().mEvents[2].mEvt.evtInfo.subsNotified.state, sipSubsStateVal_Terminated);
  EXPECT_EQ(Rec::sGet().mEvents[2].mEvt.evtInfo.subsNotified.rsn, sipSubsEventRsnVal_Timeout);
  EXPECT_EQ(state(id), sipSubsState_Unsubscribing);
  EXPECT_EQ(r->timer.tmVal[sipSubsTimerId_Subs_refresh], 0u);
  EXPECT_NE(r->timer.tmVal[sipSubsTimerId_Term_await], 0u);

  ASSERT_EQ(sipSubsAcceptNotify(id, 200, 0), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"SubsAccepted", "Notified", "Notified", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[3].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Notifier);
  EXPECT_EQ(Rec::sGet().mEvents[3].mMsgId, 0u);
  EXPECT_FALSE(Rec::sGet().mEvents[3].mHasTp);
  EXPECT_EQ(state(id), sipSubsState_Max) << "the row is gone";
  EXPECT_EQ(rowsHeld(), 0u);
  EXPECT_EQ(dialogs(), 0u) << "the usage was the dialog's last";
  // Every message of the subscription reached the user's trace.
  bool sentTraced = false, receivedTraced = false;
  for (const substest::Trace& t : Rec::sGet().mTraces) {
    EXPECT_EQ(t.mId, id);
    if (t.mIsSend == uTrue && t.mText.compare(0, 10, "SUBSCRIBE ") == 0) sentTraced = true;
    if (t.mIsSend != uTrue && t.mText.compare(0, 7, "NOTIFY ") == 0) receivedTraced = true;
  }
  EXPECT_TRUE(sentTraced);
  EXPECT_TRUE(receivedTraced);
}

// The user ends it: SUBSCRIBE with Expires 0, its 200, the final NOTIFY and
// the user's answer.
TEST_F(SubscriberTest, FullUnsubscribe) {
  const SipSubsId id = subscribed();
  const unsigned first = sippeer::cseqOf(sippeer::lastSent("SUBSCRIBE "));
  Rec::sGet().mEvents.clear();
  ASSERT_EQ(sipSubsUnsubscribe(id, 0), sipRtn_OK);
  const std::string unsub = sippeer::lastSent("SUBSCRIBE ");
  EXPECT_EQ(sippeer::value(unsub, "Expires"), "0");
  EXPECT_EQ(sippeer::cseqOf(unsub), first + 1);
  EXPECT_EQ(state(id), sipSubsState_Unsubscribing);
  EXPECT_EQ(row(id)->timer.tmVal[sipSubsTimerId_Subs_refresh], 0u);
  EXPECT_TRUE(Rec::sGet().mEvents.empty());

  ASSERT_EQ(peerAnswer("SUBSCRIBE", "200 OK", "Expires: 0\r\n"), sipRtn_OK);
  EXPECT_EQ(names(), (Names{"UnsubsAccepted"}));
  ASSERT_EQ(notify("terminated"), sipRtn_OK);
  EXPECT_EQ(names(), (Names{"UnsubsAccepted", "Notified"}));
  ASSERT_EQ(sipSubsAcceptNotify(id, 200, 0), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"UnsubsAccepted", "Notified", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[2].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Subscriber);
  EXPECT_EQ(row(id), nullptr);
}

// Every final failure of the initial SUBSCRIBE rejects it, challenges and
// 423 included: SubsRejected, then Terminated in the same dispatch.
TEST_F(SubscriberTest, ErrorResponsesRejectAtOnce) {
  const char* statuses[] = {"302 Moved Temporarily", "401 Unauthorized", "423 Interval Too Brief",
                            "489 Bad Event", "500 Server Internal Error", "603 Decline"};
  int n = 0;
  for (const char* status : statuses) {
    SCOPED_TRACE(status);
    Rec::sGet().mEvents.clear();
    const SipSubsId id = create("reject-" + std::to_string(++n) + "@198.51.100.1");
    ASSERT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
    ASSERT_EQ(peerAnswer("SUBSCRIBE", status, "Min-Expires: 7200\r\n"), sipRtn_OK);
    ASSERT_EQ(names(), (Names{"SubsRejected", "Terminated"}));
    EXPECT_EQ(Rec::sGet().mEvents[1].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_RejectByNotifier);
    EXPECT_EQ(row(id), nullptr);
    EXPECT_EQ(rowsHeld(), 0u);
  }
  EXPECT_EQ(sippeer::sent("SUBSCRIBE ").size(), 6u) << "no retry";
}

// The granted Expires: the 200's own, the default without one; 0 starts no
// refresh; the refresh runs at (2 E) / 3 and its answer sets the next.
TEST_F(SubscriberTest, GrantedExpiresAndRefresh) {
  struct Case {
    const char* hdr;
    xui32 granted;
    long long refreshMs;
  } cases[] = {{"Expires: 3600\r\n", 3600, 2400000}, {"", 3600, 2400000}, {"Expires: 100\r\n", 100, 66000},
               {"Expires: 0\r\n", 0, -1},            {"Expires: 1\r\n", 1, -1},
               // A peer's large grants: 2 E and the milliseconds are taken in
               // 64 bits (in 32 they would wrap into a short refresh); a
               // refresh beyond the wheel's reach is not armed.
               {"Expires: 7000000\r\n", 7000000, 4666666000LL},
               {"Expires: 3000000000\r\n", 3000000000u, -1},
               // Read as atol does and cut to 32 bits, which makes it -1:
               // no value, the default.
               {"Expires: 4294967295\r\n", 3600, 2400000}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hdr);
    Rec::sGet().mEvents.clear();
    const SipSubsId id = create("grant-" + std::to_string(++n) + "@198.51.100.1");
    ASSERT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
    ASSERT_EQ(peerAnswer("SUBSCRIBE", "200 OK", c.hdr), sipRtn_OK);
    ASSERT_EQ(names(), (Names{"SubsAccepted"}));
    EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsAccepted.expires, c.granted);
    EXPECT_EQ(row(id)->subsState, sipSubsState_Subscribed);
    EXPECT_EQ(row(id)->expires, c.granted);
    EXPECT_EQ(substest::timerMs(row(id)->timer.tmVal[sipSubsTimerId_Subs_refresh]), c.refreshMs);
    EXPECT_EQ(sipSubsTerm(id), sipRtn_OK);
  }

  // The refresh: a SUBSCRIBE in the dialog when the timer runs out; its 200
  // grants 600 s and the next refresh is at 400 s; no event.
  Rec::sGet().mEvents.clear();
  const SipSubsId id = subscribed("Expires: 100\r\n");
  Rec::sGet().mEvents.clear();
  const size_t before = sippeer::sent("SUBSCRIBE ").size();
  const unsigned first = sippeer::cseqOf(sippeer::lastSent("SUBSCRIBE "));
  sipHarnessAdvanceMs(65800);
  EXPECT_EQ(sippeer::sent("SUBSCRIBE ").size(), before);
  sipHarnessAdvanceMs(300);
  ASSERT_EQ(sippeer::sent("SUBSCRIBE ").size(), before + 1);
  const std::string refresh = sippeer::lastSent("SUBSCRIBE ");
  EXPECT_EQ(sippeer::cseqOf(refresh), first + 1);
  EXPECT_EQ(sippeer::value(refresh, "Expires"), "100");
  EXPECT_FALSE(sippeer::tagOf(sippeer::value(refresh, "To")).empty());
  ASSERT_EQ(peerAnswer("SUBSCRIBE", "200 OK", "Expires: 600\r\n"), sipRtn_OK);
  EXPECT_TRUE(Rec::sGet().mEvents.empty());
  EXPECT_EQ(row(id)->expires, 600u);
  EXPECT_EQ(substest::timerMs(row(id)->timer.tmVal[sipSubsTimerId_Subs_refresh]), 400000);

  // A refused refresh ends the subscription.
  sipHarnessAdvanceMs(400100);
  ASSERT_EQ(peerAnswer("SUBSCRIBE", "481 Call/Transaction Does Not Exist"), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Protocol_error_response);
  EXPECT_EQ(row(id), nullptr);
}

// NOTIFYs the subscriber answers by itself: no Subscription-State (500),
// another package (489); the subscription is unchanged and the user hears
// nothing. (A NOTIFY without Event is the call usage's.)
TEST_F(SubscriberTest, MalformedAndForeignNotifyAnsweredAutomatically) {
  const SipSubsId id = subscribed();
  Rec::sGet().mEvents.clear();
  struct Case {
    std::string extra;
    int status;
  } cases[] = {{"Event: reg\r\n", 500},
               {"Event: presence\r\nSubscription-State: active\r\n", 489},
               {"Event: reg\r\nSubscription-State: ;;\r\n", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    ASSERT_EQ(push(mPeer.mRequest("NOTIFY", c.extra)), sipRtn_OK);
    const std::string rsp = sippeer::lastSent("SIP/2.0 ");
    EXPECT_EQ(sippeer::status(rsp), c.status);
    EXPECT_EQ(sippeer::cseqOf(rsp), mPeer.mCSeq);
    if (c.status == 489) {
      EXPECT_EQ(sippeer::value(rsp, "Allow-Events"), "reg");
    }
  }
  EXPECT_TRUE(Rec::sGet().mEvents.empty());
  EXPECT_EQ(state(id), sipSubsState_Subscribed);
}

// A terminated NOTIFY while the SUBSCRIBE has no final answer (a tagged 1xx
// made the dialog early, so that the NOTIFY finds it): the subscription
// waits for that answer, and without one ends 10 s after the NOTIFY.
TEST_F(SubscriberTest, TerminatedNotifyBeforeTheAnswerWaitsForTermAwait) {
  const SipSubsId id = create();
  ASSERT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
  ASSERT_EQ(peerAnswer("SUBSCRIBE", "183 Early"), sipRtn_OK);
  EXPECT_TRUE(names().empty()) << "a provisional answer is dropped";
  EXPECT_EQ(row(id)->subsState, sipSubsState_Subscribing);
  mPeer = sippeer::PeerDialog::sAnswering(sippeer::lastSent("SUBSCRIBE "), "ntfy");
  ASSERT_EQ(notify("terminated;reason=noresource;retry-after=30"), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"Notified"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsNotified.rsn, sipSubsEventRsnVal_Noresource);
  SipSubsCtx* r = row(id);
  EXPECT_EQ(r->subsState, sipSubsState_Unsubscribing);
  EXPECT_EQ(r->termRetryAfter, 30u);
  ASSERT_EQ(sipSubsAcceptNotify(id, 200, 0), sipRtn_OK);
  EXPECT_EQ(names(), (Names{"Notified"})) << "the SUBSCRIBE's answer is still awaited";
  sipHarnessAdvanceMs(9900);
  EXPECT_NE(row(id), nullptr);
  sipHarnessAdvanceMs(200);
  ASSERT_EQ(names(), (Names{"Notified", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[1].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Notifier);
  EXPECT_EQ(row(id), nullptr);
}

// The SUBSCRIBE's client transaction times out: Terminated with
// Protocol_timeout, no other event.
TEST_F(SubscriberTest, UnansweredSubscribeTimesOut) {
  const SipSubsId id = create();
  ASSERT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
  sipHarnessAdvanceMs(40000);
  ASSERT_EQ(names(), (Names{"Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Protocol_timeout);
  EXPECT_EQ(row(id), nullptr);
}

// A NOTIFY whose text outgrows 16-bit lengths (a full reginfo document;
// the load-distributor link carries up to 131072 bytes) reaches the user
// whole.
TEST_F(SubscriberTest, LongNotifyReachesTheUserWhole) {
  const SipSubsId id = subscribed();
  Rec::sGet().mEvents.clear();
  std::string body = "<?xml version=\"1.0\"?>\n<reginfo>";
  while (body.size() < 70000) body += "<registration aor=\"sip:alice@ims.example.net\" state=\"active\"/>\n";
  body += "</reginfo>\n";
  const std::string text =
      mPeer.mRequest("NOTIFY", "Event: reg\r\nSubscription-State: active\r\nContent-Type: application/reginfo+xml\r\n",
                     0, body);
  ASSERT_GT(text.size(), 65535u);
  ASSERT_EQ(push(text), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"Notified"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mText.size(), text.size());
  EXPECT_EQ(Rec::sGet().mEvents[0].mText, text);
  EXPECT_EQ(state(id), sipSubsState_Subscribed);
}

// The user refuses a NOTIFY: the subscription ends at once with
// Protocol_error_response.
TEST_F(SubscriberTest, RejectedNotifyEndsTheSubscription) {
  const SipSubsId id = subscribed();
  Rec::sGet().mEvents.clear();
  ASSERT_EQ(notify("active"), sipRtn_OK);
  ASSERT_EQ(sipSubsRejectNotify(id, 481, 0), sipRtn_OK);
  EXPECT_EQ(sippeer::status(sippeer::lastSent("SIP/2.0 ")), 481);
  ASSERT_EQ(names(), (Names{"Notified", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[1].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Protocol_error_response);
  EXPECT_EQ(row(id), nullptr);
}

// A "refer" subscription goes out as REFER and is never refreshed; a 200 to
// a SUBSCRIBE on it is no answer to its request.
TEST_F(SubscriberTest, ReferSubscriptionIsNeverRefreshed) {
  const SipSubsId id = create("refer-1@198.51.100.1", 0, "refer");
  ASSERT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
  EXPECT_FALSE(sippeer::lastSent("REFER ").empty());
  EXPECT_TRUE(sippeer::lastSent("SUBSCRIBE ").empty());
  EXPECT_EQ(sipSubsSubscribe(id, 0), sipRtn_BadState);
  ASSERT_EQ(peerAnswer("REFER", "200 OK", "Expires: 3600\r\n"), sipRtn_OK);
  EXPECT_EQ(names(), (Names{"SubsAccepted"}));
  EXPECT_EQ(row(id)->timer.tmVal[sipSubsTimerId_Subs_refresh], 0u);
  EXPECT_EQ(row(id)->flags.dontRefresh, 1u);
  EXPECT_EQ(sipSubsUnsubscribe(id, 0), sipRtn_Unexpected);
}

}  // namespace
