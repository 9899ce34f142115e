// The S-CSCF context store: segment sizing and opening, the three shared
// tables' format or attach, the local tables, teardown and the
// registration lookups.
#include <unistd.h>

#include <cstring>
#include <new>

#include "BcmCscfShm.h"
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmScscfCTX.h"
#include "BcmUtil.h"
#include "SipRegApi.h"

namespace {

const char kSrc[] = "BcmScscfCTX";

void sleepSeconds(unsigned seconds) { sleep(seconds); }

template <class Table>
void growNotify(const char* fn, void* pGen, int oldMaxEleNum) {
  if (pGen == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> pGen is NULL", fn);
    return;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> %d --> %d", fn, oldMaxEleNum,
          static_cast<int>(static_cast<Table*>(pGen)->mMaxBucketNum));
}

}  // namespace

// Process-wide pause hook that defaults to a real sleep. Because it is a plain function pointer,
// the pause can be swapped without touching any caller.
void (*g_bcmCscfShmPauseFn)(unsigned seconds) = sleepSeconds;

// 0.1 x N and 0.01 x (K + T) truncated, in integer arithmetic.
BcmGrowSize bcmScscfTrSize(xui32 initTrsNum) {
  // Integer division truncates: 5000 gives a step of 500 and a result of {5000, 500}. 500 gives a
  // step of 50, which is raised to the floor, so the result is {500, 100}.
  const xui32 step = initTrsNum / 10;
  return {initTrsNum, step > 100 ? step : 100};
}

BcmGrowSize bcmScscf3rdRegSize(xui32 maxRegNum) {
  // The table holds one row per 1800 registrations, with at least 1000 rows and a growth step of a
  // tenth (at least 100). 3,600,000 gives {2000, 200}. 900,000 gives 500, which is raised to
  // {1000, 100}.
  const xui32 n = maxRegNum / 1800 > 1000 ? maxRegNum / 1800 : 1000;
  return {n, n / 10 > 100 ? n / 10 : 100};
}

BcmGrowSize bcmScscfRestSize(xui32 maxCallNum, xui32 initTrsNum) {
  // The sum is taken in 64 bits so that two large 32-bit counts cannot wrap. Calls 200000 plus
  // transactions 50000 is 250000, and /100 gives {2500, 250}. Small inputs fall to the floor of
  // {100, 10}.
  const xui64 share = (static_cast<xui64>(maxCallNum) + initTrsNum) / 100;
  const xui32 n = share > 100 ? static_cast<xui32>(share) : 100;
  return {n, n / 10 > 10 ? n / 10 : 10};
}

// Each of the three callbacks fixes the template type for one local table. mInitLocalMgr passes
// each one with `this` as the owner, so the cast in growNotify matches the table that grew.
void bcmSTrCtxGrowNotifyFn(void* pGen, int oldMaxEleNum) {
  growNotify<BcmSTrCtxMgr>("bcmSTrCtxGrowNotifyFn", pGen, oldMaxEleNum);
}
void bcmS3rdRegCtxGrowNotifyFn(void* pGen, int oldMaxEleNum) {
  growNotify<BcmS3rdRegCtxMgr>("bcmS3rdRegCtxGrowNotifyFn", pGen, oldMaxEleNum);
}
void bcmSRestCtxGrowNotifyFn(void* pGen, int oldMaxEleNum) {
  growNotify<BcmSRestCtxMgr>("bcmSRestCtxGrowNotifyFn", pGen, oldMaxEleNum);
}

// The viewer constructor sets this only after mInit succeeds. The destructor clears it only when
// it still points at the object being destroyed.
BcmScscfCtxMgr* BcmScscfCtxMgr::sInstance = nullptr;

void BcmScscfCtxMgr::mClear() {
  // Both constructors call this first. Every pointer, size, offset and flag then starts at null,
  // zero or false, and the destructor and the init steps read members that nothing else has set
  // yet.
  mShmHandler = nullptr;
  mRegMgr = nullptr;
  m3rdRegMgr = nullptr;
  mCallMgr = nullptr;
  mSubsMgr = nullptr;
  mTrMgr = nullptr;
  memset(&mParam, 0, sizeof(mParam));
  mIsValid = uFalse;
  mIsOnlyShm = uFalse;
  mRestMgr = nullptr;
  mRegMgrOffset = mRegMgrSize = 0;
  mCallMgrOffset = mCallMgrSize = 0;
  mSubsMgrOffset = mSubsMgrSize = 0;
}

