// The Unix-domain peer link.
#include "cmnLinkPeerUNIX.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "acpPrintf.h"
#include "cmbError.h"
#include "cmnSock.h"
#include "cmpHeader.h"

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmn/cmnLinkPeerUNIX";

inline cmnLinkPeerUNIX* sUnix(cmnLink* aLink) { return reinterpret_cast<cmnLinkPeerUNIX*>(aLink); }
inline cmnLinkPeerUNIX* sUnix(cmnLinkPeer* aLink) { return reinterpret_cast<cmnLinkPeerUNIX*>(aLink); }

void sCloseSocket(cmnLinkPeerUNIX* aLink) {
  (void)acpSockClose(&aLink->mDesc.mSock);
  aLink->mDesc.mSock.mHandle = -1;
}

// After a failed receive: the bytes read so far wait in the pending block,
// so that the next receive continues the stream where this one stopped.
void sKeepReadBytes(cmnLinkPeerUNIX* aLink, cmbBlock* aBlock, bool aOwnBlock) {
  cmnLinkPeer* sPeer = &aLink->mLinkPeer;
  if (aBlock->mDataSize == 0) {
    if (aOwnBlock) {
      (void)sPeer->mPool->mOp->mFreeBlock(sPeer->mPool, aBlock);
    }
    return;
  }
  if (aOwnBlock) {
    aLink->mPendingBlock = aBlock;
    return;
  }
  cmbBlock* sPending = nullptr;
  if (sPeer->mPool->mOp->mAllocBlock(sPeer->mPool, &sPending) == ACI_SUCCESS) {
    (void)cmbBlockMove(sPending, aBlock, 0);
    aLink->mPendingBlock = sPending;
  }
}

}  // namespace

const cmnLinkOP gCmnLinkPeerOpUNIXClient = {
    "UNIX-PEER",
    cmnLinkPeerInitializeUNIX,
    cmnLinkPeerFinalizeUNIX,
    cmnLinkPeerCloseUNIX,
    cmnLinkPeerGetSockUNIX,
    cmnLinkPeerGetDispatchInfoUNIX,
    cmnLinkPeerSetDispatchInfoUNIX,
};

const cmnLinkPeerOP gCmnLinkPeerPeerOpUNIXClient = {
    cmnLinkPeerSetBlockingModeUNIX,
    cmnLinkPeerGetInfoUNIX,
    cmnLinkPeerGetDescUNIX,
    cmnLinkPeerConnectUNIX,
    cmnLinkPeerSetOptionsUNIX,
    cmnLinkPeerAllocChannelUNIX,
    cmnLinkPeerHandshakeUNIX,
    cmnLinkPeerShutdownUNIX,
    cmnLinkPeerRecvUNIX,
    cmnLinkPeerSendUNIX,
    cmnLinkPeerReqCompleteUNIX,
    cmnLinkPeerResCompleteUNIX,
    cmnLinkPeerCheckUNIX,
    cmnLinkPeerHasPendingRequestUNIX,
    cmnLinkPeerAllocBlockUNIX,
    cmnLinkPeerFreeBlockUNIX,
};

