// scripts/ns, the helper that gives a site (or a test) namespaces of its
// own: a site booted inside them at the README's fixed store key and SIP
// address while this process holds the same key and address outside; a
// PID namespace ending what its command left running; and the reason and
// status where the namespaces cannot be made. Where they cannot (unshare
// refused as a container refuses it), the site tests' launcher
// cmake/ns-test --host: a site run on the host, what a test leaves ended
// after it, and a test skipped, with the one named, when an address, port
// or key it needs is taken, a key left by a process that has gone removed
// before the test, and what an earlier test left running with a need
// ended before it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "HostShim.h"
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

// A socket of this process bound to addr:port (127.0.0.10:5060 by default),
// listening when it is a TCP socket.
int bound(int type, const char* addr = "127.0.0.10", unsigned short port = 5060) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr(addr);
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

// Runs what in a child of this process that then exits: what it made is
// left by a process that no longer runs.
bool inAnExitedChild(const std::function<bool()>& what) {
  const pid_t pid = fork();
  if (pid == 0) _exit(what() ? 0 : 1);
  int st = -1;
  return pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// A 4 KB segment under key, made here.
bool makeSegment(key_t key) { return shmget(key, 4096, IPC_CREAT | IPC_EXCL | 0600) >= 0; }

// Attaches to the segment of key and detaches again: this process is its
// last user.
bool useSegment(key_t key) {
  void* at = shmat(shmget(key, 0, 0), nullptr, 0);
  return at != reinterpret_cast<void*>(-1) && shmdt(at) == 0;
}

// A semaphore set under key, made here; with operate, this process is the
// last to operate on it.
bool makeSemaphores(key_t key, bool operate) {
  const int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0600);
  sembuf up = {0, 1, 0};
  return id >= 0 && (!operate || semop(id, &up, 1) == 0);
}

// No process pid (an ended one its new parent has not reaped yet aside).
bool gone(pid_t pid) {
  std::string stat;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
  const size_t paren = stat.rfind(") ");
  return !alive(pid) || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
}

std::string hexOf(key_t k) {
  std::ostringstream o;
  o << std::hex << static_cast<unsigned>(k);
  return o.str();
}

// A key as the launcher names it.
std::string keyName(key_t k) { return std::to_string(k) + " (0x" + hexOf(k) + ")"; }

std::string myName() {
  std::string me;
  std::getline(std::ifstream("/proc/self/comm"), me);
  return me;
}

