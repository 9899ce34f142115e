// FLOAT, NUMERIC and NUMBER modules: ordering in every key form (random
// images sorted by the key comparison equal the GMP order), FLOAT and
// NUMERIC rounding, estimate, literals, validation, the foreign NUMBER
// bytes, stored pieces and selectivity.
#include <gtest/gtest.h>
#include <gmpxx.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mtcHash.h"
#include "MtccNumericOracle.h"
#include "mtcNumeric.h"
#include "mtcd.h"
#include "mtd.h"

namespace {

using mtcOracle::Image;

// The shared parser returns an image whose first byte is the length of the rest. An empty text
// gives a lone 0 byte, the NULL that the sort test recognises.
Image sParse(const std::string& t) { return mtcOracle::sParseLiteral(t); }

using mtcOracle::sDump;

// Slot k is read as k / 2 for the kind of operands: 0 is two full images, 1 is a stored piece (the
// bytes after the length byte, with that byte as the count) against a full image, and 2 is two
// stored pieces. Even slots sort ascending and odd ones descending. For example, k = 3 is a piece
// against an image in descending order. The result is folded to -1, 0 or 1.
int sCmp(int k, const Image& a, const Image& b) {
  mtdValueInfo ma{nullptr, a.data(), 0, 1}, mb{nullptr, b.data(), 0, 1};
  mtdValueInfo sa{nullptr, a.data() + 1, a[0], 1}, sb{nullptr, b.data() + 1, b[0], 1};
  const int kind = k / 2;
  const int r = kind == 0 ? mtcdNumeric.keyCompare[k](&ma, &mb)
                          : kind == 1 ? mtcdNumeric.keyCompare[k](&sa, &mb) : mtcdNumeric.keyCompare[k](&sa, &sb);
  return (r > 0) - (r < 0);
}

// The exact rational value, so the order check does not depend on the module's own arithmetic.
mpq_class sValue(const Image& i) { return mtcOracle::sValueOf(mtcOracle::sNum(i)); }

TEST(MtdNumericModule, OrderingMatchesTheValues) {
  EXPECT_EQ(-1, sCmp(0, sParse("1"), sParse("1.5")));
  EXPECT_EQ(1, sCmp(0, sParse("-1"), sParse("-1.5")));
  // NULL sorts after 1 in the ascending slot 0 and in the descending slot 1 alike, and two stored
  // NULLs compare equal.
  EXPECT_EQ(1, sCmp(0, sParse(""), sParse("1")));
  EXPECT_EQ(1, sCmp(1, sParse(""), sParse("1")));
  EXPECT_EQ(-1, sCmp(1, sParse("1"), sParse("")));
  EXPECT_EQ(0, sCmp(5, sParse(""), sParse("")));
  // The fixed seed gives 300 numbers, each with an optional sign, 1 to 8 digits and an exponent
  // from -10 to 9. They join zero, ±0.5 and NULL.
  std::mt19937_64 rng(8);
  std::vector<Image> images = {sParse("0"), sParse("-0.5"), sParse("0.5"), sParse("")};
  for (int i = 0; i < 300; i++) {
    std::string t = (rng() % 2) ? "-" : "";
    const int n = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n; k++) t += static_cast<char>('0' + rng() % 10);
    t += "e" + std::to_string(static_cast<int>(rng() % 20) - 10);
    images.push_back(sParse(t));
  }
  for (int k = 0; k < 6; k++) {
    std::vector<Image> sorted = images;
    // stable_sort keeps the comparison's ties in place. After sorting, each adjacent pair must
    // keep every NULL at the end and keep the exact values in order for the slot's direction.
    std::stable_sort(sorted.begin(), sorted.end(), [k](const Image& a, const Image& b) { return sCmp(k, a, b) < 0; });
    for (size_t i = 1; i < sorted.size(); i++) {
      const bool aNull = sorted[i - 1][0] == 0, bNull = sorted[i][0] == 0;
      // A value before NULL, or NULL before NULL, is allowed, so a pair ending in NULL is skipped.
      if (bNull) continue;
      ASSERT_FALSE(aNull) << "NULL before a value, k=" << k;
      if (k % 2 == 0) {
        EXPECT_LE(sValue(sorted[i - 1]), sValue(sorted[i])) << sDump(sorted[i - 1]) << sDump(sorted[i]);
      } else {
        EXPECT_GE(sValue(sorted[i - 1]), sValue(sorted[i])) << sDump(sorted[i - 1]) << sDump(sorted[i]);
      }
    }
  }
}

