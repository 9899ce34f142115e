// The sipCall functions that read and change call and dialog data, the
// parameters, the switch-over steps, and the silent and protocol releases.
#include <cstring>

#include "SipCallApi.h"
#include "SipCallBsm.h"
#include "SipCallEntity.h"
#include "SipCallMsg.h"
#include "SipCallTpCheck.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

// Source name that every log call in this file passes first.
const char* const kSrc = "SipCallApi";

// Logs the name of the null pointer argument and always returns sipRtn_BadArg, so each caller can
// end with a single return statement.
SipRtn sNull(const char* name) {
  SIP_CALL_NULL(kSrc, name);
  return sipRtn_BadArg;
}

// The call of callId for a per-call function: sipRtn_BadArg for id 0,
// sipRtn_NotExist (logged) when there is none.
SipRtn sCall(SipCallId callId, SipCallCtx** ppCtx) {
  if (callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return sipRtn_BadArg;
  }
  // *ppCtx is meaningful only when the lookup reports uTrue; on the other paths callers return
  // before reading it.
  if (sipCallFindCtx(callId, ppCtx) == uTrue) return sipRtn_OK;
  SIP_CALL_MIN(kSrc, "FAIL sipCallFindCtx (callId:0x%lx)", static_cast<unsigned long>(callId));
  return sipRtn_NotExist;
}

// The call for a function with one pointer argument p: id 0, then a null
// p, then the lookup.
SipRtn sCallArg(SipCallId callId, const void* p, const char* name, SipCallCtx** ppCtx) {
  // Id 0 is tested inside sCall, after this line. A null p with id 0 is therefore reported as a
  // bad id, not as a null argument; both cases yield sipRtn_BadArg. Example: sCallArg(0, nullptr,
  // ...) skips this branch, and sCall logs the bad id and returns sipRtn_BadArg.
  if (callId != 0 && p == nullptr) return sNull(name);
  return sCall(callId, ppCtx);
}

// The manager for the functions that must not run before it exists.
SipCallEntity* sManager(const char* fn) {
  // Returns null, with a log naming fn, when no manager exists; callers turn that into
  // sipRtn_NotExist.
  SipCallEntity* e = SipCallEntity::sInstance;
  if (e == nullptr) SIP_CALL_MIN(kSrc, "<%s> no call manager", fn);
  return e;
}

// The early states in which per-call parameters and local dialog data may still be changed: Null,
// Trying and Proceeding. Early, Confirmed and every later state are refused through sNotInState.
bool sEarlyState(SipCallState s) {
  return s == sipCallState_Null || s == sipCallState_Trying || s == sipCallState_Proceeding;
}

// Logs the current state and returns sipRtn_BadState for a command the call cannot take in that
// state.
SipRtn sNotInState(const SipCallCtx* c) {
  SIP_CALL_MIN(kSrc, "not supported command in the call state(%s)", STR_SipCallState(c->callState));
  return sipRtn_BadState;
}

// The current dialog's public part; sipRtn_InternalErr (logged) when the
// call has none or it cannot be read.
SipRtn sCurrentDialog(const SipCallCtx* c, SipDlgId* pDlgId, SipDlgInfo* pInfo) {
  const unsigned long id = static_cast<unsigned long>(c->callId);
  *pDlgId = sipCallDetDlgId(c);
  // *pDlgId is written before the checks, so it holds a value even when the function fails; 0
  // means the call has no current dialog.
  if (*pDlgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId", id);
    return sipRtn_InternalErr;
  }
  // Both failures collapse into sipRtn_InternalErr for the caller; the dialog layer's own code is
  // only logged.
  SipRtn rtn = sipDlgGetInfo(*pDlgId, pInfo);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipDlgGetInfo(rtn:%s dlgId:0x%lx)", id, STR_SipRtn(rtn),
                 static_cast<unsigned long>(*pDlgId));
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

