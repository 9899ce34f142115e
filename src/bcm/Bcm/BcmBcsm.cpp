// The state-machine engine and the context timer (drawing in BcmBcsm.h).
#include "BcmBcsm.h"

#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmMain.h"

namespace {

const char kSrc[] = "BcmBcsm";
// Framing line printed above and below each run trace so one run stands out in the log.
const char kSep[] = "================================================================";

// Every context record begins with a BcsmCtx_, so the caller's opaque pointer can be read as that
// header.
inline BcsmCtx_* sCtx(void* p) { return static_cast<BcsmCtx_*>(p); }

// Cancels the context's running timer when it is the context's own: a live
// timer of this process armed for this context. A context kept in shared
// memory can carry the id of a timer of the process that wrote it (one that
// died and was started again, or the mate before a switch-over); here that
// id names nothing, or another context's timer, which must keep running.
void sCancelOwn(void* pCTX, xui32 tmId) {
  // Asks the timer service for the timer under this id, and cancels only when the service knows
  // the id and the timer's user pointer is this same context.
  BkTTm tm;
  if (bkTTmGetUserTTm(tmId, &tm) == bkRtn_SUCCESS && tm.mUserPtr == pCTX) {
    bkTTmCancel(tmId);
    return;
  }
  // A foreign or dead id is only logged; the callers clear mTimerId themselves, so the stale id is
  // dropped either way.
  BCM_LOG(L_DEB0, kSrc, "<%s> : ctxId(0x%lx:%lu) timer(%u) is not its own: left alone", "sCancelOwn",
          sCtx(pCTX)->mCtxId, sCtx(pCTX)->mCtxId, tmId);
}

}  // namespace

// With mPicNum 0 every lookup in mRun finds no function and ends in mNoPic until mInit binds a
// table.
BcmBcsm::BcmBcsm() : mBcsmType(BCSM_TYPE_call), mBcsmPicFuncTbl(nullptr), mEvent(), mPicNum(0) {}

BcmBcsm::~BcmBcsm() {}

Boolean BcmBcsm::mInit(B_bcsmType bcsmType, BcsmPicFunc* pPicFuncTbl, xui32 picNum) {
  // The check comes before any member is written, so a refused call keeps the engine's earlier
  // binding.
  if (pPicFuncTbl == nullptr) return uFalse;
  mBcsmType = bcsmType;
  mBcsmPicFuncTbl = pPicFuncTbl;
  mPicNum = picNum;
  return uTrue;
}

// Kept out of line so the cold log path is not copied into each inlined mRun loop.
__attribute__((noinline)) void BcmBcsm::mNoPic(BcmBcsmId ctxId) {
  BCM_LOG(L_DEB0, kSrc, "Not Exist Pic Function: ctxId(0x%lx:%lu),pic(%s)", ctxId, ctxId, STR_B_bcsmPic(mEvent.mPic));
  // Setting RES_sigWait marks the run as stopped for any caller that reads the result afterwards.
  mEvent.mPicResult = RES_sigWait;
}

// The forced form also prints the previous PIC, for runs started by mProcPic(dir, pic).
__attribute__((noinline)) void BcmBcsm::mTraceRun(BcmBcsmId id, bool forced) {
  BCM_LOG(L_DEB0, kSrc, "\n");
  BCM_LOG(L_DEB0, kSrc, "%s", kSep);
  if (forced) {
    BCM_LOG(L_DEB0, kSrc, "ctxId(0x%lx:%lu) %s(prev:%s) %s Event(%s)", id, id, STR_B_bcsmPic(mEvent.mPic),
            STR_B_bcsmPic(mEvent.mPicPrev), STR_B_bcsmDir(mEvent.mDir), STR_BcmEvtId(mEvent.mEvtId));
  } else {
    BCM_LOG(L_DEB0, kSrc, "ctxId(0x%lx:%lu) %s %s Event(%s)", id, id, STR_B_bcsmPic(mEvent.mPic),
            STR_B_bcsmDir(mEvent.mDir), STR_BcmEvtId(mEvent.mEvtId));
  }
  BCM_LOG(L_DEB0, kSrc, "%s", kSep);
}

