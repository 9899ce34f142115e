// The cscfDH accessors of the two hash tables of the system-parameter
// segment, home domains and Diameter peers (CcSysParaShm.h).
#include <cstdint>
#include <cstring>

#include "CcSysParaShm.h"
#include "CcUtil.h"
#include "GenErr.h"

namespace {

// The default-route trace names this unit and line, as the operators'
// log filters know it.
const char kSrc[] = "CcSysParaShm";
constexpr int kDefRouteLine = 579;

template <class V, class N>
using HashMember = GenShmHash<V, N>* T_SysParaShm::*;

xui32 sVc() { return gSysParaShm != nullptr ? gSysParaShm->mClustIds[0] : 0; }

// The table object, or null with the cluster text naming op (no segment:
// no cluster either).
template <class V, class N>
GenShmHash<V, N>* sTable(HashMember<V, N> member, const char* op) {
  GenShmHash<V, N>* table = gSysParaShm != nullptr ? gSysParaShm->*member : nullptr;
  if (table == nullptr) genErrSet("%s> mGetVClusterIdx(%d) fail.", op, static_cast<int>(sVc()));
  return table;
}

// Walks the first cluster's part in table order, handing each record and
// its stored key to visit until visit returns true; that record, or null
// at the walk's end (no text) or on a failed step (its text stays).
template <class V, class N, class Visit>
V* sWalk(HashMember<V, N> member, Visit visit) {
  GenShmHash<V, N>* table = sTable(member, "mNext");
  if (table == nullptr) return nullptr;
  const xui32 vc = sVc();
  table->mRewind(vc, nullptr, 0);  // an unknown cluster fails mNext too
  char* key = nullptr;
  xui32 keySize = 0;
  V* base = nullptr;
  while (table->mNext(vc, &key, &keySize, &base, nullptr, nullptr) == uTrue)
    if (visit(base, key, keySize)) return base;
  return nullptr;
}

template <class V, class N, class K>
Boolean sInsert(HashMember<V, N> member, const K& key, const V* rec) {
  GenShmHash<V, N>* table = sTable(member, "mInsert");
  if (table == nullptr) return uFalse;
  return table->mInsert(sVc(), &key, sizeof(key), rec, nullptr, nullptr) != nullptr ? uTrue : uFalse;
}

template <class V, class N>
Boolean sUpdate(HashMember<V, N> member, const void* key, xui32 keySize, const V* rec) {
  GenShmHash<V, N>* table = sTable(member, "mUpdate");
  if (table == nullptr) return uFalse;
  return table->mUpdate(sVc(), key, keySize, rec, nullptr, nullptr);
}

template <class V, class N>
Boolean sDelete(HashMember<V, N> member, const void* key, xui32 keySize) {
  GenShmHash<V, N>* table = sTable(member, "mDelete");
  if (table == nullptr) return uFalse;
  GenShmHashVC<V, N>* part = table->mGetVC(sVc(), "mDelete");
  return part != nullptr ? part->mDelete(key, keySize, nullptr) : uFalse;
}

Boolean sDomainIs(const R_CSCF_HOME_DOMAIN* rec, const char* text, size_t textSize) {
  return ccUtilTextEq(rec->C_DOMAIN, sizeof(rec->C_DOMAIN), text, textSize);
}

// Deletes the first home domain that match() picks, by the key stored with
// it (copied first: the entry's bytes are the segment's). uFalse without a
// text of its own when none matches.
template <class Match>
Boolean sDelHomeDomain(Match match) {
  T_homeDomainKey key;
  xui32 keySize = 0;
  R_CSCF_HOME_DOMAIN* hit =
      sWalk(&T_SysParaShm::mR_HOME_DOMAINHash, [&](R_CSCF_HOME_DOMAIN* rec, const char* stored, xui32 size) {
        if (!match(rec)) return false;
        // mNext hands out no key longer than the table's, which is the key.
        keySize = size <= sizeof(key) ? size : static_cast<xui32>(sizeof(key));
        memcpy(&key, stored, keySize);
        return true;
      });
  if (hit == nullptr) return uFalse;
  return sDelete(&T_SysParaShm::mR_HOME_DOMAINHash, &key, keySize);
}

Boolean sChgHomeDomain(const R_CSCF_HOME_DOMAIN* homeDomain) {
  if (homeDomain == nullptr) return uFalse;
  T_homeDomainKey key;
  ccMakeHomeDomainKey(homeDomain, &key);
  return sUpdate(&T_SysParaShm::mR_HOME_DOMAINHash, &key, sizeof(key), homeDomain);
}

}  // namespace

// -- Home domains.
R_CSCF_HOME_DOMAIN* cscfDHGetDefDomain() {
  const R_CSCF_SYSTEM_INFO* def = cscfDHGetSystemInfo(systemInfoType_defHomeDomain);
  if (def == nullptr) return nullptr;
  return sWalk(&T_SysParaShm::mR_HOME_DOMAINHash, [def](R_CSCF_HOME_DOMAIN* rec, const char*, xui32) {
    return sDomainIs(rec, def->C_VALUE, sizeof(def->C_VALUE)) == uTrue;
  });
}

R_CSCF_HOME_DOMAIN* cscfDHMatchDomain(const char* domain) {
  if (domain == nullptr) return nullptr;
  return sWalk(&T_SysParaShm::mR_HOME_DOMAINHash, [domain](R_CSCF_HOME_DOMAIN* rec, const char*, xui32) {
    return sDomainIs(rec, domain, SIZE_MAX) == uTrue;
  });
}

