// Column values: decoding and walking wire values of every MTYPE (NULL
// forms included, from byte vectors), rows whose length fields lie, the
// conversion entry, hexadecimal dumps, text to integer and the numeric-
// literal check.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "UlnTestUtil.h"
#include "ulnConv.h"

namespace {

// Decodes wire bytes into one column that tests then inspect or walk.
class Data : public ulntest::StatementFamily {
 protected:
  void SetUp() override {
    StatementFamily::SetUp();
  }
  // Decodes aWire (all of it is the row) as aMTYPE.
  acp_sint32_t decode(acp_uint32_t aMTYPE, const std::vector<acp_uint8_t>& aWire) {
    // The column is reinitialized so nothing from an earlier decode remains.
    ulnColumnInitialize(&mColumn, 1, aMTYPE);
    // The wire is kept in the fixture because decoded columns can point into it, as the VARCHAR
    // check shows. Its exact size lets ASan catch reads past the row.
    mWire = aWire;
    return ulnDataBuildColumnFromMT(&mFn, mWire.data(), static_cast<acp_uint32_t>(mWire.size()), &mColumn);
  }
  ulnColumn mColumn;
  std::vector<acp_uint8_t> mWire;
};

TEST_F(Data, EveryMTypeDecodesAndWalks) {
  struct Case {
    acp_uint32_t mMType;
    std::vector<acp_uint8_t> mWire;
    acp_sint32_t mDataLength;  // -1: NULL
    // Bytes the value occupies in the row, which is also where the walk must land.
    acp_uint32_t mWireLength;
    // The expected mPrecision: a bit or nibble count, otherwise 0.
    acp_uint32_t mUnits;
  };
  // Length-prefixed types with a zero length decode as NULL, and fixed types use a reserved
  // pattern, such as 0x8000 for SMALLINT. BIT has a 4-byte count before its data: 9 bits need 2
  // bytes, so the wire length is 6.
  const std::vector<Case> sCases = {
      {ULN_MTYPE_NULL, {0}, -1, 1, 0},
      {ULN_MTYPE_VARCHAR, {0, 3, 'a', 'b', 'c'}, 3, 5, 0},
      {ULN_MTYPE_VARCHAR, {0, 0}, -1, 2, 0},
      {ULN_MTYPE_CHAR, {0, 1, 'x'}, 1, 3, 0},
      {ULN_MTYPE_NVARCHAR, {0, 2, 0xAC, 0x00}, 2, 4, 0},
      {ULN_MTYPE_BYTE, {0, 0}, -1, 2, 0},
      {ULN_MTYPE_VARBYTE, {0, 2, 1, 2}, 2, 4, 0},
      {ULN_MTYPE_NUMERIC, {2, 193, 12}, 22, 3, 0},
      {ULN_MTYPE_NUMERIC, {0}, -1, 1, 0},
      {ULN_MTYPE_FLOAT, {1, 0x80}, 22, 2, 0},
      {ULN_MTYPE_BIT, {0, 0, 0, 9, 0xFF, 0x80}, 2, 6, 9},
      {ULN_MTYPE_VARBIT, {0, 0, 0, 0}, -1, 4, 0},
      {ULN_MTYPE_SMALLINT, {0xFF, 0xFE}, 2, 2, 0},
      {ULN_MTYPE_SMALLINT, {0x80, 0x00}, -1, 2, 0},
      {ULN_MTYPE_INTEGER, {0, 0, 1, 0}, 4, 4, 0},
      {ULN_MTYPE_INTEGER, {0x80, 0, 0, 0}, -1, 4, 0},
      {ULN_MTYPE_BIGINT, {0, 0, 0, 0, 0, 0, 0, 7}, 8, 8, 0},
      {ULN_MTYPE_BIGINT, {0x80, 0, 0, 0, 0, 0, 0, 0}, -1, 8, 0},
      {ULN_MTYPE_REAL, {0x3F, 0x80, 0, 0}, 4, 4, 0},
      {ULN_MTYPE_REAL, {0x7F, 0x80, 0, 0}, -1, 4, 0},
      {ULN_MTYPE_DOUBLE, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, 8, 8, 0},
      {ULN_MTYPE_DOUBLE, {0xFF, 0xF0, 0, 0, 0, 0, 0, 1}, -1, 8, 0},
      {ULN_MTYPE_BINARY, {0, 0, 0, 2, 9, 9, 9, 9, 0xAB, 0xCD}, 2, 10, 0},
      {ULN_MTYPE_BINARY, {0, 0, 0, 0, 0, 0, 0, 0}, -1, 8, 0},
      {ULN_MTYPE_NIBBLE, {3, 0x12, 0x30}, 2, 3, 3},
      {ULN_MTYPE_NIBBLE, {255}, -1, 1, 0},
      {ULN_MTYPE_TIMESTAMP, {0x07, 0xE8, 0x04, 0x2A, 0x50, 0x50, 0x00, 0x05}, 8, 8, 0},
      {ULN_MTYPE_TIMESTAMP, {0x80, 0x00, 0, 0, 0, 0, 0, 0}, -1, 8, 0},
      {ULN_MTYPE_INTERVAL, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}, 16, 16, 0},
      {ULN_MTYPE_INTERVAL, {0x80, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}, -1, 16, 0},
  };
  for (const Case& c : sCases) {
    ASSERT_EQ(0, decode(c.mMType, c.mWire)) << c.mMType;
    EXPECT_EQ(c.mDataLength, mColumn.mDataLength) << c.mMType;
    EXPECT_EQ(c.mWireLength, mColumn.mMtLength) << c.mMType;
    EXPECT_EQ(c.mUnits, mColumn.mPrecision) << c.mMType;
    // Walking from offset 0 must end where the decoder says the value ends.
    acp_uint32_t sOffset = 0;
    EXPECT_EQ(0, ulnDataGetNextColumnOffset(c.mMType, mWire.data(), static_cast<acp_uint32_t>(mWire.size()), &sOffset));
    EXPECT_EQ(c.mWireLength, sOffset) << c.mMType;
  }
  // Values in host order and pointers into the row.
  ASSERT_EQ(0, decode(ULN_MTYPE_SMALLINT, {0xFF, 0xFE}));
  acp_sint16_t sShort = 0;
  memcpy(&sShort, mColumn.mData, 2);
  EXPECT_EQ(-2, sShort);
  ASSERT_EQ(0, decode(ULN_MTYPE_VARCHAR, {0, 3, 'a', 'b', 'c'}));
  // VARCHAR data is not copied; it points just past the 2-byte length inside the row.
  EXPECT_EQ(mWire.data() + 2, mColumn.mData);
  ASSERT_EQ(0, decode(ULN_MTYPE_NUMERIC, {3, 194, 1, 23}));
  // The decoded numeric is a cmtNumeric; these fields are the ones the converters read.
  const cmtNumeric* sNumeric = reinterpret_cast<const cmtNumeric*>(mColumn.mData);
  EXPECT_EQ(1, sNumeric->mSize);
  EXPECT_EQ(123, sNumeric->mMantissa[0]);
  EXPECT_EQ(3, sNumeric->mPrecision);
  EXPECT_EQ(0, sNumeric->mScale);
  EXPECT_EQ(1, sNumeric->mSign);
  // The large objects: the lob header and inline data walk; locator data
  // follows only when its flag says so.
  std::vector<acp_uint8_t> sLob(17, 0);
  sLob[7] = 5;      // locator
  sLob[15] = 3;     // size
  sLob[16] = 1;     // data follows
  sLob.insert(sLob.end(), {'x', 'y', 'z'});
  acp_uint32_t sOffset = 0;
  // With the flag set, the header and 3 data bytes are walked: 17 + 3 = 20.
  EXPECT_EQ(0, ulnDataGetNextColumnOffset(ULN_MTYPE_CLOB, sLob.data(), 20, &sOffset));
  EXPECT_EQ(20u, sOffset);
  // With the flag cleared, only the 17-byte header is walked, though 20 bytes are available.
  sLob[16] = 0;
  sOffset = 0;
  EXPECT_EQ(0, ulnDataGetNextColumnOffset(ULN_MTYPE_BLOB_LOCATOR, sLob.data(), 20, &sOffset));
  EXPECT_EQ(17u, sOffset);
  // Types that cannot be walked leave the offset.
  for (acp_uint32_t sType : {ULN_MTYPE_NUMBER, ULN_MTYPE_DATE, ULN_MTYPE_TIME, ULN_MTYPE_GEOMETRY, ULN_MTYPE_MAX}) {
    // The walk returns -1 and leaves the offset at 3.
    sOffset = 3;
    EXPECT_EQ(-1, ulnDataGetNextColumnOffset(sType, sLob.data(), 20, &sOffset));
    EXPECT_EQ(3u, sOffset);
  }
}

