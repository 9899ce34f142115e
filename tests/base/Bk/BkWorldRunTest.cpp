// The run loop on real pipes: dispatch order and limits, timers, recovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "BkTestLog.h"
#include "BkTestWorld.h"
#include "BkUtil.h"

namespace {

// Write handlers add 1000 to the descriptor, so reads and writes share one list and writes are
// told apart by being at least 1000.
std::vector<int> g_order;  // descriptors (or tags) in dispatch order
// The sensor that onRdKill removes. SetUp clears it so no test inherits another's target.
BkSensorRdFd* g_victim = nullptr;

void onRd(BkWorld*, BkSensorRdFd* s) { g_order.push_back(s->mFd); }
void onWr(BkWorld*, BkSensorWrFd* s) { g_order.push_back(1000 + s->mFd); }
void onRdKill(BkWorld* w, BkSensorRdFd* s) {
  g_order.push_back(s->mFd);
  if (g_victim != nullptr) bkWorldUnregister(w, g_victim);
}

// Starts from the defaults so only the handler, descriptor and priority differ. A failed
// registration is reported but still returns the null sensor.
BkSensorRdFd* addRd(BkWorld* w, int fd, uint8_t pri, BkSensorHandleRdFd h = onRd) {
  BkSensorRdFdOpt o;
  bkSensorRdFdOptSetDefault(&o);
  o.mHandleRdFd = h;
  o.mFd = fd;
  o.mPri = pri;
  BkSensorRdFd* s = nullptr;
  EXPECT_EQ(bkWorldRegister(w, &o, &s), bkRtn_SUCCESS);
  return s;
}

BkSensorWrFd* addWr(BkWorld* w, int fd, uint8_t pri) {
  BkSensorWrFdOpt o;
  bkSensorWrFdOptSetDefault(&o);
  o.mHandleWrFd = onWr;
  o.mFd = fd;
  o.mPri = pri;
  BkSensorWrFd* s = nullptr;
  EXPECT_EQ(bkWorldRegister(w, &o, &s), bkRtn_SUCCESS);
  return s;
}

// Each pipe is held by unique_ptr, so its descriptors go away at the end of the test, after
// TearDown has removed the sensors.
std::vector<std::unique_ptr<BkTestPipe>> pipes(int n) {
  std::vector<std::unique_ptr<BkTestPipe>> v;
  for (int i = 0; i < n; ++i) v.emplace_back(new BkTestPipe());
  return v;
}

int g_timerRuns = 0;
std::vector<int> g_timerTags;
void onTimer(BkWorld*, BkSensorTimer* t) {
  ++g_timerRuns;
  // The tag travels through mUserPtr as an integer, not as a real pointer.
  g_timerTags.push_back(static_cast<int>(reinterpret_cast<intptr_t>(t->mUserPtr)));
}

// Times are in milliseconds. A repeat count of 0 keeps the timer running, while 2 stops it after
// two runs. minGuard decides whether a late timer keeps its phase or is re-based, as the
// late-timer test shows with 3000 against 10.
BkSensorTimer* addTimer(BkWorld* w, xui32 initial, xui32 reload, xui32 repeat, int tag,
                        xui32 minGuard = 3000, BkSensorHandleTimer h = onTimer) {
  BkSensorTimerOpt o;
  bkSensorTimerOptSetDefault(&o);
  o.mHandleTimer = h;
  o.mInitial = initial;
  o.mReload = reload;
  o.mRepeatNum = repeat;
  o.mMinGuardTime = minGuard;
  o.mUserPtr = reinterpret_cast<void*>(static_cast<intptr_t>(tag));
  BkSensorTimer* t = nullptr;
  EXPECT_EQ(bkWorldRegister(w, &o, &t), bkRtn_SUCCESS);
  return t;
}

// Microseconds are truncated to whole milliseconds.
long ms(const timeval& t) { return t.tv_sec * 1000L + t.tv_usec / 1000; }

class BkWorldRun : public ::testing::Test {
 protected:
  // The handlers are free functions that write to globals, so the globals are reset before each
  // test.
  void SetUp() override {
    g_order.clear();
    g_victim = nullptr;
    g_timerRuns = 0;
    g_timerTags.clear();
    mW = bkTestNewWorld();
    ASSERT_NE(mW, nullptr);
  }
  // Both priority classes of read and write sensors are walked, and every slot in use is
  // unregistered.
  void TearDown() override {
    // Leave no sensor on descriptors that the pipes close.
    for (int p = 0; p < 2; ++p) {
      for (xui32 i = 0; i < mW->sRdFdArray[p]->mMaxEleId; ++i)
        if (mW->sRdFdArray[p]->mArray[i]->mIsUsed) mW->sUnregister(&mW->sRdFdArray[p]->mArray[i]->mObj);
      for (xui32 i = 0; i < mW->sWrFdArray[p]->mMaxEleId; ++i)
        if (mW->sWrFdArray[p]->mArray[i]->mIsUsed) mW->sUnregister(&mW->sWrFdArray[p]->mArray[i]->mObj);
    }
  }
  BkWorld* mW = nullptr;
};

}  // namespace

