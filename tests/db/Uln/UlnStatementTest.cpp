// Statements against the server stand-in with its SQL stage on SQLite
// (tools/dbsrv as a real process): prepare (plain, deferred, by name,
// multi-statement, keyset-driven), describe, column attributes, parameter
// description and binding, and the bind information sent before execution.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "UlnServerUtil.h"
#include "ulnBind.h"
#include "ulnCommunication.h"
#include "ulnConnect.h"
#include "ulnDescribe.h"
#include "ulnPrepare.h"

namespace {

using ulntest::diagOf;
using ulntest::SessionServer;

// The product's binding table as it creates it, and a table of every main
// type.
const char* const kInit =
    "CREATE TABLE TBL_PREG_BINDING_1 ( VCID NUMERIC(3), mRowId NUMERIC(10), mBindId NUMERIC(20), mInstId "
    "NUMERIC(3), mAor VARCHAR(128), mPrid VARCHAR(128) NULL, mSipCallId VARCHAR(128), mCanContact VARCHAR(128), "
    "mContact VARCHAR(256), mContactInfoFlag NUMERIC(10), mUaInfo VARCHAR(128) NULL, mUEAddr VARCHAR(152), "
    "mRmtAddr VARCHAR(152), mExpires NUMERIC(10), mServiceRte VARCHAR(128), mIK VARCHAR(64) NULL, mCK VARCHAR(64) "
    "NULL, mBindState NUMERIC(3), mPAssocURICnt NUMERIC(3), mPAssocURI VARCHAR(1024) NULL, mPKTUEIP VARCHAR(128) "
    "NULL, mFlags VARCHAR(16), mBindTime VARCHAR(64), CONSTRAINT tbl_preg_binding_pk_1 PRIMARY KEY (mBindId) );\n"
    "CREATE UNIQUE INDEX tbl_preg_binding_uk_1 ON TBL_PREG_BINDING_1(VCID, mRowId ) INDEXTYPE IS BTREE;\n"
    "CREATE TABLE ALLTYPES (N NUMERIC(10,3) NOT NULL, I INTEGER, S SMALLINT, B BIGINT, V VARCHAR(20), C CHAR(8), "
    "D DOUBLE, R REAL, DT DATE, BL BLOB, CL CLOB);\n";

// Each test gets its own server process, database file and init script, plus a connected
// connection and one statement in mStmt. TearDown undoes these in reverse order.
class Statement : public ulntest::Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    char sPath[64];
    // mkstemp needs the trailing XXXXXX. The pid keeps parallel runs apart, and 64 bytes holds the
    // prefix, pid and suffix.
    snprintf(sPath, sizeof(sPath), "/tmp/uln_init_%d_XXXXXX", getpid());
    const int fd = mkstemp(sPath);
    ASSERT_GE(fd, 0);
    mInit = sPath;
    // The whole script must be written in one call, or the server would start from a partial
    // schema.
    ASSERT_EQ(static_cast<ssize_t>(strlen(kInit)), write(fd, kInit, strlen(kInit)));
    close(fd);
    // The database name is derived from the unique script name, so it is unique too.
    mDb = mInit + ".db";
    ASSERT_TRUE(mServer.start({"sql=" + mDb}, {"--init", mInit}));
    ASSERT_EQ(SQL_SUCCESS, connect(""));
    mStmt = newStmt();
  }
  void TearDown() override {
    // Disconnects only if connected, and before Family::TearDown frees the handles. The server
    // stops after the driver is done with it, and then both files are removed.
    if (mDbc != nullptr && mDbc->mIsConnected != 0) (void)ulnDisconnect(mDbc);
    Family::TearDown();
    mServer.stop();
    unlink(mInit.c_str());
    unlink(mDb.c_str());
  }
  SQLRETURN connect(const std::string& aMore) {
    // aMore is appended as it stands, so it must begin with its own separator, for example ";X=1".
    const std::string s = "DSN=127.0.0.1;PORT_NO=" + mServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5" + aMore;
    return ulnDriverConnect(mDbc, s.c_str(), SQL_NTS, nullptr, 0, nullptr);
  }
  // Request lines of the session (the login's are left out).
  std::vector<std::string> statementRequests() {
    std::vector<std::string> sOut;
    for (const std::string& s : mServer.requestsOf(1)) {
      if (s.compare(0, 9, "ConnectEx") != 0 && s.compare(0, 13, "PropertySetV2") != 0 &&
          s.compare(0, 11, "PropertyGet") != 0) {
        sOut.push_back(s);
      }
    }
    return sOut;
  }
  // Counts requests that start with aPrefix. "ParamInfoGet stmt=" is a stricter prefix than
  // "ParamInfoGet".
  size_t countOf(const std::string& aPrefix) {
    size_t n = 0;
    for (const std::string& s : statementRequests()) n += s.compare(0, aPrefix.size(), aPrefix) == 0 ? 1 : 0;
    return n;
  }
  // Returns the text up to the first NUL of a 256-byte buffer; the reported length is not checked.
  std::string colText(acp_uint16_t aColumn, acp_uint16_t aField) {
    acp_char_t sText[256] = {};
    acp_sint16_t sLength = 0;
    EXPECT_EQ(SQL_SUCCESS, ulnColAttribute(mStmt, aColumn, aField, sText, sizeof(sText), &sLength, nullptr));
    return sText;
  }
  acp_sint32_t colNumber(acp_uint16_t aColumn, acp_uint16_t aField) {
    // -999 shows whether the call wrote the numeric value at all.
    acp_sint32_t sValue = -999;
    EXPECT_EQ(SQL_SUCCESS, ulnColAttribute(mStmt, aColumn, aField, nullptr, 0, nullptr, &sValue));
    return sValue;
  }

  SessionServer mServer;
  std::string mInit;
  std::string mDb;
  ulnStmt* mStmt = nullptr;
};

