// Current-format transfer: block send with the pending queue, message
// receive with callbacks, split reads and writes, payload compression.
#include <cstring>

#include "aclCompress.h"
#include "cmiPrivate.h"
#include "cmnSock.h"

namespace {

// Queueing is allowed while fewer than gMaxPendingList blocks are pending.
bool sMayQueueSend(acp_uint32_t aCount) { return aCount < gMaxPendingList; }

// Counting stays within the mask bits and drops the last flag: at the mask's largest value the
// result wraps to 0, otherwise it adds one, e.g. sequence 3 with the last flag gives 4.
acp_uint32_t sNextSequence(acp_uint32_t aSequence) {
  const acp_uint32_t sLow = aSequence & CMP_HEADER_SEQUENCE_MASK;
  return sLow == CMP_HEADER_SEQUENCE_MASK ? 0 : sLow + 1;
}

// Takes a fresh write block and puts the current one on the pending list.
ACI_RC sQueueWriteBlock(cmiProtocolContext* aCtx) {
  // The fresh block is allocated before the current one is queued, so a failed allocation leaves
  // the write block in place and nothing queued.
  cmbPool* sPool = cmiPool(aCtx);
  cmbBlock* sFresh = nullptr;
  if (sPool->mOp->mAllocBlock(sPool, &sFresh) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  cmiResetWriteBlock(sFresh);
  // The queued block is freed by cmiFlushPending after it is sent, since this path passes
  // aLinkFrees false.
  acpListAppendNode(&aCtx->mWriteBlockList, &aCtx->mWriteBlock->mListNode);
  aCtx->mListLength++;
  aCtx->mWriteBlock = sFresh;
  return ACI_SUCCESS;
}

ACI_RC sSendBlock(cmiProtocolContext* aCtx, acp_bool_t aIsLastBlock) {
  cmbBlock* sBlock = aCtx->mWriteBlock;
  cmpHeader* sHeader = &aCtx->mWriteHeader;
  // The last flag is set or cleared on each block, so it never carries over from the previous
  // message's last block.
  if (aIsLastBlock == ACP_TRUE) {
    sHeader->mSequenceNo |= CMP_HEADER_LAST_BLOCK;
  } else {
    sHeader->mSequenceNo &= CMP_HEADER_SEQUENCE_MASK;
  }
  // The compressed flag is cleared first and set again only by cmiCompressCmBlock when this
  // block's payload was actually replaced.
  sHeader->mFlag &= static_cast<acp_uint16_t>(~CMP_HEADER_FLAG_COMPRESSED);
  if (aCtx->mCompressFlag == ACP_TRUE && cmiCompressCmBlock(aCtx, sBlock, sHeader) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // Compression may have moved the cursor, so the data size is taken after it.
  sBlock->mDataSize = sBlock->mCursor;
  (void)cmpHeaderWrite(sHeader, sBlock);

  bool sQueue = false;
  // Blocks queued earlier go first; if the link would block and the queue may grow, this block is
  // queued without a send attempt of its own.
  if (cmiFlushPending(aCtx, false, sMayQueueSend, &sQueue) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // A block sent at once stays the context's write block; cmiSend empties it for reuse.
  if (!sQueue && cmiSendOrQueue(aCtx, sBlock, sMayQueueSend, &sQueue) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // A queued block is handed to the list and replaced by a fresh write block.
  if (sQueue && sQueueWriteBlock(aCtx) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // The counter advances after every block, last ones included; sRecvBlock likewise keeps counting
  // across messages without a reset.
  sHeader->mSequenceNo = sNextSequence(sHeader->mSequenceNo);
  if (aIsLastBlock == ACP_TRUE) {
    // The last block of a message waits for the whole queue before the request is reported
    // complete.
    if (cmiFlushPendingAll(aCtx, false) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    return aCtx->mLink->mPeerOp->mReqComplete(aCtx->mLink);
  }
  return ACI_SUCCESS;
}

// Receives one block of the current message: link receive, decompression
// and the sequence check.
ACI_RC sRecvBlock(cmiProtocolContext* aCtx, acp_time_t aTimeout) {
  cmbBlock* sBlock = aCtx->mReadBlock;
  // The context's block is emptied first, so a failed receive leaves no old data to be read.
  sBlock->mDataSize = 0;
  sBlock->mCursor = 0;
  if (aCtx->mIsDisconnect == ACP_TRUE) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_CONNECTION_CLOSED);
    return ACI_FAILURE;
  }
  if (aCtx->mLink->mPeerOp->mRecv(aCtx->mLink, &aCtx->mReadBlock, &aCtx->mReadHeader, aTimeout) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // An earlier-format peer cannot be served here; refusing it also keeps
  // the link from handing out blocks of its own in place of the context's.
  if (aCtx->mLink->mLink.mHeaderKind == CMN_LINK_HEADER_KIND_V6) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_MARSHAL_ERROR);
    return ACI_FAILURE;
  }
  // A compressed block is expanded before the sequence check; decompression leaves the cursor just
  // after the header.
  if ((aCtx->mReadHeader.mFlag & CMP_HEADER_FLAG_COMPRESSED) != 0 &&
      cmiDecompressCmBlock(aCtx, aCtx->mReadBlock, aCtx->mReadHeader.mPayloadLength) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // Unlike the earlier format, the expected number is not reset by the last flag; it advances per
  // block and wraps within the mask.
  if ((aCtx->mReadHeader.mSequenceNo & CMP_HEADER_SEQUENCE_MASK) != aCtx->mCmSeqNo) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_INVALID_PROTOCOL_SEQUENCE);
    return ACI_FAILURE;
  }
  aCtx->mCmSeqNo = sNextSequence(aCtx->mCmSeqNo);
  return ACI_SUCCESS;
}

// Moves aLength bytes out of the message (into aDestination when not null).
ACI_RC sSplitRead(cmiProtocolContext* aCtx, acp_uint64_t aLength, acp_uint8_t* aDestination, acp_time_t aTimeout) {
  while (aLength > 0) {
    cmbBlock* sBlock = aCtx->mReadBlock;
    // A used-up block is replaced by the next block of the message, which may itself be empty; the
    // loop checks it again.
    if (sBlock->mCursor >= sBlock->mDataSize) {
      if (cmiRecvNext(aCtx, aTimeout) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      continue;
    }
    const acp_uint32_t sAvailable = static_cast<acp_uint32_t>(sBlock->mDataSize - sBlock->mCursor);
    // Each pass moves the smaller of the remaining length and the bytes left in the block, e.g.
    // 5000 bytes with 3000 left in the block: 3000 now, the remaining 2000 from the next block.
    const acp_uint32_t sCount = aLength < sAvailable ? static_cast<acp_uint32_t>(aLength) : sAvailable;
    if (aDestination != nullptr) {
      memcpy(aDestination, sBlock->mData + sBlock->mCursor, sCount);
      aDestination += sCount;
    }
    // sCount never exceeds the bytes left below mDataSize, so the 16-bit cursor stays within the
    // data.
    sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + sCount);
    aLength -= sCount;
  }
  return ACI_SUCCESS;
}

}  // namespace

void cmiFreeBlock(cmiProtocolContext* aCtx, cmbBlock* aBlock) {
  cmbPool* sPool = cmiPool(aCtx);
  // Blocks go back to the pool of the context's link, not through the link's peer operations.
  CM_ASSERT(CMI_SOURCE, sPool->mOp->mFreeBlock(sPool, aBlock) == ACI_SUCCESS,
            "sPool->mOp->mFreeBlock(sPool, aBlock) == ACI_SUCCESS");
}

ACI_RC cmiWaitWritable(cmiProtocolContext* aCtx) {
  cmnLink* sLink = &aCtx->mLink->mLink;
  // An IPC link is waited on for CMI_IPC_WRITE_WAIT per call; any other link waits without limit.
  const acp_time_t sWait =
      cmnDispatcherImplForLinkImpl(sLink->mImpl) == CMN_DISPATCHER_IMPL_IPC ? CMI_IPC_WRITE_WAIT : ACP_TIME_INFINITE;
  return cmnDispatcherWaitLink(sLink, CMN_DIRECTION_WR, sWait);
}

ACI_RC cmiFlushPending(cmiProtocolContext* aCtx, bool aLinkFrees, bool (*aMayQueue)(acp_uint32_t aCount),
                       bool* aQueueNew) {
  *aQueueNew = false;
  while (acpListIsEmpty(&aCtx->mWriteBlockList) == ACP_FALSE) {
    cmbBlock* sBlock = static_cast<cmbBlock*>(acpListGetFirstNode(&aCtx->mWriteBlockList)->mObj);
    // The list head is always the oldest block, so blocks leave in the order they were queued.
    if (aCtx->mLink->mPeerOp->mSend(aCtx->mLink, sBlock) == ACI_SUCCESS) {
      acpListDeleteNode(&sBlock->mListNode);
      aCtx->mListLength--;
      if (!aLinkFrees) {
        cmiFreeBlock(aCtx, sBlock);
      }
      continue;
    }
    // Only a would-block failure is retried; any other send failure ends the flush with the block
    // still queued.
    if (!cmiWouldBlock()) {
      return ACI_FAILURE;
    }
    // The current count is passed, so the caller's rule decides whether one more block may wait; a
    // null rule (cmiFlushPendingAll) never queues and waits until the list is empty.
    if (aMayQueue != nullptr && aMayQueue(aCtx->mListLength)) {
      *aQueueNew = true;
      return ACI_SUCCESS;
    }
    // After the wait the same head block is tried again.
    if (cmiWaitWritable(aCtx) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  return ACI_SUCCESS;
}

ACI_RC cmiSendOrQueue(cmiProtocolContext* aCtx, cmbBlock* aBlock, bool (*aMayQueue)(acp_uint32_t aCount),
                      bool* aQueue) {
  *aQueue = false;
  // The block is retried until it is taken; it is not freed here, the caller decides.
  while (aCtx->mLink->mPeerOp->mSend(aCtx->mLink, aBlock) != ACI_SUCCESS) {
    if (!cmiWouldBlock()) {
      return ACI_FAILURE;
    }
    if (aMayQueue(aCtx->mListLength)) {
      *aQueue = true;
      return ACI_SUCCESS;
    }
    if (cmiWaitWritable(aCtx) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  return ACI_SUCCESS;
}

ACI_RC cmiFlushPendingAll(cmiProtocolContext* aCtx, bool aLinkFrees) {
  bool sUnused = false;
  // With no queueing rule, every pending block is sent, waiting as long as the link would block.
  return cmiFlushPending(aCtx, aLinkFrees, nullptr, &sUnused);
}

ACI_RC cmiCompressCmBlock(cmiProtocolContext* aCtx, cmbBlock* aBlock, cmpHeader* aHeader) {
  (void)aCtx;
  acp_uint8_t sOut[CMI_COMPRESS_BUFFER_SIZE];
  acp_uint8_t sWork[ACL_COMPRESSION_WORK_SIZE];
  acp_size_t sOutLength = 0;
  // Only the payload behind the header is compressed; the header is written later over the first
  // CMP_HEADER_SIZE bytes.
  const acp_rc_t sRC = aclCompress(aBlock->mData + CMP_HEADER_SIZE, aBlock->mCursor - CMP_HEADER_SIZE, sOut,
                                   sizeof(sOut), &sOutLength, sWork);
  // ACP_RC_EINVAL is not an error here; any other failure is.
  if (sRC != ACP_RC_SUCCESS && sRC != ACP_RC_EINVAL) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_COMPRESS_FAIL);
    return ACI_FAILURE;
  }
  // An incompressible payload (no room for the stream, or a stream that
  // does not fit the block) travels as it is: the flag tells the peer.
  if (sRC == ACP_RC_EINVAL || sOutLength > static_cast<acp_size_t>(aBlock->mBlockSize - CMP_HEADER_SIZE)) {
    return ACI_SUCCESS;
  }
  memcpy(aBlock->mData + CMP_HEADER_SIZE, sOut, sOutLength);
  // Example: a 900-byte payload compressed to 300 leaves the cursor and data size at
  // CMP_HEADER_SIZE + 300.
  aBlock->mCursor = static_cast<acp_uint16_t>(CMP_HEADER_SIZE + sOutLength);
  aBlock->mDataSize = aBlock->mCursor;
  aHeader->mFlag |= CMP_HEADER_FLAG_COMPRESSED;
  return ACI_SUCCESS;
}

ACI_RC cmiDecompressCmBlock(cmiProtocolContext* aCtx, cmbBlock* aBlock, acp_uint32_t aPayloadLength) {
  (void)aCtx;
  acp_uint8_t sOut[CMI_BLOCK_DEFAULT_SIZE];
  acp_size_t sOutLength = 0;
  // The result replaces the payload behind the header, so it may not
  // exceed the block's payload room.
  const acp_size_t sRoom = static_cast<acp_size_t>(aBlock->mBlockSize - CMP_HEADER_SIZE);
  // aPayloadLength from the received header is the compressed length; the output is capped at the
  // block's payload room.
  if (aclDecompress(aBlock->mData + CMP_HEADER_SIZE, aPayloadLength, sOut, sRoom, &sOutLength) != ACP_RC_SUCCESS) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_DECOMPRESS_FAIL);
    return ACI_FAILURE;
  }
  memcpy(aBlock->mData + CMP_HEADER_SIZE, sOut, sOutLength);
  aBlock->mDataSize = static_cast<acp_uint16_t>(CMP_HEADER_SIZE + sOutLength);
  // The cursor returns to just after the header, where the block's first operation id sits.
  aBlock->mCursor = CMP_HEADER_SIZE;
  return ACI_SUCCESS;
}

ACI_RC cmiSend(cmiProtocolContext* aCtx, acp_bool_t aIsLastBlock) {
  ACI_RC sResult = ACI_SUCCESS;
  // A block holding only header room carries no operations and is not sent, so no sequence number
  // is spent on it.
  if (aCtx->mWriteBlock->mCursor > CMP_HEADER_SIZE) {
    sResult = sSendBlock(aCtx, aIsLastBlock);
  }
  // The block is emptied even after a failed send, so the next write starts from header room.
  cmiResetWriteBlock(aCtx->mWriteBlock);
  return sResult;
}

ACI_RC cmiRecv(cmiProtocolContext* aCtx, void* aUserContext, acp_time_t aTimeout) {
  for (;;) {
    if (sRecvBlock(aCtx, aTimeout) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    cmpModule* sModule = aCtx->mModule;
    // Blocks of the RP module go back to the caller without any callback.
    if (sModule->mModuleID == CMP_MODULE_RP) {
      return ACI_SUCCESS;
    }
    cmbBlock* sBlock = aCtx->mReadBlock;
    while (sBlock->mCursor < sBlock->mDataSize) {
      // Each operation starts with its id byte; the check after the callback catches a read past
      // the data.
      const acp_uint8_t sOpID = sBlock->mData[sBlock->mCursor++];
      if (sOpID >= sModule->mOpMax) {
        CM_SET_ERROR(CMI_SOURCE, cmERR_UNKNOWN_OPERATION);
        return ACI_FAILURE;
      }
      aCtx->mProtocol.mOpID = sOpID;
      // Cleared before each callback so the flag reflects only the operation just handled.
      aCtx->mSessionCloseNeeded = ACP_FALSE;
      const ACI_RC sResult = sModule->mCallbackFunction[sOpID](aCtx, &aCtx->mProtocol, aCtx->mOwner, aUserContext);
      if (sResult != ACI_SUCCESS) {
        return sResult;
      }
      // A callback may receive further blocks (cmiRecvNext, directly or through split reads),
      // which can replace the context's read block, so it is fetched again.
      sBlock = aCtx->mReadBlock;
      if (sBlock->mCursor > sBlock->mDataSize) {
        CM_SET_ERROR(CMI_SOURCE, cmERR_MARSHAL_ERROR);
        return ACI_FAILURE;
      }
      if (aCtx->mIsDisconnect == ACP_TRUE) {
        CM_SET_ERROR(CMI_SOURCE, cmERR_CONNECTION_CLOSED);
        return ACI_FAILURE;
      }
    }
    // A message ends with the block that carries the last flag; otherwise its next block is
    // received and dispatched.
    if ((aCtx->mReadHeader.mSequenceNo & CMP_HEADER_LAST_BLOCK) != 0) {
      return ACI_SUCCESS;
    }
  }
}

ACI_RC cmiRecvNext(cmiProtocolContext* aCtx, acp_time_t aTimeout) { return sRecvBlock(aCtx, aTimeout); }

ACI_RC cmiCheckAndFlush(cmiProtocolContext* aCtx, acp_uint32_t aSize, acp_bool_t aIsLastBlock) {
  // Example: cursor 900, aSize 200 and block size 1024: 1100 exceeds the block, so it is sent with
  // the given last flag and emptied before the caller writes.
  if (aSize + aCtx->mWriteBlock->mCursor > aCtx->mWriteBlock->mBlockSize) {
    return cmiSend(aCtx, aIsLastBlock);
  }
  return ACI_SUCCESS;
}

ACI_RC cmiSplitRead(cmiProtocolContext* aCtx, acp_uint64_t aLength, acp_uint8_t* aDestination,
                    acp_time_t aTimeout) {
  return sSplitRead(aCtx, aLength, aDestination, aTimeout);
}

ACI_RC cmiSplitSkipRead(cmiProtocolContext* aCtx, acp_uint64_t aLength, acp_time_t aTimeout) {
  return sSplitRead(aCtx, aLength, nullptr, aTimeout);
}

ACI_RC cmiSplitWrite(cmiProtocolContext* aCtx, acp_uint64_t aLength, const acp_uint8_t* aSource) {
  // Each pass fills the block as far as room allows; a block filled while bytes remain is sent at
  // once as non-last, so the final piece stays in the block for the caller's next send.
  while (aLength > 0) {
    cmbBlock* sBlock = aCtx->mWriteBlock;
    const acp_uint32_t sRoom = static_cast<acp_uint32_t>(sBlock->mBlockSize - sBlock->mCursor);
    // A block already full on entry is sent before any copying.
    if (sRoom == 0) {
      if (cmiSend(aCtx, ACP_FALSE) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      continue;
    }
    const acp_uint32_t sCount = aLength < sRoom ? static_cast<acp_uint32_t>(aLength) : sRoom;
    memcpy(sBlock->mData + sBlock->mCursor, aSource, sCount);
    sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + sCount);
    sBlock->mDataSize = sBlock->mCursor;
    aSource += sCount;
    aLength -= sCount;
    if (aLength > 0 && cmiSend(aCtx, ACP_FALSE) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  return ACI_SUCCESS;
}
