// The public-user-id and IP-association indexes of the P-CSCF store.
#include <cstring>

#include "BcmEvt.h"
#include "TorqCtx.h"
#include "TorqCtxPuid.h"
#include "TorqLog.h"

namespace {

// Source name that every log line from this file carries, including those written by the shared
// lookups in TorqCtxPuid.h.
const char kSrc[] = "TorqCtxIdx.cpp";

// uTrue for a non-null, non-empty text; otherwise the DEB2 line names the argument and the result
// is uFalse, so callers chain checks with || and stop at the first bad argument.
Boolean chkText(const char* text, const char* name) {
  if (text != nullptr && text[0] != '\0') return uTrue;
  TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", name);
  return uFalse;
}
// A zero binding id is rejected; the log line names "bindId" whatever the caller's argument is
// called.
Boolean chkId(BcmBcsmId id) {
  if (id != 0) return uTrue;
  TORQ_LOG(L_DEB2, kSrc, "%s is zero", "bindId");
  return uFalse;
}
// Rejects a null output pointer, logging its name at DEB2.
Boolean chkOut(const void* p, const char* name) {
  if (p != nullptr) return uTrue;
  TORQ_LOG(L_DEB2, kSrc, "%s is NULL", name);
  return uFalse;
}
// Both wrappers pass this file's source name to the helpers in TorqCtxPuid.h, so their log lines
// point here rather than to the header.
BcmPPuidHashMgr* puidTbl() { return torqPuidTbl(kSrc); }
Boolean lookupPuid(BcmPPuidHashMgr* t, const char* puid, xui8 clustId, BcmPPuid2Bind_** pp) {
  return torqLookupPuid(kSrc, t, puid, clustId, pp);
}

// The store's IP-association hash, or null with a MAJ line when the store singleton or its hash is
// not set up; each IP-association function here then returns uFalse.
BcmPIPAssocHashMgr* assocTbl() {
  BcmPcscfCtxMgr* s = BcmPcscfCtxMgr::sInstance;
  if (s != nullptr && s->mIPAssocHashMgr != nullptr) return s->mIPAssocHashMgr;
  TORQ_LOG(L_MAJ, kSrc, "%s is NULL", "TORQ_IPASSOC_HASH_MGR");
  return nullptr;
}

// An entry changed in place reaches the mate only when queued: the standby
// must not keep ids the active removed, nor miss ids it added.
void syncPuid(BcmPPuidHashMgr* t, const char* puid, xui8 clustId, BcmBcsmId bindId) {
  // The whole entry under puid is queued, not just the changed id. A failure is only logged: the
  // local change stays, and bindId appears in the log line only.
  if (t->mSync(clustId, puid, bcmPPuidKeyLen(puid)) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_PUID_HASH_MGR->mSync(puid:%s clustId:%u bindId:0x%lx) err(%s)", puid, clustId,
             bindId, errorData.string);
}

// The key is hashed as sizeof(key) raw bytes, so insert, lookup and delete all build it with
// bcmPMakeIPAssocKey from the same two address texts. A miss writes a MIN line, also when the
// insert path only checks whether an entry exists.
Boolean lookupAssoc(BcmPIPAssocHashMgr* t, const BcmPIPAssocKey& key, const char* ueAddr, const char* rmtAddr,
                    xui8 clustId, BcmPIPAssocInfo_** pp) {
  BcmPIPAssocInfo_* e = nullptr;
  if (t->mLookup(clustId, &key, sizeof(key), &e, nullptr, nullptr, uFalse) != uTrue || e == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_IPASSOC_HASH_MGR->mLookup(ueAddr:%s rmtAddr:%s clustId:%u)", ueAddr, rmtAddr,
             clustId);
    return uFalse;
  }
  // On a hit *pp points at the table's own entry, so callers change it in place and must queue it
  // with mSync afterwards.
  TORQ_LOG(L_DEB3, kSrc, "OK TORQ_IPASSOC_HASH_MGR->mLookup(ueAddr:%s rmtAddr:%s clustId:%u)", ueAddr, rmtAddr,
           clustId);
  *pp = e;
  return uTrue;
}

