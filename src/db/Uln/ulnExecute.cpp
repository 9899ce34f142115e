// Executing statements and walking their results: see ulnExecute.h.
#include "ulnExecute.h"

#include <cstring>

#include "ulnBind.h"
#include "ulnBlockReader.h"
#include "ulnCache.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnLob.h"
#include "ulnLobCache.h"
#include "ulnLock.h"
#include "ulnFetch.h"
#include "ulnParamData.h"
#include "ulnPrepare.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnExecute"

namespace {

// Statement type that, together with atomic execution, selects the atomic row option in
// sRowOption.
constexpr acp_uint32_t kTypeInsert = 0x10002;
// Upper bound on the connection's statement count, checked before a keyset child statement is
// created.
constexpr acp_uint32_t kMaxStatements = 65535;

// Option codes sent with execute requests. Once is for a single execution, Row for each row of an
// array, and Begin and End bracket the rows. The Atomic variants are used instead when atomic
// execution applies.
enum : acp_uint8_t {
  kOptionOnce = 1,
  kOptionRow = 2,
  kOptionBegin = 3,
  kOptionEnd = 4,
  kOptionAtomicRow = 5,
  kOptionAtomicBegin = 6,
  kOptionAtomicEnd = 7
};

// Returns null unless the context's handle is a statement, so callbacks can detect a context that
// does not belong to a statement.
ulnStmt* sStmtOf(ulnFnContext* aFnContext) {
  ulnObject* sObj = aFnContext->mHandle.mObj;
  return sObj != nullptr && ulnObjectGetType(sObj) == ULN_OBJ_TYPE_STMT ? reinterpret_cast<ulnStmt*>(sObj) : nullptr;
}

// Keeps the function context's return code and the statement's diagnostic return code equal.
void sSetReturn(ulnFnContext* aFnContext, ulnStmt* aStmt, SQLRETURN aRc) {
  aFnContext->mSqlReturn = aRc;
  ulnDiagSetReturnCode(&aStmt->mObj.mDiagHeader, aRc);
}

// Statement types after whose execution a column-info request is also sent.
bool sQueryType(acp_uint32_t aType) { return aType == 0 || aType == 0x40000 || aType == 0x40001; }

// The prepare result said the statement produces result sets (the count
// itself is cleared when an execution starts).
bool sProducesResultSets(const ulnStmt* aStmt) { return (aStmt->mResultType & ULN_RESULT_TYPE_RESULTSET) != 0; }

// Pending list rows sent as one list request for rows aLast - n + 1 .. aLast
// (1-based).
acp_sint32_t sSendPendingList(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                              acp_uint32_t aLast, acp_uint8_t aOption) {
  // Points the parameter buffer at the chunk so the list writer reads the rows buffered there,
  // then clears the buffer state. With 3 rows pending and aLast 5, the request covers rows 3 to 5.
  const acp_uint32_t sRows = aStmt->mParamBufferRowCount;
  if (sRows == 0) {
    return 0;
  }
  aStmt->mParamBuffer = aStmt->mChunk;
  aStmt->mParamBufferUsed = aStmt->mChunkCursor;
  const acp_sint32_t sResult = ulnWriteParamDataInListREQ(aFnContext, aPtContext, aLast - sRows + 1, aLast, aOption);
  aStmt->mChunkCursor = 0;
  aStmt->mParamBufferUsed = 0;
  aStmt->mParamBufferRowCount = 0;
  return sResult;
}

// Nodes are moved to the free list rather than freed, so ulnExecTakeResult can reuse them.
void sReleaseResults(ulnStmt* aStmt) {
  while (acpListIsEmpty(&aStmt->mResultList) == ACP_FALSE) {
    acp_list_node_t* sNode = acpListGetFirstNode(&aStmt->mResultList);
    acpListDeleteNode(sNode);
    acpListAppendNode(&aStmt->mResultFreeList, sNode);
  }
}

// Creates and links the child statement a keyset-driven cursor needs. It has hold off and deferred
// prepare off. If cache creation fails, the child is destroyed before the error is reported.
acp_sint32_t sMakeKeysetChild(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  ulnDbc* sDbc = aStmt->mParentDbc;
  if (ulnDbcGetStmtCount(sDbc) > kMaxStatements) {
    return ulnError(aFnContext, ulnErrorCode_TooManyStatements);
  }
  ulnStmt* sChild = nullptr;
  if (ulnStmtCreate(sDbc, &sChild) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnExecuteCore");
  }
  ulnStmtInitialize(sChild);
  if (ulnCacheCreate(&sChild->mCache) != 0) {
    (void)ulnStmtDestroy(sChild);
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnExecuteCore");
  }
  sChild->mCache->mStmt = sChild;
  ulnStmtSetAttrCursorHold(sChild, SQL_CURSOR_HOLD_OFF);
  sChild->mAttrDeferredPrepare = 0;
  ulnDbcAddStmt(sDbc, sChild);
  sChild->mParentStmt = aStmt;
  sChild->mSubStmtOwner = aStmt;
  aStmt->mChildStmt = sChild;
  return 0;
}

// A single execution uses Once. Arrays use Row, or AtomicRow when atomic execution is on and the
// statement type matches.
acp_uint8_t sRowOption(ulnStmt* aStmt, acp_uint32_t aSetSize) {
  if (aSetSize < 2) {
    return kOptionOnce;
  }
  if (aStmt->mAttrAtomicExecution == 1 && aStmt->mStatementType == kTypeInsert) {
    return kOptionAtomicRow;
  }
  return kOptionRow;
}

// Clears the current result first, then makes the result ulnStmtGetNextResult yields the current
// one and copies its affected count into the diagnostics.
void sSetCurrentResult(ulnStmt* aStmt) {
  aStmt->mCurrentResult = nullptr;
  aStmt->mCurrentResultRowNumber = 0;
  ulnResult* sFirst = ulnStmtGetNextResult(aStmt);
  if (sFirst != nullptr) {
    aStmt->mCurrentResult = sFirst;
    ulnDiagSetRowCount(&aStmt->mObj.mDiagHeader, sFirst->mAffectedRowCount);
  }
}

// The rows from the one being processed on (a fresh start or a resumption).
acp_sint32_t sWriteRows(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt, acp_uint32_t aSetSize,
                        acp_uint8_t aOption) {
  // Starting at mProcessingRow lets a resumed execution continue at the row that stopped. Storing
  // r on each pass leaves the position on the row where the walk ended.
  for (acp_uint32_t r = aStmt->mProcessingRow; r < aSetSize; r++) {
    aStmt->mProcessingRow = r;
    // A skipped row is marked unused and the buffered rows before it are sent. The 0-based r, read
    // as a 1-based number, is the last of those rows.
    if (ulnStmtGetAttrParamOperationValue(aStmt, r) != SQL_PARAM_PROCEED) {
      ulnStmtSetAttrParamStatusValue(aStmt, r, SQL_PARAM_UNUSED);
      if (sSendPendingList(aFnContext, aPtContext, aStmt, r, aOption) != 0) {
        return -1;
      }
      continue;
    }
    // The first row with data-at-exec sets the flag, which stays set for the rest of the walk. The
    // rows buffered before that row are sent first to keep the order.
    if ((aStmt->mHasDataAtExecParam & ULN_HAS_DATA_AT_EXEC_PARAM) == 0 &&
        ulnBindRowHasDataAtExec(aStmt, r) == ACP_TRUE) {
      aStmt->mHasDataAtExecParam |= ULN_HAS_DATA_AT_EXEC_PARAM;
      if (sSendPendingList(aFnContext, aPtContext, aStmt, r, aOption) != 0) {
        return -1;
      }
    }
    if ((aStmt->mHasDataAtExecParam & ULN_HAS_DATA_AT_EXEC_PARAM) != 0) {
      if (ulnBindDataWriteRow(aFnContext, aPtContext, aStmt, r) != 0 ||
          ulnWriteExecuteREQ(aFnContext, aPtContext, aStmt->mStatementID, r, aOption) != 0) {
        return -1;
      }
      ulnStmtIncreaseParamsProcessedValue(aStmt);
      ulnStmtSetAttrParamStatusValue(aStmt, r, SQL_PARAM_SUCCESS);
      continue;
    }
    // When bit 1 of the mask is set, the row's data goes through ulnParamProcess_DATAs. A failure
    // marks only that row as an error, and the walk stops only for a single row or atomic
    // execution.
    if ((aStmt->mInOutTypeMask & 1) != 0) {
      if (ulnParamProcess_DATAs(aFnContext, aPtContext, r) != 0) {
        ulnStmtIncreaseParamsProcessedValue(aStmt);
        ulnStmtSetAttrParamStatusValue(aStmt, r, SQL_PARAM_ERROR);
        if (aSetSize < 2 || aStmt->mAttrAtomicExecution == 1) {
          return -1;
        }
        continue;
      }
    } else if (ulnWriteExecuteREQ(aFnContext, aPtContext, aStmt->mStatementID, r, aOption) != 0) {
      return -1;
    }
    if ((aStmt->mInOutTypeWithoutLobMask & 2) != 0) {
      (void)ulnBindDataSetUserIndLenValue(aStmt, r);
    }
    ulnStmtIncreaseParamsProcessedValue(aStmt);
    ulnStmtSetAttrParamStatusValue(aStmt, r, SQL_PARAM_SUCCESS);
  }
  // Sends the rows still buffered after the last row, up to aSetSize.
  if (sSendPendingList(aFnContext, aPtContext, aStmt, aSetSize, aOption) != 0) {
    return -1;
  }
  // Arrays get a closing request: AtomicEnd after an atomic walk, or End when
  // mProcessingParamNumber is 1.
  if (aSetSize >= 2) {
    if (aOption == kOptionAtomicRow) {
      return ulnWriteExecuteREQ(aFnContext, aPtContext, aStmt->mStatementID, 0, kOptionAtomicEnd);
    }
    if (aStmt->mProcessingParamNumber == 1) {
      return ulnWriteExecuteREQ(aFnContext, aPtContext, aStmt->mStatementID, 0, kOptionEnd);
    }
  }
  return 0;
}

// Flush, read, SQL_NO_DATA by the connection's compatibility. 0 when the
// execution goes on.
acp_sint32_t sSendAndRead(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt, bool aDirect,
                          bool* aStop) {
  *aStop = false;
  ulnDbc* sDbc = aStmt->mParentDbc;
  const acp_sint32_t sResult = ulnFlushAndReadProtocol(aFnContext, aPtContext, sDbc->mConnectionTimeoutUs);
  // SQL_NO_DATA does not stop the walk unless the compatibility is 3 and the execution is not
  // direct. It is turned into success except for a direct execution when the compatibility is not
  // 2. For example, compatibility 2 in direct mode gives success, and compatibility 1 in direct
  // mode keeps SQL_NO_DATA and goes on.
  if (aFnContext->mSqlReturn == SQL_NO_DATA) {
    if (sDbc->mOdbcCompatibility != 3 || aDirect) {
      if (!aDirect || sDbc->mOdbcCompatibility == 2) {
        sSetReturn(aFnContext, aStmt, SQL_SUCCESS);
      }
      return 0;
    }
    *aStop = true;
    return 0;
  }
  return sResult == 0 && SQL_SUCCEEDED(aFnContext->mSqlReturn) == ACP_TRUE ? 0 : -1;
}

}  // namespace

