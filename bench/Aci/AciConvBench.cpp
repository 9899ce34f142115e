// Character-set conversion of a 1 MB mixed text, one character per call,
// beside glibc iconv converting the same text in one call. The ratio of the
// two times is the figure of interest (same run, same machine).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <random>
#include <vector>

#include "aciConv.h"

namespace {

// UTF-16 text of about 1 MB: half ASCII letters, half either Hangul
// syllables or CJK ideographs (aHangul false: text that GBK holds whole).
std::vector<uint8_t> makeText(bool aHangul) {
  // The Mersenne Twister is seeded with the fixed value 7 on every call, so each build of the text
  // gives the same characters, and the Hangul and CJK texts share the same pattern of ASCII and
  // wide positions.
  std::vector<uint8_t> t;
  std::mt19937 rng(7);
  // Each pass appends exactly two bytes, so the loop stops at exactly 1048576 bytes, which is
  // 524288 code units.
  while (t.size() < (1u << 20)) {
    // One draw is a coin flip between an ASCII letter and a wide character, and a second draw
    // picks the character within its range.
    uint16_t u = rng() % 2 == 0 ? static_cast<uint16_t>('a' + rng() % 26)
                                : static_cast<uint16_t>(aHangul ? 0xAC00 + rng() % 11172 : 0x4E00 + rng() % 20000);
    // The high byte goes first, so the text is big-endian, which matches the "UCS-2BE" name that
    // runIconv passes to iconv.
    t.push_back(static_cast<uint8_t>(u >> 8));
    t.push_back(static_cast<uint8_t>(u));
  }
  return t;
}
const std::vector<uint8_t>& utf16Text() {
  // The function-local static is built once, on first use, so the megabyte of text is made once
  // per process and shared by every caller.
  static const std::vector<uint8_t> sText = makeText(true);
  return sText;
}
const std::vector<uint8_t>& utf16Hanzi() {
  static const std::vector<uint8_t> sText = makeText(false);
  return sText;
}

std::vector<uint8_t> encodeAll(aciConvCharSetList aTo) {
  // Hangul syllables outside EUC-KR become '?': the decoders then see a
  // valid text.
  const std::vector<uint8_t>& src = utf16Text();
  // Twice the UTF-16 size leaves room for the widest output here, because a character taking three
  // UTF-8 bytes comes from two UTF-16 bytes, a ratio of 1.5.
  std::vector<uint8_t> out(src.size() * 2);
  acp_sint32_t sLeft = static_cast<acp_sint32_t>(src.size());
  acp_sint32_t sRoom = static_cast<acp_sint32_t>(out.size());
  // Each call lowers sLeft and sRoom, and the offsets are taken from what remains: after 6 bytes
  // are consumed, sLeft is 1048570 and the next read starts at offset 6.
  while (sLeft > 0) {
    aciConvConvertCharSet2(ACICONV_UTF16_ID, aTo, src.data() + (src.size() - sLeft), &sLeft,
                           out.data() + (out.size() - sRoom), &sRoom, 0);
  }
  // The remaining room is cut off, so the vector keeps only the bytes that were written.
  out.resize(out.size() - sRoom);
  return out;
}

void runAci(benchmark::State& aState, aciConvCharSetList aFrom, aciConvCharSetList aTo, const std::vector<uint8_t>& aSrc) {
  std::vector<uint8_t> out(aSrc.size() * 2 + 8);
  for (auto _ : aState) {
    // Both counters are reset on every iteration, so each pass converts the whole input into the
    // start of the same buffer.
    acp_sint32_t sLeft = static_cast<acp_sint32_t>(aSrc.size());
    acp_sint32_t sRoom = static_cast<acp_sint32_t>(out.size());
    while (sLeft > 0) {
      aciConvConvertCharSet2(aFrom, aTo, aSrc.data() + (aSrc.size() - sLeft), &sLeft, out.data() + (out.size() - sRoom),
                             &sRoom, 0);
    }
    benchmark::DoNotOptimize(out.data());
  }
  // The throughput counts input bytes, as runIconv does, so the two figures can be compared
  // directly.
  aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * aSrc.size()));
}

void runIconv(benchmark::State& aState, const char* aFrom, const char* aTo, const std::vector<uint8_t>& aSrc) {
  iconv_t cd = iconv_open(aTo, aFrom);
  std::vector<char> out(aSrc.size() * 2 + 8);
  for (auto _ : aState) {
    // A call with null input resets the conversion state, so every iteration starts from the
    // initial shift state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(aSrc.data()));
    size_t inLeft = aSrc.size();
    char* o = out.data();
    size_t oLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &oLeft);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * aSrc.size()));
}

void BM_AciUtf8ToUtf16(benchmark::State& s) {
  // The static source is encoded once, on the first entry, before the timed loop. The iconv twin
  // encodes an identical copy of its own.
  static const std::vector<uint8_t> src = encodeAll(ACICONV_UTF8_ID);
  runAci(s, ACICONV_UTF8_ID, ACICONV_UTF16_ID, src);
}
void BM_IconvUtf8ToUtf16(benchmark::State& s) {
  static const std::vector<uint8_t> src = encodeAll(ACICONV_UTF8_ID);
  runIconv(s, "UTF-8", "UCS-2BE", src);
}
void BM_AciEuckrToUtf16(benchmark::State& s) {
  static const std::vector<uint8_t> src = encodeAll(ACICONV_KSC5601_ID);
  runAci(s, ACICONV_KSC5601_ID, ACICONV_UTF16_ID, src);
}
void BM_IconvEuckrToUtf16(benchmark::State& s) {
  static const std::vector<uint8_t> src = encodeAll(ACICONV_KSC5601_ID);
  runIconv(s, "EUC-KR", "UCS-2BE", src);
}
// The source is already UTF-16, so no encodeAll step is needed.
void BM_AciUtf16ToMs936(benchmark::State& s) { runAci(s, ACICONV_UTF16_ID, ACICONV_MS936_ID, utf16Hanzi()); }
void BM_IconvUtf16ToMs936(benchmark::State& s) { runIconv(s, "UCS-2BE", "GBK", utf16Hanzi()); }

// The unit is milliseconds because each iteration converts a whole megabyte.
BENCHMARK(BM_AciUtf8ToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf8ToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AciEuckrToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvEuckrToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AciUtf16ToMs936)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf16ToMs936)->Unit(benchmark::kMillisecond);

}  // namespace
