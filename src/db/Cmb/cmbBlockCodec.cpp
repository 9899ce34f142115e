// Block codec: fixed-size values, byte strings, bit and nibble strings.
#include "cmbBlockCodec.h"

#include <cstring>

#include "cmbEndian.h"
#include "cmbError.h"
#include "cmtWire.h"

namespace {

// Source tag passed to CM_SET_ERROR for every error this file sets.
constexpr const acp_char_t* sSource = "src/cm/cmb/cmbBlock";
// A piece that carries data needs this header plus at least one byte, so a nonempty piece needs 8
// free bytes and an empty value's lone piece needs 7.
constexpr acp_uint32_t sPieceHeader = 7;  // offset (4), length (2), last flag (1)

// Bytes still writable between the cursor and the capacity, clamped to 0. It is widened to 64 bits
// so sums such as 4 + 7 or 5 + size are compared without 16-bit wrap. Example: mBlockSize 32768
// and mCursor 32760 give 8.
inline acp_uint64_t sFree(const cmbBlock* aBlock) {
  return aBlock->mBlockSize > aBlock->mCursor ? static_cast<acp_uint64_t>(aBlock->mBlockSize - aBlock->mCursor) : 0;
}
// Unread bytes between the cursor and the received data size. A result of 0 is the "block used up"
// signal that lets a read resume in the next block.
inline acp_uint64_t sLeft(const cmbBlock* aBlock) {
  return aBlock->mDataSize > aBlock->mCursor ? static_cast<acp_uint64_t>(aBlock->mDataSize - aBlock->mCursor) : 0;
}
// Cursor address, used both as the write target and as the read source.
inline acp_uint8_t* sAt(cmbBlock* aBlock) { return aBlock->mData + aBlock->mCursor; }
// Pulling mDataSize up to the cursor keeps mDataSize equal to mCursor after every write, as the
// block contract requires. Callers check sFree first, so the 16-bit sum stays within mBlockSize.
inline void sAdvanceWrite(cmbBlock* aBlock, acp_uint64_t aCount) {
  aBlock->mCursor = static_cast<acp_uint16_t>(aBlock->mCursor + aCount);
  aBlock->mDataSize = aBlock->mCursor;
}
// Read rewind: mDataSize is left alone because the received bytes stay valid.
inline void sRestore(cmbBlock* aBlock, acp_uint16_t aCursor) {
  aBlock->mCursor = aCursor;
}
// Restores a write position: the bytes written since are dropped.
inline void sRestoreWrite(cmbBlock* aBlock, acp_uint16_t aCursor) {
  // Lowering mDataSize together with the cursor means bytes written past aCursor are no longer
  // counted as block data.
  aBlock->mCursor = aCursor;
  aBlock->mDataSize = aCursor;
}

// Separates a clean block end, where the value simply starts in the next block, from a value cut
// short inside this block.
enum ReadCheck { ReadOk, ReadUsedUp, ReadBad };

// The used-up or malformed rule for a read of aCount bytes.
ReadCheck sCheckRead(cmbBlock* aBlock, acp_uint64_t aCount) {
  // Example: mDataSize 100 with cursor 98 and aCount 4 leaves 2 bytes, giving ReadBad. With cursor
  // 100 the count is 0, giving ReadUsedUp.
  const acp_uint64_t sHave = sLeft(aBlock);
  if (sHave >= aCount) return ReadOk;
  // With no bytes left the value is taken to begin in the next block, so this case sets no error.
  if (sHave == 0) return ReadUsedUp;
  CM_SET_ERROR(sSource, cmERR_MARSHAL_ERROR);
  return ReadBad;
}

// Writes aCount bytes produced by aPut at the cursor when they fit.
template <typename Put>
ACI_RC sWriteFixed(cmbBlock* aBlock, acp_uint64_t aCount, acp_bool_t* aComplete, Put aPut) {
  // Whole or nothing: on no fit nothing is written and the cursor is unchanged, so the caller
  // repeats the whole value in the next block. Example: an 8-byte ULong with 5 bytes free writes
  // nothing.
  if (sFree(aBlock) < aCount) {
    *aComplete = ACP_FALSE;
    return ACI_SUCCESS;
  }
  // aPut fills the bytes at the old cursor before the advance moves past them.
  aPut(sAt(aBlock));
  sAdvanceWrite(aBlock, aCount);
  *aComplete = ACP_TRUE;
  return ACI_SUCCESS;
}

// Reads aCount bytes with aGet when they are all in the block.
template <typename Get>
ACI_RC sReadFixed(cmbBlock* aBlock, acp_uint64_t aCount, acp_bool_t* aComplete, Get aGet) {
  *aComplete = ACP_FALSE;
  // *aComplete is already false, so every early return reports the value as incomplete.
  switch (sCheckRead(aBlock, aCount)) {
    case ReadUsedUp: return ACI_SUCCESS;
    case ReadBad: return ACI_FAILURE;
    case ReadOk: break;
  }
  // The cursor advances but mDataSize does not, because on reading mDataSize marks the end of the
  // received bytes.
  aGet(sAt(aBlock));
  aBlock->mCursor = static_cast<acp_uint16_t>(aBlock->mCursor + aCount);
  *aComplete = ACP_TRUE;
  return ACI_SUCCESS;
}

// There is no room check here; the only caller has already ensured 4 + 7 bytes are free. It always
// returns success.
ACI_RC sWriteCount(cmbBlock* aBlock, acp_uint32_t aCount) {
  cmbPutU32(sAt(aBlock), aCount);
  sAdvanceWrite(aBlock, 4);
  return ACI_SUCCESS;
}

// *aRemain 0 means the value has not started, so the count goes out ahead of the first piece.
// Later calls send pieces only.
ACI_RC sWriteCountedCopy(cmbBlock* aBlock, cmtBit* aValue, acp_uint32_t* aRemain, acp_bool_t* aComplete) {
  if (*aRemain == 0) {
    // 4 bytes of count plus a piece header. A nonempty value needs one more byte for its first
    // piece. With exactly 11 free, the count is written, only 7 bytes remain, and no piece is
    // written. *aRemain then already holds the total, so the next block carries pieces only.
    if (sFree(aBlock) < 4 + sPieceHeader) {
      *aComplete = ACP_FALSE;
      return ACI_SUCCESS;
    }
    // The entry position is kept so that a failed piece write also drops the count just written.
    const acp_uint16_t sEntry = aBlock->mCursor;
    (void)sWriteCount(aBlock, aValue->mCount);
    if (cmbBlockWriteVariable(aBlock, &aValue->mData, aRemain, aComplete) != ACI_SUCCESS) {
      sRestoreWrite(aBlock, sEntry);
      return ACI_FAILURE;
    }
    return ACI_SUCCESS;
  }
  return cmbBlockWriteVariable(aBlock, &aValue->mData, aRemain, aComplete);
}

// CMT_COUNT_UNKNOWN marks that the count has not been read. Once it is read, it stays in the
// record and later blocks go straight to pieces.
ACI_RC sReadCountedCopy(cmbBlock* aBlock, cmtBit* aValue, acp_bool_t* aComplete) {
  if (aValue->mCount == CMT_COUNT_UNKNOWN) {
    if (cmbBlockReadUInt(aBlock, &aValue->mCount, aComplete) != ACI_SUCCESS || *aComplete == ACP_FALSE) {
      // Success only when the count is missing because the block is used up. A cut-off count
      // (already flagged by sCheckRead) is a failure.
      return *aComplete == ACP_FALSE && sLeft(aBlock) == 0 ? ACI_SUCCESS : ACI_FAILURE;
    }
  }
  return cmbBlockReadVariable(aBlock, &aValue->mData, aComplete);
}

ACI_RC sWriteCountedRef(cmbBlock* aBlock, const cmtInBit* aValue, acp_bool_t* aComplete) {
  // 4 count + 4 size + the bytes + a zero byte. Example: mSize 3 needs 12 bytes, all in this block
  // or none.
  const acp_uint64_t sNeed = 4 + 4 + static_cast<acp_uint64_t>(aValue->mData.mSize) + 1;
  return sWriteFixed(aBlock, sNeed, aComplete, [aValue](acp_uint8_t* aTo) {
    cmbPutU32(aTo, aValue->mCount);
    cmbPutU32(aTo + 4, aValue->mData.mSize);
    if (aValue->mData.mSize > 0) memcpy(aTo + 8, aValue->mData.mData, aValue->mData.mSize);
    aTo[8 + aValue->mData.mSize] = 0;
  });
}

// A count read here stays in the record even if the in-variable itself is in the next block, so
// the next call skips it.
ACI_RC sReadCountedRef(cmbBlock* aBlock, cmtInBit* aValue, acp_bool_t* aComplete) {
  if (aValue->mCount == CMT_COUNT_UNKNOWN) {
    if (cmbBlockReadUInt(aBlock, &aValue->mCount, aComplete) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    if (*aComplete == ACP_FALSE) {
      return ACI_SUCCESS;
    }
  }
  return cmbBlockReadInVariable(aBlock, &aValue->mData, aComplete);
}

}  // namespace

// ---------------------------------------------------------------------------
// Fixed-size values

ACI_RC cmbBlockWriteSChar(cmbBlock* aBlock, acp_sint8_t aValue, acp_bool_t* aComplete) {
  // Signed values reuse the unsigned writer; the cast keeps the two's-complement bit pattern.
  return cmbBlockWriteUChar(aBlock, static_cast<acp_uint8_t>(aValue), aComplete);
}
ACI_RC cmbBlockWriteUChar(cmbBlock* aBlock, acp_uint8_t aValue, acp_bool_t* aComplete) {
  return sWriteFixed(aBlock, 1, aComplete, [aValue](acp_uint8_t* aTo) { aTo[0] = aValue; });
}
ACI_RC cmbBlockWriteSShort(cmbBlock* aBlock, acp_sint16_t aValue, acp_bool_t* aComplete) {
  return cmbBlockWriteUShort(aBlock, static_cast<acp_uint16_t>(aValue), aComplete);
}
ACI_RC cmbBlockWriteUShort(cmbBlock* aBlock, acp_uint16_t aValue, acp_bool_t* aComplete) {
  return sWriteFixed(aBlock, 2, aComplete, [aValue](acp_uint8_t* aTo) { cmbPutU16(aTo, aValue); });
}
ACI_RC cmbBlockWriteSInt(cmbBlock* aBlock, acp_sint32_t aValue, acp_bool_t* aComplete) {
  return cmbBlockWriteUInt(aBlock, static_cast<acp_uint32_t>(aValue), aComplete);
}
ACI_RC cmbBlockWriteUInt(cmbBlock* aBlock, acp_uint32_t aValue, acp_bool_t* aComplete) {
  return sWriteFixed(aBlock, 4, aComplete, [aValue](acp_uint8_t* aTo) { cmbPutU32(aTo, aValue); });
}
ACI_RC cmbBlockWriteSLong(cmbBlock* aBlock, acp_sint64_t aValue, acp_bool_t* aComplete) {
  return cmbBlockWriteULong(aBlock, static_cast<acp_uint64_t>(aValue), aComplete);
}
ACI_RC cmbBlockWriteULong(cmbBlock* aBlock, acp_uint64_t aValue, acp_bool_t* aComplete) {
  return sWriteFixed(aBlock, 8, aComplete, [aValue](acp_uint8_t* aTo) { cmbPutU64(aTo, aValue); });
}
// Written as the 4-byte IEEE bit pattern through cmbFloatBits. The read side reverses this with
// cmbBitsFloat.
ACI_RC cmbBlockWriteSFloat(cmbBlock* aBlock, acp_float_t aValue, acp_bool_t* aComplete) {
  return cmbBlockWriteUInt(aBlock, cmbFloatBits(aValue), aComplete);
}
ACI_RC cmbBlockWriteSDouble(cmbBlock* aBlock, acp_double_t aValue, acp_bool_t* aComplete) {
  return cmbBlockWriteULong(aBlock, cmbDoubleBits(aValue), aComplete);
}
ACI_RC cmbBlockWriteDateTime(cmbBlock* aBlock, const cmtDateTime* aValue, acp_bool_t* aComplete) {
  return sWriteFixed(aBlock, CMT_DATETIME_WIRE_SIZE, aComplete,
                     [aValue](acp_uint8_t* aTo) { cmtPutDateTime(aTo, aValue); });
}
ACI_RC cmbBlockWriteInterval(cmbBlock* aBlock, const cmtInterval* aValue, acp_bool_t* aComplete) {
  return sWriteFixed(aBlock, CMT_INTERVAL_WIRE_SIZE, aComplete,
                     [aValue](acp_uint8_t* aTo) { cmtPutInterval(aTo, aValue); });
}
ACI_RC cmbBlockWriteLobLocator(cmbBlock* aBlock, const cmtLobLocator* aValue, acp_bool_t* aComplete) {
  return sWriteFixed(aBlock, CMT_LOBLOCATOR_WIRE_SIZE, aComplete,
                     [aValue](acp_uint8_t* aTo) { cmtPutLobLocator(aTo, aValue->mLocatorID, aValue->mSize); });
}
ACI_RC cmbBlockWriteNumeric(cmbBlock* aBlock, const cmtNumeric* aValue, acp_bool_t* aComplete) {
  // The size is checked before room, so an oversized mantissa fails even when the block is full.
  if (aValue->mSize > CMT_NUMERIC_MANTISSA_MAX) {
    *aComplete = ACP_FALSE;
    CM_SET_ERROR(sSource, cmERR_NUMERIC_SIZE_OVERFLOW);
    return ACI_FAILURE;
  }
  // 1 size byte + 4 + the mantissa bytes. Example: mSize 17 needs 22 bytes.
  return sWriteFixed(aBlock, 5 + static_cast<acp_uint64_t>(aValue->mSize), aComplete,
                     [aValue](acp_uint8_t* aTo) { cmtPutNumeric(aTo, aValue); });
}

ACI_RC cmbBlockReadSChar(cmbBlock* aBlock, acp_sint8_t* aValue, acp_bool_t* aComplete) {
  // Signed reads decode the unsigned big-endian value and cast it back to the signed type.
  return sReadFixed(aBlock, 1, aComplete, [aValue](const acp_uint8_t* aFrom) { *aValue = static_cast<acp_sint8_t>(aFrom[0]); });
}
ACI_RC cmbBlockReadUChar(cmbBlock* aBlock, acp_uint8_t* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, 1, aComplete, [aValue](const acp_uint8_t* aFrom) { *aValue = aFrom[0]; });
}
ACI_RC cmbBlockReadSShort(cmbBlock* aBlock, acp_sint16_t* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, 2, aComplete,
                    [aValue](const acp_uint8_t* aFrom) { *aValue = static_cast<acp_sint16_t>(cmbGetU16(aFrom)); });
}
ACI_RC cmbBlockReadUShort(cmbBlock* aBlock, acp_uint16_t* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, 2, aComplete, [aValue](const acp_uint8_t* aFrom) { *aValue = cmbGetU16(aFrom); });
}
ACI_RC cmbBlockReadSInt(cmbBlock* aBlock, acp_sint32_t* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, 4, aComplete,
                    [aValue](const acp_uint8_t* aFrom) { *aValue = static_cast<acp_sint32_t>(cmbGetU32(aFrom)); });
}
ACI_RC cmbBlockReadUInt(cmbBlock* aBlock, acp_uint32_t* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, 4, aComplete, [aValue](const acp_uint8_t* aFrom) { *aValue = cmbGetU32(aFrom); });
}
ACI_RC cmbBlockReadSLong(cmbBlock* aBlock, acp_sint64_t* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, 8, aComplete,
                    [aValue](const acp_uint8_t* aFrom) { *aValue = static_cast<acp_sint64_t>(cmbGetU64(aFrom)); });
}
ACI_RC cmbBlockReadULong(cmbBlock* aBlock, acp_uint64_t* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, 8, aComplete, [aValue](const acp_uint8_t* aFrom) { *aValue = cmbGetU64(aFrom); });
}
ACI_RC cmbBlockReadSFloat(cmbBlock* aBlock, acp_float_t* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, 4, aComplete,
                    [aValue](const acp_uint8_t* aFrom) { *aValue = cmbBitsFloat(cmbGetU32(aFrom)); });
}
ACI_RC cmbBlockReadSDouble(cmbBlock* aBlock, acp_double_t* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, 8, aComplete,
                    [aValue](const acp_uint8_t* aFrom) { *aValue = cmbBitsDouble(cmbGetU64(aFrom)); });
}
ACI_RC cmbBlockReadDateTime(cmbBlock* aBlock, cmtDateTime* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, CMT_DATETIME_WIRE_SIZE, aComplete,
                    [aValue](const acp_uint8_t* aFrom) { cmtGetDateTime(aFrom, aValue); });
}
ACI_RC cmbBlockReadInterval(cmbBlock* aBlock, cmtInterval* aValue, acp_bool_t* aComplete) {
  return sReadFixed(aBlock, CMT_INTERVAL_WIRE_SIZE, aComplete,
                    [aValue](const acp_uint8_t* aFrom) { cmtGetInterval(aFrom, aValue); });
}
ACI_RC cmbBlockReadLobLocator(cmbBlock* aBlock, cmtLobLocator* aValue, acp_bool_t* aComplete) {
  // 8-byte locator id followed by a 4-byte size, 12 bytes in all.
  return sReadFixed(aBlock, CMT_LOBLOCATOR_WIRE_SIZE, aComplete, [aValue](const acp_uint8_t* aFrom) {
    aValue->mLocatorID = cmbGetU64(aFrom);
    aValue->mSize = cmbGetU32(aFrom + 8);
  });
}
ACI_RC cmbBlockReadNumeric(cmbBlock* aBlock, cmtNumeric* aValue, acp_bool_t* aComplete) {
  *aComplete = ACP_FALSE;
  const acp_uint16_t sEntry = aBlock->mCursor;
  // Block used up: nothing is consumed and the value is taken to start in the next block.
  if (sLeft(aBlock) == 0) {
    return ACI_SUCCESS;
  }
  // The size byte is read in place before the cursor moves, so the overflow error below leaves the
  // cursor where it was.
  const acp_uint8_t sSize = *sAt(aBlock);
  if (sSize > CMT_NUMERIC_MANTISSA_MAX) {
    CM_SET_ERROR(sSource, cmERR_NUMERIC_SIZE_OVERFLOW);
    return ACI_FAILURE;
  }
  // Steps past the size byte so that sCheckRead measures only the 4 + size bytes that follow it.
  aBlock->mCursor++;
  switch (sCheckRead(aBlock, 4 + static_cast<acp_uint64_t>(sSize))) {
    case ReadUsedUp: return ACI_SUCCESS;
    // sCheckRead has already set cmERR_MARSHAL_ERROR; here the cursor is put back before the size
    // byte.
    case ReadBad: sRestore(aBlock, sEntry); return ACI_FAILURE;
    case ReadOk: break;
  }
  // Decoding starts at the entry position, so cmtGetNumeric sees the size byte too.
  cmtGetNumeric(aBlock->mData + sEntry, aValue);
  // Example: size 3 consumes 1 + 4 + 3 = 8 bytes from the entry position.
  aBlock->mCursor = static_cast<acp_uint16_t>(sEntry + 5 + sSize);
  *aComplete = ACP_TRUE;
  return ACI_SUCCESS;
}

