// Execution and results end to end against the server stand-in with its
// execution stage on SQLite (tools/dbsrv as a real process): parameter
// sets and row outcomes, SQL_NO_DATA by compatibility, data at execution,
// fetch in every orientation checked against the same query run directly
// through sqlite3 on the database file, GetData, transactions seen from a
// second connection, cancel from another thread, the product's binding
// table, and NUMERIC(20) and timestamp round trips.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "UlnServerUtil.h"
#include "UlnSqliteUtil.h"
#include "ulnAllocHandle.h"
#include "ulnBind.h"
#include "ulnCache.h"
#include "ulnCancel.h"
#include "ulnConnect.h"
#include "ulnDescribe.h"
#include "ulnExecute.h"
#include "ulnFetch.h"
#include "ulnGetData.h"
#include "ulnParamData.h"
#include "ulnPrepare.h"
#include "ulnStmtAttr.h"
#include "ulnTransaction.h"

namespace {

using ulntest::diagOf;
using ulntest::SessionServer;

// C data types given to ulnBindParameter, ulnBindCol and ulnGetData. kCSlong goes with 4-byte
// acp_sint32_t buffers, kCUbigint with an 8-byte acp_uint64_t and kCTimestamp with a SqlTimestamp.
constexpr acp_sint16_t kCChar = 1;
constexpr acp_sint16_t kCSlong = -16;
constexpr acp_sint16_t kCUbigint = -27;
constexpr acp_sint16_t kCTimestamp = 93;
// SQL types given as a parameter's column type. kTimestamp has the same value as kCTimestamp, but
// this one is passed in the SQL-type position and that one in the C-type position.
constexpr acp_sint16_t kVarchar = 12;
constexpr acp_sint16_t kNumeric = 2;
constexpr acp_sint16_t kTimestamp = 93;
// Statement attribute numbers for ulnSetStmtAttr. Plain values go through setAttr and array or
// counter addresses through setPtr. The parameter-set and row-set arrays they point at must hold
// at least as many entries as the set size.
constexpr acp_sint32_t kParamsetSize = 22;
constexpr acp_sint32_t kParamStatusPtr = 20;
constexpr acp_sint32_t kParamsProcessedPtr = 21;
constexpr acp_sint32_t kParamOperationPtr = 19;
constexpr acp_sint32_t kAtomic = 2027;
constexpr acp_sint32_t kRowArraySize = 27;
constexpr acp_sint32_t kRowStatusPtr = 25;
constexpr acp_sint32_t kPrefetchRows = 12001;

// Two bytes of year, five two-byte fields, then a four-byte fraction at offset 12: 16 bytes with
// no padding. This is why the round trip can compare whole structs with memcmp.
struct SqlTimestamp {
  acp_sint16_t year;
  acp_uint16_t month, day, hour, minute, second;
  acp_uint32_t fraction;
};

// Written to a temporary file and handed to the server with --init. T has a key for the
// duplicate-key cases, BIG has none and takes 1,000 generated rows, N20 holds NUMERIC(20) and
// DATE, and the binding table has 23 columns keyed on mBindId.
const char* const kInit =
    "CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(40));\n"
    "CREATE TABLE BIG (K INTEGER, V VARCHAR(20));\n"
    "CREATE TABLE N20 (mBindId NUMERIC(20), TS DATE);\n"
    "CREATE TABLE TBL_PREG_BINDING_1 ( VCID NUMERIC(3), mRowId NUMERIC(10), mBindId NUMERIC(20), mInstId "
    "NUMERIC(3), mAor VARCHAR(128), mPrid VARCHAR(128) NULL, mSipCallId VARCHAR(128), mCanContact VARCHAR(128), "
    "mContact VARCHAR(256), mContactInfoFlag NUMERIC(10), mUaInfo VARCHAR(128) NULL, mUEAddr VARCHAR(152), "
    "mRmtAddr VARCHAR(152), mExpires NUMERIC(10), mServiceRte VARCHAR(128), mIK VARCHAR(64) NULL, mCK VARCHAR(64) "
    "NULL, mBindState NUMERIC(3), mPAssocURICnt NUMERIC(3), mPAssocURI VARCHAR(1024) NULL, mPKTUEIP VARCHAR(128) "
    "NULL, mFlags VARCHAR(16), mBindTime VARCHAR(64), CONSTRAINT tbl_preg_binding_pk_1 PRIMARY KEY (mBindId) );\n";

// Each test gets its own server process, its own database file and a connected mDbc with one
// statement. mDbc, mEnv and newStmt come from ulntest::Family. Tests reach the same file through
// sqlite3 to check what the server really stored.
class Execution : public ulntest::Family {
 protected:
  // Family::SetUp runs first because mDbc must exist before connect. The server must be running
  // before connect, since the connect string needs its port.
  void SetUp() override {
    Family::SetUp();
    char sPath[64];
    // mkstemp replaces the six X's and creates the file; the pid keeps parallel test processes
    // apart, and a negative fd fails the test.
    snprintf(sPath, sizeof(sPath), "/tmp/uln_exec_%d_XXXXXX", getpid());
    const int fd = mkstemp(sPath);
    ASSERT_GE(fd, 0);
    mInit = sPath;
    // A short write would give the server a truncated schema, so the full length must come back.
    ASSERT_EQ(static_cast<ssize_t>(strlen(kInit)), write(fd, kInit, strlen(kInit)));
    close(fd);
    // The database path is derived from the init path, so TearDown can remove both from mInit
    // alone.
    mDb = mInit + ".db";
    ASSERT_TRUE(mServer.start({"sql=" + mDb}, {"--init", mInit}));
    ASSERT_TRUE(SQL_SUCCEEDED(connect(mDbc, "")));
    mStmt = newStmt();
  }
  // Connections are dropped while the server still runs. Statements and the second DBC are forced
  // into states that ulnFreeHandle accepts before they are freed. The server is stopped and the
  // files removed only after Family::TearDown.
  void TearDown() override {
    if (mDbc != nullptr && mDbc->mIsConnected != 0) (void)ulnDisconnect(mDbc);
    if (mDbc2 != nullptr) {
      if (mDbc2->mIsConnected != 0) (void)ulnDisconnect(mDbc2);
      // Takes the first node on every pass, so the loop ends only as freed statements leave
      // mStmtList.
      while (acpListIsEmpty(&mDbc2->mStmtList) == ACP_FALSE) {
        ulnStmt* s = static_cast<ulnStmt*>(acpListGetFirstNode(&mDbc2->mStmtList)->mObj);
        ulntest::setState(s, ULN_S_S1);
        (void)ulnFreeHandle(SQL_HANDLE_STMT, s);
      }
      ulntest::setState(mDbc2, ULN_S_C2);
      (void)ulnFreeHandle(SQL_HANDLE_DBC, mDbc2);
    }
    // mSqlite is opened on demand by sqliteRows through its pointer argument and is closed here
    // before the file is unlinked.
    if (mSqlite != nullptr) sqlite3_close(mSqlite);
    Family::TearDown();
    mServer.stop();
    unlink(mInit.c_str());
    // Also removes the write-ahead and shared-memory files that SQLite may leave beside the
    // database; unlink results on missing names are ignored.
    for (const char* sSuffix : {"", "-wal", "-shm"}) unlink((mDb + sSuffix).c_str());
  }
  // aMore is appended as is, so it must start with a semicolon, as in ";AUTOCOMMIT=OFF"; an empty
  // string adds nothing.
  SQLRETURN connect(ulnDbc* aDbc, const std::string& aMore) {
    const std::string s = "DSN=127.0.0.1;PORT_NO=" + mServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5" + aMore;
    return ulnDriverConnect(aDbc, s.c_str(), SQL_NTS, nullptr, 0, nullptr);
  }
  // Keeps the handle in mDbc2 so TearDown frees it. EXPECT is used rather than ASSERT, because
  // gtest's ASSERT macros only compile in functions returning void.
  ulnDbc* second(const std::string& aMore = "") {
    EXPECT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_DBC, mEnv, reinterpret_cast<void**>(&mDbc2)));
    EXPECT_TRUE(SQL_SUCCEEDED(connect(mDbc2, aMore)));
    return mDbc2;
  }
  // Closes the cursor after success or SQL_NO_DATA so the same handle can take the next direct
  // call. On an error the statement is returned as it is.
  SQLRETURN direct(ulnStmt* aStmt, const std::string& aText) {
    SQLRETURN sRc = ulnExecDirect(aStmt, aText.c_str(), SQL_NTS);
    if (sRc == SQL_SUCCESS_WITH_INFO || sRc == SQL_SUCCESS || sRc == SQL_NO_DATA) {
      (void)ulnFreeStmt(aStmt, SQL_CLOSE);
    }
    return sRc;
  }
  // The rows of a query run straight on the database file.
  std::vector<std::string> sqlite(const std::string& aQuery) { return ulntest::sqliteRows(&mSqlite, mDb, aQuery); }
  // Integer attributes travel in the pointer argument: setAttr(mStmt, kParamsetSize, 3) passes the
  // value 3 cast to void*.
  void setAttr(ulnStmt* aStmt, acp_sint32_t aAttribute, acp_uint64_t aValue) {
    ASSERT_TRUE(SQL_SUCCEEDED(ulnSetStmtAttr(aStmt, aAttribute, reinterpret_cast<void*>(aValue))));
  }
  void setPtr(ulnStmt* aStmt, acp_sint32_t aAttribute, void* aValue) {
    ASSERT_TRUE(SQL_SUCCEEDED(ulnSetStmtAttr(aStmt, aAttribute, aValue)));
  }

  SessionServer mServer;
  std::string mInit;
  std::string mDb;
  ulnStmt* mStmt = nullptr;
  // Stays null unless second() or a test allocates it; TearDown checks it before disconnecting.
  ulnDbc* mDbc2 = nullptr;
  sqlite3* mSqlite = nullptr;
};

