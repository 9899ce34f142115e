// Protocol contexts: preparation and release, argument records, capacity
// checks and the compression switches.
#include "cmiPrivate.h"

namespace {

// Summed in 64 bits: a size near 2^32 must not wrap into "fits".
acp_bool_t sFits(cmiProtocolContext* aCtx, acp_uint32_t aSize, acp_uint32_t aHeader) {
  // Without a write block the check assumes an empty block, as if the cursor were 16.
  const acp_uint64_t sCursor = aCtx->mWriteBlock != nullptr ? aCtx->mWriteBlock->mCursor : CMP_HEADER_SIZE;
  // With an empty block and a 6-byte value header, 16 + 6 + 856 = 878, so sizes up to 32767 - 878
  // = 31889 fit.
  return static_cast<acp_uint64_t>(aSize) + sCursor + aHeader + CMI_CHECK_RESERVE <= 32767 ? ACP_TRUE : ACP_FALSE;
}

// Each block is unlinked before it is freed and goes back through the link's mFreeBlock, not the
// pool. A refusal stops the process.
void sReturnReadBlocks(cmiProtocolContext* aCtx) {
  while (acpListIsEmpty(&aCtx->mReadBlockList) == ACP_FALSE) {
    cmbBlock* sBlock = static_cast<cmbBlock*>(acpListGetFirstNode(&aCtx->mReadBlockList)->mObj);
    acpListDeleteNode(&sBlock->mListNode);
    CM_ASSERT(CMI_SOURCE, aCtx->mLink->mPeerOp->mFreeBlock(aCtx->mLink, sBlock) == ACI_SUCCESS,
              "aCtx->mLink->mPeerOp->mFreeBlock(aCtx->mLink, sBlock) == ACI_SUCCESS");
  }
}

}  // namespace

ACI_RC cmiMakeCmBlockNull(cmiProtocolContext* aCtx) {
  aCtx->mLink = nullptr;
  aCtx->mReadBlock = nullptr;
  aCtx->mWriteBlock = nullptr;
  return ACI_SUCCESS;
}

ACI_RC cmiAllocCmBlock(cmiProtocolContext* aCtx, acp_uint8_t aModuleID, cmnLink* aLink, void* aOwner) {
  // No error record is set. A context that already holds a read block is refused without being
  // touched.
  if (aLink == nullptr || aCtx->mReadBlock != nullptr) {
    return ACI_FAILURE;
  }
  CM_ASSERT(CMI_SOURCE, aModuleID < CMP_MODULE_MAX, "aModuleID < CMP_MODULE_MAX");
  aCtx->mLink = reinterpret_cast<cmnLinkPeer*>(aLink);
  aCtx->mOwner = aOwner;
  aCtx->mModule = gCmpModuleClient[aModuleID];
  aCtx->mIsAddReadBlock = ACP_FALSE;
  aCtx->mSession = nullptr;
  // Both blocks come from this one pool, and cmiFreeCmBlock returns them to the same pool.
  cmbPool* sPool = cmiPool(aCtx);
  if (sPool->mOp->mAllocBlock(sPool, &aCtx->mReadBlock) != ACI_SUCCESS) {
    aCtx->mReadBlock = nullptr;
    return ACI_FAILURE;
  }
  if (sPool->mOp->mAllocBlock(sPool, &aCtx->mWriteBlock) != ACI_SUCCESS) {
    (void)sPool->mOp->mFreeBlock(sPool, aCtx->mReadBlock);
    // After a partial failure the context holds no blocks, so the null read block lets a later
    // cmiAllocCmBlock try again.
    aCtx->mReadBlock = nullptr;
    aCtx->mWriteBlock = nullptr;
    return ACI_FAILURE;
  }
  cmiResetWriteBlock(aCtx->mWriteBlock);
  (void)cmpHeaderInitialize(&aCtx->mWriteHeader);
  (void)cmpHeaderInitialize(&aCtx->mReadHeader);
  // The marshal state is cleared so the first read starts a fresh operation rather than resuming a
  // half-read one.
  aCtx->mMarshalState.mStep = 0;
  aCtx->mMarshalState.mRemain = 0;
  // No argument is pending, so the first cmiFinalizeProtocol on this context does nothing.
  aCtx->mProtocol.mFinalizeFunction = cmpArgNULL;
  acpListInit(&aCtx->mReadBlockList);
  acpListInit(&aCtx->mWriteBlockList);
  aCtx->mListLength = 0;
  aCtx->mCmSeqNo = 0;
  aCtx->mIsDisconnect = ACP_FALSE;
  aCtx->mSessionCloseNeeded = ACP_FALSE;
  aCtx->mCompressFlag = ACP_FALSE;
  return ACI_SUCCESS;
}

