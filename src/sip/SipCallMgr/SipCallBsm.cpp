// The call state machine: the two state tables and the dispatcher.
//
// States (SipCallState) and the transitions the handlers make:
//
//   originating                             terminating
//   Null --Initiate (INVITE sent)--> Trying    Null --INVITE--> Trying, or Proceeding
//   Trying --100--> Proceeding                      after the automatic 100
//   Trying|Proceeding|Early --1xx--> Early     Trying|Proceeding|Early|Challenging
//   Trying|Proceeding|Early --2xx--> Confirmed    --Accept--> Proceeding (100) / Early
//   Trying|Proceeding|Early --3xx-6xx--> Rejected --Answer--> Confirmed
//   Trying|Proceeding|Early --Cancel--> Canceled  --Reject--> Rejected
//                                              Trying|Proceeding|Challenging --ReqAuth--> Challenging
//                                              Challenging --INVITE failing, limit--> Rejected
//                                              Proceeding|Early --CANCEL--> Canceled
//   both: Confirmed --BYE received / Release--> Released
//   both: Rejected|Canceled|Released --no wait flag left (dispatcher)--> Terminated
//
// Entering Rejected, Canceled or Released sets isTerminating
// (sipCallSetState). After every handler the dispatcher ends a call that is
// terminating and has none of the twelve wait flags set: mustBeTerminated is
// set before the handler's upward event is delivered, then the Release stamp,
// state Terminated, the event Terminated and the removal of the context with
// its dialog bindings follow. A nested dispatch (a command issued from the
// upward callback, or procNoPrack's Reject) runs every step on its own and,
// finding mustBeTerminated set, never ends the call a second time.
//
// The rows of a state are scanned in order; the wildcard row (Any) closes
// every state, so every event finds a handler.
#include "SipCallBsm.h"

#include <cstring>

#include "SipCallDlgIf.h"
#include "SipCallEntity.h"
#include "SipCallUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

// Source name given to the log macros of the dispatcher and its helpers.
const char* const kSrc = "SipCallBsm";

// Wildcard event id; a row holding it matches any event.
constexpr xui32 kAny = sipCallBsmEvt_Any;

}  // namespace

// Builds one table row from an event id and a handler, casting the event to the xui32 the rows
// store.
#define ROW(evt, h) {static_cast<xui32>(evt), h}
#define TMR(evt) static_cast<xui32>(evt)

// Indexed by state, then by row. Each state's rows are scanned from the first, with the wildcard
// last among those written. The remaining slots up to SIP_CALL_BSM_ROWS are value-initialized and
// never reached, because the wildcard matches first. An event listed for one state but not another
// falls to the other state's wildcard handler. Example: Trying has a row for sipEvt_Trying but
// Proceeding does not, so that event in Proceeding goes to procEvtProceeding_O.
const CallStateTblType g_OrigCallBsmStateTbl[sipCallState_Max][SIP_CALL_BSM_ROWS] = {
    // Null
    {ROW(sipCallCmdEvt_Initiate, procInitiateCall), ROW(kAny, procEvtNull_O)},
    // Trying
    {ROW(sipEvt_Trying, procCallTrying), ROW(sipEvt_Ringing, procCallRinging), ROW(sipEvt_Ok, procCallAnswered),
     ROW(sipEvt_Release, procCallRejected), ROW(sipCallCmdEvt_Cancel, procCancelCall),
     ROW(sipCallTimerEvt_Respond_await_expired, procCallTimerEvt), ROW(sipEvt_TrsTimeOut, procTrsTimeout),
     ROW(kAny, procEvtTrying_O)},
    // Proceeding
    {ROW(sipEvt_Ringing, procCallRinging), ROW(sipEvt_Ok, procCallAnswered), ROW(sipEvt_Release, procCallRejected),
     ROW(sipCallCmdEvt_Cancel, procCancelCall), ROW(sipCallTimerEvt_Answer_await_expired, procCallTimerEvt),
     ROW(sipEvt_TrsTimeOut, procTrsTimeout), ROW(kAny, procEvtProceeding_O)},
    // Early
    {ROW(sipEvt_Ringing, procCallRinging), ROW(sipEvt_Ok, procCallAnswered), ROW(sipEvt_Release, procCallRejected),
     ROW(sipCallCmdEvt_Cancel, procCancelCall), ROW(sipCallTimerEvt_Answer_await_expired, procCallTimerEvt),
     ROW(sipEvt_TrsTimeOut, procTrsTimeout), ROW(sipEvt_TrsServerTimeOut, procServerTrsTimeout),
     ROW(kAny, procEvtEarly_O)},
    // Confirmed
    {ROW(sipEvt_BYE, procCallReleased), ROW(sipCallCmdEvt_Release, procReleaseCall),
     ROW(sipEvt_TrsTimeOut, procTrsTimeout), ROW(sipCallTimerEvt_Sess_refresh_await_expired, procCallTimerEvt),
     ROW(sipCallTimerEvt_Sess_expiration_await_expired, procCallTimerEvt),
     ROW(sipEvt_TrsServerTimeOut, procServerTrsTimeout), ROW(kAny, procEvtConfirmed)},
    // Rejected
    {ROW(sipCallTimerEvt_Call_complete_await_expired, procCallTimerEvt), ROW(kAny, procEvtRejected_O)},
    // Canceled
    {ROW(sipEvt_Release, procCallCancelRejected), ROW(sipCallTimerEvt_Call_complete_await_expired, procCallTimerEvt),
     ROW(kAny, procEvtCanceled_O)},
    // Challenging
    {ROW(kAny, procEvtChallenging_O)},
    // Released
    {ROW(sipCallTimerEvt_Call_complete_await_expired, procCallTimerEvt), ROW(kAny, procEvtReleased)},
    // Terminated
    {ROW(kAny, procEvtTerminated)},
};

