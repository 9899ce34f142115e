// The execution stage of tools/dbsrv at the protocol level: requests in the
// client's layouts go out through the product's communication layer to the
// stand-in as a real process; the answers are decoded field by field and
// the stored values are checked in the database file with SQLite itself.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DbsrvTestUtil.h"

using namespace dbsrvtest;

namespace {

constexpr uint64_t kConstraint = 0x11058000;
constexpr uint64_t kInterrupt = 0x0106A000;
constexpr uint64_t kBusy = 0x01044000;
constexpr uint64_t kNoCursor = 0x32166000;

struct CmiEnv : ::testing::Environment {
  void SetUp() override { ASSERT_EQ(ACI_SUCCESS, cmiInitialize(5)); }
};
::testing::Environment* const sEnv = ::testing::AddGlobalTestEnvironment(new CmiEnv);

// One value of the file, read with SQLite beside the server.
std::string stored(const Server& aServer, const std::string& aSql) {
  sqlite3* sDb = nullptr;
  std::string sOut = "<error>";
  if (sqlite3_open_v2(aServer.mDb.c_str(), &sDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(sDb, aSql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
      const int sRc = sqlite3_step(s);
      if (sRc == SQLITE_ROW) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sOut = std::string(sqlite3_column_type(s, 0) == SQLITE_INTEGER ? "i:" : "t:") + (t != nullptr ? t : "NULL");
      } else if (sRc == SQLITE_DONE) {
        sOut = "<none>";
      }
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(sDb);
  return sOut;
}

class DbsrvExec : public ::testing::Test {
 protected:
  Server mServer;
  Client mClient;

  void SetUp() override {
    ASSERT_TRUE(mServer.start());
    ASSERT_TRUE(mClient.login(mServer));
    run("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(40000), AMOUNT NUMERIC(20), D DATE)");
  }

  // Prepares aSql alone; its statement id.
  uint32_t prepare(Client* c, const std::string& aSql) {
    c->prepare(0, aSql);
    const std::vector<Reply> r = c->exchange();
    EXPECT_EQ(1u, r.size());
    return r.size() == 1 && r[0].mOp == kPrepareResult ? static_cast<uint32_t>(r[0].mNums[0]) : 0;
  }
  void setParams(uint32_t aStmt, const std::vector<std::pair<int32_t, uint8_t>>& aParams) {
    mClient.paramInfo(aStmt, aParams);
    ASSERT_EQ((std::vector<int>{kParamInfoSetListResult}), opsOf(mClient.exchange()));
  }
  // Prepare and execute in one message (the later request names statement 0).
  std::vector<Reply> run(const std::string& aSql, Client* c = nullptr) {
    c = c != nullptr ? c : &mClient;
    c->prepare(0, aSql);
    c->execute(0, 1, 1);
    return c->exchange();
  }
  // A one-column query's first row as the raw wire value.
  std::vector<uint8_t> scalar(const std::string& aSql, Client* c = nullptr) {
    c = c != nullptr ? c : &mClient;
    c->prepare(0, aSql);
    c->execute(0, 1, 1);
    c->fetch(0, 1);
    const std::vector<Reply> r = c->exchange();
    for (const Reply& x : r) {
      if (x.mOp == kFetchResult) return x.mData;
    }
    ADD_FAILURE() << aSql << " gave no row";
    return {};
  }
};

// Rows of one array: runs of equal affected counts answered together, a
// failed row answered with its own error, the rows after it still executed.
TEST_F(DbsrvExec, ArrayRowsAnswerRunsAndRowErrors) {
  const uint32_t sInsert = prepare(&mClient, "INSERT INTO T (ID, NAME, AMOUNT) VALUES (?, ?, ?)");
  setParams(sInsert, {{kInteger, 1}, {kVarchar, 1}, {kNumeric, 1}});
  mClient.dataInList(sInsert, 1, 4, 2,
                     cat({wInteger(1), wVarchar("one"), wUnsignedNumeric("18446744073709551615"),
                          wInteger(2), wVarchar("two"), wUnsignedNumeric("18446744073709551614"),
                          wInteger(1), wVarchar("dup"), wUnsignedNumeric("3"),
                          wInteger(4), wVarchar("four"), wUnsignedNumeric("0")}));
  mClient.execute(sInsert, 4, 4);
  std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kParamDataInListResult, kErrorResult, kParamDataInListResult}), opsOf(r));
  EXPECT_EQ((std::vector<uint64_t>{sInsert, 1, 2, 0, 1}), r[0].mNums);
  EXPECT_EQ((std::vector<uint64_t>{kParamDataInList, 3, kConstraint}), r[1].mNums);
  EXPECT_EQ((std::vector<uint64_t>{sInsert, 4, 4, 0, 1}), r[2].mNums);
  // NUMERIC(20) beyond 2^63 - 1 is kept exactly, as text; the rest as integers.
  EXPECT_EQ("t:18446744073709551615", stored(mServer, "SELECT AMOUNT FROM T WHERE ID = 1"));
  EXPECT_EQ("t:18446744073709551614", stored(mServer, "SELECT AMOUNT FROM T WHERE ID = 2"));
  EXPECT_EQ("i:0", stored(mServer, "SELECT AMOUNT FROM T WHERE ID = 4"));

