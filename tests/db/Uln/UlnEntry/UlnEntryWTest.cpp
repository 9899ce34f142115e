// The wide entry points over the real core: attribute values both ways,
// buffers too small, diagnostics in wide form, and statement text and
// column names against tools/dbsrv with its SQL stage.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "FreshProcess.h"
#include "UlnEntryInternal.h"
#include "UlnEntryW.h"
#include "UlnServerUtil.h"
#include "ulnDiagnostic.h"
#include "ulnObject.h"

namespace {

using freshprocess::inFreshProcess;

// Each byte becomes one UTF-16 unit, so only ASCII text keeps its characters, and all callers pass
// ASCII.
std::u16string wide(const std::string& aText) { return std::u16string(aText.begin(), aText.end()); }

// Points into aText's own storage, so the pointer is valid only while that string lives unchanged.
SQLWCHAR* w(std::u16string& aText) { return reinterpret_cast<SQLWCHAR*>(aText.data()); }

// Copies units up to the first zero unit, so aText must hold one within its buffer.
std::u16string units(const SQLWCHAR* aText) {
  std::u16string sOut;
  for (; *aText != 0; ++aText) sOut.push_back(static_cast<char16_t>(*aText));
  return sOut;
}

// Same setup as the narrow fixture: a new environment and an unconnected connection per test,
// freed in reverse order.
class UlnEntryW : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&mEnv));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(mEnv, &mDbc));
  }
  void TearDown() override {
    EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(mDbc));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(mEnv));
  }
  SQLHENV mEnv = nullptr;
  SQLHDBC mDbc = nullptr;
};

TEST_F(UlnEntryW, TextAttributesBothWays) {
  std::u16string sFormat = wide("YYYY/MM/DD");
  // Lengths of wide attribute text are in bytes: 10 units times 2 is 20.
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(mDbc, VUVUZURE_ATTR_DATE_FORMAT, w(sFormat),
                                           static_cast<SQLINTEGER>(sFormat.size() * 2)));
  SQLWCHAR sBuffer[64];
  SQLINTEGER sLength = 0;
  // sizeof gives 128 bytes for 64 units, which is the unit the wide call expects.
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttrW(mDbc, VUVUZURE_ATTR_DATE_FORMAT, sBuffer, sizeof(sBuffer), &sLength));
  EXPECT_EQ(sFormat, units(sBuffer));
  // The reported length is the UTF-16 text in bytes without its terminator, here 20.
  EXPECT_EQ(20, sLength);

  // Too small for the UTF-16 text: result 1, the buffer's length, a zero
  // last unit.
  std::u16string sAscii = wide("US7ASCII");
  // 0x4141 fills the buffer so a zero written by the call can be told apart.
  SQLWCHAR sSmall[4] = {0x4141, 0x4141, 0x4141, 0x4141};
  // 8 bytes are four units, which fit "US7" and a zero but not the 8 characters of "US7ASCII".
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetConnectAttrW(mDbc, VUVUZURE_ATTR_NLS_USE, sSmall, 8, &sLength));
  // The length reported is 8, the buffer's length, not the 16 bytes of the full text.
  EXPECT_EQ(8, sLength);
  EXPECT_EQ(0, sSmall[3]);
  EXPECT_EQ(wide("US7"), units(sSmall));
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttrW(mDbc, VUVUZURE_ATTR_NLS_USE, sBuffer, sizeof(sBuffer), &sLength));
  EXPECT_EQ(sAscii, units(sBuffer));

  // A text attribute of length 0 cannot be converted; numbers pass as they
  // are.
  std::u16string sInfo = wide("app");
  // Length 0 with non-null text fails in the wide layer, so the core leaves no record.
  EXPECT_EQ(SQL_ERROR, SQLSetConnectAttrW(mDbc, VUVUZURE_ATTR_APP_INFO, w(sInfo), 0));
  EXPECT_EQ(0, ulnDiagGetNumber(&static_cast<ulnObject*>(mDbc)->mDiagHeader));
  // Numeric attributes carry the value in the pointer, and the length is not looked at.
  EXPECT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(mDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(0), 0));
  SQLUINTEGER sAuto = 9;
  // A buffer length of 0 and a null length pointer are enough for a numeric attribute.
  EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttrW(mDbc, SQL_ATTR_AUTOCOMMIT, &sAuto, 0, nullptr));
  EXPECT_EQ(0u, sAuto);

  // The ODBC 2 forms measure the text up to its zero unit.
  std::u16string sOther = wide("DD-MM-YYYY");
  // The ODBC 2 setter takes the pointer as a 64-bit integer, and the text ends at the zero unit
  // that std::u16string keeps after its data.
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOptionW(mDbc, VUVUZURE_ATTR_DATE_FORMAT,
                                             static_cast<acp_uint64_t>(reinterpret_cast<std::uintptr_t>(w(sOther)))));
  SQLWCHAR sOption[128];
  // SQLGetConnectOptionW takes no buffer length, so sOption's 128 units must hold the whole value.
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectOptionW(mDbc, VUVUZURE_ATTR_DATE_FORMAT, sOption));
  EXPECT_EQ(sOther, units(sOption));
}

