// Exact-numeric and character helpers: integers against 128-bit arithmetic,
// text against a decimal reference written here, the exact-text examples.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "aciErrorMgr.h"
#include "mtcaCTypes.h"

namespace {

// Signed 128-bit arithmetic is the exact reference: it holds every value these tests build, so
// whether a value fits a signed or unsigned 64-bit integer can be decided without overflow.
typedef __int128 i128;

// Renders every byte of the value, unused mantissa bytes included, as two hex digits and a space.
// Comparing these strings compares whole images byte for byte, and failures print the bytes. Each
// "XX " plus its terminator fits b[4].
std::string hex(const mtaTNumericType& aValue) {
  std::string s;
  char b[4];
  const acp_uint8_t* p = reinterpret_cast<const acp_uint8_t*>(&aValue);
  for (size_t i = 0; i < sizeof(aValue); i++) {
    snprintf(b, sizeof(b), "%02X ", p[i]);
    s += b;
  }
  return s;
}

// The working value of an integer of at most 40 digits, built by hand from
// its decimal text: exponent = ceil(digits / 2), digits paired from the top.
mtaTNumericType fromInteger(i128 aValue) {
  // Starts from mtaTNumericZERO, so mantissa bytes past the last pair keep that constant's
  // contents; zero is returned as the constant itself.
  mtaTNumericType v = mtaTNumericZERO;
  if (aValue == 0) {
    return v;
  }
  bool neg = aValue < 0;
  // The magnitude is taken in unsigned 128-bit arithmetic so that negating the most negative value
  // cannot overflow.
  unsigned __int128 m = neg ? -static_cast<unsigned __int128>(aValue) : static_cast<unsigned __int128>(aValue);
  std::string d;
  while (m > 0) {
    d.insert(d.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  // An odd digit count gets a leading zero so pairs align from the top. For example, -125 becomes
  // "0125", giving pairs 01 and 25 and a base-100 exponent of 2.
  if (d.size() % 2) {
    d.insert(d.begin(), '0');
  }
  size_t pairs = d.size() / 2;
  for (size_t i = 0; i < pairs; i++) {
    v.mMantissa[i] = static_cast<acp_uint8_t>((d[2 * i] - '0') * 10 + (d[2 * i + 1] - '0'));
  }
  // The low bits hold the base-100 exponent biased by 64, and 0x80 is set for non-negative values.
  // For 1234: 64+2 = 66 | 0x80 = 0xC2. For -1: 64+1 = 0x41, as checked below.
  v.mSignExponent = static_cast<acp_uint8_t>((64 + pairs) | (neg ? 0 : 0x80));
  return v;
}

// Draws 0 to 126 bits and keeps that many top bits of a random 128-bit value. This spreads
// magnitudes over every width up to 2^126, about 38 digits, which stays within fromInteger's
// 40-digit limit. The sign is random.
i128 randomWide(std::mt19937_64& aRng) {
  // Magnitudes spread over every number of digits.
  int bits = static_cast<int>(aRng() % 127);
  unsigned __int128 m = (static_cast<unsigned __int128>(aRng()) << 64) | aRng();
  // A shift by 128 would be undefined, so zero bits gives zero directly.
  m = bits == 0 ? 0 : m >> (128 - bits);
  return (aRng() & 1) ? -static_cast<i128>(m) : static_cast<i128>(m);
}

// Signed and unsigned integers must encode exactly as the hand-built reference does, and must
// convert back unchanged through mtaSint64 and mtaUint64.
TEST(MtaInteger, SignedAndUnsignedMatchTheirDigits) {
  std::mt19937_64 rng(11);
  // 99, 100 and 101 cross a change in pair count and exponent. INT64_MIN has a magnitude that does
  // not fit in a signed 64-bit integer.
  const acp_sint64_t edges[] = {0, 1, -1, 99, 100, -100, 101, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (acp_sint64_t x : edges) {
    mtaTNumericType v;
    ASSERT_EQ(mtaTNumeric(&v, x), 0);
    EXPECT_EQ(hex(v), hex(fromInteger(x))) << static_cast<long long>(x);
  }
  for (int i = 0; i < 20000; i++) {
    // An arithmetic right shift by 0 to 63 spreads values over every width while keeping both
    // signs.
    acp_sint64_t x = static_cast<acp_sint64_t>(rng()) >> (rng() % 64);
    mtaTNumericType v;
    mtaTNumeric(&v, x);
    ASSERT_EQ(hex(v), hex(fromInteger(x)));
    acp_sint64_t back = 0;
    ASSERT_EQ(mtaSint64(&back, &v), 0);
    ASSERT_EQ(back, x);
    acp_uint64_t u = rng() >> (rng() % 64);
    mtaTNumeric2(&v, u);
    ASSERT_EQ(hex(v), hex(fromInteger(static_cast<i128>(u))));
    acp_uint64_t uback = 0;
    ASSERT_EQ(mtaUint64(&uback, &v), 0);
    ASSERT_EQ(uback, u);
  }
  mtaTNumericType v;
  mtaTNumeric(&v, -1);
  EXPECT_EQ(v.mSignExponent, 0x41);
  EXPECT_EQ(v.mMantissa[0], 1);
  mtaTNumeric2(&v, UINT64_MAX);
  EXPECT_EQ(hex(v), hex(mtaTNumericUINT64MAX));
}

// Every wide value converts only when 128-bit arithmetic says it fits. Otherwise the result is -1,
// and the signed conversion reports mtaErrValueOverflow. Negative values always fail the unsigned
// conversion.
TEST(MtaInteger, WideValuesConvertOrOverflowLike128BitArithmetic) {
  std::mt19937_64 rng(12);
  for (int i = 0; i < 20000; i++) {
    i128 x = randomWide(rng);
    mtaTNumericType v = fromInteger(x);
    acp_sint64_t s = 0;
    bool sFits = x >= INT64_MIN && x <= INT64_MAX;
    ASSERT_EQ(mtaSint64(&s, &v), sFits ? 0 : -1);
    if (sFits) {
      ASSERT_EQ(s, static_cast<acp_sint64_t>(x));
    } else {
      ASSERT_EQ(aciGetErrorCode(), mtaErrValueOverflow);
    }
    acp_uint64_t u = 0;
    bool uFits = x >= 0 && static_cast<unsigned __int128>(x) <= UINT64_MAX;
    ASSERT_EQ(mtaUint64(&u, &v), uFits ? 0 : -1);
    if (uFits) {
      ASSERT_EQ(u, static_cast<acp_uint64_t>(x));
    }
  }
}

// One text with the expected return codes and values for both conversions; error is the code
// expected from whichever conversion fails.
struct BoundaryCase {
  const char* text;
  int sRc;
  long long sValue;
  int uRc;
  unsigned long long uValue;
  acp_uint32_t error;  // of the failing one(s)
};

TEST(MtaInteger, BoundariesFromText) {
  // Fractions truncate toward zero: 123.75 gives 123 and 0.99 gives 0. The unsigned conversion
  // refuses -0.99 even though it would truncate to zero, because the value is negative.
  const BoundaryCase cases[] = {
      {"-9223372036854775808", 0, INT64_MIN, -1, 0, mtaErrValueOverflow},
      {"9223372036854775808", -1, 0, 0, 9223372036854775808ULL, mtaErrValueOverflow},
      {"9223372036854775807", 0, INT64_MAX, 0, 9223372036854775807ULL, 0},
      {"-9223372036854775809", -1, 0, -1, 0, mtaErrValueOverflow},
      {"18446744073709551615", -1, 0, 0, UINT64_MAX, mtaErrValueOverflow},
      {"18446744073709551616", -1, 0, -1, 0, mtaErrValueOverflow},
      {"-1", 0, -1, -1, 0, mtaErrValueOverflow},
      {"0.99", 0, 0, 0, 0, 0},
      {"-0.99", 0, 0, -1, 0, mtaErrValueOverflow},
      {"123.75", 0, 123, 0, 123, 0},
      {"1e30", -1, 0, -1, 0, mtaErrValueOverflow},
  };
  for (const BoundaryCase& c : cases) {
    mtaTNumericType v;
    ASSERT_EQ(mtaTNumeric4(&v, c.text, static_cast<acp_uint32_t>(strlen(c.text))), 0) << c.text;
    // Both outputs are seeded with 7, so an expected 0 proves the conversion wrote its result.
    acp_sint64_t s = 7;
    ASSERT_EQ(mtaSint64(&s, &v), c.sRc) << c.text;
    if (c.sRc == 0) {
      EXPECT_EQ(s, c.sValue) << c.text;
    } else {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.text;
    }
    acp_uint64_t u = 7;
    ASSERT_EQ(mtaUint64(&u, &v), c.uRc) << c.text;
    if (c.uRc == 0) {
      EXPECT_EQ(u, c.uValue) << c.text;
    } else {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.text;
    }
  }
  acp_sint64_t s;
  acp_uint64_t u;
  // NULL converts to neither integer type and has its own error code.
  EXPECT_EQ(mtaSint64(&s, &mtaTNumericNULL), -1);
  EXPECT_EQ(aciGetErrorCode(), mtaErrNullValueToInteger);
  EXPECT_EQ(mtaUint64(&u, &mtaTNumericNULL), -1);
  EXPECT_EQ(aciGetErrorCode(), mtaErrNullValueToInteger);
}

// ---------------------------------------------------------------------------
// Text: a reference that works on the decimal digit string.

// Expected working value of a number given as integral digits D and a
// power of ten X (value = D * 10^X), or "overflow".
std::string referenceOf(bool aNegative, std::string aDigits, long aPower) {
  // Leading zeros are stripped and e is set so that the value equals 0.D times 10^e. An all-zero
  // digit string is zero whatever the power.
  size_t nz = aDigits.find_first_not_of('0');
  if (nz == std::string::npos) {
    return hex(mtaTNumericZERO);
  }
  aDigits.erase(0, nz);
  long e = static_cast<long>(aDigits.size()) + aPower;  // value = 0.D * 10^e
  // An odd e gets a leading zero so the digits pair up; the base-100 exponent is then e/2.
  if (e % 2 != 0) {
    aDigits.insert(aDigits.begin(), '0');
    e++;
  }
  // Only 40 digits (20 pairs) are kept. Rounding is half-up on the 41st digit alone, and later
  // digits are ignored.
  std::string window = aDigits.substr(0, 40);
  bool up = aDigits.size() > 40 && aDigits[40] >= '5';
  window.resize(40, '0');
  // The carry runs left through the nines. If all 40 are nines, the value becomes 01 followed by
  // zeros one pair higher. Example: 41 nines, power 0: e = 41, padded to "0" plus 41 nines with e
  // = 42. The 41st digit is 9, so the window rounds to 1 followed by zeros, e100 = 21, the same as
  // "1" with power 41.
  if (up) {
    int i = 39;
    while (i >= 0 && window[i] == '9') {
      window[i--] = '0';
    }
    if (i >= 0) {
      window[i]++;
    } else {
      window = "01" + window.substr(0, 38);
      e += 2;
    }
  }
  // Range checks come after rounding, so a carry can turn a maximal value into overflow. Exponents
  // of -64 or below flush to zero rather than failing.
  long e100 = e / 2;
  if (e100 > 63) {
    return "overflow";
  }
  if (e100 <= -64) {
    return hex(mtaTNumericZERO);
  }
  mtaTNumericType v;
  v.mSignExponent = static_cast<acp_uint8_t>((e100 + 64) | (aNegative ? 0 : 0x80));
  for (int i = 0; i < 20; i++) {
    v.mMantissa[i] = static_cast<acp_uint8_t>((window[2 * i] - '0') * 10 + (window[2 * i + 1] - '0'));
  }
  return hex(v);
}

// Failures map to "overflow" or "invalid" by error code, so results compare directly with
// referenceOf's strings.
std::string parsed(const std::string& aText) {
  mtaTNumericType v;
  if (mtaTNumeric4(&v, aText.data(), static_cast<acp_uint32_t>(aText.size())) != 0) {
    return aciGetErrorCode() == mtaErrValueOverflow ? "overflow" : "invalid";
  }
  return hex(v);
}

TEST(MtaText, PartExamples) {
  // Blanks around the number, a sign, leading zeros, a fraction and an exponent combine:
  // -0012.50e1 = -125.
  EXPECT_EQ(parsed("  -0012.50e1  "), hex(fromInteger(-125)));
  EXPECT_EQ(parsed("1e"), "invalid");
  EXPECT_EQ(parsed("1x"), "invalid");
  EXPECT_EQ(parsed("."), "invalid");
  EXPECT_EQ(parsed("-"), "invalid");
  EXPECT_EQ(parsed("1.2.3"), "invalid");
  EXPECT_EQ(parsed("1 2"), "invalid");
  EXPECT_EQ(parsed(""), "invalid");
  // 41 nines round at the 41st digit and carry into a new leading pair.
  EXPECT_EQ(parsed(std::string(41, '9')), referenceOf(false, "1", 41));
  EXPECT_EQ(parsed("1e200"), "overflow");
  EXPECT_EQ(parsed("1e-200"), hex(mtaTNumericZERO));
  EXPECT_EQ(parsed("0.000"), hex(mtaTNumericZERO));
  EXPECT_EQ(parsed("12"), hex(fromInteger(12)));
  // ".5" is 5 times 10^-1: e = 0, so the exponent byte is 64 | 0x80 and the first pair is 50.
  EXPECT_EQ(parsed(".5"), referenceOf(false, "5", -1));
  EXPECT_EQ(parsed("5."), hex(fromInteger(5)));
  // Exponent digits stop adding at 3277: the value still overflows rather
  // than wrapping.
  EXPECT_EQ(parsed("1e99999999999999999999"), "overflow");
  EXPECT_EQ(parsed("1e-99999999999999999999"), hex(mtaTNumericZERO));
}

// Random texts have 0 to 44 integer digits, up to 3 of them leading zeros, and 0 to 44 fraction
// digits. They add optional blanks and sign, and exponents from -130 to 130. Example: "12.5e1"
// gives digits "125" and power 1 - 1 = 0.
TEST(MtaText, RandomTextsMatchTheDecimalReference) {
  std::mt19937_64 rng(13);
  for (int i = 0; i < 30000; i++) {
    int nInt = static_cast<int>(rng() % 45);
    int nFrac = static_cast<int>(rng() % 45);
    std::string intPart, fracPart;
    int zeros = static_cast<int>(rng() % 4);
    for (int k = 0; k < nInt; k++) {
      intPart += static_cast<char>(k < zeros ? '0' : '0' + rng() % 10);
    }
    for (int k = 0; k < nFrac; k++) {
      // A third of fraction digits are forced to 9, so rounding at the 41st digit often carries
      // through many pairs.
      fracPart += static_cast<char>((rng() % 3 == 0) ? '9' : '0' + rng() % 10);
    }
    // A text with no digits is invalid, so an empty number becomes "0"; "0." and "0e5" stay valid.
    if (intPart.empty() && fracPart.empty()) {
      intPart = "0";
    }
    bool neg = rng() & 1;
    long exp = (rng() % 3 == 0) ? static_cast<long>(rng() % 261) - 130 : 0;
    std::string text = std::string(rng() % 3, ' ') + (neg ? "-" : (rng() & 1 ? "+" : "")) + intPart;
    // A dot with no fraction is sometimes kept, since "5." is accepted.
    if (!fracPart.empty() || rng() % 4 == 0) {
      text += "." + fracPart;
    }
    if (exp != 0 || rng() % 5 == 0) {
      text += (rng() & 1 ? "e" : "E") + std::to_string(exp);
    }
    text += std::string(rng() % 3, ' ');
    std::string expected = referenceOf(neg, intPart + fracPart, exp - static_cast<long>(fracPart.size()));
    ASSERT_EQ(parsed(text), expected) << "'" << text << "'";
  }
}

// ---------------------------------------------------------------------------
// Bodies, comparison, exact text.

TEST(MtaBody, ServerBodiesDecodeAndRefuseBadOnes) {
  const acp_uint8_t positive[] = {0xC2, 12, 34};  // 1234
  const acp_uint8_t negative[] = {0x3E, 87, 65};  // -1234: 64-2, 99-12, 99-34
  mtaTNumericType v;
  ASSERT_EQ(mtaTNumeric3(&v, positive, 3), 0);
  EXPECT_EQ(hex(v), hex(fromInteger(1234)));
  ASSERT_EQ(mtaTNumeric3(&v, negative, 3), 0);
  EXPECT_EQ(hex(v), hex(fromInteger(-1234)));
  const acp_uint8_t zero[] = {0x80};
  ASSERT_EQ(mtaTNumeric3(&v, zero, 1), 0);
  EXPECT_EQ(hex(v), hex(mtaTNumericZERO));
  // A zero-length body decodes as NULL, while the single byte 0x80 decodes as zero.
  ASSERT_EQ(mtaTNumeric3(&v, zero, 0), 0);
  EXPECT_EQ(hex(v), hex(mtaTNumericNULL));
  // One header byte and 21 digit bytes exceed the 20-pair mantissa and are refused, while 21 bytes
  // are accepted; zero bytes are valid digits.
  acp_uint8_t longBody[22] = {0xC1};
  EXPECT_EQ(mtaTNumeric3(&v, longBody, 22), -1);
  EXPECT_EQ(aciGetErrorCode(), mtaErrInvalidNumeric);
  EXPECT_EQ(mtaTNumeric3(&v, longBody, 21), 0);
  // Each base-100 digit must be 0 to 99, so 100 is refused.
  const acp_uint8_t badDigit[] = {0xC1, 100};
  EXPECT_EQ(mtaTNumeric3(&v, badDigit, 2), -1);
  EXPECT_EQ(aciGetErrorCode(), mtaErrInvalidNumeric);
}

// A NULL operand on either side gives MTA_UNKNOWN. Random pairs, a quarter of them equal and an
// eighth against zero, must order as their 128-bit values do.
TEST(MtaCompare, OrdersLike128BitIntegers) {
  std::mt19937_64 rng(14);
  mtaTBoolean r;
  mtaTNumericType a = fromInteger(-3), b = fromInteger(-12);
  mtaGreaterEqual(&r, &a, &b);
  EXPECT_EQ(r, MTA_TRUE);
  mtaGreaterEqual(&r, &a, &mtaTNumericNULL);
  EXPECT_EQ(r, MTA_UNKNOWN);
  mtaLessEqual(&r, &mtaTNumericNULL, &a);
  EXPECT_EQ(r, MTA_UNKNOWN);
  for (int i = 0; i < 20000; i++) {
    i128 x = randomWide(rng), y = (rng() % 4 == 0) ? x : randomWide(rng);
    if (rng() % 8 == 0) {
      y = 0;
    }
    a = fromInteger(x);
    b = fromInteger(y);
    mtaGreaterEqual(&r, &a, &b);
    ASSERT_EQ(r, x >= y ? MTA_TRUE : MTA_FALSE);
    mtaLessEqual(&r, &a, &b);
    ASSERT_EQ(r, x <= y ? MTA_TRUE : MTA_FALSE);
  }
}

// Parses the text, then writes the exact text after a two-byte big-endian length. The buffer is
// prefilled with 0xEE, and the byte just past the capacity must stay 0xEE. The 66-byte buffer
// leaves room for that check for capacities up to 63.
std::string exact(const std::string& aText, acp_uint16_t aCapacity = 60, int* aRc = nullptr) {
  mtaTNumericType v;
  EXPECT_EQ(mtaTNumeric4(&v, aText.data(), static_cast<acp_uint32_t>(aText.size())), 0) << aText;
  acp_uint8_t out[2 + 64];
  memset(out, 0xEE, sizeof(out));
  int rc = mtaVarcharExact2(out, aCapacity, &v);
  if (aRc) {
    *aRc = rc;
  }
  size_t len = static_cast<size_t>(out[0] << 8 | out[1]);
  EXPECT_LE(len, aCapacity);
  EXPECT_EQ(out[2 + aCapacity], 0xEE) << "wrote past the capacity";
  return std::string(reinterpret_cast<char*>(out + 2), len);
}

TEST(MtaExact, ExamplesAndCapacity) {
  const std::pair<const char*, const char*> cases[] = {
      {"12", "1.2E+1"},     {"5", "5"},          {"100", "1E+2"},        {"0.5", "5E-1"},
      {"-12.5", "-1.25E+1"}, {"0", "0"},        {"-7", "-7"},           {"123456", "1.23456E+5"},
      {"1e125", "1E+125"},   {"1e-127", "1E-127"}, {"0.05", "5E-2"},    {"10", "1E+1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exact(c.first), c.second) << c.first;
  }
  int rc = 0;
  // With capacity 3, only the first three characters "-1." are written; the call returns -1 with
  // mtnErrOutOfRange.
  EXPECT_EQ(exact("-12.5", 3, &rc), "-1.");
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(aciGetErrorCode(), mtnErrOutOfRange);

  acp_uint8_t out[8];
  // NULL writes an empty text and succeeds.
  EXPECT_EQ(mtaVarcharExact2(out, 6, &mtaTNumericNULL), 0);
  EXPECT_EQ(out[0] << 8 | out[1], 0);
  const acp_uint8_t body[] = {0x3E, 87, 65};
  acp_uint8_t text[2 + 9];
  // mtaVarcharExact takes a server body directly: -1234 needs exactly 9 characters. The length's
  // high byte is zero here, so text[1] alone is the length.
  ASSERT_EQ(mtaVarcharExact(text, 9, body, 3), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 2), text[1]), "-1.234E+3");
}

TEST(MtaExact, RandomIntegersReadBackWithStrtold) {
  std::mt19937_64 rng(15);
  for (int i = 0; i < 5000; i++) {
    acp_sint64_t x = static_cast<acp_sint64_t>(rng()) >> (rng() % 64);
    std::string t = exact(std::to_string(x));
    // The exact text of each 64-bit integer must read back through strtold to the same number.
    ASSERT_EQ(strtold(t.c_str(), nullptr), static_cast<long double>(x)) << t;
  }
}

TEST(Mtn, BoundedReadsAndWrites) {
  const acp_uint8_t text[4] = {'a', 'b', 'c', 'd'};
  acp_uint16_t pos = 0;
  acp_uint8_t c = 0;
  // Skipping past the end stops at the length. Reading at the end then fails with mtnErrOutOfRange
  // and leaves the position unchanged.
  EXPECT_EQ(mtnSkip(text, 4, &pos, 10), 0);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(mtnCharAt(&c, text, 4, &pos), -1);
  EXPECT_EQ(aciGetErrorCode(), mtnErrOutOfRange);
  EXPECT_EQ(pos, 4);
  mtnSkip(text, 4, &pos, 2);
  // Reading 'c' and ending at 3 shows that the second mtnSkip left the position at 2.
  EXPECT_EQ(mtnAsciiAt(&c, text, 4, &pos), 0);
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(pos, 3);
  acp_uint8_t buf[2];
  pos = 0;
  // A two-byte buffer takes two characters. A third write fails and leaves the position at 2.
  EXPECT_EQ(mtnAddChar(buf, 2, &pos, 'x'), 0);
  EXPECT_EQ(mtnAddAscii(buf, 2, &pos, 'y'), 0);
  EXPECT_EQ(mtnAddAscii(buf, 2, &pos, 'z'), -1);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(mtnToAscii(), 0);
  EXPECT_EQ(mtnToLocal(), 0);
}

}  // namespace
