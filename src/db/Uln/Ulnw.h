// The client's connection pool (SQLHDBCP): connection settings (data
// source, user, password), the limits MinPool and MaxPool, a server-side
// idle timeout, a trace level and a validation query with its expected
// result.
//
//   allocated --ulnwCPoolInitialize--> initialised --ulnwCPoolFinalize--> allocated
//   allocated --ulnwCPoolFreeHandle--> freed
//
// Initialising allocates MaxPool connection handles under the pool's own
// environment and opens MinPool of them, each verified by the validation
// query; afterwards the pool lends open connections (opening closed ones on
// demand), takes them back, arms the server's idle timeout on surplus idle
// connections so that the server closes them, reopens connections while
// fewer than MinPool are open, and closes everything on finalisation.
//
// A slot (one connection handle):
//
//   from      to        by                                          counters
//   closed    open      connect; a status check finds it alive      connected + 1
//   open      in use    lending                                     in use + 1
//   closed    in use    the in-use change on a closed slot          connected + 1, in use + 1
//   in use    open      taking back                                 in use - 1
//   open      closed    disconnect (dead connection, finalisation)  connected - 1
//   in use    closed    disconnect                                  in use - 1, connected - 1
//
// Every operation returns 0 (SQL_SUCCESS) or -1 (SQL_ERROR); the caller gets
// no diagnostic record: the pool's messages go to the client trace log
// (ULN_TRACE_LOG) only, filtered by gLogLevel.
//
// Threads: every entry operation holds the pool's mutex (process-private,
// not recursive) while it works, also while it talks to the server; the
// counters and slot fields are changed atomically all the same. gLogLevel
// is shared by all pools and read without a lock.
#ifndef ULNW_H
#define ULNW_H

#include "UlnEntry.h"
#include "acpThr.h"

constexpr acp_sint32_t ULNW_MAX_UID = 64;
constexpr acp_sint32_t ULNW_MAX_PWD = 64;
constexpr acp_sint32_t ULNW_MAX_DSN = 1024;
constexpr acp_sint32_t ULNW_MAX_QUERY = 1024;

// Attribute identifiers of ulnwCPoolSetAttr / ulnwCPoolGetAttr.
enum ulnwCPoolAttr {
  ulnwCPoolAttr_MinPool = 0,
  ulnwCPoolAttr_MaxPool = 1,
  ulnwCPoolAttr_IdleTimeout = 2,
  ulnwCPoolAttr_ConnectionTimeout = 3,
  ulnwCPoolAttr_Dsn = 4,
  ulnwCPoolAttr_Uid = 5,
  ulnwCPoolAttr_Pwd = 6,
  ulnwCPoolAttr_TraceLog = 7,
  ulnwCPoolAttr_ValidateQueryText = 8,
  ulnwCPoolAttr_ValidateQueryResult = 9,
  ulnwCPoolAttr_TotalConnection = 10,
  ulnwCPoolAttr_ConnectedConnection = 11,
  ulnwCPoolAttr_InUseConnection = 12,
  ulnwCPoolAttr_Max = 13
};

// Slot states.
enum ulnwSlotState : acp_sint32_t { ulnwSlotState_CLOSED = 0, ulnwSlotState_OPEN = 1, ulnwSlotState_INUSE = 2 };

struct ulnwDbcStatus {
  acp_sint32_t mState;        // ulnwSlotState
  acp_sint32_t mIdleTimeout;  // armed server idle timeout (seconds), 0 = not armed
  acp_uint32_t mTimeLent;     // low 32 bits of the microsecond clock when lent; 0 when back
  acp_uint32_t mSpare;
};

struct ulnwCPool {
  acp_thr_mutex_t* Lock;
  acp_sint32_t MinPool;
  acp_sint32_t MaxPool;
  acp_sint32_t IdleTimeout;        // seconds; 0 switches the idle handling off
  acp_sint32_t ConnectionTimeout;  // kept and reported only
  acp_sint32_t TraceLog;           // last level set through the attribute
  acp_sint32_t ValidateQueryResult;
  acp_sint16_t DsnLength;
  acp_sint16_t UidLength;
  acp_sint16_t PwdLength;
  acp_sint16_t ValidateQueryLength;
  acp_char_t Uid[ULNW_MAX_UID];
  acp_char_t Pwd[ULNW_MAX_PWD];
  acp_char_t ValidateQueryText[ULNW_MAX_QUERY];
  acp_char_t Dsn[ULNW_MAX_DSN];
  acp_uint8_t ValidateResultSet;  // ValidateQueryResult holds a value
  acp_sint32_t TotalConnection;   // MaxPool while initialised, else 0
  acp_sint32_t ConnectedConnection;
  acp_sint32_t InUseConnection;
  acp_sint32_t IdleTimeoutSet;
  acp_sint64_t LastTimestamp;     // microseconds of the last management pass
  SQLHENV Env;
  SQLHDBC* Dbc;
  ulnwDbcStatus* DbcStatus;
};

