// Milenage against 3GPP TS 35.208 test set 1 and an independent Milenage
// built on OpenSSL's AES-128, and the AKA nonce check built on it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>

#include "SecDigest.h"
#include "SecTestUtil.h"
#include "SecUtil.h"

using namespace sectest;
using testing::HasSubstr;

// OP of test set 1; this definition replaces the built-in OP of the library.
extern const unsigned char OP[16] = {0xcd, 0xc2, 0x02, 0xd5, 0x12, 0x3e, 0x20, 0xf6,
                                     0x2b, 0x6d, 0x67, 0x6a, 0xc7, 0x2c, 0xb3, 0x18};

namespace {

const Bytes kK = fromHex("465b5ce8b199b49faa5f0a2ee238a6bc");
const Bytes kRand = fromHex("23553cbe9637a89d218ae64dae47bf35");
const Bytes kSqn = fromHex("ff9bb4d0b607");
const Bytes kAmf = fromHex("b9b9");

// AES-128 of one block by OpenSSL.
Bytes aes(const Bytes& key, const Bytes& in) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr), 1);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  Bytes out(32);
  int n = 0;
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), 16), 1);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(16);
  return out;
}

Bytes xorB(const Bytes& a, const Bytes& b) {
  Bytes r(a.size());
  for (std::size_t i = 0; i < a.size(); i++) r[i] = a[i] ^ b[i];
  return r;
}

// rot(x, r) towards the most significant end by r bytes.
Bytes rot(const Bytes& x, int r) {
  Bytes o(16);
  for (int i = 0; i < 16; i++) o[i] = x[(i + r) % 16];
  return o;
}

// Milenage of TS 35.206 written straight from its definition.
struct RefMilenage {
  Bytes opc, out1, out2, out3, out4, out5;
  RefMilenage(const Bytes& k, const Bytes& rand, const Bytes& sqn, const Bytes& amf) {
    const Bytes op(OP, OP + 16);
    opc = xorB(aes(k, op), op);
    const Bytes temp = aes(k, xorB(rand, opc));
    Bytes in1(16);
    for (int i = 0; i < 6; i++) in1[i] = in1[i + 8] = sqn[i];
    for (int i = 0; i < 2; i++) in1[6 + i] = in1[14 + i] = amf[i];
    auto out = [&](const Bytes& x, int r, unsigned char c) {
      Bytes v = rot(xorB(x, opc), r);
      v[15] ^= c;
      return xorB(aes(k, v), opc);
    };
    // OUT1 = E[TEMP xor rot(IN1 xor OPc, r1) xor c1] xor OPc.
    out1 = xorB(aes(k, xorB(temp, rot(xorB(in1, opc), 8))), opc);
    out2 = out(temp, 0, 1);
    out3 = out(temp, 4, 2);
    out4 = out(temp, 8, 4);
    out5 = out(temp, 12, 8);
  }
};

std::string b64(const Bytes& b) {
  std::string s(4 * ((b.size() + 2) / 3) + 1, '\0');
  xui32 n = 0;
  EXPECT_EQ(secUtilBase64Encode(b.data(), static_cast<xui32>(b.size()),
                                reinterpret_cast<unsigned char*>(&s[0]), &n),
            uTrue);
  s.resize(n);
  return s;
}

// RAND || (SQN xor AK) || AMF || MAC-A, as a network would send it.
Bytes akaNonce(const Bytes& k, const Bytes& rand, const Bytes& sqn, const Bytes& amf) {
  unsigned char res[8], ck[16], ik[16], ak[6], mac[8];
  f2345(k.data(), rand.data(), res, ck, ik, ak);
  f1(k.data(), rand.data(), sqn.data(), amf.data(), mac);
  Bytes n = rand;
  for (int i = 0; i < 6; i++) n.push_back(sqn[i] ^ ak[i]);
  n.insert(n.end(), amf.begin(), amf.end());
  n.insert(n.end(), mac, mac + 8);
  return n;
}

}  // namespace

