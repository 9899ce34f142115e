// Site topology file of the stand-ins: hosts, subsystems, blocks, block
// instances, instance arguments, fault procedures, shared-memory and
// semaphore keys, system parameters, link sets, virtual clusters, virtual
// servers and virtual IPs, one line each. The format is described in
// tools/plsm/README.md. The file is read into the configuration store's own
// record types, so a stand-in that builds the store only stores them.
#ifndef PLSMTOPO_H
#define PLSMTOPO_H

#include <string>
#include <vector>

#include "CfgSHMMng.h"
#include "CfgShmRec.h"

// A system parameter of one host ("hostparam" line).
struct HostParam {
  xHostID mHostID;
  SysParam mParam;
};

struct PlsmTopo {
  std::vector<HostInfo> mHosts;
  std::vector<SubsysInfo> mSubsys;
  std::vector<BlkInfo> mBlks;
  std::vector<BlkSts> mInsts;  // one status record per "inst" line
  std::vector<BIInfo> mArgs;
  std::vector<BFProc> mBfps;
  std::vector<ShmKeyInfo> mShmKeys;
  std::vector<SemKeyInfo> mSemKeys;
  // The common parameters, with those of the host named like this machine
  // already in place of (or added to) the common ones of the same name.
  std::vector<SysParam> mParams;
  std::vector<HostParam> mHostParams;  // every host's, as written
  std::vector<LinkSet> mLinkSets;
  std::vector<VClusInfo> mVClus;
  std::vector<VServInfo> mVServs;
  std::vector<VClusIP> mVips;
  Boolean mHasSignature = uFalse;
  xui64 mSignature = 0;
};

// Parses topology text; `srcName` names it in error texts ("<src>:<line>: ...").
// On failure *err holds the first error and the topology is incomplete.
Boolean plsmTopoParse(const std::string& text, const char* srcName, PlsmTopo* topo, std::string* err);
// Reads and parses a topology file.
Boolean plsmTopoLoad(const char* path, PlsmTopo* topo, std::string* err);
// Stores every record into a manager opened in a creating mode.
Boolean plsmTopoStore(const PlsmTopo& topo, CfgSHMMng* mng, std::string* err);

// The id of the host named like this machine (its UTS host name; "@local"
// lines already carry that name); 0 when no host line names it.
xHostID plsmTopoLocalHost(const PlsmTopo& topo);

// Parses an instance identity: "0x00030701", "197377" or "3.7.1" (host,
// block, instance).
Boolean plsmParseIpcID(const std::string& text, IpcID* id);

#endif  // PLSMTOPO_H
