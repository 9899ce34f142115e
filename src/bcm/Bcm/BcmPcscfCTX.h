// The P-CSCF's context records: transaction (process memory), call,
// subscription and registration binding (shared store segment, replicated
// to the standby), the two hash objects, their flag words, and the text
// functions that print them into the log.
//
// Layout. Every record is a plain value (fixed-width texts and numbers,
// other contexts by 64-bit id), laid out naturally in field order. All
// instances of a host map the same images and the standby receives them
// byte for byte, so the sizes below are frozen with static_assert: a build
// that moves a field fails to compile rather than misread a peer's rows.
// Flag words are one-bit unsigned fields from bit 0 of a 32-bit unit; the
// reserved field starts a second unit when it does not fit in the first.
//
// Mechanism names. A BCM_SecMechanismName of the "other" kind points into
// one process's static name buffer; no other instance and no standby may
// follow that pointer. A shared binding therefore keeps such a name with its
// kind only and a null pointer: write names through bcmPCopySecMechName.
// Nothing here, and no store code, dereferences a stored name.
//
// Printers. Each writes into a static buffer of its own and returns it; the
// text is valid until the next call of the same printer or of a record
// printer that shares its buffer (STR_BcmPBindCTX fills the buffer of
// STR_BcmPBindFlags; STR_BcmPCallCTX those of STR_BcmPNrcRslt and
// STR_BcmPCallFlags; STR_BcmPSubsCTX those of STR_BcmPNrcRslt and
// STR_BcmPSubsFlags). A null record gives "". Rows come from other
// processes, the standby and the database: every text is printed at most to
// its field's size, whether or not it holds a NUL, and every count is
// bounded by its array. A text longer than the buffer is cut at the buffer's
// end. Context: the process's one thread (no lock).
#ifndef BCMPCSCFCTX_H
#define BCMPCSCFCTX_H

#include <sys/time.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "ATrcType.h"
#include "BcmProxy.h"
#include "BcmSipAbnf.h"
#include "BcmType.h"
#include "CcNrcApp.h"
#include "GenShmHash.h"
#include "GenShmUId.h"
#include "GenUId.h"
#include "IpcMsg.h"
#include "SipCallTypes.h"
#include "SipMsgTypes.h"
#include "SipMultiSubsCtx.h"
#include "SipSubsTypes.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UShmHandler.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Policy-interface types the contexts keep.

// Media flows of one media component of an access-network charging id.
constexpr xui32 CSCF_FLOW_NUMBER_MAX = 16;
struct CscsfFlows {
  xui32 mMediaComponentNumber;
  xui32 mFlowNumberNum;  // entries of mFlowNumber in use; at most 16
  xui32 mFlowNumber[CSCF_FLOW_NUMBER_MAX];
};

// An access-network charging id with the flows it covers. Lists of them are
// preceded by a u32 count (at most CSCF_ANCID_MAX) and followed by the
// access-network charging address (text 64).
constexpr xui32 CSCF_FLOWS_MAX = 16;
constexpr xui32 CSCF_ANCID_MAX = 16;
struct CscfAccessNetworkChargingID {
  char mAccessNetworkChargingIDValue[128];
  xui32 mFlowsNum;  // entries of mFlows in use; at most 16
  CscsfFlows mFlows[CSCF_FLOWS_MAX];
};

// Abort-Cause of the policy function.
enum CscfRxACause : xui32 {
  cscfRxAC_BEARER_RELEASED = 0,
  cscfRxAC_INSUFFICIENT_SERVER_RESOURCES = 1,
  cscfRxAC_INSUFFICIENT_BEARER_RESOURCES = 2,
  cscfRxAC_PS_TO_CS_HANDOVER = 3,
  cscfRxAC_SPONSORED_DATA_CONNECTIVITY_DISALLOWED = 4
};

// Termination cause of the service-based policy interface (the Diameter
// termination causes' numbers).
enum TerminationCause : xui32 {
  TC_DIAMETER_UNKNOWN = 0,
  TC_DIAMETER_LOGOUT = 1,
  TC_DIAMETER_SERVICE_NOT_PROVIDED = 2,
  TC_DIAMETER_BAD_ANSWER = 3,
  TC_DIAMETER_ADMINISTRATIVE = 4,
  TC_DIAMETER_LINK_BROKEN = 5,
  TC_DIAMETER_AUTH_EXPIRED = 6,
  TC_DIAMETER_USER_MOVED = 7,
  TC_DIAMETER_SESSION_TIMEOUT = 8,
  TC_END = 9
};
typedef TerminationCause E_TerminationCause;

// Event of the service-based policy interface.
enum AfEvent : xui32 {
  E_ACCESS_TYPE_CHG = 0,
  E_FAILED_RESOURCES_ALLOCATION = 1,
  E_PLMN_CHG = 2,
  E_QOS_NOTIF = 3,
  E_SUCCESSFUL_RESOURCES_ALLOCATION = 4,
  E_USAGE_REPORT = 5,
  E_AFEVENT_MAX = 6
};
typedef AfEvent E_AfEvent;