// Builds a column from the precision, scale and argument count, then canonizes the parsed literal
// into a 32-byte buffer. The result is read through canon, not out, because canonize may point it
// elsewhere. A failure records the error code and returns an empty image.
Image sCanon(const mtdModule& m, const std::string& t, acp_sint32_t p, acp_sint32_t s, acp_uint32_t args,
             acp_uint32_t* aError = nullptr) {
  mtcColumn c{};
  c.precision = p;
  c.scale = s;
  c.flag = args;
  Image v = sParse(t);
  acp_uint8_t out[32];
  void* canon = out;
  if (m.canonize(&c, &canon, nullptr, nullptr, v.data(), nullptr, nullptr) != ACI_SUCCESS) {
    if (aError) *aError = aciGetErrorCode();
    return Image();
  }
  const acp_uint8_t* r = static_cast<const acp_uint8_t*>(canon);
  return Image(r, r + r[0] + 1);
}

TEST(MtdNumericModule, Rounding) {
  EXPECT_EQ(sDump({3, 193, 12, 30}), sDump(sCanon(mtcdFloat, "12.34", 3, 0, 1)));
  // FLOAT rounds to p significant digits: 99.45 at 3 digits gives the same image as 99.5. -9.99 at
  // 2 digits carries into a new digit and becomes -10.
  EXPECT_EQ(sDump(sParse("99.5")), sDump(sCanon(mtcdFloat, "99.45", 3, 0, 1)));
  EXPECT_EQ(sDump({2, 194, 1}), sDump(sCanon(mtcdFloat, "99.99", 2, 0, 1)));
  EXPECT_EQ(sDump({2, 195, 71}), sDump(sCanon(mtcdFloat, "710000.0048", 3, 0, 1)));
  EXPECT_EQ(sDump({2, 66, 28}), sDump(sCanon(mtcdFloat, "-0.0000710109", 3, 0, 1)));
  EXPECT_EQ(sDump(sParse("123")), sDump(sCanon(mtcdFloat, "123", 3, 0, 1)));
  EXPECT_EQ(sDump(sParse("-9.99")), sDump(sCanon(mtcdFloat, "-9.99", 3, 0, 1)));
  EXPECT_EQ(sDump(sParse("-10")), sDump(sCanon(mtcdFloat, "-9.99", 2, 0, 1)));
  acp_uint32_t err = 0;
  // Rounding 99e124 to one digit leaves the range, so the result is empty with mtErrValueOverflow.
  EXPECT_TRUE(sCanon(mtcdFloat, "99e124", 1, 0, 1, &err).empty());
  EXPECT_EQ(mtErrValueOverflow, err);
  EXPECT_EQ(sDump(sParse("12.3")), sDump(sCanon(mtcdNumeric, "12.34", 3, 0, 1)));
  // With two arguments (5, 2), NUMERIC rounds at two decimals. With (6, 3) the value is kept as
  // written. With (2, 0), 123 needs three integer digits and is refused.
  EXPECT_EQ(sDump({4, 194, 1, 23, 46}), sDump(sCanon(mtcdNumeric, "123.456", 5, 2, 2)));
  EXPECT_EQ(sDump(sParse("123.456")), sDump(sCanon(mtcdNumeric, "123.456", 6, 3, 2)));
  EXPECT_TRUE(sCanon(mtcdNumeric, "123.456", 2, 0, 2, &err).empty());
}

