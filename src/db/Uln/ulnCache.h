// Result cache and keyset of a statement.
//
// The cache keeps the rows of the current result set exactly as the server
// sent them (the column values one after another in their wire form), by
// absolute position (1 = first row). Rows are decoded only when the fetch
// copies them to the application or GetData reads them. Row pointers live in
// arrays of 256 (one 4096-byte allocation each) so that a position is found
// with two index operations; all rows and arrays come from one memory area
// that is freed to its creation mark in one step.
//
// A forward-only cursor keeps a sliding window (the cache drops what it
// holds before reading the next block, positions keep counting); static and
// keyset-driven cursors keep every row. The child statement of a
// keyset-driven cursor stores the rows of one rowset at their keyset
// positions, the row key stripped; rows that do not come are holes.
//
// The keyset keeps the row keys (_PROWID) of a keyset-driven cursor in
// result order, in arrays of 256 entries, with a hash from key to sequence.
//
// Neither takes locks: a statement is used by one thread at a time.
#ifndef ULN_CACHE_H
#define ULN_CACHE_H

#include "aclHash.h"
#include "aciErrorMgr.h"
#include "aclMemArea.h"
#include "acpTypes.h"
#include "ulnConv.h"

struct ulnStmt;
struct ulnCursor;
struct ulnDiagRec;
struct ulnFnContext;
struct ulnPtContext;

constexpr acp_uint32_t ULN_CACHE_MAX_ROW_IN_RPA = 256;
constexpr acp_uint32_t ULN_CACHE_COLUMN_BUFFER_SIZE = 1024;
constexpr acp_sint64_t ULN_CACHE_UNKNOWN_RESULT_SET_SIZE = 0x7FFFFFFFFFFFFFFFLL;
constexpr acp_uint32_t ULN_KEYSET_MAX_KEY_IN_KSA = 256;

struct ulnCacheRow {
  acp_sint64_t mPosition;
  acp_uint8_t* mRow;      // NULL: a hole
  acp_uint32_t mRowLength;
};

struct ulnCacheRPAB {
  acp_sint32_t mCapacity;   // array pointers the block holds
  acp_sint32_t mUsedCount;  // row-pointer arrays in use
  ulnCacheRow** mArray;
};

struct ulnCache {
  ulnStmt* mStmt;
  acp_sint64_t mResultSetSize;
  acp_sint64_t mRowStartPosition;
  acp_uint32_t mRowCount;
  acp_uint32_t mSingleRowSize;
  ulnCacheRPAB mRPAB;
  acp_uint16_t mColumnCapacity;
  ulnColumn* mColumns;
  acp_uint8_t* mColumnBuffers;
  // A fetch error that the server reported before the rows in front of it
  // were delivered; a copy, since the statement's records are cleared by
  // every call in between.
  acp_uint8_t mHasPendingError;
  aci_client_error_mgr_t mPendingError;
  acl_mem_area_t mChunk;
  acl_mem_area_snapshot_t mChunkMark;
  acp_uint8_t mHasLobColumn;
  acl_hash_table_t mReadLobLocatorHash;
  acp_uint8_t mInvalidated;
};

struct ulnKeysetEntry {
  acp_sint64_t mSeq;
  acp_uint8_t mKeyValue[8];
};

struct ulnKeyset {
  void* mReserved;
  acp_sint64_t mKeyCount;
  acp_uint8_t mIsFullFilled;
  acp_sint32_t mCapacity;
  acp_sint32_t mUsedCount;
  ulnKeysetEntry** mArray;
  acl_hash_table_t mKeyHash;
  acl_mem_area_t mChunk;
  acl_mem_area_snapshot_t mChunkMark;
};

// Creation and teardown. -1 when an allocation fails (nothing left).
acp_sint32_t ulnCacheCreate(ulnCache** aCache);
void ulnCacheDestroy(ulnCache* aCache);
// Empties the cache for a new result set (counts, positions, row size,
// large-object flag, read locators; the rows back to the area's mark). The
// block of array pointers is kept for reuse.
void ulnCacheReset(ulnCache* aCache);
acp_sint32_t ulnCachePrepareColumnInfoArray(ulnCache* aCache, acp_uint16_t aColumnCount);
ulnColumn* ulnCacheGetColumn(ulnCache* aCache, acp_uint16_t aColumnNumber);
void ulnCacheInitRowCount(ulnCache* aCache);
acp_uint32_t ulnCacheGetRowCount(ulnCache* aCache);
void ulnCacheSetStartPosition(ulnCache* aCache, acp_sint64_t aPosition);
void ulnCacheAdjustStartPosition(ulnCache* aCache);
acp_sint64_t ulnCacheGetResultSetSize(ulnCache* aCache);
void ulnCacheSetResultSetSize(ulnCache* aCache, acp_sint64_t aSize);
ulnCacheRow* ulnCacheGetRow(ulnCache* aCache, acp_uint32_t aSlot);
// The row at an absolute position; NULL outside the cached range.
ulnCacheRow* ulnCacheGetCachedRow(ulnCache* aCache, acp_sint64_t aPosition);
acp_bool_t ulnCacheCheckRowsCached(ulnCache* aCache, acp_sint64_t aFirst, acp_sint64_t aLast);
acp_sint32_t ulnCacheAddNewRPA(ulnCache* aCache);
// Appends a row after the cached ones; -1 when memory runs out.
acp_sint32_t ulnCacheAddNewRP(ulnCache* aCache, acp_uint8_t* aRow, acp_uint32_t aRowLength);
// Places a row of a keyset-driven rowset at its keyset position; arrays grow
// on demand. -1 for a position before the rowset start or no memory.
acp_sint32_t ulnCacheSetRPByPosition(ulnCache* aCache, acp_uint8_t* aRow, acp_uint32_t aRowLength,
                                     acp_sint64_t aPosition);
