// The connection set's statement side and the statement operations against
// two tools/dbsrv processes on 127.0.0.1 and 127.0.0.2 with one port
// (DB_HOST1/2, DB_REP_HOST1/2), each with its request log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ScfgTestUtil.h"
#include "XdiConn.h"
#include "XdiDbUtil.h"
#include "XdiVuvuzure.h"

namespace {

using scfgtest::LogCapture;
using xdidb::DbPair;

using xdidb::attempts;

char* name(const char* text) { return const_cast<char*>(text); }

class XdiDb : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(xdidb::readSet(xdidb::pairParams(mDb, repl()), &mStore)); }
  void TearDown() override {
    xdiVuvuzureDisconnect();
    gAutoCommitFlag = uTrue;
  }
  virtual bool repl() const { return false; }
  // Brings the main connection up on host idx.
  void up(int idx) {
    ASSERT_TRUE(mDb.mSrv[idx].up() || mDb.start(idx));
    ASSERT_EQ(xdiChgDbHost(static_cast<unsigned short>(idx)), uTrue);
    ASSERT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_SUCCESS);
  }
  DbPair mDb;
  xdidb::Store mStore;
};

class XdiDbRepl : public XdiDb {
 protected:
  bool repl() const override { return true; }
  // The table in the service user's schema on both servers.
  void createOnBoth(const char* table) {
    ASSERT_EQ(gXdiConn.mEstablishRepConn(0), 2);
    for (const char* conn : {"REP_C0", "REP_C1"}) {
      ASSERT_EQ(xdiVuvuzureSQLExecute(conn, "CREATE TABLE %s (A INTEGER)", table), xdiRtn_SUCCESS);
    }
    gXdiConn.mCloseRepConn();
  }
  // Items of the replication that list the table on server idx, read with
  // the system user on a connection of the test's own.
  int listed(int idx, const char* table) {
    char conn[] = "PROBE";
    char host[16], user[] = "SYS", pw[] = "MANAGER";
    snprintf(host, sizeof(host), "%s", DbPair::kAddr[idx]);
    if (xdiVuvuzureConnect(conn, host, static_cast<unsigned short>(mDb.mPort), user, pw, uFalse) != xdiRtn_SUCCESS) {
      return -100;
    }
    const int n = xdiVuvuzureGetCount(conn, "SYSTEM_.SYS_REPL_ITEMS_", 0, "LOCAL_TABLE_NAME = '%s'", table);
    xdiVuvuzureDisconnect(conn);
    return n;
  }
};

// Retry from index 0 goes to hosts 2, 2, 1, 2, 1, ... one attempt a second;
// DB_HOST1 comes up after the third attempt, so the fifth connects.
TEST_F(XdiDb, ConnectWithRetrySwitchesHosts) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  std::thread watcher([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (log.count("mEstablishDbConn> DB CONNECT ERROR(") < 3 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mDb.start(0);
  });
  const XdiRtn r = xdiVuvuzureConnect(uTrue);
  watcher.join();
  ASSERT_EQ(r, xdiRtn_SUCCESS) << log.text();
  EXPECT_EQ(attempts(log), "22121");
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 1);
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 0);
  EXPECT_EQ(log.count("mEstablishDbConn> DB CONNECT(mDbHostIdx="), 4);
  EXPECT_TRUE(log.has("mEstablishDbConn> DB CONNECT SUCCESS: conn(DB_C0) connCnt(1) host(127.0.0.1) port(" +
                      std::to_string(mDb.mPort) + ") user(TORQ) status(1) iteration(1) iterationCnt(5)"));
  EXPECT_EQ(mDb.mSrv[0].count("ConnectEx db= user=TORQ password=SECRET"), 1);

  // Up: no attempt at all.
  log.clear();
  EXPECT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_SUCCESS);
  EXPECT_EQ(attempts(log), "");
  EXPECT_TRUE(log.has("DB RECONNECT SUCCESS: gXdiConn is already exist connName(DB_C0)"));

  // Down, host 1 named and its server gone: one attempt, no retry.
  mDb.mSrv[0].stop();
  xdiVuvuzureDisconnect();
  ASSERT_EQ(xdiChgDbHost(0), uTrue);
  log.clear();
  EXPECT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_SQL_ERROR);
  EXPECT_EQ(attempts(log), "1");
  EXPECT_TRUE(log.has("xdiVuvuzureReconnect> mEstablishDbConn ERROR: connection not exist connCnt(0)"));
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 0);
}

