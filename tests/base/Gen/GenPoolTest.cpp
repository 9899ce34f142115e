// Payload pool: record layout, ring wrap, growth, lifetimes and ticks, the id
// index, iteration and cloning.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GenPool.h"

namespace {

// Handler bookkeeping shared by the tests (the handlers are plain functions).
struct Fired {
  // Payloads and arguments from the expiry handlers, in firing order, with separate counts for the
  // plain handler and the argument handler.
  std::vector<std::string> payloads;
  std::vector<std::string> args;
  int plain = 0;
  int withArg = 0;
  void clear() { *this = Fired(); }
};
Fired g_fired;

// Plain expiry handler; it copies the payload bytes so they outlive the record.
void onTtl(void* payload, xui16 len, GenPool*) {
  ++g_fired.plain;
  g_fired.payloads.emplace_back(static_cast<char*>(payload), len);
}

void onTtlArg(void* payload, xui16 len, void* arg, xui16 argLen, GenPool*) {
  ++g_fired.withArg;
  g_fired.payloads.emplace_back(static_cast<char*>(payload), len);
  g_fired.args.emplace_back(static_cast<char*>(arg), argLen);
}

std::vector<int> g_grown;
// Records the queue size before each growth step. One set can produce several steps, such as 100
// and then 200.
void onGrow(void*, int old) { g_grown.push_back(old); }

class GenPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fired.clear();
    g_grown.clear();
    errorData.string[0] = '\0';
  }
  // Sets a payload with the given handler (onTtl unless another is named) and the per-call ttl.
  // When uid is given, it receives the record's id.
  static Boolean put(GenPool& p, const std::string& s, xi32* uid = nullptr, xui32 ttl = 0,
                     GenPoolTtlHandle cb = onTtl) {
    return p.mSetPayload(s.data(), static_cast<xui16>(s.size()), uid, cb, ttl);
  }
  // Removes and returns the oldest record; "<fail>" marks a failed get.
  static std::string take(GenPool& p) {
    void* pl = nullptr;
    xui16 len = 0;
    if (p.mGetPayload(&pl, &len, nullptr, nullptr) != uTrue) return "<fail>";
    return std::string(static_cast<char*>(pl), len);
  }
  // Collects payloads from oldest to newest without removing them. A failed rewind also gives an
  // empty result.
  static std::vector<std::string> walk(GenPool& p) {
    std::vector<std::string> out;
    if (p.mRewind() != uTrue) return out;
    void* pl;
    xui16 len;
    while (p.mNextPayload(&pl, &len, nullptr, nullptr, nullptr) == uTrue)
      out.emplace_back(static_cast<char*>(pl), len);
    return out;
  }
  // Each mHandleTtl call is one tick, and each must succeed.
  static void ticks(GenPool& p, int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(uTrue, p.mHandleTtl());
  }
};

TEST_F(GenPoolTest, ConstructionDefaultsAndLabels) {
  // Argument order as these tests use it: queue size, ttl, growth step, id-index buckets, index
  // growth step, per-tick handler budget, label, argument room, growth callback and maximum
  // payload size. All zeros select the defaults checked below.
  GenPool p(0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0);
  ASSERT_EQ(uTrue, p.mIsValid);
  EXPECT_EQ(100u, p.mQueueSize);
  EXPECT_EQ(100u, p.mRemSpace);
  EXPECT_EQ(10u, p.mMaxTTL);
  EXPECT_EQ(100, p.mMaxProcessingTtlCount);
  EXPECT_EQ(65536000u, p.mMaxGrowSize);
  EXPECT_EQ(uFalse, p.mIsGrow);
  EXPECT_STREQ("GenPool", p.mLable);
  EXPECT_EQ(nullptr, p.mMyID);
  EXPECT_EQ(nullptr, p.mLocalBuffer);
  // The label is the object's first field, so their addresses match.
  EXPECT_EQ(reinterpret_cast<void*>(&p), reinterpret_cast<void*>(p.mLable));  // first field

  // A timer pool's label (47 characters with the prefix) fits whole; longer
  // ones are cut without touching the next field.
  GenPool t(0, 5, 0, 8, -1, -1, "BkPTmPool_UNKNOWN_UNIT_4294967295_4294967295", 0, nullptr, 1024);
  // Labels get a "GenPool_" prefix.
  EXPECT_STREQ("GenPool_BkPTmPool_UNKNOWN_UNIT_4294967295_4294967295", t.mLable);
  std::string huge(200, 'L');
  // A 200-character label is cut to 63 characters, while a queue size of 64 is kept as asked.
  GenPool l(64, 0, 0, 0, 0, 0, huge.c_str(), 0, nullptr, 0);
  EXPECT_EQ(63u, strlen(l.mLable));
  EXPECT_EQ(64u, l.mRemSpace);
  EXPECT_EQ(64u, l.mQueueSize);
  ASSERT_NE(nullptr, t.mMyID);
  // Ids start at 1, and a negative index step takes the index size, 8.
  EXPECT_EQ(1, t.mMyID->mMinBucketIndex);
  EXPECT_EQ(8u, t.mMyID->mMaxBucketNum);
  EXPECT_EQ(8u, t.mMyID->mGrowNum);  // negative step: the index size
  EXPECT_STREQ(t.mLable, t.mMyID->mLable);
}

