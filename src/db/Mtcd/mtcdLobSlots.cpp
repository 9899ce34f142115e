// Own slots of CLOB and VARBYTE, and the helpers of the four extended
// types.
#include <cstring>

#include "aciErrorMgr.h"
#include "mtcHash.h"
#include "mtcMakeValue.h"
#include "mtcc.h"
#include "mtcd.h"
#include "mtcdExtendedPrivate.h"
#include "mtd.h"

acp_sint32_t mtcdCompareBytes(const mtcdBytes& aValue1, const mtcdBytes& aValue2, bool aDescending) {
  // The null check comes before any direction is applied, so it yields 1 when only the first side
  // is empty, -1 when only the second is, and 0 for both.
  if (aValue1.mLength == 0 || aValue2.mLength == 0) {
    return (aValue1.mLength == 0 ? 1 : 0) - (aValue2.mLength == 0 ? 1 : 0);
  }
  acp_uint32_t sShorter = aValue1.mLength < aValue2.mLength ? aValue1.mLength : aValue2.mLength;
  // memcmp's sign is squashed to -1 or 1. When the prefixes match, the shorter value comes first;
  // for example, "ab" against "abc" gives -1, and 1 when descending.
  acp_sint32_t sOrder = memcmp(aValue1.mBytes, aValue2.mBytes, sShorter);
  if (sOrder == 0) {
    sOrder = aValue1.mLength < aValue2.mLength ? -1 : (aValue1.mLength > aValue2.mLength ? 1 : 0);
  } else {
    sOrder = sOrder < 0 ? -1 : 1;
  }
  return aDescending ? -sOrder : sOrder;
}

// Each '' pair writes one quote; for example, the 5-byte token it''s writes it's with *aLength 4.
// On a -1 or 1 return, part of the token may already have been written.
acp_sint32_t mtcdCopyQuoted(acp_uint8_t* aDest, acp_uint64_t aRoom, const void* aToken, acp_uint32_t aTokenLength,
                            acp_uint32_t* aLength) {
  const acp_uint8_t* t = static_cast<const acp_uint8_t*>(aToken);
  acp_uint64_t sOut = 0;
  for (acp_uint32_t i = 0; i < aTokenLength; i++) {
    if (t[i] == '\'') {
      if (i + 1 >= aTokenLength || t[i + 1] != '\'') {
        return -1;
      }
      i++;
    }
    // The room check comes after quote handling and before each write, so output of exactly aRoom
    // bytes still returns 0.
    if (sOut >= aRoom) {
      *aLength = static_cast<acp_uint32_t>(sOut);
      return 1;
    }
    aDest[sOut++] = t[i];
  }
  *aLength = static_cast<acp_uint32_t>(sOut);
  return 0;
}

void mtcdSetColumn(mtcColumn* aColumn, const mtdModule* aModule, acp_uint32_t aArguments, acp_sint32_t aPrecision,
                   acp_sint32_t aScale) {
  // The framework fills the column first. The module, type id, argument count bits, precision and
  // scale are then written over it, so these values win.
  mtcInitializeColumn(aColumn, aModule, aArguments, aPrecision, aScale);
  aColumn->module = aModule;
  aColumn->type.dataTypeId = static_cast<acp_uint32_t>(aModule->id);
  // Only the argument-count bits are replaced; the other flag bits stay as initialised.
  aColumn->flag = (aColumn->flag & ~MTC_COLUMN_ARGUMENT_COUNT_MASK) | (aArguments & MTC_COLUMN_ARGUMENT_COUNT_MASK);
  aColumn->precision = aPrecision;
  aColumn->scale = aScale;
}

// With no arguments, CLOB becomes precision 0 and size 4, while VARBYTE becomes precision 1 and
// size 3.
ACI_RC mtcdEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                    acp_sint32_t aDefaultPrecision, acp_uint32_t aArgumentError, acp_uint32_t aMaximum,
                    acp_uint32_t aHeader) {
  if (*aArguments == 0) {
    *aArguments = 1;
    *aPrecision = aDefaultPrecision;
  }
  if (*aArguments != 1) {
    aciSetErrorCode(aArgumentError);
    return ACI_FAILURE;
  }
  // A negative precision turns into a large unsigned number and so fails the maximum check.
  if (static_cast<acp_uint32_t>(*aPrecision) > aMaximum) {
    aciSetErrorCode(mtErrInvalidLength);
    return ACI_FAILURE;
  }
  *aColumnSize = static_cast<acp_uint32_t>(*aPrecision) + aHeader;
  return ACI_SUCCESS;
}