// Terminating side. Null takes only an incoming INVITE and a server transaction timeout, and
// Challenging is the only other state where an INVITE has its own row.
// sipEvt_TrsProvRetransTimeOut is handled only in Early, by procNoPrack, and sipEvt_TrsNoAck only
// in Confirmed.
const CallStateTblType g_TermCallBsmStateTbl[sipCallState_Max][SIP_CALL_BSM_ROWS] = {
    // Null
    {ROW(sipEvt_INVITE, procCallInitiated), ROW(sipEvt_TrsServerTimeOut, procServerTrsTimeout),
     ROW(kAny, procEvtNull_T)},
    // Trying
    {ROW(sipCallCmdEvt_Accept, procAcceptCall), ROW(sipCallCmdEvt_Answer, procAnswerCall),
     ROW(sipCallCmdEvt_Reject, procRejectCall), ROW(sipCallCmdEvt_ReqAuth, procChallengeCall),
     ROW(sipEvt_TrsServerTimeOut, procServerTrsTimeout), ROW(kAny, procEvtTrying_T)},
    // Proceeding
    {ROW(sipCallCmdEvt_Accept, procAcceptCall), ROW(sipCallCmdEvt_Answer, procAnswerCall),
     ROW(sipCallCmdEvt_Reject, procRejectCall), ROW(sipCallCmdEvt_ReqAuth, procChallengeCall),
     ROW(sipEvt_CANCEL, procCallCanceled), ROW(sipEvt_TrsServerTimeOut, procServerTrsTimeout),
     ROW(kAny, procEvtProceeding_T)},
    // Early
    {ROW(sipCallCmdEvt_Accept, procAcceptCall), ROW(sipCallCmdEvt_Answer, procAnswerCall),
     ROW(sipCallCmdEvt_Reject, procRejectCall), ROW(sipEvt_CANCEL, procCallCanceled),
     ROW(sipEvt_TrsTimeOut, procTrsTimeout), ROW(sipEvt_TrsProvRetransTimeOut, procNoPrack),
     ROW(sipEvt_TrsServerTimeOut, procServerTrsTimeout), ROW(kAny, procEvtEarly_T)},
    // Confirmed
    {ROW(sipEvt_BYE, procCallReleased), ROW(sipCallCmdEvt_Release, procReleaseCall),
     ROW(sipEvt_TrsNoAck, procNo2xxACK), ROW(sipEvt_TrsTimeOut, procTrsTimeout),
     ROW(sipCallTimerEvt_Sess_refresh_await_expired, procCallTimerEvt),
     ROW(sipCallTimerEvt_Sess_expiration_await_expired, procCallTimerEvt),
     ROW(sipEvt_TrsServerTimeOut, procServerTrsTimeout), ROW(kAny, procEvtConfirmed)},
    // Rejected
    {ROW(sipCallTimerEvt_Call_complete_await_expired, procCallTimerEvt), ROW(kAny, procEvtRejected_T)},
    // Canceled
    {ROW(sipCallCmdEvt_Reject, procRejectCancelCall),
     ROW(sipCallTimerEvt_Call_complete_await_expired, procCallTimerEvt),
     ROW(sipEvt_TrsServerTimeOut, procServerTrsTimeout), ROW(kAny, procEvtCanceled_T)},
    // Challenging
    {ROW(sipEvt_INVITE, procAuthenCall), ROW(sipCallCmdEvt_Accept, procAcceptCall),
     ROW(sipCallCmdEvt_Answer, procAnswerCall), ROW(sipCallCmdEvt_Reject, procRejectCall),
     ROW(sipCallCmdEvt_ReqAuth, procChallengeCall),
     ROW(sipCallTimerEvt_Call_auth_await_expired, procCallTimerEvt),
     ROW(sipEvt_TrsServerTimeOut, procServerTrsTimeout), ROW(kAny, procEvtChallenging_T)},
    // Released
    {ROW(sipCallTimerEvt_Call_complete_await_expired, procCallTimerEvt), ROW(kAny, procEvtReleased)},
    // Terminated
    {ROW(kAny, procEvtTerminated)},
};

