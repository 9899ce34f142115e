// Point-in-call handlers of a REGISTER transaction (TorqRegPic.h has the
// PIC table). O_Disconnect runs in four phases:
//
//   phase  when                               what
//   1      entered by transition              cause defaulted; the registrar's answer
//                                             (or the held 401) through the binding's
//                                             machine and relayed to the UE; the
//                                             registration-level policy request, which
//                                             may leave the context waiting
//   2      entered by transition, UE          a local answer with the cause's status;
//          transaction still unanswered       an unregistered binding removed
//   3      an event while waiting for the     the policy answer (or its timer) applied
//          policy block                       to the binding
//   4      unless waiting                     context timer cancelled, context freed
#include "TorqRegPic.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmProxy.h"
#include "BcmSipHdr.h"
#include "BcmSipMsg.h"
#include "BcmSipSnd.h"
#include "BcmUtil.h"
#include "BcmUtilChrg.h"
#include "BcmUtilConv.h"
#include "CcNrcApp.h"
#include "Ipc.h"
#include "SipMsgApi.h"
#include "SipTrsApi.h"
#include "TorqCtx.h"
#include "TorqIpscIf.h"
#include "TorqLog.h"
#include "TorqNrcIf.h"
#include "TorqMain.h"
#include "TorqPicUtil.h"
#include "TorqQmIf.h"
#include "TorqRegBindCtrl.h"
#include "TorqSipMsg.h"
#include "TorqTrIf.h"
#include "TorqTrLib.h"
#include "TorqUtil.h"

