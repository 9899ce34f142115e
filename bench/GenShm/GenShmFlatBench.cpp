// Flat-hash lookups with the IPC segment's two key shapes, in a real
// segment, beside std::unordered_map holding the same keys and records:
// 2-byte keys (block id, instance) in 67 x 4 entries and 4-byte physical
// addresses in 16193 x 4 entries, both with the light key hash. The local
// table is filled to 75 % of its entries; the global one holds a site of 8
// hosts with 64 blocks of 4 instances (2048 addresses), since the light hash
// spreads 4-byte addresses over about 2^11 buckets only, as the segment's
// format fixes it.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "GenShmBenchSeg.h"
#include "GenShmFlatHash.h"

namespace {

struct BenchLBlk {
  xui32 mId;
  char mBody[132];
};
struct BenchGBlk {
  xui32 mId;
  char mBody[68];
};
GEN_SHM_FLAT_HASH_DECLARE(BenchLBlkShmHash, BenchLBlk);
GEN_SHM_FLAT_HASH_DECLARE(BenchGBlkShmHash, BenchGBlk);

// One table of KeyT keys (2 or 4 bytes) and its map twin.
template <class H, class R, class KeyT>
struct Fixture {
  Fixture(xui32 buckets, xui32 fill, KeyT (*keyOf)(xui32)) : mSeg(H::sGetRequiredSize(sizeof(KeyT), buckets, 4)) {
    const xui64 size = H::sGetRequiredSize(sizeof(KeyT), buckets, 4);
    mHash = reinterpret_cast<H*>(mSeg.mAddr);
    mOk = mSeg.mAddr != nullptr &&
          mHash->mInit(size, nullptr, sizeof(KeyT), genKeyMethodChoiceLightKey, buckets, 4) == uTrue;
    R r;
    memset(static_cast<void*>(&r), 0, sizeof(r));
    for (xui32 i = 0; mOk && i < fill; ++i) {
      KeyT k = keyOf(i);
      r.mId = i;
      mOk = mHash->mInsert(&k, sizeof(k), &r, nullptr, nullptr, nullptr) != nullptr;
      mMap.emplace(k, r);
      mKeys.push_back(k);
    }
  }
  ~Fixture() {
    if (mOk) mHash->mMutex.mDestroy();
  }
  Seg mSeg;
  H* mHash = nullptr;
  bool mOk = false;
  std::unordered_map<KeyT, R> mMap;
  std::vector<KeyT> mKeys;
};

// Block ids 1.. with instances 0..3, as the local block table holds them.
xui16 lblkKey(xui32 i) { return static_cast<xui16>(((i / 4 + 1) & 0xFF) | ((i % 4) << 8)); }
// Physical addresses: relay 15, host 1..8, block 1..64, instance 0..3.
xui32 gblkKey(xui32 i) { return 0x0F000000u | ((i % 8 + 1) << 16) | (((i / 8) % 64 + 1) << 8) | (i / 512); }

Fixture<BenchLBlkShmHash, BenchLBlk, xui16>& lblk() {
  static Fixture<BenchLBlkShmHash, BenchLBlk, xui16> f(65, 201, lblkKey);
  return f;
}
Fixture<BenchGBlkShmHash, BenchGBlk, xui32>& gblk() {
  static Fixture<BenchGBlkShmHash, BenchGBlk, xui32> f(16193, 2048, gblkKey);
  return f;
}

template <class F>
void lookupFlat(benchmark::State& state, F& f) {
  if (!f.mOk) {
    state.SkipWithError("table not built");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    auto* r = static_cast<decltype(&f.mMap.begin()->second)>(nullptr);
    auto k = f.mKeys[i];
    benchmark::DoNotOptimize(f.mHash->mLookup(&k, sizeof(k), &r, nullptr, nullptr, uFalse));
    benchmark::DoNotOptimize(r);
    if (++i == f.mKeys.size()) i = 0;
  }
}

template <class F>
void lookupMap(benchmark::State& state, F& f) {
  size_t i = 0;
  for (auto _ : state) {
    auto it = f.mMap.find(f.mKeys[i]);
    benchmark::DoNotOptimize(it);
    if (++i == f.mKeys.size()) i = 0;
  }
}

void BM_FlatLookup2ByteKey(benchmark::State& state) { lookupFlat(state, lblk()); }
void BM_MapLookup2ByteKey(benchmark::State& state) { lookupMap(state, lblk()); }
void BM_FlatLookup4ByteKey(benchmark::State& state) { lookupFlat(state, gblk()); }
void BM_MapLookup4ByteKey(benchmark::State& state) { lookupMap(state, gblk()); }

BENCHMARK(BM_FlatLookup2ByteKey);
BENCHMARK(BM_MapLookup2ByteKey);
BENCHMARK(BM_FlatLookup4ByteKey);
BENCHMARK(BM_MapLookup4ByteKey);

}  // namespace
