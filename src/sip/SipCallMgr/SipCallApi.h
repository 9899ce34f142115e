// The call manager's programming interface, used by the call model.
//
// Calling order:
//   1. sipCallGetDefaultParm, change single fields, sipCallMgrInit, then
//      sipCallSetTraceFn.
//   2. Originating call: sipCallCreate (next hop; no creation data in mode
//      Message), sipCallSetUserPtr, then the INVITE the user built to
//      sipCallInitiate; the ACK of a 2xx (sipCallAck), CANCEL, BYE and
//      in-dialog requests and answers through the other commands.
//   3. Terminating call: made by the dialog callbacks when an INVITE arrives
//      (sipCallEvtId_Initiated); answered with sipCallAccept, sipCallAnswer
//      or sipCallReject, or challenged with sipCallSetAuth + sipCallReqAuth.
//   4. A call ends through the machine (its last event
//      sipCallEvtId_Terminated; the context goes when that callback returns).
//   5. sipCallMgrTerm.
//
// Results (SipRtn): sipRtn_BadArg for a zero call or message id, a null
// pointer, a null callback; sipRtn_NotExist for an unknown call, or no
// manager; sipRtn_InvalidMsg for a message of the wrong kind (checked before
// the call is looked up); sipRtn_BadState for a state that forbids the
// command; sipRtn_NotAlloc for no free call row; sipRtn_InvalParam for an
// unusable transport record or missing texts; sipRtn_InternalErr for a
// failed build or a forwarded failure. A command that reaches the machine
// returns what its handler left (sipRtn_OK, sipRtn_InvalidMsg,
// sipRtn_InternalErr, sipRtn_TransportFail, sipRtn_BadState). A refused
// message stays the caller's; a sent one is the stack's.
//
// Upward events are delivered from inside the machine, so they can reach
// the user while it is itself inside a command of that call; a command
// issued from the callback runs nested and completes first.
//
// Functions the user must not call before sipCallMgrInit made the manager
// are refused with sipRtn_NotExist (a MIN line) instead of reaching a
// manager that does not exist. Event thread only.
#ifndef SIPCALLAPI_H
#define SIPCALLAPI_H

#include "SipAuthInfo.h"
#include "SipCallTypes.h"
#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipRtn.h"
#include "SipTpTypes.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Manager.

// The defaults: 5, 180, T, T, T, 3, T, F, 90.
SipRtn sipCallGetDefaultParm(SipCallParm* pCcParm);
// Deletes an existing manager (without ending it), creates a new one and
// initialises it: usage Call registered with the dialog layer, capacity
// read, call table opened. sipRtn_InternalErr ("FAIL
// CALL_ENTITY->mInitialize" at MAJ) leaves the new manager in place,
// invalid.
SipRtn sipCallMgrInit(SipEntity* pEntity, SipCallEvtRecvFn callEvtHandler, SipCallMgrType mgrType,
                      SipCallParm ccParm);
// Ends and deletes the manager; sipRtn_NotExist without one (or one without
// SIP entity).
SipRtn sipCallMgrTerm();
// Replaces the trace callback (it cannot be removed).
SipRtn sipCallSetTraceFn(SipCallTraceFn callTraceFn);
// The global parameters: read, or replaced (logged at INFO) for calls
// created afterwards.
SipRtn sipCallGetCallParm(SipCallParm* pCcParm);
SipRtn sipCallSetCallParm(SipCallParm* pCcParm);
// One call's own parameters, while it is in Null, Trying or Proceeding
// (sipRtn_BadState after).
SipRtn sipCallSetCallParm(SipCallId callId, SipCallParm* pCallParm);

// Switch-over of virtual cluster clustId (see SipCallEntity.h), in the
// order the SIP switch-over drives: sipCallLoadData before the dialog
// layer's load, sipCallSyncWithUser after its sync; sipCallClearData when
// going standby. sipRtn_NotExist without manager, sipRtn_InternalErr when
// the step fails (unknown cluster, status unreadable).
SipRtn sipCallLoadData(uint8_t clustId);
SipRtn sipCallSyncWithUser(uint8_t clustId);
SipRtn sipCallClearData(uint8_t clustId);

// ---------------------------------------------------------------------------
// Originating call.

// An originating call in Null on a new dialog towards tpInfo's next hop in
// its cluster. Transport checks first: UDP or TCP (a zero port becomes
// 5060) or TLS (5061), IPv4 or IPv6 hosts with text; else
// sipRtn_InvalParam. In mode CallInfo pInfo must be complete. Nothing is
// left behind on failure. The call id into *pCallId.
SipRtn sipCallCreate(SipCallId* pCallId, SipTpInfo tpInfo, SipCallCreateInfo* pInfo);

