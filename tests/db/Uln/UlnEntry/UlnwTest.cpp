// The connection pool: attributes and their rules, the life of a pool, and
// lending, taking back and idle timeouts against tools/dbsrv; the trace
// lines in the client trace log.
#include <dirent.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "UlnServerUtil.h"
#include "Ulnw.h"

namespace {

// The client trace log of this process, at its highest level, in a
// directory of its own.
class TraceEnvironment : public ::testing::Environment {
 public:
  // Makes a fresh directory from the template, points the client trace log at a file "cli" inside
  // it and asks for the highest level. The third argument of setenv replaces any value inherited
  // from the shell. Global environments run their SetUp before the first case, so every case
  // starts with these variables in place.
  void SetUp() override {
    char sTemplate[] = "/tmp/ulnw_trc_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(sTemplate));
    mDir = sTemplate;
    setenv("VUVUZURE_CLI_TRCLOG_FILE", (mDir + "/cli").c_str(), 1);
    setenv("VUVUZURE_CLI_TRCLOG_LEVEL", "high", 1);
    // TearDown removes the directory only in the process that made it. A process forked from this
    // one inherits this object and the pid check makes it leave the directory alone.
    mOwner = getpid();
  }
  void TearDown() override {
    if (getpid() == mOwner) {
      std::filesystem::remove_all(mDir);
    }
  }
  // Joins every file of the trace directory into one string. The order follows directory_iterator
  // and is not fixed, so callers only search the result with find and never rely on where a line
  // sits.
  std::string text() const {
    std::string sAll;
    for (const auto& sEntry : std::filesystem::directory_iterator(mDir)) {
      std::ifstream sIn(sEntry.path());
      sAll.append(std::istreambuf_iterator<char>(sIn), std::istreambuf_iterator<char>());
    }
    return sAll;
  }
  std::string mDir;
  pid_t mOwner = 0;
};

// gtest takes ownership of the registered environment. The pointer is kept only so the cases can
// read the trace text later.
TraceEnvironment* const gTrace =
    static_cast<TraceEnvironment*>(::testing::AddGlobalTestEnvironment(new TraceEnvironment()));

// The pool's set call takes integer values in its pointer argument, and this packs them there. For
// example, num(2147483648LL) carries a value one past the 32-bit signed maximum, which the set
// call refuses.
void* num(std::intptr_t aValue) { return reinterpret_cast<void*>(aValue); }

// Reads one integer attribute. The value starts at -12345, so a get that succeeds without writing
// shows up as a wrong value rather than a leftover 0. The failure message names the attribute id.
acp_sint32_t getInt(SQLHDBCP aPool, acp_sint32_t aAttr) {
  acp_sint32_t sValue = -12345;
  EXPECT_EQ(SQL_SUCCESS, SQLCPoolGetAttr(aPool, aAttr, &sValue, 0, nullptr)) << aAttr;
  return sValue;
}

// Gives each case a fresh pool handle; TearDown finalises it and then frees it.
class Ulnw : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SQL_SUCCESS, SQLCPoolAllocHandle(&mPool)); }
  void TearDown() override {
    // mPool stays null when the allocation in SetUp failed, and then there is nothing to finalise.
    if (mPool != nullptr) {
      EXPECT_EQ(SQL_SUCCESS, SQLCPoolFinalize(mPool));
      EXPECT_EQ(SQL_SUCCESS, SQLCPoolFreeHandle(mPool));
    }
    // A pool's trace attribute sets the level of all pools: the next case
    // starts from the level this one found.
    gLogLevel = mLevel;
  }
  // Initialised when the fixture is built, before SetUp, so it holds the global level as the case
  // found it.
  const acp_sint32_t mLevel = gLogLevel;
  // Passes the text with its exact length rather than as a terminated string, so lengths at and
  // past a limit can be tried. The const_cast only fits the non-const parameter of the set call. A
  // failure message shows the attribute and the length.
  void setText(acp_sint32_t aAttr, const std::string& aText, SQLRETURN aExpected = SQL_SUCCESS) {
    EXPECT_EQ(aExpected, SQLCPoolSetAttr(mPool, aAttr, const_cast<char*>(aText.c_str()),
                                         static_cast<acp_sint32_t>(aText.size())))
        << aAttr << " " << aText.size();
  }
  SQLHDBCP mPool = nullptr;
};

