// Ending work: see ulnTransaction.h.
#include "ulnTransaction.h"

#include "acpMem.h"
#include "ulnBlockReader.h"
#include "ulnCommunication.h"
#include "ulnCursor.h"
#include "ulnDbc.h"
#include "ulnDiagnostic.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnStateMachine.h"
#include "ulnLobCache.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnTransaction"

namespace {

// Completion codes sent to the server are commit 0 and rollback 1; this value marks any other
// completion type, and ulnEndTranDbc refuses it and anything larger.
constexpr acp_uint16_t kInvalidCompletion = 2;

acp_uint16_t sCompletion(acp_uint16_t aType) {
  return aType == SQL_COMMIT ? 0 : aType == SQL_ROLLBACK ? 1 : kInvalidCompletion;
}

}  // namespace

// Ends one connection's work with a completion code that has already been mapped. It is called
// directly for SQL_HANDLE_DBC and once for each connection of an environment.
SQLRETURN ulnEndTranDbc(ulnDbc* aDbc, acp_uint16_t aCompletion) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_ENDTRAN, ulnObjectOf(aDbc), ULN_OBJ_TYPE_DBC);
  acp_sint16_t sType = SQL_HANDLE_DBC;
  // A failed entry returns its own result and skips the exit step.
  if (ulnEnter(&sFnContext, &sType) != 0) {
    return sFnContext.mSqlReturn;
  }
  // The checks run in order: XA, then completion code, then connection. An XA connection therefore
  // fails even when the code is valid.
  if (ulnIsXaConnection(aDbc) == ACP_TRUE) {
    // The transaction manager ends an XA connection's work; no record.
    sFnContext.mSqlReturn = SQL_ERROR;
    ulnDiagSetReturnCode(&aDbc->mObj.mDiagHeader, SQL_ERROR);
  } else if (aCompletion >= kInvalidCompletion) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidTransactionOpcode);
  } else if (aDbc->mIsConnected == 0) {
    (void)ulnError(&sFnContext, ulnErrorCode_ConnectionDoesNotExist);
  } else if (aDbc->mAttrAutoCommit != 1) {
    // With autocommit on (1), nothing is sent and the call succeeds. Otherwise one transaction
    // request is written, and the reply is read within the connection timeout.
    ulnPtContext* sPt = &aDbc->mPtContext;
    (void)ulnInitializeProtocolContext(&sFnContext, sPt);
    // LOB caches are dropped only when both the write and the reply succeed; a failed exchange
    // keeps them.
    if (ulnWriteTransactionREQ(&sFnContext, sPt, aCompletion) == 0 &&
        ulnFlushAndReadProtocol(&sFnContext, sPt, aDbc->mConnectionTimeoutUs) == 0) {
      // The transaction's locators are gone on the server.
      for (acp_list_node_t* sNode = aDbc->mStmtList.mNext; sNode != &aDbc->mStmtList; sNode = sNode->mNext) {
        // Every statement on the connection loses its cache, whatever its cursor state. The
        // pointer is cleared so that no statement keeps a destroyed cache.
        ulnStmt* sStmt = static_cast<ulnStmt*>(sNode->mObj);
        ulnLobCache* sLobCache = static_cast<ulnLobCache*>(sStmt->mLobCache);
        ulnLobCacheDestroy(&sLobCache);
        sStmt->mLobCache = nullptr;
      }
    }
    (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// The completion type is mapped once; the environment path or the connection path reports an
// invalid one. Any other handle type returns SQL_ERROR with no diagnostic and no trace line.
SQLRETURN ulnEndTran(acp_sint16_t aHandleType, void* aHandle, acp_uint16_t aCompletionType) {
  const acp_uint16_t sCompletion = ::sCompletion(aCompletionType);
  SQLRETURN sRc = SQL_ERROR;
  if (aHandleType == SQL_HANDLE_ENV) {
    ulnEnv* sEnv = static_cast<ulnEnv*>(aHandle);
    ulnFnContext sFnContext;
    ulnInitializeFnContext(&sFnContext, ULN_FID_ENDTRAN, ulnObjectOf(sEnv), ULN_OBJ_TYPE_ENV);
    if (ulnEnter(&sFnContext, &aHandleType) != 0) {
      return sFnContext.mSqlReturn;
    }
    if (sCompletion == kInvalidCompletion) {
      (void)ulnError(&sFnContext, ulnErrorCode_InvalidTransactionOpcode);
    } else {
      // Every connection is attempted even after one fails. The environment's result becomes
      // SQL_ERROR if any connection failed.
      for (acp_list_node_t* sNode = sEnv->mDbcList.mNext; sNode != &sEnv->mDbcList; sNode = sNode->mNext) {
        const SQLRETURN sOne = ulnEndTranDbc(static_cast<ulnDbc*>(sNode->mObj), sCompletion);
        if (SQL_SUCCEEDED(sOne) == ACP_FALSE) {
          // The diagnostics stay on the connection that failed.
          sFnContext.mSqlReturn = SQL_ERROR;
          ulnDiagSetReturnCode(&sEnv->mObj.mDiagHeader, SQL_ERROR);
        }
      }
    }
    (void)ulnExit(&sFnContext);
    sRc = sFnContext.mSqlReturn;
  } else if (aHandleType == SQL_HANDLE_DBC) {
    sRc = ulnEndTranDbc(static_cast<ulnDbc*>(aHandle), sCompletion);
  }
  // Only the two handled types with a non-NULL handle are traced, and sRc is logged after the
  // work, so the line shows the final result.
  if (aHandle != nullptr && (aHandleType == SQL_HANDLE_ENV || aHandleType == SQL_HANDLE_DBC)) {
    // A context that only names the handle for the trace line: one set up
    // for a call would reset the handle's return code, which must go on
    // reading this call's result.
    ulnFnContext sTrace{};
    // Only the handle is set, so the object field shows the connection pointer for a DBC handle
    // and dashes for an environment.
    sTrace.mHandle.mObj = static_cast<ulnObject*>(aHandle);
    ULN_TRACE_LOG(&sTrace, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| [handle: %d type: %d] %d", "ulnEndTran",
                  static_cast<acp_sint32_t>(aHandleType), static_cast<acp_sint32_t>(aCompletionType), sRc);
  }
  return sRc;
}

// The transaction reply carries nothing the client keeps, so this callback only acknowledges it.
ACI_RC ulnCallbackTransactionResult(cmiProtocolContext*, cmiProtocol*, void*, void*) { return ACI_SUCCESS; }

// ---------------------------------------------------------------------------
// SQLCloseCursor

namespace {

// Closes one statement's cursor inside its own entry/exit pair. It returns 0 for success or
// success with info and -1 otherwise, leaving the result in *aRc.
acp_sint32_t sCloseOne(ulnStmt* aStmt, SQLRETURN* aRc) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_CLOSECURSOR, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    *aRc = sFnContext.mSqlReturn;
    return -1;
  }
  if (ulnCursorClose(&sFnContext, &aStmt->mCursor) == 0) {
    // After a successful close, every result node moves to the free list for reuse and the
    // result-set position resets to none.
    while (acpListIsEmpty(&aStmt->mResultList) == ACP_FALSE) {
      acp_list_node_t* sNode = acpListGetFirstNode(&aStmt->mResultList);
      acpListDeleteNode(sNode);
      acpListAppendNode(&aStmt->mResultFreeList, sNode);
    }
    aStmt->mResultSetCount = 0;
    aStmt->mCurrentResultSetID = 0;
    aStmt->mCurrentResult = nullptr;
  }
  (void)ulnExit(&sFnContext);
  *aRc = sFnContext.mSqlReturn;
  return SQL_SUCCEEDED(*aRc) == ACP_TRUE ? 0 : -1;
}

}  // namespace

