// The subscription state machine: its two tables, the dispatcher, and the
// handlers both roles share (time-outs, timers, and the defaults that
// answer what a state does not list).
//
// Subscriber (handlers in SipSubsBsmSubs.cpp):
//
//   Null --subscribe sent--> Subscribing --2xx--> Subscribed
//   Subscribing --3xx-6xx--> Rejected ............................ (ends)
//   Subscribing --terminated NOTIFY--> Unsubscribing (Term_await 10 s)
//   Subscribed --refresh timer--> re-SUBSCRIBE; 2xx new refresh, 3xx-6xx ends
//   Subscribed --terminated NOTIFY or unsubscribe--> Unsubscribing
//   Subscribing/Subscribed --reject-notify--> Rejected ............ (ends)
//   Unsubscribing --nothing awaited any more, or Term_await--> (ends)
//
// Notifier (handlers in SipSubsBsmNtfy.cpp):
//
//   Null --acceptable SUBSCRIBE/REFER--> Subscribing (423, 489: removed)
//   Subscribing/Challenging --accept--> Subscribed (Notify_await 10 ms,
//                                       Refresh_await E), a fetch Unsubscribing
//   Subscribing/Challenging --challenge--> Challenging (Auth_await 5 s)
//   Subscribing/Challenging --reject--> Rejected .................. (ends)
//   Challenging --bad credentials beyond the limit (403)--> Rejected (ends)
//   Challenging --active/pending NOTIFY sent--> Subscribing
//   any --terminated NOTIFY sent--> Unsubscribing (Term_await 10 s)
//   Subscribed --SUBSCRIBE Expires 0--> Unsubscribing
//   Subscribing/Subscribed --3xx-6xx to NOTIFY--> Rejected ....... (ends)
//   Unsubscribing --nothing awaited any more, or Term_await--> (ends)
//
// "(ends)": a handler marks the row terminating (entering Unsubscribing or
// Rejected does, through sipSubsSetState); the dispatcher ends it as soon as
// none of the seven wait flags is set: state Terminated, the Terminated
// event, the row removed. Terminated is therefore never seen by an event.
//
// Invariants the dispatcher keeps:
//   1. at most one handler runs per event;
//   2. a row removed by its handler gets nothing more (no queueing, no
//      event);
//   3. the handler's event reaches the user before Terminated;
//   4. Terminated is raised once (mustBeTerminated) and only for the
//      subscription the dispatch began with: a user callback may end it and
//      a new one may take its row meanwhile.
#include "SipSubsBsm.h"

#include <sys/time.h>

#include <cstring>

#include "SipMsgText.h"
#include "SipSubsBsmHdlr.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsDlg.h"
#include "SipSubsEntity.h"
#include "SipSubsLog.h"
#include "SipSubsMsg.h"
#include "SipSubsTimer.h"

