// The binding state machine: one table-driven machine per binding, fed by
// the REGISTER receive path, transaction events, the binding timers and the
// user's commands. Handlers answer the pending REGISTER, start and stop the
// timers, check credentials and leave the upward event and the command's
// result in the event record; the dispatcher delivers them.
//
// States (SipRegBindState) and transitions; "removed" frees the binding:
//
//   from                 event                                 to             upward event
//   Null                 REGISTER, valid expiry                Registering    Registering
//   Null                 REGISTER "*", expiry 0, too brief     removed        - (400/400/423/500
//                        or unreadable                                          sent; procInitialRegi)
//   Registering          AcceptBinding sent                    Registered     - (procAcceptBinding)
//   Registering,         ReqAuth sent                          Challenging    - (procAuthRegi)
//    Challenging
//   Registering,         RejectBinding                         removed        - (procRejectBinding)
//    Challenging,
//    Authenticated
//   Challenging          REGISTER, authCnt > mMaxAuthCnt       removed        MaxAuthCntReached (403)
//   Challenging          REGISTER, digest right                Authenticated  Authenticated
//   Challenging          REGISTER, digest wrong                Challenging    AuthFailed (procAuthRspRegi)
//   Challenging          reg_await expired                     removed        RegisteringCanceled
//   Authenticated        AcceptBinding sent                    Registered     -
//   Registered           REGISTER, refresh                     Registered     Refreshed (procReDeRegi)
//   Registered           REGISTER, re-auth digest wrong        Registered     AuthFailed
//   Registered           REGISTER answering a 401 sent on it   Registered     Authenticated
//                        (procAuthRspRegiInRegistered)
//   Registered           REGISTER, expiry 0 or valid "*"       Deregistered   Deregistered (procDeRegi)
//   Registered           refresh_await expired                 Deregistered   Deregistered
//   any but Null         server transaction time-out           unchanged      ServerTrTimeOut
//   any                  unexpected REGISTER                   unchanged      InvalidReg (procOthers)
//   older binding        the UE's new binding accepted         removed after  Deregistered
//                                                              Deregistered   (dispatcher step 7)
//
// Timers: reg_await runs 5 s from each challenge sent; refresh_await runs
// `expires` seconds from each accept and refresh. authCnt counts challenges
// since the last accept; nonceCnt restarts at 1 with each challenge.
#include "SipRegBsm.h"

#include <sys/time.h>

#include <cstring>

#include "SipEvt.h"
#include "SipMsgApi.h"
#include "SipRegApi.h"
#include "SipRegData.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipRegMsg.h"
#include "SipRegTimer.h"
#include "SipRegTrs.h"
#include "SipRegUtil.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipRegBsm";

// Every handler takes the event record and the binding, and reports back only by changing the
// binding or the record's output fields.
typedef void (*SipRegEvtHandler)(SipRegEvt* evt, SipRegBindCtx* pBinding);
// One table entry: evtId is either a concrete event id or the SIP_REG_EVT_ANY wildcard, which
// matches any event.
struct BindStateTblType {
  xui32 evtId;
  SipRegEvtHandler hdlr;
};
// The longest row holds seven entries. The remaining slots are zero-filled, and the scan never
// reaches them because every row ends with the wildcard.
constexpr int kRowLen = 10;

void procInitialRegi(SipRegEvt* evt, SipRegBindCtx* b);
void procAcceptBinding(SipRegEvt* evt, SipRegBindCtx* b);
void procRejectBinding(SipRegEvt* evt, SipRegBindCtx* b);
void procAuthRegi(SipRegEvt* evt, SipRegBindCtx* b);
void procAuthRspRegi(SipRegEvt* evt, SipRegBindCtx* b);
void procRegAwaitExpired(SipRegEvt* evt, SipRegBindCtx* b);
void procRefreshAwaitExpired(SipRegEvt* evt, SipRegBindCtx* b);
void procReDeRegi(SipRegEvt* evt, SipRegBindCtx* b);
void procRespond(SipRegEvt* evt, SipRegBindCtx* b);
void procSrvTrTimeout(SipRegEvt* evt, SipRegBindCtx* b);
void procOthers(SipRegEvt* evt, SipRegBindCtx* b);

