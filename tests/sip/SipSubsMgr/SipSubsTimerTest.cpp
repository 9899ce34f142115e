// Subscription timers on the harness's driven wheels: start and restart,
// the refresh timers of a "refer" subscription, cancel, ids that are no
// longer this subscription's, refusals (also beyond the wheel's reach),
// and expiries, also of a subscription that is gone.
#include <gtest/gtest.h>

#include "SipSubsBsm.h"
#include "SipSubsStoreUtil.h"

namespace {

using substest::Rec;
using substest::StoreFixture;
using substest::timerMs;

Boolean otherTimerFn(BkTTm*) { return uTrue; }

TEST(SipSubsRefreshTimeTest, TwoThirdsIn64Bits) {
  struct Case {
    xui32 expires, refresh;
  } cases[] = {{3600, 2400}, {100, 66}, {1, 0}, {0, 0}, {4294967295u, 2863311530u}, {3221225472u, 2147483648u}};
  for (const Case& c : cases) EXPECT_EQ(sipSubsRefreshTime(c.expires), c.refresh) << c.expires;
}

// A restart cancels the running timer; the row keeps only the new id.
TEST_F(StoreFixture, RestartReplacesTheRunningTimer) {
  SipSubsCtx* r = make();
  ASSERT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Term_await, 10), uTrue);
  const xui32 first = r->timer.tmVal[sipSubsTimerId_Term_await];
  EXPECT_EQ(timerMs(first), 10000);
  ASSERT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Term_await, 20), uTrue);
  const xui32 second = r->timer.tmVal[sipSubsTimerId_Term_await];
  EXPECT_EQ(timerMs(first), -1);
  EXPECT_EQ(timerMs(second), 20000);
  ASSERT_EQ(sipSubsSetTimer_MSec(r, sipSubsTimerId_Notify_await, 10), uTrue);
  EXPECT_EQ(timerMs(r->timer.tmVal[sipSubsTimerId_Notify_await]), 10);
}

// The refresh timers of a "refer" subscription start nothing; refused
// requests start nothing either, a time beyond the wheel's reach included.
TEST_F(StoreFixture, RefusedAndSkippedStarts) {
  SipSubsCtx* r = make(sipSubsType_Subscriber);
  r->flags.dontRefresh = 1;
  EXPECT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Subs_refresh, 2400), uTrue);
  EXPECT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Refresh_await, 2400), uTrue);
  EXPECT_EQ(r->timer.tmVal[sipSubsTimerId_Subs_refresh], 0u);
  EXPECT_EQ(r->timer.tmVal[sipSubsTimerId_Refresh_await], 0u);
  EXPECT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Term_await, 10), uTrue) << "only the refresh timers are skipped";
  EXPECT_EQ(sipSubsSetTimer(nullptr, sipSubsTimerId_Term_await, 10), uFalse);
  EXPECT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Auth_await, 0), uFalse);
  EXPECT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Max, 10), uFalse);
  // 4e9 s is beyond the 100 ms wheel: a 32-bit product would have wrapped
  // into a short timer instead.
  EXPECT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Auth_await, 4000000000u), uFalse);
  EXPECT_EQ(r->timer.tmVal[sipSubsTimerId_Auth_await], 0u);
  // 4294968000 ms would wrap in 32 bits into 704 ms.
  EXPECT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Auth_await, 4294968u), uTrue);
  EXPECT_EQ(timerMs(r->timer.tmVal[sipSubsTimerId_Auth_await]), 4294968000LL);
  EXPECT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Auth_await, 100000000u), uTrue) << "within the reach";
  EXPECT_EQ(timerMs(r->timer.tmVal[sipSubsTimerId_Auth_await]), 100000000000LL);
}

