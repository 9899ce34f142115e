// Memory, environment, files, mathematics, streams, string comparison,
// system queries, threads, spin locks, run-once, search and paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AcpTestUtil.h"
#include "acpEnv.h"
#include "acpFile.h"
#include "acpInit.h"
#include "acpList.h"
#include "acpMath.h"
#include "acpMem.h"
#include "acpPath.h"
#include "acpSearch.h"
#include "acpSpinLock.h"
#include "acpStd.h"
#include "acpStr.h"
#include "acpSys.h"
#include "acpThr.h"

namespace {

// ---------------------------------------------------------------------------
// Memory

TEST(AcpMem, SizeChecksAndFailures) {
  // A non-null sentinel shows that failing calls leave the output pointer unchanged.
  void* sAddr = reinterpret_cast<void*>(0x1);
  // Zero sizes, including a zero count or element size and a zero alignment, are refused with
  // EINVAL.
  EXPECT_EQ(acpMemAlloc(&sAddr, 0), ACP_RC_EINVAL);
  EXPECT_EQ(sAddr, reinterpret_cast<void*>(0x1));
  EXPECT_EQ(acpMemCalloc(&sAddr, 0, 4), ACP_RC_EINVAL);
  EXPECT_EQ(acpMemCalloc(&sAddr, 4, 0), ACP_RC_EINVAL);
  EXPECT_EQ(acpMemAllocAlign(&sAddr, 0, 64), ACP_RC_EINVAL);
  EXPECT_EQ(acpMemAllocAlign(&sAddr, 64, 0), ACP_RC_EINVAL);

  // 8 × 8 = 64 bytes, each checked to be zero.
  ASSERT_EQ(acpMemCalloc(&sAddr, 8, 8), 0);
  for (int i = 0; i < 64; i++) EXPECT_EQ(static_cast<char*>(sAddr)[i], 0);
  memcpy(sAddr, "keep", 5);
  void* sKept = sAddr;
  // A zero size is refused rather than acting as a free, so the block is still valid below.
  EXPECT_EQ(acpMemRealloc(&sAddr, 0), ACP_RC_EINVAL);
  // A request no system can satisfy fails and keeps the old block.
  EXPECT_EQ(acpMemRealloc(&sAddr, SIZE_MAX / 2), ACP_RC_ENOMEM);
  EXPECT_EQ(sAddr, sKept);
  EXPECT_STREQ(static_cast<char*>(sAddr), "keep");
  // Growing to 4096 bytes moves the contents along, so "keep" survives.
  ASSERT_EQ(acpMemRealloc(&sAddr, 4096), 0);
  EXPECT_STREQ(static_cast<char*>(sAddr), "keep");
  acpMemFree(sAddr);
  // A failed allocation leaves the output at null, and calloc fails on the same size multiplied by
  // 4.
  void* sHuge = nullptr;
  EXPECT_EQ(acpMemAlloc(&sHuge, SIZE_MAX / 2), ACP_RC_ENOMEM);
  EXPECT_EQ(sHuge, nullptr);
  EXPECT_EQ(acpMemCalloc(&sHuge, SIZE_MAX / 2, 4), ACP_RC_ENOMEM);

  // 100 bytes at 256-byte alignment; the block is released with the matching aligned free.
  ASSERT_EQ(acpMemAllocAlign(&sAddr, 100, 256), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sAddr) % 256, 0u);
  acpMemFreeAlign(sAddr);
  // Freeing null is accepted by both free calls.
  acpMemFree(nullptr);
  acpMemFreeAlign(nullptr);
}

// ---------------------------------------------------------------------------
// Environment

std::string sEnvName(const char* aSuffix) { return "ACP_TEST_" + std::to_string(getpid()) + "_" + aSuffix; }

TEST(AcpEnv, GetSetList) {
  const std::string sName = sEnvName("A");
  // The sentinel checks that a missing variable leaves the output pointer untouched.
  acp_char_t* sValue = reinterpret_cast<acp_char_t*>(0x1);
  EXPECT_EQ(acpEnvGet(sName.c_str(), &sValue), ACP_RC_ENOENT);
  EXPECT_EQ(sValue, reinterpret_cast<acp_char_t*>(0x1));
  EXPECT_EQ(acpEnvGet(nullptr, &sValue), ACP_RC_EINVAL);  // never a success with nothing stored

  ASSERT_EQ(acpEnvSet(sName.c_str(), "one", ACP_FALSE), 0);
  ASSERT_EQ(acpEnvGet(sName.c_str(), &sValue), 0);
  EXPECT_STREQ(sValue, "one");
  // With overwrite false an existing value stays, yet the call still reports success.
  EXPECT_EQ(acpEnvSet(sName.c_str(), "two", ACP_FALSE), 0);  // not overwritten
  ASSERT_EQ(acpEnvGet(sName.c_str(), &sValue), 0);
  EXPECT_STREQ(sValue, "one");
  EXPECT_EQ(acpEnvSet(sName.c_str(), "two", ACP_TRUE), 0);
  ASSERT_EQ(acpEnvGet(sName.c_str(), &sValue), 0);
  EXPECT_STREQ(sValue, "two");
  // A name containing '=' or an empty name is refused with EINVAL.
  EXPECT_EQ(acpEnvSet("BAD=NAME", "x", ACP_TRUE), ACP_RC_EINVAL);
  EXPECT_EQ(acpEnvSet("", "x", ACP_TRUE), ACP_RC_EINVAL);

  acp_size_t sCount = 0;
  // With no array the call reports ETRUNC and returns the number of entries needed.
  EXPECT_EQ(acpEnvList(nullptr, 0, &sCount), ACP_RC_ETRUNC);
  ASSERT_GT(sCount, 0u);
  // Nothing else in this test changes the environment between the two listings, so the count stays
  // valid.
  std::vector<acp_char_t*> sList(sCount);
  acp_size_t sCount2 = 0;
  EXPECT_EQ(acpEnvList(sList.data(), sCount, &sCount2), 0);
  EXPECT_EQ(sCount2, sCount);
  const std::string sEntry = sName + "=two";
  bool sFound = false;
  for (acp_char_t* sText : sList) sFound = sFound || sEntry == sText;
  EXPECT_TRUE(sFound);
  // An array one entry short of the count is reported as ETRUNC.
  EXPECT_EQ(acpEnvList(sList.data(), sCount - 1, &sCount2), ACP_RC_ETRUNC);
  // Removes the variable so that later tests and runs start without it.
  unsetenv(sName.c_str());
}

