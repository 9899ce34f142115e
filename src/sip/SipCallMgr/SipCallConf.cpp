// Handlers of both tables from Confirmed on: in-call requests and their
// responses, the user's and the peer's BYE, Released and Terminated, the
// REFER subscription inside a call, every call timer expiry and the server
// transaction time-out.
//
//   from        input                                   to
//   Confirmed   first ACK (terminating)                 Confirmed (Ack)
//   Confirmed   in-call request / response              Confirmed (SubReq, Sub*Rsp)
//   Confirmed   session refresh / expiration timer      Confirmed (UpdateSess / SessExpired)
//   Confirmed   user's BYE                              Released: waitRsp2BYE, complete 10 s
//   Confirmed   BYE received                            Released: waitSndRsp2BYE, complete 10 s
//   Released    final response to BYE / user's answer   Released, ended by the dispatcher when
//                                                       nothing else is awaited
//   Rejected, Canceled, Released: complete timer        once re-armed to a REFER subscription's
//                                                       expiry + 3 s, else every wait cleared
//
// REFER flags (the call waits for the NOTIFY that ends a REFER's implicit
// subscription before it may end):
//
//   flag                    set when                          cleared when
//   waitTermNOTIFY          2xx to the user's REFER received  NOTIFY "refer" terminated received
//   waitSndRsp2TermNOTIFY   that NOTIFY received              user answers NOTIFY of that CSeq
//   waitSndTermNOTIFY       user's 2xx to a received REFER    user sends NOTIFY "refer" terminated
//   waitRsp2TermNOTIFY      that NOTIFY sent                  response of that CSeq received
#include <cstring>
#include <ctime>

#include "SipCallBsm.h"
#include "SipCallDlgIf.h"
#include "SipCallTimer.h"
#include "SipCallUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

// Source tag passed to every log macro and shared helper in this file, so their lines show up
// under one name.
const char* const kSrc = "SipCallConf";

// Widens the call id to unsigned long so that it matches the "%lx" in every log format here.
unsigned long sId(const SipCallCtx* c) { return static_cast<unsigned long>(c->callId); }

// Turns one flag bit into "T" or "F" for the wait-flag dump logged when the complete timer
// expires.
const char* sTF(xui32 bit) { return bit ? "T" : "F"; }

// Methods that Confirmed accepts as in-call requests, whether received or sent by the user. BYE
// and CANCEL are not among them, so here they fall to the not-allowed paths.
bool sIsInCallReq(SipMethod m) {
  return m == sipMethod_INVITE || m == sipMethod_ACK || m == sipMethod_NOTIFY || m == sipMethod_PRACK ||
         m == sipMethod_REFER || m == sipMethod_INFO || m == sipMethod_UPDATE;
}

// Same set as the request list minus ACK. It is used for received responses and for the user's
// responses in Confirmed.
bool sIsInCallRsp(SipMethod m) {
  return m == sipMethod_INVITE || m == sipMethod_NOTIFY || m == sipMethod_PRACK || m == sipMethod_REFER ||
         m == sipMethod_INFO || m == sipMethod_UPDATE;
}

// Any final failure class, 3xx through 6xx. 1xx and 2xx give false.
bool sIsFailCls(SipRspCls c) {
  return c == sipRspCls_3xx || c == sipRspCls_4xx || c == sipRspCls_5xx || c == sipRspCls_6xx;
}



// Logs only. No upward event is named and rslt is left alone, because a timer is not a command.
void sUnexpectedTimer(const SipCallBsmEvt* evt, const SipCallCtx* c) {
  SIP_CALL_MIN(kSrc, "callId:0x%lx) unexpected timer event(%s)", sId(c), STR_SipCallBsmEvt(evt->evtId));
}

