// The reg-event subscription machine's point-in-call handlers
// (TorqSubsPic.h, where the states are drawn).
#include "TorqSubsPic.h"

#include <cstdio>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmMain.h"
#include "BcmNrcMsg.h"
#include "BcmPcscfCTX.h"
#include "BcmProxy.h"
#include "BcmSipHdr.h"
#include "BcmSipMsg.h"
#include "BcmUtilChrg.h"
#include "BcmUtilConv.h"
#include "CcNrcApp.h"
#include "Ipc.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"
#include "SipSubsApi.h"
#include "SipUtil.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqNrcIf.h"
#include "TorqPicUtil.h"
#include "TorqRegEvt.h"
#include "TorqSipMsg.h"
#include "TorqSubsLib.h"
#include "TorqUtil.h"

namespace {

const char kSrc[] = "TorqSubsPic.cpp";
// The Content-Type a NOTIFY must carry for its body to be applied. It is compared byte for byte
// over its full length, so added parameters or a different case do not match.
const char kRegInfoType[] = "application/reginfo+xml";

// The union of per-event details carried in SipSubsEvt. The handlers read its subsNotified and
// subsTerminated members.
typedef decltype(SipSubsEvt::evtInfo) SubsEvtUnion;

// Logs an event the current state does not expect; the state does not change.
void unhandled(const BcmPSubsCTX_* ctx, const BcsmEvent_* e) {
  TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) unhandled event(%s)", ctx->mBcsm.mCtxId, STR_BcmEvtId(e->mEvtId));
}

// --- Routing query and answer.

Boolean torqNrcSndRqTran(BcmPSubsCTX_* ctx) {
  // Sends the routing query for the context. It fills the shared g_IpcMsg body as a CSCF_Tran_RQ
  // carrying the context id as its call id, sends it, and arms the query timer. Returns uFalse at
  // the first failing step, and the caller then moves to O_Disconnect.
  TorqFnLog fl(kSrc, "torqNrcSndRqTran");
  const BcmBcsmId ctxId = ctx->mBcsm.mCtxId;
  BcmMain* frame = BcmMain::sInstance;
  if (frame == nullptr || g_IpcMsg == nullptr) {
    TORQ_LOG(L_MAJ, kSrc, "ctxId:0x%lx) %s is NULL", ctxId, frame == nullptr ? "BcmMain" : "g_IpcMsg");
    return uFalse;
  }
  CSCF_Tran_RQ* rq = reinterpret_cast<CSCF_Tran_RQ*>(g_IpcMsg->mBody);
  // The shared body is zeroed first, so every field not set below goes out as zero.
  memset(static_cast<void*>(rq), 0, sizeof(*rq));
  rq->mCallID = ctxId;
  rq->mSysType = frame->mSysType;
  rq->mBcsmDir = ctx->mBcsm.mBcsmDir;
  rq->mNrcReq = NrcReq_p_routing;
  (void)bcmUtilUri2Addr(&ctx->mReqURI, &rq->mCdAddr);
  (void)bcmUtilUri2Addr(&ctx->mCalledURI, &rq->mToAddr);
  (void)bcmUtilUri2Addr(&ctx->mCallingURI, &rq->mCgAddr);
  // A subscription has no SIP message of its own: both stay empty.
  (void)bcmSipMsgGetPAssertedService(0, sizeof(rq->mPAssertedService), rq->mPAssertedService);
  (void)bcmSipMsgStartLineGetEXT(0, "rn", sizeof(rq->mRoutingNum), rq->mRoutingNum);
  TORQ_LOG(L_DEB1, kSrc, "torqNrcSndRqTran (mRoutingNum = %s)", rq->mRoutingNum);

  // A service route is attached only when the context has one. strnlen keeps the scan inside the
  // field even without a terminator.
  const size_t rteLen = strnlen(ctx->mServiceRte, sizeof(ctx->mServiceRte));
  if (rteLen > 0 && torqNrcSetServiceRoute(rq, ctx->mServiceRte, rteLen, ctxId) != uTrue) return uFalse;
  rq->mPutMsg();
  if (nrcAppSend(CSCF_rqTran, static_cast<int>(bcmUtilGetNrcMsgLen(CSCF_rqTran)), nullptr) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) FAIL nrcAppSend(CSCF_rqTran)", ctxId);
    return uFalse;
  }
  if (bcmBcsmSetTimer(ctx, BCSM_TIMER_NrcQeury, nullptr) != uTrue) {
    // Without the timer a silent routing controller would hold the context
    // for ever.
    TORQ_LOG(L_MAJ, kSrc, "ctxId:0x%lx) FAIL bcmBcsmSetTimer(BCSM_TIMER_NrcQeury)", ctxId);
    return uFalse;
  }
  return uTrue;
}

