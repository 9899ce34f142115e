// Periodic tick timers driven firing by firing through the set's sensor
// handler: opening and its tables, the call-trace agent's sequence, repeat
// counts, cancelling, argument limits, tick bounds, growth, control
// commands, and the handlers that destroy, close and re-arm.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BkPTm.h"
#include "BkTestLog.h"
#include "BkTestWorld.h"

namespace {

std::vector<int> g_order;  // probe tags in firing order

// What a handler sees and does; the timer's user pointer.
struct Probe {
  int tag = 0;
  int calls = 0;
  int keepFor = 1 << 30;  // uTrue for this many calls, then uFalse
  std::vector<xi32> remains;
  std::vector<xui32> ids;
  std::string arg;
  std::function<void(BkPTm*)> action;
};

Boolean onTimer(BkPTm* t) {
  Probe* p = static_cast<Probe*>(t->mUserPtr);
  ++p->calls;
  p->remains.push_back(t->mRemainRpt);
  p->ids.push_back(t->mTmID);
  p->arg.assign(static_cast<const char*>(t->mArg), t->mArgSize);
  g_order.push_back(p->tag);
  if (p->action) p->action(t);
  return p->calls <= p->keepFor ? uTrue : uFalse;
}

class BkPTmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_order.clear();
    mWorld = bkTestNewWorld();
    ASSERT_NE(mWorld, nullptr);
  }
  void TearDown() override {
    if (mSet != nullptr) bkPTmClose(mSet);
  }
  // The call-trace agent's set: unit SEC, 5 timers, growth by 5.
  void openTrace() {
    mSet = bkPTmOpen(mWorld, BkPTmUnitSEC, 5, 5, 0, -1, -1, 0);
    ASSERT_NE(mSet, nullptr);
  }
  void open(BkPTmUnit unit, xui32 total = 8, xi32 totalGrow = -1, xi32 resolution = 0) {
    mSet = bkPTmOpen(mWorld, unit, total, total, 0, totalGrow, -1, resolution);
    ASSERT_NE(mSet, nullptr);
  }
  void fire(int n = 1) {
    for (int i = 0; i < n; ++i) bkPTmUnitTickHandle(mWorld, mSet->mSensorTimer);
  }
  Boolean control(BkPTmCmd cmd, BkPTmCtrlPara para, BkPTmCtrlPara* out = nullptr) {
    BkPTmCtrl c;
    c.mCmd = cmd;
    c.mPara = para;
    Boolean r = bkPTmControl(mSet, &c);
    if (out != nullptr) *out = c.mPara;
    return r;
  }
  Boolean createTick(xui32 tick, xui32 perTmNum, xui32 argSize, xi32 perGrowNum) {
    BkPTmCtrlPara p;
    p.mCrtTickPara = {tick, perTmNum, argSize, perGrowNum};
    return control(BkPTmCmdCreateTick, p);
  }
  Boolean destroyTick(xui32 tick) {
    BkPTmCtrlPara p;
    p.mDstTickPara = tick;
    return control(BkPTmCmdDestroyTick, p);
  }
  xui32 set(xui32 tick, xui32 repeat, Probe* p, const void* arg = nullptr, xui16 argSize = 0) {
    return bkPTmSet(mSet, tick, repeat, p, const_cast<void*>(arg), argSize, onTimer, nullptr);
  }
  bool sensorOn() const { return mSet->mSensorTimer->mEnabled != 0; }
  xui32 held() const { return mSet->mTmUID->mHoldBucket; }

  BkTestLog mLog;
  BkWorld* mWorld = nullptr;
  BkPTmEntity* mSet = nullptr;
};

// ---------------------------------------------------------------- units and opening

