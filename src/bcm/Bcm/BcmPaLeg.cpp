// Play-announcement service, its machine and the media-server leg: the
// routing request for the MRF's address, the INVITE with the served call's
// session description and a Record-Route carrying the context token, the
// ACK and the INFO with the announcement package, the answers to the MRF's
// own requests, and the ten point-in-call functions (drawn in BcmPa.h).
#include <sys/time.h>

#include <cstdio>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmCtx.h"
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmNrcMsg.h"
#include "BcmPa.h"
#include "BcmProxy.h"
#include "BcmSipSdp.h"
#include "BcmUtil.h"
#include "CcAuPkg.h"
#include "CcNrcApp.h"
#include "Ipc.h"
#include "SipCallApi.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

// This is the same tag as in BcmPa.cpp, so both files log under one source name.
const char kSrc[] = "BcmPa";

#define PA_LOG(lev, ...) BCM_LOG((lev), kSrc, __VA_ARGS__)

// Sequence of the legs' Call-IDs and From tags.
xui32 s_paSeq = 0;
// The create-call log line is formatted into this file-wide buffer, and each new leg overwrites
// it.
char s_paCreateText[512];

BcmMain* sFrame() { return BcmMain::sInstance; }

// Logs entry through BCM_BEGIN and returns the event's context. A NULL event or context yields
// NULL after a null-check log, and callers then return without BCM_END.
BcmPaCTX* sCtx(BcsmEvent_* evt, const char* fn) {
  BCM_BEGIN(kSrc, fn);
  BcmPaCTX* ctx = evt != nullptr ? static_cast<BcmPaCTX*>(evt->mCTXp) : nullptr;
  bcmChkNull(kSrc, ctx, "pCTX");
  return ctx;
}

// ctx must not be NULL.
const char* sId(const BcmPaCTX* ctx) { return STR_BcmBcsmId(ctx->mBcsm.mCtxId); }

void sNotImplemented(const char* fn, const BcmPaCTX* ctx, BcsmEvent_* evt) {
  PA_LOG(L_MIN, "<%s> : %s context. Not Implemented event(%lx:%s)", fn, sId(ctx), evt->mEvtId,
         STR_BcmEvtId(evt->mEvtId));
}

// The call event's record, or NULL for another kind of event.
BcmSipCallEvtInfo_* sCallInfo(BcsmEvent_* evt) {
  if (evt->mEvtInfo == nullptr || evt->mEvtInfo->mChosen != bcmEvtInfo_SipCall_Chosen) return nullptr;
  return &evt->mEvtInfo->u.mSipCall;
}

// The message is returned only when the record's chosen tag equals chosen. Any tag other than the
// pa one is read from the nrc member, so callers pass only these two tags.
void* sMsgOf(BcsmEvent_* evt, xui32 chosen) {
  if (evt->mEvtInfo == nullptr || evt->mEvtInfo->mChosen != chosen) return nullptr;
  return chosen == bcmEvtInfo_Pa_Chosen ? evt->mEvtInfo->u.mPa.mMsg : evt->mEvtInfo->u.mNrc.mMsg;
}

// Returns 0 for events that are not call events. The Rejected case uses this value as the SIP
// status of the release cause.
xui16 sRspCode(BcsmEvent_* evt) {
  BcmSipCallEvtInfo_* ci = sCallInfo(evt);
  return ci != nullptr ? ci->mRspCode : 0;
}

// Records a normal release from the calling user, then moves to O_Abandon. That state's entry
// releases the leg without notifying the requester.
void sCancel(const char* fn, BcmPaCTX* ctx, BcsmEvent_* evt) {
  PA_LOG(L_DEB0, "<%s> : %s context. cancel annoucement", fn, sId(ctx));
  bcmSetQ850Cause(ctx, CS_NORMAL_RELEASE, causeLoc1_cgUser, uFalse);
  BcmBcsm::mProcNext(evt, BCSM_PIC_O_Abandon);
}

// Asks the call manager to release the leg; a refusal ends the context at
// once.
void sReleaseLeg(const char* fn, BcmPaCTX* ctx) {
  // On success the context stays until sReleaseWait sees the leg end.
  SipRtn r = sipCallSendRelSignal(ctx->mIvrLeg);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : %s context.. sipCallReleaseProtocol(%lx) fail. err(%u:%s)", fn, sId(ctx), ctx->mIvrLeg,
           static_cast<unsigned>(r), STR_SipRtn(r));
    bcmPaTermCTX(ctx);
    return;
  }
  PA_LOG(L_DEB0, "<%s> : %s context. LegId(%lx) released", fn, sId(ctx), ctx->mIvrLeg);
}

