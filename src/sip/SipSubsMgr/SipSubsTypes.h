// Public types of the subscription manager: the subscription row kept in
// shared memory (SipSubsCtx), the records of its programming interface
// (parameters, creation, information, local dialog data), the upward event
// with its identifiers and reasons, the callbacks a user registers, and the
// text printers of all of them.
//
// Subscriptions are named by 64-bit ids (SipSubsId, SipMultiSubsCtx.h),
// never by pointers. A pointer to a row is valid until the row is removed.
// Everything here runs on the process's event thread.
#ifndef SIPSUBSTYPES_H
#define SIPSUBSTYPES_H

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "SipDlgTypes.h"
#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipMultiSubsCtx.h"
#include "SipRtn.h"
#include "SipTpTypes.h"
#include "UType.h"

// Instance byte of a group id (bits 48-55): the only sign by which the value
// bound to a dialog tells a group from a single subscription.
constexpr xui32 SIP_SUBS_MULTI_INST_ID = 255;

// Field widths of the row (terminator included).
constexpr xui32 SIP_SUBS_URI_LEN = 128;
constexpr xui32 SIP_SUBS_EVTPKG_LEN = 20;
constexpr xui32 SIP_SUBS_EVTID_LEN = 64;
constexpr xui32 SIP_SUBS_ALLOW_EVTS_LEN = 512;
constexpr xui32 SIP_SUBS_ACCEPT_LEN = 32;
constexpr xui32 SIP_SUBS_PAID_LEN = 128;

// The event id of a subscription whose Event header has no id parameter;
// compared as text.
constexpr const char* SIP_SUBS_NULL_EVTID = "null";

enum SipSubsType : xui32 {
  sipSubsType_Subscriber = 0,
  sipSubsType_Notifier = 1,
  sipSubsType_Max = 2,
};

// States of one subscription; the transitions are drawn in SipSubsBsm.cpp.
enum SipSubsState : xui32 {
  sipSubsState_Null = 0,
  sipSubsState_Subscribing = 1,
  sipSubsState_Subscribed = 2,
  sipSubsState_Unsubscribing = 3,
  sipSubsState_Rejected = 4,
  sipSubsState_Challenging = 5,
  sipSubsState_Terminated = 6,
  sipSubsState_Max = 7,
};

// Subscription-State value as the user sees it.
enum SipSubsStateVal : xui32 {
  sipSubsStateVal_Unknown = 0,
  sipSubsStateVal_Active = 1,
  sipSubsStateVal_Pending = 2,
  sipSubsStateVal_Terminated = 3,
  sipSubsStateVal_Max = 4,
};

// Reason of a terminated Subscription-State.
enum SipSubsEventRsnVal : xui32 {
  sipSubsEventRsnVal_Unknown = 0,
  sipSubsEventRsnVal_Deactivated = 1,
  sipSubsEventRsnVal_Probation = 2,
  sipSubsEventRsnVal_Rejected = 3,
  sipSubsEventRsnVal_Timeout = 4,
  sipSubsEventRsnVal_Giveup = 5,
  sipSubsEventRsnVal_Noresource = 6,
  sipSubsEventRsnVal_Max = 7,
};

// Why a subscription ended; the first reason written stays.
enum SipSubsUnsubsRsn : xui32 {
  sipSubsUnsubsRsn_Unknown = 0,
  sipSubsUnsubsRsn_Subscriber = 1,
  sipSubsUnsubsRsn_Notifier = 2,
  sipSubsUnsubsRsn_RejectByNotifier = 3,
  sipSubsUnsubsRsn_Protocol_error_response = 4,
  sipSubsUnsubsRsn_Protocol_timeout = 5,
  sipSubsUnsubsRsn_Subs_refresh_timeout = 6,
  sipSubsUnsubsRsn_Auth_await_timer_expired = 7,
  sipSubsUnsubsRsn_MaxAuthCntReached = 8,
  sipSubsUnsubsRsn_DialogDestroyed = 9,
  sipSubsUnsubsRsn_Max = 10,
};

