// Test helpers: worlds that live for the whole process, pipes that close
// themselves, and a child process runner for process-wide state.
#ifndef BKTESTWORLD_H
#define BKTESTWORLD_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "BkWorld.h"

inline BkWorld* bkTestNewWorld(BkWorldOpt* optIn = nullptr) {
  BkWorldOpt opt;
  if (optIn != nullptr) {
    opt = *optIn;
  } else {
    bkWorldOptSetDefault(bkWorld_Select, &opt);
    opt.mIsUseSignalHandler = uFalse;
  }
  static char arg0[] = "/bin/bk_world_test";
  static char* argv[] = {arg0, nullptr};
  BkWorld* w = nullptr;
  if (bkWorldInit(bkWorld_Select, 1, argv, opt, &w) != bkRtn_SUCCESS) return nullptr;
  static auto* keep = new std::vector<BkWorld*>();  // worlds are never freed
  keep->push_back(w);
  return w;
}

// The process world, made without the signal policy when none exists yet.
inline BkWorld* bkTestMainWorld() {
  if (g_World != nullptr) return g_World;
  return bkTestNewWorld();
}

// A pipe; both ends are closed when the object goes (unless taken).
struct BkTestPipe {
  int rd = -1, wr = -1;
  BkTestPipe() {
    int p[2];
    if (pipe2(p, O_NONBLOCK | O_CLOEXEC) == 0) {
      rd = p[0];
      wr = p[1];
    }
  }
  ~BkTestPipe() {
    if (rd >= 0) close(rd);
    if (wr >= 0) close(wr);
  }
  BkTestPipe(const BkTestPipe&) = delete;
  BkTestPipe& operator=(const BkTestPipe&) = delete;
  void fill() const {
    char c = 'x';
    (void)!write(wr, &c, 1);
  }
};

// Exit status of fn run in a forked child (100 + signal when it was killed).
inline int bkTestInChild(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// One pass of the loop driven step by step; the number of descriptor callbacks.
inline unsigned bkTestOnePass(BkWorld* w, timeval* toutOut = nullptr) {
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  timeval tout = {1000000, 999999};
  w->sMakeSelectRequest(&rd, &wr, &ex, &tout, uTrue);
  if (toutOut != nullptr) *toutOut = tout;
  // Never block in a test pass.
  timeval zero = {0, 0};
  int rcv = w->sSelect(w->sSelectNfds(), &rd, &wr, &ex, &zero);
  if (rcv < 0) {
    w->sSelectError(&rd, &wr, &ex);
    return 0;
  }
  return w->sDispatchSensors(&rd, &wr, &ex, &tout, rcv);
}

#endif  // BKTESTWORLD_H
