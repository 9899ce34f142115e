// Shared part of the charging records (TorqCdr.h).
#include "TorqCdr.h"

#include <cstring>

#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmUtilChrg.h"
#include "BcmUtilConv.h"
#include "CcEnum2Str.h"
#include "IpcUtil.h"
#include "TorqLog.h"
#include "TorqMain.h"

namespace {

// The file name passed to every log line of this file.
const char kSrc[] = "TorqCdr.cpp";

// Log text for a ticket type; a value outside the listed cases falls through the switch to
// "Unknown".
const char* ticketText(B_CallTicketType t) {
  switch (t) {
    case CallTicketType_EVENT: return "CallTicketType_EVENT";
    case CallTicketType_START: return "CallTicketType_START";
    case CallTicketType_INTERIM: return "CallTicketType_INTERIM";
    case CallTicketType_STOP: return "CallTicketType_STOP";
    case CallTicketType_ATTEMPT: return "CallTicketType_ATTEMPT";
    case CallTicketType_CANCEL: return "CallTicketType_CANCEL";
  }
  return "CallTicketType_Unknown";
}

const char* ueText(B_UEType t) { return t == UEType_Biz ? "UEType_Biz" : t == UEType_SoIP ? "UEType_SoIP" : "?"; }

// The length of a text field, bounded by its array size: a field with no terminator prints at most
// N characters through "%.*s" instead of reading past the array.
template <size_t N>
int len(const char (&f)[N]) {
  return static_cast<int>(strnlen(f, N));
}

void dumpTime(const char* name, const timeval& tv) {
  // An unstamped time (both parts zero) prints nothing.
  if (tv.tv_sec == 0 && tv.tv_usec == 0) return;
  char buf[BCM_TIME_STR_LEN + 8];
  TORQ_LOG(L_DEB1, kSrc, "  %s(%s)", name, bcmUtilGetTimeStr(tv, buf));
}

void dump(const IpcMsg* msg) {
  // The body is read as a charging record without checking the message id; torqCdrSend only
  // receives buffers from torqCdrBuf.
  const CSCF_ChargingInfo_NF* b = reinterpret_cast<const CSCF_ChargingInfo_NF*>(msg->mBody);
  TORQ_LOG(L_DEB1, kSrc, "CSCF_ChargingInfo_NF %s", ipcUtilMsgHead2Str(&msg->mHead));
  TORQ_LOG(L_DEB1, kSrc, "  mCallTicketType(%s) mVClustId(%u) mSystemId(%u) mInstId(%u) mCdrLoc(%u) mCallLogType(%u)",
           ticketText(b->mCallTicketType), b->mVClustId, b->mSystemId, b->mInstId, static_cast<xui32>(b->mCdrLoc),
           static_cast<xui32>(b->mCallLogType));
  TORQ_LOG(L_DEB1, kSrc, "  mIncomingEntIP(%.*s:%u) mOutgoingEntIP(%.*s:%u)", len(b->mIncomingEntIP.mHost.mValue),
           b->mIncomingEntIP.mHost.mValue, b->mIncomingEntIP.mPort, len(b->mOutgoingEntIP.mHost.mValue),
           b->mOutgoingEntIP.mHost.mValue, b->mOutgoingEntIP.mPort);
  TORQ_LOG(L_DEB1, kSrc, "  mCtxId(0x%lx) mCallDir(%s) mUEType(%s)", static_cast<unsigned long>(b->mCtxId),
           STR_B_bcsmDir(b->mCallDir), ueText(b->mUEType));
  TORQ_LOG(L_DEB1, kSrc, "  mRxCallingPartyNum(%.*s) mTxCallingPartyNum(%.*s) mRxCalledPartyNum(%.*s) mTxCalledPartyNum(%.*s)",
           len(b->mRxCallingPartyNum), b->mRxCallingPartyNum, len(b->mTxCallingPartyNum), b->mTxCallingPartyNum,
           len(b->mRxCalledPartyNum), b->mRxCalledPartyNum, len(b->mTxCalledPartyNum), b->mTxCalledPartyNum);
  dumpTime("mTrsTime[0]", b->mTrsTime[0]);
  dumpTime("mTrsTime[1]", b->mTrsTime[1]);
  for (int i = 0; i < 5; ++i) {
    char name[24];
    snprintf(name, sizeof(name), "mCallTime[%d]", i);
    dumpTime(name, b->mCallTime[i]);
  }
  TORQ_LOG(L_DEB1, kSrc, "  mDisconnectReason(%u) mCauseType(%s) mQ850Cause(%s) mFailCode(%s) mSipStatusCode(%d) "
           "mPCRFRejectCode(%u)",
           static_cast<xui32>(b->mDisconnectReason), STR_B_causeType(b->mCauseType), STR_B_q850Cause(b->mQ850Cause),
           STR_B_failCode(b->mFailCode), static_cast<int>(b->mSipStatusCode), b->mPCRFRejectCode);
  TORQ_LOG(L_DEB1, kSrc, "  mSIPMethod(%.*s) mSIPResponse(%u) mEvent(%.*s) mExpires(%u) mContentType(%.*s) "
           "mContentLength(%u) mContentDisposition(%.*s)",
           len(b->mSIPMethod), b->mSIPMethod, b->mSIPResponse, len(b->mEvent), b->mEvent, b->mExpires,
           len(b->mContentType), b->mContentType, b->mContentLength, len(b->mContentDisposition),
           b->mContentDisposition);
  TORQ_LOG(L_DEB1, kSrc, "  mReqUri(%.*s) mUserSessionID(%.*s) mFrom(%.*s) mTo(%.*s) mContact(%.*s) mPKTUEIP(%.*s)",
           len(b->mReqUri), b->mReqUri, len(b->mUserSessionID), b->mUserSessionID, len(b->mFrom), b->mFrom,
           len(b->mTo), b->mTo, len(b->mContact), b->mContact, len(b->mPKTUEIP), b->mPKTUEIP);
  TORQ_LOG(L_DEB1, kSrc, "  mCallingPAssertedIDNum(%u) mCalledPAssertedIDNum(%u) mPAssociatedURINum(%u) "
           "mPAccessNetworkInfo(%.*s) mAcceptContact(%.*s) mSdpMediaType(%u) mSdp(%d bytes)",
           b->mCallingPAssertedIDNum, b->mCalledPAssertedIDNum, b->mPAssociatedURINum, len(b->mPAccessNetworkInfo),
           b->mPAccessNetworkInfo, len(b->mAcceptContact), b->mAcceptContact, static_cast<xui32>(b->mSdpMediaType),
           len(b->mSdp));
  const ChargingVectorInfo& cv = b->mCvInfo;
  TORQ_LOG(L_DEB1, kSrc, "  mCvInfo mOrigIOI(%.*s) mTermIOI(%.*s) mICID(%.*s) mGCID(%.*s) mGGSN(%.*s) mCha(%.*s)",
           len(cv.mOrigIOI), cv.mOrigIOI, len(cv.mTermIOI), cv.mTermIOI, len(cv.mICID), cv.mICID, len(cv.mGCID),
           cv.mGCID, len(cv.mGGSN), cv.mGGSN, len(cv.mCha), cv.mCha);
  const ChargingFnInfo& fn = b->mChrgFnInfo;
  TORQ_LOG(L_DEB1, kSrc, "  mChrgFnInfo mActCCF(%.*s) mStdCCF(%.*s) mActECF(%.*s) mStdECF(%.*s)", len(fn.mActCCF),
           fn.mActCCF, len(fn.mStdCCF), fn.mStdCCF, len(fn.mActECF), fn.mActECF, len(fn.mStdECF), fn.mStdECF);
  TORQ_LOG(L_DEB1, kSrc, "  mAsInfoNum(%u) mTrcJob(0x%x:0x%x:%lu)", b->mAsInfoNum, b->mTrcJob.mask, b->mTrcJob.callKey,
           static_cast<unsigned long>(b->mTrcJob.callTime));
}

}  // namespace

