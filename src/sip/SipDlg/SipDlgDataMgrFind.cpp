// The dialog store's lookups: by id, by key, and of transaction contexts.
#include "GenErr.h"
#include "SipDlgDataMgr.h"
#include "SipDlgUtil.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgDataMgr";

}  // namespace

// Unlike the dialog lookups, this does not check mIsValid; it needs only the process-local context
// table, and a missing table gives sipRtn_NotInit before any lookup is made.
SipRtn SipDlgDataMgr::mFindTCTX(xui32 id, SipDlgTCtx** ppTCTX) {
  static const char* const fn = "SipDlgDataMgr::mFindTCTX";
  if (ppTCTX == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "ppTCTX");
    return sipRtn_BadArg;
  }
  if (mTCtxUId == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : mTCtxUId is NULL", fn);
    return sipRtn_NotInit;
  }
  if (mTCtxUId->mFind(static_cast<xi32>(id), ppTCTX, nullptr) != uTrue) {
    SIP_DLG_DEB0(kSrc, "<%s> : TCtx(%u) find fail. err(%s)", fn, id, errorData.string);
    return sipRtn_NotExist;
  }
  return sipRtn_OK;
}

SipRtn SipDlgDataMgr::mFindTCTX(const SipDlgCTX* pCTX, SipDlgTCtx** ppTCTX) {
  static const char* const fn = "SipDlgDataMgr::mFindTCTX";
  if (pCTX == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "pCTX");
    return sipRtn_BadArg;
  }
  SipDlgTCtx* ctx = nullptr;
  SipRtn rtn = mFindTCTX(pCTX->mTDlgId, &ctx);
  if (rtn != sipRtn_OK) return rtn;
  // Matching mTDlgId alone is not enough, since context ids are process-local and reused. The
  // context counts only when it still names this row's dialog. On this and every other failure
  // *ppTCTX is not written, because the lookup fills a local first.
  if (ctx->mDlgId != pCTX->mDlgId) {
    SIP_DLG_DEB0(kSrc, "<%s> : TCtx(%u) serves dialog(%lu), not dialog(%lu)", fn, pCTX->mTDlgId,
                 static_cast<unsigned long>(ctx->mDlgId), static_cast<unsigned long>(pCTX->mDlgId));
    return sipRtn_NotExist;
  }
  *ppTCTX = ctx;
  return sipRtn_OK;
}

SipRtn SipDlgDataMgr::mFindDlg(SipDlgId id, SipDlgCTX** ppCTX) {
  static const char* const fn = "SipDlgDataMgr::mFindDlg";
  if (mIsValid != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> SipDlgEntity is not allocated", fn);
    return sipRtn_NotAlloc;
  }
  if (mShm == nullptr || mShm->mShmUId == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : Not initialized.", fn);
    return sipRtn_NotInit;
  }
  // The id carries both the cluster and the row's uid. The uid only picks the slot, so the full
  // 64-bit compare below is what rejects a slot that was freed and taken again under a new id.
  const xui32 uid = sipDlgUtilGetUID(id);
  SipDlgCTX* row = nullptr;
  if (mShm->mShmUId->mFind(sipDlgUtilGetClustId(id), static_cast<xi32>(uid), &row, nullptr) != uTrue) {
    SIP_DLG_INFO(kSrc, "<%s> : not found dialog(%lu). UID(%u). err(%s)", fn, static_cast<unsigned long>(id), uid,
                 errorData.string);
    return sipRtn_NotExist;
  }
  if (row->mDlgId != id) {
    SIP_DLG_MIN(kSrc, "<%s> : pCTX->mDlgId(%lx) != API DlgId(%lx)", fn, static_cast<unsigned long>(row->mDlgId),
                static_cast<unsigned long>(id));
    return sipRtn_NotExist;
  }
  // Zero means the row has no context. A nonzero id whose context is gone or serves another dialog
  // is cleared in the row, so that later lookups and the dialog's users see the row as having
  // none.
  if (row->mTDlgId != 0) {
    SipDlgTCtx* ctx = nullptr;
    if (mFindTCTX(row, &ctx) != sipRtn_OK) {
      SIP_DLG_DEB0(kSrc, "<%s> not found T-Ctx(%u) dialog(%lu) fail.err(%s)", fn, row->mTDlgId,
                   static_cast<unsigned long>(id), errorData.string);
      row->mTDlgId = 0;
    }
  }
  // The row's text is built only when the INFO line will actually be written.
  if (SIP_DLG_ON(L_INFO, SIP_DLG_ERR_MASK)) SIP_DLG_INFO(kSrc, "<%s> found dialog(%s)", fn, STR_SipDlgCTX(row, nullptr, 0));
  if (ppCTX != nullptr) *ppCTX = row;
  return sipRtn_OK;
}

