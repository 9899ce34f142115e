// The terminating call's point-in-call handlers (TorqTermCallPic.h, where
// the states are drawn).
#include "TorqTermCallPic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmMain.h"
#include "BcmProxy.h"
#include "BcmSipHdr.h"
#include "BcmSipMsg.h"
#include "BcmSipSdp.h"
#include "BcmUtil.h"
#include "BcmUtilConv.h"
#include "CcOvlc.h"
#include "SipCallApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "TorqCallLib.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqOrigCallPic.h"
#include "TorqPicUtil.h"
#include "TorqQmIf.h"
#include "TorqSipMsg.h"
#include "TorqTrLib.h"
#include "TorqUtil.h"

namespace {

const char kSrc[] = "TorqTermCallPic.cpp";

unsigned long idOf(const BcmPCallCTX_* c) { return torqUL(c->mBcsm.mCtxId); }

void unhandled(const BcmPCallCTX_* c, const BcsmEvent_* e, xui32 lev = L_MIN) {
  TORQ_LOG(lev, kSrc, "callCtxId:0x%lx) unhandled event(%s)", idOf(c), STR_BcmEvtId(e->mEvtId));
}

void toDisconnect(BcsmEvent_* e) { BcmBcsm::mProcNext(e, BCSM_PIC_T_Disconnect); }

// A failure of the set-up: the cause (kept when one is set), the incoming
// leg marked, Disconnect.
void failSetup(BcmPCallCTX_* c, BcsmEvent_* e, B_sipStatusCode status, B_failCode fc) {
  bcmSetSipNFailCause(c, status, fc, causeLoc1_localSys, uFalse);
  // All callers run before the UE's INVITE is sent, so only the incoming network leg (the term
  // leg) exists and is answered with the failure.
  c->mFlags.mRelTermLeg = 1;
  toDisconnect(e);
}

// Both legs marked, Disconnect.
void releaseBoth(BcmPCallCTX_* c, BcsmEvent_* e) {
  c->mFlags.mRelTermLeg = 1;
  c->mFlags.mRelOrigLeg = 1;
  toDisconnect(e);
}
void releaseBoth(BcmPCallCTX_* c, BcsmEvent_* e, B_sipStatusCode status, B_failCode fc) {
  bcmSetSipNFailCause(c, status, fc, causeLoc1_localSys, uFalse);
  releaseBoth(c, e);
}

// Relays a call event's message onto the other leg. The event's message
// is the stack's and lives during the run only: a copy goes (and is
// deleted when the relay fails).
Boolean relayCopy(BcmPCallCTX_* c, SipCallId from, SipMsgId msgId, Boolean isInitINVITE) {
  SipMsgId out = 0;
  // A zero msgId skips the copy and counts as sipRtn_InvalidMsg, so an event without a message
  // fails here rather than in the proxy call.
  const SipRtn rtn = msgId != 0 ? sipMsgCopy(msgId, &out) : sipRtn_InvalidMsg;
  if (rtn != sipRtn_OK || out == 0) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgCopy(msgId:0x%lx) rtn(%s)", idOf(c), torqUL(msgId),
             STR_SipRtn(rtn));
    return uFalse;
  }
  // On success the copy is handed to the proxy call; only a refused copy is deleted here.
  if (torqCallProxy(c, from, out, isInitINVITE) == uTrue) return uTrue;
  sipMsgDelete(out);
  return uFalse;
}

// Both Option tags in one header (each compared without letter case).
bool hasPrecondition100rel(SipMsgId msgId, const char* hdr) {
  // n is only an output of the lookup and is never read.
  xui32 n = 0;
  return torqUtilGetOptionTagInHeader(msgId, hdr, "Precondition", &n) == uTrue &&
         torqUtilGetOptionTagInHeader(msgId, hdr, "100rel", &n) == uTrue;
}

// The message's SDP into buf (4096 bytes); false, buf untouched, without one.
bool sdpOf(SipMsgId msgId, char* buf, xui32 len) {
  // msgId 0, or a message without an SDP body, returns before the scratch buffer is touched.
  if (msgId == 0 || bcmSipMsgIsSdpBody(msgId) != uTrue) return false;
  // One static scratch buffer serves every call; its contents are copied into buf before
  // returning.
  static char sScratch[4096];
  xui32 got = 0;
  // The read is bounded by the smaller of the scratch size and len; e.g. len 2048 reads at most
  // 2048 bytes.
  if (pcscfSipMsgGetSdpBody(msgId, sScratch, sizeof(sScratch) < len ? sizeof(sScratch) : len, &got) != uTrue ||
      got == 0)
    return false;
  // Copies the body plus one terminator byte but never more than len; the next line forces
  // termination even when got fills the buffer, e.g. got 4096 and len 4096 copies 4096 bytes and
  // then overwrites the last one with NUL.
  memcpy(buf, sScratch, got + 1 <= len ? got + 1 : len);
  buf[len - 1] = '\0';
  return true;
}

// --- Policy.

// Holds a copy of msgId of leg under the RxQuery timer while the policy
// answer is awaited. false when it could not be held: the caller relays
// at once. A copy that failed leaves the context's kept message as it was:
// it is a message held earlier, still waiting for its own release.
bool holdForPolicy(BcmPCallCTX_* c, SipMsgId msgId, B_legType leg) {
  // torqCallKeepMsg makes the copy; when it fails nothing is held and the caller's immediate relay
  // is the only path.
  if (torqCallKeepMsg(c, msgId, leg) != uTrue) return false;
  // Without the timer a silent policy block would hold the message for ever.
  if (bcmBcsmSetTimer(c, BCSM_TIMER_RxQuery, nullptr) != uTrue) {
    TORQ_LOG(L_MAJ, kSrc, "callCtxId:0x%lx) FAIL bcmBcsmSetTimer(BCSM_TIMER_RxQuery)", idOf(c));
    torqCallClrKeepMsg(c, uTrue);  // the copy just made, relayed by the caller instead
    return false;
  }
  return true;
}

// Asks the policy block for the call's authorization (owner: 0 the UE's
// SDP answers, 1 the network's) and, on success, holds msgId of leg under
// the RxQuery timer. true when the message is now held; false (with the
// line) when policy is not used or the request or timer failed: the caller
// relays at once.
bool askAndHold(BcmPCallCTX_* c, SipMsgId msgId, B_legType leg, xui32 owner) {
  // Without QoS policy configured nothing is sent or held, and every caller relays at once.
  if (bcmUtilIsUseQOS() != uTrue) return false;
  // mFlowHeader, set by takeFlows from P-UE-Flow-Info, selects the request carrying the flow's
  // audio addresses; otherwise the packet addresses read from the SIP messages are used.
  const Boolean sent = c->mFlags.mFlowHeader
                           ? torqQmSndRqSbiAuth_LO(c, c->mLoLocalAudioIP, c->mLoRemoteAudioIP, owner, uTrue)
                           : torqQmSndRqSbiAuth(c, c->mPKTUEIP, c->mRmtPKTUEIP, owner, uTrue);
  if (sent != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSndRqAuth", idOf(c));
    return false;
  }
  // The request has already gone when the hold fails; when its answer arrives, releaseHeld finds
  // nothing held and only applies it.
  return holdForPolicy(c, msgId, leg);
}

// An SDP answer completing the pending offer: kept as the pair's answer,
// the offer no longer pending, then authorized and held.
bool answerAndHold(BcmPCallCTX_* c, const char* sdp, SipMsgId msgId, B_legType leg, xui32 owner) {
  // Callers reach this only while mRecvOffer shows an offer pending, so the SDP just read closes
  // that offer/answer exchange before policy is asked.
  torqCallTakeAnswerSdp(c, sdp);
  return askAndHold(c, msgId, leg, owner);
}

