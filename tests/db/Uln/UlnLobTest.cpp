// Large objects without a server: the LOB object's states, the reply
// callbacks with crafted reply bytes, the buffers' reads (hexadecimal,
// character-set conversion against iconv, files) and put pieces written
// into a write block of our own, the LOB cache, column decoding and the
// fetch conversions over values that came inline with their row.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "UlnServerUtil.h"
#include "UlnTestUtil.h"
#include "cmbEndian.h"
#include "ulnCommunication.h"
#include "ulnConv.h"
#include "ulnConvLob.h"
#include "ulnBind.h"
#include "ulnCache.h"
#include "ulnConnect.h"
#include "ulnConnectAttr.h"
#include "ulnExecute.h"
#include "ulnFetch.h"
#include "ulnGetData.h"
#include "ulnInit.h"
#include "ulnLob.h"
#include "ulnLobBuffer.h"
#include "ulnLobCache.h"
#include "ulnParamData.h"
#include "ulnPrepare.h"
#include "ulnTransaction.h"

namespace {

using ulntest::iconvOf;

using ulntest::diagCount;
using ulntest::diagOf;

std::string hexOf(const std::string& aBytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : aBytes) {
    s.push_back(kDigits[c >> 4]);
    s.push_back(kDigits[c & 15]);
  }
  return s;
}

// A LOB column value in wire form: locator, length, flag, inline bytes.
std::string lobValue(acp_uint64_t aLocator, const std::string& aBytes, bool aInline, acp_uint64_t aLength = ~0ull) {
  std::string s(17, '\0');
  cmbPutU64(reinterpret_cast<acp_uint8_t*>(&s[0]), aLocator);
  cmbPutU64(reinterpret_cast<acp_uint8_t*>(&s[8]), aLength == ~0ull ? aBytes.size() : aLength);
  s[16] = aInline ? 1 : 0;
  return aInline ? s + aBytes : s;
}

using ulntest::Reply;

class Lob : public ulntest::CharsetFamily {
 protected:
  void SetUp() override {
    CharsetFamily::SetUp();
    ASSERT_EQ(0, ulnLobCacheCreate(reinterpret_cast<ulnLobCache**>(&mStmt->mLobCache)));
    char sDir[] = "/tmp/ulnlobXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(sDir));
    mDir = sDir;
  }
  void TearDown() override {
    for (const std::string& sFile : mFiles) unlink(sFile.c_str());
    rmdir(mDir.c_str());
    CharsetFamily::TearDown();
  }
  std::string file(const std::string& aName) {
    mFiles.push_back(mDir + "/" + aName);
    return mFiles.back();
  }
  // A read of aPieces through the buffer's data-in, as the reply callback
  // hands them over.
  acp_sint32_t feed(ulnLob* aLob, const std::vector<std::string>& aPieces) {
    acp_uint32_t sTotal = 0;
    for (const std::string& p : aPieces) sTotal += static_cast<acp_uint32_t>(p.size());
    aLob->mSizeToReceive = sTotal;
    aLob->mSizeRetrieved = 0;
    mFn.mArgs = aLob;
    acp_uint32_t sOffset = 0;
    for (const std::string& p : aPieces) {
      const acp_sint32_t sRc = aLob->mBuffer->mOp->mDataIn(
          nullptr, sOffset, static_cast<acp_uint32_t>(p.size()), reinterpret_cast<const acp_uint8_t*>(p.data()), &mFn);
      if (sRc != 0) return sRc;
      sOffset += static_cast<acp_uint32_t>(p.size());
    }
    return 0;
  }
  ulnLob openLob(acp_uint32_t aMTYPE, acp_uint64_t aLocator = 7) {
    ulnLob sLob;
    EXPECT_EQ(0, ulnLobInitialize(&sLob, aMTYPE));
    EXPECT_EQ(0, sLob.mOp->mSetLocator(&mFn, nullptr, &sLob, aLocator));
    EXPECT_EQ(0, sLob.mOp->mOpen(&mFn, nullptr, &sLob));
    return sLob;
  }
  std::string mDir;
  std::vector<std::string> mFiles;
};

std::vector<std::string> piecesOf(const std::string& aText, size_t aSize) {
  std::vector<std::string> s;
  for (size_t i = 0; i < aText.size(); i += aSize) s.push_back(aText.substr(i, aSize));
  return s;
}

TEST_F(Lob, KindsAndStateTransitions) {
  ulnLob sLob;
  const struct {
    acp_uint32_t mMTYPE;
    acp_sint32_t mResult;
    acp_uint32_t mType;
  } kCases[] = {{ULN_MTYPE_BLOB, 0, ULN_LOB_TYPE_BLOB},
                {ULN_MTYPE_BLOB_LOCATOR, 0, ULN_LOB_TYPE_BLOB},
                {ULN_MTYPE_CLOB, 0, ULN_LOB_TYPE_CLOB},
                {ULN_MTYPE_CLOB_LOCATOR, 0, ULN_LOB_TYPE_CLOB},
                {ULN_MTYPE_VARCHAR, -1, 99}};
  for (const auto& c : kCases) {
    sLob.mType = 99;
    EXPECT_EQ(c.mResult, ulnLobInitialize(&sLob, c.mMTYPE)) << c.mMTYPE;
    EXPECT_EQ(c.mType, sLob.mType) << c.mMTYPE;
  }
  ASSERT_EQ(0, ulnLobInitialize(&sLob, ULN_MTYPE_CLOB));
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_LOB_ST_INITIALIZED), sLob.mOp->mGetState(&sLob));
  // Open and close need a locator.
  EXPECT_EQ(-1, sLob.mOp->mOpen(&mFn, nullptr, &sLob));
  EXPECT_EQ("Memory management error. The LOB function should not be called in this state. Possible memory "
            "corruption in ulnLobOpen.",
            diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(-1, sLob.mOp->mClose(&mFn, nullptr, &sLob));
  ASSERT_EQ(0, sLob.mOp->mSetLocator(&mFn, nullptr, &sLob, 42));
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_LOB_ST_LOCATOR), sLob.mState);
  // A second locator is refused and changes nothing.
  ulnDiagRecRemoveAll(&mStmt->mObj);
  EXPECT_EQ(-1, sLob.mOp->mSetLocator(&mFn, nullptr, &sLob, 43));
  EXPECT_EQ("HY013", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_NE(std::string::npos, diagOf(SQL_HANDLE_STMT, mStmt).mMessage.find("ulnLobSetLocator"));
  EXPECT_EQ(42u, sLob.mLocatorID);
  // Open twice changes nothing.
  EXPECT_EQ(0, sLob.mOp->mOpen(&mFn, nullptr, &sLob));
  EXPECT_EQ(0, sLob.mOp->mOpen(&mFn, nullptr, &sLob));
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_LOB_ST_OPENED), sLob.mState);
  // Appending to a LOB that is not open: the op's own text.
  ulnLob sClosed;
  ASSERT_EQ(0, ulnLobInitialize(&sClosed, ULN_MTYPE_BLOB));
  ulnLobBuffer sBuffer;
  acp_uint8_t sByte = 1;
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_BLOB, ULN_CTYPE_BINARY, &sByte, 1));
  ulnDiagRecRemoveAll(&mStmt->mObj);
  EXPECT_EQ(-1, sClosed.mOp->mAppend(&mFn, &mDbc->mPtContext, &sClosed, &sBuffer));
  EXPECT_EQ("Memory management error. An attempt was made to execute an operation on a LOB locator that was not "
            "open. Possible memory corruption in ulnLobAppend.",
            diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(nullptr, sClosed.mBuffer);  // cleared on every return
}

TEST_F(Lob, ReplyCallbacks) {
  // Length reply: through the slot's pointer.
  acp_uint32_t sSize = 0;
  mFn.mArgs = &sSize;
  Reply sSizeReply;
  sSizeReply.u64(9).u32(123456);
  cmiProtocolContext* sPt = sSizeReply.ctx();
  EXPECT_EQ(ACI_SUCCESS, ulnCallbackLobGetSizeResult(sPt, &sPt->mProtocol, nullptr, &mFn));
  EXPECT_EQ(123456u, sSize);
  EXPECT_EQ(12, sSizeReply.mBlock.mCursor);

  // A piece goes to the buffer of the LOB in the slot.
  ulnLob sLob = openLob(ULN_MTYPE_BLOB);
  acp_uint8_t sTarget[8] = {};
  ulnLobBuffer sBuffer;
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_BLOB, ULN_CTYPE_BINARY, sTarget, sizeof(sTarget)));
  sLob.mBuffer = &sBuffer;
  mFn.mArgs = &sLob;
  Reply sPiece;
  sPiece.u64(7).u32(0).u32(5).bytes("hello").u32(0xEEEEEEEE);
  sPt = sPiece.ctx();
  EXPECT_EQ(ACI_SUCCESS, ulnCallbackLobGetResult(sPt, &sPt->mProtocol, nullptr, &mFn));
  EXPECT_EQ(std::string("hello"), std::string(reinterpret_cast<char*>(sTarget), 5));
  EXPECT_EQ(21, sPiece.mBlock.mCursor);  // the piece's bytes are consumed, nothing more
  EXPECT_EQ(5u, sLob.mSizeRetrieved);

  // No LOB in the slot: HY013, and the piece is still consumed.
  mFn.mArgs = nullptr;
  Reply sStray;
  sStray.u64(7).u32(0).u32(3).bytes("abc");
  sPt = sStray.ctx();
  EXPECT_EQ(ACI_SUCCESS, ulnCallbackLobGetResult(sPt, &sPt->mProtocol, nullptr, &mFn));
  EXPECT_EQ("Memory management error CallbackLobGetResult", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(19, sStray.mBlock.mCursor);

  // A piece that claims more than its block holds is not read.
  ulnDiagRecRemoveAll(&mStmt->mObj);
  mFn.mArgs = &sLob;
  Reply sShort;
  sShort.u64(7).u32(0).u32(1000).bytes("xy");
  sPt = sShort.ctx();
  EXPECT_EQ(ACI_FAILURE, ulnCallbackLobGetResult(sPt, &sPt->mProtocol, nullptr, &mFn));
  EXPECT_EQ("HY000", diagOf(SQL_HANDLE_STMT, mStmt).mState);

  // The replies without data read nothing.
  Reply sEmpty;
  sPt = sEmpty.ctx();
  for (auto f : {ulnCallbackDBLobPutBeginResult, ulnCallbackDBLobPutEndResult, ulnCallbackLobFreeResult,
                 ulnCallbackLobFreeAllResult, ulnCallbackLobTrimResult}) {
    EXPECT_EQ(ACI_SUCCESS, f(sPt, &sPt->mProtocol, nullptr, &mFn));
  }
}

