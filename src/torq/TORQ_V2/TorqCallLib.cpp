// The leg library of a proxied INVITE dialog (TorqCallLib.h).
#include "TorqCallLib.h"

#include <sys/time.h>

#include "BcmBcsm.h"
#include "BcmMain.h"
#include "BcmSipMsg.h"
#include "BcmUtilChrg.h"
#include "IpcUtil.h"
#include "SipCallApi.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"
#include "SipMsgText.h"
#include "SipUtil.h"
#include "TorqCdr.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqMain.h"

namespace {

// The file name passed to every log line of this file, so each message can be traced to its
// source.
const char kSrc[] = "TorqCallLib.cpp";

// Log text for a leg index; LEG_TYPE_max and any value other than term or orig all print as
// "LEG_TYPE_max".
const char* legText(B_legType leg) {
  switch (leg) {
    case LEG_TYPE_term:
      return "LEG_TYPE_term";
    case LEG_TYPE_orig:
      return "LEG_TYPE_orig";
    default:
      return "LEG_TYPE_max";
  }
}

// The command of a relayed message on the opposite leg; null (with the
// reason logged when it has one) when the message may not be relayed.
typedef SipRtn (*CallCmd)(SipCallId, SipMsgId);
// A message counts as a response exactly when its status code is not 0, so a request is the code-0
// case. For the initial INVITE transaction only INVITE, ACK and INVITE responses map to a command;
// a CANCEL request, a BYE or a response to another method there falls to the "invalid SIP method"
// line. Inside the dialog every message maps by kind alone.
CallCmd relayCmd(BcmBcsmId ctxId, SipMethod method, SipRspCls cls, xui16 code, Boolean isInitINVITE) {
  const bool isRsp = code != 0;
  // A response to CANCEL is refused whether or not the transaction is the initial INVITE, so this
  // test comes before the isInitINVITE split.
  if (isRsp && method == sipMethod_CANCEL) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) SIP response to CANCEL request NOT ALLOWED", ctxId);
    return nullptr;
  }
  if (isInitINVITE != uTrue) {
    if (isRsp) return sipCallSubRsp;
    if (method == sipMethod_CANCEL) return sipCallCancel;
    if (method == sipMethod_BYE) return sipCallRelease;
    return sipCallSubReq;
  }
  if (!isRsp && method == sipMethod_INVITE) return sipCallInitiate;
  if (!isRsp && method == sipMethod_ACK) return sipCallAck;
  if (isRsp && method == sipMethod_INVITE) {
    switch (cls) {
      case sipRspCls_1xx:
        return sipCallAccept;
      case sipRspCls_2xx:
        return sipCallAnswer;
      case sipRspCls_3xx:
      case sipRspCls_4xx:
      case sipRspCls_5xx:
      case sipRspCls_6xx:
        return sipCallReject;
      default:
        // An INVITE response whose class is none or unknown is refused without a log line, unlike
        // the other refusals.
        return nullptr;  // no class: nothing to say about it
    }
  }
  TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) invalid SIP method(%s)", ctxId, STR_SipMethod(method, uFalse));
  return nullptr;
}

// Steps shared by reject, release and cancel once the message is built: the
// Reason, the caller's copy, the hand-over (the message is deleted when the
// call manager refuses it).
Boolean sendBuilt(SipCallId callId, SipMsgId msg, SipMsgId* pMsgId, B_q850Cause q850, SipRtn (*cmd)(SipCallId, SipMsgId),
                  const char* what, xui32 statusCode) {
  // A failure to add the Reason is only logged: the message still goes out, without the cause.
  if (q850 != 0 && bcmSipMsgSetReason(msg, q850, nullptr) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "callId:0x%lx) FAIL bcmSipMsgSetReason(q850:%d)", callId, static_cast<int>(q850));
  // The copy is taken before the hand-over because after a successful cmd the message belongs to
  // the call manager. A failed copy leaves *pMsgId at 0, so the caller can tell there is nothing
  // to delete, and the send still goes ahead.
  if (pMsgId != nullptr) {
    *pMsgId = 0;
    const SipRtn rtn = sipMsgCopy(msg, pMsgId);
    if (rtn != sipRtn_OK) {
      *pMsgId = 0;
      TORQ_LOG(L_MIN, kSrc, "callId:0x%lx) FAIL sipMsgCopy(msgId:0x%lx) rtn(%s)", callId, msg, STR_SipRtn(rtn));
    }
  }
  const SipRtn rtn = cmd(callId, msg);
  if (rtn != sipRtn_OK) {
    // statusCode 0 selects the log format without a code; release and cancel pass 0 here.
    if (statusCode != 0)
      TORQ_LOG(L_MIN, kSrc, "FAIL %s(callId:0x%lx statusCode:%u) rtn(%s)", what, callId, statusCode, STR_SipRtn(rtn));
    else
      TORQ_LOG(L_MIN, kSrc, "FAIL %s(callId:0x%lx) rtn(%s)", what, callId, STR_SipRtn(rtn));
    // A refused message was never taken by the call manager, so it is deleted here; any copy
    // already given through pMsgId stays the caller's.
    sipMsgDelete(msg);
    return uFalse;
  }
  return uTrue;
}

}  // namespace

