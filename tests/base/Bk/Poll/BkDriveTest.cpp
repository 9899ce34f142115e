// Passes driven by the caller through BkFdsInfo on each back end, the
// timer-only entries, and the descriptor-set utilities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../BkTestLog.h"
#include "BkPollTestUtil.h"
#include "BkUtil.h"

namespace {

// Records every callback in call order: the descriptor for a read callback and 1000 plus the
// descriptor for a write callback, so one vector shows both kinds and their relative order.
std::vector<int> g_seen;
void onRd(BkWorld*, BkSensorRdFd* s) {
  g_seen.push_back(s->mFd);
  // The read handler drains what was poked, so the socket is not still readable for a later pass
  // in the same test.
  bkTestDrain(s->mFd);
}
void onWr(BkWorld*, BkSensorWrFd* s) { g_seen.push_back(1000 + s->mFd); }
int g_ticks = 0;
void onTick(BkWorld*, BkSensorTimer*) { ++g_ticks; }

BkSensorRdFd* addRd(BkWorld* w, int fd) {
  BkSensorRdFdOpt o;
  bkSensorRdFdOptSetDefault(&o);
  o.mHandleRdFd = onRd;
  o.mFd = fd;
  BkSensorRdFd* s = nullptr;
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldRegister(w, &o, &s));
  return s;
}

BkSensorWrFd* addWr(BkWorld* w, int fd) {
  BkSensorWrFdOpt o;
  bkSensorWrFdOptSetDefault(&o);
  o.mHandleWrFd = onWr;
  o.mFd = fd;
  BkSensorWrFd* s = nullptr;
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldRegister(w, &o, &s));
  return s;
}

// Registers a timer with the given initial delay. The reload of 60000 keeps it from coming due a
// second time while a test runs.
BkSensorTimer* addTimer(BkWorld* w, xui32 initial) {
  BkSensorTimerOpt o;
  bkSensorTimerOptSetDefault(&o);
  o.mHandleTimer = onTick;
  o.mInitial = initial;
  o.mReload = 60000;
  BkSensorTimer* t = nullptr;
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldRegister(w, &o, &t));
  return t;
}

// Request, wait and dispatch for one readable socket on each back end.
class BkDriven : public ::testing::TestWithParam<BkWorldType> {};

// One readable socket and a timer whose initial delay is 0, so the timer is due at once. The
// request must name the socket with a zero timeout, the wait must report exactly one event, and
// dispatch must run the read handler and the timer once each.
TEST_P(BkDriven, OnePassThroughTheRequestRecord) {
  g_seen.clear();
  g_ticks = 0;
  BkTestOwnedWorld w(GetParam());
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkTestSockPair sp;
  BkSensorRdFd* rd = addRd(w.get(), sp.a);
  BkSensorTimer* t = addTimer(w.get(), 0);
  sp.poke();
  BkFdsInfo info;
  // Zeroed so that only the chosen back end's part of the record is filled in and the other parts
  // stay empty.
  memset(&info, 0, sizeof(info));
  // 257 entries match the default table size that the other tests assert, so either buffer can
  // hold a full request.
  std::vector<epoll_event> evBuf(257);
  std::vector<pollfd> pfds(257);
  if (GetParam() == bkWorld_DevPoll) {
    info.mDevPoll.mFds = evBuf.data();
    // The epoll back end takes its buffer limit in bytes, so the count is multiplied by the entry
    // size; the poll back end below takes an entry count.
    info.mDevPoll.mMaxFdsLen = static_cast<xui32>(evBuf.size() * sizeof(epoll_event));
  } else if (GetParam() == bkWorld_Poll) {
    info.mPoll.mFds = pfds.data();
    info.mPoll.mMaxFdsNum = static_cast<xui32>(pfds.size());
  }
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldMakeRequest(w.get(), &info));
  switch (GetParam()) {
    case bkWorld_Select:
      // mMaxFdId is the highest descriptor itself, not that number plus one.
      EXPECT_EQ(static_cast<xui32>(sp.a), info.mSelect.mMaxFdId);
      EXPECT_TRUE(FD_ISSET(sp.a, &info.mSelect.mRdFds));
      EXPECT_EQ(0, info.mSelect.mTimeout.tv_sec);  // the timer is due
      break;
    case bkWorld_DevPoll:
      EXPECT_EQ(1u, info.mDevPoll.mFdNum);
      EXPECT_EQ(0, info.mDevPoll.mTimeout);
      break;
    default:
      EXPECT_EQ(1u, info.mPoll.mFdNum);
      EXPECT_EQ(sp.a, pfds[0].fd);
      EXPECT_EQ(0, info.mPoll.mTimeout);
      break;
  }
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldWaitForEvents(w.get(), &info));
  // Each back end reports the wait's result in its own part of the record.
  xi32 got = GetParam() == bkWorld_Select ? info.mSelect.mEventNum
             : GetParam() == bkWorld_DevPoll ? info.mDevPoll.mEventNum
                                             : info.mPoll.mEventNum;
  EXPECT_EQ(1, got);
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldDispatchSensor(w.get(), &info));
  // Only the socket's read callback lands in g_seen, because the timer is counted separately in
  // g_ticks.
  EXPECT_EQ((std::vector<int>{sp.a}), g_seen);
  EXPECT_EQ(1, g_ticks);
  bkWorldUnregister(w.get(), rd);
  bkWorldUnregister(w.get(), t);
}

