// Fetch conversions of BLOB and CLOB columns: see ulnConvLob.h.
//
// The column's value is its LOB object. Each call reads from the LOB only
// what can fill the application's buffer, from the column's mDeliveredLen
// on (bytes of the LOB), through a LOB buffer on this stack; the dispatcher
// (ulnConvert) starts the value over once a call delivered all of it.
#include "ulnConvLob.h"

#include <cstring>

#include "ulnConvToCHAR.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnLob.h"
#include "ulnLobBuffer.h"
#include "ulnTypes.h"

namespace {

// Delivers a LOB column in the form each exported converter asks for. The text and binary
// converters each work out how many LOB bytes fit the application's buffer; sRead then prepares a
// ulnLobBuffer over that buffer, opens the LOB and reads from the column's delivered offset.
// Afterwards the converter sets the written and total lengths and advances mDeliveredLen by the
// LOB's retrieved count. CLOB text keeps partial characters in the column's mRemainText between
// calls and writes them first on the next call. The locator converters copy the 8-byte id without
// reading, and the file converters read the whole LOB from offset 0.
ulnLob* sLobOf(ulnColumn* aColumn) { return reinterpret_cast<ulnLob*>(aColumn->mData); }

// Returns null when there is no connection, so the LOB operations then receive no protocol
// context.
ulnPtContext* sPtOf(ulnDbc* aDbc) { return aDbc != nullptr ? &aDbc->mPtContext : nullptr; }

// Clamped at 0, so a delivered length past the size never wraps the unsigned subtraction.
acp_uint32_t sRemaining(const ulnLob* aLob, const ulnColumn* aColumn) {
  return aLob->mSize > aColumn->mDeliveredLen ? aLob->mSize - aColumn->mDeliveredLen : 0;
}

// Posts the memory-management error with aWhere as its argument and returns ulnErrorExtended's
// result.
acp_sint32_t sSetUpFailed(ulnFnContext* aFnContext, ulnColumn* aColumn, acp_uint16_t aRowNumber,
                          const acp_char_t* aWhere) {
  return ulnErrorExtended(aFnContext, aRowNumber, aColumn->mColumnNumber, ulnErrorCode_MemoryManagementError, aWhere);
}

// Prepares the buffer, opens the LOB and reads aLength bytes from aOffset.
// The buffer is finalised on every path (which clears its counts: they are
// copied to *aCounts first when given); 0 or -1.
acp_sint32_t sRead(ulnFnContext* aFnContext, ulnDbc* aDbc, ulnLob* aLob, ulnLobBuffer* aBuffer, acp_uint32_t aOffset,
                   acp_uint32_t aLength, bool aRead, ulnLobBuffer* aCounts = nullptr) {
  ulnPtContext* sPt = sPtOf(aDbc);
  if (aBuffer->mOp->mPrepare(aFnContext, aBuffer) != 0) {
    return -1;
  }
  // With aRead false only the open runs, so a call made without an application buffer still opens
  // the LOB but reads nothing.
  if (aLob->mOp->mOpen(aFnContext, sPt, aLob) != 0 ||
      (aRead && aLob->mOp->mGetData(aFnContext, sPt, aLob, aBuffer, aOffset, aLength) != 0)) {
    (void)aBuffer->mOp->mFinalize(aFnContext, aBuffer);
    return -1;
  }
  // sClobAsText passes aCounts so it can read mConvertedCount, mWriteOffset and mHeldOverCount
  // after this call.
  if (aCounts != nullptr) {
    *aCounts = *aBuffer;
  }
  return aBuffer->mOp->mFinalize(aFnContext, aBuffer);
}

// BLOB as hexadecimal text, narrow or wide.
acp_sint32_t sBlobAsText(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                         acp_uint16_t aRowNumber, bool aWide) {
  ulnLob* sLob = sLobOf(aColumn);
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  ulnLobBuffer sBuffer;
  // A non-positive buffer size counts as 0 bytes.
  const acp_uint32_t sSize = aBuffer->mBufferSize > 0 ? static_cast<acp_uint32_t>(aBuffer->mBufferSize) : 0;
  if (sDbc == nullptr || ulnLobBufferInitialize(&sBuffer, nullptr, sLob->mType, aWide ? ULN_CTYPE_WCHAR : ULN_CTYPE_CHAR,
                                                aBuffer->mBuffer, sSize) != 0) {
    return sSetUpFailed(aFnContext, aColumn, aRowNumber, aWide ? "ulncBLOB_WCHAR" : "ulncBLOB_CHAR");
  }
  const acp_uint32_t sRemain = sRemaining(sLob, aColumn);
  acp_uint32_t sFits = 0;
  // Each LOB byte becomes two hex characters, with one terminator kept: 22 wide bytes are 11
  // units, and (11 - 1) / 2 = 5 LOB bytes fit.
  if (aWide) {
    sFits = sSize / 2 >= 1 ? (sSize / 2 - 1) / 2 : 0;
  } else {
    // Narrow: 11 bytes hold (11 - 1) / 2 = 5 LOB bytes.
    sFits = sSize > 0 ? (sSize - 1) / 2 : 0;
  }
  // Never asks for more than remains, e.g. 3 bytes left with room for 5 reads 3.
  const acp_uint32_t sWant = sRemain < sFits ? sRemain : sFits;
  const bool sWithBuffer = aBuffer->mBuffer != nullptr;
  if (sRead(aFnContext, sDbc, sLob, &sBuffer, aColumn->mDeliveredLen, sWant, sWithBuffer) != 0) {
    return -1;
  }
  // Without an application buffer nothing is read, so nothing counts as received and mDeliveredLen
  // stays where it was.
  const acp_uint32_t sReceived = sWithBuffer ? sLob->mSizeRetrieved : 0;
  const acp_uint32_t sUnit = aWide ? 4 : 2;
  // Lengths are in buffer bytes, at two characters per LOB byte, each 1 byte narrow or 2 wide;
  // mTotal covers everything left from this offset, e.g. 10 remaining bytes give 40 wide.
  aLength->mWritten = static_cast<acp_sint32_t>(sUnit * sReceived);
  aLength->mTotal = static_cast<acp_sint32_t>(sUnit * sRemain);
  aColumn->mDeliveredLen += sReceived;
  return aWide ? ulnConvWCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber)
               : ulnConvCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber);
}

