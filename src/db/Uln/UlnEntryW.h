// Wide ("W") entry points: UTF-16 text in the host's byte order at the
// interface, converted to and from the client's narrow character sets
// around the narrow work of the core.
//
// Input text is converted before the core is called: statement text to the
// connection's character set, names, connect arguments and attribute
// values to the client character set chosen at the first environment
// (gClientModule; the connection's when none was chosen). A failed input
// conversion or allocation returns SQL_ERROR without calling the core.
//
// Output text: the core writes narrow text into the caller's buffer with
// the caller's buffer length (so a buffer counted in characters holds at
// most half its size of narrow text), then the text is converted in place
// into UTF-16 within the capacity given below, closed with a zero unit. A
// text that does not fit (or has no counterpart in UTF-16) keeps the units
// that fitted, gets a zero last unit, and reports the length and result of
// the "too small" column; no diagnostic record is posted by a wide form.
//
//   entry point            capacity (bytes)      length unit  too small
//   SQLGetConnectAttrW     BufferLength - 2      bytes        BufferLength, 1
//   SQLGetConnectOptionW   256                   (none)       result 1
//   SQLGetDescFieldW       BufferLength - 2      bytes        BufferLength, 1
//   SQLGetDescRecW         2 x BufferLength      characters   BufferLength - 1, kept
//   SQLDescribeColW        2 x BufferLength      characters   BufferLength - 1, kept
//   SQLColAttribute(s)W    BufferLength - 2      bytes        BufferLength, 1
//   SQLGetDiagFieldW       BufferLength - 2      bytes        BufferLength, 1
//   SQLGetDiagRecW         2 x BufferLength - 2  characters   kept, 1
//   SQLErrorW              2 x BufferLength - 2  2 x chars    kept, 1
//   SQLGetInfoW            BufferLength - 2      bytes (no    BufferLength, 1
//                                                buffer: 2 x
//                                                the narrow)
//   SQLNativeSqlW          2 x BufferLength      characters   BufferLength - 1, kept
//   SQLDriverConnectW      2 x BufferLength - 2  characters   BufferLength, 1
//
// The closing zero unit never lands beyond the caller's buffer: a text that
// fills the capacity without room for it counts as not fitting, and so does
// a text whose last character fits only in part (an odd byte capacity one
// byte short of it). A text that did not fit leaves whole units only: zeros
// from the end of the units converted up to the zero unit. The narrow
// text is read back no further than the buffer length the core was given,
// so a BufferLength of 0 (or less) leaves the buffer untouched.
//
// Handles: a wide form checks its handle before it converts text for it or
// writes the caller's buffers; a null handle, a handle of another type or a
// value that cannot be a handle gives SQL_INVALID_HANDLE (set as the return
// code of a handle of another type, as the core does) and touches nothing
// else. A text whose length in bytes could not be counted in 32 bits
// (2^30 characters or more) is a failed input conversion.
#ifndef ULN_ENTRY_W_H
#define ULN_ENTRY_W_H

#include "UlnEntry.h"

extern "C" {

SQLRETURN SQLSetConnectAttrW(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aLength);
SQLRETURN SQLGetConnectAttrW(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                             SQLINTEGER* aLengthPtr);
// The value is pointer-sized (a number, or the address of a text).
SQLRETURN SQLSetConnectOptionW(SQLHDBC aDbc, SQLUSMALLINT aOption, acp_uint64_t aValue);
SQLRETURN SQLGetConnectOptionW(SQLHDBC aDbc, SQLUSMALLINT aOption, SQLPOINTER aValue);
SQLRETURN SQLSetDescFieldW(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLSMALLINT aField, SQLPOINTER aValue,
                           SQLINTEGER aBufferLength);
SQLRETURN SQLGetDescFieldW(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLSMALLINT aField, SQLPOINTER aValue,
                           SQLINTEGER aBufferLength, SQLINTEGER* aLengthPtr);
SQLRETURN SQLGetDescRecW(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLWCHAR* aName, SQLSMALLINT aBufferLength,
                         SQLSMALLINT* aNameLength, SQLSMALLINT* aType, SQLSMALLINT* aSubType, SQLLEN* aLength,
                         SQLSMALLINT* aPrecision, SQLSMALLINT* aScale, SQLSMALLINT* aNullable);
SQLRETURN SQLDescribeColW(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLWCHAR* aName, SQLSMALLINT aBufferLength,
                          SQLSMALLINT* aNameLength, SQLSMALLINT* aDataType, SQLULEN* aColumnSize,
                          SQLSMALLINT* aDecimalDigits, SQLSMALLINT* aNullable);
SQLRETURN SQLColAttributeW(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLUSMALLINT aField, SQLPOINTER aText,
                           SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength, SQLPOINTER aNumeric);
SQLRETURN SQLColAttributesW(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLUSMALLINT aField, SQLPOINTER aText,
                            SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength, SQLLEN* aNumeric);
SQLRETURN SQLGetDiagFieldW(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLSMALLINT aField,
                           SQLPOINTER aInfo, SQLSMALLINT aBufferLength, SQLSMALLINT* aLengthPtr);
SQLRETURN SQLGetDiagRecW(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLWCHAR* aState,
                         SQLINTEGER* aNative, SQLWCHAR* aText, SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength);
SQLRETURN SQLErrorW(SQLHENV aEnv, SQLHDBC aDbc, SQLHSTMT aStmt, SQLWCHAR* aState, SQLINTEGER* aNative, SQLWCHAR* aText,
                    SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength);
SQLRETURN SQLPrepareW(SQLHSTMT aStmt, SQLWCHAR* aText, SQLINTEGER aLength);
SQLRETURN SQLExecDirectW(SQLHSTMT aStmt, SQLWCHAR* aText, SQLINTEGER aLength);
SQLRETURN SQLGetInfoW(SQLHDBC aDbc, SQLUSMALLINT aInfoType, SQLPOINTER aValue, SQLSMALLINT aBufferLength,
                      SQLSMALLINT* aLength);
SQLRETURN SQLNativeSqlW(SQLHDBC aDbc, SQLWCHAR* aIn, SQLINTEGER aInLength, SQLWCHAR* aOut, SQLINTEGER aOutLength,
                        SQLINTEGER* aOutLengthPtr);
SQLRETURN SQLConnectW(SQLHDBC aDbc, SQLWCHAR* aServer, SQLSMALLINT aServerLength, SQLWCHAR* aUser,
                      SQLSMALLINT aUserLength, SQLWCHAR* aPassword, SQLSMALLINT aPasswordLength);
SQLRETURN SQLDriverConnectW(SQLHDBC aDbc, SQLHWND aWindow, SQLWCHAR* aIn, SQLSMALLINT aInLength, SQLWCHAR* aOut,
                            SQLSMALLINT aBufferLength, SQLSMALLINT* aOutLengthPtr, SQLUSMALLINT aCompletion);
// Catalog functions: the names converted to the client character set.
SQLRETURN SQLTablesW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                     SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength, SQLWCHAR* aTypes,
                     SQLSMALLINT aTypesLength);
