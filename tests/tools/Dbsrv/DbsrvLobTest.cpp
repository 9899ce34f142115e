// The LOB stage of tools/dbsrv at the protocol level: locators handed out
// by executions (ParamDataOutList) and fetches (column values with inline
// bytes up to the LOB cache threshold), and the LOB requests on them, sent
// in the client's layouts through the product's communication layer. What
// the server stored is read back from the database file with SQLite.
// Linked into DbsrvExecTest, whose environment starts the communication
// layer.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "DbsrvTestUtil.h"

using namespace dbsrvtest;

namespace {

constexpr uint64_t kErrLobLocator = 0x1113B000;
constexpr uint64_t kErrLobRange = 0x1113C000;
constexpr int32_t kBlobType = 31;  // what the client sends for a BLOB parameter
constexpr int32_t kClobType = 41;
constexpr uint8_t kIn = 1, kOut = 4;

// One LOB column or parameter value: {locator, size, flag[, bytes]}.
struct LobValue {
  uint64_t mLocator = 0;
  uint64_t mSize = 0;
  bool mInline = false;
  std::string mBytes;
};

std::vector<LobValue> lobValues(const std::vector<uint8_t>& aData) {
  std::vector<LobValue> v;
  size_t at = 0;
  while (at + 17 <= aData.size()) {
    LobValue l;
    l.mLocator = beGet(aData.data() + at, 8);
    l.mSize = beGet(aData.data() + at + 8, 8);
    l.mInline = aData[at + 16] == 1;
    at += 17;
    if (l.mInline) {
      l.mBytes.assign(aData.begin() + static_cast<long>(at), aData.begin() + static_cast<long>(at + l.mSize));
      at += l.mSize;
    }
    v.push_back(l);
  }
  EXPECT_EQ(aData.size(), at) << "trailing bytes after the LOB values";
  return v;
}

std::string pattern(size_t n, unsigned aSeed) {
  std::mt19937 g(aSeed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g());
  return s;
}

class DbsrvLob : public ::testing::Test {
 protected:
  Server mServer;
  Client mClient;

  void SetUp() override {
    ASSERT_TRUE(mServer.start());
    ASSERT_TRUE(mClient.login(mServer));
    ASSERT_EQ(2u, run("CREATE TABLE L (ID INTEGER PRIMARY KEY, B BLOB, C CLOB)").size());
  }

  std::vector<Reply> run(const std::string& aSql) {
    mClient.prepare(0, aSql);
    mClient.execute(0, 1, 1);
    return mClient.exchange();
  }
  uint32_t prepare(const std::string& aSql, const std::vector<std::pair<int32_t, uint8_t>>& aParams) {
    mClient.prepare(0, aSql);
    mClient.paramInfo(0, aParams);
    const std::vector<Reply> r = mClient.exchange();
    EXPECT_EQ((std::vector<int>{kPrepareResult, kParamInfoSetListResult}), opsOf(r));
    return r.empty() ? 0 : static_cast<uint32_t>(r[0].mNums[0]);
  }
  // Every LOB value of every row of a query (all its columns are LOBs).
  std::vector<std::vector<LobValue>> fetchLobs(const std::string& aSql) {
    mClient.prepare(0, aSql);
    mClient.execute(0, 1, 1);
    mClient.fetch(0, 0);
    std::vector<std::vector<LobValue>> sRows;
    for (const Reply& r : mClient.exchange()) {
      if (r.mOp == kFetchResult) sRows.push_back(lobValues(r.mData));
    }
    return sRows;
  }

  void getSize(uint64_t aLocator) {
    mClient.op(kLobGetSize);
    mClient.u64(aLocator);
  }
  void get(uint64_t aLocator, uint32_t aOffset, uint32_t aSize) {
    mClient.op(kLobGet);
    mClient.u64(aLocator);
    mClient.u32(aOffset);
    mClient.u32(aSize);
  }
  // A whole put as the client writes it: begin, pieces of at most 32000
  // bytes, end.
  void put(uint64_t aLocator, uint32_t aOffset, const std::string& aBytes) {
    mClient.op(kLobPutBegin);
    mClient.u64(aLocator);
    mClient.u32(aOffset);
    mClient.u32(static_cast<uint32_t>(aBytes.size()));
    for (size_t at = 0; at < aBytes.size(); at += 32000) {
      const std::string p = aBytes.substr(at, 32000);
      mClient.op(kLobPut);
      mClient.u64(aLocator);
      mClient.u32(static_cast<uint32_t>(p.size()));
      mClient.bytes(std::vector<uint8_t>(p.begin(), p.end()));
    }
    mClient.op(kLobPutEnd);
    mClient.u64(aLocator);
  }
  void trim(uint64_t aLocator, uint32_t aOffset) {
    mClient.op(kLobTrim);
    mClient.u64(aLocator);
    mClient.u32(aOffset);
  }
  void freeAll(const std::vector<uint64_t>& aLocators) {
    mClient.op(kLobFreeAll);
    mClient.u64(aLocators.size());
    for (uint64_t l : aLocators) mClient.u64(l);
  }

