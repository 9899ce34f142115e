// Point-in-call handlers of an out-of-dialog transaction (TorqTrPic.h has
// the PIC tables).
//
// Failures and the status the request is answered with (the first cause
// set decides; a cause without a final status answers 500):
//
//   where          condition                                         status / failure code
//   O_AuthAttempt  sender unreadable, no IP association, or a        403 / FC_call_reject
//                  P-Preferred-Identity not of the binding
//   O_SelectRoute  in-dialog target unreadable or undecodable        500 / FC_temp_fail
//   O_SelectRoute  routing request refused, routing timer            500 / FC_routing_fail
//   O_SelectRoute  routing answer unusable                           500 / FC_no_route_to_transit_network
//                                                                    (or the answer's own code)
//   O_SelectRoute  sender not identified and not an emergency        403 / FC_calling_barring
//   O_SendCall     ICID or P-Charging-Vector cannot be made          500 / FC_temp_fail
//   O_SendCall     request refused by the stack                      500 / FC_resource_unavailable
//   T_SelectRoute  start line unreadable, transport not UDP or TCP   500 / FC_temp_fail
//   T_SendCall     request refused by the stack                      500 / FC_temp_fail
//   SendCall       client transaction time-out                       408 / FC_no_answer
//   SendCall       final answer of the next hop                      relayed as it is
//   Disconnect     no cause set before                               500 / FC_interworking_unspecified
#include "TorqTrPic.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmNrcMsg.h"
#include "BcmProxy.h"
#include "BcmSipHdr.h"
#include "BcmSipMsg.h"
#include "BcmSipSnd.h"
#include "BcmUtil.h"
#include "BcmUtilChrg.h"
#include "BcmUtilConv.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipTrsApi.h"
#include "SipUtil.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqPicUtil.h"
#include "TorqRegEvt.h"
#include "TorqRegPic.h"
#include "TorqSipMsg.h"
#include "TorqTrIf.h"
#include "TorqTrLib.h"
#include "TorqUtil.h"

namespace {

const char kSrc[] = "TorqTrPic.cpp";
const char kRegInfoType[] = "application/reginfo+xml";
// SIP's own port, for a next hop whose URI names none.
constexpr xui16 kSipPort = 5060;

inline xui8 sClust(const BcmPTrCTX_* ctx) { return bcmUtilGetClustId(ctx->mBcsm.mCtxId); }

// A local cause; kept out when one is set already.
void sCause(BcmPTrCTX_* ctx, B_sipStatusCode status, B_failCode fc) {
  bcmSetSipNFailCause(ctx, status, fc, causeLoc1_localSys, uFalse);
}

void sUnhandled(const BcmPTrCTX_* ctx, const BcsmEvent_* event) {
  TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) unhandled event(%s)", torqUL(ctx->mBcsm.mCtxId), STR_BcmEvtId(event->mEvtId));
}

// The first value of a header, cut to buffLen - 1 characters; nothing is
// written when the header is absent.
void sFirstValue(SipMsgId msgId, const char* hdr, char* buff, size_t buffLen) {
  SipMsgHdrValue v = {nullptr, 0};
  if (msgId == 0 || sipMsgGetHdrValue(msgId, hdr, &v, 0) != sipRtn_OK || v.mValue == nullptr) return;
  const size_t n = v.mLength < buffLen - 1 ? v.mLength : buffLen - 1;
  memcpy(buff, v.mValue, n);
  buff[n] = '\0';
}

// The next hop from a decoded URI's host and port (SIP's port when the URI
// names none).
void sHopOf(BcmPTrCTX_* ctx, const SipAddress& addr) {
  bcmUtilSipAddr2DomAddr(&addr, &ctx->mOgtAddr);
  if (ctx->mOgtAddr.mPort == 0) ctx->mOgtAddr.mPort = kSipPort;
}

// The answer of the next hop in the event goes to the other leg; the
// received message stays the stack's, a copy is sent.
void sRelayProv(BcmPTrCTX_* ctx, const BcmSipTrEvtInfo_* info) {
  const SipMsgId copy = torqTrCopyMsg(ctx, info->mMsgId);
  if (copy != 0) torqTrSndRsp(ctx, copy, torqTrGetOppTrsId(ctx, info->mTrsId), nullptr);
}

