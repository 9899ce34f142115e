// Helpers shared by the transaction machines and timer handlers (private to
// src/sip/SipCom).
#ifndef SIPTRSPRIV_H
#define SIPTRSPRIV_H

#include "SipTrsEntity.h"

// Resends the transaction's kept text untraced (result not examined) and
// raises *retrans when given.
void sipTrsResend(SipTrs* trs, Boolean* retrans);
// The machine's "no action" line: fmt takes state number, state name,
// "Request" or "Response" and the status code.
void sipTrsNoAction(const char* fmt, SipTrs* trs, SipMsgType type, xui32 code);
// The transaction of an expired timer with its id of `type` cleared; null
// (after "SipTrs::<name>] sGetTimeInfo fail") when it is gone.
SipTrs* sipTrsExpired(BkTTm* pTtm, SipTrsTimerType type, const char* name);
// Reports an event to the user (nothing when deletion is pending) and says
// whether the transaction is still there afterwards.
bool sipTrsReportAndSurvive(SipTrs* trs, SipTrsEvent event);
// Response classes as the machines see them.
enum SipTrsRspKind { sipTrsRspKind_Prov, sipTrsRspKind_2xx, sipTrsRspKind_Final, sipTrsRspKind_Other };
// 100..199 provisional, 200..299 2xx, 300..699 final failure, else other.
SipTrsRspKind sipTrsRspKind(xui32 code);

#endif  // SIPTRSPRIV_H
