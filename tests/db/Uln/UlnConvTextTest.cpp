// Fetch conversions into character buffers (narrow and wide, delivered in
// pieces) and into integer and bit buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "UlnTestUtil.h"
#include "mtcNumeric.h"
#include "ulnConvDate.h"
#include "ulnConvInteger.h"
#include "ulnConvToWCHAR.h"

namespace {

// Each byte becomes one UTF-16 unit of the same value, which is enough for the ASCII texts the
// cases expect.
std::u16string sWiden(const std::string& aNarrow) { return std::u16string(aNarrow.begin(), aNarrow.end()); }

// Each builder below reinitializes mColumn and replaces its bytes, so only one column is live at a
// time. Tests call a builder again before every run so that each run starts from a fresh column
// with no delivery position left from an earlier run.
class ConvText : public ulntest::CharsetFamily {

 public:
  // Column builders (the case tables call them).
  ulnColumn* column(acp_uint32_t aMTYPE, const void* aBytes, acp_sint32_t aLength, acp_uint32_t aUnits = 0) {
    // Column number 1 matches the row 1 that run() and pieces() pass, so diagnostics name column
    // 1.
    ulnColumnInitialize(&mColumn, 1, aMTYPE);
    // The bytes are copied into mValue because callers such as national() pass a local string that
    // dies when the builder returns.
    mValue.assign(static_cast<const acp_uint8_t*>(aBytes), static_cast<const acp_uint8_t*>(aBytes) + aLength);
    // The column points into mValue, so the next builder call moves or overwrites these bytes.
    mColumn.mData = mValue.data();
    mColumn.mDataLength = aLength;
    // mPrecision carries the unit count: bits for BIT and VARBIT, nibbles for NIBBLE. For example,
    // the VARBIT case passes 2 bytes with 10 units, so only the first 10 bits are text.
    mColumn.mPrecision = aUnits;
    return &mColumn;
  }
  // Raw bytes of the string with no terminator; the length is size().
  ulnColumn* text(acp_uint32_t aMTYPE, const std::string& aText) {
    return column(aMTYPE, aText.data(), static_cast<acp_sint32_t>(aText.size()));
  }
  // National text: UTF-16 big-endian as the national module holds it.
  ulnColumn* national(acp_uint32_t aMTYPE, const std::u16string& aText) {
    // The units are spelled into bytes high byte first. For example, u'a' becomes 0x00 then 0x61.
    std::string sBytes;
    for (char16_t c : aText) {
      sBytes.push_back(static_cast<char>(c >> 8));
      sBytes.push_back(static_cast<char>(c & 0xFF));
    }
    return text(aMTYPE, sBytes);
  }
  // Stores the host-order object bytes of aValue, sizeof(T) of them, just as the decoder leaves
  // fixed values.
  template <typename T>
  ulnColumn* fixed(acp_uint32_t aMTYPE, T aValue) {
    return column(aMTYPE, &aValue, sizeof(T));
  }
  // A NUMERIC column of the decimal text, decoded as a fetched row would be.
  ulnColumn* numeric(const std::string& aText) {
    // The aligned byte array is reinterpreted as mtdNumericType below, so it must be aligned and
    // large enough for the biggest mantissa.
    alignas(8) acp_uint8_t sImage[MTD_NUMERIC_SIZE_MAXIMUM + 2];
    // A refused text is reported through EXPECT, but the column is still built from whatever the
    // image holds.
    EXPECT_EQ(0, mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(sImage), MTD_NUMERIC_MANTISSA_MAXIMUM,
                                reinterpret_cast<const acp_uint8_t*>(aText.data()),
                                static_cast<acp_uint32_t>(aText.size())))
        << aText;
    // The column stores the cmtNumeric struct itself, the form the NUMERIC converters read.
    cmtNumeric sNumeric;
    EXPECT_EQ(0, ulncMtNumericToCmNumeric(&sNumeric, sImage)) << aText;
    return column(ULN_MTYPE_NUMERIC, &sNumeric, sizeof(sNumeric));
  }
  // Seconds are the last field and microseconds are passed as 0. The value is stored under the
  // TIMESTAMP MTYPE.
  ulnColumn* date(acp_sint16_t aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond) {
    mtdDateType sDate;
    EXPECT_EQ(0, mtdDateInterfaceMakeDate(&sDate, aYear, aMonth, aDay, aHour, aMinute, aSecond, 0));
    return column(ULN_MTYPE_TIMESTAMP, &sDate, sizeof(sDate));
  }
  // Two host-order 64-bit fields, seconds then microseconds. The INTERVAL case passes 129600
  // seconds and expects the text "1.5", which is 129600 / 86400 days.
  ulnColumn* interval(acp_sint64_t aSecond, acp_sint64_t aMicro) {
    acp_sint64_t v[2] = {aSecond, aMicro};
    return column(ULN_MTYPE_INTERVAL, v, sizeof(v));
  }

 protected:
  // Runs one converter directly; the first diagnostic's SQLSTATE ("" none).
  std::string run(ulnConvFunction aConverter, acp_uint32_t aCTYPE, void* aTarget, acp_sint32_t aSize,
                  acp_sint32_t* aResult = nullptr) {
    // Diagnostics are cleared first so that state() and message() see only what this call
    // recorded.
    ulnDiagRecRemoveAll(&mStmt->mObj);
    // A fresh buffer for every call, with the status starting at 0; tests read mBuffer afterwards,
    // for example its size after a wide size is evened.
    mBuffer = {aCTYPE, static_cast<acp_uint8_t*>(aTarget), aSize, nullptr, 0};
    mLength = {0, 0};
    // The converter is called directly, bypassing ulnConvert, so no indicator or length pointer is
    // involved. The results stay in mBuffer and mLength for the test to inspect.
    const acp_sint32_t sResult = aConverter(&mFn, &mBuffer, &mColumn, &mLength, 1);
    if (aResult != nullptr) *aResult = sResult;
    return state();
  }
  // The result is "" when no diagnostic was recorded; otherwise it is the state of the record
  // diagOf returns.
  std::string state() { return ulntest::diagCount(mStmt) > 0 ? ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState : ""; }
  // Only meaningful after a call expected to record a diagnostic.
  std::string message() { return ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage; }

