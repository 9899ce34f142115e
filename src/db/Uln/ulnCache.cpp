// Result cache and keyset: see ulnCache.h.
#include "ulnCache.h"

#include <cstring>

#include "aclHashFunc.h"
#include "acpMem.h"
#include "cmbEndian.h"
#include "ulnCursor.h"
#include "ulnDesc.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnStmt.h"
#include "ulnTypes.h"

#define ULN_SOURCE "src/ul/uln/ulnCache"

namespace {

// Bytes of one row-pointer array, which holds ULN_CACHE_MAX_ROW_IN_RPA rows.
constexpr acp_uint32_t kRPASize = ULN_CACHE_MAX_ROW_IN_RPA * sizeof(ulnCacheRow);
// Chunk size of the memory areas of the cache and the keyset.
constexpr acp_uint32_t kAreaChunkSize = 8192;

// Makes room for one more array pointer in a growable block of pointers.
template <typename T>
acp_sint32_t sGrowPointerBlock(T*** aArray, acp_sint32_t* aCapacity, acp_sint32_t aUsed) {
  if (aUsed < *aCapacity) {
    return 0;
  }
  const acp_sint32_t sNewCapacity = *aCapacity + static_cast<acp_sint32_t>(ULN_CACHE_MAX_ROW_IN_RPA);
  void* sNew = nullptr;
  if (acpMemAlloc(&sNew, static_cast<acp_size_t>(sNewCapacity) * sizeof(T*)) != ACP_RC_SUCCESS) {
    return -1;
  }
  if (*aArray != nullptr) {
    std::memcpy(sNew, *aArray, static_cast<acp_size_t>(*aCapacity) * sizeof(T*));
    acpMemFree(*aArray);
  }
  *aArray = static_cast<T**>(sNew);
  *aCapacity = sNewCapacity;
  return 0;
}

// A child statement binds through its parent: the parent's ARD, column count and bind attributes.
ulnStmt* sBindingStmt(ulnStmt* aStmt) { return aStmt->mParentStmt != nullptr ? aStmt->mParentStmt : aStmt; }

}  // namespace

acp_sint32_t ulnCacheCreate(ulnCache** aCache) {
  *aCache = nullptr;
  // On each failure, what was already made is released in reverse order, and *aCache stays NULL.
  void* sBlock = nullptr;
  if (acpMemAlloc(&sBlock, sizeof(ulnCache)) != ACP_RC_SUCCESS) {
    return -1;
  }
  ulnCache* sCache = static_cast<ulnCache*>(sBlock);
  std::memset(sCache, 0, sizeof(*sCache));
  if (aclMemAreaCreate(&sCache->mChunk, kAreaChunkSize) != ACP_RC_SUCCESS) {
    acpMemFree(sCache);
    return -1;
  }
  if (aclHashCreate(&sCache->mReadLobLocatorHash, 19, 8, aclHashHashInt64, aclHashCompInt64, ACP_FALSE) !=
      ACP_RC_SUCCESS) {
    aclMemAreaDestroy(&sCache->mChunk);
    acpMemFree(sCache);
    return -1;
  }
  // The mark is taken on the empty area, so going back to it releases every row and row-pointer
  // array allocated later.
  ulnCacheMarkChunk(sCache);
  sCache->mInvalidated = 1;
  sCache->mResultSetSize = ULN_CACHE_UNKNOWN_RESULT_SET_SIZE;
  sCache->mRowStartPosition = 1;
  *aCache = sCache;
  return 0;
}

// A NULL cache is ignored.
void ulnCacheDestroy(ulnCache* aCache) {
  if (aCache == nullptr) {
    return;
  }
  aclMemAreaDestroy(&aCache->mChunk);
  aclHashDestroy(&aCache->mReadLobLocatorHash);
  acpMemFree(aCache->mRPAB.mArray);
  acpMemFree(aCache->mColumns);
  acpMemFree(aCache);
}

// Row memory goes back to the mark. The column array and the capacity of the pointer block are
// kept, and the used count drops to 0.
void ulnCacheReset(ulnCache* aCache) {
  aCache->mRowCount = 0;
  aCache->mRowStartPosition = 1;
  aCache->mResultSetSize = ULN_CACHE_UNKNOWN_RESULT_SET_SIZE;
  aCache->mSingleRowSize = 0;
  aCache->mHasLobColumn = 0;
  aCache->mRPAB.mUsedCount = 0;
  aCache->mHasPendingError = 0;
  ulnCacheEmptyHashTable(&aCache->mReadLobLocatorHash);
  ulnCacheBackChunkToMark(aCache);
}