// The common opening of a command: its message and the determined dialog;
// uFalse with rslt set.
Boolean sCmdDialog(SipCallBsmEvt* evt, const SipCallCtx* c, SipDlgId* pDlgId) {
  // Checking the message first means a command without a message gets sipRtn_InvalidMsg before any
  // dialog lookup. A dialog id of 0 then gets sipRtn_InternalErr.
  if (evt->msgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid msgId", sId(c));
    evt->rslt = sipRtn_InvalidMsg;
    return uFalse;
  }
  *pDlgId = sipCallDetDlgId(c);
  if (*pDlgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId", sId(c));
    evt->rslt = sipRtn_InternalErr;
    return uFalse;
  }
  return uTrue;
}

// uTrue when the message's CSeq number is the terminating NOTIFY's; a CSeq
// that cannot be read skips the comparison.
bool sIsTermNotifyCSeq(SipMsgId msgId, const SipCallCtx* c) {
  xui32 cseq = 0;
  // Both conditions must hold. An unreadable CSeq gives false, so none of the REFER flags guarded
  // by this check get cleared.
  return getCSeqHdr(msgId, &cseq) == uTrue && cseq == c->cseqOfTermNOTIFY;
}


// The ACK of a failure to the user's re-INVITE, when the manager sends it.
void sAckReInviteFailure(const SipCallBsmEvt* evt, const SipCallCtx* c) {
  // Only a 3xx-6xx to an INVITE qualifies, and only when the call parameters ask the manager to
  // send that ACK. A 2xx, or any other method, returns at once.
  if (evt->method != sipMethod_INVITE || !sIsFailCls(evt->rspCls) || c->ccParm.mSendACK2Non2xx != uTrue) return;
  // The ACK goes out on the dialog of the received response. A failure is only logged, and the
  // caller goes on.
  if (sipCallSendReq(evt->dlgId, sipMethod_ACK) != uTrue)
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallSendReq(dlgId:0x%lx method:%s)", sId(c),
                 static_cast<unsigned long>(evt->dlgId), STR_SipMethod(sipMethod_ACK, uFalse));
}

void sConfirmedCmd(SipCallBsmEvt* evt, SipCallCtx* c) {
  SipDlgId dlgId = 0;
  // Commands that fail the message or dialog check stop here with rslt already set by sCmdDialog.
  if (!sCmdDialog(evt, c, &dlgId)) return;
  SipCallFlags& f = c->flags;
  switch (evt->evtId) {
    case sipCallCmdEvt_Ack:
      // Only an originating call sends the ACK, and only once. A second Ack, or any Ack on a
      // terminating call, gets sipRtn_BadState and nothing is sent.
      if (c->callType != sipCallType_Orig || f.isAck2InitialINVITE) {
        SIP_CALL_MIN(kSrc, "callId:0x%lx) INVITE transaction is alreday acked(dlgId:0x%lx msgId:0x%lx)", sId(c),
                     static_cast<unsigned long>(dlgId), static_cast<unsigned long>(evt->msgId));
        evt->rslt = sipRtn_BadState;
        return;
      }
      // The flag is set before the send, so a later Ack command is refused whatever the send
      // returns.
      f.isAck2InitialINVITE = 1;
      (void)sipCallSendCmd(kSrc, evt, c, dlgId);
      return;
    case sipCallCmdEvt_SubReq:
      if (!sIsInCallReq(evt->method)) {
        SIP_CALL_MIN(kSrc, "callId:0x%lx) not allowed SIP request(method:%s) in Confirmed state", sId(c),
                     STR_SipMethod(evt->method, uFalse));
        evt->rslt = sipRtn_InvalidMsg;
        return;
      }
      // Session-timer headers of a re-INVITE or UPDATE are read here, before the send hands the
      // message to the stack.
      if (evt->method == sipMethod_INVITE || evt->method == sipMethod_UPDATE)
        procSessTimer4SubReq(c, evt->msgId, uTrue);
      // While a NOTIFY "refer" is owed to the peer, the outgoing NOTIFY is read now. If it says
      // terminated, waitSndTermNOTIFY moves to waitRsp2TermNOTIFY.
      if (evt->method == sipMethod_NOTIFY && f.waitSndTermNOTIFY) procNOTIFY2REFER(c, evt->msgId);
      (void)sipCallSendCmd(kSrc, evt, c, dlgId);
      return;
    case sipCallCmdEvt_SubRsp: {
      if (!sIsInCallRsp(evt->method)) {
        SIP_CALL_MIN(kSrc, "callId:0x%lx) not allowed SIP response(method:%s rspCode:%d) in Confirmed state", sId(c),
                     STR_SipMethod(evt->method, uFalse), evt->rspCode);
        evt->rslt = sipRtn_InvalidMsg;
        return;
      }
      // isRefresh is ignored on the sending side; only received responses turn it into
      // SessExpired.
      if (evt->method == sipMethod_INVITE || evt->method == sipMethod_UPDATE) {
        Boolean isRefresh = uFalse;
        procSessTimer4SubRsp(c, evt->msgId, uTrue, evt->rspCode, &isRefresh);
      }
      // Accepting a received REFER with 2xx obliges this side to send the NOTIFY that ends the
      // implicit subscription, which the call must wait for.
      if (evt->method == sipMethod_REFER && evt->rspCls == sipRspCls_2xx) {
        f.waitSndTermNOTIFY = 1;
        SIP_CALL_DEB3(kSrc, "callId:0x%lx) SET waitSndTermNOTIFY flag", sId(c));
      } else if (evt->method == sipMethod_NOTIFY && f.waitSndRsp2TermNOTIFY && sIsTermNotifyCSeq(evt->msgId, c)) {
        f.waitSndRsp2TermNOTIFY = 0;
      }
      (void)sipCallSendCmd(kSrc, evt, c, dlgId);
      return;
    }
    default:
      sipCallUnexpectedCmd(kSrc, evt, c);
      return;
  }
}

