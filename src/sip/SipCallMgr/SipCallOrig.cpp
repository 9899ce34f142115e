// Handlers of the originating table, the two handlers both tables share
// (procCallInitiated, procTrsTimeout) and determineSipDlg.
//
// Life of an originating call: Initiate sends the user's INVITE (Setup
// stamp, no-respond timer) -> Trying; a 100 starts the no-answer timer ->
// Proceeding; every other 1xx restarts it -> Early (upward Accepted), a new
// fork joining the list on its first response (SipCallDlgIf.cpp); reliable
// provisional responses (both sides offered 100rel, RSeq present) set
// isNotAckPR until the user's PRACK names the RSeq; a 2xx determines the
// dialog -> Confirmed (Answered; the ACK is the user's); a 3xx-6xx is ACKed
// (automatically with mSendACK2Non2xx, else by the user) -> Rejected; the
// user's CANCEL -> Canceled, which waits for the CANCEL's response and the
// INVITE's final one (a 2xx crossing it is the glare: GlareAnswered, then
// the user's ACK and BYE).
#include <cstring>

#include "SipCallBsm.h"
#include "SipCallDlgIf.h"
#include "SipCallEntity.h"
#include "SipCallTimer.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipCallOrig";

// Widens the call id to unsigned long for the "%lx" log formats.
unsigned long sId(const SipCallCtx* c) { return static_cast<unsigned long>(c->callId); }

// Only logs. It leaves evt->rslt as it was, so the caller still sees whatever result the event
// already carried.
void sInvalidMsg(const SipCallBsmEvt* evt, const SipCallCtx* c) {
  SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid message(msgId:0x%lx method:%s rspCode:%d)", sId(c),
               static_cast<unsigned long>(evt->msgId), STR_SipMethod(evt->method, uFalse), evt->rspCode);
}

void sGetIdxFail(const SipCallCtx* c, SipDlgId dlgId) {
  SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallGetDlgIdx(dlgId:0x%lx)", sId(c), static_cast<unsigned long>(dlgId));
}

// Makes the slot of dlgId the determined dialog when the call has several;
// uFalse (logged) when dlgId is not in the list.
Boolean sDetermineByDlg(SipCallCtx* c, SipDlgId dlgId) {
  // With zero or one dialog nothing is chosen: uTrue is returned and mDetDlgIdx stays as it was.
  if (c->dlgInfo.mDlgCnt <= 1) return uTrue;
  uint8_t idx = 0;
  if (dlgId == 0 || sipCallGetDlgIdx(c, &idx, dlgId) != uTrue) {
    sGetIdxFail(c, dlgId);
    return uFalse;
  }
  return sipCallDetermineDlg(c, idx);
}

// The canonical URI of a From or To header into field (kept when the header
// cannot be read or the encoding is empty).
void sRecordCanUri(SipCallCtx* c, SipMsgId msgId, SipMsgPDU pdu, char* field, xui32 fieldLen) {
  // Selects the From or To wording of the two log messages; the same steps read either header.
  const bool from = pdu == sipMsgPDU_From;
  SipFromTo ft;
  memset(&ft, 0, sizeof(ft));
  SipRtn rtn = sipMsgGetValue(msgId, pdu, &ft, sizeof(ft), 0);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, from ? "callId:0x%lx) FAIL sipMsgGetValue(rtn:%s msgId:0x%lx sipMsgPDU_From)"
                            : "callId:0x%lx) FAIL sipMsgGetValue(rtn:%s msgId:0x%lx sipMsgPDU_To)",
                 sId(c), STR_SipRtn(rtn), static_cast<unsigned long>(msgId));
    return;
  }
  char buf[128];
  xui32 len = 0;
  rtn = sipMsgEncodeSipUri2Canonical(&ft.mUri, buf, sizeof(buf), &len, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, from ? "callId:0x%lx) FAIL sipMsgEncodeSipUri2Canonical(rtn:%s From-URI)"
                            : "callId:0x%lx) FAIL sipMsgEncodeSipUri2Canonical(rtn:%s To-URI)",
                 sId(c), STR_SipRtn(rtn));
    return;
  }
  // An empty encoding leaves the field untouched, so a URI recorded earlier is not blanked.
  if (len == 0 || buf[0] == '\0') return;
  sipCopyText(field, fieldLen, buf);
}

