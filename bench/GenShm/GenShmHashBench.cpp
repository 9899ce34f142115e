// Hash-table key operations with 128-byte address-of-record keys on a part
// filled to 75 % of its entries, in a real segment, beside
// std::unordered_map<std::string, V> holding the same keys and values.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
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
  }
  std::vector<std::string> mKeys;  // mFill stored keys, then 4096 absent ones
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
BENCHMARK(BM_ShmHashLookupHit);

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
BENCHMARK(BM_ShmHashLookupMiss);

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
BENCHMARK(BM_ShmHashInsertDelete);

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
BENCHMARK(BM_UnorderedMapLookupHit);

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
BENCHMARK(BM_UnorderedMapLookupMiss);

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
BENCHMARK(BM_UnorderedMapInsertErase);

}  // namespace
