// Public types of the registration core (the S-CSCF registrar's binding
// manager): the binding record kept in shared memory and its nested
// records, the binding id, the two hash values, the backup and information
// copies handed to users, the parameters, the callbacks, and the event
// families of the binding state machine.
//
// Every record that lives in shared memory (SipRegBindCtx, SipRegAor2Bind,
// SipRegPrid2Bind) is a plain value with its size fixed below: the binding
// rows are replicated to the standby node and read by other processes (the
// S-CSCF context store), so the layout is part of the segment format. Texts
// are NUL-terminated within their field when this core writes them; a field
// read back from shared memory is never trusted to be terminated.
#ifndef SIPREGTYPES_H
#define SIPREGTYPES_H

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "SipAuthInfo.h"
#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Binding id.

// Cluster id in bits 56-63, creating instance in 48-55, the low 16 bits of
// the wall-clock second the row was taken in 32-47, the row uid in 0-31.
// Row uids start at 1, so 0 names no binding.
typedef xui64 SipRegBindId;

union SipRegBindIdType {
  SipRegBindId val;
  struct {
    xui64 idx : 32;
    xui64 seq : 16;
    xui64 instId : 8;
    xui64 clustId : 8;
  };
};
static_assert(sizeof(SipRegBindIdType) == 8, "binding id is 64 bits");

inline SipRegBindId sipRegMakeBindId(uint8_t clustId, uint8_t instId, xui32 seq, xui32 uid) {
  return (static_cast<xui64>(clustId) << 56) | (static_cast<xui64>(instId) << 48) |
         (static_cast<xui64>(seq & 0xFFFFu) << 32) | uid;
}
inline uint8_t sipRegIdClust(SipRegBindId id) { return static_cast<uint8_t>(id >> 56); }
inline uint8_t sipRegIdInst(SipRegBindId id) { return static_cast<uint8_t>(id >> 48); }
inline xui32 sipRegIdUid(SipRegBindId id) { return static_cast<xui32>(id); }

// ---------------------------------------------------------------------------
// States, upward events, de-registration reasons.

enum SipRegBindState : xui32 {
  sipRegBindState_Null = 0,           // just created from a first REGISTER
  sipRegBindState_Registering = 1,    // waiting for the user's decision
  sipRegBindState_Challenging = 2,    // 401 sent, waiting for credentials
  sipRegBindState_Authenticated = 3,  // credentials right, waiting for accept or reject
  sipRegBindState_Registered = 4,     // in force, refresh timer running
  sipRegBindState_Deregistered = 5,   // ended, kept until removed
  sipRegBindState_Max = 6,
};

enum SipRegBindEvt : xui32 {
  sipRegBindEvt_Unknown = 0,
  sipRegBindEvt_Registering = 1,
  sipRegBindEvt_Deregistered = 2,
  sipRegBindEvt_Refreshed = 3,
  sipRegBindEvt_Authenticated = 4,
  sipRegBindEvt_AuthFailed = 5,
  sipRegBindEvt_InvalidReg = 6,
  sipRegBindEvt_RegisteringCanceled = 7,
  sipRegBindEvt_MaxAuthCntReached = 8,
  sipRegBindEvt_NeedSync = 9,
  sipRegBindEvt_ServerTrTimeOut = 10,
  sipRegBindEvt_Max = 11,
};

enum SipRegDeRegRsn : xui32 {
  sipRegDeRegRsn_Unknown = 0,
  sipRegDeRegRsn_UE_deregistration = 1,
  sipRegDeRegRsn_Refresh_timer_expired = 2,
  sipRegDeRegRsn_New_registration_same_ue = 3,
  sipRegDeRegRsn_Max = 4,
};

// ---------------------------------------------------------------------------
// The binding record and its parts.

// Text widths (terminator included).
constexpr xui32 SIP_REG_URI_LEN = 128;
constexpr xui32 SIP_REG_CONTACT_LEN = 1024;
constexpr xui32 SIP_REG_UA_LEN = 64;
constexpr xui32 SIP_REG_PATH_LEN = 256;
constexpr xui32 SIP_REG_MAX_ASSOC_URI = 10;
constexpr xui32 SIP_REG_MAX_AUTH_ITEM = 5;
constexpr xui32 SIP_REG_MAX_BIND_PER_KEY = 5;

