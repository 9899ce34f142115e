// Plain value types of the call-model framework that the IMS header
// functions fill and the context records keep: the fixed CSCF texts, the
// charging addresses, a peer's domain address, the context id, the media
// kind of a session description, stored header values with the restoration
// data built of them, server capabilities and the release cause.
//
// Every type here is trivially copyable and holds no pointer, so that it can
// lie in a shared-memory context record and be replicated byte for byte; the
// sizes and offsets below are part of that contract.
#ifndef BCMTYPE_H
#define BCMTYPE_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "CscfComENUM.h"
#include "SipMsgTypes.h"
#include "UType.h"

struct SipTpInfo;

// Texts of 128 bytes (127 characters and a NUL): a URI, a name, an IMS
// charging identity, an inter-operator identifier, a visited network id.
constexpr xui32 CSCF_TEXT_LEN = 128;
typedef char CscfURI[CSCF_TEXT_LEN];
typedef char CscfName[CSCF_TEXT_LEN];
typedef char CscfICID[CSCF_TEXT_LEN];
typedef char CscfIOI[CSCF_TEXT_LEN];
typedef char CscfVNID[CSCF_TEXT_LEN];
// The cha charging parameter: 15 characters and a NUL.
constexpr xui32 CSCF_CHA_LEN = 16;
typedef char CscfChaParm[CSCF_CHA_LEN];

// Charging function addresses: primary and secondary event charging
// function (ECF) and charging collection function (CCF).
struct CscfChrgAddr {
  CscfURI mPriEvtChrgFnc;
  CscfURI mSecEvtChrgFnc;
  CscfURI mPriChrgCollFnc;
  CscfURI mSecChrgCollFnc;
};

// Transport of a peer address. Fixed to xi32: the routing controller
// writes the word of its answers' addresses, and any value it sends there is
// a defined value that readers compare against the enumerators.
enum B_domProtoType : xi32 { domProtoType_UDP = 1, domProtoType_TCP = 2 };

// A network element's address: its domain, trust flag and transport
// address. Texts hold at most 63 characters.
struct T_domainAddr {
  char mDomain[64];
  Boolean mIsTrust;
  char mIP[64];
  B_ipVer mIPVer;
  xui16 mPort;
  B_domProtoType mProto;
};

// Id of one state-machine context of the framework (type, instance,
// cluster and creation second in the high word, the table slot in the low).
typedef xui64 BcmBcsmId;

// Media kind of a session description.
enum B_MediaType {
  MediaType_NONE = 0,
  MediaType_Audio = 1,
  MediaType_Video = 2,
  MediaType_AudioVideoMix = 3,
  MediaType_Image = 4,
  MediaType_Resv1 = 5,
  MediaType_Resv2 = 6,
  B_MediaType_Max = 7
};

// ---------------------------------------------------------------------------
// State-machine contexts and events.

// Kind of state machine that owns a context; one engine per value.
enum B_bcsmType {
  BCSM_TYPE_call = 0,
  BCSM_TYPE_reg = 1,
  BCSM_TYPE_subs = 2,
  BCSM_TYPE_tr = 3,
  BCSM_TYPE_opt = 4,       // OPTIONS domain-status probes
  BCSM_TYPE_pa = 5,        // announcement legs
  BCSM_TYPE_restored = 6,  // no machine, no context is made of it
  BCSM_TYPE_max = 7
};

// Half of a session a context serves.
enum B_bcsmDir { BCSM_DIR_originate = 0, BCSM_DIR_terminate = 1, BCSM_DIR_max = 2 };

// Points in call: O_ the originating half, T_ the terminating half,
// B_PlayAnn the announcement leg. A point-in-call table has BCSM_PIC_max
// entries unless its engine is told a shorter length.
enum B_bcsmPic {
  BCSM_PIC_O_Null = 0,
  BCSM_PIC_O_AuthAttempt = 1,
  BCSM_PIC_O_EvaliFC = 2,
  BCSM_PIC_O_AnalyzeNumber = 3,
  BCSM_PIC_O_SelectRoute = 4,
  BCSM_PIC_O_SendCall = 5,
  BCSM_PIC_O_Alerting = 6,
  BCSM_PIC_O_Active = 7,
  BCSM_PIC_O_Abandon = 8,
  BCSM_PIC_O_Disconnect = 9,
  BCSM_PIC_T_Null = 10,
  BCSM_PIC_T_AuthAttempt = 11,
  BCSM_PIC_T_EvaliFC = 12,
  BCSM_PIC_T_AnalyzeNumber = 13,
  BCSM_PIC_T_SelectRoute = 14,
  BCSM_PIC_T_SendCall = 15,
  BCSM_PIC_T_Alerting = 16,
  BCSM_PIC_T_Active = 17,
  BCSM_PIC_T_Abandon = 18,
  BCSM_PIC_T_Disconnect = 19,
  BCSM_PIC_B_PlayAnn = 20,
  BCSM_PIC_max = 21
};

