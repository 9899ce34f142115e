// Chunk pools and memory managers: see uluMemory.h for the chunk layout and
// the save-point rules.
#include "uluMemory.h"

#include <cstring>

#include "acpMem.h"

// Every chunk and pool record in this file comes from this pair, so replacing it redirects all of
// their platform allocation.
uluAllocator gUluAllocator = {acpMemAlloc, acpMemFree};

// The single pooled operation row for pools; uluChunkPoolCreate binds every pool to it.
uluChunkPoolOpSet gUluChunkPoolOp[uluOpKind_MAX] = {
    {uluChunkPoolCreateInitialChunks_MANAGER, uluDestroyChunkPool_MANAGER,
     uluGetChunkFromPool_MANAGER, uluReturnChunkToPool_MANAGER, uluChunkPoolGetReferenceCount}};

// The single pooled operation row for memory managers; uluMemoryCreate goes through it, and
// uluMemoryCreate_MANAGER binds each new manager to it.
uluMemoryOpSet gUluMemoryOp[uluOpKind_MAX] = {
    {uluMemoryCreate_MANAGER, uluMemoryDestroy_MANAGER, uluMemoryAlloc_MANAGER,
     uluMemoryFreeToSP_MANAGER, uluMemoryMarkSP_MANAGER, uluMemoryDeleteLastSP,
     uluMemoryGetCurrentSP}};

namespace {

constexpr acp_uint64_t kAlign = 8;

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
acp_uint64_t alignUp(acp_uint64_t aSize) { return (aSize + kAlign - 1) & ~(kAlign - 1); }

// Room one memory-manager record takes at the start of a data area.
constexpr acp_uint32_t kMemoryRecordSize =
    static_cast<acp_uint32_t>((sizeof(uluMemory) + kAlign - 1) & ~(kAlign - 1));

// The header plus aNumberOfSP + 1 offsets, rounded to 8 so that mData stays 8-byte aligned; with N
// 3, four 4-byte offsets follow the header struct.
acp_uint64_t chunkHeaderSize(acp_uint32_t aNumberOfSP) {
  return alignUp(sizeof(uluChunk) + sizeof(acp_uint32_t) * (acp_uint64_t(aNumberOfSP) + 1));
}

// A chunk whose data area holds aSize bytes rounded up to 8 plus one memory
// record. Sizes that would not fit the 32-bit size fields once rounded are
// refused rather than wrapped into a tiny chunk.
uluChunk* makeChunk(acp_uint32_t aSize, acp_uint32_t aNumberOfSP) {
  // Room for a memory record is added to every chunk, so any recycled default chunk can serve as a
  // new manager's first chunk.
  acp_uint64_t sDataSize = alignUp(aSize) + kMemoryRecordSize;
  if (sDataSize > 0xFFFFFFFFull) {
    return nullptr;
  }
  acp_uint64_t sHeaderSize = chunkHeaderSize(aNumberOfSP);
  void* sBlock = nullptr;
  if (gUluAllocator.mAlloc(&sBlock, sHeaderSize + sDataSize) != 0) {
    return nullptr;
  }
  // Only the header and offsets are zeroed, so every offset starts at 0, meaning the chunk counts
  // as taken after every save point; the data area stays uninitialised.
  std::memset(sBlock, 0, sHeaderSize);
  uluChunk* sChunk = static_cast<uluChunk*>(sBlock);
  acpListInitObj(&sChunk->mList, sChunk);
  // The offsets sit directly after the header struct, inside the rounded header size.
  sChunk->mSavepoints = reinterpret_cast<acp_uint32_t*>(sChunk + 1);
  sChunk->mData = static_cast<acp_uint8_t*>(sBlock) + sHeaderSize;
  sChunk->mDataSize = static_cast<acp_uint32_t>(sDataSize);
  sChunk->mUsed = 0;
  sChunk->mFree = sChunk->mDataSize;
  return sChunk;
}

uluChunk* chunkOf(acp_list_node_t* aNode) { return static_cast<uluChunk*>(aNode->mObj); }

uluChunk* takeFront(acp_list_t* aList, acp_uint32_t* aCount) {
  acp_list_node_t* sNode = acpListGetFirstNode(aList);
  // Precondition: aList is not empty, and every caller checks this first.
  acpListDeleteNode(sNode);
  (*aCount)--;
  return chunkOf(sNode);
}

void freeChunkList(acp_list_t* aList, acp_uint32_t* aCount) {
  while (acpListIsEmpty(aList) == ACP_FALSE) {
    gUluAllocator.mFree(takeFront(aList, aCount));
  }
}

}  // namespace