acp_sint32_t ulnCacheReBuildRPA(ulnCache* aCache);
// Zero-filled arrays for aRowCount rows of a rowset refresh.
acp_sint32_t ulnCacheRebuildRPAForSensitive(ulnCache* aCache, acp_uint32_t aRowCount);
void ulnCacheMarkChunk(ulnCache* aCache);
void ulnCacheBackChunkToMark(ulnCache* aCache);
// Memory for one row's bytes from the area; NULL when none is left.
acp_uint8_t* ulnCacheAllocRow(ulnCache* aCache, acp_uint32_t aLength);
// Rows held at once and rows asked per request under the statement's
// prefetch attributes and the cursor's rowset size.
acp_uint32_t ulnCacheCalcBlockSizeOfOneFetch(ulnCache* aCache, ulnCursor* aCursor);
acp_uint32_t ulnCacheCalcPrefetchRowSize(ulnCache* aCache, ulnCursor* aCursor);
acp_sint64_t ulnCacheCalcNumberOfRowsToGet(ulnCache* aCache, ulnCursor* aCursor, acp_uint32_t aBlockSize);
// The column records and the single-row estimate of a beginning result set.
// -1 when the column records cannot be allocated.
acp_sint32_t ulnCachePrepareForResultSet(ulnCache* aCache, ulnStmt* aStmt);
// The forward-only window: drops the cached rows, numbering goes on.
acp_sint32_t ulnCacheSlideWindow(ulnCache* aCache);
// Decodes the row and converts each bound column into the application's
// buffers as row aRowNumber (1-based) of the rowset; sets the row status.
acp_sint32_t ulnCacheRowCopyToUserBuffer(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnCacheRow* aRow,
                                         ulnCache* aCache, ulnStmt* aStmt, acp_uint32_t aRowNumber);
// Decodes every column of a row into the cache's column records (fresh
// GetData state). -1 after posting a protocol error.
acp_sint32_t ulnCacheDecodeRow(ulnFnContext* aFnContext, ulnCache* aCache, ulnStmt* aStmt, ulnCacheRow* aRow);
acp_sint32_t ulnCacheAddReadLobLocator(ulnCache* aCache, acp_uint64_t* aLocator);
acp_sint32_t ulnCacheRemoveReadLobLocator(ulnCache* aCache, acp_uint64_t* aLocator);
void ulnCacheEmptyHashTable(acl_hash_table_t* aHashTable);

// A server error about a row the application has not fetched yet (its
// message, SQLSTATE and native code are copied): posted when the fetch
// reaches it.
void ulnCacheSetPendingFetchError(ulnCache* aCache, ulnDiagRec* aDiagRec);
// The held error, NULL when none.
aci_client_error_mgr_t* ulnCacheGetPendingError(ulnCache* aCache);
void ulnCacheClearPendingError(ulnCache* aCache);

// Keyset.
acp_sint32_t ulnKeysetCreate(ulnKeyset** aKeyset);
void ulnKeysetDestroy(ulnKeyset* aKeyset);
acp_sint32_t ulnKeysetInitialize(ulnKeyset* aKeyset);
void ulnKeysetFreeAllBlocks(ulnKeyset* aKeyset);
acp_sint64_t ulnKeysetGetKeyCount(ulnKeyset* aKeyset);
acp_bool_t ulnKeysetIsFullFilled(ulnKeyset* aKeyset);
void ulnKeysetSetFullFilled(ulnKeyset* aKeyset, acp_uint8_t aFull);
// aKey: the 8 bytes in host order.
acp_sint32_t ulnKeysetAddNewKey(ulnKeyset* aKeyset, const acp_uint8_t* aKey);
acp_uint8_t* ulnKeysetGetKeyValue(ulnKeyset* aKeyset, acp_sint64_t aSeq);
acp_sint64_t ulnKeysetGetSeq(ulnKeyset* aKeyset, const acp_uint8_t* aKey);
// -1 no such key (n <= 0, or beyond a full keyset), 0 known, 1 may come.
acp_sint32_t ulnKeysetIsKeyExists(ulnKeyset* aKeyset, acp_sint64_t aSeq);

#endif  // ULN_CACHE_H
