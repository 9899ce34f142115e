// HA interface: opening and closing the client, event registration, the
// service state, VIPs, mode and switch-over requests, and the multicast
// interface index.
#include <cstring>
#include <new>

#include "Ha.h"
#include "HaConfig.h"
#include "HaPriv.h"

namespace {

constexpr const char* SRC = "HaApi";

// Gives any object pointer as const void* so it can be printed with %p.
const void* vp(const void* p) { return p; }

}  // namespace

// ---------------------------------------------------------------------------
// Opening, closing and events.

HaRtn haOpen() {
  // Traces entry and exit of the function at DEB1 for the scope of this object.
  HaTrace trace(LIBHA, SRC, "haOpen");
  // An open client, whether full or segment-only, is kept unchanged.
  if (g_HaEntity != nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haOpen : already open");
    return haRtn_SUCCESS;
  }
  // nothrow new yields null instead of throwing; mIsValid reports whether the constructor got the
  // client usable, and a failed one is deleted (delete of null does nothing).
  HaEntity* e = new (std::nothrow) HaEntity();
  if (e == nullptr || e->mIsValid != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haOpen : new HaEntity() for Shm Fail");
    delete e;
    g_HaEntity = nullptr;
    return haRtn_BADVAL;
  }
  g_HaEntity = e;
  ULOG(L_INFO, LIBHA, SRC, "haOpen() for Shm OK");
  return haRtn_SUCCESS;
}

HaRtn haOpen(BkWorld* world, const char* blkName, xui8 instID) {
  HaTrace trace(LIBHA, SRC, "haOpen");
  if (world == nullptr || blkName == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haOpen : null input(%p,%p)", vp(world), vp(blkName));
    return haRtn_BADARG;
  }
  // No client yet: build the full one with world, block name and instance.
  if (g_HaEntity == nullptr) {
    HaEntity* e = new (std::nothrow) HaEntity(world, blkName, instID);
    if (e == nullptr || e->mIsValid != uTrue) {
      ULOG(L_MIN, LIBHA, SRC, "haOpen : new HaEntity(%p,%s,%u) Fail", vp(world), blkName, instID);
      delete e;
      g_HaEntity = nullptr;
      return haRtn_BADVAL;
    }
    g_HaEntity = e;
    ULOG(L_INFO, LIBHA, SRC, "haOpen(%s:%u) OK. entity(%p)", blkName, instID, vp(e));
    return haRtn_SUCCESS;
  }
  // The world is replaced before the identity lookup; GetMyIpcID writes the id only on success, so
  // a failed lookup leaves the new world with the old identity.
  g_HaEntity->mWorld = world;
  if (haUtilConfig()->GetMyIpcID(blkName, instID, &g_HaEntity->mMyIpcID) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haOpen : get myIpcID(%s:%u) Fail", blkName, instID);
    return haRtn_BADARG;
  }
  ULOG(L_MIN, LIBHA, SRC, "haOpen : already opened. reOpen(%s:%u) OK", blkName, instID);
  return haRtn_SUCCESS;
}

void haClose() {
  HaTrace trace(LIBHA, SRC, "haClose");
  // Deleting null does nothing, so haClose without an open client only clears the pointer.
  delete g_HaEntity;
  g_HaEntity = nullptr;
}

HaRtn haRegEvent(HaEventType type, HaEventHandle handler, void* userPtr) {
  HaTrace trace(LIBHA, SRC, "haRegEvent");
  HaEntity* e = g_HaEntity;
  if (e == nullptr || handler == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haRegEvent : null input(%p,%p)", vp(e), reinterpret_cast<void*>(handler));
    return haRtn_BADARG;
  }
  // The first registration starts the link; a client whose earlier request
  // was refused asks again.
  if ((e->mCTCPEntity == nullptr && e->mInitCTCP() != uTrue) || (e->mClient == nullptr && e->mInitClient() != uTrue)) {
    ULOG(L_MIN, LIBHA, SRC, "haRegEvent : Init client fail");
    return haRtn_NOTCONN;
  }
  // Registration runs only after both the CTCP entity and the client exist.
  if (e->mRegEvent(type, handler, userPtr) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haRegEvent : event[%s] registration fail", haEventType2Str(type));
    return haRtn_BADVAL;
  }
  // The REGISTER is sent here only when the link is already connected.
  if (type == haEventType_MONITOR) {
    e->mMonitor = uTrue;
    if (e->mIsConnected() == uTrue) e->mSendInit();
  }
  return haRtn_SUCCESS;
}

