// Descriptors and descriptor records: see ulnDesc.h.
#include "ulnDesc.h"

#include <cstring>

#include "ulnStmt.h"

#define ULN_SOURCE "src/ul/uln/ulnDesc"

namespace {

// Entry of an application descriptor's associated-statement list.
struct sAssociatedStmt {
  acp_list_node_t mList;
  ulnStmt* mStmt;
};

const acp_char_t sEmptyText[1] = {'\0'};

// Allocates aSize bytes from aMemory through its operation table; 0 means success and anything
// else is failure. Nothing in this file frees a single block. Blocks go only when the memory is
// rolled back to a save point or destroyed.
acp_sint32_t sAlloc(uluMemory* aMemory, acp_uint32_t aSize, void** aBlock) {
  return aMemory->mOp->mMalloc(aMemory, aBlock, aSize);
}

// Allocates aEntries record pointers in the descriptor's memory and zeroes them, so every slot
// starts as NULL (no record). For example, 50 entries take 400 bytes with 8-byte pointers.
acp_sint32_t sAllocRecArray(ulnDesc* aDesc, acp_uint32_t aEntries, ulnDescRec*** aArray) {
  void* sBlock = nullptr;
  if (sAlloc(aDesc->mObj.mMemory, static_cast<acp_uint32_t>(aEntries * sizeof(ulnDescRec*)), &sBlock) != 0) {
    return -1;
  }
  std::memset(sBlock, 0, aEntries * sizeof(ulnDescRec*));
  *aArray = static_cast<ulnDescRec**>(sBlock);
  return 0;
}

// Appends a new entry for aStmt, allocated from the descriptor's own memory. Duplicates are not
// checked, so adding the same statement twice gives two entries.
acp_sint32_t sAddAssociated(ulnDesc* aDesc, ulnStmt* aStmt) {
  void* sBlock = nullptr;
  if (sAlloc(aDesc->mObj.mMemory, sizeof(sAssociatedStmt), &sBlock) != 0) {
    return -1;
  }
  sAssociatedStmt* sEntry = static_cast<sAssociatedStmt*>(sBlock);
  acpListInitObj(&sEntry->mList, sEntry);
  sEntry->mStmt = aStmt;
  acpListAppendNode(&aDesc->mAssociatedStmtList, &sEntry->mList);
  return 0;
}

}  // namespace

// The steps run in a set order. The memory manager comes first and holds the descriptor itself, so
// each failure path only destroys it, plus the diagnostic header once that exists. The save point
// is marked after the first record array is allocated, so a later roll back keeps that array.
acp_sint32_t ulnDescCreate(ulnObject* aParent, ulnDesc** aDesc, acp_uint32_t aDescType, acp_uint32_t aAllocType) {
  *aDesc = nullptr;
  ULN_ASSERT(aDescType > ULN_DESC_TYPE_NODESC && aDescType < ULN_DESC_TYPE_MAX);
  uluMemory* sMemory = nullptr;
  if (uluMemoryCreate(aParent->mPool, &sMemory) != 0) {
    return -1;
  }
  void* sBlock = nullptr;
  if (sAlloc(sMemory, sizeof(ulnDesc), &sBlock) != 0) {
    sMemory->mOp->mDestroyMyself(sMemory);
    return -1;
  }
  ulnDesc* sDesc = static_cast<ulnDesc*>(sBlock);
  std::memset(sDesc, 0, sizeof(*sDesc));
  acp_uint16_t sState = aAllocType == SQL_DESC_ALLOC_USER ? ULN_DESC_ALLOCATED_BY_USER : ULN_DESC_ALLOCATED_BY_STMT;
  ulnObjectInitialize(&sDesc->mObj, ULN_OBJ_TYPE_DESC, aDescType, sState, aParent->mPool, sMemory);
  sDesc->mObj.mLock = aParent->mLock;
  sDesc->mParentObject = aParent;
  if (ulnCreateDiagHeader(&sDesc->mObj.mDiagHeader, &sDesc->mObj, aParent->mDiagHeader.mPool,
                          aParent->mDiagHeader.mLatch) != 0) {
    sMemory->mOp->mDestroyMyself(sMemory);
    return -1;
  }
  // Both the array allocation and the save-point mark must succeed. If either fails, the
  // diagnostic header and the whole memory are undone and *aDesc stays NULL.
  if (sAllocRecArray(sDesc, ULN_DESC_REC_ARRAY_STEP, &sDesc->mDescRecArray) != 0 ||
      sMemory->mOp->mMarkSP(sMemory) != 0) {
    (void)ulnDestroyDiagHeader(&sDesc->mObj.mDiagHeader);
    sMemory->mOp->mDestroyMyself(sMemory);
    return -1;
  }
  // The first array, and the save point taken right after it, are what ulnDescRollBackToInitial
  // returns to.
  sDesc->mDescRecArraySize = ULN_DESC_REC_ARRAY_STEP;
  sDesc->mInitialDescRecArray = sDesc->mDescRecArray;
  sDesc->mInitialSP = sMemory->mOp->mGetCurrentSP(sMemory);
  acpListInit(&sDesc->mAssociatedStmtList);
  acpListInit(&sDesc->mDescRecList);
  acpListInit(&sDesc->mPDContextList);
  *aDesc = sDesc;
  return 0;
}