// The P-UE-Flow-Info flows of the UE's answer (withVideoApp: video and
// application too). Nothing when an audio flow is known already.
void takeFlows(BcmPCallCTX_* c, SipMsgId msgId, bool withVideoApp) {
  if (c->mFlags.mlsFlowInfoLocalAudio) return;
  CscfURI msrc;
  CscfURI locPort;
  CscfURI msrcPort;
  CscfURI rmtPort;
  bool any = false;
  // The port strings start empty so that a failed read leaves no stale text for atol.
  msrc[0] = locPort[0] = msrcPort[0] = rmtPort[0] = '\0';
  if (pcscfSipMsgGetLOUEIP(msgId, c->mLoLocalAudioIP, msrc, c->mLoRemoteAudioIP, &locPort, &msrcPort, &rmtPort,
                           BCM_maudio) == uTrue) {
    // Ports arrive as text; atol turns a non-numeric or empty string into 0.
    c->mLoLocalAudioPort = static_cast<xui32>(atol(locPort));
    c->mLoRmtAudioPort = static_cast<xui32>(atol(rmtPort));
    c->mFlags.mFlowHeader = 1;
    c->mFlags.mlsFlowInfoLocal = c->mFlags.mlsFlowInfoLocalAudio = 1;
    c->mFlags.mlsFlowInfoRemote = c->mFlags.mlsFlowInfoRemoteAudio = 1;
    any = true;
  }
  // T_Alerting takes only the audio flow; video and application are read from T_Active's 2xx.
  if (!withVideoApp) return;
  // The video addresses are emptied before the read so that a missing video flow leaves nothing
  // from an earlier message.
  c->mLoLocalVideoIP[0] = c->mLoRemoteVideoIP[0] = '\0';
  locPort[0] = msrcPort[0] = rmtPort[0] = '\0';
  if (pcscfSipMsgGetLOUEIP(msgId, c->mLoLocalVideoIP, msrc, c->mLoRemoteVideoIP, &locPort, &msrcPort, &rmtPort,
                           BCM_mvideo) == uTrue) {
    c->mLoLocalVideoPort = static_cast<xui32>(atol(locPort));
    c->mLoRmtVideoPort = static_cast<xui32>(atol(rmtPort));
    c->mFlags.mFlowHeader = 1;
    c->mFlags.mlsFlowInfoLocal = c->mFlags.mlsFlowInfoLocalVideo = 1;
    c->mFlags.mlsFlowInfoRemote = c->mFlags.mlsFlowInfoRemoteVideo = 1;
    any = true;
  }
  c->mLoLocalAppIP[0] = c->mLoRemoteAppIP[0] = '\0';
  locPort[0] = msrcPort[0] = rmtPort[0] = '\0';
  if (pcscfSipMsgGetLOUEIP(msgId, c->mLoLocalAppIP, msrc, c->mLoRemoteAppIP, &locPort, &msrcPort, &rmtPort,
                           BCM_mapplication) == uTrue) {
    c->mLoLocalAppPort = static_cast<xui32>(atol(locPort));
    c->mLoRmtAppPort = static_cast<xui32>(atol(rmtPort));
    c->mFlags.mFlowHeader = 1;
    c->mFlags.mlsFlowInfoLocal = c->mFlags.mIsFlowInfoLocalApplication = 1;
    c->mFlags.mlsFlowInfoRemote = c->mFlags.mIsFlowInfoRemoteApplication = 1;
    any = true;
  }
  // Recomputed over the three media: audio absent, video present and application absent gives 1;
  // none found gives 0, even if it was 1 before.
  c->mFlags.mFlowHeader = any ? 1 : 0;
}

