// Machinery shared by the four machines: the dispatcher, per-transaction
// timers on the 100 ms wheel, the state change with deferred deletion and
// the event report.
//
// Timers are single-shot; user pointer the transaction index, argument an
// 8-byte copy of the entity pointer, so a timer names its transaction by id
// and finds it again at expiry. At most one timer of each type runs.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "BkUtil.h"
#include "SipMsgApi.h"
#include "SipStkLog.h"
#include "SipTrsPriv.h"
#include "SipUtil.h"

namespace {

// Module tag passed as the source name to every log call in this file.
const char* const kSrc = "SipTrs";

// Maps a timer type to its static expiry handler; a type with no case here gives nullptr, which
// mSetTimer turns into sipRtn_InvalParam, so such a type can never be started.
BkTTmHandle sHandler(SipTrsTimerType t) {
  switch (t) {
    case sipTrsTimerT1:
      return SipTrs::sT1TimeOut;
    case sipTrsTimerT2:
      return SipTrs::sT2TimeOut;
    case sipTrsTimerT4:
      return SipTrs::sT4TimeOut;
    case sipTrsTimerA:
      return SipTrs::sATimeOut;
    case sipTrsTimerB:
      return SipTrs::sBTimeOut;
    case sipTrsTimerC:
      return SipTrs::sCTimeOut;
    case sipTrsTimerD:
      return SipTrs::sDTimeOut;
    case sipTrsTimerE:
      return SipTrs::sETimeOut;
    case sipTrsTimerF:
      return SipTrs::sFTimeOut;
    case sipTrsTimerG:
      return SipTrs::sGTimeOut;
    case sipTrsTimerH:
      return SipTrs::sHTimeOut;
    case sipTrsTimerI:
      return SipTrs::sITimeOut;
    case sipTrsTimerJ:
      return SipTrs::sJTimeOut;
    case sipTrsTimerK:
      return SipTrs::sKTimeOut;
    case sipTrsTimerHoldMsg:
      return SipTrs::sHoldMsgTimeOut;
    case sipTrsTimerServerTimeOut:
      return SipTrs::sServerTimeOut;
    default:
      return nullptr;
  }
}

// The handlers of the four timers nothing starts: they only end.
Boolean sPlainTimeOut(BkTTm* pTtm, SipTrsTimerType type, const char* name) {
  SipTrsEntity* te = nullptr;
  SipTrs* trs = nullptr;
  // Clearing the slot marks the type as not running, so a later mSetTimer of the same type starts
  // a fresh timer instead of returning early.
  if (SipTrs::sGetTimeInfo(pTtm, &te, &trs) != sipRtn_OK) return uFalse;
  trs->mTmrId[type] = 0;
  SIP_STK_DEB0(kSrc, "%s] TrsId=%u, TmrId=%u", name, trs->mTrsIdx, pTtm->mTmID);
  return uFalse;
}

}  // namespace

// ACK counts as INVITE here, matching the dispatcher in mCtrlMsg, so an ACK is driven by the
// INVITE machines.
bool SipTrs::mIsInviteTrs() const {
  return mMsgInfo.mMethod == sipMethod_INVITE || mMsgInfo.mMethod == sipMethod_ACK;
}

// Reads the entity's live table, so a value changed through sipTrsGetCfgTime or sipTrsSetTimeVal
// applies to every timer started after the change.
xui32 SipTrs::mCfg(SipTrsTimerType timer) const { return mTrsEntity->mTrsCfgTime.mValue[timer]; }

// One-shot timer on the 100 ms wheel: the index travels as the user pointer and the entity pointer
// is passed by address with its size, so sGetTimeInfo can rebuild both at expiry.
BkRtn SipTrs::mStartTimer(BkTTmMsec64 msec, BkTTmHandle handle, xui32* pId) {
  SipTrsEntity* te = mTrsEntity;
  return bkTTmSet(msec, 1, handle, reinterpret_cast<void*>(static_cast<uintptr_t>(mTrsIdx)), pId, &te,
                  sizeof(te), TTM_100Msec, 0);
}

