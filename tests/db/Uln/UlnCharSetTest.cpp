// Character-set conversion of the connection's texts, against glibc iconv
// (a UTF8 database with MS949 and UTF16 clients), national literals, the
// carry-over of a split character and the byte-order flags.
#include <iconv.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UlnTestUtil.h"
#include "ulnCharSet.h"
#include "ulnConv.h"

namespace {

using ulntest::iconvOf;

const char* const kKorean = "SELECT '\xea\xb0\x80\xeb\x82\x98\xeb\x8b\xa4' FROM DUAL -- \xed\x95\x9c\xea\xb8\x80 ok";

class CharSet : public ulntest::Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    mDbc->mCharsetLangModule = &mtclUTF8;
    mDbc->mNcharCharsetLangModule = &mtclUTF16;
    mDbc->mWcharCharsetLangModule = &mtclUTF16;
    mDbc->mClientCharsetLangModule = &mtclMS949;
    ulnInitializeFnContext(&mFn, ULN_FID_NONE, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
    ulnCharSetInitialize(&mCharSet);
  }
  void TearDown() override {
    ulnCharSetFinalize(&mCharSet);
    Family::TearDown();
  }
  std::string converted() const {
    return std::string(reinterpret_cast<const char*>(ulnCharSetGetConvertedText(&mCharSet)),
                       static_cast<size_t>(ulnCharSetGetConvertedTextLen(&mCharSet)));
  }
  ulnFnContext mFn;
  ulnCharSet mCharSet;
};

TEST_F(CharSet, ClientTextReachesTheDatabaseSetAsIconvConvertsIt) {
  const std::string sMs949 = iconvOf(kKorean, "UTF-8", "CP949");
  ASSERT_EQ(0, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclMS949, &mtclUTF8, sMs949.data(),
                                 static_cast<acp_sint32_t>(sMs949.size()), ULN_CHARSET_CONVERT_ENDIAN_SOURCE));
  EXPECT_EQ(kKorean, converted());
  // And back.
  const std::string sUtf8 = kKorean;
  ASSERT_EQ(0, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclUTF8, nullptr, sUtf8.data(),
                                 static_cast<acp_sint32_t>(sUtf8.size()), 0));
  EXPECT_EQ(sMs949, converted());
}

TEST_F(CharSet, WideTextIsLittleEndianOnTheApplicationSide) {
  // Flag 1: a host-order UTF-16 source is swapped into a copy first; the
  // caller's text stays as it was.
  std::string sWide = iconvOf(kKorean, "UTF-8", "UTF-16LE");
  const std::string sKept = sWide;
  ASSERT_EQ(0, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclUTF16, &mtclUTF8, sWide.data(),
                                 static_cast<acp_sint32_t>(sWide.size()), ULN_CHARSET_CONVERT_ENDIAN_SOURCE));
  EXPECT_EQ(kKorean, converted());
  EXPECT_EQ(sKept, sWide);
  // Flag 2: a UTF-16 result comes back in host order.
  const std::string sUtf8 = kKorean;
  ASSERT_EQ(0, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclUTF8, &mtclUTF16, sUtf8.data(),
                                 static_cast<acp_sint32_t>(sUtf8.size()), ULN_CHARSET_CONVERT_ENDIAN_RESULT));
  EXPECT_EQ(sKept, converted());
  ASSERT_EQ(0, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclUTF8, &mtclUTF16, sUtf8.data(),
                                 static_cast<acp_sint32_t>(sUtf8.size()), 0));
  EXPECT_EQ(iconvOf(kKorean, "UTF-8", "UTF-16BE"), converted());
}

