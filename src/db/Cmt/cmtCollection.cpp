// Collections and the walkers over their flat elements.
#include "cmtCollection.h"

#include <cstring>

#include "cmbError.h"
#include "cmtFlat.h"
#include "cmtWire.h"

namespace {

// Source tag handed to CM_SET_ERROR by every error this file raises.
constexpr const acp_char_t* sSource = "src/cm/cmt/cmtCollection";

// Raises cmERR_MARSHAL_ERROR for an element or record that would run past the end of the buffer,
// and returns the failure so callers can return it directly.
ACI_RC sPastEnd() {
  CM_SET_ERROR(sSource, cmERR_MARSHAL_ERROR);
  return ACI_FAILURE;
}

// Bytes after the type byte of a fixed-size element, 0 for the others.
acp_uint32_t sFixedBody(acp_uint8_t aType) {
  // Zero also means "not fixed": NUMERIC, the string forms, NULL and unknown ids all fall to the
  // default, so callers test for a value above zero before trying the other layouts.
  switch (aType) {
    case CMT_ID_SCHAR: case CMT_ID_UCHAR: return 1;
    case CMT_ID_SSHORT: case CMT_ID_USHORT: return 2;
    case CMT_ID_SINT: case CMT_ID_UINT: case CMT_ID_SFLOAT: return 4;
    case CMT_ID_SLONG: case CMT_ID_ULONG: case CMT_ID_SDOUBLE: return 8;
    case CMT_ID_DATETIME: return CMT_DATETIME_WIRE_SIZE;
    case CMT_ID_INTERVAL: return CMT_INTERVAL_WIRE_SIZE;
    case CMT_ID_LOBLOCATOR: return CMT_LOBLOCATOR_WIRE_SIZE;
    default: return 0;
  }
}

// Packs a fixed-size value big-endian into aTo, which needs sFixedBody(mType) bytes of room.
// Signed and unsigned pairs share one path because only the bit pattern is written, and floats are
// written as their IEEE bit patterns. Types that are not fixed write nothing.
void sPutFixed(const cmtAny* aAny, acp_uint8_t* aTo) {
  const auto& v = aAny->mValue;
  switch (aAny->mType) {
    case CMT_ID_SCHAR: case CMT_ID_UCHAR: aTo[0] = v.mUChar; break;
    case CMT_ID_SSHORT: case CMT_ID_USHORT: cmbPutU16(aTo, v.mUShort); break;
    case CMT_ID_SINT: case CMT_ID_UINT: cmbPutU32(aTo, v.mUInt); break;
    case CMT_ID_SFLOAT: cmbPutU32(aTo, cmbFloatBits(v.mSFloat)); break;
    case CMT_ID_SLONG: case CMT_ID_ULONG: cmbPutU64(aTo, v.mULong); break;
    case CMT_ID_SDOUBLE: cmbPutU64(aTo, cmbDoubleBits(v.mSDouble)); break;
    case CMT_ID_DATETIME: cmtPutDateTime(aTo, &v.mDateTime); break;
    case CMT_ID_INTERVAL: cmtPutInterval(aTo, &v.mInterval); break;
    case CMT_ID_LOBLOCATOR: cmtPutLobLocator(aTo, v.mLobLocator.mLocatorID, v.mLobLocator.mSize); break;
    default: break;
  }
}

// Reverse of sPutFixed: reads big-endian bytes into the union member for aType and leaves mType to
// the caller. The locator is its 8-byte id followed by its 4-byte size, which is the 12-byte wire
// size.
void sGetFixed(acp_uint8_t aType, const acp_uint8_t* aFrom, cmtAny* aAny) {
  auto& v = aAny->mValue;
  switch (aType) {
    case CMT_ID_SCHAR: case CMT_ID_UCHAR: v.mUChar = aFrom[0]; break;
    case CMT_ID_SSHORT: case CMT_ID_USHORT: v.mUShort = cmbGetU16(aFrom); break;
    case CMT_ID_SINT: case CMT_ID_UINT: v.mUInt = cmbGetU32(aFrom); break;
    case CMT_ID_SFLOAT: v.mSFloat = cmbBitsFloat(cmbGetU32(aFrom)); break;
    case CMT_ID_SLONG: case CMT_ID_ULONG: v.mULong = cmbGetU64(aFrom); break;
    case CMT_ID_SDOUBLE: v.mSDouble = cmbBitsDouble(cmbGetU64(aFrom)); break;
    case CMT_ID_DATETIME: cmtGetDateTime(aFrom, &v.mDateTime); break;
    case CMT_ID_INTERVAL: cmtGetInterval(aFrom, &v.mInterval); break;
    case CMT_ID_LOBLOCATOR:
      v.mLobLocator.mLocatorID = cmbGetU64(aFrom);
      v.mLobLocator.mSize = cmbGetU32(aFrom + 8);
      break;
    default: break;
  }
}

// Widening to 64 bits keeps offset + count from wrapping. With aOffset 0xFFFFFFF0 and a claimed
// count of 0x20, a 32-bit sum would be 0x10 and pass the test; here the sum is 0x100000010, which
// is larger than any buffer size.
bool sFits(acp_uint32_t aOffset, acp_uint64_t aCount, acp_uint32_t aBufferSize) {
  return static_cast<acp_uint64_t>(aOffset) + aCount <= aBufferSize;
}

// Reads and checks one element at aOffset into aAny; *aNext gets the offset
// after it. Strings point into the buffer.
ACI_RC sReadElement(const acp_uint8_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aOffset, cmtAny* aAny,
                    acp_uint32_t* aNext) {
  // The type byte itself is checked, so an offset equal to aBufferSize fails instead of reading
  // one byte past the end.
  if (!sFits(aOffset, 1, aBufferSize)) {
    return sPastEnd();
  }
  const acp_uint8_t sType = aBuffer[aOffset];
  const acp_uint8_t* sBody = aBuffer + aOffset + 1;
  const acp_uint32_t sAfterType = aOffset + 1;
  const acp_uint32_t sFixed = sFixedBody(sType);
  acp_uint64_t sLength = 0;
  // Fixed types need one bounds check. The variable-length types below need two: one for their
  // header, then one for the length the header claims, because the body size is known only after
  // the header is read.
  if (sFixed > 0) {
    if (!sFits(sAfterType, sFixed, aBufferSize)) return sPastEnd();
    sGetFixed(sType, sBody, aAny);
    sLength = sFixed;
  } else if (sType == CMT_ID_NUMERIC) {
    if (!sFits(sAfterType, 5, aBufferSize)) return sPastEnd();
    // The mantissa size is checked before it sets the length, so cmtGetNumeric never fills more
    // than the 17-byte mantissa array of cmtNumeric.
    if (sBody[0] > CMT_NUMERIC_MANTISSA_MAX) {
      CM_SET_ERROR(sSource, cmERR_NUMERIC_SIZE_OVERFLOW);
      return ACI_FAILURE;
    }
    // Five header bytes (size, precision, a 2-byte scale and the sign) plus the mantissa. A size
    // byte of 3 gives 8 body bytes and a 9-byte element.
    sLength = 5 + static_cast<acp_uint64_t>(sBody[0]);
    if (!sFits(sAfterType, sLength, aBufferSize)) return sPastEnd();
    cmtGetNumeric(sBody, &aAny->mValue.mNumeric);
  } else if (sType == CMT_ID_IN_VARIABLE || sType == CMT_ID_IN_BINARY) {
    if (!sFits(sAfterType, 4, aBufferSize)) return sPastEnd();
    const acp_uint32_t sSize = cmbGetU32(sBody);
    // Size field, bytes and the trailing zero byte. A size of 5 needs 10 bytes after the type
    // byte, so the next offset is aOffset + 11. The 64-bit sum stops a size near 0xFFFFFFFF from
    // wrapping to a small length.
    sLength = 4 + static_cast<acp_uint64_t>(sSize) + 1;
    if (!sFits(sAfterType, sLength, aBufferSize)) return sPastEnd();
    aAny->mValue.mInVariable.mSize = sSize;
    // The result points into the caller's buffer; const is cast away only because cmtInVariable
    // holds a non-const pointer.
    aAny->mValue.mInVariable.mData = const_cast<acp_uint8_t*>(sBody + 4);
  } else if (sType == CMT_ID_IN_BIT || sType == CMT_ID_IN_NIBBLE) {
    if (!sFits(sAfterType, 8, aBufferSize)) return sPastEnd();
    // The count comes first and the byte size second. Only the size sets the length, and unlike
    // the in-variable no trailing zero byte follows.
    const acp_uint32_t sSize = cmbGetU32(sBody + 4);
    sLength = 8 + static_cast<acp_uint64_t>(sSize);
    if (!sFits(sAfterType, sLength, aBufferSize)) return sPastEnd();
    aAny->mValue.mInBit.mCount = cmbGetU32(sBody);
    aAny->mValue.mInBit.mData.mSize = sSize;
    aAny->mValue.mInBit.mData.mData = const_cast<acp_uint8_t*>(sBody + 8);
  }
  // Types matched by no branch (NULL, the by-copy strings 15, 17, 19, 21 and unknown ids) keep
  // sLength 0. Only mType is set, and the offset moves past the type byte.
  aAny->mType = sType;
  *aNext = static_cast<acp_uint32_t>(sAfterType + sLength);
  return ACI_SUCCESS;
}

}  // namespace