// CLOB as text in the client character set (narrow) or UTF-16 (wide).
acp_sint32_t sClobAsText(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                         acp_uint16_t aRowNumber, bool aWide) {
  ulnLob* sLob = sLobOf(aColumn);
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  // Unlike the BLOB paths, a missing connection returns -1 without posting anything.
  if (sDbc == nullptr) {
    return -1;
  }
  acp_uint32_t sRoom = 0;
  if (aBuffer->mBuffer != nullptr) {
    // Room excludes the terminator: wide rounds the size down to even and keeps 2 bytes (9 gives
    // 6), narrow keeps 1; without a buffer the room is 0.
    if (aWide) {
      sRoom = aBuffer->mBufferSize > 2 ? static_cast<acp_uint32_t>(aBuffer->mBufferSize & ~1) - 2 : 0;
    } else {
      sRoom = aBuffer->mBufferSize >= 2 ? static_cast<acp_uint32_t>(aBuffer->mBufferSize) - 1 : 0;
    }
  }
  if (aColumn->mDeliveredLen == 0) {
    // Bytes held over from an earlier value are dropped.
    aColumn->mRemainTextLen = 0;  // a new value
  }
  // Bytes of a character the last piece could not hold come first.
  acp_uint32_t sHeldCopied = aColumn->mRemainTextLen < sRoom ? aColumn->mRemainTextLen : sRoom;
  if (sHeldCopied > 0) {
    // Held bytes go to the front of the buffer, and any that did not fit are shifted to the start
    // of mRemainText for the next call.
    std::memcpy(aBuffer->mBuffer, aColumn->mRemainText, sHeldCopied);
    std::memmove(aColumn->mRemainText, aColumn->mRemainText + sHeldCopied, aColumn->mRemainTextLen - sHeldCopied);
    aColumn->mRemainTextLen -= sHeldCopied;
    sRoom -= sHeldCopied;
  }
  ulnLobBuffer sBuffer;
  // Only the narrow buffer receives the connection; the LOB buffer starts after the held bytes and
  // gets only the room that is left.
  if (ulnLobBufferInitialize(&sBuffer, aWide ? nullptr : sDbc, sLob->mType, aWide ? ULN_CTYPE_WCHAR : ULN_CTYPE_CHAR,
                             aBuffer->mBuffer != nullptr ? aBuffer->mBuffer + sHeldCopied : nullptr, sRoom) != 0) {
    return -1;
  }
  const acp_uint32_t sRemain = sRemaining(sLob, aColumn);
  const mtlModule* sDatabaseSet = sDbc->mCharsetLangModule != nullptr ? sDbc->mCharsetLangModule : &mtclAscii;
  // Bounds the request at the room times the database set's maxPrecision(1), using ASCII when the
  // connection has none; the product is taken in 64 bits before it is compared with sRemain.
  const acp_uint64_t sMost = static_cast<acp_uint64_t>(sRoom) * sDatabaseSet->maxPrecision(1);
  const acp_uint32_t sWant = sMost < sRemain ? static_cast<acp_uint32_t>(sMost) : sRemain;
  ulnLobBuffer sCounts;
  if (sRead(aFnContext, sDbc, sLob, &sBuffer, aColumn->mDeliveredLen, sWant, true, &sCounts) != 0) {
    return -1;
  }
  // A buffer that ended up binary reports the retrieved byte count, with the remaining LOB bytes
  // as the total.
  if (sCounts.mType == ULN_LOB_BUFFER_BINARY) {
    aLength->mWritten = static_cast<acp_sint32_t>(sLob->mSizeRetrieved);
    aLength->mTotal = static_cast<acp_sint32_t>(sRemain);
  } else {
    // The count of the read includes the bytes it held over.
    aLength->mWritten = static_cast<acp_sint32_t>(sHeldCopied + sCounts.mWriteOffset);
    // The total adds the held bytes written now, those still waiting, and the read's converted
    // count.
    aLength->mTotal = static_cast<acp_sint32_t>(sHeldCopied + aColumn->mRemainTextLen + sCounts.mConvertedCount);
    const acp_uint32_t sNewHeld = sCounts.mHeldOverCount;
    // New held-over bytes are appended only when mRemainText has room for all of them.
    if (sNewHeld > 0 && aColumn->mRemainTextLen + sNewHeld <= sizeof(aColumn->mRemainText)) {
      std::memcpy(aColumn->mRemainText + aColumn->mRemainTextLen, sCounts.mHeldOver, sNewHeld);
      aColumn->mRemainTextLen += sNewHeld;
    }
  }
  // Advanced by LOB bytes retrieved, not by bytes written, since converted text differs in size
  // from the source.
  aColumn->mDeliveredLen += sLob->mSizeRetrieved;
  // While LOB bytes or held bytes remain, the full length is unknown, so SQL_NO_TOTAL replaces the
  // total computed above.
  if (aColumn->mDeliveredLen < sLob->mSize || aColumn->mRemainTextLen > 0) {
    aLength->mTotal = SQL_NO_TOTAL;
  }
  return aWide ? ulnConvWCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber)
               : ulnConvCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber);
}

