// The listen links over TCP and Unix-domain sockets: a listening socket
// from which server-side peer links (mFeature 2) are accepted.
//
// Listen opens and binds the socket: for TCP on the wildcard address of
// IPv4, or of IPv6 (mIPv6 1; 2 also sets IPV6_V6ONLY), with SO_REUSEADDR;
// for Unix-domain sockets on mFilePath (at most 107 characters). A socket
// file left at the path by an earlier server is removed first; any other
// kind of file is left alone and the bind fails. Accept always consumes the
// waiting connection, also when no peer link can be made for it.
//
// Life: allocated (socket -1) -> listening (Listen) -> closed (Close; a
// second Listen before Close gives cmERR_SOCKET_ALREADY_OPENED) ->
// finalized. Operations return ACI_SUCCESS, or ACI_FAILURE with the error
// recorded in the calling thread (sources "src/cm/cmn/cmnLinkListenTCP" and
// "src/cm/cmn/cmnLinkListenUNIX").
#ifndef CMN_LINK_LISTEN_SOCK_H
#define CMN_LINK_LISTEN_SOCK_H

#include "cmnLink.h"

// The record of both listen links.
struct cmnLinkListenSock {
  cmnLinkListen mLinkListen;
  acp_sock_t mSock;
  acp_sint32_t mDispatchInfo;  // owned by the dispatcher
};

constexpr acp_uint32_t CMN_LINK_UNIX_PATH_MAX = 107;  // characters of a socket path

extern const cmnLinkOP gCmnLinkListenOpTCPClient;
extern const cmnLinkListenOP gCmnLinkListenListenOpTCPClient;
extern const cmnLinkOP gCmnLinkListenOpUNIXClient;
extern const cmnLinkListenOP gCmnLinkListenListenOpUNIXClient;

// Map asserts the listen type and the implementation and installs the
// tables; size is sizeof(cmnLinkListenSock).
ACI_RC cmnLinkListenMapTCP(cmnLink* aLink);
acp_uint32_t cmnLinkListenSizeTCP();
ACI_RC cmnLinkListenMapUNIX(cmnLink* aLink);
acp_uint32_t cmnLinkListenSizeUNIX();

// Socket -1.
ACI_RC cmnLinkListenInitializeTCP(cmnLink* aLink);
// Runs Close.
ACI_RC cmnLinkListenFinalizeTCP(cmnLink* aLink);
// Closes an open socket and sets it to -1. Always 0.
ACI_RC cmnLinkListenCloseTCP(cmnLink* aLink);
ACI_RC cmnLinkListenGetSocketTCP(cmnLink* aLink, acp_sock_t** aSock);
ACI_RC cmnLinkListenGetDispatchInfoTCP(cmnLink* aLink, acp_sint32_t* aDispatchInfo);
ACI_RC cmnLinkListenSetDispatchInfoTCP(cmnLink* aLink, acp_sint32_t aDispatchInfo);
// Failures: cmERR_SOCKET_ALREADY_OPENED, cmERR_GETADDRINFO_FAIL,
// cmERR_SOCKET_OPEN_ERROR, cmERR_SETSOCKOPT_FAIL ("SO_REUSEADDR: %d",
// "IPV6_V6ONLY: %d"), cmERR_SOCKET_BIND_ERROR, cmERR_LISTEN_FAIL. A socket
// opened before a failure stays open until Close.
ACI_RC cmnLinkListenListenTCP(cmnLinkListen* aLink, cmnLinkListenArg* aArg);
// A new server-side TCP peer (remote address recorded, SetOptions 0) in
// *aPeer; on failure *aPeer is null and the connection has been taken and
// closed (cmERR_ACCEPT_FAIL or the allocation's error).
ACI_RC cmnLinkListenAcceptTCP(cmnLinkListen* aLink, cmnLinkPeer** aPeer);

ACI_RC cmnLinkListenInitializeUNIX(cmnLink* aLink);
ACI_RC cmnLinkListenFinalizeUNIX(cmnLink* aLink);
ACI_RC cmnLinkListenCloseUNIX(cmnLink* aLink);
ACI_RC cmnLinkListenGetSocketUNIX(cmnLink* aLink, acp_sock_t** aSock);
ACI_RC cmnLinkListenGetDispatchInfoUNIX(cmnLink* aLink, acp_sint32_t* aDispatchInfo);
ACI_RC cmnLinkListenSetDispatchInfoUNIX(cmnLink* aLink, acp_sint32_t aDispatchInfo);
// Failures: cmERR_SOCKET_ALREADY_OPENED, cmERR_UNIX_PATH_TRUNCATED (path
// over 107 characters), cmERR_SOCKET_OPEN_ERROR, cmERR_SETSOCKOPT_FAIL,
// cmERR_SOCKET_BIND_ERROR (also when the path names a file that is not a
// socket), cmERR_LISTEN_FAIL.
ACI_RC cmnLinkListenListenUNIX(cmnLinkListen* aLink, cmnLinkListenArg* aArg);
// As for TCP, with a server-side Unix-domain peer.
ACI_RC cmnLinkListenAcceptUNIX(cmnLinkListen* aLink, cmnLinkPeer** aPeer);

#endif  // CMN_LINK_LISTEN_SOCK_H