// ---------------------------------------------------------------------------
// Commands: the message, the states allowed, the machine's result.
//
//   function          message                          states
//   sipCallInitiate   INVITE request                   Null
//   sipCallAccept     INVITE response 1xx              Trying Proceeding Early Challenging
//   sipCallAnswer     INVITE response 2xx              Trying Proceeding Early Challenging
//   sipCallReject     INVITE response >= 300           Trying Proceeding Early Canceled Challenging
//   sipCallAck        ACK request                      Confirmed; Rejected with waitSndACK4Rel;
//                                                      Canceled with isGlareAnswered, else
//                                                      with waitSndACK4Rel
//   sipCallCancel     CANCEL request                   Trying Proceeding Early
//   sipCallRelease    BYE request                      Confirmed; Canceled with isGlareAnswered
//   sipCallSubReq     INVITE ACK NOTIFY PRACK REFER    Early Confirmed Released (the machine
//                     INFO UPDATE request              takes only a NOTIFY there)
//   sipCallSubRsp     response to INVITE BYE CANCEL    Early Confirmed Canceled Released
//                     NOTIFY PRACK REFER INFO UPDATE
SipRtn sipCallInitiate(SipCallId callId, SipMsgId msgId);
SipRtn sipCallAccept(SipCallId callId, SipMsgId msgId);
SipRtn sipCallAnswer(SipCallId callId, SipMsgId msgId);
SipRtn sipCallReject(SipCallId callId, SipMsgId msgId);
SipRtn sipCallAck(SipCallId callId, SipMsgId msgId);
SipRtn sipCallCancel(SipCallId callId, SipMsgId msgId);
SipRtn sipCallRelease(SipCallId callId, SipMsgId msgId);
SipRtn sipCallSubReq(SipCallId callId, SipMsgId msgId);
SipRtn sipCallSubRsp(SipCallId callId, SipMsgId msgId);
// Challenges the INVITE of a terminating call in Trying, Proceeding or
// Challenging: the given 401/407 INVITE response (its own code is used),
// or with msgId 0 one the manager builds (407 when isProxyAuth, else 401;
// the dialog layer adds the challenge).
SipRtn sipCallReqAuth(SipCallId callId, Boolean isProxyAuth, SipMsgId msgId);
// The credentials the challenged INVITE of a terminating call (Trying,
// Proceeding, Challenging) must match; sipRtn_ProtocolErr on an
// originating call, sipRtn_InvalParam for incomplete credentials.
SipRtn sipCallSetAuth(SipCallId callId, SipAuthInfo* pAuthInfo);

// Removes the call silently (timers stopped, dialog bindings ended, a
// dialog without usage deleted); nothing is sent, no event raised.
SipRtn sipCallTerm(SipCallId callId);
// Releases the call with the message its state needs (CANCEL, 500 or BYE,
// see the release protocol in SipCallBsm.h); sipRtn_InternalErr when there
// is nothing to release or the message cannot be made.
SipRtn sipCallSendRelSignal(SipCallId callId);
// Builds, without sending, an in-dialog request of method on the call's
// current dialog (a PRACK with its RAck); in mode Message the dialog must
// know its Call-ID, URIs and local tag. The message into *pMsgId is the
// caller's. sipRtn_InternalErr for a dialog that cannot be read or a build
// that fails.
SipRtn sipCallMakeReq(SipCallId callId, SipMethod method, SipMsgId* pMsgId);
// Builds, without sending, the response rspCode to the call's pending
// request of method (a 422 to INVITE or UPDATE with Min-SE).
SipRtn sipCallMakeRsp(SipCallId callId, SipMethod method, xui16 rspCode, SipMsgId* pMsgId);

// ---------------------------------------------------------------------------
// Per-call data.

// A copy of the call's data with its current dialog's (bit_mask tells the
// fields set; 0x20 is never set). sipRtn_InternalErr when the current
// dialog cannot be read.
SipRtn sipCallGetInfo(SipCallId callId, SipCallInfo* pCallInfo);
SipRtn sipCallGetState(SipCallId callId, SipCallState* pCallState);
SipRtn sipCallGetRelCause(SipCallId callId, SipCallRelCause* pCause, SipCallRelLoc* pLoc);
// The next hop of the current dialog.
SipRtn sipCallGetNxHop(SipCallId callId, SipTpInfo* pNxHop);
// A new next hop for every dialog of the call (ports defaulted as in
// sipCallCreate; a dialog that refuses it is logged and skipped).
SipRtn sipCallSetNxHop(SipCallId callId, SipTpInfo nxHop);
// A transport record every later send of the call's dialogs hands to the
// transaction layer (ports required); the first dialog that refuses it
// stops the walk with sipRtn_InternalErr, the earlier ones keep it.
SipRtn sipCallSetTpInfo(SipCallId callId, SipTpInfo tpInfo);
// Local target, tag and CSeq of a terminating call's current dialog (by
// bit_mask, in that order; the first failing setter's result is returned,
// the earlier ones stay), in Null, Trying or Proceeding. sipRtn_Unexpected
// on an originating call.
SipRtn sipCallSetLocalInfo(SipCallId callId, SipCallLocalInfo* pLocalInfo);
// Whether the ACK of the initial INVITE was sent or received.
SipRtn sipCallIsAcked(SipCallId callId, Boolean* isAcked);
// Whether the call's session expiration timer is armed.
SipRtn sipCallCheckSessTimer(SipCallId callId, Boolean* pIsRunning);
// Whether request msgId's non-zero Session-Expires is below the call's
// mMinSE (the user then answers 422); sipRtn_InvalidMsg for a response.
SipRtn sipCallCheckSessExpires(SipCallId callId, SipMsgId msgId, Boolean* sessIntervalTooBrief);
// The cluster a call id names (no lookup).
uint8_t sipCallGetClustId(SipCallId callId);

// The user's pointer (null allowed); meaningful in this process only.
SipRtn sipCallSetUserPtr(SipCallId callId, void* pUserPtr);
SipRtn sipCallGetUserPtr(SipCallId callId, void** ppUserPtr);

#endif  // SIPCALLAPI_H
