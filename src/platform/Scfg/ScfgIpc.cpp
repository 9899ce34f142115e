// IPC identities, process ids and ports of block instances.
#include <cstring>

#include "ScfgPriv.h"

// Composes the id from its parts and returns it only if the store holds a status record for it;
// the record itself is discarded. Host 1, block 2, instance 3 give 0x00010203.
ScfgRtn scfgGetBlkIpcID(xHostID hid, xBlockID blkID, xInstID instNum, IpcID* ipcID) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(ipcID);
  IpcID id = ipcIDMake(hid, blkID, instNum);
  BlkSts rec;
  if (gShmMng.mGetBlkSts(id, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s]invailed ipcid %s", __func__, ipcID2Str(id));
    return scfgRtnNotExist;
  }
  *ipcID = id;
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s", __func__, ipcID2Str(id));
  SCFG_END();
  return scfgRtnSucc;
}

// Resolves the block name to its id, then the numeric overload checks that the instance exists.
ScfgRtn scfgGetBlkIpcID(xHostID hid, const char* bName, xInstID instNum, IpcID* ipcID) {
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(bName);
  SCFG_PTR_CHECK(ipcID);
  BlkInfo rec;
  if (gShmMng.mGetBlkInfo(bName, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s]invalid block name(%s)", __func__, bName);
    return scfgRtnNotExist;
  }
  SCFG_END();
  return scfgGetBlkIpcID(hid, rec.mID, instNum, ipcID);
}

// Same resolution with the name first, but an unknown name returns scfgRtnFail instead of
// scfgRtnNotExist and is not logged.
ScfgRtn scfgGetBlkIpcID(const char* name, xHostID hid, xInstID instNum, IpcID* ipcID) {
  SCFG_OPEN_CHECK();
  SCFG_STRNULL_CHECK(name);
  SCFG_PTR_CHECK(ipcID);
  BlkInfo rec;
  if (gShmMng.mGetBlkInfo(name, &rec) != uTrue) return scfgRtnFail;
  SCFG_END();
  return scfgGetBlkIpcID(hid, rec.mID, instNum, ipcID);
}

ScfgRtn scfgGetMyIpcID(const char* bName, xInstID instID, IpcID* ipcID) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(bName);
  SCFG_PTR_CHECK(ipcID);
  xHostID hid = 0;
  // The host id is the local host's, so the result names this host's instance of the block.
  if (scfgGetMyHostID(&hid) != scfgRtnSucc) return scfgRtnFail;
  return scfgGetBlkIpcID(hid, bName, instID, ipcID);
}

ScfgRtn scfgGetMyIpcID(xBlockID bID, xInstID instID, IpcID* ipcID) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(ipcID);
  xHostID hid = 0;
  if (scfgGetMyHostID(&hid) != scfgRtnSucc) return scfgRtnFail;
  return scfgGetBlkIpcID(hid, bID, instID, ipcID);
}

ScfgRtn scfgGetBlkIpcID(xHostID hid, pid_t pid, IpcID* ipcID) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  // A pid of 0 is rejected before the output pointer is checked.
  if (pid == 0) {
    SCFG_LOG(L_WARN, "[WARN][%s]invaield pid(0)", __func__);
    return scfgRtnBadVal;
  }
  SCFG_PTR_CHECK(ipcID);
  HostInfo host;
  if (gShmMng.mGetHostInfo(hid, &host) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] host(%u) not exist", __func__, static_cast<unsigned>(hid));
    return scfgRtnNotExist;
  }
  // Walks the host's instance list in order; the first entry whose status record exists, lies on
  // the same host, is in ALVE or NORM status and carries the pid wins. No match gives scfgRtnFail.
  xui32 cnt = scfgClampCnt(host.mIpcIDList.mCnt, SCFG_MAX_IPC_ID_LIST);
  BlkSts rec;
  for (xui32 i = 0; i < cnt; ++i) {
    if (gShmMng.mGetBlkSts(host.mIpcIDList.mList[i], &rec) != uTrue) continue;
    if (rec.mIpcID.ipcid_s.mHostID != hid) continue;
    if (rec.mBlkSts != BLK_ALVE_STS && rec.mBlkSts != BLK_NORM_STS) continue;
    if (rec.mPid != pid) continue;
    *ipcID = rec.mIpcID;
    SCFG_LOG(L_DEB2, "[DUMP][%s]HOST ID: %d, PID: %d, IPCID: 0x%08x", __func__, static_cast<int>(hid),
             static_cast<int>(pid), rec.mIpcID.ipcid_i);
    SCFG_END();
    return scfgRtnSucc;
  }
  SCFG_LOG(L_WARN, "[WARN][%s]fail to find blk inst info by pid(%d)", __func__, static_cast<int>(pid));
  return scfgRtnFail;
}

ScfgRtn scfgGetBlkInstPID(IpcID ipcID, pid_t* pid) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(pid);
  BlkSts rec;
  if (gShmMng.mGetBlkSts(ipcID, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] invalid ipcID %s", __func__, ipcID2Str(ipcID));
    return scfgRtnNotExist;
  }
  // Only NORM status yields a pid; any other, ALVE included, gives scfgRtnBadState; unk holds hex
  // text for status values outside the table.
  if (rec.mBlkSts != BLK_NORM_STS) {
    ScfgNumText unk;
    SCFG_LOG(L_WARN, "[WARN][%s] %s Other(%s) status", __func__, ipcID2Str(ipcID), scfgStsText(rec.mBlkSts, &unk));
    return scfgRtnBadState;
  }
  *pid = rec.mPid;
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s pid(%u)", __func__, ipcID2Str(ipcID), static_cast<unsigned>(rec.mPid));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetBlkInstPort(IpcID ipcID, xui16* port) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(port);
  BlkSts rec;
  // The port comes from the instance status record, with no status check unlike scfgGetBlkInstPID.
  if (gShmMng.mGetBlkSts(ipcID, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] invalid ipcID. %s", __func__, ipcID2Str(ipcID));
    return scfgRtnNotExist;
  }
  *port = rec.mPort;
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s port(%u)", __func__, ipcID2Str(ipcID), static_cast<unsigned>(rec.mPort));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetBlkInstPort(xBlockID blkID, xInstID instID, xui16* port) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(port);
  BlkInfo rec;
  if (gShmMng.mGetBlkInfo(blkID, &rec) != uTrue) {
    SCFG_APPLOG(L_MIN, "<%s> get blk(%u) info fail.", __func__, static_cast<unsigned>(blkID));
    return scfgRtnFail;
  }
  // The check admits instID up to and including mMaxInst: with mMaxInst 4, ids 0 through 4 read
  // mPort[0] to mPort[4].
  if (instID > rec.mMaxInst) {
    SCFG_APPLOG(L_MIN, "<%s> blk(%u) maxInst(%u) > input inst(%u)", __func__, static_cast<unsigned>(blkID),
                rec.mMaxInst, static_cast<unsigned>(instID));
    return scfgRtnFail;
  }
  *port = rec.mPort[instID];
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetBlkInstPort(const char* blkName, xInstID instID, xui16* port) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(port);
  SCFG_STRNULL_CHECK(blkName);
  xBlockID bid = 0;
  // Any failure to resolve the name is reported as scfgRtnFail, whatever scfgGetBlkID returned.
  if (scfgGetBlkID(blkName, &bid) != scfgRtnSucc) {
    SCFG_APPLOG(L_MIN, "<%s> : get block(%s) ID fail.", __func__, blkName);
    return scfgRtnFail;
  }
  return scfgGetBlkInstPort(bid, instID, port);
}
