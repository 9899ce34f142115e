// Poll and epoll back ends on real sockets: the world's dispatch rules on
// both, kernel interest, table growth, refused registrations, recovery and
// the run loops.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../BkTestLog.h"
#include "BkUtil.h"
#include "BkPollTestUtil.h"

namespace {

std::vector<int> g_calls;  // fd of a read callback, 1000 + fd of a write callback
// These are set by a test before the callbacks below run. g_runningFlag points at the world's
// running flag from bkWorldGetRunningFlag.
BkSensorRdFd* g_victimRd = nullptr;
BkSensorWrFd* g_victimWr = nullptr;
Boolean* g_runningFlag = nullptr;

void onRd(BkWorld*, BkSensorRdFd* s) {
  g_calls.push_back(s->mFd);
  bkTestDrain(s->mFd);
}
void onWr(BkWorld*, BkSensorWrFd* s) { g_calls.push_back(1000 + s->mFd); }
// The victim is unregistered at most once: the pointer is cleared afterwards, so a later call only
// records itself.
void onRdUnregisterVictim(BkWorld* w, BkSensorRdFd* s) {
  onRd(w, s);
  if (g_victimRd != nullptr) bkWorldUnregister(w, g_victimRd);
  g_victimRd = nullptr;
}
// The write sensor on the same descriptor is disabled from inside the read callback. This lets a
// test show that the write readiness found in the same wait is skipped.
void onRdDisableVictimWr(BkWorld* w, BkSensorRdFd* s) {
  onRd(w, s);
  if (g_victimWr != nullptr) bkSensorWrFdDisable(g_victimWr);
}
// Clearing the running flag from a handler is how these tests end bkWorldRun.
void onRdStop(BkWorld* w, BkSensorRdFd* s) {
  onRd(w, s);
  *g_runningFlag = uFalse;
}

// Priority 1 by default; the tests read their hold counts and slots from index 1 of sRdFdArray and
// sWrFdArray.
BkSensorRdFd* addRd(BkWorld* w, int fd, BkSensorHandleRdFd h = onRd, uint8_t pri = 1) {
  BkSensorRdFdOpt o;
  bkSensorRdFdOptSetDefault(&o);
  o.mHandleRdFd = h;
  o.mFd = fd;
  o.mPri = pri;
  BkSensorRdFd* s = nullptr;
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldRegister(w, &o, &s));
  return s;
}

BkSensorWrFd* addWr(BkWorld* w, int fd, BkSensorHandleWrFd h = onWr) {
  BkSensorWrFdOpt o;
  bkSensorWrFdOptSetDefault(&o);
  o.mHandleWrFd = h;
  o.mFd = fd;
  BkSensorWrFd* s = nullptr;
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldRegister(w, &o, &s));
  return s;
}

// Looks up the descriptor's read/write pair in whichever table back end the world has; a null
// result means the descriptor is not recorded.
BkSensorRW* pairOf(BkWorld* w, int fd) {
  if (w->sSensorDevPoll != nullptr) return w->sSensorDevPoll->mFindPair(fd);
  return w->sSensorPoll->mFindPair(fd);
}

xui32 tableSize(BkWorld* w) {
  return w->sSensorDevPoll != nullptr ? w->sSensorDevPoll->mRWArray->mMaxEleNum
                                      : w->sSensorPoll->mRWArray->mMaxEleNum;
}

// One call of the poll event function: the descriptor, the interest it was told, and the pair,
// which is null when the whole pair was removed.
struct PollEvt {
  int fd;
  short events;
  BkSensorRW* rw;
};
std::vector<PollEvt> g_pollEvts;
void onPollFdEvt(pollfd* p, BkSensorRW* rw) { g_pollEvts.push_back({p->fd, p->events, rw}); }

const char* typeName(BkWorldType t) { return t == bkWorld_Poll ? "Poll" : "DevPoll"; }

// The world's dispatch rules, run on both table-driven back ends.
class BkBackend : public ::testing::TestWithParam<BkWorldType> {
 protected:
  // The globals are shared by every test, so each test starts from an empty record and no victims.
  void SetUp() override {
    g_calls.clear();
    g_pollEvts.clear();
    g_victimRd = nullptr;
    g_victimWr = nullptr;
  }
  // Every world gets onPollFdEvt as its poll event function first. The caller's tweak runs
  // afterwards, so it can change that or any other option.
  std::unique_ptr<BkTestOwnedWorld> makeWorld(const std::function<void(BkWorldOpt&)>& tweak = nullptr) {
    auto w = std::make_unique<BkTestOwnedWorld>(GetParam(), [&](BkWorldOpt& o) {
      o.mPollFdEvtFn = onPollFdEvt;
      if (tweak) tweak(o);
    });
    EXPECT_EQ(bkRtn_SUCCESS, w->mRtn);
    return w;
  }
};

