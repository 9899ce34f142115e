// The SQL stage of the server stand-in on its own: the value codec against
// fixed byte vectors, the text adaptation, and statements described from
// SQLite (an in-memory database).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sqlite3.h>

#include "DbsrvCatalog.h"
#include "DbsrvSql.h"

namespace {

using dbsrv::ColumnInfo;
using dbsrv::ParamInfo;
using dbsrv::SqlError;

// Each case encodes its text, compares the bytes with the fixed image, then decodes them again.
// The decoded text is checked against the canonical form of the input rather than the input
// itself, so "-0.000" must come back as "0".
TEST(DbsrvCodec, NumericImages) {
  struct Case {
    const char* mText;
    std::vector<uint8_t> mImage;
  };
  // Images follow the layout in wUnsignedNumeric: a count of the bytes after it, the exponent
  // byte, then base-100 digits. For example, "123" is padded to "0123", giving E=2, exponent
  // 0x80|66=194 and digits 1, 23, so the count is 3. For "1000", E=2, the trailing "00" pair is
  // dropped, and one digit 10 remains. "1e125" is 0.1 x 100^63, the top exponent byte 255, and
  // "1e-128" is 0.01 x 100^-63, byte 129. The last case is the largest uint64 value: 20 digits,
  // E=10, byte 202, ten digit bytes.
  const Case sCases[] = {{"1", {2, 193, 1}},
                         {"12", {2, 193, 12}},
                         {"123", {3, 194, 1, 23}},
                         {"1000", {2, 194, 10}},
                         {"0.0001", {2, 191, 1}},
                         {"0.0015", {2, 191, 15}},
                         {"-1", {2, 63, 98}},
                         {"-123.45", {4, 62, 98, 76, 54}},
                         {"-0.5", {2, 64, 49}},
                         {"1e125", {2, 255, 10}},
                         {"1e-128", {2, 129, 1}},
                         {"0", {1, 0x80}},
                         {"-0.000", {1, 0x80}},
                         {"18446744073709551615", {11, 202, 18, 44, 67, 44, 7, 37, 9, 55, 16, 15}}};
  for (const Case& c : sCases) {
    std::vector<uint8_t> sImage;
    // ASSERT rather than EXPECT, because the decode below reads sImage and would be meaningless
    // after a failed encode.
    ASSERT_TRUE(dbsrv::numericEncode(c.mText, &sImage)) << c.mText;
    EXPECT_EQ(c.mImage, sImage) << c.mText;
    std::string sBack;
    ASSERT_TRUE(dbsrv::numericDecode(sImage.data(), sImage.size(), &sBack)) << c.mText;
    std::string sCanonical;
    ASSERT_TRUE(dbsrv::canonicalDecimal(c.mText, &sCanonical));
    EXPECT_EQ(sCanonical, sBack) << c.mText;
  }
  std::vector<uint8_t> sImage;
  // 1e126 needs E=64, which does not fit the 0x80|(64+E) byte after 1e125 took the top value, so
  // it is refused.
  EXPECT_FALSE(dbsrv::numericEncode("1e126", &sImage));
  EXPECT_FALSE(dbsrv::numericEncode("12x", &sImage));
  // The count byte says five bytes follow, but only two do, so decoding must fail instead of
  // reading past the array.
  const uint8_t sBad[] = {5, 193, 1};
  std::string sText;
  EXPECT_FALSE(dbsrv::numericDecode(sBad, sizeof(sBad), &sText));
}

// Each pair strips one thing: leading zeros, trailing fraction zeros, the sign of zero, outer
// spaces and '+'. It also adds a missing integer digit and writes out exponents, so 12.5e-3
// becomes 0.0125.
TEST(DbsrvCodec, CanonicalDecimals) {
  struct Case {
    const char* mIn;
    const char* mOut;
  };
  const Case sCases[] = {{"007", "7"},   {"1.50", "1.5"},  {"-0", "0"},        {".5", "0.5"},
                         {"1e3", "1000"}, {"12.5e-3", "0.0125"}, {" +2 ", "2"}, {"-10.0", "-10"}};
  for (const Case& c : sCases) {
    std::string s;
    ASSERT_TRUE(dbsrv::canonicalDecimal(c.mIn, &s)) << c.mIn;
    EXPECT_EQ(c.mOut, s) << c.mIn;
  }
  std::string s;
  EXPECT_FALSE(dbsrv::canonicalDecimal("1.2.3", &s));
  EXPECT_FALSE(dbsrv::canonicalDecimal("e5", &s));
}

TEST(DbsrvCodec, PackedDates) {
  // Traced through the packing: year 2024 is 0x07E8; 1<<10 | 31<<5 | 10 = 2026 = 0x07EA; 20<<26 |
  // 30<<20 | 5 = 0x51E00005.
  const std::vector<uint8_t> sWire = dbsrv::dateEncode(2024, 1, 31, 10, 20, 30, 5);
  EXPECT_EQ((std::vector<uint8_t>{0x07, 0xE8, 0x07, 0xEA, 0x51, 0xE0, 0x00, 0x05}), sWire);
  std::string sText;
  ASSERT_TRUE(dbsrv::dateDecode(sWire.data(), &sText));
  EXPECT_EQ("2024-01-31 10:20:30.000005", sText);
  // Year -32768 is stored as 0x8000 with zero fields; this image is the null date, and decoding
  // reports false for it instead of giving text.
  const std::vector<uint8_t> sNull = dbsrv::dateEncode(-32768, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ((std::vector<uint8_t>{0x80, 0x00, 0, 0, 0, 0, 0, 0}), sNull);
  EXPECT_FALSE(dbsrv::dateDecode(sNull.data(), &sText));
}

TEST(DbsrvSql, TextAdaptation) {
  struct Case {
    const char* mIn;
    const char* mOut;
  };
  // The cases cover these rewrites: named parameters become ?; _PROWID becomes rowid; a typed
  // literal loses its type word, or becomes NULL if empty; the user's schema becomes main;
  // NUMERIC/DECIMAL gain BLOB. Numbers outside int64 or with a fraction or exponent become quoted
  // canonical text, while 9223372036854775807 and -5 stay bare. An INDEXTYPE clause is cut. ":"
  // before a digit, quoted text and comments stay as they are.
  const Case sCases[] = {
      {"select :a, :bb from t where x = :a", "select ?, ? from t where x = ?"},
      {"select _PROWID from t", "select rowid from t"},
      {"select VARCHAR'x' from dual", "select 'x' from dual"},
      {"select * from sys.t, SYS.u", "select * from main.t, main.u"},
      {"select sysx.a from t", "select sysx.a from t"},
      {"CREATE TABLE t (a NUMERIC(20), b DECIMAL(10,2))", "CREATE TABLE t (a NUMERIC BLOB(20), b NUMERIC BLOB(10,2))"},
      {"insert into t values (18446744073709551615, -18446744073709551615, 1.50, 9223372036854775807, -5)",
       "insert into t values ('18446744073709551615', '-18446744073709551615', '1.5', 9223372036854775807, -5)"},
      {"select a - 1.5 from t", "select a - '1.5' from t"},
      {"select 1e3 from dual", "select '1000' from dual"},
      {"select 10:30 from dual", "select 10:30 from dual"},
      {"create unique index i on t(a ) INDEXTYPE IS BTREE", "create unique index i on t(a ) "},
      {"select 'it''s :a 1.5' from t -- :b 2.5", "select 'it''s :a 1.5' from t -- :b 2.5"},
      {"select c1 from t2", "select c1 from t2"},
      {"select VARCHAR'' as R, INTEGER'' as C, VARCHAR'''' as Q from dual",
       "select NULL as R, NULL as C, '''' as Q from dual"},
      // The texts of positioned and bulk operations: a quoted schema naming
      // the user is main; quoted names stay as written, other schemas and
      // literals stay.
      {"UPDATE \"SYS\".\"T\" SET \"Y\" = ?, \"Z\" = ? WHERE _PROWID = ?",
       "UPDATE main.\"T\" SET \"Y\" = ?, \"Z\" = ? WHERE rowid = ?"},
      {"DELETE FROM \"SYS\".\"T\" WHERE _PROWID = ?", "DELETE FROM main.\"T\" WHERE rowid = ?"},
      {"INSERT INTO \"SYS\".\"T\" (\"X\",\"Y\") VALUES (?, ?)", "INSERT INTO main.\"T\" (\"X\",\"Y\") VALUES (?, ?)"},
      {"select '\"SYS\".' from \"SYS\" /* \"SYS\".x */", "select '\"SYS\".' from \"SYS\" /* \"SYS\".x */"},
      {"select * from \"sys\".t, \"SYSX\".u, \"SY\"\"S\".v", "select * from \"sys\".t, \"SYSX\".u, \"SY\"\"S\".v"},
  };
  for (const Case& c : sCases) {
    // The user passed is "SYS", which is why only the SYS schema, in any case but unquoted or
    // quoted exactly, is turned into main.
    EXPECT_EQ(c.mOut, dbsrv::sqlAdapt(c.mIn, "SYS")) << c.mIn;
  }
}

// One in-memory database serves the whole suite, so table T and any rows a test inserts stay for
// the tests after it. Statement ids are kept distinct across tests for the same reason.
class DbsrvStatements : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string sMessage;
    ASSERT_TRUE(dbsrv::sqlStart(":memory:", "", {"SYS", "APP"}, "UTF8", &sMessage)) << sMessage;
    SqlError e;
    // ErrorsMapToServerCodes relies on T existing here to get kErrTableExists, and on its ID key
    // to get a constraint error.
    ASSERT_TRUE(dbsrv::sqlExecute("SYS",
                                  "CREATE TABLE T (ID NUMERIC(20) PRIMARY KEY, NAME VARCHAR(30) NOT NULL, "
                                  "AMOUNT NUMERIC(10,3), C CHAR(4), D DOUBLE)",
                                  &e))
        << e.mText;
  }
  static void TearDownTestSuite() { dbsrv::sqlStop(); }
};

