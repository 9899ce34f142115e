// Exact-numeric and character helpers: conversions of the working form.
#include "mtcaCTypes.h"

#include <cstring>

#include "aciErrorMgr.h"

// Working-form sign byte: bit 0x80 is set for non-negative values, and the low seven bits hold the
// base-100 exponent plus 64; the digits read as 0.d1d2... times 100 to that exponent. So 0xC1 with
// {1} is 0.01 × 100 = 1. A byte of 0 means NULL, and exactly 0x80 means zero.
const mtaTNumericType mtaTNumericNULL = {0x00, {0}};
const mtaTNumericType mtaTNumericZERO = {0x80, {0}};
const mtaTNumericType mtaTNumericONE = {0xC1, {1}};
const mtaTNumericType mtaTNumericTWELVE = {0xC1, {12}};
const mtaTNumericType mtaTNumericUINT64MAX = {0xCA, {18, 44, 67, 44, 7, 37, 9, 55, 16, 15}};

// mtaPowerOf100[k] is 100^k; integralMagnitude weighs the k-th integral digit from the right with
// it.
const acp_uint64_t mtaPowerOf100[10] = {1ULL,
                                        100ULL,
                                        10000ULL,
                                        1000000ULL,
                                        100000000ULL,
                                        10000000000ULL,
                                        1000000000000ULL,
                                        100000000000000ULL,
                                        10000000000000000ULL,
                                        1000000000000000000ULL};

namespace {

// kZero shares the sign bit with every non-negative value; only the full byte 0x80, with exponent
// bits 0, means zero.
constexpr acp_uint8_t kNull = 0x00;
constexpr acp_uint8_t kZero = 0x80;
constexpr acp_uint8_t kSign = 0x80;
constexpr acp_sint32_t kBias = 64;
// The 41st significant digit only rounds; later ones are ignored.
constexpr acp_uint32_t kKeptDigits = 2 * MTA_TNUMERIC_MANTISSA;
// Exponent digits stop adding once the exponent reached this.
constexpr acp_sint64_t kExponentCap = 3277;

// Records aCode for the caller and returns -1, the failure result used throughout.
acp_sint32_t fail(acp_uint32_t aCode) {
  aciSetErrorCode(aCode);
  return -1;
}

bool isNull(const mtaTNumericType* aValue) { return aValue->mSignExponent == kNull; }
bool isZero(const mtaTNumericType* aValue) { return aValue->mSignExponent == kZero; }
bool isPositive(const mtaTNumericType* aValue) { return (aValue->mSignExponent & kSign) != 0; }
// Strips the sign bit and the bias: 0xC3 and 0x43 both give exponent 3.
acp_sint32_t exponentOf(const mtaTNumericType* aValue) {
  return static_cast<acp_sint32_t>(aValue->mSignExponent & 0x7F) - kBias;
}

// Integral part of a positive or negative non-zero magnitude, when it is
// below 100^10 (that is, the base-100 exponent is at most 10).
acp_sint32_t integralMagnitude(const mtaTNumericType* aValue, acp_uint64_t* aOut) {
  acp_sint32_t sExponent = exponentOf(aValue);
  // A magnitude below 1 (exponent 0 or less) has integral part 0 and succeeds.
  if (isZero(aValue) || sExponent <= 0) {
    *aOut = 0;
    return 0;
  }
  if (sExponent > 10) {
    return fail(mtaErrValueOverflow);
  }
  // Only the exponent-10 case can pass 2^64; the top digit decides.
  unsigned __int128 sSum = 0;
  // Digit i (1-based) weighs 100^(exponent - i); fractional digits are never read, so the value is
  // cut toward zero. Example: exponent 2 with digits {1, 23, 45} gives 1 × 100 + 23 = 123.
  for (acp_sint32_t i = 1; i <= sExponent; i++) {
    sSum += static_cast<unsigned __int128>(aValue->mMantissa[i - 1]) * mtaPowerOf100[sExponent - i];
  }
  // Ten digits up to 99 can reach 99 × 100^9, which is above 2^64; the 128-bit sum holds it, so
  // this test sees the true value.
  if (sSum > static_cast<unsigned __int128>(~0ULL)) {
    return fail(mtaErrValueOverflow);
  }
  *aOut = static_cast<acp_uint64_t>(sSum);
  return 0;
}

}  // namespace

