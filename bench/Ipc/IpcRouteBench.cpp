// The routing decision per message against a segment that this process
// formats and fills as the IPC system manager would, with the topology from
// a store built in this process and the HA segment loaded here: a local and
// a remote destination, beside one unordered_map lookup. The topology source
// is the process's one: the store (default) or, with IPC_BENCH_ENV set, the
// environment built from the same topology. Also the environment source's
// VirClustID2VirServerID with its MIN cluster dump on and off.
//
//   scripts/bench ipc_route_bench                 (store source)
//   IPC_BENCH_ENV=1 build-release/bench/Ipc/ipc_route_bench   (environment)
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "HaShm.h"
#include "IcsmShm.h"
#include "IpcConfig.h"
#include "IpcEntity.h"
#include "PlsmTopo.h"
#include "ULog.h"
#include "Scfg.h"

namespace {

constexpr int kClusters = 20;

// Builds the text that plsmTopoParse reads: hosts 1 and 2 in subsystem 1, the blocks ICRD (2),
// TORQ (7) and QMIM (9) with their instances, one linkset per host, and the HA and IPC keys passed
// in as shmkey lines.
std::string siteText(key_t haKey, key_t ipcKey) {
  std::string t =
      "host 1 @local subsys=1\nhost 2 peer subsys=1\nsubsys 1 CSCF blocks=7,9\n"
      "block 2 ICRD maxinst=3 portbase=31010\nblock 7 TORQ maxinst=1 ports=31100\n"
      "block 9 QMIM maxinst=4 portbase=31200\n"
      "inst 1 7 0\ninst 1 9 0\ninst 1 9 1\ninst 1 9 2\ninst 1 9 3\ninst 2 9 0\ninst 2 9 1\n"
      "linkset 1 ipc-h1 1 0x4 127.0.0.1\nlinkset 2 ipc-h2 2 0x4 127.0.0.2\n"
      "shmkey HA_SHMKEY " + std::to_string(haKey) + "\nshmkey IPC_SHMKEY " + std::to_string(ipcKey) + "\n";
  // Cluster c pairs vserver 2c-1 on host 1 with vserver 2c on host 2; for c = 3 that gives vs5,
  // vs6 and "vcluster 3 vc3 type=ACT_STBY vservers=5,6".
  for (int c = 1; c <= kClusters; ++c) {
    const std::string a = std::to_string(2 * c - 1), b = std::to_string(2 * c);
    t += "vserver " + a + " vs" + a + " 1 subsys=1\nvserver " + b + " vs" + b + " 2 subsys=1\n";
    t += "vcluster " + std::to_string(c) + " vc" + std::to_string(c) + " type=ACT_STBY vservers=" + a + "," + b + "\n";
  }
  return t;
}

// The topology variables of the environment source for the same site.
void setEnvironment(const PlsmTopo& topo) {
  // Names are gathered space-separated for X_CLUST_L and X_SERVER_L. Each cluster's C_ variable
  // takes the first two ids of its server list, which siteText always gives it; vc3 becomes C_vc3
  // = "3 ACT_STBY 2 5 6".
  std::string clusters, servers;
  for (const VClusInfo& c : topo.mVClus) {
    clusters += std::string(clusters.empty() ? "" : " ") + c.mName;
    setenv((std::string("C_") + c.mName).c_str(),
           (std::to_string(c.mID) + " ACT_STBY 2 " + std::to_string(c.mVServIDList.mList[0]) + " " +
            std::to_string(c.mVServIDList.mList[1])).c_str(), 1);
  }
  // For example, vs6 on host 2 becomes S_vs6 = "6 2 2 7 9".
  for (const VServInfo& s : topo.mVServs) {
    servers += std::string(servers.empty() ? "" : " ") + s.mName;
    setenv((std::string("S_") + s.mName).c_str(),
           (std::to_string(s.mID) + " " + std::to_string(s.mHostID) + " 2 7 9").c_str(), 1);
  }
  setenv("X_CLUST_L", clusters.c_str(), 1);
  setenv("X_SERVER_L", servers.c_str(), 1);
  // gethostname is allowed 64 bytes of a zeroed 65-byte buffer, so the name stays terminated even
  // if it is truncated.
  char self[65] = {0};
  gethostname(self, 64);
  // The local host is listed under this machine's own hostname, and the other host under the
  // literal name peer.
  setenv("X_HOST_L", (std::string(self) + " peer").c_str(), 1);
  setenv((std::string("H_") + self).c_str(), "1 3 2 7 9", 1);
  setenv("H_peer", "2 2 2 9", 1);
  // The B_ values repeat siteText's block id, port base and instance count, e.g. ICRD is block 2,
  // portbase 31010, maxinst 3.
  setenv("X_BLOCK_L", "ICRD TORQ QMIM", 1);
  setenv("B_ICRD", "2 31010 3", 1);
  setenv("B_TORQ", "7 31100 1", 1);
  setenv("B_QMIM", "9 31200 4", 1);
}

// Built once per process. It loads the store from the parsed topology, marks one side of each
// cluster active in the HA segment and fills the ICSM segment. It then builds an application
// entity with three connected relay connections and an IpcShm over that entity. mOk is set only at
// the end, so any failed step makes the benchmarks skip.
struct Site {
  Site() {
    // The low 16 bits of the pid are moved into bits 8 to 23 so that parallel runs use different
    // keys. mKey and mKey+1 hold the store, +2 the HA segment and +3 the IPC segment.
    mKey = static_cast<key_t>(0x5D000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8));
    mHaKey = mKey + 2;
    mIpcKey = mKey + 3;
    CfgSHMMng::sSetShmKeys(mKey, mKey + 1);
    PlsmTopo topo;
    std::string err;
    // The steps short-circuit in order. Only the parse and store steps fill err, so a failure in
    // mOpenSHM or scfgOpen prints an empty message.
    if (plsmTopoParse(siteText(mHaKey, mIpcKey), "bench", &topo, &err) != uTrue ||
        gShmMng.mOpenSHM(CFGDA_PLSM_MODE) != uTrue || plsmTopoStore(topo, &gShmMng, &err) != uTrue ||
        scfgOpen() != scfgRtnSucc) {
      fprintf(stderr, "site: %s\n", err.c_str());
      return;
    }
    gShmMng.mSetLoadingStatus(uTrue);
    // The variables are set before the IpcShm is built and before the first ipcUtilConfig call
    // below, whose result the fprintf reports.
    if (getenv("IPC_BENCH_ENV") != nullptr) setEnvironment(topo);
    mHa.reset(new HaShm(uTrue, mHaKey));
    if (mHa->mInitLoading() != uTrue) return;
    // Odd vservers sit on host 1, so every cluster's active side is there; for cluster 7 that is
    // vserver 13.
    for (int c = 1; c <= kClusters; ++c) mHa->mSetHaStatus(static_cast<xVServerID>(2 * c - 1), haStatus_ACTIVE);
    mIcsm.reset(new IcsmShm(1));
    if (!mIcsm->mFill(topo, &err)) {
      fprintf(stderr, "icsm: %s\n", err.c_str());
      return;
    }
    // The application entity: host 1, TORQ 0, three relay channels.
    mEntity.mChoice = IpcEntityChoice_App;
    mEntity.mMyPhID.mHostID = 1;
    mEntity.mMyPhID.mBlkID = 7;
    mEntity.mBlkIdIPCRDM = 2;
    mEntity.mRdmConnMaxNum = 3;
    mEntity.mRdmConnArray = &mRdm;
    // Slot c of mRdm holds ICRD instance c on host 1, marked connected, which matches siteText's
    // maxinst=3 and mBlkIdIPCRDM = 2.
    for (xui32 c = 0; c < 3; ++c) {
      mConns[c].mPhID.mHostID = 1;
      mConns[c].mPhID.mBlkID = 2;
      mConns[c].mPhID.mInstID = static_cast<xui8>(c);
      mConns[c].mPrimitive.mWith = IpcConnWith_IPCRDM;
      mConns[c].mPrimitive.mState = IpcConnState_CONNECTED;
      IpcConn* p = &mConns[c];
      mRdm.mISet(&p, c, nullptr, uTrue);
    }
    // The IpcShm is built only after the entity's fields are set, because it takes the entity.
    // Storing it back in mEntity.mShm lets route lookups reach it through the entity.
    mShm.reset(new IpcShm(&mEntity));
    mEntity.mShm = mShm.get();
    mOk = mShm->mIsValid == uTrue && ipcUtilConfig() != nullptr;
    fprintf(stderr, "topology source: %s\n",
            dynamic_cast<IpcConfigFromEnv*>(ipcUtilConfig()) != nullptr ? "environment" : "store");
  }
  // The entity's pointer is cleared before the IpcShm is destroyed. Each segment key is then
  // looked up with size 0 and removed only if it exists.
  ~Site() {
    mEntity.mShm = nullptr;
    mShm.reset();
    mIcsm.reset();
    mHa.reset();
    gShmMng.mCloseSHM();
    for (key_t k : {mKey, mKey + 1, mHaKey, mIpcKey}) {
      int id = shmget(k, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
  }
  key_t mKey = 0, mHaKey = 0, mIpcKey = 0;
  std::unique_ptr<HaShm> mHa;
  std::unique_ptr<IcsmShm> mIcsm;
  std::unique_ptr<IpcShm> mShm;
  IpcEntity mEntity;
  IpcConnPtrArray mRdm{3, 1};
  std::vector<IpcConn> mConns = std::vector<IpcConn>(3);
  bool mOk = false;
};

// The Site is built on first use by any benchmark and torn down at process exit.
Site& site() {
  static Site s;
  return s;
}

// Fields are packed as choice in bits 28 to 31, 15 in bits 24 to 27, then 8 bits each for the
// second argument, blk and inst. For example, dest(0, 2, 9, 1) gives 0x0F020901.
IpcAddrID dest(xui32 choice, xui32 x, xui32 blk, xui32 inst) {
  IpcAddrID a;
  a.value = (choice << 28) | (15u << 24) | (x << 16) | (blk << 8) | inst;
  return a;
}

// The destination is resolved once before timing, so a destination with no route skips instead of
// timing the failure path. Logging is off, and each pass starts from a fresh head.
void routeLoop(benchmark::State& state, IpcAddrID to) {
  if (!site().mOk) state.SkipWithError("no site");
  g_logLev = 0;
  IpcMsgHead first;
  first.mDestID = to;
  if (IpcConn::sGetConnByMsgHead(&site().mEntity, &first) == nullptr) {
    state.SkipWithError("no route");
    return;
  }
  for (auto _ : state) {
    IpcMsgHead head;
    head.mDestID = to;
    benchmark::DoNotOptimize(IpcConn::sGetConnByMsgHead(&site().mEntity, &head));
  }
}

// Host 1 QMIM instance 2 and host 2 QMIM instance 1 both appear as inst lines in siteText.
void BM_RouteLocal(benchmark::State& state) { routeLoop(state, dest(0, 1, 9, 2)); }
void BM_RouteLocalInstNotSpec(benchmark::State& state) { routeLoop(state, dest(0, 253, 9, 255)); }
void BM_RouteRemote(benchmark::State& state) { routeLoop(state, dest(0, 2, 9, 1)); }
void BM_RouteRemoteHostNotSpec(benchmark::State& state) { routeLoop(state, dest(0, 255, 9, 0)); }
void BM_RouteClusterAct(benchmark::State& state) { routeLoop(state, dest(IpcAddrChoice_VirClustAct, 7, 9, 0)); }
BENCHMARK(BM_RouteLocal);
BENCHMARK(BM_RouteLocalInstNotSpec);
BENCHMARK(BM_RouteRemote);
BENCHMARK(BM_RouteRemoteHostNotSpec);
BENCHMARK(BM_RouteClusterAct);

// Only 4 distinct keys survive the 64 inserts, because i%2 and i%4 repeat. The timed key is the
// i%4 == 1 one, last written at i = 61 with mConns[1].
void BM_UnorderedMapRoute(benchmark::State& state) {
  std::unordered_map<xui32, IpcConn*> routes;
  for (xui32 i = 0; i < 64; ++i) routes[dest(0, 1 + i % 2, 9, i % 4).value] = &site().mConns[i % 3];
  const xui32 key = dest(0, 2, 9, 1).value;
  for (auto _ : state) benchmark::DoNotOptimize(routes.find(key)->second);
}
BENCHMARK(BM_UnorderedMapRoute);

// The environment source's cluster lookup, which logs the whole cluster
// table at MIN on every call; the log goes to a file of its own.
void clusterLookup(benchmark::State& state, bool minOn) {
  // This runs only when ipcUtilConfig returned the environment source, which requires
  // IPC_BENCH_ENV to be set when the Site was built.
  IpcConfigFromEnv* env = dynamic_cast<IpcConfigFromEnv*>(ipcUtilConfig());
  if (!site().mOk || env == nullptr) {
    state.SkipWithError("needs IPC_BENCH_ENV");
    return;
  }
  // The log file is named per pid and removed after the loop. g_logLev is reset to 0 so later
  // benchmarks run without logging.
  snprintf(g_destFile, sizeof(g_destFile), "/tmp/ipc_route_bench.%d.log", static_cast<int>(getpid()));
  g_logLev = minOn ? (L_FILE | L_MIN) : 0;
  g_procMask = 0xFFFFFFFF;
  xVClustID vc = 1;
  for (auto _ : state) {
    xVServerID vs[2];
    xui32 n = 0;
    // vc cycles through 1 to kClusters, and vs has room for the two servers of each cluster.
    benchmark::DoNotOptimize(env->VirClustID2VirServerID(IpcAddrChoice_VirClustAct, vc, vs, &n));
    vc = static_cast<xVClustID>(vc % kClusters + 1);
  }
  g_logLev = 0;
  unlink(g_destFile);
}
void BM_EnvVirClustID2VirServerID_MinOn(benchmark::State& state) { clusterLookup(state, true); }
void BM_EnvVirClustID2VirServerID_MinOff(benchmark::State& state) { clusterLookup(state, false); }
BENCHMARK(BM_EnvVirClustID2VirServerID_MinOn);
BENCHMARK(BM_EnvVirClustID2VirServerID_MinOff);

}  // namespace
