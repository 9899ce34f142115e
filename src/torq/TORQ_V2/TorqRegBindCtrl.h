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
