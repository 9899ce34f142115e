// Spin lock and the process-wide spin count.
#include "acpSpinLock.h"

#include <sys/select.h>

#include "acpAtomic.h"

namespace {

// Read and written atomically; a lock with a negative mSpinCount reads it again on every round of
// acpSpinLockLock.
volatile acp_sint32_t gAcpSpinWaitDefaultSpinCount = 1000;

constexpr acp_time_t SPIN_SLEEP_FIRST = 200;
constexpr acp_time_t SPIN_SLEEP_DOUBLE_BELOW = 100000;

}  // namespace

// Splits microseconds into the form select needs: 2500000 gives 2 s and 500000 us.
void acpSpinWaitSleep(acp_time_t aUsec) {
  struct timeval sTimeout;
  sTimeout.tv_sec = aUsec / 1000000;
  sTimeout.tv_usec = aUsec % 1000000;
  (void)select(0, nullptr, nullptr, nullptr, &sTimeout);
}

acp_sint32_t acpSpinWaitGetDefaultSpinCount() { return acpAtomicGet32(&gAcpSpinWaitDefaultSpinCount); }

void acpSpinWaitSetDefaultSpinCount(acp_sint32_t aSpinCount) {
  (void)acpAtomicSet32(&gAcpSpinWaitDefaultSpinCount, aSpinCount);
}

void acpSpinLockInit(acp_spin_lock_t* aLock, acp_sint32_t aSpinCount) {
  aLock->mSpinCount = aSpinCount;
  // A release store, so other threads see the lock free only after its spin count is in place.
  acpAtomicSetRelease32(&aLock->mLock, 1);
}

acp_bool_t acpSpinLockTryLock(acp_spin_lock_t* aLock) {
  return acpAtomicCas32(&aLock->mLock, 0, 1) == 1 ? ACP_TRUE : ACP_FALSE;
}

void acpSpinLockLock(acp_spin_lock_t* aLock) {
  // Sleeps grow as 200, 400, ... 51200, 102400 us and then stay at 102400, since doubling stops
  // once the value reaches 100000.
  acp_time_t sSleep = SPIN_SLEEP_FIRST;
  for (;;) {
    const acp_sint32_t sSpinCount =
        aLock->mSpinCount < 0 ? acpSpinWaitGetDefaultSpinCount() : aLock->mSpinCount;
    for (acp_sint32_t i = 0; i < sSpinCount; i++) {
      // The spin only reads the word, so waiters do not keep writing it; reading it free ends the
      // spin early.
      if (acpAtomicGet32(&aLock->mLock) == 1) {
        break;
      }
    }
    // Tried also after a spin count of 0, so a single-processor process
    // still gets the lock.
    if (acpSpinLockTryLock(aLock) == ACP_TRUE) {
      return;
    }
    acpSpinWaitSleep(sSleep);
    if (sSleep < SPIN_SLEEP_DOUBLE_BELOW) {
      sSleep *= 2;
    }
  }
}

void acpSpinLockUnlock(acp_spin_lock_t* aLock) { (void)acpAtomicSet32(&aLock->mLock, 1); }

acp_bool_t acpSpinLockIsLocked(const acp_spin_lock_t* aLock) {
  return acpAtomicGet32(&aLock->mLock) == 0 ? ACP_TRUE : ACP_FALSE;
}
