// Receiver selection of a relay entity: the connections that get a copy of
// one message. A message that came from another relay is delivered on this
// host only; one that came from this host goes to the matching instances of
// this host and to the relay of each other host that holds a matching
// receiver, once per host (so a message crosses at most one relay-to-relay
// link).
//
//   physical, host field   from a relay              from this host
//   254                    local                     local, then every host's relay
//                                                    (false only when both find nothing)
//   255                    refused                   block 254 refused; else host 255's
//                                                    relay, which no host has: false
//   253 or own host        local                     local
//   other host             refused (invalid routed)  that host's relay
//
// Virtual servers and clusters: 255 is refused; 254 collects the servers of
// the block (or every server), a given id its own servers; servers on this
// host are served locally (all their blocks for block 254), the others are
// forwarded to their host's relay (the cluster-254 and server rows from
// this host only). Forwarded hosts are collected once each and appended after
// the local receivers, except for a given cluster, whose servers each add
// their host's relay.
//
// The list is the caller's array of `cap` entries; a full list ends the
// collection with a CRIT line.
#include <cstdlib>

#include "IpcConfig.h"
#include "IpcEntity.h"
#include "IpcUtil.h"

namespace {

constexpr const char* SRC = "IpcRelay";

const char* addrText(IpcAddrID a) { return ipcUtilAddrID2Str(a, nullptr); }
const char* phText(IpcPhysicalID p) { return ipcUtilPhAddID2Str(p, nullptr); }

// Stores conn at conns[*num] and advances *num. When *num already equals cap, it logs CRIT and
// returns false without writing. Callers that loop break on false; the others only report the
// failure. There is no duplicate check, so the same connection can be listed more than once.
bool append(IpcConn* conn, IpcConn** conns, xui16* num, xui16 cap) {
  if (*num >= cap) {
    ULOG(L_CRIT, APP, SRC, "<IpcEntity::mCtrlGetConn4Msg> receiver list full (%u). rest dropped", cap);
    return false;
  }
  conns[(*num)++] = conn;
  return true;
}

// The connection in slot i of a set, or null.
IpcConn* slotConn(IpcConnPtrArray* set, xui32 i) {
  // Yields null for a missing set or array, an index at or past mMaxEleNum, an empty element or
  // one not in use, so callers may pass any host or slot number unchecked.
  if (set == nullptr || set->mArray == nullptr || i >= set->mMaxEleNum) return nullptr;
  IpcConnPtrArray::Ele* e = set->mArray[i];
  return e != nullptr && e->mIsUsed == uTrue ? e->mObj : nullptr;
}

// Keeps the block, instance and other fields of ph and pins only host and choice. This turns a
// broadcast, local-host or virtual address into a physical one on the given host.
IpcPhysicalID onHost(IpcPhysicalID ph, xui32 host) {
  ph.mHostID = host;
  ph.mChoice = IpcAddrChoice_Physical;
  return ph;
}

// VirClustAct accepts active servers, VirClustSBy standby servers and VirClustAll either; any
// other choice gives false. Example: VirClustAll with a server that IsSByVirServer reports sets
// sby, so the result is true.
bool wantedServer(IpcConfigBase* cfg, xui32 choice, xVServerID s) {
  const bool act = choice == IpcAddrChoice_VirClustAct || choice == IpcAddrChoice_VirClustAll;
  const bool sby = choice == IpcAddrChoice_VirClustSBy || choice == IpcAddrChoice_VirClustAll;
  return (act && cfg->IsActVirServer(s) == uTrue) || (sby && cfg->IsSByVirServer(s) == uTrue);
}

// Hosts to forward to, each once, appended after the local receivers.
struct Forward {
  // Filled in the order hosts are met; only the first mNum entries are valid.
  xHostID mHosts[IPC_CFG_MAX_HOST];
  xui32 mNum = 0;
  void add(xHostID h) {
    // The linear search keeps each host once. Once IPC_CFG_MAX_HOST hosts are held, further hosts
    // are dropped without a log.
    for (xui32 i = 0; i < mNum; ++i)
      if (mHosts[i] == h) return;
    if (mNum < IPC_CFG_MAX_HOST) mHosts[mNum++] = h;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Local instances.

Boolean IpcEntity::mFindAppConn(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap) {
  Boolean ok = uFalse;
  // An instance field of 255 (not specified) picks one connected instance at random, 254 (all)
  // takes every connected instance, and any other value names one instance.
  if (phid.mInstID == IPC_ADDR_NOT_SPEC)
    ok = mFindAppConnInstNotSpec(phid, conns, num, cap);
  else if (phid.mInstID == IPC_ADDR_ALL)
    ok = mFindAppConnInstToAll(phid, conns, num, cap);
  else
    ok = mFindAppConnInstSpec(phid, conns, num, cap);
  if (ok != uTrue) ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mFindAppConn> Fail");
  return ok;
}

namespace {

// The instance count of a block, bounded to the 256 instances a slot row
// holds; false (logged with the caller's text) when the block is unknown.
bool instCount(xui32 blk, const char* failText, xui32* count) {
  xi32 m = 0;
  if (ipcUtilConfig()->GetInstMaxOfBlk(static_cast<xBlockID>(blk), &m) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, failText, blk);
    return false;
  }
  *count = m < 0 ? 0 : (m > 256 ? 256 : static_cast<xui32>(m));
  return true;
}

IpcConn* connectedAt(IpcConnPtrArray* set, xui32 blk, xui32 inst) {
  // The slot index is blk * 256 + inst, so block 3, instance 2 gives slot 770. The result is null
  // unless that slot is in use and CONNECTED.
  IpcConn* c = slotConn(set, blk * 256 + inst);
  return c != nullptr && c->mIsConnected() == uTrue ? c : nullptr;
}

}  // namespace

Boolean IpcEntity::mFindAppConnInstNotSpec(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap) {
  xui32 count = 0;
  if (!instCount(phid.mBlkID, "<IpcEntity::mFindAppConnInstNotSpec> xCO_GetInstMaxOfBlk(0x%x) Fail", &count))
    return uFalse;
  // A count of 0 skips the probe, which also avoids a modulo by zero, and ends in the failure log.
  if (count > 0) {
    // Probing starts one past the random r, so r itself is tried last. Example: count 4 and r 2
    // probe instances 3, 0, 1, 2. The first CONNECTED one is appended and the search stops, with
    // true only if append had room.
    const xui32 r = static_cast<xui32>(random()) % count;
    for (xui32 k = 1; k <= count; ++k) {
      IpcConn* c = connectedAt(mAppConnArray, phid.mBlkID, (r + k) % count);
      if (c != nullptr) return append(c, conns, num, cap) ? uTrue : uFalse;
    }
  }
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mFindAppConnInstNotSpec> cannot find available conn for phid[%s]",
       phText(phid));
  return uFalse;
}

Boolean IpcEntity::mFindAppConnInstToAll(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap) {
  xui32 count = 0;
  if (!instCount(phid.mBlkID, "<IpcEntity::mFindAppConnInstToAll> xCO_GetInstMaxOfBlk(0x%x) Fail", &count))
    return uFalse;
  const xui16 before = *num;
  // Appends every CONNECTED instance of the block in instance order and stops as soon as the list
  // is full.
  for (xui32 i = 0; i < count; ++i) {
    IpcConn* c = connectedAt(mAppConnArray, phid.mBlkID, i);
    if (c != nullptr && !append(c, conns, num, cap)) break;
  }
  // *num may already hold receivers from earlier calls, so success means this call added at least
  // one. A list that fills midway still returns true for what fit.
  if (*num != before) return uTrue;
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mFindAppConnInstToAll> cannot find available conn for phid[%s]",
       phText(phid));
  return uFalse;
}