TEST_F(UlnEntryW, DiagnosticsInWideForm) {
  // The unknown attribute leaves a record that both the narrow and the wide reader can see.
  EXPECT_EQ(SQL_ERROR, SQLSetConnectAttr(mDbc, 999999, nullptr, 0));
  SQLCHAR sNarrowState[6] = {};
  SQLINTEGER sNarrowNative = 0;
  SQLCHAR sNarrow[512] = {};
  SQLSMALLINT sNarrowLength = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRec(SQL_HANDLE_DBC, mDbc, 1, sNarrowState, &sNarrowNative, sNarrow,
                                       sizeof(sNarrow), &sNarrowLength));

  // Units of 1 fill the buffer, so the equality below holds only if the wide call wrote the
  // terminating zero.
  SQLWCHAR sState[6] = {1, 1, 1, 1, 1, 1};
  SQLINTEGER sNative = 0;
  SQLWCHAR sText[512];
  SQLSMALLINT sLength = 0;
  // Here the buffer length is in characters: 512 matches the 512 units of sText.
  ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_DBC, mDbc, 1, sState, &sNative, sText, 512, &sLength));
  EXPECT_EQ(wide(reinterpret_cast<char*>(sNarrowState)), units(sState));
  EXPECT_EQ(wide(reinterpret_cast<char*>(sNarrow)), units(sText));
  // For an ASCII message the wide length in characters equals the narrow length in bytes.
  EXPECT_EQ(sNarrowLength, sLength);
  EXPECT_EQ(sNarrowNative, sNative);

  // Buffer length 0: the SQLSTATE only (the core reports the cut message).
  SQLWCHAR sUntouched[4] = {7, 7, 7, 7};
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetDiagRecW(SQL_HANDLE_DBC, mDbc, 1, sState, &sNative, sUntouched, 0, &sLength));
  // No unit of the message was written.
  EXPECT_EQ(7, sUntouched[0]);
  // Five units: the SQLSTATE was written and terminated.
  EXPECT_EQ(5u, units(sState).size());

  // No such record: everything emptied.
  sLength = 99;
  // Record 9 does not exist, and the call clears the state, the text and the length.
  EXPECT_EQ(SQL_NO_DATA, SQLGetDiagRecW(SQL_HANDLE_DBC, mDbc, 9, sState, &sNative, sText, 512, &sLength));
  EXPECT_EQ(0, sState[0]);
  EXPECT_EQ(0, sText[0]);
  EXPECT_EQ(0, sLength);

  // The wide old-style call moves on after a cut message too, and reports
  // twice the characters.
  ulnObject* sObject = static_cast<ulnObject*>(mDbc);
  // Four units keep three characters and a zero at sText[3]. The record number goes from 1 to 2,
  // whereas the narrow SQLError left it at 1 after a cut.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLErrorW(nullptr, mDbc, nullptr, sState, &sNative, sText, 4, &sLength));
  EXPECT_EQ(2, ulnObjectGetSqlErrorRecordNumber(sObject));
  EXPECT_EQ(0, sText[3]);
}