// Events of O_Abandon and O_Disconnect after their entry.
void sReleaseWait(const char* fn, BcmPaCTX* ctx, BcsmEvent_* evt) {
  BcmSipCallEvtInfo_* ci = sCallInfo(evt);
  const char* method = ci != nullptr ? STR_SipMethod(ci->mMethod, uTrue) : "";
  const unsigned code = ci != nullptr ? ci->mRspCode : 0u;
  // Rejected and SubSuccRsp are only logged, and the context keeps waiting. SubFailRsp, ReqTimeout
  // and Terminated each end it.
  switch (evt->mEvtId) {
    case bcmCallEvtId_Rejected:
    case bcmCallEvtId_SubSuccRsp:
      PA_LOG(L_DEB0, "<%s> : %s context. receive %s %u response ", fn, sId(ctx), method, code);
      break;
    case bcmCallEvtId_SubFailRsp:
      PA_LOG(L_MIN, "<%s> : %s context. receive %s %u response ", fn, sId(ctx), method, code);
      bcmPaTermCTX(ctx);
      break;
    case bcmCallEvtId_ReqTimeout:
      PA_LOG(L_MIN, "<%s> : %s context. %s Request timeout", fn, sId(ctx), method);
      bcmPaTermCTX(ctx);
      break;
    case bcmCallEvtId_Terminated:
      PA_LOG(L_DEB0, "<%s> : %s context. IvrLeg(%lx) is terminated", fn, sId(ctx), ctx->mIvrLeg);
      ctx->mIvrLeg = 0;  // gone already: not terminated a second time
      bcmPaTermCTX(ctx);
      break;
    default:
      sNotImplemented(fn, ctx, evt);
      break;
  }
}

// The leg in the call manager (step 2 of the INVITE).
SipCallId bcmPaCreateCall(BcsmCtx* pBCSM, char* callingURI, T_domainAddr* pMRF) {
  const char* fn = "bcmPaCreateCall";
  BcmMain* f = sFrame();
  // Both transport ends take the IP version of the MRF's address. The local host text is always
  // mMyIP.
  const SipHostType ht = pMRF->mIPVer == ipVer_v6 ? sipHostType_IPv6 : sipHostType_IPv4;
  SipTpInfo tp;
  memset(&tp, 0, sizeof(tp));
  tp.mProtocol = sipProtocol_udp;  // whatever the routing answer's protocol
  tp.mLocalAddr.mHost.mType = ht;
  snprintf(tp.mLocalAddr.mHost.mValue, sizeof(tp.mLocalAddr.mHost.mValue), "%s", f->mMyIP);
  tp.mLocalAddr.mPort = f->mMyOrigPort;
  tp.mRemoteAddr.mHost.mType = ht;
  snprintf(tp.mRemoteAddr.mHost.mValue, sizeof(tp.mRemoteAddr.mHost.mValue), "%.63s", pMRF->mIP);
  tp.mRemoteAddr.mPort = pMRF->mPort;
  // The transport's cluster is the pa context's cluster, which is the served call's cluster.
  tp.mClusterId = bcmUtilGetClustId(pBCSM->mCtxId);
  tp.mIsSigComp = uFalse;
  PA_LOG(L_DEB0, "<%s> : %s context. tpInfo(%s)", fn, STR_BcmBcsmId(pBCSM->mCtxId), STR_SipTpInfo(&tp));

  SipCallCreateInfo ci;
  memset(&ci, 0, sizeof(ci));
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // The Call-ID is built in hex from seconds, microseconds and the sequence, then "@" and own IP.
  // For example, tv_sec 0x10, tv_usec 0x20 and s_paSeq 3 give "10_20_3@" followed by the IP.
  snprintf(ci.mCallId, sizeof(ci.mCallId), "%lx_%lx_%u@%s", static_cast<unsigned long>(tv.tv_sec),
           static_cast<unsigned long>(tv.tv_usec), s_paSeq++, f->mMyIP);
  snprintf(ci.mFromUri, sizeof(ci.mFromUri), "%s", callingURI != nullptr ? callingURI : "");
  // s_paSeq was incremented by the Call-ID format, so in that example the tag is "4_" followed by
  // the context id in hex.
  snprintf(ci.mFromTag, sizeof(ci.mFromTag), "%x_%lx", s_paSeq, pBCSM->mCtxId);
  // The MRF domain is cut at 63 characters in both To and the Request-URI.
  snprintf(ci.mToUri, sizeof(ci.mToUri), "<sip:%.63s>", pMRF->mDomain);
  snprintf(ci.mContactUri, sizeof(ci.mContactUri), "<sip:%s:%u>", f->mMyIP, static_cast<unsigned>(f->mMyOrigPort));
  snprintf(ci.mReqUri, sizeof(ci.mReqUri), "sip:%.63s", pMRF->mDomain);
  // The first request of the new dialog starts at CSeq 1.
  ci.mCSeq = 1;
  // The log text is cut at the buffer's 511 characters.
  if (snprintf(s_paCreateText, sizeof(s_paCreateText),
               "CallId[%s] FromUri[%s] FromTag[%s] ToUri[%s] ContactUri[%s] ReqUri[%s] CSeq[%u]", ci.mCallId,
               ci.mFromUri, ci.mFromTag, ci.mToUri, ci.mContactUri, ci.mReqUri, ci.mCSeq) < 0)
    s_paCreateText[0] = '\0';
  PA_LOG(L_DEB0, "<%s> : %s context Try CreateCall. Info(%s) Tp(%s)", fn, STR_BcmBcsmId(pBCSM->mCtxId),
         s_paCreateText, STR_SipTpInfo(&tp));

  SipCallId callId = 0;
  // The transport info is passed by value and the create info by pointer.
  SipRtn r = sipCallCreate(&callId, tp, &ci);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallCreate() fail. err(%u:%s)", fn, static_cast<unsigned>(r), STR_SipRtn(r));
    return 0;
  }
  // The pa context id, not an address, is stored in the call's user pointer slot. If that fails,
  // the new call is terminated so it has no owner.
  r = sipCallSetUserPtr(callId, reinterpret_cast<void*>(static_cast<uintptr_t>(pBCSM->mCtxId)));
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallSetUserPtr(%lx) fail. err(%u:%s)", fn, callId, static_cast<unsigned>(r),
           STR_SipRtn(r));
    sipCallTerm(callId);
    return 0;
  }
  PA_LOG(L_DEB0, "<%s> :  %s context. created call(%lx)", fn, STR_BcmBcsmId(pBCSM->mCtxId), callId);
  return callId;
}