// Three rows with row 2 ignored, a duplicate key in row 3, and an atomic
// set that fails as a whole.
TEST_F(Execution, ParameterSetsAndRowOutcomes) {
  // Status entries start at 9, so an entry the driver never writes stays visible. Operation 1 on
  // row 2 tells the driver to skip that row.
  acp_sint32_t sKeys[3] = {1, 2, 3};
  // Column-wise binding: each value is 8 bytes apart because the buffer length below is 8, and
  // "three" plus its terminator fits.
  char sValues[3][8] = {"one", "two", "three"};
  acp_sint32_t sLengths[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
  acp_uint16_t sStatus[3] = {9, 9, 9};
  acp_uint16_t sOperation[3] = {0, 1, 0};
  acp_uint32_t sProcessed = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO T VALUES (?, ?)", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, SQL_INTEGER, 0, 0, sKeys, 4,
                                          nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, kCChar, kVarchar, 40, 0, sValues, 8,
                                          sLengths));
  setAttr(mStmt, kParamsetSize, 3);
  setPtr(mStmt, kParamStatusPtr, sStatus);
  setPtr(mStmt, kParamsProcessedPtr, &sProcessed);
  setPtr(mStmt, kParamOperationPtr, sOperation);
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt));
  // Rows 1 and 3 report 0 and the skipped row reports 7. The processed count is 2 because it
  // counts only the rows sent, so T now holds keys 1 and 3.
  EXPECT_EQ(0, sStatus[0]);
  EXPECT_EQ(7, sStatus[1]);
  EXPECT_EQ(0, sStatus[2]);
  EXPECT_EQ(2u, sProcessed);
  EXPECT_EQ((std::vector<std::string>{"1|one", "3|three"}), sqlite("SELECT K, V FROM T ORDER BY K"));

  // Row 3 repeats key 1.
  sOperation[1] = 0;
  // Row 2 is processed again. Keys 10 and 11 are new, and key 1 collides with the row stored
  // above, so the whole call ends with SQL_SUCCESS_WITH_INFO while the first two rows stay.
  sKeys[0] = 10;
  sKeys[1] = 11;
  sKeys[2] = 1;
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnExecute(mStmt));
  EXPECT_EQ(SQL_PARAM_SUCCESS, sStatus[0]);
  EXPECT_EQ(SQL_PARAM_SUCCESS, sStatus[1]);
  EXPECT_EQ(SQL_PARAM_ERROR, sStatus[2]);
  bool sRow3 = false;
  // sRow3 becomes true once any diagnostic record up to diagCount can be read, which shows the
  // failed row left a record.
  for (acp_sint16_t i = 1; i <= ulntest::diagCount(mStmt); i++) {
    sRow3 = sRow3 || diagOf(SQL_HANDLE_STMT, mStmt, i).mRc != SQL_NO_DATA;
  }
  EXPECT_TRUE(sRow3);
  EXPECT_EQ((std::vector<std::string>{"1", "3", "10", "11"}), sqlite("SELECT K FROM T ORDER BY K"));

  // The same as one atomic set: nothing stays.
  sKeys[0] = 20;
  sKeys[1] = 21;
  // With atomic execution the same keys 20, 21 and 1 fail as a whole: the duplicate in row 3 also
  // undoes 20 and 21, so the stored keys do not change.
  setAttr(mStmt, kAtomic, 1);
  EXPECT_EQ(SQL_ERROR, ulnExecute(mStmt));
  EXPECT_EQ((std::vector<std::string>{"1", "3", "10", "11"}), sqlite("SELECT K FROM T ORDER BY K"));
}

