// Statement handle: creation, destruction, descriptors and results. See
// ulnStmt.h; the attribute accessors are in ulnStmtAttribute.cpp.
#include "ulnStmt.h"

#include "ulnAnalyzeStmt.h"
#include "ulnLobCache.h"

#include <cstring>
#include <initializer_list>

#include "acpPrintf.h"
#include "ulnAllocHandle.h"
#include "ulnDbc.h"

#define ULN_SOURCE "src/ul/uln/ulnStmt"

namespace {

// Turns a sub-statement ring node back into its statement through the mObj pointer that
// acpListInitObj stored when the ring was set up.
ulnStmt* sRingStmt(acp_list_node_t* aNode) { return static_cast<ulnStmt*>(aNode->mObj); }

// Every block comes from the statement's own uluMemory. Nothing in this file frees such blocks one
// at a time; they go when ulnStmtDestroy destroys that memory as a whole.
acp_sint32_t sAlloc(ulnStmt* aStmt, acp_uint32_t aSize, void** aBlock) {
  uluMemory* sMemory = aStmt->mObj.mMemory;
  return sMemory->mOp->mMalloc(sMemory, aBlock, aSize);
}

// Grows a buffer of the statement's memory to at least aSize bytes; a
// failure leaves it NULL with capacity 0. With aKeep the content moves along.
template <typename T>
acp_sint32_t sEnsure(ulnStmt* aStmt, T** aBuffer, acp_uint32_t* aCapacity, acp_uint32_t aSize, bool aKeep) {
  // Capacity never shrinks. With capacity 64, a request for 40 returns at once and leaves the
  // buffer as it is; a request for 100 takes a new 100-byte block.
  if (*aBuffer != nullptr && *aCapacity >= aSize) {
    return 0;
  }
  void* sBlock = nullptr;
  if (sAlloc(aStmt, aSize, &sBlock) != 0) {
    *aBuffer = nullptr;
    *aCapacity = 0;
    return -1;
  }
  // Copying the old capacity fits, because this point is reached only when the buffer is NULL or
  // aSize is larger than that capacity. The replaced block is not freed here.
  if (aKeep && *aBuffer != nullptr) {
    std::memcpy(sBlock, *aBuffer, *aCapacity);
  }
  *aBuffer = static_cast<T*>(sBlock);
  *aCapacity = aSize;
  return 0;
}

// Makes aDesc the current APD or ARD (*aCurrent): the statement's own one is
// kept aside in *aKept the first time, an application one it replaces is
// left; an application descriptor learns the statement uses it.
acp_sint32_t sSetApplicationDesc(ulnStmt* aStmt, ulnDesc** aCurrent, ulnDesc** aKept, ulnDesc* aDesc) {
  // A non-NULL *aKept means an application descriptor is already current, so the statement is
  // detached from it. Otherwise the current descriptor is the statement's own, and it is stashed.
  // Example: setting A keeps the own descriptor aside; then setting B detaches from A, makes B
  // current, and leaves the own one kept.
  if (*aKept != nullptr) {
    ulnDescRemoveStmtFromAssociatedStmtList(aStmt, *aCurrent);
  } else {
    *aKept = *aCurrent;
  }
  *aCurrent = aDesc;
  // Only user-allocated descriptors track the statements that use them; the result of adding to
  // that list is the call's result.
  if (ulnObjectGetState(&aDesc->mObj) == ULN_DESC_ALLOCATED_BY_USER) {
    return ulnDescAddStmtToAssociatedStmtList(aStmt, aDesc);
  }
  return 0;
}

// Does nothing when nothing was stashed, so repeated calls are harmless. It does not touch the
// application descriptor's statement list; ulnStmtDestroy detaches the statement from it before
// calling this.
void sRecoverOwnDesc(ulnDesc** aCurrent, ulnDesc** aKept) {
  if (*aKept != nullptr) {
    *aCurrent = *aKept;
    *aKept = nullptr;
  }
}

// Skips NULL and records a failure in *aResult as -1 without stopping, so every descriptor still
// gets its destroy call.
void sDestroyDesc(ulnDesc* aDesc, acp_sint32_t* aResult) {
  if (aDesc != nullptr && ulnDescDestroy(aDesc) != 0) {
    *aResult = -1;
  }
}

}  // namespace