// ---------------------------------------------------------------------------
// Enumerations of the binding.

enum BcmPRegState : xui32 {
  bcmPRegState_Null = 0,
  bcmPRegState_Registering = 1,
  bcmPRegState_Challenging = 2,
  bcmPRegState_Authenticating = 3,
  bcmPRegState_Registered = 4,
  bcmPRegState_Reregistering = 5,
  bcmPRegState_Deregistering = 6,
  bcmPRegState_Max = 7
};

// IPsec state of a binding.
enum SecState : xui32 {
  secState_UNPROTECTED = 0,
  secState_INITIALIZE = 1,
  secState_PROCESSING = 2,
  secState_PROTECTED = 3,
  secState_REREGISTER = 4,
  secState_ERROR = 5,
  secState_MAX = 6
};

// The enumerator's name; "unknown BcmPRegState" / "unknown SecState" for
// any other value (taken as an integer: rows come from other processes).
const char* STR_BcmPRegState(xui32 state);
const char* STR_SecState(xui32 state);

// ---------------------------------------------------------------------------
// Flag words.

struct BcmPTrFlags_ {
  xui32 mIsNrcQuery : 1;
  xui32 mIsAuthUser : 1;
  xui32 mIsReqInDlg : 1;
  xui32 mIsPBXTr : 1;
  xui32 mIsTrc : 1;
  xui32 mIsSigComp : 1;
  xui32 mFlowHeader : 1;
  xui32 mlsFlowInfoLocal : 1;
  xui32 mlsFlowInfoLocalAudio : 1;
  xui32 mlsFlowInfoLocalVideo : 1;
  xui32 mlsFlowInfoRemote : 1;
  xui32 mlsFlowInfoRemoteAudio : 1;
  xui32 mlsFlowInfoRemoteVideo : 1;
  xui32 : 0;
  xui32 mReserved : 26;
};
typedef BcmPTrFlags_ BcmPTrFlags;

struct BcmPBindFlags_ {
  xui32 mAorInAssocURI : 1;
  xui32 mIns2SipLD : 1;
  xui32 mIsVDNRegi : 1;
  xui32 mRegistered : 1;
  xui32 mIsSynced : 1;
  xui32 mLoadFromBackup : 1;
  xui32 mNotiReg2Sld : 1;
  xui32 mQmAuthed : 1;
  xui32 mIsTrc : 1;
  xui32 : 0;
  xui32 mReserved : 25;
};
typedef BcmPBindFlags_ BcmPBindFlags;

struct BcmPCallFlags_ {
  xui32 mIsNrcQuery : 1;
  xui32 mIsAuthUser : 1;
  xui32 mRelOrigLeg : 1;
  xui32 mRelTermLeg : 1;
  xui32 mNeedSyncFS : 1;
  xui32 mRecvOffer : 1;
  xui32 mQmAuthed : 1;
  xui32 mQmSessTermProc : 1;
  xui32 mIsINVAcked : 1;
  xui32 mIsPBXCall : 1;
  xui32 mIsNotiStartCDR : 1;
  xui32 mRelCallByOper : 1;
  xui32 mIsTrc : 1;
  xui32 mIsSigComp : 1;
  xui32 mEOC : 1;
  xui32 mPlayAnnm : 1;
  xui32 mIsSessTimer : 1;
  xui32 mInitRelCall : 1;
  xui32 mIsPrecondition : 1;
  xui32 mIsEarlyMedia : 1;
  xui32 mIsAlgQuery : 1;
  xui32 mIsAlg183 : 1;
  xui32 mReqPrecondition : 1;
  xui32 mFlowHeader : 1;
  xui32 mlsFlowInfoLocal : 1;
  xui32 mlsFlowInfoLocalAudio : 1;
  xui32 mlsFlowInfoLocalVideo : 1;
  xui32 mIsFlowInfoLocalApplication : 1;
  xui32 mlsFlowInfoRemote : 1;
  xui32 mlsFlowInfoRemoteAudio : 1;
  xui32 mlsFlowInfoRemoteVideo : 1;
  xui32 mIsFlowInfoRemoteApplication : 1;
  xui32 mReserved : 12;
};
typedef BcmPCallFlags_ BcmPCallFlags;

struct BcmPSubsFlags_ {
  xui32 mIsNrcQuery : 1;
  xui32 mNeedSyncFS : 1;
  xui32 mNeedToReSubs : 1;
  xui32 mIsTrc : 1;
  xui32 mReserved : 28;
};
typedef BcmPSubsFlags_ BcmPSubsFlags;

// ---------------------------------------------------------------------------
// Small records.

// The routing controller's answer kept in a context.
struct BcmPNrcRslt_ {
  Boolean mEmergencyCallFlag;
  Boolean mRoamingCallFlag;
  Boolean mChgFlag;
  Boolean mChgToFlag;
  Boolean mChgCgFlag;
  T_addrInfo mChgCdAddr;
  T_addrInfo mChgToAddr;
  T_addrInfo mChgCgAddr;
};
typedef BcmPNrcRslt_ BcmPNrcRslt;

