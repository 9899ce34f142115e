// The IPC head and send of the policy interface's messages.
#include "TorqQmIf.h"

#include <cstring>

#include "BcmEvt.h"
#include "BcmMain.h"
#include "Ipc.h"
#include "TorqLog.h"
#include "TorqMain.h"

namespace {

const char kSrc[] = "TorqQmIf.cpp";

xui32 sSeq = 0;

}  // namespace

xui32 torqQmBodyLen(IpcMsgID msgId) {
  switch (msgId) {
    case CSCF_rqRxAuth: return sizeof(CSCF_rqSbiAuthStruct);
    case CSCF_rqRxSessionTermination: return sizeof(CSCF_rqRxSessionTerminationStruct);
    case CSCF_rqSbiSessionTermination: return sizeof(CSCF_rqSbiSessionTerminationType);
    case CSCF_rsRxAbortSession:
    case CSCF_rsRxReleaseSession: return sizeof(CSCF_rsRxAbortSessionStruct);
    case CSCF_rsRxGetSessionInfo: return sizeof(CSCF_rsRxGetSessionInfoStruct);
    default:
      TORQ_LOG(L_MIN, kSrc, "unknown QM MEESAGE(%x)", msgId);
      return 0;
  }
}

xui32 torqQmNextSeq() { return sSeq++; }

void torqQmFillHead(IpcMsgHead* pHead, IpcMsgID msgId, BcmBcsmId ctxId, IpcAddrID* pQmimAddr, xui32 seqNum) {
  BcmMain* m = BcmMain::sInstance;
  const xui8 clust = bcmUtilGetClustId(ctxId);
  IpcVirClustID src;
  src.value = 0;
  src.mInstID = m != nullptr ? m->mInstID : 0;
  src.mBlkID = m != nullptr ? m->mBlkID : 0;
  src.mVirClustID = clust;
  src.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  src.mChoice = IpcAddrChoice_VirClustAct;
  if (pQmimAddr->value == 0) {
    IpcVirClustID dst;
    dst.value = 0;
    dst.mInstID = 255;
    dst.mBlkID = g_TorqMain.mQMIM;
    dst.mVirClustID = clust;
    dst.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
    dst.mChoice = IpcAddrChoice_VirClustAct;
    pQmimAddr->value = dst.value;
  }
  pHead->mMsgID = msgId;
  pHead->mSrcID.value = src.value;
  pHead->mDestID.value = pQmimAddr->value;
  pHead->mSeqNum = seqNum;
  pHead->mUserParm = 0;
  pHead->mBodyLen = torqQmBodyLen(msgId);
}

void torqQmKeepRelay(IpcAddrID* pQmimAddr, int rdmId) {
  if (pQmimAddr != nullptr && rdmId >= 0) pQmimAddr->mRdmID = static_cast<xui32>(rdmId) & 0xF;
}

Boolean torqQmSend(IpcMsg* pMsg, IpcMsgID msgId, BcmBcsmId ctxId, IpcAddrID* pQmimAddr, xui32 seqNum) {
  if (pMsg == nullptr || pQmimAddr == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", pMsg == nullptr ? "pMsg" : "pQmimAddr");
    return uFalse;
  }
  torqQmFillHead(&pMsg->mHead, msgId, ctxId, pQmimAddr, seqNum);
  int rdm = -1;
  IpcRtn rtn = ipcSend(pMsg, &rdm);
  if (rtn != ipcRtn_SUCCESS) {
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) FAIL ipcSend(msg:0x%x dest:0x%x) rtn(%d)", static_cast<unsigned long>(ctxId),
             msgId, pQmimAddr->value, static_cast<int>(rtn));
    return uFalse;
  }
  torqQmKeepRelay(pQmimAddr, rdm);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Answers applied to contexts.

