// Test frame of the call-model framework (see BcmTestFrame.h).
#include "BcmTestFrame.h"

#include <cstdlib>
#include <cstring>

BcmTestFrame* BcmTestFrame::sGet() {
  static BcmTestFrame* sFrame = nullptr;
  if (sFrame == nullptr) {
    sFrame = new BcmTestFrame();
  } else {
    sFrame->mClear();
  }
  return sFrame;
}

void BcmTestFrame::mClear() {
  for (BcmBcsm*& b : mBcsm) {
    delete b;
    b = nullptr;
  }
  memset(static_cast<void*>(static_cast<BcmMain*>(this)), 0, sizeof(BcmMain));
  sInstance = this;
  seqID = 0;
  sClustID = 0;
  pInfo = nullptr;
}

void BcmTestFrame::mSetClust(xui32 idx, xui8 vclustID, HaStatus status) {
  if (idx >= 2) return;
  mClustInfo[idx].mVClustID = vclustID;
  mClustInfo[idx].mHaStatus = status;
  if (mClustNum < idx + 1) mClustNum = idx + 1;
  // A changed cluster must not be answered from the cache.
  sClustID = 0;
  pInfo = nullptr;
}

namespace {

BkTTmEntity* sRoot100 = nullptr;

}  // namespace

BkWorld* bcmTestWorld() {
  static BkWorld* sWorld = nullptr;
  if (sWorld != nullptr) return sWorld;
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  static char arg0[] = "/bin/bcm_test";
  static char* argv[] = {arg0, nullptr};
  if (bkWorldInit(bkWorld_Select, 1, argv, opt, &sWorld) != bkRtn_SUCCESS || sWorld == nullptr) abort();
  if (bkTTmInit(sWorld, TTM_100Msec) != bkRtn_SUCCESS) abort();
  BkMTmEntity* set = nullptr;
  if (bkWorldGetMTmEntity(sWorld, &set) != bkRtn_SUCCESS || set == nullptr) abort();
  sRoot100 = set->mTTmEnt100Msec;
  if (sRoot100 == nullptr) abort();
  bkSensorTimerDisable(sRoot100->mSensorTimer);
  return sWorld;
}

void bcmTestTick100(int n) {
  bcmTestWorld();
  for (int i = 0; i < n; ++i) sRoot100->mUnitTickHandle();
}

std::vector<BcmTestPicCall> BcmTestPics::sCalls;
std::function<void(BcsmEvent_*)> BcmTestPics::sAct[BCSM_PIC_max];
BcsmPicFunc BcmTestPics::sTable[BCSM_PIC_max];

namespace {

template <int kPic>
void sRecordingPic(BcsmEvent_* evt) {
  BcsmCtx_* ctx = static_cast<BcsmCtx_*>(evt->mCTXp);
  BcmTestPics::sCalls.push_back({static_cast<B_bcsmPic>(kPic), evt->mPicResult, evt->mPicPrev, evt->mDir,
                                 evt->mEvtId, evt->mEvtInfo, evt->mCTXp, ctx != nullptr ? ctx->mTimerId : 0});
  if (BcmTestPics::sAct[kPic]) {
    BcmTestPics::sAct[kPic](evt);
  } else {
    BcmBcsm::mIsBasicTransition(evt);  // wait for the next event
  }
}

template <int... kPics>
struct PicFns {
  static constexpr BcsmPicFunc kFns[] = {&sRecordingPic<kPics>...};
};
template <int... kPics>
constexpr BcsmPicFunc PicFns<kPics...>::kFns[];

using AllPics = PicFns<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20>;
static_assert(sizeof(AllPics::kFns) / sizeof(AllPics::kFns[0]) == BCSM_PIC_max, "one function per PIC");

}  // namespace

void BcmTestPics::sReset() {
  sCalls.clear();
  for (int i = 0; i < BCSM_PIC_max; ++i) {
    sAct[i] = nullptr;
    sTable[i] = AllPics::kFns[i];
  }
}

std::function<void(BcsmEvent_*)> BcmTestPics::sGoTo(B_bcsmPic pic) {
  return [pic](BcsmEvent_* evt) {
    BcmBcsm::mIsBasicTransition(evt);
    BcmBcsm::mProcNext(evt, pic);
  };
}
