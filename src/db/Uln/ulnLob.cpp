// The LOB object, its operations and the reply callbacks: see ulnLob.h.
#include "ulnLob.h"

#include <cstring>

#include "cmbEndian.h"
#include "ulnBlockReader.h"
#include "ulnCache.h"
#include "ulnCommunication.h"
#include "ulnConv.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnLobBuffer.h"
#include "ulnLobCache.h"
#include "ulnStmt.h"
#include "ulnTypes.h"

// Names this file as the source when a diagnostic is posted from it.
#define ULN_SOURCE "src/ul/uln/ulnLob"

namespace {

// The connection type value that ulnLobFreeLocator compares mConnType against to decide whether a
// free gets a reply to read at once.
constexpr acp_sint32_t kConnTypeIpc = 3;

// Gives the statement only when the function context's handle is a statement object. For a
// connection handle or no handle it returns NULL, so every cache lookup below finds nothing and
// the request goes to the server.
ulnStmt* sStmtOf(ulnFnContext* aFnContext) {
  ulnObject* sObject = aFnContext->mHandle.mObj;
  return sObject != nullptr && ulnObjectGetType(sObject) == ULN_OBJ_TYPE_STMT ? reinterpret_cast<ulnStmt*>(sObject)
                                                                            : nullptr;
}

// Only the plain BLOB and CLOB MTYPEs count here; the locator MTYPEs are not matched, so their
// columns are never searched in the result cache.
bool sIsLobMTYPE(acp_uint32_t aMTYPE) { return aMTYPE == ULN_MTYPE_BLOB || aMTYPE == ULN_MTYPE_CLOB; }

// The statement's result cache when it holds rows of the current fetch.
ulnCache* sCacheWithRows(ulnStmt* aStmt) {
  // A statement with no cache, or with a cache of zero rows, has nothing fetched to search.
  if (aStmt == nullptr || aStmt->mCache == nullptr || ulnCacheGetRowCount(aStmt->mCache) == 0) {
    return nullptr;
  }
  return aStmt->mCache;
}

// The LOB object of a decoded BLOB or CLOB column of the cache that holds
// aLocator, or NULL.
ulnLob* sCachedColumnLob(ulnStmt* aStmt, acp_uint64_t aLocator) {
  ulnCache* sCache = sCacheWithRows(aStmt);
  if (sCache == nullptr) {
    return nullptr;
  }
  const acp_uint16_t sCount = ulnStmtGetColumnCount(aStmt);
  // Column numbers start at 1, and the scan also stops at the cache's column capacity, so a
  // statement reporting more columns than the cache holds is never indexed past it.
  for (acp_uint32_t c = 1; c <= sCount && c < sCache->mColumnCapacity; c++) {
    ulnColumn* sColumn = ulnCacheGetColumn(sCache, c);
    // A column qualifies only when its decoded value sits in the column's own storage (mData ==
    // mStorage) and is not NULL (negative length). Only then does that storage hold a ulnLob built
    // by ulnLobBuildFromWire.
    if (sColumn == nullptr || !sIsLobMTYPE(sColumn->mMTYPE) || sColumn->mDataLength < 0 ||
        sColumn->mData != sColumn->mStorage) {
      continue;
    }
    ulnLob* sLob = reinterpret_cast<ulnLob*>(sColumn->mStorage);
    // Checking mOp against gUlnLobOp confirms the storage really holds an initialised LOB object
    // before its locator is compared.
    if (sLob->mOp == &gUlnLobOp && sLob->mLocatorID == aLocator) {
      return sLob;
    }
  }
  return nullptr;
}

// The length a cached row gives for aLocator: its BLOB and CLOB values are
// walked column by column. -1 when no row has it.
acp_sint32_t sCachedRowLength(ulnStmt* aStmt, acp_uint64_t aLocator, acp_uint32_t* aSize) {
  ulnCache* sCache = sCacheWithRows(aStmt);
  if (sCache == nullptr) {
    return -1;
  }
  const acp_uint16_t sCount = ulnStmtGetColumnCount(aStmt);
  // Each row is walked from offset 0, one column after another. A LOB value is recognised by the
  // locator in the first 8 bytes of its 17-byte header; its length follows at offset 8, and only
  // the low 32 bits are kept.
  for (acp_uint32_t s = 0; s < ulnCacheGetRowCount(sCache); s++) {
    ulnCacheRow* sRow = ulnCacheGetRow(sCache, s);
    if (sRow == nullptr || sRow->mRow == nullptr) {
      continue;
    }
    acp_uint32_t sOffset = 0;
    for (acp_uint32_t c = 1; c <= sCount && c < sCache->mColumnCapacity; c++) {
      const acp_uint32_t sMTYPE = ulnCacheGetColumn(sCache, c)->mMTYPE;
      // The header must lie wholly inside the row before it is read. For example, a 40-byte row
      // with the LOB at offset 30 fails 30 + 17 <= 40, and that column is not read as a LOB.
      if (sIsLobMTYPE(sMTYPE) && sOffset + ULN_LOB_VALUE_HEADER <= sRow->mRowLength &&
          cmbGetU64(sRow->mRow + sOffset) == aLocator) {
        *aSize = static_cast<acp_uint32_t>(cmbGetU64(sRow->mRow + sOffset + 8));
        return 0;
      }
      // When the next column's offset cannot be worked out, the rest of this row is abandoned and
      // the scan moves on to the next row.
      if (ulnDataGetNextColumnOffset(sMTYPE, sRow->mRow, sRow->mRowLength, &sOffset) != 0) {
        break;
      }
    }
  }
  return -1;
}

// Posts HY013 "not open" with the operation's name and returns ulnError's result to the caller.
acp_sint32_t sNotOpen(ulnFnContext* aFnContext, const acp_char_t* aWhere) {
  return ulnError(aFnContext, ulnErrorCode_LobNotOpened, aWhere);
}

// Posts HY013 "wrong state" with the operation's name and returns ulnError's result to the caller.
acp_sint32_t sWrongState(ulnFnContext* aFnContext, const acp_char_t* aWhere) {
  return ulnError(aFnContext, ulnErrorCode_LobWrongState, aWhere);
}

enum sWriteMode { sOverWrite, sAppend, sUpdate };

// The three writes: begin, the buffer's pieces, end, flush and read.
acp_sint32_t sWrite(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer,
                    sWriteMode aMode, acp_uint32_t aOffset, acp_uint32_t aReplacedLength) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc == nullptr) {
    return -1;
  }
  // The buffer's data-out reaches this LOB through mBuffer. The Clear guard below resets it to
  // NULL on every return path, including each early failure.
  aLob->mBuffer = aBuffer;
  struct Clear {
    ulnLob* mLob;
    ~Clear() { mLob->mBuffer = nullptr; }
  } sClear{aLob};
  // Update skips the opened check: only overwrite and append require ULN_LOB_ST_OPENED here.
  if (aMode != sUpdate && aLob->mState != ULN_LOB_ST_OPENED) {
    return sNotOpen(aFnContext, aMode == sOverWrite ? "ulnLobOverWrite" : "ulnLobAppend");
  }
  const acp_uint32_t sBufferSize = aBuffer->mOp->mGetSize(aBuffer);
  // Start offset of the put. Overwrite starts at 0, append at the client's current mSize, update
  // at aOffset. For example, appending to a LOB with mSize 500 begins at 500.
  const acp_uint32_t sBegin = aMode == sOverWrite ? 0 : aMode == sAppend ? aLob->mSize : aOffset;
  if (ulnWriteLobPutBeginREQ(aFnContext, aPtContext, aLob->mLocatorID, sBegin, sBufferSize) != 0) {
    return -1;
  }
  const acp_uint32_t sOldSize = aLob->mSize;
  // mSize is rewound before data-out because each put piece adds its length to mSize in
  // ulnLobPieceEnd. An overwrite of 300 bytes therefore ends with mSize 300, whatever the old size
  // was.
  if (aMode == sOverWrite) {
    aLob->mSize = 0;
  } else if (aMode == sUpdate) {
    aLob->mSize = aOffset;
  }
  // The data-out produces the CMP_OP_DB_LobPut pieces from the application's side of the buffer.
  if (aBuffer->mOp->mDataOut(aFnContext, aPtContext, aLob) != 0) {
    // The server's put must still end; its replies are read by the
    // caller's finalisation of the exchange.
    if (ulnWriteLobPutEndREQ(aFnContext, aPtContext, aLob->mLocatorID) == 0) {
      (void)ulnFlushProtocol(aFnContext, aPtContext);
    }
    return -1;
  }
  // The end request is written and the flush is read, so the replies to begin, pieces and end are
  // read together under the connection timeout.
  if (ulnWriteLobPutEndREQ(aFnContext, aPtContext, aLob->mLocatorID) != 0 ||
      ulnFlushAndReadProtocol(aFnContext, aPtContext, sDbc->mConnectionTimeoutUs) != 0) {
    return -1;
  }
  // After an update, the per-piece growth from aOffset is replaced by the net result. For example,
  // old size 100, aOffset 10, replaced 5 and a 20-byte buffer leave mSize 115.
  if (aMode == sUpdate) {
    aLob->mSize = sOldSize - aReplacedLength + sBufferSize;
  }
  return 0;
}

}  // namespace

