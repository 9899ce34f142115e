// The ODBC vocabulary of the call-level interface: return codes, handle
// types, lengths and indicators, and the attribute, descriptor-field and
// diagnostic-field numbers that the core itself interprets. Values are the
// ODBC ones, since applications and the embedded-SQL runtime pass them
// unchanged.
#ifndef ULN_SQL_H
#define ULN_SQL_H

#include "acpTypes.h"

// Signed 16 bits: the negative codes report failure, 0 and 1 success, and the other positive codes
// (2, 99, 100) report a state that is neither.
typedef acp_sint16_t SQLRETURN;
// Lengths, indicators and row counts written to application memory.
typedef acp_sint32_t ulvSLen;
// Unsigned counterpart of ulvSLen, for lengths and counts that never carry a negative indicator.
typedef acp_uint32_t ulvULen;

constexpr SQLRETURN SQL_SUCCESS = 0;
constexpr SQLRETURN SQL_SUCCESS_WITH_INFO = 1;
constexpr SQLRETURN SQL_STILL_EXECUTING = 2;
// Returned while a bound value is still to be sent by SQLParamData/SQLPutData; the handle stays in
// that wait until the data is complete.
constexpr SQLRETURN SQL_NEED_DATA = 99;
constexpr SQLRETURN SQL_NO_DATA = 100;
constexpr SQLRETURN SQL_ERROR = -1;
constexpr SQLRETURN SQL_INVALID_HANDLE = -2;

// Only 0 and 1 count as success; SQL_NEED_DATA (99), SQL_NO_DATA (100) and SQL_STILL_EXECUTING (2)
// all give ACP_FALSE, so callers must test those codes separately before treating ACP_FALSE as an
// error.
constexpr acp_bool_t SQL_SUCCEEDED(SQLRETURN aRc) {
  return (aRc == SQL_SUCCESS || aRc == SQL_SUCCESS_WITH_INFO) ? ACP_TRUE : ACP_FALSE;
}

// Handle types.
constexpr acp_sint16_t SQL_HANDLE_ENV = 1;
constexpr acp_sint16_t SQL_HANDLE_DBC = 2;
constexpr acp_sint16_t SQL_HANDLE_STMT = 3;
constexpr acp_sint16_t SQL_HANDLE_DESC = 4;

// Lengths and indicators.
constexpr ulvSLen SQL_NULL_DATA = -1;
constexpr ulvSLen SQL_DATA_AT_EXEC = -2;
// The length of a null-terminated string, which is measured where the string is used.
constexpr ulvSLen SQL_NTS = -3;
constexpr ulvSLen SQL_NO_TOTAL = -4;
constexpr ulvSLen SQL_DEFAULT_PARAM = -5;
// Base of ODBC's SQL_LEN_DATA_AT_EXEC(n), which is -100 minus n: a length of -150 means data at
// execution with 50 bytes announced, so every length at or below -100 is data at execution.
constexpr ulvSLen SQL_LEN_DATA_AT_EXEC_OFFSET = -100;

// Free statement options.
constexpr acp_uint16_t SQL_CLOSE = 0;
// SQL_DROP frees the statement; SQL_CLOSE, SQL_UNBIND and SQL_RESET_PARAMS each leave the handle
// allocated.
constexpr acp_uint16_t SQL_DROP = 1;
constexpr acp_uint16_t SQL_UNBIND = 2;
constexpr acp_uint16_t SQL_RESET_PARAMS = 3;

// ODBC versions.
constexpr acp_uint32_t SQL_OV_ODBC2 = 2;
constexpr acp_uint32_t SQL_OV_ODBC3 = 3;
constexpr acp_uint32_t SQL_TRUE = 1;
constexpr acp_uint32_t SQL_FALSE = 0;

