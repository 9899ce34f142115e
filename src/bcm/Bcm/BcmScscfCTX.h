// Context records of the S-CSCF role: registration, REGISTER sent to an
// application server, out-of-dialog transaction, call, the subscriptions of
// a public user id and restoration data, with the records nested in them,
// the leg identifier and the text printers.
//
// Layout. Plain values in field order with natural alignment: no pointer,
// other contexts by 64-bit id. Registration, call and subscription records
// lie in the S-CSCF segment that other processes attach and replication
// copies byte for byte, so every size below is frozen with static_assert;
// a build that moves a field fails to compile instead of misreading a
// peer's rows. Flag records are one-bit fields from bit 0 of a 32-bit unit;
// those also readable whole expose the first unit as `value`.
//
// Counts (`mLegCnt` <= 5, `mSubsCnt` <= 5, `mRestorInfoCnt` <= 5,
// `mAssocUriCnt` <= 10) are kept by the writers, but a row read from shared
// memory may carry anything: every reader here bounds its walk by the
// array's capacity.
#ifndef BCMSCSCFCTX_H
#define BCMSCSCFCTX_H

#include <sys/time.h>

#include <cstddef>
#include <type_traits>

#include "ATrcType.h"
#include "BcmType.h"
#include "GenShmHash.h"
#include "GenShmUId.h"
#include "GenUId.h"
#include "SipCallCtx.h"
#include "SipCallTypes.h"
#include "SipMsgTypes.h"
#include "SipMultiSubsCtx.h"
#include "SipRegTypes.h"
#include "SipSubsTypes.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UShmHandler.h"
#include "UType.h"

class GssEntity;

// Context id of a registration context.
typedef xui64 CscfRegID;

// Capacities of the arrays of the records.
constexpr xui32 BCM_S_IFC_LEG_MAX = 5;   // application-server legs of a call or transaction
constexpr xui32 BCM_S_FORK_LEG_MAX = 5;  // forked legs of a call
constexpr xui32 BCM_S_SUBS_MAX = 5;      // subscriptions of a public user id
constexpr xui32 BCM_S_RESTOR_MAX = 5;    // restoration entries of a registration

// ---------------------------------------------------------------------------
// Filter criteria.

enum IfcSessType : xi32 {
  IFC_REGISTER = 0,
  IFC_REREGISTER = 1,
  IFC_DEREGISTER = 2,
  IFC_ORIG_INV = 3,
  IFC_TERM_REGINV = 4,
  IFC_TERM_UNREGINV = 5,
  IFC_ORIG_UNREGINV = 6,
  IFC_ORIG_CDIVINV = 7,
  IFC_SESS_MAX = 8
};

enum IfcSessInfoType : xi32 { IFC_SESS_CONTINUE = 0, IFC_SESS_TERMINATED = 1, IFC_SESSINFO_MAX = 2 };

// The filter-criteria request of a REGISTER to an application server.
struct IFCReqType {
  char mPuid[128];
  xi32 mPriority;
  IfcSessType mSessionCase;
  char mRequestUri[128];
  char mMethod[32];
  char mPrid[128];
  SipMsgId mSipMsg;
};

// The matched filter criteria.
struct IFCResType {
  char mAsSipUri[128];
  char mServiceInfo[512];
  xi32 mPriority;
  IfcSessInfoType mSessionInfo;
  IfcSessType mSessionCase;
  Boolean mIncludeRegisterRequest;
  Boolean mIncludeRegisterResponse;
};

// ---------------------------------------------------------------------------
// Leg identifier.

enum BcmLegType : xui32 { bcmLeg_physical = 1, bcmLeg_service = 2 };

union BcmLegID {
  xui32 value;
  struct {
    xui32 mType : 8;  // BcmLegType
    xui32 mLeg : 8;   // B_legType
    xui32 mID : 8;
    xui32 mForked : 1;
    xui32 mReserved : 7;
  };
};

// ---------------------------------------------------------------------------
// Registration.

struct BcmSRegFlags {
  xui32 mNeedSyncWithBindId : 1;
  xui32 mReReg : 1;
  xui32 mCheckAuth : 1;
  xui32 mDeRegIng : 1;
  xui32 mWIMPU : 1;
  xui32 mIsTrc : 1;
  xui32 mReserved : 26;
};

