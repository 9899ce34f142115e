// HA interface: queries on virtual clusters and virtual servers, answered
// from the HA segment through the client's view.
#include <cstring>

#include "Ha.h"
#include "HaConfig.h"
#include "HaPriv.h"
#include "Scfg.h"

namespace {

// Source name given to every log line written from this file.
constexpr const char* SRC = "HaQuery";

// Turns any pointer into const void*, the type that %p expects, so the null-input log lines can
// print typed pointers.
const void* vp(const void* p) { return p; }

// The client's view of the HA segment, reached through the global entity. It does not check
// g_HaEntity, so every public function below tests g_HaEntity for null before its first call to
// view().
HaShm* view() { return g_HaEntity->mShmManager; }

// The DEB3 list lines write their ids into 256 bytes, cut where it ends.
template <typename T>
const char* idList(const T* ids, xui32 n, char (&buf)[256]) {
  // The list is written into the caller's 256-byte array and is always NUL-terminated. A list
  // longer than 255 characters is cut, possibly in the middle of a number. For example, ids
  // {3,17,250} give "3,17,250".
  HaTextBuf t(buf, sizeof(buf));
  t.mAddList(ids, n);
  return t.mStr();
}

// Caps the stored server count at the size of mVServerID, so loops over a cluster's servers never
// index past the array even when mVServerNum holds a larger value.
xui32 vsNumOf(const HaVClust& vc) {
  return vc.mVServerNum < HA_MAX_VSERVER_PER_VCLUST ? vc.mVServerNum : HA_MAX_VSERVER_PER_VCLUST;
}

// The first server of the cluster whose status has the bit (active 0x1,
// standby 0x2).
HaRtn sideVServer(xVClustID vcID, xVServerID* vsID, xui32 bit, const char* fn, const char* side) {
  // Both the output pointer and the entity are checked before view() is used; either one null
  // gives BADARG.
  if (vsID == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "%s : null input(%p,%p)", fn, vp(vsID), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  // Local copy of the cluster record. A null return from mGetVClust means the id gives no record,
  // which is reported as BADVAL.
  HaVClust vc;
  if (view()->mGetVClust(vcID, &vc) == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "%s : get virtual cluster[%u] information fail", fn, vcID);
    return haRtn_BADVAL;
  }
  // Servers are tried in the cluster's array order, and the first one with the bit wins. A server
  // whose record cannot be read is skipped rather than failing. If no server has the bit, the
  // result is BADCFG and *vsID is left unchanged.
  for (xui32 i = 0; i < vsNumOf(vc); ++i) {
    HaVServer vs;
    if (view()->mGetVServer(vc.mVServerID[i], &vs) == nullptr) continue;
    ULOG(L_DEB3, LIBHA, SRC, "%s : vserverID[%u] status[0x%08x]", fn, vs.mID, static_cast<unsigned>(vs.mStatus));
    // The test is a plain mask. With bit 0x1, status 0x2 is skipped and status 0x3 matches, so a
    // status carrying both bits counts as active and as standby.
    if ((static_cast<xui32>(vs.mStatus) & bit) == 0) continue;
    *vsID = vs.mID;
    ULOG(L_DEB3, LIBHA, SRC, "%s : vclusterID[%u] %s vserverID[%u] status[%s]", fn, vcID, side, vs.mID,
         haStatus2Str(vs.mStatus, nullptr));
    return haRtn_SUCCESS;
  }
  return haRtn_BADCFG;
}

// A server's status tested for one bit: SUCCESS or OTHER_STATUS.
HaRtn isSide(xVServerID vsID, xui32 bit, const char* fn) {
  // Goes through the public haGetVServer, so its trace and error logs appear nested here. Its
  // failure code (BADARG or BADVAL) is passed back unchanged.
  HaVServer vs;
  HaRtn rtn = haGetVServer(vsID, &vs);
  if (rtn != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBHA, SRC, "%s : get virtual server[%u] Fail. err[%u:%s]", fn, vsID, static_cast<unsigned>(rtn),
         haRtn2Str(rtn));
    return rtn;
  }
  // OTHER_STATUS is a normal answer, not a failure. For example, status 0x2 tested with bit 0x1
  // gives OTHER_STATUS.
  return (static_cast<xui32>(vs.mStatus) & bit) != 0 ? haRtn_SUCCESS : haRtn_OTHER_STATUS;
}