// The held message goes on: the policy answer applied first (when it is
// one), then, in T_Active, a START record; the message relayed from its
// leg. Both legs are released when the message cannot be read or relayed.
void releaseHeld(BcmPCallCTX_* c, BcsmEvent_* e, bool active) {
  // bcmQmEvtId_rsRxAuth is the policy answer; the only other caller is the RxQuery timer, which
  // lets the held message go without one.
  const bool isAnswer = e->mEvtId == bcmQmEvtId_rsRxAuth;
  SipMsgId held = 0;
  B_legType leg = LEG_TYPE_max;
  if (isAnswer) {
    // The answer came, so the timer must not later release the same message a second time.
    bcmBcsmCancelTimer(c, BCSM_TIMER_RxQuery);
    const BcmQmEvtInfo_* qi = torqPicQmInfo(e);
    // The last argument is uTrue when mIndAscUri is set, the same test T_Disconnect uses to pick
    // the Sbi session termination over the Rx one.
    if (qi != nullptr && qi->mMsg != nullptr)
      torqQmProcRsSbiAuth(c, static_cast<const CSCF_rsSbiAuthStruct*>(qi->mMsg),
                          c->mIndAscUri[0] != '\0' ? uTrue : uFalse);
    torqCallGetKeepMsg(c, &held, &leg);
    if (held == 0) return;  // the timer let it go already
  } else {
    torqCallGetKeepMsg(c, &held, &leg);
  }
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  // A zero held gives sipRtn_InvalidMsg; code 0 marks a request, any other value a response.
  const SipRtn trtn = held != 0 ? sipMsgGetType(held, &method, &cls, &code) : sipRtn_InvalidMsg;
  Boolean init = uTrue;
  if (active) {
    // START is written before the message is checked, so it goes out even when the release below
    // follows; mIsNotiStartCDR then makes releaseLeg close with STOP instead of CANCEL.
    torqCallSendCDR(c, CallTicketType_START, held);
    c->mFlags.mIsNotiStartCDR = 1;
    if (trtn != sipRtn_OK) {
      TORQ_LOG(L_CRIT, kSrc, "callCtxId:0x%lx) FAIL sipMsgGetType() rtn(%s)", idOf(c), STR_SipRtn(trtn));
      releaseBoth(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
      return;
    }
    // Until the INVITE's ACK went, what is held belongs to the INVITE.
    init = c->mFlags.mIsINVAcked ? uFalse : uTrue;
    // Only a response to the INVITE (code nonzero) gets the network-facing Record-Route.
    if (init == uTrue && code != 0) torqUtilChgRecordRoute(&c->mBcsm, held, c->mRR4NE);
  } else if (held != 0) {
    // Outside T_Active the held message is the UE's 183, which gets the network-facing
    // Record-Route like every relayed provisional answer.
    torqUtilChgRecordRoute(&c->mBcsm, held, c->mRR4NE);
  }
  // Only a term or orig leg maps to a call id; LEG_TYPE_max, when nothing was read, gives 0.
  const SipCallId from = (held != 0 && (leg == LEG_TYPE_term || leg == LEG_TYPE_orig)) ? c->mLegId[leg] : 0;
  // Decided before the relay; after a successful relay, a held ACK marks the INVITE acknowledged,
  // so later held messages go out as in-dialog.
  const bool isAck = trtn == sipRtn_OK && code == 0 && method == sipMethod_ACK;
  if (held == 0 || torqCallProxy(c, from, held, init) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", idOf(c));
    releaseBoth(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
    return;
  }
  // The kept slot is cleared only after a successful relay; on failure it stays for T_Disconnect,
  // which clears it with uTrue.
  torqCallClrKeepMsg(c, uFalse);
  if (isAck) c->mFlags.mIsINVAcked = 1;
  torqSyncCallCtx(c);
}

// A policy abort or release request (alerting: T_Alerting). true when the
// call is on its way to Disconnect.
bool policyRelease(BcmPCallCTX_* c, BcsmEvent_* e, bool alerting) {
  const BcmQmEvtInfo_* qi = torqPicQmInfo(e);
  // Without event information the sequence number is 0.
  const xui32 seq = qi != nullptr ? qi->mSeqNum : 0;
  // A registration-level request handed to the call was answered by the
  // policy interface already.
  const bool answer = qi == nullptr || qi->isCallforReg != uTrue;
  const bool authed = c->mFlags.mQmAuthed != 0;
  // The answer reports success only for a session this call had authorized; otherwise it reports
  // the session as unknown.
  const CscfRxResultCode rc = authed ? cscfRxRC_DRX_DIAMETER_SUCCESS : cscfRxRC_DRX_DIAMETER_UNKNOWN_SESSION_ID;
  if (answer && torqCallAnswerQmRequest(c, e->mEvtId, rc, seq) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL %s", idOf(c),
             e->mEvtId == bcmQmEvtId_rqRxAbortSession    ? "torqQmSndRsAbortSess"
             : e->mEvtId == bcmQmEvtId_rqSbiAbortSession ? "torqQmSndRsSbiAbortSess"
             : e->mEvtId == bcmQmEvtId_rqRxReleaseSession ? "torqQmSndRsRelSess"
                                                          : "torqQmSndRsSbiRelSess");
  // A call that was never authorized ignores the request and keeps running; both PICs discard this
  // return value.
  if (!authed) return false;
  // The cause is mRxAbortCause mapped through torqQmReleaseCode, with the location causeLoc1_qos.
  bcmSetSipNFailCause(c, SC_503_Service_Unavailable, torqQmReleaseCode(c->mRxAbortCause), causeLoc1_qos, uFalse);
  const bool isRelease = e->mEvtId == bcmQmEvtId_rqRxReleaseSession || e->mEvtId == bcmQmEvtId_rqSbiReleaseSession;
  // Clearing mQmAuthed keeps T_Disconnect from sending a session-termination request; a release in
  // T_Active, or any abort, leaves it set, so T_Disconnect sends one.
  if (alerting && isRelease) c->mFlags.mQmAuthed = 0;
  if (e->mEvtId == bcmQmEvtId_rqRxAbortSession || e->mEvtId == bcmQmEvtId_rqSbiAbortSession)
    c->mFlags.mInitRelCall = 1;
  releaseBoth(c, e);
  return true;
}

bool isPolicyRequest(BcmEvtId id) {
  return id == bcmQmEvtId_rqRxAbortSession || id == bcmQmEvtId_rqSbiAbortSession ||
         id == bcmQmEvtId_rqRxReleaseSession || id == bcmQmEvtId_rqSbiReleaseSession;
}

// Answers the pending in-dialog request of the opposite leg whose relay
// timed out on the event's leg with 408.
void answerTimedOut(BcmPCallCTX_* c, const BcmSipCallEvtInfo_* si) {
  // The union type is taken from SipCallEvt::evtInfo so that mCallEvtInfo can be read through its
  // reqTimeout member.
  typedef decltype(SipCallEvt::evtInfo) CallEvtUnion;
  // Without detailed call-event information, the event's own method is used.
  const SipMethod method = si->mCallEvtInfo != nullptr
                               ? static_cast<const CallEvtUnion*>(si->mCallEvtInfo)->reqTimeout.method
                               : si->mMethod;
  // The 408 goes to the opposite leg, where the request came from, because its relay to the
  // event's leg got no answer.
  const SipCallId opp = torqCallGetOppCallId(c, si->mCallId);
  if (torqCallSndSubRsp(opp, method, SC_408_Request_Timeout) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallSndSubRsp(method:%s)", idOf(c),
             STR_SipMethod(method, uFalse));
}

// Relays an in-dialog message; a refused request gets 500 on its own leg.
bool relaySub(BcmPCallCTX_* c, const BcmSipCallEvtInfo_* si, xui32 lev) {
  if (relayCopy(c, si->mCallId, si->mMsgId, uFalse) == uTrue) return true;
  TORQ_LOG(lev, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", idOf(c));
  // Responses and ACK get no answer; e.g. a refused re-INVITE gets 500 on its own leg, while a
  // refused 200 is only logged.
  if (si->mRspCode == 0 && si->mMethod != sipMethod_ACK)
    (void)torqCallSndSubRsp(si->mCallId, si->mMethod, SC_500_Server_Internal_Error);
  return false;
}

// Acknowledges the 2xx that crossed the CANCEL of the UE's leg and sends
// BYE; false when the call manager refuses either (no glare).
bool ackAndRelease(BcmPCallCTX_* c, SipCallId callId) {
  SipMsgId ack = 0;
  // A zero ack that comes back with sipRtn_OK also counts as failure.
  if (sipCallMakeReq(callId, sipMethod_ACK, &ack) != sipRtn_OK || ack == 0) return false;
  if (sipCallAck(callId, ack) != sipRtn_OK) {
    // The call manager did not take the ACK, so it is deleted here.
    sipMsgDelete(ack);
    return false;
  }
  return torqCallRelease(callId, nullptr, c->mRelCauseInd.mQ850) == uTrue;
}

// Releases one leg by its call state: not yet answered is rejected
// (incoming leg) or cancelled (the UE's), confirmed gets BYE; a leg that
// cannot be released so is dropped. The incoming leg's message then makes
// the closing record (STOP after a START, else CANCEL).
void releaseLeg(BcmPCallCTX_* c, B_legType leg) {
  // Leg id 0 means the leg is absent: nothing is released and, for the incoming leg, no record is
  // written.
  const SipCallId callId = c->mLegId[leg];
  if (callId == 0) return;
  SipCallState st = sipCallState_Max;
  SipMsgId msg = 0;
  bool done = false;
  // An unreadable state leaves done false, so the leg is dropped.
  if (sipCallGetState(callId, &st) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipCallGetState()", idOf(c));
  } else {
    switch (st) {
      // A leg still in Trying has no provisional answer yet: it is ended
      // the same way, or its peer would never hear of the release.
      case sipCallState_Trying:
      case sipCallState_Proceeding:
      case sipCallState_Early:
        // Incoming leg: rejected with the final status derived from the release cause, the
        // response returned in msg for the record. UE's leg: CANCEL.
        done = leg == LEG_TYPE_term ? torqCallReject(callId, torqTrFinalStatus(c->mRelCauseInd), &msg,
                                                     c->mRelCauseInd.mQ850) == uTrue
                                    : torqCallCancel(callId, nullptr) == uTrue;
        break;
      case sipCallState_Confirmed:
        // Only the incoming leg's BYE is returned in msg, for its closing record.
        done = torqCallRelease(callId, leg == LEG_TYPE_term ? &msg : nullptr, c->mRelCauseInd.mQ850) == uTrue;
        break;
      case sipCallState_Canceled:
        // The UE's 2xx crossed our CANCEL (glare): dropped silently its
        // leg would leave the UE retransmitting an unacknowledged 2xx in
        // a call it thinks is up. It is acknowledged and ended with BYE;
        // a leg cancelled without glare refuses both and is dropped.
        done = leg == LEG_TYPE_orig && ackAndRelease(c, callId);
        break;
      default:
        break;
    }
  }
  // Any state not listed, or any refused release, drops the leg without SIP signalling.
  if (!done) torqCallTermLeg(c, leg, uTrue);
  if (leg == LEG_TYPE_term) {
    // Example: a call answered and then released gives STOP; one rejected before the 2xx gives
    // CANCEL. msg may be 0 when nothing was returned.
    torqCallSendCDR(c, c->mFlags.mIsNotiStartCDR ? CallTicketType_STOP : CallTicketType_CANCEL, msg);
    // msg was made only for the record, so it is deleted right after it.
    if (msg != 0) sipMsgDelete(msg);
  }
}

}  // namespace

// --- Set-up.

void torqCall_T_Null(BcsmEvent_* e) {
  TorqFnLog fl(kSrc, "torqCall_T_Null");
  BcmPCallCTX_* c = torqPicCtx<BcmPCallCTX_>(e, kSrc);
  const BcmSipCallEvtInfo_* si = torqPicSipCallInfo(e);
  // Only bcmCallEvtId_Initiated with its INVITE starts a terminating call; anything else ends it
  // with an abnormal-call cause before any leg is stored.
  if (e->mEvtId != bcmCallEvtId_Initiated || si == nullptr || si->mMsgId == 0) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) invalid BCM Event(%s)", idOf(c), STR_BcmEvtId(e->mEvtId));
    c->mFlags.mRelTermLeg = 1;
    bcmSetFailCause(c, FC_temp_fail, causeLoc1_abnCall, uFalse);
    toDisconnect(e);
    return;
  }
  const SipMsgId inv = si->mMsgId;
  // The incoming network leg is the term leg; alertingAnswer and activeSub treat the orig leg as
  // the UE's.
  c->mLegId[LEG_TYPE_term] = si->mCallId;
  // The ATTEMPT record is written before any check, so a rejected INVITE still has one.
  torqCallSendCDR(c, CallTicketType_ATTEMPT, inv);
  Boolean tooBrief = uFalse;
  // 422 is sent only when the check succeeds and reports the Session-Expires too brief; a failing
  // check lets the call go on.
  if (sipCallCheckSessExpires(si->mCallId, inv, &tooBrief) == sipRtn_OK && tooBrief == uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) session interval too brief", idOf(c));
    failSetup(c, e, SC_422_Session_Interval_Too_Small, FC_protocol_error_unspecified);
    return;
  }
  (void)bcmSipMsgGetPChrgFnAddr(inv, &c->mChrgAddr);
  (void)bcmSipMsgGetPChrgVector(inv, &c->mICID, nullptr, nullptr, nullptr, &c->mCha);
  (void)torqUtilGetHeader(inv, "P-Called-Party-ID", c->mPCalledPartyID, sizeof(c->mPCalledPartyID));
  (void)bcmSipMsgGetUEIP(inv, c->mRmtPKTUEIP, sizeof(c->mRmtPKTUEIP));
  (void)torqUtilGetHeader(inv, "P-Preferred-Identity", c->mPPreferredId, sizeof(c->mPPreferredId));
  (void)torqUtilGetHeader(inv, "P-Asserted-Identity", c->mCallerPAssertId, sizeof(c->mCallerPAssertId));
  (void)bcmSipMsgGetUAInfo(inv, c->mCgUAInfo, sizeof(c->mCgUAInfo));
  // Both tags in Supported set mIsPrecondition; early SDP tracking also needs mReqPrecondition,
  // which is set from the UE's 183 Require.
  if (hasPrecondition100rel(inv, "Supported")) c->mFlags.mIsPrecondition = 1;
  // Emptied first, so a missing P-Asserted-Service falls back to the preferred service or stays
  // empty.
  c->mPPreferredSVC[0] = '\0';
  if (torqUtilGetHeader(inv, "P-Asserted-Service", c->mPPreferredSVC, sizeof(c->mPPreferredSVC)) != uTrue)
    (void)torqUtilGetPPreferredSVC(inv, c->mPPreferredSVC, sizeof(c->mPPreferredSVC));
  (void)torqUtilGetResourcePriority(inv, c->mResoursePriority, sizeof(c->mResoursePriority));
  // The INVITE copy kept here is what the next four PICs read through torqCallGetKeepMsg and what
  // sendToUE finally sends.
  if (torqCallKeepMsg(c, inv, LEG_TYPE_term) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) torqCallKeepMsg(msgId:0x%lx)", idOf(c), torqUL(inv));
    failSetup(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
    return;
  }
  BcmBcsm::mProcNext(e, BCSM_PIC_T_AuthAttempt);
}