IpcMsg* torqCdrBuf(IpcPhysicalID dest, xui32 seq, CSCF_ChargingInfo_NF** ppBody) {
  BcmMain* frame = BcmMain::sInstance;
  if (frame == nullptr || ppBody == nullptr) return nullptr;
  // Every record is built in the frame's single message buffer, so each call overwrites the
  // previous record; the caller must send it before building another.
  IpcMsg* msg = &frame->mIpcMsg;
  IpcMsgHead& h = msg->mHead;
  h.mMsgID = CSCF_nfChargingInfo;
  h.mSrcID = frame->mMyPhyID;
  h.mDestID.value = dest.value;
  h.mSeqNum = seq;
  h.mUserParm = 0;
  // The body length is always the full record size, whatever fields are filled.
  h.mBodyLen = TORQ_CDR_BODY_LEN;
  // Every field a record does not set must read as empty: the buffer is
  // shared with every other sender.
  memset(msg->mBody, 0, TORQ_CDR_BODY_LEN);
  *ppBody = reinterpret_cast<CSCF_ChargingInfo_NF*>(msg->mBody);
  return msg;
}

bool torqCdrNumber(const char* uri, char (&field)[CSCF_TEXT_LEN]) {
  // A null or empty URI gives false and leaves field untouched, which after torqCdrBuf means
  // empty.
  if (uri == nullptr || uri[0] == '\0') return false;
  return bcmUtilGetE164Num(uri, field, static_cast<xui16>(sizeof(field))) == uTrue;
}

