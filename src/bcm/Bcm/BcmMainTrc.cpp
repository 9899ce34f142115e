// Trace callbacks of the SIP layers: every message the stack sends or
// receives is offered here and handed on to the application's callback of
// the same kind; without one it goes into the log at a debug level. Also
// the common log form of a traced message (bcmUtilTrcLog).
//
// The singleton is read afresh on every call: the callbacks run inside the
// stack's send and receive paths.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmMainTrc.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char kSrc[] = "BcmMain";

const char* sDir(const SipTraceInfo& t) { return t.mIsSend == uTrue ? "SEND" : "RECV"; }
const char* sRetrans(const SipTraceInfo& t) { return t.mIsRetrans == uTrue ? "RETRANSMIT" : ""; }
const char* sText(const SipTraceInfo& t) { return t.mEncMsg != nullptr ? t.mEncMsg : ""; }
int sLen(const SipTraceInfo& t) { return t.mEncMsg != nullptr ? static_cast<int>(t.mEncMsgLen) : 0; }

const BcmCBList* sCBList() { return BcmMain::sInstance != nullptr ? &BcmMain::sInstance->mCBList : nullptr; }

}  // namespace

void bcmSipTrsTraceFn(SipEntity* entity, SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId msgId) {
  static const char fn[] = "bcmSipTrsTraceFn";
  BCM_BEGIN(kSrc, fn);
  const BcmCBList* cb = sCBList();
  if (cb != nullptr && cb->mTrsTraceFn != nullptr) {
    cb->mTrsTraceFn(entity, trsId, trcInfo, msgId);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
    BCM_LOG(L_DEB3, kSrc, "<%s> : Trs(%lx) message...Tp(%s).msgLen(%u). %s %s\n%.*s", fn,
            static_cast<unsigned long>(trsId), STR_SipTpInfo(&trcInfo.mTpInfo), trcInfo.mEncMsgLen, sDir(trcInfo),
            sRetrans(trcInfo), sLen(trcInfo), sText(trcInfo));
  }
  BCM_END(kSrc, fn);
}

void bcmUnusalTraceFn(SipEntity* entity, SipTraceInfo traceInfo) {
  static const char fn[] = "bcmUnusalTraceFn";
  BCM_BEGIN(kSrc, fn);
  const BcmCBList* cb = sCBList();
  if (cb != nullptr && cb->mUnusalTraceFn != nullptr) {
    cb->mUnusalTraceFn(entity, traceInfo);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
    BCM_LOG(L_DEB0, kSrc, "<%s> : Unusagel message...Tp(%s).msgLen(%u). %s %s\n%.*s", fn,
            STR_SipTpInfo(&traceInfo.mTpInfo), traceInfo.mEncMsgLen, sDir(traceInfo), sRetrans(traceInfo),
            sLen(traceInfo), sText(traceInfo));
  }
  BCM_END(kSrc, fn);
}

void bcmRegTraceFn(SipRegBindId bindId, SipTraceInfo traceInfo) {
  static const char fn[] = "bcmRegTraceFn";
  BCM_BEGIN(kSrc, fn);
  const BcmCBList* cb = sCBList();
  if (cb != nullptr && cb->mRegTraceFn != nullptr) {
    cb->mRegTraceFn(bindId, traceInfo);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
    BCM_LOG(L_DEB3, kSrc, "<%s> : Reg(%lx:%lu) message...Tp(%s).msgLen(%u). %s %s\n%.*s", fn,
            static_cast<unsigned long>(bindId), static_cast<unsigned long>(bindId), STR_SipTpInfo(&traceInfo.mTpInfo),
            traceInfo.mEncMsgLen, sDir(traceInfo), sRetrans(traceInfo), sLen(traceInfo), sText(traceInfo));
  }
  BCM_END(kSrc, fn);
}

void bcmCallTraceFn(SipCallId callId, SipTraceInfo traceInfo, SipMsgId msgId) {
  static const char fn[] = "bcmCallTraceFn";
  BCM_BEGIN(kSrc, fn);
  const BcmCBList* cb = sCBList();
  if (cb != nullptr && cb->mCallTraceFn != nullptr) {
    cb->mCallTraceFn(callId, traceInfo, msgId);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
    BCM_LOG(L_DEB3, kSrc, "<%s> : Call(%lx:%lu) message...Tp(%s).msgLen(%u). %s %s\n%.*s", fn,
            static_cast<unsigned long>(callId), static_cast<unsigned long>(callId), STR_SipTpInfo(&traceInfo.mTpInfo),
            traceInfo.mEncMsgLen, sDir(traceInfo), sRetrans(traceInfo), sLen(traceInfo), sText(traceInfo));
  }
  BCM_END(kSrc, fn);
}

void bcmSubsTraceFn(SipSubsId subsId, SipTraceInfo traceInfo) {
  static const char fn[] = "bcmSubsTraceFn";
  BCM_BEGIN(kSrc, fn);
  const BcmCBList* cb = sCBList();
  if (cb != nullptr && cb->mSubsTraceFn != nullptr) {
    cb->mSubsTraceFn(subsId, traceInfo);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
    BCM_LOG(L_DEB3, kSrc, "<%s> : Subscription(%lx:%lu) message...Tp(%s).msgLen(%u). %s %s\n%.*s", fn,
            static_cast<unsigned long>(subsId), static_cast<unsigned long>(subsId),
            STR_SipTpInfo(&traceInfo.mTpInfo), traceInfo.mEncMsgLen, sDir(traceInfo), sRetrans(traceInfo),
            sLen(traceInfo), sText(traceInfo));
  }
  BCM_END(kSrc, fn);
}

void bcmUtilTrcLog(SipTraceInfo* pTrcInfo, const char* trcType) {
  static const char fn[] = "bcmUtilTrcLog";
  static char sLocal[128];
  static char sRemote[128];
  static char sHead[512];
  BCM_BEGIN(kSrc, fn);
  if (!bcmChkNull(kSrc, pTrcInfo, "pTrcInfo")) {
    BCM_END(kSrc, fn);
    return;
  }
  if (!((g_logLev & L_INFO) && (g_procMask & APP)) || pTrcInfo->mEncMsg == nullptr || pTrcInfo->mEncMsgLen == 0) {
    BCM_END(kSrc, fn);
    return;
  }
  STR_SipAddress(&pTrcInfo->mTpInfo.mLocalAddr, sLocal, sizeof(sLocal));
  STR_SipAddress(&pTrcInfo->mTpInfo.mRemoteAddr, sRemote, sizeof(sRemote));
  const bool send = pTrcInfo->mIsSend == uTrue;
  snprintf(sHead, sizeof(sHead), "[%s%s] SIP %s MESSAGE (%s %s %s) %s cluster(%u)", send ? "SND" : "RCV",
           pTrcInfo->mIsRetrans == uTrue ? "(retrans)" : "", trcType != nullptr ? trcType : "", sLocal,
           send ? "--->" : "<---", sRemote, STR_SipProtocol(pTrcInfo->mTpInfo.mProtocol),
           static_cast<xui32>(pTrcInfo->mTpInfo.mClusterId));
  BCM_LOG(L_INFO, kSrc, "======================================================================");
  BCM_LOG(L_INFO, kSrc, "%s", sHead);
  BCM_LOG(L_INFO, kSrc, "======================================================================\n\n%.*s\n",
          static_cast<int>(pTrcInfo->mEncMsgLen), pTrcInfo->mEncMsg);
  BCM_END(kSrc, fn);
}