  struct Piece {
    std::string mText;     // narrow text, or the UTF-16 units' low bytes
    acp_sint32_t mLength;  // what the length pointer said
    // True when the dispatcher left the buffer status TRUNCATED.
    bool mTruncated;
  };
  // The pieces of the current column through the dispatcher, buffer aSize,
  // until a piece is not truncated (at most aLimit calls).
  std::vector<Piece> pieces(acp_uint32_t aCTYPE, acp_sint32_t aSize, int aLimit = 200) {
    std::vector<Piece> sOut;
    // Wide targets are read back as 2-byte units.
    const bool sWide = aCTYPE == ULN_CTYPE_WCHAR;
    for (int i = 0; i < aLimit; i++) {
      ulnDiagRecRemoveAll(&mStmt->mObj);
      // Eight spare bytes plus a non-zero filler: a piece that is not terminated shows up as
      // filler characters up to aSize instead of stopping early.
      std::vector<acp_uint8_t> sBuf(static_cast<size_t>(aSize) + 8, 0xEE);
      // The -99 sentinels reveal a dispatcher that never wrote the length.
      acp_sint32_t sLength = -99;
      acp_sint32_t sInd = -99;
      // A new buffer for each call but the same mColumn, so the column's delivery position carries
      // from piece to piece.
      ulnConvBuffer b = {aCTYPE, sBuf.data(), aSize, nullptr, 0};
      ulnIndLenPair sPair = {&sLength, &sInd};
      // ulnConvert returns 0 even when the conversion fails; the failure shows only in the buffer
      // status.
      EXPECT_EQ(0, ulnConvert(&mFn, &b, &mColumn, 1, &sPair));
      EXPECT_NE(ULN_CONV_STATUS_FAILED, b.mStatus) << state();
      // A failed column does not advance, so looping further would repeat the same call.
      if (b.mStatus == ULN_CONV_STATUS_FAILED) break;
      Piece p{"", sLength, b.mStatus == ULN_CONV_STATUS_TRUNCATED};
      // The status and the 01004 warning must agree for every piece, both when truncated and when
      // whole.
      EXPECT_EQ(p.mTruncated, state() == "01004");
      // The text is read up to the terminator or aSize, whichever comes first.
      for (acp_sint32_t k = 0; k < aSize;) {
        if (sWide) {
          // A trailing odd byte cannot hold a wide unit.
          if (k + 1 >= aSize) break;
          acp_uint16_t u;
          // Host-order unit; only its low byte is kept, which is enough for the ASCII
          // expectations.
          std::memcpy(&u, &sBuf[k], 2);
          if (u == 0) break;
          p.mText.push_back(static_cast<char>(u));
          k += 2;
        } else {
          if (sBuf[k] == 0) break;
          p.mText.push_back(static_cast<char>(sBuf[k]));
          k++;
        }
      }
      sOut.push_back(p);
      // The first untruncated piece is the last one; aLimit bounds a converter that never
      // finishes.
      if (!p.mTruncated) break;
    }
    return sOut;
  }

  // The single column under test, backed by mValue.
  ulnColumn mColumn;
  std::vector<acp_uint8_t> mValue;
  // The buffer and lengths of the most recent run(), kept for assertions.
  ulnConvBuffer mBuffer;
  ulnConvLength mLength;
};

// ---- character targets ---------------------------------------------------------

struct TextCase {
  const char* mName;
  // Builds the case's column on the fixture.
  std::function<void(ConvText*)> mSetUp;
  // The converters into CHAR and WCHAR buffers for this source type.
  ulnConvFunction mNarrow;
  ulnConvFunction mWide;
  const char* mText;  // the whole text (ASCII), as the converters spell it
};