// The order of the entries must follow the field order of ulnLobOp, because the table is
// initialised by position.
const ulnLobOp gUlnLobOp = {ulnLobGetState, ulnLobSetLocator, ulnLobOpen,    ulnLobClose, ulnLobOverWrite,
                            ulnLobAppend,   ulnLobUpdate,     ulnLobGetData, ulnLobTrim};

// Setting mOp to gUlnLobOp is what later lets the cache scans and ulnCallbackLobGetResult
// recognise a valid LOB object by comparing pointers.
acp_sint32_t ulnLobInitialize(ulnLob* aLob, acp_uint32_t aMTYPE) {
  acp_uint32_t sType = ULN_LOB_TYPE_NONE;
  switch (aMTYPE) {
    case ULN_MTYPE_BLOB: case ULN_MTYPE_BLOB_LOCATOR: sType = ULN_LOB_TYPE_BLOB; break;
    case ULN_MTYPE_CLOB: case ULN_MTYPE_CLOB_LOCATOR: sType = ULN_LOB_TYPE_CLOB; break;
    default: return -1;
  }
  aLob->mType = sType;
  aLob->mState = ULN_LOB_ST_INITIALIZED;
  aLob->mLocatorID = 0;
  aLob->mSize = 0;
  aLob->mSizeRetrieved = 0;
  aLob->mBuffer = nullptr;
  aLob->mOp = &gUlnLobOp;
  aLob->mData = nullptr;
  aLob->mSizeToReceive = 0;
  return 0;
}