namespace {

const char kSrc[] = "TorqRegPic.cpp";

// The IPsec manager's silence: the context timer of that kind, as the
// event the engine receives when it expires.
constexpr BcmEvtId kIpscTimeOut = bcmEvtMake(TIMER_EVT, BCSM_TIMER_IpscQuery);

// Security-Server of a local 421 or 494.
const char kLocalSecServer[] = "ipsec-3gpp; q=0.1";

// The binding of the transaction, as it stands now (it may have gone).
BcmPBindCTX_* sBind(const BcmPTrCTX_* ctx) {
  BcmPBindCTX_* b = nullptr;
  if (ctx->mUserBindId == 0 || !torqFindBindCtx(ctx->mUserBindId, &b) || b->mUsed != uTrue) return nullptr;
  return b;
}

void sCause(BcmPTrCTX_* ctx, B_sipStatusCode status, B_failCode fc) {
  bcmSetSipNFailCause(ctx, status, fc, causeLoc1_localSys, uFalse);
}

void sSetTime(BcmPTrCTX_* ctx, int idx) { torqUtilSetCurrTime(&ctx->mTrTime[idx]); }

// A copy of the registrar's answer for the UE: the received message stays
// the stack's, which deletes it when the receive callback returns. The held
// 401 is taken over instead (the context forgets it).
SipMsgId sTakeAnswer(BcmPTrCTX_* ctx, SipMsgId msgId) {
  if (msgId == 0) return 0;
  if (msgId == ctx->mSipMsgId) {
    ctx->mSipMsgId = 0;
    return msgId;
  }
  return torqTrCopyMsg(ctx, msgId);
}

// Sends an answer of ours to the UE; a refused one is deleted.
Boolean sRelay(BcmPTrCTX_* ctx, SipMsgId answer, SipTrsId ueTrs, SipTpInfo* tp) {
  return torqTrSndRsp(ctx, answer, ueTrs, tp);
}

void sInsertIPAssoc(const BcmPTrCTX_* ctx, BcmPBindCTX_* b) {
  if (b == nullptr || b->mBindState != bcmPRegState_Registered) return;
  if (!torqInsertIPAssocHash(b->mUEAddr.mHost.mValue, b->mRmtAddr.mHost.mValue, bcmUtilGetClustId(ctx->mUserBindId),
                             ctx->mUserBindId))
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqInsertIPAssocHash", torqUL(ctx->mBcsm.mCtxId));
}

// The registration-level policy step after a relay. uTrue when a request
// went and the context now waits for its answer.
Boolean sPolicyStep(BcmPTrCTX_* ctx, BcmPBindCTX_* b, B_legType leg, bool protectedAnswer) {
  if (b == nullptr) return uFalse;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  if (b->mBindState == bcmPRegState_Registered) {
    if (!bcmUtilCheckRegQos()) return uFalse;
    b->mTrBcsm = ctx->mBcsm.mCtxId;
    const char* loc = nullptr;
    const char* rmt = nullptr;
    if (ctx->mFlags.mFlowHeader) {
      TORQ_LOG(L_DEB0, kSrc, "QmSendRqAuth");
      loc = ctx->mLoLocalAudioIP;
      rmt = ctx->mLoRemoteAudioIP;
    } else {
      TORQ_LOG(L_DEB0, kSrc, "QmSendRqAuth UeAddr");
      loc = b->mUEAddr.mHost.mValue;
      rmt = b->mRmtAddr.mHost.mValue;
    }
    // A refresh updates the binding's policy session: without the session's
    // id the policy block opens a second one for the same binding, the
    // binding keeps only the newest id and the first is never ended.
    if (ctx->mRxSessId[0] == '\0' && b->mRxSessId[0] != '\0')
      snprintf(ctx->mRxSessId, sizeof(ctx->mRxSessId), "%.*s", static_cast<int>(sizeof(b->mRxSessId) - 1),
               b->mRxSessId);
    if (torqQmSendRqAuthReg(ctx, loc, rmt, b->mAor)) {
      bcmBcsmSetTimer(ctx, BCSM_TIMER_RxQuery, nullptr);
      torqTrsTermLeg(ctx, leg);
      return uTrue;
    }
    if (protectedAnswer)
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSendRqAuthReg", id);
    else
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSndRqAuth", id);
    return uFalse;
  }
  if ((b->mBindState == bcmPRegState_Null || b->mBindState == bcmPRegState_Deregistering) && b->mFlags.mQmAuthed) {
    b->mTrBcsm = ctx->mBcsm.mCtxId;
    if (torqQmSndRqSessTermReg(b, ctx)) {
      bcmBcsmSetTimer(ctx, BCSM_TIMER_RxQuery, nullptr);
      torqTrsTermLeg(ctx, leg);
      return uTrue;
    }
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSndRqSessTermReg", id);
    // Nothing else would ever end a Null binding kept only for its policy
    // session: without the termination request it goes now.
    if (b->mBindState == bcmPRegState_Null) torqRegDelBind(b, uFalse);
  }
  return uFalse;
}

// Phase 1 step 2: the registrar's answer (or the held 401) to the UE.
// uTrue when the context now waits for the policy block.
Boolean sRelayAnswer(BcmPTrCTX_* ctx, BcsmEvent_* event, const BcmSipTrEvtInfo_* info) {
  const SipTrsId ueTrs = torqTrGetOppTrsId(ctx, info->mTrsId);
  const B_legType leg = torqTrGetLegType(ctx, ueTrs);

  BcmPBindCTX_* b = sBind(ctx);
  bool wasVDN = false;
  if (b != nullptr) {
    wasVDN = b->mFlags.mIsVDNRegi != 0;
    torqRegBindCtrl(event, b);
    b = sBind(ctx);  // the machine may have removed it
  }
  if (info->mMsgId == 0 || ueTrs == 0) {
    // Nothing to relay: a held 401 that is not relayed still goes with the
    // context.
    return uFalse;
  }
  const xui16 code = info->mRspCode;
  SipMsgId answer = sTakeAnswer(ctx, info->mMsgId);
  if (answer == 0) {
    sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    return uFalse;
  }
  // The record reads the answer as the registrar sent it: the received
  // message itself, which holds the same text as the copy but whose From,
  // To and Via the stack has already decoded while matching it (the copy
  // would decode them again). Nothing has changed either message yet.
  torqTrSendCDR(ctx, CallTicketType_EVENT, info->mMsgId);
  torqUtilRemovePHdr(answer);
  if (code == 401) torqMsgDelIkCkParam(answer);
  if (wasVDN) torqMsgRemoveHdrVal(answer, "P-Associated-URI");

  Boolean waits = uFalse;
  if (b == nullptr || b->mIPSecState == secState_UNPROTECTED) {
    sInsertIPAssoc(ctx, b);
    sRelay(ctx, answer, ueTrs, nullptr);
    waits = sPolicyStep(ctx, b, leg, false);
  } else if (code == 401) {
    if (b->mServer.mUsed != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "<%s> FAIL - No Server info exist...", "torqReg_O_Disconnect");
      sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
      torqUtilDeleteIPSecInfo(b);
    } else if (bcmSipMsgSetSecurityServer(answer, &b->mServer.mName, &b->mServer.mParm) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "<%s> FAIL bcmSipMsgSetSecurityServer()", "torqReg_O_Disconnect");
      sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
      torqUtilDeleteIPSecInfo(b);
    }
    if (sRelay(ctx, answer, ueTrs, nullptr) && b->mIPSecState != secState_UNPROTECTED)
      torqUtilChgSecState(b, secState_PROCESSING);
  } else if (code >= 200 && code < 300) {
    BcmMain* m = BcmMain::sInstance;
    SipAddress rmt;
    SipAddress loc;
    memset(&rmt, 0, sizeof(rmt));
    memset(&loc, 0, sizeof(loc));
    const SipHost& ue = ctx->mInitRmtAddr.mHost;
    bcmUtilSetSipAddress(&rmt, ue.mValue, static_cast<xui16>(b->mClient.mParm.mPort_s),
                         ue.mType == sipHostType_IPv6 ? ipVer_v6 : ipVer_v4);
    bcmUtilSetSipAddress(&loc, m != nullptr ? m->mMyIP : "", static_cast<xui16>(b->mServer.mParm.mPort_c),
                         m != nullptr ? m->mMyIPVer : ipVer_v4);
    SipTpInfo tp;
    memset(&tp, 0, sizeof(tp));
    torqUtilMakeTp(&tp, bcmUtilGetClustId(ctx->mBcsm.mCtxId), &loc, &rmt, sipProtocol_udp,
                   ctx->mFlags.mIsSigComp ? uTrue : uFalse);
    if (sRelay(ctx, answer, ueTrs, &tp)) torqUtilChgSecState(b, secState_PROTECTED);
    sInsertIPAssoc(ctx, b);
    waits = sPolicyStep(ctx, b, leg, true);
  } else {
    if (code == 421 || code == 494) {
      if (!torqUtilSetSecAgreeInRequire(answer)) sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
      if (code == 494 && b->mIPSecState == secState_PROCESSING && b->mServer.mUsed == uTrue &&
          bcmSipMsgSetSecurityServer(answer, &b->mServer.mName, &b->mServer.mParm) != uTrue)
        sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    }
    sRelay(ctx, answer, ueTrs, nullptr);
    torqUtilDeleteIPSecInfo(b);
  }
  if (waits) return uTrue;
  torqTrsTermLeg(ctx, leg);
  return uFalse;
}

