// The application's lookup of a user's binding (torqGetPuid2Bind, then
// torqFindBindCtx of the entry's first id) beside the store's own two steps
// with a prebuilt key (the public-user-id hash's mLookup, then the binding
// table's mFind), on one store of 10,000 bindings in a real segment, each
// filed under its own 60-character public user id. Logging is off, as in a
// loaded process.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BcmEvt.h"
#include "BcmPcscfCTX.h"
#include "TorqCtx.h"

namespace {

constexpr xui32 kBindings = 10000;
constexpr xui8 kClust = 1;
constexpr size_t kIdLen = 60;

std::string puid(xui32 n) {
  char text[96];
  snprintf(text, sizeof(text), "sip:+8210%08u@ims.mnc005.mcc450.3gppnetwork.org.example.net", n);
  return std::string(text, kIdLen);
}

// The store with its bindings, built once for both benchmarks; its segment
// goes when the process ends.
struct Fixture {
  Fixture() {
    g_logLev = 0;
    memset(&mParam, 0, sizeof(mParam));
    mParam.mMaxBindNum = kBindings;
    mParam.mMaxCallNum = 1;
    mParam.mMaxSubsNum = 1;
    for (xi32& id : mParam.mTblId) id = -1;
    mParam.mClustNum = 1;
    mParam.mClustIDs[0] = kClust;
    mParam.mIsMaster = uTrue;
    for (unsigned n = 0; n < 256; ++n) {
      const key_t key = static_cast<key_t>(0x5B000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8) | n);
      if (shmget(key, 0, 0) >= 0) continue;
      mParam.mShmKey = static_cast<xui32>(key);
      break;
    }
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    if (mStore->mIsValid != uTrue) return;
    for (xui32 i = 0; i < kBindings; ++i) {
      BcmPBindCTX_* b = nullptr;
      if (torqAllocBindCtx(kClust, 0, &b) != uTrue) return;
      mIds.push_back(puid(i));
      if (torqInsertPuidHash(mIds.back().c_str(), kClust, b->mBindId) != uTrue) return;
    }
    mOk = true;
  }
  ~Fixture() {
    mStore.reset();
    const int id = shmget(static_cast<key_t>(mParam.mShmKey), 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  std::vector<std::string> mIds;
  bool mOk = false;
};
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_PuidBindLookup(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.mOk) {
    state.SkipWithError("store not built");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    const char* id = f.mIds[i].c_str();
    if (++i == f.mIds.size()) i = 0;
    BcmPPuid2Bind_* e = nullptr;
    BcmPBindCTX_* b = nullptr;
    if (torqGetPuid2Bind(id, kClust, &e) == uTrue) torqFindBindCtx(e->mBindIdList[0], &b);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_PuidBindLookup);

void BM_StorePuidBindLookup(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.mOk) {
    state.SkipWithError("store not built");
    return;
  }
  BcmPPuidHashMgr* hash = f.mStore->mPuidHashMgr;
  BcmPBindCtxMgr* tbl = f.mStore->mBindCtxMgr;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& id = f.mIds[i];
    if (++i == f.mIds.size()) i = 0;
    BcmPPuid2Bind_* e = nullptr;
    BcmPBindCTX_* b = nullptr;
    if (hash->mLookup(kClust, id.data(), static_cast<xui32>(id.size()), &e, nullptr, nullptr, uFalse) == uTrue)
      tbl->mFind(kClust, bcmUtilGetUId(e->mBindIdList[0]), &b, nullptr);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_StorePuidBindLookup);

}  // namespace

BENCHMARK_MAIN();