// Upward events. 0 to 16 are numbered as the framework's own subscription
// events, which it derives from these by value.
enum SipSubsEvtId : xui32 {
  sipSubsEvtId_Unknown = 0,
  sipSubsEvtId_SubsAccepted = 1,
  sipSubsEvtId_SubsRejected = 2,
  sipSubsEvtId_UnsubsAccepted = 3,
  sipSubsEvtId_UnsubsRejected = 4,
  sipSubsEvtId_Notified = 5,
  sipSubsEvtId_Subscribing = 6,
  sipSubsEvtId_Refreshed = 7,
  sipSubsEvtId_Unsubscribing = 8,
  sipSubsEvtId_NotifyAccepted = 9,
  sipSubsEvtId_NotifyRejected = 10,
  sipSubsEvtId_Authenticated = 11,
  sipSubsEvtId_AuthFailed = 12,
  sipSubsEvtId_Terminated = 13,
  sipSubsEvtId_NeedSync = 14,
  sipSubsEvtId_ServerTrsTimeout = 15,
  sipSubsEvtId_RefreshSubsExpired = 16,
  sipSubsEvtId_Subscribed = 17,
  sipSubsEvtId_Max = 18,
};

// Timers of a subscription (SipSubsTimer.h); Max stands for all five when
// cancelling.
enum SipSubsTimerId : xui32 {
  sipSubsTimerId_Subs_refresh = 0,
  sipSubsTimerId_Refresh_await = 1,
  sipSubsTimerId_Term_await = 2,
  sipSubsTimerId_Auth_await = 3,
  sipSubsTimerId_Notify_await = 4,
  sipSubsTimerId_Max = 5,
};

// The manager's parameters (defaults in sipSubsGetDefaultParm); every row
// keeps its own copy, taken when it is initialised.
struct SipSubsParm {
  xui32 mDefaultSubsExpires;     // seconds
  xui32 mMinSubsExpires;         // seconds; a non-zero Expires below it gets 423
  xui32 mMaxSubsExpires;         // seconds; cap of the grant with mApplyExpiresOfMsg
  Boolean mApplyExpiresOfMsg;    // notifier grants up to mMaxSubsExpires (else the default)
  Boolean mSendTrying2SUBSCRIBE;  // notifier answers each SUBSCRIBE 100 first
  uint8_t mMaxAuthCnt;           // challenges before refused credentials end it; 0: no limit
};
static_assert(sizeof(SipSubsParm) == 24, "SipSubsParm is 24 bytes");

struct SipSubsTime {
  struct timeval initSubsTime;  // row initialised
  struct timeval lastSubsTime;  // latest SUBSCRIBE
  struct timeval expireTime;    // the subscription expires; seconds 0: not known
};

// Timing-wheel ids of the running timers by SipSubsTimerId; 0: not running.
// An id belongs to the process that started the timer.
struct SipSubsTimer {
  xui32 tmVal[sipSubsTimerId_Max];
};

// One word of one-bit flags, least significant bit first.
struct SipSubsFlags {
  xui32 isAuthed : 1;
  xui32 dontRefresh : 1;  // a "refer" subscription: no refresh timers
  xui32 isTerminating : 1;
  xui32 mustBeTerminated : 1;
  xui32 isInitSubsOfZeroExpires : 1;  // a fetch
  xui32 waitSndNOTIFY4Term : 1;
  xui32 waitRsp2NOTIFY4Term : 1;
  xui32 waitNOTIFY4Term : 1;
  xui32 waitRsp2SUBSCRIBE4Term : 1;
  xui32 waitRsp2UnSUBSCRIBE4Term : 1;
  xui32 waitSndRsp2NOTIFY4Term : 1;
  xui32 waitSndRsp2UnSUBSCRIBE4Term : 1;
  xui32 needSyncWithDlg : 1;  // taken over, dialog not yet confirmed
  xui32 reserved : 19;
};
static_assert(sizeof(SipSubsFlags) == 4, "SipSubsFlags is one word");