// Cancel of all five; stored ids that name another subscription's timer or
// a foreign timer are neither cancelled nor cleared.
TEST_F(StoreFixture, CancelOnlyOwnLiveTimers) {
  SipSubsCtx* r = make();
  for (xui32 t = 0; t < sipSubsTimerId_Notify_await; ++t)
    ASSERT_EQ(sipSubsSetTimer(r, static_cast<SipSubsTimerId>(t), 100 + t), uTrue);
  ASSERT_EQ(sipSubsSetTimer_MSec(r, sipSubsTimerId_Notify_await, 500), uTrue);
  SipSubsTimer ids = r->timer;
  ASSERT_EQ(sipSubsCancelTimer(r, sipSubsTimerId_Max), uTrue);
  for (xui32 t = 0; t < sipSubsTimerId_Max; ++t) {
    EXPECT_EQ(r->timer.tmVal[t], 0u);
    EXPECT_EQ(timerMs(ids.tmVal[t]), -1);
  }

  // Row b's stored id is now row a's running timer.
  SipSubsCtx* a = make();
  SipSubsCtx* b = make();
  ASSERT_EQ(sipSubsSetTimer(a, sipSubsTimerId_Term_await, 10), uTrue);
  const xui32 aTimer = a->timer.tmVal[sipSubsTimerId_Term_await];
  b->timer.tmVal[sipSubsTimerId_Term_await] = aTimer;
  ASSERT_EQ(sipSubsCancelTimer(b, sipSubsTimerId_Term_await), uTrue);
  EXPECT_EQ(timerMs(aTimer), 10000) << "a's timer runs on";
  EXPECT_EQ(b->timer.tmVal[sipSubsTimerId_Term_await], aTimer);
  // The same id as b's other timer: not b's either.
  b->timer.tmVal[sipSubsTimerId_Auth_await] = aTimer;
  ASSERT_EQ(sipSubsCancelTimer(b, sipSubsTimerId_Auth_await), uTrue);
  EXPECT_EQ(timerMs(aTimer), 10000);

  // Another user's timer with a shorter argument, and a dead id.
  xui32 other = 0;
  char eight[8] = {};
  ASSERT_EQ(bkTTmSet(5000, 1, otherTimerFn, nullptr, &other, eight, sizeof(eight), TTM_100Msec, 0), bkRtn_SUCCESS);
  b->timer.tmVal[sipSubsTimerId_Refresh_await] = other;
  b->timer.tmVal[sipSubsTimerId_Subs_refresh] = ids.tmVal[0];
  ASSERT_EQ(sipSubsCancelTimer(b, sipSubsTimerId_Max), uTrue);
  EXPECT_EQ(timerMs(other), 5000);
  EXPECT_EQ(b->timer.tmVal[sipSubsTimerId_Refresh_await], other);
  EXPECT_EQ(b->timer.tmVal[sipSubsTimerId_Subs_refresh], ids.tmVal[0]);
  EXPECT_EQ(timerMs(aTimer), 10000);
  EXPECT_EQ(bkTTmCancel(other), bkRtn_SUCCESS);
  b->timer = SipSubsTimer();
}

// Expiries: the entry is cleared and the event runs; an expiry that finds
// its subscription gone does nothing.
TEST_F(StoreFixture, Expiries) {
  SipSubsCtx* n = make(sipSubsType_Notifier, sipSubsState_Subscribed);
  const SipSubsId nid = n->subsId;
  ASSERT_EQ(sipSubsSetTimer_MSec(n, sipSubsTimerId_Notify_await, 10), uTrue);
  substest::tick10(3);
  ASSERT_EQ(Rec::sGet().mNames(), (std::vector<std::string>{"Subscribed"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mId, nid);
  EXPECT_EQ(n->timer.tmVal[sipSubsTimerId_Notify_await], 0u);

  // Notify_await in Unsubscribing is dropped by that state's default.
  Rec::sGet().mEvents.clear();
  sipSubsSetState(n, sipSubsState_Unsubscribing);
  n->flags.waitSndNOTIFY4Term = 1;
  ASSERT_EQ(sipSubsSetTimer_MSec(n, sipSubsTimerId_Notify_await, 10), uTrue);
  substest::tick10(3);
  EXPECT_TRUE(Rec::sGet().mEvents.empty());
  EXPECT_EQ(n->subsState, sipSubsState_Unsubscribing);

  // Term_await in Unsubscribing clears what is awaited: the end.
  ASSERT_EQ(sipSubsSetTimer(n, sipSubsTimerId_Term_await, 10), uTrue);
  sipHarnessAdvanceMs(10100);
  ASSERT_EQ(Rec::sGet().mNames(), (std::vector<std::string>{"Terminated"}));
  SipSubsCtx* gone = nullptr;
  EXPECT_EQ(sipSubsFindCtx(nid, &gone), uFalse);

  // A row removed without its timers: the expiry finds nothing.
  Rec::sGet().mEvents.clear();
  SipSubsCtx* r = make(sipSubsType_Notifier, sipSubsState_Subscribed);
  ASSERT_EQ(sipSubsSetTimer(r, sipSubsTimerId_Refresh_await, 1), uTrue);
  ASSERT_EQ(sipSubsRemoveCtxNoDlgUnbind(r, uFalse), uTrue);
  sipHarnessAdvanceMs(1100);
  EXPECT_TRUE(Rec::sGet().mEvents.empty());
}

}  // namespace
