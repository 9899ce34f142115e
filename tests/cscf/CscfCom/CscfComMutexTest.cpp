// The shared lock across real processes over shared memory: a holder that
// dies does not block the others, a held lock refuses a try at once, and the
// condition wakes a waiter in another process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "CcMutex.h"
#include "ShmTestUtil.h"

namespace {

// A T_MtxLock placed, not constructed, in memory shared with the children,
// initialised in place as a record in a segment is.
struct SharedLock {
  SharedLock() {
    void* p = mmap(nullptr, sizeof(Area), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    mArea = p == MAP_FAILED ? nullptr : static_cast<Area*>(p);
    if (mArea) mArea->lock.mInit();
  }
  ~SharedLock() {
    if (mArea) munmap(mArea, sizeof(Area));
  }
  struct Area {
    T_MtxLock lock;
    volatile int flag;
  };
  Area* mArea;
};

// Forks a child running fn; the child reports on the pipe and never returns.
template <class Fn>
pid_t forkChild(int (&pipeFd)[2], Fn fn) {
  if (pipe(pipeFd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFd[0]);
    fn(pipeFd[1]);
    _exit(0);
  }
  close(pipeFd[1]);
  return pid;
}

// Kills and reaps a child that a failed assertion left behind.
struct ChildGuard {
  explicit ChildGuard(pid_t pid) : mPid(pid) {}
  ~ChildGuard() {
    if (mPid > 0 && waitpid(mPid, nullptr, WNOHANG) == 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  pid_t mPid;
};

int reap(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return st;
}

TEST(CscfComMutex, DeadHolderDoesNotBlockOthers) {
  SharedLock s;
  ASSERT_NE(s.mArea, nullptr);
  shmtest::LogCapture log;
  int fd[2];
  pid_t pid = forkChild(fd, [&](int w) {
    s.mArea->lock.mLock();
    s.mArea->flag = 41;  // left half-done by the death below
    char c = 'L';
    (void)!write(w, &c, 1);
    pause();
  });
  ChildGuard guard(pid);
  ASSERT_GT(pid, 0);
  char c = 0;
  ASSERT_EQ(read(fd[0], &c, 1), 1);
  close(fd[0]);
  kill(pid, SIGKILL);
  reap(pid);

  // The parent takes the lock over and holds it.
  EXPECT_EQ(s.mArea->lock.mLock(), 0);
  EXPECT_TRUE(log.mHas("The last owner of  this  mutex  died"));
  EXPECT_EQ(s.mArea->flag, 41);
  pid_t tryer = forkChild(fd, [&](int w) {
    char r = s.mArea->lock.mTryLock() == EBUSY ? 'B' : 'X';
    (void)!write(w, &r, 1);
  });
  ASSERT_GT(tryer, 0);
  ASSERT_EQ(read(fd[0], &c, 1), 1);
  close(fd[0]);
  reap(tryer);
  EXPECT_EQ(c, 'B');
  EXPECT_EQ(s.mArea->lock.mUnlock(), 0);

  // Afterwards another process locks it plainly.
  pid_t next = forkChild(fd, [&](int w) {
    char r = s.mArea->lock.mLock() == 0 && s.mArea->lock.mUnlock() == 0 ? 'O' : 'X';
    (void)!write(w, &r, 1);
  });
  ASSERT_GT(next, 0);
  ASSERT_EQ(read(fd[0], &c, 1), 1);
  close(fd[0]);
  reap(next);
  EXPECT_EQ(c, 'O');
}

TEST(CscfComMutex, ConditionWakesAnotherProcess) {
  SharedLock s;
  ASSERT_NE(s.mArea, nullptr);
  int fd[2];
  pid_t pid = forkChild(fd, [&](int w) {
    s.mArea->lock.mLock();
    char c = 'W';
    (void)!write(w, &c, 1);  // sent while holding: the parent's lock waits for mWait to release it
    while (s.mArea->flag == 0) s.mArea->lock.mWait();
    s.mArea->lock.mUnlock();
    _exit(s.mArea->flag == 7 ? 0 : 1);
  });
  ChildGuard guard(pid);
  ASSERT_GT(pid, 0);
  char c = 0;
  ASSERT_EQ(read(fd[0], &c, 1), 1);
  close(fd[0]);
  ASSERT_EQ(s.mArea->lock.mLock(), 0);
  s.mArea->flag = 7;
  EXPECT_EQ(s.mArea->lock.mSignal(), 0);
  EXPECT_EQ(s.mArea->lock.mUnlock(), 0);
  int st = reap(pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST(CscfComMutex, ReinitialisedLockStillWorks) {
  SharedLock s;
  ASSERT_NE(s.mArea, nullptr);
  // A second in-place initialisation of a free lock leaves it usable.
  EXPECT_EQ(s.mArea->lock.mInit(), 0);
  EXPECT_EQ(s.mArea->lock.mTryLock(), 0);
  EXPECT_EQ(s.mArea->lock.mTryLock(), EBUSY);
  EXPECT_EQ(s.mArea->lock.mUnlock(), 0);
}

}  // namespace