// Eight threads set and read their own variables while others list the
// environment; every thread reads back exactly what it set.
TEST(AcpEnv, ThreadsReadBackTheirOwnValues) {
  // Each thread gets its own index and counts its own mismatches, so no counter is shared.
  struct Arg {
    int mIndex;
    int mMismatches;
  };
  Arg sArgs[8];
  acp_thr_t sThreads[8];
  for (int i = 0; i < 8; i++) {
    sArgs[i] = {i, 0};
    ASSERT_EQ(acpThrCreate(&sThreads[i], nullptr,
                           [](void* aArg) -> void* {
                             Arg* sArg = static_cast<Arg*>(aArg);
                             // Each thread uses a distinct name, so any value other than its own
                             // is a failure of the layer.
                             const std::string sName = sEnvName("T") + std::to_string(sArg->mIndex);
                             for (int n = 0; n < 200; n++) {
                               // Values 0..199 offset by index × 1000 are distinct per thread and
                               // per round.
                               const std::string sValue = std::to_string(sArg->mIndex * 1000 + n);
                               acpEnvSet(sName.c_str(), sValue.c_str(), ACP_TRUE);
                               acp_char_t* sRead = nullptr;
                               if (acpEnvGet(sName.c_str(), &sRead) != 0 || sValue != sRead) {
                                 sArg->mMismatches++;
                               }
                               acp_size_t sCount = 0;
                               // The listing runs while other threads set values, exercising set
                               // and list at the same time.
                               acpEnvList(nullptr, 0, &sCount);
                             }
                             return nullptr;
                           },
                           &sArgs[i]),
              0);
  }
  for (int i = 0; i < 8; i++) {
    // Mismatches are read only after the join, once the thread can no longer write them.
    ASSERT_EQ(acpThrJoin(&sThreads[i], nullptr), 0);
    EXPECT_EQ(sArgs[i].mMismatches, 0);
  }
  // Only after every thread has ended: unsetenv is outside the layer's locks.
  for (int i = 0; i < 8; i++) {
    unsetenv((sEnvName("T") + std::to_string(i)).c_str());
  }
}

// ---------------------------------------------------------------------------
// Files

TEST(AcpFile, CopyKeepsModeAndRefusesAnExistingTarget) {
  AcpTempDir sDir;
  std::string sContent;
  // The 70000 repeating letters "a".."z" are more than one copy block, so the copy must loop.
  for (int i = 0; i < 70000; i++) sContent += static_cast<char>('a' + i % 26);  // more than one block
  acpTestWriteFile(sDir.file("old"), sContent, 0640);
  acpTestWriteFile(sDir.file("target"), "previous");

  // With overwrite false an existing target is refused with EEXIST and keeps its content.
  EXPECT_EQ(acpFileCopy(sDir.file("old").c_str(), sDir.file("target").c_str(), ACP_FALSE), ACP_RC_EEXIST);
  EXPECT_EQ(acpTestReadFile(sDir.file("target")), "previous");
  EXPECT_EQ(acpFileCopy(sDir.file("old").c_str(), sDir.file("target").c_str(), ACP_TRUE), 0);
  EXPECT_EQ(acpTestReadFile(sDir.file("target")), sContent);

  // umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t sMask = umask(0);
  umask(sMask);
  EXPECT_EQ(acpFileCopy(sDir.file("old").c_str(), sDir.file("new").c_str(), ACP_FALSE), 0);
  EXPECT_EQ(acpTestReadFile(sDir.file("new")), sContent);
  struct stat sSt;
  ASSERT_EQ(stat(sDir.file("new").c_str(), &sSt), 0);
  // A new file gets the source mode 0640 reduced by the process umask; with umask 022 that is
  // still 0640.
  EXPECT_EQ(sSt.st_mode & 0777, 0640u & ~sMask);

  // Failures here return the errno value itself (ENOENT) as the result code.
  EXPECT_EQ(acpFileCopy(sDir.file("missing").c_str(), sDir.file("x").c_str(), ACP_TRUE), ENOENT);
  // A target in a missing directory fails with ENOENT as well.
  EXPECT_EQ(acpFileCopy(sDir.file("old").c_str(), sDir.file("nodir/x").c_str(), ACP_TRUE), ENOENT);
}

