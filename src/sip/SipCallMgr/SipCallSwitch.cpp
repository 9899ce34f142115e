// The call manager's part of the switch-over of one virtual cluster.
//
// Calls of this instance across a takeover (step 1 runs before the dialog
// layer loads its rows, step 2 after it announced the surviving dialogs):
//
//   row before                         step 1                dialog NeedSync         step 2
//   Confirmed, its dialog survives     needSyncWithDlg set   flag cleared            timers re-armed,
//                                                                                    NeedSync raised
//   Confirmed, dialog gone             needSyncWithDlg set   -                       removed, no event
//   Confirmed, another dialog survives needSyncWithDlg set   removed (no unbinding)  -
//   any other state                    removed with its      -                       -
//                                      dialog bindings
//
// Re-armed session timers: expiration for the time left + 5 s, or (callId
// mod 32) + 3 s when it has passed; refresh (only with mActUAOnSessTimer
// when this side refreshes) for the time left + 5 s, or (callId mod 5) + 3
// s. The other timer slots keep the previous process's ids, which the
// timer checks recognise as stale. Giving a cluster up only cancels the
// timers of its calls; the rows stay for the new active process.
#include <cstring>
#include <vector>

#include "SipApi.h"
#include "SipCallDataMgr.h"
#include "SipCallEntity.h"
#include "SipCallTimer.h"
#include "SipCallUtil.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipCallSwitch";

// The used rows of instance instId in the cluster: their uid and call id,
// in row order (taken before a walk changes the table).
struct RowRef {
  xi32 mUid;
  SipCallId mId;
};
std::vector<RowRef> sOwnRows(CallShmUId* table, uint8_t clustId, uint8_t instId) {
  std::vector<RowRef> rows;
  if (table->mRewind(clustId) != uTrue) return rows;
  SipCallCtx* row = nullptr;
  xi32 uid = 0;
  while (table->mNext(clustId, &row, &uid, nullptr) == uTrue)
    if (row->instId == instId && row->callId != 0) rows.push_back(RowRef{uid, row->callId});
  return rows;
}

SipCallCtx* sRow(CallShmUId* table, uint8_t clustId, const RowRef& r) {
  SipCallCtx* row = nullptr;
  if (table->mFind(clustId, r.mUid, &row, nullptr) != uTrue || row->callId != r.mId) return nullptr;
  return row;
}

// Seconds until `at` plus 5, or the spread-out fallback once `at` passed.
// Computed in 64 bits: the time comes from the replicated row.
xi64 sRearm(time_t now, time_t at, SipCallId callId, xui32 spread) {
  if (now < at) return static_cast<xi64>(at - now) + 5;
  return static_cast<xi64>(callId % spread) + 3;
}

xui32 sSeconds(xi64 secs) { return secs > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<xui32>(secs); }

// The opening and closing lines of both walks.
void sLogBefore(CallShmUId* table, uint8_t clustId) {
  SIP_CALL_MAJ(kSrc, "@@@ BEFORE :: clusterId(%d) CALL_CTX_UID->mGetHoldEleNum(%u)", clustId,
               table->mGetHoldEleNum(clustId));
}
void sLogCounts(CallShmUId* table, uint8_t clustId, uint8_t instId, xui32 stable, xui32 unstable) {
  SIP_CALL_MAJ(kSrc, "@@@ stable call count:%u unstable call count:%u (clusterId:%d instId:%d) ", stable, unstable,
               clustId, instId);
  SIP_CALL_MAJ(kSrc, "@@@ AFTER :: clusterId(%d) CALL_CTX_UID->mGetHoldEleNum(%u)", clustId,
               table->mGetHoldEleNum(clustId));
}

}  // namespace

void SipCallDataMgr::mLoadCallCtx(uint8_t clustId, uint8_t instId) {
  CallShmUId* table = mCallCtxMgr != nullptr ? mCallCtxMgr->mShmUId : nullptr;
  if (table == nullptr || table->mRebuild(clustId) != uTrue) {
    SIP_CALL_MAJ(kSrc, "FAIL CALL_CTX_UID->mRebuild(clustId:%u)", clustId);
    return;
  }
  if (table->mGetHoldEleNum(clustId) == 0) return;
  sLogBefore(table, clustId);
  xui32 stable = 0, unstable = 0;
  for (const RowRef& r : sOwnRows(table, clustId, instId)) {
    SipCallCtx* row = sRow(table, clustId, r);
    if (row == nullptr) continue;
    if (row->callState == sipCallState_Confirmed) {
      row->flags.needSyncWithDlg = 1;
      ++stable;
    } else {
      (void)sipCallRemoveCtx(row, uFalse);
      ++unstable;
    }
  }
  sLogCounts(table, clustId, instId, stable, unstable);
}

