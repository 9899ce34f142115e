// AES against the FIPS-197 examples and OpenSSL's AES-CBC.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <random>

#include "SecAES.h"
#include "SecTestUtil.h"

using namespace sectest;
using testing::HasSubstr;

namespace {

// Anything other than 16 or 24 bytes selects the 256-bit cipher, matching keyLength below.
const EVP_CIPHER* cbcCipher(std::size_t keyLen) {
  return keyLen == 16 ? EVP_aes_128_cbc() : keyLen == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
}

// Uses the same mapping as cbcCipher, so both sides always run with the same key size.
AesKeyLength keyLength(std::size_t keyLen) {
  return keyLen == 16 ? AES_KEY128 : keyLen == 24 ? AES_KEY192 : AES_KEY256;
}

// OpenSSL CBC without padding over whole blocks.
Bytes opensslCbc(const Bytes& key, const Bytes& iv, const Bytes& in, bool enc) {
  // The reference CBC encryption or decryption. With padding off, OpenSSL returns exactly the
  // input length, and the input must be whole blocks.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_CipherInit_ex(ctx, cbcCipher(key.size()), nullptr, key.data(), iv.data(),
                              enc ? 1 : 0),
            1);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  // The extra 16 bytes leave room for EVP_CipherFinal_ex; the resize below trims them.
  Bytes out(in.size() + 16);
  int n = 0, m = 0;
  EXPECT_EQ(EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())), 1);
  EXPECT_EQ(EVP_CipherFinal_ex(ctx, out.data() + n, &m), 1);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(n + m));
  return out;
}

// Builds an encryption schedule and fails the test if secAESetKey refuses the key.
AesKS encKey(const Bytes& key) {
  AesKS ks;
  EXPECT_EQ(secAESetKey(key.data(), &ks, keyLength(key.size())), uTrue);
  return ks;
}

// secAESInvKey turns the encryption schedule into a decryption schedule in place.
AesKS decKey(const Bytes& key) {
  AesKS ks = encKey(key);
  EXPECT_EQ(secAESInvKey(&ks), uTrue);
  return ks;
}

}  // namespace

// Checks the round count (10, 12 or 14 for 128, 192 or 256 bits), both directions, and encryption
// with the input and output in the same buffer.
TEST(SecAES, Fips197Examples) {
  const struct {
    const char* key;
    const char* pt;
    const char* ct;
    xui32 rounds;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32", 10},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089", 14},
  };
  for (const auto& c : cases) {
    const Bytes key = fromHex(c.key), pt = fromHex(c.pt);
    AesKS ks = encKey(key);
    // mRounds follows from the key length alone.
    EXPECT_EQ(ks.mRounds, c.rounds);
    unsigned char out[16], back[16];
    ASSERT_EQ(secAESBlockEncrypt(pt.data(), ks, out), uTrue);
    EXPECT_EQ(toHex(out, 16), c.ct) << c.key;
    AesKS dks = decKey(key);
    ASSERT_EQ(secAESBlockDecrypt(out, dks, back), uTrue);
    EXPECT_EQ(toHex(back, 16), c.pt) << c.key;

    // Encrypting in place must give the same ciphertext as the separate buffers above.
    unsigned char inPlace[16];
    std::memcpy(inPlace, pt.data(), 16);
    ASSERT_EQ(secAESBlockEncrypt(inPlace, ks, inPlace), uTrue);
    EXPECT_EQ(toHex(inPlace, 16), c.ct);
  }
}

