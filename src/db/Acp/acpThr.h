// Threads, mutexes, read-write locks and run-once of the database client,
// thin over POSIX threads. Every call returns 0 or the error number that the
// thread library reports.
#ifndef ACP_THR_H
#define ACP_THR_H

#include <pthread.h>

#include "acpTypes.h"

typedef void* (*acp_thr_func_t)(void* aArg);

struct acp_thr_t {
  void* mArg;
  acp_thr_func_t mFunc;
  pthread_t mHandle;
};

struct acp_thr_attr_t {
  pthread_attr_t mAttr;
};

struct acp_thr_mutex_t {
  pthread_mutex_t mMutex;
};

struct acp_thr_rwlock_t {
  pthread_rwlock_t mLock;
};

// Run-once word: 0 not run, 1 running, 2 done. Must start at 0 and must not
// be reset while any thread may use it.
typedef volatile acp_uint32_t acp_thr_once_t;
#define ACP_THR_ONCE_INITIALIZER 0

// Mutex kinds of acpThrMutexCreate.
constexpr acp_sint32_t ACP_THR_MUTEX_DEFAULT = 0;
constexpr acp_sint32_t ACP_THR_MUTEX_ERRORCHECK = 1;
constexpr acp_sint32_t ACP_THR_MUTEX_RECURSIVE = 2;

// Runs aFunc exactly once per once word: the first caller runs it and marks
// the word done; callers that arrive meanwhile sleep-poll (200 us doubling
// while below 50 ms, then 100 ms) until it is done. Returns when aFunc has
// completed in some thread.
void acpThrOnce(acp_thr_once_t* aOnce, void (*aFunc)(void));

// Attributes for acpThrCreate: create before use, destroy after.
acp_rc_t acpThrAttrCreate(acp_thr_attr_t* aAttr);
acp_rc_t acpThrAttrDestroy(acp_thr_attr_t* aAttr);

// Starts a thread running aFunc(aArg) (aAttr null: default attributes). On
// success aThr holds the function and argument and is joined with
// acpThrJoin.
acp_rc_t acpThrCreate(acp_thr_t* aThr, acp_thr_attr_t* aAttr, acp_thr_func_t aFunc, void* aArg);
// Waits for the thread's end; its return value goes to *aResult (when not
// null).
acp_rc_t acpThrJoin(acp_thr_t* aThr, void** aResult);
// The calling thread's identifier (the thread handle as a number).
acp_uint64_t acpThrGetSelfID();

// aFlag ACP_THR_MUTEX_DEFAULT, _ERRORCHECK or _RECURSIVE; any other flag
// gives 22. Returns the initialisation's result.
acp_rc_t acpThrMutexCreate(acp_thr_mutex_t* aMutex, acp_sint32_t aFlag);
acp_rc_t acpThrMutexDestroy(acp_thr_mutex_t* aMutex);
acp_rc_t acpThrMutexLock(acp_thr_mutex_t* aMutex);
// 16 (EBUSY) when another holder has it.
acp_rc_t acpThrMutexTryLock(acp_thr_mutex_t* aMutex);
acp_rc_t acpThrMutexUnlock(acp_thr_mutex_t* aMutex);

acp_rc_t acpThrRwlockCreate(acp_thr_rwlock_t* aLock);
acp_rc_t acpThrRwlockDestroy(acp_thr_rwlock_t* aLock);
acp_rc_t acpThrRwlockLockRead(acp_thr_rwlock_t* aLock);
acp_rc_t acpThrRwlockLockWrite(acp_thr_rwlock_t* aLock);
acp_rc_t acpThrRwlockUnlock(acp_thr_rwlock_t* aLock);

#endif  // ACP_THR_H
