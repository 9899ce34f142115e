// Static HA topology of the platform, behind one abstract interface.
//
// HaConfigBase answers which hosts exist and which blocks each runs, which
// virtual servers stand on which host and run which blocks, which virtual
// cluster pairs which two virtual servers, which VIPs belong to a cluster,
// which link sets a host has, the own host, block ids by name, named
// parameters, and the capacities the HA segment is laid out for. It holds no
// active or standby state: that lives in the HA segment (HaShm.h), which is
// loaded from this interface.
//
// Three sources implement it:
//   HaConfigFromScfg   the configuration store (Scfg.h), read afresh on
//                      every call;
//   HaConfigFromEnv    fixed tables read once from the topology variables
//                      ("X_CLUST_L" and its kin, HaConfigEnv.cpp);
//   HaConfigFromDummy  refuses every question and writes nothing.
// HaConfigFactory::makeHaConfigBase chooses: "X_CLUST_L" present (even
// empty) gives the environment source, else the store source when its Open
// succeeds, else the dummy. The IPC library decides by the same variable.
//
// haUtilConfig() keeps the one source of the process: made on first use,
// never rebuilt or deleted. Everything runs on the world's thread; the
// static records of GetLinkSet/GetVClust and the text buffers are shared by
// all callers. Log lines go under the library mask "APP": the two lines that
// name the chosen source at CRIT, the "%uth" trace lines at DEB3, every other
// line at MIN.
//
// Callers' arrays. A list operation writes records from index 0 and returns
// their number; the caller's array must hold the capacity of its kind
// (HA_CFG_MAX_HOST, _VCLUST, _VSERVER, _VIP, _LINKSET). No source writes more:
// records beyond the room are dropped with a MIN line.
#ifndef HACONFIG_H
#define HACONFIG_H

#include "BkType.h"
#include "CfgSHMMng.h"
#include "CfgShmRec.h"
#include "HaRec.h"
#include "ScfgId.h"
#include "UType.h"

constexpr xui32 HA_CFG_MAX_HOST = 128;
constexpr xui32 HA_CFG_MAX_VCLUST = 512;
constexpr xui32 HA_CFG_MAX_VSERVER = 1024;
constexpr xui32 HA_CFG_MAX_VIP = 512;
constexpr xui32 HA_CFG_MAX_LINKSET = 512;
constexpr xui32 HA_CFG_MAX_BLOCK = 256;
constexpr xui32 HA_CFG_MAX_LINK = 12;

// Capacities the environment source reports to the HA segment (the segment
// keeps each record at the slot equal to its id, so these also bound ids).
constexpr xui32 HA_ENV_CAPA_VCLUST = 512;
constexpr xui32 HA_ENV_CAPA_VSERVER = 1024;
constexpr xui32 HA_ENV_CAPA_VIP = 1024;

struct HaCfgVClust {
  xVClustID mVCID;
  char mName[HA_NAME_LEN];
  char mType[HA_NAME_LEN];
  xui32 mVServerNum;  // at most 2
  xVServerID mVServer[HA_MAX_VSERVER_PER_VCLUST];
};

struct HaCfgVServer {
  xVServerID mVSID;
  char mName[HA_NAME_LEN];
  xVClustID mVCID;  // the cluster that lists this server
  xHostID mHostID;
  xui32 mBlockNum;  // at most 256
  xBlockID mBlockID[HA_MAX_BLOCK_PER_VSERVER];
};

struct HaCfgHost {
  xHostID mHostID;
  char mName[HA_NAME_LEN];
  xui32 mBlockNum;  // at most 256
  xBlockID mBlockID[HA_CFG_MAX_BLOCK];
};

struct HaCfgVIP {
  xui32 mVIPID;
  char mName[HA_NAME_LEN];
  BkIPvMode mIPvMode;
  char mIP[HA_IP_LEN];
  char mNetmask[HA_IP_LEN];
  xVClustID mVCID;
  xui32 mLinkSetNum;  // at most 2
  xui32 mLinkSetID[HA_MAX_LINKSET_PER_VIP];
};

// Bits of HaCfgLinkSet::mType (letters "G", "M", "I" of the environment).
constexpr xui32 HA_LINKSET_TYPE_G = 0x1;
constexpr xui32 HA_LINKSET_TYPE_MCLOC = 0x2;
constexpr xui32 HA_LINKSET_TYPE_IPC = 0x4;