acp_sint32_t sLobAsBinary(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                          acp_uint16_t aRowNumber) {
  ulnLob* sLob = sLobOf(aColumn);
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  const acp_uint32_t sSize = aBuffer->mBufferSize > 0 ? static_cast<acp_uint32_t>(aBuffer->mBufferSize) : 0;
  ulnLobBuffer sBuffer;
  if (sDbc == nullptr ||
      ulnLobBufferInitialize(&sBuffer, sDbc, sLob->mType, ULN_CTYPE_BINARY, aBuffer->mBuffer, sSize) != 0) {
    return sSetUpFailed(aFnContext, aColumn, aRowNumber, "ulncBLOB_BINARY");
  }
  const bool sWithBuffer = aBuffer->mBuffer != nullptr;
  // Signed arithmetic, so a delivered length past the size gives a negative rest and a zero
  // request instead of wrapping.
  const acp_sint64_t sRest = static_cast<acp_sint64_t>(sLob->mSize) - aColumn->mDeliveredLen;
  // For example, size 100 with 90 delivered requests 10 from a 64-byte buffer, but only 4 from a
  // 4-byte one.
  const acp_uint32_t sWant = sRest <= 0 ? 0 : sRest < sSize ? static_cast<acp_uint32_t>(sRest) : sSize;
  if (sRead(aFnContext, sDbc, sLob, &sBuffer, aColumn->mDeliveredLen, sWant, sWithBuffer) != 0) {
    return -1;
  }
  // Without a buffer both lengths stay 0 and mDeliveredLen does not move.
  aLength->mWritten = 0;
  aLength->mTotal = 0;
  if (sWithBuffer) {
    aLength->mWritten = static_cast<acp_sint32_t>(sLob->mSizeRetrieved);
    aLength->mTotal = static_cast<acp_sint32_t>(sRest);
    aColumn->mDeliveredLen += sLob->mSizeRetrieved;
  }
  return ulnConvFinishBinaryPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}