// Statement types whose results are marked as row counts; ulnRowCount reports the affected count
// only for these.
bool ulnExecIsRowCountType(acp_uint32_t aType) {
  return aType == 0x10002 || aType == 0x10003 || aType == 0x10004 || aType == 0x10006 || aType == 0x10007 ||
         aType == 0x1000A;
}

// Types for which zero affected rows turn the row's status and the return into SQL_NO_DATA.
bool ulnExecIsNoDataType(acp_uint32_t aType) { return aType == 0x10003 || aType == 0x10004; }

// Reuses a node from the free list, resetting its fields, before creating a new result.
acp_sint32_t ulnExecTakeResult(ulnStmt* aStmt, ulnResult** aResult) {
  acp_list_node_t* sNode = acpListGetFirstNode(&aStmt->mResultFreeList);
  if (sNode != nullptr) {
    acpListDeleteNode(sNode);
    ulnResult* sResult = static_cast<ulnResult*>(sNode->mObj);
    sResult->mType = 0;
    sResult->mFromRowNumber = 0;
    sResult->mToRowNumber = 0;
    sResult->mAffectedRowCount = -1;
    *aResult = sResult;
    return 0;
  }
  return ulnResultCreate(aStmt, aResult);
}

// aRow is 1-based. A row that affected something, or whose type is not a no-data type, counts as a
// success.
void ulnExecMarkNoDataRow(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint64_t aAffected, acp_uint32_t aRow) {
  if (aAffected != 0 || !ulnExecIsNoDataType(aStmt->mStatementType)) {
    aFnContext->mFlag |= ULN_FN_FLAG_ROW_SUCCESS;
    if (aFnContext->mSqlReturn == SQL_ERROR && (aFnContext->mFlag & ULN_FN_FLAG_ROW_ERROR) != 0) {
      // Some rows failed before: the set as a whole partly succeeded.
      sSetReturn(aFnContext, aStmt, SQL_SUCCESS_WITH_INFO);
    }
    return;
  }
  // SQL_NO_DATA never replaces an error already set.
  ulnStmtSetAttrParamStatusValue(aStmt, aRow - 1, SQL_NO_DATA);
  if (aFnContext->mSqlReturn != SQL_ERROR) {
    sSetReturn(aFnContext, aStmt, SQL_NO_DATA);
  }
}