// The result includes the type byte. It must match byte for byte what cmtFlatWrite writes and what
// sReadElement consumes, since callers reserve this much space before writing.
acp_uint32_t cmtFlatSize(const cmtAny* aAny, bool aMapByCopy) {
  const auto& v = aAny->mValue;
  const acp_uint32_t sFixed = sFixedBody(aAny->mType);
  if (sFixed > 0) {
    return 1 + sFixed;
  }
  switch (aAny->mType) {
    // Six is the type byte plus the five numeric header bytes, so a 3-byte mantissa gives 9.
    case CMT_ID_NUMERIC: return 6 + v.mNumeric.mSize;
    // With aMapByCopy the variable is sized as its by-reference form: type, 4-byte size, the bytes
    // and a zero byte, so 100 bytes give 106. Without it only the type byte counts.
    case CMT_ID_VARIABLE: case CMT_ID_BINARY: return aMapByCopy ? 6 + v.mVariable.mTotalSize : 1;
    case CMT_ID_IN_VARIABLE: case CMT_ID_IN_BINARY: return 6 + v.mInVariable.mSize;
    // Type, count, size, then the bytes with no zero byte: 2 bytes of bit data give 11.
    case CMT_ID_BIT: case CMT_ID_NIBBLE: return aMapByCopy ? 9 + v.mBit.mData.mTotalSize : 1;
    case CMT_ID_IN_BIT: case CMT_ID_IN_NIBBLE: return 9 + v.mInBit.mData.mSize;
    default: return 1;
  }
}