// An update that matches nothing: SQL_NO_DATA under compatibility 3,
// success under 2; row count 0; status 100 for the rows of a list.
TEST_F(Execution, UpdateMatchingNothing) {
  // Gives key 1 a row, so the list case below has one matching row and one that matches nothing.
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO T VALUES (1, 'a')"));
  // With compatibility 3, an update touching no rows returns SQL_NO_DATA; with 2 the same text
  // returns SQL_SUCCESS. The row count after it is 0.
  mDbc->mOdbcCompatibility = 3;
  EXPECT_EQ(SQL_NO_DATA, ulnExecDirect(mStmt, "UPDATE T SET V = 'b' WHERE K = 99", SQL_NTS));
  mDbc->mOdbcCompatibility = 2;
  EXPECT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "UPDATE T SET V = 'b' WHERE K = 99", SQL_NTS));
  acp_sint32_t sCount = -5;
  EXPECT_EQ(SQL_SUCCESS, ulnRowCount(mStmt, &sCount));
  EXPECT_EQ(0, sCount);

  mDbc->mOdbcCompatibility = 3;
  // Key 1 matches and key 99 does not. Under compatibility 3 the call still returns SQL_NO_DATA,
  // row 1 reports 0 and row 2 reports SQL_NO_DATA, and the one row becomes 'c'.
  acp_sint32_t sKeys[2] = {1, 99};
  acp_uint16_t sStatus[2] = {9, 9};
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "UPDATE T SET V = 'c' WHERE K = ?", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, SQL_INTEGER, 0, 0, sKeys, 4,
                                          nullptr));
  setAttr(mStmt, kParamsetSize, 2);
  setPtr(mStmt, kParamStatusPtr, sStatus);
  EXPECT_EQ(SQL_NO_DATA, ulnExecute(mStmt));
  EXPECT_EQ(0, sStatus[0]);
  EXPECT_EQ(SQL_NO_DATA, sStatus[1]);
  EXPECT_EQ((std::vector<std::string>{"c"}), sqlite("SELECT V FROM T"));
}