// One registration of a public user id.
struct BcmSRegCTX {
  BcsmCtx_ mBcsm;
  BcmRelCauseInd mRelCauseInd;
  BcmSRegFlags mFlags;
  CscfURI mPUID;
  SipRegBindId mBindId;
  SipRegBindState mState;  // sipRegBindState_Registered counts as registered
  CscfDomainID mDomainID;
  char mRealm[128];
  SipRegAssocUriList mIRS;
  CscfIOI mOrigIOI;
  CscfIOI mTermIOI;
  CscfICID mICID;
  CscfChrgAddr mChrgAddr;
  CscfVNID mPVistNetID;
  CscfURI mPCSCF;
  CscfURI mUEIP;
  CscfURI mHSS;
  CscfURI mServiceRoute;
  BcmBcsmId m3rdRegID;  // the BcmS3rdRegCTX sent on the user's behalf
  T_domainAddr mOgtAddr;
  xui32 mCSeq;
  char mAsSipUri[128];
  // The second address group: mPsRegID .. mPsFlag belong together.
  BcmBcsmId mPsRegID;
  T_domainAddr mPsAddr;
  xui32 mPsCSeq;
  char mPsSipUri[128];
  Boolean mPsFlag;
  char mPAccessNetworkInfo[128];
  SipMsgId mMsgId;
  xui32 mTimerId;
  struct timeval mTrTime[2];  // start, end
  SipTpInfo mTpInfo;
  char mORVEXSDP[4096];
  char mORVEXBOUND[64];
  char mContentType[33];
  AS_TRC_CALL_ID mTrcJobs;
};

// A REGISTER sent to an application server on the user's behalf.
struct BcmS3rdRegFlags {
  xui32 mIsTrc : 1;
  xui32 mReserved : 31;
};

struct BcmS3rdRegCTX {
  BcsmCtx_ mBcsm;
  BcmRelCauseInd mRelCauseInd;
  BcmS3rdRegFlags mFlags;
  CscfRegID mRegID;
  CscfURI mPUID;
  SipTrsId mTrsId;
  IFCReqType mIfcReq;
  IFCResType mIfcResp;
  Boolean mNeedToReport_mOgtAddr;
  T_domainAddr mOgtAddr;
  SipMsgId mReqMsgId;
  SipMsgId mRespMsgId;
  struct timeval mTrTime[2];
  AS_TRC_CALL_ID mTrcJobs;
};

// ---------------------------------------------------------------------------
// Transactions and calls.

// An application-server leg of a transaction.
struct BcmIFCLeg4TrFlags {
  xui32 mIsUsed : 1;
  xui32 mReserved : 31;
};
struct BcmIFCLeg4Tr {
  BcmIFCLeg4TrFlags mFlags;
  xui32 mID;
  SipTrsId mLegID[2];  // [LEG_TYPE_term], [LEG_TYPE_orig]
  CscfIOI mOrigIOI[2];
  CscfIOI mTermIOI[2];
  char mAsSipUri[128];
  char mServiceInfo[128];
  CscfURI mCalledURI;
  Boolean mNeedToReport_mOgtAddr;
  T_domainAddr mOgtAddr;
};

struct BcmIFCSet4Tr {
  xui32 mLegCnt;  // legs in use
  BcmIFCLeg4Tr mLegs[BCM_S_IFC_LEG_MAX];
  IFCResType mResp;
};

struct BcmSTrFlags {
  union {
    xui32 value;
    struct {
      xui32 mIsIfcTriggering : 1;
      xui32 mIsDetOrigLeg : 1;
      xui32 mIsTermToAS : 1;
      xui32 mIsHavePCFA : 1;
      xui32 mIsRegistered : 1;
      xui32 mIsWCardMatched : 1;
      xui32 mIsTrc : 1;
      xui32 mIsRestored : 1;
      xui32 mIsASOrig : 1;
    };
  };
  xui32 mReserved : 25;
};

