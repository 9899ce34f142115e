// The XA resource-manager operations: see ulxXa.h.
#include "ulxXa.h"

#include <cstring>

#include "acpMem.h"
#include "acpPrintf.h"
#include "ulnAllocHandle.h"
#include "ulnConnect.h"
#include "ulnConnectAttr.h"
#include "ulnDbc.h"
#include "ulnDiagnostic.h"
#include "ulnEnv.h"
#include "ulxMsgLog.h"
#include "ulxProtocol.h"

namespace {

// The attribute id under which the "RMID: <n>" text is set on the handle before connecting.
constexpr acp_sint32_t kAttrAppInfo = 2008;
// One constant serves as both the buffer size and the length passed to ulnGetDiagRec, so the
// message cannot outgrow its buffer.
constexpr acp_sint16_t kMessageBufferSize = 2304;

// Negative flags or the TMASYNC bit ask for asynchronous mode, which every operation refuses first
// with XAER_ASYNC.
bool sIsAsync(long aFlags) { return aFlags < 0 || (aFlags & TMASYNC) != 0; }

// Without the list no rmid can be found or added: that is the resource
// manager failing, not the transaction manager's mistake (which XAER_PROTO
// or XAER_INVAL would tell it).
bool sNoList() { return ulxConnectionListReady() != ACP_TRUE; }

// A refusal of the client itself: no diagnostic behind it.
void sLogRefusal(ulxConn* aConn, const acp_char_t* aFunction, acp_sint32_t aCode, const acp_char_t* aMessage) {
  (void)ulxLogTrace(&aConn->mMsgLog, aConn->mRMID, aFunction, ulxXaReturnStr(aCode), 0, aMessage);
}

// A failed exchange or connect: the first diagnostic record of the XA
// connection's handle tells what went wrong.
void sLogFailure(ulxConn* aConn, const acp_char_t* aFunction, acp_sint32_t aCode) {
  // Six bytes hold a five-character SQLSTATE and its terminator.
  acp_char_t sState[6] = {};
  acp_sint32_t sNative = 0;
  acp_char_t sMessage[kMessageBufferSize] = {};
  acp_sint16_t sLength = 0;
  SQLRETURN sRc = SQL_ERROR;
  // Without a connection handle no record can be read, and the entry falls back to "protocol
  // error" with native code 0.
  if (aConn->mDbc != nullptr) {
    sRc = ulnGetDiagRec(SQL_HANDLE_DBC, &aConn->mDbc->mObj, 1, sState, &sNative, sMessage, kMessageBufferSize,
                        &sLength, ACP_FALSE, ACP_FALSE);
  }
  // Any return other than success, such as no record after a failed exchange, logs "protocol
  // error" instead of a stale message.
  if (sRc != SQL_SUCCESS && sRc != SQL_SUCCESS_WITH_INFO) {
    sNative = 0;
    acpSnprintf(sMessage, sizeof(sMessage), "%s", "protocol error");
  }
  (void)ulxLogTrace(&aConn->mMsgLog, aConn->mRMID, aFunction, ulxXaReturnStr(aCode), sNative, sMessage);
}

// The connection handle goes before the environment it was allocated under; both fields are
// cleared so later calls see no handle.
void sFreeHandles(ulxConn* aConn) {
  if (aConn->mDbc != nullptr) {
    (void)ulnFreeHandle(SQL_HANDLE_DBC, aConn->mDbc);
    aConn->mDbc = nullptr;
  }
  if (aConn->mEnv != nullptr) {
    (void)ulnFreeHandle(SQL_HANDLE_ENV, aConn->mEnv);
    aConn->mEnv = nullptr;
  }
}

// A branch operation. The checks, in order: asynchronous mode, the record,
// (for commit, rollback and forget) the XID, the status; then the exchange.
// aStateName is the name under which a state error is logged.
acp_sint32_t sBranch(XID* aXid, acp_sint32_t aRMID, long aFlags, acp_uint8_t aXaOp, const acp_char_t* aFunction,
                     const acp_char_t* aStateName, bool aCheckXid) {
  ulxConn* sConn = nullptr;
  acp_sint32_t sCode = XA_OK;
  // The order decides which code wins: an asynchronous call on an unknown rmid gets XAER_ASYNC,
  // not XAER_PROTO.
  if (sIsAsync(aFlags)) {
    return XAER_ASYNC;
  }
  if (sNoList()) {
    return XAER_RMERR;
  }
  // An unknown rmid is not logged, since only a record holds the log settings.
  if (ulxFindConnection(aRMID, &sConn) != 0) {
    return XAER_PROTO;
  }
  // Only commit, rollback and forget check the lengths, and before the status: gtrid 64 + bqual 65
  // = 129 gives XAER_NOTA even on a disconnected record.
  if (aCheckXid && aXid != nullptr && aXid->gtrid_length + aXid->bqual_length > 128) {
    sLogRefusal(sConn, aFunction, XAER_NOTA, "the specified XID does not exist");
    return XAER_NOTA;
  }
  if (ulxConnGetStatus(sConn) == ulxConnStatus_DISCONNECTED) {
    sLogRefusal(sConn, aStateName, XAER_PROTO, "state transition error");
    return XAER_PROTO;
  }
  // Reached only with the record connected or active, so a NULL XID on a disconnected record is
  // logged as a state error instead.
  if (aXid == nullptr) {
    // No XID to send: the server could not name a branch either.
    sLogRefusal(sConn, aFunction, XAER_INVAL, "invalid options");
    return XAER_INVAL;
  }
  // On a failed exchange sCode holds the server's answer when one arrived, else XAER_RMERR.
  if (ulxTransactionProtocol(sConn->mDbc, aXaOp, aRMID, aFlags, aXid, &sCode) != 0) {
    sLogFailure(sConn, aFunction, sCode);
    return sCode;
  }
  // Only an XA_OK start or end changes the status; every other code is returned as the server sent
  // it.
  if (sCode == XA_OK && aXaOp == ULX_XA_START) {
    ulxConnSetActive(sConn);
  } else if (sCode == XA_OK && aXaOp == ULX_XA_END) {
    ulxConnSetConn(sConn);
  }
  return sCode;
}

}  // namespace

