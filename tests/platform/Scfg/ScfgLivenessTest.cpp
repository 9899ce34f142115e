// Liveness of a block instance against the plsm stand-in: a forked child is
// the instance (its own event world, the framework's start-up sequence, the
// stamp timer on the 100 ms wheel); this process plays the operator through
// the stand-in's commands and reads the child's log afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "BkTTm.h"
#include "BkWorld.h"
#include "Scfg.h"
#include "ScfgTestUtil.h"

using scfgtest::Keys;
using scfgtest::nowMs;
using scfgtest::Plsm;
using scfgtest::TempDir;

namespace {

constexpr xui32 kChildLev = L_FILE | L_WARN | L_MIN | L_MAJ | L_CRIT | L_DEB2;
constexpr xui32 kChildMask = APP | LIBNCFG;

std::string topo(const std::string& interval) {
  std::string t =
      "host 3 @local\n"
      "block 7 TORQ maxinst=3 maxstamp=10\n"
      "inst 3 7 0 sts=NORM\n"
      "inst 3 7 1 sts=NORM\n";
  if (!interval.empty()) t += "param PLSM_TIMESTAMP_INTV " + interval + "\n";
  return t;
}

Boolean* g_running = nullptr;
void stopWorld(BkWorld*, BkSensorTimer*) { *g_running = uFalse; }

// The instance: the framework's start-up sequence, then its event loop for
// runMs. Exit code 0 on success, else the step that failed.
int instanceMain(const std::string& logPath, int runMs) {
  snprintf(g_destFile, sizeof(g_destFile), "%s", logPath.c_str());
  g_logLev = kChildLev;
  g_procMask = kChildMask;
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  static char arg0[] = "TORQ";
  static char* argv[] = {arg0, nullptr};
  BkWorld* w = nullptr;
  if (bkWorldInit(bkWorld_Select, 1, argv, opt, &w) != bkRtn_SUCCESS) return 2;
  if (scfgOpen() != scfgRtnSucc) return 3;
  xBlockID bid = 0;
  if (scfgGetBlkID("TORQ", &bid) != scfgRtnSucc) return 4;
  IpcID id;
  if (scfgGetMyIpcID("TORQ", 0, &id) != scfgRtnSucc) return 5;
  if (scfgStartTimestamp(w, id) != scfgRtnSucc) return 6;
  if (scfgPutVersion(id, "ORVEX_IMS_V1.3.0", "Apr  9 202117:13:42") != scfgRtnSucc) return 7;
  if (bkWorldGetRunningFlag(w, &g_running) != bkRtn_SUCCESS) return 8;
  BkSensorTimerOpt stop;
  bkSensorTimerOptSetDefault(&stop);
  stop.mHandleTimer = stopWorld;
  stop.mInitial = static_cast<xui32>(runMs);
  stop.mReload = static_cast<xui32>(runMs);
  BkSensorTimer* sensor = nullptr;
  if (bkWorldRegister(w, &stop, &sensor) != bkRtn_SUCCESS) return 9;
  gettimeofday(&w->eventTime, nullptr);
  bkSensorTimerEnable(sensor);
  if (bkWorldRun(w) != bkRtn_SUCCESS) return 10;
  return 0;
}

class Instance {
 public:
  ~Instance() { wait(); }
  void start(const std::string& logPath, int runMs) {
    mPid = fork();
    if (mPid == 0) _exit(instanceMain(logPath, runMs));
  }
  // Exit code of the instance (-1 when it did not end normally).
  int wait() {
    if (mPid <= 0) return mCode;
    int st = 0;
    waitpid(mPid, &st, 0);
    mPid = -1;
    mCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return mCode;
  }

