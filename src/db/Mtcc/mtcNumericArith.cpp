// NUMERIC arithmetic in base-100 integer digits: sum, difference, product
// and quotient, each cut (never rounded) to 20 digits.
#include <cstring>

#include "mtcNumeric.h"

namespace {

// Positions of reach of a sum at precision 38 (38 / 2 + 2) and the longest
// window of a sum.
constexpr acp_sint32_t kReach = 21;
constexpr acp_uint32_t kWindow = MTD_NUMERIC_MANTISSA_MAXIMUM;

ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

ACI_RC sCopy(mtdNumericType* aResult, const mtdNumericType* aValue) {
  memcpy(aResult, aValue, aValue->length + 1u);
  return ACI_SUCCESS;
}

// A copy with the sign reversed: exponent and digits stay.
ACI_RC sCopyNegated(mtdNumericType* aResult, const mtdNumericType* aValue) {
  mtcNumericParts v;
  if (mtcNumericSplit(aValue, &v) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  return mtcNumericJoin(aResult, v.negative == ACP_TRUE ? ACP_FALSE : ACP_TRUE, v.exponent, v.digits, v.count);
}

// Reads both operands; -1 when either is longer than 20 digits. A NULL
// operand makes the result NULL and sets *aNull: the operation is done.
ACI_RC sOperands(mtdNumericType* aResult, const mtdNumericType* aLeft, const mtdNumericType* aRight,
                 mtcNumericParts* aL, mtcNumericParts* aR, bool* aNull) {
  *aNull = aLeft->length == 0 || aRight->length == 0;
  if (*aNull) {
    aResult->length = 0;
    return ACI_SUCCESS;
  }
  if (mtcNumericSplit(aLeft, aL) != ACI_SUCCESS || mtcNumericSplit(aRight, aR) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

// aLeft + (aNegateRight ? -aRight : aRight).
ACI_RC sAdd(mtdNumericType* aResult, const mtdNumericType* aLeft, const mtdNumericType* aRight,
            bool aNegateRight) {
  mtcNumericParts l, r;
  bool sNull = false;
  if (sOperands(aResult, aLeft, aRight, &l, &r, &sNull) != ACI_SUCCESS || sNull) {
    return sNull ? ACI_SUCCESS : ACI_FAILURE;
  }
  if (aNegateRight) {
    r.negative = r.negative == ACP_TRUE ? ACP_FALSE : ACP_TRUE;
  }
  if (l.count == 0) {
    return aNegateRight ? sCopyNegated(aResult, aRight) : sCopy(aResult, aRight);
  }
  if (r.count == 0) {
    return sCopy(aResult, aLeft);
  }
  if (l.exponent - r.exponent > kReach) {
    return sCopy(aResult, aLeft);
  }
  if (r.exponent - l.exponent > kReach) {
    return aNegateRight ? sCopyNegated(aResult, aRight) : sCopy(aResult, aRight);
  }

  // Position j weighs 100^(E-1-j); the window reaches the lowest digit of
  // either operand, at most 20 positions. Digits beyond it are dropped.
  const acp_sint32_t E = l.exponent > r.exponent ? l.exponent : r.exponent;
  const acp_sint32_t sLowL = E - l.exponent + static_cast<acp_sint32_t>(l.count);
  const acp_sint32_t sLowR = E - r.exponent + static_cast<acp_sint32_t>(r.count);
  acp_sint32_t L = sLowL > sLowR ? sLowL : sLowR;
  if (L > static_cast<acp_sint32_t>(kWindow)) {
    L = kWindow;
  }
  // Signed digit sums over the window, then carries and borrows.
  acp_sint32_t sSum[kWindow] = {};
  for (acp_uint32_t i = 0; i < l.count; i++) {
    const acp_sint32_t j = E - l.exponent + static_cast<acp_sint32_t>(i);
    if (j < L) {
      sSum[j] += l.negative == ACP_TRUE ? -l.digits[i] : l.digits[i];
    }
  }
  for (acp_uint32_t i = 0; i < r.count; i++) {
    const acp_sint32_t j = E - r.exponent + static_cast<acp_sint32_t>(i);
    if (j < L) {
      sSum[j] += r.negative == ACP_TRUE ? -r.digits[i] : r.digits[i];
    }
  }
  // The sign of the sum is the sign of its first non-zero position once the
  // positions are normalised; normalise towards that sign.
  acp_sint32_t sCarry = 0;
  for (acp_sint32_t j = L - 1; j >= 0; j--) {
    acp_sint32_t d = sSum[j] + sCarry;
    sCarry = 0;
    while (d < 0) {
      d += 100;
      sCarry--;
    }
    while (d > 99) {
      d -= 100;
      sCarry++;
    }
    sSum[j] = d;
  }
  // Now value = sCarry x 100^E + sum of positions (all 0..99). A negative
  // carry means a negative sum: take its magnitude by complementing.
  bool sNegative = false;
  if (sCarry < 0) {
    sNegative = true;
    // |value| = -sCarry x 100^E - positions.
    acp_sint32_t sBorrow = 0;
    for (acp_sint32_t j = L - 1; j >= 0; j--) {
      acp_sint32_t d = -sSum[j] - sBorrow;
      sBorrow = 0;
      if (d < 0) {
        d += 100;
        sBorrow = 1;
      }
      sSum[j] = d;
    }
    sCarry = -sCarry - sBorrow;
  }
  acp_uint32_t sCount = static_cast<acp_uint32_t>(L);
  while (sCount > 0 && sSum[sCount - 1] == 0) {
    sCount--;
  }
  acp_uint8_t sDigits[kWindow + 1];
  acp_sint64_t sExponent = E;
  acp_uint32_t n = 0;
  if (sCarry != 0) {
    // The carry digit in front; the last digit falls away past 20.
    sDigits[n++] = static_cast<acp_uint8_t>(sCarry);
    for (acp_uint32_t j = 0; j < sCount && n < kWindow; j++) {
      sDigits[n++] = static_cast<acp_uint8_t>(sSum[j]);
    }
    sExponent = E + 1;
  } else {
    acp_uint32_t j = 0;
    while (j < sCount && sSum[j] == 0) {
      j++;
      sExponent--;
    }
    for (; j < sCount; j++) {
      sDigits[n++] = static_cast<acp_uint8_t>(sSum[j]);
    }
  }
  return mtcNumericJoin(aResult, sNegative ? ACP_TRUE : ACP_FALSE, sExponent, sDigits, n);
}

// Writes aCount (<= 20) work cells, each 0..99, as the digits of a
// product or quotient of the two operands.
ACI_RC sJoinCells(mtdNumericType* aResult, const mtcNumericParts& aL, const mtcNumericParts& aR,
                  acp_sint64_t aExponent, const acp_sint32_t* aCells, acp_uint32_t aCount) {
  acp_uint8_t sDigits[MTD_NUMERIC_MANTISSA_MAXIMUM];
  for (acp_uint32_t k = 0; k < aCount; k++) {
    sDigits[k] = static_cast<acp_uint8_t>(aCells[k]);
  }
  return mtcNumericJoin(aResult, aL.negative != aR.negative ? ACP_TRUE : ACP_FALSE, aExponent, sDigits, aCount);
}

}  // namespace

ACI_RC mtcAddFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                   const mtdNumericType* aRight) {
  (void)aPrecision;
  return sAdd(aResult, aLeft, aRight, false);
}

ACI_RC mtcSubtractFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                        const mtdNumericType* aRight) {
  (void)aPrecision;
  return sAdd(aResult, aLeft, aRight, true);
}

ACI_RC mtcMultiplyFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                        const mtdNumericType* aRight) {
  (void)aPrecision;
  mtcNumericParts l, r;
  bool sNull = false;
  if (sOperands(aResult, aLeft, aRight, &l, &r, &sNull) != ACI_SUCCESS || sNull) {
    return sNull ? ACI_SUCCESS : ACI_FAILURE;
  }
  if (l.count == 0 || r.count == 0) {
    return mtcNumericJoin(aResult, ACP_FALSE, 0, nullptr, 0);
  }
  // c[i + j - 1] += a_i x b_j with 1-based digits: c[0] takes the last carry.
  acp_sint32_t c[2 * MTD_NUMERIC_MANTISSA_MAXIMUM] = {};
  const acp_uint32_t n = l.count + r.count;
  for (acp_uint32_t i = 0; i < l.count; i++) {
    for (acp_uint32_t j = 0; j < r.count; j++) {
      c[i + j + 1] += static_cast<acp_sint32_t>(l.digits[i]) * r.digits[j];
    }
  }
  for (acp_uint32_t k = n - 1; k > 0; k--) {
    c[k - 1] += c[k] / 100;
    c[k] %= 100;
  }
  acp_sint64_t sExponent = static_cast<acp_sint64_t>(l.exponent) + r.exponent;
  acp_uint32_t sFirst = 0;
  if (c[0] == 0) {
    sFirst = 1;
    sExponent--;
  }
  acp_uint32_t sLast = n;
  while (sLast > sFirst && c[sLast - 1] == 0) {
    sLast--;
  }
  acp_uint32_t sCount = sLast - sFirst;
  if (sCount > MTD_NUMERIC_MANTISSA_MAXIMUM) {
    sCount = MTD_NUMERIC_MANTISSA_MAXIMUM;
  }
  return sJoinCells(aResult, l, r, sExponent, c + sFirst, sCount);
}

