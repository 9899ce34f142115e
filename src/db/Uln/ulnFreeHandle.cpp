// Freeing handles and the statement-level free: see ulnAllocHandle.h.
#include <cstring>

#include "ulnAllocHandle.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnFreeHandle"

namespace {

// Logs a failed free at the low trace level with the handle's type name, pointer and return code.
// It passes no function context, since a failed free may have no usable object.
void sTraceFail(const acp_char_t* aTypeName, void* aHandle, SQLRETURN aRc) {
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| %-4s [%p] fail: %d", "ulnFreeHandle", aTypeName,
                aHandle, static_cast<acp_sint32_t>(aRc));
}

// Logs at the mid trace level. ulnFreeHandle calls it after every connection, statement or
// descriptor free, whether it succeeded or not; environment frees return before reaching it.
void sTraceDone(const acp_char_t* aTypeName, void* aHandle, SQLRETURN aRc) {
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| %-4s [%p] %d", "ulnFreeHandle", aTypeName, aHandle,
                static_cast<acp_sint32_t>(aRc));
}

// The statements a free works on, in order: those of a sub-statement ring
// from the one after the handle round to the handle, or the handle alone.
template <typename F>
SQLRETURN sForEachInRing(ulnStmt* aStmt, F aEach) {
  // A ring walk needs a valid statement in sub-statement mode. Anything else, including a handle
  // that is not a statement, goes to aEach alone, whose ulnEnter then decides the result.
  bool sRing = ulnObjectIsHandleOf(aStmt, ULN_OBJ_TYPE_STMT) == ACP_TRUE && aStmt->mIsSubStmtMode != 0;
  if (!sRing) {
    return aEach(aStmt);
  }
  SQLRETURN sRc = SQL_SUCCESS;
  // The walk starts after the handle so the handle itself comes last. Example: for ring A→B→C→A
  // with handle A, the order is B, C, A.
  ulnStmt* sStmt = ulnStmtGetNextSubStmt(aStmt);
  while (true) {
    // The next link is read before aEach runs because aEach may destroy sStmt (sFreeOneStmt does),
    // after which its link could not be read.
    ulnStmt* sNext = ulnStmtGetNextSubStmt(sStmt);
    bool sLast = sStmt == aStmt;
    sRc = aEach(sStmt);
    // The walk stops at the first failure, so statements later in the ring are left untouched; the
    // result of the last call is returned.
    if (sLast || !SQL_SUCCEEDED(sRc)) {
      return sRc;
    }
    sStmt = sNext;
  }
}

SQLRETURN sFreeEnv(ulnEnv* aEnv) {
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| %-4s [%p]", "ulnFreeHandle", "env",
                static_cast<void*>(aEnv));
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_FREEHANDLE_ENV, ulnObjectOf(aEnv), ULN_OBJ_TYPE_ENV);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  // The lock is read before ulnEnvDestroy because aEnv cannot be read afterwards. The lock is left
  // and destroyed only once the environment is gone.
  ulnLock* sLock = aEnv->mObj.mLock;
  acp_sint32_t sResult = ulnEnvDestroy(aEnv);
  ulnLockLeaveCall(sLock);
  ulnLockDestroy(sLock);
  if (sResult != 0) {
    // The environment is gone; only the client stop failed. There is no
    // object left to carry a diagnostic.
    sTraceFail("env", aEnv, SQL_ERROR);
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

SQLRETURN sFreeDbc(ulnDbc* aDbc) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_FREEHANDLE_DBC, ulnObjectOf(aDbc), ULN_OBJ_TYPE_DBC);
  // When the handle is not a connection, only ulnEnter runs, and its return code is returned; the
  // parent environment is never read.
  if (ulnObjectIsHandleOf(aDbc, ULN_OBJ_TYPE_DBC) == ACP_FALSE) {
    (void)ulnEnter(&sFnContext, nullptr);
    return sFnContext.mSqlReturn;
  }
  ulnEnv* sEnv = aDbc->mParentEnv;
  // The environment's lock is taken before ulnEnter and released on every path out. It covers
  // removing the connection from the environment.
  ulnLockAcquire(sEnv->mObj.mLock);
  if (ulnEnter(&sFnContext, sEnv) != 0) {
    ulnLockRelease(sEnv->mObj.mLock);
    return sFnContext.mSqlReturn;
  }
  // The lock and condition are read now because ulnDbcDestroy frees the connection they belong to.
  ulnLock* sLock = aDbc->mObj.mLock;
  ulnCond* sCond = aDbc->mObj.mCond;
  // If removal fails, the connection is not destroyed; the diagnostic goes on the still-live
  // connection and the call exits normally.
  if (ulnEnvRemoveDbc(sEnv, aDbc) != 0) {
    (void)ulnError(&sFnContext, ulnErrorCode_MemoryManagementError, "Freeing DBC handle.");
    (void)ulnExit(&sFnContext);
    ulnLockRelease(sEnv->mObj.mLock);
    return sFnContext.mSqlReturn;
  }
  (void)ulnDbcDestroy(aDbc);
  ulnLockLeaveCall(sLock);
  ulnLockDestroy(sLock);
  ulnCondDestroy(sCond);
  // The object is gone, so ulnExit is not used. The handle is cleared and the exit-phase state
  // function runs on the context alone.
  sFnContext.mHandle.mObj = nullptr;
  sFnContext.mWhere = ULN_STATE_EXIT_POINT;
  (void)ulnSFID_95(&sFnContext);
  ulnLockRelease(sEnv->mObj.mLock);
  return sFnContext.mSqlReturn;
}

