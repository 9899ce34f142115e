// The load distributor in front of two hosts: scripts/site --hosts 2 with
// the process frame's tests-only application running on each host (in the
// host's namespaces), sipp outside both. OPTIONS sent to the cluster
// address go through sld to the process of the host whose cluster is
// active, and after hamgr switches the cluster over, to the other host's,
// and back again after every HA link was dropped and made again; the
// answers always come from the cluster address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "SiteTestUtil.h"
#include "TorqSiteSipp.h"
#include "TwoHostTestUtil.h"

namespace {

using sitetest::alive;
using sitetest::ask;
using sitetest::Lines;
using sitetest::SiteRun;

using sitetest::slurp;

void napMs(int ms) {
  pollfd none = {-1, 0, 0};
  poll(&none, 0, ms);
}

// The application on one host: started inside the IPC and UTS namespaces
// of a process of that host, its standard output read by the test, killed
// at the end (it has no other way to stop).
class HostApp {
 public:
  HostApp(pid_t inHost, const std::string& key, const std::string& log, const std::string& qzHome) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    const twohost::HostEntry host(inHost);
    mPid = fork();
    if (mPid == 0) {
      if (!host.enter()) _exit(126);
      dup2(out[1], STDOUT_FILENO);
      setenv("TORQ_TEST_NO_RT", "1", 1);
      setenv("QZ_HOME", qzHome.c_str(), 1);
      execl(SITE_APP, SITE_APP, "-i", "0", "-k", key.c_str(), "-l", log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    mOut.reset(new Lines(out[0]));
    mLog = log;
  }
  ~HostApp() {
    if (mPid > 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  bool until(const std::string& what, int ms) {
    std::string l;
    while (mOut != nullptr && mOut->next(&l, ms)) {
      mSeen += l + "\n";
      if (l.rfind(what, 0) == 0) return true;
    }
    return false;
  }
  // The frame's log says its distributor link is in service and its link
  // to the host's IPC relay is up: an OPTIONS it takes is reported to the
  // domain-status block over the relay, and one that comes before the link
  // is up is answered 500.
  bool ready() {
    for (int i = 0; i < 600; ++i) {
      const std::string log = slurp(mLog);
      if (log.find("<bcmSldcEventHandler> : In Service") != std::string::npos && bcmsite::relayLinkUp(log)) return true;
      napMs(100);
    }
    return false;
  }
  pid_t mPid = -1;
  std::string mLog, mSeen;
  std::unique_ptr<Lines> mOut;
};

// Lines sld printed since the last read (the site keeps its FIFO open and
// reads none after its ready line), up to the first that starts with what.
bool sldSays(const std::string& run, const std::string& what, std::string* seen) {
  const int fd = open((run + "/sld.out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  fcntl(fd, F_SETFL, 0);
  Lines lines(fd);
  std::string l;
  while (lines.next(&l, 30000)) {
    *seen += l + "\n";
    if (l.rfind(what, 0) == 0) return true;
  }
  return false;
}

// One OPTIONS from sipp on 127.0.0.20 to the cluster address, from the user
// `tag` (scripts/sipp/ue-options.xml); true when answered 200 within 4 s.
bool sippOptions(const std::string& dir, unsigned short port, const std::string& tag) {
  torqsipp::Sipp sipp(dir, "sipp-" + tag, torqsipp::file("ue-options.xml"),
                      "-key probe_user " + tag + " -i 127.0.0.20 -p " + std::to_string(bkt::freePort()) +
                          " 127.0.0.10:" + std::to_string(port),
                      60);
  const bool answered = sipp.wait() == 0;
  std::ofstream(dir + "/sipp.out") << sipp.out();
  return answered;
}

// One OPTIONS over a plain UDP socket from the S-CSCF's address
// 127.0.0.30: the answer's status line and the address it came from.
std::string peerOptions(unsigned short port, const std::string& callId, std::string* from) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in me = {};
  me.sin_family = AF_INET;
  me.sin_port = htons(bkt::freePort());
  inet_pton(AF_INET, "127.0.0.30", &me.sin_addr);
  sockaddr_in to = me;
  to.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.10", &to.sin_addr);
  const std::string ownAddr = "127.0.0.30:" + std::to_string(ntohs(me.sin_port));
  const std::string req = "OPTIONS sip:127.0.0.10:" + std::to_string(port) +
                          " SIP/2.0\r\n"
                          "Via: SIP/2.0/UDP " + ownAddr + ";branch=z9hG4bK-" + callId +
                          "\r\n"
                          "Max-Forwards: 70\r\n"
                          "To: <sip:127.0.0.10:" + std::to_string(port) +
                          ">\r\n"
                          "From: <sip:scscf@" + ownAddr + ">;tag=s1\r\n"
                          "Call-ID: " + callId +
                          "\r\n"
                          "CSeq: 1 OPTIONS\r\n"
                          "Content-Length: 0\r\n\r\n";
  std::string status;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof(me)) == 0 &&
      sendto(fd, req.data(), req.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
          static_cast<ssize_t>(req.size())) {
    pollfd p = {fd, POLLIN, 0};
    char buf[4096];
    sockaddr_in src = {};
    socklen_t len = sizeof(src);
    ssize_t n = poll(&p, 1, 4000) > 0 ? recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&src), &len) : -1;
    if (n > 0) {
      const std::string text(buf, static_cast<size_t>(n));
      status = text.substr(0, text.find("\r\n"));
      char ip[INET_ADDRSTRLEN] = {0};
      inet_ntop(AF_INET, &src.sin_addr, ip, sizeof(ip));
      *from = std::string(ip) + ":" + std::to_string(ntohs(src.sin_port));
    }
  }
  if (fd >= 0) close(fd);
  return status;
}

TEST(TwoHostLdTest, OptionsGoToTheActiveHostAndFollowTheSwitchOver) {
  const std::string why = twohost::namespacesRefused();
  if (!why.empty()) GTEST_SKIP() << "two hosts need IPC and UTS namespaces or the preload library that plays them: " << why;
  const twohost::TempDir tmp("/tmp/twohostldXXXXXX");
  ASSERT_FALSE(tmp.path().empty());
  const std::string dir = tmp.path();
  const std::string run = std::string(dir) + "/run";
  std::vector<unsigned short> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(bkt::freePort());
  const unsigned base = 0x5C000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8);
  const std::string store = std::to_string(base | 0x80u);
  const std::string topo = std::string(dir) + "/ld.topo", rows = std::string(dir) + "/site.rows";
  twohost::writeTopo(topo, blocks, base);
  // The process's address in its SIP headers is the cluster's, on both hosts.
  std::ofstream(rows) << "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=127.0.0.10 C_PORT=5060 C_TERM_PORT=5062 "
                         "C_SYSTEM_DOMAIN=pcscf.ims.test\n"
                         "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_annm_prefix C_VALUE=77\n";
  const unsigned short sipPort = bkt::freePort();

