// Timing wheels driven tick by tick through the root wheel's unit tick.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "BkTTm.h"
#include "BkTestLog.h"
#include "BkWorld.h"

void bkTTmUnitTickHandle(BkWorld* world, BkSensorTimer* sensor);

namespace {

// Worlds live for the whole process: the timer sets they own are never freed.
BkWorld* newWorld(xui32 maxEle0 = 256, xui32 grow0 = 10) {
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  opt.mMaxEleNum0 = maxEle0;
  opt.mGrowNum0 = grow0;
  static char arg0[] = "/bin/bk_ttm_test";
  static char* argv[] = {arg0, nullptr};
  BkWorld* w = nullptr;
  EXPECT_EQ(bkWorldInit(bkWorld_Select, 1, argv, opt, &w), bkRtn_SUCCESS);
  static auto* keep = new std::vector<BkWorld*>();  // never destroyed
  keep->push_back(w);
  return w;
}

BkMTmEntity* timerSet(BkWorld* w) {
  BkMTmEntity* set = nullptr;
  EXPECT_EQ(bkWorldGetMTmEntity(w, &set), bkRtn_SUCCESS);
  return set;
}

// Exit status of fn run in a forked child (for checks on process-wide state).
int inChild(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

struct Run {
  int tag;
  xui32 id;
  xi32 remain;
  std::string arg;
};
std::vector<Run> g_runs;
Boolean g_ret = uTrue;
std::function<void(BkTTm*)> g_hook;

Boolean record(BkTTm* t) {
  Run r;
  r.tag = static_cast<int>(reinterpret_cast<intptr_t>(t->mUserPtr));
  r.id = t->mTmID;
  r.remain = t->mRemainRpt;
  r.arg.assign(static_cast<const char*>(t->mArg), t->mArgSize);
  g_runs.push_back(r);
  if (g_hook) g_hook(t);
  return g_ret;
}

void* tag(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

class BkTTmWheel : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runs.clear();
    g_ret = uTrue;
    g_hook = nullptr;
    mWorld = newWorld();
    ASSERT_EQ(bkMTmInit(mWorld, TTM_100Msec), bkRtn_SUCCESS);
    mRoot = timerSet(mWorld)->mTTmEnt100Msec;
    ASSERT_NE(mRoot, nullptr);
  }
  void TearDown() override { g_hook = nullptr; }
  xui32 set(BkTTmMsec64 ms, xui32 repeat, int t, BkTTmResolution res = TTM_100Msec) {
    xui32 id = 0;
    EXPECT_EQ(bkMTmSet(mWorld, ms, repeat, record, tag(t), &id, nullptr, 0, res, 0), bkRtn_SUCCESS);
    return id;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) mRoot->mUnitTickHandle();
  }
  BkWorld* mWorld = nullptr;
  BkTTmEntity* mRoot = nullptr;
};

}  // namespace

