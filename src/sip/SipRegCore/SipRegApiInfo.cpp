// The read side of the registration core: binding information, single
// fields, lookups by AOR and PRID, the associated URI list with the AOR hash
// kept in step, backups and counts.
#include <cstring>
#include <string>

#include "SipMsgApi.h"
#include "SipRegApi.h"
#include "SipRegApiCom.h"
#include "SipRegData.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipUtil.h"

namespace {

// Log lines of this file carry this source name, and so do the lines sipRegApiFind writes for
// calls made from here.
const char* const kSrc = "SipRegApi";

// Copies the existing bindings of a hash value into the caller's record.
template <class V>
SipRtn sCopyExisting(const V* v, V* out, const char* key, const char* keyName) {
  // The count starts at 0, so nothing left in the caller's record survives. Zero slots and ids
  // that no longer name a binding are left out, and survivors are packed in slot order. Example:
  // slots {0x5, 0, 0x9} where 0x9 is gone give mBindCnt 1 and mBindList[0] 0x5.
  out->mBindCnt = 0;
  SipRegBindId slots[SIP_REG_MAX_BIND_PER_KEY];
  memcpy(slots, v->mBindList, sizeof(slots));
  for (SipRegBindId id : slots) {
    if (id == 0) continue;
    SipRegBindCtx* b = nullptr;
    // A listed id with no binding behind it is logged at MIN level and skipped; the hash value
    // itself is not changed.
    if (sipRegFindBindCtx(id, &b) != uTrue) {
      SIP_REG_MIN(kSrc, "FAIL sipRegFindBindCtx(bindId:0x%lx) %s(%s)", id, keyName, key);
      continue;
    }
    out->mBindList[out->mBindCnt++] = id;
  }
  // The hash value may count bindings that all turned out to be stale; the caller still gets
  // sipRtn_NotExist then.
  if (out->mBindCnt == 0) return sipRtn_NotExist;
  // The id list is built only when DEB3 is on. Each id goes through a 24-byte scratch buffer as
  // "0x%lx ".
  if (SIP_REG_ON(L_DEB3)) {
    std::string ids;
    char one[24];
    for (xui32 i = 0; i < out->mBindCnt; ++i) {
      snprintf(one, sizeof(one), "0x%lx ", out->mBindList[i]);
      ids += one;
    }
    SIP_REG_DEB3(kSrc, "%s(%s) bindCnt(%d) bindIds(%s)", keyName, key, out->mBindCnt, ids.c_str());
  }
  return sipRtn_OK;
}

// One field of a binding into *out.
template <class T, class Get>
SipRtn sReadField(SipRegBindId bindId, T* out, const char* outName, Get get) {
  // The null output is refused before the lookup, so it wins over a bad id or a stopped core. get
  // runs only on success, so *out is untouched on any failure.
  if (out == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", outName);
    return sipRtn_BadArg;
  }
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn == sipRtn_OK) *out = get(b);
  return rtn;
}

// Writes the canonical form of uri into a buffer of SIP_REG_URI_LEN and throws the length away;
// any encoder result but sipRtn_OK gives false.
bool sCanonical(const char* uri, char* out) {
  xui32 len = 0;
  return sipMsgEncodeSipUri2Canonical(uri, out, SIP_REG_URI_LEN, &len, uFalse) == sipRtn_OK;
}

}  // namespace

// The memset leaves every absent optional field zero with its bit_mask bit clear. A text counts as
// present when its first character is not NUL, and a replaceBindId of 0 counts as none.
void sipRegFillBindInfo(const SipRegBindCtx* b, SipRegBindInfo* p) {
  memset(p, 0, sizeof(*p));
  p->mClustId = b->clustId;
  sipCopyField(p->mContact, b->contact);
  p->mContactInfoFlag = b->contactInfoFlag;
  sipCopyField(p->mCanContact, b->canContact);
  sipCopyField(p->mAor, b->aor);
  sipCopyField(p->mSipCallId, b->sipCallId);
  p->mBindState = b->bindState;
  p->mInitRegiTime = b->timeInfo.initRegiTime;
  p->mLastRegiTime = b->timeInfo.lastRegiTime;
  p->mExpireTime = b->timeInfo.expireTime;
  p->mExpires = b->expires;
  p->mUserPtr = b->userPtr;
  if (b->prid[0] != '\0') {
    sipCopyField(p->mPrid, b->prid);
    p->bit_mask |= SipRegBindInfo_prid_present;
  }
  if (b->pathList[0] != '\0') {
    sipCopyField(p->mPathList, b->pathList);
    p->bit_mask |= SipRegBindInfo_pathList_present;
  }
  if (b->uaInfo[0] != '\0') {
    sipCopyField(p->mUaInfo, b->uaInfo);
    p->bit_mask |= SipRegBindInfo_uaInfo_present;
  }
  if (b->replaceBindId != 0) {
    p->mReplaceBindId = b->replaceBindId;
    p->bit_mask |= SipRegBindInfo_replaceBindId_present;
  }
}

