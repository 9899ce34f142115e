// The cscfDH accessors of the two hash tables of the system-parameter
// segment, home domains and Diameter peers (CcSysParaShm.h).
#include <cstdint>
#include <cstring>

#include "CcShmAcc.h"
#include "CcSysParaShm.h"
#include "CcUtil.h"

namespace {

// The default-route trace names this unit and line, as the operators'
// log filters know it.
const char kSrc[] = "CcSysParaShm";
// Passed to uLogGen as the line argument in place of the call's real line.
constexpr int kDefRouteLine = 579;

// Read at call time, so a missing segment fails inside ccAccTable with cluster 0.
T_SysParaShm* sSeg() { return gSysParaShm; }

template <class V, class N, class Visit>
V* sWalk(GenShmHash<V, N>* T_SysParaShm::*member, Visit visit) {
  // The first record for which visit returns true ends the walk and is returned.
  return ccAccWalk(sSeg(), member, visit);
}

Boolean sDomainIs(const R_CSCF_HOME_DOMAIN* rec, const char* text, size_t textSize) {
  // The row's domain is bounded by its 65-byte field, because another process may omit the
  // terminator. The caller chooses the bound for its own text.
  return ccUtilTextEq(rec->C_DOMAIN, sizeof(rec->C_DOMAIN), text, textSize);
}

// Deletes the first home domain that match() picks, by the key stored with
// it (copied first: the entry's bytes are the segment's). uFalse without a
// text of its own when none matches.
template <class Match>
Boolean sDelHomeDomain(Match match) {
  // The key is copied out inside the visitor because the delete needs it after the walk has
  // returned.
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
  // Deletes by the stored bytes and length, so the key matches exactly as the table holds it.
  return ccAccDelete(sSeg(), &T_SysParaShm::mR_HOME_DOMAINHash, &key, keySize);
}

Boolean sChgHomeDomain(const R_CSCF_HOME_DOMAIN* homeDomain) {
  if (homeDomain == nullptr) return uFalse;
  T_homeDomainKey key;
  // The key is built from the new record. The entry replaced is therefore the one with the same
  // domain text and C_DOMAIN_SHM_IDX; a changed domain or index addresses another entry.
  ccMakeHomeDomainKey(homeDomain, &key);
  return ccAccUpdate(sSeg(), &T_SysParaShm::mR_HOME_DOMAINHash, &key, sizeof(key), homeDomain);
}

}  // namespace

// -- Home domains.
R_CSCF_HOME_DOMAIN* cscfDHGetDefDomain() {
  // The default domain is named by the system-information row systemInfoType_defHomeDomain. Its
  // 41-byte C_VALUE is compared with each entry's C_DOMAIN.
  const R_CSCF_SYSTEM_INFO* def = cscfDHGetSystemInfo(systemInfoType_defHomeDomain);
  // With no default configured, the result is null without a walk.
  if (def == nullptr) return nullptr;
  return sWalk(&T_SysParaShm::mR_HOME_DOMAINHash, [def](R_CSCF_HOME_DOMAIN* rec, const char*, xui32) {
    return sDomainIs(rec, def->C_VALUE, sizeof(def->C_VALUE)) == uTrue;
  });
}

R_CSCF_HOME_DOMAIN* cscfDHMatchDomain(const char* domain) {
  if (domain == nullptr) return nullptr;
  return sWalk(&T_SysParaShm::mR_HOME_DOMAINHash, [domain](R_CSCF_HOME_DOMAIN* rec, const char*, xui32) {
    // Matches by text, not by hashing a key, so every entry may be visited. The caller's text is
    // NUL-terminated, hence SIZE_MAX.
    return sDomainIs(rec, domain, SIZE_MAX) == uTrue;
  });
}

R_CSCF_HOME_DOMAIN* cscfDHGetDomain(unsigned int index) {
  return sWalk(&T_SysParaShm::mR_HOME_DOMAINHash, [index](R_CSCF_HOME_DOMAIN* rec, const char*, xui32) {
    // C_DOMAIN_SHM_IDX is 16 bits, so an index above 65535 never matches and the walk returns
    // null.
    return rec->C_DOMAIN_SHM_IDX == index;
  });
}

Boolean cscfDHSetHomeDomain(R_CSCF_HOME_DOMAIN* homeDomain) {
  if (homeDomain == nullptr) return uFalse;
  T_homeDomainKey key;
  ccMakeHomeDomainKey(homeDomain, &key);
  // The insert key comes from the record's own domain and index.
  return ccAccInsert(sSeg(), &T_SysParaShm::mR_HOME_DOMAINHash, &key, sizeof(key), homeDomain);
}

Boolean cscfDHDelHomeDomain(const char* domain) {
  if (domain == nullptr) return uFalse;
  // Deletes the first entry whose domain equals the text, whatever its index.
  return sDelHomeDomain([domain](const R_CSCF_HOME_DOMAIN* rec) { return sDomainIs(rec, domain, SIZE_MAX) == uTrue; });
}

