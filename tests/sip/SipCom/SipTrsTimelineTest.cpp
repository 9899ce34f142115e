// Transaction timelines on the harness: time driven tick by tick on the
// 100 ms wheel, every send stamped at the recording relay function.
#include <gtest/gtest.h>

#include "SipTrsTestUtil.h"

namespace {

using sipt::answer;
using sipt::sentAt;
using sipt::state;

class Timeline : public ::testing::Test {
 protected:
  void SetUp() override {
    SipHarnessStackOpt opt;
    mStack = new SipHarnessStack(opt);
    mE = mStack->mEntity;
    mBase = new SipHarnessTrsBaseline(mE);
  }
  void TearDown() override {
    sipHarnessAdvanceMs(40000);  // let every timer of the case run out
    // What is still in the tables is the users' to delete.
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    SipTrsUID* t = mE->mTrsEntity->mTrsUID;
    t->mRewind();
    while (t->mNext(&trs, &uid, nullptr) == uTrue) EXPECT_EQ(sipTermTrs(mE, uid, uTrue), sipRtn_OK);
    delete mBase;
    delete mStack;
  }
  // Ticks until the wheel's next tick boundary, so t0 below is exact.
  xui64 mNow() const { return g_sipHarnessNowMs; }

  SipHarnessStack* mStack = nullptr;
  SipEntity* mE = nullptr;
  SipHarnessTrsBaseline* mBase = nullptr;
};

// Expected send times, each met within one tick.
void sExpectTimes(const std::vector<xui64>& got, const std::vector<xui64>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_LE(got[i], want[i] + 100) << what << " #" << i;
    EXPECT_GE(got[i] + 100, want[i]) << what << " #" << i;
  }
}

TEST_F(Timeline, InviteClientAandB) {
  xui64 t0 = mNow();
  SipTrsId id = sipt::sendRequest(mE, "INVITE");
  sipHarnessAdvanceMs(33000);
  sExpectTimes(sentAt("INVITE", t0), {0, 500, 1500, 3500, 7500, 15500, 31500}, "INVITE sends");
  ASSERT_EQ(g_sipHarnessTrsEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mEvent, sipTrsEventTimeOut);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mTrsId, id);
  EXPECT_GE(g_sipHarnessTrsEvents[0].mAtMs - t0 + 100, 32000u);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
}

TEST_F(Timeline, NonInviteClientEandF) {
  xui64 t0 = mNow();
  SipTrsId id = sipt::sendRequest(mE, "MESSAGE");
  sipHarnessAdvanceMs(33000);
  sExpectTimes(sentAt("MESSAGE", t0),
               {0, 500, 1500, 3500, 7500, 11500, 15500, 19500, 23500, 27500, 31500}, "MESSAGE sends");
  ASSERT_EQ(g_sipHarnessTrsEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mEvent, sipTrsEventTimeOut);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
}

// A 100 Trying after 1000 ms: the send already due at 1500 still goes, then
// every 4000 ms; the final response stops E and, on UDP, K ends it 5000 ms
// later. A 1xx after the final reaches the user, a repeated 200 does not.
TEST_F(Timeline, NonInviteClientProvisionalThenFinal) {
  xui64 t0 = mNow();
  SipTrsId id = sipt::sendRequest(mE, "OPTIONS");
  std::string sent = g_sipHarnessRelayed.back().mText;
  sipHarnessAdvanceMs(1000);
  ASSERT_EQ(sipHarnessPush(mE, answer(sent, "100 Trying")), sipRtn_OK);
  EXPECT_EQ(state(mE, id), sipTrsStateProceeding);
  sipHarnessAdvanceMs(9000);
  sExpectTimes(sentAt("OPTIONS", t0), {0, 500, 1500, 5500, 9500}, "OPTIONS sends");
  ASSERT_EQ(sipHarnessPush(mE, answer(sent, "200 OK")), sipRtn_OK);
  EXPECT_EQ(state(mE, id), sipTrsStateCompleted);
  ASSERT_EQ(sipHarnessPush(mE, answer(sent, "200 OK")), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, answer(sent, "180 Ringing")), sipRtn_OK);
  std::vector<std::string> got;
  for (const SipHarnessTrsRecv& r : g_sipHarnessTrsReceived) got.push_back(r.mText.substr(8, 3));
  EXPECT_EQ(got, (std::vector<std::string>{"100", "200", "180"}));
  size_t before = sentAt("OPTIONS", t0).size();
  sipHarnessAdvanceMs(4800);
  EXPECT_EQ(state(mE, id), sipTrsStateCompleted);
  sipHarnessAdvanceMs(400);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
  EXPECT_EQ(sentAt("OPTIONS", t0).size(), before);
  EXPECT_TRUE(g_sipHarnessTrsEvents.empty());
}

