// The environment source of the HA topology: six tables read once, at
// construction, from the topology variables, in this order:
//
//   list variable   item variable  fields of the item value
//   "X_CLUST_L"     "C_<name>"     cluster id, type, count (<= 2), server ids
//   "X_SERVER_L"    "S_<name>"     server id, host id, count (<= 256), block ids
//   "X_HOST_L"      "H_<name>"     host id, count (<= 256), block ids
//   "X_VIP_L"       "V_<name>"     VIP id, address, netmask, cluster id,
//                                  count (<= 2), link-set ids
//   "X_LINKSET_L"   "LS_<name>"    link-set id, type letters (G 0x1, M 0x2,
//                                  I 0x4), host id, address, netmask,
//                                  count (<= 12), links
//   "X_BLOCK_L"     "B_<name>"     block id, port (a third field, the
//                                  instance maximum, is for the IPC reader)
//
// A list variable holds item names separated by blanks; an item's fields are
// separated by blanks. Numbers are decimal and must fit their field (ids of
// clusters, servers, hosts and blocks 8 bits, VIP and link-set ids 32 bits,
// the port 16 bits). Every value is checked, never read past its end:
//   - an item whose variable is absent, or whose fixed fields are missing or
//     not numbers of their width, is skipped with a MIN line;
//   - a count above its list is cut to the list, and a list with fewer
//     entries than its count (or a malformed entry) keeps those read before,
//     each with a MIN line;
//   - texts longer than their field are cut with a MIN line;
//   - a table that is full ends its list with a MIN line.
// A link set whose type letters hold another character ends construction at
// once (the rest of the link sets, the blocks and the own host are not read),
// so that a value written in the IPC reader's layout is noticed.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "HaConfig.h"
#include "HaEnvReader.h"
#include "HaPriv.h"

namespace {

constexpr const char* SRC = "HaConfigEnv";
constexpr const char* CLS = "HaConfigFromEnv";
constexpr size_t TYPE_LETTERS_MAX = 127;

const HaEnvLog LOG = {APP, SRC, CLS};

}  // namespace

HaConfigFromEnv::HaConfigFromEnv()
    : mVClustNum(0), mVServerNum(0), mVIPNum(0), mHostNum(0), mLinkSetNum(0), mBlockNum(0) {
  mMyHostID = 0;
  mIsValid = uFalse;
  memset(mVClust, 0, sizeof(mVClust));
  memset(mVServer, 0, sizeof(mVServer));
  memset(mVIP, 0, sizeof(mVIP));
  memset(mHost, 0, sizeof(mHost));
  memset(mLinkSet, 0, sizeof(mLinkSet));
  memset(mBlock, 0, sizeof(mBlock));
  // Clusters first: each server takes its cluster id from them. A bad
  // link-set type ends everything after it.
  if (mReadClusters() && mReadServers() && mReadHosts() && mReadVIPs() && mReadLinkSets() && mReadBlocks())
    mFindMyHost();
}

HaConfigFromEnv::~HaConfigFromEnv() = default;

HaConfigBase* HaConfigFromEnv::create() { return new HaConfigFromEnv(); }

bool HaConfigFromEnv::mReadClusters() { return haEnvReadClusters(LOG, mVClust, HA_CFG_MAX_VCLUST, &mVClustNum); }

bool HaConfigFromEnv::mReadServers() {
  return haEnvReadServers(LOG, mVServer, HA_CFG_MAX_VSERVER, &mVServerNum,
                          [this](xVServerID vs, xVClustID* vc) { return GetVClustIDByVServerID(vs, vc); });
}

bool HaConfigFromEnv::mReadHosts() { return haEnvReadHosts(LOG, mHost, HA_CFG_MAX_HOST, &mHostNum); }

bool HaConfigFromEnv::mReadVIPs() { return haEnvReadVIPs(LOG, mVIP, HA_CFG_MAX_VIP, &mVIPNum); }

