// HTTP Digest values against RFC 2617 and MD5 from OpenSSL.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <functional>
#include <list>
#include <string>

#include "SecDigest.h"
#include "SecTestUtil.h"

using namespace sectest;
using testing::HasSubstr;

namespace {

// Hashes the raw bytes of s, embedded zeros included, with OpenSSL's MD5. On failure it records a
// test failure and returns an empty string, so the comparison fails instead of reading a bad
// digest.
std::string md5hex(const std::string& s) {
  unsigned char md[16];
  unsigned int len = 0;
  if (EVP_Digest(s.data(), s.size(), md, &len, EVP_md5(), nullptr) != 1 || len != 16) {
    ADD_FAILURE() << "OpenSSL's MD5 failed";
    return std::string();
  }
  return toHex(md, 16);
}

// Keeps the texts a test record points to alive until the program ends.
const std::string& keep(const std::string& s) {
  // The input records hold pointers, not copies, so the text must outlive the records returned by
  // value. std::list never moves its elements, so earlier references stay valid as the store
  // grows.
  static std::list<std::string> store;
  store.push_back(s);
  return store.back();
}

SecDigestCalHA1_IN ha1In(SecDigestAlgo algo, const std::string& userIn, const std::string& realmIn,
                         const std::string& passIn) {
  const std::string& user = keep(userIn);
  const std::string& realm = keep(realmIn);
  const std::string& pass = keep(passIn);
  SecDigestCalHA1_IN in;
  // Zeroing leaves nonce and cnonce null with length 0, which the session algorithms treat as
  // empty values.
  std::memset(&in, 0, sizeof(in));
  in.algo = algo;
  in.userName = user.data();
  in.userNameLen = static_cast<xui32>(user.size());
  in.realm = realm.data();
  in.realmLen = static_cast<xui32>(realm.size());
  in.passwd = pass.data();
  in.passwdLen = static_cast<xui32>(pass.size());
  return in;
}

// method and uri must be NUL-terminated text that outlives the record, since only pointers are
// stored; body stays null with length 0.
SecDigestCalHA2_IN ha2In(SecDigestQoP qop, const char* method, const char* uri) {
  SecDigestCalHA2_IN in;
  std::memset(&in, 0, sizeof(in));
  in.algo = secDigestAlgo_MD5;
  in.qop = qop;
  in.method = method;
  in.methodLen = static_cast<xui32>(std::strlen(method));
  in.uri = uri;
  in.uriLen = static_cast<xui32>(std::strlen(uri));
  return in;
}

SecDigestCal_IN calIn(SecDigestQoP qop, const std::string& ha1, const std::string& ha2,
                      const char* nonce, const char* nc, const char* cnonce) {
  SecDigestCal_IN in;
  std::memset(&in, 0, sizeof(in));
  in.algo = secDigestAlgo_MD5;
  in.qop = qop;
  // Copies 33 bytes, that is 32 hex digits plus the terminator, so ha1 and ha2 must be exactly 32
  // characters long.
  std::memcpy(in.ha1, ha1.c_str(), 33);
  std::memcpy(in.ha2, ha2.c_str(), 33);
  in.nonce = nonce;
  in.nonceLen = static_cast<xui32>(std::strlen(nonce));
  // At most 8 characters are copied, so an 8-character count gets no terminator from strncpy; the
  // memset above supplies it.
  std::strncpy(in.nonceCnt, nc, 8);
  in.cnonce = cnonce;
  in.cnonceLen = cnonce ? static_cast<xui32>(std::strlen(cnonce)) : 0;
  return in;
}

// Nonce shared by the worked example below.
const char* kNonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";

}  // namespace

