// Growable strings: the four forms, growth and the cut rule, the string
// sink of the printf engine, replacement, integer parsing, case and search.
#include <gtest/gtest.h>

#include <string>

#include "acpMem.h"
#include "acpStrBuffer.h"

namespace {

// Builds the text from the pointer and acpStrGetLength rather than stopping at a NUL, so a test
// also sees characters stored past a shortened length; a null buffer gives an empty string.
std::string sText(acp_str_t* aStr) {
  return aStr->mString == nullptr ? std::string() : std::string(aStr->mString, acpStrGetLength(aStr));
}

// An own-buffer string released at the end of the test.
struct OwnStr {
  // The string owns its buffer, which acpStrInitGrowable sets up to grow in steps of the extend
  // size given to the constructor.
  acp_str_t mStr;
  explicit OwnStr(acp_sint32_t aExtend) { acpStrInitGrowable(&mStr, aExtend); }
  // Frees the buffer when the test ends, so an ASSERT that returns early does not leak it.
  ~OwnStr() { acpStrFreeBuffer(&mStr); }
};

// The borrowed buffer is 4 bytes, so at most 3 characters fit with the terminating NUL.
TEST(AcpStrBuffer, BorrowedBufferTakesWhatFitsAndCuts) {
  char sBuf[4];
  acp_str_t sStr;
  acpStrInitBorrowed(&sStr, sBuf, sizeof(sBuf));
  // "abc" needs 3 + 1 = 4 bytes and fits exactly.
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrCatBuffer(&sStr, "abc", 3));
  EXPECT_EQ("abc", sText(&sStr));
  acpStrInitBorrowed(&sStr, sBuf, sizeof(sBuf));
  // "abcd" needs 5 bytes, so only the first 3 are kept and the call reports ETRUNC.
  EXPECT_EQ(ACP_RC_ETRUNC, acpStrCatBuffer(&sStr, "abcd", 4));
  EXPECT_EQ("abc", sText(&sStr));
  // The cut still leaves a terminated C string in the caller's buffer.
  EXPECT_EQ('\0', sBuf[3]);
  // The buffer is already full, so any further append is cut to nothing and the text stays as it
  // was.
  EXPECT_EQ(ACP_RC_ETRUNC, acpStrCatBuffer(&sStr, "x", 1));
  EXPECT_EQ("abc", sText(&sStr));

  // Three %c conversions behave as one "%s" of the same text.
  acpStrInitBorrowed(&sStr, sBuf, sizeof(sBuf));
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrCpyFormat(&sStr, "%c%c%c", 'a', 'b', 'c'));
  EXPECT_EQ("abc", sText(&sStr));
  acpStrInitBorrowed(&sStr, sBuf, sizeof(sBuf));
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrCpyFormat(&sStr, "%s", "abc"));
  EXPECT_EQ("abc", sText(&sStr));
  acpStrInitBorrowed(&sStr, sBuf, sizeof(sBuf));
  EXPECT_EQ(ACP_RC_ETRUNC, acpStrCpyFormat(&sStr, "%c%c%c%c", 'a', 'b', 'c', 'd'));
  EXPECT_EQ("abc", sText(&sStr));
  // The whole format runs even after the cut: %n sees every character.
  int sCount = 0;
  acpStrInitBorrowed(&sStr, sBuf, sizeof(sBuf));
  // %n receives 8, the full length of "abcdefgh", although only 3 characters were stored.
  EXPECT_EQ(ACP_RC_ETRUNC, acpStrCpyFormat(&sStr, "%s%n", "abcdefgh", &sCount));
  EXPECT_EQ(8, sCount);
  EXPECT_EQ("abc", sText(&sStr));
}

