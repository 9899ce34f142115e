// Handlers of the terminating table from Null to Challenging, and the
// terminating no-ACK event of Confirmed.
//
//   from                          input                          to
//   Trying                        Accept 100 (no automatic 100)  Proceeding
//   Trying..Early, Challenging    Accept 1xx (reliable when      Early
//                                 both sides offer 100rel)
//   Trying..Early, Challenging    Answer 2xx                     Confirmed
//   Trying..Early, Challenging    Reject                         Rejected (waits for the ACK)
//   Trying, Proceeding, Chall.    ReqAuth                        Challenging (auth timer 5 s)
//   Challenging                   INVITE valid                   Challenging (Authenticated)
//   Challenging                   INVITE invalid, over limit     Rejected (403)
//   Proceeding, Early             CANCEL                         Canceled (waits for the user's
//                                                                final response and the ACK)
//   Canceled                      Reject                         Canceled (waits for the ACK)
//   Early                         matching PRACK                 Early (SubReq)
//   Early                         no PRACK                       Rejected (500, nested Reject)
//   Confirmed                     no ACK for the 2xx             Confirmed (No2xxAck)
//
// A reliable provisional response is guarded three ways: none while the
// previous one is unacknowledged (sipRtn_ProtocolErr), none with an RSeq
// below the last (sipRtn_ProtocolErr), and the same RSeq again is dropped
// without being sent (sipRtn_OK). One that names 100rel without RSeq is not
// sent: sipRtn_InvalidMsg, a response that was not sent is never reported
// as sent.
#include <cstring>

#include "SipCallBsm.h"
#include "SipCallDlgIf.h"
#include "SipCallMsg.h"
#include "SipCallTimer.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipCallTerm";

unsigned long sId(const SipCallCtx* c) { return static_cast<unsigned long>(c->callId); }

// The dialog of the user's message; uFalse with rslt set (the "no dialog"
// answer).
Boolean sDialogOf(SipCallBsmEvt* evt, SipCallCtx* c, Boolean useFromTag, SipDlgId* pDlgId) {
  if (determineSipDlg(c, evt->msgId, pDlgId, useFromTag) != uTrue) {
    SIP_CALL_MIN(kSrc, "calId:0x%lx) FAIL determineSipDlg(msgId:0x%lx)", sId(c), static_cast<unsigned long>(evt->msgId));
    evt->rslt = sipRtn_InternalErr;
    return uFalse;
  }
  // A lookup can succeed and still yield dialog 0, which no later step can use, so it is treated
  // as the same failure.
  if (*pDlgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId(0x%lx)", sId(c), 0ul);
    evt->rslt = sipRtn_InternalErr;
    return uFalse;
  }
  return uTrue;
}

// Logs whether the call holds one dialog or several (mDlgCnt of 2 or more) at the moment one is
// chosen.
void sLogDetermined(const SipCallCtx* c, SipDlgId dlgId) {
  SIP_CALL_INFO(kSrc, "callId:0x%lx) dlgId(0x%lx) is determined in the %s dialog case", sId(c),
                static_cast<unsigned long>(dlgId), c->dlgInfo.mDlgCnt < 2 ? "single" : "multi");
}

// The slot of dlgId; uFalse with rslt InternalErr.
Boolean sSlotOf(SipCallBsmEvt* evt, SipCallCtx* c, SipDlgId dlgId, uint8_t* pIdx) {
  if (sipCallGetDlgIdx(c, pIdx, dlgId) == uTrue) return uTrue;
  SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallGetDlgIdx(dlgId:0x%lx)", sId(c), static_cast<unsigned long>(dlgId));
  evt->rslt = sipRtn_InternalErr;
  return uFalse;
}







