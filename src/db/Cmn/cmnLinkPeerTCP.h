// The TCP peer link: a stream socket to the database server (client side)
// or accepted from a TCP listen link (server side, mFeature 2).
//
// Connect resolves the server address (a dotted IPv4 literal, an IPv6
// literal, or a host name of any family) and tries at most 10 addresses,
// IPv4 first unless mPreferIPv6 asks for IPv6 first, each with the full
// time-out; the last error decides the code. Receive shares the socket
// links' read-ahead rule (cmnSockRecvBlock): bytes beyond one block wait in
// mPendingBlock, never lost. Peer sockets get keep-alive, TCP_NODELAY and
// 64 KiB buffers (mSetOptions; single failures are ignored).
//
// Life: allocated (map, initialize; socket -1) -> connected (mConnect, or
// made by a listen link's accept) -> send/receive rounds -> shut down and
// closed -> finalized (which also returns read-ahead to the pool).
//
// Operations return ACI_SUCCESS, or ACI_FAILURE with the error recorded in
// the calling thread (source "src/cm/cmn/cmnLinkPeerTCP").
#ifndef CMN_LINK_PEER_TCP_H
#define CMN_LINK_PEER_TCP_H

#include "acpInet.h"
#include "cmnLink.h"

constexpr acp_uint32_t CMN_LINK_TCP_ADDR_SIZE = 128;  // room of the remote address
constexpr acp_uint32_t CMN_LINK_TCP_MAX_ADDRESSES = 10;
constexpr acp_uint32_t CMN_LINK_TCP_HOST_SIZE = 64;   // numeric host text buffer of GetInfo
constexpr acp_uint32_t CMN_LINK_TCP_PORT_SIZE = 8;    // numeric port text buffer of GetInfo
constexpr acp_uint32_t CMN_LINK_TCP_BUFFER_SIZE = 65536;

// SetOptions options: 13 resets the connection on close (SO_LINGER on, 0 s),
// 2 sets SO_REUSEADDR; any other adds nothing.
constexpr acp_sint32_t CMN_LINK_TCP_OPTION_LINGER_RESET = 13;
constexpr acp_sint32_t CMN_LINK_TCP_OPTION_REUSEADDR = 2;

struct cmnLinkDescTCP {
  acp_sock_t mSock;                           // first member: GetSock and GetDesc give both
  acp_uint8_t mAddr[CMN_LINK_TCP_ADDR_SIZE];  // remote address (struct sockaddr_storage)
  acp_uint32_t mAddrLen;
};

struct cmnLinkPeerTCP {
  cmnLinkPeer mLinkPeer;
  cmnLinkDescTCP mDesc;
  acp_sint32_t mDispatchInfo;
  cmbBlock* mPendingBlock;  // read-ahead of the next protocol block, or null
};

// Name resolution used by Connect; acpInetGetAddrInfo unless a test puts
// its own resolver here (set it before connecting, from one thread).
typedef acp_rc_t (*cmnLinkResolveFunction)(acp_inet_addr_info_t** aList, const acp_char_t* aNode,
                                           const acp_char_t* aService, acp_sint32_t aSockType, acp_sint32_t aFlag,
                                           acp_sint32_t aFamily);
extern cmnLinkResolveFunction gCmnLinkPeerResolveTCP;

extern const cmnLinkOP gCmnLinkPeerOpTCPClient;
extern const cmnLinkPeerOP gCmnLinkPeerPeerOpTCPClient;

// Map asserts a peer type and the TCP implementation, takes the shared
// LOCAL pool (-1 when none) and installs the two tables.
ACI_RC cmnLinkPeerMapTCP(cmnLink* aLink);
acp_uint32_t cmnLinkPeerSizeTCP();

