// Helpers of the HA tests: a stand-in run as a child process with its
// command pipe, a site (plsm with a topology of the test's own, its HA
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

// A stand-in as a child process: commands go to its standard input, its
// lines are read from its standard output. Answers are the lines that start
// with "ok" or "err"; every other line is kept in mLines. Stopped with
// SIGTERM and reaped by the destructor.
class ToolProc {
 public:
  ToolProc() = default;
  ~ToolProc() { stop(); }
  ToolProc(const ToolProc&) = delete;
  ToolProc& operator=(const ToolProc&) = delete;

  // Starts path with args (and env additions); true when its first line
  // starts with `ready` within 20 s. That line is mReady.
  bool start(const std::string& path, const std::vector<std::string>& args, const std::string& ready,
             const std::map<std::string, std::string>& env = {}) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    fflush(nullptr);
    mPid = fork();
    if (mPid < 0) return false;
    if (mPid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
      std::vector<const char*> argv = {path.c_str()};
      for (const std::string& a : args) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      execv(path.c_str(), const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    mIn = in[1];
    mOut = out[0];
    if (!readLine(&mReady, 20000)) return false;
    return mReady.rfind(ready, 0) == 0;
  }

  // Sends one command; its answer line ("" on time-out).
  std::string cmd(const std::string& c) {
    std::string line = c + "\n";
    if (write(mIn, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    for (;;) {
      std::string l;
      if (!readLine(&l, 10000)) return "";
      if (l.rfind("ok", 0) == 0 || l.rfind("err", 0) == 0) return l;
      mLines.push_back(l);
    }
  }

  // Waits up to timeoutMs for a line (not an answer) starting with prefix
  // beyond the first `skip` such lines; true when it came.
  bool waitLine(const std::string& prefix, size_t skip = 0, int timeoutMs = 10000) {
    const long long end = scfgtest::nowMs() + timeoutMs;
    for (;;) {
      if (count(prefix) > skip) return true;
      const long long left = end - scfgtest::nowMs();
      if (left <= 0) return false;
      std::string l;
      if (!readLine(&l, static_cast<int>(left))) return false;
      mLines.push_back(l);
    }
  }

  size_t count(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& l : mLines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  std::vector<std::string> with(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : mLines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  void stop() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      int st = 0;
      waitpid(mPid, &st, 0);
      mStatus = st;
      mPid = -1;
    }
    if (mIn >= 0) close(mIn);
    if (mOut >= 0) close(mOut);
    mIn = mOut = -1;
  }

  // Exit status of a child that ends on its own within ms (-1 otherwise).
  int waitExit(int ms) {
    const long long end = scfgtest::nowMs() + ms;
    while (mPid > 0 && scfgtest::nowMs() < end) {
      int st = 0;
      if (waitpid(mPid, &st, WNOHANG) == mPid) {
        mPid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      pollfd p = {mOut, POLLIN, 0};
      poll(&p, 1, 10);  // a closed output tells the end as well
      if (p.revents & (POLLHUP | POLLIN)) {
        char b[256];
        while (read(mOut, b, sizeof(b)) > 0) {
        }
      }
    }
    return -1;
  }

  pid_t pid() const { return mPid; }
  std::string mReady;
  std::vector<std::string> mLines;

 private:
  bool readLine(std::string* line, int timeoutMs) {
    line->clear();
    const long long end = scfgtest::nowMs() + timeoutMs;
    for (;;) {
      size_t nl = mBuf.find('\n');
      if (nl != std::string::npos) {
        *line = mBuf.substr(0, nl);
        mBuf.erase(0, nl + 1);
        return true;
      }
      const long long left = end - scfgtest::nowMs();
      if (left <= 0) return false;
      pollfd p = {mOut, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      char b[4096];
      ssize_t n = read(mOut, b, sizeof(b));
      if (n <= 0) return false;
      mBuf.append(b, static_cast<size_t>(n));
    }
  }

  pid_t mPid = -1;
  int mIn = -1;
  int mOut = -1;
  int mStatus = 0;
  std::string mBuf;
};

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
                       std::to_string(mPort) + "\n";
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
