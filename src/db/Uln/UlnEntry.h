// The public call interface of the database client: the ODBC entry points in
// their narrow form (C names, no decoration), the ODBC 1 and 2 compatibility
// calls, and the client's extensions. Each is a thin layer over the core
// operation of the same name (SQLFetch over ulnFetch): the core validates
// handles, states and arguments, posts the diagnostic records and gives the
// result, which the entry point returns unchanged unless said otherwise.
//
// Handles are checked before anything reads them: a null handle, a handle
// of another type than the call takes, or a value that cannot be a handle
// (a small number, an address no object is aligned at) gives
// SQL_INVALID_HANDLE and no record; a live handle of another type reads
// SQL_INVALID_HANDLE as its own return code (SQL_DIAG_RETURNCODE). The
// readers of diagnostics (SQLGetDiagRec, SQLGetDiagField, SQLError) leave
// the header of a handle they refuse as it was.
//
// This header is the client's own: the types and constants below carry the
// published ODBC values, so that programs written against ODBC pass them
// unchanged, but no system or third-party ODBC header is involved. Lengths
// and indicators are 32 bits wide in this client (SQLLEN = SQLINTEGER).
//
// Threads: the entry points keep no lock of their own; the core locks the
// handles' objects.
#ifndef ULN_ENTRY_H
#define ULN_ENTRY_H

#include "ulnConnectAttr.h"  // SQL_ATTR_LOGIN_TIMEOUT, SQL_ATTR_CONNECTION_DEAD
#include "ulnSql.h"

// ---------------------------------------------------------------------------
// Types

typedef void* SQLHANDLE;
typedef void* SQLHENV;
typedef void* SQLHDBC;
typedef void* SQLHSTMT;
typedef void* SQLHDESC;
typedef void* SQLHWND;
typedef void* SQLPOINTER;
typedef unsigned char SQLCHAR;
typedef acp_uint16_t SQLWCHAR;
typedef acp_sint16_t SQLSMALLINT;
typedef acp_uint16_t SQLUSMALLINT;
typedef acp_sint32_t SQLINTEGER;
typedef acp_uint32_t SQLUINTEGER;
typedef acp_sint32_t SQLLEN;
typedef acp_uint32_t SQLULEN;
typedef acp_uint32_t SQLSETPOSIROW;
typedef acp_sint64_t SQLBIGINT;
typedef acp_uint64_t SQLUBIGINT;
// A large-object locator of the server.
typedef acp_uint64_t SQL_LOB_LOC;

// ---------------------------------------------------------------------------
// Constants beyond those of ulnSql.h (the same published values)

constexpr SQLSMALLINT SQL_NULL_HANDLE_TYPE = 0;

// Connection attributes.
constexpr SQLINTEGER SQL_ATTR_AUTOCOMMIT = 102;
constexpr SQLINTEGER SQL_ATTR_CURRENT_CATALOG = 109;
constexpr SQLUINTEGER SQL_AUTOCOMMIT_OFF = 0;
constexpr SQLUINTEGER SQL_AUTOCOMMIT_ON = 1;
constexpr SQLUINTEGER SQL_CD_TRUE = 1;
constexpr SQLUINTEGER SQL_CD_FALSE = 0;

// The client's own connection attributes.
constexpr SQLINTEGER VUVUZURE_ATTR_DATE_FORMAT = 2003;
constexpr SQLINTEGER VUVUZURE_ATTR_NLS_USE = 2005;
constexpr SQLINTEGER VUVUZURE_ATTR_APP_INFO = 2008;
constexpr SQLINTEGER VUVUZURE_ATTR_IDLE_TIMEOUT = 2013;
constexpr SQLINTEGER VUVUZURE_ATTR_XA_NAME = 2025;
constexpr SQLINTEGER VUVUZURE_ATTR_NLS_CHARACTERSET = 2029;
constexpr SQLINTEGER VUVUZURE_ATTR_NLS_NCHAR_CHARACTERSET = 2030;
constexpr SQLINTEGER VUVUZURE_ATTR_FAILOVER_CALLBACK = 2039;