// contactInfoFlag bits.
constexpr xui32 SIP_REG_CONTACT_Q = 0x01;           // the Contact carries a q parameter
constexpr xui32 SIP_REG_CONTACT_SIGCOMP = 0x02;     // "comp=sigcomp"
constexpr xui32 SIP_REG_CONTACT_REGID = 0x04;       // "reg-id"
constexpr xui32 SIP_REG_CONTACT_SIPINSTANCE = 0x08; // "sip.instance"
constexpr xui32 SIP_REG_CONTACT_DEVICEID = 0x10;    // "deviceID"

struct SipRegTime {
  struct timeval initRegiTime;  // creation
  struct timeval lastRegiTime;  // last accepted registration
  struct timeval expireTime;    // when the binding expires
};

struct SipRegFlags {
  xui32 isAuthed : 1;
  xui32 isDeregistering : 1;
  xui32 usePrid : 1;                    // also listed in the PRID hash under prid
  xui32 isSameUERegistering : 1;        // a newer binding of the UE names this one in replaceBindId
  xui32 isChallengingInRegistered : 1;  // a 401 was sent on the Registered binding
  xui32 isGruuSupport : 1;              // the REGISTER listed "gruu" in Supported
  xui32 reserved : 26;
};
static_assert(sizeof(SipRegFlags) == 4, "flags are one 32-bit word");

struct SipRegAssocUriList {
  uint8_t mAssocUriCnt;    // used entries
  uint8_t mDefaultAorIdx;  // index of the default entry
  char mAssocUriList[SIP_REG_MAX_ASSOC_URI][SIP_REG_URI_LEN];
};

struct SipMultiAuthInfo {
  char mAuthItemNum;   // vectors delivered
  char mCurrAuthItem;  // index of the vector in use
  SipAuthInfo mAuthInfo[SIP_REG_MAX_AUTH_ITEM];
};

struct SipRegBindCtx {
  uint8_t clustId;
  uint8_t instId;
  SipRegBindId bindId;  // 0 once the row is freed
  char canContact[SIP_REG_URI_LEN];  // canonical contact URI with port
  char aor[SIP_REG_URI_LEN];         // canonical To URI without port
  char contact[SIP_REG_CONTACT_LEN]; // first Contact text without its expires parameter
  xui32 contactInfoFlag;
  char fromUri[SIP_REG_URI_LEN];
  char sipCallId[SIP_REG_URI_LEN];
  xui32 cseq;
  char uaInfo[SIP_REG_UA_LEN];
  char prid[SIP_REG_URI_LEN];
  xui32 defaultRegiExpires;
  xui32 minRegiExpires;
  xui32 maxRegiExpires;
  SipRegTime timeInfo;
  float qval;
  xui32 expires;  // granted lifetime, seconds
  xui32 reg_await_timer;
  xui32 refresh_await_timer;
  SipRegBindState bindState;
  SipTrsId reqTrsId;  // REGISTER transaction owed an answer; 0 none
  void* userPtr;
  SipRegDeRegRsn deRegRsn;
  uint8_t authCnt;
  SipRegFlags flags;
  SipRegAssocUriList assocUriList;
  char pathList[SIP_REG_PATH_LEN];
  SipMultiAuthInfo multiAuthInfo;
  char nonce[SIP_REG_URI_LEN];
  xui32 nonceCnt;
  char opaque[SIP_REG_URI_LEN];
  SipRegBindId replaceBindId;  // the older binding of the same UE this one replaces
};

// Value of both hashes: the key again and up to 5 binding ids. Slots are not
// compact: 0 marks a free slot, an id is held at most once.
struct SipRegAor2Bind {
  char mAor[SIP_REG_URI_LEN];
  uint8_t mBindCnt;
  SipRegBindId mBindList[SIP_REG_MAX_BIND_PER_KEY];
};
struct SipRegPrid2Bind {
  char mPrid[SIP_REG_URI_LEN];
  uint8_t mBindCnt;
  SipRegBindId mBindList[SIP_REG_MAX_BIND_PER_KEY];
};
struct SipRegAorHashKey {
  char aor[SIP_REG_URI_LEN];
};
struct SipRegPridHashKey {
  char prid[SIP_REG_URI_LEN];
};