// First and latest successful registration of a binding.
struct BcmPBindTime_ {
  struct timeval mInitRegiTime;
  struct timeval mLastRegiTime;
};
typedef BcmPBindTime_ BcmPBindTime;

// One side's IPsec security mechanism of a binding. mName is written only
// through bcmPCopySecMechName.
struct Security_ {
  Boolean mUsed;
  Boolean mIsParm;  // mParm is filled
  xi32 mSaIdx;      // SA index at the IPsec manager; > 0 when an SA exists
  BCM_SecMechanismName mName;
  BCM_SecMechParm mParm;
};
typedef Security_ Security;

// Copies a mechanism name into a record that other processes read: a basic
// name with its value; a name of the other kind as that kind with a null
// pointer (its text lives in this process only); an unset or unknown kind
// as an unset name (all zero). A null pSrc clears *pDst; a null pDst does
// nothing.
void bcmPCopySecMechName(BCM_SecMechanismName* pDst, const BCM_SecMechanismName* pSrc);

// The object of the public-user-id hash.
constexpr xui32 BCM_P_PUID_BIND_MAX = 5;
struct BcmPPuid2Bind_ {
  uint8_t mBindCnt;  // at most BCM_P_PUID_BIND_MAX
  xui64 mBindIdList[BCM_P_PUID_BIND_MAX];
};
typedef BcmPPuid2Bind_ BcmPPuid2Bind;

// The object of the IP-association hash, keyed by the UE and remote
// address texts.
constexpr xui32 BCM_P_ASSOC_URI_MAX = 16;
struct BcmPIPAssocInfo_ {
  SipAddress mUEAddr;
  SipAddress mRmtAddr;
  uint8_t mPAssocURICnt;  // at most BCM_P_ASSOC_URI_MAX
  CscfURI mPAssocURI[BCM_P_ASSOC_URI_MAX];
  xui64 mBindId;
};
typedef BcmPIPAssocInfo_ BcmPIPAssocInfo;

// ---------------------------------------------------------------------------
// Transaction context: one per request handled outside a dialog, in the
// process's own transaction table (never shared).
struct BcmPTrCTX_ {
  BcsmCtx mBcsm;
  Boolean mUsed;
  BcmRelCauseInd mRelCauseInd;
  BcmPNrcRslt mNrcRslt;
  T_domainAddr mOgtAddr;
  SipProtocol mOgtTrpt;
  CscfURI mCallingURI;
  CscfURI mCalledURI;
  CscfURI mReqURI;
  CscfURI mAssertedUser;
  CscfURI mVDN;
  xui64 mUserBindId;
  CscfURI mServiceRte;
  SipTrsId mLegId[2];  // by B_legType
  SipAddress mInitRmtAddr;
  CscfURI mRR4UE;
  CscfURI mRR4NE;
  CscfURI mPKTUEIP;
  CscfURI mPCalledPartyID;
  BcmPTrFlags mFlags;
  CscfIOI mOrigIOI;
  CscfIOI mTermIOI;
  CscfICID mICID;
  CscfChrgAddr mChrgAddr;
  CscfVNID mPVistNetID;
  SipMsgId mSipMsgId;
  SipMethod mSipMethod;
  struct timeval mTrTime[2];  // start, end
  char mEvent[32];
  AS_TRC_CALL_ID mTrcJobs;
  char mRxSessId[128];
  char mIndAscUri[256];
  IpcAddrID mQmimAddr;
  char mPAccessNetworkInfo[128];
  xui32 mANCIDNum;
  CscfAccessNetworkChargingID mANCID[CSCF_ANCID_MAX];
  char mANCAddr[64];
  CscfURI mLoLocalAudioIP;
  CscfURI mLoRemoteAudioIP;
  CscfURI mLoLocalVideoIP;
  CscfURI mLoRemoteVideoIP;
  xui32 mLoLocalAudioPort;
  xui32 mLoRmtAudioPort;
  xui32 mLoLocalVideoPort;
  xui32 mLoRmtVideoPort;

  // All zero, and the policy block's address with its relay "not
  // specified" (15), as the transaction table builds every entry.
  BcmPTrCTX_() {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    mQmimAddr.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  }
};
typedef BcmPTrCTX_ BcmPTrCTX;

