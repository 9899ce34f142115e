// The sipCall functions: the manager, originating calls, the commands that
// feed the state machine, and the per-call data of the user.
#include "SipCallApi.h"

#include <cstring>
#include <new>

#include "SipCallBsm.h"
#include "SipCallDlgIf.h"
#include "SipCallEntity.h"
#include "SipCallMsg.h"
#include "SipCallTpCheck.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

// Module tag passed to every log macro in this file.
const char* const kSrc = "SipCallApi";

// Logs which argument was null and maps it to sipRtn_BadArg.
SipRtn sNull(const char* name) {
  SIP_CALL_NULL(kSrc, name);
  return sipRtn_BadArg;
}

// Logs a zero call id and maps it to sipRtn_BadArg.
SipRtn sBadCallId() {
  SIP_CALL_BAD_ID(kSrc);
  return sipRtn_BadArg;
}

// The live call of callId; sipRtn_NotExist (logged) when there is none.
SipRtn sFind(SipCallId callId, SipCallCtx** ppCtx) {
  // Only a call the table still holds is returned. For any other id *ppCtx is not trusted by the
  // callers, since they return at once.
  if (sipCallFindCtx(callId, ppCtx) == uTrue) return sipRtn_OK;
  SIP_CALL_MIN(kSrc, "FAIL sipCallFindCtx (callId:0x%lx)", static_cast<unsigned long>(callId));
  return sipRtn_NotExist;
}

// Logs the forbidding state by name and maps it to sipRtn_BadState.
SipRtn sBadState(SipCallId callId, SipCallState state) {
  SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid call state(%s)", static_cast<unsigned long>(callId),
               STR_SipCallState(state));
  return sipRtn_BadState;
}

// The state bit of a set of states.
constexpr xui32 sBit(SipCallState s) { return 1u << static_cast<xui32>(s); }

// The type of a message as sipMsgGetType reports it. The checks below treat mCode 0 as a request
// and any non-zero code as a response.
struct MsgKind {
  SipMethod mMethod;
  SipRspCls mCls;
  xui16 mCode;
};

// Decides from the message's type alone whether a command accepts it. It is a plain function
// pointer, so only capture-less lambdas can be passed.
typedef bool (*MsgCheck)(const MsgKind& k);
// uTrue when the call's state (and flags) allow the command.
typedef SipRtn (*StateCheck)(SipCallId callId, const SipCallCtx* ctx);

// A request of method m: no response code, and the method matches.
bool sIsReq(const MsgKind& k, SipMethod m) { return k.mCode == 0 && k.mMethod == m; }

// Feeds one command after the common checks (message, call, state).
SipRtn sCommand(SipCallId callId, SipMsgId msgId, SipCallCmdEvt cmd, MsgCheck msgOk, xui32 states,
                StateCheck extra = nullptr) {
  // Checks run in a fixed order: call id, message id, the message's own kind, then the call
  // lookup, the state set and the optional extra check. A wrong kind of message is therefore
  // reported even for an unknown call.
  if (callId == 0) return sBadCallId();
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return sipRtn_BadArg;
  }
  // Starts as EXTENSION with no class and code 0, so these fields are defined before sipMsgGetType
  // fills them. Its failure result is returned unchanged.
  MsgKind k{sipMethod_EXTENSION, sipRspCls_none, 0};
  SipRtn rtn = sipMsgGetType(msgId, &k.mMethod, &k.mCls, &k.mCode);
  if (rtn != sipRtn_OK) return rtn;
  if (!msgOk(k)) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid message type(msgId:0x%lx method:%s rspCode:%d)",
                 static_cast<unsigned long>(callId), static_cast<unsigned long>(msgId), STR_SipMethod(k.mMethod, uFalse),
                 k.mCode);
    return sipRtn_InvalidMsg;
  }
  SipCallCtx* ctx = nullptr;
  if ((rtn = sFind(callId, &ctx)) != sipRtn_OK) return rtn;
  // A state at or past sipCallState_Max is refused before sBit runs. This keeps the shift inside
  // the state set and the lookup inside it too.
  if (ctx->callState >= sipCallState_Max || (states & sBit(ctx->callState)) == 0)
    return sBadState(callId, ctx->callState);
  // Runs the flag checks that a state bit cannot express. Its non-OK result is returned as is.
  if (extra != nullptr && (rtn = extra(callId, ctx)) != sipRtn_OK) return rtn;
  SipCallBsmEvt evt;
  // Zeroes every event field this function does not set, so the machine sees no leftovers.
  memset(&evt, 0, sizeof(evt));
  evt.evtId = cmd;
  evt.msgId = msgId;
  evt.method = k.mMethod;
  evt.rspCls = k.mCls;
  evt.rspCode = k.mCode;
  // Starts as sipRtn_OK, so a handler that leaves rslt untouched reports success. Otherwise the
  // value the handler wrote is what the command returns.
  evt.rslt = sipRtn_OK;
  sipCallBSM(&evt, ctx);
  return evt.rslt;
}

