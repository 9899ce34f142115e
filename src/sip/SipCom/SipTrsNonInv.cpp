// Non-INVITE client and server transactions (RFC 3261 17.1.2, 17.2.2), with
// the differences this system keeps: E, K and J run on UDP only; F is not
// stopped by a final response; the user may send the request again in
// Trying or Proceeding; the server restarts its time-out on every
// retransmitted request and provisional response, and absorbs a request
// retransmitted in Trying without answer.
//
// Client (mCtrlNonINVCli):
//   state       input             actions                       next
//   Idle        request sent      F; UDP: E, counter 1          Trying
//   Trying      1xx                                             Proceeding
//   Trying|Proc final             cancel E; UDP: K              Completed
//   Completed   request or final  absorbed
// Server (mCtrlNonINVSer):
//   Idle        request received  server time-out               Trying
//   Trying      request again     restart time-out, absorbed
//   Trying      1xx sent          restart time-out              Proceeding
//   Trying      final sent        UDP: J (must start); stop     Completed
//                                 time-out
//   Proceeding  request again     resend last, restart time-out, absorbed
//   Proceeding  final sent        stop time-out; UDP: J (must)  Completed
//   Completed   request again     resend the final, absorbed
// F, K and J enter Terminated, deleting a transaction its user asked to
// delete; the machines' own changes never delete.
#include "SipMsgApi.h"
#include "SipStkLog.h"
#include "SipTrsPriv.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrs";

}  // namespace

SipRtn SipTrs::mCtrlNonINVCli(SipMsgId, SipMsgType msgtype, SipMethod, xui32 statuscode, Boolean* isPass) {
  *isPass = uTrue;
  bool udp = mTpInfo.mProtocol == sipProtocol_udp;
  bool isReq = msgtype == sipMsgType_Request;
  SipTrsRspKind kind = sipTrsRspKind(statuscode);
  bool final = kind == sipTrsRspKind_2xx || kind == sipTrsRspKind_Final;
  switch (mTrsState) {
    case sipTrsStateIdle:
      if (isReq) {
        mSetState(sipTrsStateTrying, uTrue, uFalse);
        mSetTimer(sipTrsTimerF, 0);
        if (udp) {
          mSetTimer(sipTrsTimerE, 0);
          mT1DoubleNum = 1;
        }
      } else {
        SIP_STK_DEB0(kSrc, "SipTrs::mCtrlNonINVCli] Idle. response.no action");
        *isPass = uFalse;
      }
      return sipRtn_OK;
    case sipTrsStateTrying:
    case sipTrsStateProceeding:
      if (isReq) return sipRtn_OK;
      if (kind == sipTrsRspKind_Prov && mTrsState == sipTrsStateTrying) {
        mSetState(sipTrsStateProceeding, uTrue, uFalse);
      } else if (final) {
        mCancelTimer(sipTrsTimerE);
        if (udp) mSetTimer(sipTrsTimerK, 0);
        mSetState(sipTrsStateCompleted, uTrue, uFalse);
      }
      return sipRtn_OK;
    case sipTrsStateCompleted:
      if (isReq || final) {
        SIP_STK_DEB0(kSrc, "mCtrlNonINVInv] Retransmission Message");
        *isPass = uFalse;
      }
      return sipRtn_OK;
    default:
      sipTrsNoAction("SipTrs::mCtrlNonINVCli] %d:%s state. %s (statuscode:%d). no action", this, msgtype, statuscode);
      *isPass = uFalse;
      return sipRtn_OK;
  }
}