namespace {

const char* const kSrc = "SipSubsBsm";

constexpr xui32 kRowLen = 15;
constexpr xui32 ANY = SIP_SUBS_BSM_ANY_EVT;

struct SubsStateTblType {
  xui32 evtId;
  SipSubsBsmEvtHandler hdlr;
};

const SubsStateTblType g_SubscriberBsmStateTbl[sipSubsState_Max][kRowLen] = {
    // Null
    {{sipSubsCmdEvt_Subscribe, procInitiateSubs}, {ANY, procEvtNull_S}},
    // Subscribing
    {{sipEvt_Trying, procSubsTrying},
     {sipEvt_Ok, procSubsAccepted},
     {sipEvt_Release, procSubsRejected},
     {sipEvt_NOTIFY, procEvtNotifiedSubscribing},
     {sipSubsCmdEvt_AcceptNotify, procAcceptNotify},
     {sipSubsCmdEvt_RejectNotify, procRejectNotify},
     {sipEvt_TrsTimeOut, procTrsTimeout},
     {ANY, procEvtSubscribing_S}},
    // Subscribed
    {{sipEvt_NOTIFY, procEvtNotified},
     {sipSubsCmdEvt_AcceptNotify, procAcceptNotify},
     {sipSubsCmdEvt_RejectNotify, procRejectNotify},
     {sipSubsCmdEvt_Unsubscribe, procTerminateSubs},
     {sipSubsTimerEvt_Subs_refresh, procRefreshSubs},
     {sipEvt_Ok, procRspRefreshSubs},
     {sipEvt_Release, procRspRefreshSubs},
     {sipEvt_TrsTimeOut, procTrsTimeout},
     {sipEvt_TrsServerTimeOut, procServerTrsTimeout},
     {ANY, procEvtSubscribed_S}},
    // Unsubscribing
    {{sipEvt_NOTIFY, procEvtNotified},
     {sipSubsCmdEvt_AcceptNotify, procAcceptNotify},
     {sipSubsCmdEvt_RejectNotify, procRejectNotify},
     {sipSubsTimerEvt_Term_await_expired, procSubsTimerEvt},
     {sipEvt_TrsServerTimeOut, procServerTrsTimeout},
     {ANY, procEvtUnsubscribing_S}},
    // Rejected
    {{ANY, procEvtRejected_S}},
    // Challenging
    {{ANY, procEvtChallenging_S}},
    // Terminated
    {{ANY, procEvtTerminated}},
};

const SubsStateTblType g_NotifierBsmStateTbl[sipSubsState_Max][kRowLen] = {
    // Null
    {{sipEvt_SUBSCRIBE, procSubsInitiated}, {sipEvt_REFER, procSubsInitiated}, {ANY, procEvtNull_N}},
    // Subscribing
    {{sipSubsCmdEvt_Accept, procAcceptSubs},
     {sipSubsCmdEvt_Reject, procRejectSubs},
     {sipSubsCmdEvt_Notify, procNotifyEvt},
     {sipEvt_Ok, procOkRsp2Notify},
     {sipEvt_Release, procErrRsp2Notify},
     {sipEvt_TrsTimeOut, procTrsTimeout},
     {sipSubsCmdEvt_ReqAuth, procChallengeSubs},
     {sipEvt_TrsServerTimeOut, procServerTrsTimeout},
     {ANY, procEvtSubscribing_N}},
    // Subscribed
    {{sipSubsCmdEvt_Notify, procNotifyEvt},
     {sipSubsCmdEvt_Accept, procAcceptSubs},
     {sipEvt_SUBSCRIBE, procReUnSubscribing},
     {sipEvt_Ok, procOkRsp2Notify},
     {sipEvt_Release, procErrRsp2Notify},
     {sipEvt_TrsTimeOut, procTrsTimeout},
     {sipSubsTimerEvt_Refresh_await_expired, procSubsTimerEvt},
     {sipEvt_TrsServerTimeOut, procServerTrsTimeout},
     {sipSubsTimerEvt_Notify_await, procSubsTimerEvt},
     {ANY, procEvtSubscribed_N}},
    // Unsubscribing
    {{sipSubsCmdEvt_Accept, procAcceptUnsubs},
     {sipSubsCmdEvt_Reject, procRejectUnsubs},
     {sipSubsCmdEvt_Notify, procNotifyEvt},
     {sipEvt_Ok, procOkRsp2Notify},
     {sipEvt_Release, procErrRsp2Notify},
     {sipSubsTimerEvt_Term_await_expired, procSubsTimerEvt},
     {sipEvt_TrsTimeOut, procTrsTimeout},
     {sipEvt_TrsServerTimeOut, procServerTrsTimeout},
     {ANY, procEvtUnsubscribing_N}},
    // Rejected
    {{ANY, procEvtRejected_N}},
    // Challenging
    {{sipEvt_SUBSCRIBE, procAuthenSubs},
     {sipEvt_REFER, procAuthenSubs},
     {sipSubsCmdEvt_ReqAuth, procChallengeSubs},
     {sipSubsCmdEvt_Accept, procAcceptSubs},
     {sipSubsCmdEvt_Reject, procRejectSubs},
     {sipSubsCmdEvt_Notify, procNotifyEvt},
     {sipSubsTimerEvt_Auth_await_expired, procSubsTimerEvt},
     {sipEvt_TrsServerTimeOut, procServerTrsTimeout},
     {ANY, procEvtChallenging_N}},
    // Terminated
    {{ANY, procEvtTerminated}},
};

bool sWaitsForSomething(const SipSubsFlags& f) {
  return f.waitSndNOTIFY4Term || f.waitRsp2NOTIFY4Term || f.waitNOTIFY4Term || f.waitRsp2SUBSCRIBE4Term ||
         f.waitRsp2UnSUBSCRIBE4Term || f.waitSndRsp2NOTIFY4Term || f.waitSndRsp2UnSUBSCRIBE4Term;
}

void sDeliver(SipSubsId subsId, const SipSubsBsmEvt* evt, const SipSubsEvt& subsEvt) {
  if ((evt->evtId & SIP_SUBS_EVT_KIND_MASK) == 0)
    sipSubsRaiseEvt(subsId, subsEvt, evt->msgId, evt->pTpInfo, evt->pEncMsg, evt->encMsgLen);
  else
    sipSubsRaiseEvt(subsId, subsEvt, 0, nullptr, nullptr, 0);
}

// The common part of the default handlers of both kinds: commands give
// BadState, timers and transaction events are dropped, responses too;
// requests are answered 400.
enum DefaultKind { kUnexpected, kUnexpectedTimerLine, kEstablished_S, kEstablished_N, kUnsubscribing_N };

void sDefault(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx, DefaultKind kind) {
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  const SipSubsId id = pSubsCtx->subsId;
  const char* evtText = STR_SipSubsBsmEvt(evt->evtId);
  const unsigned long evtVal = evt->evtId;
  const bool established = kind == kEstablished_S || kind == kEstablished_N || kind == kUnsubscribing_N;
  if (!established)
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid SUBSCRIPTION BSM event(%s-0x%lx)", id, evtText, evtVal);
  else if (kind == kEstablished_S)
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) SUBSCRIPTION BSM event(%s-0x%lx)", id, evtText, evtVal);
  else
    SIP_SUBS_DEB2(kSrc, "subsId:0x%lx) SUBSCRIPTION BSM event(%s-0x%lx)", id, evtText, evtVal);
  switch (sipSubsBsmKind(evt)) {
    case sipSubsEvtKind_Command:
      if (established) SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid API command event(%s-0x%lx)", id, evtText, evtVal);
      evt->rslt = sipRtn_BadState;
      return;
    case sipSubsEvtKind_Timer:
      if (established || kind == kUnexpectedTimerLine)
        SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid timer event(%s-0x%lx)", id, evtText, evtVal);
      return;
    case sipSubsEvtKind_TrsEvent:
      return;
    case sipSubsEvtKind_Response:
      if (kind == kEstablished_S) {
        SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) SIP response received(method:%s rspCode:%d)", id,
                      STR_SipMethod(evt->method, uFalse), static_cast<int>(evt->rspCode));
      } else if (evt->method == sipMethod_NOTIFY && kind == kEstablished_N) {
        SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) response of NOTIFY received(method:%s rspCode:%d)", id,
                      STR_SipMethod(evt->method, uFalse), static_cast<int>(evt->rspCode));
      } else if (evt->method == sipMethod_NOTIFY && kind == kUnsubscribing_N) {
        SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) invalid SIP response received(method:%s rspCode:%d)", id,
                      STR_SipMethod(evt->method, uFalse), static_cast<int>(evt->rspCode));
      }
      return;
    case sipSubsEvtKind_Request:
      if (established)
        SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid SIP request(method:%s)", id, STR_SipMethod(evt->method, uFalse));
      sipSubsBsmAnswerBare(evt, pSubsCtx, 400);
      return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers.

