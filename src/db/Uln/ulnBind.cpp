// Binding and bind information: see ulnBind.h.
#include "ulnBind.h"
#include "ulnParamDataIn.h"

#include <initializer_list>

#include "ulnAnalyzeStmt.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnDescribe.h"
#include "ulnError.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnBind"

namespace {

// kSame is only ever compared inside set() and is never stored in a cell, because set() replaces
// it with the cell's own MTYPE before writing.
constexpr acp_uint32_t kSame = 100;  // the cell sends the IPD MTYPE itself
// A cell holding kNo marks a C-type and SQL-type pair with no conversion; callers test the MTYPE
// they get back against ULN_MTYPE_MAX to reject the binding.
constexpr acp_uint32_t kNo = ULN_MTYPE_MAX;

// Grid indexed by [CTYPE][MTYPE]. Each cell holds the MTYPE that is sent for that pair and the
// builder index that ulnBindInfoBuild4Param uses to pick an entry of
// gUlnParamDataInBuildAnyFuncArray.
struct sMapTable {
  ulnBindInfoMapCell mCell[ULN_CTYPE_MAX][ULN_MTYPE_MAX];

  // Writes one send type and one builder index into every listed MTYPE cell of a single CTYPE row.
  // Later calls overwrite earlier ones, so the order of calls in the constructor decides the final
  // cell. With kSame each cell sends its own column type: for example the CHAR row's VARBYTE cell
  // becomes {VARBYTE, 12}.
  constexpr void set(acp_uint32_t aCType, std::initializer_list<acp_uint32_t> aMTypes, acp_uint32_t aSend,
                     acp_uint32_t aIndex) {
    for (acp_uint32_t sMType : aMTypes) {
      // Aggregate assignment: the first member is the MTYPE to send, the second is the builder
      // index.
      mCell[aCType][sMType] = {aSend == kSame ? sMType : aSend, aIndex};
    }
  }

  // Fills the cells that the CHAR and WCHAR rows share. For example a DATE, TIME or TIMESTAMP
  // column all give {TIMESTAMP, 13}, and NUMBER is sent as NUMERIC. The NULL and BIT cells are
  // left for the caller to set per row.
  constexpr void charRow(acp_uint32_t aCType) {
    set(aCType, {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR}, kSame, 1);
    set(aCType, {ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC}, ULN_MTYPE_NUMERIC, 5);
    set(aCType, {ULN_MTYPE_SMALLINT}, ULN_MTYPE_SMALLINT, 2);
    set(aCType, {ULN_MTYPE_INTEGER}, ULN_MTYPE_INTEGER, 3);
    set(aCType, {ULN_MTYPE_BIGINT}, ULN_MTYPE_BIGINT, 4);
    set(aCType, {ULN_MTYPE_REAL}, ULN_MTYPE_REAL, 7);
    set(aCType, {ULN_MTYPE_FLOAT}, ULN_MTYPE_FLOAT, 8);
    set(aCType, {ULN_MTYPE_DOUBLE}, ULN_MTYPE_DOUBLE, 9);
    set(aCType, {ULN_MTYPE_BINARY}, ULN_MTYPE_BINARY, 10);
    set(aCType, {ULN_MTYPE_VARBIT}, ULN_MTYPE_VARBIT, 6);
    set(aCType, {ULN_MTYPE_NIBBLE}, ULN_MTYPE_NIBBLE, 11);
    set(aCType, {ULN_MTYPE_BYTE, ULN_MTYPE_VARBYTE}, kSame, 12);
    set(aCType, {ULN_MTYPE_TIMESTAMP, ULN_MTYPE_DATE, ULN_MTYPE_TIME}, ULN_MTYPE_TIMESTAMP, 13);
    set(aCType, {ULN_MTYPE_INTERVAL}, ULN_MTYPE_INTERVAL, 14);
    set(aCType, {ULN_MTYPE_BLOB}, ULN_MTYPE_BLOB, 0);
    set(aCType, {ULN_MTYPE_CLOB}, ULN_MTYPE_CLOB, 0);
    set(aCType, {ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR}, kSame, 15);
  }

