// Context records of the I-CSCF role (call and out-of-dialog transaction)
// with their printers, and the I-CSCF context store: one shared-memory call
// table in the segment "CSCF_JURV_CONTEXT_SHMKEY" and a process-local
// growable transaction table.
//
// Layout rules, frozen sizes and the bounded printers are those of the
// S-CSCF records (BcmScscfCTX.h).
#ifndef BCMICSCFCTX_H
#define BCMICSCFCTX_H

#include "BcmScscfCTX.h"

// ---------------------------------------------------------------------------
// Records.

union BcmICallFlags {
  xui32 value;
  struct {
    xui32 mIsTransit : 1;
    xui32 mIsHavePCFA : 1;
    xui32 mNeedSyncWithCall_orig : 1;
    xui32 mNeedSyncWithCall_term : 1;
    xui32 mWIMPU : 1;
    xui32 mUnavailHSS : 1;
    xui32 mIsTrc : 1;
    xui32 mPlayAnnm : 1;
    xui32 mIsSessTimer : 1;
    xui32 mInitRelCall : 1;
    xui32 mCapaSelect : 1;
    xui32 mReserved : 21;
  };
};

// One I-CSCF call.
struct BcmICallCTX {
  BcsmCtx_ mBcsm;
  BcmRelCauseInd mRelCauseInd;
  SipCallId mLegID[2];  // [LEG_TYPE_term], [LEG_TYPE_orig]
  BcmICallFlags mFlags;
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
  CscfURI mSCSCF;
  T_capaInfo mSCSCFCapa;
  Boolean mNeedToReport_mIncAddr;
  Boolean mNeedToReport_mOgtAddr;
  T_domainAddr mIncAddr;
  T_domainAddr mOgtAddr;
  SipCallTime mCallTime;
  SipTpInfo mTpInfo;
  SipMsgId mSaveMsg;
  AS_TRC_CALL_ID mTrcJobs;
  xui32 mSCapaPriority;
  BcmBcsmId mPaId;
  char mLocalSDP[4096];
  xui32 mCDRMInstId;
  xui32 mRdmInstId;
  char mCgUAInfo[64];
  char mCdUAInfo[64];
  CscfURI mLocalURI;
};

struct BcmITrFlags {
  union {
    xui32 value;
    struct {
      xui32 mIsTrc : 1;
      xui32 mCapaSelect : 1;
      xui32 mLocalFlag : 1;
    };
  };
  xui32 mReserved : 30;
};

// One I-CSCF out-of-dialog transaction.
struct BcmITrCTX {
  BcsmCtx_ mBcsm;
  BcmRelCauseInd mRelCauseInd;
  SipTrsId mLegId[2];
  BcmITrFlags mFlags;
  CscfURI mPUID;
  CscfURI mOrgReqURI;
  CscfURI mChrgReqURI;
  CscfURI mCallingURI;
  CscfURI mCalledURI;
  CscfURI mUEIP;
  CscfIOI mOrigIOI;
  CscfIOI mTermIOI;
  CscfICID mICID;
  CscfChrgAddr mChrgAddr;
  CscfChaParm mCha;
  CscfVNID mPVistNetID;
  CscfURI mSCSCF;
  T_capaInfo mSCSCFCapa;
  Boolean mNeedToReport_mIncAddr;
  Boolean mNeedToReport_mOgtAddr;
  T_domainAddr mIncAddr;
  T_domainAddr mOgtAddr;
  struct timeval mTrTime[2];
  SipMethod mMethod;
  char mEvent[32];
  SipTpInfo mTpInfo;
  SipMsgId mSaveMsg;
  xui32 mSCapaPriority;
  AS_TRC_CALL_ID mTrcJobs;
  CscfURI mLocalURI;
  T_capaInfo mServerCapa;
};

// Printers: as the S-CSCF record printers (caller's buffer or a static
// 8,192-byte one of each printer; bounded fields; "" for a NULL record).
char* STR_BcmICallCTX(const BcmICallCTX* pCTX, char* pBuff, xui32 buffLen);
char* STR_BcmITrCTX(const BcmITrCTX* pCTX, char* pBuff, xui32 buffLen);