acp_sint32_t mtaTNumeric2(mtaTNumericType* aOut, acp_uint64_t aValue) {
  if (aValue == 0) {
    *aOut = mtaTNumericZERO;
    return 0;
  }
  // Fills all ten base-100 digits from the right, so sDigits[0] is the most significant; 100^10
  // exceeds 2^64, so ten always suffice.
  acp_uint8_t sDigits[10];
  for (acp_sint32_t i = 9; i >= 0; i--) {
    sDigits[i] = static_cast<acp_uint8_t>(aValue % 100);
    aValue /= 100;
  }
  // aValue is non-zero, so some digit is non-zero and the scan stops inside the array. Example:
  // 12345 gives digits ..., 1, 23, 45 with sFirst 7 and sKept 3, the exponent byte 0x80 | 67, and
  // the value 0.012345 × 100^3. Trailing zero digits are kept.
  acp_uint32_t sFirst = 0;
  while (sDigits[sFirst] == 0) {
    sFirst++;
  }
  acp_uint32_t sKept = 10 - sFirst;
  // Unused digits must be 0, since mtaGreaterEqual compares the whole mantissa byte by byte.
  std::memset(aOut, 0, sizeof(*aOut));
  std::memcpy(aOut->mMantissa, sDigits + sFirst, sKept);
  aOut->mSignExponent = static_cast<acp_uint8_t>(kSign | (kBias + sKept));
  return 0;
}

acp_sint32_t mtaTNumeric(mtaTNumericType* aOut, acp_sint64_t aValue) {
  // Negating in unsigned arithmetic keeps the most negative int64 intact: its magnitude 2^63 fits
  // in uint64 though not in int64.
  acp_uint64_t sMagnitude = aValue < 0 ? 0 - static_cast<acp_uint64_t>(aValue) : static_cast<acp_uint64_t>(aValue);
  mtaTNumeric2(aOut, sMagnitude);
  if (aValue < 0) {
    // A negative value only loses the sign bit; its exponent and digits stay those of the
    // magnitude.
    aOut->mSignExponent &= static_cast<acp_uint8_t>(~kSign);
  }
  return 0;
}

acp_sint32_t mtaTNumeric3(mtaTNumericType* aOut, const acp_uint8_t* aBody, acp_uint32_t aLength) {
  // aLength counts the sign-exponent byte plus the digits of the stored form.
  if (aLength > MTA_TNUMERIC_SIZE) {
    return fail(mtaErrInvalidNumeric);
  }
  // An empty body or a leading 0 byte is NULL; a leading 0x80 byte is zero whatever follows.
  if (aLength == 0 || aBody[0] == kNull) {
    *aOut = mtaTNumericNULL;
    return 0;
  }
  if (aBody[0] == kZero) {
    *aOut = mtaTNumericZERO;
    return 0;
  }
  // A digit above 99 is no NUMERIC; taken as it stands it would make
  // values that order and print wrongly.
  for (acp_uint32_t i = 1; i < aLength; i++) {
    if (aBody[i] > 99) {
      return fail(mtaErrInvalidNumeric);
    }
  }
  mtaTNumericType sValue = mtaTNumericNULL;
  // A set sign bit is stored as it stands. A clear one marks the stored negative form: the
  // exponent byte is mirrored about 0x80 and each digit is taken as 99 minus it. Digits past
  // aLength - 1 stay 0 from the NULL start value.
  if ((aBody[0] & kSign) != 0) {
    sValue.mSignExponent = aBody[0];
    std::memcpy(sValue.mMantissa, aBody + 1, aLength - 1);
  } else {
    sValue.mSignExponent = static_cast<acp_uint8_t>(0x80 - (aBody[0] & 0x7F));
    for (acp_uint32_t i = 1; i < aLength; i++) {
      sValue.mMantissa[i - 1] = static_cast<acp_uint8_t>(99 - aBody[i]);
    }
  }
  *aOut = sValue;
  return 0;
}

