// Helpers shared by the units of the communication interface.
#ifndef CMI_PRIVATE_H
#define CMI_PRIVATE_H

#include "cmbError.h"
#include "cmi.h"

constexpr const acp_char_t* CMI_SOURCE = "src/cm/cmi/cmi";

inline cmbPool* cmiPool(cmiProtocolContext* aCtx) { return aCtx->mLink->mPool; }

// Empties a block for writing: cursor and size 16 (header room).
inline void cmiResetWriteBlock(cmbBlock* aBlock) {
  aBlock->mCursor = CMP_HEADER_SIZE;
  aBlock->mDataSize = CMP_HEADER_SIZE;
}

// Whether the last failure asks the caller to retry (a link that would block).
inline bool cmiWouldBlock() { return aciIsRetry() == ACI_SUCCESS; }

// Waits until the link can take more bytes: 1000 µs per wait on an IPC
// link, without limit on the others.
ACI_RC cmiWaitWritable(cmiProtocolContext* aCtx);
// Sends every pending block in order, waiting while the link would block,
// and returns each to the pool (aLinkFrees: the link already did).
ACI_RC cmiFlushPendingAll(cmiProtocolContext* aCtx, bool aLinkFrees);
// Sends pending blocks in order until the list is empty, or until the link
// would block while fewer than aLimit blocks (compared as given) are
// queued: *aQueueNew becomes true and the caller queues its block.
ACI_RC cmiFlushPending(cmiProtocolContext* aCtx, bool aLinkFrees, bool (*aMayQueue)(acp_uint32_t aCount),
                       bool* aQueueNew);
// Sends aBlock; while the link would block the block is queued
// (*aQueue true, the caller queues it) when aMayQueue(pending count) allows,
// else the writer waits for the link and tries again.
ACI_RC cmiSendOrQueue(cmiProtocolContext* aCtx, cmbBlock* aBlock, bool (*aMayQueue)(acp_uint32_t aCount),
                      bool* aQueue);
// Returns a block the link did not take back to the context's pool.
void cmiFreeBlock(cmiProtocolContext* aCtx, cmbBlock* aBlock);
// Decompresses the read block's flagged payload in place.
ACI_RC cmiDecompressCmBlock(cmiProtocolContext* aCtx, cmbBlock* aBlock, acp_uint32_t aPayloadLength);
// The block's payload compressed in place when that makes it fit; the
// header flag tells the peer which way it travels.
ACI_RC cmiCompressCmBlock(cmiProtocolContext* aCtx, cmbBlock* aBlock, cmpHeader* aHeader);

#endif  // CMI_PRIVATE_H