TEST_F(GenPoolTest, RecordLayoutAndFullQueue) {
  // A record is a 40-byte head, then the payload rounded up to 8, then the argument rounded up to
  // 8 when arguments are on. So 5 or 8 bytes give 48, and 5 bytes plus a 3-byte argument give 56.
  EXPECT_EQ(48u, GenPool::sRecordSize(5, 0, uFalse));
  EXPECT_EQ(48u, GenPool::sRecordSize(8, 0, uFalse));
  EXPECT_EQ(56u, GenPool::sRecordSize(5, 3, uTrue));
  GenPool p(100, 0, 0, 0, 0, 0, "q", 0, nullptr, 0);
  ASSERT_EQ(uTrue, put(p, "hello"));
  ASSERT_EQ(uTrue, put(p, "world"));
  // Two 48-byte records leave 4 of the 100 bytes.
  EXPECT_EQ(4u, p.mRemSpace);
  const GenPayloadHead* h = reinterpret_cast<const GenPayloadHead*>(p.mQueue);
  EXPECT_EQ(5u, h->mPayloadLength);
  EXPECT_EQ(3u, h->mPayloadPendingInfo);
  // The payload starts right after the 40-byte head, and the second record starts right after the
  // first, at 48.
  EXPECT_EQ(0, memcmp(p.mQueue + 40, "hello", 5));
  EXPECT_EQ(0, memcmp(p.mQueue + 48 + 40, "world", 5));
  // There is no room and no growth step, so the third set fails and nothing is placed.
  EXPECT_EQ(uFalse, put(p, "third"));
  EXPECT_STREQ("Grow Flag is uFalse", errorData.string);
  EXPECT_EQ(2u, p.mCurPCount);
  EXPECT_EQ((std::vector<std::string>{"hello", "world"}), walk(p));
  EXPECT_EQ("hello", take(p));
  EXPECT_EQ("world", take(p));
  EXPECT_EQ("<fail>", take(p));
  EXPECT_STREQ("mCurPCount == 0", errorData.string);
}

TEST_F(GenPoolTest, WrapSetsTheTailAsideAndReleasesIt) {
  GenPool p(200, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0);
  // Three 48-byte records use 144 of 200 bytes and leave 56 at the tail. Taking two of them frees
  // 96 bytes at the front.
  for (const char* s : {"r1", "r2", "r3"}) ASSERT_EQ(uTrue, put(p, s));
  EXPECT_EQ("r1", take(p));
  EXPECT_EQ("r2", take(p));
  EXPECT_EQ(152u, p.mRemSpace);
  std::string big(24, 'B');  // 64-byte record, 56 bytes left after r3
  // The 64-byte record does not fit the 56-byte tail, so it goes to the start of the queue. The
  // tail is set aside until r3 is taken: 200 - 48 - 64 - 56 = 32 bytes free.
  ASSERT_EQ(uTrue, put(p, big));
  EXPECT_EQ(p.mQueue, p.mLastPPtr);  // at the start of the queue
  EXPECT_EQ(56u, p.mRemButNotUsed);
  EXPECT_EQ(32u, p.mRemSpace);
  // mEndPPtr marks where the wrapped tail begins, here at the oldest record, r3.
  EXPECT_EQ(p.mFirstPPtr, p.mEndPPtr);
  // Iteration crosses the end of the queue in age order.
  EXPECT_EQ((std::vector<std::string>{"r3", big}), walk(p));
  void* pl;
  xui16 len;
  EXPECT_EQ(uFalse, p.mNextPayload(&pl, &len, nullptr, nullptr, nullptr));
  EXPECT_STREQ("mCurPCount==0 || mLast = uTrue", errorData.string);
  // Taking r3 releases the set-aside tail. All 136 bytes after the 64-byte record are then free on
  // the right, and mEndPPtr is cleared.
  EXPECT_EQ("r3", take(p));
  EXPECT_EQ(136u, p.mRemSpace);
  EXPECT_EQ(136u, p.mRemRightSpace);
  EXPECT_EQ(0u, p.mRemButNotUsed);
  EXPECT_EQ(nullptr, p.mEndPPtr);
  EXPECT_EQ(big, take(p));
}