  std::set<std::string> ipcNs;
  std::vector<pid_t> standins;
  {
    SiteRun site({"--hosts", "2", "-f", topo, "-k", store, "-d", run, "-b", BUILD_DIR, "--rows", rows, "--sip",
                  "127.0.0.10:" + std::to_string(sipPort)});
    ASSERT_TRUE(site.until("site ready")) << site.errors();
    std::map<std::string, pid_t> plsmOf;
    for (const std::string& l : site.mSeen) {
      std::istringstream in(l);
      std::string host, w1, w2, name, pid;
      if (!(in >> host >> w1 >> w2 >> name >> pid) || w1 != "site" || w2 != "started") continue;
      standins.push_back(static_cast<pid_t>(atoi(pid.c_str() + 4)));
      if (name == "plsm") plsmOf[host] = standins.back();
    }
    ASSERT_EQ(plsmOf.size(), 2u) << site.errors();
    const std::vector<std::pair<std::string, pid_t>> sld = site.started();
    ASSERT_EQ(sld.size(), 1u);
    EXPECT_EQ(sld[0].first, "sld");
    // sld stands outside both hosts.
    EXPECT_EQ(twohost::nsOf(sld[0].second, "ipc"), twohost::nsOf(getpid(), "ipc"));
    standins.push_back(sld[0].second);
    for (const auto& h : plsmOf) ipcNs.insert(twohost::nsOf(h.second, "ipc"));

    HostApp appA(plsmOf["torq-a"], store, std::string(dir) + "/a.log", run + "/torq-a/qz");
    HostApp appB(plsmOf["torq-b"], store, std::string(dir) + "/b.log", run + "/torq-b/qz");
    for (HostApp* app : {&appA, &appB}) {
      ASSERT_TRUE(app->until("running", 120000)) << app->mSeen << slurp(app->mLog);
      ASSERT_TRUE(app->ready()) << slurp(app->mLog);
    }
    // Each host's manager has two registered links, sld's and the host's
    // own process's, before a status changes.
    for (const char* host : {"torq-a", "torq-b"}) {
      std::string n;
      for (int i = 0; i < 300 && (n = ask(run + "/" + host, "hamgr", "clients")) != "ok 2"; ++i) napMs(100);
      ASSERT_EQ(n, "ok 2") << host;
    }
    std::string sldLines;
    ASSERT_EQ(ask(run + "/torq-a", "hamgr", "status 1 ACTIVE").rfind("ok", 0), 0u);
    ASSERT_EQ(ask(run + "/torq-a", "hamgr", "status 2 STANDBY").rfind("ok", 0), 0u);
    ASSERT_TRUE(appA.until("sby2act vclust=1 cur=1", 60000)) << appA.mSeen;
    ASSERT_TRUE(sldSays(run, "ACTIVE vclust=1 host=1", &sldLines)) << sldLines;

    // A's process answers; B's never sees the request.
    EXPECT_TRUE(sippOptions(dir, sipPort, "to-a")) << slurp(std::string(dir) + "/sipp.out");
    EXPECT_NE(slurp(appA.mLog).find("sip:to-a@"), std::string::npos);
    EXPECT_EQ(slurp(appB.mLog).find("sip:to-a@"), std::string::npos);
    std::string from;
    EXPECT_EQ(peerOptions(sipPort, "peer-a", &from), "SIP/2.0 200 OK");
    EXPECT_EQ(from, "127.0.0.10:" + std::to_string(sipPort));

    // hamgr switches the cluster over to B, commanded on B's manager.
    ASSERT_EQ(ask(run + "/torq-b", "hamgr", "status 1 STANDBY").rfind("ok", 0), 0u);
    ASSERT_EQ(ask(run + "/torq-b", "hamgr", "status 2 ACTIVE").rfind("ok", 0), 0u);
    ASSERT_TRUE(appA.until("act2sby vclust=1 cur=2", 60000)) << appA.mSeen;
    ASSERT_TRUE(appB.until("sby2act vclust=1 cur=1", 60000)) << appB.mSeen;
    ASSERT_TRUE(sldSays(run, "ACTIVE vclust=1 host=2", &sldLines)) << sldLines;
    EXPECT_TRUE(sippOptions(dir, sipPort, "to-b")) << slurp(std::string(dir) + "/sipp.out");
    EXPECT_NE(slurp(appB.mLog).find("sip:to-b@"), std::string::npos);
    EXPECT_EQ(slurp(appA.mLog).find("sip:to-b@"), std::string::npos);
    // The S-CSCF side still sees the cluster's address, not host B's.
    EXPECT_EQ(peerOptions(sipPort, "peer-b", &from), "SIP/2.0 200 OK");
    EXPECT_EQ(from, "127.0.0.10:" + std::to_string(sipPort));
    EXPECT_NE(slurp(appB.mLog).find("peer-b"), std::string::npos);

    // Both managers drop every link; once sld and the processes are
    // registered again, the cluster is switched back to A.
    for (const char* host : {"torq-a", "torq-b"}) {
      EXPECT_EQ(ask(run + "/" + host, "hamgr", "drop").rfind("ok", 0), 0u);
      std::string n;
      for (int i = 0; i < 300 && (n = ask(run + "/" + host, "hamgr", "clients")) != "ok 2"; ++i) napMs(100);
      ASSERT_EQ(n, "ok 2") << host;
    }
    ASSERT_EQ(ask(run + "/torq-a", "hamgr", "status 2 STANDBY").rfind("ok", 0), 0u);
    ASSERT_EQ(ask(run + "/torq-a", "hamgr", "status 1 ACTIVE").rfind("ok", 0), 0u);
    ASSERT_TRUE(appB.until("act2sby vclust=1 cur=2", 60000)) << appB.mSeen;
    ASSERT_TRUE(appA.until("sby2act vclust=1 cur=1", 60000)) << appA.mSeen;
    ASSERT_TRUE(sldSays(run, "ACTIVE vclust=1 host=1", &sldLines)) << sldLines;
    EXPECT_TRUE(sippOptions(dir, sipPort, "back-a")) << slurp(std::string(dir) + "/sipp.out");
    EXPECT_NE(slurp(appA.mLog).find("sip:back-a@"), std::string::npos);
    EXPECT_EQ(slurp(appB.mLog).find("sip:back-a@"), std::string::npos);
  }
  // The site's destructor stopped it: nothing is left of either host.
  for (pid_t pid : standins) EXPECT_FALSE(alive(pid)) << pid;
  EXPECT_TRUE(twohost::inNamespaces(ipcNs).empty()) << "a process is left in a host's namespace";
}

}  // namespace
