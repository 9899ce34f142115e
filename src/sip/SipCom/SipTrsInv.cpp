// INVITE client and server transactions (RFC 3261 17.1.1, 17.2.1) with the
// differences this system keeps:
//  - client: the ACK of a failure comes from the user and moves Calling or
//    Proceeding to Completed; a retransmitted failure resends it;
//  - client: a 2xx ends in Terminated without destroying the transaction;
//    B survives the 2xx and expires without effect; a provisional response
//    in Calling stops A and B; A is not capped;
//  - server: no automatic 100; a fixed 300000 ms server time-out; the ACK of
//    a failure goes to the user; G and I run on UDP only, G capped at T2;
//  - on UDP only: A, D (client) and G, I (server).
//
// Client (mCtrlINVCli):
//   state       input               actions                         next
//   Idle        request sent        UDP: A, counter 1; B            Calling
//   Calling     ACK sent            ACK flag                        Completed
//   Calling     1xx                 UDP: cancel A; cancel B         Proceeding
//   Calling     2xx                 UDP: cancel A; normal end       Terminated
//   Calling     300..699            UDP: D, cancel A, cancel B      Completed
//   Proceeding  ACK sent            ACK flag                        Completed
//   Proceeding  2xx                 normal end                      Terminated
//   Proceeding  300..699            UDP: D                          Completed
//   Completed   300..699 again      resend the ACK once sent        absorbed
//   Terminated  2xx again           resend the ACK while it waits   absorbed
// Server (mCtrlINVSer):
//   Idle        request received    server time-out 300000          Proceeding
//   Proceeding  request again       restart time-out, resend last   absorbed
//   Proceeding  1xx sent            restart time-out
//   Proceeding  2xx sent            stop time-out, normal end       Terminated
//   Proceeding  300..699 sent       stop time-out; UDP: G; H        Completed
//   Completed   ACK received        UDP: cancel G, I; ACK flag      Confirmed
//   Completed   other request       resend the failure              absorbed
//   Terminated  ACK (normal end)    stop 2xx and no-ACK timers
// State changes made here never delete; those of the timers B, D, H and I
// delete a transaction whose user asked for it.
#include "SipMsgApi.h"
#include "SipStkLog.h"
#include "SipTrsPriv.h"
#include "SipTrsEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrs";

}  // namespace

SipRtn SipTrs::mCtrlINVCli(SipMsgId, SipMsgType msgtype, SipMethod method, xui32 statuscode, Boolean* isPass,
                           Boolean* doRetrans) {
  *isPass = uTrue;
  bool udp = mTpInfo.mProtocol == sipProtocol_udp;
  bool isReq = msgtype == sipMsgType_Request;
  SipTrsRspKind kind = sipTrsRspKind(statuscode);
  switch (mTrsState) {
    case sipTrsStateIdle:
      if (isReq) {
        mSetState(sipTrsStateCalling, uTrue, uFalse);
        if (udp) {
          mSetTimer(sipTrsTimerA, 0);
          mT1DoubleNum = 1;
        }
        mSetTimer(sipTrsTimerB, 0);
      }
      return sipRtn_OK;
    case sipTrsStateCalling:
    case sipTrsStateProceeding: {
      bool calling = mTrsState == sipTrsStateCalling;
      if (isReq) {
        if (method == sipMethod_ACK) {
          mIsProcessACK = uTrue;
          mSetState(sipTrsStateCompleted, uTrue, uFalse);
        } else {
          *isPass = uFalse;
        }
        return sipRtn_OK;
      }
      switch (kind) {
        case sipTrsRspKind_Prov:
          if (calling) {
            mSetState(sipTrsStateProceeding, uTrue, uFalse);
            if (udp) mCancelTimer(sipTrsTimerA);
            mCancelTimer(sipTrsTimerB);
          }
          break;
        case sipTrsRspKind_2xx:
          mSetState(sipTrsStateTerminated, uTrue, uFalse);
          if (calling && udp) mCancelTimer(sipTrsTimerA);
          mIsNormTerm = uTrue;
          if (method == sipMethod_INVITE) m2XXRcvd = uTrue;
          break;
        case sipTrsRspKind_Final:
          if (udp) {
            mSetTimer(sipTrsTimerD, 0);
            if (calling) {
              mCancelTimer(sipTrsTimerA);
              mCancelTimer(sipTrsTimerB);
            }
          }
          mSetState(sipTrsStateCompleted, uTrue, uFalse);
          break;
        case sipTrsRspKind_Other:
          SIP_STK_DEB0(kSrc, "SipTrs::mCtrlINVCli] %s. %d response.no action", calling ? "Calling" : "Proceeding",
                       static_cast<int>(statuscode));
          break;
      }
      return sipRtn_OK;
    }
    case sipTrsStateCompleted:
      if (isReq) {
        if (method == sipMethod_ACK)
          mIsProcessACK = uTrue;
        else
          *isPass = uFalse;
      } else if (kind == sipTrsRspKind_Final) {
        SIP_STK_DEB0(kSrc, "mCtrlINVCli] Retransmission Message");
        if (mIsProcessACK == uTrue) sipTrsResend(this, doRetrans);
        *isPass = uFalse;
      } else {
        SIP_STK_DEB0(kSrc, "SipTrs::mCtrlINVCli] Completed. %d response.no action", static_cast<int>(statuscode));
      }
      return sipRtn_OK;
    case sipTrsStateTerminated:
      if (isReq) {
        sipTrsNoAction("SipTrs::mCtrlINVCli] %d:%s state.%s (statuscode:%d). no action", this, msgtype, statuscode);
        *isPass = uFalse;
      } else if (kind == sipTrsRspKind_2xx) {
        SIP_STK_DEB0(kSrc, "mCtrlINVCli] Retransmission Message");
        if (mIsProcessACK == uTrue && mAckTmrId != 0) sipTrsResend(this, doRetrans);
        *isPass = uFalse;
      }
      return sipRtn_OK;
    default:
      sipTrsNoAction("SipTrs::mCtrlINVCli] %d:%s state.%s (statuscode:%d). no action", this, msgtype, statuscode);
      *isPass = uFalse;
      return sipRtn_OK;
  }
}

