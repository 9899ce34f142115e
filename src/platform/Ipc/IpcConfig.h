// The IPC topology interface (IpcConfigBase) and its three sources.
//
// Every topology question of the IPC library goes through the one object
// that ipcUtilConfig() returns, made on its first call by
// IpcConfigFactory::makeIpcConfigBase and never deleted:
//   - "X_CLUST_L" set (even empty): IpcConfigFromEnv, fixed tables read once
//     from the topology variables (the first server listed for a cluster is
//     its active one, the second its standby);
//   - otherwise IpcConfigFromScfg, one call into the configuration store or
//     the HA client per question (live roles); when its Open fails the
//     process keeps IpcConfigFromDummy, which refuses everything, for life.
//
// Every operation answers uTrue when it answered and then has written its
// outputs; on uFalse outputs are not written unless said otherwise. Text
// outputs (block, host, parameter value, address) need 64 bytes. List
// outputs are written from index 0 with their count; the caller's array
// must hold the source's longest list: IPC_CFG_MAX_HOST host ids,
// IPC_CFG_MAX_BLOCK block ids, IPC_CFG_MAX_VSERVER server ids and
// IPC_CFG_MAX_VCLUST cluster ids. For the event world's one thread.
#ifndef IPCCONFIG_H
#define IPCCONFIG_H

#include "BkType.h"
#include "IpcMsg.h"
#include "UType.h"

constexpr xui32 IPC_CFG_MAX_VCLUST = 512;
constexpr xui32 IPC_CFG_MAX_VSERVER = 1024;
constexpr xui32 IPC_CFG_MAX_VIP = 512;
constexpr xui32 IPC_CFG_MAX_HOST = 128;
constexpr xui32 IPC_CFG_MAX_LINKSET = 512;
constexpr xui32 IPC_CFG_MAX_BLOCK = 256;
constexpr xui32 IPC_CFG_MAX_PARAM = 512;
constexpr xui32 IPC_CFG_TEXT_LEN = 64;  // name and value outputs

class IpcConfigBase {
 public:
  xHostID mMyHostID;  // set by the environment source only
  Boolean mIsValid;

  IpcConfigBase() : mMyHostID(0), mIsValid(uFalse) {}
  virtual ~IpcConfigBase();