void sConfirmedRsp(SipCallBsmEvt* evt, SipCallCtx* c) {
  // A response of a method outside the in-call list is dropped with a log. No upward event is
  // named.
  if (!sIsInCallRsp(evt->method)) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) not allowed SIP response(method:%s rspCode:%d) in Confirmed state", sId(c),
                 STR_SipMethod(evt->method, uFalse), evt->rspCode);
    return;
  }
  // 100 Trying is not passed to the user.
  if (evt->rspCode == 100) {
    SIP_CALL_DEB3(kSrc, "This response is 100 trying. So no relay");
    return;
  }
  // The upward event is chosen by class first. A response of an unknown class returns here, before
  // any flag or session timer is touched.
  if (!sipCallUpwardByClass(kSrc, evt, c)) return;
  // The peer accepted the user's REFER, so the call now waits for the peer's terminating NOTIFY.
  if (evt->method == sipMethod_REFER && evt->rspCls == sipRspCls_2xx) {
    c->flags.waitTermNOTIFY = 1;
    SIP_CALL_DEB3(kSrc, "callId:0x%lx) SET waitTermNOTIFY flag", sId(c));
  }
  sAckReInviteFailure(evt, c);
  // The peer answered this side's terminating NOTIFY. Which response clears the wait is decided by
  // matching its CSeq.
  if (evt->method == sipMethod_NOTIFY && c->flags.waitRsp2TermNOTIFY && sIsTermNotifyCSeq(evt->msgId, c))
    c->flags.waitRsp2TermNOTIFY = 0;
  if (evt->method == sipMethod_INVITE || evt->method == sipMethod_UPDATE) {
    Boolean isRefresh = uFalse;
    procSessTimer4SubRsp(c, evt->msgId, uFalse, evt->rspCode, &isRefresh);
    // A 408 or 481 to a session refresh replaces the Sub*Rsp event with SessExpired.
    // sipCallSetCallEvt clears evtInfo first, so nothing of the earlier event is left.
    if (isRefresh == uTrue && (evt->rspCode == 408 || evt->rspCode == 481)) {
      sipCallSetCallEvt(evt, sipCallEvtId_SessExpired);
      evt->callEvt.evtInfo.sessExpired.reason = sipCallSessExpiredRsn_Error_response;
      evt->callEvt.evtInfo.sessExpired.method = evt->method;
    }
  }
}

