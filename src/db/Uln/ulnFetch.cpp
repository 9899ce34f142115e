// Fetch: see ulnFetch.h.
#include "ulnFetch.h"

#include <cstring>

#include "cmbEndian.h"
#include "ulnAllocHandle.h"
#include "ulnBind.h"
#include "ulnBlockReader.h"
#include "ulnCache.h"
#include "ulnCommunication.h"
#include "ulnCursor.h"
#include "ulnDbc.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnExecute.h"
#include "ulnGetData.h"
#include "ulnLob.h"
#include "ulnLobCache.h"
#include "ulnParamData.h"
#include "ulnPrepare.h"
#include "ulnSetPos.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnFetchOp"

namespace {

// Row count sent when a caller asks for every row by passing a negative count: 2147483647, the
// largest value an acp_sint32_t holds.
constexpr acp_uint32_t kAllRows = 2147483647;

// Returns the statement behind the function context, or nullptr when the handle is missing or is
// not a statement; the callbacks use this to tell a response with no statement behind it.
ulnStmt* sStmtOf(ulnFnContext* aFnContext) {
  ulnObject* sObj = aFnContext->mHandle.mObj;
  return sObj != nullptr && ulnObjectGetType(sObj) == ULN_OBJ_TYPE_STMT ? reinterpret_cast<ulnStmt*>(sObj) : nullptr;
}

bool sKeysetDriven(ulnStmt* aStmt) { return aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN; }

// Columns the server sends for the statement's own query: the keyset query
// of a keyset-driven statement has the row key only.
acp_uint16_t sRequestColumnCount(ulnStmt* aStmt) {
  // Example: a keyset-driven statement whose IRD count is 3 and which has a record 0 requests
  // columns 1 to 2; any other cursor type uses the statement's column count unchanged.
  if (sKeysetDriven(aStmt)) {
    ulnDesc* sIrd = aStmt->mAttrIrd;
    acp_uint16_t sCount = sIrd != nullptr ? sIrd->mDescRecCount : 0;
    if (sCount > 0 && ulnDescGetDescRec(sIrd, 0) != nullptr) {
      sCount--;
    }
    return sCount;
  }
  return ulnStmtGetColumnCount(aStmt);
}

// Keeps the function context's return and the handle's diagnostic header in step; later steps read
// mSqlReturn to decide what happened, so both must change together.
void sSetReturn(ulnFnContext* aFnContext, SQLRETURN aRc) {
  aFnContext->mSqlReturn = aRc;
  if (aFnContext->mHandle.mObj != nullptr) {
    ulnDiagSetReturnCode(&aFnContext->mHandle.mObj->mDiagHeader, aRc);
  }
}

// The connection timeout in microseconds, used for split reads and for flushing requests in this
// file.
acp_time_t sTimeout(ulnStmt* aStmt) { return aStmt->mParentDbc->mConnectionTimeoutUs; }

// The response's statement, or a protocol error.
ulnStmt* sCallbackStmt(ulnFnContext* aFnContext, const acp_char_t* aName) {
  // A missing statement is recorded as a memory-management error; callers then return ACI_SUCCESS
  // so the rest of the message is still processed.
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt == nullptr) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, aName);
  }
  return sStmt;
}

}  // namespace

// ---------------------------------------------------------------------------
// Callbacks

ACI_RC ulnCallbackFetchBeginResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  // Every callback receives the ulnFnContext of the call that sent the request as its user
  // context.
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  // The six header bytes are checked before they are skipped; when they are missing the callback
  // returns ACI_FAILURE, which stops reading the message.
  if (!r.has(6)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackFetchBeginResult");
    return ACI_FAILURE;
  }
  r.skip(6);
  ulnStmt* sStmt = sCallbackStmt(sFnContext, "CallbackFetchBeginResult");
  // With no cache there is nothing to reset, so the begin marker is accepted as it is.
  if (sStmt == nullptr || sStmt->mCache == nullptr) {
    return ACI_SUCCESS;
  }
  ulnCache* sCache = sStmt->mCache;
  // The cache is cleared before the new result set's rows arrive, so rows of an earlier result
  // never mix with these.
  ulnCacheReset(sCache);
  // The LOB cache's inline bytes lived in the rows just discarded.
  (void)ulnLobCacheReInitialize(static_cast<ulnLobCache*>(sStmt->mLobCache));
  if (sStmt->mKeyset != nullptr) {
    (void)ulnKeysetInitialize(sStmt->mKeyset);
  }
  // A rowset child in fetch mode 1 gets a row-position array of at least one rowset: a block of 10
  // with a rowset of 20 gives 20, and a result of 0 is raised to 1.
  if (sStmt->mParentStmt != nullptr && sStmt->mFetchMode == 1) {
    ulnStmt* sParent = sStmt->mParentStmt;
    const acp_uint32_t sRowsetSize = ulnCursorGetSize(&sStmt->mCursor);
    acp_uint32_t sRows = ulnCacheCalcBlockSizeOfOneFetch(sCache, &sStmt->mCursor);
    sRows = sRows < sRowsetSize ? sRowsetSize : sRows;
    (void)sParent;
    if (ulnCacheRebuildRPAForSensitive(sCache, sRows == 0 ? 1 : sRows) != 0) {
      (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "CallbackFetchBeginResult");
      return ACI_SUCCESS;
    }
  } else if (sStmt->mParentStmt != nullptr && sStmt->mParentStmt->mKeyset != nullptr) {
    const acp_sint64_t sKeys = ulnKeysetGetKeyCount(sStmt->mParentStmt->mKeyset);
    if (ulnCacheRebuildRPAForSensitive(sCache, static_cast<acp_uint32_t>(sKeys > 0 ? sKeys : 1)) != 0) {
      (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "CallbackFetchBeginResult");
      return ACI_SUCCESS;
    }
  }
  // Allocation failures are recorded as diagnostics but still return ACI_SUCCESS, so the message
  // stream stays aligned.
  if (ulnCachePrepareForResultSet(sCache, sStmt) != 0) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "CallbackFetchBeginResult");
    return ACI_SUCCESS;
  }
  // The server cursor is marked open and the cache valid again, since fresh rows follow.
  sStmt->mCursor.mServerCursorState = 1;
  sCache->mInvalidated = 0;
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackFetchResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                              void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  if (!r.has(4)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackFetchResult");
    return ACI_FAILURE;
  }
  // The length of the row image that follows; it is always consumed, even when the row cannot be
  // stored.
  const acp_uint32_t sLength = r.u32();
  ulnStmt* sStmt = sStmtOf(sFnContext);
  const acp_time_t sWait = sStmt != nullptr && sStmt->mParentDbc != nullptr ? sTimeout(sStmt) : 0;
  ulnCache* sCache = sStmt != nullptr ? sStmt->mCache : nullptr;
  acp_uint8_t* sRow = nullptr;
  // When there is no cache or no room, an error is recorded and the row's bytes are skipped, so
  // the next message starts at the right place.
  if (sCache == nullptr) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError, "ulnCallbackFetchResult : Cache is NULL");
  } else if ((sRow = ulnCacheAllocRow(sCache, sLength)) == nullptr) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackFetchResult");
  }
  if (sRow == nullptr) {
    return cmiSplitSkipRead(aPtContext, sLength, sWait) == ACI_SUCCESS ? ACI_SUCCESS : ACI_FAILURE;
  }
  // The row is read straight into cache memory; a read failure becomes a communication error and
  // stops the message.
  if (cmiSplitRead(aPtContext, sLength, sRow, sWait) != ACI_SUCCESS) {
    (void)ulnErrHandleCmError(sFnContext, aPtContext);
    return ACI_FAILURE;
  }
  ulnStmt* sParent = sStmt->mParentStmt;
  acp_sint32_t sStored = 0;
  // A row of a child working for a keyset parent begins with an 8-byte key; its keyset sequence
  // number is the position where the row is stored, and the key is not stored with it.
  if (sParent != nullptr && sParent->mKeyset != nullptr) {
    // A rowset row: its key names its keyset position.
    ulnCacheSetStartPosition(sCache, sStmt->mChildFirstKeyPosition);
    acp_sint64_t sPosition = 0;
    if (sLength >= 8) {
      acp_uint8_t sKey[8];
      const acp_uint64_t sValue = cmbGetU64(sRow);
      std::memcpy(sKey, &sValue, 8);
      sPosition = ulnKeysetGetSeq(sParent->mKeyset, sKey);
    }
    // A row shorter than its key, or a key the keyset does not know (sequence 0 or less), is a
    // protocol error; the row is dropped but reading goes on.
    if (sPosition <= 0 ||
        ulnCacheSetRPByPosition(sCache, sRow + 8, sLength - 8, sPosition) != 0) {
      (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackFetchResult");
      return ACI_SUCCESS;
    }
  } else {
    // An ordinary result row is appended after the rows already cached.
    sStored = ulnCacheAddNewRP(sCache, sRow, sLength);
  }
  if (sStored != 0) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackFetchResult");
    return ACI_SUCCESS;
  }
  // ulnFetchOperationSet reads this count to tell an empty answer from one that carried rows.
  sStmt->mRowsReceived++;
  sCache->mInvalidated = 0;
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackFetchEndResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                 void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  if (!r.has(6)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackFetchEndResult");
    return ACI_FAILURE;
  }
  r.skip(6);
  ulnStmt* sStmt = sCallbackStmt(sFnContext, "CallbackFetchEndResult");
  if (sStmt == nullptr) {
    return ACI_SUCCESS;
  }
  // A non-holdable cursor that is not keyset-driven ends on the server with its last row; holdable
  // and keyset cursors stay open there.
  if (sStmt->mCursor.mHoldability != SQL_CURSOR_HOLD_ON && !sKeysetDriven(sStmt)) {
    sStmt->mCursor.mServerCursorState = 0;
  }
  ulnCache* sCache = sStmt->mCache;
  if (sCache != nullptr) {
    // The last row's position becomes the result-set size: rows starting at 11 with a count of 5
    // give 15.
    ulnCacheSetResultSetSize(sCache, sCache->mRowStartPosition + sCache->mRowCount - 1);
  }
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackFetchListResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                  void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  (void)ulnError(static_cast<ulnFnContext*>(aUserContext), ulnErrorCode_InvalidProtocol,
                 "ulnCallbackFetchListResult");
  // The list form is not read: the rest of the message cannot be trusted.
  aPtContext->mReadBlock->mCursor = aPtContext->mReadBlock->mDataSize;
  return ACI_SUCCESS;
}

// The move answer carries nothing this side uses.
ACI_RC ulnCallbackFetchMoveResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                  void* aUserContext) {
  (void)aPtContext;
  (void)aProtocol;
  (void)aServiceSession;
  (void)aUserContext;
  return ACI_SUCCESS;
}

// ---------------------------------------------------------------------------
// Requests

acp_sint32_t ulnFetchRequestFetch(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_sint32_t aRows,
                                  acp_uint16_t aColumnFrom, acp_uint16_t aColumnTo) {
  // The counter is reset before the request, so the row callbacks count only this answer's rows.
  ulnStmt* sStmt = sStmtOf(aFnContext);
  sStmt->mRowsReceived = 0;
  return ulnWriteFetchV2REQ(aFnContext, aPtContext, aRows < 0 ? kAllRows : static_cast<acp_uint32_t>(aRows),
                            aColumnFrom, aColumnTo);
}

// One round trip: sends a fetch of aRows rows, waits for the whole answer, then checks how many
// rows the callbacks stored.
acp_sint32_t ulnFetchOperationSet(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_sint32_t aRows) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  ulnDbc* sDbc = sStmt->mParentDbc;
  ULN_ASSERT(sDbc != NULL);
  if (ulnFetchRequestFetch(aFnContext, aPtContext, aRows, 1, sRequestColumnCount(sStmt)) != 0 ||
      ulnFlushAndReadProtocol(aFnContext, aPtContext, sDbc->mConnectionTimeoutUs) != 0) {
    return -1;
  }
  // An open cursor has its own position applied again once the new rows are in the cache.
  if (sStmt->mCursor.mState == ULN_CURSOR_STATE_OPEN) {
    ulnCursorSetPosition(&sStmt->mCursor, sStmt->mCursor.mPosition);
  }
  // An empty answer marks a keyset-driven statement's keyset as complete and leaves the return
  // code alone; any other statement gets SQL_NO_DATA.
  if (sStmt->mRowsReceived == 0) {
    if (sKeysetDriven(sStmt) && sStmt->mKeyset != nullptr) {
      ulnKeysetSetFullFilled(sStmt->mKeyset, 1);
    } else {
      sSetReturn(aFnContext, SQL_NO_DATA);
    }
  }
  return 0;
}

