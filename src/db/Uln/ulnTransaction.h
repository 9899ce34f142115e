// Ending work: transactions of a connection or of every connection of an
// environment, closing a statement's cursor, and the execution plan of a
// prepared statement.
//
// In autocommit mode ending a transaction sends nothing. A plan text is
// owned by its statement and replaced at every request.
#ifndef ULN_TRANSACTION_H
#define ULN_TRANSACTION_H

#include "acpTypes.h"
#include "cmi.h"
#include "ulnSql.h"

struct ulnDbc;
struct ulnStmt;

SQLRETURN ulnEndTran(acp_sint16_t aHandleType, void* aHandle, acp_uint16_t aCompletionType);
// aCompletion: 0 commit, 1 rollback, 2 invalid.
SQLRETURN ulnEndTranDbc(ulnDbc* aDbc, acp_uint16_t aCompletion);
SQLRETURN ulnCloseCursor(ulnStmt* aStmt);
SQLRETURN ulnGetPlan(ulnStmt* aStmt, acp_char_t** aPlan);

ACI_RC ulnCallbackTransactionResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                    void* aUserContext);
ACI_RC ulnCallbackPlanGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext);

#endif  // ULN_TRANSACTION_H
