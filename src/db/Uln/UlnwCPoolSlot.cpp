// The pool's slot operations (connect, validate, disconnect, status checks,
// idle timeouts, state changes) and the management pass. All run under the
// pool's mutex.
#include <cstdio>
#include <cstring>

#include "Ulnw.h"
#include "ulnAllocHandle.h"
#include "ulnBind.h"
#include "ulnConnect.h"
#include "ulnConnectAttr.h"
#include "ulnDescribe.h"
#include "ulnExecute.h"
#include "ulnFetch.h"
#include "ulnPrepare.h"

namespace {

// Atomic add on a pool counter. The three state-change functions adjust ConnectedConnection and
// InUseConnection through it.
void sAdd(acp_sint32_t* aCounter, acp_sint32_t aDelta) { __atomic_add_fetch(aCounter, aDelta, __ATOMIC_SEQ_CST); }

acp_sint32_t sGet(const acp_sint32_t* aCounter) { return __atomic_load_n(aCounter, __ATOMIC_SEQ_CST); }

// An atomic exchange for any field type. It writes slot states, lend times, slot idle timeouts and
// LastTimestamp.
template <typename T>
void sSet(T* aField, T aValue) {
  __atomic_exchange_n(aField, aValue, __ATOMIC_SEQ_CST);
}

// The pool, its handle array and the index; logs and fails otherwise.
bool sSlotOk(SQLHDBCP aPool, acp_sint32_t aIndex, const char* aName) {
  // Checks the pool and its Dbc array but not DbcStatus, so callers that touch DbcStatus test it
  // as well. Indexes must lie from 0 up to, but not including, MaxPool.
  if (aPool == nullptr || aPool->Dbc == nullptr) {
    ulnwDebug(aName, aPool == nullptr ? "CPool=NULL" : "CPool->Dbc = NULL");
    ulnwError(aName, "invalid SQLHDBCP handle");
    return false;
  }
  if (aIndex < 0 || aIndex >= aPool->MaxPool) {
    ulnwDebug(aName, "MaxPool=%d ConnectIndex=%d", aPool->MaxPool, aIndex);
    ulnwError(aName, "invalid argument(s)");
    return false;
  }
  return true;
}

// The same bounds as sSlotOk, without logging, and checked on DbcStatus instead of Dbc.
bool sStatusOk(SQLHDBCP aPool, acp_sint32_t aIndex) {
  return aPool != nullptr && aPool->DbcStatus != nullptr && aIndex >= 0 && aIndex < aPool->MaxPool;
}

}  // namespace

// ---------------------------------------------------------------------------
// State changes

void ulnwCPoolChangeConnectionStatusToOpen(SQLHDBCP aPool, acp_sint32_t aIndex) {
  static const char* const sName = "CPoolChangeConnectionStatusToOpen";
  // Together, the three state-change functions keep ConnectedConnection equal to the number of
  // slots not CLOSED, and InUseConnection equal to the number of slots in use. Each transition
  // adds or subtracts exactly the counts that its old and new state imply.
  if (!sStatusOk(aPool, aIndex)) {
    return;
  }
  ulnwDbcStatus* sSlot = &aPool->DbcStatus[aIndex];
  switch (sSlot->mState) {
    case ulnwSlotState_OPEN:
      return;
    case ulnwSlotState_CLOSED:
      ulnwDebug(sName, "%d(%p) closed -> open", aIndex, aPool->Dbc[aIndex]);
      sAdd(&aPool->ConnectedConnection, 1);
      (void)ulnwCPoolSetConnectionIdleTimeout(aPool, aIndex, 0);
      break;
    default:
      ulnwDebug(sName, "%d(%p) in-use -> open", aIndex, aPool->Dbc[aIndex]);
      // A slot whose state is neither OPEN nor CLOSED is treated as in use: returning it lowers
      // the in-use count and clears its lend time.
      sAdd(&aPool->InUseConnection, -1);
      sSet(&sSlot->mTimeLent, 0u);
      break;
  }
  // The state is written after the counters change.
  sSet(&sSlot->mState, static_cast<acp_sint32_t>(ulnwSlotState_OPEN));
}