// Built once on first use and shared by both tests that walk the cases.
const std::vector<TextCase>& sTextCases() {
  static const std::vector<TextCase> kCases = {
      {"CHAR", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "0123456789"); }, ulncCHAR_CHAR, ulncCHAR_WCHAR,
       "0123456789"},
      {"VARCHAR", [](ConvText* t) { t->text(ULN_MTYPE_VARCHAR, "abcdefghijklmnopq"); }, ulncVARCHAR_CHAR,
       ulncVARCHAR_WCHAR, "abcdefghijklmnopq"},
      {"NCHAR", [](ConvText* t) { t->national(ULN_MTYPE_NCHAR, u"national text"); }, ulncNCHAR_CHAR, ulncNCHAR_WCHAR,
       "national text"},
      {"NVARCHAR", [](ConvText* t) { t->national(ULN_MTYPE_NVARCHAR, u"nvarchar"); }, ulncNVARCHAR_CHAR,
       ulncNVARCHAR_WCHAR, "nvarchar"},
      {"SMALLINT", [](ConvText* t) { t->fixed<acp_sint16_t>(ULN_MTYPE_SMALLINT, -32768); }, ulncSMALLINT_CHAR,
       ulncSMALLINT_WCHAR, "-32768"},
      {"INTEGER", [](ConvText* t) { t->fixed<acp_sint32_t>(ULN_MTYPE_INTEGER, INT32_MIN); }, ulncINTEGER_CHAR,
       ulncINTEGER_WCHAR, "-2147483648"},
      {"BIGINT", [](ConvText* t) { t->fixed<acp_sint64_t>(ULN_MTYPE_BIGINT, INT64_MIN); }, ulncBIGINT_CHAR,
       ulncBIGINT_WCHAR, "-9223372036854775808"},
      {"REAL", [](ConvText* t) { t->fixed<acp_float_t>(ULN_MTYPE_REAL, 1234.5f); }, ulncREAL_CHAR, ulncREAL_WCHAR,
       "1234.5"},
      {"DOUBLE", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 1e-20); }, ulncDOUBLE_CHAR,
       ulncDOUBLE_WCHAR, "1E-20"},
      {"NUMERIC", [](ConvText* t) { t->numeric("-12345.678"); }, ulncNUMERIC_CHAR, ulncNUMERIC_WCHAR, "-12345.678"},
      {"BIT",
       [](ConvText* t) {
         // The bits are read from the most significant end: 0x80 with one unit is "1".
         const acp_uint8_t v = 0x80;
         t->column(ULN_MTYPE_BIT, &v, 1, 1);
       },
       ulncBIT_CHAR, ulncBIT_WCHAR, "1"},
      {"VARBIT",
       [](ConvText* t) {
         // 0xA5 gives 10100101 and the first two bits of 0x40 give 01, which together are the 10
         // digits "1010010101".
         const acp_uint8_t v[2] = {0xA5, 0x40};
         t->column(ULN_MTYPE_VARBIT, v, 2, 10);
       },
       ulncVARBIT_CHAR, ulncVARBIT_WCHAR, "1010010101"},
      {"NIBBLE",
       [](ConvText* t) {
         // Nibbles are read high first: 1 2 3 A F, five units, and the low nibble of 0xF0 goes
         // unused.
         const acp_uint8_t v[3] = {0x12, 0x3A, 0xF0};
         t->column(ULN_MTYPE_NIBBLE, v, 3, 5);
       },
       ulncNIBBLE_CHAR, ulncNIBBLE_WCHAR, "123AF"},
      {"BYTE",
       [](ConvText* t) {
         // Each byte becomes two uppercase hex digits, so 4 bytes give 8 characters.
         const acp_uint8_t v[4] = {0x0A, 0xFF, 0x00, 0x7C};
         t->column(ULN_MTYPE_BYTE, v, 4);
       },
       ulncBYTE_CHAR, ulncBYTE_WCHAR, "0AFF007C"},
      {"DATE", [](ConvText* t) { t->date(2024, 2, 29, 13, 45, 7); }, ulncDATE_CHAR, ulncDATE_WCHAR,
       "2024/02/29 13:45:07"},
      {"INTERVAL", [](ConvText* t) { t->interval(129600, 0); }, ulncINTERVAL_CHAR, ulncINTERVAL_WCHAR, "1.5"},
  };
  return kCases;
}

TEST_F(ConvText, EveryCharacterConverterDeliversItsTextWhole) {
  for (const TextCase& c : sTextCases()) {
    // Buffers of 64 bytes and 64 units leave room for every case, so both runs must finish with no
    // diagnostic.
    c.mSetUp(this);
    char sOut[64];
    EXPECT_EQ("", run(c.mNarrow, ULN_CTYPE_CHAR, sOut, sizeof(sOut))) << c.mName;
    EXPECT_STREQ(c.mText, sOut) << c.mName;
    EXPECT_EQ(static_cast<acp_sint32_t>(std::strlen(c.mText)), mLength.mTotal) << c.mName;
    // The column is rebuilt so the wide run does not start from the narrow run's state.
    c.mSetUp(this);
    char16_t sWide[64];
    EXPECT_EQ("", run(c.mWide, ULN_CTYPE_WCHAR, sWide, sizeof(sWide))) << c.mName;
    // u16string reads up to the wide terminator, so this also checks that one was written.
    EXPECT_EQ(sWiden(c.mText), std::u16string(sWide)) << c.mName;
    // Wide totals are in bytes, two per character.
    EXPECT_EQ(static_cast<acp_sint32_t>(2 * std::strlen(c.mText)), mLength.mTotal) << c.mName;
  }
}

