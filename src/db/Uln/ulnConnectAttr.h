// SQLSetConnectAttr and SQLGetConnectAttr: connection attributes by their
// ODBC attribute number.
//
// Setting finds the attribute's row by number, takes the value with the ODBC
// length conventions (a string's length or a length code) and hands it to
// the common setter (ulnConnAttribute.h). Getting reads the connection's
// field back: integers as 32 bits (a field still at its not-set mark reads
// as that mark: 255 for byte fields, -1 for 32-bit fields), texts cut to the
// buffer without warning.
#ifndef ULN_CONNECT_ATTR_H
#define ULN_CONNECT_ATTR_H

#include "ulnSql.h"

struct ulnDbc;
struct ulnFnContext;

// ODBC numbers of the attributes read back with more than their value.
constexpr acp_sint32_t SQL_ATTR_LOGIN_TIMEOUT = 103;
constexpr acp_sint32_t SQL_ATTR_TRACE = 104;
constexpr acp_sint32_t SQL_ATTR_CONNECTION_DEAD = 1209;

// Length codes of SQLSetConnectAttr.
constexpr acp_sint32_t SQL_IS_POINTER = -4;
constexpr acp_sint32_t SQL_IS_UINTEGER = -5;
constexpr acp_sint32_t SQL_IS_INTEGER = -6;
constexpr acp_sint32_t SQL_IS_USMALLINT = -7;
constexpr acp_sint32_t SQL_IS_SMALLINT = -8;
constexpr acp_sint32_t SQL_LEN_BINARY_ATTR_OFFSET = -100;

// 0, or -1 with a diagnostic on the context.
acp_sint32_t ulnSetConnAttrBySQLConstant(ulnFnContext* aFnContext, acp_sint32_t aSqlAttribute, void* aValue,
                                         acp_sint32_t aLength);
SQLRETURN ulnSetConnectAttr(ulnDbc* aDbc, acp_sint32_t aSqlAttribute, void* aValue, acp_sint32_t aLength);
SQLRETURN ulnGetConnectAttr(ulnDbc* aDbc, acp_sint32_t aSqlAttribute, void* aBuffer, acp_sint32_t aBufferLength,
                            acp_sint32_t* aLengthOut);

#endif  // ULN_CONNECT_ATTR_H