TEST_P(BkBackend, WorldIsBuiltWithItsTable) {
  BkTestLog log;
  auto w = makeWorld();
  ASSERT_NE(nullptr, w->get());
  EXPECT_EQ(GetParam(), (*w)->mType);
  EXPECT_TRUE(log.has(std::string("bkWorldInit : type[") + typeName(GetParam()) + "] OK"));
  BkSensorRWArray* arr;
  if (GetParam() == bkWorld_DevPoll) {
    ASSERT_NE(nullptr, (*w)->sSensorDevPoll);
    EXPECT_EQ(nullptr, (*w)->sSensorPoll);
    EXPECT_GE((*w)->sSensorDevPoll->mFd, 0);
    // An epoll world leaves the descriptor-to-index array unused: a maximum of 0 and a null first
    // entry. The select fallback further on shows 2048 instead.
    EXPECT_EQ(0u, (*w)->sFd2RdArrayIdxArrayMaxNum);
    EXPECT_EQ(nullptr, (*w)->sFd2RdArrayIdxArray[0]);
    EXPECT_EQ(257u, (*w)->sSensorDevPoll->mPollFdsNum);
    arr = (*w)->sSensorDevPoll->mRWArray;
    // Zeroed at construction.
    std::vector<char> zero(257 * sizeof(epoll_event), 0);
    EXPECT_EQ(0, memcmp(zero.data(), (*w)->sSensorDevPoll->mPollFds, zero.size()));
  } else {
    ASSERT_NE(nullptr, (*w)->sSensorPoll);
    EXPECT_EQ(nullptr, (*w)->sSensorDevPoll);
    EXPECT_EQ(257u, (*w)->sSensorPoll->mPollFdsNum);
    EXPECT_EQ(onPollFdEvt, (*w)->sPollFdEvtFn);
    arr = (*w)->sSensorPoll->mRWArray;
  }
  EXPECT_EQ(257u, arr->mMaxEleNum);
  EXPECT_EQ(257u, arr->mGrowNum);
  // Both back ends start with 257 entries and grow by 257.
  EXPECT_EQ(uTrue, arr->mUseISetOnly);
}

TEST_P(BkBackend, ReadAndWriteSensorsOnOneSocketBothArrive) {
  auto w = makeWorld();
  BkTestSockPair sp;
  BkSensorRdFd* rd = addRd(w->get(), sp.a);
  // Interest 1 is read only. Once the write sensor joins, the pair asks for 5, read plus write
  // (bit values 1 and 4 in both poll and epoll).
  EXPECT_EQ(1, bkTestInterest(w->get(), sp.a));
  BkSensorWrFd* wr = addWr(w->get(), sp.a);
  // The interest of the pair, not only of the sensor just added.
  EXPECT_EQ(5, bkTestInterest(w->get(), sp.a));
  ASSERT_NE(nullptr, rd->mSensorRW);
  EXPECT_EQ(rd->mSensorRW, wr->mSensorRW);
  EXPECT_EQ(rd, rd->mSensorRW->mSensorRd);
  EXPECT_EQ(wr, rd->mSensorRW->mSensorWr);
  sp.poke();
  // Both callbacks run in one pass, the read callback first.
  EXPECT_EQ(2u, bkTestBackendPass(w->get()));
  EXPECT_EQ((std::vector<int>{sp.a, 1000 + sp.a}), g_calls);

  // Disable and enable the write sensor: interest 1, then 5 (edge-triggered
  // with epoll, which enabling alone sets).
  EXPECT_EQ(bkRtn_SUCCESS, bkSensorWrFdDisable(wr));
  // Disabling detaches the sensor from its pair and drops the write bit from the interest.
  EXPECT_EQ(nullptr, wr->mSensorRW);
  EXPECT_EQ(1, bkTestInterest(w->get(), sp.a));
  EXPECT_EQ(bkRtn_SUCCESS, bkSensorWrFdEnable(wr));
  EXPECT_EQ(GetParam() == bkWorld_DevPoll ? 0x80000005LL : 5LL, bkTestInterest(w->get(), sp.a));
  // Reads keep arriving, one wake-up per new piece of data.
  for (int round = 0; round < 3; ++round) {
    g_calls.clear();
    sp.poke();
    bkTestBackendPass(w->get());
    EXPECT_EQ(1, std::count(g_calls.begin(), g_calls.end(), sp.a)) << "round " << round;
  }
  bkWorldUnregister(w->get(), wr);
  bkWorldUnregister(w->get(), rd);
  // -1 from bkTestInterest means the kernel no longer watches the descriptor, once both halves are
  // gone.
  EXPECT_EQ(-1, bkTestInterest(w->get(), sp.a));
  EXPECT_EQ(nullptr, pairOf(w->get(), sp.a));
}

TEST_P(BkBackend, DispatchLimitCarriesTheRestToTheNextPass) {
  // With mDispatchNum 1, the first pass still runs two of the three ready sockets and the third
  // waits for the next pass. A third pass finds nothing, because onRd drained each socket.
  auto w = makeWorld([](BkWorldOpt& o) { o.mDispatchNum = 1; });
  BkTestSockPair s1, s2, s3;
  for (auto* sp : {&s1, &s2, &s3}) {
    addRd(w->get(), sp->a);
    sp->poke();
  }
  EXPECT_EQ(2u, bkTestBackendPass(w->get()));
  EXPECT_EQ(2u, g_calls.size());
  g_calls.clear();
  EXPECT_EQ(1u, bkTestBackendPass(w->get()));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(0u, bkTestBackendPass(w->get()));
  // The sensors were not kept, so each is found through its descriptor's pair.
  for (auto* sp : {&s1, &s2, &s3}) bkWorldUnregister(w->get(), pairOf(w->get(), sp->a)->mSensorRd);
}

TEST_P(BkBackend, ReadyDescriptorWithoutHandlerIsRemovedByForce) {
  BkTestLog log;
  auto w = makeWorld();
  BkTestSockPair sp;
  // A null read handler; once the socket is readable, the pass logs an error and removes the whole
  // descriptor, including the write half.
  BkSensorRdFd* rd = addRd(w->get(), sp.a, nullptr);
  BkSensorWrFd* wr = addWr(w->get(), sp.a);
  (void)wr;
  g_pollEvts.clear();
  sp.poke();
  bkTestBackendPass(w->get());
  EXPECT_TRUE(log.has("ERROR:RdF[")) << log.text();
  EXPECT_EQ(nullptr, pairOf(w->get(), sp.a)) << "the whole descriptor is removed";
  EXPECT_EQ(-1, bkTestInterest(w->get(), sp.a));
  // The poll back end tells the event function interest 0 with a null pair, because the pair
  // itself is gone.
  if (GetParam() == bkWorld_Poll) {
    ASSERT_FALSE(g_pollEvts.empty());
    EXPECT_EQ(sp.a, g_pollEvts.back().fd);
    EXPECT_EQ(0, g_pollEvts.back().events);
    EXPECT_EQ(nullptr, g_pollEvts.back().rw);
  }
  // The sensors stay registered with the world; unregistering them is safe.
  bkWorldUnregister(w->get(), rd);
  bkWorldUnregister(w->get(), wr);
  // After both unregistrations, no read sensor is held at priority 1.
  EXPECT_EQ(0u, (*w)->sRdFdArray[1]->mHoldNum);
}

