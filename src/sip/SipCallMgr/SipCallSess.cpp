// Session timers (RFC 4028): the readings of the initial INVITE and its
// 2xx, and of every later INVITE or UPDATE inside the call and its 2xx.
//
// isSessTimer is set by an accepted initial INVITE reading and by every
// "on" outcome of a 2xx reading, cleared by every "off" one; the timers run
// only while it is set and sessExpiresVal is not 0. cseqOfSessRefreshReq
// names the pending refresh: set by every request whose Session-Expires is
// recorded (the initial INVITE included), cleared by the first response to
// it read in Confirmed (the 2xx to the initial INVITE does not clear it).
//
// Refresher rules of a 2xx (R its refresher parameter, Q the request's):
//
//   R     condition                          outcome
//   uac   Q is uas                           protocol error, off
//   uac   Q not uas, isSessTimer set         on
//   uac   Q not uas, isSessTimer clear       protocol error, off
//   uas   Q is uac                           protocol error, off
//   uas   Q not uac                          on
//   none  any                                protocol error, off
//
// On: the refresher is Remote when this side answers with uac or asked and
// got uas, else Local; the expiration timer runs the whole interval, the
// refresh timer (only with mActUAOnSessTimer when this side refreshes) half
// of it. The user sends refreshes and BYE; expiries reach it as upward
// events (SipCallConf.cpp).
#include <ctime>

#include "SipCallBsm.h"
#include "SipCallMsg.h"
#include "SipCallTimer.h"
#include "SipCallUtil.h"

namespace {

const char* const kSrc = "SipCallSess";

unsigned long sId(const SipCallCtx* c) { return static_cast<unsigned long>(c->callId); }

// The sender of the message lists "timer" on slot idx (local masks for a
// message this side sends, remote masks otherwise).
bool sOptionTag(const SipCallCtx* c, Boolean isSend, uint8_t idx) {
  const SipCallDlgSlot& s = c->dlgInfo.dlgList[idx % SIP_CALL_MAX_DLG];
  const xui32 mask = isSend == uTrue ? (s.mLocSupportedTagBit | s.mLocRequireTagBit)
                                     : (s.mRmtSupportedTagBit | s.mRmtRequireTagBit);
  if ((mask & SIP_CALL_TAG_TIMER) == 0) return false;
  if (isSend == uTrue)
    SIP_CALL_INFO(kSrc, "callId:0x%lx) local side is supporting session-timer", sId(c));
  else
    SIP_CALL_INFO(kSrc, "callId:0x%lx) remote side is supporting session-timer", sId(c));
  return true;
}

void sOff(SipCallCtx* c) {
  c->flags.isSessTimer = 0;
  SIP_CALL_DEB0(kSrc, "callId:0x%lx) no session timer", sId(c));
}

void sLogRefresher(const SipCallCtx* c, SipCallSessRefresherParm rsp) {
  SIP_CALL_DEB0(kSrc, "callId:0x%lx) isSessTimer(%s) expires(%d) refresher(%s) refresherParm(req:%s rsp:%s)", sId(c),
                "T", static_cast<int>(c->sessExpiresVal), STR_SipCallSessRefresher(c->detSessRefresher),
                STR_SipCallSessRefresherParm(c->reqSessRefresherParm), STR_SipCallSessRefresherParm(rsp));
}

// The refresher rules: uTrue for "on".
bool sRulesOn(const SipCallCtx* c, SipCallSessRefresherParm rsp) {
  const SipCallSessRefresherParm req = c->reqSessRefresherParm;
  bool on = false;
  if (rsp == sipCallSessRefresherParm_Uac)
    on = req != sipCallSessRefresherParm_Uas && c->flags.isSessTimer;
  else if (rsp == sipCallSessRefresherParm_Uas)
    on = req != sipCallSessRefresherParm_Uac;
  if (!on)
    SIP_CALL_MIN(kSrc, "callId:0x%lx) protocol error(invalid refresher parm) req:%s rsp:%s)", sId(c),
                 STR_SipCallSessRefresherParm(req), STR_SipCallSessRefresherParm(rsp));
  return on;
}

// Arms the expiration timer (and the refresh timer when this side refreshes
// and the user asked for it) from now.
void sArm(SipCallCtx* c) {
  if (c->sessExpiresVal == 0) return;
  const time_t now = sipCallNow();
  (void)sipCallSetTimer(c, sipCallTimerId_Sess_expiration_await, c->sessExpiresVal);
  c->sessExpirationTime = now + static_cast<time_t>(c->sessExpiresVal);
  if (c->ccParm.mActUAOnSessTimer == uTrue && c->detSessRefresher == sipCallSessRefresher_Local) {
    const xui32 half = c->sessExpiresVal / 2;
    (void)sipCallSetTimer(c, sipCallTimerId_Sess_refresh_await, half);
    c->sessUpdateTime = now + static_cast<time_t>(half);
  }
}

// "On": refresher choice, then arming.
void sOn(SipCallCtx* c, Boolean isSend, SipCallSessRefresherParm rsp) {
  c->flags.isSessTimer = 1;
  const bool uac = rsp == sipCallSessRefresherParm_Uac;
  if (isSend == uTrue)
    c->detSessRefresher = uac ? sipCallSessRefresher_Remote : sipCallSessRefresher_Local;
  else
    c->detSessRefresher = uac ? sipCallSessRefresher_Local : sipCallSessRefresher_Remote;
  sLogRefresher(c, rsp);
  sArm(c);
}

bool sCheck(const SipCallCtx* c, SipMsgId msgId) {
  if (c == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return false;
  }
  if (c->callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return false;
  }
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return false;
  }
  return true;
}

