// The lookup of a public user id's bindings.
#include "TorqCtx.h"
#include "TorqCtxPuid.h"
#include "TorqLog.h"

namespace {
const char kSrc[] = "TorqCtxPuid.cpp";
}  // namespace

// uTrue with *ppPuid2Bind at the table's entry for puid in cluster clustId; uFalse on a bad
// argument, a missing table or a miss, and *ppPuid2Bind then stays untouched.
Boolean torqGetPuid2Bind(const char* puid, xui8 clustId, BcmPPuid2Bind_** ppPuid2Bind) {
  TorqFnLog fl(kSrc, "torqGetPuid2Bind");
  if (puid == nullptr || puid[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "puid");
    return uFalse;
  }
  if (ppPuid2Bind == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "ppPuid2Bind");
    return uFalse;
  }
  BcmPPuidHashMgr* t = torqPuidTbl(kSrc);
  return t != nullptr ? torqLookupPuid(kSrc, t, puid, clustId, ppPuid2Bind) : uFalse;
}