// The worked example of RFC 2617 section 3.5.
TEST(SecDigest, Rfc2617Example) {
  SecDigestCalHA1_IN a1 = ha1In(secDigestAlgo_MD5, "Mufasa", "testrealm@host.com", "Circle Of Life");
  SecDigestCalHA2_IN a2 = ha2In(secDigestQoP_auth, "GET", "/dir/index.html");
  char ha1[33], ha2[33], resp[33];
  // H(A1) and H(A2) are first checked against OpenSSL's MD5 of the colon-joined fields, then the
  // response is checked against the known value.
  ASSERT_EQ(secDigestCalHA1(&a1, ha1), uTrue);
  ASSERT_EQ(secDigestCalHA2(&a2, ha2), uTrue);
  EXPECT_EQ(std::string(ha1), md5hex("Mufasa:testrealm@host.com:Circle Of Life"));
  EXPECT_EQ(std::string(ha2), md5hex("GET:/dir/index.html"));
  SecDigestCal_IN r = calIn(secDigestQoP_auth, ha1, ha2, kNonce, "00000001", "0a4f113b");
  ASSERT_EQ(secDigestCal(&r, resp), uTrue);
  EXPECT_STREQ(resp, "6629fae49393a05397450978507c4ef1");
}

TEST(SecDigest, SessionFormsHashTheHexOfTheFirstDigest) {
  // MD5-sess with an empty client nonce keeps both separators.
  SecDigestCalHA1_IN in = ha1In(secDigestAlgo_MD5_SESS, "alice", "atlanta.com", "secret");
  // cnonce stays null with length 0, so the hashed text ends in ":abc:". What is hashed is the
  // 32-character hex form of the first digest, not its 16 raw bytes.
  in.nonce = "abc";
  in.nonceLen = 3;
  char out[33];
  ASSERT_EQ(secDigestCalHA1(&in, out), uTrue);
  EXPECT_EQ(std::string(out), md5hex(md5hex("alice:atlanta.com:secret") + ":abc:"));

  // AKAv1-MD5(-sess): the password is RES as 8 raw bytes, zeros included.
  const std::string res("\x00\x11\x00\x33\x44\x00\x66\x77", 8);
  SecDigestCalHA1_IN aka = ha1In(secDigestAlgo_AKAv1_MD5, "u@ims", "ims", res);
  ASSERT_EQ(secDigestCalHA1(&aka, out), uTrue);
  EXPECT_EQ(std::string(out), md5hex("u@ims:ims:" + res));
  aka.algo = secDigestAlgo_AKAv1_MD5_SESS;
  aka.nonce = "n1";
  aka.nonceLen = 2;
  aka.cnonce = "c1";
  aka.cnonceLen = 2;
  ASSERT_EQ(secDigestCalHA1(&aka, out), uTrue);
  EXPECT_EQ(std::string(out), md5hex(md5hex("u@ims:ims:" + res) + ":n1:c1"));

  // An unknown algorithm value is computed as MD5.
  SecDigestCalHA1_IN other = ha1In(static_cast<SecDigestAlgo>(9), "a", "b", "c");
  ASSERT_EQ(secDigestCalHA1(&other, out), uTrue);
  EXPECT_EQ(std::string(out), md5hex("a:b:c"));
}

TEST(SecDigest, AkaNeedsEightBytesOfRes) {
  // A 16-byte password under AKAv1 is refused, the output buffer is left as it was, and the length
  // mismatch is logged.
  SecDigestCalHA1_IN in = ha1In(secDigestAlgo_AKAv1_MD5, "u", "r", std::string(16, 'k'));
  char out[33] = "untouched";
  LogCapture log;
  EXPECT_EQ(secDigestCalHA1(&in, out), uFalse);
  EXPECT_THAT(log.text(), HasSubstr("secDigestAuthNonce : invalid AKAv1 Len(16) !=(8)"));
  EXPECT_STREQ(out, "untouched");
}