// What the call keeps of its initial INVITE: Request-URI, the option tags
// of its sender (local on an originating call, remote on a terminating one)
// in slot 0, canonical From and To, CSeq.
void sRecordInvite(SipCallCtx* c, SipMsgId msgId, bool local) {
  // The Request-URI is kept only when the start line is a request. A failed encode is silent and
  // leaves origReqUri as it was.
  SipStartLineValue sl;
  memset(&sl, 0, sizeof(sl));
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_StartLine, &sl, sizeof(sl), 0);
  if (rtn == sipRtn_OK && sl.choice == SipStartLineValue_mRequest_chosen) {
    char buf[1024];
    xui32 len = 0;
    if (sipMsgEncodeSipUri2ReqUri(&sl.u.mRequest.mUri, buf, sizeof(buf), &len) == sipRtn_OK)
      sipCopyText(c->origReqUri, sizeof(c->origReqUri), buf);
  } else {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipMsgGetValue(rtn:%s msgId:0x%lx sipMsgPDU_StartLine)", sId(c),
                 STR_SipRtn(rtn), static_cast<unsigned long>(msgId));
  }
  // The tag bits go to slot 0 because the default dialog is the only one when the INVITE passes.
  // determineSipDlg later copies slot 0's remote bits into each new fork.
  SipCallDlgSlot& s0 = c->dlgInfo.dlgList[DFLT_SIP_DLG_IDX];
  sipCallUtilGetTagBit(msgId, "Supported", local ? &s0.mLocSupportedTagBit : &s0.mRmtSupportedTagBit);
  sipCallUtilGetTagBit(msgId, "Require", local ? &s0.mLocRequireTagBit : &s0.mRmtRequireTagBit);
  sRecordCanUri(c, msgId, sipMsgPDU_From, c->fromCanUri, sizeof(c->fromCanUri));
  sRecordCanUri(c, msgId, sipMsgPDU_To, c->toCanUri, sizeof(c->toCanUri));
  // invCSeq is what sipCallMsgMakeRequest puts into a PRACK's RAck.
  if (getCSeqHdr(msgId, &c->invCSeq) != uTrue)
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL getCSeqHdr(msgId:0x%lx)", sId(c), static_cast<unsigned long>(msgId));
}

// The reliable provisional check of a provisional response on slot s: both
// sides offer 100rel and the response carries RSeq.
void sCheckRequiredPRACK(SipCallDlgSlot* s, SipMsgId msgId) {
  // 100rel counts as offered on a side when it appears in either that side's Supported or its
  // Require bits.
  const bool loc = ((s->mLocSupportedTagBit | s->mLocRequireTagBit) & SIP_CALL_TAG_100REL) != 0;
  const bool rmt = ((s->mRmtSupportedTagBit | s->mRmtRequireTagBit) & SIP_CALL_TAG_100REL) != 0;
  xui32 rseq = 0;
  // If any condition is missing, mRSeq and mRequiredPRACK are left unchanged, so a slot flagged
  // earlier stays flagged.
  if (!loc || !rmt || sipCallGetRSeq(msgId, &rseq) != uTrue) return;
  s->mRSeq = rseq;
  s->mRequiredPRACK = uTrue;
}




// The ACK of a final error response to the INVITE: automatic with
// mSendACK2Non2xx (a failure only logged), else owed by the user.
void sAckFailure(const SipCallBsmEvt* evt, SipCallCtx* c) {
  // The automatic ACK goes on the event's dialog, not the determined one. Without it,
  // waitSndACK4Rel makes procEvtRejected_O and procEvtCanceled_O accept exactly one ACK command
  // from the user.
  if (c->ccParm.mSendACK2Non2xx == uTrue) {
    if (sipCallSendReq(evt->dlgId, sipMethod_ACK) != uTrue)
      SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallSendReq(dlgId:0x%lx method:%s)", sId(c),
                   static_cast<unsigned long>(evt->dlgId), STR_SipMethod(sipMethod_ACK, uFalse));
  } else {
    c->flags.waitSndACK4Rel = 1;
  }
}


}  // namespace

// Handles the user's Initiate command. The INVITE is recorded, and the session-timer step runs,
// before sipCallSendCmd. If the send fails, the state and timers stay as they were, but what was
// recorded stays too.
void procInitiateCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->msgId == 0) {
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  // A new call has only the default dialog, so the INVITE goes out on slot 0's dialog; a slot
  // without one is an internal error.
  const SipDlgId dlgId = pCallCtx->dlgInfo.dlgList[DFLT_SIP_DLG_IDX].mDlgId;
  if (dlgId == 0) {
    evt->rslt = sipRtn_InternalErr;
    return;
  }
  sRecordInvite(pCallCtx, evt->msgId, true);
  if (pCallCtx->ccParm.mSupportSessTimer == uTrue) procSessTimer4InitReq(pCallCtx, evt->msgId, uTrue);
  if (!sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) return;
  sipCallSetTime(pCallCtx, sipCallTimeId_Setup, uFalse);
  // A configured value of 0 means no no-respond timer is armed at all.
  if (pCallCtx->ccParm.mNoRespondTimer != 0)
    (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Respond_await, pCallCtx->ccParm.mNoRespondTimer);
  sipCallSetState(pCallCtx, sipCallState_Trying);
}