SipSubsEvtKind sipSubsBsmKind(const SipSubsBsmEvt* evt) {
  const xui32 kind = evt->evtId & SIP_SUBS_EVT_KIND_MASK;
  if (kind == SIP_SUBS_EVT_KIND_CMD) return sipSubsEvtKind_Command;
  if (kind == SIP_SUBS_EVT_KIND_TIMER) return sipSubsEvtKind_Timer;
  if (evt->evtId >= sipEvt_TrsTimeOut && evt->evtId < sipEvt_Max) return sipSubsEvtKind_TrsEvent;
  return evt->rspCode != 0 ? sipSubsEvtKind_Response : sipSubsEvtKind_Request;
}

bool sipSubsBsmChk(const SipSubsBsmEvt* evt, const SipSubsCtx* pSubsCtx, bool isMsg) {
  if (evt == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "evt");
    return false;
  }
  if (!sipSubsChkCtx(kSrc, pSubsCtx)) return false;
  if (isMsg && evt->dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return false;
  }
  if (isMsg && evt->msgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipMsgId is invalid");
    return false;
  }
  return true;
}

bool sipSubsBsmCmdReady(SipSubsBsmEvt* evt, const SipSubsCtx* pSubsCtx, SipRtn noDlgRslt) {
  if (evt->msgId == 0) {
    evt->rslt = sipRtn_InvalidMsg;
    return false;
  }
  if (pSubsCtx->dlgId == 0) {
    evt->rslt = noDlgRslt;
    return false;
  }
  return true;
}