// The user's final error response to the INVITE, sent on its dialog, which
// becomes the call's; uFalse with rslt set when it did not go out.
Boolean sSendFinalError(SipCallBsmEvt* evt, SipCallCtx* c) {
  // With no message there is nothing to send, so rslt becomes InvalidMsg and the state is left
  // alone.
  if (evt->msgId == 0) {
    evt->rslt = sipRtn_InvalidMsg;
    return uFalse;
  }
  SipDlgId dlgId = 0;
  // The dialog is chosen with useFromTag uFalse, the same way the 1xx and 2xx handlers choose
  // theirs.
  if (!sDialogOf(evt, c, uFalse, &dlgId)) return uFalse;
  sLogDetermined(c, dlgId);
  if (!sipCallSendCmd(kSrc, evt, c, dlgId)) return uFalse;
  uint8_t idx = 0;
  // The slot becomes the call's dialog only after the send went out; if this lookup fails, the
  // response stays sent and uTrue is still returned.
  if (sipCallGetDlgIdx(c, &idx, dlgId) == uTrue) (void)sipCallDetermineDlg(c, idx);
  return uTrue;
}

// The release after a final error response this side sent: the call waits
// for its ACK, at most 10 s.
void sAwaitAck(SipCallCtx* c) {
  // The release time is stamped when the wait starts, not when the ACK arrives.
  sipCallSetTime(c, sipCallTimeId_Release, uFalse);
  c->flags.waitACK4Rel = 1;
  (void)sipCallSetTimer(c, sipCallTimerId_Call_complete_await, 10);
}

// A received message while the call waits for the ACK of its final error
// response: the ACK clears the wait, other requests are refused, responses
// dropped.
void sAwaitedAck(const SipCallBsmEvt* evt, SipCallCtx* c, const char* state) {
  // A nonzero rspCode marks a response, and responses are refused before the method is looked at.
  if (evt->rspCode != 0) {
    sipCallNotAllowedRsp(kSrc, evt, c, state);
    return;
  }
  // The ACK only clears waitACK4Rel; the state and the complete-await timer are not touched here.
  if (evt->method == sipMethod_ACK) {
    c->flags.waitACK4Rel = 0;
    return;
  }
  // Any request other than ACK is answered with 400.
  sipCallNotAllowedReq(kSrc, evt, c, state, 400);
}

}  // namespace

