// Finding a dialog by its key in the dialog store (key hash lookup, row find
// by id) at 75 % fill, beside std::unordered_map<std::string, SipDlgId> over
// the same 1540-byte keys, in the same run: a hit, and a miss then a hit (a
// request whose route set the dialog was not stored with, found by the
// second lookup without route set). The ratio of the two per-find times is
// the figure.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "SipDlgDataMgr.h"

namespace {

constexpr xui32 kRows = 1000;
constexpr xui32 kFill = kRows * 3 / 4;
constexpr uint8_t kClust = 1;

struct Store {
  Store() {
    // A key of this process; a segment left by an earlier run of the same
    // pid is removed first.
    const key_t key = static_cast<key_t>(0x5D000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8));
    int old = shmget(key, 0, 0);
    if (old >= 0) shmctl(old, IPC_RMID, nullptr);
    SipCapaInfo capa;
    memset(&capa, 0, sizeof(capa));
    capa.mInitTrsNum = 16;
    capa.mMaxCallNum = kRows;
    capa.mDlgShmKey = key;
    capa.mDlgTableId[0] = -1;
    capa.mDlgTableId[1] = -1;
    capa.mInstID = 1;
    capa.mClustNum = 1;
    capa.mClustIDs[0] = kClust;
    capa.mCreateShm = uTrue;
    mMgr = SipDlgDataMgr::sGetInstance();
    if (mMgr->mInit(&capa) != sipRtn_OK) return;
    SipTpInfo tp;
    memset(&tp, 0, sizeof(tp));
    tp.mClusterId = kClust;
    for (xui32 i = 0; i < kFill; ++i) {
      SipDlgCTX* row = nullptr;
      if (mMgr->mCreateDlg(sipDlgUsage_Call, nullptr, &tp, nullptr, &row) != sipRtn_OK) return;
      snprintf(row->mCallID, sizeof(row->mCallID), "a84b4c76e66710%u@pc33.atlanta.example.com", i * 7919u);
      snprintf(row->mLocalTag, sizeof(row->mLocalTag), "1928301774-%u", i);
      snprintf(row->mRemoteTag, sizeof(row->mRemoteTag), "a6c85cf-%u", i * 31u);
      if (row->mInsertToHash(kClust) != sipRtn_OK) return;
      SipDlgKey k;
      row->mMakeHashKey(&k);
      mKeys.push_back(k);
      std::string bytes(reinterpret_cast<const char*>(&k), sizeof(k));
      mMap.emplace(bytes, row->mDlgId);
      // The same dialog as a request with another route set names it.
      k.mRouteNum = 1;
      snprintf(k.mRoute[0], sizeof(k.mRoute[0]), "<sip:p%u.example.com;lr>", i);
      mRouted.push_back(k);
    }
    mMap.reserve(kRows);
    mOk = true;
  }
  ~Store() {
    SipDlgShm* shm = mMgr != nullptr ? mMgr->mShm : nullptr;
    delete mMgr;
    delete shm;
  }
  SipDlgDataMgr* mMgr = nullptr;
  std::vector<SipDlgKey> mKeys, mRouted;
  std::unordered_map<std::string, SipDlgId> mMap;
  bool mOk = false;
};

Store& store() {
  static Store s;
  return s;
}

// Finds every key of the set in turn: store.
void sStoreFind(benchmark::State& state, const std::vector<SipDlgKey>& keys) {
  Store& s = store();
  if (!s.mOk) {
    state.SkipWithError("store not made");
    return;
  }
  size_t i = 0;
  SipDlgKey k;
  for (auto _ : state) {
    k = keys[i];
    SipDlgCTX* row = nullptr;
    if (s.mMgr->mFindDlg(&k, &row, kClust, uFalse) != sipRtn_OK) state.SkipWithError("miss");
    benchmark::DoNotOptimize(row);
    if (++i == keys.size()) i = 0;
  }
}

// The same with the map, looking up again without route set after a miss
// as the store does.
void sMapFind(benchmark::State& state, const std::vector<SipDlgKey>& keys) {
  Store& s = store();
  size_t i = 0;
  SipDlgKey k;
  for (auto _ : state) {
    k = keys[i];
    auto it = s.mMap.find(std::string(reinterpret_cast<const char*>(&k), sizeof(k)));
    if (it == s.mMap.end()) {
      memset(k.mRoute, 0, sizeof(k.mRoute));
      k.mRouteNum = 0;
      it = s.mMap.find(std::string(reinterpret_cast<const char*>(&k), sizeof(k)));
    }
    if (it == s.mMap.end()) state.SkipWithError("miss");
    benchmark::DoNotOptimize(it->second);
    if (++i == keys.size()) i = 0;
  }
}

void BM_StoreFindHit(benchmark::State& state) { sStoreFind(state, store().mKeys); }
void BM_MapFindHit(benchmark::State& state) { sMapFind(state, store().mKeys); }
void BM_StoreFindMissThenHit(benchmark::State& state) { sStoreFind(state, store().mRouted); }
void BM_MapFindMissThenHit(benchmark::State& state) { sMapFind(state, store().mRouted); }
BENCHMARK(BM_StoreFindHit);
BENCHMARK(BM_MapFindHit);
BENCHMARK(BM_StoreFindMissThenHit);
BENCHMARK(BM_MapFindMissThenHit);

}  // namespace
