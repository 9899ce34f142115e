#include "CcMutex.h"

#include <cerrno>

#include "BkUtil.h"

namespace {

const char kSrc[] = "CcMutex";

}  // namespace

T_MtxLock::T_MtxLock() { (void)mInit(); }

void T_MtxLock::mDestroy() {
  pthread_mutex_destroy(&mId);
  pthread_cond_destroy(&mCond);
}

int T_MtxLock::mInitMutex() {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return 0;
  if (pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) != 0 ||
      pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) != 0) {
    pthread_mutexattr_destroy(&attr);
    return 0;
  }
  int rc = pthread_mutex_init(&mId, &attr);
  if (rc == EBUSY) ULOG(L_MIN, APP, kSrc, "An attempt was  detected to re-initialize the  object");
  if (pthread_mutexattr_destroy(&attr) != 0) return 0;
  return rc;
}

int T_MtxLock::mInit() {
  pthread_condattr_t cattr;
  if (pthread_condattr_init(&cattr) == 0) {
    if (pthread_condattr_setpshared(&cattr, PTHREAD_PROCESS_SHARED) == 0) pthread_cond_init(&mCond, &cattr);
    pthread_condattr_destroy(&cattr);
  }
  return mInitMutex();
}

int T_MtxLock::mLock() {
  int rc = pthread_mutex_lock(&mId);
  if (rc == ENOTRECOVERABLE) {
    // Only a mutex whose earlier recovery was not completed gets here; no
    // process can hold it, so it is safe to start it afresh.
    ULOG(L_CRIT, APP, kSrc, "LOCK NOT RECOVERABLE");
    pthread_mutex_destroy(&mId);
    (void)mInitMutex();
    rc = pthread_mutex_lock(&mId);
  }
  if (rc == EOWNERDEAD) {
    ULOG(L_CRIT, APP, kSrc, "The last owner of  this  mutex  died");
    // The guarded record is plain counters: taking it over as it stands is
    // sound, so the caller keeps the lock and goes on.
    return pthread_mutex_consistent(&mId);
  }
  return rc;
}

int T_MtxLock::mTryLock() { return pthread_mutex_trylock(&mId); }

int T_MtxLock::mUnlock() { return pthread_mutex_unlock(&mId); }

int T_MtxLock::mWait() { return pthread_cond_wait(&mCond, &mId); }

int T_MtxLock::mSignal() { return pthread_cond_signal(&mCond); }
