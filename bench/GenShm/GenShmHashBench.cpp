// Hash-table key operations with 128-byte address-of-record keys on a part
// filled to 75 % of its entries, in a real segment, beside
// std::unordered_map<std::string, V> holding the same keys and values.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GenShmBenchSeg.h"
#include "GenShmHash.h"

namespace {

struct BenchAor2Bind {
  xui64 mBindId[21];
  xui32 mBindNum;
  xui32 mPad;
};
static_assert(sizeof(BenchAor2Bind) == 176, "the AOR value size");
GEN_SHM_HASH_DECLARE(BenchAorShmHash, BenchAor2Bind);

constexpr xui32 kKeyLen = 128;
constexpr xui32 kBuckets = 25001;  // binding capacity 50000 / 2 + 1
constexpr xui32 kPerBucket = 4;
constexpr xui32 kClust = 1;

// 128-byte keys: an address of record padded with its own digits.
std::string aorKey(xui32 n) {
  char head[64];
  snprintf(head, sizeof(head), "sip:+8210%08u@ims.mnc005.mcc450.3gppnetwork.org;", n);
  std::string k(head);
  while (k.size() < kKeyLen) k.push_back(static_cast<char>('0' + (k.size() * 7 + n) % 10));
  return k;
}

struct Keys {
  Keys() {
    const xui32 entries = genUtilGetPrimNum(kBuckets) * kPerBucket;
    mFill = entries / 4 * 3;
    for (xui32 i = 0; i < mFill + 4096; ++i) mKeys.push_back(aorKey(i));
    // A fixed shuffle (xorshift64, Fisher-Yates), the same in every run.
    for (xui32 i = 0; i < mFill; ++i) mShuffled.push_back(i);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (xui32 i = mFill - 1; i > 0; --i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::swap(mShuffled[i], mShuffled[x % (i + 1)]);
    }
  }
  std::vector<std::string> mKeys;  // mFill stored keys, then 4096 absent ones
  std::vector<xui32> mShuffled;    // the stored keys' indexes in no order
  xui32 mFill = 0;
};
const Keys& keys() {
  static Keys k;
  return k;
}

struct Fixture {
  Fixture()
      : mSize(BenchAorShmHash::mGetRequiredSize(1, kKeyLen, kBuckets, kPerBucket)),
        mSeg(mSize),
        mFront(mSeg.mAddr, 0) {
    xui32 clusters[] = {kClust};
    mOk = mSeg.mAddr != nullptr &&
          mFront.mInit(mSize, kKeyLen, genKeyMethodChoiceDefOver16Byte, kBuckets, kPerBucket, nullptr, nullptr,
                       nullptr, 1, 1, clusters, nullptr, uFalse) == uTrue;
    BenchAor2Bind v = {};
    for (xui32 i = 0; mOk && i < keys().mFill; ++i) {
      v.mBindNum = i;
      const std::string& k = keys().mKeys[i];
      mOk = mFront.mInsert(kClust, k.data(), kKeyLen, &v, nullptr, nullptr) != nullptr;
    }
  }
  size_t mSize;
  Seg mSeg;
  BenchAorShmHash mFront;
  bool mOk = false;
};

void BM_ShmHashLookupHit(benchmark::State& state) {
  Fixture fx;
  if (!fx.mOk) {
    state.SkipWithError(errorData.string);
    return;
  }
  const std::vector<std::string>& k = keys().mKeys;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    BenchAor2Bind* v = nullptr;
    benchmark::DoNotOptimize(fx.mFront.mLookup(kClust, k[i].data(), kKeyLen, &v, nullptr, nullptr, uFalse));
    benchmark::DoNotOptimize(v);
    if (++i == fill) i = 0;
  }
}

void BM_ShmHashLookupMiss(benchmark::State& state) {
  Fixture fx;
  if (!fx.mOk) {
    state.SkipWithError(errorData.string);
    return;
  }
  const std::vector<std::string>& k = keys().mKeys;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    BenchAor2Bind* v = nullptr;
    benchmark::DoNotOptimize(fx.mFront.mLookup(kClust, k[fill + i].data(), kKeyLen, &v, nullptr, nullptr, uFalse));
    i = (i + 1) & 4095;
  }
}

void BM_ShmHashInsertDelete(benchmark::State& state) {
  Fixture fx;
  if (!fx.mOk) {
    state.SkipWithError(errorData.string);
    return;
  }
  const std::vector<std::string>& k = keys().mKeys;
  const xui32 fill = keys().mFill;
  BenchAor2Bind v = {};
  xui32 i = 0;
  for (auto _ : state) {
    const std::string& key = k[fill + i];
    benchmark::DoNotOptimize(fx.mFront.mInsert(kClust, key.data(), kKeyLen, &v, nullptr, nullptr));
    benchmark::DoNotOptimize(fx.mFront.mDelete(kClust, key.data(), kKeyLen, nullptr));
    i = (i + 1) & 4095;
  }
}

// Hits in insertion order read each key's own entry, and the map's node,
// in the order they were laid out, one after the other; a registrar looks
// its records up in no such order. These take the stored keys shuffled.
void BM_ShmHashLookupHitShuffled(benchmark::State& state) {
  Fixture fx;
  if (!fx.mOk) {
    state.SkipWithError(errorData.string);
    return;
  }
  const std::vector<std::string>& k = keys().mKeys;
  const std::vector<xui32>& order = keys().mShuffled;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    BenchAor2Bind* v = nullptr;
    benchmark::DoNotOptimize(fx.mFront.mLookup(kClust, k[order[i]].data(), kKeyLen, &v, nullptr, nullptr, uFalse));
    benchmark::DoNotOptimize(v);
    if (++i == fill) i = 0;
  }
}