void ulnwCPoolChangeConnectionStatusToInUse(SQLHDBCP aPool, acp_sint32_t aIndex) {
  static const char* const sName = "CPoolChangeConnectionStatusToInUse";
  if (!sStatusOk(aPool, aIndex)) {
    return;
  }
  ulnwDbcStatus* sSlot = &aPool->DbcStatus[aIndex];
  if (sSlot->mState == ulnwSlotState_INUSE) {
    return;
  }
  if (sSlot->mState == ulnwSlotState_OPEN) {
    ulnwDebug(sName, "%d(%p) open -> in-use", aIndex, aPool->Dbc[aIndex]);
  } else {
    ulnwDebug(sName, "%d(%p) closed -> in-use", aIndex, aPool->Dbc[aIndex]);
    sAdd(&aPool->ConnectedConnection, 1);
  }
  sAdd(&aPool->InUseConnection, 1);
  // The lend time keeps only the low 32 bits of the microsecond clock. The idle timeout is cleared
  // after the state is set.
  sSet(&sSlot->mTimeLent, static_cast<acp_uint32_t>(ulnwNowMicros()));
  sSet(&sSlot->mState, static_cast<acp_sint32_t>(ulnwSlotState_INUSE));
  (void)ulnwCPoolSetConnectionIdleTimeout(aPool, aIndex, 0);
}

void ulnwCPoolChangeConnectionStatusToClosed(SQLHDBCP aPool, acp_sint32_t aIndex) {
  static const char* const sName = "CPoolChangeConnectionStatusToClosed";
  if (!sStatusOk(aPool, aIndex)) {
    return;
  }
  ulnwDbcStatus* sSlot = &aPool->DbcStatus[aIndex];
  if (sSlot->mState == ulnwSlotState_CLOSED) {
    return;
  }
  // Closing from OPEN lowers only ConnectedConnection; closing from in use lowers both counters.
  // The slot's mIdleTimeout and IdleTimeoutSet are left unchanged.
  if (sSlot->mState == ulnwSlotState_OPEN) {
    ulnwDebug(sName, "%d(%p) open -> closed", aIndex, aPool->Dbc[aIndex]);
  } else {
    ulnwDebug(sName, "%d(%p) in-use -> closed", aIndex, aPool->Dbc[aIndex]);
    sAdd(&aPool->InUseConnection, -1);
  }
  sAdd(&aPool->ConnectedConnection, -1);
  sSet(&sSlot->mState, static_cast<acp_sint32_t>(ulnwSlotState_CLOSED));
}

// ---------------------------------------------------------------------------
// Talking to the server

SQLRETURN ulnwCPoolDisconnectConnection(SQLHDBCP aPool, acp_sint32_t aIndex) {
  static const char* const sName = "CPoolDisconnectConnection";
  ulnwDebug(sName, "CPool=%p ConnectIndex=%d", static_cast<void*>(aPool), aIndex);
  if (!sSlotOk(aPool, aIndex, sName)) {
    return SQL_ERROR;
  }
  ulnwDebug(sName, "SQLDisconnect(%p)...", aPool->Dbc[aIndex]);
  // The slot is marked CLOSED only after a successful disconnect; on failure its state and the
  // counters stay as they were.
  if (ulnDisconnect(static_cast<ulnDbc*>(aPool->Dbc[aIndex])) != SQL_SUCCESS) {
    ulnwDebug(sName, "SQLDisconnect failed");
    ulnwTraceSqlError(sName, "SQLDisconnect", SQL_HANDLE_DBC, aPool->Dbc[aIndex]);
    return SQL_ERROR;
  }
  ulnwCPoolChangeConnectionStatusToClosed(aPool, aIndex);
  return SQL_SUCCESS;
}