// Repeats round trips until aNeeded rows have arrived, the server has no more, a fetch error is
// held, or an answer is empty. Example: needing 100 rows at 40 per request stops after the third
// round, with 120 arrived.
acp_sint32_t ulnFetchMoreFromServer(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aNeeded,
                                    acp_uint32_t aPerRequest) {
  if (aNeeded == 0) {
    return 0;
  }
  ulnStmt* sStmt = sStmtOf(aFnContext);
  // The caller's return code is kept so that this internal fetching neither erases an earlier
  // warning nor leaks its own SQL_NO_DATA.
  const SQLRETURN sBefore = aFnContext->mSqlReturn;
  acp_uint64_t sArrived = 0;
  for (;;) {
    // Cleared each round, so a SQL_NO_DATA seen next comes from this round only.
    sSetReturn(aFnContext, SQL_SUCCESS);
    if (ulnFetchOperationSet(aFnContext, aPtContext, static_cast<acp_sint32_t>(aPerRequest)) != 0) {
      return -1;
    }
    sArrived += sStmt->mRowsReceived;
    if (aFnContext->mSqlReturn == SQL_NO_DATA) {
      // Reaching the end after some rows came back is not an empty fetch, so the caller's code
      // returns; with no rows at all, SQL_NO_DATA stays for the caller to see.
      if (sArrived > 0) {
        sSetReturn(aFnContext, sBefore);
      }
      return 0;
    }
    // A plain success gives way to the earlier code, while SQL_SUCCESS_WITH_INFO from this round
    // is kept.
    if (aFnContext->mSqlReturn == SQL_SUCCESS) {
      sSetReturn(aFnContext, sBefore);
    }
    if (ulnCacheGetPendingError(sStmt->mCache) != nullptr || sArrived >= aNeeded) {
      return 0;
    }
    if (sStmt->mRowsReceived == 0) {
      // A keyset that just became complete: nothing more will come.
      return 0;
    }
  }
}

// Reads the rest of the result into the cache, 65535 rows per request, so that the last row's
// position becomes known.
acp_sint32_t ulnFetchAllFromServer(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (ulnCacheGetResultSetSize(sStmt->mCache) != ULN_CACHE_UNKNOWN_RESULT_SET_SIZE) {
    return 0;  // the end was seen: the server holds nothing more
  }
  acp_uint64_t sCounted = 0;
  // The rows counted across rounds are capped at 2147483646, so the loop is bounded even if the
  // end marker never comes.
  while (sCounted <= 2147483646ULL) {
    const SQLRETURN sBefore = aFnContext->mSqlReturn;
    const acp_uint32_t sHad = ulnCacheGetRowCount(sStmt->mCache);
    if (ulnFetchMoreFromServer(aFnContext, aPtContext, 65535, 65535) != 0) {
      return -1;
    }
    const acp_uint32_t sHave = ulnCacheGetRowCount(sStmt->mCache);
    // Only growth counts; a cache that slid its window and now holds fewer rows adds 0.
    sCounted += sHave >= sHad ? sHave - sHad : 0;
    if (aFnContext->mSqlReturn == SQL_NO_DATA) {
      return 0;
    }
    if (ulnCacheGetResultSetSize(sStmt->mCache) != ULN_CACHE_UNKNOWN_RESULT_SET_SIZE ||
        ulnCacheGetPendingError(sStmt->mCache) != nullptr) {
      (void)sBefore;
      return 0;
    }
  }
  return 0;
}

// An error the server sent in the middle of a fetch is held in the cache owner's cache; it is
// copied and cleared before it is posted, so it is reported only once, against aRowNumber.
acp_sint32_t ulnFetchPostPendingError(ulnFnContext* aFnContext, ulnStmt* aStmt, ulnStmt* aCacheOwner,
                                      acp_sint32_t aRowNumber) {
  (void)aStmt;
  ulnCache* sCache = aCacheOwner->mCache;
  aci_client_error_mgr_t* sPending = sCache != nullptr ? ulnCacheGetPendingError(sCache) : nullptr;
  if (sPending == nullptr) {
    return 0;
  }
  aci_client_error_mgr_t sErrorMgr = *sPending;
  ulnCacheClearPendingError(sCache);
  return ulnErrorAddDiagRec(aFnContext, &sErrorMgr, aRowNumber, SQL_COLUMN_NUMBER_UNKNOWN);
}

// ---------------------------------------------------------------------------
// Filling a rowset

