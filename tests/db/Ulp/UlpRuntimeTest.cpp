// The statement operations through ulpDoEmsql over the scripted CLI: what
// reaches the client (the call log), the outcome the caller reads, and the
// records' life.
#include <algorithm>
#include <thread>

#include "UlpFakeCli.h"
#include "UlpTestUtil.h"
#include "ulpLibConnection.h"
#include "ulpLibError.h"
#include "ulpLibOps.h"

using ulpfake::Diag;
using ulpfake::gFake;
using ulpfake::Row;
using ulptest::areaCode;
using ulptest::inChild;
using ulptest::message;
using ulptest::sqlcode;
using ulptest::sqlstate;
using ulptest::Stmt;

namespace {

// Each case starts from a reset script and a live handle count of 0, so gFake.mLive at the end
// counts exactly the handles the case leaves open.
class UlpRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    gFake.reset();
    gFake.mLive = 0;
  }
  // CONNECT of aName (NULL: the default connection) as "SYS"/"MANAGER".
  int connect(const char* aName, const char* aOptions = nullptr, const char* aOptions2 = nullptr) {
    Stmt sStmt(ulpStmtType_CONNECT);
    sStmt.text(mUser, sizeof(mUser), 0).text(mPasswd, sizeof(mPasswd), 0);
    if (aOptions != nullptr || aOptions2 != nullptr) {
      std::strcpy(mOpt, aOptions != nullptr ? aOptions : "");
      sStmt.text(mOpt, sizeof(mOpt), 0);
    }
    if (aOptions2 != nullptr) {
      std::strcpy(mOpt2, aOptions2);
      sStmt.text(mOpt2, sizeof(mOpt2), 0);
    }
    return sStmt.run(aName);
  }
  int disconnect(const char* aName) { return Stmt(ulpStmtType_DISCONNECT).run(aName); }
  // Copies the call log from index aFrom to the end, so a case can count calls made after a mark.
  std::vector<std::string> logSince(std::size_t aFrom) {
    return std::vector<std::string>(gFake.mLog.begin() + static_cast<long>(aFrom), gFake.mLog.end());
  }
  // Member buffers let each case change the user, password and option texts that connect binds.
  char mUser[16] = "SYS";
  char mPasswd[16] = "MANAGER";
  char mOpt[2048] = "";
  char mOpt2[2048] = "";
};

TEST_F(UlpRuntime, ConnectWithDefaultOptionsAndDisconnect) {
  ASSERT_EQ(0, connect(nullptr)) << message();
  EXPECT_EQ(0, sqlcode());
  EXPECT_EQ("00000", sqlstate());
  EXPECT_EQ("Execute successfully", message());
  EXPECT_EQ(1, gFake.count("DriverConnect UID=SYS;PWD=MANAGER;DSN=127.0.0.1;CONNTYPE=1"));
  EXPECT_EQ(3, gFake.mLive);  // environment, connection, own statement
  // The default connection cannot be connected twice.
  EXPECT_EQ(-1, connect(nullptr));
  // The repeated CONNECT reports -589826 and names the connection "default connection".
  EXPECT_EQ(-589826, sqlcode());
  EXPECT_EQ("The connection already exists. (Name:default connection)", message());

  // DISCONNECT frees all three handles; a second one finds no connection and reports -2 in both
  // codes with state 08003.
  EXPECT_EQ(0, disconnect(nullptr));
  EXPECT_EQ(0, gFake.mLive);
  EXPECT_EQ(-1, disconnect(nullptr));
  EXPECT_EQ(-2, sqlcode());
  EXPECT_EQ(-2, areaCode());
  EXPECT_EQ("08003", sqlstate());
  EXPECT_EQ("The connection does not exist. (Name:default connection)", message());
}

TEST_F(UlpRuntime, ConnectRefusals) {
  // Duplicate named connection.
  ASSERT_EQ(0, connect("CONN1", "DSN=10.0.0.1;PORT_NO=20300"));
  EXPECT_EQ(1, gFake.count("DriverConnect UID=SYS;PWD=MANAGER;DSN=10.0.0.1;PORT_NO=20300"));
  EXPECT_EQ(-1, connect("CONN1"));
  EXPECT_EQ(-589826, sqlcode());
  EXPECT_EQ(-1, areaCode());

  // A name over 50 characters.
  std::string s51(51, 'c');
  EXPECT_EQ(-1, connect(s51.c_str()));
  // A 51-character connection name reports -589841 with state 307L0.
  EXPECT_EQ(-589841, sqlcode());
  EXPECT_EQ("307L0", sqlstate());

  // User and password are refused before any handle exists.
  struct Case {
    const char* mUser;
    const char* mPasswd;
    const char* mMessage;
  } sCases[] = {{"", "MANAGER", "Invalid user."},
                {"SYS", "", "Invalid password."},
                {"SYS", "a\"b;c", "Invalid password."}};
  for (const Case& sCase : sCases) {
    std::size_t sBefore = gFake.mLog.size();
    std::strcpy(mUser, sCase.mUser);
    std::strcpy(mPasswd, sCase.mPasswd);
    EXPECT_EQ(-1, connect("CONN2"));
    EXPECT_EQ(-1, sqlcode());
    EXPECT_EQ(-1, areaCode());
    EXPECT_EQ("", sqlstate());
    EXPECT_EQ(sCase.mMessage, message());
    EXPECT_EQ(sBefore, gFake.mLog.size()) << "no CLI call";
  }
  EXPECT_EQ(0, disconnect("CONN1"));
  EXPECT_EQ(0, gFake.mLive);
}

TEST_F(UlpRuntime, FailedConnectLeavesNothingBehind) {
  // The failed DriverConnect's native code is negated into the sqlcode while the area code is -1,
  // and every handle allocated for the attempt is freed.
  gFake.script("DriverConnect", SQL_ERROR, {{"08001", 0x50032, "Client unable to establish connection."}});
  EXPECT_EQ(-1, connect("CONN3"));
  EXPECT_EQ(-1, areaCode());
  EXPECT_EQ(-0x50032, sqlcode());
  EXPECT_EQ("08001", sqlstate());
  EXPECT_EQ(0, gFake.mLive);
  // Repeated, it starts from scratch.
  EXPECT_EQ(0, connect("CONN3"));
  EXPECT_EQ(0, disconnect("CONN3"));
}

