// The receive road: retransmissions, ACKs, CANCELs, stray responses and
// ACKs, keys with and without magic cookie, rport, the stripped top Via of
// a response, the users chosen by the plug-in and the automatic 501. Every
// case ends with messages and transactions back at their baseline.
#include <gtest/gtest.h>

#include <cstring>

#include "SipTrsTestUtil.h"

namespace {

using sipt::answer;
using sipt::lastServerTrs;
using sipt::state;

class Recv : public ::testing::Test {
 protected:
  void SetUp() override {
    SipHarnessStackOpt opt;
    mStack = new SipHarnessStack(opt);
    mE = mStack->mEntity;
    mBase = new SipHarnessTrsBaseline(mE);
  }
  void TearDown() override {
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    SipTrsUID* t = mE->mTrsEntity->mTrsUID;
    t->mRewind();
    while (t->mNext(&trs, &uid, nullptr) == uTrue) EXPECT_EQ(sipTermTrs(mE, uid, uTrue), sipRtn_OK);
    delete mBase;
    delete mStack;
  }
  SipHarnessStack* mStack = nullptr;
  SipEntity* mE = nullptr;
  SipHarnessTrsBaseline* mBase = nullptr;
};

// A retransmitted INVITE on a server transaction that answered 180: the
// machine resends the 180; two traces, one more received retransmission,
// the user not called.
TEST_F(Recv, RetransmissionResendsTheLastResponse) {
  std::string invite = sipt::ueRequest("INVITE");
  ASSERT_EQ(sipHarnessPush(mE, invite), sipRtn_OK);
  SipTrsId id = lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, id, 180), sipRtn_OK);
  g_sipHarnessTraces.clear();
  g_sipHarnessRelayed.clear();
  xui32 retransR = mE->mStatValue.mGeneral.mRetransR;
  // The same request from another sent-by port is the same transaction.
  std::string again = invite;
  again.replace(again.find("192.0.2.7:5070"), 14, "192.0.2.7:5999");
  ASSERT_EQ(sipHarnessPush(mE, again), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(mE->mStatValue.mGeneral.mRetransR, retransR + 1);
  ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
  EXPECT_EQ(g_sipHarnessRelayed[0].mText.substr(0, 20), "SIP/2.0 180 Ringing\r");
  ASSERT_EQ(g_sipHarnessTraces.size(), 2u);
  EXPECT_EQ(g_sipHarnessTraces[0].mIsSend, uFalse);
  EXPECT_EQ(g_sipHarnessTraces[0].mIsRetrans, uTrue);
  EXPECT_EQ(g_sipHarnessTraces[0].mText, again);
  EXPECT_EQ(g_sipHarnessTraces[1].mIsSend, uTrue);
  EXPECT_EQ(g_sipHarnessTraces[1].mIsRetrans, uTrue);
  EXPECT_EQ(g_sipHarnessTraces[1].mText, g_sipHarnessRelayed[0].mText);
}