TEST_F(Statement, DescribesEveryMainType) {
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "SELECT N, I, S, B, V, C, D, R, DT, BL, CL FROM ALLTYPES", SQL_NTS,
                                    nullptr));
  acp_sint16_t sCount = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnNumResultCols(mStmt, &sCount));
  ASSERT_EQ(11, sCount);
  struct Expected {
    const char* mName;
    acp_sint16_t mType;
    acp_sint32_t mSize;
    acp_sint16_t mDigits;
    const char* mTypeName;
  };
  // Types are the ODBC SQL type codes: 2 NUMERIC, 4 INTEGER, 5 SMALLINT, -5 BIGINT, 12 VARCHAR, 1
  // CHAR, 8 DOUBLE, 7 REAL and 93 TYPE_TIMESTAMP. The large objects report their own codes and a
  // size of -4.
  const Expected sCases[] = {{"N", 2, 10, 3, "NUMERIC"},   {"I", 4, 10, 0, "INTEGER"},  {"S", 5, 5, 0, "SMALLINT"},
                             {"B", -5, 19, 0, "BIGINT"},  {"V", 12, 20, 0, "VARCHAR"}, {"C", 1, 8, 0, "CHAR"},
                             {"D", 8, 15, 0, "DOUBLE"},   {"R", 7, 7, 0, "REAL"},      {"DT", 93, 30, 0, "DATE"},
                             {"BL", 30, -4, 0, "BLOB"},   {"CL", 40, -4, 0, "CLOB"}};
  for (acp_uint16_t i = 1; i <= 11; i++) {
    const Expected& e = sCases[i - 1];
    acp_char_t sName[32] = {};
    acp_sint16_t sNameLength = 0, sType = 0, sDigits = -1, sNullable = -1;
    acp_sint32_t sSize = 0;
    ASSERT_EQ(SQL_SUCCESS, ulnDescribeCol(mStmt, i, sName, sizeof(sName), &sNameLength, &sType, &sSize, &sDigits,
                                          &sNullable))
        << i;
    EXPECT_STREQ(e.mName, sName);
    EXPECT_EQ(e.mType, sType) << e.mName;
    EXPECT_EQ(e.mSize, sSize) << e.mName;
    EXPECT_EQ(e.mDigits, sDigits) << e.mName;
    // Only N is declared NOT NULL, so column 1 reports 0 and all others report 1.
    EXPECT_EQ(i == 1 ? 0 : 1, sNullable) << e.mName;
    EXPECT_EQ(e.mTypeName, colText(i, SQL_DESC_TYPE_NAME));
    EXPECT_EQ("ALLTYPES", colText(i, SQL_DESC_BASE_TABLE_NAME));
    EXPECT_EQ("SYS", colText(i, SQL_DESC_SCHEMA_NAME));
    // 2 is ODBC's SQL_ATTR_READWRITE_UNKNOWN.
    EXPECT_EQ(2, colNumber(i, SQL_DESC_UPDATABLE));
  }
  // The DATE column is described as a timestamp. Its verbose type 9 and literal prefix "{ts'"
  // follow from that.
  EXPECT_EQ(30, colNumber(9, SQL_DESC_DISPLAY_SIZE));
  EXPECT_EQ(9, colNumber(9, SQL_DESC_TYPE));  // SQL_DATETIME
  EXPECT_EQ("{ts'", colText(9, SQL_DESC_LITERAL_PREFIX));
  EXPECT_EQ(1, colNumber(5, SQL_DESC_CASE_SENSITIVE));
  EXPECT_EQ(0, colNumber(2, SQL_DESC_CASE_SENSITIVE));
  EXPECT_EQ(1, colNumber(1, SQL_DESC_FIXED_PREC_SCALE));
  EXPECT_EQ(-4, colNumber(10, SQL_DESC_DISPLAY_SIZE));
  // SQL_DESC_COUNT is a header field, so any column number gives the 11 columns.
  EXPECT_EQ(11, colNumber(3, SQL_DESC_COUNT));

  // Long-data compatibility shows the large objects as the long types.
  mDbc->mLongDataCompat = 1;
  acp_sint16_t sType = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnDescribeCol(mStmt, 10, nullptr, 0, nullptr, &sType, nullptr, nullptr, nullptr));
  EXPECT_EQ(-4, sType);
  EXPECT_EQ(-1, colNumber(11, SQL_DESC_CONCISE_TYPE));
  mDbc->mLongDataCompat = 0;

  // Errors of the describe operations.
  EXPECT_EQ(SQL_ERROR, ulnDescribeCol(mStmt, 12, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("07009", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnDescribeCol(mStmt, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
  // Field 32 is an identifier the driver knows but does not support (HYC00). 9999 is not an
  // identifier at all (HY091).
  EXPECT_EQ(SQL_ERROR, ulnColAttribute(mStmt, 1, 32, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ("HYC00", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnColAttribute(mStmt, 1, 9999, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ("HY091", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnNumResultCols(mStmt, nullptr));
  EXPECT_EQ("HY009", diagOf(SQL_HANDLE_STMT, mStmt).mState);

  // A name cut by a small buffer.
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "SELECT V AS ABCDEFGHIJ FROM ALLTYPES", SQL_NTS, nullptr));
  // 5 bytes hold 4 characters and the NUL. The length still reports the full 10 of ABCDEFGHIJ, and
  // 01004 marks the cut.
  acp_char_t sSmall[5];
  acp_sint16_t sLength = 0;
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
            ulnDescribeCol(mStmt, 1, sSmall, sizeof(sSmall), &sLength, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ("ABCD", sSmall);
  EXPECT_EQ(10, sLength);
  EXPECT_EQ("01004", diagOf(SQL_HANDLE_STMT, mStmt).mState);

  // A statement without result columns.
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "DELETE FROM ALLTYPES WHERE I = 1", SQL_NTS, nullptr));
  EXPECT_EQ(SQL_ERROR, ulnDescribeCol(mStmt, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("07005", diagOf(SQL_HANDLE_STMT, mStmt).mState);
}

TEST_F(Statement, DescribesTheBindingTableAsItsSqlDeclaresIt) {
  // The literal 18446744073709551615 is 2^64-1, above the signed 64-bit range, and the prepare
  // must still accept it.
  ASSERT_EQ(SQL_SUCCESS,
            ulnPrepare(mStmt, "SELECT * FROM TBL_PREG_BINDING_1 WHERE mBindId = 18446744073709551615", SQL_NTS,
                       nullptr));
  struct Expected {
    const char* mName;
    acp_sint16_t mType;
    acp_sint32_t mSize;
  };
  // Declared precisions come back as column sizes. No scale is declared, so all digits are 0.
  const Expected sCases[] = {{"VCID", 2, 3},           {"mRowId", 2, 10},       {"mBindId", 2, 20},
                             {"mInstId", 2, 3},        {"mAor", 12, 128},       {"mPrid", 12, 128},
                             {"mSipCallId", 12, 128},  {"mCanContact", 12, 128}, {"mContact", 12, 256},
                             {"mContactInfoFlag", 2, 10}, {"mUaInfo", 12, 128}, {"mUEAddr", 12, 152},
                             {"mRmtAddr", 12, 152},    {"mExpires", 2, 10},     {"mServiceRte", 12, 128},
                             {"mIK", 12, 64},          {"mCK", 12, 64},         {"mBindState", 2, 3},
                             {"mPAssocURICnt", 2, 3},  {"mPAssocURI", 12, 1024}, {"mPKTUEIP", 12, 128},
                             {"mFlags", 12, 16},       {"mBindTime", 12, 64}};
  acp_sint16_t sCount = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnNumResultCols(mStmt, &sCount));
  ASSERT_EQ(23, sCount);
  for (acp_uint16_t i = 1; i <= 23; i++) {
    acp_char_t sName[64] = {};
    acp_sint16_t sType = 0, sDigits = -1;
    acp_sint32_t sSize = 0;
    ASSERT_EQ(SQL_SUCCESS,
              ulnDescribeCol(mStmt, i, sName, sizeof(sName), nullptr, &sType, &sSize, &sDigits, nullptr));
    EXPECT_STREQ(sCases[i - 1].mName, sName);
    EXPECT_EQ(sCases[i - 1].mType, sType) << sName;
    EXPECT_EQ(sCases[i - 1].mSize, sSize) << sName;
    EXPECT_EQ(0, sDigits) << sName;
  }
  // The primary key is not nullable.
  EXPECT_EQ(0, colNumber(3, SQL_DESC_NULLABLE));
  EXPECT_EQ(1, colNumber(6, SQL_DESC_NULLABLE));
}

TEST_F(Statement, PrepareSendsPrepareAndColumnInformationInOneExchange) {
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "SELECT I FROM ALLTYPES WHERE V = ? AND N > ?", SQL_NTS, nullptr));
  // After login only two requests are seen, Prepare then ColumnInfoGet. Column information for the
  // query comes with the prepare, without a separate call.
  const std::vector<std::string> sRequests = statementRequests();
  ASSERT_EQ(2u, sRequests.size());
  EXPECT_NE(std::string::npos, sRequests[0].find("Prepare stmt=0 mode=2"));
  EXPECT_NE(std::string::npos, sRequests[0].find("params=2 resultsets=1"));
  EXPECT_EQ(0u, sRequests[1].find("ColumnInfoGet"));
  EXPECT_EQ(2, mStmt->mParamCount);
  EXPECT_EQ(0x40000u, mStmt->mStatementType);
  EXPECT_EQ(1, ulnStmtGetColumnCount(mStmt));
  // A prepared query with a result set ends in S3.
  EXPECT_EQ(ULN_S_S3, ulntest::stateOf(mStmt));

  // Errors of the server map through its codes; a text SQLite refuses.
  EXPECT_EQ(SQL_ERROR, ulnPrepare(mStmt, "SELECT FROM WHERE", SQL_NTS, nullptr));
  EXPECT_EQ("42000", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnPrepare(mStmt, "SELECT * FROM NOSUCH", SQL_NTS, nullptr));
  EXPECT_EQ("42S02", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnPrepare(mStmt, "SELECT NOPE FROM ALLTYPES", SQL_NTS, nullptr));
  EXPECT_EQ("42S22", diagOf(SQL_HANDLE_STMT, mStmt).mState);

  // Argument checks come first and send nothing.
  const size_t sBefore = statementRequests().size();
  EXPECT_EQ(SQL_ERROR, ulnPrepare(mStmt, nullptr, SQL_NTS, nullptr));
  EXPECT_EQ("HY009", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnPrepare(mStmt, "", SQL_NTS, nullptr));
  EXPECT_EQ("HY090", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnPrepare(mStmt, "SELECT 1", 0, nullptr));
  EXPECT_EQ(sBefore, statementRequests().size());
}

TEST_F(Statement, EscapesAreRewrittenBeforeTheServerSeesThem) {
  // On failure, the message shows the diagnostic and how many requests the server saw.
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "SELECT {d '2024-01-31'} FROM DUAL", SQL_NTS, nullptr))
      << diagOf(SQL_HANDLE_STMT, mStmt).mState << diagOf(SQL_HANDLE_STMT, mStmt).mMessage << " "
      << mServer.requests().size();
  EXPECT_NE(std::string::npos,
            statementRequests()[0].find("text=SELECT TO_DATE('2024-01-31','YYYY-MM-DD') FROM DUAL"));
}

TEST_F(Statement, LongTextReachesTheServerIntact) {
  // 70,000 bytes: a comment long enough to need three blocks.
  std::string sText = "SELECT I FROM ALLTYPES /*";
  sText.append(70000 - sText.size() - 2, 'x');
  sText += "*/";
  ASSERT_EQ(70000u, sText.size());
  // The byte sum is compared with the one the server computes, so a lost or reordered block
  // between pieces would show.
  unsigned long sSum = 0;
  for (unsigned char c : sText) sSum += c;
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, sText.c_str(), SQL_NTS, nullptr));
  EXPECT_NE(std::string::npos, statementRequests()[0].find("length=70000 sum=" + std::to_string(sSum)));
  EXPECT_EQ(1, ulnStmtGetColumnCount(mStmt));
}