acp_sint32_t ulxXaOpen(const acp_char_t* aOpenString, acp_sint32_t aRMID, long aFlags) {
  if (sIsAsync(aFlags)) {
    return XAER_ASYNC;
  }
  if (sNoList()) {
    return XAER_RMERR;
  }
  ulxConn* sConn = nullptr;
  // An rmid already listed gives XAER_INVAL and is not logged, since no record of this open
  // exists.
  if (ulxAddConnection(aRMID, &sConn, aFlags) != 0) {
    return XAER_INVAL;
  }
  // Parsed first so that each failure below is logged under this connection's name and directory.
  ulxMsgLogParseOpenStr(&sConn->mMsgLog, aOpenString);

  // When the environment fails, no connection handle is tried; sFreeHandles frees whichever handle
  // exists.
  if (ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sConn->mEnv)) != SQL_SUCCESS ||
      ulnAllocHandle(SQL_HANDLE_DBC, sConn->mEnv, reinterpret_cast<void**>(&sConn->mDbc)) != SQL_SUCCESS) {
    sLogRefusal(sConn, "ulxXaOpen", XAER_RMERR, "memory alloc error");
    // Removing the record lets the same rmid be opened again.
    sFreeHandles(sConn);
    (void)ulxDeleteConnection(aRMID);
    return XAER_RMERR;
  }
  ulnDbc* sDbc = sConn->mDbc;
  // Links the handle back to its record; ulxReopenAfterFailover finds the record through this.
  sDbc->mXaConnection = sConn;

  acp_char_t sAppInfo[32];
  // For rmid 7 the text is "RMID: 7".
  acpSnprintf(sAppInfo, sizeof(sAppInfo), "RMID: %d", aRMID);
  SQLRETURN sRc = ulnSetConnectAttr(sDbc, kAttrAppInfo, sAppInfo, SQL_NTS);
  if (SQL_SUCCEEDED(sRc)) {
    acp_char_t sOut[1024];
    acp_sint16_t sOutLength = 0;
    // A NULL open string connects with an empty one.
    sRc = ulnDriverConnect(sDbc, aOpenString != nullptr ? aOpenString : "", SQL_NTS, sOut, sizeof(sOut),
                           &sOutLength);
  }
  // A name taken from the handle after connecting replaces the parsed one (NULL keeps it), and
  // this runs before the failure check so a failed connect is already logged under it.
  ulxMsgLogSetXaName(&sConn->mMsgLog, sDbc->mXaName);
  if (!SQL_SUCCEEDED(sRc)) {
    sLogFailure(sConn, "ulxXaOpen", XAER_RMERR);
    sFreeHandles(sConn);
    (void)ulxDeleteConnection(aRMID);
    return XAER_RMERR;
  }

  acp_sint32_t sCode = XA_OK;
  if (ulxConnectionProtocol(sDbc, ULX_XA_OPEN, aRMID, aFlags, &sCode) != 0) {
    // The session is connected by now, so it is disconnected before its handles are freed.
    sLogFailure(sConn, "ulxXaOpen", sCode);
    (void)ulnDisconnect(sDbc);
    sFreeHandles(sConn);
    (void)ulxDeleteConnection(aRMID);
    return sCode;
  }
  // The transaction manager decides where a branch ends: the client sends
  // no commit of its own.
  sDbc->mAttrAutoCommit = 0;
  // A refusal by the server leaves the record listed with its handles, still disconnected, and the
  // session callback is not called.
  if (sCode != XA_OK) {
    return sCode;
  }
  ulxConnSetConn(sConn);
  // The embedded-SQL runtime hears of the connection only after the server accepted the open.
  gCallbackForSesConn(aRMID, sConn->mEnv, sDbc);
  return XA_OK;
}

