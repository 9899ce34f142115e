// Type maps of the call-level interface: see ulnTypes.h.
#include "ulnTypes.h"

#include <cstdio>

#include "ulnDbc.h"
#include "ulnObject.h"

#define ULN_SOURCE "src/ul/uln/ulnTypes"

namespace {

// SQL_C_* codes -28..113 -> C-type id (index = code + 28).
constexpr acp_sint32_t kCTypeBase = 28;
// Codes run from -28 to 113, so the table holds 113 + 28 + 1 = 142 cells and code c sits at index
// c + 28: -28 lands on index 0 and 113 on index 141.
constexpr acp_sint32_t kCTypeLast = 113;

// One accepted SQL_C_* code and its C-type id; several codes may share an id, e.g. -26 and -6 both
// give ULN_CTYPE_STINYINT.
struct sCTypeRow {
  acp_sint16_t mCode;
  acp_uint32_t mCTYPE;
};

constexpr sCTypeRow kAccepted[] = {
    {99, ULN_CTYPE_DEFAULT},   {1, ULN_CTYPE_CHAR},        {2, ULN_CTYPE_NUMERIC},
    {-7, ULN_CTYPE_BIT},       {-26, ULN_CTYPE_STINYINT},  {-6, ULN_CTYPE_STINYINT},
    {-28, ULN_CTYPE_UTINYINT}, {-15, ULN_CTYPE_SSHORT},    {5, ULN_CTYPE_SSHORT},
    {-17, ULN_CTYPE_USHORT},   {-16, ULN_CTYPE_SLONG},     {4, ULN_CTYPE_SLONG},
    {-18, ULN_CTYPE_ULONG},    {-25, ULN_CTYPE_SBIGINT},   {-27, ULN_CTYPE_UBIGINT},
    {7, ULN_CTYPE_FLOAT},      {8, ULN_CTYPE_DOUBLE},      {-2, ULN_CTYPE_BINARY},
    {91, ULN_CTYPE_DATE},      {92, ULN_CTYPE_TIME},       {93, ULN_CTYPE_TIMESTAMP},
    {31, ULN_CTYPE_BLOB_LOCATOR}, {41, ULN_CTYPE_CLOB_LOCATOR}, {15, ULN_CTYPE_FILE},
    {-8, ULN_CTYPE_WCHAR}};

struct sCTypeTable {
  acp_uint32_t mRow[kCTypeLast + kCTypeBase + 1];
  // Built at compile time: every cell is first set to ULN_CTYPE_MAX so that unlisted codes read as
  // not accepted, then the kAccepted rows and the range 101..113 are written over it; no code is
  // listed twice, so no row overwrites another.
  constexpr sCTypeTable() : mRow() {
    for (acp_uint32_t& sCell : mRow) {
      sCell = ULN_CTYPE_MAX;
    }
    for (const sCTypeRow& sRow : kAccepted) {
      mRow[sRow.mCode + kCTypeBase] = sRow.mCTYPE;
    }
    for (acp_sint32_t sCode = 101; sCode <= 113; sCode++) {  // SQL_C_INTERVAL_*
      mRow[sCode + kCTypeBase] = ULN_CTYPE_INTERVAL;
    }
  }
};

constexpr sCTypeTable kCTypeTable;

// Indexed by C-type id: where several codes share an id, the one listed first in kAccepted comes
// back (SSHORT, id 7, gives -15, not 5), and ids 16..18 all give 93.
constexpr acp_sint16_t kReverse[ULN_CTYPE_MAX] = {0,   99, 1,  2,  -7, -26, -28, -15, -17, -16, -18, -25,
                                                  -27, 7,  8,  -2, 93, 93,  93,  10,  31,  41,  15,  -8};

// Server data type ids by MTYPE.
constexpr acp_sint32_t kServerType[ULN_MTYPE_MAX] = {0,  1, 12, 10002, 2, -7, 5,     4,     -5,  7,  6,  8,  -2, -100,
                                                     20002, 20001, 20003, 9, 9, 9, 10, 31, 41, 31, 41, 10003, -8, -9};

}  // namespace

