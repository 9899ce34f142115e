// Driver information: see ulnGetInfo.h.
#include "ulnGetInfo.h"

#include <cstring>

#include "acpPrintf.h"
#include "ulnDbc.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnStateMachine.h"
#include "ulnTraceLog.h"

namespace {

// Codes passed to ulnError directly, alongside its named error codes.
constexpr acp_uint32_t kErrInvalidInfoType = 0x5106c044;      // HY096
constexpr acp_uint32_t kErrFunctionOutOfRange = 0x5105f03f;   // HY095
// Function id 0 asks for the 100-flag array, 999 for the ODBC 3 bitmap. The bind-param id is
// answered as supported under an ODBC 2 environment only.
constexpr acp_uint16_t kSqlApiAllFunctions = 0;
constexpr acp_uint16_t kSqlApiOdbc3AllFunctions = 999;
constexpr acp_uint16_t kSqlApiBindParam = 1002;

// The ODBC 2 functions this client also answers.
constexpr acp_uint16_t kOdbc2Extras[] = {1, 2, 3, 10, 14, 15, 22, 23, 42, 50, 64, 69};

// Returned verbatim as one comma-separated text; the reported length is its strlen.
constexpr const acp_char_t* kKeywords =
    "ABSOLUTE, ADD, ALL, ALTER, AND, ANY, AS, ASC, AVG, BETWEEN, BIGINT, BLOB, BOTH, CHAR, CHECK, COLUMN, COMMIT, "
    "CONNECT, CONSTRAINT, CONSTRAINTS, COUNT, CREATE, DATE, DEFAULT, DELETE, DESC, DISCONNECT, DISTINCT, DOUBLE, DROP, "
    "END, ESCAPE, EXCEPT, EXISTS, FOREIGN, FROM, FULL, HAVING, IN, INDEX, INNER, INSERT, INTERSECT, INTO, JOIN, KEY, "
    "KEYS, LEADING, LIKE, LIMIT, LONGBLOB, MAX, MEDIMUMBLOB, MEDIUMINT, MEDIUMTEXT, MIN, MINUTE, MONTH, NCHAR, NOT, "
    "NULL, NVARCHAR, OFF, ON, ONLY, OR, ORDER, OUTER, PRECISION, PRIMARY, PROCEDURE, REFERENCES, REGEXP, RESTRICT, "
    "RLIKE, ROLLBACK, ROWS, SELECT, SET, SHOW, SOME, SQL, SQLCA, SQLCODE, SQLERROR, SQLSTATE, SUM, TABLE, TABLES, "
    "TINTTEXT, TINYBLOB, UNION, UNIQUE, UNSIGNED, UPDATE, USER, USING, VARCHAR, WHERE, WITH, YEAR, ZEROFILL";

// The kind decides the storage. kText copies mText, and kShort and kLong store mNumber as 2 or 4
// bytes. The other four read their text from the connection or build it at call time.
enum sKind { kText, kShort, kLong, kDsn, kServerVersion, kUserName, kClientVersion };

// mNumber is used only by the numeric kinds and mText only by kText; the other fields of an entry
// are left zero or null.
struct sAnswer {
  acp_uint16_t mType;
  sKind mKind;
  acp_uint32_t mNumber;
  const acp_char_t* mText;
};

// sFind returns the first entry with a matching type, so a type listed twice answers with its
// earlier value; a type not listed is answered with HY096.
constexpr sAnswer kAnswers[] = {
    {2, kDsn, 0, nullptr}, {18, kServerVersion, 0, nullptr}, {47, kUserName, 0, nullptr},
    {2040, kClientVersion, 0, nullptr}, {89, kText, 0, kKeywords},
    // "N"
    {11, kText, 0, "N"}, {25, kText, 0, "N"}, {36, kText, 0, "N"}, {37, kText, 0, "N"}, {38, kText, 0, "N"},
    {90, kText, 0, "N"}, {113, kText, 0, "N"}, {10002, kText, 0, "N"}, {10003, kText, 0, "N"},
    // "Y"
    {19, kText, 0, "Y"}, {20, kText, 0, "Y"}, {21, kText, 0, "Y"}, {27, kText, 0, "Y"}, {73, kText, 0, "Y"},
    {87, kText, 0, "Y"}, {103, kText, 0, "Y"}, {111, kText, 0, "Y"},
    // ""
    {13, kText, 0, ""}, {14, kText, 0, ""}, {41, kText, 0, ""}, {42, kText, 0, ""}, {10004, kText, 0, ""},
    {10, kText, 0, "03.51"}, {77, kText, 0, "03.51"}, {171, kText, 0, "03.52.0000.0000"}, {7, kText, 0, "04.5.1341"},
    {6, kText, 0, "libvuvuzure_odbc-64bit-ul32.so"}, {17, kText, 0, "Vuvuzure"}, {16, kText, 0, "database"},
    {39, kText, 0, "schema"}, {40, kText, 0, "procedure"}, {45, kText, 0, "table"}, {29, kText, 0, " "},
    {94, kText, 0, "_"},
    // 16-bit
    {0, kShort, 0, nullptr}, {1, kShort, 0, nullptr}, {34, kShort, 0, nullptr}, {84, kShort, 0, nullptr},
    {97, kShort, 0, nullptr}, {98, kShort, 0, nullptr}, {99, kShort, 0, nullptr}, {100, kShort, 0, nullptr},
    {106, kShort, 0, nullptr}, {114, kShort, 0, nullptr},
    {9, kShort, 1, nullptr}, {15, kShort, 1, nullptr}, {22, kShort, 1, nullptr}, {23, kShort, 1, nullptr},
    {24, kShort, 1, nullptr}, {28, kShort, 1, nullptr}, {74, kShort, 1, nullptr}, {75, kShort, 1, nullptr},
    {88, kShort, 1, nullptr}, {116, kShort, 1, nullptr},
    {46, kShort, 3, nullptr}, {93, kShort, 3, nullptr}, {85, kShort, 4, nullptr},
    {30, kShort, 40, nullptr}, {31, kShort, 40, nullptr}, {32, kShort, 40, nullptr}, {33, kShort, 40, nullptr},
    {35, kShort, 40, nullptr}, {107, kShort, 40, nullptr}, {10005, kShort, 40, nullptr},
    {101, kShort, 1024, nullptr},
    // 32-bit
    {48, kLong, 0, nullptr}, {51, kLong, 0, nullptr}, {78, kLong, 0, nullptr}, {80, kLong, 0, nullptr},
    {82, kLong, 0, nullptr}, {83, kLong, 0, nullptr}, {92, kLong, 0, nullptr}, {102, kLong, 0, nullptr},
    {105, kLong, 0, nullptr}, {109, kLong, 0, nullptr}, {110, kLong, 0, nullptr}, {115, kLong, 0, nullptr},
    {117, kLong, 0, nullptr}, {119, kLong, 0, nullptr}, {120, kLong, 0, nullptr}, {121, kLong, 0, nullptr},
    {127, kLong, 0, nullptr}, {128, kLong, 0, nullptr}, {129, kLong, 0, nullptr}, {130, kLong, 0, nullptr},
    {133, kLong, 0, nullptr}, {134, kLong, 0, nullptr}, {136, kLong, 0, nullptr}, {137, kLong, 0, nullptr},
    {138, kLong, 0, nullptr}, {139, kLong, 0, nullptr}, {142, kLong, 0, nullptr}, {143, kLong, 0, nullptr},
    {144, kLong, 0, nullptr}, {145, kLong, 0, nullptr}, {149, kLong, 0, nullptr}, {158, kLong, 0, nullptr},
    {159, kLong, 0, nullptr}, {162, kLong, 0, nullptr}, {165, kLong, 0, nullptr}, {10021, kLong, 0, nullptr},
    {10022, kLong, 0, nullptr},
    {43, kLong, 1, nullptr}, {79, kLong, 1, nullptr}, {118, kLong, 1, nullptr}, {141, kLong, 1, nullptr},
    {146, kLong, 1, nullptr}, {147, kLong, 1, nullptr}, {152, kLong, 1, nullptr}, {153, kLong, 1, nullptr},
    {155, kLong, 1, nullptr}, {168, kLong, 1, nullptr}, {10001, kLong, 1, nullptr},
    {26, kLong, 2, nullptr}, {156, kLong, 2, nullptr}, {157, kLong, 2, nullptr},
    {96, kLong, 3, nullptr}, {131, kLong, 3, nullptr}, {148, kLong, 3, nullptr}, {154, kLong, 3, nullptr},
    {166, kLong, 3, nullptr}, {170, kLong, 3, nullptr},
    {140, kLong, 7, nullptr}, {172, kLong, 7, nullptr}, {81, kLong, 11, nullptr}, {72, kLong, 14, nullptr},
    {163, kLong, 15, nullptr}, {95, kLong, 16, nullptr}, {44, kLong, 17, nullptr}, {91, kLong, 21, nullptr},
    {161, kLong, 61, nullptr}, {151, kLong, 101, nullptr}, {169, kLong, 127, nullptr}, {8, kLong, 191, nullptr},
    {164, kLong, 236, nullptr}, {108, kLong, 256, nullptr}, {160, kLong, 12039, nullptr},
    {132, kLong, 13825, nullptr}, {104, kLong, 32000, nullptr}, {112, kLong, 32000, nullptr},
    {86, kLong, 37728, nullptr}, {167, kLong, 528911, nullptr}, {150, kLong, 990799, nullptr},
    {52, kLong, 1048576, nullptr},
    {53, kLong, 12582911, nullptr}, {54, kLong, 12582911, nullptr}, {55, kLong, 12582911, nullptr},
    {56, kLong, 12582911, nullptr}, {57, kLong, 12582911, nullptr}, {58, kLong, 12582911, nullptr},
    {59, kLong, 12582911, nullptr}, {60, kLong, 12582911, nullptr}, {61, kLong, 12582911, nullptr},
    {62, kLong, 12582911, nullptr}, {63, kLong, 12582911, nullptr}, {64, kLong, 12582911, nullptr},
    {65, kLong, 12582911, nullptr}, {66, kLong, 12582911, nullptr}, {67, kLong, 12582911, nullptr},
    {68, kLong, 12582911, nullptr}, {69, kLong, 12582911, nullptr}, {70, kLong, 12582911, nullptr},
    {71, kLong, 12582911, nullptr}, {122, kLong, 12582911, nullptr}, {123, kLong, 12582911, nullptr},
    {124, kLong, 12582911, nullptr}, {125, kLong, 12582911, nullptr}, {126, kLong, 12582911, nullptr},
    {49, kLong, 12589601, nullptr}, {50, kLong, 15735896, nullptr},
};

// A linear scan over the whole table on each call.
const sAnswer* sFind(acp_uint16_t aType) {
  for (const sAnswer& a : kAnswers) {
    if (a.mType == aType) return &a;
  }
  return nullptr;
}

// Membership test against ulnSupportedFunctions, in its own order.
bool sIsSupported(acp_uint16_t aId) {
  for (acp_uint16_t f : ulnSupportedFunctions) {
    if (f == aId) return true;
  }
  return false;
}

bool sIsOdbc2Extra(acp_uint16_t aId) {
  for (acp_uint16_t f : kOdbc2Extras) {
    if (f == aId) return true;
  }
  return false;
}

// Valid single ids are 1-24, 40-73, 1001-1012, 1014 and 1016-1021. Anything else is out of range,
// e.g. 25 or 1015, because 0 and 999 are handled before this test.
bool sInOdbcRange(acp_uint16_t aId) {
  return (aId >= 1 && aId <= 24) || (aId >= 40 && aId <= 73) || (aId >= 1001 && aId <= 1012) || aId == 1014 ||
         (aId >= 1016 && aId <= 1021);
}

}  // namespace

