// Point-in-call handlers of an originating call (TorqOrigCallPic.h has the
// PIC table). Set-up: O_Null to O_SendCall; answer and release: O_Alerting
// to O_Disconnect.
#include "TorqOrigCallPic.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmMain.h"
#include "BcmProxy.h"
#include "BcmSipHdr.h"
#include "BcmSipMsg.h"
#include "BcmUtil.h"
#include "BcmUtilChrg.h"
#include "BcmUtilConv.h"
#include "CcNrcApp.h"
#include "CcOvlc.h"
#include "Ipc.h"
#include "SipCallApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "TorqAlgIf.h"
#include "TorqCallLib.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqNrcIf.h"
#include "TorqPicUtil.h"
#include "TorqQmIf.h"
#include "TorqSipMsg.h"
#include "TorqTrLib.h"
#include "TorqUtil.h"

namespace {

const char kSrc[] = "TorqOrigCallPic.cpp";
// The cause torqCallQ850OfMsg falls back to; 16 is the Q.850 value for normal call clearing.
constexpr B_q850Cause kNormalClearing = static_cast<B_q850Cause>(16);

// Only a MIN line is written: the event is otherwise ignored and the PIC stays where it is.
void sUnhandled(const BcmPCallCTX_* ctx, const BcsmEvent_* event) {
  TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) unhandled event(%s)", torqUL(ctx->mBcsm.mCtxId), STR_BcmEvtId(event->mEvtId));
}

// Release S / F / L with the legs to end, then O_Disconnect.
void sRelease(BcsmEvent_* event, BcmPCallCTX_* ctx, B_sipStatusCode status, B_failCode fc, B_causeLoc1 loc1,
              bool ueLeg, bool hopLeg) {
  // The cause is recorded before the marks. O_Disconnect's entry reads mRelTermLeg (the UE's leg,
  // where the INVITE arrived) and mRelOrigLeg (the next hop's leg) to decide which legs it ends.
  bcmSetSipNFailCause(ctx, status, fc, loc1, uFalse);
  if (ueLeg) ctx->mFlags.mRelTermLeg = 1;
  if (hopLeg) ctx->mFlags.mRelOrigLeg = 1;
  BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
}

void sLocalRelease(BcsmEvent_* event, BcmPCallCTX_* ctx, B_sipStatusCode status, B_failCode fc, bool ueLeg,
                   bool hopLeg) {
  sRelease(event, ctx, status, fc, causeLoc1_localSys, ueLeg, hopLeg);
}

// A message of the call in hand: the event's (the stack's) or the kept
// copy (the context's).
struct Msg {
  // mId 0 means "no message", and every user tests it first. mKept tells sRelay whether the
  // context owns the message (hand it on) or the stack does (copy it).
  SipMsgId mId = 0;
  SipCallId mCallId = 0;  // the leg it arrived on
  B_legType mLeg = LEG_TYPE_max;
  bool mKept = false;
};

Msg sEventMsg(BcmPCallCTX_* ctx, const BcmSipCallEvtInfo_* info) {
  Msg m;
  // A null info yields the empty Msg, which callers treat as nothing to relay.
  if (info == nullptr) return m;
  m.mId = info->mMsgId;
  m.mCallId = info->mCallId;
  m.mLeg = torqCallGetLegType(ctx, info->mCallId);
  return m;
}

Msg sKeptMsg(BcmPCallCTX_* ctx) {
  Msg m;
  torqCallGetKeepMsg(ctx, &m.mId, &m.mLeg);
  // Only a kept message on one of the two legs counts; any other leg value yields mId 0, so
  // callers see nothing held. The call id comes from the context's leg table, not from the
  // message.
  if (m.mId == 0 || (m.mLeg != LEG_TYPE_term && m.mLeg != LEG_TYPE_orig)) {
    m.mId = 0;
    return m;
  }
  m.mCallId = ctx->mLegId[m.mLeg];
  m.mKept = true;
  return m;
}

// Holds m as the context's kept message (a kept one stays as it is).
bool sHold(BcmPCallCTX_* ctx, const Msg& m) {
  // Returns true for a message that is already kept, so sAuthAndHold can hold the ALG's kept
  // answer again without a second torqCallKeepMsg.
  if (m.mKept) return true;
  return torqCallKeepMsg(ctx, m.mId, m.mLeg) == uTrue;
}

// Relays m onto the other leg. toUE: this node's Record-Route becomes the
// UE-side one and the P-headers go first. A kept message is handed on (or
// deleted when the relay fails) and forgotten; of an event's message a copy
// goes.
bool sRelay(BcmPCallCTX_* ctx, const Msg& m, Boolean isInitINVITE, bool toUE) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  // Without a message or an arrival leg there is nothing to relay; the caller sees false and
  // decides whether to release.
  if (m.mId == 0 || m.mCallId == 0) return false;
  SipMsgId out = m.mId;
  // An event's message belongs to the stack, so a copy is relayed and the original is left alone;
  // the copy is deleted below if the proxy refuses it.
  if (!m.mKept) {
    out = 0;
    const SipRtn rtn = sipMsgCopy(m.mId, &out);
    if (rtn != sipRtn_OK || out == 0) {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgCopy(msgId:0x%lx) rtn(%s)", id, torqUL(m.mId),
               STR_SipRtn(rtn));
      return false;
    }
  }
  if (toUE) {
    // The rewrite happens only once mRR4UE has been built in sSendInvite. A failed rewrite is
    // logged and the relay still goes on.
    if (ctx->mRR4UE[0] != '\0' && torqUtilChgRecordRoute(&ctx->mBcsm, out, ctx->mRR4UE) != uTrue)
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqUtilChgRecordRoute", id);
    torqUtilRemovePHdr(out);
  }
  const Boolean ok = torqCallProxy(ctx, m.mCallId, out, isInitINVITE);
  if (m.mKept)
    torqCallClrKeepMsg(ctx, ok ? uFalse : uTrue);
  else if (ok != uTrue)
    sipMsgDelete(out);
  return ok == uTrue;
}

// The SDP of msgId into buff (emptied when it has none). uTrue when it has
// one.
bool sSdp(SipMsgId msgId, char* buff, xui32 size) {
  xui32 len = 0;
  // An SDP of length 0 counts as none and also clears buff, so a caller can test buff[0] later.
  if (msgId == 0 || pcscfSipMsgGetSdpBody(msgId, buff, size, &len) != uTrue || len == 0) {
    buff[0] = '\0';
    return false;
  }
  return true;
}

// Truncates src to size-1 characters and always terminates. For example, size 4 and "abcdef" give
// "abc".
void sCopyText(char* dst, size_t size, const char* src) { snprintf(dst, size, "%.*s", static_cast<int>(size - 1), src); }

// Sends the media authorisation of the call with the answer from owner
// (1: the next hop's, 0: the UE's) and starts the policy timer. The flow
// variant when the UE gave flows and allowFlow. uFalse (logged) when QoS is
// off or the send fails.
bool sSendAuth(BcmPCallCTX_* ctx, xui32 owner, bool allowFlow) {
  // With QoS off this returns false without sending or logging, so callers relay the message at
  // once.
  if (bcmUtilIsUseQOS() != uTrue) return false;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  // The flow variant uses the LO audio addresses taken from the INVITE's flow information in
  // O_Null; otherwise the packet UE addresses of both ends are used.
  if (allowFlow && ctx->mFlags.mFlowHeader) {
    if (torqQmSndRqSbiAuth_LO(ctx, ctx->mLoLocalAudioIP, ctx->mLoRemoteAudioIP, owner, uFalse) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSndRqSbiAuth_LO", id);
      return false;
    }
  } else if (torqQmSndRqSbiAuth(ctx, ctx->mPKTUEIP, ctx->mRmtPKTUEIP, owner, uFalse) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSndRqSbiAuth", id);
    return false;
  }
  // The timer is armed only after a successful send. When it expires (bcmTimerEvtId_RxQuery), the
  // held message is released as an answer would release it, but without applying anything.
  bcmBcsmSetTimer(ctx, BCSM_TIMER_RxQuery, nullptr);
  return true;
}

// sSendAuth, then m held for the answer. uFalse: nothing is held, m goes on
// now.
bool sAuthAndHold(BcmPCallCTX_* ctx, const Msg& m, xui32 owner, bool allowFlow) {
  if (!sSendAuth(ctx, owner, allowFlow)) return false;
  // If the message cannot be kept, the request is already out, so only the timer is cancelled. A
  // later answer then finds nothing held, because sKeptMsg gives mId 0.
  if (sHold(ctx, m)) return true;
  TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) torqCallKeepMsg(msgId:0x%lx)", torqUL(ctx->mBcsm.mCtxId), torqUL(m.mId));
  bcmBcsmCancelTimer(ctx, BCSM_TIMER_RxQuery);
  return false;
}

// The far end's UE IP, set once.
void sTakeRmtUEIP(BcmPCallCTX_* ctx, SipMsgId msgId) {
  // Only the first message that carries the far end's UE IP sets it; later 183 or 2xx answers do
  // not overwrite it.
  if (ctx->mRmtPKTUEIP[0] == '\0' && msgId != 0) bcmSipMsgGetUEIP(msgId, ctx->mRmtPKTUEIP, sizeof(ctx->mRmtPKTUEIP));
}

// Applies a policy authorisation answer. uFalse only when an SBI answer
// fails to apply (the call is then released).
bool sApplyAuthAnswer(BcmPCallCTX_* ctx, const BcsmEvent_* event) {
  // The timer is cancelled first, so an expiry cannot also release the held message.
  bcmBcsmCancelTimer(ctx, BCSM_TIMER_RxQuery);
  const BcmQmEvtInfo_* qm = torqPicQmInfo(event);
  const auto* rs = qm != nullptr ? static_cast<const CSCF_rsSbiAuthStruct*>(qm->mMsg) : nullptr;
  // A set mIndAscUri means the SBI (PCF) path. A failed apply releases the call only there; with
  // Rx, a failure returns true and the call goes on.
  const Boolean isPCF = ctx->mIndAscUri[0] != '\0' ? uTrue : uFalse;
  if (torqQmProcRsSbiAuth(ctx, rs, isPCF) == uTrue) return true;
  TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmProcRsSbiAuth()", torqUL(ctx->mBcsm.mCtxId));
  return isPCF != uTrue;
}