SQLRETURN sFreeOneStmt(ulnStmt* aStmt) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_FREEHANDLE_STMT, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  // The parent connection is read only from a valid statement handle; otherwise ulnEnter receives
  // nullptr.
  ulnDbc* sDbc = ulnObjectIsHandleOf(aStmt, ULN_OBJ_TYPE_STMT) == ACP_TRUE ? aStmt->mParentDbc : nullptr;
  if (ulnEnter(&sFnContext, sDbc) != 0) {
    return sFnContext.mSqlReturn;
  }
  acp_sint32_t sResult = 0;
  // The child statement is freed first. The parent's pointer to it is cleared only on success, so
  // a failed free leaves the child reachable and the parent intact.
  if (aStmt->mChildStmt != nullptr) {
    sResult = ulnFreeHandleStmtBody(&sFnContext, sDbc, aStmt->mChildStmt, ACP_TRUE);
    if (sResult == 0) {
      aStmt->mChildStmt = nullptr;
    }
  }
  if (sResult == 0) {
    sResult = ulnFreeHandleStmtBody(&sFnContext, sDbc, aStmt, ACP_TRUE);
  }
  if (sResult != 0) {
    ulnErrorCheckBodyFailure(&sFnContext, sResult, "ulnFreeHandle");
    (void)ulnExit(&sFnContext);
    return sFnContext.mSqlReturn;
  }
  // The statement is gone: its connection's transition, then the lock goes.
  ulnLock* sLock = sDbc->mObj.mLock;
  // Once the statement is freed, the exit transition runs by hand, as in sFreeDbc.
  sFnContext.mWhere = ULN_STATE_EXIT_POINT;
  (void)ulnSFID_26(&sFnContext);
  // The context stops claiming the lock, and the lock is then left directly on the connection.
  sFnContext.mIsLocked = 0;
  ulnLockLeaveCall(sLock);
  return sFnContext.mSqlReturn;
}

SQLRETURN sFreeDesc(ulnDesc* aDesc) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_FREEHANDLE_DESC, ulnObjectOf(aDesc), ULN_OBJ_TYPE_DESC);
  ulnObject* sParent = ulnObjectIsHandleOf(aDesc, ULN_OBJ_TYPE_DESC) == ACP_TRUE ? aDesc->mParentObject : nullptr;
  if (ulnEnter(&sFnContext, sParent) != 0) {
    return sFnContext.mSqlReturn;
  }
  // An automatically allocated descriptor cannot be freed by the application; the call fails with
  // a diagnostic and the descriptor stays.
  if (aDesc->mAllocType == SQL_DESC_ALLOC_AUTO) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidUseOfAutoDesc);
    (void)ulnExit(&sFnContext);
    return sFnContext.mSqlReturn;
  }
  // The lock is read before the body destroys the descriptor.
  ulnLock* sLock = aDesc->mObj.mLock;
  // The connection comes from the descriptor's parent. For an environment parent this is NULL,
  // which the body treats as a failure.
  if (ulnFreeHandleDescBody(&sFnContext, ulnObjectGetDbc(sParent), aDesc) != 0) {
    (void)ulnExit(&sFnContext);
    return sFnContext.mSqlReturn;
  }
  sFnContext.mIsLocked = 0;
  ulnLockLeaveCall(sLock);
  return sFnContext.mSqlReturn;
}

}  // namespace

