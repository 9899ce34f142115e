// Statement and environment attributes.
//
// The four cursor attributes pull each other along: setting one changes the
// others it contradicts, each change reported with an 01S02 warning naming
// what changed. Refused values leave every attribute as it was.
#ifndef ULN_STMT_ATTR_H
#define ULN_STMT_ATTR_H

#include "acpTypes.h"
#include "ulnSql.h"

struct ulnStmt;
struct ulnEnv;
struct ulnFnContext;

SQLRETURN ulnSetStmtAttr(ulnStmt* aStmt, acp_sint32_t aAttribute, void* aValue);
SQLRETURN ulnGetStmtAttr(ulnStmt* aStmt, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aBufferLength,
                         acp_sint32_t* aStringLength);
// The ODBC 2 scroll options, checked against the connection's cursor
// attributes and set as cursor type (or keyset size) and rowset size.
SQLRETURN ulnSetScrollOptions(ulnStmt* aStmt, acp_uint16_t aConcurrency, acp_sint32_t aKeyset,
                              acp_uint16_t aRowsetSize);
SQLRETURN ulnSetEnvAttr(ulnEnv* aEnv, acp_sint32_t aAttribute, acp_sint64_t aValue);
SQLRETURN ulnGetEnvAttr(ulnEnv* aEnv, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aBufferLength,
                        acp_sint32_t* aStringLength);

acp_sint32_t ulnSetStmtAttrDoCursorType(ulnFnContext* aFnContext, acp_uint32_t aValue);
acp_sint32_t ulnSetStmtAttrDoConcurrency(ulnFnContext* aFnContext, acp_uint32_t aValue);
acp_sint32_t ulnSetStmtAttrDoScrollable(ulnFnContext* aFnContext, acp_uint32_t aValue);
acp_sint32_t ulnSetStmtAttrDoSensitivity(ulnFnContext* aFnContext, acp_uint32_t aValue);

#endif  // ULN_STMT_ATTR_H
