// Connection attributes: the 80-row attribute table with its keyword and
// value vocabularies, the conversion of text values, validation and
// application of a value to the connection (and, while connected, to the
// server as a property), and the attributes the server refused.
//
// An attribute is reached by keyword (connection strings, data sources), by
// its ODBC number (SQLSetConnectAttr) or by its id. Every path ends in
// ulnSetConnAttr, which checks the value against the row (range, value
// names, string length) and applies it; a refusal leaves the field as it
// was and posts the row's diagnostic.
//
// When the server answers a property get or set with a code whose upper 20
// bits are 0x420DB (it does not know the property), the connection stops
// using the matching attribute for the rest of the session instead of
// failing: the property id and the attribute id go into two small growable
// id sets that are emptied at the start of every connect.
#ifndef ULN_CONN_ATTRIBUTE_H
#define ULN_CONN_ATTRIBUTE_H

#include "acpTypes.h"

struct ulnFnContext;
struct ulnDbc;

// Attribute ids (rows of the attribute table).
enum ulnConnAttrID : acp_sint32_t {
  ULN_CONN_ATTR_DSN = 0, ULN_CONN_ATTR_UID = 1, ULN_CONN_ATTR_PWD = 2, ULN_CONN_ATTR_URL = 3,
  ULN_CONN_ATTR_NLS_NCHAR_LITERAL_REPLACE = 4, ULN_CONN_ATTR_NLS_CHARACTERSET_VALIDATION = 5,
  ULN_CONN_ATTR_NLS_USE = 6, ULN_CONN_ATTR_DATE_FORMAT = 7, ULN_CONN_ATTR_QUERY_TIMEOUT = 8,
  ULN_CONN_ATTR_AUTOCOMMIT = 9, ULN_CONN_ATTR_LOGIN_TIMEOUT = 10, ULN_CONN_ATTR_CONNECTION_TIMEOUT = 11,
  ULN_CONN_ATTR_PACKET_SIZE = 12, ULN_CONN_ATTR_TXN_ISOLATION = 13, ULN_CONN_ATTR_ODBC_VERSION = 14,
  ULN_CONN_ATTR_DISCONNECT_BEHAVIOR = 15, ULN_CONN_ATTR_CONNECTION_POOLING = 16, ULN_CONN_ATTR_CONNTYPE = 17,
  ULN_CONN_ATTR_PORT_NO = 18, ULN_CONN_ATTR_ASYNC_ENABLE = 19, ULN_CONN_ATTR_METADATA_ID = 20,
  ULN_CONN_ATTR_EXPLAIN_PLAN = 21, ULN_CONN_ATTR_STACK_SIZE = 22, ULN_CONN_ATTR_ACCESS_MODE = 23,
  ULN_CONN_ATTR_OPTIMIZER_MODE = 24, ULN_CONN_ATTR_UTRANS_TIMEOUT = 25, ULN_CONN_ATTR_FETCH_TIMEOUT = 26,
  ULN_CONN_ATTR_IDLE_TIMEOUT = 27, ULN_CONN_ATTR_HEADER_DISPLAY_MODE = 28, ULN_CONN_ATTR_APP_INFO = 29,
  ULN_CONN_ATTR_LONGDATA_COMPAT = 30, ULN_CONN_ATTR_SERVER = 31, ULN_CONN_ATTR_MESSAGE_CALLBACK = 32,
  ULN_CONN_ATTR_CURRENT_CATALOG = 33, ULN_CONN_ATTR_ODBC_CURSORS = 34, ULN_CONN_ATTR_ENLIST_IN_DTC = 35,
  ULN_CONN_ATTR_2052 = 36, ULN_CONN_ATTR_ENLIST_IN_XA = 37, ULN_CONN_ATTR_TRACEFILE = 38,
  ULN_CONN_ATTR_TRANSLATE_LIB = 39, ULN_CONN_ATTR_TRANSLATE_OPTION = 40, ULN_CONN_ATTR_TRACE = 41,
  ULN_CONN_ATTR_QUIET_MODE = 42, ULN_CONN_ATTR_XA_RMID = 49, ULN_CONN_ATTR_XA_NAME = 50,
  ULN_CONN_ATTR_XA_LOG_DIR = 51, ULN_CONN_ATTR_UNIXDOMAIN_FILEPATH = 52, ULN_CONN_ATTR_IPC_FILEPATH = 53,
  ULN_CONN_ATTR_NLS_CHARACTERSET = 54, ULN_CONN_ATTR_NLS_NCHAR_CHARACTERSET = 55, ULN_CONN_ATTR_ANSI_APP = 56,
  ULN_CONN_ATTR_PRIVILEGE = 57, ULN_CONN_ATTR_ALTERNATE_SERVERS = 58, ULN_CONN_ATTR_LOAD_BALANCE = 59,
  ULN_CONN_ATTR_CONNECTION_RETRY_COUNT = 60, ULN_CONN_ATTR_CONNECTION_RETRY_DELAY = 61,
  ULN_CONN_ATTR_SESSION_FAIL_OVER = 62, ULN_CONN_ATTR_HEALTH_CHECK_DURATION = 63,
  ULN_CONN_ATTR_FAILOVER_CALLBACK = 64, ULN_CONN_ATTR_PREFER_IPV6 = 65, ULN_CONN_ATTR_MAX_STATEMENTS_PER_SESSION = 66,
  ULN_CONN_ATTR_TRACELOG = 67, ULN_CONN_ATTR_DDL_TIMEOUT = 68, ULN_CONN_ATTR_TIME_ZONE = 69,
  ULN_CONN_ATTR_DEFER_PREPARES = 70, ULN_CONN_ATTR_LOB_CACHE_THRESHOLD = 71, ULN_CONN_ATTR_ODBC_COMPATIBILITY = 72,
  ULN_CONN_ATTR_FORCE_UNLOCK = 73, ULN_CONN_ATTR_SSL_CA = 74, ULN_CONN_ATTR_SSL_CAPATH = 75,
  ULN_CONN_ATTR_SSL_CERT = 76, ULN_CONN_ATTR_SSL_KEY = 77, ULN_CONN_ATTR_SSL_VERIFY = 78,
  ULN_CONN_ATTR_SSL_CIPHER = 79, ULN_CONN_ATTR_MAX = 80
};

