// The runtime over the real client against tools/dbsrv as a process: the
// connection statements as the server sees them.
#include <filesystem>
#include <fstream>

#include "UlnServerUtil.h"
#include "UlpTestUtil.h"
#include "ulpLibConnection.h"

using ulptest::areaCode;
using ulptest::message;
using ulptest::sqlcode;
using ulptest::sqlstate;
using ulptest::Stmt;

namespace {

// Each test starts its own ulntest::SessionServer, and connect builds a CONNECT record from the
// member buffers. The buffers are members so that tests can change mUser or mPasswd between calls,
// and the host variables point into them while run executes.
class UlpServer : public ::testing::Test {
 protected:
  // Host variables go in a fixed order: user, password, options, then the second options. If only
  // aOptions2 were given, the empty mOpt would still be sent third, so the alternative always sits
  // in fourth place. The result is ulpDoEmsql's: 0 on success and -1 on failure in these tests.
  int connect(const char* aName, const std::string& aOptions, const std::string& aOptions2 = "") {
    std::strcpy(mOpt, aOptions.c_str());
    std::strcpy(mOpt2, aOptions2.c_str());
    Stmt sStmt(ulpStmtType_CONNECT);
    // An aInOut of 0 makes these input variables; the fetches below use 1 for output.
    sStmt.text(mUser, sizeof(mUser), 0).text(mPasswd, sizeof(mPasswd), 0);
    if (!aOptions.empty() || !aOptions2.empty()) {
      sStmt.text(mOpt, sizeof(mOpt), 0);
    }
    if (!aOptions2.empty()) {
      sStmt.text(mOpt2, sizeof(mOpt2), 0);
    }
    return sStmt.run(aName);
  }
  // A null name addresses the default connection, as the last server test shows.
  int disconnect(const char* aName) { return Stmt(ulpStmtType_DISCONNECT).run(aName); }
  static std::string options(const ulntest::SessionServer& aServer) {
    return "DSN=127.0.0.1;PORT_NO=" + aServer.portText() + ";TIMEOUT=5";
  }
  char mUser[16] = "SYS";
  char mPasswd[16] = "MANAGER";
  char mOpt[1200] = "";
  char mOpt2[1200] = "";
};

// Checks the whole life of one named connection against a live server. It checks a clean login, a
// refused duplicate name, a name that is too long, an empty password and a wrong one, then
// disconnect and a second disconnect of the same name.
TEST_F(UlpServer, ConnectAndDisconnectCases) {
  ulntest::SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(0, connect("CONN1", options(sServer))) << message();
  EXPECT_EQ(0, sqlcode());
  // The server records the login as the first request of session 1, carrying the user and password
  // from the buffers.
  EXPECT_EQ("ConnectEx db= user=SYS password=MANAGER mode=0", sServer.requestsOf(1).front());

  // A second CONNECT of the name is refused and leaves the first alone.
  EXPECT_EQ(-1, connect("CONN1", options(sServer)));
  EXPECT_EQ(-589826, sqlcode());
  EXPECT_EQ(-1, areaCode());
  EXPECT_EQ("The connection already exists. (Name:CONN1)", message());
  // An empty request list for session 2 shows the duplicate is refused by the client before any
  // login reaches the server.
  EXPECT_EQ(0u, sServer.requestsOf(2).size()) << "no second login";

  std::string s51(51, 'N');
  EXPECT_EQ(-1, connect(s51.c_str(), options(sServer)));
  EXPECT_EQ(-589841, sqlcode());
  EXPECT_EQ("307L0", sqlstate());

  // An empty password is refused by the client with sqlcode -1 and no sqlstate, unlike the
  // server's refusal below with "28000". The password is restored so later steps can log in.
  std::strcpy(mPasswd, "");
  EXPECT_EQ(-1, connect("CONN2", options(sServer)));
  EXPECT_EQ("Invalid password.", message());
  EXPECT_EQ(-1, sqlcode());
  EXPECT_EQ("", sqlstate());
  std::strcpy(mPasswd, "MANAGER");

  // A wrong password is the server's refusal, and nothing stays behind.
  std::strcpy(mPasswd, "WRONG");
  EXPECT_EQ(-1, connect("CONN2", options(sServer)));
  EXPECT_EQ("28000", sqlstate());
  // A failed connect leaves no record under the name.
  EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN2"));
  std::strcpy(mPasswd, "MANAGER");

  EXPECT_EQ(0, disconnect("CONN1")) << message();
  EXPECT_EQ(0, sqlcode());
  EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN1"));
  std::vector<std::string> sRequests = sServer.requestsOf(1);
  // Only the first 10 characters are compared, so any arguments the server logs after "Disconnect"
  // are ignored.
  EXPECT_EQ("Disconnect", sRequests.back().substr(0, 10));
  // A name that is no longer registered gives -2.
  EXPECT_EQ(-1, disconnect("CONN1"));
  EXPECT_EQ(-2, sqlcode());
  sServer.stop();
}

// With "refuse=1" the server refuses the first login. Because the refused connect keeps no record,
// a retry under the same name starts from scratch and succeeds.
TEST_F(UlpServer, RefusedFirstConnectIsRepeatedFromScratch) {
  ulntest::SessionServer sServer;
  ASSERT_TRUE(sServer.start({"refuse=1"}));
  EXPECT_EQ(-1, connect("CONN3", options(sServer)));
  EXPECT_EQ(-266350, sqlcode());
  EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN3"));
  ASSERT_EQ(0, connect("CONN3", options(sServer))) << message();
  EXPECT_EQ(0, disconnect("CONN3"));
  sServer.stop();
}

// With two option strings the client tries the second one after the server refuses the first. The
// outcome is success (return 0), but both the area code and sqlcode are 1. The message starts with
// the fixed sentence and carries more text after it. Both sessions begin with a ConnectEx request.
TEST_F(UlpServer, SecondAttemptOnTheAlternativeOptions) {
  ulntest::SessionServer sServer;
  ASSERT_TRUE(sServer.start({"refuse=1"}));
  // The first attempt is refused by the server, the second goes through.
  ASSERT_EQ(0, connect("CONN4", options(sServer), options(sServer) + ";CONNTYPE=1")) << message();
  EXPECT_EQ(1, areaCode());
  EXPECT_EQ(1, sqlcode());
  EXPECT_EQ("", sqlstate());
  EXPECT_EQ(0u, message().find("Failed first connection attempt."));
  EXPECT_GT(message().size(), std::strlen("Failed first connection attempt."));
  ASSERT_FALSE(sServer.requestsOf(2).empty());
  EXPECT_EQ(0u, sServer.requestsOf(1).front().find("ConnectEx"));
  EXPECT_EQ(0u, sServer.requestsOf(2).front().find("ConnectEx"));
  EXPECT_EQ(0, disconnect("CONN4"));
  sServer.stop();
}

// The inner block destroys the killed server before a new one starts. Disconnect's result is
// ignored because only the freed record matters, and reusing the name on the new server proves
// nothing was left behind.
TEST_F(UlpServer, DroppedServerStillFreesTheConnection) {
  {
    ulntest::SessionServer sServer;
    ASSERT_TRUE(sServer.start());
    ASSERT_EQ(0, connect("CONN5", options(sServer))) << message();
    sServer.kill();
    // Whatever the client reports for the lost link, the record goes.
    (void)disconnect("CONN5");
    EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN5"));
  }
  ulntest::SessionServer sAgain;
  ASSERT_TRUE(sAgain.start());
  EXPECT_EQ(0, connect("CONN5", options(sAgain))) << message();
  EXPECT_EQ(0, disconnect("CONN5"));
  sAgain.stop();
}

TEST_F(UlpServer, DefaultOptionsAsTheServerSeesThem) {
  // Without options the client goes to 127.0.0.1 over TCP on the port of
  // its environment.
  ulntest::SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  setenv("VUVUZURE_PORT_NO", sServer.portText().c_str(), 1);
  // Both option strings are empty, so no options variable is sent and the port comes from the
  // environment. The variable is removed right away so later cases do not inherit it.
  ASSERT_EQ(0, connect(nullptr, "")) << message();
  unsetenv("VUVUZURE_PORT_NO");
  ASSERT_FALSE(sServer.requestsOf(1).empty());
  EXPECT_EQ("ConnectEx db= user=SYS password=MANAGER mode=0", sServer.requestsOf(1).front());
  EXPECT_EQ(-1, connect(nullptr, ""));
  // The default connection is reported under the name "default connection".
  EXPECT_EQ("The connection already exists. (Name:default connection)", message());
  EXPECT_EQ(0, disconnect(nullptr));
  sServer.stop();
}

}  // namespace

