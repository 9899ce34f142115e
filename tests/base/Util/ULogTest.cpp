// Record writers: header format, destinations, cap, rotation, raw and
// size-checked files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LogTestUtil.h"
#include "ULog.h"

using namespace logtest;

namespace {

class ULogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(g_destFile, sizeof(g_destFile), "%s", mLogPath.c_str());
    snprintf(m_msgFile, sizeof(m_msgFile), "%s", mMsgPath.c_str());
    m_destFd = -1;
    m_msgFd = -1;
    m_netFd = 0;
    m_tag[0] = '\0';
    m_defTag[0] = '\0';
    g_instId = 7;
    g_logSize = 4000000;
    m_bkupNo = 1;
  }

  // Kept files (record file under ONCEOPEN, message-body file) are measured
  // by what the process writes through them; the Kept* cases change a file
  // behind its back. writeAndCheck writes one record to the file of lev and
  // checks where it went: into a fresh file after a rotation when the file
  // was over the limit before it, else appended. Returns whether it rotated.
  long long sizeOf(const std::string& path) { return fileExists(path) ? fileSize(path) : 0; }

  // Writes one record to the file of lev and checks where it went: into a
  // fresh file after a rotation when the file was over the limit before it,
  // else appended. Returns whether it rotated.
  bool writeAndCheck(xui32 lev, const std::string& path, int n) {
    const long long before = sizeOf(path);
    const std::string old = readFile(path + ".old");
    EXPECT_EQ(1, uLogGen(lev, "F", 1, "record %d %s", n, std::string(60, 'x').c_str()));
    const long long after = sizeOf(path);
    if (before > g_logSize) {
      EXPECT_EQ(before, sizeOf(path + ".old")) << "record " << n;
      EXPECT_EQ(1u, splitLines(readFile(path)).size()) << "record " << n;
      return true;
    }
    EXPECT_EQ(old, readFile(path + ".old")) << "record " << n;
    EXPECT_GT(after, before) << "record " << n;
    return false;
  }

  LogStateGuard mGuard;
  TempDir mDir;
  std::string mLogPath = mDir.mFile("rec.log");
  std::string mMsgPath = mDir.mFile("rec.msg");
};

std::string sTimeRe() { return "[0-9]{2}:[0-9]{2}:[0-9]{2}[.][0-9]{4}"; }

TEST_F(ULogTest, HeaderShapeForEveryFormatBitSet) {
  for (xui32 fmtBits = 0; fmtBits < 8; ++fmtBits) {
    const bool seq = fmtBits & 1, year = fmtBits & 2, date = fmtBits & 4;
    for (int tagCase = 0; tagCase < 3; ++tagCase) {
      SCOPED_TRACE("bits " + std::to_string(fmtBits) + " tag " + std::to_string(tagCase));
      unlink(mLogPath.c_str());
      g_logLev = L_FILE | (seq ? L_SEQNO : 0) | (year ? L_YEAR : 0) | (date ? L_DATE : 0);
      snprintf(m_tag, sizeof(m_tag), "%s", tagCase == 1 ? "RUN" : "");
      snprintf(m_defTag, sizeof(m_defTag), "%s", tagCase >= 1 ? "DEF" : "");
      m_seqNo = 41;
      ASSERT_EQ(1, uLogGen(L_WARN, "MyFile.cpp", 42, "hello %s %d", "world", 5));

      std::string re;
      if (seq) re += R"(\[42\] )";
      if (year) re += "[0-9]{4}";  // glued to what follows
      if (date) re += "[0-9]{4} ";
      re += sTimeRe() + R"( 7 \(MyFile\.cpp    ,   42\) WAR )";
      if (tagCase == 1) re += "RUN ";
      if (tagCase == 2) re += "DEF ";
      re += "hello world 5\n";
      EXPECT_TRUE(reMatch(readFile(mLogPath), re)) << readFile(mLogPath);
    }
  }
}

