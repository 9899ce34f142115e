// NUMERIC images: parsing, rounding to precision and scale, precision and
// scale of a value, the digit record; GMP rationals as the oracle.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "MtccNumericOracle.h"
#include "mtcNumeric.h"

namespace {

using mtcOracle::Image;
using mtcOracle::sDump;
using mtcOracle::sImage;
using mtcOracle::sNum;
using mtcOracle::sValueOf;

// Parses a text; empty image on failure (error code in *aError).
Image sParse(const std::string& t, acp_uint32_t aLimit = 20, acp_uint32_t* aError = nullptr) {
  // Filling the buffer with 0xEE makes any byte the parser fails to write show up in the dump.
  // sImage copies only the length byte plus the `length` bytes after it.
  acp_uint8_t buf[32];
  memset(buf, 0xEE, sizeof(buf));
  // aLimit caps the number of base-100 mantissa bytes. The random test checks that the length byte
  // never exceeds aLimit + 1.
  if (mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(buf), aLimit, reinterpret_cast<const acp_uint8_t*>(t.data()),
                     static_cast<acp_uint32_t>(t.size())) != ACI_SUCCESS) {
    // The error code is read only on failure, so callers set err to 0 beforehand and a success
    // leaves it untouched.
    if (aError != nullptr) *aError = aciGetErrorCode();
    return Image();
  }
  return sImage(reinterpret_cast<mtdNumericType*>(buf));
}

// Images are {length, sign/exponent byte, base-100 digits}. For example, "123" splits into 1 and
// 23 with E = 2, so the exponent byte is 0x80 | (2 + 64) = 194 and the length is 3. A negative
// image stores 64 - E and each digit as 99 - d, so "-1" becomes {2, 63, 98}. The empty text gives
// {0}, the NULL image, while blanks alone are invalid.
TEST(MtcMakeNumeric, EdgeCases) {
  struct Case {
    const char* text;
    acp_uint32_t limit;
    Image want;  // empty: fails with the error
    acp_uint32_t error;
  } cases[] = {
      {"", 20, {0}, 0},
      {"   ", 20, {}, mtErrInvalidLiteral},
      {"-0", 20, {1, 0x80}, 0},
      {"0.00", 20, {1, 0x80}, 0},
      {"000", 20, {1, 0x80}, 0},
      {"-0e99999", 20, {1, 0x80}, 0},
      {" \t-1 ", 20, {2, 63, 98}, 0},
      {"+5", 20, {2, 193, 5}, 0},
      {"1", 20, {2, 193, 1}, 0},
      {"12", 20, {2, 193, 12}, 0},
      {"123", 20, {3, 194, 1, 23}, 0},
      {"1000", 20, {2, 194, 10}, 0},
      {"0.0001", 20, {2, 191, 1}, 0},
      {"0.0015", 20, {2, 191, 15}, 0},
      {"-123.45", 20, {4, 62, 98, 76, 54}, 0},
      {"-.5", 20, {2, 64, 49}, 0},
      {"5.", 20, {2, 193, 5}, 0},
      {"1.e5", 20, {2, 195, 10}, 0},
      {"5-", 20, {}, mtErrInvalidLiteral},
      {"1 2", 20, {}, mtErrInvalidLiteral},
      {"1.2.3", 20, {}, mtErrInvalidLiteral},
      {"1e5.5", 20, {}, mtErrInvalidLiteral},
      {"e5", 20, {}, mtErrInvalidLiteral},
      {".e5", 20, {}, mtErrInvalidLiteral},
      {".", 20, {}, mtErrInvalidLiteral},
      {"+", 20, {}, mtErrInvalidLiteral},
      {"-", 20, {}, mtErrInvalidLiteral},
      {"1e", 20, {}, mtErrInvalidLiteral},
      {"1e+", 20, {}, mtErrInvalidLiteral},
      {"1e 5", 20, {}, mtErrInvalidLiteral},
      {"1x", 20, {}, mtErrInvalidLiteral},
      {"1e125", 20, {2, 255, 10}, 0},
      {"9.9e125", 20, {2, 255, 99}, 0},
      {"1e126", 20, {}, mtErrValueOverflow},
      {"1e-128", 20, {2, 129, 1}, 0},
      {"1e-129", 20, {1, 0x80}, 0},
      {"1e-99999999999", 20, {1, 0x80}, 0},
      {"1e100000000", 20, {}, mtErrValueOverflow},
      {"1e100000001", 20, {}, mtErrValueOverflow},
      {"0e100000001", 20, {}, mtErrValueOverflow},
      {"125", 1, {2, 194, 1}, 0},
      {"150", 1, {2, 194, 2}, 0},
      {"12.5", 1, {2, 193, 13}, 0},
      {"9.95", 1, {2, 193, 10}, 0},
      {"99.5", 1, {2, 194, 1}, 0},
      {"-150", 1, {2, 62, 97}, 0},
      {"700406628416761711967438940.4724", 2, {3, 206, 7, 0}, 0},
      {"99999999999999999999999999999999999999999999", 20, {2, 215, 1}, 0},
      {"9.99999e125", 2, {}, mtErrValueOverflow},
  };
  // A limit of 1 keeps one byte, rounded half away from zero: "125" (1, 25) drops to 100, "150"
  // goes up to 200, and "99.5" carries into 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    acp_uint32_t err = 0;
    const Image got = sParse(c.text, c.limit, &err);
    if (c.want.empty()) {
      EXPECT_TRUE(got.empty()) << sDump(got);
      EXPECT_EQ(c.error, err);
    } else {
      EXPECT_EQ(sDump(c.want), sDump(got));
    }
  }
}

