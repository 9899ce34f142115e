// Block transfer over stream sockets, shared by the TCP, Unix-domain and
// SSL-less socket links, and the dispatcher that waits until a link is
// ready.
//
// Results: ACI_SUCCESS, or ACI_FAILURE with the error recorded:
// cmERR_CONNECTION_CLOSED (peer closed, reset or refused), cmERR_READ_FAIL,
// cmERR_WRITE_FAIL, cmERR_TIMED_OUT, cmERR_SELECT_FAIL, and the retryable
// cmERR_SOCKET_WOULD_BLOCK (0x73031031) of a non-blocking send, after which
// the protocol layer waits for the link and sends the same block again.
// Nothing here locks; a link is used by one thread at a time.
#ifndef CMN_SOCK_H
#define CMN_SOCK_H

#include "aciErrorMgr.h"
#include "acpSock.h"
#include "acpTypes.h"
#include "cmbBlock.h"
#include "cmnLink.h"

// Reads until aBlock holds at least aSize bytes from its start (aSize at
// most mBlockSize, asserted). Each recv takes as much as fits the free part
// of the block, so the block may end up holding more (the caller keeps the
// surplus). With a finite aTimeout every recv is preceded by a wait of
// aTimeout (afresh each time); with ACP_TIME_INFINITE the socket's own
// blocking waits. EINTR repeats; EAGAIN waits for input, then repeats.
ACI_RC cmnSockRecv(cmbBlock* aBlock, cmnLink* aLink, acp_sock_t* aSock, acp_uint32_t aSize, acp_time_t aTimeout);
// A byte receive with cmnSockRecv's contract (the SSL link reads through TLS).
typedef ACI_RC (*cmnSockRecvFunction)(cmbBlock* aBlock, cmnLink* aLink, acp_sock_t* aSock, acp_uint32_t aSize,
                                      acp_time_t aTimeout);
// Receives exactly one protocol block for a socket peer link whose
// read-ahead lives in *aPendingBlock. While the link's header kind is not
// version 6 the caller's *aBlock is filled (read-ahead copied in first);
// on a version 6 link a read-ahead block itself, or a fresh pool block, is
// handed out through *aBlock. Reads until the 16 header bytes are there,
// parses them (cmpHeaderRead), reads until the payload is complete, moves
// any surplus into a new *aPendingBlock and copies the header to *aHeader.
// A failed read keeps every byte read so far in *aPendingBlock, so the next
// call continues the stream. Failures: those of cmnSockRecv, cmpHeaderRead
// and the pool. aRecv reads the bytes.
ACI_RC cmnSockRecvBlock(cmnLinkPeer* aLink, acp_sock_t* aSock, cmbBlock** aPendingBlock, cmbBlock** aBlock,
                        cmpHeader* aHeader, acp_time_t aTimeout, cmnSockRecvFunction aRecv = cmnSockRecv);
// Shuts a peer socket down in aDirection (SHUT_RD/WR/RDWR). Success also
// for a socket that is closed or not connected (107); any other failure
// records cmERR_SHUTDOWN_FAIL at aSource.
ACI_RC cmnSockShutdown(acp_sock_t* aSock, cmnDirection aDirection, const acp_char_t* aSource);
// A block from the link's pool with mDataSize = mCursor = 16 (header room).
ACI_RC cmnSockAllocBlock(cmnLinkPeer* aLink, cmbBlock** aBlock);
// Sends the bytes from mCursor to mDataSize (a cursor equal to the data
// size, as the codec leaves it, restarts at 0). mCursor records how far a
// failed send got, so a later call continues there. Never raises SIGPIPE.
ACI_RC cmnSockSend(cmbBlock* aBlock, cmnLink* aLink, acp_sock_t* aSock, acp_time_t aTimeout);
// Peeks one byte without blocking: *aIsClosed ACP_TRUE when the peer closed
// (or reset) the connection. No data is consumed. aLink is not used.
ACI_RC cmnSockCheck(cmnLink* aLink, acp_sock_t* aSock, acp_bool_t* aIsClosed);
// acpSockSetBlockMode with cmERR_SET_BLOCKING_FAIL / cmERR_SET_NONBLOCKING_FAIL.
ACI_RC cmnSockSetBlockingMode(acp_sock_t* aSock, acp_bool_t aBlockingMode);

// Dispatchers: SOCK for TCP, Unix-domain and SSL links, IPC for the IPC link.
enum cmnDispatcherImpl : acp_uint32_t {
  CMN_DISPATCHER_IMPL_BASE = 0,
  CMN_DISPATCHER_IMPL_SOCK = 0,
  CMN_DISPATCHER_IMPL_IPC = 1,
  CMN_DISPATCHER_IMPL_MAX = 2
};

typedef ACI_RC (*cmnDispatcherWaitLinkFunction)(cmnLink* aLink, cmnDirection aDirection, acp_time_t aTimeout);
// The wait functions by dispatcher implementation.
extern cmnDispatcherWaitLinkFunction gCmnDispatcherWaitLinkClient[CMN_DISPATCHER_IMPL_MAX];

acp_bool_t cmnDispatcherIsSupportedImpl(acp_uint32_t aImpl);
// SOCK for TCP, UNIX and SSL, IPC for IPC, CMN_DISPATCHER_IMPL_MAX above 3.
acp_uint32_t cmnDispatcherImplForLinkImpl(acp_uint32_t aLinkImpl);
// Waits until aLink is ready for aDirection (read, write, both; another
// value waits only for an error or the time-out) through its dispatcher.
// 0 when ready; cmERR_TIMED_OUT; a link implementation above 3 is a caller
// error (asserted).
ACI_RC cmnDispatcherWaitLink(cmnLink* aLink, cmnDirection aDirection, acp_time_t aTimeout);
// The SOCK wait: polls the link's socket (mGetSock), repeated on EINTR;
// cmERR_TIMED_OUT, or cmERR_SELECT_FAIL for another poll failure.
ACI_RC cmnDispatcherWaitLinkSOCK(cmnLink* aLink, cmnDirection aDirection, acp_time_t aTimeout);
// The IPC wait (with the IPC link, cmnLinkPeerIPC.cpp): a read is ready at
// once (the receive waits for the server by itself); a write without time
// limit waits for the server's token (cmnLinkPeerWaitSendClientIPC, with
// its errors); a timed write pauses 1 ms, whatever aTimeout is, and gives
// 0 so that the caller tries the send again.
ACI_RC cmnDispatcherWaitLinkIPC(cmnLink* aLink, cmnDirection aDirection, acp_time_t aTimeout);

#endif  // CMN_SOCK_H