  // The bytes of one value of the database file ("<null>", "<none>" for no
  // row), read beside the server.
  std::string stored(const std::string& aSql) {
    sqlite3* sDb = nullptr;
    std::string sOut = "<error>";
    if (sqlite3_open_v2(mServer.mDb.c_str(), &sDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(sDb, aSql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        const int sRc = sqlite3_step(s);
        if (sRc == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_NULL) {
          sOut = "<null>";
        } else if (sRc == SQLITE_ROW) {
          const void* p = sqlite3_column_blob(s, 0);
          sOut.assign(p != nullptr ? static_cast<const char*>(p) : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        } else if (sRc == SQLITE_DONE) {
          sOut = "<none>";
        }
      }
      sqlite3_finalize(s);
    }
    sqlite3_close(sDb);
    return sOut;
  }
  bool statementLogHas(const std::string& aText) {
    for (const std::string& l : mServer.log(mServer.mStatementLog)) {
      if (l.find(aText) != std::string::npos) return true;
    }
    return false;
  }
};

// An insert whose BLOB and CLOB parameters the client writes afterwards:
// each row's ParamDataOutList carries one empty locator per LOB parameter,
// and the puts through them land in exactly that row and column, in the
// session's transaction, byte for byte at the sizes around the piece size.
TEST_F(DbsrvLob, ExecutedRowsGiveLocatorsThatPutsFill) {
  mClient.property(6, {0});
  ASSERT_EQ((std::vector<int>{kPropertySetResult}), opsOf(mClient.exchange()));
  const uint32_t s = prepare("INSERT INTO L (ID, B, C) VALUES (?, ?, ?)", {{kInteger, kIn}, {kBlobType, kOut},
                                                                           {kClobType, kOut}});
  const std::vector<size_t> sSizes = {0, 1, 32000, 32001, 100000};
  std::vector<uint8_t> sRows;
  for (size_t i = 0; i < sSizes.size(); i++) sRows = cat({sRows, wInteger(static_cast<int32_t>(i + 1))});
  mClient.dataInList(s, 1, static_cast<uint32_t>(sSizes.size()), 2, sRows);
  std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kParamDataOutList, kParamDataOutList, kParamDataOutList, kParamDataOutList,
                              kParamDataOutList, kParamDataInListResult}),
            opsOf(r));
  std::vector<std::pair<uint64_t, uint64_t>> sLocators;  // BLOB, CLOB of each row
  for (size_t i = 0; i < sSizes.size(); i++) {
    EXPECT_EQ((std::vector<uint64_t>{s, i + 1}), r[i].mNums);
    const std::vector<LobValue> v = lobValues(r[i].mData);
    ASSERT_EQ(2u, v.size());
    for (const LobValue& l : v) {
      EXPECT_NE(0u, l.mLocator);
      EXPECT_EQ(0u, l.mSize);
      EXPECT_FALSE(l.mInline);
    }
    sLocators.emplace_back(v[0].mLocator, v[1].mLocator);
  }
  EXPECT_NE(sLocators[0].first, sLocators[1].first);
  EXPECT_EQ((std::vector<uint64_t>{s, 1, 5, 0, 1}), r[5].mNums);
  EXPECT_TRUE(statementLogHas("lob locator=" + std::to_string(sLocators[0].first) + " param=2 row=1 targets=1"));

  for (size_t i = 0; i < sSizes.size(); i++) {
    put(sLocators[i].first, 0, pattern(sSizes[i], static_cast<unsigned>(i)));
    put(sLocators[i].second, 0, "clob " + std::to_string(i) + " \xC3\xA4");
  }
  r = mClient.exchange();
  ASSERT_EQ(4 * sSizes.size(), r.size());
  for (size_t i = 0; i < r.size(); i++) EXPECT_EQ(i % 2 == 0 ? kLobPutBeginResult : kLobPutEndResult, r[i].mOp);