TEST_F(BkTTmWheel, CascadeLayout) {
  BkMTmEntity* s = timerSet(mWorld);
  BkTTmEntity* mid = s->mTTmEnt100Msec1;
  BkTTmEntity* top = s->mTTmEnt100Msec2;
  ASSERT_NE(mid, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(mRoot->mTickArrayCnt, 4096u);
  EXPECT_EQ(mid->mTickMsec, 409600u);
  EXPECT_EQ(mid->mTickArrayCnt, 512u);
  EXPECT_EQ(top->mTickMsec, 209715200u);
  EXPECT_EQ(top->mTickArrayCnt, 512u);
  EXPECT_EQ(mRoot->mCascadeChild, mid);
  EXPECT_EQ(mid->mCascadeChild, top);
  EXPECT_EQ(top->mCascadeParent, mid);
  EXPECT_EQ(top->mCascadeRoot, mRoot);
  EXPECT_NE(mRoot->mSensorTimer, nullptr);
  EXPECT_EQ(mid->mSensorTimer, nullptr);
  EXPECT_EQ(mRoot->mSensorTimer->mReload, 100u);
  EXPECT_EQ(mRoot->mSensorTimer->mInitial, 10u);
  for (BkTTmEntity* w : {mRoot, mid, top}) {
    EXPECT_EQ(w->mCurrentTick % w->mTickMsec, 0);
    EXPECT_EQ(w->mCurrentTickIdx,
              static_cast<xui32>((w->mCurrentTick % (w->mTickMsec * static_cast<BkTTmMsec64>(
                                                                         w->mTickArrayCnt))) /
                                 w->mTickMsec));
    EXPECT_EQ(w->mIsValid, uTrue);
  }
  // A coarser wheel starts at the first multiple of its tick at or after the finer one.
  EXPECT_GE(mid->mCurrentTick, mRoot->mCurrentTick);
  EXPECT_LT(mid->mCurrentTick - mRoot->mCurrentTick, 409600);
  // Creating again changes nothing.
  EXPECT_EQ(bkMTmInit(mWorld, TTM_100Msec), bkRtn_SUCCESS);
  EXPECT_EQ(timerSet(mWorld)->mTTmEnt100Msec, mRoot);
}

TEST_F(BkTTmWheel, SameTickRunsInSetOrderAndRepeats) {
  set(100, 1, 1);
  set(50, 1, 2);
  set(1, 1, 3);
  xui32 rep = set(200, 3, 4);
  // The next tick processes the current slot; a 100 ms timer sits in the one after.
  ticks(1);
  EXPECT_TRUE(g_runs.empty());
  ticks(1);
  ASSERT_EQ(g_runs.size(), 3u);
  EXPECT_EQ(g_runs[0].tag, 1);
  EXPECT_EQ(g_runs[1].tag, 2);
  EXPECT_EQ(g_runs[2].tag, 3);
  g_runs.clear();
  ticks(10);
  ASSERT_EQ(g_runs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_runs[i].tag, 4);
    EXPECT_EQ(g_runs[i].id, rep);
    EXPECT_EQ(g_runs[i].remain, 3 - i);
  }
  // The last run made the id stale.
  BkTestLog log;
  BkTTm rec;
  EXPECT_EQ(bkMTmGetUserTTm(mWorld, rep, &rec), bkRtn_BADARG);
  EXPECT_TRUE(log.has("mGetBkTTmData: magic mismatch -> deleted already"));
  EXPECT_TRUE(log.has("bkMTmGetUserPtr : pNode is NULL"));
  log.clear();
  EXPECT_EQ(bkMTmCancel(mWorld, rep), bkRtn_SUCCESS);
  EXPECT_TRUE(log.has("mCancel id not found id="));
}

TEST_F(BkTTmWheel, HandlerResultDecidesRepeat) {
  // One-shot ends even when its handler asks for more.
  set(100, 1, 1);
  ticks(3);
  EXPECT_EQ(g_runs.size(), 1u);
  // Anything but exactly uTrue ends a repeating timer.
  g_runs.clear();
  g_ret = static_cast<Boolean>(2);
  set(100, 0, 2);
  ticks(3);
  EXPECT_EQ(g_runs.size(), 1u);
  // Unlimited (0) and counts of 2^31 and more (negative remain) repeat while uTrue.
  g_runs.clear();
  g_ret = uTrue;
  xui32 a = set(100, 0, 3);
  xui32 b = set(100, 0x80000000u, 4);
  ticks(7);
  EXPECT_EQ(g_runs.size(), 12u);
  BkTTm rec;
  ASSERT_EQ(bkMTmGetUserTTm(mWorld, b, &rec), bkRtn_SUCCESS);
  EXPECT_LT(rec.mRemainRpt, 0);
  EXPECT_EQ(rec.mGivenTimeMsec, 100);
  EXPECT_EQ(bkMTmCancel(mWorld, a), bkRtn_SUCCESS);
  EXPECT_EQ(bkMTmCancel(mWorld, b), bkRtn_SUCCESS);
  g_runs.clear();
  ticks(3);
  EXPECT_TRUE(g_runs.empty());
}

