/*
 * Converts binary fields to and from upper-case hex text, and turns the layer's codes into
 * printable names and into ODBC host and SQL types. Each printer searches a constant table in the
 * anonymous namespace with a linear scan. The public functions differ mainly in what they do on a
 * miss: an empty text, a fixed fallback text or the SQL_CHAR code, usually with one MAJ log line.
 * Column types use the single table kColTypes, so a type's name, host type and SQL type stay in
 * step. The only state is these read-only tables.
 */
#include "XdiUtil.h"

#include <cstdio>
#include <cstring>

namespace {

// Source name given to every log line written by this file.
const char kSrc[] = "XdiUtil";

// Holds one digit for each 4-bit value 0..15, so indexing by a half-byte stays inside its 16
// characters; for example, 0xA3 yields 'A' and then '3'.
const char kBin2Str[] = "0123456789ABCDEF";

// Value of one hex digit; any other character counts as 0, so that no text
// can read outside a table.
xuc8 hexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<xuc8>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<xuc8>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<xuc8>(c - 'a' + 10);
  return 0;
}

// One row of a code-to-text table.
struct CodeText {
  int code;
  const char* text;
};

// Takes the row count from the array type, so callers pass no size. The first row whose code
// matches wins, and a null result means no row has the code.
template <size_t N>
const char* lookup(const CodeText (&table)[N], int code) {
  for (const CodeText& row : table)
    if (row.code == code) return row.text;
  return nullptr;
}

// Return codes paired with their enumerator names, printed by STR_XdiRtn.
const CodeText kXdiRtn[] = {
    {xdiRtn_SUCCESS, "xdiRtn_SUCCESS"},
    {xdiRtn_NO_DATA, "xdiRtn_NO_DATA"},
    {xdiRtn_EXIST, "xdiRtn_EXIST"},
    {xdiRtn_INVAILD_HANDLE, "xdiRtn_INVAILD_HANDLE"},
    {xdiRtn_SQL_ERROR, "xdiRtn_SQL_ERROR"},
    {xdiRtn_INVALID_VALUE, "xdiRtn_INVALID_VALUE"},
    {xdiRtn_DISCONNECTED, "xdiRtn_DISCONNECTED"},
    {xdiRtn_NOT_EXIST, "xdiRtn_NOT_EXIST"},
    {xdiRtn_CONN_ERROR, "xdiRtn_CONN_ERROR"},
    {xdiRtn_SHADOW_KEY_NOT_EXIST, "xdiRtn_SHADOW_KEY_NOT_EXIST"},
    {xdiRtn_SHADOW_KEY_MAX_ERROR, "xdiRtn_SHADOW_KEY_MAX_ERROR"},
    {xdiRtn_METADB_ERROR, "xdiRtn_METADB_ERROR"},
    {xdiRtn_SHADOW_PAGE_CREATE_ERROR, "xdiRtn_SHADOW_PAGE_CREATE_ERROR"},
    {xdiRtn_INVALID_COMMAND, "xdiRtn_INVALID_COMMAND"},
    {xdiRtn_INVAILD_HSTMT, "xdiRtn_INVAILD_HSTMT"},
    {xdiRtn_ALLOC_STMT_ERROR, "xdiRtn_ALLOC_STMT_ERROR"},
    {xdiRtn_SQL_PREPARE_ERROR, "xdiRtn_SQL_PREPARE_ERROR"},
    {xdiRtn_SQL_BIND_ERROR, "xdiRtn_SQL_BIND_ERROR"},
    {xdiRtn_SQL_EXECUTE_ERROR, "xdiRtn_SQL_EXECUTE_ERROR"},
};

// Index kinds printed by xdiIdxType2Str.
const CodeText kIdxType[] = {{XDI_IDX_BTREE, "BTREE"}, {XDI_IDX_RTREE, "RTREE"}};

// Shadow and connection commands printed by xdiCmd2Str.
const CodeText kCmd[] = {
    {XDI_CMD_CREATE_SHADOW, "CREATE SHADOW"}, {XDI_CMD_INSERT_SHADOW, "INSERT SHADOW"},
    {XDI_CMD_UPDATE_SHADOW, "UPDATE SHADOW"}, {XDI_CMD_DELETE_SHADOW, "DELETE SHADOW"},
    {XDI_CMD_CONNECT_DB, "CONNECT DB"},       {XDI_CMD_DISCONNECT_DB, "DISCONNECT DB"},
};

// Per column type: its name, its ODBC host type and its SQL type with the
// size that goes with it (0 for the floating types; -1: the column's size).
struct ColTypeRow {
  XdiColType type;
  const char* name;
  SQLSMALLINT cType;
  SQLSMALLINT sqlType;
  xi32 sqlSize;
};