// Statement attributes.
constexpr SQLINTEGER SQL_ATTR_ROW_BIND_TYPE = 5;
constexpr SQLINTEGER SQL_ATTR_PARAM_BIND_TYPE = 18;
constexpr SQLINTEGER SQL_ATTR_PARAM_OPERATION_PTR = 19;
constexpr SQLINTEGER SQL_ATTR_PARAMS_PROCESSED_PTR = 21;
constexpr SQLINTEGER SQL_ATTR_PARAM_STATUS_PTR = 20;
constexpr SQLINTEGER SQL_ATTR_PARAMSET_SIZE = 22;
constexpr SQLINTEGER SQL_ATTR_ROW_STATUS_PTR = 25;
constexpr SQLINTEGER SQL_ATTR_ROWS_FETCHED_PTR = 26;
constexpr SQLINTEGER SQL_ATTR_ROW_ARRAY_SIZE = 27;

// The client's own statement attributes.
constexpr SQLINTEGER VUVUZURE_STMT_ATTR_ROW_COUNT = 2023;  // 64-bit value
constexpr SQLINTEGER VUVUZURE_STMT_ATTR_ATOMIC_ARRAY = 2027;
constexpr SQLINTEGER VUVUZURE_STMT_ATTR_CURSOR_HOLD = 2045;
constexpr SQLINTEGER VUVUZURE_STMT_ATTR_PARAM_NTS_DEFAULT = 20011;
constexpr SQLINTEGER VUVUZURE_STMT_OPTION_NTS_LENGTH = 10014;
constexpr SQLINTEGER VUVUZURE_CONN_OPTION_LENGTH_4A = 1207;
constexpr SQLINTEGER VUVUZURE_CONN_OPTION_LENGTH_4B = 2052;

// Driver-connect completion.
constexpr SQLUSMALLINT SQL_DRIVER_NOPROMPT = 0;

// C buffer types.
constexpr SQLSMALLINT SQL_C_SSHORT = -15;
constexpr SQLSMALLINT SQL_C_SLONG = -16;
constexpr SQLSMALLINT SQL_C_USHORT = -17;
constexpr SQLSMALLINT SQL_C_ULONG = -18;
constexpr SQLSMALLINT SQL_C_UBIGINT = -27;
constexpr SQLSMALLINT SQL_C_FLOAT = 7;
constexpr SQLSMALLINT SQL_C_DOUBLE = 8;
constexpr SQLSMALLINT SQL_C_WCHAR = -8;
constexpr SQLSMALLINT SQL_C_TYPE_DATE = 91;
constexpr SQLSMALLINT SQL_C_TYPE_TIME = 92;
constexpr SQLSMALLINT SQL_C_TYPE_TIMESTAMP = 93;
constexpr SQLSMALLINT SQL_C_BLOB_LOCATOR = 31;
constexpr SQLSMALLINT SQL_C_CLOB_LOCATOR = 41;

// SQL types.
constexpr SQLSMALLINT SQL_CHAR = 1;
constexpr SQLSMALLINT SQL_NUMERIC = 2;
constexpr SQLSMALLINT SQL_SMALLINT = 5;
constexpr SQLSMALLINT SQL_REAL = 7;
constexpr SQLSMALLINT SQL_DOUBLE = 8;
constexpr SQLSMALLINT SQL_VARCHAR = 12;
constexpr SQLSMALLINT SQL_WCHAR = -8;
constexpr SQLSMALLINT SQL_WVARCHAR = -9;
constexpr SQLSMALLINT SQL_TYPE_TIMESTAMP = 93;
constexpr SQLSMALLINT SQL_BLOB = 30;
constexpr SQLSMALLINT SQL_CLOB = 40;
constexpr SQLSMALLINT SQL_BLOB_LOCATOR = 31;
constexpr SQLSMALLINT SQL_CLOB_LOCATOR = 41;
constexpr SQLSMALLINT SQL_VARBIT = -100;
constexpr SQLSMALLINT SQL_BYTE = 20001;
constexpr SQLSMALLINT SQL_NIBBLE = 20002;
constexpr SQLSMALLINT SQL_VARBYTE = 20003;