// Rows are indexed by the binding's state value, so their order follows the states named in the
// row comments. Within a row the first matching entry wins, so the wildcard must stay last or it
// would hide the entries after it.
const BindStateTblType g_RegBindStateTbl[sipRegBindState_Max][kRowLen] = {
    // Null
    {{sipEvt_REGISTER, procInitialRegi}, {SIP_REG_EVT_ANY, procOthers}},
    // Registering
    {{sipRegCmdEvt_AcceptBinding, procAcceptBinding},
     {sipRegCmdEvt_ReqAuth, procAuthRegi},
     {sipRegCmdEvt_RejectBinding, procRejectBinding},
     {sipRegCmdEvt_Respond, procRespond},
     {sipEvt_TrsServerTimeOut, procSrvTrTimeout},
     {SIP_REG_EVT_ANY, procOthers}},
    // Challenging
    {{sipEvt_REGISTER, procAuthRspRegi},
     {sipRegCmdEvt_RejectBinding, procRejectBinding},
     {sipRegTimerEvt_Reg_await_expired, procRegAwaitExpired},
     {sipRegCmdEvt_Respond, procRespond},
     {sipEvt_TrsServerTimeOut, procSrvTrTimeout},
     {sipRegCmdEvt_ReqAuth, procAuthRegi},
     {SIP_REG_EVT_ANY, procOthers}},
    // Authenticated
    {{sipRegCmdEvt_AcceptBinding, procAcceptBinding},
     {sipRegCmdEvt_RejectBinding, procRejectBinding},
     {sipRegCmdEvt_Respond, procRespond},
     {sipEvt_TrsServerTimeOut, procSrvTrTimeout},
     {SIP_REG_EVT_ANY, procOthers}},
    // Registered
    {{sipEvt_REGISTER, procReDeRegi},
     {sipRegTimerEvt_Refresh_await_expired, procRefreshAwaitExpired},
     {sipRegCmdEvt_Respond, procRespond},
     {sipEvt_TrsServerTimeOut, procSrvTrTimeout},
     {sipRegCmdEvt_AcceptBinding, procAcceptBinding},
     {SIP_REG_EVT_ANY, procOthers}},
    // Deregistered
    {{sipRegCmdEvt_Respond, procRespond}, {sipEvt_TrsServerTimeOut, procSrvTrTimeout}, {SIP_REG_EVT_ANY, procOthers}},
};

// The top byte of an event id selects its family. For example, 0x11000005 counts as a command here
// and 0x12000005 does not.
bool sIsCommand(xui32 evtId) { return (evtId & 0xFF000000u) == 0x11000000u; }
// For events in either family, the dispatcher passes no message, transport info or encoded text
// upward.
bool sIsInternal(xui32 evtId) {
  const xui32 family = evtId & 0xFF000000u;
  return family == 0x11000000u || family == 0x12000000u;
}

// The log line is written before the assignment, so it still reads the old state.
void sSetState(SipRegBindCtx* b, SipRegBindState to) {
  SIP_REG_DEB1(kSrc, "bindId:0x%lx) binding state changed(%s --> %s)", b->bindId, STR_SipRegBindState(b->bindState),
               STR_SipRegBindState(to));
  b->bindState = to;
}

void sSetDeRegRsn(SipRegBindCtx* b, SipRegDeRegRsn rsn) {
  b->deRegRsn = rsn;
  SIP_REG_DEB1(kSrc, "bindId:0x%lx) deregistration reason(%s)", b->bindId, STR_SipRegDeRegRsn(rsn));
}

// The id is saved first because removal can clear bindId, and the failure log still needs it. A
// handler calling this removes the binding at once; there is no deferred removal and no upward
// event.
void sRemove(SipRegBindCtx* b) {
  const SipRegBindId id = b->bindId;
  if (sipRegRemoveBindCtx(b, uTrue) != uTrue) SIP_REG_MIN(kSrc, "FAIL sipRegRemoveBindCtx(bindId:0x%lx)", id);
}

