// NUMERIC images: parsing from text, rounding to a precision and scale,
// precision and scale of a value, the digit record conversion.
#include "mtcNumeric.h"

#include <cstring>

namespace {

// Largest exponent E an image holds; the stored byte is E + 64 with bit 7 set (positive) or 64 - E
// (negative), both within 1..127 before the sign bit.
constexpr acp_sint32_t kExponentMaximum = 63;
// Once a negative exponent suffix passes this, further digits are ignored so the accumulator stays
// small.
constexpr acp_sint64_t kNegativeExponentCap = 9999999;
// A positive exponent suffix above this fails at once instead of being accumulated further.
constexpr acp_sint64_t kPositiveExponentLimit = 100000000;

ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// Zero image: only the signExponent byte 0x80, no mantissa.
void sZero(mtdNumericType* aResult) {
  aResult->length = 1;
  aResult->signExponent = 0x80;
}

bool sIsBlank(acp_uint8_t c) { return c == ' ' || c == '\t'; }
bool sIsDigit(acp_uint8_t c) { return c >= '0' && c <= '9'; }

// Floor of a / 2 for any sign.
acp_sint64_t sFloorHalf(acp_sint64_t a) { return a >= 0 ? a / 2 : -((-a + 1) / 2); }

}  // namespace

ACI_RC mtcNumericSplit(const mtdNumericType* aValue, mtcNumericParts* aParts) {
  // Refuses more than 20 mantissa bytes so the copy below fits aParts->digits.
  if (aValue->length > MTD_NUMERIC_MANTISSA_MAXIMUM + 1) {
    return sFail(mtErrInvalidLength);
  }
  // Length 0 (NULL) or 1 (zero) gives no digits; zero decodes as positive with exponent 0.
  aParts->count = aValue->length > 1 ? aValue->length - 1u : 0u;
  aParts->negative = (aValue->signExponent & 0x80) == 0 ? ACP_TRUE : ACP_FALSE;
  if (aParts->negative == ACP_TRUE) {
    // Inverts 64 - E: signExponent 62 decodes to E = 2.
    aParts->exponent = 64 - static_cast<acp_sint32_t>(aValue->signExponent);
  } else {
    aParts->exponent = static_cast<acp_sint32_t>(aValue->signExponent & 0x7F) - 64;
  }
  for (acp_uint32_t i = 0; i < aParts->count; i++) {
    const acp_uint8_t b = aValue->mantissa[i];
    // Negative mantissas are stored as 99 - d, so the parts always hold magnitude digits.
    aParts->digits[i] = aParts->negative == ACP_TRUE ? static_cast<acp_uint8_t>(99 - b) : b;
  }
  return ACI_SUCCESS;
}

ACI_RC mtcNumericJoin(mtdNumericType* aResult, acp_bool_t aNegative, acp_sint64_t aExponent,
                      const acp_uint8_t* aDigits, acp_uint32_t aCount) {
  // No digits means zero whatever the sign and exponent, which keeps negative zero out.
  if (aCount == 0) {
    sZero(aResult);
    return ACI_SUCCESS;
  }
  if (aExponent > kExponentMaximum) {
    return sFail(mtErrValueOverflow);
  }
  if (aExponent < -kExponentMaximum) {
    sZero(aResult);
    return ACI_SUCCESS;
  }
  // 123 is E 2 with digits {1, 23}: length 3, signExponent 0xC2; -123 stores 62 and {98, 76}.
  aResult->length = static_cast<acp_uint8_t>(aCount + 1);
  if (aNegative == ACP_TRUE) {
    aResult->signExponent = static_cast<acp_uint8_t>(64 - aExponent);
    for (acp_uint32_t i = 0; i < aCount; i++) {
      aResult->mantissa[i] = static_cast<acp_uint8_t>(99 - aDigits[i]);
    }
  } else {
    aResult->signExponent = static_cast<acp_uint8_t>(0x80 | (aExponent + 64));
    // memmove tolerates aDigits overlapping aResult's mantissa.
    memmove(aResult->mantissa, aDigits, aCount);
  }
  return ACI_SUCCESS;
}