// Value types of the rows.
enum ulnConnAttrType : acp_sint32_t {
  ULN_CONN_ATTR_TYPE_INT = 0,         // integer, units from the list
  ULN_CONN_ATTR_TYPE_DISCRETE = 1,    // one of the list's names
  ULN_CONN_ATTR_TYPE_STRING = 2,
  ULN_CONN_ATTR_TYPE_UPPERCASE_STRING = 3,
  ULN_CONN_ATTR_TYPE_POINTER = 4,
  ULN_CONN_ATTR_TYPE_REFUSED_POINTER = 5
};

constexpr acp_sint32_t ULN_CONN_ATTR_NO_SQL_CONSTANT = static_cast<acp_sint32_t>(0x80000000u);

// A row of a value-name list; a list ends with a row without name (value
// 0xFFFFFFFF for the lists of names and units). String lists carry the
// replacing text in mText.
struct ulnDiscreteInt {
  const acp_char_t* mKey;
  acp_sint64_t mValue;
  const acp_char_t* mText;
};

extern const ulnDiscreteInt gNULL_LIST[];
extern const ulnDiscreteInt gULN_BOOL[];
extern const ulnDiscreteInt gSQL_DATE[];
extern const ulnDiscreteInt gULN_MUL_TIME[];
extern const ulnDiscreteInt gULN_MUL[];
extern const ulnDiscreteInt gULN_SQL_TXN[];
extern const ulnDiscreteInt gSQL_OV_ODBC[];
extern const ulnDiscreteInt gULN_POOL[];
extern const ulnDiscreteInt gULN_CONNTYPE[];
extern const ulnDiscreteInt gULN_EXPLAIN_PLAN[];
extern const ulnDiscreteInt gULN_ACCESS_MODE[];
extern const ulnDiscreteInt gULN_OPTIMIZER_MODE[];
extern const ulnDiscreteInt gULN_PRIVILEGE[];
extern const ulnDiscreteInt gULN_TRACELOG[];

