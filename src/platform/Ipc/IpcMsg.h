// IPC message vocabulary: the message buffer IpcMsg with its 24-byte head,
// message ids, the 32-bit address family (IpcAddrID and its physical,
// virtual-server and virtual-cluster views), the enumerations and the result
// code shared by the IPC library, the bodies of the library's own control
// messages, and the conversion of a message between host and network byte
// order. The process identity IpcID and the 8-bit id types come from the
// configuration store (ScfgId.h). The texts of all these are in IpcUtil.h.
//
// Byte order: on a TCP link every head word is a big-endian u32 and the
// control bodies carry their fields big-endian (see ipcConnHtoN); in memory,
// before sending and after receiving, everything is in host order. An
// application body is never converted: its format lays out its own bytes.
// Loop-back messages are copied in host order and never converted.
#ifndef IPCMSG_H
#define IPCMSG_H

#include <sys/time.h>

#include <cstddef>
#include <cstdint>

#include "ScfgId.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Message ids. Application ids: bits 24-31 the kind (1 request "rq", 2
// response "rs", 3 notification "nf"), bits 16-23 the class (0x95 "CSCF_",
// 0x86 "MA_", 0x92 "OAMA_"), bits 0-15 the number; a request and its
// response share class and number. Ids that are negative as signed 32-bit
// values are the library's own control messages.
typedef xui32 IpcMsgID;

constexpr IpcMsgID _IPC_MSG_ID_REQ_AUTH_ = static_cast<IpcMsgID>(-2);
constexpr IpcMsgID _IPC_MSG_ID_RES_AUTH_ = static_cast<IpcMsgID>(-3);
constexpr IpcMsgID _IPC_MSG_ID_NTF_RDM_CHN_ = static_cast<IpcMsgID>(-5);
constexpr IpcMsgID _IPC_MSG_ID_REQ_RDM_CHN_ = static_cast<IpcMsgID>(-6);
constexpr IpcMsgID _IPC_MSG_ID_RES_RDM_CHN_ = static_cast<IpcMsgID>(-7);
constexpr IpcMsgID _IPC_MSG_ID_CTL_SET_REM_RDM_ = static_cast<IpcMsgID>(-8);
constexpr IpcMsgID _IPC_MSG_ID_NTF_REM_RDM_STATE = static_cast<IpcMsgID>(-9);
constexpr IpcMsgID _IPC_MSG_ID_REQ_TRACE_RTE_ = static_cast<IpcMsgID>(-10);
constexpr IpcMsgID _IPC_MSG_ID_RES_TRACE_RTE_ = static_cast<IpcMsgID>(-11);
constexpr IpcMsgID _IPC_MSG_ID_CTL_SET_LOG_ = static_cast<IpcMsgID>(-13);
constexpr IpcMsgID _IPC_MSG_ID_RES_SET_LOG_ = static_cast<IpcMsgID>(-14);
constexpr IpcMsgID _IPC_MSG_ID_CTL_HOST_STATE_NTFY_ = static_cast<IpcMsgID>(-15);
constexpr IpcMsgID _IPC_MSG_ID_NTF_HOST_STATE_CHG_ = static_cast<IpcMsgID>(-16);

// ---------------------------------------------------------------------------
// Addresses. One 32-bit word: bits 0-23 the id, 24-27 the relay channel
// (15: not specified), 28-31 the choice (EnumIpcAddrChoice; 5 and above is
// no valid address). A word whose top byte is below 0x10 is physical.

enum EnumIpcAddrChoice {
  IpcAddrChoice_Physical = 0,
  IpcAddrChoice_VirServer = 1,
  IpcAddrChoice_VirClustAct = 2,  // the active side of a virtual cluster
  IpcAddrChoice_VirClustSBy = 3,  // the standby side
  IpcAddrChoice_VirClustAll = 4,  // both sides
  IpcAddrChoice_LAST_VAL = 5
};
typedef EnumIpcAddrChoice IpcAddrChoice;

