// Argument refusals shared by the interface manager and its links: the
// "invalid parameter(<name>=null)" line at MIN and oaRtnInvalidParm.
#ifndef OAIFPRIV_H
#define OAIFPRIV_H

#include "BkTTm.h"
#include "OaIfTcp.h"
#include "OaType.h"
#include "UType.h"

inline OaRtn oaIfRefuse(const char* src, const char* name) {
  ULOG(L_MIN, LIBOAMA, src, "invalid parameter(%s=null)", name);
  return oaRtnInvalidParm;
}

// Constructors of the manager and the links: the first missing one of the
// world, the callback record and its two callbacks is refused (*pRetCode
// when not null); true when all are there.
template <class Cb>
bool oaIfCtorArgsOk(const char* src, const void* pBk, const Cb* pCbInfo, OaRtn* pRetCode) {
  const char* bad = pBk == nullptr                 ? "pBk"
                    : pCbInfo == nullptr           ? "pCbInfo"
                    : pCbInfo->mEventCb == nullptr ? "pCbInfo->mEventCb"
                    : pCbInfo->mRecvCb == nullptr  ? "pCbInfo->mRecvCb"
                                                   : nullptr;
  if (bad == nullptr) return true;
  OaRtn r = oaIfRefuse(src, bad);
  if (pRetCode != nullptr) *pRetCode = r;
  return false;
}

// A link's one-shot timer on the 100 ms wheel: an armed one is cancelled
// first; with enable uTrue a new one of msec fires fn with user as its
// mUserPtr and counts as armed whatever bkTTmSet answered (its result is
// returned), otherwise the timer is left stopped (bkRtn_SUCCESS).
inline BkRtn oaIfTimerSet(OaIfTimerInfo* t, Boolean enable, xui32 msec, BkTTmHandle fn, void* user) {
  if (t->mEnabled == uTrue) bkTTmCancel(t->mId);
  t->mEnabled = uFalse;
  t->mId = 0;
  if (enable != uTrue) return bkRtn_SUCCESS;
  BkTTmInfo info{};
  info.mTimeMsec = msec;
  info.mRepeatNum = 1;
  info.mUserPtr = user;
  info.mArg = nullptr;
  info.mArgSize = 0;
  info.mTTmHandle = fn;
  info.mRes = TTM_100Msec;
  info.mChunkSize = 0;
  BkRtn rtn = bkTTmSet(info, &t->mId);
  t->mEnabled = uTrue;
  return rtn;
}

#endif  // OAIFPRIV_H