// aBuffer needs cmtFlatSize(aAny, aMapByCopy) bytes. *aWritten is set first from that same size,
// so each branch below only fills in bytes.
ACI_RC cmtFlatWrite(cmtAny* aAny, acp_uint8_t* aBuffer, bool aMapByCopy, acp_uint32_t* aWritten) {
  auto& v = aAny->mValue;
  const acp_uint8_t sType = aAny->mType;
  acp_uint8_t* sBody = aBuffer + 1;
  aBuffer[0] = sType;
  *aWritten = cmtFlatSize(aAny, aMapByCopy);
  if (sFixedBody(sType) > 0) {
    sPutFixed(aAny, sBody);
    return ACI_SUCCESS;
  }
  switch (sType) {
    case CMT_ID_NUMERIC:
      cmtPutNumeric(sBody, &v.mNumeric);
      return ACI_SUCCESS;
    case CMT_ID_VARIABLE:
    case CMT_ID_BINARY:
      if (!aMapByCopy) return ACI_SUCCESS;
      // Each by-reference id is one above its by-copy id (15 to 16, 17 to 18, 19 to 20, 21 to 22),
      // so the element is written, and later read, as an in-variable or in-bit.
      aBuffer[0] = static_cast<acp_uint8_t>(sType + 1);
      cmbPutU32(sBody, v.mVariable.mTotalSize);
      // The pieces are gathered into one contiguous run after the size field. cmtVariableCopy
      // fails while pieces are missing, and that failure comes back after the type byte and size
      // are already written.
      if (cmtVariableCopy(&v.mVariable, sBody + 4, 0, v.mVariable.mTotalSize) != ACI_SUCCESS) return ACI_FAILURE;
      // The trailing zero fills the last of the size + 6 bytes that cmtFlatSize reserves, and it
      // is the byte sReadElement skips.
      sBody[4 + v.mVariable.mTotalSize] = 0;
      return ACI_SUCCESS;
    case CMT_ID_IN_VARIABLE:
    case CMT_ID_IN_BINARY:
      cmbPutU32(sBody, v.mInVariable.mSize);
      // An empty value skips memcpy, so its data pointer is never read.
      if (v.mInVariable.mSize > 0) memcpy(sBody + 4, v.mInVariable.mData, v.mInVariable.mSize);
      sBody[4 + v.mInVariable.mSize] = 0;
      return ACI_SUCCESS;
    case CMT_ID_BIT:
    case CMT_ID_NIBBLE:
      if (!aMapByCopy) return ACI_SUCCESS;
      aBuffer[0] = static_cast<acp_uint8_t>(sType + 1);
      cmbPutU32(sBody, v.mBit.mCount);
      cmbPutU32(sBody + 4, v.mBit.mData.mTotalSize);
      // Bit strings get no trailing zero, which matches the 9 + size from cmtFlatSize.
      return cmtVariableCopy(&v.mBit.mData, sBody + 8, 0, v.mBit.mData.mTotalSize);
    case CMT_ID_IN_BIT:
    case CMT_ID_IN_NIBBLE:
      cmbPutU32(sBody, v.mInBit.mCount);
      cmbPutU32(sBody + 4, v.mInBit.mData.mSize);
      if (v.mInBit.mData.mSize > 0) memcpy(sBody + 8, v.mInBit.mData.mData, v.mInBit.mData.mSize);
      return ACI_SUCCESS;
    default:
      return ACI_SUCCESS;
  }
}