// The new memory comes from the connection's pool, and the statement structure is its first block.
// A savepoint is marked right after that block. Every failure path destroys the whole memory,
// which also releases the structure.
acp_sint32_t ulnStmtCreate(ulnDbc* aDbc, ulnStmt** aStmt) {
  *aStmt = nullptr;
  uluMemory* sMemory = nullptr;
  if (uluMemoryCreate(aDbc->mObj.mPool, &sMemory) != 0) {
    return -1;
  }
  void* sBlock = nullptr;
  if (sMemory->mOp->mMalloc(sMemory, &sBlock, sizeof(ulnStmt)) != 0 || sMemory->mOp->mMarkSP(sMemory) != 0) {
    sMemory->mOp->mDestroyMyself(sMemory);
    return -1;
  }
  ulnStmt* sStmt = static_cast<ulnStmt*>(sBlock);
  // The structure is zeroed before initialization; the object starts in state ULN_S_S1 and uses
  // the connection's lock.
  std::memset(sStmt, 0, sizeof(*sStmt));
  ulnObjectInitialize(&sStmt->mObj, ULN_OBJ_TYPE_STMT, ULN_DESC_TYPE_NODESC, ULN_S_S1, aDbc->mObj.mPool, sMemory);
  sStmt->mObj.mLock = aDbc->mObj.mLock;
  if (ulnCreateDiagHeader(&sStmt->mObj.mDiagHeader, &sStmt->mObj, aDbc->mObj.mDiagHeader.mPool,
                          aDbc->mObj.mDiagHeader.mLatch) != 0) {
    sMemory->mOp->mDestroyMyself(sMemory);
    return -1;
  }
  // The four descriptors, in this order; each lives in its own memory.
  const acp_uint32_t sTypes[4] = {ULN_DESC_TYPE_APD, ULN_DESC_TYPE_ARD, ULN_DESC_TYPE_IPD, ULN_DESC_TYPE_IRD};
  // sMade counts the descriptors created so far, so the cleanup below destroys exactly those, in
  // reverse order.
  ulnDesc* sDescs[4] = {nullptr, nullptr, nullptr, nullptr};
  acp_sint32_t sMade = 0;
  for (; sMade < 4; sMade++) {
    if (ulnDescCreate(&sStmt->mObj, &sDescs[sMade], sTypes[sMade], SQL_DESC_ALLOC_AUTO) != 0) {
      break;
    }
    ulnDescInitialize(sDescs[sMade], &sStmt->mObj);
    ulnDescInitializeUserPart(sDescs[sMade]);
  }
  void* sChunk = nullptr;
  // Running out of memory for the chunk also unwinds all four descriptors and the diagnostic
  // header. The object is marked destroyed before its memory goes.
  if (sMade < 4 || sMemory->mOp->mMalloc(sMemory, &sChunk, ULN_STMT_CHUNK_SIZE) != 0) {
    while (sMade > 0) {
      sMade--;
      (void)ulnDescDestroy(sDescs[sMade]);
    }
    (void)ulnDestroyDiagHeader(&sStmt->mObj.mDiagHeader);
    ulnObjectSetType(&sStmt->mObj, ULN_OBJ_TYPE_DESTROYED);
    sMemory->mOp->mDestroyMyself(sMemory);
    return -1;
  }
  // sDescs follows the order of sTypes: APD, ARD, IPD, IRD.
  sStmt->mAttrApd = sDescs[0];
  sStmt->mAttrArd = sDescs[1];
  sStmt->mAttrIpd = sDescs[2];
  sStmt->mAttrIrd = sDescs[3];
  // The statement starts with a chunk of ULN_STMT_CHUNK_SIZE bytes, none of them used yet.
  sStmt->mChunk = static_cast<acp_uint8_t*>(sChunk);
  sStmt->mChunkSize = ULN_STMT_CHUNK_SIZE;
  sStmt->mChunkCursor = 0;
  *aStmt = sStmt;
  return 0;
}

