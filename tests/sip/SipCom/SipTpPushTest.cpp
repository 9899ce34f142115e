// Relay mode end to end on the harness: texts pushed as the framework does
// are delivered with `received` set, ignored, handed to the decode-failure
// callback, answered through the relay function, or dropped; no message is
// left behind after any row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SipApi.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipTpEntity.h"
#include "SipTpTestMsg.h"

namespace {

// Every row expects exactly one outcome. The checks below expect one entry in the matching
// recorder and none in the others. kIgnored and kDropped both record nothing; the rows differ only
// in the expected return code.
enum Outcome { kDelivered, kIgnored, kDecodeFail, kAnswered, kDropped };

struct PushRow {
  const char* mName;
  SipProtocol mProtocol;  // of the pushed record
  std::string mText;
  bool mValidate;  // the receive hook validates as the transaction layer
  Outcome mOutcome;
  // The return of the push itself, checked apart from the outcome. For example, "no Via dropped"
  // returns sipRtn_DecodeErr, yet it records no decode failure and leaves the counter as it was.
  SipRtn mRtn;
  std::string mAnswer;  // kAnswered: the exact text at the relay function
};

// Top Via of the last delivered message, read while it still existed.
SipViaValue g_topVia;

// Runs as the receive hook, during delivery, because the message may be gone once the push
// returns. The value is zeroed first, so a failed read leaves no presence bit and an empty
// received value rather than the previous row's values.
void sReadTopVia(const SipHarnessRecv& r) {
  memset(&g_topVia, 0, sizeof(g_topVia));
  EXPECT_EQ(sipMsgGetValue(r.mMsgId, sipMsgPDU_Via, &g_topVia, sizeof(g_topVia), 0), sipRtn_OK);
}

// A response that is delivered untouched: the row expects its top Via to carry no received
// parameter.
const std::string kResponse =
    "SIP/2.0 200 OK\r\n"
    "Via: SIP/2.0/UDP 198.51.100.1:5060;branch=z9hG4bKv01i02abc\r\n"
    "To: <sip:bob@ims.example.net>;tag=a6c85cf\r\n"
    "From: <sip:alice@ims.example.net>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@192.0.2.7\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Content-Length: 0\r\n\r\n";

std::vector<PushRow> sRows() {
  std::string noVia =
      "OPTIONS sip:bob@ims.example.net SIP/2.0\r\nTo: <sip:b@x>\r\nFrom: <sip:a@x>;tag=1\r\n"
      "Call-ID: 1\r\nCSeq: 1 OPTIONS\r\n\r\n";
  std::string badVia =
      "OPTIONS sip:bob@ims.example.net SIP/2.0\r\nVia: SIP/2.0/UDP\r\nTo: <sip:b@x>\r\n"
      "From: <sip:a@x>;tag=1\r\nCall-ID: 1\r\nCSeq: 1 OPTIONS\r\n\r\n";
  // Max-Forwards 0 on an INVITE is answered with 483, but on an ACK (ackMf0) the request is
  // dropped unanswered.
  std::string mf0 = sipTestRequest("INVITE", "Max-Forwards: 0\r\n");
  std::string ackMf0 = sipTestRequest("ACK", "Max-Forwards: 0\r\n");
  std::string nulCallId = sipTestRequest("INVITE");
  // Inserts a NUL and an 'x' three octets into the Call-ID value. The two-argument string
  // constructor is needed because a plain literal would end at the NUL.
  nulCallId.replace(nulCallId.find("a84b4c76e66710@") + 3, 0, std::string("\0x", 2));
  // The Route header and the padding header are each over 11000 octets; the row expects a decode
  // failure for the unstored Route.
  std::string bigRoute = sipTestRequest("INVITE", "Route: <sip:" + std::string(11000, 'r') + "@x;lr>\r\nX-Pad: " +
                                                      std::string(11000, 'p') + "\r\n");
  std::string withReceived = sipTestRequest("MESSAGE");
  withReceived.replace(withReceived.find("asdhds") + 6, 0, ";received=10.9.8.7");
  return {
      {"udp register delivered", sipProtocol_udp, sipTestRequest("REGISTER"), false, kDelivered, sipRtn_OK, ""},
      {"tcp invite delivered", sipProtocol_tcp, sipTestRequest("INVITE"), false, kDelivered, sipRtn_OK, ""},
      {"tls options delivered", sipProtocol_tls, sipTestRequest("OPTIONS"), false, kDelivered, sipRtn_OK, ""},
      {"received replaced", sipProtocol_udp, withReceived, false, kDelivered, sipRtn_OK, ""},
      {"response delivered untouched", sipProtocol_udp, kResponse, false, kDelivered, sipRtn_OK, ""},
      {"sctp ignored", sipProtocol_sctp, sipTestRequest("INVITE"), false, kIgnored, sipRtn_OK, ""},
      {"unspec ignored", sipProtocol_unspec, sipTestRequest("INVITE"), false, kIgnored, sipRtn_OK, ""},
      {"protocol 0 ignored", static_cast<SipProtocol>(0), "not even SIP", false, kIgnored, sipRtn_OK, ""},
      {"garbage to DF", sipProtocol_udp, "hello world\r\n\r\n", false, kDecodeFail, sipRtn_DecodeErr, ""},
      {"tcp garbage to DF", sipProtocol_tcp, "INVITE\r\n\r\n", false, kDecodeFail, sipRtn_DecodeErr, ""},
      {"no Via dropped", sipProtocol_udp, noVia, false, kDropped, sipRtn_DecodeErr, ""},
      {"unreadable Via dropped", sipProtocol_udp, badVia, false, kDropped, sipRtn_DecodeErr, ""},
      {"Max-Forwards 0 answered", sipProtocol_udp, mf0, true, kAnswered, sipRtn_OK,
       sipTestAnswer("483 Too Many Hops", "INVITE")},
      {"Max-Forwards 0 over tcp", sipProtocol_tcp, mf0, true, kAnswered, sipRtn_OK,
       sipTestAnswer("483 Too Many Hops", "INVITE", "", true, true)},
      {"ACK never answered", sipProtocol_udp, ackMf0, true, kDropped, sipRtn_OK, ""},
      {"unknown scheme answered", sipProtocol_udp, sipTestRequest("OPTIONS", "", "", "foo:bar"), true, kAnswered,
       sipRtn_OK, sipTestAnswer("416 Unsupported URI Scheme", "OPTIONS")},
      {"valid request passes validation", sipProtocol_udp, sipTestRequest("BYE"), true, kDelivered, sipRtn_OK, ""},
      // Hostile heads are decode failures, never answered from what one of
      // two values said; a Max-Forwards that is no 32-bit number cannot be
      // counted down and the request is dropped unanswered.
      {"second To to DF", sipProtocol_udp, sipTestRequest("INVITE", "t: <sip:eve@ims.example.net>\r\n"), true,
       kDecodeFail, sipRtn_DecodeErr, ""},
      {"second Content-Length to DF", sipProtocol_tcp, sipTestRequest("MESSAGE", "Content-Length: 5\r\nl: 0\r\n", "hello"),
       true,
       kDecodeFail, sipRtn_DecodeErr, ""},
      {"NUL in Call-ID to DF", sipProtocol_udp, nulCallId, true, kDecodeFail, sipRtn_DecodeErr, ""},
      {"Content-Length -999 to DF", sipProtocol_udp, sipTestRequest("INVITE", "Content-Length: -999\r\n"), true,
       kDecodeFail, sipRtn_DecodeErr, ""},
      {"unstored Route to DF", sipProtocol_udp, bigRoute, true, kDecodeFail, sipRtn_DecodeErr, ""},
      {"Max-Forwards -1 dropped", sipProtocol_udp, sipTestRequest("INVITE", "Max-Forwards: -1\r\n"), true, kDropped,
       sipRtn_OK, ""},
      {"Max-Forwards past 32 bits dropped", sipProtocol_tcp,
       sipTestRequest("INVITE", "Max-Forwards: 4294967296\r\n"), true, kDropped, sipRtn_OK, ""},
      {"Max-Forwards at 32 bits passes", sipProtocol_udp, sipTestRequest("INVITE", "Max-Forwards: 4294967295\r\n"),
       true, kDelivered, sipRtn_OK, ""},
  };
}

TEST(SipTpPush, Table) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  // Both checks must be on for the 483 and 416 rows to be answered instead of delivered.
  ASSERT_EQ(sipCheckMaxForwards(e, uTrue), sipRtn_OK);
  ASSERT_EQ(sipCheckURIScheme(e, uTrue), sipRtn_OK);
  // Taken after setup. base.mCheck at the end of each row compares against it, so a row that
  // leaves a message behind fails under its own name.
  SipHarnessHoldBaseline base;
  for (const PushRow& row : sRows()) {
    SCOPED_TRACE(row.mName);
    // Recorders and hooks are globals, so they are reset and reassigned on every row; otherwise a
    // row would inherit the previous row's entries or validation mode.
    sipHarnessResetRecorders();
    g_sipHarnessValidate = row.mValidate;
    g_sipHarnessOnRecv = sReadTopVia;
    // The harness link info with only the protocol changed. Every recorded call must carry this
    // same info back.
    SipTpInfo info = sipHarnessLinkTpInfo();
    info.mProtocol = row.mProtocol;
    // The decoding-fail counter is checked as a difference. It rises by one only for kDecodeFail;
    // dropped rows that return DecodeErr leave it unchanged.
    SipStatGenValue before = e->mStatValue.mGeneral;
    EXPECT_EQ(sipHarnessPush(e, row.mText, info), row.mRtn);
    EXPECT_EQ(g_sipHarnessReceived.size(), row.mOutcome == kDelivered ? 1u : 0u);
    EXPECT_EQ(g_sipHarnessDecodeFailed.size(), row.mOutcome == kDecodeFail ? 1u : 0u);
    EXPECT_EQ(g_sipHarnessRelayed.size(), row.mOutcome == kAnswered ? 1u : 0u);
    EXPECT_EQ(e->mStatValue.mGeneral.mDecodingFail - before.mDecodingFail, row.mOutcome == kDecodeFail ? 1u : 0u);
    // The size guard keeps [0] in range when the count expectation above has already failed.
    if (row.mOutcome == kDelivered && g_sipHarnessReceived.size() == 1) {
      const SipHarnessRecv& r = g_sipHarnessReceived[0];
      EXPECT_EQ(r.mText, row.mText);
      EXPECT_TRUE(sipHarnessSameTpInfo(info, r.mTpInfo));
      bool request = row.mText.compare(0, 4, "SIP/") != 0;
      EXPECT_EQ((g_topVia.bit_mask & SipViaValue_received_present) != 0, request);
      EXPECT_STREQ(g_topVia.mReceived, request ? "192.0.2.7" : "");
    }
    // Decode failures are reported on the relay transport id, with the text exactly as it was
    // pushed.
    if (row.mOutcome == kDecodeFail && g_sipHarnessDecodeFailed.size() == 1) {
      const SipHarnessTextCall& c = g_sipHarnessDecodeFailed[0];
      EXPECT_EQ(c.mTpId, stack.mRelayTpId);
      EXPECT_EQ(c.mText, row.mText);
      EXPECT_TRUE(sipHarnessSameTpInfo(info, c.mTpInfo));
    }
    // The answer text must equal sipTestAnswer's byte for byte. The TCP row passes extra arguments
    // for its own form of the 483.
    if (row.mOutcome == kAnswered && g_sipHarnessRelayed.size() == 1) {
      const SipHarnessTextCall& c = g_sipHarnessRelayed[0];
      EXPECT_EQ(c.mText, row.mAnswer);
      EXPECT_EQ(c.mTpId, stack.mRelayTpId);
      EXPECT_TRUE(sipHarnessSameTpInfo(info, c.mTpInfo));
    }
    base.mCheck(row.mName);
  }
}

