// Binding persistence: the row of a binding written, rewritten or deleted
// as a shadow copy or directly, and the binding queued for the mate.
#include <cstdio>
#include <cstring>

#include "BcmEvt.h"
#include "BcmMain.h"
#include "TBL_PREG_BINDING.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqMain.h"

namespace {

// Source name for every log line of this file.
const char kSrc[] = "TorqCtxBind.cpp";

// uFalse also when the framework object is absent, so rows then go straight to the database.
Boolean withDbrm() {
  const BcmMain* bcm = BcmMain::sInstance;
  return (bcm != nullptr && bcm->mWithDBRM == uTrue) ? uTrue : uFalse;
}

// The table object in g_TorqMain is a single row buffer reused for every write and delete; a MAJ
// line each time it is missing.
TBL_PREG_BINDING* bindTbl() {
  if (g_TorqMain.mBindTbl == nullptr) TORQ_LOG(L_MAJ, kSrc, "%s is NULL", "TORQ_BIND_TBL");
  return g_TorqMain.mBindTbl;
}

// The copy length is bounded both by the destination's room (D-1) and the source size S, so an
// unterminated source is read only up to S bytes. E.g. D=64 and S=128 holding 100 characters: 63
// copied plus the NUL.
template <size_t D, size_t S>
void copyText(char (&dst)[D], const char (&src)[S]) {
  const size_t n = strnlen(src, (D - 1) < S ? (D - 1) : S);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// a, "" and b give "a,,b"; "" and a give "a". Stops before the first URI
// (with its comma) that would not fit whole.
void joinAssocUri(char (&dst)[TORQ_ASSOC_URI_TEXT_MAX + 1], const BcmPBindCTX_* b) {
  // The count is capped at BCM_P_ASSOC_URI_MAX, and each URI is measured only within its own
  // field.
  size_t len = 0;
  dst[0] = '\0';
  const xui32 n = b->mPAssocURICnt < BCM_P_ASSOC_URI_MAX ? b->mPAssocURICnt : BCM_P_ASSOC_URI_MAX;
  for (xui32 i = 0; i < n; ++i) {
    const char* uri = b->mPAssocURI[i];
    const size_t ulen = strnlen(uri, sizeof(b->mPAssocURI[i]));
    // A comma goes in only when text is already written. E.g. len 1000 and a 30-character URI:
    // 1000+1+30 > 1024 stops the join.
    const size_t comma = (i > 0 && len > 0) ? 1 : 0;
    // break, not continue: a shorter URI after one that did not fit is dropped too, so the joined
    // text keeps its order with no gaps.
    if (len + comma + ulen > TORQ_ASSOC_URI_TEXT_MAX) break;
    if (comma) dst[len++] = ',';
    memcpy(dst + len, uri, ulen);
    len += ulen;
    dst[len] = '\0';
  }
}

void fillRow(TBL_PREG_BINDING* t, const BcmPBindCTX_* b) {
  // Clears what the previous write left in the shared row object.
  t->mSetZero();
  const BcmBcsmId id = b->mBindId;
  t->VCID = bcmUtilGetClustId(id);
  // The slot also in direct mode: the unique index on (VCID, mRowId) needs
  // a distinct value per row.
  t->mRowId = static_cast<xui32>(bcmUtilGetUId(id));
  t->mBindId = id;
  t->mInstId = bcmUtilGetInstId(id);
  copyText(t->mAor, b->mAor);
  copyText(t->mPrid, b->mPrid);
  copyText(t->mSipCallId, b->mSipCallId);
  copyText(t->mCanContact, b->mCanContact);
  copyText(t->mContact, b->mContact);
  t->mContactInfoFlag = b->mContactInfoFlag;
  copyText(t->mUaInfo, b->mUaInfo);
  t->mUEAddr = b->mUEAddr;
  t->mRmtAddr = b->mRmtAddr;
  t->mExpires = b->mExpires;
  copyText(t->mServiceRte, b->mServiceRte);
  copyText(t->mIK, b->mIK);
  copyText(t->mCK, b->mCK);
  t->mBindState = static_cast<xui8>(b->mBindState);
  // The binding's own count is written even when the join dropped URIs; it is not adjusted to the
  // text.
  t->mPAssocURICnt = b->mPAssocURICnt;
  joinAssocUri(t->mPAssocURI, b);
  copyText(t->mPKTUEIP, b->mPKTUEIP);
  t->mFlags = b->mFlags;
  // The row always carries mIsSynced set, whatever the live binding's flag is, so a binding
  // restored from it reads as synced.
  t->mFlags.mIsSynced = 1;
  t->mBindTime = b->mBindTime;
}

// Shared path of insert and update. Returns uTrue for any database result and when the table
// object is missing; uFalse only for NULL or id 0.
Boolean writeRow(const char* fn, BcmPBindCTX_* b, bool insert) {
  TorqFnLog fl(kSrc, fn);
  if (b == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return uFalse;
  }
  const BcmBcsmId id = b->mBindId;
  if (id == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "pBindCtx->mBindId");
    return uFalse;
  }
  TBL_PREG_BINDING* t = bindTbl();
  if (t == nullptr) return uTrue;
  fillRow(t, b);
  const xui32 clust = bcmUtilGetClustId(id);
  char where[128];
  // The where text serves the direct update and the failure line. Shadow writes find their row by
  // VCID and mRowId, which fillRow set.
  snprintf(where, sizeof(where), "mBindId = %lu", id);
  XdiRtn r;
  if (withDbrm() == uTrue) {
    r = insert ? t->mInsertShadow(clust) : t->mUpdateShadow(clust);
  } else {
    r = insert ? t->mInsert(clust) : t->mUpdate(clust, "%s", where);
  }
  if (insert) {
    if (r != xdiRtn_SUCCESS)
      TORQ_LOG(L_MIN, kSrc, "bindCtxId:0x%lx) FAIL TORQ_BIND_TBL->mInsert. rtn(%s)", id, STR_XdiRtn(r));
    else
      TORQ_LOG(L_DEB3, kSrc, "bindCtxId:0x%lx) OK pBindTbl->mInsert.", id);
  } else {
    if (r != xdiRtn_SUCCESS)
      TORQ_LOG(L_MIN, kSrc, "bindCtxId:0x%lx) FAIL TORQ_BIND_TBL->mUpdate(whereDef[%s]). rtn(%s)", id, where,
               STR_XdiRtn(r));
    else
      TORQ_LOG(L_DEB3, kSrc, "bindCtxId:0x%lx) OK TORQ_BIND_TBL->mUpdate.", id);
  }
  return uTrue;
}

// Queues the binding's slot (cluster and slot of id) for the mate. Failures are logged at MIN
// under the name torqSyncBindCtx and not returned.
void syncElement(BcmBcsmId id) {
  BcmPcscfCtxMgr* s = BcmPcscfCtxMgr::sInstance;
  const xui32 clust = bcmUtilGetClustId(id);
  const xui32 uid = static_cast<xui32>(bcmUtilGetUId(id));
  if (s == nullptr || s->mBindCtxMgr == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : pBindUid->mSync(%u:%u) fail. err(%s)", "torqSyncBindCtx", clust, uid,
             "BCM_PCSCF_CTX_MGR is NULL");
    return;
  }
  if (s->mBindCtxMgr->mSync(clust, static_cast<xi32>(uid)) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "<%s> : pBindUid->mSync(%u:%u) fail. err(%s)", "torqSyncBindCtx", clust, uid,
             errorData.string);
}

}  // namespace