// The subscription row, one per subscription in the shared table of its
// cluster. Replicated to the standby as bytes: plain data, fixed layout.
struct SipSubsCtx {
  uint8_t clustId;
  uint8_t instId;  // instance of the process that created the row
  SipSubsId subsId;  // 0 once the row is removed
  SipSubsType subsType;
  SipSubsState subsState;
  SipDlgId dlgId;
  char origReqUri[SIP_SUBS_URI_LEN];
  char fromCanUri[SIP_SUBS_URI_LEN];
  char toCanUri[SIP_SUBS_URI_LEN];
  char event[SIP_SUBS_EVTPKG_LEN];
  char evtId[SIP_SUBS_EVTID_LEN];  // "null": no id
  xui32 cseq;      // CSeq of the latest NOTIFY the notifier sent
  xui32 subsCSeq;  // CSeq of the latest SUBSCRIBE the notifier received
  xui32 expires;   // seconds
  xui64 multiSubsId;  // group, 0 when alone on its dialog
  char rmtAllowEvts[SIP_SUBS_ALLOW_EVTS_LEN];
  char acceptCont[SIP_SUBS_ACCEPT_LEN];
  char paid[SIP_SUBS_PAID_LEN];
  xui32 defaultSubsExpires;
  xui32 minSubsExpires;
  xui32 maxSubsExpires;
  SipSubsTime timeInfo;
  uint8_t authCnt;  // challenges sent
  SipSubsTimer timer;
  void* userPtr;  // the user's, meaningful in this process only
  SipSubsParm scParm;
  SipSubsFlags flags;
  SipSubsEventRsnVal termRsn;
  xui32 termRetryAfter;
  SipSubsUnsubsRsn unsubsRsn;
};
static_assert(std::is_trivially_copyable<SipSubsCtx>::value, "rows are copied as bytes");
static_assert(offsetof(SipSubsCtx, subsId) == 8 && offsetof(SipSubsCtx, dlgId) == 24 &&
                  offsetof(SipSubsCtx, origReqUri) == 32 && offsetof(SipSubsCtx, event) == 416 &&
                  offsetof(SipSubsCtx, evtId) == 436 && offsetof(SipSubsCtx, multiSubsId) == 512 &&
                  offsetof(SipSubsCtx, rmtAllowEvts) == 520 && offsetof(SipSubsCtx, timeInfo) == 1208 &&
                  offsetof(SipSubsCtx, authCnt) == 1256 && offsetof(SipSubsCtx, timer) == 1260 &&
                  offsetof(SipSubsCtx, userPtr) == 1280 && offsetof(SipSubsCtx, scParm) == 1288 &&
                  offsetof(SipSubsCtx, flags) == 1312 && offsetof(SipSubsCtx, unsubsRsn) == 1324,
              "SipSubsCtx layout");
static_assert(sizeof(SipSubsCtx) == 1328, "SipSubsCtx is 1328 bytes");

// ---------------------------------------------------------------------------
// Upward event.

struct SipSubsSubscribingInfo {
  char evtPkg[SIP_SUBS_EVTPKG_LEN];
};
struct SipSubsAcceptedInfo {
  xui32 expires;
};
struct SipSubsNotifiedInfo {
  SipSubsStateVal state;
  SipSubsEventRsnVal rsn;
};
struct SipSubsTerminatedInfo {
  SipSubsUnsubsRsn rsn;
};
struct SipSubsSrvTrsTimeoutInfo {
  SipMethod method;
};

// Passed by value to the user's callback; evtInfo holds the member of evtId
// (Subscribing and Subscribed: subsSubscribing; SubsAccepted: subsAccepted;
// Notified: subsNotified; Terminated: subsTerminated; ServerTrsTimeout:
// srvTrsTimeout), the rest is zero.
struct SipSubsEvt {
  SipSubsEvtId evtId;
  union {
    SipSubsSubscribingInfo subsSubscribing;
    SipSubsAcceptedInfo subsAccepted;
    SipSubsNotifiedInfo subsNotified;
    SipSubsTerminatedInfo subsTerminated;
    SipSubsSrvTrsTimeoutInfo srvTrsTimeout;
  } evtInfo;
};

// The user's event callback: the subscription, the event, and for events
// raised by a received message the message, its addressing and its text
// (else 0, null, null, 0); the length is 32 bits, as the load-distributor
// link carries texts of up to 131072 bytes. Runs inside the manager (a
// command, a timer, a dialog callback) and may call any sipSubs function,
// sipSubsTerm included.
typedef void (*SipSubsEvtRecvFn)(SipSubsId subsId, SipSubsEvt evt, SipMsgId msgId, SipTpInfo* pTpInfo,
                                 char* encMsg, xui32 encMsgLen);
// The user's message trace: every message received, sent or resent on the
// subscription's dialog, mUserPtr the subscription's user pointer.
typedef void (*SipSubsTraceFn)(SipSubsId subsId, SipTraceInfo trcInfo);

// ---------------------------------------------------------------------------
// Interface records.