// Records an error for the 1-based row. The return becomes SQL_SUCCESS_WITH_INFO if some row
// already succeeded, otherwise SQL_ERROR.
void ulnExecProcessErrorResult(ulnFnContext* aFnContext, acp_uint32_t aRowNumber) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt == nullptr) {
    return;
  }
  const acp_uint32_t sSetSize = ulnStmtGetAttrParamsetSize(sStmt) > 0 ? ulnStmtGetAttrParamsetSize(sStmt) : 1;
  if (aRowNumber < 1 || aRowNumber > sSetSize) {
    (void)ulnError(aFnContext, ulnErrorCode_InvalidProtocol, "ulnExecProcessErrorResult");
    return;
  }
  ulnStmtSetAttrParamStatusValue(sStmt, aRowNumber - 1, SQL_PARAM_ERROR);
  aFnContext->mFlag |= ULN_FN_FLAG_ROW_ERROR;
  sSetReturn(aFnContext, sStmt,
             (aFnContext->mFlag & ULN_FN_FLAG_ROW_SUCCESS) != 0 ? SQL_SUCCESS_WITH_INFO : SQL_ERROR);
}

// The block is 4 + 4 + 2 + 8 = 18 bytes: one skipped u32, the row number, the result-set count and
// the affected count. Row 0 is treated as row 1.
ACI_RC ulnCallbackExecuteResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  if (!r.has(18)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackExecuteResult");
    return ACI_FAILURE;
  }
  (void)r.u32();
  const acp_uint32_t sRowNumber = r.u32();
  const acp_uint16_t sResultSetCount = r.u16();
  const acp_uint64_t sAffected = r.u64();
  ulnStmt* sStmt = sStmtOf(sFnContext);
  if (sStmt == nullptr) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError, "ulnCallbackExecuteResult");
    return ACI_SUCCESS;
  }
  if (sStmt->mAttrDeferredPrepare == 1 && sStmt->mDeferredPrepareStateFunc != nullptr) {
    ulnUpdateDeferredState(sFnContext, sStmt);
  }
  const acp_uint32_t sSetSize = ulnStmtGetAttrParamsetSize(sStmt) > 0 ? ulnStmtGetAttrParamsetSize(sStmt) : 1;
  // A row number above the set size is a protocol error, yet the callback returns success after
  // posting it.
  if (sRowNumber > sSetSize) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackExecuteResult");
    return ACI_SUCCESS;
  }
  sStmt->mResultSetCount = sResultSetCount;
  ulnResult* sResult = nullptr;
  if (ulnExecTakeResult(sStmt, &sResult) != 0) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackExecuteResult");
    return ACI_SUCCESS;
  }
  sResult->mAffectedRowCount = static_cast<acp_sint64_t>(sAffected);
  sResult->mFromRowNumber = sRowNumber > 0 ? sRowNumber - 1 : 0;
  sResult->mToRowNumber = sResult->mFromRowNumber;
  sResult->mType = ulnExecIsRowCountType(sStmt->mStatementType) ? ULN_RESULT_TYPE_ROWCOUNT : 0;
  // A result with result sets also marks the server cursor as open.
  if (sResultSetCount != 0) {
    sResult->mType |= ULN_RESULT_TYPE_RESULTSET;
    sStmt->mCursor.mServerCursorState = 1;
  }
  acpListAppendNode(&sStmt->mResultList, &sResult->mList);
  sStmt->mTotalAffectedRowCount += static_cast<acp_sint64_t>(sAffected);
  ulnExecMarkNoDataRow(sFnContext, sStmt, sAffected, sRowNumber > 0 ? sRowNumber : 1);
  return ACI_SUCCESS;
}