void sConfirmedReq(SipCallBsmEvt* evt, SipCallCtx* c) {
  // Only the first ACK on a terminating call becomes the Ack event. Later ACKs, such as those to a
  // re-INVITE, and ACKs on an originating call fall into SubReq, since ACK is in the in-call list.
  if (evt->method == sipMethod_ACK && c->callType == sipCallType_Term && !c->flags.isAck2InitialINVITE) {
    c->flags.isAck2InitialINVITE = 1;
    sipCallSetCallEvt(evt, sipCallEvtId_Ack);
  } else if (sIsInCallReq(evt->method)) {
    sipCallSetCallEvt(evt, sipCallEvtId_SubReq);
  } else {
    // Other methods are answered 400 (an ACK never is), and no upward event is named.
    sipCallNotAllowedReq(kSrc, evt, c, "Confirmed", 400);
    return;
  }
  // This runs after the upward event is set. procNOTIFY2REFER only touches the context's REFER
  // fields, not evt.
  if (evt->method == sipMethod_NOTIFY && c->flags.waitTermNOTIFY) procNOTIFY2REFER(c, evt->msgId);
  if (evt->method == sipMethod_INVITE || evt->method == sipMethod_UPDATE) procSessTimer4SubReq(c, evt->msgId, uFalse);
}

// What a NOTIFY of event "refer" says of the REFER subscription, read
// before the message is sent (the stack owns it afterwards).
struct ReferNotify {
  // True when Subscription-State is terminated. Only then is mCSeq filled.
  bool mTerminated;
  // Whether a non-terminated state carried an expires parameter. mExpires is in seconds and is
  // meaningful only when this is true.
  bool mHasExpires;
  xui32 mCSeq;
  xui32 mExpires;
};

// uFalse when the message is no readable NOTIFY of event "refer".
Boolean sReadReferNotify(const SipCallCtx* c, SipMsgId msgId, ReferNotify* out) {
  // Zeroing first leaves *out defined on every uFalse path.
  memset(out, 0, sizeof(*out));
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  SipEventValue ev;
  memset(&ev, 0, sizeof(ev));
  if (sipMsgGetValue(msgId, sipMsgPDU_Event, &ev, sizeof(ev), 0) != sipRtn_OK) return uFalse;
  SIP_CALL_DEB3(kSrc, "msgId:0x%lx event:%.*s", static_cast<unsigned long>(msgId), SIP_FLD(ev.mType));
  // The comparison is bounded by the field's size, since mType is printed with a length and need
  // not end in a NUL.
  if (strncmp(ev.mType, "refer", sizeof(ev.mType)) != 0) return uFalse;
  SipSubStateValue st;
  memset(&st, 0, sizeof(st));
  if (sipMsgGetValue(msgId, sipMsgPDU_SubState, &st, sizeof(st), 0) != sipRtn_OK) return uFalse;
  SIP_CALL_DEB3(kSrc, "msgId:0x%lx mSubsStateVal:%d bit_mask:0x%x mReason:%d mExpires:%d mRetryAfter:%d",
                static_cast<unsigned long>(msgId), static_cast<int>(st.mSubStateVal), st.bit_mask,
                static_cast<int>(st.mReason), static_cast<int>(st.mExpires), static_cast<int>(st.mRetryAfter));
  if (st.mSubStateVal == sipSubStateVal_terminated) {
    // A terminated NOTIFY is useful only with its CSeq, which is later matched against its
    // response. Without a CSeq, uFalse leaves every flag as it was.
    if (getCSeqHdr(msgId, &out->mCSeq) != uTrue) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL getCSeqHdr", sId(c));
      return uFalse;
    }
    out->mTerminated = true;
    return uTrue;
  }
  // Active or pending states only record the expiry. They move no flag.
  out->mHasExpires = (st.bit_mask & SipSubStateValue_expires_present) != 0;
  out->mExpires = st.mExpires;
  return uTrue;
}

