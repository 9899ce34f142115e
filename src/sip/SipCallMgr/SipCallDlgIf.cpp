// The call usage's dialog-layer callbacks and send functions (see
// SipCallDlgIf.h).
#include "SipCallDlgIf.h"

#include <cstring>

#include "SipApi.h"
#include "SipCallBsm.h"
#include "SipCallEntity.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipEvt.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipCallDlgIf";

// Returns the stack entity of the current call manager, or null when no manager exists or
// mInitialize has not yet stored it.
SipEntity* sSipEntity() {
  SipCallEntity* e = SipCallEntity::sInstance;
  return e != nullptr ? e->mSipEntity : nullptr;
}

// Hands info to the stack's unusual-message trace, when one is registered.
void sUnusual(SipTraceInfo info) {
  SipEntity* e = sSipEntity();
  SipUnusualTraceFn fn = nullptr;
  // A missing manager, a failed lookup and a trace function that is not registered all end the
  // same way: the record is dropped without a log.
  if (e == nullptr || sipGetUnusualTraceFn(e, &fn) != sipRtn_OK || fn == nullptr) return;
  fn(e, info);
}

// Builds a trace record for a received message. memset first, so every field not set here is zero.
// It carries no user pointer because no call context is known.
void sUnusualMsg(char* pEncMsg, xui32 encMsgLen, const SipTpInfo& tpInfo) {
  SipTraceInfo info;
  memset(&info, 0, sizeof(info));
  info.mEncMsg = pEncMsg;
  info.mEncMsgLen = encMsgLen;
  info.mTpInfo = tpInfo;
  info.mIsSend = uFalse;
  info.mIsRetrans = uFalse;
  info.mUserPtr = nullptr;
  sUnusual(info);
}

// A terminating call for a dialog of a received INVITE.
void sNewTermCall(SipDlgId dlgId, const SipTpInfo& tpInfo, const char* toTag, const char* fromTag) {
  // Without a manager instance, the new dialog is left without a call usage, and nothing is
  // logged.
  SipCallEntity* e = SipCallEntity::sInstance;
  if (e == nullptr) return;
  SipCallCtx* ctx = nullptr;
  // Takes a free context from the pool of the cluster that received the INVITE, under this
  // manager's instance id. If that fails, the dialog stays unowned.
  if (sipCallGetCtx(tpInfo.mClusterId, e->mInstId, &ctx) != uTrue) {
    SIP_CALL_MIN(kSrc, "FAIL sipCallGetCtx");
    return;
  }
  // Fills the context as a terminating call in state Null with the dialog's tags. Nothing is bound
  // yet, so a failed init gives the context back without touching the dialog.
  if (sipCallInitCtx(ctx, sipCallType_Term, dlgId, sipCallState_Null, toTag, fromTag) != uTrue) {
    SIP_CALL_MIN(kSrc, "FAIL sipCallInitCtx(callId:0x%lx)", static_cast<unsigned long>(ctx->callId));
    (void)sipCallRemoveCtxNoDlgUnbind(ctx, uTrue);
    return;
  }
  SIP_CALL_DEB0(kSrc, "a new call context created(callId:0x%lx dlgId:0x%lx)", static_cast<unsigned long>(ctx->callId),
                static_cast<unsigned long>(dlgId));
  // Binding stores the call id as the dialog's usage information. Every later callback for this
  // dialog gets it back through sipCallUsage2Id. The context must already hold its id here.
  SipRtn rtn = sipDlgBindUsage(dlgId, sipDlgUsage_Call, sipCallId2Usage(ctx->callId));
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipDlgBindUsage(dlgId:0x%lx rtn:%s)", static_cast<unsigned long>(dlgId),
                 STR_SipRtn(rtn));
    // The dialog is not the call's: it must not be unbound from a usage it
    // never had.
    (void)sipCallRemoveCtxNoDlgUnbind(ctx, uTrue);
  }
}

