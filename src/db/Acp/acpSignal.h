// Signal masks and the crash handler of the database client.
//
// The default block set is the mask saved once at the layer's start
// (acpInitialize), before the client starts threads. The crash handler, when
// one is registered, receives the fatal signals 2 (SIGINT), 4, 6, 8, 11, 5,
// 13 (SIGPIPE) and 7 with a captured call stack; it runs on the thread that
// got the signal and must only look at the call stack and return or end the
// process.
#ifndef ACP_SIGNAL_H
#define ACP_SIGNAL_H

#include <csignal>

#include "acpCallstack.h"
#include "acpTypes.h"

enum acp_signal_set_t {
  ACP_SIGNAL_SET_INT = 0,   // SIGINT
  ACP_SIGNAL_SET_PIPE = 1,  // SIGPIPE
  ACP_SIGNAL_SET_MAX = 2
};

// The registered crash handler: the signal number and the call stack of the
// interrupted thread (valid during the call only).
typedef void (*acp_signal_handler_t)(acp_sint32_t aSignal, acp_callstack_t* aCallstack);

// Saves the calling thread's current mask as the default block set.
acp_rc_t acpSignalGetDefaultBlockSet();
// Sets the calling thread's mask to the default block set.
acp_rc_t acpSignalBlockDefault();
// Blocks every signal except SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTRAP and
// SIGBUS in the calling thread.
acp_rc_t acpSignalBlockAll();
// Blocks / unblocks SIGINT or SIGPIPE in the calling thread; another set
// value gives 22.
acp_rc_t acpSignalBlock(acp_signal_set_t aSet);
acp_rc_t acpSignalUnblock(acp_signal_set_t aSet);
// Installs acpSignalExceptionHandler for the eight crash signals (in the
// order 2, 4, 6, 8, 11, 5, 13, 7; flags SA_SIGINFO | SA_RESTART, empty mask),
// or with null restores their default actions. The first failing
// installation stops and its errno is returned; the handler is registered
// only when all eight succeed.
acp_rc_t acpSignalSetExceptionHandler(acp_signal_handler_t aHandler);
// The installed signal action: with a registered handler, captures the call
// stack, calls the handler and releases the call stack; else does nothing.
void acpSignalExceptionHandler(int aSignal, siginfo_t* aInfo, void* aContext);

#endif  // ACP_SIGNAL_H
