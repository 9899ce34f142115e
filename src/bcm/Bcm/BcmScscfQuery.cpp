// Queries of the S-CSCF store for other processes of the host: the viewer
// store with readers of the SIP registration, subscription and dialog
// segments, and the binding, subscription and count questions over them.
#include <cstring>
#include <new>

#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmScscfCTX.h"
#include "BcmUtil.h"
#include "BcmUtilChrg.h"
#include "SipDlgCtx.h"
#include "SipDlgShm.h"
#include "SipRegApi.h"
#include "SipRegCtxMgr.h"
#include "SipSubsApi.h"
#include "SipSubsCtxMgr.h"
#include "SipText.h"
#include "SipUtil.h"

// SIP-side readers that bcmScscfCTXOpen creates and every query below reads. Each stays null until
// its step of the open succeeds.
SipRegCtxMgr* g_RegShmMgr = nullptr;
SipSubsCtxMgr* g_SubsShmMgr = nullptr;
SipDlgShm* g_DlgShmMgr = nullptr;

namespace {

const char kSrc[] = "BcmScscfCTX";

// The store's registration table, or null with its "%s is NULL" line.
BcmSRegCtxMgr* regTable() {
  // Each null check logs its own name through bcmChkNull, so the first missing link is visible in
  // the log.
  BcmScscfCtxMgr* store = BcmScscfCtxMgr::sInstance;
  if (bcmChkNull(kSrc, store, "BCM_SCSCF_CTX_MGR") != uTrue) return nullptr;
  if (bcmChkNull(kSrc, store->mRegMgr, "BCM_SCSCF_CTX_MGR->mRegMgr") != uTrue) return nullptr;
  return store->mRegMgr;
}

// The readers every binding query needs: the store and the binding table.
bool bindTables() {
  // A binding query needs the store's registration table to resolve a context and g_RegShmMgr's
  // UID table to read binding rows.
  if (regTable() == nullptr) return false;
  if (bcmChkNull(kSrc, g_RegShmMgr, "g_RegShmMgr") != uTrue) return false;
  return bcmChkNull(kSrc, g_RegShmMgr->mBindShmUId, "g_RegShmMgr->mBindShmUId") == uTrue;
}

// ... and the hash a query looks its key up in.
template <class Hash>
bool bindReaders(Hash* SipRegCtxMgr::*hash, const char* hashName) {
  // The hash is passed as a pointer to a SipRegCtxMgr member, so one check serves both the AOR and
  // the PRID hash.
  return bindTables() && bcmChkNull(kSrc, g_RegShmMgr->*hash, hashName) == uTrue;
}

// A key text's length within the hash's key area; longer texts are looked
// up whole and found nowhere.
xui32 keyLen(const char* text) { return static_cast<xui32>(strlen(text)); }

// The binding row of bindId and the registration context it names.
bool findBind(const char* fn, xui32 clustId, SipRegBindId bindId, SipRegBindCtx** ppBind, BcmSRegCTX** ppCtx) {
  // The row slot is the low 32 bits of the binding id. For example, 0x0000000500000007 reads slot
  // 7 in the cluster passed in.
  const xi32 slot = static_cast<xi32>(static_cast<xui32>(bindId));
  if (g_RegShmMgr->mBindShmUId->mFind(clustId, slot, ppBind, nullptr) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> :  bindUId->mFind(%u, %u) fail. err(%s)", fn, clustId, static_cast<xui32>(slot),
            errorData.string);
    return false;
  }
  // Callers must have passed bindTables. The row's userPtr holds the registration id, whose UID
  // finds the context in the same cluster.
  const BcmBcsmId regId = static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>((*ppBind)->userPtr));
  const xi32 uid = bcmUtilGetUId(regId);
  if (BcmScscfCtxMgr::sInstance->mRegMgr->mFind(clustId, uid, ppCtx, nullptr) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mRegMgr->mFind(%u,%u) fail. err(%s)", fn, clustId, static_cast<xui32>(uid),
            errorData.string);
    return false;
  }
  return true;
}

void fillRegBindInfo(const SipRegBindCtx* b, const BcmSRegCTX* ctx, BcmSRegBindInfo* pInfo) {
  // The whole registration context is copied byte for byte beside the binding's own fields.
  memcpy(static_cast<void*>(&pInfo->mRegCTX), static_cast<const void*>(ctx), sizeof(pInfo->mRegCTX));
  // A row another process writes: the quality value stays 0.
  sipRegFillBindInfo(b, &pInfo->mInfo);
}

