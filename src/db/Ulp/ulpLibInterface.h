// The embedded-SQL call interface: the one door through which the program's
// database code reaches the database client. A caller zeroes a ulpSqlstmt,
// fills it, points it at its thread's outcome objects (ulpGetSqlca(),
// ulpGetSqlcode(), ulpGetSqlstate()) and calls ulpDoEmsql with a connection
// name (NULL: the default connection). The result is 0 or -1; the outcome
// (SQLCA, SQLCODE, SQLSTATE) says what happened:
//
//   outcome              sqlcode  SQLCODE                  SQLSTATE  sqlerrmc
//   success              0        0                        "00000"   "Execute successfully"
//   no data              100      100                      "02000"   "Not found data"
//   CLI warning          1        1                        CLI's     CLI's
//   CLI error            -1       -(native of 1st record)  record's  record's
//   connection missing   -2       -2                       "08003"   "The connection does not exist. ..."
//   runtime-decided      -1       -(code)                  row's     row's message
//
// Set-up happens on the first call of the process (once, also when several
// threads call first together): the client starts, and the option bytes 1
// to 3 are taken from that first statement's esqlopts for good.
//
// Threads: the outcome objects are per thread; the registry latches are
// taken only when the caller declares several threads (ismt = 1).
#ifndef ULP_LIB_INTERFACE_H
#define ULP_LIB_INTERFACE_H

#include "UlnEntry.h"
#include "acpTypes.h"

// The communication area. The runtime writes sqlcode, sqlerrml, sqlerrmc,
// sqlerrd[2] (rows processed) and sqlerrd[3] (rows of an array execution
// that succeeded); the other fields keep what the caller put there.
struct ulpSqlca {
  char sqlcaid[8];
  int sqlcabc;
  int sqlcode;
  struct {
    short sqlerrml;  // message length, counted up to 32767 (may exceed sqlerrmc)
    char sqlerrmc[2048];
  } sqlerrm;
  char sqlerrp[8];
  int sqlerrd[6];
  char sqlwarn[8];
  char sqlext[8];
};

typedef int ulpSqlcode;
typedef char ulpSqlstate[6];

// One host variable.
struct ulpHostVar {
  void* mHostVar;       // the variable; locator types: 64-bit locators; file types: the file name
  acp_uint32_t mSizeof;  // integer size (2, 4, 8) of the integer host types
  acp_uint32_t mLen;     // buffer length (text types count the terminator)
  acp_uint32_t mMaxlen;  // buffer length of a parameter; largest file-name length of file types
  short mUnsign;         // 1 = unsigned integer
  short mInOut;          // 0 in, 1 result column, 2 in/out, 3 out
  short mType;           // host type code 0..27
  short mIsDynAlloc;     // 1 = run-time length (taken from the indicator when fetching)
  SQLINTEGER* mHostInd;  // indicator; NULL = none
  SQLINTEGER* mVcInd;    // VARCHAR length field: gets the indicator after a fetch
  int mMoreInfo;
  int isstruct;
  acp_uint32_t structsize;
  int isarr;
  acp_uint32_t arrsize;
  SQLUINTEGER* mFileopt;  // file options of the LOB file types
  acp_uint8_t filler[64];
};

// One statement as the caller describes it (zeroed by the caller first).
struct ulpSqlstmt {
  int ver;
  acp_uint32_t stmttype;  // 0..24
  char* stmt;             // SQL text
  char* stmtname;         // statement name
  char* curname;          // cursor name
  char* extrastr;         // type 22: the date format as a quoted literal
  ulpSqlca* sqlcaerr;
  ulpSqlcode* sqlcodeerr;
  ulpSqlstate* sqlstateerr;
  ulpHostVar* hostvalue;  // numofhostvar entries in statement order
  int isarr;              // recomputed by the runtime
  acp_uint32_t arrsize;   // recomputed
  int isstruct;           // recomputed
  acp_uint32_t structsize;  // recomputed
  acp_uint32_t iters;     // FOR count (0 = none)
  acp_uint16_t numofhostvar;
  int sqlinfo;            // per-type option
  short scrollcur;        // type 14 orientation 0..7
  acp_uint32_t cursorscrollable;
  acp_uint32_t cursorsensitivity;
  acp_uint32_t cursorwithhold;
  void* statusptr;        // per-row status array (unsigned 16 each) or NULL
  void* errcodeptr;       // per-row native error array (int each) or NULL
  int isatomic;
  int ismt;               // 1 = embedded SQL from several threads
  short* esqlopts;        // option entries 0..2 become option bytes 1..3 at the first call
  acp_uint8_t filler[64];
};

