// Construction of the process frame as a real process: one forked child per
// case (the frame is one per process and its singleton is never cleared),
// each against only the part of a site scripts/site booted that its failing
// step needs. The child logs to a file of its own; the parent reads the
// lines and the exit status. Memory lock and priority go through the test
// hook, recorded or failing on demand. Sites use the process address
// 127.0.0.10.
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
#include <thread>
#include <vector>

#include "BcmMain.h"
#include "BcmSiteTestUtil.h"
#include "BkCTCPTestUtil.h"
#include "CfgSHMMng.h"
#include "ULog.h"

namespace {

using bcmsite::ask;
using bcmsite::ldInService;
using bcmsite::Site;
using bcmsite::sippOptions;
using bcmsite::slurp;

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
  std::vector<xui32> mIds;  // registration, call, subscription, 3 dialogs, the application's first
  int mCreateShm = -1, mInitSawInvalid = -1;
  pid_t mPid = -1;           // a running child (mRun)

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


// Table ids the application's initialisation took, and what it saw of the
// frame then.
xi32 sAppTblId = 0;
int sInitSawInvalid = 0;
void sUserInit() {
  sAppTblId = BcmMain::sInstance->mAssignTblID();
  sInitSawInvalid = BcmMain::sInstance->mIsValid == uFalse ? 1 : 0;
}

struct Child {
  std::string mName = "TORQ";
  int (*mLock)(int) = sRecordingLock;
  Boolean (*mPrio)(xi32, uSchedAlgorithmType, xi32) = sRecordingPrio;
  bool mNoRt = false;
  BcmCBList mCb = BcmCBList();
  std::string mQzHome;  // empty: the site's
  bool mRun = false;    // a valid frame runs (the parent ends the child)
  xui32 mInst = 0;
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
    if (c.mNoRt) {
      setenv("TORQ_TEST_NO_RT", "1", 1);
    } else {
      unsetenv("TORQ_TEST_NO_RT");
    }
    setenv("QZ_HOME", (c.mQzHome.empty() ? dir + "/run/qz" : c.mQzHome).c_str(), 1);
    std::string name = c.mName;
    BcmCBList cb = c.mCb;
    BcmMain* bcm = new BcmMain(&name[0], c.mInst, &cb);
    {
      const SipCapaInfo& ci = bcm->mCapaInfo;
      std::ofstream r(rec);
      r << sLockCalls << " " << sPrioCalls << " " << std::hex << ci.mRegTableId[0] << " " << ci.mCallTableId[0] << " "
        << ci.mSubsTableId[0] << " " << ci.mDlgTableId[0] << " " << ci.mDlgTableId[1] << " " << ci.mDlgTableId[2]
        << " " << sAppTblId << std::dec << " " << static_cast<int>(ci.mCreateShm) << " " << sInitSawInvalid << "\n";
    }
    fflush(stdout);
    if (c.mRun && bcm->mIsValid == uTrue) {
      bcm->mRun();
      _exit(4);
    }
    _exit(bcm != nullptr && bcm->mIsValid == uTrue && BcmMain::sInstance == bcm ? 0 : 3);
  }
  Outcome o;
  if (c.mRun) {
    // Running: its record is written before the loop starts.
    for (int i = 0; i < 600 && slurp(rec).find('\n') == std::string::npos; ++i) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        o.mStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        pid = -1;
        break;
      }
      usleep(100000);
    }
    o.mPid = pid;
  } else {
    // Construction alone: killed when it has not ended within two minutes.
    const int st = testchild::end(pid, 0, 120000);
    if (pid > 0) o.mStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  o.mLog = slurp(logPath);
  o.mOut = slurp(outPath);
  std::istringstream r(slurp(rec));
  r >> o.mLockCalls >> o.mPrioCalls >> std::hex;
  for (int i = 0; i < 7; ++i) {
    xui32 v = 0;
    if (r >> v) o.mIds.push_back(v);
  }
  r >> std::dec >> o.mCreateShm >> o.mInitSawInvalid;
  return o;
}