// 150 ready reads at priority 0 stop after 101 dispatches, so the priority-1 read is never
// reached. With this many sensors the order is ascending by descriptor.
TEST_F(BkWorldRun, ReadClassStopsAfterLimitPlusOne) {
  auto ps = pipes(150);
  for (auto& p : ps) {
    addRd(mW, p->rd, 0);
    p->fill();
  }
  BkTestPipe late;
  addRd(mW, late.rd, 1);
  late.fill();
  EXPECT_EQ(bkTestOnePass(mW), 101u);
  EXPECT_EQ(g_order.size(), 101u);
  EXPECT_EQ(std::count(g_order.begin(), g_order.end(), late.rd), 0);
  // fd-first: ascending descriptor order.
  EXPECT_TRUE(std::is_sorted(g_order.begin(), g_order.end()));
}

// 60 writes and 60 reads all run in this pass, 120 in total. By the time the priority-1 class is
// checked the count is over the limit, so it is skipped.
TEST_F(BkWorldRun, LimitCheckedBeforeEachLaterClass) {
  auto ps = pipes(60);
  for (auto& p : ps) {
    addWr(mW, p->wr, 0);
    addRd(mW, p->rd, 0);
    p->fill();
  }
  BkTestPipe later;
  addRd(mW, later.rd, 1);
  later.fill();
  EXPECT_EQ(bkTestOnePass(mW), 120u);
  EXPECT_EQ(std::count_if(g_order.begin(), g_order.end(), [](int v) { return v >= 1000; }), 60);
  EXPECT_EQ(std::count(g_order.begin(), g_order.end(), later.rd), 0);
  // The priority-1 class waits for the next pass (the write sensors are still ready).
  g_order.clear();
  bkTestOnePass(mW);
  EXPECT_EQ(std::count(g_order.begin(), g_order.end(), later.rd), 0);
  // Once the writes are disabled, the 60 reads stay under the limit, and the priority-1 read
  // follows them in the same pass.
  for (xui32 i = 0; i < mW->sWrFdArray[0]->mMaxEleId; ++i)
    bkSensorWrFdDisable(&mW->sWrFdArray[0]->mArray[i]->mObj);
  g_order.clear();
  bkTestOnePass(mW);
  EXPECT_EQ(g_order.size(), 61u);  // the 60 reads, then the priority-1 one
  EXPECT_EQ(g_order.back(), later.rd);
}

// Sensors are registered in reverse, so slot order runs from the highest descriptor down. Only the
// even-indexed pipes are ready.
TEST_F(BkWorldRun, ArrayFirstAndFdFirstOrder) {
  // Few sensors and few ready: the array is walked in slot order.
  auto ps = pipes(10);
  for (int i = 9; i >= 0; --i) addRd(mW, ps[i]->rd, 0);  // slot order = descending fds
  for (int i = 0; i < 10; i += 2) ps[i]->fill();
  EXPECT_EQ(bkTestOnePass(mW), 5u);
  std::vector<int> expect;
  for (int i = 8; i >= 0; i -= 2) expect.push_back(ps[i]->rd);
  EXPECT_EQ(g_order, expect);
  // With 40 sensors the ready descriptors come in ascending order.
  auto more = pipes(30);
  for (auto& p : more) addRd(mW, p->rd, 0);
  g_order.clear();
  EXPECT_EQ(bkTestOnePass(mW), 5u);
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(g_order, expect);
}

