// The configuration-store source of the IPC topology: one call into the
// store or the HA client per question, one MIN line per failure.
#include <cstring>

#include "Ha.h"
#include "IpcConfig.h"
#include "IpcUtil.h"
#include "Scfg.h"

namespace {

// Source name passed to every ULOG call in this file, so each failure line can be traced back
// here.
constexpr const char* SRC = "IpcConfigScfg";

// Gives the text of a store return code for log lines. Falls back to "unknown" when scfgRtn2Str
// returns null, so the %s argument is never null.
const char* txt(ScfgRtn r) {
  const char* t = scfgRtn2Str(r, nullptr);
  return t != nullptr ? t : "unknown";
}
// Both return enums are cast to unsigned so log lines can print them with %u next to their text.
unsigned code(ScfgRtn r) { return static_cast<unsigned>(r); }
unsigned code(HaRtn r) { return static_cast<unsigned>(r); }

// Copies an id list of the store into the caller's array (cut at `room`).
template <typename L, typename T>
void copyList(const L& list, xui32 room, T* out, xui32* num) {
  // The count is capped twice: first by the length of the list's own fixed array (worked out with
  // sizeof, so any list type with an mList array fits), then by the caller's room. For example,
  // mCnt 40 with a 32-entry mList and room 16 copies 16 ids and sets *num to 16.
  xui32 n = list.mCnt;
  const xui32 cap = static_cast<xui32>(sizeof(list.mList) / sizeof(list.mList[0]));
  if (n > cap) n = cap;
  if (n > room) n = room;
  for (xui32 i = 0; i < n; ++i) out[i] = list.mList[i];
  *num = n;
}

}  // namespace

// The constructor only marks the object valid. The store and the HA client are opened later by
// Open, which create calls.
IpcConfigFromScfg::IpcConfigFromScfg() { mIsValid = uTrue; }

IpcConfigFromScfg::~IpcConfigFromScfg() { mIsValid = uFalse; }

// Hands back a heap object only after Open has succeeded. If Open fails, the object is deleted and
// nullptr is returned, so the caller owns either an opened object or nothing.
IpcConfigBase* IpcConfigFromScfg::create() {
  IpcConfigBase* config = new IpcConfigFromScfg();
  if (config->Open() == uTrue) return config;
  ULOG(L_MIN, LIBIPCA, SRC, "IpcConfigFromScfg::create  config->Open() Fail");
  delete config;
  return nullptr;
}

// Opens the store first and the HA client second, and stops at the first failure. Each failure
// writes its own MIN line.
Boolean IpcConfigFromScfg::Open() {
  if (scfgOpen() != scfgRtnSucc) {
    ULOG(L_MIN, LIBIPCA, SRC, "IpcCOnfigFromScfg::Open ScfgOpen Fail");
    return uFalse;
  }
  if (haOpen() != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "IpcConfigFromScfg::Open  HaOpen Fail");
    return uFalse;
  }
  return uTrue;
}

// Both close calls are made without looking at any result, and the method always reports uTrue.
Boolean IpcConfigFromScfg::Close() {
  scfgClose();
  haClose();
  return uTrue;
}

// The name goes to the store unchanged. A null name is only replaced by "(null)" in the log text.
Boolean IpcConfigFromScfg::BlkName2ID(const char* blkName, xBlockID* blkID) {
  ScfgRtn r = scfgGetBlkID(blkName, blkID);
  if (r == scfgRtnSucc) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "BlkName2ID : blkName[%s] Fail. err[%u:%s]", blkName ? blkName : "(null)", code(r),
       txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::BlkID2Name(xBlockID blkID, char* blkName) {
  // A null buffer fails without calling the store. Otherwise the buffer must hold IPC_CFG_TEXT_LEN
  // bytes, because that size is passed on. The log line carries only the id, because the store's
  // result is not kept.
  if (blkName != nullptr && scfgGetBlkName(blkID, blkName, IPC_CFG_TEXT_LEN) == scfgRtnSucc) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "BlkID2Name : blockID[%u]", blkID);
  return uFalse;
}

