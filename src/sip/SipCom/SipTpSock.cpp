// Socket paths of a transport (UDP endpoint, TCP listener and client) and
// the idle termination: a repeating check every 32 s and, after a window
// without traffic, one terminate timer. Nothing in relay mode starts them.
#include <cstring>
#include <initializer_list>

#include "BkUtil.h"
#include "SipStkLog.h"
#include "SipTpEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTp";

}  // namespace

// TLS is kept apart from unknown values: it yields sipRtn_NotSupport, while anything else outside
// UDP and TCP yields sipRtn_InvalParam.
SipRtn SipTp::mInitServer() {
  SipRtn rtn;
  switch (mTpInfo.mProtocol) {
    case sipProtocol_udp:
      rtn = mInitUDP();
      if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTp::mInitServer] mInitUDP() Fail(%s)", STR_SipRtn(rtn));
      return rtn;
    case sipProtocol_tcp:
      rtn = mInitTCPServer();
      if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTp::mInitServer] mInitTCPServer() Fail(%s)", STR_SipRtn(rtn));
      return rtn;
    case sipProtocol_tls:
      SIP_STK_MIN(kSrc, "SipTp::mInitServer] Not Supported Protocol(%d)", static_cast<int>(mTpInfo.mProtocol));
      return sipRtn_NotSupport;
    default:
      SIP_STK_MIN(kSrc, "SipTp::mInitServer] Invalid Protocol(%d)", static_cast<int>(mTpInfo.mProtocol));
      return sipRtn_InvalParam;
  }
}

SipRtn SipTp::mInitUDP() {
  // The UDP path needs mWorld; the TCP paths need mBkCTCPEntity instead.
  if (mWorld == nullptr) {
    SIP_STK_MIN(kSrc, "SipTp::mInitUDP]\tmWorld is NULL");
    return sipRtn_BadArg;
  }
  BkUDPOpt opt;
  bkUDPOptSetDefault(&opt);
  // Passing this as the user pointer lets the UDP event and receive functions find the transport
  // again.
  opt.mUserPtr = this;
  opt.mHandleEvent = sipUDPHandleEventFn;
  // A zero setting in the transport entity means the default: SIP_TP_BUFF_LEN bytes and one
  // receive.
  opt.mReadBuffLen = mTpEntity->mReadBuffLen != 0 ? mTpEntity->mReadBuffLen : SIP_TP_BUFF_LEN;
  opt.mReceiveNum = mTpEntity->mReceiveNum != 0 ? mTpEntity->mReceiveNum : 1;
  // An empty local host is passed as null, not as an empty text.
  opt.mHostName = mTpInfo.mLocalAddr.mHost.mValue[0] != '\0' ? mTpInfo.mLocalAddr.mHost.mValue : nullptr;
  opt.mIpMode = sipTpAddrIPvMode(mTpInfo.mLocalAddr);
  BkUDP* conn = nullptr;
  BkRtn br = bkUDPEstablish(mWorld, mTpInfo.mLocalAddr.mPort, sipUDPHandleRecvFn, &opt, &conn);
  if (br != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTp::mInitUDP] bkUDPEstablish Fail(%s)", bkUtilRtn2Str(br));
    return STR_BkRtn2SipRtn(br);
  }
  // The connection is stored only after a successful establish.
  u.mUDPConn = conn;
  return sipRtn_OK;
}

SipRtn SipTp::mInitTCPServer() {
  if (mBkCTCPEntity == nullptr) {
    SIP_STK_MIN(kSrc, "SipTp::mInitTCPServer] bkCTCPEntity is NULL");
    return sipRtn_BadArg;
  }
  BkCTCPInitServerOpt opt;
  bkCTCPInitServerOptSetDefault(&opt);
  BkCTCPConn* conn = nullptr;
  // Unlike the UDP and client paths, the server passes the local host text even when it is empty.
  BkRtn br = bkCTCPInitializeServer(mBkCTCPEntity, sipTpAddrIPvMode(mTpInfo.mLocalAddr),
                                    mTpInfo.mLocalAddr.mHost.mValue, mTpInfo.mLocalAddr.mPort, this, &opt, &conn);
  if (br != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTp::mInitTCPServer] bkCTCPInitializeServer() Fail(%s)", bkUtilRtn2Str(br));
    return STR_BkRtn2SipRtn(br);
  }
  u.mTCPConn = conn;
  return sipRtn_OK;
}

