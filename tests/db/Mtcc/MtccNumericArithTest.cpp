// NUMERIC arithmetic: the worked cases, and seeded random operands against
// GMP (sum and difference of the operands cut to the window, exact product
// cut to 20 digits, quotient within one unit of the last digit).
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
using mtcOracle::sPow100;
using mtcOracle::sValueOf;

typedef ACI_RC (*ArithFn)(mtdNumericType*, acp_uint32_t, const mtdNumericType*, const mtdNumericType*);

Image sParse(const std::string& t) { return mtcOracle::sParseLiteral(t); }

// Runs an operation; empty image on failure (code in *aError).
Image sRun(ArithFn f, const Image& a, const Image& b, acp_uint32_t* aError = nullptr) {
  acp_uint8_t buf[32];
  memset(buf, 0xEE, sizeof(buf));
  if (f(reinterpret_cast<mtdNumericType*>(buf), 38, sNum(a), sNum(b)) != ACI_SUCCESS) {
    if (aError != nullptr) *aError = aciGetErrorCode();
    return Image();
  }
  return sImage(reinterpret_cast<mtdNumericType*>(buf));
}

// An image of `n` digits `d` with exponent E (positive).
Image sRun(acp_uint8_t d, int n, int E) {
  Image i(2 + n, d);
  i[0] = static_cast<acp_uint8_t>(n + 1);
  i[1] = static_cast<acp_uint8_t>(0x80 | (E + 64));
  return i;
}

const std::string k40Nines(40, '9');
const std::string k38Nines(38, '9');