R_CSCF_HOME_DOMAIN* cscfDHGetDomain(unsigned int index) {
  return sWalk(&T_SysParaShm::mR_HOME_DOMAINHash, [index](R_CSCF_HOME_DOMAIN* rec, const char*, xui32) {
    return rec->C_DOMAIN_SHM_IDX == index;
  });
}

Boolean cscfDHSetHomeDomain(R_CSCF_HOME_DOMAIN* homeDomain) {
  if (homeDomain == nullptr) return uFalse;
  T_homeDomainKey key;
  ccMakeHomeDomainKey(homeDomain, &key);
  return sInsert(&T_SysParaShm::mR_HOME_DOMAINHash, key, homeDomain);
}

Boolean cscfDHDelHomeDomain(const char* domain) {
  if (domain == nullptr) return uFalse;
  return sDelHomeDomain([domain](const R_CSCF_HOME_DOMAIN* rec) { return sDomainIs(rec, domain, SIZE_MAX) == uTrue; });
}

Boolean cscfDHDelHomeDomain(unsigned int index) {
  return sDelHomeDomain([index](const R_CSCF_HOME_DOMAIN* rec) { return rec->C_DOMAIN_SHM_IDX == index; });
}

Boolean cscfDHChgHomeDomain(const char* domain, R_CSCF_HOME_DOMAIN* homeDomain) {
  (void)domain;  // the new record's key names the entry
  return sChgHomeDomain(homeDomain);
}

Boolean cscfDHChgHomeDomain(unsigned int index, R_CSCF_HOME_DOMAIN* homeDomain) {
  (void)index;
  return sChgHomeDomain(homeDomain);
}

// -- Diameter peers.
R_CSCF_DIA_PEER* cscfDHGetDiaPeer(B_sysType sysType, const char* identity) {
  if (identity == nullptr) return nullptr;
  R_CSCF_DIA_PEERShmHash* table = sTable(&T_SysParaShm::mR_DIA_PEERHash, "mLookup");
  if (table == nullptr) return nullptr;
  T_diaPeerKey key;
  ccMakeDiaPeerKey(identity, sysType, &key);
  R_CSCF_DIA_PEER* peer = nullptr;
  if (table->mLookup(sVc(), &key, sizeof(key), &peer, nullptr, nullptr, uFalse) != uTrue) return nullptr;
  return peer;
}

DiaPeerList* cscfDHGetDiaPeer(B_sysType sysType, B_diaPeerType peerType) {
  static DiaPeerList sList;
  memset(&sList, 0, sizeof(sList));
  sWalk(&T_SysParaShm::mR_DIA_PEERHash, [&](R_CSCF_DIA_PEER* rec, const char*, xui32) {
    if (rec->C_SYS_TYPE == sysType && rec->C_PEER_TYPE == peerType)
      memcpy(&sList.mDiaPeer[sList.mDiaPeerCnt++], rec, sizeof(*rec));
    return sList.mDiaPeerCnt >= CC_DIA_PEER_LIST_MAX;
  });
  return sList.mDiaPeerCnt > 0 ? &sList : nullptr;
}

R_CSCF_DIA_PEER* cscfDHGetDiaPeerDefRoute(B_sysType sysType, B_diaPeerType peerType) {
  return sWalk(&T_SysParaShm::mR_DIA_PEERHash, [&](R_CSCF_DIA_PEER* rec, const char*, xui32) {
    if ((g_logLev & L_DEB3) && (g_procMask & APP))
      uLogGen(L_DEB3, kSrc, kDefRouteLine, "INPUT:MY_TYPE[%d]|PEER_TYPE[%d] --- MY_TYPE[%d]|PEER_TYPE[%d]|D_ROUTING[%d]",
              static_cast<int>(sysType), static_cast<int>(peerType), static_cast<int>(rec->C_SYS_TYPE),
              static_cast<int>(rec->C_PEER_TYPE), static_cast<int>(rec->C_IS_DEFAULT_ROUTING));
    return rec->C_SYS_TYPE == sysType && rec->C_PEER_TYPE == peerType && rec->C_IS_DEFAULT_ROUTING == uTrue;
  });
}

Boolean cscfDHSetDiaPeer(R_CSCF_DIA_PEER* diaPeer) {
  if (diaPeer == nullptr) return uFalse;
  T_diaPeerKey key;
  ccMakeDiaPeerKey(diaPeer, &key);
  return sInsert(&T_SysParaShm::mR_DIA_PEERHash, key, diaPeer);
}

Boolean cscfDHDelDiaPeer(B_sysType sysType, const char* identity) {
  if (identity == nullptr) return uFalse;
  T_diaPeerKey key;
  ccMakeDiaPeerKey(identity, sysType, &key);
  return sDelete(&T_SysParaShm::mR_DIA_PEERHash, &key, sizeof(key));
}

Boolean cscfDHChgDiaPeer(R_CSCF_DIA_PEER* diaPeer) {
  if (diaPeer == nullptr) return uFalse;
  T_diaPeerKey key;
  ccMakeDiaPeerKey(diaPeer, &key);
  return sUpdate(&T_SysParaShm::mR_DIA_PEERHash, &key, sizeof(key), diaPeer);
}

void* ccGetDiaPeerShm() { return gSysParaShm != nullptr ? gSysParaShm->mR_DIA_PEERHash : nullptr; }