// A 100 only swaps the no-respond timer for the no-answer timer. It reaches the user as no upward
// event.
void procCallTrying(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->method != sipMethod_INVITE) {
    sInvalidMsg(evt, pCallCtx);
    return;
  }
  sipCallCancelTimer(pCallCtx, sipCallTimerId_Respond_await);
  if (pCallCtx->ccParm.mNoAnswerTimer != 0)
    (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Answer_await, pCallCtx->ccParm.mNoAnswerTimer);
  sipCallSetState(pCallCtx, sipCallState_Proceeding);
}

void procCallRinging(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->method != sipMethod_INVITE) {
    sInvalidMsg(evt, pCallCtx);
    return;
  }
  // The responding dialog must already be in the list, since a fork is added before this handler.
  // Otherwise the response is dropped with timers and state unchanged.
  uint8_t idx = 0;
  if (evt->dlgId == 0 || sipCallGetDlgIdx(pCallCtx, &idx, evt->dlgId) != uTrue) {
    sGetIdxFail(pCallCtx, evt->dlgId);
    return;
  }
  sipCallCancelTimer(pCallCtx, sipCallTimerId_Respond_await);
  sipCallCancelTimer(pCallCtx, sipCallTimerId_Answer_await);
  // Restarting on each provisional response makes the no-answer wait count from the latest 1xx.
  if (pCallCtx->ccParm.mNoAnswerTimer != 0)
    (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Answer_await, pCallCtx->ccParm.mNoAnswerTimer);

  SipCallDlgSlot& s = pCallCtx->dlgInfo.dlgList[idx];
  // Applies only when this slot already required PRACK. Within that: a reliable 1xx with the same
  // RSeq is a retransmission and is ignored. A higher RSeq while the earlier one is still
  // un-PRACKed is dropped. An unreliable 1xx is dropped while a PRACK is outstanding; otherwise it
  // ends the requirement.
  if (s.mRequiredPRACK == uTrue) {
    xui32 require = 0;
    sipCallUtilGetTagBit(evt->msgId, "Require", &require);
    if (require & SIP_CALL_TAG_100REL) {
      xui32 rseq = 0;
      if (sipCallGetRSeq(evt->msgId, &rseq) != uTrue) {
        SIP_CALL_MAJ(kSrc, "sipMsgGetHdrValue(RSeq) Fail");
        return;
      }
      // Example: the last reliable 180 had RSeq 5. A 183 with RSeq 5 is ignored. One with RSeq 6,
      // while isNotAckPR is still set, is dropped as a protocol error.
      if (s.mRSeq != 0 && s.mRSeq == rseq) {
        SIP_CALL_INFO(kSrc, "callId:0x%lx) 18x retransmition because of no PRACK", sId(pCallCtx));
        return;
      }
      if (s.mRSeq != 0 && s.mRSeq < rseq && pCallCtx->flags.isNotAckPR) {
        SIP_CALL_MIN(kSrc, "callId:0x%lx) PROTOCOL ERROR (provisonal response(RSeq:%d) is NOT acked yet)",
                     sId(pCallCtx), static_cast<int>(s.mRSeq));
        return;
      }
    } else {
      if (pCallCtx->flags.isNotAckPR) {
        SIP_CALL_INFO(kSrc, "callId:0x%lx) 18x fail because of don't receive PRACK", sId(pCallCtx));
        return;
      }
      s.mRequiredPRACK = uFalse;
      // Clearing the remote Supported 100rel bit keeps sCheckRequiredPRACK below from marking the
      // slot as reliable again on this unreliable response.
      sipCallUtilClrTagBit(evt->msgId, "Supported", &s.mRmtSupportedTagBit);
    }
  }
  sipCallSetTime(pCallCtx, sipCallTimeId_Alert, uFalse);
  sipCallUtilGetTagBit(evt->msgId, "Supported", &s.mRmtSupportedTagBit);
  sipCallUtilGetTagBit(evt->msgId, "Require", &s.mRmtRequireTagBit);
  sCheckRequiredPRACK(&s, evt->msgId);
  // isNotAckPR is one flag for the whole call, not one per slot. procEvtEarly_O clears it when the
  // user's PRACK carries the matching RAck.
  if (s.mRequiredPRACK == uTrue) pCallCtx->flags.isNotAckPR = 1;
  // Every 1xx that gets this far is reported upward as Accepted, repeated ringing included.
  sipCallSetCallEvt(evt, sipCallEvtId_Accepted);
  sipCallSetState(pCallCtx, sipCallState_Early);
}

