// The environment source of the IPC topology: seven tables read once, at
// construction, from the topology variables, in this order:
//
//   list variable   item variable  fields of the item value
//   "X_CLUST_L"     "C_<name>"     cluster id, type, count (<= 2), server ids
//                                  (the first active, the second standby)
//   "X_SERVER_L"    "S_<name>"     server id, host id, count (<= 256), block ids
//   "X_HOST_L"      "H_<name>"     host id, count (<= 256), block ids
//   "X_VIP_L"       "V_<name>"     VIP id, address, netmask, cluster id,
//                                  count (<= 2), link-set ids
//   "X_LINKSET_L"   "LS_<name>"    link-set id, [type letters,] host id,
//                                  address, netmask, count (<= 12), links
//   "X_BLOCK_L"     "B_<name>"     block id, port of instance 0, instance
//                                  maximum (instance n listens on port + n)
//   "X_PARAM_L"     "P_<name>"     the value (its first blank-free token)
//
// Values are checked as HaEnvReader.h says (an unreadable item is skipped,
// counts and texts are cut to their fields, a full table ends its list, all
// with MIN lines). The link-set value is read in both layouts: a second
// field that is not a number is the HA reader's type letters and is skipped.
// A block value without its instance maximum keeps the block with maximum 0.
// Lookups scan their table from index 0 and answer from the first match.
#include <unistd.h>

#include <cstring>

#include "HaEnvReader.h"
#include "IpcConfig.h"
#include "IpcUtil.h"

namespace {

// The module, source and class tags that the HaEnvReader helpers put on the MIN lines they log
// while reading the tables.
constexpr const char* SRC = "IpcConfigEnv";
constexpr const char* CLS = "IpcConfigFromEnv";
const HaEnvLog LOG = {LIBIPCA, SRC, CLS};

// A null text never matches, so a lookup by a null name scans to the end and returns uFalse
// instead of handing null to haFieldEq.
bool fieldEq(const char* field, size_t width, const char* text) {
  return text != nullptr && haFieldEq(field, width, text);
}

// Copies up to the first NUL but never more than width-1 bytes, then terminates. A 64-byte name
// that fills its field comes out as 63 characters plus NUL, which fits the 64-byte outputs the
// interface asks for.
void copyOut(char* dst, const char* field, size_t width) {
  const size_t n = strnlen(field, width - 1);
  memcpy(dst, field, n);
  dst[n] = '\0';
}

// Linear membership test. It serves both to look inside a record's id list and to keep duplicates
// out of an output list while it is being built.
template <typename T>
bool holds(const T* list, xui32 n, T id) {
  for (xui32 i = 0; i < n; ++i)
    if (list[i] == id) return true;
  return false;
}

}  // namespace

// The tables are zeroed first so that unread text fields are empty strings and unused entries are
// zero. The reads must keep this order: the server reader's callback looks up clusters, and
// mFindMyHost searches the host table. The readers' bool results are ignored, so whatever was read
// is kept.
IpcConfigFromEnv::IpcConfigFromEnv()
    : mVClustNum(0), mVServerNum(0), mVIPNum(0), mHostNum(0), mLinkSetNum(0), mBlockNum(0), mParamNum(0) {
  mMyHostID = 0;
  mIsValid = uFalse;
  memset(mVClust, 0, sizeof(mVClust));
  memset(mVServer, 0, sizeof(mVServer));
  memset(mVIP, 0, sizeof(mVIP));
  memset(mHost, 0, sizeof(mHost));
  memset(mLinkSet, 0, sizeof(mLinkSet));
  memset(mBlock, 0, sizeof(mBlock));
  memset(mParam, 0, sizeof(mParam));
  mReadClusters();
  mReadServers();
  mReadHosts();
  mReadVIPs();
  mReadLinkSets();
  mReadBlocks();
  mReadParams();
  // mIsValid and mMyHostID are set only here, and only when this machine's name is in the host
  // table.
  mFindMyHost();
}

IpcConfigFromEnv::~IpcConfigFromEnv() { mIsValid = uFalse; }

// Returns the source unopened. Its Open has nothing to do, because the tables are already read.
IpcConfigBase* IpcConfigFromEnv::create() { return new IpcConfigFromEnv(); }

