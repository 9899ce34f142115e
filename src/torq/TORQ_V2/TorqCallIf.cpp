// Call entry and the operator's call release (TorqCallIf.h).
#include "TorqCallIf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmProxy.h"
#include "SipCallApi.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipUtil.h"
#include "TorqCallLib.h"
#include "TorqCtx.h"
#include "TorqCtxInit.h"
#include "TorqLog.h"
#include "TorqSipMsg.h"
#include "TorqTrc.h"

namespace {

const char kSrc[] = "TorqCallIf.cpp";

inline unsigned long sUL(xui64 v) { return static_cast<unsigned long>(v); }
inline void* sIdPtr(BcmBcsmId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
inline BcmBcsmId sPtrId(void* p) { return static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(p)); }

// The 500 of a call that has no context: logged when it cannot be sent.
void sReject(SipCallId callId) {
  if (!torqCallReject(callId, SC_500_Server_Internal_Error, nullptr, CS_UNDEFINED_CAUSE))
    TORQ_LOG(L_MIN, kSrc, "FAIL torqCallReject(callId:0x%lx statusCode:%u)", sUL(callId), 500u);
}

// The message of an event as the call machine sees it.
struct MsgType {
  SipMethod mMethod = static_cast<SipMethod>(0);
  SipRspCls mCls = sipRspCls_none;
  xui16 mCode = 0;
  bool mIsReq = false;  // a message is given and it is a request
};

// A new call: its context made, set up and announced to the call's user
// pointer. nullptr when a step failed; the call has then been rejected and
// nothing stays allocated.
BcmPCallCTX_* sNewCtx(SipCallId callId, SipMsgId msgId, SipTpInfo* pTpInfo, const MsgType& t, xui8 clust,
                      char* pEncMsg, xui32 encMsgLen) {
  BcmPCallCTX_* ctx = nullptr;
  if (!torqAllocCallCtx(clust, BcmMain::sInstance->mInstID, &ctx)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqAllocCallCtx");
    sReject(callId);
    return nullptr;
  }
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) new SIP call context created", sUL(id));
  const SipRtn rtn = sipCallSetUserPtr(callId, sIdPtr(id));
  if (rtn != sipRtn_OK) {
    // Without the id on the call every later event would be rejected.
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipCallSetUserPtr(callId:0x%lx) rtn(%s)", sUL(id), sUL(callId),
             STR_SipRtn(rtn));
    sReject(callId);
    torqFreeCallCtx(ctx);
    return nullptr;
  }
  Boolean isTerm = uFalse;
  if (!torqUtilCheckMsgDir(t.mMethod, msgId, &isTerm)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqUtilCheckMsgDir");
    sReject(callId);
    torqFreeCallCtx(ctx);
    return nullptr;
  }
  const B_bcsmDir dir = isTerm ? BCSM_DIR_terminate : BCSM_DIR_originate;
  // A From or To that does not decode (a display name with a bare CR or
  // LF included) fails here: the call is refused, never relayed.
  if (!torqInitCallCtx(ctx, dir, isTerm ? BCSM_PIC_T_Null : BCSM_PIC_O_Null, msgId, pTpInfo)) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqInitCallCtx", sUL(id));
    sReject(callId);
    torqFreeCallCtx(ctx);
    return nullptr;
  }
  if (pTpInfo != nullptr && pEncMsg != nullptr &&
      torqTrcSetup("torqCallEvtRcvHdlr", dir, ctx->mCallingURI, ctx->mCalledURI, callId, pTpInfo, pEncMsg,
                   encMsgLen, &ctx->mTrcJobs))
    ctx->mFlags.mIsTrc = 1;
  BcmSldExtInfo ext;
  memset(&ext, 0, sizeof(ext));
  BcmMain::sInstance->mGetSldExtInfo(&ext);
  if (ext.mIsWCardMatched == uTrue && ext.mVDN[0] != '\0') {
    snprintf(ctx->mVDN, sizeof(ctx->mVDN), "%.*s", static_cast<int>(sizeof(ctx->mVDN) - 1), ext.mVDN);
    TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) A NEW CALL RECEIVED FROM TRUNK(VDN:%s)", sUL(id), ctx->mVDN);
  }
  return ctx;
}

}  // namespace