namespace {

// A server with its SQL and execution stages on a database file of its own,
// and the statement log; every file goes with the fixture.
class UlpSqlServer : public UlpServer {
 protected:
  // Each test gets a temporary directory and an init.sql creating ITEMS and T_BIND. The server is
  // started on its own SQLite file with a statement log and a fail rule, and "--init" loads the
  // script. Then the default connection is opened, so unnamed statements in the tests run on it. A
  // failed ASSERT here stops the test before its body runs.
  void SetUp() override {
    char sTemplate[] = "/tmp/ulp_sql_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(sTemplate));
    mDir = sTemplate;
    std::ofstream(mDir + "/init.sql") << "CREATE TABLE ITEMS (NAME VARCHAR(20), QTY INTEGER);\n"
                                         "CREATE TABLE T_BIND (ID INTEGER PRIMARY KEY, CONTACT VARCHAR(64), "
                                         "FLAGS INTEGER);\n";
    ASSERT_TRUE(mServer.start({"sql=" + mDir + "/db.sqlite", "stmtlog=" + mDir + "/stmt.log",
                               "fail=0x11058000:FORBIDDEN"},
                              {"--init", mDir + "/init.sql"}));
    ASSERT_EQ(0, connect(nullptr, options(mServer))) << message();
  }
  // Connections are closed before the server stops. SECOND and FIRST are disconnected only if a
  // test left them registered. The directory goes last, after the server has released its files.
  void TearDown() override {
    (void)disconnect(nullptr);
    for (const char* sName : {"SECOND", "FIRST"}) {
      if (ulpLibConLookupConn(sName) != nullptr) {
        (void)disconnect(sName);
      }
    }
    mServer.stop();
    std::filesystem::remove_all(mDir);
  }
  // Re-reads the whole log on each call and keeps the lines where the kind appears between spaces,
  // e.g. " prepare ".
  std::vector<std::string> stmtLog(const std::string& aKind) {
    std::vector<std::string> sOut;
    std::ifstream sIn(mDir + "/stmt.log");
    std::string sLine;
    while (std::getline(sIn, sLine)) {
      if (sLine.find(" " + aKind + " ") != std::string::npos) {
        sOut.push_back(sLine);
      }
    }
    return sOut;
  }
  int prepares(const std::string& aText) {
    int sCount = 0;
    for (const std::string& sLine : stmtLog("prepare")) {
      // The size check comes before the suffix compare so that a line shorter than aText is
      // skipped rather than compared at a wrapped offset.
      sCount += (sLine.size() >= aText.size() && sLine.compare(sLine.size() - aText.size(), aText.size(), aText) == 0);
    }
    return sCount;
  }
  // A counted direct statement (prepared and kept in the cache).
  int direct(const std::string& aText, const char* aConn = nullptr) {
    return Stmt(ulpStmtType_DIRECT_DML, aText).run(aConn);
  }
  // SELECT COUNT(*) on a connection.
  int count(const char* aConn, const std::string& aWhere = "") {
    // It starts at -1 so a failed run shows as -1. The EXPECT records the failure but still
    // returns the value.
    int sCount = -1;
    Stmt sStmt(ulpStmtType_DIRECT_SELECT, "SELECT COUNT(*) FROM ITEMS" + aWhere);
    sStmt.integer(&sCount, 1);
    EXPECT_EQ(0, sStmt.run(aConn)) << message();
    return sCount;
  }
  ulntest::SessionServer mServer;
  std::string mDir;
};

// INS is prepared once and executed three times, with the contact bound as a VARCHAR terminated by
// SQL_NTS. Each execute reports one row in sqlerrd[2]. The log then shows one prepare and three
// executes.
TEST_F(UlpSqlServer, TableClassSequence) {
  ASSERT_EQ(0, Stmt(ulpStmtType_PREPARE, "INSERT INTO T_BIND VALUES (?, ?, ?)").name("INS").run()) << message();
  int sId = 0;
  char sContact[65];
  SQLINTEGER sContactInd = SQL_NTS;
  int sFlags = 0;
  for (int i = 1; i <= 3; ++i) {
    sId = i;
    std::snprintf(sContact, sizeof(sContact), "sip:user%d@example.com", i);
    sFlags = i * 10;
    Stmt sExec(ulpStmtType_EXECUTE_DML);
    sExec.name("INS").integer(&sId, 0).text(sContact, sizeof(sContact), 0, &sContactInd, ulpHostType_VARCHAR)
        .integer(&sFlags, 0);
    ASSERT_EQ(0, sExec.run()) << i << " " << message();
    EXPECT_EQ(1, ulpGetSqlca()->sqlerrd[2]);
  }
  EXPECT_EQ(1, prepares("text=INSERT INTO T_BIND VALUES (?, ?, ?)")) << "bound once, executed three times";
  EXPECT_EQ(3u, stmtLog("execute").size());

  ASSERT_EQ(0, Stmt(ulpStmtType_DECLARE_CURSOR, "SELECT ID, CONTACT, FLAGS FROM T_BIND ORDER BY ID")
                   .cursor("CUR")
                   .run())
      << message();
  ASSERT_EQ(0, Stmt(ulpStmtType_OPEN).cursor("CUR").run()) << message();
  std::vector<std::string> sRows;
  SQLINTEGER sInd = 0;
  SQLINTEGER sVarLen = -9;
  // At the end of data, run still returns 0, so the loop stops on sqlcode 100 rather than on the
  // return value.
  for (;;) {
    Stmt sFetch(ulpStmtType_FETCH);
    sFetch.cursor("CUR").integer(&sId, 1).text(sContact, sizeof(sContact), 1, &sInd, ulpHostType_VARCHAR)
        .integer(&sFlags, 1);
    // Set after all three variables are pushed, because a later push_back could move the vector
    // and leave the pointer on a stale element.
    sFetch.mVars[1].mVcInd = &sVarLen;
    ASSERT_EQ(0, sFetch.run()) << message();
    if (sqlcode() == 100) {
      break;
    }
    EXPECT_EQ(sInd, sVarLen) << "the VARCHAR length follows the indicator";
    sRows.push_back(std::to_string(sId) + " " + sContact + " " + std::to_string(sFlags));
  }
  EXPECT_EQ((std::vector<std::string>{"1 sip:user1@example.com 10", "2 sip:user2@example.com 20",
                                      "3 sip:user3@example.com 30"}),
            sRows);
  ASSERT_EQ(0, Stmt(ulpStmtType_CLOSE).cursor("CUR").run());
  Stmt sLate(ulpStmtType_FETCH);
  // Fetching after CLOSE fails with HY010 instead of returning rows.
  EXPECT_EQ(-1, sLate.cursor("CUR").integer(&sId, 1).run());
  EXPECT_EQ("HY010", sqlstate());
  EXPECT_EQ("The cursor must be opened to fetch rows.", message());
}

TEST_F(UlpSqlServer, SelectIntoAndTheCache) {
  ASSERT_EQ(0, direct("INSERT INTO ITEMS VALUES ('apple', 1)"));
  ASSERT_EQ(0, direct("INSERT INTO ITEMS VALUES ('pear', 2)"));
  ASSERT_EQ(0, direct("INSERT INTO ITEMS VALUES ('pear', 3)"));
  char sName[21];
  SQLINTEGER sInd = 0;
  int sQty = 0;
  // A fresh record with the same text each time, so all three calls go through the statement
  // cache.
  auto sSelect = [&]() {
    Stmt sStmt(ulpStmtType_DIRECT_SELECT, "SELECT QTY FROM ITEMS WHERE NAME = ?");
    sStmt.text(sName, sizeof(sName), 0, &sInd).integer(&sQty, 1);
    return sStmt.run();
  };

  // "plum" matches no row (return 0, sqlcode 100), "apple" matches one with QTY 1, and "pear"
  // matches two, which fails with "Too many rows returned."
  sInd = SQL_NTS;
  std::strcpy(sName, "plum");
  EXPECT_EQ(0, sSelect());
  EXPECT_EQ(100, sqlcode());
  EXPECT_EQ("02000", sqlstate());
  std::strcpy(sName, "apple");
  EXPECT_EQ(0, sSelect());
  EXPECT_EQ(0, sqlcode());
  EXPECT_EQ(1, sQty);
  EXPECT_EQ(1, ulpGetSqlca()->sqlerrd[2]);
  std::strcpy(sName, "pear");
  EXPECT_EQ(-1, sSelect());
  EXPECT_EQ(-331880, sqlcode());
  EXPECT_EQ("Too many rows returned.", message());
  // One text, one prepare: the cache keeps the statement and its binding.
  EXPECT_EQ(1, prepares("text=SELECT QTY FROM ITEMS WHERE NAME = ?"));
}

TEST_F(UlpSqlServer, CacheEvictionKeepsTheServerBounded) {
  // i runs from 0 to 1000, giving 1001 distinct texts, one more than the 1000 statements the cache
  // keeps.
  for (int i = 0; i <= 1000; ++i) {
    int sValue = 0;
    Stmt sStmt(ulpStmtType_DIRECT_SELECT, "SELECT " + std::to_string(i) + " FROM DUAL");
    sStmt.integer(&sValue, 1);
    ASSERT_EQ(0, sStmt.run()) << i << " " << message();
    ASSERT_EQ(i, sValue);
  }
  // The session's open statements: the connection's own, the 1000 cached;
  // the first cached one was dropped when the 1001st came.
  std::vector<std::string> sFrees = stmtLog("free");
  ASSERT_FALSE(sFrees.empty());
  std::string sLast = stmtLog("prepare").back();
  // The "+ 5" skips the five characters of "open=" so atoi reads the count that follows.
  int sOpen = std::atoi(sLast.substr(sLast.find("open=") + 5).c_str());
  EXPECT_LE(sOpen, 1001);
  EXPECT_EQ(1000, ulpLibConGetDefaultConn()->mUnnamedStmtList.mCount);
  int sValue = 0;
  Stmt sFirst(ulpStmtType_DIRECT_SELECT, "SELECT 0 FROM DUAL");
  sFirst.integer(&sValue, 1);
  ASSERT_EQ(0, sFirst.run());
  // Running the evicted first text again makes its prepare count 2.
  EXPECT_EQ(2, prepares("text=SELECT 0 FROM DUAL")) << "the evicted text is prepared anew";
}

TEST_F(UlpSqlServer, CommitAndRollbackSeenFromASecondConnection) {
  ASSERT_EQ(0, connect("SECOND", options(mServer))) << message();
  Stmt sAuto(ulpStmtType_AUTOCOMMIT);
  // With sqlinfo 0 the default connection's changes stay invisible to SECOND until the COMMIT, as
  // the count of 0 shows.
  sAuto.get()->sqlinfo = 0;
  ASSERT_EQ(0, sAuto.run()) << message();

  ASSERT_EQ(0, direct("INSERT INTO ITEMS VALUES ('fig', 5)"));
  EXPECT_EQ(0, count("SECOND"));
  Stmt sCommit(ulpStmtType_COMMIT);
  ASSERT_EQ(0, sCommit.run()) << message();
  EXPECT_EQ(1, count("SECOND"));

  ASSERT_EQ(0, direct("DELETE FROM ITEMS"));
  // The default connection sees its own uncommitted delete.
  EXPECT_EQ(0, count(nullptr));
  Stmt sRollback(ulpStmtType_COMMIT);
  // A COMMIT record with sqlinfo 2 undoes the delete: both connections count 1 again.
  sRollback.get()->sqlinfo = 2;
  ASSERT_EQ(0, sRollback.run()) << message();
  EXPECT_EQ(1, count("SECOND"));
  EXPECT_EQ(1, count(nullptr));
}

TEST_F(UlpSqlServer, ServerErrorsReachTheOutcome) {
  EXPECT_EQ(-1, direct("INSERT INTO ITEMS VALUES ('FORBIDDEN', 1)"));
  // The expected code comes from the fail rule set in SetUp: 0x11058000 shifted right by 12 gives
  // 0x11058, which is then negated.
  EXPECT_EQ(-(0x11058000 >> 12), sqlcode());
  EXPECT_EQ("23000", sqlstate());
  EXPECT_EQ(-1, direct("SELEKT nothing"));
  EXPECT_EQ("42000", sqlstate());
  // The runtime goes on after them.
  EXPECT_EQ(0, direct("INSERT INTO ITEMS VALUES ('kiwi', 1)"));
  EXPECT_EQ(1, ulpGetSqlca()->sqlerrd[2]);
}


TEST_F(UlpSqlServer, ExecuteImmediateCountsRows) {
  ASSERT_EQ(0, Stmt(ulpStmtType_EXEC_IMMEDIATE, "CREATE TABLE EXTRA (A INTEGER)").run()) << message();
  ASSERT_EQ(0, direct("INSERT INTO ITEMS VALUES ('a', 1)"));
  ASSERT_EQ(0, direct("INSERT INTO ITEMS VALUES ('b', 2)"));
  ASSERT_EQ(0, Stmt(ulpStmtType_EXEC_IMMEDIATE, "DELETE FROM ITEMS").run()) << message();
  // EXEC_IMMEDIATE runs DDL and DML alike, and the DELETE of two rows sets sqlerrd[2] to 2.
  EXPECT_EQ(2, ulpGetSqlca()->sqlerrd[2]);
  EXPECT_EQ(-1, Stmt(ulpStmtType_EXEC_IMMEDIATE, "DROP TABLE NOWHERE").run());
  EXPECT_EQ("42S02", sqlstate());
}

TEST_F(UlpSqlServer, FailoverMarksStatementsForRepreparing) {
  // A second instance on the same database is the alternate server.
  ulntest::SessionServer sSecond;
  // The second instance shares the database file but writes its own log, so its prepares can be
  // told apart.
  ASSERT_TRUE(sSecond.start({"sql=" + mDir + "/db.sqlite", "stmtlog=" + mDir + "/stmt2.log"}));
  const std::string sOptions = options(mServer) + ";ALTERNATE_SERVERS=(127.0.0.1:" + sSecond.portText() +
                               ");SESSIONFAILOVER=ON";
  ASSERT_EQ(0, connect("FIRST", sOptions)) << message();
  ASSERT_EQ(0, Stmt(ulpStmtType_PREPARE, "UPDATE ITEMS SET QTY = QTY + 1").name("UPD").run("FIRST")) << message();
  ASSERT_EQ(0, Stmt(ulpStmtType_EXECUTE_DML).name("UPD").run("FIRST")) << message();

  // The first server goes: the client moves the session and says so.
  (void)disconnect(nullptr);
  mServer.kill();
  // The first execute after the kill fails with the failover code. The next one prepares UPD again
  // on the alternate server, and stmt2.log records that prepare.
  EXPECT_EQ(-1, Stmt(ulpStmtType_EXECUTE_DML).name("UPD").run("FIRST"));
  EXPECT_EQ(-332176, sqlcode()) << message();
  // The next use prepares the statement again, on the second server.
  ASSERT_EQ(0, Stmt(ulpStmtType_EXECUTE_DML).name("UPD").run("FIRST")) << message();
  std::ifstream sIn(mDir + "/stmt2.log");
  // Reads the whole second log into one string to search for the prepared text.
  std::string sAll((std::istreambuf_iterator<char>(sIn)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, sAll.find("text=UPDATE ITEMS SET QTY = QTY + 1")) << sAll;
  EXPECT_EQ(0, disconnect("FIRST"));
  sSecond.stop();
}

}  // namespace
