// The connect handshake of the current format.
#include <cstring>

#include "cmbEndian.h"
#include "cmiPrivate.h"

namespace {

// The request: DB Handshake (72), module db, then the protocol's fixed
// version bytes.
constexpr acp_uint8_t sHandshakeRequest[] = {CMP_OP_DB_Handshake, CMP_MODULE_DB, 7, 1, 3, 0};
constexpr acp_uint8_t sReplyOk = CMP_OP_DB_HandshakeResult;  // 73
constexpr acp_uint8_t sReplyError = CMP_OP_DB_ErrorResult;   // 1
// Error reply after its id: [op][index:2][code:4][length:2][message].
constexpr acp_uint32_t sErrorFixedSize = 1 + 2 + 4 + 2;

// Shuts the link down in both directions, then closes it. Both results are ignored because this
// runs only on paths that already return failure.
void sDropLink(cmiProtocolContext* aCtx) {
  (void)aCtx->mLink->mPeerOp->mShutdown(aCtx->mLink, CMN_DIRECTION_RDWR);
  (void)aCtx->mLink->mLink.mOp->mClose(&aCtx->mLink->mLink);
}

// Reads the server's answer from the read block. Every field is checked
// against the bytes received: a reply cut short is a protocol error, and
// only message bytes that arrived are copied.
ACI_RC sReadAnswer(cmiProtocolContext* aCtx) {
  cmbBlock* sBlock = aCtx->mReadBlock;
  // An empty reply (cursor equal to data size, for example both 16) has no reply id to read, so it
  // counts as a protocol error.
  if (sBlock->mCursor >= sBlock->mDataSize) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_PROTOCOL_ERROR);
    return ACI_FAILURE;
  }
  const acp_uint8_t sReply = sBlock->mData[sBlock->mCursor++];
  if (sReply == sReplyOk) {
    return ACI_SUCCESS;
  }
  // Both the fixed fields and the id are checked before anything is read. For example, data size
  // 20 with the cursor at 17 after the id leaves 3 bytes, fewer than 9, so the reply is rejected.
  if (sReply != sReplyError || static_cast<acp_uint32_t>(sBlock->mDataSize - sBlock->mCursor) < sErrorFixedSize) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_PROTOCOL_ERROR);
    return ACI_FAILURE;
  }
  // Skips the op byte and the 2-byte index; the 4-byte code and the 2-byte length follow.
  const acp_uint8_t* sField = sBlock->mData + sBlock->mCursor + 1 + 2;
  const acp_uint32_t sCode = cmbGetU32(sField);
  const acp_uint32_t sLength = cmbGetU16(sField + 4);
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + sErrorFixedSize);
  const acp_uint32_t sPresent = static_cast<acp_uint32_t>(sBlock->mDataSize - sBlock->mCursor);
  // The copy is the smaller of the declared length and the bytes actually present, then capped at
  // 2047. For example, a declared length of 5000 with 4000 bytes present copies 2047, which fits
  // sMessage with its terminator.
  acp_uint32_t sCopy = sLength < sPresent ? sLength : sPresent;
  if (sCopy > CMI_CONNECT_MESSAGE_MAX) {
    sCopy = CMI_CONNECT_MESSAGE_MAX;
  }
  acp_char_t sMessage[CMI_CONNECT_MESSAGE_MAX + 1];
  memcpy(sMessage, sBlock->mData + sBlock->mCursor, sCopy);
  sMessage[sCopy] = '\0';
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + sCopy);
  // Raises the server's own error code with the copied text, attributed to this source and line.
  aciSetErrorFileLine(aciSetErrorCodeAndMsg(sCode, sMessage), CMI_SOURCE, __LINE__);
  return ACI_FAILURE;
}

ACI_RC sHandshake(cmiProtocolContext* aCtx, acp_time_t aTimeout) {
  // Both sequences restart at 0, so the request is the first block the peer sees on this
  // connection.
  aCtx->mWriteHeader.mSequenceNo = 0;
  aCtx->mCmSeqNo = 0;
  if (aCtx->mLink->mPeerOp->mHandshake(aCtx->mLink) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  cmbBlock* sBlock = aCtx->mWriteBlock;
  // Writes at the write block's cursor, which must be 16 (empty, as cmiAllocCmBlock or cmiSend
  // leave it), so the request follows the header.
  memcpy(sBlock->mData + sBlock->mCursor, sHandshakeRequest, sizeof(sHandshakeRequest));
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + sizeof(sHandshakeRequest));
  // The data size is set to the cursor, so the send covers the header plus 6 bytes (22).
  sBlock->mDataSize = sBlock->mCursor;
  // Sent as a last block, then exactly one reply block is awaited; cmiRecvNext leaves the read
  // cursor at 16, where sReadAnswer starts.
  if (cmiSend(aCtx, ACP_TRUE) != ACI_SUCCESS || cmiRecvNext(aCtx, aTimeout) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  return sReadAnswer(aCtx);
}

}  // namespace

ACI_RC cmiConnect(cmiProtocolContext* aCtx, cmnLinkConnectArg* aConnectArg, acp_time_t aTimeout,
                  acp_sint32_t aOption) {
  // Checked before any link call, so a context of another module leaves the link untouched.
  if (aCtx->mModule->mModuleID != CMP_MODULE_DB) {
    CM_SET_ERROR(CMI_SOURCE, cmERR_PROTOCOL_ERROR);
    return ACI_FAILURE;
  }
  // A failed connect returns without shutting down or closing the link.
  if (aCtx->mLink->mPeerOp->mConnect(aCtx->mLink, aConnectArg, aTimeout, aOption) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (sHandshake(aCtx, aTimeout) != ACI_SUCCESS) {
    sDropLink(aCtx);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

// There is no module check and no request exchange; only the link's own handshake runs after the
// connect.
ACI_RC cmiConnectWithoutData(cmiProtocolContext* aCtx, cmnLinkConnectArg* aConnectArg, acp_time_t aTimeout,
                             acp_sint32_t aOption) {
  if (aCtx->mLink->mPeerOp->mConnect(aCtx->mLink, aConnectArg, aTimeout, aOption) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (aCtx->mLink->mPeerOp->mHandshake(aCtx->mLink) != ACI_SUCCESS) {
    sDropLink(aCtx);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}