struct ulnConnAttribute {
  acp_sint32_t mConnAttrID;
  const acp_char_t* mKey;         // "" for rows without keyword
  acp_sint32_t mSQLConstant;      // ULN_CONN_ATTR_NO_SQL_CONSTANT when none
  acp_sint32_t mAttrType;         // ulnConnAttrType
  acp_sint32_t mMinValue;         // strings: minimum length
  acp_sint32_t mDefValue;
  acp_sint32_t mMaxValue;         // strings: maximum length, 0 unlimited
  const ulnDiscreteInt* mCheck;   // value names / units; NULL: none
  acp_sint32_t mProperty;         // the server property that carries it, -1 none
};

struct ulnConnAttrKeyword {
  const acp_char_t* mKey;  // lower case; NULL ends the map
  acp_sint32_t mConnAttrID;
};

extern const ulnConnAttribute gUlnConnAttrTable[ULN_CONN_ATTR_MAX];
// 83 rows sorted by keyword in byte order and the end row (NULL, 80).
extern const ulnConnAttrKeyword gUlnConnAttrMap_KEYWORD[84];
// 34 rows and the end row.
extern const ulnConnAttrKeyword gUlnConnAttrMap_PROFILE[35];

// Attribute id of the first aLength characters of aKeyword (letters compared
// without case, the whole keyword length), 80 when none.
acp_sint32_t ulnGetConnAttrIDfromKEYWORD(const acp_char_t* aKeyword, acp_sint32_t aLength);
// Attribute id of the first row with that ODBC number, 80 when none.
acp_sint32_t ulnGetConnAttrIDfromSQL_ATTR_ID(acp_sint32_t aSqlAttribute);
// Keyword of row aId; "UNKNOWN" when no row has it.
const acp_char_t* ulnGetConnAttrKEYWORDfromConnAttrId(acp_sint32_t aId);

// Converts aLength characters of text to the attribute's type and applies
// them (ulnSetConnAttr). Integer texts and unit products outside signed 32
// bits are refused (HY024). 0, or -1 with a diagnostic on the context.
acp_sint32_t ulnSetConnAttrById(ulnFnContext* aFnContext, acp_sint32_t aId, const acp_char_t* aText,
                                acp_sint32_t aLength);
// The string step: a value-list name becomes its text.
acp_sint32_t ulnConnAttrProcessStringAttr(ulnFnContext* aFnContext, acp_sint32_t aId, const acp_char_t* aText,
                                          acp_sint32_t aLength);
// Validates and applies aValue (integer for I and N, text pointer with
// aLength for S and U, the pointer for P) to the context's connection (the
// handle, or a statement's parent). 0, or -1 with a diagnostic.
acp_sint32_t ulnSetConnAttr(ulnFnContext* aFnContext, acp_sint32_t aId, void* aValue, acp_sint32_t aLength);
// The profile hook: no profile source exists; applies nothing, 0.
acp_sint32_t ulnSetConnAttrByProfileFunc(ulnFnContext* aFnContext);