acp_sint32_t mtaTNumeric4(mtaTNumericType* aOut, const acp_char_t* aText, acp_uint32_t aLength) {
  const acp_char_t* sPos = aText;
  const acp_char_t* sEnd = aText + aLength;
  while (sPos < sEnd && *sPos == ' ') {
    sPos++;
  }
  bool sNegative = false;
  if (sPos < sEnd && (*sPos == '+' || *sPos == '-')) {
    sNegative = (*sPos == '-');
    sPos++;
  }

  // Significant decimal digits (at most 40 kept), the 41st for rounding,
  // and the decimal exponent E of the value 0.d1d2... * 10^E.
  acp_uint8_t sDigits[kKeptDigits + 1];
  acp_uint32_t sCount = 0;
  acp_sint64_t sDecimalExponent = 0;
  acp_uint32_t sRoundDigit = 0;
  bool sAnyDigit = false;
  bool sPoint = false;
  for (; sPos < sEnd; sPos++) {
    acp_char_t c = *sPos;
    if (c == '.' && !sPoint) {
      sPoint = true;
      continue;
    }
    if (c < '0' || c > '9') {
      break;
    }
    sAnyDigit = true;
    acp_uint8_t d = static_cast<acp_uint8_t>(c - '0');
    // Leading zeros are not significant: before the point they change nothing, and after it each
    // lowers E. Example: '0.05' gives E -1 and digit 5, that is 0.5 × 10^-1.
    if (sCount == 0 && d == 0) {
      if (sPoint) {
        sDecimalExponent--;  // a leading zero after the point
      }
      continue;
    }
    // Each significant digit before the point raises E, zeros included once a digit was kept;
    // '100' ends with E 3.
    if (!sPoint) {
      sDecimalExponent++;
    }
    // Digits past the 41st are dropped but still raise E before the point, so the magnitude stays
    // right.
    if (sCount < kKeptDigits) {
      sDigits[sCount++] = d;
    } else if (sCount == kKeptDigits) {
      sRoundDigit = d;
      sCount++;  // later digits are ignored
    }
  }
  // A text with no digit at all, such as '-' or '.', is invalid; all-zero text passes and becomes
  // zero below.
  if (!sAnyDigit) {
    return fail(mtaErrInvalidNumeric);
  }
  if (sCount > kKeptDigits) {
    sCount = kKeptDigits;
  }

  if (sPos < sEnd && (*sPos == 'e' || *sPos == 'E')) {
    sPos++;
    bool sExpNegative = false;
    if (sPos < sEnd && (*sPos == '+' || *sPos == '-')) {
      sExpNegative = (*sPos == '-');
      sPos++;
    }
    acp_sint64_t sExponent = 0;
    bool sExpDigit = false;
    for (; sPos < sEnd && *sPos >= '0' && *sPos <= '9'; sPos++) {
      sExpDigit = true;
      // Digits stop adding at 3277, so the exponent cannot overflow yet still lands outside the
      // accepted range, giving overflow or zero as the true value would.
      if (sExponent < kExponentCap) {
        sExponent = sExponent * 10 + (*sPos - '0');
      }
    }
    if (!sExpDigit) {
      return fail(mtaErrInvalidNumeric);
    }
    sDecimalExponent += sExpNegative ? -sExponent : sExponent;
  }
  while (sPos < sEnd && *sPos == ' ') {
    sPos++;
  }
  // Only trailing spaces may follow the number; anything else makes the text invalid.
  if (sPos != sEnd) {
    return fail(mtaErrInvalidNumeric);
  }
  // Only zeros were read: the result is zero, and any minus sign is dropped.
  if (sCount == 0) {
    *aOut = mtaTNumericZERO;
    return 0;
  }

  // An odd exponent does not pair with base-100 digits: shift the digits
  // right by one place; the digit pushed out decides the rounding.
  acp_uint8_t sShifted[kKeptDigits];
  std::memset(sShifted, 0, sizeof(sShifted));
  bool sRoundUp;
  // Example: '123.45' has E 3, which is odd; the digits become 0 1 2 3 4 5 and E becomes 4, giving
  // mantissa {1, 23, 45} and base-100 exponent 2. With all 40 kept, the 40th is pushed out and
  // rounds up at 5 or more, and the 41st goes unused.
  if ((sDecimalExponent & 1) != 0) {
    sRoundUp = sCount == kKeptDigits && sDigits[kKeptDigits - 1] > 4;
    std::memcpy(sShifted + 1, sDigits, sCount < kKeptDigits ? sCount : kKeptDigits - 1);
    sDecimalExponent++;
  } else {
    sRoundUp = sRoundDigit >= 5;
    std::memcpy(sShifted, sDigits, sCount);
  }
  acp_uint8_t sMantissa[MTA_TNUMERIC_MANTISSA];
  for (acp_uint32_t i = 0; i < MTA_TNUMERIC_MANTISSA; i++) {
    sMantissa[i] = static_cast<acp_uint8_t>(sShifted[2 * i] * 10 + sShifted[2 * i + 1]);
  }
  // Adds one to the last base-100 digit and carries. When every digit was 99, the mantissa becomes
  // 1 followed by zeros and E grows by 2, one base-100 place.
  if (sRoundUp) {
    acp_sint32_t i = MTA_TNUMERIC_MANTISSA - 1;
    for (; i >= 0; i--) {
      if (sMantissa[i] < 99) {
        sMantissa[i]++;
        break;
      }
      sMantissa[i] = 0;
    }
    if (i < 0) {
      std::memmove(sMantissa + 1, sMantissa, MTA_TNUMERIC_MANTISSA - 1);
      sMantissa[0] = 1;
      sDecimalExponent += 2;
    }
  }

  // E is even here, so halving is exact. Exponents above 63 overflow; at -64 or below the value is
  // too small and becomes zero.
  acp_sint64_t sExponent = sDecimalExponent / 2;
  if (sExponent > 63) {
    return fail(mtaErrValueOverflow);
  }
  if (sExponent <= -64) {
    *aOut = mtaTNumericZERO;
    return 0;
  }
  // Negative results keep the sign bit clear, as mtaTNumeric gives them.
  aOut->mSignExponent = static_cast<acp_uint8_t>((sExponent + kBias) | (sNegative ? 0 : kSign));
  std::memcpy(aOut->mMantissa, sMantissa, MTA_TNUMERIC_MANTISSA);
  return 0;
}