TEST_F(Lob, HexadecimalReadsAreOneTextOverPieces) {
  const std::string sBytes("\x00\x0A\xFF\x7F\x80\x01\xFE", 7);
  // Narrow: two digits a byte, the buffer's last byte kept for a terminator.
  {
    ulnLob sLob = openLob(ULN_MTYPE_BLOB);
    char sText[32] = {};
    ulnLobBuffer sBuffer;
    ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_BLOB, ULN_CTYPE_CHAR,
                                        reinterpret_cast<acp_uint8_t*>(sText), sizeof(sText)));
    EXPECT_EQ(static_cast<acp_uint32_t>(ULN_LOB_BUFFER_CHAR), sBuffer.mType);
    sLob.mBuffer = &sBuffer;
    ASSERT_EQ(0, feed(&sLob, piecesOf(sBytes, 3)));
    EXPECT_EQ(hexOf(sBytes), std::string(sText));
    EXPECT_EQ(7u, sLob.mSizeRetrieved);  // bytes of the LOB, not characters
  }
  // Wide: two UTF-16 digits a byte, continuous over pieces of 2.
  {
    ulnLob sLob = openLob(ULN_MTYPE_BLOB);
    acp_uint16_t sText[32] = {};
    ulnLobBuffer sBuffer;
    ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_BLOB, ULN_CTYPE_WCHAR,
                                        reinterpret_cast<acp_uint8_t*>(sText), sizeof(sText)));
    sLob.mBuffer = &sBuffer;
    ASSERT_EQ(0, feed(&sLob, piecesOf(sBytes, 2)));
    std::string sNarrow;
    for (int i = 0; sText[i] != 0; i++) sNarrow.push_back(static_cast<char>(sText[i]));
    EXPECT_EQ(hexOf(sBytes), sNarrow);
  }
}

// A CLOB from a UTF-8 database read into an MS949 buffer in 7-byte pieces
// (characters split between pieces) equals iconv of the whole.
TEST_F(Lob, ClobConvertsAcrossPiecesLikeIconv) {
  mDbc->mClientCharsetLangModule = &mtclMS949;
  const std::string sUtf8 = "LOB \xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 text \xED\x95\x9C\xEA\xB8\x80 end";
  const std::string sExpected = iconvOf(sUtf8, "UTF-8", "CP949");
  for (size_t sPiece : {1u, 2u, 7u, 64u}) {
    ulnLob sLob = openLob(ULN_MTYPE_CLOB);
    char sText[128] = {};
    ulnLobBuffer sBuffer;
    ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_CLOB, ULN_CTYPE_CHAR,
                                        reinterpret_cast<acp_uint8_t*>(sText), sizeof(sText)));
    ASSERT_EQ(static_cast<acp_uint32_t>(ULN_LOB_BUFFER_CHAR), sBuffer.mType);
    sLob.mBuffer = &sBuffer;
    ASSERT_EQ(0, feed(&sLob, piecesOf(sUtf8, sPiece))) << sPiece;
    EXPECT_EQ(sExpected, std::string(sText, sBuffer.mWriteOffset)) << sPiece;
    EXPECT_EQ(sUtf8.size(), sLob.mSizeRetrieved) << sPiece;
  }
  // Wide: UTF-16 in host order.
  ulnLob sLob = openLob(ULN_MTYPE_CLOB);
  char sWide[256] = {};
  ulnLobBuffer sBuffer;
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, nullptr, ULN_LOB_TYPE_CLOB, ULN_CTYPE_WCHAR,
                                      reinterpret_cast<acp_uint8_t*>(sWide), sizeof(sWide)));
  sLob.mBuffer = &sBuffer;
  ASSERT_EQ(0, feed(&sLob, piecesOf(sUtf8, 7)));
  EXPECT_EQ(iconvOf(sUtf8, "UTF-8", "UTF-16LE"), std::string(sWide, sBuffer.mWriteOffset));
}

// The buffer's room ends inside a two-byte character: the buffer is filled
// to its last byte, the rest of the character is held over, and the source
// bytes after it are not consumed.
TEST_F(Lob, ClobReadHoldsOverTheTailOfASplitCharacter) {
  mDbc->mClientCharsetLangModule = &mtclMS949;
  const std::string sUtf8 = "a\xEA\xB0\x80" "b";  // a, U+AC00 (2 bytes in MS949), b
  const std::string sMs949 = iconvOf(sUtf8, "UTF-8", "CP949");
  ulnLob sLob = openLob(ULN_MTYPE_CLOB);
  char sText[2] = {};
  ulnLobBuffer sBuffer;
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_CLOB, ULN_CTYPE_CHAR,
                                      reinterpret_cast<acp_uint8_t*>(sText), sizeof(sText)));
  sLob.mBuffer = &sBuffer;
  ASSERT_EQ(0, feed(&sLob, {sUtf8}));
  EXPECT_EQ(sMs949.substr(0, 2), std::string(sText, 2));
  ASSERT_EQ(1u, sBuffer.mHeldOverCount);
  EXPECT_EQ(sMs949[2], static_cast<char>(sBuffer.mHeldOver[0]));
  EXPECT_EQ(4u, sLob.mSizeRetrieved);  // "b" is left for the next call
  EXPECT_EQ(3u, sBuffer.mConvertedCount);
}

TEST_F(Lob, LobCacheRangesAndReplacement) {
  ulnLobCache* sCache = static_cast<ulnLobCache*>(mStmt->mLobCache);
  const std::string sData = "0123456789";
  ASSERT_EQ(0, ulnLobCacheAdd(sCache, 5, reinterpret_cast<const acp_uint8_t*>(sData.data()), 10));
  ASSERT_EQ(0, ulnLobCacheAdd(sCache, 6, nullptr, 300));
  acp_uint32_t sLength = 0;
  ASSERT_EQ(0, ulnLobCacheGetLobLength(sCache, 6, &sLength));
  EXPECT_EQ(300u, sLength);
  EXPECT_EQ(-1, ulnLobCacheGetLobLength(sCache, 8, &sLength));

  ulnLob sLob = openLob(ULN_MTYPE_BLOB, 5);
  char sOut[16] = {};
  ulnLobBuffer sBuffer;
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_BLOB, ULN_CTYPE_BINARY,
                                      reinterpret_cast<acp_uint8_t*>(sOut), sizeof(sOut)));
  sLob.mBuffer = &sBuffer;
  mFn.mArgs = &sLob;
  EXPECT_EQ(0, ulnLobCacheGetLob(sCache, 5, 3, 4, &mFn));
  EXPECT_EQ("3456", std::string(sOut));
  // Past the end, also when offset + length wraps in 32 bits: no bytes read.
  const struct {
    acp_uint32_t mOffset;
    acp_uint32_t mLength;
  } kBeyond[] = {{8, 3}, {0, 11}, {0xFFFFFFF0u, 0x20}, {4, 0xFFFFFFFFu}};
  for (const auto& c : kBeyond) {
    EXPECT_EQ(-1, ulnLobCacheGetLob(sCache, 5, c.mOffset, c.mLength, &mFn)) << c.mOffset;
    EXPECT_EQ(1u, ulnLobCacheGetErr(sCache)) << c.mOffset;
  }
  // Misses leave the flag clear: no inline data, unknown locator.
  EXPECT_EQ(-1, ulnLobCacheGetLob(sCache, 6, 0, 1, &mFn));
  EXPECT_EQ(0u, ulnLobCacheGetErr(sCache));
  EXPECT_EQ(-1, ulnLobCacheGetLob(sCache, 99, 0, 1, &mFn));
  EXPECT_EQ(0u, ulnLobCacheGetErr(sCache));
  // A locator added again replaces its entry; removal of an absent one is fine.
  ASSERT_EQ(0, ulnLobCacheAdd(sCache, 5, nullptr, 77));
  ASSERT_EQ(0, ulnLobCacheGetLobLength(sCache, 5, &sLength));
  EXPECT_EQ(77u, sLength);
  ulnLobCacheRemove(sCache, 5);
  ulnLobCacheRemove(sCache, 5);
  EXPECT_EQ(-1, ulnLobCacheGetLobLength(sCache, 5, &sLength));
  ASSERT_EQ(0, ulnLobCacheReInitialize(sCache));
  EXPECT_EQ(-1, ulnLobCacheGetLobLength(sCache, 6, &sLength));
  // Without a cache adds are ignored and lookups miss.
  EXPECT_EQ(0, ulnLobCacheAdd(nullptr, 1, nullptr, 1));
  EXPECT_EQ(-1, ulnLobCacheGetLob(nullptr, 1, 0, 1, &mFn));
  EXPECT_EQ(0u, ulnLobCacheGetErr(nullptr));
}

