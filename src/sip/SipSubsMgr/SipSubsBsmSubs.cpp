// Subscriber-side handlers of the subscription state machine: the initial
// SUBSCRIBE or REFER and its answers, NOTIFYs and the user's answers to
// them, refreshes, and the unsubscription.
//
// The subscriber never answers an acceptable NOTIFY by itself: the user
// answers every one with accept-notify or reject-notify. Only a NOTIFY
// without a readable Event or Subscription-State (500) or of another
// package (489) is answered here.
#include <sys/time.h>

#include <cstring>

#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipSubsBsmHdlr.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsDlg.h"
#include "SipSubsLog.h"
#include "SipSubsMsg.h"
#include "SipSubsTimer.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipSubsBsmSubs";

// The granted Expires of a response: its own, else the default.
xui32 sGranted(const SipSubsCtx* pSubsCtx, SipMsgId msgId) {
  // sipSubsGetExpires gives -1 when the response carries no Expires, and the parameter default is
  // used then. Any other value is taken as it is, so an Expires of 0 comes back as 0 and the
  // callers start no refresh. Example: Expires 600 gives 600; no header with a default of 3600
  // gives 3600.
  const xi32 r = sipSubsGetExpires(msgId);
  return r == -1 ? pSubsCtx->scParm.mDefaultSubsExpires : static_cast<xui32>(r);
}

// Refresh timer and expiry for a granted Expires (not 0).
void sStartRefresh(SipSubsCtx* pSubsCtx, xui32 expires) {
  // The timer runs for sipSubsRefreshTime(expires) seconds, while expireTime records the full
  // lifetime counted from lastSubsTime. Callers must therefore set lastSubsTime first, and both
  // take it with gettimeofday just before. Example: lastSubsTime of 1000 s and 250000 us with
  // expires 3600 gives an expireTime of 4600 s and 250000 us.
  const xui32 refresh = sipSubsRefreshTime(expires);
  SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) expires value(%u) refreshTime(%u)", pSubsCtx->subsId, expires, refresh);
  pSubsCtx->timeInfo.expireTime.tv_sec = pSubsCtx->timeInfo.lastSubsTime.tv_sec + static_cast<time_t>(expires);
  pSubsCtx->timeInfo.expireTime.tv_usec = pSubsCtx->timeInfo.lastSubsTime.tv_usec;
  (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Subs_refresh, refresh);
}

// The response answers the subscription's own request: REFER for a
// "refer" subscription, SUBSCRIBE otherwise.
bool sAnswersOwnRequest(const SipSubsBsmEvt* evt, const SipSubsCtx* pSubsCtx) {
  // A response to any other method, such as a SUBSCRIBE answer on a refer subscription, fails this
  // test, and the handlers pass it to procEvtSubscribing_S.
  return evt->method == (sipSubsBsmIsRefer(pSubsCtx) ? sipMethod_REFER : sipMethod_SUBSCRIBE);
}