void torqCall_T_AuthAttempt(BcsmEvent_* e) {
  TorqFnLog fl(kSrc, "torqCall_T_AuthAttempt");
  BcmPCallCTX_* c = torqPicCtx<BcmPCallCTX_>(e, kSrc);
  (void)BcmBcsm::mIsBasicTransition(e);
  // The CPU gap is asked only once the rate gap let the attempt through.
  if (bcmUtilCheckOVLC() == uTrue && (ccCallGap_INVITE() != uTrue || ccCpuGap_INVITE() != uTrue)) {
    TORQ_LOG(L_CRIT, kSrc, "callCtxId:0x%lx) FAIL ccCallGap_INVITE()", idOf(c));
    // 503 with an overload failure code when overload control is on and either gap refuses the
    // INVITE.
    failSetup(c, e, SC_503_Service_Unavailable, FC_overload_st);
    return;
  }
  SipMsgId inv = 0;
  torqCallGetKeepMsg(c, &inv, nullptr);
  BcmBcsmId bindId = 0;
  // A missing INVITE or an unidentified served user gets 403 with a called-barring failure code.
  if (inv == 0 || torqUtilIdentifyUser(inv, &bindId) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqUtilIdentifyUser(puid:%s)", idOf(c), c->mAssertedUser);
    failSetup(c, e, SC_403_Forbidden, FC_called_barring);
    return;
  }
  c->mUserBindId = bindId;
  c->mFlags.mIsAuthUser = 1;
  BcmPBindCTX_* b = nullptr;
  if (torqFindBindCtx(bindId, &b) == uTrue) {
    // The binding's PRID becomes the subscriber id, cut to 127 characters by the format.
    if (b->mPrid[0] != '\0') snprintf(c->mSubsId, sizeof(c->mSubsId), "%.127s", b->mPrid);
    // The binding now points at this call's context.
    b->mCallBcsm = c->mBcsm.mCtxId;
    TORQ_LOG(L_MIN, kSrc, "pBindCtx->mCallBcsm :0x%lx) )", torqUL(b->mCallBcsm));
  }
  if (torqUtilIsPBX(bindId) == uTrue) c->mFlags.mIsPBXCall = 1;
  // The topmost Route entry is removed from the kept INVITE before it is sent on.
  torqMsgDelTopMostRte(inv);
  BcmBcsm::mProcNext(e, BCSM_PIC_T_AnalyzeNumber);
}

void torqCall_T_AnalyzeNumber(BcsmEvent_* e) {
  TorqFnLog fl(kSrc, "torqCall_T_AnalyzeNumber");
  BcmPCallCTX_* c = torqPicCtx<BcmPCallCTX_>(e, kSrc);
  if (BcmBcsm::mIsBasicTransition(e) != uTrue) {
    unhandled(c, e);
    return;
  }
  SipMsgId inv = 0;
  torqCallGetKeepMsg(c, &inv, nullptr);
  char privacy[TORQ_HDR_FIELD_LEN];
  // A Privacy header with any value other than exactly "none" (compared with case) strips
  // P-Asserted-Identity; without a Privacy header it stays.
  if (inv != 0 && torqUtilGetHeader(inv, "Privacy", privacy, sizeof(privacy)) == uTrue &&
      strcmp(privacy, "none") != 0) {
    TORQ_LOG(L_DEB2, kSrc, "callCtxId:0x%lx) privace service(%s) execution", idOf(c), privacy);
    torqMsgRemoveHdrVal(inv, "P-Asserted-Identity");
  }
  BcmBcsm::mProcNext(e, BCSM_PIC_T_SelectRoute);
}

void torqCall_T_SelectRoute(BcsmEvent_* e) {
  TorqFnLog fl(kSrc, "torqCall_T_SelectRoute");
  BcmPCallCTX_* c = torqPicCtx<BcmPCallCTX_>(e, kSrc);
  if (BcmBcsm::mIsBasicTransition(e) != uTrue) {
    unhandled(c, e);
    return;
  }
  SipMsgId inv = 0;
  torqCallGetKeepMsg(c, &inv, nullptr);
  SipStartLineValue sl;
  memset(&sl, 0, sizeof(sl));
  // The start line must be a request; a response or an unreadable line fails set-up with 500.
  const SipRtn rtn = inv != 0 ? sipMsgGetValue(inv, sipMsgPDU_StartLine, &sl, sizeof(sl), 0) : sipRtn_InvalidMsg;
  if (rtn != sipRtn_OK || sl.choice != SipStartLineValue_mRequest_chosen) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgGetValue(sipMsgPDU_StartLine) rtn(%s)", idOf(c),
             STR_SipRtn(rtn));
    failSetup(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
    return;
  }
  const SipUri& uri = sl.u.mRequest.mUri;
  (void)bcmUtilSipAddr2DomAddr(&uri.mAddress, &c->mOgtAddr);
  (void)bcmUtilSipAddr2DomAddr(&c->mInitRmtAddr, &c->mIncAddr);
  // SigComp in the Request-URI is carried into the transport that sendToUE builds.
  if (uri.bit_mask & SipUri_sigcomp_present) c->mFlags.mIsSigComp = 1;
  // UDP unless the URI names a transport; only UDP and TCP pass, e.g. transport=sctp fails with
  // 500. sendToUE later replaces this with the transport of the UE's registered contact.
  c->mOgtTrpt = sipProtocol_udp;
  if (uri.bit_mask & SipUri_transport_present) {
    if (uri.mTransport != sipProtocol_udp && uri.mTransport != sipProtocol_tcp) {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) unsupported SIP transport(%s)", idOf(c),
               STR_SipProtocol(uri.mTransport));
      failSetup(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
      return;
    }
    c->mOgtTrpt = uri.mTransport;
  }
  BcmBcsm::mProcNext(e, BCSM_PIC_T_SendCall);
}