// An abort or release request of the policy block, in O_Alerting and
// O_Active. uTrue when the call goes to O_Disconnect.
bool sPolicyRequest(BcsmEvent_* event, BcmPCallCTX_* ctx, bool isRelease, bool skipAnswerForReg) {
  const BcmQmEvtInfo_* qm = torqPicQmInfo(event);
  // seq is 0 when the event carries no policy info, and the answer still goes out with it.
  const xui32 seq = qm != nullptr ? qm->mSeqNum : 0;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  // When nothing is authorised, the request gets the unknown-session-id result and the call stays
  // in its PIC (false).
  if (!ctx->mFlags.mQmAuthed) {
    if (!torqCallAnswerQmRequest(ctx, event->mEvtId, cscfRxRC_DRX_DIAMETER_UNKNOWN_SESSION_ID, seq))
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL answer(%s)", id, STR_BcmEvtId(event->mEvtId));
    return false;
  }
  const bool forReg = qm != nullptr && qm->isCallforReg == uTrue;
  // skipAnswerForReg is true only for O_Active's release case. A release request for a call tied
  // to a registration (isCallforReg) then gets no answer here.
  if (!(skipAnswerForReg && forReg) &&
      !torqCallAnswerQmRequest(ctx, event->mEvtId, cscfRxRC_DRX_DIAMETER_SUCCESS, seq))
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL answer(%s)", id, STR_BcmEvtId(event->mEvtId));
  // Cases: an O_Alerting release clears mQmAuthed, so O_Disconnect sends no session termination.
  // An O_Active release keeps it, so O_Disconnect sends one. An abort in either PIC sets
  // mInitRelCall.
  if (isRelease && !skipAnswerForReg) ctx->mFlags.mQmAuthed = 0;  // O_Alerting: the session is gone
  if (!isRelease) ctx->mFlags.mInitRelCall = 1;
  // Both legs get 503 with location qos; the fail code comes from the abort cause the policy side
  // stored.
  sRelease(event, ctx, SC_503_Service_Unavailable, torqQmReleaseCode(ctx->mRxAbortCause), causeLoc1_qos, true, true);
  return true;
}

// The Rx and SBI forms of each request are treated alike; only the answer sender differs
// (torqCallAnswerQmRequest).
bool sIsAbort(BcmEvtId e) { return e == bcmQmEvtId_rqRxAbortSession || e == bcmQmEvtId_rqSbiAbortSession; }
bool sIsPolicyRelease(BcmEvtId e) {
  return e == bcmQmEvtId_rqRxReleaseSession || e == bcmQmEvtId_rqSbiReleaseSession;
}

// The UE's CANCEL: its Reason's cause with location 1 cgUser.
void sCanceled(BcsmEvent_* event, BcmPCallCTX_* ctx, const BcmSipCallEvtInfo_* info) {
  // The cause comes from the CANCEL's Reason, or 16 when it has none. O_Abandon's entry then
  // cancels the next hop.
  bcmSetQ850Cause(ctx, torqCallQ850OfMsg(info != nullptr ? info->mMsgId : 0), causeLoc1_cgUser, uFalse);
  BcmBcsm::mProcNext(event, BCSM_PIC_O_Abandon);
}

// The ALG step for a 183 or 2xx of the next hop: its SDP goes to the media
// gateway and m is held for the answer. uFalse releases the call (no SDP,
// not sent).
bool sAlgAnswer(BcsmEvent_* event, BcmPCallCTX_* ctx, const Msg& m, bool is183) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  // Order: SDP into mAnswerSdp, then the ALG request, then the keep. Any failure falls through to
  // a 500 release of the UE's leg only. mIsAlg183 later decides whether rsCtrlTerm leads to
  // O_Alerting or O_Active.
  if (!sSdp(m.mId, ctx->mAnswerSdp, sizeof(ctx->mAnswerSdp))) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL pcscfSipMsgGetSdpBody()", id);
  } else if (torqAlgSndRqCtrlTerm(ctx, BCSM_ALG_answersdp) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqAlgSndRqCtrlTerm()", id);
  } else if (!sHold(ctx, m)) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) torqCallKeepMsg(msgId:0x%lx)", id, torqUL(m.mId));
  } else {
    bcmBcsmSetTimer(ctx, BCSM_TIMER_AlgQeury, nullptr);
    ctx->mFlags.mIsAlg183 = is183 ? 1 : 0;
    return true;
  }
  sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_routing_fail, true, false);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers both directions use.

B_q850Cause torqCallQ850OfMsg(SipMsgId msgId) {
  B_q850Cause q = CS_UNDEFINED_CAUSE;
  // Example: a message whose Reason carries cause 17 gives 17; no message, no cause or
  // CS_UNDEFINED_CAUSE give 16.
  if (msgId == 0 || bcmSipMsgGetQ850Cause(msgId, &q) != uTrue || q == CS_UNDEFINED_CAUSE) return kNormalClearing;
  return q;
}

void torqCallSetRejectCause(BcmPCallCTX_* pCallCtx, SipMsgId msgId, xui16 statusCode, B_legType leg) {
  if (pCallCtx == nullptr) return;
  B_q850Cause q = CS_UNDEFINED_CAUSE;
  const B_sipStatusCode status = static_cast<B_sipStatusCode>(statusCode);
  // A cause in the message is recorded with location called user. Otherwise a cause is derived
  // from the status and the leg it came on.
  if (msgId != 0 && bcmSipMsgGetQ850Cause(msgId, &q) == uTrue && q != CS_UNDEFINED_CAUSE)
    bcmSetSipNQ850Cause(pCallCtx, status, q, causeLoc1_cdUser, uFalse);
  else
    bcmSetSipRelCause(pCallCtx, status, leg, uFalse);
}

Boolean torqCallAnswerQmRequest(BcmPCallCTX_* pCallCtx, BcmEvtId bcmEvtId, CscfRxResultCode resultCode,
                                xui32 seqNum) {
  if (pCallCtx == nullptr) return uFalse;
  // Each of the four policy requests maps to its own answer sender. Any other event gives uFalse,
  // which callers log.
  switch (bcmEvtId) {
    case bcmQmEvtId_rqRxAbortSession:
      return torqQmSndRsAbortSess(pCallCtx, resultCode, seqNum);
    case bcmQmEvtId_rqSbiAbortSession:
      return torqQmSndRsSbiAbortSess(pCallCtx, resultCode, seqNum);
    case bcmQmEvtId_rqRxReleaseSession:
      return torqQmSndRsRelSess(pCallCtx, resultCode, seqNum);
    case bcmQmEvtId_rqSbiReleaseSession:
      return torqQmSndRsSbiRelSess(pCallCtx, resultCode, seqNum);
    default:
      return uFalse;
  }
}

void torqCallTakeAnswerSdp(BcmPCallCTX_* pCallCtx, const char* sdp) {
  sCopyText(pCallCtx->mAnswerSdp, sizeof(pCallCtx->mAnswerSdp), sdp);
  // Taking an answer closes the offer/answer exchange, so mRecvOffer goes back to 0.
  pCallCtx->mFlags.mRecvOffer = 0;
}

void torqCallTakeEarlySdp(BcmPCallCTX_* pCallCtx, const char* sdp) {
  // Early SDPs alternate. The first one only opens an offer (mRecvOffer 1); the next is taken as
  // the answer and closes it. For example, an UPDATE with SDP opens the offer and its 2xx with SDP
  // answers it.
  if (pCallCtx->mFlags.mRecvOffer)
    torqCallTakeAnswerSdp(pCallCtx, sdp);
  else
    pCallCtx->mFlags.mRecvOffer = 1;
}

// ---------------------------------------------------------------------------
// Routing.

Boolean torqNrcSndRqTran(BcmPCallCTX_* pCallCtx) {
  TorqFnLog fl(kSrc, "torqNrcSndRqTran");
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return uFalse;
  }
  const unsigned long id = torqUL(pCallCtx->mBcsm.mCtxId);
  BcmMain* frame = BcmMain::sInstance;
  if (frame == nullptr || g_IpcMsg == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) %s is NULL", id, frame == nullptr ? "BcmMain" : "g_IpcMsg");
    return uFalse;
  }
  // The request is built in place in g_IpcMsg's body, zeroed first. nrcAppSend is given no body
  // pointer, only the length of CSCF_rqTran.
  CSCF_Tran_RQ* rq = reinterpret_cast<CSCF_Tran_RQ*>(g_IpcMsg->mBody);
  memset(static_cast<void*>(rq), 0, sizeof(*rq));
  // The context id travels as mCallID; torqNrcRecvHdlr routes the answer back to this context by
  // it.
  rq->mCallID = pCallCtx->mBcsm.mCtxId;
  rq->mSysType = frame->mSysType;
  rq->mBcsmDir = pCallCtx->mBcsm.mBcsmDir;
  rq->mNrcReq = NrcReq_p_routing;
  (void)bcmUtilUri2Addr(&pCallCtx->mReqURI, &rq->mCdAddr);
  (void)bcmUtilUri2Addr(&pCallCtx->mCalledURI, &rq->mToAddr);
  (void)bcmUtilUri2Addr(&pCallCtx->mCallingURI, &rq->mCgAddr);
  const SipMsgId inv = pCallCtx->mSipEvt.mSipMsgId;
  (void)bcmSipMsgGetPAssertedService(inv, sizeof(rq->mPAssertedService), rq->mPAssertedService);
  (void)bcmSipMsgStartLineGetEXT(inv, "rn", sizeof(rq->mRoutingNum), rq->mRoutingNum);
  TORQ_LOG(L_DEB1, kSrc, "torqNrcSndRqTran (mRoutingNum = %s)", rq->mRoutingNum);
  const size_t rteLen = strnlen(pCallCtx->mServiceRte, sizeof(pCallCtx->mServiceRte));
  // A Service-Route that does not parse stops the request before it is sent; the caller then
  // releases with 500.
  if (rteLen > 0 && torqNrcSetServiceRoute(rq, pCallCtx->mServiceRte, rteLen, id) != uTrue) return uFalse;
  // A missing top Via domain is only logged, and the request still goes out.
  if (bcmSipMsgGetViaDomain(inv, &rq->mIncAddr) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) get Top Via Domain(%lx) fail", id, torqUL(inv));
  if (nrcAppSend(CSCF_rqTran, static_cast<int>(bcmUtilGetNrcMsgLen(CSCF_rqTran)), nullptr) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) FAIL nrcAppSend(CSCF_rqTran)", id);
    return uFalse;
  }
  rq->mPutMsg();
  return uTrue;
}

