// One dispatch pass of a world over 512 read descriptors with 16 of them
// ready, on each back end: select, poll and epoll.
#include <sys/eventfd.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BkPoll.h"
#include "BkWorld.h"

namespace {

// Read callbacks summed over all passes; reset before each benchmark's timed loop.
int64_t g_calls = 0;
// The eventfd is never read, so a ready descriptor stays readable and is dispatched again on every
// pass.
void onRd(BkWorld*, BkSensorRdFd*) { ++g_calls; }

BkWorld* newWorld(BkWorldType type) {
  BkWorldOpt opt;
  bkWorldOptSetDefault(type, &opt);
  opt.mIsUseSignalHandler = uFalse;
  // Select worlds get 0 and the poll and devpoll back ends get 1024.
  opt.mMaxPollFdVal = type == bkWorld_Select ? 0 : 1024;
  static char arg0[] = "/bin/bk_poll_bench";
  static char* argv[] = {arg0, nullptr};
  BkWorld* w = nullptr;
  bkWorldInit(type, 1, argv, opt, &w);
  return w;
}

// n eventfds registered on w, `ready` of them spread over the set and left
// readable.
std::vector<int> registerEventFds(BkWorld* w, int n, int ready) {
  std::vector<int> fds;
  // Spacing of ready descriptors. For example, n=512 and ready=16 gives every=32, so indices 0,
  // 32, …, 480 are made readable. With ready=0 the spacing is n+1 and the condition below is never
  // true.
  int every = ready > 0 ? n / ready : n + 1;
  for (int i = 0; i < n; ++i) {
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The i / every < ready test caps the count at ready when n is not a multiple of it.
    if (ready > 0 && i % every == 0 && i / every < ready) {
      uint64_t one = 1;
      (void)!write(fd, &one, sizeof(one));
    }
    BkSensorRdFdOpt o;
    bkSensorRdFdOptSetDefault(&o);
    o.mHandleRdFd = onRd;
    o.mFd = fd;
    BkSensorRdFd* s = nullptr;
    bkWorldRegister(w, &o, &s);
    fds.push_back(fd);
  }
  return fds;
}

// Does one non-blocking turn on whichever back end the world has: devpoll first, then poll, else
// select. It returns the dispatch result, and every wait uses a zero timeout.
unsigned onePass(BkWorld* w, std::vector<pollfd>& req) {
  timeval zero = {0, 0};
  if (w->sSensorDevPoll != nullptr) {
    int n = w->sSensorDevPoll->mWaitForEvents(&zero);
    return static_cast<unsigned>(w->sSensorDevPoll->mDispatchSensors(n));
  }
  if (w->sSensorPoll != nullptr) {
    unsigned nfds = 0;
    int tout = 0;
    // The world fills req and sets nfds; the timeout it computes is ignored and poll gets 0.
    w->sMakePollRequest(req.data(), &nfds, &tout);
    int n = poll(req.data(), nfds, 0);
    return w->sDispatchPoll(req.data(), n);
  }
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  timeval tout = {1000000, 999999};
  w->sMakeSelectRequest(&rd, &wr, &ex, &tout, uTrue);
  int n = w->sSelect(w->sSelectNfds(), &rd, &wr, &ex, &zero);
  return w->sDispatchSensors(&rd, &wr, &ex, &tout, n);
}

void BM_WorldPass(benchmark::State& state) {
  BkWorldType type = static_cast<BkWorldType>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int ready = static_cast<int>(state.range(2));
  BkWorld* w = newWorld(type);
  if (w == nullptr) {
    state.SkipWithError("world not made");
    return;
  }
  std::vector<int> fds = registerEventFds(w, n, ready);
  // One pollfd per registered descriptor plus one spare.
  std::vector<pollfd> req(static_cast<size_t>(n) + 1);
  g_calls = 0;
  for (auto _ : state) benchmark::DoNotOptimize(onePass(w, req));
  // Mean callbacks per pass, which shows whether each back end delivered the ready descriptors.
  state.counters["callbacks/pass"] =
      benchmark::Counter(static_cast<double>(g_calls) / static_cast<double>(state.iterations()));
  // The world goes first, then the eventfds it watched.
  delete w;
  for (int fd : fds) close(fd);
}
BENCHMARK(BM_WorldPass)
    ->ArgNames({"type", "fds", "ready"})
    ->Args({bkWorld_Select, 512, 16})
    ->Args({bkWorld_Poll, 512, 16})
    ->Args({bkWorld_DevPoll, 512, 16});

}  // namespace
