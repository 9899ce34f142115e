// Memory pool: chunks of blocks, per-chunk free lists, per-thread stores.
#include "aclMemPool.h"

#include "aceAssert.h"
#include "acpMem.h"
#include "acpSys.h"
#include "acpThr.h"

namespace {

struct aclMemPoolBlock;

struct aclMemPoolChunk {
  aclMemPoolStore* mStore;
  acp_list_node_t mChunkListNode;
  // The number of blocks carved so far. Blocks past this count have never been handed out and are
  // taken by address instead of from the free list.
  acp_uint32_t mInitBlockCount;
  acp_uint32_t mFreeBlockCount;
  aclMemPoolBlock* mLastFreeBlock;  // head of the free-block list; null when empty
};

struct aclMemPoolBlock {
  aclMemPoolChunk* mChunk;
  // Null while the block is handed out; on a free list the next free block,
  // or the end mark for the last one, so every free block is recognisable.
  aclMemPoolBlock* mNextFreeBlock;
};

// Only the address of this object is used, as the end mark; its fields are never read.
aclMemPoolBlock gEndOfFreeList;
aclMemPoolBlock* const END_OF_FREE_LIST = &gEndOfFreeList;

constexpr acp_size_t ALIGN = 8;
constexpr acp_size_t CHUNK_HEADER_SIZE = (sizeof(aclMemPoolChunk) + ALIGN - 1) / ALIGN * ALIGN;
constexpr acp_size_t BLOCK_HEADER_SIZE = sizeof(aclMemPoolBlock);
// The block header is two pointers, so an element right after it stays 8-aligned.
static_assert(BLOCK_HEADER_SIZE % ALIGN == 0, "elements stay 8-aligned");

inline acp_size_t sBlockSize(const acl_mem_pool_t* aPool) {
  return BLOCK_HEADER_SIZE + (aPool->mElementSize + ALIGN - 1) / ALIGN * ALIGN;
}
inline acp_sint32_t sStoreCount(const acl_mem_pool_t* aPool) {
  return aPool->mParallelFactor > 0 ? aPool->mParallelFactor : 1;
}
// A factor of 0 or less still gets one store (sStoreCount) but takes no lock.
inline bool sLocked(const acl_mem_pool_t* aPool) { return aPool->mParallelFactor >= 1; }

inline aclMemPoolChunk* sChunkOf(acp_list_node_t* aNode) {
  return static_cast<aclMemPoolChunk*>(aNode->mObj);
}

void sReleaseChunkList(acp_list_t* aList) {
  acp_list_node_t* sNode = acpListGetFirstNode(aList);
  while (sNode != nullptr) {
    // The next node is read before deletion because the node lives inside the chunk that is about
    // to be freed.
    acp_list_node_t* sNext = sNode->mNext == aList ? nullptr : sNode->mNext;
    acpListDeleteNode(sNode);
    acpMemFree(sChunkOf(sNode));
    sNode = sNext;
  }
}

}  // namespace