B_legType torqCallGetLegType(BcmPCallCTX_* pCallCtx, SipCallId callId) {
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return LEG_TYPE_max;
  }
  // Refusing 0 first keeps an empty leg slot, which also holds 0, from matching.
  if (callId == 0) return LEG_TYPE_max;
  // Term is tested before orig, so if both slots held the same id the result would be
  // LEG_TYPE_term.
  if (pCallCtx->mLegId[LEG_TYPE_term] == callId) return LEG_TYPE_term;
  if (pCallCtx->mLegId[LEG_TYPE_orig] == callId) return LEG_TYPE_orig;
  return LEG_TYPE_max;
}

B_legType torqCallGetOppLegType(BcmPCallCTX_* pCallCtx, SipCallId callId) {
  switch (torqCallGetLegType(pCallCtx, callId)) {
    case LEG_TYPE_term:
      return LEG_TYPE_orig;
    case LEG_TYPE_orig:
      return LEG_TYPE_term;
    default:
      return LEG_TYPE_max;
  }
}

SipCallId torqCallGetOppCallId(BcmPCallCTX_* pCallCtx, SipCallId callId) {
  const B_legType opp = torqCallGetOppLegType(pCallCtx, callId);
  // The opposite slot may itself hold 0 when that leg was already forgotten by torqCallTermLeg;
  // the result is then 0, as when no leg matches.
  return opp == LEG_TYPE_max ? 0 : pCallCtx->mLegId[opp];
}

Boolean torqCallProxy(BcmPCallCTX_* pCallCtx, SipCallId callId, SipMsgId msgId, Boolean isInitINVITE) {
  TorqFnLog fl(kSrc, "torqCallProxy");
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return uFalse;
  }
  if (callId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipCallId is invalid");
    return uFalse;
  }
  if (msgId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  const BcmBcsmId ctxId = pCallCtx->mBcsm.mCtxId;
  const SipCallId opp = torqCallGetOppCallId(pCallCtx, callId);
  if (opp == 0) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) opposite call ID is NULL", ctxId);
    return uFalse;
  }
  // Both outputs start from neutral values so the log and the table see defined values even when
  // sipMsgGetType leaves one unset.
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  SipRtn rtn = sipMsgGetType(msgId, &method, &cls, &code);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgGetType(msgId:0x%lx) rtn(%s)", ctxId, msgId, STR_SipRtn(rtn));
    return uFalse;
  }
  // relayCmd logs its own reason, so a null command returns here without another log line.
  CallCmd cmd = relayCmd(ctxId, method, cls, code, isInitINVITE);
  if (cmd == nullptr) return uFalse;
  // The command goes to the opposite leg's call, not to callId, on which the message arrived.
  rtn = cmd(opp, msgId);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL SIP call control API. rtn(%s)", ctxId, STR_SipRtn(rtn));
    return uFalse;
  }
  return uTrue;
}