void procCallAnswered(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->method != sipMethod_INVITE) {
    // Responses to other methods, such as a 2xx to PRACK or UPDATE, are handled as ordinary
    // Early-state messages.
    procEvtEarly_O(evt, pCallCtx);
    return;
  }
  sipCallCancelTimer(pCallCtx, sipCallTimerId_Respond_await);
  sipCallCancelTimer(pCallCtx, sipCallTimerId_Answer_await);
  // Both timers are cancelled before this lookup. If the 2xx's dialog is not in the list, the
  // handler returns with the state unchanged and no upward event.
  if (sDetermineByDlg(pCallCtx, evt->dlgId) != uTrue) return;
  sipCallSetTime(pCallCtx, sipCallTimeId_Answer, uFalse);
  SipCallDlgSlot& det = pCallCtx->dlgInfo.dlgList[pCallCtx->dlgInfo.mDetDlgIdx % SIP_CALL_MAX_DLG];
  sipCallUtilGetTagBit(evt->msgId, "Supported", &det.mRmtSupportedTagBit);
  sipCallUtilGetTagBit(evt->msgId, "Require", &det.mRmtRequireTagBit);
  if (pCallCtx->ccParm.mSupportSessTimer == uTrue) procSessTimer4InitRsp(pCallCtx, evt->msgId, uFalse);
  sipCallSetCallEvt(evt, sipCallEvtId_Answered);
  sipCallSetState(pCallCtx, sipCallState_Confirmed);
}

// A final response to another method is treated as an Early-state message only in Early; in any
// other state it is logged as invalid.
void procCallRejected(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->method != sipMethod_INVITE) {
    if (pCallCtx->callState == sipCallState_Early)
      procEvtEarly_O(evt, pCallCtx);
    else
      sInvalidMsg(evt, pCallCtx);
    return;
  }
  // The ACK is handled before the dialog is determined, so it goes out even when the lookup below
  // fails.
  sAckFailure(evt, pCallCtx);
  if (sDetermineByDlg(pCallCtx, evt->dlgId) != uTrue) return;
  sipCallSetTime(pCallCtx, sipCallTimeId_Release, uFalse);
  // Rejected is set as a remote release caused by an error response; the Call_complete_await timer
  // then runs while the state stays Rejected.
  sipCallSetRelCause(pCallCtx, sipCallRelLoc_Remote, sipCallRelCause_Error_response);
  (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Call_complete_await, 10);
  sipCallSetCallEvt(evt, sipCallEvtId_Rejected);
  sipCallSetState(pCallCtx, sipCallState_Rejected);
}

// Handles the user's CANCEL, sent on the determined dialog. The two wait flags set below are
// cleared by procEvtCanceled_O (the CANCEL's response) and by procCallCancelRejected or the glare
// 2xx (the INVITE's final response).
void procCancelCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return;
  }
  const SipDlgId dlgId = sipCallDetDlgId(pCallCtx);
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId", sId(pCallCtx));
    evt->rslt = sipRtn_InternalErr;
    return;
  }
  if (!sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) return;
  sipCallCancelTimer(pCallCtx, sipCallTimerId_Max);
  pCallCtx->flags.waitRsp2CANCEL = 1;
  pCallCtx->flags.waitFinalRsp4Rel = 1;
  sipCallSetRelCause(pCallCtx, sipCallRelLoc_Local, sipCallRelCause_Cancel);
  // The Release stamp and the cause are written only after the CANCEL has been sent; a failed send
  // leaves the call as it was.
  sipCallSetTime(pCallCtx, sipCallTimeId_Release, uFalse);
  (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Call_complete_await, 10);
  sipCallSetState(pCallCtx, sipCallState_Canceled);
}

// An error final response to the INVITE after CANCEL. The state stays Canceled, and Rejected is
// reported upward.
void procCallCancelRejected(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->method != sipMethod_INVITE) {
    if (pCallCtx->callState == sipCallState_Canceled)
      procEvtCanceled_O(evt, pCallCtx);
    else
      sInvalidMsg(evt, pCallCtx);
    return;
  }
  sipCallSetTime(pCallCtx, sipCallTimeId_Release, uFalse);
  // The flag is cleared before the dialog lookup, so a failed lookup still records that the INVITE
  // got its final response.
  pCallCtx->flags.waitFinalRsp4Rel = 0;
  sAckFailure(evt, pCallCtx);
  if (sDetermineByDlg(pCallCtx, evt->dlgId) != uTrue) return;
  (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Call_complete_await, 10);
  sipCallSetCallEvt(evt, sipCallEvtId_Rejected);
}