acp_sint32_t ulxXaClose(const acp_char_t* aOpenString, acp_sint32_t aRMID, long aFlags) {
  (void)aOpenString;
  if (sIsAsync(aFlags)) {
    return XAER_ASYNC;
  }
  if (sNoList()) {
    return XAER_RMERR;
  }
  ulxConn* sConn = nullptr;
  if (ulxFindConnection(aRMID, &sConn) != 0) {
    return XAER_PROTO;
  }
  // Only an active branch blocks the close; a disconnected record may still be closed.
  if (ulxConnGetStatus(sConn) == ulxConnStatus_ACTIVE) {
    sLogRefusal(sConn, "ulxXaClose", XAER_PROTO, "state transition error");
    return XAER_PROTO;
  }
  acp_sint32_t sCode = XA_OK;
  // A failed exchange marks the record disconnected but leaves it listed with its handles.
  if (ulxConnectionProtocol(sConn->mDbc, ULX_XA_CLOSE, aRMID, aFlags, &sCode) != 0) {
    sLogFailure(sConn, "ulxXaClose", sCode);
    ulxConnSetDisconn(sConn);
    return sCode;
  }
  // The runtime is told before the handles it was given are freed.
  gCallbackForSesDisConn();
  ulxConnSetDisconn(sConn);
  // Each failure from here returns XAER_RMERR with the record still listed; each handle field is
  // cleared right after its free so the record never names a freed handle.
  if (ulnDisconnect(sConn->mDbc) != SQL_SUCCESS) {
    sLogFailure(sConn, "ulxXaClose", XAER_RMERR);
    return XAER_RMERR;
  }
  if (ulnFreeHandle(SQL_HANDLE_DBC, sConn->mDbc) != SQL_SUCCESS) {
    sLogRefusal(sConn, "ulxXaClose", XAER_RMERR, "memory free error");
    return XAER_RMERR;
  }
  sConn->mDbc = nullptr;
  if (ulnFreeHandle(SQL_HANDLE_ENV, sConn->mEnv) != SQL_SUCCESS) {
    sLogRefusal(sConn, "ulxXaClose", XAER_RMERR, "memory free error");
    return XAER_RMERR;
  }
  sConn->mEnv = nullptr;
  // Deleted last, after both handles are gone.
  if (ulxDeleteConnection(aRMID) != 0) {
    return XAER_RMERR;
  }
  // The server's code of the close, returned even though the record has been removed.
  return sCode;
}

acp_sint32_t ulxXaStart(XID* aXid, acp_sint32_t aRMID, long aFlags) {
  return sBranch(aXid, aRMID, aFlags, ULX_XA_START, "ulxXaStart", "ulxXaStart", false);
}

acp_sint32_t ulxXaEnd(XID* aXid, acp_sint32_t aRMID, long aFlags) {
  return sBranch(aXid, aRMID, aFlags, ULX_XA_END, "ulxXaEnd", "ulxXaEnd", false);
}

acp_sint32_t ulxXaPrepare(XID* aXid, acp_sint32_t aRMID, long aFlags) {
  return sBranch(aXid, aRMID, aFlags, ULX_XA_PREPARE, "ulxXaPrepare", "ulxXaPrepare", false);
}

acp_sint32_t ulxXaCommit(XID* aXid, acp_sint32_t aRMID, long aFlags) {
  return sBranch(aXid, aRMID, aFlags, ULX_XA_COMMIT, "ulxXaCommit", "ulxXaCommit", true);
}