// The served clusters: the one asked for, or every one of the store.
xui32 clusters(xui32 clustId, xui32 (&out)[BCM_CSCF_CLUST_MAX]) {
  // out must hold BCM_CSCF_CLUST_MAX ids. Zero expands to the store's configured clusters, clamped
  // to that size.
  if (clustId != 0) {
    out[0] = clustId;
    return 1;
  }
  const BcmScscfParam& p = BcmScscfCtxMgr::sInstance->mParam;
  const xui32 n = p.mClustNum > BCM_CSCF_CLUST_MAX ? BCM_CSCF_CLUST_MAX : p.mClustNum;
  for (xui32 i = 0; i < n; ++i) out[i] = p.mClustIDs[i];
  return n;
}

// The binding lists of one key kind: every non-zero slot of the key's
// record in each cluster, at most 5 entries.
template <class Value, class N>
Boolean bindList(const char* fn, GenShmHash<Value, N>* SipRegCtxMgr::*hash, const char* textName, const char* hashName,
                 const char* lookupLine, const char* okLine, const char* text, BcmSRegBindInfoList* pList,
                 xui32 clustId) {
  // The AOR hash is always checked, in addition to the hash being queried.
  if (bcmChkNull(kSrc, text, textName) != uTrue || bcmChkNull(kSrc, pList, "pList") != uTrue) return uFalse;
  if (!bindReaders(&SipRegCtxMgr::mAorShmHash, "g_RegShmMgr->mAorShmHash") || !bindReaders(hash, hashName))
    return uFalse;
  // Entries come from every cluster searched. insertBindInfo stops adding at BCM_REG_ID_LIST_MAX,
  // and a successful return can carry a count of 0.
  pList->mBindCnt = 0;
  xui32 ids[BCM_CSCF_CLUST_MAX];
  const xui32 n = clusters(clustId, ids);
  for (xui32 c = 0; c < n; ++c) {
    Value* rec = nullptr;
    if ((g_RegShmMgr->*hash)->mLookup(ids[c], text, keyLen(text), &rec, nullptr, nullptr, uTrue) != uTrue) {
      // A miss in a named cluster is an error that ends the query. When all clusters are being
      // searched, it is only a debug line.
      BCM_LOG(clustId != 0 ? L_MIN : L_DEB0, kSrc, lookupLine, fn, ids[c], text, errorData.string);
      if (clustId != 0) return uFalse;
      continue;
    }
    for (xui32 i = 0; i < SIP_REG_MAX_BIND_PER_KEY; ++i)
      if (rec->mBindList[i] != 0) insertBindInfo(pList, ids[c], rec->mBindList[i]);
  }
  BCM_LOG(L_DEB0, kSrc, okLine, fn, text, pList->mBindCnt);
  return uTrue;
}

}  // namespace