// The INVITE of the leg (step 3 of the INVITE); 0 on failure, nothing kept.
SipMsgId bcmPaMakeINVITE(BcsmCtx* pBCSM, SipCallId callId, char* pSDP) {
  const char* fn = "bcmPaMakeINVITE";
  BcmMain* f = sFrame();
  SipMsgId msgId = 0;
  SipRtn r = sipCallMakeReq(callId, sipMethod_INVITE, &msgId);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallMakeReq(%lx,%s) fail. err(%u:%s)", fn, callId, STR_SipMethod(sipMethod_INVITE, uTrue),
           static_cast<unsigned>(r), STR_SipRtn(r));
    return 0;
  }
  // A NULL or empty SDP sends the INVITE without a body.
  if (pSDP != nullptr && pSDP[0] != '\0' && bcmSipMsgSetSdpBody(msgId, pSDP) != uTrue) {
    PA_LOG(L_MIN, "<%s> : bcmSipMsgSetSdpBody(%lx) fail", fn, msgId);
    sipMsgDelete(msgId);
    return 0;
  }
  // Context id, direction and instance id are encoded into the user part of this process's own URI
  // by bcmSipMsgMakeUserInfo.
  BcmUserInfo ui;
  memset(&ui, 0, sizeof(ui));
  ui.mBcsmId = pBCSM->mCtxId;
  ui.mDir = pBCSM->mBcsmDir;
  ui.mInstId = f->mInstID;
  ui.mSvcLeg = uFalse;
  ui.mSvcLegId = 0;
  SipUri uri;
  memset(&uri, 0, sizeof(uri));
  if (bcmSipMsgMakeUserInfo(&ui, uri.mUserInfo, sizeof(uri.mUserInfo)) != uTrue) {
    PA_LOG(L_MIN, "<%s> MakeUserInfo fail", fn);
    sipMsgDelete(msgId);
    return 0;
  }
  uri.mScheme = sipUriScheme_sip;
  uri.mAddress.mHost.mType = f->mMyIPVer == ipVer_v6 ? sipHostType_IPv6 : sipHostType_IPv4;
  snprintf(uri.mAddress.mHost.mValue, sizeof(uri.mAddress.mHost.mValue), "%s", f->mMyIP);
  uri.mAddress.mPort = f->mMyOrigPort;
  // Only the lr flag is marked present on the Record-Route URI.
  uri.bit_mask = SipUri_lr_present;
  r = sipMsgAddValue(msgId, sipMsgPDU_RecRoute, &uri, sizeof(uri), uFalse);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> :Add RecRoute my own URI fail. err(%u:%s)", fn, static_cast<unsigned>(r), STR_SipRtn(r));
    sipMsgDelete(msgId);
    return 0;
  }
  // Expires is 360. Failing to add it is only logged, and the INVITE is still returned.
  xui32 expires = 360;
  r = sipMsgAddValue(msgId, sipMsgPDU_Expires, &expires, sizeof(expires), uFalse);
  if (r != sipRtn_OK)
    PA_LOG(L_MIN, "<%s> :Add sipMsgPDU_Expires. err(%u:%s)", fn, static_cast<unsigned>(r), STR_SipRtn(r));
  PA_LOG(L_DEB3, "<%s> : Make INVITE msg(%lx)", fn, msgId);
  return msgId;
}

}  // namespace