class BcmMainInit : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/bcminitXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    const unsigned base = 0x5E000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8);
    for (unsigned i = 0; i < kKeys; ++i) mKeys[i] = static_cast<key_t>(base | i);
    const unsigned short port = bkt::freePortRange(16);
    auto p = [&](int i) { return std::to_string(port + i); };
    auto k = [&](int i) { return std::to_string(mKeys[i]); };
    mTopo = mDir + "/site.topo";
    std::ofstream(mTopo) << "host 1 @local subsys=1\n"
                            "subsys 1 CSCF blocks=1,2,7\n"
                            "block 1 ICSM maxinst=1 ports=" + p(0) + "\n"
                            "block 2 ICRD maxinst=1 ports=" + p(1) + "\n"
                            "block 7 TORQ maxinst=2 ports=" + p(3) + "," + p(15) + "\n"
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
  // The whole site of the process (see bcmsite::writeFullTopo).
  std::string fullTopo(const std::string& torqClusters = "", const std::string& more = "") {
    const std::string path = mDir + "/full" + std::to_string(++mTopoNum) + ".topo";
    bcmsite::writeFullTopo(path, mKeys, torqClusters, more);
    return path;
  }
  std::string rows(const std::string& text) {
    const std::string path = mDir + "/site" + std::to_string(++mTopoNum) + ".rows";
    std::ofstream(path) << text;
    return path;
  }
  std::vector<std::string> fullArgs(const std::string& topo, const std::vector<std::string>& more) {
    std::vector<std::string> a = {"-f", topo, "-k", std::to_string(mKeys[0]), "-d", mDir + "/run", "-b", BUILD_DIR};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  static constexpr unsigned kKeys = 14;  // 0 the store, the others the topology's
  int mTopoNum = 0;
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

const char kRows[] =
    "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=127.0.0.10 C_PORT=5060 C_TERM_PORT=5062 C_SYSTEM_DOMAIN=pcscf.ims.test\n"
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_annm_prefix C_VALUE=77\n";

// The failure table: each case its own child, each site only what the
// failing step needs; cases of one topology share a site.
TEST_F(BcmMainInit, EachFailingStepLogsItsLineThenTheConstructors) {
  const std::string rowsFile = rows(kRows);
  struct Case {
    const char* mWhat;
    std::vector<std::string> mLines;  // in this order
  };
  auto expectCase = [&](const Case& c, const Child& child) {
    SCOPED_TRACE(c.mWhat);
    Outcome o = runChild(mDir, mKeys[0], child);
    EXPECT_EQ(o.mStatus, 3);
    EXPECT_TRUE(o.inOrder(c.mLines)) << o.mLog;
  };
  const std::string topo = fullTopo();
  {
    // The whole site but its system-parameter loader, which the test runs
    // without built-in rows; and an OAM configuration without IF_TYPE.
    Site site(fullArgs(topo, {"--without", "cdh"}));
    ASSERT_TRUE(site.until("site ready"));
    const std::string bad = mDir + "/qzbad";
    ASSERT_EQ(system(("cp -r '" + mDir + "/run/qz' '" + bad + "' && sed -i '/IF_TYPE/d' '" + bad +
                      "/COMMON/config/OAM_CFG.ini'").c_str()),
              0);
    Child noIf;
    noIf.mQzHome = bad;
    expectCase({"OAM_CFG.ini without IF_TYPE",
                {"<mInitComWare> : Gss Library Init OK", "<mInitComWare> : ccOalInit(TORQ,0) fail",
                 "<BcmMain> : mInitComWare() fail"}},
               noIf);
    const std::string cdh = std::string(BUILD_DIR) + "/tools/cdh/cdh";
    {
      Site loader({"-k", std::to_string(mKeys[0]), "-r", "--bare", "-f",
                   rows("SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_annm_prefix C_VALUE=77\n")},
                  cdh);
      ASSERT_TRUE(loader.until("READY "));
      expectCase({"no LD row", {"<mInitCscfWare> : DH Library Init OK", "<mInitCscfWare> : cscfDHGetLDInfo(SysType_pcscf) fail",
                                "<BcmMain> : mInitCscfWare() fail"}},
                 Child());
    }
    {
      Site loader({"-k", std::to_string(mKeys[0]), "-r", "--bare", "-f",
                   rows("LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=127.0.0.10 C_PORT=5060 C_TERM_PORT=5062\n")},
                  cdh);
      ASSERT_TRUE(loader.until("READY "));
      expectCase({"no prefix", {"<mInitOpt> : new BcmOptMgr(10) OK", "<mUpdatePA> : cscfDHGetSystemInfo(systemInfoType_annm_prefix) fail",
                                "<mInitPA> : mUpdatePA() fail", "<BcmMain> : mInitPA() fail"}},
                 Child());
    }
  }
  // Topologies that differ in clusters or blocks.
  const std::string cscf = "1,2,6,7,8,9,10,11,12,13";
  struct TopoCase {
    Case mCase;
    std::string mFrom, mTo;  // replaced in the full topology
    std::string mMore;
    std::vector<std::string> mArgs;
  } topoCases[] = {
      {{"three TORQ clusters", {"<mInitClustInfo> : ClustNuM(3) over Max(2)", "<BcmMain> : mInitConfig() fail"}},
       "host 1 @local subsys=1,2\n", "host 1 @local subsys=1,2,3,4\n",
       "subsys 3 CSCF2 blocks=7\nsubsys 4 CSCF3 blocks=7\nvserver 3 vs-t2 1 subsys=3\nvserver 4 vs-t3 1 subsys=4\n"
       "vcluster 3 vc-t2 type=ACT_STBY vservers=3\nvcluster 4 vc-t3 type=ACT_STBY vservers=4\n",
       {}},
      {{"GAXL in no cluster", {"<mInitSldc> : GAXL have one more vclust(0).... Not implemented...",
                               "<BcmMain> : mInitSldc() fail"}},
       "subsys 2 SLD blocks=20,21\n", "subsys 2 SLD blocks=21\n", "", {"--without", "sld"}},
      {{"GAXL in two clusters", {"<mInitSldc> : GAXL have one more vclust(2).... Not implemented...",
                                 "<BcmMain> : mInitSldc() fail"}},
       "host 1 @local subsys=1,2\n", "host 1 @local subsys=1,2,3\n",
       "subsys 3 SLD2 blocks=20\nvserver 3 vs-sld2 1 subsys=3\nvcluster 3 vc-sld2 type=ACT_STBY vservers=3\n",
       {"--without", "sld"}},
      {{"no LCSH", {"<mInitEtc> : scfgGetBlkID(LCSH) fail. err(", "<BcmMain> : mInitExt() fail"}},
       "block 10 LCSH maxinst=1\n", "", "", {}},
      {{"no NRSH", {"LCSH IPC ID : ", "<mInitEtc> : scfgGetBlkID(NRSH) fail. err(", "<BcmMain> : mInitExt() fail"}},
       "block 8 NRSH maxinst=1 ports=", "block 8 NRSX maxinst=1 ports=", "", {}},
  };
  for (const TopoCase& t : topoCases) {
    std::string path = fullTopo("", t.mMore);
    std::string text = slurp(path);
    size_t at = text.find(t.mFrom);
    ASSERT_NE(at, std::string::npos) << t.mFrom;
    text.replace(at, t.mFrom.size(), t.mTo);
    if (t.mTo.empty()) {  // a removed block: its instance line too
      size_t inst = text.find("inst 1 10 0\n");
      if (inst != std::string::npos) text.erase(inst, 12);
      text.replace(text.find(cscf), cscf.size(), "1,2,6,7,8,9,11,12,13");
    }
    std::ofstream(path) << text;
    std::vector<std::string> args = {"--rows", rowsFile};
    args.insert(args.end(), t.mArgs.begin(), t.mArgs.end());
    Site site(fullArgs(path, args));
    ASSERT_TRUE(site.until("site ready")) << t.mCase.mWhat;
    expectCase(t.mCase, Child());
  }
}


TEST_F(BcmMainInit, HappyPathBuildsEveryStepAndRunAnnouncesTheProcess) {
  Site site(fullArgs(fullTopo(), {"--rows", rows(kRows), "--sip", "127.0.0.10:5060"}));
  ASSERT_TRUE(site.until("site ready"));
  Child c;
  c.mCb.mUserInitFn = sUserInit;
  c.mRun = true;
  Outcome o = runChild(mDir, mKeys[0], c);
  ASSERT_GT(o.mPid, 0) << o.mStatus << "\n" << o.mLog;
  // The running frame ends with the test, whatever fails below.
  struct Running {
    pid_t mPid;
    ~Running() { testchild::end(mPid, SIGKILL, 10000); }
  } running{o.mPid};
  // SIP tables 0 to 5 of block 7, the application's first id next.
  EXPECT_EQ(o.mIds, (std::vector<xui32>{0x07FF0000, 0x07FF0001, 0x07FF0002, 0x07FF0003, 0x07FF0004, 0x07FF0005,
                                        0x07FF0006}));
  EXPECT_EQ(o.mCreateShm, 1);
  EXPECT_EQ(o.mInitSawInvalid, 1);
  EXPECT_TRUE(o.inOrder({"<mInitComWare> : CommonWare Library Init OK", "<mInitCscfWare> : ccInitOvldShm() Init OK",
                         "<mInitCapaInfo> : CapaInfo....", "<mInitSldc> : Sldc Library Init OK",
                         "<mInitMime> : MimeEntity Library Init OK", "<mInitOpt> : new BcmOptMgr(10) OK",
                         "<mUpdatePA> : mAnnmPrefix[77000000]", "MY IPC ID : ", "LCSH IPC ID : ",
                         "NRSH IPC ID : choice(vir_clust_act) rdm(NotSpec) vclust(1) blk(8) inst(0)",
                         "RETRY AFTER = 120", "<BcmMain> end"}))
      << o.mLog;
  EXPECT_EQ(o.mLog.find("mUpdateGRUU"), std::string::npos);  // GRUU waits for a change notice

  // The store knows the release; the process completed its start-up and
  // keeps clearing the liveness stamp the manager counts up.
  const std::string run = mDir + "/run";
  EXPECT_EQ(ask(run, "plsm", "get 1.7.0 version"), "ok ORVEX_IMS_V1.3.0");
  EXPECT_EQ(ask(run, "plsm", "get 1.7.0 comp"), "ok 1");
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(ask(run, "plsm", "set 1.7.0 stamp 9"), "ok");
    std::string stamp = "ok 9";
    for (int i = 0; i < 100 && stamp == "ok 9"; ++i) {
      pollfd none = {-1, 0, 0};
      poll(&none, 0, 100);
      stamp = ask(run, "plsm", "get 1.7.0 stamp");
    }
    EXPECT_EQ(stamp, "ok 0");
  }

  // Instance 1 attaches what instance 0 created: it never creates.
  Child second;
  second.mInst = 1;
  Outcome o1 = runChild(mDir, mKeys[0], second);
  EXPECT_EQ(o1.mStatus, 0) << o1.mLog;
  EXPECT_EQ(o1.mCreateShm, 0);
}