// Phase 2: the UE's REGISTER ends without the registrar's answer.
void sLocalAnswer(BcmPTrCTX_* ctx, BcsmEvent_* event) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  SipEntity* se = torqSipEntity();
  const SipTrsId ueTrs = ctx->mLegId[LEG_TYPE_term];
  const xui32 status = static_cast<xui32>(torqTrFinalStatus(ctx->mRelCauseInd));
  SipMsgId answer = 0;
  bool send = true;
  if (event->mEvtId == bcmTrEvtId_RecvReq && (status == 421 || status == 494)) {
    static char sReason494[] = "Security Agreement Required";
    const SipRtn rtn = sipTrsMakeResponse(se, status, ueTrs, &answer, status == 494 ? sReason494 : nullptr);
    if (rtn != sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipTrsMakeResponse(%u) rtn(%s)", id, status, STR_SipRtn(rtn));
      answer = 0;
    } else {
      if (!torqUtilSetSecAgreeInRequire(answer)) sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
      SipMsgHdrValue v = {const_cast<char*>(kLocalSecServer), static_cast<xui32>(sizeof(kLocalSecServer) - 1)};
      if (sipMsgAddHdrValue(answer, "Security-Server", v, uFalse) != sipRtn_OK) {
        TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipMsgAddHdrValue(Security-Server)", id);
        sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
        send = false;
      }
    }
  } else {
    const SipRtn rtn = sipTrsMakeResponse(se, status, ueTrs, &answer, nullptr);
    if (rtn != sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipTrsMakeResponse(%u) rtn(%s)", id, status, STR_SipRtn(rtn));
      answer = 0;
    }
  }
  if (answer != 0 && send) {
    if (status == SC_503_Service_Unavailable && BcmMain::sInstance != nullptr)
      bcmSipMsgSetRetryAfter(answer, BcmMain::sInstance->mRetryAfter);
    torqTrSendCDR(ctx, CallTicketType_EVENT, answer);
    sRelay(ctx, answer, ueTrs, nullptr);
  } else if (answer != 0) {
    sipMsgDelete(answer);
  }
  torqTrsTermLeg(ctx, LEG_TYPE_term);

  BcmPBindCTX_* b = sBind(ctx);
  if (b != nullptr && b->mBindState < bcmPRegState_Registered && !b->mFlags.mRegistered) torqRegDelBind(b, uFalse);
}