TEST_F(Lob, ColumnDecodingEntersTheLobCache) {
  ulnColumn sColumn;
  const std::string sNull = lobValue(0, "", false);
  ulnColumnInitialize(&sColumn, 1, ULN_MTYPE_BLOB);
  ASSERT_EQ(0, ulnDataBuildColumnFromMT(&mFn, reinterpret_cast<const acp_uint8_t*>(sNull.data()), 17, &sColumn));
  EXPECT_EQ(-1, sColumn.mDataLength);
  EXPECT_EQ(17u, sColumn.mMtLength);

  const std::string sInline = lobValue(0x0102030405060708ull, "abc", true) + "next";
  ulnColumnInitialize(&sColumn, 1, ULN_MTYPE_CLOB);
  ASSERT_EQ(0, ulnDataBuildColumnFromMT(&mFn, reinterpret_cast<const acp_uint8_t*>(sInline.data()),
                                        static_cast<acp_uint32_t>(sInline.size()), &sColumn));
  EXPECT_EQ(20u, sColumn.mMtLength);
  const ulnLob* sLob = reinterpret_cast<const ulnLob*>(sColumn.mData);
  EXPECT_EQ(0x0102030405060708ull, sLob->mLocatorID);
  EXPECT_EQ(3u, sLob->mSize);
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_LOB_ST_LOCATOR), sLob->mState);
  acp_uint32_t sLength = 0;
  ASSERT_EQ(0, ulnLobCacheGetLobLength(static_cast<ulnLobCache*>(mStmt->mLobCache), 0x0102030405060708ull, &sLength));
  EXPECT_EQ(3u, sLength);

  // Inline bytes that pass the row are a protocol fault of the row.
  const std::string sShort = lobValue(9, "abc", true).substr(0, 19);
  ulnColumnInitialize(&sColumn, 1, ULN_MTYPE_BLOB);
  EXPECT_EQ(-1, ulnDataBuildColumnFromMT(&mFn, reinterpret_cast<const acp_uint8_t*>(sShort.data()), 19, &sColumn));
  const std::string sHuge = lobValue(9, "", true, 0xFFFFFFFFull);
  EXPECT_EQ(-1, ulnDataBuildColumnFromMT(&mFn, reinterpret_cast<const acp_uint8_t*>(sHuge.data()), 17, &sColumn));

  // A NULL value carries no bytes even with its flag set: the next column
  // starts right after the 17 bytes.
  const std::string sNullFlagged = lobValue(0, "", true, 5) + "nextvalue";
  ulnColumnInitialize(&sColumn, 1, ULN_MTYPE_BLOB);
  ASSERT_EQ(0, ulnDataBuildColumnFromMT(&mFn, reinterpret_cast<const acp_uint8_t*>(sNullFlagged.data()),
                                        static_cast<acp_uint32_t>(sNullFlagged.size()), &sColumn));
  EXPECT_EQ(17u, sColumn.mMtLength);
  EXPECT_EQ(-1, sColumn.mDataLength);
  EXPECT_EQ(nullptr, reinterpret_cast<const ulnLob*>(sColumn.mData)->mData);
}

// A new result set discards the cached rows, and with them the inline bytes
// the LOB cache pointed at: the cache forgets their locators.
TEST_F(Lob, NewResultSetForgetsTheLobCache) {
  ASSERT_EQ(0, ulnCacheCreate(&mStmt->mCache));
  mStmt->mCache->mStmt = mStmt;
  ulnLobCache* sLobCache = static_cast<ulnLobCache*>(mStmt->mLobCache);
  const std::string sInline = lobValue(21, "abc", true);
  ulnColumn sColumn;
  ulnColumnInitialize(&sColumn, 1, ULN_MTYPE_BLOB);
  ASSERT_EQ(0, ulnDataBuildColumnFromMT(&mFn, reinterpret_cast<const acp_uint8_t*>(sInline.data()),
                                        static_cast<acp_uint32_t>(sInline.size()), &sColumn));
  acp_uint32_t sLength = 0;
  ASSERT_EQ(0, ulnLobCacheGetLobLength(sLobCache, 21, &sLength));
  Reply sReply;
  sReply.u32(1).bytes(std::string(2, '\0'));
  ASSERT_EQ(ACI_SUCCESS, ulnCallbackFetchBeginResult(sReply.ctx(), nullptr, nullptr, &mFn));
  EXPECT_EQ(-1, ulnLobCacheGetLobLength(sLobCache, 21, &sLength));

  // So does a move to the next result set (its requests find no server
  // here; the cache was reset before they were written).
  ASSERT_EQ(0, ulnLobCacheAdd(sLobCache, 22, reinterpret_cast<const acp_uint8_t*>(sInline.data()) + 17, 3));
  mStmt->mResultSetCount = 2;
  mStmt->mCurrentResultSetID = 0;
  (void)ulnMoreResultsCore(&mFn, &mDbc->mPtContext);
  EXPECT_EQ(1, mStmt->mCurrentResultSetID);
  EXPECT_EQ(-1, ulnLobCacheGetLobLength(sLobCache, 22, &sLength));
}

// The fetch conversions over values whose bytes came with the row: no
// request is needed (the connection is not even connected).
class InlineConv : public Lob {
 protected:
  ulnColumn* column(acp_uint32_t aMTYPE, acp_uint64_t aLocator, const std::string& aBytes) {
    mWire = lobValue(aLocator, aBytes, true);
    ulnColumnInitialize(&mColumn, 1, aMTYPE);
    EXPECT_EQ(0, ulnDataBuildColumnFromMT(&mFn, reinterpret_cast<const acp_uint8_t*>(mWire.data()),
                                          static_cast<acp_uint32_t>(mWire.size()), &mColumn));
    return &mColumn;
  }
  // One call of ulnConvert; the text written and the length reported.
  std::string convert(acp_uint32_t aCTYPE, acp_sint32_t aSize, acp_sint32_t* aLength, acp_uint32_t* aStatus,
                      acp_uint32_t* aOption = nullptr) {
    std::vector<acp_uint8_t> sTarget(aSize > 0 ? aSize : 1, 0xAA);
    ulnConvBuffer sBuffer{aCTYPE, sTarget.data(), aSize, aOption, 0};
    ulnIndLenPair sIndLen{aLength, aLength};
    ulnDiagRecRemoveAll(&mStmt->mObj);
    EXPECT_EQ(0, ulnConvert(&mFn, &sBuffer, &mColumn, 1, &sIndLen));
    *aStatus = sBuffer.mStatus;
    return std::string(reinterpret_cast<char*>(sTarget.data()), aSize > 0 ? aSize : 0);
  }
  std::string mWire;
  ulnColumn mColumn;
};

TEST_F(InlineConv, BlobAsHexTextAndBinaryInPieces) {
  const std::string sBytes("\x01\x23\x45\x67\x89\xAB\xCD", 7);
  column(ULN_MTYPE_BLOB, 11, sBytes);
  acp_sint32_t sLength = 0;
  acp_uint32_t sStatus = 0;
  // Hexadecimal: 5-byte buffer holds two bytes and a terminator.
  std::string sAll;
  for (int i = 0; i < 4; i++) {
    const std::string s = convert(ULN_CTYPE_CHAR, 5, &sLength, &sStatus);
    sAll += s.substr(0, std::strlen(s.c_str()));
    EXPECT_EQ(i < 3 ? 1u : 0u, sStatus) << i;
    EXPECT_EQ(14 - 4 * i, sLength) << i;
  }
  EXPECT_EQ(hexOf(sBytes), sAll);
  // Binary: 3 bytes a call, 01004 while more remains.
  sAll.clear();
  const acp_sint32_t kTotals[] = {7, 4, 1};
  for (acp_sint32_t sTotal : kTotals) {
    const std::string s = convert(ULN_CTYPE_BINARY, 3, &sLength, &sStatus);
    EXPECT_EQ(sTotal, sLength);
    sAll += s.substr(0, sTotal < 3 ? sTotal : 3);
  }
  EXPECT_EQ(sBytes, sAll);
  // The locator target.
  acp_uint64_t sLocator = 0;
  const std::string s = convert(ULN_CTYPE_BLOB_LOCATOR, 8, &sLength, &sStatus);
  std::memcpy(&sLocator, s.data(), 8);
  EXPECT_EQ(11u, sLocator);
  EXPECT_EQ(8, sLength);
  // SQLGetData may give no buffer: only the length is told.
  ulnConvBuffer sNoBuffer{ULN_CTYPE_BLOB_LOCATOR, nullptr, 0, nullptr, 0};
  sLength = 0;
  ulnIndLenPair sIndLen{&sLength, &sLength};
  ASSERT_EQ(0, ulnConvert(&mFn, &sNoBuffer, &mColumn, 1, &sIndLen));
  EXPECT_EQ(0u, sNoBuffer.mStatus);
  EXPECT_EQ(8, sLength);
}

