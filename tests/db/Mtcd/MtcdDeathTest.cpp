// Calls that only a caller's programming error makes end the process in the
// library's assertion; and the number-group comparisons the client provides.
#include <gtest/gtest.h>

#include <cstring>

#include "mtcNumeric.h"
#include "mtcd.h"
#include "mtd.h"
#include "mtdEncode.h"
#include "mtdNumberGroup.h"

namespace {

// Builds a column naming a module and carrying its type id, which mtdFindCompareFunc uses to
// choose a compare function.
mtcColumn sColumnOf(const mtdModule& m) {
  mtcColumn c{};
  c.module = &m;
  c.type.dataTypeId = static_cast<acp_uint32_t>(m.id);
  return c;
}

TEST(MtdNumberGroup, StoredBigintGroupComparisons) {
  const mtcColumn small = sColumnOf(mtcdSmallint), integer = sColumnOf(mtcdInteger), big = sColumnOf(mtcdBigint);
  alignas(8) acp_uint8_t raw[32];
  // Copies both values into raw at odd offsets so the stored-piece compares read unaligned bytes.
  // It then looks up the compare for the column pair and reduces its result to -1, 0 or 1.
  auto cmp = [&](const mtcColumn& ca, const void* a, size_t la, const mtcColumn& cb, const void* b, size_t lb,
                 bool desc) {
    memcpy(raw + 1, a, la);  // unaligned stored pieces
    memcpy(raw + 17, b, lb);
    mtdValueInfo x{&ca, raw + 1, static_cast<acp_uint32_t>(la), 1}, y{&cb, raw + 17, static_cast<acp_uint32_t>(lb), 1};
    const mtdCompareFunc f = mtdFindCompareFunc(&ca, &cb, MTD_COMPARE_STOREDVAL_STOREDVAL,
                                                desc ? MTD_COMPARE_DESCENDING : MTD_COMPARE_ASCENDING);
    const int r = f(&x, &y);
    EXPECT_EQ(nullptr, x.column);  // the value infos are rewritten
    return (r > 0) - (r < 0);
  };
  const acp_sint16_t s7 = 7, sm1 = -1;
  const acp_sint64_t b7 = 7, b0 = 0, b5 = 5;
  // Smallint and bigint compare by numeric value: 7 equals 7, and -1 is below 0, with the sign
  // flipped for descending.
  EXPECT_EQ(0, cmp(small, &s7, 2, big, &b7, 8, false));
  EXPECT_EQ(-1, cmp(small, &sm1, 2, big, &b0, 8, false));
  EXPECT_EQ(1, cmp(small, &sm1, 2, big, &b0, 8, true));
  // An integer NULL sorts after any value in both directions.
  EXPECT_EQ(1, cmp(integer, &mtdIntegerNull, 4, big, &b5, 8, false));
  EXPECT_EQ(1, cmp(integer, &mtdIntegerNull, 4, big, &b5, 8, true));
  EXPECT_EQ(0, cmp(small, &mtdSmallintNull, 2, small, &mtdSmallintNull, 2, false));

  const mtcColumn numeric = sColumnOf(mtcdNumeric), real = sColumnOf(mtcdReal), chr = sColumnOf(mtcdChar);
  for (acp_uint32_t k = 0; k < 3; k++) {
    for (acp_uint32_t d = 0; d < 2; d++) {
      // k * 2 + d runs over three compare kinds and two directions. Mixed number pairs must get
      // the number-group tables, and a char column against a bigint gets the varchar module's
      // compares.
      EXPECT_EQ(mtdCompareNumberGroupNumericFuncs[k * 2 + d], mtdFindCompareFunc(&integer, &numeric, k, d));
      EXPECT_EQ(mtdCompareNumberGroupDoubleFuncs[k * 2 + d], mtdFindCompareFunc(&real, &big, k, d));
      EXPECT_EQ(mtdCompareNumberGroupBigintFuncs[k * 2 + d], mtdFindCompareFunc(&small, &big, k, d));
      EXPECT_EQ(mtcdVarchar.keyCompare[k * 2 + d], mtdFindCompareFunc(&chr, &big, k, d));
    }
  }
  // mtdComparisonNumberType is four entries wide and indexed by row * 4 + column; these three
  // entries are pinned.
  EXPECT_EQ(0x3000u, mtdComparisonNumberType[1 * 4 + 3]);
  EXPECT_EQ(0x2000u, mtdComparisonNumberType[3 * 4 + 2]);
  EXPECT_EQ(0u, mtdComparisonNumberType[2 * 4 + 0]);
}

TEST(MtdAssertDeathTest, ProgrammingErrorsAbort) {
  const mtcColumn small = sColumnOf(mtcdSmallint), big = sColumnOf(mtcdBigint), date = sColumnOf(mtcdDate),
                  real = sColumnOf(mtcdReal), blob = sColumnOf(mtcdBlob);
  acp_sint64_t v = 0;
  mtdValueInfo a{&small, &v, 2, 1}, b{&big, &v, 8, 1};
  // EXPECT_DEATH runs each call in a child process, so the library's assertion ends the child and
  // the test goes on.
  EXPECT_DEATH(mtdCompareNumberGroupBigintFuncs[0](&a, &b), "Assertion failed: 0");
  EXPECT_DEATH(mtdCompareNumberGroupBigintFuncs[2](&a, &b), "Assertion failed: 0");
  EXPECT_DEATH(mtdCompareNumberGroupDoubleFuncs[4](&a, &b), "Assertion failed: 0");
  EXPECT_DEATH(mtdCompareNumberGroupNumericFuncs[5](&a, &b), "Assertion failed: 0");
  EXPECT_DEATH(mtdFindCompareFunc(&blob, &real, 0, 0), "Assertion failed: 0");
  mtdValueInfo d{&date, &v, 8, 1};
  EXPECT_DEATH(mtdConvertToBigintType4StoredValue(&d, &v), "Assertion failed: 0");
  EXPECT_DEATH(mtdValueForModule(nullptr, static_cast<const void*>(&v), 0, nullptr), "Assertion failed");
  EXPECT_DEATH(mtdStoredValue2MtdValueNA(0, &v, 0, 0, &v), "Assertion failed: 0");
  EXPECT_DEATH(mtdNullValueSizeNA(), "Assertion failed: 0");
  EXPECT_DEATH(mtdHeaderSizeNA(), "Assertion failed: 0");
  acp_uint8_t text[8];
  acp_uint32_t len = 0;
  ACI_RC ret = 0;
  // The pattern is a regular expression, so the star is escaped. len is 0 here, which trips the
  // length assertion first.
  EXPECT_DEATH(mtdEncodeNumericDefault(nullptr, &v, 0, nullptr, 0, text, &len, &ret), "\\*aTextLen > 0");
  len = 8;
  // With len now 8, the null value pointer is what the assertion catches.
  EXPECT_DEATH(mtcdInteger.encode(nullptr, nullptr, 0, nullptr, 0, text, &len, &ret), "aValue != NULL");
}

}  // namespace