// Environment, statement and information attributes the gates look at.
constexpr acp_sint32_t SQL_ATTR_ODBC_VERSION = 200;
// These two attributes have negative numbers in ODBC, so code testing attribute ranges must not
// assume attributes are positive.
constexpr acp_sint32_t SQL_ATTR_CURSOR_SCROLLABLE = -1;
constexpr acp_sint32_t SQL_ATTR_CURSOR_SENSITIVITY = -2;
constexpr acp_sint32_t SQL_ATTR_CURSOR_TYPE = 6;
constexpr acp_sint32_t SQL_ATTR_CONCURRENCY = 7;
constexpr acp_sint32_t SQL_ATTR_SIMULATE_CURSOR = 10;
constexpr acp_sint32_t SQL_ATTR_USE_BOOKMARKS = 12;
constexpr acp_sint32_t SQL_ATTR_ROW_NUMBER = 14;
constexpr acp_sint32_t SQL_ODBC_VER = 10;
constexpr acp_sint32_t SQL_DRIVER_ODBC_VER = 77;

// Cursor attribute values.
constexpr acp_uint32_t SQL_CURSOR_FORWARD_ONLY = 0;
constexpr acp_uint32_t SQL_CURSOR_KEYSET_DRIVEN = 1;
constexpr acp_uint32_t SQL_NONSCROLLABLE = 0;
constexpr acp_uint32_t SQL_INSENSITIVE = 1;
constexpr acp_uint32_t SQL_CONCUR_READ_ONLY = 1;
constexpr acp_uint32_t SQL_UB_OFF = 0;
constexpr acp_uint32_t SQL_UB_VARIABLE = 2;
constexpr acp_uint32_t SQL_CURSOR_STATIC = 3;
constexpr acp_uint32_t SQL_SCROLLABLE = 1;
// With SQL_CONCUR_READ_ONLY (1), these are the concurrency values; only SQL_CONCUR_READ_ONLY makes
// the cursor read-only.
constexpr acp_uint32_t SQL_CONCUR_ROWVER = 3;
constexpr acp_uint32_t SQL_CURSOR_HOLD_ON = 1;
constexpr acp_uint32_t SQL_CURSOR_HOLD_OFF = 0;

// C buffer types the binding checks name.
constexpr acp_sint16_t SQL_C_CHAR = 1;
constexpr acp_sint16_t SQL_C_BINARY = -2;
// The same value as ODBC's SQL_C_ULONG, so a bookmark is a 32-bit unsigned integer.
constexpr acp_sint16_t SQL_C_BOOKMARK = -18;
// Equal to SQL_C_BINARY (-2), as in ODBC, so a check on the type value cannot tell the two apart.
constexpr acp_sint16_t SQL_C_VARBOOKMARK = -2;
constexpr acp_sint16_t SQL_TYPE_DATE = 91;
constexpr acp_sint16_t SQL_TYPE_TIME = 92;

// SQL types the describe answers name.
constexpr acp_sint16_t SQL_INTEGER = 4;
constexpr acp_sint16_t SQL_BIGINT = -5;
constexpr acp_uint32_t SQL_RD_ON = 1;

// Row and parameter status values.
constexpr acp_uint16_t SQL_ROW_SUCCESS = 0;
// SQL_PARAM_ERROR has the same value, so a parameter status of 5 reads directly as a row status of
// 5.
constexpr acp_uint16_t SQL_ROW_ERROR = 5;
constexpr acp_uint16_t SQL_ROW_SUCCESS_WITH_INFO = 6;
constexpr acp_uint16_t SQL_PARAM_ERROR = 5;