struct HaCfgLinkSet {
  xui32 mLinkSetID;
  xui32 mType;
  xHostID mHostID;
  BkIPvMode mIPvMode;
  char mName[HA_NAME_LEN];
  char mHostIP[HA_IP_LEN];
  char mNetmask[HA_IP_LEN];
  xui32 mLinkNum;  // at most 12
  char mLinkList[HA_CFG_MAX_LINK][HA_IP_LEN];
};

// A block of the environment source.
struct HaCfgBlock {
  xBlockID mBlockID;
  char mName[HA_NAME_LEN];
  xui16 mPort;  // read, not used
};

// The interface. A Boolean result is uTrue when the operation answered;
// outputs are written only then unless an operation says otherwise. Text
// outputs need HA_NAME_LEN (64) bytes.
class HaConfigBase {
 public:
  xHostID mMyHostID;  // own host as the source found it (the HA segment reads it)
  Boolean mIsValid;   // the store source attached the store; no user reads it

  HaConfigBase() : mMyHostID(0), mIsValid(uFalse) {}
  virtual ~HaConfigBase();
  HaConfigBase(const HaConfigBase&) = delete;
  HaConfigBase& operator=(const HaConfigBase&) = delete;

  // Makes the source usable and learns the own host id.
  virtual Boolean Open() = 0;
  // Releases what Open took; nothing in the system calls it.
  virtual Boolean Close() = 0;
  // IpcID {inst_num, id of blk_name, own host, 0}.
  virtual Boolean GetMyIpcID(const char* blk_name, xui8 inst_num, IpcID* ipcID) = 0;
  virtual xui32 GetMyVClustList(HaCfgVClust* pVClust) = 0;
  virtual xui32 GetMyVServerList(HaCfgVServer* pVServer) = 0;
  // The VIPs of the own host's clusters.
  virtual xui32 GetMyVIPList(HaCfgVIP* pVIP) = 0;
  virtual xui32 GetMyLinkSet(HaCfgLinkSet* pLinkSet) = 0;
  // The link set with that id, owned by the source; null when unknown.
  virtual HaCfgLinkSet* GetLinkSet(xui32 linkSetID) = 0;
  virtual Boolean GetHostName2ID(const char* hostName, xHostID* hostID) = 0;
  virtual Boolean GetHostID2Name(xHostID hostID, char* hostName) = 0;
  virtual Boolean GetBlockName2ID(const char* blockName, xBlockID* blockID) = 0;
  virtual Boolean GetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID) = 0;
  // Value of a named parameter into pvalue (64 bytes).
  virtual Boolean GetParamValue(const char* pname, char* pvalue) = 0;
  virtual xui32 GetHostList(HaCfgHost* hostList) = 0;
  virtual xui32 GetLinkSetList(xHostID hostID, HaCfgLinkSet* pLinkSet) = 0;
  // The clusters of the virtual servers that stand on the host.
  virtual xui32 GetVClustList(xHostID hostID, HaCfgVClust* pVClust) = 0;
  virtual xui32 GetVServerList(xHostID hostID, HaCfgVServer* pVServer) = 0;
  virtual xui32 GetVIPList(HaCfgVIP* pVIP) = 0;
  // Numbers of clusters, servers and VIPs the HA segment is laid out for;
  // a null pointer skips that number. Every process attached to one
  // segment must obtain the same numbers.
  virtual void GetMaxCapa(xui32* vclustNum, xui32* vserverNum, xui32* vipNum) = 0;
};

// The configuration-store source. Construction opens the store (scfgOpen);
// destruction does not close it, since the store is shared by the whole
// process. Store records that exceed the records above are cut to them with
// a MIN line: more than 2 servers per cluster or link sets per VIP, more than
// 12 links or 256 blocks, texts longer than their fields, more records than
// the caller's room. Ids of clusters and servers are 8 bits: store slots from
// 256 up are not read.
class HaConfigFromScfg : public HaConfigBase {
 public:
  CfgSHMMng* mShm;  // the store's manager once scfgOpen succeeded, else null

