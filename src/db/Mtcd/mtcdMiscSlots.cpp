// Own slots of BOOLEAN, INTERVAL, LIST and the NULL type.
#include "mtcdMiscSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acpCStrDouble.h"
#include "aciErrorMgr.h"
#include "mtcHash.h"
#include "mtcMakeValue.h"
#include "mtcd.h"
#include "mtcdExtendedPrivate.h"
#include "mtd.h"

namespace {

// An INTERVAL is NULL when both of its 64-bit fields hold this pattern, as mtcdInterval's static
// NULL does.
constexpr acp_uint64_t kIntervalNullField = 0x8000000000000000ULL;
constexpr acp_uint32_t kIntervalSize = sizeof(mtdIntervalType);

ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// ASCII upper-case letters in the token are lowered before comparing, so aWord must be given in
// lower case. For example, "TRUE" and "True" both match "true", but the lengths must be equal.
bool sIsWord(const void* aToken, acp_uint32_t aLength, const char* aWord) {
  const acp_uint32_t n = static_cast<acp_uint32_t>(strlen(aWord));
  if (aLength != n) {
    return false;
  }
  const acp_uint8_t* t = static_cast<const acp_uint8_t*>(aToken);
  for (acp_uint32_t i = 0; i < n; i++) {
    const acp_uint8_t c = (t[i] >= 'A' && t[i] <= 'Z') ? static_cast<acp_uint8_t>(t[i] + 32) : t[i];
    if (c != static_cast<acp_uint8_t>(aWord[i])) {
      return false;
    }
  }
  return true;
}

// The estimate of the fixed-size types: no type argument, a fixed size.
ACI_RC sEstimateFixed(acp_uint32_t* aColumnSize, const acp_uint32_t* aArguments, acp_uint32_t aSize) {
  // A fixed-size type takes no arguments, so any argument count fails with mtErrInvalidLength.
  if (*aArguments != 0) {
    return sFail(mtErrInvalidLength);
  }
  *aColumnSize = aSize;
  return ACI_SUCCESS;
}

// Validation of the fixed-size types: present, of the size, then the column.
ACI_RC sValidateFixed(mtcColumn* aColumn, const void* aValue, acp_uint32_t aValueSize, acp_uint32_t aSize,
                      const mtdModule* aModule) {
  if (aValue == nullptr) {
    return sFail(mtErrInvalidValue);
  }
  if (aValueSize != aSize) {
    return sFail(mtErrInvalidValueSize);
  }
  // The column is set with zero arguments, precision and scale.
  mtcdSetColumn(aColumn, aModule, 0, 0, 0);
  return ACI_SUCCESS;
}

const acp_uint8_t* sBoolean(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return static_cast<const acp_uint8_t*>(mtdValueForModule(aColumn, aRow, aFlag, mtcdBoolean.staticNull));
}

const mtdIntervalType* sInterval(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return static_cast<const mtdIntervalType*>(mtdValueForModule(aColumn, aRow, aFlag, mtcdInterval.staticNull));
}

bool sIntervalIsNull(const mtdIntervalType* aValue) {
  // Both fields must hold the marker; a single marker field still counts as a value.
  return static_cast<acp_uint64_t>(aValue->second) == kIntervalNullField &&
         static_cast<acp_uint64_t>(aValue->microsecond) == kIntervalNullField;
}

acp_sint32_t sIntervalCompare(const mtdValueInfo* a1, const mtdValueInfo* a2, bool aDescending) {
  const mtdIntervalType* v1 = sInterval(a1->column, a1->value, a1->flag);
  const mtdIntervalType* v2 = sInterval(a2->column, a2->value, a2->flag);
  const bool n1 = sIntervalIsNull(v1), n2 = sIntervalIsNull(v2);
  // NULL sorts after every value in both directions, because this return happens before
  // aDescending is applied.
  if (n1 || n2) {
    return n1 == n2 ? 0 : (n1 ? 1 : -1);
  }
  acp_sint32_t order = 0;
  // Seconds decide first and microseconds break ties; for example, (1 s, 900000 us) sorts before
  // (2 s, 0 us).
  if (v1->second != v2->second) {
    order = v1->second < v2->second ? -1 : 1;
  } else if (v1->microsecond != v2->microsecond) {
    order = v1->microsecond < v2->microsecond ? -1 : 1;
  }
  return aDescending ? -order : order;
}

// A piece of exactly the column size is copied, length 0 is NULL.
ACI_RC sStoredFixed(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aLength, const void* aValue,
                    acp_uint32_t aSize, const void* aNull) {
  if (aLength == 0) {
    memcpy(aDestValue, aNull, aSize);
    return ACI_SUCCESS;
  }
  // The length must equal the column size and cover the image; only the first aSize bytes are
  // copied.
  if (aLength != aColumnSize || aLength < aSize) {
    return sFail(mtErrInvalidStoredValue);
  }
  memcpy(aDestValue, aValue, aSize);
  return ACI_SUCCESS;
}

}  // namespace

