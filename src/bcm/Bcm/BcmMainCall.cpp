// Call events of the call manager: a new INVITE whose Max-Forwards is spent
// is rejected 483 here; a leg of the announcement service (its user pointer
// an announcement context id) runs the announcement machine; every other
// event goes to the application, followed by one replication commit.
//
// The callback runs inside the call manager and may re-enter it.
#include <cstdint>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmPa.h"
#include "BcmUtil.h"
#include "GssApp.h"
#include "SipCallApi.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"
#include "SipUtil.h"

namespace {
const char kSrc[] = "BcmMain";

// Converts the 64-bit call and message ids to unsigned long for the %lx and %lu formats of the log
// lines.
inline unsigned long sUL(xui64 v) { return static_cast<unsigned long>(v); }
// The call's user pointer carries an engine context id rather than an address; this turns it back
// into that id through uintptr_t.
inline BcmBcsmId sPtrId(void* p) { return static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

void bcmCallEventHandler(SipCallId callId, SipCallEvt callEvt, SipMsgId msgId, SipTpInfo* pTpInfo, char* encMsg,
                         xui32 encMsgLen) {
  static const char fn[] = "bcmCallEventHandler";
  BCM_BEGIN(kSrc, fn);
  BCM_LOG(L_DEB0, kSrc, "<%s> : callId(%lx:%lu) %s msgId(%lx:%lu) %s msgLen(%u)", fn, sUL(callId), sUL(callId),
          STR_SipCallEvtId(callEvt.evtId), sUL(msgId), sUL(msgId), STR_SipTpInfo(pTpInfo), encMsgLen);
  Boolean isZero = uFalse;
  // The check runs for every event that carries a message (msgId 0 skips it), but its answer is
  // acted on only for a new call below; a failed check counts as not exhausted.
  bool exhausted = msgId != 0 && bcmUtilChkNDecMaxForwards(msgId, &isZero) == uTrue && isZero == uTrue;
  if (callEvt.evtId == sipCallEvtId_Initiated) {
    if (exhausted) {
      SipMsgId rspMsgId = 0;
      // If building the 483 fails, rspMsgId stays 0 and the reject is still tried with it.
      SipRtn rtn = sipCallMakeRsp(callId, sipMethod_INVITE, 483, &rspMsgId);
      if (rtn != sipRtn_OK)
        BCM_LOG(L_MIN, kSrc, "FAIL sipCallMakeRsp(callId:0x%lx) rtn(%s)", sUL(callId), STR_SipRtn(rtn));
      rtn = sipCallReject(callId, rspMsgId);
      if (rtn != sipRtn_OK) {
        BCM_LOG(L_MIN, kSrc, "FAIL sipCallReject(callId:0x%lx) rtn(%s)", sUL(callId), STR_SipRtn(rtn));
        // When the reject is refused, the built response is deleted and the call ended, so neither
        // is left behind.
        if (rspMsgId != 0) (void)sipMsgDelete(rspMsgId);
        (void)sipCallTerm(callId);
      }
      // A rejected call reaches neither the application nor the replication commit.
      BCM_END(kSrc, fn);
      return;
    }
  } else {
    void* userPtr = nullptr;
    // Only events after the first look at the user pointer; it decides whether the announcement
    // service owns this leg.
    SipRtn rtn = sipCallGetUserPtr(callId, &userPtr);
    if (rtn != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipCallGetUserPtr(%lx:%lu) fail. err(%u:%s)", fn, sUL(callId), sUL(callId),
              static_cast<xui32>(rtn), STR_SipRtn(rtn));
      (void)sipCallTerm(callId);
      return;
    }
    BcmBcsmId paId = sPtrId(userPtr);
    // A NULL pointer or an id of another engine type falls through to the application path below.
    if (userPtr != nullptr && bcmUtilGetBcsmType(paId) == BCSM_TYPE_pa) {
      BcmPaCTX* ctx = bcmPaFindCTX(paId);
      if (ctx == nullptr) {
        BCM_LOG(L_MIN, kSrc, "<%s> : bcmPaFindCTX(%lx) fail. msgId(%lx)", fn, sUL(paId), sUL(msgId));
        return;
      }
      // Zero-filled, so mRspCode stays 0 in every case that sets only the method.
      BcmEvtInfo_ info;
      memset(&info, 0, sizeof(info));
      info.mChosen = bcmEvtInfo_SipCall_Chosen;
      info.u.mSipCall.mCallId = callId;
      info.u.mSipCall.mMsgId = msgId;
      info.u.mSipCall.mTpInfo = pTpInfo;
      info.u.mSipCall.mRspCls = sipRspCls_none;
      // Timeout and session-expiry events carry their own method, the INVITE-session events are
      // fixed to INVITE, and any other event reads method, response class and code from its
      // message.
      switch (callEvt.evtId) {
        case sipCallEvtId_ReqTimeout:
          info.u.mSipCall.mMethod = callEvt.evtInfo.reqTimeout.method;
          break;
        case sipCallEvtId_ServerTrsTimeout:
          info.u.mSipCall.mMethod = callEvt.evtInfo.srvTrsTimeout.method;
          break;
        case sipCallEvtId_Terminated:
        case sipCallEvtId_No2xxAck:
        case sipCallEvtId_NoRespond:
        case sipCallEvtId_NoAnswer:
          info.u.mSipCall.mMethod = sipMethod_INVITE;
          break;
        case sipCallEvtId_SessExpired:
          info.u.mSipCall.mMethod = callEvt.evtInfo.sessExpired.method;
          break;
        default: {
          SipMethod m = static_cast<SipMethod>(0);
          SipRspCls cls = sipRspCls_none;
          xui16 code = 0;
          rtn = sipMsgGetType(msgId, &m, &cls, &code);
          if (rtn != sipRtn_OK) {
            BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgGetType(%lx) fail. err(%u:%s). evtIdx(%u)", fn, sUL(msgId),
                    static_cast<xui32>(rtn), STR_SipRtn(rtn), static_cast<xui32>(callEvt.evtId));
            (void)sipCallTerm(callId);
            return;
          }
          info.u.mSipCall.mMethod = m;
          info.u.mSipCall.mRspCode = code;
          info.u.mSipCall.mRspCls = cls;
          break;
        }
      }
      // Without an announcement engine the event is dropped here; it still never reaches the
      // application or the commit.
      BcmBcsm* bcsm = BcmMain::sInstance->mBcsm[BCSM_TYPE_pa];
      if (bcsm != nullptr) {
        // The event id puts CALL_EVT above bit 31 and the call event id in the low 32 bits;
        // mProcPic then runs the machine on the event just set.
        bcsm->mSetEvent(ctx, static_cast<BcmEvtId>(CALL_EVT << 32 | static_cast<xui32>(callEvt.evtId)), &info);
        bcsm->mProcPic();
      }
      BCM_END(kSrc, fn);
      return;
    }
  }
  // Reached by a new call with Max-Forwards left and by any leg the announcement service does not
  // own.
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm->mCBList.mCallEvtRecvFn != nullptr) {
    bcm->mCBList.mCallEvtRecvFn(callId, callEvt, msgId, pTpInfo, encMsg, encMsgLen);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
  }
  (void)gssAppCommit(BcmMain::sInstance->mGssEntity);
  BCM_END(kSrc, fn);
}

