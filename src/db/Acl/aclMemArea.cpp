// Memory area: bump allocation in chunks with snapshots and rewinds.
#include "aclMemArea.h"

#include "acpMem.h"

namespace {

// The chunk header sits at the start of each allocation, and the chunk's data follows it at
// CHUNK_HEADER_SIZE.
struct aclMemAreaChunk {
  acp_size_t mChunkSize;  // data bytes of this chunk
  acp_size_t mAllocSize;  // data bytes handed out
  acp_list_node_t mChunkListNode;
};

constexpr acp_size_t ALIGN = 8;
// The header size is rounded up to 8 so that data starts on the same 8-byte boundary as the
// allocation: a 36-byte header counts as 40.
constexpr acp_size_t CHUNK_HEADER_SIZE = (sizeof(aclMemAreaChunk) + ALIGN - 1) / ALIGN * ALIGN;

inline aclMemAreaChunk* sChunkOf(acp_list_node_t* aNode) {
  return static_cast<aclMemAreaChunk*>(aNode->mObj);
}
inline acp_char_t* sDataOf(aclMemAreaChunk* aChunk) {
  return reinterpret_cast<acp_char_t*>(aChunk) + CHUNK_HEADER_SIZE;
}
// Sizes within 7 of SIZE_MAX are refused because adding 7 would wrap to a small number. Otherwise
// 13 becomes 16 and 16 stays 16.
inline bool sRoundUp(acp_size_t aSize, acp_size_t* aRounded) {
  if (aSize > SIZE_MAX - (ALIGN - 1)) return false;
  *aRounded = (aSize + ALIGN - 1) / ALIGN * ALIGN;
  return true;
}

// Releases the chunks after aNode (aNode may be the head: all chunks).
void sReleaseAfter(acl_mem_area_t* aArea, acp_list_node_t* aNode) {
  // Each pass removes the node now after aNode. aNode itself stays, and the loop ends once it is
  // the last node.
  while (aNode->mNext != &aArea->mChunkList) {
    acp_list_node_t* sNode = aNode->mNext;
    acpListDeleteNode(sNode);
    acpMemFree(sChunkOf(sNode));
  }
}

}  // namespace

acp_rc_t aclMemAreaCreate(acl_mem_area_t* aArea, acp_size_t aChunkSize) {
  acp_size_t sChunkSize = 0;
  if (!sRoundUp(aChunkSize, &sChunkSize)) {
    return ACP_RC_ENOMEM;
  }
  aArea->mChunkSize = sChunkSize;
  acpListInit(&aArea->mChunkList);
  // The list head serves as "no current chunk", so Alloc's next-chunk step starts at the first
  // chunk.
  aArea->mCurrentChunkListNode = &aArea->mChunkList;
  return ACP_RC_SUCCESS;
}

void aclMemAreaDestroy(acl_mem_area_t* aArea) {
  sReleaseAfter(aArea, &aArea->mChunkList);
  aArea->mCurrentChunkListNode = &aArea->mChunkList;
}