// Parameters that cannot be read: no attempt at all, also with retry.
TEST_F(XdiDb, ConnectWithoutParametersMakesNoAttempt) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  xdidb::Store store;
  gXdiConn = XdiConn();
  ASSERT_TRUE(store.start(xdidb::without(xdidb::pairParams(mDb, false), "DB_PORT")));
  EXPECT_EQ(xdiVuvuzureConnect(uTrue), xdiRtn_SQL_ERROR);
  EXPECT_TRUE(log.has("xdiVuvuzureConnect> mSetup ERROR"));
  EXPECT_EQ(attempts(log), "");
  EXPECT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_INVALID_VALUE);
  EXPECT_TRUE(log.has("xdiVuvuzureReconnect> DB RECONNECT ERROR: gXdiConn is invalid"));
}

// While "DB_C0" is down nothing is sent and every operation says so.
TEST_F(XdiDb, MainConnectionDown) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  ASSERT_TRUE(mDb.start(0));
  char sg[512];
  EXPECT_EQ(xdiVuvuzureSQLExecute("DELETE FROM T"), xdiRtn_DISCONNECTED);
  EXPECT_EQ(xdiVuvuzureGetCount("T", 0, ""), -6);
  EXPECT_EQ(xdiVuvuzureExistTable("T", 0), xdiRtn_DISCONNECTED);
  EXPECT_EQ(xdiVuvuzureNormal(), xdiRtn_DISCONNECTED);
  EXPECT_EQ(xdiVuvuzureDbSgntr(sg), xdiRtn_DISCONNECTED);
  EXPECT_EQ(xdiVuvuzureBegin(), xdiRtn_DISCONNECTED);
  EXPECT_EQ(gAutoCommitFlag, uTrue);
  EXPECT_EQ(xdiVuvuzureSetQueryTimeout(3), xdiRtn_DISCONNECTED);
  // The named forms refuse only a missing name.
  EXPECT_EQ(xdiVuvuzureSQLExecute(static_cast<const char*>(nullptr), "DELETE FROM T"), xdiRtn_DISCONNECTED);
  EXPECT_EQ(xdiVuvuzureGetCount(static_cast<const char*>(nullptr), "T", 0, ""), -6);
  EXPECT_EQ(xdiVuvuzureExistTable(static_cast<const char*>(nullptr), "T", 0), xdiRtn_DISCONNECTED);
  EXPECT_TRUE(log.has("xdiVuvuzureSQLExecute> CONNECTION NOT EXIST ERROR: SQL(DELETE FROM T)"));
  EXPECT_TRUE(log.has("xdiVuvuzureGetCount> CONNECTION NOT EXIST ERROR: SQL(SELECT COUNT(*) FROM T)"));
  EXPECT_TRUE(log.has("xdiVuvuzureSetQueryTimeout> CONNECTION NOT EXIST ERROR: QUERY_TIMEOUT(3)"));
  EXPECT_EQ(mDb.mSrv[0].requests().size(), 0u);
}

