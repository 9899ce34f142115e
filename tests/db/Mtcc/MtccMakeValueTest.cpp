// Value images from literal text: the numeric readers (ranges, trailing
// text, flushing, REAL/DOUBLE against strtof/strtod), intervals, and the
// hexadecimal and bit readers whole and fed in pieces.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aciErrorMgr.h"
#include "mtcMakeValue.h"
#include "mtcaCTypes.h"

namespace {

// These views pass a std::string as bytes plus a 32-bit length, so embedded zero bytes such as
// "5\0" "1" reach the reader.
const acp_uint8_t* bytes(const std::string& aText) { return reinterpret_cast<const acp_uint8_t*>(aText.data()); }
acp_uint32_t len(const std::string& aText) { return static_cast<acp_uint32_t>(aText.size()); }

// rc 0 with the value, or -1 with the code.
template <typename T>
struct NumberCase {
  std::string text;
  ACI_RC rc;
  T value;
  acp_uint32_t error;
};

template <typename T, typename F>
void runNumberCases(const std::vector<NumberCase<T>>& aCases, F aMake) {
  for (const NumberCase<T>& c : aCases) {
    T v{};
    // ASSERT stops at the first wrong return code, because the value or error check after it would
    // then be meaningless.
    ASSERT_EQ(aMake(&v, bytes(c.text), len(c.text)), c.rc) << "\"" << c.text << "\"";
    if (c.rc == ACI_SUCCESS) {
      EXPECT_EQ(v, c.value) << "\"" << c.text << "\"";
    } else {
      // aciGetErrorCode returns the code set by the failing call just made.
      EXPECT_EQ(aciGetErrorCode(), c.error) << "\"" << c.text << "\"";
    }
  }
}

constexpr ACI_RC OK = ACI_SUCCESS;
constexpr ACI_RC NO = ACI_FAILURE;

// SMALLINT accepts only ±32767, so -32768 overflows. Fractions truncate toward zero, and an
// exponent is allowed. Empty or all-space text gives 0. Leading whitespace is skipped, but a
// trailing space is rejected. NaN and infinity count as overflow, and text of 1025 characters is
// invalid. The range is checked before trailing text.
TEST(MtccMakeValue, Smallint) {
  runNumberCases<acp_sint16_t>(
      {
          {"32767", OK, 32767, 0},
          {"-32767", OK, -32767, 0},
          {"-32768", NO, 0, mtErrValueOverflow},
          {"1.9", OK, 1, 0},
          {"-1.9", OK, -1, 0},
          {"0.5", OK, 0, 0},
          {"", OK, 0, 0},
          {"   ", OK, 0, 0},
          {"5 ", NO, 0, mtErrInvalidLiteral},
          {" 5", OK, 5, 0},
          {"\t\n5", OK, 5, 0},
          {"1e2", OK, 100, 0},
          {"0x10", NO, 0, mtErrInvalidLiteral},
          {"99999x", NO, 0, mtErrValueOverflow},  // range before the trailing text
          {"nan", NO, 0, mtErrValueOverflow},
          {"-inf", NO, 0, mtErrValueOverflow},
          {std::string("5\0" "1", 3), NO, 0, mtErrInvalidLiteral},
          {std::string(1025, '1'), NO, 0, mtErrInvalidLiteral},
      },
      mtcMakeSmallint);
}

// INTEGER checks trailing text before the range, the reverse of SMALLINT. So "99999999999x"
// reports an invalid literal rather than overflow.
TEST(MtccMakeValue, Integer) {
  runNumberCases<acp_sint32_t>(
      {
          {"2147483647", OK, 2147483647, 0},
          {"-2147483647", OK, -2147483647, 0},
          {"2147483648", NO, 0, mtErrValueOverflow},
          {"-2147483648", NO, 0, mtErrValueOverflow},
          {"nan", NO, 0, mtErrValueOverflow},
          {"12,5", NO, 0, mtErrInvalidLiteral},
          {"99999999999x", NO, 0, mtErrInvalidLiteral},  // trailing text before the range
          {"-7.99", OK, -7, 0},
          {"", OK, 0, 0},
      },
      mtcMakeInteger);
}

// Unlike SMALLINT, BIGINT allows trailing spaces but rejects all-space text. Positive overflow
// reports mtaErrValueOverflow and negative overflow mtErrValueOverflow. An exponent too large to
// read at all, as in "1e100000001", gives mtErrValueOverflow.
TEST(MtccMakeValue, Bigint) {
  runNumberCases<acp_sint64_t>(
      {
          {"9223372036854775807", OK, INT64_MAX, 0},
          {"-9223372036854775807", OK, -INT64_MAX, 0},
          {"-9223372036854775808", NO, 0, mtErrValueOverflow},
          {"9223372036854775808", NO, 0, mtaErrValueOverflow},
          {" 12 ", OK, 12, 0},
          {"+.5", OK, 0, 0},
          {"1.5e1", OK, 15, 0},
          {"1.9", OK, 1, 0},
          {"-1.9", OK, -1, 0},
          {"1e-2", OK, 0, 0},
          {"1E2", OK, 100, 0},
          {"0", OK, 0, 0},
          {"", OK, 0, 0},
          {"   ", NO, 0, mtErrInvalidLiteral},
          {"1 2", NO, 0, mtErrInvalidLiteral},
          {"1e", NO, 0, mtErrInvalidLiteral},
          {"1.2.3", NO, 0, mtErrInvalidLiteral},
          {".", NO, 0, mtErrInvalidLiteral},
          {"1e63", NO, 0, mtaErrValueOverflow},
          {"1e100000001", NO, 0, mtErrValueOverflow},
          {std::string(1025, '1'), NO, 0, mtErrInvalidLiteral},
      },
      mtcMakeBigint);
}

// Images are compared bit by bit so that -0 against +0 and different NaN images are told apart,
// which == on floats cannot do.
acp_uint32_t floatBits(acp_float_t aValue) {
  acp_uint32_t b;
  memcpy(&b, &aValue, 4);
  return b;
}
acp_uint64_t doubleBits(acp_double_t aValue) {
  acp_uint64_t b;
  memcpy(&b, &aValue, 8);
  return b;
}

// Magnitudes of 1.1e-37 and below flush to the all-zero image, as does -0. Every NaN spelling, of
// either sign, yields the single image listed. Overflow and inf fail.
TEST(MtccMakeValue, RealEdges) {
  struct Case {
    std::string text;
    ACI_RC rc;
    acp_uint32_t bits;
    acp_uint32_t error;
  };
  const Case cases[] = {
      {"3.5e38", NO, 0, mtErrValueOverflow},
      {"-3.5e38", NO, 0, mtErrValueOverflow},
      {"inf", NO, 0, mtErrValueOverflow},
      {"1e-38", OK, 0, 0},
      {"1.1e-37", OK, 0, 0},
      {"1.2e-37", OK, floatBits(1.2e-37f), 0},
      {"-0", OK, 0, 0},
      {"1.5", OK, floatBits(1.5f), 0},
      {"NaN", OK, 0x7FFFFFFF, 0},
      {"-nan", OK, 0x7FFFFFFF, 0},
      {"1.5x", NO, 0, mtErrInvalidLiteral},
  };
  for (const Case& c : cases) {
    // 7.0 is not the image of any successful case, so a success that left f unwritten would show
    // up.
    acp_float_t f = 7.0f;
    ASSERT_EQ(mtcMakeReal(&f, bytes(c.text), len(c.text)), c.rc) << c.text;
    if (c.rc == OK) {
      EXPECT_EQ(floatBits(f), c.bits) << c.text;
    } else {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.text;
    }
  }
  // The image is written before the trailing-text test.
  acp_float_t f = 0.0f;
  const std::string text = "2.5 ";
  // On this failure, f already holds 2.5. A caller therefore cannot count on a failed read leaving
  // the output as it was.
  EXPECT_EQ(mtcMakeReal(&f, bytes(text), len(text)), NO);
  EXPECT_EQ(f, 2.5f);
}

TEST(MtccMakeValue, DoubleEdges) {
  struct Case {
    std::string text;
    ACI_RC rc;
    acp_uint64_t bits;
    acp_uint32_t error;
  };
  // For DOUBLE the flush point lies between 2.2e-307 and 2.3e-307, ten times DBL_MIN. NaN in any
  // letter case gives the one image listed.
  const Case cases[] = {
      {"1e309", NO, 0, mtErrValueOverflow},
      {"inf", NO, 0, mtErrValueOverflow},
      {"2.2e-307", OK, 0, 0},
      {"2.3e-307", OK, doubleBits(2.3e-307), 0},
      {"-0.0", OK, 0, 0},
      {"nan", OK, 0x7FFFFFFFFFFFFFFFULL, 0},
      {"NAN", OK, 0x7FFFFFFFFFFFFFFFULL, 0},
      {"nAn", OK, 0x7FFFFFFFFFFFFFFFULL, 0},
      {"-2.5e10", OK, doubleBits(-2.5e10), 0},
  };
  for (const Case& c : cases) {
    acp_double_t d = 7.0;
    ASSERT_EQ(mtcMakeDouble(&d, bytes(c.text), len(c.text)), c.rc) << c.text;
    if (c.rc == OK) {
      EXPECT_EQ(doubleBits(d), c.bits) << c.text;
    } else {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.text;
    }
  }
}

// Random decimal texts against the C library: the client's parser builds
// the double with integer steps and may be off by up to two units in the
// last place at large exponents.
TEST(MtccMakeValue, RealAndDoubleAgainstStrtod) {
  // The fixed seed gives the same 20,000 texts on every run, so a failure can be repeated.
  std::mt19937_64 rng(40);
  for (int i = 0; i < 20000; i++) {
    std::string text;
    if (rng() % 2) text += '-';
    const int digits = 1 + static_cast<int>(rng() % 17);
    for (int k = 0; k < digits; k++) text += static_cast<char>('0' + rng() % 10);
    if (rng() % 2) text.insert(text.size() - rng() % digits, ".");
    const int exponent = static_cast<int>(rng() % 80) - 40;
    // Exponents fall in -40..39, or that range times 8 (-320..312). With up to 17 digits, this
    // reaches both the overflow range and the flush range of each type.
    text += "e" + std::to_string(exponent * (rng() % 2 ? 1 : 8));

    const acp_double_t expected = strtod(text.c_str(), nullptr);
    acp_double_t d = 0;
    if (mtcMakeDouble(&d, bytes(text), len(text)) == OK) {
      // 2.2250738585072014e-307 is the flush threshold seen in DoubleEdges. Below it, the result
      // must be the all-zero image even for negative text.
      if (std::fabs(expected) >= 2.2250738585072014e-307) {
        // For finite positive doubles, adjacent values differ by 1 in their integer images. The
        // difference of the images of the absolute values is therefore the distance in ULPs.
        const acp_sint64_t ulps = static_cast<acp_sint64_t>(doubleBits(std::fabs(d)) - doubleBits(std::fabs(expected)));
        EXPECT_LE(std::llabs(ulps), 2) << text;
        EXPECT_EQ(std::signbit(d), std::signbit(expected)) << text;
      } else {
        EXPECT_EQ(doubleBits(d), 0u) << text;
      }
    } else {
      EXPECT_EQ(aciGetErrorCode(), mtErrValueOverflow) << text;
      // A failure is allowed only as overflow, and only where strtod's magnitude is above 1.7e308.
      EXPECT_GT(std::fabs(expected), 1.7e308) << text;
    }

    const acp_float_t expectedF = strtof(text.c_str(), nullptr);
    acp_float_t f = 0;
    if (mtcMakeReal(&f, bytes(text), len(text)) == OK) {
      // 1.1754944e-37 is ten times FLT_MIN. Below it, only the magnitude bits are checked, so the
      // result may be flushed or be any smaller value.
      if (std::fabs(expectedF) >= 1.1754944e-37f) {
        const acp_sint64_t ulps = static_cast<acp_sint64_t>(floatBits(std::fabs(f))) -
                                  static_cast<acp_sint64_t>(floatBits(std::fabs(expectedF)));
        EXPECT_LE(std::llabs(ulps), 2) << text;
      } else {
        EXPECT_LE(floatBits(f) & 0x7FFFFFFF, floatBits(1.1754944e-37f)) << text;
      }
    } else {
      EXPECT_EQ(aciGetErrorCode(), mtErrValueOverflow) << text;
      // A REAL failure is allowed only where strtof overflowed to infinity or gave at least
      // 3.4e38.
      EXPECT_TRUE(std::isinf(expectedF) || std::fabs(expectedF) >= 3.4e38f) << text;
    }
  }
}

TEST(MtccMakeValue, Interval) {
  struct Case {
    std::string text;
    ACI_RC rc;
    acp_sint64_t second;
    acp_sint64_t microsecond;
    acp_uint32_t error;
  };
  // The text is a count of days. Seconds are days × 86400, and the fraction goes to microseconds
  // with the same sign. For example, -0.00001 days is -0.864 s, giving second 0 and microsecond
  // -864000. Also 1.06e14 days is 9.1584e18 s, under 2^63 (about 9.2234e18), while 1.07e14 days is
  // 9.2448e18 s, over it.
  const Case cases[] = {
      {"1.5", OK, 129600, 0, 0},
      {"-0.00001", OK, 0, -864000, 0},
      {"0.5e-5", OK, 0, 432000, 0},
      {"-2", OK, -172800, 0, 0},
      {"", OK, 0, 0, 0},
      {"1 ", NO, 0, 0, mtErrInvalidLiteral},
      {"1e13", OK, 864000000000000000LL, 0, 0},
      {"1e13x", NO, 0, 0, mtErrInvalidLiteral},
      {"1.06e14", OK, 9158400000000000000LL, 0, 0},
      {"-1.06e14", OK, -9158400000000000000LL, 0, 0},
      {"1.07e14", NO, 0, 0, mtErrValueOverflow},  // just above 2^63 seconds
      {"inf", NO, 0, 0, mtErrValueOverflow},
      {"nan", NO, 0, 0, mtErrValueOverflow},
  };
  for (const Case& c : cases) {
    // Starting at {-1, -1} means a success must write both fields.
    mtdIntervalType v{-1, -1};
    ASSERT_EQ(mtcMakeInterval(&v, bytes(c.text), len(c.text)), c.rc) << c.text;
    if (c.rc == OK) {
      EXPECT_EQ(v.second, c.second) << c.text;
      EXPECT_EQ(v.microsecond, c.microsecond) << c.text;
    } else {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.text;
    }
  }
}

TEST(MtccMakeValue, IntervalBeyondInt64Overflows) {
  // 1.0676e14 days is 9.224064e18 s, just past 2^63. So the limit falls between 1.06e14 and
  // 1.0676e14 days, for either sign.
  for (const std::string text : {"1.0676e14", "-1.0676e14", "1e300", "-1e300"}) {
    mtdIntervalType v{};
    EXPECT_EQ(mtcMakeInterval(&v, bytes(text), len(text)), NO) << text;
    EXPECT_EQ(aciGetErrorCode(), mtErrValueOverflow) << text;
  }
}

TEST(MtccMakeValue, HexadecimalAndBitImages) {
  struct Case {
    const char* kind;
    std::string text;
    ACI_RC rc;
    acp_uint32_t count;
    std::vector<acp_uint8_t> data;
  };
  // An odd digit count pads the last byte's low nibble with 0. BYTE's length counts bytes ("abc"
  // gives 2), while NIBBLE's and BIT's lengths count digits. NIBBLE takes at most 254 digits. A
  // space or any non-digit fails.
  const Case cases[] = {
      {"byte", "abc", OK, 2, {0xAB, 0xC0}},
      {"byte", "0f1E2", OK, 3, {0x0F, 0x1E, 0x20}},
      {"byte", " A", NO, 0, {}},
      {"byte", "AG", NO, 0, {}},
      {"byte", "", OK, 0, {}},
      {"binary", "DEADbeef1", OK, 5, {0xDE, 0xAD, 0xBE, 0xEF, 0x10}},
      {"binary", "12 ", NO, 0, {}},
      {"nibble", "abc", OK, 3, {0xAB, 0xC0}},
      {"nibble", "", OK, 0, {}},
      {"nibble", std::string(254, '7'), OK, 254, std::vector<acp_uint8_t>(127, 0x77)},
      {"nibble", std::string(255, '7'), NO, 0, {}},
      {"nibble", "1x", NO, 0, {}},
      {"bit", "101100111", OK, 9, {0xB3, 0x80}},
      {"bit", "", OK, 0, {}},
      {"bit", "10201", NO, 0, {}},
  };
  for (const Case& c : cases) {
    // The image is filled with 0xEE, so any byte the reader does not write is visible. This
    // includes the length field on failure and BINARY's reserved bytes 4 to 7.
    std::vector<acp_uint8_t> image(16 + c.text.size(), 0xEE);
    const std::string kind = c.kind;
    ACI_RC rc = NO;
    acp_uint32_t count = 0;
    const acp_uint8_t* data = nullptr;
    if (kind == "byte") {
      auto* v = reinterpret_cast<mtdByteType*>(image.data());
      rc = mtcMakeByte(v, bytes(c.text), len(c.text));
      count = v->length;
      data = v->value;
    } else if (kind == "binary") {
      auto* v = reinterpret_cast<mtdBinaryType*>(image.data());
      rc = mtcMakeBinary(v, bytes(c.text), len(c.text));
      count = v->length;
      data = v->value;
      EXPECT_EQ(image[4], 0xEE);  // reserved bytes untouched
      EXPECT_EQ(image[7], 0xEE);
    } else if (kind == "nibble") {
      auto* v = reinterpret_cast<mtdNibbleType*>(image.data());
      rc = mtcMakeNibble(v, bytes(c.text), len(c.text));
      count = v->length;
      data = v->value;
    } else {
      auto* v = reinterpret_cast<mtdBitType*>(image.data());
      rc = mtcMakeBit(v, bytes(c.text), len(c.text));
      count = v->length;
      data = v->value;
    }
    ASSERT_EQ(rc, c.rc) << kind << " \"" << c.text << "\"";
    if (rc == OK) {
      EXPECT_EQ(count, c.count) << kind << " " << c.text;
      // Only as many bytes as the case lists are compared, so the fill byte beyond them is not
      // checked.
      EXPECT_EQ(std::vector<acp_uint8_t>(data, data + c.data.size()), c.data) << kind << " " << c.text;
    } else {
      EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLiteral) << kind << " " << c.text;
      EXPECT_EQ(image[0], 0xEE) << kind << " count written on failure";
    }
  }
}

