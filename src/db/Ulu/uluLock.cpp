/*
 * Allocates and frees the raw storage of one platform mutex; neither call initialises or destroys
 * the mutex itself.
 */
#include "uluLock.h"

#include "acpMem.h"

acp_sint32_t uluLockCreate(acp_thr_mutex_t** aLock) {
  void* sPtr = nullptr;
  if (acpMemAlloc(&sPtr, sizeof(acp_thr_mutex_t)) != 0) {
    *aLock = nullptr;
    return -1;
  }
  *aLock = static_cast<acp_thr_mutex_t*>(sPtr);
  return 0;
}

acp_sint32_t uluLockDestroy(acp_thr_mutex_t* aLock) {
  acpMemFree(aLock);
  return 0;
}
