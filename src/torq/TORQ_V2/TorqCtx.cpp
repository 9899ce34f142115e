// Session contexts: allocate, find (with the stale-id check), free, restore
// and sync the four kinds of context of the P-CSCF store.
#include "TorqCtx.h"

#include <cstring>

#include "BcmEvt.h"
#include "TorqLog.h"

namespace {

// Source name that every log line and TorqFnLog of this file carries.
const char kSrc[] = "TorqCtx.cpp";

// Returns the process-wide store, logging a MAJ line each time it is absent; every caller treats
// NULL as failure and stops.
BcmPcscfCtxMgr* store() {
  BcmPcscfCtxMgr* s = BcmPcscfCtxMgr::sInstance;
  if (s == nullptr) TORQ_LOG(L_MAJ, kSrc, "BCM_PCSCF_CTX_MGR is NULL");
  return s;
}

// What differs between the three shared kinds: the record, where its id
// lives, its table, its type and its log names.
struct BindKind {
  // Bindings keep their id in mBindId, not in mBcsm.mCtxId as calls and subscriptions do, so each
  // kind's id() returns a reference used both to read the stored id and to write a new one.
  typedef BcmPBindCTX_ Ctx;
  typedef BcmPBindCtxMgr Tbl;
  static constexpr B_bcsmType kType = BCSM_TYPE_reg;
  static constexpr const char* kMgr = "TORQ_BIND_CTX_MGR";
  static constexpr const char* kPfx = "bindCtxId";
  static BcmBcsmId& id(Ctx* c) { return c->mBindId; }
  static Tbl* tbl(BcmPcscfCtxMgr* s) { return s->mBindCtxMgr; }
  // Bindings print the new id twice, in hex and in decimal; the other kinds print it once.
  static void logNew(BcmBcsmId id, xui8 clust, xui8 inst, xi32 uid) {
    TORQ_LOG(L_DEB1, kSrc, "bindCtxId:0x%lx %lu) new BcmPBindCTX created.(clustId:%d instId:%d uid:%d)", id, id,
             clust, inst, uid);
  }
};
struct CallKind {
  typedef BcmPCallCTX_ Ctx;
  typedef BcmPCallCtxMgr Tbl;
  static constexpr B_bcsmType kType = BCSM_TYPE_call;
  static constexpr const char* kMgr = "TORQ_CALL_CTX_MGR";
  static constexpr const char* kPfx = "callCtxId";
  static BcmBcsmId& id(Ctx* c) { return c->mBcsm.mCtxId; }
  static Tbl* tbl(BcmPcscfCtxMgr* s) { return s->mCallCtxMgr; }
  static void logNew(BcmBcsmId id, xui8 clust, xui8 inst, xi32 uid) {
    TORQ_LOG(L_DEB1, kSrc, "callCtxId:0x%lx) new BcmPCallCTX created.(clustId:%d instId:%d uid:%d)", id, clust, inst,
             uid);
  }
};
struct SubsKind {
  typedef BcmPSubsCTX_ Ctx;
  typedef BcmPSubsCtxMgr Tbl;
  static constexpr B_bcsmType kType = BCSM_TYPE_subs;
  static constexpr const char* kMgr = "TORQ_SUBS_CTX_MGR";
  static constexpr const char* kPfx = "subsCtxId";
  static BcmBcsmId& id(Ctx* c) { return c->mBcsm.mCtxId; }
  static Tbl* tbl(BcmPcscfCtxMgr* s) { return s->mSubsCtxMgr; }
  static void logNew(BcmBcsmId id, xui8 clust, xui8 inst, xi32 uid) {
    TORQ_LOG(L_DEB1, kSrc, "subsCtxId:0x%lx) new BcmPSubsCTX created.(clustId:%d instId:%d uid:%d)", id, clust, inst,
             uid);
  }
};

// The kind's table of the store, or NULL with the store's line.
template <class K>
typename K::Tbl* kindTbl() {
  // Separate lines tell a missing store ("BCM_PCSCF_CTX_MGR is NULL") from a missing table of one
  // kind (its kMgr name).
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr) return nullptr;
  typename K::Tbl* t = K::tbl(s);
  if (t == nullptr) TORQ_LOG(L_MAJ, kSrc, "%s is NULL", K::kMgr);
  return t;
}

