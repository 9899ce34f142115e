// The portable layer's one-time start.
#include "acpInit.h"

#include "acpSignal.h"
#include "acpSpinLock.h"
#include "acpSys.h"
#include "acpThr.h"

namespace {

acp_thr_once_t gAcpInitControl = ACP_THR_ONCE_INITIALIZER;
acp_rc_t gAcpInitRC = ACP_RC_SUCCESS;

}  // namespace

// The signal call's result is ignored; only the processor query can make the start fail.
void acpInitOnce() {
  (void)acpSignalGetDefaultBlockSet();
  acp_uint32_t sCPUCount = 0;
  const acp_rc_t sRC = acpSysGetCPUCount(&sCPUCount);
  if (sRC != ACP_RC_SUCCESS) {
    gAcpInitRC = sRC;
    return;
  }
  // On one processor a waiter gets spin count 0, since the lock holder cannot run while the waiter
  // spins.
  acpSpinWaitSetDefaultSpinCount(sCPUCount < 2 ? 0 : 1000);
  gAcpInitRC = ACP_RC_SUCCESS;
}

acp_rc_t acpInitialize() {
  acpThrOnce(&gAcpInitControl, acpInitOnce);
  // acpThrOnce returns only after acpInitOnce has finished, so gAcpInitRC holds its final value
  // here.
  return gAcpInitRC;
}

acp_rc_t acpFinalize() { return ACP_RC_SUCCESS; }