// Negative entries come out converted modulo 2^32, e.g. BIT (5) holds -7 and returns 4294967289;
// ulnTypeMap_MTD_MTYPE compares in the same converted form, so that value maps back to 5.
acp_uint32_t ulnTypeMap_MTYPE_MTD(acp_uint32_t aMTYPE) {
  return aMTYPE < ULN_MTYPE_MAX ? static_cast<acp_uint32_t>(kServerType[aMTYPE]) : 0;
}

// Value-initialization zeroes every field, so only the fields whose unset value is not 0 are set
// after it; the MAX ids are the ones the lookups here reject.
void ulnMetaInitialize(ulnMeta* aMeta) {
  *aMeta = ulnMeta{};
  aMeta->mCTYPE = ULN_CTYPE_MAX;
  aMeta->mMTYPE = ULN_MTYPE_MAX;
  aMeta->mNullable = 2;
  aMeta->mUpdatable = 2;
}

// Both bounds are inclusive, matching the 142 cells: -28 reads index 0, while 114 is refused
// before any read.
acp_uint32_t ulnTypeMap_SQLC_CTYPE(acp_sint16_t aSQL_C_TYPE) {
  if (aSQL_C_TYPE < -kCTypeBase || aSQL_C_TYPE > kCTypeLast) {
    return ULN_CTYPE_MAX;
  }
  return kCTypeTable.mRow[aSQL_C_TYPE + kCTypeBase];
}

// e.g. ULN_CTYPE_WCHAR (23) reads the last of the 24 cells and gives -8, and ULN_CTYPE_DEFAULT (1)
// gives 99.
acp_sint16_t ulnTypeMap_CTYPE_SQLC(acp_uint32_t aCTYPE) {
  if (aCTYPE < 1 || aCTYPE >= ULN_CTYPE_MAX) {
    return 0;
  }
  return kReverse[aCTYPE];
}

// Several SQL types fold onto one MTYPE (2 and 3 give NUMERIC; 9, 11 and 93 give TIMESTAMP), while
// NUMBER, the locators and GEOMETRY are reached by none, so 10003 gives ULN_MTYPE_MAX.
acp_uint32_t ulnTypeMap_SQL_MTYPE(acp_sint16_t aSQLType) {
  switch (aSQLType) {
    case 1: return ULN_MTYPE_CHAR;
    case 12: return ULN_MTYPE_VARCHAR;
    case 2: case 3: return ULN_MTYPE_NUMERIC;
    case 4: return ULN_MTYPE_INTEGER;
    case 5: case -6: return ULN_MTYPE_SMALLINT;
    case 6: return ULN_MTYPE_FLOAT;
    case 7: return ULN_MTYPE_REAL;
    case 8: return ULN_MTYPE_DOUBLE;
    case 9: case 11: case 93: return ULN_MTYPE_TIMESTAMP;
    case 91: return ULN_MTYPE_DATE;
    case 92: return ULN_MTYPE_TIME;
    case -7: return ULN_MTYPE_BIT;
    case -5: return ULN_MTYPE_BIGINT;
    case -2: case -3: return ULN_MTYPE_BINARY;
    case 30: case 31: case -4: return ULN_MTYPE_BLOB;
    case 40: case 41: case -1: return ULN_MTYPE_CLOB;
    case -8: return ULN_MTYPE_NCHAR;
    case -9: return ULN_MTYPE_NVARCHAR;
    case -100: return ULN_MTYPE_VARBIT;
    case 20001: return ULN_MTYPE_BYTE;
    case 20002: return ULN_MTYPE_NIBBLE;
    case 20003: return ULN_MTYPE_VARBYTE;
    default: break;
  }
  // Interval codes are not case labels: 10 and 101..113 are tested after the switch, so e.g. 107
  // gives ULN_MTYPE_INTERVAL.
  if (aSQLType == 10 || (aSQLType >= 101 && aSQLType <= 113)) {
    return ULN_MTYPE_INTERVAL;
  }
  return ULN_MTYPE_MAX;
}

