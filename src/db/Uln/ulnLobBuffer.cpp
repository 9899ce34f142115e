// LOB buffers: see ulnLobBuffer.h.
#include "ulnLobBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "aciConv.h"
#include "ulnConv.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnLob.h"
#include "ulnTypes.h"

#define ULN_SOURCE "src/ul/uln/ulnLobBuffer"

namespace {

// Files of this size or larger are refused when read, and so is any single incoming piece this
// large when writing.
constexpr acp_uint64_t kFileSizeLimit = 0x80000000ull;  // 2 GB
// This is passed as both row and column to ulnErrorExtended, because file errors concern no
// particular row or column.
constexpr acp_sint32_t kUnknownRowColumn = -2;

// The data-in callbacks find their LOB through mArgs, so the function context must point at the
// ulnLob being read before data arrives.
ulnLob* sLobOf(ulnFnContext* aFnContext) { return static_cast<ulnLob*>(aFnContext->mArgs); }

// Each charset lookup falls back to a built-in module when the connection or its module is
// missing. The fallbacks are UTF-16 for wide, and ASCII for the database and client sets.
const mtlModule* sUtf16(ulnDbc* aDbc) {
  return aDbc != nullptr && aDbc->mWcharCharsetLangModule != nullptr ? aDbc->mWcharCharsetLangModule : &mtclUTF16;
}
const mtlModule* sDatabaseSet(ulnDbc* aDbc) {
  return aDbc != nullptr && aDbc->mCharsetLangModule != nullptr ? aDbc->mCharsetLangModule : &mtclAscii;
}
const mtlModule* sClientSet(ulnDbc* aDbc) {
  return aDbc != nullptr && aDbc->mClientCharsetLangModule != nullptr ? aDbc->mClientCharsetLangModule : &mtclAscii;
}

// Swaps each byte pair in place, and an odd final byte stays as is. For example, bytes {0x00,0x41}
// become {0x41,0x00}. The read path uses it to turn the converter's units into the application's
// unit order.
void sSwapUnits(acp_uint8_t* aBytes, acp_uint32_t aLength) {
  for (acp_uint32_t i = 0; i + 1 < aLength; i += 2) {
    const acp_uint8_t sFirst = aBytes[i];
    aBytes[i] = aBytes[i + 1];
    aBytes[i + 1] = sFirst;
  }
}

// Converts one character of aSrc (aRemain bytes) into aOut (8 bytes). *aIn
// and *aOut get the bytes consumed and produced. One module on both sides
// copies the character. -1 when the converter refuses it.
acp_sint32_t sConvertOne(const mtlModule* aFrom, const mtlModule* aTo, const acp_uint8_t* aSrc,
                         acp_uint32_t aRemain, acp_uint8_t* aOut, acp_uint32_t* aIn, acp_uint32_t* aProduced) {
  // When both sides use the same charset, no conversion runs: nextCharPtr measures one character.
  // A zero or overrunning measure counts as one byte so that callers always advance. A character
  // longer than the 8-byte output is refused.
  const acp_sint32_t sFromId = mtlGetIdnCharSet(aFrom);
  const acp_sint32_t sToId = mtlGetIdnCharSet(aTo);
  if (sFromId == sToId) {
    acp_uint8_t* sAt = const_cast<acp_uint8_t*>(aSrc);
    (void)aFrom->nextCharPtr(&sAt, const_cast<acp_uint8_t*>(aSrc) + aRemain);
    acp_uint32_t sLength = static_cast<acp_uint32_t>(sAt - aSrc);
    if (sLength == 0 || sLength > aRemain) {
      sLength = 1;
    }
    if (sLength > 8) {
      return -1;
    }
    std::memcpy(aOut, aSrc, sLength);
    *aIn = sLength;
    *aProduced = sLength;
    return 0;
  }
  // Otherwise the converter gets all remaining bytes and 8 bytes of room, and what it leaves in
  // the two counters gives the consumed and produced counts. For example, with aRemain 10,
  // sSrcRemain left at 7 and sDestRemain left at 6, *aIn is 3 and *aProduced is 2.
  acp_sint32_t sSrcRemain = static_cast<acp_sint32_t>(aRemain);
  acp_sint32_t sDestRemain = 8;
  if (aciConvConvertCharSet2(static_cast<aciConvCharSetList>(sFromId), static_cast<aciConvCharSetList>(sToId), aSrc,
                             &sSrcRemain, aOut, &sDestRemain, 0) != ACI_SUCCESS) {
    return -1;
  }
  *aIn = aRemain - static_cast<acp_uint32_t>(sSrcRemain);
  *aProduced = 8 - static_cast<acp_uint32_t>(sDestRemain);
  if (*aIn == 0) {
    // The converter always takes a character; never loop on the same byte.
    *aIn = 1;
  }
  return 0;
}

// Posts the conversion error with both charset ids, the source bytes still left, and the bytes
// written so far. The scratch phase of sDataInCHAR passes -1 for the bytes written.
acp_sint32_t sConvertError(ulnFnContext* aFnContext, const mtlModule* aFrom, const mtlModule* aTo,
                           acp_sint32_t aSourceLeft, acp_sint32_t aTargetWritten) {
  return ulnError(aFnContext, ulnErrorCode_FailedToConvertCharset, mtlGetIdnCharSet(aFrom), mtlGetIdnCharSet(aTo),
                  aSourceLeft, aTargetWritten);
}

// The source of a converting read: the carried bytes of the last piece
// followed by the new piece, read one character at a time.
struct sSource {
  // These are the bytes of a partial character saved from the previous piece, mCarryLength of
  // them. Positions below mCarryLength index the carry, and later positions index mPiece.
  acp_uint8_t mCarry[8];
  acp_uint32_t mCarryLength;
  const acp_uint8_t* mPiece;
  acp_uint32_t mPieceLength;
  // The position runs across carry and piece together, so remain() counts bytes in both.
  acp_uint32_t mPosition = 0;

