/*
 * Reads platform configuration for the CSCF roles. Each reader asks the configuration store for
 * one named parameter or key and falls back to the caller's default when the store gives nothing.
 * The two address readers also pass the text through sReadIP to turn it into numeric form. The
 * DFSM block name and the text prefix of a role both come from the same kSysTypes row, and
 * ccGetDFSMExtIP builds its parameter name from that prefix. ccGetDFSMExtIPs asks the HA library
 * for virtual-cluster addresses instead, and ccGetSysType derives the role from the host blocks
 * the store reports for this host.
 */
#include "CcCfgApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BkUtil.h"
#include "CcUtil.h"
#include "Ha.h"
#include "HaShm.h"
#include "Scfg.h"

namespace {

const char kSrc[] = "CcCfgApp";
// Parameter value buffer of the readers (the store gives at most 63
// characters).
constexpr size_t kValueLen = 128;

// One role's row: its DFSM block name and its parameter prefix. A type missing here makes both
// lookups fail.
struct SysTypeRow {
  B_sysType mType;
  const char* mDfsm;
  const char* mPrefix;
};
const SysTypeRow kSysTypes[] = {
    {SysType_pcscf, "PDFS", "PCSCF"},
    {SysType_icscf, "IDFS", "ICSCF"},
    {SysType_scscf, "SDFS", "SCSCF"},
};

// Linear scan where the first row with the type wins. Any type not listed, SysType_none included,
// gives nullptr.
const SysTypeRow* sSysTypeRow(B_sysType type) {
  for (const SysTypeRow& r : kSysTypes)
    if (r.mType == type) return &r;
  return nullptr;
}

// uTrue when every byte of addr equals a value-initialized BkAddr. It tells whether the resolver
// left any address behind even after reporting failure.
Boolean sAllZero(const BkAddr& addr) {
  static const BkAddr kZero = {};
  return memcmp(&addr, &kZero, sizeof(addr)) == 0 ? uTrue : uFalse;
}

// Reads an address parameter (steps 1 to 6 of the address readers): the
// text resolved in `mode`; its numeric form into ip, else the default. A
// text that does not resolve counts as missing.
void sReadIP(const char* spName, char* ip, const char* defaultVal, BkIPvMode mode, Boolean v6Only) {
  const char* fn = v6Only == uTrue ? "ccGetIP6FromSysParam" : "ccGetIPFromSysParam";
  char value[kValueLen];
  memset(value, 0, sizeof(value));
  BkAddr addr;
  memset(static_cast<void*>(&addr), 0, sizeof(addr));
  Boolean resolved = uFalse;
  // A null spName or an unreadable parameter leaves resolved at uFalse, so the default path runs.
  if (spName != nullptr && scfgGetSysParamValue(spName, value) == scfgRtnSucc) {
    const BkRtn r = bkUtilSetAddrFromHostName(mode, value, &addr, 0);
    // Counts as resolved when the resolver succeeds, or when it fails but still wrote a non-zero
    // address.
    resolved = (r == bkRtn_SUCCESS || sAllZero(addr) != uTrue) ? uTrue : uFalse;
  }
  const char* name = spName != nullptr ? spName : "";
  if (resolved == uTrue && ip != nullptr) {
    char text[64];
    // The address is formatted into a 64-byte local text and then copied whole with its NUL, so ip
    // must hold the full numeric text.
    addr.mGetAddrStr(text, sizeof(text));
    memcpy(ip, text, strlen(text) + 1);
    if (v6Only == uTrue)
      ULOG(L_DEB0, APP, kSrc, "<%s> SysParam[%s] --> IP[%s] IPVer V6", fn, name, ip);
    else
      ULOG(L_DEB0, APP, kSrc, "<%s> SysParam[%s] --> IP[%s] IPVer[%s]", fn, name, ip,
           cscfIpVer2Str(ccUtilCnvtType(mode)));
    return;
  }
  // memmove tolerates DefaultVal overlapping ip. With no default or no ip, ip is left untouched
  // and only the final line is logged.
  if (defaultVal != nullptr && ip != nullptr) {
    memmove(ip, defaultVal, strlen(defaultVal) + 1);
    ULOG(L_DEB0, APP, kSrc, "<%s> SysParam[%s] default IP[%s]", fn, name, ip);
    return;
  }
  ULOG(L_DEB0, APP, kSrc, "<%s> SysParam[%s] no information", fn, name);
}

}  // namespace

