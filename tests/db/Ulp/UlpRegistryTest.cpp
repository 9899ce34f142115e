// The connection and statement registries: the hash, bucket placement, the
// 50-character key rule, insertion order, cursor links and the first-in
// first-out cache.
#include "UlpFakeCli.h"
#include "UlpTestUtil.h"
#include "ulpLibConnection.h"

using ulpfake::gFake;
using ulptest::Stmt;

namespace {

// The registry is set up by the first statement of the process.
void setUp() {
  // Running one BATCH statement makes the runtime set up its process state, including the
  // connection registry and its default record.
  Stmt sBatch(ulpStmtType_BATCH);
  ASSERT_EQ(0, sBatch.run());
}

// Lists the connection names chained in one bucket of the global table, front to back.
std::vector<std::string> bucketNames(acp_uint32_t aBucket) {
  std::vector<std::string> sNames;
  for (ulpLibConnNode* sNode = gUlpConnMgr.mConnHashTab.mTable[aBucket]; sNode != nullptr; sNode = sNode->mNext) {
    sNames.push_back(sNode->mConnName);
  }
  return sNames;
}

// The hash starts at 0 and for each byte computes h = h * 31 + byte, so "ab" gives 97 * 31 + 98 =
// 3105.
TEST(UlpRegistry, HashRule) {
  EXPECT_EQ(0u, ulpHashFunc(""));
  EXPECT_EQ(97u, ulpHashFunc("a"));
  EXPECT_EQ(97u * 31 + 98, ulpHashFunc("ab"));
  // Bytes count unsigned, and the sum wraps at 32 bits.
  EXPECT_EQ(0xE9u, ulpHashFunc("\xE9"));
  acp_uint32_t sExpected = 0;
  for (char c : std::string("a_rather_long_connection_name_0123456789")) {
    sExpected = sExpected * 31 + static_cast<unsigned char>(c);
  }
  EXPECT_EQ(sExpected, ulpHashFunc("a_rather_long_connection_name_0123456789"));
  // Only the first 50 bytes count.
  std::string s50(50, 'k');
  // Bytes past the 50th are ignored, so the key with and without a suffix hashes alike.
  EXPECT_EQ(ulpHashFunc(s50.c_str()), ulpHashFunc((s50 + "more").c_str()));
}

// The global table has 33 buckets: bucket 0 holds the default record, and a named connection goes
// to bucket 1 + hash % 32.
TEST(UlpRegistry, ConnectionsByBucketNewestFirst) {
  setUp();
  EXPECT_EQ(nullptr, ulpLibConLookupConn("NOBODY"));
  ulpLibConnNode* sDefault = ulpLibConGetDefaultConn();
  ASSERT_NE(nullptr, sDefault);
  EXPECT_EQ(sDefault, gUlpConnMgr.mConnHashTab.mTable[0]);
  EXPECT_EQ(33u, gUlpConnMgr.mConnHashTab.mBucketCount);

  // "A" and "a" + 32 steps of the hash land in the same bucket.
  std::string sFirst = "A";
  std::string sSecond = "!";  // 33 = 65 - 32: same residue mod 32
  // A single-character name hashes to its byte, so "A" (65) and "!" (33) both have residue 1 and
  // land in bucket 2.
  ASSERT_EQ(ulpHashFunc(sFirst.c_str()) % 32, ulpHashFunc(sSecond.c_str()) % 32);
  acp_uint32_t sBucket = 1 + ulpHashFunc("A") % 32;
  ASSERT_NE(nullptr, ulpLibConAddConn(ulpLibConNewNode(sFirst.c_str())));
  ASSERT_NE(nullptr, ulpLibConAddConn(ulpLibConNewNode(sSecond.c_str())));
  // A new connection goes to the front of its chain, so "!", added last, is listed first.
  EXPECT_EQ((std::vector<std::string>{"!", "A"}), bucketNames(sBucket));
  EXPECT_EQ(2, gUlpConnMgr.mConnHashTab.mCount);

  ulpLibConnNode* sDup = ulpLibConNewNode("A");
  // A duplicate name is refused with nullptr and the node stays with the caller, which frees it.
  EXPECT_EQ(nullptr, ulpLibConAddConn(sDup));
  ulpLibConFreeConnNode(sDup);

  EXPECT_EQ(0, ulpLibConDelConn("A"));
  // Deleting a name that is no longer registered returns -1.
  EXPECT_EQ(-1, ulpLibConDelConn("A"));
  EXPECT_EQ((std::vector<std::string>{"!"}), bucketNames(sBucket));
  EXPECT_EQ(0, ulpLibConDelConn("!"));
  EXPECT_EQ(0, gUlpConnMgr.mConnHashTab.mCount);

  // The empty name hashes to 0: bucket 1, never the default's bucket 0.
  ASSERT_NE(nullptr, ulpLibConAddConn(ulpLibConNewNode("")));
  EXPECT_EQ((std::vector<std::string>{""}), bucketNames(1));
  EXPECT_EQ(0, ulpLibConDelConn(""));
}

TEST(UlpRegistry, NamesCompareOnFiftyCharacters) {
  setUp();
  std::string s50(50, 'n');
  // Names over 50 characters are refused when the node is made, not when it is added.
  EXPECT_EQ(nullptr, ulpLibConNewNode((s50 + "x").c_str()));
  ulpLibConnNode* sNode = ulpLibConNewNode(s50.c_str());
  ASSERT_NE(nullptr, sNode);
  ASSERT_NE(nullptr, ulpLibConAddConn(sNode));
  // Lookups are bounded by the key length too.
  EXPECT_EQ(sNode, ulpLibConLookupConn((s50 + "tail").c_str()));
  EXPECT_EQ(0, ulpLibConDelConn(s50.c_str()));

  // sNoCursors is an empty cursor table, needed only because ulpLibStDelAllStmtCur empties a
  // statement table together with a cursor table.
  ulpLibStmtHashTab sTab;
  ulpLibStmtHashTab sNoCursors;
  ulpLibStInitHashTab(&sTab);
  ulpLibStInitHashTab(&sNoCursors);
  Stmt sOwner(ulpStmtType_PREPARE);
  sOwner.name(s50);
  ulpLibStmtNode* sStmt = ulpLibStNewNode(sOwner.get(), s50.c_str());
  ASSERT_NE(nullptr, ulpLibStAddStmt(&sTab, sStmt));
  // Statement lookups are bounded the same way: a 51-character name finds the 50-character record.
  EXPECT_EQ(sStmt, ulpLibStLookupStmt(&sTab, (s50 + "Z").c_str()));

  // A statement name over 50 characters is refused with row 32.
  std::string s51 = s50 + "x";
  Stmt sLong(ulpStmtType_PREPARE);
  sLong.name(s51);
  // The refusal also writes the thread's outcome: -1, state "309L0" and a message naming the long
  // name.
  EXPECT_EQ(nullptr, ulpLibStNewNode(sLong.get(), s51.c_str()));
  EXPECT_EQ(-1, ulptest::sqlcode());
  EXPECT_EQ("309L0", ulptest::sqlstate());
  EXPECT_EQ("Statement name [" + s51 + "] is too long. (max length is 50)", ulptest::message());
  ulpLibStDelAllStmtCur(&sTab, &sNoCursors);
}

// Unlike connections, statements sit in bucket hash % 32 with no reserved bucket, and each new
// record is appended at the end of its chain.
TEST(UlpRegistry, StatementsAndCursorsAppendAtTheTail) {
  setUp();
  ulpLibStmtHashTab sStmts;
  ulpLibStmtHashTab sCursors;
  ulpLibStInitHashTab(&sStmts);
  ulpLibStInitHashTab(&sCursors);
  Stmt sOwner(ulpStmtType_PREPARE);
  // "A" and "a" share bucket 1 of 32 (65 and 97 differ by 32).
  ulpLibStmtNode* sA = ulpLibStNewNode(sOwner.get(), "A");
  ulpLibStmtNode* sLowerA = ulpLibStNewNode(sOwner.get(), "a");
  ASSERT_NE(nullptr, ulpLibStAddStmt(&sStmts, sA));
  ASSERT_NE(nullptr, ulpLibStAddStmt(&sStmts, sLowerA));
  // 65 % 32 and 97 % 32 are both 1, so both records share this bucket, with "A" at its head.
  ulpLibStmtBucket& sBucket = sStmts.mTable[ulpHashFunc("A") % 32];
  ASSERT_EQ(sA, sBucket.mList);
  EXPECT_EQ(sLowerA, sBucket.mList->mNext);
  ulpLibStmtNode* sDup = ulpLibStNewNode(sOwner.get(), "A");
  // A duplicate statement name is refused, the count stays 2, and the caller frees the refused
  // node.
  EXPECT_EQ(nullptr, ulpLibStAddStmt(&sStmts, sDup));
  EXPECT_EQ(2, sStmts.mCount);
  ulpLibStFreeNode(sDup);

  // Two records under one cursor name: the earlier is found first.
  ulpLibStmtNode* sCursorOnly = ulpLibStNewNode(sOwner.get(), nullptr);
  EXPECT_EQ(0, ulpLibStAddCurLink(&sCursors, sA, "CUR"));
  EXPECT_EQ(0, ulpLibStAddCurLink(&sCursors, sCursorOnly, "CUR"));
  // Cursor links may repeat a name; the lookup returns the oldest link first.
  EXPECT_EQ(sA, ulpLibStLookupCur(&sCursors, "CUR"));
  EXPECT_STREQ("CUR", sA->mCursorName);

  // Deleting the cursor of a named statement keeps the statement.
  EXPECT_EQ(0, ulpLibStDeleteCur(&sCursors, "CUR"));
  EXPECT_EQ(sA, ulpLibStLookupStmt(&sStmts, "A"));
  // Deleting the cursor empties the statement's cursor name but leaves it in the statement table.
  EXPECT_STREQ("", sA->mCursorName);
  EXPECT_EQ(sCursorOnly, ulpLibStLookupCur(&sCursors, "CUR"));
  // A cursor-only record goes with its cursor.
  EXPECT_EQ(0, ulpLibStDeleteCur(&sCursors, "CUR"));
  // Once both links are gone the same name reports -1 and the cursor table counts 0.
  EXPECT_EQ(-1, ulpLibStDeleteCur(&sCursors, "CUR"));
  EXPECT_EQ(0, sCursors.mCount);

  // Empties both tables at once; afterwards lookups find nothing.
  ulpLibStDelAllStmtCur(&sStmts, &sCursors);
  EXPECT_EQ(0, sStmts.mCount);
  EXPECT_EQ(nullptr, ulpLibStLookupStmt(&sStmts, "A"));
}

// Builds an unnamed-cache record owning a malloc copy of aText; mQueryLen counts the terminator,
// so "SELECT 0" gives 9, and a CLI statement is allocated only when a connection is given.
ulpLibStmtNode* cachedText(ulpSqlstmt* aOwner, const std::string& aText, SQLHDBC aDbc) {
  ulpLibStmtNode* sNode = ulpLibStNewNode(aOwner, nullptr);
  sNode->mQueryStr = static_cast<char*>(std::malloc(aText.size() + 1));
  std::memcpy(sNode->mQueryStr, aText.c_str(), aText.size() + 1);
  sNode->mQueryLen = static_cast<int>(aText.size() + 1);
  if (aDbc != nullptr) {
    SQLAllocStmt(aDbc, &sNode->mHstmt);
  }
  return sNode;
}

// The cache holds at most 1000 records and, on overflow, evicts the oldest inserted one regardless
// of lookups; each new record goes to the head.
TEST(UlpRegistry, UnnamedCacheIsFirstInFirstOut) {
  setUp();
  gFake.reset();
  SQLHENV sEnv = nullptr;
  SQLHDBC sDbc = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&sEnv));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(sEnv, &sDbc));
  ulpLibUnnamedStmtList sCache;
  ulpLibStInitUnnamedList(&sCache);
  Stmt sOwner(ulpStmtType_DIRECT_SELECT);
  for (int i = 0; i < 1000; ++i) {
    ulpLibStAddUnnamedStmt(&sCache, cachedText(sOwner.get(), "SELECT " + std::to_string(i), sDbc));
  }
  EXPECT_EQ(1000, sCache.mCount);
  int sLive = gFake.mLive;
  // The first text is used last, yet it is the one that goes.
  ulpLibStmtNode* sFirst = ulpLibStLookupUnnamedStmt(&sCache, "SELECT 0");
  ASSERT_NE(nullptr, sFirst);
  SQLHSTMT sFirstHandle = sFirst->mHstmt;
  ulpLibStAddUnnamedStmt(&sCache, cachedText(sOwner.get(), "SELECT 1000", sDbc));
  // Adding a 1001st record keeps the count at 1000 by dropping "SELECT 0".
  EXPECT_EQ(1000, sCache.mCount);
  EXPECT_EQ(nullptr, ulpLibStLookupUnnamedStmt(&sCache, "SELECT 0"));
  ASSERT_NE(nullptr, ulpLibStLookupUnnamedStmt(&sCache, "SELECT 1"));
  EXPECT_STREQ("SELECT 1000", sCache.mHead->mQueryStr);
  // The evicted record's CLI statement is dropped with it.
  EXPECT_EQ(sLive, gFake.mLive);
  EXPECT_EQ("FreeStmt 1", gFake.mLog.back());
  (void)sFirstHandle;

  // The whole text and its end must match.
  EXPECT_EQ(nullptr, ulpLibStLookupUnnamedStmt(&sCache, "SELECT 10000"));
  // A trailing space is part of the text, so "SELECT 99 " does not find "SELECT 99".
  EXPECT_EQ(nullptr, ulpLibStLookupUnnamedStmt(&sCache, "SELECT 99 "));

  // The test drops the remaining CLI statements itself before ulpLibStDelAllUnnamedStmt empties
  // the list.
  for (ulpLibStmtNode* sNode = sCache.mHead; sNode != nullptr; sNode = sNode->mNext) {
    SQLFreeStmt(sNode->mHstmt, SQL_DROP);
  }
  ulpLibStDelAllUnnamedStmt(&sCache);
  EXPECT_EQ(0, sCache.mCount);
  EXPECT_EQ(nullptr, sCache.mHead);
  SQLFreeConnect(sDbc);
  SQLFreeEnv(sEnv);
}