  // Not committed yet: another connection sees no row.
  EXPECT_EQ("<none>", stored("SELECT B FROM L WHERE ID = 2"));
  mClient.transaction(1);
  ASSERT_EQ((std::vector<int>{kTransactionResult}), opsOf(mClient.exchange()));
  for (size_t i = 0; i < sSizes.size(); i++) {
    SCOPED_TRACE(sSizes[i]);
    const std::string sId = std::to_string(i + 1);
    EXPECT_EQ(pattern(sSizes[i], static_cast<unsigned>(i)), stored("SELECT B FROM L WHERE ID = " + sId));
    EXPECT_EQ("blob", stored("SELECT typeof(B) FROM L WHERE ID = " + sId));
    EXPECT_EQ("clob " + std::to_string(i) + " \xC3\xA4", stored("SELECT C FROM L WHERE ID = " + sId));
    EXPECT_EQ("text", stored("SELECT typeof(C) FROM L WHERE ID = " + sId));
  }
}

// A LOB parameter of an update reaches every row the update wrote, and an
// array whose only parameter is a LOB carries no data yet runs each row.
TEST_F(DbsrvLob, ParametersOfManyRowsAndOfRowsWithoutData) {
  ASSERT_EQ(2u, run("INSERT INTO L (ID, C) VALUES (1, 'a'), (2, 'b'), (3, 'c')").size());
  uint32_t s = prepare("UPDATE L SET C = ? WHERE ID <= ?", {{kClobType, kOut}, {kInteger, kIn}});
  mClient.dataInList(s, 1, 1, 2, wInteger(2));
  std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kParamDataOutList, kParamDataInListResult}), opsOf(r));
  EXPECT_EQ(2u, r[1].mNums[4]);
  const std::vector<LobValue> v = lobValues(r[0].mData);
  ASSERT_EQ(1u, v.size());
  EXPECT_TRUE(statementLogHas("lob locator=" + std::to_string(v[0].mLocator) + " param=1 row=1 targets=2"));
  put(v[0].mLocator, 0, "both");
  ASSERT_EQ((std::vector<int>{kLobPutBeginResult, kLobPutEndResult}), opsOf(mClient.exchange()));
  EXPECT_EQ("both", stored("SELECT C FROM L WHERE ID = 1"));
  EXPECT_EQ("both", stored("SELECT C FROM L WHERE ID = 2"));
  EXPECT_EQ("c", stored("SELECT C FROM L WHERE ID = 3"));

  s = prepare("INSERT INTO L (B) VALUES (?)", {{kBlobType, kOut}});
  mClient.dataInList(s, 1, 3, 2, {});
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kParamDataOutList, kParamDataOutList, kParamDataOutList, kParamDataInListResult}),
            opsOf(r));
  EXPECT_EQ((std::vector<uint64_t>{s, 1, 3, 0, 1}), r[3].mNums);
  for (size_t i = 0; i < 3; i++) put(lobValues(r[i].mData)[0].mLocator, 0, "row " + std::to_string(i + 1));
  ASSERT_EQ(6u, mClient.exchange().size());
  EXPECT_EQ("row 1|row 2|row 3", stored("SELECT group_concat(CAST(B AS TEXT), '|') FROM (SELECT B FROM L "
                                        "WHERE ID > 3 ORDER BY ID)"));

  // An atomic set answers once at its end, but its rows' locators come
  // before that answer.
  s = prepare("INSERT INTO L (ID, B) VALUES (?, ?)", {{kInteger, kIn}, {kBlobType, kOut}});
  mClient.execute(s, 1, 6);
  mClient.dataInList(s, 1, 2, 5, cat({wInteger(100), wInteger(101)}));
  mClient.execute(s, 2, 7);
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kParamDataOutList, kParamDataOutList, kExecuteResult}), opsOf(r));
  EXPECT_EQ(2u, r[2].mNums[3]);
  put(lobValues(r[1].mData)[0].mLocator, 0, "atomic");
  ASSERT_EQ(2u, mClient.exchange().size());
  EXPECT_EQ("atomic", stored("SELECT B FROM L WHERE ID = 101"));
}