Boolean torqNrcProcRsTran(BcmPCallCTX_* pCallCtx, const CSCF_Tran_RS* pRsTranMsg) {
  TorqFnLog fl(kSrc, "torqNrcProcRsTran");
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return uFalse;
  }
  if (pRsTranMsg == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pRsTranMsg");
    return uFalse;
  }
  const unsigned long id = torqUL(pCallCtx->mBcsm.mCtxId);
  const CSCF_Tran_RS& rs = *pRsTranMsg;
  switch (rs.mTodoNrc) {
    case TodoNrc_fail:
      TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) NRC RESULT FAILURE", id);
      if (rs.mFailCode != FC_none) bcmSetFailCause4Nrc(pCallCtx, rs.mFailCode, uFalse);
      return uFalse;
    case TodoNrc_routeTo: {
      // The answer comes from another process: its texts are bounded here.
      const T_domainAddr& ogt = rs.mOgtAddr;
      const int ipLen = static_cast<int>(strnlen(ogt.mIP, sizeof(ogt.mIP)));
      // An empty next-hop IP rejects the answer before anything is copied, so the context keeps no
      // half-applied route.
      if (ipLen == 0) {
        TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) INVALID OUTGOING ADDRESS(%.*s/%d)", id, ipLen, ogt.mIP,
                 static_cast<int>(ogt.mPort));
        return uFalse;
      }
      BcmPNrcRslt& r = pCallCtx->mNrcRslt;
      r.mEmergencyCallFlag = rs.mEmergencyCallFlag;
      r.mRoamingCallFlag = rs.mRoamingCallFlag;
      r.mChgFlag = rs.mChgFlag;
      r.mChgToFlag = rs.mChgToFlag;
      r.mChgCgFlag = rs.mChgCgFlag;
      r.mChgCdAddr = rs.mChgCdAddr;
      r.mChgToAddr = rs.mChgToAddr;
      r.mChgCgAddr = rs.mChgCgAddr;
      // mIsNrcQuery marks a usable route; sSendInvite refuses to send the INVITE without it.
      pCallCtx->mFlags.mIsNrcQuery = 1;
      TORQ_LOG(L_DEB1, kSrc, "ctxId:0x%lx) NEXT HOP INFORMATION(%.*s/%d)", id, ipLen, ogt.mIP,
               static_cast<int>(ogt.mPort));
      pCallCtx->mIncAddr = rs.mIncAddr;
      pCallCtx->mOgtAddr = ogt;
      pCallCtx->mTrfAddr = rs.mTrfAddr;
      pCallCtx->mNeedToReport_mIncAddr = rs.mNeedToReport_mIncAddr;
      pCallCtx->mNeedToReport_mOgtAddr = rs.mNeedToReport_mOgtAddr;
      // The texts end inside their arrays whatever the other process sent. For example, a full mIP
      // with no terminator has its last byte set to 0.
      for (T_domainAddr* a : {&pCallCtx->mIncAddr, &pCallCtx->mOgtAddr, &pCallCtx->mTrfAddr}) {
        a->mIP[sizeof(a->mIP) - 1] = '\0';
        a->mDomain[sizeof(a->mDomain) - 1] = '\0';
      }
      return uTrue;
    }
    default:
      TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) UNKNOWN NRC RESULT", id);
      return uFalse;
  }
}

// ---------------------------------------------------------------------------
// Set-up.

void torqCall_O_Null(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqCall_O_Null");
  BcmPCallCTX_* ctx = torqPicCtx<BcmPCallCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  BcmBcsm::mIsBasicTransition(event);
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const BcmSipCallEvtInfo_* info = torqPicSipCallInfo(event);
  // Anything other than an Initiated event with a message ends at once in O_Disconnect with a
  // temporary-failure cause. The UE's leg is marked, and its call id is recorded first when still
  // unknown, so the leg can be ended.
  if (event->mEvtId != bcmCallEvtId_Initiated || info == nullptr || info->mMsgId == 0) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) invalid BCM Event(%s)", id, STR_BcmEvtId(event->mEvtId));
    ctx->mFlags.mRelTermLeg = 1;
    if (ctx->mLegId[LEG_TYPE_term] == 0 && info != nullptr) ctx->mLegId[LEG_TYPE_term] = info->mCallId;
    bcmSetFailCause(ctx, FC_temp_fail, causeLoc1_abnCall, uFalse);
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return;
  }
  const SipMsgId inv = info->mMsgId;
  // 1.-2.
  ctx->mLegId[LEG_TYPE_term] = info->mCallId;
  // The attempt time and the ATTEMPT record come before any check that can refuse, so refused
  // calls have a record too.
  torqCallSetTime(ctx, sipCallTimeId_Attempt);
  torqCallSendCDR(ctx, CallTicketType_ATTEMPT, inv);
  // 3. Session interval.
  Boolean tooBrief = uFalse;
  // 422 when the session interval is too brief. A failed check is ignored and the call goes on.
  if (sipCallCheckSessExpires(info->mCallId, inv, &tooBrief) == sipRtn_OK && tooBrief == uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) session interval too brief", id);
    sLocalRelease(event, ctx, static_cast<B_sipStatusCode>(422), FC_protocol_error_unspecified, true, false);
    return;
  }
  // 4.-5.
  torqMsgDelTopMostRte(inv);
  bcmSipMsgGetUEIP(inv, ctx->mPKTUEIP, sizeof(ctx->mPKTUEIP));
  // 6. The UE's media flows, audio, video, application.
  ctx->mLoLocalVideoIP[0] = ctx->mLoRemoteVideoIP[0] = '\0';
  ctx->mLoLocalAppIP[0] = ctx->mLoRemoteAppIP[0] = '\0';
  ctx->mFlags.mFlowHeader = 0;
  struct Medium {
    BCM_UEValTypePrm mPrm;
    char* mLoc;
    char* mRmt;
    xui32* mLocPort;
    xui32* mRmtPort;
  } media[] = {
      {BCM_maudio, ctx->mLoLocalAudioIP, ctx->mLoRemoteAudioIP, &ctx->mLoLocalAudioPort, &ctx->mLoRmtAudioPort},
      {BCM_mvideo, ctx->mLoLocalVideoIP, ctx->mLoRemoteVideoIP, &ctx->mLoLocalVideoPort, &ctx->mLoRmtVideoPort},
      {BCM_mapplication, ctx->mLoLocalAppIP, ctx->mLoRemoteAppIP, &ctx->mLoLocalAppPort, &ctx->mLoRmtAppPort},
  };
  for (const Medium& md : media) {
    CscfURI msrc;
    CscfURI locPort;
    CscfURI msrcPort;
    CscfURI rmtPort;
    msrc[0] = locPort[0] = msrcPort[0] = rmtPort[0] = '\0';
    if (pcscfSipMsgGetLOUEIP(inv, md.mLoc, msrc, md.mRmt, &locPort, &msrcPort, &rmtPort, md.mPrm) != uTrue) continue;
    *md.mLocPort = static_cast<xui32>(atol(locPort));
    *md.mRmtPort = static_cast<xui32>(atol(rmtPort));
    ctx->mFlags.mFlowHeader = 1;
    ctx->mFlags.mlsFlowInfoLocal = 1;
    ctx->mFlags.mlsFlowInfoRemote = 1;
    if (md.mPrm == BCM_maudio) {
      ctx->mFlags.mlsFlowInfoLocalAudio = 1;
      ctx->mFlags.mlsFlowInfoRemoteAudio = 1;
    } else if (md.mPrm == BCM_mvideo) {
      ctx->mFlags.mlsFlowInfoLocalVideo = 1;
      ctx->mFlags.mlsFlowInfoRemoteVideo = 1;
    } else {
      ctx->mFlags.mIsFlowInfoLocalApplication = 1;
      ctx->mFlags.mIsFlowInfoRemoteApplication = 1;
    }
  }
  // 7.-8.
  bcmSipMsgGetUAInfo(inv, ctx->mCgUAInfo, sizeof(ctx->mCgUAInfo));
  xui32 n = 0;
  // Precondition is noted only when Supported lists both "Precondition" and "100rel". n is written
  // but not read.
  if (torqUtilGetOptionTagInHeader(inv, "Supported", "Precondition", &n) == uTrue &&
      torqUtilGetOptionTagInHeader(inv, "Supported", "100rel", &n) == uTrue)
    ctx->mFlags.mIsPrecondition = 1;
  torqUtilGetPPreferredSVC(inv, ctx->mPPreferredSVC, sizeof(ctx->mPPreferredSVC));
  torqUtilGetResourcePriority(inv, ctx->mResoursePriority, sizeof(ctx->mResoursePriority));
  torqUtilGetPPAccessNetworkInfo(inv, ctx->mPAccessNetworkInfo, sizeof(ctx->mPAccessNetworkInfo));
  // 9.
  if (torqCallKeepMsg(ctx, inv, LEG_TYPE_term) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) torqCallKeepMsg(msgId:0x%lx)", id, torqUL(inv));
    sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_temp_fail, true, false);
    return;
  }
  BcmBcsm::mProcNext(event, BCSM_PIC_O_AuthAttempt);
}

namespace {

// The binding found for the caller: its private id and UE IP.
void sTakeBinding(BcmPCallCTX_* ctx, BcmBcsmId bindId) {
  ctx->mUserBindId = bindId;
  ctx->mFlags.mIsAuthUser = 1;
  BcmPBindCTX_* b = nullptr;
  if (torqFindBindCtx(bindId, &b) != uTrue || b == nullptr) return;
  if (b->mPrid[0] != '\0') sCopyText(ctx->mSubsId, sizeof(ctx->mSubsId), b->mPrid);
  if (ctx->mPKTUEIP[0] == '\0') sCopyText(ctx->mPKTUEIP, sizeof(ctx->mPKTUEIP), b->mPKTUEIP);
}

void sMarkPBX(BcmPCallCTX_* ctx) {
  TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) Incoming call from IP-PBX(bindId:x0%lx)", torqUL(ctx->mBcsm.mCtxId),
           torqUL(ctx->mUserBindId));
  ctx->mFlags.mIsPBXCall = 1;
  if (ctx->mVDN[0] == '\0') sCopyText(ctx->mVDN, sizeof(ctx->mVDN), ctx->mAssertedUser);
}

}  // namespace

void torqCall_O_AuthAttempt(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqCall_O_AuthAttempt");
  BcmPCallCTX_* ctx = torqPicCtx<BcmPCallCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  BcmBcsm::mIsBasicTransition(event);
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const SipMsgId inv = ctx->mSipEvt.mSipMsgId;
  const BcmSipCallEvtInfo_* info = torqPicSipCallInfo(event);
  // The packet source is the event's transport remote address, or the address stored at the start
  // of the call when the event has none.
  SipAddress* src = info != nullptr && info->mTpInfo != nullptr ? &info->mTpInfo->mRemoteAddr : &ctx->mInitRmtAddr;
  const xui8 clust = static_cast<xui8>(bcmUtilGetClustId(ctx->mBcsm.mCtxId));
  // Both ways of failing to find an asserted user end here with 403, releasing the UE's leg only.
  auto refuse = [&]() {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqUtilGetAssertedUser()", id);
    sLocalRelease(event, ctx, SC_403_Forbidden, FC_call_reject, true, false);
  };
  // 1. Identified by IP association.
  if (torqUtilUesIPAssoc() == uTrue) {
    BcmPIPAssocInfo_* assoc = nullptr;
    if (torqUtilGetAssertedUserByIPAssoc(inv, ctx->mBcsm.mBcsmDir, clust, src, ctx->mAssertedUser, &assoc) != uTrue)
      return refuse();
    // A found association with no VDN goes straight to number analysis; PBX marking applies only
    // with a binding. Without an association, or with a VDN set, step 3 runs.
    if (assoc != nullptr && ctx->mVDN[0] == '\0') {
      if (assoc->mBindId != 0) {
        sTakeBinding(ctx, assoc->mBindId);
        if (torqUtilIsPBX(assoc->mBindId) == uTrue) sMarkPBX(ctx);
      }
      BcmBcsm::mProcNext(event, BCSM_PIC_O_AnalyzeNumber);
      return;
    }
  } else if (torqUtilGetAssertedUser(inv, ctx->mBcsm.mBcsmDir, ctx->mAssertedUser) != uTrue) {
    // 2.
    return refuse();
  }
  // 3. By public user id and packet source.
  const char* puid = ctx->mVDN[0] != '\0' ? ctx->mVDN : ctx->mAssertedUser;
  BcmBcsmId bindId = 0;
  if (torqUtilIdentifyUser(puid, clust, &bindId, src) == uTrue && bindId != 0) {
    sTakeBinding(ctx, bindId);
    BcmPBindCTX_* b = nullptr;
    // The binding records this call's context id in mCallBcsm.
    if (torqFindBindCtx(bindId, &b) == uTrue && b != nullptr) b->mCallBcsm = ctx->mBcsm.mCtxId;
  } else {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqUtilIdentifyUser(puid:%s)", id, puid);
  }
  // 4.-6.
  if (ctx->mUserBindId == 0) {
    BcmBcsm::mProcNext(event, BCSM_PIC_O_AnalyzeNumber);
    return;
  }
  // PBX bindings skip the originating-request check, and the public id becomes the VDN when none
  // was set.
  if (torqUtilIsPBX(ctx->mUserBindId) == uTrue) {
    sMarkPBX(ctx);
    if (ctx->mVDN[0] == '\0') sCopyText(ctx->mVDN, sizeof(ctx->mVDN), puid);
    BcmBcsm::mProcNext(event, BCSM_PIC_O_AnalyzeNumber);
    return;
  }
  if (torqUtilCheckOrigReqByUE(ctx->mUserBindId, inv) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqUtilCheckOrigReqByUE", id);
    sLocalRelease(event, ctx, SC_403_Forbidden, FC_call_reject, true, false);
    return;
  }
  BcmBcsm::mProcNext(event, BCSM_PIC_O_AnalyzeNumber);
}

