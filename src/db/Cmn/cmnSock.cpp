// Socket block transfer and the socket dispatcher.
#include "cmnSock.h"

#include <sys/socket.h>

#include <cerrno>

#include "cmbError.h"
#include "cmpHeader.h"
#include "cmnLinkPeerSock.h"
#include "acpInet.h"
#include "acpPrintf.h"

#include <cstdarg>

namespace {

// Source tag that the receive, send, check and blocking-mode functions pass to CM_SET_ERROR and
// CM_ASSERT; the other functions take a tag from the caller or name their own.
constexpr const acp_char_t* sSource = "src/cm/cmn/cmnSock";

// Return codes that mean the peer ended the connection: end of stream, reset or refused.
// cmnSockRecv turns them into cmERR_CONNECTION_CLOSED and cmnSockCheck into *aIsClosed = ACP_TRUE,
// while any other code stays a read failure; acp_rc_t is compared directly with errno values here.
inline bool sIsClosed(acp_rc_t aRC) { return aRC == ACP_RC_EOF || aRC == ECONNRESET || aRC == ECONNREFUSED; }

// Maps a direction to a poll mask: read gives ACP_POLL_IN, write gives ACP_POLL_OUT, both gives
// the two bits ORed, and any other value gives an empty mask.
acp_sint32_t sEventsOf(cmnDirection aDirection) {
  switch (aDirection) {
    case CMN_DIRECTION_RD: return ACP_POLL_IN;
    case CMN_DIRECTION_WR: return ACP_POLL_OUT;
    case CMN_DIRECTION_RDWR: return ACP_POLL_IN | ACP_POLL_OUT;
    default: return 0;
  }
}

// After a failed receive: the bytes read so far wait in the pending block,
// so that the next receive continues the stream where this one stopped.
void sKeepReadBytes(cmnLinkPeer* aLink, cmbBlock** aPendingBlock, cmbBlock* aBlock, bool aOwnBlock) {
  cmnLinkPeer* sPeer = aLink;
  // Nothing was read, so an owned block goes back to the pool and *aPendingBlock is left as it is,
  // which cmnSockRecvBlock has already set to null.
  if (aBlock->mDataSize == 0) {
    if (aOwnBlock) {
      (void)sPeer->mPool->mOp->mFreeBlock(sPeer->mPool, aBlock);
    }
    return;
  }
  // An owned block that holds data becomes the pending block itself, with no copy, and from here
  // on it belongs to *aPendingBlock.
  if (aOwnBlock) {
    *aPendingBlock = aBlock;
    return;
  }
  // The caller keeps its own block, so its bytes move from offset 0 into a fresh pool block; when
  // that allocation fails, *aPendingBlock is not set.
  cmbBlock* sPending = nullptr;
  if (sPeer->mPool->mOp->mAllocBlock(sPeer->mPool, &sPending) == ACI_SUCCESS) {
    (void)cmbBlockMove(sPending, aBlock, 0);
    *aPendingBlock = sPending;
  }
}

}  // namespace

// Indexed by cmnDispatcherImpl, so the entries must stay in enum order: cmnDispatcherWaitLinkSOCK
// at CMN_DISPATCHER_IMPL_SOCK (0) and cmnDispatcherWaitLinkIPC at CMN_DISPATCHER_IMPL_IPC (1).
cmnDispatcherWaitLinkFunction gCmnDispatcherWaitLinkClient[CMN_DISPATCHER_IMPL_MAX] = {
    cmnDispatcherWaitLinkSOCK,
    cmnDispatcherWaitLinkIPC,
};

