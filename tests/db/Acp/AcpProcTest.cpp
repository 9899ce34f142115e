// Processes with real fork and exec of /bin/sh and the helper program,
// cross-process file locks and signal masks. Every child is reaped; daemons
// are re-parented to the test process (a child subreaper) so that they are
// reaped too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AcpTestUtil.h"
#include "acpEnv.h"
#include "acpFile.h"
#include "acpProc.h"
#include "acpSignal.h"

namespace {

// Path of the helper program, taken from the ACP_TEST_HELPER macro; the tests pick its behaviour
// through the first argument: exit, args, env, wait-stdin or daemon.
const char* const HELPER = ACP_TEST_HELPER;

// Reads everything from a descriptor until its end.
std::string sReadAll(int aFd) {
  std::string sOut;
  char sBuf[512];
  ssize_t n;
  // The loop keeps reading while data arrives or a read is interrupted by a signal (EINTR), and
  // stops at end of file or any other error, so the caller gets whatever was read up to that
  // point.
  while ((n = read(aFd, sBuf, sizeof(sBuf))) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) sOut.append(sBuf, static_cast<size_t>(n));
  }
  return sOut;
}

// Runs the helper with its standard output on a pipe; returns the output and
// the raw wait status.
std::string sRunHelper(acp_char_t* const aArgs[], acp_char_t* const aEnv[], acp_bool_t aDupEnv,
                       acp_sint32_t* aStatus, acp_rc_t* aRC = nullptr) {
  int sPipe[2];
  EXPECT_EQ(pipe(sPipe), 0);
  // The child's standard output is the pipe's write end; null entries for standard input and error
  // are passed as null handles.
  acp_file_t sOut = {sPipe[1]};
  acp_proc_std_handles_t sHandles = {nullptr, &sOut, nullptr};
  acp_proc_t sProc = {-1};
  // ACP_FALSE in the fifth position means aEnv replaces the environment instead of being joined to
  // it; ACP_FALSE in the sixth runs HELPER as the given path, without a PATH search.
  const acp_rc_t sRC = acpProcForkExecEnvPipeOpt(&sProc, HELPER, aArgs, aEnv, aDupEnv, ACP_FALSE, &sHandles);
  if (aRC != nullptr) *aRC = sRC;
  // The parent must drop its own write end before reading, or sReadAll would never see end of file
  // after the child exits.
  close(sPipe[1]);
  std::string sOutput = sReadAll(sPipe[0]);
  close(sPipe[0]);
  // Only a child that was launched is waited for; on failure *aStatus keeps the caller's initial
  // value.
  if (sRC == ACP_RC_SUCCESS) {
    acp_proc_wait_t sWait;
    // A blocking wait returns on the child's state change; the checks require the reaped pid to be
    // this child and the state to be an exit, not a stop.
    EXPECT_EQ(acpProcWait(&sProc, &sWait, ACP_TRUE), 0);
    EXPECT_EQ(sWait.mPID.mPID, sProc.mPID);
    EXPECT_EQ(sWait.mState, ACP_PROC_STATE_EXITED);
    *aStatus = sWait.mExitCode;
  }
  return sOutput;
}

// Every test in this fixture must leave no child behind, whether running or a zombie.
class AcpProc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Daemons and grandchildren come back to this process to be reaped.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }
  void TearDown() override {
    // Nothing may be left behind: every child has been reaped already.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // waitpid gives -1 with ECHILD only when no children remain at all; WNOHANG keeps a
    // still-running child from hanging teardown, since waitpid would then return 0 and fail the
    // first check.
    EXPECT_EQ(errno, ECHILD);
  }
};

TEST_F(AcpProc, ExitCodeIsTheRawStatus) {
  acp_char_t* sArgs[] = {const_cast<char*>("exit"), const_cast<char*>("3"), nullptr};
  acp_sint32_t sStatus = -1;
  sRunHelper(sArgs, nullptr, ACP_FALSE, &sStatus);
  // mExitCode is the raw wait status, not the exit value: exit 3 is stored as 3 << 8 = 768, which
  // WIFEXITED accepts.
  EXPECT_EQ(sStatus, 768);
  EXPECT_TRUE(WIFEXITED(sStatus));
}