  // Every cell starts as {kNo, 0}, so any pair not named below is rejected. Because the
  // constructor is constexpr, kMap is built during constant initialization, before any code can
  // read it.
  constexpr sMapTable() : mCell() {
    for (auto& sRow : mCell) {
      for (auto& sCell : sRow) {
        // Cells left at kNo keep builder index 0, so a rejected pair never selects a builder;
        // ulnBindInfoBuild4Param returns before it reads the index.
        sCell = {kNo, 0};
      }
    }
    // The twelve MTYPEs a number converts from.
    const std::initializer_list<acp_uint32_t> sNumeric = {
        ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR, ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC, ULN_MTYPE_SMALLINT,
        ULN_MTYPE_INTEGER, ULN_MTYPE_BIGINT, ULN_MTYPE_REAL, ULN_MTYPE_FLOAT, ULN_MTYPE_DOUBLE,
        ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR};

    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_CHAR}, ULN_MTYPE_CHAR, 1);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_VARCHAR, ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC}, ULN_MTYPE_VARCHAR, 1);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_BIT}, ULN_MTYPE_BIT, 20);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_SMALLINT}, ULN_MTYPE_SMALLINT, 26);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_INTEGER}, ULN_MTYPE_INTEGER, 27);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_BIGINT}, ULN_MTYPE_BIGINT, 28);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_REAL}, ULN_MTYPE_REAL, 29);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_FLOAT, ULN_MTYPE_DOUBLE}, ULN_MTYPE_DOUBLE, 30);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_BINARY, ULN_MTYPE_GEOMETRY}, ULN_MTYPE_BINARY, 33);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_VARBIT}, ULN_MTYPE_VARBIT, 35);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_NIBBLE}, ULN_MTYPE_NIBBLE, 36);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_BYTE}, ULN_MTYPE_BYTE, 37);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_VARBYTE}, ULN_MTYPE_VARBYTE, 37);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_TIMESTAMP}, ULN_MTYPE_TIMESTAMP, 50);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_DATE}, ULN_MTYPE_TIMESTAMP, 48);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_TIME}, ULN_MTYPE_TIMESTAMP, 49);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_BLOB}, ULN_MTYPE_BLOB, 0);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_CLOB}, ULN_MTYPE_CLOB, 0);
    set(ULN_CTYPE_DEFAULT, {ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR}, kSame, 15);

    set(ULN_CTYPE_CHAR, {ULN_MTYPE_NULL}, ULN_MTYPE_CHAR, 0);
    // The BIT cell is set after charRow, and only for CHAR. The WCHAR row therefore keeps kNo for
    // a BIT column, and such a binding fails with RestrictedDataTypeCTypeSqlType.
    charRow(ULN_CTYPE_CHAR);
    set(ULN_CTYPE_CHAR, {ULN_MTYPE_BIT}, ULN_MTYPE_BIT, 6);
    set(ULN_CTYPE_WCHAR, {ULN_MTYPE_NULL}, ULN_MTYPE_NCHAR, 0);
    // WCHAR gets the same cells as CHAR except for NULL, where it sends NCHAR instead of CHAR.
    charRow(ULN_CTYPE_WCHAR);

    set(ULN_CTYPE_NUMERIC, {ULN_MTYPE_NULL}, ULN_MTYPE_NUMERIC, 0);
    set(ULN_CTYPE_NUMERIC, sNumeric, ULN_MTYPE_NUMERIC, 16);

    set(ULN_CTYPE_BIT, {ULN_MTYPE_NULL}, ULN_MTYPE_BIT, 0);
    set(ULN_CTYPE_BIT, {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR}, kSame, 17);
    set(ULN_CTYPE_BIT, {ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC}, ULN_MTYPE_NUMERIC, 19);
    set(ULN_CTYPE_BIT, {ULN_MTYPE_BIT, ULN_MTYPE_VARBIT}, ULN_MTYPE_BIT, 20);
    set(ULN_CTYPE_BIT, {ULN_MTYPE_SMALLINT}, ULN_MTYPE_SMALLINT, 21);
    set(ULN_CTYPE_BIT, {ULN_MTYPE_INTEGER}, ULN_MTYPE_INTEGER, 22);
    set(ULN_CTYPE_BIT, {ULN_MTYPE_BIGINT}, ULN_MTYPE_BIGINT, 23);
    set(ULN_CTYPE_BIT, {ULN_MTYPE_REAL, ULN_MTYPE_FLOAT}, ULN_MTYPE_REAL, 24);
    set(ULN_CTYPE_BIT, {ULN_MTYPE_DOUBLE}, ULN_MTYPE_DOUBLE, 25);
    set(ULN_CTYPE_BIT, {ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR}, kSame, 18);

    // The three narrow integer C-types get identical rows: every numeric or text column sends
    // SMALLINT with builder 26, and a NULL column also sends SMALLINT.
    for (acp_uint32_t sCType : {ULN_CTYPE_STINYINT, ULN_CTYPE_UTINYINT, ULN_CTYPE_SSHORT}) {
      set(sCType, {ULN_MTYPE_NULL}, ULN_MTYPE_SMALLINT, 0);
      set(sCType, sNumeric, ULN_MTYPE_SMALLINT, 26);
    }
    set(ULN_CTYPE_USHORT, {ULN_MTYPE_NULL}, ULN_MTYPE_INTEGER, 0);
    set(ULN_CTYPE_USHORT,
        {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR, ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC, ULN_MTYPE_INTEGER, ULN_MTYPE_BIGINT,
         ULN_MTYPE_REAL, ULN_MTYPE_FLOAT, ULN_MTYPE_DOUBLE},
        ULN_MTYPE_INTEGER, 27);
    set(ULN_CTYPE_USHORT, {ULN_MTYPE_SMALLINT, ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR}, ULN_MTYPE_SMALLINT, 26);

    set(ULN_CTYPE_SLONG, {ULN_MTYPE_NULL}, ULN_MTYPE_INTEGER, 0);
    set(ULN_CTYPE_SLONG,
        {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR, ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC, ULN_MTYPE_INTEGER, ULN_MTYPE_BIGINT,
         ULN_MTYPE_REAL, ULN_MTYPE_FLOAT, ULN_MTYPE_DOUBLE, ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR},
        ULN_MTYPE_INTEGER, 27);
    set(ULN_CTYPE_SLONG, {ULN_MTYPE_SMALLINT}, ULN_MTYPE_SMALLINT, 26);

    set(ULN_CTYPE_ULONG, {ULN_MTYPE_NULL}, ULN_MTYPE_BIGINT, 0);
    set(ULN_CTYPE_ULONG,
        {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR, ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC, ULN_MTYPE_BIGINT, ULN_MTYPE_REAL,
         ULN_MTYPE_FLOAT, ULN_MTYPE_DOUBLE},
        ULN_MTYPE_BIGINT, 28);
    set(ULN_CTYPE_ULONG, {ULN_MTYPE_SMALLINT}, ULN_MTYPE_SMALLINT, 26);
    set(ULN_CTYPE_ULONG, {ULN_MTYPE_INTEGER, ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR}, ULN_MTYPE_INTEGER, 27);

    // The signed and unsigned bigint rows are identical. SMALLINT and INTEGER columns keep their
    // own width, and every other numeric or text column sends BIGINT.
    for (acp_uint32_t sCType : {ULN_CTYPE_SBIGINT, ULN_CTYPE_UBIGINT}) {
      set(sCType, {ULN_MTYPE_NULL}, ULN_MTYPE_BIGINT, 0);
      set(sCType,
          {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR, ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC, ULN_MTYPE_BIGINT, ULN_MTYPE_REAL,
           ULN_MTYPE_FLOAT, ULN_MTYPE_DOUBLE, ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR},
          ULN_MTYPE_BIGINT, 28);
      set(sCType, {ULN_MTYPE_SMALLINT}, ULN_MTYPE_SMALLINT, 26);
      set(sCType, {ULN_MTYPE_INTEGER}, ULN_MTYPE_INTEGER, 27);
    }
    set(ULN_CTYPE_FLOAT, {ULN_MTYPE_NULL}, ULN_MTYPE_REAL, 0);
    set(ULN_CTYPE_FLOAT, sNumeric, ULN_MTYPE_REAL, 29);
    set(ULN_CTYPE_DOUBLE, {ULN_MTYPE_NULL}, ULN_MTYPE_DOUBLE, 0);
    set(ULN_CTYPE_DOUBLE, sNumeric, ULN_MTYPE_DOUBLE, 30);

    set(ULN_CTYPE_BINARY, {ULN_MTYPE_NULL}, ULN_MTYPE_BINARY, 0);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR}, kSame, 31);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_NUMBER, ULN_MTYPE_NUMERIC}, ULN_MTYPE_NUMERIC, 34);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_BIT, ULN_MTYPE_VARBIT}, kSame, 35);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_SMALLINT}, ULN_MTYPE_SMALLINT, 38);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_INTEGER}, ULN_MTYPE_INTEGER, 39);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_BIGINT}, ULN_MTYPE_BIGINT, 40);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_REAL, ULN_MTYPE_FLOAT}, ULN_MTYPE_REAL, 42);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_DOUBLE}, ULN_MTYPE_DOUBLE, 41);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_BINARY, ULN_MTYPE_GEOMETRY}, ULN_MTYPE_BINARY, 33);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_NIBBLE}, ULN_MTYPE_NIBBLE, 36);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_BYTE, ULN_MTYPE_VARBYTE}, kSame, 37);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_TIMESTAMP}, ULN_MTYPE_TIMESTAMP, 44);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_DATE, ULN_MTYPE_TIME}, ULN_MTYPE_TIMESTAMP, 45);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_BLOB}, ULN_MTYPE_BLOB, 0);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_CLOB}, ULN_MTYPE_CLOB, 0);
    set(ULN_CTYPE_BINARY, {ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR}, kSame, 32);

    set(ULN_CTYPE_DATE, {ULN_MTYPE_NULL}, ULN_MTYPE_TIMESTAMP, 0);
    set(ULN_CTYPE_DATE,
        {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR, ULN_MTYPE_TIMESTAMP, ULN_MTYPE_DATE, ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR},
        ULN_MTYPE_TIMESTAMP, 46);
    set(ULN_CTYPE_TIME, {ULN_MTYPE_NULL}, ULN_MTYPE_TIMESTAMP, 0);
    set(ULN_CTYPE_TIME,
        {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR, ULN_MTYPE_TIMESTAMP, ULN_MTYPE_TIME, ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR},
        ULN_MTYPE_TIMESTAMP, 47);
    set(ULN_CTYPE_TIMESTAMP, {ULN_MTYPE_NULL}, ULN_MTYPE_TIMESTAMP, 0);
    set(ULN_CTYPE_TIMESTAMP,
        {ULN_MTYPE_CHAR, ULN_MTYPE_VARCHAR, ULN_MTYPE_TIMESTAMP, ULN_MTYPE_NCHAR, ULN_MTYPE_NVARCHAR},
        ULN_MTYPE_TIMESTAMP, 50);
    set(ULN_CTYPE_TIMESTAMP, {ULN_MTYPE_DATE}, ULN_MTYPE_TIMESTAMP, 48);
    set(ULN_CTYPE_TIMESTAMP, {ULN_MTYPE_TIME}, ULN_MTYPE_TIMESTAMP, 49);
    set(ULN_CTYPE_INTERVAL, {ULN_MTYPE_NULL}, ULN_MTYPE_INTERVAL, 0);
    set(ULN_CTYPE_BLOB_LOCATOR, {ULN_MTYPE_NULL}, ULN_MTYPE_BLOB, 0);
    set(ULN_CTYPE_BLOB_LOCATOR, {ULN_MTYPE_BLOB, ULN_MTYPE_BLOB_LOCATOR}, ULN_MTYPE_BLOB_LOCATOR, 28);
    set(ULN_CTYPE_CLOB_LOCATOR, {ULN_MTYPE_NULL}, ULN_MTYPE_CLOB, 0);
    set(ULN_CTYPE_CLOB_LOCATOR, {ULN_MTYPE_CLOB, ULN_MTYPE_CLOB_LOCATOR}, ULN_MTYPE_CLOB_LOCATOR, 28);
    set(ULN_CTYPE_FILE, {ULN_MTYPE_NULL, ULN_MTYPE_BLOB}, ULN_MTYPE_BLOB, 0);
    set(ULN_CTYPE_FILE, {ULN_MTYPE_CLOB}, ULN_MTYPE_CLOB, 0);
  }
};