void torqCall_O_AnalyzeNumber(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqCall_O_AnalyzeNumber");
  BcmPCallCTX_* ctx = torqPicCtx<BcmPCallCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  // The entry only passes on to O_SelectRoute; any other event here is unhandled.
  if (BcmBcsm::mIsBasicTransition(event)) {
    BcmBcsm::mProcNext(event, BCSM_PIC_O_SelectRoute);
    return;
  }
  sUnhandled(ctx, event);
}

namespace {

// After the routing answer: admission, then the ALG on the offer.
void sAfterRoute(BcsmEvent_* event, BcmPCallCTX_* ctx) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  // The emergency flag from the routing answer skips both the authorisation check and the overload
  // check.
  const bool emergency = ctx->mNrcRslt.mEmergencyCallFlag == uTrue;
  if (!ctx->mFlags.mIsAuthUser && !emergency) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) user authorization failure", id);
    sLocalRelease(event, ctx, SC_403_Forbidden, FC_calling_barring, true, false);
    return;
  }
  // The CPU-grade gap is asked only when the rate gap admits.
  if (!emergency && bcmUtilCheckOVLC() == uTrue && (ccCallGap_INVITE() != uTrue || ccCpuGap_INVITE() != uTrue)) {
    TORQ_LOG(L_CRIT, kSrc, "callCtxId:0x%lx) FAIL ccCallGap_INVITE()", id);
    sLocalRelease(event, ctx, SC_503_Service_Unavailable, FC_overload_st, true, false);
    return;
  }
  if (bcmUtilIsUseALG() != uTrue) {
    BcmBcsm::mProcNext(event, BCSM_PIC_O_SendCall);
    return;
  }
  TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) ALG start()", id);
  // An INVITE without SDP skips the ALG. mIsAlgQuery 0 keeps later answers away from it.
  if (!sSdp(ctx->mSipEvt.mSipMsgId, ctx->mLocalSdp, sizeof(ctx->mLocalSdp))) {
    TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) get SDP fail, continue call flow", id);
    ctx->mFlags.mIsAlgQuery = 0;
    BcmBcsm::mProcNext(event, BCSM_PIC_O_SendCall);
    return;
  }
  // The flag is set before the request and steers answer handling in O_SendCall and O_Alerting,
  // plus the ALG stop in O_Disconnect.
  ctx->mFlags.mIsAlgQuery = 1;
  if (torqAlgSndRqCtrlTerm(ctx, BCSM_ALG_offersdp) == uTrue) {
    // The call waits in O_SelectRoute. rsCtrlTerm or the timer both lead to O_SendCall; the timer
    // also clears mIsAlgQuery.
    bcmBcsmSetTimer(ctx, BCSM_TIMER_AlgQeury, nullptr);
    return;
  }
  TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqAlgSndRqCtrlTerm()", id);
  ctx->mFlags.mIsAlgQuery = 0;
  sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_routing_fail, true, false);
}

}  // namespace

void torqCall_O_SelectRoute(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqCall_O_SelectRoute");
  BcmPCallCTX_* ctx = torqPicCtx<BcmPCallCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  if (BcmBcsm::mIsBasicTransition(event)) {
    // A PBX call looks up its Service-Route by the VDN.
    const char* puid = ctx->mFlags.mIsPBXCall ? ctx->mVDN : ctx->mAssertedUser;
    ctx->mServiceRte[0] = '\0';
    // On a failed lookup mServiceRte stays empty, so the request carries no Service-Route.
    if (torqUtilGetServiceRte(puid, static_cast<xui8>(bcmUtilGetClustId(ctx->mBcsm.mCtxId)), ctx->mServiceRte) != uTrue)
      ctx->mServiceRte[0] = '\0';
    if (torqNrcSndRqTran(ctx) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqNrcSndRqTran()", id);
      sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_routing_fail, true, false);
      return;
    }
    // The answer is awaited in this PIC; if the timer expires, the call is released with 500
    // below.
    bcmBcsmSetTimer(ctx, BCSM_TIMER_NrcQeury, nullptr);
    return;
  }
  switch (event->mEvtId) {
    case bcmNrcEvtId_rsTran: {
      // The timer is cancelled before the answer is parsed, so a failure below leaves no timer
      // running.
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_NrcQeury);
      const CSCF_Tran_RS* rs = nullptr;
      // rs stays null unless the event carries routing info; torqNrcProcRsTran rejects null.
      if (event->mEvtInfo != nullptr && event->mEvtInfo->mChosen == bcmEvtInfo_Nrc_Chosen)
        rs = static_cast<const CSCF_Tran_RS*>(event->mEvtInfo->u.mNrc.mMsg);
      if (torqNrcProcRsTran(ctx, rs) != uTrue) {
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL bcmNrcProcRsTran()", id);
        sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_no_route_to_transit_network, true, false);
        return;
      }
      sAfterRoute(event, ctx);
      return;
    }
    case bcmTimerEvtId_NrcQuery:
      sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_routing_fail, true, false);
      return;
    case bcmCallEvtId_Canceled:
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_Unspecfied);
      sCanceled(event, ctx, torqPicSipCallInfo(event));
      return;
    case bcmAlgEvtId_rsCtrlTerm:
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_AlgQeury);
      TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) ALG bcmAlgEvtId_rsCtrlTerm rcv", id);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_SendCall);
      return;
    case bcmTimerEvtId_AlgQuery:
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) bcmTimerEvtId_AlgQuery continue call flow", id);
      ctx->mFlags.mIsAlgQuery = 0;
      BcmBcsm::mProcNext(event, BCSM_PIC_O_SendCall);
      return;
    default:
      sUnhandled(ctx, event);
      return;
  }
}

namespace {

// The INVITE towards the next hop: headers rewritten, then the new leg.
void sSendInvite(BcsmEvent_* event, BcmPCallCTX_* ctx) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const SipMsgId inv = ctx->mSipEvt.mSipMsgId;
  const T_domainAddr& hop = ctx->mOgtAddr;
  TORQ_LOG(L_INFO, kSrc, "<Orgt Addr sip:%s:%d;lr> ipVer = %d", hop.mIP, static_cast<int>(hop.mPort),
           static_cast<int>(hop.mIPVer));
  // mIsNrcQuery is set only by a routeTo answer; without it there is no next hop to send to.
  if (inv == 0 || !ctx->mFlags.mIsNrcQuery) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no INVITE or next hop", id);
    sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_temp_fail, true, false);
    return;
  }
  // 2. Record-Route values of both sides.
  auto makeRR = hop.mIPVer == ipVer_v6 ? torqUtilMakeRecordRoute_V6 : torqUtilMakeRecordRoute;
  makeRR(ctx->mBcsm.mCtxId, ctx->mBcsm.mBcsmDir, ctx->mRR4UE, uFalse);
  makeRR(ctx->mBcsm.mCtxId, ctx->mBcsm.mBcsmDir, ctx->mRR4NE, uTrue);
  // 3. The offer.
  if (sSdp(inv, ctx->mLocalSdp, sizeof(ctx->mLocalSdp))) ctx->mFlags.mRecvOffer = 1;
  // 4. One Route.
  torqMsgRemoveHdrVal(inv, "Route");
  char rte[sizeof(CscfURI) + 32];
  if (ctx->mNrcRslt.mEmergencyCallFlag == uTrue)
    snprintf(rte, sizeof(rte), "<sip:%s:%d;lr>", hop.mIP, static_cast<int>(hop.mPort));
  else
    sCopyText(rte, sizeof(rte), ctx->mServiceRte);
  if (rte[0] != '\0') {
    SipMsgHdrValue v = {rte, static_cast<xui32>(strlen(rte))};
    if (sipMsgAddHdrValue(inv, "Route", v, uTrue) != sipRtn_OK)
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgAddHdrValue(rte:%.*s)", id, static_cast<int>(v.mLength), rte);
  }
  // 5. Own Record-Route.
  SipMsgHdrValue rr = {ctx->mRR4NE, static_cast<xui32>(strnlen(ctx->mRR4NE, sizeof(ctx->mRR4NE)))};
  if (sipMsgAddHdrValue(inv, "Record-Route", rr, uTrue) != sipRtn_OK)
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgAddHdrValue(rr:%.*s)", id, static_cast<int>(rr.mLength),
             ctx->mRR4NE);
  // 6. Charging vector.
  bool rewriteOk = bcmUtilGenerateICID(&ctx->mICID, ctx->mBcsm.mCtxId) == uTrue;
  const char* ioi = bcmUtilGetDefIOI(bcmIOI_Type_1);
  sCopyText(ctx->mOrigIOI, sizeof(ctx->mOrigIOI), ioi != nullptr ? ioi : "");
  if (rewriteOk && bcmSipMsgSetPChrgVector(inv, ctx->mICID, nullptr, ctx->mOrigIOI[0] != '\0' ? ctx->mOrigIOI : nullptr,
                                           nullptr, nullptr) != uTrue)
    rewriteOk = false;
  // 7. Transit routing.
  if (rewriteOk && ctx->mTrfAddr.mDomain[0] != '\0') {
    TORQ_LOG(L_INFO, kSrc, "TrfAddr %s", ctx->mTrfAddr.mDomain);
    if (bcmSipMsgSetFeatureCaps(inv, ctx->mTrfAddr.mDomain, nullptr, nullptr, homea_visiteda) != uTrue)
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL bcmSipMsgSetFeatureCaps", id);
  }
  // 8. Address changes the routing controller asked for.
  const BcmPNrcRslt& r = ctx->mNrcRslt;
  CscfURI uri;
  if (rewriteOk && r.mChgFlag == uTrue)
    rewriteOk = bcmUtilAddr2Uri(&r.mChgCdAddr, &uri, uTrue) == uTrue && bcmSipMsgChgReqURI(inv, uri) == uTrue;
  if (rewriteOk && r.mChgToFlag == uTrue)
    rewriteOk = bcmUtilAddr2Uri(&r.mChgToAddr, &uri, uFalse) == uTrue && bcmSipMsgChgFromToURI(inv, uri, uTrue) == uTrue;
  if (rewriteOk && r.mChgCgFlag == uTrue)
    rewriteOk =
        bcmUtilAddr2Uri(&r.mChgCgAddr, &uri, uFalse) == uTrue && bcmSipMsgChgFromToURI(inv, uri, uFalse) == uTrue;
  if (!rewriteOk) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL rewriting the INVITE", id);
    sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_temp_fail, true, false);
    return;
  }
  // 9. Identity.
  if (ctx->mFlags.mIsPBXCall)
    (void)torqUtilSIPConnectOnMsg(inv, ctx->mVDN);
  else
    (void)torqMsgAssertUserOnMsg(inv, ctx->mAssertedUser);
  // 10.
  bcmSipMsgGetFromURI(inv, ctx->mTxCallingURI, sizeof(ctx->mTxCallingURI), uTrue);
  bcmSipMsgGetToURI(inv, ctx->mTxCalledURI, sizeof(ctx->mTxCalledURI), uTrue);
  // 11.-12. Always UDP towards the next hop.
  SipAddress addr;
  memset(&addr, 0, sizeof(addr));
  bcmUtilSetSipAddress(&addr, hop.mIP, hop.mPort, hop.mIPVer);
  SipTpInfo tp;
  memset(&tp, 0, sizeof(tp));
  // The transport is built for the call's cluster toward the routed address.
  torqUtilMakeTp(&tp, static_cast<xui8>(bcmUtilGetClustId(ctx->mBcsm.mCtxId)), &addr, sipProtocol_udp,
                 ctx->mBcsm.mBcsmDir, uFalse);
  if (torqCallInitiate(ctx, inv, &tp) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallInitiate()", id);
    sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_resource_unavailable, true, false);
    return;
  }
  torqCallSetTime(ctx, sipCallTimeId_Setup);
  torqCallClrKeepMsg(ctx, uFalse);  // the new leg has it now
}

}  // namespace