acp_sint32_t ulnExecuteCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  const acp_uint16_t sParams = ulnBindCalcNumberOfParamsToSend(sStmt);
  const acp_uint32_t sSetSize = ulnStmtGetAttrParamsetSize(sStmt) > 0 ? ulnStmtGetAttrParamsetSize(sStmt) : 1;
  // Returns previous results to the free list and clears the counters before new results arrive
  // through the callback.
  sReleaseResults(sStmt);
  sStmt->mTotalAffectedRowCount = 0;
  sStmt->mResultSetCount = 0;
  sStmt->mCurrentResult = nullptr;
  sStmt->mCurrentResultRowNumber = 0;
  sStmt->mCurrentResultSetID = 0;
  sStmt->mParamBufferRowCount = 0;
  sStmt->mChunkCursor = 0;
  if (sStmt->mCache == nullptr) {
    if (ulnCacheCreate(&sStmt->mCache) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnExecuteCore");
    }
    sStmt->mCache->mStmt = sStmt;
  }
  // A keyset-driven cursor needs a keyset and a child statement before the execution is sent.
  if (ulnStmtGetAttrCursorType(sStmt) == SQL_CURSOR_KEYSET_DRIVEN) {
    if (sStmt->mKeyset == nullptr && ulnKeysetCreate(&sStmt->mKeyset) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnExecuteCore");
    }
    if (sStmt->mChildStmt == nullptr && sMakeKeysetChild(aFnContext, sStmt) != 0) {
      return -1;
    }
  }
  if (sParams == 0) {
    if (ulnWriteExecuteREQ(aFnContext, aPtContext, sStmt->mStatementID, 0, kOptionOnce) != 0) {
      return -1;
    }
  } else {
    const acp_uint8_t sOption = sRowOption(sStmt, sSetSize);
    // Fresh means no row or LOB has been processed yet. Begin is sent only then, so a resumed
    // array continues without a new Begin.
    const bool sFresh = sStmt->mProcessingRow == 0 && sStmt->mProcessingLobRow == 0 &&
                        sStmt->mProcessingParamNumber == 1;
    if (sOption == kOptionAtomicRow) {
      if (ulnWriteExecuteREQ(aFnContext, aPtContext, sStmt->mStatementID, 0, kOptionAtomicBegin) != 0) {
        return -1;
      }
    } else if (sOption == kOptionRow && sFresh) {
      // Record 1 of the APD must exist; without it the parameters are reported as not bound.
      ulnDescRec* sFirst = ulnDescGetDescRec(ulnStmtGetApd(sStmt), 1);
      if (sFirst == nullptr) {
        return ulnErrorExtended(aFnContext, 1, 1, ulnErrorCode_SomeParamsNotBound);
      }
      if (sFirst->mPDContext.mState == ULN_PD_ST_CREATED &&
          ulnWriteExecuteREQ(aFnContext, aPtContext, sStmt->mStatementID, 0, kOptionBegin) != 0) {
        return -1;
      }
    }
    // Bind information is sent again whenever the set size exceeds any size sent before.
    if (sSetSize > sStmt->mMaxParamSetSizeSent) {
      sStmt->mMaxParamSetSizeSent = sSetSize;
      sStmt->mBuildBindInfo = 1;
    }
    if (sStmt->mBuildBindInfo != 0 && ulnParamProcess_INFOs(aFnContext, aPtContext, sStmt->mProcessingRow) != 0) {
      return -1;
    }
    sStmt->mChunkCursor = 0;
    if (sWriteRows(aFnContext, aPtContext, sStmt, sSetSize, sOption) != 0) {
      return -1;
    }
  }
  // The column-info request follows the execute requests in the same flush.
  if (sQueryType(sStmt->mStatementType) &&
      ulnWriteColumnInfoGetREQ(aFnContext, aPtContext, 0) != 0) {
    return -1;
  }
  return 0;
}