// This is the only instance of the table, and every lookup goes through ulnBindInfoMap.
constexpr sMapTable kMap;

// Together with sIsLob this decides the large-object case: a BLOB or CLOB column bound through a
// non-locator C-type has its values sent in the large-object phase.
bool sIsLocator(acp_uint32_t aCType) {
  return aCType == ULN_CTYPE_BLOB_LOCATOR || aCType == ULN_CTYPE_CLOB_LOCATOR;
}
bool sIsLob(acp_uint32_t aMType) { return aMType == ULN_MTYPE_BLOB || aMType == ULN_MTYPE_CLOB; }

// Takes the module's maxPrecision(1) as the bytes per character. A missing module counts as 1,
// which keeps the divisions in ulnBindConvSize from dividing by zero on a null module.
acp_uint32_t sBytesPerChar(const mtlModule* aModule) { return aModule != nullptr ? aModule->maxPrecision(1) : 1; }

// This only makes sense when the context's handle is a statement; every caller in this file runs
// under a ULN_OBJ_TYPE_STMT context.
ulnStmt* sStmtOf(ulnFnContext* aFnContext) { return reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj); }

// ODBC direction -> stored direction (1 in, 2 out, 3 in-out).
acp_uint32_t sStoredDirection(acp_sint16_t aInputOutputType) {
  // For example, SQL_PARAM_OUTPUT gives 2 and SQL_PARAM_INPUT_OUTPUT gives 3. SQL_PARAM_INPUT and
  // any other value give 1, so callers must validate the ODBC value first, as sBindParameterCore
  // does.
  return aInputOutputType == SQL_PARAM_OUTPUT ? 2u : aInputOutputType == SQL_PARAM_INPUT_OUTPUT ? 3u : 1u;
}

}  // namespace

const acp_uint8_t gUlnParamTypeMap[4] = {99, 1, 4, 2};

// Bounds-checks both indexes before reading the table. An out-of-range type, such as the
// ULN_CTYPE_MAX that ulnTypeMap_SQLC_CTYPE returns for an unknown C type, yields a rejecting cell
// instead of reading past the array.
ulnBindInfoMapCell ulnBindInfoMap(acp_uint32_t aCTYPE, acp_uint32_t aMTYPE) {
  if (aCTYPE >= ULN_CTYPE_MAX || aMTYPE >= ULN_MTYPE_MAX) {
    return {ULN_MTYPE_MAX, 0};
  }
  return kMap.mCell[aCTYPE][aMTYPE];
}