TEST(BkPTmUnitTest, NamesReloadsAndRecordLengths) {
  const char* names[] = {"10MSEC", "50MSEC", "100MSEC", "SEC", "MIN", "1MSEC"};
  for (int u = 0; u < 6; ++u) EXPECT_STREQ(bkPTmBkPTmUnit2Str(static_cast<BkPTmUnit>(u)), names[u]);
  EXPECT_STREQ(bkPTmBkPTmUnit2Str(static_cast<BkPTmUnit>(9)), "invalid unit=9");

  struct Case {
    BkPTmUnit unit;
    xi32 res;
    xui32 reload;
  } cases[] = {
      {BkPTmUnit10MSEC, 0, 2},    {BkPTmUnit10MSEC, 1, 2},    {BkPTmUnit10MSEC, 3, 3},   {BkPTmUnit10MSEC, 10, 10},
      {BkPTmUnit10MSEC, 11, 0},   {BkPTmUnit50MSEC, 0, 10},   {BkPTmUnit50MSEC, 9, 0},   {BkPTmUnit50MSEC, 35, 30},
      {BkPTmUnit50MSEC, 51, 0},   {BkPTmUnit100MSEC, 100, 100}, {BkPTmUnitSEC, 0, 100},  {BkPTmUnitSEC, 5, 0},
      {BkPTmUnitSEC, 300, 300},   {BkPTmUnitSEC, 1000, 1000}, {BkPTmUnitSEC, 1001, 0},   {BkPTmUnitSEC, -1, 0},
      {BkPTmUnitMIN, 0, 100},     {BkPTmUnitMIN, 99, 0},      {BkPTmUnitMIN, 150, 100},  {BkPTmUnitMIN, 60001, 0},
      {BkPTmUnit1MSEC, 0, 1},     {BkPTmUnit1MSEC, -5, 1},    {static_cast<BkPTmUnit>(6), 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bkPTmGetIntvFromUnitNResolution(c.unit, c.res), c.reload) << c.unit << "/" << c.res;
  EXPECT_EQ(bkPTmGetIntvFromPTmUnit(BkPTmUnitMIN), 6000u);
  EXPECT_EQ(bkPTmGetIntvFromPTmUnit(BkPTmUnit1MSEC), 0u);
  EXPECT_EQ(bkPTmDataLen(0), 44);
  EXPECT_EQ(bkPTmDataLen(940), 984);
  EXPECT_EQ(bkPTmDataLen(65535), 43);  // modulo 65536
  BkPTmData d(nullptr);
  d.mArgSize = 7;
  EXPECT_EQ(d.mGetPTmDataLen(), 51);
}

TEST_F(BkPTmTest, OpenBuildsTablesAndADisabledSensor) {
  openTrace();
  EXPECT_EQ(mSet->mWorld, mWorld);
  EXPECT_EQ(mSet->mUnit, BkPTmUnitSEC);
  EXPECT_EQ(mSet->mUnitMultiple, 10u);
  EXPECT_EQ(mSet->mReloadIntv, 100u);
  EXPECT_EQ(mSet->mPerTmNum, 5u);
  EXPECT_EQ(mSet->mTotalGrowNum, 5);
  EXPECT_EQ(mSet->mPerGrowNum, 5);
  EXPECT_EQ(mSet->mTmPoolLen, 420u);  // (44 + 40) x 5
  EXPECT_EQ(mSet->mPerGrowLen, 220);  // 44 x 5: no head term
  BkPTmUID* ids = mSet->mTmUID;
  EXPECT_STREQ(ids->mLable, "BkPTmUID_SEC");
  EXPECT_EQ(ids->mMaxBucketNum, 5u);
  EXPECT_EQ(ids->mMinBucketIndex, 1);
  EXPECT_EQ(ids->mGrowNum, 5u);
  EXPECT_EQ(ids->mUserPtr, mSet);
  EXPECT_EQ(mSet->mTickArray->mMaxEleNum, 100u);
  EXPECT_EQ(mSet->mTickArray->mGrowNum, 100u);
  EXPECT_EQ(mSet->mElePtrArray->mMaxEleNum, 7200u);
  EXPECT_EQ(mSet->mElePtrArray->mGrowNum, 0u);
  BkSensorTimer* s = mSet->mSensorTimer;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->mReload, 100u);
  EXPECT_EQ(s->mInitial, 100u);
  EXPECT_EQ(s->mUserPtr, mSet);
  EXPECT_EQ(s->mRepeatNum, 0u);
  EXPECT_EQ(s->mHandleTimer, bkPTmUnitTickHandle);
  EXPECT_FALSE(sensorOn());

  // Defaults: 1024 timers; a 10 ms unit at 2 ms gives 5 firings per unit.
  BkPTmEntity* other = bkPTmOpen(mWorld, BkPTmUnit10MSEC, 0, 0, 0, -1, -1, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->mTmUID->mMaxBucketNum, 1024u);
  EXPECT_STREQ(other->mTmUID->mLable, "BkPTmUID_10MSEC");
  EXPECT_EQ(other->mUnitMultiple, 5u);
  bkPTmClose(other);
  other = bkPTmOpen(mWorld, BkPTmUnit10MSEC, 4, 0, 0, -1, -1, 3);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->mReloadIntv, 3u);
  EXPECT_EQ(other->mUnitMultiple, 3u);
  bkPTmClose(other);
}