// When the first attempt fails and a second option string exists, the runtime connects with it and
// reports a warning: codes 1, an empty state, and the first failure's text after a fixed prefix.
TEST_F(UlpRuntime, SecondAttemptWithAlternativeOptions) {
  gFake.script("DriverConnect", SQL_ERROR, {{"08001", 0x50032, "first refused"}});
  ASSERT_EQ(0, connect("CONN4", "DSN=10.0.0.1", "DSN=10.0.0.2"));
  EXPECT_EQ(1, areaCode());
  EXPECT_EQ(1, sqlcode());
  EXPECT_EQ("", sqlstate());
  EXPECT_EQ("Failed first connection attempt.first refused", message());
  EXPECT_EQ(1, gFake.count("DriverConnect UID=SYS;PWD=MANAGER;DSN=10.0.0.2"));
  EXPECT_EQ(0, disconnect("CONN4"));

  // Two queued failures make both attempts fail: both messages are joined, the sqlcode is -2, and
  // no handle stays live.
  gFake.script("DriverConnect", SQL_ERROR, {{"08001", 1, "one"}});
  gFake.script("DriverConnect", SQL_ERROR, {{"08001", 2, "two"}});
  EXPECT_EQ(-1, connect("CONN4", "DSN=10.0.0.1", "DSN=10.0.0.2"));
  EXPECT_EQ("Failed first connection attempt.oneFailed second connection attempt.two", message());
  EXPECT_EQ(-2, sqlcode());
  EXPECT_EQ(0, gFake.mLive);
}

// A connection string over its limit is refused before any DriverConnect, and the message, which
// starts with the limit text, never holds the password.
TEST_F(UlpRuntime, OverlongConnectionStringNeverShowsThePassword) {
  std::string sOptions = "DSN=" + std::string(1100, 'h');
  std::strcpy(mPasswd, "SECRET");
  EXPECT_EQ(-1, connect("CONN5", sOptions.c_str()));
  EXPECT_EQ(-1, sqlcode());
  EXPECT_EQ(message().find("SECRET"), std::string::npos);
  EXPECT_EQ(0u, message().find("The connection string is too long."));
  EXPECT_EQ(0, gFake.count("DriverConnect"));
  EXPECT_EQ(0, gFake.mLive);
}

// A Disconnect failing with state 08003 counts as success; any other failure returns -1, yet the
// record is removed in both cases.
TEST_F(UlpRuntime, DisconnectOfADroppedConnectionCountsAsDone) {
  ASSERT_EQ(0, connect("CONN6"));
  gFake.script("Disconnect", SQL_ERROR, {{"08003", 2, "Connection does not exist"}});
  EXPECT_EQ(0, disconnect("CONN6"));
  EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN6"));
  EXPECT_EQ(0, gFake.mLive);

  ASSERT_EQ(0, connect("CONN6"));
  gFake.script("Disconnect", SQL_ERROR, {{"HY000", 9, "other"}});
  EXPECT_EQ(-1, disconnect("CONN6"));
  EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN6"));
}

// Each run builds a new Stmt on the same text, so the cached unnamed statement is reused and
// prepared only once.
TEST_F(UlpRuntime, SelectIntoZeroOneAndTwoRows) {
  ASSERT_EQ(0, connect(nullptr));
  char sName[32];
  SQLINTEGER sInd = 0;
  int sAge = 0;
  auto sSelect = [&]() {
    Stmt sStmt(ulpStmtType_DIRECT_SELECT, "SELECT NAME, AGE FROM T WHERE ID = 1");
    sStmt.text(sName, sizeof(sName), 1, &sInd).integer(&sAge, 1);
    return sStmt.run();
  };
  gFake.mResults.push_back({});
  EXPECT_EQ(0, sSelect());
  EXPECT_EQ(100, sqlcode());
  EXPECT_EQ("02000", sqlstate());
  EXPECT_EQ("Not found data", message());

  gFake.mResults.push_back({Row{std::string("ann"), std::string("42")}});
  EXPECT_EQ(0, sSelect());
  EXPECT_EQ(0, sqlcode());
  EXPECT_STREQ("ann", sName);
  EXPECT_EQ(42, sAge);
  // The indicator receives the fetched length, 3 for "ann", and sqlerrd[2] counts one row.
  EXPECT_EQ(3, sInd);
  EXPECT_EQ(1, ulpGetSqlca()->sqlerrd[2]);

  gFake.mResults.push_back({Row{std::string("bob"), std::string("1")}, Row{std::string("cy"), std::string("2")}});
  // A second row makes the SELECT fail with -331880, the negated 0x51068, while sqlerrd[2] still
  // reads 1 and the buffers hold the second row.
  EXPECT_EQ(-1, sSelect());
  EXPECT_EQ(-331880, sqlcode());
  EXPECT_EQ(-1, areaCode());
  EXPECT_EQ("", sqlstate());
  EXPECT_EQ("Too many rows returned.", message());
  EXPECT_EQ(1, ulpGetSqlca()->sqlerrd[2]);
  EXPECT_STREQ("cy", sName) << "the second fetch wrote the columns";

  // Prepared once for all three runs (the cache of unnamed statements).
  EXPECT_EQ(1, gFake.count("Prepare SELECT NAME"));
  EXPECT_EQ(0, disconnect(nullptr));
}

// A Fetch failing with 22002 for a missing indicator is turned into plain success, with sqlcode 0
// and state 00000.
TEST_F(UlpRuntime, NullWithoutIndicatorCountsAsSuccess) {
  ASSERT_EQ(0, connect(nullptr));
  int sValue = 0;
  gFake.script("Fetch", SQL_ERROR, {{"22002", 0x2000, "Indicator variable required but not supplied."}});
  Stmt sStmt(ulpStmtType_DIRECT_SELECT, "SELECT V FROM T");
  sStmt.integer(&sValue, 1);
  EXPECT_EQ(0, sStmt.run());
  EXPECT_EQ(0, sqlcode());
  EXPECT_EQ("00000", sqlstate());
  EXPECT_EQ(0, disconnect(nullptr));
}