  HaConfigFromScfg();
  ~HaConfigFromScfg() override;
  // Constructs and opens; null (logged) when Open fails.
  static HaConfigBase* create();

  Boolean Open() override;
  Boolean Close() override;
  Boolean GetMyIpcID(const char* blk_name, xui8 inst_num, IpcID* ipcID) override;
  xui32 GetMyVClustList(HaCfgVClust* pVClust) override;
  xui32 GetMyVServerList(HaCfgVServer* pVServer) override;
  xui32 GetMyVIPList(HaCfgVIP* pVIP) override;
  xui32 GetMyLinkSet(HaCfgLinkSet* pLinkSet) override;
  // Converted into one static record of the source, overwritten by the next call.
  HaCfgLinkSet* GetLinkSet(xui32 linkSetID) override;
  Boolean GetHostName2ID(const char* hostName, xHostID* hostID) override;
  Boolean GetHostID2Name(xHostID hostID, char* hostName) override;
  Boolean GetBlockName2ID(const char* blockName, xBlockID* blockID) override;
  Boolean GetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID) override;
  Boolean GetParamValue(const char* pname, char* pvalue) override;
  xui32 GetHostList(HaCfgHost* hostList) override;
  xui32 GetLinkSetList(xHostID hostID, HaCfgLinkSet* pLinkSet) override;
  // A cluster with both servers on the host is listed once.
  xui32 GetVClustList(xHostID hostID, HaCfgVClust* pVClust) override;
  xui32 GetVServerList(xHostID hostID, HaCfgVServer* pVServer) override;
  xui32 GetVIPList(HaCfgVIP* pVIP) override;
  // Records the store holds now, plus 1 each (also after a failed read).
  void GetMaxCapa(xui32* vclustNum, xui32* vserverNum, xui32* vipNum) override;

  // The cluster with that id in one static record of the source (also the
  // scratch of GetVClustList); null when absent.
  HaCfgVClust* GetVClust(xVClustID clustID);

  // Conversions of store records; each cuts what exceeds its output.
  void SetVClust(const VClusInfo& in, HaCfgVClust* out);
  void SetVServer(const VServInfo& in, HaCfgVServer* out);
  void SetVClustIP(const VClusIP& in, HaCfgVIP* out);
  void SetLinkSet(const LinkSet& in, HaCfgLinkSet* out);
  void SetHost(const HostInfo& in, HaCfgHost* out);

 private:
  // Blocks of the listed subsystems into out (256 entries); their number.
  xui32 mGatherBlocks(const SubsysIDList& subs, xBlockID* out, const char* what, xui32 id);
  // Link sets of the host (every host when all) in store order.
  xui32 mLinkSetScan(xHostID hostID, HaCfgLinkSet* pLinkSet, const char* fn);
};

// The environment source: six tables read once at construction (see
// HaConfigEnv.cpp for the variables and how malformed values are handled).
// Lookups scan a table from index 0 and take the first match. Open and
// Close answer uTrue; GetParamValue answers uFalse (no parameters here).
class HaConfigFromEnv : public HaConfigBase {
 public:
  xui32 mVClustNum;
  HaCfgVClust mVClust[HA_CFG_MAX_VCLUST];
  xui32 mVServerNum;
  HaCfgVServer mVServer[HA_CFG_MAX_VSERVER];
  xui32 mVIPNum;
  HaCfgVIP mVIP[HA_CFG_MAX_VIP];
  xui32 mHostNum;
  HaCfgHost mHost[HA_CFG_MAX_HOST];
  xui32 mLinkSetNum;
  HaCfgLinkSet mLinkSet[HA_CFG_MAX_LINKSET];
  xui32 mBlockNum;
  HaCfgBlock mBlock[HA_CFG_MAX_BLOCK];

  // Reads the variables of the current environment.
  HaConfigFromEnv();
  ~HaConfigFromEnv() override;
  static HaConfigBase* create();

