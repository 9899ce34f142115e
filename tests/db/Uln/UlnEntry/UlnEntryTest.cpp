// The narrow entry points over the real core: the character-set choice of
// the first environment, the old-style error call, the connection hooks,
// the identifier map and the fixed results, and a connection to
// tools/dbsrv made through them alone.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "FreshProcess.h"
#include "UlnEntry.h"
#include "UlnEntryInternal.h"
#include "UlnServerUtil.h"
#include "mtcl.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnObject.h"

namespace {

using freshprocess::inFreshProcess;

// Each case runs in a process of its own, so the client module is still unchosen when the first
// environment is made. An unset or unknown VUVUZURE_NLS_USE gives the ASCII module, and UTF8 and
// MS949 give their own modules.
TEST(UlnEntry, CharacterSetsChosenAtTheFirstEnvironment) {
  struct Case {
    const char* mNls;  // null: unset
    const mtlModule* mClient;
  } sCases[] = {{nullptr, &mtclAscii}, {"NO_SUCH_SET", &mtclAscii}, {"UTF8", &mtclUTF8}, {"MS949", &mtclMS949}};
  for (const Case& sCase : sCases) {
    // The step name labels the body in the new process, and the null case is labelled "unset".
    inFreshProcess(sCase.mNls == nullptr ? "unset" : sCase.mNls, [&]() {
      if (sCase.mNls == nullptr) {
        unsetenv("VUVUZURE_NLS_USE");
      } else {
        setenv("VUVUZURE_NLS_USE", sCase.mNls, 1);
      }
      // No call before this one has chosen a client module in this process.
      EXPECT_EQ(nullptr, gClientModule);
      SQLHENV sEnv = nullptr;
      ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&sEnv));
      // The wide module is UTF-16 whatever the variable holds.
      EXPECT_EQ(&mtclUTF16, gWcharModule);
      EXPECT_EQ(sCase.mClient, gClientModule) << (sCase.mNls ? sCase.mNls : "unset");
      // A later environment keeps the first choice.
      setenv("VUVUZURE_NLS_USE", "UTF8", 1);
      SQLHENV sEnv2 = nullptr;
      // The ODBC 3 allocation with SQL_HANDLE_ENV reaches the same once-only choice as
      // SQLAllocEnv.
      ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &sEnv2));
      EXPECT_EQ(sCase.mClient, gClientModule);
      // The two environments are freed through the two different free calls, so both forms are
      // exercised.
      EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv2));
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, sEnv));
    });
  }
  // Other handle types choose nothing.
  inFreshProcess("other handle types", []() {
    SQLHENV sEnv = nullptr;
    // An environment allocated through SQLAllocHandleStd leaves gClientModule null.
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &sEnv));
    EXPECT_EQ(nullptr, gClientModule);
    EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv));
  });
}

// Gives each test a new environment and an unconnected connection, and frees them in reverse order
// afterwards.
class UlnEntryHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&mEnv));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(mEnv, &mDbc));
  }
  void TearDown() override {
    EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(mDbc));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(mEnv));
  }
  // Two error records on the connection: a bad attribute value twice.
  void twoErrors() {
    // 999999 is not an attribute the core accepts, so the call fails and leaves its records on
    // mDbc.
    EXPECT_EQ(SQL_ERROR, SQLSetConnectAttr(mDbc, 999999, nullptr, 0));
  }
  SQLHENV mEnv = nullptr;
  SQLHDBC mDbc = nullptr;
};

TEST_F(UlnEntryHandles, OldStyleErrorReadsAndRemoves) {
  // With no environment, connection or statement handle, SQLError has no object to read and
  // reports an invalid handle.
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLError(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  twoErrors();
  ulnObject* sObject = static_cast<ulnObject*>(mDbc);
  ASSERT_GE(ulnDiagGetNumber(&sObject->mDiagHeader), 1);
  SQLCHAR sState[6] = {};
  SQLINTEGER sNative = 0;
  SQLCHAR sText[512] = {};
  SQLSMALLINT sLength = 0;
  // GetDiagRec leaves the record where it is.
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagRec(SQL_HANDLE_DBC, mDbc, 1, sState, &sNative, sText, sizeof(sText), &sLength));
  std::string sFirst = reinterpret_cast<char*>(sText);
  // The count is kept so the next check can show that SQLError removes exactly one record.
  acp_sint32_t sRecords = ulnDiagGetNumber(&sObject->mDiagHeader);
  // The old-style record number starts at 1 and is moved only by SQLError.
  EXPECT_EQ(1, ulnObjectGetSqlErrorRecordNumber(sObject));

  // A message cut short leaves the record number where it was.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLError(mEnv, mDbc, nullptr, sState, &sNative, sText, 4, &sLength));
  EXPECT_EQ(1, ulnObjectGetSqlErrorRecordNumber(sObject));
  // The record is removed even though the message was cut: with 2 records before, 1 remains.
  EXPECT_EQ(sRecords - 1, ulnDiagGetNumber(&sObject->mDiagHeader));
}