// Sends the user's provisional response to the INVITE. A 100 moves Trying to Proceeding; any other
// 1xx may be made reliable and moves the call to Early once it has gone out.
void procAcceptCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->msgId == 0) {
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  SipDlgId dlgId = 0;
  if (!sDialogOf(evt, pCallCtx, uFalse, &dlgId)) return;
  // The user may send a 100 only when the stack does not send one itself (mSendTrying2INVITE) and
  // the call is still in Trying; for example, a 100 in Proceeding is InvalidMsg.
  if (evt->rspCode == 100) {
    if (pCallCtx->ccParm.mSendTrying2INVITE == uTrue || pCallCtx->callState != sipCallState_Trying) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) Sending 100 Trying NOT allowed", sId(pCallCtx));
      evt->rslt = sipRtn_InvalidMsg;
      return;
    }
    // A 100 skips the slot lookup and every 100rel check below.
    if (sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) sipCallSetState(pCallCtx, sipCallState_Proceeding);
    return;
  }
  uint8_t idx = 0;
  if (!sSlotOf(evt, pCallCtx, dlgId, &idx)) return;
  if (pCallCtx->dlgInfo.mDlgCnt > 1) SIP_CALL_INFO(kSrc, "callId:0x%lx) multi dialog case", sId(pCallCtx));
  SipCallDlgSlot& s = pCallCtx->dlgInfo.dlgList[idx];
  // mRequiredPRACK marks the slot's last provisional response as reliable; the checks below decide
  // whether this one may follow it.
  if (s.mRequiredPRACK == uTrue) {
    xui32 require = 0;
    sipCallUtilGetTagBit(evt->msgId, "Require", &require);
    // Without Require: 100rel the reliable mark is cleared and the RSeq checks are skipped, though
    // the test further down may set it again.
    if ((require & SIP_CALL_TAG_100REL) == 0) {
      s.mRequiredPRACK = uFalse;
    } else {
      xui32 rseq = 0;
      // A response that requires 100rel but has no readable RSeq is refused as InvalidMsg.
      if (sipCallGetRSeq(evt->msgId, &rseq) != uTrue) {
        SIP_CALL_MAJ(kSrc, "sipMsgGetHdrValue(RSeq) Fail");
        evt->rslt = sipRtn_InvalidMsg;
        return;
      }
      // isNotAckPR is per call and is checked before the RSeq rules, so while any reliable
      // provisional awaits its PRACK, even a retransmission is ProtocolErr.
      if (pCallCtx->flags.isNotAckPR) {
        SIP_CALL_MIN(kSrc, "callId:0x%lx) a provisional response(rseq:%d) is not acked yet", sId(pCallCtx),
                     static_cast<int>(s.mRSeq));
        evt->rslt = sipRtn_ProtocolErr;
        return;
      }
      // The same nonzero RSeq as the slot's last (e.g. last 5, this 5) deletes the message; the
      // state and the slot are unchanged.
      if (s.mRSeq != 0 && rseq == s.mRSeq) {
        SIP_CALL_MIN(kSrc, "callId:0x%lx) a provisional response retransmition not allowed", sId(pCallCtx));
        // Reported OK, so handed over: nothing else would free it.
        (void)sipMsgDelete(evt->msgId);
        return;
      }
      // A lower RSeq, e.g. 4 after 5, is ProtocolErr; any higher one, e.g. 6 or 9, goes on.
      if (s.mRSeq != 0 && rseq < s.mRSeq) {
        SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid RSeq(%d). It must be more than %d", sId(pCallCtx),
                     static_cast<int>(rseq), static_cast<int>(s.mRSeq));
        evt->rslt = sipRtn_ProtocolErr;
        return;
      }
    }
  }
  // This response's Supported and Require replace the local tag masks, which the 100rel test below
  // and sOptionTag read.
  s.mLocSupportedTagBit = 0;
  s.mLocRequireTagBit = 0;
  sipCallUtilGetTagBit(evt->msgId, "Supported", &s.mLocSupportedTagBit);
  sipCallUtilGetTagBit(evt->msgId, "Require", &s.mLocRequireTagBit);
  // mRSeq and mRequiredPRACK are set only when both sides list 100rel in Supported or Require and
  // the message carries an RSeq.
  const bool loc = ((s.mLocSupportedTagBit | s.mLocRequireTagBit) & SIP_CALL_TAG_100REL) != 0;
  const bool rmt = ((s.mRmtSupportedTagBit | s.mRmtRequireTagBit) & SIP_CALL_TAG_100REL) != 0;
  xui32 rseq = 0;
  if (loc && rmt && sipCallGetRSeq(evt->msgId, &rseq) == uTrue) {
    s.mRSeq = rseq;
    s.mRequiredPRACK = uTrue;
    SIP_CALL_DEB2(kSrc, "callId:0x%lx) Reliable Provisional Response required(rseq:%d dlgId:0x%lx dlgIdx:%d)",
                  sId(pCallCtx), static_cast<int>(rseq), static_cast<unsigned long>(dlgId), idx);
  }
  // isNotAckPR is raised before the send; a PRACK with a matching RAck in Early clears it.
  if (s.mRequiredPRACK == uTrue) pCallCtx->flags.isNotAckPR = 1;
  // The alert time and the move to Early follow only a send that succeeded.
  if (!sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) return;
  sipCallSetTime(pCallCtx, sipCallTimeId_Alert, uFalse);
  sipCallSetState(pCallCtx, sipCallState_Early);
}