acp_sint32_t ulnCachePrepareColumnInfoArray(ulnCache* aCache, acp_uint16_t aColumnCount) {
  // One entry more than the columns, for column 0, the bookmark. For example, 5 columns need 6
  // entries.
  const acp_uint32_t sNeeded = static_cast<acp_uint32_t>(aColumnCount) + 1;
  // The array only grows. A larger one replaces the old one, with its contents cleared, not
  // copied.
  if (sNeeded <= aCache->mColumnCapacity) {
    return 0;
  }
  void* sNew = nullptr;
  if (acpMemAlloc(&sNew, sNeeded * sizeof(ulnColumn)) != ACP_RC_SUCCESS) {
    return -1;
  }
  std::memset(sNew, 0, sNeeded * sizeof(ulnColumn));
  acpMemFree(aCache->mColumns);
  aCache->mColumns = static_cast<ulnColumn*>(sNew);
  aCache->mColumnCapacity = static_cast<acp_uint16_t>(sNeeded);
  return 0;
}

ulnColumn* ulnCacheGetColumn(ulnCache* aCache, acp_uint16_t aColumnNumber) {
  // NULL for a column number beyond the prepared array.
  return aColumnNumber < aCache->mColumnCapacity ? &aCache->mColumns[aColumnNumber] : nullptr;
}

void ulnCacheInitRowCount(ulnCache* aCache) { aCache->mRowCount = 0; }
acp_uint32_t ulnCacheGetRowCount(ulnCache* aCache) { return aCache->mRowCount; }
void ulnCacheSetStartPosition(ulnCache* aCache, acp_sint64_t aPosition) { aCache->mRowStartPosition = aPosition; }
// For example, a cache at row 1 holding 50 rows moves to row 51.
void ulnCacheAdjustStartPosition(ulnCache* aCache) { aCache->mRowStartPosition += aCache->mRowCount; }
acp_sint64_t ulnCacheGetResultSetSize(ulnCache* aCache) { return aCache->mResultSetSize; }
void ulnCacheSetResultSetSize(ulnCache* aCache, acp_sint64_t aSize) { aCache->mResultSetSize = aSize; }

ulnCacheRow* ulnCacheGetRow(ulnCache* aCache, acp_uint32_t aSlot) {
  // Slot / N picks the array and slot % N the row within it, N being ULN_CACHE_MAX_ROW_IN_RPA.
  // There is no bounds check: the caller keeps aSlot below the arrays in use.
  return &aCache->mRPAB.mArray[aSlot / ULN_CACHE_MAX_ROW_IN_RPA][aSlot % ULN_CACHE_MAX_ROW_IN_RPA];
}

ulnCacheRow* ulnCacheGetCachedRow(ulnCache* aCache, acp_sint64_t aPosition) {
  // The window covers positions start .. start + count - 1. With start 11 and count 10, positions
  // 11 to 20 are cached, and 21 gives NULL.
  if (aPosition < aCache->mRowStartPosition || aPosition >= aCache->mRowStartPosition + aCache->mRowCount) {
    return nullptr;
  }
  return ulnCacheGetRow(aCache, static_cast<acp_uint32_t>(aPosition - aCache->mRowStartPosition));
}

// Both ends are inclusive; a NULL cache caches nothing.
acp_bool_t ulnCacheCheckRowsCached(ulnCache* aCache, acp_sint64_t aFirst, acp_sint64_t aLast) {
  if (aCache == nullptr) {
    return ACP_FALSE;
  }
  return aFirst >= aCache->mRowStartPosition && aLast < aCache->mRowStartPosition + aCache->mRowCount ? ACP_TRUE
                                                                                                       : ACP_FALSE;
}

acp_sint32_t ulnCacheAddNewRPA(ulnCache* aCache) {
  // Room for the pointer is made first. The array itself comes from the cache's area, so it goes
  // away with the next return to the mark.
  if (sGrowPointerBlock(&aCache->mRPAB.mArray, &aCache->mRPAB.mCapacity, aCache->mRPAB.mUsedCount) != 0) {
    return -1;
  }
  void* sArray = nullptr;
  if (aclMemAreaAlloc(&aCache->mChunk, &sArray, kRPASize) != ACP_RC_SUCCESS) {
    return -1;
  }
  std::memset(sArray, 0, kRPASize);
  aCache->mRPAB.mArray[aCache->mRPAB.mUsedCount++] = static_cast<ulnCacheRow*>(sArray);
  return 0;
}