TEST_P(BkBackend, SensorUnregisteredByAnEarlierCallbackIsNotCalled) {
  auto w = makeWorld();
  BkTestSockPair s1, s2;
  // Whichever of the two runs first unregisters the other.
  static BkSensorRdFd* sA;
  // The handler is a captureless lambda so that it converts to a function pointer; it reaches the
  // two sensors through statics instead of captures.
  static BkSensorRdFd* sB;
  BkSensorHandleRdFd killOther = [](BkWorld* wd, BkSensorRdFd* s) {
    g_victimRd = (s == sA) ? sB : sA;
    onRdUnregisterVictim(wd, s);
  };
  sA = addRd(w->get(), s1.a, killOther);
  sB = addRd(w->get(), s2.a, killOther);
  s1.poke();
  s2.poke();
  // Only one callback runs, because whichever of the two runs first unregisters the other and the
  // other's ready event is then skipped.
  EXPECT_EQ(1u, bkTestBackendPass(w->get()));
  ASSERT_EQ(1u, g_calls.size());
  BkSensorRW* rw = pairOf(w->get(), g_calls[0]);
  ASSERT_NE(nullptr, rw);
  EXPECT_EQ(nullptr, pairOf(w->get(), g_calls[0] == s1.a ? s2.a : s1.a));
  bkWorldUnregister(w->get(), rw->mSensorRd);
}

TEST_P(BkBackend, WriteBitOfASensorDisabledThisPassIsPassedOver) {
  BkTestLog log;
  auto w = makeWorld();
  BkTestSockPair sp;
  BkSensorRdFd* rd = addRd(w->get(), sp.a, onRdDisableVictimWr);
  g_victimWr = addWr(w->get(), sp.a);
  sp.poke();  // readable and writable in the same wait
  // The write sensor is disabled during the read callback, so its readiness from the same wait is
  // passed over without a WrF error.
  EXPECT_EQ(1u, bkTestBackendPass(w->get()));
  EXPECT_EQ((std::vector<int>{sp.a}), g_calls);
  EXPECT_FALSE(log.has("ERROR:WrF")) << log.text();
  ASSERT_NE(nullptr, pairOf(w->get(), sp.a)) << "the read sensor keeps its descriptor";
  EXPECT_EQ(1, bkTestInterest(w->get(), sp.a));
  g_calls.clear();
  g_victimWr = nullptr;
  sp.poke();
  bkTestBackendPass(w->get());
  EXPECT_EQ((std::vector<int>{sp.a}), g_calls);
  // The disabled write sensor is no longer attached to the pair, so the pair's write half is null.
  BkSensorWrFd* wr = pairOf(w->get(), sp.a)->mSensorWr;
  EXPECT_EQ(nullptr, wr);
  bkWorldUnregister(w->get(), rd);
  // g_victimWr was cleared, so the disabled write sensor is found by its slot in sWrFdArray[1] and
  // unregistered.
  for (xui32 i = 0; i < (*w)->sWrFdArray[1]->mMaxEleId; ++i)
    if ((*w)->sWrFdArray[1]->mArray[i]->mIsUsed) bkWorldUnregister(w->get(), &(*w)->sWrFdArray[1]->mArray[i]->mObj);
  EXPECT_EQ(nullptr, pairOf(w->get(), sp.a));
}

TEST_P(BkBackend, DescriptorBeyondTheTableGrowsItAndItsBuffer) {
  BkTestLog log;
  auto w = makeWorld();
  BkTestSockPair sp;
  // Descriptor 300 or above is beyond the 257-entry table. Below 514 it fits after one growth of
  // 257, which gives 514.
  int fd = bkTestDupAt(sp.a, 300);
  ASSERT_GE(fd, 300);
  ASSERT_LT(fd, 514);
  addRd(w->get(), fd);
  EXPECT_EQ(514u, tableSize(w->get()));
  const char* who = GetParam() == bkWorld_DevPoll ? "BkSensorDevPoll" : "BkSensorPoll";
  EXPECT_TRUE(log.has(std::string(who) + "::mRWArray Grow (257) --> (514). hold(")) << log.text();
  if (GetParam() == bkWorld_DevPoll) {
    BkSensorDevPoll* be = (*w)->sSensorDevPoll;
    EXPECT_EQ(514u, be->mPollFdsNum);
    // The entries added by the growth are zeroed, like the first 257 at construction.
    std::vector<char> zero((514 - 257) * sizeof(epoll_event), 0);
    EXPECT_EQ(0, memcmp(zero.data(), be->mPollFds + 257, zero.size()));
  } else {
    EXPECT_EQ(514u, (*w)->sSensorPoll->mPollFdsNum);
  }
  sp.poke();
  EXPECT_EQ(1u, bkTestBackendPass(w->get()));
  EXPECT_EQ((std::vector<int>{fd}), g_calls);
  bkWorldUnregister(w->get(), pairOf(w->get(), fd)->mSensorRd);
  close(fd);
}

TEST_P(BkBackend, MinimumTimerReloadIsTwoMilliseconds) {
  BkTestLog log;
  auto w = makeWorld();
  BkSensorTimerOpt o;
  bkSensorTimerOptSetDefault(&o);
  BkSensorTimer* t = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldRegister(w->get(), &o, &t));
  // A reload of 1 is raised to 2 and the change is logged.
  EXPECT_EQ(bkRtn_SUCCESS, bkSensorTimerChangeReload(t, 1));
  EXPECT_EQ(2u, t->mReload);
  EXPECT_TRUE(log.has("the minimum reload(1) value is 2"));
  bkWorldUnregister(w->get(), t);
}