namespace {

xui32 clamp16(xui32 n, xui32 max, const char* what) {
  if (n <= max) return n;
  TORQ_LOG(L_MIN, kSrc, "%s(%u) over %u: cut", what, n, max);
  return max;
}

// Bounded text copy from a peer field that may lack its terminator.
template <size_t N, size_t M>
void peerText(char (&dst)[N], const char (&src)[M]) {
  size_t n = strnlen(src, M);
  if (n > N - 1) n = N - 1;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

template <class Ctx>
void applyAuth(Ctx* c, const CSCF_rsSbiAuthStruct* a, Boolean isPCF, const char* pfx, BcmBcsmId id) {
  TORQ_LOG(L_DEB2, kSrc, "%s:0x%lx) rsAuth callId(0x%lx) sessId(%.*s) realm(%.*s) host(%.*s) result(%d) final(%d)", pfx,
           static_cast<unsigned long>(id), static_cast<unsigned long>(a->mCallId),
           static_cast<int>(sizeof(a->mSessionId)), a->mSessionId, static_cast<int>(sizeof(a->mDestRealm)),
           a->mDestRealm, static_cast<int>(sizeof(a->mDestHost)), a->mDestHost, static_cast<int>(a->mResultCode),
           static_cast<int>(a->mIsFinal));
  if (a->mSessionId[0] != '\0') peerText(c->mRxSessId, a->mSessionId);
  if (a->mDestRealm[0] != '\0') peerText(c->mDestRealm, a->mDestRealm);
  if (a->mDestHost[0] != '\0') peerText(c->mDestHost, a->mDestHost);
  const bool ok = isPCF ? static_cast<xui32>(a->mResultCode) != 1
                        : a->mResultCode == cscfRxRC_DRX_DIAMETER_SUCCESS;
  if (a->mIsFinal == uTrue && ok) c->mFlags.mQmAuthed = 1;
}

}  // namespace

xui32 torqCpyANCID(CscfAccessNetworkChargingID* dst, const CscfAccessNetworkChargingID* src, xui32 count) {
  if (dst == nullptr || src == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", dst == nullptr ? "dst" : "src");
    return 0;
  }
  count = clamp16(count, CSCF_ANCID_MAX, "ANCID count");
  TORQ_LOG(L_DEB3, kSrc, "----------------------AccessNetworkChargingID--------------------------");
  for (xui32 i = 0; i < count; ++i) {
    const CscfAccessNetworkChargingID& s = src[i];
    CscfAccessNetworkChargingID& d = dst[i];
    peerText(d.mAccessNetworkChargingIDValue, s.mAccessNetworkChargingIDValue);
    TORQ_LOG(L_DEB3, kSrc, "ANCIDList[%d].mAccessNetworkChargingIDValue = %s", static_cast<int>(i),
             d.mAccessNetworkChargingIDValue);
    if (s.mFlowsNum == 0) continue;
    d.mFlowsNum = clamp16(s.mFlowsNum, CSCF_FLOWS_MAX, "mFlowsNum");
    for (xui32 f = 0; f < d.mFlowsNum; ++f) {
      d.mFlows[f].mMediaComponentNumber = s.mFlows[f].mMediaComponentNumber;
      TORQ_LOG(L_DEB3, kSrc, "ANCIDList[%d].mFlows[%d].mMediaComponentNumber = %d", static_cast<int>(i),
               static_cast<int>(f), static_cast<int>(s.mFlows[f].mMediaComponentNumber));
      if (s.mFlows[f].mFlowNumberNum == 0) continue;
      d.mFlows[f].mFlowNumberNum = clamp16(s.mFlows[f].mFlowNumberNum, CSCF_FLOW_NUMBER_MAX, "mFlowNumberNum");
      for (xui32 k = 0; k < d.mFlows[f].mFlowNumberNum; ++k) {
        d.mFlows[f].mFlowNumber[k] = s.mFlows[f].mFlowNumber[k];
        TORQ_LOG(L_DEB3, kSrc, "ANCIDList[%d].mFlows[%d].mFlowNumber[%d] = %d", static_cast<int>(i),
                 static_cast<int>(f), static_cast<int>(k), static_cast<int>(s.mFlows[f].mFlowNumber[k]));
      }
    }
  }
  return count;
}

Boolean torqQmProcRsSbiAuth(BcmPCallCTX_* pCallCtx, const CSCF_rsSbiAuthStruct* pRsAuth, Boolean isPCF) {
  TorqFnLog fl(kSrc, "torqQmProcRsSbiAuth");
  if (pRsAuth == nullptr || pCallCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", pRsAuth == nullptr ? "pRsAuth" : "pCallCtx");
    return uFalse;
  }
  applyAuth(pCallCtx, pRsAuth, isPCF, "callCtxId", pCallCtx->mBcsm.mCtxId);
  return uTrue;
}

Boolean torqQmRegRsSbiAuth(BcmPBindCTX_* pBindCtx, const CSCF_rsSbiAuthStruct* pRsAuth, Boolean isPCF) {
  TorqFnLog fl(kSrc, "torqQmRegRsSbiAuth");
  if (pRsAuth == nullptr || pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", pRsAuth == nullptr ? "pRsAuth" : "pBindCtx");
    return uFalse;
  }
  applyAuth(pBindCtx, pRsAuth, isPCF, "bindCtxId", pBindCtx->mBindId);
  return uTrue;
}
