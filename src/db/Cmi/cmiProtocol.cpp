// Earlier-format transfer: operations marshalled through the module tables
// into link-owned blocks, read back with their callbacks.
#include "cmiPrivate.h"

namespace {

// Queueing is allowed while the pending count is at most gMaxPendingList, so this path can hold
// one block more than the current-format send path, which compares strictly.
bool sMayQueueWrite(acp_uint32_t aCount) { return aCount <= gMaxPendingList; }

// Returns every held read block through the link's own free operation, emptying the list; called
// once the message's operations no longer reference those blocks.
void sReleaseReadBlocks(cmiProtocolContext* aCtx) {
  while (acpListIsEmpty(&aCtx->mReadBlockList) == ACP_FALSE) {
    cmbBlock* sBlock = static_cast<cmbBlock*>(acpListGetFirstNode(&aCtx->mReadBlockList)->mObj);
    acpListDeleteNode(&sBlock->mListNode);
    CM_ASSERT(CMI_SOURCE, aCtx->mLink->mPeerOp->mFreeBlock(aCtx->mLink, sBlock) == ACI_SUCCESS,
              "aCtx->mLink->mPeerOp->mFreeBlock(aCtx->mLink, sBlock) == ACI_SUCCESS");
  }
}

// The current read block joins the blocks the message still references.
void sHoldReadBlock(cmiProtocolContext* aCtx) {
  // mIsAddReadBlock keeps a block that is already on the list from being appended a second time
  // through its embedded node.
  if (aCtx->mReadBlock != nullptr && aCtx->mIsAddReadBlock == ACP_FALSE) {
    acpListAppendNode(&aCtx->mReadBlockList, &aCtx->mReadBlock->mListNode);
    aCtx->mIsAddReadBlock = ACP_TRUE;
  }
}

// After a failed block write: every block of the message goes back.
void sDropWriteBlocks(cmiProtocolContext* aCtx) {
  // Queued blocks go back first, then the current write block; the count and sequence then
  // restart, so the next message begins at sequence 0 with an empty queue.
  while (acpListIsEmpty(&aCtx->mWriteBlockList) == ACP_FALSE) {
    cmbBlock* sBlock = static_cast<cmbBlock*>(acpListGetFirstNode(&aCtx->mWriteBlockList)->mObj);
    acpListDeleteNode(&sBlock->mListNode);
    CM_ASSERT(CMI_SOURCE, aCtx->mLink->mPeerOp->mFreeBlock(aCtx->mLink, sBlock) == ACI_SUCCESS,
              "aCtx->mLink->mPeerOp->mFreeBlock(aCtx->mLink, sBlock) == ACI_SUCCESS");
  }
  aCtx->mListLength = 0;
  if (aCtx->mWriteBlock != nullptr) {
    CM_ASSERT(CMI_SOURCE, aCtx->mLink->mPeerOp->mFreeBlock(aCtx->mLink, aCtx->mWriteBlock) == ACI_SUCCESS,
              "aCtx->mLink->mPeerOp->mFreeBlock(aCtx->mLink, aCtx->mWriteBlock) == ACI_SUCCESS");
    aCtx->mWriteBlock = nullptr;
  }
  aCtx->mWriteHeader.mSequenceNo = 0;
}

// Sends the write block; a link that has not yet seen the peer's format
// does not take sent blocks back, so they are returned here.
ACI_RC sWriteBlock(cmiProtocolContext* aCtx, acp_bool_t aIsLastBlock) {
  cmbBlock* sBlock = aCtx->mWriteBlock;
  // sLinkFrees is true only for a link of the V6 header kind; for any other link the block is
  // freed here once it has gone out.
  const bool sLinkFrees = aCtx->mLink->mLink.mHeaderKind == CMN_LINK_HEADER_KIND_V6;
  // The data size is fixed at the cursor before the header is written, so the header describes
  // exactly what was marshalled.
  sBlock->mDataSize = sBlock->mCursor;
  (void)cmpHeaderWrite(&aCtx->mWriteHeader, sBlock);
  bool sQueue = false;
  // Older queued blocks are tried first so blocks leave in sequence order; if the link would block
  // and the queue may still grow, this block is queued without a send attempt of its own.
  if (cmiFlushPending(aCtx, sLinkFrees, sMayQueueWrite, &sQueue) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (!sQueue) {
    if (cmiSendOrQueue(aCtx, sBlock, sMayQueueWrite, &sQueue) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // A queued block must stay alive until cmiFlushPending sends it, so it is freed here only when
    // it went out and the link does not free it.
    if (!sQueue && !sLinkFrees) {
      cmiFreeBlock(aCtx, sBlock);
    }
  }
  if (sQueue) {
    acpListAppendNode(&aCtx->mWriteBlockList, &sBlock->mListNode);
    aCtx->mListLength++;
  }
  // The block now belongs to the link or to the queue; the next write allocates a new one.
  aCtx->mWriteBlock = nullptr;
  // Example: a message of three blocks goes out with sequence 0, 1 and 2 (the last ORed with the
  // last flag), and the counter then restarts at 0.
  if (aIsLastBlock == ACP_FALSE) {
    aCtx->mWriteHeader.mSequenceNo++;
    return ACI_SUCCESS;
  }
  aCtx->mWriteHeader.mSequenceNo = 0;
  // The last block waits for every queued block before the request is reported complete.
  if (cmiFlushPendingAll(aCtx, sLinkFrees) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  return aCtx->mLink->mPeerOp->mReqComplete(aCtx->mLink);
}

// Reads one operation into aProtocol, following it across blocks.
ACI_RC sReadProtocolInternal(cmiProtocolContext* aCtx, cmiProtocol* aProtocol, acp_time_t aTimeout) {
  cmbBlock* sBlock = aCtx->mReadBlock;
  cmpModule* sModule = aCtx->mModule;
  // The id byte is consumed even when it is refused or does not match, so the cursor always sits
  // after it on return.
  const acp_uint8_t sOpID = sBlock->mData[sBlock->mCursor++];
  if (aCtx->mMarshalState.mStep == 0) {
    // An operation this client cannot unmarshal is refused like an unknown one.
    if (sOpID >= sModule->mOpMax || sModule->mReadFunction[sOpID] == nullptr) {
      CM_SET_ERROR(CMI_SOURCE, cmERR_UNKNOWN_OPERATION);
      return ACI_FAILURE;
    }
    if (cmiInitializeProtocol(aProtocol, sModule, sOpID) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  } else if (sOpID != aProtocol->mOpID) {
    // A continued operation (nonzero step) must resume with the id it began with in the previous
    // block.
    CM_SET_ERROR(CMI_SOURCE, cmERR_INVALID_PROTOCOL_SEQUENCE);
    return ACI_FAILURE;
  }
  for (;;) {
    // The read function advances mMarshalState; step 0 after the call means the operation is
    // complete, any other step means its fields continue in a later block.
    if (sModule->mReadFunction[aProtocol->mOpID](aCtx->mReadBlock, aProtocol, &aCtx->mMarshalState) !=
        ACI_SUCCESS) {
      // Clearing the step on failure makes the next read treat its first byte as a new operation.
      aCtx->mMarshalState.mStep = 0;
      return ACI_FAILURE;
    }
    if (aCtx->mMarshalState.mStep == 0) {
      return ACI_SUCCESS;
    }
    // The operation continues in the next non-empty block, which must
    // start with the same operation id.
    do {
      // The block being left holds earlier fields of the operation, so it is held until the
      // message is released; blocks that arrive empty are passed over by the loop condition.
      sHoldReadBlock(aCtx);
      if (cmiReadBlock(aCtx, aTimeout) != ACI_SUCCESS) {
        aCtx->mMarshalState.mStep = 0;
        return ACI_FAILURE;
      }
    } while (aCtx->mReadBlock->mCursor >= aCtx->mReadBlock->mDataSize);
    cmbBlock* sNext = aCtx->mReadBlock;
    if (sNext->mData[sNext->mCursor++] != aProtocol->mOpID) {
      aCtx->mMarshalState.mStep = 0;
      CM_SET_ERROR(CMI_SOURCE, cmERR_INVALID_PROTOCOL_SEQUENCE);
      return ACI_FAILURE;
    }
  }
}

// The read block has nothing left: hold it and read the next one.
ACI_RC sNextBlockIfUsedUp(cmiProtocolContext* aCtx, acp_time_t aTimeout) {
  // A null block (nothing read yet, or dropped after a reply) and a used-up block both lead to a
  // read; blocks that arrive empty are passed over too.
  while (aCtx->mReadBlock == nullptr || aCtx->mReadBlock->mCursor >= aCtx->mReadBlock->mDataSize) {
    sHoldReadBlock(aCtx);
    if (cmiReadBlock(aCtx, aTimeout) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  return ACI_SUCCESS;
}

}  // namespace

ACI_RC cmiWriteProtocol(cmiProtocolContext* aCtx, cmiProtocol* aProtocol) {
  ACI_RC sResult = ACI_FAILURE;
  // Step 0 with nothing remaining: the write function starts the operation from its first field.
  cmpMarshalState sState = {0, 0};
  // The message's current block is reused while one is held; a new one comes from the link only
  // when none is.
  if (aCtx->mWriteBlock == nullptr && aCtx->mLink->mPeerOp->mAllocBlock(aCtx->mLink, &aCtx->mWriteBlock) !=
                                          ACI_SUCCESS) {
    aCtx->mWriteBlock = nullptr;
  } else if (aCtx->mModule == nullptr && aCtx->mWriteHeader.mA6.mModuleID >= CMP_MODULE_MAX) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_UNKNOWN_MODULE);
  } else {
    if (aCtx->mModule == nullptr) {
      aCtx->mModule = gCmpModuleClient[aCtx->mWriteHeader.mA6.mModuleID];
    }
    cmpModule* sModule = aCtx->mModule;
    if (aProtocol->mOpID >= sModule->mOpMax || sModule->mWriteFunction[aProtocol->mOpID] == nullptr) {
      CM_SET_ERROR(CMI_SOURCE, cmERR_UNKNOWN_OPERATION);
    } else {
      for (;;) {
        cmbBlock* sBlock = aCtx->mWriteBlock;
        // A full block skips marshalling and goes straight to being sent; the operation then
        // continues in a fresh block.
        if (sBlock->mCursor < sBlock->mBlockSize) {
          // sFresh and sBefore record whether this pass began on an empty block and where the
          // marshal state stood, for the no-progress check below.
          const bool sFresh = sBlock->mCursor == CMP_HEADER_SIZE;
          const cmpMarshalState sBefore = sState;
          // Every block an operation spans starts with its id; sReadProtocolInternal checks that
          // the ids match.
          sBlock->mData[sBlock->mCursor++] = aProtocol->mOpID;
          sBlock->mDataSize = sBlock->mCursor;
          if (sModule->mWriteFunction[aProtocol->mOpID](sBlock, aProtocol, &sState) != ACI_SUCCESS) {
            break;
          }
          if (sState.mStep == 0) {
            // Success is the finalize result; the block stays in the context for later operations
            // or for cmiFlushProtocol.
            sResult = cmiFinalizeProtocol(aProtocol);
            break;
          }
          // A field that cannot fit even an empty block would be sent
          // block after block for ever.
          if (sFresh && sBlock->mCursor == CMP_HEADER_SIZE + 1 && sBefore.mRemain == sState.mRemain &&
              (sBefore.mStep == sState.mStep || sBefore.mStep == 0)) {
            // The pass began on an empty block, wrote only the id byte, and neither the remaining
            // count nor the step moved (or the step merely left 0).
            CM_SET_ERROR(CMI_SOURCE, cmERR_MARSHAL_ERROR);
            break;
          }
        }
        // The filled block goes out as a non-last block; if the next allocation fails the loop
        // ends with sResult still failure.
        if (cmiWriteBlock(aCtx, ACP_FALSE) != ACI_SUCCESS ||
            aCtx->mLink->mPeerOp->mAllocBlock(aCtx->mLink, &aCtx->mWriteBlock) != ACI_SUCCESS) {
          break;
        }
      }
    }
  }
  // Each failure path finalizes the protocol here, so the caller never has to release it.
  if (sResult != ACI_SUCCESS) {
    CM_ASSERT(CMI_SOURCE, cmiFinalizeProtocol(aProtocol) == ACI_SUCCESS,
              "cmiFinalizeProtocol(aProtocol) == ACI_SUCCESS");
  }
  return sResult;
}

ACI_RC cmiWriteBlock(cmiProtocolContext* aCtx, acp_bool_t aIsLastBlock) {
  if (aIsLastBlock == ACP_TRUE) {
    // The last flag is set before the read blocks go back: once the reply ends, the request's
    // operations are no longer referenced.
    aCtx->mWriteHeader.mSequenceNo |= CMP_HEADER_LAST_BLOCK;
    // The current read block is held if it was not already, so sReleaseReadBlocks frees it with
    // the others.
    if (aCtx->mIsAddReadBlock == ACP_FALSE && aCtx->mReadBlock != nullptr) {
      sHoldReadBlock(aCtx);
      aCtx->mReadBlock = nullptr;  // the next read takes a new block
    }
    sReleaseReadBlocks(aCtx);
  }
  if (sWriteBlock(aCtx, aIsLastBlock) != ACI_SUCCESS) {
    // Any write failure discards the whole message, queued blocks included, and restarts the
    // sequence.
    sDropWriteBlocks(aCtx);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmiFlushProtocol(cmiProtocolContext* aCtx, acp_bool_t aIsLastBlock) {
  if (aCtx->mWriteBlock != nullptr) {
    return cmiWriteBlock(aCtx, aIsLastBlock);
  }
  // No block is held: either nothing was written since the last flush or a last block already went
  // out.
  const acp_uint32_t sSequence = aCtx->mWriteHeader.mSequenceNo;
  // Example: after two non-last blocks the sequence is 2 with no last flag, so an empty block
  // carrying the last flag is allocated and sent to end the message; at sequence 0 nothing of the
  // message has gone out.
  if (aIsLastBlock == ACP_FALSE || sSequence == 0 || (sSequence & CMP_HEADER_LAST_BLOCK) != 0) {
    return ACI_SUCCESS;
  }
  if (aCtx->mLink->mPeerOp->mAllocBlock(aCtx->mLink, &aCtx->mWriteBlock) != ACI_SUCCESS) {
    aCtx->mWriteBlock = nullptr;
    return ACI_FAILURE;
  }
  return cmiWriteBlock(aCtx, ACP_TRUE);
}

ACI_RC cmiReadBlock(cmiProtocolContext* aCtx, acp_time_t aTimeout) {
  // A disconnect flagged on the context refuses the read before the link is touched.
  if (aCtx->mIsDisconnect == ACP_TRUE) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_CONNECTION_CLOSED);
    return ACI_FAILURE;
  }
  // A link of the earlier format hands out blocks of its own: the current
  // one stays referenced by the message. Until the peer's format is known
  // the link fills the caller's block.
  if (aCtx->mLink->mLink.mHeaderKind == CMN_LINK_HEADER_KIND_V6) {
    sHoldReadBlock(aCtx);
  }
  // A new block is needed when none is held or the current one is held by the message; for a
  // V6-kind link the pointer stays null and the link supplies the block.
  if (aCtx->mReadBlock == nullptr || aCtx->mIsAddReadBlock == ACP_TRUE) {
    aCtx->mReadBlock = nullptr;
    if (aCtx->mLink->mLink.mHeaderKind != CMN_LINK_HEADER_KIND_V6 &&
        aCtx->mLink->mPeerOp->mAllocBlock(aCtx->mLink, &aCtx->mReadBlock) != ACI_SUCCESS) {
      aCtx->mReadBlock = nullptr;
      return ACI_FAILURE;
    }
  }
  // The block received next is not yet held.
  aCtx->mIsAddReadBlock = ACP_FALSE;
  if (aCtx->mLink->mPeerOp->mRecv(aCtx->mLink, &aCtx->mReadBlock, &aCtx->mReadHeader, aTimeout) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  cmpHeader* sHeader = &aCtx->mReadHeader;
  // The expected number counts the blocks of the current message: 0 for its first block, one more
  // per block, and back to 0 after a block with the last flag.
  if ((sHeader->mSequenceNo & CMP_HEADER_SEQUENCE_MASK) != aCtx->mCmSeqNo) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_INVALID_PROTOCOL_SEQUENCE);
    return ACI_FAILURE;
  }
  aCtx->mCmSeqNo = (sHeader->mSequenceNo & CMP_HEADER_LAST_BLOCK) != 0 ? 0 : aCtx->mCmSeqNo + 1;
  // The module id indexes gCmpModuleClient, so it is bound-checked first.
  if (sHeader->mA6.mModuleID >= CMP_MODULE_MAX) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_UNKNOWN_MODULE);
    return ACI_FAILURE;
  }
  aCtx->mModule = gCmpModuleClient[sHeader->mA6.mModuleID];
  // A reply goes back to the sender in its format: the session ids swap.
  aCtx->mWriteHeader.mHeaderVersion = sHeader->mHeaderVersion;
  aCtx->mWriteHeader.mA6.mModuleID = sHeader->mA6.mModuleID;
  aCtx->mWriteHeader.mA6.mModuleVersion = sHeader->mA6.mModuleVersion;
  aCtx->mWriteHeader.mA6.mSourceSessionID = sHeader->mA6.mTargetSessionID;
  aCtx->mWriteHeader.mA6.mTargetSessionID = sHeader->mA6.mSourceSessionID;
  return ACI_SUCCESS;
}

ACI_RC cmiReadProtocol(cmiProtocolContext* aCtx, cmiProtocol* aProtocol, acp_time_t aTimeout) {
  // Step 0 means no operation is split across blocks, so the previous message's blocks can go back
  // and the link is told its response was consumed; in the middle of a split operation this is
  // skipped.
  if (aCtx->mMarshalState.mStep == 0) {
    sReleaseReadBlocks(aCtx);
    if (aCtx->mLink->mPeerOp->mResComplete(aCtx->mLink) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  for (;;) {
    if (sNextBlockIfUsedUp(aCtx, aTimeout) != ACI_SUCCESS ||
        sReadProtocolInternal(aCtx, aProtocol, aTimeout) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // Operations of any module but the base module go to the caller; base-module operations are
    // handled by their callback here, with no user context, and the loop reads on.
    if (aCtx->mModule->mModuleID != CMP_MODULE_BASE) {
      return ACI_SUCCESS;
    }
    const ACI_RC sResult =
        aCtx->mModule->mCallbackFunction[aProtocol->mOpID](aCtx, aProtocol, aCtx->mOwner, nullptr);
    // Finalized even when the callback failed, so the protocol is released either way.
    const ACI_RC sFinal = cmiFinalizeProtocol(aProtocol);
    if (sResult != ACI_SUCCESS || sFinal != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
}

ACI_RC cmiReadProtocolAndCallback(cmiProtocolContext* aCtx, void* aUserContext, acp_time_t aTimeout) {
  for (;;) {
    if (sNextBlockIfUsedUp(aCtx, aTimeout) != ACI_SUCCESS ||
        sReadProtocolInternal(aCtx, &aCtx->mProtocol, aTimeout) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // Every operation, whatever its module, is dispatched to its callback with the caller's user
    // context.
    const ACI_RC sResult = aCtx->mModule->mCallbackFunction[aCtx->mProtocol.mOpID](aCtx, &aCtx->mProtocol,
                                                                                  aCtx->mOwner, aUserContext);
    const ACI_RC sFinal = cmiFinalizeProtocol(&aCtx->mProtocol);
    // The callback's own result is returned unchanged, ahead of the finalize result.
    if (sResult != ACI_SUCCESS) {
      return sResult;
    }
    if (sFinal != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    cmbBlock* sBlock = aCtx->mReadBlock;
    // The message ends when the current block is used up and carries the last flag: its blocks are
    // released, the pointer cleared so the next read takes a new block, and the link told the
    // response is complete.
    if (sBlock != nullptr && sBlock->mCursor >= sBlock->mDataSize &&
        (aCtx->mReadHeader.mSequenceNo & CMP_HEADER_LAST_BLOCK) != 0) {
      sHoldReadBlock(aCtx);
      sReleaseReadBlocks(aCtx);
      aCtx->mReadBlock = nullptr;
      return aCtx->mLink->mPeerOp->mResComplete(aCtx->mLink);
    }
  }
}