// The states in which a terminating INVITE is still unanswered: final and provisional answers are
// allowed only here.
constexpr xui32 kAnswerStates =
    sBit(sipCallState_Trying) | sBit(sipCallState_Proceeding) | sBit(sipCallState_Early) | sBit(sipCallState_Challenging);

// Ack in Rejected and Canceled depends on flags.
SipRtn sAckFlags(SipCallId callId, const SipCallCtx* ctx) {
  // A glare answer in Canceled admits the ACK whatever waitSndACK4Rel says. This test must come
  // before the flag test below, or that case would be refused.
  if (ctx->callState == sipCallState_Canceled && ctx->flags.isGlareAnswered) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) glare condition. call state(%s)", static_cast<unsigned long>(callId),
                 STR_SipCallState(ctx->callState));
    return sipRtn_OK;
  }
  // Confirmed always passes. In Rejected, and in Canceled without glare, an ACK is accepted only
  // while waitSndACK4Rel is set.
  if ((ctx->callState == sipCallState_Rejected || ctx->callState == sipCallState_Canceled) &&
      !ctx->flags.waitSndACK4Rel) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) the waitSndACK4Rel flag is false at call state(%s)",
                 static_cast<unsigned long>(callId), STR_SipCallState(ctx->callState));
    return sipRtn_BadState;
  }
  return sipRtn_OK;
}