// A refused open leaves nothing behind (the leak checker watches) and
// registers no sensor.
TEST_F(BkPTmTest, RefusedOpensReturnNullAndKeepNothing) {
  const xui32 timersBefore = mWorld->sTimerArray->mHoldNum;
  for (xi32 res : {5, 1001}) {
    mLog.clear();
    EXPECT_EQ(bkPTmOpen(mWorld, BkPTmUnitSEC, 5, 5, 0, -1, -1, res), nullptr) << res;
    EXPECT_TRUE(mLog.has("Invalid Resolution for this Unit. u(3)/r(" + std::to_string(res) + ")"));
    EXPECT_TRUE(mLog.has("new BkPTmEntity() Fail"));
  }
  mLog.clear();
  EXPECT_EQ(bkPTmOpen(mWorld, static_cast<BkPTmUnit>(8), 5, 5, 0, -1, -1, 0), nullptr);
  EXPECT_TRUE(mLog.has("Undefined BkPTmUnit(8)"));
  EXPECT_TRUE(mLog.has("Invalid Resolution for this Unit. u(8)/r(0)"));
  EXPECT_EQ(mWorld->sTimerArray->mHoldNum, timersBefore);

  // A world that cannot take the sensor: no timer would ever fire, so the
  // open fails.
  static char arg0[] = "/bin/bk_ptm_test";
  static char* argv[] = {arg0, nullptr};
  BkWorld bare(1, argv);
  mLog.clear();
  EXPECT_EQ(bkPTmOpen(&bare, BkPTmUnitSEC, 5, 5, 0, -1, -1, 0), nullptr);
  EXPECT_TRUE(mLog.has("bkWorldRegister(BkSensorTimer) Fail"));
  EXPECT_TRUE(mLog.has("new BkPTmEntity() Fail"));
  EXPECT_EQ(bkPTmOpen(nullptr, BkPTmUnitSEC, 5, 5, 0, -1, -1, 0), nullptr);
}

// ---------------------------------------------------------------- timers

// The call-trace agent: tick 5 created with its own sizes, one unlimited
// timer, fired every 50 firings of 100 ms until the handler says no more.
TEST_F(BkPTmTest, CallTraceSequence) {
  openTrace();
  ASSERT_EQ(createTick(5, 5, 0, -1), uTrue);
  BkPTmEle* ele = mSet->mFindEle(5);
  ASSERT_NE(ele, nullptr);
  EXPECT_EQ(ele->mGivenTick, 50u);
  EXPECT_EQ(ele->mIsActive, uTrue);
  EXPECT_EQ(ele->mPool->mQueueSize, 420u);
  EXPECT_EQ(ele->mPool->mPoolGrowSize, 420u);
  EXPECT_EQ(ele->mPool->mMaxTTL, 50u);
  EXPECT_STREQ(ele->mPool->mLable, "GenPool_BkPTmPool_SEC_5");
  EXPECT_EQ(ele->mPool->mMyID->mMaxBucketNum, 5u);
  EXPECT_EQ(ele->mPool->mMyID->mGrowNum, 5u);
  EXPECT_EQ(mSet->mTickArray->mArray[ele->mTickArrayIdx]->mObj, 5u);

  Probe p;
  p.keepFor = 2;  // registered at the third try
  EXPECT_EQ(bkPTmSet(mSet, 5, 0, &p, nullptr, 0, onTimer, nullptr), 1u);
  EXPECT_TRUE(sensorOn());
  fire(49);
  EXPECT_EQ(p.calls, 0);
  fire();
  EXPECT_EQ(p.calls, 1);
  fire(49);
  EXPECT_EQ(p.calls, 1);
  fire();
  EXPECT_EQ(p.calls, 2);
  EXPECT_TRUE(sensorOn());
  fire(50);
  EXPECT_EQ(p.calls, 3);
  EXPECT_EQ(p.remains, (std::vector<xi32>{-1, -1, -1}));
  EXPECT_EQ(p.ids, (std::vector<xui32>{1, 1, 1}));
  EXPECT_EQ(held(), 0u);
  EXPECT_FALSE(sensorOn());  // nothing left: switched off in the same pass
  EXPECT_TRUE(mLog.has("bkPTmUnitTickHandle : entity->mSensorTimer->mDisable()"));
  fire(200);
  EXPECT_EQ(p.calls, 3);
}