// ---------------------------------------------------------------------------
// Byte strings

ACI_RC cmbBlockWriteVariable(cmbBlock* aBlock, cmtVariable* aVariable, acp_uint32_t* aRemain, acp_bool_t* aComplete) {
  *aComplete = ACP_FALSE;
  const acp_uint32_t sSize = aVariable->mTotalSize;
  // A value that claims bytes but has no pieces to copy them from is refused before anything is
  // written.
  if (sSize > 0 && aVariable->mPieceCount == 0) {
    CM_SET_ERROR(sSource, cmERR_INVALID_VARIABLE_TYPE);
    return ACI_FAILURE;
  }
  // By default a piece must carry at least one byte; only an empty value's single piece is header
  // only.
  acp_uint64_t sNeed = sPieceHeader + 1;
  // Start of the value: *aRemain is loaded with the total. For an empty value it stays 0 and the
  // one header-only piece completes it.
  if (*aRemain == 0) {
    *aRemain = sSize;
    if (sSize == 0) {
      sNeed = sPieceHeader;
    }
  }
  // Not enough room: nothing is written, but *aRemain may already hold the total.
  if (sFree(aBlock) < sNeed) {
    return ACI_SUCCESS;
  }
  const acp_uint16_t sEntry = aBlock->mCursor;
  // The offset is the number of bytes already sent. Example: total 50000 with 32000 bytes free
  // gives a first piece of 31993 bytes; the next piece starts at offset 31993 with 18007 bytes
  // remaining.
  const acp_uint32_t sOffset = sSize - *aRemain;
  const acp_uint64_t sRoom = sFree(aBlock) - sPieceHeader;
  // The piece length is the smaller of the remaining bytes and the free bytes after the header,
  // and it fits the 2-byte length field because sFree is at most the 16-bit capacity.
  const acp_uint32_t sLength = static_cast<acp_uint32_t>(*aRemain < sRoom ? *aRemain : sRoom);
  acp_uint8_t* sTo = sAt(aBlock);
  // The payload is copied before the header is written, so a copy failure leaves the cursor and
  // data size at the entry position.
  if (sLength > 0 && cmtVariableCopy(aVariable, sTo + sPieceHeader, sOffset, sLength) != ACI_SUCCESS) {
    sRestoreWrite(aBlock, sEntry);
    return ACI_FAILURE;
  }
  *aRemain -= sLength;
  cmbPutU32(sTo, sOffset);
  cmbPutU16(sTo + 4, static_cast<acp_uint16_t>(sLength));
  // The last flag is set when this piece finishes the value; the reader reports completion from
  // this flag.
  sTo[6] = *aRemain == 0 ? 1 : 0;
  sAdvanceWrite(aBlock, sPieceHeader + static_cast<acp_uint64_t>(sLength));
  *aComplete = *aRemain == 0 ? ACP_TRUE : ACP_FALSE;
  return ACI_SUCCESS;
}