  // An update matching 1, 0, 1, 1 rows answers three runs.
  const uint32_t sUpdate = prepare(&mClient, "UPDATE T SET NAME = ? WHERE ID = ?");
  setParams(sUpdate, {{kVarchar, 1}, {kInteger, 1}});
  mClient.dataInList(sUpdate, 1, 4, 2,
                     cat({wVarchar("a"), wInteger(1), wVarchar("b"), wInteger(3), wVarchar("c"), wInteger(2),
                          wVarchar("d"), wInteger(4)}));
  r = mClient.exchange();
  ASSERT_EQ(3u, r.size());
  EXPECT_EQ((std::vector<uint64_t>{sUpdate, 1, 1, 0, 1}), r[0].mNums);
  EXPECT_EQ((std::vector<uint64_t>{sUpdate, 2, 2, 0, 0}), r[1].mNums);
  EXPECT_EQ((std::vector<uint64_t>{sUpdate, 3, 4, 0, 1}), r[2].mNums);

  // A literal and a bound value of the same 64-bit id meet: the DELETE hits
  // ...615 and leaves ...614.
  r = run("DELETE FROM T WHERE AMOUNT = 18446744073709551615");
  ASSERT_EQ(2u, r.size());
  EXPECT_EQ(1u, r[1].mNums[3]);
  EXPECT_EQ("t:18446744073709551614", stored(mServer, "SELECT AMOUNT FROM T WHERE ID = 2"));
}

// Options 6, 5, 7: a failing row rolls the whole set back and the end of
// the set answers that row's error; a clean set answers once with its count.
TEST_F(DbsrvExec, AtomicSetsAllOrNothing) {
  const uint32_t s = prepare(&mClient, "INSERT INTO T (ID, NAME) VALUES (?, ?)");
  struct Case {
    const char* mName;
    std::vector<int32_t> mIds;
    std::vector<int> mOps;
    std::string mCount;
  };
  for (const Case& c : {Case{"duplicate in row 3", {10, 11, 10}, {kErrorResult}, "i:0"},
                        Case{"clean", {20, 21, 22}, {kExecuteResult}, "i:3"}}) {
    SCOPED_TRACE(c.mName);
    setParams(s, {{kInteger, 1}, {kVarchar, 1}});
    mClient.execute(s, 1, 6);
    std::vector<uint8_t> sRows;
    for (int32_t id : c.mIds) sRows = cat({sRows, wInteger(id), wVarchar("x")});
    mClient.dataInList(s, 1, 3, 5, sRows);
    mClient.execute(s, 3, 7);
    const std::vector<Reply> r = mClient.exchange();
    ASSERT_EQ(c.mOps, opsOf(r));
    if (r[0].mOp == kErrorResult) {
      EXPECT_EQ((std::vector<uint64_t>{kParamDataInList, 3, kConstraint}), r[0].mNums);
    } else {
      EXPECT_EQ(3u, r[0].mNums[3]);
    }
    EXPECT_EQ(c.mCount, stored(mServer, "SELECT COUNT(*) FROM T WHERE ID >= " + std::to_string(c.mIds[0])));
  }
}