TEST(AcpFile, StatOfFilesLinksAndDevices) {
  AcpTempDir sDir;
  acpTestWriteFile(sDir.file("f"), "12345", 0604);
  // A link to "f" for the follow and no-follow cases below.
  ASSERT_EQ(symlink(sDir.file("f").c_str(), sDir.file("link").c_str()), 0);
  acp_stat_t sStat;
  ASSERT_EQ(acpFileStatAtPath(sDir.file("f").c_str(), &sStat, ACP_TRUE), 0);
  EXPECT_EQ(sStat.mType, ACP_FILE_REG);
  EXPECT_EQ(sStat.mSize, 5);
  // The permission field carries the mode bits 0604 as written.
  EXPECT_EQ(sStat.mPermission, 0604);
  struct stat sSt;
  ASSERT_EQ(stat(sDir.file("f").c_str(), &sSt), 0);
  // The modification time is in microseconds: seconds from stat multiplied by 1,000,000.
  EXPECT_EQ(sStat.mModifyTime, static_cast<acp_time_t>(sSt.st_mtime) * 1000000);

  // ACP_FALSE does not follow the link and reports the link itself; ACP_TRUE reports its target.
  ASSERT_EQ(acpFileStatAtPath(sDir.file("link").c_str(), &sStat, ACP_FALSE), 0);
  EXPECT_EQ(sStat.mType, ACP_FILE_LNK);
  ASSERT_EQ(acpFileStatAtPath(sDir.file("link").c_str(), &sStat, ACP_TRUE), 0);
  EXPECT_EQ(sStat.mType, ACP_FILE_REG);
  ASSERT_EQ(acpFileStatAtPath(sDir.mPath.c_str(), &sStat, ACP_TRUE), 0);
  EXPECT_EQ(sStat.mType, ACP_FILE_DIR);
  ASSERT_EQ(mkfifo(sDir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(acpFileStatAtPath(sDir.file("fifo").c_str(), &sStat, ACP_TRUE), 0);
  EXPECT_EQ(sStat.mType, ACP_FILE_FIFO);

  // A null path is refused with EFAULT.
  EXPECT_EQ(acpFileStatAtPath(nullptr, &sStat, ACP_TRUE), ACP_RC_EFAULT);
  EXPECT_EQ(acpFileStatAtPath(sDir.file("none").c_str(), &sStat, ACP_TRUE), ENOENT);
  // A character device of size 0 is asked for a block-device size and fails.
  EXPECT_NE(acpFileStatAtPath("/dev/null", &sStat, ACP_TRUE), 0);
  // acp_file_t wraps a raw descriptor, which the test closes itself.
  acp_file_t sNull = {open("/dev/null", O_RDONLY)};
  EXPECT_NE(acpFileStat(&sNull, &sStat), 0);
  close(sNull.mHandle);

  acp_file_t sFile = {open(sDir.file("f").c_str(), O_RDONLY)};
  ASSERT_EQ(acpFileStat(&sFile, &sStat), 0);
  EXPECT_EQ(sStat.mSize, 5);
  close(sFile.mHandle);
}

TEST(AcpFile, PathsLongerThanTheLimitAreCut) {
  // 5000 characters without a NUL in the first 4096: the call uses the cut
  // copy (which does not exist) instead of reading past the limit.
  std::string sLong = "/tmp/" + std::string(5000, 'p');
  acp_stat_t sStat;
  // The cut path does not exist, and the result is ENAMETOOLONG.
  EXPECT_EQ(acpFileStatAtPath(sLong.c_str(), &sStat, ACP_TRUE), ENAMETOOLONG);

  acp_path_pool_t sPool;
  acpPathPoolInit(&sPool);
  const acp_char_t* sOut = nullptr;
  // The pool stores a cut copy of exactly ACP_PATH_MAX_LENGTH characters instead of returning the
  // caller's pointer.
  ASSERT_EQ(acpPathPoolGetPath(&sPool, sLong.c_str(), &sOut), 0);
  EXPECT_EQ(strlen(sOut), ACP_PATH_MAX_LENGTH);
  EXPECT_NE(sOut, sLong.c_str());
  ASSERT_EQ(acpPathPoolGetPath(&sPool, "/short", &sOut), 0);
  EXPECT_STREQ(sOut, "/short");
  // A null path yields an empty string rather than failing.
  ASSERT_EQ(acpPathPoolGetPath(&sPool, nullptr, &sOut), 0);
  EXPECT_STREQ(sOut, "");
  acpPathPoolFinal(&sPool);
  // Finalizing the pool releases every stored copy and leaves its list empty.
  EXPECT_EQ(acpListIsEmpty(&sPool.mList), ACP_TRUE);
}

// ---------------------------------------------------------------------------
// Mathematics

TEST(AcpMath, ResultsAndErrorCodes) {
  double sResult = 0.0;
  // Domain errors report EINVAL and still store the math library's result, here NaN.
  EXPECT_EQ(acpMathLog(-1.0, &sResult), ACP_RC_EINVAL);
  EXPECT_TRUE(std::isnan(sResult));
  // exp(1000) overflows a double, giving ERANGE and HUGE_VAL.
  EXPECT_EQ(acpMathExp(1000.0, &sResult), ACP_RC_ERANGE);
  EXPECT_EQ(sResult, HUGE_VAL);
  EXPECT_EQ(acpMathSqrt(-4.0, &sResult), ACP_RC_EINVAL);
  EXPECT_TRUE(std::isnan(sResult));
  EXPECT_EQ(acpMathSqrt(16.0, &sResult), 0);
  EXPECT_EQ(sResult, 4.0);
  EXPECT_EQ(acpMathAcos(2.0, &sResult), ACP_RC_EINVAL);
  // A negative base with a non-integer exponent is a domain error.
  EXPECT_EQ(acpMathPow(-8.0, 1.0 / 3, &sResult), ACP_RC_EINVAL);
  EXPECT_EQ(acpMathFmod(1.0, 0.0, &sResult), ACP_RC_EINVAL);
  EXPECT_EQ(acpMathPow(2.0, 10.0, &sResult), 0);
  EXPECT_EQ(sResult, 1024.0);
  int sExponent = 0;
  // 8 = 0.5 × 2^4, so the fraction is 0.5 and the exponent 4.
  EXPECT_EQ(acpMathFrexp(8.0, &sExponent, &sResult), 0);
  EXPECT_EQ(sResult, 0.5);
  EXPECT_EQ(sExponent, 4);
  double sIntegral = 0.0;
  // Both parts keep the sign: -2.75 splits into -2 and -0.75.
  EXPECT_EQ(acpMathModf(-2.75, &sIntegral, &sResult), 0);
  EXPECT_EQ(sIntegral, -2.0);
  EXPECT_EQ(sResult, -0.75);
  // 1 × 2^5000 overflows a double, giving ERANGE.
  EXPECT_EQ(acpMathLdexp(1.0, 5000, &sResult), ACP_RC_ERANGE);
  EXPECT_EQ(acpMathCeil(1.2, &sResult), 0);
  EXPECT_EQ(sResult, 2.0);
  EXPECT_EQ(acpMathFloor(-1.2, &sResult), 0);
  EXPECT_EQ(sResult, -2.0);
  EXPECT_EQ(acpMathFabs(-3.0, &sResult), 0);
  EXPECT_EQ(sResult, 3.0);
  EXPECT_EQ(acpMathAtan2(1.0, 1.0, &sResult), 0);
  EXPECT_DOUBLE_EQ(sResult, M_PI / 4);
  // tanh of a large argument rounds to exactly 1.0 without error.
  EXPECT_EQ(acpMathTanh(1e6, &sResult), 0);
  EXPECT_EQ(sResult, 1.0);
  // The error is read from errno: EDOM maps to EINVAL and ERANGE to ERANGE.
  errno = EDOM;
  EXPECT_EQ(acpMathGetException(), ACP_RC_EINVAL);
  errno = ERANGE;
  EXPECT_EQ(acpMathGetException(), ACP_RC_ERANGE);
}

// ---------------------------------------------------------------------------
// Streams

TEST(AcpStd, BytesLinesRecordsAndPositions) {
  AcpTempDir sDir;
  const std::string sPath = sDir.file("s");
  acp_std_file_t sFile;
  EXPECT_EQ(acpStdOpen(&sFile, sDir.file("none/x").c_str(), "r"), ENOENT);
  ASSERT_EQ(acpStdOpen(&sFile, sPath.c_str(), "w+"), 0);
  EXPECT_EQ(acpStdPutChar(&sFile, 'A'), 0);
  // Only the low 8 bits of 0x142 are written, which is 0x42.
  EXPECT_EQ(acpStdPutByte(&sFile, 0x142), 0);  // the low 8 bits
  acp_size_t sWritten = 0;
  // The text is 22 characters (8+1+8+1+4); the limit of 100 is larger, so writing stops at the
  // NUL.
  EXPECT_EQ(acpStdPutCString(&sFile, "line one\nline two\nrest", 100, &sWritten), 0);
  EXPECT_EQ(sWritten, 22u);
  // A limit of 0 writes nothing and reports 0 written.
  EXPECT_EQ(acpStdPutCString(&sFile, "xyz", 0, &sWritten), 0);
  EXPECT_EQ(sWritten, 0u);
  acp_offset_t sPosition = 0;
  EXPECT_EQ(acpStdTell(&sFile, &sPosition), 0);
  // One char, one byte and 22 text characters make 24.
  EXPECT_EQ(sPosition, 24);
  EXPECT_EQ(acpStdSeek(&sFile, 0, SEEK_SET, &sPosition), 0);
  EXPECT_EQ(sPosition, 0);

  acp_char_t sChar = 0;
  acp_byte_t sByte = 0;
  EXPECT_EQ(acpStdGetChar(&sFile, &sChar), 0);
  EXPECT_EQ(sChar, 'A');
  EXPECT_EQ(acpStdGetByte(&sFile, &sByte), 0);
  EXPECT_EQ(sByte, 0x42);
  // The pushed-back 'B' is read first, ahead of "line one\n".
  EXPECT_EQ(acpStdUngetByte(&sFile, 'B'), 0);
  acp_char_t sLine[64];
  EXPECT_EQ(acpStdGetCString(&sFile, sLine, sizeof(sLine)), 0);
  EXPECT_STREQ(sLine, "Bline one\n");
  // A size of 5 holds 4 characters plus the NUL, so the line is split and the rest comes on the
  // next call.
  EXPECT_EQ(acpStdGetCString(&sFile, sLine, 5), 0);
  EXPECT_STREQ(sLine, "line");
  EXPECT_EQ(acpStdGetCString(&sFile, sLine, sizeof(sLine)), 0);
  EXPECT_STREQ(sLine, " two\n");
  EXPECT_EQ(acpStdGetCString(&sFile, sLine, sizeof(sLine)), 0);
  EXPECT_STREQ(sLine, "rest");
  acp_bool_t sEOF = ACP_FALSE;
  EXPECT_EQ(acpStdGetCString(&sFile, sLine, sizeof(sLine)), 0);  // clean end: 0
  EXPECT_EQ(acpStdIsEOF(&sFile, &sEOF), 0);
  EXPECT_EQ(sEOF, ACP_TRUE);
  // Reading past the end gives ACP_RC_EOF, while the error indicator stays clear.
  EXPECT_EQ(acpStdGetByte(&sFile, &sByte), ACP_RC_EOF);
  EXPECT_EQ(acpStdGetError(&sFile), 0);

  acp_offset_t sEnd = 0;
  // 4 before the 24-byte end is offset 20.
  EXPECT_EQ(acpStdSeek(&sFile, -4, SEEK_END, &sEnd), 0);
  EXPECT_EQ(sEnd, 20);
  // Zero-filled, so the 4 bytes read are followed by a NUL for the string check.
  char sRecords[8] = {};
  acp_size_t sRead = 0;
  // Two records of 2 bytes read "rest"; the count is in records, not bytes.
  EXPECT_EQ(acpStdRead(&sFile, sRecords, 2, 2, &sRead), 0);
  EXPECT_EQ(sRead, 2u);
  EXPECT_STREQ(sRecords, "rest");
  // Nothing is left: EOF with 0 records read.
  EXPECT_EQ(acpStdRead(&sFile, sRecords, 2, 1, &sRead), ACP_RC_EOF);
  EXPECT_EQ(sRead, 0u);
  EXPECT_EQ(acpStdIsTTY(&sFile), ACP_FALSE);
  EXPECT_EQ(acpStdClose(&sFile), 0);
}

TEST(AcpStd, ShortRecordWriteReportsOne) {
  char sMemory[5];
  // The memory stream has 5 bytes, one of which it keeps for its NUL.
  FILE* sStream = fmemopen(sMemory, sizeof(sMemory), "w");
  ASSERT_NE(sStream, nullptr);
  // Unbuffered, so each write reaches the memory buffer at once and the short write is seen in
  // this call.
  setvbuf(sStream, nullptr, _IONBF, 0);
  acp_std_file_t sFile = {sStream};
  acp_size_t sWritten = 0;
  // Three 2-byte records into 5 bytes (one for the NUL of the memory stream):
  // two records are written.
  EXPECT_EQ(acpStdWrite(&sFile, "aabbcc", 2, 3, &sWritten), 1);
  EXPECT_EQ(sWritten, 2u);
  fclose(sStream);
}

TEST(AcpStd, StandardStreamWrappers) {
  EXPECT_EQ(acpStdGetStdin()->mFP, stdin);
  EXPECT_EQ(acpStdGetStdout()->mFP, stdout);
  EXPECT_EQ(acpStdGetStderr()->mFP, stderr);
  // Each call returns the same wrapper object.
  EXPECT_EQ(acpStdGetStderr(), acpStdGetStderr());
}

// One whole line per call into a counted string that grows in steps.
TEST(AcpStd, GetStringReadsWholeLines) {
  AcpTempDir sDir;
  const std::string sLong(300, 'x');
  acpTestWriteFile(sDir.file("lines"), "short\n" + sLong + "\n\nlast without newline");
  acp_std_file_t sFile;
  ASSERT_EQ(acpStdOpen(&sFile, sDir.file("lines").c_str(), "r"), 0);

  // Extend size 64 with an own 16-byte buffer allocated on first use; "short\n" needs 7 bytes and
  // fits without growing.
  acp_str_t sStr = {64, 16, -1, nullptr};
  ASSERT_EQ(acpStdGetString(&sFile, &sStr), 0);
  EXPECT_STREQ(sStr.mString, "short\n");
  EXPECT_EQ(sStr.mLength, 6);
  EXPECT_EQ(sStr.mSize, 16);
  ASSERT_EQ(acpStdGetString(&sFile, &sStr), 0);
  // 300 characters plus newline plus NUL need 302 bytes, so the buffer grows in steps of 64.
  EXPECT_EQ(std::string(sStr.mString), sLong + "\n");
  EXPECT_EQ(sStr.mLength, 301);
  EXPECT_EQ(sStr.mSize % 64, 0);
  EXPECT_GE(sStr.mSize, 302);
  ASSERT_EQ(acpStdGetString(&sFile, &sStr), 0);
  EXPECT_STREQ(sStr.mString, "\n");
  // A final line without a newline is returned whole when the file ends.
  ASSERT_EQ(acpStdGetString(&sFile, &sStr), 0);  // the last line ends the call
  EXPECT_STREQ(sStr.mString, "last without newline");
  // At the end of the file the call returns ACP_RC_EOF and sets the length to 0.
  EXPECT_EQ(acpStdGetString(&sFile, &sStr), ACP_RC_EOF);
  EXPECT_EQ(sStr.mLength, 0);
  // The caller releases the buffer the read allocated.
  acpMemFree(sStr.mString);
  ASSERT_EQ(acpStdClose(&sFile), 0);
}

TEST(AcpStd, GetStringBufferKinds) {
  AcpTempDir sDir;
  acpTestWriteFile(sDir.file("lines"), "0123456789\nab\n");
  acp_std_file_t sFile;
  ASSERT_EQ(acpStdOpen(&sFile, sDir.file("lines").c_str(), "r"), 0);

  // No buffer, no size: growable from nothing when it has an extend size.
  acp_str_t sGrow = {4, 0, -1, nullptr};
  ASSERT_EQ(acpStdGetString(&sFile, &sGrow), 0);
  EXPECT_STREQ(sGrow.mString, "0123456789\n");
  EXPECT_EQ(sGrow.mSize, 12);
  acpMemFree(sGrow.mString);
  acp_str_t sNothing = {0, 0, -1, nullptr};
  // With neither extend size nor size there is no buffer to read into, so the call fails with
  // ENOMEM.
  EXPECT_EQ(acpStdGetString(&sFile, &sNothing), ACP_RC_ENOMEM);

  // A caller's buffer is filled but never grown.
  ASSERT_EQ(acpStdSeek(&sFile, 0, SEEK_SET, nullptr), 0);
  char sSmall[6];
  // Borrowed 6 bytes keep 5 characters plus the NUL; the cut reports ETRUNC and the size keeps its
  // borrowed marking ~6.
  acp_str_t sBorrowed = {0, ~6, 0, sSmall};
  EXPECT_EQ(acpStdGetString(&sFile, &sBorrowed), ACP_RC_ETRUNC);
  EXPECT_STREQ(sSmall, "01234");
  EXPECT_EQ(sBorrowed.mSize, ~6);

  // A constant text is never written.
  char sConstant[] = "constant";
  // Size -1 marks a constant text, which is refused before any read.
  acp_str_t sConst = {16, -1, -1, sConstant};
  EXPECT_EQ(acpStdGetString(&sFile, &sConst), ACP_RC_EACCES);
  EXPECT_STREQ(sConstant, "constant");

  // An own buffer without an extend size cannot grow.
  acp_str_t sFixed = {0, 4, -1, nullptr};
  ASSERT_EQ(acpStdSeek(&sFile, 0, SEEK_SET, nullptr), 0);
  EXPECT_EQ(acpStdGetString(&sFile, &sFixed), ACP_RC_ETRUNC);
  EXPECT_STREQ(sFixed.mString, "012");
  acpMemFree(sFixed.mString);
  ASSERT_EQ(acpStdClose(&sFile), 0);

  // A read error leaves the length uncounted.
  acp_std_file_t sWriteOnly;
  ASSERT_EQ(acpStdOpen(&sWriteOnly, sDir.file("w").c_str(), "w"), 0);
  // Reading a write-only stream fails with EBADF, leaves the length at -1 and sets the stream's
  // error indicator.
  acp_str_t sStr = {8, 8, -1, nullptr};
  EXPECT_EQ(acpStdGetString(&sWriteOnly, &sStr), EBADF);
  EXPECT_EQ(sStr.mLength, -1);
  EXPECT_NE(acpStdGetError(&sWriteOnly), 0);
  acpMemFree(sStr.mString);
  ASSERT_EQ(acpStdClose(&sWriteOnly), 0);
}

// ---------------------------------------------------------------------------
// Counted-string comparison

struct CmpCase {
  // One comparison case: both texts with their lengths (-1 counts to the NUL, other negatives
  // compare up to the NUL), the flag and the expected result.
  const char* mLhs;
  acp_sint32_t mLhsLength;
  const char* mRhs;
  acp_sint32_t mRhsLength;
  acp_sint32_t mFlag;
  acp_sint32_t mExpected;
};

// A differing byte gives the difference of the bytes as unsigned values ('a' - 'A' = 32, 0xff -
// 'a'), a shorter equal prefix gives -1 or 1, and a null text compares like an empty one.
TEST(AcpStrCmp, Rules) {
  const CmpCase sCases[] = {
      {"abc", 3, "abd", 3, 0, -1},
      {"abc", 3, "ABC", 3, 0, 32},
      {"abc", 3, "ABC", 3, ACP_STR_CASE_INSENSITIVE, 0},
      {"ab", 2, "abc", 3, 0, -1},
      {"abc", 3, "ab", 2, 0, 1},
      {"abc", -1, "abd", -1, 0, -1},  // lengths counted first
      {"\xff", 1, "a", 1, 0, 0xff - 'a'},
      {nullptr, 0, nullptr, 0, 0, 0},
      {nullptr, 0, "x", 1, 0, -1},
      {nullptr, 0, "", 0, 0, 0},
      {"x", 1, nullptr, 0, 0, 1},
      {"", 0, nullptr, 0, 0, 0},
      {"", 0, "", 0, 0, 0},
      {"", 0, "x", 1, 0, -1},
      {"x", 1, "", 0, 0, 1},
      {"abc", 0, "abc", 0, 0, 0},  // length 0 on both sides: equal
      {"a\0c", 3, "a\0d", 3, 0, 0},  // a NUL in both at one place ends the comparison
      // A negative length other than -1 compares up to the NUL.
      {"abc", 2, "abcd", -2, 0, 0},
      {"abc", 2, "abcd", -2, ACP_STR_CASE_INSENSITIVE, -1},
      {"ab", 2, "AB", -2, ACP_STR_CASE_INSENSITIVE, 0},
      {"abcd", -2, "abc", 2, ACP_STR_CASE_INSENSITIVE, 1},
      {"abc", -2, "abd", -2, 0, -1},
      {"ABC", -2, "abc", -2, ACP_STR_CASE_INSENSITIVE, 0},
  };
  for (const CmpCase& sCase : sCases) {
    // Extend size 0 and size -1 make both sides constant texts; the length comes from the case.
    acp_str_t sLhs = {0, -1, sCase.mLhsLength, const_cast<char*>(sCase.mLhs)};
    acp_str_t sRhs = {0, -1, sCase.mRhsLength, const_cast<char*>(sCase.mRhs)};
    EXPECT_EQ(acpStrCmp(&sLhs, &sRhs, sCase.mFlag), sCase.mExpected)
        << (sCase.mLhs ? sCase.mLhs : "null") << "/" << sCase.mLhsLength << " vs "
        << (sCase.mRhs ? sCase.mRhs : "null") << "/" << sCase.mRhsLength << " flag " << sCase.mFlag;
  }
  // Comparing counts a -1 length in place: "four" becomes 4 and the null text 0.
  acp_str_t sCounted = {0, -1, -1, const_cast<char*>("four")};
  acp_str_t sNull = {0, -1, -1, nullptr};
  acpStrCmp(&sCounted, &sNull, 0);
  EXPECT_EQ(sCounted.mLength, 4);
  EXPECT_EQ(sNull.mLength, 0);
}

// Here the left length bounds the comparison; a sample trace: "abc" with -2 against "abcd" runs to
// the left NUL and returns 0 - 'd' = -100.
TEST(AcpStrCmp, CStringRules) {
  const CmpCase sCases[] = {
      {"abc", 3, "abcd", 0, 0, 0},
      {"abc", 3, "abcd", 0, ACP_STR_CASE_INSENSITIVE, -1},
      {"abc", 3, "ABC", 0, ACP_STR_CASE_INSENSITIVE, 0},
      {"abc", 3, "abd", 0, 0, -1},
      {"", 0, "", 0, 0, 0},
      {"", 0, "x", 0, 0, -1},
      {nullptr, 0, "x", 0, 0, -1},
      {nullptr, 0, "", 0, 0, 0},
      {"x", 1, nullptr, 0, 0, 1},
      {"", 0, nullptr, 0, 0, 0},
      {"abc", -1, "abcd", 0, 0, 0},  // counted to 3, then bounded
      {"abc", -2, "abcd", 0, 0, -100},  // up to the NULs
      {"b", 1, "a", 0, 0, 1},
  };
  for (const CmpCase& sCase : sCases) {
    acp_str_t sLhs = {0, -1, sCase.mLhsLength, const_cast<char*>(sCase.mLhs)};
    EXPECT_EQ(acpStrCmpCString(&sLhs, sCase.mRhs, sCase.mFlag), sCase.mExpected)
        << (sCase.mLhs ? sCase.mLhs : "null") << "/" << sCase.mLhsLength << " vs "
        << (sCase.mRhs ? sCase.mRhs : "null") << " flag " << sCase.mFlag;
  }
}

// ---------------------------------------------------------------------------
// System queries

TEST(AcpSys, Queries) {
  acp_uint32_t sCount = 0;
  // The CPU count and the page size must agree with what sysconf reports.
  ASSERT_EQ(acpSysGetCPUCount(&sCount), 0);
  EXPECT_GE(sCount, 1u);
  acp_size_t sSize = 0;
  ASSERT_EQ(acpSysGetPageSize(&sSize), 0);
  EXPECT_EQ(sSize, static_cast<acp_size_t>(sysconf(_SC_PAGESIZE)));
  ASSERT_EQ(acpSysGetBlockSize(&sSize), 0);
  // The block size is a fixed 512 bytes.
  EXPECT_EQ(sSize, 512u);
  char sHost[256];
  ASSERT_EQ(acpSysGetHostName(sHost, sizeof(sHost)), 0);
  char sExpected[256];
  gethostname(sExpected, sizeof(sExpected));
  EXPECT_STREQ(sHost, sExpected);

  // Lowers the handle limit by one, reads it back and restores it; the limit must be above 16 for
  // the step to make sense.
  acp_uint32_t sLimit = 0;
  ASSERT_EQ(acpSysGetHandleLimit(&sLimit), 0);
  ASSERT_GT(sLimit, 16u);
  ASSERT_EQ(acpSysSetHandleLimit(sLimit - 1), 0);
  acp_uint32_t sLowered = 0;
  ASSERT_EQ(acpSysGetHandleLimit(&sLowered), 0);
  EXPECT_EQ(sLowered, sLimit - 1);
  ASSERT_EQ(acpSysSetHandleLimit(sLimit), 0);

  acp_cpu_times_t sTimes;
  ASSERT_EQ(acpSysGetCPUTimes(&sTimes), 0);
  EXPECT_GE(sTimes.mUserTime, 0);
  // CPU time is kept in microseconds converted from clock ticks, so it is a multiple of one tick;
  // at 100 ticks per second that is 10000.
  EXPECT_EQ(sTimes.mUserTime % (1000000 / sysconf(_SC_CLK_TCK)), 0);
}

TEST(AcpSys, UserName) {
  char sName[256];
  const acp_rc_t sRC = acpSysGetUserName(sName, sizeof(sName));
  // Without an account entry for the real user id no name exists, so the test is skipped.
  if (sRC == ACP_RC_ENOENT) {
    GTEST_SKIP() << "the real user id has no account entry here";
  }
  ASSERT_EQ(sRC, 0);
  EXPECT_GT(strlen(sName), 0u);
  char sShort[2];
  // A 2-byte buffer holds one character plus the NUL; a name of 2 or more characters is cut with
  // ETRUNC.
  EXPECT_EQ(acpSysGetUserName(sShort, sizeof(sShort)), strlen(sName) >= 2 ? ACP_RC_ETRUNC : 0);
  // Even when cut, the first character is stored.
  EXPECT_EQ(sShort[0], sName[0]);
}

// ---------------------------------------------------------------------------
// Threads, locks and run-once

std::atomic<int> gOnceRuns{0};
// Counts entries into the body; the test requires it to stay at 1.
std::atomic<int> gOnceInside{0};
acp_thr_once_t gOnceWord = ACP_THR_ONCE_INITIALIZER;
// Held by the test while threads start, so the body blocks until every thread is waiting on the
// once word.
acp_thr_mutex_t gOnceStart;

void sOnceBody() {
  // Counted before blocking, so the main thread can see that the body has been entered.
  gOnceInside++;
  // Hold the run until every thread has arrived, so that the others really
  // wait for it.
  acpThrMutexLock(&gOnceStart);
  acpThrMutexUnlock(&gOnceStart);
  gOnceRuns++;
}

TEST(AcpThr, OnceRunsExactlyOnceAndOthersWait) {
  // The globals are reset so the test does not depend on an earlier run in the same process.
  gOnceWord = ACP_THR_ONCE_INITIALIZER;
  gOnceRuns = 0;
  gOnceInside = 0;
  ASSERT_EQ(acpThrMutexCreate(&gOnceStart, ACP_THR_MUTEX_DEFAULT), 0);
  ASSERT_EQ(acpThrMutexLock(&gOnceStart), 0);
  static std::atomic<int> sAfter;
  sAfter = 0;
  acp_thr_t sThreads[8];
  for (acp_thr_t& sThread : sThreads) {
    ASSERT_EQ(acpThrCreate(&sThread, nullptr,
                           [](void*) -> void* {
                             acpThrOnce(&gOnceWord, sOnceBody);
                             // Nobody returns before the body has finished.
                             if (gOnceRuns.load() != 1) return reinterpret_cast<void*>(1);
                             sAfter++;
                             return nullptr;
                           },
                           nullptr),
              0);
  }
  // Waits until one thread is inside the body, still blocked on gOnceStart.
  while (gOnceInside.load() == 0) {
    sched_yield();
  }
  // While the body is blocked, no thread may have returned from acpThrOnce.
  EXPECT_EQ(sAfter.load(), 0);
  ASSERT_EQ(acpThrMutexUnlock(&gOnceStart), 0);
  for (acp_thr_t& sThread : sThreads) {
    void* sResult = reinterpret_cast<void*>(2);
    // A thread returns 1 if it passed acpThrOnce before the body finished; the sentinel 2 shows
    // that each thread really wrote its result.
    ASSERT_EQ(acpThrJoin(&sThread, &sResult), 0);
    EXPECT_EQ(sResult, nullptr);
  }
  EXPECT_EQ(gOnceRuns.load(), 1);
  EXPECT_EQ(gOnceInside.load(), 1);
  // After a finished run the once word holds 2.
  EXPECT_EQ(gOnceWord, 2u);
  // A later call returns without running the body again.
  acpThrOnce(&gOnceWord, sOnceBody);
  EXPECT_EQ(gOnceRuns.load(), 1);
  acpThrMutexDestroy(&gOnceStart);
}

TEST(AcpThr, InitializeRunsOnceForAllThreads) {
  acp_thr_t sThreads[4];
  for (acp_thr_t& sThread : sThreads) {
    ASSERT_EQ(acpThrCreate(&sThread, nullptr,
                           [](void*) -> void* { return reinterpret_cast<void*>(static_cast<intptr_t>(acpInitialize())); },
                           nullptr),
              0);
  }
  for (acp_thr_t& sThread : sThreads) {
    void* sResult = reinterpret_cast<void*>(1);
    ASSERT_EQ(acpThrJoin(&sThread, &sResult), 0);
    EXPECT_EQ(sResult, nullptr);
  }
  acp_uint32_t sCount = 0;
  ASSERT_EQ(acpSysGetCPUCount(&sCount), 0);
  // After initialization the default spin count is 0 on a single CPU and 1000 on two or more.
  EXPECT_EQ(acpSpinWaitGetDefaultSpinCount(), sCount < 2 ? 0 : 1000);
  EXPECT_EQ(acpFinalize(), 0);
}

TEST(AcpThr, MutexKindsAndAttributes) {
  acp_thr_mutex_t sMutex;
  // Mutex kind 3 is not one of the accepted kinds.
  EXPECT_EQ(acpThrMutexCreate(&sMutex, 3), ACP_RC_EINVAL);
  ASSERT_EQ(acpThrMutexCreate(&sMutex, ACP_THR_MUTEX_RECURSIVE), 0);
  EXPECT_EQ(acpThrMutexLock(&sMutex), 0);
  // A recursive mutex may be locked twice by its owner and needs two unlocks.
  EXPECT_EQ(acpThrMutexLock(&sMutex), 0);
  EXPECT_EQ(acpThrMutexUnlock(&sMutex), 0);
  EXPECT_EQ(acpThrMutexUnlock(&sMutex), 0);
  EXPECT_EQ(acpThrMutexDestroy(&sMutex), 0);
  ASSERT_EQ(acpThrMutexCreate(&sMutex, ACP_THR_MUTEX_ERRORCHECK), 0);
  EXPECT_EQ(acpThrMutexLock(&sMutex), 0);
  // An error-checking mutex reports a second lock by its owner as EDEADLK and an unlock of an
  // unheld mutex as EPERM.
  EXPECT_EQ(acpThrMutexLock(&sMutex), EDEADLK);
  EXPECT_EQ(acpThrMutexUnlock(&sMutex), 0);
  EXPECT_EQ(acpThrMutexUnlock(&sMutex), EPERM);
  EXPECT_EQ(acpThrMutexDestroy(&sMutex), 0);

  acp_thr_attr_t sAttr;
  ASSERT_EQ(acpThrAttrCreate(&sAttr), 0);
  acp_thr_t sThread;
  static int sArg = 5;
  ASSERT_EQ(acpThrCreate(&sThread, &sAttr, [](void* aArg) -> void* { return aArg; }, &sArg), 0);
  // The created thread records its argument, and the join returns the thread's return value.
  EXPECT_EQ(sThread.mArg, &sArg);
  void* sResult = nullptr;
  ASSERT_EQ(acpThrJoin(&sThread, &sResult), 0);
  EXPECT_EQ(sResult, &sArg);
  EXPECT_EQ(acpThrAttrDestroy(&sAttr), 0);
}

TEST(AcpSpinLock, MutualExclusionAcrossThreads) {
  static acp_spin_lock_t sLock = ACP_SPIN_LOCK_INITIALIZER(-1);
  static long sCounter;
  sCounter = 0;
  EXPECT_EQ(acpSpinLockIsLocked(&sLock), ACP_FALSE);
  // The first try succeeds and the second fails while the lock is held.
  EXPECT_EQ(acpSpinLockTryLock(&sLock), ACP_TRUE);
  EXPECT_EQ(sLock.mLock, 0);  // 0 held
  EXPECT_EQ(acpSpinLockTryLock(&sLock), ACP_FALSE);
  acpSpinLockUnlock(&sLock);
  EXPECT_EQ(sLock.mLock, 1);  // 1 free

  acp_thr_t sThreads[8];
  for (int i = 0; i < 8; i++) {
    ASSERT_EQ(acpThrCreate(&sThreads[i], nullptr,
                           [](void*) -> void* {
                             for (int n = 0; n < 20000; n++) {
                               acpSpinLockLock(&sLock);
                               sCounter++;
                               acpSpinLockUnlock(&sLock);
                             }
                             return nullptr;
                           },
                           nullptr),
              0);
  }
  for (acp_thr_t& sThread : sThreads) ASSERT_EQ(acpThrJoin(&sThread, nullptr), 0);
  // 8 threads × 20000 increments: any lost update would make the total smaller.
  EXPECT_EQ(sCounter, 8 * 20000);

  // A spin count of 0 still gets a free lock.
  acp_spin_lock_t sNoSpin;
  // Even with a spin count of 0, locking a free lock succeeds at once.
  acpSpinLockInit(&sNoSpin, 0);
  acpSpinLockLock(&sNoSpin);
  EXPECT_EQ(acpSpinLockIsLocked(&sNoSpin), ACP_TRUE);
  acpSpinLockUnlock(&sNoSpin);

  const acp_sint32_t sDefault = acpSpinWaitGetDefaultSpinCount();
  acpSpinWaitSetDefaultSpinCount(7);
  EXPECT_EQ(acpSpinWaitGetDefaultSpinCount(), 7);
  // The default spin count is shared, so the earlier value is put back for later tests.
  acpSpinWaitSetDefaultSpinCount(sDefault);
}

TEST(AcpThr, ReadWriteLock) {
  acp_thr_rwlock_t sLock;
  ASSERT_EQ(acpThrRwlockCreate(&sLock), 0);
  EXPECT_EQ(acpThrRwlockLockRead(&sLock), 0);
  EXPECT_EQ(acpThrRwlockLockRead(&sLock), 0);
  // Two read locks are held, so a write lock attempt must fail with EBUSY.
  EXPECT_EQ(pthread_rwlock_trywrlock(&sLock.mLock), EBUSY);
  EXPECT_EQ(acpThrRwlockUnlock(&sLock), 0);
  EXPECT_EQ(acpThrRwlockUnlock(&sLock), 0);
  EXPECT_EQ(acpThrRwlockLockWrite(&sLock), 0);
  // While the write lock is held, a read lock attempt fails too.
  EXPECT_EQ(pthread_rwlock_tryrdlock(&sLock.mLock), EBUSY);
  EXPECT_EQ(acpThrRwlockUnlock(&sLock), 0);
  EXPECT_EQ(acpThrRwlockDestroy(&sLock), 0);
}

// ---------------------------------------------------------------------------
// Search, lists and result texts

TEST(AcpSearch, BinarySearch) {
  const int sSorted[] = {1, 3, 5, 7, 9, 11};
  // Subtraction orders these small ints without overflow.
  auto sCompare = [](const void* aKey, const void* aElement) -> acp_sint32_t {
    return *static_cast<const int*>(aKey) - *static_cast<const int*>(aElement);
  };
  // Keys 0..12: the odd keys 1..11 are found; 0, the even keys and 12 are not, and the output is
  // set to null.
  for (int sKey = 0; sKey <= 12; sKey++) {
    void* sFound = reinterpret_cast<void*>(1);
    const acp_rc_t sRC = acpSearchBinary(&sKey, sSorted, 6, sizeof(int), sCompare, &sFound);
    if (sKey % 2 == 1 && sKey <= 11) {
      ASSERT_EQ(sRC, 0) << sKey;
      EXPECT_EQ(*static_cast<int*>(sFound), sKey);
    } else {
      EXPECT_EQ(sRC, ACP_RC_ENOENT) << sKey;
      EXPECT_EQ(sFound, nullptr);
    }
  }
  void* sFound = nullptr;
  const int sKey = 1;
  // An empty array finds nothing.
  EXPECT_EQ(acpSearchBinary(&sKey, sSorted, 0, sizeof(int), sCompare, &sFound), ACP_RC_ENOENT);
}

TEST(AcpList, CircularWithHeadOwnerNull) {
  struct Item {
    acp_list_node_t mNode;
    int mValue;
  } sItems[3];
  acp_list_t sList;
  acpListInit(&sList);
  EXPECT_EQ(acpListIsEmpty(&sList), ACP_TRUE);
  EXPECT_EQ(acpListGetFirstNode(&sList), nullptr);
  for (int i = 0; i < 3; i++) {
    sItems[i].mValue = i;
    // Each node points back to its item, so the item is reached from the node's mObj.
    acpListInitObj(&sItems[i].mNode, &sItems[i]);
  }
  acpListAppendNode(&sList, &sItems[1].mNode);
  acpListPrependNode(&sList, &sItems[0].mNode);
  // Prepend and the two appends give the order 0, 1, 2.
  acpListAppendNode(&sList, &sItems[2].mNode);
  int sExpected = 0;
  // The list is circular through its head, whose mObj is null, so reaching the head ends the walk.
  for (acp_list_node_t* sNode = sList.mNext; sNode->mObj != nullptr; sNode = sNode->mNext) {
    EXPECT_EQ(static_cast<Item*>(sNode->mObj)->mValue, sExpected++);
  }
  EXPECT_EQ(sExpected, 3);
  acpListDeleteNode(&sItems[1].mNode);
  EXPECT_EQ(sItems[0].mNode.mNext, &sItems[2].mNode);
  EXPECT_EQ(acpListGetLastNode(&sList), &sItems[2].mNode);
  // A deleted node is left pointing at itself.
  EXPECT_EQ(sItems[1].mNode.mNext, &sItems[1].mNode);
}

TEST(AcpTypes, ResultTexts) {
  // acp codes give their own names, errno values the system text, and any other value a formatted
  // "unknown" text.
  EXPECT_STREQ(acpRcText(ACP_RC_SUCCESS), "ACP_RC_SUCCESS");
  EXPECT_STREQ(acpRcText(ACP_RC_EOF), "ACP_RC_EOF");
  EXPECT_STREQ(acpRcText(ACP_RC_ETRUNC), "ACP_RC_ETRUNC");
  EXPECT_STREQ(acpRcText(ENOENT), strerror(ENOENT));
  EXPECT_STREQ(acpRcText(-7), "unknown acp_rc_t -7");
}

}  // namespace