// Statement 7 is described by id. Asking for column 0 returns all four columns; a positive number
// returns that one column, counted from 1.
TEST_F(DbsrvStatements, PrepareAndDescribe) {
  dbsrv::PrepareInfo sInfo;
  SqlError e;
  ASSERT_TRUE(dbsrv::sqlPrepare(7, "SYS", "SELECT ID, NAME, COUNT(*), 1 + 1 AS TWO FROM T WHERE C = :c GROUP BY ID",
                                &sInfo, &e))
      << e.mText;
  EXPECT_EQ(dbsrv::kStmtSelect, sInfo.mStatementType);
  EXPECT_EQ(1, sInfo.mParamCount);
  EXPECT_EQ(1, sInfo.mResultSetCount);
  std::vector<ColumnInfo> sColumns;
  ASSERT_TRUE(dbsrv::sqlColumnInfo(7, 0, &sColumns, &e));
  ASSERT_EQ(4u, sColumns.size());
  // Type ids follow the server enum: 2 NUMERIC, 12 VARCHAR, -5 BIGINT, 8 DOUBLE.
  EXPECT_EQ(2, sColumns[0].mTypeId);
  EXPECT_EQ(20u, sColumns[0].mPrecision);
  EXPECT_EQ(2, sColumns[0].mFlags);          // a key: not nullable, updatable
  EXPECT_EQ("T", sColumns[0].mNames[4]);
  EXPECT_EQ("SYS", sColumns[0].mNames[5]);
  EXPECT_EQ(12, sColumns[1].mTypeId);
  EXPECT_EQ(30u, sColumns[1].mPrecision);
  EXPECT_EQ(10000u, sColumns[1].mLanguage);
  EXPECT_EQ(-5, sColumns[2].mTypeId);       // COUNT
  EXPECT_EQ(12, sColumns[3].mTypeId);       // another expression
  EXPECT_EQ("TWO", sColumns[3].mNames[0]);
  EXPECT_EQ("", sColumns[3].mNames[2]);
  std::vector<ColumnInfo> sOne;
  ASSERT_TRUE(dbsrv::sqlColumnInfo(7, 2, &sOne, &e));
  EXPECT_EQ("NAME", sOne.at(0).mNames[0]);
  // Column 5 is past the four columns and statement 99 was never prepared; both are refused.
  EXPECT_FALSE(dbsrv::sqlColumnInfo(7, 5, &sOne, &e));
  EXPECT_FALSE(dbsrv::sqlColumnInfo(99, 0, &sOne, &e));

  // Parameters from INSERT column lists and "column op ?".
  ASSERT_TRUE(dbsrv::sqlPrepare(8, "SYS", "INSERT INTO T (NAME, AMOUNT, ID) VALUES (?, ?, 5)", &sInfo, &e));
  // Only the two ? markers count; the literal 5 for ID takes no parameter. The ? markers take
  // their types from NAME and AMOUNT in the column list.
  EXPECT_EQ(dbsrv::kStmtInsert, sInfo.mStatementType);
  EXPECT_EQ(0, sInfo.mResultSetCount);
  std::vector<ParamInfo> sParams;
  ASSERT_TRUE(dbsrv::sqlParamInfo(8, 0, &sParams, &e));
  ASSERT_EQ(2u, sParams.size());
  EXPECT_EQ(12, sParams[0].mTypeId);
  EXPECT_EQ(30, sParams[0].mPrecision);
  EXPECT_EQ(1, sParams[0].mArguments);
  EXPECT_EQ(2, sParams[1].mTypeId);
  EXPECT_EQ(10, sParams[1].mPrecision);
  EXPECT_EQ(3, sParams[1].mScale);
  EXPECT_EQ(2, sParams[1].mArguments);
  ASSERT_TRUE(dbsrv::sqlPrepare(9, "SYS", "UPDATE T SET D = ? WHERE ID >= ? AND upper(NAME) = ?", &sInfo, &e));
  EXPECT_EQ(dbsrv::kStmtUpdate, sInfo.mStatementType);
  sParams.clear();
  ASSERT_TRUE(dbsrv::sqlParamInfo(9, 0, &sParams, &e));
  ASSERT_EQ(3u, sParams.size());
  // D is DOUBLE and ID is NUMERIC, so "column op ?" gives those types; the third ? compares with
  // upper(NAME), which is no column.
  EXPECT_EQ(8, sParams[0].mTypeId);
  EXPECT_EQ(2, sParams[1].mTypeId);
  EXPECT_EQ(12, sParams[2].mTypeId);         // not a column: VARCHAR(32000)
  EXPECT_EQ(32000, sParams[2].mPrecision);
  sParams.clear();
  // Asking for parameter 2 returns just that entry. Storing it replaces the list for statement 9
  // with one element, and sqlFree drops the stored list.
  ASSERT_TRUE(dbsrv::sqlParamInfo(9, 2, &sParams, &e));
  EXPECT_EQ(2, sParams.at(0).mNumber);
  dbsrv::sqlParamInfoSet(9, sParams);
  EXPECT_EQ(1u, dbsrv::sqlParamInfoOf(9).size());
  dbsrv::sqlFree(9);
  EXPECT_TRUE(dbsrv::sqlParamInfoOf(9).empty());

  // Several statements in one text: one result set per SELECT.
  ASSERT_TRUE(dbsrv::sqlPrepare(10, "SYS", "SELECT 1 FROM DUAL; SELECT 2 FROM DUAL; DELETE FROM T", &sInfo, &e));
  // Two SELECTs and a DELETE give two result sets; the DELETE adds none.
  EXPECT_EQ(2, sInfo.mResultSetCount);
}

