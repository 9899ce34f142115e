// SQLCancel: a statement waiting for data at execution abandons that
// sequence without contacting the server; any other statement is cancelled
// on the server over a second session of its own (see ulnCancel.cpp).
#ifndef ULN_CANCEL_H
#define ULN_CANCEL_H

#include "acpTypes.h"
#include "cmi.h"
#include "ulnSql.h"

struct ulnStmt;
struct ulnFnContext;

SQLRETURN ulnCancel(ulnStmt* aStmt);
acp_sint32_t ulnCancelCore(ulnFnContext* aFnContext, ulnStmt* aStmt);
ACI_RC ulnCallbackCancelResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                               void* aUserContext);

#endif  // ULN_CANCEL_H
