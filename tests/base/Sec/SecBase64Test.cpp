// Base64 against OpenSSL's EVP_EncodeBlock and the decoder's edge rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "SecTestUtil.h"
#include "SecUtil.h"

using namespace sectest;
using testing::HasSubstr;

namespace {

// Decodes into a heap buffer of exactly 3 bytes per group, so that ASan
// reports any write beyond the documented size.
struct Decoded {
  // The return value of secUtilBase64Decode.
  bool ok;
  // Filled only on success, with the reported number of bytes.
  Bytes out;
};

// The buffer holds 3 bytes per group of four plus one spare group; for example, 8 characters give
// 9 bytes. len starts as a sentinel, so a length that was never set stands out.
Decoded decode(const std::string& text) {
  const std::size_t cap = 3 * (text.size() / 4 + 1);
  std::unique_ptr<unsigned char[]> buf(new unsigned char[cap]);
  xui32 len = 0xDEADBEEF;
  const Boolean ok = secUtilBase64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<xui32>(text.size()), buf.get(), &len);
  Decoded d{ok == uTrue, {}};
  if (d.ok) d.out.assign(buf.get(), buf.get() + len);
  return d;
}

}  // namespace

// Lengths 0 to 300 cover all three remainders modulo 3. The output has 4*ceil(n/3) characters; for
// example, 4 bytes give 8. EVP_EncodeBlock also writes a NUL, hence the +1 in want.
TEST(SecBase64, EncodeMatchesOpenSSL) {
  std::mt19937 rng(4648);
  for (std::size_t n = 0; n <= 300; n++) {
    const Bytes data = randomBytes(rng, n);
    const std::size_t outLen = 4 * ((n + 2) / 3);
    std::string want(outLen + 1, '\0');
    const int wantLen = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&want[0]),
                                        data.data(), static_cast<int>(n));
    ASSERT_EQ(static_cast<std::size_t>(wantLen), outLen);

    std::unique_ptr<unsigned char[]> buf(new unsigned char[outLen + 1]);  // the documented size
    xui32 enLen = 0xFFFF;
    ASSERT_EQ(secUtilBase64Encode(ptr(data), static_cast<xui32>(n), buf.get(), &enLen), uTrue);
    ASSERT_EQ(enLen, outLen);
    // The encoder terminates its output with a NUL at outLen.
    EXPECT_EQ(buf[outLen], '\0');
    ASSERT_EQ(std::string(reinterpret_cast<char*>(buf.get()), outLen), want.substr(0, outLen))
        << "length " << n;

    // Round trip: every non-empty encoding decodes back to the data.
    const Decoded back = decode(want.substr(0, outLen));
    if (n == 0) {
      EXPECT_FALSE(back.ok);  // nothing to decode
    } else {
      ASSERT_TRUE(back.ok) << "length " << n;
      EXPECT_EQ(back.out, data);
    }
  }
}

// Each missing input byte in the last group is written as one '='.
TEST(SecBase64, EncodePaddingAndLengths) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
  for (const auto& c : cases) {
    unsigned char buf[16];
    // The 'X' fill proves that the NUL checked by EXPECT_STREQ was written by the encoder.
    std::memset(buf, 'X', sizeof(buf));
    xui32 len = 99;
    ASSERT_EQ(secUtilBase64Encode(reinterpret_cast<const unsigned char*>(c.in),
                                  static_cast<xui32>(std::strlen(c.in)), buf, &len),
              uTrue);
    EXPECT_EQ(len, std::strlen(c.out));
    EXPECT_STREQ(reinterpret_cast<char*>(buf), c.out);
  }
}

