// The release protocol: the message a call's state and side need to end
// it, fed to the state machine as the user's own command (see SipCallBsm.h).
#include <cstring>

#include "SipCallBsm.h"
#include "SipCallMsg.h"
#include "SipCallUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"

namespace {

const char* const kSrc = "SipCallRel";

}  // namespace

// Builds the message that ends the call for its state and side, then runs it through sipCallBSM as
// the user's own command. It returns uFalse when the state has nothing to send, or the message
// could not be built or typed. It returns uTrue once the machine has run, whatever evt.rslt then
// says.
Boolean sipCallReleaseProtocol(SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  // A call id of 0 is refused before any message is made.
  const unsigned long id = static_cast<unsigned long>(pCallCtx->callId);
  if (id == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return uFalse;
  }
  // The originating side ends an unanswered call with CANCEL, and the terminating side answers its
  // pending INVITE with a 500 as a Reject.
  const bool orig = pCallCtx->callType == sipCallType_Orig;
  SipCallCmdEvt cmd = sipCallCmdEvt_Unknown;
  SipMsgId msg = 0;
  switch (pCallCtx->callState) {
    case sipCallState_Trying:
    case sipCallState_Proceeding:
    case sipCallState_Early:
      if (orig) {
        cmd = sipCallCmdEvt_Cancel;
        if (sipCallMsgMakeRequest(pCallCtx, sipMethod_CANCEL, &msg) != uTrue) {
          SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallMsgMakeRequest(method:%s)", id,
                       STR_SipMethod(sipMethod_CANCEL, uFalse));
          return uFalse;
        }
      } else {
        cmd = sipCallCmdEvt_Reject;
        if (sipCallMsgMakeResponse(pCallCtx, sipMethod_INVITE, 500, &msg) != uTrue) {
          SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallMsgMakeResponse(method:%s rspCode:%d)", id,
                       STR_SipMethod(sipMethod_INVITE, uFalse), 500);
          return uFalse;
        }
      }
      break;
    case sipCallState_Confirmed:
      // A missing ACK to the initial INVITE is only logged; the BYE is still built and sent.
      if (!pCallCtx->flags.isAck2InitialINVITE)
        SIP_CALL_MIN(kSrc, "callId:0x0%lx) ACK to the initial INVITE NOT recevied or sent", id);
      cmd = sipCallCmdEvt_Release;
      if (sipCallMsgMakeRequest(pCallCtx, sipMethod_BYE, &msg) != uTrue) {
        SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallMsgMakeRequest(method:%s)", id,
                     STR_SipMethod(sipMethod_BYE, uFalse));
        return uFalse;
      }
      break;
    // Any other state has no release message here, so the call is left as it is.
    default:
      SIP_CALL_MIN(kSrc, "callId:0x%lx) nothing to do that release this call(callState:%s)", id,
                   STR_SipCallState(pCallCtx->callState));
      return uFalse;
  }
  SipCallBsmEvt evt;
  // sipMsgGetType fills method, response class and code from the built message (e.g. a 500 to
  // INVITE), and the handlers read them.
  memset(&evt, 0, sizeof(evt));
  if (sipMsgGetType(msg, &evt.method, &evt.rspCls, &evt.rspCode) != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipMsgGetType(msgId:0x%lx)", id, static_cast<unsigned long>(msg));
    return uFalse;
  }
  // The command id, not the message type, picks the handler: Cancel, Reject or Release.
  evt.evtId = cmd;
  evt.msgId = msg;
  evt.rslt = sipRtn_OK;
  sipCallBSM(&evt, pCallCtx);
  // A message the handler could not send is still ours; nobody else knows it.
  if (evt.rslt != sipRtn_OK) (void)sipMsgDelete(msg);
  return uTrue;
}
