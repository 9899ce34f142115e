// PEM blocks written by OpenSSL (plain and triple-DES encrypted) and the
// reader's refusals of malformed blocks. Inputs live in heap buffers of
// their exact size, so that ASan reports any read past them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "SecTestUtil.h"
#include "SecUtil.h"

using namespace sectest;
using testing::HasSubstr;

namespace {

// Made by "openssl ec -des3" with the pass phrase "torq-fixture".
const char* kFixture =
    "-----BEGIN EC PRIVATE KEY-----\n"
    "Proc-Type: 4,ENCRYPTED\n"
    "DEK-Info: DES-EDE3-CBC,2C98638E2EADC54B\n"
    "\n"
    "seiOvEjkWo+UqARWHFjaEFwysTEcxiHulAdGsjUb0o7EWX2/aMPk6WwWvm94bZhh\n"
    "xNXuFvAcsa1tth3jAUsFiOh9t78KrNzriFbMQV0NMpeWQ9WBfJ5QXCp00CngSx38\n"
    "4ni/VlyenxrbekSu5/T8t+fY8id0oEKfuHEjYDDXIak=\n"
    "-----END EC PRIVATE KEY-----\n";
const char* kFixtureDer =
    "30770201010420a338e268fc0b884c8aa8a27fe85cc52fb572a57d5801849ac4f06e6318495b19a00a06082a86"
    "48ce3d030107a14403420004b4770f5c8944546e2dabadacb1763acea85e5baa617e63d065892a4e7fbdc7cff6"
    "5c554dfb83c26a4b8a0850ea10a1d8868281f03df1b34288da2e851fac79eb";

struct Result {
  bool ok;
  Bytes out;
  xui32 readLen;
};

// Pass phrase callback: the user pointer is a std::string, or null to refuse.
void passCb(unsigned char* buf, xi32* len, void* user) {
  if (user == nullptr) {
    *len = -1;
    return;
  }
  const std::string* p = static_cast<const std::string*>(user);
  std::memcpy(buf, p->data(), p->size());
  *len = static_cast<xi32>(p->size());
}

void silentCb(unsigned char*, xi32*, void*) {}

void oversizeCb(unsigned char* buf, xi32* len, void*) {
  std::memset(buf, 'x', 256);
  *len = 300;
}

Result pemDecode(const std::string& text, xui32 bufLen = 8192, PemCallBack cb = passCb,
                 const std::string* pass = nullptr) {
  std::unique_ptr<char[]> in(new char[text.size() ? text.size() : 1]);
  std::memcpy(in.get(), text.data(), text.size());
  Bytes buf(bufLen ? bufLen : 1);
  Result r{false, {}, 0xABCDABCD};
  r.ok = secUtilPemDecode(in.get(), static_cast<xui32>(text.size()), buf.data(), bufLen,
                          &r.readLen, cb, const_cast<std::string*>(pass)) == uTrue;
  if (r.ok) r.out.assign(buf.begin(), buf.begin() + r.readLen);
  return r;
}

std::string bioText(BIO* bio) {
  char* p = nullptr;
  const long n = BIO_get_mem_data(bio, &p);
  return std::string(p, static_cast<std::size_t>(n));
}

std::string opensslPlain(const char* label, const Bytes& data) {
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT_GT(PEM_write_bio(bio, label, "", data.data(), static_cast<long>(data.size())), 0);
  std::string s = bioText(bio);
  BIO_free(bio);
  return s;
}

// The encrypted PEM form with OpenSSL's own key derivation and cipher:
// key = EVP_BytesToKey(MD5, salt = first 8 IV bytes, one round), PKCS #5
// padding unless `rawTail` asks for none (the caller's data is then whole
// blocks and its last byte acts as the pad count).
std::string opensslEncrypted(const Bytes& data, const std::string& pass, const Bytes& iv,
                             bool rawTail = false, const char* algoName = "DES-EDE3-CBC") {
  unsigned char key[24], dummy[8];
  EXPECT_EQ(EVP_BytesToKey(EVP_des_ede3_cbc(), EVP_md5(), iv.data(),
                           reinterpret_cast<const unsigned char*>(pass.data()),
                           static_cast<int>(pass.size()), 1, key, dummy),
            24);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_des_ede3_cbc(), nullptr, key, iv.data()), 1);
  if (rawTail) EVP_CIPHER_CTX_set_padding(ctx, 0);
  Bytes ct(data.size() + 16);
  int n = 0, m = 0;
  EXPECT_EQ(EVP_EncryptUpdate(ctx, ct.data(), &n, data.data(), static_cast<int>(data.size())), 1);
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx, ct.data() + n, &m), 1);
  EVP_CIPHER_CTX_free(ctx);
  ct.resize(static_cast<std::size_t>(n + m));

  std::string hexIv = toHex(iv);
  for (auto& c : hexIv) c = static_cast<char>(std::toupper(c));
  const std::string header =
      std::string("Proc-Type: 4,ENCRYPTED\nDEK-Info: ") + algoName + "," + hexIv + "\n";
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT_GT(PEM_write_bio(bio, "SECRET", header.c_str(), ct.data(), static_cast<long>(ct.size())),
            0);
  std::string s = bioText(bio);
  BIO_free(bio);
  return s;
}