// Fetched LOB columns: NULL and empty values are locator 0; a value up to
// the LOB cache threshold (property 29, default 8192) travels inline, a
// larger one as locator and size only.
TEST_F(DbsrvLob, FetchedValuesInlineUpToTheThreshold) {
  ASSERT_EQ(2u, run("INSERT INTO L (ID, B) VALUES (1, NULL), (2, randomblob(10)), (3, zeroblob(0)), "
                    "(4, randomblob(8192)), (5, randomblob(8193))")
                    .size());
  struct Case {
    uint32_t mThreshold;
    std::vector<bool> mInline;  // rows 2, 4, 5
  };
  for (const Case& c : {Case{8192, {true, true, false}}, Case{9, {false, false, false}}, Case{8193, {true, true, true}}}) {
    SCOPED_TRACE(c.mThreshold);
    if (c.mThreshold != 8192) {
      mClient.property(29, wInteger(static_cast<int32_t>(c.mThreshold)));
      ASSERT_EQ((std::vector<int>{kPropertySetResult}), opsOf(mClient.exchange()));
    }
    const std::vector<std::vector<LobValue>> sRows = fetchLobs("SELECT B FROM L ORDER BY ID");
    ASSERT_EQ(5u, sRows.size());
    for (size_t i : {0, 2}) {
      EXPECT_EQ(0u, sRows[i][0].mLocator);
      EXPECT_EQ(0u, sRows[i][0].mSize);
      EXPECT_FALSE(sRows[i][0].mInline);
    }
    const size_t sRowOf[] = {1, 3, 4};
    const size_t sSizeOf[] = {10, 8192, 8193};
    for (size_t k = 0; k < 3; k++) {
      const LobValue& l = sRows[sRowOf[k]][0];
      EXPECT_NE(0u, l.mLocator);
      EXPECT_EQ(sSizeOf[k], l.mSize);
      EXPECT_EQ(c.mInline[k], l.mInline);
      if (l.mInline) {
        EXPECT_EQ(stored("SELECT B FROM L WHERE ID = " + std::to_string(sRowOf[k] + 1)), l.mBytes);
      }
    }
  }
  EXPECT_TRUE(statementLogHas("column=1 size=10 inline=1"));
  EXPECT_TRUE(statementLogHas("column=1 size=10 inline=0"));
}

// Through a fetched locator: the size, a range read in pieces that each fit
// a block, writes at an offset and at the end, trims, the range errors
// (with offsets near 2^32 that a 32-bit sum would wrap), and frees that
// travel unanswered over TCP.
TEST_F(DbsrvLob, LocatorReadsWritesTrimsAndFrees) {
  ASSERT_EQ(2u, run("INSERT INTO L (ID, B, C) VALUES (1, randomblob(100000), 'text of a clob')").size());
  std::vector<std::vector<LobValue>> sRows = fetchLobs("SELECT B, C FROM L");
  ASSERT_EQ(1u, sRows.size());
  const uint64_t sBlob = sRows[0][0].mLocator;
  const uint64_t sClob = sRows[0][1].mLocator;
  std::string sValue = stored("SELECT B FROM L");
  ASSERT_EQ(100000u, sValue.size());

  getSize(sBlob);
  get(sBlob, 0, 100000);
  get(sClob, 5, 2);
  std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kLobGetSizeResult, kLobGetResult, kLobGetResult, kLobGetResult, kLobGetResult,
                              kLobGetResult}),
            opsOf(r));
  EXPECT_EQ((std::vector<uint64_t>{sBlob, 100000}), r[0].mNums);
  std::string sRead;
  for (size_t i = 1; i <= 4; i++) {
    EXPECT_EQ((std::vector<uint64_t>{sBlob, (i - 1) * 32000}), r[i].mNums);
    EXPECT_EQ(i < 4 ? 32000u : 4000u, r[i].mData.size());
    sRead.append(r[i].mData.begin(), r[i].mData.end());
  }
  EXPECT_TRUE(sRead == sValue);
  EXPECT_EQ("of", text(r[5]));

  // Ranges outside the value.
  struct Range {
    uint32_t mOffset, mSize;
  };
  for (const Range& g : {Range{99999, 2}, Range{100001, 0}, Range{0xFFFFFFFFu, 2}, Range{2, 0xFFFFFFFFu}}) {
    get(sBlob, g.mOffset, g.mSize);
    r = mClient.exchange();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ((std::vector<uint64_t>{kLobGet, 0, kErrLobRange}), r[0].mNums) << g.mOffset << "+" << g.mSize;
  }

  // Over bytes 3-4, after the end, then a begin beyond the end: refused,
  // and its pieces are dropped.
  put(sBlob, 3, "XY");
  put(sBlob, 100000, "END");
  put(sBlob, 100004, "gap");
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kLobPutBeginResult, kLobPutEndResult, kLobPutBeginResult, kLobPutEndResult,
                              kErrorResult, kLobPutEndResult}),
            opsOf(r));
  EXPECT_EQ((std::vector<uint64_t>{kLobPutBegin, 0, kErrLobRange}), r[4].mNums);
  sValue.replace(3, 2, "XY");
  sValue += "END";
  EXPECT_TRUE(stored("SELECT B FROM L") == sValue);

  trim(sBlob, 5);
  trim(sBlob, 6);
  trim(sClob, 4);
  getSize(sBlob);
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kLobTrimResult, kErrorResult, kLobTrimResult, kLobGetSizeResult}), opsOf(r));
  EXPECT_EQ((std::vector<uint64_t>{kLobTrim, 0, kErrLobRange}), r[1].mNums);
  EXPECT_EQ(5u, r[3].mNums[1]);
  EXPECT_EQ(sValue.substr(0, 5), stored("SELECT B FROM L"));
  EXPECT_EQ("text", stored("SELECT C FROM L"));

  // Frees have no answer on TCP: only the transaction's comes back; the
  // freed locators are unknown afterwards.
  const uint64_t sOther = fetchLobs("SELECT B FROM L")[0][0].mLocator;
  mClient.op(kLobFree);
  mClient.u64(sBlob);
  freeAll({sClob, sOther, 12345});
  mClient.transaction(1);
  ASSERT_EQ((std::vector<int>{kTransactionResult}), opsOf(mClient.exchange()));
  for (uint64_t l : {sBlob, sClob, sOther}) {
    getSize(l);
    r = mClient.exchange();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ((std::vector<uint64_t>{kLobGetSize, 0, kErrLobLocator}), r[0].mNums);
  }
  EXPECT_TRUE(statementLogHas("lob free locator=" + std::to_string(sBlob)));
  EXPECT_TRUE(statementLogHas("lob freeall count=3 locators=" + std::to_string(sClob) + "," +
                              std::to_string(sOther) + ",12345 unknown=1"));
}

