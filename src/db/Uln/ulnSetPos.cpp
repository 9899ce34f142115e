// SQLSetPos: see ulnSetPos.h.
#include "ulnSetPos.h"

#include <cstring>

#include "ulnAllocHandle.h"
#include "ulnBind.h"
#include "ulnCache.h"
#include "ulnCommunication.h"
#include "ulnCursor.h"
#include "ulnDbc.h"
#include "ulnDescribe.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnExecute.h"
#include "ulnFetch.h"
#include "ulnGetData.h"
#include "ulnLock.h"
#include "ulnParamData.h"
#include "ulnPrepare.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnSetPos"

namespace {

// Upper bound for the child's prefetch row count when a refresh asks for more rows.
constexpr acp_uint32_t kAllRows = 2147483647;

// Only meaningful for a context whose handle is a statement.
ulnStmt* sStmtOf(ulnFnContext* aFnContext) { return reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj); }

// Keeps the context's return code and the handle's diagnostic header code equal.
void sSetReturn(ulnFnContext* aFnContext, SQLRETURN aRc) {
  aFnContext->mSqlReturn = aRc;
  ulnDiagSetReturnCode(&aFnContext->mHandle.mObj->mDiagHeader, aRc);
}

// Rounds up to a multiple of 8 and truncates to 32 bits: 13 gives 16, 16 stays 16, 0 stays 0.
acp_uint32_t sRoundUp8(acp_uint64_t aValue) { return static_cast<acp_uint32_t>((aValue + 7) & ~7ULL); }

// With row-wise binding the bind type is the row stride; with column-wise binding the stride is 4,
// one indicator. The bind offset is added to either. Bind type 40, row 3, offset 0 gives base +
// 120; bind type 0 gives base + 12.
acp_sint32_t* sIndicatorOf(ulnStmt* aStmt, acp_sint32_t* aBase, acp_uint32_t aRow) {
  const acp_uint32_t sBindType = ulnStmtGetAttrRowBindType(aStmt);
  return reinterpret_cast<acp_sint32_t*>(reinterpret_cast<acp_uint8_t*>(aBase) +
                                         ulnStmtGetRowBindOffsetValue(aStmt) +
                                         static_cast<acp_sint64_t>(aRow) * (sBindType != 0 ? sBindType : 4));
}

// Column-wise stride is the ARD octet length: octet length 20 and row 2 give the data pointer +
// 40.
const acp_uint8_t* sValueOf(ulnStmt* aStmt, ulnDescRec* aArdRec, acp_uint32_t aRow) {
  const acp_uint32_t sBindType = ulnStmtGetAttrRowBindType(aStmt);
  const acp_sint64_t sStride = sBindType != 0 ? sBindType : aArdRec->mMeta.mOctetLength;
  return static_cast<const acp_uint8_t*>(aArdRec->mDataPtr) + ulnStmtGetRowBindOffsetValue(aStmt) +
         static_cast<acp_sint64_t>(aRow) * sStride;
}

// The rows of aRowNumber: 0 the whole rowset, r the single row r.
ulnSetPosRows sRowsOf(ulnStmt* aStmt, acp_uint16_t aRowNumber) {
  if (aRowNumber == 0) {
    return {0, ulnSetPosGetRowsetSize(aStmt), ACP_TRUE};
  }
  return {static_cast<acp_uint32_t>(aRowNumber - 1), 1, ACP_TRUE};
}

// The rows of aRowNumber into *aRows and the processed ones into *aCount.
// False when the operation ends here, *aResult its outcome: 0 without a
// processed row (nothing is sent), -1 with HY024 for more than an array
// execution carries.
bool sStartRows(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint16_t aRowNumber, ulnSetPosRows* aRows,
                acp_uint32_t* aCount, acp_sint32_t* aResult) {
  *aRows = sRowsOf(aStmt, aRowNumber);
  *aCount = aRows->mCount == 0 ? 0 : ulnSetPosCountProcessed(aStmt, aRows);
  *aResult = *aCount > ULN_SETPOS_MAX_ROWS ? ulnError(aFnContext, ulnErrorCode_InvalidArraySize) : 0;
  // True only when rows remain and no error was raised. An empty rowset, or every row marked
  // ignore, ends the call with 0.
  return *aCount != 0 && *aResult == 0;
}

// Rows deleted or already updated through this cursor are refused before
// anything is sent; the first such row decides.
acp_sint32_t sCheckRowStatus(ulnFnContext* aFnContext, ulnStmt* aStmt, const ulnSetPosRows* aRows) {
  // Without a row status array there is nothing to check, so every row passes.
  if (ulnStmtGetAttrRowStatusPtr(aStmt) == nullptr) {
    return 0;
  }
  for (acp_uint32_t r = aRows->mFirst; r < aRows->mFirst + aRows->mCount; r++) {
    if (ulnSetPosIsProcessed(aStmt, aRows, r) == ACP_FALSE) {
      continue;
    }
    const acp_uint16_t sStatus = ulnStmtGetAttrRowStatusValue(aStmt, r);
    if (sStatus == SQL_ROW_DELETED) {
      return ulnError(aFnContext, ulnErrorCode_InvalidCursorPosition);
    }
    if (sStatus == SQL_ROW_UPDATED) {
      // Its SQLSTATE class (01) alone would report success although nothing
      // was changed: the operation fails.
      (void)ulnError(aFnContext, ulnErrorCode_CursorOperationConflict);
      sSetReturn(aFnContext, SQL_ERROR);
      return -1;
    }
  }
  return 0;
}

