// Digest nonces and hash texts, checked against OpenSSL's MD5 and Base64.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "SipUtil.h"

namespace {

// EVP_DecodeBlock counts the zero bytes that '=' padding stands for, so each trailing '=' is taken
// off the result: "AAA=" gives n = 3 and pad = 1, which leaves 2 bytes. The buffer is sized at 3
// bytes per 4 characters, plus slack.
std::vector<unsigned char> sB64Decode(const std::string& text) {
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  EXPECT_GE(n, 0);
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad++;
  if (text.size() > 1 && text[text.size() - 2] == '=') pad++;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// EVP_EncodeBlock writes 4 characters per started group of 3 bytes and then a NUL, and it returns
// the length without the NUL. For 19 bytes the buffer is 6 * 4 + 5 = 29, and the text is 28
// characters plus the NUL.
std::string sB64Encode(const std::vector<unsigned char>& block) {
  std::string out(block.size() / 3 * 4 + 5, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), block.data(),
                          static_cast<int>(block.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

TEST(SipUtilNonce, HashHexBothWays) {
  unsigned char bytes[16];
  // The bytes run 0..15, so every pair "00".."0f" must come out in order and in lowercase.
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i);
  char hex[33];
  sipUtilHash2Hex(bytes, 16, hex);
  EXPECT_STREQ(hex, "000102030405060708090a0b0c0d0e0f");
  unsigned char back[128];
  xui16 len = 0;
  // The reader is given only the text, so the length it reports shows it found the end by itself.
  sipUtilHex2Hash(hex, back, &len);
  EXPECT_EQ(len, 16);
  EXPECT_EQ(memcmp(back, bytes, 16), 0);
  // Uppercase digits are accepted, and 12 digits give 6 bytes.
  sipUtilHex2Hash("0A0B0C0D0E0F", back, &len);
  EXPECT_EQ(len, 6);
  EXPECT_EQ(back[0], 0x0a);
  EXPECT_EQ(back[5], 0x0f);
  // A zero length still writes the terminator at hex[0].
  sipUtilHash2Hex(bytes, 0, hex);
  EXPECT_STREQ(hex, "");
  // An odd last digit is the high half of its byte.
  sipUtilHex2Hash("abc", back, &len);
  // "abc" gives 0xab, then 0xc0.
  EXPECT_EQ(len, 2);
  EXPECT_EQ(back[1], 0xc0);
}

TEST(SipUtilNonce, HashHexFullWidthCounters) {
  // 256 bytes would loop for ever with an 8-bit counter; more are cut at 256.
  std::vector<unsigned char> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  // The buffer holds 513 'x' characters, so a strlen of 512 proves a NUL at index 512 and no
  // digits past the 256-byte cut.
  std::vector<char> hex(2 * 256 + 1, 'x');
  sipUtilHash2Hex(bytes.data(), 300, hex.data());
  EXPECT_EQ(strlen(hex.data()), 512u);
  // The last byte written is index 255, which shows as "ff".
  EXPECT_EQ(std::string(hex.data() + 510), "ff");
  // The text reader stops at 256 digits (128 bytes).
  std::string digits(600, 'f');
  unsigned char back[128];
  xui16 len = 0;
  // 600 digits would make 300 bytes, but back holds only 128, and the reader's cut keeps within
  // it.
  sipUtilHex2Hash(digits.c_str(), back, &len);
  EXPECT_EQ(len, 128);
}

TEST(SipUtilNonce, Make2617NonceIsMd5OfServerData) {
  char buff[40];
  // 32 hex digits of MD5 need 33 bytes with the NUL, so 32 is refused as a resource limit and not
  // as a bad argument.
  EXPECT_EQ(sipUtilMake2617Nonce(12345, 3, buff, 32), sipRtn_ResourceLimit);
  // The text depends on the second; take the second before and after.
  time_t before = time(nullptr);
  ASSERT_EQ(sipUtilMake2617Nonce(12345, 3, buff, 33), sipRtn_OK);
  time_t after = time(nullptr);
  EXPECT_EQ(strlen(buff), 32u);
  bool matched = false;
  // The nonce is rebuilt for each second between the two readings, so a tick of the clock during
  // the call still matches.
  for (time_t t = before; t <= after && !matched; ++t) {
    struct tm lt;
    localtime_r(&t, &lt);
    char data[256];
    // The hashed text is the 14-digit local time stamp, then the second argument as one digit,
    // then the first argument in decimal.
    snprintf(data, sizeof(data), "%04d%02d%02d%02d%02d%02d%1d%lu", lt.tm_year + 1900,
             lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, 3, 12345ul);
    unsigned char md[16];
    ASSERT_EQ(EVP_Digest(data, strlen(data), md, nullptr, EVP_md5(), nullptr), 1);
    char hex[33];
    // Lowercase hex, two digits per byte, just as the nonce is compared.
    for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", md[i]);
    matched = strcmp(hex, buff) == 0;
  }
  EXPECT_TRUE(matched) << buff;
  // A null buffer or a zero length is a bad argument, checked before the size limit.
  EXPECT_EQ(sipUtilMake2617Nonce(1, 0, nullptr, 33), sipRtn_BadArg);
  EXPECT_EQ(sipUtilMake2617Nonce(1, 0, buff, 0), sipRtn_BadArg);
}

TEST(SipUtilNonce, Make2617NonceExtRoundTrip) {
  const unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  char buff[64];
  memset(buff, '#', sizeof(buff));
  // The block is 19 bytes: 8 bytes of seconds, a 2-byte key length, the 8 key bytes and one
  // trailing byte. That encodes to 28 characters and needs 29 with the NUL.
  EXPECT_EQ(sipUtilMake2617NonceExt(key, 8, 2, buff, 28), sipRtn_ResourceLimit);
  // A refusal writes nothing into the buffer.
  EXPECT_EQ(buff[0], '#');
  time_t before = time(nullptr);
  ASSERT_EQ(sipUtilMake2617NonceExt(key, 8, 2, buff, 29), sipRtn_OK);
  time_t after = time(nullptr);
  EXPECT_EQ(strlen(buff), 28u);
  std::vector<unsigned char> block = sB64Decode(buff);
  ASSERT_EQ(block.size(), 19u);
  xui64 secs = 0;
  // The seconds are stored low byte first, so the value is rebuilt from block[7] down to block[0].
  for (int i = 7; i >= 0; --i) secs = secs << 8 | block[i];
  EXPECT_GE(secs, static_cast<xui64>(before));
  EXPECT_LE(secs, static_cast<xui64>(after));
  // The key length is also low byte first: 8 and then 0.
  EXPECT_EQ(block[8], 8);
  EXPECT_EQ(block[9], 0);
  EXPECT_EQ(memcmp(block.data() + 10, key, 8), 0);
  EXPECT_EQ(block[18], 2);

  unsigned char out[16];
  xui16 outLen = 0;
  ASSERT_EQ(sipUtilGetKeyValFrom2617Nonce(buff, out, sizeof(out), &outLen), sipRtn_OK);
  EXPECT_EQ(outLen, 8);
  EXPECT_EQ(memcmp(out, key, 8), 0);
  outLen = 77;
  // A 7-byte output cannot take the 8-byte key, and the length is left as it was.
  EXPECT_EQ(sipUtilGetKeyValFrom2617Nonce(buff, out, 7, &outLen), sipRtn_ResourceLimit);
  EXPECT_EQ(outLen, 77);

  // No key: the length field keeps the given length, the bytes are left out.
  ASSERT_EQ(sipUtilMake2617NonceExt(nullptr, 5, 1, buff, sizeof(buff)), sipRtn_OK);
  block = sB64Decode(buff);
  // 8 + 2 + 1 = 11, with no key bytes.
  ASSERT_EQ(block.size(), 11u);
  EXPECT_EQ(block[8], 5);
  // Refused above what the work area holds.
  std::vector<unsigned char> big(371, 0x55);
  std::vector<char> large(1024);
  EXPECT_EQ(sipUtilMake2617NonceExt(big.data(), 371, 0, large.data(), 1024), sipRtn_ResourceLimit);
  // 8 + 2 + 370 + 1 = 381 bytes make 127 groups, or 508 characters. 371 would make 382 bytes and
  // is refused.
  ASSERT_EQ(sipUtilMake2617NonceExt(big.data(), 370, 0, large.data(), 1024), sipRtn_OK);
  EXPECT_EQ(strlen(large.data()), 508u);
}

TEST(SipUtilNonce, Make3310NonceExtCarriesRandAutn) {
  unsigned char auth[32];
  for (int i = 0; i < 32; ++i) auth[i] = static_cast<unsigned char>(0xa0 + i);
  const unsigned char key8[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  unsigned char key16[16];
  memset(key16, 0x3c, sizeof(key16));
  char buff[128];
  ASSERT_EQ(sipUtilMake3310NonceExt(key8, 8, auth, 32, 1, buff, sizeof(buff)), sipRtn_OK);
  // 43 bytes encode to 15 groups, or 60 characters. The auth bytes come first, as the check below
  // shows.
  EXPECT_EQ(strlen(buff), 60u);
  std::vector<unsigned char> block = sB64Decode(buff);
  ASSERT_EQ(block.size(), 43u);
  EXPECT_EQ(memcmp(block.data(), auth, 32), 0);
  unsigned char out[16];
  xui16 outLen = 0;
  // The reader is told the auth length so it can skip those bytes to reach the key.
  ASSERT_EQ(sipUtilGetKeyValFrom3310Nonce(buff, 32, out, sizeof(out), &outLen), sipRtn_OK);
  EXPECT_EQ(outLen, 8);
  EXPECT_EQ(memcmp(out, key8, 8), 0);
  ASSERT_EQ(sipUtilMake3310NonceExt(key16, 16, auth, 32, 1, buff, sizeof(buff)), sipRtn_OK);
  // A 16-byte key makes 51 bytes, or 17 groups, which is 68 characters.
  EXPECT_EQ(strlen(buff), 68u);

  // n = 43: the buffer must hold 4 * 43 / 3 + 4 = 61 bytes.
  EXPECT_EQ(sipUtilMake3310NonceExt(key8, 8, auth, 32, 1, buff, 60), sipRtn_InternalErr);
  EXPECT_EQ(sipUtilMake3310NonceExt(key8, 8, auth, 32, 1, buff, 61), sipRtn_OK);
  // A null auth block or a zero auth length is a bad argument.
  EXPECT_EQ(sipUtilMake3310NonceExt(key8, 8, nullptr, 32, 1, buff, 61), sipRtn_BadArg);
  EXPECT_EQ(sipUtilMake3310NonceExt(key8, 8, auth, 0, 1, buff, 61), sipRtn_BadArg);
  // A 480-byte key is more than the block can hold.
  std::vector<unsigned char> big(480, 1);
  std::vector<char> large(2048);
  EXPECT_EQ(sipUtilMake3310NonceExt(big.data(), 480, auth, 32, 1, large.data(), 2048),
            sipRtn_ResourceLimit);
}

TEST(SipUtilNonce, Make3310NonceNumericKey) {
  unsigned char auth[32];
  memset(auth, 0x11, sizeof(auth));
  char buff[80];
  // The block is the 32 auth bytes, then the numeric key's 8 bytes low byte first, then the
  // trailing byte: 41 bytes in all.
  ASSERT_EQ(sipUtilMake3310Nonce(0x0102030405060708ull, auth, 32, 4, buff, sizeof(buff)),
            sipRtn_OK);
  std::vector<unsigned char> block(32, 0x11);
  for (int i = 0; i < 8; ++i) block.push_back(static_cast<unsigned char>(8 - i));
  block.push_back(4);
  EXPECT_EQ(std::string(buff), sB64Encode(block));
  // 41 bytes encode to 56 characters, so 56 leaves no room for the NUL and 57 is enough.
  EXPECT_EQ(sipUtilMake3310Nonce(1, auth, 32, 4, buff, 56), sipRtn_ResourceLimit);
  EXPECT_EQ(sipUtilMake3310Nonce(1, auth, 32, 4, buff, 57), sipRtn_OK);
  std::vector<unsigned char> big(181, 2);
  std::vector<char> large(1024);
  // 180 auth bytes are the most accepted with the 8-byte key and the trailing byte.
  EXPECT_EQ(sipUtilMake3310Nonce(1, big.data(), 181, 0, large.data(), 1024), sipRtn_ResourceLimit);
  EXPECT_EQ(sipUtilMake3310Nonce(1, big.data(), 180, 0, large.data(), 1024), sipRtn_OK);
  EXPECT_EQ(sipUtilMake3310Nonce(1, nullptr, 32, 0, buff, 80), sipRtn_BadArg);
}

TEST(SipUtilNonce, ReadersRefuseBadNetworkInput) {
  unsigned char out[600];
  const xui16 kUntouched = 4242;
  // The length field, 200 and 0 read low byte first, announces 200 key bytes, but only 2 follow.
  std::vector<unsigned char> shortBlock = {0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 1, 2};
  // Nine bytes end before the second byte of the 2-byte length field.
  std::vector<unsigned char> lenOnly = {0, 0, 0, 0, 0, 0, 0, 0, 9};
  const struct {
    const char* mName;
    std::string mNonce;
  } kRows[] = {
      {"length not a multiple of 4", "abcde"},
      {"outside the alphabet", "ab*d"},
      {"empty", ""},
      {"decodes beyond the work area", std::string(684, 'A')},
      {"huge", std::string(100000, 'A')},
      {"announces more key than it carries", sB64Encode(shortBlock)},
      {"too short for the length field", sB64Encode(lenOnly)},
  };
  // Each malformed text must fail the same way in both readers and leave the output length
  // untouched.
  for (const auto& row : kRows) {
    xui16 keyLen = kUntouched;
    EXPECT_EQ(sipUtilGetKeyValFrom2617Nonce(row.mNonce.c_str(), out, sizeof(out), &keyLen),
              sipRtn_InternalErr)
        << row.mName;
    EXPECT_EQ(keyLen, kUntouched) << row.mName;
    EXPECT_EQ(sipUtilGetKeyValFrom3310Nonce(row.mNonce.c_str(), 32, out, sizeof(out), &keyLen),
              sipRtn_InternalErr)
        << row.mName;
    EXPECT_EQ(keyLen, kUntouched) << row.mName;
  }
  // The largest text that fits decodes; an authInfoLen beyond the block fails.
  std::vector<unsigned char> full(510, 0);
  full[8] = 0x00;
  // The length is read low byte first, so 0x00 then 0x01 means 256. 8 + 2 + 256 fits within the
  // 510 bytes.
  full[9] = 0x01;  // 256-byte key
  std::string text = sB64Encode(full);
  ASSERT_EQ(text.size(), 680u);
  xui16 keyLen = 0;
  EXPECT_EQ(sipUtilGetKeyValFrom2617Nonce(text.c_str(), out, sizeof(out), &keyLen), sipRtn_OK);
  EXPECT_EQ(keyLen, 256);
  // An auth length of 60000 runs past the end of the 510-byte block.
  EXPECT_EQ(sipUtilGetKeyValFrom3310Nonce(text.c_str(), 60000, out, sizeof(out), &keyLen),
            sipRtn_InternalErr);

  // Null text, null output, zero capacity or a null length pointer is refused before any decoding.
  EXPECT_EQ(sipUtilGetKeyValFrom2617Nonce(nullptr, out, 8, &keyLen), sipRtn_BadArg);
  EXPECT_EQ(sipUtilGetKeyValFrom2617Nonce("AAAA", nullptr, 8, &keyLen), sipRtn_BadArg);
  EXPECT_EQ(sipUtilGetKeyValFrom2617Nonce("AAAA", out, 0, &keyLen), sipRtn_BadArg);
  EXPECT_EQ(sipUtilGetKeyValFrom2617Nonce("AAAA", out, 8, nullptr), sipRtn_BadArg);
  // An auth length of 0 is a bad argument for the 3310 reader.
  EXPECT_EQ(sipUtilGetKeyValFrom3310Nonce("AAAA", 0, out, 8, &keyLen), sipRtn_BadArg);
}

}  // namespace
