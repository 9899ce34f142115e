// The I-CSCF context store: its one shared call table and the local
// transaction table, and the viewer's open.
#include <cstring>
#include <new>

#include "BcmCscfShm.h"
#include "BcmIcscfCTX.h"
#include "BcmLog.h"
#include "BcmUtil.h"

namespace {

// The source name for every log line of this file; it is also handed to the shared store helpers.
const char kSrc[] = "BcmIcscfCTX";

}  // namespace

// Set only by a constructor that finished successfully, and cleared by the destructor of that same
// object.
BcmIcscfCtxMgr* BcmIcscfCtxMgr::sInstance = nullptr;

// Registered with the transaction table in mInitTrMgr. It logs the old element count next to the
// table's new mMaxBucketNum.
void bcmITrCtxGrowNotifyFn(void* pGen, int oldMaxEleNum) {
  static const char* const fn = "bcmITrCtxGrowNotifyFn";
  if (pGen == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> pGen is NULL", fn);
    return;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> %d --> %d", fn, oldMaxEleNum,
          static_cast<int>(static_cast<BcmITrCtxMgr*>(pGen)->mMaxBucketNum));
}

// Puts every pointer and size in a known empty state before any step that can fail. The destructor
// can then run on a half-built store and drop only what exists.
void BcmIcscfCtxMgr::mClear() {
  mShmHandler = nullptr;
  mTrMgr = nullptr;
  mCallMgr = nullptr;
  memset(&mParam, 0, sizeof(mParam));
  mIsValid = uFalse;
  mIsOnlyShm = uFalse;
  mCallMgrOffset = 0;
  mCallMgrSize = 0;
}

// The creator path. Sizing, opening, validity and sInstance are handled by bcmCscfStartStore with
// this object and param.
BcmIcscfCtxMgr::BcmIcscfCtxMgr(const BcmIcscfParam* param) {
  mClear();
  bcmCscfStartStore(kSrc, "BcmIcscfCtxMgr", this, param);
}

// Each field is zeroed first and then set from the I-CSCF capacity and SIP settings. The call
// count comes from the computed capacity, and the key is read by its segment name.
void BcmIcscfCtxMgr::sViewerParam(BcmIcscfParam* pParam) {
  BcmIcscfParam& p = *pParam;
  memset(&p, 0, sizeof(p));
  BcmCapaFactor fc;
  memset(&fc, 0, sizeof(fc));
  bcmUtilGetCapaFactor(&fc, SysType_icscf);
  BcmCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  bcmUtilCalCapaInfo(fc, &capa);
  SipCapaInfo sip;
  memset(&sip, 0, sizeof(sip));
  bcmUtilGetSipCapa(SysType_icscf, &sip);
  p.mMaxCallNum = capa.mMaxCallNum;
  p.mInitTrsNum = 0;
  p.mShmKey = bcmUtilGetShmKey("CSCF_JURV_CONTEXT_SHMKEY");
  p.mRegTblId = 0;
  p.mCallTblId = -1;
  // Clamped so mClustIDs, which has two slots, is never indexed past its end. For example, a SIP
  // setting of 3 clusters gives 2.
  p.mClustNum = sip.mClustNum > BCM_CSCF_CLUST_MAX ? BCM_CSCF_CLUST_MAX : sip.mClustNum;
  p.mClustIDs[0] = sip.mClustIDs[0];
  p.mClustIDs[1] = sip.mClustIDs[1];
  p.mIsMaster = uFalse;
  p.mGssEntity = nullptr;
}

// The viewer attaches to the segment only. Because mIsOnlyShm is set before mInit, no transaction
// table is built. On failure, mIsValid stays uFalse and sInstance is left unchanged.
BcmIcscfCtxMgr::BcmIcscfCtxMgr() {
  mClear();
  sViewerParam(&mParam);
  mShmHandler = new UShmHandler();
  mIsOnlyShm = uTrue;
  if (mInit(uFalse) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInit() fail", "BcmIcscfCtxMgr");
    return;
  }
  sInstance = this;
  mIsValid = uTrue;
}

// Whether the handler is alone is read before anything is dropped. The transaction table is freed
// first, then the call-table view, then the segment.
BcmIcscfCtxMgr::~BcmIcscfCtxMgr() {
  const bool alone = bcmCscfShmAlone(mShmHandler);
  delete mTrMgr;
  mTrMgr = nullptr;
  bcmCscfDropShmTbl(mCallMgr, alone);
  bcmCscfDropShm(mShmHandler, alone);
  if (sInstance == this) sInstance = nullptr;
  mIsValid = uFalse;
}

// The order matters: the segment must be open before the table can be placed in it. The local
// transaction table is built only for a creator.
Boolean BcmIcscfCtxMgr::mInit(Boolean isMaster) {
  static const char* const fn = "mInit";
  // The table serves at most two clusters: a longer list would be read past
  // mClustIDs.
  if (mParam.mClustNum > BCM_CSCF_CLUST_MAX) {
    BCM_LOG(L_MIN, kSrc, "<%s> : clustNum(%u) > max(%u)", fn, mParam.mClustNum, BCM_CSCF_CLUST_MAX);
    return uFalse;
  }
  if (mOpenShm(isMaster) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : OpenShm() fail", fn);
    return uFalse;
  }
  if (mInitShm(isMaster) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : InitShm() fail", fn);
    return uFalse;
  }
  if (mIsOnlyShm == uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : not initialize local mememory", fn);
  } else if (mInitTrMgr() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitTrMgr() fail", fn);
    return uFalse;
  }
  return uTrue;
}