// A cursor can be fetched only between OPEN and CLOSE; outside that window HY010 is reported.
TEST_F(UlpRuntime, CursorLife) {
  ASSERT_EQ(0, connect(nullptr));
  int sId = 0;
  Stmt sDeclare(ulpStmtType_DECLARE_CURSOR, "SELECT ID FROM T ORDER BY ID");
  ASSERT_EQ(0, sDeclare.cursor("CUR1").run()) << message();
  Stmt sFetchEarly(ulpStmtType_FETCH);
  EXPECT_EQ(-1, sFetchEarly.cursor("CUR1").integer(&sId, 1).run());
  EXPECT_EQ("HY010", sqlstate());
  EXPECT_EQ("The cursor must be opened to fetch rows.", message());

  gFake.mResults.push_back({Row{std::string("1")}, Row{std::string("2")}});
  ASSERT_EQ(0, Stmt(ulpStmtType_OPEN).cursor("CUR1").run()) << message();
  std::vector<int> sSeen;
  for (;;) {
    Stmt sFetch(ulpStmtType_FETCH);
    ASSERT_EQ(0, sFetch.cursor("CUR1").integer(&sId, 1).run()) << message();
    // The loop ends on the 100 warning; each fetched row reports one row in sqlerrd[2].
    if (sqlcode() == 100) {
      break;
    }
    sSeen.push_back(sId);
    EXPECT_EQ(1, ulpGetSqlca()->sqlerrd[2]);
  }
  EXPECT_EQ((std::vector<int>{1, 2}), sSeen);
  EXPECT_EQ(1, gFake.count("BindCol 1"));  // the same variable is not bound twice

  ASSERT_EQ(0, Stmt(ulpStmtType_CLOSE).cursor("CUR1").run());
  Stmt sFetchLate(ulpStmtType_FETCH);
  EXPECT_EQ(-1, sFetchLate.cursor("CUR1").integer(&sId, 1).run());
  EXPECT_EQ("HY010", sqlstate());

  // Open again after the close, then release the cursor.
  gFake.mResults.push_back({Row{std::string("3")}});
  ASSERT_EQ(0, Stmt(ulpStmtType_OPEN).cursor("CUR1").run());
  // CLOSE_RELEASE forgets the cursor, so a later OPEN reports -589857; the two earlier OPENs
  // shared one prepare.
  ASSERT_EQ(0, Stmt(ulpStmtType_CLOSE_RELEASE).cursor("CUR1").run());
  EXPECT_EQ(-1, Stmt(ulpStmtType_OPEN).cursor("CUR1").run());
  EXPECT_EQ(-589857, sqlcode());
  EXPECT_EQ(1, gFake.count("Prepare SELECT ID"));
  EXPECT_EQ(0, disconnect(nullptr));
}

// scrollcur 0 sends a plain Fetch and 1 to 7 send FetchScroll with an orientation; the offset
// comes from sqlinfo only for 6 and 7, so scrollcur 5 with sqlinfo 9 still sends 0.
TEST_F(UlpRuntime, ScrollOrientations) {
  ASSERT_EQ(0, connect(nullptr));
  ASSERT_EQ(0, Stmt(ulpStmtType_DECLARE_CURSOR, "SELECT ID FROM T").cursor("CUR2").run());
  ASSERT_EQ(0, Stmt(ulpStmtType_OPEN).cursor("CUR2").run());
  struct Case {
    short mScroll;
    int mInfo;
    const char* mCall;
  } sCases[] = {{0, 0, "Fetch"},           {1, 0, "FetchScroll 2 0"}, {2, 0, "FetchScroll 4 0"},
                {3, 0, "FetchScroll 1 0"}, {4, 0, "FetchScroll 3 0"}, {5, 9, "FetchScroll 6 0"},
                {6, -2, "FetchScroll 6 -2"}, {7, 5, "FetchScroll 5 5"}};
  for (const Case& sCase : sCases) {
    Stmt sFetch(ulpStmtType_FETCH);
    sFetch.cursor("CUR2");
    // Fields set on the statement record after cursor() choose the orientation and offset for this
    // run.
    sFetch.get()->scrollcur = sCase.mScroll;
    sFetch.get()->sqlinfo = sCase.mInfo;
    sFetch.run();
    EXPECT_EQ(sCase.mCall, gFake.mLog.back()) << sCase.mScroll;
  }
  EXPECT_EQ(0, disconnect(nullptr));
}