TEST_F(Ulnw, NewPoolStartValues) {
  // This holds only because every earlier case restores gLogLevel in TearDown.
  EXPECT_EQ(4, gLogLevel);
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_MinPool));
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_MaxPool));
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_IdleTimeout));
  EXPECT_EQ(5, getInt(mPool, ulnwCPoolAttr_ConnectionTimeout));
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_TraceLog));
  EXPECT_EQ(2, getInt(mPool, ulnwCPoolAttr_ValidateQueryResult));
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_TotalConnection));
  char sQuery[64];
  acp_sint32_t sLength = 0;
  // The default validation query is 20 characters, and the returned length leaves out the
  // terminator.
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolGetAttr(mPool, ulnwCPoolAttr_ValidateQueryText, sQuery, sizeof(sQuery), &sLength));
  EXPECT_STREQ("SELECT 1+1 FROM DUAL", sQuery);
  EXPECT_EQ(20, sLength);

  // Argument checks.
  acp_sint32_t sValue = 0;
  EXPECT_EQ(SQL_ERROR, SQLCPoolGetAttr(nullptr, 0, &sValue, 0, nullptr));
  EXPECT_EQ(SQL_ERROR, SQLCPoolGetAttr(mPool, 0, nullptr, 0, nullptr));
  // An attribute id the pool does not know is refused on get.
  EXPECT_EQ(SQL_ERROR, SQLCPoolGetAttr(mPool, 13, &sValue, 0, nullptr));
  EXPECT_EQ(SQL_ERROR, SQLCPoolSetAttr(mPool, -1, num(1), 0));
  // TotalConnection can be read but not set.
  EXPECT_EQ(SQL_ERROR, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_TotalConnection, num(1), 0));
  EXPECT_EQ(SQL_ERROR, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MinPool, num(2147483648LL), 0));
  // Only the 32-bit range is checked: a negative MinPool is stored and read back unchanged.
  EXPECT_EQ(SQL_SUCCESS, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MinPool, num(-7), 0));
  EXPECT_EQ(-7, getInt(mPool, ulnwCPoolAttr_MinPool));
  EXPECT_EQ(SQL_ERROR, SQLCPoolFreeHandle(nullptr));
  EXPECT_EQ(SQL_ERROR, SQLCPoolInitialize(nullptr));
  SQLHDBC sDbc = nullptr;
  // No connection can be lent before Initialize.
  EXPECT_EQ(SQL_ERROR, SQLCPoolGetConnection(mPool, &sDbc)) << "not connected yet";
  EXPECT_EQ(SQL_ERROR, SQLCPoolGetConnection(mPool, nullptr));
}

TEST_F(Ulnw, TextAttributeRules) {
  // 63 characters is the longest user that is kept.
  setText(ulnwCPoolAttr_Uid, std::string(63, 'u'));
  char sBuffer[2048];
  acp_sint32_t sLength = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolGetAttr(mPool, ulnwCPoolAttr_Uid, sBuffer, sizeof(sBuffer), &sLength));
  EXPECT_EQ(63, sLength);
  // 64 characters pass the length test, not the copy: the user is emptied.
  setText(ulnwCPoolAttr_Uid, std::string(64, 'u'), SQL_ERROR);
  // The length is preset to 9 so the check below proves the get wrote 0.
  sLength = 9;
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolGetAttr(mPool, ulnwCPoolAttr_Uid, sBuffer, sizeof(sBuffer), &sLength));
  EXPECT_EQ(0, sLength);
  // 65 characters fail the length test itself.
  setText(ulnwCPoolAttr_Uid, std::string(65, 'u'), SQL_ERROR);
  // A null text with a nonzero length is refused.
  EXPECT_EQ(SQL_ERROR, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_Pwd, nullptr, 3));

  setText(ulnwCPoolAttr_Dsn, "0123456789");
  // Ten characters need a buffer of 11, because the terminator must fit; a buffer of exactly 10 is
  // an error.
  EXPECT_EQ(SQL_ERROR, SQLCPoolGetAttr(mPool, ulnwCPoolAttr_Dsn, sBuffer, 10, &sLength));
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolGetAttr(mPool, ulnwCPoolAttr_Dsn, sBuffer, 11, &sLength));
  EXPECT_EQ(10, sLength);
  EXPECT_STREQ("0123456789", sBuffer);

  // The query is copied whatever its length, an empty one too.
  setText(ulnwCPoolAttr_ValidateQueryText, "");
  sLength = 9;
  // An empty query fits any buffer and reports length 0.
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolGetAttr(mPool, ulnwCPoolAttr_ValidateQueryText, sBuffer, 4, &sLength));
  EXPECT_EQ(0, sLength);
  setText(ulnwCPoolAttr_ValidateQueryText, "SELECT 7 FROM DUAL");
  // "SELECT 7 FROM DUAL" is 18 characters and does not fit in 5 bytes. The call fails and writes 0
  // as the length rather than the full size.
  EXPECT_EQ(SQL_ERROR, SQLCPoolGetAttr(mPool, ulnwCPoolAttr_ValidateQueryText, sBuffer, 5, &sLength));
  EXPECT_EQ(0, sLength);
  // A 1025-character query is refused.
  setText(ulnwCPoolAttr_ValidateQueryText, std::string(1025, 'q'), SQL_ERROR);

  // Any integer is taken as the expected result of the validation query.
  EXPECT_EQ(SQL_SUCCESS, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_ValidateQueryResult, num(7), 0));
  EXPECT_EQ(7, getInt(mPool, ulnwCPoolAttr_ValidateQueryResult));

  // Trace levels: 0, 2, 4 and 5 only.
  EXPECT_EQ(SQL_ERROR, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_TraceLog, num(3), 0));
  EXPECT_EQ(SQL_SUCCESS, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_TraceLog, num(5), 0));
  // The trace attribute of one pool changes the global level at once, which is why TearDown
  // restores it.
  EXPECT_EQ(5, gLogLevel);
  EXPECT_EQ(SQL_SUCCESS, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_TraceLog, num(0), 0));
  EXPECT_EQ(0, gLogLevel);
}