// Applies the routing answer. A fail result records the answer's fail code, unless it is FC_none,
// and returns uFalse. routeTo copies the routing flags, charging addresses and next hop into the
// context. Any other result gives uFalse.
Boolean torqNrcProcRsTran(BcmPSubsCTX_* ctx, const CSCF_Tran_RS* rs) {
  TorqFnLog fl(kSrc, "torqNrcProcRsTran");
  const BcmBcsmId ctxId = ctx->mBcsm.mCtxId;
  if (rs == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pRsTranMsg");
    return uFalse;
  }
  switch (rs->mTodoNrc) {
    case TodoNrc_fail:
      TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) NRC RESULT FAILURE", ctxId);
      if (rs->mFailCode != FC_none) bcmSetFailCause4Nrc(ctx, rs->mFailCode, uFalse);
      return uFalse;
    case TodoNrc_routeTo: {
      // The answer comes from another process: its texts are bounded here.
      const T_domainAddr& ogt = rs->mOgtAddr;
      // An answer whose next-hop IP is empty is refused, and the context keeps what it had.
      const int ipLen = static_cast<int>(strnlen(ogt.mIP, sizeof(ogt.mIP)));
      if (ipLen == 0) {
        TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) INVALID OUTGOING ADDRESS(%.*s/%d)", ctxId, ipLen, ogt.mIP,
                 static_cast<int>(ogt.mPort));
        return uFalse;
      }
      BcmPNrcRslt& r = ctx->mNrcRslt;
      r.mEmergencyCallFlag = rs->mEmergencyCallFlag;
      r.mRoamingCallFlag = rs->mRoamingCallFlag;
      r.mChgFlag = rs->mChgFlag;
      r.mChgToFlag = rs->mChgToFlag;
      r.mChgCgFlag = rs->mChgCgFlag;
      r.mChgCdAddr = rs->mChgCdAddr;
      r.mChgToAddr = rs->mChgToAddr;
      r.mChgCgAddr = rs->mChgCgAddr;
      ctx->mFlags.mIsNrcQuery = 1;
      TORQ_LOG(L_DEB1, kSrc, "ctxId:0x%lx) NEXT HOP INFORMATION(%.*s/%d)", ctxId, ipLen, ogt.mIP,
               static_cast<int>(ogt.mPort));
      ctx->mOgtAddr = ogt;
      // Both texts are terminated after the copy, so later uses stay inside their fields even when
      // the answer filled them completely.
      ctx->mOgtAddr.mIP[sizeof(ctx->mOgtAddr.mIP) - 1] = '\0';
      ctx->mOgtAddr.mDomain[sizeof(ctx->mOgtAddr.mDomain) - 1] = '\0';
      return uTrue;
    }
    default:
      TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) UNKNOWN NRC RESULT", ctxId);
      return uFalse;
  }
}

// --- SUBSCRIBE.