SipRtn SipTp::mInitTCPClient() {
  if (mBkCTCPEntity == nullptr) {
    SIP_STK_MIN(kSrc, "SipTp::mInitTCPClient] bkCTCPEntity is NULL");
    return sipRtn_BadArg;
  }
  BkCTCPReqConnOpt opt;
  bkCTCPReqConnOptSetDefault(&opt);
  BkCTCPConn* conn = nullptr;
  const SipAddress& rem = mTpInfo.mRemoteAddr;
  const SipAddress& loc = mTpInfo.mLocalAddr;
  // Connects to the remote address; the local host is optional (null when empty), while the local
  // port is always passed.
  BkRtn br = bkCTCPRequestConnection(mBkCTCPEntity, sipTpAddrIPvMode(rem), rem.mHost.mValue, rem.mPort,
                                     loc.mHost.mValue[0] != '\0' ? loc.mHost.mValue : nullptr, loc.mPort, this,
                                     &opt, &conn);
  if (br != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTp::mInitTCPClient] bkCTCPRequestConnection() Fail(%s)", bkUtilRtn2Str(br));
    return STR_BkRtn2SipRtn(br);
  }
  u.mTCPConn = conn;
  return sipRtn_OK;
}

SipRtn SipTp::mSetTimer(Boolean global) {
  SipTpEntity* te = mTpEntity;
  // Both timers exist only when the entity enables terminate timers; otherwise the call fails with
  // sipRtn_InternalErr.
  if (te->mIsUsedTerminateTimer != uTrue) {
    SIP_STK_MIN(kSrc, "SipTp::mSetTimer] mIsUsedTerminateTimer = uFalse");
    return sipRtn_InternalErr;
  }
  xui32* slot = global == uTrue ? &mGlobalTermTmrId : &mTerminateTmrId;
  // One timer of each kind per transport: a pending terminate timer already
  // ends the transport once, a running idle check already repeats.
  if (*slot != 0) return sipRtn_OK;
  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  // global uTrue starts the repeating idle check every SIP_TP_IDLE_CHECK_MSEC (repeat count 0);
  // uFalse starts one terminate timer after mTermTimerValue (repeat count 1).
  if (global == uTrue) {
    info.mTimeMsec = SIP_TP_IDLE_CHECK_MSEC;
    info.mRepeatNum = 0;
    info.mTTmHandle = globalTermTimerCallBk;
  } else {
    if (te->mTermTimerValue == 0) {
      SIP_STK_MIN(kSrc, "SipTp::mSetTimer] Timer Value is NULL");
      return sipRtn_InternalErr;
    }
    info.mTimeMsec = te->mTermTimerValue;
    info.mRepeatNum = 1;
    info.mTTmHandle = termTimerCallBk;
  }
  info.mUserPtr = this;
  info.mRes = TTM_100Msec;
  xui32 id = 0;
  // The id is kept only after a successful start, and a zero slot is what lets the next mSetTimer
  // start one.
  BkRtn br = bkTTmSet(info, &id);
  if (br != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTp::mSetTimer] bkTTmSet(%s) Fail(%s)", global == uTrue ? "global" : "terminate",
                bkUtilRtn2Str(br));
    return STR_BkRtn2SipRtn(br);
  }
  *slot = id;
  return sipRtn_OK;
}

