// Subscription entry (TorqSubsIf.h).
#include "TorqSubsIf.h"

#include <cstdint>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipSubsApi.h"
#include "SipUtil.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqSipMsg.h"
#include "TorqSubsLib.h"

namespace {

// Source name for this file's log lines.
const char kSrc[] = "TorqSubsIf.cpp";

// Widens 64-bit ids to unsigned long for the %lx log format.
inline unsigned long sUL(xui64 v) { return static_cast<unsigned long>(v); }
// Recovers a context id from a subscription's user pointer. sendSubscribe stores the id itself
// there, not an address, so this is a plain integer conversion.
inline BcmBcsmId sPtrId(void* p) { return static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(p)); }

// Ends a subscription that has no context here.
void sTermSubs(SipSubsId subsId) {
  const SipRtn rtn = sipSubsTerm(subsId);
  if (rtn != sipRtn_OK) TORQ_LOG(L_MIN, kSrc, "FAIL sipSubsTerm(subsId:0x%lx) rtn(%s)", sUL(subsId), STR_SipRtn(rtn));
}

// After a run: a context the machine left in O_Disconnect is cleared, and
// its binding, when it asked for it and still exists, subscribes anew. The
// context is looked up again by id: a handler may have freed it.
void sAfterRun(BcmBcsmId ctxId) {
  // The lookup fails quietly when a handler already freed the context. Only a context that stands
  // in O_Disconnect is cleared.
  BcmPSubsCTX_* ctx = nullptr;
  if (!torqFindSubsCtx(ctxId, &ctx) || ctx->mBcsm.mBcsmPic != BCSM_PIC_O_Disconnect) return;
  // The binding id is read before torqSubsClear because the context is freed there.
  const BcmBcsmId bindId = ctx->mFlags.mNeedToReSubs ? ctx->mUserBindId : 0;
  torqSubsClear(ctx);
  if (bindId == 0) return;
  BcmPBindCTX_* bind = nullptr;
  if (!torqFindBindCtx(bindId, &bind)) return;
  static char sPkg[] = "reg";
  // The new context id is written straight into the binding's mSubsCtxId. When torqSubsInitiate
  // fails, it stores nothing, and the binding keeps the value it had.
  if (!torqSubsInitiate(bindId, sPkg, &bind->mSubsCtxId))
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL torqSubsInitiate(evtPkg:%s)", sUL(bindId), sPkg);
}

}  // namespace

// Callback of the subscription manager. It classifies msgId, when given, as a request or an
// answer, and finds the context through the subscription's user pointer. It then feeds the event
// to the subscription machine and finally runs sAfterRun on the context id.
void torqSubsEvtRcvHdlr(SipSubsId subsId, SipSubsEvt subsEvt, SipMsgId msgId, SipTpInfo* pTpInfo, char* /*pEncMsg*/,
                        xui32 /*encMsgLen*/) {
  TorqFnLog fl(kSrc, "torqSubsEvtRcvHdlr");
  if (subsId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipSubsId is invalid");
    return;
  }
  if (BcmMain::sInstance == nullptr) return;
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  bool isReq = false;
  // With msgId 0, method, class and code stay at their zero values and the event does not count as
  // a request.
  if (msgId != 0) {
    const SipRtn rtn = sipMsgGetType(msgId, &method, &cls, &code);
    if (rtn != sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetType(msgId:0x%lx) rtn(%s)", sUL(msgId), STR_SipRtn(rtn));
      return;
    }
    // A message with no response class is a request.
    isReq = cls == sipRspCls_none;
    if (pTpInfo != nullptr && (g_logLev & L_INFO) && (g_procMask & APP)) {
      char loc[128];
      char rmt[128];
      TORQ_LOG(L_INFO, kSrc, "[SIP SUBSCRIPTION MESSAGE] %s/%s/%d received (%s <--- %s) cluster(%u)",
               STR_SipMethod(method, uTrue), STR_SipRspCls(cls), code,
               STR_SipAddress(&pTpInfo->mLocalAddr, loc, sizeof(loc)),
               STR_SipAddress(&pTpInfo->mRemoteAddr, rmt, sizeof(rmt)), static_cast<xui32>(pTpInfo->mClusterId));
    }
  }
  void* user = nullptr;
  // Only requests log this failure, but every event whose user pointer cannot be read ends the
  // subscription.
  if (sipSubsGetUserPtr(subsId, &user) != sipRtn_OK) {
    if (isReq) TORQ_LOG(L_MIN, kSrc, "FAIL sipSubsGetUserPtr(subsId:0x%lx)", sUL(subsId));
    sTermSubs(subsId);
    return;
  }
  const BcmBcsmId userId = sPtrId(user);
  BcmPSubsCTX_* ctx = nullptr;
  if (!torqFindSubsCtx(userId, &ctx)) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL torqFindSubsCtx", sUL(userId));
    if (isReq) TORQ_LOG(L_MIN, kSrc, "invalid subsCtxId");
    sTermSubs(subsId);
    return;
  }
  // NeedSync is consumed here: it reaches neither the machine nor sAfterRun.
  if (subsEvt.evtId == sipSubsEvtId_NeedSync) {
    ctx->mFlags.mNeedSyncFS = 0;
    return;
  }
  // Done before the machine runs, so the handlers see the request without its top Route.
  if (isReq) torqMsgDelTopMostRte(msgId);
  // The id is copied because the context may be freed during the run; sAfterRun looks it up again
  // by this id.
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  const BcmEvtId evt = bcmEvtMake(SUBS_EVT, static_cast<xui32>(subsEvt.evtId));
  TORQ_LOG(L_DEB0, kSrc, "subsCtxId:0x%lx) SIP event(%s) occurred. (subsId:0x%lx msgId:0x%lx)", sUL(id),
           STR_BcmEvtId(evt), sUL(subsId), sUL(msgId));
  BcmBcsm* engine = BcmMain::sInstance->mBcsm[BCSM_TYPE_subs];
  if (engine == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) no state machine of %s", sUL(id), STR_B_bcsmType(BCSM_TYPE_subs));
    return;
  }
  // Zeroed so members not set below read as 0. It lives on this stack frame, as does subsEvt, so
  // handlers must not keep pointers into either.
  BcmEvtInfo_ info;
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_SipSubs_Chosen;
  info.u.mSipSubs.mSubsId = subsId;
  info.u.mSipSubs.mMsgId = msgId;
  info.u.mSipSubs.mTpInfo = pTpInfo;
  info.u.mSipSubs.mMethod = method;
  info.u.mSipSubs.mRspCode = code;
  info.u.mSipSubs.mRspCls = cls;
  info.u.mSipSubs.mSubsEvtInfo = &subsEvt.evtInfo;
  // The machine runs only when mSetEvent accepts the event, but sAfterRun runs either way.
  if (engine->mSetEvent(ctx, evt, &info)) engine->mProcPic();
  sAfterRun(id);
}