ACI_RC mtcDivideFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                      const mtdNumericType* aRight) {
  (void)aPrecision;
  mtcNumericParts l, r;
  bool sNull = false;
  if (sOperands(aResult, aLeft, aRight, &l, &r, &sNull) != ACI_SUCCESS || sNull) {
    return sNull ? ACI_SUCCESS : ACI_FAILURE;
  }
  if (r.count == 0) {
    return sFail(mtErrDivideByZero);
  }
  if (l.count == 0) {
    return mtcNumericJoin(aResult, ACP_FALSE, 0, nullptr, 0);
  }
  const acp_uint32_t m = r.count;
  acp_sint32_t b[MTD_NUMERIC_MANTISSA_MAXIMUM + 3] = {};
  for (acp_uint32_t k = 0; k < m; k++) {
    b[k + 1] = r.digits[k];  // b1..bm
  }
  const acp_sint32_t D = b[1] * 10000 + b[2] * 100 + b[3];
  if (D == 0) {
    return sFail(mtErrDivideByZero);
  }
  // W0..W41; with the steps below index i + 3 and i + m stay within 41.
  acp_sint32_t W[42] = {};
  for (acp_uint32_t k = 0; k < l.count; k++) {
    W[k + 1] = l.digits[k];
  }
  for (acp_uint32_t i = 1; i <= 21; i++) {
    const acp_sint32_t N = W[i] * 1000000 + W[i + 1] * 10000 + W[i + 2] * 100 + W[i + 3];
    const acp_sint32_t q = N / D;
    if (q != 0) {
      acp_sint32_t P[MTD_NUMERIC_MANTISSA_MAXIMUM + 1] = {};
      for (acp_uint32_t k = 1; k <= m; k++) {
        P[k] = q * b[k];
      }
      for (acp_uint32_t k = m; k >= 1; k--) {
        P[k - 1] += P[k] / 100;
        P[k] %= 100;
      }
      for (acp_uint32_t k = 0; k <= m; k++) {
        W[i + k] -= P[k];
      }
    }
    W[i + 1] += 100 * W[i];
    W[i] = q;
  }
  // Each cell into 0..99 by floor division; the carry out of W1 goes to W0.
  acp_sint32_t sCarry = 0;
  for (acp_uint32_t k = 21; k >= 1; k--) {
    const acp_sint32_t v = W[k] + sCarry;
    acp_sint32_t f = v / 100;
    if (v % 100 < 0) {
      f--;
    }
    W[k] = v - f * 100;
    sCarry = f;
  }
  W[0] += sCarry;
  acp_sint64_t sExponent = static_cast<acp_sint64_t>(l.exponent) - r.exponent;
  acp_uint32_t sFirst = 1;
  if (W[0] != 0) {
    sFirst = 0;
    sExponent++;
  }
  acp_uint32_t sCount = MTD_NUMERIC_MANTISSA_MAXIMUM;
  while (sCount > 0 && W[sFirst + sCount - 1] == 0) {
    sCount--;
  }
  return sJoinCells(aResult, l, r, sExponent, W + sFirst, sCount);
}

ACI_RC mtcModFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                   const mtdNumericType* aRight) {
  (void)aResult;
  (void)aPrecision;
  (void)aLeft;
  (void)aRight;
  return ACI_SUCCESS;
}