TEST_F(BkTTmWheel, CancelInsideHandlers) {
  xui32 self = set(100, 0, 1);
  BkTestLog log;
  g_hook = [&](BkTTm* t) {
    if (t->mTmID != self) return;
    // Reading its own record inside the handler gives the current run.
    BkTTm rec;
    EXPECT_EQ(bkMTmGetUserTTm(mWorld, self, &rec), bkRtn_SUCCESS);
    EXPECT_EQ(rec.mTmID, self);
    EXPECT_EQ(bkMTmCancel(mWorld, self), bkRtn_SUCCESS);
    EXPECT_EQ(bkMTmCancel(mWorld, self), bkRtn_SUCCESS);
  };
  ticks(3);
  EXPECT_EQ(g_runs.size(), 1u);  // ended after the handler although it returned uTrue
  EXPECT_EQ(log.count("mGetBkTTmData: Fail: mIsDeletePending is already set tmid="), 1);

  // Cancelling another timer that waits in the slot being processed.
  g_runs.clear();
  xui32 first = set(100, 1, 2);
  xui32 second = set(100, 1, 3);
  g_hook = [&](BkTTm* t) {
    if (t->mTmID == first) bkMTmCancel(mWorld, second);
  };
  ticks(3);
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].tag, 2);

  // A handler may set new timers; they land in later slots.
  g_runs.clear();
  xui32 parent = set(100, 1, 4);
  g_hook = [&](BkTTm* t) {
    if (t->mTmID == parent) set(100, 1, 5);
  };
  ticks(2);
  ASSERT_EQ(g_runs.size(), 1u);
  ticks(1);
  ASSERT_EQ(g_runs.size(), 2u);
  EXPECT_EQ(g_runs[1].tag, 5);
}

TEST_F(BkTTmWheel, LongTimerPassesTheMiddleWheel) {
  set(409700, 1, 7);
  BkTTmEntity* mid = timerSet(mWorld)->mTTmEnt100Msec1;
  xui32 midCount = 0;
  for (xui32 i = 0; i < mid->mTickArrayCnt; ++i) midCount += mid->mTickArray[i].mNodeCnt;
  EXPECT_EQ(midCount, 1u);
  int n = 0;
  while (g_runs.empty() && n < 5000) {
    mRoot->mUnitTickHandle();
    ++n;
  }
  EXPECT_EQ(n, 4098);  // 4097 tick periods after the set
  // Fired at its expiry, not one tick early.
  EXPECT_EQ(g_runs.size(), 1u);
}

TEST_F(BkTTmWheel, ReachOfEachResolution) {
  for (BkTTmResolution r : {TTM_1Msec, TTM_2Msec, TTM_5Msec, TTM_10Msec})
    ASSERT_EQ(bkMTmInit(mWorld, r), bkRtn_SUCCESS);
  struct Case {
    BkTTmResolution res;
    BkTTmMsec64 ms;
    BkRtn rtn;
  } cases[] = {
      {TTM_1Msec, 1999, bkRtn_SUCCESS},
      {TTM_1Msec, 2000, bkRtn_BADVAL},
      {TTM_2Msec, 1998, bkRtn_SUCCESS},
      {TTM_2Msec, 1999, bkRtn_BADVAL},
      {TTM_5Msec, 4995, bkRtn_SUCCESS},
      {TTM_5Msec, 4996, bkRtn_BADVAL},
      {TTM_10Msec, 9990, bkRtn_SUCCESS},
      {TTM_10Msec, 9991, bkRtn_BADVAL},
      // Times that wrapped into range when the offset was cut to 32 bits.
      {TTM_10Msec, (1LL << 32) + 50, bkRtn_BADVAL},
      {TTM_100Msec, (1LL << 32) * 100 + 500, bkRtn_BADVAL},
      {TTM_100Msec, LLONG_MAX, bkRtn_BADVAL},
      {TTM_100Msec, 107374182300LL, bkRtn_SUCCESS},
      {TTM_100Msec, 107374182400LL * 2, bkRtn_BADVAL},
      // Times below 1 ms on every resolution.
      {TTM_10Msec, 0, bkRtn_BADVAL},
      {TTM_10Msec, -20, bkRtn_BADVAL},
      {TTM_1Msec, -1, bkRtn_BADVAL},
      {TTM_100Msec, 0, bkRtn_BADVAL},
      {TTM_100Msec, -5, bkRtn_BADVAL},
  };
  BkTestLog log;
  for (const Case& c : cases) {
    xui32 id = 0xDEAD;
    BkRtn rtn = bkMTmSet(mWorld, c.ms, 1, record, nullptr, &id, nullptr, 0, c.res, 0);
    EXPECT_EQ(rtn, c.rtn) << c.res << " " << c.ms;
    if (rtn == bkRtn_SUCCESS) {
      EXPECT_NE(id, 0u);
      EXPECT_EQ(bkMTmCancel(mWorld, id), bkRtn_SUCCESS);
    }
  }
  EXPECT_TRUE(log.has("mInsert("));
  EXPECT_TRUE(log.has("): No cascade, duration is out of range"));
  EXPECT_TRUE(log.has("mSet: Fail"));
  EXPECT_TRUE(log.has("invalid timeMsec=-20 mTickMsec=10"));
  // The period is the time rounded up to the root tick.
  xui32 id = set(1, 1, 1);
  BkTTm rec;
  ASSERT_EQ(bkMTmGetUserTTm(mWorld, id, &rec), bkRtn_SUCCESS);
  EXPECT_EQ(rec.mGivenTimeMsec, 100);
  id = set(101, 1, 1);
  ASSERT_EQ(bkMTmGetUserTTm(mWorld, id, &rec), bkRtn_SUCCESS);
  EXPECT_EQ(rec.mGivenTimeMsec, 200);
  id = set(7, 1, 1, TTM_5Msec);
  ASSERT_EQ(bkMTmGetUserTTm(mWorld, id, &rec), bkRtn_SUCCESS);
  EXPECT_EQ(rec.mGivenTimeMsec, 10);
}

