/*
 * Keeps the trace jobs that the trace manager sets, in three structures: GenUId table records, the
 * index-to-uid map mJobID, and the sorted uid list mHeldUids. mSet, mReset and mClean update all
 * three together. mFind walks mHeldUids to match a call's condition against the jobs. The job id
 * helpers split an id into its registered system and its job index. g_aTrcEntity is created by the
 * agent's set-up and read by every function here.
 */
#include "ATrcEntity.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const char kSrc[] = "ATrcEntity";

void sInvalid(const char* fn) { ULOG(L_MIN, APP, kSrc, "<%s> Invalid Param", fn); }

// A text of a peer's record, read within its width.
int sWidth(const char* text, size_t width) { return static_cast<int>(strnlen(text, width)); }

}  // namespace

ATrcEntity* g_aTrcEntity = nullptr;
Boolean g_trcIsSetup = uFalse;

ATrcEntity::ATrcEntity()
    : mWorld(nullptr),
      mJobList(nullptr),
      mJobID(),
      mTrcMsg(),
      mAnsMsg(),
      mIpcEntity(nullptr),
      mUnknownMsgHandleFn(nullptr),
      mTrcData(nullptr),
      mBrfOffset(0),
      mDetOffset(0),
      mDestIpcID(),
      mMyIpcID(),
      mBlkId(0),
      mHostId(0),
      mPTmEntity(nullptr),
      mRegStatus(uFalse),
      mObj(),
      mTrcIndex(0),
      mHeldUids() {}

ATrcEntity::~ATrcEntity() {
  if (mPTmEntity != nullptr) bkPTmClose(mPTmEntity);
  mPTmEntity = nullptr;
  delete mJobList;
  mJobList = nullptr;
}

Boolean ATrcEntity::mInit(int num) {
  // A zero or negative count becomes 0 for the table, and the held-uid reserve then falls back to
  // 128.
  xui32 n = (num <= 0) ? 0 : static_cast<xui32>(num);
  // Because the old table is deleted first, a repeated mInit discards every earlier record.
  delete mJobList;
  mJobList = new ATrcDataUId(1, n, "ATrcDataUId", -1);
  try {
    mHeldUids.clear();
    mHeldUids.reserve(n == 0 ? 128 : n);
  } catch (const std::bad_alloc&) {
    // Room is made again as jobs come; a set that cannot have it fails.
  }
  // mTrcData points into mTrcMsg's body, so it stays valid for as long as this object lives.
  mTrcData = reinterpret_cast<MA_nfTrcDataStruct*>(mTrcMsg.mBody);
  return uTrue;
}

ATrcData* ATrcEntity::mSet(ATrcData* base) {
  if (base == nullptr || mJobList == nullptr || mJobList->mIsValid != uTrue) {
    ULOG(L_MIN, APP, kSrc, "mSet() Fail");
    return nullptr;
  }
  xui32 jobIdx = trcTrcJobId2JobIdx(base->mIdx);
  if (jobIdx > TRC_MAX_JOB_IDX) {
    ULOG(L_MIN, APP, kSrc, "mSet() Fail");
    return nullptr;
  }
  // The new record is taken first, so that a failure leaves the older job
  // of the index in place; then the older one goes, so that a job reset by
  // the trace manager never keeps matching calls under a stale record.
  xi32 uid = 0;
  ATrcData* stored = mJobList->mSet(&uid, base, nullptr);
  if (stored == nullptr) {
    ULOG(L_MIN, APP, kSrc, "mSet() Fail");
    return nullptr;
  }
  try {
    // lower_bound keeps mHeldUids ascending, which mFind relies on for its match order and mForget
    // for its binary search. If the insert throws bad_alloc, the new uid is freed again so the
    // table and the list stay in step.
    mHeldUids.insert(std::lower_bound(mHeldUids.begin(), mHeldUids.end(), uid), uid);
  } catch (const std::bad_alloc&) {
    mJobList->mReset(uid);
    ULOG(L_MIN, APP, kSrc, "mSet() Fail");
    return nullptr;
  }
  stored->uid = uid;
  // Example: index 345 holds uid 7 and the new record gets uid 12. The held list goes from {7, 12}
  // to {12}, and mJobID[345] becomes 12.
  xui32 older = mJobID[jobIdx];
  if (older != 0) mForget(static_cast<xi32>(older));
  mJobID[jobIdx] = static_cast<xui32>(uid);
  trcPrinState();
  return stored;
}