TEST_F(XdiDb, ExecuteCountAndTableTest) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  up(0);
  ASSERT_EQ(xdiVuvuzureSQLExecute("CREATE TABLE T (A INTEGER, B VARCHAR(10))"), xdiRtn_SUCCESS) << log.text();
  ASSERT_EQ(xdiVuvuzureSQLExecute("CREATE TABLE T_3 (A INTEGER)"), xdiRtn_SUCCESS);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(xdiVuvuzureSQLExecute("INSERT INTO T VALUES (%d, '%s')", i, "x"), 0);
  ASSERT_EQ(xdiVuvuzureSQLExecute("INSERT INTO T_3 VALUES (%d)", 7), xdiRtn_SUCCESS);

  struct Count {
    const char* table;
    unsigned vcid;
    const char* cond;
    int n;
  } counts[] = {{"T", 0, "", 3}, {"T", 0, "A >= 2", 2}, {"T", 3, "", 1}, {"T", 3, "A = 8", 0}, {"NOPE", 0, "", -4}};
  for (const Count& c : counts) EXPECT_EQ(xdiVuvuzureGetCount(c.table, c.vcid, c.cond), c.n) << c.table << c.cond;
  EXPECT_EQ(xdiVuvuzureGetCount("T", 0, "A = %d AND B = '%s'", 2, "x"), 1);
  EXPECT_TRUE(log.has("xdiVuvuzureGetCount> SQL(SELECT COUNT(*) FROM T_3 WHERE A = 8)"));
  EXPECT_TRUE(log.has("xdiVuvuzureGetCount> EXEC SQL ERROR & CLOSE CUR_COUNT: SQL(SELECT COUNT(*) FROM NOPE)"));
  EXPECT_EQ(mDb.mSrv[0].count("Prepare stmt=0 mode=0 length=27"), 0) << "no count statement of a direct form";

  // Outcomes of the execute forms: no row, a server error that keeps the
  // connection.
  EXPECT_EQ(xdiVuvuzureSQLExecute("DELETE FROM T WHERE A = 99"), xdiRtn_NO_DATA);
  EXPECT_EQ(xdiVuvuzureSQLExecute("INSERT INTO NOPE VALUES (1)"), xdiRtn_SQL_ERROR);
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 1);
  EXPECT_TRUE(log.has("xdiVuvuzureSQLExecute> EXEC SQL ERROR: SQL(INSERT INTO NOPE VALUES (1)) conn(DB_C0) result("));

  // Table test: of the service user only; the named form on a slot.
  ASSERT_EQ(gXdiConn.mEstablishRepConn(1), 1);
  ASSERT_EQ(xdiVuvuzureSQLExecute("REP_C0", "CREATE TABLE SYSOWN (A INTEGER)"), xdiRtn_SUCCESS);
  // The named count leaves its cursor open; the next count opens it again.
  EXPECT_EQ(xdiVuvuzureGetCount("REP_C0", "T", 0, ""), 3);
  EXPECT_EQ(xdiVuvuzureGetCount("REP_C0", "T", 0, "A = %d", 1), 1);
  EXPECT_EQ(xdiVuvuzureExistTable("T", 0), xdiRtn_EXIST);
  EXPECT_EQ(xdiVuvuzureExistTable("T", 3), xdiRtn_EXIST);
  EXPECT_EQ(xdiVuvuzureExistTable("T", 4), xdiRtn_NOT_EXIST);
  EXPECT_EQ(xdiVuvuzureExistTable("SYSOWN", 0), xdiRtn_NOT_EXIST);
  EXPECT_EQ(xdiVuvuzureExistTable("REP_C0", "T", 0), xdiRtn_EXIST);
  EXPECT_EQ(xdiVuvuzureExistRepTable("T", 3), xdiRtn_EXIST);
  EXPECT_EQ(xdiVuvuzureExistRepTable("U", 0), xdiRtn_NOT_EXIST);
  EXPECT_TRUE(log.has("xdiVuvuzureExistTable> EXEC SQL SUCCESS: conn(DB_C0) SELECT COUNT(*) INTO :s_cnt(1) FROM "
                      "SYSTEM_.SYS_TABLES_ A, SYSTEM_.SYS_USERS_ B WHERE A.TABLE_NAME = 'T_3' AND B.USER_NAME = "
                      "'TORQ' AND A.USER_ID = B.USER_ID"));
  EXPECT_TRUE(log.has("xdiVuvuzureExistRepTable> tableName(T) vcid(3) exist"));
  EXPECT_TRUE(log.has("xdiVuvuzureExistRepTable> xdiVuvuzureExistTable result(7): tableName(U) vcid(0)"));
  // Prepared once per connection: the runtime keeps direct statements.
  EXPECT_EQ(mDb.mSrv[0].count("text=SELECT COUNT(*)             FROM SYSTEM_.SYS_TABLES_ A, SYSTEM_."), 2);
  gXdiConn.mConnScfg.mUserId[0] = '\0';
  EXPECT_EQ(xdiVuvuzureExistTable("T", 0), xdiRtn_INVALID_VALUE);
}