// Data at execution in row 2 of 3; the 32 KB limit; one piece for numbers.
TEST_F(Execution, DataAtExecution) {
  // Only row 2's value is marked data-at-execution, so the execute stops there. mProcessingRow is
  // zero-based (1 means the second row) and the parameter number is 1-based.
  acp_sint32_t sKeys[3] = {1, 2, 3};
  char sValues[3][8] = {"one", "two", "three"};
  acp_sint32_t sLengths[3] = {SQL_NTS, SQL_DATA_AT_EXEC, SQL_NTS};
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO T VALUES (?, ?)", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, SQL_INTEGER, 0, 0, sKeys, 4,
                                          nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, kCChar, kVarchar, 40, 0, sValues, 8,
                                          sLengths));
  setAttr(mStmt, kParamsetSize, 3);
  ASSERT_EQ(SQL_NEED_DATA, ulnExecute(mStmt));
  EXPECT_EQ(1u, mStmt->mProcessingRow);
  EXPECT_EQ(2, mStmt->mProcessingParamNumber);
  // The marker handed back is the bound base address of sValues, not the address of row 2's
  // element. The two PutData calls are joined into "later", and the closing ParamData runs row 3.
  void* sMarker = nullptr;
  ASSERT_EQ(SQL_NEED_DATA, ulnParamData(mStmt, &sMarker));
  EXPECT_EQ(static_cast<void*>(sValues), sMarker);
  ASSERT_EQ(SQL_SUCCESS, ulnPutData(mStmt, const_cast<char*>("late"), 4));
  ASSERT_EQ(SQL_SUCCESS, ulnPutData(mStmt, const_cast<char*>("r"), 1));
  EXPECT_EQ(SQL_SUCCESS, ulnParamData(mStmt, &sMarker));
  EXPECT_EQ((std::vector<std::string>{"1|one", "2|later", "3|three"}), sqlite("SELECT K, V FROM T ORDER BY K"));

  // Two pieces of 20,000 bytes pass the 32 KB a text may collect.
  sKeys[0] = 10;
  sKeys[1] = 11;
  sKeys[2] = 12;
  ASSERT_EQ(SQL_NEED_DATA, ulnExecute(mStmt));
  ASSERT_EQ(SQL_NEED_DATA, ulnParamData(mStmt, &sMarker));
  std::string sPiece(20000, 'x');
  EXPECT_EQ(SQL_SUCCESS, ulnPutData(mStmt, &sPiece[0], 20000));
  EXPECT_EQ(SQL_ERROR, ulnPutData(mStmt, &sPiece[0], 20000));
  EXPECT_EQ("The SQL_CHAR or SQL_VARCHAR data type cannot be bigger than 32KB.",
            diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(SQL_SUCCESS, ulnCancel(mStmt));

  // A number in two pieces.
  acp_sint32_t sKeyLength = SQL_DATA_AT_EXEC;
  sLengths[1] = SQL_NTS;
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, SQL_INTEGER, 0, 0, sKeys, 4,
                                          &sKeyLength));
  setAttr(mStmt, kParamsetSize, 1);
  ASSERT_EQ(SQL_NEED_DATA, ulnExecute(mStmt));
  ASSERT_EQ(SQL_NEED_DATA, ulnParamData(mStmt, &sMarker));
  acp_sint32_t sKey = 50;
  // A fixed-size integer takes one piece only: the first 4 bytes are accepted and a second PutData
  // fails with HY019.
  EXPECT_EQ(SQL_SUCCESS, ulnPutData(mStmt, &sKey, 4));
  EXPECT_EQ(SQL_ERROR, ulnPutData(mStmt, &sKey, 4));
  EXPECT_EQ("HY019", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_SUCCESS, ulnCancel(mStmt));
}

// A forward-only cursor over 1,000 rows with a block of 10 holds one block;
// a static cursor agrees with sqlite3 in every orientation.
TEST_F(Execution, FetchForwardAndStatic) {
  // The recursive query generates keys 1 to 1000 with values "v1" to "v1000" in a single
  // statement.
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO BIG WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 "
                                       "FROM C WHERE X < 1000) SELECT X, 'v' || X FROM C"));
  // Prefetching 10 rows at a time limits how many rows the forward-only cache holds; the loop
  // records the largest count seen after each fetch.
  setAttr(mStmt, kPrefetchRows, 10);
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT K, V FROM BIG ORDER BY K", SQL_NTS));
  acp_sint32_t sKey = 0;
  char sValue[24];
  acp_sint32_t sLength = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, kCSlong, &sKey, 4, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 2, kCChar, sValue, sizeof(sValue), &sLength));
  acp_sint32_t sExpected = 1;
  acp_uint32_t sMostHeld = 0;
  SQLRETURN sRc;
  // Each fetch must give the next key in order. The loop ends with SQL_NO_DATA and sExpected at
  // 1001 after 1,000 rows.
  while ((sRc = ulnFetch(mStmt)) == SQL_SUCCESS) {
    ASSERT_EQ(sExpected, sKey);
    ASSERT_EQ("v" + std::to_string(sExpected), std::string(sValue));
    sMostHeld = std::max(sMostHeld, ulnCacheGetRowCount(mStmt->mCache));
    sExpected++;
  }
  EXPECT_EQ(SQL_NO_DATA, sRc);
  EXPECT_EQ(1001, sExpected);
  EXPECT_LE(sMostHeld, 10u);
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));

  // Static, rowset of 7, against the same query on the file.
  const std::vector<std::string> sAll = sqlite("SELECT K FROM BIG WHERE K <= 45 ORDER BY K");
  ulnStmt* sStatic = newStmt();
  setAttr(sStatic, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC);
  // A row set of 7 fills sKeys[0..6] on each scroll; the status array gives the driver somewhere
  // to report each row.
  setAttr(sStatic, kRowArraySize, 7);
  acp_sint32_t sKeys[7];
  acp_uint16_t sStatus[7];
  setPtr(sStatic, kRowStatusPtr, sStatus);
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(sStatic, "SELECT K FROM BIG WHERE K <= 45 ORDER BY K", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(sStatic, 1, kCSlong, sKeys, 4, nullptr));
  struct Case {
    acp_sint16_t mOrientation;
    acp_sint32_t mOffset;
    acp_sint32_t mFirst;  // 0: no rows
  };
  // mFirst is the key expected in slot 0. For example, NEXT from the start gives 1, NEXT again
  // gives 8 and PRIOR goes back to 1. LAST gives 45-7+1 = 39, ABSOLUTE 20 gives 20, RELATIVE -5
  // gives 15, and ABSOLUTE -3 gives 45-3+1 = 43. PRIOR from the first set and ABSOLUTE 46 past the
  // end give no rows.
  const Case sCases[] = {{SQL_FETCH_NEXT, 0, 1},      {SQL_FETCH_NEXT, 0, 8},      {SQL_FETCH_PRIOR, 0, 1},
                         {SQL_FETCH_LAST, 0, 39},     {SQL_FETCH_ABSOLUTE, 20, 20}, {SQL_FETCH_RELATIVE, -5, 15},
                         {SQL_FETCH_ABSOLUTE, -3, 43}, {SQL_FETCH_FIRST, 0, 1},    {SQL_FETCH_PRIOR, 0, 0},
                         {SQL_FETCH_ABSOLUTE, 46, 0}};
  for (const Case& c : sCases) {
    sRc = ulnFetchScroll(sStatic, c.mOrientation, c.mOffset);
    if (c.mFirst == 0) {
      EXPECT_EQ(SQL_NO_DATA, sRc) << c.mOrientation;
      continue;
    }
    ASSERT_TRUE(SQL_SUCCEEDED(sRc)) << c.mOrientation;
    // The second bound skips slots past key 45, so the partial set at 43 checks only 43, 44 and
    // 45.
    for (acp_sint32_t i = 0; i < 7 && c.mFirst + i <= 45; i++) {
      EXPECT_EQ(sAll[static_cast<size_t>(c.mFirst + i - 1)], std::to_string(sKeys[i])) << c.mOrientation;
    }
  }
}