// Returns ULN_MTYPE_MAX when the pair cannot be bound; ulnBindParamBody uses this value as its
// compatibility test.
acp_uint32_t ulnBindInfoGetMTYPEtoSet(acp_uint32_t aCTYPE, acp_uint32_t aMTYPE) {
  return ulnBindInfoMap(aCTYPE, aMTYPE).mMTYPE;
}

// Scales a byte count from the IPD octet length by the ratio of character widths between the two
// sides; the result feeds the row-size estimate in ulnBindAdjustStmtInfo. The count is multiplied
// before it is divided, so integer truncation happens only once. For example, 5 * 3 / 2 gives 7.
acp_uint32_t ulnBindConvSize(ulnDbc* aDbc, acp_uint32_t aCTYPE, acp_uint32_t aMTYPE, acp_uint32_t aCount) {
  const bool sNational = aMTYPE == ULN_MTYPE_NCHAR || aMTYPE == ULN_MTYPE_NVARCHAR;
  // These are the column types that a CHAR buffer can receive as text. Large objects, locators,
  // BIT, NULL and GEOMETRY are excluded and keep their byte count.
  const bool sCharacterCell =
      aMTYPE < ULN_MTYPE_MAX && aMTYPE != ULN_MTYPE_NULL && aMTYPE != ULN_MTYPE_BIT && aMTYPE != ULN_MTYPE_BLOB &&
      aMTYPE != ULN_MTYPE_CLOB && aMTYPE != ULN_MTYPE_BLOB_LOCATOR && aMTYPE != ULN_MTYPE_CLOB_LOCATOR &&
      aMTYPE != ULN_MTYPE_GEOMETRY;
  const bool sDefaultText = aMTYPE == ULN_MTYPE_CHAR || aMTYPE == ULN_MTYPE_VARCHAR ||
                            aMTYPE == ULN_MTYPE_NUMBER || aMTYPE == ULN_MTYPE_NUMERIC;
  bool sDb = false;
  bool sNat = false;
  // Only DEFAULT, CHAR and WCHAR buffers are rescaled; every other C type falls through and
  // returns aCount unchanged.
  if (aCTYPE == ULN_CTYPE_DEFAULT) {
    sDb = sDefaultText;
    sNat = sNational;
  } else if (aCTYPE == ULN_CTYPE_CHAR) {
    sNat = sNational;
    sDb = sCharacterCell && !sNational;
  } else if (aCTYPE == ULN_CTYPE_WCHAR) {
    sNat = sCharacterCell;
  }
  // Database-charset case. For example, a count of 10 with a server module of 3 bytes per
  // character and a client module of 1 returns 30. Without a server module the count is returned
  // as it stands.
  if (sDb) {
    if (aDbc == nullptr || aDbc->mCharsetLangModule == nullptr) {
      return aCount;
    }
    return aCount * sBytesPerChar(aDbc->mCharsetLangModule) / sBytesPerChar(aDbc->mClientCharsetLangModule);
  }
  // National case. The divisor is the wide-character width, taken as 2 when no module is set. For
  // example, 20 * 3 / 2 gives 30.
  if (sNat) {
    const acp_uint32_t sNationalBytes = aDbc != nullptr ? sBytesPerChar(aDbc->mNcharCharsetLangModule) : 1;
    const acp_uint32_t sWideBytes = aDbc != nullptr && aDbc->mWcharCharsetLangModule != nullptr
                                        ? sBytesPerChar(aDbc->mWcharCharsetLangModule)
                                        : 2;
    return aCount * sNationalBytes / sWideBytes;
  }
  return aCount;
}

// Gives the caller a freshly initialized record at aNumber, whether the record already existed or
// not. An existing record is first removed from the descriptor, so the caller must add it back
// with ulnDescAddDescRec. Returns -1 when removal or creation fails, and leaves *aRec unset in
// that case.
acp_sint32_t ulnBindArrangeNewDescRec(ulnDesc* aDesc, acp_uint16_t aNumber, ulnDescRec** aRec) {
  ulnDescRec* sRec = ulnDescGetDescRec(aDesc, aNumber);
  if (sRec != nullptr) {
    // mBindInfo survives the reinitialization. This lets ulnBindInfoBuild4Param compare the new
    // bind info with the last one and report no change when a rebind sends the same types.
    const ulnBindInfo sKept = sRec->mBindInfo;
    if (ulnDescRemoveDescRec(aDesc, sRec) != 0) {
      return -1;
    }
    (void)ulnDescRecInitialize(aDesc, sRec, aNumber);
    sRec->mBindInfo = sKept;
  } else {
    if (ulnDescRecCreate(aDesc, &sRec) != 0) {
      return -1;
    }
    (void)ulnDescRecInitialize(aDesc, sRec, aNumber);
  }
  *aRec = sRec;
  return 0;
}

// Fills an ARD record for a column binding and adds it to its parent descriptor. The record must
// come from ulnBindArrangeNewDescRec, which has detached it. On an add failure the function
// returns the result of ulnError.
acp_sint32_t ulnBindColBody(ulnFnContext* aFnContext, ulnDescRec* aDescRec, acp_sint16_t aTargetType,
                            void* aTargetValue, acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd) {
  (void)aFnContext;
  ulnMetaInitialize(&aDescRec->mMeta);
  ulnMetaBuild4ArdApd(&aDescRec->mMeta, ulnTypeMap_SQLC_CTYPE(aTargetType), aTargetType, aBufferLength);
  // Precision and scale are both set to -32768 after the build, which overrides whatever
  // ulnMetaBuild4ArdApd wrote into them.
  aDescRec->mMeta.mPrecision = -32768;
  aDescRec->mMeta.mScale = -32768;
  aDescRec->mParamInOut = 4;
  aDescRec->mDataPtr = aTargetValue;
  aDescRec->mIndicatorPtr = aStrLenOrInd;
  // The indicator and the octet length share one pointer, so ulnBindGetUserIndLenValue takes its
  // same-pointer branch for column bindings.
  aDescRec->mOctetLengthPtr = aStrLenOrInd;
  return ulnDescAddDescRec(aDescRec->mParentDesc, aDescRec) == 0
             ? 0
             : ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnBindColBody");
}