TEST_F(Statement, DeferredPrepareSendsNothingUntilDescribed) {
  mStmt->mAttrDeferredPrepare = 1;
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "SELECT I, V FROM ALLTYPES", SQL_NTS, nullptr));
  // A deferred prepare sends nothing and stays in S2, because the statement kind is not known yet.
  EXPECT_TRUE(statementRequests().empty());
  EXPECT_EQ(ULN_S_S2, ulntest::stateOf(mStmt));
  acp_sint16_t sCount = 0;
  // Asking for the column count forces the deferred prepare. It moves to S3 and clears the marker.
  ASSERT_EQ(SQL_SUCCESS, ulnNumResultCols(mStmt, &sCount));
  EXPECT_EQ(2, sCount);
  EXPECT_EQ(2u, statementRequests().size());  // Prepare and ColumnInfoGet, one exchange
  EXPECT_EQ(ULN_S_S3, ulntest::stateOf(mStmt));
  EXPECT_EQ(nullptr, mStmt->mDeferredPrepareStateFunc);
  ASSERT_EQ(SQL_SUCCESS, ulnDescribeCol(mStmt, 2, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
  // Later describes use the column information already received, so the request count stays at 2.
  EXPECT_EQ(2u, statementRequests().size());
}

TEST_F(Statement, MultiStatementTextsPrepareOnSubStatements) {
  mStmt->mAttrMultiStatement = 1;
  // The text splits at ';'. The empty pieces from ";;" and trailing spaces are dropped, leaving
  // two sub-statements, each sent as Prepare plus ColumnInfoGet, hence 4 requests.
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "select I from ALLTYPES; select V, C from ALLTYPES;;  ", SQL_NTS, nullptr));
  ASSERT_EQ(1, mStmt->mIsSubStmtMode);
  ulnStmt* sSecond = ulnStmtGetNextSubStmt(mStmt);
  ASSERT_NE(mStmt, sSecond);
  // Sub-statements form a ring: the second's next is the first again.
  EXPECT_EQ(mStmt, ulnStmtGetNextSubStmt(sSecond));
  EXPECT_EQ(1, ulnStmtGetColumnCount(mStmt));
  EXPECT_EQ(2, ulnStmtGetColumnCount(sSecond));
  const std::vector<std::string> sRequests = statementRequests();
  ASSERT_EQ(4u, sRequests.size());
  EXPECT_NE(std::string::npos, sRequests[0].find("text=select I from ALLTYPES"));
  EXPECT_NE(std::string::npos, sRequests[2].find("text=select V, C from ALLTYPES"));
  // Each sub-statement's text is sent without its ';'.
  EXPECT_EQ(std::string::npos, sRequests[2].find(";"));

  // Parameters count over the sub-statements; a shorter text drops the rest.
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "select I from ALLTYPES where I = ?; delete from ALLTYPES where V = ?",
                                    SQL_NTS, nullptr));
  acp_sint16_t sParams = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnNumParams(mStmt, &sParams));
  // Parameter counts add over the sub-statements: one marker in each gives 2.
  EXPECT_EQ(2, sParams);
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "select I from ALLTYPES", SQL_NTS, nullptr));
  // A single-statement text leaves the statement as a ring of one.
  EXPECT_EQ(mStmt, ulnStmtGetNextSubStmt(mStmt));
}