TEST_P(BkBackend, UnregisteringDisabledSensorsForgetsTheDescriptor) {
  auto w = makeWorld();
  BkTestSockPair sp;
  BkSensorRdFd* rd = addRd(w->get(), sp.a);
  // Disabling the only sensor keeps the descriptor recorded with interest 0; only unregistering
  // forgets it.
  EXPECT_EQ(bkRtn_SUCCESS, bkSensorRdFdDisable(rd));
  EXPECT_EQ(nullptr, rd->mSensorRW);
  ASSERT_NE(nullptr, pairOf(w->get(), sp.a)) << "a disabled sensor's descriptor stays recorded";
  EXPECT_EQ(0, bkTestInterest(w->get(), sp.a));
  bkWorldUnregister(w->get(), rd);
  EXPECT_EQ(nullptr, pairOf(w->get(), sp.a));
  // The descriptor number, reused, registers and dispatches again.
  int n = sp.a;
  close(sp.a);
  BkTestSockPair other;
  // The same number now refers to another socket; sp.a is set back so sp keeps owning that number.
  ASSERT_EQ(n, dup2(other.a, n));
  sp.a = n;
  BkSensorRdFd* again = addRd(w->get(), n);
  ASSERT_NE(nullptr, again);
  other.poke();
  EXPECT_EQ(1u, bkTestBackendPass(w->get()));
  bkWorldUnregister(w->get(), again);
}

TEST_P(BkBackend, RunLoopEndsWhenAHandlerClearsTheFlag) {
  auto w = makeWorld();
  BkTestSockPair sp;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldGetRunningFlag(w->get(), &g_runningFlag));
  BkSensorRdFd* rd = addRd(w->get(), sp.a, onRdStop);
  // A timer also runs from the loop.
  static int sTicks;
  sTicks = 0;
  BkSensorTimerOpt o;
  bkSensorTimerOptSetDefault(&o);
  o.mInitial = 0;
  o.mReload = 5;
  o.mRepeatNum = 1;
  o.mHandleTimer = [](BkWorld*, BkSensorTimer*) { ++sTicks; };
  BkSensorTimer* t = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldRegister(w->get(), &o, &t));
  sp.poke();
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldRun(w->get()));
  EXPECT_EQ((std::vector<int>{sp.a}), g_calls);
  EXPECT_EQ(1, sTicks);
  bkWorldUnregister(w->get(), rd);
}

TEST_P(BkBackend, RecoveryUnregistersSensorsThatCannotBeServed) {
  BkTestLog log;
  auto w = makeWorld();
  BkTestSockPair good, bad;
  addRd(w->get(), good.a);
  // A read sensor with a null handler is what the recovery treats as unservable.
  BkSensorRdFd* badRd = addRd(w->get(), bad.a, nullptr);
  if (GetParam() == bkWorld_DevPoll) {
    // The recovery reads the descriptors named by the last wait's buffer.
    BkSensorDevPoll* be = (*w)->sSensorDevPoll;
    // The epoll recovery reads descriptors from the back end's own buffer, so entries 0 and 1 are
    // filled with the two sockets before the call.
    be->mPollFds[0].data.u64 = static_cast<uint64_t>(good.a);
    be->mPollFds[1].data.u64 = static_cast<uint64_t>(bad.a);
    (*w)->sDevPollError();
  } else {
    (*w)->sPollError();
  }
  EXPECT_NE(nullptr, pairOf(w->get(), good.a));
  EXPECT_EQ(nullptr, pairOf(w->get(), bad.a));
  // The bad sensor's slot is released in the world's array, not only in the back end's table.
  EXPECT_EQ(uFalse, (*w)->sRdFdArray[1]->mArray[badRd->mId]->mIsUsed);
  const char* who = GetParam() == bkWorld_DevPoll ? "sSensorDevPoll" : "sSensorPoll";
  EXPECT_TRUE(log.has(std::string("<BkWorld::pollError> BkWorld::") + who + "->mDel(" + std::to_string(bad.a) +
                      ")"))
      << log.text();
  bkWorldUnregister(w->get(), pairOf(w->get(), good.a)->mSensorRd);
}

INSTANTIATE_TEST_SUITE_P(Backends, BkBackend, ::testing::Values(bkWorld_Poll, bkWorld_DevPoll),
                         [](const ::testing::TestParamInfo<BkWorldType>& i) {
                           return std::string(typeName(i.param));
                         });

// ---------------------------------------------------------------------------
// Epoll only

TEST(BkDevPoll, EntriesAreDispatchedFromTheLastToTheFirst) {
  // Three ready entries handed to sDispatchDevPoll come back as callbacks in reverse buffer order.
  g_calls.clear();
  BkTestOwnedWorld w(bkWorld_DevPoll);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkTestSockPair s1, s2, s3;
  for (auto* sp : {&s1, &s2, &s3}) addRd(w.get(), sp->a);
  epoll_event ev[3];
  memset(ev, 0, sizeof(ev));
  int fds[3] = {s1.a, s2.a, s3.a};
  for (int i = 0; i < 3; ++i) {
    ev[i].events = EPOLLIN;
    ev[i].data.u64 = static_cast<uint64_t>(fds[i]);
  }
  EXPECT_EQ(3u, w->sDispatchDevPoll(ev, 3));
  EXPECT_EQ((std::vector<int>{s3.a, s2.a, s1.a}), g_calls);
  for (int fd : fds) bkWorldUnregister(w.get(), w->sSensorDevPoll->mFindPair(fd)->mSensorRd);
}