// The null check comes before the lookup, as in sReadField.
SipRtn sipRegGetBindingInfo(SipRegBindId bindId, SipRegBindInfo* p) {
  if (p == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBindInfo");
    return sipRtn_BadArg;
  }
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  sipRegFillBindInfo(b, p);
  // SIP_REG_CONTACT_Q is set when the binding is created, from the q parameter of its Contact.
  // Without it mQval stays 0 and its bit stays clear, even if the row holds some value.
  if (b->contactInfoFlag & SIP_REG_CONTACT_Q) {
    p->mQval = b->qval;
    p->bit_mask |= SipRegBindInfo_qval_present;
  }
  return sipRtn_OK;
}

SipRtn sipRegGetBindingState(SipRegBindId bindId, SipRegBindState* pBindState) {
  return sReadField(bindId, pBindState, "pBindState", [](const SipRegBindCtx* b) { return b->bindState; });
}

SipRtn sipRegGetDeRegRsn(SipRegBindId bindId, SipRegDeRegRsn* pReason) {
  return sReadField(bindId, pReason, "pReason", [](const SipRegBindCtx* b) { return b->deRegRsn; });
}

SipRtn sipRegGetUserPtr(SipRegBindId bindId, void** ppUserPtr) {
  return sReadField(bindId, ppUserPtr, "ppUserPtr", [](const SipRegBindCtx* b) { return b->userPtr; });
}

// No ownership or state check: any existing binding takes the pointer, and null clears it.
SipRtn sipRegSetUserPtr(SipRegBindId bindId, void* pUserPtr) {
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn == sipRtn_OK) b->userPtr = pUserPtr;
  return rtn;
}