// BOOLEAN

ACI_RC mtdBooleanEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t*, acp_sint32_t*) {
  return sEstimateFixed(aColumnSize, aArguments, 1);
}

// *aResult starts as failure so that the early lack-of-room return reports it. No alignment is
// applied, since the value is one byte.
ACI_RC mtdBooleanValue(mtcTemplate*, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                       acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  *aResult = ACI_FAILURE;
  if (static_cast<acp_uint64_t>(*aValueOffset) + 1 > aValueSize) {
    return ACI_SUCCESS;
  }
  acp_uint8_t value;
  // Matching ignores case. An empty token or "null" stores the NULL byte, and any other text is an
  // error.
  if (sIsWord(aToken, aTokenLength, "false")) {
    value = MTD_BOOLEAN_FALSE;
  } else if (sIsWord(aToken, aTokenLength, "true")) {
    value = MTD_BOOLEAN_TRUE;
  } else if (aTokenLength == 0 || sIsWord(aToken, aTokenLength, "null")) {
    value = MTD_BOOLEAN_NULL;
  } else {
    return sFail(mtErrInvalidLiteral);
  }
  static_cast<acp_uint8_t*>(aValue)[*aValueOffset] = value;
  aColumn->offset = *aValueOffset;
  *aValueOffset += 1;
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

acp_uint32_t mtdBooleanActualSize(const mtcColumn*, const void*, acp_uint32_t) { return 1; }

void mtdBooleanNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  acp_uint8_t* value = static_cast<acp_uint8_t*>(mtdValueForModule(aColumn, aRow, aFlag, mtcdBoolean.staticNull));
  // The write is skipped when no value location comes back.
  if (value != nullptr) {
    *value = MTD_BOOLEAN_NULL;
  }
}

acp_uint32_t mtdBooleanHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return mtcHash(aHash, sBoolean(aColumn, aRow, aFlag), 1);
}

acp_bool_t mtdBooleanIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return *sBoolean(aColumn, aRow, aFlag) == MTD_BOOLEAN_NULL ? ACP_TRUE : ACP_FALSE;
}

ACI_RC mtdIsTrue(acp_bool_t* aResult, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  *aResult = *sBoolean(aColumn, aRow, aFlag) == MTD_BOOLEAN_TRUE ? ACP_TRUE : ACP_FALSE;
  return ACI_SUCCESS;
}

acp_sint32_t mtdBooleanMtdMtdKeyComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  const acp_uint8_t b1 = *sBoolean(aValueInfo1->column, aValueInfo1->value, aValueInfo1->flag);
  const acp_uint8_t b2 = *sBoolean(aValueInfo2->column, aValueInfo2->value, aValueInfo2->flag);
  // Values are ordered by the raw stored byte, with the NULL byte included in that order.
  return b1 < b2 ? -1 : (b1 > b2 ? 1 : 0);
}

// A one-byte value has nothing to swap.
void mtdBooleanEndian(void*) {}

ACI_RC mtdBooleanValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  return sValidateFixed(aColumn, aValue, aValueSize, 1, &mtcdBoolean);
}

ACI_RC mtdBooleanStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t, acp_uint32_t aLength,
                                      const void* aValue) {
  return sStoredFixed(aColumnSize, aDestValue, aLength, aValue, 1, mtcdBoolean.staticNull);
}

