// The LOB steps of execution, SQLPutData and cursor close: the parameter
// records' LOB elements, the large-object phase after an execution, put
// pieces of data at execution, and the release of cached locators. See
// ulnLob.h.
#include <cstring>
#include <vector>

#include "cmbEndian.h"
#include "ulnBind.h"
#include "ulnCache.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnLob.h"
#include "ulnLobBuffer.h"
#include "ulnLock.h"
#include "ulnParamData.h"
#include "ulnStmt.h"
#include "ulnTypes.h"

#define ULN_SOURCE "src/ul/uln/ulnLobExec"

namespace {

// Element arrays grow in whole steps of 20: 21 rows get 40 elements, and 40 rows still fit.
constexpr acp_uint32_t kLobArrayStep = 20;
// The largest locator count per free-all request, used whenever the write block's room is unknown
// or too small.
constexpr acp_uint32_t kFreeAllBatch = 3840;

// What a descriptor record's mLobArray points to: the element count and one ulnLob per
// parameter-set row.
struct sLobArray {
  acp_uint32_t mCount;
  ulnLob* mElements;
};

// NULL when the handle is not a statement, so the callers fail (LOB phase) or do nothing
// (execute).
ulnStmt* sStmtOf(ulnFnContext* aFnContext) {
  ulnObject* sObject = aFnContext->mHandle.mObj;
  return sObject != nullptr && ulnObjectGetType(sObject) == ULN_OBJ_TYPE_STMT ? reinterpret_cast<ulnStmt*>(sObject)
                                                                            : nullptr;
}

bool sIsLobMTYPE(acp_uint32_t aMTYPE) { return aMTYPE == ULN_MTYPE_BLOB || aMTYPE == ULN_MTYPE_CLOB; }
bool sIsLocatorCTYPE(acp_uint32_t aCTYPE) {
  return aCTYPE == ULN_CTYPE_BLOB_LOCATOR || aCTYPE == ULN_CTYPE_CLOB_LOCATOR;
}

// The bytes of a memory LOB parameter of one row, from its length or
// indicator (-1 on a length that names no amount).
acp_sint64_t sMemoryLength(ulnStmt* aStmt, ulnDescRec* aApdRec, const acp_uint8_t* aData, acp_uint32_t aRow) {
  acp_sint32_t sLength = 0;
  acp_sint32_t* sLengthPtr = ulnBindGetRowLengthPtr(aStmt, aApdRec->mOctetLengthPtr, aRow);
  acp_sint32_t* sIndicatorPtr = ulnBindGetRowLengthPtr(aStmt, aApdRec->mIndicatorPtr, aRow);
  // If either the length or the indicator pointer is bound, their combined value decides. If
  // neither is, a statement attribute chooses between NTS and the whole buffer length.
  if (sLengthPtr != nullptr || sIndicatorPtr != nullptr) {
    sLength = ulnBindGetUserIndLenValue(sIndicatorPtr, sLengthPtr);
  } else {
    sLength = aStmt->mAttrNtsForNoLength != 0 ? SQL_NTS : aApdRec->mMeta.mOctetLength;
  }
  const acp_sint32_t sBufferLength = aApdRec->mMeta.mOctetLength;
  // A NULL value is sent as an empty one.
  if (sLength == SQL_NULL_DATA) {
    return 0;
  }
  // For NTS, CHAR counts bytes up to the first NUL and WCHAR counts two-byte units up to a zero
  // pair, both capped by a positive buffer length (else UINT32_MAX). For example, a 6-byte WCHAR
  // buffer holding a, 0, b, 0, 0, 0 gives 4. Other C types take the whole buffer.
  if (sLength == SQL_NTS) {
    const acp_uint32_t sCTYPE = aApdRec->mMeta.mCTYPE;
    const acp_uint64_t sBound = sBufferLength > 0 ? static_cast<acp_uint64_t>(sBufferLength) : UINT32_MAX;
    acp_uint64_t n = 0;
    if (sCTYPE == ULN_CTYPE_CHAR) {
      while (n < sBound && aData[n] != 0) n++;
      return static_cast<acp_sint64_t>(n);
    }
    if (sCTYPE == ULN_CTYPE_WCHAR) {
      while (n + 1 < sBound && (aData[n] != 0 || aData[n + 1] != 0)) n += 2;
      return static_cast<acp_sint64_t>(n);
    }
    return sBufferLength > 0 ? sBufferLength : 0;
  }
  // A non-negative length is clipped to a positive buffer length: 100 with a 64-byte buffer sends
  // 64. Every other negative value gives -1.
  if (sLength >= -99 && sLength != SQL_DATA_AT_EXEC && sLength != SQL_DEFAULT_PARAM) {
    if (sLength < 0) {
      return -1;
    }
    return sBufferLength > 0 && sBufferLength < sLength ? sBufferLength : sLength;
  }
  return -1;
}

// Initialise, open, overwrite, finalise, close: one value written whole.
acp_sint32_t sWriteSequence(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnLob* aLob,
                            ulnLobBuffer* aBuffer) {
  // The buffer is prepared before the LOB is opened. If open or overwrite fails, finalise still
  // runs (its result ignored) so whatever prepare set up is undone. Close is reached only after a
  // successful finalise.
  if (aBuffer->mOp->mPrepare(aFnContext, aBuffer) != 0) {
    return -1;
  }
  if (aLob->mOp->mOpen(aFnContext, aPtContext, aLob) != 0 ||
      aLob->mOp->mOverWrite(aFnContext, aPtContext, aLob, aBuffer) != 0) {
    (void)aBuffer->mOp->mFinalize(aFnContext, aBuffer);
    return -1;
  }
  if (aBuffer->mOp->mFinalize(aFnContext, aBuffer) != 0) {
    return -1;
  }
  return aLob->mOp->mClose(aFnContext, aPtContext, aLob);
}

// One row of one LOB parameter. 1 when the phase stops for data.
acp_sint32_t sSendOne(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt, ulnDescRec* aApdRec,
                      ulnDescRec* aIpdRec, acp_uint32_t aRow) {
  const acp_uint16_t sNumber = aApdRec->mIndex;
  const acp_sint32_t sRowNumber = static_cast<acp_sint32_t>(aRow + 1);
  ulnLob* sLob = ulnDescRecGetLobElement(aIpdRec, aRow);
  // An element that is missing, not driven by gUlnLobOp, or still only initialized is reported
  // against this row and parameter.
  if (sLob == nullptr || sLob->mOp != &gUlnLobOp || sLob->mState == ULN_LOB_ST_INITIALIZED) {
    return ulnErrorExtended(aFnContext, sRowNumber, sNumber, ulnErrorCode_MemoryManagementError,
                            "ulnExecSendLobParamData");
  }
  ulnDbc* sDbc = aStmt->mParentDbc;
  const acp_uint32_t sCTYPE = aApdRec->mMeta.mCTYPE;
  ulnLobBuffer sBuffer;
  // For file binding, the row's value is the file name and a parallel array holds each row's
  // option.
  if (sCTYPE == ULN_CTYPE_FILE) {
    acp_uint8_t* sName = static_cast<acp_uint8_t*>(ulnBindGetRowValuePtr(aStmt, aApdRec, aRow));
    if (sName == nullptr || aApdRec->mFileOptionsPtr == nullptr) {
      return ulnErrorExtended(aFnContext, sRowNumber, sNumber, ulnErrorCode_MemoryManagementError,
                              "ulnExecProcessFileLobParam");
    }
    const acp_uint32_t sBindType = ulnStmtGetAttrParamBindType(aStmt);
    acp_uint32_t sOption = 0;
    // Row r's option lies at r times the row-wise bind size, or r times 4 for column-wise binding;
    // for example, row 2 column-wise is at byte 8. memcpy reads it whatever its alignment.
    std::memcpy(&sOption,
                reinterpret_cast<acp_uint8_t*>(aApdRec->mFileOptionsPtr) +
                    static_cast<acp_uint64_t>(aRow) * (sBindType != 0 ? sBindType : 4),
                sizeof(sOption));
    // Sending a file parameter reads the file, so READ is the only option accepted.
    if (sOption != ULN_FILE_READ) {
      return ulnErrorExtended(aFnContext, sRowNumber, sNumber, ulnErrorCode_LobInvalidFileOption,
                              static_cast<acp_sint32_t>(sOption));
    }
    (void)ulnLobBufferInitialize(&sBuffer, sDbc, sLob->mType, ULN_CTYPE_FILE, sName, sOption);
    return sWriteSequence(aFnContext, aPtContext, sLob, &sBuffer);
  }
  // Data at execution: INITIAL opens the LOB once and falls into NEED_DATA, which sets
  // SQL_NEED_DATA and remembers the calling function unless it is SQLParamData. Returning 1 stops
  // the phase with the parameter and row numbers kept, so the next call resumes here. A context in
  // any other state has received its data; finalising it marks the row done.
  if (ulnDescRecIsDataAtExecParam(aApdRec, aRow) == ACP_TRUE) {
    ulnPDContext* sContext = &aApdRec->mPDContext;
    switch (sContext->mState) {
      case ULN_PD_ST_INITIAL:
        if (sLob->mOp->mOpen(aFnContext, aPtContext, sLob) != 0) {
          return -1;
        }
        [[fallthrough]];
      case ULN_PD_ST_NEED_DATA:
        sContext->mState = ULN_PD_ST_NEED_DATA;
        aFnContext->mSqlReturn = SQL_NEED_DATA;
        ulnDiagSetReturnCode(&aStmt->mObj.mDiagHeader, SQL_NEED_DATA);
        if (aFnContext->mFuncID != ULN_FID_PARAMDATA) {
          ulnBusyStore(&aStmt->mNeedDataFuncID, aFnContext->mFuncID);
        }
        return 1;
      // CREATED at this point means the context was never readied for data at execution.
      case ULN_PD_ST_CREATED:
        return ulnErrorExtended(aFnContext, sRowNumber, sNumber, ulnErrorCode_MemoryManagementError,
                                "ulnExecProcessMemLobParamDataAtExec");
      default:
        ulnPDContextFinalize(sContext);
        return 0;
    }
  }
  // Memory binding: the row's data pointer, whose length is found from the bound length or
  // indicator.
  acp_uint8_t* sData = static_cast<acp_uint8_t*>(ulnBindGetRowValuePtr(aStmt, aApdRec, aRow));
  if (sData == nullptr) {
    return -1;
  }
  const acp_sint64_t sLength = sMemoryLength(aStmt, aApdRec, sData, aRow);
  if (sLength < 0) {
    return -1;
  }
  // The clipped length becomes the buffer's user size, which for a put is the number of bytes
  // sent.
  if (ulnLobBufferInitialize(&sBuffer, sDbc, sLob->mType, sCTYPE, sData, static_cast<acp_uint32_t>(sLength)) != 0) {
    return ulnErrorExtended(aFnContext, sRowNumber, sNumber, ulnErrorCode_MemoryManagementError,
                            "Given buffer type cannot be used as a ulnLobBuffer. ulnFetchGetLobColumnData");
  }
  return sWriteSequence(aFnContext, aPtContext, sLob, &sBuffer);
}

}  // namespace

