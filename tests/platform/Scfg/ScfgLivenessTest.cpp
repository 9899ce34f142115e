// Liveness of a block instance against the plsm stand-in: a forked child is
// the instance (its own event world, the framework's start-up sequence, the
// stamp timer on the 100 ms wheel); this process plays the operator through
// the stand-in's commands and reads the child's log afterwards.
//
// The instance runs until the test closes its end of a socket pair, so a
// slow test never finds it gone. Intervals are not measured on the wall
// clock, where a loaded machine delays the instance and the test by any
// amount: the test takes the stamp timer's wheel over and turns it itself,
// so that an interval is a count of 100 ms ticks. Where the instance's own
// world turns the wheel, only bounds that load cannot break are checked.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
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
// Longest wait for anything the instance or the stand-in does: a bound for
// a failing case, never a measure of speed.
constexpr int kWaitMs = 20000;
// A child that still runs this long after its start ends itself: a test
// that got stuck must not leave it running.
constexpr xui32 kSafetyMs = 120000;

std::string topo(const std::string& interval) {
  std::string t =
      "host 3 @local\n"
      "block 7 TORQ maxinst=3 maxstamp=10\n"
      "inst 3 7 0 sts=NORM\n"
      "inst 3 7 1 sts=NORM\n";
  if (!interval.empty()) t += "param PLSM_TIMESTAMP_INTV " + interval + "\n";
  return t;
}

// What the instance's world needs to serve the test's commands.
struct InstanceCtl {
  int mSock = -1;
  BkWorld* mWorld = nullptr;
  Boolean* mRunning = nullptr;
  BkTTmEntity* mWheel = nullptr;  // the 100 ms root wheel, once the test turns it
  bool mLimitHit = false;
};

// The world stops ticking the 100 ms wheel: from now on only 't' does.
bool takeOverWheel(InstanceCtl* c) {
  BkMTmEntity* set = nullptr;
  if (bkWorldGetMTmEntity(c->mWorld, &set) != bkRtn_SUCCESS || set == nullptr) return false;
  BkTTmEntity* root = set->mTTmEnt100Msec;
  if (root == nullptr || bkSensorTimerDisable(root->mSensorTimer) != bkRtn_SUCCESS) return false;
  c->mWheel = root;
  return true;
}

// The test's commands, one byte each, each answered with one byte once done
// ('k', or 'e' when it could not be done): 'd' takes the wheel over, 't' is
// one unit tick of it. The end of the stream (the test closed its end, or
// ended) stops the world.
void onCommand(BkWorld*, BkSensorRdFd* sensor) {
  InstanceCtl* c = static_cast<InstanceCtl*>(sensor->mUserPtr);
  char buf[64];
  ssize_t n = recv(c->mSock, buf, sizeof(buf), 0);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    *c->mRunning = uFalse;
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    char answer = 'e';
    if (buf[i] == 'd' && takeOverWheel(c)) answer = 'k';
    if (buf[i] == 't' && c->mWheel != nullptr) {
      c->mWheel->mUnitTickHandle();
      answer = 'k';
    }
    if (send(c->mSock, &answer, 1, MSG_NOSIGNAL) != 1) *c->mRunning = uFalse;
  }
}

void onSafetyLimit(BkWorld*, BkSensorTimer* sensor) {
  InstanceCtl* c = static_cast<InstanceCtl*>(sensor->mUserPtr);
  c->mLimitHit = true;
  *c->mRunning = uFalse;
}

