// The handle locks of the call-level interface.
//
// A call holds its handle's lock from ulnEnter to ulnExit. The lock is a
// hand-off lock (a mutex guarding a held flag, and a condition on which
// acquirers wait) rather than a bare mutex, because a disconnect, end
// transaction or statement free on a connection with FORCE_UNLOCK set
// releases the lock whoever holds it: releasing a pthread mutex held by
// another thread is undefined, releasing a hand-off lock is not.
//
// A connection also has a busy condition (ulnCond): a call that gets the
// lock while another call is still marked busy (possible only after a forced
// release) waits on it until that call leaves. The busy condition works with
// the lock's own mutex, so that leaving (busy mark cleared, waiters woken,
// lock released) is one step no acquirer can come between.
//
// The lock also counts the calls inside (those that passed ulnEnter holding
// it and have not left). A forced release does not make the call it was
// taken from leave: it still uses the connection's link and objects. So a
// forced call (ulnLockEnterCall with aAfterEveryCall) waits until no call on
// the lock is inside before it goes on to free the link or a statement, and
// while a call whose lock was taken by force is inside, no other call takes
// the lock either: the force never lets two calls run at once on one
// connection.
//
// Every function may be called from any thread. Failures of the thread
// library (which happen only for broken objects) stop the process.
#ifndef ULN_LOCK_H
#define ULN_LOCK_H

#include <pthread.h>

#include "acpTypes.h"

struct ulnLock {
  pthread_mutex_t mMutex;     // guards mHeld and mWaiters; held only for a few instructions
  pthread_cond_t mReleased;   // signalled whenever mHeld goes to 0
  acp_bool_t mHeld;
  acp_bool_t mTakenByForce;   // a forced release took the lock from a call still inside
  acp_uint32_t mInside;       // calls inside (ulnLockEnterCall up to their leaving)
  acp_uint32_t mWaiters;      // threads waiting for the lock, the calls inside or a busy mark
};

// The number of threads waiting on aLock (for the lock itself or for a busy
// mark): lets a test know that a call is really parked.
acp_uint32_t ulnLockGetWaiters(ulnLock* aLock);

struct ulnCond {
  pthread_cond_t mCond;  // signalled when a busy mark is cleared
};

// Allocates and initialises a released lock into *aLock: 0, or -1 with
// *aLock NULL. Destroy with ulnLockDestroy (NULL does nothing).
acp_sint32_t ulnLockCreate(ulnLock** aLock);
void ulnLockDestroy(ulnLock* aLock);
// Blocks until the lock is free, then holds it. Counts no call: for short
// holds outside a call (the diagnostic reader, an environment held around a
// connection's free) and for taking back a lock that a call inside gave up
// for a while (fail-over around its callback).
void ulnLockAcquire(ulnLock* aLock);
// Releases the lock; the counterpart of ulnLockAcquire.
void ulnLockRelease(ulnLock* aLock);

// A call's way in: blocks until the lock is free and, with aAfterEveryCall
// or while the lock was taken by force from a call still inside, until no
// call is inside; then holds the lock and counts the call in. One step, so
// no other call comes between the wait and the hold.
void ulnLockEnterCall(ulnLock* aLock, acp_bool_t aAfterEveryCall);
// A call's way out where its handle is gone (or it was refused before it
// marked anything busy): counts the call out and releases the lock.
void ulnLockLeaveCall(ulnLock* aLock);
// FORCE_UNLOCK: releases the lock whoever holds it. When a call is inside,
// the lock is marked as taken by force until the calls inside have left.
void ulnLockForceRelease(ulnLock* aLock);

acp_sint32_t ulnCondCreate(ulnCond** aCond);
void ulnCondDestroy(ulnCond* aCond);

// With aLock held by the caller: while *aBusy differs from aIdle, gives the
// lock up, waits on aCond and takes the lock again. Returns 0, or -1 when the
// wait failed (the lock is then not held and the call counted out).
acp_sint32_t ulnCondWaitWhileBusy(ulnCond* aCond, ulnLock* aLock, const acp_uint32_t* aBusy,
                                  acp_uint32_t aIdle);
// Leaves a call: *aBusy becomes aIdle, aCond (when not NULL) is broadcast and,
// with aRelease (a call that entered with ulnLockEnterCall), the call is
// counted out and the lock released; all under the lock's mutex.
void ulnLockLeave(ulnLock* aLock, ulnCond* aCond, acp_uint32_t* aBusy, acp_uint32_t aIdle,
                  acp_bool_t aRelease);

// Busy marks are read without the lock (by the diagnostic reader and the
// unlocked cancel), so they are accessed atomically.
inline acp_uint32_t ulnBusyLoad(const acp_uint32_t* aBusy) {
  return __atomic_load_n(aBusy, __ATOMIC_ACQUIRE);
}
inline void ulnBusyStore(acp_uint32_t* aBusy, acp_uint32_t aValue) {
  __atomic_store_n(aBusy, aValue, __ATOMIC_RELEASE);
}

#endif  // ULN_LOCK_H