// A query's execution, column information and first fetch share one
// message; FetchBeginResult comes once per result set, a row longer than a
// block arrives whole, FetchEndResult closes the set.
TEST_F(DbsrvExec, FetchRowsAcrossBlocksAndResultSets) {
  const std::string sLong(40000, 'L');
  const uint32_t sInsert = prepare(&mClient, "INSERT INTO T (ID, NAME, AMOUNT, D) VALUES (?, ?, ?, ?)");
  setParams(sInsert, {{kInteger, 1}, {kVarchar, 1}, {kNumeric, 1}, {kDate, 1}});
  mClient.dataInList(sInsert, 1, 3, 2,
                     cat({wInteger(1), wVarchar("a"), wUnsignedNumeric("18446744073709551615"),
                          wDate(2026, 12, 24, 18, 30, 15, 250000), wInteger(2), wVarchar(sLong),
                          wUnsignedNumeric("12"), wDate(1999, 1, 2, 0, 0, 0, 0), wInteger(3), wVarchar("c"),
                          wUnsignedNumeric("0"), {0x80, 0, 0, 0, 0, 0, 0, 0}}));
  ASSERT_EQ(1u, mClient.exchange().size());
  EXPECT_EQ("t:2026-12-24 18:30:15.250000", stored(mServer, "SELECT D FROM T WHERE ID = 1"));

  mClient.prepare(0, "SELECT _PROWID, ID, NAME, AMOUNT, D FROM T ORDER BY ID");
  mClient.execute(0, 1, 1);
  mClient.op(kColumnInfoGet);
  mClient.u32(0);
  mClient.u16(0);
  mClient.u16(0);
  mClient.fetch(0, 2);
  std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kPrepareResult, kExecuteResult, kColumnInfoGetListResult, kFetchBeginResult,
                              kFetchResult, kFetchResult}),
            opsOf(r));
  const uint32_t sQuery = static_cast<uint32_t>(r[0].mNums[0]);
  EXPECT_EQ(1u, r[1].mNums[2]);  // one result set
  // _PROWID is an 8-byte BIGINT (-5), then INTEGER, VARCHAR, NUMERIC, DATE.
  EXPECT_EQ((std::vector<uint8_t>{0xFB, 4, 12, 2, 9}), r[2].mData);
  EXPECT_EQ(cat({wBigint(1), wInteger(1), wVarchar("a"), wUnsignedNumeric("18446744073709551615"),
                 wDate(2026, 12, 24, 18, 30, 15, 250000)}),
            r[4].mData);
  EXPECT_EQ(cat({wBigint(2), wInteger(2), wVarchar(sLong), wUnsignedNumeric("12"), wDate(1999, 1, 2, 0, 0, 0, 0)}),
            r[5].mData);

  mClient.fetch(sQuery, 0);
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kFetchResult, kFetchEndResult}), opsOf(r));
  EXPECT_EQ(cat({wBigint(3), wInteger(3), wVarchar("c"), wUnsignedNumeric("0"), {0x80, 0, 0, 0, 0, 0, 0, 0}}),
            r[0].mData);
  EXPECT_EQ((std::vector<uint64_t>{sQuery, 0}), r[1].mNums);

  // Two SELECTs in one text: two result sets, each begun and ended.
  mClient.prepare(0, "SELECT ID FROM T WHERE ID = 1; SELECT NAME FROM T WHERE ID = 3");
  mClient.execute(0, 1, 1);
  mClient.fetch(0, 0, 0);
  mClient.fetch(0, 0, 1);
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kPrepareResult, kExecuteResult, kFetchBeginResult, kFetchResult, kFetchEndResult,
                              kFetchBeginResult, kFetchResult, kFetchEndResult}),
            opsOf(r));
  EXPECT_EQ(2u, r[0].mNums[3]);
  EXPECT_EQ(wInteger(1), r[3].mData);
  EXPECT_EQ(1u, r[5].mNums[1]);
  EXPECT_EQ(wVarchar("c"), r[6].mData);

  // The fetch that a direct execution always sends is not answered for a
  // statement without a result set, nor after a failed execution.
  mClient.prepare(0, "INSERT INTO T (ID) VALUES (9)");
  mClient.execute(0, 1, 1);
  mClient.fetch(0, 0);
  mClient.prepare(0, "INSERT INTO T (ID) VALUES (9)");
  mClient.execute(0, 1, 1);
  mClient.fetch(0, 0);
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kPrepareResult, kExecuteResult, kPrepareResult, kErrorResult}), opsOf(r));
  EXPECT_EQ(kConstraint, r[3].mNums[2]);

  // Closing the cursor (Free mode 0) leaves nothing to fetch; dropping the
  // statement (mode 1) leaves nothing to execute.
  mClient.free(sQuery, 0);
  mClient.fetch(sQuery, 1);
  mClient.free(sQuery, 1);
  mClient.execute(sQuery, 1, 1);
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kFreeResult, kErrorResult, kFreeResult, kErrorResult}), opsOf(r));
  EXPECT_EQ(kNoCursor, r[1].mNums[2]);
  EXPECT_EQ(static_cast<uint64_t>(kExecute), r[3].mNums[0]);
}

