// Hex texts of binary fields and the printers and mappings of the layer's
// codes, each a table of cases; unknown values give their fixed fallback and
// one log line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScfgTestUtil.h"
#include "XdiUtil.h"

namespace {

using scfgtest::LogCapture;

// xdiBin2HexStr writes two upper-case digits per byte and ends them with a NUL, and xdiHexStr2Bin
// reads digit pairs back into bytes; the cases trace both directions and the edges of each.
TEST(XdiHex, BytesToDigitsAndBack) {
  xuc8 bin[] = {0x01, 0xAB, 0x00, 0xFF, 0x7E};
  char hex[16];
  // The '#' fill means EXPECT_STREQ only passes if the converter wrote its own terminator right
  // after the digits.
  memset(hex, '#', sizeof(hex));
  xdiBin2HexStr(bin, 2, hex);
  EXPECT_STREQ(hex, "01AB");
  xdiBin2HexStr(bin, 5, hex);
  EXPECT_STREQ(hex, "01AB00FF7E");
  // A length of zero still writes the terminator, so the earlier "01AB00FF7E" becomes "".
  xdiBin2HexStr(bin, 0, hex);
  EXPECT_STREQ(hex, "");

  // Each text with the bytes xdiHexStr2Bin must give; for "G1:@zz" the pairs are "G1", ":@" and
  // "zz", so the first gives 0x01 and the other two give 0x00.
  struct Case {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"01AB", std::string("\x01\xAB", 2)},
      {"01ab00Ff7E", std::string("\x01\xAB\x00\xFF\x7E", 5)},  // lower case digits are digits
      {"01A", std::string("\x01", 1)},                           // odd last digit ignored
      {"G1:@zz", std::string("\x01\x00\x00", 3)},                // no digit counts as 0, never outside a table
      {"\xFF\x80", std::string("\x00", 1)},                      // bytes above 127 too
      {"", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    xuc8 out[8];
    // The 0xEE fill and the count of 99 show that the count is always written and that no byte
    // past it changes; for "01A", n is 1 and out[1] keeps 0xEE.
    memset(out, 0xEE, sizeof(out));
    xui32 n = 99;
    xdiHexStr2Bin(const_cast<char*>(c.text), out, &n);
    EXPECT_EQ(n, c.bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes);
    EXPECT_EQ(out[n], 0xEE);  // nothing written past the count
  }
  xuc8 out[2];
  // With a null count the bytes are still converted: "0102" puts 0x02 in out[1].
  xdiHexStr2Bin(const_cast<char*>("0102"), out, nullptr);  // the count is optional
  EXPECT_EQ(out[1], 0x02);
}

// xdiSetBin2HexStr writes 2 * size copies of one digit: 15 gives 'F' and 10 gives 'A', values
// above 15 give '0' (16 and 99 here), and a size of 0 leaves just the terminator.
TEST(XdiHex, RunsOfOneDigit) {
  struct Case {
    xui32 value, size;
    const char* text;
  } cases[] = {{15, 3, "FFFFFF"}, {16, 2, "0000"}, {10, 1, "AA"}, {0, 2, "0000"}, {7, 0, ""}, {99, 1, "00"}};
  for (const Case& c : cases) {
    char hex[16];
    memset(hex, '#', sizeof(hex));
    xdiSetBin2HexStr(c.value, c.size, hex);
    EXPECT_STREQ(hex, c.text) << c.value << "/" << c.size;
  }
}

// STR_XdiRtn returns each enumerator's spelling exactly as the enum has it; values outside 0..18,
// such as 19 or -1, give "".
TEST(XdiNames, ResultNamesAreTheEnumerators) {
  const char* names[] = {"xdiRtn_SUCCESS", "xdiRtn_NO_DATA", "xdiRtn_EXIST", "xdiRtn_INVAILD_HANDLE",
                         "xdiRtn_SQL_ERROR", "xdiRtn_INVALID_VALUE", "xdiRtn_DISCONNECTED", "xdiRtn_NOT_EXIST",
                         "xdiRtn_CONN_ERROR", "xdiRtn_SHADOW_KEY_NOT_EXIST", "xdiRtn_SHADOW_KEY_MAX_ERROR",
                         "xdiRtn_METADB_ERROR", "xdiRtn_SHADOW_PAGE_CREATE_ERROR", "xdiRtn_INVALID_COMMAND",
                         "xdiRtn_INVAILD_HSTMT", "xdiRtn_ALLOC_STMT_ERROR", "xdiRtn_SQL_PREPARE_ERROR",
                         "xdiRtn_SQL_BIND_ERROR", "xdiRtn_SQL_EXECUTE_ERROR"};
  // names[v] must stay in the same order as the XdiRtn values, since v indexes both.
  for (int v = 0; v <= 18; ++v) EXPECT_STREQ(STR_XdiRtn(static_cast<XdiRtn>(v)), names[v]);
  EXPECT_STREQ(STR_XdiRtn(static_cast<XdiRtn>(19)), "");
  EXPECT_STREQ(STR_XdiRtn(static_cast<XdiRtn>(-1)), "");
}

// Known values give their texts without a line; unknown ones the fallback
// and one MAJ line starting with the function's name.
TEST(XdiNames, PrintersOfTheLayersCodes) {
  // Only APP lines are captured, and each case clears the log first, so a case is judged by its
  // own call alone.
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  struct Case {
    std::function<std::string()> call;
    const char* text;
    const char* line;  // nullptr: no line
  } cases[] = {
      {[] { return xdiIdxType2Str(1); }, "BTREE", nullptr},
      {[] { return xdiIdxType2Str(2); }, "RTREE", nullptr},
      {[] { return xdiIdxType2Str(3); }, "", "xdiIdxType2Str> unknown xdi index type(3)"},
      {[] { return xdiCmd2Str(XDI_CMD_CREATE_SHADOW); }, "CREATE SHADOW", nullptr},
      {[] { return xdiCmd2Str(XDI_CMD_INSERT_SHADOW); }, "INSERT SHADOW", nullptr},
      {[] { return xdiCmd2Str(XDI_CMD_UPDATE_SHADOW); }, "UPDATE SHADOW", nullptr},
      {[] { return xdiCmd2Str(XDI_CMD_DELETE_SHADOW); }, "DELETE SHADOW", nullptr},
      {[] { return xdiCmd2Str(XDI_CMD_CONNECT_DB); }, "CONNECT DB", nullptr},
      {[] { return xdiCmd2Str(XDI_CMD_DISCONNECT_DB); }, "DISCONNECT DB", nullptr},
      {[] { return xdiCmd2Str(XDI_MAX_CMD_NO); }, "", "xdiCmd2Str> unknown XdiCmd(6)"},
      {[] { return xdiColType2Str(XDI_CT_XC8); }, "xc8", nullptr},
      {[] { return xdiColType2Str(XDI_CT_XUI16); }, "xui16", nullptr},
      {[] { return xdiColType2Str(XDI_CT_BOOL); }, "Boolean", nullptr},
      {[] { return xdiColType2Str(XDI_CT_ENUM); }, "enum", nullptr},
      {[] { return xdiColType2Str(XDI_CT_USERDEF); }, "userdef", nullptr},
      {[] { return xdiColType2Str(static_cast<XdiColType>(0)); }, "", "xdiColType2Str> unknown xdiColType(0)"},
      {[] { return xdiColKey2Str(0); }, "none", nullptr},
      {[] { return xdiColKey2Str(0x11); }, "primary & shadow", nullptr},
      {[] { return xdiColKey2Str(0x01); }, "primary", nullptr},
      {[] { return xdiColKey2Str(0x10); }, "shadow", nullptr},
      {[] { return xdiColKey2Str(0x31); }, "primary & shadow", nullptr},
      {[] { return xdiColKey2Str(0x02); }, "", "xdiColKey2Str> unknown xdiColKey(2)"},
  };
  for (const Case& c : cases) {
    log.clear();
    std::string got = c.call();
    EXPECT_EQ(got, c.text);
    if (c.line == nullptr) {
      EXPECT_EQ(log.text(), "") << c.text;
    } else {
      EXPECT_EQ(log.count(c.line), 1) << log.text();
      // Exactly one " MAJ " in the captured text shows that the unknown value was reported once,
      // at that level.
      EXPECT_EQ(log.count(" MAJ "), 1) << log.text();
    }
  }
}

// Both printers fill the caller's XdiTypeText and return its mText; unknown codes give "unknonw"
// from the C-type printer and "unknown" from the SQL-type printer, as the table lists.
TEST(XdiNames, OdbcTypeNames) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  struct Case {
    SQLSMALLINT code;
    const char* cText;
    const char* sqlText;
  } cases[] = {
      {1, "SQL_C_CHAR", "SQL_CHAR"},          {2, "unknonw", "SQL_NUMERIC"},       {6, "unknonw", "SQL_FLOAT"},
      {7, "SQL_C_FLOAT", "unknown"},          {8, "SQL_C_DOUBLE", "SQL_DOUBLE"},   {12, "unknonw", "SQL_VARCHAR"},
      {-15, "SQL_C_SSHORT", "unknown"},       {-16, "SQL_C_SLONG", "unknown"},     {-17, "SQL_C_USHORT", "unknown"},
      {-18, "SQL_C_ULONG", "unknown"},        {-25, "SQL_C_SBIGINT", "unknown"},   {-26, "SQL_C_STINYINT", "unknown"},
      {-27, "SQL_C_UBIGINT", "unknown"},      {-28, "SQL_C_UTINYINT", "unknown"},
  };
  for (const Case& c : cases) {
    // Separate buffers keep the second printer from overwriting the text of the first.
    XdiTypeText a, b;
    EXPECT_STREQ(xdiSqlCtype2Str(c.code, &a), c.cText);
    EXPECT_EQ(xdiSqlCtype2Str(c.code, &a), a.mText);
    EXPECT_STREQ(xdiSqlType2Str(c.code, &b), c.sqlText);
  }
  // Only unknown codes log; code 1 is known to the C-type printer, so nothing is logged for it.
  EXPECT_TRUE(log.has("xdiSqlCtype2Str> unknown sqlCtype(2)"));
  EXPECT_TRUE(log.has("xdiSqlType2Str> unknown sqlType(-28)"));
  EXPECT_FALSE(log.has("unknown sqlCtype(1)"));
}

