// Notifier-side handlers of the subscription state machine: the received
// SUBSCRIBE or REFER with its Expires negotiation and package check, the
// user's accept, reject and challenge, credentials, NOTIFYs and their
// answers, refreshes and unsubscriptions.
//
// Automatic answers here: 423 (Expires too short) and 489 (no or unknown
// package), both removing the row without an event, 403 after too many
// failed authentications, 100 after accepted credentials when configured.
// Every other response and every NOTIFY comes from the user.
#include <sys/time.h>

#include <cstring>

#include "SipDlgApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipSubsBsmHdlr.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsDlg.h"
#include "SipSubsEntity.h"
#include "SipSubsLog.h"
#include "SipSubsMsg.h"
#include "SipSubsTimer.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipSubsBsmNtfy";

// The Expires negotiation of a SUBSCRIBE; the proposal goes into expires.
// false when the row was refused with 423 and removed.
bool sNegotiate(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx, bool initial) {
  const SipSubsParm& p = pSubsCtx->scParm;
  const xi32 r = sipSubsGetExpires(evt->msgId);
  xui32 granted;
  if (r == -1) {
    granted = p.mDefaultSubsExpires;
  } else if (r == 0) {
    granted = 0;
    if (initial) pSubsCtx->flags.isInitSubsOfZeroExpires = 1;  // a fetch: one NOTIFY, then the end
  } else if (static_cast<xui32>(r) < p.mMinSubsExpires) {
    sipSubsBsmAnswer(evt, pSubsCtx, 423);
    (void)sipSubsRemoveCtx(pSubsCtx, uTrue);
    return false;
  } else {
    const xui32 cap = p.mApplyExpiresOfMsg == uTrue ? p.mMaxSubsExpires : p.mDefaultSubsExpires;
    granted = static_cast<xui32>(r) < cap ? static_cast<xui32>(r) : cap;
  }
  SIP_SUBS_DEB2(kSrc, "subsId:0x%lx) a determined expires val(%u)", pSubsCtx->subsId, granted);
  pSubsCtx->expires = granted;
  return true;
}

// Refused at once: the answer, then the row goes without an event.
void sRefuse(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx, xui16 rspCode) {
  sipSubsBsmAnswer(evt, pSubsCtx, rspCode);
  (void)sipSubsRemoveCtx(pSubsCtx, uTrue);
}

// A package is accepted when it is a whole entry of the comma-separated
// list (blanks around entries ignored): "e" is not "reg".
bool sPackageAccepted(const char* pkg) {
  const SipSubsEntity* e = SipSubsEntity::sInstance;
  if (e == nullptr) return false;
  const char* list = e->mEvtPkgList;
  const size_t pkgLen = strlen(pkg);
  const char* end = list + strnlen(list, sizeof(e->mEvtPkgList));
  for (const char* p = list; p < end;) {
    const char* comma = static_cast<const char*>(memchr(p, ',', static_cast<size_t>(end - p)));
    const char* stop = comma != nullptr ? comma : end;
    const char* a = p;
    const char* b = stop;
    while (a < b && (*a == ' ' || *a == '\t')) ++a;
    while (b > a && (b[-1] == ' ' || b[-1] == '\t')) --b;
    if (static_cast<size_t>(b - a) == pkgLen && memcmp(a, pkg, pkgLen) == 0) return true;
    p = stop + 1;
  }
  return false;
}

// The answers to a NOTIFY share the route of an answer to anything else: the
// default of the state.
void sNotNotifyAnswer(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  switch (pSubsCtx->subsState) {
    case sipSubsState_Subscribing:
      procEvtSubscribing_N(evt, pSubsCtx);
      return;
    case sipSubsState_Subscribed:
      procEvtSubscribed_N(evt, pSubsCtx);
      return;
    case sipSubsState_Unsubscribing:
      procEvtUnsubscribing_N(evt, pSubsCtx);
      return;
    default:
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) unexpected SIP response message(method:%s rspCode:%d)", pSubsCtx->subsId,
                   STR_SipMethod(evt->method, uFalse), static_cast<int>(evt->rspCode));
      return;
  }
}

}  // namespace

void procSubsInitiated(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  if (!sNegotiate(evt, pSubsCtx, true)) return;
  SipEventValue ev;
  memset(&ev, 0, sizeof(ev));
  if (sipMsgGetValue(evt->msgId, sipMsgPDU_Event, &ev, sizeof(ev), 0) != sipRtn_OK || ev.mType[0] == '\0') {
    sRefuse(evt, pSubsCtx, 489);
    return;
  }
  sipCopyTo(pSubsCtx->event, ev.mType, sizeof(ev.mType));
  if (!sPackageAccepted(pSubsCtx->event)) {
    sRefuse(evt, pSubsCtx, 489);
    return;
  }
  if (sipSubsBsmIsRefer(pSubsCtx)) pSubsCtx->flags.dontRefresh = 1;
  char allow[SIP_SUBS_ALLOW_EVTS_LEN];
  sipSubsJoinAllowEvents(evt->msgId, allow, sizeof(allow));
  if (allow[0] != '\0') {
    SIP_SUBS_DEB3(kSrc, "subsId:0x%lx) Allow-Events header value(%s)", pSubsCtx->subsId, allow);
    sipCopyTo(pSubsCtx->rmtAllowEvts, allow);
  }
  sipSubsReadUris(pSubsCtx, evt->msgId);
  sipSubsSetState(pSubsCtx, sipSubsState_Subscribing);
  sipSubsBsmRaise(evt, sipSubsEvtId_Subscribing);
  sipCopyTo(evt->subsEvt.evtInfo.subsSubscribing.evtPkg, pSubsCtx->event, sizeof(pSubsCtx->event));
  // A fetch may not end before its NOTIFY has been sent.
  if (pSubsCtx->flags.isInitSubsOfZeroExpires) pSubsCtx->flags.waitSndNOTIFY4Term = 1;
}

void procAcceptSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false) || !sipSubsBsmCmdReady(evt, pSubsCtx, sipRtn_InternalErr)) return;
  pSubsCtx->authCnt = 0;
  // Read before the send: the message is the stack's afterwards.
  const xi32 r = sipSubsGetExpires(evt->msgId);
  if (!sipSubsBsmSendCmd(evt, pSubsCtx, sipRtn_InternalErr)) return;
  const SipSubsId id = pSubsCtx->subsId;
  if (r != -1) {
    SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) expires check(ctx:%u VS msg:%u)", id, pSubsCtx->expires,
                  static_cast<xui32>(r));
    if (static_cast<xui32>(r) != pSubsCtx->expires) {
      pSubsCtx->expires = static_cast<xui32>(r);
      SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) expires changed(%u)", id, pSubsCtx->expires);
    }
  }
  if (pSubsCtx->expires != 0) {
    sipSubsBsmSetExpireTime(pSubsCtx, pSubsCtx->expires, &pSubsCtx->timeInfo.lastSubsTime);
    (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Refresh_await, pSubsCtx->expires);
  }
  if (pSubsCtx->flags.isInitSubsOfZeroExpires) {
    sipSubsSetState(pSubsCtx, sipSubsState_Unsubscribing);
    (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Term_await, SIP_SUBS_TERM_AWAIT_SEC);
    sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Subscriber);
  } else {
    sipSubsSetState(pSubsCtx, sipSubsState_Subscribed);
    (void)sipSubsSetTimer_MSec(pSubsCtx, sipSubsTimerId_Notify_await, SIP_SUBS_NOTIFY_AWAIT_MSEC);
  }
}

void procRejectSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  if (!sipSubsBsmSendCmd(evt, pSubsCtx, sipRtn_InternalErr)) return;
  sipSubsSetState(pSubsCtx, sipSubsState_Rejected);
  sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_RejectByNotifier);
  // No NOTIFY is owed for a refused fetch.
  if (pSubsCtx->flags.isInitSubsOfZeroExpires) pSubsCtx->flags.waitSndNOTIFY4Term = 0;
}

void procChallengeSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  if (pSubsCtx->dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid dlgId(0x%lx)", pSubsCtx->subsId, pSubsCtx->dlgId);
    evt->rslt = sipRtn_InternalErr;
    return;
  }
  if (!sipSubsBsmSendCmd(evt, pSubsCtx, sipRtn_InternalErr)) return;
  (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Auth_await, SIP_SUBS_AUTH_AWAIT_SEC);
  sipSubsSetState(pSubsCtx, sipSubsState_Challenging);
  ++pSubsCtx->authCnt;
}

void procAuthenSubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  (void)sipSubsCancelTimer(pSubsCtx, sipSubsTimerId_Auth_await);
  const SipRtn rtn = sipDlgCheckAuth(evt->dlgId, evt->msgId);
  if (rtn != sipRtn_OK) {
    const uint8_t limit = pSubsCtx->scParm.mMaxAuthCnt;
    if (limit != 0 && limit < pSubsCtx->authCnt) {
      sipSubsBsmAnswer(evt, pSubsCtx, 403);
      sipSubsSetState(pSubsCtx, sipSubsState_Rejected);
      sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_MaxAuthCntReached);
      return;
    }
    sipSubsBsmRaise(evt, sipSubsEvtId_AuthFailed);
    return;
  }
  if (pSubsCtx->scParm.mSendTrying2SUBSCRIBE == uTrue) {
    const SipMethod method = sipSubsBsmIsRefer(pSubsCtx) ? sipMethod_REFER : sipMethod_SUBSCRIBE;
    if (sipSubsSendRsp(evt->dlgId, method, 100) != uTrue)
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsSendRsp(dlgId:0x%lx method:%s rspCode:%d)", pSubsCtx->subsId,
                   evt->dlgId, STR_SipMethod(method, uFalse), 100);
  }
  pSubsCtx->flags.isAuthed = 1;
  sipSubsBsmRaise(evt, sipSubsEvtId_Authenticated);
}

