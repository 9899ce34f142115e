// The table-driven path beside generated code: a 16-element list decoded,
// encoded and dumped by the interpreter (test grammar List), and decoded and
// encoded by the generated-style test grammar (TinyGram's list PDU), on the
// same text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ApGlb.h"
#include "ApMapGram.h"
#include "GenSList.h"
#include "TinyGram.h"

namespace {

// i runs from 1 to 15, adding "itemb" through "itemp", which makes 16 elements in 5 + 15 × 6 = 95
// bytes.
std::string sListText() {
  std::string s = "alpha";
  for (int i = 1; i < 16; ++i) s += ",item" + std::string(1, static_cast<char>('a' + i));
  return s;
}

// A context, an arena and a decoded copy of the list text.
struct Bench {
  explicit Bench(const void* entry, xui16 pdu)
      : mGlb(apGlbInit(entry)), mPdu(pdu), mArena(1 << 16), mText(sListText()),
        mOut(4096) {
    // The 65536-byte arena is prepared by genSlistInit before any decode writes into it.
    genSlistInit(mArena.data(), static_cast<xui32>(mArena.size()), 256);
  }
  // Only the context needs an explicit close, since the vectors and the string free themselves.
  ~Bench() { apGlbClose(mGlb); }
  bool mDecode() {
    // The arena is cleaned before each decode, so repeated decodes reuse the same space.
    genSlistClean(mArena.data());
    // The text length is narrowed to xui16, and 95 bytes fits.
    return apGlbDecode(mGlb, mPdu, mText.data(), static_cast<xui16>(mText.size()), mArena.data(),
                       &mMsg) == uTrue;
  }
  ApGlb* mGlb;
  xui16 mPdu;
  std::vector<char> mArena;
  std::string mText;
  std::vector<char> mOut;
  void* mMsg = nullptr;
};

void sDecode(benchmark::State& st, Bench& b) {
  for (auto _ : st) {
    if (!b.mDecode()) st.SkipWithError("decode failed");
    benchmark::DoNotOptimize(b.mMsg);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(b.mText.size()));
}

void sEncode(benchmark::State& st, Bench& b) {
  // The list is decoded once before the loop, so only encoding is timed, always of the same
  // message.
  if (!b.mDecode()) st.SkipWithError("decode failed");
  char* p = b.mOut.data();
  xui16 used = 0;
  for (auto _ : st) {
    if (apGlbEncode(b.mGlb, b.mPdu, b.mMsg, &p, &used, static_cast<xui16>(b.mOut.size())) != uTrue) {
      st.SkipWithError("encode failed");
    }
    benchmark::DoNotOptimize(used);
  }
  // Encoding is counted in source-text bytes, as decoding is, so the two rates compare.
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(b.mText.size()));
}

void BM_ApMapDecodeList(benchmark::State& st) {
  // g is declared before b, so it is destroyed after b and outlives the context built from its
  // entry.
  ApMapGram g = apMapGramList();
  Bench b(g.mBuild->mEntry(), 0);
  sDecode(st, b);
}

void BM_ApGenDecodeList(benchmark::State& st) {
  // The generated grammar is entered with TinyList_PDU, while the interpreter path uses PDU 0.
  Bench b(&TinyGram_TinyEntry, TinyList_PDU);
  sDecode(st, b);
}

void BM_ApMapEncodeList(benchmark::State& st) {
  ApMapGram g = apMapGramList();
  Bench b(g.mBuild->mEntry(), 0);
  sEncode(st, b);
}

void BM_ApGenEncodeList(benchmark::State& st) {
  Bench b(&TinyGram_TinyEntry, TinyList_PDU);
  sEncode(st, b);
}

// The dump runs on a message decoded once, outside the timed loop.
void BM_ApMapDumpList(benchmark::State& st) {
  ApMapGram g = apMapGramList();
  Bench b(g.mBuild->mEntry(), 0);
  if (!b.mDecode()) st.SkipWithError("decode failed");
  for (auto _ : st) {
    // The trace writes into mOut, whose capacity of 4096 bytes is passed as the limit.
    if (apGlbTrace(b.mGlb, 0, b.mMsg, b.mOut.data(), static_cast<xui16>(b.mOut.size()), uTrue) !=
        uTrue) {
      st.SkipWithError("dump failed");
    }
    benchmark::DoNotOptimize(b.mOut.data());
  }
}

}  // namespace

// Map and generated variants are registered as neighbours for each operation.
BENCHMARK(BM_ApMapDecodeList);
BENCHMARK(BM_ApGenDecodeList);
BENCHMARK(BM_ApMapEncodeList);
BENCHMARK(BM_ApGenEncodeList);
BENCHMARK(BM_ApMapDumpList);