SipRtn SipTrs::mCtrlINVSer(SipMsgId, SipMsgType msgtype, SipMethod method, xui32 statuscode, Boolean* isPass,
                           Boolean* doRetrans) {
  *isPass = uTrue;
  bool udp = mTpInfo.mProtocol == sipProtocol_udp;
  bool isReq = msgtype == sipMsgType_Request;
  SipTrsRspKind kind = sipTrsRspKind(statuscode);
  auto restartTimeOut = [&] {
    mCancelTimer(sipTrsTimerServerTimeOut);
    mSetTimer(sipTrsTimerServerTimeOut, SIP_TRS_INV_SERVER_TIMEOUT_MSEC);
  };
  switch (mTrsState) {
    case sipTrsStateIdle:
      if (isReq) {
        mSetState(sipTrsStateProceeding, uTrue, uFalse);
        mSetTimer(sipTrsTimerServerTimeOut, SIP_TRS_INV_SERVER_TIMEOUT_MSEC);
      } else {
        SIP_STK_DEB0(kSrc, "SipTrs::mCtrlINVSer] %d response. no action", static_cast<int>(statuscode));
        *isPass = uFalse;
      }
      return sipRtn_OK;
    case sipTrsStateProceeding:
      if (isReq) {
        restartTimeOut();
        SIP_STK_DEB0(kSrc, "mCtrlINVSer] Retransmission Message");
        if (mEncMsgLen != 0) sipTrsResend(this, doRetrans);
        *isPass = uFalse;
        return sipRtn_OK;
      }
      switch (kind) {
        case sipTrsRspKind_Prov:
          restartTimeOut();
          break;
        case sipTrsRspKind_2xx:
          mCancelTimer(sipTrsTimerServerTimeOut);
          mSetState(sipTrsStateTerminated, uTrue, uFalse);
          mIsNormTerm = uTrue;
          break;
        case sipTrsRspKind_Final:
          mCancelTimer(sipTrsTimerServerTimeOut);
          mSetState(sipTrsStateCompleted, uTrue, uFalse);
          if (udp) {
            mSetTimer(sipTrsTimerG, 0);
            mT1DoubleNum = 1;
          }
          mSetTimer(sipTrsTimerH, 0);
          break;
        case sipTrsRspKind_Other:
          SIP_STK_DEB0(kSrc, "SipTrs::mCtrlINVSer] Proceeding. %d response. no action", static_cast<int>(statuscode));
          *isPass = uFalse;
          break;
      }
      return sipRtn_OK;
    case sipTrsStateCompleted:
      if (isReq && method == sipMethod_ACK) {
        if (udp) {
          mCancelTimer(sipTrsTimerG);
          mSetTimer(sipTrsTimerI, 0);
        }
        mSetState(sipTrsStateConfirmed, uTrue, uFalse);
        mIsProcessACK = uTrue;
      } else if (isReq) {
        SIP_STK_DEB0(kSrc, "mCtrlINVSer] Retransmission Message");
        sipTrsResend(this, doRetrans);
        *isPass = uFalse;
      } else {
        SIP_STK_DEB0(kSrc, "SipTrs::mCtrlINVSer] Completed. %d response.no action", static_cast<int>(statuscode));
        *isPass = uFalse;
      }
      return sipRtn_OK;
    case sipTrsStateTerminated:
      if (isReq && method == sipMethod_ACK && mIsNormTerm == uTrue) {
        struct {
          xui32* mId;
          const char* mFail;
        } stops[] = {{&m2xxTmrId, "SipTrs::mCtrlINVSer] Retransmist Timer bkTTmCancel(%d) Fail(%s)"},
                     {&mNonAckTmrId, "SipTrs::mCtrlINVSer] NonAck Timer bkTTmCancel(%d) Fail(%s)"}};
        for (auto& s : stops) {
          if (*s.mId == 0) continue;
          BkRtn br = bkTTmCancel(*s.mId);
          if (br != bkRtn_SUCCESS) {
            SipRtn rtn = STR_BkRtn2SipRtn(br);
            SIP_STK_MIN(kSrc, s.mFail, static_cast<int>(*s.mId), STR_SipRtn(rtn));
            return rtn;
          }
          *s.mId = 0;
        }
      } else {
        *isPass = uFalse;
      }
      return sipRtn_OK;
    default:
      sipTrsNoAction("SipTrs::mCtrlINVSer] %d:%s state.%s (statuscode:%d). no action", this, msgtype, statuscode);
      *isPass = uFalse;
      return sipRtn_OK;
  }
}

