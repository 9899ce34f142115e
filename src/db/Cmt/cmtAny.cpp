// Any-values: constructors, writers and converting readers.
#include "cmtAny.h"

#include "cmbError.h"
#include "cmtFlat.h"

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmt/cmtAny";

// Records cmERR_INVALID_DATA_TYPE under this unit's source tag and returns ACI_FAILURE, so every
// reader can reject a wrong type with one return statement.
ACI_RC sWrongType() {
  CM_SET_ERROR(sSource, cmERR_INVALID_DATA_TYPE);
  return ACI_FAILURE;
}

// The integer of types 2..aMaxType as a 64-bit value: signed sources
// sign-extended, unsigned ones zero-extended.
bool sInteger(const cmtAny* aAny, acp_uint8_t aMaxType, acp_uint64_t* aValue) {
  // The range test assumes the integer ids run in the order of the switch below, from SChar
  // through ULong. aMaxType caps the source at the reader's own width, so cmtAnyReadSShort accepts
  // SChar through UShort but rejects SInt.
  if (aAny->mType < CMT_ID_SCHAR || aAny->mType > aMaxType) {
    return false;
  }
  switch (aAny->mType) {
    case CMT_ID_SCHAR: *aValue = static_cast<acp_uint64_t>(static_cast<acp_sint64_t>(aAny->mValue.mSChar)); break;
    case CMT_ID_UCHAR: *aValue = aAny->mValue.mUChar; break;
    case CMT_ID_SSHORT: *aValue = static_cast<acp_uint64_t>(static_cast<acp_sint64_t>(aAny->mValue.mSShort)); break;
    case CMT_ID_USHORT: *aValue = aAny->mValue.mUShort; break;
    case CMT_ID_SINT: *aValue = static_cast<acp_uint64_t>(static_cast<acp_sint64_t>(aAny->mValue.mSInt)); break;
    case CMT_ID_UINT: *aValue = aAny->mValue.mUInt; break;
    // An SLong already has 64 bits, so reinterpreting it as unsigned keeps every bit and needs no
    // extension.
    case CMT_ID_SLONG: *aValue = static_cast<acp_uint64_t>(aAny->mValue.mSLong); break;
    // Only ULong reaches the default, because the range check above has already excluded every
    // other type.
    default: *aValue = aAny->mValue.mULong; break;
  }
  return true;
}

template <typename T>
ACI_RC sReadInteger(cmtAny* aAny, acp_uint8_t aMaxType, T* aValue) {
  acp_uint64_t sValue = 0;
  if (!sInteger(aAny, aMaxType, &sValue)) {
    return sWrongType();
  }
  *aValue = static_cast<T>(sValue);
  return ACI_SUCCESS;
}

template <typename T>
ACI_RC sReadRecord(cmtAny* aAny, acp_uint8_t aType, T* aRecord, T** aValue) {
  if (aAny->mType != aType) {
    return sWrongType();
  }
  *aValue = aRecord;
  return ACI_SUCCESS;
}

ACI_RC sWriteBytes(cmtAny* aAny, acp_uint8_t aType, acp_uint8_t* aData, acp_uint32_t aSize) {
  (void)cmtVariableInitialize(&aAny->mValue.mVariable);
  aAny->mType = aType;
  return cmtVariableSetData(&aAny->mValue.mVariable, aData, aSize);
}

ACI_RC sWriteCountedBytes(cmtAny* aAny, acp_uint8_t aType, acp_uint8_t* aData, acp_uint32_t aCount,
                          acp_uint32_t aSize) {
  // mCount holds the number of bits or nibbles, while aSize is the byte length stored in the
  // variable.
  aAny->mValue.mBit.mCount = aCount;
  (void)cmtVariableInitialize(&aAny->mValue.mBit.mData);
  aAny->mType = aType;
  return cmtVariableSetData(&aAny->mValue.mBit.mData, aData, aSize);
}