acp_sint32_t ulnCacheAddNewRP(ulnCache* aCache, acp_uint8_t* aRow, acp_uint32_t aRowLength) {
  // Rows are appended at slot mRowCount. A new array is added only when that slot falls past the
  // arrays in use.
  const acp_uint32_t sSlot = aCache->mRowCount;
  if (sSlot / ULN_CACHE_MAX_ROW_IN_RPA >= static_cast<acp_uint32_t>(aCache->mRPAB.mUsedCount) &&
      ulnCacheAddNewRPA(aCache) != 0) {
    return -1;
  }
  ulnCacheRow* sRow = ulnCacheGetRow(aCache, sSlot);
  sRow->mPosition = aCache->mRowStartPosition + sSlot;
  sRow->mRow = aRow;
  sRow->mRowLength = aRowLength;
  aCache->mRowCount++;
  return 0;
}

acp_sint32_t ulnCacheSetRPByPosition(ulnCache* aCache, acp_uint8_t* aRow, acp_uint32_t aRowLength,
                                     acp_sint64_t aPosition) {
  // A position before the window fails, as does a slot of 0x7FFFFFFF or more, so the slot fits in
  // 32 bits.
  if (aPosition < aCache->mRowStartPosition) {
    return -1;
  }
  const acp_sint64_t sSlot64 = aPosition - aCache->mRowStartPosition;
  if (sSlot64 >= 0x7FFFFFFF) {
    return -1;
  }
  const acp_uint32_t sSlot = static_cast<acp_uint32_t>(sSlot64);
  // The refresh may bind more keys than the arrays prepared for it hold.
  while (sSlot / ULN_CACHE_MAX_ROW_IN_RPA >= static_cast<acp_uint32_t>(aCache->mRPAB.mUsedCount)) {
    if (ulnCacheAddNewRPA(aCache) != 0) {
      return -1;
    }
  }
  ulnCacheRow* sRow = ulnCacheGetRow(aCache, sSlot);
  sRow->mPosition = aPosition;
  sRow->mRow = aRow;
  sRow->mRowLength = aRowLength;
  // The row count rises to cover the highest slot set. Slots skipped on the way keep the zeroed
  // rows, with mRow NULL, that fetch by bookmark treats as holes.
  if (sSlot + 1 > aCache->mRowCount) {
    aCache->mRowCount = sSlot + 1;
  }
  return 0;
}

// After a return to the mark, the old arrays' memory is gone. Each pointer in use gets a fresh
// zeroed array. On failure the used count is cut to the arrays rebuilt so far.
acp_sint32_t ulnCacheReBuildRPA(ulnCache* aCache) {
  for (acp_sint32_t i = 0; i < aCache->mRPAB.mUsedCount; i++) {
    void* sArray = nullptr;
    if (aclMemAreaAlloc(&aCache->mChunk, &sArray, kRPASize) != ACP_RC_SUCCESS) {
      aCache->mRPAB.mUsedCount = i;
      return -1;
    }
    std::memset(sArray, 0, kRPASize);
    aCache->mRPAB.mArray[i] = static_cast<ulnCacheRow*>(sArray);
  }
  return 0;
}

acp_sint32_t ulnCacheRebuildRPAForSensitive(ulnCache* aCache, acp_uint32_t aRowCount) {
  // Rounds up: with N rows per array, N + 1 rows need 2 arrays, and 0 rows need none.
  const acp_uint32_t sArrays = (aRowCount + ULN_CACHE_MAX_ROW_IN_RPA - 1) / ULN_CACHE_MAX_ROW_IN_RPA;
  // The pointer block is reused from the start. Arrays allocated earlier stay in the area until
  // its next return to the mark.
  aCache->mRPAB.mUsedCount = 0;
  for (acp_uint32_t i = 0; i < sArrays; i++) {
    if (ulnCacheAddNewRPA(aCache) != 0) {
      return -1;
    }
  }
  return 0;
}

void ulnCacheMarkChunk(ulnCache* aCache) { aclMemAreaGetSnapshot(&aCache->mChunk, &aCache->mChunkMark); }
void ulnCacheBackChunkToMark(ulnCache* aCache) { aclMemAreaFreeToSnapshot(&aCache->mChunk, &aCache->mChunkMark); }

acp_uint8_t* ulnCacheAllocRow(ulnCache* aCache, acp_uint32_t aLength) {
  void* sRow = nullptr;
  // A zero length still allocates 1 byte, so a row of length 0 gets a non-NULL pointer. NULL means
  // the allocation failed.
  if (aclMemAreaAlloc(&aCache->mChunk, &sRow, aLength > 0 ? aLength : 1) != ACP_RC_SUCCESS) {
    return nullptr;
  }
  return static_cast<acp_uint8_t*>(sRow);
}

