// The P-CSCF context store: its segment, the five shared tables over it and
// the process's own transaction table (layout and rules in BcmPcscfCTX.h).
#include <unistd.h>

#include <cstdint>
#include <new>
#include <type_traits>

#include "BcmCscfShm.h"
#include "BcmLog.h"
#include "BcmPcscfCTX.h"
#include "BcmUtil.h"
#include "GssApp.h"

namespace {

// Source name that heads every log line here, and the first argument given to bcmCscfOpenStore by
// bcmPcscfCTXOpen.
const char* const kSrc = "BcmPcscfCTX";

// Sum that stays at SIZE_MAX once an area cannot exist.
xui64 sAdd(xui64 a, xui64 b) { return (a == SIZE_MAX || b == SIZE_MAX || a > SIZE_MAX - b) ? SIZE_MAX : a + b; }

}  // namespace

// What the five table steps say and size; they differ in nothing else.
struct BcmPcscfCtxMgr::TblStep {
  // Table slot that picks this step's entries in mShmSize, mShmOffset and mParam.mTblId.
  BcmPShmTbl mIdx;
  const char* mFn;        // the step's name, head of its lines
  const char* mName;      // the member named in the lines
  const char* mRegFail;   // registration texts
  const char* mRegOk;
  const char* mNumWord;   // "CallNum", "maxPuidNum", ...
  // Used only in the mChgNtfyUser OK line that an attaching process writes.
  const char* mAttachSep; // blank(s) before "TableId" in the attach line
  // True only for the call and subscription steps; mWaitTbl then adds errorData.string to each
  // wait line.
  bool mWaitErr;          // the wait line carries the error text
  // Element count for the table: the count passed to mInit for call, bind and subs, and only
  // logged for the two hash tables, which take buckets instead.
  xui32 mMaxEleNum;
};

// Set only by a constructor whose mInit succeeded; a failed construction leaves any earlier value
// in place.
BcmPcscfCtxMgr* BcmPcscfCtxMgr::sInstance = nullptr;
// Copied into the handler before mOpen and read back by mWaitTbl. With 60, an attaching process
// checks a table 61 times and sleeps 60 seconds before giving up.
xui32 BcmPcscfCtxMgr::sMaxRetryCnt = 60;

// Both constructors call this first, so the destructor can test every pointer and the handler's
// attach count even when init stopped early. It also zeroes mTblId, which the default constructor
// then sets to -1.
void BcmPcscfCtxMgr::mClear() {
  mShmHandler = nullptr;
  mTrCtxMgr = nullptr;
  mCallCtxMgr = nullptr;
  mBindCtxMgr = nullptr;
  mPuidHashMgr = nullptr;
  mSubsCtxMgr = nullptr;
  mIPAssocHashMgr = nullptr;
  memset(&mParam, 0, sizeof(mParam));
  mIsValid = uFalse;
  memset(mShmSize, 0, sizeof(mShmSize));
  memset(mShmOffset, 0, sizeof(mShmOffset));
}

// Copies the caller's parameters and opens in the caller's master role. On a null param or a
// failed mInit, mIsValid stays uFalse and any parts already built stay for the destructor to
// release.
BcmPcscfCtxMgr::BcmPcscfCtxMgr(const BcmPcscfParam* param) {
  mClear();
  if (param != nullptr) mParam = *param;
  if (param == nullptr || mInit(mParam.mIsMaster) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInit() fail", "BcmPcscfCtxMgr");
    return;
  }
  mIsValid = uTrue;
  sInstance = this;
}