// Only the type is reset. The value union is not touched, so nothing in it should be read until a
// write or cmtCollectionInitializeFromBlock sets a type.
ACI_RC cmtCollectionInitialize(cmtCollection* aCollection) {
  aCollection->mType = CMT_ID_NONE;
  return ACI_SUCCESS;
}

// Only a by-copy collection has pool pieces to release. The bytes of an in-variable belong to the
// caller.
ACI_RC cmtCollectionFinalize(cmtCollection* aCollection) {
  if (aCollection->mType == CMT_ID_VARIABLE) {
    (void)cmtVariableFinalize(&aCollection->mValue.mVariable);
  }
  aCollection->mType = CMT_ID_NONE;
  return ACI_SUCCESS;
}

ACI_RC cmtCollectionInitializeFromBlock(cmtCollection* aCollection, acp_uint8_t aType) {
  if (aType == CMT_ID_VARIABLE) {
    (void)cmtVariableInitialize(&aCollection->mValue.mVariable);
  } else if (aType != CMT_ID_IN_VARIABLE) {
    // The type is cleared before the error, so a failed call leaves no variable type for a later
    // finalize to act on.
    aCollection->mType = CMT_ID_NONE;
    CM_SET_ERROR(sSource, cmERR_INVALID_DATA_TYPE);
    return ACI_FAILURE;
  }
  aCollection->mType = aType;
  return ACI_SUCCESS;
}

acp_uint8_t cmtCollectionGetType(const cmtCollection* aCollection) { return aCollection->mType; }

acp_uint32_t cmtCollectionGetSize(const cmtCollection* aCollection) {
  if (aCollection->mType == CMT_ID_VARIABLE) return aCollection->mValue.mVariable.mTotalSize;
  if (aCollection->mType == CMT_ID_IN_VARIABLE) return aCollection->mValue.mInVariable.mSize;
  return 0;
}

acp_uint8_t* cmtCollectionGetData(cmtCollection* aCollection) {
  return aCollection->mType == CMT_ID_IN_VARIABLE ? aCollection->mValue.mInVariable.mData : nullptr;
}

// The destination needs cmtCollectionGetSize bytes. A variable that still lacks pieces fails with
// cmERR_INCOMPLETE_VARIABLE; an untyped collection copies nothing and succeeds.
ACI_RC cmtCollectionCopyData(cmtCollection* aCollection, acp_uint8_t* aDestination) {
  if (aCollection->mType == CMT_ID_VARIABLE) {
    return cmtVariableGetData(&aCollection->mValue.mVariable, aDestination, aCollection->mValue.mVariable.mTotalSize);
  }
  if (aCollection->mType == CMT_ID_IN_VARIABLE && aCollection->mValue.mInVariable.mSize > 0) {
    memcpy(aDestination, aCollection->mValue.mInVariable.mData, aCollection->mValue.mInVariable.mSize);
  }
  return ACI_SUCCESS;
}

// Reinitializing first gives cmtVariableSetData the empty piece list it requires; otherwise it
// fails with cmERR_VARIABLE_NOT_EMPTY. The variable keeps aData as a single piece by pointer.
ACI_RC cmtCollectionWriteVariable(cmtCollection* aCollection, acp_uint8_t* aData, acp_uint32_t aSize) {
  (void)cmtVariableInitialize(&aCollection->mValue.mVariable);
  aCollection->mType = CMT_ID_VARIABLE;
  return cmtVariableSetData(&aCollection->mValue.mVariable, aData, aSize);
}