void ccGetIPFromSysParam(const char* spName, char* ip, const char* DefaultVal) {
  sReadIP(spName, ip, DefaultVal, ccUtilCnvtType(ccUtilGetDefaultIPVer()), uFalse);
}

void ccGetIP6FromSysParam(const char* spName, char* ip, const char* DefaultVal) {
  sReadIP(spName, ip, DefaultVal, bkIPvModeV6, uTrue);
}

void ccGetValFromSysParam(const char* spName, char* Val, const char* DefaultVal) {
  if (Val == nullptr) return;
  // The store writes straight into Val. DefaultVal is copied only when spName is null or the read
  // fails.
  if (spName != nullptr && scfgGetSysParamValue(spName, Val) == scfgRtnSucc) return;
  if (DefaultVal != nullptr) memmove(Val, DefaultVal, strlen(DefaultVal) + 1);
}

xui32 ccGetIntFromSysParam(const char* spName, xui32 DefaultVal) {
  char value[kValueLen];
  memset(value, 0, sizeof(value));
  if (spName == nullptr || scfgGetSysParamValue(spName, value) != scfgRtnSucc) return DefaultVal;
  // strtol takes the leading decimal digits and the cast keeps the low 32 bits: "12abc" gives 12,
  // "-1" gives 4294967295, "" gives 0.
  return static_cast<xui32>(strtol(value, nullptr, 10));
}

xui32 ccGetShmFromSysParam(const char* shmKey, xui32 DefaultVal) {
  xui32 key = 0;
  // A null name and a failed lookup both return DefaultVal, so the caller cannot tell a default
  // from a stored key of the same value.
  if (shmKey == nullptr || scfgGetShmKey(shmKey, &key) != scfgRtnSucc) return DefaultVal;
  return key;
}

xui32 ccGetSemFromSysParam(const char* semKey, xui32 DefaultVal) {
  xui32 key = 0;
  if (semKey == nullptr || scfgGetSemKey(semKey, &key) != scfgRtnSucc) return DefaultVal;
  return key;
}

const char* ccGetDFSMBlkName(B_sysType type) {
  const SysTypeRow* r = sSysTypeRow(type);
  if (r == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> Unknown sysType(%u)", "ccGetDFSMBlkName", static_cast<unsigned>(type));
    return nullptr;
  }
  ULOG(L_DEB3, APP, kSrc, "<%s> SysType(%s) --> DFSM blkName[%s]", "ccGetDFSMBlkName", cscfSysType2Str(type),
       r->mDfsm);
  return r->mDfsm;
}

xui32 ccGetDiameterAppId(B_diaPeerType peerType) {
  xui32 id = 0;
  switch (peerType) {
    case diaPeerType_HSS:
    case diaPeerType_SLF:
      id = 16777216;
      break;
    case diaPeerType_PCRF:
      id = 16777236;
      break;
    case diaPeerType_CDF:
      id = 3;
      break;
    default:
      ULOG(L_MIN, APP, kSrc, "<%s> Unknown peerType(%u)", "ccGetDiameterAppId", static_cast<unsigned>(peerType));
      break;
  }
  // Logged for every peer type, so an unknown type logs twice and returns 0.
  ULOG(L_DEB3, APP, kSrc, "<%s> peerType[%s] --> AppID(%u)", "ccGetDiameterAppId", cscfDiaPeerType2Str(peerType), id);
  return id;
}

Boolean ccGetDFSMExtIP(B_sysType sysType, char* dfsmIP) {
  char name[128];
  // SysType_pcscf reads parameter "PCSCF_ADDR". An unknown type reads the bare "_ADDR", because
  // ccGetPrefixStr returns the empty text. The "" default leaves dfsmIP empty when nothing
  // resolves.
  snprintf(name, sizeof(name), "%s_ADDR", ccGetPrefixStr(sysType));
  ccGetIPFromSysParam(name, dfsmIP, "");
  ULOG(L_DEB0, APP, kSrc, "<%s>  sysType[%s] --> DFSM IP[%s]", "ccGetDFSMExtIP", cscfSysType2Str(sysType),
       dfsmIP != nullptr ? dfsmIP : "");
  return uTrue;
}

