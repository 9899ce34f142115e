// The subscription manager's programming interface (sipSubs functions),
// used by the framework and the application. Subscriptions are named by
// their 64-bit ids.
//
// Commands (subscribe, unsubscribe, accept or reject a NOTIFY, accept,
// reject or challenge a SUBSCRIBE, notify) check the caller's request
// against the subscription's role and state, build the message when the
// caller brings none (msgId 0), check it, and hand it with one command
// event to the state machine, which sends it; the command returns the
// machine's result. Upward events (Terminated included) reach the callback
// given to sipSubsMgrInit before the command returns. A message the
// function built is the stack's once handed on and is not deleted here when
// a later step fails.
//
// Results: sipRtn_OK, or sipRtn_NotExist (no manager or store, or an unknown
// subscription), sipRtn_BadArg (id 0, a null pointer, a method or code the
// role does not allow), sipRtn_Unexpected (wrong role), sipRtn_BadState
// (state), sipRtn_InvalidMsg (message of another kind), sipRtn_InternalErr
// (a message cannot be built), or the result of the layer a function hands
// on to. Event thread only.
#ifndef SIPSUBSAPI_H
#define SIPSUBSAPI_H

#include "SipAuthInfo.h"
#include "SipEntity.h"
#include "SipSubsTypes.h"

// Manager life cycle. Init replaces a running manager; it registers the
// Subscription usage with the dialog layer and opens the store from the
// stack's capacity record. Term unregisters the usage, then closes the
// store and deletes the manager.
SipRtn sipSubsMgrInit(SipEntity* pEntity, SipSubsEvtRecvFn subsEvtHandler, const char* evtPkgList,
                      SipSubsParm scParm);
SipRtn sipSubsMgrTerm();

// A subscriber-side subscription in state Null with its new dialog (ports 0
// become 5060, TLS 5061; UDP, TCP or TLS; IPv4 or IPv6 hosts); nothing is
// sent. On failure nothing stays.
SipRtn sipSubsCreate(SipSubsId* pSubsId, SipTpInfo tpInfo, const SipSubsCreateInfo* pInfo);
// Removes a subscription at once: no message, no upward event.
SipRtn sipSubsTerm(SipSubsId subsId);

// Builds, does not send.
SipRtn sipSubsMakeReq(SipSubsId subsId, SipMethod method, SipMsgId* pMsgId);
SipRtn sipSubsMakeRsp(SipSubsId subsId, SipMethod method, xui16 rspCode, SipMsgId* pMsgId);
// Adds Subscription-State to a NOTIFY request (sipRtn_Already when it has
// one).
SipRtn sipSubsAddSubsStateHdr(SipSubsId subsId, SipMsgId msgId, SipSubsStateVal state, SipSubsEventRsnVal rsn,
                              xui32 retryAfter);

// Commands.
//   command              role        states                            message
//   Subscribe            subscriber  Null                              SUBSCRIBE or REFER
//   Unsubscribe          subscriber  Subscribed (not "refer")          SUBSCRIBE, Expires 0
//   AcceptNotify         subscriber  Subscribing, Subscribed, Unsubs.  2xx to NOTIFY
//   RejectNotify         subscriber  Subscribing, Subscribed, Unsubs.  3xx-6xx to NOTIFY
//   Accept (200, 202)    notifier    Subscribing, Subscribed, Unsubs.  2xx to SUBSCRIBE/REFER
//   Reject (>= 300)      notifier    Subscribing, Unsubscribing        3xx-6xx to SUBSCRIBE/REFER
//   Notify (msg needed)  notifier    Subscribing, Subscribed, Unsubs.  NOTIFY
//   ReqAuth              any         Subscribing, Challenging          401, or 407 (isProxyAuth)
SipRtn sipSubsSubscribe(SipSubsId subsId, SipMsgId msgId);
SipRtn sipSubsUnsubscribe(SipSubsId subsId, SipMsgId msgId);
SipRtn sipSubsAcceptNotify(SipSubsId subsId, xui16 rspCode, SipMsgId msgId);
SipRtn sipSubsRejectNotify(SipSubsId subsId, xui16 rspCode, SipMsgId msgId);
SipRtn sipSubsAccept(SipSubsId subsId, xui16 rspCode, SipMsgId msgId);
SipRtn sipSubsReject(SipSubsId subsId, xui16 rspCode, SipMsgId msgId);
SipRtn sipSubsNotify(SipSubsId subsId, SipMsgId msgId);
SipRtn sipSubsReqAuth(SipSubsId subsId, Boolean isProxyAuth, SipMsgId msgId);