// One out-of-dialog transaction.
struct BcmSTrCTX {
  BcsmCtx_ mBcsm;
  BcmRelCauseInd mRelCauseInd;
  BcmBcsmId mRegID;
  xui32 mDomainID;
  SipTrsId mLegID[2];
  BcmIFCSet4Tr mIFCSet;
  BcmSTrFlags mFlags;
  CscfURI mPUID;
  CscfURI mOrgReqURI;
  CscfURI mChrgReqURI;
  CscfURI mCallingURI;
  CscfURI mCalledURI;
  CscfURI mTxCgURI;
  CscfURI mTxCdURI;
  CscfURI mUEIP;
  CscfIOI mOrigIOI;
  CscfIOI mTermIOI;
  CscfICID mICID;
  CscfChrgAddr mChrgAddr;
  CscfChaParm mCha;
  SipAddress mNextHop;
  Boolean mNeedToReport_mOgtAddr;
  T_domainAddr mOgtAddr;
  struct timeval mTrTime[2];
  SipMethod mMethod;
  char mEvent[32];
  SipTpInfo mTpInfo;
  SipMsgId mSaveMsg;
  AS_TRC_CALL_ID mTrcJobs;
};

// An application-server leg of a call.
struct BcmIFCLegFlags {
  xui32 mIsUsed : 1;
  xui32 mNeedSyncWithCall_orig : 1;
  xui32 mNeedSyncWithCall_term : 1;
  xui32 mReserved : 29;
};
struct BcmIFCLeg {
  BcmIFCLegFlags mFlags;
  xui32 mID;
  SipCallId mLegID[2];
  CscfIOI mOrigIOI[2];
  CscfIOI mTermIOI[2];
  char mAsSipUri[128];
  char mServiceInfo[128];
  CscfURI mCalledURI;
  Boolean mNeedToReport_mOgtAddr;
  T_domainAddr mOgtAddr;
};

struct BcmIFCSet {
  xui32 mLegCnt;
  BcmIFCLeg mLegs[BCM_S_IFC_LEG_MAX];
  IFCResType mResp;
};

struct BcmForkLegFlags {
  xui32 mIsUsed : 1;
  xui32 mWait4RoutingRsp : 1;
  xui32 mIsDetNextHop : 1;
  xui32 mIsCanceled : 1;
  xui32 mReserved : 28;
};
struct BcmForkLeg {
  BcmForkLegFlags mFlags;
  xui32 mID;
  SipCallId mLegID;
  CscfRegID mRegID;
  SipAddress mNextHop;
};

struct BcmForkSet {
  xui32 mCurPos;  // current leg
  xui32 mLegCnt;
  BcmForkLeg mLegs[BCM_S_FORK_LEG_MAX];
};

struct BcmSCallFlags {
  union {
    xui32 value;
    struct {
      xui32 mIsIfcTriggering : 1;
      xui32 mIsDetOrigLeg : 1;
      xui32 mIsSequentialFork : 1;
      xui32 mIsParallelFork : 1;
      xui32 mIsTermToAS : 1;
      xui32 mIsIndirectPSI : 1;
      xui32 mIsHavePCFA : 1;
      xui32 mIsRegistered : 1;
      xui32 mNeedSyncWithCall_orig : 1;
      xui32 mNeedSyncWithCall_term : 1;
      xui32 mIsWCardMatched : 1;
      xui32 mIsOamRel : 1;
      xui32 mIsTrc : 1;
      xui32 mPlayAnnm : 1;
      xui32 mIsSessTimer : 1;
      xui32 mInitRelCall : 1;
      xui32 mIsRestored : 1;
      xui32 mIsASOrig : 1;
      xui32 mTrfRoute : 1;
    };
  };
  xui32 mReserved : 14;
};

// One INVITE call.
struct BcmSCallCTX {
  BcsmCtx_ mBcsm;
  BcmRelCauseInd mRelCauseInd;
  BcmBcsmId mRegID;
  xui32 mDomainID;
  SipCallId mLegID[2];
  BcmIFCSet mIFCSet;
  BcmForkSet mForkSet;
  BcmSCallFlags mFlags;
  CscfURI mPUID;
  CscfURI mOrgReqURI;
  CscfURI mChrgReqURI;
  CscfURI mCallingURI;
  CscfURI mCalledURI;
  CscfURI mTxCgURI;
  CscfURI mTxCdURI;
  CscfURI mUEIP;
  CscfIOI mOrigIOI;
  CscfIOI mTermIOI;
  CscfICID mICID;
  CscfChrgAddr mChrgAddr;
  CscfChaParm mCha;
  Boolean mNeedToReport_mOgtAddr;
  T_domainAddr mOgtAddr;
  T_domainAddr mIncAddr;
  SipCallTime mCallTime;
  SipTpInfo mTpInfo;
  SipMsgId mSaveMsg;
  AS_TRC_CALL_ID mTrcJobs;
  BcmBcsmId mPaId;
  char mLocalSDP[4096];
  xui32 mCDRMInstId;
  xui32 mRdmInstId;
  char mCgUAInfo[64];
  char mCdUAInfo[64];
  char mTrfUri[128];
  CscfURI mLocalURI;
};

