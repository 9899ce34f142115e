// A cluster's subscriptions across a switch-over.
//
//   role change      step (in this order)              what happens to own rows
//   to active        SipSubsEntity::mLoadSubsData       table recounted; Subscribed
//                                                       rows flagged for the dialog
//                                                       check, the others removed;
//                                                       groups rebuilt
//                    dialogs loaded and synchronised   each confirmed row unflagged
//                    (sipSubsHandleDlgEvt NeedSync)    (SipSubsDlg.cpp)
//                    SipSubsEntity::mSyncWithUser       flagged and Expires-0 rows
//                                                       removed; timers restarted;
//                                                       NeedSync to the user; groups
//                                                       rebuilt at their old ids
//   to standby       SipSubsEntity::mClearAllSubs       timers stopped; rows stay
//
// Rows of other instances in the same table are never touched. Timer ids in
// a replicated row are the old active's: they are never trusted (a stored id
// is cancelled only when the live timer carries this subscription).
#include <sys/time.h>

#include <cstring>

#include "SipApi.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsEntity.h"
#include "SipSubsLog.h"
#include "SipSubsTimer.h"

namespace {

const char* const kSrc = "SipSubsData";

}  // namespace

void SipSubsDataMgr::mLoadSubsCtx(xui32 clustId, xui32 instId) {
  SubsShmUId* t = mSubsCtxMgr != nullptr ? mSubsCtxMgr->mSubsShmUId : nullptr;
  if (t == nullptr || t->mRebuild(clustId) != uTrue) {
    SIP_SUBS_MAJ(kSrc, "FAIL SUBS_SHM_UID->mRebuild(clustId:%u)", clustId);
    return;
  }
  if (t->mGetHoldEleNum(clustId) == 0) return;
  SIP_SUBS_MAJ(kSrc, "@@@ BEFORE :: clustId(%d) SUBS_SHM_UID->mGetHoldEleNum(%u)", static_cast<int>(clustId),
               t->mGetHoldEleNum(clustId));
  xui32 stable = 0, unstable = 0;
  SipSubsCtx* row = nullptr;
  xi32 uid = 0;
  t->mRewind(clustId);
  while (t->mNext(clustId, &row, &uid, nullptr) == uTrue) {
    if (row->instId != instId) continue;
    if (row->subsState == sipSubsState_Subscribed) {
      row->flags.needSyncWithDlg = 1;
      ++stable;
    } else {
      (void)sipSubsRemoveCtx(row, uFalse);
      ++unstable;
    }
  }
  SIP_SUBS_MAJ(kSrc, "@@@ stable subs count:%u unstable subs count:%u (clustId:%d instId:%d) ", stable, unstable,
               static_cast<int>(clustId), static_cast<int>(instId));
  SIP_SUBS_MAJ(kSrc, "@@@ AFTER :: clustId(%d) SUBS_SHM_UID->mGetHoldEleNum(%u)", static_cast<int>(clustId),
               t->mGetHoldEleNum(clustId));
  // The dialogs' resynchronisation that follows names a group by its id:
  // the groups must be back before it, or every grouped row would count as
  // unconfirmed and be dropped.
  (void)mRebuildMultiSubsUId(clustId, instId);
}

void SipSubsDataMgr::mUnloadSubsCtx(xui32 clustId, xui32 instId) {
  SubsShmUId* t = mSubsCtxMgr != nullptr ? mSubsCtxMgr->mSubsShmUId : nullptr;
  if (t == nullptr || t->mGetHoldEleNum(clustId) == 0) return;
  SIP_SUBS_MAJ(kSrc, "@@@ BEFORE :: clustId(%d) SUBS_SHM_UID->mGetHoldEleNum(%u)", static_cast<int>(clustId),
               t->mGetHoldEleNum(clustId));
  xui32 stable = 0, unstable = 0;
  SipSubsCtx* row = nullptr;
  xi32 uid = 0;
  t->mRewind(clustId);
  while (t->mNext(clustId, &row, &uid, nullptr) == uTrue) {
    if (row->instId != instId) continue;
    (void)sipSubsCancelTimer(row, sipSubsTimerId_Max);
    if (row->subsState == sipSubsState_Subscribed)
      ++stable;
    else
      ++unstable;
  }
  SIP_SUBS_MAJ(kSrc, "@@@ stable subs count:%u unstable subs count:%u (clustId:%d instId:%d) ", stable, unstable,
               static_cast<int>(clustId), static_cast<int>(instId));
  SIP_SUBS_MAJ(kSrc, "@@@ clustId(%d) SUBS_SHM_UID->mGetHoldEleNum(%u)", static_cast<int>(clustId),
               t->mGetHoldEleNum(clustId));
}