// Texts beyond the layer's buffers are refused before anything is sent.
TEST_F(XdiDb, OverLongTextsAreRefused) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  up(0);
  const size_t before = mDb.mSrv[0].requests().size();
  const std::string big(65536, 'x');
  const std::string name41(41, 'T');
  EXPECT_EQ(xdiVuvuzureSQLExecute("%s", big.c_str()), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiVuvuzureSQLExecute("DB_C0", "%s", big.c_str()), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiVuvuzureGetCount("T", 0, "%s", big.c_str()), -5);
  EXPECT_EQ(xdiVuvuzureGetCount(big.c_str() + 10, 0, ""), -5);
  EXPECT_EQ(xdiVuvuzureExistTable(name41.c_str(), 0), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiVuvuzureExistTable(std::string(38, 'T').c_str(), 12), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(mDb.mSrv[0].requests().size(), before);
  EXPECT_EQ(log.count("SQL TOO LONG"), 6);
  // The longest that fits still runs.
  EXPECT_EQ(xdiVuvuzureExistTable(std::string(40, 'T').c_str(), 0), xdiRtn_NOT_EXIST);
  char user[65];
  memset(user, 'U', 64);
  user[64] = '\0';
  char pw[] = "SECRET";
  char host[] = "127.0.0.1";
  EXPECT_EQ(xdiVuvuzureConnect(name("X1"), host, static_cast<unsigned short>(mDb.mPort), user, pw, uFalse),
            xdiRtn_INVALID_VALUE);
  std::string longHost(100, 'h');
  char ok[] = "TORQ";
  EXPECT_EQ(xdiVuvuzureConnect(name("X1"), &longHost[0], 1, ok, pw, uFalse), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiVuvuzureConnect(nullptr, host, 1, ok, pw, uFalse), xdiRtn_INVALID_VALUE);
  EXPECT_TRUE(log.has("xdiVuvuzureConnect> INVAIL CONNECTION NAME ERROR"));
  EXPECT_EQ(mDb.mSrv[0].count("ConnectEx db="), 1);
}

TEST_F(XdiDb, ProbeSignatureAndQueryTimeout) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  up(0);
  EXPECT_EQ(xdiVuvuzureNormal(), xdiRtn_SUCCESS);
  EXPECT_TRUE(log.has("xdiVuvuzureNormal> EXEC SQL SUCCESS: conn(DB_C0) SELECT COUNT(*) INTO :s_cnt(1) FROM DUAL"));
  EXPECT_EQ(mDb.mSrv[0].count("text=SELECT COUNT(*)             FROM DUAL "), 1);

  // 512 bytes written: the signature, then NULs.
  char sg[600];
  memset(sg, 'Z', sizeof(sg));
  EXPECT_EQ(xdiVuvuzureDbSgntr(sg), xdiRtn_SUCCESS);
  EXPECT_STREQ(sg, "dbsrv-sqlite");
  for (int i = 12; i < 512; ++i) ASSERT_EQ(sg[i], '\0') << i;
  EXPECT_EQ(sg[512], 'Z');
  EXPECT_EQ(mDb.mSrv[0].count("text=SELECT DB_SIGNATURE                 FROM V$DATABASE "), 1);

  // A signature of 512 characters keeps its terminator.
  ASSERT_EQ(gXdiConn.mEstablishRepConn(1), 1);
  ASSERT_EQ(xdiVuvuzureSQLExecute("REP_C0", "UPDATE V$DATABASE SET DB_SIGNATURE = '%s'", std::string(512, 'S').c_str()),
            xdiRtn_SUCCESS);
  memset(sg, 'Z', sizeof(sg));
  EXPECT_EQ(xdiVuvuzureDbSgntr(sg), xdiRtn_SUCCESS);
  EXPECT_EQ(strlen(sg), 511u);
  EXPECT_EQ(sg[512], 'Z');

  EXPECT_EQ(xdiVuvuzureSetQueryTimeout(7), xdiRtn_SUCCESS);
  EXPECT_EQ(mDb.mSrv[0].count("text=ALTER SESSION SET QUERY_TIMEOUT = 7 "), 1);
  EXPECT_TRUE(log.has("xdiVuvuzureSetQueryTimeout> EXEC SQL ALTER SESSION QUERY_TIMEOUT SUCCESS: xdiRtn(0) timeout(7)"));
}