TEST_F(BkPTmTest, RepeatCountsAndTheRemainingFirings) {
  open(BkPTmUnit10MSEC);  // 5 firings per unit
  Probe three, one;
  one.keepFor = 0;  // returns uFalse; a one-shot ends anyway
  ASSERT_NE(set(1, 3, &three), 0u);
  ASSERT_NE(set(2, 1, &one), 0u);
  fire(30);
  EXPECT_EQ(three.remains, (std::vector<xi32>{2, 1, 0}));
  EXPECT_EQ(one.remains, (std::vector<xi32>{0}));
  EXPECT_EQ(held(), 0u);
  EXPECT_FALSE(sensorOn());

  // A handler that sets its remaining count to 0 ends its timer; the count
  // it leaves otherwise does not change the next one.
  Probe self;
  self.action = [](BkPTm* t) {
    Probe* p = static_cast<Probe*>(t->mUserPtr);
    t->mRemainRpt = p->calls == 1 ? 50 : 0;
  };
  ASSERT_NE(set(1, 4, &self), 0u);
  fire(20);
  EXPECT_EQ(self.remains, (std::vector<xi32>{3, 2}));
}

TEST_F(BkPTmTest, TimersOfOneTickSetBetweenTwoFiringsExpireTogetherInOrder) {
  open(BkPTmUnit10MSEC);
  Probe a, b, c;
  a.tag = 1;
  b.tag = 2;
  c.tag = 3;
  ASSERT_NE(set(2, 1, &a), 0u);
  ASSERT_NE(set(2, 1, &b), 0u);
  fire(4);
  ASSERT_NE(set(2, 1, &c), 0u);  // four firings later: expires four firings later
  fire(5);
  EXPECT_EQ(g_order, (std::vector<int>{}));
  fire();
  EXPECT_EQ(g_order, (std::vector<int>{1, 2}));
  fire(3);
  EXPECT_EQ(g_order, (std::vector<int>{1, 2}));
  fire();
  EXPECT_EQ(g_order, (std::vector<int>{1, 2, 3}));
}

// A cancelled record stays in its pool, silently, and keeps the sensor on
// until its expiry firing; its id is free at once.
TEST_F(BkPTmTest, CancelledRecordKeepsTheSensorOnUntilItsExpiry) {
  openTrace();
  Probe p;
  const xui32 id = set(2, 0, &p);  // 20 firings
  ASSERT_EQ(id, 1u);
  fire(5);
  ASSERT_EQ(bkPTmCancel(mSet, id, nullptr), uTrue);
  EXPECT_EQ(held(), 0u);
  EXPECT_TRUE(mLog.has("pool->mCancelPayload("));
  fire(14);
  EXPECT_TRUE(sensorOn());
  fire();
  EXPECT_FALSE(sensorOn());
  EXPECT_EQ(p.calls, 0);

  // Cancelling an id that is not held.
  mLog.clear();
  EXPECT_EQ(bkPTmCancel(mSet, id, nullptr), uFalse);
  EXPECT_TRUE(mLog.has("entity->mTmUID->mFind(1) Fail. err(entry(1) is Not Used) (0)/(5)"));
  EXPECT_EQ(bkPTmCancel(mSet, 77, nullptr), uFalse);
  EXPECT_TRUE(mLog.has("entity->mTmUID->mFind(77) Fail. err(Out of Range uid(77)/(1,5)) (0)/(5)"));
  BkPTm rec = {};
  rec.mRemainRpt = 5;
  EXPECT_EQ(bkPTmCancel(nullptr, 1, &rec), uFalse);
  EXPECT_EQ(rec.mRemainRpt, 0);
  EXPECT_TRUE(mLog.has("Invalid NULL Input for bkPTmCancel()"));
}