// The argument checks come before the core check, so a bad argument gives sipRtn_BadArg even when
// no core is running.
SipRtn sipRegFindBindingByAor(const char* aor, uint8_t clustId, SipRegAor2Bind* pAor2Bind) {
  if (aor == nullptr || aor[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", "aor");
    return sipRtn_BadArg;
  }
  if (pAor2Bind == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pAor2Bind");
    return sipRtn_BadArg;
  }
  // No tables means no running core.
  if (sipRegTables() == nullptr) return sipRtn_NotExist;
  char can[SIP_REG_URI_LEN];
  if (!sCanonical(aor, can)) return sipRtn_InternalErr;
  SipRegAor2Bind* v = nullptr;
  // The hash is keyed by canonical text and cluster. An entry whose count is 0 is treated as
  // absent.
  if (sipRegGetAor2Bind(can, clustId, &v) != uTrue || v->mBindCnt == 0) return sipRtn_NotExist;
  SipRtn rtn = sCopyExisting(v, pAor2Bind, aor, "aor");
  // The record gets the caller's own text, not the canonical one, and only when at least one
  // binding is returned.
  if (rtn == sipRtn_OK) sipCopyText(pAor2Bind->mAor, sizeof(pAor2Bind->mAor), aor);
  return rtn;
}

SipRtn sipRegFindBindingByPrid(const char* prid, uint8_t clustId, SipRegPrid2Bind* pPrid2Bind) {
  if (prid == nullptr || prid[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", "prid");
    return sipRtn_BadArg;
  }
  if (pPrid2Bind == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pPrid2Bind");
    return sipRtn_BadArg;
  }
  if (sipRegTables() == nullptr) return sipRtn_NotExist;
  SipRegPrid2Bind* v = nullptr;
  // PRIDs are looked up exactly as given, with no canonical form.
  if (sipRegGetPrid2Bind(prid, clustId, &v) != uTrue || v->mBindCnt == 0) return sipRtn_NotExist;
  SipRtn rtn = sCopyExisting(v, pPrid2Bind, prid, "prid");
  if (rtn == sipRtn_OK) sipCopyText(pPrid2Bind->mPrid, sizeof(pPrid2Bind->mPrid), prid);
  return rtn;
}

SipRtn sipRegGetAssocUriList(SipRegBindId bindId, SipRegAssocUriList* pAssocUriList) {
  return sReadField(bindId, pAssocUriList, "pAssocUriList", [](const SipRegBindCtx* b) { return b->assocUriList; });
}

SipRtn sipRegSetAssocUriList(SipRegBindId bindId, const SipRegAssocUriList* pList) {
  if (pList == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pAssocUriList");
    return sipRtn_BadArg;
  }
  // Readers index the list with both values: neither may point past it.
  if (pList->mAssocUriCnt > SIP_REG_MAX_ASSOC_URI || pList->mDefaultAorIdx >= SIP_REG_MAX_ASSOC_URI) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid assocUriList(cnt:%u defaultIdx:%u)", bindId, pList->mAssocUriCnt,
                pList->mDefaultAorIdx);
    return sipRtn_InvalParam;
  }
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  // Ownership is checked only after the binding is found, so an unknown id still gives
  // sipRtn_NotExist.
  rtn = sipRegApiOwnInstance(kSrc, b);
  if (rtn != sipRtn_OK) return rtn;
  // In these two states only the stored list is replaced; the AOR hash is not touched.
  if (b->bindState == sipRegBindState_Registering || b->bindState == sipRegBindState_Authenticated) {
    b->assocUriList = *pList;
    return sipRtn_OK;
  }
  char aor[SIP_REG_URI_LEN];
  sipCopyField(aor, b->aor);
  if (b->bindState != sipRegBindState_Registered) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid binding state(%s) aor(%s)", bindId, STR_SipRegBindState(b->bindState),
                aor);
    return sipRtn_BadState;
  }
  // Canonical forms of both lists; an empty entry has none.
  char oldCan[SIP_REG_MAX_ASSOC_URI][SIP_REG_URI_LEN];
  char newCan[SIP_REG_MAX_ASSOC_URI][SIP_REG_URI_LEN];
  char oldText[SIP_REG_MAX_ASSOC_URI][SIP_REG_URI_LEN];
  char newText[SIP_REG_MAX_ASSOC_URI][SIP_REG_URI_LEN];
  const xui32 oldCnt = sipRegAssocUriCnt(&b->assocUriList);
  const xui32 newCnt = sipRegAssocUriCnt(pList);
  for (xui32 i = 0; i < oldCnt; ++i) {
    sipCopyField(oldText[i], b->assocUriList.mAssocUriList[i]);
    oldCan[i][0] = '\0';
    // A URI that cannot be canonicalised stops the call here, before any hash change, so both the
    // list and the hash stay as they were.
    if (oldText[i][0] != '\0' && !sCanonical(oldText[i], oldCan[i])) return sipRtn_InternalErr;
  }
  for (xui32 i = 0; i < newCnt; ++i) {
    sipCopyField(newText[i], pList->mAssocUriList[i]);
    newCan[i][0] = '\0';
    if (newText[i][0] != '\0' && !sCanonical(newText[i], newCan[i])) return sipRtn_InternalErr;
  }
  // A linear search over canonical texts; empty entries never match.
  auto listed = [](const char (*can)[SIP_REG_URI_LEN], xui32 cnt, const char* text) {
    for (xui32 i = 0; i < cnt; ++i)
      if (can[i][0] != '\0' && strcmp(can[i], text) == 0) return true;
    return false;
  };
  // The binding stays under its own AOR whatever the lists say.
  xui32 toDel[SIP_REG_MAX_ASSOC_URI], toAdd[SIP_REG_MAX_ASSOC_URI];
  xui32 delCnt = 0, addCnt = 0;
  // Example: own AOR X, old list {X, A, B}, new list {X, B, C}. Then toDel is {A} and toAdd is
  // {C}; B stays in the hash and X is never touched.
  for (xui32 i = 0; i < oldCnt; ++i)
    if (oldCan[i][0] != '\0' && strcmp(oldCan[i], aor) != 0 && !listed(newCan, newCnt, oldCan[i])) toDel[delCnt++] = i;
  for (xui32 i = 0; i < newCnt; ++i)
    if (newCan[i][0] != '\0' && strcmp(newCan[i], aor) != 0 && !listed(oldCan, oldCnt, newCan[i])) toAdd[addCnt++] = i;
  if (delCnt > 0 && SIP_REG_ON(L_INFO)) {
    std::string items;
    for (xui32 k = 0; k < delCnt; ++k) {
      if (k > 0) items += ", ";
      items += std::string(oldText[toDel[k]]) + "(" + oldCan[toDel[k]] + ")";
    }
    SIP_REG_INFO(kSrc, "bindId:0x%lx toDelIdxInOldListCnt(%d) toDelIdxInOldList(%s)", bindId, static_cast<int>(delCnt),
                 items.c_str());
  }
  if (addCnt > 0 && SIP_REG_ON(L_INFO)) {
    std::string items;
    for (xui32 k = 0; k < addCnt; ++k) {
      if (k > 0) items += ", ";
      items += std::string(newCan[toAdd[k]]) + "(" + newText[toAdd[k]] + ")";
    }
    SIP_REG_INFO(kSrc, "bindId:0x%lx toAddIdxInNewListCnt(%d) toAddIdxInNewList(%s)", bindId, static_cast<int>(addCnt),
                 items.c_str());
  }
  // Deletions run before insertions. A failing hash step is logged and the rest still run, and the
  // new list is stored with sipRtn_OK regardless.
  for (xui32 k = 0; k < delCnt; ++k)
    if (sipRegDeleteAorHash(bindId, oldCan[toDel[k]], b->clustId) != uTrue)
      SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegDeleteAorHash(aor:%s)", bindId, oldCan[toDel[k]]);
  for (xui32 k = 0; k < addCnt; ++k)
    if (sipRegInsertAorHash(bindId, newCan[toAdd[k]], b->clustId) != uTrue)
      SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegInsertAorHash(aor:%s clustId:%d)", bindId, newCan[toAdd[k]],
                  b->clustId);
  b->assocUriList = *pList;
  return sipRtn_OK;
}

