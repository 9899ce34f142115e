// Binding timers: set, cancel, the ownership check of a stored timer id and
// the expiry callback.
#include "SipRegTimer.h"

#include <cstring>

#include "SipRegBsm.h"
#include "SipRegData.h"
#include "SipRegLog.h"

namespace {

const char* const kSrc = "SipRegTimer";

// Any id other than reg_await selects the refresh field. The callers in this file pass only the
// two timer ids.
xui32* sField(SipRegBindCtx* b, SipRegTimerId id) {
  return id == sipRegTimerId_reg_await ? &b->reg_await_timer : &b->refresh_await_timer;
}

// The running timer tmVal carries {bindId, timerId} as its argument: the
// service may have handed a cancelled id to another timer meanwhile.
Boolean isValidTimerId(SipRegBindId bindId, SipRegTimerId timerId, xui32 tmVal) {
  // Only the first sizeof(arg) bytes of the service's argument are read, and anything shorter
  // stays zero-filled. Both the binding id and the timer id must match before the stored id is
  // treated as this binding's timer.
  if (bindId == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  if (tmVal == 0) {
    SIP_REG_DEB2(kSrc, "%s is zero", "tmVal");
    return uFalse;
  }
  BkTTm ttm;
  memset(&ttm, 0, sizeof(ttm));
  if (bkTTmGetUserTTm(tmVal, &ttm) != bkRtn_SUCCESS) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL bkTTmGetUserTTm", bindId);
    return uFalse;
  }
  if (ttm.mArg == nullptr || ttm.mArgSize == 0) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) bkTTm.mArg is invalid", bindId);
    return uFalse;
  }
  SipRegTimerArg arg;
  memset(&arg, 0, sizeof(arg));
  memcpy(&arg, ttm.mArg, ttm.mArgSize < sizeof(arg) ? ttm.mArgSize : sizeof(arg));
  if (arg.bindId == bindId && arg.timerId == timerId) return uTrue;
  SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid SipRegTimerArg(bindId:0x%lx timerId:%s) bindCtx(bindId:0x%lx timerId:%s)",
              bindId, arg.bindId, STR_SipRegTimerId(arg.timerId), bindId, STR_SipRegTimerId(timerId));
  return uFalse;
}

void sCancelOne(SipRegBindCtx* b, SipRegTimerId id) {
  xui32* field = sField(b, id);
  // A zero field means no timer is running. When the stored id now belongs to another timer,
  // nothing is cancelled and the field is left as it is.
  if (*field == 0 || isValidTimerId(b->bindId, id, *field) != uTrue) return;
  bkTTmCancel(*field);
  *field = 0;
  SIP_REG_DEB3(kSrc, "bindId:0x%lx) %s canceled", b->bindId, STR_SipRegTimerId(id));
}

}  // namespace

const char* STR_SipRegTimerId(SipRegTimerId timerId) {
  switch (timerId) {
    case sipRegTimerId_unknown:
      return "sipRegTimerId_unknown";
    case sipRegTimerId_reg_await:
      return "sipRegTimerId_reg_await";
    case sipRegTimerId_refresh_await:
      return "sipRegTimerId_refresh_await";
    case sipRegTimerId_all:
      return "sipRegTimerId_all";
    default:
      return "unknown_SipRegTimerId";
  }
}

