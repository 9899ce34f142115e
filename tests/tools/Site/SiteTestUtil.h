// Helpers of the tests that run scripts/site: its output read line by line
// with a deadline, one run of it as a child with its input held by the
// test, and a command to one of its stand-ins through the FIFOs of its run
// directory.
#ifndef SITETESTUTIL_H
#define SITETESTUTIL_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../base/Util/TestChild.h"

namespace sitetest {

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

// One run of scripts/site in the foreground: standard input held open by
// the test, standard output and error read by it. It leads a process group
// of its own, which its stand-ins join: whatever of it outlives its stop is
// killed.
class SiteRun {
 public:
  // program: what runs the site (scripts/site, or a command that runs it).
  explicit SiteRun(const std::vector<std::string>& args, const std::string& program = SITE_SCRIPT) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      testchild::lead();
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      // The script stays the site (its input held here) rather than
      // detaching; a command that runs the script passes --foreground to
      // it itself.
      std::vector<std::string> all = {program};
      if (program == SITE_SCRIPT) all.push_back("--foreground");
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (mPid > 0) testchild::lead(mPid);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    mIn = in[1];
    mOut.reset(new Lines(out[0]));
    mErr.reset(new Lines(err[0]));
  }
  // SIGTERM stops it as --stop would; what has not ended a minute later
  // (the script, a stand-in it started) is killed.
  ~SiteRun() {
    endInput();
    if (mPid > 0) testchild::end(mPid, SIGTERM, 60000, true);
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
  // The exit status (-1 when it did not exit normally, or not within
  // 180 s). It is reaped by the destructor, after what it left in its
  // process group.
  int wait() {
    if (mPid > 0 && mStatus == -1) mStatus = testchild::exitCode(mPid, 180000);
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

inline bool alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// A whole file ("" when it cannot be read).
inline std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What a command printed on standard output and error together, and its
// exit status (-1 when it did not exit normally).
inline std::pair<int, std::string> run(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return {-1, ""};
  for (char buf[512]; fgets(buf, sizeof(buf), p) != nullptr;) out += buf;
  const int st = pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// The pids of the "site started NAME pid=N" lines of a site's output.
inline std::vector<pid_t> startedIn(const std::string& out) {
  std::vector<pid_t> pids;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    const size_t at = l.find(" pid=");
    if (l.rfind("site started ", 0) == 0 && at != std::string::npos) pids.push_back(atoi(l.c_str() + at + 5));
  }
  return pids;
}

// The topology of a small one-host site (plsm, hamgr, icsm, one relay, gssb,
// cdh as LCDH, oamm, one trace block): keys[1..7] its segment and semaphore
// keys (keys[0], the store's, is the -k of the site), port the first of
// seven free ports.
inline std::string smallSiteTopology(const key_t keys[8], unsigned short port) {
  auto p = [&](int i) { return std::to_string(port + i); };
  auto k = [&](int i) { return std::to_string(keys[i]); };
  return "host 1 @local subsys=1\n"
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
         "semkey OAMA_COMMON_SEMKEY " + k(7) + "\n";
}

// A detached site (scripts/site without --foreground) is no child of the
// test and runs in a session of its own: nothing the test ends takes it
// along. Declared before the site boots, this stops it (--stop) when it
// goes out of scope, however the test ends (a failed assertion returns
// early), so that no site outlives its test, also where no PID namespace
// ends what a test left. Nothing running there is no error.
class StopAtEnd {
 public:
  explicit StopAtEnd(const std::string& run) : mRun(run) {}
  ~StopAtEnd() { (void)!system(("'" SITE_SCRIPT "' --stop -d '" + mRun + "' >/dev/null 2>&1").c_str()); }
  StopAtEnd(const StopAtEnd&) = delete;
  StopAtEnd& operator=(const StopAtEnd&) = delete;

 private:
  std::string mRun;
};

// A stand-in's command FIFO answers through its output FIFO: the first line
// that starts with "ok" or "err" (event lines the stand-in printed before
// it are passed over).
inline std::string ask(const std::string& rundir, const std::string& name, const std::string& cmd) {
  const int out = open((rundir + "/" + name + ".out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int in = open((rundir + "/" + name + ".in").c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0 || in < 0) return "<no fifo>";
  const std::string line = cmd + "\n";
  const bool sent = ::write(in, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(in);
  fcntl(out, F_SETFL, 0);
  Lines lines(out);
  std::string answer;
  while (sent && lines.next(&answer, 30000))
    if (answer.rfind("ok", 0) == 0 || answer.rfind("err", 0) == 0) return answer;
  return "<no answer>";
}

}  // namespace sitetest

#endif  // SITETESTUTIL_H
