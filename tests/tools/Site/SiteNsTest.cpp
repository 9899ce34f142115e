// scripts/ns, the helper that gives a site (or a test) namespaces of its
// own: a site booted inside them at the README's fixed store key and SIP
// address while this process holds the same key and address outside; a
// PID namespace ending what its command left running; and the reason and
// status where the namespaces cannot be made.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SiteTestUtil.h"

namespace {

using sitetest::alive;
using sitetest::ask;
using sitetest::SiteRun;

// A command run to its end: its exit status (-1 when it did not exit) and
// what it wrote on each output.
struct Ran {
  int mStatus = -1;
  std::string mOut, mErr;
};

// env: variables set for the command only.
Ran run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
  Ran r;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(strdup(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  sitetest::Lines o(out[0]), e(err[0]);
  for (const std::string& l : o.rest(60000)) r.mOut += l + "\n";
  for (const std::string& l : e.rest(60000)) r.mErr += l + "\n";
  const int st = testchild::end(pid, SIGKILL, 60000);
  r.mStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// "" when scripts/ns can make these namespaces here, else why not.
std::string refused(const std::vector<std::string>& kinds) {
  std::vector<std::string> argv = {NS_SCRIPT, "--probe"};
  argv.insert(argv.end(), kinds.begin(), kinds.end());
  const Ran r = run(argv);
  return r.mStatus == 0 ? "" : r.mOut + r.mErr;
}

// A socket of this process bound to 127.0.0.10:5060.
int bound(int type) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(5060);
  a.sin_addr.s_addr = inet_addr("127.0.0.10");
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      (type == SOCK_STREAM && listen(fd, 1) != 0)) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// A datagram sent to 127.0.0.10:5060 reaches the socket udp.
bool reaches(int udp) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(5060);
  a.sin_addr.s_addr = inet_addr("127.0.0.10");
  const bool sent = sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 1;
  close(s);
  pollfd p = {udp, POLLIN, 0};
  char c;
  return sent && poll(&p, 1, 5000) == 1 && recv(udp, &c, 1, 0) == 1;
}

class SiteNs : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/sitensXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
  }
  void TearDown() override {
    if (mShm >= 0) shmctl(mShm, IPC_RMID, nullptr);
    for (int fd : {mUdp, mTcp})
      if (fd >= 0) close(fd);
    EXPECT_EQ(system(("rm -rf '" + mDir + "'").c_str()), 0);
  }
  std::string mDir;
  int mShm = -1, mUdp = -1, mTcp = -1;
};

