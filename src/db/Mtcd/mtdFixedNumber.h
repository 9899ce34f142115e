// Slot functions shared by the fixed-size number modules (SMALLINT,
// INTEGER, BIGINT, REAL, DOUBLE): one template per slot over a traits
// record, so that the five modules carry one definition of each behaviour.
// Included only by the five module files.
//
// Traits record T:
//   Image           the machine image (int16_t ... double)
//   sModule()       the module record
//   sNull           the NULL image written by `null` and `value`
//   sIsNull(v)      the NULL rule (a whole class of patterns for REAL/DOUBLE)
//   sFormat         the text form of `encode`
//   kFloating       REAL/DOUBLE: literals through acpCStrToDouble
//   kLimit          integers: largest magnitude of a literal
//   kFlush          floating: magnitude below which a literal becomes 0
#ifndef MTD_FIXED_NUMBER_H
#define MTD_FIXED_NUMBER_H

#include <cmath>
#include <cstring>

#include "aceAssert.h"
#include "aciVa.h"
#include "acpCStrDouble.h"
#include "mtcHash.h"
#include "mtdEncode.h"
#include "mtcc.h"
#include "mtd.h"

namespace mtdFixed {

// Size of the NUL-terminated work copy of a floating literal.
constexpr acp_uint32_t kFloatLiteralMax = 1024;

template <typename T>
typename T::Image sRead(const void* aValue) {
  typename T::Image v;
  memcpy(&v, aValue, sizeof(v));
  return v;
}

template <typename T>
ACI_RC sInitialize(acp_uint32_t aNo) {
  return mtdInitializeModuleAndColumn(T::sModule(), aNo);
}

template <typename T>
ACI_RC sEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                 acp_sint32_t* aScale) {
  (void)aPrecision;
  (void)aScale;
  if (*aArguments != 0) {
    (void)aciSetErrorCode(mtErrInvalidPrecision);
    return ACI_FAILURE;
  }
  *aColumnSize = sizeof(typename T::Image);
  return ACI_SUCCESS;
}

// Integer literal: one optional sign, then decimal digits only. The limit is
// tested before each step, so no arithmetic wider than 64 bits is needed.
template <typename T>
ACI_RC sParseInteger(const acp_uint8_t* aText, acp_uint32_t aLength, typename T::Image* aResult) {
  acp_uint32_t i = 0;
  acp_bool_t sNegative = ACP_FALSE;
  if (aText[0] == '-' || aText[0] == '+') {
    sNegative = aText[0] == '-' ? ACP_TRUE : ACP_FALSE;
    i = 1;
  }
  if (i == aLength) {
    (void)aciSetErrorCode(mtErrInvalidLiteral);
    return ACI_FAILURE;
  }
  const acp_uint64_t sLimit = T::kLimit;
  acp_uint64_t sAcc = 0;
  for (; i < aLength; i++) {
    if (aText[i] < '0' || aText[i] > '9') {
      (void)aciSetErrorCode(mtErrInvalidLiteral);
      return ACI_FAILURE;
    }
    const acp_uint64_t d = static_cast<acp_uint64_t>(aText[i] - '0');
    if (sAcc > sLimit / 10 || (sAcc == sLimit / 10 && d > sLimit % 10)) {
      (void)aciSetErrorCode(mtErrValueOverflow);
      return ACI_FAILURE;
    }
    sAcc = sAcc * 10 + d;
  }
  const typename T::Image v = static_cast<typename T::Image>(sAcc);
  *aResult = sNegative == ACP_TRUE ? static_cast<typename T::Image>(-v) : v;
  return ACI_SUCCESS;
}

// Floating literal: the longest number at the start (trailing text ignored,
// no number reads as 0); -0 becomes 0, infinity and NaN overflow, tiny
// magnitudes flush to 0.
template <typename T>
ACI_RC sParseFloating(const acp_uint8_t* aText, acp_uint32_t aLength, typename T::Image* aResult) {
  if (aLength >= kFloatLiteralMax) {
    (void)aciSetErrorCode(mtErrInvalidLiteral);
    return ACI_FAILURE;
  }
  acp_char_t sBuffer[kFloatLiteralMax];
  memcpy(sBuffer, aText, aLength);
  sBuffer[aLength] = '\0';
  acp_double_t d = 0.0;
  (void)acpCStrToDouble(sBuffer, aLength, &d, nullptr);
  typename T::Image v;
  if (sizeof(v) == sizeof(acp_float_t) && std::isfinite(d) && std::fabs(d) >= 0x1.ffffffp+127) {
    // Rounds to a binary32 infinity: beyond the REAL range.
    (void)aciSetErrorCode(mtErrValueOverflow);
    return ACI_FAILURE;
  }
  v = static_cast<typename T::Image>(d);
  if (v == 0) {
    v = 0;  // -0 becomes +0
  }
  if (T::sIsNull(v)) {
    (void)aciSetErrorCode(mtErrValueOverflow);
    return ACI_FAILURE;
  }
  if (std::fabs(v) < T::kFlush) {
    v = 0;
  }
  *aResult = v;
  return ACI_SUCCESS;
}

