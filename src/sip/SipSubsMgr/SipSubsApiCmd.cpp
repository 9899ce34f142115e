// The sipSubs commands: role, state and message checks, the message built
// when the caller brings none, and one command event for the state machine.
#include <cstring>

#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipSubsApi.h"
#include "SipSubsBsm.h"
#include "SipSubsBsmHdlr.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsLog.h"
#include "SipSubsMsg.h"

namespace {

const char* const kSrc = "SipSubsApiCmd";

// sFindFor reads this to check the row's role: kSubscriberNotRefer also refuses a subscriber row
// that sipSubsBsmIsRefer reports as refer, and kAnyRole skips the role check.
enum RoleCheck { kSubscriber, kSubscriberNotRefer, kNotifier, kAnyRole };

// What a command asks of its subscription and its message.
struct Command {
  SipSubsCmdEvt mEvt;
  RoleCheck mRole;
  // For example, bitOf(sipSubsState_Null) alone lets the command run only in state Null.
  xui32 mStates;  // bit per SipSubsState allowed
};

// A state value s gives the single bit 1 << s, so a value of 3 gives 8. Only values below 32 fit
// in the mask, and sFindFor checks this before it shifts.
constexpr xui32 bitOf(SipSubsState s) { return 1u << s; }
// AcceptNotify, RejectNotify, Accept and Notify share this mask. Reject and ReqAuth build their
// own masks.
constexpr xui32 kEstablished =
    bitOf(sipSubsState_Subscribing) | bitOf(sipSubsState_Subscribed) | bitOf(sipSubsState_Unsubscribing);

// Steps 1 to 4: the subscription of a command.
SipRtn sFindFor(const Command& cmd, SipSubsId subsId, SipSubsCtx** ppSubsCtx) {
  // Id 0 is refused before any lookup, so it gives sipRtn_BadArg and never sipRtn_NotExist.
  if (subsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return sipRtn_BadArg;
  }
  SipSubsCtx* row = nullptr;
  if (sipSubsFindCtx(subsId, &row) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL sipSubsFindCtx(subsId:0x%lx)", subsId);
    return sipRtn_NotExist;
  }
  const bool refer = sipSubsBsmIsRefer(row);
  switch (cmd.mRole) {
    case kSubscriber:
      if (row->subsType != sipSubsType_Subscriber) return sipRtn_Unexpected;
      break;
    case kSubscriberNotRefer:
      if (row->subsType != sipSubsType_Subscriber || refer) return sipRtn_Unexpected;
      break;
    case kNotifier:
      if (row->subsType != sipSubsType_Notifier) return sipRtn_Unexpected;
      break;
    case kAnyRole:
      break;
  }
  // The >= 32 test keeps the shift below within range. After it, a row in Subscribed meets
  // Subscribe's Null-only mask, finds no bit set and gets sipRtn_BadState.
  if (row->subsState >= 32 || (cmd.mStates & (1u << row->subsState)) == 0) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid subscription state(%s)", subsId, STR_SipSubsState(row->subsState));
    return sipRtn_BadState;
  }
  *ppSubsCtx = row;
  return sipRtn_OK;
}

// Steps 6 to 8: the message's kind, then the machine. `fits` tells whether
// a message of this method, class and status is the command's.
template <class Fits>
SipRtn sRun(const Command& cmd, SipSubsCtx* row, SipMsgId msgId, Fits fits, bool forceRsp4xx = false) {
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  // A failing lookup of the message's type is returned unchanged. The fits checks treat code 0 as
  // a request and any other code as a response.
  const SipRtn rtn = sipMsgGetType(msgId, &method, &cls, &code);
  if (rtn != sipRtn_OK) return rtn;
  if (!fits(method, cls, code)) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid message type(msgId:0x%lx method:%s rspCode:%d)", row->subsId, msgId,
                 STR_SipMethod(method, uFalse), static_cast<int>(code));
    return sipRtn_InvalidMsg;
  }
  SipSubsBsmEvt evt;
  // Zeroing leaves every field not set below at 0 for the machine.
  memset(&evt, 0, sizeof(evt));
  evt.evtId = cmd.mEvt;
  evt.msgId = msgId;
  evt.method = method;
  // ReqAuth passes true, so the machine sees class 4xx whatever class the lookup gave its 401 or
  // 407.
  evt.rspCls = forceRsp4xx ? sipRspCls_4xx : cls;
  evt.rspCode = code;
  // The machine writes its result into evt.rslt. Starting it at sipRtn_OK means an event the
  // machine leaves untouched counts as success.
  evt.rslt = sipRtn_OK;
  sipSubsBSM(&evt, row);
  return evt.rslt;
}