// Registration binding: one per registered UE contact, in the shared
// binding table and, as a row, in the database.
struct BcmPBindCTX_ {
  BcmBcsmId mBindId;
  Boolean mUsed;
  char mAor[128];
  char mPrid[128];
  char mSipCallId[128];
  char mCanContact[128];
  char mContact[512];
  xui32 mContactInfoFlag;
  char mUaInfo[128];
  SipAddress mUEAddr;
  SipAddress mRmtAddr;
  xi32 mExpires;
  char mServiceRte[128];
  char mIK[64];
  char mCK[64];
  BcmPRegState mBindState;
  uint8_t mPAssocURICnt;  // at most BCM_P_ASSOC_URI_MAX
  CscfURI mPAssocURI[BCM_P_ASSOC_URI_MAX];
  char mPKTUEIP[128];
  xui32 mTimer;  // the one running timer; 0 none
  BcmPBindFlags mFlags;
  BcmPBindTime mBindTime;
  xui64 mSubsCtxId;  // the "reg" subscription; 0 none
  BcmBcsmId mReplaceBindId;
  AS_TRC_CALL_ID mTrcJobs;
  SecState mIPSecState;
  SecState mOldIPSecState;
  Boolean mIsIpscQuery;
  Security mClient;  // Security-Client of the UE
  Security mServer;  // Security-Server of the P-CSCF
  char mRxSessId[128];
  char mDestRealm[64];
  char mDestHost[64];
  IpcAddrID mQmimAddr;
  BcmBcsmId mTrBcsm;
  BcmBcsmId mCallBcsm;
};
typedef BcmPBindCTX_ BcmPBindCTX;

// The SIP event a call context is processing.
struct BcmPCallSipEvt_ {
  SipMsgId mSipMsgId;
  B_legType mLeg;
};

// Call context: one per INVITE dialog, in the shared call table.
struct BcmPCallCTX_ {
  BcsmCtx mBcsm;
  Boolean mUsed;
  CscfURI mCallingURI;
  CscfURI mCalledURI;
  CscfURI mTxCallingURI;
  CscfURI mTxCalledURI;
  CscfURI mReqURI;
  CscfURI mAssertedUser;
  CscfURI mVDN;
  BcmRelCauseInd mRelCauseInd;
  BcmPNrcRslt mNrcRslt;
  T_domainAddr mIncAddr;
  T_domainAddr mOgtAddr;
  SipProtocol mOgtTrpt;
  Boolean mNeedToReport_mIncAddr;
  Boolean mNeedToReport_mOgtAddr;
  xui64 mUserBindId;
  CscfURI mServiceRte;
  SipCallId mLegId[2];  // by B_legType
  SipAddress mInitRmtAddr;
  CscfURI mRR4UE;
  CscfURI mRR4NE;
  CscfURI mPKTUEIP;
  CscfURI mRmtPKTUEIP;
  CscfURI mPCalledPartyID;
  BcmPCallFlags mFlags;
  struct timeval mCallTime[5];  // attempt, setup, alert, answer, release
  CscfIOI mOrigIOI;
  CscfIOI mTermIOI;
  CscfICID mICID;
  CscfChaParm mCha;
  CscfChrgAddr mChrgAddr;
  CscfVNID mPVistNetID;
  BcmPCallSipEvt_ mSipEvt;
  IpcAddrID mQmimAddr;
  IpcAddrID mMGFMAddr;
  char mSubsId[128];
  char mRxSessId[128];
  char mLocalSdp[4096];
  char mRemoteSdp[4096];
  char mAnswerSdp[4096];
  char mDestRealm[64];
  char mDestHost[64];
  xui32 mANCIDNum;
  CscfAccessNetworkChargingID mANCID[CSCF_ANCID_MAX];
  char mANCAddr[64];
  CscfRxACause mRxAbortCause;
  E_TerminationCause mRxAbortCause_PCF;
  E_AfEvent mEventType;
  AS_TRC_CALL_ID mTrcJobs;
  BcmBcsmId mPaId;
  xui32 mCDRMInstId;
  xui32 mRdmInstId;
  char mCgUAInfo[64];
  char mCdUAInfo[64];
  char mPPreferredSVC[128];
  char mResoursePriority[32];
  char mPAccessNetworkInfo[128];
  char mPPreferredId[128];
  char mCallerPAssertId[128];
  char mCalleePAssertId[128];
  CscfURI mLoLocalAudioIP;
  CscfURI mLoRemoteAudioIP;
  CscfURI mLoLocalVideoIP;
  CscfURI mLoRemoteVideoIP;
  CscfURI mLoLocalAppIP;
  CscfURI mLoRemoteAppIP;
  xui32 mLoLocalAudioPort;
  xui32 mLoRmtAudioPort;
  xui32 mLoLocalVideoPort;
  xui32 mLoRmtVideoPort;
  xui32 mLoLocalAppPort;
  xui32 mLoRmtAppPort;
  char mIndAscUri[256];
  T_domainAddr mTrfAddr;
};
typedef BcmPCallCTX_ BcmPCallCTX;

// Subscription context: one per SUBSCRIBE dialog, in the shared
// subscription table.
struct BcmPSubsCTX_ {
  BcsmCtx mBcsm;
  Boolean mUsed;
  CscfURI mCallingURI;
  CscfURI mCalledURI;
  CscfURI mReqURI;
  CscfURI mAssertedUser;
  BcmRelCauseInd mRelCauseInd;
  BcmPNrcRslt mNrcRslt;
  T_domainAddr mOgtAddr;
  xui64 mUserBindId;
  CscfURI mServiceRte;
  SipSubsId mLegId;
  BcmPSubsFlags mFlags;
  struct timeval mTrTime[2];  // start, end
  CscfICID mICID;
  CscfChrgAddr mChrgAddr;
  char mEvent[32];
  SipSubsUnsubsRsn mUnsubsRsn;
  AS_TRC_CALL_ID mTrcJobs;
};
typedef BcmPSubsCTX_ BcmPSubsCTX;