// Reserves a slot in cluster clustId's part with mPreSet, which returns the slot number in uid. It
// then zeroes the whole record, builds the id from the kind's type, cluster, instance and slot,
// stores it and sets mUsed. *pp is written only on success.
template <class K>
Boolean allocShm(const char* fn, const char* outName, xui8 clustId, xui8 instId, typename K::Ctx** pp) {
  TorqFnLog fl(kSrc, fn);
  if (pp == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", outName);
    return uFalse;
  }
  typename K::Tbl* t = kindTbl<K>();
  if (t == nullptr) return uFalse;
  xi32 uid = 0;
  typename K::Ctx* ctx = nullptr;
  // A uTrue with no record also counts as failure; errorData.string holds the table's error text.
  if (t->mPreSet(clustId, &uid, &ctx, nullptr) != uTrue || ctx == nullptr) {
    TORQ_LOG(L_MAJ, kSrc, "FAIL %s->mPreSet err(%s)", K::kMgr, errorData.string);
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "%s->mGetHoldEleNum(%d) = %d", K::kMgr, clustId, t->mGetHoldEleNum(clustId));
  // A reused slot still holds its former occupant's fields, so the record is cleared before the id
  // is set; clearing afterwards would erase the new id.
  memset(static_cast<void*>(ctx), 0, sizeof(*ctx));
  // The instance is carried only inside the id; the tables look records up by cluster and slot
  // alone.
  const BcmBcsmId id = bcmUtilMakeBcmBcsmId(K::kType, clustId, instId, uid);
  K::id(ctx) = id;
  ctx->mUsed = uTrue;
  K::logNew(id, clustId, instId, uid);
  *pp = ctx;
  return uTrue;
}

// The record at the id's slot when it is in use and carries that very id.
template <class K>
Boolean findShm(BcmBcsmId id, typename K::Ctx** pp) {
  // The lookup uses only the cluster and slot taken from id. If id's context was freed and the
  // slot given to another, mFind still returns a record, and the comparison below is what refuses
  // it.
  typename K::Tbl* t = kindTbl<K>();
  if (t == nullptr) return uFalse;
  typename K::Ctx* ctx = nullptr;
  if (t->mFind(bcmUtilGetClustId(id), bcmUtilGetUId(id), &ctx, nullptr) != uTrue || ctx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s:0x%lx) FAIL %s->mFind err(%s)", K::kPfx, id, K::kMgr, errorData.string);
    return uFalse;
  }
  // The stored id must equal the asked one in every part (type, cluster, instance, slot),
  // otherwise the slot belongs to another context now.
  if (K::id(ctx) != id) {
    TORQ_LOG(L_MIN, kSrc, "%s:0x%lx) FAIL stale id(0x%lx)", K::kPfx, id, K::id(ctx));
    return uFalse;
  }
  *pp = ctx;
  return uTrue;
}

// Argument checks in front of findShm for the public find functions. Id 0 is refused because it is
// what releaseShm leaves in a freed record, so it never names a live context.
template <class K>
Boolean findShmFn(const char* fn, const char* outName, const char* idName, BcmBcsmId id, typename K::Ctx** pp) {
  TorqFnLog fl(kSrc, fn);
  if (pp == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", outName);
    return uFalse;
  }
  if (id == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", idName);
    return uFalse;
  }
  return findShm<K>(id, pp);
}

// Returns the slot to its table through mReset (cluster and slot from the stored id), then clears
// mUsed and the id. ctx must not be NULL.
template <class K>
void releaseShm(typename K::Ctx* ctx) {
  typename K::Tbl* t = kindTbl<K>();
  const BcmBcsmId id = K::id(ctx);
  if (t != nullptr && t->mReset(bcmUtilGetClustId(id), bcmUtilGetUId(id)) != uTrue)
    TORQ_LOG(L_MAJ, kSrc, "%s:0x%lx) FAIL %s->mReset err(%s)", K::kPfx, id, K::kMgr, errorData.string);
  // A failed release still clears the record: the caller is done with it.
  ctx->mUsed = uFalse;
  // With the id zeroed, a later find of the old id fails the stale check even while the record
  // stays readable.
  K::id(ctx) = 0;
}

