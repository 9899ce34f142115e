// Result cache and keyset of a statement (the fetch path).
//
// Until the fetch path lands this header is the named seam of them: no
// statement creates a cache or keyset yet (their pointers stay NULL), and
// the functions below only document what the callers of this layer expect.
#ifndef ULN_CACHE_H
#define ULN_CACHE_H

#include "acpTypes.h"

struct ulnCache;
struct ulnKeyset;
struct ulnDiagRec;

// Frees the cache / keyset with everything it holds.
void ulnCacheDestroy(ulnCache* aCache);
void ulnKeysetDestroy(ulnKeyset* aKeyset);
// Rows the cache holds.
acp_sint64_t ulnCacheGetRowCount(ulnCache* aCache);
// Keeps a server error about a row the application has not fetched yet; it
// is reported when the fetch reaches that row.
void ulnCacheSetPendingFetchError(ulnCache* aCache, ulnDiagRec* aDiagRec);

#endif  // ULN_CACHE_H