TEST(MtdNumericModule, EstimateAndLiterals) {
  struct Case {
    const mtdModule* m;
    acp_uint32_t args;
    acp_sint32_t p, s;
    acp_uint32_t error, size;
  } cases[] = {{&mtcdFloat, 0, 0, 0, 0, 23},   {&mtcdFloat, 1, 10, 0, 0, 9},
               {&mtcdFloat, 2, 10, 2, mtErrInvalidScale, 0}, {&mtcdFloat, 1, 39, 0, mtErrInvalidPrecision, 0},
               {&mtcdNumeric, 1, 5, 9, 0, 6},  {&mtcdNumeric, 1, 39, 0, mtErrInvalidPrecision, 0},
               {&mtcdNumeric, 2, 10, -85, mtErrInvalidScale, 0}, {&mtcdNumeric, 2, 10, 128, 0, 9}};
  for (const Case& c : cases) {
    acp_uint32_t size = 0, args = c.args;
    acp_sint32_t p = c.p, s = c.s;
    const ACI_RC rc = c.m->estimate(&size, &args, &p, &s);
    if (c.error) {
      EXPECT_EQ(ACI_FAILURE, rc);
      EXPECT_EQ(c.error, aciGetErrorCode());
    } else {
      EXPECT_EQ(ACI_SUCCESS, rc);
      EXPECT_EQ(c.size, size);
    }
  }

  for (const mtdModule* m : {&mtcdFloat, &mtcdNumeric, &mtcdNumber}) {
    mtcColumn col{};
    acp_uint8_t buf[64];
    acp_uint32_t off = 3;
    ACI_RC res = 99;
    // The image is written at offset 3 and the column records that offset. off then moves past the
    // reserved size: 3 + 6 = 9. Only NUMERIC records two arguments and scale 2. All three types
    // report precision 5, the digit count of 123.45.
    ASSERT_EQ(ACI_SUCCESS, m->value(nullptr, &col, buf, &off, sizeof(buf), "123.45", 6, &res));
    EXPECT_EQ(ACI_SUCCESS, res);
    EXPECT_EQ(sDump({4, 194, 1, 23, 45}), sDump(Image(buf + 3, buf + 8)));
    EXPECT_EQ(m == &mtcdNumeric ? 2u : 1u, col.flag);
    EXPECT_EQ(5, col.precision);
    EXPECT_EQ(m == &mtcdNumeric ? 2 : 0, col.scale);
    EXPECT_EQ(6u, col.size);
    EXPECT_EQ(3u, col.offset);
    EXPECT_EQ(9u, off);
    off = 0;
    // An empty literal gives the NULL image, with precision 1 and a reserved size of 4.
    ASSERT_EQ(ACI_SUCCESS, m->value(nullptr, &col, buf, &off, sizeof(buf), "", 0, &res));
    EXPECT_EQ(0, buf[0]);
    EXPECT_EQ(1, col.precision);
    EXPECT_EQ(4u, col.size);
    EXPECT_EQ(ACI_FAILURE, m->value(nullptr, &col, buf, &off, sizeof(buf), "abc", 3, &res));
    EXPECT_EQ(mtErrInvalidLiteral, aciGetErrorCode());
    EXPECT_EQ(ACI_FAILURE, m->value(nullptr, &col, buf, &off, sizeof(buf), "1e200", 5, &res));
    EXPECT_EQ(mtErrValueOverflow, aciGetErrorCode());
    // At offset 42 the remaining room does not fit the value. rc stays success, res reports
    // failure, and off does not move.
    off = 42;
    EXPECT_EQ(ACI_SUCCESS, m->value(nullptr, &col, buf, &off, sizeof(buf), "1", 1, &res));
    EXPECT_EQ(ACI_FAILURE, res);
    EXPECT_EQ(42u, off);
  }
}

TEST(MtdNumericModule, ValidationAndForeignNumbers) {
  struct V {
    Image image;
    acp_uint32_t size;
    bool ok;
  } cases[] = {{{3, 193, 1, 0}, 4, false}, {{2, 193, 100}, 3, false}, {{1, 193}, 2, false},
               {{2, 193, 1}, 4, false},    {{0}, 1, true},             {{1, 128}, 2, true},
               {{2, 193, 9}, 3, true},     {{2, 63, 90}, 3, true},     {{2, 63, 99}, 3, false},
               {{3, 193, 0, 5}, 4, false}};
  for (const V& v : cases) {
    mtcColumn col{};
    Image img = v.image;
    // The size must equal the length byte plus one, so {2, 193, 1} with size 4 fails on size
    // alone. FLOAT and NUMBER must judge each image the same way.
    EXPECT_EQ(v.ok ? ACI_SUCCESS : ACI_FAILURE, mtcdFloat.validate(&col, img.data(), v.size)) << sDump(v.image);
    EXPECT_EQ(v.ok ? ACI_SUCCESS : ACI_FAILURE, mtcdNumber.validate(&col, img.data(), v.size)) << sDump(v.image);
  }
  // More than 20 mantissa bytes is refused.
  Image longer(23, 5);
  longer[0] = 22;
  longer[1] = 193;
  mtcColumn col{};
  // The size matches the length byte here, so the refusal comes from the content length alone.
  EXPECT_EQ(ACI_FAILURE, mtcdNumeric.validate(&col, longer.data(), 23));
  EXPECT_EQ(mtErrInvalidLength, aciGetErrorCode());

  struct F {
    Image in;
    Image want;  // empty: error
    acp_uint32_t error;
  } foreign[] = {{{193, 2}, {2, 193, 1}, 0},
                 {{194, 2, 24}, {3, 194, 1, 23}, 0},
                 {{62, 100, 102}, {2, 63, 98}, 0},
                 {{128}, {1, 128}, 0},
                 {{62, 100}, {}, mtErrInvalidLiteral},
                 {{129}, {}, mtErrInvalidLiteral},
                 {{}, {0}, 0}};
  for (const F& f : foreign) {
    acp_uint8_t buf[64];
    acp_uint32_t off = 5;
    ACI_RC res = 99;
    // The foreign bytes have no length byte. The converted image is written at buf + 5 with its
    // own length byte, and off stays 5. Empty input becomes the NULL image {0}.
    const ACI_RC rc = mtcdNumeric.valueFromOracle(&col, buf, &off, sizeof(buf), f.in.data(),
                                                  static_cast<acp_sint32_t>(f.in.size()), &res);
    if (f.want.empty()) {
      EXPECT_EQ(ACI_FAILURE, rc) << sDump(f.in);
      EXPECT_EQ(f.error, aciGetErrorCode());
    } else {
      ASSERT_EQ(ACI_SUCCESS, rc) << sDump(f.in);
      EXPECT_EQ(sDump(f.want), sDump(Image(buf + 5, buf + 5 + buf[5] + 1)));
      EXPECT_EQ(5u, off);
    }
  }
  // Fault mended: 22 positive or 23 negative input bytes are refused.
  std::vector<acp_uint8_t> pos(22, 2), neg(23, 50);
  pos[0] = 193;
  neg[0] = 62;
  neg[22] = 102;
  acp_uint8_t buf[64];
  acp_uint32_t off = 0;
  ACI_RC res = 0;
  // 21 positive bytes are accepted and give length byte 21, but 22 positive or 23 negative bytes
  // fail with mtErrInvalidLength.
  EXPECT_EQ(ACI_FAILURE, mtcdFloat.valueFromOracle(&col, buf, &off, sizeof(buf), pos.data(), 22, &res));
  EXPECT_EQ(mtErrInvalidLength, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, mtcdFloat.valueFromOracle(&col, buf, &off, sizeof(buf), neg.data(), 23, &res));
  EXPECT_EQ(mtErrInvalidLength, aciGetErrorCode());
  EXPECT_EQ(ACI_SUCCESS, mtcdFloat.valueFromOracle(&col, buf, &off, sizeof(buf), pos.data(), 21, &res));
  EXPECT_EQ(21, buf[0]);
}

