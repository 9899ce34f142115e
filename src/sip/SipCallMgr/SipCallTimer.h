// The six timers of a call on the process's 100 ms wheel, armed in whole
// seconds. The id of each armed timer is kept in the call row (timer.tmVal,
// by SipCallTimerId), so arming a kind again or cancelling it finds the
// running timer.
//
// A slot is empty (0), armed (a timer of this process), or stale: an id left
// in the row by the previous active process of the cluster, or the id of a
// timer that fired and whose number now serves another timer. A stale id
// must never cancel a timer of this process, so every cancel first reads the
// timer behind the id and checks that its argument (SipCallTimerArg) names
// this call and this kind (isValidTimerId).
//
//   slot    event                                   next
//   empty   sipCallSetTimer                         armed
//   armed   sipCallSetTimer (old one cancelled)     armed, new id
//   armed   cancel confirmed / expiry               empty
//   stale   cancel (not confirmed)                  stale, nothing cancelled
//   stale   sipCallSetTimer                         armed, new id
//
// An expiry becomes the state-machine event 0x22000001 + kind of the call
// its argument names; it does not compare its own id with the slot, and a
// call that is gone drops it.
#ifndef SIPCALLTIMER_H
#define SIPCALLTIMER_H

#include "BkTTm.h"
#include "SipCallCtx.h"
#include "UType.h"

// The argument every call timer carries (the wheel keeps a copy).
struct SipCallTimerArg {
  SipCallId callId;
  SipCallTimerId timerId;
};
static_assert(sizeof(SipCallTimerArg) == 16, "SipCallTimerArg is 16 bytes");

// Arms kind id for expires seconds (a running timer of the kind is
// cancelled first, as sipCallCancelTimer does). The time is computed in 64
// bits; a time the wheel cannot hold is refused by it and logged. uTrue
// when armed; a refusal leaves the slot as the cancel left it.
Boolean sipCallSetTimer(SipCallCtx* pCallCtx, SipCallTimerId id, xui32 expires);
// Cancels kind id, or all six for sipCallTimerId_Max; a slot is cancelled
// and emptied only when isValidTimerId confirms its id.
void sipCallCancelTimer(SipCallCtx* pCallCtx, SipCallTimerId id);
// uTrue when the armed timer tmVal carries the argument {callId, id}.
Boolean isValidTimerId(SipCallId callId, SipCallTimerId id, xui32 tmVal);
// The expiry handler of every call timer.
Boolean sipCallHandleTimer(BkTTm* pTTm);

#endif  // SIPCALLTIMER_H
