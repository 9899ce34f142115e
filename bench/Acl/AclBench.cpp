// Memory pools beside malloc/free (one and eight threads) and hash tables
// beside std::unordered_map with 64-bit keys.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "aclHash.h"
#include "aclHashFunc.h"
#include "aclMemPool.h"

namespace {

// Each iteration holds 64 blocks live at once before freeing any of them, so the allocator has to
// hand out distinct blocks.
constexpr int BATCH = 64;

// One shared pool with four stores for all threads of a run.
acl_mem_pool_t gPool;

// Setup and Teardown run once per run, outside the threads, so all eight threads of the
// multithreaded run share gPool.
void sPoolSetup(const benchmark::State& aState) {
  (void)aState;
  aclMemPoolCreate(&gPool, 64, 256, 4);
}
void sPoolTeardown(const benchmark::State& aState) {
  (void)aState;
  aclMemPoolDestroy(&gPool);
}

void sPool(benchmark::State& aState) {
  void* sHeld[BATCH];
  for (auto _ : aState) {
    // All 64 blocks are allocated first and only then freed, in the same order.
    for (void*& p : sHeld) aclMemPoolAlloc(&gPool, &p);
    benchmark::DoNotOptimize(sHeld);
    for (void* p : sHeld) aclMemPoolFree(&gPool, p);
  }
  // Each item is one allocation paired with one free.
  aState.SetItemsProcessed(aState.iterations() * BATCH);
}

void sMalloc(benchmark::State& aState) {
  void* sHeld[BATCH];
  for (auto _ : aState) {
    for (void*& p : sHeld) p = malloc(64);
    benchmark::DoNotOptimize(sHeld);
    for (void* p : sHeld) free(p);
  }
  aState.SetItemsProcessed(aState.iterations() * BATCH);
}

// With real time, the eight-thread figure is wall-clock time per iteration, so contention on the
// shared pool shows up in it.
BENCHMARK(sPool)->Setup(sPoolSetup)->Teardown(sPoolTeardown)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(sMalloc)->Threads(1)->Threads(8)->UseRealTime();

// Keys spread like row numbers: consecutive with a stride.
constexpr int64_t KEYS = 10000;

void sHashAddFind(benchmark::State& aState) {
  for (auto _ : aState) {
    acl_hash_table_t sTable;
    aclHashCreate(&sTable, 4099, sizeof(int64_t), aclHashHashInt64, aclHashCompInt64, ACP_FALSE);
    for (int64_t k = 0; k < KEYS; k++) {
      // The keys are multiples of 7919, for example k = 3 gives 23757.
      int64_t sKey = k * 7919;
      // The stored value is k itself, held as a pointer, so the lookups can add the values back
      // up.
      aclHashAdd(&sTable, &sKey, reinterpret_cast<void*>(k));
    }
    int64_t sSum = 0;
    for (int64_t k = 0; k < KEYS; k++) {
      int64_t sKey = k * 7919;
      void* sValue = nullptr;
      aclHashFind(&sTable, &sKey, &sValue);
      // If every find succeeds, sSum ends at 0 + 1 + … + 9999 = 49995000.
      sSum += reinterpret_cast<intptr_t>(sValue);
    }
    benchmark::DoNotOptimize(sSum);
    // The table is created and destroyed inside the timed loop, matching the std::unordered_map
    // that is rebuilt on every iteration.
    aclHashDestroy(&sTable);
  }
  // Each key counts twice: once for its add and once for its find.
  aState.SetItemsProcessed(aState.iterations() * KEYS * 2);
}

void sUnorderedAddFind(benchmark::State& aState) {
  for (auto _ : aState) {
    std::unordered_map<int64_t, void*> sTable;
    // Reserving 4099 mirrors the argument passed to aclHashCreate.
    sTable.reserve(4099);
    for (int64_t k = 0; k < KEYS; k++) sTable.emplace(k * 7919, reinterpret_cast<void*>(k));
    int64_t sSum = 0;
    for (int64_t k = 0; k < KEYS; k++) sSum += reinterpret_cast<intptr_t>(sTable.find(k * 7919)->second);
    benchmark::DoNotOptimize(sSum);
  }
  aState.SetItemsProcessed(aState.iterations() * KEYS * 2);
}

BENCHMARK(sHashAddFind);
BENCHMARK(sUnorderedAddFind);

}  // namespace