// Reinitialising the default record empties its tables and clears its handles, XA flag and name,
// but keeps mXaRmid.
TEST(UlpRegistry, EmptyingTheDefaultRecord) {
  setUp();
  ulpLibConnNode* sDefault = ulpLibConGetDefaultConn();
  Stmt sOwner(ulpStmtType_PREPARE);
  ulpLibStAddStmt(&sDefault->mStmtHashTab, ulpLibStNewNode(sOwner.get(), "S1"));
  ulpLibStmtNode* sCur = ulpLibStNewNode(sOwner.get(), nullptr);
  ulpLibStAddCurLink(&sDefault->mCursorHashTab, sCur, "C1");
  ulpLibStAddUnnamedStmt(&sDefault->mUnnamedStmtList, cachedText(sOwner.get(), "SELECT 1", nullptr));
  // sDummy's address serves as non-null handle values, so the checks below can see them cleared.
  int sDummy = 0;
  sDefault->mHenv = &sDummy;
  sDefault->mHdbc = &sDummy;
  sDefault->mIsXa = 1;
  sDefault->mXaRmid = 7;
  ulpLibConInitDefaultConn();
  EXPECT_EQ(nullptr, sDefault->mHenv);
  EXPECT_EQ(nullptr, sDefault->mHdbc);
  EXPECT_EQ(0, sDefault->mIsXa);
  EXPECT_EQ(7u, sDefault->mXaRmid);
  EXPECT_EQ(0, sDefault->mStmtHashTab.mCount);
  EXPECT_EQ(0, sDefault->mCursorHashTab.mCount);
  EXPECT_EQ(0, sDefault->mUnnamedStmtList.mCount);
  EXPECT_STREQ("", sDefault->mConnName);
}

}  // namespace