// A failed wait leaves no result to dispatch: nothing runs, not even the
// handlers of descriptors whose request bits are still set.
TEST_P(BkDriven, ANegativeResultIsRefused) {
  // The request is made normally, then the wait's result is faked as -1 in the part that belongs
  // to the back end.
  BkTestLog log;
  g_seen.clear();
  g_ticks = 0;
  BkTestOwnedWorld w(GetParam());
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkTestSockPair sp;
  BkSensorRdFd* rd = addRd(w.get(), sp.a);
  BkSensorTimer* t = addTimer(w.get(), 0);
  BkFdsInfo info;
  memset(&info, 0, sizeof(info));
  std::vector<epoll_event> evBuf(257);
  std::vector<pollfd> pfds(257);
  if (GetParam() == bkWorld_DevPoll) {
    info.mDevPoll.mFds = evBuf.data();
    info.mDevPoll.mMaxFdsLen = static_cast<xui32>(evBuf.size() * sizeof(epoll_event));
  } else if (GetParam() == bkWorld_Poll) {
    info.mPoll.mFds = pfds.data();
    info.mPoll.mMaxFdsNum = static_cast<xui32>(pfds.size());
  }
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldMakeRequest(w.get(), &info));
  if (GetParam() == bkWorld_Select) {
    info.mSelect.mEventNum = -1;  // the read request bit is still set
  } else if (GetParam() == bkWorld_DevPoll) {
    // A ready entry is planted in the epoll buffer (and POLLIN in the poll entry below), so a
    // dispatch that ignored the negative count would call onRd and fail the emptiness check.
    evBuf[0].events = EPOLLIN;
    evBuf[0].data.u64 = static_cast<uint64_t>(sp.a);
    info.mDevPoll.mEventNum = -1;
  } else {
    pfds[0].revents = POLLIN;
    info.mPoll.mEventNum = -1;
  }
  // The refusal returns BADVAL and logs the negative count, and the due timer must not run either.
  EXPECT_EQ(bkRtn_BADVAL, bkWorldDispatchSensor(w.get(), &info));
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(0, g_ticks);
  EXPECT_TRUE(log.has("Invalid Negative rcvNum(-1)"));
  bkWorldUnregister(w.get(), rd);
  bkWorldUnregister(w.get(), t);
}

// The name generator gives each instantiation a readable suffix instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, BkDriven, ::testing::Values(bkWorld_Select, bkWorld_Poll, bkWorld_DevPoll),
                         [](const ::testing::TestParamInfo<BkWorldType>& i) {
                           return std::string(i.param == bkWorld_Select ? "Select"
                                              : i.param == bkWorld_Poll ? "Poll"
                                                                        : "DevPoll");
                         });