// Builds the parameters from the P-CSCF capacity figures and SIP capabilities. It always opens as
// non-master with no Gss entity, so no table is registered and every notify function is null.
BcmPcscfCtxMgr::BcmPcscfCtxMgr() {
  mClear();
  BcmCapaFactor fc;
  BcmCapaInfo capa;
  memset(&fc, 0, sizeof(fc));
  memset(&capa, 0, sizeof(capa));
  bcmUtilGetCapaFactor(&fc, SysType_pcscf);
  bcmUtilCalCapaInfo(fc, &capa);
  mParam.mMaxBindNum = capa.mMaxBindNum;
  mParam.mMaxCallNum = capa.mMaxCallNum;
  mParam.mMaxSubsNum = capa.mMaxSubsNum;
  mParam.mInitTrsNum = 0;
  mParam.mShmKey = bcmUtilGetShmKey("CSCF_TORQ_CONTEXT_SHMKEY");
  // A table id of -1 makes mInitTbl skip the Gss registration for that table.
  for (xi32& id : mParam.mTblId) id = -1;
  SipCapaInfo sip;
  memset(&sip, 0, sizeof(sip));
  bcmUtilGetSipCapa(SysType_pcscf, &sip);
  mParam.mClustNum = sip.mClustNum;
  // Only two cluster IDs are copied; mOpenShm refuses a cluster count above 2.
  mParam.mClustIDs[0] = sip.mClustIDs[0];
  mParam.mClustIDs[1] = sip.mClustIDs[1];
  mParam.mIsMaster = uFalse;
  mParam.mGssEntity = nullptr;
  if (mInit(uFalse) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInit() fail", "BcmPcscfCtxMgr");
    return;
  }
  mIsValid = uTrue;
  sInstance = this;
}

BcmPcscfCtxMgr::~BcmPcscfCtxMgr() {
  // Another process still maps the segment: its parts go on taking the
  // locks in it, so they stay, and so does the segment. An attach count that
  // cannot be read counts as "not alone": a segment left behind is taken
  // over by the next start, one removed under a running instance is not.
  const bool alone = mShmHandler != nullptr && mShmHandler->mGetAttachCnt() == 1;
  // When another process shares the segment, each table first frees its process-side parts but
  // keeps the locks in the segment, and only then is deleted.
  auto drop = [alone](auto*& table) {
    if (table == nullptr) return;
    if (!alone) table->mFreePartsKeepLock();
    delete table;
    table = nullptr;
  };
  drop(mBindCtxMgr);
  drop(mCallCtxMgr);
  drop(mSubsCtxMgr);
  drop(mPuidHashMgr);
  drop(mIPAssocHashMgr);
  // The transaction table is process-local, so it goes in every case; deleting null is harmless.
  delete mTrCtxMgr;
  mTrCtxMgr = nullptr;
  if (mShmHandler != nullptr) {
    // The segment is removed only when this is the last attachment; it is detached in either case.
    if (alone) mShmHandler->mRemove();
    mShmHandler->mDetach();
    delete mShmHandler;
    mShmHandler = nullptr;
  }
  mIsValid = uFalse;
}

// Order matters: the tables are built over the segment's memory, so the segment must be open
// first; the process-local transaction table comes last. The first failure stops, and earlier
// parts stay for the destructor.
Boolean BcmPcscfCtxMgr::mInit(Boolean isMaster) {
  static const char* const fn = "mInit";
  if (mOpenShm(isMaster) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : OpenShm() fail", fn);
    return uFalse;
  }
  if (mInitShm(isMaster) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : InitShm() fail", fn);
    return uFalse;
  }
  if (mInitTrCtxMgr() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : InitTrCtxMgr() fail", fn);
    return uFalse;
  }
  return uTrue;
}

