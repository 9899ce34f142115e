// Double to digits through the system library's ecvt/fcvt/gcvt, and the
// client's own text-to-double construction with a 64-bit mantissa.
#include "acpCStrDouble.h"

#include <cstdlib>
#include <cstring>

#include "aceAssert.h"
#include "acpChar.h"
#include "acpCStr.h"
#include "acpMem.h"

namespace {

constexpr acp_size_t DOUBLE_STRING_SIZE = 1024;
// The system library produces at most this many significant digits.
constexpr acp_sint32_t DOUBLE_MAX_DIGITS = 17;

// gcvt writes "-d.ddde+XX"-like text: take the sign and the exponent off, drop
// the point, and return the decimal position.
acp_sint32_t sSplitGeneral(acp_char_t* aBuf, acp_bool_t* aNegative) {
  *aNegative = ACP_FALSE;
  if (aBuf[0] == '-') {
    *aNegative = ACP_TRUE;
    memmove(aBuf, aBuf + 1, strlen(aBuf));
  }
  acp_sint32_t sExponent = 0;
  acp_char_t* sE = aBuf;
  while (*sE != '\0' && *sE != 'e' && *sE != 'E') sE++;
  if (*sE != '\0') {
    acp_sint32_t sSign = 1;
    acp_uint32_t sValue = 0;
    acp_rc_t sRC = acpCStrToInt32(sE + 1, strlen(sE + 1), &sSign, &sValue, 10, nullptr);
    ACE_ASSERT(ACP_RC_IS_SUCCESS( sRC ));
    sExponent = sSign * static_cast<acp_sint32_t>(sValue);
    *sE = '\0';
  }
  acp_char_t* sDot = strchr(aBuf, '.');
  acp_sint32_t sPosition;
  if (sDot != nullptr) {
    sPosition = static_cast<acp_sint32_t>(sDot - aBuf);
    memmove(sDot, sDot + 1, strlen(sDot + 1) + 1);
  } else {
    sPosition = static_cast<acp_sint32_t>(strlen(aBuf));
  }
  return sPosition + sExponent;
}

inline bool sStartsWith(const acp_char_t* aText, const acp_char_t* aPrefix) {
  return strncmp(aText, aPrefix, strlen(aPrefix)) == 0;
}

}  // namespace

acpCStrDoubleType acpCStrDoubleToString(acp_double_t aValue, acp_sint32_t aMode,
                                        acp_sint32_t aPrecision, acp_sint32_t* aDecimalPoint,
                                        acp_bool_t* aNegative, acp_char_t** aString,
                                        acp_char_t** aEndPtr) {
  void* sMem = nullptr;
  acp_rc_t sRC = acpMemAlloc(&sMem, DOUBLE_STRING_SIZE);
  ACE_ASSERT(ACP_RC_IS_SUCCESS(sRC));
  acp_char_t* sBuf = static_cast<acp_char_t*>(sMem);
  sBuf[0] = '\0';

  acp_sint32_t sDecPt = 0;
  acp_sint32_t sSign = 0;
  acp_bool_t sNegative = ACP_FALSE;
  switch (aMode) {
    case ACP_DOUBLE_MODE_E: {
      acp_sint32_t sResult = ecvt_r(aValue, aPrecision, &sDecPt, &sSign, sBuf, DOUBLE_STRING_SIZE);
      ACE_ASSERT(sResult == 0);
      // When rounding carries into the next power of ten (9.96 to one digit)
      // the library gives one digit too many; it is a zero, and the decimal
      // position already counts it.
      const acp_sint32_t sWanted = aPrecision < DOUBLE_MAX_DIGITS ? aPrecision : DOUBLE_MAX_DIGITS;
      if (sWanted > 0 && acpCharIsDigit(sBuf[0]) &&
          strlen(sBuf) > static_cast<acp_size_t>(sWanted)) {
        sBuf[sWanted] = '\0';
      }
      sNegative = sSign != 0 ? ACP_TRUE : ACP_FALSE;
      break;
    }
    case ACP_DOUBLE_MODE_F: {
      acp_sint32_t sResult = fcvt_r(aValue, aPrecision, &sDecPt, &sSign, sBuf, DOUBLE_STRING_SIZE);
      ACE_ASSERT(sResult == 0);
      sNegative = sSign != 0 ? ACP_TRUE : ACP_FALSE;
      break;
    }
    case ACP_DOUBLE_MODE_G:
      gcvt(aValue, aPrecision, sBuf);
      sDecPt = sSplitGeneral(sBuf, &sNegative);
      break;
    default:
      ACE_ASSERT(0);
  }

  *aString = sBuf;
  if (aValue == 0.0) {
    *aNegative = ACP_FALSE;
    *aDecimalPoint = 1;
    *aEndPtr = sBuf + strlen(sBuf);
    return ACP_DOUBLE_NORMAL;
  }
  *aDecimalPoint = sDecPt;
  if (sStartsWith(sBuf, "nan") || sStartsWith(sBuf, "NAN") || sStartsWith(sBuf, "-nan") ||
      sStartsWith(sBuf, "-NAN")) {
    *aNegative = ACP_FALSE;
    *aEndPtr = nullptr;
    return ACP_DOUBLE_NAN;
  }
  if (sStartsWith(sBuf, "inf") || sStartsWith(sBuf, "INF")) {
    *aNegative = sNegative;
    *aEndPtr = nullptr;
    return ACP_DOUBLE_INF;
  }
  if (sStartsWith(sBuf, "-inf") || sStartsWith(sBuf, "-INF")) {
    *aNegative = ACP_TRUE;
    *aEndPtr = nullptr;
    return ACP_DOUBLE_INF;
  }
  *aNegative = sNegative;
  *aEndPtr = sBuf + strlen(sBuf);
  return ACP_DOUBLE_NORMAL;
}