void BcmBcsm::mProcPic(B_bcsmDir dir, B_bcsmPic pic) {
  if (mEvent.mCTXp == nullptr) return;
  BcsmCtx_* ctx = sCtx(mEvent.mCTXp);
  mEvent.mDir = dir;
  mEvent.mPic = pic;
  // Example: a context at PIC A moved to B gets mPicPrev A and RES_basicTransition, so B's
  // mIsBasicTransition is true once. Moved to A again, the result is RES_sigWait, and A sees an
  // arriving event instead.
  if (ctx->mBcsmPic != pic) {
    mEvent.mPicPrev = ctx->mBcsmPic;
    mEvent.mPicResult = RES_basicTransition;
  } else {
    mEvent.mPicResult = RES_sigWait;
  }
  // The context is updated before the run, so PIC functions and mProcNext start from the new PIC
  // and direction.
  ctx->mBcsmPic = pic;
  ctx->mBcsmDir = dir;
  BcmBcsmId id = ctx->mCtxId;
  // Same test as ULOG_ON(L_DEB0, APP); the trace is skipped entirely when DEB0 logging is off.
  if ((g_logLev & L_DEB0) && (g_procMask & APP)) mTraceRun(id, true);
  mRun(id);
}

void BcmBcsm::mHandleEvent() {
  if (mEvent.mCTXp == nullptr) return;
  // mPicResult is not reset here, so a pending RES_basicTransition reaches the first PIC function
  // unchanged.
  mRun(sCtx(mEvent.mCTXp)->mCtxId);
}

void BcmBcsm::sTraceTransition(const BcsmEvent_* evt) {
  BcmBcsmId id = sCtx(evt->mCTXp)->mCtxId;
  BCM_LOG(L_DEB0, kSrc, "\n");
  BCM_LOG(L_DEB0, kSrc, "%s", kSep);
  BCM_LOG(L_DEB0, kSrc, "ctxId(0x%lx:%lu) Transition %s -> %s %s Event(%s)", id, id, STR_B_bcsmPic(evt->mPicPrev),
          STR_B_bcsmPic(evt->mPic), STR_B_bcsmDir(evt->mDir), STR_BcmEvtId(evt->mEvtId));
  BCM_LOG(L_DEB0, kSrc, "%s", kSep);
}

xui64 BcmBcsm::sGetInterval(B_bcsmTimer kind) {
  switch (kind) {
    case BCSM_TIMER_RxQuery: return 3000;
    case BCSM_TIMER_Terminated: return 1000;
    case BCSM_TIMER_SeqFork:
      // In 64 bits: a long interval must not wrap into a short timer.
      return BcmMain::sInstance != nullptr ? static_cast<xui64>(BcmMain::sInstance->mSeqForkIntv) * 1000 : 0;
    default: return 5000;
  }
}

// Returns uFalse for an expiry it cannot use. It checks in order: arg size, context pointer, and
// whether the id matches.
Boolean BcmBcsm::sTimeOut(BkTTm* tm) {
  static const char fn[] = "bcmBcsmTimeOut";
  if (tm == nullptr) return uFalse;
  // bcmBcsmSetTimer stores the timer kind as one xui32, so any other size marks a timer that was
  // not set there.
  if (tm->mArgSize != sizeof(xui32)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Invalid ArgSize(%u)...timer(%u)", fn, tm->mArgSize, tm->mTmID);
    return uFalse;
  }
  if (tm->mUserPtr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Invalid UserPtr..  timer(%u)", fn, tm->mTmID);
    return uFalse;
  }
  BcsmCtx_* ctx = sCtx(tm->mUserPtr);
  // A timer that is cancelled or replaced leaves a different id in the context; its late expiry is
  // ignored.
  if (ctx->mTimerId != tm->mTmID) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ctxId(0x%lx:%lu) have timer(%u). but expired timer(%u)", fn, ctx->mCtxId,
            ctx->mCtxId, ctx->mTimerId, tm->mTmID);
    return uFalse;
  }
  xui32 kind = *static_cast<const xui32*>(tm->mArg);
  B_bcsmType type = bcmUtilGetBcsmType(ctx->mCtxId);
  BCM_LOG(L_DEB0, kSrc, "<%s> : ctxId(0x%lx:%lu) %s timer(%u) expired", fn, ctx->mCtxId, ctx->mCtxId,
          STR_B_bcsmTimer(static_cast<B_bcsmTimer>(kind)), tm->mTmID);
  // Cleared before the event runs, so a PIC function can arm a new timer without bcmBcsmSetTimer
  // trying to cancel the expired one.
  ctx->mTimerId = 0;
  // Type 7 names no engine (the table has seven entries).
  BcmMain* frame = BcmMain::sInstance;
  // Without a frame or engine the expiry is still consumed (uTrue), but no event runs.
  if (frame == nullptr || static_cast<xui32>(type) >= BCSM_TYPE_max) return uTrue;
  BcmBcsm* bcsm = frame->mBcsm[type];
  if (bcsm == nullptr) return uTrue;
  // The event id is built from TIMER_EVT and the kind, with null information, and then runs from
  // the context's current PIC.
  bcsm->mSetEvent(ctx, bcmEvtMake(TIMER_EVT, kind), nullptr);
  bcsm->mProcPic();
  return uTrue;
}

