// Block codec: any-values and collections (a type byte, then the value).
#include "cmbBlockCodec.h"
#include "cmbError.h"

namespace {

// Source tag passed to CM_SET_ERROR for errors set in this file.
constexpr const acp_char_t* sSource = "src/cm/cmb/cmbBlock";

// Writes the value part only, after the type byte. Pieces-based types thread aRemain through so a
// split value resumes where it stopped.
ACI_RC sWriteValue(cmbBlock* aBlock, cmtAny* aAny, acp_uint32_t* aRemain, acp_bool_t* aComplete) {
  auto& v = aAny->mValue;
  switch (aAny->mType) {
    // NULL has no bytes after its type byte, so it is complete at once.
    case CMT_ID_NULL: *aComplete = ACP_TRUE; return ACI_SUCCESS;
    case CMT_ID_SCHAR: return cmbBlockWriteSChar(aBlock, v.mSChar, aComplete);
    case CMT_ID_UCHAR: return cmbBlockWriteUChar(aBlock, v.mUChar, aComplete);
    case CMT_ID_SSHORT: return cmbBlockWriteSShort(aBlock, v.mSShort, aComplete);
    case CMT_ID_USHORT: return cmbBlockWriteUShort(aBlock, v.mUShort, aComplete);
    case CMT_ID_SINT: return cmbBlockWriteSInt(aBlock, v.mSInt, aComplete);
    case CMT_ID_UINT: return cmbBlockWriteUInt(aBlock, v.mUInt, aComplete);
    case CMT_ID_SLONG: return cmbBlockWriteSLong(aBlock, v.mSLong, aComplete);
    case CMT_ID_ULONG: return cmbBlockWriteULong(aBlock, v.mULong, aComplete);
    case CMT_ID_SFLOAT: return cmbBlockWriteSFloat(aBlock, v.mSFloat, aComplete);
    case CMT_ID_SDOUBLE: return cmbBlockWriteSDouble(aBlock, v.mSDouble, aComplete);
    case CMT_ID_DATETIME: return cmbBlockWriteDateTime(aBlock, &v.mDateTime, aComplete);
    case CMT_ID_INTERVAL: return cmbBlockWriteInterval(aBlock, &v.mInterval, aComplete);
    case CMT_ID_NUMERIC: return cmbBlockWriteNumeric(aBlock, &v.mNumeric, aComplete);
    // Variable and binary share the piece encoding; only the type byte differs.
    case CMT_ID_VARIABLE: case CMT_ID_BINARY: return cmbBlockWriteVariable(aBlock, &v.mVariable, aRemain, aComplete);
    case CMT_ID_IN_VARIABLE: case CMT_ID_IN_BINARY: return cmbBlockWriteInVariable(aBlock, &v.mInVariable, aComplete);
    case CMT_ID_BIT: case CMT_ID_NIBBLE: return cmbBlockWriteBit(aBlock, &v.mBit, aRemain, aComplete);
    case CMT_ID_IN_BIT: case CMT_ID_IN_NIBBLE: return cmbBlockWriteInBit(aBlock, &v.mInBit, aComplete);
    case CMT_ID_LOBLOCATOR: return cmbBlockWriteLobLocator(aBlock, &v.mLobLocator, aComplete);
    // Reached by types within the asserted range that have no encoding here.
    default:
      *aComplete = ACP_FALSE;
      CM_SET_ERROR(sSource, cmERR_INVALID_DATA_TYPE);
      return ACI_FAILURE;
  }
}

// Reads the value part for a record whose type is already set and checked by the caller.
ACI_RC sReadValue(cmbBlock* aBlock, cmtAny* aAny, acp_bool_t* aComplete) {
  auto& v = aAny->mValue;
  switch (aAny->mType) {
    case CMT_ID_NULL: *aComplete = ACP_TRUE; return ACI_SUCCESS;
    case CMT_ID_SCHAR: return cmbBlockReadSChar(aBlock, &v.mSChar, aComplete);
    case CMT_ID_UCHAR: return cmbBlockReadUChar(aBlock, &v.mUChar, aComplete);
    case CMT_ID_SSHORT: return cmbBlockReadSShort(aBlock, &v.mSShort, aComplete);
    case CMT_ID_USHORT: return cmbBlockReadUShort(aBlock, &v.mUShort, aComplete);
    case CMT_ID_SINT: return cmbBlockReadSInt(aBlock, &v.mSInt, aComplete);
    case CMT_ID_UINT: return cmbBlockReadUInt(aBlock, &v.mUInt, aComplete);
    case CMT_ID_SLONG: return cmbBlockReadSLong(aBlock, &v.mSLong, aComplete);
    case CMT_ID_ULONG: return cmbBlockReadULong(aBlock, &v.mULong, aComplete);
    case CMT_ID_SFLOAT: return cmbBlockReadSFloat(aBlock, &v.mSFloat, aComplete);
    case CMT_ID_SDOUBLE: return cmbBlockReadSDouble(aBlock, &v.mSDouble, aComplete);
    case CMT_ID_DATETIME: return cmbBlockReadDateTime(aBlock, &v.mDateTime, aComplete);
    case CMT_ID_INTERVAL: return cmbBlockReadInterval(aBlock, &v.mInterval, aComplete);
    case CMT_ID_NUMERIC: return cmbBlockReadNumeric(aBlock, &v.mNumeric, aComplete);
    case CMT_ID_VARIABLE: case CMT_ID_BINARY: return cmbBlockReadVariable(aBlock, &v.mVariable, aComplete);
    case CMT_ID_IN_VARIABLE: case CMT_ID_IN_BINARY: return cmbBlockReadInVariable(aBlock, &v.mInVariable, aComplete);
    case CMT_ID_BIT: case CMT_ID_NIBBLE: return cmbBlockReadBit(aBlock, &v.mBit, aComplete);
    case CMT_ID_IN_BIT: case CMT_ID_IN_NIBBLE: return cmbBlockReadInBit(aBlock, &v.mInBit, aComplete);
    // The default decodes any type without its own case as a lob locator. cmbBlockReadAny rejects
    // types above CMT_ID_LOBLOCATOR before it gets here.
    default: return cmbBlockReadLobLocator(aBlock, &v.mLobLocator, aComplete);
  }
}

// Takes the type byte of an any-value or collection: 0 with the byte in
// *aType, 0 with *aComplete false when the block is used up.
bool sTakeTypeByte(cmbBlock* aBlock, acp_uint8_t* aType) {
  // Block used up: the cursor is unchanged and the caller reports success with the value
  // incomplete.
  if (aBlock->mCursor >= aBlock->mDataSize) {
    return false;
  }
  *aType = aBlock->mData[aBlock->mCursor];
  aBlock->mCursor++;
  return true;
}

ACI_RC sBadType(cmbBlock* aBlock, acp_uint16_t aEntry) {
  // Rewinds to before the type byte, so the block is left as it was found. This always fails.
  aBlock->mCursor = aEntry;
  CM_SET_ERROR(sSource, cmERR_INVALID_DATA_TYPE);
  return ACI_FAILURE;
}

// Writes the type byte when a byte is free; false when none is.
bool sPutTypeByte(cmbBlock* aBlock, acp_uint8_t aType) {
  // No byte free means nothing is written at all, not even a partial value.
  if (aBlock->mCursor >= aBlock->mBlockSize) {
    return false;
  }
  aBlock->mData[aBlock->mCursor] = aType;
  aBlock->mCursor++;
  // Keeps mDataSize equal to the cursor, as every codec write does.
  aBlock->mDataSize = aBlock->mCursor;
  return true;
}

}  // namespace

