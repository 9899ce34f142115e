// System V semaphore sets used as a lock between the processes of a host.
//
// A set has three semaphores: 0 is the lock (set to the creator's initial
// value, 1 for a mutex), 1 counts the holders down from IPC_SEM_MAXPROC_NUM
// (1000 means nobody holds the set), 2 is the creation lock (taken by waiting
// for 0 and adding 1 in one operation). Every change is made with SEM_UNDO,
// so the kernel gives back what a process still holds when it ends. The
// first uSemCreate initialises the set, the last uSemClose removes it.
// Failures give -1000 and a MAJ log line.
#ifndef USEM_H
#define USEM_H

#include <sys/types.h>

#include "UType.h"

// Value of the process counter when nobody holds the set.
constexpr int IPC_SEM_MAXPROC_NUM = 1000;

// Semaphore numbers of a set.
constexpr unsigned short USEM_LOCK = 0;
constexpr unsigned short USEM_COUNT = 1;
constexpr unsigned short USEM_CREATE = 2;

// Gets or creates the set and counts this process in; the first process sets
// the lock to `initval`. Set id, or -1000 (key 0 and -1 without a log line).
int uSemCreate(key_t key, int initval);
// Counts this process in on an existing set. Set id or -1000.
int uSemOpen(key_t key);
// Counts this process out; the last holder removes the set. 0 or -1000.
int uSemClose(int id);
// Removes the set. 0 or -1000.
int uSemDelete(int id);
// Takes (waits while the value is 0) and releases the lock. 0 or -1000.
int uSemLock(int id);
int uSemUnlock(int id);

#endif  // USEM_H