Boolean torqCallReject(SipCallId callId, B_sipStatusCode statusCode, SipMsgId* pMsgId, B_q850Cause q850) {
  TorqFnLog fl(kSrc, "torqCallReject");
  if (callId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipCallId is invalid");
    return uFalse;
  }
  SipMsgId msg = 0;
  // The status code is narrowed to 16 bits, the width sipCallMakeRsp takes.
  const SipRtn rtn = sipCallMakeRsp(callId, sipMethod_INVITE, static_cast<xui16>(statusCode), &msg);
  if (rtn != sipRtn_OK || msg == 0) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipCallMakeRsp(callId:0x%lx statusCode:%u) rtn(%s)", callId,
             static_cast<xui32>(statusCode), STR_SipRtn(rtn));
    return uFalse;
  }
  // For example, torqCallReject(id, 486, &copy, cause) builds the 486, adds the Reason because
  // cause is not 0, copies it into copy and hands it over with sipCallReject.
  return sendBuilt(callId, msg, pMsgId, q850, sipCallReject, "sipCallReject", static_cast<xui32>(statusCode));
}

Boolean torqCallRelease(SipCallId callId, SipMsgId* pMsgId, B_q850Cause q850) {
  TorqFnLog fl(kSrc, "torqCallRelease");
  if (callId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipCallId is invalid");
    return uFalse;
  }
  SipMsgId msg = 0;
  const SipRtn rtn = sipCallMakeReq(callId, sipMethod_BYE, &msg);
  if (rtn != sipRtn_OK || msg == 0) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipCallMakeReq(callId:0x%lx sipMethod_BYE) rtn(%s)", callId, STR_SipRtn(rtn));
    return uFalse;
  }
  return sendBuilt(callId, msg, pMsgId, q850, sipCallRelease, "sipCallRelease", 0);
}

Boolean torqCallCancel(SipCallId callId, SipMsgId* pMsgId) {
  TorqFnLog fl(kSrc, "torqCallCancel");
  if (callId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipCallId is invalid");
    return uFalse;
  }
  SipMsgId msg = 0;
  const SipRtn rtn = sipCallMakeReq(callId, sipMethod_CANCEL, &msg);
  if (rtn != sipRtn_OK || msg == 0) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipCallMakeReq(callId:0x%lx %s) rtn(%s)", callId,
             STR_SipMethod(sipMethod_CANCEL, uFalse), STR_SipRtn(rtn));
    return uFalse;
  }
  // A cause of 0 makes sendBuilt skip the Reason, so a CANCEL never carries one.
  return sendBuilt(callId, msg, pMsgId, static_cast<B_q850Cause>(0), sipCallCancel, "sipCallCancel", 0);
}

Boolean torqCallSndSubRsp(SipCallId callId, SipMethod method, B_sipStatusCode statusCode) {
  TorqFnLog fl(kSrc, "torqCallSndSubRsp");
  if (callId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipCallId is invalid");
    return uFalse;
  }
  SipMsgId msg = 0;
  // Same build-and-hand pattern as sendBuilt, but with no Reason and no copy for the caller;
  // failures log at CRIT.
  SipRtn rtn = sipCallMakeRsp(callId, method, static_cast<xui16>(statusCode), &msg);
  if (rtn != sipRtn_OK || msg == 0) {
    TORQ_LOG(L_CRIT, kSrc, "FAIL sipCallMakeRsp(callId:0x%lx statusCode:%u) rtn(%s)", callId,
             static_cast<xui32>(statusCode), STR_SipRtn(rtn));
    return uFalse;
  }
  rtn = sipCallSubRsp(callId, msg);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_CRIT, kSrc, "FAIL sipCallSubRsp(callId:0x%lx statusCode:%u) rtn(%s)", callId,
             static_cast<xui32>(statusCode), STR_SipRtn(rtn));
    sipMsgDelete(msg);
    return uFalse;
  }
  return uTrue;
}

