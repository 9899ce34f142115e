// The dialog row's own operations: cleaning, usage binding, replication
// sync and the key hash.
#include "SipDlgCtx.h"

#include <cstring>

#include "GenErr.h"
#include "SipDlgDataMgr.h"
#include "SipDlgUtil.h"
#include "SipUtil.h"

namespace {

// Source tag passed to every log line of this file.
const char* const kSrc = "SipDlgCtx";

// The key hash of the store, or null.
SipDlgShmHash* sHash() {
  // Null when there is no store instance or the store has no segment yet; the insert and delete
  // paths below turn that into sipRtn_InternalErr.
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  return mgr != nullptr && mgr->mShm != nullptr ? mgr->mShm->mShmHash : nullptr;
}

// The bind flag and pointer of a usage, or null for another usage.
bool sUsageFields(SipDlgCTX* pDLG, SipDlgUsage usage, Boolean** ppBind, void*** ppInfo) {
  // On an unknown usage the outputs are left untouched and false tells the caller to log and stop;
  // Call and Subscription each have their own flag and pointer pair in the row.
  switch (usage) {
    case sipDlgUsage_Call:
      *ppBind = &pDLG->mCallBind;
      *ppInfo = &pDLG->mCallUsage;
      return true;
    case sipDlgUsage_Subscription:
      *ppBind = &pDLG->mSubsBind;
      *ppInfo = &pDLG->mSubsUsage;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Zeroes every byte of the row, so all flag bits, counters, texts and both bind flags start at
// zero; the constructor relies on this, and it works because the row is a plain record laid out
// for the shared segment.
void SipDlgCTX::mClean() { memset(static_cast<void*>(this), 0, sizeof(SipDlgCTX)); }

SipRtn SipDlgCTX::mBindUsage(SipDlgUsage usage, void* usageInfo, Boolean checkUsage) {
  static const char* const fn = "SipDlgCTX::mBindUsage";
  Boolean* bind = nullptr;
  void** info = nullptr;
  if (!sUsageFields(this, usage, &bind, &info)) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid %s", fn, STR_SipDlgUsage(usage));
    return sipRtn_BadArg;
  }
  // With checkUsage uFalse an already bound usage is bound again: the flag stays set and the
  // pointer is replaced.
  if (checkUsage == uTrue && *bind == uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : already %s is binded", fn, STR_SipDlgUsage(usage));
    return sipRtn_Already;
  }
  *bind = uTrue;
  *info = usageInfo;
  // The new binding reaches the standby only through this sync.
  mSync();
  SIP_DLG_INFO(kSrc, "<%s> : dialog(%lu) %s bind OK. info(%p)", fn, static_cast<unsigned long>(mDlgId),
               STR_SipDlgUsage(usage), usageInfo);
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mUnbindUsage(SipDlgUsage usage) {
  static const char* const fn = "SipDlgCTX::mUnbindUsage";
  Boolean* bind = nullptr;
  void** info = nullptr;
  if (!sUsageFields(this, usage, &bind, &info)) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid %s", fn, STR_SipDlgUsage(usage));
    return sipRtn_BadArg;
  }
  // Unbinding a usage that is not bound returns sipRtn_Already and leaves the row as it is.
  if (*bind != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : already %s is unbinded", fn, STR_SipDlgUsage(usage));
    return sipRtn_Already;
  }
  *bind = uFalse;
  *info = nullptr;
  // The id is copied first because mDeleteDlg below removes the row, and the final log line must
  // not read the row afterwards.
  const SipDlgId id = mDlgId;
  // Example: with Call and Subscription both bound, unbinding Call leaves Subscription set, so the
  // row is only synced; unbinding Subscription next finds neither bound and deletes the dialog.
  if (mCallBind == uTrue || mSubsBind == uTrue) {
    mSync();
  } else {
    SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
    // Without a store instance the delete is reported as sipRtn_NotAlloc; the flag and pointer
    // cleared above stay cleared in the row, unsynced.
    SipRtn rtn = mgr != nullptr ? mgr->mDeleteDlg(this) : sipRtn_NotAlloc;
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : update dialog context fail", fn);
      return rtn;
    }
  }
  SIP_DLG_INFO(kSrc, "<%s> : dialog(%lu) %s unbind OK.", fn, static_cast<unsigned long>(id), STR_SipDlgUsage(usage));
  return sipRtn_OK;
}

namespace {

// The usage fields of a row for the usage-information functions: null with
// their log line for a null row or another usage.
bool sUsageOfRow(const char* fn, const SipDlgCTX* pDLG, SipDlgUsage usage, Boolean** ppBind, void*** ppInfo) {
  if (pDLG == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : SipDlgCTX is NULL", fn);
    return false;
  }
  // The row is const here only for the getter; sUsageFields takes a mutable row, and
  // sipDlgGetUsageInfo only reads through the returned pointers.
  if (!sUsageFields(const_cast<SipDlgCTX*>(pDLG), usage, ppBind, ppInfo)) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid %s", fn, STR_SipDlgUsage(usage));
    return false;
  }
  return true;
}

}  // namespace

