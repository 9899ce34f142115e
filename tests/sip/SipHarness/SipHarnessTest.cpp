// The harness itself: the driven wheel fires timers at their tick, the hold
// baseline sees a leaked message, the recorders keep calls in order.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cstring>

#include "SipHarness.h"
#include "SipMsgFactory.h"

namespace {

int g_fired = 0;

Boolean sCount(BkTTm*) {
  ++g_fired;
  return uTrue;
}

TEST(SipHarness, DrivenWheelFiresTimersAtTheirTick) {
  sipHarnessWorld();
  g_fired = 0;
  xui32 id = 0;
  ASSERT_EQ(bkMTmSet(sipHarnessWorld(), 300, 2, sCount, nullptr, &id, nullptr, 0, TTM_100Msec, 0),
            bkRtn_SUCCESS);
  // The slot the next tick processes is the current one, so a timer of n
  // ticks fires on the n-th or (n+1)-th tick after it was set.
  int first = 0;
  while (g_fired == 0 && first < 10) {
    sipHarnessTick(1);
    ++first;
  }
  EXPECT_GE(first, 3);
  EXPECT_LE(first, 4);
  sipHarnessAdvanceMs(250);  // three ticks: the period
  EXPECT_EQ(g_fired, 2);
  sipHarnessAdvanceMs(1000);  // repeat count reached
  EXPECT_EQ(g_fired, 2);
}

TEST(SipHarness, HoldBaselineSeesALeak) {
  SipHarnessHoldBaseline base;
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
  EXPECT_NONFATAL_FAILURE(base.mCheck("leak"), "messages held after leak");
  ASSERT_EQ(sipMsgDelete(id), sipRtn_OK);
  base.mCheck("delete");
}

TEST(SipHarness, RecordersKeepCallsInOrder) {
  sipHarnessResetRecorders();
  SipTpInfo info;
  memset(&info, 0, sizeof(info));
  info.mClusterId = 4;
  char text[] = "SIP/2.0 200 OK";
  sipHarnessRelayFn(nullptr, 3, info, text, 7);
  sipHarnessDecodeFailFn(nullptr, 5, info, text, 3);
  sipHarnessTpEventFn(nullptr, 6, sipTpStateClose, info);
  static int seen = 0;
  g_sipHarnessOnRecv = [](const SipHarnessRecv& r) { seen = static_cast<int>(r.mMsgId); };
  sipHarnessRecvFn(nullptr, 42, info, text, sizeof(text) - 1);
  ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
  EXPECT_EQ(g_sipHarnessRelayed[0].mText, "SIP/2.0");
  EXPECT_EQ(g_sipHarnessRelayed[0].mTpId, 3u);
  EXPECT_EQ(g_sipHarnessDecodeFailed[0].mText, "SIP");
  EXPECT_EQ(g_sipHarnessTpEvents[0].mState, sipTpStateClose);
  EXPECT_EQ(g_sipHarnessReceived[0].mTpInfo.mClusterId, 4);
  EXPECT_EQ(seen, 42);
  sipHarnessResetRecorders();
  EXPECT_TRUE(g_sipHarnessRelayed.empty() && g_sipHarnessReceived.empty());
  EXPECT_EQ(g_sipHarnessOnRecv, nullptr);
}

}  // namespace
