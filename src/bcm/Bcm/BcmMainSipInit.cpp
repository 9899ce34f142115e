// SIP stack start-up of the frame: the stack in relay mode towards the
// load distributor, its checks and hooks, the managers the capacity asks
// for, the application's user selection, the transaction timers, the UDP
// limit, one extension header and the acknowledgement of stray final
// responses. Runs once, during construction; a refused step ends it at
// once and what was started before stays (the process does not start).
#include "BcmLog.h"
#include "BcmMainTrc.h"
#include "SipApi.h"
#include "SipCallApi.h"
#include "SipMsgFactory.h"
#include "SipMsgValCheck.h"
#include "SipRegApi.h"
#include "SipSubsApi.h"
#include "SipTpApi.h"
#include "SipTrsApi.h"
#include "SipUtil.h"

namespace {

const char kSrc[] = "BcmMain";

// Logs a refused stack call at MIN with the step's text and the return code, both as a number and
// as its name. Every failing step below uses it except the plug-in, UDP-size and final ACK steps,
// which log their own line.
#define BCM_SIP_FAIL(fn, what, rtn)                                                                        \
  BCM_LOG(L_MIN, kSrc, "<%s> : " what " fail. err(%u:%s)", (fn), static_cast<xui32>(rtn), STR_SipRtn(rtn))

}  // namespace