// The final answer of the next hop and its charging headers (originating
// side only); the leg is ended.
void sFinalAnswer(BcmPTrCTX_* ctx, const BcmSipTrEvtInfo_* info, bool readCharging) {
  const B_legType leg = torqTrGetLegType(ctx, info->mTrsId);
  bcmSetSipRelCause(ctx, static_cast<B_sipStatusCode>(info->mRspCode), leg, uFalse);
  torqTrsTermLeg(ctx, leg);
  if (!readCharging) return;
  bcmSipMsgGetPChrgFnAddr(info->mMsgId, &ctx->mChrgAddr);
  bcmSipMsgGetPChrgVector(info->mMsgId, &ctx->mICID, nullptr, &ctx->mOrigIOI, &ctx->mTermIOI, nullptr);
}

// The request's client transaction: user pointer, leg, the copy handed over.
void sSent(BcmPTrCTX_* ctx, SipTrsId trsId) {
  const SipRtn rtn =
      sipTrsSetTrUserPtr(torqSipEntity(), trsId, reinterpret_cast<void*>(static_cast<uintptr_t>(ctx->mBcsm.mCtxId)));
  if (rtn != sipRtn_OK)
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipTrsSetTrUserPtr(trsId:0x%lx) rtn(%s)", torqUL(ctx->mBcsm.mCtxId),
             torqUL(trsId), STR_SipRtn(rtn));
  ctx->mLegId[LEG_TYPE_orig] = trsId;
  ctx->mSipMsgId = 0;
}

// The events a SendCall PIC waits for: a final answer or the time-out moves
// the context on to the side's Disconnect.
void sSendCallEvent(BcsmEvent_* event, BcmPTrCTX_* ctx, bool originating) {
  const B_bcsmPic disc = originating ? BCSM_PIC_O_Disconnect : BCSM_PIC_T_Disconnect;
  const BcmSipTrEvtInfo_* info = torqPicSipTrInfo(event);
  switch (event->mEvtId) {
    case bcmTrEvtId_RecvProvRsp:
      if (info == nullptr) break;
      sRelayProv(ctx, info);
      return;
    case bcmTrEvtId_RecvSuccRsp:
    case bcmTrEvtId_RecvFailRsp:
      if (info == nullptr) break;
      sFinalAnswer(ctx, info, originating);
      BcmBcsm::mProcNext(event, disc);
      return;
    case bcmTrEvtId_TimeOut:
      sCause(ctx, SC_408_Request_Timeout, FC_no_answer);
      if (info != nullptr) torqTrsTermLeg(ctx, torqTrGetLegType(ctx, info->mTrsId));
      BcmBcsm::mProcNext(event, disc);
      return;
    default:
      break;
  }
  sUnhandled(ctx, event);
}

// The Disconnect PIC of either side.
void sDisconnect(BcsmEvent_* event, BcmPTrCTX_* ctx, bool originating) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  if (!BcmBcsm::mIsBasicTransition(event)) {
    // Never waited at: whatever brought the event, the context goes with
    // its legs (an unanswered request is ended by its transaction).
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) unhandled event(%s)", id, STR_BcmEvtId(event->mEvtId));
  } else {
    sCause(ctx, SC_500_Server_Internal_Error, FC_interworking_unspecified);
    torqUtilSetCurrTime(&ctx->mTrTime[1]);
    const BcmSipTrEvtInfo_* info = torqPicSipTrInfo(event);
    const BcmEvtId e = event->mEvtId;
    if (info != nullptr && (e == bcmTrEvtId_RecvSuccRsp || e == bcmTrEvtId_RecvFailRsp)) {
      const SipTrsId other = torqTrGetOppTrsId(ctx, info->mTrsId);
      if (other != 0) {
        const SipMsgId answer = torqTrCopyMsg(ctx, info->mMsgId);
        if (originating) {
          torqUtilRemovePHdr(answer);
          // The answer to a SUBSCRIBE carries this node's entry towards the
          // network; the UE's dialog goes through the originating port.
          if (ctx->mRR4UE[0] != '\0' && answer != 0 &&
              !torqUtilChgRecordRoute(&ctx->mBcsm, answer, ctx->mRR4UE))
            TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqUtilChgRecordRoute", id);
        } else if (answer != 0) {
          torqMsgAssertUserOnMsg(answer, ctx->mPCalledPartyID[0] != '\0' ? ctx->mPCalledPartyID : nullptr);
        }
        // Without a copy nothing is relayed: the request is answered with
        // the cause below.
        if (answer != 0) {
          torqTrSendCDR(ctx, CallTicketType_EVENT, answer);
          torqTrSndRsp(ctx, answer, other, nullptr);
          torqTrsTermLeg(ctx, torqTrGetLegType(ctx, other));
        }
      }
    }
    if (ctx->mLegId[LEG_TYPE_orig] != 0) torqTrsTermLeg(ctx, LEG_TYPE_orig);
    if (ctx->mLegId[LEG_TYPE_term] != 0) {
      // Nothing was relayed: the request is answered with the cause.
      const B_sipStatusCode status = torqTrFinalStatus(ctx->mRelCauseInd);
      SipMsgId answer = 0;
      const SipRtn rtn =
          sipTrsMakeResponse(torqSipEntity(), static_cast<xui32>(status), ctx->mLegId[LEG_TYPE_term], &answer, nullptr);
      if (rtn != sipRtn_OK) {
        TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipTrsMakeResponse(%d) rtn(%s)", id, static_cast<int>(status),
                 STR_SipRtn(rtn));
        answer = 0;
      }
      torqTrSendCDR(ctx, CallTicketType_EVENT, answer);
      if (answer != 0) torqTrSndRsp(ctx, answer, ctx->mLegId[LEG_TYPE_term], nullptr);
      torqTrsTermLeg(ctx, LEG_TYPE_term);
    }
  }
  torqTrsTermLeg(ctx, LEG_TYPE_orig);
  torqTrsTermLeg(ctx, LEG_TYPE_term);
  if (ctx->mBcsm.mTimerId != 0) bcmBcsmCancelTimer(ctx, BCSM_TIMER_Unspecfied);
  torqTrClear(ctx);
}

