// SQLGetData: one column of the current row of the rowset, converted to the
// requested C type, piece by piece for long values. The row comes from the
// result cache, never from the server. A column left unfinished cannot be
// read again after another column was read; a column delivered completely
// answers SQL_NO_DATA.
#ifndef ULN_GET_DATA_H
#define ULN_GET_DATA_H

#include "acpTypes.h"
#include "ulnSql.h"

struct ulnStmt;
struct ulnFnContext;

SQLRETURN ulnGetData(ulnStmt* aStmt, acp_uint16_t aColumnNumber, acp_sint16_t aTargetType, void* aTargetValue,
                     acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd);
// The column's GetData state back to fresh (before a fetch or SetPos moves).
acp_sint32_t ulnGDInitColumn(ulnFnContext* aFnContext, acp_uint16_t aColumnNumber);

#endif  // ULN_GET_DATA_H