Boolean SipSubsDataMgr::mRebuildMultiSubsUId(xui32 clustId, xui32 instId) {
  if (mSubsCtxMgr == nullptr || mSubsCtxMgr->mSubsShmUId == nullptr) return uFalse;
  const int idx = mSubsCtxMgr->mGetMultiSubsIdx(clustId);
  if (idx < 0 || mSubsCtxMgr->mMultiSubsCtxUId[idx] == nullptr) return uFalse;
  mSubsCtxMgr->mMultiSubsCtxUId[idx]->mClean();
  SubsShmUId* t = mSubsCtxMgr->mSubsShmUId;
  int groups = 0;
  SipSubsCtx* row = nullptr;
  xi32 uid = 0;
  t->mRewind(clustId);
  while (t->mNext(clustId, &row, &uid, nullptr) == uTrue) {
    if (row->instId != instId || row->multiSubsId == 0) continue;
    SipMultiSubsCtx* group = nullptr;
    if (sipSubsFindMultiSubsCtx(row->multiSubsId, &group) == uTrue) {
      (void)sipSubsUpdateMultiSubsCtxAddSubs(group, row->subsId);
      continue;
    }
    // Every group keeps the id it had: the dialogs are bound to it.
    SipMultiSubsCtx rec;
    memset(&rec, 0, sizeof(rec));
    rec.multiSubsId = row->multiSubsId;
    rec.subsCnt = 1;
    rec.subsId[0] = row->subsId;
    const xui32 groupClust = sipSubsIdClust(row->multiSubsId);
    const xi32 groupUid = static_cast<xi32>(sipSubsIdUid(row->multiSubsId));
    if (sipSubsSetMultiSubsCtx(groupClust, groupUid, &rec) != uTrue) {
      SIP_SUBS_MIN(kSrc, "FAIL sipSubsSetMultiSubsCtx(multiSubsId:0x%lx clustId:%d uid:%d)", row->multiSubsId,
                   static_cast<int>(groupClust), groupUid);
      continue;
    }
    ++groups;
  }
  SIP_SUBS_MAJ(kSrc, "@@@ total multi-subs count:%d(clusterId:%d instId:%d) ", groups, static_cast<int>(clustId),
               static_cast<int>(instId));
  return uTrue;
}

Boolean SipSubsEntity::mLoadSubsData(xui32 clustId) {
  if (mSubsDataMgr == nullptr || mCheckClustId(clustId) != uTrue) return uFalse;
  SipHaStatus status = static_cast<SipHaStatus>(0);
  if (sipGetHaStatus(mSipEntity, static_cast<uint8_t>(clustId), &status) != sipRtn_OK) return uFalse;
  if (status == sipHaStatus_Init || status == sipHaStatus_Standby) mSubsDataMgr->mLoadSubsCtx(clustId, mInstId);
  return uTrue;
}

