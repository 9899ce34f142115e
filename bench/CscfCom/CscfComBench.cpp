// The per-call cost of the INVITE admission (ccCallGap_INVITE, then
// ccCpuGap_INVITE) on the host's overload segment, alone and with three
// other processes admitting on the same record, beside a bare robust
// process-shared mutex lock/unlock pair under the same load; and of a
// failure-code lookup with its SIP conversion (cscfDHGetFailCode,
// ccFailCode2SipCode) beside a plain array lookup. The segments are real
// (a site of plsm and hamgr, made by the cdh loader in this process); the
// limit admits everything and CPU gapping runs at grade 1 with gap 0, so
// both checks take and release the lock. After the runs each figure is
// printed as a ratio to its reference from the same run.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CcFailCodeShm.h"
#include "CcOvlc.h"
#include "CscfComTestUtil.h"

namespace {

// The site and the segments, made once for the run.
struct Site {
  cctest::CcSite site;
  bool ok = false;
  Site() {
    g_logLev = 0;  // the checks' MIN lines are off in service
    std::string err;
    std::vector<CdhRow> rows(1);
    ok = site.start("one") && cdhParseLine("FAIL_CODE C_FAIL_CODE=FC_overload_st C_SIP_STATUS_CODE=503", &rows[0],
                                           &err);
    T_FailCodeShm* fail = nullptr;
    ok = ok && cdhBuildOvld(true, &err) && cdhSetOvld("mCPS=4294967295 mCpuGRADE=1 mMinGap=0", &err) &&
         cdhBuildFailCode(true, rows, &fail, &err);
    if (!ok) fprintf(stderr, "site: %s\n", err.c_str());
  }
  ~Site() {
    cdhRemoveFailCode(gFailCodeShm);
    cdhRemoveOvld();
  }
};
Site& site() {
  static Site s;
  return s;
}

// A robust process-shared mutex and a stop word in memory shared with the
// load processes.
struct Shared {
  pthread_mutex_t mutex;
  volatile int stop;
};
Shared* shared() {
  static Shared* s = [] {
    void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    Shared* sh = static_cast<Shared*>(p);
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&sh->mutex, &a);
    pthread_mutexattr_destroy(&a);
    return sh;
  }();
  return s;
}

void barePair() {
  pthread_mutex_lock(&shared()->mutex);
  pthread_mutex_unlock(&shared()->mutex);
}
void ovldPair() {
  benchmark::DoNotOptimize(ccCallGap_INVITE());
  benchmark::DoNotOptimize(ccCpuGap_INVITE());
}

// procs - 1 other processes doing the same operation until the run ends.
class Load {
 public:
  Load(int procs, void (*op)()) {
    shared()->stop = 0;
    for (int i = 1; i < procs; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        while (shared()->stop == 0) op();
        _exit(0);
      }
      if (pid > 0) mPids.push_back(pid);
    }
  }
  ~Load() {
    shared()->stop = 1;
    for (pid_t p : mPids) waitpid(p, nullptr, 0);
  }

 private:
  std::vector<pid_t> mPids;
};

void BM_BareLockPair(benchmark::State& state) {
  Load load(static_cast<int>(state.range(0)), barePair);
  for (auto _ : state) barePair();
}

void BM_OverloadChecks(benchmark::State& state) {
  if (!site().ok) return state.SkipWithError("no site");
  Load load(static_cast<int>(state.range(0)), ovldPair);
  for (auto _ : state) ovldPair();
}

void BM_FailCodeLookup(benchmark::State& state) {
  if (!site().ok) return state.SkipWithError("no site");
  volatile int code = FC_overload_st;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cscfDHGetFailCode(static_cast<B_failCode>(code)));
    benchmark::DoNotOptimize(ccFailCode2SipCode(static_cast<B_failCode>(code)));
  }
}

// The reference: the same rows in a plain array, indexed by the code.
void BM_ArrayLookup(benchmark::State& state) {
  static R_CSCF_FAIL_CODE rows[300];
  rows[FC_overload_st].C_SIP_STATUS_CODE = SC_503_Service_Unavailable;
  volatile int code = FC_overload_st;
  for (auto _ : state) benchmark::DoNotOptimize(rows[code].C_SIP_STATUS_CODE);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatios() const {
    for (const char* procs : {"procs:1/real_time", "procs:4/real_time"}) ratio(std::string("BM_OverloadChecks/") + procs,
                                                           std::string("BM_BareLockPair/") + procs);
    ratio("BM_FailCodeLookup", "BM_ArrayLookup");
  }

 private:
  void ratio(const std::string& name, const std::string& ref) const {
    auto a = mTimes.find(name), b = mTimes.find(ref);
    if (a == mTimes.end() || b == mTimes.end() || b->second <= 0) return;
    printf("%-28s / %-24s %8.2f\n", name.c_str(), ref.c_str(), a->second / b->second);
  }
  std::map<std::string, double> mTimes;
};

}  // namespace

BENCHMARK(BM_BareLockPair)->ArgName("procs")->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_OverloadChecks)->ArgName("procs")->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_FailCodeLookup);
BENCHMARK(BM_ArrayLookup);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