acp_sint32_t ulnFetchFromCache(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                               acp_uint32_t* aRowCount) {
  *aRowCount = 0;
  // Fills the rowset starting at the cursor position from the cache, asking the server for rows
  // the cache lacks; *aRowCount counts the rows copied.
  ulnCursor* sCursor = &aStmt->mCursor;
  ulnCache* sCache = aStmt->mCache;
  const acp_uint32_t sSize = ulnCursorGetSize(sCursor);
  const acp_sint64_t sFirst = sCursor->mPosition;
  // A zero-size rowset, a position before the start, or a missing cache gives zero rows without
  // error.
  if (sSize == 0 || sFirst < 0 || sCache == nullptr) {
    return 0;
  }
  acp_uint32_t i = 0;
  // The loop stops at the result-set size the cache knows, so rows past the end are never
  // requested.
  for (; i < sSize && sFirst + i <= ulnCacheGetResultSetSize(sCache); i++) {
    ulnCacheRow* sRow = ulnCacheGetCachedRow(sCache, sFirst + i);
    if (sRow == nullptr) {
      const acp_uint32_t sBlock = ulnCacheCalcBlockSizeOfOneFetch(sCache, sCursor);
      const acp_uint32_t sPrefetch = ulnCacheCalcPrefetchRowSize(sCache, sCursor);
      // A forward-only cursor keeps no row it has passed: the cache window slides before new rows
      // are fetched.
      if (sCursor->mCursorType == SQL_CURSOR_FORWARD_ONLY && ulnCacheGetRowCount(sCache) > 0) {
        // The rows leave the window: so do their locators, except those
        // handed to the application.
        if (ulnCacheCloseLobInCurrentContents(aFnContext, aPtContext, sCache) != 0) {
          return -1;
        }
        if (ulnCacheSlideWindow(sCache) != 0) {
          return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnFetchFromCache");
        }
        (void)ulnLobCacheReInitialize(static_cast<ulnLobCache*>(aStmt->mLobCache));
      }
      // The cache decides how many rows to request; a negative answer is treated as an internal
      // error, and large answers are capped at 0x7FFFFFFF.
      const acp_sint64_t sToGet = ulnCacheCalcNumberOfRowsToGet(sCache, sCursor, sBlock);
      if (sToGet < 0) {
        return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "Number of rows to get is subzero.");
      }
      const acp_uint32_t sToGet32 = sToGet > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<acp_uint32_t>(sToGet);
      const SQLRETURN sBefore = aFnContext->mSqlReturn;
      // With no prefetch size the per-request count is 0.
      if (ulnFetchMoreFromServer(aFnContext, aPtContext, sToGet32, sPrefetch != 0 ? sToGet32 : 0) != 0) {
        return -1;
      }
      if (aFnContext->mSqlReturn == SQL_NO_DATA) {
        // Rows copied before stay; the caller decides what the call answers.
        sSetReturn(aFnContext, sBefore);
      }
      // A row still missing after the server answered means the result ended; the rowset is then
      // shorter than its size.
      sRow = ulnCacheGetCachedRow(sCache, sFirst + i);
      if (sRow == nullptr) {
        break;
      }
    }
    // Row numbers passed on are 1-based within the rowset: the third row copied is 3.
    if (ulnCacheRowCopyToUserBuffer(aFnContext, aPtContext, sRow, sCache, aStmt, i + 1) != 0) {
      return -1;
    }
    aStmt->mLastRowPosition = sFirst + i;
  }
  *aRowCount = i;
  // A held fetch error is posted against the row after the last one copied: after 3 rows, row 4.
  if (ulnFetchPostPendingError(aFnContext, aStmt, aStmt, static_cast<acp_sint32_t>(i + 1)) != 0) {
    return -1;
  }
  return 0;
}

// Grows the keyset with keys from cached rows up to position aTarget, or to the end when aTarget
// is -1. A target the keyset already covers needs no work.
acp_sint32_t ulnFetchFromCacheForKeyset(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                        acp_sint64_t aTarget) {
  ulnKeyset* sKeyset = aStmt->mKeyset;
  ulnCache* sCache = aStmt->mCache;
  const acp_sint64_t sKnown = ulnKeysetGetKeyCount(sKeyset);
  if (aTarget != -1 && aTarget <= sKnown) {
    return 0;
  }
  acp_sint64_t sAdded = 0;
  for (acp_sint64_t b = sKnown + 1; b <= ulnCacheGetResultSetSize(sCache) && (aTarget == -1 || b <= aTarget); b++) {
    ulnCacheRow* sRow = ulnCacheGetCachedRow(sCache, b);
    if (sRow == nullptr) {
      // A complete keyset means the server has no further keys to send.
      if (ulnKeysetIsFullFilled(sKeyset) == ACP_TRUE) {
        break;
      }
      const SQLRETURN sBefore = aFnContext->mSqlReturn;
      // Requests rows with a count of 0; a plain success gives way to the caller's code, as in
      // ulnFetchMoreFromServer.
      if (ulnFetchOperationSet(aFnContext, aPtContext, 0) != 0) {
        return -1;
      }
      if (aFnContext->mSqlReturn == SQL_SUCCESS) {
        sSetReturn(aFnContext, sBefore);
      }
      sRow = ulnCacheGetCachedRow(sCache, b);
      // The server answered but the position is still missing, so the keyset holds every key.
      if (sRow == nullptr) {
        ulnKeysetSetFullFilled(sKeyset, 1);
        break;
      }
    }
    // Each keyset query row carries an 8-byte key; a shorter row is a protocol error.
    if (sRow->mRow == nullptr || sRow->mRowLength < 8) {
      return ulnError(aFnContext, ulnErrorCode_InvalidProtocol, "ulnFetchFromCacheForKeyset");
    }
    const acp_uint64_t sValue = cmbGetU64(sRow->mRow);
    acp_uint8_t sKey[8];
    std::memcpy(sKey, &sValue, 8);
    if (ulnKeysetAddNewKey(sKeyset, sKey) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnFetchFromCacheForKeyset");
    }
    sAdded++;
  }
  // The keyset is also complete once it holds as many keys as the known result-set size.
  if (ulnCacheGetResultSetSize(sCache) != ULN_CACHE_UNKNOWN_RESULT_SET_SIZE &&
      ulnKeysetGetKeyCount(sKeyset) >= ulnCacheGetResultSetSize(sCache)) {
    ulnKeysetSetFullFilled(sKeyset, 1);
  }
  if (ulnFetchPostPendingError(aFnContext, aStmt, aStmt, static_cast<acp_sint32_t>(sAdded + 1)) != 0) {
    return -1;
  }
  // A pass that added no key marks the keyset complete, so later calls do not ask the server
  // again.
  if (sAdded == 0) {
    ulnKeysetSetFullFilled(sKeyset, 1);
  }
  return 0;
}

namespace {

// Moves the child's diagnostics to the statement when it did not simply
// succeed.
void sTakeChildDiagnostics(ulnFnContext* aFnContext, ulnStmt* aStmt, ulnFnContext* aChildContext) {
  // Plain success and SQL_NO_DATA leave no diagnostics to move. An error from the child always
  // becomes the call's result, while a warning replaces only a plain success, so an earlier
  // warning or error on the statement stays.
  const SQLRETURN sRc = aChildContext->mSqlReturn;
  if (sRc == SQL_SUCCESS || sRc == SQL_NO_DATA) {
    return;
  }
  (void)ulnDiagRecMoveAll(&aStmt->mObj, &aStmt->mChildStmt->mObj);
  if (sRc == SQL_ERROR || aFnContext->mSqlReturn == SQL_SUCCESS) {
    sSetReturn(aFnContext, sRc);
  }
}

}  // namespace

