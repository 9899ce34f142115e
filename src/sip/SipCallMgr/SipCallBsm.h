// The call state machine: its event codes, the event record, the two state
// tables (originating and terminating, SipCallBsm.cpp, where the states are
// drawn) with the dispatcher sipCallBSM, and the handlers the tables name
// (originating and shared: SipCallOrig.cpp; terminating: SipCallTerm.cpp;
// Confirmed and later, timers and server time-outs: SipCallConf.cpp), with
// the session-timer readings they run (SipCallSess.cpp).
//
// An event code is 32 bits; its top byte is its family: 0x00 a received
// message or transaction event (SipEvt), 0x21 a command of the programming
// interface (SipCallCmdEvt), 0x22 the expiry of a call timer
// (SipCallTimerEvt). sipCallBsmEvt_Any names no event: a table row carrying
// it matches every event.
//
// Handler contract: a null record or context logs "%s is NULL" and returns,
// a context whose callId is 0 logs "SipCallId is invalid" and returns; the
// state moves only through sipCallSetState; at most one upward event is
// written into callEvt (the dispatcher delivers it); a command's failure
// goes into rslt (sipRtn_InvalidMsg, sipRtn_InternalErr, sipRtn_TransportFail,
// sipRtn_BadState; success leaves it); a handler may remove the call (its
// callId is then 0) or dispatch a further event for the call, nested.
//
// Event thread only.
#ifndef SIPCALLBSM_H
#define SIPCALLBSM_H

#include "SipCallCtx.h"
#include "SipEvt.h"
#include "SipRtn.h"
#include "UType.h"

enum SipCallCmdEvt : xui32 {
  sipCallCmdEvt_Unknown = 0x21000000,
  sipCallCmdEvt_Initiate = 0x21000001,
  sipCallCmdEvt_Accept = 0x21000002,
  sipCallCmdEvt_Answer = 0x21000003,
  sipCallCmdEvt_Ack = 0x21000004,
  sipCallCmdEvt_Reject = 0x21000005,
  sipCallCmdEvt_Cancel = 0x21000006,
  sipCallCmdEvt_Release = 0x21000007,
  sipCallCmdEvt_SubReq = 0x21000008,
  sipCallCmdEvt_SubRsp = 0x21000009,
  sipCallCmdEvt_ReqAuth = 0x2100000A,
  sipCallCmdEvt_Max = 0x2100000B,
};

enum SipCallTimerEvt : xui32 {
  sipCallTimerEvt_Unknown = 0x22000000,
  sipCallTimerEvt_Respond_await_expired = 0x22000001,
  sipCallTimerEvt_Answer_await_expired = 0x22000002,
  sipCallTimerEvt_Call_auth_await_expired = 0x22000003,
  sipCallTimerEvt_Call_complete_await_expired = 0x22000004,
  sipCallTimerEvt_Sess_refresh_await_expired = 0x22000005,
  sipCallTimerEvt_Sess_expiration_await_expired = 0x22000006,
  sipCallTimerEvt_Max = 0x22000007,
};

constexpr xui32 sipCallBsmEvt_Any = 0x12340000;
constexpr xui32 SIP_CALL_EVT_FAMILY_MSG = 0x00;
constexpr xui32 SIP_CALL_EVT_FAMILY_CMD = 0x21;
constexpr xui32 SIP_CALL_EVT_FAMILY_TMR = 0x22;
inline xui32 sipCallEvtFamily(xui32 evtId) { return evtId >> 24; }

// One event, built on the raiser's stack (zeroed but for what it sets),
// never stored.
struct SipCallBsmEvt {
  xui32 evtId;
  SipMsgId msgId;      // received message / the command's message; 0 otherwise
  SipDlgId dlgId;      // the dialog of a received message or transaction event
  SipTpInfo* pTpInfo;  // addressing of a received message
  SipMethod method;
  SipRspCls rspCls;
  xui16 rspCode;
  xui32 cseq;          // of a timed-out transaction (client or server)
  char* pEncMsg;       // received text, not owned
  xui32 encMsgLen;
  SipCallEvt callEvt;  // prepared by the handler; sipCallEvtId_Unknown: none
  SipRtn rslt;         // a command's result
};