Boolean SipTrs::sATimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerA, "sATimeOut");
  if (t == nullptr) return uFalse;
  if (!t->mIsInviteTrs()) {
    SIP_STK_MIN(kSrc, "SipTrs::sATimeOut] %d transaction is non-INVITE", static_cast<int>(t->mTrsIdx));
    return uFalse;
  }
  if (t->mIsClientTrs != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::sATimeOut] this transaction isn't client");
    return uFalse;
  }
  if (t->mTrsState != sipTrsStateCalling) {
    SIP_STK_DEB0(kSrc, "SipTrs::sATimeOut] TrsId=%d 's state(%d:%s) :no action", static_cast<int>(t->mTrsIdx),
                 static_cast<int>(t->mTrsState), STR_SipTrsState(t->mTrsState));
    return uFalse;
  }
  t->mT1DoubleNum *= 2;
  t->mT1Value = t->mCfg(sipTrsTimerT1) * t->mT1DoubleNum;
  SipTrsEntity* te = t->mTrsEntity;
  xui32 idx = t->mTrsIdx;
  if (t->mSend(0, uTrue, nullptr, nullptr, nullptr, uFalse) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::sATimeOut] mSend(SipMsgId=%d) fail", 0);
    return uFalse;
  }
  if (te->mFindTrs(idx) != t) return uFalse;  // its trace user deleted it
  if (t->mSetTimer(sipTrsTimerA, t->mT1Value) != sipRtn_OK)
    SIP_STK_MIN(kSrc, "SipTrs::sATimeOut] %d mSetTimer(TimerA, value=%d, (startValue=%d)", static_cast<int>(idx),
                static_cast<int>(t->mT1Value), static_cast<int>(t->mCfg(sipTrsTimerA)));
  return uFalse;
}

Boolean SipTrs::sBTimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerB, "sBTimeOut");
  if (t == nullptr) return uFalse;
  if (t->mTrsState != sipTrsStateCalling && t->mTrsState != sipTrsStateProceeding &&
      t->mTrsState != sipTrsStateCompleted) {
    SIP_STK_DEB0(kSrc, "SipTrs::sBTimeOut] TrsId=%d 's state(%d:%s)", static_cast<int>(t->mTrsIdx),
                 static_cast<int>(t->mTrsState), STR_SipTrsState(t->mTrsState));
    return uFalse;
  }
  if (!sipTrsReportAndSurvive(t, sipTrsEventTimeOut)) return uFalse;
  if (t->mSetState(sipTrsStateTerminated, uTrue, uTrue) != sipRtn_OK)
    SIP_STK_MIN(kSrc, "SipTrs::sBTimeOut] %d mSetState(StateTerminated) fail", static_cast<int>(t->mTrsIdx));
  return uFalse;
}

Boolean SipTrs::sDTimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerD, "sDTimeOut");
  if (t == nullptr) return uFalse;
  if (t->mIsClientTrs != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::sDTimeOut] %d  transaction isn't client", static_cast<int>(t->mTrsIdx));
  } else if (!t->mIsInviteTrs()) {
    SIP_STK_MIN(kSrc, "SipTrs::sDTimeOut] %d is Non-INVITE transaction", static_cast<int>(t->mTrsIdx));
  } else if (t->mTrsState != sipTrsStateCompleted) {
    SIP_STK_DEB0(kSrc, "SipTrs::sDTimeOut] %d TrsState(%s) != StateCompleted", static_cast<int>(t->mTrsIdx),
                 STR_SipTrsState(t->mTrsState));
  } else if (t->mSetState(sipTrsStateTerminated, uTrue, uTrue) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::sDTimeOut] %d mSetState(Terminated) fail", static_cast<int>(t->mTrsIdx));
  }
  return uFalse;
}

