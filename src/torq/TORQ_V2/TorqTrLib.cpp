// Transaction context operations (TorqTrLib.h).
#include "TorqTrLib.h"

#include <cstring>

#include "BcmMain.h"
#include "BcmSipSnd.h"
#include "BcmUtilChrg.h"
#include "IpcUtil.h"
#include "TorqCdr.h"
#include "TorqLog.h"
#include "TorqMain.h"
#include "SipMsgApi.h"
#include "SipUtil.h"

namespace {

const char kSrc[] = "TorqTrLib.cpp";

// The transaction records' own numbering (a retry keeps the number).
xui32 sTrCdrSeq = 0;

}  // namespace

void torqTrSendCDR(BcmPTrCTX_* pTrCtx, B_CallTicketType callticketType, SipMsgId msgId) {
  TorqFnLog fl(kSrc, "torqTrSendCDR");
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTrCtx");
    return;
  }
  BcmMain* frame = BcmMain::sInstance;
  if (frame == nullptr) return;
  const IpcIDStruct& me = frame->mMyIpcID.ipcid_s;
  // The record goes to the CDRM process on this node's own host and instance.
  const IpcPhysicalID dest = ipcPhAddr(me.mHostID, g_TorqMain.mCDRM, me.mInstID, IPC_ADDR_RDM_NOT_SPEC);
  CSCF_ChargingInfo_NF* b = nullptr;
  // The sequence number is taken before the call, so a failed buffer still uses one up.
  IpcMsg* msg = torqCdrBuf(dest, sTrCdrSeq++, &b);
  if (msg == nullptr) return;
  BcmPTrCTX_& c = *pTrCtx;
  torqCdrFillCtx(b, callticketType, c.mBcsm, &c.mInitRmtAddr, c.mOgtAddr, c.mRelCauseInd, c.mICID, c.mChrgAddr,
                 &c.mTrcJobs);
  // PBX transactions are charged as Biz users, all others as SoIP.
  b->mUEType = c.mFlags.mIsPBXTr ? UEType_Biz : UEType_SoIP;
  const bool callingOk = torqCdrNumber(c.mCallingURI, b->mRxCallingPartyNum);
  torqCdrText(b->mTxCallingPartyNum, b->mRxCallingPartyNum);
  // A REGISTER's From and To name the same AOR: its number is taken once.
  torqCdrNumberAs(c.mCalledURI, c.mCallingURI, callingOk, b->mRxCallingPartyNum, b->mRxCalledPartyNum);
  torqCdrText(b->mTxCalledPartyNum, b->mRxCalledPartyNum);
  // Start time is mTrTime[0], end time mTrTime[1].
  b->mTrsTime[0] = c.mTrTime[0];
  b->mTrsTime[1] = c.mTrTime[1];
  // Empty IOIs leave the record's fields as torqCdrBuf returned them.
  if (c.mOrigIOI[0] != '\0') torqCdrText(b->mCvInfo.mOrigIOI, c.mOrigIOI);
  if (c.mTermIOI[0] != '\0') torqCdrText(b->mCvInfo.mTermIOI, c.mTermIOI);
  bcmUtilFillCDRSipInfo(b, callticketType, msgId);
  torqCdrText(b->mReqUri, c.mReqURI);
  torqCdrText(b->mPKTUEIP, c.mPKTUEIP);
  torqCdrText(b->mEvent, c.mEvent);

  int rdm = 0;
  // A failed send skips the success line; torqCdrSend gets the context id and the message to
  // report on.
  if (torqCdrSend("trCtxId", c.mBcsm.mCtxId, msg, &rdm) != uTrue) return;
  IpcAddrText addr;
  TORQ_LOG(L_DEB2, kSrc, "trCtxId:0x%lx) OK send CSCF_nfChargingInfo(0x%x size:%u) to CDRM(%s)", c.mBcsm.mCtxId,
           msg->mHead.mMsgID, msg->mHead.mBodyLen, ipcUtilAddrID2Str(msg->mHead.mDestID, &addr));
}

B_sipStatusCode torqTrFinalStatus(const BcmRelCauseInd& cause) {
  const int status = static_cast<int>(cause.mSipStatusCode);
  // Only final statuses pass through: 486 stays 486, while 183 or 0 becomes 500.
  if (status >= 300 && status <= 699) return cause.mSipStatusCode;
  return SC_500_Server_Internal_Error;
}

SipMsgId torqTrCopyMsg(const BcmPTrCTX_* pTrCtx, SipMsgId msgId) {
  // An id of 0 gives 0 without a log line.
  if (msgId == 0) return 0;
  SipMsgId copy = 0;
  const SipRtn rtn = sipMsgCopy(msgId, &copy);
  // A reported success that yields id 0 is treated as a failure.
  if (rtn != sipRtn_OK || copy == 0) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipMsgCopy(msgId:0x%lx) rtn(%s)",
             pTrCtx != nullptr ? static_cast<unsigned long>(pTrCtx->mBcsm.mCtxId) : 0UL,
             static_cast<unsigned long>(msgId), STR_SipRtn(rtn));
    return 0;
  }
  return copy;
}

Boolean torqTrSndRsp(const BcmPTrCTX_* pTrCtx, SipMsgId msgId, SipTrsId trsId, SipTpInfo* pTpInfo) {
  // An id of 0 is refused without a send or a log line.
  if (msgId == 0) return uFalse;
  // Refused with the flag clear, the message is always still ours.
  if (bcmSndSipRsp(BcmMain::sInstance != nullptr ? BcmMain::sInstance->mSipEntity : nullptr, msgId, trsId, uFalse,
                   pTpInfo) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL bcmSndSipRsp",
             pTrCtx != nullptr ? static_cast<unsigned long>(pTrCtx->mBcsm.mCtxId) : 0UL);
    // The refused response is deleted here, so the caller is left holding no id.
    sipMsgDelete(msgId);
    return uFalse;
  }
  return uTrue;
}