// A bound bookmark column must match the statement's bookmark kind: a variable bookmark bound as
// SQL_C_BOOKMARK, or a fixed one bound as SQL_C_VARBOOKMARK, is an error. With no bound column
// there is nothing to check.
acp_sint32_t ulnFetchCheckBookmarkType(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  ulnDescRec* sBookmark = ulnDescGetDescRec(ulnStmtGetArd(aStmt), 0);
  if (sBookmark == nullptr) {
    return 0;
  }
  const bool sVariable = ulnStmtGetAttrUseBookMarks(aStmt) == SQL_UB_VARIABLE;
  const acp_uint32_t sCTYPE = sBookmark->mMeta.mCTYPE;
  if ((sVariable && sCTYPE == ulnTypeMap_SQLC_CTYPE(SQL_C_BOOKMARK)) ||
      (!sVariable && sCTYPE == ulnTypeMap_SQLC_CTYPE(SQL_C_VARBOOKMARK))) {
    return ulnError(aFnContext, ulnErrorCode_RestrictedDataTypeBookmark);
  }
  return 0;
}

// Reads row aRow's bookmark from the application's column-0 buffer: 8 bytes for variable
// bookmarks, 4 otherwise. The stride is the row-wise bind size, else the octet length, else the
// width. Example: column-wise binding, octet length 0, fixed bookmarks: row 3 is read 12 bytes
// after the buffer plus the bind offset.
acp_sint64_t ulnFetchGetBookmarkOfRow(ulnStmt* aStmt, acp_uint32_t aRow) {
  ulnDescRec* sDescRecArd = ulnDescGetDescRec(ulnStmtGetArd(aStmt), 0);
  ULN_ASSERT(sDescRecArd != nullptr);
  const bool sVariable = ulnStmtGetAttrUseBookMarks(aStmt) == SQL_UB_VARIABLE;
  const acp_uint32_t sWidth = sVariable ? 8 : 4;
  const acp_uint32_t sBindType = ulnStmtGetAttrRowBindType(aStmt);
  // A bookmark column bound without a buffer length still holds one
  // bookmark per row.
  const acp_sint64_t sStride = sBindType != 0                           ? sBindType
                               : sDescRecArd->mMeta.mOctetLength > 0 ? sDescRecArd->mMeta.mOctetLength
                                                                     : sWidth;
  const acp_uint8_t* sAt = static_cast<const acp_uint8_t*>(sDescRecArd->mDataPtr) +
                           ulnStmtGetRowBindOffsetValue(aStmt) + static_cast<acp_sint64_t>(aRow) * sStride;
  if (sVariable) {
    acp_sint64_t sValue = 0;
    // memcpy reads the value whatever the buffer's alignment.
    std::memcpy(&sValue, sAt, 8);
    return sValue;
  }
  acp_sint32_t sValue = 0;
  std::memcpy(&sValue, sAt, 4);
  return sValue;
}

// Re-reads rows by key through the child statement: each key is bound as a BIGINT input parameter,
// a select for aCount keys is built, prepared and executed, and every row is read into the child's
// cache.
acp_sint32_t ulnFetchFromServerForSensitive(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                            acp_sint64_t aFirst, acp_uint32_t aCount, acp_uint32_t aMode) {
  ulnStmt* sChild = aStmt->mChildStmt;
  ulnFnContext sChildContext;
  ulnInitializeFnContext(&sChildContext, ULN_FID_EXECUTE, ulnObjectOf(sChild), ULN_OBJ_TYPE_STMT);
  ulnSetPosRestoreChild(sChild);
  // The child's earlier cursor and parameters must go first, since the parameters bound below
  // replace them one for one.
  acp_sint32_t sResult = ulnCursorClose(&sChildContext, &sChild->mCursor);
  // Positioned and bulk operations leave their own parameters, and the
  // progress of their array execution, on the child.
  if (sResult == 0) {
    sResult = ulnFreeStmtResetParams(&sChildContext, sChild);
    ulnCancelNeedDataParam(sChild);
  }
  for (acp_uint32_t i = 0; sResult == 0 && i < aCount; i++) {
    acp_uint8_t* sKey = nullptr;
    // By bookmark, row i's key comes from the application's bookmark buffer, and an unknown
    // bookmark fails the call; by cursor, the key is the one at keyset position aFirst + i.
    if (aMode == ULN_STMT_FETCHMODE_BOOKMARK) {
      sKey = ulnKeysetGetKeyValue(aStmt->mKeyset, ulnFetchGetBookmarkOfRow(aStmt, i));
      if (sKey == nullptr) {
        (void)ulnError(aFnContext, ulnErrorCode_InvalidBookmarkValue);
        sResult = -1;
        break;
      }
    } else {
      sKey = ulnKeysetGetKeyValue(aStmt->mKeyset, aFirst + i);
    }
    // Parameters are numbered from 1, each an 8-byte key read from the keyset's memory.
    sResult = ulnBindParamBody(&sChildContext, static_cast<acp_uint16_t>(i + 1), nullptr, SQL_PARAM_INPUT,
                               SQL_C_SBIGINT, SQL_BIGINT, 0, 0, sKey, 8, nullptr);
  }
  if (sResult == 0) {
    (void)ulnBindAdjustStmtInfo(sChild);
    // The select is built for exactly aCount keys; its text is left in the statement's rowset
    // query fields used below.
    sResult = ulnPrepBuildSelectForRowset(aFnContext, aCount);
  }
  if (sResult == 0) {
    // By bookmarks the rows land at their keyset positions from 1 on.
    sChild->mFetchMode = aMode;
    sChild->mChildFirstKeyPosition = aMode == ULN_STMT_FETCHMODE_BOOKMARK ? 1 : aFirst;
    sResult = ulnPrepareCore(&sChildContext, aPtContext, aStmt->mQstrForRowset,
                             static_cast<acp_sint32_t>(aStmt->mQstrForRowsetLen), 0);
  }
  if (sResult == 0) {
    // The prepare request is sent and answered before the execute.
    sResult = ulnFlushAndReadProtocol(&sChildContext, aPtContext, sTimeout(aStmt));
  }
  if (sResult == 0) {
    sResult = ulnExecuteRun(&sChildContext, aPtContext);
  }
  // An execute that found no rows leaves the child's cursor closed and its cache untouched.
  if (sResult == 0 && sChildContext.mSqlReturn != SQL_NO_DATA) {
    ulnCursorOpen(&sChild->mCursor);
    sResult = ulnFetchAllFromServer(&sChildContext, aPtContext);
  }
  sTakeChildDiagnostics(aFnContext, aStmt, &sChildContext);
  // Any failure marks the child's cache invalid, so the next fetch re-reads the rows; when nothing
  // has been posted yet, a protocol error is added so the call fails with a diagnostic.
  if (sResult != 0 || sChildContext.mSqlReturn == SQL_ERROR) {
    if (sChild->mCache != nullptr) {
      sChild->mCache->mInvalidated = 1;
    }
    if (SQL_SUCCEEDED(aFnContext->mSqlReturn) == ACP_TRUE) {
      (void)ulnError(aFnContext, ulnErrorCode_InvalidProtocol, "ulnFetchFromServerForSensitive");
    }
    return -1;
  }
  return 0;
}