void sipDlgGetUsageInfo(const SipDlgCTX* pDLG, SipDlgUsage usage, Boolean* pBind, void** ppUsageInfo) {
  Boolean* bind = nullptr;
  void** info = nullptr;
  if (!sUsageOfRow("sipDlgGetUsageInfo", pDLG, usage, &bind, &info)) return;
  // Either output may be null to fetch just the other one.
  if (pBind != nullptr) *pBind = *bind;
  if (ppUsageInfo != nullptr) *ppUsageInfo = *info;
}

void sipDlgSetUsageInfo(SipDlgCTX* pDLG, SipDlgUsage usage, Boolean bind, void* usageInfo) {
  Boolean* pBind = nullptr;
  void** info = nullptr;
  // Writes the fields directly, with no check of the current binding and no sync, so the standby
  // sees the change only with the row's next mSync.
  if (!sUsageOfRow("sipDlgSetUsageInfo", pDLG, usage, &pBind, &info)) return;
  *pBind = bind;
  *info = usageInfo;
}

void SipDlgCTX::mSync() {
  // The cluster id is the top byte of the id and the uid its low 32 bits; example: id
  // 0x0203000000000007 gives cluster 2 and uid 7, and the replication table is addressed by that
  // pair.
  const uint8_t clust = sipDlgUtilGetClustId(mDlgId);
  const xui32 uid = sipDlgUtilGetUID(mDlgId);
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  SipDlgShmUId* table = mgr != nullptr && mgr->mShm != nullptr ? mgr->mShm->mShmUId : nullptr;
  // Records the missing table in the error data, so the log line below prints a reason in both
  // failure cases.
  if (table == nullptr) genErrSet("<%s> SipDlgShmUId is NULL", "mSync");
  if (table == nullptr || table->mSync(clust, static_cast<xi32>(uid)) != uTrue)
    SIP_DLG_MIN(kSrc, "<%s> : SipDlgShmUId->mSync(%u,%u) fail. err(%s)", "SipDlgCTX::mSync", clust, uid,
                errorData.string);
}

void SipDlgCTX::mMakeHashKey(SipDlgKey* pKey) {
  static const char* const fn = "SipDlgCTX::mMakeHashKey";
  if (pKey == nullptr) return;
  // Zero-filling first keeps the key comparable byte for byte: the bytes after each terminator and
  // every unused route slot stay zero.
  memset(pKey, 0, sizeof(SipDlgKey));
  sipCopyText(pKey->mCallID, sizeof(pKey->mCallID), mCallID, sizeof(mCallID));
  sipCopyText(pKey->mLocalTag, sizeof(pKey->mLocalTag), mLocalTag, sizeof(mLocalTag));
  sipCopyText(pKey->mRemoteTag, sizeof(pKey->mRemoteTag), mRemoteTag, sizeof(mRemoteTag));
  // mRouteNum is copied before the range check, so an oversized count stays in the key while no
  // route text is copied.
  pKey->mRouteNum = mRecRouteNum;
  // Example: mRecRouteNum 2 copies slots 0 and 1, and slots 2 to 9 keep the zeros from the memset.
  if (mRecRouteNum <= SIP_DLG_MAX_ROUTE) {
    for (xui32 i = 0; i < mRecRouteNum; ++i)
      sipCopyText(pKey->mRoute[i], SIP_DLG_URI_LEN, mRecRouteSet[i], SIP_DLG_URI_LEN);
  } else {
    SIP_DLG_MIN(kSrc, "<%s> : RecRouteNum(%u) > maxRouteNum(%u)", fn, mRecRouteNum, SIP_DLG_MAX_ROUTE);
    // Returns before the log lines, with Call-ID and tags already copied into the key.
    return;
  }
  SIP_DLG_MIN(kSrc,
              "[SipDlgCTX::mMakeHashKey] pKey->mCallID(%s), pKey->mLocalTag(%s), pKey->mRemoteTag(%s), "
              "pKey->mRouteNum(%d)",
              pKey->mCallID, pKey->mLocalTag, pKey->mRemoteTag, static_cast<int>(pKey->mRouteNum));
  // The row's texts are printed within their widths, since they need not be terminated.
  SIP_DLG_MIN(kSrc, "[SipDlgCTX::mMakeHashKey] mCallID(%.*s), mLocalTag(%.*s), mRemoteTag(%.*s), mRecRouteNum(%d)",
              SIP_FLD(mCallID), SIP_FLD(mLocalTag), SIP_FLD(mRemoteTag), static_cast<int>(mRecRouteNum));
}