TEST(BkDevPoll, AFullResultIsDispatchedWhole) {
  BkTestLog log;
  g_calls.clear();
  BkTestOwnedWorld w(bkWorld_DevPoll, [](BkWorldOpt& o) { o.mMaxPollFdVal = 3; });
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkTestSockPair sp;
  addRd(w.get(), sp.a);
  // The table size follows from mMaxPollFdVal 3, and the test reads it rather than assuming a
  // number.
  xui32 size = w->sSensorDevPoll->mRWArray->mMaxEleNum;
  // The wait fills every entry of the buffer; only the last one is ready.
  std::vector<epoll_event> ev(size);
  memset(ev.data(), 0, ev.size() * sizeof(epoll_event));
  ev[size - 1].events = EPOLLIN;
  ev[size - 1].data.u64 = static_cast<uint64_t>(sp.a);
  // mDispatchSensors reads the back end's own buffer, so the faked result is copied there.
  memcpy(w->sSensorDevPoll->mPollFds, ev.data(), ev.size() * sizeof(epoll_event));
  // A result that fills the whole buffer is dispatched without a complaint. A count 5 larger is
  // logged as too big but still dispatches the one ready entry, and -1 dispatches nothing.
  EXPECT_EQ(1, w->sSensorDevPoll->mDispatchSensors(static_cast<int>(size)));
  EXPECT_EQ((std::vector<int>{sp.a}), g_calls);
  EXPECT_FALSE(log.has("too big rcvNum"));
  g_calls.clear();
  EXPECT_EQ(1, w->sSensorDevPoll->mDispatchSensors(static_cast<int>(size) + 5));
  EXPECT_TRUE(log.has("<BkSensorDevPoll::mDispatchSensors> too big rcvNum (" + std::to_string(size + 5) + ")/(" +
                      std::to_string(size) + ")"));
  EXPECT_EQ(0, w->sSensorDevPoll->mDispatchSensors(-1));
  EXPECT_TRUE(log.has("<BkSensorDevPoll::mDispatchSensors> Invalid Negative rcvNum(-1)"));
  bkWorldUnregister(w.get(), w->sSensorDevPoll->mFindPair(sp.a)->mSensorRd);
}

TEST(BkDevPoll, WaitWithNothingRecordedStillHonoursTheTimeout) {
  BkTestOwnedWorld w(bkWorld_DevPoll);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  timeval tout = {0, 20000};
  timeval t0, t1;
  gettimeofday(&t0, nullptr);
  // Nothing is recorded, yet the wait must still block for the 20 ms timeout; 15 ms is accepted to
  // allow for clock granularity.
  EXPECT_EQ(0, w->sSensorDevPoll->mWaitForEvents(&tout));
  gettimeofday(&t1, nullptr);
  EXPECT_GE((t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_usec - t0.tv_usec), 15000L);
}

TEST(BkDevPoll, KernelRefusalGivesTheSlotsBack) {
  BkTestLog log;
  BkTestOwnedWorld w(bkWorld_DevPoll);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  // A regular file cannot be watched with epoll.
  char path[] = "/tmp/bkpollXXXXXX";
  // epoll_ctl refuses regular files, so registering this descriptor fails in the back end.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  BkSensorRdFdOpt o;
  bkSensorRdFdOptSetDefault(&o);
  o.mHandleRdFd = onRd;
  o.mFd = fd;
  BkSensorRdFd* s = nullptr;
  // The refusal returns RLIMIT, leaves no sensor held at priority 1 and records no pair; a write
  // registration on the same file is refused the same way.
  EXPECT_EQ(bkRtn_RLIMIT, bkWorldRegister(w.get(), &o, &s));
  EXPECT_TRUE(log.has("<BkSensorDevPoll::mAdd> mSetEvents(" + std::to_string(fd) + ",0x1) Fail"));
  EXPECT_TRUE(log.has("<BkWorld::sRegisterRd> rw = sSensorDevPoll->mAdd(" + std::to_string(fd) + ") Fail"));
  EXPECT_EQ(0u, w->sRdFdArray[1]->mHoldNum);
  EXPECT_EQ(nullptr, w->sSensorDevPoll->mFindPair(fd));
  BkSensorWrFdOpt wo;
  bkSensorWrFdOptSetDefault(&wo);
  wo.mFd = fd;
  BkSensorWrFd* ws = nullptr;
  EXPECT_EQ(bkRtn_RLIMIT, bkWorldRegister(w.get(), &wo, &ws));
  EXPECT_EQ(0u, w->sWrFdArray[1]->mHoldNum);
  close(fd);
}