void torqCallTermLeg(BcmPCallCTX_* pCallCtx, B_legType legType, Boolean termCall) {
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return;
  }
  // Any other index, LEG_TYPE_max included, returns silently with nothing changed.
  if (legType != LEG_TYPE_term && legType != LEG_TYPE_orig) return;
  const SipCallId leg = pCallCtx->mLegId[legType];
  // An already forgotten leg is not terminated again.
  if (leg == 0) return;
  if (termCall == uTrue) {
    // sipCallTerm drops the call inside the call manager; no message is sent.
    const SipRtn rtn = sipCallTerm(leg);
    if (rtn != sipRtn_OK)
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipCallTerm(callId:0x%lx) rtn(%s)", pCallCtx->mBcsm.mCtxId, leg,
               STR_SipRtn(rtn));
  }
  // The slot is cleared even when sipCallTerm failed, so the context never points at the call
  // again after this returns.
  pCallCtx->mLegId[legType] = 0;
  TORQ_LOG(L_DEB1, kSrc, "callCtxId:0x%lx) OK termination of %s leg(callId:0x%lx)", pCallCtx->mBcsm.mCtxId,
           legText(legType), leg);
}

Boolean torqCallKeepMsg(BcmPCallCTX_* pCallCtx, SipMsgId msgId, B_legType legType) {
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return uFalse;
  }
  if (msgId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  const BcmBcsmId ctxId = pCallCtx->mBcsm.mCtxId;
  SipMsgId copy = 0;
  // The copy is made before the old one is touched, so a failed copy leaves the earlier kept
  // message in place.
  const SipRtn rtn = sipMsgCopy(msgId, &copy);
  if (rtn != sipRtn_OK || copy == 0) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipMsgCopy(msgId:0x%lx) rtn(%s)", ctxId, msgId, STR_SipRtn(rtn));
    return uFalse;
  }
  // The earlier copy is ours alone (handlers that hand a copy on forget it
  // first); nothing else would ever delete it.
  if (pCallCtx->mSipEvt.mSipMsgId != 0) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) a stored SipMsgId alreday existed", ctxId);
    sipMsgDelete(pCallCtx->mSipEvt.mSipMsgId);
  }
  pCallCtx->mSipEvt.mSipMsgId = copy;
  pCallCtx->mSipEvt.mLeg = legType;
  return uTrue;
}

void torqCallGetKeepMsg(BcmPCallCTX_* pCallCtx, SipMsgId* pMsgId, B_legType* pLegType) {
  // Without an output pointer there is nowhere to report, so nothing is written at all.
  if (pMsgId == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pMsgId");
    return;
  }
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    *pMsgId = 0;
    return;
  }
  *pMsgId = pCallCtx->mSipEvt.mSipMsgId;
  if (pLegType != nullptr) *pLegType = pCallCtx->mSipEvt.mLeg;
}

Boolean torqCallClrKeepMsg(BcmPCallCTX_* pCallCtx, Boolean doDelMsg) {
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return uFalse;
  }
  // doDelMsg uFalse only forgets the id, for a kept copy whose ownership already passed to the
  // call manager.
  if (doDelMsg == uTrue && pCallCtx->mSipEvt.mSipMsgId != 0) sipMsgDelete(pCallCtx->mSipEvt.mSipMsgId);
  pCallCtx->mSipEvt.mSipMsgId = 0;
  return uTrue;
}

void torqCallSetTime(BcmPCallCTX_* pCallCtx, SipCallTimeId timeId) {
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return;
  }
  // Ids from sipCallTimeId_Max on would index past mCallTime.
  if (static_cast<xui32>(timeId) >= sipCallTimeId_Max) return;
  timeval& t = pCallCtx->mCallTime[timeId];
  // A slot that is not zero was already stamped, so the first time wins; a later call for the same
  // id changes nothing.
  if (t.tv_sec != 0 || t.tv_usec != 0) return;
  gettimeofday(&t, nullptr);
}

void torqCallClear(BcmPCallCTX_* pCallCtx) {
  TorqFnLog fl(kSrc, "torqCallClear");
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return;
  }
  // Both legs go first, then the kept message and the timer, and only then the slot is freed, so
  // no step reads the context after torqFreeCallCtx.
  torqCallTermLeg(pCallCtx, LEG_TYPE_term, uTrue);
  torqCallTermLeg(pCallCtx, LEG_TYPE_orig, uTrue);
  torqCallClrKeepMsg(pCallCtx, uTrue);
  // The timer carries the record's address: it must not outlive the slot.
  if (pCallCtx->mBcsm.mTimerId != 0) bcmBcsmCancelTimer(pCallCtx, BCSM_TIMER_Unspecfied);
  torqFreeCallCtx(pCallCtx);
}