TEST_F(AcpProc, ArgumentsAndStandardHandles) {
  acp_char_t* sArgs[] = {const_cast<char*>("args"), const_cast<char*>("one"), const_cast<char*>("two words"),
                         nullptr};
  acp_sint32_t sStatus = -1;
  // The helper prints each argument on its own line; "two words" arrives as one argument, so no
  // shell splitting takes place.
  EXPECT_EQ(sRunHelper(sArgs, nullptr, ACP_FALSE, &sStatus), "one\ntwo words\n");
  EXPECT_EQ(sStatus, 0);
}

TEST_F(AcpProc, EnvironmentGivenOrJoined) {
  // Putting the pid in the variable name keeps it distinct for each test process.
  const std::string sName = "ACP_PROC_" + std::to_string(getpid());
  ASSERT_EQ(acpEnvSet(sName.c_str(), "parent", ACP_TRUE), 0);
  std::string sOwn = "ACP_HELPER_X=42";
  acp_char_t* sEnv[] = {const_cast<char*>(sOwn.c_str()), nullptr};
  acp_char_t* sAskX[] = {const_cast<char*>("env"), const_cast<char*>("ACP_HELPER_X"), nullptr};
  acp_char_t* sAskParent[] = {const_cast<char*>("env"), const_cast<char*>(sName.c_str()), nullptr};
  acp_sint32_t sStatus = -1;
  // The env command prints the value, or <unset>, and then the number of variables. A replacing
  // list gives the child exactly one variable, so the parent's variable is missing.
  EXPECT_EQ(sRunHelper(sAskX, sEnv, ACP_FALSE, &sStatus), "42 1\n");
  EXPECT_EQ(sRunHelper(sAskParent, sEnv, ACP_FALSE, &sStatus), "<unset> 1\n");
  // With a null buffer and size 0, acpEnvList only stores the parent's variable count in sCount.
  acp_size_t sCount = 0;
  acpEnvList(nullptr, 0, &sCount);
  // Joining adds the list to the parent's environment, so the count is the parent's plus one; for
  // example, 30 parent variables give 31.
  EXPECT_EQ(sRunHelper(sAskX, sEnv, ACP_TRUE, &sStatus), "42 " + std::to_string(sCount + 1) + "\n");
  EXPECT_EQ(sRunHelper(sAskParent, sEnv, ACP_TRUE, &sStatus), "parent " + std::to_string(sCount + 1) + "\n");
  // Without a list the environment is inherited.
  EXPECT_EQ(sRunHelper(sAskParent, nullptr, ACP_FALSE, &sStatus), "parent " + std::to_string(sCount) + "\n");
  // Removes the variable set above, so later tests see the environment as it was.
  unsetenv(sName.c_str());
}

// Errors that happen in the child after the fork come back as the call's return value, and the
// failed child has to be reaped by then for TearDown's check to pass.
TEST_F(AcpProc, ExecFailureIsReportedThroughThePipe) {
  AcpTempDir sDir;
  acp_proc_t sProc = {-1};
  acp_char_t* sArgs[] = {nullptr};
  EXPECT_EQ(acpProcForkExecEnvPipeOpt(&sProc, "/nonexistent/program", sArgs, nullptr, ACP_FALSE, ACP_FALSE, nullptr),
            ENOENT);
  // Mode 0644 has no execute bit, so exec fails with EACCES instead of ENOENT.
  acpTestWriteFile(sDir.file("plain"), "not a program", 0644);
  EXPECT_EQ(acpProcForkExecEnvPipeOpt(&sProc, sDir.file("plain").c_str(), sArgs, nullptr, ACP_FALSE, ACP_FALSE,
                                      nullptr),
            EACCES);
  // A standard handle that cannot be put in place fails the child too.
  acp_file_t sBad = {987};
  acp_proc_std_handles_t sHandles = {&sBad, nullptr, nullptr};
  // Descriptor 987 is expected not to be open, so putting it on the child's standard input gives
  // EBADF.
  EXPECT_EQ(acpProcForkExecEnvPipeOpt(&sProc, "/bin/sh", sArgs, nullptr, ACP_FALSE, ACP_FALSE, &sHandles), EBADF);
  // A program searched on PATH with an environment list.
  acp_char_t* sEnv[] = {const_cast<char*>("A=1"), nullptr};
  // A PATH search with an explicit environment list still gives ENOENT when no PATH element holds
  // the name.
  EXPECT_EQ(acpProcForkExecEnvPipeOpt(&sProc, "acp-no-such-program", sArgs, sEnv, ACP_FALSE, ACP_TRUE, nullptr),
            ENOENT);
}