ACI_RC mtcMakeNumeric(mtdNumericType* aResult, acp_uint32_t aDigitLimit, const acp_uint8_t* aText,
                      acp_uint32_t aTextLength) {
  // Empty or null text is the NULL image (length 0), not an error.
  if (aTextLength == 0 || aText == nullptr) {
    aResult->length = 0;
    return ACI_SUCCESS;
  }
  const acp_uint8_t* p = aText;
  const acp_uint8_t* sEnd = aText + aTextLength;
  while (p < sEnd && sIsBlank(*p)) {
    p++;
  }
  // Blank-only text is an invalid literal, unlike empty text.
  if (p == sEnd) {
    return sFail(mtErrInvalidLiteral);
  }
  acp_bool_t sNegative = ACP_FALSE;
  if (*p == '+' || *p == '-') {
    sNegative = *p == '-' ? ACP_TRUE : ACP_FALSE;
    p++;
  }
  // Mantissa: integer digits [sInt, sInt + sIntCount), fraction digits
  // [sFrac, sFrac + sFracCount).
  const acp_uint8_t* sInt = p;
  while (p < sEnd && sIsDigit(*p)) {
    p++;
  }
  const acp_uint32_t sIntCount = static_cast<acp_uint32_t>(p - sInt);
  const acp_uint8_t* sFrac = p;
  acp_uint32_t sFracCount = 0;
  if (p < sEnd && *p == '.') {
    p++;
    sFrac = p;
    while (p < sEnd && sIsDigit(*p)) {
      p++;
    }
    sFracCount = static_cast<acp_uint32_t>(p - sFrac);
  }
  // At least one mantissa digit is required, so '.', '+' and 'e5' are refused.
  if (sIntCount + sFracCount == 0) {
    return sFail(mtErrInvalidLiteral);
  }
  acp_sint64_t sExponent = 0;
  if (p < sEnd && (*p == 'e' || *p == 'E')) {
    p++;
    acp_bool_t sExpNegative = ACP_FALSE;
    if (p < sEnd && (*p == '+' || *p == '-')) {
      sExpNegative = *p == '-' ? ACP_TRUE : ACP_FALSE;
      p++;
    }
    // The exponent needs at least one digit: '1e' and '1e+' fail.
    if (p == sEnd || !sIsDigit(*p)) {
      return sFail(mtErrInvalidLiteral);
    }
    for (; p < sEnd && sIsDigit(*p); p++) {
      const acp_sint64_t d = *p - '0';
      if (sExpNegative == ACP_TRUE) {
        // Very small exponents saturate: the value becomes zero anyway.
        if (sExponent <= kNegativeExponentCap) {
          sExponent = sExponent * 10 + d;
        }
      } else {
        sExponent = sExponent * 10 + d;
        if (sExponent > kPositiveExponentLimit) {
          return sFail(mtErrValueOverflow);
        }
      }
    }
    if (sExpNegative == ACP_TRUE) {
      sExponent = -sExponent;
    }
  }
  while (p < sEnd && sIsBlank(*p)) {
    p++;
  }
  if (p != sEnd) {
    return sFail(mtErrInvalidLiteral);
  }

  // Significant digits: the k-th digit of the integer and fraction digits
  // read as one run.
  const acp_uint32_t sAll = sIntCount + sFracCount;
  auto sDigitAt = [&](acp_uint32_t k) -> acp_uint8_t {
    return static_cast<acp_uint8_t>((k < sIntCount ? sInt[k] : sFrac[k - sIntCount]) - '0');
  };
  acp_uint32_t sFirst = 0;
  // Leading zeros of both parts are skipped; all zeros, e.g. '000.00', give the zero image.
  while (sFirst < sAll && sDigitAt(sFirst) == 0) {
    sFirst++;
  }
  if (sFirst == sAll) {
    sZero(aResult);
    return ACI_SUCCESS;
  }
  acp_uint32_t sLast = sAll - 1;
  // Trailing zeros are dropped; the loop stops at worst at sFirst, which is non-zero.
  while (sDigitAt(sLast) == 0) {
    sLast--;
  }
  // The value is 0.s1 s2 ... x 10^D.
  const acp_sint64_t D = static_cast<acp_sint64_t>(sIntCount) - static_cast<acp_sint64_t>(sFirst) + sExponent;
  // E counts base-100 places: '12.345' has D 2, E 1 and pairs 12, 34, 50; '123' has D 3, E 2, a
  // pad zero and pairs 01, 23; '0.05' has D -1, E 0, a pad zero and pair 05.
  acp_sint64_t E = sFloorHalf(D + 1);
  // Digits laid out in pairs; an odd D puts one zero digit in front.
  const acp_uint32_t sPad = (D % 2 != 0) ? 1 : 0;
  const acp_uint32_t sPadded = sPad + (sLast - sFirst + 1);
  auto sPaddedAt = [&](acp_uint32_t k) -> acp_uint8_t {
    if (k < sPad) {
      return 0;
    }
    const acp_uint32_t i = k - sPad + sFirst;
    return i <= sLast ? sDigitAt(i) : 0;
  };
  const acp_uint32_t sNeeded = (sPadded + 1) / 2;
  acp_uint32_t sCount = sNeeded < aDigitLimit ? sNeeded : aDigitLimit;
  acp_uint8_t sDigits[MTD_NUMERIC_MANTISSA_MAXIMUM + 1];
  for (acp_uint32_t j = 0; j < sCount; j++) {
    sDigits[j] = static_cast<acp_uint8_t>(sPaddedAt(2 * j) * 10 + sPaddedAt(2 * j + 1));
  }
  // Only the first cut-off decimal digit is looked at: with limit 1, '995' keeps 09, its next
  // digit 9 rounds that to 10, which is 1000.
  if (sNeeded > sCount && sPaddedAt(2 * sCount) >= 5) {
    // Round up; the length ends at the byte that absorbs the carry.
    acp_sint32_t j = static_cast<acp_sint32_t>(sCount) - 1;
    while (j >= 0 && sDigits[j] == 99) {
      j--;
    }
    // Every kept byte was 99: the carry leaves a single leading 1 and E grows by one, e.g. 9999
    // cut to one byte becomes 1 x 100^2.
    if (j < 0) {
      sDigits[0] = 1;
      sCount = 1;
      E++;
    } else {
      sDigits[j]++;
      sCount = static_cast<acp_uint32_t>(j) + 1;
    }
  }
  return mtcNumericJoin(aResult, sNegative, E, sDigits, sCount);
}

