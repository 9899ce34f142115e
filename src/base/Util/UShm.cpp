/*
 * Wraps System V shared-memory calls, each failure giving USHM_FAIL and a log line. The attaching
 * functions share one path: sStart clears errno and the caller's pointer, shmget finds or creates
 * the id under that function's own rule, sLockMem tries SHM_LOCK, and sAttach maps the segment and
 * fills *ptr. uShmCreate stops after the lock and never maps. uShmClose, uShmDelete and
 * uShmAttachCnt work on an address or id obtained earlier.
 */
#include "UShm.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

namespace {

const char kSrc[] = "UShm";

// shmat reports failure with (void*)-1, not null, so every attach compares against this value.
void* const kShmatFail = reinterpret_cast<void*>(-1);

// Memory lock of a segment: a refusal is logged with the caller's text.
void sLockMem(int id, const char* failText) {
  // A refused lock changes nothing for the caller: the segment stays usable and the attach goes
  // ahead.
  if (shmctl(id, SHM_LOCK, nullptr) < 0) {
    ULOG(L_MAJ, APP, kSrc, "%s error(%s)", failText, strerror(errno));
  }
}

// Attach at a system-chosen address; a failure gives -1000 and a null *ptr.
int sAttach(int id, void** ptr) {
  // A null address lets the kernel choose where to map, and flag 0 maps read-write.
  void* addr = shmat(id, nullptr, 0);
  if (addr == kShmatFail) {
    *ptr = nullptr;
    return USHM_FAIL;
  }
  *ptr = addr;
  return id;
}

// Every attaching function starts from errno 0 and a null result address.
Boolean sStart(void** ptr, const char* func) {
  errno = 0;
  if (ptr == nullptr) {
    ULOG(L_MAJ, APP, kSrc, "<%s> ptr is NULL", func);
    return uFalse;
  }
  *ptr = nullptr;
  return uTrue;
}

}  // namespace

// Size 0 and no flags only look the key up and never create, so any existing size matches.
int uShmIsExist(key_t key) {
  int id = shmget(key, 0, 0);
  return id < 0 ? USHM_FAIL : id;
}

int uShmCreate(key_t key, size_t size) {
  // IPC_EXCL makes shmget fail when the key already exists, so a success means this call made a
  // new, zero-filled segment.
  int id = shmget(key, size, IPC_CREAT | IPC_EXCL | 0777);
  if (id < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uShmCreate()> shmget() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  sLockMem(id, "<uShmCreate() shmctl(SHM_LOCK)");
  return id;
}

int uShmOpen(key_t key, size_t size, void** ptr) {
  if (!sStart(ptr, "uShmOpen()")) return USHM_FAIL;
  // Without IPC_EXCL an existing segment is reused, but shmget fails when that segment is smaller
  // than `size`.
  int id = shmget(key, size, IPC_CREAT | 0777);
  if (id < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uShmOpen()> shmget() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  sLockMem(id, "<uShmOpen() shmctl(SHM_LOCK)");
  return sAttach(id, ptr);
}

int uShmAttach(key_t key, size_t size, void** ptr) {
  if (!sStart(ptr, "uShmAttach()")) return USHM_FAIL;
  // Without IPC_CREAT a missing key fails (ENOENT), which is what a waiting reader retries on.
  int id = shmget(key, size, 0777);
  if (id < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uShmAttach(key=%x)> shmget() error(%s)", static_cast<unsigned>(key),
         strerror(errno));
    return USHM_FAIL;
  }
  sLockMem(id, "<uShmAttach() shmctl(SHM_LOCK)");
  return sAttach(id, ptr);
}

int uShmOpenBySize(key_t key, size_t size, void** ptr, Boolean* isShmReuse) {
  if (!sStart(ptr, "uShmOpenBySize()")) return USHM_FAIL;
  if (isShmReuse == nullptr) {
    ULOG(L_MAJ, APP, kSrc, "<uShmOpenBySize()> isShmReuse is NULL");
    return USHM_FAIL;
  }
  // The lookup ignores size so the existing segment can be compared exactly; only a missing key
  // reaches the creating branch.
  int id = shmget(key, 0, 0);
  if (id >= 0) {
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) < 0) {
      ULOG(L_MAJ, APP, kSrc, "<uShmOpenBySize()> shmctl() error(%s): id(%d) key(%d)", strerror(errno), id,
           static_cast<int>(key));
      return USHM_FAIL;
    }
    // Example: an existing 4096-byte segment asked for as 8192 bytes fails here and is left
    // untouched.
    if (ds.shm_segsz != size) {
      ULOG(L_MAJ, APP, kSrc, "<uShmOpenBySize()> shm size error: request size(%d) != current size(%d)",
           static_cast<int>(size), static_cast<int>(ds.shm_segsz));
      return USHM_FAIL;
    }
    *isShmReuse = uTrue;
  } else {
    id = shmget(key, size, IPC_CREAT | 0777);
    if (id < 0) {
      ULOG(L_MAJ, APP, kSrc, "<uShmOpenBySize()> shmget() error(%s)", strerror(errno));
      return USHM_FAIL;
    }
    *isShmReuse = uFalse;
  }
  sLockMem(id, "<uShmOpenBySize() shmctl(SHM_LOCK)");
  return sAttach(id, ptr);
}