// Places the five areas back to back in table-index order, each offset being the sum of the
// earlier sizes. Sizes 100, 200, 50 give offsets 0, 100, 300 and a total of 350. After one sum
// saturates, every later offset and the total are SIZE_MAX.
xui64 BcmPcscfCtxMgr::sCalcLayout(const BcmPcscfParam& param, xui64* sizes, xui64* offsets) {
  const xui32 clust = param.mClustNum;
  // Both hash tables get the same bucket count, derived from the maximum binding number.
  const xui32 buckets = bcmPHashNumBucket(param.mMaxBindNum);
  sizes[bcmPShmTbl_call] = BcmPCallCtxMgr::mGetRequiredSize(clust, param.mMaxCallNum);
  sizes[bcmPShmTbl_bind] = BcmPBindCtxMgr::mGetRequiredSize(clust, param.mMaxBindNum);
  sizes[bcmPShmTbl_puid] =
      BcmPPuidHashMgr::mGetRequiredSize(clust, BCM_P_HASH_KEY_LEN, buckets, BCM_P_HASH_MAX_EPERB);
  sizes[bcmPShmTbl_subs] = BcmPSubsCtxMgr::mGetRequiredSize(clust, param.mMaxSubsNum);
  sizes[bcmPShmTbl_ipAssoc] =
      BcmPIPAssocHashMgr::mGetRequiredSize(clust, BCM_P_HASH_KEY_LEN, buckets, BCM_P_HASH_MAX_EPERB);
  xui64 total = 0;
  for (xui32 k = 0; k < bcmPShmTbl_max; ++k) {
    offsets[k] = total;
    total = sAdd(total, sizes[k]);
  }
  return total;
}

Boolean BcmPcscfCtxMgr::mOpenShm(Boolean isMaster) {
  static const char* const fn = "mOpenShm";
  // Fills the member size and offset arrays that mInitShm and mInitTbl use later; the lines below
  // only log them.
  const xui64 total = sCalcLayout(mParam, mShmSize, mShmOffset);
  const xui32 clust = mParam.mClustNum;
  const xui32 buckets = bcmPHashNumBucket(mParam.mMaxBindNum);
  BCM_LOG(L_MIN, kSrc, "<%s> : %s required size(%lu) in clustNum(%u) maxEleNum(%u) objSize(%u)", fn,
          "BcmPCallCtxMgr", static_cast<unsigned long>(mShmSize[bcmPShmTbl_call]), clust, mParam.mMaxCallNum,
          static_cast<xui32>(sizeof(BcmPCallCTX)));
  BCM_LOG(L_MIN, kSrc, "<%s> : %s required size(%lu) in clustNum(%u) maxEleNum(%u) objSize(%u)", fn,
          "BcmPBindCtxMgr", static_cast<unsigned long>(mShmSize[bcmPShmTbl_bind]), clust, mParam.mMaxBindNum,
          static_cast<xui32>(sizeof(BcmPBindCTX)));
  // Hash tables are logged with twice the binding maximum as their element count, matching
  // mMaxEleNum in their steps.
  BCM_LOG(L_MIN, kSrc,
          "<%s> : %s required size(%lu) in clustNum(%u) maxEleNum(%u) objSize(%u) numBucket(%u) "
          "numEnteryPerBucket(%u)",
          fn, "BcmPPuidHashMgr", static_cast<unsigned long>(mShmSize[bcmPShmTbl_puid]), clust,
          2 * mParam.mMaxBindNum, static_cast<xui32>(sizeof(BcmPPuid2Bind)), buckets, BCM_P_HASH_MAX_EPERB);
  BCM_LOG(L_MIN, kSrc, "<%s> : %s required size(%lu) in clustNum(%u) maxEleNum(%u) objSize(%u)", fn,
          "BcmPSubsCtxMgr", static_cast<unsigned long>(mShmSize[bcmPShmTbl_subs]), clust, mParam.mMaxSubsNum,
          static_cast<xui32>(sizeof(BcmPSubsCTX)));
  BCM_LOG(L_MIN, kSrc,
          "<%s> : %s required size(%lu) in clustNum(%u) maxEleNum(%u) objSize(%u) numBucket(%u) "
          "numEnteryPerBucket(%u)",
          fn, "BcmPIPAssocHashMgr", static_cast<unsigned long>(mShmSize[bcmPShmTbl_ipAssoc]), clust,
          2 * mParam.mMaxBindNum, static_cast<xui32>(sizeof(BcmPIPAssocInfo)), buckets,
          BCM_P_HASH_MAX_EPERB);
  BCM_LOG(L_MIN, kSrc, "<%s> : Required Shared memory size(%lu)", fn, static_cast<unsigned long>(total));

  Boolean ok = uFalse;
  // Two clusters is all the cluster list holds; an area that cannot exist
  // has no segment.
  if (mParam.mClustNum <= 2 && total != SIZE_MAX) {
    // A handler left from an earlier call is reused rather than made again.
    if (mShmHandler == nullptr) mShmHandler = new (std::nothrow) UShmHandler();
    if (mShmHandler != nullptr) {
      // Must be set before mOpen; mWaitTbl later reads the same field as its poll limit.
      mShmHandler->mMaxRetryCnt = sMaxRetryCnt;
      // Whether this process actually created the segment is read afterwards from mIsCreated, not
      // taken from isMaster.
      ok = mShmHandler->mOpen(static_cast<key_t>(mParam.mShmKey), total, isMaster);
    }
  }
  if (ok != uTrue) {
    // The size is cast to 32 bits for this line only.
    BCM_LOG(L_MIN, kSrc, "<%s> : Open shared memory fail. key(0x%08x) size(%u) isMaster(%u)", fn, mParam.mShmKey,
            static_cast<xui32>(total), static_cast<xui32>(isMaster));
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Shared memory Open OK~~~ (%s)", fn,
          mShmHandler->mIsCreated == uTrue ? "master" : "slave");
  return uTrue;
}

