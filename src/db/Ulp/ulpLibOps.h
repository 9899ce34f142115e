// The 25 statement operations behind gUlpLibInterFuncArray and the XA
// callbacks. Each resolves its connection (a name, or the default record,
// which must have an environment), drives the CLI directly or through the
// core, keeps the records' states and leaves the outcome in the statement's
// objects.
//
// Statement record states (ulpLibConnection.h):
//
//   mStmtState:  NEW(0) --prepare--> PREPARED(1) --bind--> BOUND(2)
//                --array attributes--> ATTRSET(3) --execute--> EXECUTED(4)
//                --close--> CLOSED(5);  re-PREPARE returns to 1; a direct
//                execution on a record leaves 0
//   mCursorState: NONE(0) --DECLARE--> DECLARED(1) --OPEN--> OPENED(2)
//                --FETCH--> FETCHED(3) --CLOSE--> CLOSED(4) --OPEN--> 2 ...
//                CLOSE RELEASE forgets a cursor-only record
//
// A connection record holds handles from a successful CONNECT (or an XA
// open) until DISCONNECT or FREE; a failed CONNECT leaves no record behind.
#ifndef ULP_LIB_OPS_H
#define ULP_LIB_OPS_H

#include "ulpLibConnection.h"

int ulpSetOptionThread(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpConnect(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpDisconnect(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpRunDirectQuery(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpExecuteImmediate(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpPrepare(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpExecute(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpDeclareCursor(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpOpen(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpFetch(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpClose(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpCloseRelease(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpDeclareStmt(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpAutoCommit(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpCommit(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpBatch(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpFree(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpAlterSession(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpFreeLob(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
int ulpFailOver(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);

// The XA layer hands over a connection it opened (nothing happens before
// the runtime is set up): the record named by the connection's XA_NAME (the
// default record for an empty name) adopts the handles.
void ulpAfterXAOpen(int aRmid, SQLHENV aEnv, SQLHDBC aDbc);
// Empties the default record, whatever connection was closed.
void ulpAfterXAClose();

// 1 when a cursor's record must be prepared anew for aStmt: no text yet, a
// different text, or other cursor attributes.
int ulpIsNeedReprepare(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt);
// The cursor attributes of aStmt on the record's CLI statement. 0 or -1.
int ulpSetStmtAttr4Prepare(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt);

// The connection of an operation; NULL with the connection-missing outcome.
ulpLibConnNode* ulpLibResolveConn(const char* aConnName, ulpSqlstmt* aStmt);

#endif  // ULP_LIB_OPS_H