  virtual Boolean Open() = 0;
  virtual Boolean Close() = 0;
  virtual Boolean BlkName2ID(const char* blkName, xBlockID* blkID) = 0;
  virtual Boolean BlkID2Name(xBlockID blkID, char* blkName) = 0;
  // The IpcID of instance inst_num of the block on this host.
  virtual Boolean GetMyIpcID(const char* blkName, xui8 inst_num, IpcID* ipcID) = 0;
  virtual Boolean HostID2Name(IpcID ipcID, char* hname) = 0;
  virtual Boolean HostID2Name(xHostID hostID, char* hname) = 0;
  virtual Boolean HostName2ID(const char* hname, xHostID* hostID) = 0;
  virtual Boolean VirServerName2ID(const char* vsname, xVServerID* vsid) = 0;
  virtual Boolean VirClustName2ID(const char* vcname, xVClustID* vcid) = 0;
  virtual Boolean GetBlkID2Port(xBlockID blkid, xui16* port, xui8 inst) = 0;
  virtual Boolean GetParamValue(const char* pname, char* pval) = 0;
  // The block's instance count (instances 0 .. count-1); by address only
  // for choice physical.
  virtual Boolean GetInstMaxOfBlk(IpcPhysicalID phid, xi32* inst_num) = 0;
  virtual Boolean GetInstMaxOfBlk(xBlockID blkid, xi32* inst_num) = 0;
  virtual Boolean GetInstMaxOfBlk(const char* blk_name, xi32* inst_num) = 0;
  virtual Boolean GetHostList(xHostID* hostList, xui32* hostNum) = 0;
  virtual Boolean GetHostList4BlockID(xBlockID blkid, xHostID* hostList, xui32* hostNum) = 0;
  virtual Boolean GetBlockList4HostID(xHostID hostID, xBlockID* blkList, xui32* blkNum) = 0;
  virtual Boolean GetVServerList4BlockID(xBlockID blkID, xVServerID* vsList, xui32* vsNum) = 0;
  virtual Boolean GetVClustList4BlockID(xBlockID blkID, xVClustID* vcList, xui32* vcNum) = 0;
  virtual Boolean VirClustID2ActHostID(xVClustID vcid, xHostID* hostID) = 0;
  virtual Boolean VirClustID2SByHostID(xVClustID vcid, xHostID* hostID) = 0;
  // Act: the active server; SBy: the standby; All: the active first, then
  // the standby. Any other choice: uFalse.
  virtual Boolean VirClustID2VirServerID(IpcAddrChoice choice, xVClustID vcid, xVServerID* vsid, xui32* vsnum) = 0;
  virtual Boolean VirServerID2HostID(xVServerID vsid, xHostID* hostID) = 0;
  virtual Boolean IsActVirServer(xVServerID vsid) = 0;
  virtual Boolean IsSByVirServer(xVServerID vsid) = 0;
  virtual Boolean GetVServerList4HostID(xHostID hostID, xVServerID* vsList, xui32* vsNum) = 0;
  virtual Boolean GetAllVServerList(xVServerID* vsList, xui32* vsNum) = 0;
  virtual Boolean GetBlockList4VServerID(xVServerID vsid, xBlockID* blkList, xui32* blkNum) = 0;
  // The address text of the host's IPC daemons (host 253: this host) and
  // its IP version; ipcAddr holds ipcAddrLen bytes (64 by every user).
  virtual Boolean HostID2IpcAddr(xHostID hostID, BkIPvMode* ipmode, char* ipcAddr, xi32 ipcAddrLen) = 0;
  virtual Boolean HostID2McLocAddr(xHostID hostID, BkIPvMode* ipmode, char* mcLocAddr, xi32 mcLocAddrLen) = 0;
  virtual Boolean GetIpcIpMode(xHostID hostID, BkIPvMode* ipmode) = 0;
};

// Refuses every question, logs nothing.
class IpcConfigFromDummy : public IpcConfigBase {
 public:
  ~IpcConfigFromDummy() override;
  Boolean Open() override;
  Boolean Close() override;
  Boolean BlkName2ID(const char*, xBlockID*) override;
  Boolean BlkID2Name(xBlockID, char*) override;
  Boolean GetMyIpcID(const char*, xui8, IpcID*) override;
  Boolean HostID2Name(IpcID, char*) override;
  Boolean HostID2Name(xHostID, char*) override;
  Boolean HostName2ID(const char*, xHostID*) override;
  Boolean VirServerName2ID(const char*, xVServerID*) override;
  Boolean VirClustName2ID(const char*, xVClustID*) override;
  Boolean GetBlkID2Port(xBlockID, xui16*, xui8) override;
  Boolean GetParamValue(const char*, char*) override;
  Boolean GetInstMaxOfBlk(IpcPhysicalID, xi32*) override;
  Boolean GetInstMaxOfBlk(xBlockID, xi32*) override;
  Boolean GetInstMaxOfBlk(const char*, xi32*) override;
  Boolean GetHostList(xHostID*, xui32*) override;
  Boolean GetHostList4BlockID(xBlockID, xHostID*, xui32*) override;
  Boolean GetBlockList4HostID(xHostID, xBlockID*, xui32*) override;
  Boolean GetVServerList4BlockID(xBlockID, xVServerID*, xui32*) override;
  Boolean GetVClustList4BlockID(xBlockID, xVClustID*, xui32*) override;
  Boolean VirClustID2ActHostID(xVClustID, xHostID*) override;
  Boolean VirClustID2SByHostID(xVClustID, xHostID*) override;
  Boolean VirClustID2VirServerID(IpcAddrChoice, xVClustID, xVServerID*, xui32*) override;
  Boolean VirServerID2HostID(xVServerID, xHostID*) override;
  Boolean IsActVirServer(xVServerID) override;
  Boolean IsSByVirServer(xVServerID) override;
  Boolean GetVServerList4HostID(xHostID, xVServerID*, xui32*) override;
  Boolean GetAllVServerList(xVServerID*, xui32*) override;
  Boolean GetBlockList4VServerID(xVServerID, xBlockID*, xui32*) override;
  Boolean HostID2IpcAddr(xHostID, BkIPvMode*, char*, xi32) override;
  Boolean HostID2McLocAddr(xHostID, BkIPvMode*, char*, xi32) override;
  Boolean GetIpcIpMode(xHostID, BkIPvMode*) override;
};