Boolean IpcEntity::mFindAppConnInstSpec(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap) {
  ULOG(L_DEB3, LIBIPCA, SRC, "<IpcEntity::mFindAppConnInstSpec>");
  // A relay entity indexes its set directly by block and instance; other entities scan the set.
  return mChoice == IpcEntityChoice_IPCRDM ? mFindAppConnInstSpec4Rdm(phid, conns, num, cap)
                                           : mFindAppConnInstSpec4Etc(phid, conns, num, cap);
}

Boolean IpcEntity::mFindAppConnInstSpec4Rdm(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap) {
  // Example: block 0x10, instance 3 gives slot 16 * 256 + 3 = 4099.
  const xui32 slot = phid.mBlkID * 256 + phid.mInstID;
  IpcConn* c = slotConn(mAppConnArray, slot);
  if (c == nullptr) {
    ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mFindAppConnInstSpec4Rdm> mAppConnArray->mFind(%d) Fail. (0x%02x_%d) err(%s)",
         static_cast<int>(slot), static_cast<xui32>(phid.mBlkID), static_cast<xui32>(phid.mInstID), "not used");
    return uFalse;
  }
  if (c->mIsConnected() != uTrue) {
    ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mFindAppConnInstSpec4Rdm> conn with app state is not CONNECTED [%s]",
         phText(c->mPhID));
    return uFalse;
  }
  return append(c, conns, num, cap) ? uTrue : uFalse;
}

