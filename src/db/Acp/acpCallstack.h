// Call stacks of the portable layer: the return addresses of a thread,
// captured (for instance by the crash handler of acpSignal) for later
// printing. Capturing allocates nothing and may run in a signal handler.
#ifndef ACP_CALLSTACK_H
#define ACP_CALLSTACK_H

#include "acpTypes.h"

constexpr acp_uint32_t ACP_CALLSTACK_MAX_FRAMES = 128;

struct acp_callstack_t {
  void** mFP;                               // not set by a capture
  void* mPC;                                // not set by a capture
  void* mFrames[ACP_CALLSTACK_MAX_FRAMES];  // return addresses, innermost first
  acp_uint32_t mCursor;                     // next entry of mFrames to report
  acp_uint32_t mNoFrames;                   // valid entries, at most 128
};

// Captures the calling thread's return addresses (at most 128) into
// mFrames, sets mNoFrames to their number and mCursor to 0. aContext (the
// signal context) is not used: in a signal handler the capture runs on the
// interrupted thread's stack and includes the handler frames. Returns 0.
acp_rc_t acpCallstackInitFromSC(acp_callstack_t* aCallstack, void* aContext);
// Nothing to release; returns 0.
acp_rc_t acpCallstackFinal(acp_callstack_t* aCallstack);

#endif  // ACP_CALLSTACK_H
