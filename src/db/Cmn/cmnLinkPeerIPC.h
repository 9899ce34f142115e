// The IPC peer link (client side only): protocol blocks to a database
// server on the same host through the server's System V shared-memory
// segment instead of a socket.
//
// A Unix-domain socket to the server's IPC socket file serves only to ask
// for a channel ("IPC_HELLO", a 24-byte reply in host byte order,
// "IPC_READY"); then the socket is closed and every block travels through
// the channel's two 32768-byte buffers (cmbShm.h), signalled through the
// channel's set of six semaphores:
//
//   sem  meaning                                   client does
//   0    server alive (held at 0; its death        tests it without waiting
//        raises it)                                (success: server gone)
//   1    client alive                              -1 undo at handshake; +1 at shutdown/close
//   2    block in the server buffer                -N undo at handshake; +1 per block sent
//   3    block in the client buffer                waits -1 before reading
//   4    server took the last non-final block      tested before the next block; wait-send
//   5    client took a non-final block             -N undo at handshake; +1 after reading one
//
// The 26 operations of mSemOp are prepared once per handshake, so every
// transfer costs one semop. Alternation: a block written into the server
// buffer is followed by the next block of the same message only after the
// server's token on semaphore 4 (mPrevWriteBuffer remembers that one is
// owed; mReqComplete forgets it once a request has gone out). The server
// posts 3 for each block it writes and, after a non-final one, waits for
// the client's post on 5. A final block is acknowledged by neither side.
//
// Link states and the functions that move between them:
//
//   state        flags                 entered by
//   initialised  none                  cmnLinkPeerInitializeClientIPC
//   connected    mConnectFlag          cmnLinkPeerConnectIPC (socket open)
//   handshaken   + mHandshakeFlag      cmnLinkPeerHandshakeClientIPC (socket closed,
//                                      channel, set and segment held)
//   shut down    (flags kept)          cmnLinkPeerShutdownClientIPC (1, 5, 2 posted)
//   closed       mConnectFlag clear    cmnLinkPeerCloseClientIPC
//
// The channel belongs to the link while the channel record's ticket equals
// mTicketNum; once the server changes it, send and receive report
// cmERR_CONNECTION_CLOSED and shutdown and close post nothing.
//
// Nothing from the server is trusted: a reply whose channel count, channel
// number or undo amount is out of range, or that names a segment smaller
// than its channels need, is refused before anything changes. Every
// segment is attached once per process and counted: the process's current
// segment (gIpcShmKey, gIpcShm, gIpcShmBuffer) holds one use and every
// handshaken link one more, so a handshake that moves the process to
// another server's segment never unmaps memory a live link still uses; a
// segment is detached when its last use goes. Segment state changes only
// under gIpcMutex; everything else on a link is used by one thread.
//
// Operations return ACI_SUCCESS, or ACI_FAILURE with the error recorded in
// the calling thread (source "src/cm/cmn/cmnLinkPeerIPC"), unless said
// otherwise.
#ifndef CMN_LINK_PEER_IPC_H
#define CMN_LINK_PEER_IPC_H

#include <sys/sem.h>
#include <sys/un.h>

#include "cmnLink.h"

constexpr acp_uint32_t CMN_IPC_SEM_COUNT = 6;     // semaphores per channel set
constexpr acp_uint32_t CMN_IPC_SEM_OP_COUNT = 26; // prepared operations
constexpr acp_sint32_t CMN_IPC_UNDO_MAX = 32767;  // largest undo amount a semop can carry
constexpr acp_uint32_t CMN_IPC_TICKET_OFFSET = 4; // ticket word in a channel record
constexpr acp_uint32_t CMN_IPC_CLOSE_POST = 100;  // close's post on semaphore 2

// Entries of mSemOp the link performs (the others are prepared as well).
enum cmnIpcSemOp : acp_uint32_t {
  CMN_IPC_SEMOP_SERVER_GONE_TEST = 1,  // with 2: test sem 0 without waiting and give it back
  CMN_IPC_SEMOP_SERVER_GONE_MARK = 3,  // sem 0 +1 after a receive found the server gone
  CMN_IPC_SEMOP_HOLD_CLIENT = 4,       // sem 1 -1 undo
  CMN_IPC_SEMOP_RELEASE_CLIENT = 9,    // sem 1 +1
  CMN_IPC_SEMOP_HOLD_SEND = 10,        // sem 2 -N undo
  CMN_IPC_SEMOP_BLOCK_SENT = 12,       // sem 2 +1
  CMN_IPC_SEMOP_WAIT_BLOCK = 14,       // sem 3 -1
  CMN_IPC_SEMOP_TAKE_TOKEN = 17,       // sem 4 -1 without waiting
  CMN_IPC_SEMOP_WAIT_TOKEN = 18,       // with 19: wait for sem 4 and leave it
  CMN_IPC_SEMOP_HOLD_RECV = 21,        // sem 5 -N undo
  CMN_IPC_SEMOP_BLOCK_TAKEN = 25       // sem 5 +1
};

