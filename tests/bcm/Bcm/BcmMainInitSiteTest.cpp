// Construction of the process frame as a real process: one forked child per
// case (the frame is one per process and its singleton is never cleared),
// each against only the part of a site scripts/site booted that its failing
// step needs. The child logs to a file of its own; the parent reads the
// lines and the exit status. Memory lock and priority go through the test
// hook, recorded or failing on demand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BcmMain.h"
#include "BkCTCPTestUtil.h"
#include "CfgSHMMng.h"
#include "ULog.h"

namespace {

// The child's record of the hook's calls, written next to its log.
int sLockCalls = 0;
int sPrioCalls = 0;
int sFailingLock(int) {
  ++sLockCalls;
  errno = ENOMEM;
  return -1;
}
int sRecordingLock(int flags) {
  ++sLockCalls;
  return flags == (MCL_CURRENT | MCL_FUTURE) ? 0 : -1;
}
Boolean sRecordingPrio(xi32 pid, uSchedAlgorithmType type, xi32 pri) {
  ++sPrioCalls;
  return pid == 0 && type == USCHED_SCHED_FIFO && pri == -20 ? uTrue : uFalse;
}
Boolean sFailingPrio(xi32, uSchedAlgorithmType, xi32) {
  ++sPrioCalls;
  return uFalse;
}

// What one child did.
struct Outcome {
  int mStatus = -1;   // exit status; -1 when it did not exit normally
  std::string mLog;   // its log file
  std::string mOut;   // its standard output
  int mLockCalls = -1, mPrioCalls = -1;

  // The lines appear in this order (each after the previous one).
  bool inOrder(const std::vector<std::string>& lines) const {
    size_t at = 0;
    for (const std::string& l : lines) {
      at = mLog.find(l, at);
      if (at == std::string::npos) return false;
      at += l.size();
    }
    return true;
  }
};

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct Child {
  std::string mName = "TORQ";
  int (*mLock)(int) = sRecordingLock;
  Boolean (*mPrio)(xi32, uSchedAlgorithmType, xi32) = sRecordingPrio;
  bool mNoRt = false;
  BcmCBList mCb = BcmCBList();
};

// Forks the child: store keys of the site, log file in dir, hook set,
// BcmMain built; exit 0 valid, 3 invalid.
Outcome runChild(const std::string& dir, key_t storeKey, const Child& c) {
  static int n = 0;
  const std::string base = dir + "/child" + std::to_string(++n);
  const std::string logPath = base + ".log", outPath = base + ".out", rec = base + ".rec";
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, STDOUT_FILENO);
    CfgSHMMng::sSetShmKeys(storeKey, storeKey + 1);
    snprintf(g_destFile, sizeof(g_destFile), "%s", logPath.c_str());
    g_logLev = 0x000FFF00u | L_FILE;  // every level, to the file
    g_procMask = 0xFFFFFFFFu;
    g_bcmRtHook.mMlockall = c.mLock;
    g_bcmRtHook.mSetSchedPri = c.mPrio;
    if (c.mNoRt) setenv("TORQ_TEST_NO_RT", "1", 1);
    std::string name = c.mName;
    BcmCBList cb = c.mCb;
    BcmMain* bcm = new BcmMain(&name[0], 0, &cb);
    std::ofstream(rec) << sLockCalls << " " << sPrioCalls << "\n";
    fflush(stdout);
    _exit(bcm != nullptr && bcm->mIsValid == uTrue && BcmMain::sInstance == bcm ? 0 : 3);
  }
  Outcome o;
  int st = 0;
  if (pid > 0 && waitpid(pid, &st, 0) == pid) o.mStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  o.mLog = slurp(logPath);
  o.mOut = slurp(outPath);
  std::istringstream r(slurp(rec));
  r >> o.mLockCalls >> o.mPrioCalls;
  return o;
}

