// Running part of a case in a new process of the test executable, for state
// that is made once per process (a topology source chosen at its first use,
// a counter that starts with the process). A forked child is no fresh
// process: it inherits what earlier cases of the executable made. So the
// executable runs itself again (exec) with only the current case selected
// and the step named in the environment; there the step's body runs, and
// the case here passes when that run passed.
#ifndef FRESHPROCESS_H
#define FRESHPROCESS_H

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestChild.h"

extern char** environ;

namespace freshprocess {

constexpr const char* kStepVar = "TORQ_TEST_FRESH_STEP";

// Runs body in a new process of this executable, which runs only the
// current case; a failure there fails the case here, with that run's
// output. Every step of a case has a name of its own. In the new process
// only the named step runs (the other steps of the case return at once).
// The new process leads a process group of its own, ended with whatever it
// left behind once it is done or has not ended within boundMs.
inline void inFreshProcess(const std::string& step, const std::function<void()>& body, int boundMs = 120000) {
  if (const char* want = getenv(kStepVar)) {
    if (step == want) {
      body();
      // Proof that the step ran: a filter that selects nothing passes too.
      printf("[fresh step done: %s]\n", step.c_str());
      fflush(stdout);
    }
    return;
  }
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  ASSERT_NE(info, nullptr);
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  const char* tmp = getenv("TMPDIR");
  std::string outPath = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/torq-fresh-XXXXXX";
  std::vector<char> outName(outPath.begin(), outPath.end());
  outName.push_back('\0');
  const int out = mkstemp(outName.data());
  ASSERT_GE(out, 0) << strerror(errno);
  outPath = outName.data();
  // Everything the child needs is made before fork: between fork and exec
  // only async-signal-safe calls.
  const std::string stepVar = std::string(kStepVar) + "=" + step;
  // The new process writes no report file of its own over this one's.
  auto named = [](const char* entry, const char* name) {
    return strncmp(entry, name, strlen(name)) == 0 && entry[strlen(name)] == '=';
  };
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!named(*e, kStepVar) && !named(*e, "GTEST_OUTPUT")) env.push_back(*e);
  env.push_back(const_cast<char*>(stepVar.c_str()));
  env.push_back(nullptr);
  char* const argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(out);
    unlink(outPath.c_str());
    FAIL() << "fork: " << strerror(errno);
  }
  if (pid == 0) {
    testchild::lead();
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    close(out);
    execve(self, argv, env.data());
    _exit(127);
  }
  testchild::lead(pid);
  close(out);
  const int code = testchild::exitCode(pid, boundMs);
  const int status = testchild::end(pid, SIGTERM, 2000, true);
  std::ifstream in(outPath);
  std::stringstream said;
  said << in.rdbuf();
  unlink(outPath.c_str());
  const std::string text = said.str();
  if (code != 0) {
    ADD_FAILURE() << "step \"" << step << "\" in a new process: wait status " << status
                  << (code == -1 ? " (ended by a signal, or not within the bound)" : "") << "\n"
                  << text;
  } else if (text.find("[fresh step done: " + step + "]") == std::string::npos) {
    ADD_FAILURE() << "step \"" << step << "\" did not run in the new process\n" << text;
  }
}

}  // namespace freshprocess

#endif  // FRESHPROCESS_H
