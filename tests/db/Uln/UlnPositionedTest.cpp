// Positioned and bulk operations end to end through the public entry points
// against the server stand-in (tools/dbsrv as a real process, its
// execution stage on SQLite): SQLSetPos update, delete, insert and refresh
// on a keyset-driven cursor, SQLBulkOperations by bookmark, the refusals
// before anything is sent, and the statements the client builds. Every
// change is checked by reading the database file with sqlite3.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "UlnEntry.h"
#include "UlnServerUtil.h"
#include "UlnSqliteUtil.h"
#include "ulnSetPos.h"

namespace {

using ulntest::SessionServer;

constexpr SQLINTEGER kUseBookmarks = 12;
constexpr SQLINTEGER kRowOperationPtr = 24;
constexpr SQLINTEGER kRowsetSize = 9;
constexpr SQLUINTEGER kUbOn = 1;

const char* const kInit = "CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(20), N INTEGER);\n";

struct Diag {
  std::string mState;
  std::string mMessage;
};

class Positioned : public ::testing::Test {
 protected:
  void SetUp() override {
    char sPath[64];
    snprintf(sPath, sizeof(sPath), "/tmp/uln_pos_%d_XXXXXX", getpid());
    const int fd = mkstemp(sPath);
    ASSERT_GE(fd, 0);
    mInit = sPath;
    ASSERT_EQ(static_cast<ssize_t>(strlen(kInit)), write(fd, kInit, strlen(kInit)));
    close(fd);
    mDb = mInit + ".db";
    ASSERT_TRUE(mServer.start({"sql=" + mDb}, {"--init", mInit}));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &mEnv));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, mEnv, &mDbc));
    mDbc2 = connect();
    ASSERT_NE(nullptr, mDbc2);
    mOther = stmt(mDbc2);
    for (int k = 1; k <= 5; k++) {
      exec(mOther, "INSERT INTO T VALUES (" + std::to_string(k) + ", 'v" + std::to_string(k) + "', " +
                       std::to_string(10 * k) + ")");
    }
    const std::string s = "DSN=127.0.0.1;PORT_NO=" + mServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(mDbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())),
                                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    mStmt = stmt(mDbc);
  }
  void TearDown() override {
    for (SQLHDBC d : {mDbc, mDbc2}) {
      if (d == nullptr) continue;
      (void)SQLDisconnect(d);
      (void)SQLFreeHandle(SQL_HANDLE_DBC, d);
    }
    (void)SQLFreeHandle(SQL_HANDLE_ENV, mEnv);
    if (mSqlite != nullptr) sqlite3_close(mSqlite);
    mServer.stop();
    unlink(mInit.c_str());
    for (const char* sSuffix : {"", "-wal", "-shm"}) unlink((mDb + sSuffix).c_str());
  }
  SQLHDBC connect() {
    SQLHDBC sDbc = nullptr;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, mEnv, &sDbc));
    const std::string s = "DSN=127.0.0.1;PORT_NO=" + mServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5";
    EXPECT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(sDbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())),
                                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    return sDbc;
  }
  SQLHSTMT stmt(SQLHDBC aDbc) {
    SQLHSTMT s = nullptr;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, aDbc, &s));
    return s;
  }
  void exec(SQLHSTMT aStmt, const std::string& aText) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(aStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(aText.c_str())),
                                            SQL_NTS)))
        << aText;
    (void)SQLFreeStmt(aStmt, SQL_CLOSE);
  }
  void attr(SQLHSTMT aStmt, SQLINTEGER aAttribute, acp_uint64_t aValue) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(aStmt, aAttribute, reinterpret_cast<SQLPOINTER>(aValue), 0)));
  }
  void ptr(SQLHSTMT aStmt, SQLINTEGER aAttribute, void* aValue) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(aStmt, aAttribute, aValue, 0)));
  }
  Diag diag(SQLHSTMT aStmt, SQLSMALLINT aNumber = 1) {
    SQLCHAR sState[6] = {};
    SQLCHAR sText[512] = {};
    SQLINTEGER sNative = 0;
    SQLSMALLINT sLength = 0;
    (void)SQLGetDiagRec(SQL_HANDLE_STMT, aStmt, aNumber, sState, &sNative, sText, sizeof(sText), &sLength);
    return {reinterpret_cast<char*>(sState), reinterpret_cast<char*>(sText)};
  }
  // The rows of a query run straight on the database file.
  std::vector<std::string> sqlite(const std::string& aQuery) { return ulntest::sqliteRows(&mSqlite, mDb, aQuery); }
  std::vector<std::string> table() { return sqlite("SELECT K, V, N FROM T ORDER BY K"); }
  // Prepare requests the client sent on any connection, their texts.
  std::vector<std::string> preparedTexts() {
    std::vector<std::string> sOut;
    for (const std::string& s : mServer.requests()) {
      const size_t sAt = s.find(" Prepare ");
      const size_t sText = s.find(" text=");
      if (sAt != std::string::npos && sText != std::string::npos && s.find(" reply ") == std::string::npos) {
        const size_t sEnd = s.find(" id=", sText);
        sOut.push_back(s.substr(sText + 6, sEnd == std::string::npos ? std::string::npos : sEnd - sText - 6));
      }
    }
    return sOut;
  }
  size_t requestCount() { return mServer.requests().size(); }

  // A keyset-driven, updatable cursor over T with a rowset of aRows rows
  // bound column-wise, positioned on the first rowset.
  void openKeyset(acp_uint32_t aRows, const char* aText = "SELECT K, V, N FROM T ORDER BY K") {
    attr(mStmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN);
    attr(mStmt, SQL_ATTR_CONCURRENCY, SQL_CONCUR_ROWVER);
    attr(mStmt, SQL_ATTR_ROW_ARRAY_SIZE, aRows);
    ptr(mStmt, SQL_ATTR_ROW_STATUS_PTR, mStatus);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(mStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(aText)), SQL_NTS)));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 1, SQL_C_SLONG, mK, 4, mKInd));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 2, SQL_C_CHAR, mV, sizeof(mV[0]), mVInd));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 3, SQL_C_SLONG, mN, 4, mNInd));
    ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_FIRST, 0));
  }

  SessionServer mServer;
  std::string mInit;
  std::string mDb;
  SQLHENV mEnv = nullptr;
  SQLHDBC mDbc = nullptr;
  SQLHDBC mDbc2 = nullptr;
  SQLHSTMT mStmt = nullptr;
  SQLHSTMT mOther = nullptr;
  sqlite3* mSqlite = nullptr;
  SQLINTEGER mK[4] = {};
  SQLLEN mKInd[4] = {};
  char mV[4][21] = {};
  SQLLEN mVInd[4] = {};
  SQLINTEGER mN[4] = {};
  SQLLEN mNInd[4] = {};
  SQLUSMALLINT mStatus[4] = {};
};