Boolean BcmPcscfCtxMgr::mInitShm(Boolean isMaster) {
  static const char* const fn = "mInitShm";
  (void)isMaster;  // the handler knows whether this process made the segment
  // mOpenShm must have succeeded before this is called.
  if (mShmHandler == nullptr || mShmHandler->mShmPtr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : First mOpenShm() API", fn);
    return uFalse;
  }
  char* base = mShmHandler->mShmPtr;
  // Semaphore key 0: every part locks with the process-shared mutex in its
  // head.
  mCallCtxMgr = new (std::nothrow) BcmPCallCtxMgr(base + mShmOffset[bcmPShmTbl_call], 0);
  mBindCtxMgr = new (std::nothrow) BcmPBindCtxMgr(base + mShmOffset[bcmPShmTbl_bind], 0);
  mPuidHashMgr = new (std::nothrow) BcmPPuidHashMgr(base + mShmOffset[bcmPShmTbl_puid], 0);
  mSubsCtxMgr = new (std::nothrow) BcmPSubsCtxMgr(base + mShmOffset[bcmPShmTbl_subs], 0);
  mIPAssocHashMgr = new (std::nothrow) BcmPIPAssocHashMgr(base + mShmOffset[bcmPShmTbl_ipAssoc], 0);
  // Any failed allocation fails the whole store; tables already made stay for the destructor.
  if (mCallCtxMgr == nullptr || mBindCtxMgr == nullptr || mPuidHashMgr == nullptr || mSubsCtxMgr == nullptr ||
      mIPAssocHashMgr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : new table object fail", fn);
    return uFalse;
  }
  // The creator formats each table; every other process waits for the creator to finish.
  const Boolean isCreated = mShmHandler->mIsCreated;
  struct Step {
    Boolean (BcmPcscfCtxMgr::*mFn)(Boolean);
    const char* mName;
  };
  // Tables are initialised in a fixed order (call, bind, PUID hash, subs, IP-assoc hash), and the
  // first failure stops the rest.
  static const Step kSteps[] = {{&BcmPcscfCtxMgr::mInitCallCtxMgr, "mInitCallCtxMgr"},
                                {&BcmPcscfCtxMgr::mInitBindCtxMgr, "mInitBindCtxMgr"},
                                {&BcmPcscfCtxMgr::mInitPuidHashMgr, "mInitPuidHashMgr"},
                                {&BcmPcscfCtxMgr::mInitSubsCtxMgr, "mInitSubsCtxMgr"},
                                {&BcmPcscfCtxMgr::mInitIPAssocHashMgr, "mInitIPAssocHashMgr"}};
  for (const Step& s : kSteps) {
    if ((this->*s.mFn)(isCreated) != uTrue) {
      BCM_LOG(L_MIN, kSrc, "<%s> : %s(%u) fail", fn, s.mName, static_cast<xui32>(isCreated));
      return uFalse;
    }
  }
  return uTrue;
}

