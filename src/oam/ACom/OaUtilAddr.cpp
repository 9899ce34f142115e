// OAM addresses, the system id, the System V keys of an agent process and
// the time text of OAM reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "OaUtil.h"
#include "OaUtilPriv.h"
#include "Scfg.h"

namespace {

const char kSrc[] = "OaUtil";

// OAM manager blocks that the configuration store may not know; the private
// ids stand in for their block ids.
struct BlkNameAndId {
  const char* mName;
  xui8 mId;
};
const BlkNameAndId gBlkNameAndId[] = {
    {"CMIF", 224}, {"FMIF", 225}, {"PMIF", 226}, {"AFSM", 227}, {"CPHM", 228},
    {"NCSM", 229}, {"STSM", 230}, {"TRCM", 231}, {"TSTM", 232}, {nullptr, 0},
};

// Kept once read non-zero; a zero value is asked for again.
xui8 sMyHostId = 0;
xui32 sSystemId = 0;

xui8 sOwnHostId() {
  if (sMyHostId == 0) {
    xHostID hid = 0;
    if (scfgGetMyHostID(&hid) == scfgRtnSucc) sMyHostId = hid;
  }
  return sMyHostId;
}

// The system id for a sysId argument: the own one for exactly 255, else the
// argument's low byte.
OaRtn sSysIdOf(xui32 sysId, xui8* out) {
  if (sysId != 255) {
    *out = static_cast<xui8>(sysId & 0xFF);
    return oaRtnSuccess;
  }
  xui32 own = 0;
  if (oaUtilGetSystemId(&own) != oaRtnSuccess) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "oaUtilGetSystemId() fail");
    return oaRtnFail;
  }
  *out = static_cast<xui8>(own & 0xFF);
  return oaRtnSuccess;
}

OaRtn sBlkId(const char* name, xui8* blkId) {
  xBlockID id = 0;
  if (scfgGetBlkID(name, &id) == scfgRtnSucc) {
    *blkId = id;
    return oaRtnSuccess;
  }
  for (const BlkNameAndId* row = gBlkNameAndId; row->mName != nullptr; ++row) {
    if (strcmp(row->mName, name) == 0) {
      *blkId = row->mId;
      return oaRtnSuccess;
    }
  }
  return oaRtnFail;
}

OaBlkPhy sMake(xui8 hostId, xui8 blkId, xui8 instId, xui8 sysId) {
  OaBlkPhy v;
  v.mValue = 0;
  v.u.mHostId = hostId;
  v.u.mBlkId = blkId;
  v.u.mInstId = instId;
  v.u.mSysId = sysId;
  return v;
}

// The two key functions differ only in the store's lookup and the texts.
typedef ScfgRtn (*KeyLookup)(const char*, xui32*);

OaRtn sGetKey(const char* fn, KeyLookup lookup, const char* lookupName, const char* prefixName, xui8 blkId,
              xui8 instId, int* key) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", fn);
  if (key == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid NULL input");
    return oaRtnFail;
  }
  if (instId >= 100) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s> invalid instId(%d)", fn, instId);
    return oaRtnFail;
  }
  xui32 prefix = 0;
  ScfgRtn r = lookup(prefixName, &prefix);
  if (r != scfgRtnSucc) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s() is fail(%d)", lookupName, r);
    return oaRtnFail;
  }
  // The prefix keeps only its low 16 bits; block and instance fill the low
  // half without carrying into it.
  xui32 k = (prefix << 16) + static_cast<xui32>(blkId) * 256u + instId;
  *key = static_cast<int>(k);
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", fn);
  return oaRtnSuccess;
}

}  // namespace

const char* oaUtilFmtBlkPhy(const void* where, OaBlkPhy value) {
  snprintf(oaUtilTmpStr, sizeof(oaUtilTmpStr), "ptr(%p) sys(%d) host(%d), blk(%d), inst(%d)", where,
           value.u.mSysId, value.u.mHostId, value.u.mBlkId, value.u.mInstId);
  return oaUtilTmpStr;
}

const char* oaUtilBlkPhy2Str(const OaBlkPhy* blkPhy) {
  if (blkPhy == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBlkPhy=null)");
    return nullptr;
  }
  return oaUtilFmtBlkPhy(blkPhy, *blkPhy);
}

const char* oaUtilConnId2Str(const OaConnId* connId) { return oaUtilBlkPhy2Str(connId); }

OaRtn oaUtilGetBlkIdByBlkName(const char* blkName, xui8* blkId) {
  if (blkName == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(blkName=null)");
    return oaRtnInvalidParm;
  }
  if (blkId == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBlkId=null)");
    return oaRtnInvalidParm;
  }
  return sBlkId(blkName, blkId);
}

OaRtn oaUtilGetBlkIdByPrivateId(xui8* blkId) {
  if (blkId == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBlkId=null)");
    return oaRtnInvalidParm;
  }
  for (const BlkNameAndId* row = gBlkNameAndId; row->mName != nullptr; ++row) {
    if (row->mId != *blkId) continue;
    xBlockID id = 0;
    if (scfgGetBlkID(row->mName, &id) != scfgRtnSucc) return oaRtnFail;
    *blkId = id;
    return oaRtnSuccess;
  }
  return oaRtnFail;
}