acp_sint16_t ulnTypeMap_LOB_SQLTYPE(acp_sint16_t aSQLType, acp_uint32_t aLongDataCompat) {
  // Only exactly 1 turns the mapping on; any other value, 2 included, leaves 30 and 40 unchanged.
  if (aLongDataCompat == 1) {
    if (aSQLType == 30) {
      return -4;
    }
    if (aSQLType == 40) {
      return -1;
    }
  }
  return aSQLType;
}

// e.g. 92 gives 9 and 105 gives 10; 94 and 100 lie between the ranges and come back unchanged.
acp_sint16_t ulnTypeGetOdbcVerboseType(acp_sint16_t aConciseType) {
  if (aConciseType >= 91 && aConciseType <= 93) {
    return 9;
  }
  if (aConciseType >= 101 && aConciseType <= 113) {
    return 10;
  }
  return aConciseType;
}

// e.g. 92 gives 2 and 110 gives 10; 9 and 10 themselves give 0.
acp_sint16_t ulnTypeGetOdbcDatetimeIntCode(acp_sint16_t aConciseType) {
  if (aConciseType >= 91 && aConciseType <= 93) {
    return static_cast<acp_sint16_t>(aConciseType - 90);
  }
  if (aConciseType >= 101 && aConciseType <= 113) {
    return static_cast<acp_sint16_t>(aConciseType - 100);
  }
  return 0;
}


namespace {

// Column size and decimal digits are constants or taken from the description.
constexpr acp_sint32_t kTakeLength = -100;
// The rule sentinels lie below every constant in kTypeTable (-4 and sizes from 5 to 38), so sTake
// tells a rule from a constant by value alone.
constexpr acp_sint32_t kTakePrecision = -101;
constexpr acp_sint32_t kTakeScale = -102;
constexpr acp_sint32_t kNoTotal = -4;

// mColumnSize and mDecimalDigits hold either a constant or a kTake rule; the literal texts are
// empty where no quoting applies.
struct sTypeRow {
  const acp_char_t* mName;
  acp_sint16_t mSqlType;
  acp_sint16_t mDefaultCType;
  acp_sint32_t mColumnSize;
  acp_sint32_t mDecimalDigits;
  acp_sint16_t mSearchable;
  const acp_char_t* mPrefix;
  const acp_char_t* mSuffix;
};

// ulnTypeTableMTYPEs, one row per MTYPE in id order (the server type id
// column is kServerType above).
const sTypeRow kTypeTable[ULN_MTYPE_MAX] = {
    {"", 0, 1, 0, 0, 0, "", ""},
    {"CHAR", 1, 1, kTakeLength, 0, 3, "'", "'"},
    {"VARCHAR", 12, 1, kTakeLength, 0, 3, "'", "'"},
    {"NUMBER", 2, 2, kTakePrecision, 0, 2, "", ""},
    {"NUMERIC", 2, 2, kTakePrecision, kTakeScale, 2, "", ""},
    {"BIT", -7, -7, kTakeLength, 0, 3, "'", "'"},
    {"SMALLINT", 5, -15, 5, 0, 2, "", ""},
    {"INTEGER", 4, -16, 10, 0, 2, "", ""},
    {"BIGINT", -5, -25, 19, 0, 2, "", ""},
    {"REAL", 7, 7, 7, 0, 2, "", ""},
    {"FLOAT", 6, 8, 38, 0, 2, "", ""},
    {"DOUBLE", 8, 8, 15, 0, 2, "", ""},
    {"BINARY", -2, -2, kTakeLength, 0, 2, "'", "'"},
    {"VARBIT", -100, -2, kTakeLength, 0, 3, "'", "'"},
    {"NIBBLE", 20002, -2, kTakeLength, 0, 3, "'", "'"},
    {"BYTE", 20001, -2, kTakeLength, 0, 3, "'", "'"},
    {"VARBYTE", 20003, -2, kTakeLength, 0, 3, "'", "'"},
    {"DATE", 93, 11, 30, kTakeScale, 2, "{ts'", "'}"},
    {"DATE", 93, 11, 30, kTakeScale, 2, "{ts'", "'}"},
    {"DATE", 93, 11, 30, kTakeScale, 2, "{ts'", "'}"},
    {"INTERVAL", 110, 9, 10, kTakeScale, 2, "", ""},
    {"BLOB", 30, -2, kNoTotal, 0, 0, "'", "'"},
    {"CLOB", 40, 1, kNoTotal, 0, 0, "'", "'"},
    {"BLOB", 30, 31, kNoTotal, 0, 0, "'", "'"},
    {"CLOB", 40, 41, kNoTotal, 0, 0, "'", "'"},
    {"GEOMETRY", 10003, -2, kTakeLength, 0, 2, "", ""},
    {"NCHAR", -8, -8, kTakeLength, 0, 3, "'", "'"},
    {"NVARCHAR", -9, -8, kTakeLength, 0, 3, "'", "'"}};

// A kTake rule reads the matching field of aMeta and anything else is returned as it is, so
// kNoTotal passes through as -4; e.g. NUMERIC's decimal digits give aMeta->mScale and INTEGER's
// column size gives 10.
acp_sint32_t sTake(acp_sint32_t aRule, const ulnMeta* aMeta) {
  switch (aRule) {
    case kTakeLength: return static_cast<acp_sint32_t>(aMeta->mLength);
    case kTakePrecision: return aMeta->mPrecision;
    case kTakeScale: return aMeta->mScale;
    default: return aRule;
  }
}

// Every table-backed accessor reads its row through here, so an MTYPE of 28 or more meets the
// assertion before any row is read.
const sTypeRow& sRow(acp_uint32_t aMTYPE) {
  ULN_ASSERT(aMTYPE < ULN_MTYPE_MAX);
  return kTypeTable[aMTYPE];
}

}  // namespace

