// Handlers of the subscription state machine and the helpers they share.
// Private to src/sip/SipSubsMgr: the handlers are reached only through the
// tables of SipSubsBsm.cpp.
//
// Handler contract: the event and the row are given; a handler may change
// the state (through sipSubsSetState), flags and timers, build and send
// messages, set evt->rslt and evt->subsEvt, or remove the row. It never
// calls the user: the dispatcher delivers evt->subsEvt afterwards.
#ifndef SIPSUBSBSMHDLR_H
#define SIPSUBSBSMHDLR_H

#include "SipSubsBsm.h"

typedef void (*SipSubsBsmEvtHandler)(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);

// ---------------------------------------------------------------------------
// Helpers.

enum SipSubsEvtKind { sipSubsEvtKind_Request, sipSubsEvtKind_Response, sipSubsEvtKind_TrsEvent,
                      sipSubsEvtKind_Command, sipSubsEvtKind_Timer };
SipSubsEvtKind sipSubsBsmKind(const SipSubsBsmEvt* evt);

// The checks every handler makes first: event and row given, row's id set;
// for a received message (isMsg) also its dialog and message. false: logged,
// the handler returns without a change.
bool sipSubsBsmChk(const SipSubsBsmEvt* evt, const SipSubsCtx* pSubsCtx, bool isMsg);
// The checks of a command before anything is read or sent: its message
// (else sipRtn_InvalidMsg) and the row's dialog (else noDlgRslt).
bool sipSubsBsmCmdReady(SipSubsBsmEvt* evt, const SipSubsCtx* pSubsCtx, SipRtn noDlgRslt);
// The send of a command's message (evt->msgId) on the row's dialog:
// sipRtn_InvalidMsg without message, noDlgRslt without dialog,
// sipRtn_TransportFail (logged, the message deleted) when not sent. true
// once sent. unsubsLog: the unsubscribe's form of the failure line.
bool sipSubsBsmSendCmd(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx, SipRtn noDlgRslt, bool unsubsLog = false);
// Answers the received request of evt with a response of the row's role
// built by sipSubsMsgMakeResponse; a failure is logged.
void sipSubsBsmAnswer(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx, xui16 rspCode);
// Answers the received request with a bare response built by the dialog
// layer (any method, whatever the row's role); a failure is logged.
void sipSubsBsmAnswerBare(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx, xui16 rspCode);
// Zeroes evt->subsEvt and sets its id.
void sipSubsBsmRaise(SipSubsBsmEvt* evt, SipSubsEvtId evtId);
// The row's expiry: now + expires seconds (same microseconds) into
// expireTime, now into *pNow when given.
void sipSubsBsmSetExpireTime(SipSubsCtx* pSubsCtx, xui32 expires, struct timeval* pNow = nullptr);
bool sipSubsBsmIsRefer(const SipSubsCtx* pSubsCtx);

// ---------------------------------------------------------------------------
// Shared and default handlers (SipSubsBsm.cpp).
void procTrsTimeout(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procServerTrsTimeout(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procSubsTimerEvt(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtNull_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtSubscribing_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtSubscribed_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtRejected_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtChallenging_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtTerminated(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtNull_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtSubscribing_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtSubscribed_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtUnsubscribing_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtRejected_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtChallenging_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);

// Subscriber (SipSubsBsmSubs.cpp).
void procInitiateSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procSubsTrying(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procSubsAccepted(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procSubsRejected(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtNotifiedSubscribing(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtNotified(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procAcceptNotify(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procRejectNotify(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procRefreshSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procRspRefreshSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procTerminateSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procEvtUnsubscribing_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);

// Notifier (SipSubsBsmNtfy.cpp).
void procSubsInitiated(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procAcceptSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procRejectSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procChallengeSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procAuthenSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procNotifyEvt(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procOkRsp2Notify(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procErrRsp2Notify(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procReUnSubscribing(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procAcceptUnsubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);
void procRejectUnsubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx);

#endif  // SIPSUBSBSMHDLR_H
