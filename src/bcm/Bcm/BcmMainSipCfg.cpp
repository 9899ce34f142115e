// The SIP managers' parameters, the transaction timers and the UDP limit
// of the running stack, brought in line with the system parameters at
// start-up and again on every reload (a cluster becoming active, a changed
// timer table or system information).
//
// Which managers exist is fixed by the capacity at construction
// (mCapaInfo); the updates touch only those. The registration core runs in
// the S-CSCF role only: elsewhere mRegParm is never touched.
#include <cstdlib>
#include <cstring>

#include "BcmLog.h"
#include "BcmMainTrc.h"
#include "BcmUtil.h"
#include "CcSysParaShm.h"
#include "SipCallApi.h"
#include "SipRegApi.h"
#include "SipSubsApi.h"
#include "SipTrsApi.h"
#include "SipUtil.h"

namespace {

const char kSrc[] = "BcmMain";
// The stack's starting values, restored when the system information no
// longer asks for a limit.
constexpr xui32 kUdpMaxDefault = 65536;

}  // namespace

// Reads the SIP-over-TCP switch and the UDP size limit. If either row is missing it answers uFalse
// and writes neither output. atol turns a non-numeric size into 0.
Boolean bcmMainGetUdpParm(const char* fn, xui32* size, Boolean* isYes) {
  R_CSCF_SYSTEM_INFO* tcp = cscfDHGetSystemInfo(systemInfoType_sipOverTcp);
  R_CSCF_SYSTEM_INFO* udp = cscfDHGetSystemInfo(systemInfoType_udpMaxSize);
  if (tcp == nullptr || udp == nullptr) return uFalse;
  BCM_LOG(L_MIN, kSrc, "<%s> : systemInfoType_sipOverTcp(%s) systemInfoType_udpMaxSize(%s)", fn, tcp->C_VALUE,
          udp->C_VALUE);
  *size = static_cast<xui32>(atol(udp->C_VALUE));
  *isYes = bcmUtilIsYes(tcp->C_VALUE);
  return uTrue;
}

Boolean BcmMain::mInitSipParm() {
  static const char fn[] = "mInitSipParm";
  BCM_BEGIN(kSrc, fn);
  // Each manager's block starts again from the stack's defaults, so values left by an earlier
  // reload are dropped before the provisioned timers are applied.
  if (mCapaInfo.mMaxBindNum != 0 && mSysType == SysType_scscf) {
    if (sipRegGetDefaultParm(&mRegParm) != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipRegGetDefaultParm() fail", fn);
      // A failed default fetch returns at once, so the blocks after it keep their previous
      // contents and mSeqForkIntv is not reread.
      return uFalse;
    }
    // The default expiry is the call's return value, while the same call fills the minimum and
    // maximum through the two pointers.
    mRegParm.mDefaultRegiExpires =
        bcmUtilGetTimerIntv(timerType_regiExpire, &mRegParm.mMinRegiExpires, &mRegParm.mMaxRegiExpires);
    mRegParm.mApplyExpiresOfUE = uTrue;
    BCM_LOG(L_MIN, kSrc, "<%s> : mRegParm....\nTODO", fn);
  }
  if (mCapaInfo.mMaxCallNum != 0) {
    if (sipCallGetDefaultParm(&mCallParm) != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipCallGetDefaultParm() fail", fn);
      return uFalse;
    }
    mCallParm.mNoAnswerTimer = bcmUtilGetTimerIntv(timerType_alerting, nullptr, nullptr);
    mCallParm.mMinSE = bcmUtilGetTimerIntv(timerType_MIN_SE, nullptr, nullptr);
    BCM_LOG(L_MIN, kSrc, "<%s> : mCallParm.....\n%s", fn, STR_SipCallParm(&mCallParm));
  }
  if (mCapaInfo.mMaxSubsNum != 0) {
    if (sipSubsGetDefaultParm(&mSubsParm) != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipSubsGetDefaultParm() fail", fn);
      return uFalse;
    }
    mSubsParm.mDefaultSubsExpires =
        bcmUtilGetTimerIntv(timerType_subsExpire, &mSubsParm.mMinSubsExpires, &mSubsParm.mMaxSubsExpires);
    mSubsParm.mApplyExpiresOfMsg = uTrue;
    BCM_LOG(L_MIN, kSrc, "<%s> : SubsParam...\n%s", fn, STR_SipSubsParm(&mSubsParm));
  }
  // The sequential-forking interval is reread on every successful run, whatever the capacity.
  mSeqForkIntv = bcmUtilGetTimerIntv(timerType_seqForkingIntv, nullptr, nullptr);
  BCM_END(kSrc, fn);
  return uTrue;
}