TEST(UlnEntryWClient, Utf8ClientRoundTrip) {
  // A new process lets UTF8 be the choice of its first environment.
  inFreshProcess("utf8", []() {
    setenv("VUVUZURE_NLS_USE", "UTF8", 1);
    SQLHENV sEnv = nullptr;
    SQLHDBC sDbc = nullptr;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&sEnv));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(sEnv, &sDbc));
    // U+00E9 is one UTF-16 unit and the two UTF-8 bytes C3 A9.
    std::u16string sFormat = u"YYYY\u00e9MM";  // a character of two UTF-8 bytes
    // 7 units times 2 is 14 bytes.
    ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(sDbc, VUVUZURE_ATTR_DATE_FORMAT, w(sFormat),
                                             static_cast<SQLINTEGER>(sFormat.size() * 2)));
    char sNarrow[64] = {};
    SQLINTEGER sNarrowLength = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttr(sDbc, VUVUZURE_ATTR_DATE_FORMAT, sNarrow, sizeof(sNarrow),
                                             &sNarrowLength));
    // The narrow read shows the UTF-8 form held in the client set: 4 + 2 + 2 = 8 bytes.
    EXPECT_EQ(std::string("YYYY\xc3\xa9MM"), sNarrow);
    SQLWCHAR sBuffer[64];
    SQLINTEGER sLength = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttrW(sDbc, VUVUZURE_ATTR_DATE_FORMAT, sBuffer, sizeof(sBuffer), &sLength));
    EXPECT_EQ(sFormat, units(sBuffer));
    // 14 bytes is the same 7 units that were set.
    EXPECT_EQ(14, sLength);
    EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sDbc));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv));
  });
}