// EXECUTE of an unknown name reports -589858; a name that is only declared reports that it is not
// prepared.
TEST_F(UlpRuntime, NamedStatements) {
  ASSERT_EQ(0, connect(nullptr));
  EXPECT_EQ(-1, Stmt(ulpStmtType_EXECUTE_DML).name("NOPE").run());
  EXPECT_EQ(-589858, sqlcode());
  ASSERT_EQ(0, Stmt(ulpStmtType_DECLARE_STMT).name("S1").run());
  EXPECT_EQ(-1, Stmt(ulpStmtType_EXECUTE_DML).name("S1").run());
  EXPECT_EQ("The statement must be prepared for execution. (Name:S1)", message());

  ASSERT_EQ(0, Stmt(ulpStmtType_PREPARE, "INSERT INTO T VALUES (?, ?)").name("S1").run()) << message();
  char sName[16] = "ann";
  int sAge = 42;
  SQLINTEGER sInd = SQL_NTS;
  gFake.mRowCount = 1;
  // Three executions share one prepare and one bind for each parameter, since the variables'
  // addresses stay the same.
  for (int i = 0; i < 3; ++i) {
    Stmt sExec(ulpStmtType_EXECUTE_DML);
    sExec.name("S1").text(sName, sizeof(sName), 0, &sInd, 7).integer(&sAge, 0);
    ASSERT_EQ(0, sExec.run()) << message();
    EXPECT_EQ(1, ulpGetSqlca()->sqlerrd[2]);
  }
  EXPECT_EQ(1, gFake.count("Prepare INSERT"));
  EXPECT_EQ(1, gFake.count("BindParameter 1 1 1 12 15 16"));  // VARCHAR: text, size mLen - 1
  EXPECT_EQ(1, gFake.count("BindParameter 2 1 -16 4 0"));
  EXPECT_EQ(3, gFake.count("Execute INSERT"));

  // A changed indicator address binds again.
  SQLINTEGER sOtherInd = SQL_NTS;
  Stmt sExec(ulpStmtType_EXECUTE_DML);
  sExec.name("S1").text(sName, sizeof(sName), 0, &sOtherInd, 7).integer(&sAge, 0);
  ASSERT_EQ(0, sExec.run());
  // The first parameter is bound a second time because its indicator now lives elsewhere.
  EXPECT_EQ(2, gFake.count("BindParameter 1"));

  // An indicator below -3 never reaches the server.
  sOtherInd = -4;
  std::size_t sExecs = static_cast<std::size_t>(gFake.count("Execute"));
  EXPECT_EQ(-1, sExec.run());
  EXPECT_EQ("Invalid indicator value. ( > -4 )", message());
  EXPECT_EQ("", sqlstate());
  // No Execute was logged for the refused run; SQL_NULL_DATA is an accepted indicator.
  EXPECT_EQ(sExecs, static_cast<std::size_t>(gFake.count("Execute")));
  sOtherInd = SQL_NULL_DATA;
  EXPECT_EQ(0, sExec.run());
  EXPECT_EQ(0, disconnect(nullptr));
}

// The text limit is 262143 characters: the 18-character SELECT plus 262125 spaces passes, and one
// more space fails.
TEST_F(UlpRuntime, QueryLengthLimit) {
  ASSERT_EQ(0, connect(nullptr));
  std::string sOk = "SELECT 1 FROM DUAL" + std::string(262143 - 18, ' ');
  std::string sLong = sOk + " ";
  EXPECT_EQ(0, Stmt(ulpStmtType_PREPARE, sOk).name("BIG").run());
  EXPECT_EQ(-1, Stmt(ulpStmtType_PREPARE, sLong).name("BIG2").run());
  EXPECT_EQ("The query statement is too long. It must be less than 256k.", message());
  EXPECT_EQ(0, disconnect(nullptr));
}

// A failover report on one execution marks every statement of the connection, named or cached, for
// a new prepare before its next run.
TEST_F(UlpRuntime, FailoverReportMarksStatementsForRepreparing) {
  ASSERT_EQ(0, connect(nullptr));
  ASSERT_EQ(0, Stmt(ulpStmtType_PREPARE, "UPDATE T SET A = 1").name("UPD").run());
  Stmt sSelect(ulpStmtType_DIRECT_SELECT, "SELECT A FROM T");
  int sA = 0;
  gFake.mResults.push_back({Row{std::string("1")}});
  ASSERT_EQ(0, sSelect.integer(&sA, 1).run());

  gFake.script("Execute", SQL_ERROR, {{"08001", 332176, "Failover success"}});
  EXPECT_EQ(-1, Stmt(ulpStmtType_EXECUTE_DML).name("UPD").run());
  EXPECT_EQ(-332176, sqlcode());

  // From this mark the log must show each of the two texts prepared exactly once more.
  std::size_t sMark = gFake.mLog.size();
  ASSERT_EQ(0, Stmt(ulpStmtType_EXECUTE_DML).name("UPD").run()) << message();
  gFake.mResults.push_back({Row{std::string("1")}});
  ASSERT_EQ(0, sSelect.run()) << message();
  std::vector<std::string> sAfter = logSince(sMark);
  EXPECT_EQ(1, std::count(sAfter.begin(), sAfter.end(), "Prepare UPDATE T SET A = 1"));
  EXPECT_EQ(1, std::count(sAfter.begin(), sAfter.end(), "Prepare SELECT A FROM T"));
  EXPECT_EQ(0, disconnect(nullptr));
}

TEST_F(UlpRuntime, TransactionsAndSmallStatements) {
  ASSERT_EQ(0, connect("TX"));
  struct Case {
    int mInfo;
    const char* mCall;
  } sCases[] = {{0, "EndTran 2 0"}, {2, "EndTran 2 1"}};
  for (const Case& sCase : sCases) {
    Stmt sCommit(ulpStmtType_COMMIT);
    sCommit.get()->sqlinfo = sCase.mInfo;
    EXPECT_EQ(0, sCommit.run("TX"));
    EXPECT_EQ(sCase.mCall, gFake.mLog.back());
  }
  Stmt sAuto(ulpStmtType_AUTOCOMMIT);
  sAuto.get()->sqlinfo = 1;
  EXPECT_EQ(0, sAuto.run("TX"));
  // AUTOCOMMIT sets connection attribute 102 to the value of sqlinfo.
  EXPECT_EQ("SetConnectAttr 102 1", gFake.mLog.back());

  Stmt sAlter(ulpStmtType_ALTER_SESSION);
  char sFormat[] = "'YYYY-MM-DD'";
  sAlter.get()->extrastr = sFormat;
  EXPECT_EQ(0, sAlter.run("TX"));
  // ALTER SESSION passes extrastr with its single quotes removed.
  EXPECT_EQ("SetConnectAttr 2003 YYYY-MM-DD", gFake.mLog.back());

  EXPECT_EQ(0, Stmt(ulpStmtType_BATCH).run("TX"));
  // BATCH succeeds with warning 1 and a message that it is not supported.
  EXPECT_EQ(1, sqlcode());
  EXPECT_EQ("BATCH not supported", message());

  // A failed rollback with release reports the rollback, and the
  // connection is gone all the same.
  gFake.script("EndTran", SQL_ERROR, {{"HY000", 0x3100, "rollback failed"}});
  Stmt sRollback(ulpStmtType_COMMIT);
  // sqlinfo 3 rolls back and releases; the failure's text is reported, yet the connection and all
  // its handles are gone.
  sRollback.get()->sqlinfo = 3;
  EXPECT_EQ(-1, sRollback.run("TX"));
  EXPECT_EQ("rollback failed", message());
  EXPECT_EQ(nullptr, ulpLibConLookupConn("TX"));
  EXPECT_EQ(0, gFake.mLive);
}