Boolean cscfDHDelHomeDomain(unsigned int index) {
  return sDelHomeDomain([index](const R_CSCF_HOME_DOMAIN* rec) { return rec->C_DOMAIN_SHM_IDX == index; });
}

Boolean cscfDHChgHomeDomain(const char* domain, R_CSCF_HOME_DOMAIN* homeDomain) {
  (void)domain;  // the new record's key names the entry
  // The entry to change is found from homeDomain's own key, never from the domain text passed in.
  return sChgHomeDomain(homeDomain);
}

Boolean cscfDHChgHomeDomain(unsigned int index, R_CSCF_HOME_DOMAIN* homeDomain) {
  (void)index;
  // The index argument has no effect; only the record's own key counts.
  return sChgHomeDomain(homeDomain);
}

// -- Diameter peers.
R_CSCF_DIA_PEER* cscfDHGetDiaPeer(B_sysType sysType, const char* identity) {
  if (identity == nullptr) return nullptr;
  T_diaPeerKey key;
  // The zero-filled key of identity and role makes this an exact hash lookup, not a walk.
  ccMakeDiaPeerKey(identity, sysType, &key);
  return ccAccLookup(sSeg(), &T_SysParaShm::mR_DIA_PEERHash, &key, sizeof(key));
}

DiaPeerList* cscfDHGetDiaPeer(B_sysType sysType, B_diaPeerType peerType) {
  // One static list serves every call. Each call clears and refills it, so a list returned earlier
  // now holds this call's peers.
  static DiaPeerList sList;
  memset(&sList, 0, sizeof(sList));
  sWalk(&T_SysParaShm::mR_DIA_PEERHash, [&](R_CSCF_DIA_PEER* rec, const char*, xui32) {
    if (rec->C_SYS_TYPE == sysType && rec->C_PEER_TYPE == peerType)
      memcpy(&sList.mDiaPeer[sList.mDiaPeerCnt++], rec, sizeof(*rec));
    // The count is checked after each add, so a full list of CC_DIA_PEER_LIST_MAX ends the walk
    // before any write past the array. Further matching peers are left out.
    return sList.mDiaPeerCnt >= CC_DIA_PEER_LIST_MAX;
  });
  // Null when no peer matched.
  return sList.mDiaPeerCnt > 0 ? &sList : nullptr;
}

R_CSCF_DIA_PEER* cscfDHGetDiaPeerDefRoute(B_sysType sysType, B_diaPeerType peerType) {
  return sWalk(&T_SysParaShm::mR_DIA_PEERHash, [&](R_CSCF_DIA_PEER* rec, const char*, xui32) {
    // The trace is written only at level L_DEB3 with APP in the mask, and then once for every
    // entry visited.
    if ((g_logLev & L_DEB3) && (g_procMask & APP))
      uLogGen(L_DEB3, kSrc, kDefRouteLine, "INPUT:MY_TYPE[%d]|PEER_TYPE[%d] --- MY_TYPE[%d]|PEER_TYPE[%d]|D_ROUTING[%d]",
              static_cast<int>(sysType), static_cast<int>(peerType), static_cast<int>(rec->C_SYS_TYPE),
              static_cast<int>(rec->C_PEER_TYPE), static_cast<int>(rec->C_IS_DEFAULT_ROUTING));
    // Returns the first entry in walk order whose role, peer type and default-routing flag all
    // match.
    return rec->C_SYS_TYPE == sysType && rec->C_PEER_TYPE == peerType && rec->C_IS_DEFAULT_ROUTING == uTrue;
  });
}

Boolean cscfDHSetDiaPeer(R_CSCF_DIA_PEER* diaPeer) {
  if (diaPeer == nullptr) return uFalse;
  T_diaPeerKey key;
  ccMakeDiaPeerKey(diaPeer, &key);
  // The key comes from the record's identity and role.
  return ccAccInsert(sSeg(), &T_SysParaShm::mR_DIA_PEERHash, &key, sizeof(key), diaPeer);
}

Boolean cscfDHDelDiaPeer(B_sysType sysType, const char* identity) {
  if (identity == nullptr) return uFalse;
  T_diaPeerKey key;
  ccMakeDiaPeerKey(identity, sysType, &key);
  // Deletes by the key rebuilt from identity and role, so the identity must match the stored text
  // within its first 64 bytes.
  return ccAccDelete(sSeg(), &T_SysParaShm::mR_DIA_PEERHash, &key, sizeof(key));
}

Boolean cscfDHChgDiaPeer(R_CSCF_DIA_PEER* diaPeer) {
  if (diaPeer == nullptr) return uFalse;
  T_diaPeerKey key;
  ccMakeDiaPeerKey(diaPeer, &key);
  // Replaces the entry whose identity and role equal those of diaPeer.
  return ccAccUpdate(sSeg(), &T_SysParaShm::mR_DIA_PEERHash, &key, sizeof(key), diaPeer);
}

// Hands out the raw table object as void*, or null without a segment. Callers must cast it back to
// the hash table type.
void* ccGetDiaPeerShm() { return gSysParaShm != nullptr ? gSysParaShm->mR_DIA_PEERHash : nullptr; }