void ulnwCPoolUpdateConnectionStatus(SQLHDBCP aPool, acp_sint32_t aIndex) {
  static const char* const sName = "CPoolUpdateConnectionStatus";
  ulnwDebug(sName, "CPool=%p ConnectIndex=%d", static_cast<void*>(aPool), aIndex);
  if (!sSlotOk(aPool, aIndex, sName) || aPool->DbcStatus == nullptr) {
    return;
  }
  // Lent slots are never probed, so a connection is not closed while a borrower holds it.
  if (aPool->DbcStatus[aIndex].mState == ulnwSlotState_INUSE) {
    return;
  }
  SQLUINTEGER sDead = 0;
  // When the driver query fails, the slot is left unchanged.
  if (ulnGetConnectAttr(static_cast<ulnDbc*>(aPool->Dbc[aIndex]), SQL_ATTR_CONNECTION_DEAD, &sDead, 0, nullptr) ==
      SQL_ERROR) {
    ulnwDebug(sName, "SQLGetConnectAttr(SQL_ATTR_CONNECTION_DEAD) failed");
    ulnwTraceSqlError(sName, "SQLGetConnectAttr", SQL_HANDLE_DBC, aPool->Dbc[aIndex]);
    return;
  }
  ulnwDebug(sName, "SQLGetConnectAttr(%p, CONNECTION_DEAD) DEAD=%s", aPool->Dbc[aIndex],
            sDead == SQL_CD_TRUE ? "TRUE" : "FALSE");
  // A dead connection is disconnected and closed. A live one is made OPEN, which also counts a
  // CLOSED slot whose handle reports a live connection.
  if (sDead == SQL_CD_TRUE) {
    (void)ulnwCPoolDisconnectConnection(aPool, aIndex);
  } else {
    ulnwCPoolChangeConnectionStatusToOpen(aPool, aIndex);
  }
}

SQLRETURN ulnwCPoolSetConnectionIdleTimeout(SQLHDBCP aPool, acp_sint32_t aIndex, acp_sint32_t aSeconds) {
  static const char* const sName = "CPoolSetConnectionIdleTimeout";
  ulnwDebug(sName, "CPool=%p ConnectIndex=%d idle timeout=%d", static_cast<void*>(aPool), aIndex, aSeconds);
  if (!sSlotOk(aPool, aIndex, sName) || aPool->DbcStatus == nullptr) {
    return SQL_ERROR;
  }
  ulnwDbcStatus* sSlot = &aPool->DbcStatus[aIndex];
  // An unchanged value makes no server call and leaves IdleTimeoutSet alone.
  if (sSlot->mIdleTimeout == aSeconds) {
    return SQL_SUCCESS;
  }
  ulnwDebug(sName, "SQLSetConnectAttr(%p, VUVUZURE_IDLE_TIMEOUT)...", aPool->Dbc[aIndex]);
  if (ulnSetConnectAttr(static_cast<ulnDbc*>(aPool->Dbc[aIndex]), VUVUZURE_ATTR_IDLE_TIMEOUT,
                        reinterpret_cast<void*>(static_cast<acp_uint64_t>(aSeconds)), 0) != SQL_SUCCESS) {
    ulnwDebug(sName, "SQLSetConnectAttr(DBC=%p, VUVUZURE_IDLE_TIMEOUT, %d, 0) failed", aPool->Dbc[aIndex], aSeconds);
    ulnwTraceSqlError(sName, "SQLSetConnectAttr", SQL_HANDLE_DBC, aPool->Dbc[aIndex]);
    return SQL_ERROR;
  }
  sSet(&sSlot->mIdleTimeout, aSeconds);
  // A nonzero value adds 1 to IdleTimeoutSet and zero subtracts 1. For example, 0 to 60 adds 1,
  // and 60 back to 0 subtracts it again.
  sAdd(&aPool->IdleTimeoutSet, aSeconds != 0 ? 1 : -1);
  ulnwDebug(sName, "new idle timeout=%d", sGet(&aPool->IdleTimeoutSet));
  return SQL_SUCCESS;
}

