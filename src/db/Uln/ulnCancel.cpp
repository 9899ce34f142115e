// Cancelling a statement: see ulnCancel.h.
//
// A statement that runs on the server is cancelled over a second session
// with its own link and blocks: the connection's own protocol context may be
// in use by the thread that waits for the statement's answer, so it is never
// touched here. The second link speaks the handshake and nothing else (no
// login); the server finds the statement by its id, or by the client's id
// before a deferred prepare has reached it.
#include "ulnCancel.h"

#include <cstring>

#include "cmmSession.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnLock.h"
#include "ulnParamData.h"
#include "ulnSetPos.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnCancel"

namespace {

// The second session of one cancel.
struct ulnCancelContext {
  cmiSession mSession;
  cmnLink* mLink;
  ulnPtContext mPtContext;
  bool mSessionAdded;
};

// Builds the second session in a fixed order: add the session, allocate a link, allocate a block
// on that link, attach the link to the session, then connect. Each failure undoes exactly the
// steps already taken before returning -1, so a failed call leaves nothing for
// ulnFinalizeCancelContext to release. The memory errors and the connect error are posted on
// aFnContext.
acp_sint32_t ulnInitializeCancelContext(ulnFnContext* aFnContext, ulnCancelContext* aCancel) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc == nullptr) {
    return -1;
  }
  // Every member starts zeroed, so mLink is null and mSessionAdded is false until the step that
  // sets them succeeds.
  std::memset(aCancel, 0, sizeof(*aCancel));
  (void)cmiMakeCmBlockNull(&aCancel->mPtContext.mCmiPtContext);
  if (cmiAddSession(&aCancel->mSession, sDbc, CMP_MODULE_DB) != ACI_SUCCESS) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnInitializeCancelContext");
  }
  aCancel->mSessionAdded = true;
  if (cmiAllocLink(&aCancel->mLink, CMN_LINK_TYPE_PEER_CLIENT, static_cast<acp_uint32_t>(sDbc->mCmiLinkImpl)) !=
      ACI_SUCCESS) {
    aCancel->mLink = nullptr;
    (void)cmiRemoveSession(&aCancel->mSession);
    aCancel->mSessionAdded = false;
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnInitializeCancelContext");
  }
  if (cmiAllocCmBlock(&aCancel->mPtContext.mCmiPtContext, CMP_MODULE_DB, aCancel->mLink, sDbc) != ACI_SUCCESS) {
    (void)cmiFreeLink(aCancel->mLink);
    aCancel->mLink = nullptr;
    (void)cmiRemoveSession(&aCancel->mSession);
    aCancel->mSessionAdded = false;
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnInitializeCancelContext");
  }
  (void)cmiSetLinkForSession(&aCancel->mSession, aCancel->mLink);
  // The login timeout is scaled by 1,000,000 for cmiConnect: a value of 5 gives 5,000,000.
  const acp_time_t sTimeout = static_cast<acp_time_t>(sDbc->mLoginTimeout) * 1000000;
  if (cmiConnect(&aCancel->mPtContext.mCmiPtContext, ulnDbcGetConnectArg(sDbc), sTimeout, 13) != ACI_SUCCESS) {
    (void)ulnErrHandleCmError(aFnContext, nullptr);
    (void)cmiFreeCmBlock(&aCancel->mPtContext.mCmiPtContext);
    (void)cmiMakeCmBlockNull(&aCancel->mPtContext.mCmiPtContext);
    (void)cmiSetLinkForSession(&aCancel->mSession, nullptr);
    (void)cmiFreeLink(aCancel->mLink);
    aCancel->mLink = nullptr;
    (void)cmiRemoveSession(&aCancel->mSession);
    aCancel->mSessionAdded = false;
    return -1;
  }
  // The new context starts with nothing pending to read or flush.
  aCancel->mPtContext.mNeedReadProtocol = 0;
  aCancel->mPtContext.mNeedFlush = 0;
  return 0;
}

// Sends one cancel request over the second session and waits for the answer, bounded by the
// connection timeout. A nonzero statement id cancels by that id. Zero means the server has no id
// yet, so the client's id is sent instead.
acp_sint32_t ulnCancelExecute(ulnFnContext* aFnContext, ulnCancelContext* aCancel, ulnStmt* aStmt) {
  ulnDbc* sDbc = aStmt->mParentDbc;
  if (sDbc == nullptr) {
    // With no parent connection the result is an invalid handle, and no request is sent.
    aFnContext->mSqlReturn = SQL_INVALID_HANDLE;
    return -1;
  }
  // The statement's own call may be setting the id meanwhile.
  const acp_uint32_t sStatementID = ulnBusyLoad(&aStmt->mStatementID);
  const acp_sint32_t sWritten = sStatementID != 0
                                    ? ulnWriteCancelREQ(aFnContext, &aCancel->mPtContext, sStatementID)
                                    : ulnWriteCancelByCIDREQ(aFnContext, &aCancel->mPtContext, aStmt->mStmtCID);
  if (sWritten != 0) {
    return -1;
  }
  return ulnFlushAndReadProtocol(aFnContext, &aCancel->mPtContext, sDbc->mConnectionTimeoutUs);
}