#undef ROW
#undef TMR

// Names an event for logs. The family bits select the table, and the low 24 bits index it. An
// index past the table gives a fixed unknown text, and events of other families go whole to
// STR_SipEvt. Example: a command-family event with low bits 3 names sipCallCmdEvt_Answer.
const char* STR_SipCallBsmEvt(xui32 evt) {
  static const char* const kCmd[] = {"sipCallCmdEvt_Unknown", "sipCallCmdEvt_Initiate", "sipCallCmdEvt_Accept",
                                     "sipCallCmdEvt_Answer",  "sipCallCmdEvt_Ack",      "sipCallCmdEvt_Reject",
                                     "sipCallCmdEvt_Cancel",  "sipCallCmdEvt_Release",  "sipCallCmdEvt_SubReq",
                                     "sipCallCmdEvt_SubRsp",  "sipCallCmdEvt_ReqAuth"};
  static const char* const kTmr[] = {"sipCallTimerEvt_Unknown",
                                     "sipCallTimerEvt_Respond_await_expired",
                                     "sipCallTimerEvt_Answer_await_expired",
                                     "sipCallTimerEvt_Call_auth_await_expired",
                                     "sipCallTimerEvt_Call_complete_await_expired",
                                     "sipCallTimerEvt_Sess_refresh_await_expired",
                                     "sipCallTimerEvt_Sess_expiration_await_expired"};
  const xui32 low = evt & 0x00FFFFFFu;
  switch (sipCallEvtFamily(evt)) {
    case SIP_CALL_EVT_FAMILY_CMD:
      return low < sizeof(kCmd) / sizeof(kCmd[0]) ? kCmd[low] : "unknown_SipCallCmdEvt";
    case SIP_CALL_EVT_FAMILY_TMR:
      return low < sizeof(kTmr) / sizeof(kTmr[0]) ? kTmr[low] : "unknown_SipCallTimerEvt";
    default:
      return STR_SipEvt(evt);
  }
}