// The identified user's binding: flags, and the UE address of the binding
// when the request named none.
void sTakeBinding(BcmPTrCTX_* ctx, BcmBcsmId bindId) {
  ctx->mFlags.mIsAuthUser = 1;
  ctx->mUserBindId = bindId;
  BcmPBindCTX_* b = nullptr;
  if (ctx->mPKTUEIP[0] == '\0' && torqFindBindCtx(bindId, &b) && b != nullptr)
    snprintf(ctx->mPKTUEIP, sizeof(ctx->mPKTUEIP), "%.*s", static_cast<int>(sizeof(ctx->mPKTUEIP) - 1), b->mPKTUEIP);
}

// This node's Record-Route value towards the network (terminating port) or
// the UE (originating port).
void sMakeRR(const BcmPTrCTX_* ctx, char* rr, Boolean port4NE) {
  const BcmMain* m = BcmMain::sInstance;
  if (m != nullptr && m->mMyIPVer == ipVer_v6)
    torqUtilMakeRecordRoute_V6(ctx->mBcsm.mCtxId, ctx->mBcsm.mBcsmDir, rr, port4NE);
  else
    torqUtilMakeRecordRoute(ctx->mBcsm.mCtxId, ctx->mBcsm.mBcsmDir, rr, port4NE);
}

}  // namespace

// ---------------------------------------------------------------------------
// Originating side.

void torqTr_O_Null(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_O_Null");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  if (event->mEvtId != bcmTrEvtId_RecvReq || ctx->mSipMsgId == 0) {
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return;
  }
  const SipMsgId req = ctx->mSipMsgId;
  bcmSipMsgGetUEIP(req, ctx->mPKTUEIP, sizeof(ctx->mPKTUEIP));
  torqUtilSetCurrTime(&ctx->mTrTime[0]);
  if (ctx->mSipMethod == sipMethod_SUBSCRIBE) sFirstValue(req, "Event", ctx->mEvent, sizeof(ctx->mEvent));
  if (torqUtilIsReqInDlg(req)) {
    ctx->mFlags.mIsReqInDlg = 1;
    // An xcap-diff subscription is refreshed through the routing of a new
    // one.
    if (strstr(ctx->mEvent, "xcap-diff") != nullptr) {
      TORQ_LOG(L_DEB0, kSrc, "xcap-diff no dlg %s", ctx->mEvent);
      ctx->mFlags.mIsReqInDlg = 0;
    }
  }
  torqMsgDelTopMostRte(req);
  BcmBcsm::mProcNext(event, BCSM_PIC_O_AuthAttempt);
}