// Picks one of the four machines from the message type and direction; on success it stamps
// mUsedTime and sets mIsUsed.
SipRtn SipTrs::mCtrlMsg(SipMsgId msgId, Boolean isRecv, Boolean* isPass, Boolean* doRetrans) {
  if (msgId == 0 || isPass == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrs::mCtrlMsg] Bad argument. SipMsgId=%d)", static_cast<int>(msgId));
    return sipRtn_BadArg;
  }
  SipMethod method = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  SipRtn rtn = sipMsgGetType(msgId, &method, &cls, &code);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::mCtrlMsg] sipMsgGetType() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  // A nonzero status code means a response, e.g. code 180 gives Response and code 0 gives Request.
  SipMsgType type = code != 0 ? sipMsgType_Response : sipMsgType_Request;
  Boolean retrans = uFalse;
  // Client side when a response is received or a request is sent; server side when a request is
  // received or a response is sent.
  bool client = (isRecv == uTrue) == (type == sipMsgType_Response);
  bool invite = method == sipMethod_INVITE || method == sipMethod_ACK;
  if (client) {
    rtn = invite ? mCtrlINVCli(msgId, type, method, code, isPass, &retrans)
                 : mCtrlNonINVCli(msgId, type, method, code, isPass);
  } else {
    rtn = invite ? mCtrlINVSer(msgId, type, method, code, isPass, &retrans)
                 : mCtrlNonINVSer(msgId, type, method, code, isPass, &retrans);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrs::mCtrlMsg] Ctrl%s(SipMsgId=%d) fail", type == sipMsgType_Request ? "Request" : "Response",
                  static_cast<int>(msgId));
      return rtn;
    }
  }
  // doRetrans is optional; callers that pass null still get the machine run.
  if (doRetrans != nullptr) *doRetrans = retrans;
  // Only a successful pass reaches the timestamp, so mUsedTime and mIsUsed reflect the last
  // message the machine accepted.
  if (gettimeofday(&mUsedTime, nullptr) != 0) {
    SIP_STK_MIN(kSrc, "SipTrs::mCtrlMsg] gettimeofday() Fail(%s)", strerror(errno));
    return sipRtn_InternalErr;
  }
  mIsUsed = uTrue;
  return sipRtn_OK;
}

SipRtn SipTrs::mSetTimer(SipTrsTimerType timer, xui32 value) {
  // The range check comes first so sHandler is never asked for type 0 or anything at or beyond
  // sipTrsTimerMax.
  BkTTmHandle handle = timer >= 1 && timer < sipTrsTimerMax ? sHandler(timer) : nullptr;
  if (handle == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrs::mSetTimer] unknown timer type(%d)", static_cast<int>(timer));
    return sipRtn_InvalParam;
  }
  // A running timer is neither restarted nor extended, which keeps at most one timer per type.
  if (mTmrId[timer] != 0) {
    SIP_STK_DEB0(kSrc, "SipTrs::mSetTimer] Already Set(TmrId=%d, %s)", static_cast<int>(mTmrId[timer]),
                 STR_SipTrsTimerType(timer));
    return sipRtn_OK;
  }
  // Zero means use the configured value, e.g. a call with timer B and 0 takes
  // mValue[sipTrsTimerB], 32000 ms by default.
  if (value == 0) value = mCfg(timer);
  xui32 id = 0;
  BkRtn br = mStartTimer(value, handle, &id);
  // Id 0 is also a failure, because 0 in mTmrId means no timer running.
  if (br != bkRtn_SUCCESS || id == 0) {
    SIP_STK_MIN(kSrc, "SipTrs::mSetTimer] bkTTmSet(timerType=%d, val=%lld) fail", static_cast<int>(timer),
                static_cast<long long>(value));
    return sipRtn_InternalErr;
  }
  mTmrId[timer] = id;
  return sipRtn_OK;
}

SipRtn SipTrs::mCancelTimer(SipTrsTimerType timer) {
  if (timer < 1 || timer >= sipTrsTimerMax) {
    SIP_STK_MIN(kSrc, "SipTrs::mCancelTimer] invalid timer(%d)", static_cast<int>(timer));
    return sipRtn_InvalParam;
  }
  // Nothing to do when the type is not running; on a cancel failure the id is kept.
  if (mTmrId[timer] == 0) return sipRtn_OK;
  if (bkTTmCancel(mTmrId[timer]) != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTrs::mCancelTimer] bkTTmCancel (id=%d) fail", static_cast<int>(mTmrId[timer]));
    return sipRtn_InternalErr;
  }
  mTmrId[timer] = 0;
  return sipRtn_OK;
}