// Every processed row must have its key: rows of a fetched rowset always
// do, so a row without one is a position the cursor does not hold (HY109).
acp_sint32_t sCheckKeys(ulnFnContext* aFnContext, ulnStmt* aStmt, const ulnSetPosRows* aRows) {
  // A positioned change needs both the keyset and the child statement; without them the call is
  // out of sequence.
  if (aStmt->mKeyset == nullptr || aStmt->mChildStmt == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  // Keys are indexed by cursor position plus zero-based rowset row: position 100 and row 2 read
  // key 102.
  const acp_sint64_t p = aStmt->mCursor.mPosition;
  for (acp_uint32_t r = aRows->mFirst; r < aRows->mFirst + aRows->mCount; r++) {
    if (ulnSetPosIsProcessed(aStmt, aRows, r) == ACP_TRUE && ulnKeysetGetKeyValue(aStmt->mKeyset, p + r) == nullptr) {
      return ulnError(aFnContext, ulnErrorCode_InvalidCursorPosition);
    }
  }
  return 0;
}

// The keys of the processed rows (sCheckKeys made sure they exist).
acp_sint32_t sFillKeys(ulnFnContext* aFnContext, ulnStmt* aStmt, const ulnSetPosRows* aRows, acp_uint8_t* aKeys) {
  (void)aFnContext;
  const acp_sint64_t p = aStmt->mCursor.mPosition;
  // k compacts over ignored rows. With rows 0 to 3 and row 1 ignored, the keys of rows 0, 2 and 3
  // land at offsets 0, 8 and 16, the same order the bound values and row statuses use.
  acp_uint32_t k = 0;
  for (acp_uint32_t r = aRows->mFirst; r < aRows->mFirst + aRows->mCount; r++) {
    if (ulnSetPosIsProcessed(aStmt, aRows, r) == ACP_TRUE) {
      std::memcpy(aKeys + 8 * k++, ulnKeysetGetKeyValue(aStmt->mKeyset, p + r), 8);
    }
  }
  return 0;
}

void sInvalidateChildCache(ulnStmt* aStmt) {
  // Only a keyset-driven cursor with a child cache gets its cache flagged invalidated.
  if (aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN && aStmt->mChildStmt != nullptr &&
      aStmt->mChildStmt->mCache != nullptr) {
    aStmt->mChildStmt->mCache->mInvalidated = 1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared machinery

acp_uint32_t ulnSetPosGetRowsetSize(ulnStmt* aStmt) {
  // After SQLExtendedFetch the rowset-size attribute applies; otherwise the ARD array size does.
  if (aStmt->mLastFetchFuncID == ULN_FID_EXTENDEDFETCH) {
    return aStmt->mAttrRowsetSize;
  }
  return ulnStmtGetArd(aStmt)->mArraySize;
}

acp_bool_t ulnSetPosIsProcessed(ulnStmt* aStmt, const ulnSetPosRows* aRows, acp_uint32_t aRow) {
  // When the whole-range flag is off, every row counts. Otherwise a row is skipped only if an
  // operation array exists and marks that zero-based row SQL_ROW_IGNORE.
  if (aRows->mUseRowOperation == ACP_FALSE) {
    return ACP_TRUE;
  }
  const acp_uint16_t* sOperations = ulnStmtGetAttrRowOperationPtr(aStmt);
  return sOperations != nullptr && sOperations[aRow] == SQL_ROW_IGNORE ? ACP_FALSE : ACP_TRUE;
}

acp_uint32_t ulnSetPosCountProcessed(ulnStmt* aStmt, const ulnSetPosRows* aRows) {
  acp_uint32_t sCount = 0;
  for (acp_uint32_t r = aRows->mFirst; r < aRows->mFirst + aRows->mCount; r++) {
    if (ulnSetPosIsProcessed(aStmt, aRows, r) == ACP_TRUE) {
      sCount++;
    }
  }
  return sCount;
}

// Writes one flag per column into mColumnIgnoreFlagsBuf: 1 when the column is unbound or any
// processed row's indicator says SQL_COLUMN_IGNORE, so one such row drops the column for all rows.
// *aBound counts the 0 flags, and zero bound columns is an error.
acp_sint32_t ulnSetPosSelectColumns(ulnFnContext* aFnContext, ulnStmt* aStmt, const ulnSetPosRows* aRows,
                                    const acp_char_t* aWhere, acp_uint32_t* aBound) {
  *aBound = 0;
  const acp_uint16_t sCount = ulnStmtGetColumnCount(aStmt);
  // At least one entry is allocated even for a statement without columns.
  if (ulnStmtEnsureAllocColumnIgnoreFlagsBuf(aStmt, sCount > 0 ? sCount : 1) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, aWhere);
  }
  ulnDesc* sArd = ulnStmtGetArd(aStmt);
  for (acp_uint32_t c = 1; c <= sCount; c++) {
    ulnDescRec* sRec = ulnDescGetDescRec(sArd, c);
    acp_uint32_t sIgnore = sRec == nullptr || sRec->mDataPtr == nullptr ? 1 : 0;
    // The scan ends at the first ignoring row and is skipped for a column without indicators.
    for (acp_uint32_t r = aRows->mFirst; sIgnore == 0 && sRec->mIndicatorPtr != nullptr &&
                                          r < aRows->mFirst + aRows->mCount;
         r++) {
      if (ulnSetPosIsProcessed(aStmt, aRows, r) == ACP_TRUE &&
          *sIndicatorOf(aStmt, sRec->mIndicatorPtr, r) == SQL_COLUMN_IGNORE) {
        sIgnore = 1;
      }
    }
    aStmt->mColumnIgnoreFlagsBuf[c - 1] = sIgnore;
    *aBound += sIgnore == 0 ? 1 : 0;
  }
  if (*aBound == 0) {
    return ulnError(aFnContext, ulnErrorCode_DerivedTableColumnMismatch);
  }
  return 0;
}

// The child runs as an ExecDirect on the child statement. Its old diagnostics are cleared, so only
// this operation's records are later moved to the parent.
void ulnSetPosInitChildContext(ulnFnContext* aChildContext, ulnStmt* aStmt) {
  ulnInitializeFnContext(aChildContext, ULN_FID_EXECDIRECT, &aStmt->mChildStmt->mObj, ULN_OBJ_TYPE_STMT);
  ulnDiagRecRemoveAll(&aStmt->mChildStmt->mObj);
}

// Saved parameter settings go back first, then close, unbind and reset parameters; the first
// failing step returns -1.
acp_sint32_t ulnSetPosResetChild(ulnFnContext* aChildContext) {
  ulnStmt* sChild = sStmtOf(aChildContext);
  ulnSetPosRestoreChild(sChild);
  if (ulnFreeStmtClose(aChildContext, sChild) != 0 || ulnFreeStmtUnbind(aChildContext, sChild) != 0 ||
      ulnFreeStmtResetParams(aChildContext, sChild) != 0) {
    return -1;
  }
  return 0;
}

// A SQL_ERROR left in the context counts as failure even when the call returns 0. The optional
// describe fills the child's IPD, whose SQL types ulnSetPosBindValues binds with.
acp_sint32_t ulnSetPosPrepareChild(ulnFnContext* aChildContext, ulnPtContext* aPtContext, const acp_char_t* aText,
                                   acp_uint32_t aLength, acp_bool_t aDescribe) {
  if (ulnPrepareCore(aChildContext, aPtContext, aText, static_cast<acp_sint32_t>(aLength), 0) != 0 ||
      aChildContext->mSqlReturn == SQL_ERROR) {
    return -1;
  }
  if (aDescribe == ACP_TRUE && (ulnDescribeParamGetIpdInfoFromServer(aChildContext, aPtContext) != 0 ||
                                aChildContext->mSqlReturn == SQL_ERROR)) {
    return -1;
  }
  return 0;
}

// One child buffer holds, per bound column, an n × width value block rounded to 8 and then a 4n
// length block rounded to 8, with an 8n key block at the end. The estimate gives each row 8 +
// round8(width) per column. For n = 3, one column of width 10, and keys, that is 3 × (8 + 16) + 24
// = 96, while the layout uses 32 + 16 + 24 = 72.
acp_sint32_t ulnSetPosBindValues(ulnFnContext* aFnContext, ulnFnContext* aChildContext, ulnStmt* aStmt,
                                 const ulnSetPosRows* aRows, acp_uint32_t aProcessed, acp_uint32_t aBound,
                                 acp_bool_t aWithKeys, const acp_char_t* aWhere, acp_uint8_t** aKeys) {
  *aKeys = nullptr;
  ulnStmt* sChild = sStmtOf(aChildContext);
  ulnDesc* sArd = ulnStmtGetArd(aStmt);
  const acp_uint16_t sCount = ulnStmtGetColumnCount(aStmt);
  const acp_uint32_t* sIgnore = aStmt->mColumnIgnoreFlagsBuf;
  const acp_uint64_t n = aProcessed;
  acp_uint64_t sSize = aWithKeys == ACP_TRUE ? 8 * n : 0;
  for (acp_uint32_t c = 1; c <= sCount; c++) {
    if (sIgnore[c - 1] == 0) {
      const acp_sint32_t sLength = ulnDescGetDescRec(sArd, c)->mMeta.mOctetLength;
      sSize += n * (8 + sRoundUp8(sLength > 0 ? static_cast<acp_uint64_t>(sLength) : 0));
    }
  }
  (void)aBound;
  // The sizes are passed as 32 bits, so a larger estimate is reported as an allocation failure.
  // The status buffer holds n 16-bit entries.
  if (sSize > 0xFFFFFFF0ULL || ulnStmtEnsureAllocRowsetParamBuf(sChild, static_cast<acp_uint32_t>(sSize)) != 0 ||
      ulnStmtEnsureAllocRowsetParamStatusBuf(sChild, static_cast<acp_uint32_t>(2 * n)) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, aWhere);
  }
  acp_uint8_t* sAt = sChild->mRowsetParamBuf;
  ulnDesc* sIpd = ulnStmtGetIpd(sChild);
  acp_uint16_t sParam = 0;
  for (acp_uint32_t c = 1; c <= sCount; c++) {
    if (sIgnore[c - 1] != 0) {
      continue;
    }
    ulnDescRec* sRec = ulnDescGetDescRec(sArd, c);
    const acp_uint32_t sWidth = sRec->mMeta.mOctetLength > 0 ? static_cast<acp_uint32_t>(sRec->mMeta.mOctetLength) : 0;
    acp_uint8_t* sValues = sAt;
    // Each column's length block follows its value block.
    acp_sint32_t* sLengths = reinterpret_cast<acp_sint32_t*>(sAt + sRoundUp8(n * sWidth));
    sAt += sRoundUp8(n * sWidth) + sRoundUp8(4 * n);
    const bool sChar = sRec->mMeta.mCTYPE == ulnTypeMap_SQLC_CTYPE(SQL_C_CHAR);
    // A character value without an indicator is taken up to its NUL, but
    // never past its own buffer: the copy has no terminator of its own.
    const bool sLengthBlock = sRec->mIndicatorPtr != nullptr || sChar;
    acp_uint32_t k = 0;
    for (acp_uint32_t r = aRows->mFirst; r < aRows->mFirst + aRows->mCount; r++) {
      if (ulnSetPosIsProcessed(aStmt, aRows, r) == ACP_FALSE) {
        continue;
      }
      const acp_uint8_t* sValue = sValueOf(aStmt, sRec, r);
      // Each processed row's full width is copied into compacted slot k.
      std::memcpy(sValues + static_cast<acp_uint64_t>(k) * sWidth, sValue, sWidth);
      if (sLengthBlock) {
        const acp_sint32_t sIndicator =
            sRec->mIndicatorPtr != nullptr ? *sIndicatorOf(aStmt, sRec->mIndicatorPtr, r) : SQL_NTS;
        // A character value taken as NTS is measured with strnlen up to the width: "abc" then a
        // NUL gives 3, a buffer without a NUL gives the full width. Any other indicator,
        // SQL_NULL_DATA included, passes through unchanged.
        sLengths[k] = sChar && sIndicator == SQL_NTS
                          ? static_cast<acp_sint32_t>(strnlen(reinterpret_cast<const acp_char_t*>(sValue), sWidth))
                          : sIndicator;
      }
      k++;
    }
    // Parameters are numbered over bound columns only: with columns 1 to 4 and column 2 ignored,
    // columns 1, 3 and 4 become parameters 1, 2 and 3.
    sParam++;
    ulnDescRec* sIpdRec = ulnDescGetDescRec(sIpd, sParam);
    if (sIpdRec == nullptr) {
      // A missing IPD record is reported on the child context.
      return ulnError(aChildContext, ulnErrorCode_MemoryManagementError, "ulnSetPosBindValues");
    }
    const acp_sint16_t sSqlType = sIpdRec->mMeta.mConciseType;
    // Bound as a column-wise array: the buffer length is the width, so element k sits at sValues +
    // k × width.
    if (ulnBindParamBody(aChildContext, sParam, nullptr, SQL_PARAM_INPUT, ulnTypeMap_CTYPE_SQLC(sRec->mMeta.mCTYPE),
                         sSqlType, 0, 0, sValues, static_cast<acp_sint32_t>(sWidth),
                         sLengthBlock ? sLengths : nullptr) != 0) {
      return -1;
    }
  }
  if (aWithKeys == ACP_TRUE) {
    *aKeys = sAt;
  }
  return 0;
}

acp_sint32_t ulnSetPosBindKeys(ulnFnContext* aChildContext, acp_uint16_t aNumber, acp_uint8_t* aKeys) {
  // Keys are bound as an array of 8-byte signed integers without an indicator array.
  return ulnBindParamBody(aChildContext, aNumber, nullptr, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, aKeys,
                          8, nullptr);
}

acp_sint32_t ulnSetPosExecuteChild(ulnFnContext* aChildContext, ulnPtContext* aPtContext, acp_uint32_t aRows) {
  ulnStmt* sChild = sStmtOf(aChildContext);
  // An earlier change left waiting for data (and then cancelled) gives its
  // settings back first: they are the child's own.
  ulnSetPosRestoreChild(sChild);
  // The child's four parameter-array attributes are saved here and replaced for this run:
  // column-wise binding, aRows parameter sets, the child's status buffer and a local processed
  // counter.
  ulnSetPosWait* sWait = &sChild->mSetPosWait;
  sWait->mBindType = ulnStmtGetAttrParamBindType(sChild);
  sWait->mParamsetSize = ulnStmtGetAttrParamsetSize(sChild);
  sWait->mStatusPtr = ulnStmtGetAttrParamStatusPtr(sChild);
  sWait->mProcessedPtr = ulnStmtGetAttrParamsProcessedPtr(sChild);
  sWait->mProcessed = 0;
  sWait->mActive = 1;
  // Rows the execution never reaches read as failed.
  for (acp_uint32_t i = 0; i < aRows; i++) {
    sChild->mRowsetParamStatusBuf[i] = SQL_PARAM_UNUSED;
  }
  ulnStmtSetAttrParamBindType(sChild, 0);
  ulnStmtSetAttrParamsetSize(sChild, aRows);
  ulnStmtSetAttrParamStatusPtr(sChild, sChild->mRowsetParamStatusBuf);
  ulnStmtSetAttrParamsProcessedPtr(sChild, &sWait->mProcessed);
  ulnCancelNeedDataParam(sChild);
  (void)ulnBindAdjustStmtInfo(sChild);
  const acp_sint32_t sResult = ulnExecuteRun(aChildContext, aPtContext);
  // A value wanted at execution keeps the array in force: SQLParamData
  // resumes this execution over the same rows (ulnSetPosEndWait).
  if (aChildContext->mSqlReturn != SQL_NEED_DATA) {
    // Only SQL_NEED_DATA keeps the array in force; every other outcome restores the settings at
    // once.
    ulnSetPosRestoreChild(sChild);
  }
  return sResult;
}

// Does nothing when no settings are saved, so calling it again is harmless.
void ulnSetPosRestoreChild(ulnStmt* aChild) {
  ulnSetPosWait* sWait = &aChild->mSetPosWait;
  if (sWait->mActive == 0) {
    return;
  }
  ulnStmtSetAttrParamBindType(aChild, sWait->mBindType);
  ulnStmtSetAttrParamsetSize(aChild, sWait->mParamsetSize);
  ulnStmtSetAttrParamStatusPtr(aChild, sWait->mStatusPtr);
  ulnStmtSetAttrParamsProcessedPtr(aChild, sWait->mProcessedPtr);
  sWait->mActive = 0;
}

void ulnSetPosEndWait(ulnStmt* aStmt, ulnFnContext* aChildContext) {
  ulnStmt* sChild = sStmtOf(aChildContext);
  ulnSetPosWait* sWait = &sChild->mSetPosWait;
  // Acts only once a resumed execution has finished. It restores the child and maps row statuses
  // from the rows saved by ulnSetPosMapRowStatus.
  if (sWait->mActive == 0 || aChildContext->mSqlReturn == SQL_NEED_DATA) {
    return;
  }
  ulnSetPosRestoreChild(sChild);
  const ulnSetPosRows sRows = {sWait->mFirst, sWait->mCount, sWait->mUseRowOperation};
  ulnSetPosMapRowStatus(aStmt, &sRows, aChildContext, sWait->mSuccess);
}

// Each processed row takes the next parameter status: SQL_PARAM_SUCCESS gives aSuccess, anything
// else (SQL_PARAM_UNUSED included) gives SQL_ROW_ERROR, and ignored rows keep their status. Rows 0
// to 2 with row 1 ignored and statuses {SUCCESS, UNUSED} give row 0 aSuccess and row 2
// SQL_ROW_ERROR.
void ulnSetPosMapRowStatus(ulnStmt* aStmt, const ulnSetPosRows* aRows, ulnFnContext* aChildContext,
                           acp_uint16_t aSuccess) {
  if (aChildContext->mSqlReturn == SQL_NEED_DATA) {
    // Known once the waiting execution ends.
    ulnSetPosWait* sWait = &sStmtOf(aChildContext)->mSetPosWait;
    sWait->mFirst = aRows->mFirst;
    sWait->mCount = aRows->mCount;
    sWait->mUseRowOperation = aRows->mUseRowOperation;
    sWait->mSuccess = aSuccess;
    return;
  }
  const acp_uint16_t* sStatus = sStmtOf(aChildContext)->mRowsetParamStatusBuf;
  acp_uint32_t k = 0;
  for (acp_uint32_t r = aRows->mFirst; r < aRows->mFirst + aRows->mCount; r++) {
    if (ulnSetPosIsProcessed(aStmt, aRows, r) == ACP_TRUE) {
      ulnStmtSetAttrRowStatusValue(aStmt, r, sStatus[k++] == SQL_PARAM_SUCCESS ? aSuccess : SQL_ROW_ERROR);
    }
  }
}

void ulnSetPosTakeChildResult(ulnFnContext* aFnContext, ulnFnContext* aChildContext) {
  const SQLRETURN sRc = aChildContext->mSqlReturn;
  // A plain success leaves the parent's code and diagnostics untouched.
  if (sRc == SQL_SUCCESS) {
    return;
  }
  ulnStmt* sStmt = sStmtOf(aFnContext);
  (void)ulnDiagRecMoveAll(&sStmt->mObj, &sStmtOf(aChildContext)->mObj);
  // An error already found on the statement stays the call's outcome.
  if (aFnContext->mSqlReturn != SQL_ERROR || sRc == SQL_ERROR) {
    sSetReturn(aFnContext, sRc);
  }
  // The waiting function's ID is stored so a later SQLParamData can resume it. A call that is
  // itself SQLParamData stores nothing.
  if (sRc == SQL_NEED_DATA && aFnContext->mFuncID != ULN_FID_PARAMDATA) {
    ulnBusyStore(&sStmt->mNeedDataFuncID, aFnContext->mFuncID);
  }
}

// With a key filler this is an update, without one an insert. Each step runs only if the previous
// one returned 0, and the child's result is taken even after a failure so its diagnostics reach
// the caller.
acp_sint32_t ulnSetPosRunChange(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                const ulnSetPosRows* aRows, acp_uint32_t aProcessed, acp_uint32_t aBound,
                                const acp_char_t* aWhere, ulnSetPosKeysFunc aKeys) {
  if (aStmt->mChildStmt == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  const acp_bool_t sUpdate = aKeys != nullptr ? ACP_TRUE : ACP_FALSE;
  ulnFnContext sChildContext;
  ulnSetPosInitChildContext(&sChildContext, aStmt);
  acp_uint8_t* sKeys = nullptr;
  // The child is reset before the statement text is built, so no binding from an earlier operation
  // remains.
  acp_sint32_t sResult = ulnSetPosResetChild(&sChildContext);
  if (sResult == 0) {
    sResult = sUpdate == ACP_TRUE ? ulnPrepBuildUpdateQstr(aFnContext, aStmt->mColumnIgnoreFlagsBuf)
                                  : ulnPrepBuildInsertQstr(aFnContext, aStmt->mColumnIgnoreFlagsBuf);
  }
  if (sResult == 0) {
    sResult = ulnSetPosPrepareChild(&sChildContext, aPtContext, aStmt->mQstrForUpdate, aStmt->mQstrForUpdateLen,
                                    ACP_TRUE);
  }
  if (sResult == 0) {
    sResult = ulnSetPosBindValues(aFnContext, &sChildContext, aStmt, aRows, aProcessed, aBound, sUpdate, aWhere,
                                  &sKeys);
  }
  // Keys that cannot be had leave the child prepared and bound, not run.
  if (sResult == 0 && sUpdate == ACP_TRUE) {
    sResult = aKeys(aFnContext, aStmt, aRows, sKeys);
    if (sResult == 0) {
      // The keys come right after the value parameters: with 3 bound columns they are parameter 4.
      sResult = ulnSetPosBindKeys(&sChildContext, static_cast<acp_uint16_t>(aBound + 1), sKeys);
    }
  }
  if (sResult == 0) {
    sResult = ulnSetPosExecuteChild(&sChildContext, aPtContext, aProcessed);
    // Row statuses are mapped whatever the execution returned.
    ulnSetPosMapRowStatus(aStmt, aRows, &sChildContext, sUpdate == ACP_TRUE ? SQL_ROW_UPDATED : SQL_ROW_ADDED);
  }
  ulnSetPosTakeChildResult(aFnContext, &sChildContext);
  return sResult;
}

acp_sint32_t ulnSetPosRunDelete(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                const ulnSetPosRows* aRows, acp_uint32_t aProcessed, ulnSetPosKeysFunc aKeys) {
  ulnStmt* sChild = aStmt->mChildStmt;
  if (sChild == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  // The delete text is built before the child is touched; a failure here returns without taking
  // any child result.
  if (ulnPrepBuildDeleteQstr(aFnContext) != 0) {
    return -1;
  }
  ulnFnContext sChildContext;
  ulnSetPosInitChildContext(&sChildContext, aStmt);
  acp_sint32_t sResult = ulnSetPosResetChild(&sChildContext);
  // 8 bytes per key and 2 bytes of status per processed row.
  if (sResult == 0 && (ulnStmtEnsureAllocRowsetParamBuf(sChild, 8 * aProcessed) != 0 ||
                       ulnStmtEnsureAllocRowsetParamStatusBuf(sChild, 2 * aProcessed) != 0)) {
    sResult = ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetPosDelete");
  }
  if (sResult == 0) {
    // Keys are written straight into the child's parameter buffer and bound as parameter 1, before
    // the delete text is prepared without describing.
    sResult = aKeys(aFnContext, aStmt, aRows, sChild->mRowsetParamBuf);
  }
  if (sResult == 0) {
    sResult = ulnSetPosBindKeys(&sChildContext, 1, sChild->mRowsetParamBuf);
  }
  if (sResult == 0) {
    sResult = ulnSetPosPrepareChild(&sChildContext, aPtContext, aStmt->mQstrForDelete, aStmt->mQstrForDeleteLen,
                                    ACP_FALSE);
  }
  if (sResult == 0) {
    sResult = ulnSetPosExecuteChild(&sChildContext, aPtContext, aProcessed);
    ulnSetPosMapRowStatus(aStmt, aRows, &sChildContext, SQL_ROW_DELETED);
  }
  ulnSetPosTakeChildResult(aFnContext, &sChildContext);
  return sResult;
}

// ---------------------------------------------------------------------------
// The operations

acp_sint32_t ulnSetPosCheckArgs(ulnFnContext* aFnContext, acp_uint32_t aRowNumber, acp_uint16_t aOperation) {
  // SQL_POSITION needs a scrollable cursor; update, delete and add need a concurrency other than
  // read-only; any other operation is rejected with its code. A negative position means no rowset
  // is held. Row 0 passes here.
  ulnStmt* sStmt = sStmtOf(aFnContext);
  switch (aOperation) {
    case SQL_POSITION:
      if (ulnStmtGetAttrCursorScrollable(sStmt) != SQL_SCROLLABLE) {
        return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
      }
      break;
    case SQL_REFRESH:
      break;
    case SQL_UPDATE:
    case SQL_DELETE:
    case SQL_ADD:
      if (ulnStmtGetAttrConcurrency(sStmt) == SQL_CONCUR_READ_ONLY) {
        return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
      }
      break;
    default:
      return ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, static_cast<acp_sint32_t>(aOperation));
  }
  if (sStmt->mCursor.mPosition < 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidCursorState);
  }
  if (aRowNumber > ulnSetPosGetRowsetSize(sStmt) || aRowNumber > ULN_SETPOS_MAX_ROWS) {
    return ulnError(aFnContext, ulnErrorCode_RowValueOutOfRange);
  }
  return 0;
}

acp_sint32_t ulnSetPosRefresh(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                              acp_uint16_t aRowNumber) {
  // sFirst is the cursor position of the first row to refresh: position 50 with row 3 gives 52 and
  // one row; row 0 with a rowset of 10 gives rows 50 to 59.
  const acp_sint64_t p = aStmt->mCursor.mPosition;
  const acp_uint32_t sSize = ulnSetPosGetRowsetSize(aStmt);
  const acp_sint64_t sFirst = aRowNumber == 0 ? p : p + aRowNumber - 1;
  const acp_uint32_t sCount = aRowNumber == 0 ? sSize : 1;
  if (sCount == 0) {
    return 0;
  }
  ulnCache* sCache = aStmt->mCache;
  ulnStmt* sOwner = aStmt;
  acp_sint32_t sResult = 0;
  // A sensitive cursor with a keyset and a child re-reads its rows from the server and then copies
  // them from the child's cache instead of its own.
  if (ulnStmtGetAttrCursorSensitivity(aStmt) == SQL_SENSITIVE && aStmt->mKeyset != nullptr &&
      aStmt->mChildStmt != nullptr) {
    // Read afresh: only the positions that have keys can be asked for; the
    // others show as deleted below.
    ulnStmt* sChild = aStmt->mChildStmt;
    sChild->mAttrPrefetchRows = sCount > kAllRows ? kAllRows : sCount;
    const acp_sint64_t sKeys = ulnKeysetGetKeyCount(aStmt->mKeyset);
    // The range is clamped to the key count: first 50, count 10 and 55 keys fetch 6 rows, 50 to
    // 55.
    const acp_sint64_t sLast = sFirst + sCount - 1 < sKeys ? sFirst + sCount - 1 : sKeys;
    if (sLast >= sFirst) {
      sResult = ulnFetchFromServerForSensitive(aFnContext, aPtContext, aStmt, sFirst,
                                               static_cast<acp_uint32_t>(sLast - sFirst + 1),
                                               ULN_STMT_FETCHMODE_CURSOR);
    }
    sCache = sChild->mCache;
    sOwner = sChild;
  }
  bool sHole = false;
  // A row missing from the cache is marked deleted and counted as a hole. The others are copied to
  // the user buffers, and the loop stops at the first failure.
  for (acp_uint32_t i = 0; sResult == 0 && i < sCount; i++) {
    const acp_uint32_t sRowsetRow = aRowNumber == 0 ? i + 1 : aRowNumber;
    ulnCacheRow* sRow = sCache != nullptr ? ulnCacheGetCachedRow(sCache, sFirst + i) : nullptr;
    if (sRow == nullptr || sRow->mRow == nullptr) {
      ulnStmtSetAttrRowStatusValue(aStmt, sRowsetRow - 1, SQL_ROW_DELETED);
      sHole = true;
      continue;
    }
    sResult = ulnCacheRowCopyToUserBuffer(aFnContext, aPtContext, sRow, sCache, sOwner, sRowsetRow);
    if (sResult == 0) {
      aStmt->mLastRowPosition = sFirst + i;
    }
  }
  if (sResult != 0) {
    // Any failure marks every row of the range SQL_ROW_ERROR, including rows already copied.
    for (acp_uint32_t i = 0; i < sCount; i++) {
      ulnStmtSetAttrRowStatusValue(aStmt, (aRowNumber == 0 ? i + 1 : aRowNumber) - 1, SQL_ROW_ERROR);
    }
    return -1;
  }
  ulnFetchPostHoleWarning(aFnContext, aStmt, sHole ? ACP_TRUE : ACP_FALSE);
  return 0;
}

// Order: refused statuses first, then the column choice, then the keys; only then is anything
// sent.
acp_sint32_t ulnSetPosUpdate(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                             acp_uint16_t aRowNumber) {
  ulnSetPosRows sRows;
  acp_uint32_t n = 0;
  acp_sint32_t sResult = 0;
  if (!sStartRows(aFnContext, aStmt, aRowNumber, &sRows, &n, &sResult)) {
    return sResult;
  }
  acp_uint32_t sBound = 0;
  if (sCheckRowStatus(aFnContext, aStmt, &sRows) != 0 ||
      ulnSetPosSelectColumns(aFnContext, aStmt, &sRows, "ulnSetPosUpdate", &sBound) != 0 ||
      sCheckKeys(aFnContext, aStmt, &sRows) != 0) {
    return -1;
  }
  return ulnSetPosRunChange(aFnContext, aPtContext, aStmt, &sRows, n, sBound, "ulnSetPosUpdate", sFillKeys);
}

acp_sint32_t ulnSetPosDelete(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                             acp_uint16_t aRowNumber) {
  ulnSetPosRows sRows;
  acp_uint32_t n = 0;
  acp_sint32_t sResult = 0;
  if (!sStartRows(aFnContext, aStmt, aRowNumber, &sRows, &n, &sResult)) {
    return sResult;
  }
  // A delete checks statuses and keys but chooses no columns.
  if (sCheckRowStatus(aFnContext, aStmt, &sRows) != 0 || sCheckKeys(aFnContext, aStmt, &sRows) != 0) {
    return -1;
  }
  return ulnSetPosRunDelete(aFnContext, aPtContext, aStmt, &sRows, n, sFillKeys);
}

acp_sint32_t ulnSetPosInsert(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                             acp_uint16_t aRowNumber) {
  ulnSetPosRows sRows;
  acp_uint32_t n = 0;
  acp_sint32_t sResult = 0;
  if (!sStartRows(aFnContext, aStmt, aRowNumber, &sRows, &n, &sResult)) {
    return sResult;
  }
  acp_uint32_t sBound = 0;
  // An insert checks neither statuses nor keys, since its rows have none yet.
  if (ulnSetPosSelectColumns(aFnContext, aStmt, &sRows, "ulnSetPosInsert", &sBound) != 0) {
    return -1;
  }
  return ulnSetPosRunChange(aFnContext, aPtContext, aStmt, &sRows, n, sBound, "ulnSetPosInsert", nullptr);
}

SQLRETURN ulnSetPos(ulnStmt* aStmt, acp_uint32_t aRowNumber, acp_uint16_t aOperation, acp_uint16_t aLockType) {
  (void)aLockType;  // rows are not locked by the client
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  // In sub-statement mode the statement in use can differ from aStmt.
  ulnStmt* sStmt = ulnStmtGetCurrent(aStmt);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_SETPOS, ulnObjectOf(sStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  ulnPtContext* sPt = &sStmt->mParentDbc->mPtContext;
  (void)ulnInitializeProtocolContext(&sFnContext, sPt);
  acp_sint32_t sResult = ulnSetPosCheckArgs(&sFnContext, aRowNumber, aOperation);
  // After a passing check the row number is carried in 16 bits; after a failing check it is 0.
  const acp_uint16_t sRow = static_cast<acp_uint16_t>(sResult == 0 ? aRowNumber : 0);
  if (sResult == 0) {
    switch (aOperation) {
      case SQL_POSITION:
        // A single row number passes here and is made the current row below; row 0 is rejected.
        if (sRow == 0) {
          sResult = ulnError(&sFnContext, ulnErrorCode_InvalidCursorPosition);
        }
        break;
      case SQL_REFRESH:
        // Only a single-row refresh flags the child's cache invalidated first.
        if (sRow != 0) {
          sInvalidateChildCache(sStmt);
        }
        sResult = ulnSetPosRefresh(&sFnContext, sPt, sStmt, sRow);
        break;
      case SQL_UPDATE:
        sInvalidateChildCache(sStmt);
        sResult = ulnSetPosUpdate(&sFnContext, sPt, sStmt, sRow);
        break;
      case SQL_DELETE:
        sInvalidateChildCache(sStmt);
        sResult = ulnSetPosDelete(&sFnContext, sPt, sStmt, sRow);
        break;
      // After ulnSetPosCheckArgs only SQL_ADD can reach this branch.
      default:
        sResult = ulnSetPosInsert(&sFnContext, sPt, sStmt, sRow);
        break;
    }
  }
  // A succeeding single-row operation makes that row current and reinitialises any column a
  // pending SQLGetData was reading.
  if (sResult == 0 && sRow != 0 && SQL_SUCCEEDED(sFnContext.mSqlReturn) == ACP_TRUE) {
    sStmt->mCursor.mRowInRowset = sRow;
    if (sStmt->mGetDataColumn != ULN_GD_COLUMN_NONE) {
      (void)ulnGDInitColumn(&sFnContext, static_cast<acp_uint16_t>(sStmt->mGetDataColumn));
      sStmt->mGetDataColumn = ULN_GD_COLUMN_NONE;
    }
  }
  (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  // SQL_NEED_DATA is traced at the success level, with the return code.
  const bool sOk = SQL_SUCCEEDED(sFnContext.mSqlReturn) == ACP_TRUE || sFnContext.mSqlReturn == SQL_NEED_DATA;
  ULN_TRACE_LOG(&sFnContext, sOk ? ULN_TRACE_LOG_HIGH : ULN_TRACE_LOG_LOW, nullptr, 0,
                sOk ? "%-18s| [row: %u op: %u] %d" : "%-18s| [row: %u op: %u] fail", "ulnSetPos",
                aRowNumber, static_cast<acp_uint32_t>(aOperation), sFnContext.mSqlReturn);
  (void)ulnExit(&sFnContext);
  if (aStmt->mIsSubStmtMode != 0) {
    // Records the statement actually used as the current sub-statement.
    aStmt->mCurrentSubStmt = sStmt;
  }
  return sFnContext.mSqlReturn;
}