// A handler ends its own timer by cancelling with its record: the cancel
// fails (the record has left the pool) and the id is freed on return.
TEST_F(BkPTmTest, HandlerCancelsItself) {
  open(BkPTmUnit10MSEC);
  // A record index of one entry: the record id the firing timer had is the
  // one the next record of the pool gets.
  ASSERT_EQ(createTick(1, 1, 4, -1), uTrue);
  Probe p, other;
  BkPTmEntity* s = mSet;
  Boolean result = uTrue;
  p.action = [&](BkPTm* t) {
    // Another timer takes a record of the same pool first.
    bkPTmSet(s, 1, 0, &other, nullptr, 0, onTimer, t);
    result = bkPTmCancel(s, t->mTmID, t);
  };
  ASSERT_EQ(set(1, 0, &p), 1u);
  fire(5);
  EXPECT_EQ(p.calls, 1);
  EXPECT_EQ(result, uFalse);
  EXPECT_EQ(held(), 1u);  // the other timer only
  fire(10);
  EXPECT_EQ(p.calls, 1);
  EXPECT_EQ(other.calls, 2);  // never cancelled by mistake
}

TEST_F(BkPTmTest, ArgumentsAreCopiedWithinTheirLimits) {
  open(BkPTmUnit10MSEC);
  Probe p;
  std::string arg(940, 'x');
  arg[0] = 'A';
  arg[939] = 'Z';
  ASSERT_NE(set(1, 1, &p, arg.data(), 940), 0u);
  arg[0] = 'B';  // the caller keeps its buffer
  fire(5);
  ASSERT_EQ(p.calls, 1);
  EXPECT_EQ(p.arg.size(), 940u);
  EXPECT_EQ(p.arg.front(), 'A');
  EXPECT_EQ(p.arg.back(), 'Z');

  std::string big(1089, 'y');
  for (xui16 size : {941, 1000, 1088}) {
    mLog.clear();
    EXPECT_EQ(set(1, 1, &p, big.data(), size), 0u) << size;
    EXPECT_TRUE(mLog.has("ele->mPool->mSetPayload(" + std::to_string(size + 44) + ") Fail")) << size;
  }
  mLog.clear();
  EXPECT_EQ(set(1, 1, &p, big.data(), 1089), 0u);
  EXPECT_TRUE(mLog.has("Too Big argSize (1089)/(1088)"));
  EXPECT_TRUE(mLog.has("bkPTmInternalSet(1) Fail"));
  EXPECT_EQ(held(), 0u);  // no refusal keeps an id
  // A size without bytes copies nothing.
  Probe q;
  ASSERT_NE(set(1, 1, &q, nullptr, 4), 0u);
  fire(5);
  EXPECT_EQ(q.calls, 1);
  EXPECT_EQ(q.arg.size(), 4u);
}

TEST_F(BkPTmTest, TickBounds) {
  open(BkPTmUnit10MSEC);
  Probe p;
  EXPECT_EQ(set(0, 0, &p), 0u);
  EXPECT_TRUE(mLog.has("Invalid tick(0) or repeatNum(-1) for bkPTmSet()"));
  EXPECT_NE(set(7199, 0, &p), 0u);
  EXPECT_EQ(mSet->mFindEle(7199)->mGivenTick, 7199u * 5);
  EXPECT_EQ(set(7200, 0, &p), 0u);
  EXPECT_TRUE(mLog.has("entity->mPTmElePtrArray->mISet(7200) Fail. err(Out of Range (7200)/(0,7200,7200))"));
  EXPECT_EQ(createTick(7200, 2, 0, -1), uFalse);
  EXPECT_TRUE(mLog.has("entity->mPTmElePtrArray->mISet(7200) Fail"));
  EXPECT_TRUE(mLog.has("entity->mCreateTick() Fail"));
  EXPECT_EQ(createTick(0, 2, 0, -1), uFalse);
  EXPECT_TRUE(mLog.has("Invalid (0) tick for BkPTmEntity::mCreateTicks()"));
  EXPECT_EQ(held(), 1u);
  EXPECT_EQ(mSet->mTickArray->mHoldNum, 1u);
  EXPECT_EQ(bkPTmSet(mSet, 3, 0, &p, nullptr, 0, nullptr, nullptr), 0u);  // no handler
  EXPECT_EQ(bkPTmSet(nullptr, 3, 0, &p, nullptr, 0, onTimer, nullptr), 0u);
  EXPECT_TRUE(mLog.has("Invalid NULL Input for bkPTmSet()"));
}