// Cancels the retransmission and wait timers that a reliable transport does not need; each failure
// is only logged and the result is always sipRtn_OK.
SipRtn SipTrs::mTimerCancel4TCP() {
  const SipTrsTimerType udpOnly[] = {sipTrsTimerA, sipTrsTimerD, sipTrsTimerG, sipTrsTimerI,
                                     sipTrsTimerE, sipTrsTimerK, sipTrsTimerJ};
  for (SipTrsTimerType t : udpOnly) {
    if (mCancelTimer(t) != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrs::mTimerCancel4TCP] mCancelTimer(%d) fail", static_cast<int>(t));
  }
  return sipRtn_OK;
}

// Stops every timer of the transaction: typed timers with failures only logged, then the 2xx, ACK
// and provisional-retransmission timers, where the first cancel failure is returned and the
// remaining ids stay set.
SipRtn SipTrs::mTerm() {
  for (xui32 t = 1; t < sipTrsTimerMax; ++t) {
    if (mCancelTimer(static_cast<SipTrsTimerType>(t)) != sipRtn_OK)
      SIP_STK_MIN(kSrc, "SipTrs::mTerm] mCancelTimer(%d) fail", static_cast<int>(t));
  }
  for (xui32* id : {&m2xxTmrId, &mNonAckTmrId, &mAckTmrId}) {
    if (*id == 0) continue;
    BkRtn br = bkTTmCancel(*id);
    if (br != bkRtn_SUCCESS) return STR_BkRtn2SipRtn(br);
    *id = 0;
  }
  for (xui32* id : {&mProvRetransTmrId, &mProvRetransTmOutTmrId}) {
    if (*id == 0) continue;
    if (bkTTmCancel(*id) != bkRtn_SUCCESS) return sipRtn_InternalErr;
    *id = 0;
  }
  return sipRtn_OK;
}

SipRtn SipTrs::mSetState(SipTrsState state, Boolean isReport, Boolean isDelete) {
  // Repeating the current state changes nothing and neither checks nor deletes.
  if (state == mTrsState) {
    SIP_STK_DEB0(kSrc, "SipTrs::mSetState] same state(%d)", static_cast<int>(state));
    return sipRtn_OK;
  }
  SIP_STK_DEB0(kSrc, "SipTrs::mSetState] TrsId(%d) State is changed (%d:%s --> %d:%s)", static_cast<int>(mTrsIdx),
               static_cast<int>(mTrsState), STR_SipTrsState(mTrsState), static_cast<int>(state),
               STR_SipTrsState(state));
  mTrsState = state;
  // When reporting, the object must still be the one held under its id; if a callback already
  // removed it, nothing further is done.
  if (isReport == uTrue && mTrsEntity->mFindTrs(mTrsIdx) != this) {
    SIP_STK_MIN(kSrc, "SipTrs::mSetState] this trObj(%d) is deleted by application", static_cast<int>(mTrsIdx));
    return sipRtn_OK;
  }
  // Deferred deletion: only on entering Terminated, when the caller allows it and the transaction
  // was marked by an unforced sipTermTrs.
  if (isDelete == uTrue && state == sipTrsStateTerminated && mDoDelete == uTrue) {
    SipRtn rtn = mTrsEntity->mDeleteTrs(this, uFalse);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrs::mSetState] SipTrsId=%d is terminated. fail", static_cast<int>(mTrsIdx));
      return rtn;
    }
  }
  return sipRtn_OK;
}

SipRtn SipTrs::mRptEvent(SipTrsEvent event) {
  // A transaction marked for deletion no longer reports events to its user.
  if (mDoDelete == uTrue) {
    SIP_STK_DEB0(kSrc, "SipTrs:mRptEvent] Already deleted Transaction");
    return sipRtn_OK;
  }
  SipRtn rtn = mTrsEntity->mEventCallBack(mTrsIdx, mTpInfo, event, mTrsState, 0);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrs::mRptEvent]] mEventCallBack() Fail(%s)", STR_SipRtn(rtn));
  return rtn;
}

