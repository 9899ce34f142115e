// System V shared-memory segments.
//
// Thin wrappers over shmget, shmctl, shmat and shmdt. Every segment that is
// created or attached here is also locked into memory (SHM_LOCK) so that
// table accesses never page; a refused lock (no CAP_IPC_LOCK, memlock limit)
// is only logged. Failures give the result -1000 (USHM_FAIL) and a MAJ log
// line; success gives a non-negative segment id, or 0.
#ifndef USHM_H
#define USHM_H

#include <sys/types.h>

#include <cstddef>

#include "UType.h"

// Result of every uShm and uSem function that fails.
constexpr int USHM_FAIL = -1000;

// Id of the existing segment with the key, or -1000. Logs nothing.
int uShmIsExist(key_t key);
// Creates a new segment (fails when the key exists) and locks it; no attach.
int uShmCreate(key_t key, size_t size);
// Creates the segment when absent, or reuses it; locks and attaches it.
// *ptr gets the attach address, null on failure.
int uShmOpen(key_t key, size_t size, void** ptr);
// As uShmOpen, but takes only an existing segment of at least `size` bytes.
int uShmAttach(key_t key, size_t size, void** ptr);
// An existing segment must have exactly `size` bytes (*isShmReuse = uTrue);
// otherwise a new one is created (*isShmReuse = uFalse). Locks and attaches.
int uShmOpenBySize(key_t key, size_t size, void** ptr, Boolean* isShmReuse);
// With baseAddr: attaches the existing segment exactly there, replacing any
// mapping (SHM_REMAP), without a memory lock. Without: as uShmOpen.
int uShmOpenByAddr(key_t key, size_t size, void** ptr, void* baseAddr);
// Detaches the address: 0 or -1000.
int uShmClose(void* ptr);
// Marks the segment for removal (freed after the last detach): 0 or -1000.
int uShmDelete(int id);
// Number of attaches of the segment (shm_nattch), this process's included,
// or -1000 for an id that names no segment.
int uShmAttachCnt(int id);

#endif  // USHM_H