TEST_F(Ulnw, InitialisationLimits) {
  EXPECT_EQ(SQL_ERROR, SQLCPoolInitialize(mPool));  // MaxPool 0
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MinPool, num(3), 0);
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MaxPool, num(2), 0);
  // Initialize refuses a MinPool larger than MaxPool: here 3 against 2.
  EXPECT_EQ(SQL_ERROR, SQLCPoolInitialize(mPool));
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MinPool, num(-5), 0);
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MaxPool, num(3), 0);
  // With a negative MinPool and MaxPool 3, Initialize makes 3 slots and connects none of them.
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolInitialize(mPool));
  EXPECT_EQ(3, getInt(mPool, ulnwCPoolAttr_TotalConnection));
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_ConnectedConnection));
  // A second Initialize on a live pool is refused.
  EXPECT_EQ(SQL_ERROR, SQLCPoolInitialize(mPool));
  // Once the pool is initialised, MaxPool is fixed but IdleTimeout can still change.
  EXPECT_EQ(SQL_ERROR, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MaxPool, num(4), 0));
  EXPECT_EQ(SQL_SUCCESS, SQLCPoolSetAttr(mPool, ulnwCPoolAttr_IdleTimeout, num(30), 0));
  // A live pool cannot be freed. Finalize must come first, and it drops TotalConnection back to 0.
  // The Finalize in TearDown then runs on a pool that is already finalised, and it is expected to
  // succeed.
  EXPECT_EQ(SQL_ERROR, SQLCPoolFreeHandle(mPool));
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolFinalize(mPool));
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_TotalConnection));
}

// Starts a session server for each case and points the pool's DSN at the server's port, with its
// user and password.
class UlnwServer : public Ulnw {
 protected:
  void SetUp() override {
    Ulnw::SetUp();
    ASSERT_TRUE(mServer.start());
    setText(ulnwCPoolAttr_Dsn, "127.0.0.1;PORT_NO=" + mServer.portText());
    setText(ulnwCPoolAttr_Uid, "SYS");
    setText(ulnwCPoolAttr_Pwd, "MANAGER");
  }
  void TearDown() override {
    // The base TearDown runs first, so the pool is finalised and freed while the server still
    // answers. The server is stopped last.
    Ulnw::TearDown();
    mPool = nullptr;
    mServer.stop();
  }
  // Counts the opened sessions as the request lines that carry " ConnectEx ".
  int logins() {
    int sCount = 0;
    for (const std::string& sLine : mServer.requests()) {
      sCount += (sLine.find(" ConnectEx ") != std::string::npos) ? 1 : 0;
    }
    return sCount;
  }
  ulntest::SessionServer mServer;
};