 private:
  pid_t mPid = -1;
  int mCode = -1;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ScfgLiveness : public ::testing::Test {
 protected:
  void startSite(const std::string& interval, int runMs) {
    mLog = mDir.file("instance.log");
    mDir.file("instance.log.old");
    ASSERT_TRUE(mPlsm.start(mDir.write("site.topo", topo(interval)), mKeys.plsm()));
    mInst.start(mLog, runMs);
  }
  // Milliseconds until `field` of 3.7.0 reads `want`, or -1 after limitMs.
  long long waitFor(const std::string& field, const std::string& want, long long limitMs) {
    long long t0 = nowMs();
    while (nowMs() - t0 <= limitMs) {
      if (mPlsm.cmd("get 3.7.0 " + field) == "ok " + want) return nowMs() - t0;
      usleep(5000);
    }
    return -1;
  }
  std::string log() { return readFile(mLog); }

  Keys mKeys;
  TempDir mDir;
  Plsm mPlsm;
  Instance mInst;
  std::string mLog;
};

TEST_F(ScfgLiveness, FrameworkSequenceThenRenewalsEverySecondByDefault) {
  startSite("", 3600);
  ASSERT_GE(waitFor("comp", "1", 5000), 0) << "start-up completion never reached the record";
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 loglevel"), "ok 0x" + [] {
    char b[16];
    snprintf(b, sizeof(b), "%08x", kChildLev);
    return std::string(b);
  }());
  ASSERT_GE(waitFor("version", "ORVEX_IMS_V1.3.0", 2000), 0);
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 time"), "ok Apr  9 202117:13:42");
  // Three stamps put up by the manager, each taken back to 0 by the next
  // renewal: within an interval plus a tick, and one interval apart.
  long long at[3];
  for (long long& t : at) {
    ASSERT_EQ(mPlsm.cmd("set 3.7.0 stamp 50"), "ok");
    long long waited = waitFor("stamp", "0", 2500);
    ASSERT_GE(waited, 0) << "stamp not renewed";
    EXPECT_LE(waited, 1000 + 100 + 200);
    t = nowMs();
  }
  EXPECT_NEAR(at[1] - at[0], 1000, 250);
  EXPECT_NEAR(at[2] - at[1], 1000, 250);
  EXPECT_EQ(mPlsm.cmd("get 3.7.1 comp"), "ok 0");  // another instance's record is not touched
  EXPECT_EQ(mInst.wait(), 0);
  std::string l = log();
  EXPECT_NE(l.find("[WARN][scfgGetSysParamValue] param(PLSM_TIMESTAMP_INTV) not exist"), std::string::npos);
  EXPECT_NE(l.find("[WARN][scfgStartTimestamp]get system paramter[PLSM_TIMESTAMP_INTV] Fail"), std::string::npos);
  EXPECT_NE(l.find("[WARN][scfgStartTimestamp]set def blk timestamp intv(1)"), std::string::npos);
  EXPECT_NE(l.find("[DUMP][scfgStartTimestamp]scfgStartTimestamp : IpcID[HostID[3] BlockID[7] InstID[0]] tmID["),
            std::string::npos);
  EXPECT_NE(l.find("] interval[1000]"), std::string::npos);
  EXPECT_NE(l.find("[VERSION] ORVEX_IMS_V1.3.0 Apr  9 202117:13:42"), std::string::npos);
  EXPECT_NE(l.find("[DUMP][scfgSetBlkTimestamp] HostID[3] BlockID[7] InstID[0] timestamp OK"), std::string::npos);
}

TEST_F(ScfgLiveness, IntervalParameterCountsWholeSeconds) {
  startSite("5", 6200);
  ASSERT_GE(waitFor("comp", "1", 5000), 0);
  long long t0 = nowMs();
  ASSERT_EQ(mPlsm.cmd("set 3.7.0 stamp 50"), "ok");
  long long waited = waitFor("stamp", "0", 6500);
  ASSERT_GE(waited, 0);
  long long sinceStart = nowMs() - t0;
  EXPECT_GE(sinceStart, 4500);  // not renewed at the default interval
  EXPECT_LE(sinceStart, 5000 + 100 + 300);
  EXPECT_EQ(mInst.wait(), 0);
  EXPECT_NE(log().find("] interval[5000]"), std::string::npos);
  EXPECT_EQ(log().find("set def blk timestamp intv"), std::string::npos);
}