TEST_F(GenPoolTest, GrowthStepsNotifyAndKeepOrder) {
  GenPool p(100, 0, 100, 0, 0, 0, nullptr, 0, onGrow, 0);
  ASSERT_EQ(uTrue, put(p, "early"));
  // The record is 40 + 208 = 248 bytes. The 52 free bytes, and the 152 after one step of 100, are
  // too few, so a second step follows, leaving 300 - 48 - 248 = 4.
  std::string big(208, 'x');  // a 248-byte record
  ASSERT_EQ(uTrue, put(p, big));
  EXPECT_EQ(300u, p.mQueueSize);
  EXPECT_EQ((std::vector<int>{100, 200}), g_grown);
  EXPECT_EQ(4u, p.mRemSpace);
  EXPECT_EQ((std::vector<std::string>{"early", big}), walk(p));

  // Growth of a wrapped queue copies both runs in age order.
  GenPool w(200, 0, 64, 0, 0, 0, nullptr, 0, onGrow, 0);
  // After a3 is the only record left, the 64-byte 'w' record wraps as in the test above, with 56
  // tail bytes set aside.
  for (const char* s : {"a1", "a2", "a3"}) put(w, s);
  take(w);
  take(w);
  put(w, std::string(24, 'w'));  // wraps, leaving a 32-byte gap
  ASSERT_EQ(56u, w.mRemButNotUsed);
  ASSERT_EQ(32u, w.mRemSpace);
  // The 144-byte record needs a growth step. The 264-byte queue holds a3 and the 'w' record from
  // its start, followed by the new record, and drops the tail gap: 264 - 48 - 64 - 144 = 8.
  ASSERT_EQ(uTrue, put(w, std::string(100, 'g')));  // needs growth
  EXPECT_EQ(264u, w.mQueueSize);
  EXPECT_EQ((std::vector<std::string>{"a3", std::string(24, 'w'), std::string(100, 'g')}), walk(w));
  EXPECT_EQ(w.mQueue, w.mFirstPPtr);  // no longer wrapped
  EXPECT_EQ(0u, w.mRemButNotUsed);
  EXPECT_EQ(8u, w.mRemSpace);
}

TEST_F(GenPoolTest, GrowthCeilingIsCheckedOncePerSet) {
  GenPool p(100, 0, 100, 0, 0, 0, nullptr, 0, onGrow, 0);
  // With a ceiling of 150, the 144-byte record would need a step to 200, so the set fails and the
  // queue and count stay as they were.
  p.mMaxGrowSize = 150;
  put(p, "x");
  EXPECT_EQ(uFalse, put(p, std::string(100, 'y')));
  EXPECT_STREQ("[GenPool::mSetPayload] Grow Fail QSize*2(200)tlength(144)", errorData.string);
  EXPECT_EQ(100u, p.mQueueSize);
  EXPECT_EQ(1u, p.mCurPCount);
  // Within the ceiling at the first growth, later growths of the same set go on.
  p.mMaxGrowSize = 200;
  // The 240-byte record needs steps to 200 and then 300, and only the first step is checked
  // against the ceiling of 200.
  ASSERT_EQ(uTrue, put(p, std::string(200, 'z')));
  EXPECT_EQ(300u, p.mQueueSize);
  // A huge step cannot wrap the 32-bit size past the ceiling check.
  GenPool q(100, 0, 0xFFFFFF00u, 0, 0, 0, nullptr, 0, nullptr, 0);
  // 100 plus this step passes 2^32 and wraps to a small size, yet the set must still fail.
  put(q, std::string(50, 'a'));
  EXPECT_EQ(uFalse, put(q, std::string(50, 'b')));
  EXPECT_EQ(0, strncmp("[GenPool::mSetPayload] Grow Fail", errorData.string, 32));
}