TEST_F(UlnwServer, LendingTakingBackAndIdleTimeouts) {
  // This server runs no queries: the validation is switched off by an
  // empty query.
  setText(ulnwCPoolAttr_ValidateQueryText, "");
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MinPool, num(1), 0);
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MaxPool, num(3), 0);
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_IdleTimeout, num(30), 0);
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolInitialize(mPool));
  // MinPool 1 opens exactly one connection during Initialize.
  EXPECT_EQ(1, getInt(mPool, ulnwCPoolAttr_ConnectedConnection));
  EXPECT_EQ(1, logins());

  SQLHDBC sLent[3] = {};
  // The first loan reuses the connection opened by Initialize. The second and third each open a
  // new one, so logins() reads 1, 2 and 3 in turn, which is i + 1.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(SQL_SUCCESS, SQLCPoolGetConnection(mPool, &sLent[i])) << i;
    EXPECT_EQ(i + 1, logins()) << "the second and third are opened by their loans";
  }
  EXPECT_EQ(3, getInt(mPool, ulnwCPoolAttr_InUseConnection));
  SQLHDBC sNone = nullptr;
  // With MaxPool 3 all lent, a fourth loan fails and leaves its output null.
  EXPECT_EQ(SQL_ERROR, SQLCPoolGetConnection(mPool, &sNone));
  EXPECT_EQ(nullptr, sNone);
  // Finalising with connections lent is refused.
  EXPECT_EQ(SQL_ERROR, SQLCPoolFinalize(mPool));

  // An address the pool never lent is refused on return.
  int sForeign = 0;
  EXPECT_EQ(SQL_ERROR, SQLCPoolReturnConnection(mPool, &sForeign));
  for (SQLHDBC sDbc : sLent) {
    ASSERT_EQ(SQL_SUCCESS, SQLCPoolReturnConnection(mPool, sDbc));
  }
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_InUseConnection));
  // IdleTimeoutSet counts the connections whose idle timeout is armed. It reads 3 once all three
  // loans are back.
  EXPECT_EQ(3, mPool->IdleTimeoutSet);
  for (SQLHDBC sDbc : sLent) {
    SQLUINTEGER sIdle = 0;
    // Each returned connection now carries the pool's IdleTimeout of 30 as its own idle timeout
    // attribute.
    ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttr(sDbc, VUVUZURE_ATTR_IDLE_TIMEOUT, &sIdle, 0, nullptr));
    EXPECT_EQ(30u, sIdle);
  }
  // Taking back an open handle that was not lent is harmless.
  EXPECT_EQ(SQL_SUCCESS, SQLCPoolReturnConnection(mPool, sLent[0]));

  // A loan disarms the idle timeout again.
  SQLHDBC sAgain = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolGetConnection(mPool, &sAgain));
  SQLUINTEGER sIdle = 9;
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttr(sAgain, VUVUZURE_ATTR_IDLE_TIMEOUT, &sIdle, 0, nullptr));
  // The lent connection's idle timeout reads 0, and the armed count drops from 3 to 2.
  EXPECT_EQ(0u, sIdle);
  EXPECT_EQ(2, mPool->IdleTimeoutSet);
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolReturnConnection(mPool, sAgain));
  // The login count stays at 3 from the loop above.
  EXPECT_EQ(3, logins()) << "open connections are lent again without a new login";
}

TEST_F(UlnwServer, FailedValidationUndoesTheInitialisation) {
  // This server runs no queries: it refuses the validation query.
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MinPool, num(2), 0);
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MaxPool, num(2), 0);
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_TraceLog, num(5), 0);
  // Initialisation fails at the first connection's validation, because this server refuses the
  // query.
  EXPECT_EQ(SQL_ERROR, SQLCPoolInitialize(mPool));
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_TotalConnection));
  EXPECT_EQ(0, getInt(mPool, ulnwCPoolAttr_ConnectedConnection));
  // The failed Initialize is fully undone: no slots, no connections and no connection array are
  // left.
  EXPECT_EQ(nullptr, mPool->Dbc);
  int sDisconnects = 0;
  // The server log carries both a request line and a reply line for each disconnect. Reply lines
  // are skipped, so each disconnect counts once.
  for (const std::string& sLine : mServer.requests()) {
    sDisconnects += (sLine.find(" Disconnect") != std::string::npos && sLine.find("reply") == std::string::npos);
  }
  EXPECT_EQ(1, sDisconnects) << "the one connection opened was closed";

  // The trace level was raised to 5 above, so the validation failure and its diagnostic record
  // appear in the log.
  std::string sTrace = gTrace->text();
  EXPECT_NE(std::string::npos, sTrace.find("SQLCPoolInitialize| ERROR validation test failed"));
  EXPECT_NE(std::string::npos, sTrace.find("CPoolValidateConnection| DEBUG \"SQLPrepare\" failed (Rec:1 STATE:"));
  EXPECT_NE(std::string::npos, sTrace.find("SQLCPoolInitialize| DEBUG return ERROR"));
  // The connection string and its password never reach the log.
  EXPECT_EQ(std::string::npos, sTrace.find("MANAGER"));

  // The pool can be initialised again; a wrong password is the server's
  // refusal, with its diagnostic records at level 5.
  setText(ulnwCPoolAttr_Pwd, "WRONG");
  setText(ulnwCPoolAttr_ValidateQueryText, "");
  EXPECT_EQ(SQL_ERROR, SQLCPoolInitialize(mPool));
  EXPECT_NE(std::string::npos, gTrace->text().find("\"SQLDriverConnect\" failed (Rec:1 STATE:28000"));
}