// Resets the statement's fields to their defaults. It leaves mAttrApd, mAttrArd, mAttrIpd,
// mAttrIrd and mChunk as they are, so descriptors and the chunk made by ulnStmtCreate survive.
// Pointers such as mCache, mKeyset and mLobCache are cleared, not destroyed.
void ulnStmtInitialize(ulnStmt* aStmt) {
  aStmt->mParentDbc = nullptr;
  aStmt->mChildStmt = nullptr;
  // Makes a ring of one, in which the statement is its own next sub-statement, its current one and
  // its owner.
  acpListInitObj(&aStmt->mSubStmtRing, aStmt);
  aStmt->mCurrentSubStmt = aStmt;
  aStmt->mIsSubStmtMode = 0;
  aStmt->mSubStmtOwner = aStmt;
  aStmt->mParamCount = 0;
  aStmt->mOrgApd = nullptr;
  aStmt->mOrgArd = nullptr;
  aStmt->mKeysetIrd = nullptr;
  aStmt->mStmtCID = 0;
  aStmt->mStatementID = 0;
  aStmt->mIsPrepared = 0;
  aStmt->mStatementType = 0;
  aStmt->mDeferredPrepareStateFunc = nullptr;
  aStmt->mAttrDeferredPrepare = 0;
  aStmt->mNeedDataFuncID = ULN_FID_NONE;
  aStmt->mLastFetchFuncID = ULN_FID_NONE;
  aStmt->mResultSetCount = 0;
  aStmt->mCurrentResultSetID = 0;
  acpListInit(&aStmt->mResultList);
  acpListInit(&aStmt->mResultFreeList);
  aStmt->mCurrentResult = nullptr;
  aStmt->mCurrentResultRowNumber = 0;
  aStmt->mResultType = 0;
  aStmt->mTotalAffectedRowCount = 0;
  aStmt->mPlanTree = nullptr;
  aStmt->mPrepareTextBuf = nullptr;
  aStmt->mPrepareTextBufMaxLen = 0;
  aStmt->mQstrForRowset = nullptr;
  aStmt->mQstrForRowsetLen = 0;
  aStmt->mQstrForRowsetSize = 0;
  aStmt->mQstrForUpdate = nullptr;
  aStmt->mQstrForUpdateLen = 0;
  aStmt->mQstrForUpdateSize = 0;
  aStmt->mQstrForDelete = nullptr;
  aStmt->mQstrForDeleteLen = 0;
  aStmt->mQstrForDeleteSize = 0;
  aStmt->mRowsetParamBuf = nullptr;
  aStmt->mRowsetParamBufSize = 0;
  aStmt->mRowsetParamStatusBuf = nullptr;
  aStmt->mRowsetParamStatusBufSize = 0;
  aStmt->mColumnIgnoreFlagsBuf = nullptr;
  aStmt->mColumnIgnoreFlagsBufSize = 0;
  aStmt->mSetPosWait = ulnSetPosWait{};
  // An empty name with length 0 makes ulnStmtBuildTableNameForUpdate build the name again on its
  // next call.
  aStmt->mTableNameForUpdate[0] = '\0';
  aStmt->mTableNameForUpdateLen = 0;
  ulnCursorInitialize(&aStmt->mCursor, aStmt);
  aStmt->mCache = nullptr;
  aStmt->mKeyset = nullptr;
  aStmt->mFetchMode = 0;
  aStmt->mAttrPrefetchRows = 0;
  aStmt->mAttrPrefetchBlocks = 0;
  aStmt->mAttrPrefetchMemory = 0;
  aStmt->mPreviousRowsetSize = 0;
  aStmt->mRowsReceived = 0;
  aStmt->mGetDataColumn = ULN_GD_COLUMN_NONE;
  aStmt->mLastRowPosition = -1;
  aStmt->mParentStmt = nullptr;
  aStmt->mChildFirstKeyPosition = 1;
  aStmt->mProcessingRow = 0;
  aStmt->mProcessingLobRow = 0;
  aStmt->mProcessingParamNumber = 1;
  aStmt->mHasDataAtExecParam = 0;
  aStmt->mParamBufferRowCount = 0;
  aStmt->mMaxParamSetSizeSent = 0;
  aStmt->mAttrAtomicExecution = 0;
  aStmt->mAttrNtsForNoLength = 1;
  aStmt->mAttrRowBlockSizeThreshold = ULN_STMT_ROW_BLOCK_SIZE_THRESHOLD;
  aStmt->mAttrRowsetSize = 1;
  aStmt->mAttrFetchBookmarkPtr = nullptr;
  aStmt->mAttrQueryTimeout = 0;
  aStmt->mAttrRetrieveData = SQL_RD_ON;
  aStmt->mAttrUseBookMarks = 0;
  aStmt->mLobCache = nullptr;
  aStmt->mAnalyzeStmt = nullptr;
  aStmt->mParamRowSizeEstimate = 0;
  aStmt->mInOutTypeMask = 0;
  aStmt->mInOutTypeWithoutLobMask = 0;
  aStmt->mBuildBindInfo = 0;
  aStmt->mHasLobParams = 0;
  aStmt->mAttrMultiStatement = 0;
  aStmt->mIsQuery = 0;
  aStmt->mQstrForRowsetBaseLen = 0;
  aStmt->mQstrForRowsetParamCount = 0;
}