SipRtn SipDlgCTX::mInsertToHash(uint8_t clustID) {
  static const char* const fn = "SipDlgCTX::mInsertToHash";
  // Already marked: the row's key was inserted before, so a second insert is skipped.
  if ((bit_mask & SIP_DLG_IN_KEY_HASH) != 0) return sipRtn_OK;
  SipDlgShmHash* hash = sHash();
  if (hash == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : ShmHash is NULL", fn);
    return sipRtn_InternalErr;
  }
  SipDlgKey key;
  mMakeHashKey(&key);
  if (hash->mInsert(clustID, &key, sizeof(key), &mDlgId, nullptr, nullptr) != nullptr) {
    if (SIP_DLG_ON(L_INFO, SIP_DLG_ERR_MASK))
      SIP_DLG_INFO(kSrc, "<%s> : insert dialog(%lu) to HashTable OK. clustID(%u) key : %s", fn,
                   static_cast<unsigned long>(mDlgId), clustID, STR_SipDlgKey(&key, nullptr, 0));
    // The bit tells mDeleteInHash later that this row owns an entry to remove.
    bit_mask |= SIP_DLG_IN_KEY_HASH;
    return sipRtn_OK;
  }
  SIP_DLG_MIN(kSrc, "<%s> : insert dialog(%lu) to HashTable fail. err(%s)", fn, static_cast<unsigned long>(mDlgId),
              errorData.string);
  // The key may already be there for this very row (inserted by an earlier
  // run of this process or by the active before a takeover): then the row
  // is in the hash. An entry of another dialog is not this row's, and
  // marking it so would later delete the other dialog's entry.
  if (strstr(errorData.string, "Already data exist key") != nullptr) {
    SipDlgId* stored = nullptr;
    // When the existing entry maps to mDlgId the bit is set, yet sipRtn_InternalErr is still
    // returned below.
    if (hash->mLookup(clustID, &key, sizeof(key), &stored, nullptr, nullptr, uFalse) == uTrue && *stored == mDlgId) {
      bit_mask |= SIP_DLG_IN_KEY_HASH;
      SIP_DLG_MIN(kSrc, "<%s> : Dorsk insert dialog(%lu) to HashTable Already.  ", fn,
                  static_cast<unsigned long>(mDlgId));
    } else {
      // When the lookup leaves stored null, 0 is logged as the holder.
      SIP_DLG_MIN(kSrc, "<%s> : key of dialog(%lu) is held by dialog(%lu)", fn, static_cast<unsigned long>(mDlgId),
                  static_cast<unsigned long>(stored != nullptr ? *stored : 0));
    }
  }
  return sipRtn_InternalErr;
}

SipRtn SipDlgCTX::mDeleteInHash(uint8_t clustID) {
  static const char* const fn = "SipDlgCTX::mDeleteInHash";
  // Not marked: the row owns no entry, so nothing is removed.
  if ((bit_mask & SIP_DLG_IN_KEY_HASH) == 0) return sipRtn_OK;
  SipDlgShmHash* hash = sHash();
  if (hash == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : ShmHash is NULL", fn);
    return sipRtn_InternalErr;
  }
  SipDlgKey key;
  mMakeHashKey(&key);
  // Only this row's entry goes: the same key may map to another dialog.
  SipDlgId* stored = nullptr;
  // Another dialog's id under the same key leaves that entry in place; the delete below also does
  // not run when the lookup leaves stored null.
  if (hash->mLookup(clustID, &key, sizeof(key), &stored, nullptr, nullptr, uTrue) == uTrue && *stored != mDlgId) {
    genErrSet("key is held by dialog(%lu)", static_cast<unsigned long>(*stored));
    stored = nullptr;
  }
  if (stored != nullptr && hash->mDelete(clustID, &key, sizeof(key), nullptr) == uTrue) {
    if (SIP_DLG_ON(L_INFO, SIP_DLG_ERR_MASK))
      SIP_DLG_INFO(kSrc, "<%s> : delete dialog(%u) in HasnTable  OK. clustID(%u) key : %s", fn,
                   sipDlgUtilGetUID(mDlgId), clustID, STR_SipDlgKey(&key, nullptr, 0));
  } else if (SIP_DLG_ON(L_MIN, SIP_DLG_ERR_MASK)) {
    SIP_DLG_MIN(kSrc, "<%s> : delete dialog(%u) in HashTable fail. %s", fn, sipDlgUtilGetUID(mDlgId),
                STR_SipDlgKey(&key, nullptr, 0));
  }
  // The bit is cleared whether or not an entry was removed, and sipRtn_OK is returned in both
  // cases.
  bit_mask &= ~SIP_DLG_IN_KEY_HASH;
  return sipRtn_OK;
}
