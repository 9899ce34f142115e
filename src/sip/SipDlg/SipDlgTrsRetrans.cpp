// Reliable provisional responses (RFC 3262): the dialog layer resends a 1xx
// that requires "100rel" itself, from its context's own copy, until the
// PRACK naming its transaction arrives, the overall limit expires or the
// dialog ends.
//
//   state           fields                           entered by     left by
//   idle            m1xxTrs none, m1xxMsg 0,         mInit,         mSetRetrans
//                   both timer ids 0                 mClear100rel
//   retransmitting  record, copy, both timers        mSetRetrans    PRACK of m1xxTrs (mStopRetrans),
//                                                                   the limit (event to the usage),
//                                                                   a failed re-arm, m1xxTrs let
//                                                                   go, mTermAll, a new mSetRetrans;
//                                                                   each through mClear100rel
//
// Timing: the first resend T1 after the first send, each next one after
// twice the interval of the timer that fired (no cap); the limit counts
// from the first send. Both timers are one-shot on the 100 ms wheel with the
// context as user pointer. Every resend is a fresh copy, since the
// transaction layer takes over each message it sends.
#include <cstring>

#include "BkTTm.h"
#include "BkUtil.h"
#include "SipApi.h"
#include "SipDlgEntity.h"
#include "SipDlgTrs.h"
#include "SipDlgUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgTrs";

// The context a retransmission timer runs for, or null (logged) when the
// timer record or its user pointer is missing.
SipDlgTCtx* sTimerCtx(const char* fn, BkTTm* bkTTm) {
  if (bkTTm == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> bkTTm is NULL", fn);
    return nullptr;
  }
  SipDlgTCtx* ctx = static_cast<SipDlgTCtx*>(bkTTm->mUserPtr);
  if (ctx == nullptr) SIP_DLG_MIN(kSrc, "<%s> : pTCTX is NULL", fn);
  return ctx;
}

// Resends the context's copy and arms the next resend.
Boolean sipTrsProvRetransFn(BkTTm* bkTTm) {
  static const char* const fn = "sipTrsProvRetransFn";
  SipDlgTCtx* ctx = sTimerCtx(fn, bkTTm);
  if (ctx == nullptr) return uFalse;
  // The timer that fired is spent; its id must not be cancelled later.
  ctx->mProvRetransTmrId = 0;
  SipMsgId copy = 0;
  SipRtn rtn = sipMsgCopy(ctx->m1xxMsg, &copy);
  if (rtn == sipRtn_OK) {
    rtn = ctx->mSendMsg(ctx->m1xxTrs, copy, uFalse);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : send msg(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(copy), rtn,
                  STR_SipRtn(rtn));
      sipMsgDelete(copy);
    }
  } else {
    SIP_DLG_MIN(kSrc, "<%s> : copy provion message(%lu) fail. err(%u:%s)", fn,
                static_cast<unsigned long>(ctx->m1xxMsg), rtn, STR_SipRtn(rtn));
  }
  const BkTTmMsec64 next = bkTTm->mGivenTimeMsec * 2;
  BkRtn br = bkTTmSet(next, 1, sipTrsProvRetransFn, ctx, &ctx->mProvRetransTmrId, nullptr, 0, TTM_100Msec, 0);
  if (br != bkRtn_SUCCESS) {
    SIP_DLG_MIN(kSrc, "<%s> : set provRetrans timer(%u) fail. err(%d,%s)", fn, static_cast<unsigned>(next),
                static_cast<int>(br), bkUtilRtn2Str(br));
    ctx->mProvRetransTmrId = 0;
    ctx->mClear100rel();
    return uFalse;
  }
  SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) TIMEOUT", fn, static_cast<unsigned long>(ctx->mDlgId));
  SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) set provRetrans timer(%u) (%u msec) OK", fn,
               static_cast<unsigned long>(ctx->mDlgId), ctx->mProvRetransTmrId, static_cast<unsigned>(next));
  return uTrue;
}

// The limit: retransmission ends and the transaction's usage is told.
Boolean sipTrsProvRetransTmOutFn(BkTTm* bkTTm) {
  static const char* const fn = "sipTrsProvRetransTmOutFn";
  SipDlgTCtx* ctx = sTimerCtx(fn, bkTTm);
  if (ctx == nullptr) return uFalse;
  if (ctx->m1xxTrs == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid ProvMaxRetrans timer(%u) . 1xxTrs is NULL", fn, bkTTm->mTmID);
    return uFalse;
  }
  const SipTrsId trsId = ctx->m1xxTrs->mTrsId;
  const SipDlgId dlgId = ctx->mDlgId;
  const SipTpInfo tpInfo = ctx->mTpInfo;
  // The running timer is this one: it ends when the handler returns.
  ctx->mProvRetransTmOutTmrId = 0;
  ctx->mClear100rel();
  SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) TIMEOUT", fn, static_cast<unsigned long>(dlgId));
  // The usage's callback may end the dialog and this context with it.
  SipDlgEntity::sGetInstance()->mProcTrsEvent(trsId, sipTrsEventProvRetransTimeOut, sipTrsStateProceeding, tpInfo);
  return uTrue;
}

}  // namespace