// Fills the rowset of a keyset-driven statement from the child's cache, where rows sit at their
// keyset positions; the block is re-read when the cache is invalid or any row from p to p + size -
// 1 is missing.
acp_sint32_t ulnFetchFromCacheForSensitive(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                           acp_uint32_t* aRowCount) {
  *aRowCount = 0;
  ulnCursor* sCursor = &aStmt->mCursor;
  const acp_sint64_t p = sCursor->mPosition;
  const acp_uint32_t sSize = ulnCursorGetSize(sCursor);
  ulnStmt* sChild = aStmt->mChildStmt;
  if (p < 0 || sSize == 0 || sChild == nullptr || sChild->mCache == nullptr) {
    return 0;
  }
  ulnKeyset* sKeyset = aStmt->mKeyset;
  // sK is the key count only once the keyset is complete; until then it holds the unknown-size
  // value.
  acp_sint64_t sK = ulnKeysetIsFullFilled(sKeyset) == ACP_TRUE ? ulnKeysetGetKeyCount(sKeyset)
                                                              : ULN_CACHE_UNKNOWN_RESULT_SET_SIZE;
  ulnCache* sChildCache = sChild->mCache;
  if (sChildCache->mInvalidated != 0 || ulnCacheCheckRowsCached(sChildCache, p, p + sSize - 1) == ACP_FALSE) {
    const acp_uint32_t sBlock = ulnCacheCalcBlockSizeOfOneFetch(aStmt->mCache, sCursor);
    // Reading forward, the block starts at the rowset; otherwise it ends with the rowset and
    // starts no earlier than 1. Example: p 50, size 10, block 30 gives positions 30 to 59.
    acp_sint64_t sFirst = sCursor->mDirection == 1 ? p : p + sSize - sBlock;
    if (sFirst < 1) {
      sFirst = 1;
    }
    acp_sint64_t sLast = sFirst + sBlock - 1;
    // Returns with no rows when sK lies before the block's first position.
    if (sK < sFirst) {
      return 0;
    }
    // Keys up to the block's end must exist before their rows can be asked for; the count is taken
    // again afterwards.
    if (ulnKeysetIsFullFilled(sKeyset) == ACP_FALSE) {
      if (ulnFetchFromCacheForKeyset(aFnContext, aPtContext, aStmt, sLast) != 0) {
        return -1;
      }
      sK = ulnKeysetGetKeyCount(sKeyset);
    }
    if (sLast > ulnKeysetGetKeyCount(sKeyset)) {
      sLast = ulnKeysetGetKeyCount(sKeyset);
    }
    if (sLast < sFirst) {
      return 0;
    }
    // The child fetches with the statement's prefetch settings.
    sChild->mAttrPrefetchRows = aStmt->mAttrPrefetchRows;
    sChild->mAttrPrefetchBlocks = aStmt->mAttrPrefetchBlocks;
    sChild->mAttrPrefetchMemory = aStmt->mAttrPrefetchMemory;
    if (ulnFetchFromServerForSensitive(aFnContext, aPtContext, aStmt, sFirst,
                                       static_cast<acp_uint32_t>(sLast - sFirst + 1),
                                       ULN_STMT_FETCHMODE_CURSOR) != 0) {
      return -1;
    }
  }
  bool sHole = false;
  acp_uint32_t i = 0;
  for (; i < sSize && p + i <= sK && p + i <= ulnKeysetGetKeyCount(sKeyset); i++) {
    ulnCacheRow* sRow = ulnCacheGetCachedRow(sChildCache, p + i);
    // A key whose row did not come back, for example a row since deleted, is reported as
    // SQL_ROW_DELETED; the rowset keeps its place and copying goes on.
    if (sRow == nullptr || sRow->mRow == nullptr) {
      sHole = true;
      ulnStmtSetAttrRowStatusValue(aStmt, i, SQL_ROW_DELETED);
      continue;
    }
    // The row is converted through the child, whose cache it came from.
    if (ulnCacheRowCopyToUserBuffer(aFnContext, aPtContext, sRow, sChildCache, sChild, i + 1) != 0) {
      return -1;
    }
    aStmt->mLastRowPosition = p + i;
  }
  *aRowCount = i;
  // Errors held by the child's cache are posted on this call.
  if (ulnFetchPostPendingError(aFnContext, aStmt, sChild, static_cast<acp_sint32_t>(i + 1)) != 0) {
    return -1;
  }
  ulnFetchPostHoleWarning(aFnContext, aStmt, sHole ? ACP_TRUE : ACP_FALSE);
  return 0;
}

