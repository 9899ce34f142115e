// Routing of an application entity: the relay-channel connection for a
// message head, with unspecified address fields resolved by rotation and
// written back, and the destination count.
//
// Decision table (X = the host, server or cluster field of mDestID; every
// row that does not fail ends in sGetPConnByPhAddr on {host used, block,
// inst, relay field}):
//
//   choice     X             host used                        rotation          written back
//   physical   253           this host (253)                  -                 inst if it was 255
//   physical   254           254 (the block's hosts in order) -                 nothing
//   physical   255, blk 254  fails (invalid address)
//   physical   255           each host of the block           mHostCurrentIdx   host and inst
//   physical   other         X                                -                 inst if it was 255
//   vserver    254           254                              -                 nothing
//   vserver    255, blk 254  fails
//   vserver    255           host of each server of the block mVServerCurrentIdx server and inst
//   vserver    other         host of X (lookup fails: fails)  -                 inst if it was 255
//   vclust     254           254                              -                 nothing
//   vclust     255, blk 254  fails
//   vclust     255           per cluster of the block: active mVClustCurrentIdx cluster and inst
//                            host (act, all), then standby
//                            host (sby, all)
//   act/sby    other         active / standby host of X       -                 inst if it was 255
//   all        other         active host, standby only when   -                 inst if it was 255
//                            the active one yields nothing
//   5..15                    fails (invalid choice)
//
// Rotation over a list of n: the cursor is incremented and stored first;
// the search starts at the cursor when below n, else at 0, wraps, tries n
// at most; on success the cursor becomes the index that succeeded. Block,
// relay field and every field holding 254 are never rewritten.
#include <cstring>

#include "IpcConfig.h"
#include "IpcDest.h"
#include "IpcEntity.h"
#include "IpcUtil.h"

namespace {

constexpr const char* SRC = "IpcRoute";

const char* addrText(IpcAddrID a) { return ipcUtilAddrID2Str(a, nullptr); }
const char* phText(IpcPhysicalID p) { return ipcUtilPhAddID2Str(p, nullptr); }

// Rotation over n candidates; tryAt(i) yields a connection or null.
template <typename F>
IpcConn* rotate(xui32* cursor, xui32 n, F tryAt) {
  *cursor += 1;
  // The cursor is bumped before the empty check, so even a call with n 0 moves it.
  if (n == 0) return nullptr;
  // Example: with n 5, cursor 2 becomes 3 and probes 3, 4, 0, 1, 2. Cursor 7 becomes 8, which is
  // not below 5, so probing starts at 0. Storing the winning index makes the next call start one
  // past it.
  const xui32 start = *cursor < n ? *cursor : 0;
  for (xui32 k = 0; k < n; ++k) {
    const xui32 i = (start + k) % n;
    IpcConn* conn = tryAt(i);
    if (conn != nullptr) {
      *cursor = i;
      return conn;
    }
  }
  return nullptr;
}

// The physical address of a destination word with the host to use.
IpcPhysicalID physicalOf(IpcAddrID dest, xui32 host) {
  // Keeps the block, instance and relay fields of dest and sets host and choice. For a server or
  // cluster word, the host field is the one that held the server or cluster id.
  IpcPhysicalID ph;
  ph.value = dest.value;
  ph.mHostID = host;
  ph.mChoice = IpcAddrChoice_Physical;
  return ph;
}

// Writes a resolved instance back into the head when it was unspecified.
void writeInst(IpcMsgHead* head, const IpcPhysicalID& ph) {
  IpcPhysicalID d;
  d.value = head->mDestID.value;
  // Only a 255 instance is replaced, using the instance sGetPConnByPhAddr resolved into ph. Every
  // other field, the choice included, is left as it was.
  if (d.mInstID == IPC_ADDR_NOT_SPEC) {
    d.mInstID = ph.mInstID;
    head->mDestID.value = d.value;
  }
}

// Writes the resolved X field (host, server or cluster) and instance.
void writeXAndInst(IpcMsgHead* head, xui32 x, const IpcPhysicalID& ph) {
  IpcPhysicalID d;
  d.value = head->mDestID.value;
  // For server and cluster words, mHostID of the physical view is the server or cluster field, so
  // one writer serves all three routes. The choice field is kept.
  d.mHostID = x;
  if (d.mInstID == IPC_ADDR_NOT_SPEC) d.mInstID = ph.mInstID;
  head->mDestID.value = d.value;
}

IpcConn* tryHost(IpcEntity* entity, IpcAddrID dest, xui32 host, IpcPhysicalID* ph) {
  *ph = physicalOf(dest, host);
  return IpcConn::sGetPConnByPhAddr(entity, ph);
}

// The first slot in use of the relay set at or after i whose connection is
// CONNECTED, wrapping at the high-water mark, visiting at most mHoldNum
// slots in use; -1 when none.
int relaySlot(IpcConnPtrArray* set, xui32 i) {
  if (set == nullptr || set->mArray == nullptr) return -1;
  xui32 hwm = set->mMaxEleId;
  // Clamping to mMaxEleNum keeps every index inside mArray.
  if (hwm > set->mMaxEleNum) hwm = set->mMaxEleNum;
  if (hwm == 0) return -1;
  // Example: with hwm 4, i 9 gives 9 % 5 = 4, which the next line resets to 0; i 6 gives 1.
  xui32 s = i < hwm ? i : i % (hwm + 1);
  if (s >= hwm) s = 0;
  xui32 visited = 0;
  // Stops after hwm steps or once mHoldNum in-use slots have been seen, whichever comes first.
  for (xui32 steps = 0; steps < hwm && visited < set->mHoldNum; ++steps) {
    IpcConnPtrArray::Ele* e = set->mArray[s];
    if (e != nullptr && e->mIsUsed == uTrue) {
      ++visited;
      if (e->mObj != nullptr && e->mObj->mIsConnected() == uTrue) return static_cast<int>(s);
    }
    s = s + 1 >= hwm ? 0 : s + 1;
  }
  return -1;
}

}  // namespace