// Statement types (index of gUlpLibInterFuncArray).
enum ulpStmtType : acp_uint32_t {
  ulpStmtType_SETOPTTHREAD = 0,
  ulpStmtType_CONNECT = 1,
  ulpStmtType_DISCONNECT = 2,
  ulpStmtType_DIRECT_DML = 3,
  ulpStmtType_DIRECT_SELECT = 4,
  ulpStmtType_DIRECT_RELEASE = 5,
  ulpStmtType_DIRECT_PSM = 6,
  ulpStmtType_DIRECT_OTHER = 7,
  ulpStmtType_EXEC_IMMEDIATE = 8,
  ulpStmtType_PREPARE = 9,
  ulpStmtType_EXECUTE_DML = 10,
  ulpStmtType_EXECUTE_OTHER = 11,
  ulpStmtType_DECLARE_CURSOR = 12,
  ulpStmtType_OPEN = 13,
  ulpStmtType_FETCH = 14,
  ulpStmtType_CLOSE = 15,
  ulpStmtType_CLOSE_RELEASE = 16,
  ulpStmtType_DECLARE_STMT = 17,
  ulpStmtType_AUTOCOMMIT = 18,
  ulpStmtType_COMMIT = 19,
  ulpStmtType_BATCH = 20,
  ulpStmtType_FREE = 21,
  ulpStmtType_ALTER_SESSION = 22,
  ulpStmtType_FREE_LOB = 23,
  ulpStmtType_FAILOVER = 24,
  ulpStmtType_MAX = 25
};

// Host type codes (ulpHostVar::mType).
enum ulpHostType : short {
  ulpHostType_NUMERIC = 0,
  ulpHostType_INT = 1,
  ulpHostType_INTEGER = 2,
  ulpHostType_LONG = 3,
  ulpHostType_LONGLONG = 4,
  ulpHostType_SHORT = 5,
  ulpHostType_CHAR = 6,
  ulpHostType_VARCHAR = 7,
  ulpHostType_BINARY = 8,
  ulpHostType_BIT = 9,
  ulpHostType_BYTES = 10,
  ulpHostType_VARBYTE = 11,
  ulpHostType_NIBBLE = 12,
  ulpHostType_FLOAT = 13,
  ulpHostType_DOUBLE = 14,
  ulpHostType_NONE = 15,
  ulpHostType_DATE = 16,
  ulpHostType_TIME = 17,
  ulpHostType_TIMESTAMP = 18,
  ulpHostType_BLOB = 19,
  ulpHostType_CLOB = 20,
  ulpHostType_BLOB_LOCATOR = 21,
  ulpHostType_CLOB_LOCATOR = 22,
  ulpHostType_BLOB_FILE = 23,
  ulpHostType_CLOB_FILE = 24,
  ulpHostType_NONE2 = 25,
  ulpHostType_NCHAR = 26,
  ulpHostType_NVARCHAR = 27
};

// Process-wide option bytes (start values 0, 0, 0, 1, 0):
//  [0] several threads (from ismt on every call, and type 0)
//  [1] character host types 6 and 7 bound as uninterpreted bytes
//  [2] a fetch with SQLSTATE "22002" counts as success
//  [3] direct statements of types 3, 4 and 6 use the unnamed cache
//  [4] national host types exchanged as wide characters (set by CONNECT
//      with sqlinfo 1, never cleared)
constexpr int ULP_OPT_MT = 0;
constexpr int ULP_OPT_BINARY_CHAR = 1;
constexpr int ULP_OPT_NOT_NULL_PAD = 2;
constexpr int ULP_OPT_STMT_CACHE = 3;
constexpr int ULP_OPT_NCHAR_UTF16 = 4;
extern acp_uint8_t gUlpLibOption[5];
// 1 until the connection registry is set up.
extern acp_uint8_t gUlpLibDoInitProc;

inline bool ulpIsMultiThread() { return gUlpLibOption[ULP_OPT_MT] == 1; }

// Runs one statement (see the file comment). A statement type above 24
// writes "[ERR-5104A : Unknown embedded SQL statement type.]" to standard
// error and stops the process through the assertion service.
int ulpDoEmsql(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);

// The calling thread's outcome objects (zero at thread start). Never fail.
ulpSqlca* ulpGetSqlca();
ulpSqlcode* ulpGetSqlcode();
char* ulpGetSqlstate();

// Option bytes 1, 2 and 3 from entries 0, 1 and 2 of aOpts (each cut to a
// byte). A null array gives zeros.
void ulpLibOptionSets(short* aOpts);
// The connection registry's set-up (ulpLibConInitConnMgr). 0.
int ulpInitializeConnMgr();
// The size raised to the next multiple of aAlign.
acp_uint32_t ulpAlign(acp_uint32_t aSize, acp_uint32_t aAlign);

// One operation per statement type: (connection name, statement, reserved)
// -> 0 or -1 with the outcome written.
typedef int (*ulpLibInterFunc)(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved);
extern ulpLibInterFunc gUlpLibInterFuncArray[ulpStmtType_MAX];

#endif  // ULP_LIB_INTERFACE_H