// Answers from the configuration store and the HA client, one call per
// question (IpcConfigScfg.cpp); failures log one MIN line under LIBIPCA.
class IpcConfigFromScfg : public IpcConfigBase {
 public:
  IpcConfigFromScfg();  // valid before anything is opened
  ~IpcConfigFromScfg() override;
  // Constructs and opens; null (logged) when Open fails.
  static IpcConfigBase* create();
  // scfgOpen, then haOpen() (the segment-only client).
  Boolean Open() override;
  Boolean Close() override;
  Boolean BlkName2ID(const char* blkName, xBlockID* blkID) override;
  Boolean BlkID2Name(xBlockID blkID, char* blkName) override;
  Boolean GetMyIpcID(const char* blkName, xui8 inst_num, IpcID* ipcID) override;
  Boolean HostID2Name(IpcID ipcID, char* hname) override;
  Boolean HostID2Name(xHostID hostID, char* hname) override;
  Boolean HostName2ID(const char* hname, xHostID* hostID) override;
  Boolean VirServerName2ID(const char* vsname, xVServerID* vsid) override;
  Boolean VirClustName2ID(const char* vcname, xVClustID* vcid) override;
  Boolean GetBlkID2Port(xBlockID blkid, xui16* port, xui8 inst) override;
  Boolean GetParamValue(const char* pname, char* pval) override;
  Boolean GetInstMaxOfBlk(IpcPhysicalID phid, xi32* inst_num) override;
  Boolean GetInstMaxOfBlk(xBlockID blkid, xi32* inst_num) override;
  Boolean GetInstMaxOfBlk(const char* blk_name, xi32* inst_num) override;
  Boolean GetHostList(xHostID* hostList, xui32* hostNum) override;
  Boolean GetHostList4BlockID(xBlockID blkid, xHostID* hostList, xui32* hostNum) override;
  Boolean GetBlockList4HostID(xHostID hostID, xBlockID* blkList, xui32* blkNum) override;
  Boolean GetVServerList4BlockID(xBlockID blkID, xVServerID* vsList, xui32* vsNum) override;
  Boolean GetVClustList4BlockID(xBlockID blkID, xVClustID* vcList, xui32* vcNum) override;
  Boolean VirClustID2ActHostID(xVClustID vcid, xHostID* hostID) override;
  Boolean VirClustID2SByHostID(xVClustID vcid, xHostID* hostID) override;
  Boolean VirClustID2VirServerID(IpcAddrChoice choice, xVClustID vcid, xVServerID* vsid, xui32* vsnum) override;
  Boolean VirServerID2HostID(xVServerID vsid, xHostID* hostID) override;
  Boolean IsActVirServer(xVServerID vsid) override;
  Boolean IsSByVirServer(xVServerID vsid) override;
  Boolean GetVServerList4HostID(xHostID hostID, xVServerID* vsList, xui32* vsNum) override;
  Boolean GetAllVServerList(xVServerID* vsList, xui32* vsNum) override;
  Boolean GetBlockList4VServerID(xVServerID vsid, xBlockID* blkList, xui32* blkNum) override;
  Boolean HostID2IpcAddr(xHostID hostID, BkIPvMode* ipmode, char* ipcAddr, xi32 ipcAddrLen) override;
  Boolean HostID2McLocAddr(xHostID hostID, BkIPvMode* ipmode, char* mcLocAddr, xi32 mcLocAddrLen) override;
  // The IP version of the host's link set of type 0x4; stops at the first
  // link set that cannot be read.
  Boolean GetIpcIpMode(xHostID hostID, BkIPvMode* ipmode) override;
};