// ---------------------------------------------------------------------------
// Reading.

bool IpcConfigFromEnv::mReadClusters() { return haEnvReadClusters(LOG, mVClust, IPC_CFG_MAX_VCLUST, &mVClustNum); }

// For each server read, the callback fills its cluster id from the cluster table read just before.
// That is why mReadClusters must run first.
bool IpcConfigFromEnv::mReadServers() {
  return haEnvReadServers(LOG, mVServer, IPC_CFG_MAX_VSERVER, &mVServerNum,
                          [this](xVServerID vs, xVClustID* vc) { return GetVClustIDByVServerID(vs, vc); });
}

bool IpcConfigFromEnv::mReadHosts() { return haEnvReadHosts(LOG, mHost, IPC_CFG_MAX_HOST, &mHostNum); }

bool IpcConfigFromEnv::mReadVIPs() { return haEnvReadVIPs(LOG, mVIP, IPC_CFG_MAX_VIP, &mVIPNum); }

bool IpcConfigFromEnv::mReadLinkSets() {
  return haEnvWalkRecords(
      LOG, "X_LINKSET_L", "X_INKSETt_L", "LS_", mLinkSet, IPC_CFG_MAX_LINKSET, &mLinkSetNum,
      [&](IpcCfgLinkSet& rec, HaEnvItemReader& in) {
        // Ids are parsed as 64-bit values so that the reader can reject values above the given
        // maximum before they are narrowed.
        xui64 id = 0, host = 0;
        if (!in.mNum(0xFFFFFFFFull, "id", &id)) return false;
        std::string second;
        xui64 ignored = 0;
        // Handles both item layouts. In "7 AB 3 ..." the second token is not a number, so it is
        // skipped and 3 is read as the host id. In "7 3 ..." nothing is skipped.
        if (in.mPeek(&second) && !haEnvParseNum(second, 0xFFFFFFFFull, &ignored)) in.mSkip();  // type letters
        // A missing or bad field rejects the whole item by returning false. The item is then not
        // kept.
        if (!in.mNum(0xFF, "host id", &host) || !in.mText(rec.mHostIP, sizeof(rec.mHostIP), "address") ||
            !in.mText(rec.mNetmask, sizeof(rec.mNetmask), "netmask") || !in.mCount(12, "link", &rec.mLinkNum))
          return false;
        rec.mLinkSetID = static_cast<xui32>(id);
        rec.mHostID = static_cast<xHostID>(host);
        // The count is replaced with the number of links the reader actually returned, so mLinkNum
        // never exceeds the entries filled.
        rec.mLinkNum = in.mTextList(rec.mLinkNum, rec.mLinkList, "link");
        // The links are joined with ':' only for the log line. At most 12 links of 46 characters
        // plus 11 separators is 563 bytes, well within the 1024-byte buffer.
        char links[1024];
        HaTextBuf t(links, sizeof(links));
        for (xui32 i = 0; i < rec.mLinkNum; ++i) t.mAdd(i == 0 ? "%s" : ":%s", rec.mLinkList[i]);
        ULOG(L_MIN, LIBIPCA, SRC, "LinkSet : ID[%u] Name[%s] IP[%s] Netmask[%s] HostID[%u] LinkNum[%u][%s]",
             rec.mLinkSetID, rec.mName, rec.mHostIP, rec.mNetmask, rec.mHostID, rec.mLinkNum, t.mStr());
        return true;
      });
}

bool IpcConfigFromEnv::mReadBlocks() {
  return haEnvWalkRecords(LOG, "X_BLOCK_L", "X_BLOCK_L", "B_", mBlock, IPC_CFG_MAX_BLOCK, &mBlockNum,
                          [&](IpcCfgBlock& rec, HaEnvItemReader& in) {
                            xui64 id = 0, port = 0, maxInst = 0;
                            // The block id must fit in 0xFF and the port in 0xFFFF.
                            if (!in.mNum(0xFF, "id", &id) || !in.mNum(0xFFFF, "port", &port)) return false;
                            std::string third;
                            // A missing third field keeps the block with instance maximum 0. A
                            // third field that is present but malformed rejects the whole item.
                            if (!in.mPeek(&third))
                              ULOG(L_MIN, LIBIPCA, SRC, "<%s> : B_%s : no instance maximum. 0 used", CLS, rec.mName);
                            else if (!in.mNum(0xFFFFFFFFull, "instance maximum", &maxInst))
                              return false;
                            rec.mBlockID = static_cast<xBlockID>(id);
                            rec.mPort = static_cast<xui16>(port);
                            // The port is that of instance 0. With port 5000 and maximum 3,
                            // instances 0 to 2 map to 5000 to 5002 through GetBlkID2Port.
                            rec.mMaxInst = static_cast<xui32>(maxInst);
                            ULOG(L_MIN, LIBIPCA, SRC, "Block : ID[%u] Name[%s] Port[%u] MaxInst[%u]", rec.mBlockID,
                                 rec.mName, rec.mPort, rec.mMaxInst);
                            return true;
                          });
}