TEST(BkDriveSelect, RequestCoversTheHighestDescriptor) {
  g_seen.clear();
  BkTestOwnedWorld w(bkWorld_Select);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkFdsInfo info;
  // No sensor, no status handling: descriptor 0 only, no timer limit.
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldMakeRequest(w.get(), &info));
  // With nothing recorded the highest descriptor is 0, and the timeout is 1000000 s plus 999999
  // us; the millisecond test below turns that pair into 1000000999.
  EXPECT_EQ(0u, info.mSelect.mMaxFdId);
  EXPECT_EQ(1000000, info.mSelect.mTimeout.tv_sec);
  EXPECT_EQ(999999, info.mSelect.mTimeout.tv_usec);
  EXPECT_EQ(0, info.mSelect.mEventNum);

  BkTestSockPair p5, p7, p9;
  // The duplicates land at 600 or above, so fd5 < fd7 < fd9 holds whatever descriptors the socket
  // pairs got. fd9 is registered before fd7, so the maximum cannot come from registration order.
  int fd5 = bkTestDupAt(p5.a, 600);
  int fd9 = bkTestDupAt(p9.a, fd5 + 4);
  int fd7 = bkTestDupAt(p7.a, fd5 + 2);
  ASSERT_TRUE(fd5 > 0 && fd7 > fd5 && fd9 > fd7);
  addRd(w.get(), fd5);
  addRd(w.get(), fd9);
  addWr(w.get(), fd7);
  // Only fd9 gets data; fd7 is an idle socket watched for writing, so it is writable too, and fd5
  // stays quiet.
  p9.poke();
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldMakeRequest(w.get(), &info));
  EXPECT_EQ(static_cast<xui32>(fd9), info.mSelect.mMaxFdId);
  // A zero timeout makes the wait return at once with whatever is already ready.
  info.mSelect.mTimeout = {0, 0};
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldWaitForEvents(w.get(), &info));
  EXPECT_EQ(2, info.mSelect.mEventNum);  // fd9 readable, fd7 writable
  EXPECT_TRUE(FD_ISSET(fd9, &info.mSelect.mRdFds));
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldDispatchSensor(w.get(), &info));
  // The expected order puts the write callback for fd7 ahead of the read callback for fd9.
  EXPECT_EQ((std::vector<int>{1000 + fd7, fd9}), g_seen);
  // The sensors were not kept, so they are found through the world's arrays at both indices 0 and
  // 1 and unregistered by their mIsUsed slots.
  for (int p = 0; p < 2; ++p) {
    for (xui32 i = 0; i < w->sRdFdArray[p]->mMaxEleId; ++i)
      if (w->sRdFdArray[p]->mArray[i]->mIsUsed) w->sUnregister(&w->sRdFdArray[p]->mArray[i]->mObj);
    for (xui32 i = 0; i < w->sWrFdArray[p]->mMaxEleId; ++i)
      if (w->sWrFdArray[p]->mArray[i]->mIsUsed) w->sUnregister(&w->sWrFdArray[p]->mArray[i]->mObj);
  }
  // Only the duplicates are closed here; each socket pair closes its own ends.
  for (int fd : {fd5, fd7, fd9}) close(fd);
}

TEST(BkDriveBuffers, TooSmallBuffersAreRefused) {
  BkTestLog log;
  BkTestOwnedWorld e(bkWorld_DevPoll);
  ASSERT_EQ(bkRtn_SUCCESS, e.mRtn);
  // The epoll table starts at 257 entries; by the logged message the request then needs 3084
  // bytes, 12 per entry.
  ASSERT_EQ(257u, e->sSensorDevPoll->mRWArray->mMaxEleNum);
  std::vector<char> buf(257 * 12);
  BkFdsInfo info;
  memset(&info, 0, sizeof(info));
  info.mDevPoll.mFds = buf.data();
  // One byte short of 3084 is refused with RLIMIT, and exactly 3084 is accepted.
  info.mDevPoll.mMaxFdsLen = 257 * 12 - 1;
  EXPECT_EQ(bkRtn_RLIMIT, bkWorldMakeRequest(e.get(), &info));
  EXPECT_TRUE(log.has("bkWorldMakeRequest : it need more buffer(3084) > max(3083)")) << log.text();
  info.mDevPoll.mMaxFdsLen = 257 * 12;
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldMakeRequest(e.get(), &info));
  EXPECT_EQ(0u, info.mDevPoll.mFdNum);
  // With nothing recorded, no descriptor is requested and the timeout is the no-timer maximum in
  // milliseconds.
  EXPECT_EQ(1000000999, info.mDevPoll.mTimeout);
  // With nothing recorded the wait still asks the kernel for one event and
  // returns at its timeout.
  info.mDevPoll.mTimeout = 10;
  // The timeout is cut to 10 ms so the wait returns quickly, with no event.
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldWaitForEvents(e.get(), &info));
  EXPECT_EQ(0, info.mDevPoll.mEventNum);

  // With mMaxPollFdVal 255 the poll request needs 256 entries, so a limit of 255 is refused and
  // 256 is accepted.
  BkTestOwnedWorld p(bkWorld_Poll, [](BkWorldOpt& o) { o.mMaxPollFdVal = 255; });
  ASSERT_EQ(bkRtn_SUCCESS, p.mRtn);
  std::vector<pollfd> pfds(256);
  memset(&info, 0, sizeof(info));
  info.mPoll.mFds = pfds.data();
  info.mPoll.mMaxFdsNum = 255;
  EXPECT_EQ(bkRtn_RLIMIT, bkWorldMakeRequest(p.get(), &info));
  EXPECT_TRUE(log.has("bkWorldMakeRequest : it need more buffer(256) > max(255)"));
  info.mPoll.mMaxFdsNum = 256;
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldMakeRequest(p.get(), &info));
}