#define SIP_REG_FLAT(T)                                                                    \
  static_assert(std::is_trivially_copyable<T>::value && std::is_standard_layout<T>::value, \
                #T " is a plain value")
SIP_REG_FLAT(SipRegBindCtx);
SIP_REG_FLAT(SipRegAor2Bind);
SIP_REG_FLAT(SipRegPrid2Bind);
#undef SIP_REG_FLAT
static_assert(sizeof(SipAuthInfo) == 436, "SipAuthInfo layout");
static_assert(sizeof(SipRegBindCtx) == 5864, "SipRegBindCtx layout");
static_assert(offsetof(SipRegBindCtx, bindId) == 8 && offsetof(SipRegBindCtx, canContact) == 16 &&
                  offsetof(SipRegBindCtx, contact) == 272 && offsetof(SipRegBindCtx, timeInfo) == 1768 &&
                  offsetof(SipRegBindCtx, reqTrsId) == 1840 && offsetof(SipRegBindCtx, flags) == 1864 &&
                  offsetof(SipRegBindCtx, assocUriList) == 1868 && offsetof(SipRegBindCtx, multiAuthInfo) == 3408 &&
                  offsetof(SipRegBindCtx, nonce) == 5592 && offsetof(SipRegBindCtx, replaceBindId) == 5856,
              "SipRegBindCtx layout");
static_assert(sizeof(SipRegAor2Bind) == 176 && sizeof(SipRegPrid2Bind) == 176 &&
                  offsetof(SipRegAor2Bind, mBindCnt) == 128 && offsetof(SipRegAor2Bind, mBindList) == 136,
              "hash value layout");

// Backup copy of a binding: everything but clustId and instId (they follow
// from mBindId), the timer ids, reqTrsId, authCnt and replaceBindId.
struct SipRegBkpBinding {
  SipRegBindId mBindId;
  char mCanContact[SIP_REG_URI_LEN];
  char mAor[SIP_REG_URI_LEN];
  char mContact[SIP_REG_CONTACT_LEN];
  xui32 mContactInfoFlag;
  char mFromUri[SIP_REG_URI_LEN];
  char mSipCallId[SIP_REG_URI_LEN];
  xui32 mCseq;
  char mUaInfo[SIP_REG_UA_LEN];
  char mPrid[SIP_REG_URI_LEN];
  xui32 mDefaultRegiExpires;
  xui32 mMinRegiExpires;
  xui32 mMaxRegiExpires;
  SipRegTime mTimeInfo;
  float mQval;
  xui32 mExpires;
  SipRegBindState mBindState;
  void* mUserPtr;
  SipRegDeRegRsn mDeRegRsn;
  SipRegFlags mFlags;
  SipRegAssocUriList mAssocUriList;
  char mPathList[SIP_REG_PATH_LEN];
  SipMultiAuthInfo mMultiAuthInfo;
  char mNonce[SIP_REG_URI_LEN];
  xui32 mNonceCnt;
  char mOpaque[SIP_REG_URI_LEN];
};

// bit_mask of SipRegBindInfo.
constexpr xui32 SipRegBindInfo_prid_present = 0x01;
constexpr xui32 SipRegBindInfo_pathList_present = 0x02;
constexpr xui32 SipRegBindInfo_uaInfo_present = 0x04;
constexpr xui32 SipRegBindInfo_replaceBindId_present = 0x08;
constexpr xui32 SipRegBindInfo_qval_present = 0x10;

// Copy of a binding handed to users (sipRegGetBindingInfo).
struct SipRegBindInfo {
  uint8_t mClustId;
  char mContact[SIP_REG_CONTACT_LEN];
  xui32 mContactInfoFlag;
  char mCanContact[SIP_REG_URI_LEN];
  char mAor[SIP_REG_URI_LEN];
  char mSipCallId[SIP_REG_URI_LEN];
  SipRegBindState mBindState;
  struct timeval mInitRegiTime;
  struct timeval mLastRegiTime;
  struct timeval mExpireTime;
  xui32 mExpires;
  void* mUserPtr;
  xui32 bit_mask;
  char mPrid[SIP_REG_URI_LEN];
  char mPathList[SIP_REG_PATH_LEN];
  char mUaInfo[SIP_REG_UA_LEN];
  SipRegBindId mReplaceBindId;
  float mQval;
};

// ---------------------------------------------------------------------------
// Parameters (defaults by sipRegGetDefaultParm).

constexpr xui32 SIP_REG_MIN_EXPIRES_LIMIT = 90;  // no expiry parameter may be below it
constexpr xui32 SIP_REG_SERVICE_ROUTE_LEN = 256;
constexpr xui32 SIP_REG_GRUU_KEY_LEN = 32;

struct SipRegParm {
  xui32 mDefaultRegiExpires;  // 3600
  xui32 mMinRegiExpires;      // 90
  xui32 mMaxRegiExpires;      // 7200
  Boolean mApplyExpiresOfUE;  // uFalse: always grant the default
  Boolean mSupportPath;       // uTrue
  Boolean mSupportServiceRoute;  // uTrue
  char mServiceRte[SIP_REG_SERVICE_ROUTE_LEN];
  Boolean mSupportAssocUri;   // uTrue
  Boolean mAuthReRegi;        // uFalse
  Boolean mSend100Trying;     // uFalse
  uint8_t mMaxAuthCnt;        // 3
  Boolean mCheckNonceCount;   // uFalse
  Boolean mUseOpaque;         // uFalse
  Boolean mUseGruu;           // uFalse
  Boolean mUseTempGruu;       // uFalse
  char mGruuEncryptKey[SIP_REG_GRUU_KEY_LEN];  // "kivotra.qqz"; first 16 bytes are the AES-128 key
};

// ---------------------------------------------------------------------------
// Callbacks given to the core.

// Every upward event of a binding. For a received REGISTER: its message id
// (valid during the call only), addressing and text; otherwise 0, null,
// null, 0.
typedef void (*SipRegEvtRecvFn)(SipRegBindId bindId, SipRegBindEvt bindEvt, SipMsgId msgId, SipTpInfo* pTpInfo,
                                char* pEncMsg, xui32 encMsgLen);
// Each message the core's transactions send or retransmit, and each REGISTER
// received on a binding.
typedef void (*SipRegTraceFn)(SipRegBindId bindId, SipTraceInfo trcInfo);
// A stale, not yet registered binding the core removes on its own.
typedef void (*SipRegCtxRemoveFn)(SipRegBindId bindId);

// ---------------------------------------------------------------------------
// Event ids of the binding state machine: the top byte names the family.
// 0x00: SipEvt (SipEvt.h); 0x11: user commands; 0x12: timers.

enum SipRegCmdEvt : xui32 {
  sipRegCmdEvt_Unknown = 0x11000000,
  sipRegCmdEvt_AcceptBinding = 0x11000001,
  sipRegCmdEvt_RejectBinding = 0x11000002,
  sipRegCmdEvt_ReqAuth = 0x11000003,
  sipRegCmdEvt_Respond = 0x11000004,
  sipRegCmdEvt_Max = 0x11000005,
};

enum SipRegTimerEvt : xui32 {
  sipRegTimerEvt_Unknown = 0x12000000,
  sipRegTimerEvt_Reg_await_expired = 0x12000001,
  sipRegTimerEvt_Refresh_await_expired = 0x12000002,
  sipRegTimerEvt_Max = 0x12000003,
};

// Written in the state table to match any event; never a real event.
constexpr xui32 SIP_REG_EVT_ANY = 0x12340000;

// ---------------------------------------------------------------------------
// Timers.

enum SipRegTimerId : xui32 {
  sipRegTimerId_unknown = 0,
  sipRegTimerId_reg_await = 1,      // credentials after a challenge
  sipRegTimerId_refresh_await = 2,  // refresh before expiry
  sipRegTimerId_all = 3,            // cancel only
  sipRegTimerId_max = 4,
};

// The argument copied into every registration timer.
struct SipRegTimerArg {
  SipRegBindId bindId;
  SipRegTimerId timerId;
};
static_assert(sizeof(SipRegTimerArg) == 16, "timer argument is 16 bytes");

#endif  // SIPREGTYPES_H
