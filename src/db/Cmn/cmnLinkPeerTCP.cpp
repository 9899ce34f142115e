// The TCP peer link: record, tables, socket options and block transfer.
#include "cmnLinkPeerTCP.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "cmbError.h"
#include "cmnLinkPeerSock.h"
#include "cmnSock.h"
#include "cmpHeader.h"

namespace {

// Names this file as the source of every error recorded here.
constexpr const acp_char_t* sSource = "src/cm/cmn/cmnLinkPeerTCP";

// The casts rely on the link being the start of a cmnLinkPeerTCP record, as the tables below
// ensure.
inline cmnLinkPeerTCP* sTcp(cmnLink* aLink) { return reinterpret_cast<cmnLinkPeerTCP*>(aLink); }
inline cmnLinkPeerTCP* sTcp(cmnLinkPeer* aLink) { return reinterpret_cast<cmnLinkPeerTCP*>(aLink); }

// Sets an integer option from a local copy and ignores the result, so SetOptions goes on after any
// failure.
void sSetIntOption(acp_sock_t* aSock, acp_sint32_t aLevel, acp_sint32_t aOption, acp_sint32_t aValue) {
  (void)acpSockSetOpt(aSock, aLevel, aOption, &aValue, sizeof(aValue));
}

}  // namespace

// The order must follow the fields of cmnLinkOP. The SSL link reuses several of these TCP
// functions through its own tables.
const cmnLinkOP gCmnLinkPeerOpTCPClient = {
    "TCP-PEER",
    cmnLinkPeerInitializeTCP,
    cmnLinkPeerFinalizeTCP,
    cmnLinkPeerCloseTCP,
    cmnLinkPeerGetSockTCP,
    cmnLinkPeerGetDispatchInfoTCP,
    cmnLinkPeerSetDispatchInfoTCP,
};

const cmnLinkPeerOP gCmnLinkPeerPeerOpTCPClient = {
    cmnLinkPeerSetBlockingModeTCP,
    cmnLinkPeerGetInfoTCP,
    cmnLinkPeerGetDescTCP,
    cmnLinkPeerConnectTCP,
    cmnLinkPeerSetOptionsTCP,
    cmnLinkPeerAllocChannelTCP,
    cmnLinkPeerHandshakeTCP,
    cmnLinkPeerShutdownTCP,
    cmnLinkPeerRecvTCP,
    cmnLinkPeerSendTCP,
    cmnLinkPeerReqCompleteTCP,
    cmnLinkPeerResCompleteTCP,
    cmnLinkPeerCheckTCP,
    cmnLinkPeerHasPendingRequestTCP,
    cmnLinkPeerAllocBlockTCP,
    cmnLinkPeerFreeBlockTCP,
};

ACI_RC cmnLinkPeerMapTCP(cmnLink* aLink) {
  // Asserts CMN_LINK_IMPL_TCP before the shared map step installs both tables.
  return cmnLinkPeerSockMap(aLink, CMN_LINK_IMPL_TCP, &gCmnLinkPeerOpTCPClient, &gCmnLinkPeerPeerOpTCPClient, sSource);
}

acp_uint32_t cmnLinkPeerSizeTCP() { return sizeof(cmnLinkPeerTCP); }

// The lifecycle steps are the shared socket templates: the socket starts at -1, and finalize runs
// close through the table before freeing read-ahead.
ACI_RC cmnLinkPeerInitializeTCP(cmnLink* aLink) { return cmnLinkPeerSockInitialize(sTcp(aLink)); }

ACI_RC cmnLinkPeerFinalizeTCP(cmnLink* aLink) { return cmnLinkPeerSockFinalize(sTcp(aLink)); }

ACI_RC cmnLinkPeerCloseTCP(cmnLink* aLink) { return cmnLinkPeerSockClose(sTcp(aLink)); }