// For every buffer size: the pieces until the reset put the text together
// again, each reporting what was left before it, every one but the last
// with 01004; the next call starts the value anew.
TEST_F(ConvText, PiecesConcatenateToTheWholeForEveryBufferSize) {
  for (const TextCase& c : sTextCases()) {
    for (const acp_uint32_t sCTYPE : {ULN_CTYPE_CHAR, ULN_CTYPE_WCHAR}) {
      const bool sWide = sCTYPE == ULN_CTYPE_WCHAR;
      const std::string sWhole = c.mText;
      const acp_sint32_t sUnit = sWide ? 2 : 1;
      // Room for at least one character besides the terminator (NIBBLE and
      // the hexadecimal dumps of the wide family need two units).
      const acp_sint32_t sFirst = sWide ? 4 : 2;
      // Sizes run from the smallest useful size to (length + 2) units, covering buffers smaller
      // than, equal to and larger than text plus terminator. For CHAR narrow that is 2 through 12.
      for (acp_sint32_t sSize = sFirst; sSize <= static_cast<acp_sint32_t>(sWhole.size() + 2) * sUnit; sSize++) {
        // BYTE digits come two per byte, so a buffer must hold two digits and a terminator: 3
        // bytes, or 6 wide.
        if (std::string(c.mName) == "BYTE" && sSize < (sWide ? 6 : 3)) continue;  // two digits per byte
        c.mSetUp(this);
        std::vector<Piece> sPieces = pieces(sCTYPE, sSize);
        std::string sJoined;
        for (size_t i = 0; i < sPieces.size(); i++) {
          // Each piece reports what was left before it. For example, CHAR narrow at size 4 gives
          // lengths 10, 7, 4 and 1.
          EXPECT_EQ(static_cast<acp_sint32_t>((sWhole.size() - sJoined.size()) * sUnit), sPieces[i].mLength)
              << c.mName << " size " << sSize << " piece " << i;
          // Only the last piece may be untruncated.
          EXPECT_EQ(i + 1 < sPieces.size(), sPieces[i].mTruncated) << c.mName << " size " << sSize;
          sJoined += sPieces[i].mText;
        }
        EXPECT_EQ(sWhole, sJoined) << c.mName << (sWide ? " wide" : " narrow") << " size " << sSize;
        // Both position fields are back to zero after the whole value, so the next call starts the
        // value anew.
        EXPECT_EQ(0u, mColumn.mDeliveredLen) << c.mName;
        EXPECT_EQ(0u, mColumn.mRemainTextLen) << c.mName;
      }
    }
  }
}

TEST_F(ConvText, PieceSequencesOfTheListedCases) {
  // Reduces each piece to (characters delivered, reported length).
  auto sSizes = [](const std::vector<Piece>& aPieces) {
    std::vector<std::pair<size_t, acp_sint32_t>> v;
    for (const Piece& p : aPieces) v.emplace_back(p.mText.size(), p.mLength);
    return v;
  };
  using V = std::vector<std::pair<size_t, acp_sint32_t>>;
  // Size 4 keeps 3 characters plus the terminator: 3+3+3+1 characters, with the remaining length
  // 10, 7, 4, 1.
  text(ULN_MTYPE_CHAR, "0123456789");
  EXPECT_EQ((V{{3, 10}, {3, 7}, {3, 4}, {1, 1}}), sSizes(pieces(ULN_CTYPE_CHAR, 4)));
  // "2024/02/29 13:45:07" has 19 characters; size 8 keeps 7 per piece, giving 7, 7 and 5.
  date(2024, 2, 29, 13, 45, 7);
  EXPECT_EQ((V{{7, 19}, {7, 12}, {5, 5}}), sSizes(pieces(ULN_CTYPE_CHAR, 8)));
  const acp_uint8_t sBits[2] = {0xA5, 0x40};
  // Ten bit digits at size 5 come 4 per piece: 4, 4, 2.
  column(ULN_MTYPE_VARBIT, sBits, 2, 10);
  EXPECT_EQ((V{{4, 10}, {4, 6}, {2, 2}}), sSizes(pieces(ULN_CTYPE_CHAR, 5)));
  const acp_uint8_t sNibbles[3] = {0x12, 0x3A, 0xF0};
  // Five wide digits are 10 bytes. An 8-byte buffer holds 3 units plus the terminator, leaving 4
  // bytes, which are 2 units.
  column(ULN_MTYPE_NIBBLE, sNibbles, 3, 5);
  EXPECT_EQ((V{{3, 10}, {2, 4}}), sSizes(pieces(ULN_CTYPE_WCHAR, 8)));
}

TEST_F(ConvText, ARestOfExactlyTheBufferSizeIsNotTakenForTheWhole) {
  // Fill-then-terminate: 8 characters into 8 bytes keep 7, and the eighth
  // comes next instead of the value starting over.
  mDbc->mDateFormat = const_cast<acp_char_t*>("YYYYMMDD");
  // With "YYYYMMDD" the value is the 8 characters "20240229", exactly the buffer size.
  date(2024, 2, 29, 0, 0, 0);
  std::vector<Piece> p = pieces(ULN_CTYPE_CHAR, 8);
  // The format is reset before the ASSERT below, so a failing assertion cannot leave it set for
  // later tests.
  mDbc->mDateFormat = nullptr;
  ASSERT_EQ(2u, p.size());
  EXPECT_EQ("2024022", p[0].mText);
  EXPECT_EQ("9", p[1].mText);
}

TEST_F(ConvText, MultiByteTextIntoSmallBuffersLosesNothing) {
  // National UTF-16 to a UTF-8 client: 3-byte characters through buffers
  // too small for one; held-over bytes come first in the next piece.
  const std::u16string sText = u"\uD55C\uAE00 a\u00E9\u4E2D";
  const std::string sUtf8 = "\xED\x95\x9C\xEA\xB8\x80 a\xC3\xA9\xE4\xB8\xAD";
  // Sizes start at 2, which leaves one byte beside the terminator, smaller than one of the 3-byte
  // characters.
  for (acp_sint32_t sSize = 2; sSize <= 16; sSize++) {
    // The column is rebuilt for each size so every size starts the value from the beginning.
    national(ULN_MTYPE_NVARCHAR, sText);
    std::string sJoined;
    for (const Piece& p : pieces(ULN_CTYPE_CHAR, sSize)) sJoined += p.mText;
    EXPECT_EQ(sUtf8, sJoined) << "size " << sSize;
  }
  // Database text in MS949 to a UTF-8 client.
  mDbc->mCharsetLangModule = &mtclMS949;
  for (acp_sint32_t sSize = 2; sSize <= 10; sSize++) {
    // The expected UTF-8 bytes are the same as the first two characters of the national case,
    // followed by " x".
    text(ULN_MTYPE_VARCHAR, "\xC7\xD1\xB1\xDB x");
    std::string sJoined;
    for (const Piece& p : pieces(ULN_CTYPE_CHAR, sSize)) sJoined += p.mText;
    EXPECT_EQ("\xED\x95\x9C\xEA\xB8\x80 x", sJoined) << "size " << sSize;
  }
}