// Builds and sends the SUBSCRIBE; uFalse at the first failing step (the
// subscription created on the way stays in mLegId for the caller to end).
Boolean sendSubscribe(BcmPSubsCTX_* ctx) {
  // Order of steps: build the transport record, fill the creation data, call sipSubsCreate, set
  // the user pointer, make the request, then add Record-Route, P-Asserted-Identity and
  // P-Charging-Vector, and finally send.
  const BcmBcsmId ctxId = ctx->mBcsm.mCtxId;
  BcmMain* frame = BcmMain::sInstance;
  if (frame == nullptr) {
    TORQ_LOG(L_MAJ, kSrc, "subsCtxId:0x%lx) %s is NULL", ctxId, "BcmMain");
    return uFalse;
  }
  SipAddress nextHop;
  memset(&nextHop, 0, sizeof(nextHop));
  // The next hop is the address the routing answer stored in mOgtAddr.
  bcmUtilSetSipAddress(&nextHop, ctx->mOgtAddr.mIP, ctx->mOgtAddr.mPort, ctx->mOgtAddr.mIPVer);
  SipTpInfo tp;
  memset(&tp, 0, sizeof(tp));
  // The record's host type is copied from the next hop, and v6 below is derived from that type.
  if (torqUtilMakeTp(&tp, bcmUtilGetClustId(ctxId), &nextHop, sipProtocol_udp, ctx->mBcsm.mBcsmDir, uFalse) !=
      uTrue) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL torqUtilMakeTp()", ctxId);
    return uFalse;
  }
  const bool v6 = tp.mLocalAddr.mHost.mType == sipHostType_IPv6;

  SipSubsCreateInfo info;
  memset(&info, 0, sizeof(info));
  // Call-ID is the context id in hex, then '@' and the node's domain cut to 63 characters.
  // Example: id 0x1a2b and domain d give "1a2b@d".
  snprintf(info.mCallId, sizeof(info.mCallId), "%lx@%.63s", static_cast<unsigned long>(ctxId), frame->mMyDomain);
  // A calling URI that already starts with '<' is taken as is, up to 127 characters. Otherwise up
  // to 125 characters are wrapped in angle brackets.
  snprintf(info.mFromUri, sizeof(info.mFromUri), ctx->mCallingURI[0] == '<' ? "%.127s" : "<%.125s>",
           ctx->mCallingURI);
  snprintf(info.mFromTag, sizeof(info.mFromTag), "%x", static_cast<unsigned>(bcmUtilGetUId(ctxId)));
  snprintf(info.mToUri, sizeof(info.mToUri), "%.127s", ctx->mCalledURI);
  // An IPv6 host is bracketed in the Contact. The port is always the node's terminating port.
  snprintf(info.mContactUri, sizeof(info.mContactUri), v6 ? "<sip:[%.64s]:%d>" : "<sip:%.64s:%d>",
           tp.mLocalAddr.mHost.mValue, static_cast<int>(frame->mMyTermPort));
  snprintf(info.mReqUri, sizeof(info.mReqUri), "%.127s", ctx->mReqURI);
  info.mCSeq = 1;
  // The event package is the context's mEvent, cut to fit mEvtPkg.
  snprintf(info.mEvtPkg, sizeof(info.mEvtPkg), "%.*s", static_cast<int>(sizeof(info.mEvtPkg) - 1), ctx->mEvent);
  const char* accept = torqUtilGetContType(ctx->mEvent);
  if (accept != nullptr) snprintf(info.mAccept, sizeof(info.mAccept), "%s", accept);
  xui32 expires = 0;
  // A missing binding expiry does not stop the request: 0 is passed on and the request still goes
  // out.
  if (torqUtilGetBindExpires(ctx->mUserBindId, &expires) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL torqUtilGetBindExpires(bindId:0x%lx)", ctxId, ctx->mUserBindId);
    expires = 0;  // the manager's default
  }
  info.mInitialExpires = expires;

  SipSubsId subsId = 0;
  SipRtn rtn = sipSubsCreate(&subsId, tp, &info);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL sipSubsCreate() rtn(%s)", ctxId, STR_SipRtn(rtn));
    return uFalse;
  }
  // mLegId is stored at once so the subscription can be ended even when a later step fails.
  ctx->mLegId = subsId;
  // The id, not the record's address: the record may move to the standby.
  (void)sipSubsSetUserPtr(subsId, reinterpret_cast<void*>(static_cast<uintptr_t>(ctxId)));

  SipMsgId msgId = 0;
  rtn = sipSubsMakeReq(subsId, sipMethod_SUBSCRIBE, &msgId);
  // A zero message id counts as failure even when the call reports OK.
  if (rtn != sipRtn_OK || msgId == 0) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL sipSubsMakeReq() rtn(%s)", ctxId, STR_SipRtn(rtn));
    return uFalse;
  }
  bool ok = true;
  char rr[CSCF_TEXT_LEN];
  memset(rr, 0, sizeof(rr));
  // The Record-Route form follows the same address family as the Contact.
  if (v6) {
    torqUtilMakeRecordRoute_V6(ctxId, ctx->mBcsm.mBcsmDir, rr, uTrue);
  } else {
    torqUtilMakeRecordRoute(ctxId, ctx->mBcsm.mBcsmDir, rr, uTrue);
  }
  const xui32 rrLen = static_cast<xui32>(strnlen(rr, sizeof(rr)));
  SipMsgHdrValue rrVal = {rr, rrLen};
  // An empty Record-Route counts as failure, the same as a failed insertion.
  if (rrLen == 0 || sipMsgAddHdrValue(msgId, "Record-Route", rrVal, uFalse) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL sipMsgAddHdrValue(rr:%.*s)", ctxId, static_cast<int>(rrLen), rr);
    ok = false;
  }
  if (ok) {
    char pai[CSCF_TEXT_LEN];
    snprintf(pai, sizeof(pai), v6 ? "<sip:[%.64s]>" : "<sip:%.64s>", tp.mLocalAddr.mHost.mValue);
    if (torqMsgAssertUserOnMsg(msgId, pai) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL torqMsgAssertUserOnMsg(%s)", ctxId, pai);
      ok = false;
    }
  }
  // A new ICID is generated into the context and set in P-Charging-Vector. Either step failing
  // stops the send.
  if (ok && (bcmUtilGenerateICID(&ctx->mICID, ctxId) != uTrue ||
             bcmSipMsgSetPChrgVector(msgId, ctx->mICID, nullptr, nullptr, nullptr, nullptr) != uTrue)) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL P-Charging-Vector(icid:%.127s)", ctxId, ctx->mICID);
    ok = false;
  }
  if (ok) {
    rtn = sipSubsSubscribe(subsId, msgId);
    if (rtn != sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL sipSubsSubscribe() rtn(%s)", ctxId, STR_SipRtn(rtn));
      ok = false;
    }
  }
  if (!ok) {
    // The manager deletes a request it failed to send; delete ours only
    // while it still exists.
    SipMethod m;
    SipRspCls c;
    xui16 code = 0;
    // sipMsgGetType serves as an existence test, so the request is deleted only while it still
    // exists.
    if (sipMsgGetType(msgId, &m, &c, &code) == sipRtn_OK) (void)sipMsgDelete(msgId);
    return uFalse;
  }
  // mTrTime[0] marks when the SUBSCRIBE went out. takeAnswer sets mTrTime[1], and each NOTIFY
  // later resets mTrTime[0].
  torqUtilSetCurrTime(&ctx->mTrTime[0]);
  return uTrue;
}

