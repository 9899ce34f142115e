// End to end through the whole SIP road: sipp as the network, tools/sld as
// the load distributor, the load-distributor client and a relay-mode stack made by
// sipInit in this process (SipStackPeer), the transactions driven through
// the transaction interface. plsm and hamgr give the site; the stack's
// timers run on the process world's real 100 ms wheel.
#include "SipStackScenarioUtil.h"

namespace {

using namespace sipscenario;

// sipp's scenario of an OPTIONS request answered by a 200.
const char* const kOptionsXml =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
    "<scenario name=\"options\">\n"
    "  <send retrans=\"500\">\n"
    "    <![CDATA[\n"
    "OPTIONS sip:[service]@[remote_ip]:[remote_port] SIP/2.0\n"
    "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
    "From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag[call_number]\n"
    "To: <sip:[service]@[remote_ip]:[remote_port]>\n"
    "Call-ID: [call_id]\n"
    "CSeq: 1 OPTIONS\n"
    "Max-Forwards: 70\n"
    "Content-Length: 0\n"
    "\n"
    "    ]]>\n"
    "  </send>\n"
    "  <recv response=\"200\"/>\n"
    "</scenario>\n";

// sipp's uac against the stack as UAS over TCP, then UDP: every call
// completes. Over TCP nothing stays behind (the ACK ends the INVITE
// transaction, a BYE transaction in Completed goes at once on a reliable
// transport).
TEST_F(SipStackScenario, SippUacCallsCompleteOverTcpAndUdp) {
  ASSERT_EQ(sippUac("t1", mTcp, 5), 0) << sippLog();
  EXPECT_EQ(mPeer->mInvites, 5u);
  EXPECT_EQ(mPeer->mAcks, 5u);
  EXPECT_EQ(mPeer->mAckEnded, 5u);
  EXPECT_EQ(mPeer->mByes, 5u);
  EXPECT_EQ(mPeer->mTrsHeld(), 0u);
  EXPECT_EQ(mPeer->mEvents, 0u);
  ASSERT_EQ(sippUac("u1", mUdp, 5), 0) << sippLog();
  EXPECT_EQ(mPeer->mInvites, 10u);
  EXPECT_EQ(mPeer->mByes, 10u);
  EXPECT_EQ(mPeer->mErrors, 0u);
  EXPECT_EQ(mPeer->mOutDropped, 0u);
  // 180 and 200 per INVITE, 200 per BYE.
  EXPECT_GE(mPeer->mOut, 30u);
  std::string st = status();
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
}

// With one message in ten lost (both ways at sipp), the transactions'
// retransmissions carry every call through.
TEST_F(SipStackScenario, SippUacCallsCompleteOverUdpWithLoss) {
  ASSERT_EQ(sippUac("u1", mUdp, 10, {"-lost", "10"}), 0) << sippLog();
  EXPECT_GE(mPeer->mInvites, 10u);
  // Not every BYE need arrive: when sipp lost its ACK and then its BYE, the
  // retransmitted 200 of the INVITE may pass in sipp for the BYE's answer
  // (it does not compare the CSeq method), and that call ends there.
  EXPECT_LE(mPeer->mByes, 10u);
  EXPECT_EQ(mPeer->mErrors, 0u);
  std::string st = status();
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
}

// The stack as UAC against sipp's uas: INVITE, 180 and 200 back by the
// relay branch, ACK, BYE and its 200.
TEST_F(SipStackScenario, HarnessCallsSippUas) {
  unsigned short port = bkt::freePort();
  pid_t pid = startSipp({"-sn", "uas", "-t", "u1", "-i", "127.0.0.1", "-p", std::to_string(port), "-m", "3",
                         "-nostdin", "-timeout", "60", "-timeout_error"},
                        std::string(mDir.dir()) + "/sipp.log");
  ASSERT_TRUE(bkt::runUntil(mWorld, [&] { return bkt::portBound(port, SOCK_DGRAM); }, 20000))
      << "sipp does not listen: " << sippLog();
  std::string target = "sip:service@127.0.0.1:" + std::to_string(port);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(mPeer->mPlaceCall(tpTo(port), target));
    bkt::runFor(mWorld, 100);
  }
  ASSERT_TRUE(bkt::runUntil(mWorld, [&] { return mPeer->mCallsDone + mPeer->mCallsFailed == 3; }, 30000))
      << sippLog();
  EXPECT_EQ(waitSipp(pid), 0) << sippLog();
  EXPECT_EQ(mPeer->mCallsPlaced, 3u);
  EXPECT_EQ(mPeer->mCallsAnswered, 3u);
  EXPECT_EQ(mPeer->mCallsDone, 3u);
  EXPECT_EQ(mPeer->mCallsFailed, 0u);
  EXPECT_EQ(mPeer->mErrors, 0u);
  EXPECT_EQ(mPeer->mEvents, 0u);
  std::string st = status();
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
}

// An OPTIONS exchange: each request gets its 200 from a new server
// transaction.
TEST_F(SipStackScenario, OptionsExchange) {
  std::string xml = mDir.write("options.xml", kOptionsXml);
  ASSERT_EQ(sippUac("u1", mUdp, 3, {"-sf", xml}), 0) << sippLog();
  EXPECT_EQ(mPeer->mOptions, 3u);
  EXPECT_EQ(mPeer->mErrors, 0u);
  std::string st = status();
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
}

}  // namespace