bool sIs2xx(SipRspCls cls) { return cls == sipRspCls_2xx; }
// This relies on the classes 3xx through 6xx lying between these two enumerators.
bool sIsError(SipRspCls cls) { return cls >= sipRspCls_3xx && cls <= sipRspCls_6xx; }
SipMethod sOwnMethod(const SipSubsCtx* row) {
  // A refer subscription builds and matches REFER, any other SUBSCRIBE.
  return sipSubsBsmIsRefer(row) ? sipMethod_REFER : sipMethod_SUBSCRIBE;
}

// The NOTIFY answers of the subscriber.
SipRtn sAnswerNotify(const Command& cmd, SipSubsId subsId, xui16 rspCode, SipMsgId msgId, bool accept) {
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFindFor(cmd, subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // rspCode is not checked when the response is built; a code of the wrong class is caught by
  // fits, which returns sipRtn_InvalidMsg.
  if (msgId == 0 && sipSubsMsgMakeResponse(row, sipMethod_NOTIFY, rspCode, &msgId) != uTrue)
    return sipRtn_InternalErr;
  return sRun(cmd, row, msgId, [accept](SipMethod m, SipRspCls c, xui16 code) {
    return code != 0 && m == sipMethod_NOTIFY && (accept ? sIs2xx(c) : sIsError(c));
  });
}

// The SUBSCRIBE or REFER answers of the notifier; codeOk checks the code of
// a response the command builds.
template <class CodeOk>
SipRtn sAnswerSubscribe(const Command& cmd, SipSubsId subsId, xui16 rspCode, SipMsgId msgId, bool accept,
                        CodeOk codeOk) {
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFindFor(cmd, subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  if (msgId == 0) {
    // codeOk guards only a response the command builds. A caller's message is judged only by fits:
    // Accept with code 201 and no message gives sipRtn_BadArg, while a caller's 201 passes as a
    // 2xx.
    if (!codeOk(rspCode)) return sipRtn_BadArg;
    if (sipSubsMsgMakeResponse(row, sOwnMethod(row), rspCode, &msgId) != uTrue) return sipRtn_InternalErr;
  }
  return sRun(cmd, row, msgId, [accept](SipMethod m, SipRspCls c, xui16 code) {
    // Either SUBSCRIBE or REFER fits, whichever kind the row is.
    return code != 0 && (m == sipMethod_SUBSCRIBE || m == sipMethod_REFER) && (accept ? sIs2xx(c) : sIsError(c));
  });
}

}  // namespace

SipRtn sipSubsSubscribe(SipSubsId subsId, SipMsgId msgId) {
  static const Command cmd = {sipSubsCmdEvt_Subscribe, kSubscriber, bitOf(sipSubsState_Null)};
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFindFor(cmd, subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  if (msgId == 0 && sipSubsMsgMakeRequest(row, sOwnMethod(row), &msgId) != uTrue) return sipRtn_InternalErr;
  // Code 0 requires a request; a response sent in here gives sipRtn_InvalidMsg.
  return sRun(cmd, row, msgId, [](SipMethod m, SipRspCls, xui16 code) {
    return code == 0 && (m == sipMethod_SUBSCRIBE || m == sipMethod_REFER);
  });
}

SipRtn sipSubsUnsubscribe(SipSubsId subsId, SipMsgId msgId) {
  static const Command cmd = {sipSubsCmdEvt_Unsubscribe, kSubscriberNotRefer, bitOf(sipSubsState_Subscribed)};
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFindFor(cmd, subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // brought is captured so that fits checks Expires only in a message the caller brought.
  const bool brought = msgId != 0;
  if (!brought) {
    // Setting this first makes the built SUBSCRIBE carry Expires 0, as the command table states;
    // the row keeps 0 even when building fails.
    row->expires = 0;
    if (sipSubsMsgMakeRequest(row, sipMethod_SUBSCRIBE, &msgId) != uTrue) return sipRtn_InternalErr;
  }
  return sRun(cmd, row, msgId, [brought, msgId](SipMethod m, SipRspCls, xui16 code) {
    // A caller's SUBSCRIBE must already carry Expires 0.
    return code == 0 && m == sipMethod_SUBSCRIBE && (!brought || sipSubsGetExpires(msgId) == 0);
  });
}

SipRtn sipSubsAcceptNotify(SipSubsId subsId, xui16 rspCode, SipMsgId msgId) {
  static const Command cmd = {sipSubsCmdEvt_AcceptNotify, kSubscriber, kEstablished};
  return sAnswerNotify(cmd, subsId, rspCode, msgId, true);
}

SipRtn sipSubsRejectNotify(SipSubsId subsId, xui16 rspCode, SipMsgId msgId) {
  static const Command cmd = {sipSubsCmdEvt_RejectNotify, kSubscriber, kEstablished};
  return sAnswerNotify(cmd, subsId, rspCode, msgId, false);
}

SipRtn sipSubsAccept(SipSubsId subsId, xui16 rspCode, SipMsgId msgId) {
  static const Command cmd = {sipSubsCmdEvt_Accept, kNotifier, kEstablished};
  return sAnswerSubscribe(cmd, subsId, rspCode, msgId, true, [](xui16 c) { return c == 200 || c == 202; });
}

SipRtn sipSubsReject(SipSubsId subsId, xui16 rspCode, SipMsgId msgId) {
  static const Command cmd = {sipSubsCmdEvt_Reject, kNotifier,
                              bitOf(sipSubsState_Subscribing) | bitOf(sipSubsState_Unsubscribing)};
  return sAnswerSubscribe(cmd, subsId, rspCode, msgId, false, [](xui16 c) { return c >= 300; });
}

SipRtn sipSubsNotify(SipSubsId subsId, SipMsgId msgId) {
  static const Command cmd = {sipSubsCmdEvt_Notify, kNotifier, kEstablished};
  // The message is checked before the lookup, so an unknown subscription with msgId 0 gives
  // sipRtn_BadArg. Id 0 with msgId 0 falls through to sFindFor and also gives sipRtn_BadArg.
  if (subsId != 0 && msgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipMsgId is invalid");
    return sipRtn_BadArg;
  }
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFindFor(cmd, subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // Notify never builds its NOTIFY; it only checks the caller's message and hands it on.
  return sRun(cmd, row, msgId, [](SipMethod m, SipRspCls, xui16 code) { return code == 0 && m == sipMethod_NOTIFY; });
}

SipRtn sipSubsReqAuth(SipSubsId subsId, Boolean isProxyAuth, SipMsgId msgId) {
  static const Command cmd = {sipSubsCmdEvt_ReqAuth, kAnyRole,
                              bitOf(sipSubsState_Subscribing) | bitOf(sipSubsState_Challenging)};
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFindFor(cmd, subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // The method is fixed once here, so a caller's 401 or 407 must answer the row's own SUBSCRIBE or
  // REFER.
  const SipMethod own = sOwnMethod(row);
  if (msgId == 0 && sipSubsMsgMakeResponse(row, own, isProxyAuth == uTrue ? 407 : 401, &msgId) != uTrue)
    return sipRtn_InternalErr;
  // fits ignores the class and takes only codes 401 and 407. The true argument then presents the
  // event to the machine as class 4xx.
  return sRun(
      cmd, row, msgId, [own](SipMethod m, SipRspCls, xui16 code) { return m == own && (code == 401 || code == 407); },
      true);
}