acp_uint32_t ulnCacheCalcBlockSizeOfOneFetch(ulnCache* aCache, ulnCursor* aCursor) {
  ulnStmt* sStmt = aCache->mStmt;
  const acp_uint32_t sRowsetSize = ulnCursorGetSize(aCursor);
  const acp_uint32_t sZ = aCache->mSingleRowSize;
  // Priority is prefetch rows, then prefetch blocks times the rowset size, then prefetch memory
  // over the estimated row size, else 1.
  acp_uint32_t sBlock = 1;
  if (sStmt->mAttrPrefetchRows != 0) {
    sBlock = sStmt->mAttrPrefetchRows;
  } else if (sStmt->mAttrPrefetchBlocks != 0) {
    sBlock = sStmt->mAttrPrefetchBlocks * sRowsetSize;
  } else if (sStmt->mAttrPrefetchMemory != 0) {
    sBlock = sZ == 0 ? 1 : sStmt->mAttrPrefetchMemory / sZ;
    if (sBlock == 0) {
      sBlock = 1;
    }
  }
  // The block never drops below the rowset size. For example, a memory of 8192 with rows of 100
  // bytes gives 81, raised to 100 for a rowset of 100.
  return sBlock < sRowsetSize ? sRowsetSize : sBlock;
}

// Same priority as the block size, but 0 when no prefetch attribute is set, and not raised to the
// rowset size.
acp_uint32_t ulnCacheCalcPrefetchRowSize(ulnCache* aCache, ulnCursor* aCursor) {
  ulnStmt* sStmt = aCache->mStmt;
  if (sStmt->mAttrPrefetchRows != 0) {
    return sStmt->mAttrPrefetchRows;
  }
  if (sStmt->mAttrPrefetchBlocks != 0) {
    return sStmt->mAttrPrefetchBlocks * ulnCursorGetSize(aCursor);
  }
  if (sStmt->mAttrPrefetchMemory == 0) {
    return 0;
  }
  if (aCache->mSingleRowSize == 0) {
    return 1;
  }
  const acp_uint32_t sRows = sStmt->mAttrPrefetchMemory / aCache->mSingleRowSize;
  return sRows == 0 ? 1 : sRows;
}

acp_sint64_t ulnCacheCalcNumberOfRowsToGet(ulnCache* aCache, ulnCursor* aCursor, acp_uint32_t aBlockSize) {
  // For example, cursor at 1, block 10, an empty cache starting at 1: 1 + 10 - 0 - 1 = 10. The
  // result is negative when the cache already reaches past the block.
  return aCursor->mPosition + aBlockSize - aCache->mRowCount - aCache->mRowStartPosition;
}

acp_sint32_t ulnCachePrepareForResultSet(ulnCache* aCache, ulnStmt* aStmt) {
  const bool sChild = aStmt->mParentStmt != nullptr;
  const bool sKeysetParent = !sChild && aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN;
  ulnStmt* sBinding = sBindingStmt(aStmt);
  // The keyset-driven statement's own rows are keys only: nothing to decode.
  const acp_uint16_t sColumnCount = sKeysetParent ? 0 : ulnStmtGetColumnCount(sBinding);
  if (ulnCachePrepareColumnInfoArray(aCache, sColumnCount) != 0) {
    return -1;
  }
  // Column 0, the bookmark, is always a BIGINT.
  ulnColumnInitialize(&aCache->mColumns[0], 0, ULN_MTYPE_BIGINT);
  acp_uint32_t sOffset = 0;
  for (acp_uint32_t i = 1; i <= sColumnCount; i++) {
    // A child reads its own IRD one record further on, record i + 1, for its column i.
    ulnDescRec* sIrdRec = sChild ? ulnDescGetDescRec(aStmt->mAttrIrd, static_cast<acp_uint16_t>(i + 1))
                                 : ulnStmtGetIrdRec(aStmt, i);
    if (sIrdRec == nullptr) {
      // A missing IRD record ends the preparation early, leaving the row size estimate as it was.
      return 0;
    }
    ulnColumnInitialize(&aCache->mColumns[i], i, sIrdRec->mMeta.mMTYPE);
    const acp_uint32_t sOctet =
        sIrdRec->mMeta.mOctetLength > 0 ? static_cast<acp_uint32_t>(sIrdRec->mMeta.mOctetLength) : 0;
    // Each column adds its octet length rounded up to 8, plus 48. For example, lengths 10 and 4
    // add 64 and 56; the total 120, rounded up to 8, plus 16 gives 136. A negative length counts
    // as 0.
    sOffset += ((sOctet + 7) & ~7u) + 48;
    if (sIrdRec->mMeta.mMTYPE == ULN_MTYPE_BLOB || sIrdRec->mMeta.mMTYPE == ULN_MTYPE_CLOB) {
      aCache->mHasLobColumn = 1;
    }
  }
  aCache->mSingleRowSize = ((sOffset + 7) & ~7u) + 16;
  return 0;
}