// 180 stops A and B; the 486 starts D and reaches the user; the user's ACK
// goes out with the INVITE's Via; a repeated 486 is absorbed and the ACK
// resent; D ends the transaction 32000 ms later.
TEST_F(Timeline, InviteClientFailureOnUdp) {
  xui64 t0 = mNow();
  SipTrsId id = sipt::sendRequest(mE, "INVITE");
  std::string invite = g_sipHarnessRelayed.back().mText;
  ASSERT_EQ(sipHarnessPush(mE, answer(invite, "180 Ringing")), sipRtn_OK);
  sipHarnessAdvanceMs(2000);
  EXPECT_EQ(sentAt("INVITE", t0).size(), 1u);
  ASSERT_EQ(sipHarnessPush(mE, answer(invite, "486 Busy Here")), sipRtn_OK);
  EXPECT_EQ(state(mE, id), sipTrsStateCompleted);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  SipMsgId ack = sipt::decode(sipt::stackRequest("ACK", "", "ACK"));
  ASSERT_EQ(sipTrsSend(mE, id, ack, nullptr, nullptr, nullptr), sipRtn_OK);
  std::string sentAck = g_sipHarnessRelayed.back().mText;
  EXPECT_EQ(sipt::line(sentAck, "Via"), sipt::line(invite, "Via"));
  size_t traces = g_sipHarnessTraces.size();
  ASSERT_EQ(sipHarnessPush(mE, answer(invite, "486 Busy Here")), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  EXPECT_EQ(sentAt("ACK", t0).size(), 2u);
  // The repeated 486 as received (a retransmission) and the resent ACK.
  ASSERT_EQ(g_sipHarnessTraces.size(), traces + 2);
  EXPECT_EQ(g_sipHarnessTraces[traces].mIsSend, uFalse);
  EXPECT_EQ(g_sipHarnessTraces[traces].mIsRetrans, uTrue);
  EXPECT_EQ(g_sipHarnessTraces[traces + 1].mIsSend, uTrue);
  EXPECT_EQ(g_sipHarnessTraces[traces + 1].mIsRetrans, uTrue);
  sipHarnessAdvanceMs(31800);  // D runs from the 486
  EXPECT_EQ(state(mE, id), sipTrsStateCompleted);
  sipHarnessAdvanceMs(400);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
  EXPECT_TRUE(g_sipHarnessTrsEvents.empty());
}

// On TCP no A and no D: the failure leaves B running, and B reports the
// time-out 32000 ms after the INVITE.
TEST_F(Timeline, InviteClientFailureOnTcp) {
  xui64 t0 = mNow();
  SipTrsId id = sipt::sendRequest(mE, "INVITE", sipProtocol_tcp);
  std::string invite = g_sipHarnessRelayed.back().mText;
  EXPECT_NE(invite.find("Content-Length: 0"), std::string::npos);
  SipHarnessLinkIn tcp;
  tcp.mProt = sldTpProtTCP;
  ASSERT_EQ(sipHarnessPush(mE, answer(invite, "486 Busy Here"), tcp), sipRtn_OK);
  SipMsgId ack = sipt::decode(sipt::stackRequest("ACK", "", "ACK"));
  ASSERT_EQ(sipTrsSend(mE, id, ack, nullptr, nullptr, nullptr), sipRtn_OK);
  sipHarnessAdvanceMs(31500);
  EXPECT_EQ(sentAt("INVITE", t0).size(), 1u);
  EXPECT_TRUE(g_sipHarnessTrsEvents.empty());
  sipHarnessAdvanceMs(700);
  ASSERT_EQ(g_sipHarnessTrsEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mEvent, sipTrsEventTimeOut);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
}

// A 2xx ends the client transaction and keeps it: a repeated 200 is
// absorbed, resending the ACK of the 2xx only while the ACK wait runs; an
// INVITE sent again does not go; a deletion asked for during the wait
// happens at its end.
TEST_F(Timeline, InviteClient2xxAndAckWait) {
  ASSERT_EQ(sipTrsSetAutoResend(mE, uTrue, uFalse), sipRtn_OK);
  xui64 t0 = mNow();
  SipTrsId id = sipt::sendRequest(mE, "INVITE");
  std::string invite = g_sipHarnessRelayed.back().mText;
  ASSERT_EQ(sipHarnessPush(mE, answer(invite, "200 OK", "Contact: <sip:ue@192.0.2.7:5070>\r\n")), sipRtn_OK);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsReceived[0].mTrsId, id);
  SipMsgId again = sipt::decode(sipt::stackRequest("INVITE"));
  ASSERT_EQ(sipTrsSend(mE, id, again, nullptr, nullptr, nullptr), sipRtn_OK);
  EXPECT_EQ(sentAt("INVITE", t0).size(), 1u);
  EXPECT_EQ(sipMsgDelete(again), sipRtn_OK);  // absorbed: still the caller's
  SipMsgId ack = sipt::decode(sipt::stackRequest("ACK", "", "ACK"));
  ASSERT_EQ(sipTrsSend2XXACK(mE, id, ack, sipt::ueInfo(), nullptr, nullptr), sipRtn_OK);
  std::string sentAck = g_sipHarnessRelayed.back().mText;
  EXPECT_NE(sipt::line(sentAck, "Via"), sipt::line(invite, "Via"));  // a new branch
  ASSERT_EQ(sipHarnessPush(mE, answer(invite, "200 OK")), sipRtn_OK);
  EXPECT_EQ(sentAt("ACK", t0).size(), 2u);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(sipTermTrs(mE, id, uFalse), sipRtn_OK);  // waits for the ACK timer
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
  sipHarnessAdvanceMs(32100);
  SipTrsState s;
  EXPECT_EQ(sipTrsGetState(mE, id, &s), sipRtn_NotExist);
}

