// The one timer of a registration binding.
//
// A binding (BcmPBindCTX_) has at most one running timer, named by the
// timing-wheel id in its mTimer (0: none). The binding state machine arms it
// to wait for the UE's authenticated REGISTER after a challenge (reg_await,
// 5 s) and to let a registration lapse when the UE does not refresh it
// (refresh_await, the accepted expiry + 32 s). Expiry removes the binding.
//
// The timer carries the binding id as its user pointer, never the record's
// address: the expiry handler finds the binding by id, so a binding removed
// meanwhile is simply not found. A kept mTimer is touched (cancelled) only
// while the wheel still knows the id and the timer's user pointer is this
// binding's id: an id left over from the former active process, one that
// has fired already or one the wheel reused for another timer is left alone.
//
// The timers live in the process that armed them (the 100 ms wheel of the
// world bound by bkTTmInit); the binding record lives in replicated shared
// memory. World thread only; nothing here locks.
#ifndef TORQREGTIMER_H
#define TORQREGTIMER_H

#include "BcmPcscfCTX.h"
#include "BkTTm.h"
#include "UType.h"

// Purpose of a binding's timer; it names the timer in the log only, both
// kinds are armed and handled alike.
enum TorqRegTimerId : xui32 {
  torqRegTimerId_unknown = 0,
  torqRegTimerId_reg_await = 1,
  torqRegTimerId_refresh_await = 2,
  torqRegTimerId_max = 3
};
// The enumerator's name for 0 to 2, "unknown TorqRegTimerId" otherwise.
const char* STR_TorqRegTimerId(xui32 id);

// Wait for the authenticated REGISTER after a relayed 401/407, seconds.
constexpr xui32 TORQ_REG_AWAIT_SEC = 5;
// Grace added to an accepted expiry before the binding lapses, seconds.
constexpr xui32 TORQ_REFRESH_GRACE_SEC = 32;

// (Re)arms the binding's timer to fire once after `expires` seconds on the
// 100 ms wheel, user pointer = mBindId, handler torqRegHandleTimer; the new
// id goes into mTimer. A timer still the binding's own is cancelled first.
// The duration is computed in 64 bits: any 32-bit expiry arms its full time
// (a time beyond the wheel's reach is refused by the wheel).
// uTrue when armed. uFalse for a NULL binding ("%s is NULL") or expires 0
// ("%s is zero"), the running timer then untouched; uFalse with a FAIL line
// when bkTTmSet refuses (mTimer as the wheel left it, normally 0).
Boolean torqRegSetTimer(BcmPBindCTX_* pBindCtx, TorqRegTimerId id, xui32 expires);

// Cancels the binding's timer when it is still the binding's own and clears
// mTimer; otherwise nothing is cancelled and mTimer keeps its value. NULL
// is logged and ignored.
void torqRegCancelTimer(BcmPBindCTX_* pBindCtx);

// The expiry handler given to the wheel (not called directly): finds the
// binding of the timer's user pointer; tells the load distributor that the
// UE address is gone when it had been told of the registration
// (mNotiReg2Sld); removes the binding (torqRegDelBind, not from the HA
// unload). No SIP message, no policy or registrar message; the state
// machine is not run. uTrue when a binding was removed; uFalse for a NULL
// record, a zero user pointer or a binding that is gone.
Boolean torqRegHandleTimer(BkTTm* pTTm);

#endif  // TORQREGTIMER_H