// GetData in pieces, and a keyset-driven cursor over a row deleted by a
// second connection.
TEST_F(Execution, GetDataAndKeysetHoles) {
  // A 10-character value, so a 5-byte buffer needs several GetData calls.
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO T VALUES (1, 'abcdefghij')"));
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO T VALUES (2, 'b')"));
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO T VALUES (3, 'c')"));
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT K, V FROM T ORDER BY K", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  char sBuffer[5];
  acp_sint32_t sLength = 0;
  // Each call fills 4 characters plus the terminator and warns of truncation while data remains:
  // "abcd", then "efgh", then "ij" with SQL_SUCCESS. After that the column is used up and the call
  // returns SQL_NO_DATA.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnGetData(mStmt, 2, kCChar, sBuffer, 5, &sLength));
  EXPECT_EQ("abcd", std::string(sBuffer));
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnGetData(mStmt, 2, kCChar, sBuffer, 5, &sLength));
  EXPECT_EQ("efgh", std::string(sBuffer));
  EXPECT_EQ(SQL_SUCCESS, ulnGetData(mStmt, 2, kCChar, sBuffer, 5, &sLength));
  EXPECT_EQ("ij", std::string(sBuffer));
  EXPECT_EQ(SQL_NO_DATA, ulnGetData(mStmt, 2, kCChar, sBuffer, 5, &sLength));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));

  // The keys are read (LAST reads them all) with a rowset of one row, so
  // that rows 1 and 2 are read afresh after the delete.
  ulnStmt* sKeyset = newStmt();
  setAttr(sKeyset, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN);
  // Sized for the row set of 3 set after the keys are read; with a row set of 1, only sKeys[0] is
  // written.
  acp_sint32_t sKeys[3] = {};
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(sKeyset, "SELECT K, V FROM T", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(sKeyset));
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(sKeyset, 1, kCSlong, sKeys, 4, nullptr));
  // With one row per set, LAST puts key 3 in slot 0.
  ASSERT_EQ(SQL_SUCCESS, ulnFetchScroll(sKeyset, SQL_FETCH_LAST, 0));
  EXPECT_EQ(3, sKeys[0]);
  setAttr(sKeyset, kRowArraySize, 3);
  ulnDbc* sOther = second();
  ulnStmt* sDelete = nullptr;
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_STMT, sOther, reinterpret_cast<void**>(&sDelete)));
  // The delete runs on the second connection, so the keyset cursor learns of it only when it reads
  // the row again.
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(sDelete, "DELETE FROM T WHERE K = 2", SQL_NTS));
  // Without a status array the hole is a warning.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnFetchScroll(sKeyset, SQL_FETCH_FIRST, 0));
  // FIRST reads the three keys again: slot 0 holds 1 and slot 2 holds 3, while key 2 is the hole,
  // reported as 24519.
  EXPECT_EQ(1, sKeys[0]);
  EXPECT_EQ(3, sKeys[2]);
  EXPECT_EQ("24519", diagOf(SQL_HANDLE_STMT, sKeyset).mState);
  acp_uint16_t sStatus[3] = {9, 9, 9};
  setPtr(sKeyset, kRowStatusPtr, sStatus);
  // With a status array the hole is reported per row as SQL_ROW_DELETED, and the call itself
  // returns SQL_SUCCESS.
  EXPECT_EQ(SQL_SUCCESS, ulnFetchScroll(sKeyset, SQL_FETCH_FIRST, 0));
  EXPECT_EQ(SQL_ROW_SUCCESS, sStatus[0]);
  EXPECT_EQ(SQL_ROW_DELETED, sStatus[1]);
  EXPECT_EQ(SQL_ROW_SUCCESS, sStatus[2]);
  EXPECT_EQ(3, sKeys[2]);
}

// Two result sets of one text: MoreResults moves to the second with the
// cursor before its start, then answers SQL_NO_DATA; after CloseCursor
// nothing follows.
TEST_F(Execution, TwoResultSets) {
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO T VALUES (1, 'a')"));
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO T VALUES (2, 'b')"));
  // The first SELECT has one column and the second has two, so ulnNumResultCols shows which result
  // set is current.
  const char* sText = "SELECT K FROM T WHERE K = 1; SELECT V, K FROM T WHERE K = 2";
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, sText, SQL_NTS));
  acp_sint32_t sKey = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  ASSERT_EQ(SQL_SUCCESS, ulnGetData(mStmt, 1, kCSlong, &sKey, 4, nullptr));
  EXPECT_EQ(1, sKey);
  ASSERT_EQ(SQL_SUCCESS, ulnMoreResults(mStmt));
  // A position of -1 means the cursor sits before the first row of the new result set.
  EXPECT_EQ(-1, mStmt->mCursor.mPosition);
  acp_sint16_t sColumns = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnNumResultCols(mStmt, &sColumns));
  EXPECT_EQ(2, sColumns);
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  char sText2[8] = {};
  ASSERT_EQ(SQL_SUCCESS, ulnGetData(mStmt, 1, kCChar, sText2, sizeof(sText2), nullptr));
  EXPECT_EQ("b", std::string(sText2));
  // The second result set has one row, so the next fetch and the next MoreResults both answer
  // SQL_NO_DATA.
  EXPECT_EQ(SQL_NO_DATA, ulnFetch(mStmt));
  EXPECT_EQ(SQL_NO_DATA, ulnMoreResults(mStmt));

  // Running the text again creates a pending second set; CloseCursor discards it along with the
  // first.
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, sText, SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, ulnCloseCursor(mStmt));
  EXPECT_EQ(SQL_NO_DATA, ulnMoreResults(mStmt));
}