// A small site up to sld: the platform stand-ins, the distributor's
// cluster and the process's block. ports: those of ICSM, ICRD and TORQ,
// then HA_PORT, LDDH_PORT and LDSH_PORT; keys: IPC_SHMKEY and HA_SHMKEY,
// then OAMA_COMMON_SEMKEY where given.
std::string smallSite(const std::vector<std::string>& ports, const std::vector<std::string>& keys) {
  std::string t = "host 1 @local subsys=1,2\n"
                  "subsys 1 CSCF blocks=1,2,7\n"
                  "subsys 2 SLD blocks=20,21\n"
                  "block 1 ICSM maxinst=1 ports=" + ports[0] + "\n"
                  "block 2 ICRD maxinst=1 ports=" + ports[1] + "\n"
                  "block 7 TORQ maxinst=1 ports=" + ports[2] + "\n"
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
                  "param HA_PORT " + ports[3] + "\n"
                  "param LDDH_PORT " + ports[4] + "\n"
                  "param LDSH_PORT " + ports[5] + "\n"
                  "shmkey IPC_SHMKEY " + keys[0] + "\n"
                  "shmkey HA_SHMKEY " + keys[1] + "\n";
  if (keys.size() > 2) t += "semkey OAMA_COMMON_SEMKEY " + keys[2] + "\n";
  return t;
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
  std::ofstream(topo) << smallSite({"24728", "24729", "24731", "24738", "24740", "24741"},
                                   {"1577058305", "1577058306"});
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

// Where unshare is refused (a container under a default seccomp profile
// refuses it so): the site tests' launcher on the host. A small site of
// keys and ports of this process, up to sld with one SIP address.
class SiteNsHost : public SiteNs {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SiteNs::SetUp());
    const unsigned base = 0x59000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8);
    for (unsigned i = 0; i < kKeys; ++i) mKeys[i] = static_cast<key_t>(base | i);
    mPort = bkt::freePort();
    auto p = [&](int i) { return std::to_string(mPort + i); };
    auto k = [&](int i) { return std::to_string(mKeys[i]); };
    mTopo = mDir + "/host.topo";
    mRun = mDir + "/run";
    std::ofstream(mTopo) << smallSite({p(0), p(1), p(2), p(3), p(4), p(5)}, {k(1), k(2), k(3)});
    // unshare as such a container has it, first on the path of this
    // process and of what it starts.
    const std::string bin = mDir + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    std::ofstream(bin + "/unshare") << "#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted' >&2\nexit 1\n";
    ASSERT_EQ(chmod((bin + "/unshare").c_str(), 0700), 0);
    const char* path = getenv("PATH");
    mPath = path != nullptr ? path : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + mPath).c_str(), 1);
  }
  void TearDown() override {
    if (!mPath.empty()) setenv("PATH", mPath.c_str(), 1);
    for (key_t key : mKeys) {
      const int shm = shmget(key, 0, 0);
      if (shm >= 0) shmctl(shm, IPC_RMID, nullptr);
      const int sem = semget(key, 0, 0);
      if (sem >= 0) semctl(sem, 0, IPC_RMID);
    }
    SiteNs::TearDown();
  }
  std::string sip() const { return "127.0.0.10:" + std::to_string(mPort + 6); }
  // The site's arguments of scripts/site.
  std::vector<std::string> siteArgs() const {
    return {"-f", mTopo, "-k", std::to_string(mKeys[0]), "--sip", sip()};
  }
  // What the site needs, as a test declares it: site:ARGS.
  std::string siteNeed() const {
    std::string need = "site:";
    for (const std::string& a : siteArgs()) need += (need.size() > 5 ? " " : "") + a;
    return need;
  }
  // The launcher's arguments that run the site on the host: in the
  // foreground (held by this process) or detached.
  std::vector<std::string> onTheHost(bool foreground) const {
    std::vector<std::string> a = {"--host", siteNeed(), "--", SITE_SCRIPT};
    if (foreground) a.push_back("--foreground");
    for (const std::string& s : siteArgs()) a.push_back(s);
    for (const char* s : {"-d", mRun.c_str(), "-b", BUILD_DIR, "--upto", "sld", "--without", "icrd,gssb,cdh,oamm"})
      a.push_back(s);
    return a;
  }
  // No process of these, no segment or semaphore set of the site's keys.
  void expectGone(const std::vector<std::pair<std::string, pid_t>>& started) {
    for (const auto& s : started) EXPECT_TRUE(gone(s.second)) << s.first << " pid " << s.second;
    for (key_t key : mKeys) {
      EXPECT_LT(shmget(key, 0, 0), 0) << "segment of key " << key;
      EXPECT_LT(semget(key, 0, 0), 0) << "semaphore set of key " << key;
    }
  }

  static constexpr unsigned kKeys = 4;  // 0 the store, 1..3 the topology's
  key_t mKeys[kKeys];
  unsigned short mPort = 0;  // 0..2 blocks; 3..5 parameters; 6 SIP; 7 free
  std::string mTopo, mRun, mPath;
};