SipRtn SipTrs::mCtrlNonINVSer(SipMsgId, SipMsgType msgtype, SipMethod, xui32 statuscode, Boolean* isPass,
                              Boolean* doRetrans) {
  *isPass = uTrue;
  bool udp = mTpInfo.mProtocol == sipProtocol_udp;
  bool isReq = msgtype == sipMsgType_Request;
  SipTrsRspKind kind = sipTrsRspKind(statuscode);
  bool final = kind == sipTrsRspKind_2xx || kind == sipTrsRspKind_Final;
  auto restartTimeOut = [&] {
    mCancelTimer(sipTrsTimerServerTimeOut);
    mSetTimer(sipTrsTimerServerTimeOut, 0);
  };
  // Resends the last response; the flag is raised also when the resend fails.
  auto retransmit = [&](const char* failLine) {
    SipRtn r = mSend(0, uTrue, nullptr, nullptr, nullptr, uTrue);
    if (doRetrans != nullptr) *doRetrans = uTrue;
    if (r != sipRtn_OK) SIP_STK_MIN(kSrc, "%s", failLine);
    return r;
  };
  // Timer J must start before a final response may go out.
  auto startJ = [&](const char* where) {
    if (!udp) return sipRtn_OK;
    SipRtn r = mSetTimer(sipTrsTimerJ, 0);
    if (r != sipRtn_OK)
      SIP_STK_MIN(kSrc, "SipTrs::mCtrlNonINVSer] %s.Send %d response. mSetTimer(J) fail", where,
                  static_cast<int>(statuscode));
    return r;
  };
  SipRtn rtn;
  switch (mTrsState) {
    case sipTrsStateIdle:
      if (isReq) {
        mSetState(sipTrsStateTrying, uTrue, uFalse);
        mSetTimer(sipTrsTimerServerTimeOut, 0);
      } else {
        *isPass = uFalse;
      }
      return sipRtn_OK;
    case sipTrsStateTrying:
      if (isReq) {
        restartTimeOut();
        SIP_STK_DEB0(kSrc, "mCtrlNonINVSer] Retransmission Message");
        *isPass = uFalse;
      } else if (kind == sipTrsRspKind_Prov) {
        restartTimeOut();
        mSetState(sipTrsStateProceeding, uTrue, uFalse);
      } else if (final) {
        rtn = startJ("Trying");
        if (rtn != sipRtn_OK) return rtn;
        mSetState(sipTrsStateCompleted, uTrue, uFalse);
        mCancelTimer(sipTrsTimerServerTimeOut);
      } else {
        *isPass = uFalse;
      }
      return sipRtn_OK;
    case sipTrsStateProceeding:
      if (isReq) {
        rtn = retransmit("SipTrs::mCtrlNonINVSer] mSend fail");
        if (rtn != sipRtn_OK) return rtn;
        restartTimeOut();
        *isPass = uFalse;
      } else if (kind == sipTrsRspKind_Prov) {
        restartTimeOut();
      } else if (final) {
        mCancelTimer(sipTrsTimerServerTimeOut);
        rtn = startJ("Proceeding");
        if (rtn != sipRtn_OK) return rtn;
        mSetState(sipTrsStateCompleted, uTrue, uFalse);
      } else {
        *isPass = uFalse;
      }
      return sipRtn_OK;
    case sipTrsStateCompleted:
      if (isReq) {
        rtn = retransmit("SipTrs::mCtrlNonINVSer] Completed. mSend() fail");
        if (rtn != sipRtn_OK) return rtn;
      }
      *isPass = uFalse;
      return sipRtn_OK;
    default:
      sipTrsNoAction("SipTrs::mCtrlNonINVSer] %d:%s. %s (%d). no action", this, msgtype, statuscode);
      *isPass = uFalse;
      return sipRtn_OK;
  }
}