// Entries are positional: the engine runs slot n for point-in-call n, so the order must follow the
// BCSM_PIC enumeration. Slots after the tenth are NULL.
BcsmPicFunc paPICFunc[BCSM_PIC_max] = {
    bcmPa_Null,     bcmPa_AuthAttempt, bcmPa_EvaliFC, bcmPa_AnalyzeNumber, bcmPa_SelectRoute, bcmPa_SendCall,
    bcmPa_Alerting, bcmPa_Active,      bcmPa_Abandon, bcmPa_Disconnect,    nullptr,           nullptr,
    nullptr,        nullptr,           nullptr,       nullptr,             nullptr,           nullptr,
    nullptr,        nullptr,           nullptr};

// ---------------------------------------------------------------------------
// Steps.

Boolean bcmPaQueryMrfAddr(BcsmCtx* pBCSM, AS_TRC_CALL_ID* pTrcJobs) {
  const char* fn = "bcmPaQueryMrfAddr";
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, pBCSM, "pBCSM") || !bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  // The request is built in the global routing buffer g_IpcMsg, not the frame's buffer.
  if (!bcmChkNull(kSrc, g_IpcMsg, "g_IpcMsg")) return uFalse;
  CSCF_Tran_RQ* rq = reinterpret_cast<CSCF_Tran_RQ*>(g_IpcMsg->mBody);
  memset(static_cast<void*>(rq), 0, sizeof(*rq));
  rq->mCallID = pBCSM->mCtxId;
  rq->mSysType = f->mSysType;
  rq->mBcsmDir = pBCSM->mBcsmDir;
  // The called address's user part is the announcement prefix, cut at 63 characters. The routing
  // request kind is MRF routing.
  rq->mNrcReq = NrcReq_x_mrf_routing;
  snprintf(rq->mCdAddr.mUserInfo, sizeof(rq->mCdAddr.mUserInfo), "%.63s", f->mAnnmPrefix);
  // The pa machine passes &ctx->mTrcJobs, which is zero unless the request asked for trace.
  if (pTrcJobs != nullptr) rq->mTrcJob = *pTrcJobs;
  rq->mPutMsg();
  // The body length sent is the full record size. The answer comes back as the rsTran event
  // handled in bcmPa_SelectRoute.
  if (nrcAppSend(0x01950E2E, static_cast<int>(sizeof(*rq)), g_IpcMsg) != uTrue) {
    PA_LOG(L_MIN, "<%s> nrcAppSend() fail", fn);
    return uFalse;
  }
  PA_LOG(L_DEB0, "<%s>  ctx(%lx) MRF Address query OK", fn, pBCSM->mCtxId);
  return uTrue;
}

SipCallId bcmPaSendMsg_INVITE(BcsmCtx* pBCSM, BcmBcsmId ctxId, T_domainAddr* pMRF) {
  const char* fn = "bcmPaSendMsg_INVITE";
  if (!bcmChkNull(kSrc, pBCSM, "pBCSM") || !bcmChkNull(kSrc, pMRF, "pMRF")) return 0;
  BcmCtxInfo info;
  memset(&info, 0, sizeof(info));
  // ctxId is the served call's id, ctx->mCallID. Its calling URI becomes the From URI and its
  // local SDP the INVITE body.
  if (bcmCtxGetInfo(ctxId, &info) != uTrue) {
    PA_LOG(L_MIN, "<%s> : bcmCtxGetInfo(%s) fail", fn, STR_BcmBcsmId(ctxId));
    return 0;
  }
  SipCallId callId = bcmPaCreateCall(pBCSM, info.mCallingURI, pMRF);
  if (callId == 0) {
    PA_LOG(L_MIN, "<%s> : bcmPaCreateCall() fail", fn);
    return 0;
  }
  SipMsgId msgId = bcmPaMakeINVITE(pBCSM, callId, info.mLocalSDP);
  if (msgId == 0) {
    PA_LOG(L_MIN, "<%s> : bcmPaMakeINVITE() fail", fn);
    // Once the call exists, every later failure terminates it, so no leg is left on a 0 return.
    sipCallTerm(callId);
    return 0;
  }
  SipRtn r = sipCallInitiate(callId, msgId);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallInitiate(%lx,%lx) fail. err(%u:%s)", fn, callId, msgId, static_cast<unsigned>(r),
           STR_SipRtn(r));
    sipCallTerm(callId);
    // On a refused initiate, both the leg and the unsent message are removed.
    sipMsgDelete(msgId);
    return 0;
  }
  PA_LOG(L_DEB0, "<%s> : send INVITE to %s. OK. callId(%lx)", fn, STR_T_domainAddr(pMRF), callId);
  return callId;
}