SipRtn SipDlgTCtx::mSetRetrans(SipDlgTrs* pTrs, SipMsgId msgId) {
  static const char* const fn = "SipDlgTCtx::mSetRetrans";
  // One reliable response at a time: an earlier one still running would
  // keep its timers and copy beyond any later clearing.
  if (m1xxTrs != nullptr || m1xxMsg != 0 || mProvRetransTmrId != 0 || mProvRetransTmOutTmrId != 0) mClear100rel();
  m1xxTrs = pTrs;
  SipRtn rtn = sipMsgCopy(msgId, &m1xxMsg);
  if (rtn != sipRtn_OK) {
    m1xxMsg = 0;
    SIP_DLG_MIN(kSrc, "<%s> : copy provion message(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(msgId), rtn,
                STR_SipRtn(rtn));
    return rtn;
  }
  SipEntity* e = sipDlgSipEntity();
  xui32 t1 = 0;
  rtn = sipTrsGetTimeVal(e, sipTrsTimerT1, &t1);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : get T1 timer fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  BkRtn br = bkTTmSet(t1, 1, sipTrsProvRetransFn, this, &mProvRetransTmrId, nullptr, 0, TTM_100Msec, 0);
  if (br != bkRtn_SUCCESS) {
    mProvRetransTmrId = 0;
    SIP_DLG_MIN(kSrc, "<%s> : set provRetrans timer(%u) fail. err(%d,%s)", fn, t1, static_cast<int>(br),
                bkUtilRtn2Str(br));
    return sipRtn_InternalErr;
  }
  SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) set provRetrans timer(%u) (%u msec) OK", fn,
               static_cast<unsigned long>(mDlgId), mProvRetransTmrId, t1);
  xui32 limit = 0;
  rtn = sipTrsGetTimeVal(e, sipTrsTimerProvRetrans, &limit);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : get ProvRetrans timer fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  info.mTimeMsec = limit;
  info.mRepeatNum = 1;
  info.mUserPtr = this;
  info.mArg = nullptr;
  info.mArgSize = 0;
  info.mTTmHandle = sipTrsProvRetransTmOutFn;
  info.mRes = TTM_100Msec;
  info.mChunkSize = 0;
  br = bkTTmSet(info, &mProvRetransTmOutTmrId);
  if (br != bkRtn_SUCCESS) {
    mProvRetransTmOutTmrId = 0;
    SIP_DLG_MIN(kSrc, "<%s> : set ProvMaxRetrans timer(%u) fail. err(%d,%s)", fn, limit, static_cast<int>(br),
                bkUtilRtn2Str(br));
    return sipRtn_InternalErr;
  }
  SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) set ProvMaxRetrans timer(%u) (%u msec) OK", fn,
               static_cast<unsigned long>(mDlgId), mProvRetransTmOutTmrId, limit);
  SIP_DLG_DEB1(kSrc, "<%s> : dialog(%lu) set 1xx response(%lu) trs(%u:%lu) timer(%u:%u)", fn,
               static_cast<unsigned long>(mDlgId), static_cast<unsigned long>(m1xxMsg), pTrs != nullptr ? pTrs->mID : 0u,
               static_cast<unsigned long>(pTrs != nullptr ? pTrs->mTrsId : 0), mProvRetransTmrId,
               mProvRetransTmOutTmrId);
  return sipRtn_OK;
}

void SipDlgTCtx::mStopRetrans(SipDlgEvt* pEVT) {
  static const char* const fn = "SipDlgTCtx::mStopRetrans";
  if (m1xxTrs == nullptr) {
    SIP_DLG_DEB0(kSrc, "<%s> : dialog(%lu) have no 1xx trs for 100rel", fn, static_cast<unsigned long>(mDlgId));
    return;
  }
  if (pEVT == nullptr) return;
  SipRAckValue rack;
  memset(&rack, 0, sizeof(rack));
  SipRtn rtn = sipMsgGetValue(pEVT->mMsgId, sipMsgPDU_RAck, &rack, sizeof(rack), 0);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : get rack from msg(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(pEVT->mMsgId),
                rtn, STR_SipRtn(rtn));
    return;
  }
  SipDlgTrs* trs = mFindTrs(rack.mMethod, rack.mCSeq, uFalse);
  if (trs == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : find trs(%s:%u) for provisional transaction fail. ", fn,
                STR_SipMethod(rack.mMethod, uTrue), rack.mCSeq);
    return;
  }
  if (trs != m1xxTrs) {
    SIP_DLG_MIN(kSrc, "<%s> : rack(%s:%u) names trs(%lu), not the 1xx trs(%lu)", fn, STR_SipMethod(rack.mMethod, uTrue),
                rack.mCSeq, static_cast<unsigned long>(trs->mTrsId), static_cast<unsigned long>(m1xxTrs->mTrsId));
    return;
  }
  mClear100rel();
}

void SipDlgTCtx::mClear100rel() {
  static const char* const fn = "SipDlgTCtx::mClear100rel";
  m1xxTrs = nullptr;
  if (m1xxMsg != 0) {
    sipMsgDelete(m1xxMsg);
    m1xxMsg = 0;
  }
  if (mProvRetransTmrId != 0) {
    bkTTmCancel(mProvRetransTmrId);
    SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) cancel ProvRetransTmr(%u)", fn, static_cast<unsigned long>(mDlgId),
                 mProvRetransTmrId);
    mProvRetransTmrId = 0;
  }
  if (mProvRetransTmOutTmrId != 0) {
    bkTTmCancel(mProvRetransTmOutTmrId);
    SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) cancel ProvMaxRetransTmr(%u)", fn, static_cast<unsigned long>(mDlgId),
                 mProvRetransTmOutTmrId);
    mProvRetransTmOutTmrId = 0;
  }
  SIP_DLG_DEB0(kSrc, "<%s> : dialog(%lu) clear100rel() OK", fn, static_cast<unsigned long>(mDlgId));
}