// ODBC codes: SQL_C_CHAR 1, SQL_C_FLOAT 7, SQL_C_DOUBLE 8, SQL_C_SSHORT -15,
// SQL_C_SLONG -16, SQL_C_USHORT -17, SQL_C_ULONG -18, SQL_C_SBIGINT -25,
// SQL_C_STINYINT -26, SQL_C_UBIGINT -27, SQL_C_UTINYINT -28; SQL_CHAR 1,
// SQL_NUMERIC 2, SQL_FLOAT 6, SQL_DOUBLE 8, SQL_VARCHAR 12.
constexpr SQLSMALLINT kSqlChar = 1, kSqlVarchar = 12, kSqlNumeric = 2;
// The 15 column types. NUMERIC sizes are the decimal digits of the widest value of each integer
// width (255 needs 3, 65535 needs 5, 4294967295 needs 10, 18446744073709551615 needs 20). Boolean
// and enum are bound as 32-bit signed values, and -1 marks the text kinds whose size comes from
// the column.
const ColTypeRow kColTypes[] = {
    {XDI_CT_XC8, "xc8", 1, kSqlVarchar, -1},      {XDI_CT_XUC8, "xuc8", 1, kSqlVarchar, -1},
    {XDI_CT_XI8, "xi8", -26, kSqlNumeric, 3},     {XDI_CT_XUI8, "xui8", -28, kSqlNumeric, 3},
    {XDI_CT_XI16, "xi16", -15, kSqlNumeric, 5},   {XDI_CT_XUI16, "xui16", -17, kSqlNumeric, 5},
    {XDI_CT_XI32, "xi32", -16, kSqlNumeric, 10},  {XDI_CT_XUI32, "xui32", -18, kSqlNumeric, 10},
    {XDI_CT_XI64, "xi64", -25, kSqlNumeric, 20},  {XDI_CT_XUI64, "xui64", -27, kSqlNumeric, 20},
    {XDI_CT_XF32, "xf32", 7, 6, 0},               {XDI_CT_XF64, "xf64", 8, 8, 0},
    {XDI_CT_BOOL, "Boolean", -16, kSqlNumeric, 10}, {XDI_CT_ENUM, "enum", -16, kSqlNumeric, 10},
    {XDI_CT_USERDEF, "userdef", 1, kSqlVarchar, -1},
};

// Returns the row for a column type, or null when the table lacks it. The name, host-type and
// SQL-type functions all share it.
const ColTypeRow* colTypeRow(XdiColType t) {
  for (const ColTypeRow& row : kColTypes)
    if (row.type == t) return &row;
  return nullptr;
}

// Names of the host-type codes listed above, used by xdiSqlCtype2Str.
const CodeText kSqlCtype[] = {
    {1, "SQL_C_CHAR"},      {7, "SQL_C_FLOAT"},    {8, "SQL_C_DOUBLE"},    {-15, "SQL_C_SSHORT"},
    {-16, "SQL_C_SLONG"},   {-17, "SQL_C_USHORT"}, {-18, "SQL_C_ULONG"},   {-25, "SQL_C_SBIGINT"},
    {-26, "SQL_C_STINYINT"}, {-27, "SQL_C_UBIGINT"}, {-28, "SQL_C_UTINYINT"},
};

// Names of the SQL type codes, used by xdiSqlType2Str.
const CodeText kSqlType[] = {
    {1, "SQL_CHAR"}, {2, "SQL_NUMERIC"}, {6, "SQL_FLOAT"}, {8, "SQL_DOUBLE"}, {12, "SQL_VARCHAR"},
};

}  // namespace

// Returns "" for a code not in the table, and unlike the other printers writes no log line.
const char* STR_XdiRtn(XdiRtn rtn) {
  const char* t = lookup(kXdiRtn, rtn);
  return t != nullptr ? t : "";
}

// Output index o advances by two for each input byte, and the NUL goes at o. For example, {0x0F,
// 0xA0} gives "0FA0", while a null bin or a zero binSize leaves only the empty string.
void xdiBin2HexStr(xuc8* bin, xui32 binSize, xc8* hexStr) {
  if (hexStr == nullptr) return;
  xui32 o = 0;
  for (xui32 i = 0; bin != nullptr && i < binSize; ++i) {
    hexStr[o++] = kBin2Str[bin[i] >> 4];
    hexStr[o++] = kBin2Str[bin[i] & 0x0F];
  }
  hexStr[o] = '\0';
}

// Takes the count from strlen / 2, so "ABC" gives one byte, 0xAB, and "G1" gives 0x01. With a null
// bin, only the count is reported.
void xdiHexStr2Bin(xc8* hexStr, xuc8* bin, xui32* binSize) {
  if (hexStr == nullptr) return;
  xui32 n = static_cast<xui32>(strlen(hexStr) / 2);
  for (xui32 i = 0; bin != nullptr && i < n; ++i)
    bin[i] = static_cast<xuc8>(hexValue(hexStr[2 * i]) * 16 + hexValue(hexStr[2 * i + 1]));
  if (binSize != nullptr) *binSize = n;
}