// What a point-in-call function leaves in its event.
enum B_picResult {
  RES_sigWait = 0,          // stop, wait for the next event
  RES_basicTransition = 1,  // run the function of the (just changed) PIC
  RES_exception = 2         // set by nobody; treated as "go on"
};

// Kind of a context timer (names spelled as the peers log them).
enum B_bcsmTimer {
  BCSM_TIMER_Unspecfied = 0,
  BCSM_TIMER_CxQeury = 1,
  BCSM_TIMER_NrcQeury = 2,
  BCSM_TIMER_RxQuery = 3,
  BCSM_TIMER_Terminated = 4,
  BCSM_TIMER_IpscQuery = 5,
  BCSM_TIMER_SeqFork = 6,
  BCSM_TIMER_AlgQeury = 7,
  BCSM_TIMER_max = 8
};

// Framework event id: class word in the high 32 bits, code in the low 32
// (BcmEvt.h names them).
typedef xui64 BcmEvtId;

// Header every state-machine context record begins with. The engine, the
// timers and the printers find it at the start of the record an untyped
// context pointer addresses.
struct BcsmCtx_ {
  BcmBcsmId mCtxId;    // its type field chooses the engine
  B_bcsmDir mBcsmDir;
  B_bcsmPic mBcsmPic;  // current point in call
  xui32 mTimerId;      // running context timer; 0 = none
};
typedef BcsmCtx_ BcsmCtx;

// What comes with an event; `mChosen` says which member of `u` is filled.
enum BcmEvtInfoChosen {
  bcmEvtInfo_SipTr_Chosen = 1,
  bcmEvtInfo_SipReg_Chosen = 2,
  bcmEvtInfo_SipCall_Chosen = 3,
  bcmEvtInfo_SipSubs_Chosen = 4,
  bcmEvtInfo_Nrc_Chosen = 5,
  bcmEvtInfo_Qm_Chosen = 6,
  bcmEvtInfo_Cx_Chosen = 7,  // raised by nobody; the free value kept for it
  bcmEvtInfo_Opt_Chosen = 8,
  bcmEvtInfo_Pa_Chosen = 9,
  bcmEvtInfo_Alg_Chosen = 10
};

struct BcmSipTrEvtInfo_ {
  xui64 mTrsId;  // transaction id
  SipMsgId mMsgId;
  SipTpInfo* mTpInfo;
  SipMethod mMethod;
  xui16 mRspCode;
  SipRspCls mRspCls;
};
struct BcmSipRegEvtInfo_ {
  xui64 mBindId;
  SipMsgId mMsgId;
  SipTpInfo* mTpInfo;
  SipMethod mMethod;
  xui16 mRspCode;
  SipRspCls mRspCls;
};
struct BcmSipCallEvtInfo_ {
  xui64 mCallId;
  SipMsgId mMsgId;
  SipTpInfo* mTpInfo;
  SipMethod mMethod;
  xui16 mRspCode;
  SipRspCls mRspCls;
  void* mCallEvtInfo;  // the call manager's event details
};
struct BcmSipSubsEvtInfo_ {
  xui64 mSubsId;
  SipMsgId mMsgId;
  SipTpInfo* mTpInfo;
  SipMethod mMethod;
  xui16 mRspCode;
  SipRspCls mRspCls;
  void* mSubsEvtInfo;
  BcmBcsmId mBindId;  // binding context of the subscription
};
struct BcmNrcEvtInfo_ {
  void* mMsg;  // body of the received IPC message
};
struct BcmQmEvtInfo_ {
  void* mMsg;
  xui32 mSeqNum;
  Boolean isCallforReg;
};
struct BcmCxEvtInfo_ {
  void* mMsg;
};
struct BcmTimerEvtInfo_ {};  // timer events carry a null info
struct BcmOptEvtInfo_ {
  void* mMsg;
};
struct BcmPaEvtInfo_ {
  void* mMsg;
};
struct BcmAlgEvtInfo_ {
  void* mMsg;
};

struct BcmEvtInfo_ {
  xui32 mChosen;  // BcmEvtInfoChosen
  union {
    BcmSipTrEvtInfo_ mSipTr;
    BcmSipRegEvtInfo_ mSipReg;
    BcmSipCallEvtInfo_ mSipCall;
    BcmSipSubsEvtInfo_ mSipSubs;
    BcmNrcEvtInfo_ mNrc;
    BcmQmEvtInfo_ mQm;
    BcmCxEvtInfo_ mCx;
    BcmTimerEvtInfo_ mTimer;
    BcmOptEvtInfo_ mOpt;
    BcmPaEvtInfo_ mPa;
    BcmAlgEvtInfo_ mAlg;
  } u;
};
typedef BcmEvtInfo_ BcmEvtInfo;