// A further early dialog of a forked INVITE joins its call.
void sForkJoins(SipDlgId dlgId, SipCallId callId, const char* toTag, const char* fromTag) {
  SIP_CALL_DEB0(kSrc, "a new dialog(0x%lx) created in the call(0x%lx)", static_cast<unsigned long>(dlgId),
                static_cast<unsigned long>(callId));
  SipCallCtx* ctx = nullptr;
  if (sipCallFindCtx(callId, &ctx) != uTrue) {
    SIP_CALL_MIN(kSrc, "FAIL sipCallFindCtx(callId:0x%lx)", static_cast<unsigned long>(callId));
    return;
  }
  // The usage is bound before the state and slot checks. That is why each later failure path
  // unbinds it again before returning.
  SipRtn rtn = sipDlgBindUsage(dlgId, sipDlgUsage_Call, sipCallId2Usage(callId));
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipDlgBindUsage(dlgId:0x%lx rtn:%s)", static_cast<unsigned long>(dlgId),
                 STR_SipRtn(rtn));
    return;
  }
  // Further forks may join only while the call is Early. In any other state the new dialog is
  // unbound and left to the dialog layer.
  if (ctx->callState != sipCallState_Early) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid call state(%s). 'sipDlgEvent_Created' is allowded in 'sipCallState_Early'",
                 static_cast<unsigned long>(callId), STR_SipCallState(ctx->callState));
    (void)sipDlgUnbindUsage(dlgId, sipDlgUsage_Call);
    return;
  }
  uint8_t idx = 0;
  // Asking for dialog id 0 finds the first free slot and counts it in mDlgCnt. With all slots
  // taken, the dialog is refused and unbound.
  if (sipCallGetDlgIdx(ctx, &idx, 0) != uTrue) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallGetDlgIdx(dlgId:0x%lx)", static_cast<unsigned long>(callId),
                 static_cast<unsigned long>(dlgId));
    (void)sipDlgUnbindUsage(dlgId, sipDlgUsage_Call);
    return;
  }
  (void)sipCallSetDlgInfo(ctx, idx, dlgId, toTag, fromTag);
  SipCallDlgSlot& slot = ctx->dlgInfo.dlgList[idx];
  // The new fork answers the same INVITE, so this side's Supported/Require masks are taken from
  // the default slot rather than read again.
  const SipCallDlgSlot& first = ctx->dlgInfo.dlgList[DFLT_SIP_DLG_IDX];
  slot.mLocSupportedTagBit = first.mLocSupportedTagBit;
  slot.mLocRequireTagBit = first.mLocRequireTagBit;
}

// The dialog layer removed one of the call's dialogs: the call ends.
void sDialogGone(SipDlgId dlgId, SipCallId callId) {
  SipCallCtx* ctx = nullptr;
  if (sipCallFindCtx(callId, &ctx) != uTrue) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallFindCtx", static_cast<unsigned long>(callId));
    return;
  }
  // A mismatch with the determined dialog is only logged. The call is ended either way.
  const SipDlgId cur = sipCallDetDlgId(ctx);
  if (cur != dlgId)
    SIP_CALL_MIN(kSrc, "dlgId mismatched(0x%lx/0x%lx)", static_cast<unsigned long>(dlgId),
                 static_cast<unsigned long>(cur));
  SipRtn rtn = sipDlgUnbindUsage(dlgId, sipDlgUsage_Call);
  if (rtn != sipRtn_OK)
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipDlgUnbindUsage(dlgId:0x%lx rtn:%s)", static_cast<unsigned long>(callId),
                 static_cast<unsigned long>(dlgId), STR_SipRtn(rtn));
  // The dialog is gone: its slot must not be unbound again by the removal.
  const uint8_t n = sipCallDlgWalkNum(ctx);
  for (uint8_t i = 0; i < n; ++i)
    if (ctx->dlgInfo.dlgList[i].mDlgId == dlgId) ctx->dlgInfo.dlgList[i].mDlgId = 0;
  // Whatever was recorded before, the dialog's end is the call's cause.
  ctx->relLoc = sipCallRelLoc_Local;
  ctx->relCause = sipCallRelCause_Dialog_destroyed;
  SIP_CALL_INFO(kSrc, "callId:0x%lx) relCause:%s relLoc:%s", static_cast<unsigned long>(callId),
                STR_SipCallRelCause(ctx->relCause), STR_SipCallRelLoc(ctx->relLoc));
  // The release time and the Terminated state are set before the event handler runs, so the
  // handler already sees a terminated call.
  sipCallSetTime(ctx, sipCallTimeId_Release, uFalse);
  sipCallSetState(ctx, sipCallState_Terminated);
  SipCallEntity* e = SipCallEntity::sInstance;
  if (e != nullptr && e->mCallEvtHandler != nullptr) {
    SipCallEvt term;
    memset(&term, 0, sizeof(term));
    term.evtId = sipCallEvtId_Terminated;
    // The Terminated event carries no message, so the message arguments are zero and null.
    e->mCallEvtHandler(callId, term, 0, nullptr, nullptr, 0);
  }
  // The context is removed only if it still carries this call's id after the handler ran, since
  // the handler may already have released it.
  if (ctx->callId == callId) (void)sipCallRemoveCtx(ctx, uTrue);
}