// Sends the user's 2xx to the INVITE and confirms the call on that dialog's slot.
void procAnswerCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->msgId == 0) {
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  SipDlgId dlgId = 0;
  if (!sDialogOf(evt, pCallCtx, uFalse, &dlgId)) return;
  sLogDetermined(pCallCtx, dlgId);
  uint8_t idx = 0;
  if (!sSlotOf(evt, pCallCtx, dlgId, &idx)) return;
  SipCallDlgSlot& s = pCallCtx->dlgInfo.dlgList[idx];
  // The local masks must be refreshed before the session-timer reading, which checks them for the
  // timer tag.
  s.mLocSupportedTagBit = 0;
  s.mLocRequireTagBit = 0;
  sipCallUtilGetTagBit(evt->msgId, "Supported", &s.mLocSupportedTagBit);
  sipCallUtilGetTagBit(evt->msgId, "Require", &s.mLocRequireTagBit);
  // The 2xx is read as a message this side sends, on this slot, before the send itself.
  if (pCallCtx->ccParm.mSupportSessTimer == uTrue) sipCallSessTimer4InitRspOn(pCallCtx, evt->msgId, uTrue, idx);
  if (!sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) return;
  // The answer time, the chosen dialog and Confirmed follow only a successful send.
  sipCallSetTime(pCallCtx, sipCallTimeId_Answer, uFalse);
  (void)sipCallDetermineDlg(pCallCtx, idx);
  sipCallSetState(pCallCtx, sipCallState_Confirmed);
}

// Sends the user's final error response, records Error_response as the local cause, and waits in
// Rejected for its ACK.
void procRejectCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (!sSendFinalError(evt, pCallCtx)) return;
  sAwaitAck(pCallCtx);
  sipCallSetRelCause(pCallCtx, sipCallRelLoc_Local, sipCallRelCause_Error_response);
  sipCallSetState(pCallCtx, sipCallState_Rejected);
}

// Sends the user's challenge on the default slot's dialog rather than on one looked up from the
// message, then waits up to 5 s for the retried INVITE.
void procChallengeCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->msgId == 0) {
    evt->rslt = sipRtn_InvalidMsg;
    return;
  }
  const SipDlgId dlgId = pCallCtx->dlgInfo.dlgList[DFLT_SIP_DLG_IDX].mDlgId;
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId(0x%lx)", sId(pCallCtx), 0ul);
    evt->rslt = sipRtn_InternalErr;
    return;
  }
  if (!sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) return;
  (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Call_auth_await, 5);
  // authCnt counts challenges sent, and procAuthenCall compares it with mMaxAuthCnt.
  ++pCallCtx->authCnt;
  sipCallSetState(pCallCtx, sipCallState_Challenging);
}

void procAuthenCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  // Missing ids are only logged, and rslt is not set.
  if (evt->msgId == 0 || evt->dlgId == 0) {
    SIP_CALL_MIN(kSrc, evt->msgId == 0 ? "SipMsgId is invalid" : "SipDlgId is invalid");
    return;
  }
  // The auth timer stops whether or not the credentials pass.
  sipCallCancelTimer(pCallCtx, sipCallTimerId_Call_auth_await);
  if (sipDlgCheckAuth(evt->dlgId, evt->msgId) == sipRtn_OK) {
    // On success the stack's own 100 goes out when it sends 100s itself, and the user is told
    // Authenticated; the state stays Challenging.
    if (pCallCtx->ccParm.mSendTrying2INVITE == uTrue) sipCallAnswerReq(kSrc, evt, pCallCtx, 100);
    pCallCtx->flags.isAuthed = 1;
    sipCallSetCallEvt(evt, sipCallEvtId_Authenticated);
    return;
  }
  const xui32 limit = pCallCtx->ccParm.mMaxAuthCnt;
  // An mMaxAuthCnt of 0 means no limit. With a limit of 3, a failure after the third challenge
  // still gets AuthFailed, since 3 is not over 3. After a fourth challenge, authCnt is 4, and the
  // failure gets 403 and Rejected.
  if (limit != 0 && pCallCtx->authCnt > limit) {
    sipCallAnswerReq(kSrc, evt, pCallCtx, 403);
    sAwaitAck(pCallCtx);
    sipCallSetRelCause(pCallCtx, sipCallRelLoc_Local, sipCallRelCause_MaxAuthCntReached);
    sipCallSetState(pCallCtx, sipCallState_Rejected);
    return;
  }
  // Below the limit the user decides the next step, for example another challenge.
  sipCallSetCallEvt(evt, sipCallEvtId_AuthFailed);
}