std::string crlf(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\n') o += '\r';
    o += c;
  }
  return o;
}

}  // namespace

TEST(SecPem, PlainBlocksFromOpenSSL) {
  std::mt19937 rng(1421);
  for (std::size_t n : {1u, 2u, 3u, 47u, 48u, 49u, 100u, 1000u, 5000u}) {
    const Bytes data = randomBytes(rng, n);
    const std::string text = opensslPlain("ANY OLD LABEL", data);
    const Result r = pemDecode(text);
    ASSERT_TRUE(r.ok) << n;
    EXPECT_EQ(r.out, data) << n;

    // The same with CR LF line ends, and with text around the block.
    const Result r2 = pemDecode(crlf(text));
    ASSERT_TRUE(r2.ok) << n;
    EXPECT_EQ(r2.out, data);
    const Result r3 = pemDecode("leading text\n" + text + "trailing text\n");
    ASSERT_TRUE(r3.ok) << n;
    EXPECT_EQ(r3.out, data);
  }
}

TEST(SecPem, PlainEdgeCases) {
  // An empty body is zero bytes.
  Result r = pemDecode("-----BEGIN X-----\n-----END X-----\n");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.readLen, 0u);

  // Lines of 76 characters: the second 64-character slice holds a line end.
  const Bytes data(120, 0x5A);
  unsigned char b64[200];
  xui32 n = 0;
  ASSERT_EQ(secUtilBase64Encode(data.data(), 120, b64, &n), uTrue);
  const std::string flat(reinterpret_cast<char*>(b64), n);
  const std::string wide =
      "-----BEGIN X-----\n" + flat.substr(0, 76) + "\n" + flat.substr(76) + "\n-----END X-----\n";
  EXPECT_FALSE(pemDecode(wide).ok);

  // The decoded size must fit the caller's buffer.
  const std::string text = opensslPlain("X", Bytes(100, 1));
  EXPECT_FALSE(pemDecode(text, 50).ok);
  {
    LogCapture log;
    EXPECT_FALSE(pemDecode(text, 50).ok);
    EXPECT_THAT(log.text(), HasSubstr("secUtilPemDecode : buffer short ("));
  }
}

TEST(SecPem, EncryptedFixture) {
  const std::string pass = "torq-fixture";
  const Result r = pemDecode(kFixture, 4096, passCb, &pass);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(toHex(r.out), kFixtureDer);
}

TEST(SecPem, EncryptedPrivateKeyFromOpenSSL) {
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  ASSERT_NE(pkey, nullptr);
  const std::string pass = "a longer pass phrase with blanks";
  BIO* bio = BIO_new(BIO_s_mem());
  ASSERT_EQ(PEM_write_bio_PrivateKey_traditional(
                bio, pkey, EVP_des_ede3_cbc(),
                reinterpret_cast<const unsigned char*>(pass.data()), static_cast<int>(pass.size()),
                nullptr, nullptr),
            1);
  const std::string text = bioText(bio);
  BIO_free(bio);
  ASSERT_THAT(text, HasSubstr("DEK-Info: DES-EDE3-CBC,"));
  unsigned char* der = nullptr;
  const int derLen = i2d_PrivateKey(pkey, &der);
  ASSERT_GT(derLen, 0);
  const Bytes want(der, der + derLen);
  OPENSSL_free(der);
  EVP_PKEY_free(pkey);

  const Result r = pemDecode(text, 4096, passCb, &pass);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.out, want);
}

TEST(SecPem, EncryptedDataOfManySizes) {
  std::mt19937 rng(8018);
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 500u, 4000u}) {
    const Bytes data = randomBytes(rng, n), iv = randomBytes(rng, 8);
    const std::string pass = "pw" + std::to_string(n);
    const Result r = pemDecode(opensslEncrypted(data, pass, iv), 8192, passCb, &pass);
    ASSERT_TRUE(r.ok) << n;
    EXPECT_EQ(r.out, data) << n;
  }
}

TEST(SecPem, PassPhraseCallback) {
  const std::string pass = "torq-fixture";
  {
    LogCapture log;
    EXPECT_FALSE(pemDecode(kFixture, 4096, passCb, nullptr).ok);  // refuses with -1
    EXPECT_THAT(log.text(), HasSubstr("secUtilPemDecode : callback fail"));
  }
  {
    LogCapture log;
    EXPECT_FALSE(pemDecode(kFixture, 4096, nullptr, &pass).ok);
    EXPECT_THAT(log.text(), HasSubstr("secUtilPemDecode : need callback fn"));
  }
  // A callback that writes nothing does not inherit the last call's phrase.
  ASSERT_TRUE(pemDecode(kFixture, 4096, passCb, &pass).ok);
  EXPECT_FALSE(pemDecode(kFixture, 4096, silentCb, nullptr).ok);
  // A length beyond the pass-phrase buffer is refused.
  EXPECT_FALSE(pemDecode(kFixture, 4096, oversizeCb, nullptr).ok);
  // Plain blocks never ask.
  EXPECT_TRUE(pemDecode(opensslPlain("X", Bytes(10, 1)), 64, nullptr, nullptr).ok);
}