// After a takeover: the call keeps the dialog when it is its determined one.
void sNeedSync(SipDlgId dlgId, SipCallId callId) {
  SipCallCtx* ctx = nullptr;
  bool unbind = false;
  if (sipCallFindCtx(callId, &ctx) == uTrue) {
    // The sync flag is cleared whether the dialog is kept or discarded.
    ctx->flags.needSyncWithDlg = 0;
    const SipDlgId cur = sipCallDetDlgId(ctx);
    // If the surviving dialog is not the call's determined one, the call context is dropped
    // without unbinding, and only this dialog's usage is unbound below.
    if (cur != dlgId) {
      SIP_CALL_MIN(kSrc, "dlgId mismatched(0x%lx/0x%lx). So, call/dialog silently discarded",
                   static_cast<unsigned long>(dlgId), static_cast<unsigned long>(cur));
      (void)sipCallRemoveCtxNoDlgUnbind(ctx, uTrue);
      unbind = true;
    }
  } else {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallFindCtx", static_cast<unsigned long>(callId));
    // With no context left, the dialog still carries the call usage, so it is unbound.
    unbind = true;
  }
  // The matching case keeps both the call and the binding as they are.
  if (!unbind) return;
  SipRtn rtn = sipDlgUnbindUsage(dlgId, sipDlgUsage_Call);
  if (rtn == sipRtn_OK)
    SIP_CALL_DEB3(kSrc, "OK sipDlgUnbindUsage(dlgId:0x%lx)", static_cast<unsigned long>(dlgId));
  else
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipDlgUnbindUsage(dlgId:0x%lx rtn:%s)", static_cast<unsigned long>(callId),
                 static_cast<unsigned long>(dlgId), STR_SipRtn(rtn));
}

}  // namespace