TEST_F(GenPoolTest, PayloadSizeLimitAndMissingLocalBuffer) {
  // The last argument limits the record size, not the payload. 24 bytes make a 64-byte record and
  // pass; 25 bytes make 72 and fail.
  GenPool p(1000, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 64);
  EXPECT_EQ(uTrue, put(p, std::string(24, 'a')));
  EXPECT_EQ(uFalse, put(p, std::string(25, 'a')));
  EXPECT_STREQ("Invalid payload lengthInput payload length(72), Max payload length(64)", errorData.string);
  GenPool n(1000, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0);
  put(n, "x");
  // With a maximum payload size of 0 there is no local buffer, and the expiry pass refuses to run.
  EXPECT_EQ(uFalse, n.mHandleTtl());
  EXPECT_STREQ("mMaxPayloadSize setted zero", errorData.string);
}

TEST_F(GenPoolTest, LifetimesAreADeltaList) {
  // Pool ttl is 10 and the handler budget is unlimited.
  GenPool p(4096, 10, 0, 0, 0, -1, nullptr, 0, nullptr, 256);
  ASSERT_EQ(uTrue, put(p, "A"));  // tick 0
  ticks(p, 3);
  ASSERT_EQ(uTrue, put(p, "B", nullptr, 99));  // tick 3; the per-call ttl has no effect
  ticks(p, 6);
  EXPECT_EQ(0, g_fired.plain);
  ticks(p, 1);  // tick 10
  // A fires 10 ticks after its set at tick 0, and B fires 10 ticks after its set at tick 3.
  EXPECT_EQ((std::vector<std::string>{"A"}), g_fired.payloads);
  ticks(p, 2);
  EXPECT_EQ(1, g_fired.plain);
  ticks(p, 1);  // tick 13
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), g_fired.payloads);
  // An empty pool counts no tick.
  ticks(p, 5);
  EXPECT_EQ(2, g_fired.plain);

  // Removing the first record early does not move the second one's expiry.
  g_fired.clear();
  // Counting starts again, with C at tick 0 and D at tick 3.
  ASSERT_EQ(uTrue, put(p, "C"));
  ticks(p, 3);
  ASSERT_EQ(uTrue, put(p, "D"));
  ticks(p, 2);
  // Taking C early hands its remaining time to D, which still expires 10 ticks after its own set.
  EXPECT_EQ("C", take(p));  // after 5 ticks
  ticks(p, 7);             // tick 12
  EXPECT_EQ(0, g_fired.plain);
  ticks(p, 1);             // tick 13
  EXPECT_EQ((std::vector<std::string>{"D"}), g_fired.payloads);

  // The per-call ttl counts for a record set into an empty pool.
  g_fired.clear();
  put(p, "E", nullptr, 2);
  ticks(p, 1);
  EXPECT_EQ(0, g_fired.plain);
  ticks(p, 1);
  EXPECT_EQ(1, g_fired.plain);
}

TEST_F(GenPoolTest, BudgetAllowsOneMoreHandlerThanItsValue) {
  // The queue holds exactly 150 records of 48 bytes, all expiring at tick 3. A zero budget means
  // the default of 100.
  GenPool p(150 * 48, 3, 0, 0, 0, 0, nullptr, 0, nullptr, 64);
  for (int i = 0; i < 150; ++i) ASSERT_EQ(uTrue, put(p, "rec" + std::to_string(i)));
  ticks(p, 2);
  EXPECT_EQ(0, g_fired.plain);
  ticks(p, 1);
  // 101 handlers run on the expiry tick, and the other 49 run on the next tick even though their
  // time has already passed.
  EXPECT_EQ(101, g_fired.plain);
  EXPECT_EQ(101u, p.mCurDelPCount);
  EXPECT_EQ(49u, p.mCurPCount);
  ticks(p, 1);
  EXPECT_EQ(150, g_fired.plain);
  EXPECT_EQ("rec149", g_fired.payloads.back());
  EXPECT_EQ(0u, p.mCurPCount);
}

// Periodic timers: each expiry sets its payload again into the same pool
// (with the pool's own lifetime); in the first period timers 0 to 4 also
// start a second timer (id + 100), so the full queue grows in the middle of
// the tick.
std::vector<int> g_rearmFired;
void rearm(void* payload, xui16 len, GenPool* pool) {
  // The first 4 payload bytes hold the timer id.
  int id;
  memcpy(&id, payload, sizeof(id));
  g_rearmFired.push_back(id);
  // The handler sets its payload again into the pool that is running it, using the pool's ttl.
  ASSERT_EQ(uTrue, pool->mSetPayload(payload, len, nullptr, rearm, 0));
  // The counter is static, so at most five extra timers start over the whole run.
  static int spawned = 0;
  if (id < 5 && spawned < 5) {
    ++spawned;
    int extra = id + 100;
    ASSERT_EQ(uTrue, pool->mSetPayload(&extra, sizeof(extra), nullptr, rearm, 0));
  }
}

