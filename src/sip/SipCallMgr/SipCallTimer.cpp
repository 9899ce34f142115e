// The call timers (see SipCallTimer.h).
#include "SipCallTimer.h"

#include <cstring>

#include "SipCallBsm.h"
#include "SipCallUtil.h"

namespace {

// Source label passed to every log macro in this file.
const char* const kSrc = "SipCallTimer";

// Cancels one kind when its slot holds an id confirmed as this call's.
void sCancelOne(SipCallCtx* pCallCtx, SipCallTimerId id) {
  // Taken by reference so that clearing the slot below writes back into the context.
  xui32& slot = pCallCtx->timer.tmVal[id];
  // An empty slot, or an id the wheel no longer maps to this call and kind, is left as it is: it
  // is neither cancelled nor cleared, so another owner's timer is never cancelled. The cancel's
  // own result is ignored.
  if (slot == 0 || isValidTimerId(pCallCtx->callId, id, slot) != uTrue) return;
  (void)bkTTmCancel(slot);
  slot = 0;
  SIP_CALL_DEB1(kSrc, "bkTTmCancel(callId:0x%lx id:%s)", static_cast<unsigned long>(pCallCtx->callId),
                STR_SipCallTimerId(id));
}

}  // namespace

// Arms a one-shot timer of the given kind, with expires in seconds (30 becomes 30000 ms). Each
// kind holds at most one timer, because any timer already in the slot is cancelled first. Zero
// expiry, a null context or an out-of-range kind returns uFalse.
Boolean sipCallSetTimer(SipCallCtx* pCallCtx, SipCallTimerId id, xui32 expires) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  if (expires == 0) {
    SIP_CALL_DEB2(kSrc, "%s is zero", "expires");
    return uFalse;
  }
  if (id >= sipCallTimerId_Max) return uFalse;
  if (pCallCtx->timer.tmVal[id] != 0) sCancelOne(pCallCtx, id);

  SipCallTimerArg arg;
  memset(&arg, 0, sizeof(arg));
  arg.callId = pCallCtx->callId;
  arg.timerId = id;
  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  // 64 bits: a peer's interval of 4294968 s and more must not wrap into a
  // short timer; what the wheel cannot hold it refuses.
  info.mTimeMsec = static_cast<BkTTmMsec64>(expires) * 1000;
  info.mRepeatNum = 1;
  info.mUserPtr = nullptr;
  info.mArg = &arg;
  info.mArgSize = sizeof(arg);
  info.mTTmHandle = sipCallHandleTimer;
  info.mRes = TTM_100Msec;
  info.mChunkSize = 0;
  xui32 tmId = 0;
  // An id of 0 also counts as failure, because 0 is what marks an empty slot.
  if (bkTTmSet(info, &tmId) != bkRtn_SUCCESS || tmId == 0) {
    SIP_CALL_MIN(kSrc, "FAIL bkTTmSet(callId:0x%lx SipCallTimerId:%s expires:%u)",
                 static_cast<unsigned long>(pCallCtx->callId), STR_SipCallTimerId(id), expires);
    return uFalse;
  }
  SIP_CALL_DEB1(kSrc, "OK bkTTmSet(callId:0x%lx SipCallTimerId:%s expires:%u tmVal:%u)",
                static_cast<unsigned long>(pCallCtx->callId), STR_SipCallTimerId(id), expires, tmId);
  pCallCtx->timer.tmVal[id] = tmId;
  return uTrue;
}

// Passing sipCallTimerId_Max cancels every kind in turn; any id above Max is ignored.
void sipCallCancelTimer(SipCallCtx* pCallCtx, SipCallTimerId id) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return;
  }
  if (id == sipCallTimerId_Max) {
    for (xui32 k = 0; k < sipCallTimerId_Max; ++k)
      if (pCallCtx->timer.tmVal[k] != 0) sCancelOne(pCallCtx, static_cast<SipCallTimerId>(k));
    return;
  }
  if (id < sipCallTimerId_Max) sCancelOne(pCallCtx, id);
}