TEST_F(Statement, KeysetDrivenQueryIsPreparedInTwoExchanges) {
  mStmt->mCursor.mCursorType = SQL_CURSOR_KEYSET_DRIVEN;
  mStmt->mCursor.mScrollable = SQL_SCROLLABLE;
  mStmt->mCursor.mSensitivity = 2;  // SQL_SENSITIVE
  const char* sText = "select I, V from ALLTYPES where I > 1";
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, sText, SQL_NTS, nullptr));
  const std::vector<std::string> sRequests = statementRequests();
  ASSERT_EQ(4u, sRequests.size());
  // Request 0 prepares the query with _PROWID put first. Request 2 prepares a keyset query that
  // selects only _PROWID under the same FROM and WHERE.
  EXPECT_NE(std::string::npos, sRequests[0].find("mode=6 "));
  EXPECT_NE(std::string::npos, sRequests[0].find("text=SELECT _PROWID, I, V from ALLTYPES where I > 1"));
  EXPECT_NE(std::string::npos, sRequests[2].find("text=SELECT _PROWID from ALLTYPES where I > 1"));
  // The rowset text ends open at "IN (?", so markers can be added for the keys of each rowset.
  EXPECT_STREQ("SELECT _PROWID, I, V from ALLTYPES WHERE _PROWID IN (?", mStmt->mQstrForRowset);
  // The backup IRD has the row id and the two columns.
  ASSERT_NE(nullptr, mStmt->mKeysetIrd);
  // The column count excludes the row id.
  EXPECT_EQ(2, ulnStmtGetColumnCount(mStmt));

  // A keyset the server cannot give falls back to a static cursor.
  ulnStmt* sOther = newStmt();
  sOther->mCursor.mCursorType = SQL_CURSOR_KEYSET_DRIVEN;
  sOther->mCursor.mScrollable = SQL_SCROLLABLE;
  sOther->mCursor.mSensitivity = 2;
  // A FROM list with a derived table cannot take the keyset form. The prepare still succeeds with
  // info, and the cursor drops to static with exactly one 01S02 record.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnPrepare(sOther, "select I from ALLTYPES, (select 1) x", SQL_NTS, nullptr));
  EXPECT_EQ(SQL_CURSOR_STATIC, sOther->mCursor.mCursorType);
  EXPECT_EQ(1, ulntest::diagCount(sOther));
  EXPECT_EQ("01S02", diagOf(SQL_HANDLE_STMT, sOther).mState);
  EXPECT_NE(std::string::npos, diagOf(SQL_HANDLE_STMT, sOther).mMessage.find("downgraded to SQL_CURSOR_STATIC"));
}