// Without a buffer (SQLGetData may pass none) only the length is told.
acp_sint32_t sLobLocator(ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength) {
  const acp_uint64_t sLocator = sLobOf(aColumn)->mLocatorID;
  aLength->mWritten = 0;
  if (aBuffer->mBuffer != nullptr) {
    // The locator is copied as 8 raw bytes in host order; mTotal is 8 either way.
    std::memcpy(aBuffer->mBuffer, &sLocator, sizeof(sLocator));
    aLength->mWritten = 8;
  }
  aLength->mTotal = 8;
  return 0;
}

}  // namespace

ULNC_CONVERTER(ulncBLOB_CHAR) { return sBlobAsText(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false); }
ULNC_CONVERTER(ulncBLOB_WCHAR) { return sBlobAsText(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true); }
ULNC_CONVERTER(ulncCLOB_CHAR) { return sClobAsText(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false); }
ULNC_CONVERTER(ulncCLOB_WCHAR) { return sClobAsText(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true); }
ULNC_CONVERTER(ulncBLOB_BINARY) { return sLobAsBinary(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncCLOB_BINARY) { return sLobAsBinary(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }

// Locators need only the column's LOB, not the context or the row.
ULNC_CONVERTER(ulncBLOB_LOCATOR) {
  (void)aFnContext;
  (void)aRowNumber;
  return sLobLocator(aBuffer, aColumn, aLength);
}

ULNC_CONVERTER(ulncCLOB_LOCATOR) {
  (void)aFnContext;
  (void)aRowNumber;
  return sLobLocator(aBuffer, aColumn, aLength);
}

ULNC_CONVERTER(ulncBLOB_FILE) {
  ulnLob* sLob = sLobOf(aColumn);
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  // The file path needs the name buffer, the file option and a connection; lacking any of them
  // posts the memory-management error.
  if (aBuffer->mBuffer == nullptr || aBuffer->mFileOptionPtr == nullptr || sDbc == nullptr) {
    return sSetUpFailed(aFnContext, aColumn, aRowNumber, "ulnFetchGetLobColumnData");
  }
  ulnLobBuffer sBuffer;
  // The file option value goes where the other converters pass a buffer size.
  if (ulnLobBufferInitialize(&sBuffer, sDbc, sLob->mType, ULN_CTYPE_FILE, aBuffer->mBuffer, *aBuffer->mFileOptionPtr) !=
      0) {
    return sSetUpFailed(aFnContext, aColumn, aRowNumber, "ulnFetchGetLobColumnData");
  }
  // Reads the whole LOB from offset 0 in one call, regardless of mDeliveredLen.
  if (sRead(aFnContext, sDbc, sLob, &sBuffer, 0, sLob->mSize, true) != 0) {
    return -1;
  }
  // Both lengths are the count that was written to the file.
  aLength->mWritten = static_cast<acp_sint32_t>(sLob->mSizeRetrieved);
  aLength->mTotal = static_cast<acp_sint32_t>(sLob->mSizeRetrieved);
  return 0;
}

// CLOB files take the BLOB file path unchanged.
ULNC_CONVERTER(ulncCLOB_FILE) { return ulncBLOB_FILE(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