// Resets the lists and counts for reuse under aParent. mStmt is set only when the parent is a
// statement, so application descriptors keep NULL. The object state must already be one of the two
// allocation states, and it picks mAllocType. Record slots are cleared, but the record blocks stay
// in memory.
void ulnDescInitialize(ulnDesc* aDesc, ulnObject* aParent) {
  acpListInit(&aDesc->mAssociatedStmtList);
  acpListInit(&aDesc->mDescRecList);
  acpListInit(&aDesc->mPDContextList);
  aDesc->mDescRecCount = 0;
  aDesc->mHighestRecordNumber = 0;
  aDesc->mParentObject = aParent;
  aDesc->mStmt = ulnObjectGetType(aParent) == ULN_OBJ_TYPE_STMT ? reinterpret_cast<ulnStmt*>(aParent) : nullptr;
  acp_uint16_t sState = ulnObjectGetState(&aDesc->mObj);
  ULN_ASSERT(sState == ULN_DESC_ALLOCATED_BY_STMT || sState == ULN_DESC_ALLOCATED_BY_USER);
  aDesc->mAllocType = sState == ULN_DESC_ALLOCATED_BY_USER ? SQL_DESC_ALLOC_USER : SQL_DESC_ALLOC_AUTO;
  std::memset(aDesc->mDescRecArray, 0, aDesc->mDescRecArraySize * sizeof(ulnDescRec*));
}

// Sets the header defaults: no application pointers, one row per array, and column-wise binding.
void ulnDescInitializeUserPart(ulnDesc* aDesc) {
  aDesc->mRowsProcessedPtr = nullptr;
  aDesc->mArrayStatusPtr = nullptr;
  aDesc->mBindOffsetPtr = nullptr;
  aDesc->mArraySize = 1;
  aDesc->mBindType = SQL_BIND_BY_COLUMN;
}

// Frees everything allocated after the initial save point: grown record arrays, records and
// associated-statement entries alike. The two lists are reset because their nodes lived in the
// freed memory. A caller that must keep the associated statements copies them first with
// ulnDescSaveAssociatedStmtList.
acp_sint32_t ulnDescRollBackToInitial(ulnDesc* aDesc) {
  uluMemory* sMemory = aDesc->mObj.mMemory;
  if (sMemory->mOp->mFreeToSP(sMemory, aDesc->mInitialSP) != 0) {
    return -1;
  }
  // An array grown since creation went back with the memory: return to the
  // one made before the save point.
  aDesc->mDescRecArray = aDesc->mInitialDescRecArray;
  aDesc->mDescRecArraySize = ULN_DESC_REC_ARRAY_STEP;
  std::memset(aDesc->mDescRecArray, 0, aDesc->mDescRecArraySize * sizeof(ulnDescRec*));
  acpListInit(&aDesc->mDescRecList);
  acpListInit(&aDesc->mAssociatedStmtList);
  aDesc->mDescRecCount = 0;
  aDesc->mHighestRecordNumber = 0;
  return 0;
}