SipRtn SipTp::mCancelTimer(Boolean global) {
  if (mTpEntity->mIsUsedTerminateTimer != uTrue) {
    SIP_STK_MIN(kSrc, "SipTp::mCancelTimer] mIsUsedTerminateTimer = uFalse");
    return sipRtn_InternalErr;
  }
  xui32* slot = global == uTrue ? &mGlobalTermTmrId : &mTerminateTmrId;
  // Cancelling with no pending timer is an error here, unlike mStopTimers; the slot is cleared
  // only when the cancel succeeds, so a failed cancel keeps the id.
  if (*slot == 0) {
    SIP_STK_MIN(kSrc, global == uTrue ? "SipTp::mCancelTimer] mGlobalTermTmrId = 0"
                                      : "SipTp::mCancelTimer] mTerminateTmrId = 0");
    return sipRtn_InternalErr;
  }
  BkRtn br = bkTTmCancel(*slot);
  if (br != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTp::mCancelTimer] bkTTmCancel(%u) Fail(%s)", *slot, bkUtilRtn2Str(br));
    return STR_BkRtn2SipRtn(br);
  }
  *slot = 0;
  return sipRtn_OK;
}

// Teardown variant: it cancels whichever of the two timers is pending, logs cancel failures
// without returning them, and clears both slots in any case.
void SipTp::mStopTimers() {
  for (xui32* slot : {&mTerminateTmrId, &mGlobalTermTmrId}) {
    if (*slot == 0) continue;
    BkRtn br = bkTTmCancel(*slot);
    if (br != bkRtn_SUCCESS) SIP_STK_MIN(kSrc, "SipTp::mStopTimers] bkTTmCancel(%u) Fail(%s)", *slot, bkUtilRtn2Str(br));
    *slot = 0;
  }
}

Boolean globalTermTimerCallBk(BkTTm* pTTm) {
  SipTp* tp = pTTm != nullptr ? static_cast<SipTp*>(pTTm->mUserPtr) : nullptr;
  if (tp == nullptr) {
    SIP_STK_MIN(kSrc, "globalTermTimerCallBk] pTp is NULL");
    return uFalse;
  }
  // mIsUsedTp marks traffic since the last check. When it is set, it is cleared and the check
  // keeps running; only a full interval without the mark starts the terminate timer. Example with
  // the 32 s check: traffic at 10 s, and the check at 32 s clears the mark; with no traffic until
  // 64 s, that check starts the terminate timer.
  if (tp->mIsUsedTp == uTrue) {
    tp->mIsUsedTp = uFalse;
    return uTrue;
  }
  // When a terminate timer is already pending, mSetTimer returns sipRtn_OK without starting a
  // second one, so later idle checks do not restart its window.
  SipRtn rtn = tp->mSetTimer(uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "globalTermTimerCallBk] mSetTimer Fail(%s)", STR_SipRtn(rtn));
    // On failure the slot is cleared and uFalse returned, so the slot no longer names the check.
    tp->mGlobalTermTmrId = 0;
    return uFalse;
  }
  tp->mIsUsedTp = uFalse;
  return uTrue;
}

Boolean termTimerCallBk(BkTTm* pTTm) {
  SipTp* tp = pTTm != nullptr ? static_cast<SipTp*>(pTTm->mUserPtr) : nullptr;
  if (tp == nullptr) {
    SIP_STK_MIN(kSrc, "termTimerCallBk] pTp is NULL");
    return uFalse;
  }
  // The single-shot timer has fired, so its slot is cleared first; nothing called during mTermTp
  // then tries to cancel the spent id.
  tp->mTerminateTmrId = 0;
  SIP_STK_INFO(kSrc, "termTimerCallBk] TpId(%u) idle: terminated", tp->mUid);
  // Entity and id are read before mTermTp, since its reports may run user callbacks that delete
  // the record; afterwards tp is handed on only once the table shows it still holds it.
  SipTpEntity* te = tp->mTpEntity;
  xui32 uid = tp->mUid;
  SipRtn rtn = tp->mTermTp();
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "termTimerCallBk] mTermTp() Fail(%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  // The ended transport leaves the table as one ended by sipTermTp does,
  // unless a callback of the Close report already removed it.
  if (te->mFindTp(static_cast<SipTpId>(uid)) != tp) return uFalse;
  rtn = te->mDeleteTp(tp);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "termTimerCallBk] mDeleteTp() Fail(%s)", STR_SipRtn(rtn));
  return uFalse;
}
