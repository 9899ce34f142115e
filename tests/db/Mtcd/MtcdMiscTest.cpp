// BOOLEAN, INTERVAL, LIST and NULL-type modules: literals, orders, truth,
// estimates, validation, stored pieces and byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "aciErrorMgr.h"
#include "mtcd.h"
#include "mtcdMiscSlots.h"
#include "mtd.h"

namespace {

// The buffer is prefilled with 0xEE so that bytes the slot did not write stay visible.
struct Parsed {
  ACI_RC rc;
  ACI_RC result;
  acp_uint32_t offset;
  mtcColumn column;
  std::vector<acp_uint8_t> buffer;
};

Parsed parse(const mtdModule& aModule, const std::string& aToken, acp_uint32_t aSize = 32, acp_uint32_t aOffset = 0) {
  Parsed p{};
  p.buffer.assign(aSize, 0xEE);
  p.offset = aOffset;
  p.rc = aModule.value(nullptr, &p.column, p.buffer.data(), &p.offset, aSize, aToken.data(),
                       static_cast<acp_uint32_t>(aToken.size()), &p.result);
  return p;
}

// Builds a compare input with length 0 and MTD_OFFSET_USELESS.
mtdValueInfo info(const void* aValue) { return {nullptr, aValue, 0, MTD_OFFSET_USELESS}; }

TEST(MtcdMisc, BooleanLiteralsOrderTruth) {
  struct Case {
    std::string text;
    ACI_RC rc;
    acp_uint8_t value;
  };
  // The keywords are matched regardless of case. They store one byte: TRUE as 0, FALSE as 1, and
  // NULL or an empty literal as 2. Anything else, even with a valid prefix, is an invalid literal.
  for (const Case& c : {Case{"TRUE", ACI_SUCCESS, 0}, Case{"true", ACI_SUCCESS, 0}, Case{"False", ACI_SUCCESS, 1},
                        Case{"NULL", ACI_SUCCESS, 2}, Case{"", ACI_SUCCESS, 2}, Case{"yes", ACI_FAILURE, 0},
                        Case{"truex", ACI_FAILURE, 0}}) {
    const Parsed p = parse(mtcdBoolean, c.text, 8, 3);
    ASSERT_EQ(p.rc, c.rc) << c.text;
    if (c.rc == ACI_SUCCESS) {
      EXPECT_EQ(p.buffer[3], c.value) << c.text;
      // One-byte values need no alignment: offset 3 is used as is and moves to 4.
      EXPECT_EQ(p.offset, 4u);
      EXPECT_EQ(p.column.offset, 3u);
    } else {
      EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLiteral);
    }
  }
  // No byte is free at offset 3 in a 3-byte buffer: the call succeeds, but its result reports that
  // there is no room.
  const Parsed full = parse(mtcdBoolean, "true", 3, 3);
  EXPECT_EQ(full.rc, ACI_SUCCESS);
  EXPECT_EQ(full.result, ACI_FAILURE);

  const acp_uint8_t t = 0, f = 1, n = 2;
  mtdValueInfo it = info(&t), iff = info(&f), in = info(&n);
  EXPECT_EQ(mtcdBoolean.keyCompare[0](&it, &iff), -1);
  // Slot 1 gives the same -1 as slot 0, so the descending slot does not reverse BOOLEAN order.
  EXPECT_EQ(mtcdBoolean.keyCompare[1](&it, &iff), -1);  // one order for both directions
  EXPECT_EQ(mtcdBoolean.logicalComp(&in, &it), 1);
  acp_bool_t truth = 7;
  // truth starts at 7 so every call must write it; only the 0 byte is true, and NULL counts as not
  // true.
  for (const acp_uint8_t* v : {&t, &f, &n}) {
    ASSERT_EQ(mtcdBoolean.isTrue(&truth, nullptr, v, MTD_OFFSET_USELESS), ACI_SUCCESS);
    EXPECT_EQ(truth, v == &t ? ACP_TRUE : ACP_FALSE);
  }
  acp_uint8_t dest = 9;
  // A stored length of 0 gives NULL (2); a length of 2 is refused.
  EXPECT_EQ(mtcdBoolean.storedValue2MtdValue(1, &dest, 0, 0, &t), ACI_SUCCESS);
  EXPECT_EQ(dest, 2);
  EXPECT_EQ(mtcdBoolean.storedValue2MtdValue(1, &dest, 0, 2, &t), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidStoredValue);
}