// Values that are not a usable number of seconds fall back to one second.
TEST_F(ScfgLiveness, UnusableIntervalsFallBackToTheDefault) {
  for (const char* v : {"0", "abc", "-5", "99999999999", "4294968"}) {
    SCOPED_TRACE(v);
    Keys keys;
    TempDir dir;
    Plsm plsm;
    std::string logPath = dir.file("i.log");
    dir.file("i.log.old");
    ASSERT_TRUE(plsm.start(dir.write("s.topo", topo(v)), keys.plsm()));
    Instance inst;
    inst.start(logPath, 200);
    EXPECT_EQ(inst.wait(), 0);
    std::string l = readFile(logPath);
    EXPECT_NE(l.find("[WARN][scfgStartTimestamp]get system paramter[PLSM_TIMESTAMP_INTV] Fail"), std::string::npos);
    EXPECT_NE(l.find("[WARN][scfgStartTimestamp]set def blk timestamp intv(1)"), std::string::npos);
    EXPECT_NE(l.find("] interval[1000]"), std::string::npos);
  }
  // Digits followed by other text are read up to the text.
  Keys keys;
  TempDir dir;
  Plsm plsm;
  std::string logPath = dir.file("i.log");
  dir.file("i.log.old");
  ASSERT_TRUE(plsm.start(dir.write("s.topo", topo("  3sec")), keys.plsm()));
  Instance inst;
  inst.start(logPath, 200);
  EXPECT_EQ(inst.wait(), 0);
  EXPECT_NE(readFile(logPath).find("] interval[3000]"), std::string::npos);
}

TEST_F(ScfgLiveness, OperatorLogSettingsAreTakenOverLevelFirst) {
  startSite("1", 3000);
  ASSERT_GE(waitFor("comp", "1", 5000), 0);
  const xui32 newLev = L_FILE | L_MAJ | L_CRIT | L_DEB2;
  const xui32 newMask = APP | LIBNCFG | LIBBK;
  char cmd[64];
  snprintf(cmd, sizeof(cmd), "set 3.7.0 loglevel 0x%x", newLev);
  ASSERT_EQ(mPlsm.cmd(cmd), "ok");
  snprintf(cmd, sizeof(cmd), "set 3.7.0 logmask 0x%x", newMask);
  ASSERT_EQ(mPlsm.cmd(cmd), "ok");
  usleep(1600 * 1000);
  char want[32];
  snprintf(want, sizeof(want), "ok 0x%08x", newLev);
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 loglevel"), want);  // the record stays the authority
  EXPECT_EQ(mInst.wait(), 0);
  std::string l = log();
  char line[96];
  snprintf(line, sizeof(line), "[LOG] level change (0x%08x) => (0x%08x)", kChildLev, newLev);
  EXPECT_NE(l.find(line), std::string::npos) << l;
  snprintf(line, sizeof(line), "[LOG] mask change (0x%08x) => (0x%08x)", kChildMask, newMask);
  EXPECT_NE(l.find(line), std::string::npos);
  EXPECT_EQ(l.find("[DUMP][scfgStartTimestamp]"), l.rfind("[DUMP][scfgStartTimestamp]"));
}