TEST_F(Statement, CursorHoldIsTurnedOffForQueriesUnderAutocommit) {
  mStmt->mCursor.mHoldability = SQL_CURSOR_HOLD_ON;
  // A hold cursor on a query becomes hold-off, and the prepare reports it with
  // SQL_SUCCESS_WITH_INFO.
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, ulnPrepare(mStmt, "SELECT I FROM ALLTYPES", SQL_NTS, nullptr));
  EXPECT_EQ(SQL_CURSOR_HOLD_OFF, mStmt->mCursor.mHoldability);
  EXPECT_NE(std::string::npos, diagOf(SQL_HANDLE_STMT, mStmt).mMessage.find("SQL_ATTR_CURSOR_HOLD changed"));
}

TEST_F(Statement, DescribeParamAnswersBoundLocallyAndAsksOnceForUnbound) {
  ASSERT_EQ(SQL_SUCCESS,
            ulnPrepare(mStmt, "INSERT INTO ALLTYPES (V, N, I) VALUES (?, ?, ?)", SQL_NTS, nullptr));
  acp_sint32_t sValue = 5;
  // Parameter 3 is bound as C type -16 (SQL_C_SLONG) with SQL type 4 (INTEGER).
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 3, nullptr, SQL_PARAM_INPUT, -16, 4, 0, 0, &sValue, 0, nullptr));
  acp_sint16_t sType = 0, sDigits = -1, sNullable = -1;
  acp_sint32_t sSize = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnDescribeParam(mStmt, 3, &sType, &sSize, &sDigits, &sNullable));
  // A bound parameter is described from its binding, so no ParamInfoGet goes out.
  EXPECT_EQ(4, sType);
  EXPECT_EQ(0u, countOf("ParamInfoGet"));

  // The unbound parameter 1 asks the server once. The request carries param=0 and the answer is
  // VARCHAR(20) from column V.
  ASSERT_EQ(SQL_SUCCESS, ulnDescribeParam(mStmt, 1, &sType, &sSize, &sDigits, &sNullable));
  EXPECT_EQ(12, sType);
  EXPECT_EQ(20, sSize);
  EXPECT_EQ(0, sDigits);
  EXPECT_EQ(1u, countOf("ParamInfoGet stmt="));
  EXPECT_NE(std::string::npos, statementRequests().back().find("param=0"));
  ASSERT_EQ(SQL_SUCCESS, ulnDescribeParam(mStmt, 2, &sType, &sSize, &sDigits, &sNullable));
  // Parameter 2 takes N's NUMERIC(10,3): size 10 and 3 digits.
  EXPECT_EQ(2, sType);
  EXPECT_EQ(10, sSize);
  EXPECT_EQ(3, sDigits);
  // The bound one kept its binding.
  ASSERT_EQ(SQL_SUCCESS, ulnDescribeParam(mStmt, 3, &sType, &sSize, &sDigits, &sNullable));
  EXPECT_EQ(4, sType);

  // Parameter 4 is past the three markers, giving 07009. Parameter 0 is refused too.
  EXPECT_EQ(SQL_ERROR, ulnDescribeParam(mStmt, 4, &sType, &sSize, &sDigits, &sNullable));
  EXPECT_EQ("07009", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnDescribeParam(mStmt, 0, &sType, &sSize, &sDigits, &sNullable));

  // "column op ?" and size-0 defaults of a bound parameter.
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "SELECT I FROM ALLTYPES WHERE C = ? AND D > ?", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnDescribeParam(mStmt, 1, &sType, &sSize, nullptr, nullptr));
  // "C = ?" takes column C's CHAR(8).
  EXPECT_EQ(1, sType);
  EXPECT_EQ(8, sSize);
  acp_char_t sText[8] = "abc";
  acp_sint32_t sNts = SQL_NTS;
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, 1, 12, 0, 0, sText, 8, &sNts));
  // Bound as VARCHAR with column size 0, the parameter describes with a size of 32000.
  ASSERT_EQ(SQL_SUCCESS, ulnDescribeParam(mStmt, 2, &sType, &sSize, nullptr, nullptr));
  EXPECT_EQ(12, sType);
  EXPECT_EQ(32000, sSize);
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, 1, 2, 0, 0, sText, 8, &sNts));
  // Bound as NUMERIC with column size 0 and 0 digits, it describes as 38 with 20 digits.
  ASSERT_EQ(SQL_SUCCESS, ulnDescribeParam(mStmt, 2, &sType, &sSize, &sDigits, nullptr));
  EXPECT_EQ(2, sType);
  EXPECT_EQ(38, sSize);
  EXPECT_EQ(20, sDigits);
}