SQLRETURN ulnFreeHandle(acp_sint16_t aHandleType, void* aHandle) {
  // The names are indexed by handle type: SQL_HANDLE_ENV through SQL_HANDLE_DESC are 1 to 4, and
  // index 0 serves every other value.
  static const acp_char_t* const sNames[] = {"invalid", "env", "dbc", "stmt", "desc"};
  const acp_char_t* sName = (aHandleType >= SQL_HANDLE_ENV && aHandleType <= SQL_HANDLE_DESC) ? sNames[aHandleType]
                                                                                              : sNames[0];
  // A null handle or unknown type returns SQL_INVALID_HANDLE without building a function context.
  if (aHandle == nullptr || sName == sNames[0]) {
    sTraceFail(sName, aHandle, SQL_INVALID_HANDLE);
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN sRc = SQL_SUCCESS;
  switch (aHandleType) {
    case SQL_HANDLE_ENV:
      // An environment free returns here, so it gets no completion trace.
      return sFreeEnv(static_cast<ulnEnv*>(aHandle));
    case SQL_HANDLE_DBC:
      sRc = sFreeDbc(static_cast<ulnDbc*>(aHandle));
      break;
    case SQL_HANDLE_STMT:
      // A statement in sub-statement mode frees its whole ring, stopping at the first failure.
      sRc = sForEachInRing(static_cast<ulnStmt*>(aHandle), sFreeOneStmt);
      break;
    default:
      sRc = sFreeDesc(static_cast<ulnDesc*>(aHandle));
      break;
  }
  sTraceDone(sName, aHandle, sRc);
  return sRc;
}

acp_sint32_t ulnFreeHandleStmtBody(ulnFnContext* aFnContext, ulnDbc* aDbc, ulnStmt* aStmt,
                                   acp_bool_t aSendFreeReq) {
  // A free request goes to the server only when it was asked for, the statement was prepared and
  // the connection is up. If the request fails, the statement stays in its connection's list,
  // undestroyed.
  if (aSendFreeReq == ACP_TRUE && aStmt->mIsPrepared != 0 && aDbc->mIsConnected != 0) {
    if (ulnFreeHandleStmtSendFreeREQ(aFnContext, aStmt, 1) != 0) {
      return -1;
    }
  }
  // Because of short-circuit evaluation, the statement is destroyed only after it was removed from
  // its connection.
  if (ulnDbcRemoveStmt(aDbc, aStmt) != 0 || ulnStmtDestroy(aStmt) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "Freeing STMT handle.");
    return -1;
  }
  return 0;
}

// ulnFinalizeProtocolContext runs whether the write or the flush failed. The result is the first
// failure, or 0.
acp_sint32_t ulnFreeHandleStmtSendFreeREQ(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint8_t aMode) {
  ulnDbc* sDbc = aStmt->mParentDbc;
  ulnPtContext* sPt = &sDbc->mPtContext;
  (void)ulnInitializeProtocolContext(aFnContext, sPt);
  acp_sint32_t sResult = ulnWriteFreeREQ(aFnContext, sPt, aStmt->mStatementID, aMode);
  if (sResult == 0) {
    sResult = ulnFlushAndReadProtocol(aFnContext, sPt, sDbc->mConnectionTimeoutUs);
  }
  (void)ulnFinalizeProtocolContext(aFnContext, sPt);
  return sResult;
}

acp_sint32_t ulnFreeHandleDescBody(ulnFnContext* aFnContext, ulnDbc* aDbc, ulnDesc* aDesc) {
  // Each statement that uses this descriptor as its APD or ARD gets its original descriptor back,
  // so none is left pointing at the freed one.
  for (acp_list_node_t* sNode = aDesc->mAssociatedStmtList.mNext; sNode != &aDesc->mAssociatedStmtList;
       sNode = sNode->mNext) {
    ulnStmt* sStmt = ulnDescGetAssociatedStmt(sNode);
    if (sStmt->mAttrApd == aDesc) {
      ulnRecoverOriginalApd(sStmt);
    }
    if (sStmt->mAttrArd == aDesc) {
      ulnRecoverOriginalArd(sStmt);
    }
  }
  // A missing connection counts as a failure, and the descriptor is then not destroyed.
  if (aDbc == nullptr || ulnDbcRemoveDesc(aDbc, aDesc) != 0 || ulnDescDestroy(aDesc) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "Freeing DESC handle.");
    return -1;
  }
  return 0;
}

// SQL_CLOSE only closes the cursor; bindings and parameters stay.
acp_sint32_t ulnFreeStmtClose(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  return ulnCursorClose(aFnContext, &aStmt->mCursor);
}