template <typename T>
ACI_RC sValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
              acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  (void)aTemplate;
  typedef typename T::Image Image;
  const acp_uint64_t sOffset = (static_cast<acp_uint64_t>(*aValueOffset) + sizeof(Image) - 1) &
                               ~static_cast<acp_uint64_t>(sizeof(Image) - 1);
  if (sOffset + sizeof(Image) > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  Image v = T::sNull;
  if (aTokenLength > 0) {
    const acp_uint8_t* sText = static_cast<const acp_uint8_t*>(aToken);
    ACI_RC sRc;
    if constexpr (T::kFloating) {
      sRc = sParseFloating<T>(sText, aTokenLength, &v);
    } else {
      sRc = sParseInteger<T>(sText, aTokenLength, &v);
    }
    if (sRc != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  memcpy(static_cast<acp_uint8_t*>(aValue) + sOffset, &v, sizeof(v));
  aColumn->offset = static_cast<acp_uint32_t>(sOffset);
  *aValueOffset = static_cast<acp_uint32_t>(sOffset + sizeof(Image));
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

template <typename T>
acp_uint32_t sActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  (void)aColumn;
  (void)aRow;
  (void)aFlag;
  return sizeof(typename T::Image);
}

template <typename T>
void sNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  void* v = mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull);
  if (v != nullptr) {
    const typename T::Image n = T::sNull;
    memcpy(v, &n, sizeof(n));
  }
}

template <typename T>
acp_uint32_t sHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  const void* v = mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull);
  if (T::kFloating && T::sIsNull(sRead<T>(v))) {  // a NULL pattern leaves the hash
    return aHash;
  }
  return mtcHash(aHash, v, sizeof(typename T::Image));
}

template <typename T>
acp_bool_t sIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  const void* v = mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull);
  return T::sIsNull(sRead<T>(v)) ? ACP_TRUE : ACP_FALSE;
}

// Ascending three-way order of two images; NULL after every value, two
// NULLs equal.
template <typename T>
acp_sint32_t sCompareAsc(typename T::Image a, typename T::Image b) {
  const bool sNullA = T::sIsNull(a);
  const bool sNullB = T::sIsNull(b);
  if (sNullA || sNullB) {
    return sNullA ? (sNullB ? 0 : 1) : -1;
  }
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Descending: the opposite for values, NULL still last.
template <typename T>
acp_sint32_t sCompareDesc(typename T::Image a, typename T::Image b) {
  if (T::sIsNull(a) || T::sIsNull(b)) {
    return sCompareAsc<T>(a, b);
  }
  return sCompareAsc<T>(b, a);
}

template <typename T>
typename T::Image sMtd(const mtdValueInfo* aInfo) {
  return sRead<T>(mtdValueForModule(aInfo->column, aInfo->value, aInfo->flag, T::sModule()->staticNull));
}

template <typename T>
typename T::Image sStored(const mtdValueInfo* aInfo) {
  return sRead<T>(aInfo->value);
}

template <typename T>
acp_sint32_t sMtdMtdAsc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompareAsc<T>(sMtd<T>(a), sMtd<T>(b));
}
template <typename T>
acp_sint32_t sMtdMtdDesc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompareDesc<T>(sMtd<T>(a), sMtd<T>(b));
}
template <typename T>
acp_sint32_t sStoredMtdAsc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompareAsc<T>(sStored<T>(a), sMtd<T>(b));
}
template <typename T>
acp_sint32_t sStoredMtdDesc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompareDesc<T>(sStored<T>(a), sMtd<T>(b));
}
template <typename T>
acp_sint32_t sStoredStoredAsc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompareAsc<T>(sStored<T>(a), sStored<T>(b));
}
template <typename T>
acp_sint32_t sStoredStoredDesc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompareDesc<T>(sStored<T>(a), sStored<T>(b));
}