// Data at execution: the values come one by one before the Execute of their
// row; EXECUTE ? := F(?) answers its result in ParamDataOutList.
TEST_F(DbsrvExec, DataAtExecutionAndOutputParameters) {
  const uint32_t sInsert = prepare(&mClient, "INSERT INTO T (ID, NAME) VALUES (?, ?)");
  setParams(sInsert, {{kInteger, 1}, {kVarchar, 1}});
  mClient.dataIn(sInsert, 1, wInteger(7));
  mClient.dataIn(sInsert, 2, wVarchar("seven"));
  mClient.execute(sInsert, 1, 2);
  std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kExecuteResult}), opsOf(r));
  EXPECT_EQ((std::vector<uint64_t>{sInsert, 1, 0, 1}), r[0].mNums);
  EXPECT_EQ("t:seven", stored(mServer, "SELECT NAME FROM T WHERE ID = 7"));

  const uint32_t sCall = prepare(&mClient, "EXECUTE ? := ECHO(?)");
  setParams(sCall, {{kNumeric, 4}, {kNumeric, 1}});
  mClient.dataInList(sCall, 1, 2, 2, cat({wUnsignedNumeric("18446744073709551615"), wUnsignedNumeric("42")}));
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kParamDataOutList, kParamDataOutList, kParamDataInListResult}), opsOf(r))
      << text(r.back());
  EXPECT_EQ((std::vector<uint64_t>{sCall, 1}), r[0].mNums);
  EXPECT_EQ(wUnsignedNumeric("18446744073709551615"), r[0].mData);
  EXPECT_EQ((std::vector<uint64_t>{sCall, 2}), r[1].mNums);
  EXPECT_EQ(wUnsignedNumeric("42"), r[1].mData);
  EXPECT_EQ((std::vector<uint64_t>{sCall, 1, 2, 0, 0}), r[2].mNums);
}

// The date format property reads date text bound for a DATE column.
TEST_F(DbsrvExec, DateFormatPropertyReadsDateText) {
  const std::string sFormat = "DD.MM.YYYY";
  std::vector<uint8_t> sValue;
  be(&sValue, sFormat.size(), 4);
  sValue.insert(sValue.end(), sFormat.begin(), sFormat.end());
  mClient.property(16, sValue);
  ASSERT_EQ((std::vector<int>{kPropertySetResult}), opsOf(mClient.exchange()));
  const uint32_t s = prepare(&mClient, "INSERT INTO T (ID, D) VALUES (?, ?)");
  setParams(s, {{kInteger, 1}, {kVarchar, 1}});
  mClient.dataInList(s, 1, 2, 2, cat({wInteger(1), wVarchar("24.12.2026"), wInteger(2), wVarchar("31.02.2026")}));
  const std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kParamDataInListResult}), opsOf(r));
  EXPECT_EQ("t:2026-12-24 00:00:00.000000", stored(mServer, "SELECT D FROM T WHERE ID = 1"));
  // Text the format does not read stays text; reading it as a date fails.
  EXPECT_EQ("t:31.02.2026", stored(mServer, "SELECT D FROM T WHERE ID = 2"));
  EXPECT_EQ(wDate(2026, 12, 24, 0, 0, 0, 0), scalar("SELECT D FROM T WHERE ID = 1"));
}

// Autocommit off: the first statement opens a transaction that a second
// connection does not see until the commit; a writer meeting the open
// transaction gets HYT00; a disconnect rolls back what was not committed.
TEST_F(DbsrvExec, TransactionsAcrossConnections) {
  Client sOther;
  ASSERT_TRUE(sOther.login(mServer, "APP", "PW"));
  mClient.property(6, {0});
  ASSERT_EQ(1u, mClient.exchange().size());
  ASSERT_EQ(2u, run("INSERT INTO T (ID) VALUES (1)").size());
  EXPECT_EQ(wBigint(0), scalar("SELECT COUNT(*) FROM T", &sOther));

  std::vector<Reply> r = run("INSERT INTO T (ID) VALUES (2)", &sOther);
  ASSERT_EQ((std::vector<int>{kPrepareResult, kErrorResult}), opsOf(r));
  EXPECT_EQ(kBusy, r[1].mNums[2]);

  mClient.transaction(1);
  ASSERT_EQ((std::vector<int>{kTransactionResult}), opsOf(mClient.exchange()));
  EXPECT_EQ(wBigint(1), scalar("SELECT COUNT(*) FROM T", &sOther));

  ASSERT_EQ(2u, run("INSERT INTO T (ID) VALUES (3)").size());
  mClient.transaction(2);
  ASSERT_EQ(1u, mClient.exchange().size());
  ASSERT_EQ(2u, run("INSERT INTO T (ID) VALUES (4)").size());
  mClient.op(kDisconnect);
  mClient.u8(0);
  ASSERT_EQ((std::vector<int>{kDisconnectResult}), opsOf(mClient.exchange()));
  EXPECT_EQ("i:1", stored(mServer, "SELECT COUNT(*) FROM T"));
}