// One row updated, then refused as already updated (01001) and as deleted
// (HY109) before anything is sent; the statement the client built.
TEST_F(Positioned, UpdateOneRowThenConflicts) {
  openKeyset(3);
  EXPECT_EQ(2, mK[1]);
  strcpy(mV[1], "changed");
  mVInd[1] = SQL_NTS;
  mN[1] = 42;
  ASSERT_EQ(SQL_SUCCESS, SQLSetPos(mStmt, 2, SQL_UPDATE, 0)) << diag(mStmt).mState << diag(mStmt).mMessage;
  EXPECT_EQ(SQL_ROW_UPDATED, mStatus[1]);
  EXPECT_EQ((std::vector<std::string>{"1|v1|10", "2|changed|42", "3|v3|30", "4|v4|40", "5|v5|50"}), table());
  const std::vector<std::string> sTexts = preparedTexts();
  ASSERT_FALSE(sTexts.empty());
  EXPECT_EQ("UPDATE \"SYS\".\"T\" SET \"K\" = ?, \"V\" = ?, \"N\" = ? WHERE _PROWID = ?", sTexts.back());

  const size_t sBefore = requestCount();
  EXPECT_EQ(SQL_ERROR, SQLSetPos(mStmt, 2, SQL_UPDATE, 0));
  EXPECT_EQ("01001", diag(mStmt).mState);
  EXPECT_EQ("Cursor operation conflict", diag(mStmt).mMessage);
  mStatus[1] = SQL_ROW_DELETED;
  EXPECT_EQ(SQL_ERROR, SQLSetPos(mStmt, 0, SQL_DELETE, 0));
  EXPECT_EQ("HY109", diag(mStmt).mState);
  EXPECT_EQ(sBefore, requestCount());
  EXPECT_EQ(5u, table().size());
}

