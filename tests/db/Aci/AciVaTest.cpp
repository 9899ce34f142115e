// Text helpers and version strings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "aciVa.h"
#include "aciVersion.h"

namespace {

// The base name is the text after the last '/', or the whole path when there is none, so a path
// that is empty or ends in '/' gives an empty result and "a//b" gives "b".
TEST(AciVa, Basename) {
  const struct {
    const char* mPath;
    const char* mBase;
  } sCases[] = {{"/a/b/c.c", "c.c"}, {"c.c", "c.c"}, {"dir/", ""}, {"", ""}, {"/", ""}, {"a//b", "b"}};
  for (const auto& sCase : sCases) {
    EXPECT_STREQ(aciVaBasename(sCase.mPath), sCase.mBase) << sCase.mPath;
  }
  const char* sText = "x/y";
  // Index 2 is the character after the slash at index 1, so equal pointers show the result is not
  // a separate copy.
  EXPECT_EQ(aciVaBasename(sText), sText + 2);  // a pointer into the path
}

TEST(AciVa, AppendFormat) {
  char sBuf[10] = "abc";
  // The 10-byte buffer holds 9 characters plus the terminator; "abc" plus "12345" is 8 characters,
  // and the call returns that new total length.
  EXPECT_EQ(aciVaAppendFormat(sBuf, sizeof(sBuf), "%d", 12345), 8);
  EXPECT_STREQ(sBuf, "abc12345");
  strcpy(sBuf, "abc");
  // Ten characters do not fit: the call returns -1 but keeps the text cut to 9 characters.
  EXPECT_EQ(aciVaAppendFormat(sBuf, sizeof(sBuf), "%d", 1234567), -1);
  EXPECT_STREQ(sBuf, "abc123456");
  strcpy(sBuf, "abc");
  std::string sTooMany;
  for (int i = 0; i < 101; i++) sTooMany += "%%";
  // A 202-character format also fails, yet here the buffer is left as it was, unlike the cut text
  // above.
  EXPECT_EQ(aciVaAppendFormat(sBuf, sizeof(sBuf), sTooMany.c_str()), -1);
  EXPECT_STREQ(sBuf, "abc");
}

TEST(AciVa, EndOfFile) {
  char sPath[64];
  snprintf(sPath, sizeof(sPath), "/tmp/aci_va_%d_XXXXXX", getpid());
  acp_file_t sFile = {mkstemp(sPath)};
  ASSERT_GE(sFile.mHandle, 0);
  EXPECT_EQ(aciVaFdeof(&sFile), ACP_TRUE);  // empty file
  ASSERT_EQ(write(sFile.mHandle, "data", 4), 4);
  // Rewind so that 4 unread bytes lie ahead of the position.
  ASSERT_EQ(lseek(sFile.mHandle, 0, SEEK_SET), 0);
  EXPECT_EQ(aciVaFdeof(&sFile), ACP_FALSE);
  char sBuf[8];
  // Asking for 8 bytes gets the 4 there are and leaves the position at the end.
  ASSERT_EQ(read(sFile.mHandle, sBuf, sizeof(sBuf)), 4);
  EXPECT_EQ(aciVaFdeof(&sFile), ACP_TRUE);
  close(sFile.mHandle);
  unlink(sPath);
  // Unknown size (the status call fails): nothing more is counted on.
  acp_file_t sNull = {open("/dev/null", O_RDONLY)};
  EXPECT_EQ(aciVaFdeof(&sNull), ACP_TRUE);
  close(sNull.mHandle);
}

TEST(AciVersion, Strings) {
  EXPECT_EQ(aciVersionID, 0x05030000u);
  EXPECT_STREQ(aciGetVersionString(), "5.3.4.0");
  EXPECT_EQ(aciCompileBit, 64u);
  EXPECT_GT(strlen(aciGetCopyRightString()), 0u);
  EXPECT_EQ(aciMkSystemInfoString(), 0);
  EXPECT_STREQ(aciGetPackageInfoString(), "LINUX_2.6-64bit-5.3.4.0-release-gcc-unknown_ver");
  EXPECT_STREQ(aciGetSystemInfoString(), "LINUX_2.6-64bit-5.3.4.0-release-gcc-unknown_ver (LINUX)");
  EXPECT_EQ(aciMkProductionTimeString(), 0);
  // "Mmm dd yyyy hh:mm:ss" (the day is blank-padded below 10).
  const std::string sTime = aciGetProductionTimeString();
  // 3 + 1 + 2 + 1 + 4 + 1 + 8 = 20 characters, with separators at offsets 3, 6, 11, 14 and 17.
  ASSERT_EQ(sTime.size(), 20u);
  EXPECT_EQ(sTime[3], ' ');
  EXPECT_EQ(sTime[11], ' ');
  EXPECT_EQ(sTime[14], ':');
  EXPECT_EQ(sTime[17], ':');
}

}  // namespace