// Phase 3: an event while the context waits for the policy block.
void sPolicyAnswer(BcmPTrCTX_* ctx, BcsmEvent_* event) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  BcmPBindCTX_* b = sBind(ctx);
  switch (event->mEvtId) {
    case bcmQmEvtId_rsRxAuth: {
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_RxQuery);
      if (b == nullptr) {
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmProcRsSbiAuth()", id);
        break;
      }
      if (b->mBindState >= bcmPRegState_Registered || b->mFlags.mRegistered) {
        const CSCF_rsSbiAuthStruct* rs = nullptr;
        if (event->mEvtInfo != nullptr && event->mEvtInfo->mChosen == bcmEvtInfo_Qm_Chosen)
          rs = static_cast<const CSCF_rsSbiAuthStruct*>(event->mEvtInfo->u.mQm.mMsg);
        if (!torqQmRegRsSbiAuth(b, rs, ctx->mIndAscUri[0] != '\0' ? uTrue : uFalse))
          TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmRegRsSbiAuth()", id);
        b->mQmimAddr = ctx->mQmimAddr;
      } else {
        torqRegDelBind(b, uFalse);
      }
      break;
    }
    case bcmQmEvtId_rsRxSessionTermination:
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_RxQuery);
      if (b == nullptr)
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmProcRsSessionTermination()", id);
      else
        torqRegDelBind(b, uFalse);
      break;
    case bcmTimerEvtId_RxQuery:
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL Rx Timeout()", id);
      if (b == nullptr) break;
      if (b->mBindState == bcmPRegState_Null)
        torqRegDelBind(b, uFalse);
      else
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) mBindState = %s", id, STR_BcmPRegState(b->mBindState));
      break;
    default:
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) unhandled event(%s)", id, STR_BcmEvtId(event->mEvtId));
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Routing.

Boolean torqNrcSndRqTran(BcmPTrCTX_* pTrCtx, B_nrcReq nrcReq) {
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pTrCtx");
    return uFalse;
  }
  if (g_IpcMsg == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "g_IpcMsg");
    return uFalse;
  }
  const unsigned long id = torqUL(pTrCtx->mBcsm.mCtxId);
  BcmMain* m = BcmMain::sInstance;
  CSCF_Tran_RQ* rq = reinterpret_cast<CSCF_Tran_RQ*>(g_IpcMsg->mBody);
  memset(static_cast<void*>(rq), 0, sizeof(*rq));
  rq->mCallID = pTrCtx->mBcsm.mCtxId;
  rq->mSysType = m != nullptr ? m->mSysType : SysType_pcscf;
  rq->mBcsmDir = pTrCtx->mBcsm.mBcsmDir;
  rq->mNrcReq = nrcReq;
  if (pTrCtx->mReqURI[0] != '\0') bcmUtilUri2Addr(&pTrCtx->mReqURI, &rq->mCdAddr);
  const bool toOk = pTrCtx->mCalledURI[0] != '\0' && bcmUtilUri2Addr(&pTrCtx->mCalledURI, &rq->mToAddr) == uTrue;
  // A REGISTER names the same AOR in From and To: the address decoded for
  // To is the From address too (a failed decode is repeated, so its line is
  // written for both, as before).
  if (toOk && strncmp(pTrCtx->mCallingURI, pTrCtx->mCalledURI, sizeof(pTrCtx->mCalledURI)) == 0)
    rq->mCgAddr = rq->mToAddr;
  else if (pTrCtx->mCallingURI[0] != '\0')
    bcmUtilUri2Addr(&pTrCtx->mCallingURI, &rq->mCgAddr);
  const SipMsgId reg = pTrCtx->mSipMsgId;
  bcmSipMsgGetPAssertedService(reg, sizeof(rq->mPAssertedService), rq->mPAssertedService);
  bcmSipMsgStartLineGetEXT(reg, "rn", sizeof(rq->mRoutingNum), rq->mRoutingNum);
  if (pTrCtx->mServiceRte[0] != '\0' &&
      torqNrcSetServiceRoute(rq, pTrCtx->mServiceRte, strnlen(pTrCtx->mServiceRte, sizeof(pTrCtx->mServiceRte)),
                             id) != uTrue)
    return uFalse;
  if (!bcmSipMsgGetViaDomain(reg, &rq->mIncAddr))
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) get Top Via Domain(%lx) fail", id, torqUL(reg));
  rq->mPutMsg();
  if (nrcAppSend(CSCF_rqTran, static_cast<int>(bcmUtilGetNrcMsgLen(CSCF_rqTran)), nullptr) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) FAIL nrcAppSend(CSCF_rqTran)", id);
    return uFalse;
  }
  return uTrue;
}

