// Allocating and freeing handles, and the statement-level free with its
// options. Allocation and release pass the gates (ulnStateMachine.h) under
// ULN_FID_ALLOCHANDLE, ULN_FID_FREEHANDLE_* and ULN_FID_FREESTMT.
//
// Locks: freeing a connection takes the environment's lock before the
// connection's (no operation takes them the other way round); freeing a
// statement or descriptor holds the connection's lock for the whole body.
// A handle that was freed has the object type 6, so later calls with the
// stale pointer get SQL_INVALID_HANDLE while its memory is not reused.
#ifndef ULN_ALLOC_HANDLE_H
#define ULN_ALLOC_HANDLE_H

#include "ulnFnContext.h"
#include "ulnSql.h"

struct ulnDbc;
struct ulnStmt;
struct ulnDesc;

// aInputHandle: none for an environment, the environment for a connection,
// the connection for a statement or descriptor. The new handle goes to
// *aOutputHandle; on SQL_ERROR *aOutputHandle is NULL. An environment is
// allocated without a gate and without diagnostics.
SQLRETURN ulnAllocHandle(acp_sint16_t aHandleType, void* aInputHandle, void** aOutputHandle);
// As ulnAllocHandle; a new environment gets ODBC version 3.
SQLRETURN ulnAllocHandleStd(acp_sint16_t aHandleType, void* aInputHandle, void** aOutputHandle);
SQLRETURN ulnFreeHandle(acp_sint16_t aHandleType, void* aHandle);
// aOption SQL_CLOSE, SQL_DROP, SQL_UNBIND or SQL_RESET_PARAMS.
SQLRETURN ulnFreeStmt(ulnStmt* aStmt, acp_uint16_t aOption);

// Bodies used by this unit, disconnect, set position and bulk operations.
acp_sint32_t ulnFreeStmtClose(ulnFnContext* aFnContext, ulnStmt* aStmt);
acp_sint32_t ulnFreeStmtUnbind(ulnFnContext* aFnContext, ulnStmt* aStmt);
acp_sint32_t ulnFreeStmtResetParams(ulnFnContext* aFnContext, ulnStmt* aStmt);
// Frees one statement object: the free request (mode drop) for a statement
// prepared on a connected server when aSendFreeReq, then unlink and destroy.
// 0, or -1 with a diagnostic (the statement stays when the request failed).
acp_sint32_t ulnFreeHandleStmtBody(ulnFnContext* aFnContext, ulnDbc* aDbc, ulnStmt* aStmt, acp_bool_t aSendFreeReq);
// Sends CMP_OP_DB_Free (mode 1 drop, 0 close) and reads its answer.
acp_sint32_t ulnFreeHandleStmtSendFreeREQ(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint8_t aMode);
// Frees one application descriptor: the statements using it get their own
// APD or ARD back, then it is unlinked and destroyed.
acp_sint32_t ulnFreeHandleDescBody(ulnFnContext* aFnContext, ulnDbc* aDbc, ulnDesc* aDesc);

#endif  // ULN_ALLOC_HANDLE_H