SQLRETURN ulnwCPoolConnectConnection(SQLHDBCP aPool, acp_sint32_t aIndex) {
  static const char* const sName = "CPoolConnectConnection";
  ulnwDebug(sName, "CPool=%p ConnectIndex=%d", static_cast<void*>(aPool), aIndex);
  if (!sSlotOk(aPool, aIndex, sName)) {
    return SQL_ERROR;
  }
  // The slot is refreshed first. A slot that is OPEN or in use returns success without a new
  // connection.
  ulnwCPoolUpdateConnectionStatus(aPool, aIndex);
  if (aPool->DbcStatus[aIndex].mState != ulnwSlotState_CLOSED) {
    return SQL_SUCCESS;
  }
  // The user-and-password part and the string are never logged.
  acp_char_t sLogin[ULNW_MAX_UID + ULNW_MAX_PWD + 16] = "";
  // PWD is sent only together with UID; a PWD without a UID is left out of the connection string.
  if (aPool->UidLength > 0 && aPool->PwdLength > 0) {
    std::snprintf(sLogin, sizeof(sLogin), "UID=%s;PWD=%s", aPool->Uid, aPool->Pwd);
  } else if (aPool->UidLength > 0) {
    std::snprintf(sLogin, sizeof(sLogin), "UID=%s", aPool->Uid);
  }
  acp_char_t sConnStr[1024];
  int sLen = (sLogin[0] != '\0') ? std::snprintf(sConnStr, sizeof(sConnStr), "DSN=%s;%s", aPool->Dsn, sLogin)
                                 : std::snprintf(sConnStr, sizeof(sConnStr), "DSN=%s", aPool->Dsn);
  // snprintf returns the length the whole string needs. A connection string of 1024 characters or
  // more is refused rather than sent cut short.
  if (sLen < 0 || sLen >= static_cast<int>(sizeof(sConnStr))) {
    ulnwDebug(sName, "failed to generate connection string");
    return SQL_ERROR;
  }
  ulnwDebug(sName, "SQLDriverConnect(%p, connstr, %d,...)...", aPool->Dbc[aIndex], sLen);
  if (ulnDriverConnect(static_cast<ulnDbc*>(aPool->Dbc[aIndex]), sConnStr, static_cast<acp_sint16_t>(sLen), nullptr,
                       0, nullptr) != SQL_SUCCESS) {
    ulnwDebug(sName, "SQLDriverConnect failed");
    ulnwTraceSqlError(sName, "SQLDriverConnect", SQL_HANDLE_DBC, aPool->Dbc[aIndex]);
    return SQL_ERROR;
  }
  // A successful connect opens the slot and adds 1 to ConnectedConnection.
  ulnwCPoolChangeConnectionStatusToOpen(aPool, aIndex);
  return SQL_SUCCESS;
}