Boolean IpcEntity::mFindAppConnInstSpec4Etc(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap) {
  // Scans slots below the high-water mark mMaxEleId and takes the first in-use one whose mPhID
  // equals phid once the bits outside mask 0xF0FFFFFF are ignored. Unlike the relay variant,
  // connection state is not checked here.
  const xui32 hwm = mAppConnArray != nullptr ? mAppConnArray->mMaxEleId : 0;
  for (xui32 i = 0; i < hwm; ++i) {
    IpcConn* c = slotConn(mAppConnArray, i);
    if (c != nullptr && (c->mPhID.value & 0xF0FFFFFFu) == (phid.value & 0xF0FFFFFFu))
      return append(c, conns, num, cap) ? uTrue : uFalse;
  }
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mFindAppConnInstSpec4Etc> there is no conn for %s", phText(phid));
  return uFalse;
}

Boolean IpcEntity::mCtrlGetLBallConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap) {
  IpcPhysicalID ph;
  ph.value = head->mDestID.value;
  // Instance 255 is refused before the block list is read; any other instance, 254 included, is
  // looked up in each block.
  if (ph.mInstID == IPC_ADDR_NOT_SPEC) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetLBallConn4Msg> : not supported address[%s]", addrText(head->mDestID));
    return uFalse;
  }
  xBlockID blocks[IPC_CFG_MAX_BLOCK];
  xui32 nb = 0;
  if (ipcUtilConfig()->GetBlockList4HostID(static_cast<xHostID>(mMyPhID.mHostID), blocks, &nb) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetLBallConn4Msg> : get block list fail");
    return uFalse;
  }
  const xui16 before = *num;
  // The bound keeps the loop inside blocks even if the reported count exceeds IPC_CFG_MAX_BLOCK. A
  // block that yields nothing is only logged, and the call is true when at least one receiver was
  // added.
  for (xui32 i = 0; i < nb && i < IPC_CFG_MAX_BLOCK; ++i) {
    IpcPhysicalID one = onHost(ph, mMyPhID.mHostID);
    one.mBlkID = blocks[i];
    if (mFindAppConn(one, conns, num, cap) != uTrue)
      ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mCtrlGetLBallConn4Msg > get conn[%s] fail", phText(one));
  }
  return *num > before ? uTrue : uFalse;
}

Boolean IpcEntity::mCtrlGetLBConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap) {
  IpcPhysicalID ph;
  ph.value = head->mDestID.value;
  // Block 254 means every block of this host. Otherwise the host field, whether 253, 254 or this
  // host's id, is replaced by this host's id.
  if (ph.mBlkID == IPC_ADDR_ALL) return mCtrlGetLBallConn4Msg(head, conns, num, cap);
  const IpcPhysicalID one = onHost(ph, mMyPhID.mHostID);
  if (mFindAppConn(one, conns, num, cap) == uTrue) return uTrue;
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mCtrlGetLBConn4Msg > get conn[%s] fail", phText(one));
  return uFalse;
}

// ---------------------------------------------------------------------------
// Relays of other hosts.