void acpCStrDoubleToStringFree(acp_char_t* aStr) { acpMemFree(aStr); }

// ---------------------------------------------------------------------------
// Text to double

namespace {

// N x 10 + d stays within 64 bits while N is below this, or equal to it with
// d at most 5.
constexpr acp_uint64_t DIGIT_CUTOFF = 0x1999999999999999ULL;
constexpr acp_uint64_t FRACTION_MASK = 0x000FFFFFFFFFFFFFULL;
constexpr acp_uint64_t NAN_BITS = 0x7FFFFFFFFFFFFFFFULL;
constexpr acp_uint64_t INF_BITS = 0x7FF0000000000000ULL;
constexpr acp_uint64_t SIGN_BIT = 0x8000000000000000ULL;
// Beyond these binary exponents the outcome is fixed (infinity, zero).
constexpr acp_sint64_t EXP_STOP_HIGH = 1023;
constexpr acp_sint64_t EXP_STOP_LOW = -1150;

inline bool sFitsDigit(acp_uint64_t aValue, acp_uint32_t aDigit) {
  return aValue < DIGIT_CUTOFF || (aValue == DIGIT_CUTOFF && aDigit <= 5);
}
inline acp_uint64_t sShiftRight(acp_uint64_t aValue, acp_sint64_t aShift) {
  return aShift >= 64 ? 0 : aValue >> aShift;
}
// Shifts aValue (not 0) left until its top bit is set; returns the shifts.
inline acp_sint32_t sNormalize(acp_uint64_t* aValue) {
  const acp_sint32_t sShift = __builtin_clzll(*aValue);
  *aValue <<= sShift;
  return sShift;
}
inline acp_sint32_t sTopBit(acp_uint64_t aValue) { return 63 - __builtin_clzll(aValue); }

inline acp_double_t sFromBits(acp_uint64_t aBits) {
  acp_double_t sValue;
  memcpy(&sValue, &aBits, sizeof(sValue));
  return sValue;
}

// M x 10 at the cost of the 4 low bits: (M / 16) x 10, normalised.
inline void sTimesTen(acp_uint64_t* aM, acp_sint64_t* aE) {
  *aM = (*aM >> 4) * 10;
  *aE += 4 - sNormalize(aM);
}
inline void sDivTen(acp_uint64_t* aM, acp_sint64_t* aE) {
  *aM /= 10;
  *aE -= sNormalize(aM);
}

// Letters of aWord (lower case) at aStr in either case, all within aLen.
bool sMatchWord(const acp_char_t* aStr, acp_size_t aLen, const acp_char_t* aWord) {
  acp_size_t i = 0;
  for (; aWord[i] != '\0'; i++) {
    if (i >= aLen || acpCharToLower(aStr[i]) != aWord[i]) return false;
  }
  return true;
}

}  // namespace