// Warns that a row in the rowset is missing, but only when the application gave no row-status
// array; with an array, SQL_ROW_DELETED already tells it.
void ulnFetchPostHoleWarning(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_bool_t aHole) {
  if (aHole == ACP_FALSE || ulnStmtGetAttrRowStatusPtr(aStmt) != nullptr) {
    return;
  }
  // A warning: the rows around the hole are delivered. Its SQLSTATE class
  // (24) would make the call an error by the general rule.
  const SQLRETURN sBefore = aFnContext->mSqlReturn;
  (void)ulnError(aFnContext, ulnErrorCode_HoleDetected);
  // An error already in place stays the call's result.
  if (sBefore != SQL_ERROR) {
    sSetReturn(aFnContext, SQL_SUCCESS_WITH_INFO);
  }
}

// Checks the bookmark binding, ends any partial SQLGetData column, makes sure enough rows or keys
// are known for the orientation, moves the cursor, then copies the rowset; *aRowCount gets the
// rows delivered.
acp_sint32_t ulnFetchCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_sint16_t aOrientation,
                          acp_sint64_t aOffset, acp_uint32_t* aRowCount) {
  *aRowCount = 0;
  ulnStmt* sStmt = sStmtOf(aFnContext);
  ulnCursor* sCursor = &sStmt->mCursor;
  ulnDescRec* sBookmark = ulnDescGetDescRec(ulnStmtGetArd(sStmt), 0);
  if (sBookmark != nullptr) {
    // A bound bookmark column while bookmarks are off is an invalid descriptor index.
    if (ulnStmtGetAttrUseBookMarks(sStmt) == SQL_UB_OFF) {
      return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, 0);
    }
    if (ulnFetchCheckBookmarkType(aFnContext, sStmt) != 0) {
      return -1;
    }
  }
  // A column left part-read by SQLGetData is reset, since the rows are about to change.
  if (sStmt->mGetDataColumn != ULN_GD_COLUMN_NONE) {
    if (ulnGDInitColumn(aFnContext, static_cast<acp_uint16_t>(sStmt->mGetDataColumn)) != 0) {
      return -1;
    }
    sStmt->mGetDataColumn = ULN_GD_COLUMN_NONE;
  }
  // -1 until a row is copied, so a rowset with no rows leaves no last position.
  sStmt->mLastRowPosition = -1;
  const bool sKeyset = sKeysetDriven(sStmt) && sStmt->mKeyset != nullptr;
  // Fetching the last rows, or from the end, needs the result size: a keyset is built to the end
  // and the size set to its key count, otherwise every row is read. The caller's code comes back
  // afterwards, because reaching the end on the way is not this call's outcome.
  if (aOrientation == SQL_FETCH_LAST || (aOrientation == SQL_FETCH_ABSOLUTE && aOffset < 0)) {
    const SQLRETURN sBefore = aFnContext->mSqlReturn;
    if (sKeyset) {
      if (ulnFetchFromCacheForKeyset(aFnContext, aPtContext, sStmt, -1) != 0) {
        return -1;
      }
      ulnCacheSetResultSetSize(sStmt->mCache, ulnKeysetGetKeyCount(sStmt->mKeyset));
    } else if (ulnFetchAllFromServer(aFnContext, aPtContext) != 0) {
      return -1;
    }
    sSetReturn(aFnContext, sBefore);
  } else if (sKeyset && aOrientation == SQL_FETCH_ABSOLUTE && aOffset > 0) {
    const SQLRETURN sBefore = aFnContext->mSqlReturn;
    if (ulnFetchFromCacheForKeyset(aFnContext, aPtContext, sStmt, aOffset) != 0) {
      return -1;
    }
    if (ulnKeysetIsFullFilled(sStmt->mKeyset) == ACP_TRUE) {
      ulnCacheSetResultSetSize(sStmt->mCache, ulnKeysetGetKeyCount(sStmt->mKeyset));
    }
    sSetReturn(aFnContext, sBefore);
  }
  switch (aOrientation) {
    case SQL_FETCH_NEXT:
      ulnCursorMoveNext(aFnContext, sCursor);
      break;
    case SQL_FETCH_FIRST:
      ulnCursorMoveFirst(aFnContext, sCursor);
      break;
    case SQL_FETCH_LAST:
      ulnCursorMoveLast(aFnContext, sCursor);
      break;
    case SQL_FETCH_PRIOR:
      ulnCursorMovePrior(aFnContext, sCursor);
      break;
    case SQL_FETCH_ABSOLUTE:
      ulnCursorMoveAbsolute(aFnContext, sCursor, aOffset);
      break;
    case SQL_FETCH_RELATIVE:
      ulnCursorMoveRelative(aFnContext, sCursor, aOffset);
      break;
    case SQL_FETCH_BOOKMARK:
      ulnCursorMoveByBookmark(aFnContext, sCursor, aOffset);
      break;
    // Orientations outside the seven handled fail here, before any rows are copied.
    default:
      return ulnError(aFnContext, ulnErrorCode_FetchTypeOutOfRange);
  }
  sStmt->mPreviousRowsetSize = 0;
  ulnStmtSetRowsFetchedValue(sStmt, 0);
  acp_uint32_t sRows = 0;
  if (sKeyset) {
    if (ulnFetchFromCacheForSensitive(aFnContext, aPtContext, sStmt, &sRows) != 0) {
      *aRowCount = sRows;
      return -1;
    }
    if (ulnKeysetIsFullFilled(sStmt->mKeyset) == ACP_TRUE) {
      ulnCacheSetResultSetSize(sStmt->mCache, ulnKeysetGetKeyCount(sStmt->mKeyset));
    }
  } else if (ulnFetchFromCache(aFnContext, aPtContext, sStmt, &sRows) != 0) {
    *aRowCount = sRows;  // rows delivered before a held fetch error stay
    return -1;
  }
  // No row delivered makes the whole call SQL_NO_DATA.
  if (sRows == 0) {
    sSetReturn(aFnContext, SQL_NO_DATA);
  }
  // Later positioned operations start on the rowset's first row, and know which function fetched
  // it.
  sCursor->mRowInRowset = 1;
  sStmt->mLastFetchFuncID = aFnContext->mFuncID;
  *aRowCount = sRows;
  return 0;
}

// ---------------------------------------------------------------------------
// The calls