// A text of the dialog into a field of the record, with its bit when it is
// not empty.
void sTake(char* dst, size_t dstLen, const char* src, size_t srcLen, xui32 bit, xui32* mask) {
  // strnlen is bounded by srcLen, so an unterminated dialog field is read no further than its
  // size. An empty source leaves dst and the bit untouched, which after the caller's memset means
  // zero and absent.
  if (strnlen(src, srcLen) == 0) return;
  sipCopyText(dst, static_cast<xui32>(dstLen), src, static_cast<xui32>(srcLen));
  *mask |= bit;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameters and the switch-over.

SipRtn sipCallGetCallParm(SipCallParm* pCcParm) {
  // The null argument is checked before the manager, so a null pointer gives sipRtn_BadArg even
  // when no manager exists.
  if (pCcParm == nullptr) return sNull("pCcParm");
  SipCallEntity* e = sManager("sipCallGetCallParm");
  if (e == nullptr) return sipRtn_NotExist;
  *pCcParm = e->mCcParm;
  return sipRtn_OK;
}

SipRtn sipCallSetCallParm(SipCallParm* pCcParm) {
  // Replaces the manager-wide parameters as a whole; the new values are logged before they are
  // stored.
  if (pCcParm == nullptr) return sNull("pCcParm");
  SipCallEntity* e = sManager("sipCallSetCallParm");
  if (e == nullptr) return sipRtn_NotExist;
  SIP_CALL_INFO(kSrc, "%s", STR_SipCallParm(pCcParm));
  e->mCcParm = *pCcParm;
  return sipRtn_OK;
}

// Per-call overload: it copies into the call's own ccParm, and only while the call is in Null,
// Trying or Proceeding. sipCallCheckSessExpires later compares against this copy's mMinSE.
SipRtn sipCallSetCallParm(SipCallId callId, SipCallParm* pCallParm) {
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCallArg(callId, pCallParm, "pCallParm", &c);
  if (rtn != sipRtn_OK) return rtn;
  if (!sEarlyState(c->callState)) return sNotInState(c);
  c->ccParm = *pCallParm;
  return sipRtn_OK;
}

namespace {

// One switch-over step of the manager.
SipRtn sSwitchStep(const char* fn, uint8_t clustId, Boolean (SipCallEntity::*step)(uint8_t)) {
  SIP_CALL_FN(kSrc);
  SipCallEntity* e = sManager(fn);
  if (e == nullptr) return sipRtn_NotExist;
  // Calls the chosen member on the singleton through the pointer-to-member step; uTrue maps to
  // sipRtn_OK and anything else to sipRtn_InternalErr.
  return (e->*step)(clustId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

}  // namespace

// The three switch-over steps share one wrapper. Each differs only in the manager member it runs
// and in the name logged when no manager exists.
SipRtn sipCallLoadData(uint8_t clustId) {
  return sSwitchStep("sipCallLoadData", clustId, &SipCallEntity::mLoadCallData);
}

SipRtn sipCallSyncWithUser(uint8_t clustId) {
  return sSwitchStep("sipCallSyncWithUser", clustId, &SipCallEntity::mSyncWithUser);
}

SipRtn sipCallClearData(uint8_t clustId) {
  return sSwitchStep("sipCallClearData", clustId, &SipCallEntity::mClearAllCalls);
}

// ---------------------------------------------------------------------------
// Releases and messages.

SipRtn sipCallTerm(SipCallId callId) {
  // Removes the call context straight after the lookup, without going through sipCallBSM, so no
  // state change or Terminated event from the dispatcher accompanies it. The removal result is
  // ignored, and a found call always gives sipRtn_OK.
  SIP_CALL_FN(kSrc);
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCall(callId, &c);
  if (rtn != sipRtn_OK) return rtn;
  (void)sipCallRemoveCtx(c, uTrue);
  return sipRtn_OK;
}

SipRtn sipCallSendRelSignal(SipCallId callId) {
  SIP_CALL_FN(kSrc);
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCall(callId, &c);
  if (rtn != sipRtn_OK) return rtn;
  // Protocol release: this function does not remove the context itself; sipCallReleaseProtocol's
  // uTrue or uFalse becomes sipRtn_OK or sipRtn_InternalErr.
  return sipCallReleaseProtocol(c) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

SipRtn sipCallMakeReq(SipCallId callId, SipMethod method, SipMsgId* pMsgId) {
  SIP_CALL_FN(kSrc);
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCallArg(callId, pMsgId, "pMsgId", &c);
  if (rtn != sipRtn_OK) return rtn;
  SipCallEntity* e = SipCallEntity::sInstance;
  // Only a manager of type Message checks the dialog first. A request then needs Call-ID, local
  // URI, remote URI and local tag; if any is empty, no message is built and sipRtn_InternalErr is
  // returned. Other types, or no manager, skip the check.
  if (e != nullptr && e->mMgrType == sipCallMgrType_Message) {
    SipDlgId dlgId = 0;
    SipDlgInfo info;
    if (sCurrentDialog(c, &dlgId, &info) != sipRtn_OK) return sipRtn_InternalErr;
    if (info.mCallID[0] == '\0' || info.mLocalURI[0] == '\0' || info.mRemoteURI[0] == '\0' ||
        info.mLocalTag[0] == '\0') {
      SIP_CALL_MIN(kSrc,
                   "callId:0x%lx) invalid SIP dialog infomation (dlgId:0x%lx CallID(%.*s) LocalURI(%.*s) RemoteURI(%.*s) "
                   "LocalTag(%.*s))",
                   static_cast<unsigned long>(callId), static_cast<unsigned long>(dlgId), SIP_FLD(info.mCallID),
                   SIP_FLD(info.mLocalURI), SIP_FLD(info.mRemoteURI), SIP_FLD(info.mLocalTag));
      return sipRtn_InternalErr;
    }
  }
  return sipCallMsgMakeRequest(c, method, pMsgId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

SipRtn sipCallMakeRsp(SipCallId callId, SipMethod method, xui16 rspCode, SipMsgId* pMsgId) {
  SIP_CALL_FN(kSrc);
  SipCallCtx* c = nullptr;
  // Id 0 is reported first through sCall (sipRtn_BadArg), then a zero rspCode, then a null pMsgId.
  // All of these come before the lookup, so an unknown call is reported only when the arguments
  // are valid.
  if (callId == 0) return sCall(callId, &c);
  if (rspCode == 0) {
    SIP_CALL_DEB2(kSrc, "%s is zero", "rspCode");
    return sipRtn_BadArg;
  }
  if (pMsgId == nullptr) return sNull("pMsgId");
  SipRtn rtn = sCall(callId, &c);
  if (rtn != sipRtn_OK) return rtn;
  return sipCallMsgMakeResponse(c, method, rspCode, pMsgId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

// ---------------------------------------------------------------------------
// Call and dialog data.

SipRtn sipCallGetInfo(SipCallId callId, SipCallInfo* pCallInfo) {
  SIP_CALL_FN(kSrc);
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCallArg(callId, pCallInfo, "pCallInfo", &c);
  if (rtn != sipRtn_OK) return rtn;
  SipDlgId dlgId = 0;
  SipDlgInfo d;
  // A call without a readable current dialog returns before the memset, so pCallInfo is left as
  // the caller gave it.
  if (sCurrentDialog(c, &dlgId, &d) != sipRtn_OK) return sipRtn_InternalErr;
  SipCallInfo& o = *pCallInfo;
  // Zeroing first makes every optional field and bit_mask start empty. Each sTake or test below
  // sets a field and its presence bit only when the dialog has a value.
  memset(&o, 0, sizeof(o));
  o.mCallId = c->callId;
  o.mType = c->callType;
  o.mState = c->callState;
  // A call with more than one dialog counts as multi-dialog, but the texts below still come only
  // from the current dialog.
  o.mIsMultiDialog = c->dlgInfo.mDlgCnt > 1 ? uTrue : uFalse;
  memcpy(o.mCallTime, c->callTime.time, sizeof(o.mCallTime));
  sTake(o.mLocalUri, sizeof(o.mLocalUri), d.mLocalURI, sizeof(d.mLocalURI), SipCallInfo_mLocalUri_present, &o.bit_mask);
  sTake(o.mLocalTag, sizeof(o.mLocalTag), d.mLocalTag, sizeof(d.mLocalTag), SipCallInfo_mLocalTag_present, &o.bit_mask);
  sTake(o.mRemoteUri, sizeof(o.mRemoteUri), d.mRemoteURI, sizeof(d.mRemoteURI), SipCallInfo_mRemoteUri_present,
        &o.bit_mask);
  sTake(o.mRemoteTag, sizeof(o.mRemoteTag), d.mRemoteTag, sizeof(d.mRemoteTag), SipCallInfo_mRemoteTag_present,
        &o.bit_mask);
  sTake(o.mSipCallId, sizeof(o.mSipCallId), d.mCallID, sizeof(d.mCallID), SipCallInfo_mSipCallId_present,
        &o.bit_mask);
  sTake(o.mLocalTarget, sizeof(o.mLocalTarget), d.mLocalTargetURI, sizeof(d.mLocalTargetURI),
        SipCallInfo_mLocalTarget_present, &o.bit_mask);
  sTake(o.mRemoteTarget, sizeof(o.mRemoteTarget), d.mRemoteTargetURI, sizeof(d.mRemoteTargetURI),
        SipCallInfo_mRemoteTarget_present, &o.bit_mask);
  // A CSeq of 0 is taken as absent, so its bit stays clear.
  if (d.mLocalCSeq != 0) {
    o.mLocalSeq = d.mLocalCSeq;
    o.bit_mask |= SipCallInfo_mLocalSeq_present;
  }
  if (d.mRemoteCSeq != 0) {
    o.mRemoteSeq = d.mRemoteCSeq;
    o.bit_mask |= SipCallInfo_mRemoteSeq_present;
  }
  // A next hop whose protocol is not above sipProtocol_unspec is treated as absent.
  if (d.mNextHop.mProtocol > sipProtocol_unspec) {
    o.mNextHop = d.mNextHop;
    o.bit_mask |= SipCallInfo_mNextHop_present;
  }
  if (d.mRouteSetNum > 0) {
    // At most 10 routes are copied. Example: a dialog with 12 routes yields mRouteSetNum 10, and
    // the last two are dropped.
    const xui32 n = d.mRouteSetNum < 10 ? d.mRouteSetNum : 10;
    for (xui32 i = 0; i < n; ++i) {
      sipCopyText(o.mRouteSet[i], sizeof(o.mRouteSet[i]), d.mRouteSet[i], sizeof(d.mRouteSet[i]));
      SIP_CALL_INFO(kSrc, "%d) route[%s]", static_cast<int>(i), o.mRouteSet[i]);
    }
    o.mRouteSetNum = static_cast<uint8_t>(n);
    o.bit_mask |= SipCallInfo_mRouteSet_present;
  }
  // The original Request-URI comes from the call context, not from the dialog.
  sTake(o.mOrigReqUri, sizeof(o.mOrigReqUri), c->origReqUri, sizeof(c->origReqUri), SipCallInfo_mOrigReqUri_present,
        &o.bit_mask);
  // Copied unconditionally with no presence bit, so 0 can mean either absent or zero.
  o.mInitInvCSeq = d.mInitInvCSeq;
  return sipRtn_OK;
}

SipRtn sipCallGetState(SipCallId callId, SipCallState* pCallState) {
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCallArg(callId, pCallState, "pCallState", &c);
  // The output is written only on success.
  if (rtn == sipRtn_OK) *pCallState = c->callState;
  return rtn;
}

SipRtn sipCallGetRelCause(SipCallId callId, SipCallRelCause* pCause, SipCallRelLoc* pLoc) {
  SipCallCtx* c = nullptr;
  // pCause is tested here and pLoc inside sCallArg, both only for a nonzero id; id 0 gives
  // sipRtn_BadArg whichever pointers are null.
  if (callId != 0 && pCause == nullptr) return sNull("pCause");
  SipRtn rtn = sCallArg(callId, pLoc, "pLoc", &c);
  if (rtn != sipRtn_OK) return rtn;
  *pCause = c->relCause;
  *pLoc = c->relLoc;
  return sipRtn_OK;
}

SipRtn sipCallGetNxHop(SipCallId callId, SipTpInfo* pNxHop) {
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCallArg(callId, pNxHop, "pNxHop", &c);
  if (rtn != sipRtn_OK) return rtn;
  SipDlgId dlgId = 0;
  SipDlgInfo d;
  // Only the current dialog's next hop is returned; the call's other dialogs are not consulted.
  if (sCurrentDialog(c, &dlgId, &d) != sipRtn_OK) return sipRtn_InternalErr;
  *pNxHop = d.mNextHop;
  return sipRtn_OK;
}

namespace {

// Hands a checked transport record to every dialog of the call with one of
// the dialog layer's setters. A refusal is logged; with stopOnFailure it
// ends the walk (the dialogs before keep the record) with InternalErr.
SipRtn sEveryDialog(SipCallId callId, SipTpInfo tp, SipCallTpCheck check, SipRtn (*set)(SipDlgId, SipTpInfo),
                    const char* setName, bool stopOnFailure) {
  // The transport record is validated before the call is looked up, so a bad record yields
  // sipRtn_InvalParam even for an unknown call id. Because &tp is passed, whatever the check
  // leaves in this local copy is what every setter receives.
  if (sipCallCheckTpInfo(&tp, check, callId) != uTrue) return sipRtn_InvalParam;
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCall(callId, &c);
  if (rtn != sipRtn_OK) return rtn;
  // sipCallDlgWalkNum decides how many dlgList slots are walked; empty slots (dlgId 0) are skipped
  // without calling the setter.
  const uint8_t n = sipCallDlgWalkNum(c);
  for (uint8_t i = 0; i < n; ++i) {
    const SipDlgId dlgId = c->dlgInfo.dlgList[i].mDlgId;
    // With stopOnFailure false, a refusal is only logged and the walk goes on, so the function
    // still returns sipRtn_OK.
    if (dlgId == 0 || (rtn = set(dlgId, tp)) == sipRtn_OK) continue;
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL %s(rtn:%s dlgId:0x%lx)", static_cast<unsigned long>(callId), setName,
                 STR_SipRtn(rtn), static_cast<unsigned long>(dlgId));
    if (stopOnFailure) return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

}  // namespace

SipRtn sipCallSetNxHop(SipCallId callId, SipTpInfo nxHop) {
  SIP_CALL_FN(kSrc);
  // Next-hop change: a dialog that refuses is logged, the rest are still changed, and the result
  // is sipRtn_OK.
  return sEveryDialog(callId, nxHop, sipCallTpCheck_NxHop, sipDlgChgNextHop, "sipDlgChgNextHop", false);
}

SipRtn sipCallSetTpInfo(SipCallId callId, SipTpInfo tpInfo) {
  SIP_CALL_FN(kSrc);
  // Transport change stops at the first refusing dialog with sipRtn_InternalErr; dialogs earlier
  // in the list keep the new record.
  return sEveryDialog(callId, tpInfo, sipCallTpCheck_TpInfo, sipDlgSetTpInfo, "sipDlgSetTpInfo", true);
}

SipRtn sipCallSetLocalInfo(SipCallId callId, SipCallLocalInfo* pLocalInfo) {
  SIP_CALL_FN(kSrc);
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCallArg(callId, pLocalInfo, "pLocalInfo", &c);
  if (rtn != sipRtn_OK) return rtn;
  // Only terminating calls take local info. An originating call gets sipRtn_Unexpected, even
  // before the state test.
  if (c->callType == sipCallType_Orig) return sipRtn_Unexpected;
  if (!sEarlyState(c->callState)) return sNotInState(c);
  const SipDlgId dlgId = sipCallDetDlgId(c);
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid dlgId", static_cast<unsigned long>(callId));
    return sipRtn_InternalErr;
  }
  // Texts of the caller's record, terminated within their fields.
  char target[sizeof(pLocalInfo->mLocalTarget)];
  char tag[sizeof(pLocalInfo->mLocalTag)];
  sipCopyText(target, sizeof(target), pLocalInfo->mLocalTarget, sizeof(pLocalInfo->mLocalTarget));
  sipCopyText(tag, sizeof(tag), pLocalInfo->mLocalTag, sizeof(pLocalInfo->mLocalTag));
  // Target, tag and sequence are applied in this order. The first refusal returns the dialog
  // layer's code and leaves the earlier ones applied. A present bit with an empty text is skipped
  // without error, while mLocalSeq is set whenever its bit is present, 0 included.
  if ((pLocalInfo->bit_mask & SipCallLocalInfo_mLocalTarget_present) && target[0] != '\0' &&
      (rtn = sipDlgSetLocalTargetURI(dlgId, target)) != sipRtn_OK)
    return rtn;
  if ((pLocalInfo->bit_mask & SipCallLocalInfo_mLocalTag_present) && tag[0] != '\0' &&
      (rtn = sipDlgSetLocalTag(dlgId, tag)) != sipRtn_OK)
    return rtn;
  if ((pLocalInfo->bit_mask & SipCallLocalInfo_mLocalSeq_present) &&
      (rtn = sipDlgSetLocalSeq(dlgId, pLocalInfo->mLocalSeq)) != sipRtn_OK)
    return rtn;
  return sipRtn_OK;
}

SipRtn sipCallIsAcked(SipCallId callId, Boolean* isAcked) {
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCallArg(callId, isAcked, "isAcked", &c);
  // Reports, from the context flag, whether the ACK to the initial INVITE has arrived.
  if (rtn == sipRtn_OK) *isAcked = c->flags.isAck2InitialINVITE ? uTrue : uFalse;
  return rtn;
}

SipRtn sipCallCheckSessTimer(SipCallId callId, Boolean* pIsRunning) {
  SipCallCtx* c = nullptr;
  SipRtn rtn = sCallArg(callId, pIsRunning, "pIsRunning", &c);
  // A nonzero value in the session-expiration slot of the timer table counts as a running timer.
  if (rtn == sipRtn_OK) *pIsRunning = c->timer.tmVal[sipCallTimerId_Sess_expiration_await] != 0 ? uTrue : uFalse;
  return rtn;
}

SipRtn sipCallCheckSessExpires(SipCallId callId, SipMsgId msgId, Boolean* sessIntervalTooBrief) {
  SipCallCtx* c = nullptr;
  // Checks follow the same order as sipCallMakeRsp: bad id, then zero msgId, then null output,
  // then the lookup.
  if (callId == 0) return sCall(callId, &c);
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return sipRtn_BadArg;
  }
  if (sessIntervalTooBrief == nullptr) return sNull("sessIntervalTooBrief");
  SipRtn rtn = sCall(callId, &c);
  if (rtn != sipRtn_OK) return rtn;
  *sessIntervalTooBrief = uFalse;
  SipMsgType type = sipMsgType_Response;
  // Only a request can be judged. A response, or a message whose type cannot be read, gives
  // sipRtn_InvalidMsg, with the output already set to uFalse.
  if (sipMsgGetMsgType(msgId, &type) != sipRtn_OK || type != sipMsgType_Request) return sipRtn_InvalidMsg;
  xui32 secs = 0;
  // A missing or zero Session-Expires value is never too brief. Example: with mMinSE 90, a value
  // of 60 sets uTrue, while 90 or 1800 leave uFalse.
  if (sipCallMsgGetSessionExpires(msgId, &secs) == uTrue && secs != 0 && secs < c->ccParm.mMinSE)
    *sessIntervalTooBrief = uTrue;
  return sipRtn_OK;
}

// The cluster id is the top byte of the call id; for example, 0x0200000000001234 gives 0x02. No
// lookup is made, so an unknown id also yields a value, and id 0 yields 0.
uint8_t sipCallGetClustId(SipCallId callId) { return static_cast<uint8_t>(callId >> 56); }
