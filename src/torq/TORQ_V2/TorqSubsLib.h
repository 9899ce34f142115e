// Starting and ending the subscription contexts through which the proxy
// subscribes to the "reg" event of PBX registrations. Callers sit outside
// the subscription machine: the binding state machine, the subscription
// manager's event callback, the reg-event handlers and the switch-over.
//
// Life of a context as seen from here:
//
//   torqSubsInitiate ---> allocated, O_Null --(InitiateSubs run)--> waits for
//                         the routing answer (its id now in the binding)
//                         \-> run ended in O_Disconnect: cleared here, uFalse
//   torqSubsTerminate(ReleaseSubs) ---> run from O_Disconnect (the machine
//                         ends the SIP subscription and the binding's
//                         reference); the context stays allocated
//   torqSubsClear ---> SIP subscription removed, timer cancelled, freed
//
// World thread only. Contexts live in the context store (TorqCtx.h); the
// engine is BcmMain::sInstance->mBcsm[BCSM_TYPE_subs].
#ifndef TORQSUBSLIB_H
#define TORQSUBSLIB_H

#include "BcmChrgInfo.h"
#include "BcmEvt.h"
#include "BcmPcscfCTX.h"
#include "UType.h"

// Starts a subscription to evtPkg for binding bindId: allocates a context on
// the binding's cluster and the own instance, fills it from the binding,
// raises bcmSubsEvtId_InitiateSubs and runs the machine (it goes as far as
// the routing query and waits). uTrue with the context id in *pSubsCtxId
// (when given). uFalse, nothing stored and no context left, for a zero id,
// a null or empty evtPkg, a full table, an unknown binding, a machine
// engine missing, or a run that already ended in O_Disconnect or freed its
// context (the routing query was not sent).
Boolean torqSubsInitiate(xui64 bindId, const char* evtPkg, xui64* pSubsCtxId);

// Ends a subscription from outside its own flow. Only
// bcmSubsEvtId_ReleaseSubs acts: unless the context already stands in
// O_Disconnect the event is raised and the machine runs from O_Disconnect.
// The context stays allocated. Any other event id, or a null context, does
// nothing.
void torqSubsTerminate(BcmPSubsCTX_* pSubsCtx, BcmEvtId evtId);

// Forgets the context's SIP subscription (mLegId = 0); with termSubs the
// subscription manager drops it first (no message is sent). Nothing when
// mLegId is 0; a null context is logged.
void torqSubsTermLeg(BcmPSubsCTX_* pSubsCtx, Boolean termSubs);

// Ends the SIP subscription, cancels the context's timer and frees the
// context. A null context is logged.
void torqSubsClear(BcmPSubsCTX_* pSubsCtx);

// Sends a subscription's charging record to CDRM on the own host and
// instance (relay not specified; once more to any instance when that
// fails): numbers received only, the two transaction times, the release
// cause, ICID, charging function addresses, trace job and the SIP details
// of msgId (0: none). Nothing for a null context; the context is not
// changed. Uses the frame's send buffer.
void torqSubsSendCDR(BcmPSubsCTX_* pSubsCtx, B_CallTicketType callticketType, SipMsgId msgId);

#endif  // TORQSUBSLIB_H