// Before Early, the three states share sipCallEvtEarlyPhase, with this file's log source.
void procEvtNull_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  sipCallEvtEarlyPhase(kSrc, evt, pCallCtx);
}

void procEvtTrying_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  sipCallEvtEarlyPhase(kSrc, evt, pCallCtx);
}

void procEvtProceeding_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  sipCallEvtEarlyPhase(kSrc, evt, pCallCtx);
}

// Timer events are ignored. A response is allowed only to PRACK or UPDATE and goes upward by
// class. An incoming UPDATE becomes SubReq upward, and any other request is refused with 400. As
// commands, the user may send PRACK or UPDATE (SubReq), or answer an UPDATE (SubRsp).
void procEvtEarly_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  const xui32 family = sipCallEvtFamily(evt->evtId);
  if (family != SIP_CALL_EVT_FAMILY_MSG && family != SIP_CALL_EVT_FAMILY_CMD) return;  // timers
  if (family == SIP_CALL_EVT_FAMILY_MSG) {
    if (evt->rspCode != 0) {
      if (evt->method != sipMethod_PRACK && evt->method != sipMethod_UPDATE) {
        sipCallNotAllowedRsp(kSrc, evt, pCallCtx, "Early");
        return;
      }
      (void)sipCallUpwardByClass(kSrc, evt, pCallCtx);
      return;
    }
    if (evt->method == sipMethod_UPDATE) {
      sipCallSetCallEvt(evt, sipCallEvtId_SubReq);
      return;
    }
    sipCallNotAllowedReq(kSrc, evt, pCallCtx, "Early", 400);
    return;
  }
  if (evt->msgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid msgId", sId(pCallCtx));
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  const bool subReq = evt->evtId == sipCallCmdEvt_SubReq;
  if (!subReq && evt->evtId != sipCallCmdEvt_SubRsp) {
    sipCallUnexpectedCmd(kSrc, evt, pCallCtx);
    return;
  }
  const bool allowed =
      subReq ? (evt->method == sipMethod_PRACK || evt->method == sipMethod_UPDATE) : evt->method == sipMethod_UPDATE;
  if (!allowed) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) not allowed SIP method(%s) in Early state", sId(pCallCtx),
                 STR_SipMethod(evt->method, uFalse));
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  SipDlgId dlgId = 0;
  // A user request is matched by its From tag first, a user response by its To tag (useFromTag).
  if (determineSipDlg(pCallCtx, evt->msgId, &dlgId, subReq ? uTrue : uFalse) != uTrue || dlgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId", sId(pCallCtx));
    evt->rslt = sipRtn_InternalErr;
    return;
  }
  if (subReq && evt->method == sipMethod_PRACK) {
    uint8_t idx = 0;
    (void)sipCallGetDlgIdx(pCallCtx, &idx, dlgId);
    SipRAckValue rack;
    memset(&rack, 0, sizeof(rack));
    if (sipMsgGetValue(evt->msgId, sipMsgPDU_RAck, &rack, sizeof(rack), 0) != sipRtn_OK) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) no RAck", sId(pCallCtx));
      evt->rslt = sipRtn_InvalidMsg;
      return;
    }
    const xui32 want = pCallCtx->dlgInfo.dlgList[idx].mRSeq;
    // Example: the last reliable 183 had RSeq 7. A PRACK with RAck RSeq 7 clears isNotAckPR; RAck
    // 6 is refused with sipRtn_InvalidMsg.
    if (rack.mRSeq != want) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid rseq(%d vs %d) ", sId(pCallCtx), static_cast<int>(rack.mRSeq),
                   static_cast<int>(want));
      evt->rslt = sipRtn_InvalidMsg;
      return;
    }
    // Cleared before sending, whatever sipCallSendCmd then returns.
    pCallCtx->flags.isNotAckPR = 0;
  }
  (void)sipCallSendCmd(kSrc, evt, pCallCtx, dlgId);
}

