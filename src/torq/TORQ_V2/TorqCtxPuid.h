// Internal to TORQ_V2: the public-user-id lookup shared by the index's
// changes (TorqCtxIdx.cpp) and by torqGetPuid2Bind, which every request
// that names a user runs and so lives in a file of its own
// (TorqCtxPuid.cpp). Log lines carry the caller's source name.
#ifndef TORQCTXPUID_H
#define TORQCTXPUID_H

#include "BcmPcscfCTX.h"
#include "TorqLog.h"

// The store's public-user-id hash, or NULL with a MAJ line.
inline BcmPPuidHashMgr* torqPuidTbl(const char* src) {
  BcmPcscfCtxMgr* s = BcmPcscfCtxMgr::sInstance;
  if (s != nullptr && s->mPuidHashMgr != nullptr) return s->mPuidHashMgr;
  TORQ_LOG(L_MAJ, src, "%s is NULL", "TORQ_PUID_HASH_MGR");
  return nullptr;
}

// The entry of puid (non-null) in the cluster's part into *pp, uTrue;
// uFalse on a miss. DEB3 lines either way.
inline Boolean torqLookupPuid(const char* src, BcmPPuidHashMgr* t, const char* puid, xui8 clustId,
                              BcmPPuid2Bind_** pp) {
  BcmPPuid2Bind_* e = nullptr;
  if (t->mLookup(clustId, puid, bcmPPuidKeyLen(puid), &e, nullptr, nullptr, uFalse) != uTrue || e == nullptr) {
    TORQ_LOG(L_DEB3, src, "FAIL TORQ_PUID_HASH_MGR->mLookup(puid:%s clustId:%u)", puid, clustId);
    return uFalse;
  }
  TORQ_LOG(L_DEB3, src, "OK TORQ_PUID_HASH_MGR->mLookup(puid:%s clustId:%u)", puid, clustId);
  *pp = e;
  return uTrue;
}

#endif  // TORQCTXPUID_H
