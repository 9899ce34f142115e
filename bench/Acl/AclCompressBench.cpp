// LZO1X on 32752-byte protocol payloads: our compressor and decoder beside
// liblzo2's LZO1X-1 (12-bit dictionary) and safe decoder, on text-like
// (compressible) and random (incompressible) payloads.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <random>
#include <string>
#include <vector>

#include "aclCompress.h"

namespace {

// The seed is fixed at 5, so every benchmark and every call gets the same payload for a given
// flag.
std::vector<unsigned char> sPayload(bool aRandom) {
  std::vector<unsigned char> p;
  std::mt19937 sRng(5);
  // Text rows are appended whole, so the last row overshoots and is cut back to 32752 bytes
  // afterwards.
  while (p.size() < 32752) {
    if (aRandom) {
      // Each draw yields one byte, the low 8 bits of the 32-bit output.
      p.push_back(static_cast<unsigned char>(sRng()));
    } else {
      // Rows differ only in two drawn numbers, from 0 to 999 and from 0 to 49, so long repeated
      // runs give the compressor matches.
      const std::string sRow = "row " + std::to_string(sRng() % 1000) + " sip:user" + std::to_string(sRng() % 50) +
                               "@ims.example.net;expires=3600;state=registered\n";
      p.insert(p.end(), sRow.begin(), sRow.end());
    }
  }
  p.resize(32752);
  return p;
}

// Our stream of aIn (both decoders read the same stream).
std::vector<unsigned char> sCompressed(const std::vector<unsigned char>& aIn) {
  // The stream is allocated at aclCompressBound and then trimmed to the length actually produced.
  std::vector<unsigned char> sStream(aclCompressBound(aIn.size()));
  std::vector<unsigned char> sWork(ACL_COMPRESSION_WORK_SIZE);
  acp_size_t sLen = 0;
  aclCompress(aIn.data(), aIn.size(), sStream.data(), sStream.size(), &sLen, sWork.data());
  sStream.resize(sLen);
  return sStream;
}

// The payload, output and work buffers are all made before the timed loop, so only the compression
// call is measured.
void BM_AclCompress(benchmark::State& aState) {
  const auto sIn = sPayload(aState.range(0) != 0);
  std::vector<unsigned char> sOut(aclCompressBound(sIn.size()));
  std::vector<unsigned char> sWork(ACL_COMPRESSION_WORK_SIZE);
  for (auto _ : aState) {
    acp_size_t sLen = 0;
    aclCompress(sIn.data(), sIn.size(), sOut.data(), sOut.size(), &sLen, sWork.data());
    benchmark::DoNotOptimize(sLen);
  }
  // Every benchmark here counts uncompressed input bytes, so compression and decompression rates
  // share one scale.
  aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(sIn.size()));
}

void BM_Lzo2Compress(benchmark::State& aState) {
  // liblzo2 requires lzo_init before any of its other calls.
  lzo_init();
  const auto sIn = sPayload(aState.range(0) != 0);
  // The capacity is in + in/16 + 67, which is 32752 + 2047 + 67 = 34866 bytes.
  std::vector<unsigned char> sOut(sIn.size() + sIn.size() / 16 + 67);
  std::vector<unsigned char> sWork(LZO1X_1_12_MEM_COMPRESS);
  for (auto _ : aState) {
    lzo_uint sLen = 0;
    lzo1x_1_12_compress(sIn.data(), sIn.size(), sOut.data(), &sLen, sWork.data());
    benchmark::DoNotOptimize(sLen);
  }
  aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(sIn.size()));
}

void BM_AclDecompress(benchmark::State& aState) {
  const auto sIn = sPayload(aState.range(0) != 0);
  // Both decoders take the stream made by aclCompress, so they work on identical input.
  const auto sStream = sCompressed(sIn);
  // 32768 bytes exceeds the 32752-byte payload.
  std::vector<unsigned char> sOut(32768);
  for (auto _ : aState) {
    acp_size_t sOutLen = 0;
    aclDecompress(sStream.data(), sStream.size(), sOut.data(), sOut.size(), &sOutLen);
    benchmark::DoNotOptimize(sOutLen);
  }
  aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(sIn.size()));
}

void BM_Lzo2Decompress(benchmark::State& aState) {
  lzo_init();
  const auto sIn = sPayload(aState.range(0) != 0);
  const auto sStream = sCompressed(sIn);
  std::vector<unsigned char> sOut(32768);
  for (auto _ : aState) {
    // The length is reset before each call because lzo1x_decompress_safe reads it as the output
    // room and overwrites it with the decoded length.
    lzo_uint sOutLen = sOut.size();
    lzo1x_decompress_safe(sStream.data(), sStream.size(), sOut.data(), &sOutLen, nullptr);
    benchmark::DoNotOptimize(sOutLen);
  }
  aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(sIn.size()));
}

}  // namespace

// Argument 0: text-like payload; 1: random payload.
BENCHMARK(BM_AclCompress)->Arg(0)->Arg(1);
// Argument 0 gives the text payload and argument 1 the random one, as for the other three
// benchmarks.
BENCHMARK(BM_Lzo2Compress)->Arg(0)->Arg(1);
BENCHMARK(BM_AclDecompress)->Arg(0)->Arg(1);
BENCHMARK(BM_Lzo2Decompress)->Arg(0)->Arg(1);