bool IpcConfigFromEnv::mReadParams() {
  return haEnvWalkRecords(LOG, "X_PARAM_L", "X_PARAM_L", "P_", mParam, IPC_CFG_MAX_PARAM, &mParamNum,
                          [&](IpcCfgParam& rec, HaEnvItemReader& in) {
                            std::string v;
                            // Only the first token is copied. Without one, mValue stays empty from
                            // the constructor's memset, and the parameter is still found by name.
                            if (in.mPeek(&v)) in.mCopy(rec.mValue, sizeof(rec.mValue), v, "value");
                            ULOG(L_MIN, LIBIPCA, SRC, "Param : Name[%s] Value[%s]", rec.mName, rec.mValue);
                            // Always true, so every named parameter is kept even when it has no
                            // value.
                            return true;
                          });
}

// The 65-byte zeroed buffer with a 64-byte limit keeps the name NUL-terminated even when
// gethostname truncates. If gethostname fails or no host matches, mMyHostID stays 0 and mIsValid
// stays uFalse. The first matching host record is used.
void IpcConfigFromEnv::mFindMyHost() {
  char name[65];
  memset(name, 0, sizeof(name));
  if (gethostname(name, 64) != 0) return;
  for (xui32 i = 0; i < mHostNum; ++i) {
    if (fieldEq(mHost[i].mName, sizeof(mHost[i].mName), name)) {
      mMyHostID = mHost[i].mHostID;
      ULOG(L_MIN, LIBIPCA, SRC, "MyHost[%s] HostID[%u]", name, mMyHostID);
      mIsValid = uTrue;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Table scans.

const IpcCfgVClust* IpcConfigFromEnv::mFindVClust(xVClustID id) const {
  for (xui32 i = 0; i < mVClustNum; ++i)
    if (mVClust[i].mVCID == id) return &mVClust[i];
  return nullptr;
}

// Returns the first cluster whose server list holds vs. Position 0 in that list is the active
// server and position 1 the standby.
const IpcCfgVClust* IpcConfigFromEnv::mVClustOf(xVServerID vs) const {
  for (xui32 i = 0; i < mVClustNum; ++i)
    if (holds(mVClust[i].mVServer, mVClust[i].mVServerNum, vs)) return &mVClust[i];
  return nullptr;
}

const IpcCfgBlock* IpcConfigFromEnv::mFindBlock(xBlockID id) const {
  for (xui32 i = 0; i < mBlockNum; ++i)
    if (mBlock[i].mBlockID == id) return &mBlock[i];
  return nullptr;
}

const IpcCfgHost* IpcConfigFromEnv::mFindHost(xHostID id) const {
  for (xui32 i = 0; i < mHostNum; ++i)
    if (mHost[i].mHostID == id) return &mHost[i];
  return nullptr;
}

const IpcCfgVServer* IpcConfigFromEnv::mFindVServer(xVServerID id) const {
  for (xui32 i = 0; i < mVServerNum; ++i)
    if (mVServer[i].mVSID == id) return &mVServer[i];
  return nullptr;
}

// ---------------------------------------------------------------------------
// Operations.

Boolean IpcConfigFromEnv::Open() { return uTrue; }
Boolean IpcConfigFromEnv::Close() { return uTrue; }

// Returns the first block with this name. A null name never matches.
Boolean IpcConfigFromEnv::BlkName2ID(const char* blkName, xBlockID* blkID) {
  for (xui32 i = 0; i < mBlockNum; ++i)
    if (fieldEq(mBlock[i].mName, sizeof(mBlock[i].mName), blkName)) {
      *blkID = mBlock[i].mBlockID;
      return uTrue;
    }
  return uFalse;
}

Boolean IpcConfigFromEnv::BlkID2Name(xBlockID blkID, char* blkName) {
  const IpcCfgBlock* b = mFindBlock(blkID);
  if (b == nullptr || blkName == nullptr) return uFalse;
  copyOut(blkName, b->mName, sizeof(b->mName));
  return uTrue;
}

Boolean IpcConfigFromEnv::GetMyIpcID(const char* blkName, xui8 inst_num, IpcID* ipcID) {
  if (ipcID == nullptr) return uFalse;
  // The host byte is written before the block lookup, so it is set even when the block name is
  // unknown.
  ipcID->ipcid_s.mHostID = mMyHostID;
  xBlockID blk = 0;
  if (BlkName2ID(blkName, &blk) != uTrue) return uFalse;
  ipcID->ipcid_s.mBlkID = blk;
  ipcID->ipcid_s.mInstID = inst_num;
  return uTrue;
}

// Only the host byte of the IpcID is used.
Boolean IpcConfigFromEnv::HostID2Name(IpcID ipcID, char* hname) { return HostID2Name(ipcID.ipcid_s.mHostID, hname); }

Boolean IpcConfigFromEnv::HostID2Name(xHostID hostID, char* hname) {
  const IpcCfgHost* h = mFindHost(hostID);
  if (h == nullptr || hname == nullptr) return uFalse;
  copyOut(hname, h->mName, sizeof(h->mName));
  return uTrue;
}

Boolean IpcConfigFromEnv::HostName2ID(const char* hname, xHostID* hostID) {
  for (xui32 i = 0; i < mHostNum; ++i)
    if (fieldEq(mHost[i].mName, sizeof(mHost[i].mName), hname)) {
      *hostID = mHost[i].mHostID;
      return uTrue;
    }
  return uFalse;
}

Boolean IpcConfigFromEnv::VirServerName2ID(const char* vsname, xVServerID* vsid) {
  for (xui32 i = 0; i < mVServerNum; ++i)
    if (fieldEq(mVServer[i].mName, sizeof(mVServer[i].mName), vsname)) {
      *vsid = mVServer[i].mVSID;
      return uTrue;
    }
  return uFalse;
}

Boolean IpcConfigFromEnv::VirClustName2ID(const char* vcname, xVClustID* vcid) {
  for (xui32 i = 0; i < mVClustNum; ++i)
    if (fieldEq(mVClust[i].mName, sizeof(mVClust[i].mName), vcname)) {
      *vcid = mVClust[i].mVCID;
      return uTrue;
    }
  return uFalse;
}

Boolean IpcConfigFromEnv::GetBlkID2Port(xBlockID blkid, xui16* port, xui8 inst) {
  const IpcCfgBlock* b = mFindBlock(blkid);
  if (b == nullptr || port == nullptr) return uFalse;
  *port = static_cast<xui16>(b->mPort + inst);
  return uTrue;
}

Boolean IpcConfigFromEnv::GetParamValue(const char* pname, char* pval) {
  for (xui32 i = 0; i < mParamNum; ++i)
    if (fieldEq(mParam[i].mName, sizeof(mParam[i].mName), pname)) {
      // When the name matches but pval is null, the scan stops with uFalse rather than looking at
      // later records.
      if (pval == nullptr) return uFalse;
      copyOut(pval, mParam[i].mValue, sizeof(mParam[i].mValue));
      return uTrue;
    }
  return uFalse;
}

Boolean IpcConfigFromEnv::GetInstMaxOfBlk(IpcPhysicalID phid, xi32* inst_num) {
  // Only a physical address carries a block id that this table can answer for. Every other choice
  // is logged and refused.
  if (phid.mChoice == IpcAddrChoice_Physical) return GetInstMaxOfBlk(static_cast<xBlockID>(phid.mBlkID), inst_num);
  ULOG(L_MIN, LIBIPCA, SRC, "GetInstMaxOfBlk : invalid address choice[%s]",
       ipcUtilAddrChoice2Str(static_cast<int>(phid.mChoice)));
  return uFalse;
}

Boolean IpcConfigFromEnv::GetInstMaxOfBlk(xBlockID blkid, xi32* inst_num) {
  const IpcCfgBlock* b = mFindBlock(blkid);
  if (b == nullptr || inst_num == nullptr) return uFalse;
  *inst_num = static_cast<xi32>(b->mMaxInst);
  return uTrue;
}

Boolean IpcConfigFromEnv::GetInstMaxOfBlk(const char* blk_name, xi32* inst_num) {
  xBlockID blk = 0;
  if (BlkName2ID(blk_name, &blk) != uTrue) return uFalse;
  return GetInstMaxOfBlk(blk, inst_num);
}

Boolean IpcConfigFromEnv::GetHostList(xHostID* hostList, xui32* hostNum) {
  if (hostList == nullptr || hostNum == nullptr) return uFalse;
  // Copies the whole host table, so the caller's array must hold mHostNum entries, at most
  // IPC_CFG_MAX_HOST.
  for (xui32 i = 0; i < mHostNum; ++i) hostList[i] = mHost[i].mHostID;
  *hostNum = mHostNum;
  return uTrue;
}

Boolean IpcConfigFromEnv::GetHostList4BlockID(xBlockID blkid, xHostID* hostList, xui32* hostNum) {
  if (hostList == nullptr || hostNum == nullptr) return uFalse;
  xui32 n = 0;
  // Each host id is output once, even when several host records with that id list the block.
  // Duplicates are checked against the part of hostList built so far.
  for (xui32 i = 0; i < mHostNum; ++i)
    if (holds(mHost[i].mBlockID, mHost[i].mBlockNum, blkid) && !holds(hostList, n, mHost[i].mHostID))
      hostList[n++] = mHost[i].mHostID;
  *hostNum = n;
  return uTrue;
}

Boolean IpcConfigFromEnv::GetBlockList4HostID(xHostID hostID, xBlockID* blkList, xui32* blkNum) {
  const IpcCfgHost* h = mFindHost(hostID);
  if (h == nullptr || blkList == nullptr || blkNum == nullptr) return uFalse;
  memcpy(blkList, h->mBlockID, h->mBlockNum);
  *blkNum = h->mBlockNum;
  return uTrue;
}

Boolean IpcConfigFromEnv::GetVServerList4BlockID(xBlockID blkID, xVServerID* vsList, xui32* vsNum) {
  if (vsList == nullptr || vsNum == nullptr) return uFalse;
  xui32 n = 0;
  // Servers are listed in table order, each id once.
  for (xui32 i = 0; i < mVServerNum; ++i)
    if (holds(mVServer[i].mBlockID, mVServer[i].mBlockNum, blkID) && !holds(vsList, n, mVServer[i].mVSID))
      vsList[n++] = mVServer[i].mVSID;
  *vsNum = n;
  return uTrue;
}

Boolean IpcConfigFromEnv::GetVClustList4BlockID(xBlockID blkID, xVClustID* vcList, xui32* vcNum) {
  // Sized to IPC_CFG_MAX_VSERVER, so any list that GetVServerList4BlockID returns fits.
  xVServerID servers[IPC_CFG_MAX_VSERVER];
  xui32 ns = 0;
  if (vcList == nullptr || vcNum == nullptr || GetVServerList4BlockID(blkID, servers, &ns) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "GetVClustList : get virtual server list for blockID[%u]", blkID);
    return uFalse;
  }
  xui32 n = 0;
  // Each server is mapped to the first cluster listing it. Servers in no cluster are dropped and
  // clusters are deduplicated, e.g. servers 10 and 11 both in cluster 3 give the list {3} with
  // count 1.
  for (xui32 i = 0; i < ns; ++i) {
    const IpcCfgVClust* vc = mVClustOf(servers[i]);
    if (vc != nullptr && !holds(vcList, n, vc->mVCID)) vcList[n++] = vc->mVCID;
  }
  *vcNum = n;
  return uTrue;
}

Boolean IpcConfigFromEnv::VirClustID2ActHostID(xVClustID vcid, xHostID* hostID) {
  const IpcCfgVClust* vc = mFindVClust(vcid);
  if (vc == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "VirClustID2ActHostID : not found virtual clust[%u]", vcid);
    return uFalse;
  }
  // A cluster with no servers has no active host. It fails without a log line.
  if (vc->mVServerNum == 0) return uFalse;
  return VirServerID2HostID(vc->mVServer[0], hostID);
}

Boolean IpcConfigFromEnv::VirClustID2SByHostID(xVClustID vcid, xHostID* hostID) {
  const IpcCfgVClust* vc = mFindVClust(vcid);
  if (vc == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "VirClustID2SByHostID : not found virtual clust[%u]", vcid);
    return uFalse;
  }
  // A standby exists only when the cluster lists exactly two servers.
  if (vc->mVServerNum != 2) {
    ULOG(L_MIN, LIBIPCA, SRC, "VirClustID2SByHostID : virtual clust[%u] have no standby", vcid);
    return uFalse;
  }
  return VirServerID2HostID(vc->mVServer[1], hostID);
}