TEST(MtdNumericModule, StoredPiecesHashAndSelectivity) {
  acp_uint8_t dest[32];
  const acp_uint8_t piece[] = {194, 1, 23};
  // The arguments are the column size, the destination, the offset, the piece length and the
  // piece. The length byte is put in front of the piece, and a zero-length piece gives NULL.
  EXPECT_EQ(ACI_SUCCESS, mtcdNumeric.storedValue2MtdValue(23, dest, 0, 3, piece));
  EXPECT_EQ(sDump({3, 194, 1, 23}), sDump(Image(dest, dest + 4)));
  EXPECT_EQ(ACI_SUCCESS, mtcdNumeric.storedValue2MtdValue(23, dest, 0, 0, piece));
  EXPECT_EQ(0, dest[0]);
  // Five piece bytes plus the length byte do not fit a 5-byte column. An offset far past the
  // column is refused as well.
  EXPECT_EQ(ACI_FAILURE, mtcdFloat.storedValue2MtdValue(5, dest, 0, 5, piece));
  EXPECT_EQ(mtErrInvalidStoredValue, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, mtcdFloat.storedValue2MtdValue(23, dest, 0xFFFFFFF0u, 3, piece));
  EXPECT_EQ(1u, mtcdFloat.headerSize());
  EXPECT_EQ(1u, mtcdNumeric.nullValueSize());

  Image a = sParse("123");
  // The hash covers the bytes after the length byte, seeded with 7. A NULL leaves the seed
  // unchanged, and actualSize is the length byte plus one.
  EXPECT_EQ(mtcHashWithExponent(7, a.data() + 1, 3), mtcdFloat.hash(7, nullptr, a.data(), 1));
  EXPECT_EQ(7u, mtcdNumeric.hash(7, nullptr, sParse("").data(), 1));
  EXPECT_EQ(4u, mtcdNumeric.actualSize(nullptr, a.data(), 1));

  Image cmax = sParse("100"), cmin = sParse("0"), vmax = sParse("1000"), vmin = sParse("50"), null = sParse("");
  // The column runs from 0 to 100 and the predicate from 50 to 1000, so the overlap is 50 of 100,
  // which is 0.5. A column with min equal to max, or a NULL max, falls back to one third.
  EXPECT_DOUBLE_EQ(0.5, mtcdNumeric.selectivity(cmax.data(), cmin.data(), vmax.data(), vmin.data()));
  Image s60 = sParse("60");
  EXPECT_DOUBLE_EQ(1.0 / 3, mtcdFloat.selectivity(s60.data(), s60.data(), vmax.data(), vmin.data()));
  EXPECT_DOUBLE_EQ(1.0 / 3, mtcdFloat.selectivity(null.data(), cmin.data(), vmax.data(), vmin.data()));
  Image low = sParse("-5"), lower = sParse("-10");
  // A predicate range wholly below the column gives 0, and 0 to 25 covers a quarter.
  EXPECT_EQ(0.0, mtcdFloat.selectivity(cmax.data(), cmin.data(), low.data(), lower.data()));
  Image quarter = sParse("25");
  EXPECT_DOUBLE_EQ(0.25, mtcdFloat.selectivity(cmax.data(), cmin.data(), quarter.data(), cmin.data()));
}

}  // namespace