// ---------------------------------------------------------------------------
// Subscriptions and restoration.

struct BcmScscfSubsFlags {
  xui32 mNeedSyncWithSubsId : 1;
  xui32 mIsTrc : 1;
  xui32 mReserved : 30;
};
struct BcmScscfSubs {
  BcmScscfSubsFlags mFlags;
  SipSubsId mSubsId;  // 0: free entry
  CscfICID mICID;
  struct timeval mTrTime[2];
  CscfURI mUEIP;
  AS_TRC_CALL_ID mTrcJobs;
  CscfIOI mOrigIOI;
  CscfIOI mTermIOI;
};

// The subscriptions of one public user id (keyed by mPUID).
struct BcmSSubsCTX {
  CscfURI mPUID;
  BcmBcsmId mCtxId;
  CscfChrgAddr mChrgAddr;
  xui32 mSubsCnt;
  BcmScscfSubs mSubs[BCM_S_SUBS_MAX];
};

// Restoration data of a registration.
struct BcmSRestCTX {
  BcmBcsmId mCtxId;
  xui32 mRestorInfoCnt;
  CscfRestorInfo mRestorInfo[BCM_S_RESTOR_MAX];
  SipRegAssocUriList mIRSList;
};

// ---------------------------------------------------------------------------
// Printers. The four record printers append their pieces into pBuff
// (buffLen bytes, cut there and always terminated) or, when pBuff is NULL or
// buffLen 0, into a static 8,192-byte buffer of their own; they return the
// buffer written. Texts are printed at most to their field's size and every
// walk over an array is bounded by its capacity, whatever the stored count.
// A NULL record gives "" (in the buffer chosen). STR_BcmLegID writes into
// its own static 128-byte buffer. Static results are valid until the next
// call of the same printer. Context: the process's one thread.
constexpr xui32 BCM_S_STR_BUFF_LEN = 8192;
char* STR_BcmSRegCTX(const BcmSRegCTX* pCTX, char* pBuff, xui32 buffLen);
char* STR_BcmSTrCTX(const BcmSTrCTX* pCTX, char* pBuff, xui32 buffLen);
char* STR_BcmSCallCTX(const BcmSCallCTX* pCTX, char* pBuff, xui32 buffLen);
char* STR_BcmSSubsCTX(const BcmSSubsCTX* pCTX, char* pBuff, xui32 buffLen);
const char* STR_BcmLegID(BcmLegID legID);

// ---------------------------------------------------------------------------
// Tables. The shared ones are instances of the id-table and hash families
// (rows: the record + 16 bytes; hash entries: the record + 32 and a key
// area of 128 bytes); the process-local ones of the growable family. None
// of them logs: failures leave their text in errorData.string.
GEN_SHM_UID_DECLARE(BcmSRegCtxMgr, BcmSRegCTX);
GEN_SHM_UID_DECLARE(BcmSCallCtxMgr, BcmSCallCTX);
GEN_SHM_HASH_DECLARE(BcmSSubsCtxMgr, BcmSSubsCTX);
using BcmSTrCtxMgr = GenUId<BcmSTrCTX>;
using BcmSTrCtxMgrEntry = GenUIdEntry<BcmSTrCTX>;
using BcmS3rdRegCtxMgr = GenUId<BcmS3rdRegCTX>;
using BcmS3rdRegCtxMgrEntry = GenUIdEntry<BcmS3rdRegCTX>;
using BcmSRestCtxMgr = GenUId<BcmSRestCTX>;
using BcmSRestCtxMgrEntry = GenUIdEntry<BcmSRestCTX>;

// Key area of a subscription entry (the public user id without its NUL)
// and entries per bucket.
constexpr xui32 BCM_S_SUBS_KEY_LEN = 128;
constexpr xui32 BCM_S_SUBS_ENTRY_PER_BUCKET = 4;