// 1001 distinct texts leave 1000 cached statements, each holding a live handle, after the first
// one is evicted.
TEST_F(UlpRuntime, CacheEvictionDropsTheStatement) {
  ASSERT_EQ(0, connect(nullptr));
  int sLiveAtStart = gFake.mLive;
  for (int i = 0; i <= 1000; ++i) {
    Stmt sStmt(ulpStmtType_DIRECT_DML, "UPDATE T SET A = " + std::to_string(i));
    ASSERT_EQ(0, sStmt.run()) << i << message();
  }
  // 1000 cached statements, the first dropped at the 1001st.
  EXPECT_EQ(sLiveAtStart + 1000, gFake.mLive);
  EXPECT_EQ(1000, ulpLibConGetDefaultConn()->mUnnamedStmtList.mCount);
  std::size_t sMark = gFake.mLog.size();
  // Text 0 was evicted, so running it again prepares it a second time and evicts the next oldest,
  // leaving the live count unchanged.
  ASSERT_EQ(0, Stmt(ulpStmtType_DIRECT_DML, "UPDATE T SET A = 0").run());
  EXPECT_EQ(2, gFake.count("Prepare UPDATE T SET A = 0"));
  EXPECT_EQ(1, gFake.count("Prepare UPDATE T SET A = 1000"));
  (void)sMark;
  EXPECT_EQ(sLiveAtStart + 1000, gFake.mLive);
  EXPECT_EQ(0, disconnect(nullptr));
  EXPECT_EQ(0, gFake.mLive);
}

// An array host variable runs as one CLI execution over five rows, and per-row diagnostics fill
// the error code array.
TEST_F(UlpRuntime, ArrayExecution) {
  ASSERT_EQ(0, connect(nullptr));
  ASSERT_EQ(0, Stmt(ulpStmtType_PREPARE, "INSERT INTO T VALUES (?)").name("ARR").run());
  int sValues[5] = {1, 2, 3, 4, 5};
  acp_uint16_t sStatus[5] = {0, 5, 0, 5, 6};
  int sErrors[5] = {9, 9, 9, 9, 9};
  Stmt sExec(ulpStmtType_EXECUTE_DML);
  ulpHostVar sVar;
  std::memset(&sVar, 0, sizeof(sVar));
  sVar.mHostVar = sValues;
  sVar.mType = 1;
  sVar.isarr = 1;
  sVar.arrsize = 5;
  sExec.name("ARR").var(sVar);
  sExec.get()->statusptr = sStatus;
  sExec.get()->errcodeptr = sErrors;
  gFake.script("Execute", SQL_SUCCESS_WITH_INFO,
               {{"01000", 0, "some rows failed"}, {"23000", 111, "dup", 2}, {"23000", 222, "dup", 4}});
  EXPECT_EQ(0, sExec.run()) << message();
  EXPECT_EQ(3, ulpGetSqlca()->sqlerrd[3]);
  EXPECT_EQ((std::vector<int>{0, 111, 0, 222, 0}), std::vector<int>(sErrors, sErrors + 5));
  // Statement attribute 22, the parameter set size, is set to the array size 5.
  EXPECT_EQ(1, gFake.count("SetStmtAttr 22=5"));

  // Without a status array an array size of 0 is refused before any
  // allocation.
  sVar.arrsize = 0;
  Stmt sEmpty(ulpStmtType_EXECUTE_DML);
  sEmpty.name("ARR").var(sVar);
  // -331888 reports that a FOR clause must run at least once.
  EXPECT_EQ(-1, sEmpty.run());
  EXPECT_EQ(-331888, sqlcode());
  EXPECT_EQ("A FOR clause must execute at least once.", message());

  // An atomic statement with FOR 0 is refused the same way.
  Stmt sAtomic(ulpStmtType_EXECUTE_DML);
  sAtomic.name("ARR").integer(&sValues[0], 0);
  sAtomic.get()->isatomic = 1;
  EXPECT_EQ(-1, sAtomic.run());
  EXPECT_EQ(-331888, sqlcode());

  // arrsize 10 and 4 on two variables give 4.
  ulpHostVar sVar2 = sVar;
  sVar.arrsize = 10;
  sVar2.arrsize = 4;
  Stmt sTwo(ulpStmtType_DIRECT_DML, "INSERT INTO T VALUES (?, ?)");
  sTwo.var(sVar).var(sVar2);
  sTwo.get()->iters = 0;
  // With iters 0 the array size used is the smallest among the variables, min(10, 4) = 4, and it
  // is stored back in arrsize.
  EXPECT_EQ(0, sTwo.run()) << message();
  EXPECT_EQ(4u, sTwo.get()->arrsize);
  EXPECT_EQ(0, disconnect(nullptr));
}

TEST_F(UlpRuntime, ExecuteImmediateCountsRows) {
  ASSERT_EQ(0, connect(nullptr));
  gFake.mRowCount = 3;
  // EXEC IMMEDIATE reports the row count in sqlerrd[2] and closes its statement afterwards, logged
  // as FreeStmt 0.
  EXPECT_EQ(0, Stmt(ulpStmtType_EXEC_IMMEDIATE, "DELETE FROM T").run());
  EXPECT_EQ(3, ulpGetSqlca()->sqlerrd[2]);
  EXPECT_EQ("FreeStmt 0", gFake.mLog.back());
  gFake.script("ExecDirect", SQL_ERROR, {{"42S02", 0x31220, "Table not found"}});
  EXPECT_EQ(-1, Stmt(ulpStmtType_EXEC_IMMEDIATE, "DELETE FROM U").run());
  // A failing ExecDirect yields its negated native code.
  EXPECT_EQ(-0x31220, sqlcode());
  EXPECT_EQ(0, disconnect(nullptr));
}