TEST_F(ScfgLiveness, ClearedStartupFlagAndRemovedRecordAreRecovered) {
  startSite("1", 4200);
  ASSERT_GE(waitFor("comp", "1", 5000), 0);
  ASSERT_EQ(mPlsm.cmd("set 3.7.0 comp 0"), "ok");
  ASSERT_GE(waitFor("comp", "1", 1500), 0);
  ASSERT_EQ(mPlsm.cmd("del 3.7.0"), "ok");
  usleep(1300 * 1000);  // at least one renewal finds no record
  ASSERT_EQ(mPlsm.cmd("add 3.7.0"), "ok");
  ASSERT_EQ(mPlsm.cmd("set 3.7.0 stamp 50"), "ok");
  EXPECT_GE(waitFor("stamp", "0", 1500), 0);
  EXPECT_GE(waitFor("comp", "1", 100), 0);
  EXPECT_EQ(mInst.wait(), 0);
  std::string l = log();
  EXPECT_NE(l.find("[DUMP][scfgSetBlkTimestamp] HostID[3] BlockID[7] InstID[0] complete \n"), std::string::npos);
  EXPECT_NE(l.find("[WARN][scfgSetBlkTimestamp] invalid ipcID HostID[3] BlockID[7] InstID[0]"), std::string::npos);
  EXPECT_NE(l.find("scfgSetBlkTimestamp Fail. IpcID[HostID[3] BlockID[7] InstID[0]] err[5:NOT_EXIST]"),
            std::string::npos);
}

// The instance renews as fast as it can while the manager changes the status
// in another process: no change of the manager's is ever put back.
TEST_F(ScfgLiveness, StatusChangesOfTheManagerAreNeverReverted) {
  ASSERT_TRUE(mPlsm.start(mDir.write("site.topo", topo("1")), mKeys.plsm()));
  pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    g_logLev = 0;
    if (scfgOpen() != scfgRtnSucc) _exit(2);
    long long end = nowMs() + 1500;
    int n = 0;
    while (nowMs() < end) {
      if (scfgSetBlkTimestamp(ipcIDMake(3, 7, 0), uFalse) != scfgRtnSucc) _exit(3);
      ++n;
    }
    _exit(n > 100 ? 0 : 4);
  }
  int reverted = 0, rounds = 0;
  long long end = nowMs() + 1200;
  while (nowMs() < end) {
    int v = 1 + rounds % 4;
    ASSERT_EQ(mPlsm.cmd("set 3.7.0 sts " + std::to_string(v)), "ok");
    for (int k = 0; k < 3; ++k)
      if (mPlsm.cmd("get 3.7.0 sts") != "ok " + std::to_string(v)) reverted++;
    ++rounds;
  }
  int st = 0;
  ASSERT_EQ(waitpid(kid, &st, 0), kid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_GT(rounds, 50);
  EXPECT_EQ(reverted, 0);
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 comp"), "ok 1");
}

TEST_F(ScfgLiveness, NoRecordNoTimer) {
  ASSERT_TRUE(mPlsm.start(mDir.write("site.topo", "host 3 @local\nblock 7 TORQ\n"), mKeys.plsm()));
  std::string logPath = mDir.file("i.log");
  mDir.file("i.log.old");
  pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    snprintf(g_destFile, sizeof(g_destFile), "%s", logPath.c_str());
    g_logLev = kChildLev;
    g_procMask = kChildMask;
    BkWorldOpt opt;
    bkWorldOptSetDefault(bkWorld_Select, &opt);
    opt.mIsUseSignalHandler = uFalse;
    static char arg0[] = "TORQ";
    static char* argv[] = {arg0, nullptr};
    BkWorld* w = nullptr;
    if (bkWorldInit(bkWorld_Select, 1, argv, opt, &w) != bkRtn_SUCCESS) _exit(2);
    if (scfgOpen() != scfgRtnSucc) _exit(3);
    IpcID id;
    if (scfgGetMyIpcID("TORQ", 0, &id) != scfgRtnNotExist) _exit(4);
    if (scfgStartTimestamp(w, ipcIDMake(3, 7, 0)) != scfgRtnNotExist) _exit(5);
    _exit(g_BkTTmWorld == nullptr ? 0 : 6);  // no timing wheel was made
  }
  int st = 0;
  ASSERT_EQ(waitpid(kid, &st, 0), kid);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  std::string l = readFile(logPath);
  EXPECT_NE(l.find("[ERR][scfgStartTimestamp]scfgStartTimestamp : startup complete fail. IpcID[HostID[3] "
                   "BlockID[7] InstID[0]]. Err[5:NOT_EXIST]"),
            std::string::npos);
}

}  // namespace