void torqCall_O_SendCall(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqCall_O_SendCall");
  BcmPCallCTX_* ctx = torqPicCtx<BcmPCallCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  if (BcmBcsm::mIsBasicTransition(event)) {
    sSendInvite(event, ctx);
    return;
  }
  // Each answer event needs its info; a null info breaks to the unhandled line.
  const BcmSipCallEvtInfo_* info = torqPicSipCallInfo(event);
  const Msg m = sEventMsg(ctx, info);
  switch (event->mEvtId) {
    case bcmCallEvtId_Accepted:
      if (info == nullptr) break;
      // With the ALG in use, a 183 goes to it first. Any other provisional answer moves to
      // O_Alerting, whose entry relays it.
      if (ctx->mFlags.mIsAlgQuery && info->mRspCode == 183) {
        TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) bcmCallEvtId_Accepted ALG start()", id);
        sAlgAnswer(event, ctx, m, true);
        return;
      }
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Alerting);
      return;
    case bcmCallEvtId_Answered:
      if (info == nullptr) break;
      // A 2xx goes to the ALG only when it is configured and queried. Otherwise O_Active's entry
      // handles it.
      if (bcmUtilIsUseALG() == uTrue && ctx->mFlags.mIsAlgQuery) {
        TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) bcmCallEvtId_Answered ALG start()", id);
        sAlgAnswer(event, ctx, m, false);
        return;
      }
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Active);
      return;
    case bcmAlgEvtId_rsCtrlTerm:
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_AlgQeury);
      // mIsAlg183 from sAlgAnswer picks the PIC. Its entry takes the kept answer through sKeptMsg,
      // since this event carries no SIP message.
      BcmBcsm::mProcNext(event, ctx->mFlags.mIsAlg183 ? BCSM_PIC_O_Alerting : BCSM_PIC_O_Active);
      return;
    case bcmTimerEvtId_AlgQuery:
      // An ALG timeout here releases both legs with 408, unlike O_SelectRoute, where the call goes
      // on without the ALG.
      sLocalRelease(event, ctx, SC_408_Request_Timeout, FC_no_answer, true, true);
      return;
    case bcmCallEvtId_Rejected:
      if (info == nullptr) break;
      // O_Disconnect's entry relays the rejection to the UE and writes its record.
      torqCallSetRejectCause(ctx, m.mId, info->mRspCode, m.mLeg);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    case bcmCallEvtId_Canceled:
      if (info == nullptr) break;
      sCanceled(event, ctx, info);
      return;
    case bcmCallEvtId_NoRespond:
      if (info == nullptr) break;
      // The next hop never answered: its leg is forgotten without a CANCEL, and only the UE's leg
      // is marked, with 408.
      bcmSetSipNFailCause(ctx, SC_408_Request_Timeout, FC_no_alert, causeLoc1_localSys, uFalse);
      torqCallTermLeg(ctx, LEG_TYPE_orig, uTrue);
      ctx->mFlags.mRelTermLeg = 1;
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    case bcmCallEvtId_NoAnswer:
      if (info == nullptr) break;
      sLocalRelease(event, ctx, SC_408_Request_Timeout, FC_no_answer, true, true);
      return;
    default:
      break;
  }
  sUnhandled(ctx, event);
}

// ---------------------------------------------------------------------------
// Answer.

namespace {

// Relay-to-UE of a provisional or final answer; a failure releases both
// legs with 500. uFalse then.
bool sRelayToUE(BcsmEvent_* event, BcmPCallCTX_* ctx, const Msg& m) {
  // isInitINVITE and toUE are both set, so the UE gets this node's UE-side Record-Route and no
  // P-headers.
  if (sRelay(ctx, m, uTrue, true)) return true;
  TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL relay to UE", torqUL(ctx->mBcsm.mCtxId));
  sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_temp_fail, true, true);
  return false;
}

// A 183 that answers the INVITE's offer under precondition: authorised
// first. uTrue when it is held.
bool sAuthorise183(BcmPCallCTX_* ctx, const Msg& m, bool allowFlow) {
  // Needs both an SDP and an open offer. The SDP is taken as the answer (closing the offer) even
  // when no authorisation is sent afterwards. False means the caller relays now.
  if (!sSdp(m.mId, ctx->mRemoteSdp, sizeof(ctx->mRemoteSdp)) || !ctx->mFlags.mRecvOffer) return false;
  torqCallTakeAnswerSdp(ctx, ctx->mRemoteSdp);
  return sAuthAndHold(ctx, m, 1, allowFlow);
}

void sAlertingEntry(BcsmEvent_* event, BcmPCallCTX_* ctx) {
  // Entered from the ALG answer (rsCtrlTerm in O_SendCall), the kept 183 is used; otherwise the
  // event's answer is.
  const Msg m = event->mEvtId == bcmAlgEvtId_rsCtrlTerm ? sKeptMsg(ctx) : sEventMsg(ctx, torqPicSipCallInfo(event));
  if (m.mId == 0) {
    sUnhandled(ctx, event);
    return;
  }
  torqCallSetTime(ctx, sipCallTimeId_Alert);
  bcmSipMsgGetPChrgFnAddr(m.mId, &ctx->mChrgAddr);
  sTakeRmtUEIP(ctx, m.mId);
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  (void)sipMsgGetType(m.mId, &method, &cls, &code);
  // A 183 needs both "Precondition" and "100rel" in Require. mReqPrecondition then stays set for
  // later SDP tracking and O_Active.
  if (code == 183) {
    xui32 n = 0;
    if (torqUtilGetOptionTagInHeader(m.mId, "Require", "Precondition", &n) == uTrue &&
        torqUtilGetOptionTagInHeader(m.mId, "Require", "100rel", &n) == uTrue)
      ctx->mFlags.mReqPrecondition = 1;
    if (ctx->mFlags.mReqPrecondition && sAuthorise183(ctx, m, true)) return;
  }
  sRelayToUE(event, ctx, m);
}

// The held message once the policy answer (isAnswer) or its timer came;
// none when nothing is held or the answer failed to apply (the held message
// is then dropped and the call goes to O_Disconnect).
Msg sHeldAfterPolicy(BcsmEvent_* event, BcmPCallCTX_* ctx, bool isAnswer) {
  if (isAnswer && !sApplyAuthAnswer(ctx, event)) {
    torqCallClrKeepMsg(ctx, uTrue);
    ctx->mFlags.mRelTermLeg = ctx->mFlags.mRelOrigLeg = 1;
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return Msg();
  }
  return sKeptMsg(ctx);
}

// The policy answer (or its timer) to a message held in O_Alerting.
void sAlertingReleaseHeld(BcsmEvent_* event, BcmPCallCTX_* ctx, bool isAnswer) {
  const Msg kept = sHeldAfterPolicy(event, ctx, isAnswer);
  if (kept.mId == 0) return;
  sRelayToUE(event, ctx, kept);
}

// Early in-dialog traffic (PRACK, UPDATE and their answers), relayed to the
// other leg; the SDP exchange is tracked under precondition.
void sEarlyTraffic(BcsmEvent_* event, BcmPCallCTX_* ctx, const BcmSipCallEvtInfo_* info) {
  const Msg m = sEventMsg(ctx, info);
  // isReq is true when the message has no response class, i.e. it is a request.
  const bool isReq = info->mRspCls == sipRspCls_none;
  // SDP is tracked only when both sides use preconditions, and only for PRACK or UPDATE requests
  // and their 2xx.
  if (ctx->mFlags.mIsPrecondition && ctx->mFlags.mReqPrecondition &&
      (info->mMethod == sipMethod_PRACK || info->mMethod == sipMethod_UPDATE) &&
      (isReq || info->mRspCls == sipRspCls_2xx)) {
    // An SDP from the UE's leg goes to mLocalSdp, one from the next hop to mRemoteSdp.
    char* sdp = m.mLeg == LEG_TYPE_term ? ctx->mLocalSdp : ctx->mRemoteSdp;
    if (sSdp(m.mId, sdp, sizeof(ctx->mLocalSdp))) {
      torqCallTakeEarlySdp(ctx, sdp);
    }
  }
  if (sRelay(ctx, m, uFalse, false)) return;
  TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", torqUL(ctx->mBcsm.mCtxId));
  bcmSetSipNFailCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail, causeLoc1_localSys, uFalse);
  // A request that cannot be relayed gets 500 on its own leg, except ACK. Both legs are then
  // released.
  if (isReq && info->mMethod != sipMethod_ACK)
    torqCallSndSubRsp(m.mCallId, info->mMethod, SC_500_Server_Internal_Error);
  ctx->mFlags.mRelTermLeg = ctx->mFlags.mRelOrigLeg = 1;
  BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
}

