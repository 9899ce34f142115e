// Signal masks and the crash handler.
#include "acpSignal.h"

#include <execinfo.h>
#include <pthread.h>

#include <cerrno>

namespace {

// Filled only by acpSignalGetDefaultBlockSet; acpSignalBlockDefault replaces the calling thread's
// whole mask with it.
sigset_t gDefaultBlockSet;
// Read from the signal handler: published with an atomic store.
acp_signal_handler_t gExceptionHandler = nullptr;

// The order matters to acpSignalSetExceptionHandler: installation stops at the first failure, and
// entries before it keep their new action.
const int CRASH_SIGNALS[] = {SIGINT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTRAP, SIGPIPE, SIGBUS};

acp_rc_t sSetMask(int aHow, int aSignal) {
  sigset_t sSet;
  sigemptyset(&sSet);
  sigaddset(&sSet, aSignal);
  return pthread_sigmask(aHow, &sSet, nullptr);
}

// Maps the set value to its signal. Any other value, ACP_SIGNAL_SET_MAX included, gives 0, which
// both callers turn into 22.
int sSignalOf(acp_signal_set_t aSet) {
  switch (aSet) {
    case ACP_SIGNAL_SET_INT:
      return SIGINT;
    case ACP_SIGNAL_SET_PIPE:
      return SIGPIPE;
    default:
      return 0;
  }
}

}  // namespace

acp_rc_t acpSignalGetDefaultBlockSet() { return pthread_sigmask(SIG_SETMASK, nullptr, &gDefaultBlockSet); }

acp_rc_t acpSignalBlockDefault() { return pthread_sigmask(SIG_SETMASK, &gDefaultBlockSet, nullptr); }

// The synchronous fault signals stay deliverable, so a crash in this thread still reaches the
// installed action; SIGINT and SIGPIPE are blocked with the rest. The result is pthread_sigmask's
// error number, 0 on success.
acp_rc_t acpSignalBlockAll() {
  sigset_t sSet;
  sigfillset(&sSet);
  sigdelset(&sSet, SIGILL);
  sigdelset(&sSet, SIGABRT);
  sigdelset(&sSet, SIGFPE);
  sigdelset(&sSet, SIGSEGV);
  sigdelset(&sSet, SIGTRAP);
  sigdelset(&sSet, SIGBUS);
  return pthread_sigmask(SIG_BLOCK, &sSet, nullptr);
}

acp_rc_t acpSignalBlock(acp_signal_set_t aSet) {
  const int sSignal = sSignalOf(aSet);
  return sSignal == 0 ? ACP_RC_EINVAL : sSetMask(SIG_BLOCK, sSignal);
}

acp_rc_t acpSignalUnblock(acp_signal_set_t aSet) {
  const int sSignal = sSignalOf(aSet);
  return sSignal == 0 ? ACP_RC_EINVAL : sSetMask(SIG_UNBLOCK, sSignal);
}

acp_rc_t acpSignalSetExceptionHandler(acp_signal_handler_t aHandler) {
  if (aHandler != nullptr) {
    // The first backtrace loads the unwinder; do it now rather than inside a
    // crash.
    void* sFrame[1];
    (void)backtrace(sFrame, 1);
  }
  struct sigaction sAction = {};
  sigemptyset(&sAction.sa_mask);
  if (aHandler != nullptr) {
    sAction.sa_sigaction = acpSignalExceptionHandler;
    sAction.sa_flags = SA_SIGINFO | SA_RESTART;
  } else {
    sAction.sa_handler = SIG_DFL;
    sAction.sa_flags = SA_RESTART;
  }
  for (const int sSignal : CRASH_SIGNALS) {
    if (sigaction(sSignal, &sAction, nullptr) != 0) {
      return errno;
    }
  }
  // Published only after all eight installations succeed, with release order paired with the
  // handler's acquire load. Until then the signal action sees the previous value and does nothing
  // while it is null.
  __atomic_store_n(&gExceptionHandler, aHandler, __ATOMIC_RELEASE);
  return ACP_RC_SUCCESS;
}

void acpSignalExceptionHandler(int aSignal, siginfo_t* aInfo, void* aContext) {
  (void)aInfo;
  const acp_signal_handler_t sHandler = __atomic_load_n(&gExceptionHandler, __ATOMIC_ACQUIRE);
  if (sHandler == nullptr) {
    return;
  }
  acp_callstack_t sCallstack;
  (void)acpCallstackInitFromSC(&sCallstack, aContext);
  sHandler(aSignal, &sCallstack);
  (void)acpCallstackFinal(&sCallstack);
}