TEST_F(BcmMainInit, TheApplicationEndsWithMinusOneWhenTheFrameIsInvalid) {
  setenv("TORQ_TEST_NO_RT", "1", 1);
  const std::string log = mDir + "/app.log";
  const std::string app = std::string(SITE_APP) + " -i 0 -k " + std::to_string(mKeys[0]) + " -l " + log;
  int st = system((app + " > '" + mDir + "/app.out' 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 255);
  EXPECT_EQ(slurp(mDir + "/app.out"), "invalid\n");
  EXPECT_NE(slurp(log).find("<main> : new BcmMain(TORQ:0) fail"), std::string::npos);
  st = system((std::string(SITE_APP) + " -i 0 > /dev/null 2>&1").c_str());
  EXPECT_EQ(WEXITSTATUS(st), 2);
}

// The application as a real process against one site: HA statuses from
// hamgr reach its callbacks, OPTIONS from sipp are answered from NRSH's
// verdict while the cluster is active and dropped while it is standby.
TEST_F(BcmMainInit, TheApplicationRunsAgainstASite) {
  const unsigned short sipPort = bkt::freePort();
  Site site(fullArgs(fullTopo(), {"--rows", rows(kRows), "--sip", "127.0.0.10:" + std::to_string(sipPort)}));
  ASSERT_TRUE(site.until("site ready"));
  const std::string run = mDir + "/run";
  setenv("TORQ_TEST_NO_RT", "1", 1);
  setenv("QZ_HOME", (run + "/qz").c_str(), 1);
  Site app({"-i", "0", "-k", std::to_string(mKeys[0]), "-l", mDir + "/app.log"}, SITE_APP, SIGKILL);
  ASSERT_TRUE(app.until("running", 120000)) << app.mSeen << slurp(mDir + "/app.log");
  ASSERT_TRUE(ldInService(mDir + "/app.log")) << slurp(mDir + "/app.log");
  EXPECT_NE(app.mSeen.find("init store=1\n"), std::string::npos) << app.mSeen;

  // The process registers with the HA manager after it started; an event
  // sent before that reaches nobody ("ok 0"): service events (only logged
  // by the frame) until one arrives.
  std::string sent = ask(run, "hamgr", "notify service connected");
  for (int i = 0; i < 100 && sent == "ok 0"; ++i) {
    pollfd none = {-1, 0, 0};
    poll(&none, 0, 100);
    sent = ask(run, "hamgr", "notify service connected");
  }
  ASSERT_EQ(sent, "ok 1");
  EXPECT_EQ(ask(run, "hamgr", "status 1 ACTIVE"), "ok 1");
  ASSERT_TRUE(app.until("sby2act vclust=1 cur=1", 60000)) << app.mSeen;
  EXPECT_TRUE(sippOptions(mDir, sipPort, 200)) << slurp(mDir + "/sipp.out");
  // NRSH's verdict decides: refused, the peer gets 503.
  EXPECT_EQ(ask(run, "nrsh0", "rule domsts mResult=0").rfind("ok", 0), 0u);
  EXPECT_TRUE(sippOptions(mDir, sipPort, 503)) << slurp(mDir + "/sipp.out");

  // Active to active calls nothing; to standby once; the OPTIONS then go
  // unanswered.
  EXPECT_EQ(ask(run, "hamgr", "status 1 ACT_ALONE"), "ok 1");
  EXPECT_EQ(ask(run, "hamgr", "status 1 STANDBY"), "ok 1");
  ASSERT_TRUE(app.until("act2sby vclust=1 cur=2", 60000)) << app.mSeen;
  EXPECT_EQ(app.mSeen.find("sby2act", app.mSeen.find("sby2act") + 1), std::string::npos) << app.mSeen;
  EXPECT_FALSE(sippOptions(mDir, sipPort, 503));
  EXPECT_FALSE(sippOptions(mDir, sipPort, 200));
  app.stop();

  // Restarted with shadow copies: the replication manager's link comes up
  // (the shadow callback), is closed by the manager and comes up again.
  setenv("BCM_SITE_APP_SHADOW", "1", 1);
  const std::string log2 = mDir + "/app2.log";
  Site shadowApp({"-i", "0", "-k", std::to_string(mKeys[0]), "-l", log2}, SITE_APP, SIGKILL);
  unsetenv("BCM_SITE_APP_SHADOW");
  ASSERT_TRUE(shadowApp.until("running", 120000)) << shadowApp.mSeen << slurp(log2);
  ASSERT_TRUE(shadowApp.until("shadow", 60000)) << shadowApp.mSeen;
  EXPECT_EQ(ask(run, "dbrm0", "close").rfind("ok", 0), 0u);
  EXPECT_TRUE(shadowApp.until("shadow", 60000)) << shadowApp.mSeen << slurp(log2);

  // A database status change from the monitor reaches the client.
  EXPECT_EQ(ask(run, "dbha0", "to 1 7 0").rfind("ok", 0), 0u);
  EXPECT_EQ(ask(run, "dbha0", "status 1 4 2").rfind("ok", 0), 0u);
  std::string text;
  for (int i = 0; i < 100 && text.find("<handleDbm> DB STATUS CHANGED: [") == std::string::npos; ++i) {
    pollfd none = {-1, 0, 0};
    poll(&none, 0, 100);
    text = slurp(log2);
  }
  EXPECT_NE(text.find("<handleDbm> DB STATUS CHANGED: ["), std::string::npos) << text;
}


// sipp as the media server on 127.0.0.30: answers the announcement INVITE
// with 200 and an SDP, takes the ACK and the INFO carrying the package of
// the failure code's announcement (answered 200), reports the start ("os")
// and the end ("oc") in INFOs of its own, then answers the BYE. A copy of
// the process's INFO (the same bytes: a retransmission) that comes after
// the media server's own INFO went out gets the 200 again; another INFO
// there fails the call. Its own INFOs are transactions, so that a copy of
// a 200 to the first is not taken for the answer to the second.
std::string mrfScenario(const std::string& dir) {
  // A 200 to the process's last request with these headers, then where the
  // call goes on ("" for the next element).
  const auto ok = [](const std::string& headers, const std::string& next) {
    return "<send" + (next.empty() ? std::string() : " next=\"" + next + "\"") + R"(><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
)" + headers + "Content-Length: 0\n\n]]></send>\n";
  };
  // The 200 to the process's INFO names the package it heard.
  const auto answer = [&](const std::string& next) { return ok("Subject: [$pkg]\n", next); };
  // Where the media server waits once its own INFO went out: a copy of the
  // process's INFO goes to wait + "Again", which answers it and comes back.
  const auto copyOfInfo = [](const std::string& wait) {
    return "<label id=\"" + wait + "\"/>\n<recv request=\"INFO\" optional=\"true\" next=\"" + wait +
           "Again\" test=\"infoAgain\"><action>" + R"(
  <ereg regexp=".*" search_in="msg" assign_to="copy"/>
  <strcmp assign_to="infoDiff" variable="info" variable2="copy"/>
  <test assign_to="infoAgain" variable="infoDiff" compare="equal" value="0"/>
  <strcmp assign_to="infoDiff" variable="info" variable2="copy" check_it="true"/>
</action></recv>
)";
  };
  // One of the media server's INFOs ("os" or "oc"), a transaction of its
  // own, and the wait for its 200.
  const auto report = [&](const std::string& what, int cseq, const std::string& wait) {
    return "<send retrans=\"500\" start_txn=\"" + what + "\">" + R"(<![CDATA[
INFO [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
[routes]
From: [$to];tag=[pid]SIPpTag01[call_number]
To: [$from]
Call-ID: [call_id]
CSeq: )" + std::to_string(cseq) + R"( INFO
Max-Forwards: 70
Contact: <sip:mrf@[local_ip]:[local_port]>
Content-Type: application/AUPkg
Content-Length: [len]

)" + what + "\n]]></send>\n" + copyOfInfo(wait) + "<recv response=\"200\" response_txn=\"" + what + "\"/>\n";
  };
  const std::string xml = dir + "/mrf.xml";
  std::ofstream out(xml);
  out << R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="mrf">
