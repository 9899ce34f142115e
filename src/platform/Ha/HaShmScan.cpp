// Scans of the HA segment: servers by identity, block or host, the clusters
// of those servers, and lookups by name, type, address and relation. A scan
// visits the slots of one array from 0 up to its high-water mark (bounded,
// HaShm::mScanEnd) and skips slots not in use.
#include <cstring>

#include "GenErr.h"
#include "HaPriv.h"
#include "HaShm.h"

namespace {

constexpr const char* SRC = "HaShmScan";

// True when blockID is among the server's block ids. The count is capped at the array's size, so a
// record whose mBlockNum exceeds HA_MAX_BLOCK_PER_VSERVER is checked only over the entries the
// array holds.
bool runsBlock(const HaVServer& vs, xBlockID blockID) {
  const xui32 n = vs.mBlockNum < HA_MAX_BLOCK_PER_VSERVER ? vs.mBlockNum : HA_MAX_BLOCK_PER_VSERVER;
  for (xui32 i = 0; i < n; ++i)
    if (vs.mBlockID[i] == blockID) return true;
  return false;
}

}  // namespace

// Servers for which pred holds, copied into mVServer in slot order. The
// test runs on the record in place; only matches are copied.
template <typename Pred>
xui32 HaShm::mCollect(Pred pred) {
  // Each call overwrites mVServer from index 0, so the results of an earlier scan held there are
  // lost; callers use or copy them before the next scan. Slots for which mGetVServer returns null
  // are skipped. Collection stops at HA_SHM_MAX_ID8 matches, and any later matches in higher slots
  // are dropped.
  const xui32 end = mScanEnd(mVServerArray);
  xui32 n = 0;
  for (xui32 i = 0; i < end && n < HA_SHM_MAX_ID8; ++i) {
    const HaVServer* live = mGetVServer(static_cast<xVServerID>(i), nullptr);
    if (live == nullptr || !pred(*live)) continue;
    memcpy(&mVServer[n], live, sizeof(HaVServer));
    // The copy's status is replaced by the value haShmLoadStatus reads from the live record, not
    // left as memcpy copied it.
    mVServer[n].mStatus = haShmLoadStatus(live);
    n++;
  }
  return n;
}

Boolean HaShm::mGetVServerByIpcID(const IpcID* ipcID, HaVServer* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVServerByIpcID");
  // All three pointers are required. A server matches only when it is on the IPC's host and lists
  // its block: host 2 block 7 matches a server of host 2 with blocks [4, 7], but not a server of
  // host 3 with the same blocks.
  if (ipcID == nullptr || out == nullptr || count == nullptr) return uFalse;
  const IpcID id = *ipcID;
  const xui32 n = mCollect([&](const HaVServer& vs) {
    return vs.mHostID == id.ipcid_s.mHostID && runsBlock(vs, id.ipcid_s.mBlkID);
  });
  // The caller may pass mVServer itself as out, and then the copy is skipped, since memcpy of a
  // buffer onto itself is an overlapping copy. Otherwise out must hold n records.
  if (out != mVServer) memcpy(out, mVServer, sizeof(HaVServer) * n);
  *count = n;
  return uTrue;
}

Boolean HaShm::mGetVClustByIpcID(const IpcID* ipcID, HaVClust* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVClustByIpcID");
  if (ipcID == nullptr || out == nullptr || count == nullptr) return uFalse;
  const IpcID id = *ipcID;
  // One cluster is written per matching server, in slot order, and servers that share a cluster
  // are not merged, so out needs room for as many records as there are matching servers.
  const xui32 vsNum = mCollect([&](const HaVServer& vs) {
    return vs.mHostID == id.ipcid_s.mHostID && runsBlock(vs, id.ipcid_s.mBlkID);
  });
  xui32 n = 0;
  for (xui32 i = 0; i < vsNum; ++i) {
    // A server whose cluster is not in the segment is logged and left out. n counts only the
    // clusters written, so out stays dense, and the call still succeeds even with a count of 0.
    if (mGetVClust(mVServer[i].mVClustID, &out[n]) == nullptr) {
      ULOG(L_DEB0, LIBHA, SRC,
           "mGetVClustByIpcID : I have no information for virtual clust[%u]. check your virtual server[%u]",
           mVServer[i].mVClustID, mVServer[i].mID);
      continue;
    }
    n++;
  }
  *count = n;
  return uTrue;
}