TEST_F(BkWorldRun, HandlerUnregistersAnotherReadySensor) {
  // SetUp and TearDown are called by hand for each count, because the fixture runs them only once
  // around the whole test.
  for (int sensors : {2, 40}) {  // array-first, then fd-first
    SetUp();
    auto ps = pipes(sensors);
    std::vector<BkSensorRdFd*> s;
    for (auto& p : ps) s.push_back(addRd(mW, p->rd, 0, onRdKill));
    ps[0]->fill();
    ps[1]->fill();
    // The sensor dispatched first removes the other one.
    bool arrayFirst = sensors <= 32;
    // In slot order s[0] runs first. In descriptor order the lower descriptor runs first, so the
    // other sensor is the victim. Either way only one handler may run.
    g_victim = arrayFirst ? s[1] : (ps[0]->rd < ps[1]->rd ? s[1] : s[0]);
    bkTestOnePass(mW);
    EXPECT_EQ(g_order.size(), 1u) << sensors;
    TearDown();
  }
}

// A sensor with no handler is still counted as dispatched and logged. It stays registered, so the
// next pass logs it again.
TEST_F(BkWorldRun, NullHandlerIsLoggedAndCounted) {
  BkTestPipe p;
  BkSensorRdFdOpt o;
  bkSensorRdFdOptSetDefault(&o);
  o.mFd = p.rd;
  BkSensorRdFd* s = nullptr;
  ASSERT_EQ(bkWorldRegister(mW, &o, &s), bkRtn_SUCCESS);
  p.fill();
  BkTestLog log;
  EXPECT_EQ(bkTestOnePass(mW), 1u);
  EXPECT_TRUE(log.has("ERROR:RdF["));
  EXPECT_EQ(bkTestOnePass(mW), 1u);  // still registered, logged again
  EXPECT_EQ(log.count("ERROR:RdF["), 2);
}

// A descriptor closed outside the world makes select fail. The world then checks each registered
// descriptor, logs each one, and drops the closed one. Both redo flags are set so the descriptor
// sets get rebuilt.
TEST_F(BkWorldRun, ClosedDescriptorIsRecovered) {
  BkTestPipe good;
  int r = -1, wfd = -1;
  {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    r = p[0];
    wfd = p[1];
  }
  addRd(mW, r, 0);
  addRd(mW, good.rd, 1);
  addWr(mW, good.wr, 0);
  close(r);  // behind the world's back
  BkTestLog log;
  bkTestOnePass(mW);
  char line[64];
  snprintf(line, sizeof(line), "ERROR: In selectError rd fd(%d)", r);
  EXPECT_TRUE(log.has(line));
  snprintf(line, sizeof(line), "ERROR:selectError rd fd(%d)", r);
  EXPECT_TRUE(log.has(line));
  snprintf(line, sizeof(line), "ERROR:In valid  rd fd(%d)", good.rd);
  EXPECT_TRUE(log.has(line));
  snprintf(line, sizeof(line), "ERROR:In valid  wr fd(%d)", good.wr);
  EXPECT_TRUE(log.has(line));
  EXPECT_EQ(mW->sRdFdArray[0]->mHoldNum, 0u);
  EXPECT_EQ(mW->sFd2RdArrayIdxArray[0][r], -1);
  EXPECT_EQ(mW->sRdFdRedoFds, uTrue);
  EXPECT_EQ(mW->sWrFdRedoFds, uTrue);
  // The loop goes on with the rest.
  good.fill();
  g_order.clear();
  // The next pass dispatches the good read and the good write.
  EXPECT_EQ(bkTestOnePass(mW), 2u);
  close(wfd);
}