TEST_F(BkTTmWheel, ArgumentsAndRefusals) {
  std::string big(4096, 'a');
  big[0] = 'S';
  big[4095] = 'E';
  xui32 id = 0;
  ASSERT_EQ(bkMTmSet(mWorld, 100, 1, record, tag(1), &id, &big[0], 4096, TTM_100Msec, 0),
            bkRtn_SUCCESS);
  BkTTm rec;
  ASSERT_EQ(bkMTmGetUserTTm(mWorld, id, &rec), bkRtn_SUCCESS);
  EXPECT_EQ(rec.mArgSize, 4096);
  EXPECT_EQ(std::string(static_cast<char*>(rec.mArg), 4096), big);
  EXPECT_EQ(rec.mWorld, mWorld);
  EXPECT_EQ(rec.mUserPtr, tag(1));
  ASSERT_EQ(bkMTmSet(mWorld, 100, 1, record, tag(2), &id, nullptr, 16, TTM_100Msec, 0),
            bkRtn_SUCCESS);
  char c = 'x';
  ASSERT_EQ(bkMTmSet(mWorld, 100, 1, record, tag(3), &id, &c, 0, TTM_100Msec, 32), bkRtn_SUCCESS);
  ticks(2);
  ASSERT_EQ(g_runs.size(), 3u);
  EXPECT_EQ(g_runs[0].arg, big);
  EXPECT_EQ(g_runs[1].arg, "");
  EXPECT_EQ(g_runs[2].arg, "");

  BkTestLog log;
  std::string tooBig(4097, 'b');
  id = 0xDEAD;
  EXPECT_EQ(bkMTmSet(mWorld, 100, 1, record, nullptr, &id, &tooBig[0], 4097, TTM_100Msec, 0),
            bkRtn_BADVAL);
  EXPECT_EQ(id, 0u);
  EXPECT_TRUE(log.has("BkTTmEntity::mSet invalid argSize=4097"));
  id = 0xDEAD;
  EXPECT_EQ(bkMTmSet(mWorld, 100, 1, record, nullptr, &id, nullptr, 0, TTM_100Msec, 5000),
            bkRtn_BADVAL);
  EXPECT_EQ(id, 0u);
  EXPECT_TRUE(log.has("BkTTmEntity::mSet node alloc fail"));
  // No handler: nothing to call at expiry, refused before the wheel.
  id = 0xDEAD;
  EXPECT_EQ(bkMTmSet(mWorld, 100, 1, nullptr, nullptr, &id, nullptr, 0, TTM_100Msec, 0),
            bkRtn_BADARG);
  EXPECT_EQ(id, 0xDEADu);
  EXPECT_EQ(bkMTmSet(mWorld, 100, 1, record, nullptr, nullptr, nullptr, 0, TTM_100Msec, 0),
            bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkTTmSet : invalid input((nil))"));
  // Wheel not created, unknown resolution.
  EXPECT_EQ(bkMTmSet(mWorld, 100, 1, record, nullptr, &id, nullptr, 0, TTM_2Msec, 0),
            bkRtn_NOTALLOC);
  EXPECT_EQ(id, 0xDEADu);
  EXPECT_EQ(bkMTmSet(mWorld, 100, 1, record, nullptr, &id, nullptr, 0,
                     static_cast<BkTTmResolution>(3), 0),
            bkRtn_BADVAL);
  EXPECT_TRUE(log.has("bkTTmSet: invalid resolution=3"));
  EXPECT_EQ(bkMTmInit(mWorld, static_cast<BkTTmResolution>(7)), bkRtn_BADVAL);
  EXPECT_TRUE(log.has("bkTTmInit: unknown resolution=7"));
  // The record form.
  BkTTmInfo info = {300, 1, tag(9), nullptr, 0, record, TTM_100Msec, 0};
  ASSERT_EQ(bkMTmSet(mWorld, info, &id), bkRtn_SUCCESS);
  g_runs.clear();
  ticks(3);
  EXPECT_TRUE(g_runs.empty());
  ticks(1);
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].tag, 9);
  // No world at all.
  EXPECT_EQ(bkMTmSet(nullptr, info, &id), bkRtn_BADVAL);
  EXPECT_EQ(bkMTmCancel(nullptr, id), bkRtn_BADVAL);
  EXPECT_EQ(bkMTmGetUserTTm(mWorld, id, nullptr), bkRtn_BADVAL);
  EXPECT_EQ(bkMTmPreAllocNode(nullptr, 4, 1), bkRtn_BADVAL);
  EXPECT_TRUE(log.has("bkMTmInit() : null input()"));
  EXPECT_TRUE(log.has("bkMTmCancel : null input()"));
  EXPECT_TRUE(log.has("bkMTmGetUserPtr : null input()"));
}