void torqCallTerminate(BcmPCallCTX_* pCallCtx, BcmEvtId bcmEvtId) {
  TorqFnLog fl(kSrc, "torqCallTerminate");
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return;
  }
  // Only the two release events drive the machine from here; any other event is ignored.
  if (bcmEvtId != bcmCallEvtId_ReleaseCall && bcmEvtId != bcmCallEvtId_ReleaseCallByOper) return;
  const B_bcsmPic pic = pCallCtx->mBcsm.mBcsmPic;
  // A context already at a Disconnect point is not driven there again.
  if (pic == BCSM_PIC_O_Disconnect || pic == BCSM_PIC_T_Disconnect) return;
  BcmMain* frame = BcmMain::sInstance;
  BcmBcsm* bcsm = frame != nullptr ? frame->mBcsm[BCSM_TYPE_call] : nullptr;
  if (bcsm == nullptr) {
    TORQ_LOG(L_MAJ, kSrc, "callCtxId:0x%lx) no call state machine", pCallCtx->mBcsm.mCtxId);
    return;
  }
  // The event is set with no information before mProcPic runs the point that consumes it.
  bcsm->mSetEvent(pCallCtx, bcmEvtId, nullptr);
  const B_bcsmDir dir = pCallCtx->mBcsm.mBcsmDir;
  // A direction of BCSM_DIR_terminate goes to T_Disconnect; every other direction to O_Disconnect.
  bcsm->mProcPic(dir, dir == BCSM_DIR_terminate ? BCSM_PIC_T_Disconnect : BCSM_PIC_O_Disconnect);
}

Boolean torqCallInitiate(BcmPCallCTX_* pCallCtx, SipMsgId msgId, SipTpInfo* pTpInfo) {
  TorqFnLog fl(kSrc, "torqCallInitiate");
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pCallCtx");
    return uFalse;
  }
  if (msgId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (pTpInfo == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "pTpInfo");
    return uFalse;
  }
  const BcmBcsmId ctxId = pCallCtx->mBcsm.mCtxId;
  SipCallId callId = 0;
  SipRtn rtn = sipCallCreate(&callId, *pTpInfo, nullptr);
  if (rtn != sipRtn_OK || callId == 0) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipCallCreate() rtn(%s)", ctxId, STR_SipRtn(rtn));
    return uFalse;
  }
  // The context id itself, widened through uintptr_t, becomes the pointer value: the call event
  // entry reads it back as an id, not as an address.
  rtn = sipCallSetUserPtr(callId, reinterpret_cast<void*>(static_cast<uintptr_t>(ctxId)));
  // A failed user pointer is only logged; the start goes ahead.
  if (rtn != sipRtn_OK)
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipCallSetUserPtr(callId:0x%lx) rtn(%s)", ctxId, callId,
             STR_SipRtn(rtn));
  rtn = sipCallInitiate(callId, msgId);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL sipCallInitiate() rtn(%s)", ctxId, STR_SipRtn(rtn));
    // Nobody would ever end the call the failed start left behind.
    (void)sipCallTerm(callId);
    return uFalse;
  }
  // The slot is set only after a successful start, so a failure leaves mLegId[LEG_TYPE_orig]
  // unchanged.
  pCallCtx->mLegId[LEG_TYPE_orig] = callId;
  return uTrue;
}

namespace {
// The call records' own numbering (a retry keeps the number).
xui32 sCallCdrSeq = 0;
}  // namespace