// Guarantees at least aCount elements. A shortfall allocates a new array rounded up to 20, leaving
// the old one in the descriptor's memory. Each call zeroes every element, reused or new, so each
// execution starts from cleared LOB elements.
acp_sint32_t ulnDescRecArrangeLobArray(ulnDescRec* aRec, acp_uint32_t aCount) {
  sLobArray* sArray = static_cast<sLobArray*>(aRec->mLobArray);
  uluMemory* sMemory = aRec->mParentDesc->mObj.mMemory;
  if (sArray == nullptr) {
    void* sBlock = nullptr;
    if (sMemory->mOp->mMalloc(sMemory, &sBlock, sizeof(sLobArray)) != 0) {
      return -1;
    }
    sArray = static_cast<sLobArray*>(sBlock);
    sArray->mCount = 0;
    sArray->mElements = nullptr;
    aRec->mLobArray = sArray;
  }
  if (sArray->mCount < aCount) {
    const acp_uint32_t sCount = (aCount + kLobArrayStep - 1) / kLobArrayStep * kLobArrayStep;
    void* sBlock = nullptr;
    if (sMemory->mOp->mMalloc(sMemory, &sBlock, sCount * static_cast<acp_uint32_t>(sizeof(ulnLob))) != 0) {
      return -1;
    }
    // The old elements stay in the descriptor's memory until it is rolled back.
    sArray->mElements = static_cast<ulnLob*>(sBlock);
    sArray->mCount = sCount;
  }
  std::memset(sArray->mElements, 0, sArray->mCount * sizeof(ulnLob));
  return 0;
}