TEST_F(GenPoolTest, SelfRearmingHandlersGrowTheQueueMidTick) {
  // Ten 48-byte records fill the 480-byte queue. The pool has ttl 4, growth step 48, and an id
  // index of 16 buckets that grows by 16.
  GenPool p(10 * 48, 4, 48, 16, 16, -1, "BkPTmPool_MSEC_4", 0, onGrow, 1024);
  g_rearmFired.clear();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(uTrue, p.mSetPayload(&i, sizeof(i), nullptr, rearm, 0));
  ticks(p, 3);
  EXPECT_TRUE(g_rearmFired.empty());
  ticks(p, 1);
  // All ten fire at tick 4 in set order. Ten re-sets plus five extras make 15 records, and the
  // full queue had to grow during the tick.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), g_rearmFired);
  EXPECT_EQ(15u, p.mCurPCount);
  EXPECT_FALSE(g_grown.empty());
  // Each extra timer was set right after its parent's re-set, so from the second period on the two
  // fire interleaved.
  const std::vector<int> later{0, 100, 1, 101, 2, 102, 3, 103, 4, 104, 5, 6, 7, 8, 9};
  for (int period = 2; period <= 3; ++period) {
    g_rearmFired.clear();
    ticks(p, 3);
    EXPECT_TRUE(g_rearmFired.empty()) << "period " << period;
    ticks(p, 1);
    EXPECT_EQ(later, g_rearmFired) << "period " << period;
    EXPECT_EQ(15u, p.mCurPCount);
    EXPECT_EQ(15u, p.mMyID->mGetHoldEntryNum());
  }
}

TEST_F(GenPoolTest, IdIndexPeekCancelAndRepointAfterGrowth) {
  // Queue of 100 with step 100, ttl 5, and an id index of 2 that grows by 2.
  GenPool p(100, 5, 100, 2, 2, 0, "ids", 0, nullptr, 128);
  xi32 a = 0, b = 0, c = 0;
  ASSERT_EQ(uTrue, put(p, "alpha", &a));
  ASSERT_EQ(uTrue, put(p, "beta", &b));
  // Ids are given in set order, starting from 1.
  EXPECT_EQ(1, a);
  EXPECT_EQ(2, b);
  // 60 bytes make a 104-byte record, more than the 4 bytes left. The queue steps to 200, and the
  // full index of 2 grows to 4.
  ASSERT_EQ(uTrue, put(p, std::string(60, 'g'), &c));  // queue and index both grow
  EXPECT_EQ(3, c);
  EXPECT_EQ(200u, p.mQueueSize);
  EXPECT_EQ(4u, p.mMyID->mMaxBucketNum);
  void* pl = nullptr;
  xui16 len = 0;
  ASSERT_EQ(uTrue, p.mPeekPayload(&pl, &len, b, nullptr, nullptr));
  EXPECT_EQ("beta", std::string(static_cast<char*>(pl), len));
  // Uid 0 peeks at the oldest record, and mGetUId returns the oldest record's id.
  ASSERT_EQ(uTrue, p.mPeekPayload(&pl, &len, 0, nullptr, nullptr));
  EXPECT_EQ("alpha", std::string(static_cast<char*>(pl), len));
  xi32 first = 0;
  ASSERT_EQ(uTrue, p.mGetUId(&first));
  EXPECT_EQ(a, first);

  EXPECT_EQ(uFalse, p.mPeekPayload(&pl, &len, 99, nullptr, nullptr));
  EXPECT_STREQ("mMyID->mIsUsed Fail (Out of Range uid(99))", errorData.string);
  strcpy(errorData.string, "before");
  // Id 4 is in range but unused, and the message embeds whatever text errorData already held.
  EXPECT_EQ(uFalse, p.mPeekPayload(&pl, &len, 4, nullptr, nullptr));
  EXPECT_STREQ("mMyID->mIsUsed Fail (before)", errorData.string);

  ASSERT_EQ(uTrue, p.mCancelPayload(b));
  // Cancelling needs a used id: 99 is out of range and 4 was never given.
  EXPECT_EQ(uFalse, p.mCancelPayload(99));
  EXPECT_STREQ("Out of Range uid(99)", errorData.string);
  EXPECT_EQ(uFalse, p.mCancelPayload(4));
  ticks(p, 5);  // all three expire together; beta silently
  EXPECT_EQ((std::vector<std::string>{"alpha", std::string(60, 'g')}), g_fired.payloads);
  EXPECT_EQ(0u, p.mCurPCount);
  EXPECT_EQ(0u, p.mMyID->mGetHoldEntryNum());
  EXPECT_EQ(uFalse, p.mPeekPayload(&pl, &len, 0, nullptr, nullptr));
  EXPECT_STREQ("mCurPCount==0", errorData.string);

  GenPool noIndex(100, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0);
  put(noIndex, "x");
  // Without an id index, peeking or cancelling by id fails.
  EXPECT_EQ(uFalse, noIndex.mPeekPayload(&pl, &len, 1, nullptr, nullptr));
  EXPECT_EQ(uFalse, noIndex.mCancelPayload(1));
}

