// One pass of the select, poll and epoll worlds over the same descriptors,
// each beside a bare loop of its system call that does the same job (wait,
// walk the result, call one handler per ready descriptor), and the timer
// walk of a pass.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "BkWorld.h"

namespace {

int64_t g_calls = 0;
void onRd(BkWorld*, BkSensorRdFd*) { ++g_calls; }
void onTimer(BkWorld*, BkSensorTimer*) { ++g_calls; }

// A handler per descriptor, as the bare loops call them.
int64_t g_bareCalls = 0;
void onBare(int) { ++g_bareCalls; }
typedef void (*BareHandler)(int);

BkWorld* newWorld(BkWorldType type = bkWorld_Select) {
  BkWorldOpt opt;
  bkWorldOptSetDefault(type, &opt);
  opt.mIsUseSignalHandler = uFalse;
  if (type != bkWorld_Select) opt.mMaxPollFdVal = 1024;
  static char arg0[] = "/bin/bk_bench";
  static char* argv[] = {arg0, nullptr};
  BkWorld* w = nullptr;
  bkWorldInit(type, 1, argv, opt, &w);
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

std::vector<BkSensorRdFd*> registerAll(BkWorld* w, const std::vector<int>& fds) {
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
  return sensors;
}

// One pass as the run loop makes it, the wait made without blocking.
void worldPass(BkWorld* w) {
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

void runWorldPasses(benchmark::State& state, BkWorldType type) {
  const int n = static_cast<int>(state.range(0));
  const int ready = static_cast<int>(state.range(1));
  BkWorld* w = newWorld(type);
  std::vector<int> fds = eventFds(n, ready);
  std::vector<BkSensorRdFd*> sensors = registerAll(w, fds);
  int64_t before = g_calls;
  for (auto _ : state) worldPass(w);
  state.counters["callbacks_per_pass"] =
      static_cast<double>(g_calls - before) / static_cast<double>(state.iterations());
  for (BkSensorRdFd* s : sensors) bkWorldUnregister(w, s);
  delete w;
  closeAll(fds);
}

void BM_WorldSelectPass(benchmark::State& state) { runWorldPasses(state, bkWorld_Select); }

void BM_WorldEpollPass(benchmark::State& state) { runWorldPasses(state, bkWorld_DevPoll); }

// A poll world's pass: its request appended to an empty caller request.
void BM_WorldPollPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int ready = static_cast<int>(state.range(1));
  BkWorld* w = newWorld(bkWorld_Poll);
  std::vector<int> fds = eventFds(n, ready);
  std::vector<BkSensorRdFd*> sensors = registerAll(w, fds);
  std::vector<pollfd> req(static_cast<size_t>(n) + 1);
  int64_t before = g_calls;
  for (auto _ : state) {
    unsigned nfds = 0;
    int tout = 0;
    w->sMakePollRequest(req.data(), &nfds, &tout);
    int rcv = poll(req.data(), nfds, 0);
    w->sDispatchPoll(req.data(), rcv);
  }
  state.counters["callbacks_per_pass"] =
      static_cast<double>(g_calls - before) / static_cast<double>(state.iterations());
  for (BkSensorRdFd* s : sensors) bkWorldUnregister(w, s);
  delete w;
  closeAll(fds);
}

// select over a kept set copied per pass; the ready bits walked word by word
// and mapped to their handlers by descriptor.
void BM_BareSelectPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int ready = static_cast<int>(state.range(1));
  std::vector<int> fds = eventFds(n, ready);
  fd_set kept;
  FD_ZERO(&kept);
  int maxFd = -1;
  std::vector<BareHandler> handlers(FD_SETSIZE, nullptr);
  for (int fd : fds) {
    FD_SET(fd, &kept);
    handlers[static_cast<size_t>(fd)] = onBare;
    if (fd > maxFd) maxFd = fd;
  }
  int64_t before = g_bareCalls;
  for (auto _ : state) {
    fd_set rd = kept;
    timeval zero = {0, 0};
    int rcv = select(maxFd + 1, &rd, nullptr, nullptr, &zero);
    uint64_t words[FD_SETSIZE / 64];
    memcpy(words, &rd, sizeof(words));
    for (int i = 0; i < FD_SETSIZE / 64 && rcv > 0; ++i) {
      for (uint64_t bits = words[i]; bits != 0; bits &= bits - 1) {
        int fd = i * 64 + __builtin_ctzll(bits);
        handlers[static_cast<size_t>(fd)](fd);
        --rcv;
      }
    }
  }
  state.counters["callbacks_per_pass"] =
      static_cast<double>(g_bareCalls - before) / static_cast<double>(state.iterations());
  closeAll(fds);
}

// poll over a kept request copied per pass.
void BM_BarePollPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int ready = static_cast<int>(state.range(1));
  std::vector<int> fds = eventFds(n, ready);
  std::vector<pollfd> kept;
  std::vector<BareHandler> handlers(FD_SETSIZE, nullptr);
  for (int fd : fds) {
    kept.push_back(pollfd{fd, POLLIN, 0});
    handlers[static_cast<size_t>(fd)] = onBare;
  }
  std::vector<pollfd> req(kept.size());
  int64_t before = g_bareCalls;
  for (auto _ : state) {
    memcpy(req.data(), kept.data(), kept.size() * sizeof(pollfd));
    int rcv = poll(req.data(), req.size(), 0);
    for (size_t i = 0; i < req.size() && rcv > 0; ++i) {
      if (req[i].revents == 0) continue;
      handlers[static_cast<size_t>(req[i].fd)](req[i].fd);
      --rcv;
    }
  }
  state.counters["callbacks_per_pass"] =
      static_cast<double>(g_bareCalls - before) / static_cast<double>(state.iterations());
  closeAll(fds);
}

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
  std::vector<BareHandler> handlers(FD_SETSIZE, nullptr);
  for (int fd : fds) handlers[static_cast<size_t>(fd)] = onBare;
  std::vector<epoll_event> events(static_cast<size_t>(n));
  int64_t before = g_bareCalls;
  for (auto _ : state) {
    int rcv = epoll_wait(ep, events.data(), n, 0);
    for (int i = 0; i < rcv; ++i) {
      int fd = events[static_cast<size_t>(i)].data.fd;
      handlers[static_cast<size_t>(fd)](fd);
    }
  }
  state.counters["callbacks_per_pass"] =
      static_cast<double>(g_bareCalls - before) / static_cast<double>(state.iterations());
  close(ep);
  closeAll(fds);
}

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

// Each world beside its bare loop, so that a run without interleaving
// measures both under the same load.
BENCHMARK(BM_WorldSelectPass)
    ->Args({64, 1})->Args({64, 16})->Args({64, 64})
    ->Args({512, 1})->Args({512, 16})->Args({512, 256});
BENCHMARK(BM_BareSelectPass)
    ->Args({64, 1})->Args({64, 16})->Args({64, 64})
    ->Args({512, 1})->Args({512, 16})->Args({512, 256});
BENCHMARK(BM_WorldPollPass)->Args({64, 16})->Args({512, 16})->Args({512, 256});
BENCHMARK(BM_BarePollPass)->Args({64, 16})->Args({512, 16})->Args({512, 256});
BENCHMARK(BM_WorldEpollPass)->Args({64, 16})->Args({512, 16})->Args({512, 256});
BENCHMARK(BM_BareEpollPass)
    ->Args({64, 1})->Args({64, 16})->Args({64, 64})
    ->Args({512, 1})->Args({512, 16})->Args({512, 256});
BENCHMARK(BM_WorldTimerWalk)->Arg(0)->Arg(16)->Arg(256);

}  // namespace
