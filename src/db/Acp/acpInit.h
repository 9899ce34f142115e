// One-time start of the portable layer, called by the client layers when
// they start (any thread, any number of times).
#ifndef ACP_INIT_H
#define ACP_INIT_H

#include "acpTypes.h"

// Runs acpInitOnce exactly once per process (other callers wait for it) and
// returns the result it stored.
acp_rc_t acpInitialize();
// Saves the default signal block set and sets the default spin count from
// the processor count (0 on one processor, 1000 otherwise); stores 0 or the
// processor query's error.
void acpInitOnce();
// Returns 0; nothing is undone.
acp_rc_t acpFinalize();

#endif  // ACP_INIT_H
