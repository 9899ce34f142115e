// MD5 against the RFC 1321 test suite and OpenSSL as an oracle.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>

#include "SecMD5.h"
#include "SecTestUtil.h"

using namespace sectest;

namespace {

// OpenSSL's one-shot MD5, used as the reference digest.
Bytes opensslMD5(const unsigned char* p, std::size_t n) {
  Bytes md(16);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(p, n, md.data(), &len, EVP_md5(), nullptr), 1);
  EXPECT_EQ(len, 16u);
  return md;
}

std::string md5Hex(const std::string& s) {
  unsigned char md[16];
  secMD5(reinterpret_cast<const unsigned char*>(s.data()), static_cast<xui32>(s.size()), md);
  return toHex(md, 16);
}

}  // namespace

TEST(SecMD5, Rfc1321Suite) {
  const struct {
    const char* in;
    const char* md;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5Hex(c.in), c.md) << "input \"" << c.in << "\"";
}

// Every length from 0 to 300 (so every padding case around 55/56/63/64
// bytes and several blocks), fed in one call and in random splits.
TEST(SecMD5, MatchesOpenSSLForAllLengthsAndSplits) {
  // Fixed seed: lengths 0 to 300 are each checked one-shot and in four random splits.
  std::mt19937 rng(1321);
  for (std::size_t n = 0; n <= 300; n++) {
    const Bytes data = randomBytes(rng, n);
    const Bytes want = opensslMD5(data.data(), n);

    unsigned char one[16];
    secMD5(data.data(), static_cast<xui32>(n), one);
    ASSERT_EQ(toHex(one, 16), toHex(want)) << "one-shot, length " << n;

    for (int round = 0; round < 4; round++) {
      MD5state_st c;
      secMD5Init(&c);
      std::size_t pos = 0;
      while (pos < n) {
        // Steps of 0 to 69 bytes, capped at what is left. A step can be 0, so zero-length updates
        // are exercised too.
        const std::size_t step = std::min<std::size_t>(n - pos, rng() % 70);
        secMD5Update(&c, data.data() + pos, static_cast<xui32>(step));
        pos += step;
      }
      unsigned char md[16];
      secMD5Final(md, &c);
      ASSERT_EQ(toHex(md, 16), toHex(want)) << "split " << round << ", length " << n;
      // Final leaves no buffered bytes behind.
      EXPECT_EQ(c.num, 0u);
    }
  }
}

TEST(SecMD5, StateFieldsFollowTheInput) {
  MD5state_st c;
  // Filling with 0xA5 first shows that Init sets every field checked below.
  std::memset(&c, 0xA5, sizeof(c));
  secMD5Init(&c);
  EXPECT_EQ(c.A, 0x67452301u);
  EXPECT_EQ(c.B, 0xefcdab89u);
  EXPECT_EQ(c.C, 0x98badcfeu);
  EXPECT_EQ(c.D, 0x10325476u);
  EXPECT_EQ(c.Nl, 0u);
  EXPECT_EQ(c.Nh, 0u);
  EXPECT_EQ(c.num, 0u);
  for (xui32 w : c.data) EXPECT_EQ(w, 0u);

  const unsigned char bytes[70] = {0x01, 0x02, 0x03, 0x04, 0x05};
  secMD5Update(&c, bytes, 0);
  EXPECT_EQ(c.Nl, 0u);
  secMD5Update(&c, bytes, 5);
  EXPECT_EQ(c.num, 5u);
  // Nl counts bits, so 5 bytes give 40.
  EXPECT_EQ(c.Nl, 40u);
  EXPECT_EQ(c.data[0], 0x04030201u);  // little-endian words
  EXPECT_EQ(c.data[1] & 0xFF, 0x05u);
  secMD5Update(&c, bytes, 70);
  // 5 + 70 = 75 bytes: one 64-byte block is processed, 11 bytes stay buffered, and Nl = 75 * 8 =
  // 600.
  EXPECT_EQ(c.num, 11u);
  EXPECT_EQ(c.Nl, 600u);
}

// The bit count is 64 bits wide: a carry out of Nl reaches Nh, and the
// final block carries both words.
TEST(SecMD5, BitCountCarriesIntoHighWord) {
  MD5state_st c;
  secMD5Init(&c);
  c.Nl = 0xFFFFFFF8u;  // as after 2^29 - 1 bytes
  const unsigned char b = 'x';
  // Adding 8 bits to 0xFFFFFFF8 wraps Nl to 0 and carries 1 into Nh.
  secMD5Update(&c, &b, 1);
  EXPECT_EQ(c.Nl, 0u);
  EXPECT_EQ(c.Nh, 1u);

  // d buffers the same single byte but has Nl = 8 and Nh = 0. Different digests show that Final
  // encodes Nh as well as Nl.
  MD5state_st d;
  secMD5Init(&d);
  d.Nh = 0;
  secMD5Update(&d, &b, 1);
  unsigned char mdC[16], mdD[16];
  secMD5Final(mdC, &c);
  secMD5Final(mdD, &d);
  EXPECT_NE(toHex(mdC, 16), toHex(mdD, 16));
}

TEST(SecMD5, NullOutputUsesOneSharedBuffer) {
  const unsigned char abc[] = "abc";
  // A null output returns an internal buffer that the next null-output call overwrites, so a
  // caller must copy the digest out before calling again.
  unsigned char* first = secMD5(abc, 3, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(toHex(first, 16), "900150983cd24fb0d6963f7d28e17f72");
  unsigned char* second = secMD5(abc, 0, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(toHex(first, 16), "d41d8cd98f00b204e9800998ecf8427e");

  unsigned char own[16];
  EXPECT_EQ(secMD5(abc, 3, own), own);
}