acp_rc_t aclMemPoolCreate(acl_mem_pool_t* aPool, acp_size_t aElementSize, acp_uint32_t aElementCount,
                          acp_sint32_t aParallelFactor) {
  // Sizes that would wrap when rounded or multiplied are refused up front.
  if (aElementSize > SIZE_MAX - ALIGN - BLOCK_HEADER_SIZE) {
    return ACP_RC_ENOMEM;
  }
  const acp_size_t sBlock = BLOCK_HEADER_SIZE + (aElementSize + ALIGN - 1) / ALIGN * ALIGN;
  // Ensures the header plus mElementCount blocks fits in a size_t; a count of 0 skips the
  // division.
  if (aElementCount != 0 && sBlock > (SIZE_MAX - CHUNK_HEADER_SIZE) / aElementCount) {
    return ACP_RC_ENOMEM;
  }
  // A negative factor becomes the processor count, so the pool is then always locked.
  if (aParallelFactor < 0) {
    acp_uint32_t sCPUCount = 1;
    acp_rc_t sRC = acpSysGetCPUCount(&sCPUCount);
    if (sRC != ACP_RC_SUCCESS) return sRC;
    aParallelFactor = static_cast<acp_sint32_t>(sCPUCount);
  }
  const acp_sint32_t sStores = aParallelFactor > 0 ? aParallelFactor : 1;
  void* sMem = nullptr;
  acp_rc_t sRC = acpMemAlloc(&sMem, sizeof(aclMemPoolStore) * static_cast<acp_size_t>(sStores));
  if (sRC != ACP_RC_SUCCESS) return sRC;

  aPool->mElementSize = aElementSize;
  aPool->mElementCount = aElementCount;
  aPool->mParallelFactor = aParallelFactor;
  aPool->mStore = static_cast<aclMemPoolStore*>(sMem);
  for (acp_sint32_t i = 0; i < sStores; i++) {
    aclMemPoolStore* sStore = &aPool->mStore[i];
    sStore->mPool = aPool;
    acpSpinLockInit(&sStore->mLock, -1);
    acpListInit(&sStore->mFullChunkList);
    acpListInit(&sStore->mFreeChunkList);
  }
  return ACP_RC_SUCCESS;
}

void aclMemPoolDestroy(acl_mem_pool_t* aPool) {
  for (acp_sint32_t i = 0; i < sStoreCount(aPool); i++) {
    sReleaseChunkList(&aPool->mStore[i].mFreeChunkList);
    sReleaseChunkList(&aPool->mStore[i].mFullChunkList);
  }
  acpMemFree(aPool->mStore);
  aPool->mStore = nullptr;
}

acp_rc_t aclMemPoolAlloc(acl_mem_pool_t* aPool, void** aAddr) {
  aclMemPoolStore* sStore = &aPool->mStore[0];
  if (sLocked(aPool)) {
    // A thread keeps using the same store while its id is unchanged. Different threads can map to
    // one store, which is why the store is locked.
    const acp_uint32_t sThread = static_cast<acp_uint32_t>(acpThrGetSelfID() >> 12);
    sStore = &aPool->mStore[sThread % static_cast<acp_uint32_t>(aPool->mParallelFactor)];
    acpSpinLockLock(&sStore->mLock);
  }
  const acp_size_t sBlock = sBlockSize(aPool);

  // A chunk is allocated only when no chunk in this store has a free block. The chunk is
  // prepended, so the next line picks it.
  if (acpListIsEmpty(&sStore->mFreeChunkList) == ACP_TRUE) {
    void* sMem = nullptr;
    acp_rc_t sRC = acpMemAlloc(&sMem, CHUNK_HEADER_SIZE + sBlock * aPool->mElementCount);
    if (sRC != ACP_RC_SUCCESS) {
      if (sLocked(aPool)) acpSpinLockUnlock(&sStore->mLock);
      return sRC;
    }
    aclMemPoolChunk* sNew = static_cast<aclMemPoolChunk*>(sMem);
    sNew->mStore = sStore;
    acpListInitObj(&sNew->mChunkListNode, sNew);
    sNew->mInitBlockCount = 0;
    // All blocks count as free although none has been carved yet.
    sNew->mFreeBlockCount = aPool->mElementCount;
    sNew->mLastFreeBlock = nullptr;
    acpListPrependNode(&sStore->mFreeChunkList, &sNew->mChunkListNode);
  }

  aclMemPoolChunk* sChunk = sChunkOf(acpListGetFirstNode(&sStore->mFreeChunkList));
  aclMemPoolBlock* sTaken = sChunk->mLastFreeBlock;
  if (sTaken != nullptr) {
    // The end mark turns back into null, so a null head means the next block is taken from the
    // uncarved ones.
    sChunk->mLastFreeBlock = sTaken->mNextFreeBlock == END_OF_FREE_LIST ? nullptr : sTaken->mNextFreeBlock;
  } else {
    // The chunk has a free block but its free list is empty, so an uncarved block must remain.
    ACE_ASSERT(sChunk->mInitBlockCount < aPool->mElementCount);
    acp_char_t* sBlocks = reinterpret_cast<acp_char_t*>(sChunk) + CHUNK_HEADER_SIZE;
    sTaken = reinterpret_cast<aclMemPoolBlock*>(sBlocks + sBlock * sChunk->mInitBlockCount);
    sTaken->mChunk = sChunk;
    sChunk->mInitBlockCount++;
  }
  // A null next pointer marks the block as handed out; aclMemPoolFree uses it to ignore a second
  // return.
  sTaken->mNextFreeBlock = nullptr;
  sChunk->mFreeBlockCount--;
  // A full chunk leaves the free list, so the first chunk there always has a free block.
  if (sChunk->mFreeBlockCount == 0) {
    acpListDeleteNode(&sChunk->mChunkListNode);
    acpListAppendNode(&sStore->mFullChunkList, &sChunk->mChunkListNode);
  }
  if (sLocked(aPool)) acpSpinLockUnlock(&sStore->mLock);
  *aAddr = sTaken + 1;
  return ACP_RC_SUCCESS;
}

