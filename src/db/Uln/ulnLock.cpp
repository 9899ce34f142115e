// Hand-off lock and busy condition: see ulnLock.h.
#include "ulnLock.h"

#include "aceAssert.h"
#include "acpMem.h"

namespace {

// A nonzero result from the thread library stops the process with the given condition text. The
// source path and the line passed are those of this helper, not those of its caller.
void sCheck(int aRc, const acp_char_t* aWhat) {
  if (aRc != 0) {
    aceAssert(aWhat, "src/ul/uln/ulnLock", __LINE__);
  }
}

// With the lock's mutex: a call leaves and gives the lock up; the last call
// out ends a forced take-over. Every waiter looks again (the lock is free,
// and the calls inside are fewer).
void sCountOutAndRelease(ulnLock* aLock) {
  // mInside is unsigned, so the guard keeps a release with no call counted in from wrapping the
  // count to its maximum.
  if (aLock->mInside > 0) {
    aLock->mInside--;
  }
  // Example: a call A was inside when its lock was forced away (mInside 1, mTakenByForce true). A
  // leaves, the count drops to 0 and the flag clears, so a waiting ulnLockEnterCall can pass.
  if (aLock->mInside == 0) {
    aLock->mTakenByForce = ACP_FALSE;
  }
  aLock->mHeld = ACP_FALSE;
  // Broadcast rather than signal, because waiters test different conditions (a free lock only, or
  // no call inside as well). A single wake could reach one that cannot go on and strand the rest.
  pthread_cond_broadcast(&aLock->mReleased);
}

}  // namespace

acp_sint32_t ulnLockCreate(ulnLock** aLock) {
  *aLock = nullptr;
  void* sBlock = nullptr;
  if (acpMemAlloc(&sBlock, sizeof(ulnLock)) != ACP_RC_SUCCESS) {
    return -1;
  }
  ulnLock* sLock = static_cast<ulnLock*>(sBlock);
  // The block from acpMemAlloc is raw memory, so the mutex and condition are initialised before
  // any field is used. Each failure undoes only what was already set up.
  if (pthread_mutex_init(&sLock->mMutex, nullptr) != 0) {
    acpMemFree(sLock);
    return -1;
  }
  if (pthread_cond_init(&sLock->mReleased, nullptr) != 0) {
    pthread_mutex_destroy(&sLock->mMutex);
    acpMemFree(sLock);
    return -1;
  }
  sLock->mHeld = ACP_FALSE;
  sLock->mTakenByForce = ACP_FALSE;
  sLock->mInside = 0;
  sLock->mWaiters = 0;
  *aLock = sLock;
  return 0;
}

void ulnLockDestroy(ulnLock* aLock) {
  if (aLock == nullptr) {
    return;
  }
  pthread_cond_destroy(&aLock->mReleased);
  pthread_mutex_destroy(&aLock->mMutex);
  acpMemFree(aLock);
}

void ulnLockAcquire(ulnLock* aLock) {
  sCheck(pthread_mutex_lock(&aLock->mMutex), "pthread_mutex_lock(&aLock->mMutex) == 0");
  // The count goes up and down under the mutex, so ulnLockGetWaiters sees a thread only while it
  // sits in pthread_cond_wait.
  aLock->mWaiters++;
  // A loop, not a single test: after a broadcast another thread may take the lock first, and waits
  // may wake spuriously.
  while (aLock->mHeld == ACP_TRUE) {
    sCheck(pthread_cond_wait(&aLock->mReleased, &aLock->mMutex), "pthread_cond_wait() == 0");
  }
  aLock->mWaiters--;
  aLock->mHeld = ACP_TRUE;
  sCheck(pthread_mutex_unlock(&aLock->mMutex), "pthread_mutex_unlock(&aLock->mMutex) == 0");
}

void ulnLockEnterCall(ulnLock* aLock, acp_bool_t aAfterEveryCall) {
  sCheck(pthread_mutex_lock(&aLock->mMutex), "pthread_mutex_lock(&aLock->mMutex) == 0");
  aLock->mWaiters++;
  // A normal call waits while a call taken by force is inside. A call with aAfterEveryCall waits
  // for every call inside to leave, even when the lock is free.
  while (aLock->mHeld == ACP_TRUE ||
         (aLock->mInside > 0 && (aAfterEveryCall == ACP_TRUE || aLock->mTakenByForce == ACP_TRUE))) {
    sCheck(pthread_cond_wait(&aLock->mReleased, &aLock->mMutex), "pthread_cond_wait() == 0");
  }
  aLock->mWaiters--;
  aLock->mHeld = ACP_TRUE;
  // Counted in before the mutex is released, so the next ulnLockEnterCall already sees this call
  // inside.
  aLock->mInside++;
  sCheck(pthread_mutex_unlock(&aLock->mMutex), "pthread_mutex_unlock(&aLock->mMutex) == 0");
}

void ulnLockLeaveCall(ulnLock* aLock) {
  sCheck(pthread_mutex_lock(&aLock->mMutex), "pthread_mutex_lock(&aLock->mMutex) == 0");
  sCountOutAndRelease(aLock);
  sCheck(pthread_mutex_unlock(&aLock->mMutex), "pthread_mutex_unlock(&aLock->mMutex) == 0");
}