// The framework's addressing: local is where the distributor received the
// text, remote the sender, both of the message's IP version.
TEST(SipTpPush, LinkAddressingReachesTheHook) {
  SipHarnessStack stack;
  SipHarnessHoldBaseline base;
  SipHarnessLinkIn in;
  // The framework's TCP over IPv6: the source becomes the remote address and the destination
  // becomes the local one.
  in.mProt = sldTpProtTCP;
  in.mIPver = bkIPvModeV6;
  in.mSrcIp = "2001:db8::7";
  in.mSrcPort = 41000;
  in.mDestIp = "2001:db8::1";
  in.mVC = 3;
  in.mIsSigComp = uTrue;
  g_sipHarnessOnRecv = sReadTopVia;
  ASSERT_EQ(sipHarnessPush(stack.mEntity, sipTestRequest("SUBSCRIBE"), in), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessReceived.size(), 1u);
  const SipTpInfo& t = g_sipHarnessReceived[0].mTpInfo;
  EXPECT_EQ(t.mProtocol, sipProtocol_tcp);
  EXPECT_STREQ(t.mLocalAddr.mHost.mValue, "2001:db8::1");
  // The input sets no destination port, yet the local port comes out as 5060.
  EXPECT_EQ(t.mLocalAddr.mPort, 5060);
  EXPECT_EQ(t.mRemoteAddr.mHost.mType, sipHostType_IPv6);
  EXPECT_STREQ(t.mRemoteAddr.mHost.mValue, "2001:db8::7");
  EXPECT_EQ(t.mRemoteAddr.mPort, 41000);
  // The input's mVC shows up as the record's cluster id.
  EXPECT_EQ(t.mClusterId, 3);
  EXPECT_EQ(t.mIsSigComp, uTrue);
  EXPECT_STREQ(g_topVia.mReceived, "2001:db8::7");
}

