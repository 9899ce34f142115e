// Helpers of the two-host tests: the two-host topology, whether this
// machine can make the IPC and UTS namespaces a host needs (or play them
// with the preload library tools/hostshim), the namespaces of a process,
// entering a host, the processes left in a set of IPC namespaces, whether a
// process's log says its IPC relay link is up, and a temporary directory
// removed however the test ends.
#ifndef TWOHOSTTESTUTIL_H
#define TWOHOSTTESTUTIL_H

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "BcmSiteTestUtil.h"
#include "HostShim.h"

namespace twohost {

// "" or why this machine can give the two hosts no IPC and UTS namespaces
// of their own, nor play them with the preload library: the answer of the
// probe of scripts/ns, the helper that makes them. played, when given, is
// set to the probe's line where the library plays them ("" where the
// namespaces are made).
inline std::string namespacesRefused(std::string* played = nullptr) {
  int fd[2];
  if (pipe2(fd, O_CLOEXEC) != 0) return std::string("pipe: ") + strerror(errno);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], STDOUT_FILENO);
    dup2(fd[1], STDERR_FILENO);
    execl(NS_SCRIPT, NS_SCRIPT, "--probe", "--ipc", "--uts", "--or-preload", HOSTSHIM_LIB, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd[1]);
  std::string why;
  char buf[256];
  for (ssize_t n; (n = read(fd[0], buf, sizeof(buf))) > 0;) why.append(buf, static_cast<size_t>(n));
  close(fd[0]);
  int st = -1;
  if (pid < 0 || waitpid(pid, &st, 0) != pid) return "the probe of " NS_SCRIPT " did not run";
  while (!why.empty() && why.back() == '\n') why.pop_back();
  if (WIFEXITED(st) && WEXITSTATUS(st) == 0) {
    if (played != nullptr) *played = why;
    return "";
  }
  return why.empty() ? NS_SCRIPT " --probe failed" : why;
}

// The variables of its environment that make pid a process of a host the
// preload library plays (empty for any other process).
inline std::vector<std::string> playedBy(pid_t pid) {
  std::vector<std::string> vars;
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
  std::string v;
  bool host = false;
  while (std::getline(in, v, '\0')) {
    if (v.rfind("LD_PRELOAD=", 0) == 0) vars.push_back(v);
    if (v.rfind(std::string(HOSTSHIM_ENV_KEYS) + "=", 0) == 0 || v.rfind(std::string(HOSTSHIM_ENV_NAME) + "=", 0) == 0) {
      vars.push_back(v);
      host = true;
    }
  }
  if (!host) vars.clear();
  return vars;
}

