// Communication interface of the database client: the one entry through
// which the CLI layer talks to the server.
//
// The module is started and stopped with a reference count (cmiInitialize /
// cmiFinalize); the start creates the shared block pools and the session,
// variable and protocol-module layers and registers the communication
// message table. Links (cmnLink.h) carry 32768-byte blocks: the 16-byte
// header (cmpHeader.h), then up to 32752 payload bytes; mCursor and
// mDataSize count from the start of the header (16 = empty).
//
// A protocol context holds one connection's state. Two header formats
// exist; the link's header kind tells which one the peer uses:
//   current (version 7): cmiSend, cmiRecv, cmiRecvNext, cmiCheckAndFlush,
//     cmiSplitRead/SkipRead/Write, cmiConnect. The send sequence and the
//     expected receive sequence run on across messages and wrap after
//     0x7FFFFFFF; bit 31 marks a message's last block.
//   earlier (version 6): cmiWriteProtocol, cmiWriteBlock, cmiFlushProtocol,
//     cmiReadBlock, cmiReadProtocol, cmiReadProtocolAndCallback. Both
//     sequences restart at 0 after a last block.
//
// Context states (function making the transition):
//   null      --cmiMakeCmBlockNull-->  null
//   null      --cmiAllocCmBlock----->  prepared (read and write block)
//   prepared  --cmiConnect---------->  connected (handshake answered 73)
//   connected --send/recv----------->  connected
//   any       --cmiFreeCmBlock------>  released (blocks back to the pool)
// mIsDisconnect, set only by the context's users, makes every later read
// fail with cmERR_CONNECTION_CLOSED.
//
// Every function returns ACI_SUCCESS (0) or ACI_FAILURE (-1) with the error
// in the calling thread's error manager (source "src/cm/cmi/cmi"), unless
// said otherwise. Programming errors (a wrong link type, module id 0, a
// block that cannot go back to its pool) stop the process (aceAssert).
// A context belongs to one thread at a time; the module start and stop and
// the session table are thread-safe.
#ifndef CMI_H
#define CMI_H

#include "aciErrorMgr.h"
#include "acpList.h"
#include "acpTypes.h"
#include "cmbBlock.h"
#include "cmmSession.h"
#include "cmnLink.h"
#include "cmpHeader.h"
#include "cmpModule.h"

constexpr acp_uint32_t CMI_BLOCK_DEFAULT_SIZE = 32768;
constexpr acp_uint32_t CMI_CONNECT_MESSAGE_MAX = 2047;  // characters of a handshake error text kept
constexpr acp_uint32_t CMI_COMPRESS_BUFFER_SIZE = 34261;
constexpr acp_time_t CMI_IPC_WRITE_WAIT = 1000;  // µs between writability checks of an IPC link

// The capacity checks keep this many bytes of a block in reserve.
constexpr acp_uint32_t CMI_CHECK_RESERVE = 856;

struct cmiProtocolContext {
  cmnLinkPeer* mLink;
  cmiSession* mSession;      // cleared by cmiAllocCmBlock; set by the caller when it has one
  cmpModule* mModule;        // module of the message being read or written
  cmbBlock* mReadBlock;
  cmbBlock* mWriteBlock;
  acp_bool_t mIsAddReadBlock;  // the current read block is already on mReadBlockList
  cmpHeader mReadHeader;
  cmpHeader mWriteHeader;
  cmpMarshalState mMarshalState;  // read side: the operation half read
  cmiProtocol mProtocol;
  acp_list_t mReadBlockList;   // earlier format: blocks still referenced by the message
  acp_list_t mWriteBlockList;  // blocks queued while the link would block
  acp_uint32_t mListLength;    // blocks on mWriteBlockList
  acp_uint32_t mCmSeqNo;       // expected receive sequence
  acp_bool_t mIsDisconnect;
  void* mOwner;                // handed to every callback
  acp_bool_t mSessionCloseNeeded;  // cleared before each callback of cmiRecv; the callbacks' flag
  acp_bool_t mCompressFlag;
};

// Module state (process-wide).
extern acp_thr_once_t gCMInitOnceClient;
extern acp_thr_mutex_t gCMInitMutexClient;
extern acp_sint32_t gCMInitCountClient;
extern acp_uint32_t gMaxPendingList;

// ---- Module -------------------------------------------------------------
// Reference-counted start. The first successful call (count 0) creates the
// shared LOCAL and IPC pools of 32768-byte blocks and starts the shared
// memory, session, variable and protocol-module layers, and keeps
// aMaxPending (compared unsigned: -1 never makes a writer wait) in
// gMaxPendingList; later calls only count. Every successful call registers
// the 108-entry message table again. A failure makes the count -1 for good:
// every later call fails.
ACI_RC cmiInitialize(acp_uint32_t aMaxPending);
// Drops one reference; the last one stops the layers and frees the pools.
// A failure, or a call at count 0, makes the count -1.
ACI_RC cmiFinalize();
// Does nothing; 0.
ACI_RC cmiDestroy();
// Installs aCallback (null: cmpCallbackNULL) for operation aOpID of module
// 1 or 2. Other modules: cmERR_INVALID_MODULE; aOpID not below the module's
// operation count: cmERR_INVALID_OPERATION.
ACI_RC cmiSetCallback(acp_uint8_t aModuleID, acp_uint8_t aOpID, cmpCallbackFunction aCallback);
// The operation's name; a module id above 2 is asserted.
const acp_char_t* cmiGetOpName(acp_uint32_t aModuleID, acp_uint32_t aOpID);