// Makes two store lookups in order: this machine's host id, then the IPC id of the named block
// instance on that host. host starts at 0, so a failed first lookup logs 0 unless the store wrote
// a value.
Boolean IpcConfigFromScfg::GetMyIpcID(const char* blkName, xui8 inst_num, IpcID* ipcID) {
  xHostID host = 0;
  ScfgRtn r = scfgGetMyHostID(&host);
  if (r != scfgRtnSucc) {
    ULOG(L_MIN, LIBIPCA, SRC, "GetMyIpcID : get my HostID[%u] Fail err[%u:%s]", host, code(r), txt(r));
    return uFalse;
  }
  r = scfgGetBlkIpcID(host, blkName, inst_num, ipcID);
  if (r == scfgRtnSucc) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "GetMyIpcID : hostID[%u] blkname[%s] inst[%u]. Err[%u:%s]", host,
       blkName ? blkName : "(null)", inst_num, code(r), txt(r));
  return uFalse;
}

// Takes the host id out of the IpcID and hands it to the xHostID overload.
Boolean IpcConfigFromScfg::HostID2Name(IpcID ipcID, char* hname) { return HostID2Name(ipcID.ipcid_s.mHostID, hname); }

Boolean IpcConfigFromScfg::HostID2Name(xHostID hostID, char* hname) {
  // A null buffer becomes scfgRtnFail, so a single log path covers both cases. The logged error is
  // then the text for scfgRtnFail.
  ScfgRtn r = hname != nullptr ? scfgGetHostName(hostID, hname, IPC_CFG_TEXT_LEN) : scfgRtnFail;
  if (r == scfgRtnSucc) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "HostID2Name : hostID[%u] Fail. Err[%u:%s]", hostID, code(r), txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::HostName2ID(const char* hname, xHostID* hostID) {
  ScfgRtn r = scfgGetHostID(hname, hostID);
  if (r == scfgRtnSucc) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "HostName2ID : hostname[%s] Fail. Err[%u:%s]", hname ? hname : "(null)", code(r), txt(r));
  return uFalse;
}

