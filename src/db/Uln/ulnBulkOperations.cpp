// SQLBulkOperations: see ulnBulkOperations.h.
#include "ulnBulkOperations.h"

#include <cstring>

#include "ulnCache.h"
#include "ulnCommunication.h"
#include "ulnCursor.h"
#include "ulnDbc.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnFetch.h"
#include "ulnPrepare.h"
#include "ulnSetPos.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

// The source name used by this file's diagnostics and trace entries.
#define ULN_SOURCE "src/ul/uln/ulnBulkOperations"

namespace {

// The largest acp_sint32_t value; a rowset size above it is stored in the child's prefetch as this
// maximum.
constexpr acp_uint32_t kAllRows = 2147483647;

// The statement of the call: the handle object of the function context, set by ulnBulkOperations
// from aStmt.
ulnStmt* sStmtOf(ulnFnContext* aFnContext) { return reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj); }

// Bookmarks go through the keyset only when both hold; a keyset-driven type without a keyset
// resolves bookmarks like any other cursor.
bool sKeysetDriven(ulnStmt* aStmt) {
  return aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN && aStmt->mKeyset != nullptr;
}

// The rowset size into *aSize, the child's prefetch set to it for insert
// and update (aPrefetch). False when the operation ends here, *aResult its
// outcome: 0 for no rows (nothing is sent), -1 with HY024 for more than an
// array execution (or a parameter number) carries.
bool sStartRows(ulnFnContext* aFnContext, ulnStmt* aStmt, bool aPrefetch, acp_uint32_t* aSize,
                acp_sint32_t* aResult) {
  *aSize = ulnSetPosGetRowsetSize(aStmt);
  // Only the change operations pass aPrefetch, so the child executes with a prefetch of S rows.
  // For example, S = 3000000000 stores 2147483647.
  if (aPrefetch && aStmt->mChildStmt != nullptr) {
    aStmt->mChildStmt->mAttrPrefetchRows = *aSize > kAllRows ? kAllRows : *aSize;
  }
  *aResult = *aSize > ULN_SETPOS_MAX_ROWS ? ulnError(aFnContext, ulnErrorCode_InvalidArraySize) : 0;
  // For example, S = 0 gives false with *aResult 0: the caller returns success and sends nothing.
  // An S above ULN_SETPOS_MAX_ROWS gives false with HY024.
  return *aSize != 0 && *aResult == 0;
}

// The highest bookmark that names a row: the keys collected so far for a
// keyset-driven cursor, else the last row of aCache.
acp_sint64_t sBookmarkLimit(ulnStmt* aStmt, ulnCache* aCache) {
  // For a keyset-driven cursor the limit is the number of keys collected so far, not the size of
  // the result set.
  if (sKeysetDriven(aStmt)) {
    return ulnKeysetGetKeyCount(aStmt->mKeyset);
  }
  // For example, a cache starting at row 11 that holds 10 rows gives 20. With no cache the limit
  // is 0, so every bookmark is out of range.
  return aCache != nullptr ? aCache->mRowStartPosition + aCache->mRowCount - 1 : 0;
}

// The keys of the rows the S bookmarks name, into aKeys; HY111 for a
// bookmark outside 1 .. the limit or without a key.
acp_sint32_t sKeysFromBookmarks(ulnFnContext* aFnContext, ulnStmt* aStmt, const ulnSetPosRows* aRows,
                                acp_uint8_t* aKeys) {
  // The limit is taken from the child's cache, so this needs a child statement.
  const acp_sint64_t sLimit = sBookmarkLimit(aStmt, aStmt->mChildStmt->mCache);
  for (acp_uint32_t i = 0; i < aRows->mCount; i++) {
    // The bookmark the application placed for rowset row i, 0-based.
    const acp_sint64_t sBookmark = ulnFetchGetBookmarkOfRow(aStmt, i);
    // A key is looked up only for an in-range bookmark and an existing keyset. Without a keyset
    // every bookmark fails with HY111.
    const acp_uint8_t* sKey = sBookmark >= 1 && sBookmark <= sLimit && aStmt->mKeyset != nullptr
                                  ? ulnKeysetGetKeyValue(aStmt->mKeyset, sBookmark)
                                  : nullptr;
    if (sKey == nullptr) {
      return ulnError(aFnContext, ulnErrorCode_InvalidBookmarkValue);
    }
    // Keys are packed 8 bytes each, row i at byte 8*i. The 64-bit multiply keeps the offset from
    // wrapping for large i.
    std::memcpy(aKeys + 8 * static_cast<acp_uint64_t>(i), sKey, 8);
  }
  return 0;
}

}  // namespace

