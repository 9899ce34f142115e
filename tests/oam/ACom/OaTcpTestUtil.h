// Helpers of the OAM link tests: one configuration store for the process
// (own host 2, block TORQ 40, system 1, so the agent's own address is
// host 2, block 40, instance 1, system 1), the process world with its 100 ms
// wheel ticked by hand, the oamm stand-in as a child, and a recorder of what
// a link or the interface manager reports.
#ifndef OATCPTESTUTIL_H
#define OATCPTESTUTIL_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTTm.h"
#include "BkTestWorld.h"
#include "OaIfType.h"
#include "Scfg.h"
#include "ScfgTestUtil.h"

namespace oatcptest {

// FNV-1a, as oamm prints it.
inline unsigned fnv(const uint8_t* p, size_t n) {
  unsigned h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

inline std::string hex8(unsigned v) {
  char b[16];
  snprintf(b, sizeof(b), "%08X", v);
  return b;
}

// The pack oamm's "send LEN SEED" builds.
inline std::vector<uint8_t> oammPack(unsigned len, unsigned seed) {
  std::vector<uint8_t> p(len < 16 ? 16 : len, 0);
  const unsigned words[4] = {1, len >= 16 ? len - 16 : 0, 0, 0};
  memcpy(p.data(), words, 16);
  for (unsigned i = 16; i < len; ++i) p[i] = static_cast<uint8_t>(i * seed + 7);
  p.resize(len);
  return p;
}

// The address of host, block, instance, system.
inline OaConnId addr(unsigned host, unsigned blk, unsigned inst, unsigned sys) {
  OaConnId id{};
  id.mValue = host | (blk << 8) | (inst << 16) | (sys << 24);
  return id;
}

struct Ev {
  OaIfType type;
  xui32 id;
  OaIfEvent event;
};
struct Rx {
  OaIfType type;
  xui32 id;
  xui32 msgId;
  xui32 len;
  unsigned hash;
};

// What the link (or the manager's user) reported, in order.
struct Recorder {
  std::vector<Ev> events;
  std::vector<Rx> packs;
  size_t count(OaIfEvent e, xui32 id) const {
    size_t n = 0;
    for (const Ev& x : events) n += (x.event == e && x.id == id) ? 1 : 0;
    return n;
  }
  static OaRtn sEvent(OaIfType t, OaConnId* id, OaIfEvent e, void* u) {
    static_cast<Recorder*>(u)->events.push_back({t, id->mValue, e});
    return oaRtnSuccess;
  }
  static OaRtn sRecv(OaIfType t, OaConnId* id, xui32 msgId, uint8_t* b, xui32 len, void* u) {
    static_cast<Recorder*>(u)->packs.push_back({t, id->mValue, msgId, len, fnv(b, len)});
    return oaRtnSuccess;
  }
  static OaRtn sUserEvent(OaConnId* id, OaIfEvent e, void* u) { return sEvent(oaIfTypeMax, id, e, u); }
  static OaRtn sUserRecv(OaConnId* id, xui32 msgId, uint8_t* b, xui32 len, void* u) {
    return sRecv(oaIfTypeMax, id, msgId, b, len, u);
  }
  OaIfMgrCbInfo mgrCb() { return {sEvent, sRecv, this}; }
  OaIfCbInfo userCb() { return {sUserEvent, sUserRecv, this}; }
};

// oamm as a child process.
class Oamm {
 public:
  bool server(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"server", "-p", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!mProc.start(OAMM_PATH, args, "oamm ready")) return false;
    mPort = atoi(mProc.mReady.substr(mProc.mReady.find("port=") + 5).c_str());
    return mPort > 0;
  }
  bool client(int agentPort) {
    mPort = agentPort;
    return mProc.start(OAMM_PATH, {"client", "-p", std::to_string(agentPort)}, "oamm ready");
  }
  std::string cmd(const std::string& c) { return mProc.cmd(c); }
  size_t count(const std::string& prefix) { return mProc.count(prefix); }
  std::vector<std::string> with(const std::string& prefix) { return mProc.with(prefix); }
  int port() const { return mPort; }

 private:
  scfgtest::ToolProc mProc;
  int mPort = 0;
};

// The store and the world, once per test executable.
class LinkSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sKeys = new scfgtest::Keys;
    sDir = new scfgtest::TempDir;
    sPlsm = new scfgtest::Plsm;
    std::string topo = "host 2 @local\nblock 40 TORQ maxinst=4\nparam SYSTEMID 1\n";
    sReady = sPlsm->start(sDir->write("oatcp.topo", topo), sKeys->plsm()) && scfgOpen() == scfgRtnSucc;
    sWorld = bkTestMainWorld();
    bkTTmInit(sWorld, TTM_100Msec);
    BkMTmEntity* set = nullptr;
    bkWorldGetMTmEntity(sWorld, &set);
    sTick = set != nullptr ? set->mTTmEnt100Msec : nullptr;
    if (sTick != nullptr) bkSensorTimerDisable(sTick->mSensorTimer);
  }
  static void TearDownTestSuite() {
    if (scfgIsOpen()) scfgClose();
    delete sPlsm;
    delete sDir;
    delete sKeys;
  }
  void SetUp() override {
    ASSERT_TRUE(sReady);
    ASSERT_NE(sTick, nullptr);
  }
  static void tick(int n) {
    for (int i = 0; i < n; ++i) sTick->mUnitTickHandle();
  }
  static bool runUntil(const std::function<bool()>& pred, int ms = 10000) {
    return bkt::runUntil(sWorld, pred, ms);
  }
  static void runFor(int ms) { bkt::runFor(sWorld, ms); }

  static inline scfgtest::Keys* sKeys = nullptr;
  static inline scfgtest::TempDir* sDir = nullptr;
  static inline scfgtest::Plsm* sPlsm = nullptr;
  static inline bool sReady = false;
  static inline BkWorld* sWorld = nullptr;
  static inline BkTTmEntity* sTick = nullptr;
};

}  // namespace oatcptest

#endif  // OATCPTESTUTIL_H