TEST(SecMilenage, Ts35208TestSet1) {
  unsigned char opc[16];
  RijndaelKeySchedule(kK.data());
  ComputeOPc(opc);
  EXPECT_EQ(toHex(opc, 16), "cd63cb71954a9f4e48a5994e37a02baf");

  unsigned char macA[8], macS[8], res[8], ck[16], ik[16], ak[6], akStar[6];
  f1(kK.data(), kRand.data(), kSqn.data(), kAmf.data(), macA);
  f1star(kK.data(), kRand.data(), kSqn.data(), kAmf.data(), macS);
  f2345(kK.data(), kRand.data(), res, ck, ik, ak);
  f5star(kK.data(), kRand.data(), akStar);
  EXPECT_EQ(toHex(macA, 8), "4a9ffac354dfafb3");
  EXPECT_EQ(toHex(macS, 8), "01cfaf9ec4e871e9");
  EXPECT_EQ(toHex(res, 8), "a54211d5e3ba50bf");
  EXPECT_EQ(toHex(ck, 16), "b40ba9a3c58b2a05bbf0d987b21bf8cb");
  EXPECT_EQ(toHex(ik, 16), "f769bcd751044604127672711c6d3441");
  EXPECT_EQ(toHex(ak, 6), "aa689c648370");
  EXPECT_EQ(toHex(akStar, 6), "451e8beca43b");
}

TEST(SecMilenage, RijndaelIsAes128) {
  // FIPS-197 Appendix B and C.1.
  const struct {
    const char* key;
    const char* pt;
    const char* ct;
  } cases[] = {{"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
                "3925841d02dc09fbdc118597196a0b32"},
               {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
                "69c4e0d86a7b0430d8cdb78070b4c55a"}};
  for (const auto& c : cases) {
    const Bytes key = fromHex(c.key), pt = fromHex(c.pt);
    unsigned char out[16];
    RijndaelKeySchedule(key.data());
    RijndaelEncrypt(pt.data(), out);
    EXPECT_EQ(toHex(out, 16), c.ct);
  }
  std::mt19937 rng(35206);
  for (int i = 0; i < 50; i++) {
    const Bytes key = randomBytes(rng, 16), pt = randomBytes(rng, 16);
    unsigned char out[16];
    RijndaelKeySchedule(key.data());
    RijndaelEncrypt(pt.data(), out);
    ASSERT_EQ(toHex(out, 16), toHex(aes(key, pt)));
  }
}

TEST(SecMilenage, MatchesIndependentComputation) {
  std::mt19937 rng(35208);
  for (int i = 0; i < 40; i++) {
    const Bytes k = randomBytes(rng, 16), rand = randomBytes(rng, 16), sqn = randomBytes(rng, 6),
                amf = randomBytes(rng, 2);
    const RefMilenage ref(k, rand, sqn, amf);
    unsigned char macA[8], macS[8], res[8], ck[16], ik[16], ak[6], akStar[6];
    f1(k.data(), rand.data(), sqn.data(), amf.data(), macA);
    f1star(k.data(), rand.data(), sqn.data(), amf.data(), macS);
    f2345(k.data(), rand.data(), res, ck, ik, ak);
    f5star(k.data(), rand.data(), akStar);
    // f1 and f1* are the two halves of one block.
    ASSERT_EQ(toHex(macA, 8) + toHex(macS, 8), toHex(ref.out1));
    ASSERT_EQ(toHex(res, 8), toHex(ref.out2.data() + 8, 8));
    ASSERT_EQ(toHex(ak, 6), toHex(ref.out2.data(), 6));
    ASSERT_EQ(toHex(ck, 16), toHex(ref.out3));
    ASSERT_EQ(toHex(ik, 16), toHex(ref.out4));
    ASSERT_EQ(toHex(akStar, 6), toHex(ref.out5.data(), 6));
  }
}

TEST(SecMilenage, F1TraceLines) {
  unsigned char mac[8];
  LogCapture log;
  f1(kK.data(), kRand.data(), kSqn.data(), kAmf.data(), mac);
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("op_c : cd63cb71 954a9f4e 48a5994e 37a02baf"));
  EXPECT_THAT(text, HasSubstr("temp :"));
  EXPECT_THAT(text, HasSubstr("in1 : ff9bb4d0 b6070000 ff9bb4d0 b6070000"));
  EXPECT_THAT(text, HasSubstr("in1 : ff9bb4d0 b607b9b9 ff9bb4d0 b607b9b9"));
  EXPECT_THAT(text, HasSubstr("out1 : "));
}