// The call table is the whole user area, so its offset is 0 and its size is the segment size.
// mGetRequiredSize returns SIZE_MAX when the size cannot be computed, and that case is logged with
// size 0xffffffff.
Boolean BcmIcscfCtxMgr::mOpenShm(Boolean isMaster) {
  static const char* const fn = "mOpenShm";
  mCallMgrOffset = 0;
  mCallMgrSize = BcmICallCtxMgr::mGetRequiredSize(mParam.mClustNum, mParam.mMaxCallNum);
  BCM_LOG(L_MIN, kSrc, "<%s> : BcmICallCtxMgr required size(%u) in clustNum(%u) maxEleNum(%u) objSize(%u)", fn,
          static_cast<xui32>(mCallMgrSize), mParam.mClustNum, mParam.mMaxCallNum,
          static_cast<xui32>(sizeof(BcmICallCTX)));
  if (mCallMgrSize == SIZE_MAX) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Open shared memory fail. key(0x%08x) size(%u) isMaster(%u)", fn, mParam.mShmKey,
            0xffffffffu, static_cast<xui32>(isMaster));
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Required Shared memory size(%u)", fn, static_cast<xui32>(mCallMgrSize));
  if (mShmHandler->mOpen(static_cast<key_t>(mParam.mShmKey), mCallMgrSize, isMaster) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Open shared memory fail. key(0x%08x) size(%u) isMaster(%u)", fn, mParam.mShmKey,
            static_cast<xui32>(mCallMgrSize), static_cast<xui32>(isMaster));
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Shared memory Open OK~~~", fn);
  return uTrue;
}

// Fails unless mOpenShm has mapped the segment. The table object is placed over the mapped bytes
// at mCallMgrOffset. The handler's mIsCreated flag then chooses between setting the table up and
// attaching to it.
Boolean BcmIcscfCtxMgr::mInitShm(Boolean isMaster) {
  static const char* const fn = "mInitShm";
  (void)isMaster;
  if (mShmHandler == nullptr || mShmHandler->mShmPtr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : First mOpenShm() API", fn);
    return uFalse;
  }
  mCallMgr = new (std::nothrow) BcmICallCtxMgr(mShmHandler->mShmPtr + mCallMgrOffset, 0);
  if (mCallMgr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : new BcmICallCtxMgr(%p) fail", fn,
            static_cast<void*>(mShmHandler->mShmPtr + mCallMgrOffset));
    return uFalse;
  }
  const Boolean created = mShmHandler->mIsCreated;
  if (mInitCallMgr(created) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitCallMgr(%u) fail", fn, static_cast<xui32>(created));
    return uFalse;
  }
  return uTrue;
}

// The shared helper receives this lambda and calls it with the change-notify function and the flag
// that says whether to use it. The lambda formats the table for mMaxCallNum rows per cluster and
// logs the library error text on failure.
Boolean BcmIcscfCtxMgr::mInitCallMgr(Boolean isCreated) {
  static const BcmShmTblText txt = {"mInitCallMgr", "mCallMgr",
                                    "<%s> : Call Table fail. key(0x%08x) shmSize(%u) offset(%u)"};
  return bcmCscfInitShmTbl(
      kSrc, txt, mCallMgr, isCreated, mShmHandler, mParam.mGssEntity, mParam.mCallTblId, mCallMgrOffset,
      mParam.mClustNum, mParam.mClustIDs, [this](GenShmChgdNotifyFn notify, Boolean useNtfyFn) {
        if (mCallMgr->mInit(mCallMgrSize, 1, mParam.mMaxCallNum, nullptr, nullptr, notify, mParam.mCallTblId,
                            mParam.mClustNum, mParam.mClustIDs, mParam.mGssEntity, useNtfyFn) == uTrue)
          return uTrue;
        BCM_LOG(L_MIN, kSrc, "<%s> : mCallMgr->mInit(%u, %u,%u,%u) fail. err(%s)", "mInitCallMgr",
                static_cast<xui32>(mCallMgrSize), mParam.mMaxCallNum, static_cast<xui32>(mParam.mCallTblId),
                mParam.mClustNum, errorData.string);
        return uFalse;
      });
}

// If mInitTrsNum is 0, 128 contexts are used, but the OK line still logs the configured 0. An
// invalid table stays in mTrMgr and is freed by the destructor.
Boolean BcmIcscfCtxMgr::mInitTrMgr() {
  static const char* const fn = "mInitTrMgr";
  const xui32 n = mParam.mInitTrsNum == 0 ? 128 : mParam.mInitTrsNum;
  mTrMgr = new BcmITrCtxMgr(1, n, "", 100, nullptr, this, bcmITrCtxGrowNotifyFn);
  if (mTrMgr->mIsValid != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : new BcmITrCtxMgr() fail err(%s)", fn, errorData.string);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : TrNum(%u) Init OK", fn, mParam.mInitTrsNum);
  return uTrue;
}

// Builds the viewer store at most once through the shared template, under the given names.
Boolean bcmIcscfCTXOpen() {
  return bcmCscfOpenStore<BcmIcscfCtxMgr>(kSrc, "bcmIcscfCTXOpen", "BCM_ICSCF_CTX_MGR", "BcmIcscfCtxMgr");
}
