// Registration bindings: removal, the load distributor's registration
// notices and the binding state machine.
//
// One binding (BcmPBindCTX_, in the shared binding table) per UE contact.
// Every REGISTER, and every answer, time-out or failure of the REGISTER
// transaction relayed towards the home network, becomes one TorqBindEvt_
// that torqRegBindBSM runs on the binding. The machine sends no SIP message;
// the registration handlers relay the REGISTER and its answer and read the
// state it leaves. Its states, transitions and the epilogue that keeps the
// database row, the load distributor and the binding table in step are drawn
// at the top of TorqRegBindCtrlBsm.cpp.
//
// A binding ends in torqRegDelBind: from the state machine when it returns
// to Null (unless a policy session is open, mQmAuthed), from its timer
// (TorqRegTimer.h), from the registration handlers, from a reg-event NOTIFY
// and from the HA unload. After it the row is free and the id no longer
// resolves: a caller that ran the machine looks the binding up again by id
// before using it.
//
// World thread only; nothing here locks (the store's tables lock inside).
#ifndef TORQREGBINDCTRL_H
#define TORQREGBINDCTRL_H

#include "BcmPcscfCTX.h"
#include "BcmType.h"
#include "CscfComENUM.h"
#include "SipMsgTypes.h"
#include "UType.h"

// --- Removal.

// Removes a binding with everything that refers to it: its IP-association
// entry (mUEAddr host, mRmtAddr host), its timer (when still its own), its
// public-user-id entries (each non-empty P-Associated-URI, and the AOR when
// it is not among them), its database row when mIsSynced (unless
// isHaSbyMode: an HA unload keeps the row), then the context itself. NULL is
// logged; a binding already freed (mUsed clear) is left alone, so removing
// a binding twice along two paths is harmless.
void torqRegDelBind(BcmPBindCTX_* pBindCtx, Boolean isHaSbyMode);
// The same for a binding given by id; id 0 or an id that names no binding
// is logged and does nothing.
void torqRegDelBind(BcmBcsmId bindId, Boolean isHaSbyMode);

// --- Load-distributor notices.
// Tell the distributor that a UE address (host text and port, "%s/%d", cut
// to 127 characters) is registered (sldMsgTypeReg 22) or no longer is
// (sldMsgTypeDereg 23): a 24-byte head (length 128, user index 0, source
// {clustId, own instance}) and a 128-byte body, 152 bytes. Each function
// keeps its own message for the life of the process (sending allocates
// nothing). uTrue when the client took it; uFalse for a NULL address,
// without a framework, or when sldcSend refuses ("sldSend(sldMsgTypeReg)
// fail. err(%u:%s" for both kinds). Callers pass the binding's mRmtAddr
// and the cluster of its mBindId; a failure is only logged by them.
Boolean torqNotiReg2Sld(xui8 clustId, const SipAddress* pAddr);
Boolean torqNotiDeReg2Sld(xui8 clustId, const SipAddress* pAddr);

// --- Binding lookup and control.

// The request form: a REGISTER (event->mEvtId bcmTrEvtId_RecvReq, the
// transaction's BcmSipTrEvtInfo_ in mEvtInfo) finds its binding (by
// Call-ID, then canonical contact, then private identity, all under the
// AOR in the cluster of the transport record) or creates one, checks the
// security agreement of a new or protected binding and runs the state
// machine. Half-finished bindings of the AOR with the same contact or
// private identity and another Call-ID are removed first. A new Call-ID
// with an expiry other than 0 makes a new binding that replaces the found
// one (mReplaceBindId). Keys are compared cut to their fields' 127
// characters, so a longer Call-ID still finds its binding.
// uTrue with *ppBindCtx set. uFalse with *ppBindCtx untouched when the
// request is refused: *statusCode set to 502, 494, 421 or 500 when an
// answer is known (left unchanged otherwise, the caller answers 500),
// *isOVLC uTrue for a new binding refused by REGISTER overload control. A
// refused request leaves no new binding and changes no existing one.
Boolean torqRegBindCtrl(BcsmEvent_* event, BcmPBindCTX_** ppBindCtx, B_sipStatusCode* statusCode,
                        Boolean* isOVLC);
// The answer form: runs the machine with an answer or transaction event of
// the REGISTER transaction. uTrue when it ran; uFalse for a NULL event,
// event information or binding. The binding may be gone afterwards.
Boolean torqRegBindCtrl(BcsmEvent_* event, BcmPBindCTX_* pBindCtx);

// Key types of torqRegFindBind.
constexpr xui8 TORQ_BIND_KEY_CONTACT = 1;  // mCanContact
constexpr xui8 TORQ_BIND_KEY_PRID = 2;     // mPrid
constexpr xui8 TORQ_BIND_KEY_CALLID = 3;   // mSipCallId
// The binding of puid in cluster clustId whose field of keyType equals key
// (cut to 127 characters): uTrue with *ppBindCtx (when given). Ids of the
// entry whose binding is gone are removed from the entry on the way.
// uFalse for an empty puid or key, an unknown keyType or no match.
Boolean torqRegFindBind(xui8 clustId, const char* puid, const char* key, xui8 keyType,
                        BcmPBindCTX_** ppBindCtx);
// The binding of puid whose canonical contact equals that of the URI text
// contact, in the active clusters served here (first hit wins).
Boolean torqRegFindBind(const char* puid, const char* contact, BcmPBindCTX_** ppBindCtx);
// The same walk, matching a binding whose raw Contact header text holds
// contact (at most 127 characters) anywhere (a reginfo contact).
Boolean torqRegFindBind_ORVEX(const char* puid, const char* contact, BcmPBindCTX_** ppBindCtx);
// Removes the half-finished bindings (Null, Registering, Challenging,
// Authenticating) of puid whose Call-ID differs from callId and whose
// contact equals contact or, when prid is not empty, whose private
// identity equals prid. uTrue when at least one was removed.
Boolean torqClearAuthRegBind(xui8 clustId, const char* puid, const char* callId, const char* contact,
                             const char* prid);

// --- The binding state machine.

// One event of the machine, built zeroed on the caller's stack from a
// transaction event: the framework event id (bcmTrEvtId_RecvReq,
// bcmTrEvtId_RecvSuccRsp, bcmTrEvtId_RecvFailRsp, bcmTrEvtId_TimeOut or any
// other), the SIP message (the REGISTER for a request, the response for
// the response events, 0 when there is none), its method, response class
// and status code.
struct TorqBindEvt_ {
  BcmEvtId evtId;
  SipMsgId msgId;
  SipMethod method;
  SipRspCls rspCls;
  xui16 rspCode;
};
typedef TorqBindEvt_ TorqBindEvt;

// A handler of one (state, event) of the machine.
typedef void (*TorqRegEvtHandler)(TorqBindEvt_* evt, BcmPBindCTX_* pBindCtx);

// Runs one event on one binding (both non-null; a null argument is logged
// and ignored). May remove the binding: when the event leaves it in Null
// without mQmAuthed the record is freed before this returns.
void torqRegBindBSM(TorqBindEvt_* evt, BcmPBindCTX_* pBindCtx);

#endif  // TORQREGBINDCTRL_H
