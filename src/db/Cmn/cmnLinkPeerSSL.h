// The SSL peer link: the blocks of a connection over TLS on a TCP socket,
// client side. OpenSSL is reached only through gOpenssl (cmnOpenssl.h),
// loaded when the first SSL link is initialised.
//
// The record begins like the TCP peer's (socket, remote address), so the
// TCP connect (address choice, time-out, options) and the TCP link texts
// serve it unchanged; the TLS set-up follows the TCP connect. Receive keeps
// the socket links' read-ahead rule; a send that TLS cannot continue keeps
// its place in mCursor and reports the retryable cmERR_SOCKET_WOULD_BLOCK.
//
// Life: initialized (libraries loaded) -> connected (TCP, options, context,
// TLS handshake) -> used -> shut down (close notification, TCP shutdown) ->
// closed (connection object freed, socket closed) -> finalized (context
// freed, read-ahead returned).
#ifndef CMN_LINK_PEER_SSL_H
#define CMN_LINK_PEER_SSL_H

#include "cmnLinkPeerTCP.h"
#include "cmnOpenssl.h"

struct cmnLinkPeerSSL {
  cmnLinkPeer mLinkPeer;
  cmnLinkDescTCP mDesc;
  cmnSslCtx* mSslCtx;  // this link's context, null until a connect made it
  cmnSsl* mSsl;        // the TLS connection, null until a connect made it
  acp_sint32_t mDispatchInfo;
  cmbBlock* mPendingBlock;  // read-ahead of the next protocol block, or null
};

extern const cmnLinkOP gCmnLinkPeerOpSSLClient;
extern const cmnLinkPeerOP gCmnLinkPeerPeerOpSSLClient;

ACI_RC cmnLinkPeerMapSSL(cmnLink* aLink);
acp_uint32_t cmnLinkPeerSizeSSL();

// Clears the record and loads OpenSSL (cmERR_DL_OPEN_FAIL, cmERR_DL_SYMBOL_FAIL).
ACI_RC cmnLinkPeerInitializeSSL(cmnLink* aLink);
// Close, the read-ahead block back to the pool, the context freed.
ACI_RC cmnLinkPeerFinalizeSSL(cmnLink* aLink);
// Frees the TLS connection (quietly, no close notification), then closes
// the socket; a failing close gives -1 with no error record.
ACI_RC cmnLinkPeerCloseSSL(cmnLink* aLink);
ACI_RC cmnLinkPeerGetSockSSL(cmnLink* aLink, acp_sock_t** aSock);
ACI_RC cmnLinkPeerGetDispatchInfoSSL(cmnLink* aLink, acp_sint32_t* aDispatchInfo);
ACI_RC cmnLinkPeerSetDispatchInfoSSL(cmnLink* aLink, acp_sint32_t aDispatchInfo);

ACI_RC cmnLinkPeerSetBlockingModeSSL(cmnLinkPeer* aLink, acp_bool_t aBlockingMode);
ACI_RC cmnLinkPeerGetInfoSSL(cmnLinkPeer* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey);
ACI_RC cmnLinkPeerGetDescSSL(cmnLinkPeer* aLink, void** aDesc);
// The TCP connect, then the TLS set-up with the certificate, key, cipher,
// CA and verification fields of aArg. TLS failures: cmERR_SSL_ERROR,
// cmERR_SSL_CERTIFICATE_LOAD_FAIL, cmERR_SSL_PRIVATE_KEY_VERIFY_FAIL,
// cmERR_SSL_TRUSTED_CERTIFICATES_FAIL, cmERR_SSL_CONNECT_FAIL; they leave
// the TCP connection open for the caller's close, and a context that was
// not yet the link's is freed.
ACI_RC cmnLinkPeerConnectSSL(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption);
ACI_RC cmnLinkPeerSetOptionsSSL(cmnLinkPeer* aLink, acp_sint32_t aOption);
ACI_RC cmnLinkPeerAllocChannelSSL(cmnLinkPeer* aLink, acp_sint32_t* aChannelID);
ACI_RC cmnLinkPeerHandshakeSSL(cmnLinkPeer* aLink);
// TLS close notification, then the TCP shutdown. cmERR_SSL_SHUTDOWN_FAIL,
// cmERR_SHUTDOWN_FAIL; a link without TLS connection gives cmERR_SSL_ERROR.
ACI_RC cmnLinkPeerShutdownSSL(cmnLinkPeer* aLink, cmnDirection aDirection);
// As the socket links' receive. cmERR_CONNECTION_CLOSED when the TCP
// connection ends without TLS close, cmERR_SSL_READ_FAIL, the wait's
// errors; a link without TLS connection gives cmERR_SSL_ERROR.
ACI_RC cmnLinkPeerRecvSSL(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout);
// Writes from mCursor to mDataSize; cmERR_SOCKET_WOULD_BLOCK when TLS must
// read or write first (mCursor tells how far it got), cmERR_SSL_WRITE_FAIL.
ACI_RC cmnLinkPeerSendSSL(cmnLinkPeer* aLink, cmbBlock* aBlock);
ACI_RC cmnLinkPeerReqCompleteSSL(cmnLinkPeer* aLink);
ACI_RC cmnLinkPeerResCompleteSSL(cmnLinkPeer* aLink);
// Peeks the raw TCP socket.
ACI_RC cmnLinkPeerCheckSSL(cmnLinkPeer* aLink, acp_bool_t* aIsClosed);
acp_bool_t cmnLinkPeerHasPendingRequestSSL(cmnLinkPeer* aLink);
ACI_RC cmnLinkPeerAllocBlockSSL(cmnLinkPeer* aLink, cmbBlock** aBlock);
ACI_RC cmnLinkPeerFreeBlockSSL(cmnLinkPeer* aLink, cmbBlock* aBlock);

#endif  // CMN_LINK_PEER_SSL_H
