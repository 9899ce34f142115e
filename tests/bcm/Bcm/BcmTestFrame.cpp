// Test frame of the call-model framework (see BcmTestFrame.h).
#include "BcmTestFrame.h"

#include <cstdlib>
#include <cstring>

// Made with new on the first call and never deleted, so every later call returns the same pointer;
// from the second call on, mClear runs first, so each test starts from a cleared frame.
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
  // The engines are deleted before the memset below, which would otherwise zero their pointers and
  // leak them.
  for (BcmBcsm*& b : mBcsm) {
    delete b;
    b = nullptr;
  }
  // Only the BcmMain part of the object is zeroed, so every member of the framework frame,
  // including mClustNum and mClustInfo, starts at zero.
  memset(static_cast<void*>(static_cast<BcmMain*>(this)), 0, sizeof(BcmMain));
  sInstance = this;
  seqID = 0;
  sClustID = 0;
  pInfo = nullptr;
}

void BcmTestFrame::mSetClust(xui32 idx, xui8 vclustID, HaStatus status) {
  // Only two cluster slots exist; any other index is ignored without a trace.
  if (idx >= 2) return;
  mClustInfo[idx].mVClustID = vclustID;
  mClustInfo[idx].mHaStatus = status;
  // Grows only: for example, idx 1 with mClustNum 0 gives 2, and a later idx 0 leaves it at 2.
  if (mClustNum < idx + 1) mClustNum = idx + 1;
  // A changed cluster must not be answered from the cache.
  sClustID = 0;
  pInfo = nullptr;
}

namespace {

// Set once by bcmTestWorld and used by bcmTestTick100 to drive the 100 ms wheel by hand.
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
  // Any failure while building the world or its wheel aborts the test process.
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
  // Ensures the world exists, so sRoot100 is set before it is ticked.
  bcmTestWorld();
  for (int i = 0; i < n; ++i) sRoot100->mUnitTickHandle();
}

std::vector<BcmTestPicCall> BcmTestPics::sCalls;
std::function<void(BcsmEvent_*)> BcmTestPics::sAct[BCSM_PIC_max];
BcsmPicFunc BcmTestPics::sTable[BCSM_PIC_max];

namespace {

// The SIP addressing a SIP event's information points to, or null.
const SipTpInfo* sTpInfoOf(const BcmEvtInfo_& info) {
  switch (info.mChosen) {
    case bcmEvtInfo_SipTr_Chosen:
      return info.u.mSipTr.mTpInfo;
    case bcmEvtInfo_SipReg_Chosen:
      return info.u.mSipReg.mTpInfo;
    case bcmEvtInfo_SipCall_Chosen:
      return info.u.mSipCall.mTpInfo;
    case bcmEvtInfo_SipSubs_Chosen:
      return info.u.mSipSubs.mTpInfo;
    default:
      return nullptr;
  }
}

// What the function sees now, copied: the raiser's records are gone once
// the run ends.
BcmTestPicCall sCallOf(B_bcsmPic pic, const BcsmEvent_* evt) {
  const BcsmCtx_* ctx = static_cast<const BcsmCtx_*>(evt->mCTXp);
  BcmTestPicCall call;
  call.mPic = pic;
  call.mResultIn = evt->mPicResult;
  call.mPicPrev = evt->mPicPrev;
  call.mDir = evt->mDir;
  call.mEvtId = evt->mEvtId;
  if (evt->mEvtInfo != nullptr) {
    call.mEvtInfo.emplace();
    // Byte copy, so pointers inside the event information keep the raiser's addresses.
    memcpy(static_cast<void*>(&*call.mEvtInfo), evt->mEvtInfo, sizeof(BcmEvtInfo_));
    const SipTpInfo* tp = sTpInfoOf(*evt->mEvtInfo);
    if (tp != nullptr) call.mTpInfo = *tp;
  }
  call.mCtx = evt->mCTXp;
  // An event without a context records timer id 0.
  call.mTimerIdIn = ctx != nullptr ? ctx->mTimerId : 0;
  return call;
}

template <int kPic>
void sRecordingPic(BcsmEvent_* evt) {
  BcmTestPics::sCalls.push_back(sCallOf(static_cast<B_bcsmPic>(kPic), evt));
  if (BcmTestPics::sAct[kPic]) {
    BcmTestPics::sAct[kPic](evt);
  } else {
    BcmBcsm::mIsBasicTransition(evt);  // wait for the next event
  }
}

// The pack expands to one recording function per PIC index; the static_assert below ties their
// count to BCSM_PIC_max.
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
    // Restores entries that a test may have cleared to make a PIC without a function.
    sTable[i] = AllPics::kFns[i];
  }
}

std::function<void(BcsmEvent_*)> BcmTestPics::sGoTo(B_bcsmPic pic) {
  return [pic](BcsmEvent_* evt) {
    // Same first step as the default behaviour, then the engine proceeds at pic within the same
    // event.
    BcmBcsm::mIsBasicTransition(evt);
    BcmBcsm::mProcNext(evt, pic);
  };
}