HaRtn haGetServiceState(Boolean* isAvail) {
  HaTrace trace(LIBHA, SRC, "haGetServiceState");
  if (g_HaEntity == nullptr || isAvail == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetServiceState : null input(%p,%p)", vp(g_HaEntity), vp(isAvail));
    return haRtn_BADARG;
  }
  *isAvail = g_HaEntity->mIsConnected();
  return haRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// VIPs.

HaRtn haGetAllVClustIpList(xui32* vipList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetAllVClustIpList");
  if (vipList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetAllVClustIpList : null input(%p,%p)", vp(vipList), vp(count));
    return haRtn_BADARG;
  }
  HaShm* shm = g_HaEntity->mShmManager;
  // Slots up to mScanEnd are tried; empty ones give null and are skipped, so ids are packed from
  // index 0. Example: slots 0..4 with only 1 and 3 used give vipList {id1, id3} and count 2.
  const xui32 end = shm->mScanEnd(shm->mVIPArray);
  xui32 n = 0;
  for (xui32 i = 0; i < end; ++i) {
    HaVIP* vip = shm->mGetVIP(i, nullptr);
    if (vip != nullptr) vipList[n++] = vip->mID;
  }
  *count = n;
  return haRtn_SUCCESS;
}

HaRtn haGetVClustIp(xui32 vipID, HaVClustIp** pVClustIp) {
  HaTrace trace(LIBHA, SRC, "haGetVClustIp");
  // One record shared by all callers; each success overwrites it, a failure leaves it as it was.
  static HaVClustIp sVClustIp;
  if (pVClustIp == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustIp : null input(%p,%p)", vp(pVClustIp), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  HaVIP vip;
  if (g_HaEntity->mShmManager->mGetVIP(vipID, &vip) == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustIp : invalid id(%u)", vipID);
    return haRtn_BADVAL;
  }
  // Zeroed first so every field not copied below reads zero.
  memset(&sVClustIp, 0, sizeof(sVClustIp));
  sVClustIp.mID = vip.mID;
  memcpy(&sVClustIp.mIPvMode, &vip.mIPvMode, sizeof(sVClustIp.mIPvMode));
  haCopyText(sVClustIp.mIP, sizeof(sVClustIp.mIP), vip.mIP, sizeof(vip.mIP));
  haCopyText(sVClustIp.mName, sizeof(sVClustIp.mName), vip.mName, sizeof(vip.mName));
  *pVClustIp = &sVClustIp;
  return haRtn_SUCCESS;
}

HaRtn haGetVClustIp(xui32 vipID, HaVIP* pVIP) {
  HaTrace trace(LIBHA, SRC, "haGetVClustIp");
  if (pVIP == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustIp : null input(%p,%p)", vp(pVIP), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  // The segment's record is written straight into the caller's HaVIP.
  if (g_HaEntity->mShmManager->mGetVIP(vipID, pVIP) == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustIp : get virtual ip[%u] information Fail", vipID);
    return haRtn_BADVAL;
  }
  ULOG(L_DEB3, LIBHA, SRC, "haGetVClustIp : %s", haVIP2Str(pVIP, nullptr));
  return haRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Mode.

HaRtn haGetMyMode(HaMode* pMode) {
  HaTrace trace(LIBHA, SRC, "haGetMyMode");
  // The null output is checked before the client; both give BADARG.
  if (pMode == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : pMode(%p) null input", "haGetMyMode", vp(pMode));
    return haRtn_BADARG;
  }
  if (g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : first initialize by haOpen()", "haGetMyMode");
    return haRtn_BADARG;
  }
  // The mode comes from the segment; a failed read gives BADVAL and leaves *pMode unwritten.
  if (g_HaEntity->mShmManager->mGetHaMode(pMode) != uTrue) return haRtn_BADVAL;
  return haRtn_SUCCESS;
}

HaRtn haIsUsefulCmd(HaMode curMode, HaModeCmd cmd, HaMode* pNextMode) {
  HaTrace trace(LIBHA, SRC, "haIsUsefulCmd");
  // next is written to the caller only on SUCCESS.
  HaMode next = curMode;
  bool allowed = false;
  switch (cmd) {
    case haModeCmd_Lock:
      allowed = curMode == haMode_Running;
      next = haMode_LockedRunning;
      break;
    case haModeCmd_UnLock:
      allowed = curMode == haMode_LockedRunning;
      next = haMode_Running;
      break;
    case haModeCmd_Shutdown:
      // Shutdown is the one command allowed from two modes.
      allowed = curMode == haMode_Running || curMode == haMode_LockedRunning;
      next = haMode_Dormant;
      break;
    case haModeCmd_NoShutdown:
      allowed = curMode == haMode_Dormant;
      next = haMode_Running;
      break;
    default:
      ULOG(L_MIN, LIBHA, SRC, "<%s> : %s is not implemented", "haIsUsefulCmd", haModeCmd2Str(cmd));
      return haRtn_BADVAL;
  }
  if (!allowed) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : this commnd(%s) only in %s", "haIsUsefulCmd", haModeCmd2Str(cmd),
         haMode2Str(curMode));
    return haRtn_OTHER_STATUS;
  }
  if (pNextMode != nullptr) *pNextMode = next;
  return haRtn_SUCCESS;
}

HaRtn haReqChgMode(HaModeCmd cmd) {
  HaTrace trace(LIBHA, SRC, "haReqChgMode");
  if (g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : first initialize by haOpen()", "haReqChgMode");
    return haRtn_BADARG;
  }
  // The segment's mode decides which commands are allowed; haIsUsefulCmd is asked without a
  // next-mode output.
  HaMode mode = static_cast<HaMode>(0);
  g_HaEntity->mShmManager->mGetHaMode(&mode);
  HaRtn rtn = haIsUsefulCmd(mode, cmd, nullptr);
  if (rtn != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : %s is invalid in mode(%s)", "haReqChgMode", haModeCmd2Str(cmd),
         haMode2Str(mode));
    return rtn;
  }
  // Zeroed so that union fields the command does not set go out as zero.
  HaMsg msg;
  memset(&msg, 0, sizeof(msg));
  msg.mMsgID = haMsgID_CHANGE_MODE;
  msg.u.mModeCmd = cmd;
  return g_HaEntity->mSend(msg);
}

// ---------------------------------------------------------------------------
// Switch-over.

HaRtn haReqSwitchover(xVClustID clustID, Boolean forced) {
  HaTrace trace(LIBHA, SRC, "haReqSwitchover");
  if (g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haReqSwitchOver : null input(%p)", vp(g_HaEntity));
    return haRtn_BADARG;
  }
  HaShm* shm = g_HaEntity->mShmManager;
  xVServerID local = 0;
  // The server of this cluster on this host; a cluster with none here gives BADARG.
  if (shm->mGetMyVServerIDByVClust(clustID, &local) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haReqSwitchOver : get local vserver for vcluster[%u} fail", clustID);
    return haRtn_BADARG;
  }
  HaStatus status = haStatus_UNKNOWN;
  // A failed status read counts as UNKNOWN, which fails the ACTIVE check below.
  if (shm->mGetHaStatus(local, &status) != uTrue) status = haStatus_UNKNOWN;
  // Exact equality: ACT_ALONE also has bit 0 set but is refused.
  if (status != haStatus_ACTIVE) {
    ULOG(L_MIN, LIBHA, SRC, "haReqSwitchOver : vcluster(%u) vserver(%u) is not ACTIVE. %s", clustID, local,
         haStatus2Str(status, nullptr));
    return haRtn_OTHER_STATUS;
  }
  HaMsg msg;
  memset(&msg, 0, sizeof(msg));
  msg.mMsgID = forced == uTrue ? haMsgID_SWITCHOVER_FORCE : haMsgID_SWITCHOVER;
  msg.u.mSwitch.mIsAll = uFalse;
  msg.u.mSwitch.mVClustID = clustID;
  msg.u.mSwitch.mVServerID = local;
  return g_HaEntity->mSend(msg);
}

HaRtn haReqSwitchoverAll(Boolean forced) {
  HaTrace trace(LIBHA, SRC, "haReqSwitchoverAll");
  if (g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haReqSwitchOverAll : null input(%p)", vp(g_HaEntity));
    return haRtn_BADARG;
  }
  HaMsg msg;
  memset(&msg, 0, sizeof(msg));
  msg.mMsgID = forced == uTrue ? haMsgID_SWITCHOVER_FORCE : haMsgID_SWITCHOVER;
  // No status check here; cluster and server ids stay zero from the memset.
  msg.u.mSwitch.mIsAll = uTrue;
  return g_HaEntity->mSend(msg);
}

// ---------------------------------------------------------------------------
// Multicast interface index.

HaRtn haSetMcIfIdx(xui32 ifidx) {
  HaTrace trace(LIBHA, SRC, "haSetMcIfIdx");
  if (g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haSetMcIfIdx : null input(%p)", vp(g_HaEntity));
    return haRtn_BADARG;
  }
  // Writes the index into the segment, where every attached process reads it.
  g_HaEntity->mShmManager->mSetMcIfIdx(ifidx);
  ULOG(L_MIN, LIBHA, SRC, "haSetMcIfIdx : set multicast if_index(%u) setsockopt", ifidx);
  return haRtn_SUCCESS;
}

HaRtn haGetMcIfIdx(xui32* ifidx) {
  HaTrace trace(LIBHA, SRC, "haGetMcIfIdx");
  if (g_HaEntity == nullptr || ifidx == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetMcIfIdx : null input(%p,%p)", vp(g_HaEntity), vp(ifidx));
    return haRtn_BADARG;
  }
  // Read from the segment, so it shows whatever index a process last set there.
  g_HaEntity->mShmManager->mGetMcIfIdx(ifidx);
  ULOG(L_MIN, LIBHA, SRC, "haGetMcIfIdx : get multicast if_index(%u) setsockopt", *ifidx);
  return haRtn_SUCCESS;
}