// Field values with a fixed meaning.
constexpr xui32 IPC_ADDR_RDM_NOT_SPEC = 15;   // mRdmID: relay not specified
constexpr xui32 IPC_ADDR_NOT_SPEC = 255;      // inst, host, vserver, vclust: any one
constexpr xui32 IPC_ADDR_ALL = 254;           // inst, host, vserver, vclust, block: all
constexpr xui32 IPC_ADDR_HOST_LOCAL = 253;    // host of a physical address: this host

union IpcAddrID {
  xui32 value;
  struct {
    xui32 mID : 24;
    xui32 mRdmID : 4;
    xui32 mChoice : 4;
  };
};

union IpcPhysicalID {
  xui32 value;
  struct {
    xui32 mInstID : 8;
    xui32 mBlkID : 8;
    xui32 mHostID : 8;
    xui32 mRdmID : 4;
    xui32 mChoice : 4;  // IpcAddrChoice_Physical
  };
};

union IpcVirServerID {
  xui32 value;
  struct {
    xui32 mInstID : 8;
    xui32 mBlkID : 8;
    xui32 mVirServerID : 8;
    xui32 mRdmID : 4;
    xui32 mChoice : 4;  // IpcAddrChoice_VirServer
  };
};

union IpcVirClustID {
  xui32 value;
  struct {
    xui32 mInstID : 8;
    xui32 mBlkID : 8;
    xui32 mVirClustID : 8;
    xui32 mRdmID : 4;
    xui32 mChoice : 4;  // IpcAddrChoice_VirClustAct, _VirClustSBy or _VirClustAll
  };
};

static_assert(sizeof(IpcAddrID) == 4 && sizeof(IpcPhysicalID) == 4 && sizeof(IpcVirServerID) == 4 &&
                  sizeof(IpcVirClustID) == 4,
              "addresses are one 32-bit word");

// A process's own physical address: its IpcID with relay 15 and choice
// physical (top byte 0x0F).
inline IpcPhysicalID ipcPhIDOf(IpcID id) {
  IpcPhysicalID ph;
  ph.value = (id.ipcid_i & 0x00FFFFFFu) | 0x0F000000u;
  return ph;
}

// The physical address {inst, block, host, relay rdm}.
inline IpcPhysicalID ipcPhAddr(xui32 host, xui32 blk, xui32 inst, xui32 rdm = IPC_ADDR_RDM_NOT_SPEC) {
  IpcPhysicalID p;
  p.value = 0;
  p.mHostID = host;
  p.mBlkID = blk;
  p.mInstID = inst;
  p.mRdmID = rdm;
  return p;
}

// ---------------------------------------------------------------------------
// The message.

// The wire head: six u32 words, big-endian on a TCP link, host order in
// memory. The body (mBodyLen bytes) follows at offset 24.
struct IpcMsgHead {
  IpcMsgID mMsgID;
  IpcAddrID mSrcID;
  IpcAddrID mDestID;
  xui32 mSeqNum;    // chosen by the sender (a process-wide counter when 0)
  xui32 mUserParm;  // carried unchanged, never read by the library
  xui32 mBodyLen;   // body bytes after the head
};
static_assert(sizeof(IpcMsgHead) == 24, "the head is 24 bytes");
static_assert(offsetof(IpcMsgHead, mSrcID) == 4 && offsetof(IpcMsgHead, mDestID) == 8 &&
                  offsetof(IpcMsgHead, mSeqNum) == 12 && offsetof(IpcMsgHead, mUserParm) == 16 &&
                  offsetof(IpcMsgHead, mBodyLen) == 20,
              "head layout");

constexpr xui32 IPC_MSG_HEAD_LEN = 24;
constexpr xui32 IPC_MSG_BODY_MAX = 65536;     // body bytes an IpcMsg holds
constexpr xui32 IPC_MSG_TCP_MAX = 65535;      // one message over TCP, head included
constexpr xui32 IPC_MSG_TCP_BODY_MAX = 65511; // mBodyLen of a message over TCP

// One message buffer: the head immediately followed by the body.
class IpcEntity;
class IpcConn;
struct IpcMsg {
  IpcMsgHead mHead;
  unsigned char mBody[IPC_MSG_BODY_MAX];

