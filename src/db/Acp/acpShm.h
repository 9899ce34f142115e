// System V shared memory of the database client (the IPC link's channel
// buffers). Thin wrappers; results are 0 or the errno of the failing call,
// 22 for refused arguments.
#ifndef ACP_SHM_H
#define ACP_SHM_H

#include <sys/types.h>

#include "acpTypes.h"

struct acp_shm_t {
  acp_sint32_t mShmID;  // the segment id (-1 when not found)
  void* mAddr;          // attach address; null when not attached
  acp_size_t mSize;     // segment size as the system reports it
};

// Creates a new segment of aKey (not 0) with aPermission (bits of 0666
// only): IPC_CREAT | IPC_EXCL, so an existing key fails with 17.
acp_rc_t acpShmCreate(key_t aKey, acp_size_t aSize, acp_uint32_t aPermission);
// Removes the segment of aKey (not 0).
acp_rc_t acpShmDestroy(key_t aKey);
// Finds and attaches the segment of aKey and fills mSize. On failure nothing
// stays attached (mAddr null).
acp_rc_t acpShmAttach(acp_shm_t* aShm, key_t aKey);
acp_rc_t acpShmDetach(acp_shm_t* aShm);

#endif  // ACP_SHM_H