uluChunkPool* uluChunkPoolCreate(acp_uint32_t aDefaultChunkSize, acp_uint32_t aNumberOfSP,
                                 acp_uint32_t aNumberOfInitialChunks) {
  // Rejects a save-point count of half the chunk size or more; this also rejects a chunk size of 0
  // or 1, since 0 >= 0.
  if (aNumberOfSP >= aDefaultChunkSize / 2) {
    return nullptr;
  }
  acp_uint64_t sChunkSize = alignUp(aDefaultChunkSize);
  // Checks that the rounded size plus one record fits in 32 bits, so mDefaultDataSize below cannot
  // wrap.
  if (sChunkSize + kMemoryRecordSize > 0xFFFFFFFFull) {
    return nullptr;
  }
  void* sBlock = nullptr;
  if (gUluAllocator.mAlloc(&sBlock, sizeof(uluChunkPool)) != 0) {
    return nullptr;
  }
  uluChunkPool* sPool = static_cast<uluChunkPool*>(sBlock);
  acpListInit(&sPool->mFreeChunkList);
  sPool->mFreeChunkCnt = 0;
  acpListInit(&sPool->mFreeBigChunkList);
  sPool->mFreeBigChunkCnt = 0;
  acpListInit(&sPool->mMemoryList);
  sPool->mMemoryCnt = 0;
  sPool->mNumberOfInitialChunks = aNumberOfInitialChunks;
  sPool->mDefaultChunkSize = static_cast<acp_uint32_t>(sChunkSize);
  sPool->mDefaultDataSize = sPool->mDefaultChunkSize + kMemoryRecordSize;
  sPool->mNumberOfSP = aNumberOfSP;
  sPool->mOp = &gUluChunkPoolOp[uluOpKind_MANAGER];
  // On failure, the pool's own destroy frees both the chunks already made and the pool record.
  if (sPool->mOp->mCreateInitialChunks(sPool) != 0) {
    sPool->mOp->mDestroyMyself(sPool);
    return nullptr;
  }
  return sPool;
}

acp_sint32_t uluChunkPoolCreateInitialChunks_MANAGER(uluChunkPool* aPool) {
  for (acp_uint32_t i = 0; i < aPool->mNumberOfInitialChunks; i++) {
    uluChunk* sChunk = makeChunk(aPool->mDefaultChunkSize, aPool->mNumberOfSP);
    if (sChunk == nullptr) {
      return -1;
    }
    acpListPrependNode(&aPool->mFreeChunkList, &sChunk->mList);
    aPool->mFreeChunkCnt++;
  }
  return 0;
}

void uluDestroyChunkPool_MANAGER(uluChunkPool* aPool) {
  while (acpListIsEmpty(&aPool->mMemoryList) == ACP_FALSE) {
    // Each destroy unlinks the manager from mMemoryList, so taking the first node again eventually
    // empties the list.
    uluMemory* sMemory = static_cast<uluMemory*>(acpListGetFirstNode(&aPool->mMemoryList)->mObj);
    sMemory->mOp->mDestroyMyself(sMemory);
  }
  freeChunkList(&aPool->mFreeChunkList, &aPool->mFreeChunkCnt);
  freeChunkList(&aPool->mFreeBigChunkList, &aPool->mFreeBigChunkCnt);
  std::memset(aPool, 0, sizeof(*aPool));
  gUluAllocator.mFree(aPool);
}

uluChunk* uluGetChunkFromPool_MANAGER(uluChunkPool* aPool, acp_uint32_t aSize) {
  // Large requests use first fit over the big free chunks, compared against mDataSize rounded; a
  // chunk made for a slightly smaller request still fits when its record room covers the
  // difference.
  if (aSize > aPool->mDefaultChunkSize) {
    acp_list_node_t* sNode = aPool->mFreeBigChunkList.mNext;
    for (; sNode != &aPool->mFreeBigChunkList; sNode = sNode->mNext) {
      if (chunkOf(sNode)->mDataSize >= alignUp(aSize)) {
        acpListDeleteNode(sNode);
        aPool->mFreeBigChunkCnt--;
        return chunkOf(sNode);
      }
    }
    return makeChunk(aSize, aPool->mNumberOfSP);
  }
  // Default-size requests take a returned default chunk first, then any big free chunk (each one
  // is larger than a default chunk), and only then make a new one.
  if (acpListIsEmpty(&aPool->mFreeChunkList) == ACP_FALSE) {
    return takeFront(&aPool->mFreeChunkList, &aPool->mFreeChunkCnt);
  }
  if (acpListIsEmpty(&aPool->mFreeBigChunkList) == ACP_FALSE) {
    return takeFront(&aPool->mFreeBigChunkList, &aPool->mFreeBigChunkCnt);
  }
  return makeChunk(aPool->mDefaultChunkSize, aPool->mNumberOfSP);
}