acp_sint32_t ulxXaRollback(XID* aXid, acp_sint32_t aRMID, long aFlags) {
  return sBranch(aXid, aRMID, aFlags, ULX_XA_ROLLBACK, "ulxXaRollback", "ulxXaRollback", true);
}

acp_sint32_t ulxXaForget(XID* aXid, acp_sint32_t aRMID, long aFlags) {
  return sBranch(aXid, aRMID, aFlags, ULX_XA_FORGET, "ulxXaForget", "ulxXaForget", true);
}

acp_sint32_t ulxXaHeuristicCompleted(XID* aXid, acp_sint32_t aRMID, long aFlags) {
  // State errors of this operation are logged as "ulxHeuristicCompleted", other refusals as
  // "ulxXaHeuristicCompleted".
  return sBranch(aXid, aRMID, aFlags, ULX_XA_HEURISTIC_COMPLETED, "ulxXaHeuristicCompleted",
                 "ulxHeuristicCompleted", false);
}

acp_sint32_t ulxXaRecover(XID* aXids, long aCount, acp_sint32_t aRMID, long aFlags) {
  if (sIsAsync(aFlags)) {
    return XAER_ASYNC;
  }
  if (sNoList()) {
    return XAER_RMERR;
  }
  ulxConn* sConn = nullptr;
  if (ulxFindConnection(aRMID, &sConn) != 0) {
    return XAER_PROTO;
  }
  // aCount 0 with a NULL array is allowed: such a call can open or close a scan without copying.
  if (aCount < 0 || (aCount > 0 && aXids == nullptr)) {
    sLogRefusal(sConn, "ulxXaRecover", XAER_INVAL, "invalid options");
    return XAER_INVAL;
  }
  if (ulxConnGetStatus(sConn) == ulxConnStatus_DISCONNECTED) {
    sLogRefusal(sConn, "ulxXaRecover", XAER_PROTO, "state transition error");
    return XAER_PROTO;
  }
  // Starting a scan drops any earlier one, fetches every XID in one exchange and keeps them on the
  // record for the calls that follow.
  if ((aFlags & TMSTARTRSCAN) != 0) {
    ulxConnInitRecover(sConn);
    acp_sint32_t sCode = XA_OK;
    XID* sXids = nullptr;
    acp_sint32_t sCount = 0;
    // The failure is logged as XAER_RMERR whatever code the server sent, and the scan stays
    // closed.
    if (ulxRecoverProtocol(sConn->mDbc, aRMID, aFlags, aCount, &sCode, &sXids, &sCount) != 0) {
      sLogFailure(sConn, "ulxXaRecover", XAER_RMERR);
      ulxConnInitRecover(sConn);
      return XAER_RMERR;
    }
    // A negative result means no XIDs; the count is what arrived, never
    // more than the slots the result announced.
    sConn->mRecoveredXIDs = sXids;
    // For example, 5 recovered XIDs read with aCount 2 come back as 2, 2 and 1; the third call
    // reaches position 5 and closes the scan.
    sConn->mRecoveredCount = sCode > 0 ? sCount : 0;
    sConn->mRecoverPosition = 0;
  } else if (sConn->mRecoverPosition < 0) {
    sLogRefusal(sConn, "ulxXaRecover", XAER_INVAL, "TMSTARTRSCAN not set");
    return XAER_INVAL;
  }
  acp_sint32_t sCopied = 0;
  // Copies from the saved position at most aCount XIDs, fewer when the scan runs out.
  while (sCopied < aCount && sConn->mRecoverPosition < sConn->mRecoveredCount) {
    aXids[sCopied++] = sConn->mRecoveredXIDs[sConn->mRecoverPosition++];
  }
  // The scan closes on TMENDRSCAN or when every XID has been handed out; a later call without
  // TMSTARTRSCAN then gets XAER_INVAL.
  if ((aFlags & TMENDRSCAN) != 0 || sConn->mRecoverPosition >= sConn->mRecoveredCount) {
    ulxConnInitRecover(sConn);
  }
  return sCopied;
}

acp_sint32_t ulxXaComplete(int* aHandle, int* aRetval, acp_sint32_t aRMID, long aFlags) {
  (void)aHandle;
  (void)aRetval;
  (void)aRMID;
  (void)aFlags;
  // Every call returns XAER_ASYNC and ignores all its arguments.
  return XAER_ASYNC;
}
