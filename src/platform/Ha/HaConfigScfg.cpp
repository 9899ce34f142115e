// The configuration-store source of the HA topology: every answer is read
// afresh from the store's lists (slot = id) and converted into the records
// of HaConfig.h. Store records that exceed those records are cut to them,
// each cut with a MIN line, and no list writes beyond the caller's room.
#include <functional>
#include <new>
#include <vector>

#include "HaConfig.h"
#include "HaPriv.h"
#include "Scfg.h"

namespace {

constexpr const char* SRC = "HaConfigScfg";

// Slots a scan of each list may read: ids of clusters and servers are 8
// bits, hosts below 128, link sets below 512, VIPs below 1024.
constexpr xui32 ID_LIMIT_VCLUST = 256;
constexpr xui32 ID_LIMIT_VSERVER = 256;
constexpr xui32 ID_LIMIT_HOST = 128;
constexpr xui32 ID_LIMIT_LINKSET = 512;
constexpr xui32 ID_LIMIT_VIP = 1024;

// Calls each(slot) for slots 0 up to the list's high-water mark (bounded by
// the id domain); uFalse when the mark cannot be read.
bool scanList(CfgSHMMng* shm, CFGSHM_DATA_TYPE type, xui32 idLimit, const std::function<void(xui32)>& each) {
  xui32 maxEleID = 0;
  if (shm == nullptr || shm->mGetMaxEleID(type, &maxEleID) != uTrue) return false;
  // The high-water mark is capped at the id domain, so a mark of 2000 on the VIP list still reads
  // only slots 0 to 1023.
  if (maxEleID > idLimit) maxEleID = idLimit;
  // The callback runs for every slot below the mark, whether or not it holds a record; each caller
  // skips empty slots by testing its store getter, so a mark of 5 means five getter calls on slots
  // 0 to 4.
  for (xui32 slot = 0; slot < maxEleID; ++slot) each(slot);
  return true;
}

// Copies a store text into a record field; a cut is logged.
void copyText(char* dst, size_t dstWidth, const char* src, size_t srcWidth, const char* fn, const char* kind,
              xui32 id, const char* field) {
  // The logged limit is one less than the field width: a 32-byte field reports "longer than 31
  // characters".
  if (haCopyText(dst, dstWidth, src, srcWidth) == uTrue)
    ULOG(L_MIN, APP, SRC, "%s : %s[%u] %s longer than %u characters. cut", fn, kind, id, field,
         static_cast<unsigned>(dstWidth - 1));
}

// A count read from the store, bounded by the room of its output list.
xui32 clampCount(xui32 n, xui32 room, const char* fn, const char* kind, xui32 id, const char* what) {
  // A store count of 3 against a room of 2 returns 2 and logs "number[3] over 2", so the caller
  // copies only the first two ids.
  if (n <= room) return n;
  ULOG(L_MIN, APP, SRC, "%s : %s[%u] %s number[%u] over %u. cut", fn, kind, id, what, n, room);
  return room;
}

// One more record into the caller's room; false (logged once) when full.
bool hasRoom(xui32 count, xui32 room, const char* fn, bool* logged) {
  // The flag is shared across one whole scan, so only the first refused record is logged. Callers
  // return from the slot instead of stopping the scan, which keeps later refusals silent.
  if (count < room) return true;
  if (!*logged) ULOG(L_MIN, APP, SRC, "%s : more records than the room of %u. the rest is left out", fn, room);
  *logged = true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, Open and Close.

HaConfigFromScfg::HaConfigFromScfg() : mShm(nullptr) {
  // The object is valid only when scfgOpen succeeds; the host id is not read here but in Open,
  // which create calls.
  mIsValid = uFalse;
  ScfgRtn r = scfgOpen();
  if (r == scfgRtnSucc) {
    // Every instance points at the same process-wide manager, so Close on one affects all of them.
    mShm = &gShmMng;
    mIsValid = uTrue;
  } else {
    // The text may be null, so an empty string is logged in its place.
    const char* text = scfgRtn2Str(r, nullptr);
    ULOG(L_MIN, APP, SRC, "HaConfigFromShm() : scfgOpen Fail. err[%u:%s]", static_cast<unsigned>(r),
         text != nullptr ? text : "");
  }
}

// The store stays attached: it serves the whole process, including users
// that attached it before this source existed.
HaConfigFromScfg::~HaConfigFromScfg() {
  // Only the pointer is dropped; nothing is detached here.
  mShm = nullptr;
  mIsValid = uFalse;
}

HaConfigBase* HaConfigFromScfg::create() {
  HaConfigFromScfg* config = new HaConfigFromScfg();
  // Open is the step that reads mMyHostID, so a source returned by create always has its host id;
  // on failure the object is deleted and null returned.
  if (config->Open() != uTrue) {
    ULOG(L_MIN, APP, SRC, "HaConfigFromScfg::create  config->Open() Fail");
    delete config;
    return nullptr;
  }
  return config;
}

Boolean HaConfigFromScfg::Open() {
  // A null mShm means scfgOpen failed in the constructor.
  if (mShm == nullptr) {
    ULOG(L_MIN, APP, SRC, "Open() : First create HaConfigFromShm()");
    return uFalse;
  }
  if (mShm->mOpenSHM(CFGDA_APP_MODE) != uTrue) {
    ULOG(L_MIN, APP, SRC, "Open() : ScfgSHMMng->mOpenSHM(%u) Fail", static_cast<unsigned>(CFGDA_APP_MODE));
    return uFalse;
  }
  xHostID host = 0;
  if (mShm->mGetMyHostID(&host) != uTrue) {
    ULOG(L_MIN, APP, SRC, "Open() : ScfgSHMMng->mGetMyHostID() Fail");
    return uFalse;
  }
  // The cached id is used by GetMyIpcID and GetMyLinkSet, while GetMyVClustList and
  // GetMyVServerList ask the store again on each call.
  mMyHostID = host;
  ULOG(L_MIN, APP, SRC, "Open() : ScfgShmMng->OpenSHM(APP_MODE) OK~ MyHostID[%u]", mMyHostID);
  return uTrue;
}

Boolean HaConfigFromScfg::Close() {
  if (mShm == nullptr) {
    ULOG(L_MIN, APP, SRC, "Close() : already ScfgSHMMng is closed");
    return uFalse;
  }
  // mShm is left set after a successful detach.
  if (mShm->mCloseSHM() != uTrue) {
    ULOG(L_MIN, APP, SRC, "Close() : ScfgSHMMng->mCloseSHM() Fail");
    return uFalse;
  }
  return uTrue;
}

// ---------------------------------------------------------------------------
// Conversions.

xui32 HaConfigFromScfg::mGatherBlocks(const SubsysIDList& subs, xBlockID* out, const char* what, xui32 id) {
  xui32 num = 0;
  bool cut = false;
  const xui32 subNum = clampCount(subs.mCnt, SCFG_MAX_SUBSYS_ID_LIST, what, "record", id, "subsystem");
  // Subsystems are visited in list order and their block ids are appended one after another into
  // out, which must hold HA_CFG_MAX_BLOCK ids. A subsystem whose info cannot be read is skipped
  // without a log.
  for (xui32 i = 0; i < subNum && mShm != nullptr; ++i) {
    SubsysInfo sub;
    if (mShm->mGetSubsysInfo(subs.mList[i], &sub) != uTrue) continue;
    // The per-subsystem block count is bounded by the store's list size without a log line.
    const xui32 blkNum = sub.mBlkIDList.mCnt < SCFG_MAX_BLK_ID_LIST ? sub.mBlkIDList.mCnt : SCFG_MAX_BLK_ID_LIST;
    for (xui32 b = 0; b < blkNum; ++b) {
      // Once out is full, the inner loop breaks; each later subsystem breaks on its first block,
      // so the single log line below covers the whole record.
      if (num == HA_CFG_MAX_BLOCK) {
        cut = true;
        break;
      }
      out[num++] = sub.mBlkIDList.mList[b];
    }
  }
  if (cut) ULOG(L_MIN, APP, SRC, "%s : record[%u] more than %u blocks gathered. cut", what, id, HA_CFG_MAX_BLOCK);
  return num;
}

void HaConfigFromScfg::SetVClust(const VClusInfo& in, HaCfgVClust* out) {
  // Zeroing first leaves every server slot beyond the clamped count at 0.
  memset(out, 0, sizeof(*out));
  out->mVCID = in.mID;
  copyText(out->mName, sizeof(out->mName), in.mName, sizeof(in.mName), "SetVClust", "vcluster", in.mID, "name");
  copyText(out->mType, sizeof(out->mType), in.mType, sizeof(in.mType), "SetVClust", "vcluster", in.mID, "type");
  out->mVServerNum =
      clampCount(in.mVServIDList.mCnt, HA_MAX_VSERVER_PER_VCLUST, "SetVClust", "vcluster", in.mID, "vserver");
  for (xui32 i = 0; i < out->mVServerNum; ++i) out->mVServer[i] = in.mVServIDList.mList[i];
}

void HaConfigFromScfg::SetVServer(const VServInfo& in, HaCfgVServer* out) {
  memset(out, 0, sizeof(*out));
  out->mVSID = in.mID;
  copyText(out->mName, sizeof(out->mName), in.mName, sizeof(in.mName), "SetVServer", "vserver", in.mID, "name");
  xVClustID vc = 0;
  // Store server records carry no cluster, so it is found by scanning every cluster list; when no
  // cluster lists the server, mVCID stays 0.
  if (GetVClustIDByVServerID(in.mID, &vc) == uTrue) out->mVCID = vc;
  out->mHostID = in.mHostID;
  out->mBlockNum = mGatherBlocks(in.mSubsysIDList, out->mBlockID, "SetVServer", in.mID);
}

void HaConfigFromScfg::SetHost(const HostInfo& in, HaCfgHost* out) {
  memset(out, 0, sizeof(*out));
  out->mHostID = in.mID;
  copyText(out->mName, sizeof(out->mName), in.mName, sizeof(in.mName), "SetHost", "host", in.mID, "name");
  // The host's blocks are the union, in order, of all its subsystems' blocks.
  out->mBlockNum = mGatherBlocks(in.mSubsysIDList, out->mBlockID, "SetHost", in.mID);
}

void HaConfigFromScfg::SetVClustIP(const VClusIP& in, HaCfgVIP* out) {
  memset(out, 0, sizeof(*out));
  out->mVIPID = in.mID;
  copyText(out->mName, sizeof(out->mName), in.mName, sizeof(in.mName), "SetVClustIP", "vip", in.mID, "name");
  copyText(out->mIP, sizeof(out->mIP), in.mVCIPAddr, sizeof(in.mVCIPAddr), "SetVClustIP", "vip", in.mID, "address");
  copyText(out->mNetmask, sizeof(out->mNetmask), in.mVCIPMask, sizeof(in.mVCIPMask), "SetVClustIP", "vip", in.mID,
           "netmask");
  out->mVCID = in.mVClusID;
  // The IP mode is copied byte for byte at the width of the output field.
  memcpy(&out->mIPvMode, &in.mIPvMode, sizeof(out->mIPvMode));
  out->mLinkSetNum =
      clampCount(in.mLinkSetIDList.mCnt, HA_MAX_LINKSET_PER_VIP, "SetVClustIP", "vip", in.mID, "linkset");
  for (xui32 i = 0; i < out->mLinkSetNum; ++i) out->mLinkSetID[i] = in.mLinkSetIDList.mList[i];
}

void HaConfigFromScfg::SetLinkSet(const LinkSet& in, HaCfgLinkSet* out) {
  memset(out, 0, sizeof(*out));
  out->mLinkSetID = in.mID;
  out->mHostID = in.mHostID;
  copyText(out->mName, sizeof(out->mName), in.mName, sizeof(in.mName), "SetLinkSet", "linkset", in.mID, "name");
  copyText(out->mHostIP, sizeof(out->mHostIP), in.mHostIP, sizeof(in.mHostIP), "SetLinkSet", "linkset", in.mID,
           "address");
  copyText(out->mNetmask, sizeof(out->mNetmask), in.mHostIPMask, sizeof(in.mHostIPMask), "SetLinkSet", "linkset",
           in.mID, "netmask");
  out->mType = in.mType;
  memcpy(&out->mIPvMode, &in.mIPvMode, sizeof(out->mIPvMode));
  out->mLinkNum = clampCount(in.mLinkList.mCnt, HA_CFG_MAX_LINK, "SetLinkSet", "linkset", in.mID, "link");
  // Each link text is copied and cut separately, so one long link logs once without affecting the
  // others.
  for (xui32 i = 0; i < out->mLinkNum; ++i)
    copyText(out->mLinkList[i], sizeof(out->mLinkList[i]), in.mLinkList.mList[i], sizeof(in.mLinkList.mList[i]),
             "SetLinkSet", "linkset", in.mID, "link");
}

// ---------------------------------------------------------------------------
// Questions.

Boolean HaConfigFromScfg::GetMyIpcID(const char* blk_name, xui8 inst_num, IpcID* ipcID) {
  // Both pointers are logged so a caller can tell which one was null.
  if (blk_name == nullptr || ipcID == nullptr) {
    ULOG(L_MIN, APP, SRC, "GetMyIpcID : null input(%p,%p)", static_cast<const void*>(blk_name),
         static_cast<void*>(ipcID));
    return uFalse;
  }
  BlkInfo blk;
  if (mShm == nullptr || mShm->mGetBlkInfo(blk_name, &blk) != uTrue) {
    ULOG(L_MIN, APP, SRC, "GetMyIpcID : get block(%s) information fail", blk_name);
    return uFalse;
  }
  // The integer form is cleared before the three fields are written, so the result does not depend
  // on what the caller left in ipcID.
  ipcID->ipcid_i = 0;
  // The host id is the one cached by Open, not read again from the store.
  ipcID->ipcid_s.mHostID = mMyHostID;
  ipcID->ipcid_s.mBlkID = blk.mID;
  ipcID->ipcid_s.mInstID = inst_num;
  return uTrue;
}

xui32 HaConfigFromScfg::GetMyVClustList(HaCfgVClust* pVClust) {
  xHostID host = 0;
  // The host id is read from the store on every call rather than taken from mMyHostID.
  if (mShm == nullptr || mShm->mGetMyHostID(&host) != uTrue) {
    ULOG(L_MIN, APP, SRC, "GetMyVClustList : get my hostID fail");
    return 0;
  }
  return GetVClustList(host, pVClust);
}

xui32 HaConfigFromScfg::GetMyVServerList(HaCfgVServer* pVServer) {
  xHostID host = 0;
  if (mShm == nullptr || mShm->mGetMyHostID(&host) != uTrue) {
    ULOG(L_MIN, APP, SRC, "GetMyVServerList : get my hostID fail");
    return 0;
  }
  return GetVServerList(host, pVServer);
}

xui32 HaConfigFromScfg::GetMyVIPList(HaCfgVIP* pVIP) {
  if (pVIP == nullptr) return 0;
  // The buffer has the room GetVClustList fills, and GetVClustList lists each cluster once, so
  // each VIP is matched at most once.
  std::vector<HaCfgVClust> mine(HA_CFG_MAX_VCLUST);
  const xui32 myNum = GetMyVClustList(mine.data());
  xui32 count = 0;
  bool full = false;
  // Every VIP slot up to the capped mark is read, and each VIP whose cluster is one of this host's
  // is converted into pVIP in slot order.
  bool ok = scanList(mShm, CFGSHM_VCLUTIP, ID_LIMIT_VIP, [&](xui32 slot) {
    VClusIP rec;
    if (mShm->mGetVClusIP(static_cast<xVClustIPID>(slot), &rec) != uTrue) return;
    for (xui32 c = 0; c < myNum; ++c) {
      if (mine[c].mVCID != rec.mVClusID) continue;
      if (!hasRoom(count, HA_CFG_MAX_VIP, "GetMyVIPList", &full)) return;
      SetVClustIP(rec, &pVIP[count]);
      ULOG(L_DEB3, APP, SRC, "GetMyVIPList : %uth [%s]", count, haCfgVIP2Str(&pVIP[count]));
      count++;
    }
  });
  if (!ok) ULOG(L_MIN, APP, SRC, "GetMyVIPList : get max virtual clustIP. Fail");
  return count;
}

// GetMyLinkSet and GetLinkSetList share this scan; fn only names the caller in the log lines.
xui32 HaConfigFromScfg::mLinkSetScan(xHostID hostID, HaCfgLinkSet* pLinkSet, const char* fn) {
  if (pLinkSet == nullptr) return 0;
  xui32 count = 0;
  bool full = false;
  bool ok = scanList(mShm, CFGSHM_LINKSET, ID_LIMIT_LINKSET, [&](xui32 slot) {
    LinkSet rec;
    if (mShm->mGetLinkSet(static_cast<xLinkSetID>(slot), &rec) != uTrue || rec.mHostID != hostID) return;
    if (!hasRoom(count, HA_CFG_MAX_LINKSET, fn, &full)) return;
    SetLinkSet(rec, &pLinkSet[count]);
    ULOG(L_DEB3, APP, SRC, "%s : %uth [%s]", fn, count, haCfgLinkSet2Str(&pLinkSet[count]));
    count++;
  });
  if (!ok) ULOG(L_MIN, APP, SRC, "%s : get max linkset. Fail", fn);
  return count;
}

xui32 HaConfigFromScfg::GetMyLinkSet(HaCfgLinkSet* pLinkSet) { return mLinkSetScan(mMyHostID, pLinkSet, "GetMyLinkSet"); }

xui32 HaConfigFromScfg::GetLinkSetList(xHostID hostID, HaCfgLinkSet* pLinkSet) {
  return mLinkSetScan(hostID, pLinkSet, "GetLinkSetList");
}

HaCfgLinkSet* HaConfigFromScfg::GetLinkSet(xui32 linkSetID) {
  // The result points at one static record shared by all instances and callers, so the next call
  // overwrites what an earlier caller holds.
  static HaCfgLinkSet sLinkSet;
  LinkSet rec;
  // Ids above 0xFFFF are refused without asking the store.
  if (linkSetID > 0xFFFF || mShm == nullptr || mShm->mGetLinkSet(static_cast<xLinkSetID>(linkSetID), &rec) != uTrue) {
    ULOG(L_MIN, APP, SRC, "GetLinkSet : get linkset[%u] information Fail", linkSetID);
    return nullptr;
  }
  SetLinkSet(rec, &sLinkSet);
  return &sLinkSet;
}

Boolean HaConfigFromScfg::GetHostName2ID(const char* hostName, xHostID* hostID) {
  // The host record is allocated on the heap (see GetHostList); an allocation failure takes the
  // logged uFalse path.
  HostInfo* rec = new (std::nothrow) HostInfo;
  Boolean ok = uFalse;
  if (rec != nullptr && hostName != nullptr && hostID != nullptr && mShm != nullptr &&
      mShm->mGetHostInfo(hostName, rec) == uTrue) {
    *hostID = rec->mID;
    ok = uTrue;
  } else {
    ULOG(L_MIN, APP, SRC, "GetHostName2ID : get host[%s] info. fail", hostName != nullptr ? hostName : "");
  }
  delete rec;
  return ok;
}

Boolean HaConfigFromScfg::GetHostID2Name(xHostID hostID, char* hostName) {
  HostInfo* rec = new (std::nothrow) HostInfo;
  Boolean ok = uFalse;
  if (rec != nullptr && hostName != nullptr && mShm != nullptr && mShm->mGetHostInfo(hostID, rec) == uTrue) {
    // The caller's buffer must hold HA_NAME_LEN bytes.
    haCopyText(hostName, HA_NAME_LEN, rec->mName, sizeof(rec->mName));
    ok = uTrue;
  } else {
    ULOG(L_MIN, APP, SRC, "GetHostName2ID : get hostID[%u] info. fail", hostID);
  }
  delete rec;
  return ok;
}

Boolean HaConfigFromScfg::GetBlockName2ID(const char* blockName, xBlockID* blockID) {
  BlkInfo rec;
  if (blockName == nullptr || blockID == nullptr || mShm == nullptr || mShm->mGetBlkInfo(blockName, &rec) != uTrue) {
    ULOG(L_MIN, APP, SRC, "GetBloockName2ID  : get block[%s] info. fail", blockName != nullptr ? blockName : "");
    return uFalse;
  }
  *blockID = rec.mID;
  return uTrue;
}

Boolean HaConfigFromScfg::GetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID) {
  if (vcID == nullptr) return uFalse;
  bool found = false;
  xVClustID id = 0;
  // The first cluster whose list holds the server wins; after a hit, each remaining slot returns
  // before reading the store, though the scan still visits it.
  bool ok = scanList(mShm, CFGSHM_VCLUST_INFO, ID_LIMIT_VCLUST, [&](xui32 slot) {
    VClusInfo rec;
    if (found || mShm->mGetVClusInfo(static_cast<xVClustID>(slot), &rec) != uTrue) return;
    // The search uses the store's own list bound rather than HA_MAX_VSERVER_PER_VCLUST, so a
    // server that SetVClust would cut from its cluster is still found here.
    const xui32 n = rec.mVServIDList.mCnt < SCFG_MAX_VSERV_ID_LIST ? rec.mVServIDList.mCnt : SCFG_MAX_VSERV_ID_LIST;
    for (xui32 i = 0; i < n; ++i) {
      if (rec.mVServIDList.mList[i] == vsID) {
        found = true;
        // The cluster id is the slot number, since slot equals id: server 7 listed in slot 3
        // yields cluster 3.
        id = static_cast<xVClustID>(slot);
        return;
      }
    }
  });
  if (!ok) {
    ULOG(L_MIN, APP, SRC, "GetVClustIDByVServerID : get max element for vclust. Fail");
    return uFalse;
  }
  if (!found) {
    ULOG(L_MIN, APP, SRC, "GetVClustIDByVServerID : virtual server[%u] have no information", vsID);
    return uFalse;
  }
  *vcID = id;
  return uTrue;
}

Boolean HaConfigFromScfg::GetParamValue(const char* pname, char* pvalue) {
  // The store writes the value straight into pvalue; its required size is set by mGetSysParam.
  if (pname == nullptr || pvalue == nullptr || mShm == nullptr || mShm->mGetSysParam(pname, pvalue) != uTrue) {
    ULOG(L_MIN, APP, SRC, "GetParamValue : get parameter[%s] value", pname != nullptr ? pname : "");
    return uFalse;
  }
  return uTrue;
}

xui32 HaConfigFromScfg::GetHostList(HaCfgHost* hostList) {
  if (hostList == nullptr) return 0;
  xui32 count = 0;
  bool full = false;
  HostInfo* rec = new (std::nothrow) HostInfo;  // 16 KiB: not on the stack
  if (rec == nullptr) return 0;
  // One heap record is reused for every slot and freed once after the scan.
  bool ok = scanList(mShm, CFGSHM_HOST_INFO, ID_LIMIT_HOST, [&](xui32 slot) {
    if (mShm->mGetHostInfo(static_cast<xHostID>(slot), rec) != uTrue) return;
    if (!hasRoom(count, HA_CFG_MAX_HOST, "GetHostList", &full)) return;
    SetHost(*rec, &hostList[count]);
    ULOG(L_DEB3, APP, SRC, "GetHostList :%uth [%s]", count, haCfgHost2Str(&hostList[count]));
    count++;
  });
  delete rec;
  if (!ok) ULOG(L_MIN, APP, SRC, "GetHostList : get max host. Fail");
  return count;
}

xui32 HaConfigFromScfg::GetVClustList(xHostID hostID, HaCfgVClust* pVClust) {
  if (pVClust == nullptr) return 0;
  std::vector<HaCfgVServer> servers(HA_CFG_MAX_VSERVER);
  // Each matching server is converted with SetVServer, so this call also scans the cluster list
  // once per server of the host.
  const xui32 vsNum = GetVServerList(hostID, servers.data());
  xui32 count = 0;
  bool full = false;
  for (xui32 i = 0; i < vsNum; ++i) {
    // vc points at GetVClust's static record, so it is copied into pVClust before the next call
    // overwrites it.
    HaCfgVClust* vc = GetVClust(servers[i].mVCID);
    if (vc == nullptr) continue;
    bool seen = false;
    // Several servers of the same cluster on this host yield one cluster entry; for example,
    // servers 4 and 5 of cluster 2 give a single record.
    for (xui32 k = 0; k < count && !seen; ++k) seen = pVClust[k].mVCID == vc->mVCID;
    if (seen) continue;
    // Unlike the slot scans, this loop stops outright once the room is full.
    if (!hasRoom(count, HA_CFG_MAX_VCLUST, "GetVClustList", &full)) break;
    pVClust[count] = *vc;
    ULOG(L_DEB3, APP, SRC, "GetVClustList : %uth [%s]", count, haCfgVClust2Str(&pVClust[count]));
    count++;
  }
  return count;
}

xui32 HaConfigFromScfg::GetVServerList(xHostID hostID, HaCfgVServer* pVServer) {
  if (pVServer == nullptr) return 0;
  xui32 count = 0;
  bool full = false;
  bool ok = scanList(mShm, CFGSHM_VSERV_INFO, ID_LIMIT_VSERVER, [&](xui32 slot) {
    VServInfo rec;
    // Servers on other hosts are skipped before any conversion, so only matching servers cost a
    // cluster scan.
    if (mShm->mGetVServInfo(static_cast<xVServerID>(slot), &rec) != uTrue || rec.mHostID != hostID) return;
    if (!hasRoom(count, HA_CFG_MAX_VSERVER, "GetVServerList", &full)) return;
    SetVServer(rec, &pVServer[count]);
    count++;
  });
  if (!ok) ULOG(L_MIN, APP, SRC, "GetMyVServerList : get max virtual server. Fail");
  return count;
}

xui32 HaConfigFromScfg::GetVIPList(HaCfgVIP* pVIP) {
  if (pVIP == nullptr) return 0;
  xui32 count = 0;
  bool full = false;
  // Every VIP is returned regardless of cluster, up to HA_CFG_MAX_VIP.
  bool ok = scanList(mShm, CFGSHM_VCLUTIP, ID_LIMIT_VIP, [&](xui32 slot) {
    VClusIP rec;
    if (mShm->mGetVClusIP(static_cast<xVClustIPID>(slot), &rec) != uTrue) return;
    if (!hasRoom(count, HA_CFG_MAX_VIP, "GetVIPList", &full)) return;
    SetVClustIP(rec, &pVIP[count]);
    ULOG(L_DEB3, APP, SRC, "GetVIPList : %uth [%s]", count, haCfgVIP2Str(&pVIP[count]));
    count++;
  });
  if (!ok) ULOG(L_MIN, APP, SRC, "GetMyVIPList : get max virtual clustIP. Fail");
  return count;
}

void HaConfigFromScfg::GetMaxCapa(xui32* vclustNum, xui32* vserverNum, xui32* vipNum) {
  const struct {
    xui32* out;
    CFGSHM_DATA_TYPE type;
    const char* line;
  } items[] = {
      {vclustNum, CFGSHM_VCLUST_INFO, "GetMaxCapa : get max holding clust info num. Fail"},
      {vserverNum, CFGSHM_VSERV_INFO, "GetMaxCapa : get max holding vserver info num. Fail"},
      {vipNum, CFGSHM_VCLUTIP, "GetMaxCapa : get max holding vclust ip num. Fail"},
  };
  // Null outputs are skipped, so a caller may ask for any subset of the three capacities.
  for (const auto& it : items) {
    if (it.out == nullptr) continue;
    if (mShm == nullptr || mShm->mGetMaxHoldNum(it.type, it.out) != uTrue) ULOG(L_MIN, APP, SRC, "%s", it.line);
    // Ids run from 1 up, so the last id held needs one slot more.
    *it.out += 1;
  }
}

HaCfgVClust* HaConfigFromScfg::GetVClust(xVClustID clustID) {
  // Like GetLinkSet, the result is one static record shared by every caller and overwritten on
  // each call, including the calls GetVClustList makes.
  static HaCfgVClust sVClust;
  VClusInfo rec;
  if (mShm == nullptr || mShm->mGetVClusInfo(clustID, &rec) != uTrue) {
    ULOG(L_MIN, APP, SRC, "GetLinkSet : get virtual cluster[%u] information. Fail", clustID);
    return nullptr;
  }
  SetVClust(rec, &sVClust);
  return &sVClust;
}
