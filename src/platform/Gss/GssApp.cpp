// Interface functions of the replication client and its constants.
#include "GssApp.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Scfg.h"

namespace {

// Source name put on every log line written from this file.
constexpr const char* SRC = "GssApp";

// The argument checks of the interface: a null pointer or a zero value.
bool isNull(const void* p, const char* fn, const char* name) {
  // Returns true after logging, so callers chain the checks with ||, and only the first failing
  // argument is logged.
  if (p != nullptr) return false;
  ULOG(L_MIN, LIBGS, SRC, "<%s> : %s is null", fn, name);
  return true;
}

// The xui64 parameter takes both the key, cast to xui32, and the size_t size.
bool isZero(xui64 v, const char* fn, const char* name) {
  if (v != 0) return false;
  ULOG(L_MIN, LIBGS, SRC, "<%s> : %s is zero", fn, name);
  return true;
}

}  // namespace

Boolean gssAppInit(BkWorld* pWorld, GssEntity** ppEntity) {
  if (isNull(pWorld, "gssAppInit", "pWorld") || isNull(ppEntity, "gssAppInit", "ppEntity")) return uFalse;
  // A second call returns the existing client with uTrue, and the pWorld it was given is not used.
  if (g_GssEntity != nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : Already GssEntity is created", "gssAppInit");
    *ppEntity = g_GssEntity;
    return uTrue;
  }
  // The nothrow new gives null instead of throwing. mIsValid is checked because the constructor
  // returns early, still invalid, when any step fails.
  GssEntity* e = new (std::nothrow) GssEntity(pWorld);
  if (e == nullptr || e->mIsValid != uTrue) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : new GssEntity() fail", "gssAppInit");
    delete e;
    return uFalse;
  }
  // Only the request to connect must succeed here; the link itself comes up later through the
  // engine's events.
  if (!e->mConnWithGSSB()) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : connectin with GSSB fail", "gssAppInit");
    delete e;
    return uFalse;
  }
  // The global is set only after both steps succeed, so after a failure a later call can try
  // again.
  g_GssEntity = e;
  *ppEntity = e;
  return uTrue;
}

Boolean gssAppTerm(GssEntity* pEntity) {
  if (isNull(pEntity, "gssAppTerm", "pEntity")) return uFalse;
  // Deleting a client other than the global one leaves the global in place.
  if (g_GssEntity == pEntity) g_GssEntity = nullptr;
  delete pEntity;
  return uTrue;
}

Boolean gssAppAddTbl(GssEntity* pEntity, key_t shmKey, size_t shmSize, ptrdiff_t tblOffset) {
  if (isNull(pEntity, "gssAppAddTbl", "pEntity") || isZero(static_cast<xui32>(shmKey), "gssAppAddTbl", "shmKey") ||
      isZero(shmSize, "gssAppAddTbl", "shmSize"))
    return uFalse;
  // The table is registered even while disconnected, and goes out with the table list when the
  // link comes up.
  if (!pEntity->mAddTblInfo(shmKey, shmSize, tblOffset)) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : AddTblInfo fail. key(0x%08x) shmSize(%u) offset(%u)", "gssAppAddTbl",
         static_cast<unsigned>(shmKey), static_cast<unsigned>(shmSize), static_cast<unsigned>(tblOffset));
    return uFalse;
  }
  // The result of the send is not checked; the return value reports only the registration.
  if (pEntity->mCanSend()) pEntity->mSendShmInfo();
  return uTrue;
}

Boolean gssAppAddTblVoid(void* pEntity, key_t shmKey, size_t shmSize, ptrdiff_t tblOffset) {
  return gssAppAddTbl(static_cast<GssEntity*>(pEntity), shmKey, shmSize, tblOffset);
}

Boolean gssAppSync(void* pEntity, void* pInfo) {
  if (isNull(pEntity, "gssAppSync", "pEntity") || isNull(pInfo, "gssAppSync", "pInfo")) return uFalse;
  // The change is queued on the global client, not on pEntity.
  if (g_GssEntity == nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : First gssAppInit()", "gssAppSync");
    return uFalse;
  }
  GenShmChgInfo info;
  // Copies sizeof(GenShmChgInfo) bytes, so pInfo must point at a whole GenShmChgInfo.
  memcpy(&info, pInfo, sizeof(info));
  if (!g_GssEntity->mSync(info)) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : Sync ChangeInfo(%s) fail", "gssAppSync", genShmChgInfo2Str(&info));
    return uFalse;
  }
  return uTrue;
}