// A random decimal text: sign, up to 45 digits around a point, an exponent.
std::string sRandomText(std::mt19937_64& rng) {
  // The texts can have a leading point, a trailing point, or no point. The last case happens when
  // `point` equals n, because the loop never reaches that index.
  std::string t;
  // A third of the texts carry an explicit sign, split evenly between '-' and '+'.
  if (rng() % 3 == 0) t += (rng() % 2) ? "-" : "+";
  const int n = 1 + static_cast<int>(rng() % 45);
  const int point = static_cast<int>(rng() % (n + 1));
  for (int i = 0; i < n; i++) {
    if (i == point) t += '.';
    // Runs of 9s and 0s test the carries and the stripping.
    const int kind = static_cast<int>(rng() % 4);
    t += static_cast<char>('0' + (kind == 0 ? 9 : kind == 1 ? 0 : static_cast<int>(rng() % 10)));
  }
  // Half of the texts get an exponent from -120 to 119. This reaches past both range edges once
  // the digit count is added.
  if (rng() % 2) t += "e" + std::to_string(static_cast<int>(rng() % 240) - 120);
  return t;
}

// Parse against the exact value: at most `limit` bytes, rounded half away
// from zero at the last byte, range 1e-128 .. below 1e126.
TEST(MtcMakeNumeric, RandomTextsAgainstGmp) {
  std::mt19937_64 rng(20240601);
  for (int i = 0; i < 4000; i++) {
    const std::string t = sRandomText(rng);
    // Every fourth text uses a random limit from 1 to 20 bytes, and the rest use the full 20.
    const acp_uint32_t limit = (i % 4 == 0) ? 1 + static_cast<acp_uint32_t>(rng() % 20) : 20;
    SCOPED_TRACE(t + " limit " + std::to_string(limit));
    const mpq_class exact = mtcOracle::sValueOfText(t);
    acp_uint32_t err = 0;
    const Image got = sParse(t, limit, &err);
    // A zero value gives the zero image {1, 0x80} whatever its sign, scale or exponent.
    if (exact == 0) {
      EXPECT_EQ(sDump({1, 0x80}), sDump(got));
      continue;
    }
    const long E = mtcOracle::sExponentOf(exact);
    // The rounding unit is the byte `limit` places below the leading one. For example, 12345 has E
    // = 3 because 100^2 <= 12345 < 100^3. With limit 1 the unit is 100^2, so 12345 rounds to
    // 10000.
    mpq_class want = mtcOracle::sRound(exact, mtcOracle::sPow100(E - static_cast<long>(limit)));
    // An exponent above 63 means the rounded value is at least 100^63 = 1e126, which overflows.
    // Rounding can push a value there, as with 9.99999e125 at limit 2.
    if (want != 0 && mtcOracle::sExponentOf(want) > 63) {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(mtErrValueOverflow, err);
      continue;
    }
    ASSERT_FALSE(got.empty()) << err;
    // 1e-128 = 100^-64 still has E = -63 and is kept, while anything with E below -63 becomes
    // zero.
    if (mtcOracle::sExponentOf(want) < -63) {
      want = 0;
    }
    EXPECT_EQ(want, sValueOf(sNum(got))) << sDump(got);
    ASSERT_LE(got[0], limit + 1);
    // The leading mantissa byte must not be a zero digit, which is stored as 99 in a negative
    // image.
    if (got[0] > 1) {
      const bool neg = (got[1] & 0x80) == 0;
      EXPECT_NE(neg ? 99 : 0, got[2]) << "leading zero digit " << sDump(got);
    }
  }
}

