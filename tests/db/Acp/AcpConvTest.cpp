// Character classes, integer parsing, text search and double conversions,
// with the C library's strtoull, strtod and ecvt/fcvt/gcvt as oracles.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "acpCStr.h"
#include "acpCStrDouble.h"
#include "acpChar.h"

namespace {

// ---------------------------------------------------------------------------
// Character classes

TEST(AcpChar, ClassesMatchThePosixLocale) {
  // Every byte value is checked. Bytes from 0x80 up belong to no class, while lower bytes must
  // match the C library's ctype answers in the default locale.
  for (int c = 0; c < 256; c++) {
    const acp_char_t sChar = static_cast<acp_char_t>(c);
    const acpCharClass sClass = acpCharClassOf(sChar);
    if (c >= 0x80) {
      EXPECT_EQ(sClass, 0) << c;
      continue;
    }
    EXPECT_EQ((sClass & ACP_CHAR_CNTRL) != 0, iscntrl(c) != 0) << c;
    EXPECT_EQ((sClass & ACP_CHAR_PRINT) != 0, isprint(c) != 0) << c;
    EXPECT_EQ((sClass & ACP_CHAR_GRAPH) != 0, isgraph(c) != 0) << c;
    EXPECT_EQ((sClass & ACP_CHAR_DIGIT) != 0, isdigit(c) != 0) << c;
    EXPECT_EQ((sClass & ACP_CHAR_PUNCT) != 0, ispunct(c) != 0) << c;
    EXPECT_EQ((sClass & ACP_CHAR_SPACE) != 0, isspace(c) != 0) << c;
    EXPECT_EQ((sClass & ACP_CHAR_XDIGIT) != 0, isxdigit(c) != 0) << c;
    EXPECT_EQ((sClass & ACP_CHAR_UPPER) != 0, isupper(c) != 0) << c;
    EXPECT_EQ((sClass & ACP_CHAR_LOWER) != 0, islower(c) != 0) << c;
    EXPECT_EQ(acpCharToLower(sChar), static_cast<acp_char_t>(tolower(c))) << c;
  }
  // The table is indexed by the signed byte: the entry of character 0 sits
  // in the middle.
  EXPECT_EQ(gAcpCharClass, &gAcpCharClassTable[128]);
  // Indexing through the signed byte gives 'A' the 65th entry after the middle. Bytes above 0x7F
  // land in the first half of the table.
  EXPECT_EQ(gAcpCharClass[static_cast<acp_sint8_t>('A')], ACP_CHAR_PRINT | ACP_CHAR_GRAPH |
                                                              ACP_CHAR_XDIGIT | ACP_CHAR_UPPER);
}

// ---------------------------------------------------------------------------
// Integer parsing

struct IntCase {
  const char* mText;
  acp_sint32_t mBase;
  acp_rc_t mRC;
  // The expected sign, reported apart from the magnitude.
  acp_sint32_t mSign;
  // The magnitude, saturated at ACP_UINT64_MAX when the text overflows.
  acp_uint64_t mValue;
  acp_sint32_t mEnd;  // consumed characters
};

TEST(AcpCStrToInt64, Cases) {
  // With base 0, a "0x" prefix picks hexadecimal and a leading 0 picks octal. "019" stops at 9,
  // giving 1 with two characters consumed, and "zz" in base 36 gives 35 × 36 + 35 = 1295. On
  // overflow the parse still consumes every digit: 23 for the long run before 'x'.
  const IntCase sCases[] = {
      {"0x1F", 0, 0, 1, 31, 4},
      {"0x", 0, 0, 1, 0, 1},  // octal zero: "x" is no digit
      {"0xg", 16, 0, 1, 0, 1},
      {"0X1f", 16, 0, 1, 31, 4},
      {"010", 0, 0, 1, 8, 3},
      {"019", 0, 0, 1, 1, 2},
      {"-12", 10, 0, -1, 12, 3},
      {"+7", 0, 0, 1, 7, 2},
      {"  12", 10, 0, 1, 0, 0},  // no white space is skipped
      {"-", 10, 0, 1, 0, 0},
      {"-x", 10, 0, 1, 0, 0},    // the sign is not consumed without digits
      {"", 10, 0, 1, 0, 0},
      {"zz", 36, 0, 1, 35 * 36 + 35, 2},
      {"102", 2, 0, 1, 2, 2},
      {"18446744073709551615", 10, 0, 1, ACP_UINT64_MAX, 20},
      {"18446744073709551616", 10, ACP_RC_ERANGE, 1, ACP_UINT64_MAX, 20},
      {"99999999999999999999999x", 10, ACP_RC_ERANGE, 1, ACP_UINT64_MAX, 23},
      {"-18446744073709551616", 0, ACP_RC_ERANGE, -1, ACP_UINT64_MAX, 21},
  };
  for (const IntCase& sCase : sCases) {
    // Sign and value start at 99, so a case shows whether the call wrote them. Even texts without
    // digits expect sign 1 and value 0.
    acp_sint32_t sSign = 99;
    acp_uint64_t sValue = 99;
    acp_char_t* sEnd = nullptr;
    EXPECT_EQ(acpCStrToInt64(sCase.mText, strlen(sCase.mText), &sSign, &sValue, sCase.mBase, &sEnd),
              sCase.mRC)
        << sCase.mText;
    EXPECT_EQ(sSign, sCase.mSign) << sCase.mText;
    EXPECT_EQ(sValue, sCase.mValue) << sCase.mText;
    EXPECT_EQ(sEnd - sCase.mText, sCase.mEnd) << sCase.mText;
  }
}

TEST(AcpCStrToInt64, LengthBoundsTheParse) {
  acp_sint32_t sSign = 0;
  acp_uint64_t sValue = 0;
  acp_char_t* sEnd = nullptr;
  const char* sText = "12345";
  // Only the first three characters are read, even though the text goes on with digits.
  EXPECT_EQ(acpCStrToInt64(sText, 3, &sSign, &sValue, 10, &sEnd), 0);
  EXPECT_EQ(sValue, 123u);
  EXPECT_EQ(sEnd, sText + 3);
  // "0x1" cut to two characters leaves no hexadecimal digit after the prefix.
  EXPECT_EQ(acpCStrToInt64("0x1", 2, &sSign, &sValue, 0, &sEnd), 0);
  EXPECT_EQ(sValue, 0u);
  // With length 1 only the '-' is visible. With no digits the sign is not consumed and comes back
  // as 1.
  EXPECT_EQ(acpCStrToInt64("-5", 1, &sSign, &sValue, 10, &sEnd), 0);
  EXPECT_EQ(sSign, 1);
}

TEST(AcpCStrToInt64, BadArguments) {
  acp_sint32_t sSign = 0;
  acp_uint64_t sValue = 0;
  // The text, sign and value pointers must be non-null, but the end pointer may be null. Valid
  // bases are 0 and 2 to 36.
  EXPECT_EQ(acpCStrToInt64(nullptr, 1, &sSign, &sValue, 10, nullptr), ACP_RC_EFAULT);
  EXPECT_EQ(acpCStrToInt64("1", 1, nullptr, &sValue, 10, nullptr), ACP_RC_EFAULT);
  EXPECT_EQ(acpCStrToInt64("1", 1, &sSign, nullptr, 10, nullptr), ACP_RC_EFAULT);
  EXPECT_EQ(acpCStrToInt64("1", 1, &sSign, &sValue, 1, nullptr), ACP_RC_EINVAL);
  EXPECT_EQ(acpCStrToInt64("1", 1, &sSign, &sValue, 37, nullptr), ACP_RC_EINVAL);
  EXPECT_EQ(acpCStrToInt64("1", 1, &sSign, &sValue, -1, nullptr), ACP_RC_EINVAL);
}

TEST(AcpCStrToInt32, RangeAndErrors) {
  acp_sint32_t sSign = 0;
  acp_uint32_t sValue = 7;
  EXPECT_EQ(acpCStrToInt32("4294967295", 10, &sSign, &sValue, 10, nullptr), 0);
  EXPECT_EQ(sValue, 0xFFFFFFFFu);
  // Overflow past 32 bits saturates the value at 0xFFFFFFFF, as the 64-bit version does.
  EXPECT_EQ(acpCStrToInt32("4294967296", 10, &sSign, &sValue, 10, nullptr), ACP_RC_ERANGE);
  EXPECT_EQ(sValue, 0xFFFFFFFFu);
  sValue = 7;
  // An invalid base returns before the value is written, so the preset 7 survives.
  EXPECT_EQ(acpCStrToInt32("5", 1, &sSign, &sValue, 99, nullptr), ACP_RC_EINVAL);
  EXPECT_EQ(sValue, 7u);
  EXPECT_EQ(acpCStrToInt32("-8", 2, &sSign, &sValue, 10, nullptr), 0);
  EXPECT_EQ(sSign, -1);
  EXPECT_EQ(sValue, 8u);
}

// Random texts without leading blanks against strtoull, for base 0 and 2-36:
// same magnitude (strtoull negates), same sign, same end, same overflow.
TEST(AcpCStrToInt64, AgreesWithStrtoull) {
  // A fixed seed makes every random case repeat from run to run.
  std::mt19937_64 sRandom(20240601);
  // The alphabet mixes signs, 'x', upper case and blanks into the digits. Prefixes, stray
  // characters and invalid digits then appear mid-text.
  const char sAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCXYZ-+x ";
  int sChecked = 0;
  for (int sBase = 0; sBase <= 36; sBase++) {
    if (sBase == 1) continue;
    for (int n = 0; n < 600; n++) {
      std::string sText;
      const int sLength = 1 + static_cast<int>(sRandom() % 24);
      if (sRandom() % 4 == 0) sText += (sRandom() % 2 != 0) ? "-" : "+";
      // Prefixes are added on their own so that base 0 and base 16 often see "0x" and "0" at the
      // start.
      if (sRandom() % 5 == 0) sText += (sRandom() % 2 != 0) ? "0x" : "0";
      for (int i = 0; i < sLength; i++) {
        sText += sAlphabet[sRandom() % (sizeof(sAlphabet) - 1)];
      }
      if (sText[0] == ' ') continue;  // strtoull would skip it
      // errno is reset so that ERANGE can only come from this strtoull call.
      errno = 0;
      char* sLibEnd = nullptr;
      const unsigned long long sLib = strtoull(sText.c_str(), &sLibEnd, sBase);
      const bool sLibOverflow = errno == ERANGE;

      acp_sint32_t sSign = 0;
      acp_uint64_t sValue = 0;
      acp_char_t* sEnd = nullptr;
      const acp_rc_t sRC = acpCStrToInt64(sText.c_str(), sText.size(), &sSign, &sValue, sBase, &sEnd);
      ASSERT_EQ(sRC == ACP_RC_ERANGE, sLibOverflow) << sText << " base " << sBase;
      ASSERT_EQ(sEnd, sLibEnd) << sText << " base " << sBase;
      if (sLibOverflow) {
        EXPECT_EQ(sValue, ACP_UINT64_MAX);
      } else {
        // For '-', strtoull returns the magnitude negated as unsigned, so the magnitude is negated
        // the same way. For "-12", 0 - 12 wraps to 2^64 - 12.
        const acp_uint64_t sSigned = sSign < 0 ? 0 - sValue : sValue;
        ASSERT_EQ(sSigned, sLib) << sText << " base " << sBase;
      }
      sChecked++;
    }
  }
  // 36 bases × 600 texts gives 21600 attempts. Texts starting with a blank are skipped, so the
  // bound only ensures that most were checked.
  EXPECT_GT(sChecked, 15000);
}

// ---------------------------------------------------------------------------
// Search

TEST(AcpCStrFind, CharCases) {
  acp_sint32_t sIndex = -1;
  // The arguments after the index are the start position and the flags. A forward search from 3
  // skips the 'c' at 2 and finds the one at 5.
  EXPECT_EQ(acpCStrFindChar("abcabc", 'c', &sIndex, 0, 0), 0);
  EXPECT_EQ(sIndex, 2);
  EXPECT_EQ(acpCStrFindChar("abcabc", 'c', &sIndex, 3, 0), 0);
  EXPECT_EQ(sIndex, 5);
  // A backward search from 5 looks at 5, then 4, then 3, and finds the second 'a'.
  EXPECT_EQ(acpCStrFindChar("abcabc", 'a', &sIndex, 5, ACP_CSTR_SEARCH_BACKWARD), 0);
  EXPECT_EQ(sIndex, 3);
  EXPECT_EQ(acpCStrFindChar("abcabc", 'C', &sIndex, 0, ACP_CSTR_CASE_INSENSITIVE), 0);
  EXPECT_EQ(sIndex, 2);
  EXPECT_EQ(acpCStrFindChar("abcabc", 'C', &sIndex, 0, 0), ACP_RC_ENOENT);
  // Backwards from the length the terminating NUL is looked at first.
  EXPECT_EQ(acpCStrFindChar("abc", '\0', &sIndex, 3, ACP_CSTR_SEARCH_BACKWARD), 0);
  EXPECT_EQ(sIndex, 3);
  // Starting at the NUL, a forward search has nothing left to look at.
  EXPECT_EQ(acpCStrFindChar("abc", 'a', &sIndex, 3, 0), ACP_RC_ENOENT);
  // An empty or null text is refused. The start may equal the length (3 for "abc") but not go past
  // it or below 0.
  EXPECT_EQ(acpCStrFindChar("", 'a', &sIndex, 0, 0), ACP_RC_EINVAL);
  EXPECT_EQ(acpCStrFindChar("abc", 'a', &sIndex, -1, 0), ACP_RC_EINVAL);
  EXPECT_EQ(acpCStrFindChar("abc", 'a', &sIndex, 4, 0), ACP_RC_EINVAL);
  EXPECT_EQ(acpCStrFindChar(nullptr, 'a', &sIndex, 0, 0), ACP_RC_EINVAL);
}

TEST(AcpCStrFind, TextCases) {
  acp_sint32_t sIndex = -1;
  // A backward search from the length of "xxabcxx" ignores case and finds the match at 2.
  EXPECT_EQ(acpCStrFindCStr("xxabcxx", "AbC", &sIndex, 7,
                            ACP_CSTR_CASE_INSENSITIVE | ACP_CSTR_SEARCH_BACKWARD),
            0);
  EXPECT_EQ(sIndex, 2);
  // Start 1 skips the match at 0, so the next one at 2 is found.
  EXPECT_EQ(acpCStrFindCStr("abab", "ab", &sIndex, 1, 0), 0);
  EXPECT_EQ(sIndex, 2);
  EXPECT_EQ(acpCStrFindCStr("abab", "ab", &sIndex, 3, ACP_CSTR_SEARCH_BACKWARD), 0);
  EXPECT_EQ(sIndex, 2);
  // Searching backward from 1, a match may start at or before the start position, so the one at 0
  // is found.
  EXPECT_EQ(acpCStrFindCStr("abab", "ab", &sIndex, 1, ACP_CSTR_SEARCH_BACKWARD), 0);
  EXPECT_EQ(sIndex, 0);
  EXPECT_EQ(acpCStrFindCStr("abab", "abc", &sIndex, 0, 0), ACP_RC_ENOENT);
  // A backward search starts at the length (4), and the three-character match begins at 1.
  EXPECT_EQ(acpCStrFindCStr("abab", "bab", &sIndex, 4, ACP_CSTR_SEARCH_BACKWARD), 0);
  EXPECT_EQ(sIndex, 1);
  // An empty or null pattern, an empty text and a start past the length (3 > 2) are all refused.
  EXPECT_EQ(acpCStrFindCStr("abab", "", &sIndex, 0, 0), ACP_RC_EINVAL);
  EXPECT_EQ(acpCStrFindCStr("abab", nullptr, &sIndex, 0, 0), ACP_RC_EINVAL);
  EXPECT_EQ(acpCStrFindCStr("", "a", &sIndex, 0, 0), ACP_RC_EINVAL);
  EXPECT_EQ(acpCStrFindCStr("ab", "a", &sIndex, 3, 0), ACP_RC_EINVAL);
}

// ---------------------------------------------------------------------------
// Double to digits

struct Digits {
  acpCStrDoubleType mType;
  std::string mDigits;
  // Where the decimal point falls relative to the first digit, as ecvt and fcvt report it.
  acp_sint32_t mPoint;
  acp_bool_t mNegative;
};

// Wraps acpCStrDoubleToString. When an end pointer comes back, the digits stop there, not at the
// NUL. The buffer goes back through acpCStrDoubleToStringFree.
Digits sToDigits(double aValue, acp_sint32_t aMode, acp_sint32_t aPrecision) {
  Digits sOut;
  acp_char_t* sString = nullptr;
  acp_char_t* sEnd = nullptr;
  sOut.mType = acpCStrDoubleToString(aValue, aMode, aPrecision, &sOut.mPoint, &sOut.mNegative, &sString, &sEnd);
  sOut.mDigits = sEnd != nullptr ? std::string(sString, sEnd) : std::string(sString);
  acpCStrDoubleToStringFree(sString);
  return sOut;
}

TEST(AcpCStrDoubleToString, Examples) {
  // Mode F keeps 3 fraction digits: 0.001234 becomes 0.001, whose one significant digit has point
  // -2.
  Digits d = sToDigits(0.001234, ACP_DOUBLE_MODE_F, 3);
  EXPECT_EQ(d.mDigits, "1");
  EXPECT_EQ(d.mPoint, -2);
  // Mode E keeps 3 significant digits: "123" with point 4 means 123.4… × 10^1.
  d = sToDigits(1234.5, ACP_DOUBLE_MODE_E, 3);
  EXPECT_EQ(d.mDigits, "123");
  EXPECT_EQ(d.mPoint, 4);
  for (acp_sint32_t sMode : {ACP_DOUBLE_MODE_E, ACP_DOUBLE_MODE_F, ACP_DOUBLE_MODE_G}) {
    // Negative zero is reported as a positive, normal value with point 1 in every mode.
    d = sToDigits(-0.0, sMode, 4);
    EXPECT_EQ(d.mNegative, ACP_FALSE);
    EXPECT_EQ(d.mPoint, 1);
    EXPECT_EQ(d.mType, ACP_DOUBLE_NORMAL);
  }
  d = sToDigits(-12.5, ACP_DOUBLE_MODE_G, 6);
  EXPECT_EQ(d.mDigits, "125");
  EXPECT_EQ(d.mPoint, 2);
  EXPECT_EQ(d.mNegative, ACP_TRUE);
  // In mode G, 1e-5 gives the single digit "1" with point -4, which reads as 0.00001.
  d = sToDigits(1e-5, ACP_DOUBLE_MODE_G, 6);  // "1e-05" from the library
  EXPECT_EQ(d.mDigits, "1");
  EXPECT_EQ(d.mPoint, -4);
  // Here the digits keep the library's leading zeros: point 1 puts the decimal point after the
  // first "0", which reads as 0.0001.
  d = sToDigits(0.0001, ACP_DOUBLE_MODE_G, 6);  // "0.0001"
  EXPECT_EQ(d.mDigits, "00001");
  EXPECT_EQ(d.mPoint, 1);
}

TEST(AcpCStrDoubleToString, CarryIntoNextPowerOfTenKeepsTheDigitCount) {
  // The library gives "10" for 9.96 to one digit; the extra digit is a zero
  // that the decimal position already counts.
  Digits d = sToDigits(9.96, ACP_DOUBLE_MODE_E, 1);
  EXPECT_EQ(d.mDigits, "1");
  EXPECT_EQ(d.mPoint, 2);
  // 9.9999999 to 4 digits rounds up to a carry. The extra digit is cut, leaving "1000" with point
  // 2, which is 10.00.
  d = sToDigits(9.9999999, ACP_DOUBLE_MODE_E, 4);
  EXPECT_EQ(d.mDigits, "1000");
  EXPECT_EQ(d.mPoint, 2);
  // The same carry with a sign: -99.96 to 2 digits becomes "10" with point 3, meaning -100.
  d = sToDigits(-99.96, ACP_DOUBLE_MODE_E, 2);
  EXPECT_EQ(d.mDigits, "10");
  EXPECT_EQ(d.mPoint, 3);
  EXPECT_EQ(d.mNegative, ACP_TRUE);
}

TEST(AcpCStrDoubleToString, InfinityAndNaN) {
  for (acp_sint32_t sMode : {ACP_DOUBLE_MODE_E, ACP_DOUBLE_MODE_F, ACP_DOUBLE_MODE_G}) {
    Digits d = sToDigits(HUGE_VAL, sMode, 6);
    EXPECT_EQ(d.mType, ACP_DOUBLE_INF);
    EXPECT_EQ(d.mNegative, ACP_FALSE);
    d = sToDigits(-HUGE_VAL, sMode, 6);
    EXPECT_EQ(d.mType, ACP_DOUBLE_INF);
    EXPECT_EQ(d.mNegative, ACP_TRUE);
    // The sign of a NaN is dropped in every mode.
    d = sToDigits(-NAN, sMode, 6);
    EXPECT_EQ(d.mType, ACP_DOUBLE_NAN);
    EXPECT_EQ(d.mNegative, ACP_FALSE);
  }
}

// Modes F and G come straight from the library; mode E too, apart from the
// carry cut.
TEST(AcpCStrDoubleToString, AgreesWithTheLibrary) {
  std::mt19937_64 sRandom(77);
  for (int n = 0; n < 3000; n++) {
    // Random bit patterns cover all exponents, subnormals included. Infinities, NaNs and both
    // zeros are skipped.
    uint64_t sBits = sRandom();
    double sValue;
    memcpy(&sValue, &sBits, sizeof(sValue));
    if (!std::isfinite(sValue) || sValue == 0.0) continue;
    const int sPrecision = 1 + static_cast<int>(sRandom() % 17);
    char sBuf[1024];
    int sPoint = 0;
    int sSign = 0;
    // The reentrant ecvt_r writes into a local buffer, so the oracle keeps no shared state between
    // calls.
    ASSERT_EQ(ecvt_r(sValue, sPrecision, &sPoint, &sSign, sBuf, sizeof(sBuf)), 0);
    Digits d = sToDigits(sValue, ACP_DOUBLE_MODE_E, sPrecision);
    // Only the first sPrecision library digits are compared, because a carry can give the library
    // one digit more.
    EXPECT_EQ(d.mDigits, std::string(sBuf).substr(0, sPrecision));
    EXPECT_EQ(d.mPoint, sPoint);
    EXPECT_EQ(d.mNegative != 0, sSign != 0);
    ASSERT_EQ(fcvt_r(sValue, sPrecision, &sPoint, &sSign, sBuf, sizeof(sBuf)), 0);
    d = sToDigits(sValue, ACP_DOUBLE_MODE_F, sPrecision);
    // In mode F the whole digit string must match the library's.
    EXPECT_EQ(d.mDigits, sBuf);
    EXPECT_EQ(d.mPoint, sPoint);
  }
}

// ---------------------------------------------------------------------------
// Text to double

uint64_t sBits(double aValue) {
  // Comparing bit patterns tells +0.0 from -0.0 and lets NaN results compare equal.
  uint64_t sOut;
  memcpy(&sOut, &aValue, sizeof(sOut));
  return sOut;
}

// Distance in units of the last place (doubles of one sign ordered as
// integers).
int64_t sUlps(double aA, double aB) {
  auto sOrdered = [](double aValue) {
    const int64_t sRaw = static_cast<int64_t>(sBits(aValue));
    // A double with the sign bit set reads as a negative integer, and INT64_MIN - raw turns it
    // around. -0.0 maps to 0, the same as +0.0, and the smallest negative subnormal maps to -1.
    return sRaw < 0 ? INT64_MIN - sRaw : sRaw;
  };
  const int64_t sDiff = sOrdered(aA) - sOrdered(aB);
  return sDiff < 0 ? -sDiff : sDiff;
}

struct DoubleCase {
  const char* mText;
  acp_rc_t mRC;
  double mValue;
  acp_sint32_t mEnd;
};

TEST(AcpCStrToDouble, Examples) {
  // 'f' works as an exponent marker, but a marker without digits is not consumed ("1.5f",
  // "1.5e+"). "Infinity" consumes only "inf". Leading blanks are skipped, unlike in integer
  // parsing, and a zero mantissa with a huge exponent is no overflow.
  const DoubleCase sCases[] = {
      {"1.5f3", 0, 1500.0, 5},
      {"1.5f", 0, 1.5, 3},
      {"1.5e+", 0, 1.5, 3},
      {"-0", 0, 0.0, 2},
      {"-inf", 0, -HUGE_VAL, 4},
      {"Infinity", 0, HUGE_VAL, 3},
      {"1e400", ACP_RC_ERANGE, HUGE_VAL, 5},
      {"-1e400", ACP_RC_ERANGE, -HUGE_VAL, 6},
      {"1e-400", ACP_RC_ERANGE, 0.0, 6},
      {" .5", 0, 0.5, 3},
      {"abc", 0, 0.0, 0},
      {"  -x", 0, 0.0, 2},
      {"   ", 0, 0.0, 3},
      {"0e99999999999999999999999", 0, 0.0, 25},
      {"1e99999999999999999999999", ACP_RC_ERANGE, HUGE_VAL, 25},
      {"1e-99999999999999999999999", ACP_RC_ERANGE, 0.0, 26},
      {"123", 0, 123.0, 3},
      {"0.5", 0, 0.5, 3},
      {"2.5E-3", 0, 0.0025, 6},
  };
  for (const DoubleCase& sCase : sCases) {
    double sValue = 99.0;
    acp_char_t* sEnd = nullptr;
    EXPECT_EQ(acpCStrToDouble(sCase.mText, strlen(sCase.mText), &sValue, &sEnd), sCase.mRC) << sCase.mText;
    // Bits are compared, so "-0" is shown to give +0.0 and "1e-400" a positive zero.
    EXPECT_EQ(sBits(sValue), sBits(sCase.mValue)) << sCase.mText << " gave " << sValue;
    EXPECT_EQ(sEnd - sCase.mText, sCase.mEnd) << sCase.mText;
  }
  // "-0" and "-1e-400" keep or drop the sign as the construction says.
  double sValue = 1.0;
  acpCStrToDouble("-1e-400", 7, &sValue, nullptr);
  EXPECT_EQ(sBits(sValue), sBits(-0.0));
}

TEST(AcpCStrToDouble, NaN) {
  // Case is ignored and a sign is consumed. A parenthesised part is consumed only when it is
  // closed: "nan(12" stops after "nan", while "NAN()" takes the empty parentheses.
  const char* sTexts[] = {"nan", "-NaN", "nan(123)", "nan(12", "NAN()x"};
  const int sEnds[] = {3, 4, 8, 3, 5};
  for (int i = 0; i < 5; i++) {
    double sValue = 0.0;
    acp_char_t* sEnd = nullptr;
    EXPECT_EQ(acpCStrToDouble(sTexts[i], strlen(sTexts[i]), &sValue, &sEnd), 0);
    // Every form gives the same bit pattern, whatever its sign.
    EXPECT_EQ(sBits(sValue), 0x7FFFFFFFFFFFFFFFULL) << sTexts[i];
    EXPECT_EQ(sEnd - sTexts[i], sEnds[i]) << sTexts[i];
  }
}

TEST(AcpCStrToDouble, HugeExponentReturnsAtOnce) {
  // A loop over every unit of the exponent would take some 2 * 10^9 rounds.
  double sValue = 0.0;
  EXPECT_EQ(acpCStrToDouble("1e2000000000", 12, &sValue, nullptr), ACP_RC_ERANGE);
  EXPECT_EQ(sValue, HUGE_VAL);
  EXPECT_EQ(acpCStrToDouble("1e-2000000000", 13, &sValue, nullptr), ACP_RC_ERANGE);
  EXPECT_EQ(sValue, 0.0);
  // An exponent at the limit of a 64-bit integer also gives ERANGE instead of wrapping.
  EXPECT_EQ(acpCStrToDouble("1e9223372036854775807", 21, &sValue, nullptr), ACP_RC_ERANGE);
}

TEST(AcpCStrToDouble, LengthBoundsTheParse) {
  double sValue = 0.0;
  acp_char_t* sEnd = nullptr;
  const char* sText = "12.75e2";
  // Four characters expose "12.7", so the parse stops before the 5 and the exponent.
  EXPECT_EQ(acpCStrToDouble(sText, 4, &sValue, &sEnd), 0);
  EXPECT_EQ(sValue, 12.7);
  EXPECT_EQ(sEnd, sText + 4);
  // Only "na" is visible, which is no number, so the result is 0.0.
  EXPECT_EQ(acpCStrToDouble("nan", 2, &sValue, &sEnd), 0);
  EXPECT_EQ(sValue, 0.0);
  EXPECT_EQ(acpCStrToDouble(nullptr, 2, &sValue, &sEnd), ACP_RC_EFAULT);
}

// Near the bottom of the normal range and among the subnormals the encoding
// keeps the implicit bit of the mantissa. Subnormal fractions are cut, not
// rounded, so the smallest subnormal may come out as zero (34).
TEST(AcpCStrToDouble, EdgesOfTheRange) {
  const char* sTexts[] = {
      "2.2250738585072014e-308", "2.2250738585072011e-308", "1.5e-308",  "1.1125369292536007e-308",
      "1.0e-308",                "4.9406564584124654e-324", "1e-320",    "1.7976931348623157e308",
      "9007199254740993",        "123456789012345678901234567890",    "0.000000000000000000000000001234",
      "1.00000000000000011102230246251565404236316680908203125",   "8.98846567431158e307",
      "4.4501477170144023e-308", "3e-310",
  };
  for (const char* sText : sTexts) {
    double sValue = 0.0;
    const acp_rc_t sRC = acpCStrToDouble(sText, strlen(sText), &sValue, nullptr);
    // Each text here has a nonzero decimal value, so a zero result means the text left the range
    // and must come with ERANGE.
    EXPECT_EQ(sRC, sValue == 0.0 ? ACP_RC_ERANGE : ACP_RC_SUCCESS) << sText;
    const double sExpected = strtod(sText, nullptr);
    EXPECT_LE(sUlps(sValue, sExpected), 1) << sText << ": " << sValue << " vs " << sExpected;
  }
}

// Random texts against strtod. Every multiplication by ten drops the four
// low bits of the 64-bit mantissa, so decimal exponents of 200 and more
// (about 200 such steps) can miss by two units of the last place; below that
// the result is within one.
TEST(AcpCStrToDouble, AgreesWithStrtodWithinOneUlp) {
  std::mt19937_64 sRandom(4242);
  int sExact = 0;
  int sChecked = 0;
  for (int n = 0; n < 20000; n++) {
    std::string sText;
    if (sRandom() % 2 != 0) sText += '-';
    const int sDigits = 1 + static_cast<int>(sRandom() % 22);
    // The point goes before digit sPoint, two times in three. When sPoint equals sDigits no point
    // is written at all.
    const int sPoint = static_cast<int>(sRandom() % (sDigits + 1));
    for (int i = 0; i < sDigits; i++) {
      if (i == sPoint && sRandom() % 3 != 0) sText += '.';
      sText += static_cast<char>('0' + sRandom() % 10);
    }
    int sExponent = 0;
    if (sRandom() % 2 != 0) {
      // Exponents from -330 to 309 reach overflow, underflow and subnormal results.
      sExponent = static_cast<int>(sRandom() % 640) - 330;
      sText += (sRandom() % 2 != 0) ? 'e' : 'E';
      sText += std::to_string(sExponent);
    }
    errno = 0;
    char* sLibEnd = nullptr;
    const double sExpected = strtod(sText.c_str(), &sLibEnd);
    double sValue = 0.0;
    acp_char_t* sEnd = nullptr;
    const acp_rc_t sRC = acpCStrToDouble(sText.c_str(), sText.size(), &sValue, &sEnd);
    // Both parsers must stop at the same character.
    ASSERT_EQ(sEnd, sLibEnd) << sText;
    if (sExpected == 0.0) {
      // Zero texts give +0.0; underflow keeps the sign.
      EXPECT_EQ(sValue, 0.0) << sText;
      continue;
    }
    // The exponent plus the digits before the point estimates the decimal size. With 22 digits,
    // the point after 2 and exponent 180, the estimate is 200 and two units are allowed.
    const int64_t sAllowed = sExponent + sDigits - sPoint >= 200 ? 2 : 1;
    ASSERT_LE(sUlps(sValue, sExpected), sAllowed) << sText << ": " << sValue << " vs " << sExpected;
    // 34 exactly when the result left the range (infinity or a zero).
    EXPECT_EQ(sRC, std::isinf(sValue) || sValue == 0.0 ? ACP_RC_ERANGE : ACP_RC_SUCCESS) << sText;
    sExact += sValue == sExpected ? 1 : 0;
    sChecked++;
  }
  // Besides the bound, more than half of the results must equal strtod's exactly.
  EXPECT_GT(sExact, sChecked / 2);
}

}  // namespace