// The handle is checked before any context exists, so an invalid handle gets SQL_INVALID_HANDLE
// and no diagnostics.
SQLRETURN ulnCloseCursor(ulnStmt* aStmt) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN sRc = SQL_SUCCESS;
  if (aStmt->mIsSubStmtMode == 0) {
    (void)sCloseOne(aStmt, &sRc);
    return sRc;
  }
  // In sub-statement mode, each statement that ulnStmtGetSubStmtBySELECT yields is closed in turn.
  // The first failure stops the walk, is kept as the current sub-statement, and its result is
  // returned; with no sub-statements the result stays SQL_SUCCESS.
  for (ulnStmt* sStmt = ulnStmtGetSubStmtBySELECT(aStmt, aStmt); sStmt != nullptr;
       sStmt = ulnStmtGetSubStmtBySELECT(aStmt, sStmt)) {
    if (sCloseOne(sStmt, &sRc) != 0) {
      aStmt->mCurrentSubStmt = sStmt;
      break;
    }
  }
  return sRc;
}

// ---------------------------------------------------------------------------
// SQLGetPlan

SQLRETURN ulnGetPlan(ulnStmt* aStmt, acp_char_t** aPlan) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_GETPLAN, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  ulnDbc* sDbc = aStmt->mParentDbc;
  // A plan is given only when the connection has plan explain on and the statement is prepared;
  // otherwise a function sequence error is raised.
  if (sDbc->mExplainPlan == 0 || aStmt->mIsPrepared == 0) {
    (void)ulnError(&sFnContext, ulnErrorCode_FunctionSequenceError);
  } else {
    ulnPtContext* sPt = &sDbc->mPtContext;
    (void)ulnInitializeProtocolContext(&sFnContext, sPt);
    // *aPlan points at the statement's own buffer, which ulnCallbackPlanGetResult fills during the
    // read and which the next plan reply frees and replaces. A NULL aPlan still sends the request.
    if (ulnWritePlanGetREQ(&sFnContext, sPt, aStmt->mStatementID) == 0 &&
        ulnFlushAndReadProtocol(&sFnContext, sPt, sDbc->mConnectionTimeoutUs) == 0 && aPlan != nullptr) {
      *aPlan = aStmt->mPlanTree;
    }
    (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

ACI_RC ulnCallbackPlanGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  // The fixed part is two 4-byte fields: the statement ID, then the plan length.
  if (!r.has(8)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackPlanGetResult");
    return ACI_FAILURE;
  }
  const acp_uint32_t sStatementID = r.u32();
  const acp_uint32_t sLength = r.u32();
  ulnObject* sObj = sFnContext->mHandle.mObj;
  ulnStmt* sStmt = sObj != nullptr && ulnObjectGetType(sObj) == ULN_OBJ_TYPE_STMT ? reinterpret_cast<ulnStmt*>(sObj)
                                                                                  : nullptr;
  const acp_time_t sWait = sStmt != nullptr ? sStmt->mParentDbc->mConnectionTimeoutUs : 0;
  // On a mismatched or missing statement the plan bytes are skipped so the stream stays aligned
  // for what follows. The error is recorded, but the callback succeeds if the skip does.
  if (sStmt == nullptr || sStmt->mStatementID != sStatementID) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError,
                   "Statement IDs are not match in CallbackPlanGetResult.");
    return cmiSplitSkipRead(aPtContext, sLength, sWait) == ACI_SUCCESS ? ACI_SUCCESS : ACI_FAILURE;
  }
  // length + 1 would wrap to an empty buffer for the largest length: a
  // server that claims 4 GB of plan text is not answered.
  if (sLength == 0xFFFFFFFFu) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackPlanGetResult");
    // Marks the whole read block as consumed, discarding the rest of this reply.
    aPtContext->mReadBlock->mCursor = aPtContext->mReadBlock->mDataSize;
    return ACI_FAILURE;
  }
  // The earlier plan is freed before room is allocated for the new one.
  ulnStmtFreePlanTree(sStmt);
  // One extra byte holds the terminator: a 120-byte plan gets 121 bytes, with the text in 0..119
  // and the NUL at 120.
  if (ulnStmtAllocPlanTree(sStmt, sLength + 1) != 0) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "CallbackPlanGetResult");
    return cmiSplitSkipRead(aPtContext, sLength, sWait) == ACI_SUCCESS ? ACI_SUCCESS : ACI_FAILURE;
  }
  // The text may span several blocks, and the read may wait up to the connection timeout. A failed
  // read becomes a communication diagnostic.
  if (cmiSplitRead(aPtContext, sLength, reinterpret_cast<acp_uint8_t*>(sStmt->mPlanTree), sWait) != ACI_SUCCESS) {
    (void)ulnErrHandleCmError(sFnContext, aPtContext);
    return ACI_FAILURE;
  }
  sStmt->mPlanTree[sLength] = '\0';
  return ACI_SUCCESS;
}