<recv request="INVITE" rrs="true">
  <action>
    <ereg regexp=".*" search_in="hdr" header="From:" assign_to="from"/>
    <ereg regexp=".*" search_in="hdr" header="To:" assign_to="to"/>
    <ereg regexp="sip:caller@ue.test" search_in="msg" check_it="true" assign_to="who"/>
  </action>
</recv>
<send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
[last_Record-Route:]
Contact: <sip:mrf@[local_ip]:[local_port]>
Subject: [$who]
Content-Type: application/sdp
Content-Length: [len]

v=0
o=mrf 1 1 IN IP4 [local_ip]
s=-
c=IN IP4 [local_ip]
t=0 0
m=audio 41000 RTP/AVP 0
]]></send>
<recv request="ACK"/>
<recv request="INFO">
  <action>
    <ereg regexp=".*" search_in="msg" assign_to="info"/>
    <ereg regexp="pa\(an=M8" search_in="body" check_it="true" assign_to="pkg"/>
  </action>
</recv>
)" << answer("") << report("os", 1, "starting") << report("oc", 2, "ending") << copyOfInfo("ended")
      << "<recv request=\"BYE\"/>\n" << ok("", "end");
  for (const char* wait : {"starting", "ending", "ended"})
    out << "<label id=\"" << wait << "Again\"/>\n" << answer(wait);
  out << "<label id=\"end\"/>\n</scenario>\n";
  return xml;
}