// Commit and rollback seen from a second connection; EndTran on an
// environment whose other connection is not connected.
TEST_F(Execution, TransactionsSeenFromASecondConnection) {
  // The statement is freed and the connection dropped so mDbc can reconnect with autocommit off;
  // the state is forced so ulnFreeHandle accepts the statement.
  ulntest::setState(mStmt, ULN_S_S1);
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, mStmt));
  ASSERT_TRUE(SQL_SUCCEEDED(ulnDisconnect(mDbc)));
  ASSERT_TRUE(SQL_SUCCEEDED(connect(mDbc, ";AUTOCOMMIT=OFF")));
  mStmt = newStmt();
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO T VALUES (1, 'kept')"));
  // The uncommitted insert is not yet in the file, as seen through sqlite3; after the commit key 1
  // appears, and the rolled-back key 2 never does.
  EXPECT_TRUE(sqlite("SELECT K FROM T").empty());
  ASSERT_EQ(SQL_SUCCESS, ulnEndTran(SQL_HANDLE_DBC, mDbc, SQL_COMMIT));
  EXPECT_EQ((std::vector<std::string>{"1"}), sqlite("SELECT K FROM T"));
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO T VALUES (2, 'gone')"));
  ASSERT_EQ(SQL_SUCCESS, ulnEndTran(SQL_HANDLE_DBC, mDbc, SQL_ROLLBACK));
  EXPECT_EQ((std::vector<std::string>{"1"}), sqlite("SELECT K FROM T"));

  // A second connection that is not connected: the environment's call
  // fails, the connected one still commits.
  EXPECT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_DBC, mEnv, reinterpret_cast<void**>(&mDbc2)));
  // Key 3 is pending on mDbc. The environment-wide commit reports SQL_ERROR, with 08003 on the
  // unconnected mDbc2, yet mDbc's row is committed.
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO T VALUES (3, 'env')"));
  EXPECT_EQ(SQL_ERROR, ulnEndTran(SQL_HANDLE_ENV, mEnv, SQL_COMMIT));
  EXPECT_EQ("08003", diagOf(SQL_HANDLE_DBC, mDbc2).mState);
  EXPECT_EQ((std::vector<std::string>{"1", "3"}), sqlite("SELECT K FROM T ORDER BY K"));
}

// A long statement cancelled from another thread ends at once.
TEST_F(Execution, CancelFromAnotherThread) {
  // The cancel must wait until the statement has reached the server. Polling gives up after 400
  // waits of 5 ms, about 2 seconds.
  std::thread sCanceller([this] {
    // Waits until the server logged the statement (a cancel before it finds
    // nothing to interrupt), looking at the server's request log.
    bool sSeen = false;
    for (int i = 0; i < 400 && !sSeen; i++) {
      for (const std::string& s : mServer.requests()) sSeen = sSeen || s.find("SLEEP_MS") != std::string::npos;
      if (!sSeen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(sSeen);
    // Called from this thread while the main thread is still blocked inside ulnExecDirect on the
    // same handle.
    EXPECT_TRUE(SQL_SUCCEEDED(ulnCancel(mStmt)));
  });
  const auto sStart = std::chrono::steady_clock::now();
  const SQLRETURN sRc = ulnExecDirect(mStmt, "SELECT SLEEP_MS(5000) FROM DUAL", SQL_NTS);
  const auto sTook = std::chrono::steady_clock::now() - sStart;
  sCanceller.join();
  // The cancel may land during the execute or during the first fetch. Either way the result must
  // be SQL_ERROR with HY008.
  EXPECT_EQ(SQL_ERROR, sRc == SQL_SUCCESS ? ulnFetch(mStmt) : sRc);
  EXPECT_EQ("HY008", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  // Well under the 5,000 ms the statement would sleep, so the server really stopped it early.
  EXPECT_LT(sTook, std::chrono::seconds(2));
}

// A statement whose deferred prepare has not reached the server is
// cancelled by its client id.
TEST_F(Execution, CancelByClientId) {
  // With deferred prepare, ulnPrepare only queues the request, so the statement has no server id
  // yet (0).
  mStmt->mAttrDeferredPrepare = 1;
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "SELECT K FROM T", SQL_NTS, nullptr));
  ASSERT_EQ(0u, mStmt->mStatementID);
  // Clearing both flags keeps the queued prepare from being sent or answered, so the cancel has no
  // statement id to use and must go by client id, which the server's request log shows.
  mDbc->mPtContext.mNeedFlush = 0;  // the prepare stays unsent
  mDbc->mPtContext.mNeedReadProtocol = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnCancel(mStmt));
  bool sByCid = false;
  for (const std::string& s : mServer.requests()) sByCid = sByCid || s.find("CancelByCID") != std::string::npos;
  EXPECT_TRUE(sByCid);
}