IpcConn* IpcConn::sGetConnByMsgHead(IpcEntity* entity, IpcMsgHead* head) {
  if (entity == nullptr || head == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetConnByMsgHead> Invalid NULL Input");
    return nullptr;
  }
  // Choices other than physical, server and the three cluster kinds log and yield null.
  switch (head->mDestID.mChoice) {
    case IpcAddrChoice_Physical: return sGetPConnByMsgHead(entity, head);
    case IpcAddrChoice_VirServer: return sGetVSConnByMsgHead(entity, head);
    case IpcAddrChoice_VirClustAct:
    case IpcAddrChoice_VirClustSBy:
    case IpcAddrChoice_VirClustAll: return sGetVCConnByMsgHead(entity, head);
    default:
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetConnByMsgHead> Invalid addr choice(%s) for head[%s]",
           ipcUtilAddrChoice2Str(static_cast<int>(head->mDestID.mChoice)), ipcUtilMsgHead2Str(head));
      return nullptr;
  }
}

IpcConn* IpcConn::sGetPConnByMsgHead(IpcEntity* entity, IpcMsgHead* head) {
  if (entity == nullptr || head == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetPConnByMsgHead> Invalid NULL input");
    return nullptr;
  }
  const IpcAddrID dest = head->mDestID;
  IpcPhysicalID d;
  d.value = dest.value;
  IpcPhysicalID ph;
  IpcConn* conn = nullptr;
  if (d.mHostID == IPC_ADDR_NOT_SPEC) {
    // Host 255 rotates over the block's hosts. With block 254 there is no single block to list
    // hosts for, so that address fails.
    if (d.mBlkID == IPC_ADDR_ALL) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetPConnByMsgHead> : invalid address[%s]", addrText(dest));
      return nullptr;
    }
    xHostID hosts[IPC_CFG_MAX_HOST];
    xui32 n = 0;
    if (ipcUtilConfig()->GetHostList4BlockID(static_cast<xBlockID>(d.mBlkID), hosts, &n) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetPConnByMsgHead> : get hostlist4block[%u]", d.mBlkID);
      return nullptr;
    }
    if (n > IPC_CFG_MAX_HOST) n = IPC_CFG_MAX_HOST;
    conn = rotate(&entity->mHostCurrentIdx, n, [&](xui32 i) { return tryHost(entity, dest, hosts[i], &ph); });
    // ph holds the address of the successful try, because the lambda overwrites it on each attempt
    // and rotate returns at once.
    if (conn != nullptr) writeXAndInst(head, ph.mHostID, ph);
  } else {
    conn = tryHost(entity, dest, d.mHostID, &ph);
    // Host 254 is resolved across several hosts inside sGetPConnByPhAddr without updating ph, so
    // nothing is written back.
    if (conn != nullptr && d.mHostID != IPC_ADDR_ALL) writeInst(head, ph);
  }
  if (conn == nullptr) ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetPConnByMsgHead> : get RDM conn fail. addr[%s]", addrText(dest));
  return conn;
}

