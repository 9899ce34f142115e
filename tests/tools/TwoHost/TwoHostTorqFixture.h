// The fixture of the tests that run the P-CSCF process on both hosts of a
// two-host site (scripts/site --hosts 2 --torq): host A's `torq` active,
// host B's standby, sipp outside both (UEs on 127.0.0.20, the S-CSCF on
// 127.0.0.30) reaching the cluster address through sld. The site, its
// logs and helpers to register UEs, wait for the pair to settle, kill and
// restart a host's process and read what a host logged.
#ifndef TWOHOSTTORQFIXTURE_H
#define TWOHOSTTORQFIXTURE_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "SiteTestUtil.h"
#include "TorqSiteSipp.h"
#include "TwoHostSecAgree.h"
#include "TwoHostTestUtil.h"

namespace twohosttorq {

using sitetest::alive;
using sitetest::ask;
using sitetest::SiteRun;
using Clock = std::chrono::steady_clock;
// UEs registered through the site: 200 keeps the run near a minute on a
// loaded machine with the sanitizer build.
constexpr int kUes = 200;
// The time bound of a sipp run of UEs.
constexpr int kSippSeconds = 120;
// The registrar's: it holds the registrations through every switch of a
// test.
constexpr int kRegistrarSeconds = 900;

using sitetest::slurp;

// The last n bytes of a file, for failure messages.
inline std::string tail(const std::string& path, size_t n = 12000) {
  const std::string text = slurp(path);
  return "--- " + path + ":\n" + (text.size() > n ? text.substr(text.size() - n) : text);
}

// The first lines of a process log that report a failure, for failure
// messages.
inline std::string failLines(const std::string& path, size_t most = 40) {
  std::ifstream f(path);
  std::string l, out = "--- failures in " + path + ":\n";
  for (size_t n = 0; n < most && std::getline(f, l);)
    if (l.find("FAIL") != std::string::npos || l.find(" CRI ") != std::string::npos) {
      out += l.substr(0, 300) + "\n";
      ++n;
    }
  return out;
}

inline void napMs(int ms) {
  pollfd none = {-1, 0, 0};
  poll(&none, 0, ms);
}

inline long msSince(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

inline size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The requests of a sipp message trace whose start line begins with start,
// each counted once however often it came: a retransmission (sent again
// before its answer came back, as on a loaded machine) is the same text.
inline size_t distinctRequests(const std::string& trace, const std::string& start) {
  std::set<std::string> seen;
  for (size_t at = trace.find(start); at != std::string::npos; at = trace.find(start, at + start.size())) {
    const size_t end = trace.find("\r\n\r\n", at);
    seen.insert(trace.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return seen.size();
}

// sipp's error file says nothing of a message it did not expect.
inline void expectNoUnexpected(const std::string& errFile) {
  const std::string err = slurp(errFile);
  for (const char* what : {"nexpected", "Discarding message", "Aborting call"})
    EXPECT_EQ(err.find(what), std::string::npos) << what << " in " << errFile << ":\n" << err.substr(0, 4000);
}

// The bindings a process found in its shared memory when it went active:
// kept and removed, from its take-over line; -1 until the line is there.
inline bool takeOver(const std::string& log, long* kept, long* removed, int ms) {
  const std::regex line("@@@ STALBE BINDINGs:([0-9]+) \\(UNSTABLE BINDINGs:([0-9]+) REMOVED\\)");
  for (int waited = 0;; waited += 50) {
    const std::string text = slurp(log);
    std::smatch m;
    if (std::regex_search(text, m, line)) {
      *kept = atol(m[1].str().c_str());
      *removed = atol(m[2].str().c_str());
      return true;
    }
    if (waited >= ms) return false;
    napMs(50);
  }
}

inline bool logSays(const std::string& log, const std::string& what, int ms) {
  for (int waited = 0; slurp(log).find(what) == std::string::npos; waited += 100) {
    if (waited >= ms) return false;
    napMs(100);
  }
  return true;
}

// The process's log says its link to its host's IPC relay is up
// (bcmsite::relayLinkUp): its routing questions and the IPsec manager's
// pairs go over it.
inline bool relayUp(const std::string& log, int ms) {
  for (int waited = 0; !bcmsite::relayLinkUp(slurp(log)); waited += 100) {
    if (waited >= ms) return false;
    napMs(100);
  }
  return true;
}

// Binding rows a host's shadow-copy peer recorded as inserted.
inline size_t rowsInserted(const std::string& hostRun) {
  return count(slurp(hostRun + "/dbrm0.rec"), "cmd=1 tbl=\"TBL_PREG_BINDING_1\"");
}

// A number "name=<n>" of a gssb count answer; -1 when it has none.
inline long field(const std::string& answer, const std::string& name) {
  const size_t at = answer.find(" " + name + "=");
  return at == std::string::npos ? -1 : atol(answer.c_str() + at + name.size() + 2);
}

// The replication client commits its changes every 100 ms, and a process
// killed before the commit loses them with it (as it would on any machine).
// Waits until the changes of `from`'s process have stopped for three commit
// periods and every piece its gssb sent has reached the mate's.
inline bool replicated(const std::string& from, const std::string& to) {
  long lastChg = -2;
  for (int i = 0; i < 300; ++i) {
    const std::string a = ask(from, "gssb", "count"), b = ask(to, "gssb", "count");
    const long chg = field(a, "chg"), sent = field(a, "sent"), got = field(b, "got"), drop = field(b, "drop");
    if (chg == lastChg && sent >= 0 && sent == got + drop) return true;
    lastChg = chg;
    napMs(300);
  }
  return false;
}

// Reads and forgets what the stand-ins that print a line per message write
// to their output FIFOs: nobody else reads them during the run, and a full
// FIFO would stall its stand-in (a routing controller that stops answering
// after some hundred requests). Only FIFOs the test asks nothing of.
class FifoDrain {
 public:
  explicit FifoDrain(const std::vector<std::string>& fifos) {
    for (const std::string& f : fifos) {
      const int fd = open(f.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) mFds.push_back(fd);
    }
    mThread = std::thread([this] {
      std::vector<pollfd> p;
      for (int fd : mFds) p.push_back({fd, POLLIN, 0});
      char buf[4096];
      while (!mStop.load()) {
        if (poll(p.data(), p.size(), 100) <= 0) continue;
        for (const pollfd& q : p)
          if ((q.revents & POLLIN) != 0) (void)!read(q.fd, buf, sizeof(buf));
      }
    });
  }
  ~FifoDrain() {
    mStop.store(true);
    mThread.join();
    for (int fd : mFds) close(fd);
  }
  FifoDrain(const FifoDrain&) = delete;
  FifoDrain& operator=(const FifoDrain&) = delete;
  size_t size() const { return mFds.size(); }

 private:
  std::vector<int> mFds;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

// `torq -i 0` started again inside the namespaces of the host that inHost
// runs in, with that host's QZ_HOME and its own log; stopped with SIGINT.
class HostTorq {
 public:
  HostTorq(pid_t inHost, const std::string& hostRun, const std::string& log) {
    const std::string ini = hostRun + "/again.ini";
    std::ofstream(ini) << torqsipp::torqLogIni(log);
    const std::string out = hostRun + "/again.out";
    const twohost::HostEntry host(inHost);
    mPid = fork();
    if (mPid == 0) {
      if (!host.enter()) _exit(126);
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
      }
      setenv("QZ_HOME", (hostRun + "/qz").c_str(), 1);
      setenv("QZ_LOG_LEVEL", ini.c_str(), 1);
      execl(TORQ_EXE, TORQ_EXE, "-i", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~HostTorq() { (void)stop(); }
  HostTorq(const HostTorq&) = delete;
  HostTorq& operator=(const HostTorq&) = delete;
  // SIGINT, then its wait status (-1 when it was not running); SIGKILL
  // after 20 s.
  int stop() {
    if (mPid <= 0) return -1;
    kill(mPid, SIGINT);
    int st = -1;
    for (int i = 0; i < 200 && waitpid(mPid, &st, WNOHANG) == 0; ++i) napMs(100);
    if (kill(mPid, 0) == 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, &st, 0);
    }
    mPid = -1;
    return st;
  }
  pid_t mPid = -1;
};

// The users ue1..ueN for sipp's injection file, from `first` on.
inline std::string users(const std::string& dir, const std::string& name, int first, int last) {
  const std::string path = dir + "/" + name + ".csv";
  std::ofstream f(path);
  f << "SEQUENTIAL\n";
  for (int i = first; i <= last; ++i) f << "ue" << i << ";\n";
  return path;
}

// The S-CSCF where the two-host topology routes.
inline const std::string kScscf = "-i 127.0.0.30 -p 5090";
inline const std::string kUe = "-i 127.0.0.20 -p 5080 -r 50 -l 50 127.0.0.10:5060";
// The sec-agree UEs: a socket per UE address (the injection file's field
// 1), to the plain port or, for their refreshes, to the protected one (a
// call's first message cannot follow a setdest with this transport).
inline const std::string kSecUe = "-t ui -ip_field 1 -max_socket 1024 -p 5080 -r 50 -l 50 127.0.0.10:5060";
inline const std::string kSecUeProtected =
    "-t ui -ip_field 1 -max_socket 1024 -p 5080 -r 50 -l 50 127.0.0.10:5062";

class TwoHostTorq : public ::testing::Test {
 protected:
  void TearDown() override {
    mRegistrar.reset();
    mDrain.reset();
    mSite.reset();
    mTmp.reset();
  }
  // Boots both hosts (the topology sized for `bindings` bindings; edit,
  // when given, rewrites its text first), checks each host's process runs
  // in its own host's namespaces, waits for A's take-over, routes the
  // S-CSCF's domain at both routing controllers and drains the stand-ins'
  // output FIFOs. Skips (with the reason) when namespaces cannot be made.
  void mBoot(unsigned bindings, std::string (*edit)(const std::string&) = nullptr) {
    const std::string why = twohost::namespacesRefused();
    if (!why.empty()) GTEST_SKIP() << "two hosts need IPC and UTS namespaces or the preload library that plays them: " << why;
    mTmp.reset(new twohost::TempDir("/tmp/twohosttorqXXXXXX"));
    ASSERT_FALSE(mTmp->path().empty());
    mDir = mTmp->path();
    mRun = mDir + "/run";
    mRunA = mRun + "/torq-a";
    mRunB = mRun + "/torq-b";
    std::vector<unsigned short> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back(bkt::freePort());
    const unsigned base = 0x5E000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8);
    const std::string topo = mDir + "/torq.topo", rows = mDir + "/site.rows";
    twohost::writeTopo(topo, blocks, base, true, bindings);
    if (edit != nullptr) {
      const std::string text = edit(slurp(topo));
      std::ofstream(topo) << text;
    }
    // The example site's rows: its node's addresses are the cluster's here.
    std::ofstream(rows) << slurp(TORQ_SITE_ROWS);
    setenv("TORQ_TEST_NO_RT", "1", 1);

    // Each host's process logs as the one-host site tests' does
    // (scripts/site keeps a section the log-level file has).
    for (const std::string& h : {mRunA, mRunB}) {
      ASSERT_EQ(system(("mkdir -p '" + h + "/qz/COMMON/config'").c_str()), 0);
      std::ofstream(h + "/qz/COMMON/config/QZ_LOG_LEVEL.ini") << torqsipp::torqLogIni(h + "/torq.log");
    }
    // The process opens the configuration store at its fixed key; each
    // host's store sits there in the host's own namespace.
    mSite.reset(new SiteRun({"--hosts", "2", "-f", topo, "-k", "20481", "-d", mRun, "-b", BUILD_DIR, "--rows", rows,
                             "--sip", "127.0.0.10:5060", "--sip", "127.0.0.10:5070", "--sip", "127.0.0.10:5062",
                             "--torq"}));
    ASSERT_TRUE(mSite->until("site ready")) << mSite->errors() << slurp(mRunA + "/torq.log")
                                            << slurp(mRunB + "/torq.log");
    for (const std::string& l : mSite->mSeen) {
      std::istringstream in(l);
      std::string host, w1, w2, name, pid;
      if (!(in >> host >> w1 >> w2 >> name >> pid) || w1 != "site" || w2 != "started") continue;
      mStarted.push_back(static_cast<pid_t>(atoi(pid.c_str() + 4)));
      if (name == "plsm") mPlsmOf[host] = mStarted.back();
      if (name == "torq") mTorqOf[host] = mStarted.back();
    }
    for (const auto& s : mSite->started()) mStarted.push_back(s.second);  // sld
    ASSERT_EQ(mPlsmOf.size(), 2u);
    ASSERT_EQ(mTorqOf.size(), 2u) << "a torq per host";
    for (const auto& h : mPlsmOf) mIpcNs.insert(twohost::nsOf(h.second, "ipc"));
    ASSERT_EQ(mIpcNs.size(), 2u);
    // Each host's process runs in its host's namespaces, not in the other's.
    EXPECT_EQ(twohost::nsOf(mTorqOf["torq-a"], "ipc"), twohost::nsOf(mPlsmOf["torq-a"], "ipc"));
    EXPECT_EQ(twohost::nsOf(mTorqOf["torq-b"], "ipc"), twohost::nsOf(mPlsmOf["torq-b"], "ipc"));
    const std::string view = ask(mRunA, "hamgr", "view");
    EXPECT_NE(view.find("1:vs-a=ACTIVE"), std::string::npos) << view;
    EXPECT_NE(view.find("2:vs-b=STANDBY"), std::string::npos) << view;
    long kept = -1, removed = -1;
    ASSERT_TRUE(takeOver(mRunA + "/torq.log", &kept, &removed, 60000)) << slurp(mRunA + "/torq.log");
    EXPECT_EQ(kept, 0);
    // The site waits for each process's distributor and HA links, not for
    // its IPC relay link, which a REGISTER needs.
    for (const std::string& h : {mRunA, mRunB})
      ASSERT_TRUE(relayUp(h + "/torq.log", 60000)) << tail(h + "/torq.log");
    for (const std::string& h : {mRunA, mRunB})
      ASSERT_EQ(ask(h, "nrcm0", "rule tran route 127.0.0.30 5090 scscf.ims.test").rfind("ok", 0), 0u) << h;

    std::vector<std::string> chatty = {mRun + "/sld.out"};
    for (const std::string& h : {mRunA, mRunB})
      for (const char* name : {"nrcm0", "nrsh0", "cdrm0", "qmim0", "dbrm0", "dbha0", "cdh", "oamm", "trcb0"})
        if (access((h + "/" + name + ".out").c_str(), F_OK) == 0) chatty.push_back(h + "/" + name + ".out");
    mDrain.reset(new FifoDrain(chatty));
    ASSERT_EQ(mDrain->size(), chatty.size());
    // The IPsec managers are asked for their pairs, so nobody else reads
    // their output; each ask reads past the lines before its answer. Room
    // for the lines of every UE's pair between two asks.
    for (const std::string& h : {mRunA, mRunB}) {
      const int fd = open((h + "/isdh0.out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(fd, 0) << h;
      EXPECT_GE(fcntl(fd, F_SETPIPE_SZ, 1 << 20), 1 << 20) << h;
      close(fd);
    }
  }

  // Kills A's process (SIGKILL) and makes B's cluster active; the time of
  // the kill. B's take-over line is awaited by the caller.
  Clock::time_point mKillAAndSwitchToB() { return mKillAndSwitch("torq-a", mRunB, "1", "2"); }
  // Kills B's process, the one the site started (SIGKILL), and makes A's
  // cluster active; the time of the kill.
  Clock::time_point mKillBAndSwitchToA() { return mKillAndSwitch("torq-b", mRunA, "2", "1"); }
  // Kills the site's process on host `host`, then, through the HA manager
  // of the other host (its run directory otherRun), makes the virtual
  // server `standby` STANDBY and `active` ACTIVE.
  Clock::time_point mKillAndSwitch(const std::string& host, const std::string& otherRun, const std::string& standby,
                                   const std::string& active) {
    const auto killed = Clock::now();
    EXPECT_EQ(kill(mTorqOf[host], SIGKILL), 0);
    mKilled.insert(host);
    EXPECT_EQ(ask(otherRun, "hamgr", "status " + standby + " STANDBY").rfind("ok", 0), 0u);
    EXPECT_EQ(ask(otherRun, "hamgr", "status " + active + " ACTIVE").rfind("ok", 0), 0u);
    return killed;
  }

  // Starts A's process again (standby, its log at againLog) once A's HA
  // manager has forgotten the killed one, and waits until it is in service,
  // its IPC relay link is up and it is known to the HA manager.
  void mRestartA(const std::string& againLog, std::unique_ptr<HostTorq>* again) {
    mRestart("torq-a", mRunA, againLog, again);
  }
  // The same on the host `host` (its run directory hostRun).
  void mRestart(const std::string& host, const std::string& hostRun, const std::string& againLog,
                std::unique_ptr<HostTorq>* again) {
    std::string clients;
    for (int i = 0; i < 200 && (clients = ask(hostRun, "hamgr", "clients")) != "ok 1"; ++i) napMs(100);
    ASSERT_EQ(clients, "ok 1") << host << "'s manager still counts the killed process";
    again->reset(new HostTorq(mPlsmOf[host], hostRun, againLog));
    ASSERT_TRUE(logSays(againLog, "<bcmSldcEventHandler> : In Service", 120000)) << slurp(againLog);
    ASSERT_TRUE(relayUp(againLog, 60000)) << tail(againLog);
    for (int i = 0; i < 300 && (clients = ask(hostRun, "hamgr", "clients")) != "ok 2"; ++i) napMs(100);
    ASSERT_EQ(clients, "ok 2") << slurp(againLog);
    EXPECT_EQ(slurp(againLog).find("STALBE BINDINGs"), std::string::npos) << host << " came back active";
  }

  // Makes A's cluster active again; the time of the switch.
  Clock::time_point mSwitchBackToA() {
    const auto back = Clock::now();
    EXPECT_EQ(ask(mRunA, "hamgr", "status 2 STANDBY").rfind("ok", 0), 0u);
    EXPECT_EQ(ask(mRunA, "hamgr", "status 1 ACTIVE").rfind("ok", 0), 0u);
    return back;
  }

  // Stops the site with SIGTERM, as --stop does (processes started again
  // by the test stopped before): status 0, no process left in either
  // host's namespaces, and on its standard error only its own lines, one
  // for each process of the site the test killed (the stop goes B first),
  // never a job notice of the shell (a "line N:" and the script text that
  // started the process).
  void mStopSite() {
    mDrain.reset();
    EXPECT_EQ(kill(mSite->mPid, SIGTERM), 0);
    EXPECT_EQ(mSite->wait(), 0);
    mSite->drain();
    EXPECT_FALSE(mSite->mSeen.empty() || mSite->mSeen.back() != "site down");
    std::string ended;
    for (const char* host : {"torq-b", "torq-a"})
      if (mKilled.count(host) != 0)
        ended += std::string("site: ") + host + ": torq (pid " + std::to_string(mTorqOf[host]) +
                 ") had ended before the stop\n";
    const std::string err = mSite->errors();
    EXPECT_EQ(err, ended);
    EXPECT_EQ(err.find(": line "), std::string::npos) << err;
    mSite.reset();
    for (pid_t pid : mStarted) EXPECT_FALSE(alive(pid)) << pid;
    EXPECT_TRUE(twohost::inNamespaces(mIpcNs).empty()) << "a process is left in a host's namespace";
  }

  // The UEs run a scenario file of scripts/sipp through the active host
  // while the registrar answers, -m mUeCount: the first UE alone (the time
  // from `since` to its answer is returned, -1 on failure), then the
  // others; what the registrar received and sent meanwhile in mAtScscf. A
  // UE keeps its Call-ID from one phase to the next, as a UE keeps it
  // through a boot cycle (a new one would be a new registration): the UEs
  // of the first run get "one-<n>@<address>", the others
  // "all-<n>@<address>". The registrar (restart-scscf.xml), started by the
  // first run, holds every registration it accepted until mEndRegistrar:
  // it answers a refresh 200 only when the node's Path names the binding of
  // the registration, and challenges a REGISTER the node sends for a new
  // one.
  long mUes(const std::string& phase, const std::string& ueFile, Clock::time_point since) {
    if (!mRegistrar)  // no end of its own: the last -m wins over the one Sipp puts first
      mRegistrar.reset(new torqsipp::Sipp(mDir, "registrar", torqsipp::file("restart-scscf.xml"),
                                          kScscf + " -m 1000000", kRegistrarSeconds));
    const size_t from = mRegistrar->messages().size();
    long firstMs = -1;
    {
      torqsipp::Sipp first(mDir, "ue-" + phase + "-1", torqsipp::file(ueFile),
                           "-inf " + mUsers(phase + "-1", 1, 1) + " -cid_str one-%u@%s -m 1 " + mUeArgs(),
                           kSippSeconds);
      const int st = first.wait();
      EXPECT_EQ(st, 0) << phase << ": " << first.out() << first.messages();
      if (st == 0) firstMs = msSince(since);
    }
    torqsipp::Sipp rest(mDir, "ue-" + phase, torqsipp::file(ueFile),
                        "-inf " + mUsers(phase, 2, mUeCount) + " -cid_str all-%u@%s -m " +
                            std::to_string(mUeCount - 1) + " " + mUeArgs(),
                        kSippSeconds);
    EXPECT_EQ(rest.wait(), 0) << phase << ": " << rest.out();
    mAtScscf = mRegistrar->messages().substr(from);
    expectNoUnexpected(mDir + "/registrar.err");
    return firstMs;
  }
  // The registrar's port is free again (for the S-CSCF of calls).
  void mEndRegistrar() { mRegistrar.reset(); }
  // Every sec-agree UE refreshes once through the protected port
  // (restart-ue-refresh.xml, the node's Security-Server of its registration
  // repeated); the registrar sees one REGISTER per UE and answers it
  // without a challenge: the node took each for a refresh of the binding
  // the registration made.
  long mRefreshAll(const std::string& phase, Clock::time_point since) {
    EXPECT_TRUE(mSecAgree) << "the refreshes are those of sec-agree UEs";
    mRefreshing = true;
    const long ms = mUes(phase, "restart-ue-refresh.xml", since);
    mRefreshing = false;
    EXPECT_EQ(distinctRequests(mAtScscf, "REGISTER sip:"), static_cast<size_t>(mUeCount))
        << phase << ", " << count(mAtScscf, "REGISTER sip:") << " sent";
    EXPECT_EQ(count(mAtScscf, "SIP/2.0 401"), 0u) << phase << ": a refresh was challenged";
    // The registrar sees the cluster's address, never a host's own.
    EXPECT_EQ(mAtScscf.find("127.0.0.11"), std::string::npos) << phase;
    return ms;
  }

  // The UEs' injection file and sipp arguments: plain UEs share the UE
  // address; sec-agree ones have their own.
  std::string mUsers(const std::string& name, int first, int last) const {
    return mSecAgree ? secUsers(mDir, name, first, last, mServer) : users(mDir, name, first, last);
  }
  const std::string& mUeArgs() const { return !mSecAgree ? kUe : mRefreshing ? kSecUeProtected : kSecUe; }

  int mUeCount = kUes;
  bool mSecAgree = false;
  bool mRefreshing = false;  // the UEs' REGISTERs are refreshes
  ServerSides mServer;  // the node's Security-Server of each sec-agree UE
  std::unique_ptr<twohost::TempDir> mTmp;
  std::string mDir, mRun, mRunA, mRunB, mAtScscf;
  std::unique_ptr<SiteRun> mSite;
  std::unique_ptr<FifoDrain> mDrain;
  std::unique_ptr<torqsipp::Sipp> mRegistrar;
  std::map<std::string, pid_t> mPlsmOf, mTorqOf;
  std::set<std::string> mKilled;  // hosts whose site-started torq the test killed
  std::vector<pid_t> mStarted;
  std::set<std::string> mIpcNs;
};

}  // namespace twohosttorq

#endif