// Finalizes the parameter-data contexts before the memory goes. It then marks the object destroyed
// and drops the memory, which holds the descriptor itself, so aDesc must not be used afterwards.
acp_sint32_t ulnDescDestroy(ulnDesc* aDesc) {
  ulnDescRemoveAllPDContext(aDesc);
  (void)ulnDestroyDiagHeader(&aDesc->mObj.mDiagHeader);
  ulnObjectSetType(&aDesc->mObj, ULN_OBJ_TYPE_DESTROYED);
  uluMemory* sMemory = aDesc->mObj.mMemory;
  sMemory->mOp->mDestroyMyself(sMemory);
  return 0;
}

// Growth rounds the index up to the next multiple of the step. Index 120 with capacity 50 gives
// (120/50+1)*50 = 150 entries, and index 50 gives 100. The old array is copied but not freed. If
// allocation fails, nothing changes. mHighestRecordNumber only ever rises here.
acp_sint32_t ulnDescAddDescRec(ulnDesc* aDesc, ulnDescRec* aRec) {
  acp_uint16_t sIndex = aRec->mIndex;
  if (sIndex >= aDesc->mDescRecArraySize) {
    acp_uint32_t sNewSize = (sIndex / ULN_DESC_REC_ARRAY_STEP + 1) * ULN_DESC_REC_ARRAY_STEP;
    ulnDescRec** sNewArray = nullptr;
    if (sAllocRecArray(aDesc, sNewSize, &sNewArray) != 0) {
      return -1;
    }
    std::memcpy(sNewArray, aDesc->mDescRecArray, aDesc->mDescRecArraySize * sizeof(ulnDescRec*));
    aDesc->mDescRecArray = sNewArray;
    aDesc->mDescRecArraySize = sNewSize;
  }
  aDesc->mDescRecArray[sIndex] = aRec;
  acpListAppendNode(&aDesc->mDescRecList, &aRec->mList);
  aDesc->mDescRecCount++;
  if (aDesc->mHighestRecordNumber < sIndex) {
    aDesc->mHighestRecordNumber = sIndex;
  }
  return 0;
}

// Returns -1 when the descriptor holds no records or the index lies beyond the capacity. The
// record is only unlinked; its block stays in the descriptor memory.
acp_sint32_t ulnDescRemoveDescRec(ulnDesc* aDesc, ulnDescRec* aRec) {
  acp_uint16_t sIndex = aRec->mIndex;
  if (aDesc->mDescRecCount == 0 || sIndex >= aDesc->mDescRecArraySize) {
    return -1;
  }
  aDesc->mDescRecArray[sIndex] = nullptr;
  acpListDeleteNode(&aRec->mList);
  aDesc->mDescRecCount--;
  // When the highest record goes, the scan walks down from the next lower index and stops above 0,
  // so the bookmark slot never counts. With records at 1, 3 and 5, removing 5 gives 3; removing
  // the only record, 1, gives 0.
  if (sIndex == aDesc->mHighestRecordNumber) {
    acp_uint16_t sHighest = 0;
    for (acp_sint32_t i = sIndex - 1; i > 0; i--) {
      if (aDesc->mDescRecArray[i] != nullptr) {
        sHighest = static_cast<acp_uint16_t>(i);
        break;
      }
    }
    aDesc->mHighestRecordNumber = sHighest;
  }
  return 0;
}

ulnDescRec* ulnDescGetDescRec(ulnDesc* aDesc, acp_uint16_t aIndex) {
  if (aIndex >= aDesc->mDescRecArraySize) {
    return nullptr;
  }
  return aDesc->mDescRecArray[aIndex];
}