// Only the pointer is kept, so aData must stay valid while the collection is read.
ACI_RC cmtCollectionWriteInVariable(cmtCollection* aCollection, acp_uint8_t* aData, acp_uint32_t aSize) {
  aCollection->mType = CMT_ID_IN_VARIABLE;
  aCollection->mValue.mInVariable.mSize = aSize;
  aCollection->mValue.mInVariable.mData = aData;
  return ACI_SUCCESS;
}

// Packs with aMapByCopy false. On failure *aOffset does not move.
ACI_RC cmtCollectionWriteAny(acp_uint8_t* aBuffer, acp_uint32_t* aOffset, cmtAny* aAny) {
  acp_uint32_t sWritten = 0;
  if (cmtFlatWrite(aAny, aBuffer + *aOffset, false, &sWritten) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aOffset += sWritten;
  return ACI_SUCCESS;
}

acp_uint32_t cmtCollectionAnySize(const cmtAny* aAny) { return cmtFlatSize(aAny, false); }

// *aOffset is both the start and the out-offset. sReadElement writes it only on success, so a
// failed read leaves it at the start of the element.
ACI_RC cmtCollectionReadAnyNext(const acp_uint8_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t* aOffset,
                                cmtAny* aAny) {
  return sReadElement(aBuffer, aBufferSize, *aOffset, aAny, aOffset);
}

ACI_RC cmtCollectionReadDataNext(const acp_uint8_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t* aOffset,
                                 acp_uint8_t* aType, void** aData, acp_uint32_t* aSize, acp_uint32_t* aCount,
                                 acp_uint64_t* aLocatorID) {
  // A local holds the decoded element. For strings, only pointers into aBuffer leave it, so those
  // results stay valid for as long as aBuffer does.
  cmtAny sAny;
  acp_uint32_t sNext = 0;
  if (sReadElement(aBuffer, aBufferSize, *aOffset, &sAny, &sNext) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aType = sAny.mType;
  *aSize = 0;
  *aCount = 0;
  const auto& v = sAny.mValue;
  switch (sAny.mType) {
    case CMT_ID_SCHAR: case CMT_ID_UCHAR:
    case CMT_ID_SSHORT: case CMT_ID_USHORT:
    case CMT_ID_SINT: case CMT_ID_UINT: case CMT_ID_SFLOAT:
    case CMT_ID_SLONG: case CMT_ID_ULONG: case CMT_ID_SDOUBLE:
      *aSize = sFixedBody(sAny.mType);
      // Every union member starts at the first byte of the union, so the first 1, 2, 4 or 8 bytes
      // of v are the decoded value in host order.
      memcpy(*aData, &v, *aSize);
      break;
    case CMT_ID_DATETIME:
      *aSize = sizeof(cmtDateTime);
      // The 16-byte in-memory record is copied, not the 13 wire bytes.
      memcpy(*aData, &v.mDateTime, sizeof(cmtDateTime));
      break;
    case CMT_ID_INTERVAL:
      *aSize = sizeof(cmtInterval);
      memcpy(*aData, &v.mInterval, sizeof(cmtInterval));
      break;
    case CMT_ID_NUMERIC:
      *aSize = sizeof(cmtNumeric);
      memcpy(*aData, &v.mNumeric, sizeof(cmtNumeric));  // zero-filled by the read
      break;
    // For strings *aData is pointed into aBuffer rather than filled, so the caller's storage goes
    // unused.
    case CMT_ID_IN_VARIABLE: case CMT_ID_IN_BINARY:
      *aData = v.mInVariable.mData;
      *aSize = v.mInVariable.mSize;
      break;
    case CMT_ID_IN_BIT: case CMT_ID_IN_NIBBLE:
      *aData = v.mInBit.mData.mData;
      *aSize = v.mInBit.mData.mSize;
      *aCount = v.mInBit.mCount;
      break;
    case CMT_ID_LOBLOCATOR:
      *aLocatorID = v.mLobLocator.mLocatorID;
      *aSize = v.mLobLocator.mSize;
      break;
    default:
      break;
  }
  *aOffset = sNext;
  // The offset moves only after every output is set. A failed read returns before any output is
  // touched.
  return ACI_SUCCESS;
}

ACI_RC cmtCollectionWriteParamInfoSet(acp_uint8_t* aBuffer, acp_uint32_t* aOffset,
                                      const cmtCollectionParamInfoSet* aRecord) {
  // Twenty bytes: number (2), data type (4), language (4), arguments (1), precision (4), scale
  // (4), in/out type (1). Signed precision and scale travel as their 32-bit patterns. The caller
  // reserves CMT_PARAM_INFO_SET_SIZE bytes.
  acp_uint8_t* p = aBuffer + *aOffset;
  cmbPutU16(p, aRecord->mParamNumber);
  cmbPutU32(p + 2, aRecord->mDataType);
  cmbPutU32(p + 6, aRecord->mLanguage);
  p[10] = aRecord->mArguments;
  cmbPutU32(p + 11, static_cast<acp_uint32_t>(aRecord->mPrecision));
  cmbPutU32(p + 15, static_cast<acp_uint32_t>(aRecord->mScale));
  p[19] = aRecord->mInOutType;
  *aOffset += CMT_PARAM_INFO_SET_SIZE;
  return ACI_SUCCESS;
}

ACI_RC cmtCollectionReadParamInfoSetNext(const acp_uint8_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t* aOffset,
                                         cmtCollectionParamInfoSet* aRecord) {
  // All 20 bytes are checked at once, and the offset advances by the same constant the writer
  // uses.
  if (!sFits(*aOffset, CMT_PARAM_INFO_SET_SIZE, aBufferSize)) {
    return sPastEnd();
  }
  const acp_uint8_t* p = aBuffer + *aOffset;
  aRecord->mParamNumber = cmbGetU16(p);
  aRecord->mDataType = cmbGetU32(p + 2);
  aRecord->mLanguage = cmbGetU32(p + 6);
  aRecord->mArguments = p[10];
  // Casting back restores negative values, so the bits 0xFFFFFFFF read as -1.
  aRecord->mPrecision = static_cast<acp_sint32_t>(cmbGetU32(p + 11));
  aRecord->mScale = static_cast<acp_sint32_t>(cmbGetU32(p + 15));
  aRecord->mInOutType = p[19];
  *aOffset += CMT_PARAM_INFO_SET_SIZE;
  return ACI_SUCCESS;
}

ACI_RC cmtCollectionWriteColumnInfoGetResult(acp_uint8_t* aBuffer, acp_uint32_t* aOffset,
                                             cmtCollectionColumnInfoGetResult* aRecord) {
  // Eighteen fixed bytes laid out like the parameter record without its number, then the display
  // name as a flat element. The caller reserves 18 bytes plus cmtCollectionAnySize of the name.
  acp_uint8_t* p = aBuffer + *aOffset;
  cmbPutU32(p, aRecord->mDataType);
  cmbPutU32(p + 4, aRecord->mLanguage);
  p[8] = aRecord->mArguments;
  cmbPutU32(p + 9, static_cast<acp_uint32_t>(aRecord->mPrecision));
  cmbPutU32(p + 13, static_cast<acp_uint32_t>(aRecord->mScale));
  p[17] = aRecord->mFlag;
  // A local offset means *aOffset changes only once the name has been written.
  acp_uint32_t sOffset = *aOffset + CMT_COLUMN_INFO_FIXED_SIZE;
  if (cmtCollectionWriteAny(aBuffer, &sOffset, &aRecord->mDisplayName) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aOffset = sOffset;
  return ACI_SUCCESS;
}

ACI_RC cmtCollectionReadColumnInfoGetResultNext(const acp_uint8_t* aBuffer, acp_uint32_t aBufferSize,
                                                acp_uint32_t* aOffset, cmtCollectionColumnInfoGetResult* aRecord) {
  // Only the fixed part is checked here; the name's bounds are checked when its element is read.
  if (!sFits(*aOffset, CMT_COLUMN_INFO_FIXED_SIZE, aBufferSize)) {
    return sPastEnd();
  }
  const acp_uint8_t* p = aBuffer + *aOffset;
  aRecord->mDataType = cmbGetU32(p);
  aRecord->mLanguage = cmbGetU32(p + 4);
  aRecord->mArguments = p[8];
  aRecord->mPrecision = static_cast<acp_sint32_t>(cmbGetU32(p + 9));
  aRecord->mScale = static_cast<acp_sint32_t>(cmbGetU32(p + 13));
  aRecord->mFlag = p[17];
  // A failure reading the name leaves *aOffset at the start of the record, though the fixed fields
  // of aRecord are already filled.
  acp_uint32_t sOffset = *aOffset + CMT_COLUMN_INFO_FIXED_SIZE;
  if (cmtCollectionReadAnyNext(aBuffer, aBufferSize, &sOffset, &aRecord->mDisplayName) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aOffset = sOffset;
  return ACI_SUCCESS;
}
