// Assertions, the crash handler, exit and abort, and the calls that detach
// or reap processes: each runs in a death test or a forked child that ends
// with _exit, so that the test process keeps its own state.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "AcpTestUtil.h"
#include "aceAssert.h"
#include "acpProc.h"
#include "acpSignal.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::KilledBySignal;

class AcpDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// ---------------------------------------------------------------------------
// Assertions

TEST_F(AcpDeath, AssertionWithoutHandlerPrintsAndAborts) {
  EXPECT_EXIT(aceAssert("x > 0", "src/cm/cmi/cmi.c", 77), KilledBySignal(SIGABRT),
              "^src/cm/cmi/cmi.c:77: Assertion failed: x > 0\n$");
  EXPECT_EXIT({ const int sValue = 3; ACE_ASSERT(sValue == 4); }, KilledBySignal(SIGABRT),
              "AcpDeathTest.cpp:[0-9]+: Assertion failed: sValue == 4");
}

int gHandlerCalls = 0;

TEST_F(AcpDeath, AssertionHandlerRunsOnce) {
  // The handler replaces the printed line.
  EXPECT_EXIT(
      {
        aceSetAssertCallback([](const acp_char_t* aExpr, const acp_char_t* aFile, acp_sint32_t aLine) {
          fprintf(stderr, "handler(%s,%s,%d)\n", aExpr, aFile, aLine);
        });
        aceAssert("a", "f.c", 1);
      },
      KilledBySignal(SIGABRT), "^handler\\(a,f.c,1\\)\n$");
  // A failure inside the handler prints its line and aborts without calling
  // the handler again.
  EXPECT_EXIT(
      {
        aceSetAssertCallback([](const acp_char_t* aExpr, const acp_char_t*, acp_sint32_t) {
          fprintf(stderr, "handler call %d for %s\n", ++gHandlerCalls, aExpr);
          aceAssert("inner", "g.c", 2);
        });
        aceAssert("outer", "f.c", 1);
      },
      KilledBySignal(SIGABRT), "^handler call 1 for outer\ng.c:2: Assertion failed: inner\n$");
}

// ---------------------------------------------------------------------------
// The crash handler

TEST_F(AcpDeath, CrashHandlerGetsSignalAndCallStack) {
  EXPECT_EXIT(
      {
        if (acpSignalSetExceptionHandler([](acp_sint32_t aSignal, acp_callstack_t* aStack) {
              fprintf(stderr, "signal %d frames %u cursor %u\n", aSignal, aStack->mNoFrames, aStack->mCursor);
              _exit(aStack->mNoFrames > 1 && aStack->mNoFrames <= 128 ? 7 : 8);
            }) != 0) {
          _exit(9);
        }
        raise(SIGSEGV);
      },
      ExitedWithCode(7), "signal 11 frames [0-9]+ cursor 0");
  EXPECT_EXIT(
      {
        acpSignalSetExceptionHandler([](acp_sint32_t aSignal, acp_callstack_t*) {
          fprintf(stderr, "signal %d\n", aSignal);
          _exit(7);
        });
        raise(SIGPIPE);
      },
      ExitedWithCode(7), "signal 13");
}

TEST_F(AcpDeath, CrashHandlerCoversTheEightSignals) {
  EXPECT_EXIT(
      {
        acpSignalSetExceptionHandler([](acp_sint32_t, acp_callstack_t*) {});
        for (int sSignal : {SIGINT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTRAP, SIGPIPE, SIGBUS}) {
          struct sigaction sAction;
          sigaction(sSignal, nullptr, &sAction);
          if (sAction.sa_sigaction != acpSignalExceptionHandler ||
              (sAction.sa_flags & (SA_SIGINFO | SA_RESTART)) != (SA_SIGINFO | SA_RESTART)) {
            _exit(1);
          }
        }
        // Switched off again: the default actions come back.
        acpSignalSetExceptionHandler(nullptr);
        for (int sSignal : {SIGINT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTRAP, SIGPIPE, SIGBUS}) {
          struct sigaction sAction;
          sigaction(sSignal, nullptr, &sAction);
          if (sAction.sa_handler != SIG_DFL) _exit(2);
        }
        _exit(0);
      },
      ExitedWithCode(0), "");
  // The abort of a failed assertion reaches the crash handler; a failure
  // there is the second one: it switches the crash handler off, prints its
  // line and aborts for good.
  EXPECT_EXIT(
      {
        acpSignalSetExceptionHandler([](acp_sint32_t aSignal, acp_callstack_t*) {
          fprintf(stderr, "crash handler %d\n", aSignal);
          aceAssert("b", "y.c", 2);
        });
        aceAssert("a", "x.c", 1);
      },
      KilledBySignal(SIGABRT), "^x.c:1: Assertion failed: a\ncrash handler 6\ny.c:2: Assertion failed: b\n$");
}

TEST_F(AcpDeath, ExitAndAbort) {
  EXPECT_EXIT(acpProcExit(4), ExitedWithCode(4), "");
  EXPECT_EXIT(acpProcAbort(), KilledBySignal(SIGABRT), "");
}

