// Raising client, server and communication errors as diagnostic records:
// see ulnError.h.
#include "ulnError.h"

#include <cstring>

#include "cmbEndian.h"
#include "cmbError.h"
#include "ulnConnAttribute.h"
#include "ulnDbc.h"
#include "ulnExecute.h"
#include "ulnFnContext.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnError"

namespace {

// This value is compared with the action bits of a server code (ACI_E_ACTION_MASK). A server error
// with this action adds no record.
constexpr acp_uint32_t kIgnoreAction = 0x02000000;
// It is compared with the server code shifted right by 12, the same shift the native error uses.
constexpr acp_uint32_t kServerPropertyUnknown = 0x420DB;  // code >> 12
// This is a full server code compared unshifted. A fetch result carrying it is recorded at once
// instead of being left pending in the cache.
constexpr acp_uint32_t kServerFetchNoRow = 0x410D2078;
// These are the statement types for which an execute error marks the failing row's parameter
// status and fails the whole call.
constexpr acp_uint32_t kStmtTypeArrayInsert = 0x10003;
constexpr acp_uint32_t kStmtTypeArrayUpdate = 0x10004;
// The fixed part of an error result is a one-byte operation, a four-byte error index, a four-byte
// error code and a two-byte message length, read at offsets 0, 1, 5 and 9.
constexpr acp_uint32_t kErrorResultFixedSize = 1 + 4 + 4 + 2;

// Only types strictly between the MIN and MAX markers count as live, so any other handle gets no
// SQL_INVALID_HANDLE written into its header.
bool sIsLive(const ulnObject* aObject) {
  acp_uint32_t sType = ulnObjectGetType(aObject);
  return sType > ULN_OBJ_TYPE_MIN && sType < ULN_OBJ_TYPE_MAX;
}

// The connection a server or communication error belongs to: the handle
// itself, or a statement's parent.
ulnDbc* sDbcOfContext(ulnFnContext* aFnContext) {
  ulnObject* sObject = aFnContext != nullptr ? aFnContext->mHandle.mObj : nullptr;
  if (sObject == nullptr) {
    return nullptr;
  }
  switch (ulnObjectGetType(sObject)) {
    case ULN_OBJ_TYPE_DBC:
      return reinterpret_cast<ulnDbc*>(sObject);
    case ULN_OBJ_TYPE_STMT:
      return reinterpret_cast<ulnStmt*>(sObject)->mParentDbc;
    default:
      return nullptr;
  }
}

// The call's return code after a record of severity aDecided: a record never
// lowers what the call reports.
SQLRETURN sCombine(SQLRETURN aCurrent, SQLRETURN aDecided) {
  // Example: current SQL_SUCCESS_WITH_INFO with decided SQL_SUCCESS gives SQL_SUCCESS_WITH_INFO.
  // Current SQL_SUCCESS with decided SQL_ERROR gives SQL_ERROR. Once the current code is
  // SQL_ERROR, every later record leaves it SQL_ERROR.
  if (aCurrent == SQL_ERROR) {
    return SQL_ERROR;
  }
  if (aCurrent == SQL_SUCCESS_WITH_INFO && aDecided == SQL_SUCCESS) {
    return SQL_SUCCESS_WITH_INFO;
  }
  return aDecided;
}

// This is the shared body of ulnError and ulnErrorExtended, and the caller owns aArgs and ends it
// afterwards. The two special codes are handled before the table is touched.
acp_sint32_t sRaise(ulnFnContext* aFnContext, acp_sint32_t aRow, acp_sint32_t aColumn, acp_uint32_t aErrorCode,
                    va_list aArgs) {
  if (aErrorCode == ulnErrorCode_Success) {
    return 0;
  }
  if (aErrorCode == ulnErrorCode_InvalidHandle) {
    if (aFnContext == nullptr) {
      return -1;
    }
    ulnObject* sObject = aFnContext->mHandle.mObj;
    if (sObject != nullptr && sIsLive(sObject)) {
      ulnDiagSetReturnCode(&sObject->mDiagHeader, SQL_INVALID_HANDLE);
    }
    // The context gets SQL_INVALID_HANDLE even when its handle is NULL or not live, so the call
    // still reports it.
    aFnContext->mSqlReturn = SQL_INVALID_HANDLE;
    return -1;
  }
  aci_client_error_mgr_t sErrorMgr;
  // The table fills the SQLSTATE, message and code from aErrorCode and the arguments. The record
  // then takes the same path as server and communication errors.
  ulnErrorMgrSetUlErrorVA(&sErrorMgr, aErrorCode, aArgs);
  return ulnErrorAddDiagRec(aFnContext, &sErrorMgr, aRow, aColumn);
}

bool sIsLinkFailure(acp_uint32_t aCmError) {
  switch (aCmError) {
    case cmERR_TIMED_OUT:
    case cmERR_CONNECTION_CLOSED:
    case cmERR_CONNECT_FAIL:
    case cmERR_NO_MORE_IPC_CHANNELS:
    case cmERR_GETADDRINFO_FAIL:
    case cmERR_CONNECT_INVALID_ARGUMENT:
    case 0x710A3061:  // SSL handshake
    case cmERR_SSL_READ_FAIL:
    case cmERR_SSL_WRITE_FAIL:
    case cmERR_SSL_SHUTDOWN_FAIL:
    case cmERR_SSL_CONNECT_FAIL:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ulnErrorMgrSetUlErrorVA(aci_client_error_mgr_t* aErrorMgr, acp_uint32_t aErrorCode, va_list aArgs) {
  // The low 12 bits index gUlnErrorFactory. For example, ulnErrorCode_InvalidProtocol 0x51039028
  // uses entry 0x028 = 40, which must be below 154.
  ULN_ASSERT((aErrorCode & ACI_E_INDEX_MASK) < ULN_ERROR_TABLE_SIZE);
  // Six bytes are copied: the five-character state and its terminator.
  std::memcpy(aErrorMgr->mErrorState, "00000", 6);
  aciSetClientErrorCode(aErrorMgr, gUlnErrorFactory, aErrorCode, aArgs);
}

void ulnErrorMgrSetUlError(aci_client_error_mgr_t* aErrorMgr, acp_uint32_t aErrorCode, ...) {
  va_list sArgs;
  va_start(sArgs, aErrorCode);
  ulnErrorMgrSetUlErrorVA(aErrorMgr, aErrorCode, sArgs);
  va_end(sArgs);
}

acp_sint32_t ulnError(ulnFnContext* aFnContext, acp_uint32_t aErrorCode, ...) {
  va_list sArgs;
  va_start(sArgs, aErrorCode);
  acp_sint32_t sResult = sRaise(aFnContext, SQL_NO_ROW_NUMBER, SQL_NO_ROW_NUMBER, aErrorCode, sArgs);
  va_end(sArgs);
  return sResult;
}

acp_sint32_t ulnErrorExtended(ulnFnContext* aFnContext, acp_sint32_t aRowNumber, acp_sint32_t aColumnNumber,
                              acp_uint32_t aErrorCode, ...) {
  va_list sArgs;
  va_start(sArgs, aErrorCode);
  acp_sint32_t sResult = sRaise(aFnContext, aRowNumber, aColumnNumber, aErrorCode, sArgs);
  va_end(sArgs);
  return sResult;
}

// Only the first two characters matter. "01004" gives SQL_SUCCESS_WITH_INFO, while "HY000" (first
// character not '0') and "07001" (second character '7') give SQL_ERROR.
SQLRETURN ulnErrorDecideSqlReturnCode(const acp_char_t* aSqlState) {
  if (aSqlState[0] != '0') {
    return SQL_ERROR;
  }
  switch (aSqlState[1]) {
    case '0':
      return SQL_SUCCESS;
    case '1':
    case '2':
      return SQL_SUCCESS_WITH_INFO;
    default:
      return SQL_ERROR;
  }
}

acp_sint32_t ulnErrorAddDiagRec(ulnFnContext* aFnContext, aci_client_error_mgr_t* aErrorMgr,
                                acp_sint32_t aRowNumber, acp_sint32_t aColumnNumber) {
  // The outcome is decided before the context is checked, so a caller without a handle still gets
  // 0 for a warning and -1 for an error.
  SQLRETURN sDecided = ulnErrorDecideSqlReturnCode(aErrorMgr->mErrorState);
  // Callers that work for no call of the application (the wide entry
  // points' conversions) give no context: the error is only their result.
  ulnObject* sObject = aFnContext != nullptr ? aFnContext->mHandle.mObj : nullptr;
  if (sObject == nullptr) {
    return SQL_SUCCEEDED(sDecided) == ACP_TRUE ? 0 : -1;
  }
  ulnDiagHeader* sHeader = &sObject->mDiagHeader;
  // The native error is the code without its low 12 bits; for example, 0x51039028 becomes 0x51039.
  acp_sint32_t sNative = static_cast<acp_sint32_t>(aErrorMgr->mErrorCode >> 12);
  SQLRETURN sFinal = SQL_SUCCESS;
  const acp_char_t* sMessage = nullptr;
  {
    (void)acpThrMutexLock(sHeader->mLatch);
    ulnDiagRec* sRec = nullptr;
    // Creating, filling and linking the record and combining the return codes all happen under the
    // header's latch, so concurrent raises on one handle add records one at a time.
    if (ulnDiagRecCreate(sHeader, &sRec) != 0) {
      // The spare record carries the error when the memory is exhausted,
      // unless it already carries an earlier one of this call.
      sRec = &sHeader->mStaticDiagRec;
      // A spare record whose list node points to itself is not in the header's list. Otherwise the
      // spare already holds an earlier error, and this error is dropped with -1, leaving the
      // return codes unchanged.
      if (sRec->mList.mNext != &sRec->mList) {
        (void)acpThrMutexUnlock(sHeader->mLatch);
        return -1;
      }
      ulnDiagRecInitialize(sHeader, sRec, ACP_TRUE);
    }
    (void)ulnDiagRecSetMessageText(sRec, aErrorMgr->mErrorMessage);
    ulnDiagRecSetSqlState(sRec, aErrorMgr->mErrorState);
    sRec->mNativeErrorCode = sNative;
    sRec->mRowNumber = aRowNumber;
    sRec->mColumnNumber = aColumnNumber;
    ulnDiagHeaderAddDiagRec(sHeader, sRec);
    // The header and the context end with the same code, which never drops below what the context
    // already reported.
    sFinal = sCombine(aFnContext->mSqlReturn, sDecided);
    sHeader->mReturnCode = sFinal;
    aFnContext->mSqlReturn = sFinal;
    sMessage = sRec->mMessageText;
    ULN_TRACE_LOG(aFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| row: %d col: %d code: 0x%08x\n msg [%s]",
                  "ulnErrorAddDiagRec", aRowNumber, aColumnNumber, static_cast<acp_uint32_t>(sNative), sMessage);
    (void)acpThrMutexUnlock(sHeader->mLatch);
  }
  // Returns 0 for SQL_SUCCESS or SQL_SUCCESS_WITH_INFO after combining, so a warning raised after
  // an earlier error still yields -1.
  return SQL_SUCCEEDED(sFinal) == ACP_TRUE ? 0 : -1;
}

const acp_char_t* ulnErrorMgrGetSQLSTATE_Server(acp_uint32_t aServerErrorCode, acp_uint32_t* aMatched) {
  // A linear scan runs to the end entry with code 0. The first entry whose code >> 12 matches
  // wins, so a later entry with the same shifted code is never reached.
  for (const ulnServerErrorSQLSTATEMap* sEntry = gUlnServerErrorSQLSTATEMap; sEntry->mErrorCode != 0; sEntry++) {
    if ((sEntry->mErrorCode >> 12) == (aServerErrorCode >> 12)) {
      if (aMatched != nullptr) {
        *aMatched = sEntry->mErrorCode >> 12;
      }
      return sEntry->mSQLSTATE;
    }
  }
  if (aMatched != nullptr) {
    *aMatched = 0;
  }
  // Codes without an entry fall back to the general state, which ulnErrorDecideSqlReturnCode turns
  // into SQL_ERROR.
  return "HY000";
}

// The communication layer's text is passed only for a closed connection and for SSL and
// library-load failures. The default case passes the code shifted right by 12 and the system errno
// instead.
void ulnErrorMgrSetCmError(ulnDbc* aDbc, aci_client_error_mgr_t* aErrorMgr, acp_uint32_t aCmError) {
  const acp_char_t* sText = aciGetErrorMsg(aCmError);
  switch (aCmError) {
    case cmERR_TIMED_OUT:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_ConnectionTimeout);
      return;
    case cmERR_CONNECTION_CLOSED:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_CommunicationLinkFailure, sText);
      return;
    case cmERR_CALLBACK_DOES_NOT_EXIST:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_CmCallbackNotExist);
      return;
    case cmERR_NO_MORE_IPC_CHANNELS:
      // mPrivilege 1 turns exhausted IPC channels into the SYSDBA error. With a NULL aDbc the
      // general connection error is raised.
      if (aDbc != nullptr && aDbc->mPrivilege == 1) {
        ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_SysdbaAlreadyRunning);
        return;
      }
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_UnableToEstablishConnection);
      return;
    case cmERR_CONNECT_FAIL:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_UnableToEstablishConnection);
      return;
    case cmERR_GETADDRINFO_FAIL:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_GetaddrinfoFailed);
      return;
    case cmERR_CONNECT_INVALID_ARGUMENT:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_InvalidConnectArgument);
      return;
    case cmERR_SSL_CERTIFICATE_LOAD_FAIL:
    case 0x710A105F:  // private key
    case cmERR_SSL_PRIVATE_KEY_VERIFY_FAIL:
    case cmERR_SSL_TRUSTED_CERTIFICATES_FAIL:
    case cmERR_SSL_ERROR:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_SslOperationFailure, sText);
      return;
    case 0x710A3061:  // handshake
    case cmERR_SSL_READ_FAIL:
    case cmERR_SSL_WRITE_FAIL:
    case cmERR_SSL_SHUTDOWN_FAIL:
    case cmERR_SSL_CONNECT_FAIL:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_SslLinkFailure, sText);
      return;
    case cmERR_DL_OPEN_FAIL:
    case cmERR_DL_SYMBOL_FAIL:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_OpensslLoadFailed, sText);
      return;
    default:
      ulnErrorMgrSetUlError(aErrorMgr, ulnErrorCode_CmErrorLinkFailure, aCmError >> 12, aciGetSystemErrno());
      return;
  }
}