// Each schedule word holds its first key byte in the top byte. w[4] is the first word derived
// rather than copied from the key.
TEST(SecAES, KeyScheduleWordsAreBigEndian) {
  // FIPS-197 Appendix A.1: w[0] = 2b7e1516, w[43] = b6630ca6.
  AesKS ks = encKey(fromHex("2b7e151628aed2a6abf7158809cf4f3c"));
  EXPECT_EQ(ks.ks.mBlock32[0], 0x2b7e1516u);
  EXPECT_EQ(ks.ks.mBlock32[4], 0xa0fafe17u);
  EXPECT_EQ(ks.ks.mBlock32[43], 0xb6630ca6u);
  // A.3 (256-bit): w[59] = 706c631e.
  AesKS ks256 = encKey(fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"));
  EXPECT_EQ(ks256.ks.mBlock32[59], 0x706c631eu);
}

// A bad key length leaves the schedule untouched, as the comparison against the 0x5A fill shows.
// Null key, schedule or input pointers are refused.
TEST(SecAES, BadKeysAndSchedulesAreRefused) {
  const Bytes key(32, 0x11);
  AesKS ks;
  std::memset(&ks, 0x5A, sizeof(ks));
  AesKS before = ks;
  EXPECT_EQ(secAESetKey(key.data(), &ks, static_cast<AesKeyLength>(3)), uFalse);
  EXPECT_EQ(std::memcmp(&ks, &before, sizeof(ks)), 0);
  EXPECT_EQ(secAESetKey(nullptr, &ks, AES_KEY128), uFalse);
  EXPECT_EQ(secAESetKey(key.data(), nullptr, AES_KEY128), uFalse);
  EXPECT_EQ(secAESInvKey(nullptr), uFalse);

  AesKS zero;
  std::memset(&zero, 0, sizeof(zero));
  unsigned char in[16] = {1}, out[16];
  std::memset(out, 0x77, sizeof(out));
  // The block functions refuse an all-zero schedule and leave the output as it was.
  EXPECT_EQ(secAESBlockEncrypt(in, zero, out), uFalse);
  EXPECT_EQ(secAESBlockDecrypt(in, zero, out), uFalse);
  for (unsigned char b : out) EXPECT_EQ(b, 0x77);
  // secAESInvKey still reports success for that schedule.
  EXPECT_EQ(secAESInvKey(&zero), uTrue);

  AesKS good = encKey(Bytes(16, 1));
  EXPECT_EQ(secAESBlockEncrypt(nullptr, good, out), uFalse);
  EXPECT_EQ(secAESBlockEncrypt(in, good, nullptr), uFalse);
}

// CBC in both directions for all key sizes and random lengths; encryption
// of a ragged tail equals CBC over the zero-padded input.
TEST(SecAES, CbcMatchesOpenSSL) {
  // The fixed seed makes every run draw the same keys and lengths. Lengths 0 to 199 cover empty
  // input, whole blocks and every ragged tail.
  std::mt19937 rng(197);
  for (std::size_t keyLen : {16u, 24u, 32u}) {
    for (int round = 0; round < 40; round++) {
      const std::size_t n = rng() % 200;
      const Bytes key = randomBytes(rng, keyLen), iv = randomBytes(rng, 16);
      const Bytes pt = randomBytes(rng, n);
      Bytes padded = pt;
      // Rounds up to whole blocks with zeros; for example, n = 20 becomes 32.
      padded.resize((n + 15) / 16 * 16, 0);
      const Bytes want = opensslCbc(key, iv, padded, true);

      AesBlock ivec;
      std::memcpy(ivec, iv.data(), 16);
      // For n = 20, 33 bytes are allocated: secAES must write 32 and leave byte 33 alone.
      Bytes out(padded.size() + 1, 0xEE);  // one guard byte past the documented size
      ASSERT_EQ(secAES(ptr(pt), static_cast<xi32>(n), encKey(key), 1, &ivec, out.data(),
                       AES_CBC),
                out.data());
      EXPECT_EQ(out.back(), 0xEE);
      out.pop_back();
      ASSERT_EQ(toHex(out), toHex(want)) << "key " << keyLen << " length " << n;
      // With empty input there is no last block to compare, so the vector check is skipped.
      if (n) {
        // Chaining updates the caller's vector to the last ciphertext block.
        EXPECT_EQ(toHex(ivec, 16), toHex(want.data() + want.size() - 16, 16));
      }

      AesBlock div;
      std::memcpy(div, iv.data(), 16);
      Bytes back(want.size() + 16);  // never empty: a null output would be allocated
      ASSERT_EQ(secAES(ptr(want), static_cast<xi32>(want.size()), decKey(key), 0, &div,
                       back.data(), AES_CBC),
                back.data());
      // Drops the spare 16 bytes so that the comparison covers only the decrypted blocks.
      back.resize(want.size());
      EXPECT_EQ(toHex(back), toHex(padded));
      if (n) {
        // Decryption also leaves the last ciphertext block in the vector.
        EXPECT_EQ(toHex(div, 16), toHex(want.data() + want.size() - 16, 16));
      }
    }
  }
}

TEST(SecAES, RaggedTailAndChaining) {
  std::mt19937 rng(40);
  const Bytes key = randomBytes(rng, 16), iv = randomBytes(rng, 16), pt = randomBytes(rng, 48);
  const AesKS ks = encKey(key);

  // 40 bytes in give 48 out; back come the 40 bytes and 8 zeros.
  AesBlock v1;
  // A copy of the IV, because secAES overwrites the vector it is given.
  std::memcpy(v1, iv.data(), 16);
  unsigned char ct[48];
  ASSERT_NE(secAES(pt.data(), 40, ks, 1, &v1, ct, AES_CBC), nullptr);
  // The vector now holds the third, padded ciphertext block.
  EXPECT_EQ(std::memcmp(v1, ct + 32, 16), 0);
  AesBlock v2;
  std::memcpy(v2, iv.data(), 16);
  unsigned char back[48];
  ASSERT_NE(secAES(ct, 48, decKey(key), 0, &v2, back, AES_CBC), nullptr);
  EXPECT_EQ(std::memcmp(back, pt.data(), 40), 0);
  // The padded tail decrypts to zeros.
  for (int i = 40; i < 48; i++) EXPECT_EQ(back[i], 0);

  // One call of 48 bytes equals 16 then 32 with the updated vector.
  AesBlock a;
  std::memcpy(a, iv.data(), 16);
  unsigned char whole[48], parts[48];
  // Chaining through the updated vector makes split calls equal to one call.
  secAES(pt.data(), 48, ks, 1, &a, whole, AES_CBC);
  AesBlock b;
  std::memcpy(b, iv.data(), 16);
  secAES(pt.data(), 16, ks, 1, &b, parts, AES_CBC);
  secAES(pt.data() + 16, 32, ks, 1, &b, parts + 16, AES_CBC);
  EXPECT_EQ(std::memcmp(whole, parts, 48), 0);
  EXPECT_EQ(std::memcmp(a, b, 16), 0);

  // NOT_UPDATE_IV: the vector stays, so a second call starts over.
  AesBlock c;
  std::memcpy(c, iv.data(), 16);
  unsigned char first[16], second[16];
  // AES_CBC_NOT_UPDATE_IV leaves the vector as given, so repeated calls restart from the IV.
  secAES(pt.data(), 16, ks, 1, &c, first, AES_CBC_NOT_UPDATE_IV);
  EXPECT_EQ(std::memcmp(c, iv.data(), 16), 0);
  secAES(pt.data(), 16, ks, 1, &c, second, AES_CBC_NOT_UPDATE_IV);
  EXPECT_EQ(std::memcmp(first, second, 16), 0);
  // The first block equals the first block of the chained run, since both start from the same IV.
  EXPECT_EQ(std::memcmp(first, whole, 16), 0);
}

// Input and output in one buffer: secAES returns that buffer, and the bytes match the separate run
// in both directions.
TEST(SecAES, InPlaceGivesTheSameBytes) {
  std::mt19937 rng(7);
  const Bytes key = randomBytes(rng, 32), iv = randomBytes(rng, 16);
  Bytes buf = randomBytes(rng, 64);
  const Bytes pt = buf;
  AesBlock v;
  std::memcpy(v, iv.data(), 16);
  unsigned char separate[64];
  secAES(pt.data(), 64, encKey(key), 1, &v, separate, AES_CBC);
  std::memcpy(v, iv.data(), 16);
  ASSERT_EQ(secAES(buf.data(), 64, encKey(key), 1, &v, buf.data(), AES_CBC), buf.data());
  EXPECT_EQ(std::memcmp(buf.data(), separate, 64), 0);
  std::memcpy(v, iv.data(), 16);
  ASSERT_EQ(secAES(buf.data(), 64, decKey(key), 0, &v, buf.data(), AES_CBC), buf.data());
  EXPECT_EQ(buf, pt);
}

// A null output makes secAES allocate the padded size, here 32 bytes for 20, which the caller
// frees with std::free.
TEST(SecAES, AllocatedOutputAndEmptyInput) {
  const Bytes key(16, 3), iv(16, 9);
  const AesKS ks = encKey(key);
  const Bytes pt(20, 0x42);
  AesBlock v;
  std::memcpy(v, iv.data(), 16);
  unsigned char* out = secAES(pt.data(), 20, ks, 1, &v, nullptr, AES_CBC);
  ASSERT_NE(out, nullptr);
  Bytes padded = pt;
  padded.resize(32, 0);
  EXPECT_EQ(toHex(out, 32), toHex(opensslCbc(key, iv, padded, true)));
  std::free(out);

  unsigned char keep[16];
  std::memset(keep, 0x33, sizeof(keep));
  std::memcpy(v, iv.data(), 16);
  // Zero length returns the given output, writes nothing and leaves the vector unchanged.
  EXPECT_EQ(secAES(pt.data(), 0, ks, 1, &v, keep, AES_CBC), keep);
  for (unsigned char b : keep) EXPECT_EQ(b, 0x33);
  EXPECT_EQ(std::memcmp(v, iv.data(), 16), 0);
}

// Every refused call returns nullptr. The output and the vector must remain as they were; both are
// checked at the end.
TEST(SecAES, DriverFailuresLeaveEverythingAlone) {
  const Bytes key(16, 3), iv(16, 9), pt(40, 1);
  const AesKS ks = encKey(key);
  AesBlock v;
  std::memcpy(v, iv.data(), 16);
  unsigned char out[48];
  std::memset(out, 0x66, sizeof(out));

  EXPECT_EQ(secAES(nullptr, 16, ks, 1, &v, out, AES_CBC), nullptr);
  EXPECT_EQ(secAES(pt.data(), -1, ks, 1, &v, out, AES_CBC), nullptr);
  // A null vector with an allocated output: nothing leaks (LeakSanitizer).
  EXPECT_EQ(secAES(pt.data(), 16, ks, 1, nullptr, nullptr, AES_CBC), nullptr);
  EXPECT_EQ(secAES(pt.data(), 16, ks, 1, nullptr, out, AES_CBC), nullptr);
  // Decrypting a ragged length would read past the input.
  EXPECT_EQ(secAES(pt.data(), 20, ks, 0, &v, out, AES_CBC), nullptr);
  {
    LogCapture log;
    // An unknown mode is a failure, also with an allocated output.
    EXPECT_EQ(secAES(pt.data(), 16, ks, 1, &v, nullptr, static_cast<AesMode>(2)), nullptr);
    EXPECT_EQ(secAES(pt.data(), 16, ks, 1, &v, out, static_cast<AesMode>(7)), nullptr);
    EXPECT_THAT(log.text(), HasSubstr("Invalid Mode input for secAES"));
  }
  for (unsigned char b : out) EXPECT_EQ(b, 0x66);
  EXPECT_EQ(std::memcmp(v, iv.data(), 16), 0);
}

// Each case runs under its own LogCapture and must log the given text. v is zero-filled so that
// calls which pass it start from a known vector.
TEST(SecAES, FailureLogTexts) {
  const Bytes pt(16, 1);
  const AesKS ks = encKey(Bytes(16, 2));
  AesBlock v = {0};
  unsigned char out[16];
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { secAES(nullptr, 16, ks, 1, &v, out, AES_CBC); }, "Invalid NULL input for secAES"},
      {[&] { secAES(pt.data(), -5, ks, 1, &v, out, AES_CBC); }, "Invalid input inLen for secAES"},
      {[&] { secAES(pt.data(), 16, ks, 1, nullptr, out, AES_CBC); },
       "Invalid NULL input ivec for secAES CBCmode"},
      {[&] {
         // k stays unset because the key length is refused first.
         AesKS k;
         secAESetKey(pt.data(), &k, static_cast<AesKeyLength>(9));
       },
       "secAESetKey invalid Key Length"},
      {[&] { secAESetKey(nullptr, nullptr, AES_KEY128); }, "secAESetKey invalid input null"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    c.call();
    EXPECT_THAT(log.text(), HasSubstr(c.text));
  }
}