Boolean BcmMain::mInitSip() {
  static const char fn[] = "mInitSip";
  BCM_BEGIN(kSrc, fn);
  // Creates the stack entity in mSipEntity, passing the transaction receive and event callbacks,
  // the capacity and this frame as user data. Every later call takes mSipEntity, so this step must
  // come first.
  SipRtn rtn = sipInit(mWorld, bcmSipTrsRecvMsgFn, bcmSipTrsEventFn, &mCapaInfo, this, &mSipEntity);
  if (rtn != sipRtn_OK) {
    BCM_SIP_FAIL(fn, "sipInit()", rtn);
    return uFalse;
  }
  // Relay mode hands outgoing messages to bcmSipTpRelayFn with mInstID. The relay transport is
  // made only after this is set.
  if ((rtn = sipSetRelay(mSipEntity, bcmSipTpRelayFn, mInstID)) != sipRtn_OK) {
    BCM_SIP_FAIL(fn, "sipSetRelay()", rtn);
    return uFalse;
  }
  SipTpId tpId = 0;
  if ((rtn = sipMakeRelayTp(mSipEntity, &tpId)) != sipRtn_OK) {
    BCM_SIP_FAIL(fn, "sipMakeRelayTp()", rtn);
    return uFalse;
  }
  // The transport id is only logged here; it is not kept in the frame.
  BCM_LOG(L_MIN, kSrc, "<%s> : sipMakeRelayTp() OK. TpId(%u)", fn, static_cast<xui32>(tpId));
  if ((rtn = sipTpRegCbForDF(mSipEntity, bcmSipTpDecodeFailEvent)) != sipRtn_OK) {
    BCM_SIP_FAIL(fn, "sipTpRegCbForDF()", rtn);
    return uFalse;
  }
  if ((rtn = sipSetUnusualTraceFn(mSipEntity, bcmUnusalTraceFn)) != sipRtn_OK) {
    BCM_SIP_FAIL(fn, "sipSetUnusualTraceFn()", rtn);
    return uFalse;
  }
  if ((rtn = sipTrsSetTraceFn(mSipEntity, bcmSipTrsTraceFn, sipUserType_App)) != sipRtn_OK) {
    BCM_SIP_FAIL(fn, "sipTrsSetTraceFn()", rtn);
    return uFalse;
  }
  // Both message checks are switched on before any manager is started.
  if ((rtn = sipCheckMaxForwards(mSipEntity, uTrue)) != sipRtn_OK) {
    BCM_SIP_FAIL(fn, "sipCheckMaxForwards()", rtn);
    return uFalse;
  }
  if ((rtn = sipCheckURIScheme(mSipEntity, uTrue)) != sipRtn_OK) {
    BCM_SIP_FAIL(fn, "sipCheckURIScheme()", rtn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : SipCom Library Init OK", fn);

  // The registration core starts only when the capacity allows bindings and the system type is
  // SysType_scscf. For example, a zero mMaxBindNum skips all three registration steps even on that
  // system type.
  if (mCapaInfo.mMaxBindNum != 0 && mSysType == SysType_scscf) {
    if ((rtn = sipRegCoreInit(mSipEntity, bcmRegEventHandler, mRegParm)) != sipRtn_OK) {
      BCM_SIP_FAIL(fn, "sipRegCoreInit()", rtn);
      return uFalse;
    }
    if ((rtn = sipRegSetTraceFn(bcmRegTraceFn)) != sipRtn_OK) {
      BCM_SIP_FAIL(fn, "sipRegSetTraceFn()", rtn);
      return uFalse;
    }
    if ((rtn = sipRegSetCtxRemoveFn(bcmRegCtxRemoveFn)) != sipRtn_OK) {
      BCM_SIP_FAIL(fn, "sipRegSetCtxRemoveFn()", rtn);
      return uFalse;
    }
    BCM_LOG(L_MIN, kSrc, "<%s> : SipRegCore Library Init OK", fn);
  }
  // A zero call capacity leaves the call manager unset, and bcmCallTraceFn is then not registered
  // here.
  if (mCapaInfo.mMaxCallNum != 0) {
    if ((rtn = sipCallMgrInit(mSipEntity, bcmCallEventHandler, sipCallMgrType_Message, mCallParm)) != sipRtn_OK) {
      BCM_SIP_FAIL(fn, "sipCallMgrInit()", rtn);
      return uFalse;
    }
    if ((rtn = sipCallSetTraceFn(bcmCallTraceFn)) != sipRtn_OK) {
      BCM_SIP_FAIL(fn, "sipCallSetTraceFn()", rtn);
      return uFalse;
    }
    BCM_LOG(L_MIN, kSrc, "<%s> : SipCallMgr Library Init OK", fn);
  }
  if (mCapaInfo.mMaxSubsNum != 0) {
    // The subscription manager is given the event name "reg" together with mSubsParm.
    if ((rtn = sipSubsMgrInit(mSipEntity, bcmSubsEventHandler, "reg", mSubsParm)) != sipRtn_OK) {
      BCM_SIP_FAIL(fn, "sipSubsMgrInit()", rtn);
      return uFalse;
    }
    if ((rtn = sipSubsSetTraceFn(bcmSubsTraceFn)) != sipRtn_OK) {
      BCM_SIP_FAIL(fn, "sipSubsSetTraceFn()", rtn);
      return uFalse;
    }
    BCM_LOG(L_MIN, kSrc, "<%s> : SipSubsMgr Library Init OK", fn);
  }
  // The application's selection function is installed only when the application supplied one. A
  // refusal is logged with the function's address.
  if (mCBList.mSelectFn != nullptr) {
    if ((rtn = sipAdpSetPlugIn(mSipEntity, mCBList.mSelectFn)) != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipAdpSetPlugIn(%p) fail. err(%u:%s)", fn,
              reinterpret_cast<void*>(mCBList.mSelectFn), static_cast<xui32>(rtn), STR_SipRtn(rtn));
      return uFalse;
    }
    BCM_LOG(L_MIN, kSrc, "<%s> : sipAdpSetPlugIn() OK", fn);
  }

  mUpdateSipTrsTimer();  // its result does not stop the start

  // At start the stack keeps its own values unless "yes" and a size ask
  // for a limit; a reload (mUpdateTCPParm) also restores them.
  xui32 size = 0;
  Boolean isYes = uFalse;
  // The limit is set only when both values could be read, the switch is "yes" and the size is
  // non-zero. For example, "yes" with size 0 leaves the stack's own limit, and so does any missing
  // row.
  if (bcmMainGetUdpParm(fn, &size, &isYes) == uTrue && isYes == uTrue && size != 0) {
    if ((rtn = sipTrsSetUDPMaxMsgLen(mSipEntity, size)) != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsSetUDPMaxMsgLen(%u) fail. err(%u:%s)", fn, size, static_cast<xui32>(rtn),
              STR_SipRtn(rtn));
      return uFalse;
    }
    BCM_LOG(L_MIN, kSrc, "<%s> : C_UDP_MAX_SIZE(%u) OK", fn, size);
    // Switching the protocol is tied to the limit: it is turned on only when a limit has just been
    // set.
    if ((rtn = sipTrsSetChgProtocol(mSipEntity, uTrue)) != sipRtn_OK) {
      BCM_SIP_FAIL(fn, "sipTrsSetChgProtocol()", rtn);
      return uFalse;
    }
  }

  // The header is registered as optional, allowed in several headers, multi-valued and allowed
  // more than once. The call takes no entity argument.
  SipMsgHeaderOpt opt;
  opt.mIsMandatory = uFalse;
  opt.mIsMHeader = uTrue;
  opt.mIsMValue = uTrue;
  opt.mIsOnlyOne = uFalse;
  if ((rtn = sipMsgRegHeader("P-Profile-Key", &opt)) != sipRtn_OK) {
    BCM_SIP_FAIL(fn, "sipMsgRegHeader(\"P-Profile-Key\")", rtn);
    return uFalse;
  }
  // A failure here is logged without its return code.
  if (sipSetSendNon2XXACK4NoTrs(mSipEntity, uTrue) != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipSetSendNon2xxACK4NoTrs(uTrue) fail", fn);
    return uFalse;
  }
  BCM_END(kSrc, fn);
  return uTrue;
}