// Where unshare is refused, a host of a two-host site is played by the
// preload library: a sanitized stand-in started as host torq-b is told
// that name and holds its segment under the key the host's mask moves its
// key to; what enters the host later is played the same way.
TEST_F(SiteNsHost, WhereUnshareIsRefusedTheLibraryPlaysAHost) {
  const Ran probe = run({NS_SCRIPT, "--probe", "--ipc", "--uts", "--or-preload", HOSTSHIM_LIB});
  EXPECT_EQ(probe.mStatus, 0) << probe.mOut;
  EXPECT_EQ(probe.mOut.rfind(std::string("played by ") + HOSTSHIM_LIB + ": ", 0), 0u) << probe.mOut;
  EXPECT_NE(probe.mOut.find("unshare failed: Operation not permitted"), std::string::npos) << probe.mOut;
  const std::string missing = mDir + "/none.so";
  const Ran noLib = run({NS_SCRIPT, "--probe", "--ipc", "--uts", "--or-preload", missing});
  EXPECT_EQ(noLib.mStatus, 1);
  EXPECT_NE(noLib.mOut.find(missing + ", which would play them, not found"), std::string::npos) << noLib.mOut;
  const Ran refusedRun = run({NS_SCRIPT, "--ipc", "--uts", "torq-b", "--or-preload", missing, "--refused", "77", "--",
                              "/bin/true"});
  EXPECT_EQ(refusedRun.mStatus, 77) << refusedRun.mErr;
  // The network and PID namespaces cannot be played.
  EXPECT_EQ(run({NS_SCRIPT, "--net", "--or-preload", HOSTSHIM_LIB, "--", "/bin/true"}).mStatus, 2);

  SiteRun plsm({"--ipc", "--uts", "torq-b", "--or-preload", HOSTSHIM_LIB, "--", BUILD_DIR "/tools/plsm/plsm", "-f",
                mTopo, "-k", std::to_string(mKeys[0])},
               NS_SCRIPT);
  ASSERT_TRUE(plsm.until("plsm ready")) << plsm.errors();
  const std::string ready = plsm.mSeen.back();
  const size_t at = ready.find("shmid=");
  ASSERT_NE(at, std::string::npos) << ready;
  const int shmid = atoi(ready.c_str() + at + 6);
  // Its mask, as what plays the host hands it on.
  const Ran entered = run({NS_SCRIPT, "--enter", std::to_string(plsm.mPid), "--ipc", "--uts", "--", "/bin/sh", "-c",
                           "hostname; echo \"$TORQ_HOST_KEYS\""});
  EXPECT_EQ(entered.mStatus, 0) << entered.mErr;
  std::istringstream lines(entered.mOut);
  std::string name, maskText;
  std::getline(lines, name);
  std::getline(lines, maskText);
  EXPECT_EQ(name, "torq-b");
  unsigned mask = 0;
  ASSERT_TRUE(hostShimMask(maskText.c_str(), &mask)) << entered.mOut;
  const key_t moved = hostShimKey(mKeys[0], mask);
  EXPECT_NE(moved, mKeys[0]);
  EXPECT_EQ(shmget(moved, 0, 0), shmid) << "the host's store is not under its moved key";
  EXPECT_LT(shmget(mKeys[0], 0, 0), 0) << "the host's store took the key it was given on this machine";
  // Its own name, and the store under the key it asked for, as it sees them.
  char host[64] = {0};
  gethostname(host, sizeof(host) - 1);
  EXPECT_NE(std::string(host), "torq-b");
  const Ran seen = run({NS_SCRIPT, "--enter", std::to_string(plsm.mPid), "--ipc", "--uts", "--", "/usr/bin/ipcrm",
                        "-M", std::to_string(mKeys[0])});
  EXPECT_EQ(seen.mStatus, 0) << "ipcrm in the host does not find its store: " << seen.mErr;
  EXPECT_LT(shmget(moved, 0, 0), 0) << "ipcrm in the host removed nothing";
}

