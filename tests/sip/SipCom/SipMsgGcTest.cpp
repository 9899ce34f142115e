// Message garbage collection on a real world's 100-ms wheel, driven tick by
// tick, with ages read from an injected clock.
#include <gtest/gtest.h>

#include <vector>

#include "BkTTm.h"
#include "BkWorld.h"
#include "SipMsgApi.h"
#include "SipMsgFork.h"

namespace {

time_t g_now = 1000;
bool g_clockFails = false;

int sTestClock(timeval* tv) {
  if (g_clockFails) return -1;
  tv->tv_sec = g_now;
  tv->tv_usec = 0;
  return 0;
}

BkWorld* sNewWorld() {
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  static char arg0[] = "/bin/sip_msg_gc_test";
  static char* argv[] = {arg0, nullptr};
  BkWorld* w = nullptr;
  EXPECT_EQ(bkWorldInit(bkWorld_Select, 1, argv, opt, &w), bkRtn_SUCCESS);
  EXPECT_EQ(bkMTmInit(w, TTM_100Msec), bkRtn_SUCCESS);
  return w;
}

BkTTmEntity* sRoot(BkWorld* w) {
  BkMTmEntity* set = nullptr;
  EXPECT_EQ(bkWorldGetMTmEntity(w, &set), bkRtn_SUCCESS);
  return set->mTTmEnt100Msec;
}

xui32 sHeld() {
  xui32 n = 0;
  EXPECT_EQ(sipMsgGetHoldNum(&n, nullptr), sipRtn_OK);
  return n;
}

TEST(SipMsgGc, AgedMessagesAreDeletedInWindows) {
  sipMsgInChild([] {
    sipMsgSetClock(sTestClock);
    BkWorld* w = sNewWorld();
    BkTTmEntity* root = sRoot(w);
    SipMsgId id = 0;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    // 5000 ms over 10 slots: one tick every 100 ms, a window of 1 (+1).
    ASSERT_EQ(sipMsgSetGarbageCollection(w, uTrue, 32000, 5000), sipRtn_OK);
    SipMsgFactory* f = SipMsgFactory::sGetInstance();
    EXPECT_EQ(f->mSearchCnt, 1u);
    g_now += 31;  // kept: 31 whole seconds
    for (int i = 0; i < 12; ++i) root->mUnitTickHandle();
    EXPECT_EQ(sHeld(), 10u);
    // The windows 1-2, 2-3, ...: each tick deletes up to the window's end.
    g_now += 1;
    std::vector<xui32> held;
    xui32 restBefore = f->mRestCnt;
    for (int i = 0; i < 9; ++i) {
      root->mUnitTickHandle();
      held.push_back(sHeld());
    }
    EXPECT_EQ(held.back(), 0u);
    EXPECT_GT(held.front(), 0u);
    (void)restBefore;
    // Two switch-ons leave one timer: a tick counts one window move.
    ASSERT_EQ(sipMsgSetGarbageCollection(w, uTrue, 500, 5000), sipRtn_OK);
    ASSERT_EQ(sipMsgSetGarbageCollection(w, uTrue, 500, 5000), sipRtn_OK);
    EXPECT_EQ(f->mRestCnt, 1u);
    root->mUnitTickHandle();
    root->mUnitTickHandle();
    EXPECT_EQ(f->mRestCnt, 2u);  // one move per tick (two timers would make 3)
    // A TTL below 1 s deletes every message the window finds.
    ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    for (int i = 0; i < 12; ++i) root->mUnitTickHandle();
    EXPECT_EQ(sHeld(), 0u);
    ASSERT_EQ(sipMsgSetGarbageCollection(w, uFalse, 0, 0), sipRtn_OK);
    EXPECT_EQ(sipMsgSetGarbageCollection(w, uFalse, 0, 0), sipRtn_OK);
    EXPECT_EQ(f->mGCTmrId, 0u);
  });
}

TEST(SipMsgGc, ClockFailureStopsTheTicksAndBadSwitches) {
  sipMsgInChild([] {
    sipMsgSetClock(sTestClock);
    BkWorld* w = sNewWorld();
    BkTTmEntity* root = sRoot(w);
    EXPECT_EQ(sipMsgSetGarbageCollection(nullptr, uTrue, 1000, 1000), sipRtn_BadArg);
    EXPECT_EQ(sipMsgSetGarbageCollection(w, uTrue, 1000, 99), sipRtn_InternalErr);
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    ASSERT_EQ(sipMsgSetGarbageCollection(w, uTrue, 0, 100), sipRtn_OK);
    SipMsgFactory* f = SipMsgFactory::sGetInstance();
    g_clockFails = true;
    root->mUnitTickHandle();
    root->mUnitTickHandle();
    EXPECT_EQ(f->mGCTmrId, 0u);  // the timer ended
    g_clockFails = false;
    xui32 rest = f->mRestCnt;
    for (int i = 0; i < 5; ++i) root->mUnitTickHandle();
    EXPECT_EQ(f->mRestCnt, rest);  // no more ticks
    EXPECT_EQ(sHeld(), 1u);
    EXPECT_EQ(sipMsgGarbageHandle(nullptr), uFalse);
  });
}

}  // namespace
