// Protocol blocks: fixed-capacity byte buffers that carry everything the
// database client and server exchange. Positions 0-15 of a block's data
// hold the 16-byte protocol header (cmpHeader.h), the payload follows (at
// most mBlockSize - 16 bytes, 32752 with the shared pools).
//
// A block and its data are one pool element (cmbPool.h): the 40-byte record
// below, then mBlockSize bytes of data, so handing a block between lists
// costs no copy. Invariant: mCursor <= mDataSize <= mBlockSize. Codec writes
// (cmbBlockCodec.h) advance mCursor and set mDataSize to it; codec reads
// advance mCursor only. A block belongs to one protocol context (one thread)
// at a time.
#ifndef CMB_BLOCK_H
#define CMB_BLOCK_H

#include <cstddef>

#include "aciErrorMgr.h"
#include "acpList.h"
#include "acpTypes.h"

struct cmbBlock {
  acp_uint16_t mBlockSize;    // data capacity, copied from the pool
  acp_uint16_t mDataSize;     // valid bytes, header included
  acp_uint16_t mCursor;       // read or write position
  acp_list_node_t mListNode;  // links the block into a caller's list; mObj = the block
  acp_uint8_t* mData;         // directly behind this record
};
static_assert(sizeof(cmbBlock) == 40, "the block record is 40 bytes; its data follows it");
static_assert(offsetof(cmbBlock, mListNode) == 8 && offsetof(cmbBlock, mData) == 32, "block record layout");

constexpr acp_uint32_t CMB_BLOCK_RECORD_SIZE = sizeof(cmbBlock);
constexpr acp_uint16_t CMB_BLOCK_DEFAULT_SIZE = 32768;
constexpr acp_uint16_t CMB_BLOCK_HEADER_SIZE = 16;
constexpr acp_uint16_t CMB_BLOCK_MAX_PAYLOAD = CMB_BLOCK_DEFAULT_SIZE - CMB_BLOCK_HEADER_SIZE;  // 32752

// Moves the bytes of aSource from aOffset to its end to the start of
// aTarget: aTarget's mDataSize becomes aSource's mDataSize - aOffset and
// aSource's mDataSize becomes aOffset; aTarget's cursor is untouched. The
// moved bytes must fit aTarget. aOffset < aSource->mDataSize is a caller's
// duty (asserted). Always 0.
ACI_RC cmbBlockMove(cmbBlock* aTarget, cmbBlock* aSource, acp_uint32_t aOffset);

#endif  // CMB_BLOCK_H