acp_rc_t aclMemAreaAlloc(acl_mem_area_t* aArea, void** aAddr, acp_size_t aSize) {
  acp_size_t sSize = 0;
  if (!sRoundUp(aSize, &sSize)) {
    return ACP_RC_ENOMEM;
  }
  acp_list_node_t* sCurrentNode = aArea->mCurrentChunkListNode;
  if (sCurrentNode != &aArea->mChunkList) {
    aclMemAreaChunk* sCurrent = sChunkOf(sCurrentNode);
    // Both sizes are multiples of 8 and the fill mark never exceeds the chunk size, so the
    // subtraction cannot wrap. A 1024-byte chunk with 1000 bytes used takes 24 more bytes but not
    // 32.
    if (sCurrent->mChunkSize - sCurrent->mAllocSize >= sSize) {
      *aAddr = sDataOf(sCurrent) + sCurrent->mAllocSize;
      sCurrent->mAllocSize += sSize;
      return ACP_RC_SUCCESS;
    }
  }
  // Only the next kept chunk is tried. If it is too small, a new chunk is inserted in front of it,
  // and it stays in the list for later use.
  acp_list_node_t* sNextNode = sCurrentNode->mNext;
  if (sNextNode != &aArea->mChunkList && sChunkOf(sNextNode)->mChunkSize >= sSize) {
    aclMemAreaChunk* sNext = sChunkOf(sNextNode);
    aArea->mCurrentChunkListNode = sNextNode;
    sNext->mAllocSize = sSize;
    *aAddr = sDataOf(sNext);
    return ACP_RC_SUCCESS;
  }
  // A request larger than the normal chunk gets a chunk of exactly its own size: with a chunk size
  // of 4096, a request for 10000 gets 10000 data bytes.
  const acp_size_t sDataSize = aArea->mChunkSize > sSize ? aArea->mChunkSize : sSize;
  if (sDataSize > SIZE_MAX - CHUNK_HEADER_SIZE) {
    return ACP_RC_ENOMEM;
  }
  void* sMem = nullptr;
  acp_rc_t sRC = acpMemAlloc(&sMem, CHUNK_HEADER_SIZE + sDataSize);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  aclMemAreaChunk* sNew = static_cast<aclMemAreaChunk*>(sMem);
  sNew->mChunkSize = sDataSize;
  sNew->mAllocSize = sSize;
  acpListInitObj(&sNew->mChunkListNode, sNew);
  // The new chunk is inserted after the current chunk instead of being appended, so kept chunks
  // stay behind the current one, in order, for reuse.
  acpListInsertAfter(sCurrentNode, &sNew->mChunkListNode);
  aArea->mCurrentChunkListNode = &sNew->mChunkListNode;
  *aAddr = sDataOf(sNew);
  return ACP_RC_SUCCESS;
}

void aclMemAreaGetSnapshot(acl_mem_area_t* aArea, acl_mem_area_snapshot_t* aSnapshot) {
  aSnapshot->mCurrentChunkListNode = aArea->mCurrentChunkListNode;
  aSnapshot->mAllocSize = aArea->mCurrentChunkListNode == &aArea->mChunkList
                              ? 0
                              : sChunkOf(aArea->mCurrentChunkListNode)->mAllocSize;
}

void aclMemAreaFreeToSnapshot(acl_mem_area_t* aArea, acl_mem_area_snapshot_t* aSnapshot) {
  // The snapshot was taken before the area had any chunk, so the whole area is rewound.
  if (aSnapshot->mCurrentChunkListNode == &aArea->mChunkList) {
    aclMemAreaFreeAll(aArea);
    return;
  }
  aArea->mCurrentChunkListNode = aSnapshot->mCurrentChunkListNode;
  // The snapshot's chunk must still be in this area. A Shrink that released it in the meantime
  // would leave the snapshot pointing at freed memory.
  sChunkOf(aSnapshot->mCurrentChunkListNode)->mAllocSize = aSnapshot->mAllocSize;
}

void aclMemAreaFreeAll(acl_mem_area_t* aArea) {
  acp_list_node_t* sFirst = acpListGetFirstNode(&aArea->mChunkList);
  if (sFirst == nullptr) {
    aArea->mCurrentChunkListNode = &aArea->mChunkList;
    return;
  }
  // Only the first chunk's fill mark is reset; the marks of later chunks are reset as Alloc moves
  // onto them.
  aArea->mCurrentChunkListNode = sFirst;
  sChunkOf(sFirst)->mAllocSize = 0;
}

// After aclMemAreaFreeAll this keeps only the first chunk.
void aclMemAreaShrink(acl_mem_area_t* aArea) { sReleaseAfter(aArea, aArea->mCurrentChunkListNode); }

void aclMemAreaStat(acl_mem_area_t* aArea, acl_mem_area_stat_t* aStat) {
  aStat->mChunkCount = 0;
  aStat->mTotalSize = 0;
  aStat->mAllocSize = 0;
  // Chunks after the current one add to the total size only, because their old fill marks describe
  // memory that has already been rewound.
  bool sBeforeOrAtCurrent = aArea->mCurrentChunkListNode != &aArea->mChunkList;
  for (acp_list_node_t* sNode = aArea->mChunkList.mNext; sNode != &aArea->mChunkList; sNode = sNode->mNext) {
    aclMemAreaChunk* sChunk = sChunkOf(sNode);
    aStat->mChunkCount++;
    aStat->mTotalSize += sChunk->mChunkSize;
    if (sBeforeOrAtCurrent) {
      aStat->mAllocSize += sChunk->mAllocSize;
      if (sNode == aArea->mCurrentChunkListNode) sBeforeOrAtCurrent = false;
    }
  }
}
