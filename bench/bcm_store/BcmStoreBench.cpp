// Public-user-id hash lookups of 40-character identities on a part filled to
// 75 % of its entries, in a real segment, beside
// std::unordered_map<std::string, BcmPPuid2Bind> holding the same keys and
// records: hits and misses, each against its yardstick in the same run.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BcmPcscfCTX.h"

namespace {

constexpr xui32 kBindings = 50000;  // binding capacity of the cluster
constexpr xui32 kClust = 1;
constexpr xui32 kMisses = 4096;
constexpr size_t kIdLen = 40;

// A private segment, removed at once so that it goes with its last mapping.
struct Seg {
  explicit Seg(size_t size) {
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return;
    void* p = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (p != reinterpret_cast<void*>(-1)) mAddr = static_cast<char*>(p);
  }
  ~Seg() {
    if (mAddr != nullptr) shmdt(mAddr);
  }
  Seg(const Seg&) = delete;
  Seg& operator=(const Seg&) = delete;
  char* mAddr = nullptr;
};

// 40-character public user ids: "sip:+8210" and eight digits, the domain cut
// to the length.
std::string puid(xui32 n) {
  char text[64];
  snprintf(text, sizeof(text), "sip:+8210%08u@ims.mnc005.mcc450.3gppnetwork.org", n);
  return std::string(text, kIdLen);
}

// Stored identities in a fixed shuffle (the same in every run: a lookup
// order unrelated to the order of insertion), then absent ones.
struct Keys {
  Keys() {
    const xui32 entries = genUtilGetPrimNum(bcmPHashNumBucket(kBindings)) * BCM_P_HASH_MAX_EPERB;
    mFill = entries / 4 * 3;
    for (xui32 i = 0; i < mFill + kMisses; ++i) mIds.push_back(puid(i));
    for (xui32 i = 0; i < mFill; ++i) mOrder.push_back(i);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (xui32 i = mFill - 1; i > 0; --i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::swap(mOrder[i], mOrder[x % (i + 1)]);
    }
  }
  std::vector<std::string> mIds;  // mFill stored ids, then kMisses absent ones
  std::vector<xui32> mOrder;       // the stored ids' indexes, shuffled
  xui32 mFill = 0;
};
const Keys& keys() {
  static Keys k;
  return k;
}

BcmPPuid2Bind record(xui32 i) {
  BcmPPuid2Bind v = {};
  v.mBindCnt = 1;
  v.mBindIdList[0] = 0x0100000000000000ull | i;
  return v;
}

struct HashFixture {
  HashFixture()
      : mNumBucket(bcmPHashNumBucket(kBindings)),
        mSize(BcmPPuidHashMgr::mGetRequiredSize(1, BCM_P_HASH_KEY_LEN, mNumBucket, BCM_P_HASH_MAX_EPERB)),
        mSeg(mSize),
        mFront(mSeg.mAddr, 0) {
    xui32 clusters[] = {kClust};
    mOk = mSeg.mAddr != nullptr &&
          mFront.mInit(mSize, BCM_P_HASH_KEY_LEN, BCM_P_HASH_KEY_METHOD, mNumBucket, BCM_P_HASH_MAX_EPERB, nullptr,
                       nullptr, nullptr, 2, 1, clusters, nullptr, uFalse) == uTrue;
    for (xui32 i = 0; mOk && i < keys().mFill; ++i) {
      const std::string& id = keys().mIds[i];
      BcmPPuid2Bind v = record(i);
      mOk = mFront.mInsert(kClust, id.data(), bcmPPuidKeyLen(id.c_str()), &v, nullptr, nullptr) != nullptr;
    }
  }
  xui32 mNumBucket;
  size_t mSize;
  Seg mSeg;
  BcmPPuidHashMgr mFront;
  bool mOk = false;
};

void BM_PuidHashLookupHit(benchmark::State& state) {
  HashFixture fx;
  if (!fx.mOk) {
    state.SkipWithError(errorData.string);
    return;
  }
  const std::vector<std::string>& ids = keys().mIds;
  const std::vector<xui32>& order = keys().mOrder;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    const std::string& id = ids[order[i]];
    BcmPPuid2Bind* v = nullptr;
    benchmark::DoNotOptimize(
        fx.mFront.mLookup(kClust, id.data(), static_cast<xui32>(id.size()), &v, nullptr, nullptr, uFalse));
    benchmark::DoNotOptimize(v);
    if (++i == fill) i = 0;
  }
}

void BM_PuidHashLookupMiss(benchmark::State& state) {
  HashFixture fx;
  if (!fx.mOk) {
    state.SkipWithError(errorData.string);
    return;
  }
  const std::vector<std::string>& ids = keys().mIds;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    const std::string& id = ids[fill + i];
    BcmPPuid2Bind* v = nullptr;
    benchmark::DoNotOptimize(
        fx.mFront.mLookup(kClust, id.data(), static_cast<xui32>(id.size()), &v, nullptr, nullptr, uFalse));
    i = (i + 1) & (kMisses - 1);
  }
}

std::unique_ptr<std::unordered_map<std::string, BcmPPuid2Bind>> filledMap() {
  std::unique_ptr<std::unordered_map<std::string, BcmPPuid2Bind>> map(
      new std::unordered_map<std::string, BcmPPuid2Bind>());
  map->reserve(genUtilGetPrimNum(bcmPHashNumBucket(kBindings)) * BCM_P_HASH_MAX_EPERB);
  for (xui32 i = 0; i < keys().mFill; ++i) (*map)[keys().mIds[i]] = record(i);
  return map;
}

void BM_StdMapLookupHit(benchmark::State& state) {
  auto map = filledMap();
  const std::vector<std::string>& ids = keys().mIds;
  const std::vector<xui32>& order = keys().mOrder;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map->find(ids[order[i]]));
    if (++i == fill) i = 0;
  }
}

void BM_StdMapLookupMiss(benchmark::State& state) {
  auto map = filledMap();
  const std::vector<std::string>& ids = keys().mIds;
  const xui32 fill = keys().mFill;
  xui32 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map->find(ids[fill + i]));
    i = (i + 1) & (kMisses - 1);
  }
}

}  // namespace

BENCHMARK(BM_PuidHashLookupHit);
BENCHMARK(BM_StdMapLookupHit);
BENCHMARK(BM_PuidHashLookupMiss);
BENCHMARK(BM_StdMapLookupMiss);

BENCHMARK_MAIN();
