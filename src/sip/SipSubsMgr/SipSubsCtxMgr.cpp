// The subscription store's segment: sizing, opening, formatting or waiting
// for the creator, replication registration and the group tables.
#include "SipSubsCtxMgr.h"

#include <unistd.h>

#include <new>

#include "GenErr.h"
#include "GssApp.h"
#include "SipSubsEntity.h"
#include "SipSubsLog.h"

namespace {

const char* const kSrc = "SipSubsCtxMgr";

}  // namespace

// The open reads these two pointers again each time it attaches a table, so a replacement takes
// effect at the next mOpen.
SipSubsShmGssFns g_sipSubsShmGssFns = {gssAppAddTblVoid, gssAppSync};

// With 10 polls of 1000 ms, an opener checks for the format 11 times and sleeps 10 times, so it
// gives up after about 10 s.
xui32 SipSubsCtxMgr::sPollCnt = 10;
xui32 SipSubsCtxMgr::sPollMsec = 1000;

// Everything starts null or zero, so mTerm on a manager that was never initialised deletes only
// nulls and does not close the segment.
SipSubsCtxMgr::SipSubsCtxMgr()
    : mShm(),
      mGssEntity(nullptr),
      mShmKey(0),
      mTableSize(0),
      mTableId(0),
      mOffset(0),
      mClustCnt(0),
      mClustIds(nullptr),
      mElementCnt(0),
      mSubsShmUId(nullptr),
      mMultiSubsCtxUId() {}

SipSubsCtxMgr::~SipSubsCtxMgr() { mTerm(); }

// A repeated call first drops the previous tables and cluster list. It does not touch the segment
// itself.
Boolean SipSubsCtxMgr::mInit(const SipCapaInfo* pCapaInfo) {
  if (pCapaInfo == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "pCapaInfo");
    return uFalse;
  }
  mFreeTables();
  delete[] mClustIds;
  // The capacity record has room for two clusters; a larger count would
  // read past it.
  mClustCnt = pCapaInfo->mClustNum <= SIP_MULTI_SUBS_UID_MAX_CLUST ? pCapaInfo->mClustNum
                                                                   : SIP_MULTI_SUBS_UID_MAX_CLUST;
  mShmKey = pCapaInfo->mSubsShmKey;
  mTableId = pCapaInfo->mSubsTableId[0];
  mElementCnt = pCapaInfo->mMaxSubsNum;
  // The size is left at 0 here because mOpen derives it from the counts set above.
  mTableSize = 0;
  mOffset = 0;
  // The array always has the maximum length and is zero-filled, so slots past mClustCnt hold 0.
  mClustIds = new xui32[SIP_MULTI_SUBS_UID_MAX_CLUST]();
  for (xui32 i = 0; i < mClustCnt; ++i) mClustIds[i] = pCapaInfo->mClustIDs[i];
  // A null handler leaves the store unreplicated: no notify function and no table registration.
  mGssEntity = static_cast<GssEntity*>(pCapaInfo->mGssHandler);
  return uTrue;
}

Boolean SipSubsCtxMgr::mOpen(Boolean isShmMaster, Boolean openMultiSubsUId) {
  // The size depends on mClustCnt and mElementCnt, so mInit must run first. A null mClustIds below
  // is how a missing mInit shows.
  mTableSize = SubsShmUId::mGetRequiredSize(mClustCnt, mElementCnt);
  SIP_SUBS_MAJ(kSrc,
               "<SipSubsCtxMgr::mOpen> total table size is %lu. (clustCnt:%d elementCnt:%d SipSubsCtx size:%d "
               "offset:%d)",
               static_cast<unsigned long>(mTableSize), static_cast<int>(mClustCnt), static_cast<int>(mElementCnt),
               static_cast<int>(sizeof(SipSubsCtx)), static_cast<int>(mOffset));
  SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpen> isShmMaster:%s", isShmMaster == uTrue ? "uTrue" : "uFalse");
  if (mClustIds == nullptr || mShm.mOpen(mShmKey, mTableSize, isShmMaster) != uTrue) {
    SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpen) shm open fail.");
    return uFalse;
  }
  // Group tables are made only after the row table succeeded. On any failure, the tables are freed
  // before the close (see mFreeTables).
  if (mOpenSubsShmUId() != uTrue || (openMultiSubsUId == uTrue && mOpenMultiSubsUId() != uTrue)) {
    mFreeTables();
    mShm.mClose();
    return uFalse;
  }
  return uTrue;
}