// Appends at mData + mDataSize, so bytes already in the block count toward aSize, and a block that
// already holds aSize bytes is not read at all. Example: with aSize 16 and an empty block, a recv
// of 10 bytes leaves mDataSize 10 and the loop reads again; a second recv of 40 leaves 50, which
// ends the loop with 34 bytes past the 16.
ACI_RC cmnSockRecv(cmbBlock* aBlock, cmnLink* aLink, acp_sock_t* aSock, acp_uint32_t aSize, acp_time_t aTimeout) {
  // A target above mBlockSize could never be reached, because each recv is limited to the free
  // space of the block.
  CM_ASSERT(sSource, aSize <= aBlock->mBlockSize, "aSize <= aBlock->mBlockSize");
  while (aBlock->mDataSize < aSize) {
    if (aTimeout != ACP_TIME_INFINITE &&
        cmnDispatcherWaitLink(aLink, CMN_DIRECTION_RD, aTimeout) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // The loop is left only through the break after a successful recv or through a return; EINTR
    // and EAGAIN go around again with the same free space.
    for (;;) {
      acp_size_t sCount = 0;
      const acp_rc_t sRC = acpSockRecv(aSock, aBlock->mData + aBlock->mDataSize,
                                       static_cast<acp_size_t>(aBlock->mBlockSize - aBlock->mDataSize), &sCount, 0);
      // The result decides first; the count means something only on success.
      if (sRC == ACP_RC_SUCCESS) {
        // The recv was given at most mBlockSize - mDataSize bytes, so the sum stays within
        // mBlockSize and fits the 16-bit field.
        aBlock->mDataSize = static_cast<acp_uint16_t>(aBlock->mDataSize + sCount);
        break;
      }
      // An interrupted recv waits again (only with a finite time-out) before it retries, just as
      // the outer loop waits before each recv.
      if (sRC == ACP_RC_EINTR) {
        if (aTimeout != ACP_TIME_INFINITE &&
            cmnDispatcherWaitLink(aLink, CMN_DIRECTION_RD, aTimeout) != ACI_SUCCESS) {
          return ACI_FAILURE;
        }
        continue;
      }
      // When a non-blocking socket has no data, the wait runs even for ACP_TIME_INFINITE and
      // passes that value on, so the retry does not spin.
      if (sRC == ACP_RC_EAGAIN) {
        if (cmnDispatcherWaitLink(aLink, CMN_DIRECTION_RD, aTimeout) != ACI_SUCCESS) {
          return ACI_FAILURE;
        }
        continue;
      }
      // errno carries the raw code alongside the recorded error.
      errno = sRC;
      CM_SET_ERROR(sSource, sIsClosed(sRC) ? cmERR_CONNECTION_CLOSED : cmERR_READ_FAIL);
      return ACI_FAILURE;
    }
  }
  return ACI_SUCCESS;
}

ACI_RC cmnSockSend(cmbBlock* aBlock, cmnLink* aLink, acp_sock_t* aSock, acp_time_t aTimeout) {
  if (aBlock->mCursor == aBlock->mDataSize) {
    aBlock->mCursor = 0;
  }
  // Each partial send advances mCursor. With mDataSize 116, a send that takes 70 bytes leaves
  // mCursor at 70, and the next pass sends the remaining 46. An empty block, with both fields at
  // 0, sends nothing and succeeds.
  while (aBlock->mCursor < aBlock->mDataSize) {
    // With a finite time-out each pass first waits until the socket is writable; with
    // ACP_TIME_INFINITE the socket's own blocking does the waiting.
    if (aTimeout != ACP_TIME_INFINITE &&
        cmnDispatcherWaitLink(aLink, CMN_DIRECTION_WR, aTimeout) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    acp_size_t sCount = 0;
    // MSG_NOSIGNAL makes a send to a closed peer return an error code instead of raising SIGPIPE.
    const acp_rc_t sRC = acpSockSend(aSock, aBlock->mData + aBlock->mCursor,
                                     static_cast<acp_size_t>(aBlock->mDataSize - aBlock->mCursor), &sCount,
                                     MSG_NOSIGNAL);
    if (sRC == ACP_RC_SUCCESS) {
      aBlock->mCursor = static_cast<acp_uint16_t>(aBlock->mCursor + sCount);
      continue;
    }
    // An interrupted send retries at once, with no new wait.
    if (sRC == ACP_RC_EINTR) {
      continue;
    }
    errno = sRC;
    // Unlike cmnSockRecv, this function does not wait on EAGAIN: it fails with a retryable error,
    // and mCursor keeps the progress so that the next call resumes at the first unsent byte.
    if (sRC == ACP_RC_EAGAIN) {
      CM_SET_ERROR(sSource, cmERR_SOCKET_WOULD_BLOCK);
    } else if (sRC == ACP_RC_ETIMEDOUT) {
      CM_SET_ERROR(sSource, cmERR_TIMED_OUT);
    } else {
      CM_SET_ERROR(sSource, cmERR_WRITE_FAIL);
    }
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnSockCheck(cmnLink* aLink, acp_sock_t* aSock, acp_bool_t* aIsClosed) {
  (void)aLink;
  acp_rc_t sRC;
  acp_uint8_t sByte;
  do {
    // MSG_PEEK leaves the byte in the socket, and MSG_DONTWAIT makes an open socket with no data
    // return EAGAIN instead of blocking; no byte count is requested.
    sRC = acpSockRecv(aSock, &sByte, 1, nullptr, MSG_PEEK | MSG_DONTWAIT);
  } while (sRC == ACP_RC_EINTR);
  // A byte waiting and no data yet both mean the connection is still open.
  if (sRC == ACP_RC_SUCCESS || sRC == ACP_RC_EAGAIN) {
    *aIsClosed = ACP_FALSE;
    return ACI_SUCCESS;
  }
  // A closed or reset peer gives a successful check with *aIsClosed set; only other codes count as
  // failures.
  if (sIsClosed(sRC)) {
    *aIsClosed = ACP_TRUE;
    return ACI_SUCCESS;
  }
  errno = sRC;
  CM_SET_ERROR(sSource, cmERR_READ_FAIL);
  return ACI_FAILURE;
}

ACI_RC cmnSockSetBlockingMode(acp_sock_t* aSock, acp_bool_t aBlockingMode) {
  const acp_rc_t sRC = acpSockSetBlockMode(aSock, aBlockingMode);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    CM_SET_ERROR(sSource, aBlockingMode == ACP_TRUE ? cmERR_SET_BLOCKING_FAIL : cmERR_SET_NONBLOCKING_FAIL);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

// Any value below CMN_DISPATCHER_IMPL_MAX has an entry in gCmnDispatcherWaitLinkClient.
acp_bool_t cmnDispatcherIsSupportedImpl(acp_uint32_t aImpl) {
  return aImpl < CMN_DISPATCHER_IMPL_MAX ? ACP_TRUE : ACP_FALSE;
}

// Any unknown link implementation gets CMN_DISPATCHER_IMPL_MAX, which is an index with no table
// entry.
acp_uint32_t cmnDispatcherImplForLinkImpl(acp_uint32_t aLinkImpl) {
  switch (aLinkImpl) {
    case CMN_LINK_IMPL_TCP:
    case CMN_LINK_IMPL_UNIX:
    case CMN_LINK_IMPL_SSL:
      return CMN_DISPATCHER_IMPL_SOCK;
    case CMN_LINK_IMPL_IPC:
      return CMN_DISPATCHER_IMPL_IPC;
    default:
      return CMN_DISPATCHER_IMPL_MAX;
  }
}

ACI_RC cmnDispatcherWaitLink(cmnLink* aLink, cmnDirection aDirection, acp_time_t aTimeout) {
  const acp_uint32_t sImpl = cmnDispatcherImplForLinkImpl(aLink->mImpl);
  // Keeps the table index in range: an unknown link implementation maps to CMN_DISPATCHER_IMPL_MAX
  // and stops here.
  CM_ASSERT("src/cm/cmn/cmnDispatcher", sImpl < CMN_DISPATCHER_IMPL_MAX, "sImpl < CMN_DISPATCHER_IMPL_MAX");
  return gCmnDispatcherWaitLinkClient[sImpl](aLink, aDirection, aTimeout);
}

ACI_RC cmnDispatcherWaitLinkSOCK(cmnLink* aLink, cmnDirection aDirection, acp_time_t aTimeout) {
  acp_sock_t* sSock = nullptr;
  if (aLink->mOp->mGetSock(aLink, &sSock) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  acp_rc_t sRC;
  // An interrupted poll restarts with the full aTimeout, so when signals arrive the total wait can
  // exceed aTimeout.
  do {
    sRC = acpSockPoll(sSock, sEventsOf(aDirection), aTimeout);
  } while (sRC == ACP_RC_EINTR);
  if (sRC == ACP_RC_SUCCESS) {
    return ACI_SUCCESS;
  }
  errno = sRC;
  // A time-out is reported separately from other poll failures, under the SOCK dispatcher's own
  // source tag.
  CM_SET_ERROR("src/cm/cmn/cmnDispatcherSOCK", sRC == ACP_RC_ETIMEDOUT ? cmERR_TIMED_OUT : cmERR_SELECT_FAIL);
  return ACI_FAILURE;
}

ACI_RC cmnSockRecvBlock(cmnLinkPeer* aLink, acp_sock_t* aSock, cmbBlock** aPendingBlock, cmbBlock** aBlock,
                        cmpHeader* aHeader, acp_time_t aTimeout, cmnSockRecvFunction aRecv) {
  cmbPool* sPool = aLink->mPool;
  cmnLink* sBase = &aLink->mLink;
  // On a version 6 link this function owns the block it fills and hands it out through *aBlock;
  // otherwise it fills the caller's block and leaves *aBlock unchanged.
  const bool sOwnBlock = sBase->mHeaderKind == CMN_LINK_HEADER_KIND_V6;
  cmbBlock* sBlock = nullptr;
  // The caller's block is emptied, then the read-ahead is moved in and its pool block is freed, so
  // *aPendingBlock is null from this point on.
  if (!sOwnBlock) {
    sBlock = *aBlock;
    sBlock->mCursor = 0;
    sBlock->mDataSize = 0;
    if (*aPendingBlock != nullptr) {
      (void)cmbBlockMove(sBlock, *aPendingBlock, 0);
      (void)sPool->mOp->mFreeBlock(sPool, *aPendingBlock);
      *aPendingBlock = nullptr;
    }
  } else if (*aPendingBlock != nullptr) {
    // The read-ahead block is used as it is: mDataSize keeps its bytes, and mCursor goes back to 0
    // so that parsing starts at the header.
    sBlock = *aPendingBlock;
    *aPendingBlock = nullptr;
    sBlock->mCursor = 0;
  } else {
    // With no read-ahead a fresh pool block is used; if the allocation fails, nothing has been
    // read yet.
    if (sPool->mOp->mAllocBlock(sPool, &sBlock) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }

  cmpHeader sHeader;
  // This read may go past the header, and it reads nothing when the read-ahead already holds
  // CMP_HEADER_SIZE bytes.
  if (aRecv(sBlock, sBase, aSock, CMP_HEADER_SIZE, aTimeout) != ACI_SUCCESS) {
    // *aPendingBlock is null at every failure point here, so setting it overwrites nothing.
    sKeepReadBytes(aLink, aPendingBlock, sBlock, sOwnBlock);
    return ACI_FAILURE;
  }
  // A header that fails to parse frees an owned block, and its bytes are not kept as read-ahead.
  if (cmpHeaderRead(aLink, &sHeader, sBlock) != ACI_SUCCESS) {
    if (sOwnBlock) {
      (void)sPool->mOp->mFreeBlock(sPool, sBlock);
    }
    return ACI_FAILURE;
  }
  // The size of the whole block on the wire; for example, a 16-byte header with mPayloadLength 100
  // gives 116.
  const acp_uint32_t sBlockLength = CMP_HEADER_SIZE + sHeader.mPayloadLength;
  // This read returns at once when the first read already brought in sBlockLength bytes.
  if (aRecv(sBlock, sBase, aSock, sBlockLength, aTimeout) != ACI_SUCCESS) {
    sKeepReadBytes(aLink, aPendingBlock, sBlock, sOwnBlock);
    return ACI_FAILURE;
  }
  // Bytes past sBlockLength belong to the next block. With sBlockLength 116 and mDataSize 150, the
  // 34 surplus bytes move to a new pending block for the next call.
  if (sBlock->mDataSize > sBlockLength) {
    cmbBlock* sPending = nullptr;
    // When no pool block is free for the surplus, the whole block, header included, is kept as
    // read-ahead and this call fails.
    if (sPool->mOp->mAllocBlock(sPool, &sPending) != ACI_SUCCESS) {
      sKeepReadBytes(aLink, aPendingBlock, sBlock, sOwnBlock);
      return ACI_FAILURE;
    }
    (void)cmbBlockMove(sPending, sBlock, sBlockLength);
    *aPendingBlock = sPending;
  }
  if (sOwnBlock) {
    *aBlock = sBlock;
  }
  *aHeader = sHeader;
  return ACI_SUCCESS;
}

ACI_RC cmnSockShutdown(acp_sock_t* aSock, cmnDirection aDirection, const acp_char_t* aSource) {
  if (aSock->mHandle == -1) {
    return ACI_SUCCESS;  // never connected: nothing to shut down
  }
  // The direction's numeric value is passed directly as the shutdown mode.
  const acp_rc_t sRC = acpSockShutdown(aSock, static_cast<acp_sint32_t>(aDirection));
  // ENOTCONN counts as success, because a socket that is no longer connected has nothing left to
  // shut down.
  if (sRC != ACP_RC_SUCCESS && sRC != ENOTCONN) {
    errno = sRC;
    CM_SET_ERROR(aSource, cmERR_SHUTDOWN_FAIL);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

// Sets mDataSize and mCursor to CMP_HEADER_SIZE, so writing starts after the room reserved for the
// header.
ACI_RC cmnSockAllocBlock(cmnLinkPeer* aLink, cmbBlock** aBlock) {
  if (aLink->mPool->mOp->mAllocBlock(aLink->mPool, aBlock) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  (*aBlock)->mDataSize = CMP_HEADER_SIZE;
  (*aBlock)->mCursor = CMP_HEADER_SIZE;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSockMap(cmnLink* aLink, acp_uint32_t aImpl, const cmnLinkOP* aOp, const cmnLinkPeerOP* aPeerOp,
                          const acp_char_t* aSource) {
  // Only the two peer link types are treated as cmnLinkPeer below.
  CM_ASSERT(aSource, aLink->mType == CMN_LINK_TYPE_PEER_SERVER || aLink->mType == CMN_LINK_TYPE_PEER_CLIENT,
            "aLink->mType == CMN_LINK_TYPE_PEER_SERVER || aLink->mType == CMN_LINK_TYPE_PEER_CLIENT");
  CM_ASSERT(aSource, aLink->mImpl == aImpl, "aLink->mImpl == aImpl");
  cmnLinkPeer* sPeer = reinterpret_cast<cmnLinkPeer*>(aLink);
  // The pool is taken first, so when it fails the link's operation tables have not yet been set.
  if (cmbPoolGetSharedPool(&sPeer->mPool, CMB_POOL_IMPL_LOCAL) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  aLink->mOp = aOp;
  sPeer->mPeerOp = aPeerOp;
  sPeer->mUserPtr = nullptr;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPutInfoText(const acp_char_t* aSource, acp_char_t* aBuffer, acp_uint32_t aBufferSize,
                          const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  const acp_rc_t sRC = acpVsnprintf(aBuffer, aBufferSize, aFormat, sArgs);
  va_end(sArgs);
  // A buffer too small for the text is reported separately from other formatting failures.
  if (sRC == ACP_RC_ETRUNC) {
    CM_SET_ERROR(aSource, cmERR_STRING_TRUNCATED);
    return ACI_FAILURE;
  }
  if (sRC != ACP_RC_SUCCESS) {
    CM_SET_ERROR(aSource, cmERR_STRING_OUTPUT_ERROR);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

void cmnLinkSetResolveError(const acp_char_t* aSource, acp_rc_t aCode) {
  const acp_char_t* sText = nullptr;
  // Room for a decimal int with its sign and the terminator.
  acp_char_t sNumber[16];
  // When the resolver gives no text, the numeric code is shown instead.
  if (acpInetGetStrError(aCode, &sText) != ACP_RC_SUCCESS || sText == nullptr) {
    (void)acpSnprintf(sNumber, sizeof(sNumber), "%d", aCode);
    sText = sNumber;
  }
  CM_SET_ERROR(aSource, cmERR_GETADDRINFO_FAIL, sText);
}