Boolean torqNrcProcRsTran(BcmPTrCTX_* pTrCtx, const CSCF_Tran_RS* pRsTranMsg) {
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pTrCtx");
    return uFalse;
  }
  if (pRsTranMsg == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pRsTranMsg");
    return uFalse;
  }
  const unsigned long id = torqUL(pTrCtx->mBcsm.mCtxId);
  switch (static_cast<xui32>(pRsTranMsg->mTodoNrc)) {
    case TodoNrc_fail:
      TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) NRC RESULT FAILURE", id);
      if (pRsTranMsg->mFailCode != FC_none) bcmSetFailCause4Nrc(pTrCtx, pRsTranMsg->mFailCode, uFalse);
      return uFalse;
    case TodoNrc_routeTo: {
      const T_domainAddr& hop = pRsTranMsg->mOgtAddr;
      if (hop.mIP[0] == '\0') {
        TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) INVALID OUTGOING ADDRESS(%.63s/%d)", id, hop.mIP,
                 static_cast<int>(hop.mPort));
        return uFalse;
      }
      BcmPNrcRslt& r = pTrCtx->mNrcRslt;
      r.mEmergencyCallFlag = pRsTranMsg->mEmergencyCallFlag;
      r.mRoamingCallFlag = pRsTranMsg->mRoamingCallFlag;
      r.mChgFlag = pRsTranMsg->mChgFlag;
      r.mChgToFlag = pRsTranMsg->mChgToFlag;
      r.mChgCgFlag = pRsTranMsg->mChgCgFlag;
      r.mChgCdAddr = pRsTranMsg->mChgCdAddr;
      r.mChgToAddr = pRsTranMsg->mChgToAddr;
      r.mChgCgAddr = pRsTranMsg->mChgCgAddr;
      pTrCtx->mFlags.mIsNrcQuery = 1;
      pTrCtx->mOgtAddr = hop;
      // A peer may fill a text to its last byte: keep ours terminated.
      pTrCtx->mOgtAddr.mIP[sizeof(pTrCtx->mOgtAddr.mIP) - 1] = '\0';
      pTrCtx->mOgtAddr.mDomain[sizeof(pTrCtx->mOgtAddr.mDomain) - 1] = '\0';
      TORQ_LOG(L_DEB0, kSrc, "ctxId:0x%lx) NEXT HOP INFORMATION(%s/%d)", id, pTrCtx->mOgtAddr.mIP,
               static_cast<int>(hop.mPort));
      return uTrue;
    }
    default:
      TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) UNKNOWN NRC RESULT", id);
      return uFalse;
  }
}

// ---------------------------------------------------------------------------
// The handlers.