// Order matters. Application descriptors are detached and the statement's own ones restored before
// anything is destroyed, so a user-allocated APD or ARD is never destroyed here. The memory goes
// last, because the structure itself lives in it; aStmt must not be used after that. Only
// descriptor failures affect the result.
acp_sint32_t ulnStmtDestroy(ulnStmt* aStmt) {
  acp_sint32_t sResult = 0;
  ulnStmtFreePlanTree(aStmt);
  (void)ulnDestroyDiagHeader(&aStmt->mObj.mDiagHeader);
  if (aStmt->mCache != nullptr) {
    ulnCacheDestroy(aStmt->mCache);
    aStmt->mCache = nullptr;
  }
  ulnLobCache* sLobCache = static_cast<ulnLobCache*>(aStmt->mLobCache);
  ulnLobCacheDestroy(&sLobCache);
  aStmt->mLobCache = nullptr;
  // An application descriptor set on the statement outlives it.
  if (aStmt->mOrgApd != nullptr) {
    // Detaching must come first: once the own descriptor is restored, mAttrApd no longer points at
    // the application one.
    ulnDescRemoveStmtFromAssociatedStmtList(aStmt, aStmt->mAttrApd);
    sRecoverOwnDesc(&aStmt->mAttrApd, &aStmt->mOrgApd);
  }
  if (aStmt->mOrgArd != nullptr) {
    ulnDescRemoveStmtFromAssociatedStmtList(aStmt, aStmt->mAttrArd);
    sRecoverOwnDesc(&aStmt->mAttrArd, &aStmt->mOrgArd);
  }
  sDestroyDesc(aStmt->mAttrApd, &sResult);
  sDestroyDesc(aStmt->mAttrArd, &sResult);
  sDestroyDesc(aStmt->mAttrIpd, &sResult);
  sDestroyDesc(aStmt->mAttrIrd, &sResult);
  sDestroyDesc(aStmt->mKeysetIrd, &sResult);
  aStmt->mAttrApd = aStmt->mAttrArd = aStmt->mAttrIpd = aStmt->mAttrIrd = aStmt->mKeysetIrd = nullptr;
  if (aStmt->mKeyset != nullptr) {
    ulnKeysetDestroy(aStmt->mKeyset);
    aStmt->mKeyset = nullptr;
  }
  ulnAnalyzeStmt* sAnalyze = static_cast<ulnAnalyzeStmt*>(aStmt->mAnalyzeStmt);
  ulnAnalyzeStmtDestroy(&sAnalyze);
  aStmt->mAnalyzeStmt = nullptr;
  // Unlinks this statement from the sub-statement ring; the remaining members stay linked to one
  // another.
  acpListDeleteNode(&aStmt->mSubStmtRing);
  ulnObjectSetType(&aStmt->mObj, ULN_OBJ_TYPE_DESTROYED);
  uluMemory* sMemory = aStmt->mObj.mMemory;
  sMemory->mOp->mDestroyMyself(sMemory);
  return sResult;
}

acp_sint32_t ulnStmtSetApd(ulnStmt* aStmt, ulnDesc* aDesc) {
  return sSetApplicationDesc(aStmt, &aStmt->mAttrApd, &aStmt->mOrgApd, aDesc);
}

acp_sint32_t ulnStmtSetArd(ulnStmt* aStmt, ulnDesc* aDesc) {
  return sSetApplicationDesc(aStmt, &aStmt->mAttrArd, &aStmt->mOrgArd, aDesc);
}