// Each row traces one mapping: a character column of size 1 maps to SQL_CHAR (1) and a longer one
// to SQL_VARCHAR (12); integer columns map to SQL_NUMERIC (2) with 3, 5, 10 or 20 digits for 8,
// 16, 32 or 64 bits; BOOL and ENUM map like a 32-bit signed column; floats have size 0.
TEST(XdiNames, ColumnTypesToHostAndSqlTypes) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  struct Case {
    XdiColType type;
    xi32 colSize;
    SQLSMALLINT cType, sqlType;
    xi32 sqlSize;
  } cases[] = {
      {XDI_CT_XC8, 1, 1, 1, 1},          {XDI_CT_XC8, 64, 1, 12, 64},      {XDI_CT_XUC8, 1, 1, 1, 1},
      {XDI_CT_XUC8, 2, 1, 12, 2},        {XDI_CT_XI8, 1, -26, 2, 3},       {XDI_CT_XUI8, 1, -28, 2, 3},
      {XDI_CT_XI16, 2, -15, 2, 5},       {XDI_CT_XUI16, 2, -17, 2, 5},     {XDI_CT_XI32, 4, -16, 2, 10},
      {XDI_CT_XUI32, 4, -18, 2, 10},     {XDI_CT_XI64, 8, -25, 2, 20},     {XDI_CT_XUI64, 8, -27, 2, 20},
      {XDI_CT_XF32, 4, 7, 6, 0},         {XDI_CT_XF64, 8, 8, 8, 0},        {XDI_CT_BOOL, 4, -16, 2, 10},
      {XDI_CT_ENUM, 4, -16, 2, 10},      {XDI_CT_USERDEF, 1, 1, 12, 1},    {XDI_CT_USERDEF, 300, 1, 12, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << "/" << c.colSize);
    EXPECT_EQ(xdiColType2C(c.type), c.cType);
    // The -99 sentinel proves that xdiColType2Sql writes the size for every known type.
    xi32 size = -99;
    EXPECT_EQ(xdiColType2Sql(c.type, c.colSize, &size), c.sqlType);
    EXPECT_EQ(size, c.sqlSize);
  }
  // No known type may log anything.
  EXPECT_EQ(log.text(), "");

  xi32 size = -99;
  // The unknown type 16 falls back to 1 in both mappings and leaves the size untouched; each
  // function logs its own line, and both lines name xdiColType2C.
  EXPECT_EQ(xdiColType2C(static_cast<XdiColType>(16)), 1);
  EXPECT_EQ(xdiColType2Sql(static_cast<XdiColType>(16), 5, &size), 1);
  EXPECT_EQ(size, -99);
  EXPECT_TRUE(log.has("xdiColType2C> unknown xdiColType2C(16)"));
  EXPECT_TRUE(log.has("xdiColType2Sql> unknown xdiColType2C(16)"));
}

}  // namespace