TEST_F(UlnEntryHandles, OldStyleErrorAdvancesOnSuccess) {
  twoErrors();
  ulnObject* sObject = static_cast<ulnObject*>(mDbc);
  SQLCHAR sState[6] = {};
  SQLINTEGER sNative = 0;
  SQLCHAR sText[512] = {};
  SQLSMALLINT sLength = 0;
  // The environment is null and the connection is given, so the connection's records are read. A
  // full buffer moves the record number from 1 to 2.
  EXPECT_EQ(SQL_SUCCESS, SQLError(nullptr, mDbc, nullptr, sState, &sNative, sText, sizeof(sText), &sLength));
  EXPECT_EQ(2, ulnObjectGetSqlErrorRecordNumber(sObject));
  // A SQLSTATE is five characters, which fills sState's six bytes with the terminator.
  EXPECT_EQ(5u, std::strlen(reinterpret_cast<char*>(sState)));
}

TEST_F(UlnEntryHandles, ConnectHooksComeFirst) {
  // Without a hook's veto the core answers (a connection string it cannot
  // use); a vetoing set-up hook stops the call before the core.
  ulcsDriverConnectModule sSaved = gSQLDriverConnectModule;
  // Any nonzero result from the set-up hook is a veto. A lambda with no captures converts to the
  // hook's function pointer.
  gSQLDriverConnectModule.mSetup = [](SQLHDBC) -> acp_sint32_t { return 1; };
  SQLCHAR sIn[] = "DSN=127.0.0.1;PORT_NO=1;UID=SYS;PWD=MANAGER";
  EXPECT_EQ(SQL_ERROR, SQLDriverConnect(mDbc, nullptr, sIn, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
  ulnObject* sObject = static_cast<ulnObject*>(mDbc);
  // A veto adds no record of its own, so an empty list shows that nothing past the hook ran.
  EXPECT_EQ(0, ulnDiagGetNumber(&sObject->mDiagHeader)) << "the core was not reached";

  // A constraint check that asks for rewriting hands the rewritten string
  // on; the completion argument reaches only the check.
  static std::string sSeen;
  // The hooks are lambdas with no captures, so they report through statics. The value 99 is a
  // sentinel that only the check overwrites.
  static SQLUSMALLINT sCompletion = 99;
  // The vetoing set-up hook is undone first, so this call gets past the set-up.
  gSQLDriverConnectModule = sSaved;
  gSQLDriverConnectModule.mCheckConnStrConstraint = [](SQLHDBC, const acp_char_t*, SQLUSMALLINT aCompletion,
                                                       acp_uint8_t* aRewrite) -> acp_sint32_t {
    sCompletion = aCompletion;
    *aRewrite = 1;
    return 0;
  };
  gSQLDriverConnectModule.mRewriteConnStr = [](SQLHWND, const acp_char_t*, acp_char_t* aOut,
                                               acp_sint32_t) -> acp_sint32_t {
    std::strcpy(aOut, "rewritten");
    return 0;
  };
  gSQLDriverConnectModule.mDriverConnect = [](SQLHDBC, const acp_char_t* aIn, SQLSMALLINT aLength, acp_char_t*,
                                              SQLSMALLINT, SQLSMALLINT*) -> SQLRETURN {
    // Records both the text and the length that the driver hook receives.
    sSeen = std::string(aIn) + "/" + std::to_string(aLength);
    return SQL_SUCCESS_WITH_INFO;
  };
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLDriverConnect(mDbc, nullptr, sIn, SQL_NTS, nullptr, 0, nullptr, 3));
  // The driver hook got "rewritten" with length 1024, not the caller's text or SQL_NTS.
  EXPECT_EQ("rewritten/1024", sSeen);
  // The value 3 passed to SQLDriverConnect replaced the sentinel 99 in the check.
  EXPECT_EQ(3, sCompletion);
  // The real hooks are put back so later tests in this process reach the core.
  gSQLDriverConnectModule = sSaved;

  ulcsConnectModule sSavedConnect = gSQLConnectModule;
  // SQLConnect has its own hook table, and a set-up result of 5 vetoes it too. sIn serves as
  // server, user and password alike.
  gSQLConnectModule.mSetup = [](SQLHDBC) -> acp_sint32_t { return 5; };
  EXPECT_EQ(SQL_ERROR, SQLConnect(mDbc, sIn, SQL_NTS, sIn, SQL_NTS, sIn, SQL_NTS));
  gSQLConnectModule = sSavedConnect;
}

// Some identifiers are remapped (0 to 1001, 1 to 1011, 3 to 1003, 4 to 1005, 5 to 1006, 7 to
// 1008), and the others listed come back unchanged.
TEST(UlnEntry, ColumnAttributeMapAndFixedResults) {
  struct Case {
    SQLUSMALLINT mIn;
    SQLUSMALLINT mOut;
  } sCases[] = {{0, 1001}, {1, 1011}, {2, 2}, {3, 1003}, {4, 1005}, {5, 1006}, {6, 6}, {7, 1008}, {8, 8}, {18, 18},
                {1011, 1011}};
  for (const Case& sCase : sCases) {
    EXPECT_EQ(sCase.mOut, ColAttributesMap(sCase.mIn)) << sCase.mIn;
  }
  int sJunk = 0;
  // These entry points return SQL_ERROR whatever they are given, even a pointer to an int or null.
  EXPECT_EQ(SQL_ERROR, SQLCopyDesc(&sJunk, &sJunk));
  EXPECT_EQ(SQL_ERROR, SQLSetDescRec(nullptr, 1, 1, 1, 1, 1, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(SQL_ERROR, SQLSetCursorName(nullptr, nullptr, 0));
  EXPECT_EQ(SQL_ERROR, SQLGetCursorName(&sJunk, nullptr, 0, nullptr));
  EXPECT_EQ(SQL_ERROR, SQLColumnPrivileges(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
  EXPECT_EQ(SQL_ERROR, SQLDataSources(nullptr, 0, nullptr, 0, nullptr, nullptr, 0, nullptr));
}

TEST(UlnEntry, ConnectToTheServerThroughTheEntryPoints) {
  // The server stays up for the whole session and is stopped at the end.
  ulntest::SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  SQLHENV sEnv = nullptr;
  SQLHDBC sDbc = nullptr;
  SQLHSTMT sStmt = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&sEnv));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(sEnv, &sDbc));
  // The port comes from the running server, so the connection string names the port it actually
  // listens on.
  std::string sIn = "DSN=127.0.0.1;PORT_NO=" + sServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5";
  SQLCHAR sOut[512] = {};
  SQLSMALLINT sOutLength = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLDriverConnect(sDbc, nullptr, reinterpret_cast<SQLCHAR*>(sIn.data()), SQL_NTS, sOut,
                                          sizeof(sOut), &sOutLength, SQL_DRIVER_NOPROMPT));
  // The completed connection string is written back to sOut.
  EXPECT_GT(sOutLength, 0);
  ASSERT_EQ(SQL_SUCCESS, SQLAllocStmt(sDbc, &sStmt));

  // SQLParamOptions: the processed-rows pointer only after a set size that
  // succeeded.
  SQLULEN sProcessed = 0;
  SQLULEN* sSeen = nullptr;
  // A set size of 70000 fails, and the failed call stores no processed-rows pointer, as the next
  // read shows.
  EXPECT_EQ(SQL_ERROR, SQLParamOptions(sStmt, 70000, &sProcessed));
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(sStmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &sSeen, 0, nullptr));
  EXPECT_EQ(nullptr, sSeen);
  // After a size of 3 succeeds, both the size and the pointer are stored.
  EXPECT_EQ(SQL_SUCCESS, SQLParamOptions(sStmt, 3, &sProcessed));
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(sStmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &sSeen, 0, nullptr));
  EXPECT_EQ(&sProcessed, sSeen);
  SQLUINTEGER sSize = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtOption(sStmt, SQL_ATTR_PARAMSET_SIZE, &sSize));
  EXPECT_EQ(3u, sSize);
  // The ODBC 2 setter and the ODBC 3 getter act on the same paramset size, 3 then 5.
  EXPECT_EQ(SQL_SUCCESS, SQLSetStmtOption(sStmt, SQL_ATTR_PARAMSET_SIZE, 5));
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(sStmt, SQL_ATTR_PARAMSET_SIZE, &sSize, 0, nullptr));
  EXPECT_EQ(5u, sSize);

  // Transactions through the ODBC 2 call: the connection first, else the
  // environment, else no handle at all.
  EXPECT_EQ(SQL_SUCCESS, SQLTransact(nullptr, sDbc, SQL_COMMIT));
  // With neither handle there is nothing to commit on.
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLTransact(nullptr, nullptr, SQL_COMMIT));
  // Handles are released from the statement upward: statement, disconnect, connection,
  // environment.
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(sStmt, SQL_DROP));
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv));
  sServer.stop();
}

}  // namespace