TEST(AcpStrBuffer, GrowableStringGrowsInWholeSteps) {
  // Extend size 4: capacities are whole multiples of 4.
  OwnStr s(4);
  // "hello" needs 5 + 1 = 6 bytes, rounded up to the next multiple of 4, which is 8.
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrCpyFormat(&s.mStr, "%s", "hello"));
  EXPECT_EQ(8, s.mStr.mSize);
  // "hello1234" needs 9 + 1 = 10 bytes, so the capacity grows to 12.
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrCatBuffer(&s.mStr, "1234", 4));
  EXPECT_EQ(12, s.mStr.mSize);
  EXPECT_EQ("hello1234", sText(&s.mStr));
  // Character output asks for the old capacity plus one.
  for (int i = 0; i < 3; i++) {
    // The third 'z' brings the text to 12 characters, which needs 13 bytes, so the capacity of 12
    // grows by one step to 16.
    EXPECT_EQ(ACP_RC_SUCCESS, acpStrCatFormat(&s.mStr, "%c", 'z'));
  }
  EXPECT_EQ("hello1234zzz", sText(&s.mStr));
  EXPECT_EQ(16, s.mStr.mSize);
  // The terminator is rewritten after each appended character, at index 12 just past
  // "hello1234zzz".
  EXPECT_EQ('\0', s.mStr.mString[12]);
  // Padding goes through the pad operation.
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrCpyFormat(&s.mStr, "%10d|", 7));
  // A width of 10 puts nine spaces before the 7; with "|" the text is 11 characters and fits in
  // the existing 16 bytes.
  EXPECT_EQ("         7|", sText(&s.mStr));
  // A null %s argument is printed as "(null)" instead of being dereferenced.
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrCpyFormat(&s.mStr, "%s", static_cast<const char*>(nullptr)));
  EXPECT_EQ("(null)", sText(&s.mStr));
}

TEST(AcpStrBuffer, GrowthIsComputedIn64BitsAndRefusedAbove2G) {
  // With extend size 16 the two-character text below sits in a 16-byte buffer.
  OwnStr s(16);
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrCpyBuffer(&s.mStr, "ab", 2));
  ASSERT_EQ(16, s.mStr.mSize);
  // L + n with a 64-bit n beyond 2^31 must not wrap into a small request.
  EXPECT_EQ(ACP_RC_ENOMEM, acpStrCatBuffer(&s.mStr, "x", 0x100000000ULL));
  // 2 + 0x7FFFFFFF plus the NUL passes 2^31, so the request is refused even though each operand
  // fits in 32 bits.
  EXPECT_EQ(ACP_RC_ENOMEM, acpStrCatBuffer(&s.mStr, "x", 0x7FFFFFFFULL));
  EXPECT_EQ(ACP_RC_ENOMEM, acpStrExtendBuffer(&s.mStr, 0x7FFFFFF0LL));  // rounds up to 2^31
  // The width argument makes the padding alone need 0x7FFFFFF0 bytes, so the format path is
  // refused on the same limit.
  EXPECT_EQ(ACP_RC_ENOMEM, acpStrCatFormat(&s.mStr, "%*s", 0x7FFFFFF0, ""));
  // Each refusal leaves both the text and the capacity exactly as they were before.
  EXPECT_EQ("ab", sText(&s.mStr));
  EXPECT_EQ(16, s.mStr.mSize);
}

TEST(AcpStrBuffer, FormattedCopyOfNothingEmptiesTheText) {
  char sBuf[8] = "xyz";
  // Fields in order: extend size 0, size ~8 marking a borrowed 8-byte buffer, length 3 for the
  // "xyz" already in it, and the buffer.
  acp_str_t sStr = {0, ~8, 3, sBuf};
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrCpyFormat(&sStr, "%s", ""));
  // Formatting an empty text resets the stored length of 3 to 0 and terminates the buffer at index
  // 0.
  EXPECT_EQ(0, sStr.mLength);
  EXPECT_EQ('\0', sBuf[0]);
}