TEST_F(Timeline, InviteServerGandH) {
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE")), sipRtn_OK);
  SipTrsId id = sipt::lastServerTrs();
  ASSERT_NE(id, 0u);
  xui64 t0 = mNow();
  ASSERT_EQ(sipt::respond(mE, id, 486), sipRtn_OK);
  sipHarnessAdvanceMs(32500);
  sExpectTimes(sentAt("SIP/2.0 486", t0),
               {0, 500, 1500, 3500, 7500, 11500, 15500, 19500, 23500, 27500, 31500}, "486 sends");
  ASSERT_EQ(g_sipHarnessTrsEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mEvent, sipTrsEventNoACK);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
}

// The ACK of the 486 reaches the user, a second one is absorbed, and on UDP
// I ends the transaction 5000 ms later.
TEST_F(Timeline, InviteServerAckAndI) {
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE")), sipRtn_OK);
  SipTrsId id = sipt::lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, id, 486), sipRtn_OK);
  sipHarnessAdvanceMs(600);
  std::string ack = sipt::ueRequest("ACK", "z9hG4bKue1", "", "ACK");
  ASSERT_EQ(sipHarnessPush(mE, ack), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, ack), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  EXPECT_EQ(g_sipHarnessTrsReceived[1].mTrsId, id);
  EXPECT_EQ(state(mE, id), sipTrsStateConfirmed);
  xui64 t0 = mNow();
  size_t sends = g_sipHarnessRelayed.size();
  sipHarnessAdvanceMs(4800);
  EXPECT_EQ(state(mE, id), sipTrsStateConfirmed);
  sipHarnessAdvanceMs(400);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
  EXPECT_EQ(g_sipHarnessRelayed.size(), sends);
  (void)t0;
}

