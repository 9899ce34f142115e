// Decimal text of NUMERIC images and the characters of character images.
#include "mtdEncode.h"

#include <cstring>

#include "aceAssert.h"
#include "mtcNumeric.h"
#include "mtd.h"

namespace {

// Longest encoded text of mtdEncodeNumericDefault, sign included.
constexpr acp_uint32_t kEncodeMaximum = 47;
// Longest fixed form: "0." and 128 zeros before 40 digits, or 40 digits and
// 86 zeros.
constexpr acp_uint32_t kTextMaximum = 256;

// Both text forms of one value, without the sign, so that each caller can pick whichever fits its
// own limit.
struct sForms {
  acp_bool_t negative;
  acp_uint32_t fixedLength;
  acp_uint32_t exponentLength;
  acp_char_t fixed[kTextMaximum];
  acp_char_t exponent[kTextMaximum];
};

// Both text forms (without the sign) of a non-zero, non-NULL image.
ACI_RC sBuildForms(const mtdNumericType* aValue, sForms* aForms) {
  // mtcNumericSplit yields base-100 digits and the count of them before the point; each expands to
  // two characters, so the point sits after 2 * exponent characters. Digits {12, 34} with exponent
  // 1 give 1234, p = 2, fixed 12.34 and exponent form 1.234E+1.
  mtcNumericParts v;
  if (mtcNumericSplit(aValue, &v) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  acp_char_t sDigits[2 * MTD_NUMERIC_MANTISSA_MAXIMUM];
  acp_uint32_t n = 0;
  for (acp_uint32_t i = 0; i < v.count; i++) {
    sDigits[n++] = static_cast<acp_char_t>('0' + v.digits[i] / 10);
    sDigits[n++] = static_cast<acp_char_t>('0' + v.digits[i] % 10);
  }
  acp_uint32_t sStart = 0;
  acp_sint32_t p = 2 * v.exponent;
  // A first digit below 10 starts with a zero character, which is skipped, moving the point one
  // place left: {5} with exponent 0 gives 05, start 1, p = -1, fixed 0.05.
  if (v.digits[0] < 10) {
    sStart = 1;
    p--;
  }
  // Only the final character is checked, dropping the zero of a last digit such as 50; the guard
  // keeps at least one digit. {1, 50} with exponent 1 gives 0150, then 15 with p = 1, so 1.5.
  if (n > sStart + 1 && sDigits[n - 1] == '0') {
    n--;
  }
  const acp_char_t* d = sDigits + sStart;
  n -= sStart;

  acp_char_t* f = aForms->fixed;
  acp_uint32_t k = 0;
  if (p <= 0) {
    f[k++] = '0';
    f[k++] = '.';
    for (acp_sint32_t z = 0; z < -p; z++) {
      f[k++] = '0';
    }
    memcpy(f + k, d, n);
    k += n;
  } else if (static_cast<acp_uint32_t>(p) < n) {
    memcpy(f, d, p);
    k = static_cast<acp_uint32_t>(p);
    f[k++] = '.';
    memcpy(f + k, d + p, n - p);
    k += n - p;
  } else {
    memcpy(f, d, n);
    k = n;
    for (acp_uint32_t z = n; z < static_cast<acp_uint32_t>(p); z++) {
      f[k++] = '0';
    }
  }
  aForms->fixedLength = k;

  acp_char_t* e = aForms->exponent;
  k = 0;
  e[k++] = d[0];
  e[k++] = '.';
  memcpy(e + k, d + 1, n - 1);
  k += n - 1;
  e[k++] = 'E';
  // One digit stands before the point in this form, so its exponent is p - 1, written without
  // leading zeros in one to three digits.
  const acp_sint32_t x = p - 1;
  e[k++] = x < 0 ? '-' : '+';
  const acp_sint32_t ax = x < 0 ? -x : x;
  if (ax >= 100) {
    e[k++] = static_cast<acp_char_t>('0' + ax / 100);
  }
  if (ax >= 10) {
    e[k++] = static_cast<acp_char_t>('0' + ax / 10 % 10);
  }
  e[k++] = static_cast<acp_char_t>('0' + ax % 10);
  aForms->exponentLength = k;
  aForms->negative = v.negative;
  return ACI_SUCCESS;
}

ACI_RC sTooLong() {
  (void)aciSetErrorCode(mtErrInvalidLength);
  return ACI_FAILURE;
}

}  // namespace

// The text buffer must hold at least the terminating NUL, which every successful path of the
// encoders writes.
void mtdEncodeCheckArguments(const void* aValue, const acp_uint8_t* aText, const acp_uint32_t* aTextLen,
                             const ACI_RC* aRet) {
  ACE_ASSERT(aValue != NULL);
  ACE_ASSERT(aText != NULL);
  ACE_ASSERT(*aTextLen > 0);
  ACE_ASSERT(aRet != NULL);
}

ACI_RC mtdEncodeNumericDefault(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize, acp_uint8_t* aCompileFmt,
                               acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen,
                               ACI_RC* aRet) {
  (void)aColumn;
  (void)aValueSize;
  (void)aCompileFmt;
  (void)aCompileFmtLen;
  mtdEncodeCheckArguments(aValue, aText, aTextLen, aRet);
  const acp_uint32_t sSize = *aTextLen;
  aText[0] = '\0';
  const mtdNumericType* v = static_cast<const mtdNumericType*>(aValue);
  const acp_char_t* sBody = "";
  acp_uint32_t sBodyLength = 0;
  acp_bool_t sNegative = ACP_FALSE;
  sForms sText;
  // Length 1 is zero; length 0 (NULL) keeps the empty body and encodes as empty text with success.
  if (v->length == 1) {
    sBody = "0";
    sBodyLength = 1;
  } else if (v->length > 1) {
    if (sBuildForms(v, &sText) != ACI_SUCCESS) {
      *aRet = ACI_FAILURE;
      return ACI_FAILURE;
    }
    sNegative = sText.negative;
    const acp_uint32_t sSign = sNegative == ACP_TRUE ? 1 : 0;
    // The fixed form is preferred while it fits 47 characters with its sign; otherwise the
    // exponent form is taken, and it can itself still be too long.
    if (sText.fixedLength + sSign <= kEncodeMaximum) {
      sBody = sText.fixed;
      sBodyLength = sText.fixedLength;
    } else {
      sBody = sText.exponent;
      sBodyLength = sText.exponentLength;
    }
  }
  const acp_uint32_t sLength = sBodyLength + (sNegative == ACP_TRUE ? 1 : 0);
  // One byte more than the text is needed for the terminator: with *aTextLen 5, 12.34 fails while
  // 1.5 fits.
  if (sLength > kEncodeMaximum || sLength + 1 > sSize) {
    // Never written past the caller's buffer.
    *aRet = ACI_FAILURE;
    return sTooLong();
  }
  acp_uint32_t k = 0;
  if (sNegative == ACP_TRUE) {
    aText[k++] = '-';
  }
  memcpy(aText + k, sBody, sBodyLength);
  aText[sLength] = '\0';
  *aTextLen = sLength;
  *aRet = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// No terminator and no 47-character limit here: NULL gives length 0, and the fixed form is used
// whenever it fits the space left after the sign, else the exponent form.
ACI_RC mtdFloat2String(acp_uint8_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t* aLength, const void* aValue) {
  *aLength = 0;
  const mtdNumericType* v = static_cast<const mtdNumericType*>(aValue);
  if (v->length == 0) {
    return ACI_SUCCESS;
  }
  if (v->length == 1) {
    if (aBufferSize == 0) {
      return sTooLong();
    }
    aBuffer[0] = '0';
    *aLength = 1;
    return ACI_SUCCESS;
  }
  sForms sText;
  if (sBuildForms(v, &sText) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  acp_uint32_t sSize = aBufferSize;
  acp_uint8_t* p = aBuffer;
  if (sText.negative == ACP_TRUE) {
    if (sSize == 0) {
      return sTooLong();
    }
    *p++ = '-';
    (*aLength)++;
    sSize--;
  }
  if (sText.fixedLength <= sSize) {
    memcpy(p, sText.fixed, sText.fixedLength);
    *aLength += sText.fixedLength;
  } else if (sText.exponentLength <= sSize) {
    memcpy(p, sText.exponent, sText.exponentLength);
    *aLength += sText.exponentLength;
  } else {
    return sTooLong();
  }
  return ACI_SUCCESS;
}

ACI_RC mtdEncodeCharDefault(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize, acp_uint8_t* aCompileFmt,
                            acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen, ACI_RC* aRet) {
  (void)aColumn;
  (void)aValueSize;
  (void)aCompileFmt;
  (void)aCompileFmtLen;
  mtdEncodeCheckArguments(aValue, aText, aTextLen, aRet);
  aText[0] = '\0';
  const acp_uint8_t* v = static_cast<const acp_uint8_t*>(aValue);
  acp_uint16_t L;
  memcpy(&L, v, sizeof(L));
  acp_uint32_t c = 0;
  if (L != 0) {
    // At most *aTextLen - 1 characters are copied so that the terminator fits; with length 10 and
    // *aTextLen 5, four are copied and *aRet is -1 while the return stays 0.
    c = *aTextLen > L ? L : *aTextLen - 1;
    memcpy(aText, v + 2, c);
  }
  aText[c] = '\0';
  *aTextLen = c;
  *aRet = c < L ? ACI_FAILURE : ACI_SUCCESS;
  return ACI_SUCCESS;
}