// Row 0 over the whole rowset: a row operation array skips row 2, and an
// indicator SQL_COLUMN_IGNORE in one processed row leaves that column out
// for every row.
TEST_F(Positioned, UpdateRowsetWithIgnoredRowAndColumn) {
  openKeyset(3);
  SQLUSMALLINT sOperation[3] = {SQL_ROW_PROCEED, SQL_ROW_IGNORE, SQL_ROW_PROCEED};
  ptr(mStmt, kRowOperationPtr, sOperation);
  for (int i = 0; i < 3; i++) {
    snprintf(mV[i], sizeof(mV[i]), "new%d", i + 1);
    mVInd[i] = SQL_NTS;
    mN[i] = 7;
  }
  mKInd[0] = SQL_COLUMN_IGNORE;
  mNInd[2] = SQL_COLUMN_IGNORE;
  ASSERT_EQ(SQL_SUCCESS, SQLSetPos(mStmt, 0, SQL_UPDATE, 0)) << diag(mStmt).mMessage;
  EXPECT_EQ(SQL_ROW_UPDATED, mStatus[0]);
  EXPECT_EQ(SQL_ROW_SUCCESS, mStatus[1]);
  EXPECT_EQ(SQL_ROW_UPDATED, mStatus[2]);
  EXPECT_EQ((std::vector<std::string>{"1|new1|10", "2|v2|20", "3|new3|30", "4|v4|40", "5|v5|50"}), table());
  EXPECT_EQ("UPDATE \"SYS\".\"T\" SET \"V\" = ? WHERE _PROWID = ?", preparedTexts().back());

  // Every row ignored: success, and nothing goes to the server.
  sOperation[0] = sOperation[2] = SQL_ROW_IGNORE;
  const size_t sBefore = requestCount();
  EXPECT_EQ(SQL_SUCCESS, SQLSetPos(mStmt, 0, SQL_UPDATE, 0));
  EXPECT_EQ(sBefore, requestCount());
}

// Delete and insert by position; a fetch afterwards shows the deleted row
// as a hole and refresh reads what another connection changed.
TEST_F(Positioned, DeleteInsertAndRefresh) {
  openKeyset(3);
  ASSERT_EQ(SQL_SUCCESS, SQLSetPos(mStmt, 1, SQL_DELETE, 0));
  EXPECT_EQ(SQL_ROW_DELETED, mStatus[0]);
  EXPECT_EQ("DELETE FROM \"SYS\".\"T\" WHERE _PROWID = ?", preparedTexts().back());
  EXPECT_EQ((std::vector<std::string>{"2|v2|20", "3|v3|30", "4|v4|40", "5|v5|50"}), table());

  mK[2] = 9;
  strcpy(mV[2], "nine");
  mVInd[2] = SQL_NTS;
  mNInd[2] = SQL_NULL_DATA;
  ASSERT_EQ(SQL_SUCCESS, SQLSetPos(mStmt, 3, SQL_ADD, 0)) << diag(mStmt).mMessage;
  EXPECT_EQ(SQL_ROW_ADDED, mStatus[2]);
  EXPECT_EQ("INSERT INTO \"SYS\".\"T\" (\"K\",\"V\",\"N\") VALUES (?, ?, ?)", preparedTexts().back());
  EXPECT_EQ((std::vector<std::string>{"2|v2|20", "3|v3|30", "4|v4|40", "5|v5|50", "9|nine|NULL"}), table());

  exec(mOther, "UPDATE T SET V = 'other' WHERE K = 3");
  exec(mOther, "DELETE FROM T WHERE K = 2");
  mStatus[0] = mStatus[1] = mStatus[2] = 9;
  ASSERT_EQ(SQL_SUCCESS, SQLSetPos(mStmt, 0, SQL_REFRESH, 0));
  EXPECT_EQ(SQL_ROW_DELETED, mStatus[0]);
  EXPECT_EQ(SQL_ROW_DELETED, mStatus[1]);
  EXPECT_EQ(SQL_ROW_UPDATED, mStatus[2]);
  EXPECT_EQ(3, mK[2]);
  EXPECT_STREQ("other", mV[2]);

  // Without a status array the holes are a warning.
  ptr(mStmt, SQL_ATTR_ROW_STATUS_PTR, nullptr);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLSetPos(mStmt, 0, SQL_REFRESH, 0));
  EXPECT_EQ("24519", diag(mStmt).mState);
  // Position on row 3; GetData reads it.
  ASSERT_EQ(SQL_SUCCESS, SQLSetPos(mStmt, 3, SQL_POSITION, 0));
  char sValue[21] = {};
  SQLLEN sLength = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(mStmt, 2, SQL_C_CHAR, sValue, sizeof(sValue), &sLength));
  EXPECT_STREQ("other", sValue);
}

// A value bound for data at execution: SQLSetPos asks for it, SQLParamData
// names the bound buffer of the column it belongs to (the key column left
// out, the value column is the first parameter), SQLPutData supplies it and
// the update runs.
TEST_F(Positioned, DataAtExecution) {
  openKeyset(3);
  mKInd[1] = SQL_COLUMN_IGNORE;
  mVInd[1] = SQL_DATA_AT_EXEC;
  mN[1] = 77;
  ASSERT_EQ(SQL_NEED_DATA, SQLSetPos(mStmt, 2, SQL_UPDATE, 0)) << diag(mStmt).mMessage;
  SQLPOINTER sMarker = nullptr;
  ASSERT_EQ(SQL_NEED_DATA, SQLParamData(mStmt, &sMarker)) << diag(mStmt).mMessage;
  EXPECT_EQ(static_cast<void*>(mV), sMarker);
  ASSERT_EQ(SQL_SUCCESS, SQLPutData(mStmt, const_cast<char*>("la"), 2));
  ASSERT_EQ(SQL_SUCCESS, SQLPutData(mStmt, const_cast<char*>("te"), 2));
  ASSERT_EQ(SQL_SUCCESS, SQLParamData(mStmt, &sMarker)) << diag(mStmt).mMessage;
  EXPECT_EQ((std::vector<std::string>{"1|v1|10", "2|late|77", "3|v3|30", "4|v4|40", "5|v5|50"}), table());
}