void aclMemPoolFree(acl_mem_pool_t* aPool, void* aAddr) {
  if (aAddr == nullptr) {
    return;
  }
  aclMemPoolBlock* sBlock = static_cast<aclMemPoolBlock*>(aAddr) - 1;
  aclMemPoolChunk* sChunk = sBlock->mChunk;
  aclMemPoolStore* sStore = sChunk->mStore;
  // The stored store pointer must lie within this pool's store array.
  if (sStore < aPool->mStore || sStore >= aPool->mStore + sStoreCount(aPool)) {
    return;  // not an element of this pool
  }
  if (sLocked(aPool)) acpSpinLockLock(&sStore->mLock);
  if (sBlock->mNextFreeBlock != nullptr) {
    if (sLocked(aPool)) acpSpinLockUnlock(&sStore->mLock);
    return;  // already returned
  }
  // The end mark is stored instead of null, so a free block never has a null next pointer, even
  // when it is the last one.
  sBlock->mNextFreeBlock = sChunk->mLastFreeBlock != nullptr ? sChunk->mLastFreeBlock : END_OF_FREE_LIST;
  sChunk->mLastFreeBlock = sBlock;
  // A chunk that was full goes back to the front of the free list and is filled before the other
  // chunks.
  if (sChunk->mFreeBlockCount == 0) {
    acpListDeleteNode(&sChunk->mChunkListNode);
    acpListPrependNode(&sStore->mFreeChunkList, &sChunk->mChunkListNode);
  }
  sChunk->mFreeBlockCount++;
  // With 64 elements per chunk, returning the 64th element of a chunk moves that chunk to the end
  // of the free list. If the chunk already there was completely free, it is released first, so at
  // most one completely free chunk is kept.
  if (sChunk->mFreeBlockCount == aPool->mElementCount &&
      acpListGetLastNode(&sStore->mFreeChunkList) != &sChunk->mChunkListNode) {
    // Keep at most one completely free chunk, at the end of the list.
    acp_list_node_t* sLastNode = acpListGetLastNode(&sStore->mFreeChunkList);
    aclMemPoolChunk* sLast = sChunkOf(sLastNode);
    if (sLast->mFreeBlockCount == aPool->mElementCount) {
      acpListDeleteNode(sLastNode);
      acpMemFree(sLast);
    }
    acpListDeleteNode(&sChunk->mChunkListNode);
    acpListAppendNode(&sStore->mFreeChunkList, &sChunk->mChunkListNode);
  }
  if (sLocked(aPool)) acpSpinLockUnlock(&sStore->mLock);
}
