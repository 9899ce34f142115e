// Key functions, digests, prime sizing, hex dump and comparators.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GenKeyFn.h"
#include "GenUtil.h"

namespace {

// Signature shared by the key functions: key bytes, key length, bucket count. The result is a
// bucket index.
typedef xui32 (*KeyFn)(const void*, xui32, xui32);

// OpenSSL one-shot digests, the oracle for our own MD5 and SHA-1.
void refMd5(const void* d, size_t n, unsigned char* out) { EVP_Digest(d, n, out, nullptr, EVP_md5(), nullptr); }
// EVP_Digest one-shot: the output length and engine are not needed, so both pass null.
void refSha1(const void* d, size_t n, unsigned char* out) { EVP_Digest(d, n, out, nullptr, EVP_sha1(), nullptr); }

// Copies the characters without a terminator, so "" yields an empty key.
std::vector<unsigned char> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(GenKeyFn, LightAndOldDefaultMatchWorkedExamples) {
  // These are fixed expected results for short keys and bucket counts 1000 and 100. An empty key
  // maps to bucket 0.
  EXPECT_EQ(291u, genKeyFnLight("abc", 3, 1000));
  const unsigned char ff = 0xFF;
  EXPECT_EQ(295u, genKeyFnLight(&ff, 1, 1000));  // 0xFF counts as 0xFFFFFFFF
  EXPECT_EQ(0u, genKeyFnLight("", 0, 1000));
  EXPECT_EQ(99u, genKeyFnDefaultOld("ab", 2, 100));
  EXPECT_EQ(463u, genKeyFnDefaultOld("abc", 3, 1000));

  // Each pair of names is one function.
  std::mt19937 rng(7);
  // Random keys up to 39 bytes and bucket counts from 1 to 100000 check that each genUtil name
  // returns the same result as its genKeyFn counterpart.
  for (int i = 0; i < 200; ++i) {
    std::vector<unsigned char> k(rng() % 40);
    for (auto& b : k) b = static_cast<unsigned char>(rng());
    xui32 n = 1 + rng() % 100000;
    EXPECT_EQ(genUtilLightKeyFn(k.data(), k.size(), n), genKeyFnLight(k.data(), k.size(), n));
    EXPECT_EQ(genUtilDefaultKeyFn(k.data(), k.size(), n), genKeyFnDefaultOld(k.data(), k.size(), n));
  }
}

TEST(GenKeyFn, EveryFunctionStaysBelowTheBucketCount) {
  // Keys up to 69 bytes cross the 16-byte split. Every third iteration uses a single bucket, where
  // any function must return 0.
  const KeyFn fns[] = {genKeyFnLight, genKeyFnDefaultOld, genKeyFnDefBelow16Byte, genKeyFnDefOver16Byte,
                       genKeyFnSHA1};
  std::mt19937 rng(11);
  for (KeyFn fn : fns) {
    for (int i = 0; i < 300; ++i) {
      std::vector<unsigned char> k(rng() % 70);
      for (auto& b : k) b = static_cast<unsigned char>(rng());
      xui32 n = (i % 3 == 0) ? 1 : 1 + rng() % 5000;
      xui32 v = fn(k.data(), k.size(), n);
      EXPECT_LT(v, n);
      if (n == 1) {
        EXPECT_EQ(0u, v);
      }
    }
  }
}

// The default functions must equal the raw hashes reduced modulo n, both with seed 0x12345678.
// Below16 uses genEvaHash, and Over16 uses the low 32 bits of MurmurHash64A. n reaches 1000003.
TEST(GenKeyFn, DefaultsAreTheReducedRawHashes) {
  std::mt19937 rng(3);
  for (int i = 0; i < 500; ++i) {
    std::vector<unsigned char> k(rng() % 100);
    for (auto& b : k) b = static_cast<unsigned char>(rng());
    xui32 n = 1 + rng() % 1000003;
    EXPECT_EQ(genEvaHash(k.data(), k.size(), 0x12345678) % n, genKeyFnDefBelow16Byte(k.data(), k.size(), n));
    xui32 low = static_cast<xui32>(MurmurHash64A(k.data(), static_cast<int>(k.size()), 0x12345678));
    EXPECT_EQ(low % n, genKeyFnDefOver16Byte(k.data(), k.size(), n));
    // SHA-1 key: first four digest bytes little-endian, reduced.
    unsigned char d[20];
    refSha1(k.data(), k.size(), d);
    // d[3] is widened before the 24-bit shift, so a byte of 0x80 or more is not shifted into the
    // sign bit of int.
    xui32 le = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<xui32>(d[3]) << 24);
    EXPECT_EQ(le % n, genKeyFnSHA1(k.data(), k.size(), n));
  }
}