// Handles a received CANCEL. Its 200 goes out here when mSend2xx2CANCEL is set; otherwise the user
// owes it (waitSndRsp2CANCEL). Either way the user still owes the INVITE's final response, with 10
// s to finish.
void procCallCanceled(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (evt->msgId == 0 || evt->dlgId == 0) {
    SIP_CALL_MIN(kSrc, evt->msgId == 0 ? "SipMsgId is invalid" : "SipDlgId is invalid");
    return;
  }
  if (pCallCtx->ccParm.mSend2xx2CANCEL == uTrue)
    sipCallAnswerReq(kSrc, evt, pCallCtx, 200);
  else
    pCallCtx->flags.waitSndRsp2CANCEL = 1;
  pCallCtx->flags.waitSndFinalRsp4Rel = 1;
  sipCallSetTime(pCallCtx, sipCallTimeId_Release, uFalse);
  (void)sipCallSetTimer(pCallCtx, sipCallTimerId_Call_complete_await, 10);
  // The cause is a remote Cancel; the user is told Canceled and the call moves to Canceled.
  sipCallSetRelCause(pCallCtx, sipCallRelLoc_Remote, sipCallRelCause_Cancel);
  sipCallSetCallEvt(evt, sipCallEvtId_Canceled);
  sipCallSetState(pCallCtx, sipCallState_Canceled);
}

// Handles the user's final response after a CANCEL. Once it is sent, the final-response wait ends
// and the ACK wait begins. The state stays Canceled, and the cause set by procCallCanceled is
// kept.
void procRejectCancelCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  if (!sSendFinalError(evt, pCallCtx)) return;
  pCallCtx->flags.waitSndFinalRsp4Rel = 0;
  sAwaitAck(pCallCtx);
}

// No PRACK came for a reliable provisional response. The No_prack cause is set first, so the
// nested Reject runs with it already in place.
void procNoPrack(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  sipCallSetRelCause(pCallCtx, sipCallRelLoc_Local, sipCallRelCause_No_prack);
  SipMsgId rsp = 0;
  // Without a 500, the call is only marked isTerminating with its release time, and no response
  // goes out.
  if (sipCallMsgMakeResponse(pCallCtx, sipMethod_INVITE, 500, &rsp) != uTrue) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallMsgMakeResponse(sipMethod_INVITE)", sId(pCallCtx));
    pCallCtx->flags.isTerminating = 1;
    sipCallSetTime(pCallCtx, sipCallTimeId_Release, uFalse);
    return;
  }
  // The caller's event is overwritten in place, so afterwards it carries the Reject and that
  // Reject's result.
  memset(evt, 0, sizeof(*evt));
  evt->evtId = sipCallCmdEvt_Reject;
  evt->msgId = rsp;
  evt->method = sipMethod_INVITE;
  evt->rspCls = sipRspCls_5xx;
  evt->rspCode = 500;
  evt->rslt = sipRtn_OK;
  sipCallBSM(evt, pCallCtx);
  // A 500 the nested Reject could not send is still ours.
  if (evt->rslt != sipRtn_OK) (void)sipMsgDelete(rsp);
}

// The missing ACK only reaches the user as No2xxAck; the call stays Confirmed.
void procNo2xxACK(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  sipCallSetCallEvt(evt, sipCallEvtId_No2xxAck);
}

// Null, Trying and Proceeding share sipCallEvtEarlyPhase; Early has its own handler because it
// allows UPDATE and PRACK.
void procEvtNull_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  sipCallEvtEarlyPhase(kSrc, evt, pCallCtx);
}

void procEvtTrying_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  sipCallEvtEarlyPhase(kSrc, evt, pCallCtx);
}