// ---------------------------------------------------------------------------
// Transaction table: the process's own growable id table of transaction
// contexts, for all its clusters; never shared, never replicated. Every
// entry is built with the record's default form. The store builds it with
// first uid 1, BCM_P_TR_CTX_DEFAULT_NUM entries when it is given no size, a
// growth step equal to the first size, the label below and
// bcmPcscfTrCtxGrowFn.
typedef GenUId<BcmPTrCTX_> BcmPTrCtxMgr;
typedef GenUIdEntry<BcmPTrCTX_> BcmPTrCtxMgrEntry;
#define BCM_P_TR_CTX_LABEL "STANDALONE-TRANSACTION"
constexpr xui32 BCM_P_TR_CTX_DEFAULT_NUM = 128;
// Grow notification of the transaction table (container: the
// BcmPTrCtxMgr): CRIT "[GROW] BcmPTrCtxMgr (%u) -> (%u)" with the previous
// and the new number of entries; nothing for a null table.
void bcmPcscfTrCtxGrowFn(void* container, int oldSize);

// ---------------------------------------------------------------------------
// Per-cluster tables and hashes of the store segment. Instances of the
// shared-memory families: one part per virtual cluster, each locked by the
// robust process-shared mutex in its head (semaphore key 0), changes
// reported to replication element by element. The three context records are
// 2,048 bytes or more, so their element printers, and that of the
// IP-association hash, print a size line instead of a dump.

// Call, subscription and binding tables: first uid 1, uid = element index + 1.
GEN_SHM_UID_DECLARE(BcmPCallCtxMgr, BcmPCallCTX_);
GEN_SHM_UID_DECLARE(BcmPSubsCtxMgr, BcmPSubsCTX_);
GEN_SHM_UID_DECLARE(BcmPBindCtxMgr, BcmPBindCTX_);
constexpr xi32 BCM_P_CTX_FIRST_UID = 1;

// Public-user-id hash (key: the identity's text cut to 127 characters,
// without a NUL) and IP-association hash (key: BcmPIPAssocKey, always 128
// bytes).
GEN_SHM_HASH_DECLARE(BcmPPuidHashMgr, BcmPPuid2Bind);
GEN_SHM_HASH_DECLARE(BcmPIPAssocHashMgr, BcmPIPAssocInfo);

// Geometry of both hashes: keys of at most 128 bytes hashed by the default
// long-key function, 4 entries per bucket (sizing only; chains are not
// bounded), buckets from the binding capacity (bcmPHashNumBucket, made
// prime by the family).
constexpr xui32 BCM_P_HASH_KEY_LEN = 128;
constexpr GenKeyMethodChoice BCM_P_HASH_KEY_METHOD = genKeyMethodChoiceDefOver16Byte;
constexpr xui32 BCM_P_HASH_MAX_EPERB = 4;
// Longest public user id key; longer identities share the entry of their
// first 127 characters.
constexpr xui32 BCM_P_PUID_KEY_MAX = 127;

// Bucket argument of both hashes for a binding capacity per cluster:
// (2 x bindings) / 4 + 1 in unsigned 32-bit arithmetic (the doubling wraps
// as it does there). 100 bindings give 51 (53 buckets, 212 entries).
constexpr xui32 bcmPHashNumBucket(xui32 maxBindNum) { return ((2u * maxBindNum) >> 2) + 1u; }

// Key length of a public user id: its length cut to 127; 0 for a null text.
// The key is the text's first bytes, without a NUL. Reads at most 127 bytes.
xui32 bcmPPuidKeyLen(const char* puid);

// Key of the IP-association hash: the UE address text in bytes 0-63 and the
// remote address text in bytes 64-127, each cut to 63 characters and
// NUL-padded; the key length is always 128.
struct BcmPIPAssocKey_ {
  char mUEAddr[64];
  char mRmtAddr[64];
};
typedef BcmPIPAssocKey_ BcmPIPAssocKey;
// Builds the key (all zero first); a null text stays empty. A null pKey does
// nothing.
void bcmPMakeIPAssocKey(BcmPIPAssocKey* pKey, const char* ueAddr, const char* rmtAddr);

// ---------------------------------------------------------------------------
// Printers (buffer sizes in bytes; see the head of this file).