TEST_F(InlineConv, ClobPiecesReportNoTotalUntilTheLast) {
  mDbc->mClientCharsetLangModule = &mtclMS949;
  // Ten two-byte characters (three bytes each in the UTF-8 database).
  std::string sUtf8;
  for (int i = 0; i < 10; i++) sUtf8 += "\xEA\xB0\x80";
  const std::string sMs949 = iconvOf(sUtf8, "UTF-8", "CP949");
  column(ULN_MTYPE_CLOB, 12, sUtf8);
  std::string sAll;
  acp_sint32_t sLength = 0;
  acp_uint32_t sStatus = 0;
  for (int i = 0; i < 20 && sAll.size() < sMs949.size(); i++) {
    const std::string s = convert(ULN_CTYPE_CHAR, 4, &sLength, &sStatus);
    const bool sLast = sAll.size() + 3 >= sMs949.size();
    sAll += s.substr(0, sLast ? sMs949.size() - sAll.size() : 3);
    EXPECT_EQ(sLast ? 2 : SQL_NO_TOTAL, sLength) << i;
    EXPECT_EQ(sLast ? 0u : 1u, sStatus) << i;
  }
  EXPECT_EQ(sMs949, sAll);  // no character split or lost across pieces
}

TEST_F(InlineConv, WideTargets) {
  // CLOB into UTF-16: 8-byte buffer, room for 3 units and a terminator.
  const std::string sUtf8 = "ab\xEA\xB0\x80" "cd\xED\x95\x9C" "e";
  const std::string sWide = iconvOf(sUtf8, "UTF-8", "UTF-16LE");
  column(ULN_MTYPE_CLOB, 14, sUtf8);
  std::string sAll;
  acp_sint32_t sLength = 0;
  acp_uint32_t sStatus = 0;
  for (int i = 0; i < 10 && sAll.size() < sWide.size(); i++) {
    const std::string s = convert(ULN_CTYPE_WCHAR, 8, &sLength, &sStatus);
    const size_t sTake = std::min<size_t>(6, sWide.size() - sAll.size());
    sAll += s.substr(0, sTake);
    const bool sLast = sAll.size() == sWide.size();
    EXPECT_EQ(sLast ? static_cast<acp_sint32_t>(sTake) : SQL_NO_TOTAL, sLength) << i;
    EXPECT_EQ(0, s[sTake] | s[sTake + 1]) << i;  // a 16-bit terminator
  }
  EXPECT_EQ(sWide, sAll);
  // BLOB into UTF-16: two digits a byte, (size / 2 - 1) / 2 bytes a call.
  column(ULN_MTYPE_BLOB, 15, std::string("\xAB\x01\x7F", 3));
  std::string sText;
  for (int i = 0; i < 2; i++) {
    const std::string s = convert(ULN_CTYPE_WCHAR, 10, &sLength, &sStatus);
    EXPECT_EQ(i == 0 ? 12 : 4, sLength) << i;
    for (size_t u = 0; u + 1 < s.size() && s[u] != 0; u += 2) sText.push_back(s[u]);
  }
  EXPECT_EQ("AB017F", sText);
}

TEST_F(InlineConv, FileTargetCreatesThenRefusesAnExistingFile) {
  const std::string sBytes(100, 'z');
  column(ULN_MTYPE_BLOB, 13, sBytes);
  const std::string sName = file("out.bin");
  acp_uint32_t sOption = ULN_FILE_CREATE;
  std::vector<acp_uint8_t> sNameBuffer(sName.begin(), sName.end());
  sNameBuffer.push_back(0);
  acp_sint32_t sLength = 0;
  ulnConvBuffer sBuffer{ULN_CTYPE_FILE, sNameBuffer.data(), static_cast<acp_sint32_t>(sNameBuffer.size()), &sOption, 0};
  ulnIndLenPair sIndLen{&sLength, &sLength};
  const mode_t sMask = umask(027);
  ASSERT_EQ(0, ulnConvert(&mFn, &sBuffer, &mColumn, 1, &sIndLen));
  EXPECT_EQ(027u, umask(sMask));  // the process's mask is left as it was
  EXPECT_EQ(0u, sBuffer.mStatus);
  EXPECT_EQ(100, sLength);
  struct stat sStat;
  ASSERT_EQ(0, stat(sName.c_str(), &sStat));
  EXPECT_EQ(100, sStat.st_size);
  EXPECT_EQ(0600u, sStat.st_mode & 0777);
  // The same again: the file exists.
  column(ULN_MTYPE_BLOB, 13, sBytes);
  sBuffer.mStatus = 0;
  ASSERT_EQ(0, ulnConvert(&mFn, &sBuffer, &mColumn, 1, &sIndLen));
  EXPECT_EQ(ULN_CONV_STATUS_FAILED, sBuffer.mStatus);
  EXPECT_EQ("The file " + sName + " already exists.", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
}

TEST_F(Lob, FileOptionsAndTheirTexts) {
  const std::string sMissing = file("missing");
  const std::string sBig = file("big");
  const int sFd = open(sBig.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(sFd, 0);
  ASSERT_EQ(0, ftruncate(sFd, 0x80000000LL));  // sparse: 2 GB exactly
  close(sFd);
  const struct {
    std::string mName;
    acp_uint32_t mOption;
    std::string mMessage;
  } kCases[] = {{sMissing, ULN_FILE_READ, "Failed to open file : " + sMissing + "."},
                {sMissing, ULN_FILE_APPEND, "Failed to open file : " + sMissing + "."},
                {sMissing, 7, "Unknown file option 7."},
                {sBig, ULN_FILE_READ,
                 "General error. The size of the provided file " + sBig +
                     " is too big. The maximum file size is about 2GB."}};
  for (const auto& c : kCases) {
    ulnLobBuffer sBuffer;
    ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_BLOB, ULN_CTYPE_FILE,
                                        reinterpret_cast<acp_uint8_t*>(const_cast<char*>(c.mName.c_str())),
                                        c.mOption));
    ulnDiagRecRemoveAll(&mStmt->mObj);
    EXPECT_EQ(-1, sBuffer.mOp->mPrepare(&mFn, &sBuffer)) << c.mMessage;
    EXPECT_EQ(c.mMessage, diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
    EXPECT_EQ(-1, sBuffer.mFileHandle);
  }
  // Overwrite truncates; reading it back gives its size.
  const std::string sName = file("w");
  ulnLobBuffer sBuffer;
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_BLOB, ULN_CTYPE_FILE,
                                      reinterpret_cast<acp_uint8_t*>(const_cast<char*>(sName.c_str())),
                                      ULN_FILE_OVERWRITE));
  ASSERT_EQ(0, sBuffer.mOp->mPrepare(&mFn, &sBuffer));
  ulnLob sLob = openLob(ULN_MTYPE_BLOB);
  sLob.mBuffer = &sBuffer;
  ASSERT_EQ(0, feed(&sLob, {"abc", "defg"}));
  ASSERT_EQ(0, sBuffer.mOp->mFinalize(&mFn, &sBuffer));
  EXPECT_EQ(-1, sBuffer.mOp->mFinalize(&mFn, &sBuffer));  // already closed
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_BLOB, ULN_CTYPE_FILE,
                                      reinterpret_cast<acp_uint8_t*>(const_cast<char*>(sName.c_str())), ULN_FILE_READ));
  ASSERT_EQ(0, sBuffer.mOp->mPrepare(&mFn, &sBuffer));
  EXPECT_EQ(7u, sBuffer.mOp->mGetSize(&sBuffer));
  EXPECT_EQ(0, sBuffer.mOp->mFinalize(&mFn, &sBuffer));
}

// Put pieces written into a write block of our own: whole pieces with
// their 13-byte headers, converted from the client set to the database set.
class Pieces : public Lob {
 protected:
  void SetUp() override {
    Lob::SetUp();
    mBlockData.assign(CMB_BLOCK_DEFAULT_SIZE, 0);
    mBlock.mBlockSize = static_cast<acp_uint16_t>(CMB_BLOCK_DEFAULT_SIZE);
    mBlock.mData = mBlockData.data();
    mDbc->mPtContext.mCmiPtContext.mWriteBlock = &mBlock;
    mDbc->mIsConnected = 1;
  }
  void TearDown() override {
    mDbc->mIsConnected = 0;
    mDbc->mPtContext.mCmiPtContext.mWriteBlock = nullptr;
    Lob::TearDown();
  }
  // The pieces in the block: their bytes, joined.
  std::string pieces(acp_uint64_t aLocator, acp_uint32_t* aCount) {
    std::string s;
    *aCount = 0;
    for (acp_uint32_t at = 0; at < mBlock.mCursor;) {
      EXPECT_EQ(CMP_OP_DB_LobPut, mBlockData[at]);
      EXPECT_EQ(aLocator, cmbGetU64(&mBlockData[at + 1]));
      const acp_uint32_t n = cmbGetU32(&mBlockData[at + 9]);
      s.append(reinterpret_cast<char*>(&mBlockData[at + 13]), n);
      at += 13 + n;
      (*aCount)++;
    }
    return s;
  }
  std::vector<acp_uint8_t> mBlockData;
  cmbBlock mBlock{};
};