TEST_F(Data, ValuesThatPassTheRowFailTheirRow) {
  // Length fields claiming more than the row holds: an orderly protocol
  // error, never a read past the row (ASan watches the exact-size vectors).
  struct Case {
    acp_uint32_t mMType;
    std::vector<acp_uint8_t> mWire;
  };
  const std::vector<Case> sCases = {
      {ULN_MTYPE_VARCHAR, {0, 9, 'a'}},         {ULN_MTYPE_VARCHAR, {0}},
      {ULN_MTYPE_BINARY, {0, 0, 1, 0, 0, 0}},   {ULN_MTYPE_NUMERIC, {5, 193}},
      {ULN_MTYPE_BIT, {0, 0, 1, 0}},            {ULN_MTYPE_NIBBLE, {9, 1}},
      {ULN_MTYPE_INTEGER, {0, 0}},              {ULN_MTYPE_TIMESTAMP, {7, 0xE8, 4}},
      {ULN_MTYPE_INTERVAL, {0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : sCases) {
    // Both decoding and walking refuse each lying value.
    EXPECT_EQ(-1, decode(c.mMType, c.mWire)) << c.mMType;
    acp_uint32_t sOffset = 0;
    EXPECT_EQ(-1, ulnDataGetNextColumnOffset(c.mMType, mWire.data(), static_cast<acp_uint32_t>(mWire.size()),
                                             &sOffset))
        << c.mMType;
  }
  // Records accumulate over the loop; the first one already shows the protocol error.
  EXPECT_EQ("HY000", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_NE(std::string::npos, ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage.find("Invalid Protocol"));
  // A row walked past its end stops there.
  const std::vector<acp_uint8_t> sRow = {0, 1, 'a', 0, 5, 'b'};
  acp_uint32_t sOffset = 0;
  EXPECT_EQ(0, ulnDataGetNextColumnOffset(ULN_MTYPE_VARCHAR, sRow.data(), 6, &sOffset));
  EXPECT_EQ(-1, ulnDataGetNextColumnOffset(ULN_MTYPE_VARCHAR, sRow.data(), 6, &sOffset));
  // The failed walk leaves the offset at the start of the second value.
  EXPECT_EQ(3u, sOffset);
}

TEST_F(Data, UndecodedTypesFailInOrder) {
  EXPECT_EQ(-1, decode(ULN_MTYPE_NUMBER, {2, 193, 1}));
  ulntest::Diag sDiag = ulntest::diagOf(SQL_HANDLE_STMT, mStmt);
  EXPECT_EQ("HY000", sDiag.mState);
  EXPECT_NE(std::string::npos, sDiag.mMessage.find("(10002)"));
  EXPECT_EQ(-1, decode(ULN_MTYPE_GEOMETRY, {0, 0, 0, 0, 0, 0, 0, 0}));
  // The GEOMETRY refusal is the second record, since the first is still present.
  EXPECT_NE(std::string::npos, ulntest::diagOf(SQL_HANDLE_STMT, mStmt, 2).mMessage.find("(10003)"));
  // A numeric the decoder refuses.
  EXPECT_EQ(-1, decode(ULN_MTYPE_NUMERIC, std::vector<acp_uint8_t>(23, 22)));
}

TEST_F(Data, BookmarkColumn) {
  ulnColumn sColumn;
  ulnColumnInitialize(&sColumn, 0, ULN_MTYPE_NULL);
  // The bookmark is 0x100000007; only its low 32 bits, 7, are kept as an INTEGER, in 8-aligned
  // storage.
  ulnDataBuildColumnZero(&mFn, 0x100000007LL, &sColumn);
  EXPECT_EQ(ULN_MTYPE_INTEGER, sColumn.mMTYPE);
  EXPECT_EQ(4, sColumn.mDataLength);
  acp_sint32_t sLow = 0;
  memcpy(&sLow, sColumn.mData, 4);
  EXPECT_EQ(7, sLow);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(sColumn.mData) % 8);
  // With variable bookmarks the whole value is kept as an 8-byte BIGINT.
  mStmt->mAttrUseBookMarks = SQL_UB_VARIABLE;
  ulnDataBuildColumnZero(&mFn, 0x100000007LL, &sColumn);
  EXPECT_EQ(ULN_MTYPE_BIGINT, sColumn.mMTYPE);
  EXPECT_EQ(8, sColumn.mDataLength);
}

TEST_F(Data, ConversionEntry) {
  acp_sint32_t sIndicator = 99;
  acp_sint32_t sLength = 99;
  ulnIndLenPair sBoth = {&sLength, &sIndicator};
  // One pointer serves as both the length and the indicator.
  ulnIndLenPair sOne = {&sLength, &sLength};
  ulnIndLenPair sNone = {nullptr, nullptr};

  // An empty VARCHAR is NULL: indicator -1, the separate length 0.
  ASSERT_EQ(0, decode(ULN_MTYPE_VARCHAR, {0, 0}));
  acp_uint8_t sBytes[16];
  ulnConvBuffer sBuf = {ULN_CTYPE_BINARY, sBytes, 4, nullptr, 0};
  // The indicator takes -1 and the separate length gets 0.
  EXPECT_EQ(0, ulnConvert(&mFn, &sBuf, &mColumn, 1, &sBoth));
  EXPECT_EQ(-1, sIndicator);
  EXPECT_EQ(0, sLength);
  EXPECT_EQ(0u, sBuf.mStatus);
  sLength = 99;
  EXPECT_EQ(0, ulnConvert(&mFn, &sBuf, &mColumn, 1, &sOne));
  EXPECT_EQ(-1, sLength);  // one pointer for both: the indicator wins
  // Without an indicator: 22002 and the column fails.
  EXPECT_EQ(0, ulnConvert(&mFn, &sBuf, &mColumn, 3, &sNone));
  EXPECT_EQ(ULN_CONV_STATUS_FAILED, sBuf.mStatus);
  EXPECT_EQ("22002", ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mState);

  // Ten bytes into a 4-byte buffer: pieces of 4, 4 and 2, the total counting
  // what was left before each piece; delivered whole, the position resets.
  ASSERT_EQ(0, decode(ULN_MTYPE_VARCHAR, {0, 10, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  // The status is cleared because it still holds FAILED from the previous call.
  sBuf.mStatus = 0;
  const acp_sint32_t sTotals[] = {10, 6, 2};
  std::string sJoined;
  for (acp_sint32_t sTotal : sTotals) {
    EXPECT_EQ(0, ulnConvert(&mFn, &sBuf, &mColumn, 1, &sOne));
    EXPECT_EQ(sTotal, sLength);
    // A BINARY target has no terminator, so each piece carries min(total, 4) bytes: 4, 4 and 2.
    sJoined.append(reinterpret_cast<char*>(sBytes), static_cast<size_t>(sTotal < 4 ? sTotal : 4));
  }
  EXPECT_EQ("0123456789", sJoined);
  EXPECT_EQ(0u, mColumn.mDeliveredLen);
  // The final call is whole, but the status set by earlier pieces stays TRUNCATED.
  EXPECT_EQ(ULN_CONV_STATUS_TRUNCATED, sBuf.mStatus);

  // A pair the matrix lacks: 07006 and the column fails.
  ulnConvBuffer sInterval = {ULN_CTYPE_INTERVAL, sBytes, 16, nullptr, 0};
  EXPECT_EQ(0, ulnConvert(&mFn, &sInterval, &mColumn, 1, &sBoth));
  EXPECT_EQ(ULN_CONV_STATUS_FAILED, sInterval.mStatus);
  // The last record is read, since earlier calls left records of their own.
  EXPECT_EQ("07006", ulntest::diagOf(SQL_HANDLE_STMT, mStmt, ulntest::diagCount(mStmt)).mState);

  // Fixed values: the length, and the indicator 0 when it is its own pointer.
  ASSERT_EQ(0, decode(ULN_MTYPE_BIGINT, {0, 0, 0, 0, 0, 0, 0, 7}));
  acp_double_t sDouble = 0;
  ulnConvBuffer sDoubleBuf = {ULN_CTYPE_DOUBLE, reinterpret_cast<acp_uint8_t*>(&sDouble), 8, nullptr, 0};
  sIndicator = 99;
  EXPECT_EQ(0, ulnConvert(&mFn, &sDoubleBuf, &mColumn, 1, &sBoth));
  // BIGINT 7 is converted to 7.0; the length is 8 and the indicator is set to 0.
  EXPECT_EQ(7.0, sDouble);
  EXPECT_EQ(8, sLength);
  EXPECT_EQ(0, sIndicator);
  // A NULL column never reaches its conversion.
  ASSERT_EQ(0, decode(ULN_MTYPE_BIGINT, {0x80, 0, 0, 0, 0, 0, 0, 0}));
  sDouble = 5;
  EXPECT_EQ(0, ulnConvert(&mFn, &sDoubleBuf, &mColumn, 1, &sBoth));
  // The NULL leaves the target at 5 and only sets the indicator.
  EXPECT_EQ(5.0, sDouble);
  EXPECT_EQ(-1, sIndicator);
  // A conversion that fails marks its column.
  ASSERT_EQ(0, decode(ULN_MTYPE_INTERVAL, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}));
  ulnConvBuffer sNum = {ULN_CTYPE_NUMERIC, sBytes, 16, nullptr, 0};
  EXPECT_EQ(0, ulnConvert(&mFn, &sNum, &mColumn, 1, &sBoth));
  EXPECT_EQ(ULN_CONV_STATUS_FAILED, sNum.mStatus);
}

TEST(UlnConv, CopyAndHexDumps) {
  acp_uint8_t sDest[4] = {};
  const acp_uint8_t sSrc[] = {1, 2, 3, 4, 5};
  // Copies min(destination size, source size) bytes; a null destination copies nothing.
  EXPECT_EQ(4u, ulnConvCopy(sDest, 4, sSrc, 5));
  EXPECT_EQ(2u, ulnConvCopy(sDest, 4, sSrc, 2));
  EXPECT_EQ(0u, ulnConvCopy(nullptr, 4, sSrc, 2));

  const acp_uint8_t sBytes[] = {0xAB, 0x01, 0xF0};
  acp_uint8_t sOut[32];
  memset(sOut, '#', sizeof(sOut));
  // Six bytes fit 2 bytes of digits with one byte spare, but that byte is not written: the '#' at
  // index 4 stays.
  EXPECT_EQ(4, ulnConvDumpAsChar(sOut, 6, sBytes, 3));  // 2 bytes leave room for the terminator
  EXPECT_EQ(0, memcmp("AB01#", sOut, 5));
  EXPECT_EQ(6, ulnConvDumpAsChar(sOut, 7, sBytes, 3));
  // A size of 0 dumps nothing.
  EXPECT_EQ(0, ulnConvDumpAsChar(sOut, 0, sBytes, 3));
  memset(sOut, 0, sizeof(sOut));
  // Wide digits take 4 bytes per source byte plus a 2-byte terminator: 10 bytes fit 2 source
  // bytes, which is 8 bytes of digits.
  EXPECT_EQ(8, ulnConvDumpAsWChar(sOut, 10, sBytes, 3));
  const acp_uint16_t sWide[] = {'A', 'B', '0', '1'};
  EXPECT_EQ(0, memcmp(sWide, sOut, 8));
  // Five bytes cannot fit one byte's 4 bytes plus a terminator, so nothing is dumped.
  EXPECT_EQ(0, ulnConvDumpAsWChar(sOut, 5, sBytes, 3));
  // With room, all 3 bytes give 6 units, which is 12 bytes.
  EXPECT_EQ(12, ulnConvDumpAsWChar(sOut, 64, sBytes, 3));
  EXPECT_EQ('F', ulnConvNibbleToCharTable[15]);
  EXPECT_EQ('0', ulnConvByteToCharTableLOW[0xF0]);
}

TEST(UlnConv, TextToInteger) {
  struct Case {
    const char* mText;
    acp_sint64_t mValue;
    acp_sint32_t mEnd;  // characters consumed
    bool mRange;
  };
  // Spaces and tabs are skipped but a newline is not. Overflow clamps to the limit and sets
  // ERANGE. Text with no digits consumes nothing.
  const Case sCases[] = {{" \t 42x", 42, 5, false},
                         {"-17", -17, 3, false},
                         {"+0", 0, 2, false},
                         {"99999999999999999999", INT64_MAX, 20, true},
                         {"-9223372036854775808", INT64_MIN, 20, false},
                         {"-9223372036854775809", INT64_MIN, 20, true},
                         {"9223372036854775807", INT64_MAX, 19, false},
                         {"\n5", 0, 0, false},
                         {"-", 0, 0, false},
                         {"abc", 0, 0, false}};
  for (const Case& c : sCases) {
    // errno is reset first because only an overflow sets it.
    errno = 0;
    acp_char_t* sEnd = nullptr;
    EXPECT_EQ(c.mValue, ulncStrToSLong(c.mText, &sEnd, 10)) << c.mText;
    EXPECT_EQ(c.mEnd, sEnd - c.mText) << c.mText;
    EXPECT_EQ(c.mRange, errno == ERANGE) << c.mText;
  }
  acp_char_t* sEnd = nullptr;
  // In base 2, "101" is 5 and the '9' stops the scan.
  EXPECT_EQ(5, ulncStrToSLong("1019", &sEnd, 2));  // "101", then a digit the base lacks
}

TEST(UlnConv, NumericLiterals) {
  struct Case {
    const char* mText;
    acp_sint32_t mValid;
    acp_sint32_t mScale;
  };
  // The scale is the fraction digits minus the exponent, never below 0: "1.5e1" gives 1 - 1 = 0,
  // "1.25E-2" gives 2 + 2 = 4. Empty and blank text is valid with scale 0.
  const Case sCases[] = {{" 12.50 ", 1, 2}, {"1.5e1", 1, 0},  {"15e-1", 1, 1}, {"1e", 0, 0},    {"+", 0, 0},
                         {"", 1, 0},        {"  \t", 1, 0},   {".5", 1, 1},    {"5.", 1, 0},    {"-.", 0, 0},
                         {"1e+", 0, 0},     {"1.2.3", 0, 0},  {"12a", 0, 0},   {"-0.001", 1, 3}, {"1 2", 0, 0},
                         {"1.25E-2", 1, 4}, {"100e-2", 1, 2}};
  for (const Case& c : sCases) {
    // -1 ensures that every case, valid or not, sets the scale.
    acp_sint32_t sScale = -1;
    EXPECT_EQ(c.mValid, ulncIsValidNumericLiterals(c.mText, static_cast<acp_sint32_t>(strlen(c.mText)), &sScale))
        << c.mText;
    EXPECT_EQ(c.mScale, sScale) << c.mText;
  }
  acp_sint32_t sScale = -1;
  EXPECT_EQ(1, ulncIsValidNumericLiterals("\0xyz", 4, &sScale));  // a leading NUL ends the text
}

}  // namespace