IpcConn* IpcConn::sGetVSConnByMsgHead(IpcEntity* entity, IpcMsgHead* head) {
  if (entity == nullptr || head == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVSConnByMsgHead> Invalid NULL input");
    return nullptr;
  }
  const IpcAddrID dest = head->mDestID;
  IpcVirServerID d;
  d.value = dest.value;
  IpcConfigBase* cfg = ipcUtilConfig();
  IpcPhysicalID ph;
  IpcConn* conn = nullptr;
  if (d.mVirServerID == IPC_ADDR_ALL) {
    // Server 254 goes to sGetPConnByPhAddr with host 254, which tries each host of the block in
    // turn.
    conn = tryHost(entity, dest, IPC_ADDR_ALL, &ph);
  } else if (d.mVirServerID == IPC_ADDR_NOT_SPEC) {
    if (d.mBlkID == IPC_ADDR_ALL) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVSConnByMsgHead> : invalid address[%s]", addrText(dest));
      return nullptr;
    }
    xVServerID servers[IPC_CFG_MAX_VSERVER];
    xui32 n = 0;
    if (cfg->GetVServerList4BlockID(static_cast<xBlockID>(d.mBlkID), servers, &n) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVSConnByMsgHead> : get vserverList by blockID[%u]", d.mBlkID);
      return nullptr;
    }
    if (n > IPC_CFG_MAX_VSERVER) n = IPC_CFG_MAX_VSERVER;
    xui32 chosen = 0;
    // chosen is set just before each attempt, and rotate returns right after a success, so it
    // names the server whose host worked.
    conn = rotate(&entity->mVServerCurrentIdx, n, [&](xui32 i) -> IpcConn* {
      xHostID host = 0;
      // A server without a host counts as a miss, and rotation moves on to the next server.
      if (cfg->VirServerID2HostID(servers[i], &host) != uTrue) {
        ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVSConnByMsgHead> get hostID by vserverID[%u] fail", servers[i]);
        return nullptr;
      }
      chosen = servers[i];
      return tryHost(entity, dest, host, &ph);
    });
    if (conn != nullptr) writeXAndInst(head, chosen, ph);
  } else {
    xHostID host = 0;
    if (cfg->VirServerID2HostID(static_cast<xVServerID>(d.mVirServerID), &host) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVSConnByMsgHead> get hostID by vserverID[%u] fail", d.mVirServerID);
      return nullptr;
    }
    conn = tryHost(entity, dest, host, &ph);
    if (conn != nullptr) writeInst(head, ph);
  }
  if (conn == nullptr) ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVSConnByMsgHead> : get RDM conn fail. addr[%s]", addrText(dest));
  return conn;
}

