// Switch-over of the dialog layer: the three sipDlg functions the SIP
// switch-over calls and the four store operations that do the work.
//
// What a dialog row of this instance goes through when the process takes
// its cluster over (rows of other instances are never touched):
//
//   row before                    mRebuild      mProcData                 mSyncData
//   SIP_DLG_CONFIRMED, key hashed key removed   new context, key again    usages told (Call first)
//   SIP_DLG_CONFIRMED, no key     -             new context               usages told
//   no SIP_DLG_CONFIRMED          key removed   deleted (Reset replicated) -
//   context cannot be had         -             deleted                   -
//
// A row carries the context id of the process that wrote it (mTDlgId);
// that id is cleared before anything else, so it never names a context of
// this process (the find by id also refuses a context that serves another
// dialog). When the process gives the cluster up, only its contexts end:
// rows, keys and mTDlgId stay for the next active process.
#include <cstring>
#include <vector>

#include "GenErr.h"
#include "SipApi.h"
#include "SipDlgApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgUtil.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgSwitch";

// The used rows of this instance in the cluster, by row uid and id, in table
// order (taken before a walk changes the table).
struct RowRef {
  xi32 mUid;
  SipDlgId mId;
};
std::vector<RowRef> sOwnRows(SipDlgShmUId* table, uint8_t clustID, uint8_t instId) {
  std::vector<RowRef> rows;
  if (table->mRewind(clustID) != uTrue) return rows;
  SipDlgCTX* row = nullptr;
  xi32 uid = 0;
  while (table->mNext(clustID, &row, &uid, nullptr) == uTrue)
    if (sipDlgUtilGetInstId(row->mDlgId) == instId) rows.push_back(RowRef{uid, row->mDlgId});
  return rows;
}

// The row of a reference, unless it was freed or taken again meanwhile.
SipDlgCTX* sRow(SipDlgShmUId* table, uint8_t clustID, const RowRef& r) {
  SipDlgCTX* row = nullptr;
  if (table->mFind(clustID, r.mUid, &row, nullptr) != uTrue || row->mDlgId != r.mId) return nullptr;
  return row;
}

// The walks need the segment's id table.
bool sHasTable(const SipDlgShm* shm, const char* fn) {
  if (shm != nullptr && shm->mShmUId != nullptr) return true;
  SIP_DLG_MIN(kSrc, "<%s> : Not initialized.", fn);
  return false;
}

// The stack and the cluster's status for one of the interface functions.
SipRtn sEntityStatus(const char* fn, uint8_t clustId, SipHaStatus* pStatus) {
  SipDlgEntity* e = SipDlgEntity::sInstance;
  if (e == nullptr || e->mSipEntity == nullptr || SipDlgDataMgr::sInstance == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : Not initialized.", fn);
    return sipRtn_NotInit;
  }
  SipRtn rtn = sipGetHaStatus(e->mSipEntity, clustId, pStatus);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : getClustStatus(%u) fail. err(%u:%s)", fn, clustId, rtn, STR_SipRtn(rtn));
  return rtn;
}

}  // namespace

SipRtn SipDlgDataMgr::mRebuild(uint8_t clustID) {
  static const char* const fn = "SipDlgDataMgr::mRebuild";
  if (mShm == nullptr || mShm->mShmUId == nullptr || mShm->mShmHash == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : Not Initialized.", fn);
    return sipRtn_NotInit;
  }
  if (mShm->mShmUId->mRebuild(clustID) != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : SipDlgShmUID->mRebuild(%u) fail. err(%s)", fn, clustID, errorData.string);
    return sipRtn_InternalErr;
  }
  SIP_DLG_MIN(kSrc, "<%s> : SipDlgShmUID->mRebuild() OK. clustID(%u) holdNum(%u)", fn, clustID,
              mShm->mShmUId->mGetHoldEleNum(clustID));
  // The key hash is not replicated: this instance's entries name rows of
  // the process that wrote them; the kept rows insert theirs again.
  std::vector<SipDlgKey> own;
  if (mShm->mShmHash->mRewind(clustID, nullptr, 0) == uTrue) {
    char* key = nullptr;
    xui32 keySize = 0;
    SipDlgId* value = nullptr;
    while (mShm->mShmHash->mNext(clustID, &key, &keySize, &value, nullptr, nullptr) == uTrue) {
      if (value == nullptr || keySize != sizeof(SipDlgKey) || sipDlgUtilGetInstId(*value) != mCapa.mInstID) continue;
      SipDlgKey k;
      memcpy(&k, key, sizeof(k));
      own.push_back(k);
    }
  }
  for (const SipDlgKey& k : own)
    if (mShm->mShmHash->mDelete(clustID, &k, sizeof(k), nullptr) != uTrue)
      SIP_DLG_MIN(kSrc, "<%s> : delete key fail. err(%s)", fn, errorData.string);
  return sipRtn_OK;
}