// Starts from the smaller of aIndex and the highest record number, then walks down to 1 and
// returns the first occupied slot, or 0. With records at 2 and 7 and aIndex 4, the scan checks 4,
// 3 and 2, and returns 2.
acp_uint16_t ulnDescFindHighestBoundIndex(ulnDesc* aDesc, acp_uint16_t aIndex) {
  acp_uint32_t sFrom = aIndex < aDesc->mHighestRecordNumber ? aIndex : aDesc->mHighestRecordNumber;
  for (acp_uint32_t i = sFrom; i > 0; i--) {
    if (i < aDesc->mDescRecArraySize && aDesc->mDescRecArray[i] != nullptr) {
      return static_cast<acp_uint16_t>(i);
    }
  }
  return 0;
}

// Returns the cached count that ulnDescAddDescRec and ulnDescRemoveDescRec keep, without scanning.
acp_uint16_t ulnDescGetHighestBoundIndex(ulnDesc* aDesc) { return aDesc->mHighestRecordNumber; }

// Returns -1 for anything that is not a live descriptor object and for an IRD; otherwise 0.
acp_sint32_t ulnDescCheckConsistency(ulnDesc* aDesc) {
  if (ulnObjectGetType(&aDesc->mObj) != ULN_OBJ_TYPE_DESC || aDesc->mObj.mDescType == ULN_DESC_TYPE_IRD) {
    return -1;
  }
  return 0;
}

// Fills the status array from index aFrom up to but not including aSize, so aSize is an end index,
// not a count. For example, aFrom 2 and aSize 5 write entries 2, 3 and 4. Only implementation
// descriptors are allowed, and nothing is written without a status array.
void ulnDescInitStatusArrayValues(ulnDesc* aDesc, acp_uint32_t aFrom, acp_uint32_t aSize, acp_uint16_t aValue) {
  ULN_ASSERT(aDesc->mObj.mDescType == ULN_DESC_TYPE_IRD || aDesc->mObj.mDescType == ULN_DESC_TYPE_IPD);
  ULN_ASSERT(aSize != 0);
  if (aDesc->mArrayStatusPtr == nullptr) {
    return;
  }
  for (acp_uint32_t i = aFrom; i < aSize; i++) {
    aDesc->mArrayStatusPtr[i] = aValue;
  }
}

acp_sint32_t ulnDescAddStmtToAssociatedStmtList(ulnStmt* aStmt, ulnDesc* aDesc) {
  return sAddAssociated(aDesc, aStmt);
}

// Unlinks every entry for aStmt, duplicates included. sNext is read before the deletion so the
// walk goes on past the removed node. The entry blocks stay in the descriptor memory.
void ulnDescRemoveStmtFromAssociatedStmtList(ulnStmt* aStmt, ulnDesc* aDesc) {
  acp_list_node_t* sNode = aDesc->mAssociatedStmtList.mNext;
  while (sNode != &aDesc->mAssociatedStmtList) {
    acp_list_node_t* sNext = sNode->mNext;
    if (static_cast<sAssociatedStmt*>(sNode->mObj)->mStmt == aStmt) {
      acpListDeleteNode(sNode);
    }
    sNode = sNext;
  }
}

ulnStmt* ulnDescGetAssociatedStmt(acp_list_node_t* aNode) {
  return static_cast<sAssociatedStmt*>(aNode->mObj)->mStmt;
}

// Entries come from aMemory, not the descriptor's memory, so the copy survives
// ulnDescRollBackToInitial on the descriptor. If an allocation fails, it frees back to the save
// point it marked, number *aMark + 1, and deletes that mark.
acp_sint32_t ulnDescSaveAssociatedStmtList(ulnDesc* aDesc, uluMemory* aMemory, acp_list_t* aList,
                                           acp_uint32_t* aMark) {
  *aMark = aMemory->mOp->mGetCurrentSP(aMemory);
  if (aMemory->mOp->mMarkSP(aMemory) != 0) {
    return -1;
  }
  acpListInit(aList);
  for (acp_list_node_t* sNode = aDesc->mAssociatedStmtList.mNext; sNode != &aDesc->mAssociatedStmtList;
       sNode = sNode->mNext) {
    void* sBlock = nullptr;
    if (sAlloc(aMemory, sizeof(sAssociatedStmt), &sBlock) != 0) {
      (void)aMemory->mOp->mFreeToSP(aMemory, *aMark + 1);
      (void)aMemory->mOp->mDeleteLastSP(aMemory);
      return -1;
    }
    sAssociatedStmt* sEntry = static_cast<sAssociatedStmt*>(sBlock);
    acpListInitObj(&sEntry->mList, sEntry);
    sEntry->mStmt = static_cast<sAssociatedStmt*>(sNode->mObj)->mStmt;
    acpListAppendNode(aList, &sEntry->mList);
  }
  return 0;
}

