// One event through a three-transition chain of the state-machine engine
// (mSetEvent + mProcPic, traces off), beside the same three PIC functions
// called through a plain 21-entry function table. The engine's cost over
// the plain loop is its preparation, bounds check and result test per PIC.
#include <benchmark/benchmark.h>

#include "BcmBcsm.h"
#include "BcmEvt.h"

namespace {

struct Ctx {
  BcsmCtx_ mHdr;
  xui64 mWork;
};

// O_Null -> O_AnalyzeNumber -> O_SelectRoute -> wait.
void sPicNull(BcsmEvent_* e) {
  BcmBcsm::mIsBasicTransition(e);
  static_cast<Ctx*>(e->mCTXp)->mWork += e->mEvtId;
  BcmBcsm::mProcNext(e, BCSM_PIC_O_AnalyzeNumber);
}
void sPicAnalyze(BcsmEvent_* e) {
  BcmBcsm::mIsBasicTransition(e);
  static_cast<Ctx*>(e->mCTXp)->mWork ^= 0x5A;
  BcmBcsm::mProcNext(e, BCSM_PIC_O_SelectRoute);
}
void sPicSelect(BcsmEvent_* e) {
  BcmBcsm::mIsBasicTransition(e);
  static_cast<Ctx*>(e->mCTXp)->mWork += 3;
}

BcsmPicFunc sTable[BCSM_PIC_max] = {sPicNull, nullptr, nullptr, sPicAnalyze, sPicSelect};

void BM_BcsmChain(benchmark::State& state) {
  g_logLev = 0;
  BcmBcsm bcsm;
  bcsm.mInit(BCSM_TYPE_call, sTable);
  Ctx ctx{};
  ctx.mHdr.mCtxId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 1, 0, 1, 0);
  for (auto _ : state) {
    ctx.mHdr.mBcsmPic = BCSM_PIC_O_Null;
    bcsm.mSetEvent(&ctx, bcmCallEvtId_Initiated, nullptr);
    bcsm.mProcPic();
    benchmark::DoNotOptimize(ctx.mWork);
  }
}
BENCHMARK(BM_BcsmChain);

void BM_PicTableLoop(benchmark::State& state) {
  g_logLev = 0;
  Ctx ctx{};
  BcsmEvent_ evt{};
  for (auto _ : state) {
    ctx.mHdr.mBcsmPic = BCSM_PIC_O_Null;
    evt.mCTXp = &ctx;
    evt.mEvtId = bcmCallEvtId_Initiated;
    evt.mPic = BCSM_PIC_O_Null;
    evt.mPicResult = RES_sigWait;
    // The same three functions, one plain indexed call each.
    sTable[evt.mPic](&evt);
    sTable[evt.mPic](&evt);
    sTable[evt.mPic](&evt);
    benchmark::DoNotOptimize(ctx.mWork);
  }
}
BENCHMARK(BM_PicTableLoop);

}  // namespace
