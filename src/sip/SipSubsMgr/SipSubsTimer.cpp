// Subscription timers: start, the ownership check of a stored id, cancel and
// the expiry callback.
#include "SipSubsTimer.h"

#include <cstring>

#include "SipSubsBsm.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsLog.h"

namespace {

const char* const kSrc = "SipSubsTimer";

// The running timer tmVal carries {subsId, timerId} as its argument: the
// service may have given a freed id to another timer meanwhile, and a row
// taken over from another process names timers of that process.
Boolean isValidTimerId(SipSubsId subsId, SipSubsTimerId id, xui32 tmVal) {
  // Subscription id 0 marks a removed row, so no stored timer can be checked against it.
  if (subsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  // 0 in a timer slot means no timer is running, so there is nothing to match.
  if (tmVal == 0) {
    SIP_SUBS_DEB2(kSrc, "%s is zero", "tmVal");
    return uFalse;
  }
  BkTTm ttm;
  memset(&ttm, 0, sizeof(ttm));
  // On any failure of the lookup, the id is treated as not this subscription's, and the caller
  // leaves it alone.
  if (bkTTmGetUserTTm(tmVal, &ttm) != bkRtn_SUCCESS) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL bkTTmGetUserTTm", subsId);
    return uFalse;
  }
  if (ttm.mArg == nullptr || ttm.mArgSize == 0) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) bkTTm.mArg is invalid", subsId);
    return uFalse;
  }
  // Another user's timer may carry fewer bytes: only what it has is read.
  SipSubsTimerArg arg;
  memset(&arg, 0, sizeof(arg));
  memcpy(&arg, ttm.mArg, ttm.mArgSize < sizeof(arg) ? ttm.mArgSize : sizeof(arg));
  // A match needs all 16 bytes and both fields equal: for example, an 8-byte argument with the
  // right subsId still fails, because its timerId was never read and stays 0.
  if (ttm.mArgSize >= sizeof(arg) && arg.subsId == subsId && arg.timerId == id) return uTrue;
  SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid SipSubsTimerArg(subsId:0x%lx timerId:%s) subsCtx(subsId:0x%lx timerId:%s)",
               subsId, arg.subsId, STR_SipSubsTimerId(arg.timerId), subsId, STR_SipSubsTimerId(id));
  return uFalse;
}

// This is the shared body of the two setters; inMsec chooses both the unit of expires and the
// wheel resolution.
Boolean sSet(SipSubsCtx* pSubsCtx, SipSubsTimerId id, xui32 expires, bool inMsec) {
  if (pSubsCtx == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "pSubsCtx");
    return uFalse;
  }
  if (expires == 0) {
    SIP_SUBS_DEB2(kSrc, "%s is zero", "expires");
    return uFalse;
  }
  // Ids of 5 or more have no slot in timer.tmVal.
  if (id >= sipSubsTimerId_Max) return uFalse;
  // This returns uTrue without starting anything, so callers of a "refer" row see no failure.
  if ((id == sipSubsTimerId_Subs_refresh || id == sipSubsTimerId_Refresh_await) && pSubsCtx->flags.dontRefresh)
    return uTrue;
  // A running timer is cancelled before the new one starts; the cancel skips a stored id whose
  // live timer is not this subscription's.
  if (pSubsCtx->timer.tmVal[id] != 0) (void)sipSubsCancelTimer(pSubsCtx, id);
  SipSubsTimerArg arg;
  memset(&arg, 0, sizeof(arg));
  // subsId and timerId let the expiry callback find the row and its event, and let isValidTimerId
  // recognise this timer later.
  arg.subsId = pSubsCtx->subsId;
  arg.timerId = id;
  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  // In 64 bits: a peer's large Expires must not wrap into a short timer; a
  // time beyond the wheel's reach is refused by the service.
  info.mTimeMsec = inMsec ? static_cast<BkTTmMsec64>(expires) : static_cast<BkTTmMsec64>(expires) * 1000;
  // This is a one-shot timer; sipSubsHandleTimer clears the slot when it fires.
  info.mRepeatNum = 1;
  info.mUserPtr = nullptr;
  info.mArg = &arg;
  info.mArgSize = sizeof(arg);
  info.mTTmHandle = sipSubsHandleTimer;
  // For example, expires 10 with inMsec runs 10 ms on the 10 ms wheel; expires 10 in seconds runs
  // 10000 ms on the 100 ms wheel.
  info.mRes = inMsec ? TTM_10Msec : TTM_100Msec;
  info.mChunkSize = 0;
  xui32 tmId = 0;
  // A returned id of 0 is refused as well, since 0 in tmVal means not running.
  if (bkTTmSet(info, &tmId) != bkRtn_SUCCESS || tmId == 0) {
    SIP_SUBS_MIN(kSrc, "FAIL bkTTmSet(subsId:0x%lx SipSubsTimerId:%s expires:%u)", pSubsCtx->subsId,
                 STR_SipSubsTimerId(id), expires);
    return uFalse;
  }
  SIP_SUBS_DEB1(kSrc, "OK bkTTmSet(subsId:0x%lx SipSubsTimerId:%s expires:%u tmVal:%u)", pSubsCtx->subsId,
                STR_SipSubsTimerId(id), expires, tmId);
  // The slot is written only after success, so a failed start leaves it as the cancel above left
  // it.
  pSubsCtx->timer.tmVal[id] = tmId;
  return uTrue;
}

}  // namespace