// ODBC 2 column-attribute identifiers that map onto descriptor fields.
constexpr SQLUSMALLINT SQL_COLUMN_COUNT = 0;
constexpr SQLUSMALLINT SQL_COLUMN_NAME = 1;
constexpr SQLUSMALLINT SQL_COLUMN_LENGTH = 3;
constexpr SQLUSMALLINT SQL_COLUMN_PRECISION = 4;
constexpr SQLUSMALLINT SQL_COLUMN_SCALE = 5;
constexpr SQLUSMALLINT SQL_COLUMN_NULLABLE = 7;

// The descriptor field an ODBC 2 column-attribute identifier stands for
// (0 -> SQL_DESC_COUNT, 1 -> SQL_DESC_NAME, 3 -> SQL_DESC_LENGTH,
// 4 -> SQL_DESC_PRECISION, 5 -> SQL_DESC_SCALE, 7 -> SQL_DESC_NULLABLE);
// every other identifier is returned unchanged.
SQLUSMALLINT ColAttributesMap(SQLUSMALLINT aFieldIdentifier);

// ---------------------------------------------------------------------------
// Connection hooks: every connect runs through one of these tables. The
// installed hooks set nothing up and check nothing; a hook answers 0 for
// success.

struct ulcsConnectModule {
  acp_sint32_t (*mSetup)(SQLHDBC aDbc);
  SQLRETURN (*mConnect)(SQLHDBC aDbc, const acp_char_t* aServer, SQLSMALLINT aServerLength, const acp_char_t* aUser,
                        SQLSMALLINT aUserLength, const acp_char_t* aPassword, SQLSMALLINT aPasswordLength);
};

struct ulcsDriverConnectModule {
  acp_sint32_t (*mSetup)(SQLHDBC aDbc);
  // Checks the connection string; sets *aRewrite to 1 when the rewrite hook
  // must run.
  acp_sint32_t (*mCheckConnStrConstraint)(SQLHDBC aDbc, const acp_char_t* aConnString, SQLUSMALLINT aCompletion,
                                          acp_uint8_t* aRewrite);
  // Writes the new string into aOut (aOutSize bytes); null = no rewriting.
  acp_sint32_t (*mRewriteConnStr)(SQLHWND aWindow, const acp_char_t* aConnString, acp_char_t* aOut,
                                  acp_sint32_t aOutSize);
  SQLRETURN (*mDriverConnect)(SQLHDBC aDbc, const acp_char_t* aConnString, SQLSMALLINT aConnStringLength,
                              acp_char_t* aOut, SQLSMALLINT aOutLength, SQLSMALLINT* aOutLengthPtr);
};

extern ulcsConnectModule gSQLConnectModule;
extern ulcsDriverConnectModule gSQLDriverConnectModule;

acp_sint32_t ulcsSetupDummy(SQLHDBC aDbc);
acp_sint32_t ulcsDummyCheckConnStrConstraint(SQLHDBC aDbc, const acp_char_t* aConnString, SQLUSMALLINT aCompletion,
                                             acp_uint8_t* aRewrite);

// ---------------------------------------------------------------------------
// Entry points

