// scripts/site --hosts 2: host A and host B boot on this machine, each in
// its own IPC and UTS namespaces under its own host name, the hamgr mates
// switch both hosts' statuses together, the gssb mates link, and --stop
// ends both hosts, leaving no process, segment or namespace.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "SiteTestUtil.h"

namespace {

using sitetest::alive;
using sitetest::ask;
using sitetest::SiteRun;

// "" or why this machine cannot make IPC and UTS namespaces.
std::string namespacesRefused() {
  int fd[2];
  if (pipe(fd) != 0) return "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    const int e = unshare(CLONE_NEWIPC | CLONE_NEWUTS) == 0 ? 0 : errno;
    ssize_t n = write(fd[1], &e, sizeof(e));
    (void)n;
    _exit(0);
  }
  close(fd[1]);
  int e = -1;
  const ssize_t n = read(fd[0], &e, sizeof(e));
  close(fd[0]);
  waitpid(pid, nullptr, 0);
  if (n != sizeof(e)) return "the probe did not answer";
  return e == 0 ? "" : std::string("unshare(CLONE_NEWIPC | CLONE_NEWUTS): ") + strerror(e);
}

std::string nsOf(pid_t pid, const char* kind) {
  char buf[128] = {0};
  const std::string link = "/proc/" + std::to_string(pid) + "/ns/" + kind;
  const ssize_t n = readlink(link.c_str(), buf, sizeof(buf) - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// Processes whose IPC namespace is one of these.
std::vector<pid_t> inNamespaces(const std::set<std::string>& ns) {
  std::vector<pid_t> found;
  DIR* d = opendir("/proc");
  if (d == nullptr) return found;
  while (dirent* e = readdir(d)) {
    const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
    if (pid > 0 && ns.count(nsOf(pid, "ipc")) != 0) found.push_back(pid);
  }
  closedir(d);
  return found;
}

TEST(TwoHostSiteTest, BothHostsBootSwitchTogetherAndStopLeavingNothing) {
  const std::string why = namespacesRefused();
  if (!why.empty()) GTEST_SKIP() << "two hosts need IPC and UTS namespaces (root): " << why;
  char dir[] = "/tmp/twohostXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string run = std::string(dir) + "/run";
  const unsigned short p = bkt::freePort(), q = bkt::freePort();
  auto P = [&](int i) { return std::to_string(i < 8 ? p + i : q + i - 8); };
  const unsigned base = 0x5D000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8);
  auto K = [&](unsigned i) { return std::to_string(base | i); };
  const std::string topo = std::string(dir) + "/two.topo";
  // Host B's blocks and its daemons that listen by parameter have ports of
  // their own.
  std::ofstream(topo) << "host 1 torq-a subsys=1\n"
                         "host 2 torq-b subsys=1\n"
                         "subsys 1 CSCF blocks=1,2,5,6\n"
                         "block 1 ICSM maxinst=1 ports=" + P(0) + "\n"
                         "block 2 ICRD maxinst=1 ports=" + P(1) + "\n"
                         "block 5 GCDH\n"
                         "block 6 LCDH maxinst=1 ports=" + P(2) + "\n"
                         "hostports 2 1 " + P(3) + "\n"
                         "hostports 2 2 " + P(4) + "\n"
                         "hostports 2 6 " + P(5) + "\n"
                         "inst 1 1 0\ninst 2 1 0\ninst 1 2 0\ninst 2 2 0\ninst 1 5 0\ninst 2 5 0\ninst 1 6 0\ninst 2 6 0\n"
                         "linkset 1 ipc-a 1 0x4 127.0.0.10\n"
                         "linkset 2 ipc-b 2 0x4 127.0.0.11\n"
                         "vserver 1 vs-a 1 subsys=1\n"
                         "vserver 2 vs-b 2 subsys=1\n"
                         "vcluster 1 vc-cscf type=ACT_STBY vservers=1,2\n"
                         "param GSSB_PORT " + P(6) + "\n"
                         "hostparam 2 GSSB_PORT " + P(7) + "\n"
                         "param HA_PORT " + P(8) + "\n"
                         "hostparam 2 HA_PORT " + P(9) + "\n"
                         "shmkey IPC_SHMKEY " + K(1) + "\n"
                         "shmkey HA_SHMKEY " + K(2) + "\n"
                         "shmkey CSCF_SYS_PARAM_SHMKEY " + K(3) + "\n"
                         "shmkey CSCF_FAIL_CODE_SHMKEY " + K(4) + "\n"
                         "shmkey CSCF_OVLD " + K(5) + "\n"
                         "shmkey OAM_COMMON_SHMKEY " + K(6) + "\n"
                         "semkey OAMA_COMMON_SEMKEY " + K(7) + "\n";

  std::map<std::string, std::vector<std::pair<std::string, pid_t>>> started;  // per host
  std::set<std::string> ipcNs;
  {
    SiteRun site({"--hosts", "2", "-f", topo, "-k", K(0), "-d", run, "-b", BUILD_DIR, "--active", "vs-a"});
    ASSERT_TRUE(site.until("site ready")) << site.errors();
    for (const std::string& l : site.mSeen) {
      std::istringstream in(l);
      std::string host, w1, w2, name, pid;
      if (in >> host >> w1 >> w2 >> name >> pid && w1 == "site" && w2 == "started" && pid.rfind("pid=", 0) == 0)
        started[host].push_back({name, static_cast<pid_t>(atoi(pid.c_str() + 4))});
    }
    ASSERT_EQ(started.size(), 2u);
    std::map<std::string, std::string> uts;
    for (const char* host : {"torq-a", "torq-b"}) {
      SCOPED_TRACE(host);
      std::vector<std::string> names;
      for (const auto& s : started[host]) names.push_back(s.first);
      EXPECT_EQ(names, (std::vector<std::string>{"plsm", "hamgr", "icsm", "icrd0", "gssb", "cdh", "oamm"}));
      // Every stand-in of the host shares one IPC namespace, not the test's.
      const pid_t plsm = started[host].front().second;
      const std::string ns = nsOf(plsm, "ipc");
      EXPECT_NE(ns, nsOf(getpid(), "ipc"));
      for (const auto& s : started[host]) EXPECT_EQ(nsOf(s.second, "ipc"), ns) << s.first;
      ipcNs.insert(ns);
      uts[host] = nsOf(plsm, "uts");
      // The host's gssb and hamgr are linked to their mates.
      const std::string sub = run + "/" + host;
      EXPECT_EQ(ask(sub, "gssb", "mate"), "ok up");
      EXPECT_EQ(ask(sub, "hamgr", "mate"), "ok up");
      // --active went through host A's hamgr and holds on both.
      EXPECT_EQ(ask(sub, "hamgr", "view"), "ok 1:vs-a=ACTIVE 2:vs-b=UNKNOWN");
    }
    EXPECT_EQ(ipcNs.size(), 2u) << "both hosts share one IPC namespace";
    EXPECT_NE(uts["torq-a"], uts["torq-b"]);

    // A switch-over commanded on host B's hamgr: both hosts see it.
    EXPECT_EQ(ask(run + "/torq-b", "hamgr", "status 1 STANDBY").rfind("ok", 0), 0u);
    EXPECT_EQ(ask(run + "/torq-b", "hamgr", "status 2 ACTIVE").rfind("ok", 0), 0u);
    for (const char* host : {"torq-a", "torq-b"})
      EXPECT_EQ(ask(run + "/" + host, "hamgr", "view"), "ok 1:vs-a=STANDBY 2:vs-b=ACTIVE") << host;

    SiteRun stop({"--stop", "-d", run});
    EXPECT_TRUE(stop.until("site down")) << stop.errors();
    EXPECT_EQ(stop.wait(), 0);
    EXPECT_TRUE(site.until("site down")) << site.errors();
    EXPECT_EQ(site.wait(), 0);
  }
  for (const auto& h : started)
    for (const auto& s : h.second) EXPECT_FALSE(alive(s.second)) << h.first << " " << s.first;
  EXPECT_TRUE(inNamespaces(ipcNs).empty()) << "a process is left in a host's namespace";
  for (unsigned i = 0; i < 8; ++i) EXPECT_LT(shmget(static_cast<key_t>(base | i), 0, 0), 0) << "key " << K(i);
  EXPECT_EQ(system(("rm -rf '" + std::string(dir) + "'").c_str()), 0);
}

}  // namespace