  Boolean Open() override;
  Boolean Close() override;
  // Writes the host byte first, also when the block is unknown.
  Boolean GetMyIpcID(const char* blk_name, xui8 inst_num, IpcID* ipcID) override;
  xui32 GetMyVClustList(HaCfgVClust* pVClust) override;
  xui32 GetMyVServerList(HaCfgVServer* pVServer) override;
  xui32 GetMyVIPList(HaCfgVIP* pVIP) override;
  xui32 GetMyLinkSet(HaCfgLinkSet* pLinkSet) override;
  HaCfgLinkSet* GetLinkSet(xui32 linkSetID) override;
  Boolean GetHostName2ID(const char* hostName, xHostID* hostID) override;
  Boolean GetHostID2Name(xHostID hostID, char* hostName) override;
  Boolean GetBlockName2ID(const char* blockName, xBlockID* blockID) override;
  Boolean GetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID) override;
  Boolean GetParamValue(const char* pname, char* pvalue) override;
  xui32 GetHostList(HaCfgHost* hostList) override;
  xui32 GetLinkSetList(xHostID hostID, HaCfgLinkSet* pLinkSet) override;
  // One cluster per server on the host: a pair on one host is listed twice.
  xui32 GetVClustList(xHostID hostID, HaCfgVClust* pVClust) override;
  xui32 GetVServerList(xHostID hostID, HaCfgVServer* pVServer) override;
  xui32 GetVIPList(HaCfgVIP* pVIP) override;
  // 512, 1024 and 1024.
  void GetMaxCapa(xui32* vclustNum, xui32* vserverNum, xui32* vipNum) override;

  // The table's cluster with that id, or null.
  HaCfgVClust* GetVClust(xVClustID clustID);

 private:
  bool mReadClusters();
  bool mReadServers();
  bool mReadHosts();
  bool mReadVIPs();
  bool mReadLinkSets();
  bool mReadBlocks();
  void mFindMyHost();
};

// Refuses every question: uFalse, null or 0; writes nothing, logs nothing.
class HaConfigFromDummy : public HaConfigBase {
 public:
  HaConfigFromDummy() = default;
  ~HaConfigFromDummy() override;
  Boolean Open() override;
  Boolean Close() override;
  Boolean GetMyIpcID(const char* blk_name, xui8 inst_num, IpcID* ipcID) override;
  xui32 GetMyVClustList(HaCfgVClust* pVClust) override;
  xui32 GetMyVServerList(HaCfgVServer* pVServer) override;
  xui32 GetMyVIPList(HaCfgVIP* pVIP) override;
  xui32 GetMyLinkSet(HaCfgLinkSet* pLinkSet) override;
  HaCfgLinkSet* GetLinkSet(xui32 linkSetID) override;
  Boolean GetHostName2ID(const char* hostName, xHostID* hostID) override;
  Boolean GetHostID2Name(xHostID hostID, char* hostName) override;
  Boolean GetBlockName2ID(const char* blockName, xBlockID* blockID) override;
  Boolean GetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID) override;
  Boolean GetParamValue(const char* pname, char* pvalue) override;
  xui32 GetHostList(HaCfgHost* hostList) override;
  xui32 GetLinkSetList(xHostID hostID, HaCfgLinkSet* pLinkSet) override;
  xui32 GetVClustList(xHostID hostID, HaCfgVClust* pVClust) override;
  xui32 GetVServerList(xHostID hostID, HaCfgVServer* pVServer) override;
  xui32 GetVIPList(HaCfgVIP* pVIP) override;
  void GetMaxCapa(xui32* vclustNum, xui32* vserverNum, xui32* vipNum) override;
};

class HaConfigFactory {
 public:
  // A new source owned by the caller, never null: the environment source
  // when "X_CLUST_L" exists, else the opened store source, else the dummy.
  static HaConfigBase* makeHaConfigBase();
};

// The process's source, made by the factory on the first call; never null.
HaConfigBase* haUtilConfig();

// Texts of the records for log lines, each in a static buffer of its own
// (256 bytes for clusters, 512 for the others) that the next call
// overwrites; a text that does not fit is cut. Lists: the used entries in
// order separated by "," and closed by "]".
const char* haCfgVClust2Str(const HaCfgVClust* vc);
const char* haCfgVServer2Str(const HaCfgVServer* vs);
const char* haCfgHost2Str(const HaCfgHost* host);
const char* haCfgVIP2Str(const HaCfgVIP* vip);
const char* haCfgLinkSet2Str(const HaCfgLinkSet* ls);

#endif  // HACONFIG_H
