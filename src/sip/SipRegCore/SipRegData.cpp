// Binding rows, finds, removal and the two hashes of the registration core.
#include "SipRegData.h"

#include <sys/time.h>

#include <cstring>

#include "GenErr.h"
#include "SipMsgApi.h"
#include "SipRegApi.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipRegTimer.h"
#include "SipRegUtil.h"
#include "SipTrsApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipRegData";

bool sEmpty(const char* s) { return s == nullptr || s[0] == '\0'; }

// The two hashes share every operation; the traits give table and texts.
struct AorTraits {
  typedef AorShmHash Hash;
  typedef SipRegAor2Bind Value;
  static Hash* sTable(SipRegCtxMgr* m) { return m->mAorShmHash; }
  static char* sKeyOf(Value* v) { return v->mAor; }
  static constexpr const char* kTbl = "REG_AOR_HASH";
  static constexpr const char* kKey = "aor";
};
struct PridTraits {
  typedef PridShmHash Hash;
  typedef SipRegPrid2Bind Value;
  static Hash* sTable(SipRegCtxMgr* m) { return m->mPridShmHash; }
  static char* sKeyOf(Value* v) { return v->mPrid; }
  static constexpr const char* kTbl = "REG_PRID_HASH";
  static constexpr const char* kKey = "prid";
};

// The key as the hashes take it: the text cut to 127 characters, its length.
struct HashKey {
  char mText[SIP_REG_URI_LEN];
  xui32 mLen;
  explicit HashKey(const char* text) : mText(), mLen(0) {
    // sipCopyText bounds the copy by the buffer size. mLen is the length of the copied text, so
    // keys longer than the buffer hash and compare on their cut form only.
    sipCopyText(mText, sizeof(mText), text);
    mLen = static_cast<xui32>(strlen(mText));
  }
};

template <class T>
Boolean sGetHashValue(const char* key, uint8_t clustId, typename T::Value** ppValue) {
  SipRegCtxMgr* m = sipRegTables();
  // *ppValue is written only on success. On any failure the caller's pointer keeps its prior
  // value.
  if (m == nullptr || sEmpty(key) || ppValue == nullptr) return uFalse;
  HashKey k(key);
  typename T::Value* v = nullptr;
  // The returned pointer refers to the entry inside the shared hash. Callers that change mBindList
  // or mBindCnt change the shared entry directly.
  if (T::sTable(m)->mLookup(clustId, k.mText, k.mLen, &v, nullptr, nullptr, uFalse) != uTrue || v == nullptr) {
    SIP_REG_DEB3(kSrc, "FAIL %s->mLookup(clustId:%d %s:%s)", T::kTbl, clustId, T::kKey, k.mText);
    return uFalse;
  }
  SIP_REG_DEB3(kSrc, "OK %s->mLookup(clustId:%d %s:%s) bindCnt:%d", T::kTbl, clustId, T::kKey, k.mText,
               v->mBindCnt);
  *ppValue = v;
  return uTrue;
}

// The checks of an insertion or deletion; the store, or null.
template <class T>
SipRegCtxMgr* sHashArgs(SipRegBindId bindId, const char* key) {
  if (bindId == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return nullptr;
  }
  if (sEmpty(key)) {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", T::kKey);
    return nullptr;
  }
  return sipRegTables();
}

template <class T>
Boolean sInsertHash(SipRegBindId bindId, const char* key, uint8_t clustId) {
  SIP_REG_FUNC(kSrc);
  SipRegCtxMgr* m = sHashArgs<T>(bindId, key);
  if (m == nullptr) return uFalse;
  typename T::Value* v = nullptr;
  // When an entry exists, a second insertion of the same id returns uTrue and leaves the count
  // unchanged. Otherwise the first zero slot is used. For example, inserting C into [A,0,B,0] with
  // count 2 gives [A,C,B,0] with count 3.
  if (sGetHashValue<T>(key, clustId, &v) == uTrue) {
    int freeSlot = -1;
    for (xui32 i = 0; i < SIP_REG_MAX_BIND_PER_KEY; ++i) {
      if (v->mBindList[i] == bindId) return uTrue;
      if (v->mBindList[i] == 0 && freeSlot < 0) freeSlot = static_cast<int>(i);
    }
    // A count that says full, or a list without a free slot (a row written
    // by another process), both mean no room.
    if (v->mBindCnt >= SIP_REG_MAX_BIND_PER_KEY || freeSlot < 0) {
      SIP_REG_MIN(kSrc, "bindId:0x%lx) too many binding (%s:%s)", bindId, T::kKey, key);
      return uFalse;
    }
    v->mBindList[freeSlot] = bindId;
    ++v->mBindCnt;
    return uTrue;
  }
  HashKey k(key);
  typename T::Value nv;
  memset(&nv, 0, sizeof(nv));
  // The whole zero-padded buffer is copied into the value's key, so the stored key text matches
  // the one used for the hash lookup.
  memcpy(T::sKeyOf(&nv), k.mText, sizeof(k.mText));
  nv.mBindCnt = 1;
  nv.mBindList[0] = bindId;
  // mInsert reports failure as a null return. A full table or a failed insert leaves no entry, and
  // the binding is not listed under this key.
  if (T::sTable(m)->mInsert(clustId, k.mText, k.mLen, &nv, nullptr, nullptr) == nullptr) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL %s->mInsert(%s:%s err:%s)", bindId, T::kTbl, T::kKey, k.mText,
                errorData.string);
    return uFalse;
  }
  return uTrue;
}

