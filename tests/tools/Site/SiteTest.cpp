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

#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"

namespace {

// Lines of a child's output, read with a deadline.
class Lines {
 public:
  explicit Lines(int fd) : mFd(fd) {}
  ~Lines() {
    if (mFd >= 0) close(mFd);
  }
  // The next line; false at the end of the output or after ms.
  bool next(std::string* line, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t nl = mBuf.find('\n');
      if (nl != std::string::npos) {
        *line = mBuf.substr(0, nl);
        mBuf.erase(0, nl + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (mFd < 0 || left.count() <= 0) return false;
      pollfd p = {mFd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      const ssize_t n = read(mFd, buf, sizeof(buf));
      if (n <= 0) {
        close(mFd);
        mFd = -1;
        continue;
      }
      mBuf.append(buf, static_cast<size_t>(n));
    }
  }
  // Every line up to the end of the output.
  std::vector<std::string> rest(int ms) {
    std::vector<std::string> all;
    std::string l;
    while (next(&l, ms)) all.push_back(l);
    return all;
  }

 private:
  int mFd;
  std::string mBuf;
};

// One run of scripts/site: standard input held open by the test, standard
// output and error read by it.
class SiteRun {
 public:
  explicit SiteRun(const std::vector<std::string>& args) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      std::vector<std::string> all = {SITE_SCRIPT};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    mIn = in[1];
    mOut.reset(new Lines(out[0]));
    mErr.reset(new Lines(err[0]));
  }
  ~SiteRun() {
    endInput();
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      wait();
    }
  }
  // Output lines up to and including the first that starts with `what`;
  // false when the output ended first or 180 s passed (a slow, loaded
  // machine boots a sanitizer build).
  bool until(const std::string& what) {
    std::string l;
    while (mOut->next(&l, 180000)) {
      mSeen.push_back(l);
      if (l.rfind(what, 0) == 0) return true;
    }
    return false;
  }
  // The rest of the output, after the run ended.
  void drain() {
    for (const std::string& l : mOut->rest(30000)) mSeen.push_back(l);
  }
  void endInput() {
    if (mIn >= 0) close(mIn);
    mIn = -1;
  }
  // The exit status (-1 when it did not exit normally).
  int wait() {
    int st = 0;
    if (mPid > 0 && waitpid(mPid, &st, 0) == mPid) {
      mPid = -1;
      mStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return mStatus;
  }
  std::string errors() {
    std::string all;
    for (const std::string& l : mErr->rest(30000)) all += l + "\n";
    return all;
  }
  // "name pid" of every "site started" line seen.
  std::vector<std::pair<std::string, pid_t>> started() const {
    std::vector<std::pair<std::string, pid_t>> s;
    for (const std::string& l : mSeen) {
      std::istringstream in(l);
      std::string w1, w2, name, pid;
      if (in >> w1 >> w2 >> name >> pid && w1 == "site" && w2 == "started" && pid.rfind("pid=", 0) == 0)
        s.push_back({name, static_cast<pid_t>(atoi(pid.c_str() + 4))});
    }
    return s;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& s : started()) n.push_back(s.first);
    return n;
  }