// A cancel on a link of its own (handshake, no login) ends SLEEP_MS at
// once with HY008; a cancel by client id reaches a statement prepared by it.
TEST_F(DbsrvExec, CancelFromAnotherLink) {
  const uint32_t sSleep = prepare(&mClient, "SELECT SLEEP_MS(5000) FROM DUAL");
  std::vector<Reply> sAnswer;
  const auto sStart = std::chrono::steady_clock::now();
  std::thread sWaiter([&]() {
    mClient.execute(sSleep, 1, 1);
    mClient.fetch(sSleep, 1);
    sAnswer = mClient.exchange();
  });
  Client sCancel;
  ASSERT_TRUE(sCancel.connect(mServer));
  sCancel.op(kCancel);
  sCancel.u32(sSleep);
  EXPECT_EQ((std::vector<int>{kCancelResult}), opsOf(sCancel.exchange()));
  sWaiter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - sStart, std::chrono::seconds(2));
  // The rows are read at execution: the execution is what fails, and the
  // fetch after it gets no answer.
  ASSERT_EQ((std::vector<int>{kErrorResult}), opsOf(sAnswer));
  EXPECT_EQ((std::vector<uint64_t>{kExecute, 1, kInterrupt}), sAnswer[0].mNums);

  const uint32_t sCid = mClient.mSessionID << 16 | 3;
  mClient.prepare(sCid, "SELECT 1 FROM DUAL", true);
  std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(sCid, r[0].mNums[0]);
  Client sByCid;
  ASSERT_TRUE(sByCid.connect(mServer));
  sByCid.op(kCancelByCID);
  sByCid.u32(sCid);
  EXPECT_EQ((std::vector<int>{kCancelResult}), opsOf(sByCid.exchange()));
  mClient.execute(sCid, 1, 1);
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kErrorResult}), opsOf(r));
  EXPECT_EQ(kInterrupt, r[0].mNums[2]);
  // The cancel is used up: the next execution runs.
  mClient.execute(sCid, 1, 1);
  EXPECT_EQ((std::vector<int>{kExecuteResult}), opsOf(mClient.exchange()));
}

// A statement id is its session's: another session can neither run, nor
// drop, nor prepare over it. Rows without parameter data are refused rather
// than run as often as the range says.
TEST_F(DbsrvExec, SessionsKeepTheirStatements) {
  const uint32_t s = prepare(&mClient, "INSERT INTO T (ID) VALUES (NULL)");
  Client sOther;
  ASSERT_TRUE(sOther.login(mServer, "APP", "PW"));
  sOther.execute(s, 1, 1);
  sOther.free(s, 1);
  sOther.prepare(s, "DELETE FROM T");
  std::vector<Reply> r = sOther.exchange();
  ASSERT_EQ((std::vector<int>{kErrorResult, kFreeResult, kErrorResult}), opsOf(r));
  mClient.execute(s, 1, 1);
  mClient.dataInList(s, 1, 0xFFFFFFFF, 2, {});
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kExecuteResult, kErrorResult}), opsOf(r));
  EXPECT_EQ(1u, r[0].mNums[3]);
  EXPECT_EQ((std::vector<uint64_t>{kParamDataInList, 1, 0x41001000}), r[1].mNums);
  EXPECT_EQ("i:1", stored(mServer, "SELECT COUNT(*) FROM T"));
}

TEST_F(DbsrvExec, PlanOfAStatement) {
  const uint32_t s = prepare(&mClient, "SELECT NAME FROM T WHERE ID = ?");
  mClient.op(kPlanGet);
  mClient.u32(s);
  const std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kPlanGetResult}), opsOf(r));
  EXPECT_EQ(s, r[0].mNums[0]);
  EXPECT_NE(std::string::npos, text(r[0]).find("SEARCH T USING INTEGER PRIMARY KEY")) << text(r[0]);
}

}  // namespace