TEST(SecDigest, QopForms) {
  const std::string ha1 = md5hex("x"), ha2 = md5hex("y");
  char out[33];

  // qop none: RFC 2069 form; nonce count and client nonce play no part,
  // even a client nonce that is null with a length.
  SecDigestCal_IN none = calIn(secDigestQoP_none, ha1, ha2, "nn", "zzzzzzzz", nullptr);
  // qop none hashes ha1:nonce:ha2 only, so neither the invalid count nor the null client nonce
  // with a nonzero length is read.
  none.cnonceLen = 5;
  ASSERT_EQ(secDigestCal(&none, out), uTrue);
  EXPECT_EQ(std::string(out), md5hex(ha1 + ":nn:" + ha2));

  // auth-int: the qop text enters; only 8 characters of nonceCnt count.
  SecDigestCal_IN ai = calIn(secDigestQoP_auth_int, ha1, ha2, "nn", "0000000a", "cn");
  // A character past the first 8 of nonceCnt must not appear in the hashed text.
  ai.nonceCnt[8] = 'Z';
  ASSERT_EQ(secDigestCal(&ai, out), uTrue);
  EXPECT_EQ(std::string(out), md5hex(ha1 + ":nn:0000000a:cn:auth-int:" + ha2));

  // H(A2) for auth-int with no body hashes the MD5 of nothing.
  SecDigestCalHA2_IN a2 = ha2In(secDigestQoP_auth_int, "INVITE", "sip:bob@biloxi.com");
  // With body null and length 0, the third field of A2 is the hex MD5 of the empty string.
  ASSERT_EQ(secDigestCalHA2(&a2, out), uTrue);
  EXPECT_EQ(std::string(out), md5hex("INVITE:sip:bob@biloxi.com:" + md5hex("")));
  a2.body = "v=0\r\n";
  a2.bodyLen = 5;
  ASSERT_EQ(secDigestCalHA2(&a2, out), uTrue);
  EXPECT_EQ(std::string(out), md5hex("INVITE:sip:bob@biloxi.com:" + md5hex("v=0\r\n")));

  // A null uri of length 0 is an empty uri; the algorithm does not matter.
  SecDigestCalHA2_IN empty = ha2In(secDigestQoP_auth, "REGISTER", "");
  // A null uri with length 0 is accepted as empty, whereas a non-null uri of length 0 is refused
  // in RefusedInputsLeaveTheOutputAlone.
  empty.uri = nullptr;
  empty.algo = secDigestAlgo_AKAv1_MD5;
  ASSERT_EQ(secDigestCalHA2(&empty, out), uTrue);
  EXPECT_EQ(std::string(out), md5hex("REGISTER:"));
}

TEST(SecDigest, RefusedInputsLeaveTheOutputAlone) {
  const std::string ha1 = md5hex("x"), ha2 = md5hex("y");
  const struct {
    std::function<Boolean(char*)> call;
    const char* text;
  } cases[] = {
      {[](char* o) { return secDigestCalHA1(nullptr, o); }, "secDigestCalHA1 : input is null"},
      {[](char* o) {
         auto in = ha1In(secDigestAlgo_MD5, "u", "r", "p");
         in.userName = nullptr;
         return secDigestCalHA1(&in, o);
       },
       "secDigestCalHA1 : invalid in->userName("},
      {[](char* o) {
         auto in = ha1In(secDigestAlgo_MD5, "u", "r", "p");
         in.realm = nullptr;
         return secDigestCalHA1(&in, o);
       },
       "secDigestCalHA1 : invalid in->realm("},
      {[](char* o) {
         auto in = ha1In(secDigestAlgo_MD5, "u", "r", "p");
         in.passwd = nullptr;
         return secDigestCalHA1(&in, o);
       },
       "secDigestCalHA1 : invalid in->passwd("},
      {[](char* o) {
         auto in = ha1In(secDigestAlgo_MD5_SESS, "u", "r", "p");
         in.nonceLen = 4;
         return secDigestCalHA1(&in, o);
       },
       "secDigestCalHA1 : invalid in->nonce("},
      {[](char* o) {
         auto in = ha1In(secDigestAlgo_MD5_SESS, "u", "r", "p");
         in.cnonceLen = 4;
         return secDigestCalHA1(&in, o);
       },
       "secDigestCalHA1 : invalid in->cnonce("},
      {[](char* o) { return secDigestCalHA2(nullptr, o); }, "secDigestCalHA2 : input is null"},
      {[](char* o) {
         auto in = ha2In(secDigestQoP_auth, "GET", "/");
         in.method = nullptr;
         return secDigestCalHA2(&in, o);
       },
       "secDigestCalHA2 : invalid method("},
      {[](char* o) {
         auto in = ha2In(secDigestQoP_auth, "GET", "");  // non-null, length 0
         return secDigestCalHA2(&in, o);
       },
       "secDigestCalHA2 : invalid uri("},
      {[](char* o) {
         auto in = ha2In(secDigestQoP_auth, "GET", "/");
         in.uri = nullptr;
         return secDigestCalHA2(&in, o);
       },
       "secDigestCalHA2 : invalid uri("},
      {[](char* o) {
         auto in = ha2In(secDigestQoP_auth_int, "GET", "/");
         in.bodyLen = 3;
         return secDigestCalHA2(&in, o);
       },
       "secDigestCalHA2 : auth-int must exist body("},
      {[](char* o) {
         auto in = ha2In(static_cast<SecDigestQoP>(0), "GET", "/");
         return secDigestCalHA2(&in, o);
       },
       "secDigestCalHA2 : Unknown qop(0)"},
      {[](char* o) {
         auto in = ha2In(static_cast<SecDigestQoP>(4), "GET", "/");
         return secDigestCalHA2(&in, o);
       },
       "secDigestCalHA2 : Unknown qop(4)"},
      {[](char* o) { return secDigestCal(nullptr, o); }, "secDigestCal : input is null"},
      {[&](char* o) {
         auto in = calIn(secDigestQoP_auth, ha1, ha2, "n", "00000001", "c");
         in.nonce = nullptr;
         return secDigestCal(&in, o);
       },
       "secDigestCal : invalid nonce("},
      {[&](char* o) {
         auto in = calIn(secDigestQoP_auth, ha1, ha2, "n", "00000001", nullptr);
         in.cnonceLen = 2;
         return secDigestCal(&in, o);
       },
       "secDigestCal : invalid cnonce("},
      {[&](char* o) {
         auto in = calIn(static_cast<SecDigestQoP>(0), ha1, ha2, "n", "00000001", "c");
         return secDigestCal(&in, o);
       },
       "secDigestCal : unknown qop[0]"},
      {[&](char* o) {
         auto in = calIn(static_cast<SecDigestQoP>(4), ha1, ha2, "n", "00000001", "c");
         return secDigestCal(&in, o);
       },
       "secDigestCal : unknown qop[4]"},
  };
  // Each case gets a fresh "untouched" buffer and its own log capture. The call must return
  // uFalse, log its text, and leave the buffer unchanged.
  for (const auto& c : cases) {
    char out[33] = "untouched";
    LogCapture log;
    EXPECT_EQ(c.call(out), uFalse) << c.text;
    EXPECT_THAT(log.text(), HasSubstr(c.text));
    EXPECT_STREQ(out, "untouched") << c.text;
  }
}

