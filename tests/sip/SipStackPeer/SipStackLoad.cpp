// Load run of the stack (not a CI test; started by scripts/load): the
// scenario tests' site (plsm, hamgr, tools/sld) and the peer in answering
// mode, with sipp's uac scenario at LOAD_RATE calls/s for LOAD_SECONDS
// seconds. Once sipp runs, this thread moves to core LOAD_CORE (when set),
// so that sld and sipp keep the cores they were started on. Every second it
// prints one line: the stack's CPU share of that second and its RSS, the
// transactions held, and sipp's successful and failed calls and
// retransmissions of that second; at the end the totals, and it fails when
// a call failed.
#include <sched.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SipStackScenarioUtil.h"

namespace sipscenario {
namespace {

int sEnvInt(const char* name, int dflt) {
  const char* v = getenv(name);
  return (v != nullptr && *v != '\0') ? atoi(v) : dflt;
}

double sCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double sNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long sRssKb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, rss = 0;
  f >> pages >> rss;
  return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

std::vector<std::string> sSplit(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string f;
  while (std::getline(ss, f, ';')) out.push_back(f);
  return out;
}

// sipp's statistics file: the cumulative counters of its last line.
struct SippStat {
  long mOk = -1, mFailed = -1, mRetrans = -1;
};

SippStat sReadStat(const std::string& path) {
  SippStat s;
  std::ifstream f(path);
  std::string header, line, last;
  if (!std::getline(f, header)) return s;
  while (std::getline(f, line))
    if (!line.empty()) last = line;
  if (last.empty()) return s;
  std::vector<std::string> names = sSplit(header), values = sSplit(last);
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    if (names[i] == "SuccessfulCall(C)") s.mOk = atol(values[i].c_str());
    if (names[i] == "FailedCall(C)") s.mFailed = atol(values[i].c_str());
    if (names[i] == "Retransmissions(C)") s.mRetrans = atol(values[i].c_str());
  }
  return s;
}

class SipStackLoad : public SipStackScenario {};

TEST_F(SipStackLoad, Run) {
  const int rate = sEnvInt("LOAD_RATE", 100);
  const int seconds = sEnvInt("LOAD_SECONDS", 10);
  const int core = sEnvInt("LOAD_CORE", -1);
  std::string stat = std::string(mDir.dir()) + "/stat.csv";
  std::vector<std::string> args = {"127.0.0.1:" + std::to_string(mUdp),
                                   "-sn", "uac", "-t", "u1", "-i", "127.0.0.1",
                                   "-p", std::to_string(bkt::freePort()),
                                   "-r", std::to_string(rate),
                                   "-m", std::to_string(static_cast<long>(rate) * seconds),
                                   "-d", "10", "-nostdin", "-timeout", std::to_string(seconds + 60),
                                   "-timeout_error", "-trace_stat", "-stf", stat, "-fd", "1", "-buff_size", "4194304"};
  // sipp reads its answers from one socket with a 64 KB queue by default; a
  // burst of answers then overflows it and every drop is counted as the
  // stack's retransmission or failure. 4 MB (the machine's rmem_max) keeps
  // the figures about the stack.
  pid_t sipp = startSipp(args, std::string(mDir.dir()) + "/sipp.log");
  if (core >= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof(set), &set), 0);
  }
  printf("%6s %6s %9s %8s %8s %7s %8s\n", "sec", "cpu%", "rss_kb", "held", "ok/s", "fail/s", "retr/s");
  long totalOk = 0, totalFailed = 0, totalRetrans = 0;
  int st = -1;
  bool ended = false;
  for (int sec = 1; !ended && sec <= seconds + 90; ++sec) {
    double c0 = sCpuSeconds(), t0 = sNow();
    bkt::runFor(mWorld, 1000);
    double cpu = 100.0 * (sCpuSeconds() - c0) / (sNow() - t0);
    xui32 maxTrs = 0, held = 0;
    sipTrsGetTrsNum(mPeer->mEntity, &maxTrs, &held, nullptr);
    SippStat s = sReadStat(stat);
    long ok = s.mOk >= 0 ? s.mOk - totalOk : 0, failed = s.mFailed >= 0 ? s.mFailed - totalFailed : 0,
         retrans = s.mRetrans >= 0 ? s.mRetrans - totalRetrans : 0;
    totalOk += ok;
    totalFailed += failed;
    totalRetrans += retrans;
    printf("%6d %6.1f %9ld %8u %8ld %7ld %8ld\n", sec, cpu, sRssKb(), held, ok, failed, retrans);
    fflush(stdout);
    ended = waitpid(sipp, &st, WNOHANG) == sipp;
  }
  if (!ended) {
    kill(sipp, SIGKILL);
    waitpid(sipp, &st, 0);
  }
  SippStat last = sReadStat(stat);
  if (last.mOk >= 0) totalOk = last.mOk;
  if (last.mFailed >= 0) totalFailed = last.mFailed;
  if (last.mRetrans >= 0) totalRetrans = last.mRetrans;
  printf("rate %d/s for %d s: %ld successful, %ld failed, %ld retransmissions; sipp exit %d\n", rate, seconds,
         totalOk, totalFailed, totalRetrans, ended && WIFEXITED(st) ? WEXITSTATUS(st) : -1);
  EXPECT_EQ(totalFailed, 0) << sippLog();
}

}  // namespace
}  // namespace sipscenario
