// The prepare scanners and builders, statement cutting, cursor downgrades
// and the binding checks (no server needed for these).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UlnTestUtil.h"
#include "ulnBind.h"
#include "ulnDescribe.h"
#include "ulnPrepare.h"

namespace {

// Exercises the client library's SQL text scanners, statement splitter, keyset and rowset query
// builders, cursor-attribute downgrade and bind argument checks, all without a server. The free
// tests pass literal SQL to the scanning functions and compare the offsets or built text they
// return with expected values, using len to turn strlen into the signed length the API takes. The
// Prepared fixture derives from ulntest::StatementFamily, which supplies mStmt, mDbc and the
// function context mFn. Its columns helper fills IRD records so the UPDATE, INSERT and DELETE
// builders have base names to quote. Tests that switch to a second statement reinitialise mFn on
// it, because the builders reach the statement only through that context.
acp_sint32_t len(const char* aText) { return static_cast<acp_sint32_t>(strlen(aText)); }

TEST(UlnPrepScan, SelectAndFrom) {
  struct Case {
    const char* mText;
    acp_sint32_t mSelect;
  };
  const Case sSelect[] = {{"  /* c */ (x) SELECT a FROM t", 14}, {"selectx", 0},      {"select", -1},
                          {"-- c\nSELECT 1", 5},                   {"insert into t", -1}, {"'select' 1", -1},
                          {"// x\r\n  sElEcT *", 8},               {"- / select 1", 4}};
  for (const Case& c : sSelect) {
    EXPECT_EQ(c.mSelect, ulnPrepIndexOfSelect(c.mText, len(c.mText))) << c.mText;
  }
  struct From {
    const char* mText;
    acp_sint32_t mFrom;
  };
  // FROM must stand as a word outside quotes and outside parentheses, with more text after it. In
  // "select a,(select b from u) from t", the inner from at 19 lies inside the parentheses, so the
  // outer one at 27 is returned. ")" and "/" count as word boundaries, so "select a)from/t" gives
  // 9.
  const From sFrom[] = {{"select a from t", 9},
                        {"select a,(select b from u) from t", 27},
                        {"select 'from x' from t", 16},
                        {"select a\"from\" t", -1},
                        {"select \"a\"from(t)", 10},
                        {"select a from", -1},
                        {"select a /* from */ FROM-- x\n t", 20},
                        {"select afrom t", -1},
                        {"select a)from/t", 9}};
  for (const From& c : sFrom) {
    EXPECT_EQ(c.mFrom, ulnPrepIndexOfFrom(c.mText, len(c.mText), 0)) << c.mText;
  }
}

TEST(UlnPrepScan, EndOfTheFromClause) {
  struct Case {
    const char* mText;
    const char* mUpTo;  // the text up to the clause's end
  };
  // The returned offset ends the table reference, so any alias stays in the prefix. A following
  // WHERE, ORDER BY, GROUP BY, FOR UPDATE, LIMIT, CONNECT BY, INTERSECT, HAVING or a ";" is cut
  // off. A quoted table name keeps its inner blank.
  const Case sCases[] = {
      {"select * from t as x where c = 1", "select * from t as x"},
      {"select * from t alias1 order by 1", "select * from t alias1"},
      {"select * from t where c > 1", "select * from t"},
      {"select * from t x where c", "select * from t x"},
      {"select * from t ab where c", "select * from t"},
      {"select * from s.t;", "select * from s.t"},
      {"select * from \"T x\" group by a", "select * from \"T x\""},
      {"select * from t for update", "select * from t"},
      {"select * from t limit 3", "select * from t"},
      {"select * from t connect by x", "select * from t"},
      {"select * from t intersect select 1", "select * from t"},
      {"select * from t having x", "select * from t"},
      {"select * from t abcdefghij", "select * from t abcdefghij"},
  };
  for (const Case& c : sCases) {
    const acp_sint32_t sEnd = ulnPrepIndexOfFromEnd(c.mText, len(c.mText), 0);
    ASSERT_GE(sEnd, 0) << c.mText;
    EXPECT_EQ(c.mUpTo, std::string(c.mText, static_cast<size_t>(sEnd))) << c.mText;
  }
  // Without a FROM keyword, or when only blanks follow the table, no end is found.
  EXPECT_EQ(-1, ulnPrepIndexOfFromEnd("select 1", 8, 0));
  EXPECT_EQ(-1, ulnPrepIndexOfFromEnd("select * from t   ", 18, 0));
  EXPECT_EQ(-1, ulnPrepIndexOfNonSpace("   ", 3, 0));
  // After the two leading blanks, the dotted name "a.b" spans 2-4, so the identifier ends at the
  // blank at 5.
  EXPECT_EQ(5, ulnPrepIndexOfIdEnd("  a.b c", 7, 0));
}

TEST(UlnPrepScan, CreateOfProcedureOrFunction) {
  struct Case {
    const char* mText;
    acp_bool_t mCreate;
  };
  // The detection needs CREATE, an optional OR REPLACE, PROCEDURE or FUNCTION as separate words,
  // and a name after them. A bare "create procedure" and the joined "createprocedure" both give
  // false while the call still returns 0.
  const Case sCases[] = {{"create procedure p as begin insert into t values (1); end", ACP_TRUE},
                         {"  CREATE OR REPLACE PROCEDURE p", ACP_TRUE},
                         {"create function f return int", ACP_TRUE},
                         {"create table t (a int)", ACP_FALSE},
                         {"create procedure", ACP_FALSE},
                         {"createprocedure p x x x x", ACP_FALSE}};
  for (const Case& c : sCases) {
    acp_bool_t sCreate = ACP_FALSE;
    EXPECT_EQ(0, ulnPrepIsCreateOfProcOrFunc(c.mText, len(c.mText), &sCreate)) << c.mText;
    EXPECT_EQ(c.mCreate, sCreate) << c.mText;
  }
  acp_bool_t sCreate = ACP_FALSE;
  // A null text or a negative length makes the call itself fail with -1, apart from the flag it
  // reports.
  EXPECT_EQ(-1, ulnPrepIsCreateOfProcOrFunc(nullptr, 3, &sCreate));
  EXPECT_EQ(-1, ulnPrepIsCreateOfProcOrFunc("x", -1, &sCreate));
}

// Splits a text the way the driver does. Each call to ulnPrepParseQueryStr yields one statement
// and moves sRest past it. The loop stops when sRest becomes null or a call fails. SQL_NTS makes
// the first call measure the null-terminated input itself.
std::vector<std::string> cut(const char* aText) {
  std::vector<std::string> sOut;
  const acp_char_t* sRest = aText;
  acp_sint32_t sRestLength = SQL_NTS;
  while (sRest != nullptr) {
    const acp_char_t* sText = nullptr;
    acp_sint32_t sLength = 0;
    if (ulnPrepParseQueryStr(nullptr, &sText, &sLength, &sRest, &sRestLength) != 0) break;
    sOut.emplace_back(sText, static_cast<size_t>(sLength));
  }
  return sOut;
}

TEST(UlnPrepScan, MultiStatementCutting) {
  // Empty statements between semicolons and a trailing blank tail produce no entries, so "select
  // 1; select 2;;  " yields exactly two.
  EXPECT_EQ((std::vector<std::string>{"select 1", "select 2"}), cut("select 1; select 2;;  "));
  // A semicolon inside a procedure body does not split it.
  EXPECT_EQ((std::vector<std::string>{"create procedure p as begin insert into t values (1); end"}),
            cut("create procedure p as begin insert into t values (1); end"));
  // An unterminated quote keeps the rest of the text in one statement.
  EXPECT_EQ((std::vector<std::string>{"select 'a;b", }), cut("select 'a;b"));
  EXPECT_EQ((std::vector<std::string>{"select /* ; */ 1", "x"}), cut("select /* ; */ 1;x"));
  EXPECT_EQ((std::vector<std::string>{"select \";\" 1"}), cut("select \";\" 1"));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), cut("a;\n\t;b"));
  const acp_char_t* sRest = nullptr;
  acp_sint32_t sLength = 0;
  const acp_char_t* sText = nullptr;
  // A null rest pointer on entry is rejected with -1.
  EXPECT_EQ(-1, ulnPrepParseQueryStr(nullptr, &sText, &sLength, &sRest, &sLength));
}