  // Dispatch of a received message (head in host order): the library's own
  // control handling first, then the first handler row with the id, last the
  // entity's unknown-message monitor. Exactly one gets it; nothing is copied
  // or freed. Runs on the world's thread; handlers may send. IpcDispatch.cpp.
  void mMsgHandle(IpcEntity* entity, IpcConn* conn);
};
static_assert(offsetof(IpcMsg, mBody) == 24, "the body follows the head");

// ---------------------------------------------------------------------------
// Enumerations shared by the library (texts in IpcUtil.h).

enum EnumIpcEntityChoice {  // kind of process
  IpcEntityChoice_IPCSM = 0,   // the IPC system manager
  IpcEntityChoice_IPCRDM = 1,  // a relay
  IpcEntityChoice_App = 2,     // an application block
  IpcEntityChoice_LAST_VAL = 3
};
typedef EnumIpcEntityChoice IpcEntityChoice;

enum EnumIpcConnChoice {  // transport of a connection
  IpcConnChoice_TCP = 0,
  IpcConnChoice_Loop = 1,  // in-process loop-back
  IpcConnChoice_LAST_VAL = 2
};
typedef EnumIpcConnChoice IpcConnChoice;

enum EnumIpcConnClass {  // role of a connection
  IpcConnClass_Server = 1,   // listening
  IpcConnClass_GClient = 2,  // accepted from a peer
  IpcConnClass_Client = 3,   // opened by this process
  IpcConnClass_DontCare = 4,
  IpcConnClass_LAST_VAL = 5
};
typedef EnumIpcConnClass IpcConnClass;

enum EnumIpcConnWith {  // kind of peer
  IpcConnWith_IPCSM = 0,
  IpcConnWith_IPCRDM = 1,
  IpcConnWith_App = 2,
  IpcConnWith_NotDetermined = 3,
  IpcConnWith_LAST_VAL = 4
};
typedef EnumIpcConnWith IpcConnWith;

// Values 0 to 7 mirror the TCP engine's connection states.
enum EnumIpcConnState {
  IpcConnState_INIT = 0,
  IpcConnState_CONNECTED = 1,
  IpcConnState_LISTEN = 2,
  IpcConnState_CLOSE = 3,
  IpcConnState_ABORT = 4,
  IpcConnState_CANCEL = 5,
  IpcConnState_OVERFLOW = 6,
  IpcConnState_FDMAX = 7,
  IpcConnState_AUTH_ING = 8,   // connected, authentication running
  IpcConnState_AUTH_FAIL = 9,
  IpcConnState_LAST_VAL = 10
};
typedef EnumIpcConnState IpcConnState;

enum EnumIpcHostState {
  IpcHostState_NULL = 0,
  IpcHostState_INIT = 1,
  IpcHostState_AVAIL = 2,
  IpcHostState_INCOMP = 3,
  IpcHostState_DISCONN = 4,
  IpcHostState_UNAVAIL = 5,
  IpcHostState_LAST_VAL = 6
};
typedef EnumIpcHostState IpcHostState;

enum EnumIpcBlkState {  // state of a block instance
  IpcBlkState_NULL = 0,
  IpcBlkState_INIT = 1,
  IpcBlkState_PARTIAL = 2,
  IpcBlkState_ACTIVE = 3,
  IpcBlkState_SUSP = 4,
  IpcBlkState_LAST_VAL = 5
};
typedef EnumIpcBlkState IpcBlkState;

static_assert(sizeof(IpcConnState) == 4 && sizeof(IpcHostState) == 4, "enumerations travel as 32-bit words");

// Transport, role, peer kind and state of one connection in one word.
union IpcConnPrimitive {
  xui32 value;
  struct {
    xui32 mChoice : 4;  // IpcConnChoice
    xui32 mClass : 4;   // IpcConnClass
    xui32 mWith : 8;    // IpcConnWith
    xui32 mState : 16;  // IpcConnState
  };
};
static_assert(sizeof(IpcConnPrimitive) == 4, "IpcConnPrimitive is one word");