// A record already freed has mUsed clear, so a second call on the same pointer does nothing.
template <class K>
void freeShmFn(const char* fn, const char* ptrName, typename K::Ctx* ctx) {
  TorqFnLog fl(kSrc, fn);
  if (ctx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", ptrName);
    return;
  }
  if (ctx->mUsed != uTrue) return;
  releaseShm<K>(ctx);
}

// Finding first means a zero, missing or stale id frees nothing, and only a record still in use is
// released.
template <class K>
void freeShmIdFn(const char* fn, BcmBcsmId id) {
  TorqFnLog fl(kSrc, fn);
  if (id == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "ctxId");
    return;
  }
  typename K::Ctx* ctx = nullptr;
  if (findShm<K>(id, &ctx) != uTrue) return;
  if (ctx->mUsed == uTrue) releaseShm<K>(ctx);
}

// Queues the record's element for the mate with mSync. A record with id 0 (freed or never
// allocated) is skipped without a log line.
template <class K>
void syncShmFn(const char* fn, const char* ptrName, typename K::Ctx* ctx) {
  TorqFnLog fl(kSrc, fn);
  if (ctx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", ptrName);
    return;
  }
  const BcmBcsmId id = K::id(ctx);
  if (id == 0) return;
  typename K::Tbl* t = kindTbl<K>();
  if (t == nullptr) return;
  if (t->mSync(bcmUtilGetClustId(id), bcmUtilGetUId(id)) != uTrue)
    TORQ_LOG(L_MAJ, kSrc, "%s:0x%lx) FAIL %s->mSync err(%s)", K::kPfx, id, K::kMgr, errorData.string);
}

// Reads the store without store()'s MAJ lines, so the debug count after a free adds no error; 0
// when the store or table is missing.
xui32 bindHoldNum(xui8 clustId) {
  BcmPcscfCtxMgr* s = BcmPcscfCtxMgr::sInstance;
  return (s != nullptr && s->mBindCtxMgr != nullptr) ? s->mBindCtxMgr->mGetHoldEleNum(clustId) : 0;
}

// The transaction table has no per-cluster parts, so its operations take the slot alone.
BcmPTrCtxMgr* trTbl() {
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr) return nullptr;
  if (s->mTrCtxMgr == nullptr) TORQ_LOG(L_MAJ, kSrc, "%s is NULL", "TORQ_TR_CTX_MGR");
  return s->mTrCtxMgr;
}

// Same contract as findShm, but looked up by slot only; the cluster and instance parts of ctxId
// take part only in the stale check.
Boolean findTr(BcmBcsmId ctxId, BcmPTrCTX_** pp) {
  TORQ_LOG(L_DEB0, kSrc, "######### ctxId = 0x%lx", ctxId);
  BcmPTrCtxMgr* t = trTbl();
  if (t == nullptr) return uFalse;
  BcmPTrCTX_* ctx = nullptr;
  if (t->mFind(bcmUtilGetUId(ctxId), &ctx, nullptr) != uTrue || ctx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL TORQ_TR_CTX_MGR->mFind err(%s)", ctxId, errorData.string);
    return uFalse;
  }
  if (ctx->mBcsm.mCtxId != ctxId) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL stale id(0x%lx)", ctxId, ctx->mBcsm.mCtxId);
    return uFalse;
  }
  *pp = ctx;
  return uTrue;
}