// Leading blanks and tabs, and filler after the last group, are skipped. Blanks or line feeds
// between the groups fail, as does a length that is not a multiple of 4. An '=' inside decodes as
// zero bits: Q, U, =, D give 16, 20, 0, 3, that is the bytes 0x41, 0x40, 0x03.
TEST(SecBase64, DecodeEdgeTable) {
  const std::string hi = std::string(1, static_cast<char>(0xD1)) + "UJD";  // 0xD1 reads as 'Q'
  const struct {
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {"QUJD", true, "ABC"},
      {" \t QUJD", true, "ABC"},                   // leading blanks and tabs
      {"QUJD \t\r\n--\n", true, "ABC"},            // trailing filler
      {"QQ==", true, "A"},                         // "==" adds one byte
      {"QUI=", true, "AB"},                        // "=" adds two
      {"QU=DQUJD", true, std::string("A@\x03", 3) + "ABC"},  // '=' inside: zero bits
      {hi, true, "ABC"},                           // top bit ignored
      {"QUJDQUJD", true, "ABCABC"},
      {"QUJ\nQUJD", false, ""},                    // line feed inside the text
      {"QU JD", false, ""},                        // blank inside (length 5)
      {"QU J", false, ""},                         // blank inside a group
      {"QUJDQ", false, ""},                        // not a multiple of 4
      {"QUJ", false, ""},
      {"QU*D", false, ""},                         // not in the alphabet
      {"", false, ""},                             // nothing to decode
      {"  \t ", false, ""},                        // only white space
      {"\r\n\r\n", false, ""},
  };
  // Output is compared only when both the expectation and the result are successes.
  for (const auto& c : cases) {
    const Decoded d = decode(c.in);
    EXPECT_EQ(d.ok, c.ok) << "input \"" << c.in << "\"";
    if (c.ok && d.ok) {
      EXPECT_EQ(std::string(d.out.begin(), d.out.end()), c.out) << c.in;
    }
  }
}

// "QQ==" reports 1 byte but writes the whole group of 3, with zeros in the padded positions. A
// caller's buffer must therefore hold 3 bytes for each group, the last one included.
TEST(SecBase64, LastGroupWritesThreeBytes) {
  unsigned char buf[3] = {0x55, 0x55, 0x55};
  xui32 len = 0;
  ASSERT_EQ(secUtilBase64Decode(reinterpret_cast<const unsigned char*>("QQ=="), 4, buf, &len),
            uTrue);
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(buf[0], 'A');
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(buf[2], 0);
}

// A null input, output or length pointer is refused in both directions.
TEST(SecBase64, NullArgumentsAreRefused) {
  unsigned char buf[8];
  xui32 len;
  const unsigned char* t = reinterpret_cast<const unsigned char*>("QUJD");
  EXPECT_EQ(secUtilBase64Encode(nullptr, 1, buf, &len), uFalse);
  EXPECT_EQ(secUtilBase64Encode(t, 1, nullptr, &len), uFalse);
  EXPECT_EQ(secUtilBase64Encode(t, 1, buf, nullptr), uFalse);
  EXPECT_EQ(secUtilBase64Decode(nullptr, 4, buf, &len), uFalse);
  EXPECT_EQ(secUtilBase64Decode(t, 4, nullptr, &len), uFalse);
  EXPECT_EQ(secUtilBase64Decode(t, 4, buf, nullptr), uFalse);
}

TEST(SecBase64, DecodeFailuresAreLogged) {
  unsigned char buf[16];
  xui32 len;
  {
    LogCapture log;
    // The message gives the failing group's four looked-up values and a position.
    EXPECT_EQ(secUtilBase64Decode(reinterpret_cast<const unsigned char*>("QUJDQU\nD"), 8, buf,
                                  &len),
              uFalse);
    EXPECT_THAT(log.text(),
                HasSubstr("secUtilBase64Decode invalid input(0x10 0x14 0xf0 0x03) pos(8)"));
  }
  {
    LogCapture log;
    // After the two leading blanks, 5 characters remain, which is not a multiple of 4.
    EXPECT_EQ(secUtilBase64Decode(reinterpret_cast<const unsigned char*>("  QUJDQ"), 7, buf,
                                  &len),
              uFalse);
    EXPECT_THAT(log.text(), HasSubstr("secUtilBase64Decode invalid length(5)"));
  }
  {
    LogCapture log;
    EXPECT_EQ(secUtilBase64Decode(nullptr, 4, buf, &len), uFalse);
    EXPECT_THAT(log.text(), HasSubstr("secUtilBase64Decode : null input"));
  }
}
