// Public types of the dialog layer: what its users (the call manager, usage
// Call, and the subscription manager, usage Subscription) hand to and get
// from the sipDlg functions, the four callback types a usage registers, and
// the text functions of these types.
//
// Dialogs are named by 64-bit ids across every interface, never by pointers.
// All functions run on the process's event thread.
#ifndef SIPDLGTYPES_H
#define SIPDLGTYPES_H

#include <cstdint>

#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

// Dialog id: cluster id in bits 56-63, instance id in 48-55, the low 16 bits
// of the creation second in 32-47, the row uid in 0-31. Row uids start at 1,
// so id 0 names nothing. Call, subscription and binding ids share the layout.
typedef xui64 SipDlgId;

// One URI as text: at most 127 characters and the terminator.
constexpr xui32 SIP_DLG_URI_LEN = 128;
typedef char SipDlgURI[SIP_DLG_URI_LEN];

// Text widths of the dialog layer's records (terminator included).
constexpr xui32 SIP_DLG_CALLID_LEN = 128;
constexpr xui32 SIP_DLG_TAG_LEN = 64;
// Route entries a dialog keeps, and a message may carry to be matched.
constexpr xui32 SIP_DLG_MAX_ROUTE = 10;

enum SipDlgUsage : xui32 {
  sipDlgUsage_None = 0,
  sipDlgUsage_Call = 1,
  sipDlgUsage_Subscription = 2,
  sipDlgUsage_Max = 3,  // count
};

enum SipDlgState : xui32 {
  sipDlgState_Null = 1,        // created, no message applied yet
  sipDlgState_Trying = 2,      // dialog-creating request seen
  sipDlgState_Completed = 3,   // a tagged 18x or a 2xx seen: early or confirmed
  sipDlgState_Terminated = 4,
};

enum SipDlgType : xui32 {
  sipDlgType_orig = 1,  // this side sent the dialog-creating request
  sipDlgType_term = 2,  // this side received it
};

enum SipDlgEvent : xui32 {
  sipDlgEvent_Created = 1,
  sipDlgEvent_Terminated = 2,
  sipDlgEvent_NeedSync = 3,
};

// What a usage gives to create a dialog it originates.
struct SipDlgCreateInfo {
  char mCallID[SIP_DLG_CALLID_LEN];
  char mLocalTag[SIP_DLG_TAG_LEN];  // From tag chosen by the usage
  SipDlgURI mLocalURI;              // From URI
  SipDlgURI mRemoteURI;             // To URI
  SipDlgURI mLocalTargetURI;        // own Contact
  SipDlgURI mReqURI;                // Request-URI, also the first remote target
  xui32 mLocalCSeq;                 // CSeq number of the dialog-creating request
};

// The public part of a dialog, as sipDlgGetInfo hands it out.
struct SipDlgInfo {
  SipDlgState mState;
  SipDlgType mType;
  char mCallID[SIP_DLG_CALLID_LEN];
  char mLocalTag[SIP_DLG_TAG_LEN];
  char mRemoteTag[SIP_DLG_TAG_LEN];
  SipDlgURI mLocalURI;
  SipDlgURI mRemoteURI;
  SipDlgURI mLocalTargetURI;
  SipDlgURI mRemoteTargetURI;
  SipTpInfo mNextHop;
  SipDlgURI mRouteSet[SIP_DLG_MAX_ROUTE];  // first hop first
  xui32 mRouteSetNum;                      // at most 10
  xui32 mLocalCSeq;
  xui32 mRemoteCSeq;
  xui32 mInitInvCSeq;
};

// A transaction event relayed to a usage.
struct SipDlgTrsEvent {
  SipTrsEvent mEvent;
  SipMethod mMethod;  // of the transaction
  xui32 mCSeq;        // of the transaction
};

// Callbacks a usage registers. Each receives the stack, the dialog and the
// pointer the usage bound to that dialog; texts are valid only during the
// call. They run on the event thread and may call any sipDlg function.
typedef void (*SipDlgMsgRecvFn)(SipEntity* pEntity, SipDlgId dlgId, SipMsgId msgId, SipTpInfo tpInfo,
                                void* usageInfo, char* encMsg, xui32 encMsgLen);
typedef void (*SipDlgEventFn)(SipEntity* pEntity, SipDlgId dlgId, SipDlgEvent event, SipTpInfo tpInfo,
                              void* usageInfo, char* localTag, char* remoteTag);
typedef void (*SipDlgTrsEventFn)(SipEntity* pEntity, SipDlgId dlgId, SipDlgTrsEvent event, void* usageInfo);
typedef void (*SipDlgTraceFn)(SipEntity* pEntity, SipDlgId dlgId, SipTraceInfo trcInfo, void* usageInfo,
                              SipMsgId msgId);

// One registered usage, kept by the dialog entity indexed by mUsage.
struct SipDlgUsageInfo {
  SipDlgUsage mUsage;
  SipDlgMsgRecvFn mMsgRecvFn;
  SipDlgTrsEventFn mTrsEventFn;
  SipDlgEventFn mEventFn;
  SipDlgTraceFn mTraceFn;  // may be null
  void* mUserInfo;         // registration stores null
  Boolean mIsUsed;         // uTrue while the usage is registered
};

// Enumerator names; any other value gives "unknown(%u)" in a 32-byte buffer
// of the function, overwritten by its next call.
const char* STR_SipDlgUsage(SipDlgUsage usage);
const char* STR_SipDlgEvent(SipDlgEvent event);
const char* STR_SipDlgState(SipDlgState state);
const char* STR_SipDlgType(SipDlgType type);

// Record printers: into buff (at most buffLen bytes, cut there and always
// terminated) or, with a null buff or buffLen 0, into a static buffer of
// the function (1024 bytes; 64 for the transaction event) that its next call
// overwrites. A null record gives the empty text. Returns the text.
//   create info  "callID(%s) localTag(%s) localURI(%s) remoteURI(%s)
//                 localTargetURI(%s) reqURI(%s) localSeqNum(%u)"
//   trs event    "event(%s) %s seq(%u)" (event name, method enum name)
//   dialog info  "%s %s callID(%s) ... initInvCSeq(%u)" then " route(%u:%s)"
//                per route, as long as the buffer holds them
char* STR_SipDlgCreateInfo(const SipDlgCreateInfo* info, char* buff, xui32 buffLen);
char* STR_SipDlgTrsEvent(const SipDlgTrsEvent* event, char* buff, xui32 buffLen);
char* STR_SipDlgInfo(const SipDlgInfo* info, char* buff, xui32 buffLen);

#endif  // SIPDLGTYPES_H
