// Seam of the result cache and keyset: see ulnCache.h. No cache or keyset
// exists yet, so these are never reached with a live object.
#include "ulnCache.h"

void ulnCacheDestroy(ulnCache* aCache) { (void)aCache; }

void ulnKeysetDestroy(ulnKeyset* aKeyset) { (void)aKeyset; }

acp_sint64_t ulnCacheGetRowCount(ulnCache* aCache) {
  (void)aCache;
  return 0;
}

void ulnCacheSetPendingFetchError(ulnCache* aCache, ulnDiagRec* aDiagRec) {
  (void)aCache;
  (void)aDiagRec;
}
