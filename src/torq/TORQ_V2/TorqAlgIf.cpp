// The media ALG interface (TorqAlgIf.h).
#include "TorqAlgIf.h"

#include <cstdio>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmSipSdp.h"
#include "Ipc.h"
#include "SldMsg.h"
#include "TorqCallLib.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqMain.h"
#include "TorqQmIf.h"

namespace {

const char kSrc[] = "TorqAlgIf.cpp";

// The interface's own request numbers (one process-wide counter from 0,
// apart from the policy interface's).
xui32 sSeq = 0;

// An address word as text for the log lines.
const char* addrText(IpcAddrID addr) {
  static char sBuf[64];
  IpcVirClustID a;
  a.value = addr.value;
  snprintf(sBuf, sizeof(sBuf), "0x%08x(inst:%u blk:%u vc:%u rdm:%u)", a.value, static_cast<unsigned>(a.mInstID),
           static_cast<unsigned>(a.mBlkID), static_cast<unsigned>(a.mVirClustID), static_cast<unsigned>(a.mRdmID));
  return sBuf;
}

// A text field that need not hold its NUL (it came from another process).
template <size_t N>
int fieldLen(const char (&f)[N]) {
  return static_cast<int>(strnlen(f, N));
}

// The direction word is the gateway's: printed as the number it holds, it
// is never loaded as a B_bcsmDir, which has no value for most words.
void printBody(const char* what, const CSCF_MGCO_Ctrl* b) {
  if (!((g_logLev & L_DEB1) && (g_procMask & APP))) return;
  TORQ_LOG(L_DEB1, kSrc,
           "%s CSCF_MGCO_Ctrl mCallID(0x%lx) mCtxID(0x%lx) mOTermID(%.*s) mTTermID(%.*s) pDestAddr(0x%x) "
           "mB_bcsmAlgSdp(%u) SetRemoteSDP(%d) mBcsmDir(%d) mMyUID(0x%x) mTrcJob(0x%x:0x%x:%lu) mFailCode(%u) "
           "mFailStr(%.*s) mSDP(%.*s)",
           what, static_cast<unsigned long>(b->mCallID), static_cast<unsigned long>(b->mCtxID),
           fieldLen(b->mOTermID), b->mOTermID, fieldLen(b->mTTermID), b->mTTermID, b->pDestAddr.value,
           static_cast<xui32>(b->mB_bcsmAlgSdp), static_cast<int>(b->SetRemoteSDP), sldRawInt(b->mBcsmDir),
           b->mMyUID, b->mTrcJob.mask, b->mTrcJob.callKey, static_cast<unsigned long>(b->mTrcJob.callTime),
           static_cast<xui32>(b->mFailCode), fieldLen(b->mFailStr), b->mFailStr, fieldLen(b->mSDP), b->mSDP);
}

// Fills the head and sends. The sequence number always comes from the
// interface's counter (the argument is not used); after a successful send
// the relay channel that carried the message is kept in *dest.
Boolean torqAlgSend(xui64 ctxId, IpcMsgID msgId, IpcMsg* msg, IpcAddrID* dest, xui32 /*seqNum*/) {
  IpcMsgHead& h = msg->mHead;
  torqPeerFillAddr(&h, g_TorqMain.mMGFM, ctxId, dest);
  const xui32 seq = sSeq++;
  h.mMsgID = msgId;
  h.mSeqNum = seq;
  h.mUserParm = 0;
  h.mBodyLen = torqAlgBodyLen(msgId);
  int rdm = -1;
  if (ipcSend(msg, &rdm) != ipcRtn_SUCCESS) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL msgID(%u) seqNum(%d) send to MGFM(%s)", static_cast<unsigned long>(ctxId),
             msgId, static_cast<int>(seq), addrText(*dest));
    return uFalse;
  }
  torqQmKeepRelay(dest, rdm);
  TORQ_LOG(L_DEB3, kSrc, "callCtxId:0x%lx) OK msgID(%lu) seqNum(%d) send to MGFM(%s) OK. rdmID(%u)",
           static_cast<unsigned long>(ctxId), static_cast<unsigned long>(msgId), static_cast<int>(seq),
           addrText(*dest), static_cast<unsigned>(rdm));
  return uTrue;
}

// The common part of both requests: the cleared body of the framework's
// outgoing message with the call id and the SDP kind, sent to the call's
// gateway.
Boolean sendRq(BcmPCallCTX_* c, IpcMsgID id, B_bcsmAlgSdp kind, const char* sdp, const char* fn, const char* type) {
  TorqFnLog fl(kSrc, fn);
  if (c == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pCallCtx");
    return uFalse;
  }
  const unsigned long id64 = static_cast<unsigned long>(c->mBcsm.mCtxId);
  BcmMain* m = BcmMain::sInstance;
  if (m == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no outgoing IPC message", id64);
    return uFalse;
  }
  IpcMsg* msg = &m->mIpcMsg;
  CSCF_MGCO_Ctrl* b = reinterpret_cast<CSCF_MGCO_Ctrl*>(msg->mBody);
  memset(b, 0, sizeof(*b));
  b->mCallID = c->mBcsm.mCtxId;
  b->mB_bcsmAlgSdp = kind;
  if (sdp != nullptr) memcpy(b->mSDP, sdp, strnlen(sdp, sizeof(b->mSDP) - 1));
  printBody("[ALG MESSAGE SEND]", b);
  if (!torqAlgSend(c->mBcsm.mCtxId, id, msg, &c->mMGFMAddr, 0)) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL %s(%s)", id64, fn, type);
    return uFalse;
  }
  TORQ_LOG(L_DEB1, kSrc, "callCtxId:0x%lx) OK %s(%s)", id64, fn, type);
  return uTrue;
}

}  // namespace