// Result of every interface function of the library.
enum IpcRtn { ipcRtn_SUCCESS = 0, ipcRtn_BADVAL = 1, ipcRtn_ALREADY = 2 };

// ---------------------------------------------------------------------------
// Bodies of the control messages (offsets from the start of the body).

// -2: authentication request of a new connection (16 bytes).
struct IpcInternalReqAuthType {
  xui32 mAccessID;     // access-check value of the head's addresses
  xui32 mPhID;         // not filled, not read
  xui16 mPort;         // the sender's port
  xui16 mPad;
  xui32 mOutBuffSize;  // requested outgoing-queue size
};
static_assert(sizeof(IpcInternalReqAuthType) == 16 && offsetof(IpcInternalReqAuthType, mPort) == 8 &&
                  offsetof(IpcInternalReqAuthType, mOutBuffSize) == 12,
              "-2 body");

// -3: authentication answer (12 bytes).
struct IpcInternalResAuthType {
  Boolean mIsOK;
  xui32 mDummy;
  xui32 mOutBuffSize;  // the request's, echoed
};
static_assert(sizeof(IpcInternalResAuthType) == 12, "-3 body");

// Enumerated fields of control bodies are held as numbers: a peer may send
// any value, so a receiver checks it against its enum's range before it
// becomes one.

// -6: relay-channel registration request (16 bytes). On the wire mState
// travels as a big-endian 16-bit number in bytes 8-9, bytes 10-11 zero.
struct IpcInternalReqRdmChnType {
  xui32 mAppPhID;  // the application's physical id
  xui16 mRdmChID;  // relay channel
  xui16 mPad;
  xui32 mState;    // an IpcConnState
  xui32 mTmrID;    // the sender's retransmission timer, echoed
};
static_assert(sizeof(IpcInternalReqRdmChnType) == 16 && offsetof(IpcInternalReqRdmChnType, mState) == 8 &&
                  offsetof(IpcInternalReqRdmChnType, mTmrID) == 12,
              "-6 body");

// -7: relay-channel registration answer (8 bytes).
struct IpcInternalResRdmChnType {
  xui16 mIsOK;  // non-zero: the channel is registered
  xui16 mRdmChID;
  xui32 mTmrID;
};
static_assert(sizeof(IpcInternalResRdmChnType) == 8, "-7 body");

// -8: set the remote relay of a host (2 bytes, never converted).
struct IpcInternalCtlSetRemRdmType {
  xHostID mHostID;
  xui8 mChID;
};
static_assert(sizeof(IpcInternalCtlSetRemRdmType) == 2, "-8 body");

// -9: state of a remote relay channel (8 bytes).
struct IpcInternalNtfRemRdmStateType {
  xHostID mHostID;
  xui8 mChID;
  xui16 mPad;
  xui32 mConnSt;  // an IpcConnState
};
static_assert(sizeof(IpcInternalNtfRemRdmStateType) == 8 && offsetof(IpcInternalNtfRemRdmStateType, mConnSt) == 4,
              "-9 body");

// One destination of a trace-route request.
struct IpcInternalReqTraceDestType {
  IpcAddrID mBlockID;
};

// One hop of a trace route (32 bytes). Each 8-byte time field travels as the
// big-endian low 32 bits of its value, then four zero bytes.
struct IpcInternalReqTraceHistoryType {
  xui32 mBlockID;  // physical id of the hop that wrote the record
  xui32 mPad;
  timeval mTimeStamp;  // seconds at 8, microseconds at 16
  xui32 mDest;     // destination the message carried at this hop
  xui32 mPad2;
};
static_assert(sizeof(IpcInternalReqTraceHistoryType) == 32 &&
                  offsetof(IpcInternalReqTraceHistoryType, mTimeStamp) == 8 &&
                  offsetof(IpcInternalReqTraceHistoryType, mDest) == 24,
              "trace history record");

constexpr xui32 IPC_TRACE_DEST_MAX = 16;
constexpr xui32 IPC_TRACE_HISTORY_MAX = 64;