// After SQLExtendedFetch the rowset has SQL_ROWSET_SIZE rows (the ARD
// array size being 1): row 2 can be changed; after SQLFetchScroll it is
// out of range.
TEST_F(Positioned, RowsetOfExtendedFetch) {
  openKeyset(1);
  attr(mStmt, kRowsetSize, 2);
  SQLULEN sCount = 0;
  SQLUSMALLINT sFetched[2] = {};
  ASSERT_EQ(SQL_SUCCESS, SQLExtendedFetch(mStmt, SQL_FETCH_FIRST, 0, &sCount, sFetched));
  EXPECT_EQ(2u, sCount);
  EXPECT_EQ(2, mK[1]);
  mKInd[1] = SQL_COLUMN_IGNORE;
  strcpy(mV[1], "ext");
  mVInd[1] = SQL_NTS;
  mStatus[1] = SQL_ROW_SUCCESS;
  ASSERT_EQ(SQL_SUCCESS, SQLSetPos(mStmt, 2, SQL_UPDATE, 0)) << diag(mStmt).mMessage;
  EXPECT_EQ("2|ext|20", table()[1]);
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_FIRST, 0));
  EXPECT_EQ(SQL_ERROR, SQLSetPos(mStmt, 2, SQL_UPDATE, 0));
  EXPECT_EQ("HY107", diag(mStmt).mState);
}

// The refusals, each before any request.
TEST_F(Positioned, RefusedArguments) {
  openKeyset(3);
  struct Case {
    SQLSETPOSIROW mRow;
    SQLUSMALLINT mOperation;
    const char* mState;
    const char* mMessage;
  };
  const Case sCases[] = {
      {0, SQL_POSITION, "HY109", "Invalid cursor position."},
      {4, SQL_UPDATE, "HY107", "Row value out of range."},
      {70000, SQL_POSITION, "HY107", "Row value out of range."},
      {1, 5, "HY092", "Invalid attribute/option identifier : 5."},
  };
  const size_t sBefore = requestCount();
  for (const Case& c : sCases) {
    EXPECT_EQ(SQL_ERROR, SQLSetPos(mStmt, c.mRow, c.mOperation, 0)) << c.mState;
    EXPECT_EQ(c.mState, diag(mStmt).mState);
    EXPECT_EQ(c.mMessage, diag(mStmt).mMessage);
  }
  // No column bound: 21S02.
  ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(mStmt, SQL_UNBIND));
  EXPECT_EQ(SQL_ERROR, SQLSetPos(mStmt, 1, SQL_UPDATE, 0));
  EXPECT_EQ("21S02", diag(mStmt).mState);
  EXPECT_EQ("Type and number of columns in derived table does not match column list", diag(mStmt).mMessage);
  EXPECT_EQ(sBefore, requestCount());

  // After the end: 24000.
  ASSERT_EQ(SQL_NO_DATA, SQLFetchScroll(mStmt, SQL_FETCH_ABSOLUTE, 9));
  EXPECT_EQ(SQL_ERROR, SQLSetPos(mStmt, 1, SQL_REFRESH, 0));
  EXPECT_EQ("24000", diag(mStmt).mState);

  // A forward-only, read-only cursor: positioning and changes are function
  // sequence errors.
  SQLHSTMT sPlain = stmt(mDbc);
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(sPlain, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT K FROM T")),
                                       SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(sPlain));
  for (SQLUSMALLINT sOperation : {SQL_POSITION, SQL_UPDATE, SQL_ADD}) {
    EXPECT_EQ(SQL_ERROR, SQLSetPos(sPlain, 1, sOperation, 0));
    EXPECT_EQ("HY010", diag(sPlain).mState);
  }
}