// Like releaseShm: reads the id before clearing it, resets the slot by slot number only, and
// clears the record even when mReset fails.
void releaseTr(BcmPTrCTX_* ctx) {
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  TORQ_LOG(L_DEB0, kSrc, "######### ctxId = 0x%lx", id);
  BcmPTrCtxMgr* t = trTbl();
  if (t != nullptr && t->mReset(bcmUtilGetUId(id)) != uTrue)
    TORQ_LOG(L_MAJ, kSrc, "trCtxId:0x%lx) FAIL TORQ_TR_CTX_MGR->mReset err(%s)", id, errorData.string);
  ctx->mUsed = uFalse;
  ctx->mBcsm.mCtxId = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Transactions.

Boolean torqAllocTrCtx(xui8 clustId, xui8 instId, BcmPTrCTX_** ppTrCtx, Boolean isREGISTER) {
  TorqFnLog fl(kSrc, "torqAllocTrCtx");
  if (ppTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "ppTrCtx");
    return uFalse;
  }
  BcmPTrCtxMgr* t = trTbl();
  if (t == nullptr) return uFalse;
  xi32 uid = 0;
  BcmPTrCTX_* ctx = nullptr;
  // No cluster argument: one table serves all clusters, and the cluster goes into the id only.
  if (t->mPreSet(&uid, &ctx, nullptr, nullptr) != uTrue || ctx == nullptr) {
    TORQ_LOG(L_MAJ, kSrc, "FAIL TORQ_TR_CTX_MGR->mPreSet err(%s)", errorData.string);
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "TORQ_TR_CTX_MGR->mGetHoldEntryNum() = %d", t->mGetHoldEntryNum());
  memset(static_cast<void*>(ctx), 0, sizeof(*ctx));
  // A REGISTER and another transaction differ only in the type part of the id; both live in the
  // same table.
  const BcmBcsmId id =
      bcmUtilMakeBcmBcsmId(isREGISTER == uTrue ? BCSM_TYPE_reg : BCSM_TYPE_tr, clustId, instId, uid);
  ctx->mBcsm.mCtxId = id;
  ctx->mUsed = uTrue;
  TORQ_LOG(L_DEB1, kSrc, "trCtxId:0x%lx %lu) new BcmPTrCTX created.(clustId:%d instId:%d uid:%d)", id, id, clustId,
           instId, uid);
  *ppTrCtx = ctx;
  return uTrue;
}

Boolean torqFindTrCtx(BcmBcsmId ctxId, BcmPTrCTX_** ppTrCtx) {
  TorqFnLog fl(kSrc, "torqFindTrCtx");
  if (ppTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "ppTrCtx");
    return uFalse;
  }
  if (ctxId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "ctxId");
    return uFalse;
  }
  return findTr(ctxId, ppTrCtx);
}

void torqFreeTrCtx(BcmPTrCTX_* pTrCtx) {
  TorqFnLog fl(kSrc, "torqFreeTrCtx");
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTrCtx");
    return;
  }
  // mUsed clear means already freed, so repeated frees are no-ops.
  if (pTrCtx->mUsed != uTrue) return;
  releaseTr(pTrCtx);
}

void torqFreeTrCtx(BcmBcsmId ctxId) {
  TorqFnLog fl(kSrc, "torqFreeTrCtx");
  if (ctxId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "ctxId");
    return;
  }
  BcmPTrCTX_* ctx = nullptr;
  // Only a context found under the whole id, still in use, is released.
  if (findTr(ctxId, &ctx) == uTrue && ctx->mUsed == uTrue) releaseTr(ctx);
}

// ---------------------------------------------------------------------------
// Bindings.

Boolean torqAllocBindCtx(xui8 clustId, xui8 instId, BcmPBindCTX_** ppBindCtx) {
  return allocShm<BindKind>("torqAllocBindCtx", "ppBindCtx", clustId, instId, ppBindCtx);
}

Boolean torqFindBindCtx(BcmBcsmId bindId, BcmPBindCTX_** ppBindCtx) {
  return findShmFn<BindKind>("torqFindBindCtx", "ppBindCtx", "bindId", bindId, ppBindCtx);
}

void torqFreeBindCtx(BcmPBindCTX_* pBindCtx) {
  TorqFnLog fl(kSrc, "torqFreeBindCtx");
  if (pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return;
  }
  if (pBindCtx->mUsed != uTrue) return;
  // The cluster is read before releaseShm zeroes mBindId; it is needed for the hold count logged
  // afterwards.
  const xui8 clustId = bcmUtilGetClustId(pBindCtx->mBindId);
  TORQ_LOG(L_DEB3, kSrc, "mBindId = %lu", pBindCtx->mBindId);
  releaseShm<BindKind>(pBindCtx);
  TORQ_LOG(L_DEB3, kSrc, "CTX HoldNum = %d", bindHoldNum(clustId));
}