bool torqCdrNumberAs(const char* uri, const char* doneUri, bool doneOk, const char (&done)[CSCF_TEXT_LEN],
                     char (&field)[CSCF_TEXT_LEN]) {
  // When the received number was extracted and the sent URI equals the received one, compared over
  // at most sizeof(CscfURI) characters, the finished number is copied instead of parsing again;
  // any difference makes the URI be parsed on its own.
  if (doneOk && uri != nullptr && doneUri != nullptr && strncmp(uri, doneUri, sizeof(CscfURI)) == 0) {
    memcpy(field, done, sizeof(field));
    return true;
  }
  return torqCdrNumber(uri, field);
}

void torqCdrFillCtx(CSCF_ChargingInfo_NF* b, B_CallTicketType type, const BcsmCtx& hdr, const SipAddress* inc,
                    const T_domainAddr& ogt, const BcmRelCauseInd& cause, const CscfICID& icid,
                    const CscfChrgAddr& chrg, const AS_TRC_CALL_ID* trc) {
  BcmMain* frame = BcmMain::sInstance;
  b->mCallTicketType = type;
  // The cluster and instance numbers are both derived from the context id.
  b->mVClustId = bcmUtilGetClustId(hdr.mCtxId);
  b->mInstId = bcmUtilGetInstId(hdr.mCtxId);
  // Without the frame the system id is left at 0.
  b->mSystemId = frame != nullptr ? static_cast<xui16>(frame->mSystemID) : 0;
  b->mCdrLoc = cdrLoc_P_CSCF;
  if (inc != nullptr) b->mIncomingEntIP = *inc;
  // The outgoing address is filled only when it has both an IP and a non-zero port; a failed
  // conversion leaves the field empty.
  if (ogt.mIP[0] != '\0' && ogt.mPort != 0) (void)bcmUtilDomAddr2SipAddr(&ogt, &b->mOutgoingEntIP);
  b->mCallLogType = CallLogType_Sub_Call;
  b->mCtxId = hdr.mCtxId;
  b->mCallDir = hdr.mBcsmDir;
  b->mDisconnectReason = bcmUtilGetDisconRsn(cause.mLoc1);
  b->mCauseType = cause.mType;
  b->mQ850Cause = cause.mQ850;
  b->mFailCode = cause.mFailCode;
  b->mSipStatusCode = cause.mSipStatusCode;
  // Empty ICID and charging-function addresses are skipped, so their fields stay zero from the
  // buffer reset.
  if (icid[0] != '\0') torqCdrText(b->mCvInfo.mICID, icid);
  if (chrg.mPriChrgCollFnc[0] != '\0') torqCdrText(b->mChrgFnInfo.mActCCF, chrg.mPriChrgCollFnc);
  if (chrg.mSecChrgCollFnc[0] != '\0') torqCdrText(b->mChrgFnInfo.mStdCCF, chrg.mSecChrgCollFnc);
  if (chrg.mPriEvtChrgFnc[0] != '\0') torqCdrText(b->mChrgFnInfo.mActECF, chrg.mPriEvtChrgFnc);
  if (chrg.mSecEvtChrgFnc[0] != '\0') torqCdrText(b->mChrgFnInfo.mStdECF, chrg.mSecEvtChrgFnc);
  if (trc != nullptr) b->mTrcJob = *trc;
}

Boolean torqCdrSend(const char* pfx, BcmBcsmId ctxId, IpcMsg* msg, int* pRdm) {
  // The full dump is built only when debug logging is on for the application, since it formats
  // every field.
  if ((g_logLev & L_DEB1) && (g_procMask & APP)) dump(msg);
  IpcAddrText addr;
  *pRdm = 0;
  if (ipcSend(msg, pRdm) == ipcRtn_SUCCESS) return uTrue;
  TORQ_LOG(L_INFO, kSrc,
           "%s:0x%lx) FAIL send CSCF_nfChargingInfo(0x%x size:%u) to CDRM(%s)\nTry to NOT_SPECIFIED INSTANCE ID", pfx,
           ctxId, msg->mHead.mMsgID, msg->mHead.mBodyLen, ipcUtilAddrID2Str(msg->mHead.mDestID, &addr));
  BcmMain* frame = BcmMain::sInstance;
  // The retry keeps the own host and CDRM but leaves both the instance and the relay unspecified.
  // The rewritten destination stays in the header, where the caller reads it after success.
  const IpcPhysicalID any =
      ipcPhAddr(frame->mMyIpcID.ipcid_s.mHostID, g_TorqMain.mCDRM, IPC_ADDR_NOT_SPEC, IPC_ADDR_RDM_NOT_SPEC);
  msg->mHead.mDestID.value = any.value;
  *pRdm = 0;
  if (ipcSend(msg, pRdm) == ipcRtn_SUCCESS) return uTrue;
  TORQ_LOG(L_MIN, kSrc, "%s:0x%lx) FAIL send CSCF_nfChargingInfo(0x%x size:%u) to CDRM(%s)", pfx, ctxId,
           msg->mHead.mMsgID, msg->mHead.mBodyLen, ipcUtilAddrID2Str(msg->mHead.mDestID, &addr));
  // Both sends failed; the record is lost and the caller changes nothing.
  return uFalse;
}
