// Slot functions shared by the CHAR and VARCHAR modules (one template per
// slot over a traits record, so that both modules carry one definition of
// each behaviour). Included only by the two module files.
//
// Image `mtdCharType`: a 16-bit length in host order (0 = NULL), then the
// characters, 2-byte aligned; actual size length + 2, literals up to 65534
// bytes. Stored pieces are the characters alone, their count in the low 16
// bits of mtdValueInfo::length.
//
// Traits record T:
//   sModule()          the module record
//   sCompare(a, la, b, lb)  ascending order of two non-NULL texts
//   kPad               CHAR: canonize pads to the precision; VARCHAR only checks
#ifndef MTD_CHAR_BASE_H
#define MTD_CHAR_BASE_H

#include <cstring>

#include "mtcHash.h"
#include "mtdEncode.h"
#include "mtcc.h"
#include "mtd.h"

struct mtdCharType {
  acp_uint16_t length;
  acp_uint8_t value[1];
};

namespace mtdChar {

constexpr acp_uint32_t kLengthMaximum = 65534;
constexpr acp_uint32_t kHeader = 2;

inline acp_uint16_t sLengthOf(const void* aImage) {
  acp_uint16_t l;
  memcpy(&l, aImage, sizeof(l));
  return l;
}

inline void sSetLength(void* aImage, acp_uint32_t aLength) {
  const acp_uint16_t l = static_cast<acp_uint16_t>(aLength);
  memcpy(aImage, &l, sizeof(l));
}

template <typename T>
ACI_RC sEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                 acp_sint32_t* aScale) {
  (void)aScale;
  if (*aArguments == 0) {
    *aArguments = 1;
    *aPrecision = 1;
  }
  if (*aArguments != 1) {
    (void)aciSetErrorCode(mtErrInvalidScale);
    return ACI_FAILURE;
  }
  if (static_cast<acp_uint32_t>(*aPrecision) > kLengthMaximum) {
    (void)aciSetErrorCode(mtErrInvalidLength);
    return ACI_FAILURE;
  }
  *aColumnSize = static_cast<acp_uint32_t>(*aPrecision) + kHeader;
  return ACI_SUCCESS;
}

// Sets the column for one argument of aPrecision (scale 0) and its size.
inline void sShapeColumn(mtcColumn* aColumn, acp_sint32_t aPrecision) {
  aColumn->flag = 1;
  aColumn->precision = aPrecision;
  aColumn->scale = 0;
  aColumn->size = static_cast<acp_uint32_t>(aPrecision) + kHeader;
}

// Literal text between the quotes: a doubled quote is one quote byte; a
// lone quote is mtErrInvalidLiteral. No room: *aResult -1, return 0, the
// value offset unchanged.
template <typename T>
ACI_RC sValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
              acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  (void)aTemplate;
  *aResult = ACI_SUCCESS;
  const acp_uint64_t sOffset = (static_cast<acp_uint64_t>(*aValueOffset) + 1) & ~static_cast<acp_uint64_t>(1);
  const acp_uint64_t sBytes = sOffset + kHeader;
  if (sBytes >= aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  acp_uint8_t* sOut = static_cast<acp_uint8_t*>(aValue);
  const acp_uint8_t* sText = static_cast<const acp_uint8_t*>(aToken);
  acp_uint64_t w = 0;
  for (acp_uint32_t i = 0; i < aTokenLength; i++) {
    if (sText[i] == '\'') {
      if (i + 1 >= aTokenLength || sText[i + 1] != '\'') {
        (void)aciSetErrorCode(mtErrInvalidLiteral);
        return ACI_FAILURE;
      }
      i++;
    }
    if (w > 0 && sBytes + w >= aValueSize) {
      *aResult = ACI_FAILURE;
      return ACI_SUCCESS;
    }
    sOut[sBytes + w] = sText[i];
    w++;
  }
  if (w > kLengthMaximum) {
    (void)aciSetErrorCode(mtErrInvalidLength);
    return ACI_FAILURE;
  }
  sSetLength(sOut + sOffset, static_cast<acp_uint32_t>(w));
  // An empty literal is NULL in a column of precision 1.
  sShapeColumn(aColumn, w == 0 ? 1 : static_cast<acp_sint32_t>(w));
  aColumn->offset = static_cast<acp_uint32_t>(sOffset);
  *aValueOffset = static_cast<acp_uint32_t>(sOffset + kHeader + w);
  return ACI_SUCCESS;
}