// Pushes the blocks built by mInitSipParm to the stack, so mInitSipParm must run first. A refusal
// by any manager is only logged, and the method still answers uTrue.
Boolean BcmMain::mUpdateSipParm() {
  static const char fn[] = "mUpdateSipParm";
  BCM_BEGIN(kSrc, fn);
  SipRtn rtn;
  if (mCapaInfo.mMaxBindNum != 0 && mSysType == SysType_scscf) {
    rtn = sipRegSetRegParm(&mRegParm);
    if (rtn == sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipRegSetRegParm() OK", fn);
    } else {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipRegSetRegParm() fail. err(%u:%s)", fn, static_cast<xui32>(rtn), STR_SipRtn(rtn));
    }
  }
  if (mCapaInfo.mMaxCallNum != 0) {
    rtn = sipCallSetCallParm(&mCallParm);
    if (rtn == sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipCallSetCallParm() OK", fn);
    } else {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipCallSetCallParm() fail. err(%u:%s)", fn, static_cast<xui32>(rtn),
              STR_SipRtn(rtn));
    }
  }
  if (mCapaInfo.mMaxSubsNum != 0) {
    rtn = sipSubsSetSubsParm(&mSubsParm);
    if (rtn == sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipSubsSetSubsParm() OK", fn);
    } else {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipSubsSetSubsParm() fail. err(%u:%s)", fn, static_cast<xui32>(rtn),
              STR_SipRtn(rtn));
    }
  }
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mUpdateSipTrsTimer() {
  static const char fn[] = "mUpdateSipTrsTimer";
  BCM_BEGIN(kSrc, fn);
  // The transaction timers belong to the SIP entity, so nothing can be read or set before it
  // exists.
  if (mSipEntity == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : First initialzie mSipEntity", fn);
    return uFalse;
  }
  SipTrsCfgTime* table = nullptr;
  SipRtn rtn = sipTrsGetCfgTime(mSipEntity, &table);
  if (rtn != sipRtn_OK || table == nullptr) {
    // A call that answers OK but hands back no table is logged as an internal error.
    if (rtn == sipRtn_OK) rtn = sipRtn_InternalErr;
    BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsGetCfgTime() fail. err(%u:%s)", fn, static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  // Only T1, T2 and T4 are provisioned; the others keep the stack's values.
  mCfgTime = *table;
  mCfgTime.mValue[sipTrsTimerT1] = bcmUtilGetTrsTimerIntv(sipTrsTimerT1);
  mCfgTime.mValue[sipTrsTimerT2] = bcmUtilGetTrsTimerIntv(sipTrsTimerT2);
  mCfgTime.mValue[sipTrsTimerT4] = bcmUtilGetTrsTimerIntv(sipTrsTimerT4);
  rtn = sipTrsSetCfgTime(mSipEntity, &mCfgTime);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsSetCfgTime() fail. err(%u:%s)", fn, static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uTrue;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsSetCfgTime() OK", fn);
  // After a successful set, every timer up to sipTrsTimerMax is logged, provisioned or not.
  for (xui32 i = 0; i < sipTrsTimerMax; ++i) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Timer(%s).... Value(%u msec)", fn,
            STR_SipTrsTimerType(static_cast<SipTrsTimerType>(i)), mCfgTime.mValue[i]);
  }
  BCM_END(kSrc, fn);
  return uTrue;
}

// Applies the UDP limit and the protocol-change switch from the system information. With TCP off
// or a size of 0, the limit returns to 65536 and the switch goes off. For example, TCP on with
// size 1300 sets 1300 and turns the switch on.
Boolean BcmMain::mUpdateTCPParm() {
  static const char fn[] = "mUpdateTCPParm";
  BCM_BEGIN(kSrc, fn);
  xui32 size = 0;
  Boolean isYes = uFalse;
  if (bcmMainGetUdpParm(fn, &size, &isYes) != uTrue) {
    BCM_END(kSrc, fn);
    return uTrue;  // either value missing: the stack keeps what it has
  }
  Boolean chg = uTrue;
  if (isYes != uTrue || size == 0) {
    size = kUdpMaxDefault;
    chg = uFalse;
  }
  SipRtn rtn = sipTrsSetUDPMaxMsgLen(mSipEntity, size);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsSetUDPMaxMsgLen(%u) fail. err(%u:%s)", fn, size, static_cast<xui32>(rtn),
            STR_SipRtn(rtn));
    return uFalse;
  }
  // The switch is set only after the size was accepted, so a refused size leaves the switch as it
  // was.
  rtn = sipTrsSetChgProtocol(mSipEntity, chg);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsSetChgProtocol() fail. err(%u:%s)", fn, static_cast<xui32>(rtn),
            STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : C_UDP_MAX_SIZE(%u) OK", fn, size);
  BCM_END(kSrc, fn);
  return uTrue;
}