ulnDesc* ulnStmtGetApd(ulnStmt* aStmt) { return aStmt->mAttrApd; }
ulnDesc* ulnStmtGetArd(ulnStmt* aStmt) { return aStmt->mAttrArd; }
// Replaces the pointer without destroying or stashing the previous IPD. ulnStmtSetIrd below does
// the same for the IRD.
void ulnStmtSetIpd(ulnStmt* aStmt, ulnDesc* aDesc) { aStmt->mAttrIpd = aDesc; }
ulnDesc* ulnStmtGetIpd(ulnStmt* aStmt) { return aStmt->mAttrIpd; }
void ulnStmtSetIrd(ulnStmt* aStmt, ulnDesc* aDesc) { aStmt->mAttrIrd = aDesc; }
ulnDesc* ulnStmtGetIrd(ulnStmt* aStmt) { return aStmt->mAttrIrd; }

void ulnRecoverOriginalApd(ulnStmt* aStmt) { sRecoverOwnDesc(&aStmt->mAttrApd, &aStmt->mOrgApd); }

void ulnRecoverOriginalArd(ulnStmt* aStmt) { sRecoverOwnDesc(&aStmt->mAttrArd, &aStmt->mOrgArd); }

acp_uint16_t ulnStmtGetColumnCount(ulnStmt* aStmt) {
  // A keyset-driven cursor with a keyset IRD always counts one record fewer than it holds: 4
  // records give 3 columns.
  if (aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN && aStmt->mKeysetIrd != nullptr) {
    acp_uint16_t sCount = aStmt->mKeysetIrd->mDescRecCount;
    return sCount > 0 ? static_cast<acp_uint16_t>(sCount - 1) : 0;
  }
  ulnDesc* sIrd = aStmt->mAttrIrd;
  if (sIrd == nullptr) {
    return 0;
  }
  acp_uint16_t sCount = sIrd->mDescRecCount;
  // The ordinary IRD loses one from its count only when record 0 exists. A count of 5 gives 4 with
  // record 0 present and 5 without it.
  if (sCount > 0 && ulnDescGetDescRec(sIrd, 0) != nullptr) {
    sCount--;  // the bookmark column is not a column
  }
  return sCount;
}

ulnDescRec* ulnStmtGetIrdRec(ulnStmt* aStmt, acp_uint16_t aColumn) {
  // Column 0 passes this check, giving record 0 of the IRD or record 1 of the keyset IRD.
  if (aColumn > ulnStmtGetColumnCount(aStmt)) {
    return nullptr;
  }
  if (aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN && aStmt->mKeysetIrd != nullptr) {
    // The keyset IRD is shifted by one, so column 2 reads its record 3.
    return ulnDescGetDescRec(aStmt->mKeysetIrd, static_cast<acp_uint16_t>(aColumn + 1));
  }
  return ulnDescGetDescRec(aStmt->mAttrIrd, aColumn);
}

// The result is allocated from the statement's memory and is not linked into mResultList here. Its
// affected row count starts at -1.
acp_sint32_t ulnResultCreate(ulnStmt* aStmt, ulnResult** aResult) {
  *aResult = nullptr;
  void* sBlock = nullptr;
  if (sAlloc(aStmt, sizeof(ulnResult), &sBlock) != 0) {
    return -1;
  }
  ulnResult* sResult = static_cast<ulnResult*>(sBlock);
  acpListInitObj(&sResult->mList, sResult);
  sResult->mType = 0;
  sResult->mFromRowNumber = 0;
  sResult->mToRowNumber = 0;
  sResult->mAffectedRowCount = -1;
  *aResult = sResult;
  return 0;
}

// Returns a result but does not set mCurrentResult. With a current result running from 10 to 12,
// row numbers advance 11, 12, 13; once the row number is past 12, the next result in the list is
// returned, or NULL at the list head.
ulnResult* ulnStmtGetNextResult(ulnStmt* aStmt) {
  ulnResult* sCurrent = aStmt->mCurrentResult;
  if (sCurrent == nullptr) {
    acp_list_node_t* sFirst = acpListGetFirstNode(&aStmt->mResultList);
    if (sFirst == nullptr) {
      return nullptr;
    }
    ulnResult* sResult = static_cast<ulnResult*>(sFirst->mObj);
    aStmt->mCurrentResultRowNumber = sResult->mFromRowNumber + 1;
    return sResult;
  }
  if (aStmt->mCurrentResultRowNumber <= sCurrent->mToRowNumber) {
    aStmt->mCurrentResultRowNumber++;
    return sCurrent;
  }
  acp_list_node_t* sNext = sCurrent->mList.mNext;
  if (sNext == &aStmt->mResultList) {
    return nullptr;
  }
  ulnResult* sResult = static_cast<ulnResult*>(sNext->mObj);
  aStmt->mCurrentResultRowNumber = sResult->mFromRowNumber + 1;
  return sResult;
}