// Sends a message on the pending transaction; reqTrsId is spent either way.
Boolean sipRegBindSend(SipRegBindCtx* b, SipMsgId msgId) {
  if (b->bindId == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  if (b->reqTrsId == 0) {
    SIP_REG_MIN(kSrc, "SipTrsId is invalid");
    return uFalse;
  }
  if (msgId == 0) {
    SIP_REG_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  // The id is kept only for the failure log, since reqTrsId is cleared before that log runs.
  const SipTrsId trsId = b->reqTrsId;
  const Boolean ok = sipRegTrsSend(trsId, msgId);
  // Clearing the id happens whatever the send returned. A later Respond on this binding then finds
  // no transaction and gets BadState, instead of a second answer on the same transaction.
  b->reqTrsId = 0;
  if (ok != uTrue) SIP_REG_MIN(kSrc, "FAIL sipRegTrsSend(bindId:0x%lx trsId:0x%lx msgId:0x%lx)", b->bindId, trsId, msgId);
  return ok;
}

// Answers the pending REGISTER with a built error response.
void sipRegBindSendErrResponse(SipRegBindCtx* b, xui16 rspCode) {
  // With a bindId of 0 this returns and leaves reqTrsId untouched. Otherwise reqTrsId is cleared
  // after the attempt, whether or not the send succeeded.
  if (b->bindId == 0) {
    SIP_REG_MIN(kSrc, "FAIL sipRegBindSendErrResponse(bindId:0x%lx trsId:0x%lx rspCode:%d)", b->bindId, b->reqTrsId,
                rspCode);
    return;
  }
  if (sipRegTrsSendResponse(b->reqTrsId, rspCode) != uTrue)
    SIP_REG_MIN(kSrc, "FAIL sipRegTrsSendResponse(bindId:0x%lx reqTrsId:0x%lx rspCode:%d)", b->bindId, b->reqTrsId,
                rspCode);
  b->reqTrsId = 0;
}

// The response of a command: the user's prepared message, or one built here
// (*pBuilt tells; a built one is the handler's to delete on failure).
Boolean sCommandResponse(SipRegEvt* evt, SipRegBindCtx* b, xui16 code, SipMsgId* pMsg, bool* pBuilt) {
  *pBuilt = false;
  // A prepared message always takes precedence, and `code` is then ignored. *pBuilt stays false,
  // so callers never delete the user's message when sending fails.
  if (evt->msgId != 0) {
    *pMsg = evt->msgId;
    return uTrue;
  }
  // When building fails, this returns uFalse with *pBuilt false and *pMsg unchanged.
  if (sipRegMakeResponse(b, code, pMsg) != uTrue) return uFalse;
  *pBuilt = true;
  return uTrue;
}

// Callers map these outcomes to responses. Unreadable becomes 500 on a first REGISTER and 400 on a
// Registered binding. TooBrief becomes 423. Dereg becomes 400 on a first REGISTER and
// de-registration on a Registered one.
enum Expiry { kExpUnreadable, kExpDereg, kExpTooBrief, kExpOk };

// The expiry decision of a REGISTER. A request that names none takes the
// default, checked against the minimum only when checkNone.
Expiry sDecideExpiry(SipRegBindCtx* b, SipMsgId msgId, bool checkNone, xui32* pValue) {
  // asked stays negative when the request names no expiry, which sends it to the default branch
  // below.
  int asked = -1;
  if (sipRegDetermineExpires(msgId, &asked) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegDetermineExpiers(bindId:0x%lx msgId:0x%lx)", b->bindId, msgId);
    return kExpUnreadable;
  }
  SIP_REG_DEB3(kSrc, "bindId:0x%lx) expires val(%d)", b->bindId, asked);
  xui32 value;
  // For example, with a default of 300 and a minimum of 600, a first REGISTER (checkNone false)
  // takes 300. The same request on a Registered binding (checkNone true) yields TooBrief.
  if (asked < 0) {
    value = b->defaultRegiExpires;
    if (checkNone && value < b->minRegiExpires) return kExpTooBrief;
  } else if (asked == 0) {
    *pValue = 0;
    return kExpDereg;
  } else if (static_cast<xui32>(asked) < b->minRegiExpires) {
    return kExpTooBrief;
  } else if (SipRegEntity::sInstance->mRcParm.mApplyExpiresOfUE == uTrue) {
    value = static_cast<xui32>(asked) < b->maxRegiExpires ? static_cast<xui32>(asked) : b->maxRegiExpires;
  } else {
    value = b->defaultRegiExpires;
  }
  SIP_REG_DEB3(kSrc, "bindId:0x%lx) a determined expires val(%d)", b->bindId, static_cast<int>(value));
  *pValue = value;
  return kExpOk;
}

// Only the seconds move, and microseconds are kept. For example, {1000 s, 250000 us} plus 3600
// becomes {4600 s, 250000 us}.
void sAddSeconds(struct timeval* out, const struct timeval& from, xui32 seconds) {
  *out = from;
  out->tv_sec += seconds;
}

// ---------------------------------------------------------------------------
// Handlers.

void procInitialRegi(SipRegEvt* evt, SipRegBindCtx* b) {
  // Without a message this returns without responding, changing state or removing anything, so the
  // binding stays Null.
  if (evt->msgId == 0) {
    SIP_REG_MIN(kSrc, "SipMsgId is invalid");
    return;
  }
  // A "*" Contact is refused before the expiry is examined. bindEvt is never set on these refusal
  // paths, so nothing goes upward.
  if (sipRegIsStarContact(evt->msgId) == uTrue) {
    SIP_REG_MIN(kSrc, "invalid request(initial registration with star contact)");
    sipRegBindSendErrResponse(b, 400);
    sRemove(b);
    return;
  }
  xui32 value = 0;
  // Passing false means a request that names no expiry gets the default even when it is below the
  // minimum.
  switch (sDecideExpiry(b, evt->msgId, false, &value)) {
    case kExpUnreadable:
      sipRegBindSendErrResponse(b, 500);
      sRemove(b);
      return;
    case kExpDereg:
      SIP_REG_MIN(kSrc, "invalid registration request - expires is zero. (bindId:0x%lx)", b->bindId);
      sipRegBindSendErrResponse(b, 400);
      sRemove(b);
      return;
    case kExpTooBrief:
      sipRegBindSendErrResponse(b, 423);
      sRemove(b);
      return;
    case kExpOk:
      break;
  }
  // The stored expiry is what procAcceptBinding later uses for the refresh timer and for
  // expireTime.
  b->expires = value;
  sSetState(b, sipRegBindState_Registering);
  evt->bindEvt = sipRegBindEvt_Registering;
}

void procAcceptBinding(SipRegEvt* evt, SipRegBindCtx* b) {
  // An accept needs either a prepared message or rspCode 200. For example, msgId 0 with rspCode 0
  // gets InvalParam, and nothing is sent or changed.
  if (evt->msgId == 0 && evt->rspCode != 200) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid rspCode:%d)", b->bindId, evt->rspCode);
    evt->rslt = sipRtn_InvalParam;
    return;
  }
  // Local copies of aor and prid serve the failure logs and the prid hash calls below.
  char aor[SIP_REG_URI_LEN], prid[SIP_REG_URI_LEN];
  sipCopyField(aor, b->aor);
  sipCopyField(prid, b->prid);
  // This is read before anything changes. An accept on a binding already Registered skips the prid
  // insert, keeps its hash entries if sending fails, and counts expireTime from lastRegiTime.
  const bool wasRegistered = b->bindState == sipRegBindState_Registered;
  // The AoR entries go in before the 200 is sent, so a failed insert leaves the REGISTER
  // unanswered. The transaction stays pending for another command.
  if (sipRegInsertAorsInHash(b, uFalse) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegInsertAorsInHash(bindId:0x%lx aor:%s clustId:%d)", b->bindId, aor, b->clustId);
    evt->rslt = sipRtn_DbErr;
    return;
  }
  // When the prid insert fails, the AoR entries added just above are taken out again. The result
  // then reads as DbErr.
  if (b->flags.usePrid && !wasRegistered && sipRegInsertPridHash(b->bindId, prid, b->clustId) != uTrue) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegInsertPridHash(prid:%s clustId:%d)", b->bindId, prid, b->clustId);
    if (sipRegDeleteAorsInHash(b, uFalse) != uTrue)
      SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegDeleteAorsInHash(aor:%s)", b->bindId, aor);
    evt->rslt = sipRtn_DbErr;
    return;
  }
  SipMsgId rsp = 0;
  bool built = false;
  bool failed = false;
  if (sCommandResponse(evt, b, 200, &rsp, &built) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegMakeResponse(bindId:0x%lx rspCode:200)", b->bindId);
    evt->rslt = sipRtn_InternalErr;
    failed = true;
  } else {
    const SipTrsId trsId = b->reqTrsId;
    if (sipRegBindSend(b, rsp) != uTrue) {
      SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegBindSend(trsId:0x%lx msgId:0x%lx)", b->bindId, trsId, rsp);
      if (built) sipMsgDelete(rsp);
      evt->rslt = sipRtn_TransportFail;
      failed = true;
    }
  }
  if (failed) {
    // A binding that is not yet in force drops the entries made above.
    if (!wasRegistered) {
      sipRegDeleteAorsInHash(b, uFalse);
      if (b->flags.usePrid && sipRegDeletePridHash(b->bindId, prid, b->clustId) != uTrue)
        SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegDeletePridHash(prid:%s)", b->bindId, prid);
    }
    return;
  }
  evt->rslt = sipRtn_OK;
  // The older binding id is handed to the dispatcher only on success. The dispatcher retires that
  // binding after the upward event.
  if (b->replaceBindId != 0) evt->replaceBindId = b->replaceBindId;
  // Resetting authCnt makes the maximum-attempt check count only challenges made after this
  // accept.
  b->authCnt = 0;
  // For example, an initRegiTime of 1000 s with expires 3600 gives an expireTime of 4600 s.
  sAddSeconds(&b->timeInfo.expireTime, wasRegistered ? b->timeInfo.lastRegiTime : b->timeInfo.initRegiTime,
              b->expires);
  if (b->expires != 0) sipRegSetTimer(b, sipRegTimerId_refresh_await, b->expires);
  sSetState(b, sipRegBindState_Registered);
}