ACI_RC cmbBlockReadVariable(cmbBlock* aBlock, cmtVariable* aVariable, acp_bool_t* aComplete) {
  *aComplete = ACP_FALSE;
  // At least the whole 7-byte header must be present; a partial header counts as malformed.
  switch (sCheckRead(aBlock, sPieceHeader)) {
    case ReadUsedUp: return ACI_SUCCESS;
    case ReadBad: return ACI_FAILURE;
    case ReadOk: break;
  }
  const acp_uint16_t sEntry = aBlock->mCursor;
  const acp_uint8_t* sFrom = sAt(aBlock);
  const acp_uint32_t sOffset = cmbGetU32(sFrom);
  const acp_uint32_t sLength = cmbGetU16(sFrom + 4);
  const acp_uint8_t sLast = sFrom[6];
  // Moving past the header first makes sLeft count only the payload bytes.
  aBlock->mCursor = static_cast<acp_uint16_t>(aBlock->mCursor + sPieceHeader);
  if (sLeft(aBlock) < sLength) {
    // Example: with a header announcing 100 bytes, 0 bytes after the header give the size-mismatch
    // error, while 40 bytes give cmERR_MARSHAL_ERROR.
    CM_SET_ERROR(sSource, sLeft(aBlock) == 0 ? cmERR_VARIABLE_SEQUENCE_SIZE_MISMATCH : cmERR_MARSHAL_ERROR);
    sRestore(aBlock, sEntry);
    return ACI_FAILURE;
  }
  // The piece is passed as a pointer into this block, together with the peer's offset and length.
  if (cmtVariableAddPiece(aVariable, sOffset, sLength, sAt(aBlock)) != ACI_SUCCESS) {
    sRestore(aBlock, sEntry);
    return ACI_FAILURE;
  }
  aBlock->mCursor = static_cast<acp_uint16_t>(aBlock->mCursor + sLength);
  *aComplete = sLast != 0 ? ACP_TRUE : ACP_FALSE;
  return ACI_SUCCESS;
}