void IpcConfigFromEnv::DumpVClust() {
  for (xui32 i = 0; i < mVClustNum; ++i)
    ULOG(L_MIN, LIBIPCA, SRC, "VCLUST : ID[%u] Name[%s] Type[%s] VSNum[%u][%s]", mVClust[i].mVCID, mVClust[i].mName,
         mVClust[i].mType, mVClust[i].mVServerNum, haEnvJoined(mVClust[i].mVServer, mVClust[i].mVServerNum));
}

Boolean IpcConfigFromEnv::VirClustID2VirServerID(IpcAddrChoice choice, xVClustID vcid, xVServerID* vsid,
                                                 xui32* vsnum) {
  // All sets both flags. Act and SBy each set one, and any other choice fails before the outputs
  // are checked.
  const bool act = choice == IpcAddrChoice_VirClustAct || choice == IpcAddrChoice_VirClustAll;
  const bool sby = choice == IpcAddrChoice_VirClustSBy || choice == IpcAddrChoice_VirClustAll;
  if (!act && !sby) {
    ULOG(L_MIN, LIBIPCA, SRC, "VirClustID2VirServerID : not supported choice[%s]", ipcUtilAddrChoice2Str(choice));
    return uFalse;
  }
  if (vsid == nullptr || vsnum == nullptr) return uFalse;
  // Runs on every accepted call, before the lookup.
  DumpVClust();
  xui32 n = 0;
  // An unknown cluster, or one with too few servers, still returns uTrue with *vsnum 0. All on a
  // one-server cluster gives count 1.
  const IpcCfgVClust* vc = mFindVClust(vcid);
  if (vc != nullptr && act && vc->mVServerNum >= 1) {
    vsid[n++] = vc->mVServer[0];
    ULOG(L_DEB3, LIBIPCA, SRC, "VirClustID2VirServerID : active virtual server[%u] for cluster[%u]", vc->mVServer[0],
         vcid);
  }
  if (vc != nullptr && sby && vc->mVServerNum == 2) {
    vsid[n++] = vc->mVServer[1];
    ULOG(L_DEB3, LIBIPCA, SRC, "VirClustID2VirServerID : sby virtual server[%u] for cluster[%u]", vc->mVServer[1],
         vcid);
  }
  *vsnum = n;
  return uTrue;
}

