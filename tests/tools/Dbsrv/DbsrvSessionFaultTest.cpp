// What tests of the embedded-SQL runtime and the pool ask of tools/dbsrv:
// users in upper case, the idle time-out, scripted failures and closes, the
// statement log, and a second instance on the same database.
#include <gtest/gtest.h>

#include <chrono>

#include "DbsrvTestUtil.h"

using namespace dbsrvtest;

namespace {

constexpr uint64_t kWrongPassword = 0x4102D000;

struct CmiEnv : ::testing::Environment {
  void SetUp() override { ASSERT_EQ(ACI_SUCCESS, cmiInitialize(5)); }
};
::testing::Environment* const sEnv = ::testing::AddGlobalTestEnvironment(new CmiEnv);

std::vector<Reply> loginReplies(Client* c, const std::string& aUser, const std::string& aPassword) {
  c->op(kConnectEx);
  c->str16("mydb");
  c->str16(aUser);
  c->str16(aPassword);
  c->u16(0);
  return c->exchange();
}

TEST(DbsrvUsers, NamesAndPasswordsInUpperCase) {
  Server sServer;
  ASSERT_TRUE(sServer.start({"user=svc:Secret"}));
  struct Case {
    const char* mUser;
    const char* mPassword;
    bool mAccepted;
  };
  for (const Case& c : {Case{"SVC", "SECRET", true}, Case{"svc", "secret", true}, Case{"Svc", "SeCrEt", true},
                        Case{"SVC", "SECRETS", false}, Case{"SV", "SECRET", false}}) {
    SCOPED_TRACE(std::string(c.mUser) + "/" + c.mPassword);
    Client sClient;
    ASSERT_TRUE(sClient.connect(sServer));
    const std::vector<Reply> r = loginReplies(&sClient, c.mUser, c.mPassword);
    ASSERT_EQ(1u, r.size());
    if (c.mAccepted) {
      EXPECT_EQ(kConnectExResult, r[0].mOp);
    } else {
      ASSERT_EQ(kErrorResult, r[0].mOp);
      EXPECT_EQ(kWrongPassword, r[0].mNums[2]);
    }
  }
}

// Property 12 (the idle time-out in seconds) makes the server close a
// session that sends nothing for that long.
TEST(DbsrvUsers, IdleSessionClosed) {
  Server sServer;
  ASSERT_TRUE(sServer.start());
  Client sClient;
  ASSERT_TRUE(sClient.login(sServer));
  std::vector<uint8_t> sOne;
  be(&sOne, 1, 4);
  sClient.property(12, sOne);
  ASSERT_EQ((std::vector<int>{kPropertySetResult}), opsOf(sClient.exchange()));
  // The next read ends with the close, well before its own time-out.
  const auto sStart = std::chrono::steady_clock::now();
  EXPECT_NE(ACI_SUCCESS, cmiRecvNext(&sClient.mCtx, 20000000));
  EXPECT_LT(std::chrono::steady_clock::now() - sStart, std::chrono::seconds(10));
  EXPECT_TRUE(sServer.errorsHave("idle-timeout=1")) << sServer.errors();
}

// fail=CODE:TEXT answers the execution of a matching statement with CODE;
// a "close-next" line closes the connection at the next statement request
// without an answer; the statement log records prepares, executions and
// frees with the session's open statements.
TEST(DbsrvFaults, ScriptedErrorsClosesAndTheStatementLog) {
  Server sServer;
  ASSERT_TRUE(sServer.start({"fail=0x31001000:BROKEN", "fail=0x01044000:BUSY_TEXT"}));
  Client sClient;
  ASSERT_TRUE(sClient.login(sServer));
  struct Case {
    const char* mText;
    uint64_t mCode;  // 0: runs
  };
  for (const Case& c : {Case{"SELECT 'BROKEN' FROM DUAL", 0x31001000}, Case{"SELECT 'BUSY_TEXT' FROM DUAL", 0x01044000},
                        Case{"SELECT 'FINE' FROM DUAL", 0}}) {
    SCOPED_TRACE(c.mText);
    sClient.prepare(0, c.mText);
    sClient.execute(0, 1, 1);
    const std::vector<Reply> r = sClient.exchange();
    ASSERT_EQ(2u, r.size());
    if (c.mCode == 0) {
      EXPECT_EQ(kExecuteResult, r[1].mOp);
    } else {
      ASSERT_EQ(kErrorResult, r[1].mOp);
      EXPECT_EQ((std::vector<uint64_t>{kExecute, 1, c.mCode}), r[1].mNums);
    }
  }
  sClient.free(0, 1);
  ASSERT_EQ((std::vector<int>{kFreeResult}), opsOf(sClient.exchange()));

  // A session property is no statement: it still gets its answer.
  ASSERT_EQ("dbsrv close-next armed", sServer.command("close-next"));
  sClient.property(6, {1});
  ASSERT_EQ((std::vector<int>{kPropertySetResult}), opsOf(sClient.exchange()));
  sClient.prepare(0, "SELECT 1 FROM DUAL");
  EXPECT_TRUE(sClient.exchange().empty());
  // Another session is not touched: the close was used up.
  Client sOther;
  ASSERT_TRUE(sOther.login(sServer));
  sOther.prepare(0, "SELECT 1 FROM DUAL");
  EXPECT_EQ((std::vector<int>{kPrepareResult}), opsOf(sOther.exchange()));

  const std::vector<std::string> sLog = sServer.log(sServer.mStatementLog);
  ASSERT_GE(sLog.size(), 8u);
  const uint32_t sId1 = sClient.mSessionID << 16 | 0x8000;
  EXPECT_EQ("conn=1 prepare id=" + std::to_string(sId1) + " open=1 text=SELECT 'BROKEN' FROM DUAL", sLog[0]);
  EXPECT_EQ("conn=1 execute id=" + std::to_string(sId1) + " rows=1-1 option=1", sLog[1]);
  EXPECT_EQ("conn=1 prepare id=" + std::to_string(sId1 + 2) + " open=3 text=SELECT 'FINE' FROM DUAL", sLog[4]);
  EXPECT_EQ("conn=1 free id=" + std::to_string(sId1 + 2) + " mode=1 open=2", sLog[6]);
}

// A second instance on the same database file serves as the alternate
// server: it sees the first one's commits and goes on when the first dies.
TEST(DbsrvFaults, SecondInstanceOnTheSameDatabase) {
  Server sFirst;
  ASSERT_TRUE(sFirst.start());
  Server sSecond;
  ASSERT_TRUE(sSecond.start({}, {}, sFirst.mDb));
  Client a;
  ASSERT_TRUE(a.login(sFirst));
  a.prepare(0, "CREATE TABLE K (ID INTEGER)");
  a.execute(0, 1, 1);
  a.prepare(0, "INSERT INTO K VALUES (5)");
  a.execute(0, 1, 1);
  ASSERT_EQ((std::vector<int>{kPrepareResult, kExecuteResult, kPrepareResult, kExecuteResult}), opsOf(a.exchange()));
  sFirst.kill();
  Client b;
  ASSERT_TRUE(b.login(sSecond));
  b.prepare(0, "SELECT ID FROM K");
  b.execute(0, 1, 1);
  b.fetch(0, 0);
  const std::vector<Reply> r = b.exchange();
  ASSERT_EQ((std::vector<int>{kPrepareResult, kExecuteResult, kFetchBeginResult, kFetchResult, kFetchEndResult}),
            opsOf(r))
      << text(r.back()) << sSecond.errors();
  EXPECT_EQ(wInteger(5), r[3].mData);
}

}  // namespace