template <class T>
Boolean sDeleteHash(SipRegBindId bindId, const char* key, uint8_t clustId) {
  SIP_REG_FUNC(kSrc);
  SipRegCtxMgr* m = sHashArgs<T>(bindId, key);
  if (m == nullptr) return uFalse;
  typename T::Value* v = nullptr;
  // A missing entry or an empty entry counts as already removed, so deletion is idempotent.
  if (sGetHashValue<T>(key, clustId, &v) != uTrue || v->mBindCnt == 0) return uTrue;
  // Only the first slot holding bindId is cleared. An id that is not in the list leaves the count
  // unchanged.
  for (xui32 i = 0; i < SIP_REG_MAX_BIND_PER_KEY; ++i) {
    if (v->mBindList[i] != bindId) continue;
    v->mBindList[i] = 0;
    --v->mBindCnt;
    break;
  }
  // The entry is removed once its last binding goes. A failed delete is only logged, and the call
  // still returns uTrue.
  if (v->mBindCnt == 0) {
    HashKey k(key);
    if (T::sTable(m)->mDelete(clustId, k.mText, k.mLen, nullptr) != uTrue)
      SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL %s->mDelete(%s:%s err:%s)", bindId, T::kTbl, T::kKey, k.mText,
                  errorData.string);
  }
  return uTrue;
}

// Copy of an AOR entry's slots: removals during a walk may zero slots or
// delete the entry under it.
struct SlotSnapshot {
  SipRegBindId mIds[SIP_REG_MAX_BIND_PER_KEY];
  explicit SlotSnapshot(const SipRegAor2Bind* v) { memcpy(mIds, v->mBindList, sizeof(mIds)); }
};

// uTrue while the AOR still has an entry with a binding in it.
bool sAorStillListed(const char* aor, uint8_t clustId) {
  SipRegAor2Bind* v = nullptr;
  return sipRegGetAor2Bind(aor, clustId, &v) == uTrue && v->mBindCnt > 0;
}

const char* sKeyOfBinding(SipRegBindCtx* b, int keyType, xui32* width) {
  switch (keyType) {
    // width is the fixed size of the row field, which the comparison uses as its bound. For an
    // unknown keyType the function returns null and width is left untouched.
    case sipRegKeyType_CanContact:
      *width = sizeof(b->canContact);
      return b->canContact;
    case sipRegKeyType_Prid:
      *width = sizeof(b->prid);
      return b->prid;
    case sipRegKeyType_CallId:
      *width = sizeof(b->sipCallId);
      return b->sipCallId;
    default:
      return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows.

Boolean sipRegGetBindCtx(uint8_t clustId, uint8_t instId, SipRegBindCtx** ppBindCtx) {
  SIP_REG_FUNC(kSrc);
  if (ppBindCtx == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "ppBindCtx");
    return uFalse;
  }
  SipRegCtxMgr* m = sipRegTables();
  if (m == nullptr) return uFalse;
  xi32 uid = 0;
  SipRegBindCtx* row = nullptr;
  // mPreSet hands out a uid and a row in the cluster's part. The row is zeroed here before the ids
  // are written, so nothing from a previous occupant survives.
  if (m->mBindShmUId->mPreSet(clustId, &uid, &row, nullptr) != uTrue || row == nullptr) {
    SIP_REG_MAJ(kSrc, "FAIL REG_BIND_UID->mPreSet err(%s)", errorData.string);
    return uFalse;
  }
  memset(row, 0, sizeof(*row));
  row->clustId = clustId;
  row->instId = instId;
  struct timeval now;
  gettimeofday(&now, nullptr);
  // The id combines cluster, instance, current seconds and uid. A later binding that reuses the
  // same uid gets a different id whenever the seconds differ.
  row->bindId = sipRegMakeBindId(clustId, instId, static_cast<xui32>(now.tv_sec), static_cast<xui32>(uid));
  SIP_REG_DEB1(kSrc, "bindId:0x%lx %lu) new SipRegBindCtx created.(clustId:%d instId:%d uid:%d)", row->bindId,
               row->bindId, clustId, instId, uid);
  *ppBindCtx = row;
  return uTrue;
}

Boolean sipRegSetBindCtx(uint8_t clustId, int uid, const SipRegBindCtx* pBindCtx) {
  SIP_REG_FUNC(kSrc);
  if (pBindCtx == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBindCtx");
    return uFalse;
  }
  SipRegCtxMgr* m = sipRegTables();
  if (m == nullptr) return uFalse;
  // The caller chooses the uid. The row's bindId is written as given and not compared with that
  // uid.
  if (m->mBindShmUId->mISet(clustId, uid, pBindCtx, nullptr, uFalse) != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL REG_BIND_UID->mISet(clustId:%d uid:%d bindId:0x%lx) err(%s)", clustId, uid,
                pBindCtx->bindId, errorData.string);
    return uFalse;
  }
  SIP_REG_DEB1(kSrc, "bindId:0x%lx %lu) new SipRegBindCtx set.(clustId:%d uid:%d)", pBindCtx->bindId,
               pBindCtx->bindId, clustId, uid);
  return uTrue;
}

