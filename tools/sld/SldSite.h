// What the stand-in distributor takes from the site's topology file: its
// virtual IP, its cluster and identity, the LP instance count and ports, the
// served processes with their host, cluster and instance, and the virtual
// servers of the served clusters (which host each one is on).
#ifndef SLDSITE_H
#define SLDSITE_H

#include <string>
#include <vector>

#include "PlsmTopo.h"
#include "SldMsg.h"

struct SldSite {
  std::string mVip;
  BkIPvMode mIpv = bkIPvModeV4;
  xui8 mClust = 0;        // the distributor's virtual cluster
  xui8 mHostID = 0;       // host of its instance 0
  xui8 mBlkID = 0;        // the distributor block's id
  xui16 mHubPort = 30009;
  xui16 mLpBase = 30010;
  int mLpNum = 0;         // LP instances, at most 16
  struct Prc {
    std::string mBlk;
    xui8 mHost;
    xui8 mVC;
    xui8 mInst;
  };
  std::vector<Prc> mPrcs;  // served processes in topology order
  struct VServer {
    xui8 mID;
    xui8 mHost;
    xui8 mVC;
  };
  // The virtual servers of the served processes' clusters, each cluster's
  // in the order its vcluster line lists them (the order in which the HA
  // queries look for the active one).
  std::vector<VServer> mVServers;
};

// Reads the site for distributor block sldBlk serving the instances of
// servedBlk. false with *err on failure.
bool sldSiteLoad(const PlsmTopo& topo, const std::string& sldBlk, const std::string& servedBlk, SldSite* site,
                 std::string* err);

#endif  // SLDSITE_H