TEST_F(BkWorldRun, TimeoutFromTimers) {
  timeval tout;
  bkTestOnePass(mW, &tout);
  // With no timer the timeout stays at its preset 1000000.999999.
  EXPECT_EQ(tout.tv_sec, 1000000);  // no timer: no limit
  EXPECT_EQ(tout.tv_usec, 999999);
  BkSensorTimer* t = addTimer(mW, 2500, 100, 0, 1);
  timeval base;
  gettimeofday(&base, nullptr);
  t->mNextTo = base + timeval{2, 500000};  // registration counts from the process world's time
  // The timeout must land between 2400 and 2500 ms, which leaves room for time spent since base.
  bkTestOnePass(mW, &tout);
  EXPECT_GE(ms(tout), 2400);
  EXPECT_LE(ms(tout), 2500);
  // Due in 300 us: raised to the 1 ms floor.
  timeval now;
  gettimeofday(&now, nullptr);
  timeval soon = {0, 300};
  t->mNextTo = now + soon + timeval{0, 0};
  mW->sInvNum = 0;
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  timeval tt = {1000000, 999999};
  mW->sMakeSelectRequestSigNTime(&tt);
  // Time may already be past the expiry, so the 1 ms floor is checked only when the timeout is
  // still below a second and nonzero.
  if (tt.tv_sec == 0 && tt.tv_usec != 0) {
    EXPECT_EQ(tt.tv_usec, 1000);
  }
  // Overdue: 0, and the walk stops.
  t->mNextTo = now - timeval{1, 0};
  tt = {1000000, 999999};
  mW->sMakeSelectRequestSigNTime(&tt);
  EXPECT_EQ(tt.tv_sec, 0);
  EXPECT_EQ(tt.tv_usec, 0);
  bkWorldUnregister(mW, t);
}

// Both timers are 40 ms late. The one with a 3000 ms guard keeps its phase, so its next expiry is
// late + 100. The one with a 10 ms guard counts from eventTime.
TEST_F(BkWorldRun, LateTimersKeepPhaseOrRebase) {
  BkSensorTimer* keep = addTimer(mW, 100, 100, 0, 1);
  BkSensorTimer* rebase = addTimer(mW, 100, 100, 0, 2, 10);
  timeval now;
  gettimeofday(&now, nullptr);
  timeval late = now - timeval{0, 40000};
  keep->mNextTo = late;
  rebase->mNextTo = late;
  mW->sDispatchSensorTimers();
  EXPECT_EQ(g_timerRuns, 2);
  EXPECT_EQ(ms(keep->mNextTo), ms(late) + 100);                  // phase kept
  EXPECT_EQ(ms(rebase->mNextTo), ms(mW->eventTime) + 100);        // missed periods dropped
  bkWorldUnregister(mW, keep);
  bkWorldUnregister(mW, rebase);
}

TEST_F(BkWorldRun, RepeatCountZeroPeriodAndClockStepBack) {
  // With initial and reload both 0 and a repeat of 2, the first dispatch leaves one run. The
  // second frees the slot and logs the removal. A third dispatch runs nothing.
  BkSensorTimer* twice = addTimer(mW, 0, 0, 2, 1);
  xui32 slot = twice->mId;
  mW->sDispatchSensorTimers();
  EXPECT_EQ(twice->mRemainNum, 1u);
  BkTestLog log;
  mW->sDispatchSensorTimers();
  EXPECT_EQ(g_timerRuns, 2);
  EXPECT_EQ(mW->sTimerArray->mArray[slot]->mIsUsed, uFalse);
  EXPECT_TRUE(log.has("BkSensorTimer["));
  EXPECT_TRUE(log.has(" sUnregister"));
  mW->sDispatchSensorTimers();
  EXPECT_EQ(g_timerRuns, 2);

  // A 0/0 timer is due at every pass.
  BkSensorTimer* every = addTimer(mW, 0, 0, 0, 3);
  for (int i = 0; i < 3; ++i) mW->sDispatchSensorTimers();
  EXPECT_EQ(g_timerRuns, 5);
  bkWorldUnregister(mW, every);

  // The clock stepped back: an expiry beyond the guard interval is re-based.
  BkSensorTimer* t = addTimer(mW, 100, 100, 0, 4);
  timeval now;
  gettimeofday(&now, nullptr);
  // An expiry one hour ahead exceeds the 3000 ms guard once a dispatch has happened. It is moved
  // to within one period of eventTime, flagged, logged, and the timeout shrinks to match.
  t->mNextTo = now + timeval{3600, 0};
  ASSERT_NE(mW->sInvNum, 0u);
  timeval tt = {1000000, 999999};
  mW->sMakeSelectRequestSensorTimers(&tt);
  EXPECT_EQ(t->mIsAdjust, 1);
  EXPECT_LE(ms(t->mNextTo) - ms(mW->eventTime), 100);
  EXPECT_TRUE(log.has("TimeBack, Pre("));
  EXPECT_LE(ms(tt), 100);
  // Cleared after its next expiry.
  t->mNextTo = mW->eventTime;
  mW->sDispatchSensorTimers();
  EXPECT_EQ(t->mIsAdjust, 0);
  // Before the first dispatch the check is off.
  BkWorld* fresh = bkTestNewWorld();
  BkSensorTimer* f = addTimer(fresh, 100, 100, 0, 5);
  f->mNextTo = now + timeval{3600, 0};
  tt = {1000000, 999999};
  fresh->sMakeSelectRequestSensorTimers(&tt);
  EXPECT_EQ(f->mIsAdjust, 0);
  bkWorldUnregister(mW, t);
}