// A new request: a server transaction for the App user, its rport filled
// with the source port before it is saved and handed up.
TEST_F(Recv, NewRequestGetsServerTransactionWithRport) {
  static SipViaValue via;
  g_sipHarnessOnTrsRecv = [](const SipHarnessTrsRecv& r) {
    EXPECT_EQ(sipMsgGetValue(r.mMsgId, sipMsgPDU_Via, &via, sizeof(via), 0), sipRtn_OK);
  };
  std::string reg = sipt::ueRequest("REGISTER");
  reg.replace(reg.find("branch="), 0, "rport;");
  ASSERT_EQ(sipHarnessPush(mE, reg), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  SipTrsId id = g_sipHarnessTrsReceived[0].mTrsId;
  EXPECT_NE(id, 0u);
  EXPECT_EQ(via.bit_mask & SipViaValue_rport_present, SipViaValue_rport_present);
  EXPECT_EQ(via.mRPort, 5070);
  EXPECT_STREQ(via.mReceived, "192.0.2.7");
  EXPECT_EQ(state(mE, id), sipTrsStateTrying);
  SipMethod m = sipMethod_EXTENSION;
  ASSERT_EQ(sipTrsGetMethod(mE, id, &m), sipRtn_OK);
  EXPECT_EQ(m, sipMethod_REGISTER);
  // The 200 goes back to the rport and the received address.
  ASSERT_EQ(sipt::respond(mE, id, 200), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessRelayed.back().mTpInfo.mRemoteAddr.mPort, 5070);
}

// A response matched to a client transaction reaches the user without its
// top Via, with the transaction's addressing record.
TEST_F(Recv, MatchedResponseLosesTopVia) {
  static std::string seenVia;
  g_sipHarnessOnTrsRecv = [](const SipHarnessTrsRecv& r) {
    SipMsgHdrValue v;
    seenVia = sipMsgGetHdrValue(r.mMsgId, "Via", &v, 0) == sipRtn_OK ? std::string(v.mValue, v.mLength) : "";
  };
  SipTrsId id = sipt::sendRequest(mE, "OPTIONS");
  std::string sent = g_sipHarnessRelayed.back().mText;
  std::string rsp = answer(sent, "200 OK");
  rsp.insert(rsp.find("\r\n") + 2, "Via: SIP/2.0/UDP 10.0.0.9;branch=z9hG4bKnext\r\n");
  // Arrived from another address than the one the request went to.
  SipHarnessLinkIn other;
  other.mSrcIp = "203.0.113.5";
  ASSERT_EQ(sipHarnessPush(mE, rsp.substr(0, rsp.find("\r\n") + 2) + sipt::line(sent, "Via") + "\r\n" +
                                   rsp.substr(rsp.find("Via: SIP/2.0/UDP 10.0.0.9")),
                           other),
            sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsReceived[0].mTrsId, id);
  EXPECT_EQ(seenVia, "SIP/2.0/UDP 10.0.0.9;branch=z9hG4bKnext");
  EXPECT_STREQ(g_sipHarnessTrsReceived[0].mTpInfo.mRemoteAddr.mHost.mValue, "192.0.2.7");
}

// CANCEL: its own server transaction, handed to its user; the INVITE it
// cancels found by sipFindCanceledTrs until that INVITE ended with a 2xx.
TEST_F(Recv, CancelFindsItsInvite) {
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE")), sipRtn_OK);
  SipTrsId inv = lastServerTrs();
  static SipTrsId found;
  static SipRtn foundRtn;
  found = 0;
  g_sipHarnessOnTrsRecv = [](const SipHarnessTrsRecv& r) {
    SipMethod m = sipMethod_EXTENSION;
    sipMsgGetType(r.mMsgId, &m, nullptr, nullptr);
    if (m == sipMethod_CANCEL) foundRtn = sipFindCanceledTrs(r.mEntity, r.mMsgId, &found);
  };
  std::string cancel = sipt::ueRequest("CANCEL");
  ASSERT_EQ(sipHarnessPush(mE, cancel), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  SipTrsId cid = g_sipHarnessTrsReceived[1].mTrsId;
  EXPECT_NE(cid, inv);
  EXPECT_EQ(foundRtn, sipRtn_OK);
  EXPECT_EQ(found, inv);
  ASSERT_EQ(sipt::respond(mE, cid, 200), sipRtn_OK);
  ASSERT_EQ(sipt::respond(mE, inv, 200), sipRtn_OK);
  // The INVITE ended with a 2xx: a repeated CANCEL no longer finds it.
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("CANCEL", "z9hG4bKue1", "", "CANCEL")), sipRtn_OK);
  // (absorbed by the CANCEL's own transaction: its 200 was resent)
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("CANCEL", "z9hG4bKother")), sipRtn_OK);
  EXPECT_EQ(foundRtn, sipRtn_NotExist);
}

// A response to an INVITE the stack has no transaction for.
std::string sStray(const std::string& status, const std::string& method = "INVITE", const std::string& via = "",
                   bool contact = true) {
  return "SIP/2.0 " + status + "\r\n" +
         (via.empty() ? "Via: SIP/2.0/UDP 198.51.100.1:5060;branch=z9hG4bKv01i02stray;received=10.1.1.1;rport=5060"
                      : via) +
         "\r\n"
         "From: <sip:pcscf@ims.example.net>;tag=pctag\r\n"
         "To: <sip:ue@ims.example.net>;tag=uetag9\r\n"
         "Call-ID: stray-1@198.51.100.1\r\n"
         "CSeq: 5 " +
         method + "\r\n" + (contact ? "Contact: <sip:ue@192.0.2.7:5070;transport=udp>\r\n" : "") +
         "Content-Length: 0\r\n\r\n";
}