// Re-adding must come before the roll back because the copied nodes live in aMemory. A failed add
// stops the loop, but the roll back still runs, so aMemory is released either way and the result
// is -1.
acp_sint32_t ulnDescRecoverAssociatedStmtList(ulnDesc* aDesc, uluMemory* aMemory, acp_list_t* aList,
                                              acp_uint32_t aMark) {
  acp_sint32_t sResult = 0;
  for (acp_list_node_t* sNode = aList->mNext; sNode != aList; sNode = sNode->mNext) {
    if (sAddAssociated(aDesc, static_cast<sAssociatedStmt*>(sNode->mObj)->mStmt) != 0) {
      sResult = -1;
      break;
    }
  }
  // Back to the save point current before the copy: only the copy goes.
  if (aMemory->mOp->mFreeToSP(aMemory, aMark + 1) != 0 || aMemory->mOp->mDeleteLastSP(aMemory) != 0) {
    sResult = -1;
  }
  return sResult;
}

// Links the context's own node, so nothing is allocated and the context must outlive its place in
// the list.
void ulnDescAddPDContext(ulnDesc* aDesc, ulnPDContext* aContext) {
  acpListAppendNode(&aDesc->mPDContextList, &aContext->mList);
}

void ulnDescRemovePDContext(ulnDesc* aDesc, ulnPDContext* aContext) {
  (void)aDesc;
  acpListDeleteNode(&aContext->mList);
}

// Each round takes the first node, calls its finalizer when one is set, then unlinks it, until the
// list is empty.
void ulnDescRemoveAllPDContext(ulnDesc* aDesc) {
  while (acpListIsEmpty(&aDesc->mPDContextList) == ACP_FALSE) {
    acp_list_node_t* sNode = acpListGetFirstNode(&aDesc->mPDContextList);
    ulnPDContext* sContext = static_cast<ulnPDContext*>(sNode->mObj);
    if (sContext->mOp != nullptr && sContext->mOp->mFinalize != nullptr) {
      sContext->mOp->mFinalize(sContext);
    }
    acpListDeleteNode(sNode);
  }
}

// Only allocates the record from the descriptor memory. Its fields stay unset until
// ulnDescRecInitialize, and it cannot be found by index until ulnDescAddDescRec.
acp_sint32_t ulnDescRecCreate(ulnDesc* aDesc, ulnDescRec** aRec) {
  *aRec = nullptr;
  ULN_ASSERT(ulnObjectGetType(&aDesc->mObj) == ULN_OBJ_TYPE_DESC);
  ULN_ASSERT(aDesc->mObj.mDescType > ULN_DESC_TYPE_NODESC && aDesc->mObj.mDescType < ULN_DESC_TYPE_MAX);
  void* sBlock = nullptr;
  if (sAlloc(aDesc->mObj.mMemory, sizeof(ulnDescRec), &sBlock) != 0) {
    return -1;
  }
  *aRec = static_cast<ulnDescRec*>(sBlock);
  return 0;
}