Boolean IpcConfigFromEnv::VirServerID2HostID(xVServerID vsid, xHostID* hostID) {
  const IpcCfgVServer* vs = mFindVServer(vsid);
  if (vs == nullptr || hostID == nullptr) return uFalse;
  *hostID = vs->mHostID;
  return uTrue;
}

Boolean IpcConfigFromEnv::IsActVirServer(xVServerID vsid) {
  const IpcCfgVClust* vc = mVClustOf(vsid);
  if (vc == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "IsActVirServer : get virtual clusterID for virtual server[%u]", vsid);
    return uFalse;
  }
  // Finds the cluster again by id. The answer depends only on whether vsid sits at position 0 of
  // the found cluster.
  vc = mFindVClust(vc->mVCID);
  return vc->mVServerNum >= 1 && vc->mVServer[0] == vsid ? uTrue : uFalse;
}

Boolean IpcConfigFromEnv::IsSByVirServer(xVServerID vsid) {
  const IpcCfgVClust* vc = mVClustOf(vsid);
  if (vc == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "IsSByVirServer : get virtual clusterID for virtual server[%u]", vsid);
    return uFalse;
  }
  vc = mFindVClust(vc->mVCID);
  // Standby means position 1 of a cluster that lists exactly two servers.
  return vc->mVServerNum == 2 && vc->mVServer[1] == vsid ? uTrue : uFalse;
}