TEST(AcpStrBuffer, RefusedStringsStayUnchanged) {
  acp_str_t sConst;
  // A constant C string cannot be written, so every operation that would change it must fail with
  // EACCES.
  acpStrSetConstCString(&sConst, "const");
  EXPECT_EQ(ACP_RC_EACCES, acpStrCpyBuffer(&sConst, "x", 1));
  EXPECT_EQ(ACP_RC_EACCES, acpStrCatBuffer(&sConst, "x", 1));
  EXPECT_EQ(ACP_RC_EACCES, acpStrCpyFormat(&sConst, "x"));
  EXPECT_EQ(5, sConst.mLength);  // the formatted copy did not reset it
  EXPECT_EQ(ACP_RC_EACCES, acpStrUpper(&sConst));
  EXPECT_EQ(ACP_RC_EACCES, acpStrReplaceChar(&sConst, 'c', 'x', -1, -1));
  EXPECT_EQ("const", sText(&sConst));

  // No extend size, no size and no buffer give the string no way to hold anything, so writes fail
  // with EINVAL.
  acp_str_t sNoStep = {0, 0, 0, nullptr};
  EXPECT_EQ(ACP_RC_EINVAL, acpStrCpyBuffer(&sNoStep, "x", 1));
  EXPECT_EQ(ACP_RC_EINVAL, acpStrCatFormat(&sNoStep, "x"));
  char sBuf[4];
  // A negative extend size other than 0 on a borrowed buffer is rejected before anything is
  // copied.
  acp_str_t sBadBorrow = {-2, ~4, 0, sBuf};
  EXPECT_EQ(ACP_RC_EINVAL, acpStrCpyBuffer(&sBadBorrow, "x", 1));
  acp_str_t sGrowBorrow = {8, ~4, 0, sBuf};  // would reallocate the caller's buffer
  EXPECT_EQ(ACP_RC_EINVAL, acpStrCpyBuffer(&sGrowBorrow, "x", 1));
  // A null string and, on the next line, a null source are rejected with EINVAL instead of being
  // dereferenced.
  EXPECT_EQ(ACP_RC_EINVAL, acpStrCpyBuffer(nullptr, "x", 1));
  EXPECT_EQ(ACP_RC_EINVAL, acpStrCpyBuffer(&sBadBorrow, nullptr, 1));
}

TEST(AcpStrBuffer, OwnFixedBufferIsAllocatedZeroedAndCut) {
  // Size 6 with no buffer and no extend size: acpStrGetBuffer allocates a fixed own buffer of 6
  // zeroed bytes on first use.
  acp_str_t sStr = {0, 6, -1, nullptr};
  char* sBuf = acpStrGetBuffer(&sStr);
  ASSERT_NE(nullptr, sBuf);
  EXPECT_EQ(0, memcmp(sBuf, "\0\0\0\0\0\0", 6));
  // Eight characters into 6 bytes keep the first 5 plus the NUL and report ETRUNC, since the
  // buffer has no extend size to grow.
  EXPECT_EQ(ACP_RC_ETRUNC, acpStrCpyBuffer(&sStr, "abcdefgh", 8));
  EXPECT_EQ("abcde", sText(&sStr));
  // The buffer was allocated by the string layer, so the test releases it with acpMemFree.
  acpMemFree(sStr.mString);
}