Boolean bcmPaSendMsg_ACK(SipCallId callId) {
  const char* fn = "bcmPaSendMsg_ACK";
  SipMsgId msgId = 0;
  // The ACK is made on the leg's dialog and handed over with sipCallAck. The message is deleted
  // only when that hand-over fails.
  SipRtn r = sipCallMakeReq(callId, sipMethod_ACK, &msgId);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallMakeReq(%lx, %s) fail. err(%u:%s)", fn, callId, STR_SipMethod(sipMethod_ACK, uTrue),
           static_cast<unsigned>(r), STR_SipRtn(r));
    return uFalse;
  }
  r = sipCallAck(callId, msgId);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallAck(%lx,%lx) fail. err(%u:%s)", fn, callId, msgId, static_cast<unsigned>(r),
           STR_SipRtn(r));
    sipMsgDelete(msgId);
    return uFalse;
  }
  PA_LOG(L_DEB0, "<%s> : CallId(%lx) send ACK OK", fn, callId);
  return uTrue;
}

Boolean bcmPaSendMsg_INFO(SipCallId callId, B_failCode fc) {
  const char* fn = "bcmPaSendMsg_INFO";
  AuPkgInfo_t pkg;
  memset(&pkg, 0, sizeof(pkg));
  // The package text is chosen by the failure code saved from the play request. An unknown code
  // returns uFalse before any message is made.
  if (ccGetAuPkg_byFailCode(fc, &pkg) != uTrue) {
    PA_LOG(L_MIN, "<%s> : ccGetAuPkg_byFailCode(%s) fail", fn, STR_B_failCode(fc));
    return uFalse;
  }
  // Forces a terminator at the array's last byte so the strlen below stays inside it.
  pkg.mAuPkg[sizeof(pkg.mAuPkg) - 1] = '\0';
  PA_LOG(L_DEB3, "<%s> : FC(%s) AuPkg(%s)", fn, STR_B_failCode(fc), pkg.mAuPkg);
  SipMsgId msgId = 0;
  SipRtn r = sipCallMakeReq(callId, sipMethod_INFO, &msgId);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallMakeReq(%lx, %s) fail. err(%u:%s)", fn, callId,
           STR_SipMethod(sipMethod_INFO, uTrue), static_cast<unsigned>(r), STR_SipRtn(r));
    return uFalse;
  }
  static char kType[] = "application/AUPkg";
  // The header length excludes the NUL: "application/AUPkg" gives 17.
  SipMsgHdrValue ct = {kType, static_cast<xui32>(sizeof(kType) - 1)};
  r = sipMsgAddHdrValue(msgId, "Content-Type", ct, uFalse);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipMsgAddHdrValue(%lx, %s, %.*s) fail. err(%u:%s)", fn, msgId, "Content-Type",
           static_cast<int>(ct.mLength), ct.mValue, static_cast<unsigned>(r), STR_SipRtn(r));
    sipMsgDelete(msgId);
    return uFalse;
  }
  const xui32 len = static_cast<xui32>(strlen(pkg.mAuPkg));
  SipMsgBody body = {pkg.mAuPkg, len};
  r = sipMsgSetBody(msgId, body);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipMsgSetBody(%lx, %.*s) fail. err(%u:%s)", fn, msgId, static_cast<int>(len), pkg.mAuPkg,
           static_cast<unsigned>(r), STR_SipRtn(r));
    sipMsgDelete(msgId);
    return uFalse;
  }
  char lenText[16];
  // Content-Length is the decimal text of the body length; for example, a 42-byte package gives
  // "42".
  snprintf(lenText, sizeof(lenText), "%u", len);
  SipMsgHdrValue cl = {lenText, static_cast<xui32>(strlen(lenText))};
  r = sipMsgAddHdrValue(msgId, "Content-Length", cl, uFalse);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipMsgAddHdrValue(%lx, %s, %.*s) fail. err(%u:%s)", fn, msgId, "Content-Length",
           static_cast<int>(cl.mLength), cl.mValue, static_cast<unsigned>(r), STR_SipRtn(r));
    sipMsgDelete(msgId);
    return uFalse;
  }
  // The INFO goes out as a request inside the dialog. Its answer comes back as SubSuccRsp or
  // SubFailRsp in bcmPa_Active.
  r = sipCallSubReq(callId, msgId);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallSubReq(%lx,%lx) fail. err(%u:%s)", fn, callId, msgId, static_cast<unsigned>(r),
           STR_SipRtn(r));
    sipMsgDelete(msgId);
    return uFalse;
  }
  PA_LOG(L_DEB0, "<%s> : CallId(%lx) send INFO %s OK", fn, callId, pkg.mAuPkg);
  return uTrue;
}