ACI_RC cmbBlockWriteInVariable(cmbBlock* aBlock, const cmtInVariable* aValue, acp_bool_t* aComplete) {
  // 4-byte size, the bytes, and a zero byte. Example: 3 bytes need 8 bytes in the block, whole or
  // not at all.
  return sWriteFixed(aBlock, 4 + static_cast<acp_uint64_t>(aValue->mSize) + 1, aComplete, [aValue](acp_uint8_t* aTo) {
    cmbPutU32(aTo, aValue->mSize);
    if (aValue->mSize > 0) memcpy(aTo + 4, aValue->mData, aValue->mSize);
    aTo[4 + aValue->mSize] = 0;
  });
}

ACI_RC cmbBlockReadInVariable(cmbBlock* aBlock, cmtInVariable* aValue, acp_bool_t* aComplete) {
  acp_uint32_t sSize = 0;
  const acp_uint16_t sEntry = aBlock->mCursor;
  // Returns success when the block ended before the size word; a cut-off size word is a failure.
  if (cmbBlockReadUInt(aBlock, &sSize, aComplete) != ACI_SUCCESS || *aComplete == ACP_FALSE) {
    return *aComplete == ACP_FALSE && sLeft(aBlock) == 0 ? ACI_SUCCESS : ACI_FAILURE;
  }
  const acp_uint64_t sHave = sLeft(aBlock);
  // sSize + 1 bytes must follow the size word. The comparison is done in 64 bits, so a size of
  // 0xFFFFFFFF cannot wrap. Example: size 5 with 5 bytes present fails because the zero byte is
  // missing.
  if (sHave <= sSize) {  // size + 1 bytes must follow
    *aComplete = ACP_FALSE;
    // Only the size word was in this block: success, incomplete.
    if (sHave == 0) {
      return ACI_SUCCESS;
    }
    sRestore(aBlock, sEntry);
    CM_SET_ERROR(sSource, cmERR_MARSHAL_ERROR);
    return ACI_FAILURE;
  }
  aValue->mSize = sSize;
  // Not copied: the record points into the read block, which must outlive it.
  aValue->mData = sAt(aBlock);
  // Skips the bytes and the trailing zero byte.
  aBlock->mCursor = static_cast<acp_uint16_t>(aBlock->mCursor + sSize + 1);
  return ACI_SUCCESS;
}