void torqTr_O_AuthAttempt(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_O_AuthAttempt");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const SipMsgId req = ctx->mSipMsgId;
  const BcmSipTrEvtInfo_* info = torqPicSipTrInfo(event);
  SipAddress src = ctx->mInitRmtAddr;  // the packet source of the request
  if (info != nullptr && info->mTpInfo != nullptr) src = info->mTpInfo->mRemoteAddr;
  auto refuse = [&](const char* what) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL %s", id, what);
    sCause(ctx, SC_403_Forbidden, FC_call_reject);
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
  };

  if (torqUtilUesIPAssoc()) {
    TORQ_LOG(L_DEB0, kSrc, "IPAssociation Rutine!!!!!!!");
    BcmPIPAssocInfo_* entry = nullptr;
    if (!torqUtilGetAssertedUserByIPAssoc(req, ctx->mBcsm.mBcsmDir, sClust(ctx), &src, ctx->mAssertedUser, &entry))
      return refuse("torqUtilGetAssertedUser()");
    if (entry != nullptr && ctx->mVDN[0] == '\0') {
      ctx->mUserBindId = entry->mBindId;
      if (entry->mBindId != 0) {
        sTakeBinding(ctx, entry->mBindId);
        if (torqUtilIsPBX(entry->mBindId)) {
          TORQ_LOG(L_INFO, kSrc, "trCtxId:0x%lx) Incoming transaction from IP-PBX(bindId:x0%lx)", id,
                   torqUL(entry->mBindId));
          ctx->mFlags.mIsPBXTr = 1;
          snprintf(ctx->mVDN, sizeof(ctx->mVDN), "%s", ctx->mAssertedUser);
        }
      }
      BcmBcsm::mProcNext(event, BCSM_PIC_O_AnalyzeNumber);
      return;
    }
  } else if (!torqUtilGetAssertedUser(req, ctx->mBcsm.mBcsmDir, ctx->mAssertedUser)) {
    return refuse("torqUtilGetAssertedUser()");
  }

  const char* puid = ctx->mVDN[0] != '\0' ? ctx->mVDN : ctx->mAssertedUser;
  BcmBcsmId bindId = 0;
  if (torqUtilIdentifyUser(puid, sClust(ctx), &bindId, &src) && bindId != 0) {
    sTakeBinding(ctx, bindId);
    if (torqUtilIsPBX(bindId)) {
      TORQ_LOG(L_INFO, kSrc, "trCtxId:0x%lx) Incoming transaction from IP-PBX(bindId:x0%lx)", id, torqUL(bindId));
      ctx->mFlags.mIsPBXTr = 1;
      if (ctx->mVDN[0] == '\0') snprintf(ctx->mVDN, sizeof(ctx->mVDN), "%s", puid);
    } else if (!torqUtilCheckOrigReqByUE(bindId, req)) {
      return refuse("torqUtilCheckOrigReqByUE");
    }
  } else {
    // Not refused here: the routing step lets an emergency request through.
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqUtilIdentifyUser(puid:%s)", id, puid);
    ctx->mUserBindId = 0;
  }
  BcmBcsm::mProcNext(event, BCSM_PIC_O_AnalyzeNumber);
}

void torqTr_O_AnalyzeNumber(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_O_AnalyzeNumber");
  if (torqPicCtx<BcmPTrCTX_>(event, kSrc) == nullptr) return;
  BcmBcsm::mProcNext(event, BCSM_PIC_O_SelectRoute);
}

namespace {

// The in-dialog target (the first Route, else the Request-URI): an IP host
// is the next hop at once (true, *direct set); a domain becomes the routing
// request's service route. false: cause set, the caller moves on to
// Disconnect.
bool sInDialogTarget(BcmPTrCTX_* ctx, bool* direct) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const char* text = ctx->mReqURI;
  xui32 len = static_cast<xui32>(strnlen(ctx->mReqURI, sizeof(ctx->mReqURI)));
  xui32 routes = 0;
  if (sipMsgGetHdrValueCount(ctx->mSipMsgId, "Route", &routes) == sipRtn_OK && routes > 0) {
    SipMsgHdrValue v = {nullptr, 0};
    const SipRtn rtn = sipMsgGetHdrValue(ctx->mSipMsgId, "Route", &v, 0);
    if (rtn != sipRtn_OK || v.mValue == nullptr) {
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipMsgGetHdrValue(Route) rtn(%s)", id, STR_SipRtn(rtn));
      sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
      return false;
    }
    text = v.mValue;
    len = v.mLength;
  }
  static SipUri sUri;  // large; one at a time on the world thread
  memset(&sUri, 0, sizeof(sUri));
  if (len == 0 || sipMsgDecode2SipUri(text, len, &sUri) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipMsgDecode2SipUri(val:%.*s)", id, static_cast<int>(len), text);
    sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    return false;
  }
  const SipHostType type = sUri.mAddress.mHost.mType;
  if (type == sipHostType_IPv4 || type == sipHostType_IPv6) {
    sHopOf(ctx, sUri.mAddress);
    *direct = true;
    return true;
  }
  // A cut route would ask the routing controller about another host.
  if (len >= sizeof(ctx->mServiceRte)) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) route too long(%u)", id, len);
    sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    return false;
  }
  memcpy(ctx->mServiceRte, text, len);
  ctx->mServiceRte[len] = '\0';
  *direct = false;
  return true;
}

}  // namespace