Boolean IpcEntity::mCtrlGetRConn4Msg(xui8 host, IpcConn** conns, xui16* num, xui16 cap) {
  // The relay set is indexed by host id. Only the in-use test applies here, not the CONNECTED test
  // of the local lookups.
  IpcConn* c = slotConn(mRdmConnArray, host);
  if (c == nullptr) {
    ULOG(L_DEB0, LIBIPCA, SRC, "mCtrlGetRBallConn4Msg : get rdm channel with hostID[%u] Fail. err(%s)", host,
         "not used");
    return uFalse;
  }
  return append(c, conns, num, cap) ? uTrue : uFalse;
}

Boolean IpcEntity::mCtrlGetRBConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap) {
  IpcPhysicalID ph;
  ph.value = head->mDestID.value;
  return mCtrlGetRConn4Msg(static_cast<xui8>(ph.mHostID), conns, num, cap);
}

Boolean IpcEntity::mCtrlGetRBallConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap) {
  IpcPhysicalID ph;
  ph.value = head->mDestID.value;
  const xui16 before = *num;
  // Block 254 takes every in-use relay slot below the high-water mark. Any other block takes the
  // hosts that carry it, skipping this host, whose receivers the caller gathers locally. Per-host
  // failures are ignored, and success means *num grew.
  if (ph.mBlkID == IPC_ADDR_ALL) {
    const xui32 hwm = mRdmConnArray != nullptr ? mRdmConnArray->mMaxEleId : 0;
    for (xui32 i = 0; i < hwm; ++i) {
      IpcConn* c = slotConn(mRdmConnArray, i);
      if (c != nullptr && !append(c, conns, num, cap)) break;
    }
  } else {
    xHostID hosts[IPC_CFG_MAX_HOST];
    xui32 n = 0;
    if (ipcUtilConfig()->GetHostList4BlockID(static_cast<xBlockID>(ph.mBlkID), hosts, &n) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetRBallConn4Msg> : get host list fail");
      return uFalse;
    }
    for (xui32 i = 0; i < n && i < IPC_CFG_MAX_HOST; ++i)
      if (hosts[i] != mMyPhID.mHostID) mCtrlGetRConn4Msg(hosts[i], conns, num, cap);
  }
  if (*num > before) return uTrue;
  ULOG(L_DEB0, LIBIPCA, SRC, "mCtrlGetRBallConn4Msg : get rdm channel fail. dest[%s]", addrText(head->mDestID));
  return uFalse;
}

// ---------------------------------------------------------------------------
// Dispatch and physical destinations.

Boolean IpcEntity::mCtrlGetConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap, IpcConnWith from) {
  // cap is not checked, so a cap of 0 makes every append fail.
  if (head == nullptr || conns == nullptr || num == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetConn4Msg> Invalid NULL Input");
    return uFalse;
  }
  switch (head->mDestID.mChoice) {
    case IpcAddrChoice_Physical: return mCtrlGetPConn4Msg(head, conns, num, cap, from);
    case IpcAddrChoice_VirServer: return mCtrlGetVSConn4Msg(head, conns, num, cap, from);
    case IpcAddrChoice_VirClustAct:
    case IpcAddrChoice_VirClustSBy:
    case IpcAddrChoice_VirClustAll: return mCtrlGetVCConn4Msg(head, conns, num, cap, from);
    default:
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetConn4Msg> Invalid addr choice (%s)",
           ipcUtilAddrChoice2Str(static_cast<int>(head->mDestID.mChoice)));
      return uFalse;
  }
}

Boolean IpcEntity::mCtrlGetPConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap, IpcConnWith from) {
  IpcPhysicalID ph;
  ph.value = head->mDestID.value;
  const bool fromRelay = from == IpcConnWith_IPCRDM;
  if (ph.mHostID == IPC_ADDR_ALL) {
    // Local receivers are collected first, so they come before relays in the list. A message that
    // came from a relay stops here, which keeps it from being forwarded to other relays again.
    const Boolean local = mCtrlGetLBConn4Msg(head, conns, num, cap);
    if (fromRelay) return local;
    const Boolean remote = mCtrlGetRBallConn4Msg(head, conns, num, cap);
    if (local == uTrue || remote == uTrue) return uTrue;
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetPConn4Msg> : cannot find conn(%s)", addrText(head->mDestID));
    return uFalse;
  }
  if (ph.mHostID == IPC_ADDR_NOT_SPEC) {
    // Otherwise the relay lookup runs with the field value 255 as the host slot index.
    if (fromRelay || ph.mBlkID == IPC_ADDR_ALL) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetPConn4Msg> : not supported address[%s]", addrText(head->mDestID));
      return uFalse;
    }
    return mCtrlGetRConn4Msg(static_cast<xui8>(ph.mHostID), conns, num, cap);
  }
  // 253 is treated like this host's own id.
  if (ph.mHostID == IPC_ADDR_HOST_LOCAL || ph.mHostID == mMyPhID.mHostID)
    return mCtrlGetLBConn4Msg(head, conns, num, cap);
  if (fromRelay) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetPConn4Msg> invalid routed msg [%s] from(%s)",
         addrText(head->mDestID), ipcUtilConnWith2Str(from));
    return uFalse;
  }
  // A message from this host naming another host goes only to that host's relay.
  return mCtrlGetRBConn4Msg(head, conns, num, cap);
}