Boolean SipTrs::sETimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerE, "sETimeOut");
  if (t == nullptr) return uFalse;
  int idx = static_cast<int>(t->mTrsIdx);
  if (t->mIsInviteTrs()) {
    SIP_STK_MIN(kSrc, "SipTrs::sETimeOut] %d is INVITE transaction", idx);
    return uFalse;
  }
  if (t->mIsClientTrs != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::sETimeOut] %d is server transaction", idx);
    return uFalse;
  }
  SipTrsEntity* te = t->mTrsEntity;
  if (t->mTrsState == sipTrsStateTrying) {
    if (t->mSend(0, uTrue, nullptr, nullptr, nullptr, uFalse) != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrs::sETimeOut] mSend() fail");
      return uFalse;
    }
    if (te->mFindTrs(static_cast<SipTrsId>(idx)) != t) return uFalse;
    t->mT1DoubleNum *= 2;
    xui32 next = t->mCfg(sipTrsTimerT1) * t->mT1DoubleNum;
    xui32 t2 = t->mCfg(sipTrsTimerT2);
    t->mT1Value = next < t2 ? next : t2;
    if (t->mSetTimer(sipTrsTimerE, t->mT1Value) != sipRtn_OK)
      SIP_STK_MIN(kSrc, "SipTrs::sETimeOut] %d mSetTimer(TimerE) fail", idx);
  } else if (t->mTrsState == sipTrsStateProceeding) {
    if (t->mSend(0, uTrue, nullptr, nullptr, nullptr, uFalse) != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrs::sETimeOut] mSend(SipMsgId=%d) fail", 0);
      return uFalse;
    }
    if (te->mFindTrs(static_cast<SipTrsId>(idx)) != t) return uFalse;
    if (t->mSetTimer(sipTrsTimerE, t->mCfg(sipTrsTimerT2)) != sipRtn_OK)
      SIP_STK_MIN(kSrc, "SipTrs::sETimeOut] %s mSetTimer(TimerE) fail", "Proceeding");
  } else {
    SIP_STK_DEB0(kSrc, "SipTrs::sETimeOut] TrsId=%d's state(%d:%s)", idx, static_cast<int>(t->mTrsState),
                 STR_SipTrsState(t->mTrsState));
  }
  return uFalse;
}

Boolean SipTrs::sFTimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerF, "sFTimeOut");
  if (t == nullptr) return uFalse;
  int idx = static_cast<int>(t->mTrsIdx);
  if (t->mIsInviteTrs()) {
    SIP_STK_MIN(kSrc, "SipTrs::sFTimeOut] %d is INVITE transaction", idx);
    return uFalse;
  }
  if (t->mTrsState != sipTrsStateTrying && t->mTrsState != sipTrsStateProceeding) return uFalse;
  if (!sipTrsReportAndSurvive(t, sipTrsEventTimeOut)) return uFalse;
  if (t->mSetState(sipTrsStateTerminated, uTrue, uTrue) != sipRtn_OK)
    SIP_STK_MIN(kSrc, "SipTrs::sFTimeOut] %d mSetState(Terminated)  fail", idx);
  return uFalse;
}

Boolean SipTrs::sKTimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerK, "sKTimeOut");
  if (t == nullptr) return uFalse;
  int idx = static_cast<int>(t->mTrsIdx);
  if (t->mIsClientTrs != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::sKTimeOut] %d is server transaction", idx);
  } else if (t->mIsInviteTrs()) {
    SIP_STK_MIN(kSrc, "SipTrs::sKTimeOut] %d is INVITE transaction", idx);
  } else if (t->mTrsState == sipTrsStateCompleted && t->mSetState(sipTrsStateTerminated, uTrue, uTrue) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::sKTimeOut] %d mSetState(Terminated) fail", idx);
  }
  return uFalse;
}

Boolean SipTrs::sJTimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerJ, "sJTimeOut");
  if (t == nullptr) return uFalse;
  int idx = static_cast<int>(t->mTrsIdx);
  if (t->mIsInviteTrs()) {
    SIP_STK_MIN(kSrc, "SipTrs::sJTimeOut] %d is INVITE transaction", idx);
  } else if (t->mIsClientTrs == uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::sJTimeOut] %d is client transaction", idx);
  } else if (t->mTrsState != sipTrsStateCompleted) {
    SIP_STK_DEB0(kSrc, "SipTrs::sJTimeOut] TrsId=%d 's state(%d:%s) no action", idx, static_cast<int>(t->mTrsState),
                 STR_SipTrsState(t->mTrsState));
  } else if (t->mSetState(sipTrsStateTerminated, uTrue, uTrue) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::sJTimeOut] %d mSetState(Terminated) fail", idx);
  }
  return uFalse;
}