TEST(BkDevPoll, PrimitivesAndTheirRefusals) {
  BkTestLog log;
  BkTestOwnedWorld w(bkWorld_DevPoll);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkSensorDevPoll* be = w->sSensorDevPoll;
  BkTestSockPair sp;
  EXPECT_EQ(uTrue, be->mSetEvents(sp.a, static_cast<short>(1)));  // the short overloads do nothing
  EXPECT_EQ(uTrue, be->mModifyEvents(sp.a, static_cast<short>(1)));
  // The short overloads report success without giving the kernel any interest.
  EXPECT_EQ(-1, bkTestEpollInterest(be->mFd, sp.a));
  EXPECT_EQ(uFalse, be->mSetEvents(-1, 1u));
  EXPECT_TRUE(log.has("<BkSensorDevPoll::mSetEvents> Invalid fd(-1)"));
  // The first add gives the kernel read and write interest. A second add of the same descriptor is
  // refused by EPOLL_CTL_ADD and returns uFalse.
  EXPECT_EQ(uTrue, be->mSetEvents(sp.a, 5u));
  EXPECT_EQ(0x5, bkTestEpollInterest(be->mFd, sp.a) & 0x80000005LL);
  EXPECT_EQ(uFalse, be->mSetEvents(sp.a, 5u));
  EXPECT_TRUE(log.has("epoll_ctl(mFd,EPOL_CTL_ADD) Fail. fd(" + std::to_string(sp.a) + ")"));
  // Removal succeeds, and a second removal that the kernel refuses is only traced and still
  // returns uTrue.
  EXPECT_EQ(uTrue, be->mResetEvents(sp.a));
  EXPECT_EQ(uTrue, be->mResetEvents(sp.a)) << "a refused removal is only traced";
  EXPECT_TRUE(log.has("So this error event is ignored"));
  // Modifying after removal fails, because the kernel no longer watches the descriptor.
  EXPECT_EQ(uFalse, be->mModifyEvents(sp.a, 1u));
  // Operations on descriptors that are not recorded.
  EXPECT_EQ(nullptr, be->mAdd(-3, nullptr, nullptr));
  // Each entry point refuses a negative, unrecorded or out-of-table descriptor; 5000 is beyond the
  // 257-entry table.
  EXPECT_TRUE(log.has("<BkSensorDevPoll::mAdd> Invalid Negative fd(-3)"));
  EXPECT_EQ(uFalse, be->mDel(sp.a, nullptr, nullptr));
  EXPECT_TRUE(log.has("<BkSensorDevPoll::mDel> mRWArray->mFind(" + std::to_string(sp.a) + ") Fail. err(mArray[" +
                      std::to_string(sp.a) + "] is not used)"));
  EXPECT_EQ(uFalse, be->mForcedDel(5000));
  EXPECT_TRUE(log.has("<BkSensorDevPoll::mForcedDel> mRWArray->mFind(5000) Fail. err(Too big idx (5000)/(257))"));
  EXPECT_EQ(nullptr, be->mEnableSensor(sp.a, nullptr, nullptr));
  EXPECT_EQ(uFalse, be->mDisableSensor(-1, nullptr, nullptr));
  // A pair: mDel of the read half leaves the write interest.
  BkSensorRdFd rd;
  // Sensors on the stack serve only as the two halves of a pair and are never registered with the
  // world.
  BkSensorWrFd wr;
  ASSERT_NE(nullptr, be->mAdd(sp.a, &rd, nullptr));
  ASSERT_NE(nullptr, be->mAdd(sp.a, nullptr, &wr));
  EXPECT_EQ(uTrue, be->mDel(sp.a, &rd, nullptr));
  // Deleting the read half leaves write interest 4, and deleting the write half drops the
  // descriptor from the kernel and the table.
  EXPECT_EQ(0x4, bkTestEpollInterest(be->mFd, sp.a) & 0x80000005LL);
  EXPECT_EQ(uTrue, be->mDel(sp.a, nullptr, &wr));
  EXPECT_EQ(-1, bkTestEpollInterest(be->mFd, sp.a));
  EXPECT_EQ(nullptr, be->mFindPair(sp.a));
  ASSERT_NE(nullptr, be->mAdd(sp.a, &rd, &wr));
  // A forced delete removes both halves and the kernel interest in one call.
  EXPECT_EQ(uTrue, be->mForcedDel(sp.a));
  EXPECT_EQ(-1, bkTestEpollInterest(be->mFd, sp.a));
}

// ---------------------------------------------------------------------------
// Poll only

TEST(BkPollOnly, TableOperationsAndTheEventFunction) {
  g_pollEvts.clear();
  BkTestOwnedWorld w(bkWorld_Poll, [](BkWorldOpt& o) { o.mPollFdEvtFn = onPollFdEvt; });
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkSensorPoll* be = w->sSensorPoll;
  BkTestSockPair s1, s2, s3;
  BkSensorRdFd* r1 = addRd(w.get(), s1.a);
  BkSensorRdFd* r2 = addRd(w.get(), s2.a);
  BkSensorWrFd* w2 = addWr(w.get(), s2.a);
  BkSensorRdFd* r3 = addRd(w.get(), s3.a);
  // Four sensors on three descriptors give three used poll entries and three table holds, because
  // s2's read and write sensors share one entry.
  ASSERT_EQ(3u, be->mPollIdx);
  EXPECT_EQ(3u, be->mRWArray->mHoldNum);
  EXPECT_EQ(s1.a, be->mPollFds[0].fd);
  EXPECT_EQ(s2.a, be->mPollFds[1].fd);
  EXPECT_EQ(5, be->mPollFds[1].events);
  // Registration told the event function the pair's interest.
  ASSERT_EQ(4u, g_pollEvts.size());
  EXPECT_EQ(s2.a, g_pollEvts[2].fd);
  EXPECT_EQ(5, g_pollEvts[2].events);
  EXPECT_EQ(w2->mSensorRW, g_pollEvts[2].rw);

  // Removing the read half keeps the entry with the write interest.
  short oevt = -1;
  BkSensorRW* pair2 = w2->mSensorRW;
  // mDel reports the remaining interest through oevt, here write only.
  EXPECT_EQ(uTrue, be->mDel(s2.a, r2, nullptr, &oevt));
  EXPECT_EQ(4, oevt);
  EXPECT_EQ(4, be->mPollFds[1].events);
  // mDel detached r2 from the pair, so the link and interest are restored before the world
  // unregisters r1.
  pair2->mSensorRd = r2;  // put it back for the world's own unregistration
  be->mPollFds[1].events = 5;
  // Unregistration through the world tells the remaining interest.
  g_pollEvts.clear();
  bkWorldUnregister(w.get(), r1);
  ASSERT_EQ(1u, g_pollEvts.size());
  EXPECT_EQ(s1.a, g_pollEvts[0].fd);
  // Unregistering r1 tells the event function interest 0 for s1 and compacts mPollFds.
  EXPECT_EQ(0, g_pollEvts[0].events);
  ASSERT_EQ(2u, be->mPollIdx);
  EXPECT_EQ(s2.a, be->mPollFds[0].fd) << "the entries behind move forward in order";
  EXPECT_EQ(s3.a, be->mPollFds[1].fd);

  // Disable and enable tell the event function themselves.
  g_pollEvts.clear();
  // A disable followed by an enable produces exactly two calls: interest 0, then 1 with the
  // sensor's pair.
  bkSensorRdFdDisable(r3);
  bkSensorRdFdEnable(r3);
  ASSERT_EQ(2u, g_pollEvts.size());
  EXPECT_EQ(0, g_pollEvts[0].events);
  EXPECT_EQ(1, g_pollEvts[1].events);
  EXPECT_EQ(r3->mSensorRW, g_pollEvts[1].rw);

  // Forced removal of a pair with both halves.
  g_pollEvts.clear();
  // A forced delete of s2 reports interest 0 with a null pair and leaves only s3 in the entries; a
  // second forced delete finds nothing and returns uFalse.
  EXPECT_EQ(uTrue, be->mForcedDel(s2.a));
  ASSERT_EQ(1u, g_pollEvts.size());
  EXPECT_EQ(0, g_pollEvts[0].events);
  EXPECT_EQ(nullptr, g_pollEvts[0].rw);
  EXPECT_EQ(1u, be->mPollIdx);
  EXPECT_EQ(s3.a, be->mPollFds[0].fd);
  EXPECT_EQ(uFalse, be->mForcedDel(s2.a));
  // The pair was freed by the forced delete, so the sensors' links are cleared before the world
  // unregisters them.
  r2->mSensorRW = nullptr;
  w2->mSensorRW = nullptr;
  bkWorldUnregister(w.get(), r2);
  bkWorldUnregister(w.get(), w2);
  bkWorldUnregister(w.get(), r3);
  EXPECT_EQ(0u, be->mPollIdx);
  EXPECT_EQ(0u, be->mRWArray->mHoldNum);
}

