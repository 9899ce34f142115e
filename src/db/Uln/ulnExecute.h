// Executing statements and walking their results.
//
// One SQLExecute (or SQLExecDirect) writes every request of the execution
// into the connection's block (parameter information, parameter rows or
// lists, one execute request per row or list, the column information of a
// query and its first fetch), sends them in one flush and reads all answers
// in one read. Each answer leaves a result record on the statement, in
// arrival order; SQLRowCount reports the current one and SQLMoreResults
// walks the records (a list result counts once per row) and then the result
// sets.
//
// Per-row outcomes of a parameter set go to the status array: 0 success, 5
// error, 7 unused, 100 no row affected by an update or delete. A set where
// some rows failed and others succeeded answers SQL_SUCCESS_WITH_INFO; one
// where every row failed SQL_ERROR. Rows the server names outside the
// parameter set are a protocol error.
#ifndef ULN_EXECUTE_H
#define ULN_EXECUTE_H

#include "acpTypes.h"
#include "cmi.h"
#include "ulnSql.h"

struct ulnFnContext;
struct ulnPtContext;
struct ulnStmt;
struct ulnResult;

// Function-context flag: some row of the running execution succeeded.
constexpr acp_uint32_t ULN_FN_FLAG_ROW_SUCCESS = 4;

SQLRETURN ulnExecute(ulnStmt* aStmt);
SQLRETURN ulnExecDirect(ulnStmt* aStmt, const acp_char_t* aText, acp_sint32_t aLength);
SQLRETURN ulnRowCount(ulnStmt* aStmt, acp_sint32_t* aCount);
SQLRETURN ulnRowCountByMultiStmt(ulnStmt* aStmt, acp_sint32_t* aCount);
SQLRETURN ulnMoreResults(ulnStmt* aStmt);

// Writes the execution's requests (not sent). 0 or -1.
acp_sint32_t ulnExecuteCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
// ulnExecuteCore with the first fetch of a query, sent and answered; the
// current result set to the first record. SQL_NO_DATA of an update that
// matched nothing stays on the context.
acp_sint32_t ulnExecuteRun(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
// A fresh execution: no row, large-object row or parameter in progress, no
// data owed, nothing processed.
void ulnExecResetProgress(ulnStmt* aStmt);
// SQLParamData's continuation of an execution stopped for data.
acp_sint32_t ulnExecuteResume(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
acp_sint32_t ulnMoreResultsCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext);

// Records that parameter row aRowNumber (1-based) of the running execution
// failed on the server. A row outside the parameter set is a protocol error.
void ulnExecProcessErrorResult(ulnFnContext* aFnContext, acp_uint32_t aRowNumber);
// A result record from the free list (cleared) or a new one. 0 or -1.
acp_sint32_t ulnExecTakeResult(ulnStmt* aStmt, ulnResult** aResult);
// Statement types whose results carry affected-row counts / whose rows
// that affect nothing answer SQL_NO_DATA.
bool ulnExecIsRowCountType(acp_uint32_t aStatementType);
bool ulnExecIsNoDataType(acp_uint32_t aStatementType);
// Status and return code of a row (1-based) that affected aAffected rows.
void ulnExecMarkNoDataRow(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint64_t aAffected, acp_uint32_t aRow);

ACI_RC ulnCallbackExecuteResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext);

#endif  // ULN_EXECUTE_H