// Bulk operations by 8-byte bookmarks: update and delete the rows the
// bookmarks name, fetch them back (a deleted one is a hole), a bad
// bookmark changes nothing.
TEST_F(Positioned, BulkByVariableBookmarks) {
  attr(mStmt, kUseBookmarks, SQL_UB_VARIABLE);
  openKeyset(2);
  SQLBIGINT sBookmarks[2] = {};
  SQLLEN sBookmarkInd[2] = {};
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 0, SQL_C_VARBOOKMARK, sBookmarks, 8, sBookmarkInd));
  // A bookmark names a row whose key the cursor has collected: LAST
  // collects them all.
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_LAST, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_FIRST, 0));
  EXPECT_EQ(1, sBookmarks[0]);
  EXPECT_EQ(2, sBookmarks[1]);

  // Rows 4 and 1 get new values; the key column stays out.
  sBookmarks[0] = 4;
  sBookmarks[1] = 1;
  mKInd[0] = SQL_COLUMN_IGNORE;
  strcpy(mV[0], "four");
  strcpy(mV[1], "one");
  mVInd[0] = mVInd[1] = SQL_NTS;
  mN[0] = 44;
  mN[1] = 11;
  mNInd[0] = mNInd[1] = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLBulkOperations(mStmt, SQL_UPDATE_BY_BOOKMARK)) << diag(mStmt).mMessage;
  EXPECT_EQ(SQL_ROW_UPDATED, mStatus[0]);
  EXPECT_EQ(SQL_ROW_UPDATED, mStatus[1]);
  EXPECT_EQ((std::vector<std::string>{"1|one|11", "2|v2|20", "3|v3|30", "4|four|44", "5|v5|50"}), table());

  // Bookmark 0 in any row: HY111, no row changes.
  sBookmarks[1] = 0;
  strcpy(mV[0], "never");
  EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, SQL_UPDATE_BY_BOOKMARK));
  EXPECT_EQ("HY111", diag(mStmt).mState);
  EXPECT_EQ("Invalid bookmark value", diag(mStmt).mMessage);
  sBookmarks[1] = 6;
  EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, SQL_DELETE_BY_BOOKMARK));
  EXPECT_EQ("HY111", diag(mStmt).mState);
  EXPECT_EQ(5u, table().size());
  EXPECT_EQ("4|four|44", table()[3]);

  // Delete rows 2 and 5.
  sBookmarks[0] = 2;
  sBookmarks[1] = 5;
  ASSERT_EQ(SQL_SUCCESS, SQLBulkOperations(mStmt, SQL_DELETE_BY_BOOKMARK));
  EXPECT_EQ(SQL_ROW_DELETED, mStatus[0]);
  EXPECT_EQ(SQL_ROW_DELETED, mStatus[1]);
  EXPECT_EQ((std::vector<std::string>{"1|one|11", "3|v3|30", "4|four|44"}), table());

  // Fetch rows 4 and 2 back: 2 is gone.
  sBookmarks[0] = 4;
  sBookmarks[1] = 2;
  mStatus[0] = mStatus[1] = 9;
  ASSERT_EQ(SQL_SUCCESS, SQLBulkOperations(mStmt, SQL_FETCH_BY_BOOKMARK));
  EXPECT_EQ(SQL_ROW_SUCCESS, mStatus[0]);
  EXPECT_EQ(SQL_ROW_DELETED, mStatus[1]);
  EXPECT_EQ(4, mK[0]);
  EXPECT_STREQ("four", mV[0]);
  EXPECT_EQ(44, mN[0]);
  // The next fetch reads its rowset afresh, not the rows fetched by bookmark.
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_FIRST, 0));
  EXPECT_EQ(1, mK[0]);
  EXPECT_EQ(SQL_ROW_SUCCESS, mStatus[0]);
  EXPECT_EQ(SQL_ROW_DELETED, mStatus[1]);
}

// Fetch by bookmark on a static cursor takes the rows from the statement's
// own cache: the bookmark limit is its last cached row.
TEST_F(Positioned, BulkFetchOnStaticCursor) {
  attr(mStmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC);
  attr(mStmt, kUseBookmarks, kUbOn);
  attr(mStmt, SQL_ATTR_ROW_ARRAY_SIZE, 2);
  ptr(mStmt, SQL_ATTR_ROW_STATUS_PTR, mStatus);
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(mStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                                                  "SELECT K, V, N FROM T ORDER BY K")),
                                       SQL_NTS));
  SQLINTEGER sBookmarks[2] = {};
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 0, SQL_C_BOOKMARK, sBookmarks, 4, nullptr));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 1, SQL_C_SLONG, mK, 4, mKInd));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 2, SQL_C_CHAR, mV, sizeof(mV[0]), mVInd));
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_LAST, 0));
  sBookmarks[0] = 3;
  sBookmarks[1] = 1;
  ASSERT_EQ(SQL_SUCCESS, SQLBulkOperations(mStmt, SQL_FETCH_BY_BOOKMARK)) << diag(mStmt).mMessage;
  EXPECT_EQ(3, mK[0]);
  EXPECT_STREQ("v3", mV[0]);
  EXPECT_EQ(1, mK[1]);
  EXPECT_EQ(SQL_ROW_SUCCESS, mStatus[1]);
  sBookmarks[1] = 6;
  EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, SQL_FETCH_BY_BOOKMARK));
  EXPECT_EQ("HY111", diag(mStmt).mState);
  // A read-only cursor changes nothing.
  EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, SQL_UPDATE_BY_BOOKMARK));
  EXPECT_EQ("HY092", diag(mStmt).mState);
}