acp_sint32_t mtaUint64(acp_uint64_t* aOut, const mtaTNumericType* aValue) {
  // NULL is an error. Any negative value, even -0.5, fails as overflow, as does one above the
  // uint64 maximum; fractions are cut toward zero.
  if (isNull(aValue)) {
    return fail(mtaErrNullValueToInteger);
  }
  if (isZero(aValue)) {
    *aOut = 0;
    return 0;
  }
  mtaTBoolean sFits = MTA_FALSE;
  // With neither side NULL, mtaLessEqual only sets sFits, so its return is not checked.
  mtaLessEqual(&sFits, aValue, &mtaTNumericUINT64MAX);
  if (!isPositive(aValue) || sFits != MTA_TRUE) {
    return fail(mtaErrValueOverflow);
  }
  return integralMagnitude(aValue, aOut);
}

acp_sint32_t mtaSint64(acp_sint64_t* aOut, const mtaTNumericType* aValue) {
  if (isNull(aValue)) {
    return fail(mtaErrNullValueToInteger);
  }
  acp_uint64_t sMagnitude = 0;
  // integralMagnitude also handles zero and every magnitude below 1, giving 0.
  if (integralMagnitude(aValue, &sMagnitude) != 0) {
    return -1;
  }
  constexpr acp_uint64_t sLimit = 1ULL << 63;
  // The positive limit is 2^63 - 1. Negative magnitudes may reach 2^63, which 0 - sMagnitude turns
  // into the most negative int64.
  if (isZero(aValue) || isPositive(aValue)) {
    if (sMagnitude > sLimit - 1) {
      return fail(mtaErrValueOverflow);
    }
    *aOut = static_cast<acp_sint64_t>(sMagnitude);
  } else {
    if (sMagnitude > sLimit) {
      return fail(mtaErrValueOverflow);
    }
    *aOut = static_cast<acp_sint64_t>(0 - sMagnitude);
  }
  return 0;
}