namespace {

// The value is located through mtdValueForModule, with CLOB's static NULL passed as the fallback
// image.
const mtdClobType* clobOf(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return static_cast<const mtdClobType*>(mtdValueForModule(aColumn, aRow, aFlag, mtcdClob.staticNull));
}
const mtdVarbyteType* varbyteOf(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return static_cast<const mtdVarbyteType*>(mtdValueForModule(aColumn, aRow, aFlag, mtcdVarbyte.staticNull));
}

// The error code is recorded and ACI_FAILURE is returned, so callers can return the result
// directly.
ACI_RC fail(acp_uint32_t aCode) {
  aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// A VARBYTE side: in-memory image or stored data bytes.
mtcdBytes varbyteSide(const mtdValueInfo* aInfo, bool aStored) {
  if (aStored) {
    // A stored side is raw data bytes with the length from the info. A null pointer counts as
    // length 0, which compares as NULL.
    return {static_cast<const acp_uint8_t*>(aInfo->value), aInfo->value == nullptr ? 0 : aInfo->length};
  }
  const mtdVarbyteType* v = varbyteOf(aInfo->column, aInfo->value, aInfo->flag);
  return {v->value, v->length};
}

acp_sint32_t varbyteCompare(mtdKeyCompareKind aKind, bool aDescending, mtdValueInfo* a1, mtdValueInfo* a2) {
  // The first side is read as stored unless both sides are in memory, and the second only when
  // both are stored. So STOREDVAL_MTDVAL means a stored first side and an in-memory second side.
  return mtcdCompareBytes(varbyteSide(a1, aKind != MTD_COMPARE_MTDVAL_MTDVAL),
                          varbyteSide(a2, aKind == MTD_COMPARE_STOREDVAL_STOREDVAL), aDescending);
}

}  // namespace

// ---------------------------------------------------------------------------
// CLOB

ACI_RC mtdClobEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                       acp_sint32_t* /*aScale*/) {
  // CLOB defaults to precision 0, reports a bad argument count as mtErrInvalidPrecision, and
  // carries a 4-byte length header.
  return mtcdEstimate(aColumnSize, aArguments, aPrecision, 0, mtErrInvalidPrecision, MTD_CLOB_PRECISION_MAXIMUM, 4);
}

ACI_RC mtdClobValue(mtcTemplate* /*aTemplate*/, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                    acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  // The offset is rounded up to a multiple of 4 for the length header; for example, 5 becomes 8.
  // Lack of room is reported through *aResult while the call itself succeeds.
  acp_uint64_t sOffset = (static_cast<acp_uint64_t>(*aValueOffset) + 3) & ~3ULL;
  if (sOffset + 4 > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdClobType* v = reinterpret_cast<mtdClobType*>(static_cast<acp_uint8_t*>(aValue) + sOffset);
  acp_uint32_t sLength = 0;
  // Only the bytes left after the 4-byte header are offered to the copy.
  acp_sint32_t sCopy = mtcdCopyQuoted(v->value, aValueSize - sOffset - 4, aToken, aTokenLength, &sLength);
  // An unpaired quote is a real error, but running out of room is reported the same way as the
  // header check above.
  if (sCopy < 0) {
    return fail(mtErrInvalidLiteral);
  }
  if (sCopy > 0) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  v->length = sLength;
  // The literal's length becomes the precision; for example, 'ab' gives precision 2 and column
  // size 6.
  mtcdSetColumn(aColumn, &mtcdClob, 1, static_cast<acp_sint32_t>(sLength), 0);
  aColumn->offset = static_cast<acp_uint32_t>(sOffset);
  aColumn->size = 4 + sLength;
  *aValueOffset = static_cast<acp_uint32_t>(sOffset + 4 + sLength);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

acp_uint32_t mtdClobActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  // The actual size is the 4-byte header plus the data bytes.
  return 4 + clobOf(aColumn, aRow, aFlag)->length;
}

void mtdClobNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  // NULL is written as a length of 0; the data bytes are left as they are.
  static_cast<mtdClobType*>(mtdValueForModule(aColumn, aRow, aFlag, mtcdClob.staticNull))->length = 0;
}

acp_uint32_t mtdClobHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  const mtdClobType* v = clobOf(aColumn, aRow, aFlag);
  // Only the data bytes are hashed; the header is not.
  return mtcHashWithoutSpace(aHash, v->value, v->length);
}

acp_bool_t mtdClobIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return clobOf(aColumn, aRow, aFlag)->length == 0 ? ACP_TRUE : ACP_FALSE;
}

// Only the 4-byte length header is reversed (0 with 3, 1 with 2); the data bytes have no byte
// order.
void mtdClobEndian(void* aValue) {
  acp_uint8_t* p = static_cast<acp_uint8_t*>(aValue);
  acp_uint8_t t = p[0];
  p[0] = p[3];
  p[3] = t;
  t = p[1];
  p[1] = p[2];
  p[2] = t;
}

