// Public types of the call manager: what the call model hands to and gets
// from the sipCall functions (ids, states, parameters, the upward call
// event and its callback, creation, information and local-data records),
// the release cause and milestone enumerations kept in every call row, and
// the session-timer enumerations; with their text functions.
//
// Calls are named by 64-bit ids across every interface, never by pointers.
// Event thread only.
#ifndef SIPCALLTYPES_H
#define SIPCALLTYPES_H

#include <sys/time.h>

#include <cstddef>
#include <cstdint>

#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

// Call id: the layout of the SIP ids (cluster id in bits 56-63, instance id
// in 48-55, the low 16 bits of the second the row was taken in 32-47, the
// row uid in 0-31). Row uids start at 1, so 0 names no call.
typedef xui64 SipCallId;
union SipCallIdType {
  SipCallId val;
  struct {
    xui64 idx : 32;
    xui64 seq : 16;
    xui64 instId : 8;
    xui64 clustId : 8;
  } s;
};
static_assert(sizeof(SipCallIdType) == 8, "SipCallIdType is one 64-bit value");

enum SipCallType : xui32 {
  sipCallType_Orig = 0,  // this side sent the initial INVITE
  sipCallType_Term = 1,  // this side received it
  sipCallType_Max = 2,
};

enum SipCallState : xui32 {
  sipCallState_Null = 0,
  sipCallState_Trying = 1,
  sipCallState_Proceeding = 2,
  sipCallState_Early = 3,
  sipCallState_Confirmed = 4,
  sipCallState_Rejected = 5,
  sipCallState_Canceled = 6,
  sipCallState_Challenging = 7,
  sipCallState_Released = 8,
  sipCallState_Terminated = 9,
  sipCallState_Max = 10,  // count, never a state
};

enum SipCallMgrType : xui32 {
  sipCallMgrType_Message = 0,   // the user builds every message (the proxy's mode)
  sipCallMgrType_CallInfo = 1,  // sipCallCreate needs complete creation data
  sipCallMgrType_Max = 2,
};

// The manager's parameters; each call keeps its own copy, taken when it is
// initialised.
struct SipCallParm {
  xui32 mNoRespondTimer;       // s an originating call waits for a first response; 0: no timer
  xui32 mNoAnswerTimer;        // s it waits for the answer after a provisional; 0: no timer
  Boolean mSendTrying2INVITE;  // the manager answers a received INVITE with 100
  Boolean mSendACK2Non2xx;     // the manager ACKs a failure to its INVITE
  Boolean mSend2xx2CANCEL;     // the manager answers a received CANCEL with 200
  uint8_t mMaxAuthCnt;         // challenges before the manager answers 403; 0: no limit
  Boolean mSupportSessTimer;   // session timers on the initial INVITE and its 2xx
  Boolean mActUAOnSessTimer;   // the refresh timer when this side refreshes
  xui32 mMinSE;                // smallest Session-Expires accepted, s
};
static_assert(sizeof(SipCallParm) == 36 && offsetof(SipCallParm, mMaxAuthCnt) == 20 &&
                  offsetof(SipCallParm, mMinSE) == 32,
              "SipCallParm layout");

// Upward call events. The values are fixed: the call model maps them by
// value.
enum SipCallEvtId : xui32 {
  sipCallEvtId_Unknown = 0,  // no event
  sipCallEvtId_Initiated = 1,
  sipCallEvtId_Accepted = 2,
  sipCallEvtId_Rejected = 3,
  sipCallEvtId_Answered = 4,
  sipCallEvtId_Ack = 5,
  sipCallEvtId_Canceled = 6,
  sipCallEvtId_Released = 7,
  sipCallEvtId_SubReq = 8,
  sipCallEvtId_SubProvRsp = 9,
  sipCallEvtId_SubSuccRsp = 10,
  sipCallEvtId_SubFailRsp = 11,
  sipCallEvtId_ReqTimeout = 12,
  sipCallEvtId_InvalidStateReq = 13,
  sipCallEvtId_Authenticated = 14,
  sipCallEvtId_AuthFailed = 15,
  sipCallEvtId_Terminated = 16,  // the last event; the context goes when the callback returns
  sipCallEvtId_No2xxAck = 17,
  sipCallEvtId_NeedSync = 18,
  sipCallEvtId_GlareAnswered = 19,
  sipCallEvtId_NoRespond = 20,
  sipCallEvtId_NoAnswer = 21,
  sipCallEvtId_SessExpired = 22,
  sipCallEvtId_UpdateSess = 23,
  sipCallEvtId_ServerTrsTimeout = 24,
  sipCallEvtId_Max = 25,
};