// BOOLEAN reports 0 for both the NULL value size and the header size.
acp_uint32_t mtdBooleanNullValueSize() { return 0; }
acp_uint32_t mtdBooleanHeaderSize() { return 0; }

// INTERVAL

ACI_RC mtdIntervalEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t*, acp_sint32_t*) {
  return sEstimateFixed(aColumnSize, aArguments, kIntervalSize);
}

ACI_RC mtdIntervalValue(mtcTemplate*, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                        acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  // The offset is rounded up to a multiple of 8 for the two 64-bit fields; for example, 9 becomes
  // 16. An empty token stores the NULL image.
  const acp_uint64_t offset = (static_cast<acp_uint64_t>(*aValueOffset) + 7) & ~7ULL;
  if (offset + kIntervalSize > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdIntervalType* interval = reinterpret_cast<mtdIntervalType*>(static_cast<acp_uint8_t*>(aValue) + offset);
  if (aTokenLength == 0) {
    memcpy(interval, mtcdInterval.staticNull, kIntervalSize);
  } else {
    // A limit of 1023 bytes leaves room in text for the terminator written below.
    if (aTokenLength >= 1024) {
      return sFail(mtErrInvalidLiteral);
    }
    acp_char_t text[1024];
    memcpy(text, aToken, aTokenLength);
    text[aTokenLength] = 0;
    acp_double_t days = 0.0;
    (void)acpCStrToDouble(text, aTokenLength, &days, nullptr);
    // An infinite or NaN day count fails with mtErrValueOverflow.
    if (!std::isfinite(days)) {
      return sFail(mtErrValueOverflow);
    }
    // -0.0 compares equal to 0.0, so this turns a negative zero into a positive zero before
    // conversion.
    if (days == 0.0) {
      days = 0.0;
    }
    mtdIntervalType result;
    // The day count is converted by mtcIntervalFromDays, and its failure is passed through
    // unchanged.
    if (mtcIntervalFromDays(&result, days) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    *interval = result;
  }
  aColumn->offset = static_cast<acp_uint32_t>(offset);
  *aValueOffset = static_cast<acp_uint32_t>(offset + kIntervalSize);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

acp_uint32_t mtdIntervalActualSize(const mtcColumn*, const void*, acp_uint32_t) { return kIntervalSize; }

void mtdIntervalNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  void* value = mtdValueForModule(aColumn, aRow, aFlag, mtcdInterval.staticNull);
  if (value != nullptr) {
    memcpy(value, mtcdInterval.staticNull, kIntervalSize);
  }
}

acp_uint32_t mtdIntervalHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  // All 16 bytes are hashed, so NULL hashes like any other image.
  return mtcHash(aHash, sInterval(aColumn, aRow, aFlag), kIntervalSize);
}

acp_bool_t mtdIntervalIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return sIntervalIsNull(sInterval(aColumn, aRow, aFlag)) ? ACP_TRUE : ACP_FALSE;
}

// The logical comparison is the same as the ascending key comparison.
acp_sint32_t mtdIntervalLogicalComp(mtdValueInfo* a1, mtdValueInfo* a2) { return sIntervalCompare(a1, a2, false); }
acp_sint32_t mtdIntervalMtdMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) { return sIntervalCompare(a1, a2, false); }
acp_sint32_t mtdIntervalMtdMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) { return sIntervalCompare(a1, a2, true); }

void mtdIntervalEndian(void* aValue) {
  acp_uint8_t* p = static_cast<acp_uint8_t*>(aValue);
  // Each 64-bit field is reversed on its own; the field order is kept.
  std::reverse(p, p + 8);
  std::reverse(p + 8, p + 16);
}

ACI_RC mtdIntervalValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  return sValidateFixed(aColumn, aValue, aValueSize, kIntervalSize, &mtcdInterval);
}

ACI_RC mtdIntervalStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t, acp_uint32_t aLength,
                                       const void* aValue) {
  return sStoredFixed(aColumnSize, aDestValue, aLength, aValue, kIntervalSize, mtcdInterval.staticNull);
}

// LIST

ACI_RC mtdInitializeList(acp_uint32_t aNo) {
  (void)mtdInitializeModule(&mtcdList, aNo);
  // The result of mtdInitializeModule is ignored. The shared column is then set to one argument,
  // precision 1 and scale 0.
  mtcdSetColumn(mtcdList.column, &mtcdList, 1, 1, 0);
  return ACI_SUCCESS;
}