template <typename T>
acp_uint32_t sActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return sLengthOf(mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull)) + kHeader;
}

template <typename T>
ACI_RC sGetPrecision(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag, acp_sint32_t* aPrecision,
                     acp_sint32_t* aScale) {
  *aPrecision = sLengthOf(mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull));
  *aScale = 0;
  return ACI_SUCCESS;
}

template <typename T>
void sNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  void* v = mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull);
  if (v != nullptr) {
    sSetLength(v, 0);
  }
}

template <typename T>
acp_uint32_t sHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  const acp_uint8_t* v =
      static_cast<const acp_uint8_t*>(mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull));
  return mtcHashWithoutSpace(aHash, v + kHeader, sLengthOf(v));
}

template <typename T>
acp_bool_t sIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return sLengthOf(mtdValueForModule(aColumn, aRow, aFlag, T::sModule()->staticNull)) == 0 ? ACP_TRUE : ACP_FALSE;
}

// One side of a comparison: the characters and their count.
struct sText {
  const acp_uint8_t* bytes;
  acp_uint32_t length;
};

template <typename T>
sText sMtd(const mtdValueInfo* aInfo) {
  const acp_uint8_t* v = static_cast<const acp_uint8_t*>(
      mtdValueForModule(aInfo->column, aInfo->value, aInfo->flag, T::sModule()->staticNull));
  return sText{v + kHeader, sLengthOf(v)};
}

template <typename T>
sText sStored(const mtdValueInfo* aInfo) {
  return sText{static_cast<const acp_uint8_t*>(aInfo->value), aInfo->length & 0xFFFF};
}

// NULL after every value in both orders; descending is the ascending order
// of the swapped pair.
template <typename T>
acp_sint32_t sCompare(const sText& a, const sText& b, bool aDescending) {
  if (a.length == 0 || b.length == 0) {
    return a.length == 0 ? (b.length == 0 ? 0 : 1) : -1;
  }
  return aDescending ? T::sCompare(b.bytes, b.length, a.bytes, a.length)
                     : T::sCompare(a.bytes, a.length, b.bytes, b.length);
}

template <typename T>
acp_sint32_t sMtdMtdAsc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare<T>(sMtd<T>(a), sMtd<T>(b), false);
}
template <typename T>
acp_sint32_t sMtdMtdDesc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare<T>(sMtd<T>(a), sMtd<T>(b), true);
}
template <typename T>
acp_sint32_t sStoredMtdAsc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare<T>(sStored<T>(a), sMtd<T>(b), false);
}
template <typename T>
acp_sint32_t sStoredMtdDesc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare<T>(sStored<T>(a), sMtd<T>(b), true);
}
template <typename T>
acp_sint32_t sStoredStoredAsc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare<T>(sStored<T>(a), sStored<T>(b), false);
}
template <typename T>
acp_sint32_t sStoredStoredDesc(mtdValueInfo* a, mtdValueInfo* b) {
  return sCompare<T>(sStored<T>(a), sStored<T>(b), true);
}

template <typename T>
ACI_RC sCanonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo, const mtcColumn* aColumn,
                 void* aValue, mtcEncryptInfo* aColumnInfo, mtcTemplate* aTemplate) {
  (void)aCanonInfo;
  (void)aColumnInfo;
  (void)aTemplate;
  const acp_uint8_t* v = static_cast<const acp_uint8_t*>(
      mtdValueForModule(aColumn, aValue, MTD_OFFSET_USELESS, T::sModule()->staticNull));
  const acp_uint32_t l = sLengthOf(v);
  const acp_uint32_t p = static_cast<acp_uint32_t>(aCanon->precision);
  const bool sAsItIs = T::kPad ? (l == p || l == 0) : l <= p;
  if (sAsItIs) {
    *aCanonized = aValue;
    return ACI_SUCCESS;
  }
  if (l > p) {
    (void)aciSetErrorCode(mtErrInvalidLength);
    return ACI_FAILURE;
  }
  // CHAR: the characters padded with blanks to the precision, in the
  // caller's buffer.
  acp_uint8_t* sOut = static_cast<acp_uint8_t*>(*aCanonized);
  sSetLength(sOut, p);
  memmove(sOut + kHeader, v + kHeader, l);
  memset(sOut + kHeader + l, 0x20, p - l);
  return ACI_SUCCESS;
}