TEST(MtcArith, WorkedCases) {
  struct Case {
    ArithFn f;
    std::string a, b;
    Image want;  // empty: fails with error
    acp_uint32_t error;
  } cases[] = {
      {mtcAddFloat, "1", "2", {2, 193, 3}, 0},
      {mtcAddFloat, "1", "-2", {2, 63, 98}, 0},
      {mtcAddFloat, "99", "1", {2, 194, 1}, 0},
      {mtcAddFloat, "-99", "-1", {2, 62, 98}, 0},
      {mtcAddFloat, "1.5", "-1.5", {1, 0x80}, 0},
      {mtcSubtractFloat, "100", "99.99", {2, 192, 1}, 0},
      {mtcSubtractFloat, "0", "5", {2, 63, 94}, 0},
      {mtcSubtractFloat, "5", "0", {2, 193, 5}, 0},
      {mtcSubtractFloat, "1", "1e50", {2, 38, 98}, 0},
      {mtcAddFloat, "1e38", "0.5", {2, 212, 1}, 0},
      {mtcAddFloat, "1e38", "0.99", {2, 212, 1}, 0},
      {mtcSubtractFloat, "1e38", "0.01", {2, 212, 1}, 0},
      {mtcAddFloat, k40Nines, "1", {2, 213, 1}, 0},
      {mtcAddFloat, "99999999999999999999999999999999999999.99", "0.01", {2, 212, 1}, 0},
      {mtcAddFloat, "1e125", "9e125", {}, mtErrValueOverflow},
      {mtcSubtractFloat, "9.9e125", "-1e124", {}, mtErrValueOverflow},
      {mtcSubtractFloat, "-9.9e125", "1e124", {}, mtErrValueOverflow},
      {mtcSubtractFloat, "1.01e-127", "1e-127", {1, 0x80}, 0},
      {mtcMultiplyFloat, "12", "12", {3, 194, 1, 44}, 0},
      {mtcMultiplyFloat, "-12", "12", {3, 62, 98, 55}, 0},
      {mtcMultiplyFloat, "1.5", "1.5", {3, 193, 2, 25}, 0},
      {mtcMultiplyFloat, "1e-60", "1e-70", {1, 0x80}, 0},
      {mtcMultiplyFloat, "1e63", "1e63", {}, mtErrValueOverflow},
      {mtcMultiplyFloat, "0", "-5", {1, 0x80}, 0},
      {mtcDivideFloat, "10", "4", {3, 193, 2, 50}, 0},
      {mtcDivideFloat, "5", "0", {}, mtErrDivideByZero},
      {mtcDivideFloat, "0", "0", {}, mtErrDivideByZero},
      {mtcDivideFloat, "0", "5", {1, 0x80}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " op " + c.b);
    acp_uint32_t err = 0;
    const Image got = sRun(c.f, sParse(c.a), sParse(c.b), &err);
    if (c.want.empty()) {
      EXPECT_TRUE(got.empty()) << sDump(got);
      EXPECT_EQ(c.error, err);
    } else {
      EXPECT_EQ(sDump(c.want), sDump(got));
    }
  }

  // 1e38 - 1.5: 38 nines (the subtrahend is cut to 1).
  Image want = sRun(99, 19, 19);
  EXPECT_EQ(sDump(want), sDump(sRun(mtcSubtractFloat, sParse("1e38"), sParse("1.5"))));
  // 40 nines + 99: the carry pushes the last digit out, the zeros stay.
  want = sRun(0, 20, 21);
  want[2] = 1;
  EXPECT_EQ(sDump(want), sDump(sRun(mtcAddFloat, sParse(k40Nines), sParse("99"))));
  // 38 nines + 0.02 (two positions below): {21, 212, 1, nineteen 0}.
  want = sRun(0, 20, 20);
  want[2] = 1;
  EXPECT_EQ(sDump(want), sDump(sRun(mtcAddFloat, sParse(k38Nines + ".99"), sParse("0.02"))));
  // The square of 38 nines: eighteen 99s, then 98 and 0, exponent 38.
  want = sRun(99, 20, 38);
  want[20] = 98;
  want[21] = 0;
  EXPECT_EQ(sDump(want), sDump(sRun(mtcMultiplyFloat, sParse(k38Nines), sParse(k38Nines))));
  // 1 / 3, 2 / 3, -1 / 3: cut, not rounded.
  EXPECT_EQ(sDump(sRun(33, 20, 0)), sDump(sRun(mtcDivideFloat, sParse("1"), sParse("3"))));
  EXPECT_EQ(sDump(sRun(66, 20, 0)), sDump(sRun(mtcDivideFloat, sParse("2"), sParse("3"))));
  want = sRun(66, 20, 0);
  want[1] = 64;
  EXPECT_EQ(sDump(want), sDump(sRun(mtcDivideFloat, sParse("-1"), sParse("3"))));
  // Ten 99s (E -4) / seventeen 99s (E 17): ten 99s, six 0s and a 1, E -21,
  // one unit above the cut exact quotient.
  want = sRun(0, 17, -21);
  for (int i = 0; i < 10; i++) want[2 + i] = 99;
  want[18] = 1;
  EXPECT_EQ(sDump(want), sDump(sRun(mtcDivideFloat, sRun(99, 10, -4), sRun(99, 17, 17))));
  // NULL operands give NULL; the remainder does nothing.
  const Image null = {0};
  for (ArithFn f : {mtcAddFloat, mtcSubtractFloat, mtcMultiplyFloat, mtcDivideFloat}) {
    EXPECT_EQ(sDump(null), sDump(sRun(f, null, sParse("1"))));
    EXPECT_EQ(sDump(null), sDump(sRun(f, sParse("1"), null)));
  }
  acp_uint8_t buf[32];
  memset(buf, 0x5A, sizeof(buf));
  EXPECT_EQ(ACI_SUCCESS, mtcModFloat(reinterpret_cast<mtdNumericType*>(buf), 38, sNum(sParse("7")),
                                     sNum(sParse("2"))));
  for (acp_uint8_t b : buf) EXPECT_EQ(0x5A, b);
}

// Operands longer than 20 digits are refused, never read past 22 bytes.
TEST(MtcArith, OverlongOperandsAreRefused) {
  Image longer(23, 1);
  longer[0] = 22;
  longer[1] = 0xC1;
  for (ArithFn f : {mtcAddFloat, mtcSubtractFloat, mtcMultiplyFloat, mtcDivideFloat}) {
    acp_uint32_t err = 0;
    EXPECT_TRUE(sRun(f, longer, sParse("1"), &err).empty());
    EXPECT_EQ(mtErrInvalidLength, err);
    err = 0;
    EXPECT_TRUE(sRun(f, sParse("1"), longer, &err).empty());
    EXPECT_EQ(mtErrInvalidLength, err);
  }
}