TEST_F(DbsrvStatements, ErrorsMapToServerCodes) {
  struct Case {
    const char* mText;
    uint32_t mCode;
  };
  const Case sCases[] = {{"SELEC 1", dbsrv::kErrSyntax},
                         {"SELECT * FROM NOSUCH", dbsrv::kErrNoTable},
                         {"SELECT NOPE FROM T", dbsrv::kErrNoColumn},
                         {"CREATE TABLE T (A INTEGER)", dbsrv::kErrTableExists}};
  for (const Case& c : sCases) {
    dbsrv::PrepareInfo sInfo;
    SqlError e;
    // Id 20 is reused in every case, since each prepare is expected to fail.
    EXPECT_FALSE(dbsrv::sqlPrepare(20, "SYS", c.mText, &sInfo, &e)) << c.mText;
    EXPECT_EQ(c.mCode, e.mCode) << c.mText << ": " << e.mText;
  }
  SqlError e;
  ASSERT_TRUE(dbsrv::sqlExecute("SYS", "INSERT INTO T (ID, NAME) VALUES (1, 'a')", &e)) << e.mText;
  // The same ID 1 again breaks T's primary key.
  EXPECT_FALSE(dbsrv::sqlExecute("SYS", "INSERT INTO T (ID, NAME) VALUES (1, 'b')", &e));
  EXPECT_EQ(dbsrv::kErrConstraint, e.mCode);
}