ACI_RC mtdListEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision, acp_sint32_t*) {
  // Exactly one argument is needed, with a non-negative precision. The size is 16 bytes per
  // element; for example, 3 gives 48, and anything above 32 bits is rejected.
  if (*aArguments != 1 || *aPrecision < 0) {
    return sFail(mtErrInvalidLength);
  }
  const acp_uint64_t size = 16ULL * static_cast<acp_uint64_t>(*aPrecision);
  if (size > 0xFFFFFFFFULL) {
    return sFail(mtErrInvalidLength);
  }
  *aColumnSize = static_cast<acp_uint32_t>(size);
  return ACI_SUCCESS;
}

ACI_RC mtdListValue(mtcTemplate*, mtcColumn*, void*, acp_uint32_t*, acp_uint32_t, const void*, acp_uint32_t,
                    ACI_RC*) {
  // A LIST cannot be built from a literal.
  return sFail(mtErrNotApplicable);
}

// The actual size is always the column's declared size.
acp_uint32_t mtdListActualSize(const mtcColumn* aColumn, const void*, acp_uint32_t) { return aColumn->size; }
void mtdListNull(const mtcColumn*, void*, acp_uint32_t) {}
acp_uint32_t mtdListHash(acp_uint32_t aHash, const mtcColumn*, const void*, acp_uint32_t) { return aHash; }
// A LIST is never NULL, its NULL slot writes nothing, and its hash returns the seed unchanged.
acp_bool_t mtdListIsNull(const mtcColumn*, const void*, acp_uint32_t) { return ACP_FALSE; }
void mtdListEndian(void*) {}
ACI_RC mtdListValidate(mtcColumn*, void*, acp_uint32_t) { return sFail(mtErrNotApplicable); }

// NULL type

ACI_RC mtdNullEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t*, acp_sint32_t*) {
  // The NULL type takes no arguments and occupies one byte.
  return sEstimateFixed(aColumnSize, aArguments, 1);
}

ACI_RC mtdNullValue(mtcTemplate*, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                    acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  *aResult = ACI_FAILURE;
  // A 4-byte token must be "null", ignoring case; any other 4-byte word is an invalid literal.
  if (aTokenLength == 4 && !sIsWord(aToken, aTokenLength, "null")) {
    return sFail(mtErrInvalidLiteral);
  }
  if (aTokenLength != 0 && aTokenLength != 4) {
    return ACI_SUCCESS;  // as if the buffer were too small
  }
  if (*aValueOffset >= aValueSize) {
    return ACI_SUCCESS;
  }
  // The value stored is the single marker byte 0xFF.
  static_cast<acp_uint8_t*>(aValue)[*aValueOffset] = 0xFF;
  aColumn->offset = *aValueOffset;
  *aValueOffset += 1;
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

acp_uint32_t mtdNullActualSize(const mtcColumn*, const void*, acp_uint32_t) { return 1; }
void mtdNullNull(const mtcColumn*, void*, acp_uint32_t) {}
acp_uint32_t mtdNullHash(acp_uint32_t aHash, const mtcColumn*, const void*, acp_uint32_t) { return aHash; }
// Every value of this type is NULL, and any two compare equal.
acp_bool_t mtdNullIsNull(const mtcColumn*, const void*, acp_uint32_t) { return ACP_TRUE; }
acp_sint32_t mtdNullComp(mtdValueInfo*, mtdValueInfo*) { return 0; }
void mtdNullEndian(void*) {}

ACI_RC mtdNullValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  // Validation needs a present value of exactly one byte.
  return sValidateFixed(aColumn, aValue, aValueSize, 1, &mtcdNull);
}

ACI_RC mtdNullStoredValue2MtdValue(acp_uint32_t, void* aDestValue, acp_uint32_t, acp_uint32_t aLength,
                                   const void* aValue) {
  // Only a piece of exactly one byte is accepted, and it is copied unchanged.
  if (aLength != 1) {
    return sFail(mtErrInvalidStoredValue);
  }
  memcpy(aDestValue, aValue, 1);
  return ACI_SUCCESS;
}
