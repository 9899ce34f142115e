// DATE to-char and to-date per value beside strftime and strptime on the
// same dates and an equivalent format. Read the ratio of each pair's times
// in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "mtcdDateFormat.h"

namespace {

// Both patterns describe the same layout, so text written by either pair can be parsed by either.
constexpr const char* kModel = "YYYY-MM-DD HH24:MI:SS";
constexpr const char* kStrftime = "%Y-%m-%d %H:%M:%S";

struct Sample {
  mtdDateType date;
  struct tm broken;
  char text[32];
};

// Builds 1024 samples from seed 7 with years 1900 to 2099. Days stop at 28, so every month is
// valid. Each sample holds the same fields as a DATE and as a struct tm, and the text strftime
// prints is the input for both parsers.
const std::vector<Sample>& sSamples() {
  static const std::vector<Sample> sAll = [] {
    std::vector<Sample> v(1024);
    std::mt19937_64 rng(7);
    for (Sample& s : v) {
      const int year = 1900 + static_cast<int>(rng() % 200), month = 1 + static_cast<int>(rng() % 12),
                day = 1 + static_cast<int>(rng() % 28), hour = static_cast<int>(rng() % 24),
                minute = static_cast<int>(rng() % 60), second = static_cast<int>(rng() % 60);
      (void)mtdDateInterfaceMakeDate(&s.date, static_cast<acp_sint16_t>(year), static_cast<acp_uint8_t>(month),
                                     static_cast<acp_uint8_t>(day), static_cast<acp_uint8_t>(hour),
                                     static_cast<acp_uint8_t>(minute), static_cast<acp_uint8_t>(second), 0);
      // Zeroing first leaves the tm fields that this format does not cover, such as tm_wday and
      // tm_isdst, at 0.
      memset(&s.broken, 0, sizeof(s.broken));
      s.broken.tm_year = year - 1900;
      s.broken.tm_mon = month - 1;
      s.broken.tm_mday = day;
      s.broken.tm_hour = hour;
      s.broken.tm_min = minute;
      s.broken.tm_sec = second;
      (void)strftime(s.text, sizeof(s.text), kStrftime, &s.broken);
    }
    return v;
  }();
  return sAll;
}

void BM_DateToChar(benchmark::State& state) {
  const std::vector<Sample>& samples = sSamples();
  acp_uint8_t text[64];
  // length receives the size of each produced text, bounded by the 64-byte buffer.
  acp_uint32_t length = 0;
  const acp_uint32_t modelLength = static_cast<acp_uint32_t>(strlen(kModel));
  size_t i = 0;
  for (auto _ : state) {
    (void)mtdDateInterfaceToChar(&samples[i++ & 1023].date, text, &length, sizeof(text),
                                 reinterpret_cast<const acp_uint8_t*>(kModel), modelLength);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DateToChar);

void BM_Strftime(benchmark::State& state) {
  const std::vector<Sample>& samples = sSamples();
  char text[64];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strftime(text, sizeof(text), kStrftime, &samples[i++ & 1023].broken));
  }
}
BENCHMARK(BM_Strftime);

void BM_DateToDate(benchmark::State& state) {
  const std::vector<Sample>& samples = sSamples();
  const acp_uint32_t modelLength = static_cast<acp_uint32_t>(strlen(kModel));
  size_t i = 0;
  for (auto _ : state) {
    const Sample& s = samples[i++ & 1023];
    // A zeroed date each pass keeps results from one iteration out of the next.
    mtdDateType date{};
    (void)mtdDateInterfaceToDate(&date, reinterpret_cast<const acp_uint8_t*>(s.text),
                                 static_cast<acp_uint32_t>(strlen(s.text)),
                                 reinterpret_cast<const acp_uint8_t*>(kModel), modelLength);
    benchmark::DoNotOptimize(date);
  }
}
BENCHMARK(BM_DateToDate);

void BM_Strptime(benchmark::State& state) {
  const std::vector<Sample>& samples = sSamples();
  size_t i = 0;
  for (auto _ : state) {
    // strptime fills only the fields in the format, so a fresh zeroed tm is used each pass.
    struct tm broken{};
    benchmark::DoNotOptimize(strptime(samples[i++ & 1023].text, kStrftime, &broken));
    benchmark::DoNotOptimize(broken);
  }
}
BENCHMARK(BM_Strptime);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
