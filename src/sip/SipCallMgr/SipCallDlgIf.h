// The call manager as the dialog layer's usage Call: the four callbacks it
// registers with sipDlgMgrInit and the three send functions of its
// handlers.
//
// The dialog layer calls every callback with the usage information bound to
// the dialog for the call usage: the call id as an untyped pointer (null
// for a dialog no call owns yet). Nothing is returned to the dialog layer:
// every failure is logged and the callback ends, leaving what was done.
//
// Mappings fixed here (SipEvt.h): a received request by its method (PRACK
// 15, REFER 9 ...), a received response by its status alone (100 Trying,
// other 1xx Ringing, 2xx Ok, 3xx-6xx Release), a transaction event by its
// kind (the CSeq goes to the machine only for the two time-outs).
//
// Event thread only; the state machine and the call model's callbacks run
// inside these callbacks.
#ifndef SIPCALLDLGIF_H
#define SIPCALLDLGIF_H

#include "SipDlgTypes.h"
#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

// A message of a call's dialog: looked up by call id (a request of a call
// that is gone is answered 500, an ACK excepted, and goes to the unusual
// trace), traced to the call model, mapped and fed to the machine.
void sipCallHandleDlgMsg(SipEntity* pEntity, SipDlgId dlgId, SipMsgId msgId, SipTpInfo tpInfo, void* usageInfo,
                         char* pEncMsg, xui32 encMsgLen);
// Created without usage information: a new terminating call for the dialog
// of a received INVITE. Created with it: an early dialog of a fork joins
// its call (in Early only, at most 5). Terminated: the call ends. NeedSync:
// after a takeover the call keeps the dialog when it is its determined one.
void sipCallHandleDlgEvt(SipEntity* pEntity, SipDlgId dlgId, SipDlgEvent event, SipTpInfo tpInfo, void* usageInfo,
                         char* toTag, char* fromTag);
// A transaction event of a call's dialog, fed to the machine.
void sipCallHandleTrsEvt(SipEntity* pEntity, SipDlgId dlgId, SipDlgTrsEvent trsEvent, void* usageInfo);
// Sent and retransmitted messages of the call's dialogs to the call model's
// trace callback (received ones are traced by sipCallHandleDlgMsg).
void sipCallHandleTrc(SipEntity* pEntity, SipDlgId dlgId, SipTraceInfo trcInfo, void* usageInfo, SipMsgId msgId);

// Builds (default phrase, any CSeq of the dialog's pending request of
// method) and sends a response; the message is deleted when it is not sent.
Boolean sipCallSendRsp(SipDlgId dlgId, SipMethod method, xui16 rspCode);
// Builds and sends an in-dialog request; deleted when not sent.
Boolean sipCallSendReq(SipDlgId dlgId, SipMethod method);
// Sends a message in the dialog; an unsent message stays the caller's.
Boolean sipCallSendMsg(SipDlgId dlgId, SipMsgId msgId);

#endif  // SIPCALLDLGIF_H