// Confirms that the wheel's stored argument for tmVal names this exact call and timer kind, so a
// slot whose id now belongs to something else is rejected.
Boolean isValidTimerId(SipCallId callId, SipCallTimerId id, xui32 tmVal) {
  if (callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return uFalse;
  }
  if (tmVal == 0) {
    SIP_CALL_DEB2(kSrc, "%s is zero", "tmVal");
    return uFalse;
  }
  BkTTm ttm;
  memset(&ttm, 0, sizeof(ttm));
  if (bkTTmGetUserTTm(tmVal, &ttm) != bkRtn_SUCCESS) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL bkTTmGetUserTTm", static_cast<unsigned long>(callId));
    return uFalse;
  }
  // Only an argument of our own size is read as ours: anything else belongs
  // to some other part of the process.
  if (ttm.mArg == nullptr || ttm.mArgSize != sizeof(SipCallTimerArg)) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) bkTTm.mArg is invalid", static_cast<unsigned long>(callId));
    return uFalse;
  }
  SipCallTimerArg arg;
  // Copied out before reading, because the argument's alignment in the wheel's storage is not
  // known here.
  memcpy(&arg, ttm.mArg, sizeof(arg));
  if (arg.callId == callId && arg.timerId == id) return uTrue;
  SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid SipCallTimerArg(callId:0x%lx timerId:%s) callCtx(callId:0x%lx timerId:%s)",
               static_cast<unsigned long>(callId), static_cast<unsigned long>(arg.callId),
               STR_SipCallTimerId(arg.timerId), static_cast<unsigned long>(callId), STR_SipCallTimerId(id));
  return uFalse;
}

// Wheel callback for an expired call timer: it resolves the call from the stored argument and
// feeds the matching timer event into the call state machine.
Boolean sipCallHandleTimer(BkTTm* pTTm) {
  if (pTTm == nullptr) {
    SIP_CALL_NULL(kSrc, "pTTm");
    return uFalse;
  }
  if (pTTm->mArg == nullptr || pTTm->mArgSize != sizeof(SipCallTimerArg)) {
    SIP_CALL_MIN(kSrc, "pTTm->mArg is invalid");
    return uFalse;
  }
  SipCallTimerArg arg;
  memcpy(&arg, pTTm->mArg, sizeof(arg));
  // Session-refresh expiries are routine, so only the other kinds are logged here.
  if (arg.timerId != sipCallTimerId_Sess_refresh_await)
    SIP_CALL_MIN(kSrc, "timerArg.callId:0x%lx timerArg.timerId:%s", static_cast<unsigned long>(arg.callId),
                 STR_SipCallTimerId(arg.timerId));
  SipCallCtx* ctx = nullptr;
  // The call may already be gone, in which case the expiry is dropped.
  if (sipCallFindCtx(arg.callId, &ctx) != uTrue) {
    SIP_CALL_MIN(kSrc, "no call context");
    return uFalse;
  }
  if (arg.timerId >= sipCallTimerId_Max) {
    SIP_CALL_MIN(kSrc, "invalid SipCallTimerId(%d)", static_cast<int>(arg.timerId));
    return uFalse;
  }
  // The slot is cleared before dispatch so that a state machine re-arming this kind does not try
  // to cancel the id that has just fired.
  ctx->timer.tmVal[arg.timerId] = 0;
  SipCallBsmEvt evt;
  memset(&evt, 0, sizeof(evt));
  // The event id is derived as base plus timer kind, so the timer events must follow
  // SipCallTimerId's order; Answer_await (1) becomes Respond_await_expired + 1.
  evt.evtId = sipCallTimerEvt_Respond_await_expired + arg.timerId;
  sipCallBSM(&evt, ctx);
  return uTrue;
}