TEST(UlnPrepBuild, KeysetTexts) {
  acp_char_t sBuffer[128];
  acp_uint32_t sLength = 0;
  const char* sText = "select a, b from t where c > 1";
  // ChkErr inserts "_PROWID, " after SELECT and keeps the select list. Keyset replaces the whole
  // select list with _PROWID. Both keep everything from FROM on.
  ASSERT_EQ(0, ulnPrepBuildSelectForChkErr(sBuffer, sizeof(sBuffer), &sLength, sText, len(sText)));
  EXPECT_STREQ("SELECT _PROWID, a, b from t where c > 1", sBuffer);
  EXPECT_EQ(strlen(sBuffer), sLength);
  ASSERT_EQ(0, ulnPrepBuildSelectForKeyset(sBuffer, sizeof(sBuffer), &sLength, sText, len(sText)));
  EXPECT_STREQ("SELECT _PROWID from t where c > 1", sBuffer);
  // Missing keywords and texts that do not fit.
  EXPECT_EQ(-1, ulnPrepBuildSelectForChkErr(sBuffer, sizeof(sBuffer), &sLength, "insert x", 8));
  // The keyset form needs a FROM clause, so "select 1" fails.
  EXPECT_EQ(-1, ulnPrepBuildSelectForKeyset(sBuffer, sizeof(sBuffer), &sLength, "select 1", 8));
  // The expected text has 39 characters (7 + 9 + 5 + 18), so it needs 40 bytes with the
  // terminator. A 39-byte buffer fails and a 40-byte one succeeds.
  EXPECT_EQ(-1, ulnPrepBuildSelectForChkErr(sBuffer, 39, &sLength, sText, len(sText)));
  EXPECT_EQ(0, ulnPrepBuildSelectForChkErr(sBuffer, 40, &sLength, sText, len(sText)));
}