acp_sint32_t mtaGreaterEqual(mtaTBoolean* aResult, const mtaTNumericType* aA, const mtaTNumericType* aB) {
  // Three-valued: a NULL side gives MTA_UNKNOWN with success.
  if (isNull(aA) || isNull(aB)) {
    *aResult = MTA_UNKNOWN;
    return 0;
  }
  bool sGreaterEqual;
  if (isZero(aA) && isZero(aB)) {
    sGreaterEqual = true;
  } else if (isZero(aA)) {
    sGreaterEqual = !isPositive(aB);
  } else if (isZero(aB)) {
    sGreaterEqual = isPositive(aA);
  } else if (isPositive(aA) != isPositive(aB)) {
    sGreaterEqual = isPositive(aA);
  } else {
    bool sPositive = isPositive(aA);
    acp_sint32_t sOrder;
    // With equal signs, a larger exponent means a larger magnitude; otherwise memcmp orders the
    // digits high first, each byte being one base-100 digit. For negatives the order flips: -5 ≥
    // -7.
    if (exponentOf(aA) != exponentOf(aB)) {
      sOrder = exponentOf(aA) > exponentOf(aB) ? 1 : -1;
    } else {
      sOrder = std::memcmp(aA->mMantissa, aB->mMantissa, MTA_TNUMERIC_MANTISSA);
    }
    sGreaterEqual = sPositive ? sOrder >= 0 : sOrder <= 0;
  }
  *aResult = sGreaterEqual ? MTA_TRUE : MTA_FALSE;
  return 0;
}

acp_sint32_t mtaLessEqual(mtaTBoolean* aResult, const mtaTNumericType* aA, const mtaTNumericType* aB) {
  // a ≤ b is the same test as b ≥ a.
  return mtaGreaterEqual(aResult, aB, aA);
}

acp_sint32_t mtaVarcharExact2(acp_uint8_t* aText, acp_uint16_t aCapacity, const mtaTNumericType* aValue) {
  // aText gets a two-byte big-endian length, then the characters; aCapacity bounds only the
  // characters. NULL writes length 0.
  acp_uint8_t* sChars = aText + 2;
  acp_uint16_t sPos = 0;
  acp_sint32_t sRc = 0;
  // After the first failed write, put writes nothing more, so the error is set once and the length
  // covers only what fitted.
  auto put = [&](acp_uint8_t aByte) {
    if (sRc == 0 && mtnAddAscii(sChars, aCapacity, &sPos, aByte) != 0) {
      sRc = -1;
    }
  };

  if (isZero(aValue)) {
    put('0');
  } else if (!isNull(aValue)) {
    if (!isPositive(aValue)) {
      put('-');
    }
    acp_sint32_t sLast = MTA_TNUMERIC_MANTISSA - 1;
    while (sLast > 0 && aValue->mMantissa[sLast] == 0) {
      sLast--;
    }
    // The significant decimal digits: both digits of every base-100 digit,
    // less a leading 0 of the first and a trailing 0 of the last.
    acp_uint8_t sDecimal[2 * MTA_TNUMERIC_MANTISSA];
    acp_uint32_t sCount = 0;
    for (acp_sint32_t i = 0; i <= sLast; i++) {
      sDecimal[sCount++] = aValue->mMantissa[i] / 10;
      sDecimal[sCount++] = aValue->mMantissa[i] % 10;
    }
    // A first base-100 digit below 10 has a leading decimal 0, which is skipped. Example: digits
    // {1, 23, 45} with exponent 2 give decimals 0 1 2 3 4 5, start 1, and text '1.2345E+2'.
    acp_uint32_t sStart = aValue->mMantissa[0] >= 10 ? 0 : 1;
    // Zero base-100 digits at the end were already dropped; this drops the trailing decimal 0 of
    // the last one, unless it is the only digit.
    if (sCount - sStart > 1 && sDecimal[sCount - 1] == 0) {
      sCount--;
    }
    put(static_cast<acp_uint8_t>('0' + sDecimal[sStart]));
    if (sCount - sStart > 1) {
      put('.');
      for (acp_uint32_t i = sStart + 1; i < sCount; i++) {
        put(static_cast<acp_uint8_t>('0' + sDecimal[i]));
      }
    }
    // Subtract 1 when the first base-100 digit has two decimals and 2 otherwise; 123.45 gives 2 ×
    // 2 - 2 = 2.
    acp_sint32_t sExponent = 2 * exponentOf(aValue) - (aValue->mMantissa[0] >= 10 ? 1 : 2);
    // An exponent of 0 is left out, so 5 prints as '5'.
    if (sExponent != 0) {
      put('E');
      put(sExponent > 0 ? '+' : '-');
      acp_sint32_t sMagnitude = sExponent > 0 ? sExponent : -sExponent;
      // At most three exponent digits are written, with no leading zeros.
      if (sMagnitude >= 100) {
        put(static_cast<acp_uint8_t>('0' + sMagnitude / 100));
      }
      if (sMagnitude >= 10) {
        put(static_cast<acp_uint8_t>('0' + sMagnitude / 10 % 10));
      }
      put(static_cast<acp_uint8_t>('0' + sMagnitude % 10));
    }
  }
  aText[0] = static_cast<acp_uint8_t>(sPos >> 8);
  aText[1] = static_cast<acp_uint8_t>(sPos & 0xFF);
  return sRc;
}