void sApplyReferNotify(SipCallCtx* c, const ReferNotify& rn) {
  SipCallFlags& f = c->flags;
  if (rn.mTerminated) {
    // The CSeq is kept so that the response to this NOTIFY, whichever side sends it, can be
    // recognized.
    c->cseqOfTermNOTIFY = rn.mCSeq;
    // Each flag moves one step toward the end. If the call was waiting for the peer's NOTIFY, it
    // now owes the response. If it owed the NOTIFY, it now awaits the response. When both waits
    // are set, only the first moves.
    if (f.waitTermNOTIFY) {
      f.waitTermNOTIFY = 0;
      f.waitSndRsp2TermNOTIFY = 1;
    } else if (f.waitSndTermNOTIFY) {
      f.waitSndTermNOTIFY = 0;
      f.waitRsp2TermNOTIFY = 1;
    }
    // A terminated subscription no longer extends the complete timer.
    c->expireTimeOfReferEvt = 0;
    return;
  }
  // Becomes an absolute time. For example, now 1000 and expires 60 give 1060. Without expires, the
  // earlier expiry stays.
  if (rn.mHasExpires) c->expireTimeOfReferEvt = sipCallNow() + static_cast<time_t>(rn.mExpires);
}

void sReleasedCmd(SipCallBsmEvt* evt, SipCallCtx* c) {
  SipDlgId dlgId = 0;
  if (!sCmdDialog(evt, c, &dlgId)) return;
  SipCallFlags& f = c->flags;
  // In Released, the user may only send a NOTIFY, or answer a NOTIFY or the peer's BYE. Any other
  // command gets sipRtn_BadState or the unexpected-command result.
  const bool subReq = evt->evtId == sipCallCmdEvt_SubReq;
  if (!subReq && evt->evtId != sipCallCmdEvt_SubRsp) {
    sipCallUnexpectedCmd(kSrc, evt, c);
    return;
  }
  const bool allowed =
      subReq ? evt->method == sipMethod_NOTIFY : (evt->method == sipMethod_NOTIFY || evt->method == sipMethod_BYE);
  if (!allowed) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) not allowed SIP request(method:%s) in Released state", sId(c),
                 STR_SipMethod(evt->method, uFalse));
    evt->rslt = sipRtn_BadState;
    return;
  }
  // What the message says is read before the send hands it to the stack.
  ReferNotify rn;
  // Parsed only while a terminating NOTIFY is owed. A NOTIFY that cannot be read is sent without
  // moving any flag.
  const bool notify = subReq && f.waitSndTermNOTIFY && sReadReferNotify(c, evt->msgId, &rn) == uTrue;
  const bool answersTermNotify =
      !subReq && evt->method == sipMethod_NOTIFY && f.waitSndRsp2TermNOTIFY && sIsTermNotifyCSeq(evt->msgId, c);
  // The user's answer to the peer's BYE clears that wait before the send, so a failed send still
  // leaves the wait cleared.
  if (!subReq && evt->method == sipMethod_BYE) f.waitSndRsp2BYE = 0;
  if (!sipCallSendCmd(kSrc, evt, c, dlgId)) return;
  // Flags move only after a successful send. After a failed send, rslt is sipRtn_TransportFail and
  // the waits stay as they were.
  if (notify) sApplyReferNotify(c, rn);
  if (answersTermNotify) f.waitSndRsp2TermNOTIFY = 0;
}

}  // namespace