// The namespace of a kind ("ipc", "uts") pid is in, as a text that two
// processes share when they share it; for a process of a played host, that
// host's ("played TORQ_HOST_KEYS=..." or "played TORQ_HOST_NAME=...").
inline std::string nsOf(pid_t pid, const char* kind) {
  const std::string var = strcmp(kind, "ipc") == 0 ? HOSTSHIM_ENV_KEYS : strcmp(kind, "uts") == 0 ? HOSTSHIM_ENV_NAME : "";
  if (!var.empty())
    for (const std::string& v : playedBy(pid))
      if (v.rfind(var + "=", 0) == 0) return "played " + v;
  char buf[128] = {0};
  const std::string link = "/proc/" + std::to_string(pid) + "/ns/" + kind;
  const ssize_t n = readlink(link.c_str(), buf, sizeof(buf) - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// Processes whose IPC namespace is one of these.
inline std::vector<pid_t> inNamespaces(const std::set<std::string>& ns) {
  std::vector<pid_t> found;
  DIR* d = opendir("/proc");
  if (d == nullptr) return found;
  while (dirent* e = readdir(d)) {
    const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
    if (pid > 0 && pid != getpid() && ns.count(nsOf(pid, "ipc")) != 0) found.push_back(pid);
  }
  closedir(d);
  return found;
}

// The way into the host a process runs in, read before a fork: enter() in
// the forked child makes it a process of that host (its IPC and UTS
// namespaces joined, or, where the host is played, what plays it taken on
// for the program the child executes next); false when it cannot.
class HostEntry {
 public:
  explicit HostEntry(pid_t inHost)
      : mPlayed(playedBy(inHost)),
        mIpc("/proc/" + std::to_string(inHost) + "/ns/ipc"),
        mUts("/proc/" + std::to_string(inHost) + "/ns/uts") {}
  bool enter() const {
    for (const std::string& v : mPlayed) {
      const size_t eq = v.find('=');
      if (setenv(v.substr(0, eq).c_str(), v.c_str() + eq + 1, 1) != 0) return false;
    }
    if (!mPlayed.empty()) return true;
    const int ipcFd = open(mIpc.c_str(), O_RDONLY | O_CLOEXEC), utsFd = open(mUts.c_str(), O_RDONLY | O_CLOEXEC);
    return ipcFd >= 0 && utsFd >= 0 && setns(ipcFd, CLONE_NEWIPC) == 0 && setns(utsFd, CLONE_NEWUTS) == 0;
  }

 private:
  std::vector<std::string> mPlayed;
  std::string mIpc, mUts;
};

// The keys under which key may be held by the hosts of these IPC
// namespaces (nsOf): key itself, and where a host is played, the key its
// mask moves key to.
inline std::vector<key_t> keysOf(const std::set<std::string>& ns, key_t key) {
  std::vector<key_t> keys = {key};
  const std::string played = std::string("played ") + HOSTSHIM_ENV_KEYS + "=";
  for (const std::string& n : ns) {
    unsigned mask = 0;
    if (n.rfind(played, 0) == 0 && hostShimMask(n.c_str() + played.size(), &mask))
      keys.push_back(hostShimKey(key, mask));
  }
  return keys;
}

// A directory made under /tmp from a pattern ending in XXXXXX; removed with
// everything in it when the object goes (also after a failed assertion).
class TempDir {
 public:
  explicit TempDir(const char* pattern) : mPath(pattern) {
    if (mkdtemp(&mPath[0]) == nullptr) mPath.clear();
  }
  ~TempDir() {
    if (!mPath.empty()) (void)!system(("rm -rf '" + mPath + "'").c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return mPath; }  // "" when it could not be made

 private:
  std::string mPath;
};

// The two-host site of the process: host A (torq-a, 127.0.0.10) and host B
// (torq-b, 127.0.0.11) each run every block the frame reaches, with ports
// of their own where both would listen; the distributor (GAXL) is in a
// cluster of its own; the P-CSCF cluster vc-cscf has a server on each host
// (vs-a, id 1, and vs-b, id 2). Each entry of blocks is the first of 8 free
// ports: 4 entries, or 5 for the process itself (forTorq: the IPsec
// manager, the charging and the policy blocks on each host too, and each
// host's database pair on 127.0.0.1 and 127.0.0.2 replicating the binding
// tables). bindings is the binding capacity.
inline void writeTopo(const std::string& path, const std::vector<unsigned short>& blocks, unsigned keyBase,
                      bool forTorq = false, unsigned bindings = 100) {
  const bool peers = forTorq;
  auto P = [&](int i) { return std::to_string(blocks[static_cast<size_t>(i / 8)] + i % 8); };
  auto K = [&](unsigned i) { return std::to_string(keyBase | i); };
  std::ostringstream t;
  t << "host 1 torq-a subsys=1,2\n"
       "host 2 torq-b subsys=1\n"
       "subsys 1 CSCF blocks=1,2,6,7,8,9,10,11,12,13" << (peers ? ",14,15,16" : "") << "\n"
       "subsys 2 SLD blocks=20,21\n";
  struct Blk {
    int mId;
    const char* mName;
  };
  std::vector<Blk> blks = {{1, "ICSM"}, {2, "ICRD"}, {6, "LCDH"}, {7, "TORQ"}, {8, "NRSH"},
                           {9, "NRCM"}, {11, "DBHA"}, {12, "DBRM"}, {13, "CMIF"}};
  if (peers) blks.insert(blks.end(), {{14, "ISDH"}, {15, "CDRM"}, {16, "QMIM"}});
  int n = 0;
  for (const auto& b : blks) {
    t << "block " << b.mId << " " << b.mName << " maxinst=1 ports=" << P(n) << "\n";
    t << "hostports 2 " << b.mId << " " << P(n + 1) << "\n";
    n += 2;
  }
  t << "block 10 LCSH maxinst=1\nblock 20 GAXL maxinst=1\nblock 21 FYRD maxinst=1\n";
  for (int h = 1; h <= 2; ++h) {
    for (int b : {1, 2, 6, 7, 8, 9, 10, 11, 12, 13}) t << "inst " << h << " " << b << " 0\n";
    if (peers)
      for (int b : {14, 15, 16}) t << "inst " << h << " " << b << " 0\n";
  }
  t << "inst 1 20 0\n"
       "linkset 1 ipc-a 1 0x4 127.0.0.10\n"
       "linkset 2 ipc-b 2 0x4 127.0.0.11\n"
       "vserver 1 vs-a 1 subsys=1\n"
       "vserver 2 vs-b 2 subsys=1\n"
       "vserver 3 vs-sld 1 subsys=2\n"
       "vcluster 1 vc-cscf type=ACT_STBY vservers=1,2\n"
       "vcluster 2 vc-sld type=ACT_STBY vservers=3\n"
       "vip 1 vip-cscf 1 127.0.0.10\n"
       "vip 2 vip-sld 2 127.0.0.10\n";
  t << "param GSSB_PORT " << P(n) << "\nhostparam 2 GSSB_PORT " << P(n + 1) << "\n"
    << "param HA_PORT " << P(n + 2) << "\nhostparam 2 HA_PORT " << P(n + 3) << "\n"
    << "param DMB_PORT " << P(n + 4) << "\nhostparam 2 DMB_PORT " << P(n + 5) << "\n"
    << "param DB_PORT " << P(n + 6) << "\nhostparam 2 DB_PORT " << P(n + 7) << "\n"
    << "param LDDH_PORT " << P(n + 8) << "\nparam LDSH_PORT " << P(n + 9) << "\n";
  t << "param DB_IP_VERSION IPv4\nparam DB_USER_ID torq\nparam DB_USER_PASSWD secret\n"
       "param DB_SYS_ID sys\nparam DB_SYS_PASSWD manager\nparam DB_HOST1 127.0.0.1\n"
       "param DB_HOST2 " << (forTorq ? "127.0.0.2" : "127.0.0.1") << "\n"
    << (forTorq ? "param DB_REP_NAME REP1\nparam DB_REP_HOST1 127.0.0.1\nparam DB_REP_HOST2 127.0.0.2\n"
                  "param DB_REP_PORT 1\n"
                : "")
    << "param SYSTEMID 7\nparam CSCF_CALL_CPS 1\nparam CSCF_CALL_AHT 10\n"
       "param CSCF_BINDING_NUM " << bindings << "\n";
  const char* keys[] = {"IPC_SHMKEY",
                        "HA_SHMKEY",
                        "CSCF_SYS_PARAM_SHMKEY",
                        "CSCF_FAIL_CODE_SHMKEY",
                        "CSCF_OVLD",
                        "OAM_COMMON_SHMKEY",
                        "OAMA_COMMON_SEMKEY",
                        "CSCF_FS_BIND_SHMKEY",
                        "CSCF_FS_CALL_SHMKEY",
                        "CSCF_FS_SUBS_SHMKEY",
                        "CSCF_FS_DIALOG_SHMKEY",
                        "CSCF_TORQ_CONTEXT_SHMKEY",
                        "CSCF_BCM_PA_CONTEXT_SHMKEY"};
  for (unsigned i = 0; i < sizeof(keys) / sizeof(keys[0]); ++i)
    t << (strstr(keys[i], "SEMKEY") != nullptr ? "semkey " : "shmkey ") << keys[i] << " " << K(i + 1) << "\n";
  std::ofstream(path) << t.str();
}

}  // namespace twohost

#endif  // TWOHOSTTESTUTIL_H