// Releases in the reverse order of initialisation. It keeps going after a failed step so that
// every resource is released, and any failure makes the result -1. A non-null link means the block
// was allocated on it, so the protocol steps run only then.
acp_sint32_t ulnFinalizeCancelContext(ulnFnContext* aFnContext, ulnCancelContext* aCancel) {
  acp_sint32_t sResult = 0;
  if (aCancel->mLink != nullptr) {
    if (ulnFinalizeProtocolContext(aFnContext, &aCancel->mPtContext) != 0) {
      sResult = -1;
    }
    if (cmiFreeCmBlock(&aCancel->mPtContext.mCmiPtContext) != ACI_SUCCESS) {
      sResult = -1;
    }
    (void)cmiMakeCmBlockNull(&aCancel->mPtContext.mCmiPtContext);
    (void)cmiSetLinkForSession(&aCancel->mSession, nullptr);
    if (cmiFreeLink(aCancel->mLink) != ACI_SUCCESS) {
      sResult = -1;
    }
    aCancel->mLink = nullptr;
  }
  if (aCancel->mSessionAdded && cmiRemoveSession(&aCancel->mSession) != ACI_SUCCESS) {
    sResult = -1;
  }
  aCancel->mSessionAdded = false;
  return sResult;
}

}  // namespace

// When a data-at-execution call is pending, it is abandoned locally and nothing is sent. Otherwise
// a second session is opened, the cancel is sent, and the session is closed. Finalisation runs
// even after a failed request, and a failure in either step gives -1.
acp_sint32_t ulnCancelCore(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  const acp_uint32_t sPending = ulnBusyLoad(&aStmt->mNeedDataFuncID);
  if (sPending != ULN_FID_NONE) {
    ulnCancelNeedDataParam(aStmt);
    // A positioned or bulk change waits on the keyset child: its array
    // execution is dropped and the child's own settings come back.
    if ((sPending == ULN_FID_SETPOS || sPending == ULN_FID_BULKOPERATIONS) && aStmt->mChildStmt != nullptr) {
      ulnCancelNeedDataParam(aStmt->mChildStmt);
      ulnSetPosRestoreChild(aStmt->mChildStmt);
    }
    // Once the pending id is cleared, a later cancel of this statement goes to the server.
    ulnBusyStore(&aStmt->mNeedDataFuncID, ULN_FID_NONE);
    return 0;
  }
  ulnCancelContext sCancel;
  if (ulnInitializeCancelContext(aFnContext, &sCancel) != 0) {
    return -1;
  }
  const acp_sint32_t sResult = ulnCancelExecute(aFnContext, &sCancel, aStmt);
  const acp_sint32_t sFinal = ulnFinalizeCancelContext(aFnContext, &sCancel);
  return sResult != 0 || sFinal != 0 ? -1 : 0;
}

namespace {

// Runs one statement's cancel between ulnEnter and ulnExit. On a keyset-driven cursor with a
// child, only the child is cancelled, under its own unentered context. Only when that fails are
// the child's diagnostics moved to the parent and its return code adopted. Gives 0 for a
// succeeding return code and -1 otherwise, with the code in *aRc.
acp_sint32_t sCancelOne(ulnStmt* aStmt, SQLRETURN* aRc) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_CANCEL, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  // When entering fails, ulnExit is not called.
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    *aRc = sFnContext.mSqlReturn;
    return -1;
  }
  ulnStmt* sChild = aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN ? aStmt->mChildStmt : nullptr;
  if (sChild != nullptr) {
    ulnFnContext sChildContext;
    ulnInitializeFnContext(&sChildContext, ULN_FID_CANCEL, ulnObjectOf(sChild), ULN_OBJ_TYPE_STMT);
    if (ulnCancelCore(&sChildContext, sChild) != 0) {
      (void)ulnDiagRecMoveAll(&aStmt->mObj, &sChild->mObj);
      sFnContext.mSqlReturn = sChildContext.mSqlReturn;
      ulnDiagSetReturnCode(&aStmt->mObj.mDiagHeader, sChildContext.mSqlReturn);
    }
  } else {
    (void)ulnCancelCore(&sFnContext, aStmt);
  }
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| %d", "ulnCancel", sFnContext.mSqlReturn);
  (void)ulnExit(&sFnContext);
  *aRc = sFnContext.mSqlReturn;
  return SQL_SUCCEEDED(*aRc) == ACP_TRUE ? 0 : -1;
}

}  // namespace

// In sub-statement mode, walks the ring of sub-statements starting at aStmt and cancels each in
// turn. The first failure stops the walk, becomes the current sub-statement, and its code is
// returned.
SQLRETURN ulnCancel(ulnStmt* aStmt) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN sRc = SQL_SUCCESS;
  if (aStmt->mIsSubStmtMode == 0) {
    (void)sCancelOne(aStmt, &sRc);
    return sRc;
  }
  ulnStmt* sStmt = aStmt;
  do {
    if (sCancelOne(sStmt, &sRc) != 0) {
      aStmt->mCurrentSubStmt = sStmt;
      return sRc;
    }
    sStmt = ulnStmtGetNextSubStmt(sStmt);
  } while (sStmt != aStmt);
  return sRc;
}

// The cancel answer is accepted without any change of state.
ACI_RC ulnCallbackCancelResult(cmiProtocolContext*, cmiProtocol*, void*, void*) { return ACI_SUCCESS; }