// Release in Canceled only after a glare answer.
SipRtn sReleaseFlags(SipCallId callId, const SipCallCtx* ctx) {
  // Confirmed already passed the state set, so only Canceled needs the glare flag. Without it the
  // BYE is refused as a bad state.
  if (ctx->callState != sipCallState_Canceled) return sipRtn_OK;
  if (!ctx->flags.isGlareAnswered) return sBadState(callId, ctx->callState);
  SIP_CALL_MIN(kSrc, "callId:0x%lx) glare condition. call state(%s)", static_cast<unsigned long>(callId),
               STR_SipCallState(ctx->callState));
  return sipRtn_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Manager.

SipRtn sipCallGetDefaultParm(SipCallParm* pCcParm) {
  if (pCcParm == nullptr) return sNull("pCcParm");
  // Every field not set below stays zero.
  memset(pCcParm, 0, sizeof(*pCcParm));
  pCcParm->mNoRespondTimer = 5;
  pCcParm->mNoAnswerTimer = 180;
  pCcParm->mSendTrying2INVITE = uTrue;
  pCcParm->mSendACK2Non2xx = uTrue;
  pCcParm->mSend2xx2CANCEL = uTrue;
  pCcParm->mMaxAuthCnt = 3;
  pCcParm->mSupportSessTimer = uTrue;
  pCcParm->mActUAOnSessTimer = uFalse;
  pCcParm->mMinSE = 90;
  return sipRtn_OK;
}

SipRtn sipCallMgrInit(SipEntity* pEntity, SipCallEvtRecvFn callEvtHandler, SipCallMgrType mgrType,
                      SipCallParm ccParm) {
  SIP_CALL_FN(kSrc);
  // Both arguments are checked before any earlier manager is touched, so a bad call leaves the old
  // manager as it was.
  if (pEntity == nullptr) return sNull("pEntity");
  if (callEvtHandler == nullptr) return sNull("callEvtHandler");
  // An earlier manager goes without being ended: its registration with the
  // dialog layer stays, so the new one's is refused below.
  delete SipCallEntity::sInstance;
  SipCallEntity* e = new (std::nothrow) SipCallEntity();
  // A failed allocation and a failed initialisation give the same sipRtn_InternalErr. The MAJ log
  // line does not tell them apart.
  if (e == nullptr || e->mInitialize(pEntity, callEvtHandler, mgrType, ccParm) != uTrue) {
    SIP_CALL_MAJ(kSrc, "FAIL CALL_ENTITY->mInitialize");
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

SipRtn sipCallMgrTerm() {
  SIP_CALL_FN(kSrc);
  SipCallEntity* e = SipCallEntity::sInstance;
  // A manager whose SIP entity is null counts as absent and is not deleted here.
  if (e == nullptr || e->mSipEntity == nullptr) return sipRtn_NotExist;
  // The manager is ended before the object holding its state is freed.
  e->mTerminate();
  delete e;
  return sipRtn_OK;
}

SipRtn sipCallSetTraceFn(SipCallTraceFn callTraceFn) {
  // A null callback is refused before the manager is looked for, so removing the trace callback is
  // impossible.
  if (callTraceFn == nullptr) return sNull("callTraceFn");
  SipCallEntity* e = SipCallEntity::sInstance;
  if (e == nullptr) {
    SIP_CALL_MIN(kSrc, "<%s> no call manager", "sipCallSetTraceFn");
    return sipRtn_NotExist;
  }
  e->mCallTrcHandler = callTraceFn;
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Originating call.

SipRtn sipCallCreate(SipCallId* pCallId, SipTpInfo tpInfo, SipCallCreateInfo* pInfo) {
  SIP_CALL_FN(kSrc);
  if (pCallId == nullptr) return sNull("pCallId");
  // The transport record is checked before the manager lookup. This check runs on the local copy
  // tpInfo.
  if (sipCallCheckTpInfo(&tpInfo, sipCallTpCheck_Create, 0) != uTrue) return sipRtn_InvalParam;
  SipCallEntity* e = sipCallEntity("sipCallCreate");
  if (e == nullptr) return sipRtn_NotExist;
  if (e->mMgrType == sipCallMgrType_CallInfo) {
    if (pInfo == nullptr) return sipRtn_BadArg;
    // names and texts pair up by index. The loop stops at the first empty text and logs that
    // field's name. Example: an empty mToUri at index 3 logs "pInfo->mToUri" and returns
    // sipRtn_InvalParam.
    const char* const names[] = {"pInfo->mCallId", "pInfo->mFromTag", "pInfo->mFromUri",
                                 "pInfo->mToUri", "pInfo->mContactUri", "pInfo->mReqUri"};
    const char* const texts[] = {pInfo->mCallId, pInfo->mFromTag, pInfo->mFromUri,
                                 pInfo->mToUri, pInfo->mContactUri, pInfo->mReqUri};
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
      if (texts[i][0] != '\0') continue;
      SIP_CALL_DEB2(kSrc, "%s is NULL or null value", names[i]);
      return sipRtn_InvalParam;
    }
  }
  SipCallCtx* ctx = nullptr;
  // The context is taken from the cluster named in tpInfo. Failure to get one means no free row,
  // reported as sipRtn_NotAlloc.
  if (sipCallGetCtx(tpInfo.mClusterId, e->mInstId, &ctx) != uTrue) {
    SIP_CALL_MIN(kSrc, "FAIL sipCallGetCtx");
    return sipRtn_NotAlloc;
  }
  // The id is read now because it is still needed for the log and the result after later steps.
  const SipCallId callId = ctx->callId;
  SipDlgCreateInfo info;
  memset(&info, 0, sizeof(info));
  // Creation data is copied only when given. Outside CallInfo mode pInfo may be null, and then the
  // dialog layer gets a null create record.
  if (pInfo != nullptr) {
    sipCopyText(info.mCallID, sizeof(info.mCallID), pInfo->mCallId, sizeof(pInfo->mCallId));
    sipCopyText(info.mLocalTag, sizeof(info.mLocalTag), pInfo->mFromTag, sizeof(pInfo->mFromTag));
    sipCopyText(info.mLocalURI, sizeof(info.mLocalURI), pInfo->mFromUri, sizeof(pInfo->mFromUri));
    sipCopyText(info.mRemoteURI, sizeof(info.mRemoteURI), pInfo->mToUri, sizeof(pInfo->mToUri));
    sipCopyText(info.mLocalTargetURI, sizeof(info.mLocalTargetURI), pInfo->mContactUri,
                    sizeof(pInfo->mContactUri));
    sipCopyText(info.mReqURI, sizeof(info.mReqURI), pInfo->mReqUri, sizeof(pInfo->mReqUri));
    // A CSeq of 0 is replaced by 1, so the first request never carries CSeq 0.
    info.mLocalCSeq = pInfo->mCSeq != 0 ? pInfo->mCSeq : 1;
  }
  SipDlgId dlgId = 0;
  SipRtn rtn = sipDlgCreate(&dlgId, sipDlgUsage_Call, sipCallId2Usage(callId), tpInfo,
                            pInfo != nullptr ? &info : nullptr);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipDlgCreate(rtn:%s)", STR_SipRtn(rtn));
    (void)sipCallRemoveCtx(ctx, uTrue);
    return rtn;
  }
  // Cleanup on failure undoes the steps in reverse order: the dialog first, then the context.
  // *pCallId is written only after every step succeeded.
  if (sipCallInitCtx(ctx, sipCallType_Orig, dlgId, sipCallState_Null, nullptr, nullptr) != uTrue) {
    SIP_CALL_MIN(kSrc, "FAIL sipCallInitCtx(callId:0x%lx)", static_cast<unsigned long>(callId));
    (void)sipDlgTerm(dlgId);
    (void)sipCallRemoveCtx(ctx, uTrue);
    return sipRtn_InternalErr;
  }
  *pCallId = callId;
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Commands.

SipRtn sipCallInitiate(SipCallId callId, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  // Only a call still in Null can send its initial INVITE.
  return sCommand(callId, msgId, sipCallCmdEvt_Initiate, [](const MsgKind& k) { return sIsReq(k, sipMethod_INVITE); },
                  sBit(sipCallState_Null));
}

SipRtn sipCallAccept(SipCallId callId, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  return sCommand(
      callId, msgId, sipCallCmdEvt_Accept,
      [](const MsgKind& k) { return k.mMethod == sipMethod_INVITE && k.mCode != 0 && k.mCls == sipRspCls_1xx; },
      kAnswerStates);
}

SipRtn sipCallAnswer(SipCallId callId, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  return sCommand(
      callId, msgId, sipCallCmdEvt_Answer,
      [](const MsgKind& k) { return k.mMethod == sipMethod_INVITE && k.mCode != 0 && k.mCls == sipRspCls_2xx; },
      kAnswerStates);
}

SipRtn sipCallReject(SipCallId callId, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  return sCommand(callId, msgId, sipCallCmdEvt_Reject,
                  [](const MsgKind& k) { return k.mMethod == sipMethod_INVITE && k.mCode >= 300; },
                  kAnswerStates | sBit(sipCallState_Canceled));
}

SipRtn sipCallAck(SipCallId callId, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  return sCommand(callId, msgId, sipCallCmdEvt_Ack, [](const MsgKind& k) { return sIsReq(k, sipMethod_ACK); },
                  sBit(sipCallState_Confirmed) | sBit(sipCallState_Rejected) | sBit(sipCallState_Canceled), sAckFlags);
}

SipRtn sipCallCancel(SipCallId callId, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  // CANCEL is allowed only before the INVITE has a final answer: Trying, Proceeding or Early.
  return sCommand(callId, msgId, sipCallCmdEvt_Cancel, [](const MsgKind& k) { return sIsReq(k, sipMethod_CANCEL); },
                  sBit(sipCallState_Trying) | sBit(sipCallState_Proceeding) | sBit(sipCallState_Early));
}

SipRtn sipCallRelease(SipCallId callId, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  // BYE is allowed in Confirmed. Canceled passes the state set but is narrowed by sReleaseFlags.
  return sCommand(callId, msgId, sipCallCmdEvt_Release, [](const MsgKind& k) { return sIsReq(k, sipMethod_BYE); },
                  sBit(sipCallState_Confirmed) | sBit(sipCallState_Canceled), sReleaseFlags);
}

SipRtn sipCallSubReq(SipCallId callId, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  return sCommand(
      callId, msgId, sipCallCmdEvt_SubReq,
      [](const MsgKind& k) {
        const SipMethod m = k.mMethod;
        // Requests only (code 0). BYE and CANCEL are absent because they have their own commands.
        return k.mCode == 0 && (m == sipMethod_INVITE || m == sipMethod_ACK || m == sipMethod_NOTIFY ||
                                m == sipMethod_PRACK || m == sipMethod_REFER || m == sipMethod_INFO ||
                                m == sipMethod_UPDATE);
      },
      // Released too: the NOTIFY that ends a REFER subscription may still
      // have to go out after the BYE, and the call waits for it.
      sBit(sipCallState_Early) | sBit(sipCallState_Confirmed) | sBit(sipCallState_Released));
}

SipRtn sipCallSubRsp(SipCallId callId, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  return sCommand(
      callId, msgId, sipCallCmdEvt_SubRsp,
      [](const MsgKind& k) {
        const SipMethod m = k.mMethod;
        // Responses only. Unlike sipCallSubReq, responses to BYE and CANCEL are included, and
        // Canceled is also allowed.
        return k.mCode != 0 && (m == sipMethod_INVITE || m == sipMethod_BYE || m == sipMethod_CANCEL ||
                                m == sipMethod_NOTIFY || m == sipMethod_PRACK || m == sipMethod_REFER ||
                                m == sipMethod_INFO || m == sipMethod_UPDATE);
      },
      sBit(sipCallState_Early) | sBit(sipCallState_Confirmed) | sBit(sipCallState_Canceled) |
          sBit(sipCallState_Released));
}

SipRtn sipCallReqAuth(SipCallId callId, Boolean isProxyAuth, SipMsgId msgId) {
  SIP_CALL_FN(kSrc);
  if (callId == 0) return sBadCallId();
  // The default code, used only when the manager builds the challenge. A given message's own code
  // replaces it.
  xui16 code = isProxyAuth == uTrue ? 407 : 401;
  SipCallCtx* ctx = nullptr;
  SipRtn rtn = sFind(callId, &ctx);
  if (rtn != sipRtn_OK) return rtn;
  // Here the call is looked up and its state checked before the message type. The order of
  // failures therefore differs from sCommand.
  const xui32 states = sBit(sipCallState_Trying) | sBit(sipCallState_Proceeding) | sBit(sipCallState_Challenging);
  if (ctx->callState >= sipCallState_Max || (states & sBit(ctx->callState)) == 0)
    return sBadState(callId, ctx->callState);
  bool own = false;
  if (msgId != 0) {
    SipMethod method = sipMethod_EXTENSION;
    SipRspCls cls = sipRspCls_none;
    xui16 msgCode = 0;
    if ((rtn = sipMsgGetType(msgId, &method, &cls, &msgCode)) != sipRtn_OK) return rtn;
    // Only an INVITE response with code 401 or 407 is accepted. Example: a 403 INVITE response
    // gives sipRtn_InvalidMsg.
    if (method != sipMethod_INVITE || (msgCode != 401 && msgCode != 407)) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid message type(msgId:0x%lx method:%s rspCode:%d)",
                   static_cast<unsigned long>(callId), static_cast<unsigned long>(msgId),
                   STR_SipMethod(method, uFalse), msgCode);
      return sipRtn_InvalidMsg;
    }
    code = msgCode;
  } else {
    // The built response belongs to this function until the machine takes it. own records this for
    // the cleanup below.
    if (sipCallMsgMakeResponse(ctx, sipMethod_INVITE, code, &msgId) != uTrue) return sipRtn_InternalErr;
    own = true;
  }
  SipCallBsmEvt evt;
  memset(&evt, 0, sizeof(evt));
  evt.evtId = sipCallCmdEvt_ReqAuth;
  evt.msgId = msgId;
  // Method and class are fixed to INVITE and 4xx in both paths, since both give a 401 or 407.
  evt.method = sipMethod_INVITE;
  evt.rspCls = sipRspCls_4xx;
  evt.rspCode = code;
  evt.rslt = sipRtn_OK;
  sipCallBSM(&evt, ctx);
  // A challenge the manager built and could not send is its own to drop.
  if (own && evt.rslt != sipRtn_OK) (void)sipMsgDelete(msgId);
  return evt.rslt;
}

SipRtn sipCallSetAuth(SipCallId callId, SipAuthInfo* pAuthInfo) {
  SIP_CALL_FN(kSrc);
  if (callId == 0) return sBadCallId();
  // Identity and realm are checked before the call lookup, so incomplete credentials fail even for
  // an unknown call.
  if (pAuthInfo == nullptr || pAuthInfo->mPrid[0] == '\0') {
    SIP_CALL_DEB2(kSrc, "%s is NULL or null value", "pAuthInfo->mPrid");
    return sipRtn_InvalParam;
  }
  if (pAuthInfo->mRealm[0] == '\0') {
    SIP_CALL_DEB2(kSrc, "%s is NULL or null value", "pAuthInfo->mRealm");
    return sipRtn_InvalParam;
  }
  SipCallCtx* ctx = nullptr;
  SipRtn rtn = sFind(callId, &ctx);
  if (rtn != sipRtn_OK) return rtn;
  // The call type is checked before the state, so an originating call gets sipRtn_ProtocolErr in
  // any state.
  if (ctx->callType != sipCallType_Term) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid call type(%s)", static_cast<unsigned long>(callId),
                 STR_SipCallType(ctx->callType));
    return sipRtn_ProtocolErr;
  }
  const xui32 states = sBit(sipCallState_Trying) | sBit(sipCallState_Proceeding) | sBit(sipCallState_Challenging);
  if (ctx->callState >= sipCallState_Max || (states & sBit(ctx->callState)) == 0)
    return sBadState(callId, ctx->callState);
  // Each algorithm needs its own parts: a password for the MD5 forms, non-zero auth-info and XRES
  // lengths for the AKA forms, and a nonce length and response for MD5_KT. Any other value is
  // refused.
  switch (pAuthInfo->mAlg) {
    case sipDigestAlg_MD5:
    case sipDigestAlg_MD5_sess:
      if (pAuthInfo->u.digestMD5.u.mPasswd[0] == '\0') {
        SIP_CALL_DEB2(kSrc, "%s is NULL or null value", "pAuthInfo->u.digestMD5.u.mPasswd");
        return sipRtn_InvalParam;
      }
      break;
    case sipDigestAlg_AKAv1_MD5:
    case sipDigestAlg_AKAv1_MD5_sess:
      if (pAuthInfo->u.digestAKA.mAuthInfoLen == 0) {
        SIP_CALL_DEB2(kSrc, "%s is zero", "pAuthInfo->u.digestAKA.mAuthInfoLen");
        return sipRtn_InvalParam;
      }
      if (pAuthInfo->u.digestAKA.mXresLen == 0) {
        SIP_CALL_DEB2(kSrc, "%s is zero", "pAuthInfo->u.digestAKA.mXresLen");
        return sipRtn_InvalParam;
      }
      break;
    case sipDigestAlg_MD5_KT:
      if (pAuthInfo->u.digestMD5KT.mNonceLen == 0) {
        SIP_CALL_DEB2(kSrc, "%s is zero", "pAuthInfo->u.digestMD5KT.mNonceLen");
        return sipRtn_InvalParam;
      }
      if (pAuthInfo->u.digestMD5KT.mResponse[0] == '\0') {
        SIP_CALL_DEB2(kSrc, "%s is NULL or null value", "pAuthInfo->u.digestMD5KT.mResponse");
        return sipRtn_InvalParam;
      }
      break;
    default:
      SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid algorithm(%s-%d)", static_cast<unsigned long>(callId),
                   STR_SipDigestAlg(pAuthInfo->mAlg), static_cast<int>(pAuthInfo->mAlg));
      return sipRtn_InvalParam;
  }
  // The credentials go to the call's default dialog slot only. The dialog layer's result is
  // returned unchanged.
  return sipDlgSetAuthInfo(ctx->dlgInfo.dlgList[DFLT_SIP_DLG_IDX].mDlgId, *pAuthInfo);
}

// ---------------------------------------------------------------------------
// Per-call data.

SipRtn sipCallSetUserPtr(SipCallId callId, void* pUserPtr) {
  if (callId == 0) return sBadCallId();
  SipCallCtx* ctx = nullptr;
  SipRtn rtn = sFind(callId, &ctx);
  if (rtn != sipRtn_OK) return rtn;
  // A null pointer is stored like any other value and so clears the user's data.
  ctx->userPtr = pUserPtr;
  return sipRtn_OK;
}

SipRtn sipCallGetUserPtr(SipCallId callId, void** ppUserPtr) {
  if (callId == 0) return sBadCallId();
  // The output pointer is checked before the call lookup. *ppUserPtr is written only when the call
  // exists.
  if (ppUserPtr == nullptr) return sNull("ppUserPtr");
  SipCallCtx* ctx = nullptr;
  SipRtn rtn = sFind(callId, &ctx);
  if (rtn != sipRtn_OK) return rtn;
  *ppUserPtr = ctx->userPtr;
  return sipRtn_OK;
}