acp_sint32_t ulnErrorMgrPrepareCmError(ulnFnContext* aFnContext, cmiProtocolContext* aPtContext,
                                       aci_client_error_mgr_t* aErrorMgr) {
  acp_uint32_t sCmError = aciGetErrorCode();
  // Without a connection there is no connected flag to clear, so HY013 is posted and aErrorMgr
  // stays unfilled.
  ulnDbc* sDbc = sDbcOfContext(aFnContext);
  if (sDbc == nullptr) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError,
                   "ulnErrHandleCmError : object type is neither DBC nor STMT.");
    return -1;
  }
  ulnErrorMgrSetCmError(sDbc, aErrorMgr, sCmError);
  // Only link failures mark the connection as no longer connected; other communication errors
  // leave the flag set.
  if (sIsLinkFailure(sCmError)) {
    // The receive may run ulnCallbackErrorResult for a pending error result, adding its record
    // before the caller adds the link-failure record.
    if (sCmError == cmERR_CONNECTION_CLOSED && aPtContext != nullptr) {
      // An error result sent before the close explains it: record it too.
      (void)cmiRecv(aPtContext, aFnContext, ACP_TIME_INFINITE);
    }
    sDbc->mIsConnected = 0;
  }
  return 0;
}

acp_sint32_t ulnErrHandleCmError(ulnFnContext* aFnContext, cmiProtocolContext* aPtContext) {
  aci_client_error_mgr_t sErrorMgr;
  // On -1 the HY013 record is already posted, so nothing more is added.
  if (ulnErrorMgrPrepareCmError(aFnContext, aPtContext, &sErrorMgr) != 0) {
    return -1;
  }
  return ulnErrorAddDiagRec(aFnContext, &sErrorMgr, SQL_NO_ROW_NUMBER, SQL_NO_ROW_NUMBER);
}