// Starts a one-shot timer of expires seconds at 100 ms resolution, for example 30 becoming 30000
// ms. A timer already held in the field is cancelled first, so each field names at most one timer.
// On failure the field is zeroed and uFalse is returned.
Boolean sipRegSetTimer(SipRegBindCtx* pBinding, SipRegTimerId timerId, xui32 expires) {
  if (pBinding == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBinding");
    return uFalse;
  }
  if (expires == 0) {
    SIP_REG_DEB2(kSrc, "%s is zero", "expires");
    return uFalse;
  }
  if (timerId != sipRegTimerId_reg_await && timerId != sipRegTimerId_refresh_await) {
    SIP_REG_MIN(kSrc, "invalid timer id(%d)", static_cast<int>(timerId));
    return uFalse;
  }
  xui32* field = sField(pBinding, timerId);
  if (*field != 0) sipRegCancelTimer(pBinding, timerId);
  SipRegTimerArg arg;
  memset(&arg, 0, sizeof(arg));
  // The binding and timer ids go in as the timer's argument. isValidTimerId checks them on cancel,
  // and sipRegHandleTimer uses them on expiry.
  arg.bindId = pBinding->bindId;
  arg.timerId = timerId;
  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  info.mTimeMsec = static_cast<BkTTmMsec64>(expires) * 1000;
  info.mRepeatNum = 1;
  info.mUserPtr = nullptr;
  info.mArg = &arg;
  info.mArgSize = sizeof(arg);
  info.mTTmHandle = sipRegHandleTimer;
  info.mRes = TTM_100Msec;
  info.mChunkSize = 0;
  xui32 tmId = 0;
  if (bkTTmSet(info, &tmId) != bkRtn_SUCCESS || tmId == 0) {
    *field = 0;
    SIP_REG_MIN(kSrc, "FAIL bkTTmSet(bindId:0x%lx SipRegTimerId:%s expires:%d)", pBinding->bindId,
                STR_SipRegTimerId(timerId), static_cast<int>(expires));
    return uFalse;
  }
  *field = tmId;
  SIP_REG_DEB3(kSrc, "OK bkTTmSet(bindId:0x%lx SipRegTimerId:%s expires:%d)", pBinding->bindId,
               STR_SipRegTimerId(timerId), static_cast<int>(expires));
  return uTrue;
}

// sipRegTimerId_all cancels reg_await and then refresh_await. Unknown ids are only logged.
void sipRegCancelTimer(SipRegBindCtx* pBinding, SipRegTimerId timerId) {
  if (pBinding == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBinding");
    return;
  }
  switch (timerId) {
    case sipRegTimerId_reg_await:
    case sipRegTimerId_refresh_await:
      sCancelOne(pBinding, timerId);
      return;
    case sipRegTimerId_all:
      sCancelOne(pBinding, sipRegTimerId_reg_await);
      sCancelOne(pBinding, sipRegTimerId_refresh_await);
      return;
    default:
      SIP_REG_MIN(kSrc, "invalid timer id(%d)", static_cast<int>(timerId));
      return;
  }
}

// Finds the binding named in the fired timer's argument. Its field is cleared before the event
// goes to sipRegBindBSM, so the state machine sees no running timer and can start a new one. A
// missing binding or an unknown timer id returns uFalse without an event.
Boolean sipRegHandleTimer(BkTTm* pTTm) {
  if (pTTm == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pTTm");
    return uFalse;
  }
  if (pTTm->mArg == nullptr || pTTm->mArgSize == 0) {
    SIP_REG_MIN(kSrc, "pTTm->mArg is invalid");
    return uFalse;
  }
  SipRegTimerArg arg;
  memset(&arg, 0, sizeof(arg));
  memcpy(&arg, pTTm->mArg, pTTm->mArgSize < sizeof(arg) ? pTTm->mArgSize : sizeof(arg));
  // Every expiry is logged at MIN level, before the binding is looked up.
  SIP_REG_MIN(kSrc, "bindId:0x%lx) timerArg.timerId(%s)", arg.bindId, STR_SipRegTimerId(arg.timerId));
  SipRegBindCtx* b = nullptr;
  if (sipRegFindBindCtx(arg.bindId, &b) != uTrue) {
    SIP_REG_INFO(kSrc, "no binding context");
    return uFalse;
  }
  SipRegEvt evt;
  memset(&evt, 0, sizeof(evt));
  switch (arg.timerId) {
    case sipRegTimerId_reg_await:
      b->reg_await_timer = 0;
      evt.evtId = sipRegTimerEvt_Reg_await_expired;
      break;
    case sipRegTimerId_refresh_await:
      b->refresh_await_timer = 0;
      evt.evtId = sipRegTimerEvt_Refresh_await_expired;
      break;
    default:
      SIP_REG_MIN(kSrc, "invalid SipRegTimerId(%d)", static_cast<int>(arg.timerId));
      return uFalse;
  }
  sipRegBindBSM(&evt, b);
  return uTrue;
}