// 4-byte bookmarks, SQL_ADD of the rowset, and the refusals.
TEST_F(Positioned, BulkAddAndFixedBookmarks) {
  attr(mStmt, kUseBookmarks, kUbOn);
  openKeyset(2);
  SQLINTEGER sBookmarks[2] = {};
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 0, SQL_C_BOOKMARK, sBookmarks, 4, nullptr));
  // Keys collected up to row 3 only: bookmark 5 names no row yet.
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_ABSOLUTE, 2));
  EXPECT_EQ(2, sBookmarks[0]);
  sBookmarks[0] = 5;
  EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, SQL_FETCH_BY_BOOKMARK));
  EXPECT_EQ("HY111", diag(mStmt).mState);
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_LAST, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_ABSOLUTE, 2));
  EXPECT_EQ(3, sBookmarks[1]);
  sBookmarks[0] = 5;
  sBookmarks[1] = 1;
  ASSERT_EQ(SQL_SUCCESS, SQLBulkOperations(mStmt, SQL_FETCH_BY_BOOKMARK));
  EXPECT_EQ(5, mK[0]);
  EXPECT_EQ(1, mK[1]);
  EXPECT_STREQ("v1", mV[1]);

  mK[0] = 20;
  mK[1] = 21;
  strcpy(mV[0], "a");
  strcpy(mV[1], "b");
  mVInd[0] = mVInd[1] = SQL_NTS;
  mNInd[0] = mNInd[1] = SQL_COLUMN_IGNORE;
  ASSERT_EQ(SQL_SUCCESS, SQLBulkOperations(mStmt, SQL_ADD)) << diag(mStmt).mMessage;
  EXPECT_EQ(SQL_ROW_ADDED, mStatus[0]);
  EXPECT_EQ(SQL_ROW_ADDED, mStatus[1]);
  EXPECT_EQ("INSERT INTO \"SYS\".\"T\" (\"K\",\"V\") VALUES (?, ?)", preparedTexts().back());
  EXPECT_EQ((std::vector<std::string>{"20|a|NULL", "21|b|NULL"}), sqlite("SELECT K, V, N FROM T WHERE K >= 20"));

  EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, 8));
  EXPECT_EQ("HY092", diag(mStmt).mState);
  EXPECT_EQ("Invalid attribute/option identifier : 8.", diag(mStmt).mMessage);
  SQLINTEGER sExtra[2] = {};
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 4, SQL_C_SLONG, sExtra, 4, nullptr));
  EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, SQL_ADD));
  EXPECT_EQ("07009", diag(mStmt).mState);
  EXPECT_EQ("Invalid descriptor index : 4.", diag(mStmt).mMessage);

  // A statement that made no result set: 24000 before any argument check.
  SQLHSTMT sInsert = stmt(mDbc);
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(sInsert, reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                                                    "INSERT INTO T VALUES (30, 'x', 1)")),
                                       SQL_NTS));
  EXPECT_EQ(SQL_ERROR, SQLBulkOperations(sInsert, 8));
  EXPECT_EQ("24000", diag(sInsert).mState);
}

}  // namespace

namespace {

// The operations by bookmark need bookmarks on and the bookmark column
// bound: each refusal is HY092 naming the operation, before any request.
TEST_F(Positioned, BulkByBookmarkNeedsBoundBookmarks) {
  openKeyset(2);  // bookmarks off, the bookmark column bound after the fetch
  SQLINTEGER sBookmarks[2] = {1, 2};
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 0, SQL_C_BOOKMARK, sBookmarks, 4, nullptr));
  size_t sBefore = requestCount();
  for (SQLSMALLINT sOperation : {SQL_UPDATE_BY_BOOKMARK, SQL_DELETE_BY_BOOKMARK, SQL_FETCH_BY_BOOKMARK}) {
    EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, sOperation)) << sOperation;
    EXPECT_EQ("HY092", diag(mStmt).mState) << sOperation;
    EXPECT_EQ("Invalid attribute/option identifier : " + std::to_string(sOperation) + ".", diag(mStmt).mMessage);
  }
  EXPECT_EQ(sBefore, requestCount());
  // Bookmarks on, the bookmark column not bound.
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, mStmt));
  mStmt = stmt(mDbc);
  attr(mStmt, kUseBookmarks, kUbOn);
  openKeyset(2);
  sBefore = requestCount();
  for (SQLSMALLINT sOperation : {SQL_UPDATE_BY_BOOKMARK, SQL_DELETE_BY_BOOKMARK, SQL_FETCH_BY_BOOKMARK}) {
    EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, sOperation)) << sOperation;
    EXPECT_EQ("HY092", diag(mStmt).mState) << sOperation;
  }
  EXPECT_EQ(sBefore, requestCount());
  EXPECT_EQ(5u, table().size());
}