// The only command accepted is the ACK still owed after an error response. A successful send
// clears waitSndACK4Rel, so a second ACK is refused. Every incoming message is refused.
void procEvtRejected_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  const xui32 family = sipCallEvtFamily(evt->evtId);
  if (family == SIP_CALL_EVT_FAMILY_CMD) {
    if (evt->msgId == 0) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid msgId", sId(pCallCtx));
      evt->rslt = sipRtn_InvalidMsg;
      return;
    }
    if (evt->evtId != sipCallCmdEvt_Ack || !pCallCtx->flags.waitSndACK4Rel) {
      sipCallUnexpectedCmd(kSrc, evt, pCallCtx);
      return;
    }
    const SipDlgId dlgId = sipCallDetDlgId(pCallCtx);
    if (dlgId == 0) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId", sId(pCallCtx));
      evt->rslt = sipRtn_InternalErr;
      return;
    }
    if (sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) pCallCtx->flags.waitSndACK4Rel = 0;
    return;
  }
  if (family != SIP_CALL_EVT_FAMILY_MSG) return;
  if (evt->rspCode != 0) {
    sipCallNotAllowedRsp(kSrc, evt, pCallCtx, "Rejected");
    return;
  }
  sipCallNotAllowedReq(kSrc, evt, pCallCtx, "Rejected", 400);
}

// For responses: the CANCEL's response clears waitRsp2CANCEL. An INVITE 1xx is logged and dropped.
// An INVITE 2xx that crossed the CANCEL is the glare case. A BYE response is accepted only after
// glare. Requests are refused with 400.
void procEvtCanceled_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  SipCallFlags& f = pCallCtx->flags;
  const xui32 family = sipCallEvtFamily(evt->evtId);
  if (family == SIP_CALL_EVT_FAMILY_MSG && evt->rspCode != 0) {
    switch (evt->method) {
      case sipMethod_CANCEL:
        f.waitRsp2CANCEL = 0;
        (void)sipCallUpwardByClass(kSrc, evt, pCallCtx);
        return;
      case sipMethod_INVITE:
        if (evt->rspCls == sipRspCls_1xx) {
          SIP_CALL_MIN(kSrc, "callId:0x%lx) a glare SIP response(method:%s rspCode:%d) in Canceled state",
                       sId(pCallCtx), STR_SipMethod(evt->method, uFalse), evt->rspCode);
          return;
        }
        if (evt->rspCls == sipRspCls_2xx) {
          if (pCallCtx->dlgInfo.mDlgCnt > 1) {
            uint8_t idx = 0;
            if (evt->dlgId == 0 || sipCallGetDlgIdx(pCallCtx, &idx, evt->dlgId) != uTrue) {
              sGetIdxFail(pCallCtx, evt->dlgId);
              // If the 2xx's dialog cannot be found, the default slot is determined instead, so
              // the glare call still has a dialog for the ACK and BYE.
              idx = DFLT_SIP_DLG_IDX;
            }
            (void)sipCallDetermineDlg(pCallCtx, idx);
          }
          f.waitFinalRsp4Rel = 0;
          f.isGlareAnswered = 1;
          sipCallSetCallEvt(evt, sipCallEvtId_GlareAnswered);
        }
        return;
      case sipMethod_BYE:
        if (!f.isGlareAnswered) break;
        // A 1xx to the BYE leaves waitRsp2BYE set; only the final response clears it.
        if (evt->rspCls != sipRspCls_1xx) f.waitRsp2BYE = 0;
        (void)sipCallUpwardByClass(kSrc, evt, pCallCtx);
        return;
      default:
        break;
    }
    sipCallNotAllowedRsp(kSrc, evt, pCallCtx, "Canceled");
    return;
  }
  if (family == SIP_CALL_EVT_FAMILY_MSG) {
    sipCallNotAllowedReq(kSrc, evt, pCallCtx, "Canceled", 400);
    return;
  }
  if (family != SIP_CALL_EVT_FAMILY_CMD) return;
  if (evt->msgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid msgId", sId(pCallCtx));
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  const bool ack = evt->evtId == sipCallCmdEvt_Ack;
  const bool release = evt->evtId == sipCallCmdEvt_Release;
  // Before glare, only the owed ACK is accepted. After glare, ACK or Release is accepted, and the
  // order is enforced below: one ACK first, then the BYE.
  const bool mine = f.isGlareAnswered ? (ack || release) : (ack && f.waitSndACK4Rel);
  if (!mine) {
    sipCallUnexpectedCmd(kSrc, evt, pCallCtx);
    return;
  }
  const SipDlgId dlgId = sipCallDetDlgId(pCallCtx);
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId", sId(pCallCtx));
    evt->rslt = sipRtn_InternalErr;
    return;
  }
  if (!f.isGlareAnswered) {
    if (sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) f.waitSndACK4Rel = 0;
    return;
  }
  if (ack) {
    // isAck2InitialINVITE is set before the send, so a second ACK is refused even if the first
    // send failed.
    if (f.isAck2InitialINVITE) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) INVITE transaction is already acked(dlgId:0x%lx msgId:0x%lx)", sId(pCallCtx),
                   static_cast<unsigned long>(dlgId), static_cast<unsigned long>(evt->msgId));
      evt->rslt = sipRtn_BadState;
      return;
    }
    f.isAck2InitialINVITE = 1;
    (void)sipCallSendCmd(kSrc, evt, pCallCtx, dlgId);
    return;
  }
  if (!f.isAck2InitialINVITE) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) INVITE transaction is not acked yet(dlgId:0x%lx msgId:0x%lx)", sId(pCallCtx),
                 static_cast<unsigned long>(dlgId), static_cast<unsigned long>(evt->msgId));
    evt->rslt = sipRtn_BadState;
    return;
  }
  if (!sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) return;
  // Set only after the BYE was sent; the BYE's final response above clears it.
  f.waitRsp2BYE = 1;
  (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Call_complete_await, 10);
}