TEST_F(SiteNs, ASiteInsideItsNamespacesBootsBesideTheSameAddressAndKeyOutside) {
  const std::string why = refused({"--net", "--ipc"});
  if (!why.empty()) GTEST_SKIP() << "network and IPC namespaces cannot be made here: " << why;
  // Outside: the SIP address of the README's site, UDP and TCP, and a
  // segment at the store key the process opens.
  mUdp = bound(SOCK_DGRAM);
  mTcp = bound(SOCK_STREAM);
  ASSERT_GE(mUdp, 0) << strerror(errno);
  ASSERT_GE(mTcp, 0) << strerror(errno);
  mShm = shmget(20481, 4096, IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_GE(mShm, 0) << strerror(errno);

  // Inside: a site with the same key and address, and fixed keys and ports
  // of its own.
  const std::string topo = mDir + "/ns.topo", rundir = mDir + "/run";
  std::ofstream(topo) << "host 1 @local subsys=1,2\n"
                         "subsys 1 CSCF blocks=1,2,7\n"
                         "subsys 2 SLD blocks=20,21\n"
                         "block 1 ICSM maxinst=1 ports=24728\n"
                         "block 2 ICRD maxinst=1 ports=24729\n"
                         "block 7 TORQ maxinst=1 ports=24731\n"
                         "block 20 GAXL maxinst=1\n"
                         "block 21 FYRD maxinst=1\n"
                         "inst 1 1 0\ninst 1 2 0\ninst 1 7 0\ninst 1 20 0\n"
                         "linkset 1 ipc-h1 1 0x4 127.0.0.2\n"
                         "vserver 1 vs-torq 1 subsys=1\n"
                         "vserver 2 vs-sld 1 subsys=2\n"
                         "vcluster 1 vc-torq type=ACT_STBY vservers=1\n"
                         "vcluster 2 vc-sld type=ACT_STBY vservers=2\n"
                         "vip 1 vip-torq 1 127.0.0.10\n"
                         "vip 2 vip-sld 2 127.0.0.10\n"
                         "param HA_PORT 24738\n"
                         "param LDDH_PORT 24740\n"
                         "param LDSH_PORT 24741\n"
                         "shmkey IPC_SHMKEY 1577058305\n"
                         "shmkey HA_SHMKEY 1577058306\n";
  SiteRun site({"--net", "--ipc", "--", SITE_SCRIPT, "--foreground", "-f", topo, "-k", "20481", "-d", rundir, "-b",
                BUILD_DIR, "--sip", "127.0.0.10:5060", "--upto", "sld", "--without", "icrd,gssb,cdh,oamm"},
               NS_SCRIPT);
  ASSERT_TRUE(site.until("site ready")) << site.errors();
  EXPECT_EQ(site.names(), (std::vector<std::string>{"plsm", "hamgr", "icsm", "sld"}));
  // The site's FIFOs reach through: its store is its own.
  EXPECT_EQ(ask(rundir, "plsm", "ping"), "ok");
  shmid_ds ds = {};
  ASSERT_EQ(shmctl(mShm, IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.shm_segsz, 4096u);
  EXPECT_EQ(ds.shm_nattch, 0u);
  EXPECT_EQ(shmget(20481, 0, 0), mShm);
  EXPECT_LT(shmget(1577058305, 0, 0), 0) << "the site's segment is seen outside";
  // What is sent to the address here is this process's.
  EXPECT_TRUE(reaches(mUdp));

  site.endInput();
  EXPECT_TRUE(site.until("site down")) << site.errors();
  EXPECT_EQ(site.wait(), 0) << site.errors();
  for (const auto& s : site.started()) EXPECT_FALSE(alive(s.second)) << s.first << " pid " << s.second;
  EXPECT_EQ(shmget(20481, 0, 0), mShm);
  EXPECT_TRUE(reaches(mUdp));
}

TEST_F(SiteNs, APidNamespaceEndsWhatItsCommandLeftRunning) {
  const std::string why = refused({"--net", "--ipc", "--pid"});
  if (!why.empty()) GTEST_SKIP() << "PID namespaces cannot be made here: " << why;
  // The command leaves a sleep behind (once it runs as sleep) that holds
  // its standard output: the output ends once that sleep has been ended,
  // not 600 s later.
  const auto t0 = std::chrono::steady_clock::now();
  const Ran r = run({NS_SCRIPT, "--net", "--ipc", "--pid", "--", "/bin/sh", "-c",
                     "sleep 600 & c=; until [ \"$c\" = sleep ]; do read c </proc/$!/comm; done; echo started"});
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(s, 60);
  EXPECT_EQ(r.mStatus, 0) << r.mErr;
  EXPECT_EQ(r.mOut, "started\n");
  EXPECT_NE(r.mErr.find("left running when the command ended"), std::string::npos) << r.mErr;
  EXPECT_NE(r.mErr.find(" sleep"), std::string::npos) << r.mErr;

  // The command's status is passed on.
  EXPECT_EQ(run({NS_SCRIPT, "--net", "--ipc", "--pid", "--", "/bin/sh", "-c", "exit 3"}).mStatus, 3);
}

TEST_F(SiteNs, NamespacesThatCannotBeMadeGiveTheReasonAndTheChosenStatus) {
  // Without unshare on the path nothing can be made.
  const std::vector<std::string> noTools = {"PATH=/nonexistent"};
  const Ran probe = run({"/bin/bash", NS_SCRIPT, "--probe", "--net", "--ipc"}, noTools);
  EXPECT_EQ(probe.mStatus, 1);
  EXPECT_EQ(probe.mOut, "unshare (util-linux) not found\n");
  const Ran skipped = run({"/bin/bash", NS_SCRIPT, "--net", "--ipc", "--refused", "77", "--", "/bin/true"}, noTools);
  EXPECT_EQ(skipped.mStatus, 77);
  EXPECT_EQ(skipped.mErr, "ns: unshare (util-linux) not found\n");
  // Usage errors are told apart from both.
  EXPECT_EQ(run({NS_SCRIPT, "--", "/bin/true"}).mStatus, 2);
  EXPECT_EQ(run({NS_SCRIPT, "--uts", "not a name", "--", "/bin/true"}).mStatus, 2);
}

}  // namespace