void uluReturnChunkToPool_MANAGER(uluChunkPool* aPool, uluChunk* aChunk) {
  // Clearing the offsets makes a reused chunk count as taken after every save point, which
  // uluMemoryFreeToSP_MANAGER relies on.
  std::memset(aChunk->mSavepoints, 0, sizeof(acp_uint32_t) * (aPool->mNumberOfSP + 1));
  aChunk->mUsed = 0;
  aChunk->mFree = aChunk->mDataSize;
  // A chunk made for the default size has exactly mDefaultDataSize and goes to the default list;
  // only chunks made for larger requests go to the big list.
  if (aChunk->mDataSize > aPool->mDefaultDataSize) {
    acpListPrependNode(&aPool->mFreeBigChunkList, &aChunk->mList);
    aPool->mFreeBigChunkCnt++;
  } else {
    acpListPrependNode(&aPool->mFreeChunkList, &aChunk->mList);
    aPool->mFreeChunkCnt++;
  }
}

acp_uint32_t uluChunkPoolGetReferenceCount(uluChunkPool* aPool) { return aPool->mMemoryCnt; }

acp_sint32_t uluMemoryCreate(uluChunkPool* aPool, uluMemory** aMemory) {
  return gUluMemoryOp[uluOpKind_MANAGER].mCreate(aPool, aMemory);
}

acp_sint32_t uluMemoryCreate_MANAGER(uluChunkPool* aPool, uluMemory** aMemory) {
  *aMemory = nullptr;
  // The manager's record is placed at the start of this chunk's data area and counted as used, so
  // a later allocation never hands it out.
  uluChunk* sChunk = aPool->mOp->mGetChunk(aPool, aPool->mDefaultChunkSize);
  if (sChunk == nullptr) {
    return -1;
  }
  uluMemory* sMemory = reinterpret_cast<uluMemory*>(sChunk->mData);
  sChunk->mUsed = kMemoryRecordSize;
  // Offset 0 of this chunk is the record size rather than 0, so rolling back to save point 0 keeps
  // this chunk, and with it the record.
  sChunk->mSavepoints[0] = kMemoryRecordSize;
  sChunk->mFree = sChunk->mDataSize - kMemoryRecordSize;

  acpListInitObj(&sMemory->mList, sMemory);
  sMemory->mChunkPool = aPool;
  acpListInit(&sMemory->mChunkList);
  sMemory->mCurrentSPIndex = 0;
  sMemory->mAllocCount = 0;
  sMemory->mFreeCount = 0;
  // Fixed at creation as the first chunk's room after the record; a larger request skips the scan
  // of owned chunks and takes a fresh chunk from the pool.
  sMemory->mMaxAllocatableSize = sChunk->mFree;
  sMemory->mOp = &gUluMemoryOp[uluOpKind_MANAGER];

  acpListPrependNode(&aPool->mMemoryList, &sMemory->mList);
  aPool->mMemoryCnt++;
  acpListPrependNode(&sMemory->mChunkList, &sChunk->mList);
  *aMemory = sMemory;
  return 0;
}

void uluMemoryDestroy_MANAGER(uluMemory* aMemory) {
  // The record lives in one of the chunks: read what is needed before that
  // chunk goes back.
  uluChunkPool* sPool = aMemory->mChunkPool;
  // sHead and each sNext are taken as addresses before a chunk is returned. The loop only compares
  // against sHead, and returning a chunk relinks it into the pool without freeing it, so the
  // record's memory stays readable.
  acp_list_t* sHead = &aMemory->mChunkList;
  acpListDeleteNode(&aMemory->mList);
  sPool->mMemoryCnt--;
  acp_list_node_t* sNode = sHead->mNext;
  while (sNode != sHead) {
    acp_list_node_t* sNext = sNode->mNext;
    // Unlinking by hand: the head itself may sit in this very chunk.
    sNode->mPrev = sNode;
    sNode->mNext = sNode;
    sPool->mOp->mReturnChunk(sPool, chunkOf(sNode));
    sNode = sNext;
  }
}

