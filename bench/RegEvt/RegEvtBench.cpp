// GetRegEvt per call, the three zero-filled arenas included, on a body of
// one registration with two contacts and one of ten by ten. The libxml2
// yardstick (the same bytes read with the system allocator and walked) is
// XmlReadWalkBench.cpp, its own executable: the codec's allocation hooks are
// process-wide.
#include <benchmark/benchmark.h>

#include "RegEvtApi.h"
#include "RegEvtBenchBody.h"

namespace {

void getRegEvt(benchmark::State& st, int regs, int contacts) {
  const std::string body = regEvtBenchBody(regs, contacts);
  RegEvtContact list[10];
  xi32 count = 0;
  for (auto _ : st) {
    if (GetRegEvt(body.data(), static_cast<xi32>(body.size()), list, &count, 10) != uTrue) {
      st.SkipWithError("GetRegEvt refused the body");
      break;
    }
    benchmark::DoNotOptimize(list);
    benchmark::DoNotOptimize(count);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(body.size()));
}

void BM_GetRegEvt_1x2(benchmark::State& st) { getRegEvt(st, 1, 2); }
void BM_GetRegEvt_10x10(benchmark::State& st) { getRegEvt(st, 10, 10); }

}  // namespace

BENCHMARK(BM_GetRegEvt_1x2);
BENCHMARK(BM_GetRegEvt_10x10);