TEST_F(GenPoolTest, GetReleasesIdsAndDisagreeingIndexIsReported) {
  // An index of 4 buckets with no growth.
  GenPool p(200, 0, 0, 4, 0, 0, nullptr, 0, nullptr, 0);
  xi32 a, b;
  put(p, "one", &a);
  put(p, "two", &b);
  ASSERT_EQ("one", take(p));
  // A get releases the record's id.
  EXPECT_EQ(uFalse, p.mMyID->mIsUsed(a));
  p.mMyID->mReset(b);  // someone freed the id behind the pool's back
  void* pl = nullptr;
  xui16 len = 0;
  // The get reports the disagreement with the index but still removes the record and returns its
  // payload.
  EXPECT_EQ(uFalse, p.mGetPayload(&pl, &len, nullptr, nullptr));
  EXPECT_STREQ("Not Used", errorData.string);
  EXPECT_EQ(0u, p.mCurPCount);  // the record is gone all the same
  EXPECT_EQ("two", std::string(static_cast<char*>(pl), len));
  // The index is full without growth: the set fails before placing.
  GenPool f(400, 0, 0, 1, 0, 0, nullptr, 0, nullptr, 0);
  // The index has one id and cannot grow, so the second set fails on the id and places nothing.
  put(f, "only");
  EXPECT_EQ(uFalse, put(f, "more"));
  EXPECT_STREQ("Invalid Range from mMyID->mGetNextEntryId()(0)/(1,1)", errorData.string);
  EXPECT_EQ(1u, f.mCurPCount);
}

TEST_F(GenPoolTest, ArgumentRecords) {
  GenPool p(512, 2, 0, 0, 0, 0, nullptr, 8, nullptr, 256);
  // Records without a handler of their own fire this argument handler.
  p.mSetTtlArgHandle(onTtlArg);
  // The arguments are payload, argument, their two lengths, uid, handler and ttl. The 10-byte
  // argument exceeds the room of 8.
  ASSERT_EQ(uTrue, p.mSetPayload("pay", "arg12", 3, 5, nullptr, nullptr, 0));
  EXPECT_EQ(uFalse, p.mSetPayload("pay", "toolongarg", 3, 10, nullptr, nullptr, 0));
  void* pl = nullptr;
  void* arg = nullptr;
  xui16 len = 0, alen = 0;
  GenPayloadHead head;
  ASSERT_EQ(uTrue, p.mRewind());
  ASSERT_EQ(uTrue, p.mNextPayload(&pl, &len, &arg, &alen, &head));
  EXPECT_EQ(1u, head.mIsArg);
  // The argument sits 48 bytes into the record: the 40-byte head plus "pay" rounded up to 8.
  EXPECT_EQ(48u, head.mArgPtr);
  EXPECT_EQ("arg12", std::string(static_cast<char*>(arg), alen));
  ticks(p, 2);
  EXPECT_EQ(1, g_fired.withArg);
  EXPECT_EQ(0, g_fired.plain);
  EXPECT_EQ((std::vector<std::string>{"arg12"}), g_fired.args);

  // A pool without argument room carries none, whatever is passed.
  GenPool n(512, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0);
  ASSERT_EQ(uTrue, n.mSetPayload("pay", "ignored", 3, 7, nullptr, onTtlArg, 0));
  // The 512-byte queue lost only a 48-byte record, so no argument was stored.
  EXPECT_EQ(464u, n.mRemSpace);
  arg = nullptr;
  ASSERT_EQ(uTrue, n.mGetPayload(&pl, &len, &arg, &alen));
  EXPECT_EQ(nullptr, arg);

  // The four-byte form.
  ASSERT_EQ(uTrue, n.mSetPayload(0xA1B2C3D4u, nullptr, nullptr));
  xui32 v = 0;
  // The four-byte form stores a 32-bit value as the payload and reads it back.
  ASSERT_EQ(uTrue, n.mGetPayload(&v));
  EXPECT_EQ(0xA1B2C3D4u, v);
}