// Under SQL_UB_VARIABLE bookmarks are 8 bytes: a column bound as 4-byte
// SQL_C_BOOKMARK is refused (07006) rather than read past its end.
TEST_F(Positioned, BulkBookmarkOfTheWrongWidth) {
  attr(mStmt, kUseBookmarks, SQL_UB_VARIABLE);
  openKeyset(2);
  auto sBookmarks = std::make_unique<SQLINTEGER[]>(2);  // heap: the sanitizer sees a read past it
  sBookmarks[0] = 1;
  sBookmarks[1] = 2;
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 0, SQL_C_BOOKMARK, sBookmarks.get(), 4, nullptr));
  const size_t sBefore = requestCount();
  for (SQLSMALLINT sOperation : {SQL_UPDATE_BY_BOOKMARK, SQL_DELETE_BY_BOOKMARK, SQL_FETCH_BY_BOOKMARK}) {
    EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, sOperation)) << sOperation;
    EXPECT_EQ("07006", diag(mStmt).mState) << sOperation;
    EXPECT_EQ("Restricted data type attribute violation", diag(mStmt).mMessage);
  }
  EXPECT_EQ(sBefore, requestCount());
  EXPECT_EQ(5u, table().size());
}

// A re-read the server refuses fails the refresh: every row of the range
// reads SQL_ROW_ERROR and the server's diagnostic reaches the statement.
TEST_F(Positioned, RefreshRefusedByTheServer) {
  openKeyset(3);
  exec(mOther, "DROP TABLE T");
  mStatus[0] = mStatus[1] = mStatus[2] = 9;
  EXPECT_EQ(SQL_ERROR, SQLSetPos(mStmt, 0, SQL_REFRESH, 0));
  EXPECT_EQ("42S02", diag(mStmt).mState) << diag(mStmt).mMessage;
  EXPECT_EQ(SQL_ROW_ERROR, mStatus[0]);
  EXPECT_EQ(SQL_ROW_ERROR, mStatus[1]);
  EXPECT_EQ(SQL_ROW_ERROR, mStatus[2]);
}

// A row the server refuses fails alone: it shows as SQL_ROW_ERROR with the
// server's diagnostic, the others are changed, and the child's parameter
// settings are its own again, so the next rowset is read by one execution.
TEST_F(Positioned, RowErrorsAndTheNextFetch) {
  openKeyset(3);
  mK[0] = 7;
  mK[1] = 2;  // already there
  mK[2] = 8;
  for (int i = 0; i < 3; i++) {
    snprintf(mV[i], sizeof(mV[i]), "add%d", i);
    mVInd[i] = SQL_NTS;
    mNInd[i] = SQL_COLUMN_IGNORE;
  }
  const SQLRETURN sRc = SQLSetPos(mStmt, 0, SQL_ADD, 0);
  EXPECT_TRUE(sRc == SQL_SUCCESS_WITH_INFO || sRc == SQL_ERROR) << sRc;
  EXPECT_FALSE(diag(mStmt).mState.empty());
  EXPECT_EQ(SQL_ROW_ADDED, mStatus[0]);
  EXPECT_EQ(SQL_ROW_ERROR, mStatus[1]);
  EXPECT_EQ(SQL_ROW_ADDED, mStatus[2]);
  EXPECT_EQ((std::vector<std::string>{"7|add0|NULL", "8|add2|NULL"}), sqlite("SELECT K, V, N FROM T WHERE K > 5"));

  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_ABSOLUTE, 2)) << diag(mStmt).mMessage;
  EXPECT_EQ(2, mK[0]);
  EXPECT_STREQ("v3", mV[1]);
  EXPECT_EQ(40, mN[2]);
  EXPECT_EQ(SQL_ROW_SUCCESS, mStatus[2]);
}

