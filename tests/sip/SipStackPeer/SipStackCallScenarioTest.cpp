// The call manager end to end: sipp as the network, tools/sld as the load
// distributor, the load-distributor client and the relay-mode stack with
// the dialog layer and the call manager (SipStackPeer in call-manager mode).
// sipp's uac with 100rel calls the manager as UAS; the manager calls sipp's
// uas; over UDP and TCP every call completes, nothing is left behind and
// tools/sld counts no violation.
#include "SipStackScenarioUtil.h"

namespace {

using namespace sipscenario;

// sipp's uac offering 100rel: the reliable 183 is PRACKed (its RSeq read
// from the response), the INVITE's 200 ACKed, the call released by BYE.
// The PRACK and INVITE transactions are kept apart, both answered 200.
const char* const kUac100relXml =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
    "<scenario name=\"uac 100rel\">\n"
    "  <send retrans=\"500\" start_txn=\"invite\">\n"
    "    <![CDATA[\n"
    "INVITE sip:[service]@[remote_ip]:[remote_port] SIP/2.0\n"
    "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
    "From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag[call_number]\n"
    "To: <sip:[service]@[remote_ip]:[remote_port]>\n"
    "Call-ID: [call_id]\n"
    "CSeq: 1 INVITE\n"
    "Contact: <sip:sipp@[local_ip]:[local_port]>\n"
    "Supported: 100rel\n"
    "Max-Forwards: 70\n"
    "Content-Length: 0\n"
    "\n"
    "    ]]>\n"
    "  </send>\n"
    "  <recv response=\"100\" optional=\"true\" response_txn=\"invite\"/>\n"
    "  <recv response=\"183\" rrs=\"true\" response_txn=\"invite\">\n"
    "    <action>\n"
    "      <ereg regexp=\"[0-9]+\" search_in=\"hdr\" header=\"RSeq:\" assign_to=\"rseq\"/>\n"
    "    </action>\n"
    "  </recv>\n"
    "  <send retrans=\"500\" start_txn=\"prack\">\n"
    "    <![CDATA[\n"
    "PRACK [next_url] SIP/2.0\n"
    "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
    "[last_From:]\n"
    "[last_To:]\n"
    "Call-ID: [call_id]\n"
    "CSeq: 2 PRACK\n"
    "RAck: [$rseq] 1 INVITE\n"
    "Max-Forwards: 70\n"
    "Content-Length: 0\n"
    "\n"
    "    ]]>\n"
    "  </send>\n"
    "  <recv response=\"200\" response_txn=\"prack\"/>\n"
    "  <recv response=\"200\" rrs=\"true\" response_txn=\"invite\"/>\n"
    "  <send ack_txn=\"invite\">\n"
    "    <![CDATA[\n"
    "ACK [next_url] SIP/2.0\n"
    "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
    "[last_From:]\n"
    "[last_To:]\n"
    "Call-ID: [call_id]\n"
    "CSeq: 1 ACK\n"
    "Max-Forwards: 70\n"
    "Content-Length: 0\n"
    "\n"
    "    ]]>\n"
    "  </send>\n"
    "  <pause milliseconds=\"300\"/>\n"
    "  <send retrans=\"500\">\n"
    "    <![CDATA[\n"
    "BYE [next_url] SIP/2.0\n"
    "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
    "[last_From:]\n"
    "[last_To:]\n"
    "Call-ID: [call_id]\n"
    "CSeq: 3 BYE\n"
    "Max-Forwards: 70\n"
    "Content-Length: 0\n"
    "\n"
    "    ]]>\n"
    "  </send>\n"
    "  <recv response=\"200\" crlf=\"true\"/>\n"
    "</scenario>\n";

class SipStackCallScenario : public SipStackScenario {
 protected:
  void SetUp() override {
    mCallMode = true;
    SipStackScenario::SetUp();
  }
  void TearDown() override {
    if (mPeer != nullptr) {
      EXPECT_EQ(mPeer->mCallsHeld(), 0u) << "calls left";
      EXPECT_EQ(mPeer->mDialogsHeld(), 0u) << "dialogs left";
    }
    SipStackScenario::TearDown();
  }
  // The manager's calls have all ended once every Terminated came.
  bool allEnded(unsigned calls) {
    return bkt::runUntil(mWorld, [&] { return mPeer->mMgrTerminated >= calls; }, 20000);
  }
};

// sipp's uac with 100rel over UDP, then TCP: reliable 183, PRACK, 200,
// ACK, BYE for every call, each ending in Terminated.
TEST_F(SipStackCallScenario, SippUacWith100relAgainstTheManager) {
  std::string xml = mDir.write("uac100rel.xml", kUac100relXml);
  ASSERT_EQ(sippUac("u1", mUdp, 5, {"-sf", xml}), 0) << sippLog();
  ASSERT_TRUE(allEnded(5));
  ASSERT_EQ(sippUac("t1", mTcp, 5, {"-sf", xml}), 0) << sippLog();
  ASSERT_TRUE(allEnded(10));
  EXPECT_EQ(mPeer->mMgrInitiated, 10u);
  EXPECT_EQ(mPeer->mMgrReliable, 10u);
  EXPECT_EQ(mPeer->mMgrPracks, 10u);
  EXPECT_EQ(mPeer->mMgrAnswered, 10u);
  EXPECT_EQ(mPeer->mMgrAcks, 10u);
  EXPECT_EQ(mPeer->mMgrByes, 10u);
  EXPECT_EQ(mPeer->mErrors, 0u);
  std::string st = status();
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
}

// The manager as UAC against sipp's uas over UDP, then TCP: INVITE, 180 and
// 200 back, ACK, BYE and its 200.
TEST_F(SipStackCallScenario, TheManagerCallsSippUas) {
  for (const char* transport : {"u1", "t1"}) {
    SCOPED_TRACE(transport);
    const bool tcp = transport[0] == 't';
    unsigned short port = bkt::freePort();
    pid_t pid = startSipp({"-sn", "uas", "-t", transport, "-i", "127.0.0.1", "-p", std::to_string(port), "-m", "3",
                           "-nostdin", "-timeout", "60", "-timeout_error"},
                          std::string(mDir.dir()) + "/sipp.log");
    ASSERT_TRUE(bkt::runUntil(mWorld, [&] { return bkt::portBound(port, tcp ? SOCK_STREAM : SOCK_DGRAM); }, 20000))
        << "sipp does not listen: " << sippLog();
    const unsigned before = mPeer->mMgrTerminated;
    SipTpInfo tp = tpTo(port);
    if (tcp) {
      tp.mProtocol = sipProtocol_tcp;
      tp.mLocalAddr.mPort = mTcp;
    }
    const std::string target = "sip:service@127.0.0.1:" + std::to_string(port);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(mPeer->mPlaceManagedCall(tp, target));
      bkt::runFor(mWorld, 100);
    }
    ASSERT_TRUE(allEnded(before + 3)) << sippLog();
    EXPECT_EQ(waitSipp(pid), 0) << sippLog();
  }
  EXPECT_EQ(mPeer->mMgrPlaced, 6u);
  EXPECT_EQ(mPeer->mMgrConfirmed, 6u);
  EXPECT_EQ(mPeer->mMgrTerminated, 6u);
  EXPECT_EQ(mPeer->mErrors, 0u);
  std::string st = status();
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
}

}  // namespace
