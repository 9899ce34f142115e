// Timing-wheel timers against a std::multimap timer queue and against a bare
// two-level wheel that does the same job with nothing else around it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "BkTTm.h"
#include "BkWorld.h"

namespace {

BkWorld* benchWorld() {
  static BkWorld* w = [] {
    BkWorldOpt opt;
    bkWorldOptSetDefault(bkWorld_Select, &opt);
    opt.mIsUseSignalHandler = uFalse;
    static char arg0[] = "/bin/bk_bench";
    static char* argv[] = {arg0, nullptr};
    BkWorld* made = nullptr;
    bkWorldInit(bkWorld_Select, 1, argv, opt, &made);
    bkMTmInit(made, TTM_100Msec);
    return made;
  }();
  return w;
}

BkTTmEntity* root() {
  BkMTmEntity* set = nullptr;
  bkWorldGetMTmEntity(benchWorld(), &set);
  return set->mTTmEnt100Msec;
}

int64_t g_fired = 0;
Boolean onExpire(BkTTm*) {
  ++g_fired;
  return uTrue;
}

void BM_TTmSetCancel(benchmark::State& state) {
  BkWorld* w = benchWorld();
  const int n = static_cast<int>(state.range(0));
  std::vector<xui32> ids(static_cast<size_t>(n));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i)
      bkMTmSet(w, 1000 + (i % 5000) * 100, 1, onExpire, nullptr, &ids[static_cast<size_t>(i)], nullptr,
               0, TTM_100Msec, 0);
    for (int i = 0; i < n; ++i) bkMTmCancel(w, ids[static_cast<size_t>(i)]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_TTmSetExpire(benchmark::State& state) {
  BkWorld* w = benchWorld();
  BkTTmEntity* r = root();
  const int n = static_cast<int>(state.range(0));
  xui32 id = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i)
      bkMTmSet(w, 100, 1, onExpire, nullptr, &id, nullptr, 0, TTM_100Msec, 0);
    r->mUnitTickHandle();
    r->mUnitTickHandle();  // the 100 ms slot is the one after the current
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// One unit tick whose slot holds n due timers (set outside the timing).
void BM_TTmUnitTickDue(benchmark::State& state) {
  BkWorld* w = benchWorld();
  BkTTmEntity* r = root();
  const int n = static_cast<int>(state.range(0));
  xui32 id = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i)
      bkMTmSet(w, 100, 1, onExpire, nullptr, &id, nullptr, 0, TTM_100Msec, 0);
    r->mUnitTickHandle();  // the current slot; the timers sit in the next one
    int64_t before = g_fired;
    state.ResumeTiming();
    r->mUnitTickHandle();
    if (g_fired - before != n) state.SkipWithError("the slot did not hold the timers");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The simplest wheel that sets and cancels the same timers: 4096 slots of
// 100 ms under 512 slots of 409.6 s, one list head per slot with front
// insertion, slots found by masks, nodes named by index and generation.
class BareWheel {
 public:
  explicit BareWheel(size_t n) : mNodes(n) {
    for (size_t i = 0; i < n; ++i) {
      mNodes[i].mId = static_cast<uint32_t>(i << 8) | 1u;
      mNodes[i].mNext = i + 1 < n ? &mNodes[i + 1] : nullptr;
    }
    mFree = n > 0 ? &mNodes[0] : nullptr;
  }

  uint32_t set(int64_t ms, BkTTmHandle fn, void* user) {
    Node* n = mFree;
    if (n == nullptr) return 0;
    mFree = n->mNext;
    int64_t ticks = (ms + 99) / 100;
    n->mExpire = mNow + ticks;
    n->mFn = fn;
    n->mUser = user;
    Node** head = ticks < 4096 ? &mSlot0[n->mExpire & 4095] : &mSlot1[(n->mExpire >> 12) & 511];
    n->mHead = head;
    n->mPrev = nullptr;
    n->mNext = *head;
    if (*head != nullptr) (*head)->mPrev = n;
    *head = n;
    return n->mId;
  }

  void cancel(uint32_t id) {
    size_t idx = id >> 8;
    if (idx >= mNodes.size()) return;
    Node* n = &mNodes[idx];
    if (n->mId != id || n->mHead == nullptr) return;
    if (n->mPrev != nullptr)
      n->mPrev->mNext = n->mNext;
    else
      *n->mHead = n->mNext;
    if (n->mNext != nullptr) n->mNext->mPrev = n->mPrev;
    n->mHead = nullptr;
    n->mId = (n->mId & ~0xFFu) | (((n->mId & 0xFFu) % 255u) + 1u);
    n->mNext = mFree;
    mFree = n;
  }

 private:
  struct Node {
    Node* mPrev = nullptr;
    Node* mNext = nullptr;
    Node** mHead = nullptr;
    int64_t mExpire = 0;
    BkTTmHandle mFn = nullptr;
    void* mUser = nullptr;
    uint32_t mId = 0;
  };
  std::vector<Node> mNodes;
  Node* mFree = nullptr;
  Node* mSlot0[4096] = {};
  Node* mSlot1[512] = {};
  int64_t mNow = 0;
};

void BM_BareWheelSetCancel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto wheel = std::make_unique<BareWheel>(static_cast<size_t>(n));
  std::vector<uint32_t> ids(static_cast<size_t>(n));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i)
      ids[static_cast<size_t>(i)] = wheel->set(1000 + (i % 5000) * 100, onExpire, nullptr);
    for (int i = 0; i < n; ++i) wheel->cancel(ids[static_cast<size_t>(i)]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The same work with an ordered multimap keyed by expiry.
void BM_MultimapSetCancel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::multimap<int64_t, int> q;
  std::vector<std::multimap<int64_t, int>::iterator> its(static_cast<size_t>(n));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) its[static_cast<size_t>(i)] = q.emplace(1000 + (i % 5000) * 100, i);
    for (int i = 0; i < n; ++i) q.erase(its[static_cast<size_t>(i)]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_MultimapSetExpire(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::multimap<int64_t, int> q;
  int64_t now = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) q.emplace(now + 100, i);
    now += 100;
    while (!q.empty() && q.begin()->first <= now) {
      benchmark::DoNotOptimize(q.begin()->second);
      q.erase(q.begin());
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Compared benchmarks side by side, so that a run without interleaving
// measures them under the same load.
BENCHMARK(BM_TTmSetCancel)->Arg(100000);
BENCHMARK(BM_BareWheelSetCancel)->Arg(100000);
BENCHMARK(BM_MultimapSetCancel)->Arg(100000);
BENCHMARK(BM_TTmSetExpire)->Arg(100000);
BENCHMARK(BM_MultimapSetExpire)->Arg(100000);
BENCHMARK(BM_TTmUnitTickDue)->Arg(10000);

}  // namespace