// 512: the emergency and three change flags and the three addresses.
const char* STR_BcmPNrcRslt(const BcmPNrcRslt* pRslt);
// 128: bits 0-6.
const char* STR_BcmPBindFlags(BcmPBindFlags flags);
// 2048: one or two fields per tab-indented line, then the
// P-Associated-URIs.
const char* STR_BcmPBindCTX(const BcmPBindCTX* pCtx);
// 1024: "mBindCnt:%d " and, for a count above 0, "(", " 0x%lx" per id (at
// most 5) and " )".
const char* STR_BcmPPuid2Bind(const BcmPPuid2Bind* pObj);
// 256: bits 0-14 on three lines.
const char* STR_BcmPCallFlags(BcmPCallFlags flags);
// 4096.
const char* STR_BcmPCallCTX(const BcmPCallCTX* pCtx);
// 256.
const char* STR_BcmPSubsFlags(BcmPSubsFlags flags);
// 4096.
const char* STR_BcmPSubsCTX(const BcmPSubsCTX* pCtx);
// 512: both addresses, the count and the URIs (at most 16).
const char* STR_BcmPIPAssocInfo(const BcmPIPAssocInfo* pInfo);

// ---------------------------------------------------------------------------
// Release-cause setters present as functions (the others expand inline).
extern template void bcmSetFailCause<BcmPCallCTX_>(BcmPCallCTX_*, B_failCode, B_causeLoc1, Boolean);
extern template void bcmSetSipNFailCause<BcmPCallCTX_>(BcmPCallCTX_*, B_sipStatusCode, B_failCode, B_causeLoc1,
                                                      Boolean);
extern template void bcmSetQ850Cause<BcmPCallCTX_>(BcmPCallCTX_*, B_q850Cause, B_causeLoc1, Boolean);
extern template void bcmSetSipNQ850Cause<BcmPCallCTX_>(BcmPCallCTX_*, B_sipStatusCode, B_q850Cause, B_causeLoc1,
                                                      Boolean);
extern template void bcmSetSipRelCause<BcmPCallCTX_>(BcmPCallCTX_*, B_sipStatusCode, B_legType, Boolean);
extern template void bcmSetSipNFailCause<BcmPTrCTX_>(BcmPTrCTX_*, B_sipStatusCode, B_failCode, B_causeLoc1,
                                                    Boolean);

// ---------------------------------------------------------------------------
// The store: one segment of five tables shared by the host's instances.
//
// User area of the segment (behind the handler's 32-byte head), areas back
// to back, each offset the sum of the sizes before it:
//
//   index  table                      area size
//   0      call contexts              BcmPCallCtxMgr::mGetRequiredSize(clusters, calls)
//   1      bindings                   BcmPBindCtxMgr::mGetRequiredSize(clusters, bindings)
//   2      public-user-id hash        BcmPPuidHashMgr::mGetRequiredSize(clusters, 128, B, 4)
//   3      subscription contexts      BcmPSubsCtxMgr::mGetRequiredSize(clusters, subscriptions)
//   4      IP-association hash        BcmPIPAssocHashMgr::mGetRequiredSize(clusters, 128, B, 4)
//
// B = (2 x bindings) / 4 + 1 buckets asked for (each hash holds 2 x bindings
// entries per cluster, 4 per bucket); the hash makes it the next prime.
// (bcmPHashNumBucket; 3,600 bindings: 1,801 buckets; 0 bindings: 1 asked,
// 2 made.)
//
// Instance 0 (mIsMaster) creates the segment when it does not exist and
// formats the tables; whoever did not create it (the other instances, a
// restarted instance 0 that finds the segment, a viewer) waits for each
// table's complete mark, one second per attempt up to the handler's retry
// count, and attaches. The handler's mIsCreated decides, never mIsMaster: a
// master that finds a half-formatted segment waits like anyone else.
// Changes lock the cluster part (the robust mutex in its head); lookups
// take no lock. Every table whose id is not -1 is registered with the
// replication client and reports each change through gssAppSync; the
// IP-association hash is given id 0 and so is replicated as table 0.
//
// Leaving: a store whose segment another process still maps (shm_nattch)
// only detaches and leaves every lock in place, formatter or not; the last
// one out destroys the locks it made and removes the segment. A process
// that ends without deleting its store leaves the segment for a restart.

class GssEntity;

// Index of each table in the segment, the area arrays and mTblId.
enum BcmPShmTbl : xui32 {
  bcmPShmTbl_call = 0,
  bcmPShmTbl_bind = 1,
  bcmPShmTbl_puid = 2,
  bcmPShmTbl_subs = 3,
  bcmPShmTbl_ipAssoc = 4,
  bcmPShmTbl_max = 5
};

// Sizing of the store, filled by the application.
struct BcmPcscfParam_ {
  xui32 mMaxBindNum;   // bindings per cluster
  xui32 mMaxSubsNum;   // subscription contexts per cluster
  xui32 mMaxCallNum;   // call contexts per cluster
  xui32 mInitTrsNum;   // first size of the transaction table; 0 means 128
  xui32 mShmKey;       // System V key of the segment
  xi32 mTblId[bcmPShmTbl_max];  // replication id per table; -1: not registered
  xui32 mClustNum;     // at most 2
  xui32 mClustIDs[2];
  Boolean mIsMaster;   // this process may create the segment (instance 0)
  GssEntity* mGssEntity;  // replication client, or null
};
typedef BcmPcscfParam_ BcmPcscfParam;