struct Canon {
  ACI_RC rc;
  acp_uint8_t rounded;
  Image value;  // the canonical value (source or target)
};

// `rounded` is preset to 7 so a call that never sets it shows up in the comparison. A zero flag
// means the target was not produced, so the source stands as the value.
Canon sCanonize(const Image& v, acp_sint32_t p, acp_sint32_t s) {
  acp_uint8_t target[32];
  memset(target, 0xEE, sizeof(target));
  Canon c{};
  c.rounded = 7;
  c.rc = mtcNumericCanonize(sNum(v), reinterpret_cast<mtdNumericType*>(target), p, s, &c.rounded);
  if (c.rc == ACI_SUCCESS) {
    c.value = c.rounded ? sImage(reinterpret_cast<mtdNumericType*>(target)) : v;
  }
  return c;
}

// Examples of the expected results: "123.456" at (5,2) rounds to 123.46. At (6,3) it is unchanged,
// so the flag is 0. "12345" at (5,-1) rounds to the tens, giving 12350 = {1, 23, 50} with E = 3.
// "9.99" at (2,1) rounds to 10.0, which needs two integer digits where p - s allows one, so it
// overflows.
TEST(MtcNumericCanonize, EdgeCases) {
  struct Case {
    const char* text;
    acp_sint32_t p, s;
    acp_uint8_t rounded;
    Image want;  // empty: overflow
  } cases[] = {
      {"123.456", 5, 2, 1, {4, 194, 1, 23, 46}},
      {"123.456", 6, 3, 0, {5, 194, 1, 23, 45, 60}},
      {"123.456", 3, 0, 1, {3, 194, 1, 23}},
      {"123.456", 2, 0, 1, {}},
      {"0.005", 3, 2, 1, {2, 192, 1}},
      {"0.0049", 3, 2, 1, {1, 0x80}},
      {"-0.005", 3, 2, 1, {2, 64, 98}},
      {"0.05", 3, 1, 1, {2, 192, 10}},
      {"0.04", 3, 1, 1, {1, 0x80}},
      {"12345", 5, -1, 1, {4, 195, 1, 23, 50}},
      {"12345", 5, -2, 1, {3, 195, 1, 23}},
      {"12345", 4, 0, 1, {}},
      {"99.996", 4, 2, 1, {}},
      {"99.996", 5, 2, 1, {2, 194, 1}},
      {"9.99", 2, 1, 1, {}},
      {"1234.5", 4, 0, 1, {3, 194, 12, 35}},
      {"", 1, 0, 0, {0}},
      {"0", 1, 0, 0, {1, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " (" + std::to_string(c.p) + "," + std::to_string(c.s) + ")");
    const Canon r = sCanonize(sParse(c.text), c.p, c.s);
    if (c.want.empty()) {
      // Every empty `want` in the table is an overflow, so the error code is checked only against
      // mtErrValueOverflow.
      EXPECT_EQ(ACI_FAILURE, r.rc);
      EXPECT_EQ(mtErrValueOverflow, aciGetErrorCode());
      continue;
    }
    ASSERT_EQ(ACI_SUCCESS, r.rc);
    EXPECT_EQ(c.rounded, r.rounded);
    EXPECT_EQ(sDump(c.want), sDump(r.value));
  }
}

// Canonize to random (p, s) against the exact rounding: half away from zero
// at 10^-s; more than p - s integer digits overflow.
TEST(MtcNumericCanonize, RandomPrecisionScaleAgainstGmp) {
  std::mt19937_64 rng(777);
  for (int i = 0; i < 6000; i++) {
    const std::string t = sRandomText(rng);
    const Image v = sParse(t);
    if (v.empty()) continue;
    // p runs from 1 to 38 and s from -30 to 49. A negative s rounds to tens, hundreds and higher
    // places.
    const acp_sint32_t p = 1 + static_cast<acp_sint32_t>(rng() % 38);
    const acp_sint32_t s = static_cast<acp_sint32_t>(rng() % 80) - 30;
    SCOPED_TRACE(t + " (" + std::to_string(p) + "," + std::to_string(s) + ") " + sDump(v));
    const mpq_class x = sValueOf(sNum(v));
    const mpq_class want = mtcOracle::sRound(x, mtcOracle::sPow10(-s));
    const Canon r = sCanonize(v, p, s);
    // Overflow is expected when either the source or its rounding reaches 10^(p-s). For example,
    // at (4,2) the bound is 100, and 99.996 rounds up to it.
    if (abs(want) >= mtcOracle::sPow10(p - s) || abs(x) >= mtcOracle::sPow10(p - s)) {
      EXPECT_EQ(ACI_FAILURE, r.rc);
      EXPECT_EQ(mtErrValueOverflow, aciGetErrorCode());
      continue;
    }
    ASSERT_EQ(ACI_SUCCESS, r.rc);
    EXPECT_EQ(want, sValueOf(sNum(r.value))) << sDump(r.value);
    // A zero flag must mean the value needed no rounding. A set flag must leave no trailing zero
    // digit (99 when negative) in the result.
    if (r.rounded == 0) {
      EXPECT_EQ(x, want);
    } else if (r.value[0] > 1) {
      const bool neg = (r.value[1] & 0x80) == 0;
      EXPECT_NE(neg ? 99 : 0, r.value.back()) << "trailing zero digit";
    }
  }
}

TEST(MtcNumericCanonize, OverlongSourceIsRefused) {
  Image v(23, 50);
  // The length byte claims 21 mantissa bytes, one more than the 20 allowed, so the call must fail
  // with mtErrInvalidLength.
  v[0] = 22;  // 21 mantissa bytes
  v[1] = 0xC1;
  const Canon r = sCanonize(v, 38, 0);
  EXPECT_EQ(ACI_FAILURE, r.rc);
  EXPECT_EQ(mtErrInvalidLength, aciGetErrorCode());
}

TEST(MtcGetPrecisionScaleFloat, Examples) {
  struct Case {
    const char* text;
    acp_sint32_t p, s;
  } cases[] = {{"10", 1, -1},   {"12.5", 3, 1}, {"0.001", 1, 3},  {"1e100", 1, -100}, {"1.5e-100", 2, 101},
               {"0", 1, 0},     {"", 1, 0},     {"-12.5", 3, 1}, {"123456789012345678901234567890123456789", 38, -1}};
  for (const Case& c : cases) {
    acp_sint32_t p = 0, s = 0;
    EXPECT_EQ(ACI_SUCCESS, mtcGetPrecisionScaleFloat(sNum(sParse(c.text)), &p, &s));
    EXPECT_EQ(c.p, p) << c.text;
    EXPECT_EQ(c.s, s) << c.text;
  }
}

TEST(MtcMakeNumeric2, DigitRecords) {
  acp_uint8_t out[32];
  mtdNumericType* r = reinterpret_cast<mtdNumericType*>(out);
  // Byte 0 of the record is the sign/exponent byte and bytes 1 to 19 are base-100 digits. An
  // all-zero record gives length 0, the NULL image.
  acp_uint8_t rec[20] = {};
  EXPECT_EQ(ACI_SUCCESS, mtcMakeNumeric2(r, rec));
  EXPECT_EQ(0, r->length);
  rec[0] = 0x80;
  mtcMakeNumeric2(r, rec);
  EXPECT_EQ(sDump({1, 0x80}), sDump(sImage(r)));
  rec[0] = 0xC2;  // E = 2
  rec[1] = 1;
  rec[2] = 23;
  rec[3] = 0;
  rec[4] = 45;
  // The trailing zero digits after 45 are dropped, while the zero between 23 and 45 is kept, so
  // the length is 5.
  mtcMakeNumeric2(r, rec);
  EXPECT_EQ(sDump({5, 0xC2, 1, 23, 0, 45}), sDump(sImage(r)));
  rec[0] = 0x42;  // negative, E = 2
  // The negative exponent byte 0x42 (E = 2) becomes 64 - 2 = 62, and each digit d becomes 99 - d.
  // The value is -(123 + 0.0045) = -246009/2000.
  mtcMakeNumeric2(r, rec);
  EXPECT_EQ(sDump({5, 62, 98, 76, 99, 54}), sDump(sImage(r)));
  EXPECT_EQ(mpq_class(-246009, 2000), sValueOf(r));
  memset(rec + 1, 0, 19);
  // With only zero digits and the negative exponent byte, just the converted exponent byte
  // remains.
  mtcMakeNumeric2(r, rec);
  EXPECT_EQ(sDump({1, 62}), sDump(sImage(r)));
  memset(rec + 1, 99, 19);
  rec[0] = 0xC1;
  // Nineteen 99 digits fill the record, giving the exponent byte plus 19 mantissa bytes, a length
  // of 20.
  mtcMakeNumeric2(r, rec);
  EXPECT_EQ(20, r->length);
}

}  // namespace