IpcConn* IpcConn::sGetVCConnByMsgHead(IpcEntity* entity, IpcMsgHead* head) {
  if (entity == nullptr || head == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVCConnByMsgHead> Invalid NULL input");
    return nullptr;
  }
  const IpcAddrID dest = head->mDestID;
  IpcVirClustID d;
  d.value = dest.value;
  const bool act = d.mChoice == IpcAddrChoice_VirClustAct || d.mChoice == IpcAddrChoice_VirClustAll;
  const bool sby = d.mChoice == IpcAddrChoice_VirClustSBy || d.mChoice == IpcAddrChoice_VirClustAll;
  IpcConfigBase* cfg = ipcUtilConfig();
  IpcPhysicalID ph;
  // The active host (when wanted), then the standby host (when wanted).
  auto tryCluster = [&](xVClustID vc) -> IpcConn* {
    xHostID host = 0;
    // A failed active lookup, or an active host with no connection, falls through to the standby
    // host only when sby is set. For a VirClustSBy address only the standby host is tried.
    if (act) {
      if (cfg->VirClustID2ActHostID(vc, &host) == uTrue) {
        IpcConn* c = tryHost(entity, dest, host, &ph);
        if (c != nullptr) return c;
      } else {
        ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVCConnByMsgHead> get hostID by active vclustID[%u] fail", vc);
      }
    }
    if (sby) {
      // The standby attempt's result is returned as it is, null included.
      if (cfg->VirClustID2SByHostID(vc, &host) == uTrue) return tryHost(entity, dest, host, &ph);
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVCConnByMsgHead> get hostID by standby vclustID[%u] Fail", vc);
    }
    return nullptr;
  };
  IpcConn* conn = nullptr;
  if (d.mVirClustID == IPC_ADDR_ALL) {
    conn = tryHost(entity, dest, IPC_ADDR_ALL, &ph);
  } else if (d.mVirClustID == IPC_ADDR_NOT_SPEC) {
    if (d.mBlkID == IPC_ADDR_ALL) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVCConnByMsgHead> : invalid address[%s]", addrText(dest));
      return nullptr;
    }
    xVClustID clusters[IPC_CFG_MAX_VCLUST];
    xui32 n = 0;
    if (cfg->GetVClustList4BlockID(static_cast<xBlockID>(d.mBlkID), clusters, &n) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVCConnByMsgHead> : get vclustList by blockID[%u]", d.mBlkID);
      return nullptr;
    }
    if (n > IPC_CFG_MAX_VCLUST) n = IPC_CFG_MAX_VCLUST;
    xui32 chosen = 0;
    conn = rotate(&entity->mVClustCurrentIdx, n, [&](xui32 i) {
      chosen = clusters[i];
      return tryCluster(clusters[i]);
    });
    if (conn != nullptr) writeXAndInst(head, chosen, ph);
  } else {
    conn = tryCluster(static_cast<xVClustID>(d.mVirClustID));
    if (conn != nullptr) writeInst(head, ph);
  }
  if (conn == nullptr) ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetVCConnByMsgHead> : get RDM conn fail. addr[%s]", addrText(dest));
  return conn;
}