// 30 and 40 are tested first because kServerType holds only 31 and 41 for the large objects;
// without these tests both would reach the stderr branch.
acp_uint32_t ulnTypeMap_MTD_MTYPE(acp_uint32_t aServerType) {
  if (aServerType == 30) {
    return ULN_MTYPE_BLOB;
  }
  if (aServerType == 40) {
    return ULN_MTYPE_CLOB;
  }
  // Linear search over the 28 rows taking the first match, so 0 gives ULN_MTYPE_NULL; negative ids
  // must arrive in their unsigned form, as ulnTypeMap_MTYPE_MTD returns them.
  for (acp_uint32_t i = 0; i < ULN_MTYPE_MAX; i++) {
    if (static_cast<acp_uint32_t>(kServerType[i]) == aServerType) {
      return i;
    }
  }
  fprintf(stderr, "ulnTypeMap_MTD_MTYPE : unhandled mtd type. mtd type id = %d\n",
          static_cast<acp_sint32_t>(aServerType));
  fflush(stderr);
  return ULN_MTYPE_MAX;
}

// TIMESTAMP, DATE and TIME rows all hold 93, INTERVAL holds 110, and BLOB and its locator both
// hold 30.
acp_sint16_t ulnTypeMap_MTYPE_SQL(acp_uint32_t aMTYPE) { return sRow(aMTYPE).mSqlType; }

acp_sint16_t ulnTypeGetDefault_SQL_C_TYPE(acp_uint32_t aMTYPE) { return sRow(aMTYPE).mDefaultCType; }

// e.g. CHAR with mLength 20 gives 20, INTEGER gives 10 whatever aMeta holds, and BLOB gives -4.
acp_sint32_t ulnTypeGetColumnSizeOfType(acp_uint32_t aMTYPE, const ulnMeta* aMeta) {
  return sTake(sRow(aMTYPE).mColumnSize, aMeta);
}

acp_sint16_t ulnTypeGetDecimalDigitsOfType(acp_uint32_t aMTYPE, const ulnMeta* aMeta) {
  return static_cast<acp_sint16_t>(sTake(sRow(aMTYPE).mDecimalDigits, aMeta));
}