// The distinct clusters of the first vsNum servers of mVServer.
Boolean HaShm::mDistinctVClust(xui32 vsNum, HaVClust* out, xui32* count, const char* fn) {
  // Clusters are written in first-seen order, and a cluster already in out is skipped: servers in
  // clusters 3, 5, 3 give out [3, 5] and count 2. out needs room for at most vsNum records.
  xui32 n = 0;
  for (xui32 i = 0; i < vsNum; ++i) {
    const xVClustID vc = mVServer[i].mVClustID;
    if (haShmIsInList(out, n, vc) == uTrue) continue;
    // A cluster that cannot be read ends the call with uFalse and leaves *count unchanged,
    // although out may already hold earlier clusters. fn names the caller in this log line.
    if (mGetVClust(vc, &out[n]) == nullptr) {
      ULOG(L_MIN, LIBHA, SRC, "%s : get virtual clust[%u] for virtual server[%u] Fail", fn, vc, mVServer[i].mID);
      return uFalse;
    }
    n++;
  }
  *count = n;
  return uTrue;
}

Boolean HaShm::mGetVClustByBlockID(xBlockID blockID, HaVClust* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVClustByBlockID");
  if (out == nullptr || count == nullptr) return uFalse;
  // The servers that run the block, reduced to their distinct clusters.
  const xui32 vsNum = mCollect([&](const HaVServer& vs) { return runsBlock(vs, blockID); });
  return mDistinctVClust(vsNum, out, count, "mGetVClustByBlockID");
}

Boolean HaShm::mGetVClustByHostID(xHostID hostID, HaVClust* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVClustByHostID");
  if (out == nullptr || count == nullptr) return uFalse;
  const xui32 vsNum = mCollect([&](const HaVServer& vs) { return vs.mHostID == hostID; });
  return mDistinctVClust(vsNum, out, count, "mGetVClustByHostID");
}

Boolean HaShm::mGetVClustIDByBlockID(xBlockID blockID, xVClustID* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVClustIDByBlockID");
  if (out == nullptr || count == nullptr) return uFalse;
  const xui32 vsNum = mCollect([&](const HaVServer& vs) { return runsBlock(vs, blockID); });
  // Distinct cluster ids in first-seen order, taken from the copied records' mVClustID: a block
  // run by servers of clusters 2, 2, 6 gives [2, 6].
  xui32 n = 0;
  for (xui32 i = 0; i < vsNum; ++i)
    if (haShmIsInList(out, n, mVServer[i].mVClustID) != uTrue) out[n++] = mVServer[i].mVClustID;
  *count = n;
  return uTrue;
}

Boolean HaShm::mGetVClustIDByHostID(xHostID hostID, xVClustID* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVClustIDByHostID");
  if (out == nullptr || count == nullptr) return uFalse;
  const xui32 vsNum = mCollect([&](const HaVServer& vs) { return vs.mHostID == hostID; });
  xui32 n = 0;
  for (xui32 i = 0; i < vsNum; ++i) {
    xVClustID vc = 0;
    // The cluster id is read again from the live record by server id, not from the copy in
    // mVServer. A server whose lookup fails is logged and skipped, and the remaining servers still
    // count.
    if (mGetVClustIDByVServerID(mVServer[i].mID, &vc) != uTrue) {
      ULOG(L_MIN, LIBHA, SRC, "mGetVClustIDByHostID : get virtual clustID for virtual server[%u]", mVServer[i].mID);
      continue;
    }
    if (haShmIsInList(out, n, vc) != uTrue) out[n++] = vc;
  }
  *count = n;
  return uTrue;
}

