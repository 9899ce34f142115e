// Four-lane Pearson hashes and byte-string matching.
#include <gtest/gtest.h>

#include <cstring>

#include "aclHashFunc.h"
#include "mtcHash.h"

namespace {

const acp_uint32_t kInit = mtcHashInitialValue;

// WithoutSpace gives the same value for "a b c", "abc  " and "a\0b\0c" as WithExponent does for
// "abc". Spaces and zero bytes are dropped, and the rest is hashed as WithExponent does it. For
// the single byte "a", mtcHash and WithExponent agree.
TEST(MtcHash, WorkedValues) {
  EXPECT_EQ(0x01020304u, kInit);
  EXPECT_EQ(0xF477B8A6u, mtcHash(kInit, "abc", 3));
  EXPECT_EQ(0x4766950Du, mtcHashWithExponent(kInit, "abc", 3));
  EXPECT_EQ(0x4766950Du, mtcHashWithoutSpace(kInit, "a b c", 5));
  EXPECT_EQ(0x4766950Du, mtcHashWithoutSpace(kInit, "abc  ", 5));
  EXPECT_EQ(0x4766950Du, mtcHashWithoutSpace(kInit, "a\0b\0c", 5));
  // Skip samples bytes in pairs. For "abcdef" it takes positions 0,1 and then 4,5, so it hashes
  // "abef".
  EXPECT_EQ(0xDA641FAAu, mtcHashSkip(kInit, "abcdef", 6));
  EXPECT_EQ(0xFDCBEBE9u, mtcHashSkip(kInit, "abcdefghijkl", 12));
  EXPECT_EQ(0x844B9485u, mtcHash(kInit, "a", 1));
  EXPECT_EQ(0x844B9485u, mtcHashWithExponent(kInit, "a", 1));
  // INTEGER 1 as a little-endian image.
  const acp_sint32_t one = 1;
  EXPECT_EQ(0x72F9FB1Du, mtcHash(kInit, &one, 4));
}

// With no bytes hashed, every variant returns its start value unchanged, whatever that value is.
// For WithoutSpace this includes input made only of spaces and zero bytes.
TEST(MtcHash, EmptyInputsAndSkippedBytesLeaveTheStart) {
  for (acp_uint32_t h : {0u, kInit, 0xFFFFFFFFu, 0x12345678u}) {
    EXPECT_EQ(h, mtcHash(h, "", 0));
    EXPECT_EQ(h, mtcHashWithExponent(h, "", 0));
    EXPECT_EQ(h, mtcHashSkip(h, "", 0));
    EXPECT_EQ(h, mtcHashWithoutSpace(h, "", 0));
    EXPECT_EQ(h, mtcHashWithoutSpace(h, "   \0  ", 6));
  }
  // Skip takes only positions 0,1 of "abcd" and "abc", so both match "ab". In "abcde", position 4
  // is sampled, so the value changes.
  EXPECT_EQ(mtcHashSkip(kInit, "ab", 2), mtcHashSkip(kInit, "abcd", 4));
  EXPECT_EQ(mtcHashSkip(kInit, "abc", 3), mtcHashSkip(kInit, "ab", 2));
  EXPECT_NE(mtcHashSkip(kInit, "abcde", 5), mtcHashSkip(kInit, "abcd", 4));
  EXPECT_NE(mtcHash(kInit, "abc", 3), mtcHashWithExponent(kInit, "abc", 3));
}

// Positions that enter mtcHashSkip, against the same lanes fed by hand.
TEST(MtcHash, SkipSamplesDoublingGapsOnLongValues) {
  static acp_uint8_t sValue[5000];
  for (acp_uint32_t i = 0; i < sizeof(sValue); i++) {
    sValue[i] = static_cast<acp_uint8_t>(i * 7 + 3);
  }
  acp_uint8_t sampled[64];
  acp_uint32_t n = 0;
  // Each pair starts at p. The next p is p + 2 + g, with g doubling from 2, giving 0, 4, 10, 22,
  // 46, 94, … up to 3070 for 5000 bytes. That is 11 pairs and 22 bytes, well inside sampled[64].
  // The p + 1 test covers a final position that has no partner.
  for (acp_uint64_t p = 0, g = 2; p < sizeof(sValue); p += 2 + g, g *= 2) {
    sampled[n++] = sValue[p];
    if (p + 1 < sizeof(sValue)) {
      sampled[n++] = sValue[p + 1];
    }
  }
  EXPECT_EQ(mtcHashWithExponent(kInit, sampled, n), mtcHashSkip(kInit, sValue, sizeof(sValue)));
  // The table is the client hash table's.
  EXPECT_EQ(&gAclHashBinaryPermut[0], &mtcHashPermut[0]);
}

TEST(MtcStrMatch, OrderAndEquality) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"AB", "ABC", -1}, {"ABC", "AB", 1}, {"B", "ABC", 1}, {"", "", 0}, {"", "A", -1},
               {"A", "", 1},      {"ABC", "ABD", -1}, {"abc", "ABC", 1}, {"INT", "INTEGER", -1}};
  for (const Case& c : cases) {
    // The result is reduced to its sign, since mtcStrMatch gives no fixed magnitude except for
    // prefixes. "abc" sorts after "ABC" because the lowercase bytes are larger.
    const acp_sint32_t r = mtcStrMatch(c.a, strlen(c.a), c.b, strlen(c.b));
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " / " << c.b;
  }
  const acp_uint8_t hi[] = {0xE9};
  const acp_uint8_t lo[] = {0x41};
  EXPECT_GT(mtcStrMatch(hi, 1, lo, 1), 0);  // bytes unsigned
  // A prefix sorts first: AB against ABC is exactly -1, ABC against AB 1.
  EXPECT_EQ(-1, mtcStrMatch("AB", 2, "ABC", 3));
  EXPECT_EQ(1, mtcStrMatch("ABC", 3, "AB", 2));
}

TEST(MtcStrMatch, CaselessAndOneChar) {
  EXPECT_EQ(0, mtcStrCaselessMatch("varchar", 7, "VARCHAR", 7));
  EXPECT_EQ(-1, mtcStrCaselessMatch("VARCHAR", 7, "VARCHAR2", 8));
  EXPECT_EQ(0, mtcStrCaselessMatch("", 0, "", 0));
  // Only ASCII letters fold. 0xE9 and 0xC9 stay different, and "[" and "{", which also differ by
  // 0x20, are not treated as equal.
  EXPECT_EQ(-1, mtcStrCaselessMatch("\xE9", 1, "\xC9", 1));
  EXPECT_EQ(-1, mtcStrCaselessMatch("[", 1, "{", 1));  // only letters fold
  EXPECT_EQ(0, mtcStrCaselessMatch("a1_Z", 4, "A1_z", 4));

  const acp_uint8_t ab[] = {'a', 'b'};
  const acp_uint8_t ax[] = {'a', 'x'};
  EXPECT_EQ(0, mtcCompareOneChar(ab, 2, ab, 1));
  EXPECT_EQ(1, mtcCompareOneChar(ab, 1, ax, 1));
  EXPECT_EQ(0, mtcCompareOneChar(ab, 2, ax, 2));
  EXPECT_EQ(1, mtcCompareOneChar(ab, 0, ax, 0));
}

}  // namespace