// Descriptor header and record fields.
constexpr acp_sint16_t SQL_DESC_CONCISE_TYPE = 2;
constexpr acp_sint16_t SQL_DESC_DISPLAY_SIZE = 6;
constexpr acp_sint16_t SQL_DESC_UNSIGNED = 8;
constexpr acp_sint16_t SQL_DESC_FIXED_PREC_SCALE = 9;
constexpr acp_sint16_t SQL_DESC_UPDATABLE = 10;
constexpr acp_sint16_t SQL_DESC_AUTO_UNIQUE_VALUE = 11;
constexpr acp_sint16_t SQL_DESC_CASE_SENSITIVE = 12;
constexpr acp_sint16_t SQL_DESC_SEARCHABLE = 13;
constexpr acp_sint16_t SQL_DESC_TYPE_NAME = 14;
constexpr acp_sint16_t SQL_DESC_TABLE_NAME = 15;
constexpr acp_sint16_t SQL_DESC_SCHEMA_NAME = 16;
constexpr acp_sint16_t SQL_DESC_CATALOG_NAME = 17;
constexpr acp_sint16_t SQL_DESC_LABEL = 18;
constexpr acp_sint16_t SQL_DESC_ARRAY_SIZE = 20;
constexpr acp_sint16_t SQL_DESC_ARRAY_STATUS_PTR = 21;
constexpr acp_sint16_t SQL_DESC_BASE_COLUMN_NAME = 22;
constexpr acp_sint16_t SQL_DESC_BASE_TABLE_NAME = 23;
constexpr acp_sint16_t SQL_DESC_BIND_OFFSET_PTR = 24;
constexpr acp_sint16_t SQL_DESC_BIND_TYPE = 25;
constexpr acp_sint16_t SQL_DESC_DATETIME_INTERVAL_PRECISION = 26;
constexpr acp_sint16_t SQL_DESC_LITERAL_PREFIX = 27;
constexpr acp_sint16_t SQL_DESC_LITERAL_SUFFIX = 28;
constexpr acp_sint16_t SQL_DESC_LOCAL_TYPE_NAME = 29;
constexpr acp_sint16_t SQL_DESC_NUM_PREC_RADIX = 32;
constexpr acp_sint16_t SQL_DESC_PARAMETER_TYPE = 33;
constexpr acp_sint16_t SQL_DESC_ROWS_PROCESSED_PTR = 34;
constexpr acp_sint16_t SQL_DESC_ROWVER = 35;
// SQL_DESC_COUNT is a header field holding the highest bound record number; the other fields from
// 1001 up are record fields.
constexpr acp_sint16_t SQL_DESC_COUNT = 1001;
constexpr acp_sint16_t SQL_DESC_TYPE = 1002;
constexpr acp_sint16_t SQL_DESC_LENGTH = 1003;
constexpr acp_sint16_t SQL_DESC_OCTET_LENGTH_PTR = 1004;
constexpr acp_sint16_t SQL_DESC_PRECISION = 1005;
constexpr acp_sint16_t SQL_DESC_SCALE = 1006;
constexpr acp_sint16_t SQL_DESC_DATETIME_INTERVAL_CODE = 1007;
constexpr acp_sint16_t SQL_DESC_NULLABLE = 1008;
constexpr acp_sint16_t SQL_DESC_INDICATOR_PTR = 1009;
constexpr acp_sint16_t SQL_DESC_DATA_PTR = 1010;
constexpr acp_sint16_t SQL_DESC_NAME = 1011;
constexpr acp_sint16_t SQL_DESC_UNNAMED = 1012;
constexpr acp_sint16_t SQL_DESC_OCTET_LENGTH = 1013;
constexpr acp_sint16_t SQL_DESC_ALLOC_TYPE = 1099;

// The two values of SQL_DESC_ALLOC_TYPE: a descriptor allocated implicitly with its statement, or
// one the application allocated.
constexpr acp_uint32_t SQL_DESC_ALLOC_AUTO = 1;
constexpr acp_uint32_t SQL_DESC_ALLOC_USER = 2;
constexpr acp_uint32_t SQL_BIND_BY_COLUMN = 0;
constexpr acp_sint16_t SQL_NAMED = 0;
constexpr acp_sint16_t SQL_UNNAMED = 1;
constexpr acp_sint16_t SQL_ATTR_READWRITE_UNKNOWN = 2;
constexpr acp_sint16_t SQL_PARAM_TYPE_UNKNOWN = 0;
constexpr acp_sint16_t SQL_PARAM_INPUT = 1;
constexpr acp_sint16_t SQL_PARAM_INPUT_OUTPUT = 2;
constexpr acp_sint16_t SQL_PARAM_OUTPUT = 4;
constexpr acp_sint16_t SQL_DATETIME = 9;
constexpr acp_sint16_t SQL_INTERVAL = 10;