// NULL for a record without an array or a row past its count.
ulnLob* ulnDescRecGetLobElement(ulnDescRec* aRec, acp_uint32_t aRow) {
  sLobArray* sArray = static_cast<sLobArray*>(aRec->mLobArray);
  return sArray != nullptr && aRow < sArray->mCount ? &sArray->mElements[aRow] : nullptr;
}

// Walks LOB parameters from the saved parameter and row numbers, so a call after SQL_NEED_DATA
// resumes where it stopped. Any nonzero row result, including the stop for data, returns -1, with
// SQL_NEED_DATA left in the function context. Completing resets the parameter number to 1.
acp_sint32_t ulnExecLobPhase(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt == nullptr) {
    return -1;
  }
  const acp_uint16_t sParams = ulnBindCalcNumberOfParamsToSend(sStmt);
  // A parameter-set size of 0 is treated as one row.
  const acp_uint32_t sSetSize = ulnStmtGetAttrParamsetSize(sStmt) > 0 ? ulnStmtGetAttrParamsetSize(sStmt) : 1;
  ulnDesc* sApd = ulnStmtGetApd(sStmt);
  ulnDesc* sIpd = ulnStmtGetIpd(sStmt);
  for (acp_uint32_t i = sStmt->mProcessingParamNumber; i <= sParams; i++) {
    sStmt->mProcessingParamNumber = i;
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    if (sApdRec == nullptr) {
      return ulnErrorExtended(aFnContext, SQL_NO_ROW_NUMBER, i, ulnErrorCode_SomeParamsNotBound);
    }
    ulnDescRec* sIpdRec = ulnDescGetDescRec(sIpd, i);
    // Non-LOB columns and locator-bound parameters are skipped; locators go with the ordinary
    // parameter data.
    if (sIpdRec == nullptr || !sIsLobMTYPE(sIpdRec->mMeta.mMTYPE) || sIsLocatorCTYPE(sApdRec->mMeta.mCTYPE)) {
      continue;
    }
    // Locators live only inside a transaction.
    if (sStmt->mParentDbc->mAttrAutoCommit != 0) {
      return ulnError(aFnContext, ulnErrorCode_LobAutoCommitMode);
    }
    for (acp_uint32_t r = sStmt->mProcessingLobRow; r < sSetSize; r++) {
      sStmt->mProcessingLobRow = r;
      const acp_sint32_t sResult = sSendOne(aFnContext, aPtContext, sStmt, sApdRec, sIpdRec, r);
      if (sResult != 0) {
        return -1;
      }
    }
    // The row number is reset per parameter, so a resumed parameter does not make the next one
    // start mid-array.
    sStmt->mProcessingLobRow = 0;
  }
  sStmt->mProcessingParamNumber = 1;
  return 0;
}