// The result is always OK and removal is always requested, even when no response could be built or
// sent. bindEvt stays Unknown, so the dispatcher removes the binding without an upward event.
void procRejectBinding(SipRegEvt* evt, SipRegBindCtx* b) {
  evt->rslt = sipRtn_OK;
  // With no pending transaction, nothing is sent and the binding is only removed.
  if (b->reqTrsId != 0) {
    if (evt->msgId == 0 && evt->rspCode == 0)
      SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid rspCode:%d)", b->bindId, evt->rspCode);
    SipMsgId rsp = 0;
    bool built = false;
    if (sCommandResponse(evt, b, evt->rspCode, &rsp, &built) != uTrue) {
      SIP_REG_MIN(kSrc, "FAIL sipRegMakeResponse(bindId:0x%lx rspCode:%d)", b->bindId, evt->rspCode);
    } else {
      const SipTrsId trsId = b->reqTrsId;
      if (sipRegBindSend(b, rsp) != uTrue) {
        SIP_REG_MIN(kSrc, "FAIL sipRegBindSend(bindId:0x%lx trsId:0x%lx rspMsgId:0x%lx)", b->bindId, trsId, rsp);
        if (built) sipMsgDelete(rsp);
      }
    }
  }
  evt->removeBind = uTrue;
}