Boolean SipSubsEntity::mSyncWithUser(xui32 clustId) {
  if (mSubsDataMgr == nullptr || mCheckClustId(clustId) != uTrue) return uFalse;
  SipSubsCtxMgr* mgr = mSubsDataMgr->mSubsCtxMgr;
  SubsShmUId* t = mgr != nullptr ? mgr->mSubsShmUId : nullptr;
  if (t == nullptr) return uFalse;
  if (t->mGetHoldEleNum(clustId) == 0) return uTrue;
  struct timeval now;
  gettimeofday(&now, nullptr);
  int synced = 0, unsynced = 0;
  SipSubsCtx* row = nullptr;
  xi32 uid = 0;
  t->mRewind(clustId);
  while (t->mNext(clustId, &row, &uid, nullptr) == uTrue) {
    // Only rows kept by the load are taken over: a row made meanwhile (by a
    // user callback of this walk) runs its own course.
    if (row->instId != mInstId || row->subsState != sipSubsState_Subscribed) continue;
    if (row->flags.needSyncWithDlg) {
      (void)sipSubsRemoveCtxNoDlgUnbind(row, uFalse);
      ++unsynced;
      continue;
    }
    const SipSubsId id = row->subsId;
    if (row->expires == 0) {
      // Nothing to tell: the user would get an event for an id gone.
      (void)sipSubsRemoveCtx(row, uFalse);
      ++synced;
      continue;
    }
    if (row->subsType == sipSubsType_Subscriber) {
      // The stored id is the old active's unless this process runs it.
      (void)sipSubsCancelTimer(row, sipSubsTimerId_Subs_refresh);
      row->timer.tmVal[sipSubsTimerId_Subs_refresh] = 0;
      (void)sipSubsSetTimer(row, sipSubsTimerId_Subs_refresh, sipSubsRefreshTime(row->expires));
      row->timeInfo.expireTime.tv_sec = now.tv_sec + static_cast<time_t>(row->expires);
      row->timeInfo.expireTime.tv_usec = now.tv_usec;
    } else {
      (void)sipSubsCancelTimer(row, sipSubsTimerId_Refresh_await);
      row->timer.tmVal[sipSubsTimerId_Refresh_await] = 0;
      // Overdue subscriptions are spread over 3 to 12 s.
      const time_t left = row->timeInfo.expireTime.tv_sec - now.tv_sec;
      const xui32 wait = left > 0 ? static_cast<xui32>(left) + 3u : static_cast<xui32>(id % 10) + 3u;
      (void)sipSubsSetTimer(row, sipSubsTimerId_Refresh_await, wait);
      row->timeInfo.expireTime.tv_sec = now.tv_sec + static_cast<time_t>(wait);
      row->timeInfo.expireTime.tv_usec = now.tv_usec;
    }
    ++synced;
    SipSubsEvt evt;
    memset(&evt, 0, sizeof(evt));
    evt.evtId = sipSubsEvtId_NeedSync;
    sipSubsRaiseEvt(id, evt, 0, nullptr, nullptr, 0);
  }
  SIP_SUBS_MAJ(kSrc, "total sync subs(%d) total unsynced subs(%d)", synced, unsynced);
  (void)mSubsDataMgr->mRebuildMultiSubsUId(clustId, mInstId);
  return uTrue;
}

Boolean SipSubsEntity::mClearAllSubs(xui32 clustId) {
  if (mSubsDataMgr == nullptr || mCheckClustId(clustId) != uTrue) return uFalse;
  mSubsDataMgr->mUnloadSubsCtx(clustId, mInstId);
  return uTrue;
}

// ---------------------------------------------------------------------------
// The switch-over's three steps of the interface.

namespace {

SipRtn sStep(Boolean (SipSubsEntity::*step)(xui32), uint8_t clustId) {
  SipSubsEntity* e = SipSubsEntity::sInstance;
  if (e == nullptr) return sipRtn_NotExist;
  return (e->*step)(clustId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

}  // namespace

SipRtn sipSubsLoadData(uint8_t clustId) { return sStep(&SipSubsEntity::mLoadSubsData, clustId); }
SipRtn sipSubsSyncWithUser(uint8_t clustId) { return sStep(&SipSubsEntity::mSyncWithUser, clustId); }
SipRtn sipSubsClearData(uint8_t clustId) { return sStep(&SipSubsEntity::mClearAllSubs, clustId); }