// Pure bit extraction: id 0 gives cluster 0 and uid 0.
uint8_t sipRegGetClustId(SipRegBindId bindId) { return sipRegIdClust(bindId); }
xui32 sipRegGetUId(SipRegBindId bindId) { return sipRegIdUid(bindId); }

// Needs only the tables, not an existing binding. The row is the uid bits of the backup's own id
// inside the clustId argument; the cluster bits of that id are not consulted.
SipRtn sipRegPushBinding(uint8_t clustId, const SipRegBkpBinding* pBkpBinding) {
  if (pBkpBinding == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBkpBinding");
    return sipRtn_BadArg;
  }
  if (sipRegTables() == nullptr) return sipRtn_NotExist;
  // The 32-bit uid is cast to int for sipRegSetBkpCtx.
  const int uid = static_cast<int>(sipRegIdUid(pBkpBinding->mBindId));
  return sipRegSetBkpCtx(clustId, uid, pBkpBinding) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

SipRtn sipRegGetBkpBinding(SipRegBindId bindId, SipRegBkpBinding* pBkpBinding) {
  if (pBkpBinding == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBkpBinding");
    return sipRtn_BadArg;
  }
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  // The backup is built from the live row; a failure in sipRegGetBkpCtx gives sipRtn_InternalErr.
  return sipRegGetBkpCtx(b, pBkpBinding) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

SipRtn sipRegGetBindingCnt(uint8_t clustId, xui32* pBindCnt) {
  if (pBindCnt == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBindCnt");
    return sipRtn_BadArg;
  }
  if (sipRegTables() == nullptr) return sipRtn_NotExist;
  // A failing count gives sipRtn_BadArg, not sipRtn_InternalErr.
  return sipRegGetBindCnt(clustId, pBindCnt) == uTrue ? sipRtn_OK : sipRtn_BadArg;
}