// ---------------------------------------------------------------------------
// Virtual servers.

Boolean IpcEntity::mCtrlGetLVSallConn4Msg(IpcVirServerID vs, IpcConn** conns, xui16* num, xui16 cap) {
  xBlockID blocks[IPC_CFG_MAX_BLOCK];
  xui32 nb = 0;
  if (ipcUtilConfig()->GetBlockList4VServerID(static_cast<xVServerID>(vs.mVirServerID), blocks, &nb) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mCtrlGetLVSallConn4Msg : get block list for virtual server[%u]", vs.mVirServerID);
    return uFalse;
  }
  ULOG(L_DEB3, LIBIPCA, SRC, "mCtrlGetLVSallConn4Msg : block num[%u] for virtual serverID[%u]", nb, vs.mVirServerID);
  IpcPhysicalID ph;
  // The server word is reused as a physical address. onHost overwrites its X field with this host
  // and sets the choice to physical, keeping block and instance. Each block's lookup result is
  // ignored, so true means only that the block list was read.
  ph.value = vs.value;
  ph = onHost(ph, mMyPhID.mHostID);
  for (xui32 i = 0; i < nb && i < IPC_CFG_MAX_BLOCK; ++i) {
    ph.mBlkID = blocks[i];
    mFindAppConn(ph, conns, num, cap);
  }
  return uTrue;
}

// Serves server s locally: all its blocks for block 254, else the address
// on this host.
static void serveLocal(IpcEntity* e, IpcVirServerID addr, xVServerID s, IpcConn** conns, xui16* num, xui16 cap) {
  // addr is a by-value copy, so setting server s leaves the caller's address unchanged. Block 254
  // expands to every block of s.
  addr.mVirServerID = s;
  if (addr.mBlkID == IPC_ADDR_ALL) {
    e->mCtrlGetLVSallConn4Msg(addr, conns, num, cap);
    return;
  }
  IpcPhysicalID ph;
  ph.value = addr.value;
  e->mFindAppConn(onHost(ph, e->mMyPhID.mHostID), conns, num, cap);
}

Boolean IpcEntity::mCtrlGetLVSConn4MsgSpec(IpcVirServerID vs, IpcConn** conns, xui16* num, xui16 cap) {
  xHostID host = 0;
  if (ipcUtilConfig()->VirServerID2HostID(static_cast<xVServerID>(vs.mVirServerID), &host) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mCtrlGetLVSConn4MsgSpec : get hostID for virtual server[%u]", vs.mVirServerID);
    return uFalse;
  }
  // A server on another host gets no receiver and false, because a relay-sourced message is never
  // forwarded again.
  if (host != mMyPhID.mHostID) return uFalse;
  ULOG(L_DEB3, LIBIPCA, SRC, "mCtrlGetLVSConn4MsgSpec : find local target[%s]", ipcUtilVirServerID2Str(vs, nullptr));
  serveLocal(this, vs, static_cast<xVServerID>(vs.mVirServerID), conns, num, cap);
  return uTrue;
}