TEST_F(CharSet, IdenticalModulesAndEmptyTextsConvertNothing) {
  const char* sText = "plain";
  ASSERT_EQ(0, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclMS949, &mtclMS949, sText, 5, 1));
  EXPECT_EQ(nullptr, mCharSet.mDst);
  EXPECT_EQ(reinterpret_cast<const acp_uint8_t*>(sText), ulnCharSetGetConvertedText(&mCharSet));
  EXPECT_EQ(5, ulnCharSetGetConvertedTextLen(&mCharSet));
  ASSERT_EQ(0, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclMS949, &mtclUTF8, "", 0, 1));
  EXPECT_EQ(0, ulnCharSetGetConvertedTextLen(&mCharSet));
  // A connection whose database set is not known yet converts nothing.
  mDbc->mClientCharsetLangModule = nullptr;
  ASSERT_EQ(0, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclUTF8, nullptr, sText, 5, 0));
  EXPECT_EQ(nullptr, mCharSet.mDst);
  // No connection at all.
  ulnFnContext sEnvFn;
  ulnInitializeFnContext(&sEnvFn, ULN_FID_NONE, &mEnv->mObj, ULN_OBJ_TYPE_ENV);
  EXPECT_EQ(-1, ulnCharSetConvert(&mCharSet, &sEnvFn, nullptr, &mtclUTF8, &mtclMS949, sText, 5, 0));
}

TEST_F(CharSet, OddUtf16LengthKeepsItsLastByte) {
  acp_uint8_t sBytes[] = {1, 2, 3, 4, 5};
  ulnConvEndian_ADJUST(sBytes, 5);
  const acp_uint8_t sExpected[] = {2, 1, 4, 3, 5};
  EXPECT_EQ(0, memcmp(sExpected, sBytes, 5));
  ulnConvEndian_NONE(sBytes, 5);
  EXPECT_EQ(0, memcmp(sExpected, sBytes, 5));
}

TEST_F(CharSet, InvalidSourceIsInvalidDataValue) {
  mDbc->mNlsCharactersetValidation = 1;
  const char sBad[] = {'a', static_cast<char>(0xFF), static_cast<char>(0xFF), 'b'};
  EXPECT_EQ(-1, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclMS949, &mtclUTF8, sBad, 4, 0));
  const ulntest::Diag sDiag = ulntest::diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("S1090", sDiag.mState);
  EXPECT_EQ("Invalid data value", sDiag.mMessage);
}