ACI_RC mtcNumericCanonize(const mtdNumericType* aSource, mtdNumericType* aTarget, acp_sint32_t aPrecision,
                          acp_sint32_t aScale, acp_uint8_t* aRounded) {
  *aRounded = 1;
  if (aSource->length < 2) {
    *aRounded = 0;
    return ACI_SUCCESS;
  }
  mtcNumericParts v;
  if (mtcNumericSplit(aSource, &v) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  const acp_sint64_t sIntDigits = static_cast<acp_sint64_t>(aPrecision) - aScale;
  // Largest exponent for aPrecision - aScale integer digits; the +2001/-1000 offset keeps the
  // shift on a non-negative value. Precision 5 and scale 2 give 3 integer digits and sMaxE 2, and
  // sOddInt lets E 2 pass only with a first digit below 10, i.e. below 1000.
  const acp_sint64_t sMaxE = ((sIntDigits + 2001) >> 1) - 1000;
  const bool sOddInt = (sIntDigits & 1) != 0;
  auto sFits = [&](acp_sint64_t aE, acp_uint8_t aFirst) {
    return aE < sMaxE || (aE == sMaxE && (!sOddInt || aFirst < 10));
  };
  if (!sFits(v.exponent, v.digits[0])) {
    return sFail(mtErrValueOverflow);
  }
  // G puts the last kept digit, index E - G, at weight 100^(G - 1): scale 2 gives G 0 (0.01);
  // scale 3 gives G -1, and the odd scale then rounds that byte to its tens (0.001).
  const acp_sint64_t G = ((2002 - static_cast<acp_sint64_t>(aScale)) >> 1) - 1000;
  const bool sOddScale = (aScale & 1) != 0;
  if (v.exponent < G) {
    // The whole value lies below the last kept place; only an even scale with a first digit of 50
    // or more rounds up to one unit there: scale 2 turns 0.005 (E -1, digit 50) into 0.01.
    if (v.exponent == G - 1 && !sOddScale && v.digits[0] >= 50) {
      if (!sFits(G, 1)) {
        return sFail(mtErrValueOverflow);
      }
      const acp_uint8_t one = 1;
      return mtcNumericJoin(aTarget, v.negative, G, &one, 1);
    }
    sZero(aTarget);
    return ACI_SUCCESS;
  }
  const acp_sint64_t t = v.exponent - G;
  const acp_sint64_t n = v.count;
  // No digit lies past index t, and with an odd scale the last kept byte has no units decimal, so
  // the source fits unchanged and aTarget is not written.
  if (t >= n - 1 && !(t == n - 1 && sOddScale && v.digits[n - 1] % 10 != 0)) {
    *aRounded = 0;
    return ACI_SUCCESS;
  }
  // Keep digits 0..t and round the last kept one.
  acp_uint32_t sCount = static_cast<acp_uint32_t>(t) + 1;
  acp_sint32_t sDigits[MTD_NUMERIC_MANTISSA_MAXIMUM];
  for (acp_uint32_t i = 0; i < sCount; i++) {
    sDigits[i] = v.digits[i];
  }
  // An odd scale rounds the kept byte to a multiple of 10 by its units decimal, e.g. 47 becomes
  // 50; an even scale looks at the first cut byte.
  if (sOddScale) {
    const acp_sint32_t u = sDigits[t] % 10;
    sDigits[t] -= u;
    if (u >= 5) {
      sDigits[t] += 10;
    }
  } else if (v.digits[t + 1] >= 50) {
    sDigits[t] += 1;
  }
  acp_sint64_t E = v.exponent;
  // Carries ripple left while a byte exceeds 99; only digit 0 may end above 99.
  for (acp_sint32_t i = static_cast<acp_sint32_t>(t); i > 0 && sDigits[i] > 99; i--) {
    sDigits[i] -= 100;
    sDigits[i - 1] += 1;
  }
  acp_uint8_t sBytes[MTD_NUMERIC_MANTISSA_MAXIMUM];
  // A carry out of digit 0 leaves every other kept byte 0, so the result is a single 1 one place
  // higher.
  if (sDigits[0] > 99) {
    if (E == kExponentMaximum) {
      return sFail(mtErrValueOverflow);
    }
    E++;
    sBytes[0] = 1;
    sCount = 1;
  } else {
    for (acp_uint32_t i = 0; i < sCount; i++) {
      sBytes[i] = static_cast<acp_uint8_t>(sDigits[i]);
    }
    while (sCount > 1 && sBytes[sCount - 1] == 0) {
      sCount--;
    }
    // Rounding down can clear every byte (an odd scale and a first byte below 5), which gives
    // zero.
    if (sBytes[0] == 0) {
      sZero(aTarget);
      return ACI_SUCCESS;
    }
  }
  // Checked again because rounding can raise E or the first digit past the allowed integer digits.
  if (!sFits(E, sBytes[0])) {
    return sFail(mtErrValueOverflow);
  }
  return mtcNumericJoin(aTarget, v.negative, E, sBytes, sCount);
}

ACI_RC mtcGetPrecisionScaleFloat(const mtdNumericType* aSource, acp_sint32_t* aPrecision, acp_sint32_t* aScale) {
  mtcNumericParts v;
  // NULL, zero and an image that is too long all report precision 1, scale 0.
  if (aSource->length < 2 || mtcNumericSplit(aSource, &v) != ACI_SUCCESS) {
    *aPrecision = 1;
    *aScale = 0;
    return ACI_SUCCESS;
  }
  // Two decimals per byte, less leading and trailing zero decimals: 12.345 is {12, 34, 50} with E
  // 1, so p 6 and s 4, and the trailing 0 of 50 brings them to 5 and 3.
  acp_sint32_t p = 2 * static_cast<acp_sint32_t>(v.count);
  acp_sint32_t s = p - 2 * v.exponent;
  if (v.digits[0] < 10) {
    p--;
  }
  if (v.digits[v.count - 1] % 10 == 0) {
    p--;
    s--;
  }
  // Beyond 38 digits the excess comes off the scale, dropping the lowest decimals.
  if (p > MTD_NUMERIC_PRECISION_MAXIMUM) {
    s -= p - MTD_NUMERIC_PRECISION_MAXIMUM;
    p = MTD_NUMERIC_PRECISION_MAXIMUM;
  }
  *aPrecision = p;
  *aScale = s;
  return ACI_SUCCESS;
}

ACI_RC mtcMakeNumeric2(mtdNumericType* aResult, const acp_uint8_t* aRecord) {
  if (aRecord[0] == 0) {
    aResult->length = 0;
    return ACI_SUCCESS;
  }
  if (aRecord[0] == 0x80) {
    sZero(aResult);
    return ACI_SUCCESS;
  }
  acp_uint32_t k = 0;
  // k is the index of the last non-zero record byte, so trailing zero digits are dropped while
  // inner zeros stay.
  for (acp_uint32_t i = 1; i < 20; i++) {
    if (aRecord[i] != 0) {
      k = i;
    }
  }
  const bool sPositive = (aRecord[0] & 0x80) != 0;
  // A negative record byte b means E = b - 64; the image stores 64 - E, which is 128 - b.
  aResult->signExponent = sPositive ? aRecord[0] : static_cast<acp_uint8_t>(128 - aRecord[0]);
  for (acp_uint32_t i = 0; i < k; i++) {
    // Negative digits are complemented to 99 - d, as the image requires.
    aResult->mantissa[i] = sPositive ? aRecord[i + 1] : static_cast<acp_uint8_t>(99 - aRecord[i + 1]);
  }
  aResult->length = static_cast<acp_uint8_t>(1 + k);
  return ACI_SUCCESS;
}