TEST_F(AcpProc, ShellFoundOnPath) {
  acp_char_t* sArgs[] = {const_cast<char*>("-c"), const_cast<char*>("exit 7"), nullptr};
  acp_proc_t sProc = {-1};
  // The argument list starts after the program name: "-c" has to reach sh as its first option for
  // "exit 7" to run. ACP_TRUE in the sixth position looks up "sh" on PATH.
  ASSERT_EQ(acpProcForkExecEnvPipeOpt(&sProc, "sh", sArgs, nullptr, ACP_FALSE, ACP_TRUE, nullptr), 0);
  acp_proc_wait_t sWait;
  ASSERT_EQ(acpProcWait(&sProc, &sWait, ACP_TRUE), 0);
  // Raw status for exit 7: 7 << 8 = 1792.
  EXPECT_EQ(sWait.mExitCode, 7 << 8);
  acp_char_t* sEnv[] = {const_cast<char*>("A=1"), nullptr};
  ASSERT_EQ(acpProcForkExecEnvPipeOpt(&sProc, "sh", sArgs, sEnv, ACP_TRUE, ACP_TRUE, nullptr), 0);
  // A null process waits for any child, and mPID tells which child was reaped.
  ASSERT_EQ(acpProcWait(nullptr, &sWait, ACP_TRUE), 0);
  EXPECT_EQ(sWait.mPID.mPID, sProc.mPID);
}

TEST_F(AcpProc, WaitWithoutBlocking) {
  int sIn[2];
  ASSERT_EQ(pipe(sIn), 0);
  acp_file_t sChildIn = {sIn[0]};
  acp_proc_std_handles_t sHandles = {&sChildIn, nullptr, nullptr};
  acp_char_t* sArgs[] = {const_cast<char*>("wait-stdin"), nullptr};
  acp_proc_t sProc = {-1};
  ASSERT_EQ(acpProcForkExecEnvPipeOpt(&sProc, HELPER, sArgs, nullptr, ACP_FALSE, ACP_FALSE, &sHandles), 0);
  // The child keeps its own copy of the read end, so the parent's copy can be closed.
  close(sIn[0]);
  // Sentinel values show that a non-blocking wait with nothing to report leaves the output
  // untouched.
  acp_proc_wait_t sWait = {{-5}, 77, 77};
  // The helper blocks on standard input while the parent still holds the write end, so there is no
  // state change yet.
  EXPECT_EQ(acpProcWait(&sProc, &sWait, ACP_FALSE), ACP_RC_EAGAIN);
  EXPECT_EQ(sWait.mPID.mPID, -5);
  EXPECT_EQ(sWait.mState, 77u);
  acp_bool_t sAlive = ACP_FALSE;
  EXPECT_EQ(acpProcIsAlive(&sProc, &sAlive), 0);
  EXPECT_EQ(sAlive, ACP_TRUE);

  // Stopped, then ended by a signal.
  ASSERT_EQ(kill(sProc.mPID, SIGSTOP), 0);
  // A blocking wait also reports a stop: state STOPPED with exit code 0.
  ASSERT_EQ(acpProcWait(&sProc, &sWait, ACP_TRUE), 0);
  EXPECT_EQ(sWait.mState, ACP_PROC_STATE_STOPPED);
  EXPECT_EQ(sWait.mExitCode, 0);
  // The WTERMSIG check below shows that acpProcKill sends SIGKILL, which ends the process even
  // while it is stopped.
  ASSERT_EQ(acpProcKill(&sProc), 0);
  ASSERT_EQ(acpProcWait(&sProc, &sWait, ACP_TRUE), 0);
  EXPECT_EQ(sWait.mState, ACP_PROC_STATE_EXITED);
  EXPECT_TRUE(WIFSIGNALED(sWait.mExitCode));
  EXPECT_EQ(WTERMSIG(sWait.mExitCode), SIGKILL);
  // Keeping the write end open until here means the helper's standard input never reached end of
  // file while it was stopped and killed.
  close(sIn[1]);

  EXPECT_EQ(acpProcIsAlive(&sProc, &sAlive), 0);
  EXPECT_EQ(sAlive, ACP_FALSE);
  // With no children left, a non-blocking wait on any child gives ECHILD instead of EAGAIN.
  EXPECT_EQ(acpProcWait(nullptr, &sWait, ACP_FALSE), ECHILD);
  EXPECT_EQ(acpProcIsAliveByPID(1, &sAlive), 0);  // alive, or not ours to signal
  EXPECT_EQ(sAlive, ACP_TRUE);
  // A null output process is refused.
  EXPECT_EQ(acpProcFromPID(nullptr, 1), ACP_RC_EINVAL);
  // acpProcFromPID only records the number; pid 1234 does not need to exist.
  EXPECT_EQ(acpProcFromPID(&sProc, 1234), 0);
  EXPECT_EQ(sProc.mPID, 1234);
}

