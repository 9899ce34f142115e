// Building the subscription's messages: an in-dialog request or response
// from the dialog layer, completed with the subscription's own headers
// through the message model. Event and Subscription-State go in as typed
// values, Expires, Min-Expires, Allow-Events, Accept and
// P-Asserted-Identity as raw text; every value goes in front of the values
// already there (the last added is sent first).
//
// Nothing here sends: the caller does (SipSubsDlg.h, or the application
// after a command of SipSubsApi.h). A builder that fails after the dialog
// layer made the message deletes it again, except for a failed
// P-Asserted-Identity, which leaves the request without it. The raw values
// are formatted in process-lifetime buffers of their adders: event thread
// only.
#ifndef SIPSUBSMSG_H
#define SIPSUBSMSG_H

#include "SipSubsTypes.h"

// A request of the row's role (notifier: NOTIFY; subscriber: SUBSCRIBE or
// REFER) on its dialog, with
//   SUBSCRIBE  Event, Allow-Events, Accept (when set), Expires (the row's),
//              P-Asserted-Identity (when set)
//   REFER, NOTIFY  Event, Allow-Events.
Boolean sipSubsMsgMakeRequest(SipSubsCtx* pSubsCtx, SipMethod method, SipMsgId* pReqMsgId);
// A response of the row's role (notifier: to SUBSCRIBE or REFER; subscriber:
// to NOTIFY) on the dialog's pending request, with
//   SUBSCRIBE/REFER 200  Expires (the row's), Allow-Events
//                   423  Min-Expires (the row's own minimum)
//                   489  Allow-Events
//   NOTIFY 200, 489      Allow-Events
//   other codes          nothing.
Boolean sipSubsMsgMakeResponse(SipSubsCtx* pSubsCtx, SipMethod method, xui16 rspCode, SipMsgId* pRspMsgId);

// The adders; each refuses a null row, a row with subsId 0 and message 0.
// Subscription-State on a NOTIFY request only: active and pending carry the
// seconds left to the row's expireTime (0 when it has passed; none while
// unknown), terminated a reason (1 to 6 required) and a retry-after when
// not 0. Never deletes the message.
Boolean sipSubsMsgAddSubsStateHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId, SipSubsStateVal state,
                                  SipSubsEventRsnVal rsn, xui32 retryAfter);
// Event: the row's package, with ";id=" unless its event id is "null".
Boolean sipSubsMsgAddEventHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId);
// Allow-Events: the manager's package list.
Boolean sipSubsMsgAddAllowEventsHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId);
// Accept: the row's, nothing (uTrue) when it has none.
Boolean sipSubsMsgAddAcceptHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId);
Boolean sipSubsMsgAddExpiresHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId, xui32 expires);
Boolean sipSubsMsgAddMinExpiresHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId, xui32 expires);
Boolean sipSubsMsgAddPAssertedIdentityHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId, const char* paid);

// Value maps of the Subscription-State adder; a value outside the enum gives
// uFalse.
Boolean sipSubsGetStateValue(SipSubsStateVal state, SipSubStateVal* pVal);
Boolean sipSubsGetEvtRsnValue(SipSubsEventRsnVal rsn, SipEventReasonValue* pVal);

// Readers of received messages shared by the handlers.
// The first "Expires" value read as atol does (leading digits, sign), cut
// to 32 bits; -1 when the header is missing.
xi32 sipSubsGetExpires(SipMsgId msgId);
// Every readable "Allow-Events" value joined with ",", cut to bufLen - 1.
void sipSubsJoinAllowEvents(SipMsgId msgId, char* buf, xui32 bufLen);
// Request-URI, canonical From and To URIs (no port) of a request into the
// row; failures logged, fields left as they were.
void sipSubsReadUris(SipSubsCtx* pSubsCtx, SipMsgId msgId);

#endif  // SIPSUBSMSG_H
