// Slot functions shared by the FLOAT and NUMERIC modules (and lent to
// NUMBER): one template per slot over a traits record. Included only by the
// three module files.
//
// Image: mtdNumericType (mtcNumeric.h). A stored piece is the image without
// its length byte; the piece's own length (0 = NULL) stands for it.
//
// Traits record T:
//   sModule()      the module record
//   kArguments     argument count a literal's column gets (FLOAT 1, NUMERIC 2)
#ifndef MTD_NUMERIC_BASE_H
#define MTD_NUMERIC_BASE_H

#include <cmath>
#include <cstring>

#include "acpCStrDouble.h"
#include "mtcHash.h"
#include "mtcNumeric.h"
#include "mtcaCTypes.h"
#include "mtcc.h"
#include "mtd.h"
#include "mtdEncode.h"

namespace mtdNumeric {

constexpr acp_sint32_t kScaleMinimum = -84;
constexpr acp_sint32_t kScaleMaximum = 128;
// Room a literal needs at the value offset (image of 22 bytes and one spare).
constexpr acp_uint32_t kLiteralRoom = 23;
// Characters of the text form of a selectivity span.
constexpr acp_uint16_t kSpanTextMaximum = 60;

inline acp_uint32_t sColumnSize(acp_sint32_t aPrecision) {
  return static_cast<acp_uint32_t>(aPrecision + 2) / 2 + 3;
}

inline ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// Significant decimal digits: 2 per byte, less one for a first digit below
// 10 and one for a last digit that is a multiple of 10. NULL and zero: 0.
inline acp_sint32_t sSignificantDigits(const mtcNumericParts& v) {
  if (v.count == 0) {
    return 0;
  }
  acp_sint32_t n = 2 * static_cast<acp_sint32_t>(v.count);
  if (v.digits[0] < 10) {
    n--;
  }
  if (v.digits[v.count - 1] % 10 == 0) {
    n--;
  }
  return n;
}

template <typename T>
const mtdNumericType* sImage(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return static_cast<const mtdNumericType*>(mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull));
}

template <typename T>
acp_uint32_t sActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return sImage<T>(aColumn, aRow, aFlag)->length + 1u;
}

template <typename T>
ACI_RC sGetPrecision(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag, acp_sint32_t* aPrecision,
                     acp_sint32_t* aScale) {
  return mtcGetPrecisionScaleFloat(sImage<T>(aColumn, aRow, aFlag), aPrecision, aScale);
}

template <typename T>
void sNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  void* v = mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull);
  if (v != nullptr) {
    static_cast<mtdNumericType*>(v)->length = 0;
  }
}

template <typename T>
acp_uint32_t sHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  const mtdNumericType* v = sImage<T>(aColumn, aRow, aFlag);
  return mtcHashWithExponent(aHash, &v->signExponent, v->length);
}

template <typename T>
acp_bool_t sIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return sImage<T>(aColumn, aRow, aFlag)->length == 0 ? ACP_TRUE : ACP_FALSE;
}

struct sBytes {
  const acp_uint8_t* bytes;  // from signExponent on
  acp_uint32_t length;
};

template <typename T>
sBytes sMtd(const mtdValueInfo* aInfo) {
  const mtdNumericType* v = sImage<T>(aInfo->column, aInfo->value, aInfo->flag);
  return sBytes{&v->signExponent, v->length};
}

inline sBytes sStored(const mtdValueInfo* aInfo) {
  return sBytes{static_cast<const acp_uint8_t*>(aInfo->value), aInfo->length};
}