// Frozen values: processes sharing a table must keep computing these.
TEST(GenKeyFn, GoldenVectors) {
  // Keys and their fixed genEvaHash and MurmurHash64A results. The keys cover empty input, lengths
  // around 12, 16 and 17, a 40-byte key and bytes with the high bit set.
  struct Row {
    std::vector<unsigned char> key;
    xui32 lookup2;
    xui64 murmur64a;
  };
  std::vector<unsigned char> forty(40);
  for (int i = 0; i < 40; ++i) forty[i] = static_cast<unsigned char>(i);
  const Row rows[] = {
      {bytes(""), 0x3df641a9u, 0xd3dd76fb7b202c62ull},
      {bytes("a"), 0xdf462a3eu, 0xb2a55cd1b0bfee95ull},
      {bytes("abc"), 0x4648dccau, 0x7deb7c9038e82ca1ull},
      {bytes("Call-ID"), 0x19e777f3u, 0x7a8b5bb9581533f7ull},
      {bytes("0123456789ab"), 0xea4d8321u, 0x52517c6fc8961dd7ull},
      {bytes("0123456789abcdef"), 0x4d0b8e00u, 0x088f199e61906368ull},
      {bytes("0123456789abcdefg"), 0xe8e9c07eu, 0x231d7e8804e53b3eull},
      {forty, 0xfea49fe7u, 0x345daa05c4f4f6e9ull},
      {{0xff, 0x80, 0x7f, 0x00}, 0x7cea243fu, 0x51736e6ff57aee5eull},
  };
  for (const Row& r : rows) {
    // The key's hex dump is attached to any failure message.
    SCOPED_TRACE(genUtilGetHexDump(r.key.data(), r.key.size(), uTrue));
    EXPECT_EQ(r.lookup2, genEvaHash(r.key.data(), r.key.size(), 0x12345678));
    EXPECT_EQ(r.murmur64a, MurmurHash64A(r.key.data(), static_cast<int>(r.key.size()), 0x12345678));
    // The default key functions must reduce these same frozen values.
    EXPECT_EQ(r.lookup2 % 251u, genKeyFnDefBelow16Byte(r.key.data(), r.key.size(), 251));
    EXPECT_EQ(static_cast<xui32>(r.murmur64a) % 257u, genKeyFnDefOver16Byte(r.key.data(), r.key.size(), 257));
  }
}

TEST(GenKeyFn, MurmurVariantsDiffer) {
  const char* k = "0123456789abcdefghij";
  for (int len : {0, 3, 8, 13, 20}) {
    if (len == 0) continue;  // both reduce an empty key to seed-only mixes
    // For every nonzero length tried, the two 64-bit variants must disagree.
    EXPECT_NE(MurmurHash64A(k, len, 0x12345678), MurmurHash64B(k, len, 0x12345678)) << len;
  }
  // Seed matters for both.
  EXPECT_NE(MurmurHash64B(k, 20, 1), MurmurHash64B(k, 20, 2));
  EXPECT_NE(MurmurHash64A(k, 20, 1), MurmurHash64A(k, 20, 2));
}

TEST(GenKeyFn, MethodChoiceSelectsTheTableFunction) {
  EXPECT_EQ(&genKeyFnLight, genKeyMethodChoice2Fn(genKeyMethodChoiceLightKey));
  EXPECT_EQ(&genKeyFnDefOver16Byte, genKeyMethodChoice2Fn(genKeyMethodChoiceDefOver16Byte));
  EXPECT_EQ(&genKeyFnDefBelow16Byte, genKeyMethodChoice2Fn(genKeyMethodChoiceDefBelow16Byte));
  // UnDetermined and unknown values fall back to the below-16-byte function. The name of an
  // unknown value shows its number in parentheses.
  EXPECT_EQ(&genKeyFnDefBelow16Byte, genKeyMethodChoice2Fn(genKeyMethodChoiceUnDetermined));
  EXPECT_EQ(&genKeyFnDefBelow16Byte, genKeyMethodChoice2Fn(static_cast<GenKeyMethodChoice>(9)));
  EXPECT_STREQ("genKeyMethodChoiceLightKey", genKeyMethodChoice2Str(genKeyMethodChoiceLightKey));
  EXPECT_STREQ("genKeyMethodChoice(9)", genKeyMethodChoice2Str(static_cast<GenKeyMethodChoice>(9)));
}