namespace {

// Runs the checks in order: bookmark-only column 0, a known C type, and a positive length for CHAR
// and BINARY buffers. Only then does it touch the ARD, so a rejected call leaves the existing
// binding in place.
acp_sint32_t sBindColCore(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint16_t aColumn, acp_sint16_t aTargetType,
                          void* aTargetValue, acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd) {
  if (aColumn == 0 && aTargetType != SQL_C_BOOKMARK && aTargetType != SQL_C_VARBOOKMARK) {
    return ulnError(aFnContext, ulnErrorCode_ColumnZeroNotBookmark);
  }
  if (ulnTypeMap_SQLC_CTYPE(aTargetType) == ULN_CTYPE_MAX) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAppBufferType, static_cast<acp_sint32_t>(aTargetType));
  }
  if ((aTargetType == SQL_C_CHAR || aTargetType == SQL_C_BINARY) && aBufferLength <= 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, aBufferLength);
  }
  ulnDescRec* sRec = nullptr;
  if (ulnBindArrangeNewDescRec(ulnStmtGetArd(aStmt), aColumn, &sRec) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnBindCol");
  }
  return ulnBindColBody(aFnContext, sRec, aTargetType, aTargetValue, aBufferLength, aStrLenOrInd);
}

// Runs one column binding inside its own enter and exit pair on aStmt. *aFailed reports failure
// separately from the SQLRETURN, so the sub-statement loop can stop. When ulnEnter fails, the
// function returns at once without calling ulnExit.
SQLRETURN sBindColOne(ulnStmt* aStmt, acp_uint16_t aColumn, acp_sint16_t aTargetType, void* aTargetValue,
                      acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd, bool* aFailed) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_BINDCOL, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    *aFailed = true;
    return sFnContext.mSqlReturn;
  }
  const acp_sint32_t sResult =
      sBindColCore(&sFnContext, aStmt, aColumn, aTargetType, aTargetValue, aBufferLength, aStrLenOrInd);
  // The trace is written before ulnExit and records the failure suffix whenever the core returned
  // a nonzero result.
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0,
                sResult == 0 ? "%-18s| [%2u ctype: %3d buf: %p len: %3d]"
                             : "%-18s| [%2u ctype: %3d buf: %p len: %3d] fail",
                "ulnBindCol", aColumn, aTargetType, aTargetValue, aBufferLength);
  (void)ulnExit(&sFnContext);
  *aFailed = sResult != 0;
  return sFnContext.mSqlReturn;
}

}  // namespace

// The handle is checked before any context is built, because ulnInitializeFnContext needs a valid
// statement object.
SQLRETURN ulnBindCol(ulnStmt* aStmt, acp_uint16_t aColumnNumber, acp_sint16_t aTargetType, void* aTargetValue,
                     acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  bool sFailed = false;
  if (aStmt->mIsSubStmtMode == 0) {
    return sBindColOne(aStmt, aColumnNumber, aTargetType, aTargetValue, aBufferLength, aStrLenOrInd, &sFailed);
  }
  // Every SELECT of a multi-statement text takes the binding.
  SQLRETURN sRc = SQL_SUCCESS;
  ulnStmt* sSub = aStmt;
  // Walks the circular ring of sub-statements, starting and ending at aStmt. Sub-statements with
  // no result set are skipped. If none has a result set, SQL_SUCCESS is returned without any
  // binding.
  do {
    if (sSub->mResultSetCount != 0) {
      // sRc keeps only the last call's return value. A warning from an earlier sub-statement is
      // replaced by a later success.
      sRc = sBindColOne(sSub, aColumnNumber, aTargetType, aTargetValue, aBufferLength, aStrLenOrInd, &sFailed);
      if (sFailed) {
        aStmt->mCurrentSubStmt = sSub;  // where GetDiag finds the failure
        // Sub-statements bound before the failure keep their new bindings, and those after it are
        // never visited.
        break;
      }
    }
    sSub = ulnStmtGetNextSubStmt(sSub);
  } while (sSub != aStmt);
  return sRc;
}

// Builds the application side of one parameter. The record is arranged, filled and re-added to the
// APD and then handed back through *aDescRecApd. Any failure is reported as a memory allocation
// error.
acp_sint32_t ulnBindParamApdPart(ulnFnContext* aFnContext, ulnDescRec** aDescRecApd, acp_uint16_t aParamNumber,
                                 acp_sint16_t aValueType, acp_uint32_t aDirection, void* aParameterValue,
                                 acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  ulnDesc* sApd = ulnStmtGetApd(sStmt);
  ulnDescRec* sRec = nullptr;
  if (ulnBindArrangeNewDescRec(sApd, aParamNumber, &sRec) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "BindParamApdPart");
  }
  ulnMetaInitialize(&sRec->mMeta);
  ulnMetaBuild4ArdApd(&sRec->mMeta, ulnTypeMap_SQLC_CTYPE(aValueType), aValueType, aBufferLength);
  // aDirection is already the stored value from sStoredDirection, not the ODBC constant.
  sRec->mParamInOut = aDirection;
  sRec->mDataPtr = aParameterValue;
  sRec->mIndicatorPtr = aStrLenOrInd;
  sRec->mOctetLengthPtr = aStrLenOrInd;
  if (ulnDescAddDescRec(sApd, sRec) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "BindParamApdPart");
  }
  *aDescRecApd = sRec;
  return 0;
}