namespace {

// Builds and sends the INVITE to the UE (T_SendCall's entry). false with
// the cause set and the incoming leg marked.
bool sendToUE(BcmPCallCTX_* c) {
  const BcmBcsmId ctxId = c->mBcsm.mCtxId;
  SipMsgId inv = 0;
  torqCallGetKeepMsg(c, &inv, nullptr);
  TORQ_LOG(L_MIN, kSrc, "<Orgt Addr sip:%s:%d;lr> ipVer = %d", c->mOgtAddr.mIP, static_cast<int>(c->mOgtAddr.mPort),
           static_cast<int>(c->mOgtAddr.mIPVer));
  // Two Record-Route values are built, mRR4UE for messages toward the UE and mRR4NE (last argument
  // uTrue) for those relayed to the network, both IPv6 when the destination is.
  if (c->mOgtAddr.mIPVer == ipVer_v6) {
    torqUtilMakeRecordRoute_V6(ctxId, c->mBcsm.mBcsmDir, c->mRR4UE, uFalse);
    torqUtilMakeRecordRoute_V6(ctxId, c->mBcsm.mBcsmDir, c->mRR4NE, uTrue);
  } else {
    torqUtilMakeRecordRoute(ctxId, c->mBcsm.mBcsmDir, c->mRR4UE, uFalse);
    torqUtilMakeRecordRoute(ctxId, c->mBcsm.mBcsmDir, c->mRR4NE, uTrue);
  }
  // An SDP in the INVITE is the network's offer; mRecvOffer then routes the UE's SDP answer in a
  // 183 or 2xx through policy.
  if (sdpOf(inv, c->mRemoteSdp, sizeof(c->mRemoteSdp))) c->mFlags.mRecvOffer = 1;
  // The length is bounded by the array, so an unterminated value still gives a finite length.
  SipMsgHdrValue rr{c->mRR4UE, static_cast<xui32>(strnlen(c->mRR4UE, sizeof(c->mRR4UE)))};
  if (sipMsgAddHdrValue(inv, "Record-Route", rr, uFalse) != sipRtn_OK)
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgAddHdrValue(rr:%.*s)", idOf(c), static_cast<int>(rr.mLength),
             c->mRR4UE);
  (void)torqMsgAssertUserOnMsg(inv, nullptr);
  torqUtilRemovePHdr(inv);
  (void)bcmSipMsgGetFromURI(inv, c->mTxCallingURI, sizeof(c->mTxCallingURI), uTrue);
  (void)bcmSipMsgGetToURI(inv, c->mTxCalledURI, sizeof(c->mTxCalledURI), uTrue);

  BcmPBindCTX_* b = nullptr;
  // Without the binding there is no contact or security data to reach the UE.
  if (torqFindBindCtx(c->mUserBindId, &b) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> torqFindBindCtx() failed - (mUserBindId:0x%lx)", "torqCall_T_SendCall",
             torqUL(c->mUserBindId));
    bcmSetSipNFailCause(c, SC_500_Server_Internal_Error, FC_resource_unavailable, causeLoc1_localSys, uFalse);
    c->mFlags.mRelTermLeg = 1;
    return false;
  }
  // The UE's registered contact decides the transport, whatever the
  // Request-URI said.
  const char* contact = b->mContact;
  // Substring tests on the contact, with case: "transport=tls" or "<sips:" gives TLS,
  // "transport=tcp" gives TCP, anything else UDP.
  if (strstr(contact, "transport=tls") != nullptr || strstr(contact, "<sips:") != nullptr) {
    c->mOgtTrpt = sipProtocol_tls;
    TORQ_LOG(L_MIN, kSrc, " torqFindBindCtx() Protocol = tls");
  } else if (strstr(contact, "transport=tcp") != nullptr) {
    c->mOgtTrpt = sipProtocol_tcp;
  } else {
    c->mOgtTrpt = sipProtocol_udp;
  }
  const xui8 clust = bcmUtilGetClustId(ctxId);
  SipTpInfo tp;
  memset(&tp, 0, sizeof(tp));
  Boolean made = uFalse;
  if (b->mIPSecState == secState_PROTECTED) {
    // Over the UE's security association: our protected client port to
    // the UE's protected server port.
    BcmMain* m = BcmMain::sInstance;
    SipAddress rmt;
    SipAddress loc;
    memset(&rmt, 0, sizeof(rmt));
    memset(&loc, 0, sizeof(loc));
    rmt = b->mRmtAddr;
    rmt.mPort = static_cast<xui16>(b->mClient.mParm.mPort_s);
    const bool v6 = rmt.mHost.mType == sipHostType_IPv6;
    // Any host type other than IPv6 is set to IPv4.
    rmt.mHost.mType = v6 ? sipHostType_IPv6 : sipHostType_IPv4;
    // Without a BcmMain instance the local address stays zeroed.
    if (m != nullptr)
      bcmUtilSetSipAddress(&loc, v6 ? m->mMyIP6 : m->mMyIP, static_cast<xui16>(b->mServer.mParm.mPort_c),
                           v6 ? ipVer_v6 : ipVer_v4);
    made = torqUtilMakeTp(&tp, clust, &loc, &rmt, c->mOgtTrpt, c->mFlags.mIsSigComp ? uTrue : uFalse);
  } else {
    SipAddress rmt;
    memset(&rmt, 0, sizeof(rmt));
    (void)bcmUtilDomAddr2SipAddr(&c->mOgtAddr, &rmt);
    // Unprotected: sent to the Request-URI's address with the transport chosen above.
    made = torqUtilMakeTp(&tp, clust, &rmt, c->mOgtTrpt, c->mBcsm.mBcsmDir, c->mFlags.mIsSigComp ? uTrue : uFalse);
  }
  if (made != uTrue || torqCallInitiate(c, inv, &tp) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallInitiate()", idOf(c));
    bcmSetSipNFailCause(c, SC_500_Server_Internal_Error, FC_resource_unavailable, causeLoc1_localSys, uFalse);
    c->mFlags.mRelTermLeg = 1;
    return false;
  }
  // The set-up time is stamped only once the INVITE has gone out.
  torqUtilSetCurrTime(&c->mCallTime[sipCallTimeId_Setup]);
  // The kept INVITE went out with the call, so the slot is cleared with uFalse, as after every
  // successful relay in this file.
  torqCallClrKeepMsg(c, uFalse);
  return true;
}

}  // namespace

void torqCall_T_SendCall(BcsmEvent_* e) {
  TorqFnLog fl(kSrc, "torqCall_T_SendCall");
  BcmPCallCTX_* c = torqPicCtx<BcmPCallCTX_>(e, kSrc);
  // The transition into T_SendCall sends the INVITE; every later event here is the UE's answer on
  // that call.
  if (BcmBcsm::mIsBasicTransition(e) == uTrue) {
    if (!sendToUE(c)) toDisconnect(e);
    return;
  }
  const BcmSipCallEvtInfo_* si = torqPicSipCallInfo(e);
  if (si == nullptr) {
    unhandled(c, e);
    return;
  }
  switch (e->mEvtId) {
    case bcmCallEvtId_Accepted:
      // A provisional answer; T_Alerting handles this same event on its entry.
      BcmBcsm::mProcNext(e, BCSM_PIC_T_Alerting);
      return;
    case bcmCallEvtId_Answered:
      BcmBcsm::mProcNext(e, BCSM_PIC_T_Active);
      return;
    case bcmCallEvtId_Rejected:
      // mRelTermLeg is not set: T_Disconnect relays the UE's rejection to the incoming leg itself.
      torqCallSetRejectCause(c, si->mMsgId, si->mRspCode, torqCallGetLegType(c, si->mCallId));
      toDisconnect(e);
      return;
    case bcmCallEvtId_Canceled:
      // The network cancelled on the incoming leg, so the cause location is the calling user.
      bcmSetQ850Cause(c, torqCallQ850OfMsg(si->mMsgId), causeLoc1_cgUser, uFalse);
      BcmBcsm::mProcNext(e, BCSM_PIC_T_Abandon);
      return;
    case bcmCallEvtId_NoRespond:
      bcmSetSipNFailCause(c, SC_408_Request_Timeout, FC_no_alert, causeLoc1_localSys, uFalse);
      // The UE never answered the INVITE: its leg is dropped without signalling and only the
      // incoming leg is answered with 408.
      torqCallTermLeg(c, LEG_TYPE_orig, uTrue);
      c->mFlags.mRelTermLeg = 1;
      toDisconnect(e);
      return;
    case bcmCallEvtId_NoAnswer:
      releaseBoth(c, e, SC_408_Request_Timeout, FC_no_answer);
      return;
    default:
      unhandled(c, e);
      return;
  }
}

// --- Answer.