TEST_F(Statement, BindInformationIsSentOnlyWhenItChanged) {
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO ALLTYPES (V, N) VALUES (?, ?)", SQL_NTS, nullptr));
  acp_char_t sText[21] = "x";
  acp_sint32_t sNts = SQL_NTS;
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, 1, 12, 20, 0, sText, 21, &sNts));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, 99, 2, 10, 3, sText, 21, &sNts));
  // Collects the parameter information inside a protocol context. Finalizing the context sends
  // whatever was queued, so the server log shows each step's result.
  auto sProcess = [&]() {
    ulnFnContext sFn;
    ulnInitializeFnContext(&sFn, ULN_FID_NONE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
    ulnPtContext* sPt = &mDbc->mPtContext;
    (void)ulnInitializeProtocolContext(&sFn, sPt);
    EXPECT_EQ(0, ulnParamProcess_INFOs(&sFn, sPt, 0));
    EXPECT_EQ(0, ulnFinalizeProtocolContext(&sFn, sPt));
  };
  sProcess();
  ASSERT_EQ(1u, countOf("ParamInfoSetList"));
  // VARCHAR as VARCHAR (12) with 20 and one argument; SQL_C_DEFAULT with a
  // NUMERIC parameter travels as VARCHAR text.
  EXPECT_NE(std::string::npos, statementRequests().back().find("[1 type=12 precision=20 scale=0 inout=1]"));
  EXPECT_NE(std::string::npos, statementRequests().back().find("[2 type=12 precision=10 scale=0 inout=1]"));
  // The same arguments again: nothing new is sent.
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, 1, 12, 20, 0, sText, 21, &sNts));
  sProcess();
  // Rebinding with identical arguments leaves nothing changed, so nothing is sent.
  EXPECT_EQ(1u, countOf("ParamInfoSetList"));
  // Another column size is sent.
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, 1, 12, 10, 0, sText, 21, &sNts));
  sProcess();
  EXPECT_EQ(2u, countOf("ParamInfoSetList"));
  // A new prepare makes it go again.
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO ALLTYPES (V, N) VALUES (?, ?)", SQL_NTS, nullptr));
  sProcess();
  EXPECT_EQ(3u, countOf("ParamInfoSetList"));
}

