// Execution results, the result cache, cursor moves, fetch from the cache,
// GetData pieces, data at execution and the plan reply, driven through the
// response readers with crafted response bytes (no server needed).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UlnTestUtil.h"
#include "ulnAllocHandle.h"
#include "cmbEndian.h"
#include "ulnBind.h"
#include "ulnCache.h"
#include "ulnCancel.h"
#include "ulnCursor.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnExecute.h"
#include "ulnFetch.h"
#include "ulnGetData.h"
#include "ulnParamData.h"
#include "ulnPrepare.h"
#include "ulnStmtAttr.h"
#include "ulnTransaction.h"

namespace {

constexpr acp_sint16_t kSlong = -16;  // SQL_C_SLONG

using ulntest::diagCount;
using ulntest::diagOf;
using ulntest::setState;

using ulntest::Reply;

// A row of (INTEGER, VARCHAR) in wire form.
std::string row(acp_sint32_t aNumber, const std::string& aText) {
  // Builds the row as a 4-byte big-endian integer, then a 2-byte big-endian length, then the text.
  // For example, row(7, "abcdefghij") gives 00 00 00 07 00 0A followed by the ten letters.
  std::string s;
  // Counting i down from 3 writes the most significant byte first.
  for (int i = 3; i >= 0; i--) s.push_back(static_cast<char>((static_cast<acp_uint32_t>(aNumber) >> (8 * i)) & 0xFF));
  s.push_back(static_cast<char>(aText.size() >> 8));
  s.push_back(static_cast<char>(aText.size() & 0xFF));
  return s + aText;
}

// Gives the statement a cache that points back at the statement and starts empty, so the fetch
// readers have somewhere to store rows.
class ExecFetch : public ulntest::StatementFamily {
 protected:
  void SetUp() override {
    StatementFamily::SetUp();
    ASSERT_EQ(0, ulnCacheCreate(&mStmt->mCache));
    mStmt->mCache->mStmt = mStmt;
    ulnCacheReset(mStmt->mCache);
  }
  // Two result columns: INTEGER and VARCHAR(40).
  void describe() {
    // Builds IRD records 1 and 2 by hand and marks the statement prepared with one result set, so
    // the fetch path has columns to read.
    ulnDesc* sIrd = ulnStmtGetIrd(mStmt);
    const acp_uint32_t sTypes[2] = {ULN_MTYPE_INTEGER, ULN_MTYPE_VARCHAR};
    const acp_sint32_t sOctets[2] = {4, 40};
    for (acp_uint16_t i = 1; i <= 2; i++) {
      ulnDescRec* sRec = nullptr;
      ASSERT_EQ(0, ulnBindArrangeNewDescRec(sIrd, i, &sRec));
      sRec->mMeta.mMTYPE = sTypes[i - 1];
      sRec->mMeta.mOctetLength = sOctets[i - 1];
      ASSERT_EQ(0, ulnDescAddDescRec(sIrd, sRec));
    }
    mStmt->mIsPrepared = 1;
    mStmt->mResultSetCount = 1;
    mStmt->mStatementType = 0x40000;
  }
  void callback(ACI_RC (*aCallback)(cmiProtocolContext*, cmiProtocol*, void*, void*), Reply& aReply,
                ulnFnContext* aFn = nullptr) {
    // Runs one response reader over a crafted reply. The function context goes in as the last
    // argument and is mFn unless another one is given. A reader that does not return ACI_SUCCESS
    // fails the case.
    ulnFnContext* sFn = aFn != nullptr ? aFn : &mFn;
    cmiProtocolContext* sPt = aReply.ctx();
    EXPECT_EQ(ACI_SUCCESS, aCallback(sPt, &sPt->mProtocol, nullptr, sFn));
  }
  // The result set of rows 1..aCount ("r<n>"), complete.
  void resultSet(acp_sint32_t aCount, bool aEnd = true) {
    // Sends begin, then rows 1..aCount as length-prefixed records, then end. With aEnd false the
    // result set stays open, so the cache does not learn its size.
    Reply sBegin;
    sBegin.u32(1).u16(0);
    callback(ulnCallbackFetchBeginResult, sBegin);
    for (acp_sint32_t i = 1; i <= aCount; i++) {
      const std::string sRow = row(i, "r" + std::to_string(i));
      Reply sFetch;
      sFetch.u32(static_cast<acp_uint32_t>(sRow.size())).bytes(sRow);
      callback(ulnCallbackFetchResult, sFetch);
    }
    if (aEnd) {
      Reply sEnd;
      sEnd.u32(1).u16(0);
      callback(ulnCallbackFetchEndResult, sEnd);
    }
  }
  // Sized for the largest rowset used here, which is 20. Each text slot is 8 bytes, matching the
  // buffer length bound for column 2.
  acp_sint32_t mNumbers[20] = {};
  char mTexts[20][8] = {};
  acp_sint32_t mTextLengths[20] = {};
  acp_uint16_t mStatus[20] = {};
  acp_uint32_t mFetched = 0;
  void bindColumns(acp_uint32_t aRowsetSize) {
    // Only the text column gets a length indicator. The row status array and the rows-fetched
    // count are bound too.
    ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, kSlong, mNumbers, 4, nullptr));
    ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 2, SQL_C_CHAR, mTexts, 8, &mTextLengths[0]));
    ulnStmtGetArd(mStmt)->mArraySize = aRowsetSize;
    ulnStmtSetAttrRowStatusPtr(mStmt, mStatus);
    ulnStmtSetAttrRowsFetchedPtr(mStmt, &mFetched);
  }
  // One fetch from the cache in the given orientation: the row numbers read.
  std::vector<acp_sint32_t> fetch(acp_sint16_t aOrientation, acp_sint64_t aOffset, SQLRETURN* aRc) {
    ulnInitializeFnContext(&mFn, ULN_FID_FETCHSCROLL, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
    acp_uint32_t sRows = 0;
    // Zeroing the numbers first means a row that is not delivered reads 0.
    std::memset(mNumbers, 0, sizeof(mNumbers));
    (void)ulnFetchCore(&mFn, &mDbc->mPtContext, aOrientation, aOffset, &sRows);
    *aRc = mFn.mSqlReturn;
    return std::vector<acp_sint32_t>(mNumbers, mNumbers + sRows);
  }
};