// One run of scripts/site kept up for a test (stopped at destruction).
class Site {
 public:
  Site(const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(mIn, O_CLOEXEC) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      dup2(mIn[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      std::vector<std::string> all = {SITE_SCRIPT};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(mIn[0]);
    close(out[1]);
    mOut = out[0];
  }
  ~Site() {
    if (mIn[1] >= 0) close(mIn[1]);  // end of input stops the site
    if (mPid > 0) {
      until("site down", 60000);
      int st = 0;
      waitpid(mPid, &st, 0);
    }
    if (mOut >= 0) close(mOut);
  }
  bool until(const std::string& what, int ms = 180000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t nl;
      while ((nl = mBuf.find('\n')) != std::string::npos) {
        std::string l = mBuf.substr(0, nl);
        mBuf.erase(0, nl + 1);
        if (l.rfind(what, 0) == 0) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (mOut < 0 || left.count() <= 0) return false;
      pollfd p = {mOut, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      ssize_t k = read(mOut, buf, sizeof(buf));
      if (k <= 0) return false;
      mBuf.append(buf, static_cast<size_t>(k));
    }
  }

 private:
  pid_t mPid = -1;
  int mIn[2] = {-1, -1};
  int mOut = -1;
  std::string mBuf;
};

class BcmMainInit : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/bcminitXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    const unsigned base = 0x5E000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8);
    for (unsigned i = 0; i < kKeys; ++i) mKeys[i] = static_cast<key_t>(base | i);
    const unsigned short port = bkt::freePort();
    auto p = [&](int i) { return std::to_string(port + i); };
    auto k = [&](int i) { return std::to_string(mKeys[i]); };
    mTopo = mDir + "/site.topo";
    std::ofstream(mTopo) << "host 1 @local subsys=1\n"
                            "subsys 1 CSCF blocks=1,2,7\n"
                            "block 1 ICSM maxinst=1 ports=" + p(0) + "\n"
                            "block 2 ICRD maxinst=1 ports=" + p(1) + "\n"
                            "block 7 TORQ maxinst=1 ports=" + p(3) + "\n"
                            "inst 1 1 0\ninst 1 2 0\ninst 1 7 0\n"
                            "linkset 1 ipc-h1 1 0x4 127.0.0.2\n"
                            "vserver 1 vs-a 1 subsys=1\n"
                            "vcluster 1 vc-cscf type=ACT_STBY vservers=1\n"
                            "param GSSB_PORT " + p(5) + "\n"
                            "param HA_PORT " + p(6) + "\n"
                            "shmkey IPC_SHMKEY " + k(1) + "\n"
                            "shmkey HA_SHMKEY " + k(2) + "\n";
  }
  void TearDown() override {
    for (unsigned i = 0; i < kKeys; ++i) {
      const int shm = shmget(mKeys[i], 0, 0);
      if (shm >= 0) shmctl(shm, IPC_RMID, nullptr);
      const int sem = semget(mKeys[i], 0, 0);
      if (sem >= 0) semctl(sem, 0, IPC_RMID);
    }
    EXPECT_EQ(system(("rm -rf '" + mDir + "'").c_str()), 0);
  }
  std::vector<std::string> siteArgs(const std::vector<std::string>& more) {
    std::vector<std::string> a = {"-f", mTopo, "-k", std::to_string(mKeys[0]), "-d", mDir + "/run", "-b", BUILD_DIR};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  static constexpr unsigned kKeys = 3;  // 0 the store, 1 and 2 the topology's
  key_t mKeys[kKeys];
  std::string mDir, mTopo;
};

TEST_F(BcmMainInit, BlockNameMemoryLockAndPriorityWithoutASite) {
  // 63 characters pass; without a configuration store the platform step
  // fails next, after the lock and the priority went through the hook.
  Child c;
  c.mName = std::string(63, 'T');
  Outcome o = runChild(mDir, mKeys[0], c);
  EXPECT_EQ(o.mStatus, 3);
  EXPECT_EQ(o.mLockCalls, 1);
  EXPECT_EQ(o.mPrioCalls, 1);
  EXPECT_FALSE(o.mLog.find("Too Large BlkName") != std::string::npos);
  EXPECT_TRUE(o.inOrder({"<BcmMain> : direct Alitbase  backup", "<BcmMain> : mlockall(MCL_CURRENT |MCL_FUTURE) OK",
                         "<BcmMain> : uSetSchedPri(0, USCHED_SCHED_FIFO, -20) OK.",
                         "<BcmMain> :BLK_NAME[" + c.mName + "] SysType_none", "<mInitWorld> : bkWorldInit() OK",
                         "<mInitComWare> : scfgOpen() fail. err(", "<BcmMain> : mInitComWare() fail"}))
      << o.mLog;

  // 64 characters: the line, nothing else done.
  c.mName = std::string(64, 'T');
  o = runChild(mDir, mKeys[0], c);
  EXPECT_EQ(o.mStatus, 3);
  EXPECT_TRUE(o.inOrder({"<BcmMain> : Too Large BlkName(" + c.mName + ")"})) << o.mLog;
  EXPECT_EQ(o.mLockCalls, 0);
  EXPECT_EQ(o.mLog.find("Alitbase"), std::string::npos);

  // With a shadow callback the replication manager is asked for.
  c.mName = "TORQ";
  c.mCb.mInitShadowFn = []() {};
  o = runChild(mDir, mKeys[0], c);
  EXPECT_TRUE(o.inOrder({"<BcmMain> : Alitbase backup with DBRM"})) << o.mLog;
  c.mCb = BcmCBList();

  // A refused priority is logged and printed; construction goes on.
  c.mPrio = sFailingPrio;
  o = runChild(mDir, mKeys[0], c);
  EXPECT_TRUE(o.inOrder({"<BcmMain> : uSetSchedPri(0, USCHED_SCHED_FIFO, -20) fail.", "<mInitWorld> : bkWorldInit() OK"}))
      << o.mLog;
  EXPECT_NE(o.mOut.find("uSetSchedPri(0, USCHED_SCHED_FIFO, -20) fail\n"), std::string::npos) << o.mOut;

  // A refused memory lock ends the process with -1 before any world.
  c.mLock = sFailingLock;
  o = runChild(mDir, mKeys[0], c);
  EXPECT_EQ(o.mStatus, 255);
  EXPECT_NE(o.mOut.find("mlockall(MCL_CURRENT |MCL_FUTURE) error (12:"), std::string::npos) << o.mOut;
  EXPECT_TRUE(o.inOrder({"<BcmMain> : mlockall(MCL_CURRENT |MCL_FUTURE) err(12:"})) << o.mLog;
  EXPECT_EQ(o.mLog.find("bkWorldInit"), std::string::npos);

  // TORQ_TEST_NO_RT=1 skips both with a CRIT line.
  c.mNoRt = true;
  o = runChild(mDir, mKeys[0], c);
  EXPECT_EQ(o.mStatus, 3);
  EXPECT_TRUE(o.inOrder({"<BcmMain> : TORQ_TEST_NO_RT=1", "<mInitWorld> : bkWorldInit() OK"})) << o.mLog;
  EXPECT_EQ(o.mLockCalls, 0);
  EXPECT_EQ(o.mPrioCalls, 0);
}

TEST_F(BcmMainInit, FailuresOfTheFirstPlatformSteps) {
  // The store alone: a block it does not know.
  {
    Site site(siteArgs({"--upto", "plsm"}));
    ASSERT_TRUE(site.until("site ready"));
    Child c;
    c.mName = "NOSUCH";
    Outcome o = runChild(mDir, mKeys[0], c);
    EXPECT_EQ(o.mStatus, 3);
    EXPECT_TRUE(o.inOrder({"<mInitComWare> : scfgGetBlkID(NOSUCH) fail. err(", "<BcmMain> : mInitComWare() fail"}))
        << o.mLog;
  }
  // Store and HA: the block is known, HA opens, the database parameters are
  // missing.
  {
    Site site(siteArgs({"--upto", "hamgr"}));
    ASSERT_TRUE(site.until("site ready"));
    Outcome o = runChild(mDir, mKeys[0], Child());
    EXPECT_EQ(o.mStatus, 3);
    EXPECT_TRUE(o.inOrder({"<mInitComWare> : MyIpcID(", "HostID[1] BlockID[7] InstID[0]) BlkName(TORQ) InstID(0)",
                           "<mInitComWare> : Scfg Library Init OK", "<mInitComWare> : Ha Library Init OK",
                           "<mInitComWare> : XDI_CONNECT() fail", "<BcmMain> : mInitComWare() fail"}))
        << o.mLog;
  }
}

}  // namespace