TEST_F(XdiDb, Transactions) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  up(0);
  ASSERT_EQ(xdiVuvuzureSQLExecute("CREATE TABLE TX (A INTEGER)"), xdiRtn_SUCCESS);

  EXPECT_EQ(xdiVuvuzureCommit(), xdiRtn_INVALID_VALUE);
  EXPECT_TRUE(log.has("MAJ xdiVuvuzureCommit> TRANSACTION COMMIT ERROR: EXPECTED BEGIN AUTOCOMMIT(1)"));
  EXPECT_EQ(xdiVuvuzureRollback(), xdiRtn_INVALID_VALUE);
  EXPECT_TRUE(log.has("WAR xdiVuvuzureRollback> TRANSACTION ROLLBACK ERROR: EXPECTED BEGIN AUTOCOMMIT(1)"));

  // Rolled back: the row is gone; autocommit off went out before the insert.
  ASSERT_EQ(xdiVuvuzureBegin(), xdiRtn_SUCCESS);
  EXPECT_EQ(gAutoCommitFlag, uFalse);
  EXPECT_EQ(xdiVuvuzureBegin(), xdiRtn_INVALID_VALUE);
  const size_t mark = mDb.mSrv[0].requests().size();
  ASSERT_EQ(xdiVuvuzureSQLExecute("INSERT INTO TX VALUES (1)"), xdiRtn_SUCCESS);
  std::vector<std::string> lines = mDb.mSrv[0].requests();
  std::string sent;
  for (size_t i = mark; i < lines.size(); ++i) sent += lines[i] + "\n";
  EXPECT_LT(sent.find("PropertySetV2 id=6 value=0"), sent.find("text=INSERT INTO TX")) << sent;
  EXPECT_EQ(xdiVuvuzureRollback(), xdiRtn_SUCCESS);
  EXPECT_EQ(gAutoCommitFlag, uTrue);
  EXPECT_EQ(xdiVuvuzureGetCount("TX", 0, ""), 0);

  ASSERT_EQ(xdiVuvuzureBegin(), xdiRtn_SUCCESS);
  ASSERT_EQ(xdiVuvuzureSQLExecute("INSERT INTO TX VALUES (2)"), xdiRtn_SUCCESS);
  EXPECT_EQ(xdiVuvuzureCommit(), xdiRtn_SUCCESS);
  EXPECT_TRUE(log.has("xdiVuvuzureCommit> EXEC SQL COMMIT SUCCESS: conn(DB_C0) AUTOCOMMIT(1)"));
  EXPECT_EQ(xdiVuvuzureGetCount("TX", 0, ""), 1);

  // With the connection gone the layer still returns to autocommit.
  ASSERT_EQ(xdiVuvuzureBegin(), xdiRtn_SUCCESS);
  xdiVuvuzureImmediDisconnect();
  EXPECT_EQ(xdiVuvuzureCommit(), xdiRtn_DISCONNECTED);
  EXPECT_EQ(gAutoCommitFlag, uTrue);
  EXPECT_TRUE(log.has("xdiVuvuzureCommit> CONNECTION NOT EXIST ERROR: AUTOCOMMIT(1)"));
}

// A killed server: the next statement finds the link gone, closes "DB_C0"
// and from then on nothing is sent until a reconnect.
TEST_F(XdiDb, ServerKilledAndRestarted) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  up(0);
  ASSERT_EQ(xdiVuvuzureSQLExecute("CREATE TABLE K (A INTEGER)"), xdiRtn_SUCCESS);
  mDb.mSrv[0].kill();
  EXPECT_EQ(xdiVuvuzureSQLExecute("INSERT INTO K VALUES (1)"), xdiRtn_DISCONNECTED) << log.text();
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 0);
  EXPECT_TRUE(log.has("mCloseDbConn> CLOSE DB CONNECT: conn(DB_C0) status(1->0)"));
  ASSERT_TRUE(mDb.start(0));
  mDb.clearLog(0);
  EXPECT_EQ(xdiVuvuzureSQLExecute("INSERT INTO K VALUES (1)"), xdiRtn_DISCONNECTED);
  EXPECT_EQ(xdiVuvuzureGetCount("K", 0, ""), -6);
  EXPECT_EQ(mDb.mSrv[0].requests().size(), 0u);
  ASSERT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_SUCCESS);
  EXPECT_EQ(xdiVuvuzureSQLExecute("CREATE TABLE K (A INTEGER)"), xdiRtn_SUCCESS);  // a fresh database
}

