// World options, construction, sensors and their registration.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "BkTestLog.h"
#include "BkTestWorld.h"
#include "BkUtil.h"

namespace {
void noopTimer(BkWorld*, BkSensorTimer*) {}
void noopRd(BkWorld*, BkSensorRdFd*) {}
void noopWr(BkWorld*, BkSensorWrFd*) {}
void noopSig(BkWorld*, BkSensorSig*) {}

long tvMs(const timeval& t) { return t.tv_sec * 1000L + t.tv_usec / 1000; }
}  // namespace

// Checks the defaults each option setter writes, and that the setters refuse unknown world types
// and null pointers with distinct return codes and log lines.
TEST(BkWorldOpt, Defaults) {
  BkWorldOpt o;
  ASSERT_EQ(bkWorldOptSetDefault(bkWorld_Select, &o), bkRtn_SUCCESS);
  EXPECT_EQ(o.mIsUseSignalHandler, uTrue);
  EXPECT_EQ(o.mMaxEleNum0, 256u);
  EXPECT_EQ(o.mGrowNum0, 10u);
  EXPECT_EQ(o.mMaxEleNum1, 256u);
  EXPECT_EQ(o.mGrowNum1, 10u);
  EXPECT_EQ(o.mDispatchNum, 100u);
  EXPECT_EQ(o.mIsUseStFdHandler, uFalse);
  EXPECT_EQ(o.mIsDisplaySelTime, uFalse);
  // A select world leaves the poll descriptor bound at 0; the loop below shows that the poll and
  // devpoll defaults set it to 256 and keep the same dispatch count.
  EXPECT_EQ(o.mMaxPollFdVal, 0);
  EXPECT_EQ(o.mPollFdEvtFn, nullptr);
  for (BkWorldType t : {bkWorld_Poll, bkWorld_DevPoll}) {
    BkWorldOpt p;
    ASSERT_EQ(bkWorldOptSetDefault(t, &p), bkRtn_SUCCESS);
    EXPECT_EQ(p.mMaxPollFdVal, 256);
    EXPECT_EQ(p.mDispatchNum, 100u);
  }
  BkTestLog log;
  BkWorldOpt untouched, copy;  // both filled alike, holes included (a copy need not carry them)
  // Both structs get the same byte pattern, so the byte compare after the refused calls shows the
  // setter wrote nothing into the struct, padding included.
  memset(&untouched, 0x3C, sizeof(untouched));
  memset(&copy, 0x3C, sizeof(copy));
  // Types 0 and 4 are both outside the accepted set and both return BADVAL; only type 4's log line
  // is asserted.
  EXPECT_EQ(bkWorldOptSetDefault(static_cast<BkWorldType>(0), &untouched), bkRtn_BADVAL);
  EXPECT_EQ(bkWorldOptSetDefault(static_cast<BkWorldType>(4), &untouched), bkRtn_BADVAL);
  EXPECT_EQ(memcmp(&untouched, &copy, sizeof(copy)), 0);
  EXPECT_TRUE(log.has("bkWorldOptSetDefault : unknown type[4]"));
  EXPECT_EQ(bkWorldOptSetDefault(bkWorld_Select, nullptr), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkWorldOptSetDefault : null input"));

  // Timer defaults: a 100 ms initial delay, a 100 ms reload, repeat count 0, a 3000 ms minimum
  // guard and a guard count of 3.
  BkSensorTimerOpt t;
  ASSERT_EQ(bkSensorTimerOptSetDefault(&t), bkRtn_SUCCESS);
  EXPECT_EQ(t.mHandleTimer, nullptr);
  EXPECT_EQ(t.mInitial, 100u);
  EXPECT_EQ(t.mReload, 100u);
  EXPECT_EQ(t.mRepeatNum, 0u);
  EXPECT_EQ(t.mMinGuardTime, 3000u);
  EXPECT_EQ(t.mGuardNum, 3u);
  BkSensorRdFdOpt r;
  ASSERT_EQ(bkSensorRdFdOptSetDefault(&r), bkRtn_SUCCESS);
  EXPECT_EQ(r.mFd, -1);
  EXPECT_EQ(r.mPri, 1);
  EXPECT_EQ(r.mHandleCleanRdFd, nullptr);
  BkSensorWrFdOpt w;
  ASSERT_EQ(bkSensorWrFdOptSetDefault(&w), bkRtn_SUCCESS);
  EXPECT_EQ(w.mFd, -1);
  EXPECT_EQ(w.mPri, 1);
  BkSensorSigOpt s;
  ASSERT_EQ(bkSensorSigOptSetDefault(&s), bkRtn_SUCCESS);
  EXPECT_EQ(s.mSig, 0);
  EXPECT_EQ(s.mHandleSig, nullptr);
  // Every sensor option setter returns BADARG on null; only two of the four log lines are
  // asserted.
  EXPECT_EQ(bkSensorTimerOptSetDefault(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkSensorRdFdOptSetDefault(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkSensorWrFdOptSetDefault(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkSensorSigOptSetDefault(nullptr), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkSensorTimerOptSetDefault : null input"));
  EXPECT_TRUE(log.has("bkSensorSigOptSetDefault : null input"));
}

// Runs in a child process because it resets and then sets the process-wide g_World and changes the
// SIGHUP disposition; neither may leak into other tests.
TEST(BkWorldInit, ConstructionAndProcessWorld) {
  EXPECT_EQ(bkTestInChild([] {
              g_World = nullptr;  // this child starts without a process world
              BkTestLog log;
              BkWorldOpt o;
              bkWorldOptSetDefault(bkWorld_Select, &o);
              o.mIsUseSignalHandler = uFalse;
              o.mMaxEleNum1 = 50;
              char a0[] = "sbin/proc";
              char* argv[] = {a0, nullptr};
              BkWorld* w = nullptr;
              // An argc of 0 is refused with BADARG before anything is built, and the out pointer
              // must stay null.
              if (bkWorldInit(bkWorld_Select, 0, argv, o, &w) != bkRtn_BADARG || w) return 1;
              if (!log.has("bkWorldInit : invalid input (0, ")) return 2;
              // An empty program name makes construction fail, and that failed first world must
              // not become the process world (checked on the next lines).
              char empty[] = "";
              char* argvEmpty[] = {empty, nullptr};
              if (bkWorldInit(bkWorld_Select, 1, argvEmpty, o, &w) != bkRtn_BADARG) return 3;
              if (!log.has("bkWorldInit : new BkWorld() Fail")) return 4;
              if (g_World != nullptr) return 5;
              if (bkWorldInit(bkWorld_Select, 1, argv, o, &w) != bkRtn_SUCCESS) return 6;
              if (g_World != w || w->mType != bkWorld_Select || w->world != w) return 7;
              // progName keeps only the last path component of argv[0], so "sbin/proc" gives
              // "proc".
              if (std::string(w->progName) != "proc") return 8;
              char cwd[256];
              if (getcwd(cwd, sizeof(cwd)) == nullptr) return 9;
              // A relative argv[0] is resolved against the working directory, while the absolute
              // one used later is stored as it is.
              if (std::string(w->mStackTrace->mExecutableFileName) != std::string(cwd) + "/sbin/proc")
                return 10;
              // No descriptors are registered yet, so both max-fd markers start at -1.
              if (w->running != uTrue || w->sRdFdMaxFd != -1 || w->sWrFdMaxFd != -1) return 11;
              // The fd-to-sensor map has 2048 entries for each of the two priorities, and every
              // entry starts at -1, meaning no read sensor.
              if (w->sFd2RdArrayIdxArrayMaxNum != 2048) return 12;
              for (int p = 0; p < 2; ++p)
                for (int i = 0; i < 2048; ++i)
                  if (w->sFd2RdArrayIdxArray[p][i] != -1) return 13;
              // A select world with mIsUseStFdHandler off builds neither of the checked St arrays
              // nor either poll-side sensor.
              if (w->sStEnFdArray[0] || w->sStDiFdArray[1] || w->sSensorDevPoll || w->sSensorPoll)
                return 14;
              // Priority-1 read and write arrays take mMaxEleNum1 (50 here); the priority-0 read
              // array and the priority-1 write-enable list keep 256, the priority-0 size.
              if (w->sRdFdArray[1]->mMaxEleNum != 50 || w->sWrFdArray[1]->mMaxEleNum != 50) return 15;
              if (w->sRdFdArray[0]->mMaxEleNum != 256 || w->sWrFdEnableArray[1]->mMaxEleNum != 256)
                return 16;
              // The signal array is built with 65 slots and a step of 10, following neither size
              // option.
              if (w->sSigArray->mMaxEleNum != 65 || w->sSigArray->mGrowNum != 10) return 17;
              if (w->sDispatchNum != 100 || w->sInvNum != 0 || w->sStEnFdMaxFd != 0) return 18;
              if (!log.has("bkWorldInit : type[Select] OK")) return 19;
              // The event time is the one logged at init.
              timeval et;
              if (bkWorldGetEventTime(w, &et) != bkRtn_SUCCESS) return 20;
              char tbuf[32];
              // The event time is formatted the same way as the init log line, so a matching
              // string shows the stored and logged times agree.
              bkUtilGetTimeStr(tbuf, &et, uFalse);
              if (!log.has(std::string("init eventTime(") + tbuf + ")")) return 21;
              // A second world does not replace the process world.
              char a1[] = "/usr/bin/proc";
              char* argv2[] = {a1, nullptr};
              BkWorld* w2 = nullptr;
              // SIGHUP at its default action first, whatever this process
              // was started with (nohup ignores it).
              signal(SIGHUP, SIG_DFL);
              // Signal handling is turned on for the second world to show that a world other than
              // the process world still installs no handler.
              o.mIsUseSignalHandler = uTrue;
              if (bkWorldInit(bkWorld_Select, 1, argv2, o, &w2) != bkRtn_SUCCESS) return 22;
              if (g_World != w || w2 == w) return 23;
              if (std::string(w2->mStackTrace->mExecutableFileName) != "/usr/bin/proc") return 24;
              // It installed no signal policy: SIGHUP still has its default action.
              struct sigaction sa;
              sigaction(SIGHUP, nullptr, &sa);
              if (sa.sa_handler != SIG_DFL) return 25;
              // The poll and epoll back ends, and unknown types.
              o.mMaxPollFdVal = 256;
              // mMaxPollFdVal is set because the select defaults leave it at 0; each poll back end
              // must then create its own poll sensor.
              if (bkWorldInit(bkWorld_Poll, 1, argv2, o, &w2) != bkRtn_SUCCESS || w2->sSensorPoll == nullptr)
                return 26;
              if (bkWorldInit(bkWorld_DevPoll, 1, argv2, o, &w2) != bkRtn_SUCCESS ||
                  w2->sSensorDevPoll == nullptr)
                return 27;
              if (bkWorldInit(static_cast<BkWorldType>(9), 1, argv2, o, &w2) != bkRtn_BADVAL) return 28;
              if (!log.has("bkWorldInit : unknown type[9]")) return 29;
              // Neither the extra worlds nor the failed one with type 9 replaced the first world
              // as the process world.
              if (g_World != w) return 30;
              return 0;
            }),
            0);
}

// Even when the very first world fails on an unknown type, g_World and the out pointer both stay
// null.
TEST(BkWorldInit, FailedFirstWorldLeavesNoProcessWorld) {
  EXPECT_EQ(bkTestInChild([] {
              g_World = nullptr;
              BkWorldOpt o;
              bkWorldOptSetDefault(bkWorld_DevPoll, &o);
              o.mIsUseSignalHandler = uFalse;
              char a0[] = "/bin/x";
              char* argv[] = {a0, nullptr};
              BkWorld* w = nullptr;
              if (bkWorldInit(static_cast<BkWorldType>(7), 1, argv, o, &w) != bkRtn_BADVAL) return 1;
              return g_World == nullptr && w == nullptr ? 0 : 2;
            }),
            0);
}

TEST(BkWorldInit, HoldReleaseAndNullInputs) {
  BkWorld* w = bkTestNewWorld();
  ASSERT_NE(w, nullptr);
  BkTestLog log;
  sigset_t before;
  // Saves the caller's mask so the test can check that release restores exactly it.
  sigprocmask(SIG_SETMASK, nullptr, &before);
  // Release without an earlier hold is a state error, not a no-op.
  EXPECT_EQ(bkWorldReleaseSignals(w), bkRtn_BADSTATE);
  EXPECT_TRUE(log.has("bkWorldReleaseSignals : does not have holdSignal()"));
  EXPECT_EQ(bkWorldHoldSignals(w), bkRtn_SUCCESS);
  sigset_t held;
  sigprocmask(SIG_SETMASK, nullptr, &held);
  // Holding blocks these eight signals; SIGTERM is left as it was, as the next check shows.
  for (int sig : {SIGHUP, SIGINT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGCHLD, SIGIO})
    EXPECT_EQ(sigismember(&held, sig), 1) << sig;
  EXPECT_EQ(sigismember(&held, SIGTERM), sigismember(&before, SIGTERM));
  // Holds do not nest: a second hold is refused with BADSTATE.
  EXPECT_EQ(bkWorldHoldSignals(w), bkRtn_BADSTATE);
  EXPECT_TRUE(log.has("bkWorldHoldSignals : already holding signal"));
  EXPECT_EQ(bkWorldReleaseSignals(w), bkRtn_SUCCESS);
  sigset_t after;
  sigprocmask(SIG_SETMASK, nullptr, &after);
  // After release, every signal from 1 to 31 matches the saved mask bit for bit.
  for (int sig = 1; sig < 32; ++sig) EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig));
  EXPECT_EQ(bkWorldHoldSignals(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkWorldReleaseSignals(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkWorldGetEventTime(nullptr, nullptr), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkWorldGetEventTime : null input[(nil),(nil)]"));
  EXPECT_EQ(bkWorldCleanUp(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkWorldRun(nullptr), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkWorldRun : invalid input"));
  Boolean* running = nullptr;
  // The call hands out the address of the world's own running field, not a separate flag.
  EXPECT_EQ(bkWorldGetRunningFlag(w, &running), bkRtn_SUCCESS);
  EXPECT_EQ(running, &w->running);
}

TEST(BkWorldTimer, RegistrationDefaultsAndChanges) {
  BkWorld* w = bkTestMainWorld();
  BkSensorTimerOpt o;
  bkSensorTimerOptSetDefault(&o);
  o.mHandleTimer = noopTimer;
  o.mUserPtr = &o;
  BkSensorTimer* t = nullptr;
  ASSERT_EQ(bkWorldRegister(w, &o, &t), bkRtn_SUCCESS);
  EXPECT_EQ(t->mWorld, w);
  // The first expiry lies one initial period, 100 ms, after the process world's event time.
  EXPECT_EQ(tvMs(t->mNextTo) - tvMs(g_World->eventTime), 100);
  // At the defaults the guard time is 3 s plus 100000 µs, that is 3100 ms.
  EXPECT_EQ(t->mGuardTimeVal.tv_sec, 3);
  EXPECT_EQ(t->mGuardTimeVal.tv_usec, 100000);
  EXPECT_EQ(t->mEnabled, 1);
  EXPECT_EQ(t->mRemainNum, 0u);
  void* up = nullptr;
  EXPECT_EQ(bkSensorTimerGetUserPtr(t, &up), bkRtn_SUCCESS);
  EXPECT_EQ(up, &o);
  BkTestLog log;
  // Period changes: 0 refused, guard raised only when it falls below guardNum periods.
  EXPECT_EQ(bkSensorTimerChangeReload(t, 0), bkRtn_BADARG);
  EXPECT_EQ(t->mReload, 100u);
  // 3 × 500 = 1500 stays under the 3000 ms minimum, so the guard minimum stays 3000 and the guard
  // time stays at 3 s.
  EXPECT_EQ(bkSensorTimerChangeReload(t, 500), bkRtn_SUCCESS);
  EXPECT_EQ(t->mMinGuardTime, 3000u);
  EXPECT_EQ(t->mGuardTimeVal.tv_sec, 3);
  // 3 × 2000 = 6000 exceeds 3000, so the minimum rises to 6000, the guard becomes exactly 6 s, and
  // the next expiry moves to 2000 ms after the event time.
  EXPECT_EQ(bkSensorTimerChangeReload(t, 2000), bkRtn_SUCCESS);
  EXPECT_EQ(t->mMinGuardTime, 6000u);
  EXPECT_EQ(t->mGuardTimeVal.tv_sec, 6);
  EXPECT_EQ(t->mGuardTimeVal.tv_usec, 0);
  EXPECT_EQ(tvMs(t->mNextTo) - tvMs(w->eventTime), 2000);
  EXPECT_EQ(bkSensorTimerChangeReload(t, 1), bkRtn_SUCCESS);  // select world: 1 ms stays
  EXPECT_EQ(t->mReload, 1u);
  xui32 reload = 0;
  EXPECT_EQ(bkSensorTimerGetReload(t, &reload), bkRtn_SUCCESS);
  EXPECT_EQ(reload, 1u);
  // Disable keeps the slot; enable re-arms one period from the event time.
  EXPECT_EQ(bkSensorTimerDisable(t), bkRtn_SUCCESS);
  EXPECT_EQ(t->mEnabled, 0);
  // The reload can be changed while the timer is disabled.
  EXPECT_EQ(bkSensorTimerChangeReload(t, 300), bkRtn_SUCCESS);
  // Shifting the event time 10 s ahead shows that enable re-arms from the current event time: the
  // expiry is the shifted time plus 300 ms. The shift is undone afterwards so later checks see the
  // real time.
  w->eventTime.tv_sec += 10;
  EXPECT_EQ(bkSensorTimerEnable(t), bkRtn_SUCCESS);
  EXPECT_EQ(t->mEnabled, 1);
  EXPECT_EQ(tvMs(t->mNextTo) - tvMs(w->eventTime), 300);
  w->eventTime.tv_sec -= 10;
  EXPECT_EQ(bkSensorTimerEnable(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkSensorTimerDisable(nullptr), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkSensorTimerDisable invalid input((nil))"));
  // Unregistering twice: the second is only logged.
  xui32 id = t->mId;
  EXPECT_EQ(bkWorldUnregister(w, t), bkRtn_SUCCESS);
  // The second unregister still returns SUCCESS; only the log shows the slot was already empty.
  EXPECT_EQ(bkWorldUnregister(w, t), bkRtn_SUCCESS);
  char line[96];
  snprintf(line, sizeof(line), "sUnregister err(mArray[%u] is not used)", id);
  EXPECT_TRUE(log.has(line)) << log.text();
  EXPECT_EQ(bkWorldUnregister(w, static_cast<BkSensorTimer*>(nullptr)), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkWorldUnregister : invalid input ("));
  EXPECT_EQ(bkWorldRegister(w, &o, static_cast<BkSensorTimer**>(nullptr)), bkRtn_BADARG);
  // A fresh slot's timer made before any world existed must not need one.
  BkSensorTimer fresh;
  EXPECT_EQ(fresh.mId, BK_SENSOR_NO_ID);
  EXPECT_EQ(fresh.mInitial, 100u);
}

TEST(BkWorldTimer, ArrayGrowthKeepsHandlesAndStepZeroRefuses) {
  BkWorld* w = bkTestNewWorld();
  BkSensorTimerOpt o;
  bkSensorTimerOptSetDefault(&o);
  std::vector<BkSensorTimer*> handles;
  // 257 registrations are one past the initial 256 slots, so one growth step of 10 makes 266.
  for (int i = 0; i < 257; ++i) {
    BkSensorTimer* t = nullptr;
    o.mUserPtr = reinterpret_cast<void*>(static_cast<intptr_t>(i + 1));
    ASSERT_EQ(bkWorldRegister(w, &o, &t), bkRtn_SUCCESS);
    handles.push_back(t);
  }
  EXPECT_EQ(w->sTimerArray->mMaxEleNum, 266u);
  // Ids follow registration order 0..256, and each handle still holds its own user pointer after
  // growth.
  for (int i = 0; i < 257; ++i) {
    EXPECT_EQ(handles[i]->mUserPtr, reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
    EXPECT_EQ(handles[i]->mId, static_cast<xui32>(i));
  }
  // The lowest free slot is reused: same handle address.
  BkSensorTimer* old = handles[5];
  ASSERT_EQ(bkWorldUnregister(w, old), bkRtn_SUCCESS);
  BkSensorTimer* again = nullptr;
  ASSERT_EQ(bkWorldRegister(w, &o, &again), bkRtn_SUCCESS);
  EXPECT_EQ(again, old);

  // A second world with room for 4 timers and a growth step of 0.
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  opt.mMaxEleNum0 = 4;
  opt.mGrowNum0 = 0;
  BkWorld* small = bkTestNewWorld(&opt);
  BkTestLog log;
  BkSensorTimer* t = nullptr;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(bkWorldRegister(small, &o, &t), bkRtn_SUCCESS);
  t = nullptr;
  // The fifth timer is refused with RLIMIT and the out pointer stays null, because the lowest free
  // id equals the capacity and the step is 0.
  EXPECT_EQ(bkWorldRegister(small, &o, &t), bkRtn_RLIMIT);
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(log.has("ERROR:BkSensorTimer[0,0] sRegister err(mMinEmptyId(4)==mMaxEleNum(4) but "
                      "mGrowNum(0))"));
  EXPECT_TRUE(log.has("bkWorldRegister : register fail"));
}

TEST(BkWorldFd, ReadSensorMapAndRefusals) {
  BkWorld* w = bkTestNewWorld();
  BkTestPipe p;
  BkSensorRdFdOpt o;
  bkSensorRdFdOptSetDefault(&o);
  o.mHandleRdFd = noopRd;
  // A read sensor on the pipe's read end at priority 0.
  o.mFd = p.rd;
  o.mPri = 0;
  BkSensorRdFd* r = nullptr;
  ASSERT_EQ(bkWorldRegister(w, &o, &r), bkRtn_SUCCESS);
  // Row 0 (the priority) at index fd holds the sensor's id; registering also sets the fd bit,
  // counts one held entry and raises the max fd to this fd.
  EXPECT_EQ(w->sFd2RdArrayIdxArray[0][p.rd], static_cast<xi32>(r->mId));
  EXPECT_EQ(w->sFd2RdArrayIdxArrayHoldNum[0], 1u);
  EXPECT_TRUE(FD_ISSET(p.rd, &w->sRdFdBits));
  EXPECT_EQ(w->sRdFdMaxFd, p.rd);
  xi32 fd = -5;
  EXPECT_EQ(bkSensorRdFdGetFd(r, &fd), bkRtn_SUCCESS);
  EXPECT_EQ(fd, p.rd);
  // Disable marks a rebuild; the map entry stays.
  EXPECT_EQ(bkSensorRdFdDisable(r), bkRtn_SUCCESS);
  EXPECT_EQ(w->sRdFdRedoFds, uTrue);
  EXPECT_EQ(w->sFd2RdArrayIdxArray[0][p.rd], static_cast<xi32>(r->mId));
  // Builds a select request while a rebuild is pending; the disabled descriptor must be missing
  // from the read set.
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  timeval tout = {1000000, 999999};
  w->sMakeSelectRequest(&rd, &wr, &ex, &tout, uTrue);
  EXPECT_FALSE(FD_ISSET(p.rd, &rd));
  // Enabling sets the descriptor's bit again.
  EXPECT_EQ(bkSensorRdFdEnable(r), bkRtn_SUCCESS);
  EXPECT_TRUE(FD_ISSET(p.rd, &w->sRdFdBits));
  // Unregistering resets the map entry to -1 and the count to 0 and flags a rebuild, but leaves
  // the descriptor open.
  ASSERT_EQ(bkWorldUnregister(w, r), bkRtn_SUCCESS);
  EXPECT_EQ(w->sFd2RdArrayIdxArray[0][p.rd], -1);
  EXPECT_EQ(w->sFd2RdArrayIdxArrayHoldNum[0], 0u);
  EXPECT_EQ(w->sRdFdRedoFds, uTrue);
  EXPECT_GE(fcntl(p.rd, F_GETFD), 0);  // still open

  BkTestLog log;
  EXPECT_EQ(bkWorldRegister(w, &o, static_cast<BkSensorRdFd**>(nullptr)), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkWorldRegister : invalid input("));
  // Descriptors a select world cannot hold, and priorities it has no arrays for.
  o.mFd = -1;
  // Both -1 and 1024 fall outside the select range 0..1023 and get RLIMIT.
  EXPECT_EQ(bkWorldRegister(w, &o, &r), bkRtn_RLIMIT);
  EXPECT_TRUE(log.has("<BkWorld::sRegisterRd> fd(-1) out of range(0..1023)"));
  o.mFd = 1024;
  EXPECT_EQ(bkWorldRegister(w, &o, &r), bkRtn_RLIMIT);
  o.mFd = p.rd;
  // Only priorities 0 and 1 have arrays, so priority 2 is refused.
  o.mPri = 2;
  EXPECT_EQ(bkWorldRegister(w, &o, &r), bkRtn_RLIMIT);
  EXPECT_TRUE(log.has("<BkWorld::sRegisterRd> invalid pri(2)"));
  // None of the refused registrations left a sensor in either priority array.
  EXPECT_EQ(w->sRdFdArray[0]->mHoldNum + w->sRdFdArray[1]->mHoldNum, 0u);
  BkSensorWrFdOpt wo;
  bkSensorWrFdOptSetDefault(&wo);
  BkSensorWrFd* ws = nullptr;
  // Write sensors follow the same rules: the default fd -1 is refused, a priority of 7 is refused,
  // and the priority-1 write array stays empty.
  EXPECT_EQ(bkWorldRegister(w, &wo, &ws), bkRtn_RLIMIT);  // fd -1
  wo.mFd = p.wr;
  wo.mPri = 7;
  EXPECT_EQ(bkWorldRegister(w, &wo, &ws), bkRtn_RLIMIT);
  EXPECT_EQ(w->sWrFdArray[1]->mHoldNum, 0u);
}

TEST(BkWorldFd, DescriptorAboveSelectRangeRefused) {
  // A real descriptor 1500: raise the soft limit in a child and dup onto it.
  EXPECT_EQ(bkTestInChild([] {
              rlimit rl;
              getrlimit(RLIMIT_NOFILE, &rl);
              // If the hard limit is below 1600, the child returns 0 and checks nothing.
              if (rl.rlim_max < 1600) return 0;  // cannot be had here: nothing to check
              rl.rlim_cur = 1600;
              if (setrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
              // Duplicates stdin onto 1500 to get a real open descriptor above the select range.
              int fd = dup2(0, 1500);
              if (fd != 1500) return 1;
              BkWorld* w = bkTestNewWorld();
              BkSensorRdFdOpt o;
              bkSensorRdFdOptSetDefault(&o);
              o.mHandleRdFd = noopRd;
              o.mFd = fd;
              BkSensorRdFd* r = nullptr;
              if (bkWorldRegister(w, &o, &r) != bkRtn_RLIMIT) return 2;
              BkSensorWrFdOpt wo;
              bkSensorWrFdOptSetDefault(&wo);
              wo.mFd = fd;
              BkSensorWrFd* ws = nullptr;
              if (bkWorldRegister(w, &wo, &ws) != bkRtn_RLIMIT) return 3;
              // Refused registrations must leave both max-fd markers at -1.
              return w->sRdFdMaxFd == -1 && w->sWrFdMaxFd == -1 ? 0 : 4;
            }),
            0);
}

TEST(BkWorldFd, WriteEnableSlots) {
  BkWorld* w = bkTestNewWorld();
  BkTestPipe a, b;
  BkSensorWrFdOpt o;
  bkSensorWrFdOptSetDefault(&o);
  o.mHandleWrFd = noopWr;
  o.mFd = a.wr;
  BkSensorWrFd* s1 = nullptr;
  BkSensorWrFd* s2 = nullptr;
  // Two write sensors at the default priority 1; each takes the next enable slot, 0 and then 1.
  ASSERT_EQ(bkWorldRegister(w, &o, &s1), bkRtn_SUCCESS);
  o.mFd = b.wr;
  ASSERT_EQ(bkWorldRegister(w, &o, &s2), bkRtn_SUCCESS);
  EXPECT_TRUE(FD_ISSET(a.wr, &w->sWrFdBits));
  EXPECT_EQ(s1->mEnableIdx, 0);
  EXPECT_EQ(s2->mEnableIdx, 1);
  EXPECT_EQ(w->sWrFdEnableArray[1]->mHoldNum, 2u);
  // Disabling the first releases its slot, whichever it is.
  EXPECT_EQ(bkSensorWrFdDisable(s1), bkRtn_SUCCESS);
  // An index of -1 means no enable slot; the enable count drops from 2 to 1 and a rebuild is
  // flagged.
  EXPECT_EQ(s1->mEnableIdx, -1);
  EXPECT_EQ(w->sWrFdEnableArray[1]->mHoldNum, 1u);
  EXPECT_EQ(w->sWrFdRedoFds, uTrue);
  // Enabling twice takes one slot only.
  EXPECT_EQ(bkSensorWrFdEnable(s1), bkRtn_SUCCESS);
  EXPECT_EQ(bkSensorWrFdEnable(s1), bkRtn_SUCCESS);
  EXPECT_EQ(w->sWrFdEnableArray[1]->mHoldNum, 2u);
  // Re-enabling takes the lowest free slot, 0, and slot 0 of the priority-1 enable list then
  // stores s1's id.
  EXPECT_EQ(s1->mEnableIdx, 0);
  GenUInt* v = nullptr;
  ASSERT_EQ(w->sWrFdEnableArray[1]->mFind(0, &v, nullptr), uTrue);
  EXPECT_EQ(v->mVal, s1->mId);
  // Unregistration frees the enable slot that names it.
  ASSERT_EQ(bkWorldUnregister(w, s2), bkRtn_SUCCESS);
  EXPECT_EQ(w->sWrFdEnableArray[1]->mHoldNum, 1u);
  ASSERT_EQ(bkWorldUnregister(w, s1), bkRtn_SUCCESS);
  EXPECT_EQ(w->sWrFdEnableArray[1]->mHoldNum, 0u);
  // Unregistering does not close the descriptor.
  EXPECT_GE(fcntl(a.wr, F_GETFD), 0);
  BkTestLog log;
  EXPECT_EQ(bkSensorWrFdEnable(nullptr), bkRtn_BADARG);
  void* up = &up;
  EXPECT_EQ(bkSensorWrFdGetUserPtr(nullptr, &up), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkSensorWrFdGetUserPtr : invalid input((nil),"));
}

TEST(BkWorldSig, OnlyTheProcessWorldTakesSignalSensors) {
  EXPECT_EQ(bkTestInChild([] {
              BkTestLog log;
              BkWorld* main = bkTestMainWorld();
              BkWorld* other = bkTestNewWorld();
              BkSensorSigOpt o;
              bkSensorSigOptSetDefault(&o);
              o.mHandleSig = noopSig;
              o.mSig = SIGUSR2;
              o.mUserPtr = &log;
              BkSensorSig* s = nullptr;
              // A world that is not g_World refuses signal sensors with RLIMIT and leaves the out
              // pointer null.
              if (bkWorldRegister(other, &o, &s) != bkRtn_RLIMIT || s != nullptr) return 1;
              if (!log.has("BkSensorSig must register to Main-World")) return 2;
              if (bkWorldRegister(main, &o, &s) != bkRtn_SUCCESS) return 3;
              // Registering sets the signal's bit in sSignals and installs BkWorld::sHandleSignal
              // as the process handler.
              if (!(main->sSignals & (1u << (SIGUSR2 % 32)))) return 4;
              struct sigaction sa;
              sigaction(SIGUSR2, nullptr, &sa);
              if (sa.sa_handler != BkWorld::sHandleSignal) return 5;
              uint8_t num = 0;
              void* up = nullptr;
              if (bkSensorSigGetSigNum(s, &num) != bkRtn_SUCCESS || num != SIGUSR2) return 6;
              if (bkSensorSigGetUserPtr(s, &up) != bkRtn_SUCCESS || up != &log) return 7;
              // No handler, no valid signal: refused.
              o.mHandleSig = nullptr;
              if (bkWorldRegister(main, &o, &s) != bkRtn_RLIMIT) return 8;
              o.mHandleSig = noopSig;
              // Signal number 0 is also refused with RLIMIT.
              o.mSig = 0;
              if (bkWorldRegister(main, &o, &s) != bkRtn_RLIMIT) return 9;
              // 65 more sensors grow the array by its step.
              o.mSig = SIGUSR1;
              for (int i = 0; i < 65; ++i)
                if (bkWorldRegister(main, &o, &s) != bkRtn_SUCCESS) return 10;
              // 1 SIGUSR2 sensor plus 65 SIGUSR1 sensors make 66, one more than 65 slots, so one
              // step of 10 gives 75.
              if (main->sSigArray->mMaxEleNum != 75) return 11;
              if (bkWorldUnregister(main, s) != bkRtn_SUCCESS) return 12;
              if (!log.has("BkSensorSig sUnregister 1 invoked")) return 13;
              // Unregistering the same sensor again, through the other world, still returns
              // SUCCESS.
              if (bkWorldUnregister(other, s) != bkRtn_SUCCESS) return 14;
              // Bits are never removed.
              if (!(main->sSignals & (1u << SIGUSR1))) return 15;
              return 0;
            }),
            0);
}

TEST(BkWorldFd, RefusedWriteRegistrationGivesItsSlotBack) {
  // Both write-enable lists follow the priority-0 sizes: one slot, no growth.
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  opt.mMaxEleNum0 = 1;
  opt.mGrowNum0 = 0;
  opt.mMaxEleNum1 = 4;
  BkWorld* w = bkTestNewWorld(&opt);
  ASSERT_NE(w, nullptr);
  // Setting mMaxEleNum1 to 4 does not reach the write-enable list, which has only 1 slot.
  EXPECT_EQ(w->sWrFdEnableArray[1]->mMaxEleNum, 1u);
  BkTestPipe a, b;
  BkSensorWrFdOpt o;
  bkSensorWrFdOptSetDefault(&o);
  o.mHandleWrFd = noopWr;
  o.mFd = a.wr;
  BkSensorWrFd* s1 = nullptr;
  ASSERT_EQ(bkWorldRegister(w, &o, &s1), bkRtn_SUCCESS);
  BkTestLog log;
  o.mFd = b.wr;
  BkSensorWrFd* s2 = nullptr;
  // The second sensor cannot get an enable slot, so the whole registration returns RLIMIT, s2
  // stays null, the write array still holds only s1, and a rebuild is flagged.
  EXPECT_EQ(bkWorldRegister(w, &o, &s2), bkRtn_RLIMIT);
  EXPECT_EQ(s2, nullptr);
  EXPECT_TRUE(log.has("ERROR:BkWorld::sWrFdEnableArray[1]->mSet(1)Fail. err("));
  EXPECT_EQ(w->sWrFdArray[1]->mHoldNum, 1u);
  EXPECT_EQ(w->sWrFdRedoFds, uTrue);
  // Once the first one is disabled its enable slot is free again.
  ASSERT_EQ(bkSensorWrFdDisable(s1), bkRtn_SUCCESS);
  // With s1 still registered, the new sensor gets id 1 in the write array.
  EXPECT_EQ(bkWorldRegister(w, &o, &s2), bkRtn_SUCCESS);
  EXPECT_EQ(s2->mId, 1u);
  bkWorldUnregister(w, s1);
  bkWorldUnregister(w, s2);
}
