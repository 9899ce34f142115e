// Periodic tick timers on a real world loop: a 10 ms set whose tick-5 timer
// fires every 50 ms until its handler says no more, after which the set's
// sensor is switched off.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <vector>

#include "BkPTm.h"
#include "BkTestWorld.h"

namespace {

struct Run {
  BkWorld* world = nullptr;
  BkPTmEntity* set = nullptr;
  timeval setAt = {0, 0};
  std::vector<long> calls;  // microseconds after the set
  xui32 id = 0;
};
Run g_run;

long usecBetween(const timeval& a, const timeval& b) {
  return (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_usec - a.tv_usec);
}

Boolean onTick(BkPTm* t) {
  timeval now;
  gettimeofday(&now, nullptr);
  g_run.calls.push_back(usecBetween(g_run.setAt, now));
  if (t->mTmID != g_run.id || t->mRemainRpt != -1) g_run.calls.push_back(-1);
  if (g_run.calls.size() < 4) return uTrue;
  g_run.world->running = uFalse;  // the loop ends after this pass
  return uFalse;
}

// Sets the timer from inside a pass, as callers do, so that the set's sensor
// counts from the pass's own time.
void onStart(BkWorld* w, BkSensorTimer*) {
  g_run.setAt = w->eventTime;
  g_run.id = bkPTmSet(g_run.set, 5, 0, nullptr, nullptr, 0, onTick, nullptr);
  if (g_run.id == 0) w->running = uFalse;
}

void onGiveUp(BkWorld* w, BkSensorTimer*) { w->running = uFalse; }

BkSensorTimer* worldTimer(BkWorld* w, xui32 initial, BkSensorHandleTimer h) {
  BkSensorTimerOpt o;
  bkSensorTimerOptSetDefault(&o);
  o.mHandleTimer = h;
  o.mInitial = initial;
  o.mReload = initial;
  o.mRepeatNum = 1;
  BkSensorTimer* t = nullptr;
  EXPECT_EQ(bkWorldRegister(w, &o, &t), bkRtn_SUCCESS);
  return t;
}

TEST(BkPTmRunTest, TickFiveOfATenMillisecondSetFiresEveryFiftyMilliseconds) {
  g_run.world = bkTestNewWorld();
  ASSERT_NE(g_run.world, nullptr);
  g_run.set = bkPTmOpen(g_run.world, BkPTmUnit10MSEC, 4, 4, 0, -1, -1, 0);
  ASSERT_NE(g_run.set, nullptr);
  ASSERT_EQ(g_run.set->mReloadIntv, 2u);
  worldTimer(g_run.world, 10, onStart);
  BkSensorTimer* giveUp = worldTimer(g_run.world, 10000, onGiveUp);

  ASSERT_EQ(bkWorldRun(g_run.world), bkRtn_SUCCESS);
  ASSERT_NE(g_run.id, 0u);
  ASSERT_EQ(g_run.calls.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    // The n-th firing is due n periods after the set, never earlier.
    const long due = static_cast<long>(k + 1) * 50000;
    EXPECT_GE(g_run.calls[k], due - 1000) << k;
    EXPECT_LT(g_run.calls[k], due + 2000000) << k;
  }
  EXPECT_EQ(g_run.set->mSensorTimer->mEnabled, 0);
  EXPECT_EQ(g_run.set->mTmUID->mHoldBucket, 0u);
  bkWorldUnregister(g_run.world, giveUp);
  bkPTmClose(g_run.set);
}

}  // namespace