bool sipSubsBsmSendCmd(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx, SipRtn noDlgRslt, bool unsubsLog) {
  if (!sipSubsBsmCmdReady(evt, pSubsCtx, noDlgRslt)) return false;
  if (sipSubsSendMsg(pSubsCtx->dlgId, evt->msgId) != uTrue) {
    if (unsubsLog)
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsSendMsg(msgId:0x%lx)", pSubsCtx->subsId, evt->msgId);
    else
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsSendMsg(dlgId:0x%lx msgId:0x%lx)", pSubsCtx->subsId,
                   pSubsCtx->dlgId, evt->msgId);
    evt->rslt = sipRtn_TransportFail;
    return false;
  }
  return true;
}

void sipSubsBsmAnswer(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx, xui16 rspCode) {
  SipMsgId rsp = 0;
  if (sipSubsMsgMakeResponse(pSubsCtx, evt->method, rspCode, &rsp) != uTrue ||
      sipSubsSendMsg(evt->dlgId, rsp) != uTrue)
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsSendRsp(dlgId:0x%lx method:%s rspCode:%d)", pSubsCtx->subsId,
                 evt->dlgId, STR_SipMethod(evt->method, uFalse), static_cast<int>(rspCode));
}

// The defaults answer requests the row's role has no builder for (a
// SUBSCRIBE reaching a subscriber, a NOTIFY reaching a notifier), and a
// 400 carries no header of the subscription: the dialog layer builds it.
void sipSubsBsmAnswerBare(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx, xui16 rspCode) {
  if (sipSubsSendRsp(evt->dlgId, evt->method, rspCode) != uTrue)
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsSendRsp(dlgId:0x%lx method:%s rspCode:%d)", pSubsCtx->subsId,
                 evt->dlgId, STR_SipMethod(evt->method, uFalse), static_cast<int>(rspCode));
}

void sipSubsBsmRaise(SipSubsBsmEvt* evt, SipSubsEvtId evtId) {
  memset(&evt->subsEvt, 0, sizeof(evt->subsEvt));
  evt->subsEvt.evtId = evtId;
}

void sipSubsBsmSetExpireTime(SipSubsCtx* pSubsCtx, xui32 expires, struct timeval* pNow) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  if (pNow != nullptr) *pNow = now;
  pSubsCtx->timeInfo.expireTime.tv_sec = now.tv_sec + static_cast<time_t>(expires);
  pSubsCtx->timeInfo.expireTime.tv_usec = now.tv_usec;
}

bool sipSubsBsmIsRefer(const SipSubsCtx* pSubsCtx) { return SIP_SUBS_FIELD_EQ(pSubsCtx->event, "refer"); }

void sipSubsSetUnsubsRsn(SipSubsCtx* pSubsCtx, SipSubsUnsubsRsn rsn) {
  if (pSubsCtx->unsubsRsn != sipSubsUnsubsRsn_Unknown) return;
  pSubsCtx->unsubsRsn = rsn;
  SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) unsubscription reason(%s)", pSubsCtx->subsId, STR_SipSubsUnsubsRsn(rsn));
}