  pid_t mPid = -1;
  int mIn = -1;
  int mStatus = -1;
  std::unique_ptr<Lines> mOut, mErr;
  std::vector<std::string> mSeen;
};

bool alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/sitetestXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    mRun = mDir + "/run";
    // Keys of this process only: 0x5B, the pid, a running number.
    const unsigned base = 0x5B000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8);
    for (unsigned i = 0; i < kKeys; ++i) mKeys[i] = static_cast<key_t>(base | i);
    // One block of eight ports, held by this process.
    const unsigned short port = bkt::freePort();
    auto p = [&](int i) { return std::to_string(port + i); };
    auto k = [&](int i) { return std::to_string(mKeys[i]); };
    mTopo = write("site.topo",
                  "host 1 @local subsys=1\n"
                  "subsys 1 CSCF blocks=1,2,5,6,7,9\n"
                  "block 1 ICSM maxinst=1 ports=" + p(0) + "\n"
                  "block 2 ICRD maxinst=1 ports=" + p(1) + "\n"
                  "block 5 GCDH\n"
                  "block 6 LCDH ports=" + p(2) + "\n"
                  "block 7 TORQ maxinst=1 ports=" + p(3) + "\n"
                  "block 9 TRCB maxinst=1 ports=" + p(4) + "\n"
                  "inst 1 1 0\ninst 1 2 0\ninst 1 5 0\ninst 1 6 0\ninst 1 7 0\ninst 1 9 0\n"
                  "linkset 1 ipc-h1 1 0x4 127.0.0.2\n"
                  "vserver 1 vs-a 1 subsys=1\n"
                  "vcluster 1 vc-cscf type=ACT_STBY vservers=1\n"
                  "param GSSB_PORT " + p(5) + "\n"
                  "param HA_PORT " + p(6) + "\n"
                  "shmkey IPC_SHMKEY " + k(1) + "\n"
                  "shmkey HA_SHMKEY " + k(2) + "\n"
                  "shmkey CSCF_SYS_PARAM_SHMKEY " + k(3) + "\n"
                  "shmkey CSCF_FAIL_CODE_SHMKEY " + k(4) + "\n"
                  "shmkey CSCF_OVLD " + k(5) + "\n"
                  "shmkey OAM_COMMON_SHMKEY " + k(6) + "\n"
                  "semkey OAMA_COMMON_SEMKEY " + k(7) + "\n");
  }
  void TearDown() override {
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
  // No stand-in of the run, no segment or semaphore set of the site's keys
  // is left.
  void expectGone(const SiteRun& run) {
    for (const auto& s : run.started()) EXPECT_FALSE(alive(s.second)) << s.first << " pid " << s.second;
    for (unsigned i = 0; i < kKeys; ++i) {
      EXPECT_LT(shmget(mKeys[i], 0, 0), 0) << "segment of key " << mKeys[i];
      EXPECT_LT(semget(mKeys[i], 0, 0), 0) << "semaphore set of key " << mKeys[i];
    }
  }

  static constexpr unsigned kKeys = 8;  // 0 the store, 1..7 the topology's
  key_t mKeys[kKeys];
  std::string mDir, mRun, mTopo;
};

// A stand-in's command FIFO answers through its output FIFO.
std::string ask(const std::string& rundir, const std::string& name, const std::string& cmd) {
  const int out = open((rundir + "/" + name + ".out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int in = open((rundir + "/" + name + ".in").c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0 || in < 0) return "<no fifo>";
  const std::string line = cmd + "\n";
  const bool sent = ::write(in, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(in);
  fcntl(out, F_SETFL, 0);
  Lines lines(out);
  std::string answer;
  if (!sent || !lines.next(&answer, 30000)) return "<no answer>";
  return answer;
}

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

  SiteRun stop({"--stop", "-d", mRun});
  EXPECT_TRUE(stop.until("site down")) << stop.errors();
  EXPECT_EQ(stop.wait(), 0);
  EXPECT_TRUE(site.until("site down")) << site.errors();
  EXPECT_EQ(site.wait(), 0);
  expectGone(site);
  EXPECT_NE(stat(mRun.c_str(), &st), -1);
  EXPECT_EQ(stat((mRun + "/site.pid").c_str(), &st), -1);

  // Nothing runs there any more.
  SiteRun stale({"--stop", "-d", mRun});
  EXPECT_EQ(stale.wait(), 1);
  EXPECT_NE(stale.errors().find("no site"), std::string::npos);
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
    EXPECT_EQ(!run.mSeen.empty() && run.mSeen.back() == "site down", c.mDown);
    expectGone(run);
  }
}

}  // namespace