// Executes and requests a prefetch for statements with result sets or queries, then reads replies.
// The current result is set even when the read fails.
acp_sint32_t ulnExecuteRun(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (ulnExecuteCore(aFnContext, aPtContext) != 0) {
    return -1;
  }
  if (sProducesResultSets(sStmt) || sStmt->mIsQuery != 0) {
    if (ulnFetchRequestFetch(aFnContext, aPtContext, static_cast<acp_sint32_t>(sStmt->mAttrPrefetchRows), 0, 0) != 0) {
      return -1;
    }
  }
  bool sStop = false;
  const acp_sint32_t sResult = sSendAndRead(aFnContext, aPtContext, sStmt, false, &sStop);
  sSetCurrentResult(sStmt);
  return sResult;
}

// Continues an execution after data was supplied. SQL_NO_DATA on a live connection becomes
// success, then the processing row is cleared and LOB data is sent.
acp_sint32_t ulnExecuteResume(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (ulnExecuteCore(aFnContext, aPtContext) != 0) {
    return -1;
  }
  if (sProducesResultSets(sStmt) || (sStmt->mAttrDeferredPrepare == 1 && sStmt->mIsQuery != 0)) {
    if (ulnFetchRequestFetch(aFnContext, aPtContext, static_cast<acp_sint32_t>(sStmt->mAttrPrefetchRows), 0, 0) != 0) {
      return -1;
    }
  }
  ulnDbc* sDbc = sStmt->mParentDbc;
  const acp_sint32_t sResult = ulnFlushAndReadProtocol(aFnContext, aPtContext, sDbc->mConnectionTimeoutUs);
  if (aFnContext->mSqlReturn == SQL_NO_DATA && sDbc->mIsConnected != 0) {
    sSetReturn(aFnContext, sStmt, SQL_SUCCESS);
  } else if (sResult != 0) {
    sSetCurrentResult(sStmt);
    return -1;
  }
  sSetCurrentResult(sStmt);
  sStmt->mProcessingRow = 0;
  return ulnExecuteLob(aFnContext, aPtContext);
}

// ---------------------------------------------------------------------------
// SQLExecute, SQLExecDirect

void ulnExecResetProgress(ulnStmt* aStmt) {
  aStmt->mProcessingRow = 0;
  aStmt->mProcessingLobRow = 0;
  aStmt->mProcessingParamNumber = 1;
  aStmt->mHasDataAtExecParam = 0;
  ulnBusyStore(&aStmt->mNeedDataFuncID, ULN_FID_NONE);
  ulnStmtSetParamsProcessedValue(aStmt, 0);
}