// Rebuilds the transaction from a timer: the index from the user pointer, the entity from the
// copied argument bytes, then a lookup in the id table; sipRtn_NotExist when the transaction is
// gone.
SipRtn SipTrs::sGetTimeInfo(BkTTm* pTtm, SipTrsEntity** ppTrsEntity, SipTrs** ppTrs) {
  if (pTtm == nullptr || ppTrsEntity == nullptr || ppTrs == nullptr || pTtm->mArg == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrs::sGetTimeInfo] Bad argument. BkTTm*=%p, SipTrsEntity**=%p, SipTrs**=%p",
                static_cast<void*>(pTtm), static_cast<void*>(ppTrsEntity), static_cast<void*>(ppTrs));
    return sipRtn_BadArg;
  }
  xui32 idx = static_cast<xui32>(reinterpret_cast<uintptr_t>(pTtm->mUserPtr));
  SipTrsEntity* te = nullptr;
  memcpy(&te, pTtm->mArg, sizeof(te));
  SipTrs* trs = nullptr;
  if (te == nullptr || te->mTrsUID == nullptr || te->mTrsUID->mFind(static_cast<xi32>(idx), &trs, nullptr) != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::sGetTimeInfo] SipTrsUID->mFind(SipTrsId:%d) fail(%s)", static_cast<int>(idx),
                errorData.string);
    return sipRtn_NotExist;
  }
  *ppTrsEntity = te;
  *ppTrs = trs;
  return sipRtn_OK;
}

Boolean SipTrs::sT1TimeOut(BkTTm* pTtm) { return sPlainTimeOut(pTtm, sipTrsTimerT1, "sT1TimeOut"); }
Boolean SipTrs::sT2TimeOut(BkTTm* pTtm) { return sPlainTimeOut(pTtm, sipTrsTimerT2, "sT2TimeOut"); }
Boolean SipTrs::sT4TimeOut(BkTTm* pTtm) { return sPlainTimeOut(pTtm, sipTrsTimerT4, "sT4TimeOut"); }
Boolean SipTrs::sCTimeOut(BkTTm* pTtm) { return sPlainTimeOut(pTtm, sipTrsTimerC, "sCTimeOut"); }

// Resends the message the transaction keeps (msgId 0); the send result is ignored and the caller
// is told a retransmission happened.
void sipTrsResend(SipTrs* trs, Boolean* retrans) {
  (void)trs->mSend(0, uTrue, nullptr, nullptr, nullptr, uTrue);
  if (retrans != nullptr) *retrans = uTrue;
}

// fmt must take, in order, the state number, the state name, "Request" or "Response" and the code.
void sipTrsNoAction(const char* fmt, SipTrs* trs, SipMsgType type, xui32 code) {
  SIP_STK_DEB0(kSrc, fmt, static_cast<int>(trs->mTrsState), STR_SipTrsState(trs->mTrsState),
               type == sipMsgType_Request ? "Request" : "Response", static_cast<int>(code));
}

// Common preamble of expiry handlers: clears the slot of the fired type and returns the
// transaction, or null when it no longer exists.
SipTrs* sipTrsExpired(BkTTm* pTtm, SipTrsTimerType type, const char* name) {
  SipTrsEntity* te = nullptr;
  SipTrs* trs = nullptr;
  if (SipTrs::sGetTimeInfo(pTtm, &te, &trs) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::%s] sGetTimeInfo fail", name);
    return nullptr;
  }
  trs->mTmrId[type] = 0;
  return trs;
}

// Entity and index are saved before reporting because the user's event callback may delete trs; a
// false result means trs must not be touched again.
bool sipTrsReportAndSurvive(SipTrs* trs, SipTrsEvent event) {
  SipTrsEntity* te = trs->mTrsEntity;
  xui32 idx = trs->mTrsIdx;
  (void)trs->mRptEvent(event);
  return te->mFindTrs(idx) == trs;
}

// Classes a status code, e.g. 183 gives Prov, 200 gives 2xx, 486 gives Final, and 0 or 700 gives
// Other.
SipTrsRspKind sipTrsRspKind(xui32 code) {
  if (code >= 100 && code <= 199) return sipTrsRspKind_Prov;
  if (code >= 200 && code <= 299) return sipTrsRspKind_2xx;
  if (code >= 300 && code <= 699) return sipTrsRspKind_Final;
  return sipTrsRspKind_Other;
}