TEST_F(GenPoolTest, CleanEmptiesAndKeepsSettings) {
  // Pool of 100 with ttl 7, step 100, and an index of 4 that grows by 4.
  GenPool p(100, 7, 100, 4, 4, 0, nullptr, 0, nullptr, 128);
  p.mSetTtlHandle(onTtl);
  xi32 id;
  put(p, "a", &id);
  put(p, "b", &id);
  // The 96-byte record grows the queue to 200, and the queue keeps that size through mClean.
  put(p, std::string(50, 'c'), &id);
  ticks(p, 2);
  // mClean drops records and ids without calling handlers, and keeps the handler settings.
  ASSERT_EQ(uTrue, p.mClean());
  EXPECT_EQ(0u, p.mCurPCount);
  EXPECT_EQ(200u, p.mQueueSize);
  EXPECT_EQ(200u, p.mRemSpace);
  EXPECT_EQ(0u, p.mMyID->mGetHoldEntryNum());
  EXPECT_EQ(p.mQueue, p.mFirstPPtr);
  EXPECT_EQ(onTtl, p.mTtlHandle);
  EXPECT_EQ(0u, p.mNhc);
  xi32 next;
  // With a null handler, the pool handler from mSetTtlHandle fires after the pool ttl of 7.
  ASSERT_EQ(uTrue, put(p, "d", &next, 0, nullptr));  // default handler
  // Ids continue from the last one given before mClean.
  EXPECT_EQ(id + 1, next);
  ticks(p, 7);
  EXPECT_EQ((std::vector<std::string>{"d"}), g_fired.payloads);
}

TEST_F(GenPoolTest, CloneCopiesRecordsAndAttributes) {
  // Records of 48, 72 and 56 bytes are set. Taking the first leaves 128 bytes in use behind a free
  // hole at the front.
  GenPool p(300, 6, 50, 4, 2, -1, "src", 8, onGrow, 512);
  int owner;
  p.mUserPtr = &owner;
  p.mSetTtlHandle(onTtl);
  put(p, "one");
  put(p, std::string(30, 't'));
  p.mSetPayload("three", "ARG", 5, 3, nullptr, onTtlArg, 0);
  take(p);  // leaves a hole in front
  GenPool* clone = nullptr;
  xui32 used = p.mQueueSize - p.mRemSpace;
  // A clone smaller than the bytes in use is refused, and the message gives their count.
  EXPECT_EQ(uFalse, p.mClone(&clone, used - 1));
  char want[64];
  snprintf(want, sizeof(want), "clone pool size > [%u]", used);
  EXPECT_STREQ(want, errorData.string);
  EXPECT_EQ(uFalse, p.mClone(&clone, 0));  // 0 works only for an empty source

  // The clone copies the records in age order, and its label gains another "GenPool_" prefix. It
  // takes the source's ttl, growth step, handler budget, user pointer, handler and index sizes,
  // but not the maximum payload size, so it has no local buffer.
  ASSERT_EQ(uTrue, p.mClone(&clone, 1000));
  std::unique_ptr<GenPool> own(clone);
  EXPECT_STREQ("GenPool_GenPool_src", clone->mLable);
  EXPECT_EQ(1000u, clone->mQueueSize);
  EXPECT_EQ(6u, clone->mMaxTTL);
  EXPECT_EQ(50u, clone->mPoolGrowSize);
  EXPECT_EQ(-1, clone->mMaxProcessingTtlCount);
  EXPECT_EQ(0u, clone->mMaxPayloadSize);
  EXPECT_EQ(&owner, clone->mUserPtr);
  EXPECT_EQ(onTtl, clone->mTtlHandle);
  ASSERT_NE(nullptr, clone->mMyID);
  EXPECT_EQ(4u, clone->mMyID->mMaxBucketNum);
  EXPECT_EQ(2u, clone->mMyID->mGrowNum);
  EXPECT_EQ(2u, clone->mCurPCount);
  EXPECT_EQ((std::vector<std::string>{std::string(30, 't'), "three"}), walk(*clone));
  void* pl;
  void* arg = nullptr;
  xui16 len, alen = 0;
  // The first get removes the 30-byte record; the second returns "three" with its argument.
  clone->mGetPayload(&pl, &len, &arg, &alen);
  ASSERT_EQ(uTrue, clone->mGetPayload(&pl, &len, &arg, &alen));
  EXPECT_EQ("ARG", std::string(static_cast<char*>(arg), alen));
  EXPECT_EQ(uFalse, clone->mHandleTtl());  // no local buffer
  EXPECT_STREQ("mMaxPayloadSize setted zero", errorData.string);

  GenPool empty(100, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0);
  GenPool* c2 = nullptr;
  // A size of 0 gives the clone the source's queue size.
  ASSERT_EQ(uTrue, empty.mClone(&c2, 0));
  EXPECT_EQ(100u, c2->mQueueSize);
  delete c2;
  EXPECT_EQ(uFalse, p.mRebuild(nullptr));
  EXPECT_STREQ("<GenPool::mRebuild> Fail!!", errorData.string);
  EXPECT_EQ(uFalse, p.mCopyAttr(nullptr));
  EXPECT_STREQ("Invalid Null Argument", errorData.string);
  // A wrapped source fits a clone of exactly the bytes in use.
  GenPool* c3 = nullptr;
  // Eight 48-byte records use 384 of 400 bytes, and four gets free the front. The 144-byte record
  // does not fit the 16-byte tail, so it wraps and the tail is set aside.
  GenPool tight(400, 0, 0, 0, 0, 0, "t", 0, nullptr, 0);
  for (int i = 0; i < 8; ++i) put(tight, "12345678");
  for (int i = 0; i < 4; ++i) take(tight);
  put(tight, std::string(100, 'w'));
  ASSERT_NE(0u, tight.mRemButNotUsed);
  ASSERT_EQ(uTrue, tight.mClone(&c3, tight.mQueueSize - tight.mRemSpace));
  EXPECT_EQ(walk(tight), walk(*c3));
  delete c3;
}

