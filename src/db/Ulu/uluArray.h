// Growable arrays of the call-level interface: elements handed out by index
// in blocks allocated from a memory manager. Blocks are never freed one by
// one; they go back when the owner rolls back or destroys the memory manager.
// No locking: the owning handle serialises use.
#ifndef ULU_ARRAY_H
#define ULU_ARRAY_H

#include "acpList.h"
#include "acpTypes.h"
#include "uluMemory.h"

struct uluArrayBlock {
  acp_list_node_t mList;
  acp_uint32_t mFrom;   // first index held: elements per block x (index div it)
  acp_uint32_t mCount;  // elements held (the array's elements per block)
  // the elements follow, back to back (8-byte aligned)
};

struct uluArray {
  uluMemory* mMemory;
  acp_uint32_t mElementSize;
  acp_uint32_t mElementsPerBlock;
  acp_uint32_t mNumberOfBlocks;
  acp_list_t mBlockList;  // newest at the front
};

// uluArrayGetElement modes.
constexpr acp_sint32_t ULU_ARRAY_NEW = 1;     // make the block when missing
constexpr acp_sint32_t ULU_ARRAY_IGNORE = 0;  // look only

// Allocates an empty array from aMemory into *aArray: 0, or -1 with *aArray
// NULL (no memory, or a zero element size or block capacity).
acp_sint32_t uluArrayCreate(uluMemory* aMemory, uluArray** aArray, acp_uint32_t aElementSize,
                            acp_uint32_t aElementsPerBlock);
// The address of element aIndex into *aElement: 0 with the address; 0 with
// NULL when the index has no block and aMode is not ULU_ARRAY_NEW; with
// ULU_ARRAY_NEW the block is made (elements zeroed), and -1 (*aElement NULL)
// when that fails.
acp_sint32_t uluArrayGetElement(uluArray* aArray, acp_uint32_t aIndex, void** aElement,
                                acp_sint32_t aMode);
// Makes every missing block for indexes 0 to aCount - 1: 0, or -1 when a
// block cannot be made (the blocks made so far stay). aCount 0 does nothing.
acp_sint32_t uluArrayReserve(uluArray* aArray, acp_uint32_t aCount);
// Zeroes every element of every block.
void uluArrayInitializeContent(uluArray* aArray);
// Forgets every block without releasing its storage.
void uluArrayInitializeToInitial(uluArray* aArray);

#endif  // ULU_ARRAY_H