acp_sint16_t ulnTypeGetInfoSearchable(acp_uint32_t aMTYPE) { return sRow(aMTYPE).mSearchable; }
const acp_char_t* ulnTypeGetInfoLiteralPrefix(acp_uint32_t aMTYPE) { return sRow(aMTYPE).mPrefix; }
const acp_char_t* ulnTypeGetInfoLiteralSuffix(acp_uint32_t aMTYPE) { return sRow(aMTYPE).mSuffix; }
const acp_char_t* ulnTypeGetInfoName(acp_uint32_t aMTYPE) { return sRow(aMTYPE).mName; }

// NUMBER, NUMERIC and FLOAT add 2 to the precision (precision 10 gives 12); the binary and byte
// types double the length (4 gives 8).
acp_sint32_t ulnTypeGetDisplaySize(acp_uint32_t aMTYPE, const ulnMeta* aMeta) {
  switch (aMTYPE) {
    case ULN_MTYPE_NULL: return 0;
    case ULN_MTYPE_CHAR: case ULN_MTYPE_VARCHAR: case ULN_MTYPE_VARBIT: case ULN_MTYPE_NIBBLE:
      return static_cast<acp_sint32_t>(aMeta->mLength);
    case ULN_MTYPE_NUMBER: case ULN_MTYPE_NUMERIC: case ULN_MTYPE_FLOAT: return aMeta->mPrecision + 2;
    case ULN_MTYPE_BIT: return 1;
    case ULN_MTYPE_SMALLINT: return 6;
    case ULN_MTYPE_INTEGER: return 11;
    case ULN_MTYPE_BIGINT: return 20;
    case ULN_MTYPE_REAL: return 14;
    case ULN_MTYPE_DOUBLE: return 24;
    case ULN_MTYPE_BINARY: case ULN_MTYPE_BYTE: case ULN_MTYPE_VARBYTE:
      return static_cast<acp_sint32_t>(aMeta->mLength * 2);
    case ULN_MTYPE_TIMESTAMP: case ULN_MTYPE_DATE: case ULN_MTYPE_TIME: return 30;
    case ULN_MTYPE_INTERVAL: return 40;
    case ULN_MTYPE_NCHAR: case ULN_MTYPE_NVARCHAR: return aMeta->mOctetLength;
    default: break;
  }
  ULN_ASSERT(aMTYPE < ULN_MTYPE_MAX);
  return kNoTotal;  // the large objects, their locators and GEOMETRY
}

// Only the listed variable types give 0; any other value, ULN_MTYPE_MAX and beyond included, gives
// 1, so the locators count as fixed while BLOB and CLOB do not.
acp_uint32_t ulnTypeIsFixedMType(acp_uint32_t aMTYPE) {
  switch (aMTYPE) {
    case ULN_MTYPE_CHAR: case ULN_MTYPE_VARCHAR: case ULN_MTYPE_BIT: case ULN_MTYPE_BINARY: case ULN_MTYPE_VARBIT:
    case ULN_MTYPE_NIBBLE: case ULN_MTYPE_BYTE: case ULN_MTYPE_VARBYTE: case ULN_MTYPE_BLOB: case ULN_MTYPE_CLOB:
    case ULN_MTYPE_GEOMETRY: case ULN_MTYPE_NCHAR: case ULN_MTYPE_NVARCHAR:
      return 0;
    default:
      return 1;
  }
}

acp_uint32_t ulnTypeGetSizeOfFixedType(acp_uint32_t aMTYPE) {
  switch (aMTYPE) {
    case ULN_MTYPE_NUMBER: case ULN_MTYPE_NUMERIC: case ULN_MTYPE_FLOAT: return 22;
    case ULN_MTYPE_SMALLINT: return 2;
    case ULN_MTYPE_INTEGER: case ULN_MTYPE_REAL: return 4;
    case ULN_MTYPE_INTERVAL: return 16;
    case ULN_MTYPE_NULL: case ULN_MTYPE_BIGINT: case ULN_MTYPE_DOUBLE: case ULN_MTYPE_TIMESTAMP: case ULN_MTYPE_DATE:
    case ULN_MTYPE_TIME: case ULN_MTYPE_BLOB_LOCATOR: case ULN_MTYPE_CLOB_LOCATOR:
      return 8;
    default:
      break;
  }
  // A variable type such as CHAR fails the first test here, while ULN_MTYPE_MAX passes it
  // (ulnTypeIsFixedMType gives 1) and fails the range test instead.
  ULN_ASSERT(ulnTypeIsFixedMType(aMTYPE) == 1 && aMTYPE < ULN_MTYPE_MAX);
  return 0;
}