// ---------------------------------------------------------------------------
// The S-CSCF context store.
//
// Segment (key "CSCF_KOSM_CONTEXT_SHMKEY", default 0x48030176): the
// handler's 32-byte head, then a user area of the registration table
// (offset 0), the call table and the subscription hash, back to back; each
// table's size is its family's required size for V clusters of R, K rows
// and P = prime(mMaxSubsNum / 4) buckets:
//   reg   A(264) + V x (A(168) + A(8R) + R x 8,296)
//   call  A(264) + V x (A(168) + A(8K) + K x 13,664)
//   subs  A(264) + V x (A(184) + A(8P) + P x 8 + A(32P) + 4P x (3,568 + 128))
// The process whose handler created the segment formats the tables; every
// other opener waits for them (one second per try, up to the handler's
// retry count) and attaches. A viewer derives its sizes from the system
// parameters of the S-CSCF type: the handler refuses a segment whose
// recorded size differs, so a viewer attaches only a creator's segment of
// the same maxima and clusters.
//
// Teardown: the store destroys the table locks and removes the segment only
// when no other process is attached; otherwise it only detaches, and the
// others go on using the segment and its locks.

struct BcmScscfParam {
  xui32 mMaxRegNum;   // registration contexts per cluster
  xui32 mMaxCallNum;  // call contexts per cluster
  xui32 mMaxSubsNum;  // subscription capacity per cluster (one bucket per 4)
  xui32 mInitTrsNum;  // initial transaction contexts; 0: no transaction table
  xui32 mShmKey;
  xi32 mRegTblId;     // replication ids; -1: not replicated, and any id when attaching
  xi32 mCallTblId;
  xi32 mSubsTblId;
  xui32 mClustNum;    // served clusters, at most 2
  xui32 mClustIDs[2];
  Boolean mIsMaster;  // create the segment when it does not exist
  GssEntity* mGssEntity;  // replication client; NULL: none
};

// Registration context ids of a user's bindings.
constexpr xui32 BCM_REG_ID_LIST_MAX = 5;
struct BcmRegIDList {
  xui8 mRegIDCnt;
  BcmBcsmId mRegIDList[BCM_REG_ID_LIST_MAX];
};

constexpr xui32 BCM_CSCF_CLUST_MAX = 2;

class BcmScscfCtxMgr {
 public:
  static BcmScscfCtxMgr* sInstance;  // the store once its construction succeeded

  UShmHandler* mShmHandler;
  BcmSRegCtxMgr* mRegMgr;
  BcmS3rdRegCtxMgr* m3rdRegMgr;
  BcmSCallCtxMgr* mCallMgr;
  BcmSSubsCtxMgr* mSubsMgr;
  BcmSTrCtxMgr* mTrMgr;  // absent when mInitTrsNum is 0
  BcmScscfParam mParam;
  Boolean mIsValid;
  Boolean mIsOnlyShm;  // viewer: shared tables only
  BcmSRestCtxMgr* mRestMgr;
  size_t mRegMgrOffset, mRegMgrSize;
  size_t mCallMgrOffset, mCallMgrSize;
  size_t mSubsMgrOffset, mSubsMgrSize;

  // Creator: opens (as master when param->mIsMaster) and formats or attaches
  // the segment, then builds the local tables. NULL param: all sizes 0.
  // mIsValid tells success; sInstance is set only then. A failed store keeps
  // what it built until it is deleted.
  explicit BcmScscfCtxMgr(const BcmScscfParam* param);
  // Viewer: sizes, key and clusters from the system parameters of the
  // S-CSCF type; attaches only, no local tables.
  BcmScscfCtxMgr();
  // Releases everything (teardown rule above); clears sInstance when it is
  // this store.
  ~BcmScscfCtxMgr();
  BcmScscfCtxMgr(const BcmScscfCtxMgr&) = delete;
  BcmScscfCtxMgr& operator=(const BcmScscfCtxMgr&) = delete;

  // The sizing a viewer derives from the system parameters of its type
  // (not master, ids -1, no replication); a creator that viewers attach
  // uses the same maxima and clusters.
  static void sViewerParam(BcmScscfParam* pParam);

  Boolean mInit(Boolean isMaster);
  Boolean mOpenShm(Boolean isMaster);
  Boolean mInitShm(Boolean isMaster);
  Boolean mInitRegMgr(Boolean isCreated);
  Boolean mInitCallMgr(Boolean isCreated);
  Boolean mInitSubsMgr(Boolean isCreated);
  Boolean mInitLocalMgr();