// The close without a statement leaves the name with the runtime, which
// refuses a new connect under it until a disconnect statement ran.
TEST_F(XdiDb, ImmediateCloseKeepsTheRuntimeName) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  up(0);
  xdiVuvuzureImmediDisconnect();
  EXPECT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_SQL_ERROR);
  EXPECT_TRUE(log.has("xdiVuvuzureConnect> DB CONNECT ERROR("));
  xdiVuvuzureDisconnect();
  EXPECT_EQ(xdiVuvuzureReconnect(uFalse), xdiRtn_SUCCESS);
  EXPECT_EQ(mDb.mSrv[0].count("ConnectEx db="), 2);
}

TEST_F(XdiDbRepl, SlotsAndCloseForms) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  ASSERT_TRUE(mDb.startBoth());
  EXPECT_EQ(gXdiConn.mEstablishRepConn(0), 2);
  EXPECT_EQ(gXdiConn.mEstablishRepConn(1), 2);  // both again, as the system user
  EXPECT_EQ(gXdiConn.mEstablishRepConn(1), 2);  // kept
  EXPECT_EQ(log.count("REP CONNECT ALEADY EXIST"), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(mDb.mSrv[i].count("ConnectEx db= user=TORQ"), 1);
    EXPECT_EQ(mDb.mSrv[i].count("ConnectEx db= user=SYS password=MANAGER"), 1);
    EXPECT_EQ(gXdiConn.mRepConn[i].mConnMode, 1);
  }
  gXdiConn.mCloseRepConn(2);
  gXdiConn.mCloseRepConn(-1);
  EXPECT_TRUE(log.has("mCloseRepConn> INVALID repNo(2): nothing closed"));
  EXPECT_EQ(log.count("CLOSE REP CONNECT"), 4);  // each connect of a slot closes it first; no more
  gXdiConn.mCloseConn(name(""));
  EXPECT_TRUE(log.has("mCloseConn> CLOSE CONNECT ERROR: invalid connName"));
  EXPECT_STREQ(gXdiConn.mGetRepConnName(1), "REP_C1");
  gXdiConn.mCloseConn(name("REP_C1"));
  EXPECT_EQ(gXdiConn.mGetRepConnName(1), nullptr);
  EXPECT_STREQ(gXdiConn.mGetRepConnName(0), "REP_C0");
  EXPECT_TRUE(log.has("mCloseConn> CLOSE REP CONNECT: conn(REP_C1) status(1->0)"));
  // A slot whose server is gone stays down and is not counted.
  mDb.mSrv[1].kill();
  EXPECT_EQ(gXdiConn.mEstablishRepConn(1), 1);
  EXPECT_TRUE(log.has("mEstablishRepConn> REP CONNECT ERROR(4): repNo(1) host(127.0.0.2)"));
}

