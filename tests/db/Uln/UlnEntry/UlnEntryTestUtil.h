// What the entry-point tests share: a new process of the test executable
// for the process-wide choices made once (character sets of the first
// environment).
#ifndef ULN_ENTRY_TEST_UTIL_H
#define ULN_ENTRY_TEST_UTIL_H

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

namespace ulnentrytest {

// Runs aBody in a new process of this executable that runs the current case
// alone (exec, not a bare fork): there the character sets that the first
// environment chooses are still unchosen, whichever cases ran before in this
// process. aStep names the body among several of one case; in the new
// process only the body of its step runs. A failed expectation or a crash
// there fails the case here, with what the process printed.
inline void inFreshProcess(const std::string& aStep, const std::function<void()>& aBody) {
  static const char* const kStepVar = "ULN_ENTRY_TEST_STEP";
  if (const char* sStep = std::getenv(kStepVar)) {
    if (aStep == sStep) aBody();
    return;
  }
  const ::testing::TestInfo* sInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  ASSERT_NE(nullptr, sInfo);
  const std::string sFilter = std::string("--gtest_filter=") + sInfo->test_suite_name() + "." + sInfo->name();
  char sSelf[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", sSelf, sizeof(sSelf) - 1), 0);
  int sPipe[2];
  ASSERT_EQ(0, pipe(sPipe));
  const pid_t sPid = fork();
  ASSERT_GE(sPid, 0);
  if (sPid == 0) {
    close(sPipe[0]);
    dup2(sPipe[1], STDOUT_FILENO);
    dup2(sPipe[1], STDERR_FILENO);
    setenv(kStepVar, aStep.c_str(), 1);
    execl(sSelf, sSelf, sFilter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(sPipe[1]);
  std::string sSaid;
  char sChunk[4096];
  for (ssize_t n; (n = read(sPipe[0], sChunk, sizeof(sChunk))) != 0;) {
    if (n > 0) sSaid.append(sChunk, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  close(sPipe[0]);
  int sStatus = 0;
  ASSERT_EQ(sPid, waitpid(sPid, &sStatus, 0));
  EXPECT_TRUE(WIFEXITED(sStatus) && WEXITSTATUS(sStatus) == 0)
      << "step " << aStep << ": status " << sStatus << "\n" << sSaid;
}

}  // namespace ulnentrytest

#endif  // ULN_ENTRY_TEST_UTIL_H