TEST(BkPollOnly, RequestAfterTheCallersOwnEntries) {
  g_calls.clear();
  BkTestOwnedWorld w(bkWorld_Poll);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkTestSockPair mine, s1, s2;
  addRd(w.get(), s1.a);
  addRd(w.get(), s2.a);
  std::vector<pollfd> req(8);
  // Three entries of the caller's own, one of them on a descriptor the world
  // watches too: the world dispatches only its own part.
  for (int i = 0; i < 3; ++i) req[i] = {i == 0 ? s1.a : mine.a, POLLIN, 0};
  // The caller's three entries come first, and the world appends its own after them. mBPos marks
  // where the world's part starts and mNFds counts its entries.
  unsigned nfds = 3;
  // -5 is overwritten, so the check below shows the value computed for a world with no timer.
  int tout = -5;
  w->sMakePollRequest(req.data(), &nfds, &tout);
  EXPECT_EQ(3u, w->sSensorPoll->mBPos);
  EXPECT_EQ(2u, w->sSensorPoll->mNFds);
  EXPECT_EQ(5u, nfds);
  EXPECT_EQ(s1.a, req[3].fd);
  EXPECT_EQ(s2.a, req[4].fd);
  EXPECT_EQ(360000000, tout) << "no timer: 360000 s";
  s2.poke();
  mine.poke();
  int n = poll(req.data(), nfds, 0);
  ASSERT_EQ(3, n);  // the caller's two entries on `mine` and the world's s2
  // Dispatch reads only the world's part from mBPos on. The caller's ready entries on mine are not
  // the world's, so only s2's read callback runs.
  EXPECT_EQ(1u, w->sDispatchPoll(req.data(), n));
  EXPECT_EQ((std::vector<int>{s2.a}), g_calls);
  // A negative result dispatches nothing.
  BkTestLog log;
  // A negative count dispatches nothing and is logged.
  EXPECT_EQ(0u, w->sDispatchPoll(req.data(), -1));
  EXPECT_TRUE(log.has("<BkWorld::sDispatchPoll> Invalid Negative rcvNum(-1)"));
  for (int fd : {s1.a, s2.a}) bkWorldUnregister(w.get(), w->sSensorPoll->mFindPair(fd)->mSensorRd);
}

TEST(BkPollOnly, TimeoutFromTheTimers) {
  BkTestOwnedWorld w(bkWorld_Poll);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkSensorTimerOpt o;
  bkSensorTimerOptSetDefault(&o);
  o.mInitial = 60000;
  BkSensorTimer* t = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldRegister(w.get(), &o, &t));
  std::vector<pollfd> req(4);
  unsigned nfds = 0;
  int tout = -5;
  // Overdue: 0.
  t->mNextTo = {1, 0};
  w->sMakePollRequest(req.data(), &nfds, &tout);
  EXPECT_EQ(0, tout);
  // Due in less than a millisecond: raised to 1 ms.
  timeval now;
  gettimeofday(&now, nullptr);
  t->mNextTo = now + timeval{0, 900};
  nfds = 0;
  w->sMakePollRequest(req.data(), &nfds, &tout);
  timeval after;
  gettimeofday(&after, nullptr);
  // The 1 ms check only holds if the call ran before the 900 us deadline passed, so it is made
  // only when under 800 us elapsed.
  if ((after.tv_sec - now.tv_sec) * 1000000L + (after.tv_usec - now.tv_usec) < 800) {
    EXPECT_EQ(1, tout);
  }
  // Due in 2.5 s.
  gettimeofday(&now, nullptr);
  // Due 2.5 s ahead: the timeout in milliseconds must be at most 2500 and above 2400 after the
  // elapsed time.
  t->mNextTo = now + timeval{2, 500000};
  nfds = 0;
  w->sMakePollRequest(req.data(), &nfds, &tout);
  EXPECT_GT(tout, 2400);
  EXPECT_LE(tout, 2500);
  bkWorldUnregister(w.get(), t);
}

