// The IPC head and send of the policy interface's messages.
#include "TorqQmIf.h"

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
