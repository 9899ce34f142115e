// Scheduling set-up of a process.
#ifndef USCHED_H
#define USCHED_H

#include "UType.h"

// 0 keeps the current policy.
enum uSchedAlgorithmType {
  USCHED_SCHED_FIFO = 1,
  USCHED_SHCED_RR = 2,
  USCHED_SCHED_BATCH = 3,
  USCHED_SCHED_OTHER = 4
};

// Sets the policy and priority of process `pid` (0: the calling process).
// `priority` -20 is high (real-time maximum - 1 and niceness lowered by 20),
// 0 normal; other values are refused.
Boolean uSetSchedPri(xi32 pid, uSchedAlgorithmType type, xi32 priority);

#endif  // USCHED_H