// The all-functions answers are rebuilt from this list on each call. Ids below 100 feed the
// 100-flag array, and every id sets bit id % 16 of word id / 16 in the bitmap.
const acp_uint16_t ulnSupportedFunctions[ULN_SUPPORTED_FUNCTIONS_COUNT] = {
    1001, 73, 4,  72,   24, 5,    1003, 6,    40,   7,    8,  58, 9,  41, 1005, 11, 12, 59, 13,
    1021, 60, 1006, 16, 1007, 43, 1008, 1009, 1010, 1011, 1012, 44, 45, 1014, 46, 47, 61, 62, 63,
    18,   48, 19,   65, 66,   67, 49,   20,   1016, 1017, 1018, 1019, 68, 1020, 51, 52, 53, 70, 54};

acp_sint16_t ulnGetInfoText(ulnFnContext* aFnContext, acp_char_t* aBuffer, acp_sint16_t aBufferLength,
                            const acp_char_t* aText) {
  // The length is measured before the buffer check, so it is reported even when nothing can be
  // stored.
  const size_t sLength = std::strlen(aText);
  // With no buffer or no room nothing is written, but 01004 is still posted and the full length
  // returned.
  if (aBuffer == nullptr || aBufferLength <= 0) {
    (void)ulnError(aFnContext, ulnErrorCode_StringRightTruncated);
    return static_cast<acp_sint16_t>(sLength);
  }
  // Example: "03.51" (5 bytes) into a 4-byte buffer stores "03." and a NUL, returns 5 and posts
  // 01004; a 6-byte buffer takes it whole.
  const size_t sCopy = sLength < static_cast<size_t>(aBufferLength) ? sLength : static_cast<size_t>(aBufferLength) - 1;
  std::memcpy(aBuffer, aText, sCopy);
  aBuffer[sCopy] = '\0';
  if (sCopy < sLength) {
    (void)ulnError(aFnContext, ulnErrorCode_StringRightTruncated);
  }
  // The full length is narrowed to 16 bits for the caller.
  return static_cast<acp_sint16_t>(sLength);
}

