// scripts/site as its users run it: a small one-host site (plsm, hamgr,
// icsm, one relay, gssb, cdh as LCDH, oamm, one trace block) booted from a
// topology with keys and ports of this test, stopped from outside with
// --stop or by the end of its input; and the boots that must fail, each
// with the stand-in it names, everything started stopped again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "SiteTestUtil.h"

namespace {

using sitetest::alive;
using sitetest::ask;
using sitetest::Lines;
using sitetest::SiteRun;
using sitetest::slurp;
using sitetest::startedIn;

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/sitetestXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    mRun = mDir + "/run";
    // Keys of this process only.
    for (unsigned i = 0; i < kKeys; ++i) mKeys[i] = keyOf(getpid(), i);
    // One block of eight ports, held by this process.
    mTopo = write("site.topo", sitetest::smallSiteTopology(mKeys, bkt::freePort()));
  }
  void TearDown() override {
    // A fake site an assertion left running (it is no child of this
    // process, so it is known by its command line).
    if (mFake > 0) {
      std::string cmd;
      std::getline(std::ifstream("/proc/" + std::to_string(mFake) + "/cmdline"), cmd);
      if (cmd.find(mDir + "/fake/site") != std::string::npos) kill(mFake, SIGKILL);
    }
    for (unsigned i = 0; i < kKeys; ++i) {
      const int shm = shmget(mKeys[i], 0, 0);
      if (shm >= 0) shmctl(shm, IPC_RMID, nullptr);
      const int sem = semget(mKeys[i], 0, 0);
      if (sem >= 0) semctl(sem, 0, IPC_RMID);
    }
    const std::string rm = "rm -rf '" + mDir + "'";
    EXPECT_EQ(system(rm.c_str()), 0);
  }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = mDir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::vector<std::string> args(const std::vector<std::string>& more) {
    std::vector<std::string> a = {"-f", mTopo, "-k", std::to_string(mKeys[0]), "-d", mRun, "-b", BUILD_DIR};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // scripts/site detached (without --foreground), from a caller whose
  // input is closed, env (shell assignments) in its environment: its exit
  // status, its standard output in *out, its errors in *err.
  int mDetached(const std::vector<std::string>& more, std::string* out, std::string* err, const std::string& env = "") {
    std::string cmd = env + " '" SITE_SCRIPT "'";
    for (const std::string& a : args(more)) cmd += " '" + a + "'";
    cmd += " </dev/null 2>'" + mDir + "/detached.err'";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    out->clear();
    for (char buf[256]; fgets(buf, sizeof(buf), p) != nullptr;) *out += buf;
    const int st = pclose(p);
    std::ifstream f(mDir + "/detached.err");
    std::stringstream ss;
    ss << f.rdbuf();
    *err = ss.str();
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // A build tree (mDir/name) of links to this one's stand-ins, whose trcb
  // is instead the shell script `trcb` (it must print "trcb ready").
  std::string buildWithTrcb(const std::string& trcb, const std::string& name = "build") {
    const std::string build = mDir + "/" + name;
    for (const char* t : {"plsm", "hamgr", "icsm", "icrd", "gssb", "cdh", "oamm", "siterelay", "trcb"}) {
      const std::string d = build + "/tools/" + t;
      if (system(("mkdir -p " + d).c_str()) != 0) return "";
      const std::string exe = d + "/" + t;
      if (std::string(t) == "trcb") {
        std::ofstream(exe) << "#!/bin/bash\n" << trcb;
        chmod(exe.c_str(), 0755);
      } else if (symlink((std::string(BUILD_DIR) + "/tools/" + t + "/" + t).c_str(), exe.c_str()) != 0) {
        return "";
      }
    }
    return build;
  }
  // The site detached, booted from buildWithTrcb(trcb): the pids of its
  // eight stand-ins in *pids.
  void bootWithTrcb(const std::string& trcb, std::vector<pid_t>* pids) {
    const std::string build = buildWithTrcb(trcb);
    ASSERT_FALSE(build.empty());
    std::string out, err;
    ASSERT_EQ(mDetached({"-b", build}, &out, &err), 0) << out << err;
    *pids = startedIn(out);
    ASSERT_EQ(pids->size(), 8u) << out;
  }
  // A `torq` started by hand on the site of QZ_HOME home (a copy of sleep
  // named so), a child of the test, SIGINT ignored or not.
  pid_t handStartedTorq(const std::string& home, bool ignoreInt) {
    if (system(("test -x '" + mDir + "/torq' || cp /bin/sleep '" + mDir + "/torq'").c_str()) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGINT, ignoreInt ? SIG_IGN : SIG_DFL);  // a launcher's shell may have left it ignored
      setenv("QZ_HOME", home.c_str(), 1);
      execl((mDir + "/torq").c_str(), "torq", "600", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  pid_t sitePid() const {
    pid_t site = 0;
    std::ifstream(mRun + "/site.pid") >> site;
    return site;
  }

  // The keys of the test process pid: 0x5B, its pid, a running number.
  static key_t keyOf(pid_t pid, unsigned i) {
    return static_cast<key_t>(0x5B000000u | ((static_cast<unsigned>(pid) & 0xFFFFu) << 8) | i);
  }

  // No stand-in of the run, no segment or semaphore set of the site's keys
  // is left.
  void expectGone(const SiteRun& run) {
    for (const auto& s : run.started()) EXPECT_FALSE(alive(s.second)) << s.first << " pid " << s.second;
    for (unsigned i = 0; i < kKeys; ++i) {
      EXPECT_LT(shmget(mKeys[i], 0, 0), 0) << "segment of key " << mKeys[i];
      EXPECT_LT(semget(mKeys[i], 0, 0), 0) << "semaphore set of key " << mKeys[i];
    }
  }

  // Nothing is left of a detached site: its shell (once the process that
  // inherited it has reaped it), its stand-ins, its keys' segments and
  // semaphore sets.
  void expectDetachedGone(pid_t site, const std::vector<pid_t>& pids) {
    for (int i = 0; i < 100 && alive(site); ++i) usleep(100000);
    EXPECT_FALSE(alive(site));
    for (pid_t p : pids) EXPECT_FALSE(alive(p)) << p;
    for (unsigned i = 0; i < kKeys; ++i) {
      EXPECT_LT(shmget(mKeys[i], 0, 0), 0) << "segment of key " << mKeys[i];
      EXPECT_LT(semget(mKeys[i], 0, 0), 0) << "semaphore set of key " << mKeys[i];
    }
  }

  static constexpr unsigned kKeys = 8;  // 0 the store, 1..7 the topology's
  key_t mKeys[kKeys];
  pid_t mFake = -1;  // the fake site of the stop test
  std::string mDir, mRun, mTopo;
};

TEST_F(SiteTest, BootsInOrderServesThroughFifosAndStopsFromOutside) {
  // Segments the framework and the OAM agent would leave behind: one under
  // a shmkey line, a semaphore set under the semkey line.
  const int shm = shmget(mKeys[6], 4096, IPC_CREAT | IPC_EXCL | 0600);
  const int sem = semget(mKeys[7], 1, IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_GE(shm, 0);
  ASSERT_GE(sem, 0);

  SiteRun site(args({"--active", "vs-a"}));
  ASSERT_TRUE(site.until("site ready")) << site.errors();
  EXPECT_EQ(site.names(), (std::vector<std::string>{"plsm", "hamgr", "icsm", "icrd0", "gssb", "cdh", "oamm", "trcb0"}));

  EXPECT_EQ(ask(mRun, "plsm", "ping"), "ok");
  const std::string status = ask(mRun, "hamgr", "get 1");
  EXPECT_EQ(status.rfind("ok ", 0), 0u) << status;
  EXPECT_NE(status.find("ACTIVE"), std::string::npos) << status;
  std::ifstream ini(mRun + "/qz/COMMON/config/OAM_CFG.ini");
  std::stringstream cfg;
  cfg << ini.rdbuf();
  EXPECT_NE(cfg.str().find("IF_TCP"), std::string::npos) << cfg.str();
  EXPECT_NE(cfg.str().find("CMIF"), std::string::npos) << cfg.str();
  struct stat st;
  EXPECT_EQ(stat((mRun + "/qz/COMMON/data/FLT_THRESHOLD_PROFILE.data").c_str(), &st), 0);
  EXPECT_EQ(stat((mRun + "/qz/COMMON/data/FLT_EVENT_PROFILE.data").c_str(), &st), 0);

  // A second site in the same directory is refused and leaves the first up.
  {
    SiteRun again(args({}));
    EXPECT_EQ(again.wait(), 1);
    EXPECT_NE(again.errors().find("runs in " + mRun + " already"), std::string::npos);
    EXPECT_EQ(ask(mRun, "plsm", "ping"), "ok");
  }

  // A torq started again by hand on this site (its QZ_HOME the site's) is
  // ended by the stop; one of another site is not.
  // This one stays a zombie until the test reaps it below: ended, which
  // the stop must see without waiting for it.
  const pid_t ours = handStartedTorq(mRun + "/qz", false), theirs = handStartedTorq(mDir + "/other/qz", false);
  ASSERT_GT(ours, 0);
  ASSERT_GT(theirs, 0);

  SiteRun stop({"--stop", "-d", mRun});
  EXPECT_TRUE(stop.until("site down")) << stop.errors();
  EXPECT_EQ(stop.wait(), 0);
  EXPECT_TRUE(site.until("site down")) << site.errors();
  EXPECT_EQ(site.wait(), 0);
  EXPECT_EQ(site.errors(), "");  // no process taken for one that ignored its signal
  expectGone(site);
  EXPECT_TRUE(testchild::endedWithin(ours, 5000)) << "the site's torq outlived its stop";
  EXPECT_FALSE(testchild::endedWithin(theirs, 0)) << "another site's torq was ended";
  const int ended = testchild::end(ours, SIGKILL, 1000);
  EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == SIGINT) << ended;
  testchild::end(theirs, SIGKILL, 1000);
  EXPECT_NE(stat(mRun.c_str(), &st), -1);
  EXPECT_EQ(stat((mRun + "/site.pid").c_str(), &st), -1);

  // Nothing runs there any more.
  SiteRun stale({"--stop", "-d", mRun});
  EXPECT_EQ(stale.wait(), 1);
  EXPECT_NE(stale.errors().find("no site"), std::string::npos);

  // A pid file left by a site that was killed hard names a process that is
  // gone: the one line that says so, no shell complaint about its /proc
  // entry beside it.
  const pid_t gone = fork();
  ASSERT_NE(gone, -1);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  std::ofstream(mRun + "/site.pid") << gone << "\n";
  SiteRun killed({"--stop", "-d", mRun});
  EXPECT_EQ(killed.wait(), 1);
  EXPECT_EQ(killed.errors(), "site: no site running in " + mRun + " (stale pid " + std::to_string(gone) + ")\n");

  // A site that ends on SIGTERM without writing its status (killed hard
  // while stopping): "site down", status 1, and nothing on standard error.
  const std::string fake = mDir + "/fake/site";
  ASSERT_EQ(system(("mkdir -p " + mDir + "/fake").c_str()), 0);
  // It naps on the run directory's FIFO, as a site does, until the FIFO is
  // gone.
  std::ofstream(fake) << "trap 'exit 0' TERM\nexec 3<>" << mRun << "/.nap || exit 1\nwhile [[ -p " << mRun
                      << "/.nap ]]; do read -r -t 0.1 -u 3 _; done\n";
  // Started through a shell that ends at once, so init reaps it when it goes.
  const std::string pidFile = mDir + "/fake/pid";
  ASSERT_EQ(system(("mkfifo " + mRun + "/.nap && (bash " + fake + " </dev/null >/dev/null 2>&1 & echo $! >" +
                    pidFile + ")")
                       .c_str()),
            0);
  pid_t fakePid = 0;
  std::ifstream(pidFile) >> fakePid;
  ASSERT_GT(fakePid, 0);
  mFake = fakePid;
  // A site clears the status of its run before it starts.
  std::remove((mRun + "/site.status").c_str());
  std::ofstream(mRun + "/site.pid") << fakePid << "\n";
  SiteRun unfinished({"--stop", "-d", mRun});
  EXPECT_TRUE(unfinished.until("site down")) << unfinished.errors();
  EXPECT_EQ(unfinished.wait(), 1);
  EXPECT_EQ(unfinished.errors(), "");
  // Ended; the process that inherited it reaps it in its own time.
  for (int i = 0; i < 100 && alive(fakePid); ++i) usleep(100000);
  EXPECT_FALSE(alive(fakePid));
}

// Without --foreground, from a caller whose input is closed: the command
// returns 0 after "site ready", the site running on in a session of its
// own; a stand-in's lines go to its log in the run directory (plsm answers
// a command there); --stop ends it and leaves nothing. A detached boot that
// fails returns 1 with the reason on standard error and leaves nothing
// either.
TEST_F(SiteTest, DetachedSiteRunsUntilStopAndAFailedOneReturnsItsReason) {
  // Whatever fails below, the site goes.
  const sitetest::StopAtEnd stopAtEnd(mRun);
  std::string out, err;
  ASSERT_EQ(mDetached({"--active", "vs-a"}, &out, &err), 0) << out << err;
  EXPECT_EQ(out.substr(out.size() - std::min<size_t>(out.size(), 11)), "site ready\n") << out;
  const std::vector<pid_t> pids = startedIn(out);
  ASSERT_EQ(pids.size(), 8u) << out;
  pid_t site = 0;
  std::ifstream(mRun + "/site.pid") >> site;
  ASSERT_GT(site, 0);
  EXPECT_TRUE(alive(site));
  EXPECT_NE(getsid(site), getsid(0));
  for (pid_t p : pids) EXPECT_TRUE(alive(p)) << p;
  {
    std::ofstream(mRun + "/plsm.in") << "ping" << std::endl;
    std::string log;
    for (int i = 0; i < 100 && log.find("ok") == std::string::npos; ++i) {
      usleep(100000);
      std::ifstream f(mRun + "/plsm.log");
      std::stringstream ss;
      ss << f.rdbuf();
      log = ss.str();
    }
    EXPECT_EQ(log, "ok\n");
  }
  SiteRun stop({"--stop", "-d", mRun});
  EXPECT_TRUE(stop.until("site down")) << stop.errors();
  EXPECT_EQ(stop.wait(), 0);
  expectDetachedGone(site, pids);

  const std::string badRows = write("bad.rows", "NO_SUCH_TABLE C_VALUE=1\n");
  EXPECT_EQ(mDetached({"--rows", badRows, "--without", "gssb"}, &out, &err), 1) << out << err;
  EXPECT_NE(err.find("cdh ended before it was ready (exit 2)"), std::string::npos) << err;
  EXPECT_EQ(out.substr(out.size() - std::min<size_t>(out.size(), 10)), "site down\n") << out;
  for (pid_t p : startedIn(out)) EXPECT_FALSE(alive(p)) << p;
  for (unsigned i = 0; i < kKeys; ++i) EXPECT_LT(shmget(mKeys[i], 0, 0), 0) << "segment of key " << mKeys[i];
}

// A case that fails with its detached site up, run in a child process of
// this one (so in this PID namespace, if any, which its end does not end):
// it fails, and nothing of its site is left, no stand-in, no segment or
// semaphore set of its keys, no run directory. The child is this case
// again, told by the environment to boot its site and fail.
TEST_F(SiteTest, AFailedCaseLeavesNothingOfItsDetachedSite) {
  if (getenv("SITE_TEST_FAIL_WITH_THE_SITE_UP") != nullptr) {
    const sitetest::StopAtEnd stopAtEnd(mRun);
    std::string out, err;
    ASSERT_EQ(mDetached({"--active", "vs-a"}, &out, &err), 0) << out << err;
    pid_t site = 0;
    std::ifstream(mRun + "/site.pid") >> site;
    printf("run %s\nsite started site pid=%d\n%s", mRun.c_str(), static_cast<int>(site), out.c_str());
    fflush(stdout);
    FAIL() << "failing on purpose with the site up";
  }
  std::string self(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", &self[0], self.size() - 1);
  ASSERT_GT(n, 0);
  self.resize(static_cast<size_t>(n));
  const std::string out = mDir + "/child.out";
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) _exit(126);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    setenv("SITE_TEST_FAIL_WITH_THE_SITE_UP", "1", 1);
    execl(self.c_str(), self.c_str(), "--gtest_filter=SiteTest.AFailedCaseLeavesNothingOfItsDetachedSite",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = -1;
  ASSERT_EQ(waitpid(child, &st, 0), child);
  std::ifstream f(out);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string said = ss.str();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st << "\n" << said;
  EXPECT_NE(said.find("failing on purpose with the site up"), std::string::npos) << said;
  // The site and its eight stand-ins; the last may still be reaped.
  const std::vector<pid_t> pids = startedIn(said);
  EXPECT_EQ(pids.size(), 9u) << said;
  for (pid_t p : pids) {
    for (int i = 0; i < 100 && alive(p); ++i) usleep(100000);
    EXPECT_FALSE(alive(p)) << p << " left running\n" << said;
  }
  for (unsigned i = 0; i < kKeys; ++i) {
    EXPECT_LT(shmget(keyOf(child, i), 0, 0), 0) << "segment of key " << keyOf(child, i);
    EXPECT_LT(semget(keyOf(child, i), 0, 0), 0) << "semaphore set of key " << keyOf(child, i);
  }
  const size_t at = said.find("run /tmp/sitetest");
  ASSERT_NE(at, std::string::npos) << said;
  const std::string run = said.substr(at + 4, said.find('\n', at) - at - 4);
  struct stat gone;
  EXPECT_NE(stat(run.c_str(), &gone), 0) << run << " left";
}

// Boots that stop short: what they print, how they end, what they started.
TEST_F(SiteTest, PartialAndFailedBoots) {
  // A build tree that lacks gssb: links to the others.
  const std::string build = mDir + "/build";
  for (const char* t : {"plsm", "hamgr", "icsm", "icrd", "cdh", "oamm", "trcb"}) {
    const std::string d = build + "/tools/" + t;
    ASSERT_EQ(system(("mkdir -p " + d).c_str()), 0);
    ASSERT_EQ(symlink((std::string(BUILD_DIR) + "/tools/" + t + "/" + t).c_str(), (d + "/" + t).c_str()), 0);
  }
  const std::string badRows = write("bad.rows", "NO_SUCH_TABLE C_VALUE=1\n");
  const std::string badTopo = write("bad.topo", "host 1 @local\ninst 1 7 0\n");
  // A trace block that dies of SIGKILL before it is ready.
  const std::string killedTrcb = buildWithTrcb("kill -KILL $$\n", "killed");
  ASSERT_FALSE(killedTrcb.empty());
  struct Case {
    const char* mWhat;
    std::vector<std::string> mArgs;
    bool mReady;                      // "site ready" printed
    int mStatus;                      // exit status
    std::vector<std::string> mNames;  // stand-ins that got ready
    bool mDown;                       // ends with "site down" (something was started)
    const char* mError;               // part of standard error
  };
  const Case cases[] = {
      {"up to icsm, stopped by the end of input", args({"--upto", "icsm"}), true, 0, {"plsm", "hamgr", "icsm"}, true,
       ""},
      {"steps left out, up to one stand-in", args({"--without", "icrd,gssb", "--upto", "hamgr"}), true, 0,
       {"plsm", "hamgr"}, true, ""},
      {"missing stand-in: nothing starts", {"-f", mTopo, "-k", std::to_string(mKeys[0]), "-d", mRun, "-b", build},
       false, 1, {}, false, "stand-in gssb missing"},
      {"cdh refuses its rows: what started is stopped", args({"--rows", badRows, "--without", "gssb"}), false, 1,
       {"plsm", "hamgr", "icsm", "icrd0"}, true, "cdh ended before it was ready (exit 2)"},
      {"plsm refuses the topology", {"-f", badTopo, "-k", std::to_string(mKeys[0]), "-d", mRun, "-b", BUILD_DIR},
       false, 1, {}, true, "plsm ended before it was ready (exit 2)"},
      {"trcb killed before it was ready", args({"-b", killedTrcb}), false, 1,
       {"plsm", "hamgr", "icsm", "icrd0", "gssb", "cdh", "oamm"}, true, "trcb0 ended before it was ready (exit 137)"},
      {"unknown name for --upto", args({"--upto", "nrcm"}), false, 2, {}, false, "--upto: no stand-in or step nrcm"},
      {"an option without its value", {"-d", mRun, "-f"}, false, 2, {}, false, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    SiteRun run(c.mArgs);
    EXPECT_EQ(run.until("site ready"), c.mReady);
    run.endInput();
    EXPECT_EQ(run.wait(), c.mStatus);
    run.drain();
    EXPECT_EQ(run.names(), c.mNames);
    const std::string err = run.errors();
    EXPECT_NE(err.find(c.mError), std::string::npos) << err;
    // The site's words only: no job notice of its shell, no line said twice.
    EXPECT_EQ(err.find(": line "), std::string::npos) << err;
    EXPECT_EQ(err.find("had ended before the stop"), std::string::npos) << err;
    EXPECT_EQ(!run.mSeen.empty() && run.mSeen.back() == "site down", c.mDown);
    expectGone(run);
  }
}

// A site whose shell keeps SIGCHLD blocked (as bash 5.2 can leave it after a
// short `read -t`) reaps no stand-in until it waits for it by name: every
// stand-in it stops lingers as a zombie, which `kill -0` still finds. Its
// stop must see each as ended: within seconds, no process reported killed,
// status 0, nothing left. The detached site's relay carries its stand-ins'
// lines whole and in order all the while.
TEST_F(SiteTest, AStopSeesAnEndedStandInThoughTheShellHasNotReapedIt) {
  const sitetest::StopAtEnd stopAtEnd(mRun);
  std::string out, err;
  ASSERT_EQ(mDetached({"--active", "vs-a"}, &out, &err, "LD_PRELOAD='" CHLDSHIM_LIB "'"), 0) << out << err;
  const std::vector<pid_t> pids = startedIn(out);
  ASSERT_EQ(pids.size(), 8u) << out;
  const pid_t site = sitePid();
  ASSERT_GT(site, 0);
  {
    std::istringstream status(slurp("/proc/" + std::to_string(site) + "/status"));
    unsigned long long blocked = 0;
    for (std::string l; std::getline(status, l);)
      if (l.rfind("SigBlk:", 0) == 0) blocked = std::stoull(l.substr(7), nullptr, 16);
    ASSERT_NE(blocked & (1ull << (SIGCHLD - 1)), 0u) << "the site's shell does not hold SIGCHLD blocked";
  }

  // 2000 answers of plsm through the relay: whole lines, in order, none lost.
  constexpr int kPings = 2000;
  {
    std::ofstream in(mRun + "/plsm.in");
    for (int i = 0; i < kPings; ++i) in << "ping\n";
  }
  std::string log;
  for (int i = 0; i < 600; ++i) {
    log = slurp(mRun + "/plsm.log");
    if (std::count(log.begin(), log.end(), '\n') >= kPings) break;
    usleep(100000);
  }
  std::string expected;
  for (int i = 0; i < kPings; ++i) expected += "ok\n";
  EXPECT_EQ(log, expected);

  const auto before = std::chrono::steady_clock::now();
  SiteRun stop({"--stop", "-d", mRun});
  EXPECT_TRUE(stop.until("site down")) << stop.errors();
  EXPECT_EQ(stop.wait(), 0);
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - before);
  // Each stand-in taken for one that ignored SIGTERM costs 10 s: eight of
  // them 80 s and more. A stop that sees them end takes a few seconds,
  // still far below that on a loaded machine.
  EXPECT_LT(took.count(), 30) << "the stop took " << took.count() << " s";
  EXPECT_EQ(stop.errors(), "");
  EXPECT_EQ(slurp(mRun + "/site.err"), "");
  expectDetachedGone(site, pids);
}

// A process that really ignores its signal is killed, and the line names
// the signal it was sent: SIGTERM for a stand-in, SIGINT for a `torq`. The
// detached site's --stop passes its lines on and returns the site's status.
TEST_F(SiteTest, AProcessThatIgnoresItsSignalIsKilledWithALineNamingIt) {
  const sitetest::StopAtEnd stopAtEnd(mRun);
  std::vector<pid_t> pids;
  ASSERT_NO_FATAL_FAILURE(bootWithTrcb("trap '' TERM\necho 'trcb ready'\nexec sleep 600\n", &pids));
  const pid_t torq = handStartedTorq(mRun + "/qz", true);
  ASSERT_GT(torq, 0);

  SiteRun stop({"--stop", "-d", mRun});
  EXPECT_TRUE(stop.until("site down")) << stop.errors();
  EXPECT_EQ(stop.wait(), 0);
  EXPECT_EQ(stop.errors(), "site: torq (pid " + std::to_string(torq) + ") ignored SIGINT: killed\n" +
                               "site: trcb0 (pid " + std::to_string(pids.back()) + ") ignored SIGTERM: killed\n");
  const int ended = testchild::end(torq, 0, 5000);
  EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == SIGKILL) << ended;
  for (pid_t p : pids) EXPECT_FALSE(alive(p)) << p;
  for (unsigned i = 0; i < kKeys; ++i) EXPECT_LT(shmget(mKeys[i], 0, 0), 0) << "segment of key " << mKeys[i];
}

// Stand-ins that died of a signal while the site ran (one killed with -9,
// one by SIGHUP; bash reports both as jobs): the stop names each in one
// line of its own, sends it nothing and says nothing else, on a detached
// site's --stop (and in its site.err) as on a --foreground site's standard
// error: no job notice of the shell. Status 0, nothing left.
TEST_F(SiteTest, StandInsThatDiedBeforeTheStopAreNamedOnceAndNoJobNotice) {
  const std::string build = buildWithTrcb("echo 'trcb ready'\nexec sleep 600\n");
  ASSERT_FALSE(build.empty());
  const auto killBoth = [](pid_t oamm, pid_t trcb) {
    ASSERT_EQ(kill(oamm, SIGKILL), 0);
    ASSERT_EQ(kill(trcb, SIGHUP), 0);
    for (int i = 0; i < 100 && (alive(oamm) || alive(trcb)); ++i) usleep(100000);
    ASSERT_FALSE(alive(oamm));
    ASSERT_FALSE(alive(trcb));
  };
  const auto said = [](pid_t oamm, pid_t trcb) {
    // In reverse order of their start, as the stop goes.
    return "site: trcb0 (pid " + std::to_string(trcb) + ") had ended before the stop\n" +
           "site: oamm (pid " + std::to_string(oamm) + ") had ended before the stop\n";
  };
  {
    SCOPED_TRACE("detached");
    const sitetest::StopAtEnd stopAtEnd(mRun);
    std::string out, err;
    ASSERT_EQ(mDetached({"-b", build}, &out, &err), 0) << out << err;
    const std::vector<pid_t> pids = startedIn(out);
    ASSERT_EQ(pids.size(), 8u) << out;
    const pid_t site = sitePid();
    ASSERT_NO_FATAL_FAILURE(killBoth(pids[6], pids[7]));
    SiteRun stop({"--stop", "-d", mRun});
    EXPECT_TRUE(stop.until("site down")) << stop.errors();
    EXPECT_EQ(stop.wait(), 0);
    EXPECT_EQ(stop.errors(), said(pids[6], pids[7]));
    EXPECT_EQ(slurp(mRun + "/site.err"), said(pids[6], pids[7]));
    expectDetachedGone(site, pids);
  }
  {
    SCOPED_TRACE("--foreground");
    SiteRun site(args({"-b", build}));
    ASSERT_TRUE(site.until("site ready")) << site.errors();
    const auto started = site.started();
    ASSERT_EQ(started.size(), 8u);
    ASSERT_NO_FATAL_FAILURE(killBoth(started[6].second, started[7].second));
    site.endInput();
    EXPECT_EQ(site.wait(), 0);
    site.drain();
    ASSERT_FALSE(site.mSeen.empty());
    EXPECT_EQ(site.mSeen.back(), "site down");
    EXPECT_EQ(site.errors(), said(started[6].second, started[7].second));
    expectGone(site);
  }
}

// A site killed hard (kill -9) stops nothing itself: its stand-ins that
// watch their parent end, but a process that does not (here a trcb that
// only sleeps; `torq` is one) and the segments outlive it. --stop then ends
// what it started and removes the topology's segments and semaphore sets,
// says so, and returns 1.
TEST_F(SiteTest, StopOfASiteKilledHardEndsWhatItStartedAndRemovesItsSegments) {
  const sitetest::StopAtEnd stopAtEnd(mRun);
  std::vector<pid_t> pids;
  ASSERT_NO_FATAL_FAILURE(bootWithTrcb("echo 'trcb ready'\nexec sleep 600\n", &pids));
  // What the framework and the OAM agent leave behind them.
  ASSERT_GE(shmget(mKeys[6], 4096, IPC_CREAT | IPC_EXCL | 0600), 0);
  ASSERT_GE(semget(mKeys[7], 1, IPC_CREAT | IPC_EXCL | 0600), 0);
  const pid_t site = sitePid();
  ASSERT_GT(site, 0);
  ASSERT_EQ(kill(site, SIGKILL), 0);
  for (int i = 0; i < 100 && alive(site); ++i) usleep(100000);
  ASSERT_FALSE(alive(site));
  ASSERT_TRUE(alive(pids.back())) << "trcb0 ended with the site";

  SiteRun stop({"--stop", "-d", mRun});
  EXPECT_TRUE(stop.until("site down")) << stop.errors();
  EXPECT_EQ(stop.wait(), 1);
  EXPECT_EQ(stop.errors(), "site: the site (pid " + std::to_string(site) +
                               ") ended without its stop: stopping what it started\n");
  expectDetachedGone(site, pids);
  struct stat st;
  EXPECT_NE(stat((mRun + "/site.pid").c_str(), &st), 0);
  EXPECT_NE(stat((mRun + "/plsm.in").c_str(), &st), 0);
  // Nothing is left to stop.
  SiteRun again({"--stop", "-d", mRun});
  EXPECT_EQ(again.wait(), 1);
  EXPECT_NE(again.errors().find("no site in " + mRun), std::string::npos);
}

// The relay alone: whole lines only, a last line without its newline at
// the end of its FIFO, and on SIGTERM what its FIFOs hold by then.
TEST(SiteRelay, CopiesWholeLinesAndWhatIsLeftAtTheEnd) {
  char dir[] = "/tmp/siterelayXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string a = std::string(dir) + "/a.log", b = std::string(dir) + "/b.log";
  int pa[2], pb[2];
  ASSERT_EQ(pipe(pa), 0);
  ASSERT_EQ(pipe(pb), 0);
  const pid_t relay = fork();
  ASSERT_NE(relay, -1);
  if (relay == 0) {
    close(pa[1]);
    close(pb[1]);
    const std::string ra = std::to_string(pa[0]) + "=" + a, rb = std::to_string(pb[0]) + "=" + b;
    execl(BUILD_DIR "/tools/siterelay/siterelay", "siterelay", ra.c_str(), rb.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pa[0]);
  close(pb[0]);
  const auto put = [](int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  };
  const auto wait = [](const std::string& path, const std::string& want) {
    std::string got;
    for (int i = 0; i < 200 && got != want; ++i) {
      usleep(10000);
      std::ifstream f(path);
      std::stringstream ss;
      ss << f.rdbuf();
      got = ss.str();
    }
    return got;
  };
  // A line in two pieces is written once whole.
  ASSERT_TRUE(put(pa[1], "first li"));
  ASSERT_TRUE(put(pb[1], "other\n"));
  EXPECT_EQ(wait(b, "other\n"), "other\n");
  EXPECT_EQ(wait(a, ""), "");
  ASSERT_TRUE(put(pa[1], "ne\nsecond\nthi"));
  EXPECT_EQ(wait(a, "first line\nsecond\n"), "first line\nsecond\n");
  // The end of a FIFO: what is left of a line goes too.
  close(pa[1]);
  EXPECT_EQ(wait(a, "first line\nsecond\nthi"), "first line\nsecond\nthi");
  // SIGTERM: what the other FIFO holds, then the end.
  ASSERT_TRUE(put(pb[1], "last\npart"));
  ASSERT_EQ(kill(relay, SIGTERM), 0);
  const int st = testchild::end(relay, 0, 10000);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(wait(b, "other\nlast\npart"), "other\nlast\npart");
  close(pb[1]);
  EXPECT_EQ(system(("rm -rf '" + std::string(dir) + "'").c_str()), 0);
}

}  // namespace