Boolean bcmBcsmInitCtx(void* pCTX, B_bcsmDir dir, B_bcsmPic pic) {
  if (pCTX == nullptr) return uFalse;
  sCtx(pCTX)->mBcsmDir = dir;
  sCtx(pCTX)->mBcsmPic = pic;
  return uTrue;
}

Boolean bcmBcsmInitTimer(void* pCTX) {
  if (pCTX == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pCTX is NULL", "bcmBcsmInitTimer");
    return uFalse;
  }
  sCtx(pCTX)->mTimerId = 0;
  return uTrue;
}

Boolean bcmBcsmSetTimer(void* pCTX, B_bcsmTimer kind, BkTTmHandle handler) {
  static const char fn[] = "bcmBcsmSetTimer";
  if (pCTX == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pCTX is NULL", fn);
    return uFalse;
  }
  BcsmCtx_* ctx = sCtx(pCTX);
  if (ctx->mTimerId != 0) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ctxId(0x%lx:%lu) have timer(%u) %s. try cancel", fn, ctx->mCtxId, ctx->mCtxId,
            ctx->mTimerId, STR_B_bcsmTimer(kind));
    sCancelOwn(pCTX, ctx->mTimerId);
  }
  // Zeroed even when the old id was foreign and left running, so the context never keeps another
  // timer's id.
  ctx->mTimerId = 0;
  xui64 intv = BcmBcsm::sGetInterval(kind);
  xui32 arg = static_cast<xui32>(kind);
  BkRtn rtn = bkTTmSet(static_cast<BkTTmMsec64>(intv), 1, handler != nullptr ? handler : BcmBcsm::sTimeOut, pCTX,
                       &ctx->mTimerId, &arg, sizeof(arg), TTM_100Msec, 0);
  // On refusal mTimerId stays 0, so sTimeOut and bcmBcsmCancelTimer see no timer for this context.
  if (rtn != bkRtn_SUCCESS) {
    ctx->mTimerId = 0;
    BCM_LOG(L_MIN, kSrc, "<%s> : ctxId(0x%lx:%lu) bkTTmSet(%lu) fail. %s", fn, ctx->mCtxId, ctx->mCtxId, intv,
            STR_B_bcsmTimer(kind));
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : ctxId(0x%lx:%lu) %s set OK. interval(%lu) timerID(%u)", fn, ctx->mCtxId,
          ctx->mCtxId, STR_B_bcsmTimer(kind), intv, ctx->mTimerId);
  return uTrue;
}

Boolean bcmBcsmCancelTimer(void* pCTX, B_bcsmTimer kind) {
  static const char fn[] = "bcmBcsmCancelTimer";
  if (pCTX == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pCTX is NULL", fn);
    return uFalse;
  }
  BcsmCtx_* ctx = sCtx(pCTX);
  if (ctx->mTimerId != 0) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : ctxId(0x%lx:%lu) %s timer(%u) cleared", fn, ctx->mCtxId, ctx->mCtxId,
            STR_B_bcsmTimer(kind), ctx->mTimerId);
    sCancelOwn(pCTX, ctx->mTimerId);
  }
  // Cleared whether or not the timer was this context's own.
  ctx->mTimerId = 0;
  return uTrue;
}
