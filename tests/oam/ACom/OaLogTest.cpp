// The OAM agent's own log files: record format under an injected clock,
// rotation at the size limit on sparse files, the backup replaced, a
// rename that fails (the backup name is a non-empty directory) followed by
// writes that still land, descriptors never leaked, index bounds, and the
// dump.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "OaLog.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;

namespace {

time_t gNow = 0;
long gUsec = 0;
int fixedClock(struct timeval* tv) {
  tv->tv_sec = gNow;
  tv->tv_usec = gUsec;
  return 0;
}

int openFds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (d != nullptr && readdir(d) != nullptr) ++n;
  if (d != nullptr) closedir(d);
  return n;
}

class OaLogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/oalogXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    mLog.reset(new OaLog);
    mName = mDir + "/TORQ_OAL.log";
    ASSERT_EQ(mLog->mSetLogFileName(0, mName.c_str()), uTrue);
    ASSERT_EQ(mLog->mOpenLogFile(0, uTrue), uTrue);
    mSavedClock = OaLog::sClock;
    OaLog::sClock = fixedClock;
    struct tm t = {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    t.tm_isdst = -1;
    gNow = mktime(&t);
    gUsec = 42;
  }
  void TearDown() override {
    OaLog::sClock = mSavedClock;
    mLog.reset();
    oamtest::removeTree(mDir);
  }
  // Grows the open file to `size` bytes without writing them (sparse).
  void grow(off_t size) { ASSERT_EQ(truncate(mName.c_str(), size), 0); }
  off_t sizeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
  }
  std::string mDir;
  std::string mName;
  std::unique_ptr<OaLog> mLog;
  int (*mSavedClock)(struct timeval*) = nullptr;
};

TEST_F(OaLogFiles, RecordsStartOnANewLineWithMonthDayAndMicroseconds) {
  ASSERT_EQ(mLog->mWriteStr(0, "IN>\nfirst", uTrue), uTrue);
  ASSERT_EQ(mLog->mWriteStr(0, " tail", uFalse), uTrue);
  EXPECT_EQ(oamtest::readFile(mName), "\n0307 09:05:03.000042 IN>\nfirst tail");
}

TEST_F(OaLogFiles, RotationAboveTheLimitReplacesTheBackup) {
  oamtest::writeFile(mName + ".old", "older backup");
  grow(OA_LOG_ROTATE_SIZE);
  ASSERT_EQ(mLog->mWriteStr(0, "x", uFalse), uTrue);  // exactly the limit: no rotation
  EXPECT_EQ(sizeOf(mName), OA_LOG_ROTATE_SIZE + 1);
  EXPECT_EQ(oamtest::readFile(mName + ".old"), "older backup");
  ASSERT_EQ(mLog->mWriteStr(0, "after", uTrue), uTrue);  // now above: moved aside first
  EXPECT_EQ(sizeOf(mName + ".old"), OA_LOG_ROTATE_SIZE + 1);
  EXPECT_EQ(oamtest::readFile(mName), "\n0307 09:05:03.000042 after");
}

TEST_F(OaLogFiles, AFailedRenameKeepsWritingIntoTheOversizedFile) {
  // A non-empty directory under the backup name: neither removed nor replaced.
  ASSERT_EQ(mkdir((mName + ".old").c_str(), 0755), 0);
  oamtest::writeFile(mName + ".old/keep", "k");
  grow(OA_LOG_ROTATE_SIZE + 1);
  LogCapture log;
  ASSERT_EQ(mLog->mWriteStr(0, "still here", uFalse), uTrue);
  EXPECT_TRUE(log.has("OaLog::mWriteStr> rename(" + mName + ", " + mName + ".old):: err=")) << log.text();
  EXPECT_EQ(sizeOf(mName), OA_LOG_ROTATE_SIZE + 1 + 10);
  ASSERT_EQ(mLog->mWriteStr(0, "!", uFalse), uTrue);
  EXPECT_EQ(sizeOf(mName), OA_LOG_ROTATE_SIZE + 1 + 11);
}

TEST_F(OaLogFiles, DescriptorsAreNeverLeakedOrClosedTwice) {
  const int before = openFds();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(mLog->mOpenLogFile(0, uTrue), uTrue);
  EXPECT_EQ(openFds(), before);
  LogCapture log;
  EXPECT_EQ(mLog->mCloseLogFile(0), uTrue);
  EXPECT_EQ(mLog->mCloseLogFile(0), uFalse);
  EXPECT_TRUE(log.has("OaLog::mCloseLogFile> " + mName + " is already closed"));
  EXPECT_EQ(openFds(), before - 1);
  EXPECT_EQ(mLog->mCloseLogFile(7), uTrue);  // neither name nor descriptor
  // Named but never opened: the write fails with the system's text.
  ASSERT_EQ(mLog->mSetLogFileName(3, (mDir + "/three").c_str()), uTrue);
  EXPECT_EQ(mLog->mWriteStr(3, "lost", uFalse), uFalse);
  EXPECT_TRUE(log.has("fail. err(Bad file descriptor)"));
}

TEST(OaLogBounds, IndexesNamesAndTheDump) {
  LogCapture log;
  OaLog l;
  EXPECT_EQ(l.mWrite(256, "x", 1), uFalse);
  EXPECT_TRUE(log.has("OaLog::mWrite> FD idx(256) exceed LOG_MAX_FD(256)"));
  EXPECT_EQ(l.mWriteStr(256, "x", uTrue), uFalse);
  EXPECT_TRUE(log.has("OaLog::mWriteStr> FD idx(256) >= LOG_MAX_FD(256)"));
  EXPECT_EQ(l.mWriteStr(0, nullptr, uTrue), uFalse);
  EXPECT_TRUE(log.has("OaLog::mWriteStr> str is NULL"));
  EXPECT_EQ(l.mSetLogFileName(256, "x"), uFalse);
  EXPECT_EQ(l.mSetLogFileName(1, nullptr), uFalse);
  EXPECT_EQ(l.mOpenLogFile(2, uTrue), uFalse);
  EXPECT_TRUE(log.has("OaLog::mOpenLogFile> LogFileName is Not set."));
  EXPECT_EQ(l.mCloseLogFile(256), uFalse);
  const std::string longName = "/tmp/" + std::string(295, 'n');
  ASSERT_EQ(l.mSetLogFileName(1, longName.c_str()), uTrue);
  EXPECT_EQ(std::string(l.mFileNameArr[1]), longName.substr(0, 254));
  // The dump, whole, into the internal buffer.
  const int n = l.mPrintInfo(nullptr);
  EXPECT_GT(n, 4096);
  std::unique_ptr<char[]> buf(new char[OA_LOG_INFO_LEN]);
  EXPECT_EQ(l.mPrintInfo(buf.get()), n);
  std::string dump(buf.get(), static_cast<size_t>(n));
  EXPECT_EQ(dump.rfind("\n----------------------- OaLog -------------------------\nmIsValid[YES]\n", 0), 0u);
  EXPECT_NE(dump.find("mFdArr[255](-1) mFileNameArr[255]()\n"), std::string::npos);
  EXPECT_EQ(dump.substr(dump.size() - 64), std::string(64, '-'));
}

}  // namespace