// Little-endian hex of a value's low `bytes` bytes, as the process reads
// its own bodies on this host.
std::string leHex(unsigned long long v, int bytes) {
  std::string out;
  char b[3];
  for (int i = 0; i < bytes; ++i, v >>= 8) {
    snprintf(b, sizeof(b), "%02X", static_cast<unsigned>(v & 0xFF));
    out += b;
  }
  return out;
}

// An announcement from play request to completion across processes: nrcm
// sends the play request for the served call, answers the routing
// question with the media server's address; sipp as the media server
// answers, hears the announcement's package, reports start and end; the
// process ends the leg and tells itself the operation completed normally.
TEST_F(BcmMainInit, AnAnnouncementRunsToCompletionWithSippAsMediaServer) {
  const unsigned short sipPort = bkt::freePort();
  const unsigned short mrfPort = bkt::freePort();
  const std::string paRows = std::string(kRows) +
                             "FAIL_CODE C_FAIL_CODE=FC_called_busy C_Q850_CAUSE=CS_USER_BUSY "
                             "C_SIP_STATUS_CODE=SC_486_Busy_Here C_ANNM_ID=BUSY\n"
                             "ANNM_CODE C_ANNM_ID=BUSY C_LANG_1=annmLangType_eng C_MRF_ANNM_ID=M8\n";
  Site site(fullArgs(fullTopo(), {"--rows", rows(paRows), "--sip", "127.0.0.10:" + std::to_string(sipPort)}));
  ASSERT_TRUE(site.until("site ready"));
  const std::string run = mDir + "/run";
  setenv("TORQ_TEST_NO_RT", "1", 1);
  setenv("QZ_HOME", (run + "/qz").c_str(), 1);
  setenv("BCM_SITE_APP_PA", "1", 1);
  Site app({"-i", "0", "-k", std::to_string(mKeys[0]), "-l", mDir + "/app.log"}, SITE_APP, SIGKILL);
  unsetenv("BCM_SITE_APP_PA");
  ASSERT_TRUE(app.until("running", 120000)) << app.mSeen << slurp(mDir + "/app.log");
  ASSERT_TRUE(ldInService(mDir + "/app.log")) << slurp(mDir + "/app.log");
  const size_t at = app.mSeen.find("call 0x");
  ASSERT_NE(at, std::string::npos) << app.mSeen;
  const std::string callHex = app.mSeen.substr(at + 5, 18);
  const unsigned long long callId = std::stoull(callHex, nullptr, 16);

  std::string sent = ask(run, "hamgr", "notify service connected");
  for (int i = 0; i < 100 && sent == "ok 0"; ++i) {
    pollfd none = {-1, 0, 0};
    poll(&none, 0, 100);
    sent = ask(run, "hamgr", "notify service connected");
  }
  ASSERT_EQ(sent, "ok 1");
  EXPECT_EQ(ask(run, "hamgr", "status 1 ACTIVE"), "ok 1");
  ASSERT_TRUE(app.until("sby2act vclust=1 cur=1", 60000)) << app.mSeen;

  // The media server waits for its INVITE before the request goes out.
  int sippRc = -1;
  const std::string sippCmd = "timeout 60 sipp -sf '" + mrfScenario(mDir) + "' -i 127.0.0.30 -p " +
                              std::to_string(mrfPort) + " -m 1 -nostdin -trace_err -trace_msg -message_file '" +
                              mDir + "/mrf.msg' -error_file '" + mDir + "/mrf.err' > '" + mDir + "/mrf.out' 2>&1";
  std::thread mrf([&] { sippRc = system(sippCmd.c_str()); });
  pollfd none = {-1, 0, 0};
  poll(&none, 0, 500);
  EXPECT_EQ(ask(run, "nrcm0", "rule tran route 127.0.0.30 " + std::to_string(mrfPort) + " mrf.test").rfind("ok", 0),
            0u);
  EXPECT_EQ(ask(run, "nrcm0", "to 1 7 0").rfind("ok", 0), 0u);
  const std::string body = leHex(callId, 8) + leHex(8 /* FC_called_busy */, 4) + leHex(0, 4) + std::string(32, '0');
  EXPECT_EQ(ask(run, "nrcm0", "raw 0x01950E26 " + body).rfind("ok", 0), 0u);

  const bool done = app.until("opercomplete", 60000);
  mrf.join();
  ASSERT_TRUE(done) << app.mSeen << slurp(mDir + "/mrf.out") << slurp(mDir + "/mrf.msg");
  EXPECT_NE(app.mSeen.find("sessestab call=" + callHex + " pa=0x"), std::string::npos) << app.mSeen;
  EXPECT_NE(app.mSeen.find(" sdp=v=0\n"), std::string::npos) << app.mSeen;
  const std::string last = app.mSeen.substr(app.mSeen.rfind("opercomplete"));
  EXPECT_EQ(last, "opercomplete call=" + callHex + " result=1\n") << app.mSeen;
  EXPECT_EQ(sippRc, 0) << slurp(mDir + "/mrf.out") << slurp(mDir + "/mrf.err") << slurp(mDir + "/mrf.msg");
}