acp_sint32_t ulnCacheSlideWindow(ulnCache* aCache) {
  // The window moves past the rows held and empties. Its arrays are rebuilt because their memory
  // went back to the mark with the rows.
  ulnCacheAdjustStartPosition(aCache);
  aCache->mRowCount = 0;
  ulnCacheBackChunkToMark(aCache);
  return ulnCacheReBuildRPA(aCache);
}

acp_sint32_t ulnCacheDecodeRow(ulnFnContext* aFnContext, ulnCache* aCache, ulnStmt* aStmt, ulnCacheRow* aRow) {
  ulnStmt* sBinding = sBindingStmt(aStmt);
  const acp_uint16_t sColumnCount = ulnStmtGetColumnCount(sBinding);
  // Column 0 is decoded only for a scrollable cursor; otherwise decoding starts at column 1.
  const acp_uint16_t sFirst = ulnStmtGetAttrCursorScrollable(sBinding) == SQL_SCROLLABLE ? 0 : 1;
  acp_uint32_t sOffset = 0;
  for (acp_uint32_t c = sFirst; c <= sColumnCount; c++) {
    ulnColumn* sColumn = ulnCacheGetColumn(aCache, c);
    if (sColumn == nullptr) {
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGetDataMain : ulnColumn was NULL");
    }
    const acp_uint32_t sMTYPE = sColumn->mMTYPE;
    // The type kept from the prepared column is restored, column 0 as a BIGINT. The piece state is
    // reset so a later read of the column starts afresh.
    ulnColumnInitialize(sColumn, c, c == 0 ? ULN_MTYPE_BIGINT : sMTYPE);
    sColumn->mGDPieceState = ULN_GD_ST_FRESH;
    if (c == 0) {
      // The bookmark column is built from the row's position, not from its bytes.
      ulnDataBuildColumnZero(aFnContext, aRow->mPosition, sColumn);
      continue;
    }
    // Columns lie back to back in the row, each starting where the previous one's wire length
    // ends. An offset past the row is a protocol error, unless the builder has already posted a
    // failure.
    if (sOffset > aRow->mRowLength ||
        ulnDataBuildColumnFromMT(aFnContext, aRow->mRow + sOffset, aRow->mRowLength - sOffset, sColumn) != 0) {
      if (SQL_SUCCEEDED(aFnContext->mSqlReturn) == ACP_TRUE) {
        (void)ulnError(aFnContext, ulnErrorCode_InvalidProtocol, "ulnCacheDecodeRow");
      }
      return -1;
    }
    sOffset += sColumn->mMtLength;
  }
  return 0;
}

