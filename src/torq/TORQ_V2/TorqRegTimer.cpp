// The one timer of a registration binding: arm, cancel, expiry.
//
//   mTimer   event                               next
//   0        torqRegSetTimer succeeds            new id
//   id       torqRegSetTimer succeeds            old cancelled when still own; new id
//   id       torqRegSetTimer, bkTTmSet fails     old cancelled when still own; as the wheel left it
//   id       torqRegCancelTimer, id own          0
//   id       torqRegCancelTimer, id not own      id (unchanged)
//   id       expiry (torqRegHandleTimer)         binding removed
#include "TorqRegTimer.h"

#include <cstdint>
#include <cstring>

#include "BcmEvt.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqRegBindCtrl.h"

namespace {

const char kSrc[] = "TorqRegTimer.cpp";

// The record the validity check reads a timer into: kept for the life of
// the process so that the check allocates nothing.
BkTTm sChkTTm;

void* bindIdPtr(BcmBcsmId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

// The binding's mTimer still names a timer armed for this binding.
Boolean isValidTimerId(const BcmPBindCTX_* pBindCtx) {
  const unsigned long id = pBindCtx->mBindId;
  if (id == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  if (pBindCtx->mTimer == 0) {
    TORQ_LOG(L_DEB3, kSrc, "%s is zero", "tmVal");
    return uFalse;
  }
  memset(&sChkTTm, 0, sizeof(sChkTTm));
  if (bkTTmGetUserTTm(pBindCtx->mTimer, &sChkTTm) != bkRtn_SUCCESS) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL bkTTmGetUserTTm", id);
    return uFalse;
  }
  if (sChkTTm.mUserPtr == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) bkTTm.mUserPtr is invalid", id);
    return uFalse;
  }
  if (sChkTTm.mUserPtr != bindIdPtr(pBindCtx->mBindId)) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) invalid user ptr(0x%lx).", id,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(sChkTTm.mUserPtr)));
    return uFalse;
  }
  return uTrue;
}

void cancelOwn(BcmPBindCTX_* pBindCtx) {
  if (isValidTimerId(pBindCtx) != uTrue) return;
  const xui32 tm = pBindCtx->mTimer;
  (void)bkTTmCancel(tm);
  pBindCtx->mTimer = 0;
  TORQ_LOG(L_DEB3, kSrc, "bindId:0x%lx) tmVal(%u) canceled", static_cast<unsigned long>(pBindCtx->mBindId), tm);
}

}  // namespace

const char* STR_TorqRegTimerId(xui32 id) {
  switch (id) {
    case torqRegTimerId_unknown: return "torqRegTimerId_unknown";
    case torqRegTimerId_reg_await: return "torqRegTimerId_reg_await";
    case torqRegTimerId_refresh_await: return "torqRegTimerId_refresh_await";
    default: return "unknown TorqRegTimerId";
  }
}

Boolean torqRegSetTimer(BcmPBindCTX_* pBindCtx, TorqRegTimerId id, xui32 expires) {
  TorqFnLog fl(kSrc, "torqRegSetTimer");
  if (pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return uFalse;
  }
  if (expires == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "expires");
    return uFalse;
  }
  if (pBindCtx->mTimer != 0) cancelOwn(pBindCtx);

  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  // 64 bits: a 32-bit product would wrap for expiries from 4,294,968 s on
  // and arm a few hundred milliseconds instead.
  info.mTimeMsec = static_cast<BkTTmMsec64>(expires) * 1000;
  info.mRepeatNum = 1;
  info.mUserPtr = bindIdPtr(pBindCtx->mBindId);
  info.mArg = nullptr;
  info.mArgSize = 0;
  info.mTTmHandle = torqRegHandleTimer;
  info.mRes = TTM_100Msec;
  info.mChunkSize = 0;
  const BkRtn r = bkTTmSet(info, &pBindCtx->mTimer);
  const unsigned long bid = pBindCtx->mBindId;
  if (r != bkRtn_SUCCESS) {
    TORQ_LOG(L_MIN, kSrc, "FAIL bkTTmSet(bindId:0x%lx TorqRegTimerId:%s expires:%u)", bid, STR_TorqRegTimerId(id),
             expires);
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "OK bkTTmSet(bindId:0x%lx TorqRegTimerId:%s expires:%u)", bid, STR_TorqRegTimerId(id),
           expires);
  return uTrue;
}

void torqRegCancelTimer(BcmPBindCTX_* pBindCtx) {
  TorqFnLog fl(kSrc, "torqRegCancelTimer");
  if (pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return;
  }
  cancelOwn(pBindCtx);
}

Boolean torqRegHandleTimer(BkTTm* pTTm) {
  TorqFnLog fl(kSrc, "torqRegHandleTimer");
  if (pTTm == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pTTm");
    return uFalse;
  }
  const BcmBcsmId bindId = static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(pTTm->mUserPtr));
  if (bindId == 0) {
    TORQ_LOG(L_MIN, kSrc, "invalid bindId");
    return uFalse;
  }
  BcmPBindCTX_* b = nullptr;
  if (torqFindBindCtx(bindId, &b) != uTrue || b == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "no binding context");
    return uFalse;
  }
  TORQ_LOG(L_INFO, kSrc, "bindId:0x%lx) binding timer expired (state:%s)", static_cast<unsigned long>(bindId),
           STR_BcmPRegState(b->mBindState));
  if (b->mFlags.mNotiReg2Sld) (void)torqNotiDeReg2Sld(bcmUtilGetClustId(b->mBindId), &b->mRmtAddr);
  // The cancel inside only marks this running timer for deletion.
  torqRegDelBind(b, uFalse);
  return uTrue;
}