template <typename T>
void sEndian(void* aValue) {
  acp_uint8_t* p = static_cast<acp_uint8_t*>(aValue);
  const acp_uint8_t t = p[0];
  p[0] = p[1];
  p[1] = t;
}

template <typename T>
ACI_RC sValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  if (aValue == nullptr) {
    (void)aciSetErrorCode(mtErrInvalidValue);
    return ACI_FAILURE;
  }
  if (aValueSize < kHeader || aValueSize != sLengthOf(aValue) + kHeader) {
    (void)aciSetErrorCode(mtErrInvalidValueSize);
    return ACI_FAILURE;
  }
  return mtcInitializeColumn(aColumn, T::sModule(), 1, sLengthOf(aValue), 0);
}

// Raw text without quote processing.
template <typename T>
ACI_RC sValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                        const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult) {
  const acp_uint32_t n = aOracleLength < 0 ? 0 : static_cast<acp_uint32_t>(aOracleLength);
  const acp_sint32_t sPrecision = n == 0 ? 1 : static_cast<acp_sint32_t>(n);
  if (mtcInitializeColumn(aColumn, T::sModule(), 1, sPrecision, 0) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (n > kLengthMaximum) {
    (void)aciSetErrorCode(mtErrInvalidLength);
    return ACI_FAILURE;
  }
  sShapeColumn(aColumn, sPrecision);
  const acp_uint64_t sOffset = (static_cast<acp_uint64_t>(*aValueOffset) + 1) & ~static_cast<acp_uint64_t>(1);
  if (sOffset + aColumn->size > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  acp_uint8_t* sOut = static_cast<acp_uint8_t*>(aValue) + sOffset;
  sSetLength(sOut, n);
  memcpy(sOut + kHeader, aOracleValue, n);
  aColumn->offset = static_cast<acp_uint32_t>(sOffset);
  *aValueOffset = static_cast<acp_uint32_t>(sOffset + aColumn->size);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// One piece of a stored value at aDestValueOffset; the bound is summed in
// 64 bits so that a large offset cannot wrap past the column size.
template <typename T>
ACI_RC sStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                             acp_uint32_t aLength, const void* aValue) {
  acp_uint8_t* sOut = static_cast<acp_uint8_t*>(aDestValue);
  if (aDestValueOffset == 0 && aLength == 0) {
    sSetLength(sOut, 0);
    return ACI_SUCCESS;
  }
  const acp_uint64_t sEnd = static_cast<acp_uint64_t>(aDestValueOffset) + aLength;
  if (sEnd + kHeader > aColumnSize || sEnd > kLengthMaximum) {
    (void)aciSetErrorCode(mtErrInvalidStoredValue);
    return ACI_FAILURE;
  }
  sSetLength(sOut, aDestValueOffset + aLength);
  memcpy(sOut + kHeader + aDestValueOffset, aValue, aLength);
  return ACI_SUCCESS;
}

inline acp_uint32_t sHeaderSize() { return kHeader; }

}  // namespace mtdChar

// The slots of a character module (CHAR and VARCHAR carry the same list with
// their own traits, comparisons and selectivity).
#define MTD_CHAR_SLOTS(T, aModule, aSelectivity)                                                                      \
  mtdInitializeFor<aModule>, mtdChar::sEstimate<T>, mtdChar::sValue<T>, mtdChar::sActualSize<T>,    \
      mtdChar::sGetPrecision<T>, mtdChar::sNull<T>, mtdChar::sHash<T>, mtdChar::sIsNull<T>, mtdIsTrueNA,      \
      mtdChar::sMtdMtdAsc<T>,                                                                                 \
      {mtdChar::sMtdMtdAsc<T>,    mtdChar::sMtdMtdDesc<T>,       mtdChar::sStoredMtdAsc<T>,                   \
       mtdChar::sStoredMtdDesc<T>, mtdChar::sStoredStoredAsc<T>, mtdChar::sStoredStoredDesc<T>},              \
      mtdChar::sCanonize<T>, mtdChar::sEndian<T>, mtdChar::sValidate<T>, aSelectivity, mtdEncodeCharDefault, \
      mtdDecodeDefault, mtdCompileFmtDefault, mtdChar::sValueFromOracle<T>, mtdMakeColumnInfoDefault,         \
      mtdChar::sStoredValue2MtdValue<T>, mtdChar::sHeaderSize, mtdChar::sHeaderSize

#endif  // MTD_CHAR_BASE_H