// The instance: the framework's start-up sequence, then its event loop,
// serving the commands on sock until the test ends it. Exit code 0 when the
// test ended it, else the step that failed (12: the safety limit).
int instanceMain(const std::string& logPath, int sock) {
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
  static InstanceCtl ctl;  // this child's only
  ctl.mSock = sock;
  ctl.mWorld = w;
  if (bkWorldGetRunningFlag(w, &ctl.mRunning) != bkRtn_SUCCESS) return 8;
  BkSensorRdFdOpt cmd;
  bkSensorRdFdOptSetDefault(&cmd);
  cmd.mHandleRdFd = onCommand;
  cmd.mFd = sock;
  cmd.mUserPtr = &ctl;
  BkSensorRdFd* cmdSensor = nullptr;
  if (bkWorldRegister(w, &cmd, &cmdSensor) != bkRtn_SUCCESS) return 9;
  BkSensorTimerOpt limit;
  bkSensorTimerOptSetDefault(&limit);
  limit.mHandleTimer = onSafetyLimit;
  limit.mInitial = kSafetyMs;
  limit.mReload = kSafetyMs;
  limit.mUserPtr = &ctl;
  BkSensorTimer* limitSensor = nullptr;
  if (bkWorldRegister(w, &limit, &limitSensor) != bkRtn_SUCCESS) return 10;
  if (bkWorldRun(w) != bkRtn_SUCCESS) return 11;
  return ctl.mLimitHit ? 12 : 0;
}

// A forked child with one end of a socket pair. Closing the test's end is
// the child's sign to finish; end() does that and reaps the child, which is
// killed when it has not ended within kWaitMs. The destructor ends it
// whatever the case did.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { end(); }

  // Runs body(its end of the pair) in the child, whose exit code it gives.
  bool start(const std::function<int(int)>& body) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    fflush(nullptr);
    mPid = fork();
    if (mPid == 0) {
      close(sv[0]);
      _exit(body(sv[1]));
    }
    close(sv[1]);
    if (mPid < 0) {
      close(sv[0]);
      return false;
    }
    mSock = sv[0];
    return true;
  }

  // The instance of instanceMain, logging to logPath.
  bool startInstance(const std::string& logPath) {
    return start([logPath](int sock) { return instanceMain(logPath, sock); });
  }

  // One command to the instance; true once it answered that it was done.
  bool command(char c) {
    if (mSock < 0 || send(mSock, &c, 1, MSG_NOSIGNAL) != 1) return false;
    pollfd p = {mSock, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, kWaitMs)) < 0 && errno == EINTR) {
    }
    char answer = 0;
    return ready == 1 && recv(mSock, &answer, 1, 0) == 1 && answer == 'k';
  }
  // The test turns the stamp timer's wheel from now on. Answered only by
  // the world's loop, so also a sign that the start-up sequence is done.
  bool takeOver() { return command('d'); }
  // n unit ticks of the wheel taken over, each done before the next.
  bool tick(int n = 1) {
    for (int i = 0; i < n; ++i)
      if (!command('t')) return false;
    return true;
  }

  // Ends the child: its exit code, -1 when it did not end normally.
  int end() {
    if (mSock >= 0) close(mSock);
    mSock = -1;
    if (mPid > 0) {
      const int st = testchild::end(mPid, 0, kWaitMs);
      mCode = st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      mPid = -1;
    }
    return mCode;
  }

 private:
  pid_t mPid = -1;
  int mSock = -1;
  int mCode = -1;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Polls `field` of 3.7.0 through the stand-in until it reads `want`; false
// after kWaitMs. An upper bound only, generous enough for any load.
bool waitFor(Plsm& plsm, const std::string& field, const std::string& want) {
  const long long end = nowMs() + kWaitMs;
  for (;;) {
    if (plsm.cmd("get 3.7.0 " + field) == "ok " + want) return true;
    if (nowMs() > end) return false;
    poll(nullptr, 0, 5);
  }
}

// Unit ticks of the wheel taken over until `field` of 3.7.0 reads `want`,
// read after each tick: their number, -1 when not within limit.
int ticksUntil(Plsm& plsm, Child& inst, const std::string& field, const std::string& want, int limit) {
  for (int n = 1; n <= limit; ++n) {
    if (!inst.tick()) return -1;
    if (plsm.cmd("get 3.7.0 " + field) == "ok " + want) return n;
  }
  return -1;
}

