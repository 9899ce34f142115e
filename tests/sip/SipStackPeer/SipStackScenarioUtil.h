// The fixture of the end-to-end runs: a site of plsm and hamgr, tools/sld
// between sipp and this process, the load-distributor client, and the
// relay-mode stack of SipStackPeer (with the call manager in call-manager
// mode). The stack's timers run on the process world's real 100 ms wheel.
#ifndef SIPSTACKSCENARIOUTIL_H
#define SIPSTACKSCENARIOUTIL_H

#include <sys/wait.h>

#include <memory>

#include "ShmTestUtil.h"
#include "SipStackPeer.h"
#include "SldcTestUtil.h"

namespace sipscenario {

using namespace sldctest;

class SipStackScenario : public ::testing::Test {
 protected:
  // Call-manager mode for the peer (set before SetUp runs).
  bool mCallMode = false;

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
    if (mCallMode) {
      mMode.mDlgShmKey = mKeys.mNew();
      mMode.mCallShmKey = mKeys.mNew();
    }
    mPeer.reset(new SipStackPeer(mWorld, 0, mCallMode ? &mMode : nullptr));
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

  shmtest::KeyGuard mKeys;
  SipStackPeerCallMode mMode;
  scfgtest::LogCapture mLog{L_MIN | L_WARN | L_INFO, LIBPS};
  hatest::Site mSite;
  scfgtest::ToolProc mSld;
  scfgtest::TempDir mDir;
  std::unique_ptr<SipStackPeer> mPeer;
  BkWorld* mWorld = nullptr;
  SldcEntity* mClient = nullptr;
  unsigned short mHub = 0, mLpBase = 0, mUdp = 0, mTcp = 0;
};

}  // namespace sipscenario

#endif  // SIPSTACKSCENARIOUTIL_H