TEST_F(Pieces, ConvertedAndBinaryPutPieces) {
  mDbc->mCharsetLangModule = &mtclMS949;
  const std::string sUtf8 = "x\xEA\xB0\x80y\xED\x95\x9C";
  ulnLob sLob = openLob(ULN_MTYPE_CLOB, 77);
  ulnLobBuffer sBuffer;
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_CLOB, ULN_CTYPE_CHAR,
                                      reinterpret_cast<acp_uint8_t*>(const_cast<char*>(sUtf8.data())),
                                      static_cast<acp_uint32_t>(sUtf8.size())));
  sLob.mBuffer = &sBuffer;
  ASSERT_EQ(0, sBuffer.mOp->mDataOut(&mFn, &mDbc->mPtContext, &sLob));
  acp_uint32_t sCount = 0;
  EXPECT_EQ(iconvOf(sUtf8, "UTF-8", "CP949"), pieces(77, &sCount));
  EXPECT_EQ(1u, sCount);
  EXPECT_EQ(6u, sLob.mSize);
  // Wide input: each unit alone; an odd trailing byte is dropped.
  mBlock.mCursor = 0;
  const std::string sWide = iconvOf("a\xEA\xB0\x80", "UTF-8", "UTF-16LE") + "Z";
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_CLOB, ULN_CTYPE_WCHAR,
                                      reinterpret_cast<acp_uint8_t*>(const_cast<char*>(sWide.data())),
                                      static_cast<acp_uint32_t>(sWide.size())));
  ASSERT_EQ(0, sBuffer.mOp->mDataOut(&mFn, &mDbc->mPtContext, &sLob));
  EXPECT_EQ(iconvOf("a\xEA\xB0\x80", "UTF-8", "CP949"), pieces(77, &sCount));
  // Same client and database sets: the CLOB goes as raw bytes, one piece.
  mBlock.mCursor = 0;
  mDbc->mClientCharsetLangModule = &mtclMS949;
  const std::string sRaw(20000, 'q');
  ASSERT_EQ(0, ulnLobBufferInitialize(&sBuffer, mDbc, ULN_LOB_TYPE_CLOB, ULN_CTYPE_CHAR,
                                      reinterpret_cast<acp_uint8_t*>(const_cast<char*>(sRaw.data())),
                                      static_cast<acp_uint32_t>(sRaw.size())));
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_LOB_BUFFER_BINARY), sBuffer.mType);
  sLob.mSize = 0;
  ASSERT_EQ(0, sBuffer.mOp->mDataOut(&mFn, &mDbc->mPtContext, &sLob));
  EXPECT_EQ(sRaw, pieces(77, &sCount));
  EXPECT_EQ(1u, sCount);
  EXPECT_EQ(20000u, sLob.mSize);
  EXPECT_EQ(20013, mBlock.mCursor);
}

// ---------------------------------------------------------------------------
// End to end against tools/dbsrv with its SQL and LOB stages.

constexpr acp_sint16_t kCSlong = -16;
constexpr acp_sint16_t kSqlInteger = 4;
constexpr acp_sint16_t kSqlBlob = 30;
constexpr acp_sint16_t kSqlClob = 40;
constexpr acp_sint16_t kCBlobLocator = 31;
constexpr acp_sint16_t kCClobLocator = 41;
constexpr acp_sint16_t kCFile = 15;

std::string bytesOf(size_t aSize, unsigned aSeed) {
  std::string s(aSize, '\0');
  for (size_t i = 0; i < aSize; i++) s[i] = static_cast<char>((i * 131 + aSeed * 7 + (i >> 8)) & 0xFF);
  return s;
}

class LobServer : public ulntest::Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    char sDir[64];
    snprintf(sDir, sizeof(sDir), "/tmp/uln_lob_%d_XXXXXX", getpid());
    ASSERT_NE(nullptr, mkdtemp(sDir));
    mDir = sDir;
    mInit = mDir + "/init.sql";
    mDb = mDir + "/lob.db";
    mLog = mDir + "/stmt.log";
    FILE* f = fopen(mInit.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("CREATE TABLE L (K INTEGER PRIMARY KEY, B BLOB, C CLOB);\n", f);
    fclose(f);
    ASSERT_TRUE(mServer.start({"sql=" + mDb, "stmtlog=" + mLog, "charset=UTF8"}, {"--init", mInit}));
  }
  void TearDown() override {
    if (mDbc != nullptr && mDbc->mIsConnected != 0) (void)ulnDisconnect(mDbc);
    if (mSqlite != nullptr) sqlite3_close(mSqlite);
    Family::TearDown();
    mServer.stop();
    for (const std::string& sFile : mFiles) unlink(sFile.c_str());
    for (const char* sSuffix : {"", "-wal", "-shm"}) unlink((mDb + sSuffix).c_str());
    unlink(mInit.c_str());
    unlink(mLog.c_str());
    rmdir(mDir.c_str());
  }
  void connect(const std::string& aMore = "") {
    const std::string s = "DSN=127.0.0.1;PORT_NO=" + mServer.portText() +
                          ";UID=SYS;PWD=MANAGER;TIMEOUT=5;AUTOCOMMIT=OFF" + aMore;
    ASSERT_TRUE(SQL_SUCCEEDED(ulnDriverConnect(mDbc, s.c_str(), SQL_NTS, nullptr, 0, nullptr)));
    mStmt = newStmt();
  }
  void commit() { ASSERT_EQ(SQL_SUCCESS, ulnEndTran(SQL_HANDLE_DBC, mDbc, SQL_COMMIT)); }
  std::string file(const std::string& aName, const std::string* aContent = nullptr) {
    mFiles.push_back(mDir + "/" + aName);
    if (aContent != nullptr) {
      FILE* f = fopen(mFiles.back().c_str(), "wb");
      EXPECT_NE(nullptr, f);
      EXPECT_EQ(aContent->size(), fwrite(aContent->data(), 1, aContent->size(), f));
      fclose(f);
    }
    return mFiles.back();
  }
  static std::string slurp(const std::string& aPath) {
    std::ifstream sIn(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(sIn), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> lobLog() const {
    std::vector<std::string> sOut;
    std::ifstream sIn(mLog);
    std::string sLine;
    while (std::getline(sIn, sLine)) {
      if (sLine.find(" lob ") != std::string::npos) sOut.push_back(sLine);
    }
    return sOut;
  }
  size_t logCount(const std::string& aWhat) const {
    const std::vector<std::string> sLines = lobLog();
    return static_cast<size_t>(std::count_if(sLines.begin(), sLines.end(), [&](const std::string& l) {
      return l.find(aWhat) != std::string::npos;
    }));
  }
  // The stored bytes of a column, straight from the database file.
  std::string stored(const std::string& aColumn, acp_sint32_t aKey) {
    if (mSqlite == nullptr) {
      EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(mDb.c_str(), &mSqlite, SQLITE_OPEN_READONLY, nullptr));
    }
    sqlite3_stmt* s = nullptr;
    const std::string q = "SELECT " + aColumn + " FROM L WHERE K = " + std::to_string(aKey);
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(mSqlite, q.c_str(), -1, &s, nullptr));
    std::string sOut = "<none>";
    if (sqlite3_step(s) == SQLITE_ROW) {
      const void* b = sqlite3_column_blob(s, 0);
      sOut.assign(b != nullptr ? static_cast<const char*>(b) : "", sqlite3_column_bytes(s, 0));
    }
    sqlite3_finalize(s);
    return sOut;
  }
  // Inserts aValue for key aKey through a memory buffer of aCType.
  void insertMemory(acp_sint32_t aKey, const std::string& aValue, acp_sint16_t aSqlType = kSqlBlob,
                    acp_sint16_t aCType = SQL_C_BINARY) {
    const char* sText = aSqlType == kSqlBlob ? "INSERT INTO L (K, B) VALUES (?, ?)" : "INSERT INTO L (K, C) VALUES (?, ?)";
    ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, sText, SQL_NTS, nullptr));
    acp_sint32_t sKey = aKey;
    acp_sint32_t sLength = static_cast<acp_sint32_t>(aValue.size());
    ASSERT_EQ(SQL_SUCCESS,
              ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, kSqlInteger, 0, 0, &sKey, 4, nullptr));
    ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, aCType, aSqlType, 0, 0,
                                            const_cast<char*>(aValue.data()), sLength, &sLength));
    const SQLRETURN sRc = ulnExecute(mStmt);
    ASSERT_EQ(SQL_SUCCESS, sRc) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_RESET_PARAMS));
  }
  // The BLOB of key aKey fetched into a bound binary buffer.
  std::string fetchBlob(acp_sint32_t aKey, acp_sint32_t* aIndicator) {
    const std::string sText = "SELECT B FROM L WHERE K = " + std::to_string(aKey);
    std::vector<char> sBuffer(200000);
    EXPECT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, SQL_C_BINARY, sBuffer.data(), static_cast<acp_sint32_t>(sBuffer.size()),
                                      aIndicator));
    EXPECT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, sText.c_str(), SQL_NTS));
    const SQLRETURN sRc = ulnFetch(mStmt);
    EXPECT_EQ(SQL_SUCCESS, sRc) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    EXPECT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
    EXPECT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_UNBIND));
    return *aIndicator > 0 ? std::string(sBuffer.data(), *aIndicator) : std::string();
  }

  ulntest::SessionServer mServer;
  std::string mDir, mInit, mDb, mLog;
  std::vector<std::string> mFiles;
  sqlite3* mSqlite = nullptr;
  ulnStmt* mStmt = nullptr;
};

