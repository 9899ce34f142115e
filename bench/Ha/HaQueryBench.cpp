// The HA queries that run per message at run time, against a segment loaded
// in this process from a site of 100 clusters (200 servers on two hosts):
// haGetActHostID (whether the active side of a cluster runs on a host) and
// haGetVClustByBlkName (the clusters of a block, with the block's id looked
// up in the configuration store). Beside them, an unordered_map lookup of a
// cluster's host. The store and the HA segment use keys of their own and
// are removed at the end.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "BkTestWorld.h"
#include "Ha.h"
#include "HaConfig.h"
#include "PlsmTopo.h"
#include "Scfg.h"

namespace {

constexpr int kClusters = 100;

struct Site {
  Site() {
    mKey = static_cast<key_t>(0x5E000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8));
    mHaKey = mKey + 2;
    CfgSHMMng::sSetShmKeys(mKey, mKey + 1);
    std::string text = "host 1 @local subsys=1\nhost 2 peer subsys=1\nsubsys 1 CSCF blocks=7,9\n"
                       "block 7 TORQ\nblock 9 QMIM\ninst 1 7 0\nshmkey HA_SHMKEY " +
                       std::to_string(mHaKey) + "\n";
    for (int c = 1; c <= kClusters; ++c) {
      const std::string a = std::to_string(2 * c - 1), b = std::to_string(2 * c);
      text += "vserver " + a + " vs" + a + " 1 subsys=1\nvserver " + b + " vs" + b + " 2 subsys=1\n";
      text += "vcluster " + std::to_string(c) + " vc" + std::to_string(c) + " type=ACT_STBY vservers=" + a + "," +
              b + "\n";
    }
    PlsmTopo topo;
    std::string err;
    if (plsmTopoParse(text, "bench", &topo, &err) != uTrue || gShmMng.mOpenSHM(CFGDA_PLSM_MODE) != uTrue ||
        plsmTopoStore(topo, &gShmMng, &err) != uTrue || scfgOpen() != scfgRtnSucc) {
      fprintf(stderr, "site: %s\n", err.c_str());
      return;
    }
    gShmMng.mSetLoadingStatus(uTrue);
    mShm.reset(new HaShm(uTrue, mHaKey));
    if (mShm->mInitLoading() != uTrue) return;
    for (int c = 1; c <= kClusters; ++c) mShm->mSetHaStatus(static_cast<xVServerID>(2 * c), haStatus_ACTIVE);
    mOk = haOpen(bkTestMainWorld(), "TORQ", 0) == haRtn_SUCCESS;
  }
  ~Site() {
    haClose();
    mShm.reset();
    gShmMng.mCloseSHM();
    for (key_t k : {mKey, mKey + 1, mHaKey}) {
      int id = shmget(k, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
  }
  key_t mKey = 0;
  key_t mHaKey = 0;
  std::unique_ptr<HaShm> mShm;
  bool mOk = false;
};

Site& site() {
  static Site s;
  return s;
}

void BM_HaGetActHostID(benchmark::State& state) {
  if (!site().mOk) state.SkipWithError("no site");
  xVClustID vc = 1;
  for (auto _ : state) {
    xHostID host = 0;
    benchmark::DoNotOptimize(haGetActHostID(vc, &host));
    benchmark::DoNotOptimize(host);
    vc = static_cast<xVClustID>(vc % kClusters + 1);
  }
}
BENCHMARK(BM_HaGetActHostID);

void BM_HaGetVClustByBlkName(benchmark::State& state) {
  if (!site().mOk) state.SkipWithError("no site");
  for (auto _ : state) {
    HaVClust* list = nullptr;
    xui32 n = 0;
    benchmark::DoNotOptimize(haGetVClustByBlkName("TORQ", &list, &n));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_HaGetVClustByBlkName);

void BM_UnorderedMapActHost(benchmark::State& state) {
  std::unordered_map<xVClustID, xHostID> active;
  for (int c = 1; c <= kClusters; ++c) active[static_cast<xVClustID>(c)] = 2;
  xVClustID vc = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(active.find(vc)->second);
    vc = static_cast<xVClustID>(vc % kClusters + 1);
  }
}
BENCHMARK(BM_UnorderedMapActHost);

}  // namespace
