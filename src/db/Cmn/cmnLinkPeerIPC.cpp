// The IPC peer link: tables, block transfer, shutdown, close and the IPC
// dispatcher's wait (the handshake is in cmnLinkPeerIPCHandshake.cpp).
#include "cmnLinkPeerIPC.h"

#include <sys/select.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "cmbError.h"
#include "cmbShm.h"
#include "cmnIpcAttachment.h"
#include "cmnLinkPeerIPCPrivate.h"
#include "cmnLinkPeerSock.h"
#include "cmnSock.h"
#include "cmpHeader.h"

namespace {

constexpr const acp_char_t* sSource = CMN_IPC_SOURCE;
constexpr acp_time_t sWriteRetryMicros = 1000;  // the IPC dispatcher's pause for a timed write wait

// Usable means connected and handshaken. Close clears mConnectFlag, so after a close both send and
// receive fail here without recording an error.
bool sUsable(const cmnLinkDescIPC* aDesc) {
  return aDesc->mConnectFlag == ACP_TRUE && aDesc->mHandshakeFlag == ACP_TRUE;
}

// The channel is still this link's while its record carries our ticket.
bool sOwnsChannel(const cmnLinkPeerIPC* aLink) {
  // A null record means no handshake has succeeded yet, or the link was finalized; either way no
  // channel is owned.
  if (aLink->mChannelInfo == nullptr) {
    return false;
  }
  // The acquire load sees a ticket the server changed in the shared segment. A change means the
  // channel was handed on, so the link must neither post to nor read from it.
  const acp_uint32_t* sTicket = reinterpret_cast<const acp_uint32_t*>(aLink->mChannelInfo + CMN_IPC_TICKET_OFFSET);
  return __atomic_load_n(sTicket, __ATOMIC_ACQUIRE) == aLink->mDesc.mTicketNum;
}

ACI_RC sSemFail(acp_sint32_t aErrno) {
  errno = aErrno;
  CM_SET_ERROR(sSource, cmERR_SEMOP_FAIL);
  return ACI_FAILURE;
}

ACI_RC sClosed() {
  CM_SET_ERROR(sSource, cmERR_CONNECTION_CLOSED);
  return ACI_FAILURE;
}

// Performs the entries in order, stopping at the first failure.
ACI_RC sPost(cmnLinkDescIPC* aDesc, std::initializer_list<acp_uint32_t> aEntries) {
  for (acp_uint32_t sEntry : aEntries) {
    const acp_sint32_t sRC = cmnIpcSemOp(aDesc, sEntry, 1);
    if (sRC != 0) {
      return sSemFail(sRC);
    }
  }
  return ACI_SUCCESS;
}

}  // namespace

// Positional aggregate initialisation: the order of these entries must follow the member order of
// cmnLinkOP, or the wrong function is called.
const cmnLinkOP gCmnLinkPeerClientOpIPC = {
    "IPC-PEER-CLIENT",
    cmnLinkPeerInitializeClientIPC,
    cmnLinkPeerFinalizeIPC,
    cmnLinkPeerCloseClientIPC,
    cmnLinkPeerGetSockIPC,
    cmnLinkPeerGetDispatchInfoIPC,
    cmnLinkPeerSetDispatchInfoIPC,
};

// Same as above for cmnLinkPeerOP: entry order must follow the member order.
const cmnLinkPeerOP gCmnLinkPeerPeerClientOpIPC = {
    cmnLinkPeerSetBlockingModeIPC,
    cmnLinkPeerGetInfoIPC,
    cmnLinkPeerGetDescIPC,
    cmnLinkPeerConnectIPC,
    cmnLinkPeerSetOptionsIPC,
    cmnLinkPeerAllocChannelClientIPC,
    cmnLinkPeerHandshakeClientIPC,
    cmnLinkPeerShutdownClientIPC,
    cmnLinkPeerRecvClientIPC,
    cmnLinkPeerSendClientIPC,
    cmnLinkPeerReqCompleteIPC,
    cmnLinkPeerResCompleteIPC,
    cmnLinkPeerCheckClientIPC,
    cmnLinkPeerHasPendingRequestIPC,
    cmnLinkPeerAllocBlockClientIPC,
    cmnLinkPeerFreeBlockClientIPC,
};

