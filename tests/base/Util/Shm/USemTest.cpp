// Three-semaphore sets between real processes.
#include <gtest/gtest.h>

#include "ShmTestUtil.h"
#include "USem.h"
#include "UShm.h"

using shmtest::Children;
using shmtest::KeyGuard;
using shmtest::LogCapture;
using shmtest::Pipe;
using shmtest::semVal;

namespace {

// Size 0 and no flags only look the key up, so this is true while the set for the key exists.
bool semExists(key_t key) { return semget(key, 0, 0) >= 0; }

TEST(USemTest, KeysZeroAndMinusOneAreRefusedSilently) {
  LogCapture log;
  EXPECT_EQ(uSemCreate(0, 1), USHM_FAIL);
  EXPECT_EQ(uSemCreate(-1, 1), USHM_FAIL);
  EXPECT_EQ(uSemOpen(0), USHM_FAIL);
  EXPECT_EQ(uSemOpen(-1), USHM_FAIL);
  // An empty log shows that the refusals wrote no message.
  EXPECT_EQ(log.mText(), "");
}

TEST(USemTest, FirstCreatorInitialisesSecondOnlyCountsAndLastCloseRemoves) {
  KeyGuard keys;
  Children kids;
  Pipe up, down;
  key_t key = keys.mNew();

  int id = uSemCreate(key, 1);
  ASSERT_GE(id, 0);
  // A new set starts with the lock free at 1, the creation lock at 0 and the count at 999. Each
  // holder takes one from the count, so 998 below means two holders.
  EXPECT_EQ(semVal(id, USEM_LOCK), 1);
  EXPECT_EQ(semVal(id, USEM_COUNT), 999);
  EXPECT_EQ(semVal(id, USEM_CREATE), 0);

  pid_t pid = kids.mFork([&] {
    int cid = uSemCreate(key, 7);  // not a new set: 7 is not applied
    up.mSendByte(cid == id ? 'c' : 'x');
    // The child holds its place until 'q', so the parent reads the values with both holders in.
    if (down.mRecvByte() != 'q') return 1;
    return uSemClose(cid) == 0 ? 0 : 2;
  });
  ASSERT_GT(pid, 0);
  ASSERT_EQ(up.mRecvByte(), 'c');
  EXPECT_EQ(semVal(id, USEM_LOCK), 1);
  EXPECT_EQ(semVal(id, USEM_COUNT), 998);
  EXPECT_EQ(semVal(id, USEM_CREATE), 0);

  // The earlier holder closes: the set stays for the other one.
  down.mSendByte('q');
  EXPECT_EQ(kids.mWait(pid), 0);
  EXPECT_EQ(semVal(id, USEM_COUNT), 999);
  EXPECT_TRUE(semExists(key));

  EXPECT_EQ(uSemClose(id), 0);
  EXPECT_FALSE(semExists(key));
}

TEST(USemTest, OpenCountsInAndExitGivesTheCountBack) {
  KeyGuard keys;
  Children kids;
  LogCapture log;
  key_t key = keys.mNew();
  EXPECT_EQ(uSemOpen(key), USHM_FAIL);
  EXPECT_TRUE(log.mHas("<uSemOpen()> semget() error("));

  int id = uSemCreate(key, 1);
  ASSERT_GE(id, 0);
  // The child exits 0 only when its open sees the same id and the count shows both holders.
  pid_t pid = kids.mFork([&] { return uSemOpen(key) == id && semVal(id, USEM_COUNT) == 998 ? 0 : 1; });
  EXPECT_EQ(kids.mWait(pid), 0);
  // The child ended without closing: the kernel undid its count.
  EXPECT_EQ(semVal(id, USEM_COUNT), 999);
  EXPECT_EQ(uSemClose(id), 0);
}

TEST(USemTest, LockHeldByAnotherProcessWaitsAndIsFreedWhenItsHolderIsKilled) {
  KeyGuard keys;
  Children kids;
  Pipe up;
  key_t key = keys.mNew();
  int id = uSemCreate(key, 1);
  ASSERT_GE(id, 0);

  pid_t pid = kids.mFork([&] {
    if (uSemOpen(key) != id || uSemLock(id) != 0) return 1;
    up.mSendByte('L');
    // The child keeps the lock until the SIGKILL below.
    for (;;) pause();
  });
  ASSERT_EQ(up.mRecvByte(), 'L');
  EXPECT_EQ(semVal(id, USEM_LOCK), 0);
  // IPC_NOWAIT makes the take fail with EAGAIN instead of blocking, which shows another process
  // holds the lock.
  struct sembuf tryTake = {USEM_LOCK, -1, IPC_NOWAIT};
  EXPECT_EQ(semop(id, &tryTake, 1), -1);
  EXPECT_EQ(errno, EAGAIN);

  kill(pid, SIGKILL);
  kids.mWait(pid);
  // The killed child's lock and count come back, so the parent locks without waiting and the count
  // reads 999 again.
  EXPECT_EQ(uSemLock(id), 0);
  EXPECT_EQ(semVal(id, USEM_LOCK), 0);
  EXPECT_EQ(uSemUnlock(id), 0);
  EXPECT_EQ(semVal(id, USEM_LOCK), 1);
  EXPECT_EQ(semVal(id, USEM_COUNT), 999);
  EXPECT_EQ(uSemClose(id), 0);
}

TEST(USemTest, CloseWithACounterAboveTheMaximumFailsAndFreesTheCreationLock) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();
  int id = uSemCreate(key, 1);
  ASSERT_GE(id, 0);
  // Local semun for semctl SETVAL, which takes it by value.
  union {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
  } arg;
  // Raising the count above IPC_SEM_MAXPROC_NUM makes the close see an invalid count.
  arg.val = IPC_SEM_MAXPROC_NUM + 5;
  ASSERT_EQ(semctl(id, USEM_COUNT, SETVAL, arg), 0);