void procEvtChallenging_O(SipCallBsmEvt*, SipCallCtx*) {}

// Maps a message to a dialog id by tags. With no key tag it returns slot 0. With the CallInfo
// manager type it is always slot 0. A single untagged slot takes both tags. Otherwise it looks the
// tags up; an originating call fails if the lookup misses, while any other call copies slot 0's
// dialog under the new tag.
Boolean determineSipDlg(SipCallCtx* pCallCtx, SipMsgId msgId, SipDlgId* pDlgId, Boolean useFromTag) {
  SIP_CALL_FN(kSrc);
  if (pCallCtx == nullptr || pDlgId == nullptr) {
    SIP_CALL_NULL(kSrc, pCallCtx == nullptr ? "pCallCtx" : "pDlgId");
    return uFalse;
  }
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  SipFromTo hdr[2];
  memset(hdr, 0, sizeof(hdr));
  const SipMsgPDU keyPdu = useFromTag == uTrue ? sipMsgPDU_From : sipMsgPDU_To;
  const SipMsgPDU secondPdu = useFromTag == uTrue ? sipMsgPDU_To : sipMsgPDU_From;
  for (int i = 0; i < 2; ++i) {
    // The key header is read first, then the other one; a failure reading either gives uFalse.
    SipRtn rtn = sipMsgGetValue(msgId, i == 0 ? keyPdu : secondPdu, &hdr[i], sizeof(hdr[i]), 0);
    if (rtn != sipRtn_OK) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipMsgGetValue(rtn:%s msgId:0x%lx)", sId(pCallCtx), STR_SipRtn(rtn),
                   static_cast<unsigned long>(msgId));
      return uFalse;
    }
  }
  char keyTag[65] = "", secondTag[65] = "";
  if ((hdr[0].bit_mask & SipFromTo_tag_present) != 0) sipCopyText(keyTag, sizeof(keyTag), hdr[0].mTag, 65);
  if ((hdr[1].bit_mask & SipFromTo_tag_present) != 0) sipCopyText(secondTag, sizeof(secondTag), hdr[1].mTag, 65);
  SipCallDlgInfo& info = pCallCtx->dlgInfo;
  SipCallDlgSlot& s0 = info.dlgList[DFLT_SIP_DLG_IDX];
  // Without a key tag there is nothing to match, so slot 0's dialog id is returned, even if it is
  // 0.
  if (keyTag[0] == '\0') {
    *pDlgId = s0.mDlgId;
    return uTrue;
  }
  SipCallEntity* e = SipCallEntity::sInstance;
  if (e != nullptr && e->mMgrType == sipCallMgrType_CallInfo) {
    // The first tag seen is recorded in slot 0. A different tag later is only logged, and slot 0
    // is still returned.
    if (s0.mTag[0] == '\0')
      (void)sipCallSetDlgInfo(pCallCtx, DFLT_SIP_DLG_IDX, s0.mDlgId, keyTag, nullptr);
    else if (strncmp(s0.mTag, keyTag, sizeof(s0.mTag)) != 0)
      SIP_CALL_MIN(kSrc, "callId:0x%lx) another to-tag received(dlgId:0x%lx orig:%.*s new:%s)", sId(pCallCtx),
                   static_cast<unsigned long>(s0.mDlgId), SIP_FLD(s0.mTag), keyTag);
    *pDlgId = s0.mDlgId;
    return uTrue;
  }
  if (info.mDlgCnt == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid SipCallDlgInfo(dialog count:%d)", sId(pCallCtx), 0);
    return uFalse;
  }
  // The first tagged message on a call with one dialog binds both tags to slot 0.
  if (info.mDlgCnt == 1 && s0.mTag[0] == '\0') {
    (void)sipCallSetDlgInfo(pCallCtx, DFLT_SIP_DLG_IDX, s0.mDlgId, keyTag, secondTag);
    *pDlgId = s0.mDlgId;
    return uTrue;
  }
  if (sipCallGetDlgId(pCallCtx, keyTag, secondTag, pDlgId) == uTrue) return uTrue;
  if (pCallCtx->callType == sipCallType_Orig) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) can't find any SipDlgId(tag:%s)", sId(pCallCtx), keyTag);
    return uFalse;
  }
  // Capacity is checked before sipDlgCopy, so no dialog is made that has no slot to go into.
  if (info.mDlgCnt >= SIP_CALL_MAX_DLG) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) SipDlg count reached at maximum(%d)", sId(pCallCtx), SIP_CALL_MAX_DLG);
    return uFalse;
  }
  SipDlgId copy = 0;
  SipRtn rtn = sipDlgCopy(s0.mDlgId, &copy, keyTag);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipDlgCopy(dlgId:0x%lx to-tag:%s)", sId(pCallCtx),
                 static_cast<unsigned long>(s0.mDlgId), keyTag);
    return uFalse;
  }
  uint8_t idx = 0;
  if (sipCallGetDlgIdx(pCallCtx, &idx, 0) != uTrue) {
    // The copied dialog is ended when no slot is reported for id 0, so it is not left outside the
    // list.
    SIP_CALL_MIN(kSrc, "callId:0x%lx FAIL sipCallGetDlgIdx(dlgId:0x%lx)", sId(pCallCtx),
                 static_cast<unsigned long>(copy));
    (void)sipDlgTerm(copy);
    return uFalse;
  }
  (void)sipCallSetDlgInfo(pCallCtx, idx, copy, keyTag, nullptr);
  // The new fork starts with the INVITE's remote option tags taken from slot 0.
  SipCallDlgSlot& slot = info.dlgList[idx];
  slot.mRmtSupportedTagBit = s0.mRmtSupportedTagBit;
  slot.mRmtRequireTagBit = s0.mRmtRequireTagBit;
  SIP_CALL_DEB0(kSrc, "callId:0x%lx) SipDlg copied(dlgId:0x%lx to-tag:%s)", sId(pCallCtx),
                static_cast<unsigned long>(copy), keyTag);
  *pDlgId = copy;
  return uTrue;
}