// The memset runs first so every URI slot not written, and the bytes after each copied URI, are
// zero; that zero is what terminates each copied URI.
void fillAssoc(BcmPIPAssocInfo_* e, const BcmPBindCTX_* b) {
  memset(static_cast<void*>(e), 0, sizeof(*e));
  e->mUEAddr = b->mUEAddr;
  e->mRmtAddr = b->mRmtAddr;
  // The count is capped at the table's width: with a cap of 4 and a binding holding 6 URIs, the
  // first 4 are copied and mPAssocURICnt becomes 4.
  const xui32 n = b->mPAssocURICnt < BCM_P_ASSOC_URI_MAX ? b->mPAssocURICnt : BCM_P_ASSOC_URI_MAX;
  e->mPAssocURICnt = static_cast<uint8_t>(n);
  // Each copy takes at most the slot width minus one, so the slot's last byte keeps the zero from
  // the memset.
  for (xui32 i = 0; i < n; ++i)
    memcpy(e->mPAssocURI[i], b->mPAssocURI[i], strnlen(b->mPAssocURI[i], sizeof(e->mPAssocURI[i]) - 1));
  e->mBindId = b->mBindId;
}

}  // namespace

// Adds bindId to puid's list in cluster clustId and creates the entry on first use. A bindId
// already listed is a no-op that returns uTrue. uFalse for a bad argument, a missing table, a full
// list or a failed insert.
Boolean torqInsertPuidHash(const char* puid, xui8 clustId, BcmBcsmId bindId) {
  TorqFnLog fl(kSrc, "torqInsertPuidHash");
  if (!chkText(puid, "puid") || !chkId(bindId)) return uFalse;
  BcmPPuidHashMgr* t = puidTbl();
  if (t == nullptr) return uFalse;
  TORQ_LOG(L_DEB3, kSrc, "puid = %s clustId = %d bindId = %lu", puid, clustId, bindId);
  BcmPPuid2Bind_* e = nullptr;
  if (lookupPuid(t, puid, clustId, &e) == uTrue) {
    // All slots are scanned, not just the first mBindCnt, because deletes leave zero holes
    // anywhere in the list.
    for (xui32 i = 0; i < BCM_P_PUID_BIND_MAX; ++i) {
      if (e->mBindIdList[i] == bindId) {
        TORQ_LOG(L_DEB2, kSrc, "puid:%s already inserted.(clustId:%u bindId:0x%lx)", puid, clustId, bindId);
        return uTrue;
      }
    }
    // BCM_P_PUID_BIND_MAX means no slot found; the first zero slot is taken. Example with a width
    // of 3: list {A, 0, B}, count 2 gives slot 1.
    xui32 slot = BCM_P_PUID_BIND_MAX;
    if (e->mBindCnt < BCM_P_PUID_BIND_MAX) {
      for (xui32 i = 0; i < BCM_P_PUID_BIND_MAX && slot == BCM_P_PUID_BIND_MAX; ++i)
        if (e->mBindIdList[i] == 0) slot = i;
    }
    // A list without a free slot is full whatever its count says.
    if (slot == BCM_P_PUID_BIND_MAX) {
      TORQ_LOG(L_MIN, kSrc, "PUID(%s) have too many bindings", puid);
      return uFalse;
    }
    e->mBindIdList[slot] = bindId;
    // The count rises with each stored id; torqDeletePuidHash lowers it and drops the whole entry
    // when it reaches zero.
    e->mBindCnt = static_cast<uint8_t>(e->mBindCnt + 1);
    TORQ_LOG(L_DEB3, kSrc, "i = %d mBindCnt = %d", slot, e->mBindCnt);
    // An existing entry changed in place is queued here; the new-entry branch below adds through
    // mInsert and makes no mSync call.
    syncPuid(t, puid, clustId, bindId);
  } else {
    BcmPPuid2Bind_ n;
    // Zeroing makes every unused slot 0, the empty marker both the duplicate scan and the
    // free-slot search rely on.
    memset(&n, 0, sizeof(n));
    n.mBindCnt = 1;
    n.mBindIdList[0] = bindId;
    if (t->mInsert(clustId, puid, bcmPPuidKeyLen(puid), &n, nullptr, nullptr) == nullptr) {
      TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_PUID_HASH_MGR->mInsert(puid:%s clustId:%u bindId:0x%lx) err(%s)", puid,
               clustId, bindId, errorData.string);
      return uFalse;
    }
  }
  TORQ_LOG(L_DEB2, kSrc, "OK puid:%s inserted.(clustId:%u bindId:0x%lx)", puid, clustId, bindId);
  return uTrue;
}

