// Runs a test body in a forked child so that it sees a factory fresh from
// start-up (the factory is a process-wide singleton that only grows). The
// child drops the factory it inherited (earlier tests of the same process
// have used its slots) and builds its own on first use.
#ifndef SIPMSGFORK_H
#define SIPMSGFORK_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "SipMsgFactory.h"

// The child runs body and ends with _exit: 0 when no assertion failed.
inline void sipMsgInChild(const std::function<void()>& body) {
  fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SipMsgFactory::sFactory = nullptr;  // the inherited one is never freed: the child ends with _exit
    body();
    fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st)) << "child ended by a signal";
  EXPECT_EQ(WEXITSTATUS(st), 0) << "an assertion failed in the child (see above)";
}

#endif  // SIPMSGFORK_H