// Only a message running past the block's data returns ACI_FAILURE. Every other path, including
// the ignored and pending cases, returns ACI_SUCCESS so the receive goes on.
ACI_RC ulnCallbackErrorResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                              void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  cmbBlock* sBlock = aPtContext->mReadBlock;

  // Lengths come from the server: nothing is read past the block's data.
  if (static_cast<acp_uint32_t>(sBlock->mCursor) + kErrorResultFixedSize > sBlock->mDataSize) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackErrorResult");
    return ACI_FAILURE;
  }
  const acp_uint8_t* sPos = sBlock->mData + sBlock->mCursor;
  acp_uint8_t sOperation = sPos[0];
  acp_uint32_t sErrorIndex = cmbGetU32(sPos + 1);
  acp_uint32_t sErrorCode = cmbGetU32(sPos + 5);
  acp_uint16_t sMessageLength = cmbGetU16(sPos + 9);
  // This second check runs once the length is known. With cursor 100 and message length 20, the
  // data size must be at least 131.
  if (static_cast<acp_uint32_t>(sBlock->mCursor) + kErrorResultFixedSize + sMessageLength > sBlock->mDataSize) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackErrorResult");
    return ACI_FAILURE;
  }
  const acp_uint8_t* sMessage = sPos + kErrorResultFixedSize;
  // The cursor moves past the whole message before any handling, so every later return leaves the
  // block at the next protocol; the sum is stored in 16 bits.
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + kErrorResultFixedSize + sMessageLength);

  ulnObject* sObject = sFnContext->mHandle.mObj;
  ulnDbc* sDbc = sDbcOfContext(sFnContext);
  // The message is already consumed, so this failure still returns ACI_SUCCESS and the read
  // continues.
  if (sDbc == nullptr) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError, "CallbackErrorResult");
    return ACI_SUCCESS;
  }
  ulnStmt* sStmt = ulnObjectGetType(sObject) == ULN_OBJ_TYPE_STMT ? reinterpret_cast<ulnStmt*>(sObject) : nullptr;

  // Array insert and update executes fail the whole call even when one row failed. This happens
  // before the ignore check below, so it applies to ignored errors too.
  if (sOperation == CMP_OP_DB_Execute && sStmt != nullptr &&
      (sStmt->mStatementType == kStmtTypeArrayInsert || sStmt->mStatementType == kStmtTypeArrayUpdate)) {
    // Only a row of this parameter set has a status element to mark.
    if (sErrorIndex >= 1 && sErrorIndex <= ulnStmtGetAttrParamsetSize(sStmt) &&
        ulnStmtGetAttrParamStatusPtr(sStmt) != nullptr) {
      // sErrorIndex counts rows from 1 and the status array counts from 0, so index 3 marks
      // element 2.
      ulnStmtSetAttrParamStatusValue(sStmt, sErrorIndex - 1, SQL_PARAM_ERROR);
    }
    ulnDiagSetReturnCode(&sObject->mDiagHeader, SQL_ERROR);
    sFnContext->mSqlReturn = SQL_ERROR;
  }

  // The client sets properties with PropertySetV2: its refusals switch off
  // as those of the older set do.
  if ((sOperation == CMP_OP_DB_PropertyGet || sOperation == CMP_OP_DB_PropertySet ||
       sOperation == CMP_OP_DB_PropertySetV2) &&
      (sErrorCode >> 12) == kServerPropertyUnknown) {
    // A nonzero result from ulnSetConnectAttrOff drops the refusal with no record. A result of 0
    // lets it be recorded below like any other error.
    if (ulnSetConnectAttrOff(sFnContext, sDbc, static_cast<acp_sint32_t>(sErrorIndex)) != 0) {
      return ACI_SUCCESS;
    }
  }

  // Errors carrying the ignore action leave no record, apart from the array-execute marking above.
  if ((sErrorCode & ACI_E_ACTION_MASK) == kIgnoreAction) {
    return ACI_SUCCESS;
  }

  aci_client_error_mgr_t sErrorMgr;
  sErrorMgr.mErrorCode = sErrorCode;
  // strncpy copies at most five characters, so the terminator is written separately. The state
  // comes from the map, or "HY000" when there is no entry.
  std::strncpy(sErrorMgr.mErrorState, ulnErrorMgrGetSQLSTATE_Server(sErrorCode, nullptr), 5);
  sErrorMgr.mErrorState[5] = '\0';
  // The message is clipped to leave room for the terminator. A message of ACI_MAX_ERROR_MSG_LEN
  // bytes or more copies ACI_MAX_ERROR_MSG_LEN - 1 of them.
  acp_uint32_t sCopy = sMessageLength < ACI_MAX_ERROR_MSG_LEN - 1 ? sMessageLength : ACI_MAX_ERROR_MSG_LEN - 1;
  std::memcpy(sErrorMgr.mErrorMessage, sMessage, sCopy);
  sErrorMgr.mErrorMessage[sCopy] = '\0';

  // Fetch errors other than kServerFetchNoRow are not added now. The no-row code falls through and
  // is recorded at once.
  if ((sOperation == CMP_OP_DB_Fetch || sOperation == CMP_OP_DB_FetchV2) && sErrorCode != kServerFetchNoRow) {
    // The error belongs to a row not fetched yet: the cache reports it when
    // the application reaches that row.
    if (sStmt != nullptr && sStmt->mCache != nullptr) {
      ulnDiagHeader* sHeader = &sObject->mDiagHeader;
      (void)acpThrMutexLock(sHeader->mLatch);
      // The spare record is reused to hold the pending error. It is reinitialized and filled under
      // the latch, then handed to the cache after unlocking.
      ulnDiagRec* sSpare = &sHeader->mStaticDiagRec;
      ulnDiagRecInitialize(sHeader, sSpare, ACP_TRUE);
      (void)ulnDiagRecSetMessageText(sSpare, sErrorMgr.mErrorMessage);
      ulnDiagRecSetSqlState(sSpare, sErrorMgr.mErrorState);
      sSpare->mNativeErrorCode = static_cast<acp_sint32_t>(sErrorCode >> 12);
      // Row numbers count from 1, so with 10 rows already cached the error belongs to row 11.
      sSpare->mRowNumber = static_cast<acp_sint32_t>(ulnCacheGetRowCount(sStmt->mCache) + 1);
      sSpare->mColumnNumber = SQL_COLUMN_NUMBER_UNKNOWN;
      (void)acpThrMutexUnlock(sHeader->mLatch);
      ulnCacheSetPendingFetchError(sStmt->mCache, sSpare);
    } else {
      (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError,
                     "ulnCallbackErrorResult : while registering fetch error");
    }
    return ACI_SUCCESS;
  }

  (void)ulnErrorAddDiagRec(sFnContext, &sErrorMgr,
                           sErrorIndex == 0 ? SQL_NO_ROW_NUMBER : static_cast<acp_sint32_t>(sErrorIndex),
                           SQL_COLUMN_NUMBER_UNKNOWN);
  // Only execute-type calls with a row index pass the failed row on. An index of 0 was recorded
  // above with no row number.
  if (sStmt != nullptr && sErrorIndex != 0 &&
      (sFnContext->mFuncID == ULN_FID_EXECDIRECT || sFnContext->mFuncID == ULN_FID_EXECUTE ||
       sFnContext->mFuncID == ULN_FID_PARAMDATA)) {
    ulnExecProcessErrorResult(sFnContext, sErrorIndex);
  }
  return ACI_SUCCESS;
}

// Nothing is posted for a NULL context or a body result of 0. The added HY000 record turns the
// context's code into SQL_ERROR through the usual combining.
void ulnErrorCheckBodyFailure(ulnFnContext* aFnContext, acp_sint32_t aBodyResult, const acp_char_t* aOperation) {
  if (aBodyResult != 0 && aFnContext != nullptr && SQL_SUCCEEDED(aFnContext->mSqlReturn) == ACP_TRUE) {
    (void)ulnError(aFnContext, ulnErrorCode_InvalidProtocol, aOperation);
  }
}
