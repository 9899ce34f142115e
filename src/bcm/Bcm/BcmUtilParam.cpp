// Defaults and parameter lookup: the store first, then the framework's
// constant tables; a miss gives a neutral answer and one MIN line.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmUtil.h"
#include "CcSysParaShm.h"
#include "Ha.h"
#include "Scfg.h"
#include "SipUtil.h"

namespace {

// Source tag of every log line in the lookups below.
const char kSrc[] = "BcmUtil";
// Returned on every miss, so none of the text getters returns null and callers can print the
// result directly.
const char kEmpty[] = "";

// With no framework instance the own role reads as SysType_none, which matches no row of the role
// table.
B_sysType sOwnSysType() { return BcmMain::sInstance != nullptr ? BcmMain::sInstance->mSysType : SysType_none; }

// Linear search with an exact, case-sensitive match; the first matching row wins. name must not be
// null, and the callers check it.
const BcmCfgParm* sDefaultParm(const char* name) {
  for (xui32 i = 0; i < g_BcmDefaultParmNum; ++i)
    if (strcmp(g_BcmDefaultParm[i].mName, name) == 0) return &g_BcmDefaultParm[i];
  return nullptr;
}

// Linear search by timer key; the first matching row wins, and a key with no row gives null.
const BcmCfgTimer* sDefaultTimer(B_TimerType type) {
  for (xui32 i = 0; i < g_BcmDefaultTimerNum; ++i)
    if (g_BcmDefaultTimer[i].mType == type) return &g_BcmDefaultTimer[i];
  return nullptr;
}

// Linear search by role; the first matching row wins.
const BcmCfgSysType* sRoleByType(B_sysType type) {
  for (xui32 i = 0; i < g_BcmSysTypeNum; ++i)
    if (g_BcmSysType[i].mSysType == type) return &g_BcmSysType[i];
  return nullptr;
}

// The C_VALUE of a system-information row, or NULL with the given line.
const char* sSysInfo(const char* fn, B_systemInfoType type, const char* missLine) {
  // missLine is a format with one %s, filled with fn.
  R_CSCF_SYSTEM_INFO* row = cscfDHGetSystemInfo(type);
  if (row == nullptr) {
    BCM_LOG(L_MIN, kSrc, missLine, fn);
    return nullptr;
  }
  return row->C_VALUE;
}

// A missing row counts as off. Otherwise the value must read "yes" in any case.
Boolean sIsYesInfo(const char* fn, B_systemInfoType type, const char* missLine) {
  const char* v = sSysInfo(fn, type, missLine);
  return v != nullptr ? bcmUtilIsYes(v) : uFalse;
}

// A store switch that only the exact text "NO" turns off.
Boolean sStoreSwitch(const char* fn, const char* name, const char* verdictLine) {
  // Any store failure, an absent name included, counts as on. The test is case-sensitive: only
  // "NO" switches off, while "no" or "No" leave the switch on.
  char value[128] = "";
  if (scfgGetSysParamValue(name, value, sizeof(value)) != scfgRtnSucc) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s have no parameter", fn, name);
    return uTrue;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Param[%s] Value[%s]", fn, name, value);
  Boolean on = strcmp(value, "NO") != 0 ? uTrue : uFalse;
  BCM_LOG(L_MIN, kSrc, verdictLine, fn, on);
  return on;
}

// Enumerator names of the roles and timer keys; the count values (and
// anything beyond) print empty.
const char* sSysTypeText(B_sysType t) {
  // The bounds test keeps values at or above the count from reaching the name lookup; they print
  // as the empty text.
  return static_cast<xui32>(t) < SysType_max ? cscfSysType2Str(t) : "";
}
const char* sTimerText(B_TimerType t) {
  return static_cast<xui32>(t) < timerType_max ? cscfTimerType2Str(t) : "";
}

// Only the millisecond unit is named. It is reached from bcmUtilGetTimerIntv for a unit it cannot
// convert.
const char* sUnitText(B_TimerUnit unit) { return unit == timerUnit_msec ? "timerUnit_msec" : ""; }

}  // namespace