IpcConn* IpcConn::sGetPConnByPhAddr(IpcEntity* entity, IpcPhysicalID* phid) {
  if (entity == nullptr || phid == nullptr) return nullptr;
  IpcPhysicalID copy = *phid;
  // Block 254 stands for the entity's own relay block mBlkIdIPCRDM. Only the local copy changes;
  // phid keeps 254.
  if (copy.mBlkID == IPC_ADDR_ALL) copy.mBlkID = entity->mBlkIdIPCRDM;
  IpcConfigBase* cfg = ipcUtilConfig();

  // Each recursive call carries a concrete host, so recursion goes one level deep, and the first
  // host that yields a connection wins.
  if (copy.mHostID == IPC_ADDR_ALL) {
    xHostID hosts[IPC_CFG_MAX_HOST];
    xui32 n = 0;
    if (cfg->GetHostList4BlockID(static_cast<xBlockID>(copy.mBlkID), hosts, &n) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetPConnByPhAddr> : get host list for block[%u]", copy.mBlkID);
      return nullptr;
    }
    if (n > IPC_CFG_MAX_HOST) n = IPC_CFG_MAX_HOST;
    for (xui32 i = 0; i < n; ++i) {
      IpcPhysicalID one = copy;
      one.mHostID = hosts[i];
      IpcConn* conn = sGetPConnByPhAddr(entity, &one);
      if (conn != nullptr) return conn;
    }
    return nullptr;
  }

  if (copy.mInstID == IPC_ADDR_NOT_SPEC) {
    xi32 m = 0;
    if (cfg->GetInstMaxOfBlk(static_cast<xBlockID>(phid->mBlkID), &m) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sGetPConnByPhAddr> : get block[%u] max instance num fail", phid->mBlkID);
      return nullptr;
    }
    // Capping at 255 keeps each tried instance at 254 or below, so the recursive calls never
    // re-enter this branch.
    const xui32 count = m < 0 ? 0 : (m > 255 ? 255 : static_cast<xui32>(m));
    // Example: mInstCurrentIdx 2 and count 4 start at 3 and try 3, 0, 1, 2. A count of 0 tries
    // nothing and fails.
    xui32 start = (entity->mInstCurrentIdx & 0xFF) + 1;
    if (start >= count) start = 0;
    for (xui32 k = 0; k < count; ++k) {
      IpcPhysicalID one = copy;
      one.mInstID = (start + k) % count;
      IpcConn* conn = sGetPConnByPhAddr(entity, &one);
      if (conn != nullptr) {
        // The winning instance becomes the new cursor and is written into the caller's phid, from
        // which writeInst copies it into the head.
        entity->mInstCurrentIdx = one.mInstID;
        phid->mInstID = one.mInstID;
        return conn;
      }
    }
    ULOG(L_DEB0, LIBIPCA, SRC, "<IpcConn::sGetPConnByPhAddr> get conn to address[%s]", phText(*phid));
    return nullptr;
  }

  const xui32 max = entity->mRdmConnMaxNum;
  // An mRdmConnMaxNum of 0 skips relay selection entirely and fails.
  if (max > 0) {
    xui32 i = 0;
    // An unspecified relay field advances mRdmCurrentIdx round-robin over max and stores it at
    // once. A given relay id is used as the start as is, and relaySlot maps a value at or past the
    // high-water mark back into range.
    if (copy.mRdmID == IPC_ADDR_RDM_NOT_SPEC) {
      i = entity->mRdmCurrentIdx + 1;
      if (i >= max) i = 0;
      entity->mRdmCurrentIdx = i;
    } else {
      i = copy.mRdmID;
    }
    // At most max candidates are tried, wrapping from max - 1 to 0.
    for (xui32 k = 0; k < max; ++k, i = i + 1 >= max ? 0 : i + 1) {
      const int slot = relaySlot(entity->mRdmConnArray, i);
      if (slot < 0) {
        ULOG(L_DEB0, LIBIPCA, SRC, "<IpcConn::sGetPConnByPhAddr> ipcUtilGetRDMInstIDK(%s,%d) Fail. try next RDM Inst",
             phText(copy), static_cast<int>(i));
        continue;
      }
      // The cursor moves to the slot found even when the destination check below fails.
      entity->mRdmCurrentIdx = static_cast<xui32>(slot);
      // ipcUtilIsDestOK decides whether the relay in this slot is accepted for copy; on refusal
      // the next candidate is tried.
      if (ipcUtilIsDestOK(entity, copy, static_cast<xui32>(slot), nullptr, nullptr, nullptr) != uTrue) {
        ULOG(L_DEB0, LIBIPCA, SRC, "<IpcConn::sGetPConnByPhAddr> ipcUtilIsDestOK(%s,%d) Fail. try next RDM Inst",
             phText(copy), slot);
        continue;
      }
      return entity->mRdmConnArray->mArray[slot]->mObj;
    }
  }
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcConn::sGetPConnByPhAddr> CANNOT GO NEXT NODE. phid(%s)", phText(*phid));
  return nullptr;
}

// ---------------------------------------------------------------------------
// Destination count: for every (host or server, block) pair the address
// covers, inst 254 adds the block's instance count m, any other inst adds 1
// when below m.

namespace {

// Adds the contribution of the blocks of one host or server.
bool countBlocks(const xBlockID* blocks, xui32 nb, xui32 blk, xui32 inst, xui32* num, const char* kvop, xui32 owner,
                 const char* failText) {
  // Block 254 matches every listed block. A failing instance lookup returns false, leaving *num
  // with what earlier blocks added.
  for (xui32 i = 0; i < nb; ++i) {
    if (blk != IPC_ADDR_ALL && blk != blocks[i]) continue;
    xi32 m = 0;
    if (ipcUtilConfig()->GetInstMaxOfBlk(blocks[i], &m) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "%s", failText);
      return false;
    }
    // Example with m 4: instance 254 adds 4, instance 2 adds 1 and instance 7 adds 0. A negative m
    // adds 0 for instance 254.
    const xui32 add = inst == IPC_ADDR_ALL ? static_cast<xui32>(m < 0 ? 0 : m) : (static_cast<xi32>(inst) < m ? 1 : 0);
    *num += add;
    ULOG(L_DEB3, LIBIPCA, SRC, "[KVOP] %s(%d) block(%d) inst(%d) num(%d)", kvop, static_cast<int>(owner), blocks[i],
         static_cast<int>(inst), static_cast<int>(add));
  }
  return true;
}

}  // namespace