ACI_RC cmnLinkPeerGetSockTCP(cmnLink* aLink, acp_sock_t** aSock) {
  *aSock = &sTcp(aLink)->mDesc.mSock;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerGetDispatchInfoTCP(cmnLink* aLink, acp_sint32_t* aDispatchInfo) {
  *aDispatchInfo = sTcp(aLink)->mDispatchInfo;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetDispatchInfoTCP(cmnLink* aLink, acp_sint32_t aDispatchInfo) {
  sTcp(aLink)->mDispatchInfo = aDispatchInfo;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetBlockingModeTCP(cmnLinkPeer* aLink, acp_bool_t aBlockingMode) {
  return cmnSockSetBlockingMode(&sTcp(aLink)->mDesc.mSock, aBlockingMode);
}

ACI_RC cmnLinkPeerGetDescTCP(cmnLinkPeer* aLink, void** aDesc) {
  *aDesc = &sTcp(aLink)->mDesc;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetOptionsTCP(cmnLinkPeer* aLink, acp_sint32_t aOption) {
  acp_sock_t* sSock = &sTcp(aLink)->mDesc.mSock;
  // Each option is tried whatever became of the others: a socket without
  // one of them still works.
  sSetIntOption(sSock, SOL_SOCKET, SO_KEEPALIVE, 1);
  // Option 13 sets a zero-second linger so closing resets the connection. Option 2 allows address
  // reuse. Other values add neither.
  if (aOption == CMN_LINK_TCP_OPTION_LINGER_RESET) {
    struct linger sLinger;
    sLinger.l_onoff = 1;
    sLinger.l_linger = 0;
    (void)acpSockSetOpt(sSock, SOL_SOCKET, SO_LINGER, &sLinger, sizeof(sLinger));
  } else if (aOption == CMN_LINK_TCP_OPTION_REUSEADDR) {
    sSetIntOption(sSock, SOL_SOCKET, SO_REUSEADDR, 1);
  }
  sSetIntOption(sSock, IPPROTO_TCP, TCP_NODELAY, 1);
  // Both buffers ask for CMN_LINK_TCP_BUFFER_SIZE, 65536 bytes. The kernel's result is not
  // checked.
  sSetIntOption(sSock, SOL_SOCKET, SO_SNDBUF, CMN_LINK_TCP_BUFFER_SIZE);
  sSetIntOption(sSock, SOL_SOCKET, SO_RCVBUF, CMN_LINK_TCP_BUFFER_SIZE);
  return ACI_SUCCESS;
}

// TCP has no channels and no handshake, so these succeed without touching the link.
ACI_RC cmnLinkPeerAllocChannelTCP(cmnLinkPeer* aLink, acp_sint32_t* aChannelID) {
  (void)aLink;
  (void)aChannelID;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerHandshakeTCP(cmnLinkPeer* aLink) {
  (void)aLink;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerShutdownTCP(cmnLinkPeer* aLink, cmnDirection aDirection) {
  return cmnSockShutdown(&sTcp(aLink)->mDesc.mSock, aDirection, sSource);
}

ACI_RC cmnLinkPeerRecvTCP(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout) {
  cmnLinkPeerTCP* sLink = sTcp(aLink);
  // No reader function is passed, so cmnSockRecvBlock reads the socket directly. Bytes beyond one
  // block stay in mPendingBlock.
  return cmnSockRecvBlock(aLink, &sLink->mDesc.mSock, &sLink->mPendingBlock, aBlock, aHeader, aTimeout);
}

ACI_RC cmnLinkPeerSendTCP(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  // Waits without time limit until the whole block is written.
  if (cmnSockSend(aBlock, &aLink->mLink, &sTcp(aLink)->mDesc.mSock, ACP_TIME_INFINITE) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // On a version 6 link the sent block returns to the pool. A failed free still counts as a
  // successful send.
  if (aLink->mLink.mHeaderKind == CMN_LINK_HEADER_KIND_V6) {
    (void)aLink->mPool->mOp->mFreeBlock(aLink->mPool, aBlock);
  }
  return ACI_SUCCESS;
}

// Completion of a request or response needs no work on a TCP link.
ACI_RC cmnLinkPeerReqCompleteTCP(cmnLinkPeer* aLink) {
  (void)aLink;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerResCompleteTCP(cmnLinkPeer* aLink) {
  (void)aLink;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerCheckTCP(cmnLinkPeer* aLink, acp_bool_t* aIsClosed) {
  return cmnSockCheck(&aLink->mLink, &sTcp(aLink)->mDesc.mSock, aIsClosed);
}

acp_bool_t cmnLinkPeerHasPendingRequestTCP(cmnLinkPeer* aLink) {
  // True while read-ahead waits. The next receive uses it before reading the socket.
  return sTcp(aLink)->mPendingBlock != nullptr ? ACP_TRUE : ACP_FALSE;
}

ACI_RC cmnLinkPeerAllocBlockTCP(cmnLinkPeer* aLink, cmbBlock** aBlock) { return cmnSockAllocBlock(aLink, aBlock); }

ACI_RC cmnLinkPeerFreeBlockTCP(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  // Returns the block to the link's pool, the same pool that cmnSockAllocBlock uses.
  return aLink->mPool->mOp->mFreeBlock(aLink->mPool, aBlock);
}
