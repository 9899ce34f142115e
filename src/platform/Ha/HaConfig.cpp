// The choice of the HA topology source, the process's one source, the dummy
// source and the texts of the topology records.
#include "HaConfig.h"

#include <cstdlib>
#include <new>

#include "HaPriv.h"

namespace {

constexpr const char* SRC = "HaConfig";

template <typename T>
xui32 clampCount(xui32 n, const T& arr) {
  // The capacity comes from the array's compile-time size, so arr must be a real array. Example: a
  // count of 5 against a 2-entry mVServer gives 2.
  const xui32 cap = static_cast<xui32>(sizeof(arr) / sizeof(arr[0]));
  return n < cap ? n : cap;
}

}  // namespace

HaConfigBase::~HaConfigBase() = default;

// ---------------------------------------------------------------------------
// Factory and accessor.

HaConfigBase* HaConfigFactory::makeHaConfigBase() {
  // Only the variable's presence is tested; an empty value also selects the environment source.
  if (getenv("X_CLUST_L") != nullptr) {
    ULOG(L_CRIT, APP, SRC, "HaConfigFactory::makeHaConfigBase from env");
    return HaConfigFromEnv::create();
  }
  ULOG(L_CRIT, APP, SRC, "HaConfigFactory : makeHaConfigBase from Scfg");
  // create gives null when Open fails; the store source is then replaced by the dummy.
  HaConfigBase* store = HaConfigFromScfg::create();
  if (store != nullptr) return store;
  HaConfigFromDummy* dummy = new HaConfigFromDummy();
  // The dummy is marked invalid, so the choice that fell through to it stays visible.
  dummy->mIsValid = uFalse;
  return dummy;
}

HaConfigBase* haUtilConfig() {
  // One source per process, made under the once-only initialisation of the
  // local static and never deleted.
  static HaConfigBase* const sConfig = HaConfigFactory::makeHaConfigBase();
  return sConfig;
}

// ---------------------------------------------------------------------------
// The dummy source.

HaConfigFromDummy::~HaConfigFromDummy() = default;
// Every dummy operation refuses: uFalse, 0 or null, with outputs untouched.
Boolean HaConfigFromDummy::Open() { return uFalse; }
Boolean HaConfigFromDummy::Close() { return uFalse; }
Boolean HaConfigFromDummy::GetMyIpcID(const char*, xui8, IpcID*) { return uFalse; }
xui32 HaConfigFromDummy::GetMyVClustList(HaCfgVClust*) { return 0; }
xui32 HaConfigFromDummy::GetMyVServerList(HaCfgVServer*) { return 0; }
xui32 HaConfigFromDummy::GetMyVIPList(HaCfgVIP*) { return 0; }
xui32 HaConfigFromDummy::GetMyLinkSet(HaCfgLinkSet*) { return 0; }
HaCfgLinkSet* HaConfigFromDummy::GetLinkSet(xui32) { return nullptr; }
Boolean HaConfigFromDummy::GetHostName2ID(const char*, xHostID*) { return uFalse; }
Boolean HaConfigFromDummy::GetHostID2Name(xHostID, char*) { return uFalse; }
Boolean HaConfigFromDummy::GetBlockName2ID(const char*, xBlockID*) { return uFalse; }
Boolean HaConfigFromDummy::GetVClustIDByVServerID(xVServerID, xVClustID*) { return uFalse; }
Boolean HaConfigFromDummy::GetParamValue(const char*, char*) { return uFalse; }
xui32 HaConfigFromDummy::GetHostList(HaCfgHost*) { return 0; }
xui32 HaConfigFromDummy::GetLinkSetList(xHostID, HaCfgLinkSet*) { return 0; }
xui32 HaConfigFromDummy::GetVClustList(xHostID, HaCfgVClust*) { return 0; }
xui32 HaConfigFromDummy::GetVServerList(xHostID, HaCfgVServer*) { return 0; }
xui32 HaConfigFromDummy::GetVIPList(HaCfgVIP*) { return 0; }
void HaConfigFromDummy::GetMaxCapa(xui32*, xui32*, xui32*) {}