bool HaConfigFromEnv::mReadLinkSets() {
  return haEnvWalkList(LOG,
      "X_LINKSET_L", "X_INKSET_L", "LS_", HA_CFG_MAX_LINKSET, &mLinkSetNum,
      [&](const std::string& name, const char* var, const char* value) {
        HaCfgLinkSet& rec = mLinkSet[mLinkSetNum];
        memset(&rec, 0, sizeof(rec));
        HaEnvItemReader in(LOG, var, value);
        in.mCopy(rec.mName, sizeof(rec.mName), name, "name");
        xui64 id = 0;
        std::string letters;
        if (!in.mNum(0xFFFFFFFFull, "id", &id) || !in.mWord(&letters, "type")) return true;
        rec.mLinkSetID = static_cast<xui32>(id);
        if (letters.size() > TYPE_LETTERS_MAX) {
          ULOG(L_MIN, APP, SRC, "<%s> : %s type longer than %u characters. cut", CLS, var,
               static_cast<unsigned>(TYPE_LETTERS_MAX));
          letters.resize(TYPE_LETTERS_MAX);
        }
        for (char c : letters) {
          switch (c) {
            case 'G': rec.mType |= HA_LINKSET_TYPE_G; break;
            case 'M': rec.mType |= HA_LINKSET_TYPE_MCLOC; break;
            case 'I': rec.mType |= HA_LINKSET_TYPE_IPC; break;
            default:
              ULOG(L_MIN, APP, SRC, "<%s> : invalid linkset type[%s:%c]", CLS, letters.c_str(), c);
              return false;
          }
        }
        xui64 host = 0;
        if (!in.mNum(0xFF, "host id", &host) || !in.mText(rec.mHostIP, sizeof(rec.mHostIP), "address") ||
            !in.mText(rec.mNetmask, sizeof(rec.mNetmask), "netmask") ||
            !in.mCount(HA_CFG_MAX_LINK, "link", &rec.mLinkNum))
          return true;
        rec.mHostID = static_cast<xHostID>(host);
        rec.mLinkNum = in.mTextList(rec.mLinkNum, rec.mLinkList, "link");
        char links[1024];
        HaTextBuf t(links, sizeof(links));
        for (xui32 i = 0; i < rec.mLinkNum; ++i) t.mAdd(i == 0 ? "%s" : ":%s", rec.mLinkList[i]);
        ULOG(L_MIN, APP, SRC, "LinkSet : ID[%u] Name[%s] IP[%s] Netmask[%s] HostID[%u] LinkNum[%u][%s]",
             rec.mLinkSetID, rec.mName, rec.mHostIP, rec.mNetmask, rec.mHostID, rec.mLinkNum, t.mStr());
        mLinkSetNum++;
        return true;
      });
}

bool HaConfigFromEnv::mReadBlocks() {
  return haEnvWalkList(LOG, "X_BLOCK_L", "X_BLOCK_L", "B_", HA_CFG_MAX_BLOCK, &mBlockNum,
                  [&](const std::string& name, const char* var, const char* value) {
                    HaCfgBlock& rec = mBlock[mBlockNum];
                    memset(&rec, 0, sizeof(rec));
                    HaEnvItemReader in(LOG, var, value);
                    in.mCopy(rec.mName, sizeof(rec.mName), name, "name");
                    xui64 id = 0, port = 0;
                    if (!in.mNum(0xFF, "id", &id) || !in.mNum(0xFFFF, "port", &port)) return true;
                    rec.mBlockID = static_cast<xBlockID>(id);
                    rec.mPort = static_cast<xui16>(port);
                    ULOG(L_MIN, APP, SRC, "Block : ID[%u] Name[%s] Port[%u]", rec.mBlockID, rec.mName, rec.mPort);
                    mBlockNum++;
                    return true;
                  });
}