TEST_F(AcpProc, SystemRunsTheShell) {
  acp_proc_wait_t sWait = {{-1}, 9, 9};
  ASSERT_EQ(acpProcSystem("exit 5", &sWait), 0);
  // acpProcSystem reports 0 for the pid, not the shell's pid, while state and status are filled
  // in.
  EXPECT_EQ(sWait.mPID.mPID, 0);
  EXPECT_EQ(sWait.mState, ACP_PROC_STATE_EXITED);
  // Raw status for exit 5: 5 << 8 = 1280.
  EXPECT_EQ(sWait.mExitCode, 5 << 8);
  EXPECT_EQ(acpProcSystem(nullptr, &sWait), ACP_RC_EINVAL);
}

TEST_F(AcpProc, LaunchDaemon) {
  AcpTempDir sDir;
  const std::string sFifo = sDir.file("pid");
  ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
  acp_char_t* sArgs[] = {const_cast<char*>("daemon"), const_cast<char*>(sFifo.c_str()), nullptr};
  acp_proc_t sProc = {-1};
  // ACP_FALSE in the last position runs HELPER as the given path; the failure test passes ACP_TRUE
  // with a bare name to search PATH.
  ASSERT_EQ(acpProcLaunchDaemon(&sProc, HELPER, sArgs, ACP_FALSE), 0);
  EXPECT_GT(sProc.mPID, 0);  // the intermediate child, already reaped

  // Opening the FIFO for reading blocks until the daemon opens it for writing; sReadAll returns
  // once the daemon closes it, giving its pid as text.
  const int sFd = open(sFifo.c_str(), O_RDONLY);
  ASSERT_GE(sFd, 0);
  const std::string sPidText = sReadAll(sFd);
  close(sFd);
  const pid_t sDaemon = atoi(sPidText.c_str());
  ASSERT_GT(sDaemon, 0);
  // The daemon runs in the session that the intermediate child started.
  EXPECT_EQ(getsid(sDaemon), sProc.mPID);
  EXPECT_NE(getsid(sDaemon), getsid(0));
  ASSERT_EQ(kill(sDaemon, SIGKILL), 0);
  int sStatus = 0;
  // The intermediate child is gone, so the subreaper setting makes this process the daemon's
  // parent; that is why waitpid can reap it and TearDown finds nothing left.
  ASSERT_EQ(waitpid(sDaemon, &sStatus, 0), sDaemon);
  EXPECT_TRUE(WIFSIGNALED(sStatus));
}

TEST_F(AcpProc, LaunchDaemonFailure) {
  acp_char_t* sArgs[] = {nullptr};
  acp_proc_t sProc = {-7};
  EXPECT_EQ(acpProcLaunchDaemon(&sProc, "/nonexistent/daemon", sArgs, ACP_FALSE), ENOENT);
  // On failure the pid field keeps its earlier value.
  EXPECT_EQ(sProc.mPID, -7);
  // ACP_TRUE searches PATH for the bare name; a name found nowhere also gives ENOENT.
  EXPECT_EQ(acpProcLaunchDaemon(&sProc, "acp-no-such-daemon", sArgs, ACP_TRUE), ENOENT);
}

// ---------------------------------------------------------------------------
// Finding programs

class AcpProcFindPath : public ::testing::Test {
 protected:
  // PATH is saved because the tests rewrite or unset it; TearDown restores it, or unsets it when
  // it was not set before.
  void SetUp() override {
    acp_char_t* sPath = nullptr;
    mHadPath = acpEnvGet("PATH", &sPath) == 0;
    if (mHadPath) mSavedPath = sPath;
    acpPathPoolInit(&mPool);
  }
  void TearDown() override {
    acpPathPoolFinal(&mPool);
    if (mHadPath) {
      acpEnvSet("PATH", mSavedPath.c_str(), ACP_TRUE);
    } else {
      unsetenv("PATH");
    }
  }
  bool mHadPath = false;
  std::string mSavedPath;
  acp_path_pool_t mPool;
  AcpTempDir mDir;
};