// No current result counts as last. Otherwise the answer is true only on the final result whose
// row number has reached mToRowNumber, and only if there is no result-set count or the current set
// id equals it: with 3 sets and set id 2, this returns false.
acp_bool_t ulnStmtIsLastResult(ulnStmt* aStmt) {
  ulnResult* sCurrent = aStmt->mCurrentResult;
  if (sCurrent == nullptr) {
    return ACP_TRUE;
  }
  if (sCurrent->mList.mNext != &aStmt->mResultList || aStmt->mCurrentResultRowNumber < sCurrent->mToRowNumber) {
    return ACP_FALSE;
  }
  if (aStmt->mResultSetCount == 0 || aStmt->mCurrentResultSetID == aStmt->mResultSetCount) {
    return ACP_TRUE;
  }
  return ACP_FALSE;
}

// The old content is not kept, and mChunkCursor is left as it is.
acp_sint32_t ulnStmtAllocChunk(ulnStmt* aStmt, acp_uint32_t aSize, acp_uint8_t** aChunk) {
  if (sEnsure(aStmt, &aStmt->mChunk, &aStmt->mChunkSize, aSize, false) != 0) {
    *aChunk = nullptr;
    return -1;
  }
  *aChunk = aStmt->mChunk;
  return 0;
}

// Unlike sEnsure, only the mChunkCursor used bytes are copied, and a failed allocation leaves the
// old chunk and its size in place.
acp_sint32_t ulnStmtGrowChunk(ulnStmt* aStmt, acp_uint32_t aSize) {
  if (aStmt->mChunk != nullptr && aStmt->mChunkSize >= aSize) {
    return 0;
  }
  void* sBlock = nullptr;
  if (sAlloc(aStmt, aSize, &sBlock) != 0) {
    return -1;
  }
  if (aStmt->mChunk != nullptr && aStmt->mChunkCursor > 0) {
    std::memcpy(sBlock, aStmt->mChunk, aStmt->mChunkCursor);
  }
  aStmt->mChunk = static_cast<acp_uint8_t*>(sBlock);
  aStmt->mChunkSize = aSize;
  return 0;
}

// The pointer is cleared first, so a failed allocation leaves it NULL.
acp_sint32_t ulnStmtAllocPlanTree(ulnStmt* aStmt, acp_uint32_t aSize) {
  void* sBlock = nullptr;
  aStmt->mPlanTree = nullptr;
  if (sAlloc(aStmt, aSize, &sBlock) != 0) {
    return -1;
  }
  aStmt->mPlanTree = static_cast<acp_char_t*>(sBlock);
  return 0;
}

// Only the pointer is dropped; the block stays in the statement's memory until ulnStmtDestroy.
void ulnStmtFreePlanTree(ulnStmt* aStmt) { aStmt->mPlanTree = nullptr; }

acp_sint32_t ulnStmtEnsureAllocPrepareTextBuf(ulnStmt* aStmt, acp_uint32_t aSize) {
  return sEnsure(aStmt, &aStmt->mPrepareTextBuf, &aStmt->mPrepareTextBufMaxLen, aSize, false);
}

// The existing text is kept when the buffer grows. On failure the buffer is gone, so the length is
// reset to 0 to match.
acp_sint32_t ulnStmtEnsureReallocQstrForRowset(ulnStmt* aStmt, acp_uint32_t aSize) {
  acp_sint32_t sResult = sEnsure(aStmt, &aStmt->mQstrForRowset, &aStmt->mQstrForRowsetSize, aSize, true);
  if (sResult != 0) {
    aStmt->mQstrForRowsetLen = 0;
  }
  return sResult;
}

acp_sint32_t ulnStmtEnsureAllocQstrForUpdate(ulnStmt* aStmt, acp_uint32_t aSize) {
  // The length is reset even when the buffer is big enough, so each build starts from empty text.
  aStmt->mQstrForUpdateLen = 0;
  return sEnsure(aStmt, &aStmt->mQstrForUpdate, &aStmt->mQstrForUpdateSize, aSize, false);
}

acp_sint32_t ulnStmtEnsureAllocQstrForDelete(ulnStmt* aStmt, acp_uint32_t aSize) {
  aStmt->mQstrForDeleteLen = 0;
  return sEnsure(aStmt, &aStmt->mQstrForDelete, &aStmt->mQstrForDeleteSize, aSize, false);
}

