// The leg library of a proxied INVITE dialog. One call context ties two
// calls of the call manager: mLegId[LEG_TYPE_term], the call on which the
// initial INVITE reached this node, and mLegId[LEG_TYPE_orig], the call this
// node created towards the next hop (same naming on the originating and the
// terminating side). The call handlers, the call event entry and the
// switch-over act on the legs only through these functions.
//
// Shared contract:
// - World thread only. The context is a row of the shared call table; these
//   functions never replicate it (the handler that changed it does).
// - A bad argument is logged ("%s is NULL", "SipCallId is invalid",
//   "SipMsgId is invalid") and gives uFalse, LEG_TYPE_max, 0 or nothing,
//   with no field changed.
// - A failed call-manager operation never changes the context; the handler
//   decides the release.
// - Every call made here carries the context id (the value, not an
//   address) as its call-manager user pointer.
// - The kept message (mSipEvt) is always the context's own copy: at most one
//   exists, and a newer one replaces (deletes) the older. A handler that
//   hands the kept copy to the call manager forgets it with
//   torqCallClrKeepMsg(ctx, uFalse).
#ifndef TORQCALLLIB_H
#define TORQCALLLIB_H

#include "BcmChrgInfo.h"
#include "BcmEvt.h"
#include "BcmPcscfCTX.h"
#include "CscfComENUM.h"
#include "SipCallTypes.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

// The index whose mLegId is callId (term tested first); LEG_TYPE_max when
// none matches, callId is 0 or the context is null.
B_legType torqCallGetLegType(BcmPCallCTX_* pCallCtx, SipCallId callId);
// The other index of the matching leg; LEG_TYPE_max when none matches.
B_legType torqCallGetOppLegType(BcmPCallCTX_* pCallCtx, SipCallId callId);
// mLegId of the other index of the matching leg; 0 when none matches.
SipCallId torqCallGetOppCallId(BcmPCallCTX_* pCallCtx, SipCallId callId);

// Relays msgId, which arrived on leg callId, onto the opposite leg with the
// call-manager command that fits the message:
//   message                       isInitINVITE   command on the other leg
//   response to CANCEL            either         refused
//   CANCEL request                uTrue          refused
//   INVITE / ACK request          uTrue          sipCallInitiate / sipCallAck
//   INVITE response 1xx/2xx/>=3xx uTrue          Accept / Answer / Reject
//   any other                     uTrue          refused
//   any response                  uFalse         sipCallSubRsp
//   CANCEL / BYE request          uFalse         sipCallCancel / sipCallRelease
//   any other request             uFalse         sipCallSubReq
// uTrue: the message now belongs to the call manager. uFalse (no opposite
// leg, unreadable message, refused, command failed): it stays the caller's.
Boolean torqCallProxy(BcmPCallCTX_* pCallCtx, SipCallId callId, SipMsgId msgId, Boolean isInitINVITE);

// Build the final response statusCode to the leg's INVITE (Reject), a BYE
// (Release) or a CANCEL (Cancel) and hand it to the call manager. Reject and
// Release carry a Reason with the Q.850 cause when q850 is not 0; a CANCEL
// never does. When pMsgId is given it receives a copy made before the
// message is handed on, also when the hand-over then fails: the caller owns
// and deletes that copy. uFalse when the build or the hand-over fails (the
// built message is deleted).
Boolean torqCallReject(SipCallId callId, B_sipStatusCode statusCode, SipMsgId* pMsgId, B_q850Cause q850);
Boolean torqCallRelease(SipCallId callId, SipMsgId* pMsgId, B_q850Cause q850);
Boolean torqCallCancel(SipCallId callId, SipMsgId* pMsgId);
// Answers the leg's pending in-dialog request of method with statusCode
// (sipCallSubRsp); failures are logged at CRIT.
Boolean torqCallSndSubRsp(SipCallId callId, SipMethod method, B_sipStatusCode statusCode);

// Forgets leg legType (term or orig only): when set, the call manager drops
// the call first if termCall (nothing is sent), then mLegId[legType] = 0.
void torqCallTermLeg(BcmPCallCTX_* pCallCtx, B_legType legType, Boolean termCall);

// Keeps a copy of msgId (the caller's message stays the caller's) with its
// leg. A copy kept before is deleted once the new copy exists. uFalse for a
// null context, msgId 0 or a failed copy (the earlier copy then stays).
Boolean torqCallKeepMsg(BcmPCallCTX_* pCallCtx, SipMsgId msgId, B_legType legType);
// The kept message id (0 when none, or for a null context) and, when
// pLegType is given, its leg. The id stays the context's.
void torqCallGetKeepMsg(BcmPCallCTX_* pCallCtx, SipMsgId* pMsgId, B_legType* pLegType);
// Forgets the kept message, deleting it first when doDelMsg; mSipEvt.mLeg
// stays. uFalse only for a null context.
Boolean torqCallClrKeepMsg(BcmPCallCTX_* pCallCtx, Boolean doDelMsg);

// Stamps mCallTime[timeId] with the time of day unless already stamped;
// ids from sipCallTimeId_Max on are ignored.
void torqCallSetTime(BcmPCallCTX_* pCallCtx, SipCallTimeId timeId);

// Ends the context: the call manager drops both legs (nothing sent), the
// kept message is deleted, the context timer cancelled, the context freed.
// The caller must not use the context afterwards.
void torqCallClear(BcmPCallCTX_* pCallCtx);

// Drives the call into the Disconnect PIC of its direction from outside the
// handlers: only for bcmCallEvtId_ReleaseCall and
// bcmCallEvtId_ReleaseCallByOper, and only when the context is not already
// at O_Disconnect or T_Disconnect. The event carries no information.
void torqCallTerminate(BcmPCallCTX_* pCallCtx, BcmEvtId bcmEvtId);

// Creates the outgoing call towards *pTpInfo, sets its user pointer to the
// context id and sends the INVITE msgId on it. uTrue: mLegId[LEG_TYPE_orig]
// holds the new call and the message is the call manager's. uFalse: no call
// is left in the call manager, mLegId[LEG_TYPE_orig] is unchanged and the
// message stays the caller's.
Boolean torqCallInitiate(BcmPCallCTX_* pCallCtx, SipMsgId msgId, SipTpInfo* pTpInfo);

// Sends the call's charging record of that type to CDRM, unless the call's
// closing record already went (mEOC). An ATTEMPT goes to the local host's
// charging instance of the own number; every later record to the instance
// and relay that took the call's last record (mCDRMInstId, mRdmInstId).
// A failed send is tried once more at any instance. After a send that went
// out, mCDRMInstId and mRdmInstId hold where it went, and a STOP or CANCEL
// sets mEOC; a lost record changes nothing. The record carries the call's
// identities, numbers received and sent on, call times, release cause,
// policy abort cause, charging vector and function addresses, the trace job
// when the call is traced, and the SIP details of msgId (0: none). Nothing
// for a null context. Uses the frame's send buffer.
void torqCallSendCDR(BcmPCallCTX_* pCallCtx, B_CallTicketType callticketType, SipMsgId msgId);

#endif  // TORQCALLLIB_H