ACI_RC cmnLinkPeerInitializeTCP(cmnLink* aLink);
// Close, then return the read-ahead block to the pool.
ACI_RC cmnLinkPeerFinalizeTCP(cmnLink* aLink);
// Closes an open socket; a failing close gives -1 with no error record.
ACI_RC cmnLinkPeerCloseTCP(cmnLink* aLink);
ACI_RC cmnLinkPeerGetSockTCP(cmnLink* aLink, acp_sock_t** aSock);
ACI_RC cmnLinkPeerGetDispatchInfoTCP(cmnLink* aLink, acp_sint32_t* aDispatchInfo);
ACI_RC cmnLinkPeerSetDispatchInfoTCP(cmnLink* aLink, acp_sint32_t aDispatchInfo);

ACI_RC cmnLinkPeerSetBlockingModeTCP(cmnLinkPeer* aLink, acp_bool_t aBlockingMode);
// Writes the text of aKey (cmnLinkInfoKey 0-8) into aBuffer of aBufferSize
// bytes, NUL included: 0 "TCP host:port" (remote), 1 "TCP", 2 local
// "host:port", 3 local host, 4 local port, 5 remote "host:port", 6 remote
// host, 7 remote port, 8 the raw remote address bytes (when they fit).
// Hosts and ports are numeric. Failures: cmERR_GETSOCKNAME_FAIL,
// cmERR_GETNAMEINFO_FAIL, cmERR_STRING_OUTPUT_ERROR, cmERR_STRING_TRUNCATED
// (text or address does not fit), cmERR_UNSUPPORTED_LINK_INFO_KEY (key > 8).
ACI_RC cmnLinkPeerGetInfoTCP(cmnLinkPeer* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey);
// The same texts for any link with a TCP descriptor, aImplName in place
// of "TCP".
ACI_RC cmnLinkPeerGetInfoInet(cmnLinkDescTCP* aDesc, const acp_char_t* aImplName, acp_char_t* aBuffer,
                              acp_uint32_t aBufferSize, acp_uint32_t aKey);
ACI_RC cmnLinkPeerGetDescTCP(cmnLinkPeer* aLink, void** aDesc);
// Connects to aArg->mTarget:aArg->mPort within aTimeout per address (see the
// file comment), stores the remote address and runs mSetOptions(aOption).
// Failures: cmERR_GETADDRINFO_FAIL (resolver error or no result),
// cmERR_SOCKET_OPEN_ERROR, cmERR_CONNECT_INVALID_ARGUMENT (last error 22),
// cmERR_CONNECT_FAIL (any other last error, or no IPv4/IPv6 address). The
// socket is closed on every failure; the resolver list is always released.
ACI_RC cmnLinkPeerConnectTCP(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption);
// Always succeeds (see the option constants).
ACI_RC cmnLinkPeerSetOptionsTCP(cmnLinkPeer* aLink, acp_sint32_t aOption);
ACI_RC cmnLinkPeerAllocChannelTCP(cmnLinkPeer* aLink, acp_sint32_t* aChannelID);
ACI_RC cmnLinkPeerHandshakeTCP(cmnLinkPeer* aLink);
// Success also for a socket that is not connected; cmERR_SHUTDOWN_FAIL else.
ACI_RC cmnLinkPeerShutdownTCP(cmnLinkPeer* aLink, cmnDirection aDirection);
ACI_RC cmnLinkPeerRecvTCP(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout);
// cmnSockSend without time limit; on a version 6 link the sent block goes
// back to the pool.
ACI_RC cmnLinkPeerSendTCP(cmnLinkPeer* aLink, cmbBlock* aBlock);
ACI_RC cmnLinkPeerReqCompleteTCP(cmnLinkPeer* aLink);
ACI_RC cmnLinkPeerResCompleteTCP(cmnLinkPeer* aLink);
ACI_RC cmnLinkPeerCheckTCP(cmnLinkPeer* aLink, acp_bool_t* aIsClosed);
acp_bool_t cmnLinkPeerHasPendingRequestTCP(cmnLinkPeer* aLink);
ACI_RC cmnLinkPeerAllocBlockTCP(cmnLinkPeer* aLink, cmbBlock** aBlock);
ACI_RC cmnLinkPeerFreeBlockTCP(cmnLinkPeer* aLink, cmbBlock* aBlock);

#endif  // CMN_LINK_PEER_TCP_H