void sipCallHandleDlgMsg(SipEntity*, SipDlgId dlgId, SipMsgId msgId, SipTpInfo tpInfo, void* usageInfo,
                         char* pEncMsg, xui32 encMsgLen) {
  SIP_CALL_FN(kSrc);
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return;
  }
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return;
  }
  if (usageInfo == nullptr) {
    SIP_CALL_NULL(kSrc, "usageInfo");
    return;
  }
  SipMethod method = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  // Fills the method, the response class and the code. A request leaves code at 0, which is the
  // test used below and in the event mapping.
  if (sipMsgGetType(msgId, &method, &cls, &code) != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipMsgGetType(msgId:0x%lx)", static_cast<unsigned long>(msgId));
    sUnusualMsg(pEncMsg, encMsgLen, tpInfo);
    return;
  }
  // The call id comes from the dialog's usage information, which was bound when the call took the
  // dialog.
  const SipCallId callId = sipCallUsage2Id(usageInfo);
  // The two address buffers are formatted only when debug level 0 is on, which saves the string
  // work otherwise.
  if (SIP_CALL_ON(L_DEB0, SIP_CALL_TRC_MASK)) {
    char rmt[256], loc[256];
    SIP_CALL_DEB0(kSrc, ">>> SIP message(%s/%s/%d) received (%s --> %s)", STR_SipMethod(method, uFalse),
                  STR_SipRspCls(cls), code, STR_SipAddress(&tpInfo.mRemoteAddr, rmt, sizeof(rmt)),
                  STR_SipAddress(&tpInfo.mLocalAddr, loc, sizeof(loc)));
  }
  if (pEncMsg != nullptr && encMsgLen > 0)
    SIP_CALL_INFO(kSrc, "<<< SIP MESSAGE RECEIVED >>> \n%.*s", static_cast<int>(encMsgLen), pEncMsg);
  SIP_CALL_DEB1(kSrc, "object info :: dlgId(0x%lx) msgId(0x%lx) callId(0x%lx)", static_cast<unsigned long>(dlgId),
                static_cast<unsigned long>(msgId), static_cast<unsigned long>(callId));

  SipCallCtx* ctx = nullptr;
  if (sipCallFindCtx(callId, &ctx) != uTrue) {
    SIP_CALL_MIN(kSrc, "FAIL sipCallFindCtx(callId:0x%lx)", static_cast<unsigned long>(callId));
    sUnusualMsg(pEncMsg, encMsgLen, tpInfo);
    // With no call, only requests are answered with 500. An ACK gets no response in SIP, and
    // responses are only traced.
    if (code == 0 && method != sipMethod_ACK && sipCallSendRsp(dlgId, method, 500) != uTrue)
      SIP_CALL_MIN(kSrc, "FAIL sipCallSendRsp(dlgId:0x%lx method:%s rspCode:%d)", static_cast<unsigned long>(dlgId),
                   STR_SipMethod(method, uFalse), 500);
    return;
  }
  SipCallEntity* e = SipCallEntity::sInstance;
  if (e != nullptr && e->mCallTrcHandler != nullptr) {
    SipTraceInfo info;
    memset(&info, 0, sizeof(info));
    info.mEncMsg = pEncMsg;
    info.mEncMsgLen = encMsgLen;
    info.mTpInfo = tpInfo;
    info.mIsSend = uFalse;
    info.mIsRetrans = uFalse;
    info.mUserPtr = ctx->userPtr;
    // The call model's trace sees the message before the machine does, together with the user
    // pointer of its call.
    e->mCallTrcHandler(callId, info, msgId);
    // The trace callback may have ended the call.
    if (sipCallFindCtx(callId, &ctx) != uTrue) return;
  }
  SipCallBsmEvt evt;
  memset(&evt, 0, sizeof(evt));
  // Example: a received 180 maps through its code, while a request with code 0 maps through its
  // method.
  evt.evtId = code == 0 ? sipEvtOfMethod(method) : sipEvtOfRspCode(code);
  evt.msgId = msgId;
  evt.dlgId = dlgId;
  // pTpInfo points at this function's by-value copy, so it is valid only during sipCallBSM.
  evt.pTpInfo = &tpInfo;
  evt.method = method;
  evt.rspCls = cls;
  evt.rspCode = code;
  evt.pEncMsg = pEncMsg;
  evt.encMsgLen = encMsgLen;
  sipCallBSM(&evt, ctx);
}