// Records of the environment source (texts NUL-terminated).
struct IpcCfgVClust {
  xVClustID mVCID;
  char mName[64];
  char mType[64];
  xui32 mVServerNum;
  xVServerID mVServer[2];  // active, standby
};
struct IpcCfgVServer {
  xVServerID mVSID;
  char mName[64];
  xVClustID mVCID;  // the first cluster that lists it, 0 when none
  xHostID mHostID;
  xui32 mBlockNum;
  xBlockID mBlockID[256];
};
struct IpcCfgVIP {
  xui32 mVIPID;
  char mName[64];
  char mIP[47];
  char mNetmask[47];
  xVClustID mVCID;
  xui32 mLinkSetNum;
  xui32 mLinkSetID[2];
};
struct IpcCfgHost {
  xHostID mHostID;
  char mName[64];
  xui32 mBlockNum;
  xBlockID mBlockID[256];
};
struct IpcCfgLinkSet {
  xui32 mLinkSetID;
  xHostID mHostID;
  char mName[64];
  char mHostIP[47];
  char mNetmask[47];
  xui32 mLinkNum;
  char mLinkList[12][47];
};
struct IpcCfgBlock {
  xBlockID mBlockID;
  char mName[64];
  xui16 mPort;  // of instance 0
  xui32 mMaxInst;
};
struct IpcCfgParam {
  char mName[64];
  char mValue[64];
};