const size_t kSizes[] = {0, 1, 32000, 32001, 100000};

TEST_F(LobServer, BlobRoundTripsThroughMemory) {
  connect();
  for (size_t i = 0; i < sizeof(kSizes) / sizeof(kSizes[0]); i++) {
    insertMemory(static_cast<acp_sint32_t>(i), bytesOf(kSizes[i], static_cast<unsigned>(i)));
  }
  commit();
  for (size_t i = 0; i < sizeof(kSizes) / sizeof(kSizes[0]); i++) {
    const std::string sExpected = bytesOf(kSizes[i], static_cast<unsigned>(i));
    EXPECT_EQ(sExpected, stored("B", static_cast<acp_sint32_t>(i))) << kSizes[i];
    acp_sint32_t sIndicator = 0;
    const std::string sRead = fetchBlob(static_cast<acp_sint32_t>(i), &sIndicator);
    // An empty value is NULL in this database.
    EXPECT_EQ(kSizes[i] == 0 ? SQL_NULL_DATA : static_cast<acp_sint32_t>(kSizes[i]), sIndicator);
    EXPECT_TRUE(sExpected == sRead) << kSizes[i];
  }
}

// A LOB parameter of an UPDATE replaces the whole stored value, a longer
// old one included.
TEST_F(LobServer, UpdateReplacesTheWholeValue) {
  connect();
  insertMemory(1, bytesOf(50000, 8));
  commit();
  const std::string sNew = "short";
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "UPDATE L SET B = ? WHERE K = 1", SQL_NTS, nullptr));
  acp_sint32_t sLength = static_cast<acp_sint32_t>(sNew.size());
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, SQL_C_BINARY, kSqlBlob, 0, 0,
                                          const_cast<char*>(sNew.data()), sLength, &sLength));
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt)) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  commit();
  EXPECT_EQ(sNew, stored("B", 1));
}

TEST_F(LobServer, BlobRoundTripsThroughFiles) {
  connect();
  const mode_t sMask = umask(022);
  std::vector<std::string> sNames(sizeof(kSizes) / sizeof(kSizes[0]));
  for (size_t i = 0; i < sNames.size(); i++) {
    const std::string sContent = bytesOf(kSizes[i], static_cast<unsigned>(i + 10));
    sNames[i] = file("in" + std::to_string(i), &sContent);
  }
  // All rows in one parameter set: row r's file is element r of the names.
  constexpr acp_sint32_t kNameMax = 128;
  std::vector<char> sNameArray(sNames.size() * kNameMax, '\0');
  std::vector<acp_uint32_t> sOptions(sNames.size(), ULN_FILE_READ);
  std::vector<acp_sint32_t> sNameLengths(sNames.size(), SQL_NTS), sIndicators(sNames.size(), 0);
  std::vector<acp_sint32_t> sKeys(sNames.size());
  for (size_t i = 0; i < sNames.size(); i++) {
    std::memcpy(&sNameArray[i * kNameMax], sNames[i].c_str(), sNames[i].size() + 1);
    sKeys[i] = static_cast<acp_sint32_t>(i);
  }
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO L (K, B) VALUES (?, ?)", SQL_NTS, nullptr));
  ASSERT_EQ(SQL_SUCCESS,
            ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, kSqlInteger, 0, 0, sKeys.data(), 4, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindFileToParam(mStmt, 2, kSqlBlob, sNameArray.data(), sNameLengths.data(),
                                            sOptions.data(), kNameMax, sIndicators.data()));
  ulnStmtGetApd(mStmt)->mArraySize = static_cast<acp_uint32_t>(sNames.size());
  ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt)) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  commit();
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_RESET_PARAMS));
  ulnStmtGetApd(mStmt)->mArraySize = 1;
  // Back out into files (option 2: created or truncated).
  for (size_t i = 0; i < sNames.size(); i++) {
    const std::string sOut = file("out" + std::to_string(i));
    char sName[kNameMax] = {};
    std::memcpy(sName, sOut.c_str(), sOut.size() + 1);
    acp_uint32_t sOption = ULN_FILE_OVERWRITE;
    acp_sint32_t sNameLength = SQL_NTS, sIndicator = 0;
    ASSERT_EQ(SQL_SUCCESS, ulnBindFileToCol(mStmt, 1, sName, &sNameLength, &sOption, kNameMax, &sIndicator));
    const std::string sText = "SELECT B FROM L WHERE K = " + std::to_string(i);
    ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, sText.c_str(), SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt)) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
    ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_UNBIND));
    const std::string sExpected = bytesOf(kSizes[i], static_cast<unsigned>(i + 10));
    EXPECT_EQ(kSizes[i] == 0 ? SQL_NULL_DATA : static_cast<acp_sint32_t>(kSizes[i]), sIndicator);
    if (kSizes[i] > 0) {
      EXPECT_TRUE(sExpected == slurp(sOut)) << kSizes[i];
      struct stat sStat;
      ASSERT_EQ(0, stat(sOut.c_str(), &sStat));
      EXPECT_EQ(0600u, sStat.st_mode & 0777);
    }
  }
  EXPECT_EQ(022u, umask(sMask));  // file binding left the process's mask alone

  // A file parameter must be read: option 1 is refused with its number.
  sOptions[0] = ULN_FILE_CREATE;
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO L (K, B) VALUES (?, ?)", SQL_NTS, nullptr));
  acp_sint32_t sKey = 50;
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, kSqlInteger, 0, 0, &sKey, 4,
                                          nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindFileToParam(mStmt, 2, kSqlBlob, sNameArray.data(), sNameLengths.data(),
                                            sOptions.data(), kNameMax, sIndicators.data()));
  EXPECT_EQ(SQL_ERROR, ulnExecute(mStmt));
  EXPECT_EQ("Invalid fileoption 1.", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
}

TEST_F(LobServer, BlobRoundTripsThroughPutDataPieces) {
  connect();
  for (size_t i = 0; i < sizeof(kSizes) / sizeof(kSizes[0]); i++) {
    const std::string sValue = bytesOf(kSizes[i], static_cast<unsigned>(i + 20));
    ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO L (K, B) VALUES (?, ?)", SQL_NTS, nullptr));
    acp_sint32_t sKey = static_cast<acp_sint32_t>(i);
    acp_sint32_t sAtExec = SQL_DATA_AT_EXEC;
    char sMarker = 'm';
    ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, kSqlInteger, 0, 0, &sKey, 4,
                                            nullptr));
    ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, SQL_C_BINARY, kSqlBlob, 0, 0,
                                            &sMarker, 0, &sAtExec));
    ASSERT_EQ(SQL_NEED_DATA, ulnExecute(mStmt)) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    void* sToken = nullptr;
    ASSERT_EQ(SQL_NEED_DATA, ulnParamData(mStmt, &sToken));
    EXPECT_EQ(&sMarker, sToken);
    if (sValue.empty()) {
      ASSERT_EQ(SQL_SUCCESS, ulnPutData(mStmt, &sMarker, 0));
    }
    for (size_t at = 0; at < sValue.size(); at += 7000) {
      const size_t n = std::min<size_t>(7000, sValue.size() - at);
      ASSERT_EQ(SQL_SUCCESS, ulnPutData(mStmt, const_cast<char*>(sValue.data() + at), static_cast<acp_sint32_t>(n)))
          << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    }
    ASSERT_EQ(SQL_SUCCESS, ulnParamData(mStmt, &sToken)) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_RESET_PARAMS));
  }
  commit();
  for (size_t i = 0; i < sizeof(kSizes) / sizeof(kSizes[0]); i++) {
    EXPECT_TRUE(bytesOf(kSizes[i], static_cast<unsigned>(i + 20)) == stored("B", static_cast<acp_sint32_t>(i)))
        << kSizes[i];
  }
}