// Data at execution in the second of three rows: every row is changed once
// the value has been put, and the row statuses say so.
TEST_F(Positioned, DataAtExecutionInsideTheRowset) {
  openKeyset(3);
  for (int i = 0; i < 3; i++) {
    mKInd[i] = SQL_COLUMN_IGNORE;
    snprintf(mV[i], sizeof(mV[i]), "r%d", i + 1);
    mVInd[i] = SQL_NTS;
    mN[i] = 100 + i;
    mStatus[i] = 9;
  }
  mVInd[1] = SQL_DATA_AT_EXEC;
  ASSERT_EQ(SQL_NEED_DATA, SQLSetPos(mStmt, 0, SQL_UPDATE, 0)) << diag(mStmt).mMessage;
  SQLPOINTER sMarker = nullptr;
  ASSERT_EQ(SQL_NEED_DATA, SQLParamData(mStmt, &sMarker)) << diag(mStmt).mMessage;
  ASSERT_EQ(SQL_SUCCESS, SQLPutData(mStmt, const_cast<char*>("put"), 3));
  ASSERT_EQ(SQL_SUCCESS, SQLParamData(mStmt, &sMarker)) << diag(mStmt).mMessage;
  EXPECT_EQ((std::vector<std::string>{"1|r1|100", "2|put|101", "3|r3|102", "4|v4|40", "5|v5|50"}), table());
  EXPECT_EQ(SQL_ROW_UPDATED, mStatus[0]);
  EXPECT_EQ(SQL_ROW_UPDATED, mStatus[1]);
  EXPECT_EQ(SQL_ROW_UPDATED, mStatus[2]);

  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_ABSOLUTE, 3)) << diag(mStmt).mMessage;
  EXPECT_EQ(3, mK[0]);
  EXPECT_STREQ("v5", mV[2]);

  // Cancelled while waiting: nothing changes, and the cursor reads and
  // changes rows as before.
  mKInd[0] = SQL_COLUMN_IGNORE;
  mVInd[0] = SQL_DATA_AT_EXEC;
  ASSERT_EQ(SQL_NEED_DATA, SQLSetPos(mStmt, 1, SQL_UPDATE, 0)) << diag(mStmt).mMessage;
  ASSERT_EQ(SQL_SUCCESS, SQLCancel(mStmt));
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(mStmt, SQL_FETCH_FIRST, 0)) << diag(mStmt).mMessage;
  EXPECT_STREQ("put", mV[1]);
  EXPECT_EQ(102, mN[2]);
  mKInd[0] = SQL_COLUMN_IGNORE;
  strcpy(mV[0], "again");
  mVInd[0] = SQL_NTS;
  ASSERT_EQ(SQL_SUCCESS, SQLSetPos(mStmt, 1, SQL_UPDATE, 0)) << diag(mStmt).mMessage;
  EXPECT_EQ((std::vector<std::string>{"1|again|100", "2|put|101", "3|r3|102", "4|v4|40", "5|v5|50"}), table());
}

// One array execution carries at most 65535 rows: a larger rowset is
// refused before anything is sent, by position and in bulk.
TEST_F(Positioned, RowsetAboveTheArrayLimit) {
  constexpr acp_uint32_t kRows = 65536;
  std::vector<SQLINTEGER> sK(kRows);
  std::vector<SQLLEN> sKInd(kRows);
  std::vector<SQLUSMALLINT> sStatus(kRows);
  std::vector<SQLINTEGER> sBookmarks(kRows, 1);
  attr(mStmt, kUseBookmarks, kUbOn);
  attr(mStmt, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN);
  attr(mStmt, SQL_ATTR_CONCURRENCY, SQL_CONCUR_ROWVER);
  attr(mStmt, SQL_ATTR_ROW_ARRAY_SIZE, kRows);
  ptr(mStmt, SQL_ATTR_ROW_STATUS_PTR, sStatus.data());
  ASSERT_TRUE(SQL_SUCCEEDED(
      SQLExecDirect(mStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT K FROM T ORDER BY K")), SQL_NTS)));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 0, SQL_C_BOOKMARK, sBookmarks.data(), 4, nullptr));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(mStmt, 1, SQL_C_SLONG, sK.data(), 4, sKInd.data()));
  ASSERT_TRUE(SQL_SUCCEEDED(SQLFetchScroll(mStmt, SQL_FETCH_FIRST, 0)));
  ASSERT_EQ(5, sK[4]);
  const size_t sBefore = requestCount();
  EXPECT_EQ(SQL_ERROR, SQLSetPos(mStmt, 0, SQL_UPDATE, 0));
  EXPECT_EQ("HY024", diag(mStmt).mState);
  EXPECT_EQ("Invalid array size. Please decrease the array size.", diag(mStmt).mMessage);
  for (SQLSMALLINT sOperation : {SQL_ADD, SQL_UPDATE_BY_BOOKMARK, SQL_DELETE_BY_BOOKMARK}) {
    EXPECT_EQ(SQL_ERROR, SQLBulkOperations(mStmt, sOperation)) << sOperation;
    EXPECT_EQ("HY024", diag(mStmt).mState) << sOperation;
  }
  EXPECT_EQ(sBefore, requestCount());
  EXPECT_EQ(5u, table().size());
}

}  // namespace
