// The point-in-call handlers of an originating call (BCSM_TYPE_call,
// direction BCSM_DIR_originate, slots O_* of g_CallPicFunc): an INVITE
// dialog that a UE or an IP-PBX registered here starts. mLegId[LEG_TYPE_term]
// is the UE's leg, mLegId[LEG_TYPE_orig] the leg this node opens towards the
// next hop.
//
//   PIC              entered by / waits for                  leaves to
//   O_Null           bcmCallEvtId_Initiated (the INVITE)     O_AuthAttempt; O_Disconnect (422,
//                                                            INVITE not kept, another event)
//   O_AuthAttempt    transition                              O_AnalyzeNumber; O_Disconnect (403)
//   O_AnalyzeNumber  transition                              O_SelectRoute
//   O_SelectRoute    routing answer (5 s), then the ALG's    O_SendCall; O_Abandon (CANCEL);
//                    answer to the offer (5 s)               O_Disconnect (routing, 403, 503, ALG)
//   O_SendCall       the next hop's answers; the ALG's       O_Alerting (1xx), O_Active (2xx),
//                    answer to a 183/2xx                     O_Abandon (CANCEL), O_Disconnect
//   O_Alerting       more 1xx, PRACK/UPDATE, the policy      O_Active (2xx), O_Abandon,
//                    answer (3 s) to a held 183, the ALG     O_Disconnect (reject, time-out,
//                                                            failed relay, policy release)
//   O_Active         ACK, in-dialog traffic, BYE, policy     O_Disconnect
//                    answers to held messages
//   O_Abandon        the next hop's answer to the CANCEL     O_Disconnect
//   O_Disconnect     transition (or torqCallTerminate);      context freed (torqCallClear) once
//                    both legs' Terminated, the session      both legs are gone and no session
//                    termination answer (3 s)                termination is outstanding
//
// A failing handler sets the release cause once (the first cause wins),
// marks the legs to end (mRelTermLeg: the UE's, mRelOrigLeg: the next
// hop's) and moves to O_Disconnect, which ends the policy session, rejects,
// cancels or releases the marked legs with that cause, and writes the
// closing charging record.
//
// Messages: a call-manager event's message is the stack's and lives during
// the run only, so what is relayed is a copy (the copy becomes the call
// manager's). A message held for the policy block or the media gateway is
// the context's kept copy (torqCallKeepMsg); relaying it hands it on.
//
// World thread only, inside BcmBcsm runs; the routing query is built in the
// process's one IPC send buffer and sent in the same step.
#ifndef TORQORIGCALLPIC_H
#define TORQORIGCALLPIC_H

#include "BcmEvt.h"
#include "BcmNrcMsg.h"
#include "BcmPcscfCTX.h"
#include "BcmType.h"
#include "CscfComType.h"
#include "SipMsgTypes.h"
#include "UType.h"

void torqCall_O_Null(BcsmEvent_* event);
void torqCall_O_AuthAttempt(BcsmEvent_* event);
void torqCall_O_AnalyzeNumber(BcsmEvent_* event);
void torqCall_O_SelectRoute(BcsmEvent_* event);
void torqCall_O_SendCall(BcsmEvent_* event);
void torqCall_O_Alerting(BcsmEvent_* event);
void torqCall_O_Active(BcsmEvent_* event);
void torqCall_O_Abandon(BcsmEvent_* event);
void torqCall_O_Disconnect(BcsmEvent_* event);

// The routing request of a call (NrcReq_p_routing), built zeroed in the
// shared IPC message g_IpcMsg from the context and its kept INVITE and
// sent to the routing controller; the caller starts the routing timer.
// uFalse (a line says which step) for a null context, no IPC message, a
// Service-Route that does not decode or has another host type, or a refused
// send.
Boolean torqNrcSndRqTran(BcmPCallCTX_* pCallCtx);
// Applies a routing answer to a call: TodoNrc_routeTo with a next-hop IP
// copies the answer's flags and changed addresses into mNrcRslt, sets
// mIsNrcQuery and copies the incoming, outgoing and transit-routing
// addresses and the two report flags (uTrue). uFalse for a null answer, a
// route without IP, an unknown outcome, and TodoNrc_fail (whose failure
// code, unless FC_none, becomes the release cause with location 2 nrc).
Boolean torqNrcProcRsTran(BcmPCallCTX_* pCallCtx, const CSCF_Tran_RS* pRsTranMsg);

// --- Helpers both call directions use.

// The Q.850 cause of msgId's Reason header; 16 (normal clearing) when it
// has none or msgId is 0.
B_q850Cause torqCallQ850OfMsg(SipMsgId msgId);
// The cause of a final error answer statusCode (msgId, received on leg):
// with a Q.850 Reason the status and that cause with location 1 cdUser;
// without one the status with its table values, location 1 by the leg.
// Writes only when the call has no cause yet.
void torqCallSetRejectCause(BcmPCallCTX_* pCallCtx, SipMsgId msgId, xui16 statusCode, B_legType leg);
// Answers a policy abort or release request (the event bcmEvtId says which
// of the four, Rx or SBI) with resultCode and the request's number. uFalse
// for another event or a refused send.
Boolean torqCallAnswerQmRequest(BcmPCallCTX_* pCallCtx, BcmEvtId bcmEvtId, CscfRxResultCode resultCode,
                                xui32 seqNum);
// sdp completes the pending offer: kept as the call's answer, no offer
// pending any more.
void torqCallTakeAnswerSdp(BcmPCallCTX_* pCallCtx, const char* sdp);
// The SDP of an early PRACK or UPDATE (or its 2xx): the answer to the
// pending offer (torqCallTakeAnswerSdp), else a new offer.
void torqCallTakeEarlySdp(BcmPCallCTX_* pCallCtx, const char* sdp);

#endif  // TORQORIGCALLPIC_H