TEST(SecAkaNonce, CorrectKeyVerifiesAndYieldsRes) {
  const std::string nonce = b64(akaNonce(kK, kRand, kSqn, kAmf));
  ASSERT_EQ(nonce.size(), 44u);
  ASSERT_EQ(nonce.back(), '=');
  char res[8] = {0};
  ASSERT_EQ(secDigestAuthNonce(nonce.data(), 44, reinterpret_cast<const char*>(kK.data()), res),
            uTrue);
  EXPECT_EQ(toHex(reinterpret_cast<unsigned char*>(res), 8), "a54211d5e3ba50bf");

  // Server data after the 44th character is ignored.
  const std::string longer = nonce + "c2VydmVyLWRhdGE=";
  std::memset(res, 0, sizeof(res));
  ASSERT_EQ(secDigestAuthNonce(longer.data(), static_cast<xui32>(longer.size()),
                               reinterpret_cast<const char*>(kK.data()), res),
            uTrue);
  EXPECT_EQ(toHex(reinterpret_cast<unsigned char*>(res), 8), "a54211d5e3ba50bf");

  // The RES it yields is the AKAv1-MD5 password.
  SecDigestCalHA1_IN in;
  std::memset(&in, 0, sizeof(in));
  in.algo = secDigestAlgo_AKAv1_MD5;
  in.userName = "u";
  in.userNameLen = 1;
  in.realm = "r";
  in.realmLen = 1;
  in.passwd = res;
  in.passwdLen = 8;
  char ha1[33];
  EXPECT_EQ(secDigestCalHA1(&in, ha1), uTrue);
}

TEST(SecAkaNonce, WrongKeyFailsWithResWritten) {
  const std::string nonce = b64(akaNonce(kK, kRand, kSqn, kAmf));
  Bytes other = kK;
  other[0] ^= 0x01;
  unsigned char want[8], ck[16], ik[16], ak[6];
  f2345(other.data(), kRand.data(), want, ck, ik, ak);

  char res[8] = {0};
  LogCapture log;
  EXPECT_EQ(secDigestAuthNonce(nonce.data(), 44, reinterpret_cast<const char*>(other.data()), res),
            uFalse);
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("secDigestAuthNonce : authentication Fail"));
  EXPECT_THAT(text, HasSubstr("RECV : "));
  EXPECT_THAT(text, HasSubstr("CALC : "));
  EXPECT_EQ(toHex(reinterpret_cast<unsigned char*>(res), 8), toHex(want, 8));
}

TEST(SecAkaNonce, MalformedNoncesAreRefused) {
  const Bytes raw = akaNonce(kK, kRand, kSqn, kAmf);
  const std::string nonce = b64(raw);
  const char* k = reinterpret_cast<const char*>(kK.data());
  char res[8];
  {
    LogCapture log;
    EXPECT_EQ(secDigestAuthNonce(nonce.data(), 43, k, res), uFalse);
    EXPECT_THAT(log.text(), HasSubstr("secDigestAuthNonce : too short nonceLen(43) < min(44)"));
  }
  {
    // 44 characters that decode to 31 bytes leave AUTN short.
    const std::string shortNonce = b64(Bytes(raw.begin(), raw.begin() + 31));
    ASSERT_EQ(shortNonce.size(), 44u);
    LogCapture log;
    EXPECT_EQ(secDigestAuthNonce(shortNonce.data(), 44, k, res), uFalse);
    EXPECT_THAT(log.text(), HasSubstr("secDigestAuthNonce : too short decoded nonce(31)"));
  }
  {
    std::string bad = nonce;
    bad[10] = '*';
    LogCapture log;
    EXPECT_EQ(secDigestAuthNonce(bad.data(), 44, k, res), uFalse);
    EXPECT_THAT(log.text(), HasSubstr("secUtilBase64Decode : nonce Fail"));
  }
  EXPECT_EQ(secDigestAuthNonce(nullptr, 44, k, res), uFalse);
  EXPECT_EQ(secDigestAuthNonce(nonce.data(), 44, nullptr, res), uFalse);
  EXPECT_EQ(secDigestAuthNonce(nonce.data(), 44, k, nullptr), uFalse);
}