// ---------------------------------------------------------------------------
// Default tables.

const BcmCfgParm g_BcmDefaultParm[] = {
    {"CSCF_BINDING_NUM", "250000"},
    {"CSCF_CALL_CPS", "350"},
    {"CSCF_CALL_AHT", "120"},
    {"CSCF_FS_BIND_SHMKEY", "0x77883301"},
    {"CSCF_FS_CALL_SHMKEY", "0x77883302"},
    {"CSCF_FS_SUBS_SHMKEY", "0x77883303"},
    {"CSCF_FS_DIALOG_SHMKEY", "0x77883304"},
    {"CSCF_TORQ_CONTEXT_SHMKEY", "0x77883305"},
    {"CSCF_JURV_CONTEXT_SHMKEY", "0x68541518"},
    {"CSCF_KOSM_CONTEXT_SHMKEY", "0x48030176"},
    {"CSCF_BCM_PA_CONTEXT_SHMKEY", "0x77883308"},
};
// The count comes from the array size, so adding a row needs no other change. The same holds for
// the timer and role tables.
const xui32 g_BcmDefaultParmNum = sizeof(g_BcmDefaultParm) / sizeof(g_BcmDefaultParm[0]);

// Keyed by timer type. The T1, T2 and T4 rows are read in milliseconds by bcmUtilGetTrsTimerIntv;
// the others are read in seconds by bcmUtilGetTimerIntv.
const BcmCfgTimer g_BcmDefaultTimer[] = {
    {timerType_noResponse, 7, 2, 20},      {timerType_alerting, 30, 10, 240},
    {timerType_MIN_SE, 90, 10, 240},       {timerType_regiExpire, 1800, 600, 3600},
    {timerType_subsExpire, 1800, 60, 3600}, {timerType_t1, 500, 0, 0},
    {timerType_t2, 4000, 0, 0},            {timerType_t4, 5000, 0, 0},
};
const xui32 g_BcmDefaultTimerNum = sizeof(g_BcmDefaultTimer) / sizeof(g_BcmDefaultTimer[0]);

// Searched both by role and by block name, so each role and each block name should appear once.
const BcmCfgSysType g_BcmSysType[] = {
    {"TORQ", SysType_pcscf, "GAXL"},
    {"JURV", SysType_icscf, "MIRP"},
    {"KOSM", SysType_scscf, "DOBE"},
    {"LIRB", SysType_bgcf, "YUFT"},
};
const xui32 g_BcmSysTypeNum = sizeof(g_BcmSysType) / sizeof(g_BcmSysType[0]);

// ---------------------------------------------------------------------------
// Parameters and keys.

xui32 bcmUtilGetParm(const char* name, xui32* value) {
  // Reads the store first and then the default table, and converts the text with atol. A miss in
  // both gives 0 and a MIN line, and leaves *value unwritten.
  static const char fn[] = "bcmUtilGetParm";
  if (name == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s is NULL", fn, "name");
    return 0;
  }
  char buffer[64] = "";
  ScfgRtn rtn = scfgGetSysParamValue(name, buffer, sizeof(buffer));
  const char* text = nullptr;
  // A stored text wins even when it is empty; atol then reads it as 0.
  if (rtn == scfgRtnSucc) {
    text = buffer;
  } else if (const BcmCfgParm* row = sDefaultParm(name)) {
    text = row->mValue;
  }
  if (text == nullptr) {
    // The error code shown is the one from the store, even though the default table was searched
    // too.
    BCM_LOG(L_MIN, kSrc, "<%s> : scfgGetSysParamValue(%s) fail. err(%u)", fn, name, static_cast<xui32>(rtn));
    return 0;
  }
  // atol reads decimal digits, so "250000" gives 250000. Text with no leading digits gives 0.
  xui32 v = static_cast<xui32>(atol(text));
  if (value != nullptr) *value = v;
  BCM_LOG(L_DEB0, kSrc, "<%s> : Parm[%s] = %u", fn, name, v);
  return v;
}