Boolean sipRegFindBindCtx(SipRegBindId bindId, SipRegBindCtx** ppBindCtx) {
  if (bindId == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  if (ppBindCtx == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "ppBindCtx");
    return uFalse;
  }
  SipRegCtxMgr* m = sipRegTables();
  if (m == nullptr) return uFalse;
  SIP_REG_DEB1(kSrc, "bindId:0x%lx %lu) sipRegFindBindCtx::clustId(%d) instId(%d) uid(%d)", bindId, bindId,
               sipRegIdClust(bindId), sipRegIdInst(bindId), static_cast<int>(sipRegIdUid(bindId)));
  SipRegBindCtx* row = nullptr;
  // The cluster and uid are decoded from the id and used to find the row directly, without a hash
  // lookup.
  if (m->mBindShmUId->mFind(sipRegIdClust(bindId), static_cast<xi32>(sipRegIdUid(bindId)), &row, nullptr) != uTrue ||
      row == nullptr) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL REG_BIND_UID->mFind", bindId);
    return uFalse;
  }
  // The uid may now hold a newer binding. The full id comparison rejects such a stale id even
  // though the row exists.
  if (row->bindId != bindId) {
    SIP_REG_MIN(kSrc, "bindId differenct bindId(%lu VS %lu)", row->bindId, bindId);
    return uFalse;
  }
  *ppBindCtx = row;
  return uTrue;
}

Boolean sipRegFindBindCtx(uint8_t clustId, const char* aor, const char* key, int keyType,
                          SipRegBindCtx** ppBindCtx) {
  SIP_REG_FUNC(kSrc);
  if (sEmpty(aor) || sEmpty(key) || ppBindCtx == nullptr) return uFalse;
  SipRegAor2Bind* v = nullptr;
  if (sipRegGetAor2Bind(aor, clustId, &v) != uTrue) {
    SIP_REG_INFO(kSrc, "FAIL sipRegGetAor2Bind(aor:%s clustId:%d)", aor, clustId);
    return uFalse;
  }
  SIP_REG_DEB3(kSrc, "OK sipRegGetAor2Bind(clustId:%d aor:%s) bindCnt:%d", clustId, aor, v->mBindCnt);
  if (v->mBindCnt == 0) {
    SIP_REG_MIN(kSrc, "any binding(aor:%s clustId:%d) is not existed", aor, clustId);
    return uFalse;
  }
  // The walk uses the copy because removing a stale id below can clear slots in, or delete, the
  // shared entry v.
  SlotSnapshot snap(v);
  for (SipRegBindId id : snap.mIds) {
    if (id == 0) continue;
    SipRegBindCtx* b = nullptr;
    if (sipRegFindBindCtx(id, &b) != uTrue) {
      SIP_REG_MIN(kSrc, "invalid bindId(0x%lx). bindId(0x%lx) exists in AorHashTable but not in BindCtx", id, id);
      // An id that no longer resolves to a row is dropped from this AOR. The walk stops once the
      // AOR has no bindings left, since v may be gone.
      sipRegDeleteAorHash(id, aor, clustId);
      if (!sAorStillListed(aor, clustId)) break;
      continue;
    }
    xui32 width = 0;
    const char* k = sKeyOfBinding(b, keyType, &width);
    // An unknown keyType ends the search at the first live binding with uFalse, without checking
    // the others.
    if (k == nullptr) {
      SIP_REG_MIN(kSrc, "invalid keyType(%d)", keyType);
      return uFalse;
    }
    // sipFieldEq is bounded by width because the row's key fields are fixed-width. The log below
    // uses sipFieldLen for the same reason.
    if (sipFieldEq(k, width, key)) {
      SIP_REG_DEB0(kSrc, "OK find binding(clustId:%d aor:%s key:%s)", clustId, aor, key);
      *ppBindCtx = b;
      return uTrue;
    }
    SIP_REG_INFO(kSrc, "key value are different(bindId:0x%lx key:%s targetKey:%.*s)", id, key,
                 static_cast<int>(sipFieldLen(k, width)), k);
  }
  SIP_REG_DEB0(kSrc, "NOK find binding(clustId:%d aor:%s key:%s)", clustId, aor, key);
  return uFalse;
}