acp_sint32_t uluMemoryAlloc_MANAGER(uluMemory* aMemory, void** aPtr, acp_uint32_t aSize) {
  *aPtr = nullptr;
  // Example: aSize 13 rounds to 16; an owned chunk with mFree 16 serves the request, and its mUsed
  // grows by 16 while mFree drops to 0.
  acp_uint64_t sSize = alignUp(aSize);
  uluChunk* sChunk = nullptr;
  // First fit over the owned chunks, newest first.
  if (sSize <= aMemory->mMaxAllocatableSize) {
    acp_list_node_t* sNode = aMemory->mChunkList.mNext;
    for (; sNode != &aMemory->mChunkList; sNode = sNode->mNext) {
      if (chunkOf(sNode)->mFree >= sSize) {
        sChunk = chunkOf(sNode);
        break;
      }
    }
  }
  if (sChunk == nullptr) {
    // This only matters for sizes near 2^32, where rounding up to 8 passes 32 bits.
    if (sSize > 0xFFFFFFFFull) {
      return -1;
    }
    uluChunkPool* sPool = aMemory->mChunkPool;
    sChunk = sPool->mOp->mGetChunk(sPool, static_cast<acp_uint32_t>(sSize));
    if (sChunk == nullptr) {
      return -1;
    }
    // The new chunk's offsets are all 0, which marks it as taken after every existing save point.
    acpListPrependNode(&aMemory->mChunkList, &sChunk->mList);
  }
  *aPtr = sChunk->mData + sChunk->mUsed;
  sChunk->mUsed += static_cast<acp_uint32_t>(sSize);
  sChunk->mFree -= static_cast<acp_uint32_t>(sSize);
  aMemory->mAllocCount++;
  return 0;
}

acp_sint32_t uluMemoryMarkSP_MANAGER(uluMemory* aMemory) {
  // Save points are numbered from 1, and index 0 is the state right after creation; with N 2,
  // marking while at 2 fails.
  acp_uint32_t sIndex = aMemory->mCurrentSPIndex + 1;
  if (sIndex > aMemory->mChunkPool->mNumberOfSP) {
    return -1;
  }
  acp_list_node_t* sNode = aMemory->mChunkList.mNext;
  for (; sNode != &aMemory->mChunkList; sNode = sNode->mNext) {
    // Every owned chunk records its current usage at the new index, while chunks taken later keep
    // 0 there.
    chunkOf(sNode)->mSavepoints[sIndex] = chunkOf(sNode)->mUsed;
  }
  aMemory->mCurrentSPIndex = sIndex;
  return 0;
}

acp_sint32_t uluMemoryFreeToSP_MANAGER(uluMemory* aMemory, acp_uint32_t aSavepoint) {
  // Rolling back to the current save point is allowed and leaves that save point current.
  if (aSavepoint > aMemory->mCurrentSPIndex) {
    return -1;
  }
  uluChunkPool* sPool = aMemory->mChunkPool;
  aMemory->mCurrentSPIndex = aSavepoint;
  acp_list_node_t* sNode = aMemory->mChunkList.mNext;
  while (sNode != &aMemory->mChunkList) {
    // sNext is read first because returning the chunk relinks its node into a pool list.
    acp_list_node_t* sNext = sNode->mNext;
    uluChunk* sChunk = chunkOf(sNode);
    // A zero offset means the chunk joined after aSavepoint was marked, so it goes back to the
    // pool; otherwise the chunk's usage returns to the recorded offset.
    acp_uint32_t sOffset = sChunk->mSavepoints[aSavepoint];
    if (sOffset != 0) {
      sChunk->mUsed = sOffset;
      sChunk->mFree = sChunk->mDataSize - sOffset;
    } else {
      acpListDeleteNode(sNode);
      sPool->mOp->mReturnChunk(sPool, sChunk);
    }
    sNode = sNext;
  }
  aMemory->mFreeCount++;
  return 0;
}

acp_sint32_t uluMemoryDeleteLastSP(uluMemory* aMemory) {
  // Only moves the index down; offsets stored at the forgotten index stay until a later mark
  // overwrites them.
  if (aMemory->mCurrentSPIndex > 0) {
    aMemory->mCurrentSPIndex--;
  }
  return 0;
}

acp_uint32_t uluMemoryGetCurrentSP(uluMemory* aMemory) { return aMemory->mCurrentSPIndex; }
