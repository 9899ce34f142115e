// Helpers of the HA tests: a site (plsm with a topology of the test's own, its HA
// segment key and HA_PORT, and optionally hamgr), a guard for environment
// variables, and the process world driven pass by pass.
#ifndef HATESTUTIL_H
#define HATESTUTIL_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkUtil.h"
#include "Ha.h"
#include "HaConfig.h"
#include "HaUtil.h"
#include "Scfg.h"
#include "ScfgTestUtil.h"
#include "ShmTestUtil.h"

namespace hatest {

// A stand-in as a child process (shared with the other platform tests).
using ToolProc = scfgtest::ToolProc;

// Sets environment variables for the life of the object and restores the
// earlier values (or their absence) afterwards.
class EnvGuard {
 public:
  EnvGuard() = default;
  ~EnvGuard() {
    for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
      if (it->second.first)
        setenv(it->first.c_str(), it->second.second.c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  void set(const std::string& name, const std::string& value) {
    keep(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    keep(name);
    unsetenv(name.c_str());
  }

 private:
  void keep(const std::string& name) {
    for (const auto& s : mSaved)
      if (s.first == name) return;
    const char* v = getenv(name.c_str());
    mSaved.push_back({name, {v != nullptr, v != nullptr ? v : ""}});
  }
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSaved;
};

// The manager's loopback address family as the client will choose it
// ("localhost6" when it resolves). Asked without the process's topology
// source, which must not be made before a site's store exists.
inline int managerFamily() {
  BkAddr addr;
  return bkUtilSetAddrFromHostName(bkIPvModeV6, "localhost6", &addr, 0) == bkRtn_SUCCESS ? AF_INET6 : AF_INET;
}

// A test site: plsm with the test's topology (plus its HA segment key and
// HA_PORT), the store attached in this process and the process's HA
// topology pointed at it; optionally hamgr. Everything is removed again.
class Site {
 public:
  Site() : mHaKey(mHaKeys.mNew()) {}
  ~Site() { stop(); }
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  // port 0: a free port of the manager's family.
  bool start(const std::string& topo, unsigned port = 0) {
    mPort = port != 0 ? port : bkt::freePort(managerFamily());
    std::string text = topo + "\nshmkey HA_SHMKEY " + std::to_string(mHaKey) + "\nparam HA_PORT " +
                       (mPortParam.empty() ? std::to_string(mPort) : mPortParam) + "\n";
    mTopo = mDir.write("site.topo", text);
    if (!mPlsm.start(mTopo, mKeys.plsm())) return false;
    if (scfgIsOpen() == uTrue) scfgClose();  // a store of an earlier site
    if (scfgOpen() != scfgRtnSucc) return false;
    // The process's one topology source reads whatever store is attached.
    return haUtilConfig()->Open() == uTrue;
  }

  bool startHamgr() {
    return mHamgr.start(HAMGR_PATH, {"-k", std::to_string(mKeys.plsm())}, "hamgr ready");
  }

  void stop() {
    haClose();
    mHamgr.stop();
    if (scfgIsOpen() == uTrue) scfgClose();
    mPlsm.stop();
  }

  scfgtest::Keys mKeys;
  shmtest::KeyGuard mHaKeys;
  scfgtest::TempDir mDir;
  scfgtest::Plsm mPlsm;
  ToolProc mHamgr;
  key_t mHaKey;
  unsigned mPort = 0;
  std::string mPortParam;  // when set, the text of HA_PORT instead of mPort
  std::string mTopo;
};

// The query site: this machine (host 1, block TORQ instance 0) and a peer
// (host 2). Cluster 1 pairs servers 1 (here) and 2 (peer) and has five VIPs;
// cluster 2 pairs servers 3 and 4, both here; cluster 3 (type OAMS) has the
// peer's server 5 alone; server 6 stands here in no cluster. Capacities:
// 4 clusters, 7 servers, 7 VIPs.
constexpr const char* kQuerySite =
    "host 1 @local subsys=1\n"
    "host 2 peer subsys=1\n"
    "subsys 1 CSCF blocks=7,9\n"
    "subsys 2 NRS blocks=12\n"
    "block 7 TORQ maxinst=3 portbase=30100\n"
    "block 9 QMIM ports=30200\n"
    "block 12 NRSH ports=30300\n"
    "inst 1 7 0\n"
    "inst 2 7 0\n"
    "inst 2 12 0\n"
    "vserver 1 vs-a 1 subsys=1\n"
    "vserver 2 vs-b 2 subsys=1\n"
    "vserver 3 vs-c 1 subsys=1\n"
    "vserver 4 vs-d 1 subsys=1\n"
    "vserver 5 vs-e 2 subsys=1,2\n"
    "vserver 6 vs-f 1 subsys=1\n"
    "vcluster 1 vc-cscf type=ACT_STBY vservers=1,2\n"
    "vcluster 2 vc-pair type=ACT_STBY vservers=3,4\n"
    "vcluster 3 vc-oam type=OAMS vservers=5\n"
    "vip 1 vip-1 1 10.0.0.1 mask=255.255.255.0 linksets=\n"
    "vip 2 vip-2 1 10.0.0.2\n"
    "vip 3 vip-3 1 10.0.0.3\n"
    "vip 4 vip-4 1 10.0.0.4\n"
    "vip 5 vip-5 1 10.0.0.5\n"
    "vip 6 vip-oam 3 ::6 ipv=6\n";

// Runs the process world until pred holds (false after timeoutMs).
inline bool runUntil(const std::function<bool()>& pred, int timeoutMs = 10000) {
  return bkt::runUntil(bkTestMainWorld(), pred, timeoutMs);
}

}  // namespace hatest

#endif  // HATESTUTIL_H
