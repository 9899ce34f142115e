// The binding and execution core shared by the statement operations: prepare
// a statement record, bind host variables as parameters and result columns
// by their host types, hand the CLI the array settings, execute, fetch the
// one row of a SELECT INTO, execute text directly, close a cursor, and turn
// every CLI result into the caller's outcome (ulpSetErrorInfo4CLI).
//
// Most functions take the connection record, a statement record (may be
// NULL: nothing is recorded on it) and the holder of the CLI statement
// handle (aHstmt) separately. Every function that can fail returns 0 or -1
// and has written the outcome before returning -1. Memory for binding
// arrays, status arrays and the kept SQL text, and an mInOut outside 0..3,
// are fatal.
#ifndef ULP_LIB_CORE_H
#define ULP_LIB_CORE_H

#include "ulpLibConnection.h"

// Kinds of ulpSetErrorInfo4CLI.
constexpr unsigned ULP_CLI_KIND_NO_ROWCOUNT = 0;
constexpr unsigned ULP_CLI_KIND_ROWCOUNT = 1;
constexpr unsigned ULP_CLI_KIND_GENERAL = 2;
constexpr unsigned ULP_CLI_KIND_ALLOC = 3;

// Longest SQL text a statement may carry (characters).
constexpr acp_size_t ULP_MAX_QUERY_LEN = 262143;

int ulpPrepareCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, const char* aText, ulpSqlca* aSqlca,
                   ulpSqlcode* aSqlcode, char* aSqlstate);
int ulpBindHostVarCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt,
                       ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate);
int ulpBindParamCore(ulpLibConnNode* aConn, SQLHSTMT aHstmt, ulpHostVar* aHostVar, short aNumber, ulpSqlca* aSqlca,
                     ulpSqlcode* aSqlcode, char* aSqlstate, short aIoType);
int ulpBindColCore(ulpLibConnNode* aConn, SQLHSTMT aHstmt, ulpHostVar* aHostVar, short aNumber, ulpSqlca* aSqlca,
                   ulpSqlcode* aSqlcode, char* aSqlstate);
int ulpSetStmtAttrParamCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt,
                            ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate);
int ulpSetStmtAttrRowCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt,
                          ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate);
int ulpExecuteCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt, SQLHSTMT aHstmt);
int ulpExecDirectCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt, SQLHSTMT aHstmt,
                      const char* aText);
int ulpFetchCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlca* aSqlca,
                 ulpSqlcode* aSqlcode, char* aSqlstate);
int ulpCloseStmtCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlca* aSqlca,
                     ulpSqlcode* aSqlcode, char* aSqlstate);

// Rebinding tests: 1 = bind (set) again, 0 = the recorded state still holds.
int ulpCheckNeedReBindAllCore(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt);
int ulpCheckNeedReBindParamCore(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt);
int ulpCheckNeedReBindColCore(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt);
int ulpCheckNeedReSetStmtAttrCore(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt);

// Frees the record's three binding arrays and sets their counts to 0.
void ulpLibCoreFreeBinds(ulpLibStmtNode* aNode);
// After a fetch: each VARCHAR or NVARCHAR host variable with a length field
// gets its indicator's value there.
void ulpCopyVarcharLen(ulpSqlstmt* aStmt);

// Recomputes isarr, arrsize (the smallest array), isstruct and structsize
// from the host variables.
void ulpSetColRowSizeCore(ulpSqlstmt* aStmt);
// VUVUZURE_DATE_FORMAT, when set, as the connection's date format: 0, or -1
// when the CLI refused it.
int ulpSetDateFmtCore(ulpLibConnNode* aConn);
// Marks every prepared statement of the connection for re-preparing (after
// the CLI reported a fail-over) and clears the connection's flag.
void ulpSetFailoverFlag(ulpLibConnNode* aConn);
// Native codes of the failed rows of an array execution into aErrCodes.
int ulpGetOnerrErrCodeCore(ulpLibConnNode* aConn, ulpSqlstmt* aStmt, SQLHSTMT aHstmt, int* aErrCodes);

// Records the outcome of a CLI call that returned aRc:
//   0            success; row count
//   1 (kind<3)   the record read by SQLError, SQLCODE 1; row count
//   100 (kind<2) no data; row count
//   -2           the connection-missing outcome; -1
//   otherwise    the first diagnostic record (one with native 332176 wins),
//                SQLCODE = -native (-1 when 0 or none)
// Kind 1 reads the affected-row count (attribute 2023) into sqlerrd[2]; a
// failing read gives sqlcode -1 and -1. Returns 0 otherwise, also for error
// results: callers decide success from aRc.
int ulpSetErrorInfo4CLI(ulpLibConnNode* aConn, SQLHSTMT aHstmt, int aRc, ulpSqlca* aSqlca, ulpSqlcode* aSqlcode,
                        char* aSqlstate, unsigned aKind);
// Appends the connection's CLI message to aText (at most 2047 characters in
// all): 0, or -1 when the CLI gave none.
int ulpGetConnErrorMsg(ulpLibConnNode* aConn, char* aText);

// The connection-missing outcome (row 65 with the name, SQLCODE -2, "08003").
void ulpSetNotConnected(ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate, const char* aName);

#endif  // ULP_LIB_CORE_H