xui32 bcmUtilGetShmKey(const char* shmName) {
  static const char fn[] = "bcmUtilGetShmKey";
  if (shmName == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s is NULL", fn, "shmName");
    return 0;
  }
  xui32 key = 0;
  // A key found in the store is used as the store returns it.
  ScfgRtn rtn = scfgGetShmKey(shmName, &key);
  if (rtn != scfgRtnSucc) {
    const BcmCfgParm* row = sDefaultParm(shmName);
    if (row == nullptr) {
      BCM_LOG(L_MIN, kSrc, "<%s> : scfgGetShmKey(%s) fail. err(%u)", fn, shmName, static_cast<xui32>(rtn));
      return 0;
    }
    // Default keys are hexadecimal text; strtol with base 16 accepts the leading "0x".
    key = static_cast<xui32>(strtol(row->mValue, nullptr, 16));
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : ShmKey[%s] = (%08x:%u)", fn, shmName, key, key);
  return key;
}

// ---------------------------------------------------------------------------
// Roles.

B_sysType bcmUtilGetSysType(const char* blkName) {
  // The match is exact and case-sensitive. A null or unknown block name gives SysType_none and a
  // MIN line.
  if (blkName != nullptr) {
    for (xui32 i = 0; i < g_BcmSysTypeNum; ++i)
      if (strcmp(g_BcmSysType[i].mBlkName, blkName) == 0) return g_BcmSysType[i].mSysType;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Blk(%s) have no system type", "bcmUtilGetSysType",
          blkName != nullptr ? blkName : "NULL");
  return SysType_none;
}

const char* bcmUtilGetBlkName(B_sysType sysType) {
  // Returns a pointer into the static role table, valid for the life of the process.
  if (const BcmCfgSysType* row = sRoleByType(sysType)) return row->mBlkName;
  BCM_LOG(L_MIN, kSrc, "<%s> : SysType(%s) have no system type", "bcmUtilGetBlkName", sSysTypeText(sysType));
  return kEmpty;
}

const char* bcmUtilGetSLDName(B_sysType sysType) {
  if (const BcmCfgSysType* row = sRoleByType(sysType)) return row->mSLDName;
  BCM_LOG(L_MIN, kSrc, "<%s> : SysType(%s) have no system type", "bcmUtilGetSLDName", sSysTypeText(sysType));
  return kEmpty;
}

// ---------------------------------------------------------------------------
// Home domain, network and own system.

xui32 bcmUtilGetDefDomainID() {
  // 0 is returned both for a missing default domain and for a domain stored at index 0.
  R_CSCF_HOME_DOMAIN* row = cscfDHGetDefDomain();
  if (row == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetDefDomain() is NULL", "bcmUtilGetDefDomainID");
    return 0;
  }
  return row->C_DOMAIN_SHM_IDX;
}

const char* bcmUtilGetDefDomain() {
  R_CSCF_HOME_DOMAIN* row = cscfDHGetDefDomain();
  if (row == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetDefDomain() is NULL", "bcmUtilGetDefDomain");
    return kEmpty;
  }
  return row->C_DOMAIN;
}

const char* bcmUtilGetDefNetID() {
  // Network id from the system information; the empty text when that row is missing.
  const char* v = sSysInfo("bcmUtilGetDefNetID", systemInfoType_networkId, "<%s> : cscfDHGetSystemInfo() is NULL");
  return v != nullptr ? v : kEmpty;
}

const char* bcmUtilGetDefSysName() {
  B_sysType own = sOwnSysType();
  // The own role comes from the framework instance; with no instance the lookup is made for
  // SysType_none.
  R_CSCF_LD_INFO* row = cscfDHGetLDInfo(own);
  if (row == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetLDInfo(%u) is NULL", "bcmUtilGetDefSysName", static_cast<xui32>(own));
    return kEmpty;
  }
  return row->C_SYSTEM_DOMAIN;
}

const char* bcmUtilGetDefSysName_V6() {
  B_sysType own = sOwnSysType();
  R_CSCF_LD_INFO* row = cscfDHGetLDInfo(own);
  if (row == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetLDInfo(%u) is NULL", "bcmUtilGetDefSysName_V6", static_cast<xui32>(own));
    return kEmpty;
  }
  return row->C_SYSTEM_DOMAIN_V6;
}

// Maps the three IOI types to their system-information keys. Any other type logs a MIN line and
// gives the empty text.
const char* bcmUtilGetDefIOI(BcmIOIType type) {
  static const char fn[] = "bcmUtilGetDefIOI";
  B_systemInfoType key;
  switch (type) {
    case bcmIOI_Type_1: key = systemInfoType_type1Ioi; break;
    case bcmIOI_Type_2: key = systemInfoType_type2Ioi; break;
    case bcmIOI_Type_3: key = systemInfoType_type3Ioi; break;
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : unknown ioi type(%u)", fn, static_cast<xui32>(type));
      return kEmpty;
  }
  const char* v = sSysInfo(fn, key, "<%s> : cscfDHGetSystemInfo() is NULL");
  return v != nullptr ? v : kEmpty;
}

xui32 bcmUtilGetDefIPSecPort() {
  // Only a P-CSCF role has an IPsec port. Any other role gets 0 with no log line.
  if (sOwnSysType() != SysType_pcscf) return 0;
  R_CSCF_LD_INFO* row = cscfDHGetLDInfo(SysType_pcscf);
  if (row == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetLDInfo(%u) is NULL", "bcmUtilGetDefIPSecPort",
            static_cast<xui32>(SysType_pcscf));
    return 0;
  }
  return row->C_IPSEC_PORT;
}