// Repeats the single digit: bin 7 with binSize 2 gives "7777", which xdiHexStr2Bin reads back as
// two bytes of 0x77. Bin 20 gives "0000".
void xdiSetBin2HexStr(xui32 bin, xui32 binSize, xc8* hexStr) {
  if (hexStr == nullptr) return;
  const char digit = kBin2Str[bin < 16 ? bin : 0];
  for (xui32 i = 0; i < 2 * binSize; ++i) hexStr[i] = digit;
  hexStr[2 * binSize] = '\0';
}

// Looks the code up in kIdxType.
const char* xdiIdxType2Str(xi32 type) {
  const char* t = lookup(kIdxType, type);
  if (t != nullptr) return t;
  ULOG(L_MAJ, APP, kSrc, "%s> unknown xdi index type(%d)", __func__, type);
  return "";
}

// Looks the code up in kCmd.
const char* xdiCmd2Str(XdiCmd command) {
  const char* t = lookup(kCmd, command);
  if (t != nullptr) return t;
  ULOG(L_MAJ, APP, kSrc, "%s> unknown XdiCmd(%d)", __func__, static_cast<int>(command));
  return "";
}

// Uses the shared column-type row, so the name always agrees with the host and SQL types.
const char* xdiColType2Str(XdiColType colType) {
  const ColTypeRow* row = colTypeRow(colType);
  if (row != nullptr) return row->name;
  ULOG(L_MAJ, APP, kSrc, "%s> unknown xdiColType(%d)", __func__, static_cast<int>(colType));
  return "";
}

// Tests the bits rather than whole values, so 0x03 still prints "primary". A nonzero value with
// neither bit gives "" and a log line.
const char* xdiColKey2Str(xi32 colKey) {
  if (colKey == 0) return "none";
  const bool primary = (colKey & XDI_COL_KEY_PRIMARY) != 0, shadow = (colKey & XDI_COL_KEY_SHADOW) != 0;
  if (primary && shadow) return "primary & shadow";
  if (primary) return "primary";
  if (shadow) return "shadow";
  ULOG(L_MAJ, APP, kSrc, "%s> unknown xdiColKey(%d)", __func__, colKey);
  return "";
}

// snprintf cuts the text to XdiTypeText::SIZE. An unknown code is logged even when str is null.
xc8* xdiSqlCtype2Str(SQLSMALLINT sqlCtype, XdiTypeText* str) {
  const char* t = lookup(kSqlCtype, sqlCtype);
  if (t == nullptr) {
    ULOG(L_MAJ, APP, kSrc, "%s> unknown sqlCtype(%d)", __func__, sqlCtype);
    t = "unknonw";
  }
  if (str == nullptr) return nullptr;
  snprintf(str->mText, XdiTypeText::SIZE, "%s", t);
  return str->mText;
}

// Follows the same rules as xdiSqlCtype2Str, using the SQL type table.
xc8* xdiSqlType2Str(SQLSMALLINT sqlType, XdiTypeText* str) {
  const char* t = lookup(kSqlType, sqlType);
  if (t == nullptr) {
    ULOG(L_MAJ, APP, kSrc, "%s> unknown sqlType(%d)", __func__, sqlType);
    t = "unknown";
  }
  if (str == nullptr) return nullptr;
  snprintf(str->mText, XdiTypeText::SIZE, "%s", t);
  return str->mText;
}

// An unknown type falls back to the character host type.
SQLSMALLINT xdiColType2C(XdiColType colType) {
  const ColTypeRow* row = colTypeRow(colType);
  if (row != nullptr) return row->cType;
  ULOG(L_MAJ, APP, kSrc, "%s> unknown xdiColType2C(%d)", __func__, static_cast<int>(colType));
  return kSqlChar;
}

// Rows with a fixed size ignore colSize. Text rows report colSize and pick CHAR or VARCHAR from
// it: xc8 with colSize 1 gives SQL_CHAR size 1, colSize 40 gives SQL_VARCHAR size 40, and userdef
// with colSize 1 stays SQL_VARCHAR.
SQLSMALLINT xdiColType2Sql(XdiColType colType, xi32 colSize, xi32* sqlSize) {
  const ColTypeRow* row = colTypeRow(colType);
  if (row == nullptr) {
    ULOG(L_MAJ, APP, kSrc, "%s> unknown xdiColType2C(%d)", __func__, static_cast<int>(colType));
    return kSqlChar;
  }
  // A size of 0 counts as fixed, so xf32 and xf64 report size 0 whatever colSize is.
  if (row->sqlSize >= 0) {
    if (sqlSize != nullptr) *sqlSize = row->sqlSize;
    return row->sqlType;
  }
  if (sqlSize != nullptr) *sqlSize = colSize;
  // One character is a CHAR, anything longer a VARCHAR; user-defined blocks
  // are always VARCHAR.
  if (row->type != XDI_CT_USERDEF && colSize <= 1) return kSqlChar;
  return row->sqlType;
}