// Checks the NOTIFY in three steps: a readable Event, a package equal to the row's event, and a
// readable Subscription-State. On the first failure it answers 500 or 489 itself and raises
// nothing. Otherwise it records any termination and raises Notified, and the answer to the NOTIFY
// is left to the user.
void sNotified(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  const SipSubsId id = pSubsCtx->subsId;
  SipEventValue ev;
  memset(&ev, 0, sizeof(ev));
  SipRtn rtn = sipMsgGetValue(evt->msgId, sipMsgPDU_Event, &ev, sizeof(ev), 0);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipMsgGetValue(rtn:%s msgId:0x%lx sipMsgPDU_Event)", id, STR_SipRtn(rtn),
                 evt->msgId);
    sipSubsBsmAnswer(evt, pSubsCtx, 500);
    return;
  }
  if (!SIP_SUBS_FIELD_EQ(pSubsCtx->event, ev.mType)) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid event package(msg:%s vs ctx:%.*s)", id, ev.mType,
                 SIP_FLD(pSubsCtx->event));
    sipSubsBsmAnswer(evt, pSubsCtx, 489);
    return;
  }
  SipSubStateValue ss;
  memset(&ss, 0, sizeof(ss));
  rtn = sipMsgGetValue(evt->msgId, sipMsgPDU_SubState, &ss, sizeof(ss), 0);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipMsgGetValue(rtn:%s msgId:0x%lx sipMsgPDU_SubState)", id,
                 STR_SipRtn(rtn), evt->msgId);
    sipSubsBsmAnswer(evt, pSubsCtx, 500);
    return;
  }
  const SipSubsStateVal state = sipSubsMapSubState(ss.mSubStateVal);
  SipSubsFlags& f = pSubsCtx->flags;
  if (state == sipSubsStateVal_Terminated) {
    // Reason and retry-after are overwritten only when present, so a terminating NOTIFY without a
    // reason keeps any termRsn stored before.
    if (ss.bit_mask & SipSubStateValue_reason_present) pSubsCtx->termRsn = sipSubsMapEvtRsn(ss.mReason);
    if (ss.bit_mask & SipSubStateValue_retryAfter_present) pSubsCtx->termRetryAfter = ss.mRetryAfter;
    switch (pSubsCtx->subsState) {
      // The notifier ended the subscription before its SUBSCRIBE was answered. The row now waits
      // both for that answer and for the user's answer to this NOTIFY, with Term_await bounding
      // the wait.
      case sipSubsState_Subscribing:
        sipSubsSetState(pSubsCtx, sipSubsState_Unsubscribing);
        (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Term_await, SIP_SUBS_TERM_AWAIT_SEC);
        // Its SUBSCRIBE is still unanswered.
        f.waitRsp2SUBSCRIBE4Term = 1;
        f.waitSndRsp2NOTIFY4Term = 1;
        sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Notifier);
        break;
      // The refresh timer is cancelled so that no reSUBSCRIBE goes out for a subscription the
      // notifier has ended.
      case sipSubsState_Subscribed:
        (void)sipSubsCancelTimer(pSubsCtx, sipSubsTimerId_Subs_refresh);
        sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Notifier);
        sipSubsSetState(pSubsCtx, sipSubsState_Unsubscribing);
        f.waitSndRsp2NOTIFY4Term = 1;
        (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Term_await, SIP_SUBS_TERM_AWAIT_SEC);
        break;
      // This is the final NOTIFY that procTerminateSubs waits for. The state and the Subscriber
      // reason set there are kept, and only the user's answer is still owed.
      case sipSubsState_Unsubscribing:
        f.waitNOTIFY4Term = 0;
        f.waitSndRsp2NOTIFY4Term = 1;
        break;
      default:
        break;
    }
  }
  // Raised for every NOTIFY that passed the checks, terminating or not. rsn carries termRsn only
  // for a terminated state and Unknown otherwise.
  sipSubsBsmRaise(evt, sipSubsEvtId_Notified);
  evt->subsEvt.evtInfo.subsNotified.state = state;
  evt->subsEvt.evtInfo.subsNotified.rsn =
      state == sipSubsStateVal_Terminated ? pSubsCtx->termRsn : sipSubsEventRsnVal_Unknown;
}

}  // namespace

void procInitiateSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  // The prepared request must name a message and the row a dialog, or the result is InvalidMsg.
  // URIs and P-Asserted-Identity are read from the request before it is sent. The state becomes
  // Subscribing only after a successful send; a failed send leaves it unchanged with
  // TransportFail.
  if (evt->msgId == 0 || pSubsCtx->dlgId == 0) {
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  sipSubsReadUris(pSubsCtx, evt->msgId);
  SipMsgHdrValue paid;
  memset(&paid, 0, sizeof(paid));
  // The identity is copied with its reported length, and only when the header is present with a
  // value.
  if (sipMsgGetHdrValue(evt->msgId, "P-Asserted-Identity", &paid, 0) == sipRtn_OK && paid.mValue != nullptr)
    sipCopyTo(pSubsCtx->paid, paid.mValue, paid.mLength);
  // The subscription a REFER makes is never refreshed.
  if (sipSubsBsmIsRefer(pSubsCtx)) pSubsCtx->flags.dontRefresh = 1;
  if (sipSubsSendMsg(pSubsCtx->dlgId, evt->msgId) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsSendMsg(dlgId:0x%lx msgId:0x%lx)", pSubsCtx->subsId,
                 pSubsCtx->dlgId, evt->msgId);
    evt->rslt = sipRtn_TransportFail;
    return;
  }
  sipSubsSetState(pSubsCtx, sipSubsState_Subscribing);
}

void procSubsTrying(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  // A provisional answer is only checked; it changes no state and raises no event.
  SIP_SUBS_FUNC(kSrc);
  (void)sipSubsBsmChk(evt, pSubsCtx, true);
}

