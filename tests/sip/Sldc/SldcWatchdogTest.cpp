// Watchdog timelines of the client, driven through the 100 ms wheel's tick
// handler: a timer of 1000 ms runs at the 11th unit tick after it was set,
// then every 10th.
#include "SldcTestUtil.h"

namespace sldctest {
namespace {

class SldcWatchdog : public SldcFixture {
 protected:
  // Runs the watchdog timers n more times.
  void runs(int n) {
    for (int i = 0; i < n; ++i) {
      tick(mFirst ? 11 : 10);
      mFirst = false;
    }
  }
  // Restart after a PrcInfoRes: the next run is 11 ticks away again.
  void restarted() { mFirst = true; }
  bool mFirst = true;
};

TEST_F(SldcWatchdog, HubWhoseWatchdogsGoOutStaysUpWithoutAnswers) {
  startInService(1);
  mFake.mAnswerWatchdog[0] = false;  // the hub never answers
  runs(8);
  EXPECT_EQ(mSeen.mEvents.size(), 1u);
  EXPECT_EQ(mFake.accepted(-1), 1);
  EXPECT_FALSE(mLog.has("no reposen (watchdog)"));
  // A watchdog every other run: each one is the traffic of the next run.
  int hubWatchdogs = 0;
  for (const Frame& f : mFake.frames(sldMsgTypeWatchdog)) {
    hubWatchdogs += f.mLink == -1 ? 1 : 0;
    EXPECT_EQ(f.wireLen(), 24u);  // a head alone
    EXPECT_EQ(f.mHead.mDest.mVC, 2);
  }
  EXPECT_EQ(hubWatchdogs, 4);
}

TEST_F(SldcWatchdog, HubWhoseWatchdogsCannotBeSentIsDroppedOnTheFourthSilentRun) {
  startInService(1);
  // The link goes away under the client without an event: its sends fail.
  ASSERT_EQ(bkCTCPRequestDisConn(mClient->mCTCPEnt, mClient->mConn), bkRtn_SUCCESS);
  runs(3);
  EXPECT_EQ(mLog.count("sldcTTmHandle] sendWatchdog fail(WatchdogCnt:"), 3);
  EXPECT_TRUE(mLog.has("sldcTTmHandle] sendWatchdog fail(WatchdogCnt:3)"));
  EXPECT_TRUE(mLog.has("mSendWatchdog] Watchdog fail"));
  EXPECT_EQ(mSeen.mEvents.size(), 1u);
  EXPECT_FALSE(mLog.has("no reposen (watchdog)"));
  runs(1);
  EXPECT_TRUE(mLog.has("sldcTTmHandle] no reposen (watchdog)"));
  ASSERT_GE(mSeen.mEvents.size(), 2u);
  EXPECT_EQ(mSeen.mEvents[1], sldcEventTypeOutOfService);
  // Reconnected and, after the answer, in service again.
  ASSERT_TRUE(run([&] { return mFake.accepted(-1) == 2 && mSeen.mEvents.size() == 3; }));
  EXPECT_EQ(mSeen.mEvents[2], sldcEventTypeInService);
}

TEST_F(SldcWatchdog, SilentLpSlotIsReconnectedOnItsFourthRunWhileTheHubStays) {
  startInService(2);
  mFake.mAnswerWatchdog[1 + 1] = false;  // LP slot 1 never answers
  runs(3);
  EXPECT_EQ(mFake.accepted(1), 1);
  int slot1 = 0;
  for (const Frame& f : mFake.frames(sldMsgTypeWatchdog)) slot1 += f.mLink == 1 ? 1 : 0;
  EXPECT_EQ(slot1, 3);
  runs(1);
  EXPECT_TRUE(mLog.has("sldcLpTTmHandle] no response (watchdog, Cur/Max[3|3]) for Lp Idx[1]"));
  EXPECT_TRUE(mLog.has("mLpReConnect] Disconnect LP conn(1)"));
  ASSERT_TRUE(run([&] { return mFake.accepted(1) == 2 && usable() == 2; }));
  // The answered slot and the hub were never touched, nor the service state.
  EXPECT_EQ(mFake.accepted(0), 1);
  EXPECT_EQ(mFake.accepted(-1), 1);
  EXPECT_EQ(mSeen.mEvents.size(), 1u);
  EXPECT_FALSE(mLog.has("Lp Idx[0]"));
}

TEST_F(SldcWatchdog, LpWatchdogsNeedTheHubInService) {
  startInService(1);
  mFake.mAnswerPrcInfo = false;
  mFake.drop(-1);
  ASSERT_TRUE(run([&] { return mSeen.mEvents.size() == 2 && mClient->mConnState == bkCTCPStateCONNECTED; }));
  // Out of service: LP watchdogs are refused, so the LP slot goes silent
  // and is reconnected on its fourth run.
  runs(3);
  EXPECT_TRUE(mLog.has("sldcLpTTmHandle] sendWatchdog fail(WatchdogCnt:3) Lp Idx[0]"));
  EXPECT_TRUE(mLog.has("mSend] FSState is OUT-OF-SERVICE"));
  EXPECT_EQ(mFake.accepted(0), 1);
  runs(1);
  ASSERT_TRUE(run([&] { return mFake.accepted(0) == 2; }));
}

}  // namespace
}  // namespace sldctest