namespace {
BkSensorTimer* g_child = nullptr;
// g_child limits the handler to a single added timer, otherwise each dispatch would register
// another.
void onTimerAddsChild(BkWorld* w, BkSensorTimer* t) {
  onTimer(w, t);
  if (g_child == nullptr) g_child = addTimer(w, 0, 1000, 1, 9);
}
}  // namespace

TEST_F(BkWorldRun, TimerRegisteredDuringDispatchRunsInSamePass) {
  g_child = nullptr;
  addTimer(mW, 0, 1000, 1, 8, 3000, onTimerAddsChild);
  mW->sDispatchSensorTimers();
  // The child has an initial delay of 0, so it runs in the same pass right after its parent.
  EXPECT_EQ(g_timerTags, (std::vector<int>{8, 9}));
}

namespace {
// Points at the world's running flag. Clearing it on the third tick makes bkWorldRun return.
Boolean* g_running = nullptr;
int g_ticks = 0;
void stopAfterThree(BkWorld*, BkSensorTimer*) {
  if (++g_ticks == 3) *g_running = uFalse;
}
void stopOnRead(BkWorld*, BkSensorRdFd* s) {
  char buf[16];
  (void)!read(s->mFd, buf, sizeof(buf));
  g_order.push_back(s->mFd);
}
}  // namespace

TEST_F(BkWorldRun, RealLoopEndsFromAHandler) {
  BkTestPipe p;
  addRd(mW, p.rd, 1, stopOnRead);
  p.fill();
  ASSERT_EQ(bkWorldGetRunningFlag(mW, &g_running), bkRtn_SUCCESS);
  g_ticks = 0;
  BkSensorTimer* t = addTimer(mW, 20, 20, 0, 1, 3000, stopAfterThree);
  // Count from this world's own event time (registration counts from the process world's).
  gettimeofday(&mW->eventTime, nullptr);
  bkSensorTimerEnable(t);
  timeval start, end;
  gettimeofday(&start, nullptr);
  // bkWorldRun sets the flag itself, so clearing it beforehand does not stop the loop.
  mW->running = uFalse;  // cleared before the run: no effect
  EXPECT_EQ(bkWorldRun(mW), bkRtn_SUCCESS);
  gettimeofday(&end, nullptr);
  EXPECT_EQ(g_ticks, 3);
  EXPECT_EQ(g_order, std::vector<int>{p.rd});
  long took = ms(end) - ms(start);
  EXPECT_GE(took, 30);
  EXPECT_LT(took, 5000);
  // A world of no known type does not run.
  BkWorld* odd = bkTestNewWorld();
  // Type 0 is no known world type, so the run is refused with BADVAL.
  odd->mType = static_cast<BkWorldType>(0);
  EXPECT_EQ(bkWorldRun(odd), bkRtn_BADVAL);
}