// ---- Links (thin layer over cmnLink) ------------------------------------
acp_bool_t cmiIsSupportedLinkImpl(acp_uint32_t aImpl);
ACI_RC cmiAllocLink(cmnLink** aLink, acp_uint32_t aType, acp_uint32_t aImpl);
ACI_RC cmiFreeLink(cmnLink* aLink);
ACI_RC cmiCloseLink(cmnLink* aLink);
// Waits until the link can be read (cmERR_TIMED_OUT after aTimeout µs).
ACI_RC cmiWaitLink(cmnLink* aLink, acp_time_t aTimeout);
// Listen links only (asserted).
ACI_RC cmiListenLink(cmnLink* aLink, cmnLinkListenArg* aListenArg);
// Listen links only (asserted); *aLinkPeer is written only on success.
ACI_RC cmiAcceptLink(cmnLink* aLinkListen, cmnLink** aLinkPeer);
// Peer links only (asserted).
ACI_RC cmiGetLinkInfo(cmnLink* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey);
ACI_RC cmiCheckLink(cmnLink* aLink, acp_bool_t* aIsClosed);
ACI_RC cmiShutdownLink(cmnLink* aLink, cmnDirection aDirection);

// ---- Sessions -----------------------------------------------------------
// Registers aSession (module 0 asserted; above 2 cmERR_UNKNOWN_MODULE),
// then sets mOwner and aModuleID and clears mLink and the caller fields.
ACI_RC cmiAddSession(cmiSession* aSession, void* aOwner, acp_uint8_t aModuleID);
// cmERR_SESSION_NOT_ADDED for id 0; otherwise cmmSessionRemove.
ACI_RC cmiRemoveSession(cmiSession* aSession);
// A null link detaches (always 0); a session with a link:
// cmERR_LINK_ALREADY_REGISTERED; a listen link: cmERR_INVALID_LINK_TYPE.
ACI_RC cmiSetLinkForSession(cmiSession* aSession, cmnLink* aLink);
ACI_RC cmiGetLinkForSession(cmiSession* aSession, cmnLink** aLink);

// ---- Protocol contexts --------------------------------------------------
// Clears mLink, mReadBlock and mWriteBlock; 0.
ACI_RC cmiMakeCmBlockNull(cmiProtocolContext* aCtx);
// Prepares aCtx on peer link aLink for module aModuleID: a read block and a
// write block (cursor and size 16) from the link's pool, version-7 send
// header, empty lists, counters and flags cleared. -1 without an error
// record when aLink is null or aCtx already has a read block.
ACI_RC cmiAllocCmBlock(cmiProtocolContext* aCtx, acp_uint8_t aModuleID, cmnLink* aLink, void* aOwner);
// Releases the context's blocks: current format: a write block with
// payload is first sent as the last block; earlier format: the message is
// finished, the pending argument finalized and the held blocks returned.
// -1 without a link, or when finishing the message fails (the blocks are
// still returned).
ACI_RC cmiFreeCmBlock(cmiProtocolContext* aCtx);
ACI_RC cmiSetProtocolContextLink(cmiProtocolContext* aCtx, cmnLink* aLink);
// Arms aProtocol for aOpID of aModule (runs the argument initialize); on
// failure the finalize function is cmpArgNULL.
ACI_RC cmiInitializeProtocol(cmiProtocol* aProtocol, cmpModule* aModule, acp_uint8_t aOpID);
ACI_RC cmiInitializeProtocolNullFinalization(cmiProtocol* aProtocol);
// Runs a pending finalize once; then mFinalizeFunction is cmpArgNULL.
ACI_RC cmiFinalizeProtocol(cmiProtocol* aProtocol);
ACI_RC cmiEnableCompress(cmiProtocolContext* aCtx);
ACI_RC cmiDisableCompress(cmiProtocolContext* aCtx);

// Whether a value of aSize bytes still fits the write block: aSize + cursor
// (16 without a write block) + the value's header (6; 9 for bit and nibble)
// + 856 <= 32767, summed in 32 bits.
acp_bool_t cmiCheckInVariable(cmiProtocolContext* aCtx, acp_uint32_t aSize);
acp_bool_t cmiCheckInBinary(cmiProtocolContext* aCtx, acp_uint32_t aSize);
acp_bool_t cmiCheckInBit(cmiProtocolContext* aCtx, acp_uint32_t aSize);
acp_bool_t cmiCheckInNibble(cmiProtocolContext* aCtx, acp_uint32_t aSize);