// The id table grows by its step with its notice; with no step a full table
// refuses until an id is freed.
TEST_F(BkPTmTest, IdTableGrowthAndExhaustion) {
  openTrace();
  Probe p;
  for (xui32 i = 1; i <= 6; ++i) EXPECT_EQ(set(5, 0, &p), i);
  EXPECT_EQ(mSet->mTmUID->mMaxBucketNum, 10u);
  EXPECT_TRUE(mLog.has("BkPTmUID_SEC Grow (5)->(10)"));
  // A record takes 88 bytes of the queue (40-byte head, 44 bytes padded to
  // 48): the 420-byte pool of tick 5 grows by 220 at the fifth record.
  EXPECT_TRUE(mLog.has("GenPool(GenPool_BkPTmPool_SEC_5) grow (420)->(640) cur_pcount=4"));
  bkPTmClose(mSet);

  mSet = bkPTmOpen(mWorld, BkPTmUnitSEC, 5, 5, 0, 0, -1, 0);
  ASSERT_NE(mSet, nullptr);
  for (xui32 i = 1; i <= 5; ++i) EXPECT_EQ(set(5, 0, &p), i);
  mLog.clear();
  EXPECT_EQ(set(5, 0, &p), 0u);
  EXPECT_TRUE(mLog.has("entity->mTmUID->mGetNextEntryId() tick(5) Fail mMaxBucketNum(5) mHoldBucket(5) "
                       "mLastBucket(4) err(Max Hold Num Over (5)/(5))mGrowNum(0)"));
  ASSERT_EQ(bkPTmCancel(mSet, 3, nullptr), uTrue);
  EXPECT_EQ(set(5, 0, &p), 3u);
}

// ---------------------------------------------------------------- control

TEST_F(BkPTmTest, CreateAndDestroyTicks) {
  open(BkPTmUnit10MSEC);
  ASSERT_EQ(createTick(4, 3, 16, 2), uTrue);
  BkPTmEle* ele = mSet->mFindEle(4);
  ASSERT_NE(ele, nullptr);
  EXPECT_EQ(ele->mPool->mQueueSize, (60u + 40u) * 3);
  EXPECT_EQ(ele->mPool->mPoolGrowSize, (60u + 40u) * 2);
  // An existing tick keeps its pool.
  ASSERT_EQ(createTick(4, 9, 0, -1), uTrue);
  EXPECT_EQ(mSet->mFindEle(4), ele);
  EXPECT_EQ(ele->mPool->mQueueSize, 300u);

  BkPTmCtrlPara none;
  none.mDstTickPara = 0;
  EXPECT_EQ(destroyTick(0), uFalse);
  EXPECT_TRUE(mLog.has("entity->mDestroyTick() Fail"));
  EXPECT_EQ(destroyTick(9), uFalse);
  EXPECT_TRUE(mLog.has("mElePtrArray->mFind(9) Fail. err("));
  EXPECT_EQ(control(static_cast<BkPTmCmd>(7), none), uFalse);
  EXPECT_TRUE(mLog.has("Undefine cmd(7) for bkPTmControl()"));
  EXPECT_EQ(bkPTmControl(mSet, nullptr), uFalse);
  EXPECT_TRUE(mLog.has("Invalid NULL Input for bkPTmControl()"));

  // Destroying a tick lowers the bound of the count-down's scan.
  ASSERT_EQ(createTick(6, 3, 0, -1), uTrue);
  EXPECT_EQ(mSet->mTickArray->mMaxEleId, 2u);
  ASSERT_EQ(destroyTick(6), uTrue);
  EXPECT_EQ(mSet->mTickArray->mMaxEleId, 1u);
  EXPECT_EQ(mSet->mFindEle(6), nullptr);
}