Boolean HaShm::mGetVServerByBlockID(xBlockID blockID, HaVServer* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVServerByBlockID");
  if (out == nullptr || count == nullptr) return uFalse;
  const xui32 n = mCollect([&](const HaVServer& vs) { return runsBlock(vs, blockID); });
  // The same self-copy guard as in mGetVServerByIpcID, since mVServer may be passed as out.
  if (out != mVServer) memcpy(out, mVServer, sizeof(HaVServer) * n);
  *count = n;
  return uTrue;
}

Boolean HaShm::mGetVServerIDByBlockID(xBlockID blockID, xVServerID* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVServerIDByBlockID");
  if (out == nullptr || count == nullptr) return uFalse;
  const xui32 n = mCollect([&](const HaVServer& vs) { return runsBlock(vs, blockID); });
  // Ids in slot order, one per matching server, so out needs room for each.
  for (xui32 i = 0; i < n; ++i) out[i] = mVServer[i].mID;
  *count = n;
  return uTrue;
}

Boolean HaShm::mGetVServerByHostID(xHostID hostID, HaVServer* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVServerByHostID");
  if (out == nullptr || count == nullptr) return uFalse;
  const xui32 n = mCollect([&](const HaVServer& vs) { return vs.mHostID == hostID; });
  if (out != mVServer) memcpy(out, mVServer, sizeof(HaVServer) * n);
  *count = n;
  return uTrue;
}

