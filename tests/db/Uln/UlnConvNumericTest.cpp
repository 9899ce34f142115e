// Exact numbers: the working numeric's operations, the server value to the
// protocol numeric, decimals, integers, SQL_NUMERIC_STRUCT and text, with an
// unsigned __int128 oracle over 100,000 random values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "mtcNumeric.h"
#include "ulnConv.h"
#include "ulnConvNumeric.h"

namespace {

// The oracle type: any 38-digit decimal magnitude fits, since 10^38 is below 2^128.
typedef unsigned __int128 u128;

// Takes v % 10 and prepends it until v is zero, so zero needs its own case or it would come back
// empty.
std::string digitsOf(u128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v != 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

// The canonical text of sign x aMagnitude x 10^-aScale.
std::string canonical(bool aNegative, u128 aMagnitude, int aScale) {
  // Zero prints as "0" whatever its sign or scale, so "-0" never appears. Otherwise each trailing
  // zero is stripped and the scale drops by one: 1200 at scale 3 becomes 12 at scale 1 and prints
  // "1.2".
  if (aMagnitude == 0) return "0";
  while (aMagnitude % 10 == 0) {
    aMagnitude /= 10;
    aScale--;
  }
  std::string d = digitsOf(aMagnitude);
  std::string s;
  // A scale of zero or below appends zeros: 5 at scale -3 gives "5000".
  if (aScale <= 0) {
    s = d + std::string(static_cast<size_t>(-aScale), '0');
  } else if (static_cast<size_t>(aScale) >= d.size()) {
    s = "0." + std::string(static_cast<size_t>(aScale) - d.size(), '0') + d;
  } else {
    // The point falls inside the digits: 123 at scale 1 gives "12.3".
    s = d.substr(0, d.size() - static_cast<size_t>(aScale)) + "." + d.substr(d.size() - static_cast<size_t>(aScale));
  }
  return (aNegative ? "-" : "") + s;
}

// Converts to a big-endian base-10 working numeric and prints it. Written must equal total, which
// shows the 300-byte buffer held the whole text.
std::string printed(const cmtNumeric& aNumeric) {
  acp_uint8_t sDigits[ULNC_DECIMAL_PRINT_DIGITS];
  ulncNumeric sDecimal;
  ulncNumericInitialize(&sDecimal, 10, ULNC_ENDIAN_BIG, sDigits, sizeof(sDigits));
  EXPECT_EQ(0, ulncCmtNumericToDecimal(&aNumeric, &sDecimal));
  acp_uint8_t sText[300];
  ulnConvLength sLength = {0, 0};
  ulncDecimalPrint(&sDecimal, sText, sizeof(sText), 0, &sLength);
  EXPECT_EQ(sLength.mWritten, sLength.mTotal);
  return std::string(reinterpret_cast<char*>(sText), static_cast<size_t>(sLength.mWritten));
}

// Builds the server image from the text with the largest mantissa, then converts that image;
// either failure is reported with the text.
cmtNumeric fromServer(const std::string& aText) {
  acp_uint8_t sImage[MTD_NUMERIC_SIZE_MAXIMUM + 2] = {};
  EXPECT_EQ(ACI_SUCCESS, mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(sImage), MTD_NUMERIC_MANTISSA_MAXIMUM,
                                        reinterpret_cast<const acp_uint8_t*>(aText.data()),
                                        static_cast<acp_uint32_t>(aText.size())))
      << aText;
  cmtNumeric sOut;
  EXPECT_EQ(0, ulncMtNumericToCmNumeric(&sOut, sImage)) << aText;
  return sOut;
}

// Each of the 100,000 rounds writes one random value as text, reads it back through the server
// image and the working numeric, and compares the result with what the u128 oracle computes on its
// own.
TEST(UlnConvNumeric, RandomValuesKeepTheirTextThroughEveryForm) {
  // A fixed seed makes every run draw the same values.
  std::mt19937_64 rng(20241212);
  for (int n = 0; n < 100000; n++) {
    // From 1 to 38 digits, which fits both the u128 and a precision of 38. Leading digits may be
    // zero, so m can have fewer significant digits or be zero.
    const int sDigits = 1 + static_cast<int>(rng() % 38);
    u128 m = 0;
    for (int i = 0; i < sDigits; i++) m = m * 10 + rng() % 10;
    const int sScale = static_cast<int>(rng() % 41) - 20;
    const bool sNegative = rng() % 2 == 0;
    // The text as a literal: point notation or an exponent.
    std::string sText;
    // Roughly one in three values is written as digits and an exponent: 125 at scale 2 becomes
    // "125e-2".
    if (rng() % 3 == 0) {
      sText = (sNegative ? "-" : "") + digitsOf(m) + "e" + std::to_string(-sScale);
    } else {
      sText = canonical(sNegative, m, sScale);
      // Spaces around some non-zero values check that blanks around the text are accepted.
      if (m != 0 && rng() % 4 == 0) sText = " " + sText + "  ";
    }
    const std::string sExpected = canonical(sNegative, m, sScale);
    const cmtNumeric sNumeric = fromServer(sText);
    ASSERT_EQ(sExpected, printed(sNumeric)) << sText;

    // Text straight into an SQL_NUMERIC_STRUCT: the magnitude without its
    // trailing zeros, least significant byte first.
    SQL_NUMERIC_STRUCT sStruct;
    ulncNumeric sWork;
    // In base 256 little-endian, val[0] receives the least significant byte of the magnitude.
    ulncNumericInitialize(&sWork, 256, ULNC_ENDIAN_LITTLE, sStruct.val, sizeof(sStruct.val));
    ASSERT_EQ(0, ulncCharToNumeric(&sWork, 38, reinterpret_cast<const acp_uint8_t*>(sText.data()),
                                   static_cast<acp_sint32_t>(sText.size())))
        << sText;
    // The oracle strips trailing zeros as well: 1200 at scale 1 becomes 12 at scale -1.
    u128 sStripped = m;
    int sStrippedScale = sScale;
    while (sStripped != 0 && sStripped % 10 == 0) {
      sStripped /= 10;
      sStrippedScale--;
    }
    // All 16 bytes are checked, so bytes above the magnitude must be zero.
    for (int i = 0; i < 16; i++) {
      ASSERT_EQ(static_cast<acp_uint8_t>(sStripped >> (8 * i)), sStruct.val[i]) << sText << " byte " << i;
    }
    // Precision, scale and sign are pinned only for non-zero values. Sign 1 means positive and 0
    // means negative.
    if (sStripped != 0) {
      ASSERT_EQ(static_cast<acp_sint32_t>(digitsOf(sStripped).size()), sWork.mPrecision) << sText;
      ASSERT_EQ(sStrippedScale, sWork.mScale) << sText;
      ASSERT_EQ(sNegative ? 0u : 1u, sWork.mSign) << sText;
    }
  }
}

TEST(UlnConvNumeric, ServerValuesToProtocolNumerics) {
  struct Case {
    const char* mText;
    acp_uint8_t mSize;
    acp_uint8_t mPrecision;
    acp_sint16_t mScale;
    acp_uint8_t mSign;
    acp_uint8_t mFirstByte;
  };
  // "12.30" gives mantissa 123 at scale 1 because the trailing zero goes. "1000" gives 1 at scale
  // -3. 65536 is 0x10000, so it takes 3 bytes with a first byte of 0. That makes mMantissa[0] the
  // least significant byte. Zero has size and precision 0.
  const Case sCases[] = {{"0.5", 1, 1, 1, 1, 5},       {"12.30", 1, 3, 1, 1, 123},   {"1000", 1, 1, -3, 1, 1},
                         {"-1", 1, 1, 0, 0, 1},        {"5.3", 1, 2, 1, 1, 53},      {"0.0012", 1, 2, 4, 1, 12},
                         {"0", 0, 0, 0, 1, 0},         {"65536", 3, 5, 0, 1, 0}};
  for (const Case& c : sCases) {
    const cmtNumeric n = fromServer(c.mText);
    EXPECT_EQ(c.mSize, n.mSize) << c.mText;
    EXPECT_EQ(c.mPrecision, n.mPrecision) << c.mText;
    EXPECT_EQ(c.mScale, n.mScale) << c.mText;
    EXPECT_EQ(c.mSign, n.mSign) << c.mText;
    EXPECT_EQ(c.mFirstByte, n.mMantissa[0]) << c.mText;
  }
  const cmtNumeric sZero = fromServer("0");
  EXPECT_EQ("0", printed(sZero));
  EXPECT_EQ(0.0, ulncCmtNumericToDouble(&sZero));
  // A value longer than a server value is refused.
  acp_uint8_t sLong[23] = {22, 0xC1};
  cmtNumeric sOut;
  EXPECT_EQ(-1, ulncMtNumericToCmNumeric(&sOut, sLong));
}

TEST(UlnConvNumeric, DoubleAndFloatScaleOneStepAtATime) {
  const cmtNumeric a = fromServer("12.5");
  EXPECT_EQ(12.5, ulncCmtNumericToDouble(&a));
  const cmtNumeric b = fromServer("-0.1");
  EXPECT_EQ(-0.1, ulncCmtNumericToDouble(&b));  // 1 / 10 in one step
  const cmtNumeric c = fromServer("1e20");
  // 1e20 is 2^20 times 5^20, and 5^20 fits in a double's 53-bit mantissa, so the value is exact.
  EXPECT_EQ(1e20, ulncCmtNumericToDouble(&c));
  EXPECT_EQ(12.5f, ulncCmtNumericToFloat(&a));
  // Narrowing once: the double's value rounded to float.
  const cmtNumeric d = fromServer("0.3");
  // Compared with one narrowing of the double 0.3, not with a float computed directly.
  EXPECT_EQ(static_cast<float>(0.3), ulncCmtNumericToFloat(&d));
}

// Test helper: a base-10 big-endian working numeric that owns its digit storage.
struct Decimal {
  acp_uint8_t mDigits[ULNC_DECIMAL_PRINT_DIGITS];
  ulncNumeric mNumeric;
  // aDigits as the value, with the precision of its digit count.
  Decimal(const char* aDigits, acp_sint32_t aScale, acp_uint32_t aSign = 1) {
    ulncNumericInitialize(&mNumeric, 10, ULNC_ENDIAN_BIG, mDigits, sizeof(mDigits));
    // Multiplies by 10, then adds the next digit: "129" builds 1, then 12, then 129.
    for (const char* p = aDigits; *p != '\0'; p++) {
      mNumeric.mMultiply(&mNumeric, 10);
      mNumeric.mAdd(&mNumeric, static_cast<acp_uint32_t>(*p - '0'));
    }
    // The precision counts every character, leading zeros included. An empty string leaves zero
    // with precision 0.
    mNumeric.mPrecision = static_cast<acp_sint32_t>(strlen(aDigits));
    mNumeric.mScale = aScale;
    mNumeric.mSign = aSign;
  }
  // aSize can limit the write below the 300-byte buffer, and aOffset skips characters at the
  // start. Only mWritten characters are returned.
  std::string print(acp_uint32_t aSize = 300, acp_uint32_t aOffset = 0, ulnConvLength* aLength = nullptr) {
    acp_uint8_t sText[300] = {};
    ulnConvLength sLength = {0, 0};
    ulncDecimalPrint(&mNumeric, sText, aSize, aOffset, &sLength);
    if (aLength != nullptr) *aLength = sLength;
    return std::string(reinterpret_cast<char*>(sText), static_cast<size_t>(sLength.mWritten));
  }
};

TEST(UlnConvNumeric, DecimalPrinting) {
  EXPECT_EQ("0.0012", Decimal("12", 4).print());
  EXPECT_EQ("5000", Decimal("5", -3).print());
  EXPECT_EQ("-0.5", Decimal("5", 1, 0).print());
  EXPECT_EQ("12.3", Decimal("123", 1).print());
  // From the fourth character into a 3-byte buffer: two characters, and
  // the total counts everything from the fourth on.
  ulnConvLength sLength;
  // The text is "12345.67"; from offset 3 it is "45.67". The 3-byte buffer receives one character
  // fewer than its size.
  EXPECT_EQ("45", Decimal("1234567", 2).print(3, 3, &sLength));
  EXPECT_EQ(2, sLength.mWritten);
  EXPECT_EQ(5, sLength.mTotal);  // "45.67"
  // A zero-size buffer writes nothing, but the total still counts "12".
  EXPECT_EQ("", Decimal("12", 0).print(0, 0, &sLength));
  EXPECT_EQ(2, sLength.mTotal);
  // Wide: units, lengths in bytes.
  Decimal w("25", 1, 0);
  acp_uint16_t sWide[8] = {};
  // "-2.5" is four 16-bit units, reported as 8 bytes, so '5' lands in unit 3.
  ulncDecimalPrintW(&w.mNumeric, sWide, 8, 0, &sLength);
  EXPECT_EQ(8, sLength.mWritten);
  EXPECT_EQ('-', sWide[0]);
  EXPECT_EQ('5', sWide[3]);
}

TEST(UlnConvNumeric, DecimalsToIntegers) {
  struct Case {
    const char* mDigits;
    acp_sint32_t mScale;
    acp_uint32_t mSign;
    acp_uint64_t mSigned;
    bool mSignedOverflow;
    acp_uint64_t mUnsigned;
    bool mUnsignedOverflow;
  };
  // Expected signed results are stored as uint64 bit patterns. Negative 2^63 is INT64_MIN and fits
  // signed but overflows unsigned. Fractions are truncated: 12.9 gives 12. 2e19 is larger than
  // both limits.
  const Case sCases[] = {
      {"9223372036854775808", 0, 0, 9223372036854775808ull, false, 0, true},
      {"9223372036854775808", 0, 1, 0, true, 9223372036854775808ull, false},
      {"9223372036854775807", 0, 1, 9223372036854775807ull, false, 9223372036854775807ull, false},
      {"7", 1, 1, 0, false, 0, false},     // 0.7
      {"5", -2, 1, 500, false, 500, false},
      {"129", 1, 1, 12, false, 12, false},
      {"18446744073709551615", 0, 1, 0, true, 18446744073709551615ull, false},
      {"18446744073709551616", 0, 1, 0, true, 0, true},
      {"2", -19, 1, 0, true, 0, true},
  };
  for (const Case& c : sCases) {
    Decimal d(c.mDigits, c.mScale, c.mSign);
    acp_uint8_t sOverflow = 0;
    EXPECT_EQ(c.mSigned, ulncDecimalToSLong(&d.mNumeric, &sOverflow)) << c.mDigits;
    EXPECT_EQ(c.mSignedOverflow, sOverflow == 1) << c.mDigits;
    sOverflow = 0;
    EXPECT_EQ(c.mUnsigned, ulncDecimalToULong(&d.mNumeric, &sOverflow)) << c.mDigits;
    EXPECT_EQ(c.mUnsignedOverflow, sOverflow == 1) << c.mDigits;
  }
}

TEST(UlnConvNumeric, IntegersToSqlNumericStruct) {
  SQL_NUMERIC_STRUCT s;
  // -1200 is stored as magnitude 12 at scale -2 with sign 0.
  ulncSLongToSQLNUMERIC(-1200, &s);
  EXPECT_EQ(0, s.sign);
  EXPECT_EQ(-2, s.scale);
  EXPECT_EQ(2, s.precision);
  EXPECT_EQ(12, s.val[0]);
  for (int i = 1; i < 16; i++) EXPECT_EQ(0, s.val[i]);
  // Zero is stored with precision 0, scale 0 and a positive sign.
  ulncSLongToSQLNUMERIC(0, &s);
  EXPECT_EQ(0, s.precision);
  EXPECT_EQ(0, s.scale);
  EXPECT_EQ(1, s.sign);
  // The magnitude 2^63 puts 0x80 in byte 7, and 9223372036854775808 has 19 digits.
  ulncSLongToSQLNUMERIC(INT64_MIN, &s);
  EXPECT_EQ(0, s.sign);
  EXPECT_EQ(0x80, s.val[7]);
  EXPECT_EQ(19, s.precision);
}

TEST(UlnConvNumeric, TextToNumeric) {
  struct Case {
    const char* mText;
    acp_sint32_t mResult;
    const char* mValue;  // digits in use
    acp_sint32_t mScale;
    acp_uint32_t mSign;
  };
  // " -12.50e1 " becomes 1250 at scale 2, then 125 at scale 1 after the zero is stripped, then
  // scale 0 after the exponent. Empty text succeeds as zero, but text of blanks alone returns 1.
  // An exponent beyond 100000000 returns 2.
  const Case sCases[] = {
      {" -12.50e1 ", 0, "125", 0, 0},   {"0.00120", 0, "12", 4, 1},  {"100", 0, "1", -2, 1},
      {".5", 0, "5", 1, 1},            {"5.", 0, "5", 0, 1},        {"-000", 0, "0", 0, 0},
      {"", 0, "0", 0, 1},              {".", 1, "", 0, 1},          {"-", 1, "", 0, 1},
      {"1e", 1, "", 0, 1},             {"1 2", 1, "", 0, 1},        {"   ", 1, "", 0, 1},
      {"1e100000001", 2, "", 0, 1},    {"1e100000000", 0, "1", -100000000, 1},
      {"1e-123456789", 0, "1", 12345678, 1},
  };
  for (const Case& c : sCases) {
    Decimal d("", 0);
    d.mNumeric.mSign = 1;
    EXPECT_EQ(c.mResult, ulncCharToNumeric(&d.mNumeric, 38, reinterpret_cast<const acp_uint8_t*>(c.mText),
                                           static_cast<acp_sint32_t>(strlen(c.mText))))
        << c.mText;
    if (c.mResult != 0) continue;
    std::string sDigits;
    // The digits in use are the last mSize slots of the big-endian buffer.
    for (acp_uint32_t i = d.mNumeric.mCapacity - d.mNumeric.mSize; i < d.mNumeric.mCapacity; i++) {
      sDigits += static_cast<char>('0' + d.mDigits[i]);
    }
    EXPECT_EQ(c.mValue, sDigits) << c.mText;
    // The scale of a zero result is not checked.
    if (std::string(c.mValue) != "0") {
      EXPECT_EQ(c.mScale, d.mNumeric.mScale) << c.mText;
    }
    EXPECT_EQ(c.mSign, d.mNumeric.mSign) << c.mText;
  }
  // Forty significant digits: 38 kept, rounded on the 39th.
  Decimal d("", 0);
  const char* sForty = "1234567890123456789012345678901234567.8951";
  ASSERT_EQ(0, ulncCharToNumeric(&d.mNumeric, 38, reinterpret_cast<const acp_uint8_t*>(sForty),
                                 static_cast<acp_sint32_t>(strlen(sForty))));
  EXPECT_EQ(38, d.mNumeric.mPrecision);
  EXPECT_EQ(1, d.mNumeric.mScale);
  EXPECT_EQ("123456789012345678901234567890123456790", d.print().substr(0, 37) + "90");
  EXPECT_EQ("1234567890123456789012345678901234567.9", d.print());
}

TEST(UlnConvNumeric, WorkingNumericOperations) {
  Decimal d("125", 0);
  // 125 / 10 leaves 12 with remainder 5, and a non-zero remainder returns -1. 120 / 10 returns 0.
  EXPECT_EQ(-1, d.mNumeric.mDivide(&d.mNumeric, 10));  // remainder dropped
  EXPECT_EQ(2u, d.mNumeric.mSize);                      // the leading zero dropped once
  EXPECT_EQ(1, d.mDigits[ULNC_DECIMAL_PRINT_DIGITS - 2]);
  EXPECT_EQ(2, d.mDigits[ULNC_DECIMAL_PRINT_DIGITS - 1]);
  Decimal e("120", 0);
  EXPECT_EQ(0, e.mNumeric.mDivide(&e.mNumeric, 10));
  EXPECT_EQ(2u, e.mNumeric.mSize);
  // Capacity: a numeric of 2 digits cannot hold 100.
  acp_uint8_t sTwo[2];
  ulncNumeric n;
  ulncNumericInitialize(&n, 10, ULNC_ENDIAN_BIG, sTwo, 2);
  EXPECT_EQ(0, n.mAdd(&n, 99));
  // 99 + 1 = 100 needs a third digit, so it fails.
  EXPECT_EQ(-1, n.mAdd(&n, 1));
  // Base 100 shifted left by one decimal digit.
  acp_uint8_t sHundred[3] = {0, 12, 34};
  ulncNumeric h;
  // The size of 2 uses the last two base-100 slots, which hold 1234. One shift gives 12340, stored
  // as 1, 23, 40, so the size grows to 3.
  ulncNumericInitFromData(&h, 100, ULNC_ENDIAN_BIG, sHundred, 3, 2);
  EXPECT_EQ(0, ulncShiftLeft(&h));
  EXPECT_EQ(3u, h.mSize);
  EXPECT_EQ(1, sHundred[0]);
  EXPECT_EQ(23, sHundred[1]);
  EXPECT_EQ(40, sHundred[2]);
  EXPECT_EQ(0, ulncShiftLeft(&h));   // 1 becomes 10: no new digit
  EXPECT_EQ(12, sHundred[0]);  // 123400
  // 1234000 would need a fourth base-100 digit.
  EXPECT_EQ(-1, ulncShiftLeft(&h));  // no room for another leading digit
  // Base conversion both ways.
  acp_uint8_t sLittle[4];
  ulncNumeric l;
  ulncNumericInitialize(&l, 256, ULNC_ENDIAN_LITTLE, sLittle, 4);
  // 65537 is 0x10001, so the bytes run 1, 0, 1 from least significant. Scale and sign carry over
  // unchanged.
  Decimal big("65537", 2, 0);
  ASSERT_EQ(0, ulncNumericToNumeric(&l, &big.mNumeric));
  EXPECT_EQ(1, sLittle[0]);
  EXPECT_EQ(0, sLittle[1]);
  EXPECT_EQ(1, sLittle[2]);
  EXPECT_EQ(2, l.mScale);
  EXPECT_EQ(0u, l.mSign);
}

}  // namespace