// Without a link the call fails with no error record and leaves the blocks where they are.
ACI_RC cmiFreeCmBlock(cmiProtocolContext* aCtx) {
  if (aCtx->mLink == nullptr) {
    return ACI_FAILURE;
  }
  cmbPool* sPool = cmiPool(aCtx);
  // Any header kind other than V6 takes the current-format path.
  if (aCtx->mLink->mLink.mHeaderKind != CMN_LINK_HEADER_KIND_V6) {
    CM_ASSERT(CMI_SOURCE, aCtx->mReadBlock != nullptr && aCtx->mWriteBlock != nullptr,
              "aCtx->mReadBlock != NULL && aCtx->mWriteBlock != NULL");
    ACI_RC sResult = ACI_SUCCESS;
    // A write block holding only the header (cursor 16) is not sent.
    if (aCtx->mWriteBlock->mCursor > CMP_HEADER_SIZE) {
      sResult = cmiSend(aCtx, ACP_TRUE);
    }
    // Blocks still queued on a link that never drained go back as well.
    while (acpListIsEmpty(&aCtx->mWriteBlockList) == ACP_FALSE) {
      cmbBlock* sBlock = static_cast<cmbBlock*>(acpListGetFirstNode(&aCtx->mWriteBlockList)->mObj);
      acpListDeleteNode(&sBlock->mListNode);
      (void)sPool->mOp->mFreeBlock(sPool, sBlock);
    }
    // The counter is reset to match the now-empty pending list.
    aCtx->mListLength = 0;
    (void)sPool->mOp->mFreeBlock(sPool, aCtx->mReadBlock);
    (void)sPool->mOp->mFreeBlock(sPool, aCtx->mWriteBlock);
    // The block pointers are cleared so cmiAllocCmBlock can prepare this context again. The send's
    // result is returned only after every block is back.
    aCtx->mReadBlock = nullptr;
    aCtx->mWriteBlock = nullptr;
    return sResult;
  }

  // Earlier format: the read block belongs to the link's message.
  if (aCtx->mReadBlock != nullptr && aCtx->mIsAddReadBlock == ACP_FALSE) {
    // The read block joins the list only if it is not already on it, so sReturnReadBlocks frees it
    // once.
    acpListAppendNode(&aCtx->mReadBlockList, &aCtx->mReadBlock->mListNode);
  }
  aCtx->mReadBlock = nullptr;
  aCtx->mIsAddReadBlock = ACP_TRUE;
  ACI_RC sResult = ACI_SUCCESS;
  if (aCtx->mWriteBlock != nullptr) {
    // A write block still held is sent as the last block; cmiWriteBlock leaves the context without
    // one.
    sResult = cmiWriteBlock(aCtx, ACP_TRUE);
  } else if (aCtx->mWriteHeader.mSequenceNo != 0 &&
             (aCtx->mWriteHeader.mSequenceNo & CMP_HEADER_LAST_BLOCK) == 0) {
    // No write block, but a message is open: a non-zero sequence whose last-block bit (bit 31) is
    // clear. Flushing closes that message.
    sResult = cmiFlushProtocol(aCtx, ACP_TRUE);
  }
  // The argument is finalized whatever the send returned; a finalize failure stops the process.
  CM_ASSERT(CMI_SOURCE, cmiFinalizeProtocol(&aCtx->mProtocol) == ACI_SUCCESS,
            "cmiFinalizeProtocol(&aCtx->mProtocol) == ACI_SUCCESS");
  // The read blocks go back last, whatever the send or flush result.
  sReturnReadBlocks(aCtx);
  return sResult;
}

ACI_RC cmiSetProtocolContextLink(cmiProtocolContext* aCtx, cmnLink* aLink) {
  aCtx->mLink = reinterpret_cast<cmnLinkPeer*>(aLink);
  return ACI_SUCCESS;
}

ACI_RC cmiInitializeProtocol(cmiProtocol* aProtocol, cmpModule* aModule, acp_uint8_t aOpID) {
  aProtocol->mOpID = aOpID;
  // The finalize function is installed before the initialize runs. It is cleared again on failure,
  // so a half-built argument is never finalized.
  aProtocol->mFinalizeFunction = aModule->mArgFinalizeFunction[aOpID];
  cmpArgFunction sInitialize = aModule->mArgInitializeFunction[aOpID];
  if (sInitialize != cmpArgNULL && sInitialize(aProtocol) != ACI_SUCCESS) {
    aProtocol->mFinalizeFunction = cmpArgNULL;
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmiInitializeProtocolNullFinalization(cmiProtocol* aProtocol) {
  aProtocol->mFinalizeFunction = cmpArgNULL;
  return ACI_SUCCESS;
}

ACI_RC cmiFinalizeProtocol(cmiProtocol* aProtocol) {
  cmpArgFunction sFinalize = aProtocol->mFinalizeFunction;
  if (sFinalize == cmpArgNULL) {
    return ACI_SUCCESS;
  }
  // The pointer is cleared before the call, so a second call does nothing even when this finalize
  // fails.
  aProtocol->mFinalizeFunction = cmpArgNULL;
  return sFinalize(aProtocol);
}

ACI_RC cmiEnableCompress(cmiProtocolContext* aCtx) {
  aCtx->mCompressFlag = ACP_TRUE;
  return ACI_SUCCESS;
}

ACI_RC cmiDisableCompress(cmiProtocolContext* aCtx) {
  aCtx->mCompressFlag = ACP_FALSE;
  return ACI_SUCCESS;
}

// Variable and binary values carry a 6-byte header; bit and nibble values carry 9.
acp_bool_t cmiCheckInVariable(cmiProtocolContext* aCtx, acp_uint32_t aSize) { return sFits(aCtx, aSize, 6); }
acp_bool_t cmiCheckInBinary(cmiProtocolContext* aCtx, acp_uint32_t aSize) { return sFits(aCtx, aSize, 6); }
acp_bool_t cmiCheckInBit(cmiProtocolContext* aCtx, acp_uint32_t aSize) { return sFits(aCtx, aSize, 9); }
acp_bool_t cmiCheckInNibble(cmiProtocolContext* aCtx, acp_uint32_t aSize) { return sFits(aCtx, aSize, 9); }