Boolean IpcConfigFromEnv::GetVServerList4HostID(xHostID hostID, xVServerID* vsList, xui32* vsNum) {
  if (vsList == nullptr || vsNum == nullptr) return uFalse;
  xui32 n = 0;
  // Any server whose host id matches is listed, in table order, with no deduplication.
  for (xui32 i = 0; i < mVServerNum; ++i)
    if (mVServer[i].mHostID == hostID) vsList[n++] = mVServer[i].mVSID;
  *vsNum = n;
  return uTrue;
}

Boolean IpcConfigFromEnv::GetAllVServerList(xVServerID* vsList, xui32* vsNum) {
  if (vsList == nullptr || vsNum == nullptr) return uFalse;
  // Copies the whole server table, so the caller's array must hold mVServerNum entries, at most
  // IPC_CFG_MAX_VSERVER.
  for (xui32 i = 0; i < mVServerNum; ++i) vsList[i] = mVServer[i].mVSID;
  *vsNum = mVServerNum;
  return uTrue;
}

Boolean IpcConfigFromEnv::GetBlockList4VServerID(xVServerID vsid, xBlockID* blkList, xui32* blkNum) {
  const IpcCfgVServer* vs = mFindVServer(vsid);
  if (vs == nullptr || blkList == nullptr || blkNum == nullptr) return uFalse;
  memcpy(blkList, vs->mBlockID, vs->mBlockNum);
  *blkNum = vs->mBlockNum;
  return uTrue;
}

