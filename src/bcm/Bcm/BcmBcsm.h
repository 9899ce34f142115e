// The state-machine engine: one BcmBcsm per context type runs that type's
// point-in-call (PIC) table over contexts its owners keep and hand in by
// pointer. Every context record begins with a BcsmCtx_ (BcmType.h).
//
// One run (mProcPic):
//
//   caller            mSetEvent(ctx, evt, info); mProcPic()   [or mProcPic(dir, pic)]
//     |
//     v
//   +------------------------------+  entry null, or pic >= table length:
//   | fn = table[mEvent.mPic]      |------------------------------------> stop
//   +------------------------------+  ("Not Exist Pic Function", RES_sigWait)
//     | fn(&mEvent)
//     v
//   mPicResult == RES_sigWait ? ---- yes ----> stop, context waits at mBcsmPic
//     | no (mProcNext set RES_basicTransition and the next PIC)
//     +----> back to the table lookup
//
// A PIC function tells "entered by a transition" from "an event arrived for
// my PIC" with mIsBasicTransition (true once). It moves on with mProcNext,
// or returns with RES_sigWait to wait.
//
// Contracts:
// - An engine holds one event and no queue: a PIC function that runs
//   another event on the same engine replaces the outer event; when it
//   returns the outer loop reads the inner run's final RES_sigWait and stops.
// - After a PIC function returns, the engine reads only its own event
//   record, never the context: handlers may free contexts inside a run.
// - Each context runs at most one timer (mTimerId); its expiry re-enters the
//   engine of the context's type (BcmMain::mBcsm) as event
//   TIMER_EVT << 32 | kind with a null info. The owner cancels the timer
//   before it releases the context.
// - World thread only; no allocation, no copy of events or information.
#ifndef BCMBCSM_H
#define BCMBCSM_H

#include "BcmType.h"
#include "BkTTm.h"
#include "UType.h"

class BcmBcsm {
 public:
  B_bcsmType mBcsmType;
  BcsmPicFunc* mBcsmPicFuncTbl;  // the caller's static table, not copied
  BcsmEvent_ mEvent;             // the current (or last) event
  xui32 mPicNum;                 // entries of mBcsmPicFuncTbl

  // All members zero.
  BcmBcsm();
  ~BcmBcsm();

  // Binds the engine to its type and PIC table of picNum entries (a PIC at
  // or beyond picNum has no function). uFalse, nothing stored, for a null
  // table.
  Boolean mInit(B_bcsmType bcsmType, BcsmPicFunc* pPicFuncTbl, xui32 picNum = BCSM_PIC_max);
  B_bcsmType mGetBcsmType() const { return mBcsmType; }

  // Sets the context, its direction, the event id and the information
  // (may be null; it must stay valid during the run). mPic, mPicPrev and
  // mPicResult are left alone. uFalse for a null context.
  Boolean mSetEvent(void* pCTX, BcmEvtId evtId, BcmEvtInfo_* pEvtInfo) {
    if (pCTX == nullptr) return uFalse;
    mEvent.mCTXp = pCTX;
    mEvent.mDir = static_cast<BcsmCtx_*>(pCTX)->mBcsmDir;
    mEvent.mEvtId = evtId;
    mEvent.mEvtInfo = pEvtInfo;
    return uTrue;
  }
  // Runs the event from the context's current PIC.
  void mProcPic() {
    if (mEvent.mCTXp == nullptr) return;
    BcsmCtx_* ctx = static_cast<BcsmCtx_*>(mEvent.mCTXp);
    mEvent.mPicResult = RES_sigWait;
    mEvent.mDir = ctx->mBcsmDir;
    mEvent.mPic = ctx->mBcsmPic;
    BcmBcsmId id = ctx->mCtxId;
    if (__builtin_expect((g_logLev & L_DEB0) && (g_procMask & APP), 0)) mTraceRun(id, false);
    mRun(id);
  }
  // Moves the context to pic and dir, then runs: the function of pic is
  // entered with RES_basicTransition when pic differs from the context's
  // PIC (mPicPrev = the old one), else with RES_sigWait.
  void mProcPic(B_bcsmDir dir, B_bcsmPic pic);
  // Runs the loop on the event already set, from mEvent.mPic, without
  // preparation or trace.
  void mHandleEvent();

  // Asks for a basic transition to pic: the run calls pic's function next.
  // The context's mBcsmPic becomes pic (mBcsmDir unchanged). Nothing for a
  // null event context.
  static void mProcNext(BcsmEvent_* evt, B_bcsmPic pic) {
    if (evt == nullptr || evt->mCTXp == nullptr) return;
    evt->mPicPrev = evt->mPic;
    evt->mPic = pic;
    evt->mPicResult = RES_basicTransition;
    static_cast<BcsmCtx_*>(evt->mCTXp)->mBcsmPic = pic;
    if ((g_logLev & L_DEB0) && (g_procMask & APP)) sTraceTransition(evt);
  }
  // uTrue once after a transition (and clears it); uFalse otherwise and
  // for a null event.
  static Boolean mIsBasicTransition(BcsmEvent_* evt) {
    if (evt == nullptr || evt->mPicResult != RES_basicTransition) return uFalse;
    evt->mPicResult = RES_sigWait;
    return uTrue;
  }
  // Duration of a context timer of that kind in ms: RxQuery 3000,
  // Terminated 1000, SeqFork the frame's mSeqForkIntv seconds (0 without a
  // frame), every other kind 5000.
  static xui64 sGetInterval(B_bcsmTimer kind);
  // The expiry handler bcmBcsmSetTimer installs when given none.
  static Boolean sTimeOut(BkTTm* tm);

 private:
  // The loop; ctxId names the context in its log line. It reads only the
  // engine's own event after a PIC function returns: the function may have
  // freed its context. Inline: one indexed call per PIC.
  void mRun(BcmBcsmId ctxId) {
    for (;;) {
      xui32 pic = static_cast<xui32>(mEvent.mPic);
      BcsmPicFunc fn = pic < mPicNum ? mBcsmPicFuncTbl[pic] : nullptr;
      if (__builtin_expect(fn == nullptr, 0)) {
        mNoPic(ctxId);
        return;
      }
      fn(&mEvent);
      if (mEvent.mPicResult == RES_sigWait) return;
    }
  }
  // The "Not Exist Pic Function" ending of a run.
  void mNoPic(BcmBcsmId ctxId);
  // The DEB0 lines that open a run (prev: the forced form).
  void mTraceRun(BcmBcsmId ctxId, bool forced);
  static void sTraceTransition(const BcsmEvent_* evt);
};

// Context functions on any record that begins with a BcsmCtx_.

// Sets direction and PIC; uFalse (silent) for a null context.
Boolean bcmBcsmInitCtx(void* pCTX, B_bcsmDir dir, B_bcsmPic pic);
// mTimerId = 0; uFalse and MIN "<%s> : pCTX is NULL" for null.
Boolean bcmBcsmInitTimer(void* pCTX);
// Starts the context's one-shot timer of that kind on the 100 ms wheel of
// the timer service's world, cancelling a running one first; handler null
// = BcmBcsm::sTimeOut. uTrue with the new id in mTimerId; uFalse with
// mTimerId 0 when the service refuses (a 0 ms duration included).
Boolean bcmBcsmSetTimer(void* pCTX, B_bcsmTimer kind, BkTTmHandle handler);
// Cancels the running timer (if any); mTimerId = 0. uTrue; uFalse for null.
// kind only names the timer in the log line.
Boolean bcmBcsmCancelTimer(void* pCTX, B_bcsmTimer kind);

#endif  // BCMBCSM_H