TEST(MtccMakeValue, ByteCountBeyond16BitsReachesTheCaller) {
  const std::string text(2 * 65536 + 2, 'a');
  // The buffer holds 2 + text.size()/2 bytes, room for the decoded bytes after the length field.
  std::vector<acp_uint8_t> image(2 + text.size() / 2);
  auto* v = reinterpret_cast<mtdByteType*>(image.data());
  ASSERT_EQ(mtcMakeByte(v, bytes(text), len(text)), OK);
  EXPECT_EQ(v->length, 0xFFFF);
  const std::string fits(2 * 65534, 'a');
  ASSERT_EQ(mtcMakeByte(v, bytes(fits), len(fits)), OK);
  EXPECT_EQ(v->length, 65534);
}

TEST(MtccMakeValue, StreamingExamples) {
  // BYTE: ABC, D1, 2 with one flag byte.
  acp_uint8_t data[8] = {0};
  acp_uint32_t count = 0;
  acp_uint8_t pending = 0;
  for (const std::string piece : {"ABC", "D1", "2"}) {
    ASSERT_EQ(mtcMakeByte2(data + count, bytes(piece), len(piece), &count, &pending), OK) << piece;
  }
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(data[0], 0xAB);
  EXPECT_EQ(data[1], 0xCD);
  EXPECT_EQ(data[2], 0x12);

  // BIT: 101 at offset 0, then seven ones at offset 3.
  acp_uint8_t bits[4] = {0};
  acp_uint32_t bitCount = 0;
  ASSERT_EQ(mtcMakeBit2(bits, 0, bytes("101"), 3, &bitCount), OK);
  // The offset is a bit position inside the first byte. "101" followed by seven ones gives
  // 1011111111, which is BF C0. bitCount grows by each piece's length.
  ASSERT_EQ(mtcMakeBit2(bits, 3, bytes("1111111"), 7, &bitCount), OK);
  EXPECT_EQ(bits[0], 0xBF);
  EXPECT_EQ(bits[1], 0xC0);
  EXPECT_EQ(bitCount, 10u);
  // Empty text changes nothing, whatever the offset.
  EXPECT_EQ(mtcMakeBit2(bits, 9, bytes(""), 0, &bitCount), OK);
  EXPECT_EQ(bitCount, 10u);

  // A bad digit leaves the counts as they were.
  ASSERT_EQ(mtcMakeByte2(data + count, bytes("1z"), 2, &count, &pending), NO);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(mtcMakeBit2(bits + 1, 2, bytes("12"), 2, &bitCount), NO);
  EXPECT_EQ(bitCount, 10u);
  acp_uint32_t nibbles = 253;
  acp_uint8_t nib[2] = {0};
  ASSERT_EQ(mtcMakeNibble2(nib, 0, bytes("12"), 2, &nibbles), NO);
  EXPECT_EQ(nibbles, 253u);
}