  acp_uint32_t remain() const { return mCarryLength + mPieceLength - mPosition; }
  // Converts the character at the position into aOut (8 bytes); the
  // position is advanced only by ulnLobBuffer code once the result fits.
  acp_sint32_t convert(const mtlModule* aFrom, const mtlModule* aTo, acp_uint8_t* aOut, acp_uint32_t* aIn,
                       acp_uint32_t* aProduced) const {
    // Once the position is past the carry, bytes are read straight from the piece.
    if (mPosition >= mCarryLength) {
      const acp_uint32_t sAt = mPosition - mCarryLength;
      return sConvertOne(aFrom, aTo, mPiece + sAt, mPieceLength - sAt, aOut, aIn, aProduced);
    }
    // A character that begins in the carried bytes: join them with the
    // start of the piece.
    acp_uint8_t sJoined[16];
    // At most 16 bytes are joined: the carry's tail plus as much of the piece as fits, so a
    // character split between pieces is seen whole. For example, with a 3-byte carry, position 1
    // and a 100-byte piece, 2 carry bytes and 14 piece bytes are joined.
    const acp_uint32_t sFromCarry = mCarryLength - mPosition;
    std::memcpy(sJoined, mCarry + mPosition, sFromCarry);
    const acp_uint32_t sFromPiece = mPieceLength < 16 - sFromCarry ? mPieceLength : 16 - sFromCarry;
    std::memcpy(sJoined + sFromCarry, mPiece, sFromPiece);
    return sConvertOne(aFrom, aTo, sJoined, sFromCarry + sFromPiece, aOut, aIn, aProduced);
  }
  // The bytes from the position on (fewer than 8) into aBuffer's carry.
  void carryRest(ulnLobBuffer* aBuffer) const {
    acp_uint8_t sRest[16];
    acp_uint32_t sLength = 0;
    // Copies no more than sizeof(mCarry) bytes. It is called only when remain() is below the
    // largest source character length.
    for (acp_uint32_t i = mPosition; i < mCarryLength + mPieceLength && sLength < sizeof(aBuffer->mCarry); i++) {
      sRest[sLength++] = i < mCarryLength ? mCarry[i] : mPiece[i - mCarryLength];
    }
    std::memcpy(aBuffer->mCarry, sRest, sLength);
    aBuffer->mCarryCount = static_cast<acp_sint32_t>(sLength);
  }
};

// Puts the buffer's carried bytes ahead of the new piece and clears the buffer's carry. Bytes are
// carried again only if carryRest runs.
sSource sTakeSource(ulnLobBuffer* aBuffer, const acp_uint8_t* aBytes, acp_uint32_t aLength) {
  sSource sSrc;
  sSrc.mCarryLength = aBuffer->mCarryCount > 0 ? static_cast<acp_uint32_t>(aBuffer->mCarryCount) : 0;
  std::memcpy(sSrc.mCarry, aBuffer->mCarry, sSrc.mCarryLength);
  sSrc.mPiece = aBytes;
  sSrc.mPieceLength = aLength;
  aBuffer->mCarryCount = 0;
  return sSrc;
}

// Subtracts the piece from the bytes still expected, stopping at zero. The converting reads treat
// a non-zero count as meaning more pieces will come.
void sTakeFromToReceive(ulnLob* aLob, acp_uint32_t aLength) {
  aLob->mSizeToReceive = aLob->mSizeToReceive > aLength ? aLob->mSizeToReceive - aLength : 0;
}

// ---------------------------------------------------------------------------
// Memory

acp_sint32_t sInitializeMEMORY(ulnLobBuffer* aBuffer, acp_uint8_t* aUserPtr, acp_uint32_t aUserSize) {
  // The file fields are reset too, so a memory buffer never holds a file handle.
  aBuffer->mUserPtr = aUserPtr;
  aBuffer->mUserSize = aUserSize;
  aBuffer->mWriteOffset = 0;
  aBuffer->mFileHandle = -1;
  aBuffer->mFileSize = 0;
  return 0;
}

acp_sint32_t sPrepareMEMORY(ulnFnContext*, ulnLobBuffer*) { return 0; }

// Clears the conversion state, so a later read through the same buffer starts with no carried
// bytes.
acp_sint32_t sFinalizeMEMORY(ulnFnContext*, ulnLobBuffer* aBuffer) {
  aBuffer->mConvertedCount = 0;
  aBuffer->mCarryCount = 0;
  return 0;
}

acp_uint32_t sGetSizeMEMORY(ulnLobBuffer* aBuffer) { return aBuffer->mUserSize; }

// The write position comes from mSizeRetrieved, not from the offset argument. Bytes past mUserSize
// are dropped, not carried. For example, with mUserSize 100, 90 retrieved and a 30-byte piece, 10
// bytes are copied and mSizeRetrieved becomes 100.
acp_sint32_t sDataInBINARY(void*, acp_uint32_t, acp_uint32_t aLength, const acp_uint8_t* aBytes,
                           ulnFnContext* aFnContext) {
  ulnLob* sLob = sLobOf(aFnContext);
  ulnLobBuffer* sBuffer = sLob->mBuffer;
  sTakeFromToReceive(sLob, aLength);
  const acp_uint32_t sRoom =
      sBuffer->mUserSize > sLob->mSizeRetrieved ? sBuffer->mUserSize - sLob->mSizeRetrieved : 0;
  const acp_uint32_t sCopy = aLength < sRoom ? aLength : sRoom;
  if (sCopy > 0 && sBuffer->mUserPtr != nullptr) {
    std::memcpy(sBuffer->mUserPtr + sLob->mSizeRetrieved, aBytes, sCopy);
  }
  sLob->mSizeRetrieved += sCopy;
  return 0;
}

acp_sint32_t sDataInDumpAsCHAR(void*, acp_uint32_t, acp_uint32_t aLength, const acp_uint8_t* aBytes,
                               ulnFnContext* aFnContext) {
  ulnLob* sLob = sLobOf(aFnContext);
  ulnLobBuffer* sBuffer = sLob->mBuffer;
  sTakeFromToReceive(sLob, aLength);
  // The output uses two bytes per source byte, so the write position is twice the bytes retrieved,
  // and mSizeRetrieved grows by half of what was written. For example, with 10 bytes retrieved the
  // write starts at 20, and 12 bytes written adds 6.
  const acp_uint64_t sAt = 2ull * sLob->mSizeRetrieved;
  if (sBuffer->mUserPtr == nullptr || sAt >= sBuffer->mUserSize) {
    return 0;
  }
  const acp_sint32_t sWritten = ulnConvDumpAsChar(sBuffer->mUserPtr + sAt, static_cast<acp_uint32_t>(sBuffer->mUserSize - sAt),
                                                  aBytes, aLength);
  sLob->mSizeRetrieved += static_cast<acp_uint32_t>(sWritten) / 2;
  return 0;
}

acp_sint32_t sDataInDumpAsWCHAR(void*, acp_uint32_t, acp_uint32_t aLength, const acp_uint8_t* aBytes,
                                ulnFnContext* aFnContext) {
  ulnLob* sLob = sLobOf(aFnContext);
  ulnLobBuffer* sBuffer = sLob->mBuffer;
  sTakeFromToReceive(sLob, aLength);
  // This works like the CHAR dump, but with four output bytes per source byte.
  const acp_uint64_t sAt = 4ull * sLob->mSizeRetrieved;
  if (sBuffer->mUserPtr == nullptr || sAt >= sBuffer->mUserSize) {
    return 0;
  }
  const acp_sint32_t sWritten = ulnConvDumpAsWChar(
      sBuffer->mUserPtr + sAt, static_cast<acp_uint32_t>(sBuffer->mUserSize - sAt), aBytes, aLength);
  sLob->mSizeRetrieved += static_cast<acp_uint32_t>(sWritten) / 4;
  return 0;
}

// Converting reads. Both stop at a full buffer; the source bytes left then
// are not consumed, so the caller's next read starts with them.
acp_sint32_t sDataInWCHAR(void*, acp_uint32_t, acp_uint32_t aLength, const acp_uint8_t* aBytes,
                          ulnFnContext* aFnContext) {
  ulnLob* sLob = sLobOf(aFnContext);
  ulnLobBuffer* sBuffer = sLob->mBuffer;
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  const mtlModule* sFrom = sDatabaseSet(sDbc);
  const mtlModule* sTo = sUtf16(sDbc);
  // This must run before the loop: the carry test reads the count after this piece is subtracted,
  // so zero there means this piece is the last.
  sTakeFromToReceive(sLob, aLength);
  sSource sSrc = sTakeSource(sBuffer, aBytes, aLength);
  const acp_uint32_t sMaxSource = sFrom->maxPrecision(1);
  const acp_uint32_t sMaxWide = sTo->maxPrecision(1);
  acp_uint32_t sRoom = sBuffer->mUserSize > sBuffer->mWriteOffset ? sBuffer->mUserSize - sBuffer->mWriteOffset : 0;
  acp_uint32_t sWritten = 0;
  acp_uint32_t sConsumed = 0;
  acp_sint32_t sResult = 0;
  // The loop runs while a widest UTF-16 character still fits. A conversion error ends it after the
  // error is posted, and output larger than sRoom ends it without consuming the character.
  while (sRoom >= sMaxWide && sSrc.remain() > 0 && sBuffer->mUserPtr != nullptr) {
    // When fewer bytes than one widest database character are left and more pieces will come, the
    // tail is carried, not converted. On the last piece the tail is converted as it is.
    if (sSrc.remain() < sMaxSource && sLob->mSizeToReceive != 0) {
      sSrc.carryRest(sBuffer);
      break;
    }
    acp_uint8_t sOut[8];
    acp_uint32_t sIn = 0;
    acp_uint32_t sProduced = 0;
    if (sSrc.convert(sFrom, sTo, sOut, &sIn, &sProduced) != 0) {
      sResult = sConvertError(aFnContext, sFrom, sTo, static_cast<acp_sint32_t>(sSrc.remain()),
                              static_cast<acp_sint32_t>(sWritten));
      break;
    }
    if (sProduced > sRoom) {
      break;
    }
    // The converter's units are swapped into the application's unit order before the copy.
    sSwapUnits(sOut, sProduced);
    std::memcpy(sBuffer->mUserPtr + sBuffer->mWriteOffset + sWritten, sOut, sProduced);
    sWritten += sProduced;
    sRoom -= sProduced;
    sConsumed += sIn;
    sSrc.mPosition += sIn;
  }
  // mWriteOffset and mWrittenCount count output bytes, while mConsumedCount and mSizeRetrieved
  // count source bytes, so the two can differ within one call.
  sBuffer->mWriteOffset += sWritten;
  sBuffer->mWrittenCount += sWritten;
  sBuffer->mConvertedCount += sWritten;
  sBuffer->mConsumedCount += sConsumed;
  sLob->mSizeRetrieved += sConsumed;
  return sResult;
}

acp_sint32_t sDataInCHAR(void*, acp_uint32_t, acp_uint32_t aLength, const acp_uint8_t* aBytes,
                         ulnFnContext* aFnContext) {
  ulnLob* sLob = sLobOf(aFnContext);
  ulnLobBuffer* sBuffer = sLob->mBuffer;
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  const mtlModule* sFrom = sDatabaseSet(sDbc);
  const mtlModule* sTo = sClientSet(sDbc);
  sTakeFromToReceive(sLob, aLength);
  acp_uint32_t sRoom = sBuffer->mUserSize > sBuffer->mWriteOffset ? sBuffer->mUserSize - sBuffer->mWriteOffset : 0;
  // A full buffer returns before sTakeSource runs, so any carried bytes stay in the buffer.
  if (sRoom == 0 || sBuffer->mUserPtr == nullptr) {
    return 0;
  }
  sSource sSrc = sTakeSource(sBuffer, aBytes, aLength);
  const acp_uint32_t sMaxSource = sFrom->maxPrecision(1);
  const acp_uint32_t sMaxClient = sTo->maxPrecision(1);
  acp_uint8_t* sDest = sBuffer->mUserPtr + sBuffer->mWriteOffset;
  acp_uint32_t sWritten = 0;
  acp_uint32_t sConverted = 0;
  acp_uint32_t sConsumed = 0;
  acp_sint32_t sResult = 0;
  bool sCarried = false;
  // The tail is carried, and both phases end, when less than one widest source character remains
  // and more pieces will come. sCarried then keeps phase two from running.
  auto sNeedCarry = [&]() {
    if (sSrc.remain() < sMaxSource && sLob->mSizeToReceive != 0) {
      sSrc.carryRest(sBuffer);
      sCarried = true;
      return true;
    }
    return false;
  };
  // Phase one: whole characters straight into the buffer.
  while (sRoom >= sMaxClient && sSrc.remain() > 0 && !sNeedCarry()) {
    acp_uint8_t sOut[8];
    acp_uint32_t sIn = 0;
    acp_uint32_t sProduced = 0;
    if (sSrc.convert(sFrom, sTo, sOut, &sIn, &sProduced) != 0) {
      sResult = sConvertError(aFnContext, sFrom, sTo, static_cast<acp_sint32_t>(sSrc.remain()),
                              static_cast<acp_sint32_t>(sWritten));
      break;
    }
    // No room check is needed per character here, because phase one runs only while a widest
    // client character still fits.
    std::memcpy(sDest + sWritten, sOut, sProduced);
    sWritten += sProduced;
    sConverted += sProduced;
    sRoom -= sProduced;
    sConsumed += sIn;
    sSrc.mPosition += sIn;
  }
  // Phase two: less room than a character may need. Characters go to a
  // scratch area; the buffer is filled to its last byte and what does not
  // fit is held over for the caller's next piece.
  if (sResult == 0 && !sCarried && sRoom > 0 && sRoom < sMaxClient && sSrc.remain() > 0) {
    acp_uint8_t sScratch[16];
    acp_uint32_t sHeld = 0;
    // Characters are gathered while the scratch holds no more than sRoom bytes, and it never holds
    // more than 8. For example, with sRoom 2 and 3-byte characters, one character is held, 2 bytes
    // are copied and 1 byte is held over.
    while (sHeld <= sRoom && sSrc.remain() > 0 && !sNeedCarry()) {
      acp_uint32_t sIn = 0;
      acp_uint32_t sProduced = 0;
      acp_uint8_t sOut[8];
      if (sSrc.convert(sFrom, sTo, sOut, &sIn, &sProduced) != 0) {
        sResult = sConvertError(aFnContext, sFrom, sTo, static_cast<acp_sint32_t>(sSrc.remain()), -1);
        break;
      }
      if (sHeld + sProduced > 8) {
        break;
      }
      std::memcpy(sScratch + sHeld, sOut, sProduced);
      sHeld += sProduced;
      sConsumed += sIn;
      sSrc.mPosition += sIn;
    }
    const acp_uint32_t sCopy = sHeld <= sRoom ? sHeld : sRoom;
    std::memcpy(sDest + sWritten, sScratch, sCopy);
    sWritten += sCopy;
    sRoom -= sCopy;
    // mConvertedCount counts all held characters, including the held-over bytes that are not yet
    // in the buffer.
    sConverted += sHeld;
    // The bytes that did not fit are kept in mHeldOver, and mHeldOverCount gives their number.
    sBuffer->mHeldOverCount = sHeld - sCopy;
    std::memcpy(sBuffer->mHeldOver, sScratch + sCopy, sBuffer->mHeldOverCount);
  }
  sBuffer->mWriteOffset += sWritten;
  sBuffer->mWrittenCount += sWritten;
  sBuffer->mConvertedCount += sConverted;
  sBuffer->mConsumedCount += sConsumed;
  sLob->mSizeRetrieved += sConsumed;
  return sResult;
}

// Sends the whole buffer in pieces of at most ULN_LOB_PIECE_SIZE through ulnLobAppendCore, and an
// empty buffer sends nothing. For example, a buffer of 2.5 piece sizes goes out as two full pieces
// and one half piece.
acp_sint32_t sDataOutBINARY(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob) {
  ulnLobBuffer* sBuffer = aLob->mBuffer;
  acp_uint32_t sSent = 0;
  while (sSent < sBuffer->mUserSize) {
    const acp_uint32_t sLeft = sBuffer->mUserSize - sSent;
    const acp_uint32_t sPiece = sLeft < ULN_LOB_PIECE_SIZE ? sLeft : ULN_LOB_PIECE_SIZE;
    if (ulnLobAppendCore(aFnContext, aPtContext, aLob, sBuffer->mUserPtr + sSent, sPiece) != 0) {
      return -1;
    }
    sSent += sPiece;
  }
  return 0;
}

// Converted put pieces: from the client set (CHAR) or UTF-16 (WCHAR, the
// application's little-endian units) into the database set.
acp_sint32_t sDataOutConverted(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, bool aWide) {
  // Unlike the binary path, this one requires the LOB to be already opened.
  if (aLob->mState != ULN_LOB_ST_OPENED) {
    return ulnError(aFnContext, ulnErrorCode_LobNotOpened,
                    aWide ? "ulnLobBufferDataOutWCHAR" : "ulnLobBufferDataOutCHAR");
  }
  ulnLobBuffer* sBuffer = aLob->mBuffer;
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  const mtlModule* sFrom = aWide ? sUtf16(sDbc) : sClientSet(sDbc);
  const mtlModule* sTo = sDatabaseSet(sDbc);
  const acp_uint32_t sMaxTarget = sTo->maxPrecision(1);
  // A trailing odd byte of wide input is no whole unit: it is dropped.
  const acp_uint32_t sTotal = aWide ? sBuffer->mUserSize & ~1u : sBuffer->mUserSize;
  acp_uint32_t sPosition = 0;
  while (sPosition < sTotal) {
    acp_uint8_t* sPiece = nullptr;
    // Each piece is begun with a full ULN_LOB_PIECE_SIZE of room and ended with the number of
    // bytes actually filled.
    if (ulnLobPieceBegin(aFnContext, aPtContext, aLob, ULN_LOB_PIECE_SIZE, &sPiece) != 0) {
      return -1;
    }
    acp_uint32_t sLength = 0;
    // Characters are added while the room left is larger than a widest database character. If a
    // converted character still does not fit, the error is posted and the piece is not ended.
    while (sMaxTarget < ULN_LOB_PIECE_SIZE - sLength && sPosition < sTotal) {
      acp_uint8_t sOut[8];
      acp_uint32_t sIn = 0;
      acp_uint32_t sProduced = 0;
      acp_sint32_t sRc = 0;
      if (aWide) {
        // Each 2-byte unit alone, turned big-endian for the converter.
        acp_uint8_t sUnit[2] = {sBuffer->mUserPtr[sPosition + 1], sBuffer->mUserPtr[sPosition]};
        sRc = sConvertOne(sFrom, sTo, sUnit, 2, sOut, &sIn, &sProduced);
        // Progress is always one 2-byte unit, whatever count the converter reports.
        sIn = 2;
      } else {
        // Narrow input gives the converter everything left, and it reports how many bytes it took.
        sRc = sConvertOne(sFrom, sTo, sBuffer->mUserPtr + sPosition, sTotal - sPosition, sOut, &sIn, &sProduced);
      }
      if (sRc != 0 || sProduced > ULN_LOB_PIECE_SIZE - sLength) {
        return sConvertError(aFnContext, sFrom, sTo, static_cast<acp_sint32_t>(sTotal - sPosition),
                             static_cast<acp_sint32_t>(sLength));
      }
      std::memcpy(sPiece + sLength, sOut, sProduced);
      sLength += sProduced;
      sPosition += sIn;
    }
    if (ulnLobPieceEnd(aFnContext, aPtContext, aLob, sLength) != 0) {
      return -1;
    }
  }
  return 0;
}

acp_sint32_t sDataOutCHAR(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob) {
  return sDataOutConverted(aFnContext, aPtContext, aLob, false);
}

acp_sint32_t sDataOutWCHAR(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob) {
  return sDataOutConverted(aFnContext, aPtContext, aLob, true);
}

// ---------------------------------------------------------------------------
// Files

// The file name, up to its NUL or its first ULN_LOB_FILE_NAME_MAX characters.
void sFileName(const ulnLobBuffer* aBuffer, acp_char_t (&aName)[ULN_LOB_FILE_NAME_MAX + 1]) {
  // The name is copied byte by byte and NUL-terminated. A missing pointer gives an empty name, and
  // a longer name is cut at ULN_LOB_FILE_NAME_MAX.
  acp_uint32_t sLength = 0;
  if (aBuffer->mUserPtr != nullptr) {
    while (sLength < ULN_LOB_FILE_NAME_MAX && aBuffer->mUserPtr[sLength] != 0) {
      aName[sLength] = static_cast<acp_char_t>(aBuffer->mUserPtr[sLength]);
      sLength++;
    }
  }
  aName[sLength] = '\0';
}

acp_sint32_t sFileError(ulnFnContext* aFnContext, acp_uint32_t aCode, const acp_char_t* aName) {
  return ulnErrorExtended(aFnContext, kUnknownRowColumn, kUnknownRowColumn, aCode, aName);
}

acp_sint32_t sInitializeFILE(ulnLobBuffer* aBuffer, acp_uint8_t* aUserPtr, acp_uint32_t aUserSize) {
  // For files, mUserSize holds the file option, not a byte count; sPrepareFILE switches on it.
  aBuffer->mUserPtr = aUserPtr;
  aBuffer->mUserSize = aUserSize;
  aBuffer->mWriteOffset = 0;
  aBuffer->mFileHandle = -1;
  aBuffer->mFileSize = 0;
  return 0;
}

acp_sint32_t sPrepareFILE(ulnFnContext* aFnContext, ulnLobBuffer* aBuffer) {
  acp_char_t sName[ULN_LOB_FILE_NAME_MAX + 1];
  sFileName(aBuffer, sName);
  // A missing or empty name is never opened and fails through the same error as a failed open.
  const bool sNoName = aBuffer->mUserPtr == nullptr || sName[0] == '\0';
  // Created files are the owner's alone; the process's creation mask is
  // not touched (later files of the process keep their own modes).
  constexpr mode_t kMode = S_IRUSR | S_IWUSR;
  acp_sint32_t sFd = -1;
  switch (aBuffer->mUserSize) {
    case ULN_FILE_CREATE:
      // O_EXCL makes creation fail when the file already exists. Any failure here is reported as
      // LobFileExists.
      sFd = sNoName ? -1 : open(sName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMode);
      if (sFd < 0) {
        return sFileError(aFnContext, ulnErrorCode_LobFileExists, sName);
      }
      break;
    case ULN_FILE_OVERWRITE:
      sFd = sNoName ? -1 : open(sName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kMode);
      if (sFd < 0) {
        return sFileError(aFnContext, ulnErrorCode_LobFileOpenFailed, sName);
      }
      break;
    case ULN_FILE_APPEND:
      // Append needs an existing file, because O_CREAT is not given.
      sFd = sNoName ? -1 : open(sName, O_WRONLY | O_APPEND | O_CLOEXEC);
      if (sFd < 0) {
        return sFileError(aFnContext, ulnErrorCode_LobFileOpenFailed, sName);
      }
      break;
    case ULN_FILE_READ: {
      sFd = sNoName ? -1 : open(sName, O_RDONLY | O_CLOEXEC);
      if (sFd < 0) {
        return sFileError(aFnContext, ulnErrorCode_LobFileOpenFailed, sName);
      }
      struct stat sStat;
      acp_uint32_t sCode = 0;
      // The file is measured once here, and sDataOutFILE sends up to that size. A file of
      // kFileSizeLimit or more is refused and closed, so the size stored always fits the 32-bit
      // mFileSize.
      if (fstat(sFd, &sStat) != 0) {
        sCode = ulnErrorCode_LobFileGetSizeFailed;
      } else if (static_cast<acp_uint64_t>(sStat.st_size) >= kFileSizeLimit) {
        sCode = ulnErrorCode_LobFileTooBig;
      }
      if (sCode != 0) {
        (void)sFileError(aFnContext, sCode, sName);
        // A failed close after a size error posts a second error, and -1 is returned either way.
        if (close(sFd) != 0) {
          (void)sFileError(aFnContext, ulnErrorCode_LobFileCloseFailed, sName);
        }
        return -1;
      }
      aBuffer->mFileSize = static_cast<acp_uint32_t>(sStat.st_size);
      break;
    }
    default:
      // Any other option is reported with its value.
      return ulnErrorExtended(aFnContext, kUnknownRowColumn, kUnknownRowColumn, ulnErrorCode_LobUnknownFileOption,
                              static_cast<acp_sint32_t>(aBuffer->mUserSize));
  }
  // The handle is stored only on success, so after any failure mFileHandle stays -1 from
  // initialization.
  aBuffer->mFileHandle = sFd;
  return 0;
}

acp_sint32_t sFinalizeFILE(ulnFnContext* aFnContext, ulnLobBuffer* aBuffer) {
  // Finalizing with no open file is an error. This includes a second finalize, since a successful
  // one resets the handle to -1.
  if (aBuffer->mFileHandle < 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnLobBufferFileFinalize");
  }
  if (close(aBuffer->mFileHandle) != 0) {
    acp_char_t sName[ULN_LOB_FILE_NAME_MAX + 1];
    sFileName(aBuffer, sName);
    // The handle is cleared even when close fails, so it is never closed twice.
    aBuffer->mFileHandle = -1;
    return sFileError(aFnContext, ulnErrorCode_LobFileCloseFailed, sName);
  }
  aBuffer->mFileHandle = -1;
  aBuffer->mConvertedCount = 0;
  aBuffer->mCarryCount = 0;
  return 0;
}

acp_uint32_t sGetSizeFILE(ulnLobBuffer* aBuffer) { return aBuffer->mFileSize; }

acp_sint32_t sDataInFILE(void*, acp_uint32_t, acp_uint32_t aLength, const acp_uint8_t* aBytes,
                         ulnFnContext* aFnContext) {
  ulnLob* sLob = sLobOf(aFnContext);
  ulnLobBuffer* sBuffer = sLob->mBuffer;
  sTakeFromToReceive(sLob, aLength);
  if (sBuffer->mFileHandle < 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnLobBufferFileFinalize");
  }
  // A single piece of kFileSizeLimit bytes or more is refused before anything is written.
  if (aLength >= kFileSizeLimit) {
    return ulnError(aFnContext, ulnErrorCode_LobFileWriteFailed);
  }
  acp_uint32_t sDone = 0;
  // Short writes are continued and EINTR is retried. A write returning 0 or another error fails
  // the call, possibly with part of the piece already in the file.
  while (sDone < aLength) {
    const ssize_t sWrote = write(sBuffer->mFileHandle, aBytes + sDone, aLength - sDone);
    if (sWrote < 0 && errno == EINTR) {
      continue;
    }
    if (sWrote <= 0) {
      return ulnError(aFnContext, ulnErrorCode_LobFileWriteFailed);
    }
    sDone += static_cast<acp_uint32_t>(sWrote);
  }
  sLob->mSizeRetrieved += aLength;
  return 0;
}

acp_sint32_t sDataOutFILE(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob) {
  if (aLob->mState != ULN_LOB_ST_OPENED) {
    return ulnError(aFnContext, ulnErrorCode_LobNotOpened, "ulnLobBufferDataOutFILE");
  }
  ulnLobBuffer* sBuffer = aLob->mBuffer;
  // The loop relies on ulnLobPieceEnd advancing mSize toward the size measured in sPrepareFILE,
  // and a read of 0 ends it early.
  while (aLob->mSize < sBuffer->mFileSize) {
    acp_uint8_t* sPiece = nullptr;
    if (ulnLobPieceBegin(aFnContext, aPtContext, aLob, ULN_LOB_PIECE_SIZE, &sPiece) != 0) {
      return -1;
    }
    ssize_t sRead = 0;
    do {
      // EINTR is retried. Each read asks for a full piece but may return less, and only what was
      // read is ended.
      sRead = read(sBuffer->mFileHandle, sPiece, ULN_LOB_PIECE_SIZE);
    } while (sRead < 0 && errno == EINTR);
    if (sRead < 0) {
      return ulnError(aFnContext, ulnErrorCode_LobFileReadFailed);
    }
    if (sRead == 0) {
      break;  // the file shrank since it was measured
    }
    if (ulnLobPieceEnd(aFnContext, aPtContext, aLob, static_cast<acp_uint32_t>(sRead)) != 0) {
      return -1;
    }
  }
  return 0;
}

// kNone fills the slots that the table comments mark none, as well as its first row.
constexpr ulnLobBufferOp kNone = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
constexpr ulnLobBufferOp kFile = {sInitializeFILE, sPrepareFILE, sDataInFILE,
                                  sDataOutFILE,    sFinalizeFILE, sGetSizeFILE};
// The memory kinds share initialize, prepare, finalize and size, and differ only in how data comes
// in and goes out.
constexpr ulnLobBufferOp kMemory(acp_sint32_t (*aDataIn)(void*, acp_uint32_t, acp_uint32_t, const acp_uint8_t*,
                                                         ulnFnContext*),
                                 acp_sint32_t (*aDataOut)(ulnFnContext*, ulnPtContext*, ulnLob*)) {
  return {sInitializeMEMORY, sPrepareMEMORY, aDataIn, aDataOut, sFinalizeMEMORY, sGetSizeMEMORY};
}

}  // namespace