SQLRETURN ulnwCPoolValidateConnection(SQLHDBCP aPool, acp_sint32_t aIndex) {
  static const char* const sName = "CPoolValidateConnection";
  ulnwDebug(sName, "CPool=%p ConnectIndex=%d", static_cast<void*>(aPool), aIndex);
  if (!sSlotOk(aPool, aIndex, sName)) {
    return SQL_ERROR;
  }
  // Validation succeeds without a query when the query text is empty or no expected result is set.
  if (aPool->ValidateQueryLength == 0 || aPool->ValidateResultSet == 0) {
    return SQL_SUCCESS;
  }
  SQLHDBC sDbc = aPool->Dbc[aIndex];
  ulnwDebug(sName, "Dbc=%p", sDbc);
  ulnwCPoolUpdateConnectionStatus(aPool, aIndex);
  // The refresh above may have closed a dead connection, and a closed slot fails validation.
  if (aPool->DbcStatus[aIndex].mState == ulnwSlotState_CLOSED) {
    ulnwDebug(sName, "not connected connection");
    return SQL_ERROR;
  }
  ulnwDebug(sName, "connection is not closed");
  ulnwDebug(sName, "SQLAllocHandle(SQL_HANDLE_STMT)");
  void* sStmtHandle = nullptr;
  if (ulnAllocHandle(SQL_HANDLE_STMT, sDbc, &sStmtHandle) != SQL_SUCCESS) {
    ulnwTraceSqlError(sName, "SQLAllocHandle", SQL_HANDLE_DBC, sDbc);
    return SQL_ERROR;
  }
  ulnStmt* sStmt = static_cast<ulnStmt*>(sStmtHandle);
  ulnwDebug(sName, "Stmt=%p", sStmtHandle);
  // Each failing step after the statement is allocated ends through this helper, which logs the
  // error and frees the statement.
  auto sFail = [&](const char* aCall) {
    ulnwTraceSqlError(sName, aCall, SQL_HANDLE_STMT, sStmtHandle);
    ulnwDebug(sName, "SQLFreeHandle(STMT)");
    (void)ulnFreeHandle(SQL_HANDLE_STMT, sStmtHandle);
    return SQL_ERROR;
  };
  ulnwDebug(sName, "SQLPrepare(%p, \"%s\" (%d))...", sStmtHandle, aPool->ValidateQueryText,
            aPool->ValidateQueryLength);
  if (ulnPrepare(sStmt, aPool->ValidateQueryText, aPool->ValidateQueryLength, nullptr) != SQL_SUCCESS) {
    return sFail("SQLPrepare");
  }
  ulnwDebug(sName, "SQLExecute(%p)...", sStmtHandle);
  if (ulnExecute(sStmt) != SQL_SUCCESS) {
    return sFail("SQLExecute");
  }
  acp_sint16_t sColumns = 0;
  if (ulnNumResultCols(sStmt, &sColumns) != SQL_SUCCESS) {
    return sFail("SQLNumResultCols");
  }
  ulnwDebug(sName, "SQLNumResultCols(%p) returns %d", sStmtHandle, sColumns);
  acp_char_t sColName[64] = {};
  acp_sint16_t sNameLength = 0;
  acp_sint16_t sType = 0;
  acp_sint32_t sSize = 0;
  // Column 1 is described only for the debug log; only the call's success is checked.
  if (ulnDescribeCol(sStmt, 1, sColName, sizeof(sColName), &sNameLength, &sType, &sSize, nullptr, nullptr) !=
      SQL_SUCCESS) {
    return sFail("SQLDescribeCol");
  }
  ulnwDebug(sName, "SQLDescribeCol(Ord:1 Name:\"%s\"(%d) Type:%d Size:%d,...)", sColName, sNameLength, sType, sSize);
  acp_sint32_t sValue = 0;
  acp_sint32_t sIndicator = 0;
  ulnwDebug(sName, "SQLBindCol(Ord:1 Type:SQL_C_SLONG,...)");
  if (ulnBindCol(sStmt, 1, SQL_C_SLONG, &sValue, sizeof(sValue), &sIndicator) != SQL_SUCCESS) {
    return sFail("SQLBindCol");
  }
  ulnwDebug(sName, "SQLFetch(%p)", sStmtHandle);
  // The fetch must return exactly SQL_SUCCESS, and the first column, read as a 32-bit integer,
  // must equal ValidateQueryResult; for the default query that is 2.
  if (ulnFetch(sStmt) != SQL_SUCCESS || sValue != aPool->ValidateQueryResult) {
    ulnwDebug(sName, "validation failed");
    ulnwDebug(sName, "SQLFreeHandle(STMT)");
    (void)ulnFreeHandle(SQL_HANDLE_STMT, sStmtHandle);
    return SQL_ERROR;
  }
  ulnwDebug(sName, "validation successful");
  ulnwDebug(sName, "SQLFreeHandle(%p)", sStmtHandle);
  (void)ulnFreeHandle(SQL_HANDLE_STMT, sStmtHandle);
  return SQL_SUCCESS;
}

// ---------------------------------------------------------------------------
// Management