// Statements without LOB parameters skip the LOB phase entirely.
acp_sint32_t ulnExecuteLob(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt == nullptr || sStmt->mHasLobParams == 0) {
    return 0;
  }
  return ulnExecLobPhase(aFnContext, aPtContext);
}

// Appends one SQLPutData piece to the opened LOB of the row being processed.
acp_sint32_t ulnPutDataLob(ulnFnContext* aFnContext, ulnStmt* aStmt, ulnDescRec* aApdRec, ulnDescRec* aIpdRec,
                           void* aData, acp_sint32_t aLength) {
  ulnLob* sLob = ulnDescRecGetLobElement(aIpdRec, aStmt->mProcessingLobRow);
  if (sLob == nullptr || sLob->mOp != &gUlnLobOp || sLob->mState != ULN_LOB_ST_OPENED) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnPutDataLob");
  }
  acp_uint32_t sLength = 0;
  // NTS is measured with strlen whatever the C type; NULL_DATA appends nothing.
  if (aLength == SQL_NTS) {
    sLength = aData == nullptr ? 0 : static_cast<acp_uint32_t>(std::strlen(static_cast<const acp_char_t*>(aData)));
  } else if (aLength == SQL_NULL_DATA) {
    sLength = 0;
  } else if (aLength < 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, aLength);
  } else {
    sLength = static_cast<acp_uint32_t>(aLength);
  }
  ulnPDContext* sContext = &aApdRec->mPDContext;
  // Pieces are accepted only after the execution loop has reached NEED_DATA, or while pieces are
  // accumulating.
  if (sContext->mState == ULN_PD_ST_INITIAL || sContext->mState == ULN_PD_ST_CREATED) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnPutDataLob");
  }
  // The first piece moves the context to ACCUMULATING. That is the state in which the execution
  // loop's default case finalises it and counts the row done.
  const bool sFirst = sContext->mState == ULN_PD_ST_NEED_DATA;
  if (sFirst) {
    ulnPDContextInitialize(sContext, 1);
    sContext->mState = ULN_PD_ST_ACCUMULATING_DATA;
  }
  // A length names bytes to read from the data pointer: with no data to
  // read them from, the piece is refused like one no buffer can carry, and
  // a first piece leaves the value to be opened again by the next execution.
  if (aData == nullptr && sLength > 0) {
    if (sFirst) {
      ulnPDContextFinalize(sContext);
    }
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  ulnLobBuffer sBuffer;
  ulnDbc* sDbc = aStmt->mParentDbc;
  if (ulnLobBufferInitialize(&sBuffer, sDbc, sLob->mType, aApdRec->mMeta.mCTYPE, static_cast<acp_uint8_t*>(aData),
                             sLength) != 0) {
    if (sFirst) {
      ulnPDContextFinalize(sContext);
    }
    return ulnErrorExtended(aFnContext, static_cast<acp_sint32_t>(aStmt->mProcessingLobRow + 1), aApdRec->mIndex,
                            ulnErrorCode_LobInvalidSourceBuffer, static_cast<acp_sint32_t>(aApdRec->mMeta.mCTYPE));
  }
  // Finalising the protocol context always runs, even after a failed prepare or append, and its
  // own failure turns the result into -1.
  ulnPtContext* sPt = &sDbc->mPtContext;
  (void)ulnInitializeProtocolContext(aFnContext, sPt);
  acp_sint32_t sResult = sBuffer.mOp->mPrepare(aFnContext, &sBuffer);
  if (sResult == 0) {
    sResult = sLob->mOp->mAppend(aFnContext, sPt, sLob, &sBuffer);
    if (sResult == 0) {
      sResult = sBuffer.mOp->mFinalize(aFnContext, &sBuffer);
    }
  }
  if (ulnFinalizeProtocolContext(aFnContext, sPt) != 0) {
    sResult = -1;
  }
  // Only a failed first piece finalises the context; a later failure keeps the pieces already
  // appended.
  if (sResult != 0 && sFirst) {
    ulnPDContextFinalize(sContext);
  }
  return sResult;
}