// Refusals leave everything as it was.
TEST(SipTpPush, RefusalsBeforeTheRelayTransport) {
  // Built with uFalse, the stack has no relay transport. Pushes are refused with BadState until a
  // relay function is set, then with NotExist until the relay transport exists.
  SipHarnessStack plain(uFalse);
  std::string text = sipTestRequest("OPTIONS");
  EXPECT_EQ(sipHarnessPush(plain.mEntity, text), sipRtn_BadState);
  SipTpId id = 0;
  EXPECT_EQ(sipMakeRelayTp(plain.mEntity, &id), sipRtn_NotExist);
  ASSERT_EQ(sipSetRelay(plain.mEntity, sipHarnessRelayFn, 7), sipRtn_OK);
  EXPECT_EQ(sipGetRelayTp(plain.mEntity, &id), sipRtn_NotExist);
  EXPECT_EQ(sipHarnessPush(plain.mEntity, text), sipRtn_NotExist);
  // Making the relay transport twice returns OK and the same id both times; sipGetRelayTp then
  // finds it. The 7 given to sipSetRelay ends up in mInstNum.
  EXPECT_EQ(sipMakeRelayTp(plain.mEntity, &id), sipRtn_OK);
  SipTpId again = 0;
  EXPECT_EQ(sipMakeRelayTp(plain.mEntity, &again), sipRtn_OK);
  EXPECT_EQ(again, id);
  EXPECT_EQ(sipGetRelayTp(plain.mEntity, &again), sipRtn_OK);
  EXPECT_EQ(again, id);
  EXPECT_EQ(plain.mEntity->mInstNum, 7);
  char* none = nullptr;
  // A null text, a zero length and a null entity are each refused with BadArg.
  EXPECT_EQ(sipTpPushMsg(plain.mEntity, sipHarnessLinkTpInfo(), none, 5), sipRtn_BadArg);
  EXPECT_EQ(sipTpPushMsg(plain.mEntity, sipHarnessLinkTpInfo(), &text[0], 0), sipRtn_BadArg);
  EXPECT_EQ(sipTpPushMsg(nullptr, sipHarnessLinkTpInfo(), &text[0], 4), sipRtn_BadArg);
  // Without a decode-failure callback only the counter moves.
  SipHarnessHoldBaseline base;
  // The entity is fresh and the refusals above did not count, so the counter reads exactly 1. No
  // decode-failure callback was registered on this stack, so nothing is recorded.
  EXPECT_EQ(sipHarnessPush(plain.mEntity, "garbage\r\n\r\n"), sipRtn_DecodeErr);
  EXPECT_EQ(plain.mEntity->mStatValue.mGeneral.mDecodingFail, 1u);
  EXPECT_TRUE(g_sipHarnessDecodeFailed.empty());
}

}  // namespace