// The manager puts the stamp of 3.7.0 up; the unit ticks until a renewal
// takes it back to 0 (-1 when none within limit). Right after a renewal,
// the next one is a whole interval of ticks away. Where the timer stands is
// unknown when the test takes the wheel over; its next renewal is at most
// an interval and a tick away (a timer of n ticks runs at the (n + 1)th
// tick after it was set, as the first one processes the slot it was set
// in), so that many ticks find it.
int ticksToRenewal(Plsm& plsm, Child& inst, int limit) {
  if (plsm.cmd("set 3.7.0 stamp 50") != "ok") return -1;
  return ticksUntil(plsm, inst, "stamp", "0", limit);
}

class ScfgLiveness : public ::testing::Test {
 protected:
  // The stand-in with the site's topology, then the instance.
  void startPlsm(const std::string& interval) {
    mLog = mDir.file("instance.log");
    mDir.file("instance.log.old");
    ASSERT_TRUE(mPlsm.start(mDir.write("site.topo", topo(interval)), mKeys.plsm()));
  }
  void startSite(const std::string& interval) {
    ASSERT_NO_FATAL_FAILURE(startPlsm(interval));
    ASSERT_TRUE(mInst.startInstance(mLog));
  }
  std::string log() { return readFile(mLog); }

  Keys mKeys;
  TempDir mDir;
  Plsm mPlsm;
  Child mInst;
  std::string mLog;
};

TEST_F(ScfgLiveness, FrameworkSequenceThenRenewalsEverySecondByDefault) {
  ASSERT_NO_FATAL_FAILURE(startPlsm(""));
  // A stamp the manager put up before the instance started: the first one
  // its renewals take back.
  ASSERT_EQ(mPlsm.cmd("set 3.7.0 stamp 50"), "ok");
  const long long t0 = nowMs();
  ASSERT_TRUE(mInst.startInstance(mLog));
  ASSERT_TRUE(waitFor(mPlsm, "comp", "1")) << "start-up completion never reached the record";
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 loglevel"), "ok 0x" + [] {
    char b[16];
    snprintf(b, sizeof(b), "%08x", kChildLev);
    return std::string(b);
  }());
  ASSERT_TRUE(waitFor(mPlsm, "version", "ORVEX_IMS_V1.3.0"));
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 time"), "ok Apr  9 202117:13:42");

  // Left to its own world, the instance renews the stamp again and again:
  // three stamps put up by the manager, each taken back to 0. How soon is
  // bounded from below by the start alone, never by an earlier observation
  // (seen late on a loaded machine, it would shift the phase): renewal j is
  // the timer's j-th expiry, 10 * j ticks of the 100 ms wheel after it was
  // set (run at the tick after that); the world runs a tick never before it
  // is due (a late one is caught up, never moved forward), and the first was
  // due after the world was made, after t0. So renewal j is at least j
  // seconds after t0, whatever the load. The m-th stamp seen back at 0 is
  // renewal m or a later one, as each stamp went up only once the renewal
  // before had been seen. The slack of one tick covers the world's wall
  // clock against the test's monotonic one and the rounding to milliseconds.
  // Load can only delay the renewals, which the generous waits allow for.
  for (int m = 1; m <= 3; ++m) {
    ASSERT_TRUE(waitFor(mPlsm, "stamp", "0")) << "stamp not renewed, round " << m;
    EXPECT_GE(nowMs() - t0, m * 1000LL - 100) << "renewal " << m << " came before its second";
    ASSERT_EQ(mPlsm.cmd("set 3.7.0 stamp 50"), "ok");
  }

  // The interval itself, on the wheel turned by the test: found at a
  // renewal, the timer renews again after exactly 10 ticks, each time.
  ASSERT_TRUE(mInst.takeOver());
  ASSERT_GT(ticksToRenewal(mPlsm, mInst, 11), 0) << "no renewal within an interval";
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ticksToRenewal(mPlsm, mInst, 30), 10) << "interval " << k;
  EXPECT_EQ(mPlsm.cmd("get 3.7.1 comp"), "ok 0");  // another instance's record is not touched
  EXPECT_EQ(mInst.end(), 0);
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
  ASSERT_NO_FATAL_FAILURE(startSite("5"));
  ASSERT_TRUE(mInst.takeOver());
  ASSERT_GT(ticksToRenewal(mPlsm, mInst, 51), 0) << "no renewal within an interval";
  // 50 ticks of 100 ms from one renewal to the next: none at the one-second
  // default's 10.
  EXPECT_EQ(ticksToRenewal(mPlsm, mInst, 60), 50);
  EXPECT_EQ(mInst.end(), 0);
  std::string l = log();
  EXPECT_NE(l.find("] interval[5000]"), std::string::npos);
  EXPECT_EQ(l.find("set def blk timestamp intv"), std::string::npos);
}

