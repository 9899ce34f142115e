// Routing answers to the context that asked (TorqNrcIf.h).
#include "TorqNrcIf.h"

#include <cstdio>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmNrcMsg.h"
#include "CcNrcApp.h"
#include "SipMsgApi.h"
#include "TorqCtx.h"
#include "TorqLog.h"

namespace {

const char kSrc[] = "TorqNrcIf.cpp";

}  // namespace

// Checks run from cheapest to dearest: the message id, then the body, then the context id the
// answer echoes. Each failed check logs and drops the answer, and no context is touched.
void torqNrcRecvHdlr(xui32 msgId, void* msgBody) {
  TORQ_LOG(L_DEB1, kSrc, "[NRC MESSAGE RECV] msg(0x%x)", msgId);
  if (msgId != CSCF_rsTran) {
    TORQ_LOG(L_MIN, kSrc, "invalid NRC message(0x%x)", msgId);
    return;
  }
  if (msgBody == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "msgBody");
    return;
  }
  CSCF_Tran_RS* rs = static_cast<CSCF_Tran_RS*>(msgBody);
  // Called before mCallID is read, so the id used below is the one seen after this call.
  rs->mPutMsg();
  const BcmBcsmId ctxId = rs->mCallID;
  if (ctxId == 0) {
    TORQ_LOG(L_MIN, kSrc, "invalid BCSM ID");
    return;
  }
  const B_bcsmType type = bcmUtilGetBcsmType(ctxId);
  TORQ_LOG(L_DEB0, kSrc, "[NRC MESSAGE RECV] ctxId(0x%lx) bcsmType(%s) msgId(0x%x)", static_cast<unsigned long>(ctxId),
           STR_B_bcsmType(type), msgId);
  const unsigned long id = static_cast<unsigned long>(ctxId);
  void* ctx = nullptr;
  // The context type picks the store to search. Registration and transaction contexts both go to
  // torqFindTrCtx, so BCSM_TYPE_reg and BCSM_TYPE_tr share one branch.
  switch (type) {
    case BCSM_TYPE_call: {
      BcmPCallCTX_* c = nullptr;
      if (!torqFindCallCtx(ctxId, &c)) {
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqFindCallCtx", id);
        return;
      }
      ctx = c;
      break;
    }
    case BCSM_TYPE_reg:
    case BCSM_TYPE_tr: {
      BcmPTrCTX_* t = nullptr;
      if (!torqFindTrCtx(ctxId, &t)) {
        TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqFindTrCtx", id);
        return;
      }
      ctx = t;
      break;
    }
    case BCSM_TYPE_subs: {
      BcmPSubsCTX_* s = nullptr;
      if (!torqFindSubsCtx(ctxId, &s)) {
        TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL torqFindSubsCtx", id);
        return;
      }
      ctx = s;
      break;
    }
    default:
      TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) invalid BCSM TYPE(%d)", id, static_cast<int>(type));
      return;
  }
  BcmMain* m = BcmMain::sInstance;
  // The engine is indexed by the same type that chose the lookup, so the event reaches the state
  // machine that owns the context just found.
  BcmBcsm* engine = m != nullptr ? m->mBcsm[type] : nullptr;
  if (engine == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) no state machine of type(%s)", id, STR_B_bcsmType(type));
    return;
  }
  // Zeroed so that only the routing branch of the union is set. rs points into the received body,
  // which is valid only during this call, so the engine has to use it within mProcPic.
  BcmEvtInfo_ info;
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_Nrc_Chosen;
  info.u.mNrc.mMsg = rs;
  // mProcPic runs only when mSetEvent took the event; otherwise the answer is dropped without a
  // log line.
  if (engine->mSetEvent(ctx, bcmNrcEvtId_rsTran, &info)) engine->mProcPic();
}

Boolean torqNrcSetServiceRoute(CSCF_Tran_RQ* rq, const char* rte, size_t rteLen, unsigned long ctxId) {
  static SipUri sUri;  // large; one at a time on the world thread
  // sUri is static and reused, so it is cleared first and no host from an earlier call can remain.
  memset(&sUri, 0, sizeof(sUri));
  if (sipMsgDecode2SipUri(rte, static_cast<xui32>(rteLen), &sUri) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) FAIL sipMsgDecode2SipUri(val:%.*s)", ctxId, static_cast<int>(rteLen), rte);
    return uFalse;
  }
  const SipHost& h = sUri.mAddress.mHost;
  switch (h.mType) {
    case sipHostType_IPv4:
    case sipHostType_IPv6:
      snprintf(rq->mServiceRouteIP, sizeof(rq->mServiceRouteIP), "%.63s", h.mValue);
      break;
    case sipHostType_Domain:
      snprintf(rq->mServiceRouteDomain, sizeof(rq->mServiceRouteDomain), "%.63s", h.mValue);
      break;
    default:
      TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) UNKNOWN host type(%d)", ctxId, static_cast<int>(h.mType));
      return uFalse;
  }
  // Only IPv6 is tested, so a domain host also gets ipVer_v4.
  rq->mServiceRouteIPVer = h.mType == sipHostType_IPv6 ? ipVer_v6 : ipVer_v4;
  rq->mServiceRoutePort = sUri.mAddress.mPort;
  return uTrue;
}