static_assert(sizeof(struct sembuf) == 6, "a semaphore operation is three 16-bit fields");

struct cmnLinkDescIPC {
  acp_sock_t mSock;          // to the server's socket file until the handshake ends; -1 otherwise
  struct sockaddr_un mAddr;  // the server's socket file
  acp_sint32_t mShmKey;      // segment key as this link's last handshake reported it
  acp_sint32_t mSemKey;      // the channel's semaphore-set key; -1 before a handshake
  acp_sint32_t mSemID;       // its id; -1 until found
  acp_sint32_t mChannelID;   // the granted channel; -1 before
  struct semid_ds mSemInfo;  // IPC_STAT of the set at the handshake
  acp_uint32_t mTicketNum;   // the channel record's ticket at the handshake
  acp_bool_t mConnectFlag;   // socket connected; cleared by close
  acp_bool_t mHandshakeFlag; // handshake completed
  struct sembuf mSemOp[CMN_IPC_SEM_OP_COUNT];
  void* mReserved;             // null, not used by a client
  acp_uint8_t* mPrevWriteBuffer;  // server buffer owing the server's token; null when none
  acp_uint8_t* mPrevReadBuffer;   // cleared by mResComplete, never set by a client
};

struct cmnIpcAttachment;

struct cmnLinkPeerIPC {
  cmnLinkPeer mLinkPeer;
  cmnLinkDescIPC mDesc;
  // The segment this link was handshaken on, and its channel's places in
  // it; null until a handshake succeeds. The attachment outlives any move
  // of the process to another segment until the link is finalized or
  // handshaken anew.
  cmnIpcAttachment* mAttachment;
  acp_uint8_t* mChannelInfo;   // the channel record
  acp_uint8_t* mServerBuffer;  // blocks to the server
  acp_uint8_t* mClientBuffer;  // blocks from the server
};

extern const cmnLinkOP gCmnLinkPeerClientOpIPC;
extern const cmnLinkPeerOP gCmnLinkPeerPeerClientOpIPC;

// Allocation row of CMN_LINK_TYPE_PEER_CLIENT x CMN_LINK_IMPL_IPC: map
// asserts that type and implementation, takes the shared IPC pool (-1 when
// none is registered) and installs the two tables; size is
// sizeof(cmnLinkPeerIPC).
ACI_RC cmnLinkPeerClientMapIPC(cmnLink* aLink);
acp_uint32_t cmnLinkPeerClientSizeIPC();

// Link operations.
// Flags clear, pointers null, socket, channel, set key and id -1.
ACI_RC cmnLinkPeerInitializeClientIPC(cmnLink* aLink);
// Close, then gives up the link's use of its segment (detached when no
// other link and not the process's current segment uses it).
ACI_RC cmnLinkPeerFinalizeIPC(cmnLink* aLink);
// When connected, handshaken and still owning the channel: posts 5, 2 by
// 100 and 1 (cmERR_SEMOP_FAIL; a set that no longer exists ends the posts
// without failing). Then closes an open socket (a failing close: -1
// without an error record) and clears mConnectFlag. The segment stays
// attached.
ACI_RC cmnLinkPeerCloseClientIPC(cmnLink* aLink);
// 0 with *aSock null: the link has no socket to wait on.
ACI_RC cmnLinkPeerGetSockIPC(cmnLink* aLink, acp_sock_t** aSock);
ACI_RC cmnLinkPeerGetDispatchInfoIPC(cmnLink* aLink, acp_sint32_t* aDispatchInfo);
ACI_RC cmnLinkPeerSetDispatchInfoIPC(cmnLink* aLink, acp_sint32_t aDispatchInfo);

