// The subscription manager as the dialog layer's Subscription usage: the four
// callbacks it registers (messages, dialog events, transaction events,
// traces) and the send helpers of the state machine.
//
// The value bound to a dialog for the usage is always a 64-bit id: the
// subscription id of the dialog's only subscription, or the id of its group
// (instance byte 255) when several subscriptions share the dialog (a
// notifier that received SUBSCRIBE requests for several event ids).
//
// Automatic answers: 100 to a SUBSCRIBE when the row's parameters ask for
// it, 500 to a request that no subscription can take. Event thread only;
// the callbacks run the state machine synchronously.
#ifndef SIPSUBSDLG_H
#define SIPSUBSDLG_H

#include "SipDlgTypes.h"
#include "SipSubsTypes.h"

// The callbacks (sipDlgMgrInit).
void sipSubsHandleDlgMsg(SipEntity* pEntity, SipDlgId dlgId, SipMsgId msgId, SipTpInfo tpInfo, void* usageInfo,
                         char* encMsg, xui32 encMsgLen);
void sipSubsHandleDlgEvt(SipEntity* pEntity, SipDlgId dlgId, SipDlgEvent event, SipTpInfo tpInfo, void* usageInfo,
                         char* toTag, char* fromTag);
void sipSubsHandleTrsEvt(SipEntity* pEntity, SipDlgId dlgId, SipDlgTrsEvent trsEvent, void* usageInfo);
void sipSubsHandleTrc(SipEntity* pEntity, SipDlgId dlgId, SipTraceInfo trcInfo, void* usageInfo, SipMsgId msgId);

// The subscription a received message belongs to; subsId is the dialog's
// bound value. A new SUBSCRIBE may make a row (a new member of the group,
// or a second subscription that turns the dialog's value into a group).
Boolean sipSubsDetermineSubsCtx(SipSubsId subsId, SipDlgId dlgId, SipMsgId msgId, SipMethod method, xui16 rspCode,
                                xui32 clustId, SipSubsCtx** ppSubsCtx);
// Ends one subscription whose dialog is gone: Terminated to the user (reason
// DialogDestroyed unless one was set), then the row removed.
Boolean sipSubsTerminateSingleCtx(SipSubsId subsId, SipDlgId dlgId);

// Send helpers. A message that is not sent is deleted.
Boolean sipSubsSendReq(SipDlgId dlgId, SipMethod method);
Boolean sipSubsSendRsp(SipDlgId dlgId, SipMethod method, xui16 rspCode);
Boolean sipSubsSendMsg(SipDlgId dlgId, SipMsgId msgId);

#endif  // SIPSUBSDLG_H