void torqTr_O_SelectRoute(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_O_SelectRoute");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  if (BcmBcsm::mIsBasicTransition(event)) {
    if (ctx->mFlags.mIsReqInDlg) {
      bool direct = false;
      if (!sInDialogTarget(ctx, &direct)) {
        BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
        return;
      }
      if (direct) {
        BcmBcsm::mProcNext(event, BCSM_PIC_O_SendCall);
        return;
      }
    } else {
      ctx->mServiceRte[0] = '\0';
      torqUtilGetServiceRte(ctx->mAssertedUser, sClust(ctx), ctx->mServiceRte);
    }
    if (!torqNrcSndRqTran(ctx, NrcReq_p_routing)) {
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
      if (!torqNrcProcRsTran(ctx, rs)) {
        TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL bcmNrcProcRsTran()", id);
        sCause(ctx, SC_500_Server_Internal_Error, FC_no_route_to_transit_network);
        BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
        return;
      }
      if (!ctx->mFlags.mIsAuthUser && ctx->mNrcRslt.mEmergencyCallFlag == 0) {
        TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL bcmNrcProcRsTran()", id);
        sCause(ctx, SC_403_Forbidden, FC_calling_barring);
        BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
        return;
      }
      if (ctx->mOgtAddr.mPort == 0) ctx->mOgtAddr.mPort = kSipPort;
      BcmBcsm::mProcNext(event, BCSM_PIC_O_SendCall);
      return;
    }
    case bcmTimerEvtId_NrcQuery:
      sCause(ctx, SC_500_Server_Internal_Error, FC_routing_fail);
      BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
      return;
    default:
      sUnhandled(ctx, event);
      return;
  }
}

namespace {

// Route and, for a SUBSCRIBE, Record-Route and orig-ioi of a request
// outside a dialog. Refused adds are only logged.
void sOutOfDialogRoute(BcmPTrCTX_* ctx) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const SipMsgId req = ctx->mSipMsgId;
  torqMsgRemoveHdrVal(req, "Route");
  char rte[CSCF_TEXT_LEN];
  if (ctx->mNrcRslt.mEmergencyCallFlag)
    snprintf(rte, sizeof(rte), "<sip:%s:%d;lr>", ctx->mOgtAddr.mIP, static_cast<int>(ctx->mOgtAddr.mPort));
  else
    snprintf(rte, sizeof(rte), "%s", ctx->mServiceRte);
  // Without a Service-Route the value is empty, which the message model
  // refuses: the request then leaves without Route.
  SipMsgHdrValue rv = {rte, static_cast<xui32>(strlen(rte))};
  if (sipMsgAddHdrValue(req, "Route", rv, uFalse) != sipRtn_OK)
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipMsgAddHdrValue(rte:%.*s)", id, static_cast<int>(rv.mLength), rte);
  if (ctx->mSipMethod != sipMethod_SUBSCRIBE) return;
  sMakeRR(ctx, ctx->mRR4NE, uTrue);
  sMakeRR(ctx, ctx->mRR4UE, uFalse);
  SipMsgHdrValue rr = {ctx->mRR4NE, static_cast<xui32>(strlen(ctx->mRR4NE))};
  if (sipMsgAddHdrValue(req, "Record-Route", rr, uFalse) != sipRtn_OK)
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgAddHdrValue(rr:%.*s)", id, static_cast<int>(rr.mLength),
             ctx->mRR4NE);
  const char* ioi = bcmUtilGetDefIOI(bcmIOI_Type_1);
  if (ioi != nullptr && ioi[0] != '\0') {
    snprintf(ctx->mOrigIOI, sizeof(ctx->mOrigIOI), "%s", ioi);
    TORQ_LOG(L_DEB0, kSrc, "trCtxId:0x%lx) orig-ioi value(%s)", id, ctx->mOrigIOI);
  }
}