acp_uint32_t ulnLobGetState(ulnLob* aLob) { return aLob->mState; }

acp_sint32_t ulnLobSetLocator(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                              acp_uint64_t aLocator) {
  (void)aPtContext;
  if (aLob->mState != ULN_LOB_ST_INITIALIZED) {
    return sWrongState(aFnContext, "ulnLobSetLocator");
  }
  aLob->mLocatorID = aLocator;
  aLob->mState = ULN_LOB_ST_LOCATOR;
  return 0;
}

acp_sint32_t ulnLobOpen(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob) {
  (void)aPtContext;
  // Opening an object that is already open is accepted and leaves it open; only an object in
  // ULN_LOB_ST_INITIALIZED is refused.
  if (aLob->mState != ULN_LOB_ST_LOCATOR && aLob->mState != ULN_LOB_ST_OPENED) {
    return sWrongState(aFnContext, "ulnLobOpen");
  }
  aLob->mState = ULN_LOB_ST_OPENED;
  return 0;
}

acp_sint32_t ulnLobClose(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob) {
  if (aLob->mState != ULN_LOB_ST_LOCATOR && aLob->mState != ULN_LOB_ST_OPENED) {
    return sWrongState(aFnContext, "ulnLobClose");
  }
  // The server locator is freed before the local state changes. If the free fails, the object
  // keeps its state and its locator.
  if (ulnLobFreeLocator(aFnContext, aPtContext, aLob->mLocatorID) != 0) {
    return -1;
  }
  aLob->mState = ULN_LOB_ST_INITIALIZED;
  aLob->mLocatorID = 0;
  aLob->mSize = 0;
  aLob->mSizeRetrieved = 0;
  aLob->mSizeToReceive = 0;
  return 0;
}