void sipCallBSM(SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  if (evt == nullptr || pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, evt == nullptr ? "evt" : "pCallCtx");
    return;
  }
  // The id is kept apart from the context so that a handler which removes or reuses the context
  // can be detected by comparing afterwards.
  const SipCallId callId = pCallCtx->callId;
  if (callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return;
  }
  // The state before the handler; it picks the table rows and is later compared with the state
  // after, for logging and syncing.
  const SipCallState before = pCallCtx->callState;
  SIP_CALL_DEB0(kSrc, "callId:0x%lx) @@@ CALL BSM(%s) BEGIN - %s event occurred at '%s'",
                static_cast<unsigned long>(callId), STR_SipCallType(pCallCtx->callType), STR_SipCallBsmEvt(evt->evtId),
                STR_SipCallState(before));
  const CallStateTblType(*table)[SIP_CALL_BSM_ROWS] = nullptr;
  // Only Orig and Term calls have a table; any other type leaves table null, and the dispatch ends
  // with a log.
  if (pCallCtx->callType == sipCallType_Orig)
    table = g_OrigCallBsmStateTbl;
  else if (pCallCtx->callType == sipCallType_Term)
    table = g_TermCallBsmStateTbl;
  // A state at or past sipCallState_Max would index beyond the table, so it is refused the same
  // way.
  if (table == nullptr || before >= sipCallState_Max) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid call type(%d)", static_cast<unsigned long>(callId),
                 static_cast<int>(pCallCtx->callType));
    return;
  }
  // The first row whose event matches, or the wildcard, is taken. The loop stops there even when
  // that row's handler is null, so later rows never run for the same event.
  for (xui32 r = 0; r < SIP_CALL_BSM_ROWS; ++r) {
    const CallStateTblType& row = table[before][r];
    if (row.evtId != evt->evtId && row.evtId != sipCallBsmEvt_Any) continue;
    if (row.hdlr != nullptr) row.hdlr(evt, pCallCtx);
    break;
  }

  // A handler that removed the call (or whose row now serves another call)
  // ends the dispatch: nothing of the context may be touched again.
  if (pCallCtx->callId != callId) {
    SIP_CALL_DEB0(kSrc, "callId:0x%lx) call context removed", static_cast<unsigned long>(callId));
    return;
  }
  const SipCallState after = pCallCtx->callState;
  if (after != before)
    SIP_CALL_DEB0(kSrc, "callId:0x%lx) @@@ CALL BSM END - Call State changed ('%s') ---> ('%s')",
                  static_cast<unsigned long>(callId), STR_SipCallState(before), STR_SipCallState(after));
  // Context data is synced when the call enters, leaves or stays in Confirmed; other transitions
  // skip it.
  if (before == sipCallState_Confirmed || after == sipCallState_Confirmed) (void)sipCallSyncCtx(pCallCtx);

  // The call ends here only if a handler marked it terminating, no other dispatch has already
  // claimed its end, and no wait flag is set. A call still waiting stays in its state until a
  // later dispatch finds the last flag cleared.
  const bool terminate = pCallCtx->flags.isTerminating && !pCallCtx->flags.mustBeTerminated &&
                         sipCallIsWaiting(pCallCtx->flags) != uTrue;
  if (terminate) pCallCtx->flags.mustBeTerminated = 1;

  SipCallEntity* e = SipCallEntity::sInstance;
  SipCallEvtRecvFn up = e != nullptr ? e->mCallEvtHandler : nullptr;
  // An upward event is delivered only when the handler set one and a callback is registered.
  // Message-family events pass their message id, transport info and encoded text; all other
  // families pass zeros.
  if (evt->callEvt.evtId != sipCallEvtId_Unknown && up != nullptr) {
    if (sipCallEvtFamily(evt->evtId) == SIP_CALL_EVT_FAMILY_MSG)
      up(callId, evt->callEvt, evt->msgId, evt->pTpInfo, evt->pEncMsg, evt->encMsgLen);
    else
      up(callId, evt->callEvt, 0, nullptr, nullptr, 0);
  }
  // The callback may itself have removed the call; in that case nothing of the context is touched
  // again.
  if (!terminate || pCallCtx->callId != callId) return;
  // Release is stamped and the state set before the Terminated event, so the callback sees the
  // call as Terminated.
  sipCallSetTime(pCallCtx, sipCallTimeId_Release, uFalse);
  sipCallSetState(pCallCtx, sipCallState_Terminated);
  // The manager and its callback are read again, because the earlier callback ran in between.
  e = SipCallEntity::sInstance;
  up = e != nullptr ? e->mCallEvtHandler : nullptr;
  if (up != nullptr) {
    SipCallEvt term;
    // Only the event id is set; every other field of the Terminated event is zero.
    memset(&term, 0, sizeof(term));
    term.evtId = sipCallEvtId_Terminated;
    up(callId, term, 0, nullptr, nullptr, 0);
  }
  // The Terminated callback may have removed the call itself.
  if (pCallCtx->callId == callId) (void)sipCallRemoveCtx(pCallCtx, uTrue);
}