acp_rc_t acpCStrToDouble(const acp_char_t* aStr, acp_size_t aStrLen, acp_double_t* aResult,
                         acp_char_t** aEnd) {
  if (aStr == nullptr || aResult == nullptr) {
    return ACP_RC_EFAULT;
  }
  acp_size_t i = 0;
  auto sSetEnd = [&](acp_size_t aPos) {
    if (aEnd != nullptr) *aEnd = const_cast<acp_char_t*>(aStr + aPos);
  };
  auto sIsDigitAt = [&](acp_size_t aPos) { return aPos < aStrLen && acpCharIsDigit(aStr[aPos]); };

  while (i < aStrLen && acpCharIsSpace(aStr[i])) i++;
  if (i >= aStrLen || aStr[i] == '\0') {
    *aResult = 0.0;
    sSetEnd(i);
    return ACP_RC_SUCCESS;
  }
  const acp_size_t sAfterSpace = i;

  bool sNegative = false;
  if (aStr[i] == '-') {
    sNegative = true;
    i++;
  } else if (aStr[i] == '+') {
    i++;
  }

  if (aStrLen - i >= 3) {
    if (sMatchWord(aStr + i, aStrLen - i, "nan")) {
      acp_size_t sEnd = i + 3;
      if (aStrLen - i > 3 && aStr[i + 3] == '(') {
        for (acp_size_t k = i + 4; k < aStrLen && aStr[k] != '\0'; k++) {
          if (aStr[k] == ')') {
            sEnd = k + 1;
            break;
          }
        }
      }
      *aResult = sFromBits(NAN_BITS);
      sSetEnd(sEnd);
      return ACP_RC_SUCCESS;
    }
    if (sMatchWord(aStr + i, aStrLen - i, "inf")) {
      *aResult = sFromBits(INF_BITS | (sNegative ? SIGN_BIT : 0));
      sSetEnd(i + 3);
      return ACP_RC_SUCCESS;
    }
  }
  if (i >= aStrLen || (!acpCharIsDigit(aStr[i]) && aStr[i] != '.')) {
    *aResult = 0.0;
    sSetEnd(sAfterSpace);
    return ACP_RC_SUCCESS;
  }

  // Integral part: N, and IE digits beyond what 64 bits hold.
  acp_uint64_t sN = 0;
  acp_sint64_t sIE = 0;
  bool sIntOverflow = false;
  for (; sIsDigitAt(i); i++) {
    const acp_uint32_t sDigit = static_cast<acp_uint32_t>(aStr[i] - '0');
    if (!sIntOverflow && sFitsDigit(sN, sDigit)) {
      sN = sN * 10 + sDigit;
    } else {
      sIntOverflow = true;
      sIE++;
    }
  }

  // Fraction: Q / D after FE leading zeros; later digits are ignored.
  acp_uint64_t sQ = 0;
  acp_uint64_t sD = 1;
  acp_sint64_t sFE = 0;
  if (i < aStrLen && aStr[i] == '.') {
    i++;
    bool sFull = false;
    for (; sIsDigitAt(i); i++) {
      const acp_uint32_t sDigit = static_cast<acp_uint32_t>(aStr[i] - '0');
      if (sFull) continue;
      if (sDigit == 0 && sD == 1) {
        sFE++;
      } else if (sD <= DIGIT_CUTOFF && sFitsDigit(sQ, sDigit)) {
        sQ = sQ * 10 + sDigit;
        sD *= 10;
      } else {
        sFull = true;
      }
    }
  }

  // Exponent X; without digits the marker is not part of the number.
  bool sExpNegative = false;
  acp_uint64_t sExpMagnitude = 0;
  bool sExpOverflow = false;
  if (i < aStrLen && (aStr[i] == 'e' || aStr[i] == 'E' || aStr[i] == 'f' || aStr[i] == 'F')) {
    const acp_char_t* sStart = aStr + i + 1;
    acp_sint32_t sSign = 1;
    acp_char_t* sExpEnd = nullptr;
    acp_rc_t sRC = acpCStrToInt64(sStart, aStrLen - i - 1, &sSign, &sExpMagnitude, 10, &sExpEnd);
    if (sExpEnd != sStart) {
      i = static_cast<acp_size_t>(sExpEnd - aStr);
      sExpNegative = sSign < 0;
      sExpOverflow = sRC == ACP_RC_ERANGE;
    } else {
      sExpMagnitude = 0;
    }
  }
  sSetEnd(i);

  if (sN == 0 && sQ == 0) {
    *aResult = 0.0;
    return ACP_RC_SUCCESS;
  }
  const acp_uint64_t sSignBit = sNegative ? SIGN_BIT : 0;
  if (sExpOverflow) {
    *aResult = sFromBits((sExpNegative ? 0 : INF_BITS) | sSignBit);
    return ACP_RC_ERANGE;
  }

  // value = M / 2^63 x 2^E with the top bit of M set.
  acp_uint64_t sM = 0;
  acp_sint64_t sE = 0;
  if (!sIntOverflow) {
    // The fraction as a 64-bit binary fraction F (F / 2^64 = Q / D), by
    // restoring division against half the denominator.
    acp_uint64_t sF = 0;
    acp_sint64_t sS = 0;
    if (sQ != 0) {
      acp_uint64_t sR = sQ;
      const acp_uint64_t sHalf = sD / 2;
      for (acp_sint32_t b = 63; b >= 0; b--) {
        if (sR > sHalf) {
          sF |= 1ULL << b;
          sR -= sHalf;
        }
        sR *= 2;
      }
      for (acp_sint64_t k = 0; k < sFE; k++) {
        sF /= 10;
        sS += sNormalize(&sF);
      }
    }
    if (sN == 0) {
      sM = sF;
      const acp_sint32_t sShift = sNormalize(&sM);
      sE = -(sShift + 1) - sS;
    } else {
      const acp_sint32_t sP = sTopBit(sN);
      sM = (sN << (63 - sP)) | sShiftRight(sShiftRight(sF, sP + 1), sS);
      sE = sP;
    }
  } else {
    const acp_sint32_t sP = sTopBit(sN);
    sM = sN << (63 - sP);
    sE = sP;
    for (acp_sint64_t k = 0; k < sIE; k++) {
      sTimesTen(&sM, &sE);
    }
  }

  // The exponent loops stop once the outcome is fixed, so a huge exponent
  // costs no more than a small one.
  if (!sExpNegative) {
    for (acp_uint64_t k = 0; k < sExpMagnitude && sE <= EXP_STOP_HIGH; k++) {
      sTimesTen(&sM, &sE);
    }
  } else {
    for (acp_uint64_t k = 0; k < sExpMagnitude && sE >= EXP_STOP_LOW; k++) {
      sDivTen(&sM, &sE);
    }
  }

  if (sE > 1023) {
    *aResult = sFromBits(INF_BITS | sSignBit);
    return ACP_RC_ERANGE;
  }

  // Round the 52 fraction bits (bits 62..11 of M) half up.
  acp_uint64_t sFraction = (sM >> 11) & FRACTION_MASK;
  if ((sM & 0x7FF) >= 0x400) {
    sFraction++;
    if (sFraction > FRACTION_MASK) {
      sFraction = 0;
      sE++;
    }
  }

  acp_uint64_t sBits;
  if (sE >= -1022) {
    // Normal numbers; a rounding carry out of 2^1023 lands on the infinity
    // pattern.
    sBits = (static_cast<acp_uint64_t>(sE + 1023) << 52) | sFraction;
  } else {
    // Subnormal: the implicit bit joins the fraction, shifted into place.
    sBits = sShiftRight((1ULL << 51) | (sFraction >> 1), -sE - 1023);
  }
  if (sBits == 0) {
    *aResult = sFromBits(sSignBit);
    return ACP_RC_ERANGE;
  }
  *aResult = sFromBits(sBits | sSignBit);
  return sBits >= INF_BITS ? ACP_RC_ERANGE : ACP_RC_SUCCESS;
}