acp_sint32_t ulnCacheRowCopyToUserBuffer(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnCacheRow* aRow,
                                         ulnCache* aCache, ulnStmt* aStmt, acp_uint32_t aRowNumber) {
  (void)aPtContext;  // LOB conversions read over the connection's own protocol context
  ulnStmt* sBinding = sBindingStmt(aStmt);
  ulnDesc* sArd = ulnStmtGetArd(sBinding);
  const acp_uint16_t sColumnCount = ulnStmtGetColumnCount(sBinding);
  // As in decoding, the bookmark column is copied only for a scrollable cursor.
  const acp_uint16_t sFirst = ulnStmtGetAttrCursorScrollable(sBinding) == SQL_SCROLLABLE ? 0 : 1;
  const acp_sint64_t sBindOffset = ulnStmtGetRowBindOffsetValue(sBinding);
  const acp_uint32_t sBindType = ulnStmtGetAttrRowBindType(sBinding);
  acp_uint32_t sStatusBits = 0;
  acp_uint32_t sOffset = 0;
  for (acp_uint32_t c = sFirst; c <= sColumnCount; c++) {
    ulnColumn* sColumn = ulnCacheGetColumn(aCache, c);
    if (sColumn == nullptr) {
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnCacheRowCopyToUserBuffer.");
    }
    ulnColumnInitialize(sColumn, c, sColumn->mMTYPE);
    sColumn->mGDPieceState = ULN_GD_ST_FRESH;
    if (c == 0) {
      ulnDataBuildColumnZero(aFnContext, aRow->mPosition, sColumn);
    } else {
      if (sOffset > aRow->mRowLength ||
          ulnDataBuildColumnFromMT(aFnContext, aRow->mRow + sOffset, aRow->mRowLength - sOffset, sColumn) != 0) {
        if (SQL_SUCCEEDED(aFnContext->mSqlReturn) == ACP_TRUE) {
          (void)ulnError(aFnContext, ulnErrorCode_InvalidProtocol, "ulnCacheRowCopyToUserBuffer");
        }
        return -1;
      }
      sOffset += sColumn->mMtLength;
    }
    ulnDescRec* sArdRec = sArd != nullptr ? ulnDescGetDescRec(sArd, c) : nullptr;
    if (sArdRec == nullptr || sArdRec->mDataPtr == nullptr) {
      continue;
    }
    // Column-wise binding (bind type 0) steps by the buffer length and by 4 for lengths and
    // indicators. Row-wise binding steps by the row size for both. For example, column-wise with
    // an octet length of 20, row 3 lands at buffer + offset + 40.
    const acp_sint64_t sStride = sBindType != 0 ? sBindType : sArdRec->mMeta.mOctetLength;
    const acp_sint64_t sIndStride = sBindType != 0 ? sBindType : 4;
    const acp_sint64_t sRowIndex = static_cast<acp_sint64_t>(aRowNumber) - 1;
    ulnConvBuffer sBuffer;
    sBuffer.mCTYPE = sArdRec->mMeta.mCTYPE;
    sBuffer.mBuffer = static_cast<acp_uint8_t*>(sArdRec->mDataPtr) + sBindOffset + sRowIndex * sStride;
    sBuffer.mBufferSize = sArdRec->mMeta.mOctetLength;
    // File options step by row but, unlike data and indicators, take no bind offset.
    sBuffer.mFileOptionPtr =
        sArdRec->mFileOptionsPtr == nullptr
            ? nullptr
            : reinterpret_cast<acp_uint32_t*>(reinterpret_cast<acp_uint8_t*>(sArdRec->mFileOptionsPtr) +
                                              sRowIndex * (sBindType != 0 ? sBindType : 4));
    sBuffer.mStatus = 0;
    ulnIndLenPair sIndLen;
    sIndLen.mLengthPtr = sArdRec->mOctetLengthPtr == nullptr
                             ? nullptr
                             : reinterpret_cast<acp_sint32_t*>(reinterpret_cast<acp_uint8_t*>(sArdRec->mOctetLengthPtr) +
                                                               sBindOffset + sRowIndex * sIndStride);
    sIndLen.mIndicatorPtr = sArdRec->mIndicatorPtr == nullptr
                                ? nullptr
                                : reinterpret_cast<acp_sint32_t*>(reinterpret_cast<acp_uint8_t*>(sArdRec->mIndicatorPtr) +
                                                                  sBindOffset + sRowIndex * sIndStride);
    (void)ulnConvert(aFnContext, &sBuffer, sColumn, static_cast<acp_uint16_t>(aRowNumber), &sIndLen);
    // The conversion statuses of all columns are combined into one row status below.
    sStatusBits |= sBuffer.mStatus;
    // Only a locator that converted without error is recorded. Its 8 bytes are read back from the
    // application's buffer.
    if (sBuffer.mStatus == 0 &&
        (sBuffer.mCTYPE == ULN_CTYPE_BLOB_LOCATOR || sBuffer.mCTYPE == ULN_CTYPE_CLOB_LOCATOR)) {
      acp_uint64_t sLocator = 0;
      std::memcpy(&sLocator, sBuffer.mBuffer, 8);
      if (ulnCacheAddReadLobLocator(aCache, &sLocator) != 0) {
        return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnCacheRowCopyToUserBuffer.");
      }
    }
  }
  // Any failed column makes the row SQL_ROW_ERROR; else any truncation makes it
  // SQL_ROW_SUCCESS_WITH_INFO; else a SQLSetPos refresh marks it SQL_ROW_UPDATED.
  acp_uint16_t sStatus = SQL_ROW_SUCCESS;
  if ((sStatusBits & ULN_CONV_STATUS_FAILED) != 0) {
    sStatus = SQL_ROW_ERROR;
  } else if ((sStatusBits & ULN_CONV_STATUS_TRUNCATED) != 0) {
    sStatus = SQL_ROW_SUCCESS_WITH_INFO;
  } else if (aFnContext->mFuncID == ULN_FID_SETPOS) {
    sStatus = SQL_ROW_UPDATED;
  }
  // The status goes to the 0-based row of the binding statement, the parent for a child.
  ulnStmtSetAttrRowStatusValue(sBinding, aRowNumber - 1, sStatus);
  return 0;
}