TEST_F(XdiDbRepl, AddAndDropWithBothServers) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  ASSERT_TRUE(mDb.startBoth());
  createOnBoth("RT");
  EXPECT_EQ(xdiAddReplication("RT", 0), xdiRtn_SUCCESS) << log.text();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(listed(i, "RT"), 1);
    const std::string sent = [&] {
      std::string s;
      for (const std::string& l : mDb.mSrv[i].requests()) {
        if (l.find("text=ALTER REPLICATION") != std::string::npos) s += l.substr(l.find("text=") + 5, 30) + "|";
      }
      return s;
    }();
    EXPECT_EQ(sent, "ALTER REPLICATION REP1 STOP id|ALTER REPLICATION REP1 ADD TAB|ALTER REPLICATION REP1 START i|");
  }
  EXPECT_EQ(gXdiConn.mGetRepConnName(0), nullptr);
  EXPECT_EQ(gXdiConn.mGetRepConnName(1), nullptr);
  EXPECT_TRUE(log.has("xdiAddReplication> ALTER REPLICATION SUCCEED: failCnt(0)"));

  // Listed on both: nothing to change.
  const int alters = mDb.mSrv[0].count("text=ALTER REPLICATION");
  EXPECT_EQ(xdiAddReplication("RT", 0), xdiRtn_SUCCESS);
  EXPECT_EQ(mDb.mSrv[0].count("text=ALTER REPLICATION"), alters);

  EXPECT_EQ(xdiDelReplication("RT", 0), xdiRtn_SUCCESS);
  EXPECT_EQ(listed(0, "RT"), 0);
  EXPECT_EQ(listed(1, "RT"), 0);
  EXPECT_EQ(mDb.mSrv[1].count("text=ALTER REPLICATION REP1 DROP TABLE FROM TORQ.RT TO TORQ.RT "), 1);

  // A table name beyond the 128-byte buffer: refused before connecting.
  EXPECT_EQ(xdiAddReplication(std::string(124, 'R').c_str(), 1000), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(xdiDelReplication(std::string(128, 'R').c_str(), 0), xdiRtn_INVALID_VALUE);
  EXPECT_EQ(mDb.mSrv[0].count("ConnectEx db="), 6);

  // Without a configured replication nothing is connected at all.
  gXdiConn.mRepCnt = 1;
  EXPECT_EQ(xdiAddReplication("RT", 0), xdiRtn_SUCCESS);
  EXPECT_EQ(xdiDelReplication("RT", 0), xdiRtn_SUCCESS);
  gXdiConn.mRepCnt = 2;
  EXPECT_EQ(mDb.mSrv[0].count("ConnectEx db="), 6);

  // The stand-in checks the replication's name and state.
  ASSERT_EQ(gXdiConn.mEstablishRepConn(1), 2);
  EXPECT_EQ(xdiVuvuzureSQLExecute("REP_C0", "ALTER REPLICATION NOREP STOP"), xdiRtn_SQL_ERROR);
  EXPECT_EQ(xdiVuvuzureSQLExecute("REP_C0", "ALTER REPLICATION REP1 ADD TABLE FROM TORQ.RT TO TORQ.RT"),
            xdiRtn_SQL_ERROR);  // running
  EXPECT_EQ(xdiVuvuzureSQLExecute("REP_C0", "ALTER REPLICATION REP1 STOP"), xdiRtn_SUCCESS);
  EXPECT_EQ(xdiVuvuzureSQLExecute("REP_C0", "ALTER REPLICATION REP1 ADD TABLE FROM TORQ.NOPE TO TORQ.NOPE"),
            xdiRtn_SQL_ERROR);
  EXPECT_EQ(xdiVuvuzureSQLExecute("REP_C0", "ALTER REPLICATION REP1 DROP TABLE FROM TORQ.RT TO TORQ.RT"),
            xdiRtn_SQL_ERROR);
}

TEST_F(XdiDbRepl, OneServerDownOrFailing) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  ASSERT_TRUE(mDb.startBoth());
  createOnBoth("RT");
  ASSERT_EQ(xdiAddReplication("RT", 0), xdiRtn_SUCCESS);

  // A count that fails is a failure, never a number of rows: the table stays
  // listed where it is and nothing is changed.
  ASSERT_TRUE(mDb.start(1, {"error=80:0x31001000"}));
  log.clear();
  EXPECT_EQ(xdiDelReplication("RT", 0), xdiRtn_SQL_ERROR);
  EXPECT_TRUE(log.has("xdiDelReplication> ALTER REPLICATION FAILED: failCnt(1)"));
  EXPECT_FALSE(log.has("STOP: connName"));
  EXPECT_EQ(listed(0, "RT"), 1);

  // Server 2 down: add cannot run; drop runs on server 1 and counts server
  // 2 as failed in each of its three phases.
  mDb.mSrv[1].kill();
  EXPECT_EQ(xdiAddReplication("RT", 0), xdiRtn_DISCONNECTED);
  EXPECT_STREQ(gXdiConn.mGetRepConnName(0), "REP_C0");  // left up
  log.clear();
  EXPECT_EQ(xdiDelReplication("RT", 0), xdiRtn_SQL_ERROR);
  EXPECT_TRUE(log.has("xdiDelReplication> ALTER REPLICATION FAILED: failCnt(3)"));
  EXPECT_EQ(listed(0, "RT"), 0);
  // Not listed where it can be seen: done.
  EXPECT_EQ(xdiDelReplication("RT", 0), xdiRtn_SUCCESS);
}

}  // namespace
