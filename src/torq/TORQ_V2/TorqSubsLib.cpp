// Subscription context operations (TorqSubsLib.h).
#include "TorqSubsLib.h"

#include "BcmBcsm.h"
#include "BcmMain.h"
#include "BcmUtilChrg.h"
#include "IpcUtil.h"
#include "SipSubsApi.h"
#include "TorqCdr.h"
#include "TorqCtx.h"
#include "TorqCtxInit.h"
#include "SipUtil.h"
#include "TorqLog.h"
#include "TorqMain.h"

namespace {

const char kSrc[] = "TorqSubsLib.cpp";

// Returns null when the frame or its subscription engine is missing; callers log this and give up.
BcmBcsm* subsBcsm() {
  BcmMain* frame = BcmMain::sInstance;
  return frame != nullptr ? frame->mBcsm[BCSM_TYPE_subs] : nullptr;
}

}  // namespace

Boolean torqSubsInitiate(xui64 bindId, const char* evtPkg, xui64* pSubsCtxId) {
  TorqFnLog fl(kSrc, "torqSubsInitiate");
  if (bindId == 0) {
    TORQ_LOG(L_MIN, kSrc, "%s is zero", "bindId");
    return uFalse;
  }
  if (evtPkg == nullptr || evtPkg[0] == '\0') {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL or null value", "evtPkg");
    return uFalse;
  }
  // frame is used below without its own check: a non-null engine from subsBcsm can only come from
  // an existing frame.
  BcmMain* frame = BcmMain::sInstance;
  BcmBcsm* bcsm = subsBcsm();
  if (bcsm == nullptr) {
    TORQ_LOG(L_MAJ, kSrc, "bindId:0x%lx) no subscription state machine", bindId);
    return uFalse;
  }
  BcmPSubsCTX_* ctx = nullptr;
  // The context is placed on the cluster derived from bindId and on this instance.
  if (torqAllocSubsCtx(bcmUtilGetClustId(bindId), frame->mInstID, &ctx) != uTrue) {
    TORQ_LOG(L_MAJ, kSrc, "bindId:0x%lx) FAIL torqAllocSubsCtx", bindId);
    return uFalse;
  }
  const BcmBcsmId ctxId = ctx->mBcsm.mCtxId;
  TORQ_LOG(L_DEB1, kSrc, "subsCtxId:0x%lx) new SIP subscription context created", ctxId);
  if (torqInitSubsCtx(ctx, BCSM_DIR_originate, BCSM_PIC_O_Null, bindId, evtPkg) != uTrue) {
    TORQ_LOG(L_MAJ, kSrc, "subsCtxId:0x%lx) FAIL torqAllocSubsCtx", ctxId);
    // Nobody else knows this context: leaving it would lose the slot.
    torqFreeSubsCtx(ctx);
    return uFalse;
  }
  // mSetEvent's result is not checked here, unlike in torqSubsEvtRcvHdlr.
  bcsm->mSetEvent(ctx, bcmSubsEvtId_InitiateSubs, nullptr);
  bcsm->mProcPic();

  // The run may have failed already (no routing query sent) and either
  // freed the context or left it in O_Disconnect. The binding must not keep
  // such an id: a later refresh would never subscribe again.
  ctx = nullptr;
  // ctx may point at a freed slot after the run, so only a fresh lookup by id is trusted.
  if (torqFindSubsCtx(ctxId, &ctx) != uTrue || ctx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) ended during its first run", ctxId);
    return uFalse;
  }
  // The context is still allocated but has already ended. It is cleared here so no context is left
  // that nothing refers to.
  if (ctx->mBcsm.mBcsmPic == BCSM_PIC_O_Disconnect) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) ended during its first run", ctxId);
    torqSubsClear(ctx);
    return uFalse;
  }
  // The id is written only on success.
  if (pSubsCtxId != nullptr) *pSubsCtxId = ctxId;
  return uTrue;
}

void torqSubsTerminate(BcmPSubsCTX_* pSubsCtx, BcmEvtId evtId) {
  TorqFnLog fl(kSrc, "torqSubsTerminate");
  if (pSubsCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pSubsCtx");
    return;
  }
  if (evtId != bcmSubsEvtId_ReleaseSubs) {
    TORQ_LOG(L_DEB1, kSrc, "subsCtxId:0x%lx) nothing to do for %s", pSubsCtx->mBcsm.mCtxId, STR_BcmEvtId(evtId));
    return;
  }
  // A context already in O_Disconnect is left alone, so its disconnect handling does not run a
  // second time.
  if (pSubsCtx->mBcsm.mBcsmPic == BCSM_PIC_O_Disconnect) return;
  BcmBcsm* bcsm = subsBcsm();
  if (bcsm == nullptr) {
    TORQ_LOG(L_MAJ, kSrc, "subsCtxId:0x%lx) no subscription state machine", pSubsCtx->mBcsm.mCtxId);
    return;
  }
  bcsm->mSetEvent(pSubsCtx, evtId, nullptr);
  // torqSubs_O_Disconnect, entered with ReleaseSubs, ends the leg in the manager and drops the
  // binding's reference. It does not free the context.
  bcsm->mProcPic(pSubsCtx->mBcsm.mBcsmDir, BCSM_PIC_O_Disconnect);
}