void torqReg_O_Null(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqReg_O_Null");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const BcmSipTrEvtInfo_* info = torqPicSipTrInfo(event);
  if (event->mEvtId != bcmTrEvtId_RecvReq || info == nullptr) {
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return;
  }
  const SipMsgId reg = info->mMsgId;
  bcmSipMsgGetUEIP(reg, ctx->mPKTUEIP, sizeof(ctx->mPKTUEIP));
  CscfURI msrc;
  CscfURI locPort;
  CscfURI msrcPort;
  CscfURI rmtPort;
  msrc[0] = locPort[0] = msrcPort[0] = rmtPort[0] = '\0';
  if (pcscfSipMsgGetLOUEIP(reg, ctx->mLoLocalAudioIP, msrc, ctx->mLoRemoteAudioIP, &locPort, &msrcPort, &rmtPort,
                           BCM_msig)) {
    ctx->mLoLocalAudioPort = static_cast<xui32>(strtoul(locPort, nullptr, 10));
    ctx->mLoRmtAudioPort = static_cast<xui32>(strtoul(rmtPort, nullptr, 10));
    TORQ_LOG(L_DEB0, kSrc, "P-UE-Flow-Info Parsing, pCTX->mLoLocalAudioIP = %s, %d", ctx->mLoLocalAudioIP,
             static_cast<int>(ctx->mLoLocalAudioPort));
    TORQ_LOG(L_DEB0, kSrc, "P-UE-Flow-Info Parsing, pCTX->mLoRemoteAudioIP = %s, %d", ctx->mLoRemoteAudioIP,
             static_cast<int>(ctx->mLoRmtAudioPort));
    ctx->mFlags.mFlowHeader = 1;
    ctx->mFlags.mlsFlowInfoLocal = 1;
    ctx->mFlags.mlsFlowInfoRemote = 1;
  } else {
    TORQ_LOG(L_DEB0, kSrc, "P-UE-Flow-Info no Found");
    ctx->mFlags.mFlowHeader = 0;
  }
  sSetTime(ctx, 0);
  torqUtilGetPPAccessNetworkInfo(reg, ctx->mPAccessNetworkInfo, sizeof(ctx->mPAccessNetworkInfo));
  BcmBcsm::mProcNext(event, BCSM_PIC_O_AuthAttempt);
}

void torqReg_O_AuthAttempt(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqReg_O_AuthAttempt");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  BcmPBindCTX_* b = nullptr;
  B_sipStatusCode status = static_cast<B_sipStatusCode>(0);
  Boolean isOVLC = uFalse;
  if (!torqRegBindCtrl(event, &b, &status, &isOVLC) || b == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqRegBindCtrl()", id);
    if (isOVLC)
      sCause(ctx, SC_503_Service_Unavailable, FC_overload_st);
    else if (status == SC_502_Bad_Gateway || status == SC_421_Extension_Required ||
             status == SC_494_Security_Agreement_Required)
      sCause(ctx, status, FC_temp_fail);
    else
      sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return;
  }
  ctx->mUserBindId = b->mBindId;
  if (ctx->mFlags.mIsTrc) {
    TORQ_LOG(L_DEB0, kSrc, "BindCTX BindID SET");
    b->mFlags.mIsTrc = 1;
    b->mTrcJobs = ctx->mTrcJobs;
  }
  TORQ_LOG(L_DEB0, kSrc, "trCtxId:0x%lx) puid(%s) bindId(0x%lx) bindState(%s)", id, b->mAor, torqUL(b->mBindId),
           STR_BcmPRegState(b->mBindState));
  BcmBcsm::mProcNext(event, BCSM_PIC_O_AnalyzeNumber);
}

void torqReg_O_AnalyzeNumber(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqReg_O_AnalyzeNumber");
  if (torqPicCtx<BcmPTrCTX_>(event, kSrc) == nullptr) return;
  BcmBcsm::mProcNext(event, BCSM_PIC_O_SelectRoute);
}

void torqReg_O_SelectRoute(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqReg_O_SelectRoute");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  if (BcmBcsm::mIsBasicTransition(event)) {
    if (!torqNrcSndRqTran(ctx, NrcReq_p_register_chk_RoamingDomain)) {
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqNrcSndRqTran()", id);
      sCause(ctx, SC_500_Server_Internal_Error, FC_routing_fail);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    }
    bcmBcsmSetTimer(ctx, BCSM_TIMER_NrcQeury, nullptr);
    return;
  }
  switch (event->mEvtId) {
    case bcmNrcEvtId_rsTran: {
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_NrcQeury);
      const CSCF_Tran_RS* rs = nullptr;
      if (event->mEvtInfo != nullptr && event->mEvtInfo->mChosen == bcmEvtInfo_Nrc_Chosen)
        rs = static_cast<const CSCF_Tran_RS*>(event->mEvtInfo->u.mNrc.mMsg);
      if (torqNrcProcRsTran(ctx, rs)) {
        BcmBcsm::mProcNext(event, BCSM_PIC_O_SendCall);
        return;
      }
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL bcmNrcProcRsTran()", id);
      sCause(ctx, SC_500_Server_Internal_Error, FC_no_route_to_transit_network);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    }
    case bcmTimerEvtId_NrcQuery:
      sCause(ctx, SC_500_Server_Internal_Error, FC_routing_fail);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    default:
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) unhandled event(%s)", id, STR_BcmEvtId(event->mEvtId));
      return;
  }
}