TEST_F(BkTTmWheel, PreAllocationAndPrints) {
  BkTestLog log;
  EXPECT_EQ(bkMTmPreAllocNode(mWorld, 4, 50), bkRtn_SUCCESS);
  BkTTmMemPool* pool = timerSet(mWorld)->mMemPool;
  EXPECT_GE(pool->mList[0].mAllocatedNodeCnt, 50u);
  EXPECT_TRUE(log.has("bkTTmPreAllocNode: size=4 preAllocCnt=50"));
  EXPECT_EQ(bkMTmPreAllocNode(mWorld, 0, 5), bkRtn_SUCCESS);
  EXPECT_EQ(bkMTmPreAllocNode(mWorld, 5000, 5), bkRtn_SUCCESS);
  EXPECT_TRUE(log.has("BkTTmMemPool::mGrow: size too large max=4096 request=5000"));
  set(250, 1, 1);
  mRoot->mPrint(L_CRIT, "test", 1, uTrue);
  EXPECT_TRUE(log.has("ticMsec=100 arrCnt=4096"));
  EXPECT_TRUE(log.has("ticMsec=409600 arrCnt=512"));
  EXPECT_TRUE(log.has(" nodeCount=1"));
  EXPECT_TRUE(log.has("]: nodeCnt=1"));
  // The world timer's callback refuses what it cannot use.
  bkTTmUnitTickHandle(mWorld, nullptr);
  EXPECT_TRUE(log.has("Invalid NULL Input for sensor"));
  BkSensorTimer bare;
  bkTTmUnitTickHandle(mWorld, &bare);
  EXPECT_TRUE(log.has("Invalid NULL mUserPtr from BkSensorTimer"));
}