namespace {

// Resets progress, writes the execution and any prefetch, flushes and reads, then sends LOB data.
acp_sint32_t sExecuteOne(ulnStmt* aStmt, SQLRETURN* aRc) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_EXECUTE, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    *aRc = sFnContext.mSqlReturn;
    return -1;
  }
  ulnPtContext* sPt = &aStmt->mParentDbc->mPtContext;
  (void)ulnInitializeProtocolContext(&sFnContext, sPt);
  ulnExecResetProgress(aStmt);
  acp_sint32_t sResult = ulnExecuteCore(&sFnContext, sPt);
  if (sResult == 0 && (sProducesResultSets(aStmt) || (aStmt->mAttrDeferredPrepare == 1 && aStmt->mIsQuery != 0))) {
    sResult = ulnFetchRequestFetch(&sFnContext, sPt, static_cast<acp_sint32_t>(aStmt->mAttrPrefetchRows), 0, 0);
  }
  bool sStop = false;
  if (sResult == 0 || sFnContext.mSqlReturn == SQL_NEED_DATA) {
    // A walk stopped for data still sends what it wrote before the stop.
    const SQLRETURN sNeed = sFnContext.mSqlReturn;
    // The return code is cleared temporarily so sSendAndRead's success test passes. SQL_NEED_DATA
    // is restored afterwards and LOB sending is skipped.
    if (sNeed == SQL_NEED_DATA) {
      sFnContext.mSqlReturn = SQL_SUCCESS;
    }
    sResult = sSendAndRead(&sFnContext, sPt, aStmt, false, &sStop);
    if (sNeed == SQL_NEED_DATA && sResult == 0) {
      sSetReturn(&sFnContext, aStmt, SQL_NEED_DATA);
    } else if (sResult == 0 && !sStop) {
      sResult = ulnExecuteLob(&sFnContext, sPt);
    }
  }
  if (acpListIsEmpty(&aStmt->mResultList) == ACP_FALSE) {
    sSetCurrentResult(aStmt);
  }
  (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  // SQL_NO_DATA and SQL_NEED_DATA count as success for the trace and for the callers' loops.
  const bool sOk = SQL_SUCCEEDED(sFnContext.mSqlReturn) == ACP_TRUE || sFnContext.mSqlReturn == SQL_NO_DATA ||
                   sFnContext.mSqlReturn == SQL_NEED_DATA;
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, sOk ? "%-18s| %d" : "%-18s| fail: %d", "ulnExecute",
                sFnContext.mSqlReturn);
  (void)ulnExit(&sFnContext);
  *aRc = sFnContext.mSqlReturn;
  return sOk ? 0 : -1;
}

acp_sint32_t sExecDirectOne(ulnStmt* aStmt, const acp_char_t* aText, acp_sint32_t aLength, SQLRETURN* aRc) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_EXECDIRECT, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    *aRc = sFnContext.mSqlReturn;
    return -1;
  }
  ulnPtContext* sPt = &aStmt->mParentDbc->mPtContext;
  // The arguments are checked before the protocol context is set up, so a bad text skips it
  // entirely.
  acp_sint32_t sResult = ulnPrepCheckArgs(&sFnContext, aText, aLength);
  if (sResult == 0) {
    (void)ulnInitializeProtocolContext(&sFnContext, sPt);
    sResult = ulnPrepareCore(&sFnContext, sPt, aText, aLength, ULN_PREPARE_MODE_DIRECT);
    // Progress is reset even when preparation failed.
    ulnExecResetProgress(aStmt);
    if (sResult == 0) {
      sResult = ulnExecuteCore(&sFnContext, sPt);
    }
    if (sResult == 0) {
      sResult = ulnFetchRequestFetch(&sFnContext, sPt, static_cast<acp_sint32_t>(aStmt->mAttrPrefetchRows), 0, 0);
    }
    bool sStop = false;
    if (sResult == 0) {
      sResult = sSendAndRead(&sFnContext, sPt, aStmt, true, &sStop);
    }
    if (sResult == 0 && !sStop) {
      sResult = ulnExecuteLob(&sFnContext, sPt);
    }
    if (acpListIsEmpty(&aStmt->mResultList) == ACP_FALSE) {
      sSetCurrentResult(aStmt);
    }
    (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  }
  const bool sOk = SQL_SUCCEEDED(sFnContext.mSqlReturn) == ACP_TRUE || sFnContext.mSqlReturn == SQL_NO_DATA ||
                   sFnContext.mSqlReturn == SQL_NEED_DATA;
  const acp_sint32_t sShown = ulnTraceTextLength(aText, aLength);
  if (sOk) {
    ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| %d\n [%.*s]", "ulnExecDirect",
                  sFnContext.mSqlReturn, sShown, aText != nullptr ? aText : "");
  } else {
    ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| fail\n [%.*s]", "ulnExecDirect", sShown,
                  aText != nullptr ? aText : "");
  }
  (void)ulnExit(&sFnContext);
  *aRc = sFnContext.mSqlReturn;
  return sOk ? 0 : -1;
}

}  // namespace

// In sub-statement mode each statement of the ring runs in turn. The first failure is recorded as
// the current sub-statement and its return code is returned.
SQLRETURN ulnExecute(ulnStmt* aStmt) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN sRc = SQL_SUCCESS;
  if (aStmt->mIsSubStmtMode == 0) {
    (void)sExecuteOne(aStmt, &sRc);
    return sRc;
  }
  ulnStmt* sStmt = aStmt;
  do {
    if (sExecuteOne(sStmt, &sRc) != 0) {
      aStmt->mCurrentSubStmt = sStmt;
      return sRc;
    }
    sStmt = ulnStmtGetNextSubStmt(sStmt);
  } while (sStmt != aStmt);
  aStmt->mCurrentSubStmt = aStmt;
  return sRc;
}