TEST(AcpStrBuffer, ReplaceCharRanges) {
  char sBuf[16];
  acp_str_t sStr;
  acpStrInitBorrowed(&sStr, sBuf, sizeof(sBuf));
  ASSERT_EQ(ACP_RC_SUCCESS, acpStrCpyBuffer(&sStr, "banana", 6));
  // Start 2, count 3 covers "nan" at indices 2..4 of "banana"; only the 'a' at index 3 is in
  // range, giving "banbna".
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrReplaceChar(&sStr, 'a', 'b', 2, 3));
  EXPECT_EQ("banbna", sText(&sStr));
  // A start equal to the length (6) lies outside the text.
  EXPECT_EQ(ACP_RC_ERANGE, acpStrReplaceChar(&sStr, 'a', 'b', 6, 1));
  // Start 4 plus count 3 reaches index 7, past the 6 characters.
  EXPECT_EQ(ACP_RC_ERANGE, acpStrReplaceChar(&sStr, 'a', 'b', 4, 3));
  // Nothing to replace in the whole text is reported as ENOENT rather than success.
  EXPECT_EQ(ACP_RC_ENOENT, acpStrReplaceChar(&sStr, 'q', 'b', -1, -1));
  // Replacing the first 'n' at index 2 with NUL cuts "banbna" to "ba".
  EXPECT_EQ(ACP_RC_SUCCESS, acpStrReplaceChar(&sStr, 'n', '\0', -5, -1));
  EXPECT_EQ(2, sStr.mLength);  // measured again: the NUL shortened the text
}

// One row of the integer table: input text, start index, base, expected result code, sign, value
// and end index.
struct IntCase {
  const char* mText;
  acp_sint32_t mStart;
  acp_sint32_t mBase;
  acp_rc_t mRC;
  acp_sint32_t mSign;
  acp_uint64_t mValue;
  acp_sint32_t mEnd;
};

// Sample trace of the first row: two spaces are skipped, '-' sets the sign to -1, base 0 reads the
// "0x" prefix as base 16, and "1F" gives 31, ending at index 7, the whole text.
TEST(AcpStrBuffer, ToIntegerTable) {
  const IntCase sCases[] = {
      {"  -0x1F", -1, 0, 0, -1, 31, 7},
      {"18446744073709551615", 0, 0, 0, 1, 18446744073709551615ULL, 20},
      {"18446744073709551616", 0, 0, ACP_RC_ERANGE, 1, 0, 19},
      {"0x", 0, 0, ACP_RC_EINVAL, 1, 0, 2},  // unlike acpCStrToInt64: no digit after the prefix
      {"0xg", 0, 16, ACP_RC_EINVAL, 1, 0, 2},
      {"12abc", 0, 10, 0, 1, 12, 2},
      {"017", 0, 0, 0, 1, 15, 3},
      {"0", 0, 0, 0, 1, 0, 1},
      {"\t\n+ff", 0, 16, 0, 1, 255, 5},
      {"zz", 0, 36, 0, 1, 1295, 2},
      {"777", 0, 8, 0, 1, 511, 3},
      {"1777777777777777777777", 0, 8, 0, 1, 18446744073709551615ULL, 22},
      {"2000000000000000000000", 0, 8, ACP_RC_ERANGE, 1, 0, 21},
      {"abc", 1, 16, 0, 1, 0xbc, 3},
      {"abc", 3, 16, ACP_RC_EINVAL, 1, 0, 0},  // start at the length
      {"12", 0, 37, ACP_RC_EINVAL, 1, 0, 0},
      {"12", 0, 1, ACP_RC_EINVAL, 1, 0, 0},
      {"  -", 0, 10, ACP_RC_EINVAL, -1, 0, 3},
      {"", -1, 10, ACP_RC_EINVAL, 1, 0, 0},
  };
  for (const IntCase& c : sCases) {
    acp_str_t sStr;
    acpStrSetConstCString(&sStr, c.mText);
    // The 99s are sentinels that show what the call writes on each path; the end index is compared
    // on failure too.
    acp_sint32_t sSign = 99;
    acp_uint64_t sValue = 99;
    acp_sint32_t sEnd = 99;
    const acp_rc_t sRC = acpStrToInteger(&sStr, &sSign, &sValue, &sEnd, c.mStart, c.mBase);
    EXPECT_EQ(c.mRC, sRC) << c.mText;
    EXPECT_EQ(c.mEnd, sEnd) << c.mText;
    // Sign and value are compared only on success.
    if (sRC == 0) {
      EXPECT_EQ(c.mSign, sSign) << c.mText;
      EXPECT_EQ(c.mValue, sValue) << c.mText;
    }
  }
  // A constant text with a known length is read only within that length.
  acp_str_t sCut;
  // Only "123" lies within the given length of 3, so parsing stops there despite the digits that
  // follow.
  acpStrSetConstCStringWithLen(&sCut, "123456", 3);
  acp_sint32_t sSign;
  acp_uint64_t sValue;
  EXPECT_EQ(0, acpStrToInteger(&sCut, &sSign, &sValue, nullptr, 0, 10));
  EXPECT_EQ(123U, sValue);
  // A null sign pointer is refused with EFAULT.
  EXPECT_EQ(ACP_RC_EFAULT, acpStrToInteger(&sCut, nullptr, &sValue, nullptr, 0, 10));
  // A string with no text fails with EINVAL and still writes 0 to the end index.
  acp_str_t sNull = {0, -1, -1, nullptr};
  acp_sint32_t sEnd = 5;
  EXPECT_EQ(ACP_RC_EINVAL, acpStrToInteger(&sNull, &sSign, &sValue, &sEnd, 0, 10));
  EXPECT_EQ(0, sEnd);
}