acp_sint32_t ulnStmtEnsureAllocRowsetParamBuf(ulnStmt* aStmt, acp_uint32_t aSize) {
  return sEnsure(aStmt, &aStmt->mRowsetParamBuf, &aStmt->mRowsetParamBufSize, aSize, false);
}

acp_sint32_t ulnStmtEnsureAllocRowsetParamStatusBuf(ulnStmt* aStmt, acp_uint32_t aSize) {
  return sEnsure(aStmt, &aStmt->mRowsetParamStatusBuf, &aStmt->mRowsetParamStatusBufSize, aSize, false);
}

// mColumnIgnoreFlagsBufSize counts 4-byte entries, so it is turned into bytes for sEnsure and back
// afterwards. Size 10 means 40 bytes; a request for 16 entries asks for 64 bytes and sets the size
// to 16.
acp_sint32_t ulnStmtEnsureAllocColumnIgnoreFlagsBuf(ulnStmt* aStmt, acp_uint32_t aCount) {
  acp_uint32_t sBytes = aStmt->mColumnIgnoreFlagsBufSize * sizeof(acp_uint32_t);
  acp_sint32_t sResult = sEnsure(aStmt, &aStmt->mColumnIgnoreFlagsBuf, &sBytes, aCount * 4, false);
  aStmt->mColumnIgnoreFlagsBufSize = sBytes / 4;
  return sResult;
}

acp_sint32_t ulnStmtBuildTableNameForUpdate(ulnStmt* aStmt) {
  // The name is built once and reused until its length is reset to 0.
  if (aStmt->mTableNameForUpdateLen != 0) {
    return 0;
  }
  // The name comes from column 1 of the result. Without a base table name the call fails and
  // nothing is built.
  ulnDescRec* sRec = ulnStmtGetIrdRec(aStmt, 1);
  if (sRec == nullptr || sRec->mBaseTableName == nullptr || sRec->mBaseTableName[0] == '\0') {
    return -1;
  }
  acp_char_t* sOut = aStmt->mTableNameForUpdate;
  // The name is written whole or not at all: a cut name would address
  // another table. At most 86 characters fit.
  acp_rc_t sRc;
  if (sRec->mSchemaName != nullptr && sRec->mSchemaName[0] != '\0') {
    sRc = acpSnprintf(sOut, ULN_STMT_TABLE_NAME_SIZE - 1, "\"%s\".\"%s\"", sRec->mSchemaName,
                          sRec->mBaseTableName);
  } else {
    sRc = acpSnprintf(sOut, ULN_STMT_TABLE_NAME_SIZE - 1, "\"%s\"", sRec->mBaseTableName);
  }
  // On failure the output is set to an empty string and the length stays 0, so the next call tries
  // again.
  if (sRc != ACP_RC_SUCCESS) {
    sOut[0] = '\0';
    return -1;
  }
  aStmt->mTableNameForUpdateLen = static_cast<acp_uint32_t>(std::strlen(sOut));
  return 0;
}

void ulnStmtClearBindInfoSentFlagAll(ulnStmt* aStmt) {
  // Visits the ARD first, then the APD, skipping NULL ones. Each record on a descriptor's record
  // list is walked to the list head and its bind-info type is set to ULN_MTYPE_MAX.
  for (ulnDesc* sDesc : {aStmt->mAttrArd, aStmt->mAttrApd}) {
    if (sDesc == nullptr) {
      continue;
    }
    for (acp_list_node_t* sNode = sDesc->mDescRecList.mNext; sNode != &sDesc->mDescRecList; sNode = sNode->mNext) {
      ulnBindInfoSetType(&static_cast<ulnDescRec*>(sNode->mObj)->mBindInfo, ULN_MTYPE_MAX);
    }
  }
}

acp_uint8_t ulnStmtGetCmParamInOutType(acp_uint32_t aInOut) {
  static const acp_uint8_t sParamTypeMap[4] = {99, 1, 4, 2};
  // Maps values 0 to 3 through the table; any larger value gets the entry for 1. For example, 2
  // maps to 4 and 7 maps to 1.
  return aInOut < 4 ? sParamTypeMap[aInOut] : sParamTypeMap[1];
}