acp_uint32_t ulnTypeGetMaxMtSize(ulnDbc* aDbc, const ulnMeta* aMeta) {
  const acp_uint32_t sLength = aMeta->mLength;
  switch (aMeta->mMTYPE) {
    case ULN_MTYPE_CHAR: case ULN_MTYPE_VARCHAR:
      // Without a connection or module, or when both modules are the same, a length of 10 gives 10
      // + 2 = 12; otherwise, if maxPrecision(1) returns 3, it gives 3 * 10 + 2 = 32.
      if (aDbc == nullptr || aDbc->mCharsetLangModule == nullptr ||
          aDbc->mCharsetLangModule == aDbc->mClientCharsetLangModule) {
        return sLength + 2;
      }
      return aDbc->mCharsetLangModule->maxPrecision(1) * sLength + 2;
    case ULN_MTYPE_BYTE: case ULN_MTYPE_VARBYTE: return sLength + 2;
    case ULN_MTYPE_NUMBER: case ULN_MTYPE_NUMERIC: case ULN_MTYPE_FLOAT: return 21;
    // Bits round up to whole bytes plus 4, e.g. 10 bits give 2 + 4 = 6.
    case ULN_MTYPE_BIT: case ULN_MTYPE_VARBIT: return (sLength + 7) / 8 + 4;
    case ULN_MTYPE_SMALLINT: return 2;
    case ULN_MTYPE_INTEGER: case ULN_MTYPE_REAL: return 4;
    case ULN_MTYPE_BINARY: return sLength + 8;
    // Nibbles halve rounding up plus 1, e.g. 5 give 3 + 1 = 4.
    case ULN_MTYPE_NIBBLE: return (sLength + 1) / 2 + 1;
    case ULN_MTYPE_INTERVAL: return 16;
    case ULN_MTYPE_NCHAR: case ULN_MTYPE_NVARCHAR: return 3 * sLength + 2;
    // A NULL value is its one byte; GEOMETRY travels as BINARY (u32 length,
    // four more bytes, then the bytes).
    case ULN_MTYPE_NULL: return 1;
    case ULN_MTYPE_GEOMETRY: return sLength + 8;
    default: return 8;  // BIGINT, DOUBLE, the dates, the large objects and their locators
  }
}

acp_uint8_t ulnTypeGetArgumentCount(acp_uint32_t aMTYPE) {
  switch (aMTYPE) {
    case ULN_MTYPE_CHAR: case ULN_MTYPE_VARCHAR: case ULN_MTYPE_BIT: case ULN_MTYPE_BINARY: case ULN_MTYPE_VARBIT:
    case ULN_MTYPE_NIBBLE: case ULN_MTYPE_BYTE: case ULN_MTYPE_VARBYTE: case ULN_MTYPE_GEOMETRY: case ULN_MTYPE_NCHAR:
    case ULN_MTYPE_NVARCHAR:
      return 1;
    case ULN_MTYPE_NUMBER: case ULN_MTYPE_NUMERIC: return 2;
    default: return 0;
  }
}

acp_sint32_t ulnTypeIsCaseSensitive(acp_uint32_t aMTYPE) {
  return aMTYPE == ULN_MTYPE_CHAR || aMTYPE == ULN_MTYPE_VARCHAR || aMTYPE == ULN_MTYPE_CLOB ||
                 aMTYPE == ULN_MTYPE_NCHAR || aMTYPE == ULN_MTYPE_NVARCHAR
             ? 1
             : 0;
}
