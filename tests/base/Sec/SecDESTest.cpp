// DES and triple DES against FIPS 46 known answers and OpenSSL's DES-CBC
// (legacy provider) and DES-EDE3-CBC.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <random>

#include "SecDES.h"
#include "SecTestUtil.h"

using namespace sectest;
using testing::HasSubstr;

namespace {

// Builds a key schedule with checking turned off (uFalse), so weak keys and keys with a wrong
// parity bit are scheduled too, as WeakKeys shows; a nonzero return is recorded as a test failure,
// but the schedule is still returned.
DesKS schedule(const unsigned char* key) {
  DesKS ks;
  EXPECT_EQ(secDESetKey(key, &ks, uFalse), 0);
  return ks;
}

// Packs 8 bytes into two little-endian 32-bit words, so bytes 01 02 03 04 give d[0] = 0x04030201.
// Byte 3 is widened to unsigned before the 24-bit shift so that a top byte of 0x80 or more does
// not shift into the sign bit of int.
void toWords(const unsigned char* b, xui32 d[2]) {
  d[0] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<xui32>(b[3]) << 24);
  d[1] = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<xui32>(b[7]) << 24);
}

// Inverse of toWords: byte i comes from word i >> 2 at bit offset 8 * (i & 3). For example, i = 5
// reads d[1] shifted right by 8.
std::string wordsHex(const xui32 d[2]) {
  unsigned char b[8];
  for (int i = 0; i < 8; i++) b[i] = static_cast<unsigned char>(d[i >> 2] >> (8 * (i & 3)));
  return toHex(b, 8);
}

// Runs one raw 8-byte block through secDESBlock1 in place and returns it as hex; enc 1 encrypts
// and 0 decrypts.
std::string block1(const unsigned char* key, const unsigned char* in, int enc) {
  xui32 d[2];
  toWords(in, d);
  secDESBlock1(d, schedule(key), enc);
  return wordsHex(d);
}

// Single DES lives in OpenSSL's legacy provider. The providers are loaded
// into a library context of this suite's own: loading "default" explicitly
// into the process-wide context turns off its automatic fallback, and
// unloading it afterwards left that context without any provider, so every
// later OpenSSL oracle of the executable (MD5, AES) failed.
class SecDES : public testing::Test {
 protected:
  // ASSERT_NE only returns from this function. A provider that fails to load leaves its pointer
  // null, and the missing cipher then shows up through the fetch check in opensslCbc.
  static void SetUpTestSuite() {
    sCtx = OSSL_LIB_CTX_new();
    ASSERT_NE(sCtx, nullptr);
    sLegacy = OSSL_PROVIDER_load(sCtx, "legacy");
    sDefault = OSSL_PROVIDER_load(sCtx, "default");
  }
  // Providers are unloaded before their context is freed, and each handle is checked because
  // loading may have failed. The statics are reset so that a repeated run of the suite starts from
  // null.
  static void TearDownTestSuite() {
    if (sLegacy) OSSL_PROVIDER_unload(sLegacy);
    if (sDefault) OSSL_PROVIDER_unload(sDefault);
    if (sCtx) OSSL_LIB_CTX_free(sCtx);
    sLegacy = sDefault = nullptr;
    sCtx = nullptr;
  }

  // OpenSSL CBC without padding over whole blocks.
  static Bytes opensslCbc(const char* name, const Bytes& key, const Bytes& iv, const Bytes& in,
                          bool enc) {
    // Fetching from sCtx instead of the process-wide context is what makes the legacy DES-CBC
    // cipher reachable.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(sCtx, name, nullptr);
    EXPECT_NE(cipher, nullptr) << name << " not available from OpenSSL";
    if (cipher == nullptr) return {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EXPECT_EQ(EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.data(), enc ? 1 : 0), 1);
    // Padding is off, so callers must pass whole blocks. CipherFinal then writes nothing (m = 0),
    // and the output length equals the input length.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // Eight spare bytes leave room for a final block; the resize below trims the buffer back to n
    // + m.
    Bytes out(in.size() + 8);
    int n = 0, m = 0;
    EXPECT_EQ(EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())), 1);
    EXPECT_EQ(EVP_CipherFinal_ex(ctx, out.data() + n, &m), 1);
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    out.resize(static_cast<std::size_t>(n + m));
    return out;
  }

  // The suite's own library context, created in SetUpTestSuite and shared by every test through
  // opensslCbc.
  static OSSL_LIB_CTX* sCtx;
  // Provider handles, kept only so that TearDownTestSuite can unload them.
  static OSSL_PROVIDER* sLegacy;
  static OSSL_PROVIDER* sDefault;
};
OSSL_LIB_CTX* SecDES::sCtx = nullptr;
OSSL_PROVIDER* SecDES::sLegacy = nullptr;
OSSL_PROVIDER* SecDES::sDefault = nullptr;

}  // namespace