// The same lookups with nothing around them: the key hashed as the table
// hashes it, its bucket cell read, and the chain followed by entry index
// over the part's evenly spaced entries, each stored key compared whole.
// What the segment layout costs by itself, to tell it from what the table's
// own code adds.
enum class Walk { Hit, HitShuffled, Miss };

template <Walk kWalk>
void BM_BareShmWalk(benchmark::State& state) {
  typedef BenchAorShmHash_2_::Entry Entry;
  Fixture fx;
  BenchAorShmHash_2_* vc = fx.mOk ? fx.mFront.mGetVC(kClust, "bench") : nullptr;
  if (vc == nullptr || vc->mStrideEntries == nullptr) {
    state.SkipWithError(errorData.string);
    return;
  }
  const char* const entries = vc->mStrideEntries;
  const char* const cells = vc->mStrideCells;
  const xui64 stride = vc->mStride;
  const xui32 prime = vc->mHead->mMaxBucketNum;
  const std::vector<std::string>& k = keys().mKeys;
  const std::vector<xui32>& order = keys().mShuffled;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    const std::string& key =
        kWalk == Walk::Miss ? k[fill + (i & 4095)] : k[kWalk == Walk::HitShuffled ? order[i] : i];
    const xui32 b = genKeyFnDefOver16Byte(key.data(), kKeyLen, prime);
    xui32 idx = reinterpret_cast<const GenShmHashBucket*>(cells + BenchAorShmHash_2_::kCellSize * b)->mNextID;
    const Entry* found = nullptr;
    while (idx != GEN_SHM_HASH_NO_ENTRY) {
      const Entry* e = reinterpret_cast<const Entry*>(entries + idx * stride);
      if (e->mKeySize == kKeyLen &&
          memcmp(reinterpret_cast<const char*>(e) + BenchAorShmHash_2_::kEntrySize, key.data(), kKeyLen) == 0) {
        found = e;
        break;
      }
      idx = static_cast<xui32>(e->mNextID);
    }
    benchmark::DoNotOptimize(found);
    if (++i == fill) i = 0;
  }
}

std::unordered_map<std::string, BenchAor2Bind>* filledMap() {
  auto* map = new std::unordered_map<std::string, BenchAor2Bind>();
  map->reserve(genUtilGetPrimNum(kBuckets) * kPerBucket);
  BenchAor2Bind v = {};
  for (xui32 i = 0; i < keys().mFill; ++i) {
    v.mBindNum = i;
    (*map)[keys().mKeys[i]] = v;
  }
  return map;
}

void BM_UnorderedMapLookupHit(benchmark::State& state) {
  std::unique_ptr<std::unordered_map<std::string, BenchAor2Bind>> map(filledMap());
  const std::vector<std::string>& k = keys().mKeys;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map->find(k[i]));
    if (++i == fill) i = 0;
  }
}

void BM_UnorderedMapLookupHitShuffled(benchmark::State& state) {
  std::unique_ptr<std::unordered_map<std::string, BenchAor2Bind>> map(filledMap());
  const std::vector<std::string>& k = keys().mKeys;
  const std::vector<xui32>& order = keys().mShuffled;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map->find(k[order[i]]));
    if (++i == fill) i = 0;
  }
}

void BM_UnorderedMapLookupMiss(benchmark::State& state) {
  std::unique_ptr<std::unordered_map<std::string, BenchAor2Bind>> map(filledMap());
  const std::vector<std::string>& k = keys().mKeys;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map->find(k[fill + i]));
    i = (i + 1) & 4095;
  }
}

void BM_UnorderedMapInsertErase(benchmark::State& state) {
  std::unique_ptr<std::unordered_map<std::string, BenchAor2Bind>> map(filledMap());
  const std::vector<std::string>& k = keys().mKeys;
  const xui32 fill = keys().mFill;
  BenchAor2Bind v = {};
  xui32 i = 0;
  for (auto _ : state) {
    const std::string& key = k[fill + i];
    benchmark::DoNotOptimize(map->emplace(key, v));
    benchmark::DoNotOptimize(map->erase(key));
    i = (i + 1) & 4095;
  }
}

// Each pair side by side, so that a run without interleaving measures both
// under the same load.
BENCHMARK(BM_ShmHashLookupHit);
BENCHMARK(BM_UnorderedMapLookupHit);
BENCHMARK_TEMPLATE(BM_BareShmWalk, Walk::Hit)->Name("BM_BareShmWalkHit");
BENCHMARK(BM_ShmHashLookupHitShuffled);
BENCHMARK(BM_UnorderedMapLookupHitShuffled);
BENCHMARK_TEMPLATE(BM_BareShmWalk, Walk::HitShuffled)->Name("BM_BareShmWalkHitShuffled");
BENCHMARK(BM_ShmHashLookupMiss);
BENCHMARK(BM_UnorderedMapLookupMiss);
BENCHMARK_TEMPLATE(BM_BareShmWalk, Walk::Miss)->Name("BM_BareShmWalkMiss");
BENCHMARK(BM_ShmHashInsertDelete);
BENCHMARK(BM_UnorderedMapInsertErase);

}  // namespace