// NUMERIC(20) at its largest value bound as text and written as a literal,
// read back exactly; a delete by the largest key leaves its neighbour; a
// timestamp round trip.
TEST_F(Execution, Numeric20AndTimestamps) {
  // The largest value an unsigned 64-bit integer holds, 2^64-1. It is bound as text, and below it
  // the value one less is written as a literal.
  char sText[24] = "18446744073709551615";
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO N20 (mBindId) VALUES (?)", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCChar, kNumeric, 20, 0, sText,
                                          sizeof(sText), nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt));
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO N20 (mBindId) VALUES (18446744073709551614)"));
  // Descending order puts the largest value in the first row. It is read both as an unsigned
  // 64-bit number and as text, and must come back exact in both.
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT mBindId, mBindId FROM N20 ORDER BY mBindId DESC", SQL_NTS));
  acp_uint64_t sNumber = 0;
  char sBack[24] = {};
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, kCUbigint, &sNumber, 8, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 2, kCChar, sBack, sizeof(sBack), nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  EXPECT_EQ(18446744073709551615ULL, sNumber);
  EXPECT_EQ("18446744073709551615", std::string(sBack));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
  // Closing and unbinding clear the cursor and the column buffers before the handle is reused for
  // other statements.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_UNBIND));
  // The delete uses the exact largest key, so only that row goes and the row with the value one
  // less stays.
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "DELETE FROM N20 WHERE mBindId = 18446744073709551615"));
  EXPECT_EQ(1u, sqlite("SELECT mBindId FROM N20").size());

  // The fraction is 0, so a literal with whole seconds stores the same value.
  SqlTimestamp sIn = {2026, 12, 12, 17, 33, 27, 0};
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO N20 (mBindId, TS) VALUES (7, ?)", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCTimestamp, kTimestamp, 0, 0, &sIn,
                                          sizeof(sIn), nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt));
  // Parameters are reset so the direct insert runs without the timestamp binding. Both rows are
  // compared with sIn, so the order they come back in does not matter.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_RESET_PARAMS));
  ASSERT_EQ(SQL_SUCCESS, direct(mStmt, "INSERT INTO N20 (mBindId, TS) VALUES (8, {ts '2026-12-12 17:33:27'})"));
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT TS FROM N20 WHERE mBindId IN (7, 8)", SQL_NTS));
  for (int i = 0; i < 2; i++) {
    SqlTimestamp sOut{};
    ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
    ASSERT_EQ(SQL_SUCCESS, ulnGetData(mStmt, 1, kCTimestamp, &sOut, sizeof(sOut), nullptr));
    EXPECT_EQ(0, std::memcmp(&sIn, &sOut, sizeof(sIn)));
  }
}

}  // namespace

namespace {

// Output parameters of a parameter set through a function call: each row
// gets its own answer; the rows without one read as NULL until it comes.
TEST_F(Execution, OutputParameters) {
  // Output buffers start at -1 so a missing write shows. Each row's indicator must end as 4, the
  // bytes written for an acp_sint32_t.
  acp_sint32_t sOut[2] = {-1, -1};
  acp_sint32_t sOutInd[2] = {0, 0};
  acp_sint32_t sIn[2] = {41, 42};
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "EXECUTE ? := ECHO(?)", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, 4 /* output */, kCSlong, SQL_INTEGER, 0, 0, sOut, 4,
                                          sOutInd));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, kCSlong, SQL_INTEGER, 0, 0, sIn, 4,
                                          nullptr));
  setAttr(mStmt, kParamsetSize, 2);
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt));
  EXPECT_EQ(41, sOut[0]);
  EXPECT_EQ(42, sOut[1]);
  EXPECT_EQ(4, sOutInd[0]);
  EXPECT_EQ(4, sOutInd[1]);
}