void procAuthRegi(SipRegEvt* evt, SipRegBindCtx* b) {
  SipMsgId rsp = 0;
  bool built = false;
  // Any failure here leaves the state and counters unchanged, and the result tells the user the
  // challenge did not go out.
  if (sCommandResponse(evt, b, 401, &rsp, &built) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegMakeResponse(bindId:0x%lx rspCode:401)", b->bindId);
    evt->rslt = sipRtn_InternalErr;
    return;
  }
  const SipTrsId trsId = b->reqTrsId;
  if (sipRegBindSend(b, rsp) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegBindSend(bindId:0x%lx trsId:0x%lx rspMsgId:0x%lx)", b->bindId, trsId, rsp);
    if (built) sipMsgDelete(rsp);
    evt->rslt = sipRtn_TransportFail;
    return;
  }
  evt->rslt = sipRtn_OK;
  // The counters change only once the 401 has been sent. checkDigestRsp then raises nonceCnt with
  // each correct answer.
  b->nonceCnt = 1;
  ++b->authCnt;
  // This is also reached by ReqAuth while already Challenging, which sets the timer again for the
  // new challenge.
  sipRegSetTimer(b, sipRegTimerId_reg_await, 5);
  sSetState(b, sipRegBindState_Challenging);
}

void procAuthRspRegi(SipRegEvt* evt, SipRegBindCtx* b) {
  // The timer stops before either outcome. After AuthFailed the binding waits in Challenging with
  // no timer until the user's next command.
  sipRegCancelTimer(b, sipRegTimerId_reg_await);
  // The check uses a strict greater-than. With mMaxAuthCnt 3, answers to challenges 1 to 3 are
  // checked, and the answer after a 4th challenge (authCnt 4) gets 403.
  if (b->authCnt > SipRegEntity::sInstance->mRcParm.mMaxAuthCnt) {
    // The 403 goes out here, but removal waits until MaxAuthCntReached has gone upward.
    sipRegBindSendErrResponse(b, 403);
    evt->bindEvt = sipRegBindEvt_MaxAuthCntReached;
    evt->removeBind = uTrue;
    return;
  }
  // isAuthed is what later makes procReDeRegi check digests on refreshes when mAuthReRegi is set.
  if (checkDigestRsp(b, evt->msgId) == uTrue) {
    b->flags.isAuthed = 1;
    sSetState(b, sipRegBindState_Authenticated);
    evt->bindEvt = sipRegBindEvt_Authenticated;
  } else {
    // No response is sent, so the REGISTER stays pending for the user's ReqAuth, Respond or
    // RejectBinding.
    evt->bindEvt = sipRegBindEvt_AuthFailed;
  }
}