acp_sint32_t ulnLobOverWrite(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                             ulnLobBuffer* aBuffer) {
  return sWrite(aFnContext, aPtContext, aLob, aBuffer, sOverWrite, 0, 0);
}

acp_sint32_t ulnLobAppend(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer) {
  return sWrite(aFnContext, aPtContext, aLob, aBuffer, sAppend, 0, 0);
}

acp_sint32_t ulnLobUpdate(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer,
                          acp_uint32_t aOffset, acp_uint32_t aReplacedLength) {
  return sWrite(aFnContext, aPtContext, aLob, aBuffer, sUpdate, aOffset, aReplacedLength);
}

acp_sint32_t ulnLobGetData(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, ulnLobBuffer* aBuffer,
                           acp_uint32_t aOffset, acp_uint32_t aLength) {
  // The Restore guard clears mBuffer and puts back the caller's mArgs on every return. The read
  // callback sees this LOB through mArgs only during this call.
  aLob->mBuffer = aBuffer;
  aLob->mSizeRetrieved = 0;
  aLob->mSizeToReceive = aLength;
  void* sSavedArgs = aFnContext->mArgs;
  struct Restore {
    ulnLob* mLob;
    ulnFnContext* mFn;
    void* mArgs;
    ~Restore() {
      mLob->mBuffer = nullptr;
      mFn->mArgs = mArgs;
    }
  } sRestore{aLob, aFnContext, sSavedArgs};
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc == nullptr) {
    return -1;
  }
  // A file buffer is read even when its reported size is 0, because the size test applies only to
  // non-file buffers.
  if (aLength == 0 || (aBuffer->mType != ULN_LOB_BUFFER_FILE && aBuffer->mOp->mGetSize(aBuffer) == 0)) {
    return 0;
  }
  aFnContext->mArgs = aLob;
  ulnStmt* sStmt = sStmtOf(aFnContext);
  // The range end is computed in 64 bits. For example, offset 0xFFFFFFF0 with length 0x20 gives
  // 0x100000010 rather than wrapping to 0x10, so a range past the end is still caught.
  const acp_uint64_t sEnd = static_cast<acp_uint64_t>(aOffset) + aLength;  // no wrap in 64 bits
  ulnLob* sCached = sCachedColumnLob(sStmt, aLob->mLocatorID);
  if (sCached != nullptr) {
    // A cached column without inline bytes, or an inline copy into the buffer that fails, falls
    // through to a server read below.
    if (sCached->mData != nullptr) {
      if (sEnd > sCached->mSize) {
        return ulnError(aFnContext, ulnErrorCode_InvalidLobRange);
      }
      if (aBuffer->mOp->mDataIn(nullptr, aOffset, aLength, sCached->mData + aOffset, aFnContext) == 0) {
        return 0;
      }
    }
  } else if (sStmt != nullptr) {
    ulnLobCache* sLobCache = static_cast<ulnLobCache*>(sStmt->mLobCache);
    // A LOB cache miss reaches the server request below unless the cache records an error, which
    // is reported as an invalid range instead.
    if (ulnLobCacheGetLob(sLobCache, aLob->mLocatorID, aOffset, aLength, aFnContext) == 0) {
      return 0;
    }
    if (ulnLobCacheGetErr(sLobCache) != 0) {
      return ulnError(aFnContext, ulnErrorCode_InvalidLobRange);
    }
  }
  // The reply pieces reach the buffer through ulnCallbackLobGetResult, which finds this LOB in
  // mArgs.
  if (ulnWriteLobGetREQ(aFnContext, aPtContext, aLob->mLocatorID, aOffset, aLength) != 0 ||
      ulnFlushAndReadProtocol(aFnContext, aPtContext, sDbc->mConnectionTimeoutUs) != 0) {
    return -1;
  }
  return 0;
}