// A missing puid, an empty entry or an unlisted bindId all return uTrue. Removing the last id
// deletes the entry; otherwise the changed entry is queued. A failed mDelete is only logged.
Boolean torqDeletePuidHash(const char* puid, xui8 clustId, BcmBcsmId bindId) {
  TorqFnLog fl(kSrc, "torqDeletePuidHash");
  if (!chkText(puid, "puid") || !chkId(bindId)) return uFalse;
  BcmPPuidHashMgr* t = puidTbl();
  if (t == nullptr) return uFalse;
  BcmPPuid2Bind_* e = nullptr;
  if (lookupPuid(t, puid, clustId, &e) != uTrue || e->mBindCnt == 0) return uTrue;
  // Only the first matching slot is cleared; torqInsertPuidHash never stores an id twice.
  for (xui32 i = 0; i < BCM_P_PUID_BIND_MAX; ++i) {
    if (e->mBindIdList[i] != bindId) continue;
    e->mBindIdList[i] = 0;
    e->mBindCnt = static_cast<uint8_t>(e->mBindCnt - 1);
    if (e->mBindCnt == 0) {
      if (t->mDelete(clustId, puid, bcmPPuidKeyLen(puid), nullptr) != uTrue)
        TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_PUID_HASH_MGR->mDelete(puid:%s clustId:%u) err(%s)", puid, clustId,
                 errorData.string);
    } else {
      syncPuid(t, puid, clustId, bindId);
    }
    break;
  }
  return uTrue;
}

// *ppIPAssocInfo is written only on a hit and then points at the table's entry for the address
// pair.
Boolean torqGetIPAssocInfo(const char* ueAddr, const char* rmtAddr, xui8 clustId, BcmPIPAssocInfo_** ppIPAssocInfo) {
  TorqFnLog fl(kSrc, "torqGetIPAssocInfo");
  if (!chkText(ueAddr, "ueAddr") || !chkText(rmtAddr, "rmtAddr") || !chkOut(ppIPAssocInfo, "ppIPAssocInfo"))
    return uFalse;
  BcmPIPAssocHashMgr* t = assocTbl();
  if (t == nullptr) return uFalse;
  BcmPIPAssocKey key;
  bcmPMakeIPAssocKey(&key, ueAddr, rmtAddr);
  return lookupAssoc(t, key, ueAddr, rmtAddr, clustId, ppIPAssocInfo);
}