// Values that are not a usable number of seconds fall back to one second;
// digits followed by other text are read up to the text.
TEST_F(ScfgLiveness, UnusableIntervalsFallBackToTheDefault) {
  struct Case {
    const char* mValue;
    int mTicks;  // of 100 ms between renewals
    bool mFallBack;
  };
  for (const Case& c : {Case{"0", 10, true}, Case{"abc", 10, true}, Case{"-5", 10, true},
                        Case{"99999999999", 10, true}, Case{"4294968", 10, true}, Case{"  3sec", 30, false}}) {
    SCOPED_TRACE(c.mValue);
    Keys keys;
    TempDir dir;
    Plsm plsm;
    std::string logPath = dir.file("i.log");
    dir.file("i.log.old");
    ASSERT_TRUE(plsm.start(dir.write("s.topo", topo(c.mValue)), keys.plsm()));
    Child inst;
    ASSERT_TRUE(inst.startInstance(logPath));
    ASSERT_TRUE(inst.takeOver());
    ASSERT_GT(ticksToRenewal(plsm, inst, c.mTicks + 1), 0) << "no renewal within an interval";
    EXPECT_EQ(ticksToRenewal(plsm, inst, 60), c.mTicks);
    EXPECT_EQ(inst.end(), 0);
    std::string l = readFile(logPath);
    const bool fellBack = l.find("[WARN][scfgStartTimestamp]set def blk timestamp intv(1)") != std::string::npos;
    EXPECT_EQ(fellBack, c.mFallBack);
    EXPECT_EQ(l.find("[WARN][scfgStartTimestamp]get system paramter[PLSM_TIMESTAMP_INTV] Fail") != std::string::npos,
              c.mFallBack);
    EXPECT_NE(l.find("] interval[" + std::to_string(c.mTicks * 100) + "]"), std::string::npos);
  }
}

TEST_F(ScfgLiveness, OperatorLogSettingsAreTakenOverLevelFirst) {
  ASSERT_NO_FATAL_FAILURE(startSite("1"));
  ASSERT_TRUE(mInst.takeOver());
  const xui32 newLev = L_FILE | L_MAJ | L_CRIT | L_DEB2;
  const xui32 newMask = APP | LIBNCFG | LIBBK;
  char cmd[64];
  snprintf(cmd, sizeof(cmd), "set 3.7.0 loglevel 0x%x", newLev);
  ASSERT_EQ(mPlsm.cmd(cmd), "ok");
  snprintf(cmd, sizeof(cmd), "set 3.7.0 logmask 0x%x", newMask);
  ASSERT_EQ(mPlsm.cmd(cmd), "ok");
  // A renewal after the change, and one more that finds nothing to change.
  ASSERT_GT(ticksToRenewal(mPlsm, mInst, 11), 0);
  ASSERT_EQ(ticksToRenewal(mPlsm, mInst, 10), 10);
  char want[32];
  snprintf(want, sizeof(want), "ok 0x%08x", newLev);
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 loglevel"), want);  // the record stays the authority
  EXPECT_EQ(mInst.end(), 0);
  std::string l = log();
  char line[96];
  snprintf(line, sizeof(line), "[LOG] level change (0x%08x) => (0x%08x)", kChildLev, newLev);
  EXPECT_NE(l.find(line), std::string::npos) << l;
  snprintf(line, sizeof(line), "[LOG] mask change (0x%08x) => (0x%08x)", kChildMask, newMask);
  EXPECT_NE(l.find(line), std::string::npos);
  EXPECT_LT(l.find("[LOG] level change"), l.find("[LOG] mask change"));
  EXPECT_EQ(l.find("[LOG] level change"), l.rfind("[LOG] level change"));
  EXPECT_EQ(l.find("[LOG] mask change"), l.rfind("[LOG] mask change"));
  EXPECT_EQ(l.find("[DUMP][scfgStartTimestamp]"), l.rfind("[DUMP][scfgStartTimestamp]"));
}