TEST_F(UlpRuntime, MissingConnectionForEveryResolvingType) {
  // Every type listed resolves the named connection first, so a missing name gives -2 and the same
  // message for each of them.
  for (acp_uint32_t sType : {2u, 3u, 4u, 8u, 9u, 10u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 21u, 22u, 23u, 24u}) {
    Stmt sStmt(sType, "SELECT 1 FROM DUAL");
    sStmt.name("X").cursor("Y");
    EXPECT_EQ(-1, sStmt.run("NOWHERE")) << sType;
    EXPECT_EQ(-2, sqlcode()) << sType;
    EXPECT_EQ("The connection does not exist. (Name:NOWHERE)", message()) << sType;
  }
}


TEST_F(UlpRuntime, XaConnectionsAdoptedAndReleased) {
  // An XA open switches the 22002 rule off for the rest of the process:
  // the case runs in a process of its own, and leaves the rule to the others.
  inChild([this]() {
    ASSERT_EQ(0, Stmt(ulpStmtType_BATCH).run());  // the runtime is set up
    SQLHENV sEnv = nullptr;
    SQLHDBC sDbc = nullptr;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&sEnv));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(sEnv, &sDbc));

    // A named XA connection becomes a registered record of its own.
    gFake.mXaName = "XA_ONE";
    // The XA name is read through GetConnectAttr, which the script answers with mXaName; the new
    // record gets the XA flag, the rmid, the given connection handle and a statement of its own.
    ulpAfterXAOpen(5, sEnv, sDbc);
    ulpLibConnNode* sNode = ulpLibConLookupConn("XA_ONE");
    ASSERT_NE(nullptr, sNode);
    EXPECT_EQ(1, sNode->mIsXa);
    EXPECT_EQ(5u, sNode->mXaRmid);
    EXPECT_EQ(sDbc, sNode->mHdbc);
    EXPECT_NE(nullptr, sNode->mHstmt);
    EXPECT_EQ(0, gUlpLibOption[ULP_OPT_NOT_NULL_PAD]) << "an XA open switches the 22002 rule off";
    // The embedded statements can neither connect over it nor disconnect it.
    EXPECT_EQ(-1, connect("XA_ONE"));
    EXPECT_EQ(-589826, sqlcode());
    EXPECT_EQ(-1, disconnect("XA_ONE"));
    EXPECT_EQ("Cannot connect or disconnect in a XA Env.", message());
    // Ordinary statements still run over the adopted connection.
    ASSERT_EQ(0, Stmt(ulpStmtType_DIRECT_DML, "UPDATE T SET A = 1").run("XA_ONE")) << message();

    // An empty name adopts the default record; closing empties it.
    gFake.mXaName.clear();
    ulpAfterXAOpen(6, sEnv, sDbc);
    EXPECT_EQ(sDbc, ulpLibConGetDefaultConn()->mHdbc);
    EXPECT_EQ(1, ulpLibConGetDefaultConn()->mIsXa);
    ulpAfterXAClose();
    EXPECT_EQ(nullptr, ulpLibConGetDefaultConn()->mHdbc);
    EXPECT_EQ(0, ulpLibConGetDefaultConn()->mIsXa);

    // A name that cannot be read is reported on the thread's outcome.
    gFake.script("GetConnectAttr", SQL_ERROR);
    ulpAfterXAOpen(7, sEnv, sDbc);
    EXPECT_EQ("Cannot get the connection attributes for VUVUZURE_XA_NAME.", message());

    // The XA layer owns the handles: it frees them (and the records go).
    EXPECT_EQ(0, ulpLibConDelConn("XA_ONE"));
    SQLFreeConnect(sDbc);
    SQLFreeEnv(sEnv);
    // Deleting the record and freeing the two handles leaves nothing live, so the record's own
    // statement went with it.
    EXPECT_EQ(0, gFake.mLive);
  });
}

TEST_F(UlpRuntime, RarerStatementTypes) {
  // Type 0 sets the thread option for the rest of this call.
  Stmt sOption(ulpStmtType_SETOPTTHREAD);
  // sqlinfo 1 turns the thread option on; the next call sets it again from its own ismt.
  sOption.get()->sqlinfo = 1;
  EXPECT_EQ(0, sOption.run());
  EXPECT_EQ(1, gUlpLibOption[ULP_OPT_MT]);
  EXPECT_EQ(0, Stmt(ulpStmtType_BATCH).run());
  EXPECT_EQ(0, gUlpLibOption[ULP_OPT_MT]) << "the next call's ismt rules again";

  ASSERT_EQ(0, connect("RARE"));
  // FAILOVER registers the callback of the first host variable, or none.
  int sCallback = 0;
  Stmt sFailover(ulpStmtType_FAILOVER);
  sFailover.integer(&sCallback, 0);
  sFailover.get()->sqlinfo = 1;
  EXPECT_EQ(0, sFailover.run("RARE"));
  // The logged value of attribute 2039 is the callback variable's address; sqlinfo 0 sets it to 0.
  EXPECT_EQ("SetConnectAttr 2039 " + std::to_string(reinterpret_cast<std::uintptr_t>(&sCallback)), gFake.mLog.back());
  sFailover.get()->sqlinfo = 0;
  EXPECT_EQ(0, sFailover.run("RARE"));
  EXPECT_EQ("SetConnectAttr 2039 0", gFake.mLog.back());

  // FREE LOB: an array variable frees min(iters, arrsize) locators.
  SQL_LOB_LOC sLocators[3] = {11, 12, 13};
  ulpHostVar sVar;
  std::memset(&sVar, 0, sizeof(sVar));
  sVar.mHostVar = sLocators;
  sVar.mType = ulpHostType_BLOB_LOCATOR;
  sVar.isarr = 1;
  sVar.arrsize = 3;
  Stmt sFreeLob(ulpStmtType_FREE_LOB);
  sFreeLob.var(sVar);
  // iters 2 is below arrsize 3, so only the first two locators are freed.
  sFreeLob.get()->iters = 2;
  EXPECT_EQ(0, sFreeLob.run("RARE")) << message();
  EXPECT_EQ(1, gFake.count("FreeLob 11"));
  EXPECT_EQ(1, gFake.count("FreeLob 12"));
  EXPECT_EQ(0, gFake.count("FreeLob 13"));
  gFake.script("FreeLob", SQL_ERROR, {{"HY000", 0x5100, "bad locator"}});
  EXPECT_EQ(-1, sFreeLob.run("RARE"));
  // A failing FreeLob returns -1 and reports its text.
  EXPECT_EQ("bad locator", message());

  // Type 5 with sqlinfo 3 releases the connection after the statement.
  Stmt sRelease(ulpStmtType_DIRECT_RELEASE, "UPDATE T SET A = 2");
  sRelease.get()->sqlinfo = 3;
  EXPECT_EQ(0, sRelease.run("RARE")) << message();
  EXPECT_EQ(nullptr, ulpLibConLookupConn("RARE"));

  // FREE frees the handles of a connection and forgets it.
  ASSERT_EQ(0, connect("RARE"));
  // FREE works on a connection that was disconnected and connected again, freeing and forgetting
  // it; a second FREE finds none and reports -2.
  ASSERT_EQ(0, Stmt(ulpStmtType_DISCONNECT).run("RARE"));
  ASSERT_EQ(0, connect("RARE"));
  EXPECT_EQ(0, Stmt(ulpStmtType_FREE).run("RARE")) << message();
  EXPECT_EQ(nullptr, ulpLibConLookupConn("RARE"));
  EXPECT_EQ(-1, Stmt(ulpStmtType_FREE).run("RARE"));
  EXPECT_EQ(-2, sqlcode());
}

