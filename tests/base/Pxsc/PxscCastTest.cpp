// Value casting against the C library's own conversions, and the facets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "PxscCast.h"
#include "PxscTestUtil.h"

using pxsctest::u;

namespace {

// Which members take a text: signed integers, unsigned integers, floating.
struct Lexical {
  const char* text;
  bool signedOk;
  bool unsignedOk;
  bool floatOk;
};

// The table sets the lexical rules. Only space and line feed count as blanks; tab and CR are
// refused. A leading '-', even repeated, alone or before a blank, makes a text acceptable to
// signed and floating members only. '+', exponents, hex, a leading '.' and digits split by a blank
// are refused everywhere. A trailing '.' is accepted by floating members only.
const Lexical kTexts[] = {
    {"42", true, true, true},
    {" 42", true, true, true},
    {"42 ", true, true, true},
    {"42\n", true, true, true},  // a line feed is a blank
    {"\n 42", true, true, true},
    {"4 2", false, false, false},  // no digit after a blank that follows a digit
    {"\t42", false, false, false},
    {"42\r", false, false, false},
    {"+5", false, false, false},
    {"1e3", false, false, false},
    {"5-", false, false, false},
    {"-5", true, false, true},
    {"--5", true, false, true},  // passes the test, converts to 0
    {"- 5", true, false, true},
    {"-", true, false, true},
    {"1.5", false, false, true},
    {".5", false, false, false},
    {"1.2.3", false, false, false},
    {"1 .5", false, false, false},
    {"1.", false, false, true},
    {"1 .", false, false, true},
    {"300", true, true, true},
    {"70000", true, true, true},
    {"4294967295", true, true, true},
    {"18446744073709551615", true, true, true},
    {"-99999999999999999999", true, false, true},
    {"0x10", false, false, false},
};

template <class T>
void expectInteger(const Lexical& c, bool ok) {
  // The target starts at 7, so a refused text can be shown to leave it untouched.
  T out = static_cast<T>(7);
  int rc = pxscCastDataType(&out, u(c.text));
  if (!ok) {
    EXPECT_EQ(rc, -1) << c.text;
    EXPECT_EQ(out, static_cast<T>(7)) << c.text;
    return;
  }
  ASSERT_EQ(rc, 0) << c.text;
  // atol of this platform: strtol, the target keeping its low bits.
  EXPECT_EQ(out, static_cast<T>(strtol(c.text, nullptr, 10))) << c.text;
}

TEST(PxscCast, IntegerAndFloatingMembersAgreeWithTheCLibrary) {
  for (const Lexical& c : kTexts) {
    expectInteger<char>(c, c.signedOk);
    expectInteger<short>(c, c.signedOk);
    expectInteger<int>(c, c.signedOk);
    expectInteger<unsigned char>(c, c.unsignedOk);
    expectInteger<unsigned short>(c, c.unsignedOk);
    expectInteger<unsigned int>(c, c.unsignedOk);
    expectInteger<unsigned long long>(c, c.unsignedOk);

    long long ll = 7;
    int rc = pxscCastDataType(&ll, u(c.text));
    EXPECT_EQ(rc, c.signedOk ? 0 : -1) << c.text;
    if (c.signedOk) {
      // long long is compared with strtoll instead of the strtol-based helper.
      EXPECT_EQ(ll, strtoll(c.text, nullptr, 10)) << c.text;
    }

    double d = 7;
    float f = 7;
    EXPECT_EQ(pxscCastDataType(&d, u(c.text)), c.floatOk ? 0 : -1) << c.text;
    EXPECT_EQ(pxscCastDataType(&f, u(c.text)), c.floatOk ? 0 : -1) << c.text;
    if (c.floatOk) {
      EXPECT_EQ(d, strtod(c.text, nullptr)) << c.text;
      // float is compared with the double result narrowed to float, so both sides round the same
      // way.
      EXPECT_EQ(f, static_cast<float>(strtod(c.text, nullptr))) << c.text;
    }
  }
}

// Width worked examples: 300 keeps its low byte (300 - 256 = 44), and 70000 in a short becomes
// 70000 - 65536 = 4464. "- 5" is accepted but gives 0, since no digit follows the sign. "1 ."
// stops converting at the blank and gives 1.0.
TEST(PxscCast, ValuesThatShowTheWidthRules) {
  unsigned char uc = 0;
  EXPECT_EQ(pxscCastDataType(&uc, u("300")), 0);
  EXPECT_EQ(uc, 44);
  short sh = 0;
  EXPECT_EQ(pxscCastDataType(&sh, u("70000")), 0);
  EXPECT_EQ(sh, 4464);
  char ch = 0;
  EXPECT_EQ(pxscCastDataType(&ch, u("-5")), 0);
  EXPECT_EQ(ch, -5);
  int i = 1;
  EXPECT_EQ(pxscCastDataType(&i, u("- 5")), 0);
  EXPECT_EQ(i, 0);
  unsigned long long ull = 0;
  EXPECT_EQ(pxscCastDataType(&ull, u("18446744073709551615")), 0);
  EXPECT_EQ(ull, 9223372036854775807ull);
  double d = 0;
  EXPECT_EQ(pxscCastDataType(&d, u("1 .")), 0);
  EXPECT_EQ(d, 1.0);
  // Empty and NULL texts are refused for integer, floating and unsigned members alike, and the
  // target keeps its value.
  for (const char* none : {"", static_cast<const char*>(nullptr)}) {
    int v = 9;
    EXPECT_EQ(pxscCastDataType(&v, u(none)), -1);
    EXPECT_EQ(pxscCastDataType(&d, u(none)), -1);
    EXPECT_EQ(pxscCastDataType(&ull, u(none)), -1);
    EXPECT_EQ(v, 9);
  }
}

TEST(PxscCast, BooleanAndTextMembers) {
  struct Case {
    const char* text;
    int rc;
    Boolean value;
  } cases[] = {{"true", 0, uTrue},   {"1", 0, uTrue},     {"false", 0, uFalse}, {"0", 0, uFalse},
               {"TRUE", -1, uTrue},  {" true", -1, uTrue}, {"yes", -1, uTrue},  {"", -1, uTrue},
               {nullptr, -1, uTrue}};
  for (const Case& c : cases) {
    Boolean b = uTrue;
    EXPECT_EQ(pxscCastDataType(&b, u(c.text)), c.rc) << (c.text ? c.text : "NULL");
    EXPECT_EQ(b, c.value) << (c.text ? c.text : "NULL");
  }
  char text[] = "kept as is";
  xuc8* out = nullptr;
  EXPECT_EQ(pxscCastDataType(&out, pxsctest::um(text)), 0);
  // The text member stores the given pointer itself, not a copy.
  EXPECT_EQ(out, pxsctest::um(text));
  EXPECT_STREQ(pxscBooleanToString(uTrue), "true");
  EXPECT_STREQ(pxscBooleanToString(uFalse), "false");
  // A value that is neither uTrue nor uFalse, here 2, also prints as "false".
  EXPECT_STREQ(pxscBooleanToString(static_cast<Boolean>(2)), "false");
}

TEST(PxscCast, NumericTestOfNull) {
  EXPECT_EQ(pxscIsNumeric(nullptr, uFalse, uTrue), uFalse);
  // With these flags, an empty text counts as numeric while NULL does not.
  EXPECT_EQ(pxscIsNumeric(u(""), uTrue, uFalse), uTrue);
}

TEST(PxscFacet, BoundsCompareInTheMembersOwnType) {
  // The first argument is the bound and the second the value: 4 fails a minimum of 5, and 6 fails
  // a maximum of 5.
  EXPECT_EQ(pxscCheckMinInclusive(5, 5), uTrue);
  EXPECT_EQ(pxscCheckMinInclusive(5, 4), uFalse);
  EXPECT_EQ(pxscCheckMaxInclusive(5, 5), uTrue);
  EXPECT_EQ(pxscCheckMaxInclusive(5, 6), uFalse);
  EXPECT_EQ(pxscCheckMinExclusive(5, 5), uFalse);
  EXPECT_EQ(pxscCheckMinExclusive(5, 6), uTrue);
  EXPECT_EQ(pxscCheckMaxExclusive(5, 5), uFalse);
  EXPECT_EQ(pxscCheckMaxExclusive(5, 4), uTrue);
  // Signed against unsigned: -1 is below 0 only for the signed members.
  EXPECT_EQ(pxscCheckMinInclusive(static_cast<char>(0), static_cast<char>(-1)), uFalse);
  EXPECT_EQ(pxscCheckMinInclusive(0u, static_cast<unsigned int>(-1)), uTrue);
  // The all-ones unsigned value is the largest, so it is not below a bound of 0.
  EXPECT_EQ(pxscCheckMaxExclusive(0ull, ~0ull), uFalse);
  EXPECT_EQ(pxscCheckMinInclusive(-9223372036854775807ll - 1, 0ll), uTrue);
  double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with everything, so any check involving NaN fails, whether NaN is the bound
  // or the value.
  EXPECT_EQ(pxscCheckMinInclusive(0.0, nan), uFalse);
  EXPECT_EQ(pxscCheckMaxInclusive(0.0, nan), uFalse);
  EXPECT_EQ(pxscCheckMaxExclusive(nan, 0.0), uFalse);
  EXPECT_EQ(pxscCheckMinExclusive(1.5, 1.75), uTrue);
}

TEST(PxscFacet, TotalDigitsIsAnExactCount) {
  EXPECT_EQ(pxscCheckTotalDigits(3, 123), uTrue);
  // The count must equal the digit count exactly, so 12 fails a count of 3 even though it has
  // fewer digits.
  EXPECT_EQ(pxscCheckTotalDigits(3, 12), uFalse);
  EXPECT_EQ(pxscCheckTotalDigits(2, 123), uFalse);
  EXPECT_EQ(pxscCheckTotalDigits(0, 0), uTrue);
  EXPECT_EQ(pxscCheckTotalDigits(0, static_cast<char>(0)), uTrue);
  EXPECT_EQ(pxscCheckTotalDigits(0, static_cast<unsigned short>(0)), uTrue);
  EXPECT_EQ(pxscCheckTotalDigits(0, 0ull), uTrue);
  EXPECT_EQ(pxscCheckTotalDigits(0, -7), uTrue);  // negative values count no digits
  EXPECT_EQ(pxscCheckTotalDigits(0, -7ll), uTrue);
  // 18446744073709551615 has 20 digits, 4294967295 has 10 and 255 has 3.
  EXPECT_EQ(pxscCheckTotalDigits(20, ~0ull), uTrue);
  EXPECT_EQ(pxscCheckTotalDigits(10, static_cast<unsigned int>(-1)), uTrue);
  EXPECT_EQ(pxscCheckTotalDigits(3, static_cast<unsigned char>(255)), uTrue);
  // For doubles only the integer part is counted: 123.75 gives 3 and 0.5 gives 0.
  EXPECT_EQ(pxscCheckTotalDigits(3, 123.75), uTrue);
  EXPECT_EQ(pxscCheckTotalDigits(0, 0.5), uTrue);
}

TEST(PxscFacet, LengthsCountBytes) {
  const char* one = "\xe2\x82\xac";  // one three-byte character
  const char* two = "\xe2\x82\xac\xe2\x82\xac";
  EXPECT_EQ(pxscCheckMaxLength(3, u(one)), uTrue);
  EXPECT_EQ(pxscCheckMaxLength(3, u(two)), uFalse);
  // The three-byte text counts as length 3. NULL counts as length 0, so it meets an exact length
  // of 0 but not a minimum of 1.
  EXPECT_EQ(pxscCheckLength(3, u(one)), uTrue);
  EXPECT_EQ(pxscCheckLength(0, nullptr), uTrue);
  EXPECT_EQ(pxscCheckMinLength(1, nullptr), uFalse);
  EXPECT_EQ(pxscCheckMinLength(6, u(two)), uTrue);
  EXPECT_EQ(pxscCheckMinLength(7, u(two)), uFalse);
}

}  // namespace