Boolean bcmUtilMatchDomain(const char* domain, CscfDomainID* pDomainID) {
  static const char fn[] = "bcmUtilMatchDomain";
  // bcmChkNull logs the null argument, and BCM_END closes the function trace before returning.
  if (!bcmChkNull(kSrc, domain, "domain") || !bcmChkNull(kSrc, pDomainID, "pDomainID")) {
    BCM_END(kSrc, fn);
    return uFalse;
  }
  R_CSCF_HOME_DOMAIN* row = cscfDHMatchDomain(domain);
  if (row == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHMatchDomain(%s) fail", fn, domain);
    return uFalse;
  }
  *pDomainID = row->C_DOMAIN_SHM_IDX;
  BCM_LOG(L_DEB3, kSrc, "<%s> : Domain Matching  (%s) to (%u)", fn, domain, *pDomainID);
  return uTrue;
}

SipDigestAlg bcmUtilGetAlg(CscfDomainID domainID) {
  R_CSCF_HOME_DOMAIN* row = cscfDHGetDomain(domainID);
  if (row == nullptr) {
    // The line names the default-domain function, as operators grep for it.
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetDefDomain(%u) is NULL", "bcmUtilGetAlg", domainID);
    return sipDigestAlg_Unknown;
  }
  // The stored auth type is cast straight to the digest enumeration, without a range check.
  return static_cast<SipDigestAlg>(row->C_DEF_AUTH_TYPE);
}

// ---------------------------------------------------------------------------
// Switches.

Boolean bcmUtilIsYes(const char* dhValue) {
  if (dhValue == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : input is NULL", "bcmUtilIsYes");
    return uFalse;
  }
  // The match ignores case, so "YES" and "Yes" are true while "y" or "yes " are false.
  return strcasecmp(dhValue, "yes") == 0 ? uTrue : uFalse;
}