// Fields start at neutral values: NULL application pointers, zero flags and the shared empty text
// for every name. mParamInOut starts at 4, which the descriptor-field reader reports as input.
// This always returns 0.
acp_sint32_t ulnDescRecInitialize(ulnDesc* aDesc, ulnDescRec* aRec, acp_uint16_t aIndex) {
  acpListInitObj(&aRec->mList, aRec);
  aRec->mParentDesc = aDesc;
  aRec->mIndex = aIndex;
  ulnBindInfoInitialize(&aRec->mBindInfo);
  ulnMetaInitialize(&aRec->mMeta);
  aRec->mParamInOut = 4;
  ulnPDContextCreate(&aRec->mPDContext);
  ulnDescRecInitLobArray(aRec);
  ulnDescRecInitOutParamBuffer(aRec);
  aRec->mFileOptionsPtr = nullptr;
  aRec->mDataPtr = nullptr;
  aRec->mOctetLengthPtr = nullptr;
  aRec->mIndicatorPtr = nullptr;
  aRec->mDisplaySize = 0;
  aRec->mUnnamed = 0;
  aRec->mUnsigned = 0;
  aRec->mSearchable = 0;
  aRec->mTypeName = sEmptyText;
  aRec->mDisplayName = sEmptyText;
  aRec->mColumnName = sEmptyText;
  aRec->mBaseColumnName = sEmptyText;
  aRec->mTableName = sEmptyText;
  aRec->mBaseTableName = sEmptyText;
  aRec->mCatalogName = sEmptyText;
  aRec->mSchemaName = sEmptyText;
  aRec->mLiteralPrefix = sEmptyText;
  aRec->mLiteralSuffix = sEmptyText;
  return 0;
}

void ulnDescRecInitLobArray(ulnDescRec* aRec) { aRec->mLobArray = nullptr; }

void ulnDescRecInitOutParamBuffer(ulnDescRec* aRec) {
  aRec->mOutParamBufferSize = 0;
  aRec->mOutParamBuffer = nullptr;
}

// Reads the length with memcpy, since the offset and stride need not keep it aligned. Bound
// column-wise, bind offset 8 and row 2 read at byte 8 + 2*4 = 16. Bound row-wise with a bind type
// of 24, the same row is at 8 + 2*24 = 56.
acp_bool_t ulnDescRecIsDataAtExecParam(ulnDescRec* aRec, acp_uint32_t aRow) {
  if (aRec->mOctetLengthPtr == nullptr) {
    return ACP_FALSE;
  }
  ulnDesc* sDesc = aRec->mParentDesc;
  acp_sint64_t sOffset = sDesc->mBindOffsetPtr != nullptr ? *sDesc->mBindOffsetPtr : 0;
  acp_uint32_t sStride = sDesc->mBindType == SQL_BIND_BY_COLUMN ? sizeof(acp_sint32_t) : sDesc->mBindType;
  const acp_uint8_t* sAt =
      reinterpret_cast<const acp_uint8_t*>(aRec->mOctetLengthPtr) + sOffset + static_cast<acp_sint64_t>(aRow) * sStride;
  acp_sint32_t sLength = 0;
  std::memcpy(&sLength, sAt, sizeof(sLength));
  return (sLength == SQL_DATA_AT_EXEC || sLength < SQL_LEN_DATA_AT_EXEC_OFFSET) ? ACP_TRUE : ACP_FALSE;
}

// Keeps the caller's pointer as given, with no copy, so the text must outlive the record's use.
void ulnDescRecSetDisplayName(ulnDescRec* aRec, const acp_char_t* aName) { aRec->mDisplayName = aName; }

// A NULL or empty name marks the record unnamed; any other name marks it named. The pointer is
// kept, not copied.
void ulnDescRecSetColumnName(ulnDescRec* aRec, const acp_char_t* aName) {
  aRec->mColumnName = aName;
  aRec->mUnnamed = (aName == nullptr || aName[0] == '\0') ? SQL_UNNAMED : SQL_NAMED;
}

// These setters also keep the caller's pointer as given, with no copy and no change to mUnnamed.
void ulnDescRecSetBaseColumnName(ulnDescRec* aRec, const acp_char_t* aName) { aRec->mBaseColumnName = aName; }
void ulnDescRecSetTableName(ulnDescRec* aRec, const acp_char_t* aName) { aRec->mTableName = aName; }
void ulnDescRecSetBaseTableName(ulnDescRec* aRec, const acp_char_t* aName) { aRec->mBaseTableName = aName; }
void ulnDescRecSetSchemaName(ulnDescRec* aRec, const acp_char_t* aName) { aRec->mSchemaName = aName; }
void ulnDescRecSetCatalogName(ulnDescRec* aRec, const acp_char_t* aName) { aRec->mCatalogName = aName; }