// ---------------------------------------------------------------------------
// Process-wide options, each in a child of its own

TEST(UlpRuntimeOptions, FirstStatementFixesTheOptions) {
  // inChild gives the case a process of its own, since options set here last for that process: the
  // first statement's esqlopts set the binary, padding and cache options, a later array changes
  // none of them, and ULP_OPT_MT follows each call's ismt.
  inChild([]() {
    short sFirst[3] = {1, 0, 0};
    Stmt sBatch(ulpStmtType_BATCH);
    sBatch.get()->esqlopts = sFirst;
    EXPECT_EQ(0, sBatch.run());
    short sSecond[3] = {0, 1, 1};
    Stmt sLater(ulpStmtType_BATCH);
    sLater.get()->esqlopts = sSecond;
    sLater.get()->ismt = 1;
    EXPECT_EQ(0, sLater.run());
    EXPECT_EQ(1, gUlpLibOption[ULP_OPT_BINARY_CHAR]);
    EXPECT_EQ(0, gUlpLibOption[ULP_OPT_NOT_NULL_PAD]);
    EXPECT_EQ(0, gUlpLibOption[ULP_OPT_STMT_CACHE]);
    EXPECT_EQ(1, gUlpLibOption[ULP_OPT_MT]) << "byte 0 follows every call";
    Stmt sThird(ulpStmtType_BATCH);
    EXPECT_EQ(0, sThird.run());
    EXPECT_EQ(0, gUlpLibOption[ULP_OPT_MT]);
  });
  // A null esqlopts on the first statement leaves every listed option at 0.
  inChild([]() {
    Stmt sBatch(ulpStmtType_BATCH);
    sBatch.get()->esqlopts = nullptr;
    EXPECT_EQ(0, sBatch.run());
    EXPECT_EQ(0, gUlpLibOption[ULP_OPT_BINARY_CHAR]);
    EXPECT_EQ(0, gUlpLibOption[ULP_OPT_NOT_NULL_PAD]);
    EXPECT_EQ(0, gUlpLibOption[ULP_OPT_STMT_CACHE]);
    EXPECT_EQ(0, gUlpLibOption[ULP_OPT_NCHAR_UTF16]);
  });
}

// Each case binds one host type through a direct statement and checks the logged BindParameter
// arguments under the options the CONNECT below sets.
TEST(UlpRuntimeOptions, HostTypeBindingTable) {
  // Binary character option on, national characters as wide text.
  inChild([]() {
    short sOpts[3] = {1, 1, 0};
    char sUser[] = "SYS";
    char sPasswd[] = "MANAGER";
    Stmt sConnect(ulpStmtType_CONNECT);
    sConnect.get()->esqlopts = sOpts;
    sConnect.text(sUser, 4, 0).text(sPasswd, 8, 0);
    sConnect.get()->sqlinfo = 1;
    ASSERT_EQ(0, sConnect.run());
    EXPECT_EQ(1, gUlpLibOption[ULP_OPT_NCHAR_UTF16]);

    char sText[11] = "x";
    SQLINTEGER sInd = SQL_NTS;
    struct Case {
      short mType;
      acp_uint32_t mSizeof;
      short mUnsign;
      short mDyn;
      bool mInd;
      const char* mParam;
    } sCases[] = {
        {0, 0, 0, 0, true, "BindParameter 1 1 1 2 10 11"},
        {2, 8, 1, 0, true, "BindParameter 1 1 -27 -5 0 11"},
        {5, 2, 0, 0, true, "BindParameter 1 1 -15 5 0 11"},
        {5, 2, 1, 0, true, "BindParameter 1 1 -17 4 0 11"},
        {6, 0, 0, 0, true, "BindParameter 1 1 -2 1 11 11"},
        {9, 0, 0, 0, true, "BindParameter 1 1 -2 -100 56 11"},
        {12, 0, 0, 0, true, "BindParameter 1 1 -2 20002 20 11"},
        {13, 0, 0, 0, true, "BindParameter 1 1 7 7 0 11"},
        {18, 0, 0, 0, true, "BindParameter 1 1 93 93 0 11"},
        {20, 0, 0, 0, true, "BindParameter 1 1 1 40 2147483647 11"},
        {26, 0, 0, 0, true, "BindParameter 1 1 -8 -8 5 11"},
        {27, 0, 0, 1, true, "BindParameter 1 1 -8 -9 2 11"},
        {15, 0, 0, 0, true, "BindParameter 1 1 0 0 0 11"},
    };
    // Each case starts from a zeroed variable over the same 11-byte buffer, changing only type,
    // size, sign and dynamic flag.
    for (const Case& sCase : sCases) {
      ulpHostVar sVar;
      std::memset(&sVar, 0, sizeof(sVar));
      sVar.mHostVar = sText;
      sVar.mLen = 11;
      sVar.mMaxlen = 11;
      sVar.mType = sCase.mType;
      sVar.mSizeof = sCase.mSizeof;
      sVar.mUnsign = sCase.mUnsign;
      sVar.mIsDynAlloc = sCase.mDyn;
      sVar.mHostInd = sCase.mInd ? &sInd : nullptr;
      Stmt sStmt(ulpStmtType_DIRECT_OTHER, "INSERT INTO T VALUES (?)");
      sStmt.var(sVar);
      EXPECT_EQ(0, sStmt.run()) << sCase.mType << " " << message();
      EXPECT_EQ(1, gFake.count(sCase.mParam)) << sCase.mType;
    }
    // Raw character parameters take their buffer length when unterminated.
    EXPECT_EQ(1, gFake.count("SetStmtAttr 20011=0"));

    // A national parameter needs an indicator.
    ulpHostVar sVar;
    std::memset(&sVar, 0, sizeof(sVar));
    sVar.mHostVar = sText;
    sVar.mLen = 11;
    sVar.mType = 26;
    Stmt sNoInd(ulpStmtType_DIRECT_OTHER, "INSERT INTO T VALUES (?)");
    sNoInd.var(sVar);
    EXPECT_EQ(-1, sNoInd.run());
    EXPECT_EQ("The NCHAR type value must have an indicator.", message());
    EXPECT_EQ("", sqlstate());
  });
}