Boolean bcmPaSendResp(SipCallId callId, SipMethod method, xui16 rspCode) {
  const char* fn = "bcmPaSendResp";
  SipMsgId msgId = 0;
  // Answers a request the MRF sent on the leg. Callers ignore the result, so a failed answer only
  // logs.
  SipRtn r = sipCallMakeRsp(callId, method, rspCode, &msgId);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallMakeRsp(%lx, %s,%u) fail. err(%u:%s)", fn, callId, STR_SipMethod(method, uTrue),
           static_cast<unsigned>(rspCode), static_cast<unsigned>(r), STR_SipRtn(r));
    return uFalse;
  }
  PA_LOG(L_DEB3, "<%s> : Make response for %s %u OK. msgId(%lx)", fn, STR_SipMethod(method, uTrue),
         static_cast<unsigned>(rspCode), msgId);
  r = sipCallSubRsp(callId, msgId);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipCallSubRsp(%lx, %lx) fail. err(%u:%s)", fn, callId, msgId, static_cast<unsigned>(r),
           STR_SipRtn(r));
    sipMsgDelete(msgId);
    return uFalse;
  }
  PA_LOG(L_DEB0, "<%s> : Send %s %u response OK", fn, STR_SipMethod(method, uTrue), static_cast<unsigned>(rspCode));
  return uTrue;
}

// ---------------------------------------------------------------------------
// The machine.

void bcmPa_Null(BcsmEvent_* evt) {
  const char* fn = "bcmPa_Null";
  BcmPaCTX* ctx = sCtx(evt, fn);
  if (ctx == nullptr) return;
  CSCF_PA_PlayAnn* pa = static_cast<CSCF_PA_PlayAnn*>(sMsgOf(evt, bcmEvtInfo_Pa_Chosen));
  // Only a PlayAnn event carrying its body moves the machine on. Anything else leaves the context
  // in O_Null.
  if (evt->mEvtId != bcmPaEvtId_rqPlayAnn || pa == nullptr) {
    PA_LOG(L_MIN, "<%s> : Not Implemented event(%lx:%s)", fn, evt->mEvtId, STR_BcmEvtId(evt->mEvtId));
    return;
  }
  // The request's fields are copied before moving on, because the body pointer is valid only while
  // the IPC handler runs.
  bcmPaSaveInfo(ctx, pa);
  BcmBcsm::mProcNext(evt, BCSM_PIC_O_SelectRoute);
  BCM_END(kSrc, fn);
}

// Points the machine never moves to.
static void sNeverHere(BcsmEvent_* evt, const char* fn) {
  BCM_BEGIN(kSrc, fn);
  if (evt != nullptr)
    PA_LOG(L_MIN, "<%s> : Not Implemented event(%lx:%s)", fn, evt->mEvtId, STR_BcmEvtId(evt->mEvtId));
  BCM_END(kSrc, fn);
}
void bcmPa_AuthAttempt(BcsmEvent_* evt) { sNeverHere(evt, "bcmPa_AuthAttempt"); }
void bcmPa_EvaliFC(BcsmEvent_* evt) { sNeverHere(evt, "bcmPa_EvaliFC"); }
void bcmPa_AnalyzeNumber(BcsmEvent_* evt) { sNeverHere(evt, "bcmPa_AnalyzeNumber"); }
void bcmPa_Alerting(BcsmEvent_* evt) { sNeverHere(evt, "bcmPa_Alerting"); }

void bcmPa_SelectRoute(BcsmEvent_* evt) {
  const char* fn = "bcmPa_SelectRoute";
  BcmPaCTX* ctx = sCtx(evt, fn);
  if (ctx == nullptr) return;
  // The basic transition is the entry into the state; later events take the switch.
  if (BcmBcsm::mIsBasicTransition(evt)) {
    if (bcmPaQueryMrfAddr(&ctx->mBcsm, &ctx->mTrcJobs) == uTrue) {
      // The timer is armed only after the request went out. A failed send goes straight to
      // O_Disconnect, where the requester gets an unsuccessful OperComplete.
      bcmBcsmSetTimer(ctx, BCSM_TIMER_NrcQeury, nullptr);
    } else {
      PA_LOG(L_MIN, "<%s> : %s context. NRC query fail", fn, sId(ctx));
      bcmSetSipNFailCause(ctx, SC_500_Server_Internal_Error, FC_internal_communication_problem, causeLoc1_localSys,
                          uFalse);
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
    }
    BCM_END(kSrc, fn);
    return;
  }
  switch (evt->mEvtId) {
    case bcmPaEvtId_rqCancelAnn:
      sCancel(fn, ctx, evt);
      break;
    case bcmNrcEvtId_rsTran: {
      // The timer is cancelled before the answer is read, so neither branch leaves it armed.
      bcmBcsmCancelTimer(ctx, BCSM_TIMER_NrcQeury);
      CSCF_Tran_RS* rs = static_cast<CSCF_Tran_RS*>(sMsgOf(evt, bcmEvtInfo_Nrc_Chosen));
      // A missing answer body is handled like a failed route, with FC_routing_fail.
      if (rs != nullptr && rs->mTodoNrc != TodoNrc_fail) {
        PA_LOG(L_DEB0, "<%s> : %s context. MRF(%s)", fn, sId(ctx), STR_T_domainAddr(&rs->mOgtAddr));
        // The move passes on this same event, so bcmPa_SendCall's entry reads the route from it.
        BcmBcsm::mProcNext(evt, BCSM_PIC_O_SendCall);
      } else {
        const B_failCode fc = rs != nullptr ? rs->mFailCode : FC_routing_fail;
        PA_LOG(L_MIN, "<%s> : %s context Nrc Fail.(%u: %.127s)", fn, sId(ctx), static_cast<unsigned>(fc),
               rs != nullptr ? rs->mFailStr : "");
        bcmSetFailCause4Nrc(ctx, fc, uFalse);
        BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      }
      break;
    }
    case bcmTimerEvtId_NrcQuery:
      PA_LOG(L_MIN, "<%s> : %s context. NRC query timeout", fn, sId(ctx));
      bcmSetSipNFailCause(ctx, SC_500_Server_Internal_Error, FC_routing_fail, causeLoc1_localSys, uFalse);
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      break;
    default:
      sNotImplemented(fn, ctx, evt);
      break;
  }
  BCM_END(kSrc, fn);
}