acp_sint32_t ulnCacheAddReadLobLocator(ulnCache* aCache, acp_uint64_t* aLocator) {
  const acp_rc_t sRc = aclHashAdd(&aCache->mReadLobLocatorHash, aLocator, aLocator);
  // A locator already recorded counts as success.
  return sRc == ACP_RC_SUCCESS || ACP_RC_IS_EEXIST(sRc) ? 0 : -1;
}

acp_sint32_t ulnCacheRemoveReadLobLocator(ulnCache* aCache, acp_uint64_t* aLocator) {
  void* sValue = nullptr;
  // The hash's own result code is returned as it is, including for a locator that was never added.
  return aclHashRemove(&aCache->mReadLobLocatorHash, aLocator, &sValue);
}

void ulnCacheEmptyHashTable(acl_hash_table_t* aHashTable) {
  acl_hash_traverse_t sTraverse;
  // A failed open leaves the table as it was.
  if (aclHashTraverseOpen(&sTraverse, aHashTable, ACP_TRUE) != ACP_RC_SUCCESS) {
    return;
  }
  void* sValue = nullptr;
  // The loop walks to the end of the traversal opened with ACP_TRUE; nothing is done per entry.
  while (aclHashTraverseNext(&sTraverse, &sValue) == ACP_RC_SUCCESS) {
  }
  (void)aclHashTraverseClose(&sTraverse);
}

void ulnCacheSetPendingFetchError(ulnCache* aCache, ulnDiagRec* aDiagRec) {
  aci_client_error_mgr_t* sError = &aCache->mPendingError;
  // The native error code is stored shifted left by 12 bits.
  sError->mErrorCode = static_cast<acp_uint32_t>(ulnDiagRecGetNativeErrorCode(aDiagRec)) << 12;
  // The state is cut to 5 characters and terminated. The message is cut to fit the buffer, and a
  // NULL text becomes empty.
  std::strncpy(sError->mErrorState, ulnDiagRecGetSqlState(aDiagRec), 5);
  sError->mErrorState[5] = '\0';
  const acp_char_t* sText = ulnDiagRecGetMessageText(aDiagRec);
  std::strncpy(sError->mErrorMessage, sText != nullptr ? sText : "", ACI_MAX_ERROR_MSG_LEN - 1);
  sError->mErrorMessage[ACI_MAX_ERROR_MSG_LEN - 1] = '\0';
  aCache->mHasPendingError = 1;
}

aci_client_error_mgr_t* ulnCacheGetPendingError(ulnCache* aCache) {
  // NULL when no fetch error is pending.
  return aCache->mHasPendingError != 0 ? &aCache->mPendingError : nullptr;
}

void ulnCacheClearPendingError(ulnCache* aCache) { aCache->mHasPendingError = 0; }

// ---------------------------------------------------------------------------
// Keyset

acp_sint32_t ulnKeysetCreate(ulnKeyset** aKeyset) {
  *aKeyset = nullptr;
  // On each failure, what was already made is released, and *aKeyset stays NULL. The mark is taken
  // on the empty area, so going back to it drops every key array.
  void* sBlock = nullptr;
  if (acpMemAlloc(&sBlock, sizeof(ulnKeyset)) != ACP_RC_SUCCESS) {
    return -1;
  }
  ulnKeyset* sKeyset = static_cast<ulnKeyset*>(sBlock);
  std::memset(sKeyset, 0, sizeof(*sKeyset));
  if (aclMemAreaCreate(&sKeyset->mChunk, kAreaChunkSize) != ACP_RC_SUCCESS) {
    acpMemFree(sKeyset);
    return -1;
  }
  if (aclHashCreate(&sKeyset->mKeyHash, 1000, 8, aclHashHashInt64, aclHashCompInt64, ACP_FALSE) != ACP_RC_SUCCESS) {
    aclMemAreaDestroy(&sKeyset->mChunk);
    acpMemFree(sKeyset);
    return -1;
  }
  aclMemAreaGetSnapshot(&sKeyset->mChunk, &sKeyset->mChunkMark);
  *aKeyset = sKeyset;
  return 0;
}

// A NULL keyset is ignored.
void ulnKeysetDestroy(ulnKeyset* aKeyset) {
  if (aKeyset == nullptr) {
    return;
  }
  aclHashDestroy(&aKeyset->mKeyHash);
  aclMemAreaDestroy(&aKeyset->mChunk);
  acpMemFree(aKeyset->mArray);
  acpMemFree(aKeyset);
}

// Counters, hash and key memory are emptied, while the pointer block and its capacity are kept.
// This always returns 0.
acp_sint32_t ulnKeysetInitialize(ulnKeyset* aKeyset) {
  ulnKeysetFreeAllBlocks(aKeyset);
  ulnCacheEmptyHashTable(&aKeyset->mKeyHash);
  aclMemAreaFreeToSnapshot(&aKeyset->mChunk, &aKeyset->mChunkMark);
  return 0;
}