// Eight threads each connect their own name and run 50 rounds of DML and EXEC IMMEDIATE in
// multithreaded mode; every result must be 0, with no connection or handle left.
TEST(UlpRuntimeOptions, EightThreadsInMultithreadedMode) {
  inChild([]() {
    std::vector<std::thread> sThreads;
    std::vector<int> sResults(8, -9);
    for (int t = 0; t < 8; ++t) {
      sThreads.emplace_back([t, &sResults]() {
        std::string sName = "THREAD" + std::to_string(t);
        char sUser[] = "SYS";
        char sPasswd[] = "MANAGER";
        Stmt sConnect(ulpStmtType_CONNECT);
        sConnect.get()->ismt = 1;
        sConnect.text(sUser, 4, 0).text(sPasswd, 8, 0);
        int sRc = sConnect.run(sName.c_str());
        for (int i = 0; i < 50 && sRc == 0; ++i) {
          Stmt sStmt(ulpStmtType_DIRECT_DML, "UPDATE T SET A = " + std::to_string(i % 7));
          sStmt.get()->ismt = 1;
          sRc = sStmt.run(sName.c_str());
          // -7 marks a round whose statement returned 0 but left a nonzero sqlcode.
          if (sRc == 0 && *ulpGetSqlcode() != 0) {
            sRc = -7;
          }
          Stmt sImmediate(ulpStmtType_EXEC_IMMEDIATE, "DELETE FROM T");
          sImmediate.get()->ismt = 1;
          sRc = (sRc == 0) ? sImmediate.run(sName.c_str()) : sRc;
        }
        Stmt sDisconnect(ulpStmtType_DISCONNECT);
        sDisconnect.get()->ismt = 1;
        sResults[static_cast<std::size_t>(t)] = (sRc == 0) ? sDisconnect.run(sName.c_str()) : sRc;
      });
    }
    for (std::thread& sThread : sThreads) {
      sThread.join();
    }
    EXPECT_EQ(std::vector<int>(8, 0), sResults);
    EXPECT_EQ(0, gUlpConnMgr.mConnHashTab.mCount);
    EXPECT_EQ(0, gFake.mLive);
    // i % 7 gives seven distinct texts per thread, each prepared once in its connection's cache,
    // so 8 * 7 = 56 prepares in all.
    EXPECT_EQ(8 * 7, gFake.count("Prepare UPDATE"));
  });
}

// ---------------------------------------------------------------------------
// Fatal paths

using UlpRuntimeDeathTest = UlpRuntime;

TEST_F(UlpRuntimeDeathTest, FatalPathsStopTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // An unknown statement type 25 prints the error and stops the process.
  EXPECT_DEATH(Stmt(25).run(), "\\[ERR-5104A : Unknown embedded SQL statement type.\\]");
  EXPECT_DEATH(
      {
        char sText[] = "x";
        Stmt sConnect(ulpStmtType_CONNECT);
        for (int i = 0; i < 5; ++i) {
          // A fifth host variable on CONNECT trips the assertion on numofhostvar.
          sConnect.text(sText, 2, 0);
        }
        sConnect.run("FIVE");
      },
      "numofhostvar <= 4");
  // An mInOut of 4 on a parameter stops the process.
  EXPECT_DEATH(
      {
        connect(nullptr);
        int sValue = 0;
        Stmt sStmt(ulpStmtType_DIRECT_OTHER, "INSERT INTO T VALUES (?)");
        sStmt.integer(&sValue, 0);
        sStmt.mVars[0].mInOut = 4;
        sStmt.run();
      },
      "mInOut");
  // A scrollcur of 8, past the seven orientations, stops the process.
  EXPECT_DEATH(
      {
        connect(nullptr);
        Stmt(ulpStmtType_DECLARE_CURSOR, "SELECT 1 FROM DUAL").cursor("C").run();
        Stmt(ulpStmtType_OPEN).cursor("C").run();
        Stmt sFetch(ulpStmtType_FETCH);
        sFetch.cursor("C");
        sFetch.get()->scrollcur = 8;
        sFetch.run();
      },
      "scrollcur");
}

}  // namespace