void sForward(BcsmEvent_* event, BcmPTrCTX_* ctx) {
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const SipMsgId req = ctx->mSipMsgId;
  if (!ctx->mFlags.mIsReqInDlg) sOutOfDialogRoute(ctx);
  if (!bcmUtilGenerateICID(&ctx->mICID, ctx->mBcsm.mCtxId)) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL bcmUtilGenerateICID", id);
    sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return;
  }
  // The vector is this node's to make: one the UE sent would make the
  // model refuse ours (the header is single).
  torqMsgRemoveHdrVal(req, "P-Charging-Vector");
  if (!bcmSipMsgSetPChrgVector(req, ctx->mICID, nullptr, ctx->mOrigIOI[0] != '\0' ? ctx->mOrigIOI : nullptr, nullptr,
                               nullptr)) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL bcmSipMsgSetPChrgVector", id);
    sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return;
  }
  if (ctx->mFlags.mIsPBXTr) {
    if (!torqUtilSIPConnectOnMsg(req, ctx->mVDN))
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqUtilSIPConnectOnMsg", id);
  } else if (!torqMsgAssertUserOnMsg(req, ctx->mAssertedUser)) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqMsgAssertUserOnMsg", id);
  }
  SipAddress addr;
  memset(&addr, 0, sizeof(addr));
  bcmUtilSetSipAddress(&addr, ctx->mOgtAddr.mIP, ctx->mOgtAddr.mPort, ctx->mOgtAddr.mIPVer);
  SipTpInfo tp;
  memset(&tp, 0, sizeof(tp));
  torqUtilMakeTp(&tp, sClust(ctx), &addr, sipProtocol_udp, ctx->mBcsm.mBcsmDir, uFalse);
  SipTrsId trsId = 0;
  // A refused request stays in mSipMsgId: the context's release deletes it.
  if (bcmSndSipReq(torqSipEntity(), req, &tp, &trsId, ctx->mBcsm.mCtxId, uFalse, nullptr) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL bcmSndSipReq", id);
    sCause(ctx, SC_500_Server_Internal_Error, FC_resource_unavailable);
    BcmBcsm::mProcNext(event, BCSM_PIC_O_Disconnect);
    return;
  }
  sSent(ctx, trsId);
}

}  // namespace

void torqTr_O_SendCall(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_O_SendCall");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  if (BcmBcsm::mIsBasicTransition(event)) {
    sForward(event, ctx);
    return;
  }
  sSendCallEvent(event, ctx, true);
}

void torqTr_O_Disconnect(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_O_Disconnect");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  sDisconnect(event, ctx, true);
}

// ---------------------------------------------------------------------------
// Terminating side.

void torqTr_T_Null(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_T_Null");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  if (event->mEvtId != bcmTrEvtId_RecvReq || ctx->mSipMsgId == 0) {
    BcmBcsm::mProcNext(event, BCSM_PIC_T_Disconnect);
    return;
  }
  const SipMsgId req = ctx->mSipMsgId;
  if (torqUtilIsReqInDlg(req)) ctx->mFlags.mIsReqInDlg = 1;
  bcmSipMsgGetPChrgFnAddr(req, &ctx->mChrgAddr);
  bcmSipMsgGetPChrgVector(req, &ctx->mICID, nullptr, &ctx->mOrigIOI, &ctx->mTermIOI, nullptr);
  if (ctx->mSipMethod == sipMethod_NOTIFY) sFirstValue(req, "Event", ctx->mEvent, sizeof(ctx->mEvent));
  sFirstValue(req, "P-Called-Party-ID", ctx->mPCalledPartyID, sizeof(ctx->mPCalledPartyID));
  torqUtilSetCurrTime(&ctx->mTrTime[0]);
  BcmBcsm::mProcNext(event, BCSM_PIC_T_AuthAttempt);
}