// The operation codes accepted are shown in ulnBulkOperations.h.
acp_sint32_t ulnBulkOperationsCheckArgs(ulnFnContext* aFnContext, acp_sint16_t aOperation) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  ulnDesc* sArd = ulnStmtGetArd(sStmt);
  // The by-bookmark operations need the bookmark attribute on and ARD record 0, the bookmark
  // column, bound.
  const bool sBookmarks = ulnStmtGetAttrUseBookMarks(sStmt) != SQL_UB_OFF && ulnDescGetDescRec(sArd, 0) != nullptr;
  const bool sScrollable = ulnStmtGetAttrCursorScrollable(sStmt) == SQL_SCROLLABLE;
  const bool sReadOnly = ulnStmtGetAttrConcurrency(sStmt) == SQL_CONCUR_READ_ONLY;
  bool sOk = false;
  switch (aOperation) {
    case SQL_ADD: {
      if (sReadOnly) {
        break;
      }
      const acp_uint16_t sColumns = ulnStmtGetColumnCount(sStmt);
      // For example, with 3 result columns and ARD records bound up to 4, the error is 07009 with
      // 4.
      if (ulnDescGetHighestBoundIndex(sArd) > sColumns) {
        return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(sColumns + 1));
      }
      sOk = true;
      break;
    }
    case SQL_UPDATE_BY_BOOKMARK:
    case SQL_DELETE_BY_BOOKMARK:
      sOk = sBookmarks && sScrollable && !sReadOnly;
      break;
    case SQL_FETCH_BY_BOOKMARK:
      sOk = sBookmarks && sScrollable;
      break;
    default:
      break;
  }
  // Each refusal lands here, including an unknown operation code, with the operation as its
  // argument.
  return sOk ? 0 : ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, static_cast<acp_sint32_t>(aOperation));
}

namespace {

// Insert (aKeys NULL) or update by bookmark of all rows of the rowset.
acp_sint32_t sBulkChange(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                         ulnSetPosKeysFunc aKeys) {
  acp_uint32_t sSize = 0;
  acp_sint32_t sResult = 0;
  // An empty or oversized rowset ends the call here, before any column is selected.
  if (!sStartRows(aFnContext, aStmt, true, &sSize, &sResult)) {
    return sResult;
  }
  // The rows are the whole rowset: S rows from row 0.
  const ulnSetPosRows sRows = {0, sSize, ACP_FALSE};
  acp_uint32_t sBound = 0;
  // sBound receives the count that ulnSetPosRunChange takes together with the rows.
  if (ulnSetPosSelectColumns(aFnContext, aStmt, &sRows, "ulnBulkUpdate", &sBound) != 0) {
    return -1;
  }
  // For insert aKeys is NULL, so no bookmark is resolved. For update, every bookmark is resolved
  // to a key first.
  return ulnSetPosRunChange(aFnContext, aPtContext, aStmt, &sRows, sSize, sBound, "ulnBulkUpdate", aKeys);
}

}  // namespace

// Inserts each row of the rowset through the child's change path.
acp_sint32_t ulnBulkInsert(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt) {
  return sBulkChange(aFnContext, aPtContext, aStmt, nullptr);
}

// Updates each rowset row named by its bookmark; HY111 for any bad bookmark.
acp_sint32_t ulnBulkUpdateByBookmark(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt) {
  return sBulkChange(aFnContext, aPtContext, aStmt, sKeysFromBookmarks);
}

// Deletes each rowset row named by its bookmark. The child's prefetch is left as it is, since a
// delete returns no rows.
acp_sint32_t ulnBulkDeleteByBookmark(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt) {
  acp_uint32_t sSize = 0;
  acp_sint32_t sResult = 0;
  if (!sStartRows(aFnContext, aStmt, false, &sSize, &sResult)) {
    return sResult;
  }
  const ulnSetPosRows sRows = {0, sSize, ACP_FALSE};
  return ulnSetPosRunDelete(aFnContext, aPtContext, aStmt, &sRows, sSize, sKeysFromBookmarks);
}