// How much of a bound memory value the large-object phase sends: the
// row's length (clipped to the buffer), SQL_NTS up to the terminator (a
// 16-bit one for wide text, never past the buffer), SQL_NULL_DATA nothing,
// and without a length pointer the text length while attribute 20011 is on,
// else the whole buffer.
TEST_F(LobServer, MemoryValueLengths) {
  connect();
  const std::string sNarrow("hello\0tail", 10);
  const std::string sWide = iconvOf("wide", "UTF-8", "UTF-16LE") + std::string("\0\0zz", 4);
  const std::string sUnterminated = "abcdefgh";
  const struct {
    acp_sint16_t mSqlType;
    acp_sint16_t mCType;
    const std::string* mData;
    acp_sint32_t mBufferLength;
    bool mWithLength;
    acp_sint32_t mLength;
    acp_uint32_t mNtsAttr;
    std::string mStored;
  } kCases[] = {
      {kSqlBlob, SQL_C_BINARY, &sNarrow, 10, true, 7, 1, sNarrow.substr(0, 7)},
      {kSqlBlob, SQL_C_BINARY, &sNarrow, 4, true, 100, 1, sNarrow.substr(0, 4)},
      {kSqlClob, SQL_C_CHAR, &sNarrow, 10, true, SQL_NTS, 1, "hello"},
      {kSqlClob, SQL_C_CHAR, &sUnterminated, 5, true, SQL_NTS, 1, "abcde"},
      {kSqlClob, -8, &sWide, 12, true, SQL_NTS, 1, "wide"},
      {kSqlBlob, SQL_C_BINARY, &sNarrow, 10, true, SQL_NULL_DATA, 1, ""},
      {kSqlClob, SQL_C_CHAR, &sNarrow, 10, false, 0, 1, "hello"},
      {kSqlBlob, SQL_C_BINARY, &sNarrow, 10, false, 0, 0, sNarrow},
  };
  acp_sint32_t sKey = 0;
  for (const auto& c : kCases) {
    sKey++;
    mStmt->mAttrNtsForNoLength = c.mNtsAttr;
    const char* sText =
        c.mSqlType == kSqlBlob ? "INSERT INTO L (K, B) VALUES (?, ?)" : "INSERT INTO L (K, C) VALUES (?, ?)";
    ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, sText, SQL_NTS, nullptr));
    acp_sint32_t sLength = c.mLength;
    ASSERT_EQ(SQL_SUCCESS,
              ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, kSqlInteger, 0, 0, &sKey, 4, nullptr));
    ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, c.mCType, c.mSqlType, 0, 0,
                                            const_cast<char*>(c.mData->data()), c.mBufferLength,
                                            c.mWithLength ? &sLength : nullptr));
    ASSERT_EQ(SQL_SUCCESS, ulnExecute(mStmt)) << sKey << ": " << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_RESET_PARAMS));
  }
  commit();
  sKey = 0;
  for (const auto& c : kCases) {
    sKey++;
    EXPECT_EQ(c.mStored, stored(c.mSqlType == kSqlBlob ? "B" : "C", sKey)) << sKey;
  }
}

// A parameter set of two rows whose BLOBs are both data at execution: each
// row's value goes to its own locator, the second asked for after the first
// is complete.
TEST_F(LobServer, DataAtExecutionLobsOfTwoRows) {
  connect();
  const std::string sValues[2] = {bytesOf(40000, 31), "second"};
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO L (K, B) VALUES (?, ?)", SQL_NTS, nullptr));
  acp_sint32_t sKeys[2] = {1, 2};
  acp_sint32_t sAtExec[2] = {SQL_DATA_AT_EXEC, SQL_DATA_AT_EXEC};
  char sMarkers[2] = {'a', 'b'};
  ASSERT_EQ(SQL_SUCCESS,
            ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, kSqlInteger, 0, 0, sKeys, 4, nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, SQL_C_BINARY, kSqlBlob, 0, 0, sMarkers,
                                          1, sAtExec));
  ulnStmtGetApd(mStmt)->mArraySize = 2;
  ASSERT_EQ(SQL_NEED_DATA, ulnExecute(mStmt)) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  void* sToken = nullptr;
  for (int r = 0; r < 2; r++) {
    ASSERT_EQ(SQL_NEED_DATA, ulnParamData(mStmt, &sToken)) << r << ": " << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    EXPECT_EQ(static_cast<void*>(sMarkers), sToken) << r;
    for (size_t at = 0; at < sValues[r].size(); at += 15000) {
      const size_t n = std::min<size_t>(15000, sValues[r].size() - at);
      ASSERT_EQ(SQL_SUCCESS,
                ulnPutData(mStmt, const_cast<char*>(sValues[r].data() + at), static_cast<acp_sint32_t>(n)))
          << r << ": " << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    }
  }
  ASSERT_EQ(SQL_SUCCESS, ulnParamData(mStmt, &sToken)) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  ulnStmtGetApd(mStmt)->mArraySize = 1;
  commit();
  EXPECT_TRUE(sValues[0] == stored("B", 1));
  EXPECT_EQ(sValues[1], stored("B", 2));
}

// A CLOB of a UTF-8 database read into an MS949 buffer in 7-byte pieces
// equals iconv of the whole; a BLOB fetched as characters is hexadecimal.
TEST_F(LobServer, ClobPiecesInAnotherCharacterSetAndBlobAsHex) {
  connect(";NLS_USE=MS949");
  std::string sUtf8;
  for (int i = 0; i < 4000; i++) sUtf8 += (i % 5 == 0) ? std::string("x") : std::string("\xED\x95\x9C");
  insertMemory(1, iconvOf(sUtf8, "UTF-8", "CP949"), kSqlClob, SQL_C_CHAR);
  insertMemory(2, std::string("\x00\x9F\xA0\xFF", 4));
  commit();
  EXPECT_EQ(sUtf8, stored("C", 1));  // stored in the database set
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT C FROM L WHERE K = 1", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  std::string sAll;
  char sPiece[7];
  acp_sint32_t sLength = 0;
  SQLRETURN sRc;
  while ((sRc = ulnGetData(mStmt, 1, SQL_C_CHAR, sPiece, sizeof(sPiece), &sLength)) != SQL_NO_DATA) {
    ASSERT_TRUE(SQL_SUCCEEDED(sRc)) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    sAll += sPiece;
    if (sRc == SQL_SUCCESS) break;
    EXPECT_EQ(SQL_NO_TOTAL, sLength);
  }
  EXPECT_TRUE(iconvOf(sUtf8, "UTF-8", "CP949") == sAll);
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
  char sHex[16] = {};
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT B FROM L WHERE K = 2", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  ASSERT_EQ(SQL_SUCCESS, ulnGetData(mStmt, 1, SQL_C_CHAR, sHex, sizeof(sHex), &sLength));
  EXPECT_STREQ("009FA0FF", sHex);
  EXPECT_EQ(8, sLength);
}

// Inline values are read without a request; a range past them is refused
// locally. Locators handed to the application survive the cursor's close,
// the ones only cached are freed with it.
TEST_F(LobServer, InlineReadsLocatorsAndTheirRelease) {
  connect();
  insertMemory(1, "small value");
  insertMemory(2, bytesOf(20000, 3));
  commit();
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT B FROM L ORDER BY K", SQL_NTS));
  acp_uint64_t sLocator = 0;
  acp_sint32_t sIndicator = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, kCBlobLocator, &sLocator, 8, &sIndicator));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  const size_t sGetsBefore = logCount(" lob get ");
  char sOut[32] = {};
  acp_uint32_t sRead = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnGetLob(mStmt, kCBlobLocator, sLocator, 6, 5, SQL_C_BINARY, sOut, sizeof(sOut), &sRead));
  EXPECT_EQ("value", std::string(sOut, sRead));
  acp_uint32_t sSize = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnGetLobLength(mStmt, sLocator, kCBlobLocator, &sSize));
  EXPECT_EQ(11u, sSize);
  EXPECT_EQ(sGetsBefore, logCount(" lob get "));  // inline: nothing was asked
  EXPECT_EQ(0u, logCount(" lob getsize"));
  EXPECT_EQ(SQL_ERROR, ulnGetLob(mStmt, kCBlobLocator, sLocator, 6, 6, SQL_C_BINARY, sOut, sizeof(sOut), &sRead));
  EXPECT_EQ("Invalid lob range", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  const acp_uint64_t sHeld = sLocator;
  // Row 2 is not inline: read from the server.
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  std::vector<char> sBig(20000);
  ASSERT_EQ(SQL_SUCCESS, ulnGetLob(mStmt, kCBlobLocator, sLocator, 0, 20000, SQL_C_BINARY, sBig.data(), 20000, &sRead));
  EXPECT_TRUE(bytesOf(20000, 3) == std::string(sBig.data(), sRead));
  const size_t sGets = logCount(" lob get ");
  EXPECT_LT(sGetsBefore, sGets);
  // Nothing to read: no request, length 0.
  sRead = 99;
  ASSERT_EQ(SQL_SUCCESS, ulnGetLob(mStmt, kCBlobLocator, sLocator, 10, 0, SQL_C_BINARY, sBig.data(), 20000, &sRead));
  EXPECT_EQ(0u, sRead);
  EXPECT_EQ(sGets, logCount(" lob get "));
  // Both locators went to the application: the close frees none of them.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
  ASSERT_EQ(SQL_SUCCESS, ulnGetLobLength(mStmt, sHeld, kCBlobLocator, &sSize));
  EXPECT_EQ(11u, sSize);
  EXPECT_EQ(0u, logCount("lob freeall"));
  // Fetched into a binary buffer, the locators are only cached: freed.
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_UNBIND));
  char sValue[32];
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, SQL_C_BINARY, sValue, sizeof(sValue), &sIndicator));
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT B FROM L WHERE K = 1", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
  // The free-all has no reply over TCP: a request that has one orders the log.
  ASSERT_EQ(SQL_SUCCESS, ulnGetLobLength(mStmt, sHeld, kCBlobLocator, &sSize));
  EXPECT_EQ(1u, logCount("lob freeall count=1"));
  // SQLFreeLob over TCP leaves with the next request.
  const std::string sFree = "lob free locator=" + std::to_string(sHeld);
  ASSERT_EQ(SQL_SUCCESS, ulnFreeLob(mStmt, sHeld));
  EXPECT_EQ(0u, logCount(sFree));
  ASSERT_EQ(SQL_SUCCESS, ulnGetLobLength(mStmt, sLocator, kCBlobLocator, &sSize));
  EXPECT_EQ(1u, logCount(sFree));
}