// Diagnostic fields.
constexpr acp_sint16_t SQL_DIAG_RETURNCODE = 1;
constexpr acp_sint16_t SQL_DIAG_NUMBER = 2;
constexpr acp_sint16_t SQL_DIAG_ROW_COUNT = 3;
constexpr acp_sint16_t SQL_DIAG_SQLSTATE = 4;
constexpr acp_sint16_t SQL_DIAG_NATIVE = 5;
constexpr acp_sint16_t SQL_DIAG_MESSAGE_TEXT = 6;
constexpr acp_sint16_t SQL_DIAG_DYNAMIC_FUNCTION = 7;
constexpr acp_sint16_t SQL_DIAG_CLASS_ORIGIN = 8;
constexpr acp_sint16_t SQL_DIAG_SUBCLASS_ORIGIN = 9;
constexpr acp_sint16_t SQL_DIAG_CONNECTION_NAME = 10;
constexpr acp_sint16_t SQL_DIAG_SERVER_NAME = 11;
constexpr acp_sint16_t SQL_DIAG_DYNAMIC_FUNCTION_CODE = 12;
// The cursor row count is a header field; the row and column numbers are record fields that take
// the two special values below.
constexpr acp_sint16_t SQL_DIAG_CURSOR_ROW_COUNT = -1249;
constexpr acp_sint16_t SQL_DIAG_ROW_NUMBER = -1248;
constexpr acp_sint16_t SQL_DIAG_COLUMN_NUMBER = -1247;

// A diagnostic that is not tied to one row reports -1; one whose column cannot be found reports
// -2.
constexpr acp_sint32_t SQL_NO_ROW_NUMBER = -1;
constexpr acp_sint32_t SQL_COLUMN_NUMBER_UNKNOWN = -2;

// Text of a return code ("SQL_SUCCESS", ...; others "0x%08X").
const acp_char_t* STR_SQLRETURN(SQLRETURN aRc);


// Execution, fetch and transaction values.
constexpr acp_uint16_t SQL_ROW_DELETED = 1;
// Together with SQL_ROW_SUCCESS (0), SQL_ROW_ADDED (4), SQL_ROW_ERROR (5) and
// SQL_ROW_SUCCESS_WITH_INFO (6), these give each row of a rowset a status with its own distinct
// value.
constexpr acp_uint16_t SQL_ROW_UPDATED = 2;
constexpr acp_uint16_t SQL_ROW_NOROW = 3;
// A parameter status of 0 marks a parameter row that ran without error; SQL_PARAM_UNUSED (7) marks
// a row the execution never reached.
constexpr acp_uint16_t SQL_PARAM_SUCCESS = 0;
constexpr acp_uint16_t SQL_PARAM_UNUSED = 7;
constexpr acp_uint16_t SQL_PARAM_PROCEED = 0;
constexpr acp_sint16_t SQL_FETCH_NEXT = 1;
constexpr acp_sint16_t SQL_FETCH_FIRST = 2;
constexpr acp_sint16_t SQL_FETCH_LAST = 3;
constexpr acp_sint16_t SQL_FETCH_PRIOR = 4;
constexpr acp_sint16_t SQL_FETCH_ABSOLUTE = 5;
constexpr acp_sint16_t SQL_FETCH_RELATIVE = 6;
constexpr acp_sint16_t SQL_FETCH_BOOKMARK = 8;
// An 8-byte signed C integer, which pairs with SQL_BIGINT when keys are bound.
constexpr acp_sint16_t SQL_C_SBIGINT = -25;
// SQL_C_DEFAULT takes the C type from the column's SQL type, and SQL_ARD_TYPE takes the type from
// the ARD record instead.
constexpr acp_sint16_t SQL_C_DEFAULT = 99;
constexpr acp_sint16_t SQL_ARD_TYPE = -99;
constexpr acp_uint16_t SQL_COMMIT = 0;
constexpr acp_uint16_t SQL_ROLLBACK = 1;
constexpr acp_uint32_t SQL_CURSOR_DYNAMIC = 2;
// The default cursor sensitivity, from which the cursor type and concurrency settings decide how
// the cursor behaves.
constexpr acp_uint32_t SQL_UNSPECIFIED = 0;
constexpr acp_uint32_t SQL_SENSITIVE = 2;
constexpr acp_uint32_t SQL_CONCUR_LOCK = 2;
constexpr acp_uint32_t SQL_CONCUR_VALUES = 4;
constexpr acp_uint32_t SQL_RD_OFF = 0;

#endif  // ULN_SQL_H
