// Key functions against std::hash on short, medium and long keys.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "GenKeyFn.h"

namespace {

// Builds 256 keys of len letters. Character j of key i is 'a' + (i * 31 + j * 7) % 26. For
// example, key 1 starts with 'f' (31 % 26 = 5) and then 'm' (38 % 26 = 12).
std::vector<std::string> makeKeys(size_t len) {
  std::vector<std::string> keys;
  for (int i = 0; i < 256; ++i) {
    std::string k(len, 'a');
    for (size_t j = 0; j < len; ++j) k[j] = static_cast<char>('a' + (i * 31 + j * 7) % 26);
    keys.push_back(k);
  }
  return keys;
}

// Instantiated once per key function through BENCHMARK_TEMPLATE. Each call hashes one key with
// 1000003 as the third argument, and i++ & 255 cycles through all 256 keys.
template <xui32 (*Fn)(const void*, xui32, xui32)>
void BM_KeyFn(benchmark::State& state) {
  auto keys = makeKeys(static_cast<size_t>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    const std::string& k = keys[i++ & 255];
    benchmark::DoNotOptimize(Fn(k.data(), static_cast<xui32>(k.size()), 1000003));
  }
  // Bytes processed is the key length times the number of calls, so rates compare across the three
  // key lengths.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_StdHash(benchmark::State& state) {
  auto keys = makeKeys(static_cast<size_t>(state.range(0)));
  std::hash<std::string_view> h;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& k = keys[i++ & 255];
    // The std::hash result is reduced modulo 1000003, the same value the key functions receive as
    // their third argument.
    benchmark::DoNotOptimize(h(std::string_view(k)) % 1000003);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK_TEMPLATE(BM_KeyFn, genKeyFnLight)->Arg(8)->Arg(16)->Arg(64);
BENCHMARK_TEMPLATE(BM_KeyFn, genKeyFnDefBelow16Byte)->Arg(8)->Arg(16)->Arg(64);
BENCHMARK_TEMPLATE(BM_KeyFn, genKeyFnDefOver16Byte)->Arg(8)->Arg(16)->Arg(64);
BENCHMARK_TEMPLATE(BM_KeyFn, genKeyFnSHA1)->Arg(8)->Arg(16)->Arg(64);
BENCHMARK(BM_StdHash)->Arg(8)->Arg(16)->Arg(64);