void procEvtProceeding_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  sipCallEvtEarlyPhase(kSrc, evt, pCallCtx);
}

// In Early the user may send only UPDATE requests and responses to PRACK or UPDATE. Received
// UPDATE responses become sub-response events, and a received PRACK or UPDATE becomes SubReq.
void procEvtEarly_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  const xui32 family = sipCallEvtFamily(evt->evtId);
  if (family == SIP_CALL_EVT_FAMILY_CMD) {
    if (sipCallNoMsg(kSrc, evt, pCallCtx)) return;
    const bool subReq = evt->evtId == sipCallCmdEvt_SubReq;
    // Only SubReq and SubRsp commands are accepted in Early.
    if (!subReq && evt->evtId != sipCallCmdEvt_SubRsp) {
      sipCallUnexpectedCmd(kSrc, evt, pCallCtx);
      return;
    }
    if (subReq && evt->method != sipMethod_UPDATE) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) not allowed SIP request(method:%s) in Early state", sId(pCallCtx),
                   STR_SipMethod(evt->method, uFalse));
      evt->rslt = sipRtn_InvalidMsg;
      return;
    }
    if (!subReq && evt->method != sipMethod_PRACK && evt->method != sipMethod_UPDATE) {
      sipCallNotAllowedRsp(kSrc, evt, pCallCtx, "Early");
      evt->rslt = sipRtn_InvalidMsg;
      return;
    }
    SipDlgId dlgId = 0;
    // Requests choose their dialog with useFromTag uTrue and responses with uFalse.
    if (determineSipDlg(pCallCtx, evt->msgId, &dlgId, subReq ? uTrue : uFalse) != uTrue || dlgId == 0) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId", sId(pCallCtx));
      evt->rslt = sipRtn_InternalErr;
      return;
    }
    (void)sipCallSendCmd(kSrc, evt, pCallCtx, dlgId);
    return;
  }
  // Timer events and any other family are ignored here.
  if (family != SIP_CALL_EVT_FAMILY_MSG) return;
  // Only responses to UPDATE are mapped; for example, a 491 is class 4xx and so becomes
  // SubFailRsp.
  if (evt->rspCode != 0) {
    if (evt->method != sipMethod_UPDATE) {
      sipCallNotAllowedRsp(kSrc, evt, pCallCtx, "Early");
      return;
    }
    switch (evt->rspCls) {
      case sipRspCls_1xx:
        sipCallSetCallEvt(evt, sipCallEvtId_SubProvRsp);
        return;
      case sipRspCls_2xx:
        sipCallSetCallEvt(evt, sipCallEvtId_SubSuccRsp);
        return;
      case sipRspCls_3xx:
      case sipRspCls_4xx:
      case sipRspCls_5xx:
      case sipRspCls_6xx:
        sipCallSetCallEvt(evt, sipCallEvtId_SubFailRsp);
        return;
      default:
        SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid SIP response class(method:%s rspCls:%s)", sId(pCallCtx),
                     STR_SipMethod(evt->method, uFalse), STR_SipRspCls(evt->rspCls));
        return;
    }
  }
  // A PRACK passes only with an RAck whose RSeq equals the slot's last reliable RSeq. For example,
  // slot RSeq 7 with RAck 6 gets 400, and a dialog with no slot gets 500.
  if (evt->method == sipMethod_PRACK) {
    SipRAckValue rack;
    memset(&rack, 0, sizeof(rack));
    if (evt->msgId == 0 || sipMsgGetValue(evt->msgId, sipMsgPDU_RAck, &rack, sizeof(rack), 0) != sipRtn_OK) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) no RAck", sId(pCallCtx));
      return;
    }
    uint8_t idx = 0;
    if (evt->dlgId == 0 || sipCallGetDlgIdx(pCallCtx, &idx, evt->dlgId) != uTrue) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallGetDlgIdx(dlgId:0x%lx)", sId(pCallCtx),
                   static_cast<unsigned long>(evt->dlgId));
      sipCallAnswerReq(kSrc, evt, pCallCtx, 500);
      return;
    }
    const xui32 want = pCallCtx->dlgInfo.dlgList[idx].mRSeq;
    if (rack.mRSeq != want) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid rseq(%d vs %d)", sId(pCallCtx), static_cast<int>(rack.mRSeq),
                   static_cast<int>(want));
      sipCallAnswerReq(kSrc, evt, pCallCtx, 400);
      return;
    }
    // The match ends the PRACK wait, which lets the next reliable provisional pass procAcceptCall.
    pCallCtx->flags.isNotAckPR = 0;
    sipCallSetCallEvt(evt, sipCallEvtId_SubReq);
    return;
  }
  if (evt->method == sipMethod_UPDATE) {
    sipCallSetCallEvt(evt, sipCallEvtId_SubReq);
    return;
  }
  sipCallNotAllowedReq(kSrc, evt, pCallCtx, "Early", 400);
}

