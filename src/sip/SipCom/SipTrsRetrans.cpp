// Timers outside the RFC 3261 machines, each single-shot on the 100 ms
// wheel:
//   provisional retransmission  T1, then doubling without limit (user
//                               pointer: the record)
//   provisional give-up         ProvRetrans (32000): ProvRetransTimeOut
//   2xx retransmission          T1, then doubling up to T2
//   no-ACK                      64 * T1: NoACK
//   ACK wait                    64 * T1 (or mAckTimerValue): a deletion
//                               asked for meanwhile happens at its end
//   server time-out             configured (INVITE: 300000): ServerTimeOut,
//                               then Terminated
// Deleting a transaction stops all of them (SipTrs::mTerm).
#include "BkUtil.h"
#include "SipMsgApi.h"
#include "SipStkLog.h"
#include "SipTrsPriv.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrsEntity";

// A provisional-retransmission timer (user pointer the record, no argument).
BkRtn sProvTimer(SipTrs* trs, BkTTmMsec64 msec, BkTTmHandle handle, xui32* pId) {
  // The record itself is the user pointer, so each callback reads it back from mUserPtr, and the
  // new timer's id is written through pId so that a later cancel can find it.
  return bkTTmSet(msec, 1, handle, trs, pId, nullptr, 0, TTM_100Msec, 0);
}

}  // namespace

// Arms the provisional retransmission chain and its give-up timer as a pair on the transaction
// found by trsId. A zero id returns sipRtn_BadArg and an unknown one sipRtn_NotExist.
SipRtn SipTrsEntity::mSetProvRetrans(SipTrsId trsId) {
  if (trsId == 0) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSetProvRetrans] trsId is NULL");
    return sipRtn_BadArg;
  }
  SipTrs* trs = mFindTrs(trsId);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSetProvRetrans] Transaction(%d) does not exist", static_cast<int>(trsId));
    return sipRtn_NotExist;
  }
  // A running pair is stopped first, so that no pair is ever lost.
  for (xui32* id : {&trs->mProvRetransTmrId, &trs->mProvRetransTmOutTmrId}) {
    if (*id != 0) (void)bkTTmCancel(*id);
    *id = 0;
  }
  // The first retransmission fires after T1; each firing of sipTrsProvRetransFn sets the next one
  // itself.
  BkRtn br = sProvTimer(trs, trs->mCfg(sipTrsTimerT1), sipTrsProvRetransFn, &trs->mProvRetransTmrId);
  if (br != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSetProvRetrans]bkTTmSet() Fail(%s)", bkUtilRtn2Str(br));
    return sipRtn_InternalErr;
  }
  // The give-up timer runs for ProvRetrans from the same moment, independent of how far the
  // doubling has gone.
  br = sProvTimer(trs, trs->mCfg(sipTrsTimerProvRetrans), sipTrsProvRetransTmOutFn, &trs->mProvRetransTmOutTmrId);
  if (br != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSetProvRetrans] bkTTmSet() Fail(%s)", bkUtilRtn2Str(br));
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

// Stops both provisional timers. When neither was running it returns sipRtn_BadState rather than
// OK. Both ids are zeroed only after every running timer was cancelled.
SipRtn SipTrsEntity::mResetProvRetrans(SipTrsId trsId) {
  if (trsId == 0) return sipRtn_BadArg;
  SipTrs* trs = mFindTrs(trsId);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mResetProvRetrans] Transaction(%d) does not exist", static_cast<int>(trsId));
    return sipRtn_NotExist;
  }
  bool any = false;
  for (xui32* id : {&trs->mProvRetransTmrId, &trs->mProvRetransTmOutTmrId}) {
    if (*id == 0) continue;
    any = true;
    if (bkTTmCancel(*id) != bkRtn_SUCCESS) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mResetProvRetrans] bkTTmCancel(%d) Fail(%s)", static_cast<int>(*id), "cancel");
      return sipRtn_InternalErr;
    }
  }
  if (!any) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mResetProvRetrans] Does not retransmit provisional response");
    return sipRtn_BadState;
  }
  trs->mProvRetransTmrId = 0;
  trs->mProvRetransTmOutTmrId = 0;
  return sipRtn_OK;
}