void procEvtConfirmed(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  // The family in the top byte picks the path. A code of an unknown family is ignored without a
  // log.
  switch (sipCallEvtFamily(evt->evtId)) {
    case SIP_CALL_EVT_FAMILY_CMD:
      sConfirmedCmd(evt, pCallCtx);
      return;
    case SIP_CALL_EVT_FAMILY_TMR:
      sUnexpectedTimer(evt, pCallCtx);
      return;
    case SIP_CALL_EVT_FAMILY_MSG:
      if (evt->msgId == 0) {
        // A transaction event without a row of its own: no message to hand
        // up or answer.
        SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid Call BSM event(%s-0x%lx)", sId(pCallCtx),
                     STR_SipCallBsmEvt(evt->evtId), static_cast<unsigned long>(evt->evtId));
        return;
      }
      // A nonzero status marks a response. A status of 0 marks a request.
      if (evt->rspCode != 0)
        sConfirmedRsp(evt, pCallCtx);
      else
        sConfirmedReq(evt, pCallCtx);
      return;
    default:
      return;
  }
}

void procReleaseCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  // No log on these two checks, unlike the shared sCmdDialog. Only rslt reports them.
  if (evt->msgId == 0) {
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  const SipDlgId dlgId = sipCallDetDlgId(pCallCtx);
  if (dlgId == 0) {
    evt->rslt = sipRtn_InternalErr;
    return;
  }
  // Nothing changes unless the BYE went out. A failed send leaves the call Confirmed with its
  // timers, and rslt set.
  if (!sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) return;
  sipCallCancelTimer(pCallCtx, sipCallTimerId_Max);
  sipCallSetTime(pCallCtx, sipCallTimeId_Release, uFalse);
  pCallCtx->flags.waitRsp2BYE = 1;
  sipCallSetRelCause(pCallCtx, sipCallRelLoc_Local, sipCallRelCause_Bye);
  (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Call_complete_await, 10);
  sipCallSetState(pCallCtx, sipCallState_Released);
}

void procCallReleased(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  // Both ids are needed, because the user answers the BYE on this dialog. A missing id leaves the
  // state Confirmed.
  if (evt->msgId == 0 || evt->dlgId == 0) {
    SIP_CALL_MIN(kSrc, evt->msgId == 0 ? "SipMsgId is invalid" : "SipDlgId is invalid");
    return;
  }
  sipCallCancelTimer(pCallCtx, sipCallTimerId_Max);
  sipCallSetTime(pCallCtx, sipCallTimeId_Release, uFalse);
  // No response is sent here. The call waits for the user's answer, which sReleasedCmd takes as a
  // BYE SubRsp and which clears this wait.
  pCallCtx->flags.waitSndRsp2BYE = 1;
  sipCallSetRelCause(pCallCtx, sipCallRelLoc_Remote, sipCallRelCause_Bye);
  (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Call_complete_await, 10);
  // Released is the only upward event for the peer's BYE. The user's own BYE in procReleaseCall
  // names none.
  sipCallSetCallEvt(evt, sipCallEvtId_Released);
  sipCallSetState(pCallCtx, sipCallState_Released);
}

void procEvtReleased(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  SipCallFlags& f = pCallCtx->flags;
  switch (sipCallEvtFamily(evt->evtId)) {
    case SIP_CALL_EVT_FAMILY_CMD:
      sReleasedCmd(evt, pCallCtx);
      return;
    case SIP_CALL_EVT_FAMILY_TMR:
      sUnexpectedTimer(evt, pCallCtx);
      return;
    case SIP_CALL_EVT_FAMILY_MSG:
      break;
    default:
      return;
  }
  if (evt->msgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid Call BSM event(%s-0x%lx)", sId(pCallCtx), STR_SipCallBsmEvt(evt->evtId),
                 static_cast<unsigned long>(evt->evtId));
    return;
  }
  if (evt->rspCode != 0) {
    // Only responses to INVITE, BYE or NOTIFY are still of interest after release. Others are
    // logged and dropped.
    if (evt->method != sipMethod_INVITE && evt->method != sipMethod_BYE && evt->method != sipMethod_NOTIFY) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) not allowed SIP response(method:%s rspCode:%d) in Released state",
                   sId(pCallCtx), STR_SipMethod(evt->method, uFalse), evt->rspCode);
      return;
    }
    if (!sipCallUpwardByClass(kSrc, evt, pCallCtx)) return;
    sAckReInviteFailure(evt, pCallCtx);
    // A provisional response to BYE keeps the wait. Any final class ends it.
    if (evt->method == sipMethod_BYE && evt->rspCls != sipRspCls_1xx) f.waitRsp2BYE = 0;
    if (evt->method == sipMethod_NOTIFY && f.waitRsp2TermNOTIFY && sIsTermNotifyCSeq(evt->msgId, pCallCtx))
      f.waitRsp2TermNOTIFY = 0;
    return;
  }
  // Only NOTIFY is handed up after release, so a REFER subscription can still finish. It is not
  // answered here; the user answers it.
  if (evt->method == sipMethod_NOTIFY) {
    sipCallSetCallEvt(evt, sipCallEvtId_SubReq);
    if (f.waitTermNOTIFY) procNOTIFY2REFER(pCallCtx, evt->msgId);
    return;
  }
  // Every other request is answered 481, except ACK, which is never answered.
  sipCallNotAllowedReq(kSrc, evt, pCallCtx, "Released", 481);
}