// Frees the server locators of LOB columns in the cached rows with batched free-all requests.
// Locators the application has read are only removed from the read hash. On failure the
// read-locator hash is emptied.
acp_sint32_t ulnCacheCloseLobInCurrentContents(ulnFnContext* aFnContext, ulnPtContext* aPtContext,
                                               ulnCache* aCache) {
  if (aCache == nullptr || aCache->mHasLobColumn != 1 || ulnCacheGetRowCount(aCache) == 0) {
    return 0;
  }
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  ulnStmt* sStmt = aCache->mStmt;
  if (sDbc == nullptr || sStmt == nullptr) {
    ulnCacheEmptyHashTable(&aCache->mReadLobLocatorHash);
    return -1;
  }
  // A statement with a parent takes its column count from the parent.
  ulnStmt* sColumnsOf = sStmt->mParentStmt != nullptr ? sStmt->mParentStmt : sStmt;
  const acp_uint16_t sCount = ulnStmtGetColumnCount(sColumnsOf);
  cmbBlock* sBlock = aPtContext->mCmiPtContext.mWriteBlock;
  acp_uint32_t sBatch = kFreeAllBatch;
  if (sBlock != nullptr) {
    // The first batch is what fits in the current write block: the room past the cursor, less 9
    // bytes, at 8 bytes per locator. For example, 809 bytes of room allow 100 locators. No room,
    // or more than 3840, gives 3840.
    const acp_sint64_t sRoom = static_cast<acp_sint64_t>(CMB_BLOCK_DEFAULT_SIZE) - sBlock->mCursor - 9;
    sBatch = sRoom > 0 ? static_cast<acp_uint32_t>(sRoom / 8) : 0;
    if (sBatch > kFreeAllBatch || sBatch == 0) sBatch = kFreeAllBatch;  // a full block goes first
  }
  std::vector<acp_uint64_t> sList;
  // Sends the collected locators and waits for the reply. Batches after the first use the full
  // size.
  auto sSend = [&]() {
    if (sList.empty()) {
      return 0;
    }
    const acp_sint32_t sResult =
        ulnWriteLobFreeAllREQ(aFnContext, aPtContext, sList.size(), sList.data()) != 0 ||
                ulnFlushAndReadProtocol(aFnContext, aPtContext, sDbc->mConnectionTimeoutUs) != 0
            ? -1
            : 0;
    sList.clear();
    sBatch = kFreeAllBatch;
    return sResult;
  };
  for (acp_uint32_t s = 0; s < ulnCacheGetRowCount(aCache); s++) {
    ulnCacheRow* sRow = ulnCacheGetRow(aCache, s);
    if (sRow == nullptr || sRow->mRow == nullptr) {
      continue;  // a hole
    }
    acp_uint32_t sOffset = 0;
    // Columns are walked by byte offset through the packed row. A LOB is read only when its value
    // header lies inside the row length.
    for (acp_uint32_t c = 1; c <= sCount && c < aCache->mColumnCapacity; c++) {
      const acp_uint32_t sMTYPE = ulnCacheGetColumn(aCache, c)->mMTYPE;
      if (sIsLobMTYPE(sMTYPE) && sOffset + ULN_LOB_VALUE_HEADER <= sRow->mRowLength) {
        acp_uint64_t sLocator = cmbGetU64(sRow->mRow + sOffset);
        // A locator handed to the application stays with it.
        if (sLocator != 0 && ulnCacheRemoveReadLobLocator(aCache, &sLocator) != ACP_RC_SUCCESS) {
          sList.push_back(sLocator);
          if (sList.size() >= sBatch && sSend() != 0) {
            ulnCacheEmptyHashTable(&aCache->mReadLobLocatorHash);
            return -1;
          }
        }
      }
      // If the next column's offset cannot be found, the rest of this row is skipped.
      if (ulnDataGetNextColumnOffset(sMTYPE, sRow->mRow, sRow->mRowLength, &sOffset) != 0) {
        break;
      }
    }
  }
  // Sends the last, partly filled batch.
  if (sSend() != 0) {
    ulnCacheEmptyHashTable(&aCache->mReadLobLocatorHash);
    return -1;
  }
  return 0;
}