// The binding argument is unused. Removal happens in the dispatcher after RegisteringCanceled goes
// upward.
void procRegAwaitExpired(SipRegEvt* evt, SipRegBindCtx*) {
  evt->bindEvt = sipRegBindEvt_RegisteringCanceled;
  evt->removeBind = uTrue;
}

// The binding is kept, not removed. In Deregistered only Respond and transaction time-outs have
// their own handlers.
void procRefreshAwaitExpired(SipRegEvt* evt, SipRegBindCtx* b) {
  sSetState(b, sipRegBindState_Deregistered);
  sSetDeRegRsn(b, sipRegDeRegRsn_Refresh_timer_expired);
  evt->bindEvt = sipRegBindEvt_Deregistered;
}

// No response is sent here. The REGISTER stays pending for the user's Respond, which the
// Deregistered row accepts.
void procDeRegi(SipRegEvt* evt, SipRegBindCtx* b) {
  sipRegCancelTimer(b, sipRegTimerId_refresh_await);
  b->flags.isDeregistering = 1;
  sSetState(b, sipRegBindState_Deregistered);
  sSetDeRegRsn(b, sipRegDeRegRsn_UE_deregistration);
  evt->bindEvt = sipRegBindEvt_Deregistered;
}

// The refresh is not answered here. lastRegiTime moves to now, so a later AcceptBinding on this
// Registered binding counts expireTime from this moment.
void procReRegi(SipRegEvt* evt, SipRegBindCtx* b, xui32 value) {
  b->expires = value;
  sipRegCancelTimer(b, sipRegTimerId_refresh_await);
  struct timeval now;
  gettimeofday(&now, nullptr);
  b->timeInfo.lastRegiTime = now;
  sAddSeconds(&b->timeInfo.expireTime, now, value);
  // A value of 0 leaves no refresh timer running.
  if (value != 0) sipRegSetTimer(b, sipRegTimerId_refresh_await, value);
  evt->bindEvt = sipRegBindEvt_Refreshed;
}

// The expiry decision of a REGISTER on a Registered binding: an unreadable
// Contact is answered 400, a too brief expiry 423 (the binding and a running
// challenge stay as they are), 0 de-registers. true with *pValue when the
// request goes on.
bool sRegisteredExpiry(SipRegEvt* evt, SipRegBindCtx* b, xui32* pValue) {
  // Passing true means a refresh naming no expiry is refused when the default is below the
  // minimum.
  switch (sDecideExpiry(b, evt->msgId, true, pValue)) {
    case kExpUnreadable:
      sipRegBindSendErrResponse(b, 400);
      return false;
    case kExpDereg:
      // Clearing the challenge flag stops later REGISTERs from taking the digest-answer path after
      // de-registration.
      b->flags.isChallengingInRegistered = 0;
      b->expires = 0;
      procDeRegi(evt, b);
      return false;
    case kExpTooBrief:
      sipRegBindSendErrResponse(b, 423);
      return false;
    case kExpOk:
      break;
  }
  return true;
}

void procAuthRspRegiInRegistered(SipRegEvt* evt, SipRegBindCtx* b) {
  // A wrong answer ends the in-Registered challenge, so the next REGISTER goes through the
  // ordinary refresh checks.
  if (checkDigestRsp(b, evt->msgId) != uTrue) {
    b->flags.isChallengingInRegistered = 0;
    evt->bindEvt = sipRegBindEvt_AuthFailed;
    return;
  }
  xui32 value = 0;
  if (!sRegisteredExpiry(evt, b, &value)) return;
  b->flags.isChallengingInRegistered = 0;
  // Only the expiry is stored. Timers and expireTime stay as they are until a later AcceptBinding
  // sets them.
  b->expires = value;
  evt->bindEvt = sipRegBindEvt_Authenticated;
}