// Who refreshes the session (RFC 4028).
enum SipCallSessRefresher : xui32 {
  sipCallSessRefresher_None = 0,
  sipCallSessRefresher_Local = 1,   // this side sends the refreshes
  sipCallSessRefresher_Remote = 2,  // the peer sends them
  sipCallSessRefresher_Max = 3,
};

// The refresher parameter of a Session-Expires header.
enum SipCallSessRefresherParm : xui32 {
  sipCallSessRefresherParm_None = 0,  // absent, or neither value
  sipCallSessRefresherParm_Uac = 1,   // "refresher=uac"
  sipCallSessRefresherParm_Uas = 2,   // "refresher=uas"
  sipCallSessRefresherParm_Max = 3,
};

enum SipCallSessExpiredRsn : xui32 {
  sipCallSessExpiredRsn_Unknown = 0,
  sipCallSessExpiredRsn_No_refresh = 1,      // the expiration timer fired
  sipCallSessExpiredRsn_Error_response = 2,  // 408 or 481 to the pending refresh
  sipCallSessExpiredRsn_Trs_timeout = 3,     // the pending refresh timed out
  sipCallSessExpiredRsn_Max = 4,
};

struct SipCallReqTimeoutInfo {
  SipMethod method;  // of the in-call request whose client transaction timed out
};
struct SipCallSessExpiredInfo {
  SipCallSessExpiredRsn reason;
  SipMethod method;  // of the refresh request concerned; 0 for No_refresh
};
struct SipCallSrvTrsTimeoutInfo {
  SipMethod method;  // of the server transaction that timed out
};

// One upward event, by value. evtInfo is zero but for the three events that
// carry information.
struct SipCallEvt {
  SipCallEvtId evtId;
  union {
    SipCallReqTimeoutInfo reqTimeout;      // sipCallEvtId_ReqTimeout
    SipCallSessExpiredInfo sessExpired;    // sipCallEvtId_SessExpired
    SipCallSrvTrsTimeoutInfo srvTrsTimeout;  // sipCallEvtId_ServerTrsTimeout
  } evtInfo;
};

// The upward callback: the call, the event, and for an event a received
// message caused, that message with its addressing and text (valid only
// during the call); else 0, null, null, 0. The text length is 32 bits: the
// load-distributor link carries texts of up to 131072 bytes.
typedef void (*SipCallEvtRecvFn)(SipCallId callId, SipCallEvt callEvt, SipMsgId msgId, SipTpInfo* pTpInfo,
                                 char* pEncMsg, xui32 encMsgLen);
// The trace callback: every message of a call sent or received, mUserPtr the
// call's user pointer.
typedef void (*SipCallTraceFn)(SipCallId callId, SipTraceInfo trcInfo, SipMsgId msgId);

// Creation data of an originating call (all texts terminated).
struct SipCallCreateInfo {
  char mCallId[128];
  char mFromUri[128];
  char mFromTag[64];
  char mToUri[128];
  char mContactUri[128];
  char mReqUri[128];
  xui32 mCSeq;  // first local CSeq; 0 stands for 1
};

// The five milestones of a call.
enum SipCallTimeId : xui32 {
  sipCallTimeId_Attempt = 0,  // context initialised
  sipCallTimeId_Setup = 1,    // initial INVITE sent or received
  sipCallTimeId_Alert = 2,    // a provisional response
  sipCallTimeId_Answer = 3,   // answered
  sipCallTimeId_Release = 4,  // release began
  sipCallTimeId_Max = 5,
};