// What the creator of a subscriber-side subscription gives (texts
// NUL-terminated).
struct SipSubsCreateInfo {
  char mCallId[128];
  char mFromUri[128];
  char mFromTag[64];
  char mToUri[128];
  char mContactUri[128];
  char mReqUri[128];
  xui32 mCSeq;  // first local CSeq; 0: 1
  char mEvtPkg[SIP_SUBS_EVTPKG_LEN];
  char mAccept[SIP_SUBS_ACCEPT_LEN];  // "": none
  xui32 mInitialExpires;  // 0: the manager's default
};

// Presence bits of SipSubsInfo.bit_mask.
constexpr xui32 SipSubsInfo_localUri_present = 0x1;
constexpr xui32 SipSubsInfo_localTag_present = 0x2;
constexpr xui32 SipSubsInfo_remoteUri_present = 0x4;
constexpr xui32 SipSubsInfo_remoteTag_present = 0x8;
constexpr xui32 SipSubsInfo_sipCallId_present = 0x10;
constexpr xui32 SipSubsInfo_origReqUri_present = 0x20;
constexpr xui32 SipSubsInfo_localTarget_present = 0x40;
constexpr xui32 SipSubsInfo_remoteTarget_present = 0x80;
constexpr xui32 SipSubsInfo_localSeq_present = 0x100;
constexpr xui32 SipSubsInfo_remoteSeq_present = 0x200;
constexpr xui32 SipSubsInfo_nextHop_present = 0x400;
constexpr xui32 SipSubsInfo_routeSet_present = 0x800;

// A subscription and its dialog as sipSubsGetInfo gives them; a field with
// a presence bit means something only while its bit is set.
struct SipSubsInfo {
  SipSubsId mSubsId;
  SipSubsType mType;
  SipSubsState mState;
  char mEvtPkg[SIP_SUBS_EVTPKG_LEN];
  struct timeval mInitSubsTime;
  struct timeval mLastSubsTime;
  struct timeval mExpireTime;
  xui32 mExpires;
  xui32 bit_mask;
  char mLocalUri[128];
  char mLocalTag[64];
  char mRemoteUri[128];
  char mRemoteTag[64];
  char mSipCallId[128];
  char mLocalTarget[128];
  char mRemoteTarget[128];
  xui32 mLocalSeq;
  xui32 mRemoteSeq;
  SipTpInfo mNextHop;
  char mRouteSet[SIP_DLG_MAX_ROUTE][128];
  uint8_t mRouteSetNum;
  char mOrigReqUri[128];
};

// Presence bits of SipSubsLocalInfo.bit_mask.
constexpr xui32 SipSubsLocalInfo_localTarget_present = 0x1;
constexpr xui32 SipSubsLocalInfo_localTag_present = 0x2;
constexpr xui32 SipSubsLocalInfo_localSeq_present = 0x4;

// What sipSubsSetLocalInfo may change in a notifier's dialog.
struct SipSubsLocalInfo {
  xui32 bit_mask;
  char mLocalTarget[128];
  char mLocalTag[64];
  xui32 mLocalSeq;
};

// ---------------------------------------------------------------------------
// Texts. The enum printers give the enumerator's name for every value below
// Max and "unknown_<Type>" for any other; constant texts.
const char* STR_SipSubsType(xui32 type);
const char* STR_SipSubsState(xui32 state);
const char* STR_SipSubsEvtId(xui32 evtId);
const char* STR_SipSubsUnsubsRsn(xui32 rsn);
const char* STR_SipSubsStateVal(xui32 val);
const char* STR_SipSubsEventRsnVal(xui32 rsn);
// "sipSubsTimerId_Subs_refresh" .. "sipSubsTimerId_Auth_await"; any other
// id, Notify_await included, "unknown_SipSubsTimerId" (as the timer log
// lines have always named it).
const char* STR_SipSubsTimerId(xui32 id);

// Dumps for logs, each into a static buffer of its own that its next call
// overwrites (512 bytes each; the context 10240, the information 20480);
// the empty text for null. STR_SipSubsCtx writes its times, timers,
// parameters and flags through the four smaller dumps (their buffers).
const char* STR_SipSubsTime(const SipSubsTime* pTime);
const char* STR_SipSubsTimer(const SipSubsTimer* pTimer);
const char* STR_SipSubsParm(const SipSubsParm* pParm);
const char* STR_SipSubsFlags(const SipSubsFlags* pFlags);
const char* STR_SipSubsCtx(const SipSubsCtx* pCtx);
const char* STR_SipSubsInfo(const SipSubsInfo* pInfo);

#endif  // SIPSUBSTYPES_H
