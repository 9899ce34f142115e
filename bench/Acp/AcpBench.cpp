// The client's printf engine beside the C library's snprintf on the same
// formats: a typical log line, integers only, doubles only.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "acpPrintf.h"

namespace {

void sLineOurs(benchmark::State& aState) {
  char sBuf[256];
  long long n = 0;
  for (auto _ : aState) {
    acpSnprintf(sBuf, sizeof(sBuf), "ERR-%05X (%s:%d)[errno=%d] : %s %lld", 0x7101A, "cmnSock.c", 88, 104,
                "Connection closed", n++);
    benchmark::DoNotOptimize(sBuf);
  }
}
void sLineLibc(benchmark::State& aState) {
  char sBuf[256];
  long long n = 0;
  for (auto _ : aState) {
    snprintf(sBuf, sizeof(sBuf), "ERR-%05X (%s:%d)[errno=%d] : %s %lld", 0x7101A, "cmnSock.c", 88, 104,
             "Connection closed", n++);
    benchmark::DoNotOptimize(sBuf);
  }
}

void sIntegersOurs(benchmark::State& aState) {
  char sBuf[128];
  int n = 0;
  for (auto _ : aState) {
    acpSnprintf(sBuf, sizeof(sBuf), "%d %5u %-8x %08lld", n, n * 3, n * 7, static_cast<long long>(n) << 20);
    n++;
    benchmark::DoNotOptimize(sBuf);
  }
}
void sIntegersLibc(benchmark::State& aState) {
  char sBuf[128];
  int n = 0;
  for (auto _ : aState) {
    snprintf(sBuf, sizeof(sBuf), "%d %5u %-8x %08lld", n, n * 3, n * 7, static_cast<long long>(n) << 20);
    n++;
    benchmark::DoNotOptimize(sBuf);
  }
}

void sDoublesOurs(benchmark::State& aState) {
  char sBuf[128];
  double d = 1.0;
  for (auto _ : aState) {
    acpSnprintf(sBuf, sizeof(sBuf), "%f %.3e %g", d, d * 7.5, d / 3);
    d += 0.25;
    benchmark::DoNotOptimize(sBuf);
  }
}
void sDoublesLibc(benchmark::State& aState) {
  char sBuf[128];
  double d = 1.0;
  for (auto _ : aState) {
    snprintf(sBuf, sizeof(sBuf), "%f %.3e %g", d, d * 7.5, d / 3);
    d += 0.25;
    benchmark::DoNotOptimize(sBuf);
  }
}

BENCHMARK(sLineOurs);
BENCHMARK(sLineLibc);
BENCHMARK(sIntegersOurs);
BENCHMARK(sIntegersLibc);
BENCHMARK(sDoublesOurs);
BENCHMARK(sDoublesLibc);

}  // namespace