namespace {

// The UE's 1xx on entry to T_Alerting and later ones: precondition noted,
// the answering 183 authorized and held, else relayed at once.
void alertingAnswer(BcmPCallCTX_* c, BcsmEvent_* e, const BcmSipCallEvtInfo_* si) {
  const SipMsgId msg = si->mMsgId;
  const B_legType leg = torqCallGetLegType(c, si->mCallId);
  // Only a 183 can take the precondition path; 180 and other 1xx are always relayed.
  if (si->mRspCode == 183) {
    // Once one 183 sets mReqPrecondition, it stays set for the rest of the call.
    if (hasPrecondition100rel(msg, "Require")) c->mFlags.mReqPrecondition = 1;
    // Held only when preconditions are required, the 183 carries SDP and the INVITE's offer is
    // pending (owner 0, the UE's answer); e.g. a 183 without SDP is relayed at once.
    if (c->mFlags.mReqPrecondition && sdpOf(msg, c->mLocalSdp, sizeof(c->mLocalSdp)) && c->mFlags.mRecvOffer &&
        answerAndHold(c, c->mLocalSdp, msg, leg, 0))
      return;
  }
  // Also reached when holding failed, so the same 183 is relayed rather than lost.
  torqUtilChgRecordRoute(&c->mBcsm, msg, c->mRR4NE);
  // uTrue because provisional answers belong to the INVITE transaction.
  if (relayCopy(c, si->mCallId, msg, uTrue) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", idOf(c));
    releaseBoth(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
  }
}

}  // namespace

void torqCall_T_Alerting(BcsmEvent_* e) {
  TorqFnLog fl(kSrc, "torqCall_T_Alerting");
  BcmPCallCTX_* c = torqPicCtx<BcmPCallCTX_>(e, kSrc);
  const BcmSipCallEvtInfo_* si = torqPicSipCallInfo(e);
  // The INVITE's P-Called-Party-ID, when present, is the identity asserted on the UE's answers;
  // empty gives nullptr.
  const char* calledId = c->mPCalledPartyID[0] != '\0' ? c->mPCalledPartyID : nullptr;
  if (BcmBcsm::mIsBasicTransition(e) == uTrue) {
    torqUtilSetCurrTime(&c->mCallTime[sipCallTimeId_Alert]);
    if (si == nullptr || si->mMsgId == 0) {
      // Only the UE's provisional answer leads here.
      releaseBoth(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
      return;
    }
    (void)torqMsgAssertUserOnMsg(si->mMsgId, calledId);
    (void)bcmSipMsgGetUEIP(si->mMsgId, c->mPKTUEIP, sizeof(c->mPKTUEIP));
    // Only the audio flow is taken while alerting.
    takeFlows(c, si->mMsgId, false);
    alertingAnswer(c, e, si);
    return;
  }
  switch (e->mEvtId) {
    // Both the timer and the policy answer let the held 183 go; only the answer also applies the
    // authorization.
    case bcmTimerEvtId_RxQuery:
    case bcmQmEvtId_rsRxAuth:
      releaseHeld(c, e, false);
      return;
    default:
      break;
  }
  if (isPolicyRequest(e->mEvtId)) {
    (void)policyRelease(c, e, true);
    return;
  }
  if (si == nullptr) {
    unhandled(c, e);
    return;
  }
  switch (e->mEvtId) {
    case bcmCallEvtId_Accepted:
      (void)torqMsgAssertUserOnMsg(si->mMsgId, calledId);
      // Each further 1xx from the UE gets the same treatment as the first.
      alertingAnswer(c, e, si);
      return;
    case bcmCallEvtId_Answered:
      (void)torqUtilGetPPAccessNetworkInfo(si->mMsgId, c->mPAccessNetworkInfo, sizeof(c->mPAccessNetworkInfo));
      BcmBcsm::mProcNext(e, BCSM_PIC_T_Active);
      return;
    case bcmCallEvtId_Rejected:
      torqCallSetRejectCause(c, si->mMsgId, si->mRspCode, torqCallGetLegType(c, si->mCallId));
      toDisconnect(e);
      return;
    case bcmCallEvtId_Canceled:
      bcmSetQ850Cause(c, torqCallQ850OfMsg(si->mMsgId), causeLoc1_cgUser, uFalse);
      BcmBcsm::mProcNext(e, BCSM_PIC_T_Abandon);
      return;
    case bcmCallEvtId_SubReq:
    case bcmCallEvtId_SubProvRsp:
    case bcmCallEvtId_SubSuccRsp:
    case bcmCallEvtId_SubFailRsp: {
      // Requests have response code 0; of the responses only 2xx count.
      const bool reqOr2xx = si->mRspCode == 0 || si->mRspCls == sipRspCls_2xx;
      // With preconditions on both sides, the SDP of a PRACK or UPDATE, or of its 2xx, updates the
      // early session description of its side.
      if (c->mFlags.mIsPrecondition && c->mFlags.mReqPrecondition && reqOr2xx &&
          (si->mMethod == sipMethod_PRACK || si->mMethod == sipMethod_UPDATE)) {
        const bool fromUE = torqCallGetLegType(c, si->mCallId) == LEG_TYPE_orig;
        char* dst = fromUE ? c->mLocalSdp : c->mRemoteSdp;
        if (sdpOf(si->mMsgId, dst, sizeof(c->mLocalSdp))) {
          torqCallTakeEarlySdp(c, dst);
        }
      }
      if (relayCopy(c, si->mCallId, si->mMsgId, uFalse) != uTrue) {
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", idOf(c));
        // Only a refused request is answered 500 on its own leg; in either case both legs are
        // released.
        if (si->mRspCode == 0) (void)torqCallSndSubRsp(si->mCallId, si->mMethod, SC_500_Server_Internal_Error);
        releaseBoth(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
      }
      return;
    }
    case bcmCallEvtId_ReqTimeout:
      answerTimedOut(c, si);
      return;
    case bcmCallEvtId_NoAnswer:
      releaseBoth(c, e, SC_408_Request_Timeout, FC_no_answer);
      return;
    default:
      unhandled(c, e);
      return;
  }
}

namespace {

// T_Active's entry: the UE's 2xx to the INVITE.
void activeEntry(BcmPCallCTX_* c, BcsmEvent_* e, const BcmSipCallEvtInfo_* si) {
  torqUtilSetCurrTime(&c->mCallTime[sipCallTimeId_Answer]);
  const SipMsgId ok = si->mMsgId;
  const B_legType leg = torqCallGetLegType(c, si->mCallId);
  Boolean running = uFalse;
  // mIsSessTimer is set only when the call manager reports a session timer running on the UE's
  // leg.
  if (sipCallCheckSessTimer(si->mCallId, &running) == sipRtn_OK && running == uTrue) c->mFlags.mIsSessTimer = 1;
  (void)torqMsgAssertUserOnMsg(ok, c->mPCalledPartyID[0] != '\0' ? c->mPCalledPartyID : nullptr);
  (void)bcmSipMsgGetUEIP(ok, c->mPKTUEIP, sizeof(c->mPKTUEIP));
  // On the 2xx, video and application flows are read too; nothing is read when an audio flow was
  // already taken while alerting.
  takeFlows(c, ok, true);
  (void)bcmSipMsgGetUAInfo(ok, c->mCdUAInfo, sizeof(c->mCdUAInfo));
  (void)torqUtilGetPPAccessNetworkInfo(ok, c->mPAccessNetworkInfo, sizeof(c->mPAccessNetworkInfo));
  bool held = false;
  if (c->mFlags.mIsPrecondition && c->mFlags.mReqPrecondition) {
    // The media were agreed during the early dialog: the 2xx asks only
    // when the session is not authorized yet.
    if (!c->mFlags.mQmAuthed) held = askAndHold(c, ok, leg, 0);
  } else if (sdpOf(ok, c->mLocalSdp, sizeof(c->mLocalSdp))) {
    // With the INVITE's offer pending, this 2xx is the answer (owner 0). Without one the 2xx
    // carries the offer, and the ACK's SDP becomes the answer that T_Active holds with owner 1.
    if (c->mFlags.mRecvOffer)
      held = answerAndHold(c, c->mLocalSdp, ok, leg, 0);
    else
      c->mFlags.mRecvOffer = 1;
  }
  // A held 2xx writes its START when it is let go.
  if (held) return;
  // Not held: START is written and the 2xx is relayed at once.
  torqCallSendCDR(c, CallTicketType_START, ok);
  c->mFlags.mIsNotiStartCDR = 1;
  torqSyncCallCtx(c);
  torqUtilChgRecordRoute(&c->mBcsm, ok, c->mRR4NE);
  // uTrue because the 2xx answers the initial INVITE.
  if (relayCopy(c, si->mCallId, ok, uTrue) != uTrue) {
    TORQ_LOG(L_CRIT, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", idOf(c));
    releaseBoth(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
  }
}

// An in-dialog request or 2xx of the confirmed call.
void activeSub(BcmPCallCTX_* c, BcsmEvent_* e, const BcmSipCallEvtInfo_* si) {
  const SipMsgId msg = si->mMsgId;
  const bool isReq = si->mRspCode == 0;
  // When configured, a re-INVITE is answered 100 on its own leg before anything else.
  if (isReq && si->mMethod == sipMethod_INVITE && bcmUtilIsUse100ReINVITE() == uTrue)
    (void)torqCallSndSubRsp(si->mCallId, sipMethod_INVITE, static_cast<B_sipStatusCode>(100));
  const bool hasSdp = msg != 0 && bcmSipMsgIsSdpBody(msg) == uTrue;
  // Responses with SDP, and every response to UPDATE, write an INTERIM record.
  if (!isReq && (hasSdp || si->mMethod == sipMethod_UPDATE)) torqCallSendCDR(c, CallTicketType_INTERIM, msg);
  // SDP exchanges are tracked only on an authorized session; otherwise the message is just
  // relayed.
  if (c->mFlags.mQmAuthed) {
    // A re-INVITE may change the resource priority kept for policy.
    if (isReq && si->mMethod == sipMethod_INVITE)
      (void)torqUtilGetResourcePriority(msg, c->mResoursePriority, sizeof(c->mResoursePriority));
    const B_legType leg = torqCallGetLegType(c, si->mCallId);
    const bool fromUE = leg == LEG_TYPE_orig;
    char* dst = fromUE ? c->mLocalSdp : c->mRemoteSdp;
    if (hasSdp && sdpOf(msg, dst, sizeof(c->mLocalSdp))) {
      // With an offer pending this SDP is the answer, and the session is authorized again with
      // owner 0 when it came from the UE, 1 when from the network.
      if (c->mFlags.mRecvOffer) {
        torqCallTakeAnswerSdp(c, dst);
        const xui32 owner = fromUE ? 0 : 1;
        const bool flow = c->mFlags.mFlowHeader != 0;
        const Boolean sent = flow ? torqQmSndRqSbiAuth_LO(c, c->mLoLocalAudioIP, c->mLoRemoteAudioIP, owner, uTrue)
                                  : torqQmSndRqSbiAuth(c, c->mPKTUEIP, c->mRmtPKTUEIP, owner, uTrue);
        if (sent == uTrue) {
          // Once held, the message is let go by the RxQuery timer or the policy answer; when
          // holding fails it is relayed below.
          if (holdForPolicy(c, msg, leg)) return;
        } else {
          TORQ_LOG(L_CRIT, kSrc, "callCtxId:0x%lx) FAIL torqQmSndRqAuth", idOf(c));
          // Only the request without flow information ends the call.
          if (!flow) {
            // Requests other than ACK get 500 on their own leg before both legs are released with
            // 503.
            if (isReq && si->mMethod != sipMethod_ACK)
              (void)torqCallSndSubRsp(si->mCallId, si->mMethod, SC_500_Server_Internal_Error);
            releaseBoth(c, e, SC_503_Service_Unavailable, FC_resource_unavailable);
            return;
          }
        }
      } else {
        // With no offer pending this SDP is a new offer, except in an ACK, which only ends an
        // exchange.
        c->mFlags.mRecvOffer = si->mMethod == sipMethod_ACK ? 0 : 1;
      }
    }
  }
  (void)relaySub(c, si, L_CRIT);
}

}  // namespace

void torqCall_T_Active(BcsmEvent_* e) {
  TorqFnLog fl(kSrc, "torqCall_T_Active");
  BcmPCallCTX_* c = torqPicCtx<BcmPCallCTX_>(e, kSrc);
  const BcmSipCallEvtInfo_* si = torqPicSipCallInfo(e);
  if (BcmBcsm::mIsBasicTransition(e) == uTrue) {
    if (si == nullptr || si->mMsgId == 0) {
      releaseBoth(c, e, SC_500_Server_Internal_Error, FC_temp_fail);
      return;
    }
    activeEntry(c, e, si);
    return;
  }
  switch (e->mEvtId) {
    case bcmTimerEvtId_RxQuery:
    case bcmQmEvtId_rsRxAuth:
      // true because the held message may be the 2xx, whose release writes START.
      releaseHeld(c, e, true);
      return;
    default:
      break;
  }
  if (isPolicyRequest(e->mEvtId)) {
    (void)policyRelease(c, e, false);
    return;
  }
  if (si == nullptr) {
    unhandled(c, e, L_CRIT);
    return;
  }
  switch (e->mEvtId) {
    case bcmCallEvtId_Ack: {
      const B_legType leg = torqCallGetLegType(c, si->mCallId);
      // An ACK whose SDP answers the offer carried by the 2xx is authorized with owner 1 and held.
      if (sdpOf(si->mMsgId, c->mRemoteSdp, sizeof(c->mRemoteSdp)) && c->mFlags.mRecvOffer &&
          answerAndHold(c, c->mRemoteSdp, si->mMsgId, leg, 1))
        return;
      // Any other ACK closes the offer/answer exchange.
      c->mFlags.mRecvOffer = 0;
      // mIsINVAcked is set only after a successful relay; from then on releaseHeld treats held
      // messages as in-dialog.
      if (relayCopy(c, si->mCallId, si->mMsgId, uTrue) == uTrue)
        c->mFlags.mIsINVAcked = 1;
      else
        TORQ_LOG(L_CRIT, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy(ACK)", idOf(c));
      torqSyncCallCtx(c);
      return;
    }
    case bcmCallEvtId_Released: {
      const B_legType leg = torqCallGetLegType(c, si->mCallId);
      // A BYE on the UE's leg comes from the called user; one on the incoming leg comes from the
      // calling user.
      bcmSetQ850Cause(c, torqCallQ850OfMsg(si->mMsgId), leg == LEG_TYPE_orig ? causeLoc1_cdUser : causeLoc1_cgUser, uFalse);
      toDisconnect(e);
      return;
    }
    case bcmCallEvtId_SubReq:
    case bcmCallEvtId_SubSuccRsp:
      activeSub(c, e, si);
      return;
    case bcmCallEvtId_ReqTimeout:
      answerTimedOut(c, si);
      return;
    case bcmCallEvtId_No2xxAck:
      TORQ_LOG(L_CRIT, kSrc, "bcmCallEvtId_No2xxAck  T_Active");
      bcmSetFailCause(c, FC_protocol_error_unspecified, causeLoc1_localSys, uFalse);
      releaseBoth(c, e);
      return;
    case bcmCallEvtId_SessExpired:
      TORQ_LOG(L_CRIT, kSrc, "callCtxId:0x%lx) bcmCallEvtId_SessExpired T_Active, Calling_uri(%s)", idOf(c),
               c->mCallingURI);
      bcmSetFailCause(c, FC_protocol_error_unspecified, causeLoc1_localSys, uFalse);
      releaseBoth(c, e);
      return;
    case bcmCallEvtId_ServerTrsTimeout:
      // A server transaction timeout is only logged; the call stays up.
      TORQ_LOG(L_CRIT, kSrc, "bcmCallEvtId_ServerTrsTimeout  T_Active");
      return;
    default:
      // An unlisted event's message is still relayed before the event is logged.
      if (si->mMsgId != 0) (void)relayCopy(c, si->mCallId, si->mMsgId, uFalse);
      unhandled(c, e, L_CRIT);
      return;
  }
}

// --- Release.

void torqCall_T_Abandon(BcsmEvent_* e) {
  TorqFnLog fl(kSrc, "torqCall_T_Abandon");
  BcmPCallCTX_* c = torqPicCtx<BcmPCallCTX_>(e, kSrc);
  const BcmSipCallEvtInfo_* si = torqPicSipCallInfo(e);
  if (BcmBcsm::mIsBasicTransition(e) == uTrue) {
    const SipCallId from = si != nullptr ? si->mCallId : 0;
    const SipCallId opp = torqCallGetOppCallId(c, from);
    torqUtilSetCurrTime(&c->mCallTime[sipCallTimeId_Release]);
    // The CANCEL record is written on entry, before the UE's leg is cancelled.
    torqCallSendCDR(c, CallTicketType_CANCEL, si != nullptr ? si->mMsgId : 0);
    bool failed = false;
    // On success nothing more happens now: the UE's 487 arrives as Rejected, or its 2xx as
    // GlareAnswered.
    if (opp == 0) {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no opposite SipCallId", idOf(c));
      failed = true;
    } else if (torqCallCancel(opp, nullptr) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallCancel", idOf(c));
      // A refused CANCEL marks the UE's leg, so T_Disconnect releases it by its state.
      c->mFlags.mRelOrigLeg = 1;
      failed = true;
    }
    if (failed) {
      // The incoming leg is answered 487 directly here, so it is not marked for release.
      bcmSetSipNFailCause(c, SC_487_Request_Terminated, FC_temp_fail, causeLoc1_localSys, uFalse);
      (void)torqCallReject(c->mLegId[LEG_TYPE_term], SC_487_Request_Terminated, nullptr, CS_UNDEFINED_CAUSE);
      toDisconnect(e);
    }
    return;
  }
  if (si == nullptr) return;  // only the call's own events matter here
  switch (e->mEvtId) {
    case bcmCallEvtId_SubProvRsp:
    case bcmCallEvtId_SubSuccRsp:
    case bcmCallEvtId_SubFailRsp:
      // Responses to the CANCEL itself are expected and ignored.
      if (si->mMethod != sipMethod_CANCEL)
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) unhandled event(%s) method(%s)", idOf(c), STR_BcmEvtId(e->mEvtId),
                 STR_SipMethod(si->mMethod, uFalse));
      return;
    case bcmCallEvtId_Rejected:
      // The UE's 487 to the cancelled INVITE; T_Disconnect relays it to the incoming leg.
      torqCallSetRejectCause(c, si->mMsgId, si->mRspCode, torqCallGetLegType(c, si->mCallId));
      toDisconnect(e);
      return;
    // The UE answered before the CANCEL: the incoming leg gets 487, and the UE's leg is marked, so
    // releaseLeg finds it Canceled and acknowledges it and sends BYE.
    case bcmCallEvtId_GlareAnswered:
      (void)torqCallReject(torqCallGetOppCallId(c, si->mCallId), SC_487_Request_Terminated, nullptr,
                           CS_UNDEFINED_CAUSE);
      c->mFlags.mRelOrigLeg = 1;
      toDisconnect(e);
      return;
    case bcmCallEvtId_Terminated: {
      bcmSetSipNFailCause(c, SC_487_Request_Terminated, FC_temp_fail, causeLoc1_localSys, uFalse);
      const B_legType leg = torqCallGetLegType(c, si->mCallId);
      // The terminated leg is dropped without signalling and the other one is marked for release.
      torqCallTermLeg(c, leg, uFalse);
      if (leg == LEG_TYPE_orig) c->mFlags.mRelTermLeg = 1;
      if (leg == LEG_TYPE_term) c->mFlags.mRelOrigLeg = 1;
      toDisconnect(e);
      return;
    }
    default:
      unhandled(c, e);
      return;
  }
}

namespace {

// Frees the context once both legs are gone and no policy termination is
// pending. true when it was freed.
bool clearWhenDone(BcmPCallCTX_* c) {
  // Both leg ids must be 0 and no session termination may be pending; otherwise later events call
  // this again.
  if (c->mLegId[LEG_TYPE_term] != 0 || c->mLegId[LEG_TYPE_orig] != 0 || c->mFlags.mQmSessTermProc) return false;
  torqCallClear(c);
  return true;
}

}  // namespace

void torqCall_T_Disconnect(BcsmEvent_* e) {
  TorqFnLog fl(kSrc, "torqCall_T_Disconnect");
  BcmPCallCTX_* c = torqPicCtx<BcmPCallCTX_>(e, kSrc);
  const BcmSipCallEvtInfo_* si = torqPicSipCallInfo(e);
  if (BcmBcsm::mIsBasicTransition(e) == uTrue) {
    // A release reached without any cause gets 500 with a temporary-failure code.
    if (c->mRelCauseInd.mType == causeType_unknown)
      bcmSetSipNFailCause(c, SC_500_Server_Internal_Error, FC_temp_fail, causeLoc1_localSys, uFalse);
    torqUtilSetCurrTime(&c->mCallTime[sipCallTimeId_Release]);
    if (e->mPicPrev == BCSM_PIC_T_Active) torqSyncCallCtx(c);
    // A message still held for the policy answer goes nowhere now.
    torqCallClrKeepMsg(c, uTrue);
    // A policy-authorized session is ended; while mQmSessTermProc is set the context is kept until
    // the answer or the RxQuery timer arrives.
    if (c->mFlags.mQmAuthed) {
      const Boolean sent = c->mIndAscUri[0] == '\0' ? torqQmSndRqSessTerm(c) : torqQmSndRqSbiSessTerm(c);
      if (sent == uTrue && bcmBcsmSetTimer(c, BCSM_TIMER_RxQuery, nullptr) == uTrue)
        c->mFlags.mQmSessTermProc = 1;
      else
        TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSndRqSessTerm", idOf(c));
    }
    bool marks = true;
    switch (e->mEvtId) {
      // The UE's rejection is relayed to the incoming leg as the INVITE's final answer; no leg is
      // released through the marks.
      case bcmCallEvtId_Rejected:
        torqCallSendCDR(c, CallTicketType_CANCEL, si != nullptr ? si->mMsgId : 0);
        if (si == nullptr || relayCopy(c, si->mCallId, si->mMsgId, uTrue) != uTrue)
          TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", idOf(c));
        marks = false;
        break;
      // A BYE from one leg is relayed to the other as in-dialog; no leg is released through the
      // marks.
      case bcmCallEvtId_Released:
        torqCallSendCDR(c, CallTicketType_STOP, si != nullptr ? si->mMsgId : 0);
        if (si == nullptr || relayCopy(c, si->mCallId, si->mMsgId, uFalse) != uTrue)
          TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", idOf(c));
        marks = false;
        break;
      // Each leg is released according to its call state and then dropped.
      case bcmCallEvtId_ReleaseCall:
        releaseLeg(c, LEG_TYPE_term);
        releaseLeg(c, LEG_TYPE_orig);
        c->mFlags.mInitRelCall = 1;
        torqCallTermLeg(c, LEG_TYPE_term, uTrue);
        torqCallTermLeg(c, LEG_TYPE_orig, uTrue);
        break;
      // Operator release marks whichever legs exist; the marks below then release them.
      case bcmCallEvtId_ReleaseCallByOper:
        c->mFlags.mRelCallByOper = 1;
        c->mFlags.mInitRelCall = 1;
        if (c->mLegId[LEG_TYPE_orig] != 0) c->mFlags.mRelOrigLeg = 1;
        if (c->mLegId[LEG_TYPE_term] != 0) c->mFlags.mRelTermLeg = 1;
        break;
      default:
        // Handlers come here on whatever event showed the failure.
        break;
    }
    // Example: a failure in T_SendCall before the INVITE went out marks only mRelTermLeg, so only
    // the incoming leg is rejected.
    if (marks) {
      if (c->mFlags.mRelTermLeg && c->mLegId[LEG_TYPE_term] != 0) releaseLeg(c, LEG_TYPE_term);
      if (c->mFlags.mRelOrigLeg && c->mLegId[LEG_TYPE_orig] != 0) releaseLeg(c, LEG_TYPE_orig);
      // From here on, later messages on either leg are no longer relayed.
      c->mFlags.mInitRelCall = 1;
    }
    (void)clearWhenDone(c);
    return;
  }
  switch (e->mEvtId) {
    case bcmQmEvtId_rsRxSessionTermination:
    case bcmQmEvtId_rsSbiSessionTermination: {
      // The session-termination answer came; its result code is only logged.
      bcmBcsmCancelTimer(c, BCSM_TIMER_RxQuery);
      const BcmQmEvtInfo_* qi = torqPicQmInfo(e);
      int result = 0;
      if (qi != nullptr && qi->mMsg != nullptr)
        result = e->mEvtId == bcmQmEvtId_rsRxSessionTermination
                     ? static_cast<int>(static_cast<const CSCF_rsRxSessionTerminationStruct*>(qi->mMsg)->mResultCode)
                     : static_cast<int>(static_cast<const CSCF_rsSbiSessionTerminationType*>(qi->mMsg)->mResultCode);
      TORQ_LOG(L_DEB2, kSrc, "callCtxId:0x%lx) Rx Session-Termination-Response(result:%d)", idOf(c), result);
      // The answer or the timer ends the wait, so clearWhenDone can free the context.
      c->mFlags.mQmSessTermProc = 0;
      break;
    }
    case bcmTimerEvtId_RxQuery:
      c->mFlags.mQmSessTermProc = 0;
      break;
    default:
      if (si == nullptr) {
        unhandled(c, e);
        break;
      }
      // A leg the call manager reports as terminated is dropped.
      if (e->mEvtId == bcmCallEvtId_Terminated) {
        torqCallTermLeg(c, torqCallGetLegType(c, si->mCallId), uFalse);
      } else if (si->mMsgId != 0 && !c->mFlags.mInitRelCall) {
        // Messages still relay until release starts here; e.g. after Rejected or Released entered
        // Disconnect, a 200 to the BYE still goes to the other leg.
        if (relayCopy(c, si->mCallId, si->mMsgId, uFalse) != uTrue)
          TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqCallProxy", idOf(c));
      }
      break;
  }
  (void)clearWhenDone(c);
}