// With its SQL stage the server runs the validation query and closes
// sessions that stay idle past their idle timeout.
class UlnwSqlServer : public Ulnw {
 protected:
  void SetUp() override {
    Ulnw::SetUp();
    // Starts the server with its in-memory SQL stage, so the validation query really runs.
    ASSERT_TRUE(mServer.start({"sql=:memory:"}));
    setText(ulnwCPoolAttr_Dsn, "127.0.0.1;PORT_NO=" + mServer.portText());
    setText(ulnwCPoolAttr_Uid, "SYS");
    setText(ulnwCPoolAttr_Pwd, "MANAGER");
  }
  void TearDown() override {
    Ulnw::TearDown();
    mPool = nullptr;
    mServer.stop();
  }
  // Waits (polling the server's log, at most 10 s) until it closed aCount
  // sessions for idleness.
  bool idleClosed(int aCount) {
    // Polls at most 200 times with 50 ms between tries, which is about 10 s. Each try counts every
    // "idle-timeout=" in the whole error text afresh. It returns true once at least aCount have
    // appeared.
    for (int i = 0; i < 200; ++i) {
      std::string sErrors = mServer.errors();
      int sSeen = 0;
      // Searching on from p + 1 counts each occurrence once.
      for (std::size_t p = sErrors.find("idle-timeout="); p != std::string::npos;
           p = sErrors.find("idle-timeout=", p + 1)) {
        ++sSeen;
      }
      if (sSeen >= aCount) {
        return true;
      }
      usleep(50000);
    }
    return false;
  }
  ulntest::SessionServer mServer;
};

TEST_F(UlnwSqlServer, ValidationQueryResult) {
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MinPool, num(1), 0);
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MaxPool, num(1), 0);
  // The default query and the default expected result of 2 agree.
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolInitialize(mPool)) << "SELECT 1+1 FROM DUAL gives 2";
  // The pool is finalised first, because Initialize refuses a live pool.
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolFinalize(mPool));
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_ValidateQueryResult, num(7), 0);
  // Expecting 7 from the default query fails the validation, and so the Initialize.
  EXPECT_EQ(SQL_ERROR, SQLCPoolInitialize(mPool));
  setText(ulnwCPoolAttr_ValidateQueryText, "SELECT 3+4 FROM DUAL");
  // A query whose result is 7 passes again.
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolInitialize(mPool));
  EXPECT_EQ(1, getInt(mPool, ulnwCPoolAttr_ConnectedConnection));
}

TEST_F(UlnwSqlServer, IdleConnectionsClosedByTheServerAreReopenedToMinPool) {
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MinPool, num(1), 0);
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_MaxPool, num(3), 0);
  // An idle timeout of 1 lets the server close idle sessions within the wait of idleClosed.
  SQLCPoolSetAttr(mPool, ulnwCPoolAttr_IdleTimeout, num(1), 0);
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolInitialize(mPool));
  // Three loans at once force three open connections, one more each than the pool held before.
  SQLHDBC sLent[3] = {};
  for (SQLHDBC& sDbc : sLent) {
    ASSERT_EQ(SQL_SUCCESS, SQLCPoolGetConnection(mPool, &sDbc));
  }
  for (SQLHDBC sDbc : sLent) {
    ASSERT_EQ(SQL_SUCCESS, SQLCPoolReturnConnection(mPool, sDbc));
  }
  EXPECT_EQ(3, mPool->IdleTimeoutSet);
  ASSERT_TRUE(idleClosed(3)) << mServer.errors();
  // The next look at the counters after the idle time runs the management
  // pass: the dead connections are closed, one is opened again.
  mPool->LastTimestamp -= 2000000;
  // Reading an attribute runs the management pass. It drops the three dead connections and reopens
  // one to meet MinPool 1.
  EXPECT_EQ(1, getInt(mPool, ulnwCPoolAttr_ConnectedConnection));
  SQLHDBC sAgain = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolGetConnection(mPool, &sAgain));
  // Preset to 1, so a 0 proves the lent connection is reported alive.
  SQLUINTEGER sDead = 1;
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttr(sAgain, SQL_ATTR_CONNECTION_DEAD, &sDead, 0, nullptr));
  EXPECT_EQ(0u, sDead);
  ASSERT_EQ(SQL_SUCCESS, SQLCPoolReturnConnection(mPool, sAgain));
}

}  // namespace