TEST_F(Recv, StrayResponses) {
  xui32 trs = sipHarnessTrsHeld(mE);
  // 180: dropped, no ACK.
  ASSERT_EQ(sipHarnessPush(mE, sStray("180 Ringing")), sipRtn_OK);
  // 486 with the switch off: dropped.
  ASSERT_EQ(sipHarnessPush(mE, sStray("486 Busy Here")), sipRtn_OK);
  EXPECT_TRUE(g_sipHarnessRelayed.empty());
  EXPECT_TRUE(g_sipHarnessTrsReceived.empty());
  // 200 to INVITE: up with id 0 and the received record; no ACK.
  ASSERT_EQ(sipHarnessPush(mE, sStray("200 OK")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsReceived[0].mTrsId, 0u);
  SipTpInfo link = sipHarnessLinkTpInfo();
  EXPECT_TRUE(sipHarnessSameTpInfo(link, g_sipHarnessTrsReceived[0].mTpInfo));
  // 200 to BYE: dropped.
  ASSERT_EQ(sipHarnessPush(mE, sStray("200 OK", "BYE")), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_TRUE(g_sipHarnessRelayed.empty());
  // With the switch on, 300 to 699 are acknowledged from the response alone.
  ASSERT_EQ(sipSetSendNon2XXACK4NoTrs(mE, uTrue), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sStray("486 Busy Here")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
  EXPECT_EQ(g_sipHarnessRelayed[0].mText,
            "ACK sip:ue@192.0.2.7:5070;transport=udp SIP/2.0\r\n"
            "Via: SIP/2.0/UDP 198.51.100.1:5060;branch=z9hG4bKv01i02stray\r\n"
            "From: <sip:pcscf@ims.example.net>;tag=pctag\r\n"
            "To: <sip:ue@ims.example.net>;tag=uetag9\r\n"
            "CSeq: 5 ACK\r\n"
            "Call-ID: stray-1@198.51.100.1\r\n"
            "Max-Forwards: 70\r\n\r\n");
  EXPECT_STREQ(g_sipHarnessRelayed[0].mTpInfo.mRemoteAddr.mHost.mValue, "192.0.2.7");
  // Without Contact the To URI is the target; 300 and 699 alike.
  ASSERT_EQ(sipHarnessPush(mE, sStray("300 Multiple Choices", "INVITE", "", false)), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sStray("699 Whatever")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessRelayed.size(), 3u);
  EXPECT_EQ(g_sipHarnessRelayed[1].mText.substr(0, 35), "ACK sip:ue@ims.example.net SIP/2.0\r");
  // A top Via of 512 characters is acknowledged, one of 513 is not.
  std::string head = "Via: ";
  std::string via512 = "SIP/2.0/UDP 198.51.100.1:5060;branch=z9hG4bKx;p=";
  via512 += std::string(512 - via512.size(), 'a');
  ASSERT_EQ(sipHarnessPush(mE, sStray("486 Busy Here", "INVITE", head + via512)), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessRelayed.size(), 4u);
  ASSERT_EQ(sipHarnessPush(mE, sStray("486 Busy Here", "INVITE", head + via512 + "a")), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessRelayed.size(), 4u);
  // A response whose branch lacks the cookie (case counts) never matches.
  ASSERT_EQ(sipHarnessPush(mE, sStray("200 OK", "INVITE", "Via: SIP/2.0/UDP 198.51.100.1;branch=Z9HG4BK1")),
            sipRtn_OK);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  EXPECT_EQ(g_sipHarnessTrsReceived[1].mTrsId, 0u);
  EXPECT_EQ(sipHarnessTrsHeld(mE), trs);
}

// An ACK that matches nothing goes up with id 0 and makes no transaction;
// the plug-in is asked with id 0 for it, for a stray 2xx and for a new
// request alike.
TEST_F(Recv, StrayAckAndPlugInAskedWithZero) {
  ASSERT_EQ(sipAdpSetPlugIn(mE, sipHarnessPlugIn), sipRtn_OK);
  xui32 trs = sipHarnessTrsHeld(mE);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("ACK", "z9hG4bKlone", "", "ACK")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsReceived[0].mTrsId, 0u);
  EXPECT_EQ(sipHarnessTrsHeld(mE), trs);
  ASSERT_EQ(sipHarnessPush(mE, sStray("200 OK")), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE")), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessPlugInAsked, (std::vector<SipTrsId>{0, 0, 0}));
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 3u);
  EXPECT_NE(g_sipHarnessTrsReceived[2].mTrsId, 0u);
  // A stray ACK the plug-in gives to nobody is dropped.
  g_sipHarnessPlugInAnswer = sipUserType_None;
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("ACK", "z9hG4bKlone2", "", "ACK")), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 3u);
}

