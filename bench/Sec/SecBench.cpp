// MD5, Base64 and AES-128-CBC on 64-byte and 1 KB inputs, each beside the
// same operation in OpenSSL EVP.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "SecAES.h"
#include "SecMD5.h"
#include "SecUtil.h"

namespace {

// Gives each benchmark a deterministic, non-constant input in which byte i is the low 8 bits of i
// * 131 + 7, so the bytes run 7, 138, 13 (269 mod 256), and so on, and each benchmark pair reads
// identical bytes.
std::vector<unsigned char> input(std::size_t n) {
  std::vector<unsigned char> v(n);
  for (std::size_t i = 0; i < n; i++) v[i] = static_cast<unsigned char>(i * 131 + 7);
  return v;
}

void BM_SecMD5(benchmark::State& st) {
  // range(0) is the input length, 64 or 1024, as registered at the bottom of the file.
  const auto in = input(static_cast<std::size_t>(st.range(0)));
  unsigned char md[16];
  for (auto _ : st) {
    secMD5(in.data(), static_cast<xui32>(in.size()), md);
    benchmark::DoNotOptimize(md);
  }
  // Throughput is counted in input bytes, so the Sec and EVP rates of a pair can be read side by
  // side.
  st.SetBytesProcessed(st.iterations() * st.range(0));
}

void BM_EvpMD5(benchmark::State& st) {
  const auto in = input(static_cast<std::size_t>(st.range(0)));
  unsigned char md[16];
  unsigned int len;
  for (auto _ : st) {
    // This is the one-shot EVP digest with the default engine (nullptr), so each call includes
    // EVP's own context setup.
    EVP_Digest(in.data(), in.size(), md, &len, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(md);
  }
  st.SetBytesProcessed(st.iterations() * st.range(0));
}

void BM_SecBase64Encode(benchmark::State& st) {
  const auto in = input(static_cast<std::size_t>(st.range(0)));
  // The output holds 4 * (n + 2) / 3 characters plus 8 spare. For 64 bytes that is 88 + 8 = 96,
  // and for 1024 it is 1368 + 8 = 1376, while the Base64 text itself is 88 and 1368 characters
  // long.
  std::vector<unsigned char> out(4 * (in.size() + 2) / 3 + 8);
  xui32 n;
  for (auto _ : st) {
    secUtilBase64Encode(in.data(), static_cast<xui32>(in.size()), out.data(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  // Encode and decode both count raw input bytes, never text bytes, so all four Base64 rates share
  // one unit.
  st.SetBytesProcessed(st.iterations() * st.range(0));
}

void BM_EvpBase64Encode(benchmark::State& st) {
  const auto in = input(static_cast<std::size_t>(st.range(0)));
  std::vector<unsigned char> out(4 * (in.size() + 2) / 3 + 8);
  for (auto _ : st) {
    EVP_EncodeBlock(out.data(), in.data(), static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(st.iterations() * st.range(0));
}

void BM_SecBase64Decode(benchmark::State& st) {
  const auto raw = input(static_cast<std::size_t>(st.range(0)));
  std::vector<unsigned char> text(4 * (raw.size() + 2) / 3 + 8);
  xui32 tn;
  // The text is encoded once, before the loop, and tn is its length, so only decoding is timed.
  secUtilBase64Encode(raw.data(), static_cast<xui32>(raw.size()), text.data(), &tn);
  std::vector<unsigned char> out(raw.size() + 8);
  xui32 n;
  for (auto _ : st) {
    secUtilBase64Decode(text.data(), tn, out.data(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(st.iterations() * st.range(0));
}

void BM_EvpBase64Decode(benchmark::State& st) {
  const auto raw = input(static_cast<std::size_t>(st.range(0)));
  std::vector<unsigned char> text(4 * (raw.size() + 2) / 3 + 8);
  // EVP_EncodeBlock returns the encoded length without its trailing NUL, and that length is what
  // the decode loop reads.
  const int tn = EVP_EncodeBlock(text.data(), raw.data(), static_cast<int>(raw.size()));
  std::vector<unsigned char> out(raw.size() + 8);
  for (auto _ : st) {
    EVP_DecodeBlock(out.data(), text.data(), tn);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(st.iterations() * st.range(0));
}

// Both AES pairs use this one fixed 128-bit key, so the Sec and EVP sides work with the same key.
const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

void BM_SecAES128CbcEncrypt(benchmark::State& st) {
  const auto in = input(static_cast<std::size_t>(st.range(0)));
  std::vector<unsigned char> out(in.size() + 16);
  AesKS ks;
  // The key schedule is built once, outside the timed loop.
  secAESetKey(kKey, &ks, AES_KEY128);
  for (auto _ : st) {
    // A fresh zero IV each round makes every round start the CBC chain from the same state, the
    // same as the zero IV the EVP side passes.
    AesBlock iv = {0};
    // The fourth argument is 1 here and 0 in the decrypt benchmark. Both lengths are multiples of
    // the 16-byte block, so no padding is involved.
    secAES(in.data(), static_cast<xi32>(in.size()), ks, 1, &iv, out.data(), AES_CBC);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(st.iterations() * st.range(0));
}

void BM_SecAES128CbcDecrypt(benchmark::State& st) {
  const auto in = input(static_cast<std::size_t>(st.range(0)));
  std::vector<unsigned char> out(in.size() + 16);
  AesKS ks;
  secAESetKey(kKey, &ks, AES_KEY128);
  // Only the decrypt benchmark calls secAESInvKey, and it does so after setting the key and before
  // the loop.
  secAESInvKey(&ks);
  for (auto _ : st) {
    AesBlock iv = {0};
    secAES(in.data(), static_cast<xi32>(in.size()), ks, 0, &iv, out.data(), AES_CBC);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(st.iterations() * st.range(0));
}

// This helper serves both EVP directions: enc is 1 to encrypt and 0 to decrypt, as
// EVP_CipherInit_ex defines it.
void evpAes(benchmark::State& st, int enc) {
  const auto in = input(static_cast<std::size_t>(st.range(0)));
  std::vector<unsigned char> out(in.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const unsigned char iv[16] = {0};
  for (auto _ : st) {
    int n = 0;
    // On this side the key and the zero IV are set inside the timed loop each round, whereas the
    // Sec side sets its schedule before the loop.
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, iv, enc);
    // With padding off, CipherUpdate handles all 64 or 1024 bytes as whole blocks, and no final
    // call is made.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  // The context is allocated once per benchmark run and freed here, after the loop.
  EVP_CIPHER_CTX_free(ctx);
  st.SetBytesProcessed(st.iterations() * st.range(0));
}
void BM_EvpAES128CbcEncrypt(benchmark::State& st) { evpAes(st, 1); }
void BM_EvpAES128CbcDecrypt(benchmark::State& st) { evpAes(st, 0); }

}  // namespace

// Each operation is registered at 64 and 1024 bytes, with the Sec entry just before its EVP
// counterpart.
BENCHMARK(BM_SecMD5)->Arg(64)->Arg(1024);
BENCHMARK(BM_EvpMD5)->Arg(64)->Arg(1024);
BENCHMARK(BM_SecBase64Encode)->Arg(64)->Arg(1024);
BENCHMARK(BM_EvpBase64Encode)->Arg(64)->Arg(1024);
BENCHMARK(BM_SecBase64Decode)->Arg(64)->Arg(1024);
BENCHMARK(BM_EvpBase64Decode)->Arg(64)->Arg(1024);
BENCHMARK(BM_SecAES128CbcEncrypt)->Arg(64)->Arg(1024);
BENCHMARK(BM_EvpAES128CbcEncrypt)->Arg(64)->Arg(1024);
BENCHMARK(BM_SecAES128CbcDecrypt)->Arg(64)->Arg(1024);
BENCHMARK(BM_EvpAES128CbcDecrypt)->Arg(64)->Arg(1024);