// A destroyed tick takes its running timers along: they never fire, their
// ids are free, and a tick made anew is not reached through the old ids.
TEST_F(BkPTmTest, DestroyedTickReleasesItsTimers) {
  open(BkPTmUnit10MSEC);
  Probe a, b, keep;
  const xui32 ida = set(3, 0, &a);
  const xui32 idb = set(3, 0, &b);
  ASSERT_NE(set(2, 0, &keep), 0u);
  ASSERT_EQ(held(), 3u);
  ASSERT_EQ(destroyTick(3), uTrue);
  EXPECT_EQ(held(), 1u);
  fire(15);
  EXPECT_EQ(a.calls, 0);
  EXPECT_EQ(b.calls, 0);
  EXPECT_EQ(keep.calls, 1);

  Probe c;
  const xui32 idc = set(3, 0, &c);  // tick 3 anew; its first record has pool id 1 again
  ASSERT_NE(idc, 0u);
  EXPECT_EQ(bkPTmCancel(mSet, ida, nullptr), uFalse);
  EXPECT_EQ(bkPTmCancel(mSet, idb, nullptr), uFalse);
  fire(15);
  EXPECT_EQ(c.calls, 1);
}

// A timer whose re-arming fails ends with its id released.
TEST_F(BkPTmTest, FailedReArmReleasesTheId) {
  open(BkPTmUnit10MSEC);
  ASSERT_EQ(createTick(1, 1, 4, 0), uTrue);  // room for one record, no growth
  Probe first, second;
  BkPTmEntity* s = mSet;
  first.action = [&](BkPTm*) { bkPTmSet(s, 1, 0, &second, nullptr, 0, onTimer, nullptr); };
  ASSERT_EQ(set(1, 0, &first), 1u);
  fire(5);
  EXPECT_EQ(first.calls, 1);
  EXPECT_TRUE(mLog.has("ele->mPool->mSetPayload() Fail"));
  EXPECT_EQ(held(), 1u);
  BkPTmID* id = nullptr;
  EXPECT_EQ(mSet->mTmUID->mFind(1, &id, nullptr), uFalse);  // the first timer's id is free
  fire(5);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(first.calls, 1);
}

// A handler cannot destroy the tick that is counting down; it can close its
// set, which happens at the end of the pass with no further handler run.
TEST_F(BkPTmTest, HandlersDestroyingTheirTickOrClosingTheSet) {
  open(BkPTmUnit10MSEC);
  Probe mine;
  BkPTmEntity* s = mSet;
  Boolean destroyed = uTrue;
  mine.action = [&](BkPTm*) {
    BkPTmCtrl c;
    c.mCmd = BkPTmCmdDestroyTick;
    c.mPara.mDstTickPara = 1;
    destroyed = bkPTmControl(s, &c);
  };
  ASSERT_NE(set(1, 2, &mine), 0u);
  fire(5);
  EXPECT_EQ(destroyed, uFalse);
  EXPECT_TRUE(mLog.has("tick(1) is being counted down: not destroyed"));
  fire(5);
  EXPECT_EQ(mine.calls, 2);

  // Two ticks due in one pass: the first handler closes the set.
  const xui32 timersBefore = mWorld->sTimerArray->mHoldNum;
  Probe closer, after, sameTick;
  closer.action = [&](BkPTm*) { bkPTmClose(s); };
  ASSERT_NE(set(2, 0, &after), 0u);  // tick 2, slot after tick 1: due in 10 firings
  fire(5);
  ASSERT_NE(set(1, 0, &closer), 0u);  // due in 5 firings, with `after`
  ASSERT_NE(set(1, 0, &sameTick), 0u);
  BkSensorTimer* sensor = mSet->mSensorTimer;
  mSet = nullptr;  // closed by its handler in the fifth pass
  for (int i = 0; i < 5; ++i) bkPTmUnitTickHandle(mWorld, sensor);
  EXPECT_EQ(closer.calls, 1);
  EXPECT_EQ(sameTick.calls, 0);
  EXPECT_EQ(after.calls, 0);
  EXPECT_EQ(mWorld->sTimerArray->mHoldNum, timersBefore - 1);  // the sensor went too
}