TEST_F(DbsrvStatements, CatalogFollowsTheSchema) {
  SqlError e;
  // The table is made under APP, so the catalog query must find it with owner APP.
  ASSERT_TRUE(dbsrv::sqlExecute("APP", "CREATE TABLE TBL_X_1 (A INTEGER)", &e)) << e.mText;
  dbsrv::PrepareInfo sInfo;
  ASSERT_TRUE(dbsrv::sqlPrepare(30, "APP",
                                "SELECT COUNT(*)             FROM SYSTEM_.SYS_TABLES_ A, SYSTEM_.SYS_USERS_ B WHERE "
                                "A.TABLE_NAME = ?  AND B.USER_NAME = ?  AND A.USER_ID = B.USER_ID",
                                &sInfo, &e))
      << e.mText;
  EXPECT_EQ(2, sInfo.mParamCount);
  // The table and its owner as the product's existence test asks.
  ASSERT_TRUE(dbsrv::sqlExecute("APP",
                                "CREATE TABLE PROBE AS SELECT COUNT(*) AS N FROM SYSTEM_.SYS_TABLES_ A, "
                                "SYSTEM_.SYS_USERS_ B WHERE A.TABLE_NAME = 'TBL_X_1' AND B.USER_NAME = 'APP' AND "
                                "A.USER_ID = B.USER_ID",
                                &e))
      << e.mText;
  std::vector<ColumnInfo> sColumns;
  ASSERT_TRUE(dbsrv::sqlPrepare(31, "APP", "SELECT N FROM PROBE WHERE N = 1", &sInfo, &e)) << e.mText;
  // The APP-owned table can also be dropped through the same user.
  ASSERT_TRUE(dbsrv::sqlExecute("APP", "DROP TABLE TBL_X_1", &e));
  // Only preparing is checked here: the V$DATABASE view and TO_DATE must resolve.
  ASSERT_TRUE(dbsrv::sqlPrepare(32, "APP", "SELECT DB_NAME, DB_SIGNATURE FROM V$DATABASE", &sInfo, &e)) << e.mText;
  ASSERT_TRUE(dbsrv::sqlPrepare(33, "APP", "SELECT TO_DATE('2024-01-31','YYYY-MM-DD') FROM DUAL", &sInfo, &e))
      << e.mText;
}

