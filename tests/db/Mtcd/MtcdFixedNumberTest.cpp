// SMALLINT, INTEGER, BIGINT, REAL and DOUBLE modules: literals (against
// strtod/strtof for the floating types), NULL rules, ordering, hashing,
// byte order, text forms (against snprintf), selectivity, stored pieces and
// the BIGINT partial keys.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mtcHash.h"
#include "mtcd.h"
#include "mtd.h"

namespace {

// Runs a module's `value` slot over a literal into an 8-aligned buffer.
struct Literal {
  // Return of the module's value slot; success here with a failing result means the literal did
  // not fit.
  ACI_RC rc;
  // Out flag from the value slot; sValue presets it to 99 so a test can tell whether the slot
  // wrote it.
  ACI_RC result;
  // In: where writing may start in buffer; out: the first byte after the stored value, or
  // unchanged when nothing was stored.
  acp_uint32_t offset;
  // The slot records in column.offset the aligned position where it put the value.
  mtcColumn column;
  alignas(8) acp_uint8_t buffer[32];
};

// Passes no first argument and a size that defaults to the whole 32-byte buffer; a smaller size
// makes the slot see less room than the buffer really has.
Literal sValue(const mtdModule& m, const std::string& text, acp_uint32_t offset = 0, acp_uint32_t size = 32) {
  Literal l{};
  l.offset = offset;
  l.result = 99;
  l.rc = m.value(nullptr, &l.column, l.buffer, &l.offset, size, text.data(), static_cast<acp_uint32_t>(text.size()),
                 &l.result);
  return l;
}

template <typename T>
T sAt(const Literal& l) {
  // Copies out of the byte buffer with memcpy instead of reading through a typed pointer into it.
  T v;
  memcpy(&v, l.buffer + l.column.offset, sizeof(v));
  return v;
}

// The lowest value of each width is refused as an overflow while its negation is accepted. Leading
// zeros are accepted, but spaces, a bare sign, a double sign, a fraction or an exponent make the
// literal invalid.
TEST(MtdFixedNumber, IntegerLiterals) {
  struct Case {
    const mtdModule* m;
    const char* text;
    acp_uint32_t error;  // 0: accepted
    acp_sint64_t value;
  } cases[] = {
      {&mtcdSmallint, "-32767", 0, -32767},
      {&mtcdSmallint, "-32768", mtErrValueOverflow, 0},
      {&mtcdSmallint, "32768", mtErrValueOverflow, 0},
      {&mtcdSmallint, "+12", 0, 12},
      {&mtcdSmallint, "12 ", mtErrInvalidLiteral, 0},
      {&mtcdSmallint, " 12", mtErrInvalidLiteral, 0},
      {&mtcdSmallint, "1.0", mtErrInvalidLiteral, 0},
      {&mtcdSmallint, "-", mtErrInvalidLiteral, 0},
      {&mtcdSmallint, "+", mtErrInvalidLiteral, 0},
      {&mtcdSmallint, "--1", mtErrInvalidLiteral, 0},
      {&mtcdSmallint, "1e3", mtErrInvalidLiteral, 0},
      {&mtcdSmallint, "000000000000000000000000000007", 0, 7},
      {&mtcdInteger, "2147483647", 0, 2147483647},
      {&mtcdInteger, "-2147483647", 0, -2147483647},
      {&mtcdInteger, "-2147483648", mtErrValueOverflow, 0},
      {&mtcdInteger, "99999999999", mtErrValueOverflow, 0},
      {&mtcdBigint, "9223372036854775807", 0, 9223372036854775807LL},
      {&mtcdBigint, "-9223372036854775807", 0, -9223372036854775807LL},
      {&mtcdBigint, "9223372036854775808", mtErrValueOverflow, 0},
      {&mtcdBigint, "-9223372036854775808", mtErrValueOverflow, 0},
      {&mtcdBigint, "92233720368547758070", mtErrValueOverflow, 0},
      {&mtcdBigint, "18446744073709551616", mtErrValueOverflow, 0},
      {&mtcdBigint, "-5", 0, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at offset 1 so that every accepted value must be aligned up first.
    const Literal l = sValue(*c.m, c.text, 1);
    if (c.error != 0) {
      EXPECT_EQ(ACI_FAILURE, l.rc);
      EXPECT_EQ(c.error, aciGetErrorCode());
      // A refused literal leaves the caller's offset where it was.
      EXPECT_EQ(1u, l.offset);  // unchanged
      continue;
    }
    ASSERT_EQ(ACI_SUCCESS, l.rc);
    EXPECT_EQ(ACI_SUCCESS, l.result);
    // Example: INTEGER with align 4 moves offset 1 up to 4, stores 4 bytes and leaves offset at 8;
    // SMALLINT goes 1 to 2 and ends at 4.
    EXPECT_EQ(c.m->align, l.column.offset);  // offset 1 aligned up
    EXPECT_EQ(2 * c.m->align, l.offset);
    acp_sint64_t v = 0;
    // The module picks the width to read back; each case matches exactly one of these lines.
    if (c.m == &mtcdSmallint) v = sAt<acp_sint16_t>(l);
    if (c.m == &mtcdInteger) v = sAt<acp_sint32_t>(l);
    if (c.m == &mtcdBigint) v = sAt<acp_sint64_t>(l);
    EXPECT_EQ(c.value, v);
  }
}

// Runs every fixed-size numeric module, integer and floating alike.
TEST(MtdFixedNumber, EmptyLiteralIsNullAndTightBuffersAskForMore) {
  for (const mtdModule* m : {&mtcdSmallint, &mtcdInteger, &mtcdBigint, &mtcdReal, &mtcdDouble}) {
    SCOPED_TRACE(m->id);
    // An empty literal is accepted and stores the module's NULL value.
    Literal l = sValue(*m, "", 0);
    ASSERT_EQ(ACI_SUCCESS, l.rc);
    EXPECT_EQ(ACP_TRUE, m->isNull(nullptr, l.buffer, 1));
    // One byte short: result -1, return 0, offset unchanged.
    l = sValue(*m, "1", 3, (3 + m->align - 1) / m->align * m->align + m->align - 1);
    EXPECT_EQ(ACI_SUCCESS, l.rc);
    EXPECT_EQ(ACI_FAILURE, l.result);
    EXPECT_EQ(3u, l.offset);
    // For these modules the stored size, the NULL size and the alignment are all the same number,
    // with no header.
    EXPECT_EQ(m->align, m->actualSize(nullptr, l.buffer, 1));
    EXPECT_EQ(m->align, m->nullValueSize());
    EXPECT_EQ(0u, m->headerSize());
  }
}

// REAL and DOUBLE literals follow strtof/strtod, ignore trailing text, flush
// below ten times the smallest normal and refuse infinities.
TEST(MtdFixedNumber, FloatingLiteralsAgainstStrtod) {
  // A fixed seed keeps the random literals the same on every run.
  std::mt19937_64 rng(12345);
  std::vector<std::string> texts = {"1.5e3", "-0", "12abc", "abc", "  7.25", "0.1", "1e-310", "1e-38", "-1e-37",
                                    "3.4028234e38", "1.17549435e-37", "1.1754942e-37", "2.2250738585072014e-307",
                                    "2.225073858507201e-307", "nan", "inf", "-inf", "1e309", "3.5e38", "1e38"};
  for (int i = 0; i < 400; i++) {
    char b[64];
    // Mantissas up to 999.999 scaled by 2 to a power from -1050 to 1049, with 0 to 17 digits. They
    // span values that flush to zero and values too large for a double, which print as infinity
    // and must then be refused.
    snprintf(b, sizeof(b), "%.*e", static_cast<int>(rng() % 18),
             std::ldexp(static_cast<double>(rng() % 1000000) / 1000.0, static_cast<int>(rng() % 2100) - 1050));
    texts.push_back(b);
  }
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    // strtod is the reference: it skips leading spaces, stops at trailing text, and reads "abc" as
    // 0, so the module must accept those cases as well.
    const double d = strtod(t.c_str(), nullptr);
    Literal l = sValue(mtcdDouble, t);
    if (!std::isfinite(d)) {
      EXPECT_EQ(ACI_FAILURE, l.rc);
      EXPECT_EQ(mtErrValueOverflow, aciGetErrorCode());
    } else {
      ASSERT_EQ(ACI_SUCCESS, l.rc);
      // The flush line is ten times DBL_MIN. "1e-310" and "2.225073858507201e-307" must come back
      // as 0, while "2.2250738585072014e-307" is kept.
      const double want = std::fabs(d) < 2.2250738585072014e-307 ? 0.0 : d;
      const double got = sAt<double>(l);
      // The client's parser may differ from strtod in the last bit.
      EXPECT_TRUE(got == want || std::nextafter(want, got) == got) << got << " " << want;
      // A zero result is never negative zero, so "-0" is stored as +0.
      EXPECT_FALSE(std::signbit(got) && got == 0.0);
    }
    const float f = strtof(t.c_str(), nullptr);
    l = sValue(mtcdReal, t);
    // strtof decides whether REAL refuses the literal: "3.5e38" fits a double but not a float, so
    // only REAL reports the overflow.
    if (!std::isfinite(f)) {
      EXPECT_EQ(ACI_FAILURE, l.rc);
      EXPECT_EQ(mtErrValueOverflow, aciGetErrorCode());
    } else {
      ASSERT_EQ(ACI_SUCCESS, l.rc);
      // The literal is read as a double, then narrowed: compare with the
      // narrowed strtod value (strtof rounds once).
      const float narrowed = static_cast<float>(d);
      // The float flush line is likewise ten times FLT_MIN.
      const float want = std::fabs(narrowed) < 1.1754943508222875e-37f ? 0.0f : narrowed;
      const float got = sAt<float>(l);
      EXPECT_TRUE(got == want || std::nextafter(want, got) == got) << got << " " << want;
    }
  }
  // 1024 digits would be out of double range, yet the error is an invalid literal, not an
  // overflow: text this long is refused before it is read.
  EXPECT_EQ(ACI_FAILURE, sValue(mtcdDouble, std::string(1024, '1')).rc);
  EXPECT_EQ(mtErrInvalidLiteral, aciGetErrorCode());
  // A 1023-character literal is still accepted, with its trailing letters ignored.
  EXPECT_EQ(ACI_SUCCESS, sValue(mtcdDouble, "1" + std::string(1022, 'x')).rc);
}

TEST(MtdFixedNumber, NullsSortLastInBothOrders) {
  // The NaN, infinity and NULL bit patterns named here are compared with each other and with an
  // ordinary value.
  const acp_uint32_t realNaN = 0x7FC00000, realInf = 0x7F800000, realNull = 0x7FFFFFFF;
  const float five = 5.0f;
  mtdValueInfo a{nullptr, &realNaN, 4, 1}, b{nullptr, &realInf, 4, 1}, v{nullptr, &five, 4, 1},
      n{nullptr, &realNull, 4, 1};
  // In all six slots these three patterns are equal, and NULL is above 5, so it sorts after real
  // values whichever direction a slot orders.
  for (int k = 0; k < 6; k++) {
    EXPECT_EQ(0, mtcdReal.keyCompare[k](&a, &b)) << k;
    EXPECT_EQ(0, mtcdReal.keyCompare[k](&a, &n)) << k;
    EXPECT_EQ(1, mtcdReal.keyCompare[k](&n, &v)) << k;
    EXPECT_EQ(-1, mtcdReal.keyCompare[k](&v, &n)) << k;
  }
  const double negZero = -0.0, posZero = 0.0;
  mtdValueInfo z1{nullptr, &negZero, 8, 1}, z2{nullptr, &posZero, 8, 1};
  // The two zeros compare equal, matching the positive zero that literals store.
  EXPECT_EQ(0, mtcdDouble.logicalComp(&z1, &z2));
  // Integers, every kind and order, stored sides read unaligned.
  alignas(8) acp_uint8_t raw[16];
  const acp_sint32_t seven = 7, minus = -3, inull = static_cast<acp_sint32_t>(0x80000000U);
  memcpy(raw + 1, &seven, 4);
  // The value at raw + 1 is not 4-aligned, so the slots that read a stored first side must work on
  // unaligned bytes.
  mtdValueInfo stored{nullptr, raw + 1, 4, 1}, mtd{nullptr, &minus, 4, 1}, nul{nullptr, &inull, 4, 1};
  // The stored side is 7 and the other side is -3. Slots 2 and 4 say 7 is greater and slots 3 and
  // 5 say it is smaller: even slots here sort ascending and odd slots descending.
  EXPECT_EQ(1, mtcdInteger.keyCompare[2](&stored, &mtd));
  EXPECT_EQ(-1, mtcdInteger.keyCompare[3](&stored, &mtd));
  EXPECT_EQ(1, mtcdInteger.keyCompare[4](&stored, &mtd));
  EXPECT_EQ(-1, mtcdInteger.keyCompare[5](&stored, &mtd));
  EXPECT_EQ(-1, mtcdInteger.keyCompare[0](&mtd, &stored));
  EXPECT_EQ(1, mtcdInteger.keyCompare[1](&mtd, &stored));
  // The INTEGER NULL pattern is above -3 in both directions and equal to itself.
  EXPECT_EQ(1, mtcdInteger.keyCompare[0](&nul, &mtd));
  EXPECT_EQ(1, mtcdInteger.keyCompare[1](&nul, &mtd));
  EXPECT_EQ(-1, mtcdInteger.keyCompare[1](&mtd, &nul));
  EXPECT_EQ(0, mtcdInteger.keyCompare[1](&nul, &nul));
}

TEST(MtdFixedNumber, HashEndianAndValidate) {
  const acp_sint32_t one = 1, inull = static_cast<acp_sint32_t>(0x80000000U);
  EXPECT_EQ(0x72F9FB1Du, mtcdInteger.hash(mtcHashInitialValue, nullptr, &one, 1));
  // A NULL INTEGER is hashed as its four raw bytes through mtcHash with the caller's seed.
  EXPECT_EQ(mtcHash(7, &inull, 4), mtcdInteger.hash(7, nullptr, &inull, 1));
  const acp_uint64_t nan = 0x7FF8000000000001ULL;
  // A NaN adds nothing to the hash: the seed 0xABCD comes back unchanged, for DOUBLE and for REAL.
  EXPECT_EQ(0xABCDu, mtcdDouble.hash(0xABCD, nullptr, &nan, 1));
  const acp_uint32_t rnan = 0xFF800001;
  EXPECT_EQ(0xABCDu, mtcdReal.hash(0xABCD, nullptr, &rnan, 1));

  acp_uint16_t s = 0x1234;
  // endian reverses the bytes in place: 0x1234 becomes 0x3412.
  mtcdSmallint.endian(&s);
  EXPECT_EQ(0x3412, s);
  acp_uint64_t q = 0x0102030405060708ULL;
  mtcdBigint.endian(&q);
  EXPECT_EQ(0x0807060504030201ULL, q);
  // DOUBLE applies the same 8-byte reversal as BIGINT, so a second swap restores the original
  // value.
  mtcdDouble.endian(&q);
  EXPECT_EQ(0x0102030405060708ULL, q);

  mtcColumn c{};
  acp_uint32_t v = 0;
  // A null value fails with InvalidValue, and a size other than 4 fails with InvalidValueSize.
  EXPECT_EQ(ACI_FAILURE, mtcdInteger.validate(&c, nullptr, 4));
  EXPECT_EQ(mtErrInvalidValue, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, mtcdInteger.validate(&c, &v, 8));
  EXPECT_EQ(mtErrInvalidValueSize, aciGetErrorCode());
  EXPECT_EQ(ACI_SUCCESS, mtcdInteger.validate(&c, &v, 4));
  EXPECT_EQ(ACI_SUCCESS, mtcdReal.validate(&c, &v, 4));

  acp_uint32_t size = 0, args = 0;
  acp_sint32_t p = 0, sc = 0;
  // With no arguments BIGINT reports 8 bytes; any precision argument is refused.
  EXPECT_EQ(ACI_SUCCESS, mtcdBigint.estimate(&size, &args, &p, &sc));
  EXPECT_EQ(8u, size);
  args = 1;
  EXPECT_EQ(ACI_FAILURE, mtcdBigint.estimate(&size, &args, &p, &sc));
  EXPECT_EQ(mtErrInvalidPrecision, aciGetErrorCode());
}

// len goes in as the text capacity and comes back as the length written; the strlen check requires
// the text to be NUL-terminated with that terminator not counted.
std::string sEncode(const mtdModule& m, const void* value, acp_uint32_t size = 64, ACI_RC* result = nullptr) {
  acp_uint8_t text[64];
  acp_uint32_t len = size;
  ACI_RC res = 99;
  EXPECT_EQ(ACI_SUCCESS, m.encode(nullptr, const_cast<void*>(value), 0, nullptr, 0, text, &len, &res));
  if (result != nullptr) {
    *result = res;
  }
  EXPECT_EQ(strlen(reinterpret_cast<char*>(text)), len);
  return std::string(reinterpret_cast<char*>(text), len);
}

TEST(MtdFixedNumber, TextFormsAgainstSnprintf) {
  const acp_sint64_t b = -5;
  EXPECT_EQ("-5", sEncode(mtcdBigint, &b));
  const acp_sint64_t bmax = 9223372036854775807LL;
  EXPECT_EQ("9223372036854775807", sEncode(mtcdBigint, &bmax));
  const float r = 0.1f;
  EXPECT_EQ("0.1", sEncode(mtcdReal, &r));
  const double d = 1e20, nz = -0.0;
  // Large doubles use the %.15G form, so 1e20 is written as "1E+20"; negative zero is written as
  // "0".
  EXPECT_EQ("1E+20", sEncode(mtcdDouble, &d));
  EXPECT_EQ("0", sEncode(mtcdDouble, &nz));
  // A NULL encodes as an empty text.
  EXPECT_EQ("", sEncode(mtcdDouble, &mtcdDoubleNull));
  EXPECT_EQ("", sEncode(mtcdSmallint, &mtdSmallintNull));
  const acp_sint16_t sm = -32767;
  EXPECT_EQ("-32767", sEncode(mtcdSmallint, &sm));

  std::mt19937_64 rng(99);
  for (int i = 0; i < 300; i++) {
    acp_uint64_t bits = rng();
    double dv;
    memcpy(&dv, &bits, 8);
    if (!std::isfinite(dv)) continue;
    char want[64];
    // DOUBLE matches %.15G and REAL matches %g of the float widened to double; negative zero is
    // first turned into 0. A non-finite float skips the INTEGER check for that round too.
    snprintf(want, sizeof(want), "%.15G", dv == 0 ? 0.0 : dv);
    EXPECT_EQ(want, sEncode(mtcdDouble, &dv));
    const acp_uint32_t rbits = static_cast<acp_uint32_t>(rng());
    float fv;
    memcpy(&fv, &rbits, 4);
    if (!std::isfinite(fv)) continue;
    snprintf(want, sizeof(want), "%g", static_cast<double>(fv == 0 ? 0.0f : fv));
    EXPECT_EQ(want, sEncode(mtcdReal, &fv));
    const acp_sint32_t iv = static_cast<acp_sint32_t>(rng());
    snprintf(want, sizeof(want), "%d", iv);
    // The INTEGER NULL pattern is skipped because it encodes as empty text, not as a number.
    if (iv != static_cast<acp_sint32_t>(0x80000000U)) {
      EXPECT_EQ(want, sEncode(mtcdInteger, &iv));
    }
  }
  // A text that does not fit is cut and reported by the result.
  ACI_RC res = 0;
  // With a capacity of 3 only "92" fits beside the terminator. encode still returns success and
  // reports the cut through the result.
  EXPECT_EQ("92", sEncode(mtcdBigint, &bmax, 3, &res));
  EXPECT_EQ(ACI_FAILURE, res);
}

TEST(MtdFixedNumber, Selectivity) {
  acp_sint32_t cmax = 2000000000, cmin = -2000000000, vmax = 1000000000, vmin = 0;
  // Value span 1e9 over column span 4e9 gives 0.25.
  EXPECT_DOUBLE_EQ(0.25, mtcdInteger.selectivity(&cmax, &cmin, &vmax, &vmin));
  acp_sint32_t inull = static_cast<acp_sint32_t>(0x80000000U);
  // A NULL column bound makes the estimate fall back to 1/3.
  EXPECT_DOUBLE_EQ(1.0 / 3, mtcdInteger.selectivity(&inull, &cmin, &vmax, &vmin));
  acp_sint32_t lo = 3000000, hi = 3;
  EXPECT_EQ(0.0, mtcdInteger.selectivity(&cmax, &lo, &hi, &vmin));  // column above bound
  // A column whose minimum equals its maximum also gives 1/3, not 0.
  EXPECT_DOUBLE_EQ(1.0 / 3, mtcdInteger.selectivity(&lo, &lo, &cmax, &cmin));
  // A value range wider than the column is capped at 1.
  EXPECT_EQ(1.0, mtcdInteger.selectivity(&vmax, &vmin, &cmax, &cmin));
  // BIGINT spans beyond 64 bits.
  acp_sint64_t bmax = 9223372036854775807LL, bmin = -9223372036854775807LL, b0 = 0;
  // The BIGINT column span of about 2^64 does not wrap: half of it is covered, giving 0.5.
  EXPECT_DOUBLE_EQ(0.5, mtcdBigint.selectivity(&bmax, &bmin, &bmax, &b0));
  double dmax = 1.7e308, dmin = -1.7e308, d0 = 0;
  // The double span 3.4e308 overflows to infinity, which also gives 1/3.
  EXPECT_DOUBLE_EQ(1.0 / 3, mtcdDouble.selectivity(&dmax, &dmin, &dmax, &d0));  // infinite span
  float fmax = 10.0f, fmin = 0.0f, f5 = 5.0f;
  EXPECT_DOUBLE_EQ(0.5, mtcdReal.selectivity(&fmax, &fmin, &f5, &fmin));
  acp_sint16_t s0 = 0, s10 = 10, s5 = 5;
  // Here the value bounds are equal (5 to 5) inside a 0-to-10 column, which gives 0, unlike the
  // 1/3 given for equal column bounds.
  EXPECT_DOUBLE_EQ(0.0, mtcdSmallint.selectivity(&s10, &s0, &s5, &s5));  // empty bound span
}

TEST(MtdFixedNumber, StoredPiecesAndPartialKeys) {
  alignas(8) acp_uint8_t dest[8];
  const acp_sint64_t v = 42;
  // A stored length of 8 copies the bytes, a length of 0 writes NULL, and any other length is
  // refused.
  EXPECT_EQ(ACI_SUCCESS, mtcdBigint.storedValue2MtdValue(8, dest, 0, 8, &v));
  EXPECT_EQ(0, memcmp(dest, &v, 8));
  EXPECT_EQ(ACI_SUCCESS, mtcdBigint.storedValue2MtdValue(8, dest, 0, 0, nullptr));
  EXPECT_EQ(ACP_TRUE, mtcdBigint.isNull(nullptr, dest, 1));
  EXPECT_EQ(ACI_FAILURE, mtcdBigint.storedValue2MtdValue(8, dest, 0, 4, &v));
  EXPECT_EQ(mtErrInvalidStoredValue, aciGetErrorCode());

  acp_uint64_t asc = 0, desc = 0;
  const acp_sint64_t zero = 0, one = 1;
  // Partial keys map the signed value to an unsigned 64-bit key; both directions are checked for
  // the same inputs.
  mtcdPartialKeyAscending(&asc, nullptr, &zero, 1);
  mtdPartialKeyDescending(&desc, nullptr, &zero, 1);
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFULL, asc);
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFULL, desc);
  mtcdPartialKeyAscending(&asc, nullptr, &one, 1);
  mtdPartialKeyDescending(&desc, nullptr, &one, 1);
  // A step of one in the value moves the ascending key up by one and the descending key down by
  // one; 0 maps to the same key in both.
  EXPECT_EQ(0x8000000000000000ULL, asc);
  EXPECT_EQ(0x7FFFFFFFFFFFFFFEULL, desc);
  mtcdPartialKeyAscending(&asc, nullptr, &mtdBigintNull, 1);
  mtdPartialKeyDescending(&desc, nullptr, &mtdBigintNull, 1);
  // NULL maps to all ones in both directions, so it stays last as an unsigned key.
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFULL, asc);
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFULL, desc);

  // Keys sort like the values, NULL last.
  std::mt19937_64 rng(5);
  std::vector<acp_sint64_t> values = {mtdBigintNull, -9223372036854775807LL, 9223372036854775807LL, -1, 0, 1};
  for (int i = 0; i < 200; i++) values.push_back(static_cast<acp_sint64_t>(rng()));
  // Every pair, including the extremes and NULL, must order by key exactly as slot 0 (ascending)
  // and slot 1 (descending) order the values.
  for (acp_sint64_t x : values) {
    for (acp_sint64_t y : values) {
      acp_uint64_t kx, ky;
      mtcdPartialKeyAscending(&kx, nullptr, &x, 1);
      mtcdPartialKeyAscending(&ky, nullptr, &y, 1);
      mtdValueInfo a{nullptr, &x, 8, 1}, b{nullptr, &y, 8, 1};
      const int c = mtcdBigint.keyCompare[0](&a, &b);
      EXPECT_EQ(c, (kx > ky) - (kx < ky));
      mtdPartialKeyDescending(&kx, nullptr, &x, 1);
      mtdPartialKeyDescending(&ky, nullptr, &y, 1);
      EXPECT_EQ(mtcdBigint.keyCompare[1](&a, &b), (kx > ky) - (kx < ky));
    }
  }
}

}  // namespace