// ---------------------------------------------------------------------------
// Helpers of the handlers.

Boolean sipCallHdlrCheck(const SipCallBsmEvt* evt, const SipCallCtx* pCallCtx) {
  // Common entry test for handlers: a null event, a null context or a context with id 0 each log
  // and yield uFalse, checked in that order.
  if (evt == nullptr) {
    SIP_CALL_NULL(kSrc, "evt");
    return uFalse;
  }
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  if (pCallCtx->callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return uFalse;
  }
  return uTrue;
}

void sipCallAnswerReq(const char* src, const SipCallBsmEvt* evt, SipCallCtx* pCallCtx, xui16 respCode) {
  // ACK gets no response; any other request is answered with respCode. A send failure is only
  // logged, so the handler carries on.
  if (evt->method == sipMethod_ACK) return;
  if (sipCallSendRsp(evt->dlgId, evt->method, respCode) != uTrue)
    SIP_CALL_MIN(src, "callId:0x%lx) FAIL sipCallSendRsp(dlgId:0x%lx method:%s rspCode:%d)",
                 static_cast<unsigned long>(pCallCtx->callId), static_cast<unsigned long>(evt->dlgId),
                 STR_SipMethod(evt->method, uFalse), respCode);
}

void sipCallEvtEarlyPhase(const char* src, SipCallBsmEvt* evt, SipCallCtx* pCallCtx) {
  // Fallback for an event a state does not expect. It is logged; a received request is answered
  // with 400. A command that came with a built message and an OK result has that message deleted
  // and msgId cleared, so later steps do not use it.
  SIP_CALL_MIN(src, "callId:0x%lx) invalid Call BSM event(%s-0x%lx)", static_cast<unsigned long>(pCallCtx->callId),
               STR_SipCallBsmEvt(evt->evtId), static_cast<unsigned long>(evt->evtId));
  if (sipCallIsRecvReq(evt) == uTrue) {
    sipCallAnswerReq(src, evt, pCallCtx, 400);
    return;
  }
  if (sipCallEvtFamily(evt->evtId) == SIP_CALL_EVT_FAMILY_CMD && evt->msgId != 0 && evt->rslt == sipRtn_OK) {
    (void)sipMsgDelete(evt->msgId);
    evt->msgId = 0;
  }
}

Boolean sipCallSendCmd(const char* src, SipCallBsmEvt* evt, const SipCallCtx* pCallCtx, SipDlgId dlgId) {
  // On failure, evt->rslt becomes sipRtn_TransportFail for the caller to report; on success, rslt
  // is left as it was.
  if (sipCallSendMsg(dlgId, evt->msgId) == uTrue) {
    SIP_CALL_DEB2(src, "callId:0x%lx) OK sipCallSendMsg(dlgId:0x%lx msgId:0x%lx)",
                  static_cast<unsigned long>(pCallCtx->callId), static_cast<unsigned long>(dlgId),
                  static_cast<unsigned long>(evt->msgId));
    return uTrue;
  }
  SIP_CALL_MIN(src, "callId:0x%lx) FAIL sipCallSendMsg(dlgId:0x%lx msgId:0x%lx)",
               static_cast<unsigned long>(pCallCtx->callId), static_cast<unsigned long>(dlgId),
               static_cast<unsigned long>(evt->msgId));
  evt->rslt = sipRtn_TransportFail;
  return uFalse;
}

void sipCallUnexpectedCmd(const char* src, SipCallBsmEvt* evt, const SipCallCtx* pCallCtx) {
  SIP_CALL_MIN(src, "callId:0x%lx) unexpected command event(%s)", static_cast<unsigned long>(pCallCtx->callId),
               STR_SipCallBsmEvt(evt->evtId));
  // The command is refused with sipRtn_BadState in evt->rslt, and nothing is sent.
  evt->rslt = sipRtn_BadState;
}

Boolean sipCallNoMsg(const char* src, SipCallBsmEvt* evt, const SipCallCtx* pCallCtx) {
  // Returns uTrue when the event has no message, after setting sipRtn_InvalidMsg, so a handler can
  // return as soon as this reports true.
  if (evt->msgId != 0) return uFalse;
  SIP_CALL_MIN(src, "callId:0x%lx) invalid msgId", static_cast<unsigned long>(pCallCtx->callId));
  evt->rslt = sipRtn_InvalidMsg;
  return uTrue;
}