// decode, case2, nvl2 and octet_length as the catalog queries use them.
TEST(DbsrvCatalog, Functions) {
  sqlite3* sDb = nullptr;
  // This is a fresh database apart from the suite's, so only the functions catalogFunctions
  // registers are present.
  ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &sDb));
  dbsrv::catalogFunctions(sDb);
  struct Case {
    const char* mExpression;
    const char* mResult;  // nullptr: NULL
  } const kCases[] = {
      {"decode(2, 1, 'a', 2, 'b')", "b"},
      {"decode(3, 1, 'a', 2, 'b')", nullptr},
      {"decode(3, 1, 'a', 'z')", "z"},
      {"decode(NULL, 1, 'a', NULL, 'n', 'x')", "n"},
      {"decode('T', 'T', 0, 1)", "0"},
      {"decode('F', 'T', 0, 1)", "1"},
      {"decode(1.0, 1, 'one')", "one"},
      {"case2(0, 'a', 1, 'b', 'c')", "b"},
      {"case2(NULL, 'a', 'd')", "d"},
      {"case2(0, 'a')", nullptr},
      {"case2(octet_length('abcdef') > 5, '...', 'short')", "..."},
      {"nvl2(NULL, 'a', 'b')", "b"},
      {"nvl2(0, 'a', 'b')", "a"},
      {"octet_length('\xea\xb0\x80')", "3"},
      {"octet_length(NULL)", nullptr},
  };
  for (const Case& c : kCases) {
    sqlite3_stmt* q = nullptr;
    // A length of -1 makes SQLite read the text up to its terminating NUL.
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(sDb, (std::string("SELECT ") + c.mExpression).c_str(), -1, &q, nullptr))
        << c.mExpression;
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(q)) << c.mExpression;
    // SQLite returns a null pointer for an SQL NULL, which the nullptr cases expect.
    const unsigned char* sText = sqlite3_column_text(q, 0);
    if (c.mResult == nullptr) {
      EXPECT_EQ(nullptr, sText) << c.mExpression;
    } else {
      EXPECT_STREQ(c.mResult, reinterpret_cast<const char*>(sText)) << c.mExpression;
    }
    // Each statement is finalized before the next one so that the close at the end finds no open
    // statements.
    sqlite3_finalize(q);
  }
  sqlite3_close(sDb);
}

}  // namespace