// Polls chk once per second until the table reports its initialisation complete, or the handler's
// retry count is exceeded.
Boolean BcmPcscfCtxMgr::mWaitTbl(const TblStep& step, Boolean (*chk)(void* table, xi32 tblId), void* table) {
  const xui32 maxTry = mShmHandler->mMaxRetryCnt;
  const xi32 tblId = mParam.mTblId[step.mIdx];
  // Every attempt counts, whatever is logged: a table that never completes
  // ends the wait after maxTry sleeps.
  for (xui32 count = 1;; ++count) {
    if (chk(table, tblId) == uTrue) return uTrue;
    if (step.mWaitErr)
      BCM_LOG(L_MIN, kSrc, "<%s> : Wait for Initialize. count(%u/%u) err(%s)", step.mFn, count, maxTry,
              errorData.string);
    else
      BCM_LOG(L_MIN, kSrc, "<%s> : Wait for Initialize. count(%u/%u) ", step.mFn, count, maxTry);
    // Checked after logging, so the last failing attempt is still logged. With maxTry 2 this gives
    // checks 1 to 3 and two sleeps.
    if (count > maxTry) {
      BCM_LOG(L_MIN, kSrc, "<%s> %s Initialize fail. (polling timeout)", step.mFn, step.mName);
      return uFalse;
    }
    sleep(1);
  }
}

