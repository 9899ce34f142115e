// NUMERIC text round trip (mtcMakeNumeric + mtdEncodeNumericDefault) beside
// strtod + snprintf("%.17g"), and the CHAR key comparison beside memcmp, on
// the same inputs. Read the ratio of the pairs' times in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mtcNumeric.h"
#include "mtcd.h"
#include "mtdEncode.h"

namespace {

// Builds 1024 texts from the fixed seed 1, so both benchmarks and every run see the same inputs.
// Each text has an optional sign, up to 9 integer digits, a 4-digit fraction and an exponent from
// -20 to 19, such as "-123.0045e7".
const std::vector<std::string>& sTexts() {
  static const std::vector<std::string> sAll = [] {
    std::vector<std::string> v;
    std::mt19937_64 rng(1);
    for (int i = 0; i < 1024; i++) {
      char b[64];
      snprintf(b, sizeof(b), "%s%llu.%04llue%d", (rng() % 2) ? "-" : "",
               static_cast<unsigned long long>(rng() % 1000000000ULL), static_cast<unsigned long long>(rng() % 10000),
               static_cast<int>(rng() % 40) - 20);
      v.push_back(b);
    }
    return v;
  }();
  return sAll;
}

void BM_NumericParseEncode(benchmark::State& state) {
  const std::vector<std::string>& texts = sTexts();
  acp_uint8_t img[32];
  acp_uint8_t out[64];
  size_t i = 0;
  for (auto _ : state) {
    // Masking with 1023 wraps the index over the 1024 texts.
    const std::string& t = texts[i++ & 1023];
    mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(img), 20, reinterpret_cast<const acp_uint8_t*>(t.data()),
                   static_cast<acp_uint32_t>(t.size()));
    // len goes in as the capacity of out; the result code in ret is not checked.
    acp_uint32_t len = sizeof(out);
    ACI_RC ret;
    mtdEncodeNumericDefault(nullptr, img, 0, nullptr, 0, out, &len, &ret);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_NumericParseEncode);

void BM_StrtodSnprintf(benchmark::State& state) {
  const std::vector<std::string>& texts = sTexts();
  char out[64];
  size_t i = 0;
  for (auto _ : state) {
    const std::string& t = texts[i++ & 1023];
    const double d = strtod(t.c_str(), nullptr);
    snprintf(out, sizeof(out), "%.17g", d);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_StrtodSnprintf);

// Pairs of 2-aligned CHAR images of the given length that differ in the
// last byte (the comparison reads them whole).
struct CharPairs {
  std::vector<acp_uint8_t> a, b;
  // Each buffer is n+2 bytes: a 2-byte length in host order, then n 'x' bytes. For n = 8, b
  // differs only at index 9.
  explicit CharPairs(size_t n) : a(n + 2, 'x'), b(n + 2, 'x') {
    const acp_uint16_t l = static_cast<acp_uint16_t>(n);
    memcpy(a.data(), &l, 2);
    memcpy(b.data(), &l, 2);
    b[n + 1] = 'y';
  }
};

void BM_CharKeyCompare(benchmark::State& state) {
  CharPairs p(static_cast<size_t>(state.range(0)));
  mtdValueInfo x{nullptr, p.a.data(), 0, 1}, y{nullptr, p.b.data(), 0, 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(mtcdChar.keyCompare[0](&x, &y));
  }
}
BENCHMARK(BM_CharKeyCompare)->Arg(8)->Arg(64)->Arg(1024);

void BM_Memcmp(benchmark::State& state) {
  CharPairs p(static_cast<size_t>(state.range(0)));
  const size_t n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    // The 2-byte length is skipped, so memcmp compares the same n body bytes that the key
    // comparison reads.
    benchmark::DoNotOptimize(memcmp(p.a.data() + 2, p.b.data() + 2, n));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcmp)->Arg(8)->Arg(64)->Arg(1024);

}  // namespace
