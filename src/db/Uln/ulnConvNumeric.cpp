// Exact numbers of the conversions: see ulnConvNumeric.h.
#include "ulnConvNumeric.h"

#include <cstring>

#include "aciErrorMgr.h"
#include "ulnConv.h"
#include "ulnObject.h"

// Arbitrary-precision digit arithmetic and format conversions for exact numbers. A ulncNumeric is
// a caller-owned buffer of mCapacity digits in base mBase with mSize in use; big-endian digits sit
// at the buffer's end, most significant first, and little-endian digits sit at its start, least
// significant first. sBind installs the add, multiply and divide routines for that layout, and the
// conversions call them through the numeric's function pointers. Server numbers pass from base 100
// to a base-256 cmtNumeric, cmtNumeric goes to base-10 decimals, and decimals become 64-bit
// integers or text, while text parses into a decimal with precision and scale.
#define ULN_SOURCE "src/ul/uln/ulnConvNumeric"

namespace {

// Set by ulncShiftLeft when no digit position is left.
constexpr acp_uint32_t kNumericOutOfRange = 0x5107204A;

// The i-th digit counted from the least significant one.
inline acp_uint8_t& sBigDigit(ulncNumeric* aNumeric, acp_uint32_t i) {
  // Big-endian digits fill the buffer from its end, so digit 0 is the last byte.
  return aNumeric->mBuffer[aNumeric->mCapacity - 1 - i];
}
// A little-endian digit i is simply byte i.
inline acp_uint8_t& sLittleDigit(ulncNumeric* aNumeric, acp_uint32_t i) { return aNumeric->mBuffer[i]; }

// The carry left after the digits in use becomes new leading digits while
// the capacity allows.
template <acp_uint8_t& (*kDigit)(ulncNumeric*, acp_uint32_t)>
acp_sint32_t sExtend(ulncNumeric* aNumeric, acp_uint32_t aCarry) {
  // For example, in base 10 a carry of 123 with mSize 2 appends digits 3, 2, 1 and mSize becomes
  // 5; a full buffer returns -1 and keeps the digits written so far.
  while (aCarry != 0) {
    if (aNumeric->mSize + 1 > aNumeric->mCapacity) {
      return -1;
    }
    kDigit(aNumeric, aNumeric->mSize) = static_cast<acp_uint8_t>(aCarry % aNumeric->mBase);
    aNumeric->mSize++;
    aCarry /= aNumeric->mBase;
  }
  return 0;
}

template <acp_uint8_t& (*kDigit)(ulncNumeric*, acp_uint32_t)>
acp_sint32_t sMultiply(ulncNumeric* aNumeric, acp_uint32_t aValue) {
  // Schoolbook multiplication from the lowest digit; t fits 32 bits because digits are below the
  // base and the multipliers used in this file are at most 256.
  acp_uint32_t sCarry = 0;
  for (acp_uint32_t i = 0; i < aNumeric->mSize; i++) {
    const acp_uint32_t t = sCarry + aValue * kDigit(aNumeric, i);
    kDigit(aNumeric, i) = static_cast<acp_uint8_t>(t % aNumeric->mBase);
    sCarry = t / aNumeric->mBase;
  }
  return sExtend<kDigit>(aNumeric, sCarry);
}

template <acp_uint8_t& (*kDigit)(ulncNumeric*, acp_uint32_t)>
acp_sint32_t sAdd(ulncNumeric* aNumeric, acp_uint32_t aValue) {
  // aValue is the initial carry, and the loop stops once the carry is spent: 199 + 1 in base 10
  // ripples through three digits to 200.
  acp_uint32_t sCarry = aValue;
  for (acp_uint32_t i = 0; i < aNumeric->mSize && sCarry != 0; i++) {
    const acp_uint32_t t = sCarry + kDigit(aNumeric, i);
    kDigit(aNumeric, i) = static_cast<acp_uint8_t>(t % aNumeric->mBase);
    sCarry = t / aNumeric->mBase;
  }
  return sExtend<kDigit>(aNumeric, sCarry);
}

template <acp_uint8_t& (*kDigit)(ulncNumeric*, acp_uint32_t)>
acp_sint32_t sDivide(ulncNumeric* aNumeric, acp_uint32_t aValue) {
  if (aNumeric->mSize == 0) {
    return 0;
  }
  acp_uint32_t r = 0;
  // Long division from the most significant digit, with r carrying the remainder down: digits 1,
  // 2, 3 divided by 4 give 0, 3, 0 with remainder 3.
  for (acp_uint32_t i = aNumeric->mSize; i > 0; i--) {
    const acp_uint32_t t = r * aNumeric->mBase + kDigit(aNumeric, i - 1);
    kDigit(aNumeric, i - 1) = static_cast<acp_uint8_t>(t / aValue);
    r = t % aValue;
  }
  if (kDigit(aNumeric, aNumeric->mSize - 1) == 0) {
    aNumeric->mSize--;  // once, as the long division leaves at most one new leading zero in practice
  }
  // Returns -1 when a remainder is left; the quotient is stored either way.
  return r == 0 ? 0 : -1;
}

// Sets the endianness and the three routine pointers that the conversions below call through.
void sBind(ulncNumeric* aNumeric, acp_uint32_t aEndian) {
  aNumeric->mEndian = aEndian;
  if (aEndian == ULNC_ENDIAN_BIG) {
    aNumeric->mAdd = ulncNumericAddBIG;
    aNumeric->mMultiply = ulncNumericMultiplyBIG;
    aNumeric->mDivide = ulncNumericDevideBIG;
  } else {
    aNumeric->mAdd = ulncNumericAddLITTLE;
    aNumeric->mMultiply = ulncNumericMultiplyLITTLE;
    aNumeric->mDivide = ulncNumericDevideLITTLE;
  }
}

// The digit at index aIndex counted from the most significant of the
// aCount digits in use of a big-endian numeric (0 before the buffer).
acp_uint8_t sFromTop(const ulncNumeric* aNumeric, acp_sint64_t aCount, acp_sint64_t aIndex) {
  // Positions before or past the buffer read as 0, so callers can ask for leading zero digits that
  // the buffer does not hold.
  const acp_sint64_t sAt = static_cast<acp_sint64_t>(aNumeric->mCapacity) - aCount + aIndex;
  return sAt >= 0 && sAt < static_cast<acp_sint64_t>(aNumeric->mCapacity) ? aNumeric->mBuffer[sAt] : 0;
}

// Scans the whole capacity, not just the digits in use, so it depends on unused digits staying
// zero as Initialize leaves them.
bool sIsZero(const ulncNumeric* aNumeric) {
  for (acp_uint32_t i = 0; i < aNumeric->mCapacity; i++) {
    if (aNumeric->mBuffer[i] != 0) return false;
  }
  return true;
}

// Calls aPut for every character of the decimal's text.
template <typename F>
void sEachChar(const ulncNumeric* aDecimal, F aPut) {
  ULN_ASSERT(aDecimal->mBase == 10);
  ULN_ASSERT(aDecimal->mEndian == ULNC_ENDIAN_BIG);
  // mSign 0 is negative, and a zero value never prints a minus sign.
  if (aDecimal->mSign == 0 && !sIsZero(aDecimal)) {
    aPut('-');
  }
  const acp_sint64_t p = aDecimal->mPrecision;
  const acp_sint64_t s = aDecimal->mScale;
  // With no integer digits, prints "0." and then s digits from the top of an s-digit window, e.g.
  // digits 12 at precision 2 and scale 3 print 0.012.
  if (p - s <= 0) {
    aPut('0');
    aPut('.');
    for (acp_sint64_t i = 0; i < s; i++) {
      aPut(static_cast<acp_char_t>('0' + sFromTop(aDecimal, s, i)));
    }
    return;
  }
  // Otherwise the point goes before the last s digits (12345 with scale 2 prints 123.45), and a
  // negative scale appends -s zeros (12 with scale -3 prints 12000).
  for (acp_sint64_t i = 0; i < p; i++) {
    if (s > 0 && i == p - s) {
      aPut('.');
    }
    aPut(static_cast<acp_char_t>('0' + sFromTop(aDecimal, p, i)));
  }
  for (acp_sint64_t i = 0; i < -s; i++) {
    aPut('0');
  }
}

bool sBlank(acp_uint8_t c) { return c == ' ' || c == '\t'; }
bool sDigit(acp_uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Starts at the value 0, with one digit in use, precision 1 and scale 0, and zeroes the whole
// buffer; mSign is left unset.
void ulncNumericInitialize(ulncNumeric* aNumeric, acp_uint32_t aBase, acp_uint32_t aEndian, acp_uint8_t* aBuffer,
                           acp_uint32_t aCapacity) {
  aNumeric->mCapacity = aCapacity;
  aNumeric->mBase = aBase;
  aNumeric->mSize = 1;
  aNumeric->mPrecision = 1;
  aNumeric->mScale = 0;
  aNumeric->mBuffer = aBuffer;
  sBind(aNumeric, aEndian);
  std::memset(aBuffer, 0, aCapacity);
}

// Wraps existing digits without clearing them, leaving precision, scale and sign to the caller.
void ulncNumericInitFromData(ulncNumeric* aNumeric, acp_uint32_t aBase, acp_uint32_t aEndian, acp_uint8_t* aBuffer,
                             acp_uint32_t aCapacity, acp_uint32_t aSize) {
  aNumeric->mCapacity = aCapacity;
  aNumeric->mBase = aBase;
  aNumeric->mSize = aSize;
  aNumeric->mBuffer = aBuffer;
  sBind(aNumeric, aEndian);
}

acp_sint32_t ulncNumericAddBIG(ulncNumeric* aNumeric, acp_uint32_t aValue) { return sAdd<sBigDigit>(aNumeric, aValue); }
acp_sint32_t ulncNumericMultiplyBIG(ulncNumeric* aNumeric, acp_uint32_t aValue) {
  return sMultiply<sBigDigit>(aNumeric, aValue);
}
acp_sint32_t ulncNumericDevideBIG(ulncNumeric* aNumeric, acp_uint32_t aValue) {
  return sDivide<sBigDigit>(aNumeric, aValue);
}
acp_sint32_t ulncNumericAddLITTLE(ulncNumeric* aNumeric, acp_uint32_t aValue) {
  return sAdd<sLittleDigit>(aNumeric, aValue);
}
acp_sint32_t ulncNumericMultiplyLITTLE(ulncNumeric* aNumeric, acp_uint32_t aValue) {
  return sMultiply<sLittleDigit>(aNumeric, aValue);
}
acp_sint32_t ulncNumericDevideLITTLE(ulncNumeric* aNumeric, acp_uint32_t aValue) {
  return sDivide<sLittleDigit>(aNumeric, aValue);
}

acp_sint32_t ulncNumericToNumeric(ulncNumeric* aTarget, const ulncNumeric* aSource) {
  // The cast only lets the shared accessors read the source; no source digit is written.
  ulncNumeric* sSource = const_cast<ulncNumeric*>(aSource);
  for (acp_uint32_t i = aSource->mSize; i > 0; i--) {
    const acp_uint8_t sDigit = aSource->mEndian == ULNC_ENDIAN_BIG ? sBigDigit(sSource, i - 1)
                                                                   : sLittleDigit(sSource, i - 1);
    // Horner's rule from the most significant source digit: target = target × source base + digit,
    // so base-100 digits 12, 34 become 1234 in the target's base.
    if (aTarget->mMultiply(aTarget, aSource->mBase) != 0 || aTarget->mAdd(aTarget, sDigit) != 0) {
      return -1;
    }
  }
  // Sign, precision and scale are copied unchanged.
  aTarget->mSign = aSource->mSign;
  aTarget->mPrecision = aSource->mPrecision;
  aTarget->mScale = aSource->mScale;
  return 0;
}

// Multiplies a big-endian base-100 number by 10 in place by moving decimal digits between pairs.
acp_sint32_t ulncShiftLeft(ulncNumeric* aNumeric) {
  ULN_ASSERT(aNumeric->mBase == 100 && aNumeric->mEndian == ULNC_ENDIAN_BIG);
  acp_uint8_t* b = aNumeric->mBuffer;
  const acp_uint32_t sTop = aNumeric->mCapacity - aNumeric->mSize;  // index of the old leading digit
  const acp_uint8_t d = b[sTop];
  // A leading pair below 10 absorbs the shift; otherwise its upper digit starts a new leading
  // pair, which needs one more digit of capacity.
  if (d < 10) {
    b[sTop] = static_cast<acp_uint8_t>(d * 10);
  } else {
    if (aNumeric->mSize + 1 > aNumeric->mCapacity) {
      (void)aciSetErrorCode(kNumericOutOfRange);
      return -1;
    }
    b[sTop - 1] = static_cast<acp_uint8_t>(d / 10);
    b[sTop] = static_cast<acp_uint8_t>((d % 10) * 10);
    aNumeric->mSize++;
  }
  // Each lower pair passes its upper decimal digit to the pair above, so pairs 12, 34 become 1,
  // 23, 40 (12340).
  for (acp_uint32_t q = sTop + 1; q < aNumeric->mCapacity; q++) {
    b[q - 1] = static_cast<acp_uint8_t>(b[q - 1] + b[q] / 10);
    b[q] = static_cast<acp_uint8_t>((b[q] % 10) * 10);
  }
  return 0;
}

acp_sint32_t ulncMtNumericToCmNumeric(cmtNumeric* aOut, const acp_uint8_t* aServerNumeric) {
  std::memset(aOut, 0, sizeof(*aOut));
  // L counts the sign/exponent byte plus n = L - 1 mantissa pairs that start at byte 2; the top
  // bit of byte 1 is the sign, and its low 7 bits are e.
  const acp_uint32_t L = aServerNumeric[0];
  const acp_uint8_t sSign = static_cast<acp_uint8_t>(aServerNumeric[1] >> 7);
  const acp_uint32_t e = aServerNumeric[1] & 0x7Fu;
  // A length of 1 or an e of 0 yields zero with only the sign kept, in the output already cleared
  // above.
  if (L == 1 || e == 0) {
    aOut->mSign = sSign;
    return 0;
  }
  // A value has at most 20 mantissa digits; a longer one is no server value.
  if (L == 0 || L > 21) {
    return -1;
  }
  const acp_uint32_t n = L - 1;
  acp_uint8_t sDigits[20];
  for (acp_uint32_t i = 0; i < n; i++) {
    const acp_uint8_t d = aServerNumeric[2 + i];
    // For negative values each pair is stored as 99 minus the digit, so this undoes that; a result
    // above 99 marks an invalid pair.
    sDigits[i] = sSign == 1 ? d : static_cast<acp_uint8_t>(99 - d);
    if (sDigits[i] > 99) {
      return -1;
    }
  }
  const acp_sint32_t E = sSign == 1 ? static_cast<acp_sint32_t>(e) - 64 : 64 - static_cast<acp_sint32_t>(e);
  // E counts the pairs before the point, so the decimal scale is 2 × (n − E); e.g. 3 pairs with E
  // = 1 give scale 4.
  acp_sint32_t sScale = 2 * (static_cast<acp_sint32_t>(n) - E);
  ulncNumeric s100;
  ulncNumericInitFromData(&s100, 100, ULNC_ENDIAN_BIG, sDigits, n, n);
  // A last pair ending in 0 holds a trailing zero digit, so every pair shifts right by one decimal
  // digit and the scale drops by 1: pairs 12, 30 become 1, 23.
  if (sDigits[n - 1] % 10 == 0) {
    for (acp_uint32_t i = n - 1; i > 0; i--) {
      sDigits[i] = static_cast<acp_uint8_t>(sDigits[i] / 10 + (sDigits[i - 1] % 10) * 10);
    }
    sDigits[0] = static_cast<acp_uint8_t>(sDigits[0] / 10);
    // The top pair can become 0, and it is dropped when more than one pair remains.
    if (sDigits[0] == 0 && s100.mSize >= 2) {
      s100.mSize--;
    }
    sScale--;
  }
  const acp_uint8_t f = sDigits[0];
  // Precision counts decimal digits: two per pair, one fewer when the leading pair is below 10,
  // and two fewer when it is 0.
  const acp_sint32_t sPrecision = f == 0 ? 2 * static_cast<acp_sint32_t>(n) - 2
                                  : f <= 9 ? 2 * static_cast<acp_sint32_t>(n) - 1
                                           : 2 * static_cast<acp_sint32_t>(n);
  acp_uint8_t s256Buffer[20];
  ulncNumeric s256;
  // Little-endian base 256 matches cmtNumeric's mantissa layout, least significant byte first.
  ulncNumericInitialize(&s256, 256, ULNC_ENDIAN_LITTLE, s256Buffer, sizeof(s256Buffer));
  // On failure, or with a mantissa longer than CMT_NUMERIC_MANTISSA_MAX, aOut is zeroed and -1 is
  // returned.
  if (ulncNumericToNumeric(&s256, &s100) != 0 || s256.mSize > CMT_NUMERIC_MANTISSA_MAX) {
    std::memset(aOut, 0, sizeof(*aOut));
    return -1;
  }
  aOut->mSize = static_cast<acp_uint8_t>(s256.mSize);
  aOut->mPrecision = static_cast<acp_uint8_t>(sPrecision);
  aOut->mScale = static_cast<acp_sint16_t>(sScale);
  aOut->mSign = sSign;
  std::memcpy(aOut->mMantissa, s256Buffer, s256.mSize);
  return 0;
}

acp_sint32_t ulncCmtNumericToDecimal(const cmtNumeric* aNumeric, ulncNumeric* aDecimal) {
  ULN_ASSERT(aDecimal->mBase == 10);
  ULN_ASSERT(aDecimal->mEndian == ULNC_ENDIAN_BIG);
  const acp_uint32_t sLength = aNumeric->mSize <= CMT_NUMERIC_MANTISSA_MAX ? aNumeric->mSize : CMT_NUMERIC_MANTISSA_MAX;
  for (acp_uint32_t i = sLength; i > 0; i--) {
    // Horner's rule from the most significant mantissa byte: bytes 0x39, 0x30 give 48 × 256 + 57 =
    // 12345.
    if (aDecimal->mMultiply(aDecimal, 256) != 0 || aDecimal->mAdd(aDecimal, aNumeric->mMantissa[i - 1]) != 0) {
      return -1;
    }
  }
  // Precision is the number of decimal digits produced; scale and sign pass through unchanged.
  aDecimal->mPrecision = static_cast<acp_sint32_t>(aDecimal->mSize);
  aDecimal->mScale = aNumeric->mScale;
  aDecimal->mSign = aNumeric->mSign;
  return 0;
}

acp_double_t ulncCmtNumericToDouble(const cmtNumeric* aNumeric) {
  acp_double_t v = 0.0;
  const acp_uint32_t sLength = aNumeric->mSize <= CMT_NUMERIC_MANTISSA_MAX ? aNumeric->mSize : CMT_NUMERIC_MANTISSA_MAX;
  // Builds the mantissa in a double, then applies the scale by repeated division or multiplication
  // by 10: 12345 with scale 2 gives 123.45, and with scale -2 it gives 1234500.
  for (acp_uint32_t i = sLength; i > 0; i--) {
    v = v * 256.0 + aNumeric->mMantissa[i - 1];
  }
  for (acp_sint32_t i = 0; i < aNumeric->mScale; i++) {
    v /= 10.0;
  }
  for (acp_sint32_t i = 0; i < -aNumeric->mScale; i++) {
    v *= 10.0;
  }
  // mSign 0 gives a negative result.
  return aNumeric->mSign == 0 ? -v : v;
}

acp_float_t ulncCmtNumericToFloat(const cmtNumeric* aNumeric) {
  return static_cast<acp_float_t>(ulncCmtNumericToDouble(aNumeric));
}

namespace {

// Builds the integer part digit by digit from the top, refusing to pass aLimit: before each append
// v is compared with aLimit / 10 and aLimit's last digit, so with limit 255 a v of 25 accepts 5
// but not 6.
acp_uint64_t sDecimalToInteger(const ulncNumeric* aNumeric, acp_uint64_t aLimit, acp_uint8_t* aOverflow) {
  const acp_sint64_t sIntDigits = static_cast<acp_sint64_t>(aNumeric->mPrecision) - aNumeric->mScale;
  // No integer digits, as in 0.05, gives 0 without overflow.
  if (sIntDigits <= 0) {
    return 0;
  }
  const acp_uint64_t sTen = aLimit / 10;
  const acp_uint64_t sLast = aLimit % 10;
  acp_uint64_t v = 0;
  auto sAppend = [&](acp_uint64_t d) {
    if (v > sTen || (v == sTen && d > sLast)) {
      *aOverflow = 1;
      return false;
    }
    v = v * 10 + d;
    return true;
  };
  // A positive scale reads only the integer digits; a scale of zero or below reads every digit and
  // then appends -scale zeros, so 12 with scale -2 gives 1200.
  const acp_sint64_t sTaken = aNumeric->mScale <= 0 ? aNumeric->mPrecision : sIntDigits;
  for (acp_sint64_t i = 0; i < sTaken; i++) {
    // On overflow returns 0 with *aOverflow set; the flag is never cleared here, so callers must
    // start it at 0.
    if (!sAppend(sFromTop(aNumeric, aNumeric->mPrecision, i))) return 0;
  }
  for (acp_sint64_t i = 0; i < -static_cast<acp_sint64_t>(aNumeric->mScale); i++) {
    if (!sAppend(0)) return 0;
  }
  return v;
}

}  // namespace

acp_uint64_t ulncDecimalToSLong(const ulncNumeric* aNumeric, acp_uint8_t* aOverflow) {
  ULN_ASSERT(aNumeric->mBase == 10);
  ULN_ASSERT(aNumeric->mEndian == ULNC_ENDIAN_BIG);
  // A negative value's limit is one larger (2^63), so INT64_MIN's magnitude is accepted; the
  // caller applies the sign.
  return sDecimalToInteger(aNumeric, aNumeric->mSign == 0 ? 9223372036854775808ull : 9223372036854775807ull,
                           aOverflow);
}

acp_uint64_t ulncDecimalToULong(const ulncNumeric* aNumeric, acp_uint8_t* aOverflow) {
  ULN_ASSERT(aNumeric->mBase == 10);
  ULN_ASSERT(aNumeric->mEndian == ULNC_ENDIAN_BIG);
  const acp_uint64_t v = sDecimalToInteger(aNumeric, 18446744073709551615ull, aOverflow);
  // Any nonzero negative overflows, while a negative zero returns 0.
  if (aNumeric->mSign == 0 && v != 0) {
    *aOverflow = 1;
    return 0;
  }
  return v;
}

// Writes the magnitude little-endian into val, with trailing decimal zeros folded into a negative
// scale: -1200 gives sign 0, val 12, precision 2 and scale -2.
void ulncSLongToSQLNUMERIC(acp_sint64_t aValue, SQL_NUMERIC_STRUCT* aNumeric) {
  aNumeric->sign = aValue < 0 ? 0 : 1;
  // Negating in unsigned arithmetic keeps the magnitude of INT64_MIN.
  acp_uint64_t m = aValue < 0 ? 0 - static_cast<acp_uint64_t>(aValue) : static_cast<acp_uint64_t>(aValue);
  std::memset(aNumeric->val, 0, sizeof(aNumeric->val));
  // Zero gets precision 0, scale 0 and a positive sign.
  if (m == 0) {
    aNumeric->precision = 0;
    aNumeric->scale = 0;
    aNumeric->sign = 1;
    return;
  }
  acp_sint32_t sScale = 0;
  while (m % 10 == 0) {
    m /= 10;
    sScale--;
  }
  acp_uint8_t sDigits = 0;
  for (acp_uint64_t t = m; t != 0; t /= 10) sDigits++;
  // Only the first 8 bytes of val are written; the rest stay zero from the memset.
  for (acp_uint32_t i = 0; i < 8; i++) {
    aNumeric->val[i] = static_cast<acp_uint8_t>(m >> (8 * i));
  }
  aNumeric->precision = sDigits;
  aNumeric->scale = static_cast<acp_sint8_t>(sScale);
}

// Parses [blanks][sign](digits[.digits] | .digits)[e[sign]digits][blanks], keeping at most
// aMaxPrecision significant digits rounded half up; returns 0 on success, 1 on bad syntax, and 2
// when the digits, exponent or scale exceed their limits.
acp_sint32_t ulncCharToNumeric(ulncNumeric* aNumeric, acp_sint32_t aMaxPrecision, const acp_uint8_t* aText,
                               acp_sint32_t aLength) {
  // Null or empty text returns 0, leaving the numeric as initialised.
  if (aText == nullptr || aLength <= 0) {
    return 0;
  }
  acp_sint32_t i = 0;
  while (i < aLength && sBlank(aText[i])) i++;
  // Text of only blanks is a syntax error, and so is a lone sign.
  if (i == aLength) {
    return 1;
  }
  aNumeric->mSign = 1;
  if (aText[i] == '+' || aText[i] == '-') {
    if (i + 1 == aLength) {
      return 1;
    }
    aNumeric->mSign = aText[i] == '-' ? 0 : 1;
    i++;
  }
  const acp_sint32_t sMantissa = i;  // the mantissa's first character
  acp_sint32_t sPoint = -1;
  if (i < aLength && aText[i] == '.') {
    sPoint = i;
    i++;
    if (i >= aLength || !sDigit(aText[i])) {
      return 1;
    }
    while (i < aLength && sDigit(aText[i])) i++;
  } else if (i < aLength && sDigit(aText[i])) {
    while (i < aLength && sDigit(aText[i])) i++;
    if (i < aLength && aText[i] == '.') {
      sPoint = i;
      i++;
      while (i < aLength && sDigit(aText[i])) i++;
    }
  } else {
    return 1;
  }
  const acp_sint32_t sMantissaEnd = i;
  acp_sint64_t sExponent = 0;
  if (i < aLength && (aText[i] == 'e' || aText[i] == 'E')) {
    i++;
    bool sNegative = false;
    if (i < aLength && (aText[i] == '+' || aText[i] == '-')) {
      sNegative = aText[i] == '-';
      i++;
    }
    if (i >= aLength || !sDigit(aText[i])) {
      return 1;
    }
    while (i < aLength && sDigit(aText[i])) {
      // A positive exponent over 100000000 returns 2; a negative one stops growing once it reaches
      // 10000000.
      if (!sNegative) {
        sExponent = sExponent * 10 + (aText[i] - '0');
        if (sExponent > 100000000) {
          return 2;
        }
      } else if (sExponent < 10000000) {
        sExponent = sExponent * 10 + (aText[i] - '0');
      }
      i++;
    }
    if (sNegative) {
      sExponent = -sExponent;
    }
  }
  while (i < aLength && sBlank(aText[i])) i++;
  if (i != aLength) {
    return 1;
  }
  // Significant digits: from the first character that is neither 0 nor a
  // point to the last such character.
  acp_sint32_t sFirst = -1;
  acp_sint32_t sLast = -1;
  for (acp_sint32_t k = sMantissa; k < sMantissaEnd; k++) {
    if (aText[k] != '0' && aText[k] != '.') {
      if (sFirst < 0) sFirst = k;
      sLast = k;
    }
  }
  // All zeros returns 0 with the numeric still at its initial zero.
  if (sFirst < 0) {
    return 0;
  }
  const acp_sint32_t sPointAt = sPoint >= 0 ? sPoint : sMantissaEnd;
  // x is the number of integer digits counted from the first significant one; when that digit
  // follows the point the gap included the point, hence +1. For "0.05", x = 1 − 3 + 1 = −1.
  acp_sint64_t x = sPointAt - sFirst;
  if (x < 0) {
    x += 1;
  }
  x += sExponent;
  acp_sint32_t sTaken = 0;
  acp_sint32_t k = sFirst;
  for (; k <= sLast && sTaken < aMaxPrecision; k++) {
    if (aText[k] == '.') continue;
    // Takes digits up to aMaxPrecision, skipping the point.
    if (aNumeric->mMultiply(aNumeric, 10) != 0 || aNumeric->mAdd(aNumeric, static_cast<acp_uint32_t>(aText[k] - '0')) != 0) {
      return 2;
    }
    sTaken++;
  }
  while (k <= sLast && aText[k] == '.') k++;
  // The first digit not taken rounds up when it is 5 or more: "1.235" with a maximum of 3 becomes
  // 123 + 1 = 124.
  if (k <= sLast && aText[k] >= '5') {
    if (aNumeric->mAdd(aNumeric, 1) != 0) {
      return 2;
    }
  }
  aNumeric->mPrecision = sTaken;
  // The scale places the point at digits taken minus x: "0.05" takes 1 digit, so scale = 1 − (−1)
  // = 2.
  const acp_sint64_t sScale = sTaken - x;
  if (sScale > INT32_MAX || sScale < INT32_MIN) {
    return 2;
  }
  aNumeric->mScale = static_cast<acp_sint32_t>(sScale);
  return 0;
}

// Writes the text from character aOffset on, leaving room for one terminator that it does not
// write; mTotal counts every character from aOffset, so "-12.5" at offset 0 in 4 bytes writes
// "-12", with mWritten 3 and mTotal 5.
void ulncDecimalPrint(const ulncNumeric* aDecimal, acp_uint8_t* aBuffer, acp_uint32_t aBufferSize,
                      acp_uint32_t aOffset, ulnConvLength* aLength) {
  acp_uint32_t sIndex = 0;
  acp_uint32_t sWritten = 0;
  acp_uint32_t sTotal = 0;
  sEachChar(aDecimal, [&](acp_char_t c) {
    if (sIndex++ < aOffset) return;
    sTotal++;
    if (aBuffer != nullptr && aBufferSize > 0 && sWritten < aBufferSize - 1) {
      aBuffer[sWritten++] = static_cast<acp_uint8_t>(c);
    }
  });
  aLength->mWritten = static_cast<acp_sint32_t>(sWritten);
  aLength->mTotal = static_cast<acp_sint32_t>(sTotal);
}

// Like the narrow form, but each character is widened to a 16-bit unit; aBufferSize counts units,
// while both lengths are reported in bytes.
void ulncDecimalPrintW(const ulncNumeric* aDecimal, acp_uint16_t* aBuffer, acp_uint32_t aBufferSize,
                       acp_uint32_t aOffset, ulnConvLength* aLength) {
  acp_uint32_t sIndex = 0;
  acp_uint32_t sWritten = 0;
  acp_uint32_t sTotal = 0;
  sEachChar(aDecimal, [&](acp_char_t c) {
    if (sIndex++ < aOffset) return;
    sTotal++;
    if (aBuffer != nullptr && aBufferSize > 0 && sWritten < aBufferSize - 1) {
      aBuffer[sWritten++] = static_cast<acp_uint16_t>(c);
    }
  });
  aLength->mWritten = static_cast<acp_sint32_t>(sWritten * 2);
  aLength->mTotal = static_cast<acp_sint32_t>(sTotal * 2);
}