// The host of the cluster's active (standby) server.
HaRtn sideHost(xVClustID vcID, xHostID* hostID, bool active) {
  // The public function's name is chosen so that log lines name the caller rather than this
  // helper.
  const char* fn = active ? "haGetActHostID" : "haGetSByHostID";
  if (hostID == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "%s : null input(%p,%p)", fn, vp(hostID), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  // Two steps: cluster to the server on that side, then server to its host. A failure in the first
  // step returns that step's code unchanged. The second step's result, including its failure
  // codes, is returned as it is.
  xVServerID vs = 0;
  HaRtn rtn = active ? haGetActVServer(vcID, &vs) : haGetSByVServer(vcID, &vs);
  if (rtn != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBHA, SRC, "%s : get %s virtual server in virtual cluster[%u] Fail. err[%u:%s]", fn,
         active ? "act" : "sby", vcID, static_cast<unsigned>(rtn), haRtn2Str(rtn));
    return rtn;
  }
  return haGetHostID(vs, hostID);
}

// The level and mask are tested first, so no record is turned into text when DEB3 logging for
// LIBHA is off. One HaRecText is reused for every line; this works because each line is logged
// before the next conversion overwrites it.
void logClusters(const char* fn, const HaVClust* list, xui32 n) {
  if (!((g_logLev & L_DEB3) && (g_procMask & LIBHA))) return;
  HaRecText text;
  for (xui32 i = 0; i < n; ++i) ULOG(L_DEB3, LIBHA, SRC, "%s : %uth : %s", fn, i, haVClust2Str(&list[i], &text));
}

}  // namespace

// ---------------------------------------------------------------------------
// Own identity.