SipSubsStateVal sipSubsMapSubState(xui32 subStateVal) {
  switch (subStateVal) {
    case sipSubStateVal_active:
      return sipSubsStateVal_Active;
    case sipSubStateVal_pending:
      return sipSubsStateVal_Pending;
    case sipSubStateVal_terminated:
      return sipSubsStateVal_Terminated;
    default:
      return sipSubsStateVal_Unknown;
  }
}

SipSubsEventRsnVal sipSubsMapEvtRsn(xui32 eventReasonValue) {
  // deactivated 0 .. noresource 5 are Deactivated 1 .. Noresource 6.
  if (eventReasonValue > sipEventReasonValue_noresource) return sipSubsEventRsnVal_Unknown;
  return static_cast<SipSubsEventRsnVal>(eventReasonValue + sipSubsEventRsnVal_Deactivated);
}

// ---------------------------------------------------------------------------
// Dispatcher.

void sipSubsBSM(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  const SipSubsId id = pSubsCtx->subsId;
  const SipSubsState oldState = pSubsCtx->subsState;
  SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) @@@ SUBSCRIPTION BSM(%s) BEGIN - %s event orrurred at '%s'", id,
                STR_SipSubsType(pSubsCtx->subsType), STR_SipSubsBsmEvt(evt->evtId), STR_SipSubsState(oldState));
  const SubsStateTblType(*table)[kRowLen] = nullptr;
  if (pSubsCtx->subsType == sipSubsType_Subscriber)
    table = g_SubscriberBsmStateTbl;
  else if (pSubsCtx->subsType == sipSubsType_Notifier)
    table = g_NotifierBsmStateTbl;
  if (table == nullptr) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid subscription type(%d)", id, static_cast<int>(pSubsCtx->subsType));
    return;
  }
  // A state out of range (a row written by another build) has no row.
  if (oldState >= sipSubsState_Max) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid subscription state(%d)", id, static_cast<int>(oldState));
    return;
  }
  for (xui32 i = 0; i < kRowLen; ++i) {
    const SubsStateTblType& entry = table[oldState][i];
    if (entry.evtId != ANY && entry.evtId != evt->evtId) continue;
    if (entry.hdlr != nullptr) entry.hdlr(evt, pSubsCtx);
    break;
  }
  if (pSubsCtx->subsId == 0) {
    SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) subscription context removed", id);
    return;
  }
  const SipSubsState newState = pSubsCtx->subsState;
  if (newState != oldState)
    SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) Subscription State changed ('%s') ---> ('%s')", id, STR_SipSubsState(oldState),
                  STR_SipSubsState(newState));
  if (oldState == sipSubsState_Subscribed || newState == sipSubsState_Subscribed) (void)sipSubsSyncCtx(pSubsCtx);
  bool terminate = false;
  SipSubsFlags& f = pSubsCtx->flags;
  if (f.isTerminating && !sWaitsForSomething(f) && !f.mustBeTerminated) {
    f.mustBeTerminated = 1;
    terminate = true;
  }
  const SipSubsMark mark = sipSubsMarkOf(pSubsCtx);
  if (evt->subsEvt.evtId != sipSubsEvtId_Unknown) sDeliver(id, evt, evt->subsEvt);
  // The user's callback may have ended this subscription, and a new one may
  // have taken its row: only the subscription of this dispatch is ended.
  if (terminate && sipSubsHolds(pSubsCtx, mark)) {
    sipSubsSetState(pSubsCtx, sipSubsState_Terminated);
    SipSubsEvt term;
    memset(&term, 0, sizeof(term));
    term.evtId = sipSubsEvtId_Terminated;
    term.evtInfo.subsTerminated.rsn = pSubsCtx->unsubsRsn;
    sipSubsRaiseEvt(id, term, 0, nullptr, nullptr, 0);
    if (sipSubsHolds(pSubsCtx, mark)) (void)sipSubsRemoveCtx(pSubsCtx, uTrue);
  }
  SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) @@@ SUBSCRIPTION BSM END", id);
}

// ---------------------------------------------------------------------------
// Shared handlers.

