// The two one-shot timers of a binding on the 100 ms wheel: reg_await (the
// credentials after a challenge, 5 s) and refresh_await (the refresh before
// expiry). An expiry becomes a timer event of the binding state machine.
//
// A running timer's id is kept in the binding (reg_await_timer,
// refresh_await_timer; 0 = none) from the set until it is cancelled or
// expires (cleared by the callback before the event runs, so a handler that
// starts a new one keeps the new id). Binding rows are in shared memory and
// survive a switch-over, timers do not: an id read from a replicated row
// may name another timer of this process, so a cancel first checks that
// the timer's argument names this binding and kind (isValidTimerId).
//
// Durations are seconds; their milliseconds are formed in 64 bits, so no
// expiry wraps. Single thread: callbacks run from the event loop.
#ifndef SIPREGTIMER_H
#define SIPREGTIMER_H

#include "BkTTm.h"
#include "SipRegTypes.h"
#include "UType.h"

// (Re)starts one kind (reg_await or refresh_await) for `expires` seconds; a
// running timer of that kind is cancelled first. uFalse for a null binding,
// 0 seconds, another kind or a refused set (the binding then has no timer
// of that kind).
Boolean sipRegSetTimer(SipRegBindCtx* pBinding, SipRegTimerId timerId, xui32 expires);
// Stops one kind, or both with sipRegTimerId_all. A stored id that does not
// name this binding's timer of that kind is left alone.
void sipRegCancelTimer(SipRegBindCtx* pBinding, SipRegTimerId timerId);
// The expiry callback given to the timer service.
Boolean sipRegHandleTimer(BkTTm* pTTm);
// Text of a timer kind.
const char* STR_SipRegTimerId(SipRegTimerId timerId);

#endif  // SIPREGTIMER_H