// The sum is taken in 64 bits so that a count near the 32-bit limit cannot wrap. For a count of
// 4294967295, the 32-bit sum would wrap to 6 and give 0 bytes, but here the result is 536870912.
inline acp_uint32_t sBitBytes(acp_uint32_t aCount) { return static_cast<acp_uint32_t>((static_cast<acp_uint64_t>(aCount) + 7) / 8); }
// Two nibbles fit in a byte, so the count rounds up. A count of 3 gives 2 bytes, and a count of
// 4294967295 gives 2147483648.
inline acp_uint32_t sNibbleBytes(acp_uint32_t aCount) {
  return static_cast<acp_uint32_t>((static_cast<acp_uint64_t>(aCount) + 1) / 2);
}

}  // namespace

ACI_RC cmtAnyInitialize(cmtAny* aAny) {
  // Only the tag is set; the union is left uninitialized until a writer fills it.
  aAny->mType = CMT_ID_NONE;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyInitializeFromBlock(cmtAny* aAny, acp_uint8_t aType) {
  // The count is unknown until the block supplies it. The by-reference variable types and all
  // fixed-size types fall to the default, where only mType is set.
  switch (aType) {
    case CMT_ID_VARIABLE:
    case CMT_ID_BINARY:
      (void)cmtVariableInitialize(&aAny->mValue.mVariable);
      break;
    case CMT_ID_BIT:
    case CMT_ID_NIBBLE:
      (void)cmtVariableInitialize(&aAny->mValue.mBit.mData);
      aAny->mValue.mBit.mCount = CMT_COUNT_UNKNOWN;
      break;
    case CMT_ID_IN_BIT:
    case CMT_ID_IN_NIBBLE:
      aAny->mValue.mInBit.mCount = CMT_COUNT_UNKNOWN;
      break;
    default:
      break;
  }
  aAny->mType = aType;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyFinalize(cmtAny* aAny) {
  // Only the by-copy string types own a variable. The by-reference types point at caller memory,
  // so there is nothing to release for them.
  switch (aAny->mType) {
    case CMT_ID_VARIABLE:
    case CMT_ID_BINARY:
      (void)cmtVariableFinalize(&aAny->mValue.mVariable);
      break;
    case CMT_ID_BIT:
    case CMT_ID_NIBBLE:
      (void)cmtVariableFinalize(&aAny->mValue.mBit.mData);
      break;
    default:
      break;
  }
  aAny->mType = CMT_ID_NONE;
  return ACI_SUCCESS;
}

ACI_RC cmtAnySetNull(cmtAny* aAny) {
  // The union is left untouched, so a variable held before is not released by this call.
  aAny->mType = CMT_ID_NULL;
  return ACI_SUCCESS;
}
acp_bool_t cmtAnyIsNull(const cmtAny* aAny) { return aAny->mType == CMT_ID_NULL ? ACP_TRUE : ACP_FALSE; }
acp_uint8_t cmtAnyGetType(const cmtAny* aAny) { return aAny->mType; }

// Each generated writer overwrites its union member and then the tag, without finalizing a
// variable the any-value may already hold.
#define CMT_ANY_SCALAR_WRITER(aName, aTypeName, aMember, aId) \
  ACI_RC aName(cmtAny* aAny, aTypeName aValue) {              \
    aAny->mValue.aMember = aValue;                            \
    aAny->mType = aId;                                        \
    return ACI_SUCCESS;                                       \
  }
CMT_ANY_SCALAR_WRITER(cmtAnyWriteSChar, acp_sint8_t, mSChar, CMT_ID_SCHAR)
CMT_ANY_SCALAR_WRITER(cmtAnyWriteUChar, acp_uint8_t, mUChar, CMT_ID_UCHAR)
CMT_ANY_SCALAR_WRITER(cmtAnyWriteSShort, acp_sint16_t, mSShort, CMT_ID_SSHORT)
CMT_ANY_SCALAR_WRITER(cmtAnyWriteUShort, acp_uint16_t, mUShort, CMT_ID_USHORT)
CMT_ANY_SCALAR_WRITER(cmtAnyWriteSInt, acp_sint32_t, mSInt, CMT_ID_SINT)
CMT_ANY_SCALAR_WRITER(cmtAnyWriteUInt, acp_uint32_t, mUInt, CMT_ID_UINT)
CMT_ANY_SCALAR_WRITER(cmtAnyWriteSLong, acp_sint64_t, mSLong, CMT_ID_SLONG)
CMT_ANY_SCALAR_WRITER(cmtAnyWriteULong, acp_uint64_t, mULong, CMT_ID_ULONG)
CMT_ANY_SCALAR_WRITER(cmtAnyWriteSFloat, acp_float_t, mSFloat, CMT_ID_SFLOAT)
CMT_ANY_SCALAR_WRITER(cmtAnyWriteSDouble, acp_double_t, mSDouble, CMT_ID_SDOUBLE)
#undef CMT_ANY_SCALAR_WRITER

ACI_RC cmtAnyWriteDateTime(cmtAny* aAny, const cmtDateTime* aValue) {
  aAny->mValue.mDateTime = *aValue;
  aAny->mType = CMT_ID_DATETIME;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyWriteInterval(cmtAny* aAny, const cmtInterval* aValue) {
  aAny->mValue.mInterval = *aValue;
  aAny->mType = CMT_ID_INTERVAL;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyWriteNumeric(cmtAny* aAny, const cmtNumeric* aValue) {
  // The size is checked before the copy, so a rejected numeric leaves aAny unchanged.
  if (aValue->mSize > CMT_NUMERIC_MANTISSA_MAX) {
    CM_SET_ERROR(sSource, cmERR_NUMERIC_SIZE_OVERFLOW);
    return ACI_FAILURE;
  }
  aAny->mValue.mNumeric = *aValue;
  aAny->mType = CMT_ID_NUMERIC;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyWriteVariable(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aSize) {
  return sWriteBytes(aAny, CMT_ID_VARIABLE, aData, aSize);
}
ACI_RC cmtAnyWriteBinary(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aSize) {
  return sWriteBytes(aAny, CMT_ID_BINARY, aData, aSize);
}

ACI_RC cmtAnyWriteInVariable(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aSize) {
  // Only the pointer and size are stored, so the caller keeps the aSize bytes alive for as long as
  // aAny is used.
  aAny->mValue.mInVariable.mSize = aSize;
  aAny->mValue.mInVariable.mData = aData;
  aAny->mType = CMT_ID_IN_VARIABLE;
  return ACI_SUCCESS;
}
ACI_RC cmtAnyWriteInBinary(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aSize) {
  (void)cmtAnyWriteInVariable(aAny, aData, aSize);
  aAny->mType = CMT_ID_IN_BINARY;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyWriteBit(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aCount) {
  // Ten bits, for example, make the variable hold 2 bytes of aData, with mCount set to 10.
  return sWriteCountedBytes(aAny, CMT_ID_BIT, aData, aCount, sBitBytes(aCount));
}
ACI_RC cmtAnyWriteNibble(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aCount) {
  return sWriteCountedBytes(aAny, CMT_ID_NIBBLE, aData, aCount, sNibbleBytes(aCount));
}

ACI_RC cmtAnyWriteInBit(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aCount) {
  // Like the by-reference variables, only the pointer is stored, and the byte size is derived from
  // the count. Twelve bits, for example, give an mSize of 2.
  aAny->mValue.mInBit.mCount = aCount;
  aAny->mValue.mInBit.mData.mSize = sBitBytes(aCount);
  aAny->mValue.mInBit.mData.mData = aData;
  aAny->mType = CMT_ID_IN_BIT;
  return ACI_SUCCESS;
}
ACI_RC cmtAnyWriteInNibble(cmtAny* aAny, acp_uint8_t* aData, acp_uint32_t aCount) {
  aAny->mValue.mInBit.mCount = aCount;
  aAny->mValue.mInBit.mData.mSize = sNibbleBytes(aCount);
  aAny->mValue.mInBit.mData.mData = aData;
  aAny->mType = CMT_ID_IN_NIBBLE;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyWriteLobLocator(cmtAny* aAny, acp_uint64_t aLocatorID, acp_uint32_t aSize) {
  aAny->mValue.mLobLocator.mLocatorID = aLocatorID;
  aAny->mValue.mLobLocator.mSize = aSize;
  aAny->mType = CMT_ID_LOBLOCATOR;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyGetDateTimeForWrite(cmtAny* aAny, cmtDateTime** aValue) {
  // The tag is set before the caller fills the record, so the caller must complete the record
  // before the value is read or packed.
  aAny->mType = CMT_ID_DATETIME;
  *aValue = &aAny->mValue.mDateTime;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyGetIntervalForWrite(cmtAny* aAny, cmtInterval** aValue) {
  aAny->mType = CMT_ID_INTERVAL;
  *aValue = &aAny->mValue.mInterval;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyGetNumericForWrite(cmtAny* aAny, cmtNumeric** aValue, acp_uint8_t aSize) {
  // A rejected size leaves both the tag and the record unchanged. An accepted size is stored in
  // mSize before the caller writes the mantissa.
  if (aSize > CMT_NUMERIC_MANTISSA_MAX) {
    CM_SET_ERROR(sSource, cmERR_NUMERIC_SIZE_OVERFLOW);
    return ACI_FAILURE;
  }
  aAny->mType = CMT_ID_NUMERIC;
  aAny->mValue.mNumeric.mSize = aSize;
  *aValue = &aAny->mValue.mNumeric;
  return ACI_SUCCESS;
}

// The signed and unsigned readers of a width share the same upper type, so each one accepts both
// signed and unsigned sources up to that width.
ACI_RC cmtAnyReadSChar(cmtAny* aAny, acp_sint8_t* aValue) { return sReadInteger(aAny, CMT_ID_UCHAR, aValue); }
ACI_RC cmtAnyReadUChar(cmtAny* aAny, acp_uint8_t* aValue) { return sReadInteger(aAny, CMT_ID_UCHAR, aValue); }
ACI_RC cmtAnyReadSShort(cmtAny* aAny, acp_sint16_t* aValue) { return sReadInteger(aAny, CMT_ID_USHORT, aValue); }
ACI_RC cmtAnyReadUShort(cmtAny* aAny, acp_uint16_t* aValue) { return sReadInteger(aAny, CMT_ID_USHORT, aValue); }
ACI_RC cmtAnyReadSInt(cmtAny* aAny, acp_sint32_t* aValue) { return sReadInteger(aAny, CMT_ID_UINT, aValue); }
ACI_RC cmtAnyReadUInt(cmtAny* aAny, acp_uint32_t* aValue) { return sReadInteger(aAny, CMT_ID_UINT, aValue); }
ACI_RC cmtAnyReadSLong(cmtAny* aAny, acp_sint64_t* aValue) { return sReadInteger(aAny, CMT_ID_ULONG, aValue); }
ACI_RC cmtAnyReadULong(cmtAny* aAny, acp_uint64_t* aValue) { return sReadInteger(aAny, CMT_ID_ULONG, aValue); }

ACI_RC cmtAnyReadSFloat(cmtAny* aAny, acp_float_t* aValue) {
  if (aAny->mType != CMT_ID_SFLOAT) {
    return sWrongType();
  }
  *aValue = aAny->mValue.mSFloat;
  return ACI_SUCCESS;
}

ACI_RC cmtAnyReadSDouble(cmtAny* aAny, acp_double_t* aValue) {
  // A float source is widened to double without loss. Any other type, including the integers, is
  // rejected.
  if (aAny->mType == CMT_ID_SFLOAT) {
    *aValue = aAny->mValue.mSFloat;
  } else if (aAny->mType == CMT_ID_SDOUBLE) {
    *aValue = aAny->mValue.mSDouble;
  } else {
    return sWrongType();
  }
  return ACI_SUCCESS;
}

ACI_RC cmtAnyReadDateTime(cmtAny* aAny, cmtDateTime** aValue) {
  return sReadRecord(aAny, CMT_ID_DATETIME, &aAny->mValue.mDateTime, aValue);
}
ACI_RC cmtAnyReadInterval(cmtAny* aAny, cmtInterval** aValue) {
  return sReadRecord(aAny, CMT_ID_INTERVAL, &aAny->mValue.mInterval, aValue);
}
ACI_RC cmtAnyReadNumeric(cmtAny* aAny, cmtNumeric** aValue) {
  return sReadRecord(aAny, CMT_ID_NUMERIC, &aAny->mValue.mNumeric, aValue);
}
ACI_RC cmtAnyReadVariable(cmtAny* aAny, cmtVariable** aValue) {
  return sReadRecord(aAny, CMT_ID_VARIABLE, &aAny->mValue.mVariable, aValue);
}
ACI_RC cmtAnyReadInVariable(cmtAny* aAny, cmtInVariable** aValue) {
  return sReadRecord(aAny, CMT_ID_IN_VARIABLE, &aAny->mValue.mInVariable, aValue);
}
ACI_RC cmtAnyReadBinary(cmtAny* aAny, cmtVariable** aValue) {
  return sReadRecord(aAny, CMT_ID_BINARY, &aAny->mValue.mVariable, aValue);
}
ACI_RC cmtAnyReadInBinary(cmtAny* aAny, cmtInVariable** aValue) {
  return sReadRecord(aAny, CMT_ID_IN_BINARY, &aAny->mValue.mInVariable, aValue);
}
// Bit and nibble values share the mBit record, and their by-reference forms share mInBit, so the
// tag alone tells them apart.
ACI_RC cmtAnyReadBit(cmtAny* aAny, cmtBit** aValue) { return sReadRecord(aAny, CMT_ID_BIT, &aAny->mValue.mBit, aValue); }
ACI_RC cmtAnyReadInBit(cmtAny* aAny, cmtInBit** aValue) {
  return sReadRecord(aAny, CMT_ID_IN_BIT, &aAny->mValue.mInBit, aValue);
}
ACI_RC cmtAnyReadNibble(cmtAny* aAny, cmtNibble** aValue) {
  return sReadRecord(aAny, CMT_ID_NIBBLE, &aAny->mValue.mBit, aValue);
}
ACI_RC cmtAnyReadInNibble(cmtAny* aAny, cmtInNibble** aValue) {
  return sReadRecord(aAny, CMT_ID_IN_NIBBLE, &aAny->mValue.mInBit, aValue);
}

ACI_RC cmtAnyReadLobLocator(cmtAny* aAny, acp_uint64_t* aLocatorID, acp_uint32_t* aSize) {
  if (aAny->mType != CMT_ID_LOBLOCATOR) {
    return sWrongType();
  }
  *aLocatorID = aAny->mValue.mLobLocator.mLocatorID;
  *aSize = aAny->mValue.mLobLocator.mSize;
  return ACI_SUCCESS;
}

// This function and cmtAnyWriteAnyToBuffer pass the same flag to the flat codec, so the size
// returned here matches what that function writes.
acp_uint32_t cmtAnyGetSize(const cmtAny* aAny) { return cmtFlatSize(aAny, true); }

ACI_RC cmtAnyWriteAnyToBuffer(cmtAny* aAny, acp_uint8_t* aBuffer) {
  // The byte count written is discarded, so the caller sizes aBuffer with cmtAnyGetSize.
  acp_uint32_t sWritten = 0;
  return cmtFlatWrite(aAny, aBuffer, true, &sWritten);
}
