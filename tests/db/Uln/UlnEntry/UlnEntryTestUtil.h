// What the entry-point tests share: a forked child for the process-wide
// choices made once (character sets of the first environment).
#ifndef ULN_ENTRY_TEST_UTIL_H
#define ULN_ENTRY_TEST_UTIL_H

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace ulnentrytest {

// Runs aBody in a forked child; a failed expectation or a crash there
// fails the test.
inline void inChild(const std::function<void()>& aBody) {
  pid_t sPid = fork();
  ASSERT_GE(sPid, 0);
  if (sPid == 0) {
    aBody();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int sStatus = 0;
  ASSERT_EQ(sPid, waitpid(sPid, &sStatus, 0));
  EXPECT_TRUE(WIFEXITED(sStatus) && WEXITSTATUS(sStatus) == 0) << "child status " << sStatus;
}

}  // namespace ulnentrytest

#endif  // ULN_ENTRY_TEST_UTIL_H