// One MESSAGE from sipp on 127.0.0.20 to the distributor's address with
// the given Request-URI; true when it was answered with `code` within 4 s.
bool sippMessage(const std::string& dir, unsigned short port, const std::string& ruri, int code) {
  const std::string xml = dir + "/message.xml";
  std::ofstream(xml) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
                        "<scenario name=\"message\">\n"
                        "<send retrans=\"500\"><![CDATA[\n"
                        "MESSAGE " + ruri + " SIP/2.0\n"
                        "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
                        "Max-Forwards: 70\n"
                        "To: <" + ruri + ">\n"
                        "From: <sip:ue@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n"
                        "Call-ID: [call_id]\n"
                        "CSeq: 1 MESSAGE\n"
                        "Content-Type: text/plain\n"
                        "Content-Length: [len]\n\n"
                        "hello\n"
                        "]]></send>\n"
                        "<recv response=\"" + std::to_string(code) + "\" timeout=\"4000\"/>\n"
                        "</scenario>\n";
  const unsigned short own = bkt::freePort();
  const std::string cmd = "timeout 60 sipp -sf '" + xml + "' -i 127.0.0.20 -p " + std::to_string(own) +
                          " -m 1 -nostdin -trace_err -error_file '" + dir + "/sipp.err' 127.0.0.10:" +
                          std::to_string(port) + " > '" + dir + "/sipp.out' 2>&1";
  return system(cmd.c_str()) == 0;
}