// The charging addresses and ICID of an answer or NOTIFY into the context.
void takeCharging(BcmPSubsCTX_* ctx, SipMsgId msgId) {
  // msgId 0 means an event without a message, and the charging fields are not touched.
  if (msgId == 0) return;
  (void)bcmSipMsgGetPChrgFnAddr(msgId, &ctx->mChrgAddr);
  (void)bcmSipMsgGetPChrgVector(msgId, &ctx->mICID, nullptr, nullptr, nullptr, nullptr);
}

// The final answer to the SUBSCRIBE (accepted or rejected).
void takeAnswer(BcmPSubsCTX_* ctx, const BcmSipSubsEvtInfo_* info) {
  // The answer time is set even when the event carries no details.
  torqUtilSetCurrTime(&ctx->mTrTime[1]);
  if (info == nullptr) return;
  // The answer's SIP status code becomes the release cause of the originating leg.
  bcmSetSipRelCause(ctx, static_cast<B_sipStatusCode>(info->mRspCode), LEG_TYPE_orig, uFalse);
  takeCharging(ctx, info->mMsgId);
}

// --- NOTIFY.

bool isRegInfo(SipMsgId msgId) {
  SipMsgHdrValue v;
  memset(&v, 0, sizeof(v));
  if (sipMsgGetHdrValue(msgId, "Content-Type", &v, 0) != sipRtn_OK || v.mValue == nullptr) return false;
  // sizeof minus 1 drops the array's terminator: the header must be exactly the 23 characters of
  // application/reginfo+xml.
  return v.mLength == sizeof(kRegInfoType) - 1 && memcmp(v.mValue, kRegInfoType, v.mLength) == 0;
}

