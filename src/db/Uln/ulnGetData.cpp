// SQLGetData: see ulnGetData.h.
#include "ulnGetData.h"

#include <cstring>

#include "ulnCache.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"
#include "ulnTypes.h"

#define ULN_SOURCE "src/ul/uln/ulnGetData"

namespace {

// A statement counts as keyset-driven only when the cursor type says so and a child exists; its
// rows are then read from the child's cache.
bool sKeysetDriven(ulnStmt* aStmt) {
  return aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN && aStmt->mChildStmt != nullptr;
}

ulnCache* sCacheOf(ulnStmt* aStmt) { return sKeysetDriven(aStmt) ? aStmt->mChildStmt->mCache : aStmt->mCache; }
ulnStmt* sCacheOwner(ulnStmt* aStmt) { return sKeysetDriven(aStmt) ? aStmt->mChildStmt : aStmt; }

// Example: with rowset start 11 and row 3 of the rowset (1-based), the current row is 13.
acp_sint64_t sCurrentRow(ulnStmt* aStmt) {
  return aStmt->mCursor.mPosition + aStmt->mCursor.mRowInRowset - 1;
}

acp_sint32_t sGetDataMain(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint16_t aColumn, acp_sint16_t aType,
                          void* aBuffer, acp_sint32_t aLength, acp_sint32_t* aIndicator) {
  const acp_uint32_t sUse = ulnStmtGetAttrUseBookMarks(aStmt);
  // Column 0 is the bookmark. It needs bookmarks on, and its type must be default, ARD type or a
  // bookmark type. With SQL_UB_VARIABLE only SQL_C_VARBOOKMARK passes; otherwise it is refused, so
  // SQL_UB_VARIABLE with SQL_C_BOOKMARK gives DataTypeOutOfRange.
  if (aColumn == 0) {
    if (sUse == SQL_UB_OFF) {
      return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, 0);
    }
    const bool sTypeOk = aType == SQL_C_DEFAULT || aType == SQL_ARD_TYPE || aType == SQL_C_BOOKMARK ||
                         aType == SQL_C_VARBOOKMARK;
    const bool sKindOk = sUse == SQL_UB_VARIABLE ? aType == SQL_C_VARBOOKMARK : aType != SQL_C_VARBOOKMARK;
    if (!sTypeOk || !sKindOk) {
      return ulnError(aFnContext, ulnErrorCode_DataTypeOutOfRange);
    }
  } else if (aColumn > ulnStmtGetColumnCount(aStmt)) {
    return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(aColumn));
  }
  // A negative position means the cursor is before the start or after the end of the result set.
  if (aStmt->mCursor.mPosition < 0) {
    return ulnError(aFnContext, ulnErrorCode_CursorAfterEndOrBeforeStart);
  }
  ulnCache* sCache = sCacheOf(aStmt);
  if (sCache == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGetDataMain : ulnCache was NULL");
  }
  if (sCache->mInvalidated != 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidCursorPosition);
  }
  const acp_sint64_t sPosition = sCurrentRow(aStmt);
  ulnCacheRow* sRow = ulnCacheGetCachedRow(sCache, sPosition);
  if (sRow == nullptr || sRow->mRow == nullptr) {
    // In a keyset-driven cursor a row can be absent (a hole), so this is reported as a
    // cursor-position error rather than an internal one.
    if (sKeysetDriven(aStmt)) {
      return ulnError(aFnContext, ulnErrorCode_InvalidCursorPosition);
    }
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGetDataMain : ulnRow was NULL");
  }
  // The row is decoded only when it differs from the last one decoded. Repeated calls on the same
  // row reuse the decoded columns, whose piece state carries across calls.
  if (sPosition != aStmt->mLastRowPosition) {
    if (ulnCacheDecodeRow(aFnContext, sCache, sCacheOwner(aStmt), sRow) != 0) {
      return -1;
    }
    aStmt->mLastRowPosition = sPosition;
  }
  ulnColumn* sColumn = ulnCacheGetColumn(sCache, aColumn);
  if (sColumn == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGetDataMain : ulnColumn was NULL");
  }
  if (aColumn != 0 && ulnStmtGetIrdRec(aStmt, aColumn) == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGetDataMain : no IRD record");
  }
  acp_uint32_t sCTYPE = ULN_CTYPE_MAX;
  if (aType == SQL_ARD_TYPE) {
    ulnDescRec* sArdRec = ulnDescGetDescRec(ulnStmtGetArd(aStmt), aColumn);
    if (sArdRec == nullptr) {
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGetDataMain : no IRD record");
    }
    sCTYPE = sArdRec->mMeta.mCTYPE;
  } else {
    sCTYPE = ulnTypeMap_SQLC_CTYPE(aType);
  }
  // A C type at or above ULN_CTYPE_MAX is not supported.
  if (sCTYPE >= ULN_CTYPE_MAX) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAppBufferType, static_cast<acp_sint32_t>(aType));
  }
  const acp_sint32_t sInProgress = aStmt->mGetDataColumn;
  // If the column is not in progress but was the last one requested, all its pieces were already
  // delivered: the call returns SQL_NO_DATA with a 0 result. Otherwise a new column starts.
  if (sColumn->mGDPieceState != ULN_GD_ST_IN_PROGRESS) {
    if (sInProgress == static_cast<acp_sint32_t>(aColumn)) {
      aFnContext->mSqlReturn = SQL_NO_DATA;
      ulnDiagSetReturnCode(&aStmt->mObj.mDiagHeader, SQL_NO_DATA);
      return 0;
    }
    aStmt->mGetDataColumn = aColumn;
    sColumn->mGDPieceState = ULN_GD_ST_IN_PROGRESS;
  } else if (sInProgress != static_cast<acp_sint32_t>(aColumn)) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGetDataMain.");
  }
  ulnConvBuffer sBuffer;
  sBuffer.mCTYPE = sCTYPE;
  sBuffer.mBuffer = static_cast<acp_uint8_t*>(aBuffer);
  sBuffer.mBufferSize = aLength;
  sBuffer.mFileOptionPtr = nullptr;
  sBuffer.mStatus = 0;
  // The same pointer serves as both indicator and length.
  ulnIndLenPair sIndLen{aIndicator, aIndicator};
  ulnPtContext* sPt = &aStmt->mParentDbc->mPtContext;
  (void)ulnInitializeProtocolContext(aFnContext, sPt);
  (void)ulnConvert(aFnContext, &sBuffer, sColumn, 1, &sIndLen);
  (void)ulnFinalizeProtocolContext(aFnContext, sPt);
  if (sBuffer.mStatus == ULN_CONV_STATUS_FAILED) {
    return -1;
  }
  // For a LOB locator, the first 8 bytes of the buffer (0 if the buffer is null) are recorded in
  // the cache. The column's piece state is not reset.
  if (sCTYPE == ULN_CTYPE_BLOB_LOCATOR || sCTYPE == ULN_CTYPE_CLOB_LOCATOR) {
    acp_uint64_t sLocator = 0;
    if (aBuffer != nullptr) {
      std::memcpy(&sLocator, aBuffer, 8);
    }
    if (ulnCacheAddReadLobLocator(sCache, &sLocator) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGetDataMain.");
    }
  } else if (aFnContext->mSqlReturn == SQL_SUCCESS) {
    sColumn->mGDPieceState = ULN_GD_ST_FRESH;
  }
  return 0;
}

}  // namespace

