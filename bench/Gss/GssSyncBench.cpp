// gssAppSync per change with its commits over the loopback included: the
// client queues distinct changes and sends a batch whenever more than 1000
// are queued, to the gssb server in the same process and world (one world
// pass every 1000 changes lets it read). Beside it, std::vector::push_back
// of the same 16-byte record. The site (this host, GSSB_PORT) is built in
// this process, in segments of its own that are removed at the end.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "GssApp.h"
#include "GssbServer.h"
#include "PlsmTopo.h"
#include "Scfg.h"

namespace {

struct Site {
  Site() {
    mKey = static_cast<key_t>(0x5D000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8));
    CfgSHMMng::sSetShmKeys(mKey, mKey + 1);
    const unsigned short port = bkt::freePort();
    PlsmTopo topo;
    std::string err;
    const std::string text = "host 3 @local\nlinkset 2 ipc-lan 3 0x4 127.0.0.1\nparam GSSB_PORT " +
                             std::to_string(port) + "\n";
    if (plsmTopoParse(text, "bench", &topo, &err) != uTrue || gShmMng.mOpenSHM(CFGDA_PLSM_MODE) != uTrue ||
        plsmTopoStore(topo, &gShmMng, &err) != uTrue) {
      fprintf(stderr, "site: %s\n", err.c_str());
      return;
    }
    gShmMng.mSetLoadingStatus(uTrue);
    BkWorldOpt opt;
    bkWorldOptSetDefault(bkWorld_Select, &opt);
    opt.mIsUseSignalHandler = uFalse;
    static char arg0[] = "gss_sync_bench";
    static char* argv[] = {arg0, nullptr};
    if (bkWorldInit(bkWorld_Select, 1, argv, opt, &mWorld) != bkRtn_SUCCESS) return;
    mServer = new GssbServer(mWorld);
    if (mServer->mListen(port, bkIPvModeV4) != uTrue || gssAppInit(mWorld, &mClient) != uTrue) return;
    for (int i = 0; i < 2000 && mClient->mCanSend() != uTrue; ++i) {
      bkt::pass(mWorld, 1);
    }
    mOk = mClient->mCanSend() == uTrue;
  }
  ~Site() {
    if (mClient != nullptr) gssAppTerm(mClient);
    delete mServer;
    gShmMng.mCloseSHM();
    int id = shmget(mKey + 1, 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
  key_t mKey = 0;
  BkWorld* mWorld = nullptr;
  GssbServer* mServer = nullptr;
  GssEntity* mClient = nullptr;
  bool mOk = false;
};

Site& site() {
  static Site s;
  return s;
}

void BM_GssAppSyncWithCommits(benchmark::State& state) {
  Site& s = site();
  if (!s.mOk) {
    state.SkipWithError("site not up");
    return;
  }
  xui32 i = 0;
  GenShmChgInfo c = {3, 1, genShmOp_Set, 0};
  for (auto _ : state) {
    c.mIndex = i;
    benchmark::DoNotOptimize(gssAppSync(s.mClient, &c));
    if (++i % 1000 == 0) {
      bkt::pass(s.mWorld, 0);
      // The server keeps its records: forget them now and then.
      if (s.mServer->mMsgs.size() > 64) {
        s.mServer->mMsgs.clear();
        s.mServer->mLines.clear();
      }
    }
  }
  state.counters["sent"] = static_cast<double>(i - s.mClient->mSyncJobCnt);
}

void BM_VectorPushBack(benchmark::State& state) {
  std::vector<GenShmChgInfo> v;
  xui32 i = 0;
  GenShmChgInfo c = {3, 1, genShmOp_Set, 0};
  for (auto _ : state) {
    c.mIndex = i;
    v.push_back(c);
    benchmark::DoNotOptimize(v.data());
    if (++i % 1000 == 0) v.clear();
  }
}

BENCHMARK(BM_GssAppSyncWithCommits);
BENCHMARK(BM_VectorPushBack);

}  // namespace