HaRtn haGetMyVServer(HaVServer** myVServer, xui32* count) {
  // HaTrace logs BEGIN now and END when it leaves scope. That happens on every return path, the
  // early BADARG returns included.
  HaTrace trace(LIBHA, SRC, "haGetMyVServer");
  if (myVServer == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetMyVServer : null input(%p,%p,%p)", vp(myVServer), vp(count), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  xui32 n = 0;
  // The result goes into the view's own mVServer array, and the caller receives a pointer into
  // that array, not a copy. The next call overwrites what an earlier caller holds. The lookup's
  // return value is ignored: n starts at 0, so a lookup that leaves it untouched yields SUCCESS
  // with a count of 0.
  view()->mGetVServerByIpcID(&g_HaEntity->mMyIpcID, view()->mVServer, &n);
  *myVServer = view()->mVServer;
  *count = n;
  // Same guard as logClusters: the per-server text is built only when DEB3 for LIBHA is enabled.
  if ((g_logLev & L_DEB3) && (g_procMask & LIBHA)) {
    HaRecText text;
    ULOG(L_DEB3, LIBHA, SRC, "haGetMyVServer : vserver number[%u]", n);
    for (xui32 i = 0; i < n; ++i) ULOG(L_DEB3, LIBHA, SRC, "%uth :%s", i, haVServer2Str(&view()->mVServer[i], &text));
  }
  return haRtn_SUCCESS;
}

HaRtn haGetMyVClust(HaVClust** myVClust, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetMyVClust");
  if (myVClust == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetMyVClust : null input(%p,%p,%p)", vp(myVClust), vp(count), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  xui32 n = 0;
  // The shared mVClust array is also filled by haGetVClustByType, haGetVClustByBlkName and
  // haGetVClustByHostBlk. Any of these calls invalidates the list returned by any other.
  view()->mGetVClustByIpcID(&g_HaEntity->mMyIpcID, view()->mVClust, &n);
  *myVClust = view()->mVClust;
  *count = n;
  ULOG(L_DEB3, LIBHA, SRC, "haGetMyVClust : vclust number[%u]", n);
  logClusters("haGetMyVClust", view()->mVClust, n);
  return haRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Clusters.

HaRtn haGetVClust(xVClustID id, HaVClust* vc) {
  HaTrace trace(LIBHA, SRC, "haGetVClust");
  if (vc == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByID : null input(%p,%p)", vp(vc), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  // An id with no record gives BADVAL. *vc may still have been written by the lookup.
  if (view()->mGetVClust(id, vc) == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByID : get virtual cluster[%u] information Fail", id);
    return haRtn_BADVAL;
  }
  ULOG(L_DEB3, LIBHA, SRC, "haGetVClust : %s", haVClust2Str(vc, nullptr));
  return haRtn_SUCCESS;
}

HaRtn haGetVClustByName(const char* name, HaVClust* vc) {
  HaTrace trace(LIBHA, SRC, "haGetVClustByName");
  if (name == nullptr || vc == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByName : null input(%p,%p,%p)", vp(name), vp(vc), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  xVClustID id = 0;
  // Two failure codes separate the cases. A name that matches nothing gives BADVAL. A name that
  // resolves to an id whose record cannot be read gives BADCFG, because the segment disagrees with
  // itself.
  if (view()->mGetVClustIDByName(name, &id) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByName : get virtual clusterID from name[%s]", name);
    return haRtn_BADVAL;
  }
  if (view()->mGetVClust(id, vc) == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByName : get virtual cluster[%u] information fail", id);
    return haRtn_BADCFG;
  }
  ULOG(L_DEB3, LIBHA, SRC, "haGetVClustByName : %s", haVClust2Str(vc, nullptr));
  return haRtn_SUCCESS;
}

HaRtn haGetVClustByType(const char* type, HaVClust** vcList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetVClustByType");
  if (type == nullptr || vcList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByType : null input(%p,%p,%p, %p)", vp(type), vp(vcList), vp(count),
         vp(g_HaEntity));
    return haRtn_BADARG;
  }
  // Ids found for the type are held locally, HA_SHM_MAX_ID8 at most, before each record is copied
  // into the shared array.
  xVClustID ids[HA_SHM_MAX_ID8];
  xui32 n = 0;
  if (view()->mGetVClustIDByType(type, ids, &n) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByType : get virtual clusterID from type[%s]", type);
    return haRtn_BADVAL;
  }
  // Records are copied into mVClust in id order. The first failure returns BADCFG and leaves
  // *vcList and *count unchanged, though the shared array may already be partly overwritten.
  for (xui32 i = 0; i < n; ++i) {
    if (view()->mGetVClust(ids[i], &view()->mVClust[i]) == nullptr) {
      ULOG(L_MIN, LIBHA, SRC, "haGetVClustByType : get virtual cluster[%u] information fail", ids[i]);
      return haRtn_BADCFG;
    }
    ULOG(L_DEB3, LIBHA, SRC, "haGetVClustByType : %s", haVClust2Str(&view()->mVClust[i], nullptr));
  }
  *vcList = view()->mVClust;
  *count = n;
  return haRtn_SUCCESS;
}

HaRtn haGetOAMClusterID(xVClustID* clustID) {
  HaTrace trace(LIBHA, SRC, "haGetOAMClusterID");
  // Type text that picks out the OAM cluster among all clusters.
  static const char* const kOamType = "OAMS";
  if (clustID == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetOAMClusterID : null input(%p,%p)", vp(clustID), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  HaVClust* list = nullptr;
  xui32 n = 0;
  // A lookup failure and an empty result both give BADCFG. When several clusters have the type,
  // the first in the list is taken. The nested call leaves its results in the shared mVClust
  // array.
  if (haGetVClustByType(kOamType, &list, &n) != haRtn_SUCCESS || n == 0) {
    ULOG(L_MIN, LIBHA, SRC, "haGetOAMClusterID : get virtual cluster by type[%s]", kOamType);
    return haRtn_BADCFG;
  }
  *clustID = list[0].mID;
  ULOG(L_DEB3, LIBHA, SRC, "haGetOAMClustID : OAMClustType[%s] virtual clustID[%u]", kOamType, *clustID);
  return haRtn_SUCCESS;
}

HaRtn haGetVClustByBlkName(const char* blkName, HaVClust** vcList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetVClustByBlkName");
  if (blkName == nullptr || vcList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByBlkName : null input(%p,%p,%p,%p)", vp(blkName), vp(vcList), vp(count),
         vp(g_HaEntity));
    return haRtn_BADARG;
  }
  xBlockID blk = 0;
  // The block name is translated through the utility configuration before the segment is searched.
  // An unknown name gives BADVAL, while a failed cluster lookup for a known block gives BADCFG.
  if (haUtilConfig()->GetBlockName2ID(blkName, &blk) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByBlkName : translate blockName[%s] to blockID Fail", blkName);
    return haRtn_BADVAL;
  }
  xui32 n = 0;
  if (view()->mGetVClustByBlockID(blk, view()->mVClust, &n) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByBlkName : get vclust by blockID[%u] Fail", blk);
    return haRtn_BADCFG;
  }
  *vcList = view()->mVClust;
  *count = n;
  ULOG(L_DEB3, LIBHA, SRC, "haGetVClustByBlkName : blkname[%s] vclust number[%u]", blkName, n);
  logClusters("haGetVClustByBlkName", view()->mVClust, n);
  return haRtn_SUCCESS;
}

HaRtn haGetVClustByHostBlk(xHostID hostID, const char* blkName, HaVClust** vcList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetVClustByHostBlk");
  if (blkName == nullptr || vcList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByHostBlk : null input(%p,%p,%p,%p)", vp(blkName), vp(vcList), vp(count),
         vp(g_HaEntity));
    return haRtn_BADARG;
  }
  xBlockID blk = 0;
  if (haUtilConfig()->GetBlockName2ID(blkName, &blk) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByHostBlk : translate blockName[%s] to blockID Fail", blkName);
    return haRtn_BADVAL;
  }
  // The id is zeroed before scfgGetBlkIpcID fills it. It becomes the IPC id of that block on the
  // given host, and clusters are then looked up by that id just as haGetMyVClust does for the
  // process's own id.
  IpcID id;
  id.ipcid_i = 0;
  ScfgRtn r = scfgGetBlkIpcID(hostID, blkName, 0, &id);
  if (r != scfgRtnSucc) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustByHostBlk : scfgGetBlkIpcID(%u,%s) fail. err(%u)", hostID, blkName,
         static_cast<unsigned>(r));
    return haRtn_BADVAL;
  }
  xui32 n = 0;
  // The lookup's return value is ignored, so a lookup that finds nothing still returns SUCCESS; n
  // stays 0 unless the lookup sets it.
  view()->mGetVClustByIpcID(&id, view()->mVClust, &n);
  *vcList = view()->mVClust;
  *count = n;
  ULOG(L_DEB3, LIBHA, SRC, "haGetVClustByHostBlk : vclust number[%u]", n);
  logClusters("haGetVClustByHostBlk", view()->mVClust, n);
  return haRtn_SUCCESS;
}

// Ids only, written into the caller's array, which must hold every cluster of the block. Only the
// log text is limited to 256 bytes.
HaRtn haGetVClustList(xBlockID blkID, xVClustID* vcList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetVClustList");
  if (vcList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustList : null input(%p,%p)", vp(vcList), vp(count));
    return haRtn_BADARG;
  }
  xui32 n = 0;
  view()->mGetVClustIDByBlockID(blkID, vcList, &n);
  *count = n;
  char text[256];
  ULOG(L_DEB3, LIBHA, SRC, "haGetVClustList : blkID[%u] vcnum[%u] vcluster[%s]", blkID, n, idList(vcList, n, text));
  return haRtn_SUCCESS;
}

HaRtn haGetAllVClustList(xVClustID* vcList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetAllVClustList");
  if (vcList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetAllVClustList : null input(%p,%p)", vp(vcList), vp(count));
    return haRtn_BADARG;
  }
  // Every slot index below the scan end is tried as an id. Slots without a record return null and
  // are skipped, so the output is compact. For example, slots 0–4 with 1 and 3 empty give three
  // ids.
  const xui32 end = view()->mScanEnd(view()->mVClustArray);
  xui32 n = 0;
  for (xui32 i = 0; i < end; ++i) {
    HaVClust* vc = view()->mGetVClust(static_cast<xVClustID>(i), nullptr);
    if (vc != nullptr) vcList[n++] = vc->mID;
  }
  *count = n;
  return haRtn_SUCCESS;
}

HaRtn haGetVClustName2ID(const char* name, xVClustID* id) {
  HaTrace trace(LIBHA, SRC, "haGetVClustName2ID");
  if (name == nullptr || id == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClust2ID : null input(%p,%p,%p)", vp(name), vp(id), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  // The id is written straight into *id by the lookup. Unknown names give BADVAL.
  if (view()->mGetVClustIDByName(name, id) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustName2ID : virtual cluster name[%s] Fail", name);
    return haRtn_BADVAL;
  }
  return haRtn_SUCCESS;
}

HaRtn haGetVClustID2Name(xVClustID id, char* name) {
  HaTrace trace(LIBHA, SRC, "haGetVClustID2Name");
  if (name == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustID2Name : null input(%p,%p)", vp(name), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  // The name is written straight into the caller's buffer, which must hold what mGetVClustNameByID
  // writes.
  if (view()->mGetVClustNameByID(id, name) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVClustID2Name : virtual cluster name[%u] Fail", id);
    return haRtn_BADVAL;
  }
  return haRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Servers.

HaRtn haGetVServer(xVServerID id, HaVServer* vs) {
  HaTrace trace(LIBHA, SRC, "haGetVServer");
  if (vs == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVServerByID : null input(%p,%p)", vp(vs), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  // An unknown server id gives BADVAL. The record is logged as text only on success.
  if (view()->mGetVServer(id, vs) == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVServerByID : get virtual server[%u] information fail", id);
    return haRtn_BADVAL;
  }
  ULOG(L_DEB3, LIBHA, SRC, "haGetVServer : %s", haVServer2Str(vs, nullptr));
  return haRtn_SUCCESS;
}

// The active and standby wrappers differ only in the status bit and the log labels. The argument
// checks are done inside sideVServer.
HaRtn haGetActVServer(xVClustID vcID, xVServerID* vsID) {
  HaTrace trace(LIBHA, SRC, "haGetActVServer");
  return sideVServer(vcID, vsID, HA_STATUS_ACT_BIT, "haGetActVServer", "act");
}

HaRtn haGetSByVServer(xVClustID vcID, xVServerID* vsID) {
  HaTrace trace(LIBHA, SRC, "haGetSByVServer");
  return sideVServer(vcID, vsID, HA_STATUS_SBY_BIT, "haGetSByVServer", "sby");
}

HaRtn haGetHostID(xVServerID vsID, xHostID* hostID) {
  HaTrace trace(LIBHA, SRC, "haGetHostID");
  // rtn starts at BADARG, so a null hostID skips the lookup and falls into the common failure log
  // below. g_HaEntity is checked only inside haGetVServer.
  HaRtn rtn = haRtn_BADARG;
  HaVServer vs;
  if (hostID == nullptr)
    ULOG(L_MIN, LIBHA, SRC, "haGetVServerByID : null input(%p,%p)", vp(hostID), vp(g_HaEntity));
  else
    rtn = haGetVServer(vsID, &vs);
  if (rtn != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBHA, SRC, "haGetHostID : get hostID for virtual server[%u] Fail. err[%u:%s]", vsID,
         static_cast<unsigned>(rtn), haRtn2Str(rtn));
    return rtn;
  }
  *hostID = vs.mHostID;
  // The host id is copied from the server record; no separate host table is consulted.
  ULOG(L_DEB3, LIBHA, SRC, "haGetHostID : virtual serverID[%u] => hostID[%u}", vsID, vs.mHostID);
  return haRtn_SUCCESS;
}

HaRtn haGetActHostID(xVClustID vcID, xHostID* hostID) {
  HaTrace trace(LIBHA, SRC, "haGetActHostID");
  return sideHost(vcID, hostID, true);
}

HaRtn haGetSByHostID(xVClustID vcID, xHostID* hostID) {
  HaTrace trace(LIBHA, SRC, "haGetSByHostID");
  return sideHost(vcID, hostID, false);
}

// Returns SUCCESS when the active bit is set and OTHER_STATUS when it is not; lookup failures pass
// through.
HaRtn haIsActVirServer(xVServerID vsID) {
  HaTrace trace(LIBHA, SRC, "haIsActVirServer");
  return isSide(vsID, HA_STATUS_ACT_BIT, "haIsActVirServer");
}

// Same as haIsActVirServer but tests the standby bit.
HaRtn haIsSByVirServer(xVServerID vsID) {
  HaTrace trace(LIBHA, SRC, "haIsSByVirServer");
  return isSide(vsID, HA_STATUS_SBY_BIT, "haIsSByVirServer");
}

// The pair is the first other member of vsID's own cluster. Inner failure codes are remapped: a
// failed server lookup becomes BADVAL and a failed cluster lookup becomes BADCFG, whatever the
// inner call returned.
HaRtn haGetPairVServer(xVServerID vsID, HaVServer* pVServer) {
  HaTrace trace(LIBHA, SRC, "haGetPairVServer");
  static const char* const fn = "haGetPairVServer";
  if (g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : first initialize by haOpen()", fn);
    return haRtn_BADARG;
  }
  if (pVServer == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : pVServer is null", fn);
    return haRtn_BADARG;
  }
  HaVServer vs;
  HaRtn rtn = haGetVServer(vsID, &vs);
  if (rtn != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : haGetVServer(%u) fail. err(%u:%s)", fn, vsID, static_cast<unsigned>(rtn),
         haRtn2Str(rtn));
    return haRtn_BADVAL;
  }
  HaVClust vc;
  rtn = haGetVClust(vs.mVClustID, &vc);
  if (rtn != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : haGetVClust(%u) fail. err(%u:%s)", fn, vs.mVClustID, static_cast<unsigned>(rtn),
         haRtn2Str(rtn));
    return haRtn_BADCFG;
  }
  // vsID itself is skipped and the first other member is returned. For example, cluster {4,7} with
  // vsID 7 writes server 4. A cluster holding only vsID gives NOTEXIST, logged at DEB0 as
  // ACT_ONLY.
  for (xui32 i = 0; i < vsNumOf(vc); ++i) {
    const xVServerID pair = vc.mVServerID[i];
    if (pair == vsID) continue;
    rtn = haGetVServer(pair, pVServer);
    if (rtn != haRtn_SUCCESS) {
      ULOG(L_MIN, LIBHA, SRC, "<%s> : haGetVServer(%u) for PairVServer(%u) fail. err(%u:%s)", fn, pair, vsID,
           static_cast<unsigned>(rtn), haRtn2Str(rtn));
      return haRtn_BADCFG;
    }
    ULOG(L_DEB3, LIBHA, SRC, "<%s> : haGetPairVServer(%u) Pair(%s)", fn, vsID, haVServer2Str(pVServer, nullptr));
    return haRtn_SUCCESS;
  }
  ULOG(L_DEB0, LIBHA, SRC, "<%s> : VServer(%u) is ACT_ONLY", fn, vsID);
  return haRtn_NOTEXIST;
}

HaRtn haGetVServerList(xBlockID blkID, xVServerID* vsList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetVServerList");
  if (vsList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVServerList : null input(%p,%p)", vp(vsList), vp(count));
    return haRtn_BADARG;
  }
  xui32 n = 0;
  // Ids of the block's servers go into the caller's array, which must be large enough. The
  // lookup's return value is ignored, so an empty result is still SUCCESS.
  view()->mGetVServerIDByBlockID(blkID, vsList, &n);
  *count = n;
  char text[256];
  ULOG(L_DEB3, LIBHA, SRC, "haGetVServerList : blkID[%u] vsnum[%u] vserver[%s]", blkID, n, idList(vsList, n, text));
  return haRtn_SUCCESS;
}

HaRtn haGetVServerList4HostID(xHostID hostID, xVServerID* vsList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetVServerList4HostID");
  if (vsList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVServerList4Host : null input(%p,%p)", vp(vsList), vp(count));
    return haRtn_BADARG;
  }
  xui32 n = 0;
  // Same as haGetVServerList, but filtered by host.
  view()->mGetVServerIDByHostID(hostID, vsList, &n);
  *count = n;
  char text[256];
  ULOG(L_DEB3, LIBHA, SRC, "haGetVServerList4HostID : hostID[%u] vsnum[%u] vserver[%s]", hostID, n,
       idList(vsList, n, text));
  return haRtn_SUCCESS;
}

HaRtn haGetAllVServerList(xVServerID* vsList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetAllVServerList");
  if (vsList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetAllVServerList : null input(%p,%p)", vp(vsList), vp(count));
    return haRtn_BADARG;
  }
  // Same compact scan as haGetAllVClustList, over the server slots.
  const xui32 end = view()->mScanEnd(view()->mVServerArray);
  xui32 n = 0;
  for (xui32 i = 0; i < end; ++i) {
    HaVServer* vs = view()->mGetVServer(static_cast<xVServerID>(i), nullptr);
    if (vs != nullptr) vsList[n++] = vs->mID;
  }
  *count = n;
  return haRtn_SUCCESS;
}

HaRtn haGetBlockList4VServerID(xVServerID vsID, xBlockID* blkList, xui32* count) {
  HaTrace trace(LIBHA, SRC, "haGetBlockList4VServerID");
  if (blkList == nullptr || count == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetBlockList4VServerID : null input(%p,%p)", vp(blkList), vp(count));
    return haRtn_BADARG;
  }
  HaVServer vs;
  // The record is copied locally so that its block list and count can be read.
  if (view()->mGetVServer(vsID, &vs) == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetBlockList4VServerID : virtual serverID[%u] Fail", vsID);
    return haRtn_BADVAL;
  }
  // The block count is capped at the size of mBlockID, like vsNumOf does for servers.
  const xui32 n = vs.mBlockNum < HA_MAX_BLOCK_PER_VSERVER ? vs.mBlockNum : HA_MAX_BLOCK_PER_VSERVER;
  memcpy(blkList, vs.mBlockID, n);
  *count = n;
  char text[256];
  ULOG(L_DEB3, LIBHA, SRC, "haGetBlockList4VServerID : virtual serverID[%u] blknum[%u] blkList[%s]", vsID, n,
       idList(blkList, n, text));
  return haRtn_SUCCESS;
}

HaRtn haGetVServerName2ID(const char* name, xVServerID* id) {
  HaTrace trace(LIBHA, SRC, "haGetVServerName2ID");
  if (name == nullptr || id == nullptr || g_HaEntity == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVServerName2ID : null input(%p,%p,%p)", vp(name), vp(id), vp(g_HaEntity));
    return haRtn_BADARG;
  }
  if (view()->mGetVServerIDByName(name, id) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "haGetVServerName2ID : virtual server name[%s] Fail", name);
    return haRtn_BADVAL;
  }
  return haRtn_SUCCESS;
}

// Returns a Boolean rather than an HaRtn: uFalse only for null input, uTrue otherwise.
Boolean haGetStatus(xVServerID vsID, HaStatus* sts) {
  HaTrace trace(LIBHA, SRC, "haGetStatus");
  ULOG(L_INFO, LIBHA, SRC, "<haGetStatus()> Started");
  if (g_HaEntity == nullptr || sts == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "haGetStatus : null input(%p)", vp(sts));
    return uFalse;
  }
  *sts = haStatus_UNKNOWN;
  // *sts is preset to UNKNOWN, so it stays UNKNOWN unless mGetHaStatus writes it. Its return value
  // is not checked.
  view()->mGetHaStatus(vsID, sts);
  // The status is logged as its raw value in hex.
  ULOG(L_INFO, LIBHA, SRC, "<haGetStatus()> HA Info.....\n\t\thaMode\t\t: 0x%08x\n", static_cast<unsigned>(*sts));
  ULOG(L_INFO, LIBHA, SRC, "<haGetStatus()> Finished");
  return uTrue;
}