// Text that the client character set (US7ASCII here) cannot hold: every
// wide form that takes text fails its input conversion, returns SQL_ERROR
// without calling the core (so no record), and the process lives on. The
// conversions run for no call of the application: an error raised there
// once reached for a function context that was never given.
TEST(UlnEntryWClient, TextTheClientCharacterSetCannotHoldIsAnError) {
  inFreshProcess("ascii", []() {
    // With the variable unset, the first environment here chooses the ASCII module.
    unsetenv("VUVUZURE_NLS_USE");
    ulntest::SessionServer sServer;
    ASSERT_TRUE(sServer.start());
    SQLHENV sEnv = nullptr;
    SQLHDBC sDbc = nullptr;
    SQLHSTMT sStmt = nullptr;
    SQLHDESC sDesc = nullptr;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&sEnv));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(sEnv, &sDbc));
    std::string sIn = "DSN=127.0.0.1;PORT_NO=" + sServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5";
    ASSERT_EQ(SQL_SUCCESS, SQLDriverConnect(sDbc, nullptr, reinterpret_cast<SQLCHAR*>(sIn.data()), SQL_NTS, nullptr,
                                            0, nullptr, SQL_DRIVER_NOPROMPT));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocStmt(sDbc, &sStmt));
    // A descriptor made on the connection is the target for SQLSetDescFieldW.
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, sDbc, &sDesc));
    std::u16string sText = u"T\u00e9";  // e acute: no US7ASCII counterpart
    SQLWCHAR* t = w(sText);
    // n counts characters (2) for the calls measured in characters, and sBytes (4) serves those
    // measured in bytes.
    const SQLSMALLINT n = static_cast<SQLSMALLINT>(sText.size());
    const SQLINTEGER sBytes = n * 2;
    SQLWCHAR sOut[64];
    SQLSMALLINT sOutLength = 0;
    SQLINTEGER sOutLength32 = 0;
    // mHandle is the object whose record count must stay 0 after the call.
    struct Case {
      const char* mName;
      void* mHandle;  // where a record would be
      std::function<SQLRETURN()> mCall;
    } sCases[] = {
        {"SQLSetConnectAttrW", sDbc, [&] { return SQLSetConnectAttrW(sDbc, VUVUZURE_ATTR_DATE_FORMAT, t, sBytes); }},
        {"SQLSetConnectOptionW", sDbc,
         [&] {
           return SQLSetConnectOptionW(sDbc, VUVUZURE_ATTR_DATE_FORMAT,
                                       static_cast<acp_uint64_t>(reinterpret_cast<std::uintptr_t>(t)));
         }},
        {"SQLSetDescFieldW", sDesc, [&] { return SQLSetDescFieldW(sDesc, 1, SQL_DESC_NAME, t, sBytes); }},
        {"SQLNativeSqlW", sDbc, [&] { return SQLNativeSqlW(sDbc, t, n, sOut, 64, &sOutLength32); }},
        {"SQLConnectW", sDbc, [&] { return SQLConnectW(sDbc, t, n, t, n, t, n); }},
        {"SQLDriverConnectW", sDbc,
         [&] { return SQLDriverConnectW(sDbc, nullptr, t, n, sOut, 64, &sOutLength, SQL_DRIVER_NOPROMPT); }},
        {"SQLPrepareW", sStmt, [&] { return SQLPrepareW(sStmt, t, n); }},
        {"SQLExecDirectW", sStmt, [&] { return SQLExecDirectW(sStmt, t, n); }},
        {"SQLSetCursorNameW", sStmt, [&] { return SQLSetCursorNameW(sStmt, t, n); }},
        {"SQLTablesW", sStmt, [&] { return SQLTablesW(sStmt, nullptr, 0, nullptr, 0, t, n, nullptr, 0); }},
        {"SQLColumnsW", sStmt, [&] { return SQLColumnsW(sStmt, nullptr, 0, nullptr, 0, t, n, nullptr, 0); }},
        {"SQLProcedureColumnsW", sStmt,
         [&] { return SQLProcedureColumnsW(sStmt, nullptr, 0, nullptr, 0, t, n, nullptr, 0); }},
        {"SQLSpecialColumnsW", sStmt,
         [&] { return SQLSpecialColumnsW(sStmt, 1 /* best row id */, nullptr, 0, nullptr, 0, t, n, 0, 0); }},
        {"SQLStatisticsW", sStmt, [&] { return SQLStatisticsW(sStmt, nullptr, 0, nullptr, 0, t, n, 0, 0); }},
        {"SQLProceduresW", sStmt, [&] { return SQLProceduresW(sStmt, nullptr, 0, nullptr, 0, t, n); }},
        {"SQLPrimaryKeysW", sStmt, [&] { return SQLPrimaryKeysW(sStmt, nullptr, 0, nullptr, 0, t, n); }},
        {"SQLTablePrivilegesW", sStmt, [&] { return SQLTablePrivilegesW(sStmt, nullptr, 0, nullptr, 0, t, n); }},
        {"SQLForeignKeysW", sStmt,
         [&] { return SQLForeignKeysW(sStmt, nullptr, 0, nullptr, 0, t, n, nullptr, 0, nullptr, 0, nullptr, 0); }},
        {"SQLColumnPrivilegesW", sStmt,
         [&] { return SQLColumnPrivilegesW(sStmt, nullptr, 0, nullptr, 0, t, n, nullptr, 0); }},
    };
    for (const Case& sCase : sCases) {
      EXPECT_EQ(SQL_ERROR, sCase.mCall()) << sCase.mName;
      // The handle is stored as void*, so it is cast back to ulnObject* to reach the diagnostics
      // header.
      EXPECT_EQ(0, ulnDiagGetNumber(&static_cast<ulnObject*>(sCase.mHandle)->mDiagHeader))
          << sCase.mName << ": the core was called with text that did not convert";
    }
    // The connection goes on: text it can hold still sets the attribute.
    std::u16string sFormat = wide("YYYY/MM/DD");
    EXPECT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(sDbc, VUVUZURE_ATTR_DATE_FORMAT, w(sFormat),
                                             static_cast<SQLINTEGER>(sFormat.size() * 2)));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, sDesc));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(sStmt, SQL_DROP));
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(sDbc));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sDbc));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv));
    sServer.stop();
  });
}