Boolean bcmUtilIsSeqFork(const char* dhValue) {
  if (dhValue == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : input is NULL", "bcmUtilIsSeqFork");
    return uFalse;
  }
  // The match ignores case, so only "seq" in any case is true.
  return strcasecmp(dhValue, "seq") == 0 ? uTrue : uFalse;
}

// Off when the system-information row is missing; the same holds for the four switches below.
Boolean bcmUtilIsReRegAuth() {
  return sIsYesInfo("bcmUtilIsReRegAuth", systemInfoType_authReRegi,
                    "<%s> : cscfDHGetSystemInfo(systemInfoType_authReRegi) is NULL");
}

Boolean bcmUtilIsUseQOS() {
  return sIsYesInfo("bcmUtilIsUseQOS", systemInfoType_useQos,
                    "<%s> : cscfDHGetSystemInfo(systemInfoType_useQos) is NULL");
}

Boolean bcmUtilIsUseRegQOS() {
  return sIsYesInfo("bcmUtilIsUseRegQOS", systemInfoType_useRegQos,
                    "<%s> : cscfDHGetSystemInfo(systemInfoType_useRegQos) is NULL");
}

Boolean bcmUtilIsUseRestoration() {
  return sIsYesInfo("bcmUtilIsUseRestoration", systemInfoType_useRestoration,
                    "<%s> : cscfDHGetSystemInfo(systemInfoType_useRestoration) is NULL");
}

Boolean bcmUtilIsUse100ReINVITE() {
  return sIsYesInfo("bcmUtilIsUse100ReINVITE", systemInfoType_use100Reinvite,
                    "<%s> : cscfDHGetSystemInfo(systemInfoType_use100Reinvite) is NULL");
}

// On unless the store holds exactly "NO", and also on when the parameter is absent.
Boolean bcmUtilCheckOVLC() { return sStoreSwitch("bcmUtilCheckOVLC", "CHECK_OVLC", "<%s> : CheckOVLC(%u)"); }

Boolean bcmUtilCheckRegQos() {
  return sStoreSwitch("bcmUtilCheckRegQos", "USE_REG_QOS", "<%s> : checkRegQos (%u)");
}

// ---------------------------------------------------------------------------
// Timers.

xui32 bcmUtilGetTrsTimerIntv(SipTrsTimerType type) {
  // Returns milliseconds, for the transaction timers T1, T2 and T4 only; any other timer type
  // gives 0.
  static const char fn[] = "bcmUtilGetTrsTimerIntv";
  B_TimerType key;
  switch (type) {
    case sipTrsTimerT1: key = timerType_t1; break;
    case sipTrsTimerT2: key = timerType_t2; break;
    case sipTrsTimerT4: key = timerType_t4; break;
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : (%s) fail. ", fn, STR_SipTrsTimerType(type));
      return 0;
  }
  xui32 v = 0;
  R_CSCF_TIMER_INFO* row = cscfDHGetTimerInfo(key);
  if (row != nullptr) {
    // Converts the stored value to milliseconds, e.g. 4 with timerUnit_sec gives 4000. A row
    // without a unit is taken as milliseconds.
    switch (row->C_VALUE_TYPE) {
      case timerUnit_none:
      case timerUnit_msec: v = row->C_VALUE; break;
      case timerUnit_sec: v = row->C_VALUE * 1000u; break;
      case timerUnit_min: v = row->C_VALUE * 60000u; break;
      case timerUnit_hour: v = row->C_VALUE * 3600000u; break;
      default:
        // An unsupported unit returns 0 at once, without trying the default table.
        BCM_LOG(L_MIN, kSrc, "<%s> : Not support type %s", fn, "");
        return 0;
    }
  } else {
    BCM_LOG(L_MIN, kSrc, "<%s>: cscfDHGetTimerInfo(%s) fail", fn, sTimerText(key));
  }
  // A stored 0 or a missing row falls back to mIntv of the default row. With no default row the
  // result stays 0.
  if (v == 0) {
    const BcmCfgTimer* def = sDefaultTimer(key);
    v = def != nullptr ? def->mIntv : 0;
  }
  // Logged at MIN on every successful path.
  BCM_LOG(L_MIN, kSrc, "<%s> : %s intv(%u) msec", fn, sTimerText(key), v);
  return v;
}

