// Storage of one platform mutex for the call-level interface. The caller
// initialises it with acpThrMutexCreate after uluLockCreate and destroys the
// mutex (acpThrMutexDestroy) before uluLockDestroy frees the storage.
#ifndef ULU_LOCK_H
#define ULU_LOCK_H

#include "acpThr.h"

// Uninitialised mutex storage into *aLock: 0, or -1 with *aLock NULL when
// the platform has no memory.
acp_sint32_t uluLockCreate(acp_thr_mutex_t** aLock);
// Frees the storage of uluLockCreate (NULL does nothing): always 0.
acp_sint32_t uluLockDestroy(acp_thr_mutex_t* aLock);

#endif  // ULU_LOCK_H