// ---------------------------------------------------------------------------
TEST(GenDigest, MatchOpenSslOnRandomLengths) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 400; ++round) {
    xui32 len = rng() % 301;
    // One extra byte keeps data() pointing at storage even when len is 0. Each digest returns the
    // output buffer it was given.
    std::vector<unsigned char> data(len + 1);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    unsigned char ref[20], mine[20];
    refMd5(data.data(), len, ref);
    EXPECT_EQ(mine, genMD5(data.data(), len, mine));
    EXPECT_EQ(0, memcmp(ref, mine, 16)) << "MD5 len " << len;
    refSha1(data.data(), len, ref);
    EXPECT_EQ(mine, genSHA1(data.data(), len, mine));
    EXPECT_EQ(0, memcmp(ref, mine, 20)) << "SHA1 len " << len;
  }
  // Block boundaries around the 56/64-byte padding split.
  for (xui32 len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u}) {
    std::vector<unsigned char> data(len, 'x');
    unsigned char ref[20];
    refMd5(data.data(), len, ref);
    EXPECT_EQ(0, memcmp(ref, genMD5(data.data(), len, nullptr), 16)) << len;
    refSha1(data.data(), len, ref);
    EXPECT_EQ(0, memcmp(ref, genSHA1(data.data(), len, nullptr), 20)) << len;
  }
}

TEST(GenDigest, StaticBufferIsReusedAndSharedWithShaKey) {
  // With a null output, genMD5 returns an internal buffer. The MD5 of "abc" is the well-known
  // value, and a second call returns the same pointer.
  unsigned char* a = genMD5("abc", 3, nullptr);
  EXPECT_STREQ("90015098 3cd24fb0 d6963f7d 28e17f72", genUtilGetHexDump(a, 16, uFalse));
  unsigned char* b = genMD5("abd", 3, nullptr);
  EXPECT_EQ(a, b);
  unsigned char* s = genSHA1("abc", 3, nullptr);
  unsigned char copy[20];
  memcpy(copy, s, 20);
  // genKeyFnSHA1 digests into the same internal buffer genSHA1 returned. s now holds the digest of
  // "other", and the earlier copy no longer matches.
  genKeyFnSHA1("other", 5, 7);
  EXPECT_NE(0, memcmp(copy, s, 20));  // the key function overwrote the shared buffer
  unsigned char ref[20];
  refSha1("other", 5, ref);
  EXPECT_EQ(0, memcmp(ref, s, 20));
}

// ---------------------------------------------------------------------------
bool isPrime(xui64 v) {
  // Plain trial division. d*d is computed in xui64, so the loop cannot overflow for any 32-bit
  // input.
  if (v < 2) return false;
  for (xui64 d = 2; d * d <= v; ++d)
    if (v % d == 0) return false;
  return true;
}

TEST(GenUtilPrim, SmallestPrimeNotBelowInput) {
  const std::pair<xui32, xui32> table[] = {{0, 2},       {1, 2},       {2, 2},           {3, 3},
                                           {4, 5},       {10, 11},     {11, 11},         {100, 101},
                                           {128, 131},   {250, 251},   {251, 251},       {257, 257},
                                           {1000000, 1000003}};
  // Each input maps to the smallest prime not below it. Inputs 0 and 1 give 2, and primes map to
  // themselves.
  for (auto& r : table) EXPECT_EQ(r.second, genUtilGetPrimNum(r.first)) << r.first;
  for (xui32 in : {4194967295u, 4000000000u, 2147483647u, 123456789u}) {
    xui32 p = genUtilGetPrimNum(in);
    EXPECT_TRUE(isPrime(p)) << in;
    // For large inputs the result must be prime, and every value from the input up to it must be
    // composite.
    for (xui64 v = in; v < p; ++v) EXPECT_FALSE(isPrime(v)) << v;
  }
}