BcmScscfCtxMgr::BcmScscfCtxMgr(const BcmScscfParam* param) {
  mClear();
  // Opening with a caller's parameters is left entirely to bcmCscfStartStore, which receives this
  // object and the parameter block.
  bcmCscfStartStore(kSrc, "BcmScscfCtxMgr", this, param);
}

void BcmScscfCtxMgr::sViewerParam(BcmScscfParam* pParam) {
  // Builds the parameter block of a process that attaches to an existing store. Capacities come
  // from the S-CSCF capacity factors, the segment key comes from bcmUtilGetShmKey, table ids are
  // -1, no transactions are configured, the process is not master and there is no GSS entity.
  BcmScscfParam& p = *pParam;
  memset(&p, 0, sizeof(p));
  BcmCapaFactor fc;
  memset(&fc, 0, sizeof(fc));
  bcmUtilGetCapaFactor(&fc, SysType_scscf);
  BcmCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  bcmUtilCalCapaInfo(fc, &capa);
  SipCapaInfo sip;
  memset(&sip, 0, sizeof(sip));
  bcmUtilGetSipCapa(SysType_scscf, &sip);
  p.mMaxRegNum = capa.mMaxBindNum;
  p.mMaxCallNum = capa.mMaxCallNum;
  p.mMaxSubsNum = capa.mMaxSubsNum;
  p.mInitTrsNum = 0;
  p.mShmKey = bcmUtilGetShmKey("CSCF_KOSM_CONTEXT_SHMKEY");
  p.mRegTblId = p.mCallTblId = p.mSubsTblId = -1;
  // The cluster count is clamped to BCM_CSCF_CLUST_MAX, so the two mClustIDs entries copied below
  // cover every cluster that is counted.
  p.mClustNum = sip.mClustNum > BCM_CSCF_CLUST_MAX ? BCM_CSCF_CLUST_MAX : sip.mClustNum;
  p.mClustIDs[0] = sip.mClustIDs[0];
  p.mClustIDs[1] = sip.mClustIDs[1];
  p.mIsMaster = uFalse;
  p.mGssEntity = nullptr;
}

BcmScscfCtxMgr::BcmScscfCtxMgr() {
  // Viewer construction. The handler is created here and mIsOnlyShm is raised before mInit, so
  // mInit stops after the shared tables. On failure mIsValid stays false and sInstance is left
  // untouched.
  mClear();
  sViewerParam(&mParam);
  mShmHandler = new UShmHandler();
  mIsOnlyShm = uTrue;
  if (mInit(uFalse) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInit() fail", "BcmScscfCtxMgr");
    return;
  }
  sInstance = this;
  mIsValid = uTrue;
}

BcmScscfCtxMgr::~BcmScscfCtxMgr() {
  // The alone decision is taken once, before anything is dropped, so all three tables and the
  // segment are released under the same decision. The shared tables go first because they lie
  // inside the segment.
  const bool alone = bcmCscfShmAlone(mShmHandler);
  bcmCscfDropShmTbl(mRegMgr, alone);
  bcmCscfDropShmTbl(mCallMgr, alone);
  bcmCscfDropShmTbl(mSubsMgr, alone);
  delete mTrMgr;
  mTrMgr = nullptr;
  delete m3rdRegMgr;
  m3rdRegMgr = nullptr;
  delete mRestMgr;
  mRestMgr = nullptr;
  bcmCscfDropShm(mShmHandler, alone);
  if (sInstance == this) sInstance = nullptr;
  mIsValid = uFalse;
}