ACI_RC cmbBlockWriteAny(cmbBlock* aBlock, cmtAny* aAny, acp_uint32_t* aRemain, acp_bool_t* aComplete) {
  CM_ASSERT(sSource, aAny->mType > CMT_ID_NONE && aAny->mType < CMT_ID_MAX,
            "(aAny->mType > CMT_ID_NONE) && (aAny->mType < CMT_ID_MAX)");
  *aComplete = ACP_FALSE;
  // The entry position is kept so that a failure removes the type byte together with any value
  // bytes.
  const acp_uint16_t sEntry = aBlock->mCursor;
  if (!sPutTypeByte(aBlock, aAny->mType)) {
    return ACI_SUCCESS;
  }
  // If the value does not fit, the type byte and whatever fit stay in this block and success is
  // returned with *aComplete false. The next block repeats the type byte, and *aRemain carries the
  // piece progress across that repeat.
  if (sWriteValue(aBlock, aAny, aRemain, aComplete) != ACI_SUCCESS) {
    // Resetting both the cursor and mDataSize drops the type byte, so a failed value never leaves
    // a dangling type byte.
    aBlock->mCursor = sEntry;
    aBlock->mDataSize = sEntry;
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmbBlockReadAny(cmbBlock* aBlock, cmtAny* aAny, acp_bool_t* aComplete) {
  *aComplete = ACP_FALSE;
  const acp_uint16_t sEntry = aBlock->mCursor;
  acp_uint8_t sType = 0;
  if (!sTakeTypeByte(aBlock, &sType)) {
    return ACI_SUCCESS;
  }
  // An untyped record is a first block: it takes its type from the wire, and only types 1 to
  // CMT_ID_LOBLOCATOR are accepted.
  if (aAny->mType == CMT_ID_NONE) {
    if (sType == CMT_ID_NONE || sType > CMT_ID_LOBLOCATOR) {
      // The record is kept untyped, so a later retry starts fresh.
      aAny->mType = CMT_ID_NONE;
      return sBadType(aBlock, sEntry);
    }
    (void)cmtAnyInitializeFromBlock(aAny, sType);
  } else if (sType != aAny->mType || sType > CMT_ID_LOBLOCATOR) {
    // A continuation block must repeat the same type byte. This check keeps a split value from
    // changing type partway.
    return sBadType(aBlock, sEntry);
  }
  if (sReadValue(aBlock, aAny, aComplete) != ACI_SUCCESS) {
    // The cursor goes back before the type byte. Reads never touch mDataSize, so nothing else
    // needs resetting.
    aBlock->mCursor = sEntry;
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmbBlockWriteCollection(cmbBlock* aBlock, cmtCollection* aCollection, acp_uint32_t* aRemain,
                               acp_bool_t* aComplete) {
  // Only pieces (variable) or in-variable encodings exist for collections. Any other type stops at
  // the assert.
  CM_ASSERT(sSource, aCollection->mType == CMT_ID_VARIABLE || aCollection->mType == CMT_ID_IN_VARIABLE,
            "(aCollection->mType == CMT_ID_VARIABLE) || (aCollection->mType == CMT_ID_IN_VARIABLE)");
  *aComplete = ACP_FALSE;
  const acp_uint16_t sEntry = aBlock->mCursor;
  // Same rule as for any-values: with no byte free, nothing is written and the call reports
  // incomplete.
  if (!sPutTypeByte(aBlock, aCollection->mType)) {
    return ACI_SUCCESS;
  }
  const ACI_RC sRC = aCollection->mType == CMT_ID_VARIABLE
                         ? cmbBlockWriteVariable(aBlock, &aCollection->mValue.mVariable, aRemain, aComplete)
                         : cmbBlockWriteInVariable(aBlock, &aCollection->mValue.mInVariable, aComplete);
  if (sRC != ACI_SUCCESS) {
    // Drops the type byte and any written bytes on failure.
    aBlock->mCursor = sEntry;
    aBlock->mDataSize = sEntry;
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmbBlockReadCollection(cmbBlock* aBlock, cmtCollection* aCollection, acp_bool_t* aComplete) {
  *aComplete = ACP_FALSE;
  const acp_uint16_t sEntry = aBlock->mCursor;
  acp_uint8_t sType = 0;
  if (!sTakeTypeByte(aBlock, &sType)) {
    return ACI_SUCCESS;
  }
  if (aCollection->mType == CMT_ID_NONE) {
    // cmtCollectionInitializeFromBlock decides whether the received type byte is acceptable; on
    // refusal the type byte is given back.
    if (cmtCollectionInitializeFromBlock(aCollection, sType) != ACI_SUCCESS) {
      aBlock->mCursor = sEntry;
      return ACI_FAILURE;
    }
  } else if (sType != aCollection->mType) {
    // A continuation's type byte must match the type taken in the first block.
    return sBadType(aBlock, sEntry);
  }
  // After the initialization or match above, sType equals the record's type, so it selects the
  // matching decoder.
  const ACI_RC sRC = sType == CMT_ID_VARIABLE
                         ? cmbBlockReadVariable(aBlock, &aCollection->mValue.mVariable, aComplete)
                         : cmbBlockReadInVariable(aBlock, &aCollection->mValue.mInVariable, aComplete);
  if (sRC != ACI_SUCCESS) {
    // Rewinds to before the type byte so that the block is left unread on failure.
    aBlock->mCursor = sEntry;
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}
