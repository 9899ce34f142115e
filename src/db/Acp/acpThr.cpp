// Threads, mutexes, read-write locks and run-once.
#include "acpThr.h"

#include "acpSpinLock.h"

namespace {

// The three states of the once word; it only moves forward, from 0 to 1 to 2.
constexpr acp_uint32_t ONCE_INIT = 0;
constexpr acp_uint32_t ONCE_RUNNING = 1;
constexpr acp_uint32_t ONCE_DONE = 2;

// Wait steps in microseconds: 200, 400, ..., 25600, 51200, then 100000 on every later round.
constexpr acp_time_t ONCE_SLEEP_FIRST = 200;
constexpr acp_time_t ONCE_SLEEP_DOUBLE_BELOW = 50000;
constexpr acp_time_t ONCE_SLEEP_LATER = 100000;

inline acp_uint32_t sOnceState(acp_thr_once_t* aOnce) {
  // The acquire load pairs with the release store of DONE, so a caller that sees DONE also sees
  // everything aFunc wrote.
  return __atomic_load_n(aOnce, __ATOMIC_ACQUIRE);
}

}  // namespace

void acpThrOnce(acp_thr_once_t* aOnce, void (*aFunc)(void)) {
  // Fast path: once the word is done, no write to it is made.
  if (sOnceState(aOnce) == ONCE_DONE) {
    return;
  }
  acp_uint32_t sExpected = ONCE_INIT;
  // Only one caller can move the word from INIT to RUNNING, and that caller alone runs aFunc.
  if (__atomic_compare_exchange_n(aOnce, &sExpected, ONCE_RUNNING, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    aFunc();
    __atomic_store_n(aOnce, ONCE_DONE, __ATOMIC_RELEASE);
    return;
  }
  acp_time_t sSleep = ONCE_SLEEP_FIRST;
  while (sOnceState(aOnce) != ONCE_DONE) {
    // The other callers poll with sleeps rather than blocking, because the word carries no list of
    // waiters.
    acpSpinWaitSleep(sSleep);
    if (sSleep < ONCE_SLEEP_DOUBLE_BELOW) {
      sSleep *= 2;
    } else {
      sSleep = ONCE_SLEEP_LATER;
    }
  }
}

acp_rc_t acpThrAttrCreate(acp_thr_attr_t* aAttr) { return pthread_attr_init(&aAttr->mAttr); }

acp_rc_t acpThrAttrDestroy(acp_thr_attr_t* aAttr) { return pthread_attr_destroy(&aAttr->mAttr); }

// aThr is written only after a successful start, so on failure it keeps its earlier contents.
acp_rc_t acpThrCreate(acp_thr_t* aThr, acp_thr_attr_t* aAttr, acp_thr_func_t aFunc, void* aArg) {
  pthread_t sHandle;
  const acp_rc_t sRC =
      pthread_create(&sHandle, aAttr == nullptr ? nullptr : &aAttr->mAttr, aFunc, aArg);
  if (sRC == 0) {
    aThr->mHandle = sHandle;
    aThr->mFunc = aFunc;
    aThr->mArg = aArg;
  }
  return sRC;
}

acp_rc_t acpThrJoin(acp_thr_t* aThr, void** aResult) {
  return pthread_join(aThr->mHandle, aResult);
}

acp_uint64_t acpThrGetSelfID() { return static_cast<acp_uint64_t>(pthread_self()); }

acp_rc_t acpThrMutexCreate(acp_thr_mutex_t* aMutex, acp_sint32_t aFlag) {
  int sType;
  switch (aFlag) {
    case ACP_THR_MUTEX_DEFAULT:
      // The default kind passes no attributes.
      return pthread_mutex_init(&aMutex->mMutex, nullptr);
    case ACP_THR_MUTEX_ERRORCHECK:
      sType = PTHREAD_MUTEX_ERRORCHECK;
      break;
    case ACP_THR_MUTEX_RECURSIVE:
      sType = PTHREAD_MUTEX_RECURSIVE;
      break;
    default:
      return ACP_RC_EINVAL;
  }
  // Other kinds go through a temporary attribute object, which is destroyed on every path once
  // initialised; a failure of its initialisation is returned directly.
  pthread_mutexattr_t sAttr;
  acp_rc_t sRC = pthread_mutexattr_init(&sAttr);
  if (sRC != 0) return sRC;
  sRC = pthread_mutexattr_settype(&sAttr, sType);
  if (sRC == 0) {
    sRC = pthread_mutex_init(&aMutex->mMutex, &sAttr);
  }
  (void)pthread_mutexattr_destroy(&sAttr);
  return sRC;
}

acp_rc_t acpThrMutexDestroy(acp_thr_mutex_t* aMutex) { return pthread_mutex_destroy(&aMutex->mMutex); }
acp_rc_t acpThrMutexLock(acp_thr_mutex_t* aMutex) { return pthread_mutex_lock(&aMutex->mMutex); }
acp_rc_t acpThrMutexTryLock(acp_thr_mutex_t* aMutex) { return pthread_mutex_trylock(&aMutex->mMutex); }
acp_rc_t acpThrMutexUnlock(acp_thr_mutex_t* aMutex) { return pthread_mutex_unlock(&aMutex->mMutex); }

acp_rc_t acpThrRwlockCreate(acp_thr_rwlock_t* aLock) { return pthread_rwlock_init(&aLock->mLock, nullptr); }
acp_rc_t acpThrRwlockDestroy(acp_thr_rwlock_t* aLock) { return pthread_rwlock_destroy(&aLock->mLock); }
acp_rc_t acpThrRwlockLockRead(acp_thr_rwlock_t* aLock) { return pthread_rwlock_rdlock(&aLock->mLock); }
acp_rc_t acpThrRwlockLockWrite(acp_thr_rwlock_t* aLock) { return pthread_rwlock_wrlock(&aLock->mLock); }
acp_rc_t acpThrRwlockUnlock(acp_thr_rwlock_t* aLock) { return pthread_rwlock_unlock(&aLock->mLock); }
