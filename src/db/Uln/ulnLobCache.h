// The statement's LOB cache: for every LOB value that came with a fetched
// row, its locator, length and inline bytes (NULL when the row carried
// none), so that reads and length queries of those locators need no
// request.
//
// Made by the first prepare of a statement, re-initialised when the cursor
// closes and when the result cache drops its rows for the next ones,
// destroyed with the statement and, for every statement of a connection,
// when a transaction ends (the locators die with it). While a statement has
// no cache, adds are ignored and lookups miss. Entries live in a memory area
// released in one step; a locator added again replaces the hash entry (the
// old entry's memory stays until re-initialisation). The inline bytes point
// into the result cache's rows, which outlive the entries. No lock: the
// statement's lock covers it.
#ifndef ULN_LOB_CACHE_H
#define ULN_LOB_CACHE_H

#include "aclHash.h"
#include "aclMemArea.h"
#include "acpTypes.h"

struct ulnFnContext;

struct ulnLobCache {
  acl_hash_table_t mHash;                 // locator (u64) -> entry; 31 buckets
  acl_mem_area_t mMemory;                 // the entries; chunks of 1536 bytes
  acl_mem_area_snapshot_t mMemoryMark;    // right after creation
  acp_uint32_t mLobCacheErrorNo;          // 1 after a lookup past the cached length
};

struct ulnLobCacheEntry {
  acp_uint64_t mLocatorID;
  const acp_uint8_t* mData;  // inline bytes, or NULL
  acp_uint32_t mLength;
};

// 0 with *aCache made, or -1 with nothing left allocated.
acp_sint32_t ulnLobCacheCreate(ulnLobCache** aCache);
// Empties it (hash made again, memory back to its mark, flag 0). 0 or -1.
acp_sint32_t ulnLobCacheReInitialize(ulnLobCache* aCache);
// Frees everything and sets *aCache to NULL (nothing for NULL).
void ulnLobCacheDestroy(ulnLobCache** aCache);
// The error flag; 0 without a cache.
acp_uint32_t ulnLobCacheGetErr(ulnLobCache* aCache);
// 0 (also without a cache) or -1 when memory runs out.
acp_sint32_t ulnLobCacheAdd(ulnLobCache* aCache, acp_uint64_t aLocator, const acp_uint8_t* aData,
                            acp_uint32_t aLength);
// A locator that is not there is no error.
void ulnLobCacheRemove(ulnLobCache* aCache, acp_uint64_t aLocator);
// Hands aLength bytes from aOffset of a cached locator's inline data to the
// data-in operation of the buffer of the LOB in the function context's
// argument slot: 0 when delivered. -1 on a miss (not cached, no inline
// data, no buffer) with the flag 0, or for a range past the cached length
// with the flag 1 (the range is checked in 64 bits).
acp_sint32_t ulnLobCacheGetLob(ulnLobCache* aCache, acp_uint64_t aLocator, acp_uint32_t aOffset,
                               acp_uint32_t aLength, ulnFnContext* aFnContext);
// The cached length into *aLength: 0, or -1 when the locator is absent.
acp_sint32_t ulnLobCacheGetLobLength(ulnLobCache* aCache, acp_uint64_t aLocator, acp_uint32_t* aLength);

#endif  // ULN_LOB_CACHE_H