// The two addresses only form the key; the entry's content, bind id included, comes from the
// binding context found by bindId. An existing entry is overwritten whole and queued, otherwise a
// new one is inserted.
Boolean torqInsertIPAssocHash(const char* ueAddr, const char* rmtAddr, xui8 clustId, BcmBcsmId bindId) {
  TorqFnLog fl(kSrc, "torqInsertIPAssocHash");
  if (!chkText(ueAddr, "ueAddr") || !chkText(rmtAddr, "rmtAddr") || !chkId(bindId)) return uFalse;
  BcmPBindCTX_* b = nullptr;
  // The binding is found before the table is touched, so an unknown bindId fails with the index
  // unchanged.
  if (torqFindBindCtx(bindId, &b) != uTrue) return uFalse;
  BcmPIPAssocHashMgr* t = assocTbl();
  if (t == nullptr) return uFalse;
  BcmPIPAssocKey key;
  bcmPMakeIPAssocKey(&key, ueAddr, rmtAddr);
  BcmPIPAssocInfo_* e = nullptr;
  if (lookupAssoc(t, key, ueAddr, rmtAddr, clustId, &e) == uTrue) {
    // Overwriting replaces the stored bind id too, so the latest binding for an address pair wins.
    fillAssoc(e, b);
    if (t->mSync(clustId, &key, sizeof(key)) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_IPASSOC_HASH_MGR->mSync(ueAddr:%s rmtAddr:%s clustId:%u bindId:0x%lx) err(%s)",
               ueAddr, rmtAddr, clustId, bindId, errorData.string);
      return uFalse;
    }
  } else {
    BcmPIPAssocInfo_ n;
    // fillAssoc zeroes the stack entry whole, so no uninitialised bytes reach mInsert.
    fillAssoc(&n, b);
    e = t->mInsert(clustId, &key, sizeof(key), &n, nullptr, nullptr);
    if (e == nullptr) {
      TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_IPASSOC_HASH_MGR->mInsert(ueAddr:%s rmtAddr:%s clustId:%u bindId:0x%lx) err(%s)",
               ueAddr, rmtAddr, clustId, bindId, errorData.string);
      return uFalse;
    }
  }
  // e is the table's entry in both branches, so the dump shows what was stored.
  TORQ_LOG(L_DEB3, kSrc, "::::::: INSERT IPAssocInfo(bindId:0x%lx %lu) :::::::\n%s\n", bindId, bindId,
           STR_BcmPIPAssocInfo(e));
  TORQ_LOG(L_MIN, kSrc, "OK TORQ_IPASSOC_HASH_MGR->mInsert(ueAddr:%s rmtAddr:%s clustId:%u bindId:0x%lx %lu)", ueAddr,
           rmtAddr, clustId, bindId, bindId);
  return uTrue;
}

// The entry is removed by address pair alone; bindId is only checked for zero. A miss and a failed
// mDelete both still return uTrue.
Boolean torqDeleteIPAssocHash(const char* ueAddr, const char* rmtAddr, xui8 clustId, BcmBcsmId bindId) {
  TorqFnLog fl(kSrc, "torqDeleteIPAssocHash");
  if (!chkText(ueAddr, "ueAddr") || !chkText(rmtAddr, "rmtAddr") || !chkId(bindId)) return uFalse;
  BcmPIPAssocHashMgr* t = assocTbl();
  if (t == nullptr) return uFalse;
  BcmPIPAssocKey key;
  bcmPMakeIPAssocKey(&key, ueAddr, rmtAddr);
  BcmPIPAssocInfo_* e = nullptr;
  if (lookupAssoc(t, key, ueAddr, rmtAddr, clustId, &e) == uTrue) {
    // The entry's own bind id is logged, which may differ from bindId, and the dump is taken
    // before mDelete.
    TORQ_LOG(L_DEB3, kSrc, "::::::: DELETE IPAssocInfo(bindId:0x%lx) :::::::\n%s\n", e->mBindId,
             STR_BcmPIPAssocInfo(e));
    if (t->mDelete(clustId, &key, sizeof(key), nullptr) != uTrue)
      TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_IPASSOC_HASH_MGR->mDelete(ueAddr:%s rmtAddr:%s  clustId:%u) err(%s)", ueAddr,
               rmtAddr, clustId, errorData.string);
  }
  return uTrue;
}