// Byte order of the images: on an equal prefix the longer positive value is
// the greater, the longer negative one the lesser. NULL last in both orders.
inline acp_sint32_t sCompare(const sBytes& a, const sBytes& b, bool aDescending) {
  if (a.length == 0 || b.length == 0) {
    return a.length == 0 ? (b.length == 0 ? 0 : 1) : -1;
  }
  const sBytes& x = aDescending ? b : a;
  const sBytes& y = aDescending ? a : b;
  const int c = memcmp(x.bytes, y.bytes, x.length < y.length ? x.length : y.length);
  if (c != 0 || x.length == y.length) {
    return c;
  }
  const bool sPositive = (x.bytes[0] & 0x80) != 0;
  return (x.length > y.length) == sPositive ? 1 : -1;
}

template <typename T>
acp_sint32_t sMtdMtdAsc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare(sMtd<T>(a), sMtd<T>(b), false);
}
template <typename T>
acp_sint32_t sMtdMtdDesc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare(sMtd<T>(a), sMtd<T>(b), true);
}
template <typename T>
acp_sint32_t sStoredMtdAsc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare(sStored(a), sMtd<T>(b), false);
}
template <typename T>
acp_sint32_t sStoredMtdDesc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare(sStored(a), sMtd<T>(b), true);
}
template <typename T>
acp_sint32_t sStoredStoredAsc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare(sStored(a), sStored(b), false);
}
template <typename T>
acp_sint32_t sStoredStoredDesc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare(sStored(a), sStored(b), true);
}

inline void sEndian(void* aValue) { (void)aValue; }