// In Rejected every user command is refused, and received messages go through the ACK wait.
void procEvtRejected_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  const xui32 family = sipCallEvtFamily(evt->evtId);
  if (family == SIP_CALL_EVT_FAMILY_CMD) {
    sipCallUnexpectedCmd(kSrc, evt, pCallCtx);
    return;
  }
  if (family == SIP_CALL_EVT_FAMILY_MSG) sAwaitedAck(evt, pCallCtx, "Rejected");
}

void procEvtCanceled_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  const xui32 family = sipCallEvtFamily(evt->evtId);
  if (family == SIP_CALL_EVT_FAMILY_CMD) {
    if (sipCallNoMsg(kSrc, evt, pCallCtx)) return;
    // A command reaching this handler must be a SubRsp that answers the CANCEL.
    if (evt->evtId != sipCallCmdEvt_SubRsp) {
      sipCallUnexpectedCmd(kSrc, evt, pCallCtx);
      return;
    }
    if (evt->method != sipMethod_CANCEL) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) not allowed SIP response(method:%s)", sId(pCallCtx),
                   STR_SipMethod(evt->method, uFalse));
      evt->rslt = sipRtn_InvalidMsg;
      return;
    }
    SipDlgId dlgId = 0;
    if (determineSipDlg(pCallCtx, evt->msgId, &dlgId, uFalse) != uTrue || dlgId == 0) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId", sId(pCallCtx));
      evt->rslt = sipRtn_InternalErr;
      return;
    }
    // waitSndRsp2CANCEL clears only once the response has actually been sent.
    if (sipCallSendCmd(kSrc, evt, pCallCtx, dlgId)) pCallCtx->flags.waitSndRsp2CANCEL = 0;
    return;
  }
  if (family == SIP_CALL_EVT_FAMILY_MSG) sAwaitedAck(evt, pCallCtx, "Canceled");
}

// In Challenging, commands and timer events are refused or logged. The ACK to the challenge is
// absorbed, and any other request gets 400.
void procEvtChallenging_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sipCallHdlrCheck(evt, pCallCtx)) return;
  const xui32 family = sipCallEvtFamily(evt->evtId);
  if (family == SIP_CALL_EVT_FAMILY_CMD) {
    sipCallUnexpectedCmd(kSrc, evt, pCallCtx);
    return;
  }
  if (family == SIP_CALL_EVT_FAMILY_TMR) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) unexpected timer event(%s)", sId(pCallCtx), STR_SipCallBsmEvt(evt->evtId));
    return;
  }
  if (family != SIP_CALL_EVT_FAMILY_MSG) return;
  if (evt->rspCode != 0) {
    sipCallNotAllowedRsp(kSrc, evt, pCallCtx, "Challenging");
    return;
  }
  if (evt->method == sipMethod_ACK) {
    SIP_CALL_DEB3(kSrc, "callId:0x%lx) ACK received", sId(pCallCtx));
    return;
  }
  sipCallNotAllowedReq(kSrc, evt, pCallCtx, "Challenging", 400);
}