Boolean IpcEntity::mCtrlGetGVSConn4MsgSpec(IpcVirServerID vs, IpcConn** conns, xui16* num, xui16 cap) {
  xHostID host = 0;
  if (ipcUtilConfig()->VirServerID2HostID(static_cast<xVServerID>(vs.mVirServerID), &host) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mCtrlGetGVS?gConn4MsgSpec : get hostID for virtual server[%u]", vs.mVirServerID);
    return uFalse;
  }
  ULOG(L_DEB3, LIBIPCA, SRC, "mCtrlGetGVS?gConn4MsgSpec : find global target[%s]", ipcUtilVirServerID2Str(vs, nullptr));
  // Returns true once the host is known, even when neither the local lookup nor the relay lookup
  // adds a receiver.
  if (host == mMyPhID.mHostID)
    serveLocal(this, vs, static_cast<xVServerID>(vs.mVirServerID), conns, num, cap);
  else
    mCtrlGetRConn4Msg(host, conns, num, cap);
  return uTrue;
}

Boolean IpcEntity::mCtrlGetVSConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap, IpcConnWith from) {
  IpcVirServerID vs;
  vs.value = head->mDestID.value;
  const bool fromRelay = from == IpcConnWith_IPCRDM;
  if (vs.mVirServerID == IPC_ADDR_NOT_SPEC) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetVSConn4Msg> : not supported address[%s]", addrText(head->mDestID));
    return uFalse;
  }
  if (vs.mVirServerID != IPC_ADDR_ALL)
    return fromRelay ? mCtrlGetLVSConn4MsgSpec(vs, conns, num, cap) : mCtrlGetGVSConn4MsgSpec(vs, conns, num, cap);
  IpcConfigBase* cfg = ipcUtilConfig();
  const xHostID own = static_cast<xHostID>(mMyPhID.mHostID);
  xVServerID servers[IPC_CFG_MAX_VSERVER];
  xui32 n = 0;
  Boolean listed;
  // Block 254 from a relay lists only the servers on this host, since the others are not
  // forwarded. From this host, block 254 lists every server. Any other block lists that block's
  // servers.
  if (vs.mBlkID == IPC_ADDR_ALL)
    listed = fromRelay ? cfg->GetVServerList4HostID(own, servers, &n) : cfg->GetAllVServerList(servers, &n);
  else
    listed = cfg->GetVServerList4BlockID(static_cast<xBlockID>(vs.mBlkID), servers, &n);
  if (listed != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mCtrlGetVSConn4Msg : get virtual server list Fail. dest[%s]", addrText(head->mDestID));
    return uFalse;
  }
  Forward fwd;
  for (xui32 i = 0; i < n && i < IPC_CFG_MAX_VSERVER; ++i) {
    xHostID host = 0;
    // A server whose host cannot be found is skipped without a log.
    if (cfg->VirServerID2HostID(servers[i], &host) != uTrue) continue;
    if (host == own)
      serveLocal(this, vs, servers[i], conns, num, cap);
    else if (!fromRelay)
      fwd.add(host);
  }
  // Forwarding after the loop puts relays after all local receivers and sends at most one copy per
  // host. The result is true even when nothing was added.
  for (xui32 i = 0; i < fwd.mNum; ++i) mCtrlGetRConn4Msg(fwd.mHosts[i], conns, num, cap);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Virtual clusters.