class Prepared : public ulntest::StatementFamily {
 protected:
  void SetUp() override {
    StatementFamily::SetUp();
  }
  // IRD records as a column-information answer would leave them.
  void columns(const char* aSchema, const char* aTable, std::initializer_list<const char*> aNames) {
    acp_uint16_t i = 1;
    for (const char* sName : aNames) {
      ulnDescRec* sRec = nullptr;
      ASSERT_EQ(0, ulnBindArrangeNewDescRec(ulnStmtGetIrd(mStmt), i++, &sRec));
      ulnMetaBuild4Ird(mDbc, &sRec->mMeta, ULN_MTYPE_VARCHAR, 10, 0, 1);
      ulnDescRecSetBaseColumnName(sRec, sName);
      ulnDescRecSetBaseTableName(sRec, aTable);
      ulnDescRecSetSchemaName(sRec, aSchema);
      ASSERT_EQ(0, ulnDescAddDescRec(ulnStmtGetIrd(mStmt), sRec));
    }
  }
};

TEST_F(Prepared, RowsetQuery) {
  const char* sText = "select a, b from t where c > 1";
  // The base keeps the text up to the end of the FROM clause, drops the original WHERE, and leaves
  // "IN (?" open. ulnPrepBuildSelectForRowset then appends ", ?" for each extra row and closes the
  // list, so a count of 3 gives three markers.
  ASSERT_EQ(0, ulnPrepBuildSelectBaseForRowset(&mFn, sText, len(sText)));
  EXPECT_STREQ("SELECT _PROWID, a, b from t WHERE _PROWID IN (?", mStmt->mQstrForRowset);
  ASSERT_EQ(0, ulnPrepBuildSelectForRowset(&mFn, 3));
  EXPECT_STREQ("SELECT _PROWID, a, b from t WHERE _PROWID IN (?, ?, ?)", mStmt->mQstrForRowset);
  EXPECT_EQ(strlen(mStmt->mQstrForRowset), mStmt->mQstrForRowsetLen);
  ASSERT_EQ(0, ulnPrepBuildSelectForRowset(&mFn, 1));
  EXPECT_STREQ("SELECT _PROWID, a, b from t WHERE _PROWID IN (?)", mStmt->mQstrForRowset);
  // Even 200 markers keep the stored length equal to the built text's length.
  ASSERT_EQ(0, ulnPrepBuildSelectForRowset(&mFn, 200));
  EXPECT_EQ(strlen(mStmt->mQstrForRowset), mStmt->mQstrForRowsetLen);
  const char* sAlias = "select * from t as x where c = 1";
  ASSERT_EQ(0, ulnPrepBuildSelectBaseForRowset(&mFn, sAlias, len(sAlias)));
  EXPECT_STREQ("SELECT _PROWID, * from t as x WHERE _PROWID IN (?", mStmt->mQstrForRowset);
  // Without FROM there is nothing to key on, so the base fails.
  EXPECT_EQ(-1, ulnPrepBuildSelectBaseForRowset(&mFn, "select 1", 8));
}

