// The subscription's messages as the builders make them on real dialogs:
// methods by role, the headers of requests and responses, the Event id,
// Subscription-State values, and no message left behind by a failure.
#include <gtest/gtest.h>

#include "SipSubsMsg.h"
#include "SipSubsTestUtil.h"

namespace {

using substest::row;
using substest::SubsFixture;

// The encoded text of a message.
std::string text(SipMsgId msg) {
  std::string buf(16384, '\0');
  xui32 len = 0;
  EXPECT_EQ(sipMsgEncode(msg, &buf[0], static_cast<xui32>(buf.size()), &len), sipRtn_OK);
  buf.resize(len);
  return buf;
}

class MsgTest : public SubsFixture {
 protected:
  // A notifier row whose SUBSCRIBE is pending.
  SipSubsId notifier(const std::string& callId = "msg-ntfy@ue") {
    Rec().mEvents.clear();
    EXPECT_EQ(push(peerSubscribe("Event: reg\r\nExpires: 600\r\n", callId)), sipRtn_OK);
    return lastId(sipSubsEvtId_Subscribing);
  }
  substest::Rec& Rec() { return substest::Rec::sGet(); }
  // Builds, reads and deletes a response.
  std::string response(SipSubsCtx* r, SipMethod m, xui16 code) {
    SipMsgId msg = 0;
    EXPECT_EQ(sipSubsMsgMakeResponse(r, m, code, &msg), uTrue) << code;
    if (msg == 0) return "";
    const std::string t = text(msg);
    sipMsgDelete(msg);
    return t;
  }
};

// Each role builds only its own methods; a refused build makes no message.
TEST_F(MsgTest, MethodsByRole) {
  SipHarnessHoldBaseline held;
  SipSubsCtx* s = row(create());
  SipSubsCtx* n = row(notifier());
  ASSERT_NE(s, nullptr);
  ASSERT_NE(n, nullptr);
  SipMsgId msg = 0;
  EXPECT_EQ(sipSubsMsgMakeRequest(s, sipMethod_NOTIFY, &msg), uFalse);
  EXPECT_EQ(sipSubsMsgMakeRequest(s, sipMethod_INFO, &msg), uFalse);
  EXPECT_EQ(sipSubsMsgMakeRequest(n, sipMethod_SUBSCRIBE, &msg), uFalse);
  EXPECT_EQ(sipSubsMsgMakeResponse(s, sipMethod_SUBSCRIBE, 200, &msg), uFalse);
  EXPECT_EQ(sipSubsMsgMakeResponse(n, sipMethod_NOTIFY, 200, &msg), uFalse);
  EXPECT_EQ(sipSubsMsgMakeResponse(n, sipMethod_SUBSCRIBE, 0, &msg), uFalse);
  EXPECT_EQ(msg, 0u);
  held.mCheck("refused builds");
  // An empty package makes every request fail, without a message left.
  s->event[0] = '\0';
  EXPECT_EQ(sipSubsMsgMakeRequest(s, sipMethod_SUBSCRIBE, &msg), uFalse);
  held.mCheck("a SUBSCRIBE without package");
}

// A SUBSCRIBE carries the dialog's headers, then Event, Allow-Events,
// Accept and Expires; P-Asserted-Identity when the row has one; an event id
// other than "null" goes into Event.
TEST_F(MsgTest, SubscribeHeaders) {
  SipSubsCtx* s = row(create("hdr@pc", 600));
  ASSERT_NE(s, nullptr);
  SipMsgId msg = 0;
  ASSERT_EQ(sipSubsMsgMakeRequest(s, sipMethod_SUBSCRIBE, &msg), uTrue);
  std::string t = text(msg);
  sipMsgDelete(msg);
  EXPECT_EQ(sippeer::method(t), "SUBSCRIBE");
  EXPECT_EQ(sippeer::value(t, "Event"), "reg");
  EXPECT_EQ(sippeer::value(t, "Allow-Events"), "reg");
  EXPECT_EQ(sippeer::value(t, "Accept"), "application/reginfo+xml");
  EXPECT_EQ(sippeer::value(t, "Expires"), "600");
  EXPECT_TRUE(sippeer::values(t, "P-Asserted-Identity").empty());
  EXPECT_FALSE(sippeer::value(t, "Call-ID").empty());

  strcpy(s->paid, "<sip:pcscf@ims.example.net>");
  strcpy(s->evtId, "7");
  s->acceptCont[0] = '\0';
  s->expires = 0;
  ASSERT_EQ(sipSubsMsgMakeRequest(s, sipMethod_SUBSCRIBE, &msg), uTrue);
  t = text(msg);
  sipMsgDelete(msg);
  EXPECT_EQ(sippeer::value(t, "Event"), "reg;id=7");
  EXPECT_EQ(sippeer::value(t, "P-Asserted-Identity"), "<sip:pcscf@ims.example.net>");
  EXPECT_TRUE(sippeer::values(t, "Accept").empty());
  EXPECT_EQ(sippeer::value(t, "Expires"), "0") << "how an unsubscribe is built";
  // REFER carries only Event and Allow-Events of these.
  ASSERT_EQ(sipSubsMsgMakeRequest(s, sipMethod_REFER, &msg), uTrue);
  t = text(msg);
  sipMsgDelete(msg);
  EXPECT_EQ(sippeer::value(t, "Event"), "reg;id=7");
  EXPECT_TRUE(sippeer::values(t, "Expires").empty());
}

// Responses: by method and exact status.
TEST_F(MsgTest, ResponseHeaders) {
  SipSubsCtx* n = row(notifier());
  ASSERT_NE(n, nullptr);
  n->scParm.mMinSubsExpires = 120;  // the row's own minimum, not the manager's 90
  struct Case {
    xui16 code;
    const char* expires;
    const char* allow;
    const char* minExpires;
  } cases[] = {{200, "600", "reg", nullptr}, {202, nullptr, nullptr, nullptr}, {423, nullptr, nullptr, "120"},
               {489, nullptr, "reg", nullptr}, {403, nullptr, nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string t = response(n, sipMethod_SUBSCRIBE, c.code);
    EXPECT_EQ(sippeer::status(t), c.code);
    EXPECT_EQ(sippeer::value(t, "Expires"), c.expires != nullptr ? c.expires : "");
    EXPECT_EQ(sippeer::value(t, "Allow-Events"), c.allow != nullptr ? c.allow : "");
    EXPECT_EQ(sippeer::value(t, "Min-Expires"), c.minExpires != nullptr ? c.minExpires : "");
  }

  // A subscriber's answers to a NOTIFY.
  const SipSubsId id = create();
  ASSERT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
  const std::string sub = sippeer::lastSent("SUBSCRIBE ");
  ASSERT_EQ(peerAnswer("SUBSCRIBE", "200 OK", "Expires: 600\r\n"), sipRtn_OK);
  sippeer::PeerDialog peer = sippeer::PeerDialog::sAnswering(sub, "ntfy");
  ASSERT_EQ(push(peer.mRequest("NOTIFY", "Event: reg\r\nSubscription-State: active\r\n")), sipRtn_OK);
  EXPECT_EQ(sippeer::value(response(row(id), sipMethod_NOTIFY, 200), "Allow-Events"), "reg");
  EXPECT_EQ(sippeer::value(response(row(id), sipMethod_NOTIFY, 489), "Allow-Events"), "reg");
  const std::string t481 = response(row(id), sipMethod_NOTIFY, 481);
  EXPECT_TRUE(sippeer::values(t481, "Allow-Events").empty());
  EXPECT_TRUE(sippeer::values(t481, "Expires").empty());
}

// Subscription-State of a NOTIFY: reasons of terminated, the time left of
// active and pending (0 once the expiry has passed), and refusals that
// leave the message unchanged.
TEST_F(MsgTest, SubscriptionState) {
  SipSubsCtx* n = row(notifier());
  ASSERT_NE(n, nullptr);
  struct timeval now;
  gettimeofday(&now, nullptr);
  struct Case {
    SipSubsStateVal state;
    SipSubsEventRsnVal rsn;
    xui32 retry;
    time_t expireOffset;  // seconds from now; 0: unknown
    const char* value;    // null: refused
  } cases[] = {
      {sipSubsStateVal_Terminated, sipSubsEventRsnVal_Timeout, 0, 0, "terminated;reason=timeout"},
      {sipSubsStateVal_Terminated, sipSubsEventRsnVal_Giveup, 30, 0, "terminated;reason=giveup;retry-after=30"},
      {sipSubsStateVal_Terminated, sipSubsEventRsnVal_Deactivated, 0, 0, "terminated;reason=deactivated"},
      {sipSubsStateVal_Terminated, sipSubsEventRsnVal_Noresource, 0, 0, "terminated;reason=noresource"},
      {sipSubsStateVal_Terminated, sipSubsEventRsnVal_Unknown, 0, 0, nullptr},
      {sipSubsStateVal_Terminated, sipSubsEventRsnVal_Max, 0, 0, nullptr},
      {sipSubsStateVal_Active, sipSubsEventRsnVal_Unknown, 0, 0, "active"},
      {sipSubsStateVal_Pending, sipSubsEventRsnVal_Unknown, 0, 300, "pending;expires=300"},
      {sipSubsStateVal_Active, sipSubsEventRsnVal_Unknown, 0, -50, "active;expires=0"},
      {sipSubsStateVal_Unknown, sipSubsEventRsnVal_Unknown, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "refused");
    n->timeInfo.expireTime.tv_sec = c.expireOffset == 0 ? 0 : now.tv_sec + c.expireOffset;
    SipMsgId msg = 0;
    ASSERT_EQ(sipSubsMsgMakeRequest(n, sipMethod_NOTIFY, &msg), uTrue);
    const Boolean ok = sipSubsMsgAddSubsStateHdr(n, msg, c.state, c.rsn, c.retry);
    const std::string t = text(msg);
    sipMsgDelete(msg);
    if (c.value == nullptr) {
      EXPECT_EQ(ok, uFalse);
      EXPECT_TRUE(sippeer::values(t, "Subscription-State").empty());
      continue;
    }
    ASSERT_EQ(ok, uTrue);
    const std::string v = sippeer::value(t, "Subscription-State");
    if (c.expireOffset > 0) {
      // A second may pass between setting the expiry and reading it.
      EXPECT_TRUE(v == c.value || v == "pending;expires=299") << v;
    } else {
      EXPECT_EQ(v, c.value);
    }
  }
  // Only a NOTIFY request takes it.
  SipMsgId msg = 0;
  ASSERT_EQ(sipSubsMsgMakeResponse(n, sipMethod_SUBSCRIBE, 202, &msg), uTrue);
  EXPECT_EQ(sipSubsMsgAddSubsStateHdr(n, msg, sipSubsStateVal_Active, sipSubsEventRsnVal_Unknown, 0), uFalse);
  EXPECT_TRUE(sippeer::values(text(msg), "Subscription-State").empty());
  sipMsgDelete(msg);
  SipSubsCtx* s = row(create());
  ASSERT_EQ(sipSubsMsgMakeRequest(s, sipMethod_SUBSCRIBE, &msg), uTrue);
  EXPECT_EQ(sipSubsMsgAddSubsStateHdr(s, msg, sipSubsStateVal_Active, sipSubsEventRsnVal_Unknown, 0), uFalse);
  sipMsgDelete(msg);
}

}  // namespace
