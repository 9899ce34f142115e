// The subscription state machine: its event codes, its event record and the
// dispatcher. Three sources feed it: the dialog-layer callbacks
// (SipSubsDlg.h: received messages and two transaction events), the
// commands of the sipSubs interface (SipSubsApi.h) and the timers
// (SipSubsTimer.h). The tables, the shared and default handlers live in
// SipSubsBsm.cpp, the subscriber's handlers in SipSubsBsmSubs.cpp and the
// notifier's in SipSubsBsmNtfy.cpp.
#ifndef SIPSUBSBSM_H
#define SIPSUBSBSM_H

#include "SipEvt.h"
#include "SipSubsTypes.h"

// Event ids carry their source in the top byte: 0x00 a SipEvt (received
// message or transaction event), 0x31 a command, 0x32 a timer.
constexpr xui32 SIP_SUBS_EVT_KIND_MASK = 0xFF000000u;
constexpr xui32 SIP_SUBS_EVT_KIND_CMD = 0x31000000u;
constexpr xui32 SIP_SUBS_EVT_KIND_TIMER = 0x32000000u;
// The wildcard of the tables; never an event.
constexpr xui32 SIP_SUBS_BSM_ANY_EVT = 0x12340000u;

enum SipSubsCmdEvt : xui32 {
  sipSubsCmdEvt_Unknown = 0x31000000,
  sipSubsCmdEvt_Subscribe = 0x31000001,
  sipSubsCmdEvt_Unsubscribe = 0x31000002,
  sipSubsCmdEvt_AcceptNotify = 0x31000003,
  sipSubsCmdEvt_RejectNotify = 0x31000004,
  sipSubsCmdEvt_Accept = 0x31000005,
  sipSubsCmdEvt_Reject = 0x31000006,
  sipSubsCmdEvt_Notify = 0x31000007,
  sipSubsCmdEvt_ReqAuth = 0x31000008,
  sipSubsCmdEvt_Max = 0x31000009,
};

// Timer id n expires as 0x32000001 + n.
enum SipSubsTimerEvt : xui32 {
  sipSubsTimerEvt_Unknown = 0x32000000,
  sipSubsTimerEvt_Subs_refresh = 0x32000001,
  sipSubsTimerEvt_Refresh_await_expired = 0x32000002,
  sipSubsTimerEvt_Term_await_expired = 0x32000003,
  sipSubsTimerEvt_Auth_await_expired = 0x32000004,
  sipSubsTimerEvt_Notify_await = 0x32000005,
  sipSubsTimerEvt_Max = 0x32000006,
};

// One event; built zeroed on the caller's stack, lives for one dispatch.
struct SipSubsBsmEvt {
  xui32 evtId;          // SipEvt, SipSubsCmdEvt or SipSubsTimerEvt
  SipMsgId msgId;       // received message; message to send (commands)
  SipDlgId dlgId;       // of a received message or transaction event; 0 otherwise
  SipTpInfo* pTpInfo;   // addressing of a received message, else null
  SipMethod method;     // of the request, the answered request or the timed-out transaction
  SipRspCls rspCls;     // 0 for a request
  xui16 rspCode;        // 0 for a request
  char* pEncMsg;        // received text, only passed upward
  xui32 encMsgLen;
  SipSubsEvt subsEvt;   // the upward event the handler chose; evtId 0: none
  SipRtn rslt;          // a command's result
};

// Runs one event on the subscription (both pointers valid). The table of
// the row's type names the one handler for its state and the event; then
// the dispatcher logs a state change, queues the row for the standby when
// the old or new state is Subscribed, delivers the handler's upward event
// and ends the subscription once it is terminating with nothing awaited
// (Terminated to the user, row removed). Upward events are delivered inside
// this call. On return the row may be gone (its subsId 0): the caller must
// not use it. A command's result is left in evt->rslt.
void sipSubsBSM(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);

// Text of an event id: the command, timer or SipEvt enumerator name, or
// "unknown_SipSubsCdmEvt", "unknown_SipSubsTimerEvt", "unknown_SipEvt".
const char* STR_SipSubsBsmEvt(xui32 evtId);

// Writes unsubsRsn while it is still Unknown (the first reason stays).
void sipSubsSetUnsubsRsn(SipSubsCtx* pSubsCtx, SipSubsUnsubsRsn rsn);

// Maps of received Subscription-State values into the user's enums.
SipSubsStateVal sipSubsMapSubState(xui32 subStateVal);
SipSubsEventRsnVal sipSubsMapEvtRsn(xui32 eventReasonValue);

#endif  // SIPSUBSBSM_H