// A transaction timeout whose CSeq equals the session-refresh request's becomes SessExpired with
// reason Trs_timeout. Any other becomes ReqTimeout. Example: a refresh UPDATE with CSeq 103 times
// out and gives SessExpired; a BYE with CSeq 104 gives ReqTimeout.
void procTrsTimeout(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->cseq == pCallCtx->cseqOfSessRefreshReq) {
    sipCallSetCallEvt(evt, sipCallEvtId_SessExpired);
    evt->callEvt.evtInfo.sessExpired.reason = sipCallSessExpiredRsn_Trs_timeout;
    evt->callEvt.evtInfo.sessExpired.method = evt->method;
    return;
  }
  sipCallSetCallEvt(evt, sipCallEvtId_ReqTimeout);
  evt->callEvt.evtInfo.reqTimeout.method = evt->method;
}

// Handles an incoming INVITE. The state is set to Trying first and moves to Proceeding only when
// the automatic 100 is sent; a failed send leaves Trying. The INVITE is recorded as remote (local
// false).
void procCallInitiated(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  sipCallSetTime(pCallCtx, sipCallTimeId_Setup, uFalse);
  sipCallSetState(pCallCtx, sipCallState_Trying);
  if (pCallCtx->ccParm.mSendTrying2INVITE == uTrue) {
    if (sipCallSendRsp(evt->dlgId, sipMethod_INVITE, 100) == uTrue)
      sipCallSetState(pCallCtx, sipCallState_Proceeding);
    else
      SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallSendRsp(dlgId:0x%lx method:%s rspCode:%d)", sId(pCallCtx),
                   static_cast<unsigned long>(evt->dlgId), STR_SipMethod(sipMethod_INVITE, uFalse), 100);
  }
  sRecordInvite(pCallCtx, evt->msgId, false);
  if (pCallCtx->ccParm.mSupportSessTimer == uTrue) procSessTimer4InitReq(pCallCtx, evt->msgId, uFalse);
  sipCallSetCallEvt(evt, sipCallEvtId_Initiated);
}
