// Registration bindings: removal with everything that refers to a binding,
// and the load distributor's registration notices.
#include "TorqRegBindCtrl.h"

#include <cstdio>
#include <cstring>

#include "BcmEvt.h"
#include "BcmMain.h"
#include "BkUtil.h"
#include "SldcApp.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqRegTimer.h"

namespace {

const char kSrc[] = "TorqRegBindCtrl.cpp";

// The notices' messages, one per kind, filled afresh before every send.
SldMsg sRegMsg;
SldMsg sDeregMsg;

Boolean sendNotice(SldMsg* msg, SldMsgType type, xui8 clustId, const SipAddress* pAddr) {
  if (pAddr == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pAddr");
    return uFalse;
  }
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "BcmMain::sInstance");
    return uFalse;
  }
  msg->mHead.mMsgType = type;
  msg->mHead.mLen = SLD_REG_LEN;
  msg->mHead.mUserIdx = 0;
  msg->mHead.mSrc = SldPrcAddr{clustId, bcm->mInstID};
  msg->mHead.mDest = SldPrcAddr{0, 0};
  // The host text is read no further than its field: the address may come
  // from a replicated row.
  SldReg& body = type == sldMsgTypeReg ? msg->u.mReg : msg->u.mDereg;
  memset(body.mSubs, 0, sizeof(body.mSubs));
  snprintf(body.mSubs, sizeof(body.mSubs), "%.*s/%d", static_cast<int>(sizeof(pAddr->mHost.mValue)),
           pAddr->mHost.mValue, static_cast<int>(pAddr->mPort));
  const BkRtn r = sldcSend(bcm->mSldcEntity, msg);
  if (r != bkRtn_SUCCESS) {
    TORQ_LOG(L_MIN, kSrc, "sldSend(sldMsgTypeReg) fail. err(%u:%s", static_cast<xui32>(r), bkUtilRtn2Str(r));
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "OK sldSend(%s) clustId(%u) subs(%s)", sldMsgType2Str(type), clustId, body.mSubs);
  return uTrue;
}

}  // namespace

Boolean torqNotiReg2Sld(xui8 clustId, const SipAddress* pAddr) {
  TorqFnLog fl(kSrc, "torqNotiReg2Sld");
  return sendNotice(&sRegMsg, sldMsgTypeReg, clustId, pAddr);
}

Boolean torqNotiDeReg2Sld(xui8 clustId, const SipAddress* pAddr) {
  TorqFnLog fl(kSrc, "torqNotiDeReg2Sld");
  return sendNotice(&sDeregMsg, sldMsgTypeDereg, clustId, pAddr);
}

void torqRegDelBind(BcmPBindCTX_* pBindCtx, Boolean isHaSbyMode) {
  TorqFnLog fl(kSrc, "torqRegDelBind");
  if (pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return;
  }
  if (pBindCtx->mUsed != uTrue) return;
  const BcmBcsmId id = pBindCtx->mBindId;
  const xui8 clust = bcmUtilGetClustId(id);
  TORQ_LOG(L_DEB3, kSrc, "bindId:0x%lx) delete binding (aor:%.*s state:%s isHaSbyMode:%d)",
           static_cast<unsigned long>(id), static_cast<int>(sizeof(pBindCtx->mAor)), pBindCtx->mAor,
           STR_BcmPRegState(pBindCtx->mBindState), static_cast<int>(isHaSbyMode));

  // The pair under which the registration handlers inserted it.
  char ueHost[sizeof(pBindCtx->mUEAddr.mHost.mValue) + 1];
  char rmtHost[sizeof(pBindCtx->mRmtAddr.mHost.mValue) + 1];
  snprintf(ueHost, sizeof(ueHost), "%.*s", static_cast<int>(sizeof(pBindCtx->mUEAddr.mHost.mValue)),
           pBindCtx->mUEAddr.mHost.mValue);
  snprintf(rmtHost, sizeof(rmtHost), "%.*s", static_cast<int>(sizeof(pBindCtx->mRmtAddr.mHost.mValue)),
           pBindCtx->mRmtAddr.mHost.mValue);
  (void)torqDeleteIPAssocHash(ueHost, rmtHost, clust, id);

  torqRegCancelTimer(pBindCtx);

  const xui32 n = pBindCtx->mPAssocURICnt < BCM_P_ASSOC_URI_MAX ? pBindCtx->mPAssocURICnt : BCM_P_ASSOC_URI_MAX;
  for (xui32 i = 0; i < n; ++i)
    if (pBindCtx->mPAssocURI[i][0] != '\0') (void)torqDeletePuidHash(pBindCtx->mPAssocURI[i], clust, id);
  // When set, the AOR was one of the URIs above.
  if (!pBindCtx->mFlags.mAorInAssocURI) (void)torqDeletePuidHash(pBindCtx->mAor, clust, id);

  if (isHaSbyMode != uTrue && pBindCtx->mFlags.mIsSynced) torqSyncBindCtx(pBindCtx, TORQ_SYNC_DELETE);
  torqFreeBindCtx(pBindCtx);
}

void torqRegDelBind(BcmBcsmId bindId, Boolean isHaSbyMode) {
  TorqFnLog fl(kSrc, "torqRegDelBind");
  if (bindId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "bindId");
    return;
  }
  BcmPBindCTX_* b = nullptr;
  if (torqFindBindCtx(bindId, &b) != uTrue || b == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL torqFindBindCtx", static_cast<unsigned long>(bindId));
    return;
  }
  torqRegDelBind(b, isHaSbyMode);
}