Boolean bcmScscfCTXOpen() {
  static const char* const fn = "bcmScscfCTXOpen";
  // A second open returns at once, because sInstance is set only by a valid store.
  if (BcmScscfCtxMgr::sInstance != nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> :Already BCM_SCSCF_CTX_MGR is Opened", fn);
    return uTrue;
  }
  BcmScscfCtxMgr* store = new (std::nothrow) BcmScscfCtxMgr();
  // The nothrow new yields null on allocation failure. A store built but not valid is deleted
  // here.
  if (store == nullptr || store->mIsValid != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : new BcmScscfCtxMgr() fail", fn);
    delete store;
    return uFalse;
  }
  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  bcmUtilGetSipCapa(SysType_scscf, &capa);
  // The capacity block's GSS handler is cleared, and this null is what the dialog parameters carry
  // as mGssEntity.
  capa.mGssHandler = nullptr;

  // The registration, subscription and dialog readers are opened in that order, and the first
  // failure returns uFalse.
  g_RegShmMgr = new (std::nothrow) SipRegCtxMgr();
  if (g_RegShmMgr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : SipRegCtxMgr is NULL", fn);
    return uFalse;
  }
  if (g_RegShmMgr->mInit(&capa) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : g_RegShmMgr->mInit() fail", fn);
    return uFalse;
  }
  if (g_RegShmMgr->mOpen(uFalse) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : g_RegShmMgr->mOpen() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Initialized RegShmMgr OK", fn);

  g_SubsShmMgr = new (std::nothrow) SipSubsCtxMgr();
  if (g_SubsShmMgr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : SipSubsMgr is NULL", fn);
    return uFalse;
  }
  if (g_SubsShmMgr->mInit(&capa) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : g_SubsShmMgr->mInit() fail", fn);
    return uFalse;
  }
  if (g_SubsShmMgr->mOpen(uFalse, uFalse) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : g_SubsShmMgr->mOpen() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Initialized SubsShmMgr OK", fn);

  g_DlgShmMgr = new (std::nothrow) SipDlgShm();
  if (g_DlgShmMgr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : DlgShmMgr is NULL", fn);
    return uFalse;
  }
  SipDlgShmParam dp;
  memset(&dp, 0, sizeof(dp));
  dp.mShmKey = static_cast<key_t>(capa.mDlgShmKey);
  // The dialog table is sized for calls plus subscriptions, since both use dialogs.
  dp.mMaxEleNum = capa.mMaxCallNum + capa.mMaxSubsNum;
  dp.mUIdTableId = capa.mDlgTableId[0];
  dp.mHashTableId = capa.mDlgTableId[1];
  // The cluster count is clamped to the two ids copied into dp.
  dp.mClustNum = capa.mClustNum > BCM_CSCF_CLUST_MAX ? BCM_CSCF_CLUST_MAX : capa.mClustNum;
  dp.mClustIDs[0] = capa.mClustIDs[0];
  dp.mClustIDs[1] = capa.mClustIDs[1];
  dp.mGssEntity = capa.mGssHandler;
  BCM_LOG(L_MIN, kSrc, "<%s> : Try initializing DlgShmMgr", fn);
  if (g_DlgShmMgr->mInit(&dp, uFalse) != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mDlgShmMgr->mInit() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Initialized DlgShmMgr OK", fn);
  return uTrue;
}

Boolean checkBindInfo(const char* prid, xui32 clustId, SipRegBindId bindId, BcmSRegBindInfo* pInfo) {
  static const char* const fn = "checkBindInfo";
  // Tells whether the binding belongs to prid and, if it does, fills pInfo.
  if (bcmChkNull(kSrc, prid, "prid") != uTrue || bcmChkNull(kSrc, pInfo, "pInfo") != uTrue) return uFalse;
  if (!bindTables()) return uFalse;
  SipRegBindCtx* b = nullptr;
  BcmSRegCTX* ctx = nullptr;
  if (!findBind(fn, clustId, bindId, &b, &ctx)) return uFalse;
  const size_t len = strlen(prid);
  // A row with no PRID never matches, and neither does a PRID at least as long as the row's field.
  if (b->prid[0] == '\0' || len >= sizeof(b->prid) || strncmp(b->prid, prid, sizeof(b->prid)) != 0) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : have other prid(%s)", fn, prid);
    return uFalse;
  }
  fillRegBindInfo(b, ctx, pInfo);
  return uTrue;
}

// Appends one binding's details to pList. A full list, a missing reader or a failed lookup adds
// nothing and reports nothing to the caller.
void insertBindInfo(BcmSRegBindInfoList* pList, xui32 clustId, SipRegBindId bindId) {
  static const char* const fn = "insertBindInfo";
  if (bcmChkNull(kSrc, pList, "pList") != uTrue) return;
  if (!bindTables()) return;
  if (pList->mBindCnt >= BCM_REG_ID_LIST_MAX) {
    BCM_LOG(L_MIN, kSrc, "<%s> : too many bindInfo..max(%u)", fn, BCM_REG_ID_LIST_MAX);
    return;
  }
  SipRegBindCtx* b = nullptr;
  BcmSRegCTX* ctx = nullptr;
  if (!findBind(fn, clustId, bindId, &b, &ctx)) return;
  fillRegBindInfo(b, ctx, &pList->mBindInfo[pList->mBindCnt]);
  ++pList->mBindCnt;
}

Boolean bcmScscfGetBindInfo(const char* puid, const char* prid, BcmSRegBindInfo* pInfo, xui32 clustId) {
  static const char* const fn = "bcmScscfGetBindInfo";
  // Looks for a binding of the PUID whose PRID also matches.
  if (bcmChkNull(kSrc, puid, "puid") != uTrue || bcmChkNull(kSrc, prid, "prid") != uTrue ||
      bcmChkNull(kSrc, pInfo, "pInfo") != uTrue)
    return uFalse;
  if (!bindReaders(&SipRegCtxMgr::mAorShmHash, "g_RegShmMgr->mAorShmHash")) return uFalse;
  xui32 ids[BCM_CSCF_CLUST_MAX];
  const xui32 n = clusters(clustId, ids);
  Boolean found = uFalse;
  for (xui32 c = 0; c < n; ++c) {
    SipRegAor2Bind* rec = nullptr;
    if (g_RegShmMgr->mAorShmHash->mLookup(ids[c], puid, keyLen(puid), &rec, nullptr, nullptr, uTrue) != uTrue) {
      BCM_LOG(clustId != 0 ? L_MIN : L_DEB0, kSrc, "<%s> : pAorShmHash->mLookup(%u,%s) fail. err(%s)", fn, ids[c],
              puid, errorData.string);
      if (clustId != 0) return uFalse;
      continue;
    }
    // Only the slot loop is left on a match. When all clusters are searched, a later cluster can
    // match again and overwrite pInfo.
    for (xui32 i = 0; i < SIP_REG_MAX_BIND_PER_KEY; ++i) {
      if (rec->mBindList[i] == 0) continue;
      if (checkBindInfo(prid, ids[c], rec->mBindList[i], pInfo) == uTrue) {
        found = uTrue;
        break;
      }
    }
  }
  if (found != uTrue) {
    BCM_LOG(L_INFO, kSrc, "<%s> : PRID(%s) PUID(%s) have no bindingInfo", fn, prid, puid);
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : PRID(%s) PUID(%s) have bindingInfo", fn, prid, puid);
  return uTrue;
}

// The AOR flavour of bindList, keyed by puid.
Boolean bcmScscfGetBindInfo(const char* puid, BcmSRegBindInfoList* pList, xui32 clustId) {
  return bindList("bcmScscfGetBindInfo", &SipRegCtxMgr::mAorShmHash, "puid", "g_RegShmMgr->mAorShmHash",
                  "<%s> : pAorShmHash->mLookup(%u,%s) fail. err(%s)", "<%s> : AoR(%s) BindCnt(%u) OK", puid, pList,
                  clustId);
}

// The PRID flavour of bindList, keyed by prid.
Boolean bcmScscfGetBindInfoByPrid(const char* prid, BcmSRegBindInfoList* pList, xui32 clustId) {
  return bindList("bcmScscfGetBindInfoByPrid", &SipRegCtxMgr::mPridShmHash, "prid", "g_RegShmMgr->mPridShmHash",
                  "<%s> : pPridShmHash->mLookup(%u,%s) fail. err(%s)", "<%s> : Prid(%s) BindCnt(%u) OK", prid, pList,
                  clustId);
}

Boolean bcmScscfGetBindInfo_Time(const char* puid, BcmSRegBindInfoList* pList, xui32 clustId, char* initRegiTimeStr,
                                 char* expireRegiTimeStr) {
  static const char* const fn = "bcmScscfGetBindInfo_Time";
  // Returns the registration times of the PUID's bindings in one named cluster.
  if (bcmChkNull(kSrc, puid, "puid") != uTrue || bcmChkNull(kSrc, pList, "pList") != uTrue) return uFalse;
  if (!bindReaders(&SipRegCtxMgr::mAorShmHash, "g_RegShmMgr->mAorShmHash")) return uFalse;
  pList->mBindCnt = 0;
  xui32 ids[BCM_CSCF_CLUST_MAX];
  const xui32 n = clusters(clustId, ids);
  for (xui32 c = 0; c < n; ++c) {
    SipRegAor2Bind* rec = nullptr;
    if (g_RegShmMgr->mAorShmHash->mLookup(ids[c], puid, keyLen(puid), &rec, nullptr, nullptr, uTrue) != uTrue) {
      BCM_LOG(clustId != 0 ? L_MIN : L_DEB0, kSrc, "<%s> : pAorShmHash->mLookup(%u,%s) fail. err(%s)", fn, ids[c],
              puid, errorData.string);
      if (clustId != 0) return uFalse;
      continue;
    }
    // Every cluster's lookup is made; only a named cluster's times are
    // written.
    if (clustId == 0) continue;
    for (xui32 i = 0; i < SIP_REG_MAX_BIND_PER_KEY; ++i) {
      const SipRegBindId bindId = rec->mBindList[i];
      if (bindId == 0) continue;
      const xi32 slot = static_cast<xi32>(static_cast<xui32>(bindId));
      SipRegBindCtx* b = nullptr;
      if (g_RegShmMgr->mBindShmUId->mFind(ids[c], slot, &b, nullptr) != uTrue) {
        BCM_LOG(L_MIN, kSrc, "<%s> :  bindUId->mFind(%u, %u) fail. err(%s)", fn, ids[c], static_cast<xui32>(slot),
                errorData.string);
        return uFalse;
      }
      // Both strings are rewritten for each binding, so they end holding the times of the last
      // non-zero slot.
      bcmUtilGetTimeStr(b->timeInfo.initRegiTime, initRegiTimeStr);
      bcmUtilGetTimeStr(b->timeInfo.expireTime, expireRegiTimeStr);
    }
  }
  return uTrue;
}

void insertSubsInfo(BcmSSubsInfoList* pList, SipSubsId subsId) {
  static const char* const fn = "insertSubsInfo";
  // The subscription UID table and the dialog UID table must both be open, because each entry
  // needs a row from each.
  if (bcmChkNull(kSrc, g_SubsShmMgr, "g_SubsShmMgr") != uTrue ||
      bcmChkNull(kSrc, g_SubsShmMgr->mSubsShmUId, "g_SubsShmMgr->mSubsShmUId") != uTrue ||
      bcmChkNull(kSrc, pList, "pList") != uTrue || bcmChkNull(kSrc, g_DlgShmMgr, "g_DlgShmMgr") != uTrue ||
      bcmChkNull(kSrc, g_DlgShmMgr->mShmUId, "g_DlgShmMgr->mShmUId") != uTrue)
    return;
  if (pList->mSubsCnt >= BCM_S_SUBS_MAX) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : too many insert subsInfo(%u) >= max(%u)", fn, pList->mSubsCnt, BCM_S_SUBS_MAX);
    return;
  }
  // The cluster is the top 8 bits of the id and the slot is the low 32 bits. For example,
  // 0x0200000000000009 gives cluster 2 and slot 9.
  const xui32 clust = static_cast<xui32>(subsId >> 56);
  const xi32 slot = static_cast<xi32>(static_cast<xui32>(subsId));
  SipSubsCtx* row = nullptr;
  if (g_SubsShmMgr->mSubsShmUId->mFind(clust, slot, &row, nullptr) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> :  pSubsUId->mFind(%u, %u) fail. err(%s)", fn, clust, static_cast<xui32>(slot),
            errorData.string);
    return;
  }
  // The dialog is found by the UID of the subscription's dialog id, in the same cluster as the
  // subscription.
  const xi32 dlgSlot = static_cast<xi32>(sipDlgUtilGetUID(row->dlgId));
  SipDlgCTX* dlg = nullptr;
  if (g_DlgShmMgr->mShmUId->mFind(clust, dlgSlot, &dlg, nullptr) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> :  pDlgUId->mFind(%u, %u) fail. err(%s)", fn, clust, static_cast<xui32>(dlgSlot),
            errorData.string);
    return;
  }
  SipDlgInfo dlgInfo;
  memset(&dlgInfo, 0, sizeof(dlgInfo));
  const SipRtn rtn = dlg->mGetInfo(&dlgInfo);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pDlg->mGetInfo(%u, %u) fail. err(%s)", fn, clust, static_cast<xui32>(dlgSlot),
            STR_SipRtn(rtn));
    return;
  }
  // Filled only after the subscription row, the dialog and its info have all been read, so a
  // failure leaves the list unchanged.
  sipSubsFillInfo(subsId, row, &dlgInfo, &pList->mSubsInfo[pList->mSubsCnt]);
  ++pList->mSubsCnt;
}