xui32 torqAlgBodyLen(IpcMsgID msgId) {
  if ((msgId >= CSCF_rqMgco_CtrlTerm && msgId <= CSCF_rqMgco_Notify) ||
      (msgId >= CSCF_rsMgco_CtrlTerm && msgId <= CSCF_rsMgco_Notify))
    return sizeof(CSCF_MGCO_Ctrl);
  TORQ_LOG(L_MIN, kSrc, "unknown ALG MEESAGE(%x)", msgId);
  return 0;
}

Boolean torqAlgSndRqCtrlTerm(BcmPCallCTX_* pCallCtx, B_bcsmAlgSdp kind) {
  const char* sdp = nullptr;
  if (pCallCtx != nullptr) sdp = kind != BCSM_ALG_offersdp ? pCallCtx->mAnswerSdp : pCallCtx->mLocalSdp;
  return sendRq(pCallCtx, CSCF_rqMgco_CtrlTerm, kind, sdp, "torqAlgSndRqCtrlTerm", "CSCF_rqMgco_CtrlTermType");
}

Boolean torqAlgSndRqSubTerm(BcmPCallCTX_* pCallCtx) {
  return sendRq(pCallCtx, CSCF_rqMgco_SubTerm, BCSM_ALG_subtract, nullptr, "torqAlgSndRqSubTerm",
                "CSCF_rqMgco_SubTermType");
}

void torqAlgRecvHdlr(IpcEntity* /*entity*/, IpcConn* /*conn*/, IpcMsg* msg, void* /*userPtr*/) {
  if (msg == nullptr) return;
  const IpcMsgID id = msg->mHead.mMsgID;
  const xui32 seq = msg->mHead.mSeqNum;
  TORQ_LOG(L_DEB1, kSrc, "[ALG MESSAGE RECV] msg(0x%x) seqNum(%d)", id, static_cast<int>(seq));
  switch (id) {
    case CSCF_rsMgco_CtrlTerm:
    case CSCF_rsMgco_SubTerm:
    case CSCF_rqMgco_Audit:
    case CSCF_rqMgco_AuditCapa:
    case CSCF_rqMgco_Notify: break;
    default:
      TORQ_LOG(L_MIN, kSrc, "unexpected ALG message(0x%x)", id);
      return;
  }
  // Fields past the received bytes would be those of an earlier message.
  if (msg->mHead.mBodyLen < sizeof(CSCF_MGCO_Ctrl)) {
    TORQ_LOG(L_MIN, kSrc, "ALG message(0x%x) seqNum(%d) bodyLen(%u) shorter than its record(%zu): dropped", id,
             static_cast<int>(seq), msg->mHead.mBodyLen, sizeof(CSCF_MGCO_Ctrl));
    return;
  }
  CSCF_MGCO_Ctrl* b = reinterpret_cast<CSCF_MGCO_Ctrl*>(msg->mBody);
  printBody("[ALG MESSAGE RECV]", b);
  BcmPCallCTX_* call = nullptr;
  if (!torqFindCallCtx(b->mCallID, &call)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqFindCallCtx(ctxId:0x%lx)", static_cast<unsigned long>(b->mCallID));
    return;
  }
  const BcmBcsmId ctxId = call->mBcsm.mCtxId;
  const unsigned long id64 = static_cast<unsigned long>(ctxId);
  call->mMGFMAddr = msg->mHead.mSrcID;
  TORQ_LOG(L_DEB0, kSrc, "[ALG MESSAGE RECV] ctxId(0x%lx) bcsmType(%s) msgId(0x%x)", id64,
           STR_B_bcsmType(bcmUtilGetBcsmType(ctxId)), id);
  switch (id) {
    case CSCF_rsMgco_CtrlTerm: {
      TORQ_LOG(L_DEB3, kSrc, "callCtxId:0x%lx) CSCF_rsMgco_CtrlTerm", id64);
      // The message the call keeps for relaying.
      SipMsgId kept = 0;
      torqCallGetKeepMsg(call, &kept, nullptr);
      char sdp[CSCF_MGCO_SDP_LEN + 1];
      const size_t n = strnlen(b->mSDP, sizeof(b->mSDP));
      memcpy(sdp, b->mSDP, n);
      sdp[n] = '\0';
      if (n == 0) {
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) CSCF_rsMgco_CtrlTerm no SDP error", id64);
      } else if (!bcmSipMsgChgSdpBody(kept, sdp)) {
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL bcmSipMsgChgSdpBody(msgId:0x%lx)", id64,
                 static_cast<unsigned long>(kept));
      }
      break;
    }
    case CSCF_rsMgco_SubTerm: TORQ_LOG(L_DEB3, kSrc, "callCtxId:0x%lx) CSCF_CSCF_rsMgco_SubTerm", id64); break;
    case CSCF_rqMgco_Audit: TORQ_LOG(L_DEB3, kSrc, "callCtxId:0x%lx) CSCF_rqMgco_Audit", id64); break;
    case CSCF_rqMgco_AuditCapa: TORQ_LOG(L_DEB3, kSrc, "callCtxId:0x%lx) CSCF_rqMgco_AuditCapa", id64); break;
    default: TORQ_LOG(L_DEB3, kSrc, "callCtxId:0x%lx) CSCF_rqMgco_Notify", id64); break;
  }
  BcmMain* m = BcmMain::sInstance;
  BcmBcsm* engine = m != nullptr ? m->mBcsm[BCSM_TYPE_call] : nullptr;
  if (engine == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no state machine", id64);
    return;
  }
  BcmEvtInfo_ info;
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_Alg_Chosen;
  info.u.mAlg.mMsg = b;
  if (engine->mSetEvent(call, bcmEvtMake(ALG_EVT, id), &info)) engine->mProcPic();
}