typedef ulnwCPool* SQLHDBCP;

// The trace level of every pool: 0 nothing, 2 errors, 4 errors and trace
// lines, 5 also debug lines and diagnostic records. Starts at 4.
extern acp_sint32_t gLogLevel;

// ---------------------------------------------------------------------------
// Entry operations

// A new pool (start values, its own mutex and environment) into *aPool.
SQLRETURN ulnwCPoolAllocHandle(SQLHDBCP* aPool);
// Destroys a pool that is not initialised.
SQLRETURN ulnwCPoolFreeHandle(SQLHDBCP aPool);
// Integer attributes pass their value as the pointer-sized aValue itself;
// text attributes a pointer and a length.
SQLRETURN ulnwCPoolSetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aLength);
// Integers into *(acp_sint32_t*)aValue; texts into aValue of aBufferLength
// bytes with the length into *aLength (may be NULL).
SQLRETURN ulnwCPoolGetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aBufferLength,
                           acp_sint32_t* aLength);
SQLRETURN ulnwCPoolInitialize(SQLHDBCP aPool);
SQLRETURN ulnwCPoolFinalize(SQLHDBCP aPool);
// Lends a connection handle into *aDbc.
SQLRETURN ulnwCPoolGetConnection(SQLHDBCP aPool, SQLHDBC* aDbc);
// Takes one of the pool's handles back (also one that was not lent).
SQLRETURN ulnwCPoolReturnConnection(SQLHDBCP aPool, SQLHDBC aDbc);

// The public entry points: the operations above, arguments unchanged.
extern "C" {
SQLRETURN SQLCPoolAllocHandle(SQLHDBCP* aPool);
SQLRETURN SQLCPoolFreeHandle(SQLHDBCP aPool);
SQLRETURN SQLCPoolSetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aLength);
SQLRETURN SQLCPoolGetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aBufferLength,
                          acp_sint32_t* aLength);
SQLRETURN SQLCPoolInitialize(SQLHDBCP aPool);
SQLRETURN SQLCPoolFinalize(SQLHDBCP aPool);
SQLRETURN SQLCPoolGetConnection(SQLHDBCP aPool, SQLHDBC* aDbc);
SQLRETURN SQLCPoolReturnConnection(SQLHDBCP aPool, SQLHDBC aDbc);
}

// ---------------------------------------------------------------------------
// Internal operations (under the pool's mutex)

SQLRETURN ulnwCPoolConnectConnection(SQLHDBCP aPool, acp_sint32_t aIndex);
SQLRETURN ulnwCPoolValidateConnection(SQLHDBCP aPool, acp_sint32_t aIndex);
SQLRETURN ulnwCPoolDisconnectConnection(SQLHDBCP aPool, acp_sint32_t aIndex);
void ulnwCPoolUpdateConnectionStatus(SQLHDBCP aPool, acp_sint32_t aIndex);
SQLRETURN ulnwCPoolSetConnectionIdleTimeout(SQLHDBCP aPool, acp_sint32_t aIndex, acp_sint32_t aSeconds);
void ulnwCPoolChangeConnectionStatusToOpen(SQLHDBCP aPool, acp_sint32_t aIndex);
void ulnwCPoolChangeConnectionStatusToInUse(SQLHDBCP aPool, acp_sint32_t aIndex);
void ulnwCPoolChangeConnectionStatusToClosed(SQLHDBCP aPool, acp_sint32_t aIndex);
void ulnwCPoolManageConnections(SQLHDBCP aPool);
void ulnwCPoolUpdateLastTimestamp(SQLHDBCP aPool);
void ulnwCPoolCheckLastTimestamp(SQLHDBCP aPool);

// ---------------------------------------------------------------------------
// Trace output (one line of the client trace log each; a text over 1024
// bytes is dropped whole)

void ulnwTraceSet(acp_sint32_t aLevel);
void ulnwError(const acp_char_t* aName, const acp_char_t* aFormat, ...) __attribute__((format(printf, 2, 3)));
void ulnwTrace(const acp_char_t* aName, const acp_char_t* aFormat, ...) __attribute__((format(printf, 2, 3)));
void ulnwDebug(const acp_char_t* aName, const acp_char_t* aFormat, ...) __attribute__((format(printf, 2, 3)));
// The handle's diagnostic records as debug lines (records kept).
void ulnwTraceSqlError(const acp_char_t* aName, const acp_char_t* aCallName, acp_sint16_t aHandleType,
                       void* aHandle);

// The microsecond wall clock of the idle handling.
acp_sint64_t ulnwNowMicros();

#endif  // ULNW_H