Boolean IpcEntity::mGetDestBlkNum(IpcAddrID dest, xui32* num) {
  // Adds into *num without clearing it; only ipcUtilGetDestBlkNum resets the total.
  switch (dest.mChoice) {
    case IpcAddrChoice_Physical: {
      IpcPhysicalID ph;
      ph.value = dest.value;
      return mGetDestBlkNumByPhy(ph, num);
    }
    case IpcAddrChoice_VirServer: {
      IpcVirServerID vs;
      vs.value = dest.value;
      return mGetDestBlkNumByVS(vs, num);
    }
    case IpcAddrChoice_VirClustAct:
    case IpcAddrChoice_VirClustSBy:
    case IpcAddrChoice_VirClustAll: {
      IpcVirClustID vc;
      vc.value = dest.value;
      return mGetDestBlkNumByVC(vc, num);
    }
    default:
      ULOG(L_MIN, LIBIPCA, SRC, "mGetDestBlkNum : invalid address choice[%s]",
           ipcUtilAddrChoice2Str(static_cast<int>(dest.mChoice)));
      return uFalse;
  }
}

Boolean IpcEntity::mGetDestBlkNumByPhy(IpcPhysicalID dest, xui32* num) {
  if (dest.mHostID == IPC_ADDR_NOT_SPEC) {
    ULOG(L_MIN, LIBIPCA, SRC, "mGetDestBlkNumByPhy : IPC_HOST_NOT_SPECIFIED not supported");
    return uFalse;
  }
  // Host 253 counts this host's blocks; any other concrete host counts its own.
  if (dest.mHostID != IPC_ADDR_ALL) {
    const xui32 host = dest.mHostID == IPC_ADDR_HOST_LOCAL ? mMyPhID.mHostID : dest.mHostID;
    return mGetDestBlkNumByHostID(static_cast<xui8>(host), dest.mBlkID, dest.mInstID, num);
  }
  // Host 254 sums over every configured host, and the first host that fails aborts with a partial
  // total.
  xHostID hosts[IPC_CFG_MAX_HOST];
  xui32 n = 0;
  if (ipcUtilConfig()->GetHostList(hosts, &n) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mGetDestBlkNumByPhy : GetHostLIst fail");
    return uFalse;
  }
  if (n > IPC_CFG_MAX_HOST) n = IPC_CFG_MAX_HOST;
  for (xui32 i = 0; i < n; ++i)
    if (mGetDestBlkNumByHostID(hosts[i], dest.mBlkID, dest.mInstID, num) != uTrue) return uFalse;
  return uTrue;
}

Boolean IpcEntity::mGetDestBlkNumByHostID(xui8 host, xui32 blk, xui32 inst, xui32* num) {
  xBlockID blocks[IPC_CFG_MAX_BLOCK];
  xui32 nb = 0;
  if (ipcUtilConfig()->GetBlockList4HostID(host, blocks, &nb) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mGetDestBlkNumByHostID : get block list for host id[%u]", host);
    return uFalse;
  }
  // A block count above the array size is cut to IPC_CFG_MAX_BLOCK.
  if (nb > IPC_CFG_MAX_BLOCK) nb = IPC_CFG_MAX_BLOCK;
  return countBlocks(blocks, nb, blk, inst, num, "Host", host, "mGetDestBlkNumByHostID : GetInstMaxOfBlk fail")
             ? uTrue
             : uFalse;
}

