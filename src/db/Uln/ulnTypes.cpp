// Type maps of the call-level interface: see ulnTypes.h.
#include "ulnTypes.h"

namespace {

// SQL_C_* codes -28..113 -> C-type id (index = code + 28).
constexpr acp_sint32_t kCTypeBase = 28;
constexpr acp_sint32_t kCTypeLast = 113;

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

constexpr acp_sint16_t kReverse[ULN_CTYPE_MAX] = {0,   99, 1,  2,  -7, -26, -28, -15, -17, -16, -18, -25,
                                                  -27, 7,  8,  -2, 93, 93,  93,  10,  31,  41,  15,  -8};

// Server data type ids by MTYPE.
constexpr acp_sint32_t kServerType[ULN_MTYPE_MAX] = {0,  1, 12, 10002, 2, -7, 5,     4,     -5,  7,  6,  8,  -2, -100,
                                                     20002, 20001, 20003, 9, 9, 9, 10, 31, 41, 31, 41, 10003, -8, -9};

}  // namespace

acp_uint32_t ulnTypeMap_MTYPE_MTD(acp_uint32_t aMTYPE) {
  return aMTYPE < ULN_MTYPE_MAX ? static_cast<acp_uint32_t>(kServerType[aMTYPE]) : 0;
}

void ulnMetaInitialize(ulnMeta* aMeta) {
  *aMeta = ulnMeta{};
  aMeta->mCTYPE = ULN_CTYPE_MAX;
  aMeta->mMTYPE = ULN_MTYPE_MAX;
  aMeta->mNullable = 2;
  aMeta->mUpdatable = 2;
}

acp_uint32_t ulnTypeMap_SQLC_CTYPE(acp_sint16_t aSQL_C_TYPE) {
  if (aSQL_C_TYPE < -kCTypeBase || aSQL_C_TYPE > kCTypeLast) {
    return ULN_CTYPE_MAX;
  }
  return kCTypeTable.mRow[aSQL_C_TYPE + kCTypeBase];
}

acp_sint16_t ulnTypeMap_CTYPE_SQLC(acp_uint32_t aCTYPE) {
  if (aCTYPE < 1 || aCTYPE >= ULN_CTYPE_MAX) {
    return 0;
  }
  return kReverse[aCTYPE];
}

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
  if (aSQLType == 10 || (aSQLType >= 101 && aSQLType <= 113)) {
    return ULN_MTYPE_INTERVAL;
  }
  return ULN_MTYPE_MAX;
}

acp_sint16_t ulnTypeMap_LOB_SQLTYPE(acp_sint16_t aSQLType, acp_uint32_t aLongDataCompat) {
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

acp_sint16_t ulnTypeGetOdbcVerboseType(acp_sint16_t aConciseType) {
  if (aConciseType >= 91 && aConciseType <= 93) {
    return 9;
  }
  if (aConciseType >= 101 && aConciseType <= 113) {
    return 10;
  }
  return aConciseType;
}

acp_sint16_t ulnTypeGetOdbcDatetimeIntCode(acp_sint16_t aConciseType) {
  if (aConciseType >= 91 && aConciseType <= 93) {
    return static_cast<acp_sint16_t>(aConciseType - 90);
  }
  if (aConciseType >= 101 && aConciseType <= 113) {
    return static_cast<acp_sint16_t>(aConciseType - 100);
  }
  return 0;
}

void ulnMetaBuild4IpdByStmt(ulnStmt* aStmt, acp_uint16_t aParamNumber, acp_sint16_t aFieldId, acp_sint64_t aValue) {
  (void)aStmt;
  (void)aParamNumber;
  (void)aFieldId;
  (void)aValue;
}
