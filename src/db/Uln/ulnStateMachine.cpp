// The call gates: see ulnStateMachine.h for the states and the locking.
#include "ulnStateMachine.h"

#include "ulnDbc.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnLock.h"
#include "ulnStmt.h"

#define ULN_SOURCE "src/ul/uln/ulnStateMachine"

namespace {

ulnDbc* sConnectionOf(ulnObject* aObject) {
  switch (ulnObjectGetType(aObject)) {
    case ULN_OBJ_TYPE_DBC:
      return reinterpret_cast<ulnDbc*>(aObject);
    case ULN_OBJ_TYPE_STMT:
      return reinterpret_cast<ulnStmt*>(aObject)->mParentDbc;
    default:
      return nullptr;
  }
}

// A null handle, or one of another type: SQL_INVALID_HANDLE on the context
// and, for a live object, on its header (a destroyed object has no header
// any more). 0 for a handle of the context's type.
acp_sint32_t sCheckHandle(ulnFnContext* aFnContext, ulnObject* aObject) {
  if (ulnObjectCheckHandle(aObject, aFnContext->mObjType) == SQL_SUCCESS) {
    return 0;
  }
  aFnContext->mSqlReturn = SQL_INVALID_HANDLE;
  return -1;
}

void sUnlockIfLocked(ulnFnContext* aFnContext, ulnObject* aObject) {
  if (aFnContext->mIsLocked == 1) {
    aFnContext->mIsLocked = 0;
    ulnLockLeaveCall(aObject->mLock);
  }
}

}  // namespace

ulnStateFunc* ulnStateGetStateFunc(ulnFnContext* aFnContext) {
  ulnObject* sObject = aFnContext->mHandle.mObj;
  acp_uint32_t sFuncId = aFnContext->mFuncID;
  acp_uint16_t sState = ulnObjectGetState(sObject);
  const ulnStateTblEntry* sCell = nullptr;
  static const ulnStateTblEntry sDescCell = {0, ULN_STATE_ARG_NONE};
  switch (ulnObjectGetType(sObject)) {
    case ULN_OBJ_TYPE_ENV:
      ULN_ASSERT(sFuncId < ULN_FID_MAX && sState < 3);
      sCell = &ulnStateEnvTbl[sFuncId][sState];
      break;
    case ULN_OBJ_TYPE_DBC:
      ULN_ASSERT(sFuncId < ULN_FID_MAX && sState < 7);
      sCell = &ulnStateDbcTbl[sFuncId][sState];
      break;
    case ULN_OBJ_TYPE_STMT:
      ULN_ASSERT(sFuncId < ULN_FID_MAX && sState < 13);
      sCell = &ulnStateStmtTbl[sFuncId][sState];
      break;
    case ULN_OBJ_TYPE_DESC:
      sCell = &sDescCell;
      break;
    default:
      ULN_ASSERT(ulnObjectGetType(sObject) > ULN_OBJ_TYPE_MIN && ulnObjectGetType(sObject) < ULN_OBJ_TYPE_MAX);
      break;
  }
  aFnContext->mUlErrorCode = sCell->mStateArg;
  return ulnStateFuncTbl[sCell->mFuncIndex];
}

acp_sint32_t ulnEnter(ulnFnContext* aFnContext, void* aArgs) {
  aFnContext->mArgs = aArgs;
  ulnObject* sObject = aFnContext->mHandle.mObj;
  if (sCheckHandle(aFnContext, sObject) != 0) {
    return -1;
  }

  // A lock left held by a thread stuck in a call is taken from it, so that
  // the application can still disconnect, end the transaction or free. The
  // call it was taken from still uses the link and its statement: the
  // forced call then waits until every call on the connection has left
  // (ulnLockEnterCall), and ends that call's wait on the server no sooner.
  ulnDbc* sDbc = sConnectionOf(sObject);
  acp_uint32_t sFuncId = aFnContext->mFuncID;
  acp_bool_t sForced = ACP_FALSE;
  if (sDbc != nullptr && sDbc->mForceUnlock == 1 &&
      (sFuncId == ULN_FID_DISCONNECT || sFuncId == ULN_FID_ENDTRAN || sFuncId == ULN_FID_FREEHANDLE_STMT)) {
    ulnLockForceRelease(sObject->mLock);
    aFnContext->mIsLocked = 0;
    sForced = ACP_TRUE;
  }

  // A cancel of a statement that waits for no data must reach a call that
  // runs in another thread on the same connection: it takes no lock.
  acp_bool_t sTakeLock = ACP_TRUE;
  if (sFuncId == ULN_FID_CANCEL &&
      ulnBusyLoad(&reinterpret_cast<ulnStmt*>(sObject)->mNeedDataFuncID) == ULN_FID_NONE) {
    sTakeLock = ACP_FALSE;
  }
  if (sTakeLock == ACP_TRUE) {
    ulnLockEnterCall(sObject->mLock, sForced);
    aFnContext->mIsLocked = 1;
    if (sObject->mCond != nullptr &&
        ulnCondWaitWhileBusy(sObject->mCond, sObject->mLock, &sObject->mExecFuncID, ULN_FID_NONE) != 0) {
      aFnContext->mIsLocked = 0;
      return -1;
    }
    // The handle may have been freed while this call waited.
    if (sCheckHandle(aFnContext, sObject) != 0) {
      sUnlockIfLocked(aFnContext, sObject);
      return -1;
    }
  }

  if (ulnClearDiagnosticInfoFromObject(sObject) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnEnter");
    sUnlockIfLocked(aFnContext, sObject);
    return -1;
  }

  aFnContext->mWhere = ULN_STATE_ENTRY_POINT;
  aFnContext->mStateFunc = ulnStateGetStateFunc(aFnContext);
  if (aFnContext->mStateFunc(aFnContext) != 0) {
    sUnlockIfLocked(aFnContext, sObject);
    return -1;
  }
  ulnBusyStore(&sObject->mExecFuncID, sFuncId);
  return 0;
}

acp_sint32_t ulnExit(ulnFnContext* aFnContext) {
  ulnObject* sObject = aFnContext->mHandle.mObj;
  aFnContext->mWhere = ULN_STATE_EXIT_POINT;
  acp_sint32_t sResult = aFnContext->mStateFunc(aFnContext);
  if (aFnContext->mIsLocked == 1) {
    aFnContext->mIsLocked = 0;
    ulnLockLeave(sObject->mLock, sObject->mCond, &sObject->mExecFuncID, ULN_FID_NONE, ACP_TRUE);
  } else if (sResult != 0) {
    ulnLockLeave(sObject->mLock, sObject->mCond, &sObject->mExecFuncID, ULN_FID_NONE, ACP_FALSE);
  }
  return sResult;
}

void ulnUpdateDeferredState(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  if (aStmt->mDeferredPrepareStateFunc != nullptr) {
    aFnContext->mStateFunc = ulnStateGetStateFunc(aFnContext);
    aStmt->mDeferredPrepareStateFunc = nullptr;
  }
}

acp_bool_t ulnStateCheckR(ulnFnContext* aFnContext) {
  ulnStmt* sStmt = reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj);
  return sStmt->mResultSetCount != 0 ? ACP_TRUE : ACP_FALSE;
}

acp_bool_t ulnStateCheckLastResult() { return ACP_TRUE; }