void torqCallSendCDR(BcmPCallCTX_* pCallCtx, B_CallTicketType callticketType, SipMsgId msgId) {
  TorqFnLog fl(kSrc, "torqCallSendCDR");
  if (pCallCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pCallCtx");
    return;
  }
  BcmPCallCTX_& c = *pCallCtx;
  // After the closing record nothing more goes out for the call.
  if (c.mFlags.mEOC) return;
  BcmMain* frame = BcmMain::sInstance;
  if (frame == nullptr) return;
  const IpcIDStruct& me = frame->mMyIpcID.ipcid_s;
  // The ATTEMPT opens the call at the local charging instance; every later
  // record follows the instance and relay that took the last one.
  const IpcPhysicalID dest =
      callticketType == CallTicketType_ATTEMPT
          ? ipcPhAddr(IPC_ADDR_HOST_LOCAL, g_TorqMain.mCDRM, me.mInstID, IPC_ADDR_RDM_NOT_SPEC)
          : ipcPhAddr(me.mHostID, g_TorqMain.mCDRM, c.mCDRMInstId & 0xFF, c.mRdmInstId & 0xF);
  CSCF_ChargingInfo_NF* b = nullptr;
  // The post-increment gives each record a new sequence number; the retry inside torqCdrSend
  // resends the same buffer and so keeps it.
  IpcMsg* msg = torqCdrBuf(dest, sCallCdrSeq++, &b);
  // Without the frame there is no buffer, and nothing is sent.
  if (msg == nullptr) return;
  torqCdrFillCtx(b, callticketType, c.mBcsm, &c.mInitRmtAddr, c.mOgtAddr, c.mRelCauseInd, c.mICID, c.mChrgAddr,
                 c.mFlags.mIsTrc ? &c.mTrcJobs : nullptr);
  b->mUEType = c.mFlags.mIsPBXCall ? UEType_Biz : UEType_SoIP;
  // The sent URIs are mostly the received ones: each number is taken once.
  const bool callingOk = torqCdrNumber(c.mCallingURI, b->mRxCallingPartyNum);
  torqCdrNumberAs(c.mTxCallingURI, c.mCallingURI, callingOk, b->mRxCallingPartyNum, b->mTxCallingPartyNum);
  const bool calledOk = torqCdrNumber(c.mCalledURI, b->mRxCalledPartyNum);
  torqCdrNumberAs(c.mTxCalledURI, c.mCalledURI, calledOk, b->mRxCalledPartyNum, b->mTxCalledPartyNum);
  // Every call time is copied, unstamped ones included; those stay zero.
  for (xui32 i = 0; i < sipCallTimeId_Max; ++i) b->mCallTime[i] = c.mCallTime[i];
  b->mPCRFRejectCode = static_cast<xui32>(c.mRxAbortCause);
  // Only the first access-network charging id is recorded, and only when at least one exists.
  if (c.mANCIDNum != 0) torqCdrText(b->mCvInfo.mGCID, c.mANCID[0].mAccessNetworkChargingIDValue);
  char anc[64];
  // The address is first turned into text in a local buffer and then copied into the record field;
  // the UE IP below takes the same two steps.
  torqCdrText(anc, c.mANCAddr);
  torqCdrText(b->mCvInfo.mGGSN, anc);
  torqCdrText(b->mCvInfo.mCha, c.mCha);
  bcmUtilFillCDRSipInfo(b, callticketType, msgId);
  char ueip[64];
  torqCdrText(ueip, c.mPKTUEIP);
  torqCdrText(b->mPKTUEIP, ueip);

  int rdm = 0;
  // A record that was lost by both sends returns here and leaves mCDRMInstId, mRdmInstId and mEOC
  // unchanged.
  if (torqCdrSend("callCtxId", c.mBcsm.mCtxId, msg, &rdm) != uTrue) return;
  IpcAddrText addr;
  TORQ_LOG(L_DEB2, kSrc, "callCtxId:0x%lx) OK send CSCF_nfChargingInfo(0x%x size:%u) to CDRM(%s) with rdmID(%u)",
           c.mBcsm.mCtxId, msg->mHead.mMsgID, msg->mHead.mBodyLen, ipcUtilAddrID2Str(msg->mHead.mDestID, &addr),
           static_cast<xui32>(rdm));
  // The destination is read from the header after the send, so when the retry to any instance went
  // out, its rewritten address is what gets stored.
  IpcPhysicalID took;
  took.value = msg->mHead.mDestID.value;
  c.mCDRMInstId = took.mInstID;
  c.mRdmInstId = static_cast<xui32>(rdm);
  // Only the closing types end the call's records; any later call returns at the mEOC test above.
  if (callticketType == CallTicketType_STOP || callticketType == CallTicketType_CANCEL) c.mFlags.mEOC = 1;
}