// The one event record of an engine, handed to every point-in-call function.
struct BcsmEvent_ {
  B_bcsmDir mDir;
  B_bcsmPic mPic;      // PIC whose function runs next
  B_bcsmPic mPicPrev;  // PIC before the last transition
  B_picResult mPicResult;
  void* mCTXp;             // the context (BcsmCtx_ first); not owned
  BcmEvtId mEvtId;
  BcmEvtInfo_* mEvtInfo;   // caller's, valid during the run only; may be null
};
typedef BcsmEvent_ BcsmEvent;

// A point-in-call function.
typedef void (*BcsmPicFunc)(BcsmEvent_* evt);

// ---------------------------------------------------------------------------
// Stored header values and restoration data.

// A stored SIP header value: 511 characters and a NUL.
constexpr xui32 CSCF_HDR_VALUE_LEN = 512;
typedef char CscfHdrValue[CSCF_HDR_VALUE_LEN];

// The dialog of a contact's subscription, as restoration keeps it.
struct CscfSubsInfo {
  CscfHdrValue mCallID;
  CscfHdrValue mFrom;
  CscfHdrValue mTo;
  CscfHdrValue mRecordRoute;
  CscfHdrValue mContact;
};

// Restoration information of one contact; mSubsInfo means something only
// while its bit is set in bit_mask.
constexpr xui32 CscfRestorInfo_mSubsInfo_present = 0x1;
struct CscfRestorInfo {
  CscfURI mPRID;
  CscfHdrValue mPath;
  CscfHdrValue mContact;
  xui32 bit_mask;
  CscfSubsInfo mSubsInfo;
};

// Server capabilities of a Cx answer or a routing request: mandatory and
// optional capabilities and candidate server names (the counts say how many
// entries are valid).
constexpr xui32 CSCF_CAPA_MAX = 8;
constexpr xui32 CSCF_CAPA_SERVER_MAX = 10;
struct T_capaInfo {
  xui32 mManCapaCnt;
  xui32 mOptCapaCnt;
  xi32 mManCapa[CSCF_CAPA_MAX];
  xi32 mOptCapa[CSCF_CAPA_MAX];
  xui32 mServerNameCnt;
  char mServerName[CSCF_CAPA_SERVER_MAX][CSCF_TEXT_LEN];
};

// ---------------------------------------------------------------------------
// Release causes.

// Leg of a call or transaction (index of its two legs); LEG_TYPE_max
// names no leg (a lookup that found none).
enum B_legType { LEG_TYPE_term = 0, LEG_TYPE_orig = 1, LEG_TYPE_max = 2 };

// Why a context was released: the kind of the cause first recorded, who
// released (mLoc1) and which part of the system (mLoc2), and the cause in
// all three vocabularies as far as the failure-code tables complete it. All
// zero (causeType_unknown) means no cause yet.
struct BcmRelCauseInd {
  B_causeType mType;
  B_causeLoc1 mLoc1;
  B_causeLoc2 mLoc2;
  B_sipStatusCode mSipStatusCode;
  B_failCode mFailCode;
  B_q850Cause mQ850;
};

// ---------------------------------------------------------------------------
// Defaults, lookups and capacity sizing.

// Index of a home-domain row (its C_DOMAIN_SHM_IDX).
typedef xui32 CscfDomainID;

// Which inter-operator identifier a lookup asks for.
enum BcmIOIType { bcmIOI_Type_1 = 1, bcmIOI_Type_2 = 2, bcmIOI_Type_3 = 3 };

// A default parameter or shared-memory key (decimal or "0x" hexadecimal text).
struct BcmCfgParm {
  const char* mName;
  const char* mValue;
};

// A default timer: value and bounds (seconds for call-model timers,
// milliseconds and no bounds for the SIP transaction timers).
struct BcmCfgTimer {
  B_TimerType mType;
  xui32 mIntv;
  xui32 mMin;
  xui32 mMax;
};

// A CSCF role: its block name and the block of its SIP load distributor.
struct BcmCfgSysType {
  const char* mBlkName;
  B_sysType mSysType;
  const char* mSLDName;
};

// Inputs of capacity sizing.
struct BcmCapaFactor {
  B_sysType mSysType;
  xui32 mSubs;       // subscribers of the system
  xui32 mCPS;        // call attempts per second of the system
  xui32 mAHT;        // average call holding time, seconds
  xui32 mMCC;        // maximum concurrent calls: mCPS x mAHT
  xui32 mClustNum;   // virtual clusters that contain the role's block
  xui32 mInstNum;    // maximum instances of the role's block
  float mFactor;     // engineering factor, 1.2
  xui32 mRegIntv;    // registration interval, seconds
};