// Credentials a notifier's next request must match (dialog layer); the
// notifier only, in Subscribing or Challenging (else sipRtn_ProtocolErr,
// sipRtn_BadState); the parts the algorithm needs must be given
// (sipRtn_InvalParam).
SipRtn sipSubsSetAuth(SipSubsId subsId, const SipAuthInfo* pAuthInfo);
// Starts timer id with 10 ms, so that its expiry runs at once; sipRtn_OK
// whatever the timer service said.
SipRtn sipSubsTimer(SipSubsId subsId, SipSubsTimerId id);

// The next hop of the subscription's dialog: SetNxHop keeps it in the dialog
// (sipRtn_OK even when the dialog refuses), SetTpInfo also makes every later
// send use it (zero ports refused).
SipRtn sipSubsSetNxHop(SipSubsId subsId, SipTpInfo tpInfo);
SipRtn sipSubsSetTpInfo(SipSubsId subsId, SipTpInfo tpInfo);
// Local target, tag and CSeq of a notifier's dialog in Null or Subscribing,
// each by its presence bit.
SipRtn sipSubsSetLocalInfo(SipSubsId subsId, const SipSubsLocalInfo* pLocalInfo);
// The subscription and its dialog.
SipRtn sipSubsGetInfo(SipSubsId subsId, SipSubsInfo* pSubsInfo);
// Clears *pSubsInfo and fills it from a subscription row and its dialog's
// information: optional texts and numbers only when not empty or 0 (each
// with its presence bit), the next hop only when its protocol is above
// unspec, the route set bounded by its array (each route logged at INFO).
// For readers of the rows of other processes; all pointers non-null.
void sipSubsFillInfo(SipSubsId subsId, const SipSubsCtx* row, const SipDlgInfo* pDlg, SipSubsInfo* pSubsInfo);

// Accessors.
SipRtn sipSubsGetState(SipSubsId subsId, SipSubsState* pSubsState);
SipRtn sipSubsSetUserPtr(SipSubsId subsId, void* pUserPtr);
SipRtn sipSubsGetUserPtr(SipSubsId subsId, void** ppUserPtr);
// 3600, 90, 7200, uFalse, uFalse, 3.
SipRtn sipSubsGetDefaultParm(SipSubsParm* pScParm);
SipRtn sipSubsGetSubsParm(SipSubsParm* pScParm);
// The manager's parameters, taken by subscriptions created afterwards.
SipRtn sipSubsSetSubsParm(const SipSubsParm* pScParm);
// One subscription's own copy, in Null or Subscribing only.
SipRtn sipSubsSetSubsParm(SipSubsId subsId, const SipSubsParm* pScParm);
SipRtn sipSubsSetTraceFn(SipSubsTraceFn subsTraceFn);
// Bits 56-63 of the id, without a lookup.
uint8_t sipSubsGetClustId(SipSubsId subsId);

// Switch-over steps of one cluster (SipSubsEntity.h): sipRtn_NotExist
// without a manager, sipRtn_InternalErr when the step fails.
SipRtn sipSubsLoadData(uint8_t clustId);
SipRtn sipSubsSyncWithUser(uint8_t clustId);
SipRtn sipSubsClearData(uint8_t clustId);

#endif  // SIPSUBSAPI_H