TEST(BkTTmService, SingleWorldBindingAndFailedWheels) {
  // Process-wide binding: checked in a child so every run starts unbound.
  EXPECT_EQ(inChild([] {
              BkTestLog log;
              xui32 id = 0;
              if (bkTTmSet(100, 1, record, nullptr, &id, nullptr, 0, TTM_100Msec, 0) !=
                  bkRtn_BADVAL)
                return 1;
              if (!log.has("bkMTmInit() : null input()")) return 2;
              if (bkTTmInit(nullptr, TTM_100Msec) != bkRtn_BADVAL || g_BkTTmWorld != nullptr)
                return 3;
              BkWorld* a = newWorld();
              BkWorld* b = newWorld();
              if (bkTTmInit(a, TTM_100Msec) != bkRtn_SUCCESS || g_BkTTmWorld != a) return 4;
              if (bkTTmInit(a, TTM_100Msec) != bkRtn_SUCCESS) return 5;
              if (bkTTmInit(b, TTM_100Msec) != bkRtn_BADSTATE) return 6;
              if (!log.has("bkTTmInit : already initialized(")) return 7;
              if (bkTTmSet(100, 1, record, nullptr, &id, nullptr, 0, TTM_10Msec, 0) !=
                  bkRtn_NOTALLOC)
                return 8;
              // A wheel of the bound world made per world serves the single-world family.
              if (bkMTmInit(a, TTM_10Msec) != bkRtn_SUCCESS) return 9;
              if (bkTTmSet(100, 1, record, tag(5), &id, nullptr, 0, TTM_10Msec, 0) != bkRtn_SUCCESS)
                return 10;
              BkTTm rec;
              if (bkTTmGetUserTTm(id, &rec) != bkRtn_SUCCESS || rec.mUserPtr != tag(5)) return 11;
              if (bkTTmCancel(id) != bkRtn_SUCCESS) return 12;
              if (bkTTmGetUserTTm(id, &rec) != bkRtn_BADARG) return 13;
              if (bkTTmPreAllocNode(4, 2) != bkRtn_SUCCESS) return 14;
              BkTTmInfo info = {100, 1, nullptr, nullptr, 0, record, TTM_100Msec, 0};
              if (bkTTmSet(info, &id) != bkRtn_SUCCESS || id == 0) return 15;
              return 0;
            }),
            0);
}

TEST(BkTTmService, WheelThatCannotStartIsNotKept) {
  // A world whose timer table is full and cannot grow refuses the wheel's world timer.
  BkWorld* w = newWorld(1, 0);
  BkSensorTimerOpt opt;
  bkSensorTimerOptSetDefault(&opt);
  BkSensorTimer* filler = nullptr;
  ASSERT_EQ(bkWorldRegister(w, &opt, &filler), bkRtn_SUCCESS);
  BkTestLog log;
  EXPECT_EQ(bkMTmInit(w, TTM_10Msec), bkRtn_RLIMIT);
  EXPECT_TRUE(log.has("BkTTmEntity::mInit : sensor timer register fail(3)"));
  EXPECT_EQ(bkMTmInit(w, TTM_100Msec), bkRtn_RLIMIT);
  BkMTmEntity* s = timerSet(w);
  EXPECT_EQ(s->mTTmEnt10Msec, nullptr);
  EXPECT_EQ(s->mTTmEnt100Msec, nullptr);
  EXPECT_EQ(s->mTTmEnt100Msec1, nullptr);
  xui32 id = 0xDEAD;
  EXPECT_EQ(bkMTmSet(w, 100, 1, record, nullptr, &id, nullptr, 0, TTM_10Msec, 0), bkRtn_NOTALLOC);
  // Once the world has room, a later init succeeds.
  ASSERT_EQ(bkWorldUnregister(w, filler), bkRtn_SUCCESS);
  EXPECT_EQ(bkMTmInit(w, TTM_10Msec), bkRtn_SUCCESS);
  EXPECT_NE(timerSet(w)->mTTmEnt10Msec, nullptr);
  EXPECT_EQ(bkMTmSet(w, 100, 1, record, nullptr, &id, nullptr, 0, TTM_10Msec, 0), bkRtn_SUCCESS);
}