TEST(SecDigest, TextForms) {
  const unsigned char raw[16] = {0x00, 0x01, 0xAB, 0xCD, 0xEF, 0x10, 0x99, 0xFF,
                                 0x7F, 0x80, 0x5A, 0xA5, 0x0F, 0xF0, 0x12, 0x34};
  char hex[33];
  // Turns 16 raw bytes into 32 hex digits plus a terminator; the third argument selects upper
  // case.
  secDigestCvtHex(reinterpret_cast<const char*>(raw), hex, uFalse);
  EXPECT_STREQ(hex, "0001abcdef1099ff7f805aa50ff01234");
  secDigestCvtHex(reinterpret_cast<const char*>(raw), hex, uTrue);
  EXPECT_STREQ(hex, "0001ABCDEF1099FF7F805AA50FF01234");

  EXPECT_STREQ(secDigestAlgo2Str(secDigestAlgo_MD5), "MD5");
  EXPECT_STREQ(secDigestAlgo2Str(secDigestAlgo_MD5_SESS), "MD5-sess");
  EXPECT_STREQ(secDigestAlgo2Str(secDigestAlgo_AKAv1_MD5), "AKAv1-MD5");
  EXPECT_STREQ(secDigestAlgo2Str(secDigestAlgo_AKAv1_MD5_SESS), "AKAv1-MD5-sess");
  // An unnamed value is printed as unknown with 8 hex digits: 0x1234 becomes 00001234, and -1
  // becomes ffffffff through its 32-bit form.
  EXPECT_STREQ(secDigestAlgo2Str(static_cast<SecDigestAlgo>(0x1234)), "unknown[00001234]");
  EXPECT_STREQ(secDigestQoP2Str(secDigestQoP_none), "none");
  EXPECT_STREQ(secDigestQoP2Str(secDigestQoP_auth), "auth");
  EXPECT_STREQ(secDigestQoP2Str(secDigestQoP_auth_int), "auth-int");
  EXPECT_STREQ(secDigestQoP2Str(static_cast<SecDigestQoP>(-1)), "unknown[ffffffff]");
}