// The moves over a known result set of 10 rows, each from a given start,
// against the positions and warnings they must give.
TEST_F(ExecFetch, MovesOverAKnownResultSet) {
  describe();
  resultSet(10);
  bindColumns(5);
  ulnCursorOpen(&mStmt->mCursor);
  mStmt->mCursor.mScrollable = SQL_SCROLLABLE;
  mStmt->mCursor.mCursorType = SQL_CURSOR_STATIC;
  struct Case {
    acp_sint64_t mFrom;
    acp_uint32_t mSize;
    acp_sint16_t mOrientation;
    acp_sint64_t mOffset;
    acp_sint64_t mPosition;
    SQLRETURN mRc;
  };
  // A position of -1 stands before the first row and -2 after the last, as the PRIOR-from-1 and
  // NEXT-from-6 cases show. A move that would end partly before row 1 lands on row 1 with 01S06.
  // For example, PRIOR from 3 with a rowset of 5 reaches -2 and so lands on 1, and ABSOLUTE -12
  // with a rowset of 20 also lands on 1. ABSOLUTE -3 gives 10 - 3 + 1 = 8, and PRIOR from after
  // the end gives 10 - 5 + 1 = 6.
  const Case sCases[] = {
      {1, 5, SQL_FETCH_PRIOR, 0, -1, SQL_NO_DATA},
      {3, 5, SQL_FETCH_PRIOR, 0, 1, SQL_SUCCESS_WITH_INFO},
      {-2, 5, SQL_FETCH_PRIOR, 0, 6, SQL_SUCCESS},
      {-1, 5, SQL_FETCH_ABSOLUTE, -3, 8, SQL_SUCCESS},
      {-1, 5, SQL_FETCH_ABSOLUTE, -12, -1, SQL_NO_DATA},
      {-1, 20, SQL_FETCH_ABSOLUTE, -12, 1, SQL_SUCCESS_WITH_INFO},
      {-1, 5, SQL_FETCH_ABSOLUTE, 11, -2, SQL_NO_DATA},
      {-1, 5, SQL_FETCH_LAST, 0, 6, SQL_SUCCESS},
      {6, 5, SQL_FETCH_NEXT, 0, -2, SQL_NO_DATA},
      {4, 5, SQL_FETCH_RELATIVE, -2, 2, SQL_SUCCESS},
      {3, 5, SQL_FETCH_RELATIVE, -4, 1, SQL_SUCCESS_WITH_INFO},
      {3, 5, SQL_FETCH_RELATIVE, -9, -1, SQL_NO_DATA},
      {-2, 5, SQL_FETCH_RELATIVE, 3, -2, SQL_NO_DATA},
      {-1, 5, SQL_FETCH_RELATIVE, 3, 3, SQL_SUCCESS},
      {7, 5, SQL_FETCH_FIRST, 0, 1, SQL_SUCCESS},
  };
  for (const Case& c : sCases) {
    ulnStmtGetArd(mStmt)->mArraySize = c.mSize;
    mStmt->mCursor.mPosition = c.mFrom;
    SQLRETURN sRc = SQL_SUCCESS;
    std::vector<acp_sint32_t> sRows = fetch(c.mOrientation, c.mOffset, &sRc);
    EXPECT_EQ(c.mPosition, mStmt->mCursor.mPosition) << c.mFrom << " " << c.mOrientation << " " << c.mOffset;
    EXPECT_EQ(c.mRc, sRc) << c.mFrom << " " << c.mOrientation << " " << c.mOffset;
    if (c.mPosition > 0) {
      ASSERT_FALSE(sRows.empty());
      EXPECT_EQ(c.mPosition, sRows.front());
      // The rowset ends at its size or at row 10, whichever comes first. For example, position 8
      // with a rowset of 5 delivers rows 8 to 10.
      EXPECT_EQ(std::min<acp_sint64_t>(10, c.mPosition + c.mSize - 1), sRows.back());
    } else {
      EXPECT_TRUE(sRows.empty());
    }
    if (c.mRc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ("01S06", diagOf(SQL_HANDLE_STMT, mStmt).mState);
    }
    // Diagnostics are cleared so the next case reads only its own records.
    ulnDiagRecRemoveAll(&mStmt->mObj);
  }
}

// A rowset-size change shows after one NEXT: 10 rows on, then 3.
TEST_F(ExecFetch, RowsetSizeChangeShowsAfterOneNext) {
  describe();
  resultSet(20);
  bindColumns(10);
  ulnCursorOpen(&mStmt->mCursor);
  SQLRETURN sRc;
  EXPECT_EQ(1, fetch(SQL_FETCH_NEXT, 0, &sRc).front());
  // The first NEXT advanced by 10. With the previous size recorded as 10 and the new size set to
  // 3, the next NEXT starts at 11 and delivers 3 rows. The NEXT after that steps by 3, to 14.
  mStmt->mPreviousRowsetSize = 10;
  ulnStmtGetArd(mStmt)->mArraySize = 3;
  EXPECT_EQ((std::vector<acp_sint32_t>{11, 12, 13}), fetch(SQL_FETCH_NEXT, 0, &sRc));
  EXPECT_EQ((std::vector<acp_sint32_t>{14, 15, 16}), fetch(SQL_FETCH_NEXT, 0, &sRc));
  // Row 14's text is "r14", which is 3 characters.
  EXPECT_EQ(std::string("r14"), std::string(mTexts[0]));
  EXPECT_EQ(3, mTextLengths[0]);
}