TEST_F(AcpProcFindPath, Rules) {
  mkdir(mDir.file("a").c_str(), 0700);
  mkdir(mDir.file("b").c_str(), 0700);
  acpTestWriteFile(mDir.file("b/tool"), "#!/bin/sh\n", 0755);
  const acp_char_t* sFound = nullptr;

  // A name with "/" never looks at PATH, even without one.
  unsetenv("PATH");
  // A name containing "/" is returned unchanged without any search, even though ./x/tool does not
  // exist.
  ASSERT_EQ(acpProcFindPath("./x/tool", &sFound, &mPool, ACP_TRUE), 0);
  EXPECT_STREQ(sFound, "./x/tool");
  // With the search flag off, a bare name is also returned as given.
  ASSERT_EQ(acpProcFindPath("tool", &sFound, &mPool, ACP_FALSE), 0);
  EXPECT_STREQ(sFound, "tool");
  // Searching while PATH is unset gives ENOTSUP, not ENOENT.
  EXPECT_EQ(acpProcFindPath("tool", &sFound, &mPool, ACP_TRUE), ACP_RC_ENOTSUP);

  const std::string sPath = mDir.file("a") + ":" + mDir.file("b");
  acpEnvSet("PATH", sPath.c_str(), ACP_TRUE);
  // Elements are tried in order: a/ has no tool, so the result is the full path in b/.
  ASSERT_EQ(acpProcFindPath("tool", &sFound, &mPool, ACP_TRUE), 0);
  EXPECT_EQ(std::string(sFound), mDir.file("b/tool"));
  EXPECT_EQ(acpProcFindPath("absent", &sFound, &mPool, ACP_TRUE), ACP_RC_ENOENT);

  // An empty element stands for "/<name>".
  acpEnvSet("PATH", (std::string(":") + mDir.file("a")).c_str(), ACP_TRUE);
  // ":dir" starts with an empty element, which turns "tmp" into "/tmp", an existing entry.
  ASSERT_EQ(acpProcFindPath("tmp", &sFound, &mPool, ACP_TRUE), 0);
  EXPECT_STREQ(sFound, "/tmp");
}

TEST_F(AcpProcFindPath, LongPathElementsStayInTheBuffer) {
  // An element of 6000 characters is cut at the candidate buffer, never
  // written past it; the next element is still tried.
  const std::string sLong(6000, 'd');
  acpTestWriteFile(mDir.file("tool"), "#!/bin/sh\n", 0755);
  // The first element, "/" followed by 6000 'd' characters, cannot fit the candidate buffer; the
  // temporary directory comes after it.
  acpEnvSet("PATH", ("/" + sLong + ":" + mDir.mPath).c_str(), ACP_TRUE);
  const acp_char_t* sFound = nullptr;
  ASSERT_EQ(acpProcFindPath("tool", &sFound, &mPool, ACP_TRUE), 0);
  EXPECT_EQ(std::string(sFound), mDir.file("tool"));
  const std::string sLongName(5000, 'n');
  // A 5000-character name fits no candidate, so the lookup ends with ENOENT.
  EXPECT_EQ(acpProcFindPath(sLongName.c_str(), &sFound, &mPool, ACP_TRUE), ACP_RC_ENOENT);
}

// ---------------------------------------------------------------------------
// Cross-process file lock