// Answers from fixed tables read once from the topology variables
// (IpcConfigEnv.cpp gives the variables and how values are checked).
class IpcConfigFromEnv : public IpcConfigBase {
 public:
  IpcConfigFromEnv();
  ~IpcConfigFromEnv() override;
  static IpcConfigBase* create();
  Boolean Open() override;
  Boolean Close() override;
  Boolean BlkName2ID(const char* blkName, xBlockID* blkID) override;
  Boolean BlkID2Name(xBlockID blkID, char* blkName) override;
  // Writes mMyHostID into the host byte first (also when it then fails).
  Boolean GetMyIpcID(const char* blkName, xui8 inst_num, IpcID* ipcID) override;
  Boolean HostID2Name(IpcID ipcID, char* hname) override;
  Boolean HostID2Name(xHostID hostID, char* hname) override;
  Boolean HostName2ID(const char* hname, xHostID* hostID) override;
  Boolean VirServerName2ID(const char* vsname, xVServerID* vsid) override;
  Boolean VirClustName2ID(const char* vcname, xVClustID* vcid) override;
  Boolean GetBlkID2Port(xBlockID blkid, xui16* port, xui8 inst) override;
  Boolean GetParamValue(const char* pname, char* pval) override;
  Boolean GetInstMaxOfBlk(IpcPhysicalID phid, xi32* inst_num) override;
  Boolean GetInstMaxOfBlk(xBlockID blkid, xi32* inst_num) override;
  Boolean GetInstMaxOfBlk(const char* blk_name, xi32* inst_num) override;
  Boolean GetHostList(xHostID* hostList, xui32* hostNum) override;
  Boolean GetHostList4BlockID(xBlockID blkid, xHostID* hostList, xui32* hostNum) override;
  Boolean GetBlockList4HostID(xHostID hostID, xBlockID* blkList, xui32* blkNum) override;
  Boolean GetVServerList4BlockID(xBlockID blkID, xVServerID* vsList, xui32* vsNum) override;
  Boolean GetVClustList4BlockID(xBlockID blkID, xVClustID* vcList, xui32* vcNum) override;
  Boolean VirClustID2ActHostID(xVClustID vcid, xHostID* hostID) override;
  Boolean VirClustID2SByHostID(xVClustID vcid, xHostID* hostID) override;
  // Logs the whole cluster table (DumpVClust) at MIN on every call.
  Boolean VirClustID2VirServerID(IpcAddrChoice choice, xVClustID vcid, xVServerID* vsid, xui32* vsnum) override;
  Boolean VirServerID2HostID(xVServerID vsid, xHostID* hostID) override;
  Boolean IsActVirServer(xVServerID vsid) override;
  Boolean IsSByVirServer(xVServerID vsid) override;
  Boolean GetVServerList4HostID(xHostID hostID, xVServerID* vsList, xui32* vsNum) override;
  Boolean GetAllVServerList(xVServerID* vsList, xui32* vsNum) override;
  Boolean GetBlockList4VServerID(xVServerID vsid, xBlockID* blkList, xui32* blkNum) override;
  // The host's name as the address text; ipmode is not written.
  Boolean HostID2IpcAddr(xHostID hostID, BkIPvMode* ipmode, char* ipcAddr, xi32 ipcAddrLen) override;
  Boolean HostID2McLocAddr(xHostID hostID, BkIPvMode* ipmode, char* mcLocAddr, xi32 mcLocAddrLen) override;
  // bkIPvModeV6 when the parameter "IPC_IP_MODE" is "6", else bkIPvModeV4
  // (a value other than "4" with a MIN line).
  Boolean GetIpcIpMode(xHostID hostID, BkIPvMode* ipmode) override;

  // One MIN line per cluster: "VCLUST : ID[%u] Name[%s] Type[%s] VSNum[%u][%s]".
  void DumpVClust();
  Boolean GetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID);

  xui32 mVClustNum;
  IpcCfgVClust mVClust[IPC_CFG_MAX_VCLUST];
  xui32 mVServerNum;
  IpcCfgVServer mVServer[IPC_CFG_MAX_VSERVER];
  xui32 mVIPNum;
  IpcCfgVIP mVIP[IPC_CFG_MAX_VIP];
  xui32 mHostNum;
  IpcCfgHost mHost[IPC_CFG_MAX_HOST];
  xui32 mLinkSetNum;
  IpcCfgLinkSet mLinkSet[IPC_CFG_MAX_LINKSET];
  xui32 mBlockNum;
  IpcCfgBlock mBlock[IPC_CFG_MAX_BLOCK];
  xui32 mParamNum;
  IpcCfgParam mParam[IPC_CFG_MAX_PARAM];

 private:
  bool mReadClusters();
  bool mReadServers();
  bool mReadHosts();
  bool mReadVIPs();
  bool mReadLinkSets();
  bool mReadBlocks();
  bool mReadParams();
  void mFindMyHost();
  const IpcCfgVClust* mFindVClust(xVClustID id) const;
  const IpcCfgVClust* mVClustOf(xVServerID vs) const;
  const IpcCfgBlock* mFindBlock(xBlockID id) const;
  const IpcCfgHost* mFindHost(xHostID id) const;
  const IpcCfgVServer* mFindVServer(xVServerID id) const;
};

class IpcConfigFactory {
 public:
  // "X_CLUST_L" set: the environment source (not opened); otherwise the
  // store source opened, or the dummy when its Open fails. Owned by the
  // caller; never null.
  static IpcConfigBase* makeIpcConfigBase();
};

// The process's source, made on the first call; never null, never deleted.
IpcConfigBase* ipcUtilConfig();

#endif  // IPCCONFIG_H
