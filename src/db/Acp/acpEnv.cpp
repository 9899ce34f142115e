// Environment access under the get and set spin locks.
#include "acpEnv.h"

#include <cerrno>
#include <cstdlib>

#include "acpSpinLock.h"

// The process environment array, which acpEnvList walks directly.
extern char** environ;

namespace {

acp_spin_lock_t gEnvGetLock = ACP_SPIN_LOCK_INITIALIZER(-1);
acp_spin_lock_t gEnvSetLock = ACP_SPIN_LOCK_INITIALIZER(-1);

}  // namespace

acp_rc_t acpEnvGet(const acp_char_t* aName, acp_char_t** aValue) {
  if (aName == nullptr || aValue == nullptr) {
    return ACP_RC_EINVAL;
  }
  // Readers take only the get lock. A writer takes it too, so no setenv runs while getenv
  // searches.
  acpSpinLockLock(&gEnvGetLock);
  acp_char_t* sValue = getenv(aName);
  acpSpinLockUnlock(&gEnvGetLock);
  if (sValue == nullptr) {
    return ACP_RC_ENOENT;
  }
  *aValue = sValue;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpEnvSet(const acp_char_t* aName, const acp_char_t* aValue, acp_bool_t aOverwrite) {
  if (aName == nullptr || aValue == nullptr) {
    return ACP_RC_EINVAL;
  }
  // Locks in the header's order, get lock then set lock, so two callers never wait on each other.
  acpSpinLockLock(&gEnvGetLock);
  acpSpinLockLock(&gEnvSetLock);
  const acp_rc_t sRC = setenv(aName, aValue, aOverwrite == ACP_TRUE ? 1 : 0) == 0 ? ACP_RC_SUCCESS : errno;
  acpSpinLockUnlock(&gEnvSetLock);
  acpSpinLockUnlock(&gEnvGetLock);
  return sRC;
}

acp_rc_t acpEnvList(acp_char_t** aEnv, acp_size_t aEnvSize, acp_size_t* aNoEnv) {
  acpSpinLockLock(&gEnvGetLock);
  acp_size_t sCount = 0;
  for (; environ != nullptr && environ[sCount] != nullptr; sCount++) {
    if (aEnv != nullptr && sCount < aEnvSize) {
      aEnv[sCount] = environ[sCount];
    }
  }
  acpSpinLockUnlock(&gEnvGetLock);
  if (aNoEnv != nullptr) *aNoEnv = sCount;
  // Counting continues past aEnvSize. With 5 variables and aEnvSize 3, three pointers are copied,
  // *aNoEnv is 5 and the result is ETRUNC. With aEnv null and aEnvSize 0 it only counts, and
  // returns ETRUNC if any variable exists.
  return sCount > aEnvSize ? ACP_RC_ETRUNC : ACP_RC_SUCCESS;
}
