// Argument refusals shared by the interface manager and its links: the
// "invalid parameter(<name>=null)" line at MIN and oaRtnInvalidParm.
#ifndef OAIFPRIV_H
#define OAIFPRIV_H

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

#endif  // OAIFPRIV_H