// Returns seconds. The bounds are scaled by the same factor as the value, e.g. 30 with
// timerUnit_min gives 1800.
xui32 bcmUtilGetTimerIntv(B_TimerType type, xui32* pMin, xui32* pMax) {
  static const char fn[] = "bcmUtilGetTimerIntv";
  xui32 v = 0, lo = 0, hi = 0;
  R_CSCF_TIMER_INFO* row = cscfDHGetTimerInfo(type);
  if (row != nullptr) {
    xui32 mul = 1;
    // timerUnit_msec has no case here, so a millisecond row logs "Not support", returns 0 and
    // leaves *pMin and *pMax unwritten.
    switch (row->C_VALUE_TYPE) {
      case timerUnit_none:
      case timerUnit_sec: mul = 1; break;
      case timerUnit_min: mul = 60; break;
      case timerUnit_hour: mul = 3600; break;
      default:
        BCM_LOG(L_MIN, kSrc, "<%s> : Not support type %s", fn, sUnitText(row->C_VALUE_TYPE));
        return 0;
    }
    v = row->C_VALUE * mul;
    lo = row->C_MIN_VALUE * mul;
    hi = row->C_MAX_VALUE * mul;
  } else {
    BCM_LOG(L_MIN, kSrc, "<%s>: cscfDHGetTimerInfo(%s) fail", fn, sTimerText(type));
  }
  if (v == 0) {
    // The default row is taken whole: a row of value 0 loses its bounds too.
    if (const BcmCfgTimer* def = sDefaultTimer(type)) {
      v = def->mIntv;
      lo = def->mMin;
      hi = def->mMax;
    }
  }
  // Written even when neither a row nor a default exists; in that case both are 0.
  if (pMin != nullptr) *pMin = lo;
  if (pMax != nullptr) *pMax = hi;
  BCM_LOG(L_MIN, kSrc, "<%s> : %s intv(%u) min(%u) max(%u) sec", fn, sTimerText(type), v, lo, hi);
  return v;
}

// ---------------------------------------------------------------------------
// Topology counts.

void getClustNum(const char* blkName, xui32* clustNum) {
  // The MIN line names blkName when both pointers are null.
  if (blkName == nullptr || clustNum == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s is NULL", "getClustNum", blkName == nullptr ? "blkName" : "clustNum");
    return;
  }
  HaVClust* list = nullptr;
  // The HA call writes the count through clustNum. The returned list is not used after the call.
  HaRtn rtn = haGetVClustByBlkName(blkName, &list, clustNum);
  if (rtn != haRtn_SUCCESS)
    BCM_LOG(L_MIN, kSrc, "<%s> : GetVClustByBlkName(%s) fail. err(%u:%s)", "getClustNum", blkName,
            static_cast<xui32>(rtn), haRtn2Str(rtn));
}

void getInstNum(const char* blkName, xui32* instNum) {
  if (blkName == nullptr || instNum == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s is NULL", "getInstNum", blkName == nullptr ? "blkName" : "instNum");
    return;
  }
  // Zeroed so that fields the call does not fill read as 0.
  ScfgBlkInfo info;
  memset(&info, 0, sizeof(info));
  ScfgRtn rtn = scfgGetBlkInfo(blkName, &info);
  // *instNum is left unwritten when the block lookup fails.
  if (rtn != scfgRtnSucc) {
    BCM_LOG(L_MIN, kSrc, "<%s> : GetBlkInfo(%s) fail. err(%u)", "getInstNum", blkName, static_cast<xui32>(rtn));
    return;
  }
  *instNum = info.mMaxInst;
}