TEST(AcpStrBuffer, CaseConversion) {
  char sBuf[16];
  acp_str_t sStr;
  acpStrInitBorrowed(&sStr, sBuf, sizeof(sBuf));
  // The byte \xe9 lies outside ASCII and stays unchanged through both conversions, as do the digit
  // and the '-'.
  ASSERT_EQ(0, acpStrCpyBuffer(&sStr, "aZ9\xe9-q", 6));
  EXPECT_EQ(0, acpStrUpper(&sStr));
  EXPECT_EQ("AZ9\xe9-Q", sText(&sStr));
  EXPECT_EQ(0, acpStrLower(&sStr));
  EXPECT_EQ("az9\xe9-q", sText(&sStr));
  // A growable string with no buffer yet: conversion succeeds and counts the length to 0.
  acp_str_t sEmpty = {4, 0, -1, nullptr};
  EXPECT_EQ(0, acpStrUpper(&sEmpty));
  EXPECT_EQ(0, sEmpty.mLength);
}

// Sample trace: a start of -1 searches the whole text; a non-negative start is itself excluded, so
// forward from 2 the next 'c' is at 5 and backward from 5 it is at 2.
TEST(AcpStrFind, CharForwardsAndBackwardsWithExclusiveStart) {
  acp_str_t sStr;
  acpStrSetConstCString(&sStr, "abcabc");
  struct {
    acp_char_t mChar;
    acp_sint32_t mFrom;
    acp_sint32_t mFlag;
    acp_rc_t mRC;
    acp_sint32_t mFound;
  } sCases[] = {
      {'c', -1, 0, 0, 2},
      {'c', 2, 0, 0, 5},
      {'c', 5, 0, ACP_RC_ENOENT, -7},
      {'c', -1, ACP_STR_FLAG_BACKWARD, 0, 5},
      {'c', 5, ACP_STR_FLAG_BACKWARD, 0, 2},
      {'c', 2, ACP_STR_FLAG_BACKWARD, ACP_RC_ENOENT, -7},
      {'C', -1, ACP_STR_FLAG_IGNORE_CASE, 0, 2},
      {'C', 2, ACP_STR_FLAG_IGNORE_CASE, 0, 5},
      {'C', -1, ACP_STR_FLAG_IGNORE_CASE | ACP_STR_FLAG_BACKWARD, 0, 5},
      {'C', -1, 0, ACP_RC_ENOENT, -7},
      {'a', -2, 0, ACP_RC_EINVAL, -7},
      {'a', 7, ACP_STR_FLAG_BACKWARD, ACP_RC_EINVAL, -7},
      {'c', 6, ACP_STR_FLAG_BACKWARD, 0, 5},
      {'a', 0, ACP_STR_FLAG_BACKWARD, ACP_RC_ENOENT, -7},
  };
  for (const auto& c : sCases) {
    // -7 is a sentinel: each failing row expects it untouched.
    acp_sint32_t sFound = -7;
    EXPECT_EQ(c.mRC, acpStrFindChar(&sStr, c.mChar, &sFound, c.mFrom, c.mFlag)) << c.mChar << c.mFrom;
    EXPECT_EQ(c.mFound, sFound) << c.mChar << c.mFrom;
  }
  acp_str_t sEmpty;
  acpStrSetConstCString(&sEmpty, "");
  acp_sint32_t sFound = 0;
  // An empty text has nothing to find, so the result is ENOENT rather than EINVAL.
  EXPECT_EQ(ACP_RC_ENOENT, acpStrFindChar(&sEmpty, 'a', &sFound, -1, 0));
}