TEST_F(ULogTest, LevelTagsAndUnknownLevel) {
  const struct {
    xui32 lev;
    const char* tag;
  } rows[] = {{L_INFO, "INF"},  {L_WARN, "WAR"},  {L_MIN, "MIN"},   {L_MAJ, "MAJ"},   {L_CRIT, "CRI"},
              {L_DEB0, "DB0"},  {L_DEB1, "DB1"},  {L_DEB2, "DB2"},   {L_DEB3, "DB3"},  {L_MSGHD, "MHD"},
              {0x3, "???"},     {0, "???"},       {0x80000000, "???"}};
  g_logLev = L_FILE;
  for (const auto& r : rows) {
    EXPECT_STREQ(r.tag, uLogLevTag(r.lev));
    unlink(mLogPath.c_str());
    uLogGen(r.lev, "F", 1, "x");
    EXPECT_NE(std::string::npos, readFile(mLogPath).find(std::string(") ") + r.tag + " x\n")) << r.tag;
  }
}

TEST_F(ULogTest, NoDestinationWritesNothingButStillCountsSequence) {
  g_logLev = L_SEQNO;  // no destination bit
  m_seqNo = 0;
  EXPECT_EQ(1, uLogGen(L_INFO, "F", 1, "nothing"));
  EXPECT_EQ(1, uLogGen(L_INFO, "F", 2, "nothing"));
  EXPECT_FALSE(fileExists(mLogPath));
  EXPECT_EQ(2, m_seqNo);

  g_logLev = L_SEQNO | L_FILE;
  uLogGen(L_INFO, "F", 3, "third");
  EXPECT_EQ(0u, readFile(mLogPath).rfind("[3] ", 0));

  // The counter wraps rather than overflowing.
  m_seqNo = 2147483647;
  uLogGen(L_INFO, "F", 4, "wrapped");
  EXPECT_NE(std::string::npos, readFile(mLogPath).find("[-2147483648] "));
}

TEST_F(ULogTest, TtyGoesToStandardOutput) {
  g_logLev = L_TTY | L_FILE;
  StdoutCapture cap;
  uLogGen(L_MAJ, "Tty.cpp", 9, "to the terminal");
  std::string out = cap.mStop();
  EXPECT_TRUE(reMatch(out, sTimeRe() + R"( 7 \(Tty\.cpp {7}, {4}9\) MAJ to the terminal)" + "\n"))
      << out;
  EXPECT_EQ(out, readFile(mLogPath));
}

TEST_F(ULogTest, TagSetCutAndClear) {
  g_logLev = L_FILE;
  std::string longTag(200, 't');
  uLogTag(longTag.c_str());
  EXPECT_EQ(79u, strlen(m_tag));
  uLogTag("abc");
  EXPECT_STREQ("abc", m_tag);
  uLogTag(nullptr);
  EXPECT_STREQ("", m_tag);
}

TEST_F(ULogTest, MessageIsFormattedOnceAndPercentInArgumentsStays) {
  g_logLev = L_FILE;
  uLogGen(L_INFO, "F", 1, "%s|%5d|%-3s|", "a%sb", 12, "z");
  std::string text = readFile(mLogPath);
  EXPECT_NE(std::string::npos, text.find("INF a%sb|   12|z  |\n"));
}