void sipCallNotAllowedReq(const char* src, const SipCallBsmEvt* evt, SipCallCtx* pCallCtx, const char* state,
                          xui16 respCode) {
  SIP_CALL_MIN(src, "callId:0x%lx) not allowed SIP request(method:%s) in %s state",
               static_cast<unsigned long>(pCallCtx->callId), STR_SipMethod(evt->method, uFalse), state);
  // The answer goes through sipCallAnswerReq, so an ACK is only logged.
  sipCallAnswerReq(src, evt, pCallCtx, respCode);
}

void sipCallNotAllowedRsp(const char* src, const SipCallBsmEvt* evt, const SipCallCtx* pCallCtx, const char* state) {
  // Only logs; unlike a request, a response gets no answer.
  SIP_CALL_MIN(src, "callId:0x%lx) not allowed SIP response(method:%s) in %s state",
               static_cast<unsigned long>(pCallCtx->callId), STR_SipMethod(evt->method, uFalse), state);
}

Boolean sipCallUpwardByClass(const char* src, SipCallBsmEvt* evt, const SipCallCtx* pCallCtx) {
  // Maps the response class to the upward sub-response event: 1xx to provisional, 2xx to success,
  // and 3xx to 6xx to failure. Any other class sets no event and returns uFalse.
  switch (evt->rspCls) {
    case sipRspCls_1xx:
      sipCallSetCallEvt(evt, sipCallEvtId_SubProvRsp);
      return uTrue;
    case sipRspCls_2xx:
      sipCallSetCallEvt(evt, sipCallEvtId_SubSuccRsp);
      return uTrue;
    case sipRspCls_3xx:
    case sipRspCls_4xx:
    case sipRspCls_5xx:
    case sipRspCls_6xx:
      sipCallSetCallEvt(evt, sipCallEvtId_SubFailRsp);
      return uTrue;
    default:
      SIP_CALL_MIN(src, "callId:0x%lx) invalid SIP response class(method:%s rspCls:%s)",
                   static_cast<unsigned long>(pCallCtx->callId), STR_SipMethod(evt->method, uFalse),
                   STR_SipRspCls(evt->rspCls));
      return uFalse;
  }
}

Boolean getCSeqHdr(SipMsgId msgId, xui32* pCSeq) {
  SipCSeqValue v;
  memset(&v, 0, sizeof(v));
  // A zero msgId, a null output or a failed read gives uFalse with *pCSeq untouched.
  if (msgId == 0 || pCSeq == nullptr || sipMsgGetValue(msgId, sipMsgPDU_CSeq, &v, sizeof(v), 0) != sipRtn_OK)
    return uFalse;
  *pCSeq = v.mCount;
  return uTrue;
}

// Skips leading spaces and tabs, then reads decimal digits until the first other character or len.
// *pEnd gets the index where reading stopped; with no digits the result is 0. Example: "
// 4294967300x" with len 13 gives 4294967295 (clamped) and *pEnd 12.
xui32 sipCallUtilParseDec(const char* text, xui32 len, xui32* pEnd) {
  xui32 i = 0;
  while (i < len && (text[i] == ' ' || text[i] == '\t')) ++i;
  xui64 v = 0;
  for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + static_cast<xui64>(text[i] - '0');
    // Clamping at each digit keeps v at most 0xFFFFFFFF before the next multiply, so v * 10 + 9
    // always fits in 64 bits.
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;  // a peer's number saturates, never wraps
  }
  if (pEnd != nullptr) *pEnd = i;
  return static_cast<xui32>(v);
}

Boolean sipCallGetRSeq(SipMsgId msgId, xui32* pRSeq) {
  SipMsgHdrValue v = {};
  // A missing RSeq header, or one with no value text, gives uFalse; a value without digits parses
  // as 0 and still returns uTrue.
  if (sipMsgGetHdrValue(msgId, "RSeq", &v, 0) != sipRtn_OK || v.mValue == nullptr) return uFalse;
  *pRSeq = sipCallUtilParseDec(v.mValue, v.mLength, nullptr);
  return uTrue;
}