// A request of ours on a leg timed out: the request it relayed, still
// waiting on the other leg, gets 408 there.
void sReqTimeout(BcmPCallCTX_* ctx, const BcmSipCallEvtInfo_* info) {
  SipMethod method = info->mMethod;
  // The method comes from the timeout info when present, else from the event.
  if (info->mCallEvtInfo != nullptr)
    method = static_cast<const SipCallReqTimeoutInfo*>(info->mCallEvtInfo)->method;
  const SipCallId waiting = torqCallGetOppCallId(ctx, info->mCallId);
  if (waiting == 0 || torqCallSndSubRsp(waiting, method, SC_408_Request_Timeout) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallSndSubRsp(method:%s)", torqUL(ctx->mBcsm.mCtxId),
             STR_SipMethod(method, uFalse));
}

}  // namespace

void torqCall_O_Alerting(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqCall_O_Alerting");
  BcmPCallCTX_* ctx = torqPicCtx<BcmPCallCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  if (BcmBcsm::mIsBasicTransition(event)) {
    sAlertingEntry(event, ctx);
    return;
  }
  const BcmSipCallEvtInfo_* info = torqPicSipCallInfo(event);
  const Msg m = sEventMsg(ctx, info);
  const BcmEvtId e = event->mEvtId;
  switch (e) {
    case bcmCallEvtId_Accepted: {
      if (info == nullptr) break;
      // With the ALG queried, only a 183 goes to it. Other provisional answers are relayed without
      // a policy step.
      if (ctx->mFlags.mIsAlgQuery) {
        if (info->mRspCode == 183) {
          TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) bcmCallEvtId_Accepted ALG start()", id);
          sAlgAnswer(event, ctx, m, true);
          return;
        }
        sRelayToUE(event, ctx, m);
        return;
      }
      // Without the ALG, a 183 that answers the offer is authorised and held, using flow
      // information when present.
      if (info->mRspCode == 183 && sAuthorise183(ctx, m, true)) return;
      sRelayToUE(event, ctx, m);
      return;
    }
    case bcmCallEvtId_Answered:
      if (info == nullptr) break;
      if (bcmUtilIsUseALG() == uTrue && ctx->mFlags.mIsAlgQuery) {
        TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) bcmCallEvtId_Answered ALG start()", id);
        sAlgAnswer(event, ctx, m, false);
        return;
      }
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Active);
      return;
    case bcmAlgEvtId_rsCtrlTerm: {
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_AlgQeury);
      TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) ALG bcmAlgEvtId_rsCtrlTerm rcv", id);
      // A kept 2xx from the ALG goes on to O_Active. A kept 183 is authorised without the flow
      // variant, or relayed.
      if (!ctx->mFlags.mIsAlg183) {
        BcmBcsm::mProcNext(event, BCSM_PIC_O_Active);
        return;
      }
      const Msg kept = sKeptMsg(ctx);
      if (kept.mId == 0) return;
      if (sAuthorise183(ctx, kept, false)) return;
      sRelayToUE(event, ctx, kept);
      return;
    }
    case bcmQmEvtId_rsRxAuth:
      sAlertingReleaseHeld(event, ctx, true);
      return;
    case bcmTimerEvtId_RxQuery:
      TORQ_LOG(L_MIN, kSrc, "bcmTimerEvtId_RxQuery ... Continue Call");
      sAlertingReleaseHeld(event, ctx, false);
      return;
    case bcmCallEvtId_Rejected:
      if (info == nullptr) break;
      torqCallSetRejectCause(ctx, m.mId, info->mRspCode, m.mLeg);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    case bcmCallEvtId_Canceled:
      if (info == nullptr) break;
      sCanceled(event, ctx, info);
      return;
    case bcmCallEvtId_NoAnswer:
      // Unlike the other answer events, NoAnswer needs no info: both legs get 408.
      sLocalRelease(event, ctx, SC_408_Request_Timeout, FC_no_answer, true, true);
      return;
    case bcmCallEvtId_SubReq:
    case bcmCallEvtId_SubProvRsp:
    case bcmCallEvtId_SubSuccRsp:
    case bcmCallEvtId_SubFailRsp:
      if (info == nullptr || m.mId == 0) break;
      sEarlyTraffic(event, ctx, info);
      return;
    case bcmCallEvtId_ReqTimeout:
      if (info == nullptr) break;
      sReqTimeout(ctx, info);
      return;
    default:
      if (sIsAbort(e) || sIsPolicyRelease(e)) {
        // A release request passes isRelease true and an abort false; neither skips the answer.
        sPolicyRequest(event, ctx, sIsPolicyRelease(e), false);
        return;
      }
      break;
  }
  sUnhandled(ctx, event);
}

namespace {

// The 2xx to the UE's INVITE, first or after the ALG.
void sActiveEntry(BcsmEvent_* event, BcmPCallCTX_* ctx) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const bool fromAlg = event->mEvtId == bcmAlgEvtId_rsCtrlTerm;
  if (fromAlg) TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) ALG torqCall_O_Active", id);
  const Msg m = fromAlg ? sKeptMsg(ctx) : sEventMsg(ctx, torqPicSipCallInfo(event));
  if (m.mId == 0) {
    sUnhandled(ctx, event);
    return;
  }
  // 1.-2.
  torqCallSetTime(ctx, sipCallTimeId_Answer);
  Boolean running = uFalse;
  // mIsSessTimer is noted only when the stack reports a running session timer on the answer's leg.
  if (sipCallCheckSessTimer(m.mCallId, &running) == sipRtn_OK && running == uTrue) ctx->mFlags.mIsSessTimer = 1;
  bcmSipMsgGetPChrgFnAddr(m.mId, &ctx->mChrgAddr);
  CscfICID icid;
  CscfChaParm cha;
  icid[0] = cha[0] = '\0';
  // ICID and charging parameter from the answer replace the stored ones only when non-empty.
  if (bcmSipMsgGetPChrgVector(m.mId, &icid, nullptr, nullptr, nullptr, &cha) == uTrue) {
    if (icid[0] != '\0') sCopyText(ctx->mICID, sizeof(ctx->mICID), icid);
    if (cha[0] != '\0') sCopyText(ctx->mCha, sizeof(ctx->mCha), cha);
  }
  char buf[TORQ_HDR_FIELD_LEN];
  if (torqUtilGetHeader(m.mId, "Feature-Caps", buf, sizeof(buf)) == uTrue)
    sCopyText(ctx->mPPreferredSVC, sizeof(ctx->mPPreferredSVC), buf);
  if (torqUtilGetHeader(m.mId, "P-Preferred-Identity", buf, sizeof(buf)) == uTrue)
    sCopyText(ctx->mPPreferredId, sizeof(ctx->mPPreferredId), buf);
  if (torqUtilGetHeader(m.mId, "P-Asserted-Identity", buf, sizeof(buf)) == uTrue)
    sCopyText(ctx->mCalleePAssertId, sizeof(ctx->mCalleePAssertId), buf);
  sTakeRmtUEIP(ctx, m.mId);
  bcmSipMsgGetUAInfo(m.mId, ctx->mCdUAInfo, sizeof(ctx->mCdUAInfo));
  // 3. Policy.
  bool held = false;
  // Without preconditions: an SDP in the 2xx with no open offer is an offer, which the ACK
  // answers. With an open offer it is the answer and gets authorised. With preconditions,
  // authorisation happens only if not done yet; flow information clears mReqPrecondition.
  if (!(ctx->mFlags.mIsPrecondition && ctx->mFlags.mReqPrecondition)) {
    if (sSdp(m.mId, ctx->mRemoteSdp, sizeof(ctx->mRemoteSdp))) {
      if (!ctx->mFlags.mRecvOffer) {
        ctx->mFlags.mRecvOffer = 1;  // an offer in the 2xx: the ACK answers it
      } else {
        torqCallTakeAnswerSdp(ctx, ctx->mRemoteSdp);
        held = sAuthAndHold(ctx, m, 1, true);
      }
    }
  } else if (!ctx->mFlags.mQmAuthed && bcmUtilIsUseQOS() == uTrue) {
    const bool flow = ctx->mFlags.mFlowHeader != 0;
    if (flow) ctx->mFlags.mReqPrecondition = 0;
    held = sAuthAndHold(ctx, m, 1, flow);
  }
  // When held, the START record and the relay wait for the policy answer or its timer in
  // sActiveReleaseHeld.
  if (held) return;
  // 4.-5.
  torqCallSendCDR(ctx, CallTicketType_START, m.mId);
  // mIsNotiStartCDR makes the release send STOP rather than CANCEL (sFinalRecord).
  ctx->mFlags.mIsNotiStartCDR = 1;
  torqSyncCallCtx(ctx);
  sRelayToUE(event, ctx, m);
}

// The policy answer (or its timer) to a message held in O_Active.
void sActiveReleaseHeld(BcsmEvent_* event, BcmPCallCTX_* ctx, bool isAnswer) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const Msg kept = sHeldAfterPolicy(event, ctx, isAnswer);
  if (kept.mId == 0) return;
  // A START record goes out with whatever message was held, before it is relayed.
  torqCallSendCDR(ctx, CallTicketType_START, kept.mId);
  ctx->mFlags.mIsNotiStartCDR = 1;
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  const SipRtn rtn = sipMsgGetType(kept.mId, &method, &cls, &code);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgGetType() rtn(%s)", id, STR_SipRtn(rtn));
    torqCallClrKeepMsg(ctx, uTrue);
    sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_temp_fail, true, true);
    return;
  }
  // Before the ACK, a held 2xx is relayed to the UE as the INVITE's answer, and a held ACK as an
  // initial-INVITE message without the UE-side changes. After the ACK, held in-dialog traffic is
  // relayed plainly.
  const bool beforeAck = !ctx->mFlags.mIsINVAcked;
  const bool isAck = cls == sipRspCls_none && method == sipMethod_ACK;
  if (!sRelay(ctx, kept, beforeAck ? uTrue : uFalse, beforeAck && cls != sipRspCls_none)) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL relay of the held message", id);
    sLocalRelease(event, ctx, SC_500_Server_Internal_Error, FC_temp_fail, true, true);
    return;
  }
  // Only a relayed ACK marks the INVITE acknowledged.
  if (isAck) ctx->mFlags.mIsINVAcked = 1;
  torqSyncCallCtx(ctx);
}