void torqBindCtxFromRow(const TBL_PREG_BINDING* pRow, BcmPBindCTX_* pBindCtx) {
  if (pRow == nullptr || pBindCtx == nullptr) return;
  BcmPBindCTX_* b = pBindCtx;
  memset(b, 0, sizeof(*b));
  // The address word is cleared as a whole before the relay id is set in it.
  b->mQmimAddr.value = 0;
  b->mQmimAddr.mRdmID = 15;
  b->mUsed = uTrue;
  b->mBindId = pRow->mBindId;
  b->mReplaceBindId = 0;
  copyText(b->mAor, pRow->mAor);
  copyText(b->mPrid, pRow->mPrid);
  copyText(b->mSipCallId, pRow->mSipCallId);
  copyText(b->mCanContact, pRow->mCanContact);
  copyText(b->mContact, pRow->mContact);
  copyText(b->mUaInfo, pRow->mUaInfo);
  copyText(b->mServiceRte, pRow->mServiceRte);
  copyText(b->mPKTUEIP, pRow->mPKTUEIP);
  copyText(b->mIK, pRow->mIK);
  copyText(b->mCK, pRow->mCK);
  b->mContactInfoFlag = pRow->mContactInfoFlag;
  b->mExpires = pRow->mExpires;
  b->mBindState = static_cast<BcmPRegState>(pRow->mBindState);
  b->mPAssocURICnt = pRow->mPAssocURICnt;
  b->mUEAddr = pRow->mUEAddr;
  b->mRmtAddr = pRow->mRmtAddr;
  b->mBindTime = pRow->mBindTime;
  // The joined text back into entries; empty pieces were never URIs. The
  // count stays the row's own.
  const char* p = pRow->mPAssocURI;
  // Parsing stops at the text's terminator or the field's end, whichever comes first.
  const char* end = p + strnlen(pRow->mPAssocURI, sizeof(pRow->mPAssocURI));
  xui32 n = 0;
  while (p < end && n < BCM_P_ASSOC_URI_MAX) {
    // The search for a comma is bounded by end, so it never reads past the joined text.
    const char* comma = static_cast<const char*>(memchr(p, ',', static_cast<size_t>(end - p)));
    const char* stop = comma != nullptr ? comma : end;
    const size_t len = static_cast<size_t>(stop - p);
    if (len > 0) {
      // A piece longer than an entry is cut to the entry size minus one.
      const size_t keep = len < sizeof(b->mPAssocURI[n]) - 1 ? len : sizeof(b->mPAssocURI[n]) - 1;
      memcpy(b->mPAssocURI[n], p, keep);
      b->mPAssocURI[n][keep] = '\0';
      ++n;
    }
    // Past a trailing comma p reaches end, so "a," gives one entry. "a,,b" gives "a" and "b" (n
    // 2), while mPAssocURICnt keeps the row's value.
    p = comma != nullptr ? comma + 1 : end;
  }
  b->mFlags = pRow->mFlags;
  b->mFlags.mIsSynced = 1;
  b->mFlags.mLoadFromBackup = 1;
}