ACI_RC mtdClobValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  if (aValue == nullptr) {
    return fail(mtErrInvalidValue);
  }
  // The size must equal the header plus the declared length; for example, length 10 needs exactly
  // 14 bytes.
  if (aValueSize < 4 || aValueSize - 4 != static_cast<const mtdClobType*>(aValue)->length) {
    return fail(mtErrInvalidValueSize);
  }
  mtcdSetColumn(aColumn, &mtcdClob, 1, static_cast<acp_sint32_t>(static_cast<const mtdClobType*>(aValue)->length), 0);
  return ACI_SUCCESS;
}

ACI_RC mtdClobValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                              const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult) {
  // A non-positive length is stored as length 0 (NULL), but one data byte of room is still
  // reserved and the precision is 1. For example, length 0 needs size 5, and length 7 needs size
  // 11.
  acp_uint32_t sLength = aOracleLength > 0 ? static_cast<acp_uint32_t>(aOracleLength) : 0;
  mtcdSetColumn(aColumn, &mtcdClob, 1, sLength > 0 ? static_cast<acp_sint32_t>(sLength) : 1, 0);
  acp_uint64_t sSize = 4 + static_cast<acp_uint64_t>(sLength > 0 ? sLength : 1);
  acp_uint64_t sOffset = (static_cast<acp_uint64_t>(*aValueOffset) + 3) & ~3ULL;
  // The column is set before this room check, so a too-small buffer still leaves the column
  // describing the value.
  if (sOffset + sSize > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdClobType* v = reinterpret_cast<mtdClobType*>(static_cast<acp_uint8_t*>(aValue) + sOffset);
  v->length = sLength;
  if (sLength > 0) {
    memcpy(v->value, aOracleValue, sLength);
  }
  aColumn->offset = static_cast<acp_uint32_t>(sOffset);
  aColumn->size = static_cast<acp_uint32_t>(sSize);
  *aValueOffset = static_cast<acp_uint32_t>(sOffset + sSize);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

ACI_RC mtdClobStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                   acp_uint32_t aLength, const void* aValue) {
  // The image must also fit the destination column.
  if (aLength == 0 || aDestValueOffset != 0 || aLength > aColumnSize) {
    return fail(mtErrInvalidStoredValue);
  }
  memcpy(aDestValue, aValue, aLength);
  return ACI_SUCCESS;
}

acp_uint32_t mtdClobNullValueSize() { return 4; }
acp_uint32_t mtdClobHeaderSize() { return 4; }

// ---------------------------------------------------------------------------
// VARBYTE

ACI_RC mtdVarbyteEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                          acp_sint32_t* /*aScale*/) {
  // VARBYTE defaults to precision 1, reports a bad argument count as mtErrInvalidScale, and
  // carries a 2-byte length header.
  return mtcdEstimate(aColumnSize, aArguments, aPrecision, 1, mtErrInvalidScale, MTD_VARBYTE_PRECISION_MAXIMUM, 2);
}

ACI_RC mtdVarbyteValue(mtcTemplate* /*aTemplate*/, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                       acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  // The offset is rounded up to a multiple of 2 for the 16-bit length header; for example, 3
  // becomes 4.
  acp_uint64_t sOffset = (static_cast<acp_uint64_t>(*aValueOffset) + 1) & ~1ULL;
  // The check reserves (aTokenLength + 1) / 2 data bytes plus the header; for example, 5 token
  // characters reserve 3 + 2 bytes.
  if (sOffset + 2 + (static_cast<acp_uint64_t>(aTokenLength) + 1) / 2 > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdByteType* v = reinterpret_cast<mtdByteType*>(static_cast<acp_uint8_t*>(aValue) + sOffset);
  if (mtcMakeByte(v, static_cast<const acp_uint8_t*>(aToken), aTokenLength) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // A count that does not fit 16 bits arrives as 0xFFFF.
  if (v->length == 0xFFFF) {
    return fail(mtErrInvalidLength);
  }
  mtcdSetColumn(aColumn, &mtcdVarbyte, 1, v->length, 0);
  aColumn->offset = static_cast<acp_uint32_t>(sOffset);
  // The column size and the next offset both cover the header plus the bytes that mtcMakeByte
  // produced.
  aColumn->size = 2 + static_cast<acp_uint32_t>(v->length);
  *aValueOffset = static_cast<acp_uint32_t>(sOffset + aColumn->size);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

acp_uint32_t mtdVarbyteActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return 2u + varbyteOf(aColumn, aRow, aFlag)->length;
}

// The precision reported is the value's actual byte length, and the scale is always 0.
ACI_RC mtdVarbyteGetPrecision(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag, acp_sint32_t* aPrecision,
                              acp_sint32_t* aScale) {
  *aPrecision = varbyteOf(aColumn, aRow, aFlag)->length;
  *aScale = 0;
  return ACI_SUCCESS;
}

void mtdVarbyteNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  static_cast<mtdVarbyteType*>(mtdValueForModule(aColumn, aRow, aFlag, mtcdVarbyte.staticNull))->length = 0;
}

acp_uint32_t mtdVarbyteHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  const mtdVarbyteType* v = varbyteOf(aColumn, aRow, aFlag);
  // Only the data bytes are hashed, through mtcHashSkip.
  return mtcHashSkip(aHash, v->value, v->length);
}