TEST_F(ScfgLiveness, ClearedStartupFlagAndRemovedRecordAreRecovered) {
  ASSERT_NO_FATAL_FAILURE(startSite("1"));
  ASSERT_TRUE(mInst.takeOver());
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 comp"), "ok 1");
  ASSERT_EQ(mPlsm.cmd("set 3.7.0 comp 0"), "ok");
  ASSERT_GT(ticksUntil(mPlsm, mInst, "comp", "1", 11), 0) << "the next renewal did not set the flag again";
  ASSERT_EQ(mPlsm.cmd("del 3.7.0"), "ok");
  ASSERT_TRUE(mInst.tick(10));  // a whole interval: one renewal finds no record
  ASSERT_EQ(mPlsm.cmd("add 3.7.0"), "ok");
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 comp"), "ok 0");
  EXPECT_GT(ticksToRenewal(mPlsm, mInst, 11), 0);
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 comp"), "ok 1");
  EXPECT_EQ(mInst.end(), 0);
  std::string l = log();
  EXPECT_NE(l.find("[DUMP][scfgSetBlkTimestamp] HostID[3] BlockID[7] InstID[0] complete \n"), std::string::npos);
  EXPECT_NE(l.find("[WARN][scfgSetBlkTimestamp] invalid ipcID HostID[3] BlockID[7] InstID[0]"), std::string::npos);
  EXPECT_NE(l.find("scfgSetBlkTimestamp Fail. IpcID[HostID[3] BlockID[7] InstID[0]] err[5:NOT_EXIST]"),
            std::string::npos);
}

// The instance renews as fast as it can while the manager changes the status
// in another process: no change of the manager's is ever put back. Each
// round waits for a renewal after the change (the stamp put up with it is
// taken back), so renewals and changes interleave however the two processes
// are scheduled; rounds are counted, not timed.
TEST_F(ScfgLiveness, StatusChangesOfTheManagerAreNeverReverted) {
  ASSERT_NO_FATAL_FAILURE(startPlsm("1"));
  Child kid;
  ASSERT_TRUE(kid.start([](int sock) {
    g_logLev = 0;
    if (scfgOpen() != scfgRtnSucc) return 2;
    const long long limit = nowMs() + kSafetyMs;
    for (;;) {
      if (scfgSetBlkTimestamp(ipcIDMake(3, 7, 0), uFalse) != scfgRtnSucc) return 3;
      pollfd p = {sock, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) return 0;  // the test closed its end
      if (nowMs() > limit) return 4;
    }
  }));
  int reverted = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string v = std::to_string(1 + round % 4);
    ASSERT_EQ(mPlsm.cmd("set 3.7.0 sts " + v), "ok");
    ASSERT_EQ(mPlsm.cmd("set 3.7.0 stamp 1"), "ok");
    ASSERT_TRUE(waitFor(mPlsm, "stamp", "0")) << "no renewal in round " << round;
    for (int k = 0; k < 3; ++k)
      if (mPlsm.cmd("get 3.7.0 sts") != "ok " + v) reverted++;
  }
  EXPECT_EQ(kid.end(), 0);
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