// Only bits 2 and 4 of aMode are changed. Bit 2 is set unless holdability is 1, and bit 4 is set
// only for a keyset-driven cursor. Mode 1 with holdability 0 and a keyset cursor gives 7.
acp_uint8_t ulnStmtGetPrepareMode(ulnStmt* aStmt, acp_uint8_t aMode) {
  acp_uint8_t sMode = aMode;
  if (aStmt->mCursor.mHoldability != 1) {
    sMode = static_cast<acp_uint8_t>(sMode | 2);
  } else {
    sMode = static_cast<acp_uint8_t>(sMode & ~2);
  }
  if (aStmt->mCursor.mCursorType == SQL_CURSOR_KEYSET_DRIVEN) {
    sMode = static_cast<acp_uint8_t>(sMode | 4);
  } else {
    sMode = static_cast<acp_uint8_t>(sMode & ~4);
  }
  return sMode;
}

// A statement alone in its ring returns itself.
ulnStmt* ulnStmtGetNextSubStmt(ulnStmt* aStmt) { return sRingStmt(aStmt->mSubStmtRing.mNext); }

ulnStmt* ulnStmtGetCurrent(ulnStmt* aStmt) {
  // Only a statement handle in sub-statement mode with a current sub-statement is redirected;
  // anything else is returned as given.
  if (ulnObjectIsHandleOf(aStmt, ULN_OBJ_TYPE_STMT) == ACP_TRUE && aStmt->mIsSubStmtMode != 0 &&
      aStmt->mCurrentSubStmt != nullptr) {
    return aStmt->mCurrentSubStmt;
  }
  return aStmt;
}

acp_sint32_t ulnStmtMakeSubStmt(ulnStmt* aStmt, ulnStmt** aSubStmt) {
  *aSubStmt = nullptr;
  ulnStmt* sNew = nullptr;
  // The new statement is allocated on the parent connection, so it gets its own memory and
  // descriptors.
  if (ulnAllocHandle(SQL_HANDLE_STMT, aStmt->mParentDbc, reinterpret_cast<void**>(&sNew)) != SQL_SUCCESS) {
    return -1;
  }
  // Inserted right after aStmt, so the sub-statement made most recently is the first one reached
  // from aStmt.
  acpListInsertAfter(&aStmt->mSubStmtRing, &sNew->mSubStmtRing);
  sNew->mSubStmtOwner = aStmt;
  *aSubStmt = sNew;
  return 0;
}

void ulnStmtCleanUpSubStmt(ulnStmt* aStmt, ulnStmt* aFrom) {
  ulnStmt* sStmt = aFrom;
  // Frees each ring member from aFrom forward until aStmt is reached; aFrom equal to aStmt frees
  // nothing. The next member is read before freeing, because destroying a statement unlinks it
  // from the ring.
  while (sStmt != nullptr && sStmt != aStmt) {
    ulnStmt* sNext = ulnStmtGetNextSubStmt(sStmt);
    (void)ulnFreeHandle(SQL_HANDLE_STMT, sStmt);
    sStmt = sNext;
  }
}

ulnStmt* ulnStmtGetSubStmtBySELECT(ulnStmt* aStmt, ulnStmt* aFrom) {
  (void)aStmt;
  ulnStmt* sStmt = aFrom;
  // Walks the whole ring once from aFrom, which must not be NULL. It returns the first statement
  // with a non-zero result-set count, or NULL if none has one.
  do {
    if (sStmt->mResultSetCount != 0) {
      return sStmt;
    }
    sStmt = ulnStmtGetNextSubStmt(sStmt);
  } while (sStmt != aFrom);
  return nullptr;
}

void ulnStmtAdjustParamNumber(ulnStmt** aStmt, acp_uint16_t* aNumber) {
  ulnStmt* sStmt = *aStmt;
  acp_uint32_t sNumber = *aNumber;
  // Turns a parameter number counted across the ring into one local to a single statement. With A
  // holding 3 parameters and B holding 2, number 5 becomes number 2 of B. A number beyond the
  // total leaves both outputs unchanged.
  do {
    if (sNumber <= sStmt->mParamCount) {
      *aStmt = sStmt;
      *aNumber = static_cast<acp_uint16_t>(sNumber);
      return;
    }
    sNumber -= sStmt->mParamCount;
    sStmt = ulnStmtGetNextSubStmt(sStmt);
  } while (sStmt != *aStmt);
}