TEST_F(SiteNsHost, WhereUnshareIsRefusedASiteTestRunsOnTheHost) {
  // What the build's configuration asks, with the container's own words;
  // a build configured where they could be made skips instead.
  const Ran probe = run({NS_SCRIPT, "--probe", "--net", "--ipc"});
  EXPECT_EQ(probe.mStatus, 1);
  EXPECT_NE(probe.mOut.find("unshare failed: Operation not permitted"), std::string::npos) << probe.mOut;
  const Ran skipped = run({NS_TEST, "/bin/true"});
  EXPECT_EQ(skipped.mStatus, 77);
  EXPECT_NE(skipped.mErr.find("Operation not permitted"), std::string::npos) << skipped.mErr;

  // An earlier site that was killed left its store's segment and its
  // semaphore set; their processes have gone.
  ASSERT_TRUE(inAnExitedChild([&] { return makeSegment(mKeys[0]) && useSegment(mKeys[0]); }));
  ASSERT_TRUE(inAnExitedChild([&] { return makeSemaphores(mKeys[3], true); }));

  // Configured here, the launcher removes them and runs the site here: its
  // store is this process's to see, its SIP address answers on this
  // loopback.
  SiteRun site(onTheHost(true), NS_TEST);
  ASSERT_TRUE(site.until("site ready")) << site.errors();
  EXPECT_EQ(site.names(), (std::vector<std::string>{"plsm", "hamgr", "icsm", "sld"}));
  EXPECT_EQ(ask(mRun, "plsm", "ping"), "ok");
  EXPECT_GE(shmget(mKeys[0], 0, 0), 0) << "the store is not on the host";
  const int fd = bound(SOCK_DGRAM, "127.0.0.10", static_cast<unsigned short>(mPort + 6));
  EXPECT_LT(fd, 0) << "sld's address is free here";
  if (fd >= 0) close(fd);

  site.endInput();
  EXPECT_TRUE(site.until("site down")) << site.errors();
  EXPECT_EQ(site.wait(), 0) << site.errors();
  std::string said;
  std::istringstream errors(site.errors());
  for (std::string l; std::getline(errors, l);)
    if (l.rfind("ns-test:", 0) == 0) said += l + "\n";
  EXPECT_EQ(said, "ns-test: left by an earlier run, removed now: System V segment key " + keyName(mKeys[0]) +
                      "\nns-test: left by an earlier run, removed now: System V semaphore set key " +
                      keyName(mKeys[3]) + "\n");
  expectGone(site.started());
}

TEST_F(SiteNsHost, WhatATestLeavesOnTheHostIsNamedAndEndedAfterIt) {
  // A detached site that nobody stops: the command returns once it is
  // ready and leaves it running.
  std::vector<std::string> argv = {NS_TEST};
  for (const std::string& a : onTheHost(false)) argv.push_back(a);
  const Ran r = run(argv);
  EXPECT_EQ(r.mStatus, 0) << r.mErr;
  std::vector<std::pair<std::string, pid_t>> started;
  std::istringstream out(r.mOut);
  for (std::string l; std::getline(out, l);) {
    std::istringstream in(l);
    std::string w1, w2, name, pid;
    if (in >> w1 >> w2 >> name >> pid && w1 == "site" && w2 == "started" && pid.rfind("pid=", 0) == 0)
      started.push_back({name, static_cast<pid_t>(atoi(pid.c_str() + 4))});
  }
  ASSERT_EQ(started.size(), 4u) << r.mOut;
  EXPECT_NE(r.mErr.find("ns-test: left running when the test ended (ended now):\n"), std::string::npos) << r.mErr;
  for (const auto& s : started)
    EXPECT_NE(r.mErr.find("ns-test:   " + std::to_string(s.second) + " "), std::string::npos) << s.first << r.mErr;
  expectGone(started);
}