TEST_F(Statement, PrepareByNameBindsEveryPositionOfAName) {
  ASSERT_EQ(SQL_SUCCESS,
            ulnPrepare(mStmt, "SELECT I FROM ALLTYPES WHERE V = :a OR C = :a OR I = :b OR S = :a", SQL_NTS, "x"));
  // :a appears three times and :b once, and each occurrence is its own parameter.
  EXPECT_EQ(4, mStmt->mParamCount);  // the server counts each occurrence
  acp_char_t sText[8] = "v";
  acp_sint32_t sNts = SQL_NTS;
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, "a", SQL_PARAM_INPUT, 1, 12, 8, 0, sText, 8, &sNts));
  // Binding by the name "a" creates APD records at positions 1, 2 and 4, but not at 3, which
  // belongs to :b.
  for (acp_uint16_t i : {1, 2, 4}) {
    EXPECT_NE(nullptr, ulnDescGetDescRec(ulnStmtGetApd(mStmt), i)) << i;
  }
  EXPECT_EQ(nullptr, ulnDescGetDescRec(ulnStmtGetApd(mStmt), 3));
}

TEST_F(Statement, DirectModeOfANewStatementPreparesByCid) {
  ulnFnContext sFn;
  ulnInitializeFnContext(&sFn, ULN_FID_NONE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  ulnPtContext* sPt = &mDbc->mPtContext;
  (void)ulnInitializeProtocolContext(&sFn, sPt);
  // The direct-mode prepare is only queued; nothing is read back.
  ASSERT_EQ(0, ulnPrepareCore(&sFn, sPt, "SELECT I FROM ALLTYPES", SQL_NTS, ULN_PREPARE_MODE_DIRECT));
  // Nothing is read after a direct prepare: the caller adds the execute.
  EXPECT_TRUE(statementRequests().empty());
  ASSERT_EQ(0, ulnFinalizeProtocolContext(&sFn, sPt));
  const std::vector<std::string> sRequests = statementRequests();
  ASSERT_EQ(2u, sRequests.size());
  // A statement without a server id prepares by its client id, mStmtCID. The reply gives it an
  // mStatementID.
  EXPECT_EQ(0u, sRequests[0].find("PrepareByCID stmt=" + std::to_string(mStmt->mStmtCID) + " mode=3"));
  EXPECT_NE(0u, mStmt->mStatementID);
  // Once the statement has its id, direct mode prepares by id.
  (void)ulnInitializeProtocolContext(&sFn, sPt);
  ASSERT_EQ(0, ulnPrepareCore(&sFn, sPt, "SELECT V FROM ALLTYPES", SQL_NTS, ULN_PREPARE_MODE_DIRECT));
  ASSERT_EQ(0, ulnFinalizeProtocolContext(&sFn, sPt));
  // Index 2 is the third request, after the first exchange's two. From now on direct mode prepares
  // by id.
  EXPECT_EQ(0u, statementRequests()[2].find("Prepare stmt=" + std::to_string(mStmt->mStatementID) + " mode=3"));
}

TEST_F(Statement, ColumnListsLongerThanABlockArriveWhole) {
  // 150 columns of 250-character labels: about 44 KB of column
  // information, so the list continues in a second block.
  std::string sText = "SELECT ";
  for (int i = 0; i < 150; i++) {
    // Each label is 246 'L's plus a four-digit number from 1000 to 1149, so 250 characters. Column
    // i carries 999+i, so column 1 ends in 1000.
    std::string sLabel(246, 'L');
    sLabel += std::to_string(1000 + i);
    sText += (i == 0 ? "I AS " : ", I AS ") + sLabel;
  }
  sText += " FROM ALLTYPES";
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, sText.c_str(), SQL_NTS, nullptr));
  ASSERT_EQ(150, ulnStmtGetColumnCount(mStmt));
  for (acp_uint16_t i = 1; i <= 150; i++) {
    // 300 bytes hold a 250-character name and its NUL.
    acp_char_t sName[300] = {};
    ASSERT_EQ(SQL_SUCCESS, ulnDescribeCol(mStmt, i, sName, sizeof(sName), nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::string(246, 'L') + std::to_string(999 + i), sName);
  }
}