// HA-client failures are described by haRtn2Str directly, without txt's "unknown" fallback.
Boolean IpcConfigFromScfg::VirServerName2ID(const char* vsname, xVServerID* vsid) {
  HaRtn r = haGetVServerName2ID(vsname, vsid);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "VirServerName2ID : virtual server name[%s] Fail. err[%u:%s]",
       vsname ? vsname : "(null)", code(r), haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::VirClustName2ID(const char* vcname, xVClustID* vcid) {
  HaRtn r = haGetVClustName2ID(vcname, vcid);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "VirClustName2ID : virtual clust name[%s] Fail. err[%u:%s]", vcname ? vcname : "(null)",
       code(r), haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetBlkID2Port(xBlockID blkid, xui16* port, xui8 inst) {
  // The store takes the instance before the output port, so the argument order differs from this
  // method's.
  ScfgRtn r = scfgGetBlkInstPort(blkid, inst, port);
  if (r == scfgRtnSucc) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "GetBlkID2Port : blkID[%u] instID[%u] Fail[%u:%s]", blkid, inst, code(r), txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetParamValue(const char* pname, char* pval) {
  // Same null-buffer rule as HostID2Name: a null pval is turned into scfgRtnFail before the store
  // is asked, and the store writes at most IPC_CFG_TEXT_LEN bytes.
  ScfgRtn r = pval != nullptr ? scfgGetSysParamValue(pname, pval, IPC_CFG_TEXT_LEN) : scfgRtnFail;
  if (r == scfgRtnSucc) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "GetParamValue : %s Fail. err[%u:%s]", pname ? pname : "(null)", code(r), txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetInstMaxOfBlk(IpcPhysicalID phid, xi32* inst_num) {
  // Only an address whose choice is IpcAddrChoice_Physical carries a block id. Every other choice
  // is rejected and logged through ipcUtilPhAddID2Str.
  if (phid.mChoice == IpcAddrChoice_Physical) return GetInstMaxOfBlk(static_cast<xBlockID>(phid.mBlkID), inst_num);
  ULOG(L_MIN, LIBIPCA, SRC, "GetInstMaxofBlk : invalid address[%s]", ipcUtilPhAddID2Str(phid, nullptr));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetInstMaxOfBlk(xBlockID blkid, xi32* inst_num) {
  // The store reports the count in an xui8, so the result is 0..255. It is widened into *inst_num
  // only on success, and a failure leaves *inst_num untouched.
  xui8 n = 0;
  ScfgRtn r = inst_num != nullptr ? scfgGetBlkMaxInstNum(blkid, &n) : scfgRtnFail;
  if (r == scfgRtnSucc) {
    *inst_num = n;
    return uTrue;
  }
  ULOG(L_MIN, LIBIPCA, SRC, "GetInstMaxOfBlk : blk[%u] Fail. err[%u:%s]", blkid, code(r), txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetInstMaxOfBlk(const char* blk_name, xi32* inst_num) {
  xBlockID blk = 0;
  // BlkName2ID logs its own failure, so an unknown name produces two MIN lines: that one and this
  // one.
  if (BlkName2ID(blk_name, &blk) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "GetInstMaxOfBlk : get blockID[%s] Fail", blk_name ? blk_name : "(null)");
    return uFalse;
  }
  return GetInstMaxOfBlk(blk, inst_num);
}

Boolean IpcConfigFromScfg::GetHostList(xHostID* hostList, xui32* hostNum) {
  HostIDList list;
  // Both pointers are checked before the store is asked. *hostNum is output only: the caller's
  // array must hold IPC_CFG_MAX_HOST ids, because that is the room passed to copyList.
  ScfgRtn r = hostList != nullptr && hostNum != nullptr ? scfgGetHostIDList(&list) : scfgRtnFail;
  if (r == scfgRtnSucc) {
    copyList(list, IPC_CFG_MAX_HOST, hostList, hostNum);
    return uTrue;
  }
  ULOG(L_MIN, LIBIPCA, SRC, "GetHostList : scfgGetHostIDList Fail.err[%u:%s]", code(r), txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetHostList4BlockID(xBlockID blkid, xHostID* hostList, xui32* hostNum) {
  HostIDList list;
  // Works the same way as GetHostList, but only hosts carrying blkid are listed. The caller's
  // array again needs IPC_CFG_MAX_HOST entries.
  ScfgRtn r = hostList != nullptr && hostNum != nullptr ? scfgGetBlkHostIDList(blkid, &list) : scfgRtnFail;
  if (r == scfgRtnSucc) {
    copyList(list, IPC_CFG_MAX_HOST, hostList, hostNum);
    return uTrue;
  }
  ULOG(L_MIN, LIBIPCA, SRC, "GetHostList4BlockID : blockID[%u] Fail.err[%u:%s]", blkid, code(r), txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetBlockList4HostID(xHostID hostID, xBlockID* blkList, xui32* blkNum) {
  BlkIDList list;
  // The caller's array must hold IPC_CFG_MAX_BLOCK ids, the room copyList is given here.
  ScfgRtn r = blkList != nullptr && blkNum != nullptr ? scfgGetHostBlkIDList(hostID, &list) : scfgRtnFail;
  if (r == scfgRtnSucc) {
    copyList(list, IPC_CFG_MAX_BLOCK, blkList, blkNum);
    return uTrue;
  }
  ULOG(L_MIN, LIBIPCA, SRC, "GetBlockList4HostID : hostID[%u] Fail. err[%u:%s]", hostID, code(r), txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetVServerList4BlockID(xBlockID blkID, xVServerID* vsList, xui32* vsNum) {
  // The caller's pointers go straight to the HA client. Any capacity rule and null handling belong
  // to that client, not to this file.
  HaRtn r = haGetVServerList(blkID, vsList, vsNum);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "GetVServerList : get virtual serverID for block[%u] err[%u:%s]", blkID, code(r),
       haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetVClustList4BlockID(xBlockID blkID, xVClustID* vcList, xui32* vcNum) {
  HaRtn r = haGetVClustList(blkID, vcList, vcNum);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "GetVClustList : get virtual clustID for block[%u]. Err[%u:%s]", blkID, code(r),
       haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::VirClustID2ActHostID(xVClustID vcid, xHostID* hostID) {
  HaRtn r = haGetActHostID(vcid, hostID);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "VirClustID2ActHostID : get act hostID in virtual clust[%u]. Fail Err[%u:%s]", vcid,
       code(r), haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::VirClustID2SByHostID(xVClustID vcid, xHostID* hostID) {
  HaRtn r = haGetSByHostID(vcid, hostID);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "VirClustID2SByHostID : get sby hostID in virtual clust[%u]. Fail Err[%u:%s]", vcid,
       code(r), haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::VirClustID2VirServerID(IpcAddrChoice choice, xVClustID vcid, xVServerID* vsid,
                                                  xui32* vsnum) {
  // vsid needs two slots for IpcAddrChoice_VirClustAll and one slot for the other choices. The
  // separate HA failures inside the switch are not logged; only a result of zero servers is.
  if (vsid == nullptr || vsnum == nullptr) return uFalse;
  xui32 n = 0;
  switch (choice) {
    case IpcAddrChoice_VirClustAct:
      if (haGetActVServer(vcid, &vsid[0]) == haRtn_SUCCESS) n = 1;
      break;
    case IpcAddrChoice_VirClustSBy:
      if (haGetSByVServer(vcid, &vsid[0]) == haRtn_SUCCESS) n = 1;
      break;
    case IpcAddrChoice_VirClustAll:
      // Without an active server the standby takes the first slot.
      if (haGetActVServer(vcid, &vsid[0]) == haRtn_SUCCESS) n = 1;
      // n is the next free slot. Both present gives [act, sby] and n=2; only the standby gives
      // [sby] and n=1; neither gives n=0.
      if (haGetSByVServer(vcid, &vsid[n]) == haRtn_SUCCESS) n++;
      break;
    default:
      ULOG(L_MIN, LIBIPCA, SRC, "VirClustID2VirServerID : not supported choice[%s]", ipcUtilAddrChoice2Str(choice));
      return uFalse;
  }
  // When nothing was found, the method returns uFalse and *vsnum is left as it was.
  if (n == 0) {
    ULOG(L_MIN, LIBIPCA, SRC, "VirClustIDVirServerID : choice[%s] clustID[%u] have  no virtual server",
         ipcUtilAddrChoice2Str(choice), vcid);
    return uFalse;
  }
  *vsnum = n;
  return uTrue;
}

Boolean IpcConfigFromScfg::VirServerID2HostID(xVServerID vsid, xHostID* hostID) {
  HaRtn r = haGetHostID(vsid, hostID);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "VirServerID2HostID : get hostID for virtual serverID[%u]. Fail Err[%u:%s]", vsid,
       code(r), haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::IsActVirServer(xVServerID vsid) {
  // Any HA result other than success reads as uFalse without a log line, so "not active" and
  // "lookup failed" look the same to the caller.
  return haIsActVirServer(vsid) == haRtn_SUCCESS ? uTrue : uFalse;
}

Boolean IpcConfigFromScfg::IsSByVirServer(xVServerID vsid) {
  // Same mapping as IsActVirServer: any HA result other than success, including a failed lookup,
  // becomes uFalse and writes no log line.
  return haIsSByVirServer(vsid) == haRtn_SUCCESS ? uTrue : uFalse;
}

Boolean IpcConfigFromScfg::GetVServerList4HostID(xHostID hostID, xVServerID* vsList, xui32* vsNum) {
  HaRtn r = haGetVServerList4HostID(hostID, vsList, vsNum);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "GetVServerList4HostID : hostID[%u] Fail. err[%u:%s]", hostID, code(r), haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetAllVServerList(xVServerID* vsList, xui32* vsNum) {
  HaRtn r = haGetAllVServerList(vsList, vsNum);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "GetAllVServerList : Fail. err[%u:%s]", code(r), haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetBlockList4VServerID(xVServerID vsid, xBlockID* blkList, xui32* blkNum) {
  HaRtn r = haGetBlockList4VServerID(vsid, blkList, blkNum);
  if (r == haRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "GetBlockList4VServerID : virtual server[%u] Fail. Err[%u:%s]", vsid, code(r),
       haRtn2Str(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::HostID2IpcAddr(xHostID hostID, BkIPvMode* ipmode, char* ipcAddr, xi32 ipcAddrLen) {
  // IPC_ADDR_HOST_LOCAL stands for this machine. It is replaced with the store's own host id
  // before the address lookup.
  if (hostID == IPC_ADDR_HOST_LOCAL) {
    ScfgRtn r = scfgGetMyHostID(&hostID);
    if (r != scfgRtnSucc) {
      ULOG(L_MIN, LIBIPCA, SRC, "HostName2IpcAddr : scfgGetMyHostID Fail[%s].", txt(r));
      return uFalse;
    }
  }
  ScfgRtn r = scfgGetHostIpcAddr(hostID, ipmode, ipcAddr, ipcAddrLen);
  if (r == scfgRtnSucc) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "HostName2IpcAddr : hostID[%u] Fail. Err[%u:%s]", hostID, code(r), txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::HostID2McLocAddr(xHostID hostID, BkIPvMode* ipmode, char* mcLocAddr, xi32 mcLocAddrLen) {
  // Unlike HostID2IpcAddr, this method makes no IPC_ADDR_HOST_LOCAL substitution, so the id goes
  // to the store as given.
  ScfgRtn r = scfgGetHostMcLocAddr(hostID, ipmode, mcLocAddr, mcLocAddrLen);
  if (r == scfgRtnSucc) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "HostName2McLocAddr : hostID[%u] Fail. Err[%u:%s]", hostID, code(r), txt(r));
  return uFalse;
}

Boolean IpcConfigFromScfg::GetIpcIpMode(xHostID hostID, BkIPvMode* ipmode) {
  const char* fn = "GetIpcIpMode";
  if (ipmode == nullptr) {
    ULOG(L_MIN, APP, SRC, "%s >> input parameter is NULL. ipmode(%p) ", fn, static_cast<void*>(ipmode));
    return uFalse;
  }
  LinkSetIDList ids;
  // Walks the host's link sets in the order the store lists them. The first one with the IPC type
  // bit decides *ipmode.
  if (scfgGetHostLinkSetIDList(hostID, &ids) != scfgRtnSucc) {
    ULOG(L_MIN, APP, SRC, "%s >> scfgGetHostLinkSetIDList(%u) fail", fn, hostID);
    return uFalse;
  }
  xui32 n = ids.mCnt;
  // The count is clamped to the fixed list length, so a larger mCnt never indexes past mList.
  if (n > SCFG_MAX_LINKSET_ID_LIST) n = SCFG_MAX_LINKSET_ID_LIST;
  for (xui32 i = 0; i < n; ++i) {
    LinkSet ls;
    // The struct is zeroed before each read, so fields the store leaves unset start at zero.
    memset(&ls, 0, sizeof(ls));
    if (scfgGetLinkSet(ids.mList[i], &ls) != scfgRtnSucc) {
      ULOG(L_MIN, APP, SRC, "%s >> scfgGetLinkSet(%u) fail", fn, ids.mList[i]);
      // One unreadable link set ends the whole search with uFalse, even if a later set would have
      // matched.
      return uFalse;
    }
    // A terminator is forced into the last byte of both texts, so the debug line's %s stays inside
    // each array even when the store filled it completely.
    ls.mName[sizeof(ls.mName) - 1] = '\0';
    ls.mHostIP[sizeof(ls.mHostIP) - 1] = '\0';
    ULOG(L_DEB3, APP, SRC, "%s >> LinkSet[%s, %d, %s]", fn, ls.mName, static_cast<int>(ls.mType), ls.mHostIP);
    // mType is tested as a bit mask, so a link set that carries other types as well still matches
    // if the IPC bit is set.
    if ((ls.mType & SCFG_LINKSET_TYPE_IPC) != 0) {
      *ipmode = ls.mIPvMode;
      return uTrue;
    }
  }
  // This is reached when no link set has the IPC bit, including when the host has no link sets at
  // all.
  ULOG(L_MIN, APP, SRC, "%s >> can't find hostID(%u)'s IPC address", fn, hostID);
  return uFalse;
}