bool sCSeq(const SipCallCtx* c, SipMsgId msgId, xui32* pCSeq) {
  if (getCSeqHdr(msgId, pCSeq) == uTrue) return true;
  SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL getCSeqHdr(msgId:0x%lx)", sId(c), static_cast<unsigned long>(msgId));
  return false;
}

}  // namespace

void procSessTimer4InitReq(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend) {
  if (!sCheck(pCallCtx, msgId)) return;
  if (!sOptionTag(pCallCtx, isSend, pCallCtx->dlgInfo.mDetDlgIdx)) return;
  xui32 interval = 0;
  SipCallSessRefresherParm parm = sipCallSessRefresherParm_None;
  if (sipCallMsgGetSessionExpiresInfo(msgId, isSend, &interval, &parm) != uTrue) return;
  xui32 cseq = 0;
  if (!sCSeq(pCallCtx, msgId, &cseq)) return;
  pCallCtx->sessExpiresVal = interval;
  pCallCtx->reqSessRefresherParm = parm;
  pCallCtx->flags.isSessTimer = 1;
  pCallCtx->cseqOfSessRefreshReq = cseq;
}

void sipCallSessTimer4InitRspOn(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend, uint8_t slotIdx) {
  if (!sCheck(pCallCtx, msgId)) return;
  xui32 interval = 0;
  SipCallSessRefresherParm parm = sipCallSessRefresherParm_None;
  if (!sOptionTag(pCallCtx, isSend, slotIdx) ||
      sipCallMsgGetSessionExpiresInfo(msgId, isSend, &interval, &parm) != uTrue) {
    sOff(pCallCtx);
    return;
  }
  pCallCtx->sessExpiresVal = interval;
  if (!sRulesOn(pCallCtx, parm)) {
    sOff(pCallCtx);
    return;
  }
  sOn(pCallCtx, isSend, parm);
}

void procSessTimer4InitRsp(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend) {
  if (!sCheck(pCallCtx, msgId)) return;
  sipCallSessTimer4InitRspOn(pCallCtx, msgId, isSend, pCallCtx->dlgInfo.mDetDlgIdx);
}

void procSessTimer4SubReq(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend) {
  if (!sCheck(pCallCtx, msgId)) return;
  xui32 interval = 0;
  SipCallSessRefresherParm parm = sipCallSessRefresherParm_None;
  if (sipCallMsgGetSessionExpiresInfo(msgId, isSend, &interval, &parm) != uTrue) return;
  xui32 cseq = 0;
  if (!sCSeq(pCallCtx, msgId, &cseq)) return;
  pCallCtx->sessExpiresVal = interval;
  pCallCtx->reqSessRefresherParm = parm;
  pCallCtx->cseqOfSessRefreshReq = cseq;
}

void procSessTimer4SubRsp(SipCallCtx* pCallCtx, SipMsgId msgId, Boolean isSend, xui16 rspCode,
                          Boolean* pIsRsp4SessRefreshReq) {
  if (!sCheck(pCallCtx, msgId)) return;
  if (pIsRsp4SessRefreshReq == nullptr) {
    SIP_CALL_NULL(kSrc, "pIsRsp4SessRefreshReq");
    return;
  }
  *pIsRsp4SessRefreshReq = uFalse;
  xui32 cseq = 0;
  if (!sCSeq(pCallCtx, msgId, &cseq)) return;
  if (cseq != pCallCtx->cseqOfSessRefreshReq) return;
  *pIsRsp4SessRefreshReq = uTrue;
  pCallCtx->cseqOfSessRefreshReq = 0;
  if (rspCode < 200 || rspCode > 299) return;
  xui32 interval = 0;
  SipCallSessRefresherParm parm = sipCallSessRefresherParm_None;
  if (sipCallMsgGetSessionExpiresInfo(msgId, isSend, &interval, &parm) == uTrue) {
    pCallCtx->sessExpiresVal = interval;
    if (sRulesOn(pCallCtx, parm)) {
      sOn(pCallCtx, isSend, parm);
      return;
    }
    if (pCallCtx->flags.isSessTimer) {
      sipCallCancelTimer(pCallCtx, sipCallTimerId_Sess_refresh_await);
      sipCallCancelTimer(pCallCtx, sipCallTimerId_Sess_expiration_await);
    }
    sOff(pCallCtx);
    return;
  }
  if (!pCallCtx->flags.isSessTimer) {
    SIP_CALL_DEB0(kSrc, "callId:0x%lx) no session timer", sId(pCallCtx));
    return;
  }
  // The side that sent the refresh request refreshes.
  pCallCtx->detSessRefresher = isSend == uTrue ? sipCallSessRefresher_Remote : sipCallSessRefresher_Local;
  sLogRefresher(pCallCtx, sipCallSessRefresherParm_None);
  sArm(pCallCtx);
}