template <typename T>
void sEndian(void* aValue) {
  acp_uint8_t* p = static_cast<acp_uint8_t*>(aValue);
  for (acp_uint32_t i = 0, j = sizeof(typename T::Image) - 1; i < j; i++, j--) {
    const acp_uint8_t t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

template <typename T>
ACI_RC sValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  if (aValue == nullptr) {
    (void)aciSetErrorCode(mtErrInvalidValue);
    return ACI_FAILURE;
  }
  if (aValueSize != sizeof(typename T::Image)) {
    (void)aciSetErrorCode(mtErrInvalidValueSize);
    return ACI_FAILURE;
  }
  return mtcInitializeColumn(aColumn, T::sModule(), 0, 0, 0);
}

// The difference a - b of two non-NULL images as the selectivity reads it:
// exact for the integers, in the type's own width for REAL and DOUBLE.
template <typename T>
acp_double_t sSpan(typename T::Image a, typename T::Image b) {
  if constexpr (T::kFloating) {
    const typename T::Image d = a - b;
    return static_cast<acp_double_t>(d);
  } else {
    return static_cast<acp_double_t>(static_cast<__int128>(a) - static_cast<__int128>(b));
  }
}

template <typename T>
acp_double_t sSelectivity(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  typedef typename T::Image Image;
  const Image sColMax = sRead<T>(aColumnMax);
  const Image sColMin = sRead<T>(aColumnMin);
  const Image sMax = sRead<T>(aValueMax);
  const Image sMin = sRead<T>(aValueMin);
  if (T::sIsNull(sColMax) || T::sIsNull(sColMin) || T::sIsNull(sMax) || T::sIsNull(sMin)) {
    return 1.0 / 3.0;
  }
  if (sCompareAsc<T>(sColMin, sMax) > 0 || sCompareAsc<T>(sColMax, sMin) < 0) {
    return 0.0;
  }
  const Image sLow = sCompareAsc<T>(sMin, sColMin) > 0 ? sMin : sColMin;
  const Image sHigh = sCompareAsc<T>(sMax, sColMax) < 0 ? sMax : sColMax;
  const acp_double_t sColSpan = sSpan<T>(sColMax, sColMin);
  const acp_double_t sSpanValue = sSpan<T>(sHigh, sLow);
  if (!(sColSpan > 0.0) || (T::kFloating && sizeof(Image) == 8 && !std::isfinite(sColSpan))) {
    return 1.0 / 3.0;
  }
  if (!(sSpanValue > 0.0)) {
    return 0.0;
  }
  const acp_double_t sRatio = sSpanValue / sColSpan;
  if (T::kFloating) {
    const acp_double_t sBound = sizeof(Image) == 4 ? 3.4028234663852886e+38 : 1.7976931348623157e+308;
    if (!std::isfinite(sRatio) || sRatio > sBound) {
      return 0.0;
    }
  }
  return sRatio > 1.0 ? 1.0 : sRatio;
}

template <typename T>
ACI_RC sEncode(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize, acp_uint8_t* aCompileFmt,
               acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen, ACI_RC* aRet) {
  (void)aValueSize;
  (void)aCompileFmt;
  (void)aCompileFmtLen;
  mtdEncodeCheckArguments(aValue, aText, aTextLen, aRet);
  acp_char_t* sText = reinterpret_cast<acp_char_t*>(aText);
  sText[0] = '\0';
  *aRet = ACI_SUCCESS;
  const typename T::Image v = sRead<T>(mtdValueForModule(aColumn, aValue, MTD_OFFSET_USELESS, nullptr));
  if (!T::sIsNull(v)) {
    // A text that does not fit is cut and reported through the result.
    if (T::sAppend(sText, *aTextLen, v) < 0) {
      *aRet = ACI_FAILURE;
    }
  }
  *aTextLen = static_cast<acp_uint32_t>(strlen(sText));
  return ACI_SUCCESS;
}

template <typename T>
ACI_RC sStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                             acp_uint32_t aLength, const void* aValue) {
  (void)aDestValueOffset;
  if (aLength == 0) {
    const typename T::Image n = T::sNull;
    memcpy(aDestValue, &n, sizeof(n));
    return ACI_SUCCESS;
  }
  if (aLength != aColumnSize || aLength != sizeof(typename T::Image)) {
    (void)aciSetErrorCode(mtErrInvalidStoredValue);
    return ACI_FAILURE;
  }
  memcpy(aDestValue, aValue, aLength);
  return ACI_SUCCESS;
}

template <typename T>
acp_uint32_t sNullValueSize() {
  return sizeof(typename T::Image);
}

}  // namespace mtdFixed

// The slot list of a fixed-size number module, from `initialize` to
// `headerSize`, for its traits T and its own selectivity function.
#define MTD_FIXED_NUMBER_SLOTS(T, aSelectivity)                                                            \
  mtdFixed::sInitialize<T>, mtdFixed::sEstimate<T>, mtdFixed::sValue<T>, mtdFixed::sActualSize<T>,        \
      mtdGetPrecisionNA, mtdFixed::sNull<T>, mtdFixed::sHash<T>, mtdFixed::sIsNull<T>, mtdIsTrueNA,        \
      mtdFixed::sMtdMtdAsc<T>,                                                                             \
      {mtdFixed::sMtdMtdAsc<T>,    mtdFixed::sMtdMtdDesc<T>,       mtdFixed::sStoredMtdAsc<T>,             \
       mtdFixed::sStoredMtdDesc<T>, mtdFixed::sStoredStoredAsc<T>, mtdFixed::sStoredStoredDesc<T>},        \
      mtdCanonizeDefault, mtdFixed::sEndian<T>, mtdFixed::sValidate<T>, aSelectivity, mtdFixed::sEncode<T>, \
      mtdDecodeDefault, mtdCompileFmtDefault, mtdValueFromOracleDefault, mtdMakeColumnInfoDefault,          \
      mtdFixed::sStoredValue2MtdValue<T>, mtdFixed::sNullValueSize<T>, mtdHeaderSizeDefault

#endif  // MTD_FIXED_NUMBER_H