// Table maxima derived from a BcmCapaFactor.
struct BcmCapaInfo {
  xui32 mMaxBindNum;
  xui32 mMaxCallNum;
  xui32 mMaxSubsNum;
  xui32 mMaxTrsNum;
  xui32 mMaxMsgNum;
};

// ---------------------------------------------------------------------------
// Frozen layout.
static_assert(std::is_trivially_copyable<CscfChrgAddr>::value, "CscfChrgAddr is a plain value");
static_assert(sizeof(CscfChrgAddr) == 512, "CscfChrgAddr is 512 bytes");
static_assert(offsetof(CscfChrgAddr, mSecEvtChrgFnc) == 128 &&
                  offsetof(CscfChrgAddr, mPriChrgCollFnc) == 256 &&
                  offsetof(CscfChrgAddr, mSecChrgCollFnc) == 384,
              "CscfChrgAddr layout");
static_assert(sizeof(B_domProtoType) == 4 && sizeof(B_ipVer) == 4 && sizeof(B_MediaType) == 4,
              "enumerations are stored as 32 bits");
static_assert(std::is_trivially_copyable<T_domainAddr>::value, "T_domainAddr is a plain value");
static_assert(offsetof(T_domainAddr, mIsTrust) == 64 && offsetof(T_domainAddr, mIP) == 68 &&
                  offsetof(T_domainAddr, mIPVer) == 132 && offsetof(T_domainAddr, mPort) == 136 &&
                  offsetof(T_domainAddr, mProto) == 140,
              "T_domainAddr layout");
static_assert(sizeof(T_domainAddr) == 144, "T_domainAddr is 144 bytes");
static_assert(sizeof(BcmBcsmId) == 8, "BcmBcsmId is 64 bits");
static_assert(sizeof(B_bcsmType) == 4 && sizeof(B_bcsmDir) == 4 && sizeof(B_bcsmPic) == 4 &&
                  sizeof(B_picResult) == 4 && sizeof(B_bcsmTimer) == 4,
              "state-machine enumerations are 32 bits");
static_assert(std::is_trivially_copyable<BcsmCtx_>::value && sizeof(BcsmCtx_) == 24 &&
                  offsetof(BcsmCtx_, mBcsmDir) == 8 && offsetof(BcsmCtx_, mBcsmPic) == 12 &&
                  offsetof(BcsmCtx_, mTimerId) == 16,
              "context header layout");

static_assert(std::is_trivially_copyable<CscfRestorInfo>::value, "CscfRestorInfo is a plain value");
static_assert(sizeof(CscfSubsInfo) == 2560 && offsetof(CscfSubsInfo, mFrom) == 512 &&
                  offsetof(CscfSubsInfo, mTo) == 1024 && offsetof(CscfSubsInfo, mRecordRoute) == 1536 &&
                  offsetof(CscfSubsInfo, mContact) == 2048,
              "CscfSubsInfo layout");
static_assert(sizeof(CscfRestorInfo) == 3716 && offsetof(CscfRestorInfo, mPath) == 128 &&
                  offsetof(CscfRestorInfo, mContact) == 640 && offsetof(CscfRestorInfo, bit_mask) == 1152 &&
                  offsetof(CscfRestorInfo, mSubsInfo) == 1156,
              "CscfRestorInfo layout");
static_assert(std::is_trivially_copyable<T_capaInfo>::value, "T_capaInfo is a plain value");
static_assert(sizeof(T_capaInfo) == 1356 && offsetof(T_capaInfo, mOptCapaCnt) == 4 &&
                  offsetof(T_capaInfo, mManCapa) == 8 && offsetof(T_capaInfo, mOptCapa) == 40 &&
                  offsetof(T_capaInfo, mServerNameCnt) == 72 && offsetof(T_capaInfo, mServerName) == 76,
              "T_capaInfo layout");
static_assert(sizeof(B_legType) == 4, "B_legType is 32 bits");
static_assert(sizeof(BcmRelCauseInd) == 24 && offsetof(BcmRelCauseInd, mLoc1) == 4 &&
                  offsetof(BcmRelCauseInd, mLoc2) == 8 && offsetof(BcmRelCauseInd, mSipStatusCode) == 12 &&
                  offsetof(BcmRelCauseInd, mFailCode) == 16 && offsetof(BcmRelCauseInd, mQ850) == 20,
              "BcmRelCauseInd layout");

#endif  // BCMTYPE_H