TEST_F(ULogTest, LongMessageIsCutWithOneNewlineAndNoNul) {
  g_logLev = L_FILE | L_SEQNO | L_YEAR | L_DATE;
  uLogTag("TAG");
  std::string huge(200000, 'm');
  ASSERT_EQ(1, uLogGen(L_DEB2, "Long.cpp", 1234, "%s", huge.c_str()));
  std::string text = readFile(mLogPath);
  EXPECT_EQ(static_cast<size_t>(ULOG_TEXT_MAX), text.size());
  EXPECT_EQ(99917u, text.size());
  EXPECT_EQ('\n', text.back());
  EXPECT_EQ(1u, std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(std::string::npos, text.find('\0'));
  EXPECT_EQ('m', text[text.size() - 2]);

  // A message exactly one short of the cap is kept whole.
  unlink(mLogPath.c_str());
  g_logLev = L_FILE;
  uLogTag(nullptr);
  uLogGen(L_INFO, "F", 1, "%s", "");
  const size_t headLen = readFile(mLogPath).size() - 1;
  unlink(mLogPath.c_str());
  std::string fits(ULOG_TEXT_MAX - 1 - headLen, 'k');
  uLogGen(L_INFO, "F", 1, "%s", fits.c_str());
  text = readFile(mLogPath);
  EXPECT_EQ(static_cast<size_t>(ULOG_TEXT_MAX), text.size());
  EXPECT_EQ(std::string::npos, text.find(fits + "k"));
  EXPECT_NE(std::string::npos, text.find(fits + "\n"));
}

TEST_F(ULogTest, FileCreatedWithoutExecuteBits) {
  mode_t old = umask(022);
  g_logLev = L_FILE;
  uLogGen(L_INFO, "F", 1, "mode");
  umask(old);
  struct stat st;
  ASSERT_EQ(0, stat(mLogPath.c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777u);
}

TEST_F(ULogTest, WithoutOnceOpenAMovedFileIsRecreated) {
  g_logLev = L_FILE;
  uLogGen(L_INFO, "F", 1, "first");
  EXPECT_EQ(-1, m_destFd);
  ASSERT_EQ(0, rename(mLogPath.c_str(), mDir.mFile("moved").c_str()));
  uLogGen(L_INFO, "F", 2, "second");
  EXPECT_NE(std::string::npos, readFile(mLogPath).find("second"));
  EXPECT_EQ(std::string::npos, readFile(mLogPath).find("first"));
}

TEST_F(ULogTest, OnceOpenKeepsTheDescriptor) {
  g_logLev = L_FILE | L_ONCEOPEN;
  uLogGen(L_INFO, "F", 1, "first");
  ASSERT_GE(m_destFd, 0);
  const int fd = m_destFd;
  // The kept descriptor follows the file when it is moved.
  ASSERT_EQ(0, rename(mLogPath.c_str(), mDir.mFile("moved").c_str()));
  uLogGen(L_INFO, "F", 2, "second");
  EXPECT_EQ(fd, m_destFd);
  EXPECT_FALSE(fileExists(mLogPath));
  EXPECT_EQ(2u, splitLines(readFile(mDir.mFile("moved"))).size());
}

TEST_F(ULogTest, MessageBodiesGoToTheirOwnKeptFile) {
  g_logLev = L_FILE;  // no ONCEOPEN: MSGBD keeps its file open anyway
  uLogGen(L_MSGBD, "F", 1, "body one");
  uLogGen(L_MSGHD, "F", 2, "head");
  uLogGen(L_MSGBD, "F", 3, "body two");
  EXPECT_GE(m_msgFd, 0);
  EXPECT_EQ(-1, m_destFd);
  std::string bodies = readFile(mMsgPath);
  EXPECT_EQ(2u, splitLines(bodies).size());
  EXPECT_NE(std::string::npos, bodies.find("MBD body one\n"));
  EXPECT_NE(std::string::npos, bodies.find("MBD body two\n"));
  EXPECT_NE(std::string::npos, readFile(mLogPath).find("MHD head\n"));
  EXPECT_EQ(std::string::npos, readFile(mLogPath).find("body"));
}

// Fills the record file with `size` bytes and the generations with markers.
void sPrepareGenerations(const std::string& path, long long size, int gens) {
  writeFile(path, std::string(static_cast<size_t>(size), 'c'));
  for (int g = 1; g <= gens; ++g)
    writeFile(g == 1 ? path + ".old" : path + ".old." + std::to_string(g), "gen" + std::to_string(g));
}

TEST_F(ULogTest, RotationAtLimitAndOneByteOver) {
  g_logLev = L_FILE;
  g_logSize = 1000;
  m_bkupNo = 3;

  // Exactly at the limit: no rotation, the record is appended.
  sPrepareGenerations(mLogPath, 1000, 3);
  uLogGen(L_INFO, "F", 1, "at limit");
  EXPECT_GT(fileSize(mLogPath), 1000);
  EXPECT_EQ("gen1", readFile(mLogPath + ".old"));
  EXPECT_EQ("gen3", readFile(mLogPath + ".old.3"));

  // One byte over: the file becomes generation 1, the generations move up
  // and the oldest is gone.
  sPrepareGenerations(mLogPath, 1001, 3);
  uLogGen(L_INFO, "F", 2, "over limit");
  EXPECT_EQ(std::string(1001, 'c'), readFile(mLogPath + ".old"));
  EXPECT_EQ("gen1", readFile(mLogPath + ".old.2"));
  EXPECT_EQ("gen2", readFile(mLogPath + ".old.3"));
  EXPECT_FALSE(fileExists(mLogPath + ".old.4"));
  std::string fresh = readFile(mLogPath);
  EXPECT_EQ(1u, splitLines(fresh).size());
  EXPECT_NE(std::string::npos, fresh.find("over limit"));
}

TEST_F(ULogTest, RotationUnderOnceOpenAndWithMissingGenerations) {
  g_logLev = L_FILE | L_ONCEOPEN;
  g_logSize = 100;
  m_bkupNo = 3;
  std::string payload(150, 'p');
  uLogGen(L_INFO, "F", 1, "%s", payload.c_str());  // creates, no rotation yet
  EXPECT_FALSE(fileExists(mLogPath + ".old"));
  uLogGen(L_INFO, "F", 2, "second");  // over the limit: rotates, generations 2 and 3 missing
  EXPECT_NE(std::string::npos, readFile(mLogPath + ".old").find(payload));
  EXPECT_FALSE(fileExists(mLogPath + ".old.2"));
  EXPECT_NE(std::string::npos, readFile(mLogPath).find("second"));
  EXPECT_GE(m_destFd, 0);
  // Records keep landing in the new file through the kept descriptor.
  uLogGen(L_INFO, "F", 3, "third");
  EXPECT_NE(std::string::npos, readFile(mLogPath).find("third"));
}

TEST_F(ULogTest, MessageBodyFileRotatesToo) {
  g_logLev = L_FILE;
  g_logSize = 10;
  m_bkupNo = 2;
  uLogGen(L_MSGBD, "F", 1, "first body");
  uLogGen(L_MSGBD, "F", 2, "second body");
  uLogGen(L_MSGBD, "F", 3, "third body");
  EXPECT_NE(std::string::npos, readFile(mMsgPath).find("third body"));
  EXPECT_NE(std::string::npos, readFile(mMsgPath + ".old").find("second body"));
  EXPECT_NE(std::string::npos, readFile(mMsgPath + ".old.2").find("first body"));
}

TEST_F(ULogTest, FailedRotationDropsTheRecordAndReturnsZero) {
  g_logLev = L_FILE;
  g_logSize = 10;
  m_bkupNo = 1;
  writeFile(mLogPath, std::string(50, 'c'));
  // A non-empty directory in the place of generation 1 cannot be replaced.
  ASSERT_EQ(0, mkdir((mLogPath + ".old").c_str(), 0755));
  writeFile(mLogPath + ".old/keep", "x");
  EXPECT_EQ(0, uLogGen(L_INFO, "F", 1, "dropped"));
  EXPECT_EQ(std::string(50, 'c'), readFile(mLogPath));
  // Once the obstacle is gone the next record rotates and is written.
  unlink((mLogPath + ".old/keep").c_str());
  rmdir((mLogPath + ".old").c_str());
  EXPECT_EQ(1, uLogGen(L_INFO, "F", 2, "written"));
  EXPECT_EQ(std::string(50, 'c'), readFile(mLogPath + ".old"));
  EXPECT_NE(std::string::npos, readFile(mLogPath).find("written"));
}

TEST_F(ULogTest, NegativeSizeLimitRotatesOncePerRecord) {
  g_logLev = L_FILE;
  g_logSize = -1;
  m_bkupNo = 1;
  writeFile(mLogPath, "old");
  EXPECT_EQ(1, uLogGen(L_INFO, "F", 1, "record"));
  EXPECT_EQ("old", readFile(mLogPath + ".old"));
  EXPECT_NE(std::string::npos, readFile(mLogPath).find("record"));
}

TEST_F(ULogTest, UnopenableFileStillReachesTheTerminal) {
  snprintf(g_destFile, sizeof(g_destFile), "%s", mDir.mFile("missing/dir/x.log").c_str());
  g_logLev = L_FILE | L_TTY;
  StdoutCapture cap;
  EXPECT_EQ(1, uLogGen(L_INFO, "F", 1, "still here"));
  std::string out = cap.mStop();
  EXPECT_NE(std::string::npos, out.find("INF still here\n"));
}

TEST_F(ULogTest, RawTextIsVerbatimWithOneGeneration) {
  g_logLev = L_FILE;
  EXPECT_EQ(1, uLogRaw("raw", "no header %d", 1));
  EXPECT_EQ(1, uLogRaw("raw", "%s", " and more\n"));
  EXPECT_EQ("no header 1 and more\n", readFile(mLogPath));

  g_logSize = 5;
  m_bkupNo = 3;  // raw text keeps one generation whatever m_bkupNo says
  writeFile(mLogPath + ".old", "older");
  EXPECT_EQ(1, uLogRaw("raw", "fresh"));
  EXPECT_EQ("fresh", readFile(mLogPath));
  EXPECT_EQ("no header 1 and more\n", readFile(mLogPath + ".old"));
  EXPECT_FALSE(fileExists(mLogPath + ".old.2"));

  // Without FILE nothing is written; a file that cannot be opened gives 0.
  g_logLev = 0;
  EXPECT_EQ(1, uLogRaw("raw", "skipped"));
  EXPECT_EQ("fresh", readFile(mLogPath));
  g_logLev = L_FILE;
  snprintf(g_destFile, sizeof(g_destFile), "%s", mDir.mFile("missing/x.log").c_str());
  EXPECT_EQ(0, uLogRaw("raw", "lost"));
}

TEST_F(ULogTest, RawTextIsCappedAtItsLimit) {
  g_logLev = L_FILE;
  std::string huge(150000, 'r');
  uLogRaw("raw", "%s", huge.c_str());
  EXPECT_EQ(static_cast<long long>(ULOG_TEXT_MAX + 2), fileSize(mLogPath));
}

TEST_F(ULogTest, SizeCheckedFileOpen) {
  const std::string hist = mDir.mFile("h.history");
  FILE* fp = uLogFileOpen(hist.c_str(), 10);
  ASSERT_NE(nullptr, fp);
  fputs("0123456789", fp);
  uLogFileClose(fp);

  fp = uLogFileOpen(hist.c_str(), 10);  // exactly at the limit: appended
  ASSERT_NE(nullptr, fp);
  fputs("A", fp);
  uLogFileClose(fp);
  EXPECT_EQ("0123456789A", readFile(hist));

  writeFile(hist + ".old", "older");
  fp = uLogFileOpen(hist.c_str(), 10);  // over: moved to ".old", fresh file
  ASSERT_NE(nullptr, fp);
  fputs("B", fp);
  uLogFileClose(fp);
  EXPECT_EQ("B", readFile(hist));
  EXPECT_EQ("0123456789A", readFile(hist + ".old"));

  EXPECT_EQ(nullptr, uLogFileOpen(mDir.mFile("no/such/dir").c_str(), 10));
  EXPECT_EQ(nullptr, uLogFileOpen(nullptr, 10));
  uLogFileClose(nullptr);
}

TEST_F(ULogTest, KeptRotatesExactlyWhenOverTheLimitAcrossRotations) {
  g_logLev = L_FILE | L_ONCEOPEN;
  g_logSize = 1000;
  const struct {
    xui32 lev;
    const char* name;
  } targets[] = {{L_INFO, "record file"}, {L_MSGBD, "message-body file"}};
  for (const auto& t : targets) {
    SCOPED_TRACE(t.name);
    const std::string& path = t.lev == L_MSGBD ? mMsgPath : mLogPath;
    int rotations = 0;
    for (int n = 0; n < 40; ++n) rotations += writeAndCheck(t.lev, path, n) ? 1 : 0;
    EXPECT_GE(rotations, 2);  // the count starts afresh with every new file
  }
}

TEST_F(ULogTest, KeptFileTruncatedUnderTheProcessIsMeasuredBeforeRotating) {
  g_logLev = L_FILE | L_ONCEOPEN;
  g_logSize = 1000;
  int n = 0;
  while (sizeOf(mLogPath) < 900) writeAndCheck(L_INFO, mLogPath, n++);
  ASSERT_EQ(0, truncate(mLogPath.c_str(), 0));
  // The count alone would now say "full"; the file is not, so it is kept and
  // the records land at its new end.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(writeAndCheck(L_INFO, mLogPath, n++));
  EXPECT_FALSE(fileExists(mLogPath + ".old"));
  EXPECT_EQ(3u, splitLines(readFile(mLogPath)).size());
  // From the new size on, rotation again comes when the file passes the limit.
  bool rotated = false;
  for (int i = 0; i < 30 && !rotated; ++i) rotated = writeAndCheck(L_INFO, mLogPath, n++);
  EXPECT_TRUE(rotated);
}

TEST_F(ULogTest, KeptGrowthByAnotherWriterIsSeenWithinAnEighthOfTheLimit) {
  g_logLev = L_FILE | L_ONCEOPEN;
  g_logSize = 8000;
  writeAndCheck(L_INFO, mLogPath, 0);
  {
    int other = open(mLogPath.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    std::string chunk(9000, 'o');
    ASSERT_EQ(static_cast<ssize_t>(chunk.size()), write(other, chunk.data(), chunk.size()));
    close(other);
  }
  // The file is over the limit now; the process notices by the time its own
  // records have added an eighth of the limit, then rotates.
  long long own = 0;
  bool rotated = false;
  for (int n = 1; n < 100 && !rotated; ++n) {
    long long before = sizeOf(mLogPath);
    uLogGen(L_INFO, "F", 1, "record %d %s", n, std::string(60, 'x').c_str());
    rotated = fileExists(mLogPath + ".old");
    if (!rotated) own += sizeOf(mLogPath) - before;
  }
  EXPECT_TRUE(rotated);
  EXPECT_LE(own, 8000 / 8 + 200);
  EXPECT_EQ(1u, splitLines(readFile(mLogPath)).size());
}

TEST_F(ULogTest, KeptReopenedFileIsMeasuredAgain) {
  g_logLev = L_FILE | L_ONCEOPEN;
  g_logSize = 1000;
  writeAndCheck(L_INFO, mLogPath, 0);
  const int fd = m_destFd;
  ASSERT_GE(fd, 0);
  // Log control closes the kept descriptor; meanwhile the file is replaced
  // by a larger one. The next record reopens it (most likely under the same
  // descriptor number) and must see the new size.
  close(m_destFd);
  m_destFd = -1;
  writeFile(mLogPath, std::string(1500, 'r'));
  EXPECT_TRUE(writeAndCheck(L_INFO, mLogPath, 1));
  EXPECT_EQ(std::string(1500, 'r'), readFile(mLogPath + ".old"));
  // And a replaced file below the limit is appended to after a reopen.
  close(m_destFd);
  m_destFd = -1;
  writeFile(mLogPath, std::string(999, 'r'));
  EXPECT_FALSE(writeAndCheck(L_INFO, mLogPath, 2));
  EXPECT_EQ(std::string(1500, 'r'), readFile(mLogPath + ".old"));
}

}  // namespace