// A new unit counts in firings of the set's own sensor.
TEST_F(BkPTmTest, ChangeUnitUsesTheReloadInterval) {
  openTrace();  // SEC at 100 ms
  BkPTmCtrlPara p, out;
  p.mUnit = BkPTmUnitMIN;
  ASSERT_EQ(control(BkPTmCmdChangeUnit, p), uTrue);
  EXPECT_EQ(mSet->mUnitMultiple, 600u);
  ASSERT_EQ(control(BkPTmCmdGetUnit, p, &out), uTrue);
  EXPECT_EQ(out.mUnit, BkPTmUnitMIN);
  Probe pr;
  ASSERT_NE(set(1, 1, &pr), 0u);
  BkPTmEle* ele = mSet->mFindEle(1);
  EXPECT_EQ(ele->mGivenTick, 600u);
  EXPECT_STREQ(ele->mPool->mLable, "GenPool_BkPTmPool_MIN_1");
  fire(599);
  EXPECT_EQ(pr.calls, 0);
  fire();
  EXPECT_EQ(pr.calls, 1);

  // Units shorter than a firing, and undefined ones, are refused.
  for (BkPTmUnit u : {BkPTmUnit1MSEC, BkPTmUnit10MSEC, BkPTmUnit50MSEC}) {
    p.mUnit = u;
    EXPECT_EQ(control(BkPTmCmdChangeUnit, p), uFalse) << u;
  }
  p.mUnit = static_cast<BkPTmUnit>(9);
  EXPECT_EQ(control(BkPTmCmdChangeUnit, p), uFalse);
  EXPECT_TRUE(mLog.has("Undefined BkPTmUnit(9)"));
  EXPECT_TRUE(mLog.has("entity->mChangeUnit() Fail"));
  EXPECT_EQ(mSet->mUnit, BkPTmUnitMIN);
  EXPECT_EQ(mSet->mUnitMultiple, 600u);
  p.mUnit = BkPTmUnit100MSEC;
  ASSERT_EQ(control(BkPTmCmdChangeUnit, p), uTrue);
  EXPECT_EQ(mSet->mUnitMultiple, 1u);
  // The sensor keeps its interval and existing ticks their lifetimes.
  EXPECT_EQ(mSet->mSensorTimer->mReload, 100u);
  EXPECT_EQ(mSet->mFindEle(1)->mGivenTick, 600u);
}

TEST_F(BkPTmTest, SettingMovesTheNextFiringAndNullInputsAreRefused) {
  openTrace();
  mWorld->eventTime.tv_sec = 1000;
  mWorld->eventTime.tv_usec = 950000;
  Probe p;
  ASSERT_NE(set(5, 0, &p), 0u);
  EXPECT_EQ(mSet->mSensorTimer->mNextTo.tv_sec, 1001);
  EXPECT_EQ(mSet->mSensorTimer->mNextTo.tv_usec, 50000);
  mWorld->eventTime.tv_sec = 2000;
  ASSERT_NE(set(5, 0, &p), 0u);
  EXPECT_EQ(mSet->mSensorTimer->mNextTo.tv_sec, 2001);

  bkPTmClose(nullptr);
  EXPECT_TRUE(mLog.has("Invalid NULL Input for bkPTmClose()"));
  bkPTmUnitTickHandle(mWorld, nullptr);
  EXPECT_TRUE(mLog.has("Invalid NULL Input for sensor"));
  bkGenPoolTtlHandle(nullptr, 44, nullptr);
  EXPECT_TRUE(mLog.has("Invalid NULL Input for bkGenPoolTtlHandle()"));
  char junk[60] = {};
  bkGenPoolTtlHandle(junk, 50, nullptr);  // claims 0 argument bytes
  EXPECT_TRUE(mLog.has("payload Len is not consistent(50)/(44)"));
  bkPTmPoolGrowNotifyFn(nullptr, 1);
  EXPECT_TRUE(mLog.has("Invalid NULL for bkPTmPoolGrowNotifyFn()"));
  bkPTmUIDGrowNotifyFn(nullptr, 1);
  EXPECT_TRUE(mLog.has("Invalid NULL for bkPTmUIDGrowNotifyFn()"));
}

}  // namespace