TEST_F(ConvText, SmallAndMissingBuffers) {
  char sOut[8];
  // The 'x' filler shows which bytes a call leaves untouched.
  std::memset(sOut, 'x', sizeof(sOut));
  // Size 0: the total, 01004, nothing written.
  text(ULN_MTYPE_CHAR, "abc");
  // Size 0 still reports the whole length, 3, with the truncation warning.
  EXPECT_EQ("01004", run(ulncCHAR_CHAR, ULN_CTYPE_CHAR, sOut, 0));
  EXPECT_EQ(3, mLength.mTotal);
  EXPECT_EQ('x', sOut[0]);
  EXPECT_EQ(1u, mBuffer.mStatus);
  // BIT into one byte: the digit, then the terminator over it.
  const acp_uint8_t sBit = 0x80;
  column(ULN_MTYPE_BIT, &sBit, 1, 1);
  // One byte holds the digit first, then the terminator replaces it: written and total are both 1
  // and sOut[0] is 0.
  EXPECT_EQ("01004", run(ulncBIT_CHAR, ULN_CTYPE_CHAR, sOut, 1));
  EXPECT_EQ(1, mLength.mWritten);
  EXPECT_EQ(1, mLength.mTotal);
  EXPECT_EQ(0, sOut[0]);
  // BYTE into four bytes: one whole byte of digits.
  const acp_uint8_t sBytes[2] = {0x0A, 0xFF};
  column(ULN_MTYPE_BYTE, sBytes, 2);
  // "0A" and a terminator use 3 bytes; "FF" does not fit in the last byte, so one byte's digits
  // out of a total of 4 are delivered.
  EXPECT_EQ("01004", run(ulncBYTE_CHAR, ULN_CTYPE_CHAR, sOut, 4));
  EXPECT_STREQ("0A", sOut);
  EXPECT_EQ(4, mLength.mTotal);
  // A NULL buffer with a size: the terminating step fails.
  text(ULN_MTYPE_CHAR, "abc");
  acp_sint32_t sResult = 0;
  // A null target with a size returns -1 but records no diagnostic, so the state is "".
  EXPECT_EQ("", run(ulncCHAR_CHAR, ULN_CTYPE_CHAR, nullptr, 4, &sResult));
  EXPECT_EQ(-1, sResult);
  // An odd wide buffer is made even and told so.
  text(ULN_MTYPE_CHAR, "abcdef");
  char16_t sWide[8];
  // Size 7 is lowered to 6, which is 2 units plus the terminator, so "ab" is delivered with 01004.
  EXPECT_EQ("01004", run(ulncCHAR_WCHAR, ULN_CTYPE_WCHAR, sWide, 7));
  EXPECT_EQ(6, mBuffer.mBufferSize);
  EXPECT_EQ(u"ab", std::u16string(sWide));
  // Below 2 bytes no wide terminator is written.
  sWide[0] = u'x';
  // A size of 1 cannot hold even the wide terminator, so sWide[0] keeps its 'x'.
  EXPECT_EQ("01004", run(ulncCHAR_WCHAR, ULN_CTYPE_WCHAR, sWide, 1));
  EXPECT_EQ(u'x', sWide[0]);
  // A NIBBLE needs 4 bytes for one wide digit.
  const acp_uint8_t sNibble = 0x50;
  column(ULN_MTYPE_NIBBLE, &sNibble, 1, 1);
  // One wide digit plus a terminator needs 4 bytes; with 3 nothing is written, and the total is
  // the 2 bytes of the single digit.
  EXPECT_EQ("01004", run(ulncNIBBLE_WCHAR, ULN_CTYPE_WCHAR, sWide, 3));
  EXPECT_EQ(0, mLength.mWritten);
  EXPECT_EQ(2, mLength.mTotal);
}

TEST_F(ConvText, WideRefusesBinaryButDumpsBytes) {
  const acp_uint8_t sBytes[2] = {0x0A, 0xFF};
  char16_t sWide[8];
  // Both MTYPEs get a WCHAR converter from the matrix, and it refuses with HY003 and a message
  // containing "-8".
  for (const acp_uint32_t sMTYPE : {ULN_MTYPE_BINARY, ULN_MTYPE_GEOMETRY}) {
    column(sMTYPE, sBytes, 2);
    acp_sint32_t sResult = 0;
    EXPECT_EQ("HY003", run(ulnConvGetFilter(ULN_CTYPE_WCHAR, sMTYPE), ULN_CTYPE_WCHAR, sWide, 16, &sResult));
    EXPECT_EQ(-1, sResult);
    EXPECT_NE(std::string::npos, message().find("-8"));
  }
  column(ULN_MTYPE_BYTE, sBytes, 2);
  // BYTE into WCHAR dumps hex: 2 bytes give 4 units, a total of 8 bytes.
  EXPECT_EQ("", run(ulncBYTE_WCHAR, ULN_CTYPE_WCHAR, sWide, 16));
  EXPECT_EQ(u"0AFF", std::u16string(sWide));
  EXPECT_EQ(8, mLength.mTotal);
}