Boolean HaShm::mGetVServerIDByHostID(xHostID hostID, xVServerID* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVServerIDByHostID");
  if (out == nullptr || count == nullptr) return uFalse;
  const xui32 n = mCollect([&](const HaVServer& vs) { return vs.mHostID == hostID; });
  for (xui32 i = 0; i < n; ++i) out[i] = mVServer[i].mID;
  *count = n;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Lookups by text and relation.

Boolean HaShm::mGetVClustIDByVIP(const char* ip, xVClustID* id) {
  // The first VIP slot in use whose address field equals ip gives the cluster. When no slot
  // matches the result is uFalse and *id is left unchanged.
  HaTrace trace(LIBHA, SRC, "mGetVClustIDByVIP");
  if (ip == nullptr || id == nullptr) return uFalse;
  const xui32 end = mScanEnd(mVIPArray);
  for (xui32 i = 0; i < end; ++i) {
    HaVIP* vip = mGetVIP(i, nullptr);
    if (vip != nullptr && haFieldEq(vip->mIP, sizeof(vip->mIP), ip)) {
      *id = vip->mVClustID;
      return uTrue;
    }
  }
  return uFalse;
}

Boolean HaShm::mGetMyVServerIDByVClust(xVClustID vcID, xVServerID* vsID) {
  HaTrace trace(LIBHA, SRC, "mGetMyVServerIDByVClust");
  if (vsID == nullptr) return uFalse;
  // The cluster is copied into a local record, and its server list is capped at
  // HA_MAX_VSERVER_PER_VCLUST before it is walked.
  HaVClust vc;
  if (mGetVClust(vcID, &vc) == nullptr) {
    ULOG(L_DEB0, LIBHA, SRC, "mGetMyVSeverByVClust : xVClustID[%u] is not assigned", vcID);
    return uFalse;
  }
  const xui32 n = vc.mVServerNum < HA_MAX_VSERVER_PER_VCLUST ? vc.mVServerNum : HA_MAX_VSERVER_PER_VCLUST;
  for (xui32 i = 0; i < n; ++i) {
    HaVServer* vs = mGetVServer(vc.mVServerID[i], nullptr);
    // The first listed server on this node's host (mMyHostID) wins. Listed ids that have no server
    // in the segment are passed over.
    if (vs != nullptr && vs->mHostID == mMyHostID) {
      *vsID = vc.mVServerID[i];
      return uTrue;
    }
  }
  ULOG(L_DEB0, LIBHA, SRC, "mGetMyVServerIDByVClust : xVClustID[%u] have no vserver in myHost[%u]", vcID, mMyHostID);
  return uFalse;
}

Boolean HaShm::mGetVServerIDByName(const char* name, xVServerID* id) {
  HaTrace trace(LIBHA, SRC, "mGetVServerIDByName");
  if (name == nullptr || id == nullptr) return uFalse;
  const xui32 end = mScanEnd(mVServerArray);
  // The first slot in use with that name wins, so when names are duplicated the lowest slot's id
  // is returned. *id is left untouched when nothing matches.
  for (xui32 i = 0; i < end; ++i) {
    HaVServer* vs = mGetVServer(static_cast<xVServerID>(i), nullptr);
    if (vs != nullptr && haFieldEq(vs->mName, sizeof(vs->mName), name)) {
      *id = vs->mID;
      return uTrue;
    }
  }
  return uFalse;
}

Boolean HaShm::mGetVClustIDByName(const char* name, xVClustID* id) {
  HaTrace trace(LIBHA, SRC, "mGetVClustIDByName");
  if (name == nullptr || id == nullptr) return uFalse;
  const xui32 end = mScanEnd(mVClustArray);
  // As with servers, the lowest matching cluster slot wins.
  for (xui32 i = 0; i < end; ++i) {
    HaVClust* vc = mGetVClust(static_cast<xVClustID>(i), nullptr);
    if (vc != nullptr && haFieldEq(vc->mName, sizeof(vc->mName), name)) {
      *id = vc->mID;
      return uTrue;
    }
  }
  return uFalse;
}

Boolean HaShm::mGetVClustIDByType(const char* type, xVClustID* out, xui32* count) {
  HaTrace trace(LIBHA, SRC, "mGetVClustIDByType");
  if (type == nullptr || out == nullptr || count == nullptr) return uFalse;
  const xui32 end = mScanEnd(mVClustArray);
  xui32 n = 0;
  // Every cluster of that type is written, in slot order, so out needs room for each match.
  for (xui32 i = 0; i < end; ++i) {
    HaVClust* vc = mGetVClust(static_cast<xVClustID>(i), nullptr);
    if (vc != nullptr && haFieldEq(vc->mType, sizeof(vc->mType), type)) out[n++] = vc->mID;
  }
  *count = n;
  // Unlike the other list scans, an empty result returns uFalse. *count is still set to 0 first.
  return n > 0 ? uTrue : uFalse;
}

Boolean HaShm::mGetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID) {
  HaTrace trace(LIBHA, SRC, "mGetVClustIDByVServerID");
  HaVServer* vs = mGetVServer(vsID, nullptr);
  // A null vcID takes the same path and log line as a server that is not in the segment.
  if (vs == nullptr || vcID == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mGetVClustIDByVServerID : virtual server[%u] have no infor", vsID);
    return uFalse;
  }
  *vcID = vs->mVClustID;
  return uTrue;
}

Boolean HaShm::mGetVClustNameByID(xVClustID id, char* name) {
  HaTrace trace(LIBHA, SRC, "mGetVClustNameByID");
  if (name == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mGetVClustNameByID : input parameter is NULL(%p)", static_cast<void*>(name));
    return uFalse;
  }
  HaVClust* vc = mGetVClust(id, nullptr);
  if (vc == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mGetVClustNameByID : can not get VClust by vcID(%d)", static_cast<int>(id));
    return uFalse;
  }
  // name must hold HA_NAME_LEN bytes. The copy is given both that length and the record's field
  // size.
  haCopyText(name, HA_NAME_LEN, vc->mName, sizeof(vc->mName));
  return uTrue;
}