SQLRETURN ulnExecDirect(ulnStmt* aStmt, const acp_char_t* aText, acp_sint32_t aLength) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN sRc = SQL_SUCCESS;
  if (aStmt->mAttrMultiStatement != 1 || aText == nullptr) {
    (void)sExecDirectOne(aStmt, aText, aLength, &sRc);
    return sRc;
  }
  const acp_char_t* sRest = aText;
  acp_sint32_t sRestLength = aLength;
  ulnStmt* sStmt = aStmt;
  ulnStmt* sLast = aStmt;
  acp_uint32_t sCount = 0;
  // Splits the text into statements. The second and later ones reuse the next sub-statement of the
  // ring, or create one when the ring has come back to aStmt.
  while (sRest != nullptr) {
    const acp_char_t* sText = nullptr;
    acp_sint32_t sLength = 0;
    if (ulnPrepParseQueryStr(nullptr, &sText, &sLength, &sRest, &sRestLength) != 0) {
      break;
    }
    if (sCount > 0) {
      ulnStmt* sNext = ulnStmtGetNextSubStmt(sLast);
      if (sNext == aStmt && ulnStmtMakeSubStmt(sLast, &sNext) != 0) {
        return SQL_ERROR;
      }
      sStmt = sNext;
    }
    // A failure stops the walk and leaves the failing sub-statement current, so diagnostics and
    // results can be read from it.
    if (sExecDirectOne(sStmt, sText, sLength == 0 ? -1 : sLength, &sRc) != 0) {
      aStmt->mIsSubStmtMode = 1;
      aStmt->mCurrentSubStmt = sStmt;
      return sRc;
    }
    sLast = sStmt;
    sCount++;
  }
  if (sCount > 1) {
    aStmt->mIsSubStmtMode = 1;
    aStmt->mCurrentSubStmt = aStmt;
    // Sub-statements left from an earlier, longer text are cleaned up.
    ulnStmt* sLeftOver = ulnStmtGetNextSubStmt(sLast);
    if (sLeftOver != aStmt) {
      ulnStmtCleanUpSubStmt(aStmt, sLeftOver);
    }
  }
  return sRc;
}

// ---------------------------------------------------------------------------
// Row counts and more results

SQLRETURN ulnRowCount(ulnStmt* aStmt, acp_sint32_t* aCount) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnStmt* sStmt = ulnStmtGetCurrent(aStmt);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_ROWCOUNT, ulnObjectOf(sStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  // -1 is returned when there is no current result or it is not a row-count result.
  acp_sint64_t sCount = -1;
  if (aCount == nullptr) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
  } else {
    ulnResult* sResult = sStmt->mCurrentResult;
    if (sResult != nullptr && (sResult->mType & ULN_RESULT_TYPE_ROWCOUNT) != 0) {
      sCount = sResult->mAffectedRowCount;
    }
    *aCount = static_cast<acp_sint32_t>(sCount);
  }
  const bool sOk = SQL_SUCCEEDED(sFnContext.mSqlReturn) == ACP_TRUE;
  ULN_TRACE_LOG(&sFnContext, sOk ? ULN_TRACE_LOG_MID : ULN_TRACE_LOG_LOW, nullptr, 0,
                sOk ? "%-18s| [cnt: %llu]" : "%-18s| [cnt: %llu] fail", "ulnRowCount",
                static_cast<unsigned long long>(sCount));
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// Sums the total affected counts over the ring's statements that have no result sets. -1 is
// returned if every statement has result sets.
SQLRETURN ulnRowCountByMultiStmt(ulnStmt* aStmt, acp_sint32_t* aCount) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_ROWCOUNT, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (aCount == nullptr) {
    if (ulnEnter(&sFnContext, nullptr) != 0) {
      return sFnContext.mSqlReturn;
    }
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
    (void)ulnExit(&sFnContext);
    return sFnContext.mSqlReturn;
  }
  acp_sint64_t sSum = 0;
  bool sFound = false;
  bool sTooBig = false;
  ulnStmt* sStmt = aStmt;
  do {
    ulnFnContext sSub;
    ulnInitializeFnContext(&sSub, ULN_FID_ROWCOUNT, ulnObjectOf(sStmt), ULN_OBJ_TYPE_STMT);
    if (ulnEnter(&sSub, nullptr) != 0) {
      return sSub.mSqlReturn;
    }
    if (sStmt->mResultSetCount == 0) {
      sFound = true;
      sSum += sStmt->mTotalAffectedRowCount;
      // A negative running sum is taken as overflow and reported as a value too big.
      if (sSum < 0) {
        sTooBig = true;
      }
    }
    (void)ulnExit(&sSub);
    sStmt = ulnStmtGetNextSubStmt(sStmt);
  } while (sStmt != aStmt);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  if (sTooBig) {
    (void)ulnError(&sFnContext, ulnErrorCode_ValueTooBigForParam);
  }
  *aCount = static_cast<acp_sint32_t>(sFound ? sSum : -1);
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| [cnt: %llu]", "ulnRowCountByMultiStmt",
                static_cast<unsigned long long>(sFound ? sSum : -1));
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