// The last rowset is short: the rest of the status array reads "no row".
TEST_F(ExecFetch, ShortLastRowsetAndRowStatus) {
  describe();
  resultSet(7);
  bindColumns(5);
  ulnCursorOpen(&mStmt->mCursor);
  SQLRETURN sRc;
  (void)fetch(SQL_FETCH_NEXT, 0, &sRc);
  // Seven rows with a rowset of 5: the second NEXT delivers only rows 6 and 7, and still returns
  // SQL_SUCCESS.
  EXPECT_EQ((std::vector<acp_sint32_t>{6, 7}), fetch(SQL_FETCH_NEXT, 0, &sRc));
  EXPECT_EQ(SQL_SUCCESS, sRc);
  EXPECT_EQ(SQL_ROW_SUCCESS, mStatus[0]);
  EXPECT_EQ(SQL_ROW_SUCCESS, mStatus[1]);
  // A truncated text warns its row.
  ulnStmtGetArd(mStmt)->mArraySize = 1;
  Reply sBegin;
  sBegin.u32(1).u16(0);
  callback(ulnCallbackFetchBeginResult, sBegin);
  // The text is longer than the 8-byte buffer, so it is cut to 7 characters plus the terminator.
  const std::string sLong = row(1, "a text longer than eight");
  Reply sFetch;
  sFetch.u32(static_cast<acp_uint32_t>(sLong.size())).bytes(sLong);
  callback(ulnCallbackFetchResult, sFetch);
  Reply sEnd;
  sEnd.u32(1).u16(0);
  callback(ulnCallbackFetchEndResult, sEnd);
  ulnCursorOpen(&mStmt->mCursor);
  EXPECT_EQ(1u, fetch(SQL_FETCH_NEXT, 0, &sRc).size());
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, sRc);
  EXPECT_EQ(SQL_ROW_SUCCESS_WITH_INFO, mStatus[0]);
  EXPECT_EQ("a text ", std::string(mTexts[0]));
}