// ---------------------------------------------------------------------------
// Tables: the shared call table (rows of the record + 16 bytes) and the
// local transaction table.
GEN_SHM_UID_DECLARE(BcmICallCtxMgr, BcmICallCTX);
using BcmITrCtxMgr = GenUId<BcmITrCTX>;
using BcmITrCtxMgrEntry = GenUIdEntry<BcmITrCTX>;

// ---------------------------------------------------------------------------
// The I-CSCF context store.
//
// Segment (key "CSCF_JURV_CONTEXT_SHMKEY", default 0x68541518): the
// handler's head and a user area holding only the call table at offset 0,
// A(264) + V x (A(168) + A(8K) + K x 8,448). Creator, viewer, waits and
// teardown as the S-CSCF store (BcmScscfCTX.h).

struct BcmIcscfParam {
  xui32 mMaxCallNum;  // call contexts per cluster
  xui32 mInitTrsNum;  // initial transaction contexts; 0 gives 128
  xui32 mShmKey;
  xi32 mRegTblId;     // carried, not used
  xi32 mCallTblId;    // -1: not replicated, and any id when attaching
  xui32 mClustNum;    // at most 2
  xui32 mClustIDs[2];
  Boolean mIsMaster;
  GssEntity* mGssEntity;
};

class BcmIcscfCtxMgr {
 public:
  static BcmIcscfCtxMgr* sInstance;

  UShmHandler* mShmHandler;
  BcmITrCtxMgr* mTrMgr;
  BcmICallCtxMgr* mCallMgr;
  BcmIcscfParam mParam;
  Boolean mIsValid;
  Boolean mIsOnlyShm;
  size_t mCallMgrOffset;
  size_t mCallMgrSize;

  // Creator (NULL param: all sizes 0) and viewer (sizes, key and clusters
  // of the I-CSCF type); mIsValid tells success, sInstance is set only then.
  explicit BcmIcscfCtxMgr(const BcmIcscfParam* param);
  BcmIcscfCtxMgr();
  ~BcmIcscfCtxMgr();
  BcmIcscfCtxMgr(const BcmIcscfCtxMgr&) = delete;
  BcmIcscfCtxMgr& operator=(const BcmIcscfCtxMgr&) = delete;

  // The sizing a viewer derives from the system parameters of its type
  // (not master, ids -1, no replication); a creator that viewers attach
  // uses the same maxima and clusters.
  static void sViewerParam(BcmIcscfParam* pParam);

  Boolean mInit(Boolean isMaster);
  Boolean mOpenShm(Boolean isMaster);
  Boolean mInitShm(Boolean isMaster);
  Boolean mInitCallMgr(Boolean isCreated);
  Boolean mInitTrMgr();

 private:
  void mClear();
};

// Builds the viewer store once: uTrue when it exists (at once when it
// already did). A viewer that fails is deleted, so the next call tries
// again.
Boolean bcmIcscfCTXOpen();
// Grow notification of the transaction table ("<%s> %d --> %d" at MIN).
void bcmITrCtxGrowNotifyFn(void* pGen, int oldMaxEleNum);

static_assert(sizeof(BcmICallFlags) == 4 && sizeof(BcmITrFlags) == 8, "I-CSCF flag records");
static_assert(sizeof(BcmICallCTX) == 8432 && offsetof(BcmICallCTX, mCallingURI) == 452 &&
                  offsetof(BcmICallCTX, mCalledURI) == 580,
              "BcmICallCTX layout");
static_assert(sizeof(BcmITrCTX) == 5416, "BcmITrCTX is 5416 bytes");
static_assert(std::is_trivially_copyable<BcmICallCTX>::value && std::is_trivially_copyable<BcmITrCTX>::value,
              "records are plain values");
static_assert(sizeof(BcmICallCtxMgr_2_Ele) == 8448, "call rows are 8448 bytes");

#endif  // BCMICSCFCTX_H