Boolean IpcEntity::mGetDestBlkNumByVirServerID(xui8 vserver, xui32 blk, xui32 inst, xui32* num) {
  xBlockID blocks[IPC_CFG_MAX_BLOCK];
  xui32 nb = 0;
  if (ipcUtilConfig()->GetBlockList4VServerID(vserver, blocks, &nb) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "GetBlockList4VServerID : get block list for virtual server[%u]", vserver);
    return uFalse;
  }
  if (nb > IPC_CFG_MAX_BLOCK) nb = IPC_CFG_MAX_BLOCK;
  return countBlocks(blocks, nb, blk, inst, num, "VS", vserver, "mGetDestBlkNumByVirServerID : GetInstMaxOfBlk fail")
             ? uTrue
             : uFalse;
}

Boolean IpcEntity::mGetDestBlkNumByVS(IpcVirServerID dest, xui32* num) {
  if (dest.mVirServerID == IPC_ADDR_NOT_SPEC) {
    ULOG(L_MIN, LIBIPCA, SRC, "mGetDestBlkNumByVS : IPC_VSERVER_NOT_SPECIFIED not supported");
    return uFalse;
  }
  // A specific server counts its own blocks; server 254 sums over every server.
  if (dest.mVirServerID != IPC_ADDR_ALL)
    return mGetDestBlkNumByVirServerID(static_cast<xui8>(dest.mVirServerID), dest.mBlkID, dest.mInstID, num);
  xVServerID servers[IPC_CFG_MAX_VSERVER];
  xui32 n = 0;
  if (ipcUtilConfig()->GetAllVServerList(servers, &n) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mGetDestBlkNumByVS : get all vertual server Fail");
    return uFalse;
  }
  if (n > IPC_CFG_MAX_VSERVER) n = IPC_CFG_MAX_VSERVER;
  for (xui32 i = 0; i < n; ++i)
    if (mGetDestBlkNumByVirServerID(servers[i], dest.mBlkID, dest.mInstID, num) != uTrue) return uFalse;
  return uTrue;
}

Boolean IpcEntity::mGetDestBlkNumByVC(IpcVirClustID dest, xui32* num) {
  if (dest.mVirClustID == IPC_ADDR_NOT_SPEC) {
    ULOG(L_MIN, LIBIPCA, SRC, "mGetDestBlkNumByVC : IPC_VCLUST_NOT_SPECIFIED not supported");
    return uFalse;
  }
  IpcConfigBase* cfg = ipcUtilConfig();
  xVServerID servers[IPC_CFG_MAX_VSERVER];
  xui32 n = 0;
  // Cluster 254 takes every server. A specific cluster takes the servers the configuration maps it
  // to for the given choice.
  if (dest.mVirClustID == IPC_ADDR_ALL) {
    if (cfg->GetAllVServerList(servers, &n) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "mGetDestBlkNumByVC : get all vertual server Fail");
      return uFalse;
    }
  } else if (cfg->VirClustID2VirServerID(static_cast<IpcAddrChoice>(dest.mChoice),
                                         static_cast<xVClustID>(dest.mVirClustID), servers, &n) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mGetDestBlkNumByVC : get virtual server for cluster[%u] Fail", dest.mVirClustID);
    return uFalse;
  }
  if (n > IPC_CFG_MAX_VSERVER) n = IPC_CFG_MAX_VSERVER;
  const bool act = dest.mChoice == IpcAddrChoice_VirClustAct || dest.mChoice == IpcAddrChoice_VirClustAll;
  const bool sby = dest.mChoice == IpcAddrChoice_VirClustSBy || dest.mChoice == IpcAddrChoice_VirClustAll;
  // Each server is counted once under each role flag it matches, with active and standby checked
  // separately.
  for (xui32 i = 0; i < n; ++i) {
    if (act && cfg->IsActVirServer(servers[i]) == uTrue &&
        mGetDestBlkNumByVirServerID(servers[i], dest.mBlkID, dest.mInstID, num) != uTrue)
      return uFalse;
    if (sby && cfg->IsSByVirServer(servers[i]) == uTrue &&
        mGetDestBlkNumByVirServerID(servers[i], dest.mBlkID, dest.mInstID, num) != uTrue)
      return uFalse;
  }
  return uTrue;
}

Boolean ipcUtilGetDestBlkNum(IpcEntity* entity, IpcAddrID dest, xui32* num) {
  if (entity == nullptr || num == nullptr) return uFalse;
  *num = 0;
  return entity->mGetDestBlkNum(dest, num);
}