int uShmOpenByAddr(key_t key, size_t size, void** ptr, void* baseAddr) {
  if (!sStart(ptr, "uShmOpenByAddr()")) return USHM_FAIL;
  int id;
  void* addr;
  if (baseAddr != nullptr) {
    // With a base address the segment must already exist; this branch never creates.
    id = shmget(key, 0, 0);
    if (id < 0) {
      ULOG(L_MAJ, APP, kSrc, "<uShmOpen()> shmget() error(%s)", strerror(errno));
      return USHM_FAIL;
    }
    ULOG(L_MAJ, APP, kSrc, "<uShmOpenByAddr(id=%d)> Try baseAddr(%p)", id, baseAddr);
    // SHM_REMAP replaces whatever is mapped at baseAddr; shmat refuses an address that is not
    // page-aligned.
    addr = shmat(id, baseAddr, SHM_REMAP);
    if (addr == kShmatFail) {
      ULOG(L_MAJ, APP, kSrc, "<uShmOpenByAddr()> shmat() error(%s)", strerror(errno));
      return USHM_FAIL;
    }
    ULOG(L_MAJ, APP, kSrc, "<uShmOpenByAddr(id=%d key=%x)> attach(%p) <--(%p)", id, static_cast<unsigned>(key),
         addr, baseAddr);
  } else {
    id = shmget(key, size, IPC_CREAT | 0777);
    if (id < 0) {
      ULOG(L_MAJ, APP, kSrc, "<uShmOpenByAddr()> shmget() error(%s)", strerror(errno));
      return USHM_FAIL;
    }
    // Only this branch locks; the base-address branch attaches without SHM_LOCK.
    sLockMem(id, "<uShmOpen() shmctl(SHM_LOCK)");
    ULOG(L_MAJ, APP, kSrc, "<uShmOpenByAddr(id=%d)>", id);
    addr = shmat(id, nullptr, 0);
    if (addr == kShmatFail) {
      ULOG(L_MAJ, APP, kSrc, "<uShmOpenByAddr()> shmat() error(%s)", strerror(errno));
      return USHM_FAIL;
    }
    ULOG(L_MAJ, APP, kSrc, "<uShmOpenByAddr(id=%d key=%x)> attach(%p)", id, static_cast<unsigned>(key), addr);
  }
  *ptr = addr;
  return id;
}

int uShmClose(void* ptr) {
  // shmdt takes the attach address, not the id; the segment itself stays.
  if (shmdt(ptr) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uShmClose()> shmdt() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  return 0;
}

int uShmDelete(int id) {
  // IPC_RMID frees the segment only after the last process detaches.
  if (shmctl(id, IPC_RMID, nullptr) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uShmDelete()> shmctl() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  return 0;
}

int uShmAttachCnt(int id) {
  struct shmid_ds ds;
  if (shmctl(id, IPC_STAT, &ds) < 0) {
    ULOG(L_MAJ, APP, kSrc, "<uShmAttachCnt()> shmctl() error(%s)", strerror(errno));
    return USHM_FAIL;
  }
  return static_cast<int>(ds.shm_nattch);
}