// SQLGetData into a locator buffer hands the locator to the application as
// a bound locator column does: the cursor's close frees only the other row's.
TEST_F(LobServer, LocatorsTakenWithGetDataSurviveTheClose) {
  connect();
  insertMemory(1, bytesOf(20000, 5));
  insertMemory(2, bytesOf(30000, 6));
  commit();
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT B FROM L ORDER BY K", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  acp_uint64_t sLocator = 0;
  acp_sint32_t sLength = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnGetData(mStmt, 1, kCBlobLocator, &sLocator, 8, &sLength))
      << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  EXPECT_EQ(8, sLength);
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
  commit();  // a request with a reply: the free-all before it is logged
  EXPECT_EQ(1u, logCount("lob freeall count=1"));
  EXPECT_EQ(0u, logCount("locators=" + std::to_string(sLocator)));
}

// More cached locators than one free-all request takes: they leave in
// batches of 3840 (the first sized to the room left in the write block).
TEST_F(LobServer, CachedLocatorsLeaveInBatches) {
  connect();
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt,
                                       "WITH RECURSIVE N(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM N WHERE K < 3841) "
                                       "INSERT INTO L (K, B) SELECT K, X'0102' FROM N",
                                       SQL_NTS))
      << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  commit();
  mStmt->mAttrPrefetchRows = 4000;  // every row in the cache at once
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT B FROM L ORDER BY K", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  EXPECT_EQ(3841u, ulnCacheGetRowCount(mStmt->mCache));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE)) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  commit();  // a request with a reply: the free-alls before it are logged
  EXPECT_EQ(1u, logCount("lob freeall count=3840 "));
  EXPECT_EQ(1u, logCount("lob freeall count=1 "));
  EXPECT_EQ(2u, logCount("lob freeall"));
}

// SQLGetLob reports the LOB bytes it took, except for a converted CLOB,
// where it reports the bytes it wrote: hexadecimal text of a BLOB counts
// bytes, a CLOB between equal character sets is copied unchanged.
TEST_F(LobServer, GetLobLengthsByTarget) {
  connect(";NLS_USE=UTF8");
  const std::string sText = "h\xC3\xA9llo w\xC3\xB6rld";  // UTF-8, as the client and the database
  insertMemory(1, std::string("\x00\xAB\x10", 3));
  insertMemory(2, sText, kSqlClob, SQL_C_CHAR);
  commit();
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT B, C FROM L ORDER BY K", SQL_NTS));
  acp_uint64_t sLocators[2] = {};
  acp_sint32_t sIndicators[2] = {};
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, kCBlobLocator, &sLocators[0], 8, &sIndicators[0]));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  char sOut[64] = {};
  acp_uint32_t sLength = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnGetLob(mStmt, kCBlobLocator, sLocators[0], 0, 3, SQL_C_CHAR, sOut, sizeof(sOut), &sLength))
      << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  EXPECT_EQ("00AB10", std::string(sOut, 6));
  EXPECT_EQ(3u, sLength);
  // A range that wraps in 32 bits is still past the inline bytes.
  EXPECT_EQ(SQL_ERROR, ulnGetLob(mStmt, kCBlobLocator, sLocators[0], 0xFFFFFFF0u, 0x20, SQL_C_BINARY, sOut,
                                 sizeof(sOut), &sLength));
  EXPECT_EQ("Invalid lob range", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_UNBIND));
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 2, kCClobLocator, &sLocators[1], 8, &sIndicators[1]));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  std::memset(sOut, 0, sizeof(sOut));
  ASSERT_EQ(SQL_SUCCESS, ulnGetLob(mStmt, kCClobLocator, sLocators[1], 1, static_cast<acp_uint32_t>(sText.size() - 1),
                                   SQL_C_CHAR, sOut, sizeof(sOut), &sLength))
      << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  EXPECT_EQ(sText.substr(1), std::string(sOut, sLength));
  EXPECT_EQ(sText.size() - 1, sLength);
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
}

TEST_F(LobServer, PutTrimAndLengthThroughALocator) {
  connect();
  insertMemory(1, bytesOf(40000, 4));
  commit();
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT B FROM L WHERE K = 1", SQL_NTS));
  acp_uint64_t sLocator = 0;
  acp_sint32_t sIndicator = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, kCBlobLocator, &sLocator, 8, &sIndicator));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  std::string sPatch = "PATCH";
  ASSERT_EQ(SQL_SUCCESS, ulnPutLob(mStmt, kCBlobLocator, sLocator, 100, 5, SQL_C_BINARY, &sPatch[0], 5))
      << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  ASSERT_EQ(SQL_SUCCESS, ulnTrimLob(mStmt, kCBlobLocator, sLocator, 30000));
  acp_uint32_t sSize = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnGetLobLength(mStmt, sLocator, kCBlobLocator, &sSize));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
  commit();
  std::string sExpected = bytesOf(40000, 4).substr(0, 30000);
  sExpected.replace(100, 5, sPatch);
  EXPECT_TRUE(sExpected == stored("B", 1));
  // Argument checks of the calls.
  EXPECT_EQ(SQL_ERROR, ulnGetLobLength(mStmt, sLocator, SQL_C_BINARY, &sSize));
  EXPECT_EQ("Invalid application buffer type : -2.", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(SQL_ERROR, ulnGetLobLength(mStmt, sLocator, kCBlobLocator, nullptr));
  EXPECT_EQ("HY009", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  char sOut[4];
  EXPECT_EQ(SQL_ERROR, ulnGetLob(mStmt, kCBlobLocator, sLocator, 0, 4, kCSlong, sOut, 4, nullptr));
  EXPECT_EQ("Restricted data type attribute violation. SQL_C_TYPE -16 and SQL_TYPE 30 cannot be interconverted.",
            diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(SQL_ERROR, ulnBindFileToParam(mStmt, 1, 12, sOut, nullptr, &sSize, 4, &sIndicator));
  EXPECT_EQ("Restricted data type attribute violation. SQL_C_TYPE 15 and SQL_TYPE 12 cannot be interconverted.",
            diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  // No LOB work in autocommit mode.
  ASSERT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, 102, reinterpret_cast<void*>(1), 0));
  ASSERT_EQ(SQL_SUCCESS, ulnPrepare(mStmt, "INSERT INTO L (K, B) VALUES (?, ?)", SQL_NTS, nullptr));
  acp_sint32_t sKey = 9;
  acp_sint32_t sLength = 4;
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, kCSlong, kSqlInteger, 0, 0, &sKey, 4,
                                          nullptr));
  ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 2, nullptr, SQL_PARAM_INPUT, SQL_C_BINARY, kSqlBlob, 0, 0, sOut, 4,
                                          &sLength));
  EXPECT_EQ(SQL_ERROR, ulnExecute(mStmt));
  EXPECT_EQ("The connection is in autocommit mode. One cannot operate on LOB data in autocommit mode.",
            diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
}

// Wide text in and out of a CLOB: UTF-16 from the application, the
// database set on the server, UTF-16 again through SQLGetLob, which reports
// the bytes it wrote. The value comes in two pieces split inside a
// character.
TEST_F(LobServer, ClobThroughWideBuffers) {
  connect();
  std::string sUtf8;
  for (int i = 0; i < 15000; i++) sUtf8 += (i % 3 == 0) ? std::string("w") : std::string("\xEA\xB0\x80");
  const std::string sWide = iconvOf(sUtf8, "UTF-8", "UTF-16LE");
  insertMemory(1, sWide, kSqlClob, -8);  // SQL_C_WCHAR
  commit();
  EXPECT_TRUE(sUtf8 == stored("C", 1));
  ASSERT_EQ(SQL_SUCCESS, ulnExecDirect(mStmt, "SELECT C FROM L WHERE K = 1", SQL_NTS));
  acp_uint64_t sLocator = 0;
  acp_sint32_t sIndicator = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnBindCol(mStmt, 1, 41, &sLocator, 8, &sIndicator));
  ASSERT_EQ(SQL_SUCCESS, ulnFetch(mStmt));
  acp_uint32_t sSize = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnGetLobLength(mStmt, sLocator, 41, &sSize));
  EXPECT_EQ(sUtf8.size(), sSize);
  std::vector<char> sOut(sWide.size() + 16);
  acp_uint32_t sWritten = 0;
  ASSERT_EQ(SQL_SUCCESS, ulnGetLob(mStmt, 41, sLocator, 0, sSize, -8, sOut.data(),
                                   static_cast<acp_uint32_t>(sOut.size()), &sWritten))
      << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  EXPECT_EQ(sWide.size(), sWritten);
  EXPECT_TRUE(sWide == std::string(sOut.data(), sWritten));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeStmt(mStmt, SQL_CLOSE));
}

}  // namespace
