// Integer-keyed open hash with copied elements against std::unordered_map:
// filling a table from empty (growth included) and looking keys up.
#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "GenOHash.h"

namespace {

// Draws n keys from an mt19937 seeded with 7, so every run, and every benchmark with the same n,
// gets the same key sequence. Each 32-bit draw fits xui32.
std::vector<xui32> keysOf(size_t n) {
  std::mt19937 rng(7);
  std::vector<xui32> keys(n);
  for (auto& k : keys) k = rng();
  return keys;
}

// state.range(1): 0 = default set-up (light key function), 1 = 256 buckets
// (lookup2 key function).
GenUIntUOHash* makeTable(int lookup2) { return lookup2 ? new GenUIntUOHash(256, 0, 0, nullptr) : new GenUIntUOHash(); }

void BM_GenUIntUOHashInsert(benchmark::State& state) {
  auto keys = keysOf(static_cast<size_t>(state.range(0)));
  // Table creation, every insert and the delete all sit inside the timed loop. Each iteration
  // therefore measures a fill from empty, including any growth, plus set-up and tear-down.
  // range(1) selects the set-up through makeTable.
  for (auto _ : state) {
    GenUIntUOHash* h = makeTable(static_cast<int>(state.range(1)));
    for (xui32 k : keys) {
      GenUInt v(k);
      h->insert(k, &v, uFalse);
    }
    benchmark::DoNotOptimize(h->numEntries);
    delete h;
  }
  // One item per key inserted.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GenUIntUOHashInsert)->Args({1000, 0})->Args({10000, 0})->Args({10000, 1});

void BM_UnorderedMapInsert(benchmark::State& state) {
  auto keys = keysOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // A fresh map is built per iteration without reserve, so its rehashing during the fill is
    // measured, just as the hash table's growth is.
    std::unordered_map<xui32, GenUInt> m;
    for (xui32 k : keys) m.emplace(k, GenUInt(k));
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// The map has no second argument, so only the key counts are run.
BENCHMARK(BM_UnorderedMapInsert)->Arg(1000)->Arg(10000);

void BM_GenUIntUOHashLookup(benchmark::State& state) {
  auto keys = keysOf(static_cast<size_t>(state.range(0)));
  // Built and filled once before timing; only the lookups are measured.
  GenUIntUOHash* h = makeTable(static_cast<int>(state.range(1)));
  for (xui32 k : keys) {
    GenUInt v(k);
    h->insert(k, &v, uFalse);
  }
  for (auto _ : state) {
    for (xui32 k : keys) {
      // Starts each lookup from nullptr instead of the previous key's result.
      GenUInt* v = nullptr;
      h->lookup(k, &v);
      benchmark::DoNotOptimize(v);
    }
  }
  delete h;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GenUIntUOHashLookup)->Args({1000, 0})->Args({10000, 0})->Args({10000, 1});

void BM_UnorderedMapLookup(benchmark::State& state) {
  auto keys = keysOf(static_cast<size_t>(state.range(0)));
  std::unordered_map<xui32, GenUInt> m;
  for (xui32 k : keys) m.emplace(k, GenUInt(k));
  for (auto _ : state) {
    for (xui32 k : keys) {
      auto it = m.find(k);
      benchmark::DoNotOptimize(it);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UnorderedMapLookup)->Arg(1000)->Arg(10000);

}  // namespace