// Validates the SQL type, the C type and their pair before it changes any descriptor. After that,
// each target position gets its IPD record and then its APD record. A failure partway through a
// named parameter's positions leaves the earlier positions bound.
acp_sint32_t ulnBindParamBody(ulnFnContext* aFnContext, acp_uint16_t aParamNumber, const acp_char_t* aParamName,
                              acp_sint16_t aInputOutputType, acp_sint16_t aValueType, acp_sint16_t aParameterType,
                              acp_uint32_t aColumnSize, acp_sint16_t aDecimalDigits, void* aParameterValue,
                              acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  const acp_uint32_t sMTYPE = ulnTypeMap_SQL_MTYPE(aParameterType);
  if (sMTYPE == ULN_MTYPE_MAX) {
    return ulnError(aFnContext, ulnErrorCode_InvalidSqlType, static_cast<acp_sint32_t>(aParameterType));
  }
  const acp_uint32_t sCTYPE = ulnTypeMap_SQLC_CTYPE(aValueType);
  if (sCTYPE == ULN_CTYPE_MAX) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAppBufferType, static_cast<acp_sint32_t>(aValueType));
  }
  // DATE and TIME buffers never meet the other kind, although the map has
  // the cells.
  if (ulnBindInfoGetMTYPEtoSet(sCTYPE, sMTYPE) == ULN_MTYPE_MAX ||
      (sCTYPE == ULN_CTYPE_DATE && aParameterType == SQL_TYPE_TIME) ||
      (sCTYPE == ULN_CTYPE_TIME && aParameterType == SQL_TYPE_DATE)) {
    return ulnError(aFnContext, ulnErrorCode_RestrictedDataTypeCTypeSqlType, static_cast<acp_sint32_t>(aValueType),
                    static_cast<acp_sint32_t>(aParameterType));
  }
  const acp_uint32_t sDirection = sStoredDirection(aInputOutputType);

  // By default there is one position, the given number. sOne lives on the stack, so sPositions
  // must not outlive this call.
  acp_uint16_t sOne = aParamNumber;
  acp_uint16_t* sPositions = &sOne;
  acp_uint16_t sCount = 1;
  // A named parameter can appear at several positions, and each one gets the same binding. When
  // the name lookup fails, the code silently falls back to aParamNumber.
  if (aParamName != nullptr) {
    acp_uint16_t* sFound = nullptr;
    acp_uint16_t sFoundCount = 0;
    if (ulnAnalyzeStmtGetPosArr(static_cast<ulnAnalyzeStmt*>(sStmt->mAnalyzeStmt), aParamName, &sFound,
                                &sFoundCount) == 0) {
      sPositions = sFound;
      sCount = sFoundCount;
    }
  }
  ulnDesc* sIpd = ulnStmtGetIpd(sStmt);
  for (acp_uint16_t i = 0; i < sCount; i++) {
    const acp_uint16_t sNumber = sPositions[i];
    ulnDescRec* sIpdRec = nullptr;
    if (ulnBindArrangeNewDescRec(sIpd, sNumber, &sIpdRec) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "BindParamIpdPart");
    }
    ulnMetaInitialize(&sIpdRec->mMeta);
    // The IPD record is built from the SQL type and the column size and added back before
    // ulnMetaAdjustIpdByMeta runs on it.
    ulnMetaBuild4IpdByMeta(&sIpdRec->mMeta, sMTYPE, aParameterType, aColumnSize, aDecimalDigits);
    sIpdRec->mParamInOut = sDirection;
    if (ulnDescAddDescRec(sIpd, sIpdRec) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "BindParamIpdPart");
    }
    ulnMetaAdjustIpdByMeta(sStmt->mParentDbc, &sIpdRec->mMeta, aColumnSize, sMTYPE);
    ulnDescRec* sApdRec = nullptr;
    // A nonzero result here has already been reported through ulnError, so the function returns -1
    // without adding a second error.
    if (ulnBindParamApdPart(aFnContext, &sApdRec, sNumber, aValueType, sDirection, aParameterValue, aBufferLength,
                            aStrLenOrInd) != 0) {
      return -1;
    }
    (void)ulnBindAdjustStmtInfo(sStmt);
  }
  return 0;
}

namespace {

// Checks the arguments in the ODBC order, and then delegates to ulnBindParamBody.
acp_sint32_t sBindParameterCore(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint16_t aParamNumber,
                                const acp_char_t* aParamName, acp_sint16_t aInputOutputType, acp_sint16_t aValueType,
                                acp_sint16_t aParameterType, acp_uint32_t aColumnSize, acp_sint16_t aDecimalDigits,
                                void* aParameterValue, acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd) {
  // Under deferred prepare, the parameter count grows to the highest number bound so far, and it
  // grows even if a later check rejects this call.
  if (aStmt->mDeferredPrepareStateFunc != nullptr && aParamNumber > aStmt->mParamCount) {
    aStmt->mParamCount = aParamNumber;
  }
  if (aParamNumber == 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, 0);
  }
  if (aInputOutputType != SQL_PARAM_INPUT && aInputOutputType != SQL_PARAM_INPUT_OUTPUT &&
      aInputOutputType != SQL_PARAM_OUTPUT) {
    return ulnError(aFnContext, ulnErrorCode_InvalidParameterType, static_cast<acp_sint32_t>(aInputOutputType));
  }
  if (aBufferLength < 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, aBufferLength);
  }
  // A non-output parameter needs a value buffer unless its indicator says SQL_NULL_DATA or
  // SQL_DATA_AT_EXEC. With a null indicator pointer the call always fails.
  if (aParameterValue == nullptr && aInputOutputType != SQL_PARAM_OUTPUT &&
      (aStrLenOrInd == nullptr || (*aStrLenOrInd != SQL_NULL_DATA && *aStrLenOrInd != SQL_DATA_AT_EXEC))) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  // An output parameter may have no buffer, except a CHAR or BINARY one that declares a positive
  // length.
  if (aParameterValue == nullptr && aInputOutputType == SQL_PARAM_OUTPUT && aBufferLength > 0 &&
      (aValueType == SQL_C_CHAR || aValueType == SQL_C_BINARY)) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  return ulnBindParamBody(aFnContext, aParamNumber, aParamName, aInputOutputType, aValueType, aParameterType,
                          aColumnSize, aDecimalDigits, aParameterValue, aBufferLength, aStrLenOrInd);
}

}  // namespace