Boolean SipTrs::sGTimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerG, "sGTimeOut");
  if (t == nullptr) return uFalse;
  int idx = static_cast<int>(t->mTrsIdx);
  if (!t->mIsInviteTrs()) {
    SIP_STK_MIN(kSrc, "SipTrs::sGTimeOut] %d is non-INVITE transaction", idx);
    return uFalse;
  }
  if (t->mIsClientTrs == uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::sGTimeOut] %d is client transaction", idx);
    return uFalse;
  }
  if (t->mTrsState == sipTrsStateConfirmed) return uFalse;
  SipTrsEntity* te = t->mTrsEntity;
  if (t->mSend(0, uTrue, nullptr, nullptr, nullptr, uFalse) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::sGTimeOut] %d mSend(SipMsgId=%d) fail", idx, 0);
    return uFalse;
  }
  if (te->mFindTrs(static_cast<SipTrsId>(idx)) != t) return uFalse;
  t->mT1DoubleNum *= 2;
  xui32 next = t->mCfg(sipTrsTimerT1) * t->mT1DoubleNum;
  xui32 t2 = t->mCfg(sipTrsTimerT2);
  t->mT1Value = next < t2 ? next : t2;
  if (t->mSetTimer(sipTrsTimerG, t->mT1Value) != sipRtn_OK)
    SIP_STK_MIN(kSrc, "SipTrs::sGTimeOut] %d mSetTimer(TimerG) value=%d, startValue=%d", idx,
                static_cast<int>(t->mT1Value), static_cast<int>(t->mCfg(sipTrsTimerG)));
  return uFalse;
}

Boolean SipTrs::sHTimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerH, "sHTimeOut");
  if (t == nullptr) return uFalse;
  int idx = static_cast<int>(t->mTrsIdx);
  if (!t->mIsInviteTrs()) {
    SIP_STK_MIN(kSrc, "SipTrs::sHTimeOut] %d is non-INVITE transaction", idx);
    return uFalse;
  }
  if (t->mIsClientTrs == uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::sHTimeOut] %d is client transaction", idx);
    return uFalse;
  }
  if (t->mTrsState != sipTrsStateCompleted) {
    SIP_STK_DEB0(kSrc, "SipTrs::sHTimeOut] TrsId=%d 's state(%d:%s) no action", idx, static_cast<int>(t->mTrsState),
                 STR_SipTrsState(t->mTrsState));
    return uFalse;
  }
  if (t->mIsProcessACK == uTrue) return uFalse;
  if (!sipTrsReportAndSurvive(t, sipTrsEventNoACK)) {
    SIP_STK_MIN(kSrc, "SipTrs::sHTimeOut] this trObj(%d) is deleted by application", idx);
    return uFalse;
  }
  if (t->mCancelTimer(sipTrsTimerG) != sipRtn_OK)
    SIP_STK_MIN(kSrc, "SipTrs::sHTimeOut] G Timer mCancelTimer(%d) fail", static_cast<int>(t->mTmrId[sipTrsTimerG]));
  if (t->mSetState(sipTrsStateTerminated, uTrue, uTrue) != sipRtn_OK)
    SIP_STK_MIN(kSrc, "SipTrs::sHTimeOut] %d mSetState(Terminated)fail", idx);
  return uFalse;
}

Boolean SipTrs::sITimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerI, "sITimeOut");
  if (t == nullptr) return uFalse;
  int idx = static_cast<int>(t->mTrsIdx);
  if (!t->mIsInviteTrs()) {
    SIP_STK_MIN(kSrc, "SipTrs::sITimeOut] %d is non-INVITE transaction", idx);
  } else if (t->mIsClientTrs == uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::sITimeOut] %d is client transaction", idx);
  } else if (t->mTrsState != sipTrsStateConfirmed) {
    SIP_STK_DEB0(kSrc, "SipTrs::sITimeOut] TrsId=%d 's state(%d:%s) no action.", idx, static_cast<int>(t->mTrsState),
                 STR_SipTrsState(t->mTrsState));
  } else if (t->mSetState(sipTrsStateTerminated, uTrue, uTrue) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::sITimeOut] %d mSetState(Terminated) fail", idx);
  }
  return uFalse;
}