// A request no registered user takes is answered 501 on its new server
// transaction, whose deletion is asked for; nobody sees the request.
TEST_F(Recv, NotImplementedWhenNoUserTakesIt) {
  ASSERT_EQ(sipAdpSetPlugIn(mE, sipHarnessPlugIn), sipRtn_OK);
  struct Row {
    SipUserType mAnswer;
    const char* mMethod;
  } rows[] = {{sipUserType_RegCore, "INVITE"}, {sipUserType_Dialog, "MESSAGE"}, {static_cast<SipUserType>(7), "INFO"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mMethod);
    sipHarnessResetRecorders();
    g_sipHarnessPlugInAnswer = r.mAnswer;
    ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest(r.mMethod, std::string("z9hG4bK") + r.mMethod)), sipRtn_OK);
    EXPECT_TRUE(g_sipHarnessTrsReceived.empty());
    ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
    EXPECT_EQ(g_sipHarnessRelayed[0].mText.substr(0, 29), "SIP/2.0 501 Not Implemented\r\n");
  }
  // The non-INVITE ones went at once; the INVITE goes when it terminates.
  sipHarnessAdvanceMs(33000);
  EXPECT_EQ(sipHarnessTrsHeld(mE), 0u);
}

// Keys without magic cookie: a retransmission with the same text matches;
// an ACK never matches its INVITE that way.
TEST_F(Recv, CookieLessKeys) {
  std::string inv = sipt::ueRequest("INVITE", "oldstyle1");
  ASSERT_EQ(sipHarnessPush(mE, inv), sipRtn_OK);
  SipTrsId id = lastServerTrs();
  ASSERT_EQ(sipHarnessPush(mE, inv), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  ASSERT_EQ(sipt::respond(mE, id, 486), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("ACK", "oldstyle1", "", "ACK")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  EXPECT_EQ(g_sipHarnessTrsReceived[1].mTrsId, 0u);
  EXPECT_EQ(state(mE, id), sipTrsStateCompleted);
  // A key that would need 512 bytes cannot be built: no transaction, nobody
  // sees the request.
  xui32 trs = sipHarnessTrsHeld(mE);
  std::string longUri = "MESSAGE sip:" + std::string(120, 'u') + "@198.51.100.1 SIP/2.0";
  std::string big = sipt::ueRequest("MESSAGE", "oldstyle2;" + std::string(300, 'p') + "=1");
  big.replace(0, big.find("\r\n"), longUri);
  ASSERT_EQ(sipHarnessPush(mE, big), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  EXPECT_EQ(sipHarnessTrsHeld(mE), trs);
}

// An ACK for a 2xx that reuses the INVITE's branch reaches the terminated
// INVITE server transaction and goes up with id 0.
TEST_F(Recv, TwoxxAckOnInviteBranchGoesUpWithZero) {
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE")), sipRtn_OK);
  SipTrsId id = lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, id, 200), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("ACK", "z9hG4bKue1", "", "ACK")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 2u);
  EXPECT_EQ(g_sipHarnessTrsReceived[1].mTrsId, 0u);
  EXPECT_EQ(state(mE, id), sipTrsStateTerminated);
}

}  // namespace