ACI_RC cmbBlockWriteBit(cmbBlock* aBlock, cmtBit* aValue, acp_uint32_t* aRemain, acp_bool_t* aComplete) {
  // Bit and nibble strings share the counted-piece path; only the type byte written by the
  // any-value codec tells them apart.
  return sWriteCountedCopy(aBlock, aValue, aRemain, aComplete);
}
ACI_RC cmbBlockWriteNibble(cmbBlock* aBlock, cmtNibble* aValue, acp_uint32_t* aRemain, acp_bool_t* aComplete) {
  return sWriteCountedCopy(aBlock, aValue, aRemain, aComplete);
}
ACI_RC cmbBlockReadBit(cmbBlock* aBlock, cmtBit* aValue, acp_bool_t* aComplete) {
  return sReadCountedCopy(aBlock, aValue, aComplete);
}
ACI_RC cmbBlockReadNibble(cmbBlock* aBlock, cmtNibble* aValue, acp_bool_t* aComplete) {
  return sReadCountedCopy(aBlock, aValue, aComplete);
}
ACI_RC cmbBlockWriteInBit(cmbBlock* aBlock, const cmtInBit* aValue, acp_bool_t* aComplete) {
  // Same whole-or-nothing layout for bit and nibble strings: count, size, bytes, zero byte.
  return sWriteCountedRef(aBlock, aValue, aComplete);
}
ACI_RC cmbBlockWriteInNibble(cmbBlock* aBlock, const cmtInNibble* aValue, acp_bool_t* aComplete) {
  return sWriteCountedRef(aBlock, aValue, aComplete);
}
ACI_RC cmbBlockReadInBit(cmbBlock* aBlock, cmtInBit* aValue, acp_bool_t* aComplete) {
  return sReadCountedRef(aBlock, aValue, aComplete);
}
ACI_RC cmbBlockReadInNibble(cmbBlock* aBlock, cmtInNibble* aValue, acp_bool_t* aComplete) {
  return sReadCountedRef(aBlock, aValue, aComplete);
}
