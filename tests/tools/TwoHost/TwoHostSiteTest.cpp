// scripts/site --hosts 2: host A and host B boot on this machine, each in
// its own IPC and UTS namespaces under its own host name, the hamgr mates
// switch both hosts' statuses together, the gssb mates link, and --stop
// ends both hosts, leaving no process, segment or namespace.
#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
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
#include "HaRawClient.h"
#include "HaType.h"
#include "HamgrView.h"
#include "SiteTestUtil.h"
#include "TwoHostTestUtil.h"

namespace {

using sitetest::alive;
using sitetest::ask;
using sitetest::SiteRun;
using twohost::inNamespaces;
using twohost::namespacesRefused;
using twohost::nsOf;

// A client of an HA manager whose status events read as "<type> <vserver>
// <status>" ("" when none came within 10 s).
class HaProbe : public hatest::RawClient {
 public:
  using RawClient::RawClient;
  bool send(xi32 id, xHostID host, xBlockID block, Boolean monitor) {
    return RawClient::send(id, host, block, 0, monitor);
  }
  std::string next() {
    HaEvent ev;
    if (!RawClient::next(&ev)) return "";
    const HaEventStatus& st = ev.u.mStatus;
    return std::to_string(ev.mType) + " " + std::to_string(st.mVServerID) + " " +
           std::to_string(static_cast<unsigned>(st.mCurStatus));
  }
};

TEST(TwoHostSiteTest, BothHostsBootSwitchTogetherAndStopLeavingNothing) {
  std::string played;
  const std::string why = namespacesRefused(&played);
  if (!why.empty()) GTEST_SKIP() << "two hosts need IPC and UTS namespaces or the preload library that plays them: " << why;
  const twohost::TempDir tmp("/tmp/twohostXXXXXX");
  ASSERT_FALSE(tmp.path().empty());
  const std::string dir = tmp.path();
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
    if (!played.empty()) {
      // Played hosts: said so first, and each host's store sits under the
      // key its own mask moves the store key to, none under the key itself.
      ASSERT_FALSE(site.mSeen.empty());
      EXPECT_EQ(site.mSeen.front(), "hosts " + played);
      const std::vector<key_t> keys = twohost::keysOf(ipcNs, static_cast<key_t>(base));
      ASSERT_EQ(keys.size(), 3u);
      EXPECT_LT(shmget(keys[0], 0, 0), 0) << "a host's store took the key itself";
      EXPECT_GE(shmget(keys[1], 0, 0), 0) << "no store under the key moved by " << *ipcNs.begin();
      EXPECT_GE(shmget(keys[2], 0, 0), 0) << "no store under the key moved by " << *ipcNs.rbegin();
    }

    // On host A's manager: a process of host A, and a monitoring client
    // that asks for every status as it is now. Each is told at its
    // REGISTER the status of its host's server (host B's is none of theirs).
    HaProbe process(static_cast<unsigned short>(std::stoi(P(8)))), watcher(static_cast<unsigned short>(std::stoi(P(8))));
    ASSERT_TRUE(process.send(haMsgID_REGISTER, 1, 7, uFalse));
    ASSERT_TRUE(watcher.send(haMsgID_REGISTER, 1, 20, uTrue));
    ASSERT_TRUE(watcher.send(HAMGR_MSG_VIEW, 0, 0, uFalse));
    const std::string monitor = std::to_string(haEventType_MONITOR) + " ";
    const std::string changed = std::to_string(haEventType_HA_STATUS_CHANGED) + " ";
    EXPECT_EQ(process.next(), changed + "1 1");
    EXPECT_EQ(watcher.next(), changed + "1 1");
    EXPECT_EQ(watcher.next(), monitor + "1 1");
    EXPECT_EQ(watcher.next(), monitor + "2 0");
    std::string clients;
    for (int i = 0; i < 100 && (clients = ask(run + "/torq-a", "hamgr", "clients")) != "ok 2"; ++i) {
      pollfd none = {-1, 0, 0};
      poll(&none, 0, 100);
    }
    ASSERT_EQ(clients, "ok 2");

    // A switch-over commanded on host B's hamgr: both hosts see it. Host
    // A's process hears of its own server only (it would take host B's
    // ACTIVE for its own cluster's); the monitoring client of both.
    EXPECT_EQ(ask(run + "/torq-b", "hamgr", "status 2 ACTIVE").rfind("ok", 0), 0u);
    EXPECT_EQ(ask(run + "/torq-b", "hamgr", "status 1 STANDBY").rfind("ok", 0), 0u);
    // Host B answers before its mate has applied what it forwarded, so
    // host A's view may take a moment to follow.
    const std::string switched = "ok 1:vs-a=STANDBY 2:vs-b=ACTIVE";
    for (const char* host : {"torq-a", "torq-b"}) {
      std::string view;
      for (int i = 0; i < 100 && (view = ask(run + "/" + host, "hamgr", "view")) != switched; ++i) {
        pollfd none = {-1, 0, 0};
        poll(&none, 0, 100);
      }
      EXPECT_EQ(view, switched) << host;
    }
    EXPECT_EQ(process.next(), changed + "1 2");
    EXPECT_EQ(watcher.next(), changed + "2 1");
    EXPECT_EQ(watcher.next(), changed + "1 2");
    // A process that registers now, on either host's manager, is told its
    // own host's server as both mates hold it, and nothing else: the marker
    // (a mode every client hears) comes next.
    HaProbe lateA(static_cast<unsigned short>(std::stoi(P(8)))), lateB(static_cast<unsigned short>(std::stoi(P(9))));
    ASSERT_TRUE(lateA.send(haMsgID_REGISTER, 1, 7, uFalse));
    ASSERT_TRUE(lateB.send(haMsgID_REGISTER, 2, 7, uFalse));
    EXPECT_EQ(lateA.next(), changed + "1 2");
    EXPECT_EQ(lateB.next(), changed + "2 1");
    EXPECT_EQ(ask(run + "/torq-a", "hamgr", "mode Running").rfind("ok", 0), 0u);
    const std::string mode = std::to_string(haEventType_MODE_CHANGED) + " ";
    EXPECT_EQ(lateA.next().rfind(mode, 0), 0u);
    EXPECT_EQ(lateB.next().rfind(mode, 0), 0u);

    SiteRun stop({"--stop", "-d", run});
    EXPECT_TRUE(stop.until("site down")) << stop.errors();
    EXPECT_EQ(stop.wait(), 0);
    EXPECT_TRUE(site.until("site down")) << site.errors();
    EXPECT_EQ(site.wait(), 0);
  }
  for (const auto& h : started)
    for (const auto& s : h.second) EXPECT_FALSE(alive(s.second)) << h.first << " " << s.first;
  EXPECT_TRUE(inNamespaces(ipcNs).empty()) << "a process is left in a host's namespace";
  for (unsigned i = 0; i < 8; ++i)
    for (key_t k : twohost::keysOf(ipcNs, static_cast<key_t>(base | i)))
      EXPECT_LT(shmget(k, 0, 0), 0) << "key " << K(i) << " held as " << k;
}

}  // namespace