TEST(GenUtilPrim, SearchBoundWrapsForHugeInputs) {
  // From 4,194,967,296 on the 32-bit search bound wraps and the input returns.
  for (xui32 in : {4194967296u, 4194967300u, 4294967292u, 4294967295u}) EXPECT_EQ(in, genUtilGetPrimNum(in));
  // Expected back unchanged.
  EXPECT_EQ(4294967291u, genUtilGetPrimNum(4294967291u));
}

// ---------------------------------------------------------------------------
TEST(GenUtilHexDump, LayoutOfGroupsAndLines) {
  // The dump prints 4-byte groups as 8 lowercase hex digits, each followed by a space, with a
  // newline after every 5 groups (20 bytes). The 2 leftover bytes print as "1415" with no trailing
  // space. The flag adds a "Hex Len (n)" line, and null input gives "NULL Input" whatever the
  // flag.
  unsigned char b[22];
  for (int i = 0; i < 22; ++i) b[i] = static_cast<unsigned char>(i);
  EXPECT_STREQ("Hex Len (22)\n00010203 04050607 08090a0b 0c0d0e0f 10111213 \n1415", genUtilGetHexDump(b, 22, uTrue));
  EXPECT_STREQ("00010203 04050607 08090a0b 0c0d0e0f 10111213 \n1415", genUtilGetHexDump(b, 22, uFalse));
  const unsigned char hi[] = {0xAB, 0xCD, 0xEF, 0x00, 0xFF};
  EXPECT_STREQ("abcdef00 ff", genUtilGetHexDump(hi, 5, uFalse));
  EXPECT_STREQ("", genUtilGetHexDump(b, 0, uFalse));
  EXPECT_STREQ("Hex Len (0)\n", genUtilGetHexDump(b, 0, uTrue));
  EXPECT_STREQ("NULL Input", genUtilGetHexDump(nullptr, 10, uTrue));
  EXPECT_STREQ("NULL Input", genUtilGetHexDump(nullptr, 0, uFalse));
}

// Counts the hex digit pairs in a dump (the prefix line excluded).
size_t shownBytes(const char* text) {
  // The "Hex Len" line is skipped because its own letters and digits would be counted as hex
  // digits.
  const char* p = strchr(text, '\n');
  if (strncmp(text, "Hex Len", 7) == 0) text = p + 1;
  size_t digits = 0;
  for (; *text; ++text)
    if (isxdigit(static_cast<unsigned char>(*text))) ++digits;
  return digits / 2;
}

TEST(GenUtilHexDump, LongInputIsCutNearTheBufferEnd) {
  std::vector<unsigned char> data(1000, 0x5a);
  const char* t = genUtilGetHexDump(data.data(), 1000, uFalse);
  // 1000 bytes stop at 889 shown. That gives 1778 digits, 222 separator spaces after the full
  // groups and 44 newlines (222/5), which is 2044 characters.
  EXPECT_EQ(2044u, strlen(t));
  EXPECT_EQ(889u, shownBytes(t));
  t = genUtilGetHexDump(data.data(), 1000, uTrue);
  // The prefix line takes room, so 7 fewer bytes fit.
  EXPECT_EQ(882u, shownBytes(t));
  EXPECT_LE(strlen(t), 2046u);
  std::vector<unsigned char> big(100000, 0x11);
  for (int prefix = 0; prefix < 2; ++prefix)
    EXPECT_LE(strlen(genUtilGetHexDump(big.data(), big.size(), prefix ? uTrue : uFalse)), 2046u);
}

TEST(GenUtilComp, EqualityAndOrder) {
  GenUInt a(5), b(5), c(7), big(0xFFFFFFFFu);
  // UIntComp tests equality.
  EXPECT_EQ(uTrue, genUtilUIntComp(&a, &b));
  EXPECT_EQ(uFalse, genUtilUIntComp(&a, &c));
  // SortFunc returns uTrue only when the first value is smaller. Equal values give uFalse both
  // ways.
  EXPECT_EQ(uFalse, genUtilUIntSortFunc(&a, &b));
  EXPECT_EQ(uFalse, genUtilUIntSortFunc(&b, &a));
  EXPECT_EQ(uTrue, genUtilUIntSortFunc(&a, &c));
  // Values are compared as unsigned, so 0xFFFFFFFF sorts after 7.
  EXPECT_EQ(uTrue, genUtilUIntSortFunc(&c, &big));  // unsigned order
  EXPECT_EQ(uFalse, genUtilUIntSortFunc(&big, &c));
}

}  // namespace