void procNotifyEvt(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false) || !sipSubsBsmCmdReady(evt, pSubsCtx, sipRtn_InternalErr)) return;
  // Read before the send: the message is the stack's afterwards.
  SipCSeqValue cseq;
  SipSubStateValue ss;
  memset(&cseq, 0, sizeof(cseq));
  memset(&ss, 0, sizeof(ss));
  if (sipMsgGetValue(evt->msgId, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0) != sipRtn_OK ||
      sipMsgGetValue(evt->msgId, sipMsgPDU_SubState, &ss, sizeof(ss), 0) != sipRtn_OK) {
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  // Recorded before the send: the trace of the sent NOTIFY runs inside the
  // send, and a group finds its member by this CSeq.
  const xui32 oldCSeq = pSubsCtx->cseq;
  pSubsCtx->cseq = cseq.mCount;
  if (!sipSubsBsmSendCmd(evt, pSubsCtx, sipRtn_InternalErr)) {
    pSubsCtx->cseq = oldCSeq;
    return;
  }
  SipSubsFlags& f = pSubsCtx->flags;
  const SipSubsStateVal state = sipSubsMapSubState(ss.mSubStateVal);
  if (state == sipSubsStateVal_Terminated) {
    if (ss.bit_mask & SipSubStateValue_reason_present) pSubsCtx->termRsn = sipSubsMapEvtRsn(ss.mReason);
    if (pSubsCtx->subsState != sipSubsState_Unsubscribing) {
      sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Notifier);
      sipSubsSetState(pSubsCtx, sipSubsState_Unsubscribing);
      (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Term_await, SIP_SUBS_TERM_AWAIT_SEC);
      f.waitRsp2NOTIFY4Term = 1;
    }
  } else if ((state == sipSubsStateVal_Active || state == sipSubsStateVal_Pending) &&
             pSubsCtx->subsState == sipSubsState_Challenging) {
    sipSubsSetState(pSubsCtx, sipSubsState_Subscribing);
  }
  if (f.waitSndNOTIFY4Term) {
    f.waitSndNOTIFY4Term = 0;
    f.waitRsp2NOTIFY4Term = 1;
  }
}

void procOkRsp2Notify(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  if (evt->method != sipMethod_NOTIFY) {
    sNotNotifyAnswer(evt, pSubsCtx);
    return;
  }
  if (pSubsCtx->subsState == sipSubsState_Unsubscribing) pSubsCtx->flags.waitRsp2NOTIFY4Term = 0;
  sipSubsBsmRaise(evt, sipSubsEvtId_NotifyAccepted);
}

void procErrRsp2Notify(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  if (evt->method != sipMethod_NOTIFY) {
    sNotNotifyAnswer(evt, pSubsCtx);
    return;
  }
  if (pSubsCtx->subsState == sipSubsState_Unsubscribing) {
    pSubsCtx->flags.waitRsp2NOTIFY4Term = 0;
  } else if (pSubsCtx->subsState == sipSubsState_Subscribing || pSubsCtx->subsState == sipSubsState_Subscribed) {
    sipSubsSetState(pSubsCtx, sipSubsState_Rejected);
    sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Protocol_error_response);
  }
  sipSubsBsmRaise(evt, sipSubsEvtId_NotifyRejected);
}

void procReUnSubscribing(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, true)) return;
  if (!sNegotiate(evt, pSubsCtx, false)) return;
  (void)sipSubsCancelTimer(pSubsCtx, sipSubsTimerId_Refresh_await);
  if (pSubsCtx->expires != 0) {
    // A refresh: the user answers it (accept may change Expires again).
    sipSubsBsmSetExpireTime(pSubsCtx, pSubsCtx->expires, &pSubsCtx->timeInfo.lastSubsTime);
    (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Refresh_await, pSubsCtx->expires);
    sipSubsBsmRaise(evt, sipSubsEvtId_Refreshed);
    return;
  }
  // An unsubscription: the user answers it and sends the final NOTIFY.
  sipSubsSetUnsubsRsn(pSubsCtx, sipSubsUnsubsRsn_Subscriber);
  sipSubsSetState(pSubsCtx, sipSubsState_Unsubscribing);
  pSubsCtx->flags.waitSndNOTIFY4Term = 1;
  pSubsCtx->flags.waitSndRsp2UnSUBSCRIBE4Term = 1;
  (void)sipSubsSetTimer(pSubsCtx, sipSubsTimerId_Term_await, SIP_SUBS_TERM_AWAIT_SEC);
  sipSubsBsmRaise(evt, sipSubsEvtId_Unsubscribing);
}

void procAcceptUnsubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  if (!sipSubsBsmSendCmd(evt, pSubsCtx, sipRtn_InternalErr)) return;
  pSubsCtx->flags.waitSndRsp2UnSUBSCRIBE4Term = 0;
}

void procRejectUnsubs(SipSubsBsmEvt* evt, SipSubsCtx* pSubsCtx) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsBsmChk(evt, pSubsCtx, false)) return;
  if (!sipSubsBsmSendCmd(evt, pSubsCtx, sipRtn_InternalErr)) return;
  pSubsCtx->flags.waitSndRsp2UnSUBSCRIBE4Term = 0;
}