void SipCallDataMgr::mUnloadCallCtx(uint8_t clustId, uint8_t instId) {
  CallShmUId* table = mCallCtxMgr != nullptr ? mCallCtxMgr->mShmUId : nullptr;
  if (table == nullptr || table->mGetHoldEleNum(clustId) == 0) return;
  sLogBefore(table, clustId);
  xui32 stable = 0, unstable = 0;
  for (const RowRef& r : sOwnRows(table, clustId, instId)) {
    SipCallCtx* row = sRow(table, clustId, r);
    if (row == nullptr) continue;
    sipCallCancelTimer(row, sipCallTimerId_Max);
    if (row->callState == sipCallState_Confirmed)
      ++stable;
    else
      ++unstable;
  }
  sLogCounts(table, clustId, instId, stable, unstable);
}

Boolean SipCallEntity::mLoadCallData(uint8_t clustId) {
  SIP_CALL_FN(kSrc);
  if (mCallDataMgr == nullptr || mCheckClustId(clustId) != uTrue) return uFalse;
  SipHaStatus status = sipHaStatus_Init;
  if (sipGetHaStatus(mSipEntity, clustId, &status) != sipRtn_OK) return uFalse;
  if (status == sipHaStatus_Init || status == sipHaStatus_Standby) mCallDataMgr->mLoadCallCtx(clustId, mInstId);
  return uTrue;
}

Boolean SipCallEntity::mSyncWithUser(uint8_t clustId) {
  SIP_CALL_FN(kSrc);
  if (mCallDataMgr == nullptr || mCheckClustId(clustId) != uTrue) return uFalse;
  CallShmUId* table = mCallDataMgr->mCallCtxMgr != nullptr ? mCallDataMgr->mCallCtxMgr->mShmUId : nullptr;
  if (table == nullptr) return uFalse;
  if (table->mGetHoldEleNum(clustId) == 0) return uTrue;
  const time_t now = sipCallNow();
  int synced = 0, unsynced = 0;
  for (const RowRef& r : sOwnRows(table, clustId, mInstId)) {
    SipCallCtx* row = sRow(table, clustId, r);
    if (row == nullptr) continue;
    if (row->flags.needSyncWithDlg) {
      (void)sipCallRemoveCtxNoDlgUnbind(row, uFalse);
      ++unsynced;
      continue;
    }
    row->timer.tmVal[sipCallTimerId_Sess_refresh_await] = 0;
    row->timer.tmVal[sipCallTimerId_Sess_expiration_await] = 0;
    if (row->flags.isSessTimer && row->sessExpiresVal != 0) {
      row->cseqOfSessRefreshReq = 0;
      const xi64 expires = sRearm(now, row->sessExpirationTime, row->callId, 32);
      (void)sipCallSetTimer(row, sipCallTimerId_Sess_expiration_await, sSeconds(expires));
      row->sessExpirationTime = now + static_cast<time_t>(expires);
      if (row->ccParm.mActUAOnSessTimer == uTrue && row->detSessRefresher == sipCallSessRefresher_Local) {
        const xi64 refresh = sRearm(now, row->sessUpdateTime, row->callId, 5);
        (void)sipCallSetTimer(row, sipCallTimerId_Sess_refresh_await, sSeconds(refresh));
        row->sessUpdateTime = now + static_cast<time_t>(refresh);
      }
    }
    ++synced;
    if (mCallEvtHandler != nullptr) {
      SipCallEvt evt;
      memset(&evt, 0, sizeof(evt));
      evt.evtId = sipCallEvtId_NeedSync;
      mCallEvtHandler(r.mId, evt, 0, nullptr, nullptr, 0);
    }
  }
  SIP_CALL_MAJ(kSrc, "total sync call(%d) total unsynced call(%d)", synced, unsynced);
  return uTrue;
}

Boolean SipCallEntity::mClearAllCalls(uint8_t clustId) {
  SIP_CALL_FN(kSrc);
  if (mCallDataMgr == nullptr || mCheckClustId(clustId) != uTrue) return uFalse;
  mCallDataMgr->mUnloadCallCtx(clustId, mInstId);
  return uTrue;
}