// -10: trace-route request (2136 bytes).
struct IpcInternalReqTraceRteType {
  IpcAddrID mSrcID;             // the requester
  xui8 mNeedProgressReport;     // non-zero: every hop reports
  xui8 mCurDest;                // destination being travelled to
  xui8 mMaxDest;                // entries in mDestList
  xui8 mNextHistory;            // entries in mHistory
  xui8 mFinalHistory;
  xui8 mFinalDest;
  xui16 mPad;
  xi32 mFinalSendResultCode;    // negative once a hop failed to forward
  IpcInternalReqTraceDestType mDestList[IPC_TRACE_DEST_MAX];
  IpcInternalReqTraceHistoryType mHistory[IPC_TRACE_HISTORY_MAX];
  xui32 mUserData;
  xui32 mPad2;
};
static_assert(sizeof(IpcInternalReqTraceRteType) == 2136 && offsetof(IpcInternalReqTraceRteType, mMaxDest) == 6 &&
                  offsetof(IpcInternalReqTraceRteType, mFinalSendResultCode) == 12 &&
                  offsetof(IpcInternalReqTraceRteType, mDestList) == 16 &&
                  offsetof(IpcInternalReqTraceRteType, mHistory) == 80 &&
                  offsetof(IpcInternalReqTraceRteType, mUserData) == 2128,
              "-10 body");

// -11: trace-route progress or result (40 bytes).
struct IpcInternalReqTraceRteResultType {
  IpcInternalReqTraceHistoryType mRecord;
  xi32 mSendResultCode;
  xui32 mPad;
};
static_assert(sizeof(IpcInternalReqTraceRteResultType) == 40, "-11 body");

// -15: registration for host-state notifications (4 bytes).
struct IpcInternalCtlRegHostStateNotifyType {
  xui32 mDummy;
};

// -16: host-state change (8 bytes).
struct IpcInternalNtfHostStateChangeType {
  xHostID mHostID;
  xui8 mPad[3];
  xui32 mHostState;  // an IpcHostState
};
static_assert(sizeof(IpcInternalNtfHostStateChangeType) == 8, "-16 body");

// Declared by the library, used by no code of this process.
struct IpcInternalCtlDisconnWithPeerRDM {
  xui32 mHostID;
};

// ---------------------------------------------------------------------------
// Byte order of a whole message, in place.
//
// ipcConnHtoN: a message in host order goes to network order: first the
// body of a control message, chosen by the still host-order mMsgID, then the
// six head words. ipcConnNtoH: the head words first, then the body chosen by
// the now host-order id. Body conversion per control id (body offsets):
//   -2: u32 at 0 and 4, u16 at 8, u32 at 12     -3: u32 at 0, 4, 8
//   -6: u32 at 0, u16 at 4, mState at 8 (16-bit on the wire), u32 at 12
//   -7: u16 at 0 and 2, u32 at 4                -9: u32 at 4
//   -10: u32 at 0 and 12; the first mMaxDest (at most 16) destinations from
//        16; the first mNextHistory (at most 64) history records from 80
//        (u32 +0, time +8 and +16, u32 +24); u32 at 2128
//   -11: u32 at 0, time at 8 and 16, u32 at 24 and 32
//   -14, -15, -17: u32 at 0     -16: u32 at 4     -19, -20: six u32 from 0
// -5 has no defined body: both directions leave it and log the WARN line
// "ipcConnHtoN : not defined structure _IPC_MSG_ID_NTF_RDM_CHN_". Every other
// id, and every application id, keeps its body bytes.
//
// Only fields that lie wholly inside mBodyLen are converted, so `buff` must
// hold the head and mBodyLen body bytes and nothing beyond is touched,
// whatever the id or the counts of -10 say. A round trip restores every
// converted field, except a time field (its low 32 bits) and the upper half
// of -6's mState (zero). Runs on the caller's thread; no state.
void ipcConnHtoN(void* buff);
void ipcConnNtoH(void* buff);

#endif  // IPCMSG_H