TEST_F(ConvText, DateTextThatCannotBePrintedIsRefused) {
  // A format with "B" cannot be printed, so the converter refuses with 22007 and returns -1.
  mDbc->mDateFormat = const_cast<acp_char_t*>("YYYY-MM-DD B");
  date(2024, 1, 1, 0, 0, 0);
  char sOut[40];
  acp_sint32_t sResult = 0;
  EXPECT_EQ("22007", run(ulncDATE_CHAR, ULN_CTYPE_CHAR, sOut, sizeof(sOut), &sResult));
  // The format is reset before the result check so later tests use the default.
  mDbc->mDateFormat = nullptr;
  EXPECT_EQ(-1, sResult);
}

// ---- integer and bit targets ---------------------------------------------------------

struct Target {
  acp_uint32_t mCTYPE;
  const char* mName;
  // Width of the stored value in bytes: 1, 2, 4 or 8.
  acp_uint32_t mWidth;
  bool mUnsigned;
  // Limits are held as long double so one type carries every target's minimum and maximum.
  long double mMin;
  long double mMax;
};

// Each signed and unsigned integer width; BIT is checked separately in IntegerTargetRules.
const Target kTargets[] = {
    {ULN_CTYPE_STINYINT, "STINYINT", 1, false, std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max()},
    {ULN_CTYPE_UTINYINT, "UTINYINT", 1, true, 0, std::numeric_limits<uint8_t>::max()},
    {ULN_CTYPE_SSHORT, "SSHORT", 2, false, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()},
    {ULN_CTYPE_USHORT, "USHORT", 2, true, 0, std::numeric_limits<uint16_t>::max()},
    {ULN_CTYPE_SLONG, "SLONG", 4, false, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
    {ULN_CTYPE_ULONG, "ULONG", 4, true, 0, std::numeric_limits<uint32_t>::max()},
    {ULN_CTYPE_SBIGINT, "SBIGINT", 8, false, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
    {ULN_CTYPE_UBIGINT, "UBIGINT", 8, true, 0, std::numeric_limits<uint64_t>::max()},
};

// The stored bytes of a target as a number.
long double sStored(const Target& aTarget, const acp_uint8_t* aOut) {
  // Reads width bytes in host order and applies the signedness. For example, one byte 0xFF is 255
  // unsigned and -1 signed.
  switch (aTarget.mWidth) {
    case 1: return aTarget.mUnsigned ? static_cast<long double>(aOut[0]) : static_cast<int8_t>(aOut[0]);
    case 2: {
      uint16_t v;
      std::memcpy(&v, aOut, 2);
      return aTarget.mUnsigned ? static_cast<long double>(v) : static_cast<int16_t>(v);
    }
    case 4: {
      uint32_t v;
      std::memcpy(&v, aOut, 4);
      return aTarget.mUnsigned ? static_cast<long double>(v) : static_cast<int32_t>(v);
    }
    default: {
      uint64_t v;
      std::memcpy(&v, aOut, 8);
      return aTarget.mUnsigned ? static_cast<long double>(v) : static_cast<long double>(static_cast<int64_t>(v));
    }
  }
}

std::string sDecimalText(long double aValue) {
  char s[64];
  // %.0Lf prints without a fraction, for example -129 for the STINYINT minimum minus one.
  snprintf(s, sizeof(s), "%.0Lf", aValue);
  return s;
}

// Every limit and its neighbours, from text, BIGINT, DOUBLE and NUMERIC
// sources, into every integer target; the outcome computed from the
// target's numeric_limits.
TEST_F(ConvText, IntegerTargetsAtTheirLimits) {
  enum Source { kText, kBigint, kDouble, kNumeric };
  for (const Target& t : kTargets) {
    // Both limits, one step beyond each, and 0 and -1. For STINYINT these are -129, -128, 127,
    // 128, 0 and -1.
    std::vector<long double> sValues = {t.mMin - 1, t.mMin, t.mMax, t.mMax + 1, 0, -1};
    for (const long double v : sValues) {
      for (const Source s : {kText, kBigint, kDouble, kNumeric}) {
        ulnConvFunction f = nullptr;
        bool sRepresentable = true;
        // The source's own limits.
        if (s == kText) {
          text(ULN_MTYPE_VARCHAR, sDecimalText(v));
          f = ulnConvGetFilter(t.mCTYPE, ULN_MTYPE_VARCHAR);
        } else if (s == kBigint) {
          // A BIGINT source cannot hold values beyond 64-bit signed, such as the UBIGINT maximum,
          // so those values are skipped.
          sRepresentable = v >= -9223372036854775808.0L && v <= 9223372036854775807.0L;
          if (!sRepresentable) continue;
          fixed<acp_sint64_t>(ULN_MTYPE_BIGINT, static_cast<acp_sint64_t>(v));
          f = ulnConvGetFilter(t.mCTYPE, ULN_MTYPE_BIGINT);
        } else if (s == kDouble) {
          const acp_double_t d = static_cast<acp_double_t>(v);
          // Values a double would round are skipped; for example, 9223372036854775807 is not exact
          // in a double.
          if (static_cast<long double>(d) != v) continue;  // not exact in a double
          fixed<acp_double_t>(ULN_MTYPE_DOUBLE, d);
          f = ulnConvGetFilter(t.mCTYPE, ULN_MTYPE_DOUBLE);
        } else {
          numeric(sDecimalText(v));
          f = ulnConvGetFilter(t.mCTYPE, ULN_MTYPE_NUMERIC);
        }
        // Every source has a converter to every integer target.
        ASSERT_NE(nullptr, f);
        // Text is read as a signed 64-bit number whatever the target.
        const bool sTextBeyond = s == kText && (v > 9223372036854775807.0L || v < -9223372036854775808.0L);
        const bool sIn = v >= t.mMin && v <= t.mMax && !sTextBeyond;
        // Eight zeroed bytes fit the widest target; the size passed is 8 for all targets.
        acp_uint8_t sOut[8] = {};
        acp_sint32_t sResult = 0;
        const std::string sState = run(f, t.mCTYPE, sOut, 8, &sResult);
        const std::string sWhat = std::string(t.mName) + " from source " + std::to_string(s) + " value " + sDecimalText(v);
        if (sIn) {
          EXPECT_EQ("", sState) << sWhat;
          EXPECT_EQ(0, sResult) << sWhat;
          // The stored value must equal v exactly, and exactly width bytes are written.
          EXPECT_EQ(v, sStored(t, sOut)) << sWhat;
          EXPECT_EQ(static_cast<acp_sint32_t>(t.mWidth), mLength.mWritten) << sWhat;
        } else {
          EXPECT_EQ("22003", sState) << sWhat;
          EXPECT_EQ(-1, sResult) << sWhat;
          // The message names "unsigned" only for a negative value into an unsigned target, not
          // for a value that is too large or for text beyond 64 bits.
          const bool sUnsignedMessage = t.mUnsigned && v < 0 && !sTextBeyond;
          EXPECT_EQ(sUnsignedMessage, message().find("unsigned") != std::string::npos) << sWhat << ": " << message();
        }
      }
    }
  }
}

TEST_F(ConvText, NumericSourcesBeyondTheDecimal) {
  acp_sint64_t sOut = 0;
  // 39 and 40 digits do not fit the 38-digit decimal.
  for (const char* sText : {"123456789012345678901234567890123456789", "1234567890123456789012345678901234567890"}) {
    numeric(sText);
    acp_sint32_t sResult = 0;
    EXPECT_EQ("22003", run(ulncNUMERIC_SBIGINT, ULN_CTYPE_SBIGINT, &sOut, 8, &sResult)) << sText;
    EXPECT_EQ(-1, sResult);
  }
  // The 64-bit signed minimum fits exactly through NUMERIC.
  numeric("-9223372036854775808");
  EXPECT_EQ("", run(ulncNUMERIC_SBIGINT, ULN_CTYPE_SBIGINT, &sOut, 8));
  EXPECT_EQ(INT64_MIN, sOut);
  acp_uint64_t sUnsigned = 0;
  // The 64-bit unsigned maximum fits through NUMERIC, while the same text from CHAR below exceeds
  // the signed 64-bit reading.
  numeric("18446744073709551615");
  EXPECT_EQ("", run(ulncNUMERIC_UBIGINT, ULN_CTYPE_UBIGINT, &sUnsigned, 8));
  EXPECT_EQ(UINT64_MAX, sUnsigned);
  text(ULN_MTYPE_CHAR, "18446744073709551615");
  EXPECT_EQ("22003", run(ulncCHAR_UBIGINT, ULN_CTYPE_UBIGINT, &sUnsigned, 8));
}

TEST_F(ConvText, IntegerTargetRules) {
  struct Case {
    const char* mWhat;
    std::function<void(ConvText*)> mSetUp;
    acp_uint32_t mCTYPE;
    // The expected SQLSTATE: "" for none, 01xxx for a warning, others for errors.
    const char* mState;
    // The value expected in the target when the state is not an error.
    long double mStored;
    // Text the message must contain; "" skips the check.
    const char* mMessagePart;
  };
  const Case sCases[] = {
      {"text -12.50 to SLONG", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "  -12.50 "); }, ULN_CTYPE_SLONG, "01S07", -12, ""},
      {"text -12.50 to ULONG", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "-12.50"); }, ULN_CTYPE_ULONG, "22003", 0, "unsigned"},
      {"text -0.5 to ULONG", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "-0.5"); }, ULN_CTYPE_ULONG, "01S07", 0, ""},
      {"NUMERIC -0.5 to ULONG", [](ConvText* t) { t->numeric("-0.5"); }, ULN_CTYPE_ULONG, "22003", 0, "unsigned"},
      {"blanks to SSHORT", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "   "); }, ULN_CTYPE_SSHORT, "", 0, ""},
      {"letter to SSHORT", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "12a"); }, ULN_CTYPE_SSHORT, "22018", 0, ""},
      {"letter to BIT", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "1x"); }, ULN_CTYPE_BIT, "22018", 0, ""},
      {"exponent 1.5E1", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "1.5E1"); }, ULN_CTYPE_SLONG, "", 15, ""},
      {"exponent 15E-1", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "15E-1"); }, ULN_CTYPE_SLONG, "01S07", 1, ""},
      {"exponent beyond", [](ConvText* t) { t->text(ULN_MTYPE_CHAR, "1E300"); }, ULN_CTYPE_SBIGINT, "22003", 0, ""},
      {"SMALLINT -1 to USHORT", [](ConvText* t) { t->fixed<acp_sint16_t>(ULN_MTYPE_SMALLINT, -1); }, ULN_CTYPE_USHORT, "22003", 0, "unsigned"},
      {"SMALLINT 300 to UTINYINT", [](ConvText* t) { t->fixed<acp_sint16_t>(ULN_MTYPE_SMALLINT, 300); }, ULN_CTYPE_UTINYINT, "22003", 0, ""},
      {"INTEGER 2 to BIT", [](ConvText* t) { t->fixed<acp_sint32_t>(ULN_MTYPE_INTEGER, 2); }, ULN_CTYPE_BIT, "22003", 0, ""},
      {"INTEGER -1 to BIT", [](ConvText* t) { t->fixed<acp_sint32_t>(ULN_MTYPE_INTEGER, -1); }, ULN_CTYPE_BIT, "22003", 0, ""},
      {"DOUBLE 2147483647.0", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 2147483647.0); }, ULN_CTYPE_SLONG, "", 2147483647, ""},
      {"DOUBLE 2147483647.9", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 2147483647.9); }, ULN_CTYPE_SLONG, "22003", 0, ""},
      {"REAL 2^31 to SLONG", [](ConvText* t) { t->fixed<acp_float_t>(ULN_MTYPE_REAL, 2147483648.0f); }, ULN_CTYPE_SLONG, "22003", 0, ""},
      {"DOUBLE 3.7 to SSHORT", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 3.7); }, ULN_CTYPE_SSHORT, "01S07", 3, ""},
      {"DOUBLE NaN", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, std::nan("")); }, ULN_CTYPE_SLONG, "22003", 0, ""},
      {"DOUBLE 1.0 to BIT", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 1.0); }, ULN_CTYPE_BIT, "", 1, ""},
      {"DOUBLE 1.5 to BIT", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 1.5); }, ULN_CTYPE_BIT, "01S07", 1, ""},
      {"DOUBLE 0.0 to BIT", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 0.0); }, ULN_CTYPE_BIT, "", 0, ""},
      {"DOUBLE 2.0 to BIT", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, 2.0); }, ULN_CTYPE_BIT, "22003", 0, ""},
      {"DOUBLE -0.1 to BIT", [](ConvText* t) { t->fixed<acp_double_t>(ULN_MTYPE_DOUBLE, -0.1); }, ULN_CTYPE_BIT, "22003", 0, ""},
      {"text 0.5 to BIT", [](ConvText* t) { t->text(ULN_MTYPE_VARCHAR, "0.5"); }, ULN_CTYPE_BIT, "01S07", 1, ""},
      {"NUMERIC 123.45 to STINYINT", [](ConvText* t) { t->numeric("123.45"); }, ULN_CTYPE_STINYINT, "01S07", 123, ""},
      {"NUMERIC 128 to STINYINT", [](ConvText* t) { t->numeric("128"); }, ULN_CTYPE_STINYINT, "22003", 0, ""},
      {"NUMERIC 1 to BIT", [](ConvText* t) { t->numeric("1"); }, ULN_CTYPE_BIT, "", 1, ""},
      {"VARBIT 1000 to SLONG",
       [](ConvText* t) {
         // The four bits "1000" are expected to store 1, not 8.
         const acp_uint8_t v = 0x80;
         t->column(ULN_MTYPE_VARBIT, &v, 1, 4);
       },
       ULN_CTYPE_SLONG, "", 1, ""},
      {"BIT 0 to UBIGINT",
       [](ConvText* t) {
         const acp_uint8_t v = 0x00;
         t->column(ULN_MTYPE_BIT, &v, 1, 1);
       },
       ULN_CTYPE_UBIGINT, "", 0, ""},
      {"INTERVAL to SLONG", [](ConvText* t) { t->interval(1, 0); }, ULN_CTYPE_SLONG, "07006", 0, ""},
      {"INTERVAL to BIT", [](ConvText* t) { t->interval(1, 0); }, ULN_CTYPE_BIT, "07006", 0, ""},
      {"NVARCHAR 42 to SSHORT", [](ConvText* t) { t->national(ULN_MTYPE_NVARCHAR, u"42"); }, ULN_CTYPE_SSHORT, "", 42, ""},
      {"NCHAR 1 to BIT", [](ConvText* t) { t->national(ULN_MTYPE_NCHAR, u" 1 "); }, ULN_CTYPE_BIT, "", 1, ""},
  };
  for (const Case& c : sCases) {
    c.mSetUp(this);
    // The converter is taken from the matrix using the column's own MTYPE.
    const ulnConvFunction f = ulnConvGetFilter(c.mCTYPE, mColumn.mMTYPE);
    ASSERT_NE(nullptr, f) << c.mWhat;
    // Zeroed so a one-byte BIT result can be read from sOut[0].
    acp_uint8_t sOut[8] = {};
    acp_sint32_t sResult = 0;
    EXPECT_EQ(c.mState, run(f, c.mCTYPE, sOut, 8, &sResult)) << c.mWhat;
    // Only non-01 states are errors. For example, "-12.50" into SLONG warns 01S07, returns 0 and
    // stores -12.
    const bool sError = c.mState[0] != '\0' && std::string(c.mState).compare(0, 2, "01") != 0;
    EXPECT_EQ(sError ? -1 : 0, sResult) << c.mWhat;
    if (!sError) {
      // BIT has no entry in kTargets, so the fallback reads the single byte.
      const Target* t = nullptr;
      for (const Target& k : kTargets) {
        if (k.mCTYPE == c.mCTYPE) t = &k;
      }
      const long double sGot = t != nullptr ? sStored(*t, sOut) : sOut[0];
      EXPECT_EQ(c.mStored, sGot) << c.mWhat;
      EXPECT_EQ(0u, mBuffer.mStatus) << c.mWhat;  // 01S07 leaves the status alone
    }
    if (c.mMessagePart[0] != '\0') {
      EXPECT_NE(std::string::npos, message().find(c.mMessagePart)) << c.mWhat;
    }
  }
  // No buffer: HY009, nothing stored.
  fixed<acp_sint32_t>(ULN_MTYPE_INTEGER, 5);
  // A null target reports HY009.
  EXPECT_EQ("HY009", run(ulncINTEGER_SLONG, ULN_CTYPE_SLONG, nullptr, 4));
}

}  // namespace