Boolean ccGetDFSMExtIPs(B_sysType sysType, xui32* cnt, char dfsmIP[][CC_DFSM_IP_LEN]) {
  const char* fn = "ccGetDFSMExtIPs";
  if (cnt == nullptr || dfsmIP == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> cnt(%p) or dfsmIP(%p) is null", fn, static_cast<void*>(cnt),
         static_cast<void*>(dfsmIP));
    return uFalse;
  }
  // The HA library writes every VIP id without a size: give it room for the
  // segment's whole VIP capacity, and take at most five.
  xui32 capacity = 1;
  if (g_HaEntity != nullptr && g_HaEntity->mShmManager != nullptr && g_HaEntity->mShmManager->mMaxVIPNum > 0)
    capacity = g_HaEntity->mShmManager->mMaxVIPNum;
  std::vector<xui32> ids(capacity, 0);
  xui32 num = 0;
  if (haGetAllVClustIpList(ids.data(), &num) != haRtn_SUCCESS) {
    ULOG(L_DEB0, APP, kSrc, "<%s>  haGetAllVClustIpList fail", fn);
    return uFalse;
  }
  // num is clamped first to the room given, then to CC_DFSM_IP_MAX: eight ids reported with
  // capacity 6 become 6, then 5 looked up.
  if (num > capacity) num = capacity;
  if (num > CC_DFSM_IP_MAX) num = CC_DFSM_IP_MAX;
  // An id whose lookup fails is skipped and takes no slot, so fewer than num addresses may be
  // appended. Each kept address lands at dfsmIP[*cnt], after whatever the caller already counted.
  for (xui32 i = 0; i < num; ++i) {
    HaVClustIp* vip = nullptr;
    if (haGetVClustIp(ids[i], &vip) != haRtn_SUCCESS || vip == nullptr) continue;
    // The precision bounds the copy to 46 characters, which fits with its NUL in a 47-byte slot.
    snprintf(dfsmIP[*cnt], CC_DFSM_IP_LEN, "%.*s", CC_DFSM_IP_LEN - 1, vip->mIP);
    ULOG(L_DEB0, APP, kSrc, "<%s>  sysType[%s] --> DFSM IP[%d][%s]", fn, cscfSysType2Str(sysType),
         static_cast<int>(*cnt), dfsmIP[*cnt]);
    ++*cnt;
  }
  if (*cnt != 0) {
    ULOG(L_DEB0, APP, kSrc, "<%s> ccGetDFSMExtIPs cnt=%d", fn, static_cast<int>(*cnt));
    return uTrue;
  }
  ULOG(L_MIN, APP, kSrc, "<%s> ccGetDFSMExtIPs fail", fn);
  return uFalse;
}

B_sysType ccGetSysType() {
  const char* fn = "ccGetSysType";
  // Attaches the configuration store before asking for the host id, and does so on every call.
  scfgOpen();
  xHostID host = 0;
  if (scfgGetMyHostID(&host) != scfgRtnSucc) {
    ULOG(L_DEB0, APP, kSrc, "<%s> scfgGetMyHostID() fail.. sysType(%s)", fn, cscfSysType2Str(SysType_none));
    return SysType_none;
  }
  struct HostBlocks {
    const char* mA;
    const char* mB;
    B_sysType mType;
  };
  static const HostBlocks kRows[] = {
      {"TORQ", "FYRD", SysType_pcscf}, {"JURV", "HOLQ", SysType_icscf}, {"KOSM", "QUIB", SysType_scscf}};
  B_sysType type = SysType_none;
  // Rows are tried in order, and the first row where either block exists decides the role. A host
  // that matches no row stays SysType_none.
  for (const HostBlocks& r : kRows) {
    if (scfgGetHostBlkName(host, r.mA) == scfgRtnSucc || scfgGetHostBlkName(host, r.mB) == scfgRtnSucc) {
      type = r.mType;
      break;
    }
  }
  ULOG(L_DEB0, APP, kSrc, "<%s> HOST(%d) --> SYSTEMTYPE[%s]", fn, static_cast<int>(host), cscfSysType2Str(type));
  return type;
}

const char* ccGetPrefixStr(B_sysType type) {
  const SysTypeRow* r = sSysTypeRow(type);
  if (r == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> not supported type[%u]", "ccGetPrefixStr", static_cast<unsigned>(type));
    return "";
  }
  return r->mPrefix;
}
