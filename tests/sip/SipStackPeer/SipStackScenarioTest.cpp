// End to end through the whole SIP road: sipp as the network, tools/sld as
// the load distributor, the W22 client and a relay-mode stack made by
// sipInit in this process (SipStackPeer), the transactions driven through
// the transaction interface. plsm and hamgr give the site; the stack's
// timers run on the process world's real 100 ms wheel.
#include <sys/wait.h>

#include <memory>

#include "SipStackPeer.h"
#include "SldcTestUtil.h"

namespace {

using namespace sldctest;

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

class SipStackScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(freePorts(2, &mHub, &mLpBase));
    mUdp = bkt::freePort();
    mTcp = bkt::freePort();
    std::string params =
        "param LDDH_PORT " + std::to_string(mHub) + "\nparam LDSH_PORT " + std::to_string(mLpBase) + "\n";
    ASSERT_TRUE(mSite.start(siteTopology(2, params)));
    ASSERT_TRUE(mSite.startHamgr());
    std::vector<std::string> args = {"-f", mSite.mTopo, "--udp", "127.0.0.1:" + std::to_string(mUdp), "--tcp",
                                     "127.0.0.1:" + std::to_string(mTcp)};
    ASSERT_TRUE(mSld.start(SLD_PATH, args, "sld ready")) << mSld.mReady;
    mWorld = bkTestMainWorld();
    mPeer.reset(new SipStackPeer(mWorld, 0));
    ASSERT_TRUE(mPeer->mOk());
    SldcInitInfo info = pcscfInfo(mWorld, SipStackPeer::sSldcMsg, SipStackPeer::sSldcEvent, mPeer.get());
    mClient = sldcInit(&info);
    ASSERT_NE(mClient, nullptr);
    mPeer->mSetClient(mClient);
    ASSERT_EQ(sldcConnect(mClient), bkRtn_SUCCESS);
    ASSERT_TRUE(bkt::runUntil(
        mWorld,
        [&] { return mPeer->mInService && mClient->mLpConnected[0] == uTrue && mClient->mLpConnected[1] == uTrue; },
        10000));
    ASSERT_TRUE(mSld.waitLine("PRCINFO", 2));
    bkt::runFor(mWorld, 100);
  }

  void TearDown() override {
    if (mPeer != nullptr) {
      for (const std::string& e : mPeer->mErrorTexts) ADD_FAILURE() << "peer: " << e;
    }
    delete mClient;
    mClient = nullptr;
    mPeer.reset();
    mSld.stop();
    mSite.stop();
  }

  // Starts sipp with the arguments (its output in the test directory);
  // its pid.
  pid_t startSipp(const std::vector<std::string>& args, const std::string& log) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(mDir.dir()) != 0) _exit(126);
      int null = open("/dev/null", O_RDWR);
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, STDIN_FILENO);
      dup2(out >= 0 ? out : null, STDOUT_FILENO);
      dup2(out >= 0 ? out : null, STDERR_FILENO);
      std::vector<const char*> argv = {"sipp"};
      for (const std::string& a : args) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      execv("/usr/bin/sipp", const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    return pid;
  }

  // Runs the world until sipp ends (at most timeoutMs); its exit status, or
  // -1 when it had to be killed.
  int waitSipp(pid_t pid, int timeoutMs = 90000) {
    int st = -1;
    bool ended = bkt::runUntil(mWorld, [&] { return waitpid(pid, &st, WNOHANG) == pid; }, timeoutMs);
    if (!ended || !WIFEXITED(st)) {
      if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
      }
      return -1;
    }
    return WEXITSTATUS(st);
  }

  // sipp's uac scenario (or a scenario file) against the distributor.
  int sippUac(const char* transport, unsigned short port, int calls, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"127.0.0.1:" + std::to_string(port),
                                     "-t",
                                     transport,
                                     "-i",
                                     "127.0.0.1",
                                     "-p",
                                     std::to_string(bkt::freePort()),
                                     "-m",
                                     std::to_string(calls),
                                     "-r",
                                     "5",
                                     "-d",
                                     "10",
                                     "-nostdin",
                                     "-timeout",
                                     "80",
                                     "-timeout_error",
                                     "-trace_err"};
    bool scenarioFile = false;
    for (const std::string& a : extra) scenarioFile = scenarioFile || a == "-sf";
    if (!scenarioFile) {
      args.push_back("-sn");
      args.push_back("uac");
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return waitSipp(startSipp(args, std::string(mDir.dir()) + "/sipp.log"));
  }

  // The end of sipp's screen output and of its error trace (-trace_err).
  std::string sippLog() {
    std::string t;
    std::string cmd = std::string("cat ") + mDir.dir() + "/sipp.log " + mDir.dir() + "/*_errors.log 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (f != nullptr) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof(buf), f)) > 0) t.append(buf, n);
      pclose(f);
    }
    return t.size() > 12000 ? t.substr(t.size() - 12000) : t;
  }

  // sld's status line after SIGHUP.
  std::string status() {
    size_t before = mSld.count("sld status");
    kill(mSld.pid(), SIGHUP);
    EXPECT_TRUE(mSld.waitLine("sld status", before));
    std::vector<std::string> l = mSld.with("sld status");
    return l.empty() ? "" : l.back();
  }

  // The stack's view of a UDP or TCP exchange with a network peer through
  // the distributor's address.
  SipTpInfo tpTo(unsigned short remotePort) {
    SipTpInfo t;
    memset(&t, 0, sizeof(t));
    t.mProtocol = sipProtocol_udp;
    t.mLocalAddr.mHost.mType = sipHostType_IPv4;
    strcpy(t.mLocalAddr.mHost.mValue, "127.0.0.1");
    t.mLocalAddr.mPort = mUdp;
    t.mRemoteAddr.mHost.mType = sipHostType_IPv4;
    strcpy(t.mRemoteAddr.mHost.mValue, "127.0.0.1");
    t.mRemoteAddr.mPort = remotePort;
    t.mClusterId = 1;  // the served process's virtual cluster
    return t;
  }

  scfgtest::LogCapture mLog{L_MIN | L_WARN | L_INFO, LIBPS};
  hatest::Site mSite;
  scfgtest::ToolProc mSld;
  scfgtest::TempDir mDir;
  std::unique_ptr<SipStackPeer> mPeer;
  BkWorld* mWorld = nullptr;
  SldcEntity* mClient = nullptr;
  unsigned short mHub = 0, mLpBase = 0, mUdp = 0, mTcp = 0;
};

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
  bkt::runFor(mWorld, 500);  // sipp listening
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
