// Process-wide attachment of the IPC link's shared-memory segment.
#include "cmbShm.h"

#include <cerrno>

// Key 0 stays until the IPC link sets the server's key. cmbShmAttach uses whatever value is here.
key_t gIpcShmKey = 0;
// Id -1 and a null address mark the state with nothing attached.
acp_shm_t gIpcShm = {-1, nullptr, 0};
void* gIpcShmBuffer = nullptr;
acp_thr_mutex_t gIpcMutex;
acp_bool_t gIpcMutexInit = ACP_FALSE;
cmbShmInfo gIpcShmInfo = {0, 0};

// The flag makes repeated calls after a success return at once, without creating a second mutex.
ACI_RC cmbShmInitializeStatic() {
  if (gIpcMutexInit == ACP_TRUE) {
    return ACI_SUCCESS;
  }
  const acp_rc_t sRC = acpThrMutexCreate(&gIpcMutex, ACP_THR_MUTEX_DEFAULT);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    return ACI_FAILURE;
  }
  gIpcMutexInit = ACP_TRUE;
  return ACI_SUCCESS;
}

ACI_RC cmbShmFinalizeStatic() {
  if (gIpcMutexInit == ACP_TRUE) {
    const acp_rc_t sRC = acpThrMutexDestroy(&gIpcMutex);
    if (sRC != ACP_RC_SUCCESS) {
      errno = sRC;
      return ACI_FAILURE;
    }
    gIpcMutexInit = ACP_FALSE;
  }
  return ACI_SUCCESS;
}

// A non-null gIpcShmBuffer serves as the attached mark, so a second attach does nothing. On
// failure the buffer stays null.
ACI_RC cmbShmAttach() {
  if (gIpcShmBuffer != nullptr) {
    return ACI_SUCCESS;
  }
  const acp_rc_t sRC = acpShmAttach(&gIpcShm, gIpcShmKey);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    return ACI_FAILURE;
  }
  gIpcShmBuffer = gIpcShm.mAddr;
  return ACI_SUCCESS;
}

// The detach result is ignored. Clearing both addresses lets a later cmbShmAttach attach again.
ACI_RC cmbShmDetach() {
  if (gIpcShmBuffer != nullptr) {
    (void)acpShmDetach(&gIpcShm);
    gIpcShm.mAddr = nullptr;
    gIpcShmBuffer = nullptr;
  }
  return ACI_SUCCESS;
}