// The UE's ACK to the 2xx (answering an offer of the 2xx, late offer).
void sActiveAck(BcmPCallCTX_* ctx, const Msg& m) {
  // An SDP in the ACK answers the 2xx's offer and is authorised, with owner 1 only when the INVITE
  // gave flow information. When held, the ACK waits for the policy answer.
  if (sSdp(m.mId, ctx->mLocalSdp, sizeof(ctx->mLocalSdp)) && ctx->mFlags.mRecvOffer) {
    torqCallTakeAnswerSdp(ctx, ctx->mLocalSdp);
    const bool flow = ctx->mFlags.mFlowHeader != 0;
    if (sAuthAndHold(ctx, m, flow ? 1 : 0, true)) return;
  }
  // Not held: the offer is closed and the ACK is relayed. Only a successful relay marks the INVITE
  // acknowledged.
  ctx->mFlags.mRecvOffer = 0;
  if (sRelay(ctx, m, uTrue, false))
    ctx->mFlags.mIsINVAcked = 1;
  else
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL relay of ACK", torqUL(ctx->mBcsm.mCtxId));
  torqSyncCallCtx(ctx);
}

// In-dialog requests and answers of a confirmed call.
void sActiveTraffic(BcsmEvent_* event, BcmPCallCTX_* ctx, const BcmSipCallEvtInfo_* info) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const Msg m = sEventMsg(ctx, info);
  const bool isReq = info->mRspCls == sipRspCls_none;
  const bool fromHop = m.mLeg == LEG_TYPE_orig;
  // (1) A re-INVITE is answered 100 at once.
  if (isReq && info->mMethod == sipMethod_INVITE && bcmUtilIsUse100ReINVITE() == uTrue &&
      torqCallSndSubRsp(m.mCallId, sipMethod_INVITE, static_cast<B_sipStatusCode>(100)) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL 100 to re-INVITE", id);
  char* sdp = fromHop ? ctx->mRemoteSdp : ctx->mLocalSdp;
  const bool hasSdp = sSdp(m.mId, sdp, sizeof(ctx->mLocalSdp));
  // (2) Interim record.
  if (!isReq && info->mRspCls == sipRspCls_2xx && (hasSdp || info->mMethod == sipMethod_UPDATE))
    torqCallSendCDR(ctx, CallTicketType_INTERIM, m.mId);
  // (3) Re-authorisation.
  if (ctx->mFlags.mQmAuthed) {
    if (isReq && info->mMethod == sipMethod_INVITE)
      torqUtilGetResourcePriority(m.mId, ctx->mResoursePriority, sizeof(ctx->mResoursePriority));
    if (hasSdp && ctx->mFlags.mRecvOffer) {
      torqCallTakeAnswerSdp(ctx, sdp);
      if (bcmUtilIsUseQOS() == uTrue) {
        if (sAuthAndHold(ctx, m, fromHop ? 1 : 0, false)) return;
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSndRqSbiAuth", id);
        if (isReq && info->mMethod != sipMethod_ACK)
          torqCallSndSubRsp(m.mCallId, info->mMethod, SC_500_Server_Internal_Error);
        sRelease(event, ctx, SC_503_Service_Unavailable, torqQmReleaseCode(ctx->mRxAbortCause), causeLoc1_qos, true,
                 true);
        return;
      }
    } else if (hasSdp) {
      // Authorised, no open offer: an SDP opens one, except in an ACK.
      ctx->mFlags.mRecvOffer = info->mMethod == sipMethod_ACK ? 0 : 1;
    }
  } else if (hasSdp) {
    // Not authorised: (open offer or ACK) gives 0, else 1. A re-INVITE with SDP opens an offer
    // (1); its 2xx with SDP closes it (0).
    ctx->mFlags.mRecvOffer = ctx->mFlags.mRecvOffer || info->mMethod == sipMethod_ACK ? 0 : 1;
  }
  // (4) Relay.
  if (sRelay(ctx, m, uFalse, false)) return;
  TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", id);
  // A failed relay is answered with 500 (not ACK) but the call stays up.
  if (isReq && info->mMethod != sipMethod_ACK)
    torqCallSndSubRsp(m.mCallId, info->mMethod, SC_500_Server_Internal_Error);
}

}  // namespace

void torqCall_O_Active(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqCall_O_Active");
  BcmPCallCTX_* ctx = torqPicCtx<BcmPCallCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  if (BcmBcsm::mIsBasicTransition(event)) {
    sActiveEntry(event, ctx);
    return;
  }
  const BcmSipCallEvtInfo_* info = torqPicSipCallInfo(event);
  const Msg m = sEventMsg(ctx, info);
  const BcmEvtId e = event->mEvtId;
  switch (e) {
    case bcmQmEvtId_rsRxAuth:
      sActiveReleaseHeld(event, ctx, true);
      return;
    case bcmTimerEvtId_RxQuery:
      TORQ_LOG(L_MIN, kSrc, "bcmTimerEvtId_RxQuery ... Continue Call");
      sActiveReleaseHeld(event, ctx, false);
      return;
    case bcmCallEvtId_Ack:
      if (info == nullptr || m.mId == 0) break;
      sActiveAck(ctx, m);
      return;
    case bcmCallEvtId_Released:
      if (info == nullptr) break;
      // Location is called user when the BYE came from the next hop and calling user when it came
      // from the UE; the cause is from its Reason, or 16.
      bcmSetQ850Cause(ctx, torqCallQ850OfMsg(m.mId), m.mLeg == LEG_TYPE_orig ? causeLoc1_cdUser : causeLoc1_cgUser,
                      uFalse);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    case bcmCallEvtId_SubReq:
    case bcmCallEvtId_SubSuccRsp:
      if (info == nullptr || m.mId == 0) break;
      sActiveTraffic(event, ctx, info);
      return;
    case bcmCallEvtId_ReqTimeout:
      if (info == nullptr) break;
      sReqTimeout(ctx, info);
      return;
    case bcmCallEvtId_No2xxAck:
    case bcmCallEvtId_SessExpired:
      // A missing ACK to the 2xx or an expired session releases both legs with a protocol-error
      // cause.
      bcmSetFailCause(ctx, FC_protocol_error_unspecified, causeLoc1_localSys, uFalse);
      ctx->mFlags.mRelTermLeg = ctx->mFlags.mRelOrigLeg = 1;
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    case bcmCallEvtId_ServerTrsTimeout:
      return;
    default:
      if (sIsAbort(e)) {
        // An abort answers and releases. A release answers only calls not tied to a registration,
        // and keeps mQmAuthed so O_Disconnect terminates the session.
        sPolicyRequest(event, ctx, false, false);
        return;
      }
      if (sIsPolicyRelease(e)) {
        sPolicyRequest(event, ctx, true, true);
        return;
      }
      if (info != nullptr) {
        // Any other call event: its message goes on as it is.
        if (m.mId != 0 && !sRelay(ctx, m, uFalse, false))
          TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", torqUL(ctx->mBcsm.mCtxId));
        TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) event(%s) relayed", torqUL(ctx->mBcsm.mCtxId), STR_BcmEvtId(e));
        return;
      }
      break;
  }
  sUnhandled(ctx, event);
}

// ---------------------------------------------------------------------------
// Release.

void torqCall_O_Abandon(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqCall_O_Abandon");
  BcmPCallCTX_* ctx = torqPicCtx<BcmPCallCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const BcmSipCallEvtInfo_* info = torqPicSipCallInfo(event);
  if (BcmBcsm::mIsBasicTransition(event)) {
    torqCallSetTime(ctx, sipCallTimeId_Release);
    // The CANCEL record carries the UE's CANCEL when the entering event has one, else no message.
    torqCallSendCDR(ctx, CallTicketType_CANCEL, info != nullptr ? info->mMsgId : 0);
    const SipCallId hop = ctx->mLegId[LEG_TYPE_orig];
    if (hop != 0) {
      // With the CANCEL sent, the call stays here for the next hop's final answer: a rejection, or
      // GlareAnswered when a 2xx crossed the CANCEL.
      if (torqCallCancel(hop, nullptr) == uTrue) return;  // the next hop's answer follows
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallCancel", id);
      // Without a CANCEL the UE gets 487 directly, and the next hop's leg is left for O_Disconnect
      // to end.
      bcmSetSipNFailCause(ctx, SC_487_Request_Terminated, FC_temp_fail, causeLoc1_localSys, uFalse);
      torqCallReject(ctx->mLegId[LEG_TYPE_term], SC_487_Request_Terminated, nullptr, CS_UNDEFINED_CAUSE);
      ctx->mFlags.mRelOrigLeg = 1;
    } else {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no opposite SipCallId", id);
      bcmSetSipNFailCause(ctx, SC_487_Request_Terminated, FC_temp_fail, causeLoc1_localSys, uFalse);
      torqCallReject(ctx->mLegId[LEG_TYPE_term], SC_487_Request_Terminated, nullptr, CS_UNDEFINED_CAUSE);
    }
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return;
  }
  if (info == nullptr) {
    sUnhandled(ctx, event);
    return;
  }
  switch (event->mEvtId) {
    case bcmCallEvtId_SubProvRsp:
    case bcmCallEvtId_SubSuccRsp:
    case bcmCallEvtId_SubFailRsp:
      // Answers to this node's CANCEL are swallowed; answers to other methods are only logged.
      if (info->mMethod != sipMethod_CANCEL)
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) unhandled event(%s) method(%s)", id, STR_BcmEvtId(event->mEvtId),
                 STR_SipMethod(info->mMethod, uFalse));
      return;
    case bcmCallEvtId_Rejected:
      // The rejection, normally 487 to the INVITE, is relayed to the UE by O_Disconnect's entry.
      torqCallSetRejectCause(ctx, info->mMsgId, info->mRspCode, torqCallGetLegType(ctx, info->mCallId));
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    case bcmCallEvtId_GlareAnswered: {
      // The crossing 2xx is acknowledged first: the call manager takes no
      // BYE before the ACK, and the next hop would repeat its 2xx.
      SipMsgId ack = 0;
      const SipCallId hop = ctx->mLegId[LEG_TYPE_orig];
      // The ACK is built on the next hop's leg. If it is built but not sent, it is deleted here;
      // if it cannot be built, nothing is sent.
      if (hop != 0 && sipCallMakeReq(hop, sipMethod_ACK, &ack) == sipRtn_OK && ack != 0 &&
          sipCallAck(hop, ack) != sipRtn_OK) {
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipCallAck", id);
        sipMsgDelete(ack);
      }
      // The UE gets 487 even though the next hop answered, since the UE has already cancelled.
      torqCallReject(ctx->mLegId[LEG_TYPE_term], SC_487_Request_Terminated, nullptr, CS_UNDEFINED_CAUSE);
      // The leg still reads as cancelled, which O_Disconnect would leave
      // alone: the BYE goes here.
      if (hop != 0 && torqCallRelease(hop, nullptr, ctx->mRelCauseInd.mQ850) != uTrue)
        torqCallTermLeg(ctx, LEG_TYPE_orig, uTrue);
      ctx->mFlags.mInitRelCall = 1;
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    }
    case bcmCallEvtId_Terminated: {
      // The stack ended one leg. The other leg is marked for release, and the ended leg is
      // forgotten; a leg not found (LEG_TYPE_max) is skipped.
      bcmSetSipNFailCause(ctx, SC_487_Request_Terminated, FC_temp_fail, causeLoc1_localSys, uFalse);
      const B_legType leg = torqCallGetLegType(ctx, info->mCallId);
      if (leg == LEG_TYPE_term) ctx->mFlags.mRelOrigLeg = 1;
      if (leg == LEG_TYPE_orig) ctx->mFlags.mRelTermLeg = 1;
      if (leg != LEG_TYPE_max) torqCallTermLeg(ctx, leg, uFalse);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    }
    default:
      sUnhandled(ctx, event);
      return;
  }
}