void procEvtTerminated(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  switch (sipCallEvtFamily(evt->evtId)) {
    case SIP_CALL_EVT_FAMILY_CMD:
      sipCallUnexpectedCmd(kSrc, evt, pCallCtx);
      return;
    case SIP_CALL_EVT_FAMILY_TMR:
      sUnexpectedTimer(evt, pCallCtx);
      return;
    case SIP_CALL_EVT_FAMILY_MSG:
      if (evt->rspCode != 0) {
        SIP_CALL_MIN(kSrc, "callId:0x%lx) unexpected SIP response(method:%s) in Terminated state", sId(pCallCtx),
                     STR_SipMethod(evt->method, uFalse));
        return;
      }
      SIP_CALL_MIN(kSrc, "callId:0x%lx) unexpected SIP request(method:%s) in Terminated state", sId(pCallCtx),
                   STR_SipMethod(evt->method, uFalse));
      // Requests reaching a terminated call are answered 481 when a message exists. Responses are
      // only logged.
      if (evt->msgId != 0) sipCallAnswerReq(kSrc, evt, pCallCtx, 481);
      return;
    default:
      return;
  }
}

void procServerTrsTimeout(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  SIP_CALL_MIN(kSrc, "callId:0x%lx) sipEvt_TrsServerTimeOut occurred! (state:%s method:%s)", sId(pCallCtx),
               STR_SipCallState(pCallCtx->callState), STR_SipMethod(evt->method, uFalse));
  // This is reported to the user only. State and flags stay as they were.
  sipCallSetCallEvt(evt, sipCallEvtId_ServerTrsTimeout);
  evt->callEvt.evtInfo.srvTrsTimeout.method = evt->method;
}

void procNOTIFY2REFER(SipCallCtx* pCallCtx, SipMsgId msgId) {
  // Returns silently for a null or removed context, unlike the logging sipCallHdlrCheck of the
  // handlers.
  if (pCallCtx == nullptr || pCallCtx->callId == 0) return;
  ReferNotify rn;
  if (sReadReferNotify(pCallCtx, msgId, &rn) == uTrue) sApplyReferNotify(pCallCtx, rn);
}