TEST(BkTTmClock, ReadsAndCaches) {
  BkTTmClkHR a = bkTTmGetHighResClk(uFalse);
  EXPECT_GT(a, 0);
  EXPECT_EQ(bkTTmGetHighResClk(uTrue), a);
  EXPECT_EQ(g_CacheHighResClk, a);
  timeval tv;
  ASSERT_EQ(bkTTmGetHighResClk(&tv, uTrue), 0);
  EXPECT_EQ(tv.tv_sec, a / 1000000000LL);
  EXPECT_EQ(tv.tv_usec, (a % 1000000000LL) / 1000);
  ASSERT_EQ(bkTTmGetHighResClk(&tv, uFalse), 0);
  EXPECT_GE(g_CacheHighResClk, a);
  BkTestLog log;
  EXPECT_EQ(bkTTmGetHighResClk(nullptr, uFalse), -1);
  EXPECT_TRUE(log.has("bkTTmGetHighResClk: tv is NULL"));
  timespec ts;
  EXPECT_EQ(bkTTmGetMonotonicLinux(&ts), 0);
}

namespace {
struct LoopRun {
  int tag;
  long elapsedMs;
};
std::vector<LoopRun> g_loopRuns;
timeval g_loopStart;
Boolean* g_loopRunning = nullptr;

Boolean loopHandler(BkTTm* t) {
  timeval now;
  gettimeofday(&now, nullptr);
  long ms = (now.tv_sec - g_loopStart.tv_sec) * 1000L + (now.tv_usec - g_loopStart.tv_usec) / 1000;
  g_loopRuns.push_back({static_cast<int>(reinterpret_cast<intptr_t>(t->mUserPtr)), ms});
  if (g_loopRuns.size() == 5) *g_loopRunning = uFalse;  // all expected runs are in
  return uTrue;
}

void loopGuard(BkWorld*, BkSensorTimer*) { *g_loopRunning = uFalse; }
}  // namespace

TEST(BkTTmLoop, TimersRunFromTheRealEventLoop) {
  BkWorld* w = newWorld();
  ASSERT_EQ(bkMTmInit(w, TTM_10Msec), bkRtn_SUCCESS);
  ASSERT_EQ(bkMTmInit(w, TTM_100Msec), bkRtn_SUCCESS);
  ASSERT_EQ(bkWorldGetRunningFlag(w, &g_loopRunning), bkRtn_SUCCESS);
  // Safety net: the loop ends after 10 s whatever happens.
  BkSensorTimerOpt guard;
  bkSensorTimerOptSetDefault(&guard);
  guard.mHandleTimer = loopGuard;
  guard.mInitial = 10000;
  guard.mReload = 10000;
  BkSensorTimer* guardSensor = nullptr;
  ASSERT_EQ(bkWorldRegister(w, &guard, &guardSensor), bkRtn_SUCCESS);
  gettimeofday(&w->eventTime, nullptr);
  bkSensorTimerEnable(guardSensor);
  g_loopRuns.clear();
  gettimeofday(&g_loopStart, nullptr);
  xui32 id = 0;
  ASSERT_EQ(bkMTmSet(w, 30, 1, loopHandler, tag(1), &id, nullptr, 0, TTM_10Msec, 0), bkRtn_SUCCESS);
  ASSERT_EQ(bkMTmSet(w, 20, 3, loopHandler, tag(2), &id, nullptr, 0, TTM_10Msec, 0), bkRtn_SUCCESS);
  ASSERT_EQ(bkMTmSet(w, 150, 1, loopHandler, tag(3), &id, nullptr, 0, TTM_100Msec, 0),
            bkRtn_SUCCESS);
  ASSERT_EQ(bkWorldRun(w), bkRtn_SUCCESS);
  ASSERT_EQ(g_loopRuns.size(), 5u);
  std::vector<int> tags;
  for (const LoopRun& r : g_loopRuns) tags.push_back(r.tag);
  // Three runs of the repeating timer, one of each one-shot. Ticks that fell
  // due while the loop was not yet running are delivered one per pass, so
  // only generous upper bounds hold for the wall-clock times.
  EXPECT_EQ(std::count(tags.begin(), tags.end(), 1), 1);
  EXPECT_EQ(std::count(tags.begin(), tags.end(), 2), 3);
  EXPECT_EQ(std::count(tags.begin(), tags.end(), 3), 1);
  for (const LoopRun& r : g_loopRuns) {
    long due = r.tag == 1 ? 30 : r.tag == 3 ? 200 : 60;
    EXPECT_GE(r.elapsedMs, 0) << r.tag;
    EXPECT_LT(r.elapsedMs, due + 3000) << r.tag;
  }
  bkWorldUnregister(w, guardSensor);
}