Boolean SipSubsCtxMgr::mOpenSubsShmUId() {
  delete mSubsShmUId;
  // The table object is placed at the start of the user area plus mOffset.
  mSubsShmUId = new (std::nothrow) SubsShmUId(mShm.mShmPtr + mOffset, 0);
  if (mSubsShmUId == nullptr) {
    SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenSubsShmUId> new SubsShmUId fail.");
    return uFalse;
  }
  // Without a replication client the notify stays null, so changes of rows go unreported.
  GenShmChgdNotifyFn notify = nullptr;
  if (mGssEntity != nullptr) {
    notify = g_sipSubsShmGssFns.mSyncFn;
    SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenSubsShmUId> mGssEntity OK.");
  }
  // Only the process that created the segment formats it. Formatting again would wipe the rows
  // that another process already holds.
  if (mShm.mIsCreated == uTrue) {
    if (mSubsShmUId->mInit(mTableSize, 1, mElementCnt, nullptr, nullptr, notify, mTableId, mClustCnt, mClustIds,
                           mGssEntity, mGssEntity != nullptr ? uTrue : uFalse) != uTrue) {
      SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenSubsShmUId> mSubsShmUId init fail. err(%s)", errorData.string);
      return uFalse;
    }
    SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenSubsShmUId> OK mSubsShmUId init");
  } else {
    xui32 tries = 0;
    while (mSubsShmUId->mChkInitCompleted(mTableId) != uTrue) {
      if (tries++ >= sPollCnt) {
        SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenSubsShmUId> polling timeout. err(%s)", errorData.string);
        return uFalse;
      }
      usleep(static_cast<useconds_t>(sPollMsec) * 1000u);
    }
    // An attaching process registers its notify for all virtual clusters, after the creator's
    // format is complete.
    if (mSubsShmUId->mChgNtfyUser(mTableId, notify, mGssEntity, GEN_SHM_ALL_VCLUSTER, nullptr) != uTrue) {
      SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenSubsShmUId> mSubsShmUId->ChgNtfyUser(%u) fail. err(%s)",
                   GEN_SHM_ALL_VCLUSTER, errorData.string);
      return uFalse;
    }
    SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenSubsShmUId> mSubsShmUId->ChgNtfyUser(%u) OK", GEN_SHM_ALL_VCLUSTER);
    for (xui32 i = 0; i < mClustCnt; ++i)
      SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenSubsShmUId> mSubsShmUId->mGetHoldEleNum(clustId:%d)(%u) OK",
                   static_cast<int>(mClustIds[i]), mSubsShmUId->mGetHoldEleNum(mClustIds[i]));
  }
  // Both the creator and the attaching processes register the whole segment (key, size, offset)
  // with the replication client.
  if (mGssEntity != nullptr &&
      g_sipSubsShmGssFns.mAddTblFn(mGssEntity, mShm.mKey, static_cast<size_t>(mShm.mSize), mOffset) != uTrue) {
    SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr:mOpenSubsShmUId> fail");
    return uFalse;
  }
  SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenSubsShmUId> OK!");
  return uTrue;
}

Boolean SipSubsCtxMgr::mOpenMultiSubsUId() {
  if (sipSubsNewMultiSubsUIds(mMultiSubsCtxUId, mClustCnt, mElementCnt, this) != uTrue) {
    SIP_SUBS_MAJ(kSrc, "<SipSubsCtxMgr::mOpenMultiSubsUId> new MultiSubsUId fail. err(%s)", errorData.string);
    return uFalse;
  }
  return uTrue;
}

void SipSubsCtxMgr::mFreeTables() {
  // The row table goes while the segment is still mapped: a part that
  // formatted its region releases its lock there.
  delete mSubsShmUId;
  mSubsShmUId = nullptr;
  // Each slot is nulled so that a later mFreeTables or mTerm does not delete it twice.
  for (MultiSubsUId*& t : mMultiSubsCtxUId) {
    delete t;
    t = nullptr;
  }
}

void SipSubsCtxMgr::mTerm() {
  // This must be read before mFreeTables nulls the pointer. A non-null row table marks a segment
  // that mOpen left open, since its failure paths close it themselves.
  const bool open = mSubsShmUId != nullptr;
  mFreeTables();
  if (open) mShm.mClose();
  delete[] mClustIds;
  mClustIds = nullptr;
  mTableSize = 0;
  mTableId = 0;
  mOffset = 0;
  mClustCnt = 0;
  mElementCnt = 0;
  mGssEntity = nullptr;
}

int SipSubsCtxMgr::mGetMultiSubsIdx(xui32 clustId) const {
  if (mClustIds == nullptr) return -1;
  // With clusters {7, 9}, clustId 9 gives 1 and clustId 5 gives -1.
  const xui32 n = mClustCnt < SIP_MULTI_SUBS_UID_MAX_CLUST ? mClustCnt : SIP_MULTI_SUBS_UID_MAX_CLUST;
  for (xui32 i = 0; i < n; ++i) {
    if (mClustIds[i] == clustId) return static_cast<int>(i);
  }
  return -1;
}

SipSubsCtxMgr* sipSubsGetCtxMgr() {
  SipSubsEntity* e = SipSubsEntity::sInstance;
  SipSubsCtxMgr* mgr = e != nullptr && e->mSubsDataMgr != nullptr ? e->mSubsDataMgr->mSubsCtxMgr : nullptr;
  // A manager whose segment is not open counts as no store.
  if (mgr == nullptr || mgr->mSubsShmUId == nullptr) {
    SIP_SUBS_MIN(kSrc, "no subscription store");
    return nullptr;
  }
  return mgr;
}

bool sipSubsChkCtx(const char* src, const SipSubsCtx* pSubsCtx) {
  if (pSubsCtx == nullptr) {
    SIP_SUBS_DEB2(src, "%s is NULL", "pSubsCtx");
    return false;
  }
  if (pSubsCtx->subsId == 0) {
    SIP_SUBS_MIN(src, "SipSubsId is invalid");
    return false;
  }
  return true;
}

bool sipSubsChkGroup(const char* src, const SipMultiSubsCtx* pMultiSubsCtx) {
  if (pMultiSubsCtx == nullptr) {
    SIP_SUBS_DEB2(src, "%s is NULL", "pMultiSubsCtx");
    return false;
  }
  if (pMultiSubsCtx->multiSubsId == 0) {
    SIP_SUBS_MIN(src, "SipSubsId is invalid");
    return false;
  }
  return true;
}