TEST(AcpFileLock, HeldByAnotherProcessGivesBusy) {
  AcpTempDir sDir;
  acpTestWriteFile(sDir.file("lock"), "");
  int sLocked[2];
  int sRelease[2];
  ASSERT_EQ(pipe(sLocked), 0);
  ASSERT_EQ(pipe(sRelease), 0);
  // The child takes the lock, reports it through sLocked, and holds it until the parent writes to
  // sRelease.
  const pid_t sChild = fork();
  ASSERT_GE(sChild, 0);
  if (sChild == 0) {
    acp_file_t sFile = {open(sDir.file("lock").c_str(), O_RDWR)};
    // 'L' means the lock was taken and 'E' means acpFileLock failed; the parent checks which one
    // arrived.
    char sByte = acpFileLock(&sFile) == 0 ? 'L' : 'E';
    (void)write(sLocked[1], &sByte, 1);
    (void)read(sRelease[0], &sByte, 1);
    _exit(0);
  }
  close(sLocked[1]);
  close(sRelease[0]);
  char sByte = 0;
  // Blocking on this byte makes sure the child holds the lock before TryLock runs.
  ASSERT_EQ(read(sLocked[0], &sByte, 1), 1);
  EXPECT_EQ(sByte, 'L');

  // The parent opens its own descriptor, so the conflict is between processes, not within one open
  // file.
  acp_file_t sFile = {open(sDir.file("lock").c_str(), O_RDWR)};
  ASSERT_GE(sFile.mHandle, 0);
  // TryLock does not wait: a lock held by another process gives EBUSY right away.
  EXPECT_EQ(acpFileTryLock(&sFile), ACP_RC_EBUSY);
  (void)write(sRelease[1], "Q", 1);
  int sStatus = 0;
  // Once the child has exited and been reaped, its lock is gone and the parent's TryLock succeeds.
  ASSERT_EQ(waitpid(sChild, &sStatus, 0), sChild);
  EXPECT_EQ(acpFileTryLock(&sFile), 0);
  EXPECT_EQ(acpFileUnlock(&sFile), 0);
  EXPECT_EQ(acpFileLock(&sFile), 0);
  EXPECT_EQ(acpFileUnlock(&sFile), 0);
  close(sFile.mHandle);
  close(sLocked[0]);
  close(sRelease[1]);
  acp_file_t sClosed = {sFile.mHandle};
  // The handle was closed above, so TryLock reports EBADF.
  EXPECT_EQ(acpFileTryLock(&sClosed), EBADF);
}

// ---------------------------------------------------------------------------
// Signal masks (on this thread only; restored afterwards)

bool sBlocked(int aSignal) {
  // SIG_SETMASK with a null new set changes nothing; it only reads the thread's current mask.
  sigset_t sSet;
  pthread_sigmask(SIG_SETMASK, nullptr, &sSet);
  return sigismember(&sSet, aSignal) == 1;
}

TEST(AcpSignal, BlockAndUnblock) {
  sigset_t sSaved;
  // The starting mask is saved so it can be compared with the mask after acpSignalBlockDefault at
  // the end.
  pthread_sigmask(SIG_SETMASK, nullptr, &sSaved);
  // Called first, while the mask is still the saved one; acpSignalBlockDefault has to bring the
  // mask back to this exact state.
  ASSERT_EQ(acpSignalGetDefaultBlockSet(), 0);

  EXPECT_EQ(acpSignalBlock(ACP_SIGNAL_SET_INT), 0);
  EXPECT_TRUE(sBlocked(SIGINT));
  EXPECT_EQ(acpSignalBlock(ACP_SIGNAL_SET_PIPE), 0);
  EXPECT_TRUE(sBlocked(SIGPIPE));
  EXPECT_EQ(acpSignalUnblock(ACP_SIGNAL_SET_INT), 0);
  EXPECT_FALSE(sBlocked(SIGINT));
  // Values outside the defined signal sets are refused with EINVAL by both block and unblock.
  EXPECT_EQ(acpSignalBlock(static_cast<acp_signal_set_t>(2)), ACP_RC_EINVAL);
  EXPECT_EQ(acpSignalUnblock(static_cast<acp_signal_set_t>(-1)), ACP_RC_EINVAL);

  EXPECT_EQ(acpSignalBlockAll(), 0);
  EXPECT_TRUE(sBlocked(SIGTERM));
  EXPECT_TRUE(sBlocked(SIGHUP));
  // After BlockAll, the synchronous fault signals stay unblocked.
  for (int sSignal : {SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTRAP, SIGBUS}) {
    EXPECT_FALSE(sBlocked(sSignal)) << sSignal;
  }
  EXPECT_EQ(acpSignalBlockDefault(), 0);
  sigset_t sNow;
  pthread_sigmask(SIG_SETMASK, nullptr, &sNow);
  // Every signal from 1 to NSIG-1 must have the same membership as in the saved mask.
  for (int s = 1; s < NSIG; s++) EXPECT_EQ(sigismember(&sNow, s), sigismember(&sSaved, s)) << s;
}

}  // namespace