// ---------------------------------------------------------------------------
// Texts.

const char* haCfgVClust2Str(const HaCfgVClust* vc) {
  static char text[256];
  HaTextBuf t(text, sizeof(text));
  // A null record adds nothing to the text.
  if (vc == nullptr) return t.mStr();
  // %.* bounds each name to its field, so a name filling HA_NAME_LEN without a terminator is still
  // read within the record.
  t.mAdd("vclustID[%u] name[%.*s] type[%.*s] vsnum[%u] vsList[", vc->mVCID, static_cast<int>(HA_NAME_LEN),
         vc->mName, static_cast<int>(HA_NAME_LEN), vc->mType, vc->mVServerNum);
  // The count is clamped to the array so a stored count above 2 cannot read past mVServer.
  t.mAddList(vc->mVServer, clampCount(vc->mVServerNum, vc->mVServer));
  t.mAdd("]");
  return t.mStr();
}

const char* haCfgVServer2Str(const HaCfgVServer* vs) {
  static char text[512];
  HaTextBuf t(text, sizeof(text));
  if (vs == nullptr) return t.mStr();
  t.mAdd("vserverID[%u] name[%.*s] vclustID[%u] hostID[%u] blknum[%u] blkList[", vs->mVSID,
         static_cast<int>(HA_NAME_LEN), vs->mName, vs->mVCID, vs->mHostID, vs->mBlockNum);
  t.mAddList(vs->mBlockID, clampCount(vs->mBlockNum, vs->mBlockID));
  t.mAdd("]");
  return t.mStr();
}

const char* haCfgHost2Str(const HaCfgHost* host) {
  static char text[512];
  HaTextBuf t(text, sizeof(text));
  if (host == nullptr) return t.mStr();
  t.mAdd("name[%.*s] hostID[%u] blkNum[%u] blkIDList[", static_cast<int>(HA_NAME_LEN), host->mName, host->mHostID,
         host->mBlockNum);
  t.mAddList(host->mBlockID, clampCount(host->mBlockNum, host->mBlockID));
  t.mAdd("]");
  return t.mStr();
}

const char* haCfgVIP2Str(const HaCfgVIP* vip) {
  static char text[512];
  HaTextBuf t(text, sizeof(text));
  if (vip == nullptr) return t.mStr();
  t.mAdd("name[%.*s] vclustIP[%.*s] netmask[%.*s] vclustID[%u] linksetnum[%u] linksetlist[",
         static_cast<int>(HA_NAME_LEN), vip->mName, static_cast<int>(HA_IP_LEN), vip->mIP,
         static_cast<int>(HA_IP_LEN), vip->mNetmask, vip->mVCID, vip->mLinkSetNum);
  t.mAddList(vip->mLinkSetID, clampCount(vip->mLinkSetNum, vip->mLinkSetID));
  t.mAdd("]");
  return t.mStr();
}

const char* haCfgLinkSet2Str(const HaCfgLinkSet* ls) {
  static char text[512];
  HaTextBuf t(text, sizeof(text));
  if (ls == nullptr) return t.mStr();
  t.mAdd("name[%.*s] hostIP[%.*s] netmask[%.*s] hostID[%u] linknum[%u] linklist[", static_cast<int>(HA_NAME_LEN),
         ls->mName, static_cast<int>(HA_IP_LEN), ls->mHostIP, static_cast<int>(HA_IP_LEN), ls->mNetmask,
         ls->mHostID, ls->mLinkNum);
  const xui32 n = clampCount(ls->mLinkNum, ls->mLinkList);
  // A comma goes before every link except the first, giving "a,b,c".
  for (xui32 i = 0; i < n; ++i) t.mAdd(i == 0 ? "%.*s" : ",%.*s", static_cast<int>(HA_IP_LEN), ls->mLinkList[i]);
  t.mAdd("]");
  return t.mStr();
}