// Only the counters are cleared. The arrays' memory stays in the area until it goes back to its
// mark.
void ulnKeysetFreeAllBlocks(ulnKeyset* aKeyset) {
  aKeyset->mKeyCount = 0;
  aKeyset->mIsFullFilled = 0;
  aKeyset->mUsedCount = 0;
}

acp_sint64_t ulnKeysetGetKeyCount(ulnKeyset* aKeyset) { return aKeyset->mKeyCount; }
acp_bool_t ulnKeysetIsFullFilled(ulnKeyset* aKeyset) { return aKeyset->mIsFullFilled != 0 ? ACP_TRUE : ACP_FALSE; }
void ulnKeysetSetFullFilled(ulnKeyset* aKeyset, acp_uint8_t aFull) { aKeyset->mIsFullFilled = aFull; }

acp_sint32_t ulnKeysetAddNewKey(ulnKeyset* aKeyset, const acp_uint8_t* aKey) {
  // The new key takes index mKeyCount. A new array is allocated when that index falls past the
  // arrays in use, as happens again for each array after ulnKeysetFreeAllBlocks.
  const acp_sint64_t sIndex = aKeyset->mKeyCount;
  const acp_sint32_t sArray = static_cast<acp_sint32_t>(sIndex / ULN_KEYSET_MAX_KEY_IN_KSA);
  if (sArray >= aKeyset->mUsedCount) {
    if (sGrowPointerBlock(&aKeyset->mArray, &aKeyset->mCapacity, aKeyset->mUsedCount) != 0) {
      return -1;
    }
    void* sBlock = nullptr;
    if (aclMemAreaAlloc(&aKeyset->mChunk, &sBlock, ULN_KEYSET_MAX_KEY_IN_KSA * sizeof(ulnKeysetEntry)) !=
        ACP_RC_SUCCESS) {
      return -1;
    }
    aKeyset->mArray[aKeyset->mUsedCount++] = static_cast<ulnKeysetEntry*>(sBlock);
  }
  ulnKeysetEntry* sEntry = &aKeyset->mArray[sArray][sIndex % ULN_KEYSET_MAX_KEY_IN_KSA];
  // Sequences are 1-based: the first key is sequence 1.
  sEntry->mSeq = sIndex + 1;
  std::memcpy(sEntry->mKeyValue, aKey, 8);
  // The hash is keyed on the entry's own copy of the key, so aKey need not outlive the call. A
  // duplicate key still gets its own sequence and is counted; the hash decides which entry it
  // finds.
  const acp_rc_t sRc = aclHashAdd(&aKeyset->mKeyHash, sEntry->mKeyValue, sEntry);
  if (sRc != ACP_RC_SUCCESS && !ACP_RC_IS_EEXIST(sRc)) {
    return -1;
  }
  aKeyset->mKeyCount++;
  return 0;
}

acp_uint8_t* ulnKeysetGetKeyValue(ulnKeyset* aKeyset, acp_sint64_t aSeq) {
  // NULL outside 1 .. the number of keys.
  if (aSeq < 1 || aSeq > aKeyset->mKeyCount) {
    return nullptr;
  }
  const acp_sint64_t sIndex = aSeq - 1;
  return aKeyset->mArray[sIndex / ULN_KEYSET_MAX_KEY_IN_KSA][sIndex % ULN_KEYSET_MAX_KEY_IN_KSA].mKeyValue;
}

acp_sint64_t ulnKeysetGetSeq(ulnKeyset* aKeyset, const acp_uint8_t* aKey) {
  // The key is copied to a local buffer before the lookup. A key not found gives 0, which is never
  // a sequence.
  acp_uint8_t sKey[8];
  std::memcpy(sKey, aKey, 8);
  void* sValue = nullptr;
  if (aclHashFind(&aKeyset->mKeyHash, sKey, &sValue) != ACP_RC_SUCCESS) {
    return 0;
  }
  return static_cast<ulnKeysetEntry*>(sValue)->mSeq;
}

acp_sint32_t ulnKeysetIsKeyExists(ulnKeyset* aKeyset, acp_sint64_t aSeq) {
  // Gives -1 for a sequence of 0 or less, 0 for one within the keys, and for one beyond them -1
  // when the keyset is complete, 1 when more keys may still come.
  if (aSeq <= 0) {
    return -1;
  }
  if (aSeq <= aKeyset->mKeyCount) {
    return 0;
  }
  return aKeyset->mIsFullFilled != 0 ? -1 : 1;
}