TEST(AcpStrFind, CharSetAndText) {
  acp_str_t sStr;
  // Positions in "aXbxb": a=0, X=1, b=2, x=3, b=4.
  acpStrSetConstCString(&sStr, "aXbxb");
  acp_sint32_t sFound = -1;
  EXPECT_EQ(0, acpStrFindCString(&sStr, "xb", &sFound, -1, ACP_STR_FLAG_IGNORE_CASE));
  EXPECT_EQ(1, sFound);
  EXPECT_EQ(0, acpStrFindCString(&sStr, "xb", &sFound, -1, ACP_STR_FLAG_IGNORE_CASE | ACP_STR_FLAG_BACKWARD));
  EXPECT_EQ(3, sFound);
  // Backward with start 3 excludes the match at 3 and finds the one at 1.
  EXPECT_EQ(0, acpStrFindCString(&sStr, "xb", &sFound, 3, ACP_STR_FLAG_IGNORE_CASE | ACP_STR_FLAG_BACKWARD));
  EXPECT_EQ(1, sFound);
  EXPECT_EQ(0, acpStrFindCString(&sStr, "xb", &sFound, -1, 0));
  EXPECT_EQ(3, sFound);
  // Forward from 3 excludes index 3, and no later "xb" exists.
  EXPECT_EQ(ACP_RC_ENOENT, acpStrFindCString(&sStr, "xb", &sFound, 3, 0));
  EXPECT_EQ(ACP_RC_ENOENT, acpStrFindCString(&sStr, "aXbxbq", &sFound, -1, 0));
  // An empty or null pattern is rejected with EINVAL rather than matching everywhere.
  EXPECT_EQ(ACP_RC_EINVAL, acpStrFindCString(&sStr, "", &sFound, -1, 0));
  EXPECT_EQ(ACP_RC_EINVAL, acpStrFindCString(&sStr, nullptr, &sFound, -1, 0));
  // Backwards from beyond the last possible start: a match never runs past the end.
  EXPECT_EQ(0, acpStrFindCString(&sStr, "b", &sFound, 5, ACP_STR_FLAG_BACKWARD));
  EXPECT_EQ(4, sFound);

  // Case-sensitive, only the lowercase 'x' at 3 is in the set; ignoring case, the 'X' at 1 matches
  // first.
  EXPECT_EQ(0, acpStrFindCharSet(&sStr, "xyz", &sFound, -1, 0));
  EXPECT_EQ(3, sFound);
  EXPECT_EQ(0, acpStrFindCharSet(&sStr, "xyz", &sFound, -1, ACP_STR_FLAG_IGNORE_CASE));
  EXPECT_EQ(1, sFound);
  EXPECT_EQ(0, acpStrFindCharSet(&sStr, "ab", &sFound, -1, ACP_STR_FLAG_BACKWARD));
  EXPECT_EQ(4, sFound);
  // An empty set finds nothing and leaves the output at 42.
  sFound = 42;
  EXPECT_EQ(ACP_RC_ENOENT, acpStrFindCharSet(&sStr, "", &sFound, -1, 0));
  EXPECT_EQ(42, sFound);
}

}  // namespace