// A copy of a call's data (sipCallGetInfo).
constexpr xui32 SipCallInfo_mLocalUri_present = 0x1;
constexpr xui32 SipCallInfo_mLocalTag_present = 0x2;
constexpr xui32 SipCallInfo_mRemoteUri_present = 0x4;
constexpr xui32 SipCallInfo_mRemoteTag_present = 0x8;
constexpr xui32 SipCallInfo_mSipCallId_present = 0x10;
// 0x20 is never set.
constexpr xui32 SipCallInfo_mLocalTarget_present = 0x40;
constexpr xui32 SipCallInfo_mRemoteTarget_present = 0x80;
constexpr xui32 SipCallInfo_mLocalSeq_present = 0x100;
constexpr xui32 SipCallInfo_mRemoteSeq_present = 0x200;
constexpr xui32 SipCallInfo_mNextHop_present = 0x400;
constexpr xui32 SipCallInfo_mRouteSet_present = 0x800;
constexpr xui32 SipCallInfo_mOrigReqUri_present = 0x1000;
struct SipCallInfo {
  SipCallId mCallId;
  SipCallType mType;
  SipCallState mState;
  Boolean mIsMultiDialog;
  struct timeval mCallTime[sipCallTimeId_Max];
  xui32 bit_mask;
  char mLocalUri[128];
  char mLocalTag[64];
  char mRemoteUri[128];
  char mRemoteTag[64];
  char mSipCallId[128];  // the Call-ID
  char mLocalTarget[128];
  char mRemoteTarget[128];
  xui32 mLocalSeq;
  xui32 mRemoteSeq;
  SipTpInfo mNextHop;
  char mRouteSet[10][128];
  uint8_t mRouteSetNum;
  char mOrigReqUri[128];
  xui32 mInitInvCSeq;
};

// Local dialog data a user imposes on a terminating call.
constexpr xui32 SipCallLocalInfo_mLocalTarget_present = 0x1;
constexpr xui32 SipCallLocalInfo_mLocalTag_present = 0x2;
constexpr xui32 SipCallLocalInfo_mLocalSeq_present = 0x4;
struct SipCallLocalInfo {
  xui32 bit_mask;
  char mLocalTarget[128];  // the local Contact URI
  char mLocalTag[64];
  xui32 mLocalSeq;
};

enum SipCallRelLoc : xui32 {
  sipCallRelLoc_Unknown = 0,
  sipCallRelLoc_Local = 1,   // this side released
  sipCallRelLoc_Remote = 2,  // the peer released
  sipCallRelLoc_Max = 3,
};

enum SipCallRelCause : xui32 {
  sipCallRelCause_Unknown = 0,
  sipCallRelCause_Bye = 1,
  sipCallRelCause_Cancel = 2,
  sipCallRelCause_Error_response = 3,
  sipCallRelCause_No_respond = 4,
  sipCallRelCause_No_answer = 5,
  sipCallRelCause_No_prack = 6,
  sipCallRelCause_Auth_await_timer_expired = 7,
  sipCallRelCause_Dialog_destroyed = 8,
  sipCallRelCause_MaxAuthCntReached = 9,
  sipCallRelCause_SessExpired = 10,
  sipCallRelCause_Max = 11,
};

// The six call timers; also the indexes of a call's timer slots.
enum SipCallTimerId : xui32 {
  sipCallTimerId_Respond_await = 0,
  sipCallTimerId_Answer_await = 1,
  sipCallTimerId_Call_auth_await = 2,
  sipCallTimerId_Call_complete_await = 3,
  sipCallTimerId_Sess_refresh_await = 4,
  sipCallTimerId_Sess_expiration_await = 5,
  sipCallTimerId_Max = 6,  // no timer; to a cancel: all six
};

// Enumerator names; the fallback "unknown_<type>" for any other value.
// Constant texts.
const char* STR_SipCallType(SipCallType v);
const char* STR_SipCallState(SipCallState v);
const char* STR_SipCallMgrType(SipCallMgrType v);
const char* STR_SipCallEvtId(SipCallEvtId v);
const char* STR_SipCallRelLoc(SipCallRelLoc v);
const char* STR_SipCallRelCause(SipCallRelCause v);
const char* STR_SipCallTimeId(SipCallTimeId v);
const char* STR_SipCallTimerId(SipCallTimerId v);
const char* STR_SipCallSessRefresher(SipCallSessRefresher v);
const char* STR_SipCallSessRefresherParm(SipCallSessRefresherParm v);
const char* STR_SipCallSessExpiredRsn(SipCallSessExpiredRsn v);
// The whole record in a static 20480-byte buffer overwritten by the next
// call; the buffer emptied for null.
const char* STR_SipCallInfo(const SipCallInfo* pInfo);
// "mNoRespondTimer(%u) mNoAnswerTimer(%u) ... mMinSE(%u)" in a static
// 1024-byte buffer overwritten by the next call; "" for null.
const char* STR_SipCallParm(const SipCallParm* pParm);

#endif  // SIPCALLTYPES_H