  // Registration lookups through the process's SIP registration core. A
  // clustID of 0 searches the served clusters in order and takes the first
  // that has the user. mFindReg: *ppCTX points into the segment (valid while
  // the context stays); among the bindings of the public user id with
  // private user id prid the last one listed wins. The list forms append the
  // registration context ids of at most 5 bindings (more: uFalse). All log
  // their failures.
  Boolean mFindReg(const char* puid, const char* prid, BcmSRegCTX** ppCTX, xui8 clustID);
  Boolean mFindRegByPUID(const char* puid, BcmRegIDList* pList, xui8 clustID);
  Boolean mFindRegByPRID(const char* prid, BcmRegIDList* pList, xui8 clustID);

 private:
  void mClear();
};

// Grow notifications of the local tables: "<%s> %d --> %d" (old and new
// entries) at MIN; "<%s> pGen is NULL" for a NULL table.
void bcmSTrCtxGrowNotifyFn(void* pGen, int oldMaxEleNum);
void bcmS3rdRegCtxGrowNotifyFn(void* pGen, int oldMaxEleNum);
void bcmSRestCtxGrowNotifyFn(void* pGen, int oldMaxEleNum);

// ---------------------------------------------------------------------------
// Queries of the S-CSCF store for other processes of the host.
//
// bcmScscfCTXOpen builds the viewer store and opens, as reader, the SIP
// registration, subscription and dialog segments of the S-CSCF type
// (g_RegShmMgr, g_SubsShmMgr, g_DlgShmMgr; kept for the life of the
// process). It answers uTrue at once when a store exists, also after an
// earlier call that built the store but failed on a reader.
//
// The queries read rows other processes write, without lock: no snapshot
// across rows. A clustId of 0 means every served cluster in the order of
// the store's mClustIDs. Without the store or a reader they need, a query
// logs "%s is NULL" naming what is missing and returns uFalse. Lists hold
// at most 5 entries; no output is valid after uFalse except an emptied
// count.

// A binding with its registration context.
struct BcmSRegBindInfo {
  BcmSRegCTX mRegCTX;
  SipRegBindInfo mInfo;
};
struct BcmSRegBindInfoList {
  xui32 mBindCnt;
  BcmSRegBindInfo mBindInfo[BCM_REG_ID_LIST_MAX];
};
struct BcmSSubsInfoList {
  xui32 mSubsCnt;
  SipSubsInfo mSubsInfo[BCM_S_SUBS_MAX];
};

class SipRegCtxMgr;
class SipSubsCtxMgr;
class SipDlgShm;
extern SipRegCtxMgr* g_RegShmMgr;
extern SipSubsCtxMgr* g_SubsShmMgr;
extern SipDlgShm* g_DlgShmMgr;

Boolean bcmScscfCTXOpen();
// The binding of puid whose private user id is prid (cluster 0: the match
// of the last cluster that has one).
Boolean bcmScscfGetBindInfo(const char* puid, const char* prid, BcmSRegBindInfo* pInfo, xui32 clustId);
Boolean bcmScscfGetBindInfo(const char* puid, BcmSRegBindInfoList* pList, xui32 clustId);
Boolean bcmScscfGetBindInfoByPrid(const char* prid, BcmSRegBindInfoList* pList, xui32 clustId);
// First registration and expiry time of puid's bindings (the last binding's
// stay) as bcmUtilGetTimeStr texts (BCM_TIME_STR_LEN bytes each); with
// cluster 0 no time is written. The list stays empty.
Boolean bcmScscfGetBindInfo_Time(const char* puid, BcmSRegBindInfoList* pList, xui32 clustId, char* initRegiTimeStr,
                                 char* expireRegiTimeStr);
// Cluster 0: the first served cluster that gives a subscription ends the
// search.
Boolean bcmScscfGetSubsInfo(const char* puid, BcmSSubsInfoList* pList, xui32 clustId);
Boolean bcmScscfGetBindNum(xui32* pRegBindNum, xui32* pTotalBindNum, xui32 clustId);
Boolean bcmScscfGetBindNum(xui32 domainID, xui32* pRegBindNum, xui32* pTotalBindNum, xui32 clustId);
Boolean checkBindInfo(const char* prid, xui32 clustId, SipRegBindId bindId, BcmSRegBindInfo* pInfo);
void insertBindInfo(BcmSRegBindInfoList* pList, xui32 clustId, SipRegBindId bindId);
void insertSubsInfo(BcmSSubsInfoList* pList, SipSubsId subsId);