namespace {

// The REGISTER toward the registrar: Require/Supported, Path,
// P-Visited-Network-ID and P-Charging-Vector, then the send over UDP.
void sForward(BcmPTrCTX_* ctx, BcsmEvent_* event) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const SipMsgId reg = ctx->mSipMsgId;
  auto fail = [&](const char* what) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL %s", id, what);
    sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
  };
  if (reg == 0) return fail("no REGISTER kept");

  // 1. The registrar must keep our Path: "path" goes first in Require and
  // the first Supported value goes.
  SipMsgHdrValue sup = {nullptr, 0};
  if (sipMsgGetHdrValue(reg, "Supported", &sup, 0) == sipRtn_OK && sup.mValue != nullptr) {
    TORQ_LOG(L_DEB0, kSrc, "Delete Supported value(%.*s|%d)", static_cast<int>(sup.mLength), sup.mValue,
             static_cast<int>(sup.mLength));
    if (sipMsgDelHdrValue(reg, "Supported", 0) != sipRtn_OK) return fail("sipMsgDelHdrValue(Supported)");
    static char sPath[] = "path";
    SipMsgHdrValue v = {sPath, 4};
    if (sipMsgAddHdrValue(reg, "Require", v, uFalse) != sipRtn_OK) return fail("sipMsgAddHdrValue(Require)");
  }

  // 2.-3. Path with the binding's token.
  BcmPBindCTX_* b = sBind(ctx);
  (void)b;
  char path[CSCF_TEXT_LEN];
  path[0] = '\0';
  torqUtilMakePath(ctx->mUserBindId, path,
                   ctx->mOgtAddr.mIPVer == ipVer_v6 ? sipHostType_IPv6 : sipHostType_IPv4,
                   ctx->mNrcRslt.mRoamingCallFlag);
  if (path[0] == '\0') return fail("torqUtilMakePath");
  SipMsgHdrValue pv = {path, static_cast<xui32>(strlen(path))};
  if (sipMsgAddHdrValue(reg, "Path", pv, uFalse) != sipRtn_OK) return fail("sipMsgAddHdrValue(Path)");

  // 4.-6. Network and charging.
  if (!bcmSipMsgSetPVisitNetID(reg, bcmUtilGetDefNetID())) return fail("bcmSipMsgSetPVisitNetID");
  if (!bcmUtilGenerateICID(&ctx->mICID, ctx->mBcsm.mCtxId)) return fail("bcmUtilGenerateICID");
  TORQ_LOG(L_DEB0, kSrc, "trCtxId:0x%lx) icid value(%s)", id, ctx->mICID);
  const char* ioi = bcmUtilGetDefIOI(bcmIOI_Type_1);
  snprintf(ctx->mOrigIOI, sizeof(ctx->mOrigIOI), "%s", ioi != nullptr ? ioi : "");
  TORQ_LOG(L_DEB0, kSrc, "trCtxId:0x%lx) orig-ioi value(%s)", id, ctx->mOrigIOI);
  if (!bcmSipMsgSetPChrgVector(reg, ctx->mICID, nullptr, ctx->mOrigIOI, nullptr, nullptr))
    return fail("bcmSipMsgSetPChrgVector");

  // 7.-9. To the next hop the routing answer gave.
  if (!ctx->mFlags.mIsNrcQuery) return fail("no next hop");
  SipAddress addr;
  memset(&addr, 0, sizeof(addr));
  bcmUtilSetSipAddress(&addr, ctx->mOgtAddr.mIP, ctx->mOgtAddr.mPort, ctx->mOgtAddr.mIPVer);
  SipTpInfo tp;
  memset(&tp, 0, sizeof(tp));
  torqUtilMakeTp(&tp, bcmUtilGetClustId(ctx->mBcsm.mCtxId), &addr, sipProtocol_udp, ctx->mBcsm.mBcsmDir, uFalse);
  SipTrsId trsId = 0;
  SipEntity* se = torqSipEntity();
  // A refused REGISTER stays in mSipMsgId: the context's release deletes it.
  if (bcmSndSipReq(se, reg, &tp, &trsId, ctx->mBcsm.mCtxId, uFalse, nullptr) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL bcmSndSipReq", id);
    sCause(ctx, SC_500_Server_Internal_Error, FC_resource_unavailable);
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return;
  }
  sipTrsSetTrUserPtr(se, trsId, reinterpret_cast<void*>(static_cast<uintptr_t>(ctx->mBcsm.mCtxId)));
  ctx->mLegId[LEG_TYPE_orig] = trsId;
  ctx->mSipMsgId = 0;
}

}  // namespace