void torqSubsTermLeg(BcmPSubsCTX_* pSubsCtx, Boolean termSubs) {
  TorqFnLog fl(kSrc, "torqSubsTermLeg");
  if (pSubsCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pSubsCtx");
    return;
  }
  // The id is kept locally so the log after the reset can still name it.
  const SipSubsId leg = pSubsCtx->mLegId;
  if (leg == 0) return;
  // With termSubs uFalse, only the local reference is dropped. O_Disconnect passes uFalse on a
  // Terminated event, when the manager has already ended the subscription.
  if (termSubs == uTrue) {
    const SipRtn rtn = sipSubsTerm(leg);
    if (rtn != sipRtn_OK)
      TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL sipSubsTerm(subsId:0x%lx) rtn(%s)", pSubsCtx->mBcsm.mCtxId, leg,
               STR_SipRtn(rtn));
  }
  // mLegId is cleared even when sipSubsTerm failed, so a second call does nothing.
  pSubsCtx->mLegId = 0;
  TORQ_LOG(L_DEB1, kSrc, "subsCtxId:0x%lx) OK termination of leg(subsId:0x%lx)", pSubsCtx->mBcsm.mCtxId, leg);
}

void torqSubsClear(BcmPSubsCTX_* pSubsCtx) {
  TorqFnLog fl(kSrc, "torqSubsClear");
  if (pSubsCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pSubsCtx");
    return;
  }
  // The leg is ended first, while the context still holds mLegId, and the context is freed last.
  torqSubsTermLeg(pSubsCtx, uTrue);
  // The timer carries the record's address: it must not fire on a freed slot.
  if (pSubsCtx->mBcsm.mTimerId != 0) bcmBcsmCancelTimer(pSubsCtx, BCSM_TIMER_Unspecfied);
  torqFreeSubsCtx(pSubsCtx);
}

namespace {
// The subscription records' own numbering (a retry keeps the number).
xui32 sSubsCdrSeq = 0;
}  // namespace

// Takes a buffer from torqCdrBuf numbered with sSubsCdrSeq, fills it from the context and sends
// it. The counter advances even when no buffer is returned, because the increment is evaluated
// before the call.
void torqSubsSendCDR(BcmPSubsCTX_* pSubsCtx, B_CallTicketType callticketType, SipMsgId msgId) {
  TorqFnLog fl(kSrc, "torqSubsSendCDR");
  if (pSubsCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pSubsCtx");
    return;
  }
  BcmMain* frame = BcmMain::sInstance;
  if (frame == nullptr) return;
  const IpcIDStruct& me = frame->mMyIpcID.ipcid_s;
  const IpcPhysicalID dest = ipcPhAddr(me.mHostID, g_TorqMain.mCDRM, me.mInstID, IPC_ADDR_RDM_NOT_SPEC);
  CSCF_ChargingInfo_NF* b = nullptr;
  IpcMsg* msg = torqCdrBuf(dest, sSubsCdrSeq++, &b);
  if (msg == nullptr) return;
  BcmPSubsCTX_& c = *pSubsCtx;
  torqCdrFillCtx(b, callticketType, c.mBcsm, nullptr, c.mOgtAddr, c.mRelCauseInd, c.mICID, c.mChrgAddr,
                 &c.mTrcJobs);
  // Subscription records always carry the business UE type.
  b->mUEType = UEType_Biz;
  torqCdrNumber(c.mCallingURI, b->mRxCallingPartyNum);
  torqCdrNumber(c.mCalledURI, b->mRxCalledPartyNum);
  b->mTrsTime[0] = c.mTrTime[0];
  b->mTrsTime[1] = c.mTrTime[1];
  bcmUtilFillCDRSipInfo(b, callticketType, msgId);
  torqCdrText(b->mReqUri, c.mReqURI);
  // A subscription has no UE packet address, so the field is emptied.
  b->mPKTUEIP[0] = '\0';
  torqCdrText(b->mEvent, c.mEvent);

  int rdm = 0;
  // A failed send returns without a further log here. On success, the log reads its values from
  // the header of the message just sent.
  if (torqCdrSend("subsCtxId", c.mBcsm.mCtxId, msg, &rdm) != uTrue) return;
  IpcAddrText addr;
  TORQ_LOG(L_DEB2, kSrc, "subsCtxId:0x%lx) OK send CSCF_nfChargingInfo(0x%x size:%u) to CDRM(%s)", c.mBcsm.mCtxId,
           msg->mHead.mMsgID, msg->mHead.mBodyLen, ipcUtilAddrID2Str(msg->mHead.mDestID, &addr));
}