TEST(BkDriveEntries, NullArgumentsAndUnknownTypes) {
  BkTestLog log;
  BkTestOwnedWorld w(bkWorld_Select);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  BkFdsInfo info;
  timeval tv = {1, 0};
  EXPECT_EQ(bkRtn_BADARG, bkWorldMakeRequest(nullptr, &info));
  EXPECT_TRUE(log.has("bkWorldMakeRequest : invalid input ("));
  EXPECT_EQ(bkRtn_BADARG, bkWorldWaitForEvents(w.get(), nullptr));
  EXPECT_TRUE(log.has("bkWorldWaitForEvents : invalid input ("));
  EXPECT_EQ(bkRtn_BADARG, bkWorldDispatchSensor(nullptr, nullptr));
  EXPECT_TRUE(log.has("bkWorldDispatchSensor : invalid input("));
  EXPECT_EQ(bkRtn_BADARG, bkWorldMakeRequestTime(w.get(), nullptr));
  EXPECT_TRUE(log.has("bkWorldMakeRequestTime : invalid input ("));
  EXPECT_EQ(bkRtn_BADARG, bkWorldMakeRequestTime(nullptr, &tv));
  EXPECT_EQ(bkRtn_BADARG, bkWorldDispatchSensorTimers(nullptr));
  EXPECT_TRUE(log.has("bkWorldDispatchSensorTimers : invalid input ("));
  // Type 0 is neither of the back ends, so each driving entry returns BADVAL. The real type is
  // restored so the world is torn down as what it is.
  BkWorldType saved = w->mType;
  w->mType = static_cast<BkWorldType>(0);
  EXPECT_EQ(bkRtn_BADVAL, bkWorldMakeRequest(w.get(), &info));
  EXPECT_EQ(bkRtn_BADVAL, bkWorldWaitForEvents(w.get(), &info));
  EXPECT_EQ(bkRtn_BADVAL, bkWorldDispatchSensor(w.get(), &info));
  w->mType = saved;
}

TEST(BkDriveTimers, RequestTimeAndTimerDispatch) {
  g_ticks = 0;
  BkTestOwnedWorld w(bkWorld_Select);
  ASSERT_EQ(bkRtn_SUCCESS, w.mRtn);
  timeval tout = {5, 0};
  // With no timer registered, the caller's 5 s timeout comes back unchanged.
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldMakeRequestTime(w.get(), &tout));
  EXPECT_EQ(5, tout.tv_sec);
  EXPECT_EQ(0, tout.tv_usec);
  BkSensorTimer* t = addTimer(w.get(), 60000);
  timeval now;
  gettimeofday(&now, nullptr);
  // The timer is moved 2 s ahead, so the computed timeout is 2 s minus the time that passed, which
  // the bounds check to within 100 ms.
  t->mNextTo = now + timeval{2, 0};
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldMakeRequestTime(w.get(), &tout));
  long usLeft = tout.tv_sec * 1000000L + tout.tv_usec;  // about 2 s
  EXPECT_LE(usLeft, 2000000L);
  EXPECT_GT(usLeft, 1900000L);
  // An overdue timer: 0, and the timer-only dispatch runs it.
  t->mNextTo = {1, 0};
  tout = {5, 0};
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldMakeRequestTime(w.get(), &tout));
  EXPECT_EQ(0, tout.tv_sec);
  EXPECT_EQ(0, tout.tv_usec);
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldDispatchSensorTimers(w.get()));
  EXPECT_EQ(1, g_ticks);
  bkWorldUnregister(w.get(), t);
}

