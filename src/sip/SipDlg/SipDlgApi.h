// The dialog layer's programming interface, used by its two usages: the call
// manager (sipDlgUsage_Call) and the subscription manager
// (sipDlgUsage_Subscription). Dialogs are named by their 64-bit ids, never
// by pointers; one dialog may carry both usages, each with its own binding
// and pointer.
//
// Calling order: each usage registers once with sipDlgMgrInit after the SIP
// stack exists (before the first registration every other function gives
// sipRtn_NotInit). An outgoing dialog is made with sipDlgCreate, completed
// with the setters, and its requests are built with sipDlgMakeReq and sent
// with sipDlgSend; an incoming one is made by the layer, offered with
// sipDlgEvent_Created, bound with sipDlgBindUsage and answered with
// sipDlgMakeResp and sipDlgSend. A dialog ends when its last usage unbinds
// or with sipDlgTerm; the layer itself raises no sipDlgEvent_Terminated.
//
// Results: every function returns a SipRtn and logs its own failure once at
// MIN with the dialog id and "err(%u:%s)". Common to all: a null out or
// text pointer is sipRtn_BadArg ("<%s> %s is null"), a usage other than
// Call or Subscription sipRtn_BadArg ("<%s> check usage %s"), an unknown id
// (deleted, row reused, other cluster) sipRtn_NotExist. The results of the
// delegated work pass through unchanged.
//
// Context: the event thread only; any function may be called from inside
// the layer's own callbacks.
#ifndef SIPDLGAPI_H
#define SIPDLGAPI_H

#include "SipAuthInfo.h"
#include "SipDlgTypes.h"
#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipRtn.h"
#include "SipTpTypes.h"
#include "UType.h"

// Registers a usage with its callbacks (trcHandler may be null). The first
// registration makes the layer the stack's Dialog transaction user (2xx to
// INVITE and their ACKs resent by the stack, the layer's trace hook) and
// opens the dialog store from the stack's capacity record; a registration
// with another stack is sipRtn_InvalParam, a usage registered already
// sipRtn_Already; a failed attachment is returned and repeated by the next
// registration.
SipRtn sipDlgMgrInit(SipEntity* entity, SipDlgUsage usage, SipDlgMsgRecvFn msgRecvHandler,
                     SipDlgEventFn dlgEventHandler, SipDlgTrsEventFn trsEventHandler, SipDlgTraceFn trcHandler);
// Unregisters the usage: its callbacks are no longer called; dialogs and
// their bindings stay.
SipRtn sipDlgMgrTerm(SipDlgUsage usage);

// A dialog this side originates (type orig, state Null) in the cluster of
// tpInfo, bound to usage with usageInfo; texts from info when given (else
// empty, CSeq 0). Its id into *dlgId. sipRtn_ResourceLimit when the cluster
// is full.
SipRtn sipDlgCreate(SipDlgId* dlgId, SipDlgUsage usage, void* usageInfo, SipTpInfo tpInfo,
                    const SipDlgCreateInfo* info);
// A copy of dialog dlgId with its bindings (state Null, same cluster and
// type): an orig dialog's copy takes localTag as its remote tag (required:
// sipRtn_BadArg without), a term dialog's as its local tag. The copy's id
// into *copyId.
SipRtn sipDlgCopy(SipDlgId dlgId, SipDlgId* copyId, const char* localTag);
// Deletes the dialog: its transaction records, its key and its row.
SipRtn sipDlgTerm(SipDlgId dlgId);
// Binds the usage with its pointer (sipRtn_Already when bound) or, rebind,
// whether bound or not, replacing the pointer; syncs.
SipRtn sipDlgBindUsage(SipDlgId dlgId, SipDlgUsage usage, void* usageInfo);
SipRtn sipDlgRebindUsage(SipDlgId dlgId, SipDlgUsage usage, void* usageInfo);
// Clears the usage's binding (sipRtn_Already when not bound); the dialog is
// deleted when no usage is left bound.
SipRtn sipDlgUnbindUsage(SipDlgId dlgId, SipDlgUsage usage);

// Sends a request or response built for the dialog in its transaction
// (the send path). On success the message is the stack's (or gone); on
// failure it stays the caller's.
SipRtn sipDlgSend(SipDlgId dlgId, SipMsgId msgId);
// Builds an in-dialog request; its id into *pMsgId.
SipRtn sipDlgMakeReq(SipDlgId dlgId, SipMethod method, SipMsgId* pMsgId);
// Builds the response respCode to the received request of method and cseq
// (0: any); the stack's default phrase (reason is not used). Its id into
// *pMsgId.
SipRtn sipDlgMakeResp(SipDlgId dlgId, SipMethod method, xui16 respCode, SipMsgId* pMsgId, xui32 cseq,
                      const char* reason);
// The dialog's public part into *info; sipRtn_InternalErr for a route count
// above 10.
SipRtn sipDlgGetInfo(SipDlgId dlgId, SipDlgInfo* info);
// A new next hop for the dialog and its transaction context; with
// sipDlgSetTpInfo every later send passes it to the transaction layer.
SipRtn sipDlgChgNextHop(SipDlgId dlgId, SipTpInfo tpInfo);
SipRtn sipDlgSetTpInfo(SipDlgId dlgId, SipTpInfo tpInfo);
// Setters of the own Contact, the local tag and the local CSeq (cut to the
// field; the key hash keeps an entry made under the old tag).
SipRtn sipDlgSetLocalTargetURI(SipDlgId dlgId, const char* targetURI);
SipRtn sipDlgSetLocalTag(SipDlgId dlgId, const char* tag);
SipRtn sipDlgSetLocalSeq(SipDlgId dlgId, xui32 cseq);
// Credentials the dialog challenges in-dialog requests with (401/407 built
// by sipDlgMakeResp), and the check of a received request's Authorization
// against them (see SipDlgCtxAuth.cpp for the results).
SipRtn sipDlgSetAuthInfo(SipDlgId dlgId, SipAuthInfo authInfo);
SipRtn sipDlgCheckAuth(SipDlgId dlgId, SipMsgId msgId);

// Switch-over of virtual cluster clustId, called by the process's SIP
// switch-over only, in this order for a takeover: (the managers' loads)
// sipDlgLoadData, sipDlgSyncWithUser, (the managers' syncs), then the
// cluster's status becomes Active; for giving it up: (the managers' clears)
// sipDlgClearData, then Standby. Each needs the layer attached to a stack
// (sipRtn_NotInit, "<%s> : Not initialized.") and a cluster the stack knows
// (its HA status query's failure is returned).
//
// Load: nothing for a cluster already Active (sipRtn_OK); from Init or
// Standby the store rebuilds the cluster's rows and keys and keeps only
// this instance's confirmed dialogs, with new transaction contexts.
SipRtn sipDlgLoadData(uint8_t clustId);
// Tells the usages of every kept dialog of this instance (NeedSync).
SipRtn sipDlgSyncWithUser(uint8_t clustId);
// Ends the transaction contexts of the cluster's dialogs of this instance;
// the rows stay for the new active process.
SipRtn sipDlgClearData(uint8_t clustId);

#endif  // SIPDLGAPI_H