// Routing keys the process gave the distributor decide where a request
// goes and what it carries: a request to the wildcard key arrives with the
// wildcard flag and the VDN, one to the plain key or to no key without
// them (each message overwrites what the previous one left).
TEST_F(BcmMainInit, RequestsToInsertedKeysArriveWithTheirWildcardFlagAndVdn) {
  const unsigned short sipPort = bkt::freePort();
  Site site(fullArgs(fullTopo(), {"--rows", rows(kRows), "--sip", "127.0.0.10:" + std::to_string(sipPort)}));
  ASSERT_TRUE(site.until("site ready"));
  const std::string run = mDir + "/run";
  setenv("TORQ_TEST_NO_RT", "1", 1);
  setenv("QZ_HOME", (run + "/qz").c_str(), 1);
  setenv("BCM_SITE_APP_KEYS", "1", 1);
  Site app({"-i", "0", "-k", std::to_string(mKeys[0]), "-l", mDir + "/app.log"}, SITE_APP, SIGKILL);
  unsetenv("BCM_SITE_APP_KEYS");
  ASSERT_TRUE(app.until("running", 120000)) << app.mSeen << slurp(mDir + "/app.log");
  ASSERT_TRUE(ldInService(mDir + "/app.log")) << slurp(mDir + "/app.log");
  std::string sent = ask(run, "hamgr", "notify service connected");
  for (int i = 0; i < 100 && sent == "ok 0"; ++i) {
    pollfd none = {-1, 0, 0};
    poll(&none, 0, 100);
    sent = ask(run, "hamgr", "notify service connected");
  }
  ASSERT_EQ(sent, "ok 1");
  EXPECT_EQ(ask(run, "hamgr", "status 1 ACTIVE"), "ok 1");
  ASSERT_TRUE(app.until("keys ok=1", 60000)) << app.mSeen << slurp(mDir + "/app.log");

  // The application owns no transaction user: each MESSAGE gets 500 after
  // its select line.
  struct Case {
    const char* mUri;
    const char* mLine;
  } cases[] = {{"sip:!.*!@keys.test", "sldext wcard=1 vdn=vdn.site.test"},
               {"sip:plain@keys.test", "sldext wcard=0 vdn="},
               {"sip:!.*!@keys.test", "sldext wcard=1 vdn=vdn.site.test"},
               {"sip:nobody@keys.test", "sldext wcard=0 vdn="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mUri);
    EXPECT_TRUE(sippMessage(mDir, sipPort, c.mUri, 500)) << slurp(mDir + "/sipp.out");
    ASSERT_TRUE(app.until("select MESSAGE", 10000)) << app.mSeen;
    ASSERT_TRUE(app.until("sldext", 10000)) << app.mSeen;
    const std::string last = app.mSeen.substr(app.mSeen.rfind("sldext"));
    EXPECT_EQ(last, std::string(c.mLine) + "\n") << app.mSeen;
  }
}

}  // namespace
