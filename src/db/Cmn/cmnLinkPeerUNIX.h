// The Unix-domain peer link: a client's stream socket to a server on the
// same host, named by the path of the server's socket file.
//
// Receive reads as much as the block can hold in one recv and keeps bytes
// of the next protocol block as read-ahead in mPendingBlock, served before
// the socket is read again; bytes already read are never lost, also when a
// receive fails half-way (they wait in mPendingBlock for the next call). On
// a version 7 (or not yet known) link the caller's block is filled; on a
// version 6 link the link hands out blocks of its own and owns the blocks it
// sends (it returns them to the pool after a successful send).
//
// Life: allocated (map, initialize) -> connected -> send/receive rounds ->
// shut down and closed -> finalized (which also releases read-ahead).
#ifndef CMN_LINK_PEER_UNIX_H
#define CMN_LINK_PEER_UNIX_H

#include <sys/un.h>

#include "cmnLink.h"

struct cmnLinkDescUNIX {
  acp_sock_t mSock;          // the descriptor record begins with the socket
  struct sockaddr_un mAddr;  // family AF_UNIX and the 108-byte path
};

struct cmnLinkPeerUNIX {
  cmnLinkPeer mLinkPeer;
  cmnLinkDescUNIX mDesc;
  acp_sint32_t mDispatchInfo;  // kept for the dispatcher; 0 after initialisation
  cmbBlock* mPendingBlock;     // read-ahead of the next protocol block, or null
};

// Length of the address given to connect (family and the whole path field).
constexpr acp_uint32_t CMN_LINK_UNIX_ADDR_LEN = sizeof(struct sockaddr_un);
static_assert(sizeof(struct sockaddr_un) == 110, "a Unix-domain address has a 108-byte path");

extern const cmnLinkOP gCmnLinkPeerOpUNIXClient;
extern const cmnLinkPeerOP gCmnLinkPeerPeerOpUNIXClient;

// Allocation row functions: map asserts a peer type and the UNIX
// implementation, takes the shared LOCAL pool (-1 when none is registered)
// and installs the two tables; size is sizeof(cmnLinkPeerUNIX).
ACI_RC cmnLinkPeerMapUNIX(cmnLink* aLink);
acp_uint32_t cmnLinkPeerSizeUNIX();

// Link operations.
ACI_RC cmnLinkPeerInitializeUNIX(cmnLink* aLink);
// Close, then return the read-ahead block to the pool.
ACI_RC cmnLinkPeerFinalizeUNIX(cmnLink* aLink);
// Closes an open socket (handle -1); a failing close gives -1 without an
// error record and keeps the handle.
ACI_RC cmnLinkPeerCloseUNIX(cmnLink* aLink);
ACI_RC cmnLinkPeerGetSockUNIX(cmnLink* aLink, acp_sock_t** aSock);
ACI_RC cmnLinkPeerGetDispatchInfoUNIX(cmnLink* aLink, acp_sint32_t* aDispatchInfo);
ACI_RC cmnLinkPeerSetDispatchInfoUNIX(cmnLink* aLink, acp_sint32_t aDispatchInfo);

// Peer operations.
ACI_RC cmnLinkPeerSetBlockingModeUNIX(cmnLinkPeer* aLink, acp_bool_t aBlockingMode);
// Keys 0, 1 and 9: "UNIX"; a buffer too small for it and its NUL:
// cmERR_STRING_TRUNCATED; other keys cmERR_UNSUPPORTED_LINK_INFO_KEY.
ACI_RC cmnLinkPeerGetInfoUNIX(cmnLinkPeer* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey);
ACI_RC cmnLinkPeerGetDescUNIX(cmnLinkPeer* aLink, void** aDesc);
// Opens a stream socket and connects to aArg->mTarget within aTimeout: a
// path of 108 characters or more gives cmERR_UNIX_PATH_TRUNCATED, a failed
// socket() cmERR_SOCKET_OPEN_ERROR, a failed connect cmERR_CONNECT_FAIL.
// Every failure leaves the socket closed (handle -1).
ACI_RC cmnLinkPeerConnectUNIX(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption);
ACI_RC cmnLinkPeerSetOptionsUNIX(cmnLinkPeer* aLink, acp_sint32_t aOption);
ACI_RC cmnLinkPeerAllocChannelUNIX(cmnLinkPeer* aLink, acp_sint32_t* aChannelID);
ACI_RC cmnLinkPeerHandshakeUNIX(cmnLinkPeer* aLink);
// Success also for a socket that is not connected (or not open);
// cmERR_SHUTDOWN_FAIL otherwise.
ACI_RC cmnLinkPeerShutdownUNIX(cmnLinkPeer* aLink, cmnDirection aDirection);
// Exactly one protocol block (see the file comment); the header is parsed
// with cmpHeaderRead and copied to aHeader. Failures: those of cmnSockRecv
// (cmERR_TIMED_OUT after aTimeout per wait, cmERR_CONNECTION_CLOSED, ...),
// of cmpHeaderRead, or of the pool.
ACI_RC cmnLinkPeerRecvUNIX(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout);
// cmnSockSend without time limit.
ACI_RC cmnLinkPeerSendUNIX(cmnLinkPeer* aLink, cmbBlock* aBlock);
ACI_RC cmnLinkPeerReqCompleteUNIX(cmnLinkPeer* aLink);
ACI_RC cmnLinkPeerResCompleteUNIX(cmnLinkPeer* aLink);
ACI_RC cmnLinkPeerCheckUNIX(cmnLinkPeer* aLink, acp_bool_t* aIsClosed);
acp_bool_t cmnLinkPeerHasPendingRequestUNIX(cmnLinkPeer* aLink);
ACI_RC cmnLinkPeerAllocBlockUNIX(cmnLinkPeer* aLink, cmbBlock** aBlock);
ACI_RC cmnLinkPeerFreeBlockUNIX(cmnLinkPeer* aLink, cmbBlock* aBlock);

#endif  // CMN_LINK_PEER_UNIX_H
