// The operations that the socket peer links (TCP, Unix-domain) share, as
// templates over the link record. A record type Link has mLinkPeer first,
// then mDesc (beginning with the acp_sock_t mSock), mDispatchInfo and
// mPendingBlock. Private to the links of this folder.
#ifndef CMN_LINK_PEER_SOCK_H
#define CMN_LINK_PEER_SOCK_H

#include <sys/un.h>

#include "cmbError.h"
#include "cmnLink.h"
#include "cmnSock.h"

// Asserts a peer type of aImpl, takes the shared LOCAL pool (-1 when none)
// and installs the tables.
ACI_RC cmnLinkPeerSockMap(cmnLink* aLink, acp_uint32_t aImpl, const cmnLinkOP* aOp, const cmnLinkPeerOP* aPeerOp,
                          const acp_char_t* aSource);
// Writes the text of aFormat and its arguments with its NUL into aBuffer of
// aBufferSize bytes; cmERR_STRING_TRUNCATED when it does not fit,
// cmERR_STRING_OUTPUT_ERROR for another formatting failure (at aSource).
ACI_RC cmnLinkPutInfoText(const acp_char_t* aSource, acp_char_t* aBuffer, acp_uint32_t aBufferSize,
                          const acp_char_t* aFormat, ...);

// Opens a stream socket into aSock and connects it to the socket file
// aPath (written into aAddr) within aTimeout: cmERR_SOCKET_OPEN_ERROR,
// cmERR_UNIX_PATH_TRUNCATED (108 characters or more; another formatting
// failure gives -1 alone), cmERR_CONNECT_FAIL, recorded at aSource. A
// failure leaves the socket closed (handle -1). Unix-domain and IPC links.
ACI_RC cmnLinkPeerSockConnectUNIX(acp_sock_t* aSock, struct sockaddr_un* aAddr, const acp_char_t* aPath,
                                  acp_time_t aTimeout, const acp_char_t* aSource);

// Records cmERR_GETADDRINFO_FAIL at aSource with the resolver's text of
// aCode, or its number when it has none.
void cmnLinkSetResolveError(const acp_char_t* aSource, acp_rc_t aCode);

template <typename Link>
ACI_RC cmnLinkPeerSockInitialize(Link* aLink) {
  aLink->mDesc.mSock.mHandle = -1;
  aLink->mDesc.mSock.mBlockMode = ACP_TRUE;
  aLink->mDispatchInfo = 0;
  aLink->mPendingBlock = nullptr;
  return ACI_SUCCESS;
}

// Closes an open socket (handle -1); a failing close gives -1 without an
// error record and keeps the handle.
template <typename Link>
ACI_RC cmnLinkPeerSockClose(Link* aLink) {
  if (aLink->mDesc.mSock.mHandle != -1) {
    if (acpSockClose(&aLink->mDesc.mSock) != ACP_RC_SUCCESS) {
      return ACI_FAILURE;
    }
    aLink->mDesc.mSock.mHandle = -1;
  }
  return ACI_SUCCESS;
}

// The link's Close, then the read-ahead block back to the pool.
template <typename Link>
ACI_RC cmnLinkPeerSockFinalize(Link* aLink) {
  cmnLink* sLink = &aLink->mLinkPeer.mLink;
  if (sLink->mOp->mClose(sLink) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (aLink->mPendingBlock != nullptr) {
    cmbPool* sPool = aLink->mLinkPeer.mPool;
    if (sPool->mOp->mFreeBlock(sPool, aLink->mPendingBlock) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    aLink->mPendingBlock = nullptr;
  }
  return ACI_SUCCESS;
}

#endif  // CMN_LINK_PEER_SOCK_H