Boolean sipTrsProvRetransFn(BkTTm* pTtm) {
  if (pTtm == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsProvRetransFn] bkTTm is NULL");
    return uFalse;
  }
  SipTrs* trs = static_cast<SipTrs*>(pTtm->mUserPtr);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsProvRetransFn] pTrs is NULL");
    return uFalse;
  }
  // The timer is single-shot and has fired, so its id is cleared before the send.
  trs->mProvRetransTmrId = 0;
  SipTrsEntity* te = trs->mTrsEntity;
  // The entity and index are saved before the send, because the send's trace callback may delete
  // the record.
  xui32 idx = trs->mTrsIdx;
  SipRtn rtn = trs->mSend(0, uTrue, nullptr, nullptr, nullptr, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipTrsProvRetransFn] pTrs->mSend() Fail(%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  if (te->mFindTrs(idx) != trs) return uFalse;  // its trace user deleted it
  // Doubles the interval that just elapsed, with no ceiling. With T1 = 500, sends happen at 500,
  // 1500, 3500, 7500, 15500 and 31500 ms. The give-up at 32000 cancels the interval of 32000 armed
  // at 31500.
  BkRtn br = sProvTimer(trs, 2 * pTtm->mGivenTimeMsec, sipTrsProvRetransFn, &trs->mProvRetransTmrId);
  if (br != bkRtn_SUCCESS) SIP_STK_MIN(kSrc, "sipTrsProvRetransFn] bkTTmSet() Fail(%s)", bkUtilRtn2Str(br));
  return uFalse;
}

// Ends provisional retransmission. It cancels a pending retransmission, then reports
// sipTrsEventProvRetransTimeOut with the current state. The transaction itself is left to the
// callback.
Boolean sipTrsProvRetransTmOutFn(BkTTm* pTtm) {
  if (pTtm == nullptr || pTtm->mUserPtr == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsProvRetransTmOutFn] bkTTm(%p) or pTrs is NULL", static_cast<void*>(pTtm));
    return uFalse;
  }
  SipTrs* trs = static_cast<SipTrs*>(pTtm->mUserPtr);
  trs->mProvRetransTmOutTmrId = 0;
  if (trs->mProvRetransTmrId != 0) {
    BkRtn br = bkTTmCancel(trs->mProvRetransTmrId);
    if (br != bkRtn_SUCCESS) {
      SIP_STK_MIN(kSrc, "sipTrsProvRetransTmOutFn] bkTTmCancel(%d) Fail(%s)", static_cast<int>(trs->mProvRetransTmrId),
                  bkUtilRtn2Str(br));
      return uFalse;
    }
  }
  trs->mProvRetransTmrId = 0;
  SipRtn rtn =
      trs->mTrsEntity->mEventCallBack(trs->mTrsIdx, trs->mTpInfo, sipTrsEventProvRetransTimeOut, trs->mTrsState, 0);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "sipTrsProvRetransTmOutFn] mEventCallBack() Fail(%s)", STR_SipRtn(rtn));
  return uFalse;
}

// Resends the kept 2xx text and re-arms itself with the doubled interval.
Boolean SipTrs::s2xxReSendFn(BkTTm* pTtm) {
  SipTrsEntity* te = nullptr;
  SipTrs* t = nullptr;
  if (sGetTimeInfo(pTtm, &te, &t) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::s2xxReSendFn] sGetTimeInfo fail");
    return uFalse;
  }
  if (t->m2xxTmrId != 0 && bkTTmCancel(t->m2xxTmrId) != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTrs::s2xxReSendFn] Retransmist Timer bkTTmCancel(%d) Fail(%s)", static_cast<int>(t->m2xxTmrId),
                "cancel");
    return uFalse;
  }
  t->m2xxTmrId = 0;
  // Doubling is capped at T2. With T1 = 500 and T2 = 4000, intervals run 500, 1000, 2000, 4000,
  // 4000 and so on until the no-ACK timer stops them.
  BkTTmMsec64 next = 2 * pTtm->mGivenTimeMsec;
  BkTTmMsec64 t2 = t->mCfg(sipTrsTimerT2);
  if (next >= t2) {
    next = t2;
    SIP_STK_DEB0(kSrc, "s2xxReSendFn] Retransmit Timer is reached T2 TimerValue");
  }
  // The next interval is kept on the record because mStartTimer takes it from here after the send.
  t->mT1DoubleVal = next;
  xui32 idx = t->mTrsIdx;
  SipRtn rtn = t->mSend(0, uTrue, nullptr, nullptr, nullptr, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "s2xxReSendFn] mSend() Fail(%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  // A trace callback during the send may have deleted the transaction, so nothing is re-armed on a
  // record that is gone.
  if (te->mFindTrs(idx) != t) return uFalse;
  if (t->mStartTimer(t->mT1DoubleVal, s2xxReSendFn, &t->m2xxTmrId) != bkRtn_SUCCESS)
    SIP_STK_MIN(kSrc, "2xxReSendFn] bkTTmSet() Fail(%s)", "set");
  return uFalse;
}

