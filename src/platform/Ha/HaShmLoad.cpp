// Loading of the HA segment from the process's HA topology (creating role).
//
// For each host in topology order: its clusters, then its servers; then all
// VIPs. Records go into the slot equal to their id, without forcing:
//   - a cluster that cannot be stored is logged and skipped: the second host
//     of a pair offers its cluster again and finds the slot in use;
//   - a server whose cluster is not in the segment is left out;
//   - a server or a VIP that cannot be stored ends the loading (uFalse),
//     keeping what was stored;
//   - a cluster keeps its first 4 VIPs, each VIP beyond is logged.
#include <cstring>
#include <vector>

#include "GenErr.h"
#include "HaConfig.h"
#include "HaPriv.h"
#include "HaShm.h"
#include "HaText.h"

namespace {

constexpr const char* SRC = "HaShmLoad";

void buildVClust(const HaCfgVClust& cfg, const std::vector<HaCfgVIP>& vips, xui32 vipNum, HaVClust* rec) {
  memset(rec, 0, sizeof(*rec));
  rec->mID = cfg.mVCID;
  haCopyText(rec->mName, sizeof(rec->mName), cfg.mName, sizeof(cfg.mName));
  haCopyText(rec->mType, sizeof(rec->mType), cfg.mType, sizeof(cfg.mType));
  rec->mVServerNum = cfg.mVServerNum < HA_MAX_VSERVER_PER_VCLUST ? cfg.mVServerNum : HA_MAX_VSERVER_PER_VCLUST;
  for (xui32 i = 0; i < rec->mVServerNum; ++i) rec->mVServerID[i] = cfg.mVServer[i];
  for (xui32 v = 0; v < vipNum; ++v) {
    if (vips[v].mVCID != rec->mID) continue;
    if (rec->mVIPNum == HA_MAX_VIP_PER_VCLUST) {
      ULOG(L_MIN, LIBHA, SRC, "mInitConfig : virtual cluster[%u] has more than %u VIPs. VIP[%u] left out", rec->mID,
           HA_MAX_VIP_PER_VCLUST, vips[v].mVIPID);
      continue;
    }
    rec->mVIPID[rec->mVIPNum++] = vips[v].mVIPID;
  }
}

void buildVServer(const HaCfgVServer& cfg, HaVServer* rec) {
  memset(rec, 0, sizeof(*rec));
  rec->mID = cfg.mVSID;
  haCopyText(rec->mName, sizeof(rec->mName), cfg.mName, sizeof(cfg.mName));
  rec->mVClustID = cfg.mVCID;
  rec->mStatus = haStatus_UNKNOWN;
  rec->mHostID = cfg.mHostID;
  rec->mBlockNum = cfg.mBlockNum < HA_MAX_BLOCK_PER_VSERVER ? cfg.mBlockNum : HA_MAX_BLOCK_PER_VSERVER;
  memcpy(rec->mBlockID, cfg.mBlockID, rec->mBlockNum);
}

void buildVIP(const HaCfgVIP& cfg, HaVIP* rec) {
  memset(rec, 0, sizeof(*rec));
  rec->mID = cfg.mVIPID;
  haCopyText(rec->mName, sizeof(rec->mName), cfg.mName, sizeof(cfg.mName));
  haCopyText(rec->mIP, sizeof(rec->mIP), cfg.mIP, sizeof(cfg.mIP));
  haCopyText(rec->mNetmask, sizeof(rec->mNetmask), cfg.mNetmask, sizeof(cfg.mNetmask));
  memcpy(&rec->mIPvMode, &cfg.mIPvMode, sizeof(rec->mIPvMode));
  rec->mVClustID = cfg.mVCID;
  rec->mLinkSetNum = cfg.mLinkSetNum < HA_MAX_LINKSET_PER_VIP ? cfg.mLinkSetNum : HA_MAX_LINKSET_PER_VIP;
  for (xui32 i = 0; i < rec->mLinkSetNum; ++i) rec->mLinkSetID[i] = cfg.mLinkSetID[i];
}

}  // namespace