void ulnLockForceRelease(ulnLock* aLock) {
  sCheck(pthread_mutex_lock(&aLock->mMutex), "pthread_mutex_lock(&aLock->mMutex) == 0");
  // The mark is set only when a call is inside and the lock is held. Forcing a free lock, or one
  // held with no call counted, just releases it.
  if (aLock->mInside > 0 && aLock->mHeld == ACP_TRUE) {
    aLock->mTakenByForce = ACP_TRUE;
  }
  // mInside is left as it is: the call the lock was taken from still counts as inside until it
  // leaves.
  aLock->mHeld = ACP_FALSE;
  pthread_cond_broadcast(&aLock->mReleased);
  sCheck(pthread_mutex_unlock(&aLock->mMutex), "pthread_mutex_unlock(&aLock->mMutex) == 0");
}

acp_uint32_t ulnLockGetWaiters(ulnLock* aLock) {
  sCheck(pthread_mutex_lock(&aLock->mMutex), "pthread_mutex_lock(&aLock->mMutex) == 0");
  acp_uint32_t sWaiters = aLock->mWaiters;
  sCheck(pthread_mutex_unlock(&aLock->mMutex), "pthread_mutex_unlock(&aLock->mMutex) == 0");
  return sWaiters;
}

// Unlike sCountOutAndRelease, this leaves mInside and mTakenByForce alone.
void ulnLockRelease(ulnLock* aLock) {
  sCheck(pthread_mutex_lock(&aLock->mMutex), "pthread_mutex_lock(&aLock->mMutex) == 0");
  aLock->mHeld = ACP_FALSE;
  pthread_cond_broadcast(&aLock->mReleased);
  sCheck(pthread_mutex_unlock(&aLock->mMutex), "pthread_mutex_unlock(&aLock->mMutex) == 0");
}

acp_sint32_t ulnCondCreate(ulnCond** aCond) {
  *aCond = nullptr;
  void* sBlock = nullptr;
  if (acpMemAlloc(&sBlock, sizeof(ulnCond)) != ACP_RC_SUCCESS) {
    return -1;
  }
  ulnCond* sCond = static_cast<ulnCond*>(sBlock);
  if (pthread_cond_init(&sCond->mCond, nullptr) != 0) {
    acpMemFree(sCond);
    return -1;
  }
  *aCond = sCond;
  return 0;
}

void ulnCondDestroy(ulnCond* aCond) {
  if (aCond == nullptr) {
    return;
  }
  pthread_cond_destroy(&aCond->mCond);
  acpMemFree(aCond);
}

acp_sint32_t ulnCondWaitWhileBusy(ulnCond* aCond, ulnLock* aLock, const acp_uint32_t* aBusy,
                                  acp_uint32_t aIdle) {
  sCheck(pthread_mutex_lock(&aLock->mMutex), "pthread_mutex_lock(&aLock->mMutex) == 0");
  // The busy mark is read under the lock's mutex, and ulnLockLeave clears it and broadcasts under
  // the same mutex. So a clear cannot fall between this test and the wait.
  while (ulnBusyLoad(aBusy) != aIdle) {
    // Give the lock up for the duration of the wait, as a mutex-based
    // condition wait would.
    aLock->mHeld = ACP_FALSE;
    // Wakes lock waiters so that another call, possibly the busy one, can take the lock while this
    // one waits. mInside is kept, so this call stays counted inside.
    pthread_cond_broadcast(&aLock->mReleased);
    aLock->mWaiters++;
    if (pthread_cond_wait(&aCond->mCond, &aLock->mMutex) != 0) {
      aLock->mWaiters--;
      // On failure the call is also counted out and the lock released, so the caller must not
      // leave it again.
      sCountOutAndRelease(aLock);
      pthread_mutex_unlock(&aLock->mMutex);
      return -1;
    }
    // Once woken, the lock given up above may belong to someone else, so it is taken back like
    // ulnLockAcquire. The busy mark is then tested again.
    while (aLock->mHeld == ACP_TRUE) {
      sCheck(pthread_cond_wait(&aLock->mReleased, &aLock->mMutex), "pthread_cond_wait() == 0");
    }
    aLock->mWaiters--;
    aLock->mHeld = ACP_TRUE;
  }
  sCheck(pthread_mutex_unlock(&aLock->mMutex), "pthread_mutex_unlock(&aLock->mMutex) == 0");
  return 0;
}

void ulnLockLeave(ulnLock* aLock, ulnCond* aCond, acp_uint32_t* aBusy, acp_uint32_t aIdle,
                  acp_bool_t aRelease) {
  sCheck(pthread_mutex_lock(&aLock->mMutex), "pthread_mutex_lock(&aLock->mMutex) == 0");
  // The busy mark is stored before the broadcast and under the mutex, so a woken
  // ulnCondWaitWhileBusy sees the idle value on its next test.
  ulnBusyStore(aBusy, aIdle);
  if (aCond != nullptr) {
    pthread_cond_broadcast(&aCond->mCond);
  }
  // Without aRelease, the lock stays held and the count of calls inside is unchanged.
  if (aRelease == ACP_TRUE) {
    sCountOutAndRelease(aLock);
  }
  sCheck(pthread_mutex_unlock(&aLock->mMutex), "pthread_mutex_unlock(&aLock->mMutex) == 0");
}