void torqFreeBindCtx(BcmBcsmId bindId) {
  TorqFnLog fl(kSrc, "torqFreeBindCtx");
  if (bindId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "bindId");
    return;
  }
  BcmPBindCTX_* ctx = nullptr;
  if (findShm<BindKind>(bindId, &ctx) != uTrue) return;
  // This form logs the given id, since the record's own id is cleared by the release.
  TORQ_LOG(L_DEB3, kSrc, "mBindId = %lu", bindId);
  if (ctx->mUsed == uTrue) releaseShm<BindKind>(ctx);
  TORQ_LOG(L_DEB3, kSrc, "CTX HoldNum = %d", bindHoldNum(bcmUtilGetClustId(bindId)));
}

// Restore path: mISet copies the whole record into the slot its mBindId names (cluster and slot of
// that id), with no id built here.
Boolean torqSetBindCtx(BcmPBindCTX_* pBindCtx) {
  TorqFnLog fl(kSrc, "torqSetBindCtx");
  if (pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return uFalse;
  }
  const BcmBcsmId id = pBindCtx->mBindId;
  if (id == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "pBindCtx->mBindId");
    return uFalse;
  }
  BcmPBindCtxMgr* t = kindTbl<BindKind>();
  if (t == nullptr) return uFalse;
  // The cluster of the restored id, reused for the hold-count line after the copy.
  const xui8 clustId = bcmUtilGetClustId(id);
  if (t->mISet(clustId, bcmUtilGetUId(id), pBindCtx, nullptr, uFalse) != uTrue) {
    TORQ_LOG(L_MAJ, kSrc, "bindCtxId:0x%lx) FAIL TORQ_BIND_CTX_MGR->mISet err(%s)", id, errorData.string);
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "bindCtxId:0x%lx) OK TORQ_BIND_CTX_MGR->mISet", id);
  TORQ_LOG(L_DEB3, kSrc, "CTX HoldNum = %d", bindHoldNum(clustId));
  return uTrue;
}

// ---------------------------------------------------------------------------
// Calls and subscriptions.

Boolean torqAllocCallCtx(xui8 clustId, xui8 instId, BcmPCallCTX_** ppCallCtx) {
  return allocShm<CallKind>("torqAllocCallCtx", "ppCallCtx", clustId, instId, ppCallCtx);
}
Boolean torqFindCallCtx(BcmBcsmId ctxId, BcmPCallCTX_** ppCallCtx) {
  return findShmFn<CallKind>("torqFindCallCtx", "ppCallCtx", "ctxId", ctxId, ppCallCtx);
}
// Calls and subscriptions use the shared templates unchanged; only bindings add hold-count lines
// and a restore.
void torqFreeCallCtx(BcmPCallCTX_* pCallCtx) { freeShmFn<CallKind>("torqFreeCallCtx", "pCallCtx", pCallCtx); }
void torqFreeCallCtx(BcmBcsmId ctxId) { freeShmIdFn<CallKind>("torqFreeCallCtx", ctxId); }
void torqSyncCallCtx(BcmPCallCTX_* pCallCtx) { syncShmFn<CallKind>("torqSyncCallCtx", "pCallCtx", pCallCtx); }

Boolean torqAllocSubsCtx(xui8 clustId, xui8 instId, BcmPSubsCTX_** ppSubsCtx) {
  return allocShm<SubsKind>("torqAllocSubsCtx", "ppSubsCtx", clustId, instId, ppSubsCtx);
}
Boolean torqFindSubsCtx(BcmBcsmId ctxId, BcmPSubsCTX_** ppSubsCtx) {
  return findShmFn<SubsKind>("torqFindSubsCtx", "ppSubsCtx", "ctxId", ctxId, ppSubsCtx);
}
void torqFreeSubsCtx(BcmPSubsCTX_* pSubsCtx) { freeShmFn<SubsKind>("torqFreeSubsCtx", "pSubsCtx", pSubsCtx); }
void torqFreeSubsCtx(BcmBcsmId ctxId) { freeShmIdFn<SubsKind>("torqFreeSubsCtx", ctxId); }
void torqSyncSubsCtx(BcmPSubsCTX_* pSubsCtx) { syncShmFn<SubsKind>("torqSyncSubsCtx", "pSubsCtx", pSubsCtx); }