// The servers of one cluster that the choice names: served here when on this
// host; with `forward`, the others add their host's relay, one per server.
static Boolean clusterServers(IpcEntity* e, IpcVirClustID vc, bool forward, IpcConn** conns, xui16* num, xui16 cap) {
  const char* fn = forward ? "mCtrlGetGVCConn4MsgSpec" : "mCtrlGetLVCConn4MsgSpec";
  IpcConfigBase* cfg = ipcUtilConfig();
  xVServerID servers[IPC_CFG_MAX_VSERVER];
  xui32 n = 0;
  if (cfg->VirClustID2VirServerID(static_cast<IpcAddrChoice>(vc.mChoice), static_cast<xVClustID>(vc.mVirClustID),
                                  servers, &n) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "%s : get virtual server id for %s virtual cluster[%u]",
         forward ? "mCtrlGetGVConn4MsgSpec" : "mCtrlGetLVConn4MsgSpec",
         ipcUtilAddrChoice2Str(static_cast<int>(vc.mChoice)), vc.mVirClustID);
    return uFalse;
  }
  IpcVirServerID addr;
  // The cluster word is reused as a server address; serveLocal overwrites its server field with
  // each server id in turn.
  addr.value = vc.value;
  // Only the first two servers the configuration returns are considered. Example: servers 5 and 9,
  // with 5 on this host and 9 on host 3, serve 5 locally and, with forward, append host 3's relay.
  // No Forward deduplication applies here.
  for (xui32 i = 0; i < n && i < 2; ++i) {
    xHostID host = 0;
    if (cfg->VirServerID2HostID(servers[i], &host) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "%s : get hostID for virtual server[%u]", fn, servers[i]);
      continue;
    }
    if (host == e->mMyPhID.mHostID) {
      ULOG(L_DEB3, LIBIPCA, SRC, "%s : find %s target[%s]", fn, forward ? "global" : "local",
           ipcUtilVirClustID2Str(vc, nullptr));
      serveLocal(e, addr, servers[i], conns, num, cap);
    } else if (forward) {
      ULOG(L_DEB3, LIBIPCA, SRC, "%s : find global target[%s]", fn, ipcUtilVirClustID2Str(vc, nullptr));
      e->mCtrlGetRConn4Msg(host, conns, num, cap);
    }
  }
  return uTrue;
}

Boolean IpcEntity::mCtrlGetLVCConn4MsgSpec(IpcVirClustID vc, IpcConn** conns, xui16* num, xui16 cap) {
  return clusterServers(this, vc, false, conns, num, cap);
}

Boolean IpcEntity::mCtrlGetGVCConn4MsgSpec(IpcVirClustID vc, IpcConn** conns, xui16* num, xui16 cap) {
  return clusterServers(this, vc, true, conns, num, cap);
}

Boolean IpcEntity::mCtrlGetVCConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap, IpcConnWith from) {
  IpcVirClustID vc;
  vc.value = head->mDestID.value;
  const bool fromRelay = from == IpcConnWith_IPCRDM;
  if (vc.mVirClustID == IPC_ADDR_NOT_SPEC) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCtrlGetVCConn4Msg> : not supported address[%s]", addrText(head->mDestID));
    return uFalse;
  }
  if (vc.mVirClustID != IPC_ADDR_ALL)
    return fromRelay ? mCtrlGetLVCConn4MsgSpec(vc, conns, num, cap) : mCtrlGetGVCConn4MsgSpec(vc, conns, num, cap);
  IpcConfigBase* cfg = ipcUtilConfig();
  const xHostID own = static_cast<xHostID>(mMyPhID.mHostID);
  xVServerID servers[IPC_CFG_MAX_VSERVER];
  xui32 n = 0;
  if (vc.mBlkID == IPC_ADDR_ALL) {
    if (fromRelay ? cfg->GetVServerList4HostID(own, servers, &n) != uTrue : cfg->GetAllVServerList(servers, &n) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, fromRelay ? "mCtrlGetVCConn4Msg : get all vertual server in localhost Fail"
                                          : "mCtrlGetVCConn4Msg : get all vertual server Fail");
      return uFalse;
    }
  } else if (cfg->GetVServerList4BlockID(static_cast<xBlockID>(vc.mBlkID), servers, &n) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mCtrlGetVCConn4Msg : get virtual server for blockID[%u]", vc.mBlkID);
    return uFalse;
  }
  IpcVirServerID addr;
  addr.value = vc.value;
  Forward fwd;
  for (xui32 i = 0; i < n && i < IPC_CFG_MAX_VSERVER; ++i) {
    xHostID host = 0;
    if (cfg->VirServerID2HostID(servers[i], &host) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "mCtrlGetVCConn4Msg : get hostID for virtual server[%u]", servers[i]);
      continue;
    }
    if (host == own) {
      // Local servers are filtered by wantedServer for the choice. Remote hosts are collected
      // whatever the server's role.
      if (wantedServer(cfg, vc.mChoice, servers[i])) serveLocal(this, addr, servers[i], conns, num, cap);
    } else if (!fromRelay) {
      fwd.add(host);
    }
  }
  for (xui32 i = 0; i < fwd.mNum; ++i) mCtrlGetRConn4Msg(fwd.mHosts[i], conns, num, cap);
  return uTrue;
}