// The table is indexed by LOB type times five plus buffer kind, so each row must follow the buffer
// kind order. A BLOB read as CHAR or WCHAR dumps its bytes as text, a CLOB converts characters,
// and BINARY copies bytes for both.
const ulnLobBufferOp gUlnLobBufferOp[15] = {
    kNone, kNone, kNone, kNone, kNone,
    // BLOB: none, FILE, CHAR, WCHAR, BINARY
    kNone, kFile, kMemory(sDataInDumpAsCHAR, sDataOutBINARY), kMemory(sDataInDumpAsWCHAR, sDataOutBINARY),
    kMemory(sDataInBINARY, sDataOutBINARY),
    // CLOB: none, FILE, CHAR, WCHAR, BINARY
    kNone, kFile, kMemory(sDataInCHAR, sDataOutCHAR), kMemory(sDataInWCHAR, sDataOutWCHAR),
    kMemory(sDataInBINARY, sDataOutBINARY)};

acp_sint32_t ulnLobBufferInitialize(ulnLobBuffer* aBuffer, ulnDbc* aDbc, acp_uint32_t aLobType,
                                    acp_uint32_t aBufferType, acp_uint8_t* aUserPtr, acp_uint32_t aUserSize) {
  if (aLobType != ULN_LOB_TYPE_BLOB && aLobType != ULN_LOB_TYPE_CLOB) {
    return -1;
  }
  acp_uint32_t sKind = ULN_LOB_BUFFER_NONE;
  switch (aBufferType) {
    case ULN_CTYPE_FILE: sKind = ULN_LOB_BUFFER_FILE; break;
    // A CLOB read as CHAR is treated as BINARY when client and database share one charset module,
    // since no conversion is needed. ulnGetLob then reports mSizeRetrieved.
    case ULN_CTYPE_CHAR:
      sKind = aLobType == ULN_LOB_TYPE_CLOB && aDbc != nullptr && aDbc->mClientCharsetLangModule != nullptr &&
                      aDbc->mClientCharsetLangModule == aDbc->mCharsetLangModule
                  ? ULN_LOB_BUFFER_BINARY
                  : ULN_LOB_BUFFER_CHAR;
      break;
    case ULN_CTYPE_WCHAR: sKind = ULN_LOB_BUFFER_WCHAR; break;
    case ULN_CTYPE_BINARY: sKind = ULN_LOB_BUFFER_BINARY; break;
    default: return -1;
  }
  aBuffer->mType = sKind;
  // The op must be set before mInitialize, which is called through it, and the initializer's
  // result is ignored.
  aBuffer->mOp = &gUlnLobBufferOp[aLobType * 5 + sKind];
  (void)aBuffer->mOp->mInitialize(aBuffer, aUserPtr, aUserSize);
  // After the kind's own initializer runs, the counters and carry start at zero for every buffer.
  aBuffer->mConvertedCount = 0;
  aBuffer->mConsumedCount = 0;
  aBuffer->mWrittenCount = 0;
  aBuffer->mHeldOverCount = 0;
  aBuffer->mCarryCount = 0;
  return 0;
}
