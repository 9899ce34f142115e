// Log stream front end: records it writes through uLogGen, splitting, head
// cases, value printers and holders.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LogStream.h"
#include "LogTestUtil.h"
#include "ULog.h"

using namespace logtest;

namespace {

class LogStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(g_destFile, sizeof(g_destFile), "%s", mLogPath.c_str());
    m_destFd = -1;
    m_netFd = 0;
    m_tag[0] = '\0';
    m_defTag[0] = '\0';
    g_logLev = L_FILE;
  }

  struct Rec {
    std::string file;
    int line;
    std::string tag;
    std::string msg;
  };
  // Records written so far, split into header fields and message.
  std::vector<Rec> mRecords() {
    std::vector<Rec> out;
    for (const std::string& l : splitLines(readFile(mLogPath))) {
      size_t open = l.find(" (");
      size_t close = l.find(") ", open);
      Rec r;
      std::string inner = l.substr(open + 2, close - open - 2);  // "%-14s, %4d"
      size_t comma = inner.rfind(", ");
      r.file = inner.substr(0, comma);
      r.file.erase(r.file.find_last_not_of(' ') + 1);
      r.line = atoi(inner.c_str() + comma + 2);
      r.tag = l.substr(close + 2, 3);
      r.msg = l.substr(close + 6);
      out.push_back(r);
    }
    return out;
  }

  LogStateGuard mGuard;
  TempDir mDir;
  std::string mLogPath = mDir.mFile("stream.log");
};

TEST_F(LogStreamTest, LongTextSplitsIntoRecordsOfMaxSize) {
  LogStream ls;
  EXPECT_EQ(10240, ls.mMaxSize);
  ls.head(L_DEB1, "Split.cpp", 77);
  std::string text(25000, 'a');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  ls << text.c_str();
  auto recs = mRecords();
  ASSERT_EQ(2u, recs.size());
  EXPECT_EQ(text.substr(0, 10240), recs[0].msg);
  EXPECT_EQ(text.substr(10240, 10240), recs[1].msg);
  for (const auto& r : recs) {
    EXPECT_EQ("Split.cpp", r.file);
    EXPECT_EQ(77, r.line);
    EXPECT_EQ("DB1", r.tag);
  }
  EXPECT_EQ(4520, ls.mOffset);
  EXPECT_EQ(text.substr(20480), std::string(ls.cstr()));

  ls << LS_put;
  recs = mRecords();
  ASSERT_EQ(3u, recs.size());
  EXPECT_EQ(text.substr(20480), recs[2].msg);
  EXPECT_EQ(0, ls.mOffset);
}

TEST_F(LogStreamTest, PutWithoutHeadAndVerbatimPercent) {
  LogStream ls(64);
  ls << "rate 100%s done %d";
  ls << LS_put;
  auto recs = mRecords();
  ASSERT_EQ(1u, recs.size());
  EXPECT_EQ("NOT INIT", recs[0].file);
  EXPECT_EQ(0, recs[0].line);
  EXPECT_EQ("rate 100%s done %d", recs[0].msg);
}

TEST_F(LogStreamTest, PutKeepsTextAndLsPutKeepsHeader) {
  LogStream ls(128);
  ls.head(L_WARN, "Keep.cpp", 5) << "twice";
  ls.put();
  ls << LS_put;
  ls << "same header" << LS_put;
  auto recs = mRecords();
  ASSERT_EQ(3u, recs.size());
  EXPECT_EQ("twice", recs[0].msg);
  EXPECT_EQ("twice", recs[1].msg);
  EXPECT_EQ("same header", recs[2].msg);
  EXPECT_EQ("Keep.cpp", recs[2].file);
  EXPECT_EQ("WAR", recs[2].tag);
}

TEST_F(LogStreamTest, HeadEndsOrKeepsPendingText) {
  // Pending text with a file: written under the old header.
  LogStream a(128);
  a.head(L_INFO, "Old.cpp", 1) << "pending";
  a.head(L_MAJ, "New.cpp", 2) << "fresh" << LS_put;
  // Pending text without file but with a line: written under "NOT INIT".
  LogStream b(128);
  b.head(L_INFO, nullptr, 9) << "orphan";
  b.head(L_INFO, "B.cpp", 3);
  EXPECT_EQ(0, b.mOffset);
  // Neither file nor line: the text starts the new record.
  LogStream c(128);
  c << "start ";
  c.head(L_MIN, "C.cpp", 4) << "end" << LS_put;

  auto recs = mRecords();
  ASSERT_EQ(4u, recs.size());
  EXPECT_EQ("Old.cpp", recs[0].file);
  EXPECT_EQ("pending", recs[0].msg);
  EXPECT_EQ("INF", recs[0].tag);
  EXPECT_EQ("New.cpp", recs[1].file);
  EXPECT_EQ("MAJ", recs[1].tag);
  EXPECT_EQ("fresh", recs[1].msg);
  EXPECT_EQ("NOT INIT", recs[2].file);
  EXPECT_EQ(9, recs[2].line);
  EXPECT_EQ("orphan", recs[2].msg);
  EXPECT_EQ("C.cpp", recs[3].file);
  EXPECT_EQ("start end", recs[3].msg);
}