// A need held by a running process skips the test with a line naming the
// process; a key whose holders have all gone is a leftover, named and
// removed, and the test runs.
TEST_F(SiteNsHost, OnTheHostAHeldNeedSkipsTheTestAndALeftoverIsRemoved) {
  const std::string me = myName(), pid = std::to_string(getpid());
  const std::string by = " is taken by another process (pid " + pid + " " + me + ")";
  const std::string sipPort = std::to_string(mPort + 6), p7 = std::to_string(mPort + 7);
  const std::string seg = "System V segment key ", sems = "System V semaphore set key ";
  const std::string store = seg + keyName(mKeys[0]), set = sems + keyName(mKeys[3]);
  const std::string removed = "left by an earlier run, removed now: ";
  pid_t child = -1;  // a child holding a segment, ended after its case
  // A child of this process that makes the segment of key, stays attached
  // to it and then waits to be ended.
  auto attachedChild = [&](key_t key) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return false;
    child = fork();
    if (child == 0) {
      const bool ok = makeSegment(key) && shmat(shmget(key, 0, 0), nullptr, 0) != reinterpret_cast<void*>(-1);
      if (write(ready[1], ok ? "y" : "n", 1) != 1 || !ok) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 'n';
    const bool ok = child > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    return ok;
  };
  struct Case {
    const char* mWhat;
    std::function<bool()> mMake;  // what is there before the test
    std::vector<std::string> mNeeds;
    std::vector<std::string> mSaid;  // the launcher's lines, after "ns-test: " (<child>: the child's pid)
    bool mRuns;
  };
  const std::vector<Case> cases = {
      {"nothing there", [] { return true; }, {siteNeed(), "127.0.0.20:" + p7}, {}, true},
      // Held by this process.
      {"the site's SIP address, UDP", [&] { return (mUdp = bound(SOCK_DGRAM, "127.0.0.10", mPort + 6)) >= 0; },
       {siteNeed()}, {"skipped: 127.0.0.10:" + sipPort + "/udp" + by}, false},
      {"the address, TCP", [&] { return (mTcp = bound(SOCK_STREAM, "127.0.0.20", mPort + 7)) >= 0; },
       {"127.0.0.20:" + p7}, {"skipped: 127.0.0.20:" + p7 + "/tcp" + by}, false},
      {"the port on every address", [&] { return (mUdp = bound(SOCK_DGRAM, "0.0.0.0", mPort + 7)) >= 0; },
       {"127.0.0.20:" + p7 + "/udp"}, {"skipped: 127.0.0.20:" + p7 + "/udp" + by + ", bound at 0.0.0.0:" + p7 + "/udp"},
       false},
      {"a port of the topology", [&] { return (mTcp = bound(SOCK_STREAM, "127.0.0.1", mPort)) >= 0; },
       {siteNeed()}, {"skipped: 127.0.0.1:" + std::to_string(mPort) + "/tcp" + by}, false},
      {"the store's key, made here", [&] { return makeSegment(mKeys[0]); }, {siteNeed()},
       {"skipped: " + store + " is taken by another process (pid " + pid + " " + me + ", its creator)"}, false},
      {"a segment made by a process that has gone, last used here",
       [&] { return inAnExitedChild([&] { return makeSegment(mKeys[1]); }) && useSegment(mKeys[1]); },
       {"shm:" + std::to_string(mKeys[1])},
       {"skipped: " + seg + keyName(mKeys[1]) + " is taken by another process (pid " + pid + " " + me +
        ", its last user)"},
       false},
      {"a segment a child is attached to", [&] { return attachedChild(mKeys[2]); }, {siteNeed()},
       {"skipped: " + seg + keyName(mKeys[2]) + " is taken by another process (pid <child> " + me + ", attached)"},
       false},
      {"a semaphore set of the topology, operated on here", [&] { return makeSemaphores(mKeys[3], true); },
       {siteNeed()}, {"skipped: " + set + " is taken by another process (pid " + pid + " " + me + ", its last operator)"},
       false},
      // Left by processes that have gone.
      {"the store's segment, made, used and left",
       [&] { return inAnExitedChild([&] { return makeSegment(mKeys[0]) && useSegment(mKeys[0]); }); },
       {siteNeed()}, {removed + store}, true},
      {"the semaphore set, operated on and left", [&] { return inAnExitedChild([&] { return makeSemaphores(mKeys[3], true); }); },
       {siteNeed()}, {removed + set}, true},
      {"a semaphore set never operated on", [&] { return makeSemaphores(mKeys[3], false); },
       {"sem:" + std::to_string(mKeys[3])}, {removed + set}, true},
      {"both, and a held one", [&] {
         return inAnExitedChild([&] { return makeSegment(mKeys[0]) && makeSemaphores(mKeys[3], true); }) &&
                (mTcp = bound(SOCK_STREAM, "127.0.0.1", mPort)) >= 0;
       },
       {siteNeed()}, {"skipped: 127.0.0.1:" + std::to_string(mPort) + "/tcp" + by}, false},
  };
  const std::string ran = mDir + "/ran";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    ASSERT_TRUE(c.mMake()) << strerror(errno);
    // The keys there before the test: a skipped test removes none, one
    // that ran is left none (its stand-in makes none).
    auto there = [&] {
      std::vector<bool> t;
      for (key_t key : mKeys) t.push_back(shmget(key, 0, 0) >= 0), t.push_back(semget(key, 0, 0) >= 0);
      return t;
    };
    const std::vector<bool> before = there();
    std::vector<std::string> argv = {NS_TEST, "--host"};
    argv.insert(argv.end(), c.mNeeds.begin(), c.mNeeds.end());
    for (const char* a : {"--", "/bin/sh", "-c", "echo >\"$0\"", ran.c_str()}) argv.push_back(a);
    const Ran r = run(argv);
    std::string said;
    for (const std::string& l : c.mSaid) said += "ns-test: " + l + "\n";
    const size_t at = said.find("<child>");
    if (at != std::string::npos) said.replace(at, 7, std::to_string(child));
    EXPECT_EQ(r.mErr, said);
    struct stat st;
    EXPECT_EQ(r.mStatus, c.mRuns ? 0 : 77) << r.mErr;
    EXPECT_EQ(stat(ran.c_str(), &st) == 0, c.mRuns) << (c.mRuns ? "the test did not run" : "the test ran");
    EXPECT_EQ(there(), c.mRuns ? std::vector<bool>(2 * kKeys, false) : before);
    unlink(ran.c_str());
    // Given back for the next case.
    for (int* fd : {&mUdp, &mTcp})
      if (*fd >= 0) close(*fd), *fd = -1;
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      child = -1;
    }
    for (key_t key : mKeys) {
      const int shm = shmget(key, 0, 0);
      if (shm >= 0) shmctl(shm, IPC_RMID, nullptr);
      const int sem = semget(key, 0, 0);
      if (sem >= 0) semctl(sem, 0, IPC_RMID);
    }
  }
}

