// The detached site's supervisor, on a small site of its own (the site
// tests' topology, keys and ports of this process):
// - BM_SiteRelayLine: the CPU the supervisor and its line relay spend per
//   line a stand-in writes (plsm's 100-byte answers to a command it does
//   not know), beside `cat` copying as many lines of the same length, one
//   per write, in the same run (counters relay_us_per_line,
//   cat_us_per_line; CPU from schedstat);
// - BM_SiteStopToFirstSignal: the time from `scripts/site --stop` to the
//   first signal the site sends (a hand-started `torq` of the site notes
//   when its SIGINT came), with the machine holding at least 400 processes.
// TORQ_SITE_SCRIPT runs another site script (an older one, to compare).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "SiteTestUtil.h"

namespace {

std::string script() {
  const char* s = getenv("TORQ_SITE_SCRIPT");
  return s != nullptr && *s != '\0' ? s : SITE_SCRIPT;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Time process pid has spent on a CPU, in ns (first field of schedstat;
// from the tick counts of stat where the kernel keeps no schedstat).
double cpuNs(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  if (sched >> ns) return static_cast<double>(ns);
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream in(stat.substr(stat.rfind(") ") + 2));
  std::string f;
  unsigned long long ticks = 0;
  for (int i = 3; i <= 15 && in >> f; ++i)
    if (i >= 14) ticks += std::stoull(f);
  return static_cast<double>(ticks) * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

size_t countLines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

int run(const std::string& cmd) { return system(cmd.c_str()); }

// A detached small site in a directory of its own; stopped and removed with
// its keys at the end.
class BenchSite {
 public:
  BenchSite() {
    char dir[] = "/tmp/sitebenchXXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    mDir = dir;
    mRun = mDir + "/run";
    for (unsigned i = 0; i < 8; ++i)
      mKeys[i] = static_cast<key_t>(0x5C000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8) | i);
    std::ofstream(mDir + "/site.topo") << sitetest::smallSiteTopology(mKeys, bkt::freePort());
  }
  ~BenchSite() {
    stop();
    for (key_t k : mKeys) {
      const int shm = shmget(k, 0, 0);
      if (shm >= 0) shmctl(shm, IPC_RMID, nullptr);
      const int sem = semget(k, 0, 0);
      if (sem >= 0) semctl(sem, 0, IPC_RMID);
    }
    if (!mDir.empty()) run("rm -rf '" + mDir + "'");
  }
  bool boot() {
    const std::string cmd = "'" + script() + "' -f '" + mDir + "/site.topo' -k " + std::to_string(mKeys[0]) +
                            " -d '" + mRun + "' -b '" BUILD_DIR "' </dev/null >'" + mDir + "/boot.out' 2>&1";
    if (run(cmd) != 0) return false;
    mUp = true;
    std::ifstream(mRun + "/site.pid") >> mSite;
    return mSite > 0;
  }
  void stop() {
    if (mUp) run("'" + script() + "' --stop -d '" + mRun + "' >/dev/null 2>&1");
    mUp = false;
  }
  // The supervisor and, where it has one, its line relay (as the site
  // recorded it).
  std::vector<pid_t> supervisor() const {
    std::vector<pid_t> p = {mSite};
    std::istringstream started(slurp(mRun + "/site.started"));
    for (std::string l; std::getline(started, l);) {
      std::istringstream in(l);
      std::string kind, name;
      pid_t pid = 0;
      if (in >> kind >> name >> pid && kind == "proc" && name == "siterelay") p.push_back(pid);
    }
    return p;
  }

  std::string mDir, mRun;
  key_t mKeys[8];
  pid_t mSite = 0;
  bool mUp = false;
};

void BM_SiteRelayLine(benchmark::State& state) {
  BenchSite site;
  if (!site.boot()) {
    state.SkipWithError(("the site did not boot: " + slurp(site.mDir + "/boot.out")).c_str());
    return;
  }
  const size_t lines = static_cast<size_t>(state.range(0));
  const std::vector<pid_t> sup = site.supervisor();
  // "err unknown command '<78 x>'": 100 bytes and its newline.
  const std::string verb(78, 'x'), line = "err unknown command '" + verb + "'\n";
  std::string commands;
  for (size_t i = 0; i < lines; ++i) commands += verb + "\n";
  double relayNs = 0, catNs = 0;
  size_t relayed = 0, copied = 0;
  for (auto _ : state) {
    const size_t before = countLines(slurp(site.mRun + "/plsm.log"));
    double cpu0 = 0;
    for (pid_t p : sup) cpu0 += cpuNs(p);
    {
      std::ofstream in(site.mRun + "/plsm.in");
      in << commands;
    }
    size_t now = before;
    for (int i = 0; i < 6000 && now < before + lines; ++i) {
      usleep(5000);
      now = countLines(slurp(site.mRun + "/plsm.log"));
    }
    double cpu1 = 0;
    for (pid_t p : sup) cpu1 += cpuNs(p);
    relayNs += cpu1 - cpu0;
    relayed += now - before;

    // cat over as many lines, one write each, into a file.
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t cat = fork();
    if (cat == 0) {
      dup2(fds[0], STDIN_FILENO);
      close(fds[0]);
      close(fds[1]);
      const int out = open((site.mDir + "/cat.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, STDOUT_FILENO);
      execlp("cat", "cat", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    for (size_t i = 0; i < lines; ++i)
      if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    close(fds[1]);
    int st = 0;
    struct rusage ru;
    wait4(cat, &st, 0, &ru);
    catNs += (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e9 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e3;
    copied += lines;
  }
  if (relayed < lines * state.iterations()) state.SkipWithError("the relay lost lines");
  state.counters["relay_us_per_line"] = relayed > 0 ? relayNs / 1e3 / static_cast<double>(relayed) : 0;
  state.counters["cat_us_per_line"] = copied > 0 ? catNs / 1e3 / static_cast<double>(copied) : 0;
}
BENCHMARK(BM_SiteRelayLine)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SiteStopToFirstSignal(benchmark::State& state) {
  // At least 400 processes on the machine: idle children of this process.
  std::vector<pid_t> idle;
  auto processes = [] {
    size_t n = 0;
    DIR* d = opendir("/proc");
    for (dirent* e; d != nullptr && (e = readdir(d)) != nullptr;) n += e->d_name[0] >= '0' && e->d_name[0] <= '9';
    if (d != nullptr) closedir(d);
    return n;
  };
  while (processes() < 400) {
    const pid_t p = fork();
    if (p == 0) {
      pause();
      _exit(0);
    }
    if (p < 0) break;
    idle.push_back(p);
  }
  state.counters["processes"] = static_cast<double>(processes());
  for (auto _ : state) {
    BenchSite site;
    if (!site.boot()) {
      state.SkipWithError(("the site did not boot: " + slurp(site.mDir + "/boot.out")).c_str());
      break;
    }
    // A torq of the site started by hand: notes the time its SIGINT came.
    const std::string probe = site.mDir + "/torq", noted = site.mDir + "/noted", fifo = site.mDir + "/probe";
    if (mkfifo(fifo.c_str(), 0600) != 0) break;
    // Waits in a read nobody answers, which the trapped signal ends at once.
    std::ofstream(probe) << "#!/bin/bash\ntrap 'echo $EPOCHREALTIME >" << noted << "; exit 0' INT\nexec 3<>" << fifo
                         << "\nwhile :; do read -r -u 3 _; done\n";
    chmod(probe.c_str(), 0755);
    const pid_t torq = fork();
    if (torq == 0) {
      signal(SIGINT, SIG_DFL);
      setenv("QZ_HOME", (site.mRun + "/qz").c_str(), 1);
      execl(probe.c_str(), "torq", static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(200000);  // its trap set
    const auto t0 = std::chrono::system_clock::now();
    site.stop();
    waitpid(torq, nullptr, 0);
    const double at = atof(slurp(noted).c_str());
    const double from = std::chrono::duration<double>(t0.time_since_epoch()).count();
    state.SetIterationTime(at > from ? at - from : 0);
  }
  for (pid_t p : idle) kill(p, SIGKILL);
  for (pid_t p : idle) waitpid(p, nullptr, 0);
}
BENCHMARK(BM_SiteStopToFirstSignal)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