Boolean bcmScscfGetSubsInfo(const char* puid, BcmSSubsInfoList* pList, xui32 clustId) {
  static const char* const fn = "bcmScscfGetSubsInfo";
  // Lists the subscriptions recorded under the PUID in the store's subscription table.
  if (bcmChkNull(kSrc, puid, "puid") != uTrue || bcmChkNull(kSrc, pList, "pList") != uTrue) return uFalse;
  BcmScscfCtxMgr* store = BcmScscfCtxMgr::sInstance;
  if (bcmChkNull(kSrc, store, "BCM_SCSCF_CTX_MGR") != uTrue) return uFalse;
  if (store->mSubsMgr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : BCM_SCSCF_CTX_MGR->mSubsMgr is NULL", fn);
    return uFalse;
  }
  pList->mSubsCnt = 0;
  xui32 ids[BCM_CSCF_CLUST_MAX];
  const xui32 n = clusters(clustId, ids);
  // The walk stops at the first cluster that contributes any entry, so later clusters are not
  // read.
  for (xui32 c = 0; c < n && pList->mSubsCnt == 0; ++c) {
    BcmSSubsCTX* subs = nullptr;
    if (store->mSubsMgr->mLookup(ids[c], puid, keyLen(puid), &subs, nullptr, nullptr, uTrue) != uTrue) {
      BCM_LOG(clustId != 0 ? L_MIN : L_DEB0, kSrc, "<%s> : pSubsCtxMgr->mLookup(%u, %s) fail. err(%s)", fn, ids[c],
              puid, errorData.string);
      if (clustId != 0) return uFalse;
      continue;
    }
    // The count comes from shared memory: the walk stops at the array's end.
    const xui32 cnt = subs->mSubsCnt > BCM_S_SUBS_MAX ? BCM_S_SUBS_MAX : subs->mSubsCnt;
    for (xui32 i = 0; i < cnt && pList->mSubsCnt < BCM_S_SUBS_MAX; ++i)
      if (subs->mSubs[i].mSubsId != 0) insertSubsInfo(pList, subs->mSubs[i].mSubsId);
  }
  if (pList->mSubsCnt == 0) {
    BCM_LOG(L_MIN, kSrc, "<%s> : puid(%s) clustId(%u) find fail", fn, puid, clustId);
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : puid(%s) clustId(%u) infoCnt(%u) OK", fn, puid, clustId, pList->mSubsCnt);
  return uTrue;
}

namespace {

// Counts the used rows of the store's registration table (those of one
// domain when `domain` is set).
Boolean countBind(const char* fn, const xui32* domain, xui32* pRegBindNum, xui32* pTotalBindNum, xui32 clustId) {
  // Counts registration rows of each cluster searched. total counts every row (or only the rows of
  // the given domain), and reg counts those in the Registered state.
  if (bcmChkNull(kSrc, pRegBindNum, "pRegBindNum") != uTrue ||
      bcmChkNull(kSrc, pTotalBindNum, "pTotalBindNum") != uTrue)
    return uFalse;
  BcmSRegCtxMgr* table = regTable();
  if (table == nullptr) return uFalse;
  xui32 reg = 0;
  xui32 total = 0;
  xui32 ids[BCM_CSCF_CLUST_MAX];
  const xui32 n = clusters(clustId, ids);
  for (xui32 c = 0; c < n; ++c) {
    if (domain != nullptr) {
      BCM_LOG(L_DEB3, kSrc, "<%s> : DomainID(%u) clustID(%u)", fn, *domain, ids[c]);
      BCM_LOG(L_DEB3, kSrc, "<%s> : GetHoldEleNum(%u)", fn, table->mGetHoldEleNum(ids[c]));
    }
    // A cluster whose rewind fails adds nothing and does not end the count.
    if (table->mRewind(ids[c]) != uTrue) continue;
    BcmSRegCTX* ctx = nullptr;
    xi32 uid = 0;
    while (table->mNext(ids[c], &ctx, &uid, nullptr) == uTrue) {
      if (domain != nullptr && ctx->mDomainID != *domain) continue;
      ++total;
      if (ctx->mState == sipRegBindState_Registered) ++reg;
    }
  }
  *pRegBindNum = reg;
  *pTotalBindNum = total;
  return uTrue;
}

}  // namespace

Boolean bcmScscfGetBindNum(xui32* pRegBindNum, xui32* pTotalBindNum, xui32 clustId) {
  // Counts across all domains.
  return countBind("bcmScscfGetBindNum", nullptr, pRegBindNum, pTotalBindNum, clustId);
}

Boolean bcmScscfGetBindNum(xui32 domainID, xui32* pRegBindNum, xui32* pTotalBindNum, xui32 clustId) {
  // The domain is passed by address so that countBind can tell whether a domain filter is wanted.
  return countBind("bcmScscfGetBindNum", &domainID, pRegBindNum, pTotalBindNum, clustId);
}