SipRtn SipDlgDataMgr::mFindDlg(SipDlgKey* key, SipDlgCTX** ppCTX, uint8_t clustId, Boolean isForced) {
  static const char* const fn = "SipDlgDataMgr::mFindDlg";
  if (mIsValid != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> SipDlgEntity is not allocated", fn);
    return sipRtn_NotAlloc;
  }
  if (key == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "key");
    return sipRtn_BadArg;
  }
  // A missing hash gives sipRtn_InternalErr, not sipRtn_NotInit.
  SipDlgShmHash* hash = mShm != nullptr ? mShm->mShmHash : nullptr;
  if (hash == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : Hash(%p) is null", fn, static_cast<void*>(hash));
    return sipRtn_InternalErr;
  }
  // The table's miss text (a hex dump of the whole key) is made only when
  // the miss line that prints it is written.
  const Boolean missText = isForced == uTrue && SIP_DLG_ON(L_MIN, SIP_DLG_ERR_MASK) ? uTrue : uFalse;
  // The two misses are logged alike, numbered by the lookup.
  auto logMiss = [&](int step) {
    if (isForced == uTrue) {
      SIP_DLG_MIN(kSrc, "<%s> : %d. Lookup dialog key fail from HashTable. err(%s)", fn, step, errorData.string);
      if (SIP_DLG_ON(L_MIN, SIP_DLG_ERR_MASK))
        SIP_DLG_MIN(kSrc, "<%s> : %d. Key(%s) clustId(%u)", fn, step, STR_SipDlgKey(key, nullptr, 0), clustId);
    } else if (SIP_DLG_ON(L_DEB0, SIP_DLG_TRC_MASK)) {
      SIP_DLG_DEB0(kSrc, "<%s> : %d. not matched dialog Key(%s) clustId(%u)", fn, step, STR_SipDlgKey(key, nullptr, 0),
                   clustId);
    }
  };
  SipDlgId* value = nullptr;
  // The key is handed to the table as all sizeof(SipDlgKey) bytes. That is why the route set is
  // zeroed whole below, rather than only having mRouteNum reset.
  if (hash->mLookup(clustId, key, sizeof(SipDlgKey), &value, nullptr, nullptr, missText) != uTrue) {
    // An in-dialog request may carry a route set other than the one the
    // dialog was stored with; a dialog stored without one still matches.
    logMiss(1);
    // The caller's key is changed in place and stays without its route set, even when the second
    // lookup also misses.
    memset(key->mRoute, 0, sizeof(key->mRoute));
    key->mRouteNum = 0;
    if (hash->mLookup(clustId, key, sizeof(SipDlgKey), &value, nullptr, nullptr, missText) != uTrue) {
      logMiss(2);
      return sipRtn_NotExist;
    }
  }
  const SipDlgId id = *value;
  if (SIP_DLG_ON(L_INFO, SIP_DLG_ERR_MASK))
    SIP_DLG_INFO(kSrc, "<%s> : hashKey(%s) clustId(%u) dialogID(%lu)", fn, STR_SipDlgKey(key, nullptr, 0), clustId,
                 static_cast<unsigned long>(id));
  SipDlgCTX* row = nullptr;
  // A hit whose id no longer resolves to a row is stale. Example: the row was deleted, or reused
  // under a new id, while the hash entry survived.
  if (mFindDlg(id, &row) != sipRtn_OK) {
    if (SIP_DLG_ON(L_MIN, SIP_DLG_ERR_MASK))
      SIP_DLG_MIN(kSrc, "<%s> : Delete invalid object(%lu) from hashTable. key(%s) ", fn,
                  static_cast<unsigned long>(id), STR_SipDlgKey(key, nullptr, 0));
    // The entry removed is the one that was hit, because key holds whichever form (with or without
    // route set) matched.
    hash->mDelete(clustId, key, sizeof(SipDlgKey), nullptr);
    return sipRtn_NotExist;
  }
  if (ppCTX != nullptr) *ppCTX = row;
  return sipRtn_OK;
}