void torqCallEvtRcvHdlr(SipCallId callId, SipCallEvt callEvt, SipMsgId msgId, SipTpInfo* pTpInfo, char* pEncMsg,
                        xui32 encMsgLen) {
  TorqFnLog fl(kSrc, "torqCallEvtRcvHdlr");
  if (callId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipCallId is invalid");
    return;
  }
  if (BcmMain::sInstance == nullptr) return;
  const xui8 clust = pTpInfo != nullptr ? pTpInfo->mClusterId : 0;
  MsgType t;
  if (msgId != 0) {
    const SipRtn rtn = sipMsgGetType(msgId, &t.mMethod, &t.mCls, &t.mCode);
    if (rtn != sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetType(msgId:0x%lx) rtn(%s)", sUL(msgId), STR_SipRtn(rtn));
      return;
    }
    t.mIsReq = t.mCls == sipRspCls_none;
    if (pTpInfo != nullptr && (g_logLev & L_INFO) && (g_procMask & APP)) {
      char loc[128];
      char rmt[128];
      TORQ_LOG(L_INFO, kSrc, "[SIP CALL MESSAGE] %s/%s/%d received (%s <--- %s) cluster(%u)",
               STR_SipMethod(t.mMethod, uTrue), STR_SipRspCls(t.mCls), t.mCode,
               STR_SipAddress(&pTpInfo->mLocalAddr, loc, sizeof(loc)),
               STR_SipAddress(&pTpInfo->mRemoteAddr, rmt, sizeof(rmt)), static_cast<xui32>(clust));
    }
  }
  // Only a request other than ACK has anyone to answer.
  const bool mayReject = t.mIsReq && t.mMethod != sipMethod_ACK;
  void* user = nullptr;
  if (sipCallGetUserPtr(callId, &user) != sipRtn_OK ||
      (user == nullptr && callEvt.evtId != sipCallEvtId_Initiated)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipCallGetUserPtr(callId:0x%lx)", sUL(callId));
    if (mayReject) sReject(callId);
    return;
  }
  BcmPCallCTX_* ctx = nullptr;
  if (user == nullptr) {
    ctx = sNewCtx(callId, msgId, pTpInfo, t, clust, pEncMsg, encMsgLen);
    if (ctx == nullptr) return;
  } else {
    const BcmBcsmId userId = sPtrId(user);
    if (!torqFindCallCtx(userId, &ctx)) {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqFindCallCtx", sUL(userId));
      if (mayReject) sReject(callId);
      return;
    }
    if (callEvt.evtId == sipCallEvtId_NeedSync) {
      ctx->mFlags.mNeedSyncFS = 0;
      return;
    }
    if (t.mIsReq) torqMsgDelTopMostRte(msgId);
  }
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  const BcmEvtId evt = bcmEvtMake(CALL_EVT, static_cast<xui32>(callEvt.evtId));
  TORQ_LOG(L_DEB0, kSrc, "callCtxId:0x%lx) SIP event(%s) occurred. (callId:0x%lx msgId:0x%lx)", sUL(id),
           STR_BcmEvtId(evt), sUL(callId), sUL(msgId));
  BcmBcsm* engine = BcmMain::sInstance->mBcsm[BCSM_TYPE_call];
  if (engine == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no state machine of %s", sUL(id), STR_B_bcsmType(BCSM_TYPE_call));
    return;
  }
  BcmEvtInfo_ info;
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_SipCall_Chosen;
  info.u.mSipCall.mCallId = callId;
  info.u.mSipCall.mMsgId = msgId;
  info.u.mSipCall.mTpInfo = pTpInfo;
  info.u.mSipCall.mMethod = t.mMethod;
  info.u.mSipCall.mRspCode = t.mCode;
  info.u.mSipCall.mRspCls = t.mCls;
  info.u.mSipCall.mCallEvtInfo = &callEvt.evtInfo;
  if (engine->mSetEvent(ctx, evt, &info)) engine->mProcPic();
}

void torqCallIpcMsgHdlr(IpcEntity* /*entity*/, IpcConn* /*conn*/, IpcMsg* msg, void* /*userPtr*/) {
  TorqFnLog fl(kSrc, "torqCallIpcMsgHdlr");
  if (msg == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "msg");
    return;
  }
  const IpcMsgID msgId = msg->mHead.mMsgID;
  TORQ_LOG(L_INFO, kSrc, "[A CALL RELATED IPC MESSAGE RECV] msg(0x%x)", msgId);
  if (msgId != CSCF_nfRelCall) {
    TORQ_LOG(L_MIN, kSrc, "unexpected IPC message(0x%x)", msgId);
    return;
  }
  // The id past a shorter body would be the bytes of an earlier message.
  BcmBcsmId ctxId = 0;
  if (msg->mHead.mBodyLen < sizeof(ctxId)) {
    TORQ_LOG(L_MIN, kSrc, "CSCF_nfRelCall bodyLen(%u) shorter than a context id(%zu): dropped", msg->mHead.mBodyLen,
             sizeof(ctxId));
    return;
  }
  memcpy(&ctxId, msg->mBody, sizeof(ctxId));
  BcmPCallCTX_* ctx = nullptr;
  if (!torqFindCallCtx(ctxId, &ctx)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqFindCallCtx(ctxId:0x%lx)", sUL(ctxId));
    return;
  }
  // The operator's cause replaces whatever cause the call had.
  bcmSetFailCause(ctx, FC_oam_rel_call, causeLoc1_oam, uTrue);
  torqCallTerminate(ctx, bcmCallEvtId_ReleaseCallByOper);
}