SQLRETURN ulnGetInfo(ulnDbc* aDbc, acp_uint16_t aInfoType, void* aValue, acp_sint16_t aBufferLength,
                     acp_sint16_t* aLength) {
  // The switch comes first, so the call gate, the lock and the connection fields all belong to the
  // connection actually in use.
  ulnDbc* sDbc = ulnDbcSwitch(aDbc);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_GETINFO, ulnObjectOf(sDbc), ULN_OBJ_TYPE_DBC);
  // A widened copy of the info type is handed to the call gate.
  acp_sint32_t sType = aInfoType;
  // A nonzero result means the gate refused the call; its result is returned without touching any
  // output or writing a trace.
  if (ulnEnter(&sFnContext, &sType) != 0) {
    return sFnContext.mSqlReturn;
  }
  bool sFailed = false;
  acp_sint16_t sLength = 0;
  acp_sint32_t sWritten = 0;  // bytes of the answer really stored, for the trace
  const sAnswer* sAnswer = sFind(aInfoType);
  // The negative-length test precedes the lookup, so even numeric types are refused with HY090. A
  // length of 0 passes this test.
  if (aBufferLength < 0) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidBufferLength, static_cast<acp_sint32_t>(aBufferLength));
    sFailed = true;
  } else if (sAnswer == nullptr) {
    (void)ulnError(&sFnContext, kErrInvalidInfoType, static_cast<acp_sint32_t>(aInfoType));
    sFailed = true;
  } else if (sAnswer->mKind == kShort) {
    // A numeric answer reports its width even without a value buffer, and aBufferLength is
    // ignored. Example: type 101 stores 1024 in 2 bytes and reports length 2.
    sLength = 2;
    if (aValue != nullptr) {
      const acp_uint16_t v = static_cast<acp_uint16_t>(sAnswer->mNumber);
      std::memcpy(aValue, &v, 2);
      sWritten = 2;
    }
  } else if (sAnswer->mKind == kLong) {
    sLength = 4;
    if (aValue != nullptr) {
      // The raw bytes of the 32-bit mNumber are copied.
      std::memcpy(aValue, &sAnswer->mNumber, 4);
      sWritten = 4;
    }
  } else {
    // Scratch space for the client version, which is formatted at call time.
    acp_char_t sVersion[32];
    const acp_char_t* sText = sAnswer->mText;
    switch (sAnswer->mKind) {
      case kDsn: sText = sDbc->mDSN; break;
      case kServerVersion: sText = sDbc->mServerPackageVersion; break;
      case kUserName: sText = sDbc->mUserName; break;
      case kClientVersion:
        (void)acpSnprintf(sVersion, sizeof(sVersion), "%d.%d.%d", 7, 1, 3);
        sText = sVersion;
        break;
      default: break;
    }
    // A null connection field is answered as empty text, not as an error.
    if (sText == nullptr) sText = "";
    // Truncation is posted as 01004 through the function context, not returned here.
    sLength = ulnGetInfoText(&sFnContext, static_cast<acp_char_t*>(aValue), aBufferLength, sText);
    if (aValue != nullptr && aBufferLength > 0) {
      // Measured from what landed in the buffer, so a cut text counts its stored bytes, e.g. 3 for
      // "03." rather than 5.
      sWritten = static_cast<acp_sint32_t>(std::strlen(static_cast<const acp_char_t*>(aValue)));
    }
  }
  // The failing paths leave *aLength untouched.
  if (!sFailed && aLength != nullptr) {
    *aLength = sLength;
  }
  (void)ulnExit(&sFnContext);
  // The trace comes after ulnExit, so mSqlReturn holds the call's final result.
  if (sFailed || sFnContext.mSqlReturn == SQL_ERROR) {
    ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| [%3u] fail", "ulnGetInfo",
                  static_cast<acp_uint32_t>(aInfoType));
  } else {
    // Only what was stored is dumped: no value buffer, or a cut text, has
    // fewer bytes than the length says.
    ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, sWritten > 0 ? aValue : nullptr, sWritten, "%-18s| [%2u] %2u:",
                  "ulnGetInfo", static_cast<acp_uint32_t>(aInfoType), static_cast<acp_uint32_t>(sLength));
  }
  return sFnContext.mSqlReturn;
}