// ---------------------------------------------------------------------------
// Frozen layout.
static_assert(sizeof(SipRegAssocUriList) == 1282, "SipRegAssocUriList is 1282 bytes");
static_assert(sizeof(IfcSessType) == 4 && sizeof(IfcSessInfoType) == 4, "enumerations are 32 bits");
static_assert(sizeof(IFCReqType) == 432 && offsetof(IFCReqType, mSipMsg) == 424, "IFCReqType layout");
static_assert(sizeof(IFCResType) == 660 && offsetof(IFCResType, mIncludeRegisterResponse) == 656,
              "IFCResType layout");
static_assert(sizeof(BcmLegID) == 4, "BcmLegID is one word");
static_assert(sizeof(BcmSRegFlags) == 4 && sizeof(BcmS3rdRegFlags) == 4 && sizeof(BcmIFCLeg4TrFlags) == 4 &&
                  sizeof(BcmIFCLegFlags) == 4 && sizeof(BcmForkLegFlags) == 4 && sizeof(BcmScscfSubsFlags) == 4,
              "flag words are 32 bits");
static_assert(sizeof(BcmSTrFlags) == 8 && sizeof(BcmSCallFlags) == 8, "flag records are 64 bits");
static_assert(sizeof(BcmSRegCTX) == 8280 && offsetof(BcmSRegCTX, mBindId) == 184 &&
                  offsetof(BcmSRegCTX, mIRS) == 328 && offsetof(BcmSRegCTX, m3rdRegID) == 3152 &&
                  offsetof(BcmSRegCTX, mPsRegID) == 3440 && offsetof(BcmSRegCTX, mTpInfo) == 3904 &&
                  offsetof(BcmSRegCTX, mTrcJobs) == 8264,
              "BcmSRegCTX layout");
static_assert(sizeof(BcmS3rdRegCTX) == 1504, "BcmS3rdRegCTX is 1504 bytes");
static_assert(sizeof(BcmIFCLeg4Tr) == 1072 && sizeof(BcmIFCLeg) == 1072, "iFC legs are 1072 bytes");
static_assert(sizeof(BcmIFCSet4Tr) == 6032 && sizeof(BcmIFCSet) == 6032, "iFC sets are 6032 bytes");
static_assert(sizeof(BcmForkLeg) == 104 && sizeof(BcmForkSet) == 528, "fork set layout");
static_assert(sizeof(BcmSTrCTX) == 8536, "BcmSTrCTX is 8536 bytes");
static_assert(sizeof(BcmSCallCTX) == 13648 && offsetof(BcmSCallCTX, mLocalSDP) + 4096 + 8 + 128 + 128 + 128 == 13648,
              "BcmSCallCTX layout");
static_assert(sizeof(BcmScscfSubs) == 576 && sizeof(BcmSSubsCTX) == 3536 && offsetof(BcmSSubsCTX, mSubs) == 656,
              "subscription records");
static_assert(sizeof(BcmSRestCTX) == 19880, "BcmSRestCTX is 19880 bytes");
static_assert(std::is_trivially_copyable<BcmSRegCTX>::value && std::is_trivially_copyable<BcmSCallCTX>::value &&
                  std::is_trivially_copyable<BcmSSubsCTX>::value && std::is_trivially_copyable<BcmSTrCTX>::value &&
                  std::is_trivially_copyable<BcmS3rdRegCTX>::value && std::is_trivially_copyable<BcmSRestCTX>::value,
              "records are plain values");
static_assert(sizeof(GenTableInfo) == 264 && sizeof(GenShmUId2Head) == 168 && sizeof(GenShmHash2Head) == 184,
              "table heads");
static_assert(sizeof(BcmSRegCtxMgr_2_Ele) == 8296 && sizeof(BcmSCallCtxMgr_2_Ele) == 13664 &&
                  sizeof(BcmSSubsCtxMgr_2_Entry) == 3568,
              "rows and entries");

#endif  // BCMSCSCFCTX_H