template <class Table>
Boolean BcmPcscfCtxMgr::mInitTbl(const TblStep& step, Table* table, Boolean isCreated) {
  const xi32 tblId = mParam.mTblId[step.mIdx];
  const xui32 key = mParam.mShmKey;
  // Cast to 32 bits for logging only; the registration below passes the full mSize.
  const xui32 userSize = static_cast<xui32>(mShmHandler->mSize);
  const xui32 offset = static_cast<xui32>(mShmOffset[step.mIdx]);
  GenShmChgdNotifyFn notify = nullptr;
  Boolean useNtfy = uFalse;
  // Registration needs both a table id and a Gss entity. Only then are gssAppSync and useNtfy
  // handed to the table; otherwise the notify function stays null.
  if (tblId != -1 && mParam.mGssEntity != nullptr) {
    if (gssAppAddTbl(mParam.mGssEntity, static_cast<key_t>(key), static_cast<size_t>(mShmHandler->mSize),
                     static_cast<ptrdiff_t>(mShmOffset[step.mIdx])) != uTrue) {
      BCM_LOG(L_MIN, kSrc, "<%s> : %s key(0x%08x) shmSize(%u) offset(%u)", step.mFn, step.mRegFail, key, userSize,
              offset);
      return uFalse;
    }
    BCM_LOG(L_MIN, kSrc, "<%s> : %s key(0x%08x) shmSize(%u) offset(%u)", step.mFn, step.mRegOk, key, userSize,
            offset);
    notify = gssAppSync;
    useNtfy = uTrue;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : notifyFn(%p)", step.mFn, reinterpret_cast<void*>(notify));
  void* const gss = mParam.mGssEntity;
  const xui32 areaSize = static_cast<xui32>(mShmSize[step.mIdx]);

  if (isCreated == uTrue) {
    // Resolved at compile time, so each Table type compiles only the mInit form it has. Hash
    // tables take key length, key method, buckets and entries per bucket; the others take 1 and
    // the element count.
    if constexpr (std::is_same<Table, BcmPPuidHashMgr>::value || std::is_same<Table, BcmPIPAssocHashMgr>::value) {
      const xui32 buckets = bcmPHashNumBucket(mParam.mMaxBindNum);
      if (table->mInit(mShmSize[step.mIdx], BCM_P_HASH_KEY_LEN, BCM_P_HASH_KEY_METHOD, buckets,
                       BCM_P_HASH_MAX_EPERB, nullptr, nullptr, notify, tblId, mParam.mClustNum,
                       mParam.mClustIDs, gss, useNtfy) != uTrue) {
        BCM_LOG(L_MIN, kSrc, "<%s> : %s->mInit(%u, %u,%u) fail. err(%s)", step.mFn, step.mName, areaSize,
                step.mMaxEleNum, mParam.mClustNum, errorData.string);
        return uFalse;
      }
      BCM_LOG(L_MIN, kSrc, "<%s> : %s->mInit(%u, %u,%u) OK. ClustNum(%u) userNtfyFn(%u)", step.mFn, step.mName,
              step.mMaxEleNum, buckets, BCM_P_HASH_MAX_EPERB, mParam.mClustNum, static_cast<xui32>(useNtfy));
    } else {
      if (table->mInit(mShmSize[step.mIdx], 1, step.mMaxEleNum, nullptr, nullptr, notify, tblId, mParam.mClustNum,
                       mParam.mClustIDs, gss, useNtfy) != uTrue) {
        BCM_LOG(L_MIN, kSrc, "<%s> : %s->mInit(%u, %u,%d,%u) fail. err(%s)", step.mFn, step.mName, areaSize,
                step.mMaxEleNum, tblId, mParam.mClustNum, errorData.string);
        return uFalse;
      }
      BCM_LOG(L_MIN, kSrc, "<%s> : %s->mInit() OK. %s(%u)  TableId(%d) ClustNum(%u) userNtfyFn(%u)", step.mFn,
              step.mName, step.mNumWord, step.mMaxEleNum, tblId, mParam.mClustNum, static_cast<xui32>(useNtfy));
    }
  } else {
    // A capture-less lambda converts to the plain function pointer that mWaitTbl takes.
    auto chk = [](void* t, xi32 id) { return static_cast<Table*>(t)->mChkInitCompleted(id); };
    if (mWaitTbl(step, chk, table) != uTrue) return uFalse;
    BCM_LOG(L_MIN, kSrc, "<%s> : %s Initialize Completed. tableId(%d)", step.mFn, step.mName, tblId);
    // Once the creator has finished, an attaching process installs its own notify function and Gss
    // entity on every virtual cluster.
    if (table->mChgNtfyUser(tblId, notify, gss, GEN_SHM_ALL_VCLUSTER, nullptr) != uTrue) {
      BCM_LOG(L_MIN, kSrc, "<%s> : %s->mChgNtfyUser(%d,%p,%p) fail. err(%s)", step.mFn, step.mName, tblId,
              reinterpret_cast<void*>(notify), gss, errorData.string);
      return uFalse;
    }
    BCM_LOG(L_MIN, kSrc, "<%s> : %s->mChgNtfyUser() OK. %s(%u)%sTableId(%d) ClustNum(%u) userNtfyFn(%u)", step.mFn,
            step.mName, step.mNumWord, step.mMaxEleNum, step.mAttachSep, tblId, mParam.mClustNum,
            static_cast<xui32>(useNtfy));
  }
  // At most two cluster IDs are logged, the number the parameter list holds.
  for (xui32 i = 0; i < mParam.mClustNum && i < 2; ++i)
    BCM_LOG(L_MIN, kSrc, "<%s> : %uth ClustID[%u]", step.mFn, i, mParam.mClustIDs[i]);
  return uTrue;
}

Boolean BcmPcscfCtxMgr::mInitCallCtxMgr(Boolean isCreated) {
  // The call step is one of the two whose wait lines carry the error text.
  const TblStep step = {bcmPShmTbl_call, "mInitCallCtxMgr", "mCallCtxMgr", "Call Table fail.",
                        "Call Table for CallCtxMgr OK.", "CallNum", " ", true, mParam.mMaxCallNum};
  return mInitTbl(step, mCallCtxMgr, isCreated);
}

Boolean BcmPcscfCtxMgr::mInitBindCtxMgr(Boolean isCreated) {
  const TblStep step = {bcmPShmTbl_bind, "mInitBindCtxMgr", "mBindCtxMgr", "Binding Tablefail.",
                        "Binding Table for BindCtxMgr OK.", "BindNum", "  ", false, mParam.mMaxBindNum};
  return mInitTbl(step, mBindCtxMgr, isCreated);
}

Boolean BcmPcscfCtxMgr::mInitPuidHashMgr(Boolean isCreated) {
  // The PUID hash element count is twice the binding maximum; for 1000 bindings it is 2000. The
  // count is logged only, because the table is sized by buckets.
  const TblStep step = {bcmPShmTbl_puid, "mInitPuidHashMgr", "mPuidHashMgr", "PUID Hash Table fail.",
                        "PUID Hash Table OK.", "maxPuidNum", "  ", false, 2 * mParam.mMaxBindNum};
  return mInitTbl(step, mPuidHashMgr, isCreated);
}

Boolean BcmPcscfCtxMgr::mInitSubsCtxMgr(Boolean isCreated) {
  const TblStep step = {bcmPShmTbl_subs, "mInitSubsCtxMgr", "mSubsCtxMgr", "Subscription Table fail.",
                        "Subscription Table for SubsCtxMgr OK.", "SubsNum", " ", true, mParam.mMaxSubsNum};
  return mInitTbl(step, mSubsCtxMgr, isCreated);
}

Boolean BcmPcscfCtxMgr::mInitIPAssocHashMgr(Boolean isCreated) {
  const TblStep step = {bcmPShmTbl_ipAssoc, "mInitIPAssocHashMgr", "mIPAssocHashMgr", "IPAssoc Hash Table fail.",
                        "IPAssoc Hash Table OK.", "maxIPAssocNum", "  ", false, 2 * mParam.mMaxBindNum};
  return mInitTbl(step, mIPAssocHashMgr, isCreated);
}

Boolean BcmPcscfCtxMgr::mInitTrCtxMgr() {
  // A configured count of 0 selects BCM_P_TR_CTX_DEFAULT_NUM; the same number is given both as the
  // count and as the signed limit argument.
  const xui32 num = mParam.mInitTrsNum == 0 ? BCM_P_TR_CTX_DEFAULT_NUM : mParam.mInitTrsNum;
  // Releases any earlier table, so calling this again replaces the table instead of leaking it.
  delete mTrCtxMgr;
  mTrCtxMgr = new (std::nothrow)
      BcmPTrCtxMgr(1, num, BCM_P_TR_CTX_LABEL, static_cast<xi32>(num), nullptr, this, bcmPcscfTrCtxGrowFn);
  // A table that could not be built must never be used: the store fails.
  if (mTrCtxMgr == nullptr || mTrCtxMgr->mIsValid != uTrue) {
    // A table built with mIsValid not uTrue is deleted here, so mTrCtxMgr is never left pointing
    // at it.
    delete mTrCtxMgr;
    mTrCtxMgr = nullptr;
    return uFalse;
  }
  return uTrue;
}

// Opening the store is delegated to bcmCscfOpenStore with this source name, function name and the
// two identifying strings.
Boolean bcmPcscfCTXOpen() {
  return bcmCscfOpenStore<BcmPcscfCtxMgr>(kSrc, "bcmPcscfCTXOpen", "BCM_PCSCF_CTX_MGR", "BcmPcscfCtxMgr");
}