void ulnwCPoolManageConnections(SQLHDBCP aPool) {
  static const char* const sName = "CPoolManageConnections";
  // Does nothing before Initialize or after Finalize, while TotalConnection is 0.
  if (aPool == nullptr || sGet(&aPool->TotalConnection) == 0) {
    return;
  }
  // The pass time is recorded only when IdleTimeout is nonzero; ulnwCPoolCheckLastTimestamp
  // compares against it.
  if (aPool->IdleTimeout != 0) {
    sSet(&aPool->LastTimestamp, ulnwNowMicros());
  }
  ulnwDebug(sName, "CPool=%p connected=%d in-use=%d min_pool=%d", static_cast<void*>(aPool),
            sGet(&aPool->ConnectedConnection), sGet(&aPool->InUseConnection), aPool->MinPool);
  if (sGet(&aPool->IdleTimeoutSet) > 0) {
    // Connections the server closed for idleness become closed here.
    for (acp_sint32_t i = 0; i < aPool->MaxPool; ++i) {
      if (aPool->DbcStatus[i].mState == ulnwSlotState_OPEN && aPool->DbcStatus[i].mIdleTimeout != 0) {
        ulnwCPoolUpdateConnectionStatus(aPool, i);
      }
    }
  }
  // No pass is needed when no timeout is active and exactly MinPool connections are open.
  if (sGet(&aPool->IdleTimeoutSet) == 0 && sGet(&aPool->ConnectedConnection) == aPool->MinPool) {
    return;
  }
  ulnwDebug(sName, "BEGIN ==> total=%d connected=%d in-use=%d idletimeoutset=%d", sGet(&aPool->TotalConnection),
            sGet(&aPool->ConnectedConnection), sGet(&aPool->InUseConnection), sGet(&aPool->IdleTimeoutSet));
  if (sGet(&aPool->ConnectedConnection) > aPool->MinPool) {
    // Idle timeouts go to open slots without one, while the idle connections (connected minus in
    // use) outnumber IdleTimeoutSet. With 5 connected, 1 in use and 1 timed, timeouts are set
    // until IdleTimeoutSet reaches 4 or the slots run out. An IdleTimeout of 0 changes nothing.
    for (acp_sint32_t i = 0; i < aPool->MaxPool && sGet(&aPool->ConnectedConnection) -
                                                           sGet(&aPool->InUseConnection) >
                                                       sGet(&aPool->IdleTimeoutSet);
         ++i) {
      if (aPool->DbcStatus[i].mState == ulnwSlotState_OPEN && aPool->DbcStatus[i].mIdleTimeout == 0) {
        (void)ulnwCPoolSetConnectionIdleTimeout(aPool, i, aPool->IdleTimeout);
      }
    }
  } else if (sGet(&aPool->ConnectedConnection) < aPool->MinPool) {
    // Closed slots are connected until MinPool is reached. A successful connect already opens the
    // slot, so the following call returns at once.
    for (acp_sint32_t i = 0; i < aPool->MaxPool && sGet(&aPool->ConnectedConnection) < aPool->MinPool; ++i) {
      if (aPool->DbcStatus[i].mState == ulnwSlotState_CLOSED) {
        ulnwDebug(sName, "connecting %d th connection", i);
        if (ulnwCPoolConnectConnection(aPool, i) == SQL_SUCCESS) {
          ulnwCPoolChangeConnectionStatusToOpen(aPool, i);
        }
      }
    }
  }
  ulnwDebug(sName, "END ==> total=%d connected=%d in-use=%d idletimeoutset=%d", sGet(&aPool->TotalConnection),
            sGet(&aPool->ConnectedConnection), sGet(&aPool->InUseConnection), sGet(&aPool->IdleTimeoutSet));
}

void ulnwCPoolUpdateLastTimestamp(SQLHDBCP aPool) {
  if (aPool != nullptr && sGet(&aPool->TotalConnection) != 0 && aPool->IdleTimeout != 0) {
    sSet(&aPool->LastTimestamp, ulnwNowMicros());
  }
}

void ulnwCPoolCheckLastTimestamp(SQLHDBCP aPool) {
  if (aPool == nullptr || sGet(&aPool->TotalConnection) == 0 || aPool->IdleTimeout == 0) {
    return;
  }
  acp_sint64_t sNow = ulnwNowMicros();
  // The threshold is IdleTimeout seconds in microseconds, computed in 64 bits: IdleTimeout 30
  // gives 30,000,000.
  if (sNow - aPool->LastTimestamp > static_cast<acp_sint64_t>(aPool->IdleTimeout) * 1000000) {
    ulnwCPoolManageConnections(aPool);
  }
  // The stamp is renewed whether or not a pass ran. With IdleTimeout 30, checks every 10 seconds
  // never start a pass.
  sSet(&aPool->LastTimestamp, sNow);
}