SQLRETURN ulnGetFunctions(ulnDbc* aDbc, acp_uint16_t aFunctionId, acp_uint16_t* aSupported) {
  // Same connection switch as in ulnGetInfo.
  ulnDbc* sDbc = ulnDbcSwitch(aDbc);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_GETFUNCTIONS, ulnObjectOf(sDbc),
                         ULN_OBJ_TYPE_DBC);
  // This call passes no argument to the gate.
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  // Every answer writes through aSupported, so a null pointer gets HY009.
  if (aSupported == nullptr) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
  } else if (aFunctionId == kSqlApiAllFunctions) {
    // The caller's array must hold 100 entries; each supported id below 100 is set to 1.
    std::memset(aSupported, 0, 100 * sizeof(acp_uint16_t));
    for (acp_uint16_t f : ulnSupportedFunctions) {
      if (f < 100) aSupported[f] = 1;
    }
    // In the 100-flag answer the ODBC 2 extras are set whatever the environment version, unlike
    // the single-id answer below.
    for (acp_uint16_t f : kOdbc2Extras) aSupported[f] = 1;
  } else if (aFunctionId == kSqlApiOdbc3AllFunctions) {
    // The caller's array must hold 250 words. Example: id 1003 sets bit 11 of word 62 (62 * 16 +
    // 11 = 1003). The ODBC 2 extras are not included here.
    std::memset(aSupported, 0, 250 * sizeof(acp_uint16_t));
    for (acp_uint16_t f : ulnSupportedFunctions) {
      aSupported[f / 16] = static_cast<acp_uint16_t>(aSupported[f / 16] | (1u << (f % 16)));
    }
  } else if (!sInOdbcRange(aFunctionId)) {
    (void)ulnError(&sFnContext, kErrFunctionOutOfRange);
  } else {
    // A connection with no parent environment counts as not ODBC 2.
    const bool sOdbc2 = sDbc->mParentEnv != nullptr && sDbc->mParentEnv->mOdbcVersion == 2;
    *aSupported = sIsSupported(aFunctionId) ||
                          (sOdbc2 && (sIsOdbc2Extra(aFunctionId) || aFunctionId == kSqlApiBindParam))
                      ? 1
                      : 0;
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}