void bcmPa_SendCall(BcsmEvent_* evt) {
  const char* fn = "bcmPa_SendCall";
  BcmPaCTX* ctx = sCtx(evt, fn);
  if (ctx == nullptr) return;
  if (BcmBcsm::mIsBasicTransition(evt)) {
    CSCF_Tran_RS* rs = static_cast<CSCF_Tran_RS*>(sMsgOf(evt, bcmEvtInfo_Nrc_Chosen));
    // On entry, only the rsTran event passed on by bcmPa_SelectRoute is accepted. Otherwise it
    // returns without BCM_END and stays put.
    if (evt->mEvtId != bcmNrcEvtId_rsTran || rs == nullptr) {
      PA_LOG(L_MIN, "<%s> : %s context. not implemented event(%lx:%s)", fn, sId(ctx), evt->mEvtId,
             STR_BcmEvtId(evt->mEvtId));
      return;
    }
    // The served call's id, not the pa id, is passed, so the served call's SDP is offered to the
    // MRF.
    SipCallId leg = bcmPaSendMsg_INVITE(&ctx->mBcsm, ctx->mCallID, &rs->mOgtAddr);
    if (leg != 0) {
      // Storing the leg lets bcmPaTermCTX and the release reach it later.
      ctx->mIvrLeg = leg;
      PA_LOG(L_DEB0, "<%s> : %s context. IvrLeg(%lx)", fn, sId(ctx), leg);
    } else {
      bcmSetSipNFailCause(ctx, SC_500_Server_Internal_Error, FC_resource_unavailable, causeLoc1_localSys, uFalse);
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
    }
    BCM_END(kSrc, fn);
    return;
  }
  switch (evt->mEvtId) {
    case bcmCallEvtId_Rejected:
      // The reject's SIP status becomes the release cause. A non-call event would give 0.
      bcmSetSipRelCause(ctx, static_cast<B_sipStatusCode>(sRspCode(evt)), LEG_TYPE_orig, uFalse);
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      break;
    case bcmCallEvtId_Answered:
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Active);
      break;
    case bcmCallEvtId_NoRespond:
      bcmSetSipNFailCause(ctx, SC_408_Request_Timeout, FC_no_alert, causeLoc1_localSys, uFalse);
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      break;
    case bcmCallEvtId_NoAnswer:
      bcmSetSipNFailCause(ctx, SC_408_Request_Timeout, FC_no_answer, causeLoc1_localSys, uFalse);
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      break;
    case bcmPaEvtId_rqCancelAnn:
      sCancel(fn, ctx, evt);
      break;
    default:
      sNotImplemented(fn, ctx, evt);
      break;
  }
  BCM_END(kSrc, fn);
}