void procNOTIFY(BcmPSubsCTX_* ctx, const BcmSipSubsEvtInfo_* info) {
  TorqFnLog fl(kSrc, "procNOTIFY");
  const BcmBcsmId ctxId = ctx->mBcsm.mCtxId;
  if (info == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) %s is NULL", ctxId, "pEvtInfo");
    return;
  }
  const SipMsgId msgId = info->mMsgId;
  // The event's subscription id is used first. The context's mLegId stands in when the event
  // carries 0.
  const SipSubsId subsId = info->mSubsId != 0 ? info->mSubsId : ctx->mLegId;
  torqUtilSetCurrTime(&ctx->mTrTime[0]);
  takeCharging(ctx, msgId);

  // Only a reginfo body with content reaches torqProcRegEvt. The NOTIFY is answered either way.
  if (msgId != 0 && isRegInfo(msgId)) {
    SipMsgBody body;
    memset(&body, 0, sizeof(body));
    if (sipMsgGetBody(msgId, &body) == sipRtn_OK && body.mValue != nullptr && body.mLength > 0)
      torqProcRegEvt(body.mValue, static_cast<xi32>(body.mLength));
  } else {
    TORQ_LOG(L_DEB1, kSrc, "subsCtxId:0x%lx) NOTIFY without %s body: not applied", ctxId, kRegInfoType);
  }

  const SubsEvtUnion* u = static_cast<const SubsEvtUnion*>(info->mSubsEvtInfo);
  // A NOTIFY reporting the subscription ended by timeout sets mNeedToReSubs. sAfterRun uses the
  // flag once the context stands in O_Disconnect and starts a new subscription for the binding.
  if (u != nullptr && u->subsNotified.state == sipSubsStateVal_Terminated &&
      u->subsNotified.rsn == sipSubsEventRsnVal_Timeout) {
    ctx->mFlags.mNeedToReSubs = 1;
    TORQ_LOG(L_INFO, kSrc, "subsCtxId:0x%lx) NEED TO RE-SUBSCRIBE(REFRESH TIMEOUT OCCURRED)", ctxId);
  }

  SipMsgId rsp = 0;
  // If building the 200 response fails, rsp is set to 0 and sipSubsAcceptNotify is still called
  // with 200.
  SipRtn rtn = sipSubsMakeRsp(subsId, sipMethod_NOTIFY, 200, &rsp);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL sipSubsMakeRsp() rtn(%s)", ctxId, STR_SipRtn(rtn));
    rsp = 0;
  }
  rtn = sipSubsAcceptNotify(subsId, 200, rsp);
  if (rtn != sipRtn_OK)
    TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL sipSubsAcceptNotify() rtn(%s)", ctxId, STR_SipRtn(rtn));
}

}  // namespace

// Start state: InitiateSubs moves on to route selection, and any other event goes straight to
// O_Disconnect.
void torqSubs_O_Null(BcsmEvent_* pEvt) {
  if (pEvt == nullptr || pEvt->mCTXp == nullptr) return;
  (void)BcmBcsm::mIsBasicTransition(pEvt);
  BcmBcsm::mProcNext(pEvt, pEvt->mEvtId == bcmSubsEvtId_InitiateSubs ? BCSM_PIC_O_SelectRoute : BCSM_PIC_O_Disconnect);
}