// A random canonical image: 1..20 digits, exponent, sign.
Image sRandomImage(std::mt19937_64& rng, int aExponentSpan = 40) {
  const int n = 1 + static_cast<int>(rng() % 20);
  std::string t = (rng() % 2) ? "-" : "";
  for (int i = 0; i < 2 * n; i++) {
    const int kind = static_cast<int>(rng() % 4);
    t += static_cast<char>('0' + (kind == 0 ? 9 : kind == 1 ? 0 : static_cast<int>(rng() % 10)));
  }
  t += "e" + std::to_string(static_cast<int>(rng() % (2 * aExponentSpan + 1)) - aExponentSpan - 2 * n);
  return sParse(t);
}

// The sum as the window defines it: both operands cut at the lowest
// position of the window, added exactly, then at most 20 digits kept.
mpq_class sWindowSum(const Image& a, const Image& b, bool aSubtract, bool* aCopied) {
  mpq_class x = sValueOf(sNum(a)), y = sValueOf(sNum(b));
  if (aSubtract) y = -y;
  *aCopied = true;
  if (x == 0) return y;
  if (y == 0) return x;
  const long Ex = mtcOracle::sExponentOf(x), Ey = mtcOracle::sExponentOf(y);
  if (Ex - Ey > 21) return x;
  if (Ey - Ex > 21) return y;
  *aCopied = false;
  const long E = std::max(Ex, Ey);
  const long lx = E - Ex + (a[0] - 1), ly = E - Ey + (b[0] - 1);
  const long L = std::min(20L, std::max(lx, ly));
  const mpq_class unit = sPow100(E - L);
  mpq_class s = mtcOracle::sCut(x, unit) + mtcOracle::sCut(y, unit);
  if (abs(s) >= sPow100(E)) s = mtcOracle::sCut(s, sPow100(E + 1 - 20));
  return s;
}

TEST(MtcArith, RandomOperandsAgainstGmp) {
  std::mt19937_64 rng(4242);
  for (int i = 0; i < 5000; i++) {
    const Image a = sRandomImage(rng), b = sRandomImage(rng);
    SCOPED_TRACE(sDump(a) + " and " + sDump(b));
    const mpq_class x = sValueOf(sNum(a)), y = sValueOf(sNum(b));
    for (int sub = 0; sub < 2; sub++) {
      bool copied = false;
      mpq_class want = sWindowSum(a, b, sub == 1, &copied);
      acp_uint32_t err = 0;
      const Image got = sRun(sub ? mtcSubtractFloat : mtcAddFloat, a, b, &err);
      if (want != 0 && mtcOracle::sExponentOf(want) > 63) {
        EXPECT_EQ(mtErrValueOverflow, err);
        continue;
      }
      if (want != 0 && mtcOracle::sExponentOf(want) < -63) want = 0;
      ASSERT_FALSE(got.empty()) << err;
      EXPECT_EQ(want, sValueOf(sNum(got))) << (sub ? "difference " : "sum ") << sDump(got);
    }
    // Product: exact, then cut to 20 digits.
    {
      const mpq_class exact = x * y;
      mpq_class want = exact == 0 ? exact : mtcOracle::sCut(exact, sPow100(mtcOracle::sExponentOf(exact) - 20));
      acp_uint32_t err = 0;
      const Image got = sRun(mtcMultiplyFloat, a, b, &err);
      if (want != 0 && mtcOracle::sExponentOf(want) > 63) {
        EXPECT_EQ(mtErrValueOverflow, err);
      } else {
        if (want != 0 && mtcOracle::sExponentOf(want) < -63) want = 0;
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(want, sValueOf(sNum(got))) << "product " << sDump(got);
      }
    }
    // Quotient: within one unit of the last kept digit of the cut quotient.
    if (y != 0 && x != 0) {
      const mpq_class exact = x / y;
      const long E = mtcOracle::sExponentOf(exact);
      const mpq_class unit = sPow100(E - 20);
      acp_uint32_t err = 0;
      const Image got = sRun(mtcDivideFloat, a, b, &err);
      if (E > 63) {
        EXPECT_TRUE(got.empty());
        continue;
      }
      if (E < -62) continue;  // near the underflow edge the unit itself vanishes
      ASSERT_FALSE(got.empty()) << err;
      const mpq_class diff = abs(sValueOf(sNum(got)) - mtcOracle::sCut(exact, unit));
      EXPECT_LE(diff, unit) << "quotient " << sDump(got);
    }
  }
}

}  // namespace