// Server session properties (CMP_OP_DB_PropertySetV2 / PropertyGet ids).
enum ulnPropertyID : acp_sint32_t {
  ULN_PROPERTY_CLIENT_PACKAGE_VERSION = 0, ULN_PROPERTY_CLIENT_PROTOCOL_VERSION = 1, ULN_PROPERTY_CLIENT_PID = 2,
  ULN_PROPERTY_CLIENT_TYPE = 3, ULN_PROPERTY_APP_INFO = 4, ULN_PROPERTY_NLS = 5, ULN_PROPERTY_AUTOCOMMIT = 6,
  ULN_PROPERTY_EXPLAIN_PLAN = 7, ULN_PROPERTY_ISOLATION_LEVEL = 8, ULN_PROPERTY_OPTIMIZER_MODE = 9,
  ULN_PROPERTY_HEADER_DISPLAY_MODE = 10, ULN_PROPERTY_STACK_SIZE = 11, ULN_PROPERTY_IDLE_TIMEOUT = 12,
  ULN_PROPERTY_QUERY_TIMEOUT = 13, ULN_PROPERTY_FETCH_TIMEOUT = 14, ULN_PROPERTY_UTRANS_TIMEOUT = 15,
  ULN_PROPERTY_DATE_FORMAT = 16, ULN_PROPERTY_17 = 17, ULN_PROPERTY_SERVER_PACKAGE_VERSION = 18,
  ULN_PROPERTY_NLS_NCHAR_LITERAL_REPLACE = 19, ULN_PROPERTY_NLS_CHARACTERSET = 20,
  ULN_PROPERTY_NLS_NCHAR_CHARACTERSET = 21, ULN_PROPERTY_ENDIAN = 22, ULN_PROPERTY_MAX_STATEMENTS_PER_SESSION = 23,
  ULN_PROPERTY_FAILOVER_SOURCE = 24, ULN_PROPERTY_DDL_TIMEOUT = 25, ULN_PROPERTY_TIME_ZONE = 26,
  ULN_PROPERTY_27 = 27, ULN_PROPERTY_28 = 28, ULN_PROPERTY_LOB_CACHE_THRESHOLD = 29, ULN_PROPERTY_30 = 30,
  ULN_PROPERTY_MAX = 31
};

struct ulnConnAttrArr {
  acp_sint32_t* mArr;        // refused attribute ids
  acp_uint32_t mCnt;
  acp_uint32_t mSize;        // capacity in bytes
  acp_sint32_t* mPropArr;    // refused property ids
  acp_uint32_t mPropCnt;
  acp_uint32_t mPropSize;    // capacity in bytes
};

// No storage, counts 0.
void ulnConnAttrArrInit(ulnConnAttrArr* aArr);
// Counts 0, storage kept (start of every connect).
void ulnConnAttrArrReInit(ulnConnAttrArr* aArr);
// Frees the storage.
void ulnConnAttrArrFinal(ulnConnAttrArr* aArr);
// Insert once; storage starts at 8 ids and doubles. On allocation failure
// both sets are freed and emptied and the call fails (-1).
acp_sint32_t ulnConnAttrArrAddId(ulnConnAttrArr* aArr, acp_sint32_t aId);
acp_sint32_t ulnConnAttrArrAddPropertyId(ulnConnAttrArr* aArr, acp_sint32_t aPropertyId);
// 0 when present, -1 when absent or empty.
acp_sint32_t ulnConnAttrArrHasId(ulnConnAttrArr* aArr, acp_sint32_t aId);
acp_sint32_t ulnConnAttrArrHasPropertyId(ulnConnAttrArr* aArr, acp_sint32_t aPropertyId);

// The server refused property aPropertyId on aDbc: 29 sets the LOB cache
// threshold to 0 and switches attribute 71 off; 8 sets the isolation to 0
// and switches attribute 13 off; 30 changes nothing; each then enters the
// refused property set. Any other property posts HY000 "Incompatible
// property : [UNKNOWN]. Upgrade server." and fails. A failed insertion
// posts HY001 with "ulnSetConnectAttrOff". 0 or -1.
acp_sint32_t ulnSetConnectAttrOff(ulnFnContext* aFnContext, ulnDbc* aDbc, acp_sint32_t aPropertyId);

#endif  // ULN_CONN_ATTRIBUTE_H