// In sub-statement mode the statement and the parameter number are remapped to the sub-statement
// that owns that position, and the function context is built on that sub-statement.
SQLRETURN ulnBindParameter(ulnStmt* aStmt, acp_uint16_t aParamNumber, const acp_char_t* aParamName,
                           acp_sint16_t aInputOutputType, acp_sint16_t aValueType, acp_sint16_t aParameterType,
                           acp_uint32_t aColumnSize, acp_sint16_t aDecimalDigits, void* aParameterValue,
                           acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd) {
  ulnStmt* sStmt = aStmt;
  acp_uint16_t sNumber = aParamNumber;
  if (ulnObjectIsHandleOf(sStmt, ULN_OBJ_TYPE_STMT) == ACP_TRUE && sStmt->mIsSubStmtMode != 0) {
    ulnStmtAdjustParamNumber(&sStmt, &sNumber);
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_BINDPARAMETER, ulnObjectOf(sStmt),
                         ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  const acp_sint32_t sResult =
      sBindParameterCore(&sFnContext, sStmt, sNumber, aParamName, aInputOutputType, aValueType, aParameterType,
                         aColumnSize, aDecimalDigits, aParameterValue, aBufferLength, aStrLenOrInd);
  // The trace logs the caller's original aParamNumber, not the remapped sNumber.
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0,
                sResult == 0 ? "%-18s| [%2u io: %d ctype: %3d stype: %2d size: %3u buf: %p  len: %3d]"
                             : "%-18s| [%2u io: %d ctype: %3d stype: %2d size: %3u buf: %p  len: %3d] fail",
                "ulnBindParameter", aParamNumber, aInputOutputType, aValueType, aParameterType, aColumnSize,
                aParameterValue, aBufferLength);
  // The failing sub-statement is recorded on the parent before ulnExit, so that diagnostics
  // requested on the parent handle can be found.
  if (sResult != 0 && sStmt != aStmt) {
    aStmt->mCurrentSubStmt = sStmt;  // where GetDiag finds the failure
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// Returns the larger of the declared parameter count and the highest bound APD index. For example,
// 3 declared parameters with the highest binding at 5 gives 5.
acp_uint16_t ulnBindCalcNumberOfParamsToSend(ulnStmt* aStmt) {
  const acp_uint16_t sApdCount = ulnDescGetHighestBoundIndex(ulnStmtGetApd(aStmt));
  return aStmt->mParamCount > sApdCount ? aStmt->mParamCount : sApdCount;
}

// Summarizes the bound parameters for the statement: an estimate of the row size and the direction
// masks. It also raises mBuildBindInfo, which ulnParamProcess_INFOs clears after it rebuilds.
// Unbound gaps in the APD are skipped here; execution reports them.
acp_sint32_t ulnBindAdjustStmtInfo(ulnStmt* aStmt) {
  ulnDesc* sApd = ulnStmtGetApd(aStmt);
  ulnDesc* sIpd = ulnStmtGetIpd(aStmt);
  acp_uint32_t sSize = 0;
  acp_uint32_t sMask = 0;
  acp_uint32_t sMaskWithoutLob = 0;
  const acp_uint16_t sCount = ulnBindCalcNumberOfParamsToSend(aStmt);
  // Counters of parameters and columns are wider than their 16-bit counts:
  // a 16-bit one never passes a count of 65535 and the loop would not end.
  for (acp_uint32_t i = 1; i <= sCount; i++) {
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    if (sApdRec == nullptr) {
      continue;
    }
    ulnDescRec* sDescRecIpd = ulnDescGetDescRec(sIpd, i);
    if (sDescRecIpd == nullptr) {
      // An APD record the application made through the descriptor
      // interface without its IPD side: nothing to estimate yet (the
      // execution reports the missing record).
      continue;
    }
    const acp_uint32_t sOctet =
        sDescRecIpd->mMeta.mOctetLength > 0 ? static_cast<acp_uint32_t>(sDescRecIpd->mMeta.mOctetLength) : 0;
    // Each parameter adds its converted octet length plus 8. For example, a CHAR buffer on a
    // VARCHAR(10) column with equal charsets adds 18.
    sSize += ulnBindConvSize(aStmt->mParentDbc, sApdRec->mMeta.mCTYPE, sDescRecIpd->mMeta.mMTYPE, sOctet) + 8;
    // A large object bound without a locator contributes only 2 to the full mask and nothing to
    // the mask without large objects. Other parameters OR their stored direction into both masks.
    // For example, one input (1) and one output (2) give 3.
    if (sIsLob(sDescRecIpd->mMeta.mMTYPE) && !sIsLocator(sApdRec->mMeta.mCTYPE)) {
      sMask |= 2;
    } else {
      sMask |= sDescRecIpd->mParamInOut;
      sMaskWithoutLob |= sDescRecIpd->mParamInOut;
    }
  }
  aStmt->mParamRowSizeEstimate = sSize;
  aStmt->mInOutTypeMask = sMask;
  aStmt->mInOutTypeWithoutLobMask = sMaskWithoutLob;
  aStmt->mBuildBindInfo = 1;
  return 0;
}

// Builds the bind info that is sent for one parameter from the APD and IPD metadata. It returns -1
// for a pair the map rejects, and leaves *aBindInfo and *aChanged untouched in that case.
acp_sint32_t ulnBindInfoBuild4Param(const ulnMeta* aApdMeta, const ulnMeta* aIpdMeta, acp_uint32_t aDirection,
                                    ulnBindInfo* aBindInfo, acp_bool_t* aChanged) {
  const ulnBindInfoMapCell sCell = ulnBindInfoMap(aApdMeta->mCTYPE, aIpdMeta->mMTYPE);
  if (sCell.mMTYPE == ULN_MTYPE_MAX) {
    return -1;
  }
  // A nonzero builder index must lie within the builder array, and every cell that passes the
  // check above has one.
  ULN_ASSERT(sCell.mBuilderIndex < ULN_BIND_PARAMDATA_IN_FUNC_MAX);
  ulnBindInfo sNew = *aBindInfo;
  sNew.mType = sCell.mMTYPE;
  sNew.mPrecision = ulnTypeGetColumnSizeOfType(sCell.mMTYPE, aIpdMeta);
  sNew.mScale = ulnTypeGetDecimalDigitsOfType(sCell.mMTYPE, aIpdMeta);
  sNew.mLanguage = aApdMeta->mLanguage;
  // A large object not bound through a locator is always sent as direction 2, whatever the
  // application declared.
  sNew.mInOutType = sIsLob(aIpdMeta->mMTYPE) && !sIsLocator(aApdMeta->mCTYPE) ? 2 : aDirection;
  sNew.mArguments = ulnTypeGetArgumentCount(sCell.mMTYPE);
  sNew.mParamDataInBuildAnyFunc = gUlnParamDataInBuildAnyFuncArray[sCell.mBuilderIndex];
  *aChanged = (sNew.mType != aBindInfo->mType || sNew.mPrecision != aBindInfo->mPrecision ||
               sNew.mScale != aBindInfo->mScale || sNew.mLanguage != aBindInfo->mLanguage ||
               sNew.mInOutType != aBindInfo->mInOutType || sNew.mArguments != aBindInfo->mArguments)
                  ? ACP_TRUE
                  : ACP_FALSE;
  *aBindInfo = sNew;
  return 0;
}

acp_uint8_t ulnBindInfoCmParamInOutType(const ulnBindInfo* aBindInfo) {
  // Direction 0 or anything above 3 must never reach here; ulnBindInfoBuild4Param only stores
  // sStoredDirection values or 2.
  ULN_ASSERT(aBindInfo->mInOutType >= 1 && aBindInfo->mInOutType <= 3);
  return gUlnParamTypeMap[aBindInfo->mInOutType];
}

// Resolves the application's length or indicator value. When both pointers are the same, as with
// ulnBindCol and ulnBindParameter, that one value is returned. When they differ, a SQL_NULL_DATA
// indicator wins over the length. A missing pointer yields SQL_NTS.
acp_sint32_t ulnBindGetUserIndLenValue(const acp_sint32_t* aIndicatorPtr, const acp_sint32_t* aOctetLengthPtr) {
  if (aIndicatorPtr == aOctetLengthPtr) {
    return aIndicatorPtr != nullptr ? *aIndicatorPtr : SQL_NTS;
  }
  if (aIndicatorPtr != nullptr && *aIndicatorPtr == SQL_NULL_DATA) {
    return SQL_NULL_DATA;
  }
  return aOctetLengthPtr != nullptr ? *aOctetLengthPtr : SQL_NTS;
}

// First pass: every parameter up to the send count must be bound on both sides. Its bind info is
// rebuilt, and its maximum size is summed. A chunk sized for the whole parameter set is then
// reserved. Only if some bind info changed does the second pass prepare output buffers and send
// the parameter info list.
acp_sint32_t ulnParamProcess_INFOs(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aRowNumber) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  ulnDesc* sApd = ulnStmtGetApd(sStmt);
  ulnDesc* sIpd = ulnStmtGetIpd(sStmt);
  // Row numbers in diagnostics are 1-based, so row 0 is reported as 1.
  const acp_sint32_t sRow = static_cast<acp_sint32_t>(aRowNumber + 1);
  const acp_uint16_t sCount = ulnBindCalcNumberOfParamsToSend(sStmt);
  bool sChangedAny = false;
  acp_uint32_t sRowSize = 0;
  for (acp_uint32_t i = 1; i <= sCount; i++) {
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    if (sApdRec == nullptr) {
      return ulnErrorExtended(aFnContext, sRow, i, ulnErrorCode_SomeParamsNotBound);
    }
    ulnDescRec* sIpdRec = ulnDescGetDescRec(sIpd, i);
    if (sIpdRec == nullptr) {
      return ulnErrorExtended(aFnContext, sRow, i, ulnErrorCode_MemoryManagementError, "BindDataWriteRow");
    }
    acp_bool_t sChanged = ACP_FALSE;
    if (ulnBindInfoBuild4Param(&sApdRec->mMeta, &sIpdRec->mMeta, sIpdRec->mParamInOut, &sApdRec->mBindInfo,
                               &sChanged) != 0) {
      return ulnErrorExtended(aFnContext, sRow, i, ulnErrorCode_BindInfoMissingCase,
                              "ulnBindDataProcessDataAtExecParam", static_cast<acp_sint32_t>(sApdRec->mMeta.mCTYPE),
                              static_cast<acp_sint32_t>(sIpdRec->mMeta.mMTYPE));
    }
    sChangedAny = sChangedAny || sChanged == ACP_TRUE;
    sRowSize += ulnTypeGetMaxMtSize(sStmt->mParentDbc, &sIpdRec->mMeta);
  }
  acp_uint8_t* sChunk = nullptr;
  // A parameter set size of 0 is treated as 1. For example, 10 rows of 40 bytes reserve a 400-byte
  // chunk.
  const acp_uint32_t sSetSize = ulnStmtGetAttrParamsetSize(sStmt) > 0 ? ulnStmtGetAttrParamsetSize(sStmt) : 1;
  if (sRowSize > 0 && ulnStmtAllocChunk(sStmt, sSetSize * sRowSize, &sChunk) != 0) {
    return ulnErrorExtended(aFnContext, sRow, 0, ulnErrorCode_MemoryAllocError, "ulnCallbackFetchResult");
  }
  // The chunk is reserved even when nothing changed. In that case the flag is cleared and no
  // request is written.
  if (!sChangedAny) {
    sStmt->mBuildBindInfo = 0;
    return 0;
  }
  // No null checks are needed here, because the first loop already returned on any missing record.
  for (acp_uint32_t i = 1; i <= sCount; i++) {
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    ulnDescRec* sIpdRec = ulnDescGetDescRec(sIpd, i);
    const ulnBindInfo* sInfo = &sApdRec->mBindInfo;
    if (sIsLob(sIpdRec->mMeta.mMTYPE) && !sIsLocator(sApdRec->mMeta.mCTYPE)) {
      // Their values travel in the large-object phase of the execution.
      sStmt->mHasLobParams = 1;
    } else if (sInfo->mInOutType == 2 || sInfo->mInOutType == 3) {
      // An output buffer holds the fixed size plus 1, or the precision plus 1 for variable types.
      // For example, VARCHAR(20) needs 21 bytes.
      const acp_uint32_t sSize = ulnTypeIsFixedMType(sInfo->mType) == 1 ? ulnTypeGetSizeOfFixedType(sInfo->mType) + 1
                                                                          : static_cast<acp_uint32_t>(sInfo->mPrecision) + 1;
      // A buffer is only replaced when it is too small, so a smaller rebind reuses the existing
      // allocation.
      if (sIpdRec->mOutParamBufferSize < sSize) {
        void* sBuffer = nullptr;
        uluMemory* sMemory = sIpd->mObj.mMemory;
        if (sMemory->mOp->mMalloc(sMemory, &sBuffer, sSize) != 0) {
          return ulnErrorExtended(aFnContext, sRow, i, ulnErrorCode_MemoryAllocError,
                                  "ulnCallbackFetchResult : output column buffer prep fail");
        }
        sIpdRec->mOutParamBuffer = static_cast<acp_uint8_t*>(sBuffer);
        sIpdRec->mOutParamBufferSize = sSize;
      }
    }
  }
  // On a write failure mBuildBindInfo stays set, so the next execution rebuilds and sends again.
  if (ulnWriteParamInfoSetListREQ(aFnContext, aPtContext, sCount) != 0) {
    return -1;
  }
  sStmt->mBuildBindInfo = 0;
  return 0;
}
