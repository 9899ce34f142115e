// Driver information: the ODBC information types (SQLGetInfo) and the
// functions this client implements (SQLGetFunctions). Both work on a
// connection handle alone and never reach the server; they run under the
// connection's call gate (ulnEnter/ulnExit), which takes its lock.
//
// Answers are fixed facts about the client, except the data source name,
// the server's package version and the user name, read from the connection.
// A numeric answer is 16 or 32 bits and reports its width as the length (also
// without a value buffer); a text answer is copied NUL-terminated and
// reports its full length, 01004 when it was cut (or had no buffer).
#ifndef ULN_GET_INFO_H
#define ULN_GET_INFO_H

#include "acpTypes.h"
#include "ulnSql.h"

struct ulnDbc;
struct ulnFnContext;

constexpr acp_uint32_t ULN_SUPPORTED_FUNCTIONS_COUNT = 57;
// The ODBC function ids this client implements, in its own order.
extern const acp_uint16_t ulnSupportedFunctions[ULN_SUPPORTED_FUNCTIONS_COUNT];

// Stores the answer of aInfoType into aValue (aBufferLength bytes for a
// text) and its length into *aLength (when given). HY090 for a negative
// buffer length, HY096 for a type the client does not answer; nothing is
// stored then.
SQLRETURN ulnGetInfo(ulnDbc* aDbc, acp_uint16_t aInfoType, void* aValue, acp_sint16_t aBufferLength,
                     acp_sint16_t* aLength);
// Copies aText into aBuffer with room for its NUL (01004 when cut, or when
// there is no buffer or room). Returns the whole text's length.
acp_sint16_t ulnGetInfoText(ulnFnContext* aFnContext, acp_char_t* aBuffer, acp_sint16_t aBufferLength,
                            const acp_char_t* aText);
// aFunctionId 0: 100 flags by id (the ODBC 2 functions included); 999: the
// 250-word bitmap of ODBC 3; another id: 1 or 0 in *aSupported (the ODBC 2
// functions only under an ODBC 2 environment). HY009 without aSupported,
// HY095 for an id outside the ODBC ranges.
SQLRETURN ulnGetFunctions(ulnDbc* aDbc, acp_uint16_t aFunctionId, acp_uint16_t* aSupported);

#endif  // ULN_GET_INFO_H
