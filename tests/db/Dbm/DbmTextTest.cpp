// The client's printers, its log line form, and the full-length socket
// read and write.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "Dbm.h"
#include "ScfgTestUtil.h"

namespace {

using scfgtest::LogCapture;

// Out-of-range enum values print as "unknown[n]". For event types n is shown unsigned, so
// 0xFFFFFFFF prints as 4294967295. For return codes the -1 case prints as a signed number.
TEST(DbmText, Printers) {
  EXPECT_STREQ(dbmEventType2Str(dbmEventType_DB_STATUS_CHANGED), "DB_STATUS_CHANGED");
  EXPECT_STREQ(dbmEventType2Str(dbmEventType_SERVICE), "SERVICE");
  EXPECT_STREQ(dbmEventType2Str(dbmEventType_MAX_COUNT), "unknown[3]");
  EXPECT_STREQ(dbmEventType2Str(static_cast<DbmEventType>(0xFFFFFFFF)), "unknown[4294967295]");

  // Each printer is wrapped in a lambda so that one loop can call it twice: once with a caller
  // buffer and once with null.
  struct Case {
    std::function<char*(DbmText*)> print;
    const char* text;
  } cases[] = {
      {[](DbmText* b) { return dbmStatus2Str(dbmStatus_DB_INIT, b); }, "DB_INIT"},
      {[](DbmText* b) { return dbmStatus2Str(dbmStatus_DB_NORMAL, b); }, "DB_NORMAL"},
      {[](DbmText* b) { return dbmStatus2Str(dbmStatus_DB_ABNORMAL, b); }, "DB_ABNORMAL"},
      {[](DbmText* b) { return dbmStatus2Str(dbmStatus_DB_REPGAP, b); }, "DB_REPGAP"},
      {[](DbmText* b) { return dbmStatus2Str(dbmStatus_DB_OVERLOAD, b); }, "DB_OVERLOAD"},
      {[](DbmText* b) { return dbmStatus2Str(static_cast<DbmStatus>(3), b); }, "unknown[3]"},
      {[](DbmText* b) { return dbmConnState2Str(dbmConnState_CONNECTED, b); }, "CONN_CONNECTED"},
      {[](DbmText* b) { return dbmConnState2Str(dbmConnState_DISCONNECTED, b); }, "CONN_DISCONNECTED"},
      {[](DbmText* b) { return dbmConnState2Str(dbmConnState_CLOSED, b); }, "CONN_CLOSED"},
      {[](DbmText* b) { return dbmConnState2Str(static_cast<DbmConnState>(0), b); }, "unknown[0]"},
      {[](DbmText* b) { return dbmRtn2Str(dbmRtn_SUCCESS, b); }, "SUCCESS"},
      {[](DbmText* b) { return dbmRtn2Str(dbmRtn_ERROR, b); }, "ERROR"},
      {[](DbmText* b) { return dbmRtn2Str(dbmRtn_BADARG, b); }, "BAD ARGUMENT"},
      {[](DbmText* b) { return dbmRtn2Str(dbmRtn_NOTCONN, b); }, "NOT CONNECTED"},
      {[](DbmText* b) { return dbmRtn2Str(dbmRtn_SENDFAIL, b); }, "SEND FAILURE"},
      {[](DbmText* b) { return dbmRtn2Str(static_cast<DbmRtn>(-1), b); }, "unknow[-1]"},
  };
  for (const Case& c : cases) {
    DbmText buf;
    // Given a buffer, the printer writes into its mText and returns that same pointer. A caller
    // may use either the result or the buffer.
    EXPECT_EQ(c.print(&buf), buf.mText);
    EXPECT_STREQ(buf.mText, c.text);
    // With null, the text goes to storage the printer keeps itself. Only the text is checked here,
    // not how long that storage lasts.
    char* own = c.print(nullptr);  // the printer's own buffer
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own, c.text);
  }

  DbmEvent e{};
  e.mType = dbmEventType_DB_STATUS_CHANGED;
  e.u.mStatus.mOldStatus = dbmStatus_DB_NORMAL;
  e.u.mStatus.mCurStatus = dbmStatus_DB_ABNORMAL;
  // A status event prints both states through the state printer. A service event prints AVAILABLE
  // for CONNECTED and "UNAVAILABLE [DISCONNECTED]" for CLOSED. An unknown type prints only its
  // type and a trailing space. A null event gives an empty string.
  EXPECT_STREQ(dbmEvent2Str(&e), "type(DB_STATUS_CHANGED) DB STATUS CHANGED: mOldStatus(DB_NORMAL) -> mCurStatus(DB_ABNORMAL)");
  e.mType = dbmEventType_SERVICE;
  e.u.mConn.mState = dbmConnState_CONNECTED;
  EXPECT_STREQ(dbmEvent2Str(&e), "type(SERVICE) AVAILABLE [CONNECTED]");
  e.u.mConn.mState = dbmConnState_CLOSED;
  EXPECT_STREQ(dbmEvent2Str(&e), "type(SERVICE) UNAVAILABLE [DISCONNECTED]");
  e.mType = static_cast<DbmEventType>(9);
  EXPECT_STREQ(dbmEvent2Str(&e), "type(unknown[9]) ");
  EXPECT_STREQ(dbmEvent2Str(nullptr), "");
}