// Literal text through mtcMakeNumeric (20 digits), at the value offset.
template <typename T>
ACI_RC sValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
              acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  (void)aTemplate;
  if (aValueSize < static_cast<acp_uint64_t>(*aValueOffset) + kLiteralRoom) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdNumericType* v = reinterpret_cast<mtdNumericType*>(static_cast<acp_uint8_t*>(aValue) + *aValueOffset);
  if (mtcMakeNumeric(v, MTD_NUMERIC_MANTISSA_MAXIMUM, static_cast<const acp_uint8_t*>(aToken), aTokenLength) !=
      ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  acp_sint32_t p = 0, s = 0;
  (void)mtcGetPrecisionScaleFloat(v, &p, &s);
  aColumn->precision = p;
  aColumn->scale = s;
  aColumn->flag = T::kArguments;
  if (T::kArguments == 1) {
    aColumn->scale = 0;
  }
  if (p > MTD_NUMERIC_PRECISION_MAXIMUM) {
    return sFail(mtErrInvalidPrecision);
  }
  if (T::kArguments == 2 && (s < kScaleMinimum || s > kScaleMaximum)) {
    return sFail(mtErrInvalidScale);
  }
  aColumn->size = sColumnSize(p);
  aColumn->offset = *aValueOffset;
  *aValueOffset += aColumn->size;
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// An image received from elsewhere: digits 0..99, no leading or trailing
// zero digit, at most 20 mantissa bytes.
template <typename T>
ACI_RC sValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  if (aValue == nullptr) {
    return sFail(mtErrInvalidValue);
  }
  const mtdNumericType* v = static_cast<const mtdNumericType*>(aValue);
  if (aValueSize == 0 || aValueSize != v->length + 1u) {
    return sFail(mtErrInvalidValueSize);
  }
  mtcNumericParts sParts;
  sParts.count = 0;
  if (v->length == 1 && v->signExponent != 0x80) {
    return sFail(mtErrInvalidValue);
  }
  if (v->length > 1) {
    if (mtcNumericSplit(v, &sParts) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    for (acp_uint32_t i = 0; i + 1 < v->length; i++) {
      if (v->mantissa[i] > 99) {
        return sFail(mtErrInvalidValue);
      }
    }
    if (sParts.digits[0] == 0 || sParts.digits[sParts.count - 1] == 0) {
      return sFail(mtErrInvalidValue);
    }
  }
  return mtcInitializeColumn(aColumn, T::sModule(), 1, sSignificantDigits(sParts), 0);
}

// The foreign database's NUMBER bytes: exponent byte, digits + 1 (positive)
// or 101 - digit closed by 102 (negative). Inputs longer than any image
// holds (21 positive, 22 negative bytes) are refused.
template <typename T>
ACI_RC sValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                        const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult) {
  if (aValueSize < static_cast<acp_uint64_t>(*aValueOffset) + kLiteralRoom) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdNumericType* v = reinterpret_cast<mtdNumericType*>(static_cast<acp_uint8_t*>(aValue) + *aValueOffset);
  const acp_uint8_t* in = static_cast<const acp_uint8_t*>(aOracleValue);
  if (aOracleLength <= 0) {
    v->length = 0;
  } else if (aOracleLength == 1) {
    if (in[0] != 128) {
      return sFail(mtErrInvalidLiteral);
    }
    v->length = 1;
    v->signExponent = 0x80;
  } else if ((in[0] & 0x80) != 0) {
    if (aOracleLength > static_cast<acp_sint32_t>(MTD_NUMERIC_MANTISSA_MAXIMUM) + 1) {
      return sFail(mtErrInvalidLength);
    }
    if (in[0] == 128) {
      v->length = 1;
      v->signExponent = 0x80;
    } else {
      v->length = static_cast<acp_uint8_t>(aOracleLength);
      v->signExponent = in[0];
      for (acp_sint32_t i = 1; i < aOracleLength; i++) {
        v->mantissa[i - 1] = static_cast<acp_uint8_t>(in[i] - 1);
      }
    }
  } else {
    if (aOracleLength > static_cast<acp_sint32_t>(MTD_NUMERIC_MANTISSA_MAXIMUM) + 2) {
      return sFail(mtErrInvalidLength);
    }
    if (in[0] == 127) {
      v->length = 1;
      v->signExponent = 0x80;
    } else {
      if (in[aOracleLength - 1] != 102) {
        return sFail(mtErrInvalidLiteral);
      }
      v->length = static_cast<acp_uint8_t>(aOracleLength - 1);
      v->signExponent = static_cast<acp_uint8_t>(in[0] + 1);
      for (acp_sint32_t i = 1; i < aOracleLength - 1; i++) {
        v->mantissa[i - 1] = static_cast<acp_uint8_t>(in[i] - 2);
      }
    }
  }
  if (T::sModule()->validate(aColumn, v, v->length + 1u) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// A stored piece (the image without its length byte); the bound is summed
// in 64 bits.
template <typename T>
ACI_RC sStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                             acp_uint32_t aLength, const void* aValue) {
  mtdNumericType* v = static_cast<mtdNumericType*>(aDestValue);
  if (aLength == 0) {
    v->length = 0;
    return ACI_SUCCESS;
  }
  if (static_cast<acp_uint64_t>(aDestValueOffset) + aLength + 1 > aColumnSize ||
      aLength > MTD_NUMERIC_MANTISSA_MAXIMUM + 1) {
    return sFail(mtErrInvalidStoredValue);
  }
  v->length = static_cast<acp_uint8_t>(aLength);
  memcpy(&v->signExponent, aValue, aLength);
  return ACI_SUCCESS;
}

inline acp_uint32_t sOne() { return 1; }

// A span hi - lo read back as a double through its exact text; aFailed when
// any step fails or the span is not a finite positive number.
inline acp_double_t sSpan(const mtdNumericType* aHigh, const mtdNumericType* aLow, bool* aFailed) {
  acp_uint8_t sDiff[MTD_NUMERIC_SIZE_MAXIMUM + 2];
  mtdNumericType* d = reinterpret_cast<mtdNumericType*>(sDiff);
  *aFailed = true;
  if (mtcSubtractFloat(d, MTD_NUMERIC_PRECISION_MAXIMUM, aHigh, aLow) != ACI_SUCCESS || d->length == 0) {
    return 0.0;
  }
  acp_uint8_t sText[2 + kSpanTextMaximum + 1];
  if (mtaVarcharExact(sText, kSpanTextMaximum, &d->signExponent, d->length) != 0) {
    return 0.0;
  }
  const acp_uint32_t sLength = (static_cast<acp_uint32_t>(sText[0]) << 8) | sText[1];
  if (sLength > kSpanTextMaximum) {
    return 0.0;
  }
  sText[2 + sLength] = '\0';
  acp_double_t x = 0.0;
  (void)acpCStrToDouble(reinterpret_cast<acp_char_t*>(sText + 2), sLength, &x, nullptr);
  if (!std::isfinite(x) || !(x > 0.0)) {
    return 0.0;
  }
  *aFailed = false;
  return x;
}

template <typename T>
acp_double_t sSelectivity(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  const mtdNumericType* sColMax = static_cast<const mtdNumericType*>(aColumnMax);
  const mtdNumericType* sColMin = static_cast<const mtdNumericType*>(aColumnMin);
  const mtdNumericType* sMax = static_cast<const mtdNumericType*>(aValueMax);
  const mtdNumericType* sMin = static_cast<const mtdNumericType*>(aValueMin);
  if (sColMax->length == 0 || sColMin->length == 0 || sMax->length == 0 || sMin->length == 0) {
    return 1.0 / 3.0;
  }
  auto sAsc = [](const mtdNumericType* a, const mtdNumericType* b) {
    return sCompare(sBytes{&a->signExponent, a->length}, sBytes{&b->signExponent, b->length}, false);
  };
  if (sAsc(sColMin, sMax) > 0 || sAsc(sColMax, sMin) < 0) {
    return 0.0;
  }
  const mtdNumericType* sLow = sAsc(sMin, sColMin) > 0 ? sMin : sColMin;
  const mtdNumericType* sHigh = sAsc(sMax, sColMax) < 0 ? sMax : sColMax;
  bool sFailed = false;
  const acp_double_t sColSpan = sSpan(sColMax, sColMin, &sFailed);
  if (sFailed) {
    return 1.0 / 3.0;
  }
  const acp_double_t sBoundSpan = sSpan(sHigh, sLow, &sFailed);
  if (sFailed) {
    return 0.0;
  }
  const acp_double_t sRatio = sBoundSpan / sColSpan;
  return sRatio > 1.0 ? 1.0 : sRatio;
}

}  // namespace mtdNumeric

