// Value images from literal text: the numeric readers go through the
// client's own double parser (or the NUMERIC reader for BIGINT); the
// hexadecimal and bit readers are table driven and shared by the whole-text
// and streaming forms.
#include "mtcMakeValue.h"

#include <cmath>
#include <cstring>

#include "acpCStr.h"
#include "acpCStrDouble.h"
#include "mtcNumeric.h"
#include "mtcaCTypes.h"

namespace {

// Marks a byte that is no digit in a table; real entries are 0..15, so it never collides with one.
constexpr acp_uint8_t kNoDigit = 99;
// Upper bound on the digit count of mtcMakeNibble2, checked before each digit is stored.
constexpr acp_uint32_t kNibbleCountMaximum = MTD_NIBBLE_PRECISION_MAXIMUM;

// One entry per byte value, so any input byte indexes it directly without a range check.
struct DigitTable {
  acp_uint8_t mValue[256];
};

// Built at compile time: every byte maps to kNoDigit except 0-9, A-F and a-f, which map to 0..15;
// e.g. 'c' gives 12.
constexpr DigitTable sMakeHexTable() {
  DigitTable t{};
  for (acp_uint32_t i = 0; i < 256; i++) {
    t.mValue[i] = kNoDigit;
  }
  for (acp_uint32_t i = 0; i < 10; i++) {
    t.mValue['0' + i] = static_cast<acp_uint8_t>(i);
  }
  for (acp_uint32_t i = 0; i < 6; i++) {
    t.mValue['A' + i] = static_cast<acp_uint8_t>(10 + i);
    t.mValue['a' + i] = static_cast<acp_uint8_t>(10 + i);
  }
  return t;
}

// Only '0' and '1' map to digit values; every other byte, blanks included, maps to kNoDigit.
constexpr DigitTable sMakeBitTable() {
  DigitTable t{};
  for (acp_uint32_t i = 0; i < 256; i++) {
    t.mValue[i] = kNoDigit;
  }
  t.mValue['0'] = 0;
  t.mValue['1'] = 1;
  return t;
}

constexpr DigitTable sHexDigits = sMakeHexTable();
constexpr DigitTable sBitDigits = sMakeBitTable();

// Records the code with the error manager and returns ACI_FAILURE, so each exit can be a single
// return sFail(...).
ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// Parses the decimal text of the double-based readers. *aAtEnd tells
// whether the number ends exactly at the end of the text.
ACI_RC sParseDouble(const acp_uint8_t* aText, acp_uint32_t aLength, acp_double_t* aValue, bool* aAtEnd) {
  // The length cap is tested before the empty and null cases, so an over-long null text is still
  // an invalid literal.
  if (aLength > MTC_MAKE_NUMBER_TEXT_MAXIMUM) {
    return sFail(mtErrInvalidLiteral);
  }
  // Empty text reads as 0 ending exactly at the end, so every double-based reader accepts it.
  if (aLength == 0) {
    *aValue = 0.0;
    *aAtEnd = true;
    return ACI_SUCCESS;
  }
  if (aText == nullptr) {
    return sFail(mtErrInvalidLiteral);
  }
  const acp_char_t* text = reinterpret_cast<const acp_char_t*>(aText);
  acp_char_t* end = nullptr;
  // The parser sees only the bytes up to the first NUL within aLength; with an embedded NUL its
  // end pointer stops short of text + aLength and *aAtEnd is false.
  const acp_size_t bound = acpCStrLen(text, aLength);
  (void)acpCStrToDouble(text, bound, aValue, &end);
  *aAtEnd = end == text + aLength;
  return ACI_SUCCESS;
}

// The same where the number must end exactly at the end of the text.
ACI_RC sParseWholeDouble(const acp_uint8_t* aText, acp_uint32_t aLength, acp_double_t* aValue) {
  bool atEnd = false;
  if (sParseDouble(aText, aLength, aValue, &atEnd) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // A number followed by anything, trailing blanks too, fails here.
  return atEnd ? ACI_SUCCESS : sFail(mtErrInvalidLiteral);
}

// REAL and DOUBLE: the image is stored before the trailing-text test;
// infinities overflow; tiny magnitudes and -0 become +0; NaN becomes the
// type's NULL image.
template <typename T, typename Bits>
ACI_RC sMakeFloating(T* aValue, const acp_uint8_t* aText, acp_uint32_t aLength, T aMaximum, T aFlushBelow,
                     Bits aNullBits) {
  acp_double_t d = 0.0;
  bool atEnd = false;
  if (sParseDouble(aText, aLength, &d, &atEnd) != ACI_SUCCESS) {
    // Every path below reads through sParseDouble, which accepts empty text as 0, so REAL and
    // DOUBLE take it as 0 too.
    return ACI_FAILURE;
  }
  T v;
  // The stored pattern has every exponent bit set and a non-zero fraction, so it is itself a NaN
  // and passes the range and flush tests below, since every comparison with NaN is false.
  if (std::isnan(d)) {
    static_assert(sizeof(Bits) == sizeof(T), "NULL image has the size of the value");
    memcpy(&v, &aNullBits, sizeof(v));
  } else {
    v = static_cast<T>(d);
    // -0 compares equal to 0, so this assignment replaces its sign bit and -0 becomes +0.
    if (v == 0) {
      v = 0;
    }
  }
  *aValue = v;
  // The image is already stored, so on trailing text the caller gets an error together with a
  // written value.
  if (!atEnd) {
    return sFail(mtErrInvalidLiteral);
  }
  if (v > aMaximum || v < -aMaximum) {
    return sFail(mtErrValueOverflow);
  }
  // Non-zero magnitudes below aFlushBelow become +0 and still succeed; e.g. 1e-40 read as REAL.
  if (v != 0 && std::fabs(v) < aFlushBelow) {
    *aValue = 0;
  }
  return ACI_SUCCESS;
}

}  // namespace

ACI_RC mtcMakeSmallint(acp_sint16_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  acp_double_t d = 0.0;
  bool atEnd = false;
  if (sParseDouble(aText, aLength, &d, &atEnd) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // Truncation toward zero: '-3.9' gives -3, '32767.5' gives 32767 and fits.
  const acp_double_t v = std::trunc(d);
  // The v != 0.0 term lets zero through; NaN and infinities fail every range comparison and
  // overflow. This test comes before the trailing-text test, so '99999x' is an overflow.
  if (v != 0.0 && !(v >= -32767.0 && v <= 32767.0)) {
    return sFail(mtErrValueOverflow);
  }
  if (!atEnd) {
    return sFail(mtErrInvalidLiteral);
  }
  *aValue = static_cast<acp_sint16_t>(v);
  return ACI_SUCCESS;
}

ACI_RC mtcMakeInteger(acp_sint32_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  acp_double_t d = 0.0;
  // Unlike SMALLINT, trailing text is refused before the range test.
  if (sParseWholeDouble(aText, aLength, &d) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  const acp_double_t v = std::trunc(d);
  if (v != 0.0 && !(v >= -2147483647.0 && v <= 2147483647.0)) {
    return sFail(mtErrValueOverflow);
  }
  *aValue = static_cast<acp_sint32_t>(v);
  return ACI_SUCCESS;
}

ACI_RC mtcMakeBigint(acp_sint64_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  if (aLength > MTC_MAKE_NUMBER_TEXT_MAXIMUM) {
    return sFail(mtErrInvalidLiteral);
  }
  // Empty or null text gives 0 here, before mtcMakeNumeric would report it as NULL.
  if (aLength == 0 || aText == nullptr) {
    *aValue = 0;
    return ACI_SUCCESS;
  }
  // Stack room for the largest image; the alignment lets it be viewed as mtdNumericType.
  alignas(8) acp_uint8_t buffer[MTD_NUMERIC_SIZE_MAXIMUM];
  mtdNumericType* numeric = reinterpret_cast<mtdNumericType*>(buffer);
  if (mtcMakeNumeric(numeric, MTD_NUMERIC_MANTISSA_MAXIMUM, aText, aLength) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (numeric->length == 0) {  // blanks only
    return sFail(mtErrInvalidLiteral);
  }
  // 0x80 is the zero image, which has no mantissa to convert.
  if (numeric->signExponent == 0x80) {
    *aValue = 0;
    return ACI_SUCCESS;
  }
  mtaTNumericType working;
  acp_sint64_t v = 0;
  // The image goes through the arithmetic library's working form to a signed 64-bit integer; an
  // error code recorded there is passed on.
  if (mtaTNumeric3(&working, &numeric->signExponent, numeric->length) != 0 || mtaSint64(&v, &working) != 0) {
    return ACI_FAILURE;
  }
  // -2^63 is the BIGINT NULL image, so a literal of that value is refused as overflow.
  if (v == INT64_MIN) {
    return sFail(mtErrValueOverflow);
  }
  *aValue = v;
  return ACI_SUCCESS;
}

ACI_RC mtcMakeReal(acp_float_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  // Ten times the smallest normal float has the bits 0x02200000.
  return sMakeFloating<acp_float_t, acp_uint32_t>(aValue, aText, aLength, 3.4028235e38f, 1.1754944e-37f, 0x7FFFFFFF);
}

ACI_RC mtcMakeDouble(acp_double_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  // Ten times the smallest normal double has the bits 0x0044000000000000.
  return sMakeFloating<acp_double_t, acp_uint64_t>(aValue, aText, aLength, 1.7976931348623157e308,
                                                   2.2250738585072014e-307, 0x7FFFFFFFFFFFFFFFULL);
}

ACI_RC mtcMakeInterval(mtdIntervalType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  acp_double_t d = 0.0;
  if (sParseWholeDouble(aText, aLength, &d) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  return mtcIntervalFromDays(aValue, d);
}

ACI_RC mtcIntervalFromDays(mtdIntervalType* aValue, acp_double_t aDays) {
  // NaN and infinities carry into seconds and fail the range test below; NaN fails both
  // comparisons.
  const acp_double_t seconds = aDays * 86400.0;
  // 2^63 exactly: every double below it (and at or above -2^63) converts.
  if (!(seconds < 9223372036854775808.0 && seconds >= -9223372036854775808.0)) {
    return sFail(mtErrValueOverflow);
  }
  acp_double_t integral = 0.0;
  // modf gives both parts the sign: -3.25 seconds becomes second -3 and microsecond -250000, the
  // fraction truncated toward zero.
  const acp_double_t fraction = std::modf(seconds, &integral);
  aValue->second = static_cast<acp_sint64_t>(integral);
  aValue->microsecond = static_cast<acp_sint64_t>(fraction * 1000000.0);
  return ACI_SUCCESS;
}

ACI_RC mtcMakeByte2(acp_uint8_t* aData, const acp_uint8_t* aText, acp_uint32_t aLength, acp_uint32_t* aCount,
                    acp_uint8_t* aPending) {
  const acp_uint8_t* p = aText;
  const acp_uint8_t* const end = aText + aLength;
  acp_uint8_t* out = aData;
  // Counted in 64 bits, so passing UINT32_MAX is detected at the end instead of wrapping.
  acp_uint64_t count = *aCount;
  // Completing a half byte needs a previous byte (count non-zero) and at least one digit; out[-1]
  // is that byte. The count is not raised because the byte was counted when its high nibble was
  // written.
  if (aPending != nullptr && *aPending == 1 && count != 0 && p < end) {
    const acp_uint8_t low = sHexDigits.mValue[*p];
    if (low == kNoDigit) {
      return sFail(mtErrInvalidLiteral);
    }
    out[-1] = static_cast<acp_uint8_t>(out[-1] | low);
    *aPending = 0;
    p++;
  }
  // Full pairs, high digit first: 'A7' gives 0xA7.
  for (; end - p >= 2; p += 2) {
    const acp_uint8_t high = sHexDigits.mValue[p[0]];
    const acp_uint8_t low = sHexDigits.mValue[p[1]];
    if (high == kNoDigit || low == kNoDigit) {
      return sFail(mtErrInvalidLiteral);
    }
    *out++ = static_cast<acp_uint8_t>(high << 4 | low);
    count++;
  }
  // An odd last digit writes a byte with low nibble 0 and counts it; without aPending (the
  // whole-text forms) it stays final, so 'ABC' gives 0xAB 0xC0, count 2.
  if (p < end) {
    const acp_uint8_t high = sHexDigits.mValue[*p];
    if (high == kNoDigit) {
      return sFail(mtErrInvalidLiteral);
    }
    *out = static_cast<acp_uint8_t>(high << 4);
    count++;
    if (aPending != nullptr) {
      *aPending = 1;
    }
  }
  // On failure *aCount keeps its old value even though bytes were written.
  if (count > UINT32_MAX) {
    return sFail(mtErrValueOverflow);
  }
  *aCount = static_cast<acp_uint32_t>(count);
  return ACI_SUCCESS;
}

ACI_RC mtcMakeBinary(mtdBinaryType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  acp_uint32_t count = 0;
  if (mtcMakeByte2(aValue->value, aText, aLength, &count, nullptr) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  aValue->length = count;
  return ACI_SUCCESS;
}

ACI_RC mtcMakeByte(mtdByteType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  acp_uint32_t count = 0;
  if (mtcMakeByte2(aValue->value, aText, aLength, &count, nullptr) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  aValue->length = static_cast<acp_uint16_t>(count > 0xFFFF ? 0xFFFF : count);
  return ACI_SUCCESS;
}

ACI_RC mtcMakeNibble2(acp_uint8_t* aData, acp_uint8_t aPending, const acp_uint8_t* aText, acp_uint32_t aLength,
                      acp_uint32_t* aCount) {
  const acp_uint8_t* p = aText;
  const acp_uint8_t* const end = aText + aLength;
  acp_uint8_t* out = aData;
  acp_uint64_t count = *aCount;
  // aPending 1 means *aData already holds a high nibble; the low nibble is ORed in and counted as
  // one more digit, then output moves to the next byte.
  if (aPending == 1 && p < end) {
    const acp_uint8_t low = sHexDigits.mValue[*p];
    // The limit is checked before each write, so text that is too long fails as an invalid
    // literal, not as an overflow.
    if (low == kNoDigit || count + 1 > kNibbleCountMaximum) {
      return sFail(mtErrInvalidLiteral);
    }
    *out = static_cast<acp_uint8_t>(*out | low);
    out++;
    count++;
    p++;
  }
  while (p < end) {
    const acp_uint8_t high = sHexDigits.mValue[*p];
    if (high == kNoDigit || count + 1 > kNibbleCountMaximum) {
      return sFail(mtErrInvalidLiteral);
    }
    // A lone last digit fills only the high nibble, counts one and does not advance out; a later
    // call with aPending 1 must point aData at that byte.
    if (end - p == 1) {
      *out = static_cast<acp_uint8_t>(high << 4);
      count++;
      break;
    }
    const acp_uint8_t low = sHexDigits.mValue[p[1]];
    if (low == kNoDigit || count + 2 > kNibbleCountMaximum) {
      return sFail(mtErrInvalidLiteral);
    }
    *out++ = static_cast<acp_uint8_t>(high << 4 | low);
    // Two nibbles per byte: after 'ABC' the count is 3 and the bytes are 0xAB, 0xC0.
    count += 2;
    p += 2;
  }
  *aCount = static_cast<acp_uint32_t>(count);
  return ACI_SUCCESS;
}

ACI_RC mtcMakeNibble(mtdNibbleType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  acp_uint32_t count = 0;
  if (mtcMakeNibble2(aValue->value, 0, aText, aLength, &count) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // Narrowed to 8 bits; the limit checked in mtcMakeNibble2 keeps the count in range.
  aValue->length = static_cast<acp_uint8_t>(count);
  return ACI_SUCCESS;
}

ACI_RC mtcMakeBit2(acp_uint8_t* aData, acp_uint32_t aBitOffset, const acp_uint8_t* aText, acp_uint32_t aLength,
                   acp_uint32_t* aCount) {
  // Empty text returns before the offset check, so it succeeds even with an offset above 7.
  if (aLength == 0) {
    return ACI_SUCCESS;
  }
  if (aBitOffset > 7) {
    return sFail(mtErrInvalidLiteral);
  }
  const acp_uint8_t* p = aText;
  const acp_uint8_t* const end = aText + aLength;
  acp_uint8_t* out = aData;
  acp_uint64_t count = *aCount;
  // Fills the free low bits of the partly used byte by OR without clearing it: offset 3 and text
  // '101' set bits 4 and 2 and leave bit 3 as it was. out then moves past that byte even when the
  // text ends inside it.
  if (aBitOffset != 0) {
    for (acp_sint32_t bit = 7 - static_cast<acp_sint32_t>(aBitOffset); bit >= 0 && p < end; bit--, p++) {
      const acp_uint8_t d = sBitDigits.mValue[*p];
      if (d == kNoDigit) {
        return sFail(mtErrInvalidLiteral);
      }
      *out = static_cast<acp_uint8_t>(*out | d << bit);
      count++;
    }
    out++;
  }
  // Each new byte is cleared first, so the unused low bits of the last byte are 0: '101' from
  // offset 0 gives 0xA0, count 3.
  while (p < end) {
    *out = 0;
    for (acp_sint32_t bit = 7; bit >= 0 && p < end; bit--, p++) {
      const acp_uint8_t d = sBitDigits.mValue[*p];
      if (d == kNoDigit) {
        return sFail(mtErrInvalidLiteral);
      }
      *out = static_cast<acp_uint8_t>(*out | d << bit);
      count++;
    }
    out++;
  }
  // As in mtcMakeByte2, *aCount is left as it was on failure.
  if (count > UINT32_MAX) {
    return sFail(mtErrValueOverflow);
  }
  *aCount = static_cast<acp_uint32_t>(count);
  return ACI_SUCCESS;
}

ACI_RC mtcMakeBit(mtdBitType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength) {
  acp_uint32_t count = 0;
  if (mtcMakeBit2(aValue->value, 0, aText, aLength, &count) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  aValue->length = count;
  return ACI_SUCCESS;
}
