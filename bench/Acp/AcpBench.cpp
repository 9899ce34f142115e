// The client's printf engine beside the C library's snprintf on the same
// formats: a typical log line, integers only, doubles only.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "acpPrintf.h"

namespace {

// The two formatters behind one call shape.
struct Ours {
  // Arguments are forwarded with their types unchanged, so both formatters get exactly the same
  // values, for example a long long for %lld.
  template <typename... A>
  static void format(char* aBuf, size_t aSize, const char* aFormat, A... aArgs) {
    acpSnprintf(aBuf, aSize, aFormat, aArgs...);
  }
};
struct Libc {
  template <typename... A>
  static void format(char* aBuf, size_t aSize, const char* aFormat, A... aArgs) {
    snprintf(aBuf, aSize, aFormat, aArgs...);
  }
};

// BENCHMARK_TEMPLATE picks Ours or Libc at compile time, so the loop body is identical for both.
template <typename F>
void sLine(benchmark::State& aState) {
  char sBuf[256];
  // The counter changes the last field on every call, so no two lines are the same.
  long long n = 0;
  for (auto _ : aState) {
    F::format(sBuf, sizeof(sBuf), "ERR-%05X (%s:%d)[errno=%d] : %s %lld", 0x7101A, "cmnSock.c", 88, 104,
              "Connection closed", n++);
    benchmark::DoNotOptimize(sBuf);
  }
}

template <typename F>
void sIntegers(benchmark::State& aState) {
  char sBuf[128];
  int n = 0;
  for (auto _ : aState) {
    // The shift makes the last value large, for example n = 3 gives 3145728.
    F::format(sBuf, sizeof(sBuf), "%d %5u %-8x %08lld", n, n * 3, n * 7, static_cast<long long>(n) << 20);
    n++;
    benchmark::DoNotOptimize(sBuf);
  }
}

template <typename F>
void sDoubles(benchmark::State& aState) {
  char sBuf[128];
  double d = 1.0;
  for (auto _ : aState) {
    F::format(sBuf, sizeof(sBuf), "%f %.3e %g", d, d * 7.5, d / 3);
    // A step of 0.25 is exact in binary, so d grows without rounding drift.
    d += 0.25;
    benchmark::DoNotOptimize(sBuf);
  }
}

// Each format is registered as an adjacent Ours/Libc pair.
BENCHMARK_TEMPLATE(sLine, Ours);
BENCHMARK_TEMPLATE(sLine, Libc);
BENCHMARK_TEMPLATE(sIntegers, Ours);
BENCHMARK_TEMPLATE(sIntegers, Libc);
BENCHMARK_TEMPLATE(sDoubles, Ours);
BENCHMARK_TEMPLATE(sDoubles, Libc);

}  // namespace