// The stand-in keeps NUMERIC values exact: two 20-digit ids one apart stay
// two rows (SQLite's NUMERIC affinity would make both the same REAL).
TEST(StatementServer, NumericIdsBeyondTheSignedRangeStayApart) {
  char sPath[64];
  snprintf(sPath, sizeof(sPath), "/tmp/uln_numeric_%d_XXXXXX", getpid());
  const int fd = mkstemp(sPath);
  ASSERT_GE(fd, 0);
  const std::string sInit = sPath;
  const std::string sDb = sInit + ".db";
  const std::string sSql =
      "CREATE TABLE T (ID NUMERIC(20) PRIMARY KEY, AMOUNT NUMERIC(12,2));\n"
      "INSERT INTO T VALUES (18446744073709551615, 1.50);\n"
      "INSERT INTO T VALUES (18446744073709551614, -0.25);\n"
      "INSERT INTO T VALUES (9223372036854775807, 2);\n";
  ASSERT_EQ(static_cast<ssize_t>(sSql.size()), write(fd, sSql.data(), sSql.size()));
  close(fd);
  {
    SessionServer sServer;
    // The server is started only to run the init script into the database and is then stopped. The
    // result is read with the sqlite3 command line.
    ASSERT_TRUE(sServer.start({"sql=" + sDb}, {"--init", sInit}));
    sServer.stop();
  }
  const std::string sCmd = "sqlite3 -separator ' ' " + sDb + " 'SELECT ID, typeof(ID), AMOUNT FROM T ORDER BY rowid'";
  FILE* sOut = popen(sCmd.c_str(), "r");
  ASSERT_NE(nullptr, sOut);
  std::string sText;
  char sBuffer[256];
  while (fgets(sBuffer, sizeof(sBuffer), sOut) != nullptr) sText += sBuffer;
  // pclose returns 0 only if sqlite3 exited with status 0.
  EXPECT_EQ(0, pclose(sOut));
  // typeof shows the storage class. The two 20-digit ids are kept as exact text, the signed
  // maximum fits an integer, and 1.50 reads back as 1.5.
  EXPECT_EQ(
      "18446744073709551615 text 1.5\n"
      "18446744073709551614 text -0.25\n"
      "9223372036854775807 integer 2\n",
      sText);
  unlink(sInit.c_str());
  unlink(sDb.c_str());
}

}  // namespace
