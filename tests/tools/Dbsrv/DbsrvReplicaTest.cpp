// Two instances of tools/dbsrv on 127.0.0.1 and 127.0.0.2 with one port, as
// the database layer's replicated pair: the catalog, replication items kept
// by ALTER REPLICATION, session settings, index types, and a killed server
// restarted on its database file and port.
#include <gtest/gtest.h>

#include "DbsrvTestUtil.h"

using namespace dbsrvtest;

namespace {

// Server error codes that outcome() returns from the third number of an error reply; the steps
// below expect them for particular statements.
constexpr uint64_t kSyntax = 0x31001000;
constexpr uint64_t kNoTable = 0x31031000;
constexpr uint64_t kExists = 0x31022000;
constexpr uint64_t kNoReplication = 0x3105A000;
constexpr uint64_t kStarted = 0x31061000;

// Runs cmiInitialize once before any test, as a global environment registered at static
// initialisation, so every Server and Client here can use the communication layer.
struct CmiEnv : ::testing::Environment {
  void SetUp() override { ASSERT_EQ(ACI_SUCCESS, cmiInitialize(5)); }
};
::testing::Environment* const sEnv = ::testing::AddGlobalTestEnvironment(new CmiEnv);

// The server code a statement's execution answers (0: it ran).
uint64_t outcome(Client* c, const std::string& aSql) {
  c->prepare(0, aSql);
  c->execute(0, 1, 1);
  const std::vector<Reply> r = c->exchange();
  // No reply at all yields ~0, which no expected code or 0 matches; otherwise only the last reply
  // counts, so a statement whose execute fails after a successful prepare still reports the
  // execute's code.
  if (r.empty()) return ~0ull;
  return r.back().mOp == kErrorResult ? r.back().mNums[2] : 0;
}

// Reads the first fetched row's first 8 bytes as a big-endian integer, so it suits only
// single-number queries such as COUNT(*); ~0 means no row came back.
uint64_t count(Client* c, const std::string& aSql) {
  c->prepare(0, aSql);
  c->execute(0, 1, 1);
  c->fetch(0, 1);
  for (const Reply& r : c->exchange()) {
    if (r.mOp == kFetchResult) return beGet(r.mData.data(), 8);
  }
  return ~0ull;
}

// Counts REP1's item mapping SYS.T1 to SYS.T1; after the steps a holds exactly one and b none,
// since b never had T1.
const char* const kItems =
    "SELECT COUNT(*) FROM SYSTEM_.SYS_REPL_ITEMS_ WHERE REPLICATION_NAME = 'REP1' AND LOCAL_USER_NAME = 'SYS' AND "
    "LOCAL_TABLE_NAME = 'T1' AND REMOTE_USER_NAME = 'SYS' AND REMOTE_TABLE_NAME = 'T1'";

TEST(DbsrvReplica, PairOnOnePortWithReplicationItems) {
  Server sOne;
  ASSERT_TRUE(sOne.start({"replication=REP1"}));
  Server sTwo;
  ASSERT_TRUE(sTwo.start({"replication=REP1"}, {"-a", "127.0.0.2", "-p", std::to_string(sOne.mPort)}));
  ASSERT_EQ(sOne.mPort, sTwo.mPort);
  Client a, b;
  ASSERT_TRUE(a.login(sOne));
  // The second server answers on 127.0.0.2 only.
  {
    // b is connected by hand to sTwo's address and port, then logs in with ConnectEx (database,
    // user, password, then a 0 u16) and must get exactly one ConnectExResult.
    cmiMakeCmBlockNull(&b.mCtx);
    b.mCtx.mReadBlock = nullptr;
    ASSERT_EQ(ACI_SUCCESS, cmiAllocLink(&b.mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP));
    ASSERT_EQ(ACI_SUCCESS, cmiAllocCmBlock(&b.mCtx, CMP_MODULE_DB, b.mLink, nullptr));
    cmnLinkConnectArg sArg = {};
    sArg.mTarget = "127.0.0.2";
    sArg.mPort = static_cast<acp_uint16_t>(sTwo.mPort);
    ASSERT_EQ(ACI_SUCCESS, cmiConnect(&b.mCtx, &sArg, kWait, 13));
    b.op(kConnectEx);
    b.str16("mydb");
    b.str16("SYS");
    b.str16("MANAGER");
    b.u16(0);
    ASSERT_EQ((std::vector<int>{kConnectExResult}), opsOf(b.exchange()));
  }

  // The table exists on the first server only: the catalog says so.
  ASSERT_EQ(0u, outcome(&a, "CREATE TABLE T1 (ID INTEGER PRIMARY KEY, V NUMERIC(10))"));
  // The same catalog join run on both servers: 1 on a and 0 on b shows the two database files are
  // separate.
  const std::string sExists =
      "SELECT COUNT(*)             FROM SYSTEM_.SYS_TABLES_ A, SYSTEM_.SYS_USERS_ B WHERE A.TABLE_NAME = 'T1'  AND "
      "B.USER_NAME = 'SYS'  AND A.USER_ID = B.USER_ID";
  EXPECT_EQ(1u, count(&a, sExists));
  EXPECT_EQ(0u, count(&b, sExists));

  struct Step {
    Client* mOn;
    const char* mSql;
    uint64_t mCode;
  };
  // The steps share state and depend on their order: ADD fails with kStarted while REP1 runs,
  // succeeds once both sides STOP, then repeats as kExists; b lacks T1 (kNoTable) and any REP1
  // item (kNoReplication); b's REP2 is created and started, giving b two started replications
  // against a's one.
  for (const Step& s : {Step{&a, "ALTER REPLICATION REP1 ADD TABLE FROM SYS.T1 TO SYS.T1", kStarted},
                        Step{&a, "ALTER REPLICATION REP2 STOP", kNoReplication},
                        Step{&a, "ALTER REPLICATION REP1 STOP", 0},
                        Step{&b, "ALTER REPLICATION REP1 STOP", 0},
                        Step{&a, "ALTER REPLICATION REP1 ADD TABLE FROM SYS.T1 TO SYS.T1", 0},
                        Step{&a, "ALTER REPLICATION REP1 ADD TABLE FROM SYS.T1 TO SYS.T1", kExists},
                        Step{&b, "ALTER REPLICATION REP1 ADD TABLE FROM SYS.T1 TO SYS.T1", kNoTable},
                        Step{&b, "ALTER REPLICATION REP1 DROP TABLE FROM SYS.T1 TO SYS.T1", kNoReplication},
                        Step{&a, "ALTER REPLICATION REP1 ADD TABLE T1", kSyntax},
                        Step{&a, "ALTER REPLICATION REP1 START", 0},
                        Step{&b, "ALTER REPLICATION REP1 START", 0},
                        Step{&a, "ALTER SESSION SET QUERY_TIMEOUT = 10", 0},
                        Step{&b, "CREATE REPLICATION REP2 AS SLAVE WITH '127.0.0.1', 20300", 0},
                        Step{&b, "CREATE REPLICATION REP2", kExists},
                        Step{&b, "ALTER REPLICATION REP2 START", 0},
                        Step{&a, "CREATE INDEX T1_V ON T1 (V) INDEXTYPE IS BTREE", 0},
                        Step{&a, "CREATE INDEX T1_W ON T1 (V) INDEXTYPE IS ", kSyntax}}) {
    SCOPED_TRACE(s.mSql);
    EXPECT_EQ(s.mCode, outcome(s.mOn, s.mSql));
  }
  EXPECT_EQ(1u, count(&a, kItems));
  EXPECT_EQ(0u, count(&b, kItems));
  EXPECT_EQ(1u, count(&a, "SELECT COUNT(*) FROM SYSTEM_.SYS_REPLICATIONS_ WHERE IS_STARTED = 1"));
  EXPECT_EQ(2u, count(&b, "SELECT COUNT(*) FROM SYSTEM_.SYS_REPLICATIONS_ WHERE IS_STARTED = 1"));
  // NUMERIC(10) takes exact integers.
  ASSERT_EQ(0u, outcome(&a, "INSERT INTO T1 VALUES (1, 9999999999)"));
  EXPECT_EQ(1u, count(&a, "SELECT COUNT(*) FROM T1 WHERE V = 9999999999"));

  // Killed and started again on its file and port, the first server still
  // has its table, which the catalog lists again.
  a.close();
  // a is closed first so the killed server leaves no client waiting on it.
  sOne.kill();
  const std::string sInit = sOne.mDir + "/init.sql";
  {
    std::ofstream sOut(sInit);
    sOut << "CREATE REPLICATION REP9;\n";
  }
  Server sAgain;
  // The restart reuses sOne's database file and asks for sTwo's port, which equals sOne's, so the
  // check below expects the old port back.
  ASSERT_TRUE(sAgain.start({}, {"-p", std::to_string(sTwo.mPort), "--init", sInit}, sOne.mDb));
  EXPECT_EQ(sTwo.mPort, sAgain.mPort);
  Client c;
  ASSERT_TRUE(c.login(sAgain));
  EXPECT_EQ(1u, count(&c, sExists));
  EXPECT_EQ(1u, count(&c, "SELECT COUNT(*) FROM T1"));
  // A replication made by CREATE REPLICATION (here in --init) is stopped.
  EXPECT_EQ(1u, count(&c, "SELECT COUNT(*) FROM SYSTEM_.SYS_REPLICATIONS_ WHERE REPLICATION_NAME = 'REP9' AND "
                          "IS_STARTED = 0"));
}

}  // namespace