// A test whose launcher was killed (CTest ends a test so on its time-out)
// leaves its processes running with its mark: one that holds what a later
// test needs is named and ended before that test, which then runs. While
// its launcher runs it belongs to a test running now, which skips the
// later one and is never ended.
TEST_F(SiteNsHost, OnTheHostWhatAKilledTestLeftHoldingANeedIsEndedBeforeTheNext) {
  const std::string need = "shm:" + std::to_string(mKeys[0]);
  // The earlier test: a shell that starts plsm, which holds the store's
  // segment until it is ended (or its parent, the shell, is).
  SiteRun earlier({"--host", need, "--", "/bin/sh", "-c",
                   std::string("'") + BUILD_DIR + "/tools/plsm/plsm' -f '" + mTopo + "' -k " +
                       std::to_string(mKeys[0]) + " & wait"},
                  NS_TEST);
  ASSERT_TRUE(earlier.until("plsm ready")) << earlier.errors();
  shmid_ds ds = {};
  ASSERT_EQ(shmctl(shmget(mKeys[0], 0, 0), IPC_STAT, &ds), 0);
  const pid_t plsm = ds.shm_cpid;
  std::string comm;
  std::getline(std::ifstream("/proc/" + std::to_string(plsm) + "/comm"), comm);
  ASSERT_EQ(comm, "plsm");

  const std::string ran = mDir + "/ran";
  const std::vector<std::string> later = {NS_TEST, "--host", need, "--", "/bin/sh", "-c", "echo >\"$0\"", ran};
  struct stat st;
  const Ran meanwhile = run(later);
  EXPECT_EQ(meanwhile.mStatus, 77) << meanwhile.mErr;
  EXPECT_EQ(meanwhile.mErr, "ns-test: skipped: System V segment key " + keyName(mKeys[0]) +
                                " is taken by another process (pid " + std::to_string(plsm) + " plsm, attached)\n");
  EXPECT_NE(stat(ran.c_str(), &st), 0) << "the test ran";
  EXPECT_FALSE(gone(plsm)) << "a running test's process was ended";

  ASSERT_EQ(kill(earlier.mPid, SIGKILL), 0);
  EXPECT_EQ(earlier.wait(), -1);
  ASSERT_FALSE(gone(plsm)) << "nothing is left to end";
  const Ran next = run(later);
  EXPECT_EQ(next.mStatus, 0) << next.mErr;
  EXPECT_EQ(stat(ran.c_str(), &st), 0) << "the test did not run";
  EXPECT_EQ(next.mErr.rfind("ns-test: left running by an earlier test whose launcher is gone (ended now):\n", 0), 0u)
      << next.mErr;
  EXPECT_NE(next.mErr.find("\nns-test:   " + std::to_string(plsm) + " "), std::string::npos) << next.mErr;
  EXPECT_TRUE(gone(plsm));
  EXPECT_LT(shmget(mKeys[0], 0, 0), 0) << "the store of the ended plsm is still there";
}

}  // namespace
