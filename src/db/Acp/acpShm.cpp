// System V shared-memory wrappers.
#include "acpShm.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "acpErrno.h"

acp_rc_t acpShmCreate(key_t aKey, acp_size_t aSize, acp_uint32_t aPermission) {
  // Only bits of 0666 are accepted: 0644 passes, while 0700 is refused with 22 because 0700 &
  // ~0666 leaves 0100.
  if (aKey == 0 || (aPermission & ~0666U) != 0) {
    return ACP_RC_EINVAL;
  }
  return shmget(aKey, aSize, IPC_CREAT | IPC_EXCL | static_cast<int>(aPermission)) == -1 ? acpLastErrno()
                                                                                        : ACP_RC_SUCCESS;
}

acp_rc_t acpShmDestroy(key_t aKey) {
  if (aKey == 0) {
    return ACP_RC_EINVAL;
  }
  // Size 0 and no IPC_CREAT only look up an existing segment; a missing key fails with shmget's
  // errno.
  const int sID = shmget(aKey, 0, 0600);
  if (sID == -1) {
    return acpLastErrno();
  }
  return shmctl(sID, IPC_RMID, nullptr) == -1 ? acpLastErrno() : ACP_RC_SUCCESS;
}

acp_rc_t acpShmAttach(acp_shm_t* aShm, key_t aKey) {
  // Cleared first, so every failure path leaves mAddr null; mShmID keeps whatever shmget returned.
  aShm->mAddr = nullptr;
  aShm->mShmID = shmget(aKey, 0, 0600);
  if (aShm->mShmID == -1) {
    return acpLastErrno();
  }
  void* sAddr = shmat(aShm->mShmID, nullptr, 0);
  if (sAddr == reinterpret_cast<void*>(-1)) {
    return acpLastErrno();
  }
  struct shmid_ds sStat;
  // The size comes from IPC_STAT; if that fails, the fresh attachment is undone before the errno
  // is returned.
  if (shmctl(aShm->mShmID, IPC_STAT, &sStat) == -1) {
    const acp_rc_t sRC = acpLastErrno();
    (void)shmdt(sAddr);
    return sRC;
  }
  aShm->mAddr = sAddr;
  aShm->mSize = sStat.shm_segsz;
  return ACP_RC_SUCCESS;
}

// mAddr is not reset after detaching.
acp_rc_t acpShmDetach(acp_shm_t* aShm) { return shmdt(aShm->mAddr) == -1 ? acpLastErrno() : ACP_RC_SUCCESS; }