void procSubsAccepted(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  if (!sAnswersOwnRequest(evt, pSubsCtx)) {
    procEvtSubscribing_S(evt, pSubsCtx);
    return;
  }
  char allow[SIP_SUBS_ALLOW_EVTS_LEN];
  sipSubsJoinAllowEvents(evt->msgId, allow, sizeof(allow));
  if (allow[0] != '\0') {
    SIP_SUBS_DEB3(kSrc, "subsId:0x%lx) Allow-Events header value(%s)", pSubsCtx->subsId, allow);
    sipCopyTo(pSubsCtx->rmtAllowEvts, allow);
  }
  // lastSubsTime is taken when the answer arrives and before sStartRefresh, which counts
  // expireTime from it. An Expires of 0 stores 0 and starts no refresh timer, yet the row still
  // becomes Subscribed.
  const xui32 expires = sGranted(pSubsCtx, evt->msgId);
  gettimeofday(&pSubsCtx->timeInfo.lastSubsTime, nullptr);
  pSubsCtx->expires = expires;
  if (expires != 0) sStartRefresh(pSubsCtx, expires);
  sipSubsBsmRaise(evt, sipSubsEvtId_SubsAccepted);
  evt->subsEvt.evtInfo.subsAccepted.expires = expires;
  sipSubsSetState(pSubsCtx, sipSubsState_Subscribed);
}

void procSubsRejected(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  if (!sAnswersOwnRequest(evt, pSubsCtx)) {
    procEvtSubscribing_S(evt, pSubsCtx);
    return;
  }
  // A final failure to the subscription's own request ends it as Rejected by the notifier.
  sipSubsSetState(pSubsCtx, sipSubsState_Rejected);
  sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_RejectByNotifier);
  sipSubsBsmRaise(evt, sipSubsEvtId_SubsRejected);
}

void procEvtNotifiedSubscribing(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  // This handler and procEvtNotified are identical: both run the common check and hand the NOTIFY
  // to sNotified, which decides by the row's current state.
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  sNotified(evt, pSubsCtx);
}

void procEvtNotified(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  sNotified(evt, pSubsCtx);
}

void procAcceptNotify(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  if (!sipSubsBsmSendCmd(evt, pSubsCtx, sipRtn_InternalErr)) return;
  // Only while Unsubscribing does it clear waitSndRsp2NOTIFY4Term, the flag sNotified sets for a
  // terminating NOTIFY.
  if (pSubsCtx->subsState == sipSubsState_Unsubscribing) pSubsCtx->flags.waitSndRsp2NOTIFY4Term = 0;
}

void procRejectNotify(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  if (!sipSubsBsmSendCmd(evt, pSubsCtx, sipRtn_InternalErr)) return;
  // The reason becomes a protocol error on every successful send. While Unsubscribing, only the
  // owed answer is marked sent; in any other state the whole subscription becomes Rejected.
  sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Protocol_error_response);
  if (pSubsCtx->subsState == sipSubsState_Unsubscribing)
    pSubsCtx->flags.waitSndRsp2NOTIFY4Term = 0;
  else
    sipSubsSetState(pSubsCtx, sipSubsState_Rejected);
}

void procRefreshSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  // Builds a fresh SUBSCRIBE from the row and sends it on the row's dialog. A failure is only
  // logged: evt->rslt is not set and the state stays. The new refresh timer is started by
  // procRspRefreshSubs when a 2xx arrives.
  SipMsgId req = 0;
  if (sipSubsMsgMakeRequest(pSubsCtx, sipMethod_SUBSCRIBE, &req) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgMakeRequest(sipMethod_SUBSCRIBE)", pSubsCtx->subsId);
    return;
  }
  if (sipSubsSendMsg(pSubsCtx->dlgId, req) != uTrue)
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsSendMsg(rspCode:200)", pSubsCtx->subsId);
}

void procRspRefreshSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  if (evt->method != sipMethod_SUBSCRIBE) {
    procEvtSubscribed_S(evt, pSubsCtx);
    return;
  }
  SIP_SUBS_DEB2(kSrc, "subsId:0x%lx) response(%d) of (re)SUBSCRIBE received", pSubsCtx->subsId,
                static_cast<int>(evt->rspCode));
  // A 2xx restarts the lifetime from now with the granted Expires; an Expires of 0 stores 0 and
  // starts no timer.
  if (evt->rspCls == sipRspCls_2xx) {
    gettimeofday(&pSubsCtx->timeInfo.lastSubsTime, nullptr);
    const xui32 expires = sGranted(pSubsCtx, evt->msgId);
    pSubsCtx->expires = expires;
    if (expires != 0) sStartRefresh(pSubsCtx, expires);
    return;
  }
  // A final failure marks the row terminating with a protocol-error reason but leaves subsState as
  // it was; a 1xx changes nothing.
  if (evt->rspCls >= sipRspCls_3xx && evt->rspCls <= sipRspCls_6xx) {
    pSubsCtx->flags.isTerminating = 1;
    sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Protocol_error_response);
  }
}

void procTerminateSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  // The unSUBSCRIBE is sent first. Only on success is the refresh timer cancelled and the row put
  // in Unsubscribing, where it waits both for the answer and for the final NOTIFY, bounded by
  // Term_await.
  if (!sipSubsBsmSendCmd(evt, pSubsCtx, sipRtn_InternalErr, true)) return;
  (void)sipSubsCancelTimer(pSubsCtx, sipSubsTimerId_Subs_refresh);
  sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Subscriber);
  sipSubsSetState(pSubsCtx, sipSubsState_Unsubscribing);
  pSubsCtx->flags.waitNOTIFY4Term = 1;
  pSubsCtx->flags.waitRsp2UnSUBSCRIBE4Term = 1;
  (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Term_await, SIP_SUBS_TERM_AWAIT_SEC);
}

void procEvtUnsubscribing_S(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  // Handles what reaches an unsubscribing row: commands fail with BadState, timer events are only
  // logged, and other requests get a bare 400.
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  const SipSubsId id = pSubsCtx->subsId;
  const char* evtText = STR_SipSubsBsmEvt(evt->evtId);
  const unsigned long evtVal = evt->evtId;
  SIP_SUBS_MIN(kSrc, "subsId:0x%lx) SUBSCRIPTION BSM event(%s-0x%lx)", id, evtText, evtVal);
  const SipSubsEvtKind kind = sipSubsBsmKind(evt);
  SipSubsFlags& f = pSubsCtx->flags;
  if (kind == sipSubsEvtKind_Command) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid API command event(%s-0x%lx)", id, evtText, evtVal);
    evt->rslt = sipRtn_BadState;
    return;
  }
  if (kind == sipSubsEvtKind_Timer) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid timer event(%s-0x%lx)", id, evtText, evtVal);
    return;
  }
  // SUBSCRIBE and REFER requests are dropped here without an answer. For responses,
  // waitRsp2UnSUBSCRIBE4Term tells the two possible requests apart: set means the user's
  // unSUBSCRIBE, clear means the first SUBSCRIBE that sNotified left waiting. Example: a 481 to
  // the unSUBSCRIBE raises UnsubsRejected and clears waitNOTIFY4Term.
  if (evt->method == sipMethod_SUBSCRIBE || evt->method == sipMethod_REFER) {
    if (kind != sipSubsEvtKind_Response) return;
    if (evt->rspCls == sipRspCls_2xx) {
      if (f.waitRsp2UnSUBSCRIBE4Term) {
        f.waitRsp2UnSUBSCRIBE4Term = 0;
        sipSubsBsmRaise(evt, sipSubsEvtId_UnsubsAccepted);
      } else {
        f.waitRsp2SUBSCRIBE4Term = 0;
        sipSubsBsmRaise(evt, sipSubsEvtId_SubsAccepted);
      }
    } else if (evt->rspCls >= sipRspCls_3xx && evt->rspCls <= sipRspCls_6xx) {
      if (f.waitRsp2UnSUBSCRIBE4Term) {
        // No NOTIFY follows a refused unsubscribe.
        f.waitRsp2UnSUBSCRIBE4Term = 0;
        f.waitNOTIFY4Term = 0;
        sipSubsBsmRaise(evt, sipSubsEvtId_UnsubsRejected);
      } else {
        f.waitRsp2SUBSCRIBE4Term = 0;
        sipSubsBsmRaise(evt, sipSubsEvtId_SubsRejected);
      }
    }
    return;
  }
  if (kind == sipSubsEvtKind_Response) {
    SIP_SUBS_DEB2(kSrc, "subsId:0x%lx) unexpected SIP message(method:%s rspCode:%d)", id,
                  STR_SipMethod(evt->method, uFalse), static_cast<int>(evt->rspCode));
  } else if (kind == sipSubsEvtKind_Request) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid SIP request(method:%s)", id, STR_SipMethod(evt->method, uFalse));
    sipSubsBsmAnswerBare(evt, pSubsCtx, 400);
  }
}