acp_bool_t mtdVarbyteIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return varbyteOf(aColumn, aRow, aFlag)->length == 0 ? ACP_TRUE : ACP_FALSE;
}

acp_sint32_t mtdVarbyteLogicalComp(mtdValueInfo* a1, mtdValueInfo* a2) {
  // The logical comparison is the same as the ascending in-memory key comparison.
  return varbyteCompare(MTD_COMPARE_MTDVAL_MTDVAL, false, a1, a2);
}
acp_sint32_t mtdVarbyteMtdMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {
  return varbyteCompare(MTD_COMPARE_MTDVAL_MTDVAL, false, a1, a2);
}
acp_sint32_t mtdVarbyteMtdMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {
  return varbyteCompare(MTD_COMPARE_MTDVAL_MTDVAL, true, a1, a2);
}
acp_sint32_t mtdVarbyteStoredMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {
  // The stored key comparisons read the first side's raw bytes; the second side stays in memory.
  return varbyteCompare(MTD_COMPARE_STOREDVAL_MTDVAL, false, a1, a2);
}
acp_sint32_t mtdVarbyteStoredMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {
  return varbyteCompare(MTD_COMPARE_STOREDVAL_MTDVAL, true, a1, a2);
}
acp_sint32_t mtdVarbyteStoredStoredKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {
  return varbyteCompare(MTD_COMPARE_STOREDVAL_STOREDVAL, false, a1, a2);
}
acp_sint32_t mtdVarbyteStoredStoredKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {
  return varbyteCompare(MTD_COMPARE_STOREDVAL_STOREDVAL, true, a1, a2);
}

ACI_RC mtdVarbyteCanonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* /*aCanonInfo*/,
                          const mtcColumn* /*aColumn*/, void* aValue, mtcEncryptInfo* /*aColumnInfo*/,
                          mtcTemplate* /*aTemplate*/) {
  // The value is rejected when its length exceeds the canonical precision; for example, 5 bytes
  // into precision 3 fails. Otherwise it is passed through uncopied.
  if (static_cast<acp_sint32_t>(static_cast<const mtdVarbyteType*>(aValue)->length) > aCanon->precision) {
    return fail(mtErrInvalidLength);
  }
  *aCanonized = aValue;
  return ACI_SUCCESS;
}

void mtdVarbyteEndian(void* aValue) {
  // Only the 2-byte length header is swapped.
  acp_uint8_t* p = static_cast<acp_uint8_t*>(aValue);
  acp_uint8_t t = p[0];
  p[0] = p[1];
  p[1] = t;
}

ACI_RC mtdVarbyteValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  if (aValue == nullptr) {
    return fail(mtErrInvalidValue);
  }
  const mtdVarbyteType* v = static_cast<const mtdVarbyteType*>(aValue);
  // The size must be exactly the header plus the length; that length must also not exceed the
  // column's size.
  if (aValueSize < 2 || aValueSize - 2 != v->length) {
    return fail(mtErrInvalidValueSize);
  }
  if (v->length > aColumn->size) {
    return fail(mtErrInvalidValue);
  }
  mtcdSetColumn(aColumn, &mtcdVarbyte, 1, v->length, 0);
  return ACI_SUCCESS;
}

ACI_RC mtdVarbyteStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                      acp_uint32_t aLength, const void* aValue) {
  mtdVarbyteType* v = static_cast<mtdVarbyteType*>(aDestValue);
  // An empty first piece makes the value NULL.
  if (aLength == 0 && aDestValueOffset == 0) {
    v->length = 0;
    return ACI_SUCCESS;
  }
  // Pieces land in the data at aDestValueOffset. For example, offset 4 with 3 bytes sets length 7
  // and needs a column size of at least 9.
  if (static_cast<acp_uint64_t>(aDestValueOffset) + aLength + 2 > aColumnSize) {
    return fail(mtErrInvalidStoredValue);
  }
  v->length = static_cast<acp_uint16_t>(aDestValueOffset + aLength);
  memcpy(v->value + aDestValueOffset, aValue, aLength);
  return ACI_SUCCESS;
}

// The NULL image is just the 2-byte length header.
acp_uint32_t mtdVarbyteNullValueSize() { return 2; }
acp_uint32_t mtdVarbyteHeaderSize() { return 2; }