acp_sint32_t mtaVarcharExact(acp_uint8_t* aText, acp_uint16_t aCapacity, const acp_uint8_t* aBody,
                             acp_uint32_t aLength) {
  mtaTNumericType sValue;
  // A stored-form error returns -1 with aText untouched.
  if (mtaTNumeric3(&sValue, aBody, aLength) != 0) {
    return -1;
  }
  return mtaVarcharExact2(aText, aCapacity, &sValue);
}

acp_sint32_t mtnAsciiAt(acp_uint8_t* aOut, const acp_uint8_t* aText, acp_uint16_t aLength, acp_uint16_t* aPosition) {
  // Returns the byte at *aPosition and advances it; at or past aLength it fails and leaves the
  // position as it was.
  if (*aPosition >= aLength) {
    return fail(mtnErrOutOfRange);
  }
  *aOut = aText[(*aPosition)++];
  return 0;
}

acp_sint32_t mtnCharAt(acp_uint8_t* aOut, const acp_uint8_t* aText, acp_uint16_t aLength, acp_uint16_t* aPosition) {
  // Same as mtnAsciiAt: one byte per character.
  return mtnAsciiAt(aOut, aText, aLength, aPosition);
}

acp_sint32_t mtnAddAscii(acp_uint8_t* aBuffer, acp_uint16_t aCapacity, acp_uint16_t* aPosition, acp_uint8_t aByte) {
  // Appends one byte at *aPosition and advances it; a full buffer fails without writing.
  if (*aPosition >= aCapacity) {
    return fail(mtnErrOutOfRange);
  }
  aBuffer[(*aPosition)++] = aByte;
  return 0;
}

acp_sint32_t mtnAddChar(acp_uint8_t* aBuffer, acp_uint16_t aCapacity, acp_uint16_t* aPosition, acp_uint8_t aByte) {
  return mtnAddAscii(aBuffer, aCapacity, aPosition, aByte);
}

acp_sint32_t mtnSkip(const acp_uint8_t* /*aText*/, acp_uint16_t aLength, acp_uint16_t* aPosition, acp_uint16_t aCount) {
  *aPosition = aCount < aLength ? aCount : aLength;
  return 0;
}

// Both do nothing and report success.
acp_sint32_t mtnToAscii() { return 0; }
acp_sint32_t mtnToLocal() { return 0; }