SQLRETURN ulnGetData(ulnStmt* aStmt, acp_uint16_t aColumnNumber, acp_sint16_t aTargetType, void* aTargetValue,
                     acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  // The call works on the statement's current sub-statement.
  ulnStmt* sStmt = ulnStmtGetCurrent(aStmt);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_GETDATA, ulnObjectOf(sStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  const acp_sint32_t sResult = sGetDataMain(&sFnContext, sStmt, aColumnNumber, aTargetType, aTargetValue,
                                            aBufferLength, aStrLenOrInd);
  // The trace uses the low level with "fail" when the body failed or the call returned SQL_ERROR.
  const bool sOk = sResult == 0 && sFnContext.mSqlReturn != SQL_ERROR;
  ULN_TRACE_LOG(&sFnContext, sOk ? ULN_TRACE_LOG_HIGH : ULN_TRACE_LOG_LOW, nullptr, 0,
                sOk ? "%-18s| [%2u ctype: %3d buf: %p len: %3d]" : "%-18s| [%2u ctype: %3d buf: %p len: %3d] fail",
                "ulnGetData", static_cast<acp_uint32_t>(aColumnNumber), static_cast<acp_sint32_t>(aTargetType),
                aTargetValue, aBufferLength);
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

acp_sint32_t ulnGDInitColumn(ulnFnContext* aFnContext, acp_uint16_t aColumnNumber) {
  ulnStmt* sStmt = reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj);
  if (sStmt->mCursor.mPosition < 0) {
    return ulnError(aFnContext, ulnErrorCode_CursorAfterEndOrBeforeStart);
  }
  ulnCache* sCache = sCacheOf(sStmt);
  if (sCache == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGDInitColumn : ulnCache was NULL");
  }
  // For a keyset-driven cursor the current row may be a hole, so its absence is not checked.
  if (!sKeysetDriven(sStmt) && ulnCacheGetCachedRow(sCache, sCurrentRow(sStmt)) == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGDInitColumn : ulnRow was NULL");
  }
  ulnColumn* sColumn = ulnCacheGetColumn(sCache, aColumnNumber);
  if (sColumn == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGDInitColumn : ulnColumn was NULL");
  }
  // All four fields are reset, so the next SQLGetData on this column starts from its first piece.
  sColumn->mGDPieceState = ULN_GD_ST_FRESH;
  sColumn->mGDState = 0;
  sColumn->mDeliveredLen = 0;
  sColumn->mRemainTextLen = 0;
  return 0;
}