void bcmPa_Active(BcsmEvent_* evt) {
  const char* fn = "bcmPa_Active";
  BcmPaCTX* ctx = sCtx(evt, fn);
  if (ctx == nullptr) return;
  if (BcmBcsm::mIsBasicTransition(evt)) {
    if (evt->mEvtId != bcmCallEvtId_Answered) {
      PA_LOG(L_MIN, "<%s> : %s context. not implemented event(%lx:%s)", fn, sId(ctx), evt->mEvtId,
             STR_BcmEvtId(evt->mEvtId));
      return;
    }
    const char* failed = nullptr;
    // The three steps run in order, and the first failure skips the rest. For example, if the ACK
    // fails, no INFO is sent and failed is "send ACK fail".
    if (bcmPaNotifySessEstab(ctx, bcmUtilGetMsgId(evt)) != uTrue)
      failed = "notify session established Fail.";
    else if (bcmPaSendMsg_ACK(ctx->mIvrLeg) != uTrue)
      failed = "send ACK fail";
    else if (bcmPaSendMsg_INFO(ctx->mIvrLeg, ctx->mFC) != uTrue)
      failed = "send INFO with pa Fail.";
    if (failed != nullptr) {
      PA_LOG(L_MIN, "<%s> : %s context. %s", fn, sId(ctx), failed);
      bcmSetSipNFailCause(ctx, SC_500_Server_Internal_Error, FC_internal_communication_problem, causeLoc1_localSys,
                          uFalse);
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
    } else {
      PA_LOG(L_DEB0, "<%s> : %s context. send INFO with FC(%u)", fn, sId(ctx), static_cast<unsigned>(ctx->mFC));
    }
    BCM_END(kSrc, fn);
    return;
  }
  // The method is read once here, and only the SubSuccRsp and SubReq cases use it.
  const SipMethod method = bcmUtilGetMethod(evt);
  switch (evt->mEvtId) {
    case bcmPaEvtId_rqCancelAnn:
      sCancel(fn, ctx, evt);
      break;
    case bcmCallEvtId_Released:
    case bcmCallEvtId_SubFailRsp:
    case bcmCallEvtId_ReqTimeout:
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      break;
    case bcmCallEvtId_SubSuccRsp:
      // A success answer to the INFO keeps the state. A success answer for any other method ends
      // the announcement.
      if (method == sipMethod_INFO) break;
      PA_LOG(L_MIN, "<%s> : %s context. received not supported method(%s)", fn, sId(ctx),
             STR_SipMethod(method, uTrue));
      bcmSetFailCause(ctx, FC_unknown_msg, causeLoc1_localSys, uFalse);
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      break;
    case bcmCallEvtId_SubReq: {
      if (method != sipMethod_INFO) {
        PA_LOG(L_MIN, "<%s> : %s context. received not supported method(%s)", fn, sId(ctx),
               STR_SipMethod(method, uTrue));
        bcmSetFailCause(ctx, FC_unknown_msg, causeLoc1_localSys, uFalse);
        // The status used is the one bcmSetFailCause stored with FC_unknown_msg just above.
        bcmPaSendResp(ctx->mIvrLeg, method, static_cast<xui16>(ctx->mRelCauseInd.mSipStatusCode));
        BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
        break;
      }
      BcmPaBody body = bcmPaBody_max;
      // If the body cannot be read, body stays bcmPaBody_max and falls to the last branch. "os"
      // gets a 200 and stays. "oc" gets a 200, a normal release and O_Disconnect, which makes
      // OperComplete uTrue.
      if (bcmPaGetMsgBody(bcmUtilGetMsgId(evt), &body) == uTrue && body == bcmPaBody_OS) {
        PA_LOG(L_DEB0, "<%s> : %s context. Receive %s", fn, sId(ctx), "bcmPaBody_OS");
        bcmPaSendResp(ctx->mIvrLeg, sipMethod_INFO, 200);
      } else if (body == bcmPaBody_OC) {
        PA_LOG(L_DEB0, "<%s> : %s context. Receive %s", fn, sId(ctx), "bcmPaBody_OC");
        bcmPaSendResp(ctx->mIvrLeg, sipMethod_INFO, 200);
        bcmSetQ850Cause(ctx, CS_NORMAL_RELEASE, causeLoc1_cdUser, uFalse);
        BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      } else {
        PA_LOG(L_MIN, "<%s> : %s context. unknown body information", fn, sId(ctx));
        bcmSetFailCause(ctx, FC_unknown_msg, causeLoc1_localSys, uFalse);
        bcmPaSendResp(ctx->mIvrLeg, sipMethod_INFO, static_cast<xui16>(ctx->mRelCauseInd.mSipStatusCode));
        BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      }
      break;
    }
    default:
      sNotImplemented(fn, ctx, evt);
      break;
  }
  BCM_END(kSrc, fn);
}

void bcmPa_Abandon(BcsmEvent_* evt) {
  const char* fn = "bcmPa_Abandon";
  BcmPaCTX* ctx = sCtx(evt, fn);
  if (ctx == nullptr) return;
  if (BcmBcsm::mIsBasicTransition(evt)) {
    // With no leg yet, for example after a cancel during routing, the context ends at once.
    // Otherwise the leg is released and its end is awaited.
    if (ctx->mIvrLeg != 0)
      sReleaseLeg(fn, ctx);
    else
      bcmPaTermCTX(ctx);
  } else {
    sReleaseWait(fn, ctx, evt);
  }
  BCM_END(kSrc, fn);
}

void bcmPa_Disconnect(BcsmEvent_* evt) {
  const char* fn = "bcmPa_Disconnect";
  BcmPaCTX* ctx = sCtx(evt, fn);
  if (ctx == nullptr) return;
  if (BcmBcsm::mIsBasicTransition(evt)) {
    // A failed notification is only logged; the leg is still released.
    if (bcmPaNotifyOperComp(ctx) != uTrue)
      PA_LOG(L_MIN, "<%s> : %s context. notify operation  complete Fail.", fn, sId(ctx));
    sReleaseLeg(fn, ctx);  // the call manager refuses leg 0: the context ends at once
  } else {
    sReleaseWait(fn, ctx, evt);
  }
  BCM_END(kSrc, fn);
}