namespace {

// Shared body of the three fetch calls: handle and entry checks, optional scroll checks, the fetch
// itself, row-status fill, tracing and exit.
SQLRETURN sFetchCall(ulnStmt* aStmt, acp_uint32_t aFuncID, acp_sint16_t aOrientation, acp_sint64_t aOffset,
                     acp_uint32_t* aRowCount, acp_uint16_t* aRowStatus, bool aScrollChecks) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnStmt* sStmt = ulnStmtGetCurrent(aStmt);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, aFuncID, ulnObjectOf(sStmt), ULN_OBJ_TYPE_STMT);
  // When entry fails, the return code it set is the call's answer.
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  acp_uint16_t* sSavedStatus = nullptr;
  const bool sExtended = aFuncID == ULN_FID_EXTENDEDFETCH;
  // Extended fetch uses its own status array for this call only and puts the statement's array
  // back at the end; its row count starts at 0.
  if (sExtended) {
    sSavedStatus = ulnStmtGetAttrRowStatusPtr(sStmt);
    ulnStmtSetAttrRowStatusPtr(sStmt, aRowStatus);
    if (aRowCount != nullptr) {
      *aRowCount = 0;
    }
  }
  acp_sint32_t sResult = 0;
  // Only ulnFetchScroll checks orientations here: a forward-only or non-scrollable cursor accepts
  // only SQL_FETCH_NEXT, and a bookmark fetch needs bookmarks on and a bookmark value above 0.
  if (aScrollChecks) {
    if (sStmt->mCursor.mCursorType == SQL_CURSOR_FORWARD_ONLY ||
        sStmt->mCursor.mScrollable == SQL_NONSCROLLABLE) {
      if (aOrientation != SQL_FETCH_NEXT) {
        sResult = ulnError(&sFnContext, ulnErrorCode_FetchTypeOutOfRange);
      }
    } else if (aOrientation == SQL_FETCH_BOOKMARK) {
      if (ulnStmtGetAttrUseBookMarks(sStmt) == SQL_UB_OFF) {
        sResult = ulnError(&sFnContext, ulnErrorCode_FetchTypeOutOfRange);
      } else if (ulnStmtGetAttrFetchBookmarkVal(sStmt) <= 0) {
        sResult = ulnError(&sFnContext, ulnErrorCode_InvalidBookmarkValue);
      }
    }
  }
  ulnPtContext* sPt = &sStmt->mParentDbc->mPtContext;
  acp_uint32_t sRows = 0;
  if (sResult == 0) {
    (void)ulnInitializeProtocolContext(&sFnContext, sPt);
    ulnStmtSetRowsFetchedValue(sStmt, 0);
    sResult = ulnFetchCore(&sFnContext, sPt, aOrientation, aOffset, &sRows);
    // Rows fetched are recorded even when the fetch failed part way, matching what reached the
    // buffers.
    ulnStmtSetRowsFetchedValue(sStmt, sRows);
    const acp_uint32_t sSize = ulnCursorGetSize(&sStmt->mCursor);
    // Status entries past the delivered rows become SQL_ROW_NOROW: 7 rows in a rowset of 10 mark
    // entries 7 to 9.
    if (sRows < sSize) {
      ulnStmtInitRowStatusArrayValue(sStmt, sRows, sSize - sRows, SQL_ROW_NOROW);
    }
    (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  }
  if (sExtended) {
    if (aRowCount != nullptr) {
      *aRowCount = sRows;
    }
    ulnStmtSetAttrRowStatusPtr(sStmt, sSavedStatus);
  }
  // Success or SQL_NO_DATA, with no failure returned, is logged at the high level; anything else
  // is logged at the low level as a failure.
  const bool sOk = sResult == 0 && (SQL_SUCCEEDED(sFnContext.mSqlReturn) == ACP_TRUE ||
                                    sFnContext.mSqlReturn == SQL_NO_DATA);
  const acp_char_t* sName = aFuncID == ULN_FID_FETCH ? "ulnFetch"
                            : sExtended                ? "ulnExtendedFetch"
                                                       : "ulnFetchScroll";
  if (aFuncID == ULN_FID_FETCH) {
    ULN_TRACE_LOG(&sFnContext, sOk ? ULN_TRACE_LOG_HIGH : ULN_TRACE_LOG_LOW, nullptr, 0,
                  sOk ? "%-18s| %d" : "%-18s| fail", sName, sFnContext.mSqlReturn);
  } else if (sExtended) {
    // The extended call's orientation came in unsigned, so it is printed as such.
    ULN_TRACE_LOG(&sFnContext, sOk ? ULN_TRACE_LOG_HIGH : ULN_TRACE_LOG_LOW, nullptr, 0,
                  sOk ? "%-18s| [orient: %u] %d" : "%-18s| [orient: %u] fail", sName,
                  static_cast<acp_uint32_t>(static_cast<acp_uint16_t>(aOrientation)), sFnContext.mSqlReturn);
  } else {
    ULN_TRACE_LOG(&sFnContext, sOk ? ULN_TRACE_LOG_HIGH : ULN_TRACE_LOG_LOW, nullptr, 0,
                  sOk ? "%-18s| [orient: %d] %d" : "%-18s| [orient: %d] fail", sName,
                  static_cast<acp_sint32_t>(aOrientation), sFnContext.mSqlReturn);
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

}  // namespace

// Always fetches the next rowset with no scroll checks.
SQLRETURN ulnFetch(ulnStmt* aStmt) {
  return sFetchCall(aStmt, ULN_FID_FETCH, SQL_FETCH_NEXT, 0, nullptr, nullptr, false);
}

// The only entry that checks the orientation against the cursor type before fetching.
SQLRETURN ulnFetchScroll(ulnStmt* aStmt, acp_sint16_t aOrientation, acp_sint32_t aOffset) {
  return sFetchCall(aStmt, ULN_FID_FETCHSCROLL, aOrientation, aOffset, nullptr, nullptr, true);
}

SQLRETURN ulnExtendedFetch(ulnStmt* aStmt, acp_uint16_t aOrientation, acp_sint32_t aOffset, acp_uint32_t* aRowCount,
                           acp_uint16_t* aRowStatus) {
  // Fetches without the scroll checks, filling the caller's row count and status array.
  return sFetchCall(aStmt, ULN_FID_EXTENDEDFETCH, static_cast<acp_sint16_t>(aOrientation), aOffset, aRowCount,
                    aRowStatus, false);
}