class BcmPcscfCtxMgr {
 public:
  UShmHandler* mShmHandler;          // owned
  BcmPTrCtxMgr* mTrCtxMgr;           // owned; process memory
  BcmPCallCtxMgr* mCallCtxMgr;       // owned table objects over the segment
  BcmPBindCtxMgr* mBindCtxMgr;
  BcmPPuidHashMgr* mPuidHashMgr;
  BcmPSubsCtxMgr* mSubsCtxMgr;
  BcmPIPAssocHashMgr* mIPAssocHashMgr;
  BcmPcscfParam mParam;
  Boolean mIsValid;                  // complete and usable
  xui64 mShmSize[bcmPShmTbl_max];    // area sizes, in segment order
  xui64 mShmOffset[bcmPShmTbl_max];  // area offsets from the user area

  // The store of the process: set by a construction that succeeds, never
  // cleared (the application deletes the store at its end).
  static BcmPcscfCtxMgr* sInstance;
  // One-second waits a new store allows for the segment and for each table
  // (copied into its handler before the segment is opened); 60. Tests make
  // it small.
  static xui32 sMaxRetryCnt;

  // Copies *param (never null) and builds the store with
  // mInit(mIsMaster). Success: mIsValid and sInstance set. Failure: MIN
  // "<BcmPcscfCtxMgr> : mInit() fail", mIsValid uFalse, sInstance as it was;
  // the object must still be deleted. Blocks while it waits (start-up only).
  explicit BcmPcscfCtxMgr(const BcmPcscfParam* param);
  // The viewer (through bcmPcscfCTXOpen): sizes from the P-CSCF capacity,
  // the key of "CSCF_TORQ_CONTEXT_SHMKEY", the clusters served here, table
  // ids -1, no replication client, never master. It creates, formats and
  // registers nothing.
  BcmPcscfCtxMgr();
  // Deletes the tables (binding, call, subscription, public-user-id and
  // IP-association, then the transaction table) and leaves the segment as
  // told above; mIsValid uFalse, sInstance left as it is.
  ~BcmPcscfCtxMgr();
  BcmPcscfCtxMgr(const BcmPcscfCtxMgr&) = delete;
  BcmPcscfCtxMgr& operator=(const BcmPcscfCtxMgr&) = delete;

  // mOpenShm, mInitShm, mInitTrCtxMgr; uFalse at the first failure with
  // "<mInit> : OpenShm() fail", "<mInit> : InitShm() fail" or
  // "<mInit> : InitTrCtxMgr() fail".
  Boolean mInit(Boolean isMaster);
  // Computes the layout into mShmSize and mShmOffset (each size logged) and opens the
  // segment of the total size. uFalse when it cannot be created or
  // attached, or has another size.
  Boolean mOpenShm(Boolean isMaster);
  // Builds the five table objects over the open segment and formats (the
  // handler created the segment) or waits for and attaches each, in segment
  // order; uFalse at the first table that fails. isMaster is not consulted.
  Boolean mInitShm(Boolean isMaster);
  Boolean mInitCallCtxMgr(Boolean isCreated);
  Boolean mInitBindCtxMgr(Boolean isCreated);
  Boolean mInitPuidHashMgr(Boolean isCreated);
  Boolean mInitSubsCtxMgr(Boolean isCreated);
  Boolean mInitIPAssocHashMgr(Boolean isCreated);
  // The transaction table: first uid 1, mInitTrsNum entries (128 for 0),
  // growth by as many, label "STANDALONE-TRANSACTION", this store as its
  // user pointer, bcmPcscfTrCtxGrowFn. uFalse when the table cannot be built.
  Boolean mInitTrCtxMgr();
  // The layout of a store of those parameters: the area sizes and offsets
  // in segment order (5 each) and, as result, the segment's user size
  // (SIZE_MAX when an area cannot exist). Logs nothing.
  static xui64 sCalcLayout(const BcmPcscfParam& param, xui64* sizes, xui64* offsets);

 private:
  // The steps the five table initialisations share.
  struct TblStep;
  template <class Table>
  Boolean mInitTbl(const TblStep& step, Table* table, Boolean isCreated);
  Boolean mWaitTbl(const TblStep& step, Boolean (*chk)(void* table, xi32 tblId), void* table);
  void mClear();
};

// Opens the viewer store as sInstance: uTrue when one exists already
// ("<bcmPcscfCTXOpen> :Already BCM_PCSCF_CTX_MGR is Opened") or the new one
// is valid ("new BcmPcscfCtxMgr() OK"); uFalse, the manager deleted, with
// "new BcmPcscfCtxMgr() fail" otherwise.
Boolean bcmPcscfCTXOpen();