acp_sint32_t ulnMoreResultsCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  // The server cursor is considered closed unless it is holdable.
  if (sStmt->mCursor.mHoldability != SQL_CURSOR_HOLD_ON) {
    sStmt->mCursor.mServerCursorState = 0;
  }
  // Results already received are walked first; only then does the statement ask the server for its
  // next result set.
  ulnResult* sNext = sStmt->mCurrentResult != nullptr ? ulnStmtGetNextResult(sStmt) : nullptr;
  if (sNext != nullptr) {
    sStmt->mCurrentResult = sNext;
    ulnDiagSetRowCount(&sStmt->mObj.mDiagHeader, sNext->mAffectedRowCount);
    return 0;
  }
  // Result sets are numbered from 0, so with 3 sets the walk moves on while the current ID is 0 or
  // 1.
  if (sStmt->mResultSetCount > 0 && sStmt->mCurrentResultSetID + 1 < sStmt->mResultSetCount) {
    sStmt->mCurrentResultSetID++;
    if (sStmt->mCurrentResult == nullptr) {
      ulnResult* sResult = nullptr;
      if (ulnExecTakeResult(sStmt, &sResult) != 0) {
        return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnMoreResultsCore");
      }
      acpListAppendNode(&sStmt->mResultList, &sResult->mList);
      sStmt->mCurrentResult = sResult;
    }
    sStmt->mCurrentResult->mType = ULN_RESULT_TYPE_RESULTSET;
    ulnDesc* sIrd = ulnStmtGetIrd(sStmt);
    // The row descriptor is reset because the next result set brings its own columns, requested
    // below.
    if (sIrd == nullptr || ulnDescRollBackToInitial(sIrd) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnMoreResultsCore");
    }
    ulnDescInitialize(sIrd, &sStmt->mObj);
    if (sStmt->mCache != nullptr) {
      ulnCacheReset(sStmt->mCache);
    }
    // The LOB cache's inline bytes lived in the rows just discarded.
    (void)ulnLobCacheReInitialize(static_cast<ulnLobCache*>(sStmt->mLobCache));
    if (sStmt->mKeyset != nullptr) {
      (void)ulnKeysetInitialize(sStmt->mKeyset);
    }
    // The cursor, the GetData column and the last row position are reset for the new set.
    ulnCursorSetPosition(&sStmt->mCursor, ULN_CURSOR_POS_BEFORE_START);
    sStmt->mGetDataColumn = ULN_GD_COLUMN_NONE;
    sStmt->mLastRowPosition = -1;
    const acp_uint32_t sPrefetch =
        sStmt->mCache != nullptr ? ulnCacheCalcPrefetchRowSize(sStmt->mCache, &sStmt->mCursor) : 0;
    if (ulnWriteColumnInfoGetREQ(aFnContext, aPtContext, 0) != 0 ||
        ulnFetchRequestFetch(aFnContext, aPtContext, static_cast<acp_sint32_t>(sPrefetch), 0, 0) != 0 ||
        ulnFlushAndReadProtocol(aFnContext, aPtContext, sStmt->mParentDbc->mConnectionTimeoutUs) != 0) {
      return -1;
    }
    return 0;
  }
  // No more results in this statement. ulnMoreResults then moves on to the next sub-statement, if
  // any.
  sSetReturn(aFnContext, sStmt, SQL_NO_DATA);
  return 0;
}

SQLRETURN ulnMoreResults(ulnStmt* aStmt) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnStmt* sStmt = ulnStmtGetCurrent(aStmt);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_MORERESULTS, ulnObjectOf(sStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  ulnPtContext* sPt = &sStmt->mParentDbc->mPtContext;
  (void)ulnInitializeProtocolContext(&sFnContext, sPt);
  (void)ulnMoreResultsCore(&sFnContext, sPt);
  (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  (void)ulnExit(&sFnContext);
  SQLRETURN sRc = sFnContext.mSqlReturn;
  // In sub-statement mode, SQL_NO_DATA moves to the next statement of the ring and reports
  // success, unless the ring is back at aStmt.
  if (aStmt->mIsSubStmtMode != 0 && sRc == SQL_NO_DATA) {
    ulnStmt* sNext = ulnStmtGetNextSubStmt(sStmt);
    if (sNext != aStmt) {
      aStmt->mCurrentSubStmt = sNext;
      sRc = SQL_SUCCESS;
    }
  }
  return sRc;
}