acp_sint32_t ulnFreeStmtUnbind(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  ulnDesc* sArd = ulnStmtGetArd(aStmt);
  if (sArd == nullptr) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFreeStmtUnbind");
    return -1;
  }
  uluMemory* sMemory = aStmt->mObj.mMemory;
  acp_list_t sKept;
  acp_uint32_t sMark = 0;
  // The list of statements associated with the ARD is saved in the statement's memory before the
  // reset and put back afterward, so those associations survive the reset.
  bool sKeep = acpListIsEmpty(&sArd->mAssociatedStmtList) == ACP_FALSE;
  if (sKeep && ulnDescSaveAssociatedStmtList(sArd, sMemory, &sKept, &sMark) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFreeStmtUnbind");
    return -1;
  }
  // The order is: roll back, re-initialize with the same parent, then restore the saved list. A
  // failure at any step posts a diagnostic and returns at once.
  if (ulnDescRollBackToInitial(sArd) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFreeStmtUnbind");
    return -1;
  }
  ulnDescInitialize(sArd, sArd->mParentObject);
  if (sKeep && ulnDescRecoverAssociatedStmtList(sArd, sMemory, &sKept, sMark) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFreeStmtUnbind");
    return -1;
  }
  return 0;
}

acp_sint32_t ulnFreeStmtResetParams(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  ulnDesc* sApd = ulnStmtGetApd(aStmt);
  ulnDesc* sIpd = ulnStmtGetIpd(aStmt);
  if (sApd == nullptr || sIpd == nullptr) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFreeStmtResetParams");
    return -1;
  }
  uluMemory* sMemory = aStmt->mObj.mMemory;
  acp_list_t sKept;
  acp_uint32_t sMark = 0;
  bool sKeep = acpListIsEmpty(&sApd->mAssociatedStmtList) == ACP_FALSE;
  // If the APD save or rollback fails, nothing else is reset. The IPD is then re-initialized and
  // rolled back, and the APD re-initialized and its list restored.
  if ((sKeep && ulnDescSaveAssociatedStmtList(sApd, sMemory, &sKept, &sMark) != 0) ||
      ulnDescRollBackToInitial(sApd) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFreeStmtResetParams");
    return -1;
  }
  ulnDescInitialize(sIpd, sIpd->mParentObject);
  if (ulnDescRollBackToInitial(sIpd) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFreeStmtResetParams");
    return -1;
  }
  ulnDescInitialize(sApd, sApd->mParentObject);
  if (sKeep && ulnDescRecoverAssociatedStmtList(sApd, sMemory, &sKept, sMark) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFreeStmtResetParams");
    return -1;
  }
  // The parameter count is zeroed only after both descriptors were reset.
  aStmt->mParamCount = 0;
  return 0;
}

SQLRETURN ulnFreeStmt(ulnStmt* aStmt, acp_uint16_t aOption) {
  // SQL_DROP is the same as freeing the statement handle, ring included.
  if (aOption == SQL_DROP) {
    return ulnFreeHandle(SQL_HANDLE_STMT, aStmt);
  }
  // The handle is checked here because mIsSubStmtMode is read after the walk.
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  // Tracks the last statement whose ulnEnter passed. Example: for ring A→B→C with handle A, if the
  // close fails in C's body, the current sub-statement becomes C; if C's ulnEnter refuses, it
  // stays B.
  ulnStmt* sLastHandled = aStmt;
  SQLRETURN sRc = sForEachInRing(aStmt, [aOption, &sLastHandled](ulnStmt* aEach) -> SQLRETURN {
    ulnFnContext sFnContext;
    // A copy of the option is passed to ulnEnter as the state argument.
    acp_uint16_t sOption = aOption;
    ulnInitializeFnContext(&sFnContext, ULN_FID_FREESTMT, ulnObjectOf(aEach), ULN_OBJ_TYPE_STMT);
    if (ulnEnter(&sFnContext, &sOption) != 0) {
      return sFnContext.mSqlReturn;
    }
    sLastHandled = aEach;
    acp_sint32_t sResult = 0;
    switch (aOption) {
      case SQL_CLOSE:
        sResult = ulnFreeStmtClose(&sFnContext, aEach);
        break;
      case SQL_UNBIND:
        sResult = ulnFreeStmtUnbind(&sFnContext, aEach);
        break;
      case SQL_RESET_PARAMS:
        sResult = ulnFreeStmtResetParams(&sFnContext, aEach);
        break;
      default:
        // The result of ulnError becomes the body result, so an unknown option fails like a failed
        // body.
        sResult = ulnError(&sFnContext, ulnErrorCode_InvalidAttrOption, static_cast<acp_sint32_t>(aOption));
        break;
    }
    ulnErrorCheckBodyFailure(&sFnContext, sResult, "ulnFreeStmt");
    (void)ulnExit(&sFnContext);
    return sFnContext.mSqlReturn;
  });
  if (aStmt->mIsSubStmtMode != 0) {
    aStmt->mCurrentSubStmt = sLastHandled;
  }
  return sRc;
}