void sipCallHandleDlgEvt(SipEntity*, SipDlgId dlgId, SipDlgEvent event, SipTpInfo tpInfo, void* usageInfo,
                         char* toTag, char* fromTag) {
  SIP_CALL_FN(kSrc);
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return;
  }
  switch (event) {
    case sipDlgEvent_Created:
      // Null usage information means no call owns the dialog yet, which makes this a new
      // terminating call. Otherwise the dialog belongs to a fork of an existing call.
      if (usageInfo == nullptr)
        sNewTermCall(dlgId, tpInfo, toTag, fromTag);
      else
        sForkJoins(dlgId, sipCallUsage2Id(usageInfo), toTag, fromTag);
      return;
    case sipDlgEvent_Terminated:
      // Terminated and NeedSync both need the owning call's id, so an unowned dialog is only
      // logged.
      if (usageInfo == nullptr) {
        SIP_CALL_NULL(kSrc, "usageInfo");
        return;
      }
      sDialogGone(dlgId, sipCallUsage2Id(usageInfo));
      return;
    case sipDlgEvent_NeedSync:
      if (usageInfo == nullptr) {
        SIP_CALL_NULL(kSrc, "usageInfo");
        return;
      }
      sNeedSync(dlgId, sipCallUsage2Id(usageInfo));
      return;
    default:
      SIP_CALL_MIN(kSrc, "invalid dialog event(%d)", static_cast<int>(event));
      return;
  }
}

void sipCallHandleTrsEvt(SipEntity*, SipDlgId dlgId, SipDlgTrsEvent trsEvent, void* usageInfo) {
  SIP_CALL_FN(kSrc);
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return;
  }
  if (usageInfo == nullptr) {
    SIP_CALL_NULL(kSrc, "usageInfo");
    return;
  }
  const SipCallId callId = sipCallUsage2Id(usageInfo);
  SIP_CALL_DEB0(kSrc, ">>> SIP transaction event(%s-%s) received", STR_SipTrsEvent(trsEvent.mEvent),
                STR_SipMethod(trsEvent.mMethod, uFalse));
  SIP_CALL_DEB3(kSrc, "callId:0x%lx) object info : dlgId(0x%lx)", static_cast<unsigned long>(callId),
                static_cast<unsigned long>(dlgId));
  SipCallCtx* ctx = nullptr;
  if (sipCallFindCtx(callId, &ctx) != uTrue) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallCtx", static_cast<unsigned long>(callId));
    return;
  }
  SipCallBsmEvt evt;
  memset(&evt, 0, sizeof(evt));
  evt.evtId = sipEvtOfTrsEvent(trsEvent.mEvent);
  // An unmapped transaction event is still fed to the machine; it is only logged here.
  if (evt.evtId == sipEvt_Unknown)
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid sipEvt(%s-%d)", static_cast<unsigned long>(callId),
                 STR_SipTrsEvent(trsEvent.mEvent), static_cast<int>(trsEvent.mEvent));
  evt.dlgId = dlgId;
  evt.method = trsEvent.mMethod;
  // Only the two time-outs carry the transaction's CSeq. For every other event it stays zero from
  // the memset.
  if (evt.evtId == sipEvt_TrsTimeOut || evt.evtId == sipEvt_TrsServerTimeOut) evt.cseq = trsEvent.mCSeq;
  sipCallBSM(&evt, ctx);
}

void sipCallHandleTrc(SipEntity*, SipDlgId dlgId, SipTraceInfo trcInfo, void* usageInfo, SipMsgId msgId) {
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return;
  }
  if (usageInfo == nullptr) {
    SIP_CALL_NULL(kSrc, "usageInfo");
    return;
  }
  // An empty trace record is dropped before any lookup.
  if (trcInfo.mEncMsg == nullptr || trcInfo.mEncMsgLen == 0) return;
  // Received messages are traced by the message callback.
  if (trcInfo.mIsSend != uTrue && trcInfo.mIsRetrans != uTrue) return;
  const SipCallId callId = sipCallUsage2Id(usageInfo);
  SIP_CALL_DEB3(kSrc, "callId:0x%lx) object info : dlgId(0x%lx)", static_cast<unsigned long>(callId),
                static_cast<unsigned long>(dlgId));
  SipCallCtx* ctx = nullptr;
  if (sipCallFindCtx(callId, &ctx) != uTrue) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallFindCtx", static_cast<unsigned long>(callId));
    // A sent message of a call that is gone goes to the stack's unusual trace instead of the call
    // model.
    sUnusual(trcInfo);
    return;
  }
  SipCallEntity* e = SipCallEntity::sInstance;
  if (e == nullptr || e->mCallTrcHandler == nullptr) return;
  // The user pointer is set on the by-value copy only, so the dialog layer's record is left
  // unchanged.
  trcInfo.mUserPtr = ctx->userPtr;
  e->mCallTrcHandler(callId, trcInfo, msgId);
}