SipRtn SipDlgDataMgr::mProcData(uint8_t clustID) {
  static const char* const fn = "SipDlgDataMgr::mProcData";
  if (!sHasTable(mShm, fn)) return sipRtn_NotInit;
  for (const RowRef& r : sOwnRows(mShm->mShmUId, clustID, mCapa.mInstID)) {
    SipDlgCTX* row = sRow(mShm->mShmUId, clustID, r);
    if (row == nullptr) continue;
    row->mTDlgId = 0;
    if ((row->bit_mask & SIP_DLG_CONFIRMED) == 0) {
      (void)mDeleteDlg(row);
      continue;
    }
    SipDlgTCtx* ctx = nullptr;
    if (mAllocTCtx(fn, row, &row->mTpInfo, &ctx) != sipRtn_OK) {
      (void)mDeleteDlg(row);
      continue;
    }
    SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) reassign TCtx(%u)", fn, static_cast<unsigned long>(row->mDlgId),
                 row->mTDlgId);
    if ((row->bit_mask & SIP_DLG_IN_KEY_HASH) != 0) {
      row->bit_mask &= ~SIP_DLG_IN_KEY_HASH;
      (void)row->mInsertToHash(clustID);
    }
  }
  return sipRtn_OK;
}

SipRtn SipDlgDataMgr::mSyncData(uint8_t clustID) {
  static const char* const fn = "SipDlgDataMgr::mSyncData";
  if (!sHasTable(mShm, fn)) return sipRtn_NotInit;
  SipDlgEntity* e = SipDlgEntity::sInstance;
  xui32 count = 0;
  for (const RowRef& r : sOwnRows(mShm->mShmUId, clustID, mCapa.mInstID)) {
    // Each callback may delete the dialog or change its row: it is found
    // again by id before every step.
    for (SipDlgUsage usage : {sipDlgUsage_Call, sipDlgUsage_Subscription}) {
      SipDlgCTX* row = nullptr;
      if (mFindDlg(r.mId, &row) != sipRtn_OK) break;
      Boolean bound = uFalse;
      void* usageInfo = nullptr;
      sipDlgGetUsageInfo(row, usage, &bound, &usageInfo);
      if (bound != uTrue || e == nullptr || e->mUsage[usage].mIsUsed != uTrue || e->mUsage[usage].mEventFn == nullptr)
        continue;
      SIP_DLG_DEB3(kSrc, usage == sipDlgUsage_Call ? "EVENT : %s dialog(%lu) callUsage(%p)"
                                                   : "EVENT : %s dialog(%lu) subsUsage(%p)",
                   STR_SipDlgEvent(sipDlgEvent_NeedSync), static_cast<unsigned long>(r.mId), usageInfo);
      char localTag[SIP_DLG_TAG_LEN], remoteTag[SIP_DLG_TAG_LEN];
      sipCopyText(localTag, sizeof(localTag), row->mLocalTag, sizeof(row->mLocalTag));
      sipCopyText(remoteTag, sizeof(remoteTag), row->mRemoteTag, sizeof(row->mRemoteTag));
      const SipTpInfo tp = row->mTpInfo;
      e->mUsage[usage].mEventFn(e->mSipEntity, r.mId, sipDlgEvent_NeedSync, tp, usageInfo, localTag, remoteTag);
    }
    SipDlgCTX* row = nullptr;
    if (mFindDlg(r.mId, &row) != sipRtn_OK) continue;
    if (SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK))
      SIP_DLG_DEB3(kSrc, "<%s> : Sync Dialog %s", fn, STR_SipDlgCTX(row, nullptr, 0));
    ++count;
  }
  SIP_DLG_MAJ(kSrc, "<%s> : ClustID(%u) Inst(%u) SyncDialog (%u)", fn, clustID, mCapa.mInstID, count);
  return sipRtn_OK;
}