void procCallTimerEvt(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  SipCallFlags& f = pCallCtx->flags;
  switch (evt->evtId) {
    // The respond and answer expiries each record a local release cause and name the upward event.
    case sipCallTimerEvt_Respond_await_expired:
      sipCallSetRelCause(pCallCtx, sipCallRelLoc_Local, sipCallRelCause_No_respond);
      sipCallSetCallEvt(evt, sipCallEvtId_NoRespond);
      break;
    case sipCallTimerEvt_Answer_await_expired:
      sipCallSetRelCause(pCallCtx, sipCallRelLoc_Local, sipCallRelCause_No_answer);
      sipCallSetCallEvt(evt, sipCallEvtId_NoAnswer);
      break;
    // The auth expiry names no upward event. It marks the call terminating, so that the dispatcher
    // may end it once nothing else is awaited.
    case sipCallTimerEvt_Call_auth_await_expired:
      f.isTerminating = 1;
      sipCallSetRelCause(pCallCtx, sipCallRelLoc_Local, sipCallRelCause_Auth_await_timer_expired);
      break;
    // UpdateSess asks the user to refresh the session. No message is sent here.
    case sipCallTimerEvt_Sess_refresh_await_expired:
      sipCallSetCallEvt(evt, sipCallEvtId_UpdateSess);
      break;
    case sipCallTimerEvt_Sess_expiration_await_expired:
      sipCallSetCallEvt(evt, sipCallEvtId_SessExpired);
      evt->callEvt.evtInfo.sessExpired.reason = sipCallSessExpiredRsn_No_refresh;
      // No message caused this expiry, so the method is 0.
      evt->callEvt.evtInfo.sessExpired.method = static_cast<SipMethod>(0);
      break;
    case sipCallTimerEvt_Call_complete_await_expired: {
      SIP_CALL_DEB0(kSrc,
                    "callId:0x%lx) rel-flag(waitRsp2BYE:%s waitRsp2CANCEL:%s waitFinalRsp4Rel:%s waitACK4Rel:%s "
                    "waitSndFinalRsp4Rel:%s waitSndRsp2BYE:%s waitSndACK4Rel:%s waitSndRsp2CANCEL:%s "
                    "waitTermNOTIFY:%s waitSndTermNOTIFY:%s waitRsp2TermNOTIFY:%s waitSndRsp2TermNOTIFY:%s)",
                    sId(pCallCtx), sTF(f.waitRsp2BYE), sTF(f.waitRsp2CANCEL), sTF(f.waitFinalRsp4Rel),
                    sTF(f.waitACK4Rel), sTF(f.waitSndFinalRsp4Rel), sTF(f.waitSndRsp2BYE), sTF(f.waitSndACK4Rel),
                    sTF(f.waitSndRsp2CANCEL), sTF(f.waitTermNOTIFY), sTF(f.waitSndTermNOTIFY),
                    sTF(f.waitRsp2TermNOTIFY), sTF(f.waitSndRsp2TermNOTIFY));
      const time_t now = sipCallNow();
      // A subscription that has not expired extends the wait once. For example, expiry 1050 and
      // now 1000 give 50 + 3 = 53 s. An expiry equal to now still gives 3 s.
      if (pCallCtx->expireTimeOfReferEvt != 0 && pCallCtx->expireTimeOfReferEvt >= now) {
        // 64 bits: the subscription's expiry comes from the peer.
        const xi64 remain = static_cast<xi64>(pCallCtx->expireTimeOfReferEvt - now) + 3;
        const xui32 secs = remain > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<xui32>(remain);
        // Cleared before re-arming, so the next expiry of this timer skips the extension and ends
        // the call.
        pCallCtx->expireTimeOfReferEvt = 0;
        if (sipCallSetTimer(pCallCtx, sipCallTimerId_Call_complete_await, secs) == uTrue) {
          SIP_CALL_DEB2(kSrc, "callId:0x%lx) remaining time(%u)", sId(pCallCtx), secs);
          return;
        }
        // An extension the wheel cannot hold is no extension: the call
        // must still end.
      }
      // All waits are dropped and the call is marked terminating. This is the state in which the
      // dispatcher ends a call.
      sipCallClearWaits(&f);
      f.isTerminating = 1;
      break;
    }
    default:
      SIP_CALL_MIN(kSrc, "callId:0x%lx) unexpected timer event(%s-0x%lx)", sId(pCallCtx),
                   STR_SipCallBsmEvt(evt->evtId), static_cast<unsigned long>(evt->evtId));
      return;
  }
  // The release time is stamped whenever the call is terminating, whether this event or an earlier
  // one set the flag.
  if (f.isTerminating) sipCallSetTime(pCallCtx, sipCallTimeId_Release, uFalse);
}