void torqSubs_O_SelectRoute(BcsmEvent_* pEvt) {
  if (pEvt == nullptr || pEvt->mCTXp == nullptr) return;
  BcmPSubsCTX_* ctx = torqPicCtx<BcmPSubsCTX_>(pEvt, kSrc);
  const BcmBcsmId ctxId = ctx->mBcsm.mCtxId;
  // On entry, the routing query is sent and the state waits for its answer or its timer. If
  // sending fails, a routing failure is recorded and the machine disconnects within the same run,
  // which torqSubsInitiate detects after mProcPic.
  if (BcmBcsm::mIsBasicTransition(pEvt) == uTrue) {
    if (torqNrcSndRqTran(ctx) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL torqNrcSndRqTran()", ctxId);
      bcmSetFailCause(ctx, FC_routing_fail, causeLoc1_localSys, uFalse);
      BcmBcsm::mProcNext(pEvt, BCSM_PIC_O_Disconnect);
    }
    return;
  }
  switch (pEvt->mEvtId) {
    case bcmNrcEvtId_rsTran: {
      (void)bcmBcsmCancelTimer(ctx, BCSM_TIMER_NrcQeury);
      const CSCF_Tran_RS* rs = nullptr;
      // The answer is read only when the event info says it holds an NRC message. Otherwise rs
      // stays null and torqNrcProcRsTran refuses it.
      if (pEvt->mEvtInfo != nullptr && pEvt->mEvtInfo->mChosen == bcmEvtInfo_Nrc_Chosen)
        rs = static_cast<const CSCF_Tran_RS*>(pEvt->mEvtInfo->u.mNrc.mMsg);
      if (torqNrcProcRsTran(ctx, rs) == uTrue) {
        BcmBcsm::mProcNext(pEvt, BCSM_PIC_O_SendCall);
        return;
      }
      TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) FAIL torqNrcProcRsTran()", ctxId);
      bcmSetFailCause(ctx, FC_routing_fail, causeLoc1_localSys, uFalse);
      BcmBcsm::mProcNext(pEvt, BCSM_PIC_O_Disconnect);
      return;
    }
    case bcmTimerEvtId_NrcQuery:
      TORQ_LOG(L_MIN, kSrc, "subsCtxId:0x%lx) routing query timed out", ctxId);
      bcmSetFailCause(ctx, FC_routing_fail, causeLoc1_localSys, uFalse);
      BcmBcsm::mProcNext(pEvt, BCSM_PIC_O_Disconnect);
      return;
    default:
      unhandled(ctx, pEvt);
      return;
  }
}

void torqSubs_O_SendCall(BcsmEvent_* pEvt) {
  if (pEvt == nullptr || pEvt->mCTXp == nullptr) return;
  BcmPSubsCTX_* ctx = torqPicCtx<BcmPSubsCTX_>(pEvt, kSrc);
  // On entry, the SUBSCRIBE is sent. On failure, a temporary failure cause is recorded and the
  // machine disconnects, with any created subscription left in mLegId for O_Disconnect.
  if (BcmBcsm::mIsBasicTransition(pEvt) == uTrue) {
    if (sendSubscribe(ctx) != uTrue) {
      bcmSetFailCause(ctx, FC_temp_fail, causeLoc1_localSys, uFalse);
      BcmBcsm::mProcNext(pEvt, BCSM_PIC_O_Disconnect);
    }
    return;
  }
  switch (pEvt->mEvtId) {
    case bcmSubsEvtId_SubsAccepted:
      // An accepted SUBSCRIBE moves to O_Active, whose entry records the answer.
      BcmBcsm::mProcNext(pEvt, BCSM_PIC_O_Active);
      return;
    case bcmSubsEvtId_SubsRejected:
      // A rejection only records the answer. The state stays here until the Terminated event.
      takeAnswer(ctx, torqPicSipSubsInfo(pEvt));
      return;  // the manager's Terminated event follows
    case bcmSubsEvtId_Terminated:
      BcmBcsm::mProcNext(pEvt, BCSM_PIC_O_Disconnect);
      return;
    // A NOTIFY can arrive before the final answer; it is handled the same way as in O_Active.
    case bcmSubsEvtId_Notified:
      procNOTIFY(ctx, torqPicSipSubsInfo(pEvt));
      return;
    default:
      unhandled(ctx, pEvt);
      return;
  }
}