// A locator bound as an input parameter stands for its value; a query that
// names its table by an alias hands out copies, which read but refuse
// writes; an unknown locator fails the row.
TEST_F(DbsrvLob, LocatorParametersAndCopies) {
  ASSERT_EQ(2u, run("INSERT INTO L (ID, B, C) VALUES (1, randomblob(50000), 'clob text')").size());
  const std::vector<LobValue> sLobs = fetchLobs("SELECT B, C FROM L")[0];
  const uint32_t s = prepare("INSERT INTO L (ID, B, C) VALUES (?, ?, ?)", {{kInteger, kIn}, {kBlobType, kIn},
                                                                           {kClobType, kIn}});
  mClient.dataInList(s, 1, 2, 2,
                     cat({wInteger(2), wBigint(static_cast<int64_t>(sLobs[0].mLocator)),
                          wBigint(static_cast<int64_t>(sLobs[1].mLocator)), wInteger(3), wBigint(777), wBigint(0)}));
  std::vector<Reply> r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kParamDataInListResult, kErrorResult}), opsOf(r));
  EXPECT_EQ((std::vector<uint64_t>{kParamDataInList, 2, kErrLobLocator}), r[1].mNums);
  EXPECT_TRUE(stored("SELECT B FROM L WHERE ID = 1") == stored("SELECT B FROM L WHERE ID = 2"));
  EXPECT_EQ("clob text", stored("SELECT C FROM L WHERE ID = 2"));
  EXPECT_EQ("text", stored("SELECT typeof(C) FROM L WHERE ID = 2"));

  const std::vector<LobValue> sCopy = fetchLobs("SELECT X.C FROM L X WHERE X.ID = 1")[0];
  ASSERT_EQ(1u, sCopy.size());
  get(sCopy[0].mLocator, 0, 4);
  put(sCopy[0].mLocator, 0, "new");
  trim(sCopy[0].mLocator, 1);
  r = mClient.exchange();
  ASSERT_EQ((std::vector<int>{kLobGetResult, kErrorResult, kLobPutEndResult, kErrorResult}), opsOf(r));
  EXPECT_EQ("clob", text(r[0]));
  EXPECT_EQ((std::vector<uint64_t>{kLobPutBegin, 0, kErrLobLocator}), r[1].mNums);
  EXPECT_EQ((std::vector<uint64_t>{kLobTrim, 0, kErrLobLocator}), r[3].mNums);
  EXPECT_EQ("clob text", stored("SELECT C FROM L WHERE ID = 1"));
}

}  // namespace