TEST(BkPollOnly, AddIsRefusedWhenTheEntryBufferCannotHoldIt) {
  BkTestLog log;
  BkTestOwnedWorld w(bkWorld_Poll);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkSensorPoll* be = w->sSensorPoll;
  BkTestSockPair s1, s2;
  addRd(w.get(), s1.a);
  // As after a growth whose reallocation failed: no room beyond the entries.
  xui32 real = be->mPollFdsNum;
  // mPollFdsNum equal to mPollIdx leaves no free entry for another descriptor.
  be->mPollFdsNum = be->mPollIdx;
  BkSensorRdFdOpt o;
  bkSensorRdFdOptSetDefault(&o);
  o.mFd = s2.a;
  BkSensorRdFd* s = nullptr;
  EXPECT_EQ(bkRtn_RLIMIT, bkWorldRegister(w.get(), &o, &s));
  EXPECT_TRUE(log.has("<BkSensorPoll::mAdd> no room for fd(" + std::to_string(s2.a) + ")"));
  EXPECT_EQ(nullptr, be->mFindPair(s2.a));
  // The refused registration leaves only s1's sensor held and records no pair for s2.
  EXPECT_EQ(1u, w->sRdFdArray[1]->mHoldNum);
  be->mPollFdsNum = real;
  bkWorldUnregister(w.get(), be->mFindPair(s1.a)->mSensorRd);
}

TEST(BkPollOnly, RunLoopOutgrowsItsFirstRequestBuffer) {
  g_calls.clear();
  // 1040 socket descriptors besides the usual ones.
  rlimit lim;
  // 1040 socket descriptors plus the usual ones need a soft limit near 1200. The limit is raised
  // up to the hard maximum, and the test is skipped if it stays lower.
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &lim));
  if (lim.rlim_cur < 1200) {
    rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max < 1200 ? lim.rlim_max : 1200;
    setrlimit(RLIMIT_NOFILE, &raised);
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 1200) GTEST_SKIP() << "descriptor limit " << lim.rlim_cur;
  }
  // mMaxPollFdVal 2000 lets descriptor numbers above 1024 be recorded.
  BkTestOwnedWorld w(bkWorld_Poll, [](BkWorldOpt& o) { o.mMaxPollFdVal = 2000; });
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  // More recorded descriptors than the loop's first 1024-entry request.
  std::vector<std::unique_ptr<BkTestSockPair>> pairs;
  // 520 socket pairs with both ends registered give 1040 entries, more than the loop's first
  // 1024-entry request.
  for (int i = 0; i < 520; ++i) pairs.emplace_back(new BkTestSockPair());
  std::vector<BkSensorRdFd*> sensors;
  for (auto& p : pairs) {
    sensors.push_back(addRd(w.get(), p->a));
    sensors.push_back(addRd(w.get(), p->b));
  }
  ASSERT_GT(w->sSensorPoll->mPollIdx, 1024u);
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldGetRunningFlag(w.get(), &g_runningFlag));
  // The last recorded descriptor ends the loop.
  BkSensorRdFd* last = sensors.back();
  // The handler is swapped on the sensor itself, so only the last recorded descriptor clears the
  // running flag.
  last->mHandleRdFd = onRdStop;
  (void)!write(pairs.back()->a, "x", 1);
  // Writing to a makes b readable. b is the last entry, so the loop must get past its first
  // request buffer to reach it.
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldRun(w.get()));
  EXPECT_EQ(1, std::count(g_calls.begin(), g_calls.end(), pairs.back()->b));
  for (BkSensorRdFd* s : sensors) bkWorldUnregister(w.get(), s);
}

TEST(BkPollOnly, InvalidBackEndLeavesASelectWorld) {
  BkTestLog log;
  g_calls.clear();
  BkTestOwnedWorld w(bkWorld_Poll, [](BkWorldOpt& o) { o.mMaxPollFdVal = -5; });
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  EXPECT_TRUE(log.has("sSensorPoll->mIsValid is uFalse. maxFd(-5)"));
  EXPECT_EQ(nullptr, w->sSensorPoll);
  EXPECT_EQ(2048u, w->sFd2RdArrayIdxArrayMaxNum);
  // Its loop is the select loop.
  BkTestSockPair sp;
  // The poll world whose back end was refused for maxFd -5 still builds, with a 2048-entry
  // descriptor-to-index array, and its loop dispatches like the select loop.
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldGetRunningFlag(w.get(), &g_runningFlag));
  BkSensorRdFd* rd = addRd(w.get(), sp.a, onRdStop);
  sp.poke();
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldRun(w.get()));
  EXPECT_EQ((std::vector<int>{sp.a}), g_calls);
  bkWorldUnregister(w.get(), rd);

  // The same for an epoll world whose epoll object cannot be made.
  BkTestOwnedWorld e(bkWorld_DevPoll, [](BkWorldOpt& o) { o.mMaxPollFdVal = 0x7FFFFFFF; });
  // An epoll world with maxFd 0x7FFFFFFF also ends up with no back end and the same 2048-entry
  // array.
  ASSERT_EQ(bkRtn_SUCCESS, e.mRtn);
  EXPECT_EQ(nullptr, e->sSensorDevPoll);
  EXPECT_TRUE(log.has("sSensorDevPoll->mIsValid is uFalse. maxFd(2147483647)"));
  EXPECT_EQ(2048u, e->sFd2RdArrayIdxArrayMaxNum);
}

TEST(BkPollOnly, GrowthNotificationsRefuseANullTable) {
  BkTestLog log;
  // A null table passed to either growth notification is only logged.
  bkSensorPollRWArrayGrowNotifyFn(nullptr, 1);
  bkSensorDevPollRWArrayGrowNotifyFn(nullptr, 1);
  EXPECT_TRUE(log.has("<bkSensorPollRWArrayGrowNotifyFn> Invalid NULL Input"));
  EXPECT_TRUE(log.has("<bkSensorDevPollRWArrayGrowNotifyFn> Invalid NULL Input"));
}

}  // namespace
