// Scheduling set-up of a process.
#include "USched.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace {
const char* const kSrc = "USched";
}  // namespace

// A pid of 0 means the calling process. Only priority -20 (high) and 0 (normal) are accepted, and
// type 0 keeps the current policy. The function returns uTrue only after both the policy change
// and the nice step succeed.
Boolean uSetSchedPri(xi32 pid, uSchedAlgorithmType type, xi32 priority) {
  if (pid == 0) pid = static_cast<xi32>(getpid());
  if (pid <= 0) return uFalse;

  // For example, a priority of 10 is refused before anything is changed.
  if (priority != -20 && priority != 0) {
    ULOG(L_MIN, APP, kSrc, "uSetSchedPri] Not Supported Priority(%d)", priority);
    return uFalse;
  }

  const int currPolicy = sched_getscheduler(pid);
  if (currPolicy == -1) {
    ULOG(L_MIN, APP, kSrc, "uSetSchedPri] currPolicy is -1");
    return uFalse;
  }

  int newPolicy;
  switch (static_cast<int>(type)) {
    case 0: newPolicy = currPolicy; break;
    case USCHED_SCHED_FIFO: newPolicy = SCHED_FIFO; break;
    case USCHED_SHCED_RR: newPolicy = SCHED_RR; break;
    case USCHED_SCHED_BATCH: newPolicy = SCHED_BATCH; break;
    case USCHED_SCHED_OTHER: newPolicy = SCHED_OTHER; break;
    default:
      ULOG(L_MIN, APP, kSrc, "uSetSchedPri] type is invalid(%u)", static_cast<unsigned>(type));
      return uFalse;
  }

  const int maxPri = sched_get_priority_max(newPolicy);
  if (maxPri == -1) {
    ULOG(L_MIN, APP, kSrc, "uSetSchedPri] %s() Fail", "sched_get_priority_max");
    return uFalse;
  }
  const int minPri = sched_get_priority_min(newPolicy);
  if (minPri == -1) {
    ULOG(L_MIN, APP, kSrc, "uSetSchedPri] %s() Fail", "sched_get_priority_min");
    return uFalse;
  }
  // The old parameters are kept so that a failed nice step can restore the previous policy.
  struct sched_param oldParam;
  if (sched_getparam(pid, &oldParam) != 0) {
    ULOG(L_MIN, APP, kSrc, "uSetSchedPri] sched_getparam() Fail");
    return uFalse;
  }

  // Real-time policies take the priority from their range; the time-sharing
  // ones have priority 0 and express "high" through the niceness alone.
  struct sched_param newParam;
  memset(&newParam, 0, sizeof(newParam));
  // nice adds this step to the current niceness, so -20 raises the priority by up to 20 and 0
  // leaves it unchanged.
  int niceStep = priority;
  // With a real-time range of 1..99, priority -20 gives 98 and priority 0 gives 1.
  if (newPolicy == SCHED_FIFO || newPolicy == SCHED_RR)
    newParam.sched_priority = (priority == -20) ? maxPri - 1 : minPri;
  else
    newParam.sched_priority = 0;

  ULOG(L_DEB0, APP, kSrc, "uSetSchedPri] PID:%d High Priority:%d, Priority:%d", pid, maxPri, newParam.sched_priority);
  if (sched_setscheduler(pid, newPolicy, &newParam) != 0) {
    ULOG(L_MIN, APP, kSrc, "uSetSchedPri] sched_setscheduler(%d) Fail(%s)", newParam.sched_priority, strerror(errno));
    return uFalse;
  }

  // nice() may legitimately return -1 (the new niceness): only errno tells.
  errno = 0;
  const int niceVal = nice(niceStep);
  if (niceVal == -1 && errno != 0) {
    ULOG(L_MIN, APP, kSrc, "uSetSchedPri] nice(%d) Fail(%s)", niceStep, strerror(errno));
    // This rollback's own result is not checked; the call reports failure either way.
    sched_setscheduler(pid, currPolicy, &oldParam);
    return uFalse;
  }

  ULOG(L_DEB0, APP, kSrc, "uSetShedPri] Old Policy(%d:%d) New Policy(%d:%d), Nice:%d", currPolicy,
       oldParam.sched_priority, newPolicy, newParam.sched_priority, niceVal);
  return uTrue;
}
