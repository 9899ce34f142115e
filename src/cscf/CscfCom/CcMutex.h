// T_MtxLock: a mutex and a condition meant to lie inside a shared-memory
// record and be taken by several processes of the host.
//
// The layout is part of the segment format: the mutex first (40 bytes), the
// condition at 40, 88 bytes in all; every process mapping the record must
// share the platform's thread-library layout.
//
// Both are process-shared. The mutex is also robust: a process killed while
// holding it must not block every other process of the host, so mLock
// recovers a dead owner's mutex and hands it to the caller (see mLock).
// It is of the default type: a holder must not lock it again.
//
// The object is a plain record (trivially copyable) so that it can be a
// field of a shared-memory record; a copy of an initialised lock is never
// used as a lock: a record in shared memory is initialised in place with
// mInit, and only a process-local object is built by the constructor.
//
// Every operation with a result returns the POSIX result code (0 on success,
// an errno value otherwise) and throws nothing. Log lines name the unit
// "CcMutex" and are written under the APP bit of g_procMask.
//
// States: not initialised --(constructor | mInit)--> free
//         free --(mLock | mTryLock == 0)--> held --(mUnlock)--> free
//         held by a dead process --(mLock: EOWNERDEAD)--> held by the caller
//         not recoverable --(mLock: ENOTRECOVERABLE)--> reinitialised, locked
#ifndef CCMUTEX_H
#define CCMUTEX_H

#include <pthread.h>

#include <cstddef>
#include <type_traits>

class T_MtxLock {
 public:
  // Initialises mutex and condition as mInit does; failures are not reported.
  T_MtxLock();
  // Destroys mutex and condition of a process-local object. Never called on
  // an object in shared memory that other processes may use.
  void mDestroy();

  // Initialises, in place, an object that lies in memory without having been
  // constructed (a record in shared memory): the mutex process-shared and
  // robust, the condition process-shared. Returns the mutex initialisation's
  // result (EBUSY is logged at MIN), or 0 when an attribute object could not
  // be prepared or released (then nothing was initialised).
  int mInit();
  // Takes the mutex. 0: the caller holds it. When the previous owner died
  // holding it, logs a CRIT line, marks the mutex consistent and returns 0:
  // the caller holds it and must unlock it. When the mutex is no longer
  // recoverable, logs CRIT, initialises it again and locks it, returning that
  // lock's result. Any other result is returned unchanged and unlogged; the
  // caller does not hold the mutex then.
  int mLock();
  // 0 when taken, EBUSY when another holder has it (at once, no wait).
  int mTryLock();
  int mUnlock();
  // Waits on the condition; the caller holds the mutex before and after.
  int mWait();
  int mSignal();

  pthread_mutex_t mId;
  pthread_cond_t mCond;

 private:
  int mInitMutex();
};

static_assert(sizeof(T_MtxLock) == 88, "T_MtxLock is 88 bytes");
static_assert(std::is_trivially_copyable<T_MtxLock>::value, "a field of shared-memory records");
static_assert(offsetof(T_MtxLock, mCond) == 40, "the condition follows the 40-byte mutex");

#endif  // CCMUTEX_H