void HaConfigFromEnv::mFindMyHost() {
  char name[65];
  memset(name, 0, sizeof(name));
  if (gethostname(name, 64) != 0) return;
  for (xui32 i = 0; i < mHostNum; ++i) {
    if (haFieldEq(mHost[i].mName, sizeof(mHost[i].mName), name)) {
      mMyHostID = mHost[i].mHostID;
      ULOG(L_MIN, APP, SRC, "MyHost[%s] HostID[%u]", name, mMyHostID);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Questions.

Boolean HaConfigFromEnv::Open() { return uTrue; }
Boolean HaConfigFromEnv::Close() { return uTrue; }

Boolean HaConfigFromEnv::GetMyIpcID(const char* blk_name, xui8 inst_num, IpcID* ipcID) {
  if (ipcID == nullptr) return uFalse;
  ipcID->ipcid_s.mHostID = mMyHostID;
  xBlockID blk = 0;
  if (GetBlockName2ID(blk_name, &blk) != uTrue) return uFalse;
  ipcID->ipcid_s.mBlkID = blk;
  ipcID->ipcid_s.mInstID = inst_num;
  return uTrue;
}

xui32 HaConfigFromEnv::GetMyVClustList(HaCfgVClust* pVClust) { return GetVClustList(mMyHostID, pVClust); }

xui32 HaConfigFromEnv::GetMyVServerList(HaCfgVServer* pVServer) { return GetVServerList(mMyHostID, pVServer); }

xui32 HaConfigFromEnv::GetMyVIPList(HaCfgVIP* pVIP) {
  if (pVIP == nullptr) return 0;
  std::vector<HaCfgVClust> mine(HA_CFG_MAX_VCLUST);
  const xui32 myNum = GetMyVClustList(mine.data());
  xui32 count = 0;
  for (xui32 c = 0; c < myNum; ++c) {
    for (xui32 v = 0; v < mVIPNum; ++v) {
      if (mVIP[v].mVCID != mine[c].mVCID) continue;
      if (count == HA_CFG_MAX_VIP) return count;
      pVIP[count++] = mVIP[v];
    }
  }
  return count;
}

xui32 HaConfigFromEnv::GetMyLinkSet(HaCfgLinkSet* pLinkSet) { return GetLinkSetList(mMyHostID, pLinkSet); }

HaCfgLinkSet* HaConfigFromEnv::GetLinkSet(xui32 linkSetID) {
  for (xui32 i = 0; i < mLinkSetNum; ++i)
    if (mLinkSet[i].mLinkSetID == linkSetID) return &mLinkSet[i];
  return nullptr;
}

Boolean HaConfigFromEnv::GetHostName2ID(const char* hostName, xHostID* hostID) {
  if (hostName == nullptr || hostID == nullptr) return uFalse;
  for (xui32 i = 0; i < mHostNum; ++i) {
    if (haFieldEq(mHost[i].mName, sizeof(mHost[i].mName), hostName)) {
      *hostID = mHost[i].mHostID;
      return uTrue;
    }
  }
  return uFalse;
}

Boolean HaConfigFromEnv::GetHostID2Name(xHostID hostID, char* hostName) {
  if (hostName == nullptr) return uFalse;
  for (xui32 i = 0; i < mHostNum; ++i) {
    if (mHost[i].mHostID == hostID) {
      haCopyText(hostName, HA_NAME_LEN, mHost[i].mName, sizeof(mHost[i].mName));
      return uTrue;
    }
  }
  return uFalse;
}

Boolean HaConfigFromEnv::GetBlockName2ID(const char* blockName, xBlockID* blockID) {
  if (blockName == nullptr || blockID == nullptr) return uFalse;
  for (xui32 i = 0; i < mBlockNum; ++i) {
    if (haFieldEq(mBlock[i].mName, sizeof(mBlock[i].mName), blockName)) {
      *blockID = mBlock[i].mBlockID;
      return uTrue;
    }
  }
  return uFalse;
}

Boolean HaConfigFromEnv::GetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID) {
  if (vcID == nullptr) return uFalse;
  for (xui32 i = 0; i < mVClustNum; ++i) {
    for (xui32 k = 0; k < mVClust[i].mVServerNum && k < HA_MAX_VSERVER_PER_VCLUST; ++k) {
      if (mVClust[i].mVServer[k] == vsID) {
        *vcID = mVClust[i].mVCID;
        return uTrue;
      }
    }
  }
  return uFalse;
}

Boolean HaConfigFromEnv::GetParamValue(const char*, char*) { return uFalse; }

xui32 HaConfigFromEnv::GetHostList(HaCfgHost* hostList) {
  if (hostList == nullptr) return 0;
  for (xui32 i = 0; i < mHostNum; ++i) hostList[i] = mHost[i];
  return mHostNum;
}

xui32 HaConfigFromEnv::GetLinkSetList(xHostID hostID, HaCfgLinkSet* pLinkSet) {
  if (pLinkSet == nullptr) return 0;
  xui32 count = 0;
  for (xui32 i = 0; i < mLinkSetNum; ++i)
    if (mLinkSet[i].mHostID == hostID) pLinkSet[count++] = mLinkSet[i];
  return count;
}

xui32 HaConfigFromEnv::GetVClustList(xHostID hostID, HaCfgVClust* pVClust) {
  if (pVClust == nullptr) return 0;
  std::vector<HaCfgVServer> servers(HA_CFG_MAX_VSERVER);
  const xui32 vsNum = GetVServerList(hostID, servers.data());
  xui32 count = 0;
  for (xui32 s = 0; s < vsNum && count < HA_CFG_MAX_VCLUST; ++s) {
    HaCfgVClust* vc = GetVClust(servers[s].mVCID);
    if (vc != nullptr) pVClust[count++] = *vc;
  }
  return count;
}

xui32 HaConfigFromEnv::GetVServerList(xHostID hostID, HaCfgVServer* pVServer) {
  if (pVServer == nullptr) return 0;
  xui32 count = 0;
  for (xui32 i = 0; i < mVServerNum; ++i)
    if (mVServer[i].mHostID == hostID) pVServer[count++] = mVServer[i];
  return count;
}

xui32 HaConfigFromEnv::GetVIPList(HaCfgVIP* pVIP) {
  if (pVIP == nullptr) return 0;
  for (xui32 i = 0; i < mVIPNum; ++i) pVIP[i] = mVIP[i];
  return mVIPNum;
}

void HaConfigFromEnv::GetMaxCapa(xui32* vclustNum, xui32* vserverNum, xui32* vipNum) {
  if (vclustNum != nullptr) *vclustNum = HA_ENV_CAPA_VCLUST;
  if (vserverNum != nullptr) *vserverNum = HA_ENV_CAPA_VSERVER;
  if (vipNum != nullptr) *vipNum = HA_ENV_CAPA_VIP;
}

HaCfgVClust* HaConfigFromEnv::GetVClust(xVClustID clustID) {
  for (xui32 i = 0; i < mVClustNum; ++i)
    if (mVClust[i].mVCID == clustID) return &mVClust[i];
  return nullptr;
}