// Every split of a random text into two or three pieces gives the image of
// the whole text.
TEST(MtccMakeValue, StreamingSplitsGiveTheWholeImage) {
  std::mt19937 rng(7);
  const char* hex = "0123456789abcdefABCDEF";
  std::string hexText, bitText;
  for (int i = 0; i < 37; i++) {
    hexText += hex[rng() % 22];
    bitText += static_cast<char>('0' + rng() % 2);
  }
  std::vector<acp_uint8_t> wholeByte(64, 0), wholeNibble(64, 0), wholeBit(64, 0);
  acp_uint32_t byteCount = 0, nibbleCount = 0, bitCount = 0;
  ASSERT_EQ(mtcMakeByte2(wholeByte.data(), bytes(hexText), len(hexText), &byteCount, nullptr), OK);
  ASSERT_EQ(mtcMakeNibble2(wholeNibble.data(), 0, bytes(hexText), len(hexText), &nibbleCount), OK);
  ASSERT_EQ(mtcMakeBit2(wholeBit.data(), 0, bytes(bitText), len(bitText), &bitCount), OK);

  // With 37 digits, all pairs a ≤ b give 741 splits, including empty pieces at either end or in
  // the middle.
  const acp_uint32_t n = len(hexText);
  for (acp_uint32_t a = 0; a <= n; a++) {
    for (acp_uint32_t b = a; b <= n; b++) {
      const acp_uint32_t cuts[4] = {0, a, b, n};
      std::vector<acp_uint8_t> byteImage(64, 0), nibbleImage(64, 0), bitImage(64, 0);
      acp_uint32_t bc = 0, nc = 0, tc = 0;
      // pending carries an unpaired hex digit from one piece to the next within a split.
      acp_uint8_t pending = 0;
      for (int k = 0; k < 3; k++) {
        const acp_uint32_t from = cuts[k], size = cuts[k + 1] - cuts[k];
        ASSERT_EQ(mtcMakeByte2(byteImage.data() + bc, bytes(hexText) + from, size, &bc, &pending), OK);
        // Each piece continues where the last one stopped. The pointer advances by nc/2 bytes with
        // a half-byte offset of nc%2, and bits by tc/8 bytes with offset tc%8.
        ASSERT_EQ(mtcMakeNibble2(nibbleImage.data() + nc / 2, static_cast<acp_uint8_t>(nc % 2), bytes(hexText) + from,
                                 size, &nc),
                  OK);
        ASSERT_EQ(mtcMakeBit2(bitImage.data() + tc / 8, tc % 8, bytes(bitText) + from, size, &tc), OK);
      }
      ASSERT_EQ(bc, byteCount) << a << "," << b;
      ASSERT_EQ(byteImage, wholeByte) << a << "," << b;
      ASSERT_EQ(nc, nibbleCount) << a << "," << b;
      ASSERT_EQ(nibbleImage, wholeNibble) << a << "," << b;
      ASSERT_EQ(tc, bitCount) << a << "," << b;
      ASSERT_EQ(bitImage, wholeBit) << a << "," << b;
    }
  }
}

}  // namespace