OaRtn oaUtilGetSystemId(xui32* sysId) {
  if (sSystemId == 0) {
    char value[64];
    memset(value, 0, sizeof(value));
    if (scfgGetSysParamValue("SYSTEMID", value, sizeof(value)) != scfgRtnSucc) {
      ULOG(L_MIN, LIBOAMA, kSrc, "oaUtilGetSystemId> scfgGetSysParamValue(SYSTEMID) Fail");
      return oaRtnFail;
    }
    // Leading digits count, text after them is ignored; strtol saturates
    // where a plain conversion would overflow.
    sSystemId = static_cast<xui32>(strtol(value, nullptr, 10));
  }
  if (sysId != nullptr) *sysId = sSystemId;
  return oaRtnSuccess;
}

OaRtn oaUtilBlkInfo2BlkPhy(const OaIfBlkInfo* blkInfo, OaBlkPhy* out, xui32 sysId, xui8 hostId) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "oaUtilBlkInfo2BlkPhy");
  if (blkInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBlkInfo=null)");
    return oaRtnInvalidParm;
  }
  if (out == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pRet=null)");
    return oaRtnInvalidParm;
  }
  // The name may fill its field without a NUL: compare a terminated copy.
  char name[sizeof(blkInfo->mName) + 1];
  memcpy(name, blkInfo->mName, sizeof(blkInfo->mName));
  name[sizeof(blkInfo->mName)] = '\0';
  xui8 blkId = 0;
  if (sBlkId(name, &blkId) != oaRtnSuccess) return oaRtnFail;
  xui8 host = (hostId != 0) ? hostId : sOwnHostId();
  xui8 sys = 0;
  if (sSysIdOf(sysId, &sys) != oaRtnSuccess) return oaRtnFail;
  *out = sMake(host, blkId, static_cast<xui8>(blkInfo->mInstId & 0xFF), sys);
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "oaUtilBlkInfo2BlkPhy");
  return oaRtnSuccess;
}

OaRtn oaUtilGetOmifConnId(OaBlkPhy* out) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "oaUtilGetOmifConnId");
  if (out == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pRet=null)");
    return oaRtnInvalidParm;
  }
  OaIfBlkInfo omif;
  memset(&omif, 0, sizeof(omif));
  snprintf(omif.mName, sizeof(omif.mName), "%s", "OMIF");
  OaRtn r = oaUtilBlkInfo2BlkPhy(&omif, out, 255, 0);
  if (r == oaRtnSuccess) ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "oaUtilGetOmifConnId");
  return r;
}

OaRtn oaUtilConnId2IpcId(const OaConnId* connId, IpcPhysicalID* out) {
  if (connId == nullptr || out == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(%s=null)", connId == nullptr ? "pConnId" : "pIpcId");
    return oaRtnInvalidParm;
  }
  IpcPhysicalID id;
  id.value = 0;
  id.mInstID = connId->u.mInstId;
  id.mBlkID = connId->u.mBlkId;
  id.mHostID = connId->u.mHostId;
  id.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  id.mChoice = IpcAddrChoice_Physical;
  *out = id;
  return oaRtnSuccess;
}

OaRtn oaUtilIpcId2ConnId(const IpcPhysicalID* ipcId, OaConnId* out, xui32 sysId) {
  if (ipcId == nullptr || out == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(%s=null)", ipcId == nullptr ? "pIpcId" : "pConnId");
    return oaRtnInvalidParm;
  }
  xui8 sys = 0;
  if (sSysIdOf(sysId, &sys) != oaRtnSuccess) return oaRtnFail;
  *out = sMake(static_cast<xui8>(ipcId->mHostID), static_cast<xui8>(ipcId->mBlkID),
               static_cast<xui8>(ipcId->mInstID), sys);
  return oaRtnSuccess;
}

OaRtn oaUtilGetShmKey(xui8 blkId, xui8 instId, int* key) {
  return sGetKey("oaUtilGetShmKey", scfgGetShmKey, "scfgGetShmKey", "OAMA_SHMKEY_PREFIX", blkId, instId, key);
}

OaRtn oaUtilGetSemKey(xui8 blkId, xui8 instId, int* key) {
  return sGetKey("oaUtilGetSemKey", scfgGetSemKey, "scfgGetSemKey", "OAMA_SEMKEY_PREFIX", blkId, instId, key);
}

OaRtn oaUtilTime2Str(xui64 seconds, char* buf, xui32 bufLen) {
  if (buf == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBuff=null)");
    return oaRtnInvalidParm;
  }
  time_t t = static_cast<time_t>(seconds);
  struct tm tmv;
  if (static_cast<xui64>(t) != seconds || t < 0 || localtime_r(&t, &tmv) == nullptr) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "get localtime() fail");
    return oaRtnFail;
  }
  // strftime writes nothing usable when the text and its NUL do not fit.
  char text[64];
  size_t n = strftime(text, sizeof(text), "%Y%m%d%H%M%S", &tmv);
  if (n == 0 || n + 1 > bufLen) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "get strftime() fail");
    return oaRtnFail;
  }
  memcpy(buf, text, n + 1);
  return oaRtnSuccess;
}

OaRtn oaUtilStr2Time(const char* text, xui64& seconds) {
  if (text == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBuff=null)");
    return oaRtnInvalidParm;
  }
  struct tm tmv;
  memset(&tmv, 0, sizeof(tmv));
  if (strptime(text, "%Y%m%d%H%M%S", &tmv) == nullptr) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "strptime() fail : time=%s", text);
    return oaRtnFail;
  }
  // The text carries no daylight-saving flag: let the time zone decide.
  tmv.tm_isdst = -1;
  // A time before the epoch (or mktime's failure, -1) has no unsigned count.
  time_t t = mktime(&tmv);
  if (t < 0) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "strptime() fail : time=%s", text);
    return oaRtnFail;
  }
  seconds = static_cast<xui64>(t);
  return oaRtnSuccess;
}
