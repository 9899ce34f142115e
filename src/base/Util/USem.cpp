#include "USem.h"

#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>
#include <cstring>

#include "UShm.h"

namespace {

const char kSrc[] = "USem";

union SemUn {
  int val;
  struct semid_ds* buf;
  unsigned short* array;
};

int sGetVal(int id, int semNum) { return semctl(id, semNum, GETVAL); }

int sSetVal(int id, int semNum, int value) {
  SemUn arg;
  arg.val = value;
  return semctl(id, semNum, SETVAL, arg);
}

// Gives the creation lock back. Used on every failure path after it was
// taken: keeping it would block every other process's create and close for
// as long as this process lives.
void sReleaseCreateLock(int id, const char* func) {
  struct sembuf op = {USEM_CREATE, -1, SEM_UNDO};
  if (semop(id, &op, 1) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<%s> Can't Unlock semop() error(%s)", func, strerror(errno));
  }
}

int sSemOp(int id, short value) {
  struct sembuf op = {USEM_LOCK, value, SEM_UNDO};
  if (semop(id, &op, 1) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<sem_op()> semop() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  return 0;
}

}  // namespace

int uSemCreate(key_t key, int initval) {
  if (key == 0 || key == -1) return USHM_FAIL;

  int id;
  for (;;) {
    id = semget(key, 3, IPC_CREAT | 0666);
    if (id < 0) {
      ULOG(L_MAJ, APP, kSrc, "<uSemCreate()>  semget() error(%s)", strerror(errno));
      return USHM_FAIL;
    }
    // Creation lock: wait for 0 and take it in one step.
    struct sembuf take[2] = {{USEM_CREATE, 0, 0}, {USEM_CREATE, 1, SEM_UNDO}};
    if (semop(id, take, 2) == 0) break;
    // The set was removed between semget and semop (or while waiting): the
    // last holder closed it, so start again with a new set.
    if (errno == EINVAL || errno == EIDRM) continue;
    ULOG(L_MAJ, APP, kSrc, "<uSemCreate()> Can't Lock!! semop() error(%s)", strerror(errno));
    return USHM_FAIL;
  }

  int count = sGetVal(id, USEM_COUNT);
  if (count < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uSemCreate()> Can't Get Value!! semctl() error(%s)", strerror(errno));
    sReleaseCreateLock(id, "uSemCreate()");
    return USHM_FAIL;
  }
  if (count == 0) {
    // A counter of 0 means nobody has initialised the set yet.
    if (sSetVal(id, USEM_LOCK, initval) < 0) {
      ULOG(L_MAJ, APP, kSrc, "<uSemCreate()> Can't Set Value!! semctl(0) error(%s)", strerror(errno));
      sReleaseCreateLock(id, "uSemCreate()");
      return USHM_FAIL;
    }
    if (sSetVal(id, USEM_COUNT, IPC_SEM_MAXPROC_NUM) < 0) {
      ULOG(L_MAJ, APP, kSrc, "<uSemCreate()> Can't Set Value!! semctl(1) error(%s)", strerror(errno));
      sReleaseCreateLock(id, "uSemCreate()");
      return USHM_FAIL;
    }
  }
  struct sembuf done[2] = {{USEM_COUNT, -1, SEM_UNDO}, {USEM_CREATE, -1, SEM_UNDO}};
  if (semop(id, done, 2) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uSemCreate()> Can't End Create!! semop() error(%s)", strerror(errno));
    sReleaseCreateLock(id, "uSemCreate()");
    return USHM_FAIL;
  }
  return id;
}

int uSemOpen(key_t key) {
  if (key == 0 || key == -1) return USHM_FAIL;
  int id = semget(key, 3, 0);
  if (id < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uSemOpen()> semget() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  struct sembuf op = {USEM_COUNT, -1, SEM_UNDO};
  if (semop(id, &op, 1) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uSemOpen()> Can't Open semop() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  return id;
}

int uSemClose(int id) {
  // Take the creation lock and count out in one step.
  struct sembuf out[3] = {{USEM_CREATE, 0, 0}, {USEM_CREATE, 1, SEM_UNDO}, {USEM_COUNT, 1, SEM_UNDO}};
  if (semop(id, out, 3) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uSemClose()> semop() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  int count = sGetVal(id, USEM_COUNT);
  if (count < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uSemClose()> Can't GETVAL semctl() error(%s)", strerror(errno));
    sReleaseCreateLock(id, "uSemClose()");
    return USHM_FAIL;
  }
  if (count > IPC_SEM_MAXPROC_NUM) {
    ULOG(L_MAJ, APP, kSrc, "<uSemClose()> Invalid Stats(semval > IPC_SEM_MAXPROC_NUM");
    sReleaseCreateLock(id, "uSemClose()");
    return USHM_FAIL;
  }
  if (count == IPC_SEM_MAXPROC_NUM) {
    // Nobody else holds the set: remove it (this also drops the lock).
    if (semctl(id, 0, IPC_RMID) < 0) {
      ULOG(L_MAJ, APP, kSrc, "<uSemDelete()> semctl() error(%s)", strerror(errno));
      sReleaseCreateLock(id, "uSemClose()");
      return USHM_FAIL;
    }
    return 0;
  }
  struct sembuf unlock = {USEM_CREATE, -1, SEM_UNDO};
  if (semop(id, &unlock, 1) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uSemClose()> Can't Unlock semop() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  return 0;
}

int uSemDelete(int id) {
  if (semctl(id, 0, IPC_RMID) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uSemDelete()> semctl() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  return 0;
}

int uSemLock(int id) { return sSemOp(id, -1); }

int uSemUnlock(int id) { return sSemOp(id, 1); }