typedef void (*SipCallBsmEvtHandler)(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);

struct CallStateTblType {
  xui32 evtId;
  SipCallBsmEvtHandler hdlr;
};

constexpr xui32 SIP_CALL_BSM_ROWS = 15;
extern const CallStateTblType g_OrigCallBsmStateTbl[sipCallState_Max][SIP_CALL_BSM_ROWS];
extern const CallStateTblType g_TermCallBsmStateTbl[sipCallState_Max][SIP_CALL_BSM_ROWS];

// Runs one event on the call: table of its type, first row of its state
// whose code is the event's or Any, then replication (when Confirmed is the
// state before or after), the upward event, and the end of a call that is
// terminating and waits for nothing.
void sipCallBSM(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);

// The name of an event code of any family.
const char* STR_SipCallBsmEvt(xui32 evt);

// ---------------------------------------------------------------------------
// Handlers.

// Originating side (SipCallOrig.cpp).
void procInitiateCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procCallTrying(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procCallRinging(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procCallAnswered(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procCallRejected(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procCancelCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procCallCancelRejected(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtNull_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtTrying_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtProceeding_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtEarly_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtRejected_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtCanceled_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtChallenging_O(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
// Shared (SipCallOrig.cpp).
void procCallInitiated(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procTrsTimeout(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);

// Terminating side (SipCallTerm.cpp).
void procAcceptCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procAnswerCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procRejectCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procChallengeCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procAuthenCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procCallCanceled(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procRejectCancelCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procNoPrack(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procNo2xxACK(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtNull_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtTrying_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtProceeding_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtEarly_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtRejected_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtCanceled_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtChallenging_T(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);

// Confirmed and later, both sides (SipCallConf.cpp).
void procEvtConfirmed(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procReleaseCall(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procCallReleased(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtReleased(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procEvtTerminated(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procCallTimerEvt(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
void procServerTrsTimeout(SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
// The REFER flags of a NOTIFY of event "refer" inside the call.
void procNOTIFY2REFER(SipCallCtx* pCallCtx, SipMsgId msgId);

// The release protocol (SipCallRel.cpp): builds the message that ends the
// call in its state and side and feeds it as the user's command would be:
//
//   state                       originating        terminating
//   Trying, Proceeding, Early   CANCEL (Cancel)    500 to the INVITE (Reject)
//   Confirmed                   BYE (Release)      BYE (Release)
//   any other                   nothing            nothing
//
// uTrue once the command was dispatched, whatever its handler reported;
// uFalse (logged) when there is nothing to release or the message cannot be
// built or read.
Boolean sipCallReleaseProtocol(SipCallCtx* pCallCtx);

// The dialog a message this side sends belongs to, keyed on its local tag
// (From of a request: useFromTag uTrue; To of a response: uFalse); on a
// terminating call a new local tag copies slot 0's dialog (at most 5).
Boolean determineSipDlg(SipCallCtx* pCallCtx, SipMsgId msgId, SipDlgId* pDlgId, Boolean useFromTag);

// Session timers (SipCallSess.cpp); isSend: the message is this side's.
void procSessTimer4InitReq(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend);
void procSessTimer4InitRsp(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend);
// The same with the option-tag check on slot slotIdx: the dialog a
// terminating 2xx goes out on, before it is determined.
void sipCallSessTimer4InitRspOn(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend, uint8_t slotIdx);
void procSessTimer4SubReq(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend);
void procSessTimer4SubRsp(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend, xui16 rspCode,
                          Boolean* pIsRsp4SessRefreshReq);

// ---------------------------------------------------------------------------
// Helpers shared by the handlers (SipCallBsm.cpp).

// The handler opening: uFalse (logged) for a null argument or a removed
// context.
Boolean sipCallHdlrCheck(const SipCallBsmEvt* evt, const SipCallCtx* pCallCtx);
// Names the upward event (evtInfo cleared).
inline void sipCallSetCallEvt(SipCallBsmEvt* evt, SipCallEvtId id) {
  memset(&evt->callEvt, 0, sizeof(evt->callEvt));
  evt->callEvt.evtId = id;
}
// uTrue for a received request: a message-family event without status.
inline Boolean sipCallIsRecvReq(const SipCallBsmEvt* evt) {
  return sipCallEvtFamily(evt->evtId) == SIP_CALL_EVT_FAMILY_MSG && evt->rspCode == 0 ? uTrue : uFalse;
}
inline Boolean sipCallIsRecvRsp(const SipCallBsmEvt* evt) {
  return sipCallEvtFamily(evt->evtId) == SIP_CALL_EVT_FAMILY_MSG && evt->rspCode != 0 ? uTrue : uFalse;
}
// Answers a received request (not ACK) with respCode on the event's dialog;
// a failure is logged.
void sipCallAnswerReq(const char* src, const SipCallBsmEvt* evt, SipCallCtx* pCallCtx, xui16 respCode);
// The wildcard rule of Null, Trying and Proceeding (both sides): logged; a
// received request other than ACK answered 400; a command keeps sipRtn_OK
// and its message, which nothing sends, is dropped (a result of OK hands the
// message over).
void sipCallEvtEarlyPhase(const char* src, SipCallBsmEvt* evt, SipCallCtx* pCallCtx);
// The common answers of the handlers (log lines under src):
// the user's message of a command sent on dlgId; a failure logs "FAIL
// sipCallSendMsg" and sets rslt sipRtn_TransportFail.
Boolean sipCallSendCmd(const char* src, SipCallBsmEvt* evt, const SipCallCtx* pCallCtx, SipDlgId dlgId);
// A command the state does not take: "unexpected command event",
// sipRtn_BadState.
void sipCallUnexpectedCmd(const char* src, SipCallBsmEvt* evt, const SipCallCtx* pCallCtx);
// uTrue (with "invalid msgId" and sipRtn_InvalidMsg) for a command without
// message.
Boolean sipCallNoMsg(const char* src, SipCallBsmEvt* evt, const SipCallCtx* pCallCtx);
// A received request the state does not take: "not allowed SIP
// request(method:%s) in %s state" and respCode (never for an ACK).
void sipCallNotAllowedReq(const char* src, const SipCallBsmEvt* evt, SipCallCtx* pCallCtx, const char* state,
                          xui16 respCode);
// A received response the state does not take: logged, dropped.
void sipCallNotAllowedRsp(const char* src, const SipCallBsmEvt* evt, const SipCallCtx* pCallCtx, const char* state);
// The upward event of a response to an in-call request by its class (1xx
// SubProvRsp, 2xx SubSuccRsp, 3xx-6xx SubFailRsp); uFalse (logged) for
// another class.
Boolean sipCallUpwardByClass(const char* src, SipCallBsmEvt* evt, const SipCallCtx* pCallCtx);
// The CSeq number of a message; uFalse when it cannot be read.
Boolean getCSeqHdr(SipMsgId msgId, xui32* pCSeq);
// The "Require" 100rel check and the RSeq value of a provisional response.
// RSeq: uFalse when the message has no readable RSeq; the value is its
// leading decimal number (saturating).
Boolean sipCallGetRSeq(SipMsgId msgId, xui32* pRSeq);
// Parses the leading decimal number of text (leading blanks skipped),
// saturating at 0xFFFFFFFF; *pEnd: the first character behind it.
xui32 sipCallUtilParseDec(const char* text, xui32 len, xui32* pEnd);

#endif  // SIPCALLBSM_H