acp_sint32_t cmnIpcSemOp(cmnLinkDescIPC* aDesc, acp_uint32_t aEntry, acp_uint32_t aCount) {
  // With aCount 2 the kernel performs entries aEntry and aEntry+1 as one atomic operation. An
  // interrupted call is retried, and any other failure returns its errno, not -1.
  while (semop(aDesc->mSemID, &aDesc->mSemOp[aEntry], aCount) != 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

cmnIpcServerState cmnIpcServerStateOf(cmnLinkDescIPC* aDesc) {
  // Entries 1 and 2 are sem 0 -1 without waiting, then +1. Success means sem 0 was positive (the
  // server's death raised it), and the value is left unchanged. EAGAIN, and any other error not
  // matched below, counts as alive.
  const acp_sint32_t sRC = cmnIpcSemOp(aDesc, CMN_IPC_SEMOP_SERVER_GONE_TEST, 2);
  if (sRC == 0) {
    return CMN_IPC_SERVER_GONE;
  }
  // The mSemID check keeps a link that never found its set from being reported as a removed set.
  if (aDesc->mSemID != -1 && (sRC == EIDRM || sRC == EINVAL)) {
    return CMN_IPC_SERVER_SET_REMOVED;
  }
  return CMN_IPC_SERVER_ALIVE;
}

void cmnLinkPeerSetOperation(cmnLinkDescIPC* aDesc) {
  // The handshake checks mUndoCount to lie in 1..32767 before storing it, so -sN always fits a
  // short. For example, an undo count of 5 makes entry 10 {2, -5, SEM_UNDO}.
  const short sN = static_cast<short>(gIpcShmInfo.mUndoCount);
  const short sUndo = SEM_UNDO;
  const short sNoWait = IPC_NOWAIT;
  // Entries for one semaphore are adjacent, so a pair such as 18 and 19 (wait -1, then +1) can go
  // as one semop. The header's enum indexes into this table and must stay in step with it.
  const struct sembuf sTable[CMN_IPC_SEM_OP_COUNT] = {
      {0, -1, sUndo},   {0, -1, sNoWait}, {0, 1, 0},      {0, 1, 0},     {1, -1, sUndo},   {1, -1, sNoWait},
      {1, 1, 0},        {1, -1, 0},       {1, 1, 0},      {1, 1, 0},     {2, static_cast<short>(-sN), sUndo},
      {2, -1, 0},       {2, 1, 0},        {3, static_cast<short>(-sN), sUndo}, {3, -1, 0},  {3, 1, 0},
      {4, static_cast<short>(-sN), sUndo}, {4, -1, sNoWait}, {4, -1, 0}, {4, 1, 0},  {4, 1, 0},
      {5, static_cast<short>(-sN), sUndo}, {5, -1, sNoWait}, {5, -1, 0}, {5, 1, 0},  {5, 1, 0},
  };
  memcpy(aDesc->mSemOp, sTable, sizeof(sTable));
}

ACI_RC cmnLinkPeerSyncClientIPC(cmnLinkDescIPC* aDesc) {
  const acp_sint32_t sRC = cmnIpcSemOp(aDesc, CMN_IPC_SEMOP_WAIT_BLOCK, 1);
  return sRC == 0 ? ACI_SUCCESS : sSemFail(sRC);
}

// The pool is taken first, so a failure leaves both operation tables uninstalled.
ACI_RC cmnLinkPeerClientMapIPC(cmnLink* aLink) {
  CM_ASSERT(sSource, aLink->mType == CMN_LINK_TYPE_PEER_CLIENT, "aLink->mType == CMN_LINK_TYPE_PEER_CLIENT");
  CM_ASSERT(sSource, aLink->mImpl == CMN_LINK_IMPL_IPC, "aLink->mImpl == CMN_LINK_IMPL_IPC");
  cmnLinkPeer* sPeer = reinterpret_cast<cmnLinkPeer*>(aLink);
  if (cmbPoolGetSharedPool(&sPeer->mPool, CMB_POOL_IMPL_IPC) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  aLink->mOp = &gCmnLinkPeerClientOpIPC;
  sPeer->mPeerOp = &gCmnLinkPeerPeerClientOpIPC;
  sPeer->mUserPtr = nullptr;
  return ACI_SUCCESS;
}

acp_uint32_t cmnLinkPeerClientSizeIPC() { return sizeof(cmnLinkPeerIPC); }

ACI_RC cmnLinkPeerInitializeClientIPC(cmnLink* aLink) {
  cmnLinkPeerIPC* sLink = cmnIpcLink(aLink);
  cmnLinkDescIPC* sDesc = &sLink->mDesc;
  // The -1 values distinguish "none" from a valid id or handle of 0. A mSemKey of -1 makes the
  // first handshake take the semget path that names the set size.
  memset(sDesc, 0, sizeof(*sDesc));
  sDesc->mSock.mHandle = -1;
  sDesc->mSock.mBlockMode = ACP_TRUE;
  sDesc->mSemKey = -1;
  sDesc->mSemID = -1;
  sDesc->mChannelID = -1;
  sLink->mAttachment = nullptr;
  sLink->mChannelInfo = nullptr;
  sLink->mServerBuffer = nullptr;
  sLink->mClientBuffer = nullptr;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerFinalizeIPC(cmnLink* aLink) {
  // Close runs before the release because its ownership test and posts read the channel record
  // inside the segment. The release may detach that segment.
  if (aLink->mOp->mClose(aLink) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  cmnLinkPeerIPC* sLink = cmnIpcLink(aLink);
  if (sLink->mAttachment != nullptr) {
    // Without the mutex the communication module has ended, and with it
    // every other thread's use of IPC links.
    const bool sLocked = gIpcMutexInit == ACP_TRUE && acpThrMutexLock(&gIpcMutex) == ACP_RC_SUCCESS;
    cmnIpcAttachmentRelease(sLink->mAttachment);
    if (sLocked) {
      CM_ASSERT(sSource, acpThrMutexUnlock(&gIpcMutex) == ACP_RC_SUCCESS,
                "ACP_RC_IS_SUCCESS(acpThrMutexUnlock(&gIpcMutex))");
    }
    sLink->mAttachment = nullptr;
    sLink->mChannelInfo = nullptr;
    sLink->mServerBuffer = nullptr;
    sLink->mClientBuffer = nullptr;
    // Cleared so that later send and receive fail as before a handshake, and so they no longer
    // touch the released pointers.
    sLink->mDesc.mHandshakeFlag = ACP_FALSE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerCloseClientIPC(cmnLink* aLink) {
  cmnLinkPeerIPC* sLink = cmnIpcLink(aLink);
  cmnLinkDescIPC* sDesc = &sLink->mDesc;
  if (sUsable(sDesc) && sOwnsChannel(sLink)) {
    // Close wakes the server with more than a block could post, and only
    // then says that the client has gone. A set that no longer exists has
    // nobody to tell: the close goes on, or the link could never be freed.
    struct sembuf sSteps[3] = {sDesc->mSemOp[CMN_IPC_SEMOP_BLOCK_TAKEN],
                               {2, static_cast<short>(CMN_IPC_CLOSE_POST), 0},
                               sDesc->mSemOp[CMN_IPC_SEMOP_RELEASE_CLIENT]};
    // Steps run in order: 5 +1, then 2 +100, then 1 +1. EINTR retries the same step.
    for (struct sembuf& sStep : sSteps) {
      acp_sint32_t sRC = 0;
      while (semop(sDesc->mSemID, &sStep, 1) != 0) {
        sRC = errno;
        if (sRC != EINTR) {
          break;
        }
        sRC = 0;
      }
      // A removed set ends the remaining steps, but the socket is still closed and the flag still
      // cleared.
      if (sRC == EIDRM || sRC == EINVAL) {
        break;
      }
      if (sRC != 0) {
        return sSemFail(sRC);
      }
    }
  }
  if (sDesc->mSock.mHandle != -1) {
    if (acpSockClose(&sDesc->mSock) != ACP_RC_SUCCESS) {
      return ACI_FAILURE;
    }
    sDesc->mSock.mHandle = -1;
  }
  sDesc->mConnectFlag = ACP_FALSE;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerGetSockIPC(cmnLink* aLink, acp_sock_t** aSock) {
  (void)aLink;
  *aSock = nullptr;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerGetDispatchInfoIPC(cmnLink* aLink, acp_sint32_t* aDispatchInfo) {
  (void)aLink;
  (void)aDispatchInfo;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetDispatchInfoIPC(cmnLink* aLink, acp_sint32_t aDispatchInfo) {
  (void)aLink;
  (void)aDispatchInfo;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetBlockingModeIPC(cmnLinkPeer* aLink, acp_bool_t aBlockingMode) {
  (void)aLink;
  (void)aBlockingMode;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerGetInfoIPC(cmnLinkPeer* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey) {
  (void)aLink;
  // All three accepted keys give the same text.
  if (aKey != CMN_LINK_INFO_ALL && aKey != CMN_LINK_INFO_IMPL && aKey != CMN_LINK_INFO_IPC_IMPL) {
    CM_SET_ERROR(sSource, cmERR_UNSUPPORTED_LINK_INFO_KEY);
    return ACI_FAILURE;
  }
  return cmnLinkPutInfoText(sSource, aBuffer, aBufferSize, "%s", "IPC");
}

ACI_RC cmnLinkPeerGetDescIPC(cmnLinkPeer* aLink, void** aDesc) {
  *aDesc = &cmnIpcLink(aLink)->mDesc;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerConnectIPC(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption) {
  (void)aOption;
  cmnLinkDescIPC* sDesc = &cmnIpcLink(aLink)->mDesc;
  // Only the socket is connected here; mHandshakeFlag stays as it was until the handshake.
  if (cmnLinkPeerSockConnectUNIX(&sDesc->mSock, &sDesc->mAddr, aArg->mTarget, aTimeout, sSource) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  sDesc->mConnectFlag = ACP_TRUE;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetOptionsIPC(cmnLinkPeer* aLink, acp_sint32_t aOption) {
  (void)aLink;
  (void)aOption;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerAllocChannelClientIPC(cmnLinkPeer* aLink, acp_sint32_t* aChannelID) {
  (void)aLink;
  (void)aChannelID;
  // Always a failure with no error record.
  return ACI_FAILURE;
}

ACI_RC cmnLinkPeerShutdownClientIPC(cmnLinkPeer* aLink, cmnDirection aDirection) {
  (void)aDirection;
  cmnLinkPeerIPC* sLink = cmnIpcLink(aLink);
  if (sLink->mDesc.mHandshakeFlag != ACP_TRUE || !sOwnsChannel(sLink)) {
    return ACI_SUCCESS;
  }
  // Posts 1, 5 and 2 in that order; the first failure stops the rest.
  return sPost(&sLink->mDesc,
               {CMN_IPC_SEMOP_RELEASE_CLIENT, CMN_IPC_SEMOP_BLOCK_TAKEN, CMN_IPC_SEMOP_BLOCK_SENT});
}

ACI_RC cmnLinkPeerRecvClientIPC(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout) {
  (void)aTimeout;
  cmnLinkPeerIPC* sLink = cmnIpcLink(aLink);
  cmnLinkDescIPC* sDesc = &sLink->mDesc;
  if (!sUsable(sDesc)) {
    return ACI_FAILURE;
  }
  if (!sOwnsChannel(sLink)) {
    return sClosed();
  }
  // Waits without limit for the server's post on 3.
  const acp_sint32_t sRC = cmnIpcSemOp(sDesc, CMN_IPC_SEMOP_WAIT_BLOCK, 1);
  if (sRC != 0) {
    return sSemFail(sRC);
  }
  // The server state is checked after the wait. A receive that finds sem 0 raised or the set
  // removed never reads the client buffer.
  switch (cmnIpcServerStateOf(sDesc)) {
    case CMN_IPC_SERVER_GONE:
      // Raised once more, so that every other waiter finds it too.
      (void)cmnIpcSemOp(sDesc, CMN_IPC_SEMOP_SERVER_GONE_MARK, 1);
      return sClosed();
    case CMN_IPC_SERVER_SET_REMOVED:
      return sClosed();
    case CMN_IPC_SERVER_ALIVE:
      break;
  }
  cmbBlock* sBlock = *aBlock;
  CM_ASSERT(sSource, sBlock->mBlockSize <= CMB_SHM_BUFFER_SIZE, "aBlock->mBlockSize <= CMB_SHM_BUFFER_SIZE");
  // The header is copied out first and only the copy is trusted: the
  // payload length it gives is bounded by the block (cmpHeaderRead).
  cmpHeader sHeader;
  // mDataSize is set to the header size so cmpHeaderRead sees exactly the header bytes.
  memcpy(sBlock->mData, sLink->mClientBuffer, CMP_HEADER_SIZE);
  sBlock->mDataSize = CMP_HEADER_SIZE;
  if (cmpHeaderRead(aLink, &sHeader, sBlock) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  memcpy(sBlock->mData + CMP_HEADER_SIZE, sLink->mClientBuffer + CMP_HEADER_SIZE, sHeader.mPayloadLength);
  // For a payload length of 100, mDataSize becomes CMP_HEADER_SIZE + 100. Blocks are at most 32768
  // bytes, which fits the 16-bit field.
  sBlock->mDataSize = static_cast<acp_uint16_t>(CMP_HEADER_SIZE + sHeader.mPayloadLength);
  // Only a non-final block is acknowledged on 5: the server waits for that post before writing the
  // next block of the message.
  if ((sHeader.mSequenceNo & CMP_HEADER_LAST_BLOCK) == 0 &&
      sPost(sDesc, {CMN_IPC_SEMOP_BLOCK_TAKEN}) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aHeader = sHeader;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSendClientIPC(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  cmnLinkPeerIPC* sLink = cmnIpcLink(aLink);
  cmnLinkDescIPC* sDesc = &sLink->mDesc;
  if (!sUsable(sDesc)) {
    return ACI_FAILURE;
  }
  if (!sOwnsChannel(sLink)) {
    return sClosed();
  }
  CM_ASSERT(sSource, aBlock->mDataSize <= CMB_SHM_BUFFER_SIZE, "aBlock->mDataSize <= CMB_SHM_BUFFER_SIZE");
  // The block's own header tells whether the server owes a token after it.
  // It is read before the token is taken, so a block that cannot be sent
  // costs no token.
  const acp_uint16_t sCursor = aBlock->mCursor;
  cmpHeader sHeader;
  const ACI_RC sParsed = cmpHeaderRead(aLink, &sHeader, aBlock);
  aBlock->mCursor = sCursor;
  if (sParsed != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (sDesc->mPrevWriteBuffer != nullptr) {
    // Without waiting: EAGAIN returns at once, and the dispatcher's write wait handles the pause.
    const acp_sint32_t sRC = cmnIpcSemOp(sDesc, CMN_IPC_SEMOP_TAKE_TOKEN, 1);
    if (sRC == EAGAIN) {
      // The server has not taken the previous block yet: nothing changed,
      // the same block goes again after a wait.
      errno = sRC;
      CM_SET_ERROR(sSource, cmERR_SOCKET_WOULD_BLOCK);
      return ACI_FAILURE;
    }
    if (sRC != 0) {
      return sSemFail(sRC);
    }
  }
  aBlock->mCursor = 0;
  // After the copy the cursor stands at the end of the data, marking the block as fully sent.
  memcpy(sLink->mServerBuffer, aBlock->mData, aBlock->mDataSize);
  aBlock->mCursor = aBlock->mDataSize;
  if (sPost(sDesc, {CMN_IPC_SEMOP_BLOCK_SENT}) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // A final block leaves mPrevWriteBuffer as it was. It is mReqComplete that clears it between
  // requests.
  if ((sHeader.mSequenceNo & CMP_HEADER_LAST_BLOCK) == 0) {
    sDesc->mPrevWriteBuffer = sLink->mServerBuffer;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerWaitSendClientIPC(cmnLinkPeer* aLink) {
  cmnLinkDescIPC* sDesc = &cmnIpcLink(aLink)->mDesc;
  // Entries 18 and 19 in one semop wait for sem 4 to be positive and give the unit straight back.
  // The token therefore remains for the next send's TAKE_TOKEN.
  const acp_sint32_t sRC = cmnIpcSemOp(sDesc, CMN_IPC_SEMOP_WAIT_TOKEN, 2);
  // Only EIDRM maps to a closed connection here; EINVAL and other errors give cmERR_SEMOP_FAIL.
  if (sRC == EIDRM) {
    return sClosed();
  }
  if (sRC != 0) {
    return sSemFail(sRC);
  }
  return cmnIpcServerStateOf(sDesc) == CMN_IPC_SERVER_ALIVE ? ACI_SUCCESS : sClosed();
}

ACI_RC cmnLinkPeerReqCompleteIPC(cmnLinkPeer* aLink) {
  // The next request's first block then skips the token on 4.
  cmnIpcLink(aLink)->mDesc.mPrevWriteBuffer = nullptr;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerResCompleteIPC(cmnLinkPeer* aLink) {
  cmnIpcLink(aLink)->mDesc.mPrevReadBuffer = nullptr;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerCheckClientIPC(cmnLinkPeer* aLink, acp_bool_t* aIsClosed) {
  // Any state other than alive, whether server gone or set removed, reports the link closed.
  if (cmnIpcServerStateOf(&cmnIpcLink(aLink)->mDesc) == CMN_IPC_SERVER_ALIVE) {
    *aIsClosed = ACP_FALSE;
    return ACI_SUCCESS;
  }
  *aIsClosed = ACP_TRUE;
  return sClosed();
}

acp_bool_t cmnLinkPeerHasPendingRequestIPC(cmnLinkPeer* aLink) {
  (void)aLink;
  return ACP_FALSE;
}

// Blocks come from the shared socket-layer allocator.
ACI_RC cmnLinkPeerAllocBlockClientIPC(cmnLinkPeer* aLink, cmbBlock** aBlock) { return cmnSockAllocBlock(aLink, aBlock); }

ACI_RC cmnLinkPeerFreeBlockClientIPC(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  // The block goes back to the pool the link took at map time.
  return aLink->mPool->mOp->mFreeBlock(aLink->mPool, aBlock);
}

ACI_RC cmnDispatcherWaitLinkIPC(cmnLink* aLink, cmnDirection aDirection, acp_time_t aTimeout) {
  if (aDirection == CMN_DIRECTION_RD) {
    return ACI_SUCCESS;  // the receive waits for the server by itself
  }
  if (aTimeout == ACP_TIME_INFINITE) {
    // An infinite wait can block in the semaphore itself.
    return cmnLinkPeerWaitSendClientIPC(reinterpret_cast<cmnLinkPeer*>(aLink));
  }
  // A timed wait cannot see the token without taking part in the
  // semaphore protocol: pause briefly and let the caller try again.
  struct timeval sPause = {0, sWriteRetryMicros};
  (void)select(0, nullptr, nullptr, nullptr, &sPause);
  return ACI_SUCCESS;
}