extern "C" {

// Handles. SQLAllocHandle with type 1 and SQLAllocEnv also choose, once per
// process, the character sets of the wide forms (UlnEntryW.h); a failed
// choice returns SQL_ERROR although the environment was allocated (the
// caller still owns it).
SQLRETURN SQLAllocHandle(SQLSMALLINT aHandleType, SQLHANDLE aInputHandle, SQLHANDLE* aOutputHandle);
SQLRETURN SQLAllocHandleStd(SQLSMALLINT aHandleType, SQLHANDLE aInputHandle, SQLHANDLE* aOutputHandle);
SQLRETURN SQLAllocEnv(SQLHENV* aEnv);
SQLRETURN SQLAllocConnect(SQLHENV aEnv, SQLHDBC* aDbc);
SQLRETURN SQLAllocStmt(SQLHDBC aDbc, SQLHSTMT* aStmt);
SQLRETURN SQLFreeHandle(SQLSMALLINT aHandleType, SQLHANDLE aHandle);
SQLRETURN SQLFreeEnv(SQLHENV aEnv);
SQLRETURN SQLFreeConnect(SQLHDBC aDbc);
SQLRETURN SQLFreeStmt(SQLHSTMT aStmt, SQLUSMALLINT aOption);

// Attributes and options. SQLSetConnectOption passes length SQL_NTS for the
// text options 2003 and 2005, -4 for 1207 and 2052 and 0 otherwise; the
// option getters read into a 256-byte buffer.
SQLRETURN SQLSetConnectAttr(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aLength);
SQLRETURN SQLGetConnectAttr(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                            SQLINTEGER* aLengthPtr);
SQLRETURN SQLSetConnectOption(SQLHDBC aDbc, SQLUSMALLINT aOption, SQLUINTEGER aValue);
SQLRETURN SQLGetConnectOption(SQLHDBC aDbc, SQLUSMALLINT aOption, SQLPOINTER aValue);

// Descriptors and description.
SQLRETURN SQLSetDescField(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLSMALLINT aField, SQLPOINTER aValue,
                          SQLINTEGER aBufferLength);
SQLRETURN SQLGetDescField(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLSMALLINT aField, SQLPOINTER aValue,
                          SQLINTEGER aBufferLength, SQLINTEGER* aLengthPtr);
SQLRETURN SQLGetDescRec(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLCHAR* aName, SQLSMALLINT aBufferLength,
                        SQLSMALLINT* aNameLength, SQLSMALLINT* aType, SQLSMALLINT* aSubType, SQLLEN* aLength,
                        SQLSMALLINT* aPrecision, SQLSMALLINT* aScale, SQLSMALLINT* aNullable);
SQLRETURN SQLDescribeCol(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLCHAR* aName, SQLSMALLINT aBufferLength,
                         SQLSMALLINT* aNameLength, SQLSMALLINT* aDataType, SQLULEN* aColumnSize,
                         SQLSMALLINT* aDecimalDigits, SQLSMALLINT* aNullable);
SQLRETURN SQLDescribeParam(SQLHSTMT aStmt, SQLUSMALLINT aParam, SQLSMALLINT* aDataType, SQLULEN* aSize,
                           SQLSMALLINT* aDecimalDigits, SQLSMALLINT* aNullable);
// The field identifier passes through ColAttributesMap.
SQLRETURN SQLColAttribute(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLUSMALLINT aField, SQLPOINTER aText,
                          SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength, SQLPOINTER aNumeric);
SQLRETURN SQLColAttributes(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLUSMALLINT aField, SQLPOINTER aText,
                           SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength, SQLLEN* aNumeric);
SQLRETURN SQLNumResultCols(SQLHSTMT aStmt, SQLSMALLINT* aCount);
SQLRETURN SQLNumParams(SQLHSTMT aStmt, SQLSMALLINT* aCount);

// Binding. SQLSetParam binds input-output with buffer length -1,
// SQLBindParam input with buffer length 0; only SQLBindParameterByNameBeta
// hands a parameter name to the core.
SQLRETURN SQLBindCol(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLSMALLINT aTargetType, SQLPOINTER aTarget,
                     SQLLEN aBufferLength, SQLLEN* aIndicator);
SQLRETURN SQLBindParameter(SQLHSTMT aStmt, SQLUSMALLINT aNumber, SQLSMALLINT aIoType, SQLSMALLINT aValueType,
                           SQLSMALLINT aParamType, SQLULEN aColumnSize, SQLSMALLINT aDecimalDigits, SQLPOINTER aValue,
                           SQLLEN aBufferLength, SQLLEN* aIndicator);
SQLRETURN SQLSetParam(SQLHSTMT aStmt, SQLUSMALLINT aNumber, SQLSMALLINT aValueType, SQLSMALLINT aParamType,
                      SQLULEN aColumnSize, SQLSMALLINT aDecimalDigits, SQLPOINTER aValue, SQLLEN* aIndicator);
SQLRETURN SQLBindParam(SQLHSTMT aStmt, SQLUSMALLINT aNumber, SQLSMALLINT aValueType, SQLSMALLINT aParamType,
                       SQLULEN aColumnSize, SQLSMALLINT aDecimalDigits, SQLPOINTER aValue, SQLLEN* aIndicator);
SQLRETURN SQLBindParameterByNameBeta(SQLHSTMT aStmt, SQLCHAR* aName, SQLUSMALLINT aNumber, SQLSMALLINT aIoType,
                                     SQLSMALLINT aValueType, SQLSMALLINT aParamType, SQLULEN aColumnSize,
                                     SQLSMALLINT aDecimalDigits, SQLPOINTER aValue, SQLLEN aBufferLength,
                                     SQLLEN* aIndicator);

// Statement text.
SQLRETURN SQLPrepare(SQLHSTMT aStmt, SQLCHAR* aText, SQLINTEGER aLength);
SQLRETURN SQLPrepareByName(SQLHSTMT aStmt, SQLCHAR* aText, SQLINTEGER aLength, SQLCHAR* aMarker);
SQLRETURN SQLNativeSql(SQLHDBC aDbc, SQLCHAR* aIn, SQLINTEGER aInLength, SQLCHAR* aOut, SQLINTEGER aOutLength,
                       SQLINTEGER* aOutLengthPtr);

// Diagnostics. SQLGetDiagRec leaves the record on the handle. SQLError reads
// the handle's current error record (statement, else connection, else
// environment; none: SQL_INVALID_HANDLE), removes it, and moves the record
// number on only after SQL_SUCCESS.
SQLRETURN SQLGetDiagRec(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLCHAR* aState,
                        SQLINTEGER* aNative, SQLCHAR* aText, SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength);
SQLRETURN SQLGetDiagField(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLSMALLINT aField,
                          SQLPOINTER aInfo, SQLSMALLINT aBufferLength, SQLSMALLINT* aLengthPtr);
SQLRETURN SQLError(SQLHENV aEnv, SQLHDBC aDbc, SQLHSTMT aStmt, SQLCHAR* aState, SQLINTEGER* aNative, SQLCHAR* aText,
                   SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength);

// Connecting, through the hook tables.
SQLRETURN SQLConnect(SQLHDBC aDbc, SQLCHAR* aServer, SQLSMALLINT aServerLength, SQLCHAR* aUser,
                     SQLSMALLINT aUserLength, SQLCHAR* aPassword, SQLSMALLINT aPasswordLength);
SQLRETURN SQLDriverConnect(SQLHDBC aDbc, SQLHWND aWindow, SQLCHAR* aIn, SQLSMALLINT aInLength, SQLCHAR* aOut,
                           SQLSMALLINT aOutLength, SQLSMALLINT* aOutLengthPtr, SQLUSMALLINT aCompletion);
SQLRETURN SQLDisconnect(SQLHDBC aDbc);

// Dumps of the configured data sources.
void SQLDumpDataSources();
void SQLDumpDataSourceFromName(SQLCHAR* aName);

// Entry points that look at no argument, post no diagnostic and return
// SQL_ERROR.
SQLRETURN SQLDataSources(SQLHENV aEnv, SQLUSMALLINT aDirection, SQLCHAR* aName, SQLSMALLINT aNameLength,
                         SQLSMALLINT* aNameLengthPtr, SQLCHAR* aDesc, SQLSMALLINT aDescLength,
                         SQLSMALLINT* aDescLengthPtr);
SQLRETURN SQLSetCursorName(SQLHSTMT aStmt, SQLCHAR* aName, SQLSMALLINT aLength);
SQLRETURN SQLGetCursorName(SQLHSTMT aStmt, SQLCHAR* aName, SQLSMALLINT aBufferLength, SQLSMALLINT* aLength);
SQLRETURN SQLColumnPrivileges(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                              SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength, SQLCHAR* aColumn,
                              SQLSMALLINT aColumnLength);
SQLRETURN SQLCopyDesc(SQLHDESC aSource, SQLHDESC aTarget);
SQLRETURN SQLSetDescRec(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLSMALLINT aType, SQLSMALLINT aSubType,
                        SQLLEN aLength, SQLSMALLINT aPrecision, SQLSMALLINT aScale, SQLPOINTER aData,
                        SQLLEN* aStringLength, SQLLEN* aIndicator);

// Execution, fetching, results and transactions. SQLTransact ends the
// connection's transaction when a connection is given, else the
// environment's; with neither it returns SQL_INVALID_HANDLE.
SQLRETURN SQLExtendedFetch(SQLHSTMT aStmt, SQLUSMALLINT aOrientation, SQLLEN aOffset, SQLULEN* aRowCount,
                           SQLUSMALLINT* aRowStatus);
SQLRETURN SQLGetData(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLSMALLINT aTargetType, SQLPOINTER aTarget,
                     SQLLEN aBufferLength, SQLLEN* aIndicator);
SQLRETURN SQLPutData(SQLHSTMT aStmt, SQLPOINTER aData, SQLLEN aLength);
SQLRETURN SQLParamData(SQLHSTMT aStmt, SQLPOINTER* aValue);
SQLRETURN SQLRowCount(SQLHSTMT aStmt, SQLLEN* aCount);
SQLRETURN SQLRowCountByMultiStmt(SQLHSTMT aStmt, SQLLEN* aCount);
SQLRETURN SQLMoreResults(SQLHSTMT aStmt);
SQLRETURN SQLCloseCursor(SQLHSTMT aStmt);
SQLRETURN SQLGetPlan(SQLHSTMT aStmt, SQLCHAR** aPlan);
SQLRETURN SQLTransact(SQLHENV aEnv, SQLHDBC aDbc, SQLUSMALLINT aCompletion);
SQLRETURN SQLGetInfo(SQLHDBC aDbc, SQLUSMALLINT aInfoType, SQLPOINTER aValue, SQLSMALLINT aBufferLength,
                     SQLSMALLINT* aLength);
SQLRETURN SQLGetFunctions(SQLHDBC aDbc, SQLUSMALLINT aFunctionId, SQLUSMALLINT* aSupported);

// Catalog functions and type information (ulnCatalogFunctions.h): each
// leaves a result set on the statement.
SQLRETURN SQLGetTypeInfo(SQLHSTMT aStmt, SQLSMALLINT aDataType);
SQLRETURN SQLTables(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                    SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength, SQLCHAR* aTypes,
                    SQLSMALLINT aTypesLength);
SQLRETURN SQLColumns(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                     SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength, SQLCHAR* aColumn,
                     SQLSMALLINT aColumnLength);
SQLRETURN SQLSpecialColumns(SQLHSTMT aStmt, SQLUSMALLINT aIdentifierType, SQLCHAR* aCatalog,
                            SQLSMALLINT aCatalogLength, SQLCHAR* aSchema, SQLSMALLINT aSchemaLength, SQLCHAR* aTable,
                            SQLSMALLINT aTableLength, SQLUSMALLINT aScope, SQLUSMALLINT aNullable);
SQLRETURN SQLStatistics(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                        SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength, SQLUSMALLINT aUnique,
                        SQLUSMALLINT aReserved);
SQLRETURN SQLProcedureColumns(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                              SQLSMALLINT aSchemaLength, SQLCHAR* aProcedure, SQLSMALLINT aProcedureLength,
                              SQLCHAR* aColumn, SQLSMALLINT aColumnLength);
SQLRETURN SQLProcedures(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                        SQLSMALLINT aSchemaLength, SQLCHAR* aProcedure, SQLSMALLINT aProcedureLength);
SQLRETURN SQLForeignKeys(SQLHSTMT aStmt, SQLCHAR* aPkCatalog, SQLSMALLINT aPkCatalogLength, SQLCHAR* aPkSchema,
                         SQLSMALLINT aPkSchemaLength, SQLCHAR* aPkTable, SQLSMALLINT aPkTableLength,
                         SQLCHAR* aFkCatalog, SQLSMALLINT aFkCatalogLength, SQLCHAR* aFkSchema,
                         SQLSMALLINT aFkSchemaLength, SQLCHAR* aFkTable, SQLSMALLINT aFkTableLength);
SQLRETURN SQLPrimaryKeys(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                         SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength);
SQLRETURN SQLTablePrivileges(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                             SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength);

// Statement and environment attributes. The ODBC 2 option calls take the
// value as a number (an address for pointer options) and read into a
// 256-byte buffer; SQLParamOptions sets the parameter-set size, then, only
// after SQL_SUCCESS, the rows-processed pointer, and returns the last
// result.
SQLRETURN SQLSetStmtAttr(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aLength);
SQLRETURN SQLGetStmtAttr(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                         SQLINTEGER* aLengthPtr);
SQLRETURN SQLSetStmtOption(SQLHSTMT aStmt, SQLUSMALLINT aOption, SQLUINTEGER aValue);
SQLRETURN SQLGetStmtOption(SQLHSTMT aStmt, SQLUSMALLINT aOption, SQLPOINTER aValue);
SQLRETURN SQLParamOptions(SQLHSTMT aStmt, SQLULEN aRows, SQLULEN* aProcessed);
SQLRETURN SQLSetEnvAttr(SQLHENV aEnv, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aLength);
SQLRETURN SQLGetEnvAttr(SQLHENV aEnv, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                        SQLINTEGER* aLengthPtr);
SQLRETURN SQLSetScrollOptions(SQLHSTMT aStmt, SQLUSMALLINT aConcurrency, SQLLEN aKeyset, SQLUSMALLINT aRowsetSize);
SQLRETURN SQLCancel(SQLHSTMT aStmt);

// Large objects through locators, and files bound to LOB parameters and
// columns (see ulnLob.h). Locator C types are SQL_C_BLOB_LOCATOR and
// SQL_C_CLOB_LOCATOR; data C types SQL_C_BINARY, SQL_C_CHAR and
// SQL_C_WCHAR. A free over TCP leaves with the connection's next request.
SQLRETURN SQLExecDirect(SQLHSTMT aStmt, SQLCHAR* aText, SQLINTEGER aLength);
SQLRETURN SQLExecute(SQLHSTMT aStmt);
SQLRETURN SQLFetch(SQLHSTMT aStmt);
SQLRETURN SQLFetchScroll(SQLHSTMT aStmt, SQLSMALLINT aOrientation, SQLLEN aOffset);
SQLRETURN SQLEndTran(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aCompletion);
SQLRETURN SQLBindFileToCol(SQLHSTMT aStmt, SQLSMALLINT aColumn, SQLCHAR* aFileNames, SQLLEN* aFileNameLengths,
                           SQLUINTEGER* aFileOptions, SQLLEN aMaxFileNameLength, SQLLEN* aIndicators);
SQLRETURN SQLBindFileToParam(SQLHSTMT aStmt, SQLSMALLINT aNumber, SQLSMALLINT aSqlType, SQLCHAR* aFileNames,
                             SQLLEN* aFileNameLengths, SQLUINTEGER* aFileOptions, SQLLEN aMaxFileNameLength,
                             SQLLEN* aIndicators);
SQLRETURN SQLFreeLob(SQLHSTMT aStmt, SQL_LOB_LOC aLocator);
SQLRETURN SQLGetLobLength(SQLHSTMT aStmt, SQL_LOB_LOC aLocator, SQLSMALLINT aLocatorCType, SQLUINTEGER* aLength);
SQLRETURN SQLGetLob(SQLHSTMT aStmt, SQLSMALLINT aLocatorCType, SQL_LOB_LOC aLocator, SQLUINTEGER aOffset,
                    SQLUINTEGER aSize, SQLSMALLINT aTargetCType, SQLPOINTER aBuffer, SQLUINTEGER aBufferSize,
                    SQLUINTEGER* aLength);
SQLRETURN SQLPutLob(SQLHSTMT aStmt, SQLSMALLINT aLocatorCType, SQL_LOB_LOC aLocator, SQLUINTEGER aOffset,
                    SQLUINTEGER aReplacedLength, SQLSMALLINT aSourceCType, SQLPOINTER aBuffer,
                    SQLUINTEGER aBufferLength);
SQLRETURN SQLTrimLob(SQLHSTMT aStmt, SQLSMALLINT aLocatorCType, SQL_LOB_LOC aLocator, SQLUINTEGER aOffset);

// Positioned and bulk operations on the fetched rowset.
SQLRETURN SQLSetPos(SQLHSTMT aStmt, SQLSETPOSIROW aRowNumber, SQLUSMALLINT aOperation, SQLUSMALLINT aLockType);
SQLRETURN SQLBulkOperations(SQLHSTMT aStmt, SQLSMALLINT aOperation);

}  // extern "C"

#endif  // ULN_ENTRY_H