TEST(SecPem, WrongPassPhraseOrBadPadFails) {
  // The wrong phrase gives a last byte that is no pad count.
  const std::string wrong = "torq-fixturE";
  Result r = pemDecode(kFixture, 4096, passCb, &wrong);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.readLen, 0xABCDABCDu);  // untouched

  // Pad counts of 0 and above 8 are refused; readLen stays untouched.
  std::mt19937 rng(5);
  const Bytes iv = randomBytes(rng, 8);
  const std::string pass = "pad";
  for (unsigned char last : {0x00, 0x09, 0x10, 0xFF}) {
    Bytes data = randomBytes(rng, 16);
    data[15] = last;
    LogCapture log;
    r = pemDecode(opensslEncrypted(data, pass, iv, true), 4096, passCb, &pass);
    EXPECT_FALSE(r.ok) << int(last);
    EXPECT_EQ(r.readLen, 0xABCDABCDu);
    EXPECT_THAT(log.text(), HasSubstr("secUtilPemDecode : decrypt fail"));
  }
  // A pad count of 8 on 8 bytes leaves nothing, which is fine.
  Bytes eight(8, 0x08);
  r = pemDecode(opensslEncrypted(eight, pass, iv, true), 4096, passCb, &pass);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.readLen, 0u);
}

TEST(SecPem, OversizedEncryptedBodyIsRefused) {
  std::mt19937 rng(4096);
  const std::string pass = "big";
  const Bytes data = randomBytes(rng, 4200), iv = randomBytes(rng, 8);
  LogCapture log;
  const Result r = pemDecode(opensslEncrypted(data, pass, iv), 16384, passCb, &pass);
  EXPECT_FALSE(r.ok);
  EXPECT_THAT(log.text(), HasSubstr("secUtilPemDecode : buffer short ("));
}

TEST(SecPem, MalformedBlocks) {
  const std::string pass = "torq-fixture";
  const std::string fx = kFixture;
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = fx;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const struct {
    std::string text;
    const char* log;
  } cases[] = {
      {"no block here", "searchPemInfo : begin(-----BEGIN) search fail"},
      {"-----BEGIN X   \n \n ", "searchPemInfo : start bar(-----) search fail"},
      {"-----BEGIN X-----   \n\n  ", "searchPemInfo : end(-----END) search fiail"},
      {"-----BEGIN X-----\nQUJD\n-----END X", "searchPemInfo : end bar(-----) search fail"},
      {replace("Proc-Type: 4,ENCRYPTED", "Proc-Type: 4,PLAIN"),
       "searchPemInfo : (Proc-Type: ) search fail"},
      {replace("DEK-Info: ", "DEK-Inf0: "), "searchPemInfo : (DEK-Info: ) search fail"},
      {replace("DES-EDE3-CBC,", "DES-EDE3-CBC "), "searchPemInfo : Algo(,)IV search fail"},
      {replace("DES-EDE3-CBC", "DES-CBC"), "secUtilPemDecode : algorithm search fail"},
      {replace("2C98638E2EADC54B", "2C98638E2EADC5"), "secUtilPemDecode : iv decode fail"},
      {replace("2C98638E2EADC54B", "2C98638E2EADC5XY"), "secUtilPemDecode : iv decode fail"},
      // CR LF header lines leave no empty line: the header is read as body.
      {crlf(fx), "secUtilPemDecode : base64 Decode fail"},
      // A body that is not whole cipher blocks.
      {replace("oEKfuHEjYDDXIak=", "oEKfuHEj"), "pemDecrypt : sec3DES decrypt fail"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const Result r = pemDecode(c.text, 4096, passCb, &pass);
    EXPECT_FALSE(r.ok) << c.log;
    EXPECT_EQ(r.readLen, 0xABCDABCDu) << c.log;
    EXPECT_THAT(log.text(), HasSubstr(c.log));
  }

  // A name that only begins with the table's name still matches.
  std::mt19937 rng(9);
  const Bytes data = randomBytes(rng, 30), iv = randomBytes(rng, 8);
  const Result r =
      pemDecode(opensslEncrypted(data, pass, iv, false, "DES-EDE3-CBC-X"), 4096, passCb, &pass);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.out, data);
}

TEST(SecPem, NullArguments) {
  unsigned char buf[16];
  xui32 len;
  LogCapture log;
  EXPECT_EQ(secUtilPemDecode(nullptr, 10, buf, 16, &len, nullptr, nullptr), uFalse);
  EXPECT_EQ(secUtilPemDecode("x", 1, nullptr, 16, &len, nullptr, nullptr), uFalse);
  EXPECT_EQ(secUtilPemDecode("x", 1, buf, 16, nullptr, nullptr, nullptr), uFalse);
  EXPECT_THAT(log.text(), HasSubstr("secUtilPemDecode : null input"));
}