Boolean torqInsertBindTbl(BcmPBindCTX_* pBindCtx) { return writeRow("torqInsertBindTbl", pBindCtx, true); }

Boolean torqUpdateBindTbl(BcmPBindCTX_* pBindCtx) { return writeRow("torqUpdateBindTbl", pBindCtx, false); }

// Returns uTrue whatever the database answers, and when the table object is missing; uFalse only
// for id 0.
Boolean torqDeleteBindTbl(BcmBcsmId bindId) {
  TorqFnLog fl(kSrc, "torqDeleteBindTbl");
  if (bindId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "bindId");
    return uFalse;
  }
  TBL_PREG_BINDING* t = bindTbl();
  if (t == nullptr) return uTrue;
  char where[128];
  snprintf(where, sizeof(where), "mBindId = %lu", bindId);
  const xui32 clust = bcmUtilGetClustId(bindId);
  XdiRtn r;
  if (withDbrm() == uTrue) {
    // A shadow delete names its row by VCID and mRowId on the shared row object, the same values
    // fillRow writes for that binding.
    t->VCID = static_cast<xui8>(clust);
    t->mRowId = static_cast<xui32>(bcmUtilGetUId(bindId));
    r = t->mDeleteShadow(clust);
  } else {
    r = t->mDelete(clust, "%s", where);
  }
  if (r != xdiRtn_SUCCESS)
    TORQ_LOG(L_MIN, kSrc, "bindCtxId:0x%lx) FAIL TORQ_BIND_TBL->mDelete(whereDef[%s]). rtn(%s)", bindId, where,
             STR_XdiRtn(r));
  return uTrue;
}