// A fetch error that arrives after some rows is held by the cache and
// posted once the rows before it were delivered, with the row it belongs to.
TEST_F(ExecFetch, FetchErrorAfterRowsIsPostedAfterThem) {
  describe();
  resultSet(3, false);
  Reply sError;
  const std::string sText = "row 4 failed";
  // The reply carries the fetch operation byte, a native code, the message length and the message
  // text.
  sError.u8(CMP_OP_DB_FetchV2).u32(0).u32(0x31166000).u16(static_cast<acp_uint16_t>(sText.size())).bytes(sText);
  ulnInitializeFnContext(&mFn, ULN_FID_FETCH, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  callback(ulnCallbackErrorResult, sError);
  // The error after three rows is held by the cache. Nothing is posted yet and the reply itself
  // succeeds.
  EXPECT_EQ(SQL_SUCCESS, mFn.mSqlReturn);
  EXPECT_EQ(0, diagCount(mStmt));
  ASSERT_NE(nullptr, ulnCacheGetPendingError(mStmt->mCache));
  bindColumns(3);
  ulnCursorOpen(&mStmt->mCursor);
  SQLRETURN sRc;
  // All three rows are delivered before the held error turns the fetch into SQL_ERROR. The error
  // is numbered row 4 and is then cleared from the cache.
  EXPECT_EQ((std::vector<acp_sint32_t>{1, 2, 3}), fetch(SQL_FETCH_NEXT, 0, &sRc));
  EXPECT_EQ(SQL_ERROR, sRc);
  EXPECT_EQ("row 4 failed", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  ulnDiagRec* sRec = nullptr;
  ASSERT_EQ(0, ulnGetDiagRecFromObject(&mStmt->mObj, &sRec, 1));
  EXPECT_EQ(4, ulnDiagRecGetRowNumber(sRec));
  EXPECT_EQ(nullptr, ulnCacheGetPendingError(mStmt->mCache));
}

// The cache: 256 rows per array, block-size and prefetch formulas, and the
// reset.
TEST_F(ExecFetch, CacheArraysAndBlockFormulas) {
  describe();
  resultSet(256, false);
  ulnCache* sCache = mStmt->mCache;
  // 256 rows fill exactly one row array, and the 257th row opens a second one.
  EXPECT_EQ(1, sCache->mRPAB.mUsedCount);
  const std::string sRow = row(257, "x");
  Reply sFetch;
  sFetch.u32(static_cast<acp_uint32_t>(sRow.size())).bytes(sRow);
  callback(ulnCallbackFetchResult, sFetch);
  EXPECT_EQ(2, sCache->mRPAB.mUsedCount);
  EXPECT_EQ(257u, ulnCacheGetRowCount(sCache));
  // No end reply was sent, so the size of the result set is still unknown.
  EXPECT_EQ(ULN_CACHE_UNKNOWN_RESULT_SET_SIZE, ulnCacheGetResultSetSize(sCache));
  ASSERT_NE(nullptr, ulnCacheGetCachedRow(sCache, 257));
  EXPECT_EQ(257, ulnCacheGetCachedRow(sCache, 257)->mPosition);
  EXPECT_EQ(nullptr, ulnCacheGetCachedRow(sCache, 258));
  // Z: (4 -> 8) + 48 + (40 -> 40) + 48 = 144, rounded, + 16.
  EXPECT_EQ(160u, sCache->mSingleRowSize);

  ulnStmtGetArd(mStmt)->mArraySize = 4;
  ulnCursor* sCursor = &mStmt->mCursor;
  struct Case {
    acp_uint32_t mRows, mBlocks, mMemory, mZ;
    acp_uint32_t mBlock, mPrefetch;
  };
  // With no prefetch attribute set, a block is the rowset of 4. Prefetch rows 2 give a block of 4
  // and a prefetch of 2, and rows 100 give 100 and 100. Blocks 3 give 3 × 4 = 12. Memory 1600 with
  // a row size of 160 gives 10. A row size of 0, or memory smaller than one row, falls back to 4
  // and 1.
  const Case sCases[] = {{0, 0, 0, 160, 4, 0},     {2, 0, 0, 160, 4, 2},      {100, 0, 0, 160, 100, 100},
                         {0, 3, 0, 160, 12, 12},   {0, 0, 1600, 160, 10, 10}, {0, 0, 1600, 0, 4, 1},
                         {0, 0, 100, 160, 4, 1}};
  for (const Case& c : sCases) {
    mStmt->mAttrPrefetchRows = c.mRows;
    mStmt->mAttrPrefetchBlocks = c.mBlocks;
    mStmt->mAttrPrefetchMemory = c.mMemory;
    sCache->mSingleRowSize = c.mZ;
    EXPECT_EQ(c.mBlock, ulnCacheCalcBlockSizeOfOneFetch(sCache, sCursor)) << c.mRows << c.mBlocks << c.mMemory;
    EXPECT_EQ(c.mPrefetch, ulnCacheCalcPrefetchRowSize(sCache, sCursor)) << c.mRows << c.mBlocks << c.mMemory;
  }
  // Reset empties the cache and restarts positions at 1.
  ulnCacheReset(sCache);
  EXPECT_EQ(0u, ulnCacheGetRowCount(sCache));
  EXPECT_EQ(1, sCache->mRowStartPosition);
  EXPECT_EQ(0, sCache->mRPAB.mUsedCount);
  EXPECT_EQ(nullptr, ulnCacheGetCachedRow(sCache, 1));
}

// The forward-only window drops what it holds; positions keep counting.
TEST_F(ExecFetch, ForwardOnlyWindowSlides) {
  describe();
  resultSet(30, false);
  ulnCache* sCache = mStmt->mCache;
  // Sliding drops rows 1..30 but keeps counting, so the next row stored becomes position 31.
  EXPECT_EQ(0, ulnCacheSlideWindow(sCache));
  EXPECT_EQ(31, sCache->mRowStartPosition);
  EXPECT_EQ(0u, ulnCacheGetRowCount(sCache));
  const std::string sRow = row(31, "y");
  Reply sFetch;
  sFetch.u32(static_cast<acp_uint32_t>(sRow.size())).bytes(sRow);
  callback(ulnCallbackFetchResult, sFetch);
  ASSERT_NE(nullptr, ulnCacheGetCachedRow(sCache, 31));
  EXPECT_EQ(nullptr, ulnCacheGetCachedRow(sCache, 30));
  EXPECT_EQ(1u, ulnCacheGetRowCount(sCache));
}

// GetData in pieces, NO_DATA after the last, no going back to an unfinished
// column, and the cursor checks.
TEST_F(ExecFetch, GetDataPiecesAndRules) {
  describe();
  resultSet(2);
  ulnStmtGetArd(mStmt)->mArraySize = 1;
  setState(mStmt, ULN_S_S6);
  char sBuffer[64];
  acp_sint32_t sLength = 0;
  mStmt->mCursor.mState = ULN_CURSOR_STATE_OPEN;
  // Position -1, before the first row, makes GetData fail with HY109.
  mStmt->mCursor.mPosition = -1;
  EXPECT_EQ(SQL_ERROR, ulnGetData(mStmt, 2, SQL_C_CHAR, sBuffer, sizeof(sBuffer), &sLength));
  EXPECT_EQ("HY109", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ("Invalid cursor position. The cursor position was AFTER END or BEFORE START.",
            diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  // The long value of row 2.
  Reply sBegin;
  sBegin.u32(1).u16(0);
  callback(ulnCallbackFetchBeginResult, sBegin);
  const std::string sRow = row(7, "abcdefghij");
  Reply sFetch;
  sFetch.u32(static_cast<acp_uint32_t>(sRow.size())).bytes(sRow);
  callback(ulnCallbackFetchResult, sFetch);
  mStmt->mCursor.mPosition = 1;
  mStmt->mCursor.mRowInRowset = 1;
  // A 5-byte buffer takes 4 characters plus the terminator. The full length of 10 is returned,
  // with a warning.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnGetData(mStmt, 2, SQL_C_CHAR, sBuffer, 5, &sLength));
  EXPECT_EQ("abcd", std::string(sBuffer));
  EXPECT_EQ(10, sLength);
  acp_sint32_t sNumber = 0;
  // Reading column 1 leaves column 2 unfinished, so going back to column 2 is refused.
  EXPECT_EQ(SQL_SUCCESS, ulnGetData(mStmt, 1, kSlong, &sNumber, 4, nullptr));
  EXPECT_EQ(7, sNumber);
  EXPECT_EQ(SQL_ERROR, ulnGetData(mStmt, 2, SQL_C_CHAR, sBuffer, 5, &sLength));
  EXPECT_EQ("Memory management error ulnGetDataMain.", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  // Column 1 was already read whole, so reading it again gives SQL_NO_DATA.
  EXPECT_EQ(SQL_NO_DATA, ulnGetData(mStmt, 1, kSlong, &sNumber, 4, nullptr));
  // Column 0 is refused with 07009 while bookmarks are off. With bookmarks on, SQL_C_VARBOOKMARK
  // is still refused as a type.
  EXPECT_EQ(SQL_ERROR, ulnGetData(mStmt, 0, SQL_C_CHAR, sBuffer, 5, &sLength));
  EXPECT_EQ("07009", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  mStmt->mAttrUseBookMarks = 1;
  EXPECT_EQ(SQL_ERROR, ulnGetData(mStmt, 0, SQL_C_VARBOOKMARK, sBuffer, 8, &sLength));
  EXPECT_EQ("Data type in program out of range", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(SQL_ERROR, ulnGetData(mStmt, 3, SQL_C_CHAR, sBuffer, 5, &sLength));
  EXPECT_EQ("Invalid descriptor index : 3.", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
}

// Execute results: row counts, SQL_NO_DATA for an update that changed no
// row, a failed row among good ones, and rows outside the parameter set.
TEST_F(ExecFetch, ExecuteAndListResults) {
  // The statuses start at 9, so every one the readers write shows.
  acp_uint16_t sStatus[3] = {9, 9, 9};
  ulnStmtSetAttrParamStatusPtr(mStmt, sStatus);
  ulnStmtSetAttrParamsetSize(mStmt, 3);
  mStmt->mStatementType = 0x10003;  // update
  ulnInitializeFnContext(&mFn, ULN_FID_EXECUTE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  Reply sList;
  sList.u32(1).u32(1).u32(2).u16(0).u64(0);
  // The list result covers the first two rows with no row changed. For an update, that gives
  // SQL_NO_DATA both for the call and for each of those rows.
  callback(ulnCallbackParamDataInListResult, sList);
  EXPECT_EQ(SQL_NO_DATA, mFn.mSqlReturn);
  EXPECT_EQ(SQL_NO_DATA, sStatus[0]);
  EXPECT_EQ(SQL_NO_DATA, sStatus[1]);
  Reply sOne;
  sOne.u32(1).u32(3).u16(0).u64(4);
  callback(ulnCallbackExecuteResult, sOne);
  EXPECT_EQ(4, mStmt->mTotalAffectedRowCount);
  ulnResult* sFirst = static_cast<ulnResult*>(acpListGetFirstNode(&mStmt->mResultList)->mObj);
  // Row numbers are stored from 0, so rows 1..2 read as 0..1.
  EXPECT_EQ(0u, sFirst->mFromRowNumber);
  EXPECT_EQ(1u, sFirst->mToRowNumber);
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_RESULT_TYPE_ROWCOUNT), sFirst->mType);

  // Insert rows: row 2 fails on the server, rows 1 and 3 succeed.
  mStmt->mStatementType = 0x10002;
  ulnInitializeFnContext(&mFn, ULN_FID_EXECUTE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  Reply sGood;
  sGood.u32(1).u32(1).u16(0).u64(1);
  callback(ulnCallbackExecuteResult, sGood);
  // Row 1 succeeded and row 2 failed. The mix gives SQL_SUCCESS_WITH_INFO, and the failed row's
  // status, at index 1, reads SQL_PARAM_ERROR.
  ulnExecProcessErrorResult(&mFn, 2);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, mFn.mSqlReturn);
  EXPECT_EQ(SQL_PARAM_ERROR, sStatus[1]);
  // A wholly failed set is an error.
  ulnInitializeFnContext(&mFn, ULN_FID_EXECUTE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  // With no row succeeding in the fresh context, the error makes the whole call SQL_ERROR.
  ulnExecProcessErrorResult(&mFn, 1);
  EXPECT_EQ(SQL_ERROR, mFn.mSqlReturn);

  // Rows the server names outside the set never index the arrays.
  for (acp_uint32_t sBad : {0u, 4u, 0xFFFFFFFFu}) {
    ulnInitializeFnContext(&mFn, ULN_FID_EXECUTE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
    ulnDiagRecRemoveAll(&mStmt->mObj);
    sStatus[0] = sStatus[1] = sStatus[2] = 9;
    ulnExecProcessErrorResult(&mFn, sBad);
    EXPECT_EQ(SQL_ERROR, mFn.mSqlReturn);
    EXPECT_EQ("HY000", diagOf(SQL_HANDLE_STMT, mStmt).mState) << sBad;
    EXPECT_EQ(0x51039, diagOf(SQL_HANDLE_STMT, mStmt).mNative) << sBad;
    Reply sRange;
    sRange.u32(1).u32(2).u32(sBad).u16(0).u64(0);
    callback(ulnCallbackParamDataInListResult, sRange);
    EXPECT_EQ(9, sStatus[2]);
    EXPECT_EQ(9, sStatus[1]);
  }
  Reply sOut;
  sOut.u32(mStmt->mStatementID).u32(7).u32(0);
  ulnInitializeFnContext(&mFn, ULN_FID_EXECUTE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  // An output-parameter reply carrying 7 is refused with the same native code.
  callback(ulnCallbackParamDataOutList, sOut);
  EXPECT_EQ(SQL_ERROR, mFn.mSqlReturn);
  EXPECT_EQ(0x51039, diagOf(SQL_HANDLE_STMT, mStmt).mNative);
}

// Row counts and the walk over results.
TEST_F(ExecFetch, RowCountAndMoreResults) {
  setState(mStmt, ULN_S_S4);
  acp_sint32_t sCount = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnRowCount(mStmt, &sCount));
  // With no result, the row count reads -1. A null output gives HY009.
  EXPECT_EQ(-1, sCount);
  EXPECT_EQ(SQL_ERROR, ulnRowCount(mStmt, nullptr));
  EXPECT_EQ("HY009", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  mStmt->mStatementType = 0x10004;
  ulnStmtSetAttrParamsetSize(mStmt, 3);
  ulnInitializeFnContext(&mFn, ULN_FID_EXECUTE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  Reply sList;
  sList.u32(1).u32(1).u32(2).u16(0).u64(5);
  callback(ulnCallbackParamDataInListResult, sList);
  Reply sOne;
  sOne.u32(1).u32(3).u16(0).u64(2);
  callback(ulnCallbackExecuteResult, sOne);
  // The current result is cleared first, so GetNextResult starts from the first result.
  mStmt->mCurrentResult = nullptr;
  mStmt->mCurrentResult = ulnStmtGetNextResult(mStmt);
  EXPECT_EQ(SQL_SUCCESS, ulnRowCount(mStmt, &sCount));
  EXPECT_EQ(5, sCount);
  // The list result counts once per row, then the single one.
  EXPECT_EQ(SQL_SUCCESS, ulnMoreResults(mStmt));
  EXPECT_EQ(SQL_SUCCESS, ulnRowCount(mStmt, &sCount));
  EXPECT_EQ(5, sCount);
  EXPECT_EQ(SQL_SUCCESS, ulnMoreResults(mStmt));
  EXPECT_EQ(SQL_SUCCESS, ulnRowCount(mStmt, &sCount));
  EXPECT_EQ(2, sCount);
  setState(mStmt, ULN_S_S4);
  // Back in S4 with the results walked, SQLMoreResults reports SQL_NO_DATA.
  EXPECT_EQ(SQL_NO_DATA, ulnMoreResults(mStmt));
}

// Data at execution: the 32 KB limit, one piece for fixed types, lengths
// that mean nothing.
TEST_F(ExecFetch, PutDataPiecesAndLimits) {
  static char sMarker[16];
  static acp_sint32_t sInd = SQL_DATA_AT_EXEC;
  static acp_sint32_t sNumber = 5;
  // Parameter 1 is a character parameter declared with size 40000 and bound as data at execution.
  // Parameter 2 is a fixed 4-byte integer.
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, SQL_C_CHAR, 12, 40000, 0, sMarker,
                                          sizeof(sMarker), &sInd));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, kSlong, SQL_INTEGER,
                                          0, 0, &sNumber, 4, &sInd));
  ulnDescRec* sText = ulnDescGetDescRec(ulnStmtGetApd(mStmt), 1);
  ulnDescRec* sFixed = ulnDescGetDescRec(ulnStmtGetApd(mStmt), 2);
  sText->mPDContext.mState = ULN_PD_ST_NEED_DATA;
  setState(mStmt, ULN_S_S9);
  std::string sPiece(20000, 'x');
  // In S9, a first piece of 20000 bytes is accepted.
  EXPECT_EQ(SQL_SUCCESS, ulnPutData(mStmt, &sPiece[0], 20000));
  EXPECT_EQ(20000u, sText->mPDContext.mDataLength);
  // A negative length is refused with HY090, and the stored length stays at 20000.
  EXPECT_EQ(SQL_ERROR, ulnPutData(mStmt, &sPiece[0], -5));
  EXPECT_EQ("HY090", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(20000u, sText->mPDContext.mDataLength);
  setState(mStmt, ULN_S_S10);
  // A second 20000-byte piece would make 40000, which is over 32 KB. It is refused, the parameter
  // stays in NEED_DATA and no context is queued.
  EXPECT_EQ(SQL_ERROR, ulnPutData(mStmt, &sPiece[0], 20000));
  EXPECT_EQ("The SQL_CHAR or SQL_VARCHAR data type cannot be bigger than 32KB.",
            diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_PD_ST_NEED_DATA), sText->mPDContext.mState);
  EXPECT_TRUE(acpListIsEmpty(&ulnStmtGetApd(mStmt)->mPDContextList) == ACP_TRUE);

  mStmt->mProcessingParamNumber = 2;
  sFixed->mPDContext.mState = ULN_PD_ST_NEED_DATA;
  setState(mStmt, ULN_S_S9);
  EXPECT_EQ(SQL_SUCCESS, ulnPutData(mStmt, &sNumber, 4));
  setState(mStmt, ULN_S_S10);
  // A fixed-size parameter takes a single piece; a second one gives HY019.
  EXPECT_EQ(SQL_ERROR, ulnPutData(mStmt, &sNumber, 4));
  EXPECT_EQ("HY019", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  // SQLCancel of a statement waiting for data abandons the sequence without
  // a server: the next execution starts from the first row.
  mStmt->mNeedDataFuncID = ULN_FID_EXECUTE;
  mStmt->mProcessingRow = 1;
  setState(mStmt, ULN_S_S10);
  EXPECT_EQ(SQL_SUCCESS, ulnCancel(mStmt));
  EXPECT_EQ(1, mStmt->mProcessingParamNumber);
  EXPECT_EQ(0u, mStmt->mProcessingRow);
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_FID_NONE), mStmt->mNeedDataFuncID);
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_PD_ST_INITIAL), sFixed->mPDContext.mState);
  EXPECT_TRUE(acpListIsEmpty(&ulnStmtGetApd(mStmt)->mPDContextList) == ACP_TRUE);
  setState(mStmt, ULN_S_S1);
}

// A plan length that would wrap the allocation is refused; a good one is
// kept NUL-terminated.
TEST_F(ExecFetch, PlanReply) {
  mStmt->mStatementID = 44;
  Reply sWrap;
  sWrap.u32(44).u32(0xFFFFFFFFu).bytes("abc");
  cmiProtocolContext* sPt = sWrap.ctx();
  // A length of 0xFFFFFFFF backed by three bytes is refused before any plan is kept.
  EXPECT_EQ(ACI_FAILURE, ulnCallbackPlanGetResult(sPt, &sPt->mProtocol, nullptr, &mFn));
  EXPECT_EQ(0x51039, diagOf(SQL_HANDLE_STMT, mStmt).mNative);
  EXPECT_EQ(nullptr, mStmt->mPlanTree);
  Reply sGood;
  sGood.u32(44).u32(4).bytes("SCAN");
  callback(ulnCallbackPlanGetResult, sGood);
  ASSERT_NE(nullptr, mStmt->mPlanTree);
  EXPECT_EQ("SCAN", std::string(mStmt->mPlanTree));
  Reply sOther;
  sOther.u32(45).u32(2).bytes("xx");
  // A reply for statement 45, while the statement is 44, is refused with the mismatch message.
  callback(ulnCallbackPlanGetResult, sOther);
  EXPECT_EQ("Memory management error Statement IDs are not match in CallbackPlanGetResult.",
            diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(SQL_ERROR, ulnGetPlan(mStmt, nullptr));
  EXPECT_EQ("HY010", diagOf(SQL_HANDLE_STMT, mStmt).mState);
}

// Ending transactions: codes checked before anything is sent, a connection
// that is not connected, autocommit sends nothing.
TEST_F(ExecFetch, EndTranChecks) {
  // A completion type that is neither commit nor rollback gives HY012 on the handle that was
  // passed, for a connection and an environment alike.
  EXPECT_EQ(SQL_ERROR, ulnEndTran(SQL_HANDLE_DBC, mDbc, 2));
  EXPECT_EQ("HY012", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  EXPECT_EQ(SQL_ERROR, ulnEndTran(SQL_HANDLE_ENV, mEnv, 2));
  EXPECT_EQ("HY012", diagOf(SQL_HANDLE_ENV, mEnv).mState);
  mDbc->mIsConnected = 0;
  // Through the environment, a connection that is not connected gives 08003 on that connection and
  // posts nothing on the environment.
  EXPECT_EQ(SQL_ERROR, ulnEndTran(SQL_HANDLE_ENV, mEnv, SQL_COMMIT));
  EXPECT_EQ("08003", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  EXPECT_EQ(0, diagCount(mEnv));
  mDbc->mIsConnected = 1;
  mDbc->mAttrAutoCommit = 1;
  // Under autocommit, a rollback succeeds.
  EXPECT_EQ(SQL_SUCCESS, ulnEndTran(SQL_HANDLE_DBC, mDbc, SQL_ROLLBACK));
  // A statement handle is refused.
  EXPECT_EQ(SQL_ERROR, ulnEndTran(SQL_HANDLE_STMT, mStmt, SQL_COMMIT));
  mDbc->mIsConnected = 0;
}

}  // namespace

namespace {

// The cursor rules and their warnings, the attribute limits, prefetch
// exclusivity and the environment attributes.
class StmtAttr : public ulntest::StatementFamily {
 protected:
  // Collects every diagnostic message of the statement, in record order.
  std::vector<std::string> messages() {
    std::vector<std::string> sOut;
    for (acp_sint16_t i = 1; i <= ulntest::diagCount(mStmt); i++) {
      sOut.push_back(ulntest::diagOf(SQL_HANDLE_STMT, mStmt, i).mMessage);
    }
    return sOut;
  }
  acp_uint32_t get(acp_sint32_t aAttribute) {
    // Preset to 0xDEAD so a get that does not write is seen. Integer attributes report a length of
    // 4.
    acp_uint32_t sValue = 0xDEAD;
    acp_sint32_t sLength = 0;
    EXPECT_EQ(SQL_SUCCESS, ulnGetStmtAttr(mStmt, aAttribute, &sValue, 0, &sLength));
    EXPECT_EQ(4, sLength);
    return sValue;
  }
  static void* val(acp_uint64_t aValue) { return reinterpret_cast<void*>(aValue); }
};

TEST_F(StmtAttr, CursorRules) {
  // A dynamic cursor is turned into a keyset-driven one, with three 01S02 warnings: the type, the
  // scrollability and the sensitivity.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnSetStmtAttr(mStmt, SQL_ATTR_CURSOR_TYPE, val(SQL_CURSOR_DYNAMIC)));
  const std::vector<std::string> sDynamic = {
      "Option value changed. SQL_ATTR_CURSOR_TYPE changed to SQL_CURSOR_KEYSET_DRIVEN.",
      "Option value changed. SQL_ATTR_CURSOR_SCROLLABLE automatically changed to SQL_SCROLLABLE as a result of "
      "setting SQL_ATTR_CURSOR_TYPE to SQL_CURSOR_KEYSET_DRIVEN.",
      "Option value changed. SQL_ATTR_CURSOR_SENSITIVITY automatically changed to SQL_SENSITIVE as a result of "
      "setting SQL_ATTR_CURSOR_TYPE to SQL_CURSOR_KEYSET_DRIVEN."};
  EXPECT_EQ(sDynamic, messages());
  EXPECT_EQ("01S02", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_CURSOR_KEYSET_DRIVEN, get(SQL_ATTR_CURSOR_TYPE));

  // Scrollable with read-only concurrency: static; with ROWVER: keyset.
  ulnStmt* sOther = newStmt();
  std::swap(sOther, mStmt);
  // Scrollable with read-only concurrency gives a static cursor, and nonscrollable gives
  // forward-only. After ROWVER concurrency, scrollable gives keyset-driven instead.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnSetStmtAttr(mStmt, SQL_ATTR_CURSOR_SCROLLABLE, val(SQL_SCROLLABLE)));
  EXPECT_EQ(SQL_CURSOR_STATIC, get(SQL_ATTR_CURSOR_TYPE));
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnSetStmtAttr(mStmt, SQL_ATTR_CURSOR_SCROLLABLE, val(SQL_NONSCROLLABLE)));
  EXPECT_EQ(SQL_CURSOR_FORWARD_ONLY, get(SQL_ATTR_CURSOR_TYPE));
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnSetStmtAttr(mStmt, SQL_ATTR_CONCURRENCY, val(SQL_CONCUR_ROWVER)));
  EXPECT_EQ(SQL_CONCUR_ROWVER, get(SQL_ATTR_CONCURRENCY));
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnSetStmtAttr(mStmt, SQL_ATTR_CURSOR_SCROLLABLE, val(SQL_SCROLLABLE)));
  EXPECT_EQ(SQL_CURSOR_KEYSET_DRIVEN, get(SQL_ATTR_CURSOR_TYPE));
  // Unspecified sensitivity changes nothing and says so.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnSetStmtAttr(mStmt, SQL_ATTR_CURSOR_SENSITIVITY, val(SQL_UNSPECIFIED)));
  EXPECT_EQ("Option value changed. SQL_UNSPECIFIED is not supported.", messages().back());
  EXPECT_EQ(SQL_SENSITIVE, get(SQL_ATTR_CURSOR_SENSITIVITY));
  // A cursor type of 7 is refused with HY024.
  EXPECT_EQ(SQL_ERROR, ulnSetStmtAttr(mStmt, SQL_ATTR_CURSOR_TYPE, val(7)));
  EXPECT_EQ("HY024", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
  // A prepared statement keeps its cursor.
  mStmt->mIsPrepared = 1;
  EXPECT_EQ(SQL_ERROR, ulnSetStmtAttr(mStmt, SQL_ATTR_CURSOR_TYPE, val(SQL_CURSOR_STATIC)));
  EXPECT_EQ("HY011", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
  std::swap(sOther, mStmt);
}

TEST_F(StmtAttr, LimitsAndExclusiveValues) {
  constexpr acp_sint32_t kRetrieve = 11, kParamset = 22, kRowArray = 27, kRows = 12001, kBlocks = 12002,
                         kMemory = 12003, kTotal = 2023;
  // Retrieve-data 0 is warned and stays SQL_RD_ON, while 2 is refused.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnSetStmtAttr(mStmt, kRetrieve, val(0)));
  EXPECT_EQ(SQL_RD_ON, get(kRetrieve));
  EXPECT_EQ(SQL_ERROR, ulnSetStmtAttr(mStmt, kRetrieve, val(2)));
  // The largest paramset size is 65535; one more is refused and the old value stays.
  EXPECT_EQ(SQL_SUCCESS, ulnSetStmtAttr(mStmt, kParamset, val(65535)));
  EXPECT_EQ(SQL_ERROR, ulnSetStmtAttr(mStmt, kParamset, val(65536)));
  EXPECT_EQ("Invalid array size. Please decrease the array size.", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(65535u, get(kParamset));
  EXPECT_EQ(SQL_SUCCESS, ulnSetStmtAttr(mStmt, kRowArray, val(8)));
  // A row array size of 0 is taken without error but changes nothing: the size stays 8 and the
  // previous rowset size stays 1.
  EXPECT_EQ(SQL_SUCCESS, ulnSetStmtAttr(mStmt, kRowArray, val(0)));
  EXPECT_EQ(8u, get(kRowArray));
  EXPECT_EQ(1u, mStmt->mPreviousRowsetSize);
  // Prefetch rows, blocks and memory exclude one another. Setting one zeroes the others: blocks 3
  // clears rows, and memory 4096 clears blocks.
  EXPECT_EQ(SQL_SUCCESS, ulnSetStmtAttr(mStmt, kRows, val(50)));
  EXPECT_EQ(SQL_SUCCESS, ulnSetStmtAttr(mStmt, kBlocks, val(3)));
  EXPECT_EQ(0u, get(kRows));
  EXPECT_EQ(3u, get(kBlocks));
  EXPECT_EQ(SQL_SUCCESS, ulnSetStmtAttr(mStmt, kMemory, val(4096)));
  EXPECT_EQ(0u, get(kBlocks));
  // 0xFFFFFFFF is clamped to 2147483647, and setting it clears the prefetch memory.
  EXPECT_EQ(SQL_SUCCESS, ulnSetStmtAttr(mStmt, kRows, val(0xFFFFFFFFu)));
  EXPECT_EQ(2147483647u, get(kRows));
  EXPECT_EQ(0u, get(kMemory));
  mStmt->mTotalAffectedRowCount = 5000000000LL;
  acp_sint64_t sTotal = 0;
  acp_sint32_t sLength = 0;
  // The total affected row count is 64-bit and reports a length of 8.
  EXPECT_EQ(SQL_SUCCESS, ulnGetStmtAttr(mStmt, kTotal, &sTotal, 0, &sLength));
  EXPECT_EQ(5000000000LL, sTotal);
  EXPECT_EQ(8, sLength);
  EXPECT_EQ(SQL_ERROR, ulnSetStmtAttr(mStmt, 4, val(1)));
  EXPECT_EQ("HYC00", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnSetStmtAttr(mStmt, 9999, val(1)));
  EXPECT_EQ("Invalid attribute/option identifier : 9999.", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  // Attribute 10010 refuses a null with HY009 and the implicit row descriptor with HY017.
  EXPECT_EQ(SQL_ERROR, ulnSetStmtAttr(mStmt, 10010, nullptr));
  EXPECT_EQ("HY009", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnSetStmtAttr(mStmt, 10010, ulnStmtGetIrd(mStmt)));
  EXPECT_EQ("HY017", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
}

// The ODBC 2 scroll options against the connection's cursor attributes.
TEST_F(StmtAttr, ScrollOptions) {
  // Static scrolling (-3) with read-only concurrency gives a static, scrollable, insensitive
  // cursor. The rowset of 10 can be read back through attribute 9.
  EXPECT_EQ(SQL_SUCCESS, ulnSetScrollOptions(mStmt, SQL_CONCUR_READ_ONLY, -3, 10));
  EXPECT_EQ(SQL_CURSOR_STATIC, get(SQL_ATTR_CURSOR_TYPE));
  EXPECT_EQ(SQL_SCROLLABLE, get(SQL_ATTR_CURSOR_SCROLLABLE));
  EXPECT_EQ(SQL_INSENSITIVE, get(SQL_ATTR_CURSOR_SENSITIVITY));
  EXPECT_EQ(10u, get(9));
  // Dynamic (-2) is refused as ignored, lock concurrency is not supported, and -4 is out of range.
  EXPECT_EQ(SQL_ERROR, ulnSetScrollOptions(mStmt, SQL_CONCUR_READ_ONLY, -2, 10));
  EXPECT_EQ("This option is ignored.", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(SQL_ERROR, ulnSetScrollOptions(mStmt, SQL_CONCUR_LOCK, -1, 10));
  EXPECT_EQ("HYC00", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ(SQL_ERROR, ulnSetScrollOptions(mStmt, SQL_CONCUR_READ_ONLY, -4, 10));
  EXPECT_EQ("Row value out of range.", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  // A keyset size is refused by the keyset-size attribute.
  EXPECT_EQ(SQL_ERROR, ulnSetScrollOptions(mStmt, SQL_CONCUR_READ_ONLY, 100, 10));
  EXPECT_EQ("HYC00", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
}

// An environment without connections (with one, the state table refuses
// the set with HY011).
TEST(UlnEnvAttr, EnvironmentAttributes) {
  ulnEnv* mEnv = nullptr;
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&mEnv)));
  // Version 380 is refused with HY092, and the version stays at its starting value of 2.
  EXPECT_EQ(SQL_ERROR, ulnSetEnvAttr(mEnv, SQL_ATTR_ODBC_VERSION, 380));
  EXPECT_EQ("HY092", ulntest::diagOf(SQL_HANDLE_ENV, mEnv).mState);
  acp_sint32_t sVersion = 0;
  acp_sint32_t sLength = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnGetEnvAttr(mEnv, SQL_ATTR_ODBC_VERSION, &sVersion, 0, &sLength));
  EXPECT_EQ(2, sVersion);
  // Reading the version without a length pointer gives HY009.
  EXPECT_EQ(SQL_ERROR, ulnGetEnvAttr(mEnv, SQL_ATTR_ODBC_VERSION, &sVersion, 0, nullptr));
  EXPECT_EQ("HY009", ulntest::diagOf(SQL_HANDLE_ENV, mEnv).mState);
  // Attribute 10001 takes only 1: 0 gives HYC00 and 2 gives HY024.
  EXPECT_EQ(SQL_ERROR, ulnSetEnvAttr(mEnv, 10001, 0));
  EXPECT_EQ("HYC00", ulntest::diagOf(SQL_HANDLE_ENV, mEnv).mState);
  EXPECT_EQ(SQL_ERROR, ulnSetEnvAttr(mEnv, 10001, 2));
  EXPECT_EQ("HY024", ulntest::diagOf(SQL_HANDLE_ENV, mEnv).mState);
  EXPECT_EQ(SQL_SUCCESS, ulnSetEnvAttr(mEnv, 10001, 1));
  // Version 3 is accepted and read back.
  EXPECT_EQ(SQL_SUCCESS, ulnSetEnvAttr(mEnv, SQL_ATTR_ODBC_VERSION, 3));
  EXPECT_EQ(SQL_SUCCESS, ulnGetEnvAttr(mEnv, SQL_ATTR_ODBC_VERSION, &sVersion, 0, &sLength));
  EXPECT_EQ(3, sVersion);
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, mEnv));
}

}  // namespace