acp_sint32_t ulnLobTrim(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob, acp_uint32_t aOffset) {
  // Only writes the trim request: it checks no state and neither flushes nor reads.
  return ulnWriteLobTrimREQ(aFnContext, aPtContext, aLob->mLocatorID, aOffset);
}

acp_sint32_t ulnLobGetSize(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator,
                           acp_uint32_t* aSize) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  // Lookup order: the decoded LOB column of the result cache, then the statement's LOB cache, then
  // the raw cached rows, and the server only when none of them knows the locator.
  ulnLob* sCached = sCachedColumnLob(sStmt, aLocator);
  if (sCached != nullptr) {
    *aSize = sCached->mSize;
    return 0;
  }
  if (sStmt != nullptr &&
      ulnLobCacheGetLobLength(static_cast<ulnLobCache*>(sStmt->mLobCache), aLocator, aSize) == 0) {
    return 0;
  }
  if (sCachedRowLength(sStmt, aLocator, aSize) == 0) {
    return 0;
  }
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc == nullptr) {
    return -1;
  }
  if (ulnWriteLobGetSizeREQ(aFnContext, aPtContext, aLocator) != 0 || ulnFlushProtocol(aFnContext, aPtContext) != 0) {
    return -1;
  }
  // mArgs is pointed at aSize only for the read, so ulnCallbackLobGetSizeResult stores the reply
  // there. The caller's value is restored whether the read succeeds or fails.
  void* sSavedArgs = aFnContext->mArgs;
  aFnContext->mArgs = aSize;
  const acp_sint32_t sResult = ulnReadProtocol(aFnContext, aPtContext, sDbc->mConnectionTimeoutUs);
  aFnContext->mArgs = sSavedArgs;
  return sResult;
}

acp_sint32_t ulnLobFreeLocator(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc == nullptr || ulnWriteLobFreeREQ(aFnContext, aPtContext, aLocator) != 0) {
    return -1;
  }
  // Over TCP the server does not answer a free: it leaves with the next
  // request. An IPC link answers it and its reply is read now.
  if (sDbc->mConnType == kConnTypeIpc &&
      ulnFlushAndReadProtocol(aFnContext, aPtContext, sDbc->mConnectionTimeoutUs) != 0) {
    return -1;
  }
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt != nullptr) {
    // The locator is dropped from the LOB cache only after the request was written (and, on IPC,
    // answered), so a later size or read cannot be served from a freed entry.
    ulnLobCacheRemove(static_cast<ulnLobCache*>(sStmt->mLobCache), aLocator);
  }
  return 0;
}

acp_sint32_t ulnLobAppendCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                              const acp_uint8_t* aBytes, acp_uint32_t aSize) {
  ULN_ASSERT(aSize <= ULN_LOB_PIECE_SIZE);
  if (aLob->mState != ULN_LOB_ST_OPENED) {
    return sNotOpen(aFnContext, "LobAppend");
  }
  acp_uint8_t* sData = nullptr;
  if (ulnLobPieceBegin(aFnContext, aPtContext, aLob, aSize, &sData) != 0) {
    return -1;
  }
  // A zero-length piece is still written and sent; only the copy is skipped.
  if (aSize > 0) {
    std::memcpy(sData, aBytes, aSize);
  }
  return ulnLobPieceEnd(aFnContext, aPtContext, aLob, aSize);
}