TEST_F(GenPoolTest, PayloadInsideTheQueueCanBeSetAgainWhileItGrows) {
  // Two 48-byte records fill the 96-byte queue. Setting the oldest payload again, read from inside
  // the queue, forces growth to 192, and the new copy still reads "first".
  GenPool p(96, 0, 96, 0, 0, 0, nullptr, 0, nullptr, 0);
  put(p, "first");
  put(p, "second");
  void* pl;
  xui16 len;
  ASSERT_EQ(uTrue, p.mPeekPayload(&pl, &len, 0, nullptr, nullptr));
  ASSERT_EQ(uTrue, p.mSetPayload(pl, len, nullptr, nullptr, 0));  // the set moves the queue
  EXPECT_EQ(192u, p.mQueueSize);
  EXPECT_EQ((std::vector<std::string>{"first", "second", "first"}), walk(p));
}

// FIFO model over random sets and gets with wraps and growth.
TEST_F(GenPoolTest, RandomSetsAndGetsFollowAFifoModel) {
  for (xui32 grow : {0u, 64u}) {
    // Without growth some sets fail and are left out of the model; with a step of 64, every set
    // must succeed.
    GenPool p(512, 0, grow, 0, 0, 0, nullptr, 0, nullptr, 0);
    std::deque<std::string> model;
    std::mt19937 rng(grow + 1);
    for (int i = 0; i < 5000; ++i) {
      if (rng() % 2) {
        std::string s(rng() % 90, static_cast<char>('a' + rng() % 26));
        Boolean ok = put(p, s);
        if (ok == uTrue) model.push_back(s);
        if (grow != 0) {
          ASSERT_EQ(uTrue, ok);
        }
      } else if (!model.empty()) {
        ASSERT_EQ(model.front(), take(p));
        model.pop_front();
      }
      ASSERT_EQ(model.size(), p.mCurPCount);
      xui32 used = 0;
      for (auto& s : model) used += GenPool::sRecordSize(static_cast<xui16>(s.size()), 0, uFalse);
      // Free space equals the queue size minus the set-aside tail minus the sizes of all stored
      // records.
      ASSERT_EQ(p.mQueueSize - p.mRemButNotUsed - used, p.mRemSpace);
      if (i % 97 == 0) {
        ASSERT_EQ(std::vector<std::string>(model.begin(), model.end()), walk(p));
      }
    }
  }
}

}  // namespace