// A 2xx to INVITE with retransmission on: resent until the ACK; without an
// ACK the user gets NoACK at 64 * T1.
TEST_F(Timeline, InviteServer2xxRetransmission) {
  ASSERT_EQ(sipTrsSetAutoResend(mE, uFalse, uTrue), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE")), sipRtn_OK);
  SipTrsId id = sipt::lastServerTrs();
  xui64 t0 = mNow();
  ASSERT_EQ(sipt::respond(mE, id, 200), sipRtn_OK);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
  sipHarnessAdvanceMs(32500);
  sExpectTimes(sentAt("SIP/2.0 200", t0),
               {0, 500, 1500, 3500, 7500, 11500, 15500, 19500, 23500, 27500, 31500}, "200 sends");
  ASSERT_EQ(g_sipHarnessTrsEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mEvent, sipTrsEventNoACK);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
}

TEST_F(Timeline, InviteServer2xxAckStopsRetransmission) {
  ASSERT_EQ(sipTrsSetAutoResend(mE, uFalse, uTrue), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE")), sipRtn_OK);
  SipTrsId id = sipt::lastServerTrs();
  xui64 t0 = mNow();
  ASSERT_EQ(sipt::respond(mE, id, 200), sipRtn_OK);
  sipHarnessAdvanceMs(4000);  // after the third retransmission
  ASSERT_EQ(sentAt("SIP/2.0 200", t0).size(), 4u);
  // An ACK on the INVITE's branch goes up with id 0 and stops both timers;
  // a retransmitted INVITE is absorbed.
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("ACK", "z9hG4bKue1", "", "ACK")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  EXPECT_EQ(g_sipHarnessTrsReceived[1].mTrsId, 0u);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE")), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  sipHarnessAdvanceMs(40000);
  EXPECT_EQ(sentAt("SIP/2.0 200", t0).size(), 4u);
  EXPECT_TRUE(g_sipHarnessTrsEvents.empty());
}

TEST_F(Timeline, ReliableProvisionalRetransmission) {
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE")), sipRtn_OK);
  SipTrsId id = sipt::lastServerTrs();
  EXPECT_EQ(sipTrsResetProvRetrans(mE, id), sipRtn_BadState);
  xui64 t0 = mNow();
  ASSERT_EQ(sipt::respond(mE, id, 183), sipRtn_OK);
  ASSERT_EQ(sipTrsSetProvRetrans(mE, id), sipRtn_OK);
  sipHarnessAdvanceMs(32500);
  sExpectTimes(sentAt("SIP/2.0 183", t0), {0, 500, 1500, 3500, 7500, 15500, 31500}, "183 sends");
  ASSERT_EQ(g_sipHarnessTrsEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mEvent, sipTrsEventProvRetransTimeOut);
  EXPECT_EQ(state(mE, id), sipTrsStateProceeding);
  EXPECT_EQ(sipTrsResetProvRetrans(mE, id), sipRtn_BadState);
  // Stopped early: nothing more goes and no event comes.
  g_sipHarnessTrsEvents.clear();
  xui64 t1 = mNow();
  ASSERT_EQ(sipTrsSetProvRetrans(mE, id), sipRtn_OK);
  ASSERT_EQ(sipTrsSetProvRetrans(mE, id), sipRtn_OK);  // restarts the pair, loses none
  sipHarnessAdvanceMs(1000);
  ASSERT_EQ(sipTrsResetProvRetrans(mE, id), sipRtn_OK);
  sipHarnessAdvanceMs(40000);
  EXPECT_EQ(sentAt("SIP/2.0 183", t1).size(), 1u);
  EXPECT_TRUE(g_sipHarnessTrsEvents.empty());
  ASSERT_EQ(sipt::respond(mE, id, 200), sipRtn_OK);
}

// J ends a non-INVITE server transaction on UDP 32000 ms after its final
// response; a repeated request meanwhile gets the response again.
TEST_F(Timeline, NonInviteServerJ) {
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE")), sipRtn_OK);
  SipTrsId id = sipt::lastServerTrs();
  xui64 t0 = mNow();
  ASSERT_EQ(sipt::respond(mE, id, 200), sipRtn_OK);
  EXPECT_EQ(state(mE, id), sipTrsStateCompleted);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE")), sipRtn_OK);
  EXPECT_EQ(sentAt("SIP/2.0 200", t0).size(), 2u);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  sipHarnessAdvanceMs(31800);
  EXPECT_EQ(state(mE, id), sipTrsStateCompleted);
  sipHarnessAdvanceMs(400);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
}

// The server time-out: restarted by each repeated request, then reported
// and the transaction Terminated. The INVITE server waits 300000 ms.
TEST_F(Timeline, ServerTimeOut) {
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE")), sipRtn_OK);
  SipTrsId id = sipt::lastServerTrs();
  sipHarnessAdvanceMs(10000);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE")), sipRtn_OK);  // absorbed, restarts
  EXPECT_EQ(g_sipHarnessRelayed.size(), 0u);
  sipHarnessAdvanceMs(31800);
  EXPECT_TRUE(g_sipHarnessTrsEvents.empty());
  sipHarnessAdvanceMs(400);
  ASSERT_EQ(g_sipHarnessTrsEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mEvent, sipTrsEventServerTimeOut);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mState, sipTrsStateTrying);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);

  g_sipHarnessTrsEvents.clear();
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE", "z9hG4bKinv2")), sipRtn_OK);
  SipTrsId inv = sipt::lastServerTrs();
  sipHarnessAdvanceMs(299800);
  EXPECT_TRUE(g_sipHarnessTrsEvents.empty());
  sipHarnessAdvanceMs(400);
  ASSERT_EQ(g_sipHarnessTrsEvents.size(), 1u);
  EXPECT_EQ(state(mE, inv), sipTrsStateTerminated);
}

}  // namespace