TEST_F(BkTTmWheel, LateRepeatsCatchUpAtOnce) {
  xui32 id = set(100, 3, 1);
  BkTTmNode* node = BkTTmEntity::mGetNode(timerSet(mWorld)->mMemPool, id);
  ASSERT_NE(node, nullptr);
  // The node still sits in its slot, but its time lies a second back: after
  // each run the next expiry is still before the wheel's tick, so the
  // remaining runs follow at once.
  node->mExpireTick -= 1000;
  ticks(2);
  EXPECT_EQ(g_runs.size(), 3u);
  ticks(5);
  EXPECT_EQ(g_runs.size(), 3u);
}

TEST_F(BkTTmWheel, RepeatThatNoLongerFitsIsDropped) {
  ASSERT_EQ(bkMTmInit(mWorld, TTM_1Msec), bkRtn_SUCCESS);
  BkTTmEntity* one = timerSet(mWorld)->mTTmEnt1Msec;
  xui32 id = set(1, 0, 1, TTM_1Msec);
  BkTTmNode* node = BkTTmEntity::mGetNode(timerSet(mWorld)->mMemPool, id);
  ASSERT_NE(node, nullptr);
  node->mGivenTimeMsec = 5000;  // beyond the 1 ms wheel's reach
  BkTestLog log;
  one->mUnitTickHandle();
  one->mUnitTickHandle();
  EXPECT_EQ(g_runs.size(), 1u);
  EXPECT_TRUE(log.has("mUnitTickHandle: re-insert fail, timer dropped TmID="));
  // The node went back to its free list: the id is stale.
  BkTTm rec;
  EXPECT_EQ(bkMTmGetUserTTm(mWorld, id, &rec), bkRtn_BADARG);
}

// Sets and cancels in one slot at its oldest, newest and middle nodes, in a
// fixed pseudo-random order, each batch checked by its firing order against
// a plain list: a slot keeps only the links that point into it, so a stale
// link at either end would reorder, lose or repeat timers here.
TEST_F(BkTTmWheel, CancelAnywhereKeepsTheSlotOrder) {
  xui32 seed = 12345;
  auto next = [&seed](xui32 n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int tagNo = 0;
  for (int batch = 0; batch < 40; ++batch) {
    std::vector<std::pair<int, xui32>> live;  // in set order
    const int ops = 1 + static_cast<int>(next(24));
    for (int op = 0; op < ops; ++op) {
      if (live.empty() || next(3) != 0) {
        ++tagNo;
        live.emplace_back(tagNo, set(100, 1, tagNo));
        continue;
      }
      // Oldest, newest or any other position, about equally often.
      const xui32 pick = next(3);
      const size_t at = pick == 0 ? 0 : pick == 1 ? live.size() - 1 : next(static_cast<xui32>(live.size()));
      EXPECT_EQ(bkMTmCancel(mWorld, live[at].second), bkRtn_SUCCESS);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const BkTTmTimingWheel& slot = mRoot->mTickArray[(mRoot->mCurrentTickIdx + 1) % mRoot->mTickArrayCnt];
    EXPECT_EQ(slot.mNodeCnt, live.size());
    g_runs.clear();
    ticks(2);
    ASSERT_EQ(g_runs.size(), live.size()) << "batch " << batch;
    for (size_t i = 0; i < live.size(); ++i) {
      EXPECT_EQ(g_runs[i].tag, live[i].first) << "batch " << batch << " run " << i;
      EXPECT_EQ(g_runs[i].id, live[i].second);
    }
  }
}