SipRtn SipDlgDataMgr::mClearData(uint8_t clustID) {
  static const char* const fn = "SipDlgDataMgr::mClearData";
  if (!sHasTable(mShm, fn)) return sipRtn_NotInit;
  for (const RowRef& r : sOwnRows(mShm->mShmUId, clustID, mCapa.mInstID)) {
    SipDlgCTX* row = sRow(mShm->mShmUId, clustID, r);
    if (row == nullptr) continue;
    if (mTCtxUId == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> : mTCtxUId is NULL", fn);
      continue;
    }
    // Only the row's own context: an id that now names another dialog's
    // context (of this or another cluster) is not this row's to end.
    SipDlgTCtx* ctx = nullptr;
    if (mFindTCTX(row, &ctx) != sipRtn_OK) {
      SIP_DLG_DEB0(kSrc, "<%s> : TCtx(%u) find fail. err(%s)", fn, row->mTDlgId, errorData.string);
      continue;
    }
    ctx->mTermAll();
  }
  return sipRtn_OK;
}

SipRtn sipDlgLoadData(uint8_t clustId) {
  static const char* const fn = "sipDlgLoadData";
  SipHaStatus status = sipHaStatus_Init;
  SipRtn rtn = sEntityStatus(fn, clustId, &status);
  if (rtn != sipRtn_OK) return rtn;
  SIP_DLG_MAJ(kSrc, "<%s> : cluster(%u) Current Status(%s)", fn, clustId, STR_SipHaStatus(status));
  switch (status) {
    case sipHaStatus_Active:
      SIP_DLG_MAJ(kSrc, "<%s> : request is ignored", fn);
      return sipRtn_OK;
    case sipHaStatus_Init:
    case sipHaStatus_Standby: {
      SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
      if ((rtn = mgr->mRebuild(clustId)) != sipRtn_OK) {
        if (status == sipHaStatus_Init)
          SIP_DLG_MIN(kSrc, "<%s> : getDialogNum(%u) fail. err(%u:%s)", fn, clustId, rtn, STR_SipRtn(rtn));
        else
          SIP_DLG_MIN(kSrc, "<%s> : LoadDataFromCSM(%u) fial. err(%u:%s)", fn, clustId, rtn, STR_SipRtn(rtn));
        return rtn;
      }
      if ((rtn = mgr->mProcData(clustId)) != sipRtn_OK) {
        SIP_DLG_MIN(kSrc, "<%s> : Processing data(%u) fail. err(%u:%s)", fn, clustId, rtn, STR_SipRtn(rtn));
        return rtn;
      }
      break;
    }
    default:
      SIP_DLG_CRIT(kSrc, "<%s> : Not implemented current status(%s:%u)", fn, STR_SipHaStatus(status), status);
      return sipRtn_InternalErr;
  }
  SIP_DLG_MIN(kSrc, "<%s> : Clust(%u) Load data OK", fn, clustId);
  return sipRtn_OK;
}

namespace {

// Sync and clear: the store's walk of the cluster, whatever its status.
SipRtn sWalk(const char* fn, uint8_t clustId, SipRtn (SipDlgDataMgr::*walk)(uint8_t), const char* failWhat,
             const char* doneWhat) {
  SipHaStatus status = sipHaStatus_Init;
  SipRtn rtn = sEntityStatus(fn, clustId, &status);
  if (rtn != sipRtn_OK) return rtn;
  if ((rtn = (SipDlgDataMgr::sInstance->*walk)(clustId)) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : %s(%u) fail. err(%u:%s)", fn, failWhat, clustId, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  SIP_DLG_MIN(kSrc, "<%s> : Clust(%u) %s OK", fn, clustId, doneWhat);
  return sipRtn_OK;
}

}  // namespace

SipRtn sipDlgSyncWithUser(uint8_t clustId) {
  return sWalk("sipDlgSyncWithUser", clustId, &SipDlgDataMgr::mSyncData, "Sync Data", "Sync data");
}

SipRtn sipDlgClearData(uint8_t clustId) {
  return sWalk("sipDlgClearData", clustId, &SipDlgDataMgr::mClearData, "Clear Data", "Clear data");
}