void procTrsTimeout(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  pSubsCtx->flags.isTerminating = 1;
  sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Protocol_timeout);
}

void procServerTrsTimeout(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  SIP_SUBS_MIN(kSrc, "subsId:0x%lx) sipEvt_TrsServerTimeOut occurred! (state:%s method:%s)", pSubsCtx->subsId,
               STR_SipSubsState(pSubsCtx->subsState), STR_SipMethod(evt->method, uFalse));
  sipSubsBsmRaise(evt, sipSubsEvtId_ServerTrsTimeout);
  evt->subsEvt.evtInfo.srvTrsTimeout.method = evt->method;
}

void procSubsTimerEvt(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  const SipSubsId id = pSubsCtx->subsId;
  SipSubsFlags& f = pSubsCtx->flags;
  switch (evt->evtId) {
    case sipSubsTimerEvt_Refresh_await_expired:
      sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Subs_refresh_timeout);
      sipSubsBsmRaise(evt, sipSubsEvtId_RefreshSubsExpired);
      return;
    case sipSubsTimerEvt_Term_await_expired:
      SIP_SUBS_DEB0(kSrc,
                    "subsId:0x%lx) term-flag(waitSndNOTIFY4Term:%s waitRsp2NOTIFY4Term:%s waitNOTIFY4Term:%s "
                    "waitRsp2SUBSCRIBE4Term:%s waitRsp2UnSUBSCRIBE4Term:%s waitSndRsp2NOTIFY4Term:%s "
                    "waitSndRsp2UnSUBSCRIBE4Term:%s)",
                    id, sipSubsTF(f.waitSndNOTIFY4Term), sipSubsTF(f.waitRsp2NOTIFY4Term),
                    sipSubsTF(f.waitNOTIFY4Term), sipSubsTF(f.waitRsp2SUBSCRIBE4Term),
                    sipSubsTF(f.waitRsp2UnSUBSCRIBE4Term), sipSubsTF(f.waitSndRsp2NOTIFY4Term),
                    sipSubsTF(f.waitSndRsp2UnSUBSCRIBE4Term));
      f.waitSndNOTIFY4Term = 0;
      f.waitRsp2NOTIFY4Term = 0;
      f.waitNOTIFY4Term = 0;
      f.waitRsp2SUBSCRIBE4Term = 0;
      f.waitRsp2UnSUBSCRIBE4Term = 0;
      f.waitSndRsp2NOTIFY4Term = 0;
      f.waitSndRsp2UnSUBSCRIBE4Term = 0;
      return;
    case sipSubsTimerEvt_Auth_await_expired:
      f.isTerminating = 1;
      sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Auth_await_timer_expired);
      return;
    case sipSubsTimerEvt_Notify_await:
      SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) time to send NOTIFY", id);
      sipSubsBsmRaise(evt, sipSubsEvtId_Subscribed);
      sipCopyTo(evt->subsEvt.evtInfo.subsSubscribing.evtPkg, pSubsCtx->event, sizeof(pSubsCtx->event));
      return;
    default:
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) unexpected timer event(%s-0x%lx)", id, STR_SipSubsBsmEvt(evt->evtId),
                   static_cast<unsigned long>(evt->evtId));
      return;
  }
}

// ---------------------------------------------------------------------------
// Default handlers.

void procEvtNull_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kUnexpected);
}
void procEvtSubscribing_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kUnexpected);
}
void procEvtSubscribed_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kEstablished_S);
}
void procEvtRejected_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kUnexpected);
}
void procEvtChallenging_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  // The subscriber never enters Challenging.
  (void)evt;
  (void)pSubsCtx;
}
void procEvtTerminated(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kUnexpected);
}
void procEvtNull_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kUnexpected);
}
void procEvtSubscribing_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kUnexpected);
}
void procEvtSubscribed_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kEstablished_N);
}
void procEvtUnsubscribing_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kUnsubscribing_N);
}
void procEvtRejected_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kUnexpectedTimerLine);
}
void procEvtChallenging_N(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  sDefault(evt, pSubsCtx, kUnexpectedTimerLine);
}