Boolean HaShm::mInitLoading() {
  HaTrace trace(LIBHA, SRC, "mInitLoading");
  if (mIsValid != uTrue || mIsCreated != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "mInitLoading : only a valid creating view loads. valid(%d) created(%d)",
         static_cast<int>(mIsValid), static_cast<int>(mIsCreated));
    return uFalse;
  }
  HaConfigBase* config = haUtilConfig();
  config->Open();  // its result decides nothing: the lists tell
  std::vector<HaCfgHost> hosts(HA_CFG_MAX_HOST);
  std::vector<HaCfgVIP> vips(HA_CFG_MAX_VIP);
  std::vector<HaCfgVClust> vcs(HA_CFG_MAX_VCLUST);
  std::vector<HaCfgVServer> vss(HA_CFG_MAX_VSERVER);
  const xui32 hostNum = config->GetHostList(hosts.data());
  const xui32 vipNum = config->GetVIPList(vips.data());
  HaRecText text;
  HaVIPText vipText;

  for (xui32 h = 0; h < hostNum; ++h) {
    const xui32 vcNum = config->GetVClustList(hosts[h].mHostID, vcs.data());
    const xui32 vsNum = config->GetVServerList(hosts[h].mHostID, vss.data());
    ULOG(L_DEB3, LIBHA, SRC, "Host[%u] : vclustNum[%u] vserverNum[%u]", hosts[h].mHostID, vcNum, vsNum);
    ULOG(L_DEB3, LIBHA, SRC, "mInitConfig : try registration virtual cluster num[%u]", vcNum);
    for (xui32 i = 0; i < vcNum; ++i) {
      ULOG(L_DEB3, LIBHA, SRC, "mInitConfig : try %s", haCfgVClust2Str(&vcs[i]));
      HaVClust rec;
      buildVClust(vcs[i], vips, vipNum, &rec);
      if (mVClustArray->mISet(&rec, rec.mID, nullptr, uFalse) == nullptr) {
        ULOG(L_MIN, LIBHA, SRC, "mInitConfig : registration virtual cluter[%u] fail. err(%s)", rec.mID,
             errorData.string);
        continue;
      }
      ULOG(L_MIN, LIBHA, SRC, "mInitConfig : registration virtual cluster OK\n%s", haVClust2Str(&rec, &text));
    }
    ULOG(L_DEB3, LIBHA, SRC, "mInitConfig : try registration virtual server num[%u]", vsNum);
    for (xui32 i = 0; i < vsNum; ++i) {
      ULOG(L_DEB3, LIBHA, SRC, "mInitConfig : try %s", haCfgVServer2Str(&vss[i]));
      if (mGetVClust(vss[i].mVCID, nullptr) == nullptr) continue;  // its cluster is not loaded
      HaVServer rec;
      buildVServer(vss[i], &rec);
      if (mVServerArray->mISet(&rec, rec.mID, nullptr, uFalse) == nullptr) {
        ULOG(L_MIN, LIBHA, SRC, "mInitConfig : registration viertuals server[%u] fail. err(%s)", rec.mID,
             errorData.string);
        return uFalse;
      }
      ULOG(L_MIN, LIBHA, SRC, "mInitConifg : registration virtual server OK\n%s", haVServer2Str(&rec, &text));
    }
  }

  ULOG(L_DEB3, LIBHA, SRC, "mInitConfig : try registration virtual ip num[%u]", vipNum);
  for (xui32 i = 0; i < vipNum; ++i) {
    ULOG(L_DEB3, LIBHA, SRC, "mInitConfig : try %s", haCfgVIP2Str(&vips[i]));
    HaVIP rec;
    buildVIP(vips[i], &rec);
    if (mVIPArray->mISet(&rec, rec.mID, nullptr, uFalse) == nullptr) {
      ULOG(L_MIN, LIBHA, SRC, "mInitConifg : registration virtual ip[%u] fail. err(%s)", rec.mID, errorData.string);
      return uFalse;
    }
    ULOG(L_MIN, LIBHA, SRC, "mInitConfig : registration virtual ip OK\n%s", haVIP2Str(&rec, &vipText));
  }
  mMyHostID = config->mMyHostID;
  ULOG(L_DEB3, LIBHA, SRC, "mInitInfo : myHostID[%u]", mMyHostID);
  return uTrue;
}
