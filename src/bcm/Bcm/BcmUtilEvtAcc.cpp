// Accessors of the SIP ids and the method carried by a framework event.
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmUtilChrg.h"

namespace {

// Source tag of every log line written by these accessors.
const char* const kSrc = "BcmUtil";

// Widens the event id so it matches the %lx conversion in the log lines below.
inline unsigned long sUl(BcmEvtId id) { return static_cast<unsigned long>(id); }

// Single class bits of the event's class word (ALG_EVT shares the bits of
// OPT_EVT and IPSEC_EVT, so only the SIP bits are tested here).
inline bool sIs(const BcsmEvent_* pEvt, xui64 cls) { return (bcmEvtClass(pEvt->mEvtId) & cls) != 0; }

// The event and its info, with the lines of a missing one.
const BcmEvtInfo_* sInfo(const char* fn, const BcsmEvent_* pEvt) {
  // A null event gives a DEB2 line naming pEvt and the end-of-function trace line. The accessors
  // call this only in that case and then return their own failure value.
  if (pEvt == nullptr) {
    BCM_LOG(L_DEB2, kSrc, "%s is NULL", "pEvt");
    BCM_END(kSrc, fn);
    return nullptr;
  }
  return pEvt->mEvtInfo;
}

}  // namespace

// The message id comes from whichever of the four SIP info variants the event carries. 0 stands
// for failure: a null event, no SIP_EVT bit, a null info or another variant.
SipMsgId bcmUtilGetMsgId(const BcsmEvent_* pEvt) {
  static const char* const kFn = "bcmUtilGetMsgId";
  if (pEvt == nullptr) {
    sInfo(kFn, pEvt);
    return 0;
  }
  if (!sIs(pEvt, SIP_EVT)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : this event(%lx) is not SIP_EVT", kFn, sUl(pEvt->mEvtId));
    return 0;
  }
  const BcmEvtInfo_* pInfo = pEvt->mEvtInfo;
  // bcmChkNull writes the line naming the null info; anything other than uTrue counts as null.
  if (bcmChkNull(kSrc, pInfo, "pInfo") != uTrue) return 0;
  switch (pInfo->mChosen) {
    case bcmEvtInfo_SipTr_Chosen: return pInfo->u.mSipTr.mMsgId;
    case bcmEvtInfo_SipReg_Chosen: return pInfo->u.mSipReg.mMsgId;
    case bcmEvtInfo_SipCall_Chosen: return pInfo->u.mSipCall.mMsgId;
    case bcmEvtInfo_SipSubs_Chosen: return pInfo->u.mSipSubs.mMsgId;
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : EvtInfo->mChosen(%u) !=SipType_chosen", kFn, pInfo->mChosen);
      return 0;
  }
}

// The call id needs both the CALL_EVT class bit and the call variant. A call-class event that
// carries a transaction variant still gives 0.
SipCallId bcmUtilGetCallId(const BcsmEvent_* pEvt) {
  static const char* const kFn = "bcmUtilGetCallId";
  if (pEvt == nullptr) {
    sInfo(kFn, pEvt);
    return 0;
  }
  if (!sIs(pEvt, CALL_EVT)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : this event(%lx) is not CALL_EVT", kFn, sUl(pEvt->mEvtId));
    return 0;
  }
  const BcmEvtInfo_* pInfo = pEvt->mEvtInfo;
  if (bcmChkNull(kSrc, pInfo, "pInfo") != uTrue) return 0;
  if (pInfo->mChosen != bcmEvtInfo_SipCall_Chosen) {
    BCM_LOG(L_MIN, kSrc, "<%s> : EvtInfo->mChosen(%u) != bcmEvtInfo_SipCall_Chosen", kFn, pInfo->mChosen);
    return 0;
  }
  return pInfo->u.mSipCall.mCallId;
}

// Works like the call id, with the TR_EVT bit and the transaction variant; 0 stands for failure.
SipTrsId bcmUtilGetTrsId(const BcsmEvent_* pEvt) {
  static const char* const kFn = "bcmUtilGetTrsId";
  if (pEvt == nullptr) {
    sInfo(kFn, pEvt);
    return 0;
  }
  if (!sIs(pEvt, TR_EVT)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : this event(%lx) is not TR_EVT", kFn, sUl(pEvt->mEvtId));
    return 0;
  }
  const BcmEvtInfo_* pInfo = pEvt->mEvtInfo;
  if (bcmChkNull(kSrc, pInfo, "pInfo") != uTrue) return 0;
  if (pInfo->mChosen != bcmEvtInfo_SipTr_Chosen) {
    BCM_LOG(L_MIN, kSrc, "<%s> : EvtInfo->mChosen(%u) != bcmEvtInfo_SipTr_Chosen", kFn, pInfo->mChosen);
    return 0;
  }
  return pInfo->u.mSipTr.mTrsId;
}

// sipMethod_EXTENSION is the failure value, so a caller cannot tell a failure from an extension
// method. The class test is for CALL_EVT, yet once it passes, any of the four SIP variants yields
// its method.
SipMethod bcmUtilGetMethod(const BcsmEvent_* pEvt) {
  static const char* const kFn = "bcmUtilGetMethod";
  if (pEvt == nullptr) {
    sInfo(kFn, pEvt);
    return sipMethod_EXTENSION;
  }
  if (!sIs(pEvt, CALL_EVT)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : this event(%lx) is not CALL_EVT", kFn, sUl(pEvt->mEvtId));
    return sipMethod_EXTENSION;
  }
  const BcmEvtInfo_* pInfo = pEvt->mEvtInfo;
  // A null info returns with no log line, unlike the bcmChkNull check in the other accessors.
  if (pInfo == nullptr) return sipMethod_EXTENSION;
  switch (pInfo->mChosen) {
    case bcmEvtInfo_SipTr_Chosen: return pInfo->u.mSipTr.mMethod;
    case bcmEvtInfo_SipReg_Chosen: return pInfo->u.mSipReg.mMethod;
    case bcmEvtInfo_SipCall_Chosen: return pInfo->u.mSipCall.mMethod;
    case bcmEvtInfo_SipSubs_Chosen: return pInfo->u.mSipSubs.mMethod;
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : invalid chosend(%x)", kFn, pInfo->mChosen);
      return sipMethod_EXTENSION;
  }
}