SQLRETURN SQLColumnsW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                      SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength, SQLWCHAR* aColumn,
                      SQLSMALLINT aColumnLength);
SQLRETURN SQLProcedureColumnsW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                               SQLSMALLINT aSchemaLength, SQLWCHAR* aProcedure, SQLSMALLINT aProcedureLength,
                               SQLWCHAR* aColumn, SQLSMALLINT aColumnLength);
SQLRETURN SQLSpecialColumnsW(SQLHSTMT aStmt, SQLUSMALLINT aIdentifierType, SQLWCHAR* aCatalog,
                             SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema, SQLSMALLINT aSchemaLength,
                             SQLWCHAR* aTable, SQLSMALLINT aTableLength, SQLUSMALLINT aScope, SQLUSMALLINT aNullable);
SQLRETURN SQLStatisticsW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                         SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength, SQLUSMALLINT aUnique,
                         SQLUSMALLINT aReserved);
SQLRETURN SQLProceduresW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                         SQLSMALLINT aSchemaLength, SQLWCHAR* aProcedure, SQLSMALLINT aProcedureLength);
SQLRETURN SQLPrimaryKeysW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                          SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength);
SQLRETURN SQLTablePrivilegesW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                              SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength);
SQLRETURN SQLForeignKeysW(SQLHSTMT aStmt, SQLWCHAR* aPkCatalog, SQLSMALLINT aPkCatalogLength, SQLWCHAR* aPkSchema,
                          SQLSMALLINT aPkSchemaLength, SQLWCHAR* aPkTable, SQLSMALLINT aPkTableLength,
                          SQLWCHAR* aFkCatalog, SQLSMALLINT aFkCatalogLength, SQLWCHAR* aFkSchema,
                          SQLSMALLINT aFkSchemaLength, SQLWCHAR* aFkTable, SQLSMALLINT aFkTableLength);
// No text to convert: exactly the narrow forms.
SQLRETURN SQLSetStmtAttrW(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aLength);
SQLRETURN SQLGetStmtAttrW(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                          SQLINTEGER* aLengthPtr);
SQLRETURN SQLGetTypeInfoW(SQLHSTMT aStmt, SQLSMALLINT aDataType);
SQLRETURN SQLDataSourcesW(SQLHENV aEnv, SQLUSMALLINT aDirection, SQLWCHAR* aName, SQLSMALLINT aNameLength,
                          SQLSMALLINT* aNameLengthPtr, SQLWCHAR* aDesc, SQLSMALLINT aDescLength,
                          SQLSMALLINT* aDescLengthPtr);
SQLRETURN SQLSetCursorNameW(SQLHSTMT aStmt, SQLWCHAR* aName, SQLSMALLINT aLength);
SQLRETURN SQLGetCursorNameW(SQLHSTMT aStmt, SQLWCHAR* aName, SQLSMALLINT aBufferLength, SQLSMALLINT* aLength);
SQLRETURN SQLColumnPrivilegesW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                               SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength,
                               SQLWCHAR* aColumn, SQLSMALLINT aColumnLength);

}  // extern "C"

#endif  // ULN_ENTRY_W_H
