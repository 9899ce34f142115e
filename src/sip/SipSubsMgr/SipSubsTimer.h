// Subscription timers on the timing-wheel service: five one-shot timers per
// subscription, their ids kept in the row (timer.tmVal), started, cancelled
// and turned into timer events of the state machine at expiry.
//
//   timer            role        duration      expiry event
//   Subs_refresh     subscriber  (2 E) / 3 s   sipSubsTimerEvt_Subs_refresh
//   Refresh_await    notifier    E s           sipSubsTimerEvt_Refresh_await_expired
//   Term_await       both        10 s          sipSubsTimerEvt_Term_await_expired
//   Auth_await       notifier    5 s           sipSubsTimerEvt_Auth_await_expired
//   Notify_await     notifier    10 ms         sipSubsTimerEvt_Notify_await
//
// Seconds run on the 100 ms wheel, milliseconds on the 10 ms wheel (made by
// whoever starts the process's timers). A row lives in shared memory, so a
// stored id may come from a process that no longer runs it, or name a timer
// the service has since given to someone else: an id is cancelled only when
// the live timer behind it carries this subscription's argument.
//
// Event thread only; the expiry runs the state machine synchronously.
#ifndef SIPSUBSTIMER_H
#define SIPSUBSTIMER_H

#include "BkTTm.h"
#include "SipSubsTypes.h"

// Durations of the fixed timers.
constexpr xui32 SIP_SUBS_TERM_AWAIT_SEC = 10;
constexpr xui32 SIP_SUBS_AUTH_AWAIT_SEC = 5;
constexpr xui32 SIP_SUBS_NOTIFY_AWAIT_MSEC = 10;

// The 16 bytes every subscription timer carries.
struct SipSubsTimerArg {
  SipSubsId subsId;
  SipSubsTimerId timerId;
};
static_assert(sizeof(SipSubsTimerArg) == 16, "SipSubsTimerArg is 16 bytes");

// (Re)starts timer id of the row for `expires` seconds (100 ms wheel) or
// milliseconds (10 ms wheel): a running one is cancelled first; the refresh
// timers of a "refer" row start nothing (uTrue). uFalse, nothing started,
// for a null row, 0, an id of 5 or more, or a refusal of the service (also
// a time beyond the wheel's reach); logged.
Boolean sipSubsSetTimer(SipSubsCtx* pSubsCtx, SipSubsTimerId id, xui32 expires);
Boolean sipSubsSetTimer_MSec(SipSubsCtx* pSubsCtx, SipSubsTimerId id, xui32 expires);
// Stops timer id, or all five for sipSubsTimerId_Max: each stored id that
// is still this subscription's timer is cancelled and cleared; any other
// stored id is left as it is. uFalse only for a null row.
Boolean sipSubsCancelTimer(SipSubsCtx* pSubsCtx, SipSubsTimerId id);
// The callback of every subscription timer: clears the row's entry and runs
// the timer's event. uFalse for a record without argument, an expiry whose
// subscription is gone, or an unknown timer id.
Boolean sipSubsHandleTimer(BkTTm* pTTm);

// The refresh time of a granted Expires: (2 E) / 3 seconds, in 64 bits.
inline xui32 sipSubsRefreshTime(xui32 expires) {
  return static_cast<xui32>((2ull * expires) / 3ull);
}

#endif  // SIPSUBSTIMER_H