ACI_RC cmnLinkPeerMapUNIX(cmnLink* aLink) {
  CM_ASSERT(sSource, aLink->mType == CMN_LINK_TYPE_PEER_SERVER || aLink->mType == CMN_LINK_TYPE_PEER_CLIENT,
            "aLink->mType == CMN_LINK_TYPE_PEER_SERVER || aLink->mType == CMN_LINK_TYPE_PEER_CLIENT");
  CM_ASSERT(sSource, aLink->mImpl == CMN_LINK_IMPL_UNIX, "aLink->mImpl == CMN_LINK_IMPL_UNIX");
  cmnLinkPeer* sPeer = reinterpret_cast<cmnLinkPeer*>(aLink);
  if (cmbPoolGetSharedPool(&sPeer->mPool, CMB_POOL_IMPL_LOCAL) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  aLink->mOp = &gCmnLinkPeerOpUNIXClient;
  sPeer->mPeerOp = &gCmnLinkPeerPeerOpUNIXClient;
  sPeer->mUserPtr = nullptr;
  return ACI_SUCCESS;
}

acp_uint32_t cmnLinkPeerSizeUNIX() { return sizeof(cmnLinkPeerUNIX); }

ACI_RC cmnLinkPeerInitializeUNIX(cmnLink* aLink) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  sLink->mDesc.mSock.mHandle = -1;
  sLink->mDesc.mSock.mBlockMode = ACP_TRUE;
  sLink->mDispatchInfo = 0;
  sLink->mPendingBlock = nullptr;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerFinalizeUNIX(cmnLink* aLink) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  if (aLink->mOp->mClose(aLink) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (sLink->mPendingBlock != nullptr) {
    cmbPool* sPool = sLink->mLinkPeer.mPool;
    if (sPool->mOp->mFreeBlock(sPool, sLink->mPendingBlock) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    sLink->mPendingBlock = nullptr;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerCloseUNIX(cmnLink* aLink) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  if (sLink->mDesc.mSock.mHandle != -1) {
    if (acpSockClose(&sLink->mDesc.mSock) != ACP_RC_SUCCESS) {
      return ACI_FAILURE;
    }
    sLink->mDesc.mSock.mHandle = -1;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerGetSockUNIX(cmnLink* aLink, acp_sock_t** aSock) {
  *aSock = &sUnix(aLink)->mDesc.mSock;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerGetDispatchInfoUNIX(cmnLink* aLink, acp_sint32_t* aDispatchInfo) {
  *aDispatchInfo = sUnix(aLink)->mDispatchInfo;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetDispatchInfoUNIX(cmnLink* aLink, acp_sint32_t aDispatchInfo) {
  sUnix(aLink)->mDispatchInfo = aDispatchInfo;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetBlockingModeUNIX(cmnLinkPeer* aLink, acp_bool_t aBlockingMode) {
  return cmnSockSetBlockingMode(&sUnix(aLink)->mDesc.mSock, aBlockingMode);
}

ACI_RC cmnLinkPeerGetInfoUNIX(cmnLinkPeer* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey) {
  (void)aLink;
  if (aKey != CMN_LINK_INFO_ALL && aKey != CMN_LINK_INFO_IMPL && aKey != CMN_LINK_INFO_UNIX_IMPL) {
    CM_SET_ERROR(sSource, cmERR_UNSUPPORTED_LINK_INFO_KEY);
    return ACI_FAILURE;
  }
  const acp_rc_t sRC = acpSnprintf(aBuffer, aBufferSize, "%s", "UNIX");
  if (sRC == ACP_RC_ETRUNC) {
    CM_SET_ERROR(sSource, cmERR_STRING_TRUNCATED);
    return ACI_FAILURE;
  }
  if (sRC != ACP_RC_SUCCESS) {
    CM_SET_ERROR(sSource, cmERR_STRING_OUTPUT_ERROR);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerGetDescUNIX(cmnLinkPeer* aLink, void** aDesc) {
  *aDesc = &sUnix(aLink)->mDesc;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerConnectUNIX(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  acp_rc_t sRC = acpSockOpen(&sLink->mDesc.mSock, AF_UNIX, SOCK_STREAM, 0);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    CM_SET_ERROR(sSource, cmERR_SOCKET_OPEN_ERROR);
    return ACI_FAILURE;
  }
  memset(&sLink->mDesc.mAddr, 0, sizeof(sLink->mDesc.mAddr));
  sLink->mDesc.mAddr.sun_family = AF_UNIX;
  sRC = acpSnprintf(sLink->mDesc.mAddr.sun_path, sizeof(sLink->mDesc.mAddr.sun_path), "%s", aArg->mTarget);
  if (sRC != ACP_RC_SUCCESS) {
    if (sRC == ACP_RC_ETRUNC) {
      CM_SET_ERROR(sSource, cmERR_UNIX_PATH_TRUNCATED);
    }
    sCloseSocket(sLink);
    return ACI_FAILURE;
  }
  sRC = acpSockTimedConnect(&sLink->mDesc.mSock, reinterpret_cast<acp_sock_addr_t*>(&sLink->mDesc.mAddr),
                            CMN_LINK_UNIX_ADDR_LEN, aTimeout);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    CM_SET_ERROR(sSource, cmERR_CONNECT_FAIL);
    sCloseSocket(sLink);
    return ACI_FAILURE;
  }
  if (aLink->mPeerOp->mSetOptions(aLink, aOption) != ACI_SUCCESS) {
    sCloseSocket(sLink);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetOptionsUNIX(cmnLinkPeer* aLink, acp_sint32_t aOption) {
  (void)aLink;
  (void)aOption;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerAllocChannelUNIX(cmnLinkPeer* aLink, acp_sint32_t* aChannelID) {
  (void)aLink;
  (void)aChannelID;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerHandshakeUNIX(cmnLinkPeer* aLink) {
  (void)aLink;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerShutdownUNIX(cmnLinkPeer* aLink, cmnDirection aDirection) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  if (sLink->mDesc.mSock.mHandle == -1) {
    return ACI_SUCCESS;  // never connected: nothing to shut down
  }
  const acp_rc_t sRC = acpSockShutdown(&sLink->mDesc.mSock, static_cast<acp_sint32_t>(aDirection));
  if (sRC != ACP_RC_SUCCESS && sRC != ENOTCONN) {
    errno = sRC;
    CM_SET_ERROR(sSource, cmERR_SHUTDOWN_FAIL);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerRecvUNIX(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  cmbPool* sPool = aLink->mPool;
  cmnLink* sBase = &aLink->mLink;
  const bool sOwnBlock = sBase->mHeaderKind == CMN_LINK_HEADER_KIND_V6;
  cmbBlock* sBlock = nullptr;
  if (!sOwnBlock) {
    sBlock = *aBlock;
    sBlock->mCursor = 0;
    sBlock->mDataSize = 0;
    if (sLink->mPendingBlock != nullptr) {
      (void)cmbBlockMove(sBlock, sLink->mPendingBlock, 0);
      (void)sPool->mOp->mFreeBlock(sPool, sLink->mPendingBlock);
      sLink->mPendingBlock = nullptr;
    }
  } else if (sLink->mPendingBlock != nullptr) {
    sBlock = sLink->mPendingBlock;
    sLink->mPendingBlock = nullptr;
    sBlock->mCursor = 0;
  } else {
    if (sPool->mOp->mAllocBlock(sPool, &sBlock) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }

  cmpHeader sHeader;
  if (cmnSockRecv(sBlock, sBase, &sLink->mDesc.mSock, CMP_HEADER_SIZE, aTimeout) != ACI_SUCCESS) {
    sKeepReadBytes(sLink, sBlock, sOwnBlock);
    return ACI_FAILURE;
  }
  if (cmpHeaderRead(aLink, &sHeader, sBlock) != ACI_SUCCESS) {
    if (sOwnBlock) {
      (void)sPool->mOp->mFreeBlock(sPool, sBlock);
    }
    return ACI_FAILURE;
  }
  const acp_uint32_t sBlockLength = CMP_HEADER_SIZE + sHeader.mPayloadLength;
  if (cmnSockRecv(sBlock, sBase, &sLink->mDesc.mSock, sBlockLength, aTimeout) != ACI_SUCCESS) {
    sKeepReadBytes(sLink, sBlock, sOwnBlock);
    return ACI_FAILURE;
  }
  if (sBlock->mDataSize > sBlockLength) {
    cmbBlock* sPending = nullptr;
    if (sPool->mOp->mAllocBlock(sPool, &sPending) != ACI_SUCCESS) {
      sKeepReadBytes(sLink, sBlock, sOwnBlock);
      return ACI_FAILURE;
    }
    (void)cmbBlockMove(sPending, sBlock, sBlockLength);
    sLink->mPendingBlock = sPending;
  }
  if (sOwnBlock) {
    *aBlock = sBlock;
  }
  *aHeader = sHeader;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSendUNIX(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  if (cmnSockSend(aBlock, &aLink->mLink, &sLink->mDesc.mSock, ACP_TIME_INFINITE) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (aLink->mLink.mHeaderKind == CMN_LINK_HEADER_KIND_V6) {
    (void)aLink->mPool->mOp->mFreeBlock(aLink->mPool, aBlock);
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerReqCompleteUNIX(cmnLinkPeer* aLink) {
  (void)aLink;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerResCompleteUNIX(cmnLinkPeer* aLink) {
  (void)aLink;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerCheckUNIX(cmnLinkPeer* aLink, acp_bool_t* aIsClosed) {
  return cmnSockCheck(&aLink->mLink, &sUnix(aLink)->mDesc.mSock, aIsClosed);
}

acp_bool_t cmnLinkPeerHasPendingRequestUNIX(cmnLinkPeer* aLink) {
  return sUnix(aLink)->mPendingBlock != nullptr ? ACP_TRUE : ACP_FALSE;
}

ACI_RC cmnLinkPeerAllocBlockUNIX(cmnLinkPeer* aLink, cmbBlock** aBlock) {
  if (aLink->mPool->mOp->mAllocBlock(aLink->mPool, aBlock) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  (*aBlock)->mDataSize = CMP_HEADER_SIZE;
  (*aBlock)->mCursor = CMP_HEADER_SIZE;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerFreeBlockUNIX(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  return aLink->mPool->mOp->mFreeBlock(aLink->mPool, aBlock);
}
