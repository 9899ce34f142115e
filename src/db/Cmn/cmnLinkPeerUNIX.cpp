// The Unix-domain peer link.
#include "cmnLinkPeerUNIX.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "acpPrintf.h"
#include "cmbError.h"
#include "cmnLinkPeerSock.h"
#include "cmnSock.h"
#include "cmpHeader.h"

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmn/cmnLinkPeerUNIX";

// Two overloads let both the generic and the peer operations reach the UNIX record; neither checks
// the link's real type.
inline cmnLinkPeerUNIX* sUnix(cmnLink* aLink) { return reinterpret_cast<cmnLinkPeerUNIX*>(aLink); }
inline cmnLinkPeerUNIX* sUnix(cmnLinkPeer* aLink) { return reinterpret_cast<cmnLinkPeerUNIX*>(aLink); }

// Closes unconditionally and marks the handle -1; in this file it is called only on a socket that
// was just opened.
void sCloseSocket(acp_sock_t* aSock) {
  (void)acpSockClose(aSock);
  aSock->mHandle = -1;
}

}  // namespace

// Filled by position, so the entries must follow the field order of cmnLinkOP.
const cmnLinkOP gCmnLinkPeerOpUNIXClient = {
    "UNIX-PEER",
    cmnLinkPeerInitializeUNIX,
    cmnLinkPeerFinalizeUNIX,
    cmnLinkPeerCloseUNIX,
    cmnLinkPeerGetSockUNIX,
    cmnLinkPeerGetDispatchInfoUNIX,
    cmnLinkPeerSetDispatchInfoUNIX,
};

// Also positional: each function must sit at its own cmnLinkPeerOP field.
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
  return cmnLinkPeerSockMap(aLink, CMN_LINK_IMPL_UNIX, &gCmnLinkPeerOpUNIXClient, &gCmnLinkPeerPeerOpUNIXClient, sSource);
}

// The byte count to allocate for one link record.
acp_uint32_t cmnLinkPeerSizeUNIX() { return sizeof(cmnLinkPeerUNIX); }

ACI_RC cmnLinkPeerInitializeUNIX(cmnLink* aLink) { return cmnLinkPeerSockInitialize(sUnix(aLink)); }

ACI_RC cmnLinkPeerFinalizeUNIX(cmnLink* aLink) { return cmnLinkPeerSockFinalize(sUnix(aLink)); }

ACI_RC cmnLinkPeerCloseUNIX(cmnLink* aLink) { return cmnLinkPeerSockClose(sUnix(aLink)); }

// Returns a pointer into the link record, usable only while the link exists.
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
  // Every accepted key gets the same fixed text; the link itself is not consulted.
  if (aKey != CMN_LINK_INFO_ALL && aKey != CMN_LINK_INFO_IMPL && aKey != CMN_LINK_INFO_UNIX_IMPL) {
    CM_SET_ERROR(sSource, cmERR_UNSUPPORTED_LINK_INFO_KEY);
    return ACI_FAILURE;
  }
  return cmnLinkPutInfoText(sSource, aBuffer, aBufferSize, "%s", "UNIX");
}

ACI_RC cmnLinkPeerGetDescUNIX(cmnLinkPeer* aLink, void** aDesc) {
  *aDesc = &sUnix(aLink)->mDesc;
  return ACI_SUCCESS;
}

// Shared helper: opens, addresses and connects aSock, records errors under aSource and closes the
// socket on each failure after the open.
ACI_RC cmnLinkPeerSockConnectUNIX(acp_sock_t* aSock, struct sockaddr_un* aAddr, const acp_char_t* aPath,
                                  acp_time_t aTimeout, const acp_char_t* aSource) {
  acp_rc_t sRC = acpSockOpen(aSock, AF_UNIX, SOCK_STREAM, 0);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    CM_SET_ERROR(aSource, cmERR_SOCKET_OPEN_ERROR);
    return ACI_FAILURE;
  }
  // Zeroing first leaves the path NUL-terminated and the unused bytes zero, which matters because
  // connect is given the length of the whole structure.
  memset(aAddr, 0, sizeof(*aAddr));
  aAddr->sun_family = AF_UNIX;
  // The path must fit together with its NUL: a path of sizeof(sun_path) characters or more is cut
  // and reported as truncated.
  sRC = acpSnprintf(aAddr->sun_path, sizeof(aAddr->sun_path), "%s", aPath);
  if (sRC != ACP_RC_SUCCESS) {
    if (sRC == ACP_RC_ETRUNC) {
      CM_SET_ERROR(aSource, cmERR_UNIX_PATH_TRUNCATED);
    }
    // Any formatting failure closes the socket; only truncation records an error first.
    sCloseSocket(aSock);
    return ACI_FAILURE;
  }
  // The full structure length is passed, not the path length; the zero fill above ends the path at
  // its first NUL.
  sRC = acpSockTimedConnect(aSock, reinterpret_cast<acp_sock_addr_t*>(aAddr), CMN_LINK_UNIX_ADDR_LEN, aTimeout);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    CM_SET_ERROR(aSource, cmERR_CONNECT_FAIL);
    sCloseSocket(aSock);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerConnectUNIX(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  // The socket and address are kept in the link's descriptor, where the other operations find
  // them.
  if (cmnLinkPeerSockConnectUNIX(&sLink->mDesc.mSock, &sLink->mDesc.mAddr, aArg->mTarget, aTimeout, sSource) !=
      ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // If the options cannot be applied, the new connection is closed before failing.
  if (aLink->mPeerOp->mSetOptions(aLink, aOption) != ACI_SUCCESS) {
    sCloseSocket(&sLink->mDesc.mSock);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetOptionsUNIX(cmnLinkPeer* aLink, acp_sint32_t aOption) {
  (void)aLink;
  (void)aOption;
  return ACI_SUCCESS;
}

// Leaves *aChannelID unchanged.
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
  return cmnSockShutdown(&sUnix(aLink)->mDesc.mSock, aDirection, sSource);
}

ACI_RC cmnLinkPeerRecvUNIX(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  // mPendingBlock is handed over so read-ahead kept by an earlier receive is used before the
  // socket is read again.
  return cmnSockRecvBlock(aLink, &sLink->mDesc.mSock, &sLink->mPendingBlock, aBlock, aHeader, aTimeout);
}

ACI_RC cmnLinkPeerSendUNIX(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  cmnLinkPeerUNIX* sLink = sUnix(aLink);
  // With an infinite timeout this returns only when the block has been sent or the send has
  // failed.
  if (cmnSockSend(aBlock, &aLink->mLink, &sLink->mDesc.mSock, ACP_TIME_INFINITE) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // On a version 6 link the link owns sent blocks and frees them here, only after success; a
  // failed send leaves the block with the caller.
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
  // True while read-ahead from an earlier receive waits in mPendingBlock.
  return sUnix(aLink)->mPendingBlock != nullptr ? ACP_TRUE : ACP_FALSE;
}

ACI_RC cmnLinkPeerAllocBlockUNIX(cmnLinkPeer* aLink, cmbBlock** aBlock) { return cmnSockAllocBlock(aLink, aBlock); }

ACI_RC cmnLinkPeerFreeBlockUNIX(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  // Returns the block to the link's pool through the pool's own operation.
  return aLink->mPool->mOp->mFreeBlock(aLink->mPool, aBlock);
}
