// 10,000 small blocks from a memory manager and a roll-back to save point 1,
// beside the same sequence of malloc and free. Every statement's records
// come from a memory manager, so the "ratio" counter (memory manager time
// over malloc time in the same run) is the figure to watch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "uluMemory.h"

namespace {

constexpr int BLOCKS = 10000;

acp_uint32_t sizeOf(int i) { return 16 + (i % 8) * 8; }

void sMemoryVsMalloc(benchmark::State& aState) {
  uluChunkPool* sPool = uluChunkPoolCreate(6144, 20, 1);
  uluMemory* sMemory = nullptr;
  uluMemoryCreate(sPool, &sMemory);
  sMemory->mOp->mMarkSP(sMemory);
  std::vector<void*> sHeld(BLOCKS);
  double sUlu = 0;
  double sLibc = 0;
  for (auto _ : aState) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < BLOCKS; i++) {
      sMemory->mOp->mMalloc(sMemory, &sHeld[i], sizeOf(i));
    }
    benchmark::DoNotOptimize(sHeld.data());
    sMemory->mOp->mFreeToSP(sMemory, 1);
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < BLOCKS; i++) {
      sHeld[i] = malloc(sizeOf(i));
    }
    benchmark::DoNotOptimize(sHeld.data());
    for (void* p : sHeld) {
      free(p);
    }
    auto t2 = std::chrono::steady_clock::now();
    sUlu += std::chrono::duration<double>(t1 - t0).count();
    sLibc += std::chrono::duration<double>(t2 - t1).count();
  }
  aState.counters["ratio"] = sLibc > 0 ? sUlu / sLibc : 0;
  aState.SetItemsProcessed(aState.iterations() * BLOCKS);
  sPool->mOp->mDestroyMyself(sPool);
}

BENCHMARK(sMemoryVsMalloc);

}  // namespace