void torqReg_O_SendCall(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqReg_O_SendCall");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  if (BcmBcsm::mIsBasicTransition(event)) {
    sForward(ctx, event);
    return;
  }
  const BcmSipTrEvtInfo_* info = torqPicSipTrInfo(event);
  switch (event->mEvtId) {
    case bcmTrEvtId_RecvProvRsp: {
      if (info == nullptr) break;
      SipMsgId copy = sTakeAnswer(ctx, info->mMsgId);
      if (copy != 0) sRelay(ctx, copy, torqTrGetOppTrsId(ctx, info->mTrsId), nullptr);
      return;
    }
    case bcmTrEvtId_RecvSuccRsp:
    case bcmTrEvtId_RecvFailRsp: {
      if (info == nullptr) break;
      const B_legType leg = torqTrGetLegType(ctx, info->mTrsId);
      bcmSetSipRelCause(ctx, static_cast<B_sipStatusCode>(info->mRspCode), leg, uFalse);
      torqTrsTermLeg(ctx, leg);
      bcmSipMsgGetPChrgFnAddr(info->mMsgId, &ctx->mChrgAddr);
      bcmSipMsgGetPChrgVector(info->mMsgId, &ctx->mICID, nullptr, &ctx->mOrigIOI, &ctx->mTermIOI, nullptr);
      BcmPBindCTX_* b = info->mRspCode == 401 ? sBind(ctx) : nullptr;
      if (b != nullptr) {
        torqRegBindCtrl(event, b);  // takes the challenge, keeps IK and CK
        b = sBind(ctx);
        if (b != nullptr && b->mIPSecState == secState_INITIALIZE) {
          SipMsgId held = 0;
          if (sipMsgCopy(info->mMsgId, &held) != sipRtn_OK || held == 0) {
            TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipMsgCopy(401)", id);
            sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
            BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
            return;
          }
          if (ctx->mSipMsgId != 0) sipMsgDelete(ctx->mSipMsgId);
          ctx->mSipMsgId = held;
          if (torqIpscSndRqCreateSa(g_TorqMain.mIpscEntity, ctx)) return;  // wait for the SAs
        }
      }
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    }
    case bcmTrEvtId_TimeOut:
      sCause(ctx, SC_408_Request_Timeout, FC_no_answer);
      if (info != nullptr) torqTrsTermLeg(ctx, torqTrGetLegType(ctx, info->mTrsId));
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    case bcmIPSecEvtId_rsCtrlSa:
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    case kIpscTimeOut:
      // The IPsec manager never answered: the UE would otherwise wait for
      // ever on a held 401. It gets a 500; a late answer finds no context.
      // The 401's arrival already set the context's cause to 401: forced,
      // or the local answer would be a 401 without its challenge.
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) IPsec query time-out", id);
      bcmSetSipNFailCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail, causeLoc1_localSys, uTrue);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    default:
      break;
  }
  TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) unhandled event(%s)", id, STR_BcmEvtId(event->mEvtId));
}

void torqReg_O_Disconnect(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqReg_O_Disconnect");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  if (BcmBcsm::mIsBasicTransition(event)) {
    // Phase 1.
    sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);  // only when no cause is set yet
    sSetTime(ctx, 1);
    const BcmSipTrEvtInfo_* info = torqPicSipTrInfo(event);
    const BcmEvtId e = event->mEvtId;
    if (info != nullptr && (e == bcmTrEvtId_RecvSuccRsp || e == bcmTrEvtId_RecvFailRsp || e == bcmIPSecEvtId_rsCtrlSa)) {
      if (sRelayAnswer(ctx, event, info)) return;  // waits for the policy block
    }
    if (ctx->mLegId[LEG_TYPE_orig] != 0) torqTrsTermLeg(ctx, LEG_TYPE_orig);
    // Phase 2.
    if (ctx->mLegId[LEG_TYPE_term] != 0) sLocalAnswer(ctx, event);
  } else {
    // Phase 3.
    sPolicyAnswer(ctx, event);
  }
  // Phase 4.
  if (ctx->mBcsm.mTimerId != 0) bcmBcsmCancelTimer(ctx, BCSM_TIMER_Unspecfied);
  torqTrClear(ctx);
}