acp_sint32_t ulnLobPieceBegin(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                              acp_uint32_t aMaxSize, acp_uint8_t** aData) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  cmbBlock* sBlock = aPtContext->mCmiPtContext.mWriteBlock;
  if (sDbc == nullptr || sDbc->mIsConnected == 0 || sBlock == nullptr) {
    // Posts the link failure (or the handle error) the way every writer does.
    ulnPacket sPacket = {CMP_OP_DB_LobPut};
    (void)ulnWriteProtocol(aFnContext, aPtContext, &sPacket);
    return -1;
  }
  // When the 13-byte header plus the largest piece would pass the block, the current block is sent
  // first. For example, with cursor 20000 and a 32000-byte piece, 52013 exceeds a default block of
  // 32768 bytes.
  if (static_cast<acp_uint32_t>(sBlock->mCursor) + ULN_LOB_PIECE_HEADER + aMaxSize > CMB_BLOCK_DEFAULT_SIZE) {
    if (cmiSend(&aPtContext->mCmiPtContext, ACP_FALSE) != ACI_SUCCESS) {
      (void)ulnErrHandleCmError(aFnContext, &aPtContext->mCmiPtContext);
      return -1;
    }
    // The write block is read again after the send, because the send may leave a different block
    // in the protocol context.
    sBlock = aPtContext->mCmiPtContext.mWriteBlock;
  }
  // The op byte and locator are written at the cursor, but the cursor is not moved. ulnLobPieceEnd
  // fills in the length and advances it, so PieceBegin must be followed by PieceEnd before
  // anything else is written.
  acp_uint8_t* sAt = sBlock->mData + sBlock->mCursor;
  sAt[0] = CMP_OP_DB_LobPut;
  cmbPutU64(sAt + 1, aLob->mLocatorID);
  *aData = sAt + ULN_LOB_PIECE_HEADER;
  return 0;
}

acp_sint32_t ulnLobPieceEnd(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                            acp_uint32_t aLength) {
  cmbBlock* sBlock = aPtContext->mCmiPtContext.mWriteBlock;
  // The length field sits at offset 9 of the piece, after the op byte and the 8-byte locator.
  cmbPutU32(sBlock->mData + sBlock->mCursor + 9, aLength);
  const acp_uint16_t sStart = sBlock->mCursor;
  // For example, cursor 100 and a 500-byte piece move the cursor to 100 + 13 + 500 = 613, and the
  // data size follows it.
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + ULN_LOB_PIECE_HEADER + aLength);
  sBlock->mDataSize = sBlock->mCursor;
  ulnPacket sPacket = {CMP_OP_DB_LobPut};
  if (ulnWriteProtocol(aFnContext, aPtContext, &sPacket) != 0) {
    // When the write fails, the cursor and data size are rolled back to the piece's start so the
    // half-built piece is never sent, and mSize is left unchanged.
    sBlock->mCursor = sStart;
    sBlock->mDataSize = sStart;
    return -1;
  }
  aLob->mSize += aLength;
  return 0;
}

acp_sint32_t ulnLobBuildFromWire(ulnFnContext* aFnContext, ulnLob* aLob, acp_uint32_t aMTYPE,
                                 const acp_uint8_t* aWire, acp_uint32_t aRemain) {
  if (aRemain < ULN_LOB_VALUE_HEADER || ulnLobInitialize(aLob, aMTYPE) != 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidProtocol, "ulnDataBuildColumnFromMT");
  }
  // Header layout: locator at bytes 0–7, length at bytes 8–15 (only its low 32 bits kept), and the
  // data-follows flag at byte 16.
  const acp_uint64_t sLocator = cmbGetU64(aWire);
  const acp_uint32_t sSize = static_cast<acp_uint32_t>(cmbGetU64(aWire + 8));
  // A NULL value (locator 0) carries no bytes, whatever its flag says.
  const bool sInline = aWire[16] == 1 && sLocator != 0;
  // Inline bytes must fit within what is left of the row. For example, aRemain 30 with a 20-byte
  // value needs 37 bytes and is rejected.
  if (sInline && static_cast<acp_uint64_t>(ULN_LOB_VALUE_HEADER) + sSize > aRemain) {
    return ulnError(aFnContext, ulnErrorCode_InvalidProtocol, "ulnDataBuildColumnFromMT");
  }
  (void)ulnLobSetLocator(aFnContext, nullptr, aLob, sLocator);
  aLob->mSize = sSize;
  // mData points into the row memory at aWire rather than holding a copy, so it is only usable
  // while that row is kept.
  aLob->mData = sInline ? aWire + ULN_LOB_VALUE_HEADER : nullptr;
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sLocator != 0 && sStmt != nullptr &&
      ulnLobCacheAdd(static_cast<ulnLobCache*>(sStmt->mLobCache), sLocator, aLob->mData, sSize) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnDataBuildColumnFromMT");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Reply callbacks

ACI_RC ulnCallbackLobGetSizeResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  // The reply is a u64 locator followed by the u32 length. When it is short, the read cursor jumps
  // to the end of the block so the rest of the block is not parsed as further replies.
  if (!r.has(12)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackLobGetSizeResult");
    aPtContext->mReadBlock->mCursor = aPtContext->mReadBlock->mDataSize;
    return ACI_FAILURE;
  }
  r.skip(8);
  const acp_uint32_t sSize = r.u32();
  // With no target recorded in mArgs, the length is read and then discarded.
  if (sFnContext->mArgs != nullptr) {
    *static_cast<acp_uint32_t*>(sFnContext->mArgs) = sSize;
  }
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackLobGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                               void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  // The piece header is a u64 locator (ignored), a u32 offset and a u32 length, followed by the
  // bytes.
  if (!r.has(16)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackLobGetResult");
    aPtContext->mReadBlock->mCursor = aPtContext->mReadBlock->mDataSize;
    return ACI_FAILURE;
  }
  (void)r.u64();
  const acp_uint32_t sOffset = r.u32();
  const acp_uint32_t sLength = r.u32();
  // A piece lies whole in its block; one that claims more is not read.
  if (!r.has(sLength)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackLobGetResult");
    aPtContext->mReadBlock->mCursor = aPtContext->mReadBlock->mDataSize;
    return ACI_FAILURE;
  }
  // A failed data-in only posts an error. The bytes are still skipped and the callback returns
  // success, so the replies after it in the block stay aligned.
  ulnLob* sLob = static_cast<ulnLob*>(sFnContext->mArgs);
  if (sLob == nullptr || sLob->mOp != &gUlnLobOp || sLob->mBuffer == nullptr ||
      sLob->mBuffer->mOp->mDataIn(nullptr, sOffset, sLength, r.at(), sFnContext) != 0) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError, "CallbackLobGetResult");
  }
  r.skip(sLength);
  return ACI_SUCCESS;
}

namespace {

// These replies carry no fields, so there is nothing to read and the reply simply succeeds.
ACI_RC sNoReplyData(cmiProtocolContext*, cmiProtocol*, void*, void*) { return ACI_SUCCESS; }

}  // namespace

ACI_RC ulnCallbackDBLobPutBeginResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext) {
  return sNoReplyData(aPtContext, aProtocol, aServiceSession, aUserContext);
}

ACI_RC ulnCallbackDBLobPutEndResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                    void* aUserContext) {
  return sNoReplyData(aPtContext, aProtocol, aServiceSession, aUserContext);
}

ACI_RC ulnCallbackLobFreeResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext) {
  return sNoReplyData(aPtContext, aProtocol, aServiceSession, aUserContext);
}

ACI_RC ulnCallbackLobFreeAllResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext) {
  return sNoReplyData(aPtContext, aProtocol, aServiceSession, aUserContext);
}

ACI_RC ulnCallbackLobTrimResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext) {
  return sNoReplyData(aPtContext, aProtocol, aServiceSession, aUserContext);
}
