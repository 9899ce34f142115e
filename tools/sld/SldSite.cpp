// The stand-in distributor's view of the topology file.
#include "SldSite.h"

#include <cstdlib>

namespace {

const BlkInfo* blockNamed(const PlsmTopo& t, const std::string& name) {
  for (const BlkInfo& b : t.mBlks)
    if (name == b.mName) return &b;
  return nullptr;
}

// A port parameter in 1..65535, else the default.
xui16 portParam(const PlsmTopo& t, const char* name, xui16 def) {
  for (const SysParam& p : t.mParams) {
    if (strcmp(p.mName, name) != 0) continue;
    char* e = nullptr;
    long v = strtol(p.mValue, &e, 10);
    return e != p.mValue && *e == '\0' && v >= 1 && v <= 65535 ? static_cast<xui16>(v) : def;
  }
  return def;
}

// The cluster of a block on a host: a cluster with a server on that host
// whose subsystems carry the block; 0 when there is none.
xui8 clusterOf(const PlsmTopo& t, xBlockID blk, xHostID host) {
  for (const VClusInfo& vc : t.mVClus)
    for (xui32 i = 0; i < vc.mVServIDList.mCnt; ++i)
      for (const VServInfo& vs : t.mVServs) {
        if (vs.mID != vc.mVServIDList.mList[i] || vs.mHostID != host) continue;
        for (xui32 j = 0; j < vs.mSubsysIDList.mCnt; ++j)
          for (const SubsysInfo& ss : t.mSubsys)
            if (ss.mID == vs.mSubsysIDList.mList[j])
              for (xui32 k = 0; k < ss.mBlkIDList.mCnt; ++k)
                if (ss.mBlkIDList.mList[k] == blk) return vc.mID;
      }
  return 0;
}

const char* lpBlockOf(const std::string& sld) {
  if (sld == "GAXL") return "FYRD";
  if (sld == "MIRP") return "HOLQ";
  if (sld == "DOBE") return "QUIB";
  return "LDSH";
}

}  // namespace

bool sldSiteLoad(const PlsmTopo& topo, const std::string& sldBlk, const std::string& servedBlk, SldSite* site,
                 std::string* err) {
  const BlkInfo* sld = blockNamed(topo, sldBlk);
  const BlkInfo* lp = blockNamed(topo, lpBlockOf(sldBlk));
  const BlkInfo* served = blockNamed(topo, servedBlk);
  if (sld == nullptr || lp == nullptr || served == nullptr) {
    *err = "blocks " + sldBlk + ", " + lpBlockOf(sldBlk) + " and " + servedBlk + " must be in the topology";
    return false;
  }
  // The distributor's instance on the host named like this machine; else
  // (it stands outside the hosts, or on none of them) the first one.
  const xHostID me = plsmTopoLocalHost(topo);
  for (int pass = 0; pass < 2 && site->mClust == 0; ++pass)
    for (const BlkSts& s : topo.mInsts)
      if (s.mIpcID.ipcid_s.mBlkID == sld->mID && site->mClust == 0 && (pass == 1 || s.mIpcID.ipcid_s.mHostID == me)) {
        site->mHostID = s.mIpcID.ipcid_s.mHostID;
        site->mClust = clusterOf(topo, sld->mID, site->mHostID);
      }
  if (site->mClust == 0) {
    *err = "no instance of " + sldBlk + " in a virtual cluster";
    return false;
  }
  for (const VClusIP& v : topo.mVips)
    if (v.mVClusID == site->mClust) {
      site->mVip = v.mVCIPAddr;
      site->mIpv = v.mIPvMode;
      break;
    }
  if (site->mVip.empty()) {
    *err = "no virtual IP of the distributor's cluster";
    return false;
  }
  site->mHubPort = portParam(topo, "LDDH_PORT", 30009);
  site->mLpBase = portParam(topo, "LDSH_PORT", 30010);
  site->mLpNum = static_cast<int>(lp->mMaxInst > 16 ? 16 : lp->mMaxInst);
  for (const BlkSts& s : topo.mInsts) {
    if (s.mIpcID.ipcid_s.mBlkID != served->mID) continue;
    SldSite::Prc p;
    p.mBlk = servedBlk;
    p.mHost = s.mIpcID.ipcid_s.mHostID;
    p.mInst = s.mIpcID.ipcid_s.mInstID;
    p.mVC = clusterOf(topo, served->mID, p.mHost);
    if (p.mVC != 0) site->mPrcs.push_back(p);
  }
  if (site->mPrcs.empty()) {
    *err = "no instance of " + servedBlk + " in a virtual cluster";
    return false;
  }
  site->mBlkID = sld->mID;
  for (const VClusInfo& vc : topo.mVClus) {
    bool served = false;
    for (const SldSite::Prc& p : site->mPrcs) served = served || p.mVC == vc.mID;
    if (!served) continue;
    for (xui32 i = 0; i < vc.mVServIDList.mCnt; ++i)
      for (const VServInfo& vs : topo.mVServs)
        if (vs.mID == vc.mVServIDList.mList[i]) site->mVServers.push_back({vs.mID, vs.mHostID, vc.mID});
  }
  return true;
}
