// trcCond on the proxy's 80,000-entry job table holding 0, 1 and 100 jobs,
// beside a scan of a std::vector of the same jobs with the same test, in the
// same run. The condition matches no job, so both visit every job. "packed"
// jobs hold the lowest uids; "spread" jobs are set after the uid rotation
// has gone round most of the table, so they sit at its far end. After the
// runs each trcCond figure is printed as a ratio to the vector scan of as
// many jobs measured in the same run.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ATrcEntity.h"
#include "ATrcReport.h"

namespace {

ATrcData makeJob(xui32 i) {
  ATrcData d;
  memset(&d, 0, sizeof(d));
  d.mIdx = 1000000 + i;
  d.mData.jobIdx = static_cast<xi32>(i + 1);
  snprintf(d.mData.pttId, sizeof(d.mData.pttId), "sip:user%u@example.com", i);
  d.mData.protocol = PROTO_SIP;
  return d;
}

AS_TRC_COND makeCond() {
  AS_TRC_COND c;
  memset(&c, 0, sizeof(c));
  snprintf(c.pttId, sizeof(c.pttId), "sip:nobody@example.com");
  c.protocol = PROTO_SIP;
  return c;
}

void setUp(int jobs, bool spread) {
  g_aTrcEntity = new ATrcEntity;
  g_aTrcEntity->mInit(80000);
  g_trcIsSetup = uTrue;
  if (spread) {
    // Walk the rotation to the far end of the table.
    ATrcData filler = makeJob(0);
    for (int i = 0; i < 79000; ++i) {
      g_aTrcEntity->mSet(&filler);
      g_aTrcEntity->mReset(static_cast<int>(filler.mIdx));
    }
  }
  for (int i = 0; i < jobs; ++i) {
    ATrcData d = makeJob(static_cast<xui32>(i));
    g_aTrcEntity->mSet(&d);
  }
}

void tearDown() {
  delete g_aTrcEntity;
  g_aTrcEntity = nullptr;
  g_trcIsSetup = uFalse;
}

void BM_TrcCond(benchmark::State& state) {
  setUp(static_cast<int>(state.range(0)), state.range(1) != 0);
  AS_TRC_COND c = makeCond();
  AS_TRC_CALL_ID id = {};
  for (auto _ : state) benchmark::DoNotOptimize(trcCond(&c, 42, &id));
  tearDown();
}

// The reference: the held jobs in a vector, the same protocol and prefix test.
void BM_VectorScan(benchmark::State& state) {
  std::vector<ATrcData> jobs;
  for (int i = 0; i < state.range(0); ++i) jobs.push_back(makeJob(static_cast<xui32>(i)));
  AS_TRC_COND c = makeCond();
  for (auto _ : state) {
    const ATrcData* hit = nullptr;
    for (const ATrcData& j : jobs) {
      if ((c.protocol & j.mData.protocol) == 0) continue;
      size_t n = strnlen(j.mData.pttId, sizeof(j.mData.pttId));
      if (strncasecmp(c.pttId, j.mData.pttId, n) == 0) {
        hit = &j;
        break;
      }
    }
    benchmark::DoNotOptimize(hit);
  }
}

// The console report, keeping each run's real time per iteration by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // "BM_TrcCond/jobs:N/spread:S" against "BM_VectorScan/jobs:N".
  void printRatios() const {
    for (const auto& t : mTimes) {
      const std::string& name = t.first;
      if (name.rfind("BM_TrcCond/", 0) != 0) continue;
      std::string args = name.substr(sizeof("BM_TrcCond/") - 1);
      std::string jobs = args.substr(0, args.find('/'));
      auto ref = mTimes.find("BM_VectorScan/" + jobs);
      if (ref == mTimes.end() || ref->second <= 0) continue;
      printf("trcCond / vector scan  %-20s %8.2f\n", args.c_str(), t.second / ref->second);
    }
  }

 private:
  std::map<std::string, double> mTimes;
};

}  // namespace

BENCHMARK(BM_TrcCond)->ArgNames({"jobs", "spread"})->Args({0, 0})->Args({1, 0})->Args({100, 0})->Args({1, 1})->Args({100, 1});
BENCHMARK(BM_VectorScan)->ArgName("jobs")->Arg(0)->Arg(1)->Arg(100);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