// Peer operations.
ACI_RC cmnLinkPeerSetBlockingModeIPC(cmnLinkPeer* aLink, acp_bool_t aBlockingMode);
// Keys 0, 1 and 10: "IPC"; cmERR_STRING_TRUNCATED when aBuffer is too
// small; other keys cmERR_UNSUPPORTED_LINK_INFO_KEY.
ACI_RC cmnLinkPeerGetInfoIPC(cmnLinkPeer* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey);
ACI_RC cmnLinkPeerGetDescIPC(cmnLinkPeer* aLink, void** aDesc);
// Connects a stream socket to the socket file aArg->mTarget within
// aTimeout: cmERR_SOCKET_OPEN_ERROR, cmERR_UNIX_PATH_TRUNCATED (108
// characters or more), cmERR_CONNECT_FAIL; a failure leaves the socket
// closed. Sets mConnectFlag. No options are applied.
ACI_RC cmnLinkPeerConnectIPC(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption);
ACI_RC cmnLinkPeerSetOptionsIPC(cmnLinkPeer* aLink, acp_sint32_t aOption);
// -1: a client does not allocate channels.
ACI_RC cmnLinkPeerAllocChannelClientIPC(cmnLinkPeer* aLink, acp_sint32_t* aChannelID);
// Asks the server for a channel, attaches its segment, finds the channel's
// set, takes semaphores 1, 2 and 5 (undo-protected, so the kernel gives
// them back should the process die), says "IPC_READY", notes the ticket and
// waits for the server's first post on 3; then closes the socket. Blocks
// until the server has made the semaphores available. A reply without a
// free channel gives cmERR_NO_MORE_IPC_CHANNELS (arguments 0, 0, 32768), a
// failed wait for the server cmERR_SEMOP_FAIL; every other failure,
// including a reply that cannot be trusted, gives -1 with no error record
// and leaves the process's segment state as it was.
ACI_RC cmnLinkPeerHandshakeClientIPC(cmnLinkPeer* aLink);
// The direction is ignored. When handshaken and still owning the channel:
// posts 1, 5 and 2 (cmERR_SEMOP_FAIL); otherwise nothing. 0.
ACI_RC cmnLinkPeerShutdownClientIPC(cmnLinkPeer* aLink, cmnDirection aDirection);
// One block from the client buffer into *aBlock (the caller's; at most
// 32768 bytes, asserted), its header parsed (cmpHeaderRead) and copied to
// aHeader. Waits for the server without limit (aTimeout is not used).
// Before handshake: -1 with no error record. A lost channel or a gone
// server (which it marks by raising semaphore 0 once more):
// cmERR_CONNECTION_CLOSED; a failed wait cmERR_SEMOP_FAIL; header errors
// of cmpHeaderRead. After a non-final block it tells the server that the
// buffer is free again.
ACI_RC cmnLinkPeerRecvClientIPC(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout);
// Copies aBlock (header written, at most 32768 bytes, asserted) into the
// server buffer and posts 2. When a non-final block went before and the
// server has not taken it yet: the retryable cmERR_SOCKET_WOULD_BLOCK with
// nothing changed (wait with cmnDispatcherWaitLink for writing, then send
// the same block again). Before handshake: -1 with no error record; a lost
// channel cmERR_CONNECTION_CLOSED; cmERR_SEMOP_FAIL. The block stays the
// caller's.
ACI_RC cmnLinkPeerSendClientIPC(cmnLinkPeer* aLink, cmbBlock* aBlock);
// A request went out completely: its next first block owes no token.
ACI_RC cmnLinkPeerReqCompleteIPC(cmnLinkPeer* aLink);
ACI_RC cmnLinkPeerResCompleteIPC(cmnLinkPeer* aLink);
// *aIsClosed ACP_TRUE with cmERR_CONNECTION_CLOSED and -1 when the server
// has gone (semaphore 0 raised, or the set removed); else ACP_FALSE and 0.
ACI_RC cmnLinkPeerCheckClientIPC(cmnLinkPeer* aLink, acp_bool_t* aIsClosed);
// Always ACP_FALSE: nothing is read ahead.
acp_bool_t cmnLinkPeerHasPendingRequestIPC(cmnLinkPeer* aLink);
// A block of the shared IPC pool with mDataSize = mCursor = 16.
ACI_RC cmnLinkPeerAllocBlockClientIPC(cmnLinkPeer* aLink, cmbBlock** aBlock);
ACI_RC cmnLinkPeerFreeBlockClientIPC(cmnLinkPeer* aLink, cmbBlock* aBlock);

// Fills the descriptor's mSemOp with the undo amount of gIpcShmInfo.
void cmnLinkPeerSetOperation(cmnLinkDescIPC* aDesc);
// Waits for the server's post on semaphore 3 (cmERR_SEMOP_FAIL).
ACI_RC cmnLinkPeerSyncClientIPC(cmnLinkDescIPC* aDesc);
// Waits until the server has taken the last non-final block (semaphore 4
// positive; the token is left for the next send). The set removed, or the
// server found gone afterwards: cmERR_CONNECTION_CLOSED; another failed
// wait cmERR_SEMOP_FAIL. Also the IPC dispatcher's write wait without
// time limit.
ACI_RC cmnLinkPeerWaitSendClientIPC(cmnLinkPeer* aLink);

#endif  // CMN_LINK_PEER_IPC_H