void torqSubs_O_Active(BcsmEvent_* pEvt) {
  if (pEvt == nullptr || pEvt->mCTXp == nullptr) return;
  BcmPSubsCTX_* ctx = torqPicCtx<BcmPSubsCTX_>(pEvt, kSrc);
  if (BcmBcsm::mIsBasicTransition(pEvt) == uTrue) {
    // Entry is reached on SubsAccepted, so the answer recorded here is the accepting one.
    takeAnswer(ctx, torqPicSipSubsInfo(pEvt));
    // The mate keeps only accepted subscriptions when it takes over: it
    // must see this one accepted, not as it was when it was last reported.
    torqSyncSubsCtx(ctx);
    return;
  }
  switch (pEvt->mEvtId) {
    case bcmSubsEvtId_Notified:
      procNOTIFY(ctx, torqPicSipSubsInfo(pEvt));
      return;
    // A server transaction timeout is ignored, and the subscription stays active.
    case bcmSubsEvtId_ServerTrsTimeout:
      return;
    case bcmSubsEvtId_Terminated:
      BcmBcsm::mProcNext(pEvt, BCSM_PIC_O_Disconnect);
      return;
    default:
      unhandled(ctx, pEvt);
      return;
  }
}

void torqSubs_O_Disconnect(BcsmEvent_* pEvt) {
  if (pEvt == nullptr || pEvt->mCTXp == nullptr) return;
  BcmPSubsCTX_* ctx = torqPicCtx<BcmPSubsCTX_>(pEvt, kSrc);
  const BcmBcsmId ctxId = ctx->mBcsm.mCtxId;
  // Only the entry is handled; any event raised while the context is already in O_Disconnect is
  // logged as unhandled.
  if (BcmBcsm::mIsBasicTransition(pEvt) != uTrue) {
    unhandled(ctx, pEvt);
    return;
  }
  const BcmEvtId evt = pEvt->mEvtId;
  // On Terminated, the manager's unsubscription reason is kept in mUnsubsRsn.
  if (evt == bcmSubsEvtId_Terminated) {
    const BcmSipSubsEvtInfo_* info = torqPicSipSubsInfo(pEvt);
    const SubsEvtUnion* u = info != nullptr ? static_cast<const SubsEvtUnion*>(info->mSubsEvtInfo) : nullptr;
    if (u != nullptr) {
      ctx->mUnsubsRsn = u->subsTerminated.rsn;
      TORQ_LOG(L_INFO, kSrc, "subsCtxId:0x%lx) unsubscription reason(%s)", ctxId,
               STR_SipSubsUnsubsRsn(ctx->mUnsubsRsn));
    }
  }
  // Entered on the routing answer, the routing timer or the first run: no
  // manager event will follow, so nobody else would end the SIP
  // subscription or free the context.
  const bool ownEnd =
      evt == bcmNrcEvtId_rsTran || evt == bcmTimerEvtId_NrcQuery || evt == bcmSubsEvtId_InitiateSubs;
  // ReleaseSubs and the own ends remove the subscription in the manager. On Terminated only mLegId
  // is cleared. Example: Terminated gives termSubs uFalse and ownEnd false, so the context is
  // kept, and sAfterRun clears it after the run.
  const Boolean termSubs = (evt == bcmSubsEvtId_ReleaseSubs || ownEnd) ? uTrue : uFalse;
  torqSubsTermLeg(ctx, termSubs);

  BcmPBindCTX_* bind = nullptr;
  // The binding drops its reference whenever this context disconnects, so it never points at an
  // ended subscription.
  if (torqFindBindCtx(ctx->mUserBindId, &bind) == uTrue && bind != nullptr) bind->mSubsCtxId = 0;

  // Other events leave the context allocated. After Terminated, sAfterRun frees it. After
  // ReleaseSubs, it stays with the caller of torqSubsTerminate.
  if (ownEnd) {
    TORQ_LOG(L_INFO, kSrc, "subsCtxId:0x%lx) ended before any subscription event: context freed", ctxId);
    torqSubsClear(ctx);
  }
}