TEST(MtcdMisc, IntervalLiteralsAndOrder) {
  struct Case {
    std::string text;
    ACI_RC rc;
    acp_sint64_t second, micro;
    acp_uint32_t error;
  };
  // Literals are counts of days: 1.5 × 86400 = 129600 seconds, and 0.00001 days is 0.864 s, stored
  // as 0 seconds and 864000 microseconds. Trailing text is ignored and "-0" is plain zero.
  const Case cases[] = {
      {"1.5", ACI_SUCCESS, 129600, 0, 0},
      {"-0.5", ACI_SUCCESS, -43200, 0, 0},
      {"0.00001", ACI_SUCCESS, 0, 864000, 0},
      {"2.5x", ACI_SUCCESS, 216000, 0, 0},
      {"-0", ACI_SUCCESS, 0, 0, 0},
      {"inf", ACI_FAILURE, 0, 0, mtErrValueOverflow},
      {"nan", ACI_FAILURE, 0, 0, mtErrValueOverflow},
      {"1e300", ACI_FAILURE, 0, 0, mtErrValueOverflow},      // seconds beyond 64 bits
      {"-1.07e14", ACI_FAILURE, 0, 0, mtErrValueOverflow},  // just below -2^63 seconds
      {std::string(1024, '1'), ACI_FAILURE, 0, 0, mtErrInvalidLiteral},
  };
  for (const Case& c : cases) {
    // Offset 1 is aligned up to 8, the 16-byte value is written at byte 8, and offset ends at 24.
    const Parsed p = parse(mtcdInterval, c.text, 64, 1);
    ASSERT_EQ(p.rc, c.rc) << c.text.substr(0, 20);
    if (c.rc == ACI_SUCCESS) {
      mtdIntervalType v;
      memcpy(&v, p.buffer.data() + 8, 16);
      EXPECT_EQ(v.second, c.second) << c.text;
      EXPECT_EQ(v.microsecond, c.micro) << c.text;
      EXPECT_EQ(p.offset, 24u);
    } else {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.text.substr(0, 20);
    }
  }
  const Parsed empty = parse(mtcdInterval, "");
  EXPECT_EQ(mtcdInterval.isNull(nullptr, empty.buffer.data(), MTD_OFFSET_USELESS), ACP_TRUE);
  // With 20 bytes, the value needs bytes 8 to 24, so the result reports that there is no room.
  EXPECT_EQ(parse(mtcdInterval, "1", 20, 1).result, ACI_FAILURE);

  alignas(8) const mtdIntervalType a{5, 0}, b{5, 1};
  mtdIntervalType nullValue;
  memcpy(&nullValue, mtcdInterval.staticNull, 16);
  mtdValueInfo ia = info(&a), ib = info(&b), in = info(&nullValue);
  // Values with equal seconds are ordered by microseconds; slot 1 reverses that order, while NULL
  // stays last in both.
  EXPECT_EQ(mtcdInterval.keyCompare[0](&ia, &ib), -1);
  EXPECT_EQ(mtcdInterval.keyCompare[1](&ia, &ib), 1);
  EXPECT_EQ(mtcdInterval.keyCompare[0](&in, &ia), 1);
  EXPECT_EQ(mtcdInterval.keyCompare[1](&in, &ia), 1);
  EXPECT_EQ(mtcdInterval.keyCompare[1](&ia, &in), -1);
  mtdIntervalType swapped = b;
  // Each 8-byte field is reversed on its own, so microsecond 1 becomes 0x0100000000000000, and a
  // second swap restores the value.
  mtcdInterval.endian(&swapped);
  EXPECT_EQ(static_cast<acp_uint64_t>(swapped.microsecond), 0x0100000000000000ULL);
  mtcdInterval.endian(&swapped);
  EXPECT_EQ(memcmp(&swapped, &b, 16), 0);
}

TEST(MtcdMisc, ListAndNullType) {
  acp_uint32_t size = 0, args = 1;
  acp_sint32_t precision = 3, scale = 0;
  // With one argument and precision 3, LIST reports 48 bytes; two arguments fail with
  // InvalidLength.
  ASSERT_EQ(mtcdList.estimate(&size, &args, &precision, &scale), ACI_SUCCESS);
  EXPECT_EQ(size, 48u);
  args = 2;
  EXPECT_EQ(mtcdList.estimate(&size, &args, &precision, &scale), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);
  // LIST takes no literal at all and reports not applicable.
  EXPECT_EQ(parse(mtcdList, "x").rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrNotApplicable);
  mtcColumn column{};
  EXPECT_EQ(mtcdList.validate(&column, &column, 16), ACI_FAILURE);

  // "NULL" stores the byte 0xFF without alignment, moving offset from 2 to 3.
  Parsed p = parse(mtcdNull, "NULL", 8, 2);
  ASSERT_EQ(p.rc, ACI_SUCCESS);
  EXPECT_EQ(p.result, ACI_SUCCESS);
  EXPECT_EQ(p.buffer[2], 0xFF);
  EXPECT_EQ(p.offset, 3u);
  // An unmatched word like "abc" is not an error here; "nulx" is refused as an invalid literal.
  p = parse(mtcdNull, "abc");
  EXPECT_EQ(p.rc, ACI_SUCCESS);
  EXPECT_EQ(p.result, ACI_FAILURE);  // no error: as if there were no room
  p = parse(mtcdNull, "nulx");
  EXPECT_EQ(p.rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLiteral);
  const acp_uint8_t x = 1, y = 2;
  mtdValueInfo ix = info(&x), iy = info(&y);
  // All six slots call any two values equal, and isNull holds for any byte.
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(mtcdNull.keyCompare[i](&ix, &iy), 0);
  }
  EXPECT_EQ(mtcdNull.isNull(nullptr, &x, MTD_OFFSET_USELESS), ACP_TRUE);
  acp_uint8_t dest = 0;
  // A length of 1 copies the stored byte, so dest becomes y's 2; a length of 0 is refused.
  EXPECT_EQ(mtcdNull.storedValue2MtdValue(1, &dest, 0, 1, &y), ACI_SUCCESS);
  EXPECT_EQ(dest, 2);
  EXPECT_EQ(mtcdNull.storedValue2MtdValue(1, &dest, 0, 0, &y), ACI_FAILURE);
}

}  // namespace