// Copies each bookmarked row into the rowset; rows absent from the cache become holes.
acp_sint32_t ulnBulkFetchByBookmark(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt) {
  acp_uint32_t sSize = 0;
  acp_sint32_t sResult = 0;
  if (!sStartRows(aFnContext, aStmt, false, &sSize, &sResult)) {
    return sResult;
  }
  ulnCache* sCache = aStmt->mCache;
  ulnStmt* sOwner = aStmt;
  // Only a sensitive, keyset-driven cursor with a child reads the rows afresh. Any other cursor
  // copies them from the statement's own cache.
  const bool sSensitive = ulnStmtGetAttrCursorSensitivity(aStmt) == SQL_SENSITIVE && sKeysetDriven(aStmt) &&
                          aStmt->mChildStmt != nullptr;
  // The limit is taken before the refetch, from the keys or the statement's own cache.
  const acp_sint64_t sLimit = sBookmarkLimit(aStmt, sCache);
  if (sSensitive) {
    ulnStmt* sChild = aStmt->mChildStmt;
    sChild->mAttrPrefetchRows = sSize;
    // The child fetches the named rows into its cache, in bookmark mode, for rowset rows 1 to S.
    if (ulnFetchFromServerForSensitive(aFnContext, aPtContext, aStmt, 1, sSize, ULN_STMT_FETCHMODE_BOOKMARK) != 0) {
      return -1;
    }
    sCache = sChild->mCache;
    sOwner = sChild;
  }
  bool sHole = false;
  // The loop stops at the first failed copy. Rows already copied stay in the application's
  // buffers.
  for (acp_uint32_t i = 0; sResult == 0 && i < sSize; i++) {
    const acp_sint64_t sBookmark = ulnFetchGetBookmarkOfRow(aStmt, i);
    // A bookmark outside 1 .. the limit stops the call with HY111 and no hole warning.
    if (sBookmark < 1 || sBookmark > sLimit) {
      sResult = ulnError(aFnContext, ulnErrorCode_InvalidBookmarkValue);
      break;
    }
    ulnCacheRow* sRow = sCache != nullptr ? ulnCacheGetCachedRow(sCache, sBookmark) : nullptr;
    // A row missing from the cache, or a slot without data, is a hole. The loop goes on with the
    // next bookmark.
    if (sRow == nullptr || sRow->mRow == nullptr) {
      ulnStmtSetAttrRowStatusValue(aStmt, i, SQL_ROW_DELETED);
      sHole = true;
      continue;
    }
    // The copy takes a 1-based rowset row number, hence i + 1.
    sResult = ulnCacheRowCopyToUserBuffer(aFnContext, aPtContext, sRow, sCache, sOwner, i + 1);
    if (sResult == 0) {
      // This holds the bookmark of the last row copied without error.
      aStmt->mLastRowPosition = sBookmark;
    }
  }
  if (sSensitive && sCache != nullptr) {
    // The child holds only the rows the bookmarks named, not a rowset: the
    // next fetch must read its rows again.
    sCache->mInvalidated = 1;
  }
  // The diagnostics are already posted by the failing step.
  if (sResult != 0) {
    return -1;
  }
  // A warning is posted only when at least one hole was found.
  ulnFetchPostHoleWarning(aFnContext, aStmt, sHole ? ACP_TRUE : ACP_FALSE);
  return 0;
}

// Handles the SQLBulkOperations call on aStmt.
SQLRETURN ulnBulkOperations(ulnStmt* aStmt, acp_sint16_t aOperation) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_BULKOPERATIONS, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  ulnPtContext* sPt = &aStmt->mParentDbc->mPtContext;
  (void)ulnInitializeProtocolContext(&sFnContext, sPt);
  acp_sint32_t sResult = 0;
  // A statement without a result set fails with 24000 before the operation is checked.
  if (aStmt->mResultSetCount == 0) {
    sResult = ulnError(&sFnContext, ulnErrorCode_InvalidCursorState);
  } else {
    sResult = ulnBulkOperationsCheckArgs(&sFnContext, aOperation);
  }
  // Bookmarks are read at the width the attribute gives: a column bound for
  // the other width would be read past its buffer.
  if (sResult == 0 && aOperation != SQL_ADD) {
    // SQL_ADD reads no bookmarks, so it skips this check.
    sResult = ulnFetchCheckBookmarkType(&sFnContext, aStmt);
  }
  if (sResult == 0) {
    // For a keyset-driven cursor, any by-bookmark operation marks the child's cache stale,
    // whatever it changes.
    if (aOperation != SQL_ADD && aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN &&
        aStmt->mChildStmt != nullptr && aStmt->mChildStmt->mCache != nullptr) {
      aStmt->mChildStmt->mCache->mInvalidated = 1;
    }
    switch (aOperation) {
      case SQL_ADD:
        (void)ulnBulkInsert(&sFnContext, sPt, aStmt);
        break;
      case SQL_UPDATE_BY_BOOKMARK:
        (void)ulnBulkUpdateByBookmark(&sFnContext, sPt, aStmt);
        break;
      case SQL_DELETE_BY_BOOKMARK:
        (void)ulnBulkDeleteByBookmark(&sFnContext, sPt, aStmt);
        break;
      // Only SQL_FETCH_BY_BOOKMARK reaches here, since ulnBulkOperationsCheckArgs refuses any
      // other code.
      default:
        (void)ulnBulkFetchByBookmark(&sFnContext, sPt, aStmt);
        break;
    }
  }
  (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  // SQL_NEED_DATA is logged at the level of a success.
  const bool sOk = SQL_SUCCEEDED(sFnContext.mSqlReturn) == ACP_TRUE || sFnContext.mSqlReturn == SQL_NEED_DATA;
  ULN_TRACE_LOG(&sFnContext, sOk ? ULN_TRACE_LOG_HIGH : ULN_TRACE_LOG_LOW, nullptr, 0,
                sOk ? "%-18s| [op: %d] %d" : "%-18s| [op: %d] fail", "ulnBulkOperations",
                static_cast<acp_sint32_t>(aOperation), sFnContext.mSqlReturn);
  (void)ulnExit(&sFnContext);
  // The SQLRETURN recorded in the function context, after ulnExit.
  return sFnContext.mSqlReturn;
}