void torqTr_T_AuthAttempt(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_T_AuthAttempt");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  const SipMsgId req = ctx->mSipMsgId;
  SipMsgHdrValue type = {nullptr, 0};
  SipMsgBody body = {nullptr, 0};
  // Only this exact type: a value with parameters is some other document.
  if (sipMsgGetHdrValue(req, "Content-Type", &type, 0) == sipRtn_OK && type.mValue != nullptr &&
      type.mLength == sizeof(kRegInfoType) - 1 && memcmp(type.mValue, kRegInfoType, type.mLength) == 0 &&
      sipMsgGetBody(req, &body) == sipRtn_OK && body.mValue != nullptr && body.mLength > 0)
    torqProcRegEvt(body.mValue, static_cast<xi32>(body.mLength));
  torqMsgDelTopMostRte(req);
  BcmBcsm::mProcNext(event, BCSM_PIC_T_AnalyzeNumber);
}

void torqTr_T_AnalyzeNumber(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_T_AnalyzeNumber");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  if (BcmBcsm::mIsBasicTransition(event)) {
    BcmBcsm::mProcNext(event, BCSM_PIC_T_SelectRoute);
    return;
  }
  sUnhandled(ctx, event);
}

void torqTr_T_SelectRoute(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_T_SelectRoute");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  if (!BcmBcsm::mIsBasicTransition(event)) {
    sUnhandled(ctx, event);
    return;
  }
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  static SipStartLineValue sLine;  // large; one at a time on the world thread
  memset(&sLine, 0, sizeof(sLine));
  const SipRtn rtn = sipMsgGetValue(ctx->mSipMsgId, sipMsgPDU_StartLine, &sLine, sizeof(sLine), 0);
  if (rtn != sipRtn_OK || sLine.choice != 1) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipMsgGetValue(sipMsgPDU_StartLine) rtn(%s)", id, STR_SipRtn(rtn));
    sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    BcmBcsm::mProcNext(event, BCSM_PIC_T_Disconnect);
    return;
  }
  const SipUri& uri = sLine.u.mRequest.mUri;
  sHopOf(ctx, uri.mAddress);
  if (uri.bit_mask & SipUri_sigcomp_present) ctx->mFlags.mIsSigComp = 1;
  ctx->mOgtTrpt = sipProtocol_udp;
  if (uri.bit_mask & SipUri_transport_present) {
    ctx->mOgtTrpt = uri.mTransport;
    if (uri.mTransport != sipProtocol_udp && uri.mTransport != sipProtocol_tcp) {
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) unsupported SIP transport(%s", id, STR_SipProtocol(uri.mTransport));
      sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
      BcmBcsm::mProcNext(event, BCSM_PIC_T_Disconnect);
      return;
    }
  }
  BcmBcsm::mProcNext(event, BCSM_PIC_T_SendCall);
}

void torqTr_T_SendCall(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_T_SendCall");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  if (!BcmBcsm::mIsBasicTransition(event)) {
    sSendCallEvent(event, ctx, false);
    return;
  }
  const unsigned long id = torqUL(ctx->mBcsm.mCtxId);
  const SipMsgId req = ctx->mSipMsgId;
  torqMsgAssertUserOnMsg(req, nullptr);
  torqUtilRemovePHdr(req);
  SipAddress addr;
  memset(&addr, 0, sizeof(addr));
  bcmUtilDomAddr2SipAddr(&ctx->mOgtAddr, &addr);
  SipTpInfo tp;
  memset(&tp, 0, sizeof(tp));
  torqUtilMakeTp(&tp, sClust(ctx), &addr, ctx->mOgtTrpt, ctx->mBcsm.mBcsmDir, ctx->mFlags.mIsSigComp ? uTrue : uFalse);
  SipTrsId trsId = 0;
  if (bcmSndSipReq(torqSipEntity(), req, &tp, &trsId, ctx->mBcsm.mCtxId, uFalse,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(ctx->mBcsm.mCtxId))) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL bcmSndSipReq", id);
    sCause(ctx, SC_500_Server_Internal_Error, FC_temp_fail);
    BcmBcsm::mProcNext(event, BCSM_PIC_T_Disconnect);
    return;
  }
  sSent(ctx, trsId);
}

void torqTr_T_Disconnect(BcsmEvent_* event) {
  TorqFnLog fl(kSrc, "torqTr_T_Disconnect");
  BcmPTrCTX_* ctx = torqPicCtx<BcmPTrCTX_>(event, kSrc);
  if (ctx == nullptr) return;
  sDisconnect(event, ctx, false);
}