Boolean ATrcEntity::mFind(AS_TRC_COND* cond, ATrcData** base) {
  static const char kFn[] = "mFind";
  ULOG(L_DEB3, APP, kSrc, "<%s> START", kFn);
  if (cond == nullptr || base == nullptr || mJobList == nullptr) return uFalse;
  if (mHeldUids.empty()) {
    ULOG(L_DEB3, APP, kSrc, "<%s> RETURN uFalse", kFn);
    return uFalse;
  }
  // condLen is used only to bound the logged text.
  const int condLen = sWidth(cond->pttId, sizeof(cond->pttId));
  for (xi32 uid : mHeldUids) {
    ATrcData* job = nullptr;
    if (mJobList->mFind(uid, &job, nullptr) != uTrue) continue;
    ULOG(L_DEB3, APP, kSrc, "<%s> [1] cond->pttId(%.*s)", kFn, condLen, cond->pttId);
    // protocol fields are bit masks, and a job is skipped unless it shares at least one bit with
    // the call's condition.
    if ((cond->protocol & job->mData.protocol) == 0) {
      ULOG(L_DEB3, APP, kSrc, "<%s> cond->protocol & (*base)->mData.protocol is not valid", kFn);
      continue;
    }
    const size_t n = strnlen(job->mData.pttId, sizeof(job->mData.pttId));
    ULOG(L_DEB3, APP, kSrc, "<%s> [2] cond->pttId(%.*s) (*base)->mData.pttId(%.*s)", kFn, condLen, cond->pttId,
         static_cast<int>(n), job->mData.pttId);
    // Only the job's n characters are compared. Example: job pttId "ab" (n = 2) against the call's
    // "ABC12" compares "ab" with "AB" and matches.
    if (strncasecmp(cond->pttId, job->mData.pttId, n) != 0) continue;
    ULOG(L_DEB3, APP, kSrc, "<%s> [3] cond->pttId(%.*s) (*base)->mData.pttId(%.*s)", kFn, condLen, cond->pttId,
         static_cast<int>(n), job->mData.pttId);
    *base = job;
    return uTrue;
  }
  return uFalse;
}

Boolean ATrcEntity::mFind(xui32 uid, ATrcData** base) {
  // A uid above INT32_MAX is refused before it is cast to the table's signed uid.
  if (base == nullptr || mJobList == nullptr || uid > static_cast<xui32>(INT32_MAX)) return uFalse;
  return mJobList->mFind(static_cast<xi32>(uid), base, nullptr);
}

Boolean ATrcEntity::mReset(int jobId) {
  xui32 jobIdx = trcTrcJobId2JobIdx(static_cast<xui32>(jobId));
  if (jobIdx > TRC_MAX_JOB_IDX || mJobList == nullptr) {
    ULOG(L_MIN, APP, kSrc, "mReset(uid=%d) Fail", 0);
    return uFalse;
  }
  // A uid of 0 here means the index holds no job. The index entry is cleared only after the table
  // has freed the uid.
  xui32 uid = mJobID[jobIdx];
  if (mForget(static_cast<xi32>(uid)) != uTrue) {
    ULOG(L_MIN, APP, kSrc, "mReset(uid=%d) Fail", static_cast<int>(uid));
    return uFalse;
  }
  mJobID[jobIdx] = 0;
  trcPrinState();
  return uTrue;
}

Boolean ATrcEntity::mForget(xi32 uid) {
  // The table entry is freed first; the list entry is erased only if the binary search finds it.
  if (mJobList->mReset(uid) != uTrue) return uFalse;
  auto it = std::lower_bound(mHeldUids.begin(), mHeldUids.end(), uid);
  if (it != mHeldUids.end() && *it == uid) mHeldUids.erase(it);
  return uTrue;
}

Boolean ATrcEntity::mClean() {
  if (mJobList != nullptr) mJobList->mClean();
  mHeldUids.clear();
  // All three structures are cleared together, so no index can keep naming a freed uid.
  memset(mJobID, 0, sizeof(mJobID));
  return uTrue;
}

Boolean trcClean() {
  ULOG(L_DEB1, APP, kSrc, "<trcClean> begin");
  if (g_aTrcEntity == nullptr) return uFalse;
  ULOG(L_MIN, APP, kSrc, "<trcClean> Clean ATrcDataUId");
  g_aTrcEntity->mClean();
  ULOG(L_DEB1, APP, kSrc, "<trcClean> end");
  return uTrue;
}

void trcPrinState() {}

xui32 trcTrcJobId2JobIdx(xui32 jobId) {
  if (jobId == 0) {
    sInvalid("trcTrcJobId2JobIdx");
    return 0;
  }
  // Example: jobId 2,000,345 gives regSys 2, and 2,000,345 mod 2,000,000 = 345. Any id below
  // 1,000,000 gives index 0.
  if (jobId < TRC_JOB_ID_UNIT) return 0;
  xui32 regSys = jobId / TRC_JOB_ID_UNIT;
  return jobId % (regSys * TRC_JOB_ID_UNIT);
}

xui32 trcGetRegSysByTrcJob(xui32 jobId) {
  if (jobId == 0) {
    sInvalid("trcGetRegSysByTrcJob");
    return 0;
  }
  return jobId / TRC_JOB_ID_UNIT;
}

xi32 trcGetJobArrIdxByTrcJob(xui32 jobId) {
  if (jobId == 0) {
    sInvalid("trcGetJobArrIdxByTrcJob");
    return 0;
  }
  xui32 regSys = jobId / TRC_JOB_ID_UNIT;
  if (regSys == 0) {
    sInvalid("trcGetJobArrIdxBySys");
    return 0;
  }
  // Example: jobId 3,000,010 gives regSys 3 and therefore array index 2.
  return static_cast<xi32>(regSys) - 1;
}

xi32 trcGetJobArrIdxBySys(xi32 regSys) {
  if (regSys <= 0) {
    sInvalid("trcGetJobArrIdxBySys");
    return 0;
  }
  return regSys - 1;
}

xui32 trcJobIdx2TrcJobId(xui32 jobIdx, xui32 regSys) {
  if (jobIdx == 0 || regSys == 0) {
    sInvalid("trcJobIdx2TrcJobId");
    return 0;
  }
  // Example: jobIdx 345 with regSys 2 gives 2,000,345.
  return jobIdx + regSys * TRC_JOB_ID_UNIT;
}
