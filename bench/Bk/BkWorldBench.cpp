// One pass of the select world against a bare epoll_wait loop, and the
// timer walk of a pass.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BkWorld.h"

namespace {

int64_t g_calls = 0;
void onRd(BkWorld*, BkSensorRdFd*) { ++g_calls; }
void onTimer(BkWorld*, BkSensorTimer*) { ++g_calls; }

BkWorld* newWorld() {
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  static char arg0[] = "/bin/bk_bench";
  static char* argv[] = {arg0, nullptr};
  BkWorld* w = nullptr;
  bkWorldInit(bkWorld_Select, 1, argv, opt, &w);
  return w;
}

// n eventfds, the first `ready` of them readable (and left readable).
std::vector<int> eventFds(int n, int ready) {
  std::vector<int> fds;
  for (int i = 0; i < n; ++i) {
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (i < ready) {
      uint64_t one = 1;
      (void)!write(fd, &one, sizeof(one));
    }
    fds.push_back(fd);
  }
  return fds;
}

void closeAll(const std::vector<int>& fds) {
  for (int fd : fds) close(fd);
}

void BM_WorldSelectPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int ready = static_cast<int>(state.range(1));
  BkWorld* w = newWorld();
  std::vector<int> fds = eventFds(n, ready);
  std::vector<BkSensorRdFd*> sensors;
  for (int fd : fds) {
    BkSensorRdFdOpt o;
    bkSensorRdFdOptSetDefault(&o);
    o.mHandleRdFd = onRd;
    o.mFd = fd;
    o.mPri = 0;
    BkSensorRdFd* s = nullptr;
    bkWorldRegister(w, &o, &s);
    sensors.push_back(s);
  }
  int64_t before = g_calls;
  for (auto _ : state) {
    fd_set rd, wr, ex;
    FD_ZERO(&rd);
    FD_ZERO(&wr);
    FD_ZERO(&ex);
    timeval tout = {1000000, 999999};
    w->sMakeSelectRequest(&rd, &wr, &ex, &tout, uTrue);
    timeval zero = {0, 0};
    int rcv = w->sSelect(w->sSelectNfds(), &rd, &wr, &ex, &zero);
    w->sDispatchSensors(&rd, &wr, &ex, &tout, rcv);
  }
  state.counters["callbacks_per_pass"] =
      static_cast<double>(g_calls - before) / static_cast<double>(state.iterations());
  for (BkSensorRdFd* s : sensors) bkWorldUnregister(w, s);
  closeAll(fds);
}
BENCHMARK(BM_WorldSelectPass)
    ->Args({64, 1})->Args({64, 16})->Args({64, 64})
    ->Args({512, 1})->Args({512, 16})->Args({512, 256});

void BM_BareEpollPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int ready = static_cast<int>(state.range(1));
  std::vector<int> fds = eventFds(n, ready);
  int ep = epoll_create1(EPOLL_CLOEXEC);
  for (int fd : fds) {
    epoll_event ev = {};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
  }
  std::vector<epoll_event> events(static_cast<size_t>(n));
  int64_t calls = 0;
  for (auto _ : state) {
    int rcv = epoll_wait(ep, events.data(), n, 0);
    for (int i = 0; i < rcv; ++i) {
      int fd = events[static_cast<size_t>(i)].data.fd;
      benchmark::DoNotOptimize(fd);
      ++calls;
    }
  }
  state.counters["callbacks_per_pass"] =
      static_cast<double>(calls) / static_cast<double>(state.iterations());
  close(ep);
  closeAll(fds);
}
BENCHMARK(BM_BareEpollPass)
    ->Args({64, 1})->Args({64, 16})->Args({64, 64})
    ->Args({512, 1})->Args({512, 16})->Args({512, 256});

// The timer part of a pass: timeout walk and dispatch over 256 timers, of
// which `due` are due at every pass.
void BM_WorldTimerWalk(benchmark::State& state) {
  const int due = static_cast<int>(state.range(0));
  BkWorld* w = newWorld();
  std::vector<BkSensorTimer*> timers;
  for (int i = 0; i < 256; ++i) {
    BkSensorTimerOpt o;
    bkSensorTimerOptSetDefault(&o);
    o.mHandleTimer = onTimer;
    o.mInitial = i < due ? 0 : 3600000;
    o.mReload = i < due ? 0 : 3600000;
    BkSensorTimer* t = nullptr;
    bkWorldRegister(w, &o, &t);
    timers.push_back(t);
  }
  for (auto _ : state) {
    timeval tout = {1000000, 999999};
    w->sMakeSelectRequestSensorTimers(&tout);
    w->sDispatchSensorTimers();
  }
  state.SetItemsProcessed(state.iterations() * 256);
  for (BkSensorTimer* t : timers) bkWorldUnregister(w, t);
}
BENCHMARK(BM_WorldTimerWalk)->Arg(0)->Arg(16)->Arg(256);

}  // namespace