// At 64 * T1 after a 2xx to INVITE, both the retransmission and this timer are stopped and
// sipTrsEventNoACK is reported. The transaction is not deleted here.
Boolean SipTrs::sNonAckHandleFn(BkTTm* pTtm) {
  SipTrsEntity* te = nullptr;
  SipTrs* t = nullptr;
  if (sGetTimeInfo(pTtm, &te, &t) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::sNonAckHandleFn] sGetTimeInfo fail");
    return uFalse;
  }
  if (t->mNonAckTmrId != 0) {
    SIP_STK_DEB0(kSrc, "SipTrs::sNonAckHandleFn] NonAckTimer Cancel");
    if (bkTTmCancel(t->mNonAckTmrId) != bkRtn_SUCCESS) {
      SIP_STK_MIN(kSrc, "SipTrs::sNonAckHandleFn] NonAck Timer bkTTmCancel(%d) Fail(%s)",
                  static_cast<int>(t->mNonAckTmrId), "cancel");
      return uFalse;
    }
  }
  if (t->m2xxTmrId != 0 && bkTTmCancel(t->m2xxTmrId) != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTrs::sNonAckHandleFn]Retransmit Timer bkTTmCancel(%d) Fail(%s)", static_cast<int>(t->m2xxTmrId),
                "cancel");
    return uFalse;
  }
  t->m2xxTmrId = 0;
  t->mNonAckTmrId = 0;
  SipRtn rtn = te->mEventCallBack(t->mTrsIdx, t->mTpInfo, sipTrsEventNoACK, t->mTrsState, 0);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sNonAckHandleFn] mEventCallBack() Fail(%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  SIP_STK_DEB0(kSrc, "SipTrs::sNonAckHandleFn] no ACK: reported");
  return uFalse;
}

// Ends the wait that follows an ACK to a 2xx. Only when a deletion was requested meanwhile
// (mDoDelete) is the transaction deleted, so a retransmitted 2xx arriving during the wait still
// finds it.
Boolean SipTrs::sAckTimeOut(BkTTm* pTtm) {
  SipTrsEntity* te = nullptr;
  SipTrs* t = nullptr;
  if (sGetTimeInfo(pTtm, &te, &t) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::sAckTimeOut] sGetTimeInfo fail");
    return uFalse;
  }
  SIP_STK_DEB0(kSrc, "SipTrs::sAckTimeOut] TrsId(%d) ACK wait over", static_cast<int>(t->mTrsIdx));
  if (t->mAckTmrId != 0 && bkTTmCancel(t->mAckTmrId) != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "sAckTimeOut] bkTTmCancel() Fail(%s)", "cancel");
    return uFalse;
  }
  t->mAckTmrId = 0;
  if (t->mDoDelete == uTrue) {
    SipRtn rtn = te->mDeleteTrs(t, uFalse);
    if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrs::msAckTimeOut] mDeleteTrs() Fail(%s)", STR_SipRtn(rtn));
  }
  return uFalse;
}

Boolean SipTrs::sServerTimeOut(BkTTm* pTtm) {
  SipTrs* t = sipTrsExpired(pTtm, sipTrsTimerServerTimeOut, "sServerTimeOut");
  if (t == nullptr) return uFalse;
  // The server time-out applies only while the transaction is still Trying or Proceeding; any
  // other state just logs and returns.
  if (t->mTrsState != sipTrsStateTrying && t->mTrsState != sipTrsStateProceeding) {
    SIP_STK_MIN(kSrc, "SipTrs::sServerTimeOut] Invalid TrsState(%s)", STR_SipTrsState(t->mTrsState));
    return uFalse;
  }
  int idx = static_cast<int>(t->mTrsIdx);
  // A false result means the event's handler deleted the transaction, so the record must not be
  // touched again.
  if (!sipTrsReportAndSurvive(t, sipTrsEventServerTimeOut)) {
    SIP_STK_MIN(kSrc, "SipTrs::sServerTimeOut] this trObj(%d) is deleted by application", idx);
    return uFalse;
  }
  if (t->mCancelTimer(sipTrsTimerServerTimeOut) != sipRtn_OK)
    SIP_STK_MIN(kSrc, "SipTrs::sServerTimeOut] ServerTimeOut Timer mCancelTimer(%d) fail",
                static_cast<int>(t->mTmrId[sipTrsTimerServerTimeOut]));
  // After the report the timer is cancelled and the transaction is moved to Terminated.
  if (t->mSetState(sipTrsStateTerminated, uFalse, uTrue) != sipRtn_OK)
    SIP_STK_MIN(kSrc, "SipTrs::sServerTimeOut] %d mSetState(Terminated)  fail", idx);
  return uFalse;
}
