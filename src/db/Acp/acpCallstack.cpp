// Call-stack capture with backtrace.
#include "acpCallstack.h"

#include <execinfo.h>

acp_rc_t acpCallstackInitFromSC(acp_callstack_t* aCallstack, void* aContext) {
  (void)aContext;
  // backtrace writes at most 128 addresses and returns how many it stored; a negative count is
  // treated as none.
  const int sCount = backtrace(aCallstack->mFrames, static_cast<int>(ACP_CALLSTACK_MAX_FRAMES));
  aCallstack->mNoFrames = sCount < 0 ? 0 : static_cast<acp_uint32_t>(sCount);
  if (aCallstack->mNoFrames > ACP_CALLSTACK_MAX_FRAMES) {
    aCallstack->mNoFrames = ACP_CALLSTACK_MAX_FRAMES;
  }
  // The cursor starts at the innermost frame, so reporting begins with the most recent call.
  aCallstack->mCursor = 0;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpCallstackFinal(acp_callstack_t* aCallstack) {
  (void)aCallstack;
  return ACP_RC_SUCCESS;
}