TEST_F(LogStreamTest, ValuePrinters) {
  LogStream ls(256);
  const struct {
    std::function<void(LogStream&)> put;
    const char* text;
  } rows[] = {
      {[](LogStream& s) { s << -5; }, "-5"},
      {[](LogStream& s) { s << -9000000000L; }, "-9000000000"},
      {[](LogStream& s) { s << 4000000000u; }, "4000000000"},
      {[](LogStream& s) { s << 18000000000000000000ul; }, "18000000000000000000"},
      {[](LogStream& s) { s << 1.5f; }, "1.500000"},
      {[](LogStream& s) { s << -2.25; }, "-2.250000"},
      {[](LogStream& s) { s << uTrue; }, "True"},
      {[](LogStream& s) { s << uFalse; }, "False"},
      {[](LogStream& s) { s << static_cast<Boolean>(7); }, "True(7)"},
      {[](LogStream& s) { s << true; }, "true"},
      {[](LogStream& s) { s << false; }, "false"},
      {[](LogStream& s) { s << 'x'; }, "x"},
      {[](LogStream& s) { s << reinterpret_cast<const unsigned char*>("uc"); }, "uc"},
      {[](LogStream& s) { s << static_cast<const char*>(nullptr); }, ""},
      {[](LogStream& s) { s << LogHex(0xBEEF); }, "0xbeef"},
      {[](LogStream& s) { s << LogHex(0x1F, 6); }, "0x00001f"},
      {[](LogStream& s) { s << LogHex(0x1F, 100); }, "0x0000000000000000000000000001f"},
      {[](LogStream& s) { s << LogFloat(3.14159f, 2); }, "3.14"},
      {[](LogStream& s) { s << LogFloat(1e30f, 10); }, "1000000015047466219876688855040"},
      {[](LogStream& s) { s << LogStrn("abcd", 10); }, "abcd"},
      {[](LogStream& s) { s << LogStrn("abcdef", 3); }, "abc"},
      {[](LogStream& s) { s << LogStrn(static_cast<const char*>(nullptr), 3); }, ""},
  };
  for (const auto& r : rows) {
    ls.clearBuf();
    r.put(ls);
    EXPECT_STREQ(r.text, ls.cstr());
  }
  ls.clearBuf();
  int probe = 0;
  ls << static_cast<void*>(&probe);
  char expect[32];
  snprintf(expect, sizeof(expect), "%p", static_cast<void*>(&probe));
  EXPECT_STREQ(expect, ls.cstr());
  EXPECT_EQ(31, g_LogSNumBuf.mLen);  // the bounded float above
}

TEST_F(LogStreamTest, ResizeAndClearDropState) {
  LogStream ls(16);
  ls.head(L_INFO, "R.cpp", 1) << "0123456789";
  ls.resize(4);
  EXPECT_EQ(4, ls.mMaxSize);
  EXPECT_EQ(0, ls.mOffset);
  EXPECT_EQ(nullptr, ls.mFile);
  ls.head(L_INFO, "R.cpp", 2) << "abcdefghij";  // 4 + 4 written, 2 pending
  EXPECT_STREQ("ij", ls.cstr());
  ls.clearAll();
  EXPECT_EQ(nullptr, ls.mFile);
  EXPECT_EQ(0, ls.mLine);
  EXPECT_EQ(0u, ls.mLevel);
  auto recs = mRecords();
  ASSERT_EQ(2u, recs.size());
  EXPECT_EQ("abcd", recs[0].msg);
  EXPECT_EQ("efgh", recs[1].msg);
  // Nothing is written when a stream with pending text is destroyed.
  {
    LogStream tmp(8);
    tmp.head(L_INFO, "T.cpp", 1) << "never";
  }
  EXPECT_EQ(2u, mRecords().size());
}

TEST_F(LogStreamTest, InvalidActionAndInitAreGuardedCritRecords) {
  g_logLev = L_FILE | L_CRIT;
  g_procMask = APP;
  LogStream ls(33);
  ls << static_cast<LogStreamAction>(5);
  g_procMask = 0;
  LogStream quiet(34);
  quiet << static_cast<LogStreamAction>(6);
  auto recs = mRecords();
  ASSERT_EQ(2u, recs.size());
  EXPECT_EQ("CRI", recs[0].tag);
  EXPECT_EQ("LogStream::init: maxSize(33)", recs[0].msg);
  EXPECT_EQ("LogStream::Invalid Action", recs[1].msg);
}

TEST_F(LogStreamTest, GlobalStreamExists) {
  EXPECT_EQ(10240, g_LogStream.mMaxSize);
  g_LogStream.clearAll();
  g_LogStream.head(L_INFO, "G.cpp", 1) << "global" << LS_put;
  g_LogStream.clearAll();
  auto recs = mRecords();
  ASSERT_EQ(1u, recs.size());
  EXPECT_EQ("global", recs[0].msg);
}

}  // namespace