void torqSyncBindCtx(BcmPBindCTX_* pBindCtx, xui8 syncMode) {
  TorqFnLog fl(kSrc, "torqSyncBindCtx");
  if (pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return;
  }
  const BcmBcsmId id = pBindCtx->mBindId;
  if (id == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "pBindCtx->mBindId");
    return;
  }
  const int clust = bcmUtilGetClustId(id);
  const int uid = bcmUtilGetUId(id);
  // The row functions' results are ignored, so the flag and the queued element follow the mode
  // alone.
  switch (syncMode) {
    case TORQ_SYNC_INSERT:
      (void)torqInsertBindTbl(pBindCtx);
      TORQ_LOG(L_DEB3, kSrc, "ttttttttttttttt  INS...clustId[%d] uid[%d] mBindId[%lu]", clust, uid, id);
      // The flag before the element is queued: a replication client that
      // sends at once copies the element as it is now, and a mate that took
      // over with the flag clear would insert the row a second time.
      pBindCtx->mFlags.mIsSynced = 1;
      syncElement(id);
      break;
    case TORQ_SYNC_DELETE:
      (void)torqDeleteBindTbl(id);
      TORQ_LOG(L_DEB3, kSrc, "ttttttttttttttt  DEL...clustId[%d] uid[%d] mBindId[%lu]", clust, uid, id);
      // Cleared before queueing, for the same reason as the insert, so the mate's copy already
      // shows no row.
      pBindCtx->mFlags.mIsSynced = 0;
      syncElement(id);
      break;
    case TORQ_SYNC_UPDATE:
      // Only a synced binding has a row to rewrite; nothing goes to the mate in this mode.
      if (pBindCtx->mFlags.mIsSynced) (void)torqUpdateBindTbl(pBindCtx);
      break;
    default: TORQ_LOG(L_MIN, kSrc, "bindCtxId:0x%lx) unknown sync mode", id); break;
  }
}

// Announces one shadow table per served cluster, each sized by the store's mMaxBindNum (0 without
// a store). Success and failure are both logged at MAJ.
void torqInitShadowFn() {
  TorqFnLog fl(kSrc, "torqInitShadowFn");
  const BcmMain* bcm = BcmMain::sInstance;
  TBL_PREG_BINDING* t = bindTbl();
  if (bcm == nullptr || t == nullptr) return;
  const BcmPcscfCtxMgr* s = BcmPcscfCtxMgr::sInstance;
  const xui32 rows = s != nullptr ? s->mParam.mMaxBindNum : 0;
  // At most two clusters: mClustNum 3 gives 2, 1 gives 1, 0 gives none.
  const xui32 n = bcm->mClustNum < 2 ? bcm->mClustNum : 2;
  for (xui32 i = 0; i < n; ++i) {
    const xui32 vcid = bcm->mClustInfo[i].mVClustID;
    const XdiRtn r = t->mCreateShadow(vcid, static_cast<xi32>(rows));
    if (r != xdiRtn_SUCCESS)
      TORQ_LOG(L_MAJ, kSrc, "<%s> : REG_BIND_TBL->CreateShadow(%u,%u) fail. err(%u)", "torqInitShadowFn", vcid, rows,
               static_cast<xui32>(r));
    else
      TORQ_LOG(L_MAJ, kSrc, "<%s> : REG_BIND_TBL->CreateShadow(%u,%u) OK", "torqInitShadowFn", vcid, rows);
  }
}