TEST_F(SecDES, KnownAnswers) {
  const struct {
    const char* key;
    const char* pt;
    const char* ct;
  } cases[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
      {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
  };
  // Each case is checked in both directions: encrypting pt must give ct, and decrypting ct must
  // give pt.
  for (const auto& c : cases) {
    const Bytes key = fromHex(c.key), pt = fromHex(c.pt), ct = fromHex(c.ct);
    EXPECT_EQ(block1(key.data(), pt.data(), 1), c.ct) << c.key;
    EXPECT_EQ(block1(key.data(), ct.data(), 0), c.pt) << c.key;

    // One CBC block under a zero vector is plain DES.
    DesBlock iv = {0};
    // CBC XORs the plaintext with the IV before encrypting, so a zero IV leaves the block
    // unchanged. On success secDES returns the output pointer it was given.
    unsigned char out[8];
    ASSERT_EQ(secDES(pt.data(), 8, schedule(key.data()), 1, &iv, out, DES_CBC), out);
    EXPECT_EQ(toHex(out, 8), c.ct);
  }
}

TEST_F(SecDES, CbcMatchesOpenSSL) {
  // The fixed seed keeps the 60 rounds reproducible; n runs from 0 to 119, which covers empty
  // input and lengths that are not a multiple of 8.
  std::mt19937 rng(463);
  for (int round = 0; round < 60; round++) {
    const std::size_t n = rng() % 120;
    const Bytes k = randomBytes(rng, 24), iv = randomBytes(rng, 8), pt = randomBytes(rng, n);
    Bytes padded = pt;
    // Rounds up to whole blocks with zero bytes, which is how secDES fills a short last block: n =
    // 13 gives (13 + 7) / 8 * 8 = 16. OpenSSL, with padding off, is given this padded input.
    padded.resize((n + 7) / 8 * 8, 0);
    // The 24-byte key is split into three 8-byte schedules; single DES uses only the first.
    const DesKS k1 = schedule(k.data()), k2 = schedule(k.data() + 8), k3 = schedule(k.data() + 16);

    // Single DES.
    const Bytes want1 = opensslCbc("DES-CBC", Bytes(k.begin(), k.begin() + 8), iv, padded, true);
    DesBlock v;
    std::memcpy(v, iv.data(), 8);
    // One extra byte set to 0xEE acts as a sentinel, showing that secDES writes no more than the
    // padded length.
    Bytes out(padded.size() + 1, 0xEE);
    ASSERT_EQ(secDES(ptr(pt), static_cast<xi32>(n), k1, 1, &v, out.data(), DES_CBC),
              out.data());
    EXPECT_EQ(out.back(), 0xEE);
    out.pop_back();
    ASSERT_EQ(toHex(out), toHex(want1)) << "DES length " << n;
    // After encrypting, v holds the last ciphertext block. The check is skipped for n = 0 because
    // want1 is then empty and want1.size() - 8 would wrap around.
    if (n) {
      EXPECT_EQ(toHex(v, 8), toHex(want1.data() + want1.size() - 8, 8));
    }
    // The IV is restored because encryption advanced v.
    std::memcpy(v, iv.data(), 8);
    Bytes back(out.size() + 8);  // never empty: a null output would be allocated
    ASSERT_EQ(secDES(ptr(out), static_cast<xi32>(out.size()), k1, 0, &v, back.data(), DES_CBC),
              back.data());
    // Decryption yields the zero-padded plaintext, so the result is compared with padded rather
    // than pt.
    back.resize(out.size());
    EXPECT_EQ(back, padded);

    // Triple DES (three independent keys).
    if (n == 0) continue;  // sec3DES takes no empty input
    const Bytes want3 = opensslCbc("DES-EDE3-CBC", k, iv, padded, true);
    std::memcpy(v, iv.data(), 8);
    // out3 holds exactly the padded length, with no sentinel.
    Bytes out3(padded.size());
    back.resize(padded.size());
    ASSERT_EQ(sec3DES(pt.data(), static_cast<xi32>(n), k1, k2, k3, 1, &v, out3.data(),
                      DES_EDE_CBC),
              out3.data());
    ASSERT_EQ(toHex(out3), toHex(want3)) << "3DES length " << n;
    EXPECT_EQ(toHex(v, 8), toHex(want3.data() + want3.size() - 8, 8));
    std::memcpy(v, iv.data(), 8);
    // OpenSSL's decryption of out3 is the reference for sec3DES decrypting the same ciphertext.
    const Bytes dec3 = opensslCbc("DES-EDE3-CBC", k, iv, out3, false);
    // DES_EDE_CBC_NOT_UPDATE_IV must leave v equal to the original IV, which is checked after the
    // comparison.
    ASSERT_EQ(sec3DES(out3.data(), static_cast<xi32>(out3.size()), k1, k2, k3, 0, &v,
                      back.data(), DES_EDE_CBC_NOT_UPDATE_IV),
              back.data());
    EXPECT_EQ(back, dec3);
    EXPECT_EQ(std::memcmp(v, iv.data(), 8), 0);
  }
}

// With k1 = k2 = k3, encrypt-decrypt-encrypt reduces to a single encryption, so the triple
// functions must match single DES both in CBC mode and on one raw block.
TEST_F(SecDES, TripleWithOneKeyIsSingleDes) {
  std::mt19937 rng(3);
  const Bytes key = randomBytes(rng, 8), iv = randomBytes(rng, 8), pt = randomBytes(rng, 40);
  const DesKS ks = schedule(key.data());
  DesBlock v1, v3;
  std::memcpy(v1, iv.data(), 8);
  std::memcpy(v3, iv.data(), 8);
  unsigned char a[40], b[40];
  secDES(pt.data(), 40, ks, 1, &v1, a, DES_CBC);
  sec3DES(pt.data(), 40, ks, ks, ks, 1, &v3, b, DES_EDE_CBC);
  EXPECT_EQ(toHex(a, 40), toHex(b, 40));

  xui32 d1[2], d3[2];
  toWords(pt.data(), d1);
  toWords(pt.data(), d3);
  secDESBlock1(d1, ks, 1);
  secDESBlock3(d3, ks, ks, ks, 1);
  EXPECT_EQ(wordsHex(d1), wordsHex(d3));
  // Decrypting the same triple-encrypted block must return the original plaintext.
  secDESBlock3(d3, ks, ks, ks, 0);
  EXPECT_EQ(wordsHex(d3), toHex(pt.data(), 8));
}

// The low bit of each key byte is the parity bit, and odd parity means an odd count of set bits:
// 0x12 has two bits set, so setting parity turns it into 0x13.
TEST_F(SecDES, Parity) {
  DesBlock k = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  EXPECT_EQ(secDESCheckParity(&k), uFalse);
  secDESetParity(&k);
  EXPECT_EQ(toHex(k, 8), "133457799bbcdff1");
  EXPECT_EQ(secDESCheckParity(&k), uTrue);

  // Exhaustively: setting parity gives odd parity and keeps the top 7 bits.
  for (int v = 0; v < 256; v++) {
    DesBlock b;
    // All 8 bytes hold the same value v, so checking b[0] stands for the whole key.
    std::memset(b, v, 8);
    secDESetParity(&b);
    EXPECT_EQ(__builtin_popcount(b[0]) % 2, 1) << v;
    // Only bit 0 may change.
    EXPECT_EQ(b[0] & 0xFE, v & 0xFE);
    EXPECT_EQ(secDESCheckParity(&b), uTrue);
  }
}

TEST_F(SecDES, WeakKeys) {
  // Entries 0 to 3 are their own inverses. From entry 4 on, the keys come in pairs at neighbouring
  // indices, which is what the partner selection below relies on.
  const char* weak[16] = {"0101010101010101", "fefefefefefefefe", "1f1f1f1f0e0e0e0e",
                          "e0e0e0e0f1f1f1f1", "01fe01fe01fe01fe", "fe01fe01fe01fe01",
                          "1fe01fe00ef10ef1", "e01fe01ff10ef10e", "01e001e001f101f1",
                          "e001e001f101f101", "1ffe1ffe0efe0efe", "fe1ffe1ffe0efe0e",
                          "011f011f010e010e", "1f011f010e010e01", "e0fee0fef1fef1fe",
                          "fee0fee0fef1fef1"};
  const Bytes x = fromHex("0123456789abcdef");
  for (int i = 0; i < 16; i++) {
    const Bytes key = fromHex(weak[i]);
    DesBlock kb;
    std::memcpy(kb, key.data(), 8);
    EXPECT_EQ(secDESIsWeakKey(&kb), uTrue) << weak[i];
    EXPECT_EQ(secDESCheckParity(&kb), uTrue) << weak[i];

    DesKS ks;
    // The schedule is pre-filled with 0xAB so that any write during a refused call can be
    // detected. A weak key under checking returns -2 and must leave the first block untouched.
    std::memset(&ks, 0xAB, sizeof(ks));
    EXPECT_EQ(secDESetKey(key.data(), &ks, uTrue), -2) << weak[i];
    for (unsigned char b : ks.ks.mBlock[0]) EXPECT_EQ(b, 0xAB);
    // With checking off, the same weak key is scheduled normally.
    EXPECT_EQ(secDESetKey(key.data(), &ks, uFalse), 0);

    // The table is right: a weak key is its own inverse, and a semi-weak
    // key undoes its partner (the odd/even neighbour in the list).
    const Bytes partner = fromHex(weak[i < 4 ? i : (i ^ 1)]);
    const std::string once = block1(key.data(), x.data(), 1);
    const Bytes onceB = fromHex(once);
    EXPECT_EQ(block1(partner.data(), onceB.data(), 1), toHex(x)) << weak[i];

    kb[3] ^= 0x01;  // flipped parity bit: no longer in the table
    EXPECT_EQ(secDESIsWeakKey(&kb), uFalse) << weak[i];
  }

  Bytes even = fromHex("133457799bbcdff1");
  // Flipping the low bit of one byte leaves that byte with even parity. Under checking this
  // returns -1, which is distinct from the weak-key code -2, and the schedule stays at 0xCD.
  even[5] ^= 0x01;
  DesKS ks;
  std::memset(&ks, 0xCD, sizeof(ks));
  EXPECT_EQ(secDESetKey(even.data(), &ks, uTrue), -1);
  EXPECT_EQ(ks.ks.mBlockInt[0], 0xCDCDCDCDu);
  EXPECT_EQ(secDESetKey(even.data(), &ks, uFalse), 0);
}

TEST_F(SecDES, RaggedTailInPlaceAndIvec) {
  std::mt19937 rng(20);
  const Bytes key = randomBytes(rng, 24), iv = randomBytes(rng, 8), pt = randomBytes(rng, 24);
  const DesKS k1 = schedule(key.data()), k2 = schedule(key.data() + 8),
              k3 = schedule(key.data() + 16);

  // 20 bytes in give 24; back come the 20 bytes and 4 zeros.
  DesBlock v;
  std::memcpy(v, iv.data(), 8);
  // A null output makes secDES allocate the result, which the test later releases with std::free.
  // After encryption, v equals the last ciphertext block, which starts at offset 16 of the 24
  // bytes.
  unsigned char* ct = secDES(pt.data(), 20, k1, 1, &v, nullptr, DES_CBC);
  ASSERT_NE(ct, nullptr);
  EXPECT_EQ(std::memcmp(v, ct + 16, 8), 0);
  std::memcpy(v, iv.data(), 8);
  unsigned char back[24];
  // The not-update mode leaves v at the original IV.
  ASSERT_EQ(secDES(ct, 24, k1, 0, &v, back, DES_CBC_NOT_UPDATE_IV), back);
  EXPECT_EQ(std::memcmp(v, iv.data(), 8), 0);
  EXPECT_EQ(std::memcmp(back, pt.data(), 20), 0);
  EXPECT_EQ(toHex(back + 20, 4), "00000000");
  std::free(ct);

  // In place, both drivers and both directions.
  for (bool triple : {false, true}) {
    unsigned char sep[24];
    Bytes buf = pt;
    std::memcpy(v, iv.data(), 8);
    if (triple)
      sec3DES(pt.data(), 24, k1, k2, k3, 1, &v, sep, DES_EDE_CBC);
    else
      secDES(pt.data(), 24, k1, 1, &v, sep, DES_CBC);
    std::memcpy(v, iv.data(), 8);
    if (triple)
      sec3DES(buf.data(), 24, k1, k2, k3, 1, &v, buf.data(), DES_EDE_CBC);
    else
      secDES(buf.data(), 24, k1, 1, &v, buf.data(), DES_CBC);
    EXPECT_EQ(toHex(buf), toHex(sep, 24)) << triple;
    std::memcpy(v, iv.data(), 8);
    if (triple)
      sec3DES(buf.data(), 24, k1, k2, k3, 0, &v, buf.data(), DES_EDE_CBC);
    else
      secDES(buf.data(), 24, k1, 0, &v, buf.data(), DES_CBC);
    EXPECT_EQ(buf, pt) << triple;
    // In the updating mode, decryption also leaves v at the last ciphertext block, the same value
    // encryption left there.
    EXPECT_EQ(std::memcmp(v, sep + 16, 8), 0) << triple;
  }
}

TEST_F(SecDES, DriverFailuresAndEmptyInput) {
  const Bytes pt(16, 5);
  const DesKS ks = schedule(fromHex("133457799bbcdff1").data());
  DesBlock v = {1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char out[16];
  // out is filled with 0x66, and the loop after the cases checks that no call, including the empty
  // secDES call, wrote to it.
  std::memset(out, 0x66, sizeof(out));

  // secDES takes an empty input, sec3DES does not.
  EXPECT_EQ(secDES(pt.data(), 0, ks, 1, &v, out, DES_CBC), out);
  // With zero length, secDES returns out, while sec3DES refuses and returns null.
  EXPECT_EQ(sec3DES(pt.data(), 0, ks, ks, ks, 1, &v, out, DES_EDE_CBC), nullptr);

  const struct {
    std::function<unsigned char*()> call;
    const char* text;
  } cases[] = {
      {[&] { return secDES(nullptr, 8, ks, 1, &v, out, DES_CBC); }, "Invalid NULL input for secDES"},
      {[&] { return secDES(pt.data(), -1, ks, 1, &v, out, DES_CBC); },
       "Invalid input inLen for secDES"},
      {[&] { return secDES(pt.data(), 12, ks, 0, &v, out, DES_CBC); },
       "Invalid input inLen for secDES"},
      {[&] { return secDES(pt.data(), 8, ks, 1, &v, nullptr, DES_ECB); },
       "under construction for secDES"},
      {[&] { return secDES(pt.data(), 8, ks, 1, &v, out, DES_OFB); }, "under construction for secDES"},
      {[&] { return secDES(pt.data(), 8, ks, 1, &v, nullptr, DES_EDE_CBC); },
       "Invalid Mode input for secDES"},
      {[&] { return secDES(pt.data(), 8, ks, 1, nullptr, nullptr, DES_CBC); },
       "Invalid NULL input ivec for secDES CBCmode"},
      {[&] { return sec3DES(nullptr, 8, ks, ks, ks, 1, &v, out, DES_EDE_CBC); },
       "Invalid NULL input for sec3DES"},
      {[&] { return sec3DES(pt.data(), -8, ks, ks, ks, 1, &v, out, DES_EDE_CBC); },
       "Invalid input inLen for sec3DES"},
      {[&] { return sec3DES(pt.data(), 9, ks, ks, ks, 0, &v, out, DES_EDE_CBC); },
       "Invalid input inLen for sec3DES"},
      {[&] { return sec3DES(pt.data(), 8, ks, ks, ks, 1, &v, nullptr, DES_CBC); },
       "Invalid input mode for sec3DES"},
      {[&] { return sec3DES(pt.data(), 8, ks, ks, ks, 1, nullptr, nullptr, DES_EDE_CBC); },
       "Invalid input ivec for sec3DES"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(c.call(), nullptr) << c.text;
    EXPECT_THAT(log.text(), HasSubstr(c.text));
  }
  for (unsigned char b : out) EXPECT_EQ(b, 0x66);
  // No call, including the empty secDES call, may have changed the IV.
  const DesBlock orig = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(v, orig, 8), 0);
}
