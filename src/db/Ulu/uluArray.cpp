/*
 * Hands out array elements by index from fixed-size blocks taken from the array's memory manager,
 * making a block on demand for the index range it covers. Blocks sit in one list that is scanned
 * linearly, newest first. A block covers indexes mFrom to mFrom + mCount - 1 and is zero-filled
 * when it is made. Block storage goes back only with the memory manager.
 */
#include "uluArray.h"

#include <cstring>

namespace {

// Elements start at the header size rounded up to 8, which keeps them 8-byte aligned; for example,
// a 20-byte header would put the elements at offset 24.
constexpr acp_uint32_t kBlockHeaderSize =
    static_cast<acp_uint32_t>((sizeof(uluArrayBlock) + 7) & ~acp_size_t(7));

acp_uint8_t* elementsOf(uluArrayBlock* aBlock) {
  return reinterpret_cast<acp_uint8_t*>(aBlock) + kBlockHeaderSize;
}

uluArrayBlock* findBlock(uluArray* aArray, acp_uint32_t aIndex) {
  acp_list_node_t* sNode = aArray->mBlockList.mNext;
  for (; sNode != &aArray->mBlockList; sNode = sNode->mNext) {
    uluArrayBlock* sBlock = static_cast<uluArrayBlock*>(sNode->mObj);
    // Testing aIndex - mFrom < mCount avoids forming mFrom + mCount, which could pass 2^32 for the
    // last block; with 10 per block, index 25 matches the block with mFrom 20 because 25 - 20 = 5
    // < 10.
    if (sBlock->mFrom <= aIndex && aIndex - sBlock->mFrom < sBlock->mCount) {
      return sBlock;
    }
  }
  return nullptr;
}

uluArrayBlock* makeBlock(uluArray* aArray, acp_uint32_t aIndex) {
  // The size is computed in 64 bits and checked against 32 bits because the memory manager takes a
  // 32-bit size; a block too large for it fails instead of wrapping.
  acp_uint64_t sBytes = acp_uint64_t(aArray->mElementSize) * aArray->mElementsPerBlock;
  if (sBytes + kBlockHeaderSize > 0xFFFFFFFFull) {
    return nullptr;
  }
  void* sPtr = nullptr;
  if (aArray->mMemory->mOp->mMalloc(aArray->mMemory, &sPtr,
                                    static_cast<acp_uint32_t>(sBytes + kBlockHeaderSize)) != 0) {
    return nullptr;
  }
  uluArrayBlock* sBlock = static_cast<uluArrayBlock*>(sPtr);
  acpListInitObj(&sBlock->mList, sBlock);
  // mFrom is the index rounded down to a multiple of the block capacity: with 10 per block, index
  // 25 gives 20, so the block holds indexes 20 to 29.
  sBlock->mFrom = aArray->mElementsPerBlock * (aIndex / aArray->mElementsPerBlock);
  sBlock->mCount = aArray->mElementsPerBlock;
  std::memset(elementsOf(sBlock), 0, sBytes);
  // Prepending makes the newest block the first one that findBlock meets.
  acpListPrependNode(&aArray->mBlockList, &sBlock->mList);
  aArray->mNumberOfBlocks++;
  return sBlock;
}

}  // namespace

acp_sint32_t uluArrayCreate(uluMemory* aMemory, uluArray** aArray, acp_uint32_t aElementSize,
                            acp_uint32_t aElementsPerBlock) {
  *aArray = nullptr;
  if (aElementSize == 0 || aElementsPerBlock == 0) {
    return -1;
  }
  void* sPtr = nullptr;
  if (aMemory->mOp->mMalloc(aMemory, &sPtr, sizeof(uluArray)) != 0) {
    return -1;
  }
  uluArray* sArray = static_cast<uluArray*>(sPtr);
  sArray->mMemory = aMemory;
  sArray->mElementSize = aElementSize;
  sArray->mElementsPerBlock = aElementsPerBlock;
  uluArrayInitializeToInitial(sArray);
  *aArray = sArray;
  return 0;
}

acp_sint32_t uluArrayGetElement(uluArray* aArray, acp_uint32_t aIndex, void** aElement,
                                acp_sint32_t aMode) {
  *aElement = nullptr;
  uluArrayBlock* sBlock = findBlock(aArray, aIndex);
  if (sBlock == nullptr) {
    // In look-only mode a missing block is not an error: the result is 0 with *aElement NULL.
    if (aMode != ULU_ARRAY_NEW) {
      return 0;
    }
    sBlock = makeBlock(aArray, aIndex);
    if (sBlock == nullptr) {
      return -1;
    }
  }
  *aElement = elementsOf(sBlock) + acp_size_t(aIndex - sBlock->mFrom) * aArray->mElementSize;
  return 0;
}

acp_sint32_t uluArrayReserve(uluArray* aArray, acp_uint32_t aCount) {
  // The loop steps one block capacity at a time, so each index it tests is the start of its block,
  // and the 64-bit counter cannot wrap near 2^32. For example, aCount 25 with 10 per block tests
  // 0, 10 and 20.
  for (acp_uint64_t i = 0; i < aCount; i += aArray->mElementsPerBlock) {
    acp_uint32_t sIndex = static_cast<acp_uint32_t>(i);
    if (findBlock(aArray, sIndex) == nullptr && makeBlock(aArray, sIndex) == nullptr) {
      return -1;
    }
  }
  return 0;
}

void uluArrayInitializeContent(uluArray* aArray) {
  acp_list_node_t* sNode = aArray->mBlockList.mNext;
  for (; sNode != &aArray->mBlockList; sNode = sNode->mNext) {
    uluArrayBlock* sBlock = static_cast<uluArrayBlock*>(sNode->mObj);
    std::memset(elementsOf(sBlock), 0, acp_size_t(sBlock->mCount) * aArray->mElementSize);
  }
}

// Storage of the forgotten blocks stays with the memory manager; only the list head and the count
// are reset.
void uluArrayInitializeToInitial(uluArray* aArray) {
  acpListInit(&aArray->mBlockList);
  aArray->mNumberOfBlocks = 0;
}