// The id form looks the row up first, so a stale or mismatched id fails here and nothing is
// removed.
Boolean sipRegRemoveBindCtx(SipRegBindId bindId, Boolean stopTimer) {
  SIP_REG_FUNC(kSrc);
  if (bindId == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  SipRegBindCtx* b = nullptr;
  if (sipRegFindBindCtx(bindId, &b) != uTrue) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegFindBindCtx", bindId);
    return uFalse;
  }
  return sipRegRemoveBindCtx(b, stopTimer);
}

Boolean sipRegRemoveBindCtx(SipRegBindCtx* pBindCtx, Boolean stopTimer) {
  SIP_REG_FUNC(kSrc);
  if (pBindCtx == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBindCtx");
    return uFalse;
  }
  const SipRegBindId bindId = pBindCtx->bindId;
  if (bindId == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  SipRegCtxMgr* m = sipRegTables();
  if (m == nullptr) return uFalse;
  SIP_REG_DEB1(kSrc, "bindId:0x%lx) sipRegRemoveBindCtx::clustId(%d) instId(%d) uid(%d)", bindId,
               sipRegIdClust(bindId), sipRegIdInst(bindId), static_cast<int>(sipRegIdUid(bindId)));
  // Teardown runs in order: timers, the pending transaction, hash entries, then the row. The hash
  // removals read aor, assocUriList and prid from the row, so they must run before mReset releases
  // it.
  if (stopTimer == uTrue) sipRegCancelTimer(pBindCtx, sipRegTimerId_all);
  if (pBindCtx->reqTrsId != 0) {
    const SipTrsId trsId = pBindCtx->reqTrsId;
    SIP_REG_INFO(kSrc, "terminate the transaction(trsId:0x%lx)", trsId);
    SipEntity* e = SipRegEntity::sInstance->mSipEntity;
    void* ptr = nullptr;
    if (sipTrsGetTrUserPtr(e, trsId, &ptr) == sipRtn_OK) {
      // The id may meanwhile name another transaction: only the binding's
      // own is ended.
      const SipRegBindId owner = static_cast<SipRegBindId>(reinterpret_cast<uintptr_t>(ptr));
      if (owner == bindId) {
        if (sipTermTrs(e, trsId, uTrue) != sipRtn_OK)
          SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipTermTrs(trsId:0x%lx)", bindId, trsId);
      } else {
        SIP_REG_MIN(kSrc, "bindId:0x%lx) trsId(0x%lx) has invalid bindId(0x%lx)", bindId, trsId, owner);
      }
    }
  }
  sipRegDeleteAorsInHash(pBindCtx, uTrue);
  if (pBindCtx->flags.usePrid) {
    char prid[SIP_REG_URI_LEN];
    // The fixed-width prid field is copied into a URI-sized local buffer and passed on as the hash
    // key text.
    sipCopyField(prid, pBindCtx->prid);
    if (sipRegDeletePridHash(bindId, prid, pBindCtx->clustId) != uTrue)
      SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegDataDeletePridHash(prid:%s)", bindId, prid);
  }
  if (pBindCtx->replaceBindId != 0) {
    SipRegBindCtx* old = nullptr;
    // A binding that replaced an older one clears that older binding's isSameUERegistering mark
    // when it goes. A missing old binding is only logged.
    if (sipRegFindBindCtx(pBindCtx->replaceBindId, &old) == uTrue)
      old->flags.isSameUERegistering = 0;
    else
      SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegFindBindCtx(replaceBindId:0x%lx)", bindId,
                  pBindCtx->replaceBindId);
  }
  if (m->mBindShmUId->mReset(sipRegIdClust(bindId), static_cast<xi32>(sipRegIdUid(bindId))) != uTrue) {
    SIP_REG_MAJ(kSrc, "bindId:0x%lx) FAIL REG_BIND_UID->mReset err(%s)", bindId, errorData.string);
    return uFalse;
  }
  // After removal, the caller's pointer carries id 0, so a repeated removal through it stops at
  // the bindId check.
  pBindCtx->bindId = 0;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Hashes.

Boolean sipRegGetAor2Bind(const char* aor, uint8_t clustId, SipRegAor2Bind** ppAor2Bind) {
  return sGetHashValue<AorTraits>(aor, clustId, ppAor2Bind);
}
Boolean sipRegGetPrid2Bind(const char* prid, uint8_t clustId, SipRegPrid2Bind** ppPrid2Bind) {
  return sGetHashValue<PridTraits>(prid, clustId, ppPrid2Bind);
}
Boolean sipRegInsertAorHash(SipRegBindId bindId, const char* aor, uint8_t clustId) {
  return sInsertHash<AorTraits>(bindId, aor, clustId);
}
Boolean sipRegInsertPridHash(SipRegBindId bindId, const char* prid, uint8_t clustId) {
  return sInsertHash<PridTraits>(bindId, prid, clustId);
}
Boolean sipRegDeleteAorHash(SipRegBindId bindId, const char* aor, uint8_t clustId) {
  return sDeleteHash<AorTraits>(bindId, aor, clustId);
}
Boolean sipRegDeletePridHash(SipRegBindId bindId, const char* prid, uint8_t clustId) {
  return sDeleteHash<PridTraits>(bindId, prid, clustId);
}

xui32 sipRegAssocUriCnt(const SipRegAssocUriList* pList) {
  if (pList == nullptr) return 0;
  // The stored count is clamped to the list's capacity, so a count above SIP_REG_MAX_ASSOC_URI
  // walks only SIP_REG_MAX_ASSOC_URI entries.
  return pList->mAssocUriCnt < SIP_REG_MAX_ASSOC_URI ? pList->mAssocUriCnt : SIP_REG_MAX_ASSOC_URI;
}

namespace {

// One walk over the associated URIs for both directions.
Boolean sAorsInHash(SipRegBindCtx* b, Boolean withAor, bool insert) {
  SIP_REG_FUNC(kSrc);
  if (b == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBindCtx");
    return uFalse;
  }
  const SipRegBindId id = b->bindId;
  if (id == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  char aor[SIP_REG_URI_LEN];
  sipCopyField(aor, b->aor);
  const xui32 cnt = sipRegAssocUriCnt(&b->assocUriList);
  for (xui32 i = 0; i < cnt; ++i) {
    char uri[SIP_REG_URI_LEN];
    sipCopyField(uri, b->assocUriList.mAssocUriList[i]);
    if (uri[0] == '\0') continue;
    char can[SIP_REG_URI_LEN];
    xui32 len = 0;
    // Associated URIs are stored in canonical form so that they match the canonical keys used for
    // lookups. A URI that fails to encode is skipped with a log.
    if (sipMsgEncodeSipUri2Canonical(uri, can, sizeof(can), &len, uFalse) != sipRtn_OK) {
      SIP_REG_MIN(kSrc, "FAIL sipMsgEncodeSipUri2Canonical(bindId:0x%lx assocUri:%s)", id, uri);
      continue;
    }
    // A URI equal to the binding's own AOR is skipped here, because the own AOR is handled once
    // below and only when withAor is uTrue.
    if (strcmp(can, aor) == 0) continue;
    if (insert) {
      if (sipRegInsertAorHash(id, can, b->clustId) == uTrue)
        SIP_REG_INFO(kSrc, "OK sipRegInsertAorHash(bindId:0x%lx assocUri:%s canAor:%s)", id, uri, can);
      else
        SIP_REG_MIN(kSrc, "FAIL sipRegInsertAorHash(bindId:0x%lx assocUri:%s canAor:%s)", id, uri, can);
    } else {
      if (sipRegDeleteAorHash(id, can, b->clustId) == uTrue)
        SIP_REG_INFO(kSrc, "OK sipRegDeleteAorHash(bindId:0x%lx assocUri:%s canAor:%s)", id, uri, can);
      else
        SIP_REG_MIN(kSrc, "FAIL sipRegDeleteAorHash(bindId:0x%lx assocUri:%s canAor:%s)", id, uri, can);
    }
  }
  if (withAor != uTrue) return uTrue;
  if (insert) {
    // Only the own AOR's insertion can make the result uFalse. Failures on associated URIs and on
    // deletions are logged and ignored.
    if (sipRegInsertAorHash(id, aor, b->clustId) != uTrue) {
      SIP_REG_MIN(kSrc, "FAIL sipRegInsertAorHash(bindId:0x%lx aor:%s)", id, aor);
      return uFalse;
    }
  } else if (sipRegDeleteAorHash(id, aor, b->clustId) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegDeleteAorHash(bindId:0x%lx aor:%s)", id, aor);
  }
  return uTrue;
}

}  // namespace

Boolean sipRegInsertAorsInHash(SipRegBindCtx* pBindCtx, Boolean doInsBindAor) {
  return sAorsInHash(pBindCtx, doInsBindAor, true);
}
Boolean sipRegDeleteAorsInHash(SipRegBindCtx* pBindCtx, Boolean doDelBindAor) {
  return sAorsInHash(pBindCtx, doDelBindAor, false);
}

Boolean sipClearAuthRegBindCtx(uint8_t clustId, const char* aor, const char* callId, const char* contact,
                               const char* prid) {
  SIP_REG_FUNC(kSrc);
  // The log names the first empty argument, checked in the order aor, callId, contact.
  if (sEmpty(aor) || sEmpty(callId) || sEmpty(contact)) {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", sEmpty(aor) ? "aor" : sEmpty(callId) ? "callId" : "contact");
    return uFalse;
  }
  SipRegAor2Bind* v = nullptr;
  if (sipRegGetAor2Bind(aor, clustId, &v) != uTrue) {
    SIP_REG_INFO(kSrc, "FAIL sipRegGetAor2Bind(aor:%s clustId:%d)", aor, clustId);
    return uTrue;
  }
  if (v->mBindCnt == 0) {
    SIP_REG_MIN(kSrc, "any binding(aor:%s clustId:%d) is not existed", aor, clustId);
    return uFalse;
  }
  int removed = 0;
  SlotSnapshot snap(v);
  for (SipRegBindId id : snap.mIds) {
    if (id == 0) continue;
    SipRegBindCtx* b = nullptr;
    if (sipRegFindBindCtx(id, &b) != uTrue) {
      SIP_REG_MIN(kSrc, "invalid bindId(0x%lx). bindId(0x%lx) exists in AorHashTable but not in BindCtx", id, id);
      sipRegDeleteAorHash(id, aor, clustId);
      if (!sAorStillListed(aor, clustId)) break;
      continue;
    }
    // Bindings with the same Call-ID as the message are kept, as are bindings that have reached
    // sipRegBindState_Registered.
    if (sipFieldEq(b->sipCallId, sizeof(b->sipCallId), callId)) continue;
    const bool unfinished = b->bindState < sipRegBindState_Registered;
    if (unfinished && sipFieldEq(b->canContact, sizeof(b->canContact), contact)) {
      SIP_REG_DEB3(kSrc, "Find Garbage BindCtx[%lu] msg's contact:%s VS bind's contact:%.*s", id, contact,
                   SIP_FLD(b->canContact));
      SipRegCtxRemoveFn fn = SipRegEntity::sInstance->mRegCtxRemoveHandler;
      // For a contact match, the registered remove handler runs first. The binding is then removed
      // only if its id still resolves, because the handler may already have removed it.
      if (fn != nullptr) fn(id);
      // The callback may have removed it already.
      SipRegBindCtx* again = nullptr;
      if (sipRegFindBindCtx(id, &again) == uTrue) sipRegRemoveBindCtx(again, uTrue);
      ++removed;
    } else if (!sEmpty(prid) && unfinished && sipFieldEq(b->prid, sizeof(b->prid), prid)) {
      SIP_REG_DEB3(kSrc, "Find Garbage BindCtx[%lu] msg's prid:%s VS bind's prid:%.*s", id, prid,
                   SIP_FLD(b->prid));
      // For a PRID match, the binding is removed directly without the remove handler. This branch
      // applies only when a prid was given.
      sipRegRemoveBindCtx(id, uTrue);
      ++removed;
    } else {
      continue;
    }
    // Each removal deletes the binding from this AOR's entry, which may delete the entry itself.
    // The walk stops as soon as no bindings remain.
    if (!sAorStillListed(aor, clustId)) break;
  }
  if (removed > 0)
    SIP_REG_DEB0(kSrc, "find binding(clustId:%d aor:%s cnt:%d)", clustId, aor, removed);
  else
    SIP_REG_DEB0(kSrc, "NOK find binding(clustId:%d aor:%s", clustId, aor);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Authentication vectors.

const SipAuthInfo* sipRegCurrAuthInfo(const SipRegBindCtx* pBindCtx) {
  if (pBindCtx == nullptr) return nullptr;
  // An index outside 0..SIP_REG_MAX_AUTH_ITEM-1 yields null rather than a vector.
  const int idx = pBindCtx->multiAuthInfo.mCurrAuthItem;
  if (idx < 0 || idx >= static_cast<int>(SIP_REG_MAX_AUTH_ITEM)) return nullptr;
  return &pBindCtx->multiAuthInfo.mAuthInfo[idx];
}

Boolean sipRegSetAuthBindCtx(SipRegBindCtx* pBindCtx, const SipAuthInfo* pAuthInfo, int nNumItem,
                             int nNumberAuthItem) {
  SIP_REG_FUNC(kSrc);
  if (pBindCtx == nullptr || pAuthInfo == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", pBindCtx == nullptr ? "pBindCtx" : "pAuthInfo");
    return uFalse;
  }
  const SipRegBindId id = pBindCtx->bindId;
  if (id == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  if (pAuthInfo->mPrid[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", "pAuthInfo->mPrid");
    return uFalse;
  }
  if (SIP_REG_ON(L_DEB3)) {
    SIP_REG_DEB3(kSrc, "bindId:0x%lx) authentication info.(%s) AuthItem[%d/%d]", id,
                 STR_SipAuthInfo(pAuthInfo, nullptr, 0), nNumItem + 1, nNumberAuthItem);
  }
  // The binding holds 5 vectors: an index or a count beyond them would
  // write past the list or make later readers step past it.
  if (nNumItem < 0 || nNumItem >= nNumberAuthItem || nNumItem >= static_cast<int>(SIP_REG_MAX_AUTH_ITEM) ||
      nNumberAuthItem > static_cast<int>(SIP_REG_MAX_AUTH_ITEM)) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid auth. AuthItem is overed [%d/%d]", id, nNumItem + 1, nNumberAuthItem);
    return uFalse;
  }
  const SipAuthInfo& a = *pAuthInfo;
  if (a.mQopCnt > 2) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid auth. param (qopCnt:%u)", id, a.mQopCnt);
    return uFalse;
  }
  switch (a.mAlg) {
    case sipDigestAlg_MD5:
    case sipDigestAlg_MD5_sess: {
      // mChosen 1 selects the HA1 text and any other value selects the password. In both cases the
      // chosen text must be non-empty.
      const char* secret = a.u.digestMD5.mChosen == 1 ? a.u.digestMD5.u.mHA1 : a.u.digestMD5.u.mPasswd;
      if (secret[0] == '\0') {
        SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid auth. param (no password)", id);
        return uFalse;
      }
      break;
    }
    case sipDigestAlg_AKAv1_MD5:
    case sipDigestAlg_AKAv1_MD5_sess: {
      const auto& k = a.u.digestAKA;
      if (k.mAuthInfoLen == 0 || k.mXresLen == 0) {
        SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid auth. param (no authInfo or no Xres)", id);
        return uFalse;
      }
      // Each length must fit its own field, so later readers that use these lengths stay inside
      // the arrays.
      if (k.mAuthInfoLen > sizeof(k.mAuthInfo) || k.mXresLen > sizeof(k.mXres) || k.mIkLen > sizeof(k.mIk) ||
          k.mCkLen > sizeof(k.mCk)) {
        SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid auth. param (length over field: authInfo:%u xres:%u ik:%u ck:%u)",
                    id, k.mAuthInfoLen, k.mXresLen, k.mIkLen, k.mCkLen);
        return uFalse;
      }
      break;
    }
    case sipDigestAlg_MD5_KT: {
      const auto& k = a.u.digestMD5KT;
      if (k.mNonceLen == 0 || k.mResponse[0] == '\0') {
        SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid auth. param (no Nonce or no Response)", id);
        return uFalse;
      }
      if (k.mNonceLen > SIP_REG_MAX_KT_NONCE_LEN) {
        SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid auth. param (nonceLen:%u > %u)", id, k.mNonceLen,
                    SIP_REG_MAX_KT_NONCE_LEN);
        return uFalse;
      }
      break;
    }
    // An algorithm outside the listed cases is refused without a log.
    default:
      return uFalse;
  }
  // Every accepted vector resets the current index to 0 and rewrites the count, so storing vector
  // 3 of 5 also makes vector 0 current.
  pBindCtx->multiAuthInfo.mAuthItemNum = static_cast<char>(nNumberAuthItem);
  pBindCtx->multiAuthInfo.mCurrAuthItem = 0;
  if (!sipFieldEq(pBindCtx->prid, sizeof(pBindCtx->prid), a.mPrid)) {
    SIP_REG_INFO(kSrc, "bindId:0x%lx different prid(%.*s/%.*s)", id, SIP_FLD(pBindCtx->prid),
                 SIP_FLD(a.mPrid));
    // The vector's PRID overwrites the row's prid, but the PRID hash is not touched here.
    sipCopyField(pBindCtx->prid, a.mPrid);
  }
  pBindCtx->multiAuthInfo.mAuthInfo[nNumItem] = a;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Counting and backups.

Boolean sipRegGetBindCnt(uint8_t clustId, xui32* pBindCnt) {
  SIP_REG_FUNC(kSrc);
  if (pBindCnt == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBindCnt");
    return uFalse;
  }
  SipRegCtxMgr* m = sipRegTables();
  if (m == nullptr || SipRegEntity::sInstance->mCheckClustId(clustId) != uTrue) return uFalse;
  // The count is read only after mRebuild succeeds for the cluster. A failed rebuild leaves
  // *pBindCnt unset.
  if (m->mBindShmUId->mRebuild(clustId) != uTrue) return uFalse;
  *pBindCnt = m->mBindShmUId->mGetHoldEleNum(clustId);
  return uTrue;
}

Boolean sipRegGetBkpCtx(const SipRegBindCtx* b, SipRegBkpBinding* k) {
  SIP_REG_FUNC(kSrc);
  if (b == nullptr || k == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", b == nullptr ? "pBindCtx" : "pBkpBinding");
    return uFalse;
  }
  // The backup is zeroed first and then filled field by field. Cluster, instance and uid are not
  // stored separately; the restore derives cluster and instance from mBindId.
  memset(k, 0, sizeof(*k));
  k->mBindId = b->bindId;
  sipCopyField(k->mCanContact, b->canContact);
  sipCopyField(k->mAor, b->aor);
  sipCopyField(k->mContact, b->contact);
  k->mContactInfoFlag = b->contactInfoFlag;
  sipCopyField(k->mFromUri, b->fromUri);
  sipCopyField(k->mSipCallId, b->sipCallId);
  k->mCseq = b->cseq;
  sipCopyField(k->mUaInfo, b->uaInfo);
  sipCopyField(k->mPrid, b->prid);
  k->mDefaultRegiExpires = b->defaultRegiExpires;
  k->mMinRegiExpires = b->minRegiExpires;
  k->mMaxRegiExpires = b->maxRegiExpires;
  k->mTimeInfo = b->timeInfo;
  k->mQval = b->qval;
  k->mExpires = b->expires;
  k->mBindState = b->bindState;
  k->mUserPtr = b->userPtr;
  k->mDeRegRsn = b->deRegRsn;
  k->mFlags = b->flags;
  k->mAssocUriList = b->assocUriList;
  sipCopyField(k->mPathList, b->pathList);
  k->mMultiAuthInfo = b->multiAuthInfo;
  sipCopyField(k->mNonce, b->nonce);
  k->mNonceCnt = b->nonceCnt;
  sipCopyField(k->mOpaque, b->opaque);
  return uTrue;
}

Boolean sipRegSetBkpCtx(uint8_t clustId, int uid, const SipRegBkpBinding* k) {
  SIP_REG_FUNC(kSrc);
  if (k == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBkpBinding");
    return uFalse;
  }
  if (SipRegEntity::sInstance == nullptr || SipRegEntity::sInstance->mCheckClustId(clustId) != uTrue)
    return uFalse;
  // A backup is restored only into the cluster encoded in its own bindId.
  if (sipRegIdClust(k->mBindId) != clustId) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) backup of cluster %d refused for cluster %d", k->mBindId,
                sipRegIdClust(k->mBindId), clustId);
    return uFalse;
  }
  SipRegBindCtx b;
  // The row starts zeroed, so fields outside the backup, such as reqTrsId and replaceBindId, are
  // restored as 0.
  memset(&b, 0, sizeof(b));
  b.clustId = sipRegIdClust(k->mBindId);
  b.instId = sipRegIdInst(k->mBindId);
  b.bindId = k->mBindId;
  sipCopyField(b.canContact, k->mCanContact);
  sipCopyField(b.aor, k->mAor);
  sipCopyField(b.contact, k->mContact);
  b.contactInfoFlag = k->mContactInfoFlag;
  sipCopyField(b.fromUri, k->mFromUri);
  sipCopyField(b.sipCallId, k->mSipCallId);
  b.cseq = k->mCseq;
  sipCopyField(b.uaInfo, k->mUaInfo);
  sipCopyField(b.prid, k->mPrid);
  b.defaultRegiExpires = k->mDefaultRegiExpires;
  b.minRegiExpires = k->mMinRegiExpires;
  b.maxRegiExpires = k->mMaxRegiExpires;
  b.timeInfo = k->mTimeInfo;
  b.qval = k->mQval;
  b.expires = k->mExpires;
  b.bindState = k->mBindState;
  b.userPtr = k->mUserPtr;
  b.deRegRsn = k->mDeRegRsn;
  b.flags = k->mFlags;
  b.assocUriList = k->mAssocUriList;
  sipCopyField(b.pathList, k->mPathList);
  b.multiAuthInfo = k->mMultiAuthInfo;
  sipCopyField(b.nonce, k->mNonce);
  b.nonceCnt = k->mNonceCnt;
  sipCopyField(b.opaque, k->mOpaque);
  // The row is written at the uid the caller gives. The hashes are not updated here, so the AOR
  // and PRID entries must be inserted separately.
  return sipRegSetBindCtx(clustId, uid, &b);
}