Boolean IpcConfigFromEnv::HostID2IpcAddr(xHostID hostID, BkIPvMode* ipmode, char* ipcAddr, xi32 ipcAddrLen) {
  (void)ipmode;
  (void)ipcAddrLen;
  ULOG(L_MIN, APP, SRC, "IpcConfigFromEnv::HostName2IpcAddr IpcConfigFromEnv can't support multi-linkset");
  // Gives the host name from the host table instead of an address. The copy goes through
  // HostID2Name, so it is bounded by the 64-byte name field and not by ipcAddrLen. The MIN line is
  // logged on every call.
  return HostID2Name(hostID, ipcAddr);
}

Boolean IpcConfigFromEnv::HostID2McLocAddr(xHostID hostID, BkIPvMode* ipmode, char* mcLocAddr, xi32 mcLocAddrLen) {
  (void)ipmode;
  (void)mcLocAddrLen;
  ULOG(L_MIN, APP, SRC, "IpcConfigFromEnv::HostID2McLocAddr IpcConfigFromEnv can't support multi-linkset");
  return HostID2Name(hostID, mcLocAddr);
}

Boolean IpcConfigFromEnv::GetIpcIpMode(xHostID hostID, BkIPvMode* ipmode) {
  (void)hostID;
  if (ipmode == nullptr) return uFalse;
  char value[IPC_CFG_TEXT_LEN];
  // One parameter serves every host. A missing parameter silently means IPv4, and the call always
  // returns uTrue once ipmode is non-null.
  if (GetParamValue("IPC_IP_MODE", value) != uTrue || strcmp(value, "4") == 0) {
    *ipmode = bkIPvModeV4;
  } else if (strcmp(value, "6") == 0) {
    *ipmode = bkIPvModeV6;
  } else {
    ULOG(L_MIN, LIBIPCA, SRC, "GetIpcIpMode : IPC_IP_MODE[%s] is neither 4 nor 6. IPv4 used", value);
    *ipmode = bkIPvModeV4;
  }
  return uTrue;
}

// Called from the server reader during construction, when only the cluster table has been filled.
// A server listed by no cluster therefore keeps mVCID 0.
Boolean IpcConfigFromEnv::GetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID) {
  const IpcCfgVClust* vc = mVClustOf(vsID);
  if (vc == nullptr || vcID == nullptr) return uFalse;
  *vcID = vc->mVCID;
  return uTrue;
}