Boolean sipSubsSetTimer(SipSubsCtx* pSubsCtx, SipSubsTimerId id, xui32 expires) {
  return sSet(pSubsCtx, id, expires, false);
}

Boolean sipSubsSetTimer_MSec(SipSubsCtx* pSubsCtx, SipSubsTimerId id, xui32 expires) {
  return sSet(pSubsCtx, id, expires, true);
}

Boolean sipSubsCancelTimer(SipSubsCtx* pSubsCtx, SipSubsTimerId id) {
  if (pSubsCtx == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "pSubsCtx");
    return uFalse;
  }
  // sipSubsTimerId_Max or above selects slots 0 to 4; a smaller id selects only itself, so id 2
  // gives first = last = 2.
  const xui32 first = id >= sipSubsTimerId_Max ? 0u : static_cast<xui32>(id);
  const xui32 last = id >= sipSubsTimerId_Max ? static_cast<xui32>(sipSubsTimerId_Max) - 1u : static_cast<xui32>(id);
  for (xui32 t = first; t <= last; ++t) {
    xui32& tmVal = pSubsCtx->timer.tmVal[t];
    // Empty slots, and ids whose live timer carries another argument, are skipped and keep their
    // stored value.
    if (tmVal == 0 || isValidTimerId(pSubsCtx->subsId, static_cast<SipSubsTimerId>(t), tmVal) != uTrue) continue;
    (void)bkTTmCancel(tmVal);
    tmVal = 0;
    SIP_SUBS_DEB1(kSrc, "bkTTmCancel(subsId:0x%lx id:%s)", pSubsCtx->subsId, STR_SipSubsTimerId(t));
  }
  return uTrue;
}

Boolean sipSubsHandleTimer(BkTTm* pTTm) {
  if (pTTm == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "pTTm");
    return uFalse;
  }
  if (pTTm->mArg == nullptr || pTTm->mArgSize == 0) {
    SIP_SUBS_MIN(kSrc, "pTTm->mArg is invalid");
    return uFalse;
  }
  SipSubsTimerArg arg;
  memset(&arg, 0, sizeof(arg));
  // This is the same bounded copy as in isValidTimerId; a short argument leaves unread fields 0,
  // and subsId 0 then fails the lookup below.
  memcpy(&arg, pTTm->mArg, pTTm->mArgSize < sizeof(arg) ? pTTm->mArgSize : sizeof(arg));
  SIP_SUBS_DEB2(kSrc, "timerArg.subsId:0x%lx timerArg.timerId:%s", arg.subsId, STR_SipSubsTimerId(arg.timerId));
  SipSubsCtx* row = nullptr;
  // The row is found by id, so an expiry after the row was removed finds nothing.
  if (arg.subsId == 0 || sipSubsFindCtx(arg.subsId, &row) != uTrue) {
    SIP_SUBS_MIN(kSrc, "no subs context");
    return uFalse;
  }
  // The id is checked before it indexes tmVal or forms an event number.
  if (arg.timerId >= sipSubsTimerId_Max) {
    SIP_SUBS_MIN(kSrc, "invalid SipSubsTimerId(%d)", static_cast<int>(arg.timerId));
    return uFalse;
  }
  // The slot is cleared before the state machine runs, so a timer restarted during the event keeps
  // its new id.
  row->timer.tmVal[arg.timerId] = 0;
  SipSubsBsmEvt evt;
  memset(&evt, 0, sizeof(evt));
  // Timer events are numbered in SipSubsTimerId order: Term_await (2) gives
  // sipSubsTimerEvt_Subs_refresh + 2.
  evt.evtId = sipSubsTimerEvt_Subs_refresh + arg.timerId;
  sipSubsBSM(&evt, row);
  return uTrue;
}