// ---------------------------------------------------------------------------
// Detaching and reaping, in forked children

// Runs aBody in a forked child; the child's report (one line) comes back
// through a pipe. Every process the child leaves is reaped here (this
// process is their subreaper).
template <typename F>
std::string sInChild(F aBody) {
  int sPipe[2];
  EXPECT_EQ(pipe(sPipe), 0);
  const pid_t sChild = fork();
  if (sChild == 0) {
    close(sPipe[0]);
    aBody(sPipe[1]);
    _exit(0);
  }
  close(sPipe[1]);
  std::string sReport;
  char sBuf[256];
  ssize_t n;
  while ((n = read(sPipe[0], sBuf, sizeof(sBuf))) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) sReport.append(sBuf, static_cast<size_t>(n));
  }
  close(sPipe[0]);
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
  return sReport;
}

void sReport(int aFd, const std::string& aText) { (void)write(aFd, aText.data(), aText.size()); }

TEST(AcpProcDetach, DaemonizeLeavesTheSession) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  AcpTempDir sDir;
  const std::string sReportText = sInChild([&](int aFd) {
    const pid_t sOriginal = getpid();
    umask(022);
    const acp_rc_t sRC = acpProcDaemonize(sDir.mPath.c_str(), ACP_FALSE);
    // Only the grandchild gets here.
    char sCwd[PATH_MAX];
    const mode_t sMask = umask(0);
    struct sigaction sHup;
    sigaction(SIGHUP, nullptr, &sHup);
    char sLine[PATH_MAX + 128];
    snprintf(sLine, sizeof(sLine), "rc=%d grandchild=%d leader=%d mask=%o hup=%d cwd=%s\n", sRC,
             getpid() != sOriginal, getsid(0) == getpid(), static_cast<unsigned>(sMask),
             sHup.sa_handler == SIG_IGN, getcwd(sCwd, sizeof(sCwd)));
    sReport(aFd, sLine);
  });
  // A new session, but not its leader, so it can never regain a terminal.
  EXPECT_EQ(sReportText, "rc=0 grandchild=1 leader=0 mask=0 hup=1 cwd=" + sDir.mPath + "\n");
}

TEST(AcpProcDetach, DaemonizeReportsADirectoryFailure) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::string sReportText = sInChild([](int aFd) {
    umask(022);
    const acp_rc_t sRC = acpProcDaemonize("/nonexistent/dir", ACP_TRUE);
    const mode_t sMask = umask(0);
    char sLine[64];
    snprintf(sLine, sizeof(sLine), "rc=%d mask=%o\n", sRC, static_cast<unsigned>(sMask));
    sReport(aFd, sLine);  // the descriptors are still open after the failure
  });
  EXPECT_EQ(sReportText, "rc=2 mask=0\n");
}

TEST(AcpProcDetach, DetachConsoleClosesEveryHandle) {
  AcpTempDir sDir;
  // The report pipe is closed by the call itself: end of pipe with no text.
  EXPECT_EQ(sInChild([&](int aFd) {
              if (acpProcDetachConsole(sDir.mPath.c_str(), ACP_TRUE) != 0) sReport(aFd, "failed\n");
              if (fcntl(aFd, F_GETFD) != -1) _exit(3);
            }),
            "");
  EXPECT_EQ(sInChild([](int aFd) {
              umask(022);
              const acp_rc_t sRC = acpProcDetachConsole("/nonexistent/dir", ACP_TRUE);
              const mode_t sMask = umask(022);
              char sLine[64];
              snprintf(sLine, sizeof(sLine), "rc=%d mask=%o\n", sRC, static_cast<unsigned>(sMask));
              sReport(aFd, sLine);
            }),
            "rc=2 mask=22\n");  // the directory fails before anything else
}

TEST(AcpProcDetach, NoCldWaitReapsEndedChildren) {
  EXPECT_EQ(sInChild([](int aFd) {
              sigset_t sChildSignal;
              sigemptyset(&sChildSignal);
              sigaddset(&sChildSignal, SIGCHLD);
              sigprocmask(SIG_BLOCK, &sChildSignal, nullptr);
              if (acpProcNoCldWait() != 0) _exit(1);
              pid_t sPids[3];
              for (pid_t& sPid : sPids) {
                sPid = fork();
                if (sPid == 0) _exit(0);
              }
              // Wait until all three have ended, without reaping them.
              for (pid_t sPid : sPids) {
                siginfo_t sInfo;
                while (waitid(P_PID, static_cast<id_t>(sPid), &sInfo, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
                }
              }
              // The pending SIGCHLD runs the handler before this returns.
              sigprocmask(SIG_UNBLOCK, &sChildSignal, nullptr);
              const bool sNoneLeft = waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
              struct sigaction sAction;
              sigaction(SIGCHLD, nullptr, &sAction);
              sReport(aFd, sNoneLeft && (sAction.sa_flags & SA_RESTART) != 0 ? "reaped\n" : "left\n");
            }),
            "reaped\n");
}

}  // namespace