// The order matters. An answer to a 401 sent in Registered is handled first, then the optional
// re-authentication, then "*", then the expiry.
void procReDeRegi(SipRegEvt* evt, SipRegBindCtx* b) {
  if (b->flags.isChallengingInRegistered) {
    procAuthRspRegiInRegistered(evt, b);
    return;
  }
  // The digest is checked only for bindings that authenticated before and only when mAuthReRegi is
  // set. A wrong answer raises AuthFailed without sending any response.
  if (SipRegEntity::sInstance->mRcParm.mAuthReRegi == uTrue && b->flags.isAuthed &&
      checkDigestRsp(b, evt->msgId) != uTrue) {
    evt->bindEvt = sipRegBindEvt_AuthFailed;
    return;
  }
  if (sipRegIsStarContact(evt->msgId) == uTrue) {
    xui32 cnt = 0;
    // A "*" next to another Contact value gets 400. When the count cannot be read, the request
    // goes on to the Expires checks.
    if (sipMsgGetValueCount(evt->msgId, sipMsgPDU_Contact, &cnt) == sipRtn_OK && cnt >= 2) {
      SIP_REG_MIN(kSrc, "bindId:0x%lx) additional Contact exist", b->bindId);
      sipRegBindSendErrResponse(b, 400);
      return;
    }
    Boolean present = uFalse;
    // A "*" request needs an explicit Expires of 0. For example, "*" with Expires 3600, or with no
    // Expires header, gets 400.
    const int hdr = sipRegExpiresHeader(evt->msgId, &present);
    if (present != uTrue) {
      SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid request (no Expires)", b->bindId);
      sipRegBindSendErrResponse(b, 400);
      return;
    }
    if (hdr != 0) {
      SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid request (Expires(%d) is not zero)", b->bindId, hdr);
      sipRegBindSendErrResponse(b, 400);
      return;
    }
    b->expires = 0;
    procDeRegi(evt, b);
    return;
  }
  xui32 value = 0;
  if (sRegisteredExpiry(evt, b, &value)) procReRegi(evt, b, value);
}

void procRespond(SipRegEvt* evt, SipRegBindCtx* b) {
  if (b->reqTrsId == 0) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) no trs in progress", b->bindId);
    evt->rslt = sipRtn_BadState;
    return;
  }
  SipMsgId rsp = 0;
  bool built = false;
  // A Respond needs a prepared message or a nonzero code, and no default code is filled in.
  if (evt->msgId == 0 && evt->rspCode == 0) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid rspCode:%d)", b->bindId, evt->rspCode);
    evt->rslt = sipRtn_BadArg;
    return;
  }
  if (sCommandResponse(evt, b, evt->rspCode, &rsp, &built) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegMakeResponse(bindId:0x%lx rspCode:%d)", b->bindId, evt->rspCode);
    evt->rslt = sipRtn_InternalErr;
    return;
  }
  bool challenge = false;
  // The response's status code is read only in Registered. A 401 sent there marks a challenge, so
  // the next REGISTER is taken as its answer.
  if (b->bindState == sipRegBindState_Registered) {
    xui16 code = 0;
    if (sipMsgGetType(rsp, nullptr, nullptr, &code) != sipRtn_OK) {
      if (built) sipMsgDelete(rsp);
      evt->rslt = sipRtn_InternalErr;
      return;
    }
    challenge = code == 401;
  }
  const SipTrsId trsId = b->reqTrsId;
  if (sipRegBindSend(b, rsp) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegBindSend(bindId:0x%lx trsId:0x%lx msgId:0x%lx)", b->bindId, trsId, rsp);
    if (built) sipMsgDelete(rsp);
    evt->rslt = sipRtn_TransportFail;
    return;
  }
  // The flag is set only after the 401 has actually been sent. Respond changes no state in any
  // row.
  if (challenge) b->flags.isChallengingInRegistered = 1;
  evt->rslt = sipRtn_OK;
}

// State, timers and the binding are left as they are; only the upward event reports the time-out.
void procSrvTrTimeout(SipRegEvt* evt, SipRegBindCtx* b) {
  SIP_REG_MIN(kSrc, "bindId:0x%lx) SIP server transaction timeout occurred! (trsId:0x%lx state:%s)", b->bindId,
              evt->trsId, STR_SipRegBindState(b->bindState));
  evt->bindEvt = sipRegBindEvt_ServerTrTimeOut;
}

void procOthers(SipRegEvt* evt, SipRegBindCtx* b) {
  SIP_REG_DEB0(kSrc, "unexpected case (bindId:0x%lx event:%s state:%s)", b->bindId, STR_SipRegEvt(evt->evtId),
               STR_SipRegBindState(b->bindState));
  // An unexpected REGISTER is not answered here and its transaction stays pending. Any event that
  // is neither a REGISTER nor a command passes without effect.
  if (evt->evtId == sipEvt_REGISTER)
    evt->bindEvt = sipRegBindEvt_InvalidReg;
  else if (sIsCommand(evt->evtId))
    evt->rslt = sipRtn_Unexpected;
}