Boolean BcmScscfCtxMgr::mInit(Boolean isMaster) {
  // Order matters: the segment must be open before tables can be laid out in it, and the local
  // tables come last. Each step returns on the first failure and leaves what it has built for the
  // destructor.
  static const char* const fn = "mInit";
  // The tables serve at most two clusters: a longer list would be read past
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
  // A viewer (mIsOnlyShm) shares only the three segment tables and builds no local tables.
  if (mIsOnlyShm != uTrue && mInitLocalMgr() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : InitLocalMgr() fail", fn);
    return uFalse;
  }
  return uTrue;
}

Boolean BcmScscfCtxMgr::mOpenShm(Boolean isMaster) {
  static const char* const fn = "mOpenShm";
  // The three tables are sized for the same cluster count. The subscription table's buckets are a
  // quarter of mMaxSubsNum, with BCM_S_SUBS_ENTRY_PER_BUCKET entries per bucket. mInitSubsMgr must
  // pass the same figures, or its layout will not match this size.
  const xui32 v = mParam.mClustNum;
  mRegMgrSize = BcmSRegCtxMgr::mGetRequiredSize(v, mParam.mMaxRegNum);
  mCallMgrSize = BcmSCallCtxMgr::mGetRequiredSize(v, mParam.mMaxCallNum);
  mSubsMgrSize = BcmSSubsCtxMgr::mGetRequiredSize(v, BCM_S_SUBS_KEY_LEN, mParam.mMaxSubsNum / 4,
                                                  BCM_S_SUBS_ENTRY_PER_BUCKET);
  BCM_LOG(L_MIN, kSrc, "<%s> : BcmSRegCtxMgr required size(%u) in clustNum(%u) maxEleNum(%u) objSize(%u)", fn,
          static_cast<xui32>(mRegMgrSize), v, mParam.mMaxRegNum, static_cast<xui32>(sizeof(BcmSRegCTX)));
  BCM_LOG(L_MIN, kSrc, "<%s> : BcmSCallCtxMgr required size(%u) in clustNum(%u) maxEleNum(%u) objSize(%u)", fn,
          static_cast<xui32>(mCallMgrSize), v, mParam.mMaxCallNum, static_cast<xui32>(sizeof(BcmSCallCTX)));
  BCM_LOG(L_MIN, kSrc, "<%s> : BcmSSubsCtxMgr required size(%u) in clustNum(%u) maxEleNum(%u) objSize(%u)", fn,
          static_cast<xui32>(mSubsMgrSize), v, mParam.mMaxSubsNum, static_cast<xui32>(sizeof(BcmSSubsCTX)));
  // The tables are packed back to back from the start of the segment. With sizes 100 and 200, the
  // registration table sits at 0, calls at 100 and subscriptions at 300, and the total is 300 plus
  // the subscription size.
  mRegMgrOffset = 0;
  mCallMgrOffset = mRegMgrSize;
  mSubsMgrOffset = mRegMgrSize + mCallMgrSize;
  // A size the families cannot lay out, or a sum that wraps, opens nothing.
  xui64 total = 0;
  if (mRegMgrSize == SIZE_MAX || mCallMgrSize == SIZE_MAX || mSubsMgrSize == SIZE_MAX ||
      __builtin_add_overflow(static_cast<xui64>(mRegMgrSize), static_cast<xui64>(mCallMgrSize), &total) ||
      __builtin_add_overflow(total, static_cast<xui64>(mSubsMgrSize), &total)) {
    // The failure line prints 0xffffffff where the size would go, because no valid total exists on
    // this path.
    BCM_LOG(L_MIN, kSrc, "<%s> : Open shared memory fail. key(0x%08x) size(%u) isMaster(%u)", fn, mParam.mShmKey,
            0xffffffffu, static_cast<xui32>(isMaster));
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Required Shared memory size(%u)", fn, static_cast<xui32>(total));
  // Opens the whole segment as a single piece of the summed size. mInitShm later reads mShmPtr and
  // mIsCreated from the handler.
  if (mShmHandler->mOpen(static_cast<key_t>(mParam.mShmKey), total, isMaster) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Open shared memory fail. key(0x%08x) size(%u) isMaster(%u)", fn, mParam.mShmKey,
            static_cast<xui32>(total), static_cast<xui32>(isMaster));
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Shared memory Open OK~~~", fn);
  return uTrue;
}

Boolean BcmScscfCtxMgr::mInitShm(Boolean isMaster) {
  static const char* const fn = "mInitShm";
  (void)isMaster;
  // mOpenShm must have succeeded first, since the table objects are placed over mShmPtr.
  if (mShmHandler == nullptr || mShmHandler->mShmPtr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : First mOpenShm() API", fn);
    return uFalse;
  }
  char* user = mShmHandler->mShmPtr;
  // Each table object is built over its own offset. All three exist before any is initialised, so
  // an early failure still leaves every pointer set for the destructor.
  mRegMgr = new BcmSRegCtxMgr(user + mRegMgrOffset, 0);
  mCallMgr = new BcmSCallCtxMgr(user + mCallMgrOffset, 0);
  mSubsMgr = new BcmSSubsCtxMgr(user + mSubsMgrOffset, 0);
  // The handler's mIsCreated, not isMaster, is what goes to each table's init as isCreated. Tables
  // are then initialised in layout order, and the first failure stops the rest.
  const Boolean created = mShmHandler->mIsCreated;
  if (mInitRegMgr(created) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitRegMgr(%u) fail", fn, static_cast<xui32>(created));
    return uFalse;
  }
  if (mInitCallMgr(created) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitCallMgr(%u) fail", fn, static_cast<xui32>(created));
    return uFalse;
  }
  return mInitSubsMgr(created);
}

Boolean BcmScscfCtxMgr::mInitRegMgr(Boolean isCreated) {
  static const BcmShmTblText txt = {"mInitRegMgr", "mRegMgr",
                                    "<%s> : Register Table fail. key(0x%08x) shmSize(%u) offset(%u)"};
  // The shared helper takes the log text, table id, offset and clusters. It calls back into the
  // lambda with the notify function and the useNtfyFn flag it chose, and the lambda runs the
  // table's own mInit with those values.
  return bcmCscfInitShmTbl(
      kSrc, txt, mRegMgr, isCreated, mShmHandler, mParam.mGssEntity, mParam.mRegTblId, mRegMgrOffset,
      mParam.mClustNum, mParam.mClustIDs, [this](GenShmChgdNotifyFn notify, Boolean useNtfyFn) {
        if (mRegMgr->mInit(mRegMgrSize, 1, mParam.mMaxRegNum, nullptr, nullptr, notify, mParam.mRegTblId,
                           mParam.mClustNum, mParam.mClustIDs, mParam.mGssEntity, useNtfyFn) == uTrue)
          return uTrue;
        // errorData.string carries the reason left by the failed mInit.
        BCM_LOG(L_MIN, kSrc, "<%s> : mRegMgr->mInit(%u, %u,%u,%u) fail. err(%s)", "mInitRegMgr",
                static_cast<xui32>(mRegMgrSize), mParam.mMaxRegNum, static_cast<xui32>(mParam.mRegTblId),
                mParam.mClustNum, errorData.string);
        return uFalse;
      });
}

Boolean BcmScscfCtxMgr::mInitCallMgr(Boolean isCreated) {
  static const BcmShmTblText txt = {"mInitCallMgr", "mCallMgr",
                                    "<%s> : Call Table fail. key(0x%08x) shmSize(%u) offset(%u)"};
  return bcmCscfInitShmTbl(
      kSrc, txt, mCallMgr, isCreated, mShmHandler, mParam.mGssEntity, mParam.mCallTblId, mCallMgrOffset,
      mParam.mClustNum, mParam.mClustIDs, [this](GenShmChgdNotifyFn notify, Boolean useNtfyFn) {
        // The call table uses the same callback pattern as the registration table, with its own
        // size, capacity and table id.
        if (mCallMgr->mInit(mCallMgrSize, 1, mParam.mMaxCallNum, nullptr, nullptr, notify, mParam.mCallTblId,
                            mParam.mClustNum, mParam.mClustIDs, mParam.mGssEntity, useNtfyFn) == uTrue)
          return uTrue;
        BCM_LOG(L_MIN, kSrc, "<%s> : mCallMgr->mInit(%u, %u,%u,%u) fail. err(%s)", "mInitCallMgr",
                static_cast<xui32>(mCallMgrSize), mParam.mMaxCallNum, static_cast<xui32>(mParam.mCallTblId),
                mParam.mClustNum, errorData.string);
        return uFalse;
      });
}

Boolean BcmScscfCtxMgr::mInitSubsMgr(Boolean isCreated) {
  static const BcmShmTblText txt = {"mInitSubsMgr", "mSubsMgr",
                                    "<%s> : Subscribe Table fail. key(0x%08x) shmSize(%u) offset(%u)"};
  return bcmCscfInitShmTbl(
      kSrc, txt, mSubsMgr, isCreated, mShmHandler, mParam.mGssEntity, mParam.mSubsTblId, mSubsMgrOffset,
      mParam.mClustNum, mParam.mClustIDs, [this](GenShmChgdNotifyFn notify, Boolean useNtfyFn) {
        // The key length, key method and bucket figures here must equal those given to
        // mGetRequiredSize in mOpenShm. The table is laid out within exactly mSubsMgrSize bytes at
        // its offset.
        if (mSubsMgr->mInit(mSubsMgrSize, BCM_S_SUBS_KEY_LEN, genKeyMethodChoiceDefOver16Byte,
                            mParam.mMaxSubsNum / 4, BCM_S_SUBS_ENTRY_PER_BUCKET, nullptr, nullptr, notify,
                            mParam.mSubsTblId, mParam.mClustNum, mParam.mClustIDs, mParam.mGssEntity,
                            useNtfyFn) == uTrue)
          return uTrue;
        BCM_LOG(L_MIN, kSrc, "<%s> : mSubsMgr->mInit(%u, %u,%u,%u) fail. err(%s)", "mInitSubsMgr",
                static_cast<xui32>(mSubsMgrSize), mParam.mMaxSubsNum, static_cast<xui32>(mParam.mSubsTblId),
                mParam.mClustNum, errorData.string);
        return uFalse;
      });
}

Boolean BcmScscfCtxMgr::mInitLocalMgr() {
  static const char* const fn = "mInitLocalMgr";
  // A transaction count of 0 (as the viewer parameters set) means no transaction table is created,
  // and mTrMgr stays null.
  if (mParam.mInitTrsNum > 0) {
    const BcmGrowSize tr = bcmScscfTrSize(mParam.mInitTrsNum);
    // With mInitTrsNum 5000, the table starts with 5000 entries and grows by 500. The grow size is
    // narrowed to xi32 for the constructor.
    mTrMgr = new BcmSTrCtxMgr(1, tr.mNum, "", static_cast<xi32>(tr.mGrow), nullptr, this, bcmSTrCtxGrowNotifyFn);
    if (mTrMgr->mIsValid != uTrue) {
      BCM_LOG(L_MIN, kSrc, "<%s> : new BcmSTrCtxMgr(%u,%u) fail err(%s)", fn, tr.mNum, tr.mGrow, errorData.string);
      return uFalse;
    }
    BCM_LOG(L_MIN, kSrc, "<%s> : TrNum(%u) Init OK", fn, tr.mNum);
  } else {
    BCM_LOG(L_MIN, kSrc, "<%s> : no new BcmSTrCtxMgr()", fn);
  }
  // The third-party registration and rest tables are always created, sized from the registration
  // and call capacities.
  const BcmGrowSize reg = bcmScscf3rdRegSize(mParam.mMaxRegNum);
  m3rdRegMgr =
      new BcmS3rdRegCtxMgr(1, reg.mNum, "", static_cast<xi32>(reg.mGrow), nullptr, this, bcmS3rdRegCtxGrowNotifyFn);
  // A table is checked through mIsValid after construction. On failure the object is kept in its
  // member, and the destructor deletes it.
  if (m3rdRegMgr->mIsValid != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : new BcmS3rdRegCtxMgr(%u,%u) fail. err(%s)", fn, reg.mNum, reg.mGrow,
            errorData.string);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : 3rdRegNum(%u) Init OK", fn, reg.mNum);
  const BcmGrowSize rest = bcmScscfRestSize(mParam.mMaxCallNum, mParam.mInitTrsNum);
  mRestMgr = new BcmSRestCtxMgr(1, rest.mNum, "", static_cast<xi32>(rest.mGrow), nullptr, this, bcmSRestCtxGrowNotifyFn);
  if (mRestMgr->mIsValid != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : new BcmSRestCtxMgr(%u:%u) fail. err(%s)", fn, rest.mNum, rest.mGrow,
            errorData.string);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : RestNum(%u) GrowNum(%u) Init OK", fn, rest.mNum, rest.mGrow);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Registration lookups.

Boolean BcmScscfCtxMgr::mFindReg(const char* puid, const char* prid, BcmSRegCTX** ppCTX, xui8 clustID) {
  static const char* const fn = "mFindReg";
  // Finds the binding list of the PUID, then returns the registration context of the binding whose
  // PRID matches. Null arguments are rejected before any lookup.
  if (puid == nullptr || prid == nullptr || ppCTX == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> null input puid(%p) prid(%p) ppCTX(%p)", fn, static_cast<const void*>(puid),
            static_cast<const void*>(prid), static_cast<void*>(ppCTX));
    return uFalse;
  }
  SipRegAor2Bind aor;
  memset(&aor, 0, sizeof(aor));
  xui8 clust = clustID;
  Boolean found = uFalse;
  // A non-zero cluster id searches only that cluster. Zero tries the configured clusters in order
  // and stops at the first that knows the AOR, leaving that cluster in clust.
  if (clustID != 0) {
    found = sipRegFindBindingByAor(puid, clustID, &aor) == sipRtn_OK ? uTrue : uFalse;
  } else {
    for (xui32 i = 0; i < mParam.mClustNum && found != uTrue; ++i) {
      clust = static_cast<xui8>(mParam.mClustIDs[i]);
      found = sipRegFindBindingByAor(puid, clust, &aor) == sipRtn_OK ? uTrue : uFalse;
    }
  }
  if (found != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : PUID(%s) PRID(%s) have no binding information. clustID(%u)", fn, puid, prid,
            static_cast<xui32>(clustID));
    return uFalse;
  }
  Boolean matched = uFalse;
  SipRegBindId bindId = 0;
  BcmBcsmId regId = 0;
  // The binding count read back is capped at the per-key array size before the list is walked.
  const xui32 n = aor.mBindCnt > SIP_REG_MAX_BIND_PER_KEY ? SIP_REG_MAX_BIND_PER_KEY : aor.mBindCnt;
  for (xui32 i = 0; i < n; ++i) {
    SipRegBindInfo info;
    const SipRtn rtn = sipRegGetBindingInfo(aor.mBindList[i], &info);
    if (rtn != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipRegGetBindingInfo(%lx:%lu) fail. err(%u:%s)", fn,
              static_cast<unsigned long>(aor.mBindList[i]), static_cast<unsigned long>(aor.mBindList[i]),
              static_cast<xui32>(rtn), errorData.string);
      continue;
    }
    // Bindings with no PRID, or with a different one, are skipped. The compare is bounded by the
    // size of the mPrid field.
    if ((info.bit_mask & SipRegBindInfo_prid_present) == 0 ||
        strncmp(info.mPrid, prid, sizeof(info.mPrid)) != 0)
      continue;
    // The binding's user pointer carries the registration id, whose UID indexes the registration
    // table in the cluster where the AOR was found.
    const BcmBcsmId id = static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(info.mUserPtr));
    BcmSRegCTX* ctx = nullptr;
    if (mRegMgr == nullptr || mRegMgr->mFind(clust, bcmUtilGetUId(id), &ctx, nullptr) != uTrue) {
      BCM_LOG(L_MIN, kSrc, "<%s> : mRegMgr->mFind(%u,%u) fail. err(%s)", fn, static_cast<xui32>(clust),
              static_cast<xui32>(bcmUtilGetUId(id)), errorData.string);
      continue;
    }
    *ppCTX = ctx;
    matched = uTrue;
    bindId = aor.mBindList[i];
    regId = id;
  }
  if (matched != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : PUID(%s) PRID(%s) have no binding information. clustID(%u)", fn, puid, prid,
            static_cast<xui32>(clustID));
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : PUID(%s) PRID(%s) bindID(%lx:%lu) regID(%lx:%lu)", fn, puid, prid,
          static_cast<unsigned long>(bindId), static_cast<unsigned long>(bindId), static_cast<unsigned long>(regId),
          static_cast<unsigned long>(regId));
  return uTrue;
}