// The finished line goes to the log as text: conversion characters in the
// arguments stay as they are. One line at most 10,240 bytes; the guard
// needs the library bit and the level.
TEST(DbmText, LogLines) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  // The argument "100%s%n%d" is passed to a %s conversion. It appears in the log unchanged, so the
  // formatted message is not run through a format a second time.
  dbmLogMsg("DbmTextTest", 1, "someRoutine", APP, L_MAJ, "value(%s) n(%d)", "100%s%n%d", 7);
  EXPECT_TRUE(log.has("someRoutine> value(100%s%n%d) n(7)\n"));
  EXPECT_TRUE(log.has(" MAJ someRoutine>"));

  // While g_DbmThrIdPrn is set, every line ends with " [thr#<pthread_self>]" before the newline.
  // It is cleared again so the flag does not leak into other tests.
  g_DbmThrIdPrn = uTrue;
  dbmLogMsg("DbmTextTest", 2, "withThread", APP, L_MIN, "x");
  // errno is set just before dbmLogSys, which appends ": " and the errno text to the formatted
  // message. That yields "open(f): No such file or directory".
  errno = ENOENT;
  dbmLogSys("DbmTextTest", 3, "sysLine", APP, L_CRIT, "open(%s)", "f");
  g_DbmThrIdPrn = uFalse;
  char thr[64];
  snprintf(thr, sizeof(thr), " [thr#%lu]\n", static_cast<unsigned long>(pthread_self()));
  EXPECT_TRUE(log.has(std::string("withThread> x") + thr));
  EXPECT_TRUE(log.has(std::string("sysLine> open(f): No such file or directory") + thr));

  log.clear();
  const std::string longText(20000, 'x');
  dbmLogMsg("DbmTextTest", 4, "longLine", APP, L_MAJ, "%s", longText.c_str());
  const std::string t = log.text();
  const size_t at = t.find("longLine> ");
  ASSERT_NE(at, std::string::npos);
  // The 20,000-character message is cut. Counted from the routine name, 10,239 bytes of text
  // remain, followed by the newline.
  EXPECT_EQ(t.substr(at).size(), 10239u + 1u);  // the cut line and its newline

  log.clear();
  // After clear(), a line for another library bit and a line at level 0 must both write nothing.
  dbmLogMsg("DbmTextTest", 5, "otherLib", LIBXDI, L_MAJ, "not mine");
  dbmLogMsg("DbmTextTest", 6, "deb", APP, 0, "no level");
  EXPECT_EQ(log.text(), "");
}

TEST(DbmText, FullReadsAndWrites) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  // SIGPIPE is ignored so that writing to a socket whose peer has closed returns -1 with EPIPE
  // instead of ending the test process. The Broken pipe check below relies on this.
  signal(SIGPIPE, SIG_IGN);
  int sp[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sp), 0);

  // More than the socket holds at once: both sides loop.
  const size_t n = 4 << 20;
  std::string out(n, '\0'), in(n, '\0');
  // i*7 truncated to a char gives a repeating pattern, so a chunk that is lost, repeated or out of
  // order makes in differ from out.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i * 7);
  ssize_t got = -2;
  // The reader runs on its own thread. Once the 4 MiB fills the socket buffer, dbmWriten blocks
  // until bytes are drained, so writing and reading in one thread would never finish.
  std::thread reader([&] { got = dbmReadn(sp[1], &in[0], n); });
  EXPECT_EQ(dbmWriten(sp[0], out.data(), n), static_cast<ssize_t>(n));
  reader.join();
  EXPECT_EQ(got, static_cast<ssize_t>(n));
  EXPECT_TRUE(in == out);

  // End of file stops a read early; nothing asked, nothing done.
  ASSERT_EQ(dbmWriten(sp[0], "abc", 3), 3);
  EXPECT_EQ(dbmWriten(sp[0], "", 0), 0);
  // Closing the writing end lets the read hit end of file after the three bytes sent. dbmReadn
  // then returns the partial count 3 instead of the 10 asked for.
  close(sp[0]);
  char b[10];
  EXPECT_EQ(dbmReadn(sp[1], b, sizeof(b)), 3);
  EXPECT_EQ(std::string(b, 3), "abc");
  EXPECT_EQ(dbmReadn(sp[1], b, 0), 0);

  // Failures.
  EXPECT_EQ(dbmWriten(sp[1], "x", 1), -1);
  char line[96];
  snprintf(line, sizeof(line), "dbmWriten> write error on sfd(%d): Broken pipe", sp[1]);
  EXPECT_TRUE(log.has(line)) << log.text();
  close(sp[1]);
  // Reading from descriptor -1 fails with EBADF. dbmReadn logs that errno as a number, 9, rather
  // than as text.
  EXPECT_EQ(dbmReadn(-1, b, 1), -1);
  EXPECT_TRUE(log.has("dbmReadn> read error(9) on sfd(-1)"));
}

}  // namespace