// Worked cases: {2,1999} gives 2000 plus 1 = 2001; {0,999} truncates to 0; {3,-5} gives 3000
// because -5/1000 truncates to 0; and the no-timer maximum gives 1000000999.
TEST(BkDriveUtil, TimevalToMilliseconds) {
  struct Case {
    timeval tv;
    xi32 ms;
  } cases[] = {{{2, 1999}, 2001},      {{0, 999}, 0},       {{3, -5}, 3000},
               {{0, 0}, 0},            {{1000000, 999999}, 1000000999}};
  for (const Case& c : cases)
    EXPECT_EQ(c.ms, bkWorldTimeval2msec(c.tv)) << c.tv.tv_sec << "," << c.tv.tv_usec;
}

TEST(BkDriveUtil, FdSetWalkReturnsEachSetDescriptorOnce) {
  fd_set set;
  FD_ZERO(&set);
  BkFdSetCheck chk;
  chk.mInit(&set);
  // -2 marks the end of the walk, and calling again after the end keeps returning -2.
  EXPECT_EQ(-2, chk.mNext());
  EXPECT_EQ(-2, chk.mNext());
  // Descriptors 63 and 64 sit on either side of a 64-bit word boundary, and 1023 is the last bit
  // of a 1024-descriptor set, so the walk must cross words and reach the end.
  for (int fd : {0, 63, 64, 1023}) FD_SET(fd, &set);
  chk.mInit(&set);
  // After mInit the position is -1, before the first descriptor.
  EXPECT_EQ(-1, chk.mFmIdx);
  std::vector<int> got;
  for (int i = 0; i < 10; ++i) got.push_back(chk.mNext());
  EXPECT_EQ((std::vector<int>{0, 63, 64, 1023, -2, -2, -2, -2, -2, -2}), got);
  // Against FD_ISSET over a denser set.
  FD_ZERO(&set);
  std::vector<int> want;
  for (int fd = 1; fd < 1024; fd += 7) {
    FD_SET(fd, &set);
    want.push_back(fd);
  }
  chk.mInit(&set);
  got.clear();
  // The loop stops at -2; every seventh descriptor must come back in ascending order with none
  // repeated.
  for (int fd = chk.mNext(); fd != -2; fd = chk.mNext()) got.push_back(fd);
  EXPECT_EQ(want, got);
}

TEST(BkDriveUtil, BitwiseOrTouchesExactlyTheGivenBytes) {
  uint8_t par[16], src[16];
  for (int i = 0; i < 16; ++i) {
    // par repeats 0x00, 0x10, 0x20, 0x30 and src counts 0x01 to 0x10, so every OR differs from its
    // input; for example, byte 1 becomes 0x10 | 0x02 = 0x12.
    par[i] = static_cast<uint8_t>(0x10 * (i % 4));
    src[i] = static_cast<uint8_t>(0x01 + i);
  }
  uint8_t before[16];
  memcpy(before, par, 16);
  makeFdsetBitwiseOR(par, src, 5);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(i < 5 ? static_cast<uint8_t>(before[i] | src[i]) : before[i], par[i]) << i;
  memcpy(par, before, 16);
  // Lengths of 0 and -3 must leave every byte as it was.
  makeFdsetBitwiseOR(par, src, 0);
  makeFdsetBitwiseOR(par, src, -3);
  EXPECT_EQ(0, memcmp(before, par, 16));
  fd_set a, b;
  FD_ZERO(&a);
  FD_ZERO(&b);
  FD_SET(3, &a);
  FD_SET(1000, &b);
  // 128 bytes cover descriptors 0 to 1023, so bit 1000 of b is copied into a while bit 3 of a
  // stays set.
  makeFdsetBitwiseOR(reinterpret_cast<uint8_t*>(&a), reinterpret_cast<uint8_t*>(&b), 128);
  EXPECT_TRUE(FD_ISSET(3, &a));
  EXPECT_TRUE(FD_ISSET(1000, &a));
}

}  // namespace