// Without an entity or a registered handler the event is simply dropped.
void sUpward(SipRegBindId id, SipRegBindEvt bindEvt, SipMsgId msgId, SipTpInfo* pTpInfo, char* pEncMsg,
             xui32 encMsgLen) {
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent != nullptr && ent->mRegEvtHandler != nullptr)
    ent->mRegEvtHandler(id, bindEvt, msgId, pTpInfo, pEncMsg, encMsgLen);
}

}  // namespace

void sipRegBindBSM(SipRegEvt* evt, SipRegBindCtx* pBinding) {
  if (evt == nullptr || pBinding == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", evt == nullptr ? "evt" : "pBinding");
    return;
  }
  const SipRegBindId id = pBinding->bindId;
  // A binding with id 0 gets BadArg before any table lookup, so no handler runs.
  if (id == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    evt->rslt = sipRtn_BadArg;
    return;
  }
  // The starting state is kept both to select the row and to log a change after the handler.
  const SipRegBindState from = pBinding->bindState;
  SIP_REG_DEB0(kSrc, "bindId:0x%lx) %s event occurred at '%s'", id, STR_SipRegEvt(evt->evtId),
               STR_SipRegBindState(from));
  // A state the table has no row for (a row written by another process)
  // takes the wildcard's answer.
  if (from >= sipRegBindState_Max) {
    procOthers(evt, pBinding);
  } else {
    for (const BindStateTblType& e : g_RegBindStateTbl[from]) {
      if (e.evtId != SIP_REG_EVT_ANY && e.evtId != evt->evtId) continue;
      // An entry with a null handler ends the scan with no action.
      if (e.hdlr != nullptr) e.hdlr(evt, pBinding);
      break;
    }
  }
  // A handler that removed the binding directly (through sRemove) leaves bindId 0. The event ends
  // here with no upward event and no replacement step.
  if (pBinding->bindId == 0) {
    SIP_REG_DEB0(kSrc, "bindId:0x%lx) binding context removed", id);
    return;
  }
  if (pBinding->bindState != from)
    SIP_REG_DEB0(kSrc, "bindId:0x%lx) Binding state changed ('%s') ---> ('%s')", id, STR_SipRegBindState(from),
                 STR_SipRegBindState(pBinding->bindState));
  if (evt->bindEvt != sipRegBindEvt_Unknown) {
    // For a command, evt->msgId holds the user's prepared response, which is why internal events
    // pass no message upward.
    if (sIsInternal(evt->evtId))
      sUpward(id, evt->bindEvt, 0, nullptr, nullptr, 0);
    else
      sUpward(id, evt->bindEvt, evt->msgId, evt->pTpInfo, evt->pEncMsg, evt->encMsgLen);
  }
  if (evt->removeBind == uTrue) {
    // The user may have removed it during the upward event.
    SipRegBindCtx* again = nullptr;
    // The binding is removed only if the same context is still stored under its id.
    if (sipRegFindBindCtx(id, &again) == uTrue && again == pBinding && sipRegRemoveBindCtx(pBinding, uTrue) != uTrue)
      SIP_REG_MIN(kSrc, "FAIL sipRegRemoveBindCtx(bindId:0x%lx)", id);
    return;
  }
  // replaceBindId is set only by a successful AcceptBinding.
  if (evt->replaceBindId == 0) return;
  SipRegBindCtx* old = nullptr;
  // An older binding that is already gone is skipped. The current binding's replaceBindId is still
  // cleared below.
  if (sipRegFindBindCtx(evt->replaceBindId, &old) == uTrue) {
    const SipRegBindId oldId = old->bindId;
    // The older binding is marked Deregistered and reported upward before it is removed. It is
    // removed only if it is still found afterwards.
    sSetState(old, sipRegBindState_Deregistered);
    sSetDeRegRsn(old, sipRegDeRegRsn_New_registration_same_ue);
    sUpward(oldId, sipRegBindEvt_Deregistered, 0, nullptr, nullptr, 0);
    SipRegBindCtx* still = nullptr;
    if (sipRegFindBindCtx(oldId, &still) == uTrue && sipRegRemoveBindCtx(still, uTrue) != uTrue)
      SIP_REG_MIN(kSrc, "FAIL sipRegRemoveBindCtx(bindId:0x%lx)", oldId);
  }
  // The binding is looked up again because the user may have removed it during an upward event.
  // Clearing the id keeps later accepts from retiring the same older binding again.
  SipRegBindCtx* cur = nullptr;
  if (sipRegFindBindCtx(id, &cur) == uTrue) cur->replaceBindId = 0;
}