namespace {

// Proceeding and Early are the states before a final answer, where a leg is rejected or cancelled
// rather than sent a BYE.
bool sEarlyState(SipCallState s) { return s == sipCallState_Proceeding || s == sipCallState_Early; }

// Reads a leg's state; uFalse (logged) when it cannot be read.
bool sLegState(BcmPCallCTX_* ctx, SipCallId callId, SipCallState* state) {
  if (sipCallGetState(callId, state) == sipRtn_OK) return true;
  TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipCallGetState()", torqUL(ctx->mBcsm.mCtxId));
  return false;
}

// The final charging record of a release: stop after a start, else cancel.
void sFinalRecord(BcmPCallCTX_* ctx, SipMsgId msgId) {
  torqCallSendCDR(ctx, ctx->mFlags.mIsNotiStartCDR ? CallTicketType_STOP : CallTicketType_CANCEL, msgId);
}

// The UE's leg ended with the cause; uFalse when it had to be removed.
void sEndUELeg(BcmPCallCTX_* ctx) {
  // By state: before a final answer, the INVITE is rejected with the status the cause gives; once
  // confirmed, a BYE goes out; any other state sends nothing. A failure to read the state or send
  // forgets the leg.
  const SipCallId ue = ctx->mLegId[LEG_TYPE_term];
  SipMsgId copy = 0;
  if (ue != 0) {
    const BcmRelCauseInd& c = ctx->mRelCauseInd;
    SipCallState st = sipCallState_Max;
    bool ok = sLegState(ctx, ue, &st);
    // A cause without a final status of its own still answers the INVITE.
    if (ok && sEarlyState(st))
      ok = torqCallReject(ue, torqTrFinalStatus(c), &copy, c.mQ850) == uTrue;
    else if (ok && st == sipCallState_Confirmed)
      ok = torqCallRelease(ue, &copy, c.mQ850) == uTrue;
    if (!ok) torqCallTermLeg(ctx, LEG_TYPE_term, uTrue);
  }
  // The final record is sent even without a UE leg, with the copy of what was sent or no message.
  sFinalRecord(ctx, copy);
  if (copy != 0) sipMsgDelete(copy);
}

void sEndHopLeg(BcmPCallCTX_* ctx) {
  // The next hop gets a CANCEL before its final answer and a BYE once confirmed; failures forget
  // the leg.
  const SipCallId hop = ctx->mLegId[LEG_TYPE_orig];
  if (hop == 0) return;
  SipMsgId copy = 0;
  SipCallState st = sipCallState_Max;
  bool ok = sLegState(ctx, hop, &st);
  if (ok && sEarlyState(st))
    ok = torqCallCancel(hop, &copy) == uTrue;
  else if (ok && st == sipCallState_Confirmed)
    ok = torqCallRelease(hop, &copy, ctx->mRelCauseInd.mQ850) == uTrue;
  if (!ok) torqCallTermLeg(ctx, LEG_TYPE_orig, uTrue);
  if (copy != 0) sipMsgDelete(copy);
}

// Switch-over clean-up: both legs ended at once and forgotten.
void sReleaseAll(BcmPCallCTX_* ctx) {
  // Both legs are ended and then forgotten whatever the outcome, so the tail can clear the context
  // at once.
  sEndUELeg(ctx);
  sEndHopLeg(ctx);
  ctx->mFlags.mInitRelCall = 1;
  torqCallTermLeg(ctx, LEG_TYPE_term, uTrue);
  torqCallTermLeg(ctx, LEG_TYPE_orig, uTrue);
}

// Steps 6 and 7: the ALG's terminations go; the context ends once both legs
// are gone and no session termination is outstanding.
void sDisconnectTail(BcmPCallCTX_* ctx) {
  if (ctx->mFlags.mIsAlgQuery) {
    TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) torqCall_O_Disconnect ALG stop()", torqUL(ctx->mBcsm.mCtxId));
    if (torqAlgSndRqSubTerm(ctx) != uTrue)
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqAlgSndRqSubTerm()", torqUL(ctx->mBcsm.mCtxId));
    ctx->mFlags.mIsAlgQuery = 0;
  }
  // The context is cleared only when both leg ids are 0 and no session termination is pending.
  // After a BYE, the legs stay set, and each later Terminated event forgets one; the tail runs
  // after every event.
  if (ctx->mLegId[LEG_TYPE_term] == 0 && ctx->mLegId[LEG_TYPE_orig] == 0 && !ctx->mFlags.mQmSessTermProc)
    torqCallClear(ctx);
}

void sDisconnectEntry(BcsmEvent_* event, BcmPCallCTX_* ctx) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  // 1.-2.
  bcmSetSipNFailCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail, causeLoc1_localSys, uFalse);
  torqCallSetTime(ctx, sipCallTimeId_Release);
  // The context is synchronised only when leaving O_Active.
  if (event->mPicPrev == BCSM_PIC_O_Active) torqSyncCallCtx(ctx);
  // 3. The policy session.
  if (ctx->mFlags.mQmAuthed) {
    // Rx or SBI termination is chosen by mIndAscUri. mQmSessTermProc keeps the context alive until
    // the answer or the timer.
    const Boolean sent = ctx->mIndAscUri[0] == '\0' ? torqQmSndRqSessTerm(ctx) : torqQmSndRqSbiSessTerm(ctx);
    if (sent == uTrue) {
      bcmBcsmSetTimer(ctx, BCSM_TIMER_RxQuery, nullptr);
      ctx->mFlags.mQmSessTermProc = 1;
    } else {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSndRqSessTerm", id);
    }
  }
  // 4. By the entering event.
  const BcmSipCallEvtInfo_* info = torqPicSipCallInfo(event);
  switch (event->mEvtId) {
    // The rejection is relayed to the UE with a CANCEL record. This case returns without the
    // marked-leg step or the tail.
    case bcmCallEvtId_Rejected: {
      if (info == nullptr || info->mMsgId == 0) break;
      const Msg m = sEventMsg(ctx, info);
      bcmSipMsgGetPChrgFnAddr(m.mId, &ctx->mChrgAddr);
      torqCallSendCDR(ctx, CallTicketType_CANCEL, m.mId);
      if (!sRelay(ctx, m, uTrue, true)) TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL relay of the rejection", id);
      return;
    }
    case bcmCallEvtId_Released: {
      if (info == nullptr || info->mMsgId == 0) break;
      const Msg m = sEventMsg(ctx, info);
      // The BYE is relayed to the other side with a STOP record; no leg is ended here.
      torqCallSendCDR(ctx, CallTicketType_STOP, m.mId);
      if (!sRelay(ctx, m, uFalse, false)) TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL relay of BYE", id);
      return;
    }
    case bcmCallEvtId_ReleaseCall:
      sReleaseAll(ctx);
      sDisconnectTail(ctx);
      return;
    // An operator release marks only the legs that exist and stops later relaying (mInitRelCall).
    case bcmCallEvtId_ReleaseCallByOper:
      ctx->mFlags.mRelCallByOper = 1;
      ctx->mFlags.mInitRelCall = 1;
      if (ctx->mLegId[LEG_TYPE_orig] != 0) ctx->mFlags.mRelOrigLeg = 1;
      if (ctx->mLegId[LEG_TYPE_term] != 0) ctx->mFlags.mRelTermLeg = 1;
      break;
    default:
      // The handlers that release by marks enter on many events; only a
      // call event nobody marked for is worth a line.
      if (!ctx->mFlags.mRelTermLeg && !ctx->mFlags.mRelOrigLeg && event->mEvtId != bcmCallEvtId_Canceled &&
          event->mEvtId != bcmCallEvtId_GlareAnswered)
        sUnhandled(ctx, event);
      break;
  }
  // 5. The marked legs.
  if (ctx->mFlags.mRelTermLeg) {
    sEndUELeg(ctx);
    ctx->mFlags.mRelTermLeg = 0;
  }
  if (ctx->mFlags.mRelOrigLeg) {
    sEndHopLeg(ctx);
    ctx->mFlags.mRelOrigLeg = 0;
    ctx->mFlags.mInitRelCall = 1;
  }
  sDisconnectTail(ctx);
}

}  // namespace

void torqCall_O_Disconnect(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqCall_O_Disconnect");
  BcmPCallCTX_* ctx = torqPicCtx<BcmPCallCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  if (BcmBcsm::mIsBasicTransition(event)) {
    sDisconnectEntry(event, ctx);
    return;
  }
  const BcmSipCallEvtInfo_* info = torqPicSipCallInfo(event);
  const BcmQmEvtInfo_* qm = torqPicQmInfo(event);
  switch (event->mEvtId) {
    case bcmQmEvtId_rsRxSessionTermination: {
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_RxQuery);
      const auto* rs = qm != nullptr ? static_cast<const CSCF_rsRxSessionTerminationStruct*>(qm->mMsg) : nullptr;
      TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) Rx Session-Termination-Response(result:%d)", id,
               rs != nullptr ? static_cast<int>(rs->mResultCode) : -1);
      // A termination answer, Rx or SBI, or the timer clears mQmSessTermProc, so the tail can
      // clear the context once both legs are gone.
      ctx->mFlags.mQmSessTermProc = 0;
      break;
    }
    case bcmQmEvtId_rsSbiSessionTermination: {
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_RxQuery);
      const auto* rs = qm != nullptr ? static_cast<const CSCF_rsSbiSessionTerminationType*>(qm->mMsg) : nullptr;
      TORQ_LOG(L_INFO, kSrc, "callCtxId:0x%lx) Rx Sbi Session-Termination-Response(result:%d)", id,
               rs != nullptr ? static_cast<int>(rs->mResultCode) : -1);
      ctx->mFlags.mQmSessTermProc = 0;
      break;
    }
    case bcmTimerEvtId_RxQuery:
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) Rx Timeout", id);
      ctx->mFlags.mQmSessTermProc = 0;
      break;
    case bcmCallEvtId_Terminated:
      if (info == nullptr) {
        sUnhandled(ctx, event);
        break;
      }
      // Each Terminated event forgets its leg; the second one lets the tail clear the context.
      torqCallTermLeg(ctx, torqCallGetLegType(ctx, info->mCallId), uFalse);
      break;
    default:
      if (info != nullptr && info->mMsgId != 0) {
        // Messages still arriving are relayed unless this side started the release (mInitRelCall).
        if (!ctx->mFlags.mInitRelCall && !sRelay(ctx, sEventMsg(ctx, info), uFalse, false))
          TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", id);
        break;
      }
      sUnhandled(ctx, event);
      break;
  }
  sDisconnectTail(ctx);
}