Boolean sipCallSendMsg(SipDlgId dlgId, SipMsgId msgId) {
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  // On failure the message is not deleted here, so the caller still owns it.
  SipRtn rtn = sipDlgSend(dlgId, msgId);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipDlgSend(rtn:%s dlgId:0x%lx msgId:0x%lx)", STR_SipRtn(rtn),
                 static_cast<unsigned long>(dlgId), static_cast<unsigned long>(msgId));
    return uFalse;
  }
  SIP_CALL_DEB2(kSrc, "OK sipCallSendMsg(dlgId:0x%lx msgId:0x%lx)", static_cast<unsigned long>(dlgId),
                static_cast<unsigned long>(msgId));
  return uTrue;
}

namespace {

// Sends a message the manager built itself; deleted when not sent.
Boolean sSendOwn(SipDlgId dlgId, SipMsgId msgId) {
  // The message was built here and its id never reaches the caller, so a message that fails to
  // send is deleted here or it would be lost.
  if (sipCallSendMsg(dlgId, msgId) == uTrue) return uTrue;
  (void)sipMsgDelete(msgId);
  SIP_CALL_MIN(kSrc, "FAIL sipCallSendMsg(dlgId:0x%lx msgId:0x%lx)", static_cast<unsigned long>(dlgId),
               static_cast<unsigned long>(msgId));
  return uFalse;
}

}  // namespace

Boolean sipCallSendRsp(SipDlgId dlgId, SipMethod method, xui16 rspCode) {
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  // A zero status code is refused before any message is built.
  if (rspCode == 0) {
    SIP_CALL_DEB2(kSrc, "%s is zero", "rspCode");
    return uFalse;
  }
  SipMsgId msgId = 0;
  // Builds a response to the dialog's pending request of this method. No extra reason phrase or
  // parameters are given (0, nullptr).
  SipRtn rtn = sipDlgMakeResp(dlgId, method, rspCode, &msgId, 0, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipDlgMakeResp(rtn:%s dlgId:0x%lx method:%s rspCode:%d)", STR_SipRtn(rtn),
                 static_cast<unsigned long>(dlgId), STR_SipMethod(method, uFalse), rspCode);
    return uFalse;
  }
  if (sSendOwn(dlgId, msgId) != uTrue) return uFalse;
  SIP_CALL_DEB2(kSrc, "OK sipCallSendRsp(dlgId:0x%lx msgId:0x%lx)", static_cast<unsigned long>(dlgId),
                static_cast<unsigned long>(msgId));
  return uTrue;
}

Boolean sipCallSendReq(SipDlgId dlgId, SipMethod method) {
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  SipMsgId msgId = 0;
  // The dialog layer builds the in-dialog request from the dialog's own state; only the method is
  // chosen here.
  SipRtn rtn = sipDlgMakeReq(dlgId, method, &msgId);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipDlgMakeReq(rtn:%s dlgId:0x%lx method:%s)", STR_SipRtn(rtn),
                 static_cast<unsigned long>(dlgId), STR_SipMethod(method, uFalse));
    return uFalse;
  }
  if (sSendOwn(dlgId, msgId) != uTrue) return uFalse;
  SIP_CALL_DEB2(kSrc, "OK sipCallSendReq(dlgId:0x%lx msgId:0x%lx)", static_cast<unsigned long>(dlgId),
                static_cast<unsigned long>(msgId));
  return uTrue;
}