// A row shaped like the product's binding table: inserted, updated, read
// back and deleted exactly through bound parameters and columns.
TEST_F(Execution, BindingTableRow) {
  // mNumber chooses between NUMERIC and VARCHAR as the parameter's SQL type, and mSize becomes its
  // column size. An empty value is sent as NULL.
  struct Column {
    const char* mName;
    bool mNumber;
    acp_uint32_t mSize;
    std::string mValue;
    std::string mUpdated;
  };
  // Entries follow the table's column order, because the insert uses positional markers. Index 2
  // is mBindId, the key that the update, select and delete all match on.
  std::vector<Column> sColumns = {
      {"VCID", true, 3, "7", "7"},
      {"mRowId", true, 10, "4000000000", "4000000000"},
      {"mBindId", true, 20, "18446744073709551615", "18446744073709551615"},
      {"mInstId", true, 3, "12", "12"},
      {"mAor", false, 128, "sip:alice@ims.example.net", "sip:alice@ims.example.net"},
      {"mPrid", false, 128, "", ""},
      {"mSipCallId", false, 128, "a84b4c76e66710@pc33.example.net", "a84b4c76e66710@pc33.example.net"},
      {"mCanContact", false, 128, "sip:alice@192.0.2.4:5060", "sip:alice@192.0.2.4:5060"},
      {"mContact", false, 256, std::string(256, 'c'), std::string(200, 'd')},
      {"mContactInfoFlag", true, 10, "2147483647", "0"},
      {"mUaInfo", false, 128, "UA/1.0", "UA/1.0"},
      {"mUEAddr", false, 152, "[2001:db8::1]:5060", "[2001:db8::1]:5060"},
      {"mRmtAddr", false, 152, "198.51.100.7:5060", "198.51.100.7:5060"},
      {"mExpires", true, 10, "3600", "7200"},
      {"mServiceRte", false, 128, "<sip:scscf.example.net;lr>", "<sip:scscf.example.net;lr>"},
      {"mIK", false, 64, std::string(32, 'a'), std::string(32, 'a')},
      {"mCK", false, 64, std::string(32, 'b'), std::string(32, 'b')},
      {"mBindState", true, 3, "1", "3"},
      {"mPAssocURICnt", true, 3, "2", "2"},
      {"mPAssocURI", false, 1024, std::string(1024, 'u'), std::string(1024, 'u')},
      {"mPKTUEIP", false, 128, "203.0.113.9", "203.0.113.9"},
      {"mFlags", false, 16, "0123456789ABCDEF", "FEDCBA9876543210"},
      {"mBindTime", false, 64, "2026-12-12 17:33:27", "2026-12-12 18:33:27"}};
  ASSERT_EQ(23u, sColumns.size());
  // One buffer and length per column. They must stay alive and unmoved from binding until the
  // execute, which reads them through the bound addresses.
  std::vector<std::vector<char>> sBuffers(sColumns.size());
  std::vector<acp_sint32_t> sLengths(sColumns.size());
  std::string sInsert = "INSERT INTO TBL_PREG_BINDING_1 VALUES (";
  for (size_t i = 0; i < sColumns.size(); i++) sInsert += i == 0 ? "?" : ", ?";
  sInsert += ")";
  // Copies the value and a terminator into the column's own buffer and binds that address. The
  // buffer length includes the terminator, e.g. 1,025 bytes for the 1,024-character mPAssocURI.
  auto sBind = [&](ulnStmt* aStmt, size_t aFirstParam, size_t aColumn, const std::string& aValue) {
    sBuffers[aColumn].assign(aValue.begin(), aValue.end());
    sBuffers[aColumn].push_back('\0');
    sLengths[aColumn] = aValue.empty() ? SQL_NULL_DATA : SQL_NTS;
    const Column& c = sColumns[aColumn];
    ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(aStmt, static_cast<acp_uint16_t>(aFirstParam), nullptr, SQL_PARAM_INPUT,
                                            kCChar, c.mNumber ? kNumeric : kVarchar, c.mSize, 0,
                                            sBuffers[aColumn].data(),
                                            static_cast<acp_sint32_t>(sBuffers[aColumn].size()), &sLengths[aColumn]));
  };
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, sInsert.c_str(), SQL_NTS, nullptr));
  // Parameter n takes column n-1, all 23 in order.
  for (size_t i = 0; i < sColumns.size(); i++) sBind(mStmt, i + 1, i, sColumns[i].mValue);
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_RESET_PARAMS));

  // Every column but the key updated by parameters.
  std::string sUpdate = "UPDATE TBL_PREG_BINDING_1 SET ";
  // The key (index 2) is left out of the SET list, so the update binds 22 columns and then the key
  // as parameter 23, matched with its unchanged value.
  for (size_t i = 0; i < sColumns.size(); i++) {
    if (i == 2) continue;
    sUpdate += std::string(i == 0 ? "" : ", ") + sColumns[i].mName + " = ?";
  }
  sUpdate += " WHERE mBindId = ?";
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, sUpdate.c_str(), SQL_NTS, nullptr));
  size_t sParam = 1;
  for (size_t i = 0; i < sColumns.size(); i++) {
    if (i != 2) sBind(mStmt, sParam++, i, sColumns[i].mUpdated);
  }
  sBind(mStmt, sParam, 2, sColumns[2].mValue);
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt));
  acp_sint32_t sCount = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnRowCount(mStmt, &sCount));
  EXPECT_EQ(1, sCount);
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_RESET_PARAMS));

  std::string sSelect = "SELECT ";
  for (size_t i = 0; i < sColumns.size(); i++) sSelect += std::string(i == 0 ? "" : ", ") + sColumns[i].mName;
  sSelect += " FROM TBL_PREG_BINDING_1 WHERE mBindId = ?";
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, sSelect.c_str(), SQL_NTS, nullptr));
  // The select has a single marker, the key, which reuses column 2's buffer.
  sBind(mStmt, 1, 2, sColumns[2].mValue);
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt));
  // 1,100-byte output buffers hold the largest column, 1,024 characters, plus its terminator.
  std::vector<std::vector<char>> sOut(sColumns.size(), std::vector<char>(1100, '\0'));
  std::vector<acp_sint32_t> sOutLengths(sColumns.size(), 0);
  for (size_t i = 0; i < sColumns.size(); i++) {
    ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, static_cast<acp_uint16_t>(i + 1), kCChar, sOut[i].data(), 1100,
                                      &sOutLengths[i]));
  }
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  for (size_t i = 0; i < sColumns.size(); i++) {
    // mPrid is the only empty value, so it must come back as NULL through its length indicator;
    // every other column is compared as text.
    if (sColumns[i].mUpdated.empty()) {
      EXPECT_EQ(SQL_NULL_DATA, sOutLengths[i]) << sColumns[i].mName;
    } else {
      EXPECT_EQ(sColumns[i].mUpdated, std::string(sOut[i].data())) << sColumns[i].mName;
    }
  }
  EXPECT_EQ(SQL_NO_DATA, ulnFetch(mStmt));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_UNBIND));

  // SQL_UNBIND drops only the columns, so parameter 1 is still bound to the key buffer from the
  // select and the delete matches the one row.
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "DELETE FROM TBL_PREG_BINDING_1 WHERE mBindId = ?", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt));
  ASSERT_EQ(SQL_SUCCESS, ulnRowCount(mStmt, &sCount));
  EXPECT_EQ(1, sCount);
  EXPECT_TRUE(sqlite("SELECT mBindId FROM TBL_PREG_BINDING_1").empty());
}

}  // namespace