  EXPECT_EQ(uSemClose(id), USHM_FAIL);
  EXPECT_TRUE(log.mHas("<uSemClose()> Invalid Stats(semval > IPC_SEM_MAXPROC_NUM"));
  EXPECT_EQ(semVal(id, USEM_CREATE), 0);
  EXPECT_TRUE(semExists(key));

  // Creation stays possible for everyone.
  EXPECT_EQ(uSemCreate(key, 1), id);
  // After the delete the id is gone: a second delete and a lock on it both fail and log.
  EXPECT_EQ(uSemDelete(id), 0);
  EXPECT_EQ(uSemDelete(id), USHM_FAIL);
  EXPECT_TRUE(log.mHas("<uSemDelete()> semctl() error("));
  EXPECT_EQ(uSemLock(id), USHM_FAIL);
  EXPECT_TRUE(log.mHas("<sem_op()> semop() error("));
}

TEST(USemTest, CreateRetriesWhenTheSetIsRemovedWhileWaitingForTheCreationLock) {
  KeyGuard keys;
  Children kids;
  Pipe up, down;
  key_t key = keys.mNew();
  int id = uSemCreate(key, 1);
  ASSERT_GE(id, 0);

  // A child holds the creation lock; the parent's create waits on it.
  pid_t pid = kids.mFork([&] {
    // Both operations run atomically: wait until the creation lock is 0, then raise it to 1.
    // SEM_UNDO drops it again if the child dies.
    struct sembuf take[2] = {{USEM_CREATE, 0, 0}, {USEM_CREATE, 1, SEM_UNDO}};
    if (semop(id, take, 2) != 0) return 1;
    up.mSendByte('H');
    if (down.mRecvByte() != 'R') return 2;
    return semctl(id, 0, IPC_RMID) == 0 ? 0 : 3;  // the set goes away
  });
  ASSERT_EQ(up.mRecvByte(), 'H');
  // The parent is blocked inside uSemCreate and cannot signal, so a helper sends 'R' after 100 ms
  // to have the set removed during that wait.
  pid_t helper = kids.mFork([&] {
    usleep(100 * 1000);
    down.mSendByte('R');
    return 0;
  });
  int id2 = uSemCreate(key, 1);  // wakes with EIDRM, starts again
  ASSERT_GE(id2, 0);
  EXPECT_NE(id2, id);
  EXPECT_EQ(semVal(id2, USEM_LOCK), 1);
  EXPECT_EQ(semVal(id2, USEM_COUNT), 999);
  EXPECT_EQ(kids.mWait(pid), 0);
  EXPECT_EQ(kids.mWait(helper), 0);
  EXPECT_EQ(uSemClose(id2), 0);
}

}  // namespace