// ---- Current format -----------------------------------------------------
// Sends the write block (nothing when it holds only the header), last or
// not. Pending blocks go first; a link that would block queues the block
// while fewer than gMaxPendingList are pending, otherwise the writer waits
// (1000 µs per wait on an IPC link, without limit otherwise). With
// compression on, the payload travels compressed (flag bit 0) when it
// shrinks to fit the block, otherwise as it is with the flag clear. When
// aIsLastBlock, every pending block is sent before returning. The write
// block is empty (cursor 16) on every return.
ACI_RC cmiSend(cmiProtocolContext* aCtx, acp_bool_t aIsLastBlock);
// Receives one message and hands each operation to its module callback
// (with aCtx, &aCtx->mProtocol, mOwner and aUserContext); for module 2 it
// returns after the first block (the caller reads it). Failures: the
// link's, cmERR_MARSHAL_ERROR (earlier-format peer, or a callback that read
// past the block), cmERR_DECOMPRESS_FAIL, cmERR_INVALID_PROTOCOL_SEQUENCE
// (expected sequence unchanged), cmERR_UNKNOWN_OPERATION,
// cmERR_CONNECTION_CLOSED, or a callback's own result.
ACI_RC cmiRecv(cmiProtocolContext* aCtx, void* aUserContext, acp_time_t aTimeout);
// Receives the next block of the current message into the read block
// (cursor 16), decompressing a flagged payload; the sequence is checked.
ACI_RC cmiRecvNext(cmiProtocolContext* aCtx, acp_time_t aTimeout);
// cmiSend(aCtx, aIsLastBlock) when aSize more bytes would not fit the block.
ACI_RC cmiCheckAndFlush(cmiProtocolContext* aCtx, acp_uint32_t aSize, acp_bool_t aIsLastBlock);
// Copies aLength bytes of the message from the read block's cursor into
// aDestination, receiving further blocks (cmiRecvNext) as blocks run out.
ACI_RC cmiSplitRead(cmiProtocolContext* aCtx, acp_uint64_t aLength, acp_uint8_t* aDestination,
                    acp_time_t aTimeout);
// As cmiSplitRead without copying.
ACI_RC cmiSplitSkipRead(cmiProtocolContext* aCtx, acp_uint64_t aLength, acp_time_t aTimeout);
// Appends aLength bytes to the write block, sending full blocks (not last)
// as it goes; the rest stays in the write block for the caller's next send.
ACI_RC cmiSplitWrite(cmiProtocolContext* aCtx, acp_uint64_t aLength, const acp_uint8_t* aSource);
// Connects the context's link (module db only, else cmERR_PROTOCOL_ERROR
// with the link untouched) with aOption (13 from the CLI) and performs the
// handshake: 72, 1, 7, 1, 3, 0 out; 73 back is success; 1 back is the
// server's error [op][index:2][code:4][length:2][message], raised with at
// most 2047 message characters; a short or other reply gives
// cmERR_PROTOCOL_ERROR. After a failure past the connect the link is shut
// down and closed.
ACI_RC cmiConnect(cmiProtocolContext* aCtx, cmnLinkConnectArg* aConnectArg, acp_time_t aTimeout,
                  acp_sint32_t aOption);
// Connect and the link's handshake only; a failed handshake shuts the link
// down and closes it.
ACI_RC cmiConnectWithoutData(cmiProtocolContext* aCtx, cmnLinkConnectArg* aConnectArg, acp_time_t aTimeout,
                             acp_sint32_t aOption);

// ---- Earlier format -----------------------------------------------------
// Marshals aProtocol into write blocks (the operation id repeated at the
// start of each continuation block) and finalizes its argument once, also
// on failure. cmERR_UNKNOWN_MODULE, cmERR_UNKNOWN_OPERATION, and
// cmERR_MARSHAL_ERROR for a field that cannot fit even an empty block.
ACI_RC cmiWriteProtocol(cmiProtocolContext* aCtx, cmiProtocol* aProtocol);
// Sends the write block; afterwards the context has none. See cmiSend for
// the pending queue (here up to gMaxPendingList + 1 blocks). On failure
// every queued block and the write block are released and the sequence
// restarts.
ACI_RC cmiWriteBlock(cmiProtocolContext* aCtx, acp_bool_t aIsLastBlock);
ACI_RC cmiFlushProtocol(cmiProtocolContext* aCtx, acp_bool_t aIsLastBlock);
// Receives a block: sequence check (restarting after a last block), module
// id at most 2 (cmERR_UNKNOWN_MODULE), reply header prepared.
ACI_RC cmiReadBlock(cmiProtocolContext* aCtx, acp_time_t aTimeout);
// Reads operations: base operations go to their callbacks at once; the
// first operation of another module is returned in aProtocol (the caller
// finalizes it).
ACI_RC cmiReadProtocol(cmiProtocolContext* aCtx, cmiProtocol* aProtocol, acp_time_t aTimeout);
// Reads a message's operations and hands each to its callback, finalizing
// after each; a callback's non-zero result ends the call.
ACI_RC cmiReadProtocolAndCallback(cmiProtocolContext* aCtx, void* aUserContext, acp_time_t aTimeout);

#endif  // CMI_H