Boolean gssAppCommit(GssEntity* pEntity) {
  if (isNull(pEntity, "gssAppCommit", "pEntity")) return uFalse;
  if (!pEntity->mCommit()) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : Commit fail", "gssAppCommit");
    return uFalse;
  }
  return uTrue;
}

Boolean gssAppChgMaxSyncJob(GssEntity* pEntity, xui32 limit) {
  if (isNull(pEntity, "gssAppChgMaxSyncJob", "pEntity")) return uFalse;
  if (!pEntity->mSetMaxSyncJob(limit)) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : mSetMaxSyncJob fail", "gssAppChgMaxSyncJob");
    return uFalse;
  }
  return uTrue;
}

Boolean gssAppChgCommitTimerIntv(GssEntity* pEntity, BkTTmMsec64 periodMs) {
  if (isNull(pEntity, "gssAppChgCommitTimerIntv", "pEntity")) return uFalse;
  if (!pEntity->mChgCommitTimerIntv(periodMs)) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : mChgCommitTimerIntv fail", "gssAppChgCommitTimerIntv");
    return uFalse;
  }
  return uTrue;
}

// ---------------------------------------------------------------------------
// Constants and the server's address.

Boolean gssUtilGetCommitIntv(xui32* periodMs) {
  if (isNull(periodMs, "gssUtilGetCommitIntv", "pIntv")) return uFalse;
  *periodMs = GSS_COMMIT_INTV_MSEC;
  return uTrue;
}

Boolean gssUtilGetReTryIntv(xui32* periodMs) {
  if (isNull(periodMs, "gssUtilGetReTryIntv", "pIntv")) return uFalse;
  *periodMs = GSS_RETRY_INTV_MSEC;
  return uTrue;
}

Boolean gssUtilGetMaxSyncJob(xui32* limit) {
  if (isNull(limit, "gssUtilGetMaxSyncJob", "pMaxSyncJob")) return uFalse;
  *limit = GSS_MAX_SYNC_JOB;
  return uTrue;
}

Boolean gssUtilGetPort(xui16* port) {
  if (isNull(port, "gssUtilGetPort", "pPort")) return uFalse;
  char value[64];
  memset(value, 0, sizeof(value));
  if (scfgGetSysParamValue("GSSB_PORT", value) != scfgRtnSucc) {
    ULOG(L_MIN, LIBGS, SRC, "%s >> Can't find sys para(%s)", "gssUtilGetPort", "GSSB_PORT");
    *port = GSS_DEFAULT_PORT;
    // A missing parameter is not treated as an error: the default port is used and uTrue is
    // returned.
    return uTrue;
  }
  char* end = nullptr;
  const unsigned long v = strtoul(value, &end, 10);
  // The whole text must be a decimal port from 1 to 65535. "" and "30002x" fail the end checks,
  // and "0" and "70000" fail the range check.
  if (end == value || *end != '\0' || v == 0 || v > 65535) {
    // A value that is no port number cannot be used either.
    ULOG(L_MIN, LIBGS, SRC, "%s >> Invalid sys para(%s) value(%s)", "gssUtilGetPort", "GSSB_PORT", value);
    *port = GSS_DEFAULT_PORT;
    return uTrue;
  }
  *port = static_cast<xui16>(v);
  return uTrue;
}

Boolean gssUtilGetIP(char* host, xui32 hostLen, BkIPvMode* ipMode) {
  if (isNull(host, "gssUtilGetIP", "pIP") || isNull(ipMode, "gssUtilGetIP", "pIPMode")) return uFalse;
  xHostID hostId = 0;
  if (scfgGetMyHostID(&hostId) != scfgRtnSucc) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : scfgGetMyHostID fail", "gssUtilGetIP");
    return uFalse;
  }
  char addr[64];
  // The address text is not used after the lookup; only the mode it reports chooses the name.
  BkIPvMode mode = bkIPvModeAll;
  if (scfgGetHostIpcAddr(hostId, &mode, addr, sizeof(addr)) != scfgRtnSucc) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : scfgGetHostIpcAddr fail", "gssUtilGetIP");
    return uFalse;
  }
  const char* name = nullptr;
  xui32 need = 0;
  if (mode == bkIPvModeV4) {
    name = "localhost";
    need = 11;
  } else if (mode == bkIPvModeV6) {
    name = "localhost6";
    need = 12;
  } else {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : invalid IP mode (%d) fail", "gssUtilGetIP", static_cast<int>(mode));
    return uFalse;
  }
  // need (11 or 12) covers the name and its NUL, so the strcpy below stays inside host.
  if (hostLen < need) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : need more buff length(%u)", "gssUtilGetIP", need);
    return uFalse;
  }
  strcpy(host, name);
  *ipMode = mode;
  return uTrue;
}