TEST(UlnEntryWServer, StatementTextAndColumnNames) {
  char sPath[64];
  // The pid and mkstemp's six X's give a unique script path, and the database path adds ".db" to
  // it.
  snprintf(sPath, sizeof(sPath), "/tmp/ulnw_init_%d_XXXXXX", getpid());
  const int sFd = mkstemp(sPath);
  ASSERT_GE(sFd, 0);
  const std::string sInit = "CREATE TABLE T (CUSTOMER_NAME VARCHAR(20), AGE INTEGER);\n";
  ASSERT_EQ(static_cast<ssize_t>(sInit.size()), write(sFd, sInit.data(), sInit.size()));
  close(sFd);
  const std::string sInitPath = sPath;
  const std::string sDb = sInitPath + ".db";
  {
    ulntest::SessionServer sServer;
    // The server is started with its SQL stage on sDb and the script that creates table T.
    ASSERT_TRUE(sServer.start({"sql=" + sDb}, {"--init", sInitPath}));
    SQLHENV sEnv = nullptr;
    SQLHDBC sDbc = nullptr;
    SQLHSTMT sStmt = nullptr;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&sEnv));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(sEnv, &sDbc));
    std::u16string sIn = wide("DSN=127.0.0.1;PORT_NO=" + sServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5");
    SQLWCHAR sOut[512];
    SQLSMALLINT sOutLength = 0;
    // The last argument, 0, is the completion value, and the output buffer size 512 is in
    // characters.
    ASSERT_EQ(SQL_SUCCESS, SQLDriverConnectW(sDbc, nullptr, w(sIn), SQL_NTS, sOut, 512, &sOutLength, 0));
    EXPECT_GT(sOutLength, 0);
    // sOutLength counts characters, matching the units before the zero.
    EXPECT_EQ(static_cast<std::size_t>(sOutLength), units(sOut).size());
    EXPECT_EQ(0u, units(sOut).find(u"DSN=127.0.0.1;"));

    ASSERT_EQ(SQL_SUCCESS, SQLAllocStmt(sDbc, &sStmt));
    // Five characters of the text are ten bytes: "SELECT" is cut to
    // "SELEC", which the server refuses.
    std::u16string sText = wide("SELECT CUSTOMER_NAME, AGE FROM T");
    // Lengths of wide statement text are in characters.
    EXPECT_EQ(SQL_ERROR, SQLPrepareW(sStmt, w(sText), 5));
    ASSERT_EQ(SQL_SUCCESS, SQLPrepareW(sStmt, w(sText), SQL_NTS));
    SQLWCHAR sName[32];
    SQLSMALLINT sNameLength = 0;
    SQLSMALLINT sType = 0;
    // sName holds 32 characters, enough for the 13 of CUSTOMER_NAME plus a zero.
    ASSERT_EQ(SQL_SUCCESS, SQLDescribeColW(sStmt, 1, sName, 32, &sNameLength, &sType, nullptr, nullptr, nullptr));
    EXPECT_EQ(wide("CUSTOMER_NAME"), units(sName));
    EXPECT_EQ(13, sNameLength);
    // Five characters: the narrow name is cut by the core to four.
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
              SQLDescribeColW(sStmt, 1, sName, 5, &sNameLength, &sType, nullptr, nullptr, nullptr));
    // With 5 characters of room the wide result is "CUST" with length 4, not the full name's 13.
    EXPECT_EQ(wide("CUST"), units(sName));
    EXPECT_EQ(4, sNameLength);

    std::u16string sEmpty;
    sEmpty.push_back(0);
    // A lone zero unit with SQL_NTS is text of length 0, which passes the wide layer and is
    // refused by the core.
    EXPECT_EQ(SQL_ERROR, SQLPrepareW(sStmt, w(sEmpty), SQL_NTS));
    SQLWCHAR sState[6];
    SQLINTEGER sNative = 0;
    SQLWCHAR sMessage[256];
    SQLSMALLINT sMessageLength = 0;
    ASSERT_EQ(SQL_SUCCESS,
              SQLGetDiagRecW(SQL_HANDLE_STMT, sStmt, 1, sState, &sNative, sMessage, 256, &sMessageLength));
    EXPECT_EQ(wide("HY090"), units(sState)) << "a text of length 0 reached the core";

    EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(sStmt, SQL_DROP));
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(sDbc));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sDbc));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv));
    sServer.stop();
  }
  // The script and database files are removed after the server's scope has ended.
  unlink(sInitPath.c_str());
  unlink(sDb.c_str());
}

}  // namespace