namespace {

// The list lookups of one kind (AOR or private user id).
template <class Key2Bind, class FindFn>
Boolean findRegList(const BcmScscfParam& param, const char* fn, const char* what, const char* text,
                    BcmRegIDList* pList, xui8 clustID, FindFn find) {
  // The count is reset first, so every failure path leaves an empty list.
  pList->mRegIDCnt = 0;
  Key2Bind k2b;
  memset(&k2b, 0, sizeof(k2b));
  Boolean found = uFalse;
  // Cluster selection works as in mFindReg: a named cluster only, or the first configured cluster
  // whose lookup succeeds.
  if (clustID != 0) {
    found = find(text, clustID, &k2b) == sipRtn_OK ? uTrue : uFalse;
  } else {
    for (xui32 i = 0; i < param.mClustNum && found != uTrue; ++i)
      found = find(text, static_cast<xui8>(param.mClustIDs[i]), &k2b) == sipRtn_OK ? uTrue : uFalse;
  }
  if (found != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s(%s) have no binding information. clustID(%u)", fn, what, text,
            static_cast<xui32>(clustID));
    return uFalse;
  }
  // A list larger than the output array is rejected as a whole rather than cut short.
  if (k2b.mBindCnt > BCM_REG_ID_LIST_MAX) {
    BCM_LOG(L_MIN, kSrc, "<%s> : binding number(%u) > max number(%u)", fn, static_cast<xui32>(k2b.mBindCnt),
            BCM_REG_ID_LIST_MAX);
    return uFalse;
  }
  // Bindings whose user pointer cannot be read are skipped, so mRegIDCnt can end below
  // k2b.mBindCnt.
  for (xui32 i = 0; i < k2b.mBindCnt; ++i) {
    void* user = nullptr;
    const SipRtn rtn = sipRegGetUserPtr(k2b.mBindList[i], &user);
    if (rtn != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipRegGetUserPtr(%lx:%lu) fail. err(%u:%s)", fn,
              static_cast<unsigned long>(k2b.mBindList[i]), static_cast<unsigned long>(k2b.mBindList[i]),
              static_cast<xui32>(rtn), errorData.string);
      continue;
    }
    pList->mRegIDList[pList->mRegIDCnt++] = static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(user));
  }
  return uTrue;
}

}  // namespace

// The AOR flavour of findRegList: bindings are keyed by the PUID.
Boolean BcmScscfCtxMgr::mFindRegByPUID(const char* puid, BcmRegIDList* pList, xui8 clustID) {
  if (puid == nullptr || pList == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> null input puid(%p) pList(%p)", "mFindRegByPUID", static_cast<const void*>(puid),
            static_cast<void*>(pList));
    return uFalse;
  }
  return findRegList<SipRegAor2Bind>(mParam, "mFindRegByPUID", "PUID", puid, pList, clustID, sipRegFindBindingByAor);
}

// The private-id flavour of findRegList: bindings are keyed by the PRID through
// sipRegFindBindingByPrid.
Boolean BcmScscfCtxMgr::mFindRegByPRID(const char* prid, BcmRegIDList* pList, xui8 clustID) {
  if (prid == nullptr || pList == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> null input prid(%p) pList(%p)", "mFindRegByPRID", static_cast<const void*>(prid),
            static_cast<void*>(pList));
    return uFalse;
  }
  return findRegList<SipRegPrid2Bind>(mParam, "mFindRegByPRID", "PRID", prid, pList, clustID,
                                      sipRegFindBindingByPrid);
}
