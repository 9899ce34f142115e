// Spin lock of the database client: a 32-bit lock word (1 free, 0 held)
// taken by one compare-and-swap and released by one atomic exchange, with a
// bounded spin before the waiter sleeps. Used where critical sections are a
// few instructions long (environment access, memory-pool stores). Works
// between the threads of one process; the record may live anywhere.
#ifndef ACP_SPIN_LOCK_H
#define ACP_SPIN_LOCK_H

#include "acpTypes.h"

struct acp_spin_lock_t {
  volatile acp_sint32_t mLock;  // 1 free, 0 held
  acp_sint32_t mSpinCount;      // reads of the word before sleeping; < 0: the default
};

// Static initialiser of a free lock.
#define ACP_SPIN_LOCK_INITIALIZER(aSpinCount) {1, (aSpinCount)}

// Makes the lock free with the given spin count (-1: the process default).
void acpSpinLockInit(acp_spin_lock_t* aLock, acp_sint32_t aSpinCount);
// One compare-and-swap of the word from free to held: ACP_TRUE when taken.
acp_bool_t acpSpinLockTryLock(acp_spin_lock_t* aLock);
// Takes the lock: reads the word up to the spin count until it reads free,
// then tries once; on failure sleeps (200 us, doubling while below 100 ms)
// and starts over. Never fails.
void acpSpinLockLock(acp_spin_lock_t* aLock);
// Releases the lock (atomic exchange of the word to 1).
void acpSpinLockUnlock(acp_spin_lock_t* aLock);
acp_bool_t acpSpinLockIsLocked(const acp_spin_lock_t* aLock);

// Process-wide default spin count: 1000 at start; acpInitialize sets 0 on a
// single-processor machine and 1000 otherwise.
acp_sint32_t acpSpinWaitGetDefaultSpinCount();
void acpSpinWaitSetDefaultSpinCount(acp_sint32_t aSpinCount);

// Sleeps aUsec microseconds by a timed select without descriptors (a signal
// may end it early). The waits of spin locks and run-once use it.
void acpSpinWaitSleep(acp_time_t aUsec);

#endif  // ACP_SPIN_LOCK_H
