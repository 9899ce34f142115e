// Parameter data of an execution: the walk over the bound parameters of a
// parameter-set row, data at execution (SQLParamData, SQLPutData), output
// values and the per-row outcomes of list executions.
//
// A row is written parameter by parameter (one parameter-data request each)
// when some parameter of the parameter set is supplied at execution time;
// otherwise whole rows are appended to the parameter row buffer and run by
// one list request. A data-at-execution parameter stops the walk with
// SQL_NEED_DATA; the statement keeps the row and parameter where it stopped
// and SQLParamData resumes there. Character and binary pieces are collected
// up to 32 KB; other C types take one piece.
#ifndef ULN_PARAM_DATA_H
#define ULN_PARAM_DATA_H

#include "acpTypes.h"
#include "cmi.h"
#include "ulnPDContext.h"
#include "ulnSql.h"

struct ulnFnContext;
struct ulnPtContext;
struct ulnStmt;
struct ulnDescRec;

constexpr acp_uint32_t ULN_PD_BUFFER_SIZE = 32768;

extern ulnPDContextOpSet gUlnPDContextOpSet[3];
void ulnPDContextInitialize(ulnPDContext* aContext, acp_uint32_t aKind);
void ulnPDContextFinalize(ulnPDContext* aContext);

// Element addresses of row aRow (from 0) of a parameter's application arrays.
void* ulnBindGetRowValuePtr(ulnStmt* aStmt, ulnDescRec* aApdRec, acp_uint32_t aRow);
acp_sint32_t* ulnBindGetRowLengthPtr(ulnStmt* aStmt, acp_sint32_t* aBase, acp_uint32_t aRow);

// One row parameter by parameter from the current parameter on.
acp_sint32_t ulnBindDataWriteRow(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                 acp_uint32_t aRow);
// One row's input values appended to the parameter row buffer.
acp_sint32_t ulnParamProcess_DATAs(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aRow);
// Output parameters of a row read as NULL until the server answers them.
acp_sint32_t ulnBindDataSetUserIndLenValue(ulnStmt* aStmt, acp_uint32_t aRow);
// True when some parameter of row aRow is supplied at execution time.
acp_bool_t ulnBindRowHasDataAtExec(ulnStmt* aStmt, acp_uint32_t aRow);

SQLRETURN ulnPutData(ulnStmt* aStmt, void* aData, acp_sint32_t aStrLenOrInd);
SQLRETURN ulnParamData(ulnStmt* aStmt, void** aValue);
// Abandons a pending data-at-execution sequence (the contexts back to idle,
// the walk back to its start).
void ulnCancelNeedDataParam(ulnStmt* aStmt);

ACI_RC ulnCallbackParamDataOutList(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext);
ACI_RC ulnCallbackParamDataInListResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol,
                                        void* aServiceSession, void* aUserContext);
ACI_RC ulnCallbackParamDataInResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                    void* aUserContext);
ACI_RC ulnCallbackParamDataOut(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                               void* aUserContext);

#endif  // ULN_PARAM_DATA_H