// FLOAT rounding of a value to aPrecision significant digits, half away
// from zero, into aBuffer; *aCanonized is aValue when it has no more digits.
ACI_RC mtdFloatRound(void** aCanonized, void* aValue, acp_sint32_t aPrecision);

// The slot list of FLOAT and NUMERIC, for traits T, the module and its own
// estimate, value, canonize and selectivity functions.
#define MTD_NUMERIC_SLOTS(T, aModule, aEstimate, aValue, aCanonize, aSelectivity, aValueFromOracle)            \
  mtdInitializeFor<aModule>, aEstimate, aValue, mtdNumeric::sActualSize<T>, mtdNumeric::sGetPrecision<T>,     \
      mtdNumeric::sNull<T>, mtdNumeric::sHash<T>, mtdNumeric::sIsNull<T>, mtdIsTrueNA,                         \
      mtdNumeric::sMtdMtdAsc<T>,                                                                               \
      {mtdNumeric::sMtdMtdAsc<T>,    mtdNumeric::sMtdMtdDesc<T>,       mtdNumeric::sStoredMtdAsc<T>,           \
       mtdNumeric::sStoredMtdDesc<T>, mtdNumeric::sStoredStoredAsc<T>, mtdNumeric::sStoredStoredDesc<T>},      \
      aCanonize, mtdNumeric::sEndian, mtdNumeric::sValidate<T>, aSelectivity, mtdEncodeNumericDefault,        \
      mtdDecodeDefault, mtdCompileFmtDefault, aValueFromOracle, mtdMakeColumnInfoDefault,                     \
      mtdNumeric::sStoredValue2MtdValue<T>, mtdNumeric::sOne, mtdNumeric::sOne

#endif  // MTD_NUMERIC_BASE_H