// A wide name of 16384 characters or more has a byte count that wraps when
// cut to 16 bits: the conversion refuses the negative length instead of
// sizing a result from it.
TEST_F(CharSet, NegativeSourceLengthIsRefused) {
  const std::u16string sWide(20000, u'a');
  const acp_sint32_t sWrapped = static_cast<acp_sint16_t>(static_cast<acp_sint32_t>(sWide.size() * 2));
  ASSERT_LT(sWrapped, 0);
  EXPECT_EQ(-1, ulnCharSetConvert(&mCharSet, &mFn, nullptr, &mtclUTF16, &mtclUTF8, sWide.data(), sWrapped,
                                  ULN_CHARSET_CONVERT_ENDIAN_SOURCE));
  EXPECT_EQ(0, ulnCharSetGetConvertedTextLen(&mCharSet));
  EXPECT_EQ("Invalid data value", ulntest::diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
  char sOut[16];
  EXPECT_EQ(-1, ulnCharSetConvertUseBuffer(&mCharSet, &mFn, nullptr, &mtclUTF16, &mtclUTF8, sWide.data(), -2, sOut,
                                           sizeof(sOut), 0));
}

TEST_F(CharSet, SplitCharacterIsCarriedOver) {
  // "ab" then a Hangul syllable (2 bytes in MS949, 3 in UTF-8), then "c".
  const std::string sSource = iconvOf("ab\xea\xb0\x80" "c", "UTF-8", "CP949");
  acp_uint8_t sBuffer[8] = {};
  EXPECT_EQ(-1, ulnCharSetConvertUseBuffer(&mCharSet, &mFn, nullptr, &mtclMS949, &mtclUTF8, sSource.data(),
                                           static_cast<acp_sint32_t>(sSource.size()), sBuffer, 3,
                                           ULN_CHARSET_CONVERT_COUNT_ALL));
  EXPECT_EQ(3, mCharSet.mCopiedDesLen);       // a, b and the first byte of the syllable
  EXPECT_EQ(0, memcmp("ab\xea", sBuffer, 3));
  ASSERT_EQ(2, mCharSet.mRemainTextLen);      // its other two bytes wait
  EXPECT_EQ(0, memcmp("\xb0\x80", mCharSet.mRemainText, 2));
  EXPECT_EQ(4, mCharSet.mConvedSrcLen);
  EXPECT_EQ(6, mCharSet.mDstLen);             // the whole text counted
  // Without 0x10 only what was converted counts.
  EXPECT_EQ(-1, ulnCharSetConvertUseBuffer(&mCharSet, &mFn, nullptr, &mtclMS949, &mtclUTF8, sSource.data(),
                                           static_cast<acp_sint32_t>(sSource.size()), sBuffer, 3, 0));
  EXPECT_EQ(5, mCharSet.mDstLen);
  // The whole text into a large enough buffer.
  EXPECT_EQ(0, ulnCharSetConvertUseBuffer(&mCharSet, &mFn, nullptr, &mtclMS949, &mtclUTF8, sSource.data(),
                                          static_cast<acp_sint32_t>(sSource.size()), sBuffer, 8, 0));
  EXPECT_EQ(6, mCharSet.mCopiedDesLen);

  // The piecewise copy of a fetched value joins its pieces exactly.
  ulnColumn sColumn;
  ulnColumnInitialize(&sColumn, 1, ULN_MTYPE_VARCHAR);
  std::string sJoined;
  for (int sPiece = 0; sPiece < 4; sPiece++) {
    acp_uint8_t sApp[4] = {};
    ulnConvBuffer sBuf = {ULN_CTYPE_CHAR, sApp, 4, nullptr, 0};
    ulnConvLength sLength = {0, 0};
    ASSERT_EQ(0, ulnConvCopyStr(&mFn, &mtclMS949, &mtclUTF8, &sBuf, &sColumn,
                                reinterpret_cast<const acp_uint8_t*>(sSource.data()),
                                static_cast<acp_uint32_t>(sSource.size()), &sLength));
    if (sPiece == 0) {
      EXPECT_EQ(3, sLength.mWritten);
      EXPECT_EQ(6, sLength.mTotal);
      EXPECT_EQ(2u, sColumn.mRemainTextLen);
    }
    sJoined.append(reinterpret_cast<char*>(sApp), static_cast<size_t>(sLength.mWritten));
    if (sLength.mWritten >= sLength.mTotal) break;
  }
  EXPECT_EQ("ab\xea\xb0\x80" "c", sJoined);
}

TEST_F(CharSet, NationalLiteralsKeepTheirClientBytes) {
  const std::string sUtf8 = "select N'\xea\xb0\x80', n'', '\xea\xb0\x80', N'x''\xea\xb0\x80' from dual";
  const std::string sMs949 = iconvOf(sUtf8, "UTF-8", "CP949");
  ASSERT_EQ(0, ulnCharSetConvertNLiteral(&mCharSet, &mFn, &mtclMS949, &mtclUTF8, sMs949.data(),
                                         static_cast<acp_sint32_t>(sMs949.size())));
  // The first literal keeps the two MS949 bytes; the plain literal and the
  // text after an escaped quote are converted.
  const std::string sHangulMs949 = iconvOf("\xea\xb0\x80", "UTF-8", "CP949");
  EXPECT_EQ("select N'" + sHangulMs949 + "', n'', '\xea\xb0\x80', N'x''\xea\xb0\x80' from dual", converted());
}

TEST_F(CharSet, NationalLiteralConversionMayMoreThanDoubleTheText) {
  // Half-width katakana: one byte in MS932, three in UTF-8.
  mDbc->mClientCharsetLangModule = &mtclMS932;
  const std::string sUtf8 = "\xef\xbd\xb1\xef\xbd\xb2\xef\xbd\xb3\xef\xbd\xb4\xef\xbd\xb5";
  const std::string sMs932 = iconvOf(sUtf8, "UTF-8", "CP932");
  ASSERT_EQ(5u, sMs932.size());
  ASSERT_EQ(0, ulnCharSetConvertNLiteral(&mCharSet, &mFn, &mtclMS932, &mtclUTF8, sMs932.data(), 5));
  EXPECT_EQ(sUtf8, converted());
}

}  // namespace