TEST_F(Prepared, UpdateInsertAndDeleteByRowId) {
  columns("S", "T", {"X", "Y", "Z"});
  // A nonzero entry leaves that column out of SET. Here X is skipped, so only Y and Z get markers,
  // followed by the row-id marker.
  const acp_uint32_t sIgnore[] = {1, 0, 0};
  ASSERT_EQ(0, ulnPrepBuildUpdateQstr(&mFn, sIgnore));
  EXPECT_STREQ("UPDATE \"S\".\"T\" SET \"Y\" = ?, \"Z\" = ? WHERE _PROWID = ?", mStmt->mQstrForUpdate);
  EXPECT_EQ(strlen(mStmt->mQstrForUpdate), mStmt->mQstrForUpdateLen);
  ASSERT_EQ(0, ulnPrepBuildDeleteQstr(&mFn));
  EXPECT_STREQ("DELETE FROM \"S\".\"T\" WHERE _PROWID = ?", mStmt->mQstrForDelete);
  EXPECT_EQ(strlen(mStmt->mQstrForDelete), mStmt->mQstrForDeleteLen);

  ulnStmt* sOther = newStmt();
  // The builders write into the statement held by mFn, so the context must be rebuilt for the new
  // statement.
  mStmt = sOther;
  ulnInitializeFnContext(&mFn, ULN_FID_NONE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  // An empty schema leaves the table name unqualified in both texts.
  columns("", "T", {"X", "Y"});
  // The INSERT text is stored in the same mQstrForUpdate buffer, so it replaces any UPDATE text
  // built before.
  ASSERT_EQ(0, ulnPrepBuildInsertQstr(&mFn, nullptr));
  EXPECT_STREQ("INSERT INTO \"T\" (\"X\",\"Y\") VALUES (?, ?)", mStmt->mQstrForUpdate);
  ASSERT_EQ(0, ulnPrepBuildDeleteQstr(&mFn));
  EXPECT_STREQ("DELETE FROM \"T\" WHERE _PROWID = ?", mStmt->mQstrForDelete);
}

TEST_F(Prepared, LongNamesFitAndTableNamesAreNeverCut) {
  // Base column names longer than the fixed sizing assumes still fit.
  const std::string sLong(200, 'C');
  columns("", "T", {sLong.c_str(), sLong.c_str()});
  // Two 200-character names are each quoted in full, so the buffer grows beyond the fixed sizing.
  ASSERT_EQ(0, ulnPrepBuildUpdateQstr(&mFn, nullptr));
  EXPECT_EQ(std::string("UPDATE \"T\" SET \"") + sLong + "\" = ?, \"" + sLong + "\" = ? WHERE _PROWID = ?",
            mStmt->mQstrForUpdate);
  ASSERT_EQ(0, ulnPrepBuildInsertQstr(&mFn, nullptr));
  EXPECT_EQ(std::string("INSERT INTO \"T\" (\"") + sLong + "\",\"" + sLong + "\") VALUES (?, ?)",
            mStmt->mQstrForUpdate);

  // A table name too long for its 86 characters fails with HY010.
  ulnStmt* sOther = newStmt();
  mStmt = sOther;
  ulnInitializeFnContext(&mFn, ULN_FID_NONE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  // 60 + 30 characters of names already exceed 86 before the quotes and dot are added.
  const std::string sTable(60, 'T');
  const std::string sSchema(30, 'S');
  columns(sSchema.c_str(), sTable.c_str(), {"X"});
  EXPECT_EQ(-1, ulnPrepBuildDeleteQstr(&mFn));
  EXPECT_EQ("HY010", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
  // On this failure the stored table-name length stays 0.
  EXPECT_EQ(0u, mStmt->mTableNameForUpdateLen);
}

TEST_F(Prepared, MissingNamesAreSequenceErrors) {
  // An empty base column name fails with HY010 unless that column is ignored. Skipping column 2
  // with {0, 1} lets the build succeed.
  columns("", "T", {"X", ""});
  EXPECT_EQ(-1, ulnPrepBuildUpdateQstr(&mFn, nullptr));
  EXPECT_EQ("HY010", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
  const acp_uint32_t sIgnore[] = {0, 1};
  EXPECT_EQ(0, ulnPrepBuildUpdateQstr(&mFn, sIgnore));
}

TEST_F(Prepared, CursorDowngrades) {
  struct Case {
    acp_uint32_t mScrollable, mType, mSensitivity, mConcurrency;
    acp_uint32_t mTypeAfter, mSensitivityAfter, mConcurrencyAfter;
    acp_sint32_t mWarnings;
  };
  // Each row gives the attributes before and after ulnPrepPreDowngrade, plus the warnings it
  // posts, one per attribute changed. A nonscrollable static cursor changes type, sensitivity and
  // concurrency, so it gets 3. A row that needs no change gets 0.
  const Case sCases[] = {
      {SQL_SCROLLABLE, SQL_CURSOR_KEYSET_DRIVEN, SQL_INSENSITIVE, 2, SQL_CURSOR_STATIC, SQL_INSENSITIVE, 1, 1},
      {SQL_NONSCROLLABLE, SQL_CURSOR_STATIC, 2, 2, SQL_CURSOR_FORWARD_ONLY, SQL_INSENSITIVE, 1, 3},
      {SQL_SCROLLABLE, SQL_CURSOR_KEYSET_DRIVEN, 2, 2, SQL_CURSOR_KEYSET_DRIVEN, 2, SQL_CONCUR_ROWVER, 1},
      {SQL_SCROLLABLE, SQL_CURSOR_KEYSET_DRIVEN, 2, SQL_CONCUR_ROWVER, SQL_CURSOR_KEYSET_DRIVEN, 2,
       SQL_CONCUR_ROWVER, 0},
      {SQL_NONSCROLLABLE, SQL_CURSOR_FORWARD_ONLY, SQL_INSENSITIVE, 1, SQL_CURSOR_FORWARD_ONLY, SQL_INSENSITIVE, 1,
       0}};
  for (const Case& c : sCases) {
    // Clears earlier diagnostics so diagCount sees only this case's warnings.
    ulnDiagRecRemoveAll(&mStmt->mObj);
    mStmt->mCursor.mScrollable = c.mScrollable;
    mStmt->mCursor.mCursorType = c.mType;
    mStmt->mCursor.mSensitivity = c.mSensitivity;
    mStmt->mCursor.mConcurrency = c.mConcurrency;
    ulnPrepPreDowngrade(&mFn);
    EXPECT_EQ(c.mTypeAfter, mStmt->mCursor.mCursorType);
    EXPECT_EQ(c.mSensitivityAfter, mStmt->mCursor.mSensitivity);
    EXPECT_EQ(c.mConcurrencyAfter, mStmt->mCursor.mConcurrency);
    EXPECT_EQ(c.mWarnings, ulntest::diagCount(mStmt));
  }
}

TEST_F(Prepared, BindChecks) {
  acp_sint32_t sValue = 0;
  acp_sint32_t sIndicator = 0;
  acp_char_t sText[8];
  struct ColCase {
    acp_uint16_t mColumn;
    acp_sint16_t mType;
    acp_sint32_t mLength;
    const char* mState;
  };
  // Column 0 accepts only some C types and answers 07006 for the others. Column 1 rejects an
  // unknown type with HY003 and bad buffer lengths with HY090.
  const ColCase sCols[] = {{0, -2, 8, ""},      {0, -18, 4, ""},      {0, 1, 8, "07006"}, {1, 9, 8, "HY003"},
                           {1, 1, 0, "HY090"},  {1, -2, -1, "HY090"}, {1, -16, 0, ""},    {2, 91, 0, ""}};
  for (const ColCase& c : sCols) {
    const SQLRETURN sRc = ulnBindCol(mStmt, c.mColumn, c.mType, sText, c.mLength, &sIndicator);
    // An empty state marks a case expected to succeed, and any other state the SQLSTATE of the
    // failure.
    EXPECT_EQ(c.mState[0] == '\0' ? SQL_SUCCESS : SQL_ERROR, sRc) << c.mColumn << "/" << c.mType;
    if (c.mState[0] != '\0') {
      EXPECT_EQ(c.mState, ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
    }
  }
  // SQL_C_SLONG with buffer length 0: octet length 4.
  EXPECT_EQ(4, ulnDescGetDescRec(ulnStmtGetArd(mStmt), 1)->mMeta.mOctetLength);
  EXPECT_EQ(-32768, ulnDescGetDescRec(ulnStmtGetArd(mStmt), 1)->mMeta.mPrecision);

  struct ParamCase {
    acp_uint16_t mNumber;
    acp_sint16_t mIo;
    acp_sint16_t mCType;
    acp_sint16_t mSqlType;
    void* mValue;
    acp_sint32_t mLength;
    acp_sint32_t mIndicator;  // 1000: no indicator pointer
    const char* mState;
  };
  const ParamCase sParams[] = {
      {1, SQL_PARAM_INPUT, -16, 4, nullptr, 0, -1, ""},           // NULL sent
      {1, SQL_PARAM_INPUT, -16, 4, nullptr, 0, -100, "HY009"},    // data at execution needs a pointer
      {1, SQL_PARAM_INPUT, -16, 4, nullptr, 0, 1000, "HY009"},
      {1, SQL_PARAM_INPUT, -16, 4, nullptr, 0, -2, ""},
      {0, SQL_PARAM_INPUT, -16, 4, &sValue, 0, 0, "07009"},
      {1, 3, -16, 4, &sValue, 0, 0, "HY105"},
      {1, SQL_PARAM_INPUT, -16, 4, &sValue, -1, 0, "HY090"},
      {1, SQL_PARAM_OUTPUT, 1, 12, nullptr, 8, 0, "HY009"},
      {1, SQL_PARAM_OUTPUT, -16, 4, nullptr, 8, 0, ""},
      {1, SQL_PARAM_INPUT, 91, 92, &sValue, 0, 0, "07006"},       // DATE buffer, TIME type
      {1, SQL_PARAM_INPUT, 92, 91, &sValue, 0, 0, "07006"},
      {1, SQL_PARAM_INPUT, 91, 93, &sValue, 0, 0, ""},
      {1, SQL_PARAM_INPUT, -16, 10002, &sValue, 0, 0, "HY004"},
      {1, SQL_PARAM_INPUT, 9, 4, &sValue, 0, 0, "HY003"},
      {1, SQL_PARAM_INPUT, 110, 4, &sValue, 0, 0, "07006"},       // INTERVAL buffer only binds NULL
  };
  for (const ParamCase& c : sParams) {
    // The same sIndicator serves every case, so it is reset before each call.
    sIndicator = c.mIndicator;
    // Every case binds with column size 10 and 0 decimal digits. Only the sentinel 1000 passes a
    // null indicator pointer.
    const SQLRETURN sRc = ulnBindParameter(mStmt, c.mNumber, nullptr, c.mIo, c.mCType, c.mSqlType, 10, 0, c.mValue,
                                           c.mLength, c.mIndicator == 1000 ? nullptr : &sIndicator);
    EXPECT_EQ(c.mState[0] == '\0' ? SQL_SUCCESS : SQL_ERROR, sRc) << c.mCType << "/" << c.mSqlType;
    if (c.mState[0] != '\0') {
      EXPECT_EQ(c.mState, ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
    }
  }
  // Directions as stored, and the application length value.
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT_OUTPUT, -16, 4, 0, 0, &sValue, 0,
                                          &sIndicator));
  // The IPD keeps its own code for the direction. INPUT_OUTPUT is stored as 3, while 3 passed as
  // the direction argument was rejected above with HY105.
  EXPECT_EQ(3u, ulnDescGetDescRec(ulnStmtGetIpd(mStmt), 2)->mParamInOut);
  acp_sint32_t sLengthValue = 7;
  sIndicator = -1;
  // A negative indicator takes precedence over the length value.
  EXPECT_EQ(-1, ulnBindGetUserIndLenValue(&sIndicator, &sLengthValue));
  sIndicator = 0;
  // With indicator 0 and a separate length pointer, the length value 7 is returned.
  EXPECT_EQ(7, ulnBindGetUserIndLenValue(&sIndicator, &sLengthValue));
  // With no length pointer, the value is SQL_NTS, even when an indicator is given.
  EXPECT_EQ(SQL_NTS, ulnBindGetUserIndLenValue(&sIndicator, nullptr));
  EXPECT_EQ(SQL_NTS, ulnBindGetUserIndLenValue(nullptr, nullptr));
  // When both pointers are the same variable, its value 0 is returned.
  EXPECT_EQ(0, ulnBindGetUserIndLenValue(&sIndicator, &sIndicator));
  // The estimate follows the bindings: the IPD octet lengths (TIMESTAMP 30,
  // INTEGER 10) and 8 per parameter.
  EXPECT_EQ(56u, mStmt->mParamRowSizeEstimate);
  EXPECT_EQ(3u, mStmt->mInOutTypeMask);
}

}  // namespace