// ---------------------------------------------------------------------------
// Frozen layout.
static_assert(sizeof(CscsfFlows) == 72 && offsetof(CscsfFlows, mFlowNumber) == 8, "CscsfFlows layout");
static_assert(sizeof(CscfAccessNetworkChargingID) == 1284 &&
                  offsetof(CscfAccessNetworkChargingID, mFlowsNum) == 128 &&
                  offsetof(CscfAccessNetworkChargingID, mFlows) == 132,
              "CscfAccessNetworkChargingID layout");
static_assert(sizeof(CscfRxACause) == 4 && sizeof(TerminationCause) == 4 && sizeof(AfEvent) == 4 &&
                  sizeof(BcmPRegState) == 4 && sizeof(SecState) == 4,
              "enumerations are 32 bits");
static_assert(sizeof(BcmPTrFlags) == 8 && sizeof(BcmPBindFlags) == 8 && sizeof(BcmPCallFlags) == 8 &&
                  sizeof(BcmPSubsFlags) == 4,
              "flag words");
static_assert(sizeof(BcsmCtx_) == 24 && sizeof(BcmRelCauseInd) == 24 && sizeof(SipTpInfo) == 164 &&
                  sizeof(SipAddress) == 76 && sizeof(BCM_SecMechanismName) == 16 &&
                  sizeof(BCM_SecMechParm) == 40 && sizeof(IpcAddrID) == 4 && sizeof(struct timeval) == 16,
              "embedded records");
static_assert(std::is_trivially_copyable<BcmPTrCTX_>::value && std::is_trivially_copyable<BcmPBindCTX_>::value &&
                  std::is_trivially_copyable<BcmPCallCTX_>::value &&
                  std::is_trivially_copyable<BcmPSubsCTX_>::value &&
                  std::is_trivially_copyable<BcmPPuid2Bind_>::value &&
                  std::is_trivially_copyable<BcmPIPAssocInfo_>::value,
              "context records are plain values");
static_assert(sizeof(BcmPNrcRslt) == 596 && sizeof(BcmPBindTime) == 32 && sizeof(BcmPCallSipEvt_) == 16,
              "small records");
static_assert(sizeof(Security) == 72 && offsetof(Security, mName) == 16 && offsetof(Security, mParm) == 32,
              "Security layout");
static_assert(sizeof(BcmPPuid2Bind) == 48 && offsetof(BcmPPuid2Bind, mBindIdList) == 8, "BcmPPuid2Bind layout");
static_assert(sizeof(BcmPIPAssocInfo) == 2216 && offsetof(BcmPIPAssocInfo, mPAssocURICnt) == 152 &&
                  offsetof(BcmPIPAssocInfo, mBindId) == 2208,
              "BcmPIPAssocInfo layout");
static_assert(sizeof(BcmPTrCTX) == 24968 && offsetof(BcmPTrCTX, mFlags) == 2180 &&
                  offsetof(BcmPTrCTX, mQmimAddr) == 3696 && offsetof(BcmPTrCTX, mANCID) == 3832 &&
                  offsetof(BcmPTrCTX, mLoRmtVideoPort) == 24964,
              "BcmPTrCTX layout");
static_assert(sizeof(BcmPBindCTX) == 4280 && offsetof(BcmPBindCTX, mPAssocURI) == 1585 &&
                  offsetof(BcmPBindCTX, mFlags) == 3768 && offsetof(BcmPBindCTX, mClient) == 3856 &&
                  offsetof(BcmPBindCTX, mServer) == 3928 && offsetof(BcmPBindCTX, mCallBcsm) == 4272,
              "BcmPBindCTX layout");
static_assert(sizeof(BcmPCallCTX) == 39192 && offsetof(BcmPCallCTX, mFlags) == 2716 &&
                  offsetof(BcmPCallCTX, mSipEvt) == 3848 && offsetof(BcmPCallCTX, mANCID) == 16548 &&
                  offsetof(BcmPCallCTX, mTrfAddr) == 39048,
              "BcmPCallCTX layout");
static_assert(sizeof(BcmPIPAssocKey) == BCM_P_HASH_KEY_LEN && offsetof(BcmPIPAssocKey, mRmtAddr) == 64,
              "BcmPIPAssocKey layout");
static_assert(sizeof(BcmPCallCtxMgr_2_Ele) == 39208 && sizeof(BcmPSubsCtxMgr_2_Ele) == 2200 &&
                  sizeof(BcmPBindCtxMgr_2_Ele) == 4296,
              "table elements: flag, record at 8, user index");
static_assert(sizeof(BcmPPuidHashMgr_2_Entry) == 80 && sizeof(BcmPIPAssocHashMgr_2_Entry) == 2248,
              "hash entries");
static_assert(sizeof(BcmPSubsCTX) == 2184 && offsetof(BcmPSubsCTX, mFlags) == 1448 &&
                  offsetof(BcmPSubsCTX, mUnsubsRsn) == 2160 && offsetof(BcmPSubsCTX, mTrcJobs) == 2168,
              "BcmPSubsCTX layout");

#endif  // BCMPCSCFCTX_H
