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

// ---------------------------------------------------------------------------
// Per-call data.

// The user's pointer (null allowed); meaningful in this process only.
SipRtn sipCallSetUserPtr(SipCallId callId, void* pUserPtr);
SipRtn sipCallGetUserPtr(SipCallId callId, void** ppUserPtr);

#endif  // SIPCALLAPI_H
