// Trace callbacks of the SIP layers: every message the stack sends or
// receives is offered here and handed on to the application's callback of
// the same kind; without one it goes into the log at a debug level. Also
// the common log form of a traced message (bcmUtilTrcLog).
//
// The singleton is read afresh on every call: the callbacks run inside the
// stack's send and receive paths.
#include <cstdio>
#include <cstring>

#include "ATrcReport.h"
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmMainTrc.h"
#include "BcmOpt.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipTrsApi.h"
#include "SipUtil.h"

namespace {

const char kSrc[] = "BcmMain";

// These helpers build the fallback log lines: the direction and retransmit labels, plus the text
// and its length. The text and length are both empty when mEncMsg is null, so %.*s prints nothing.
const char* sDir(const SipTraceInfo& t) { return t.mIsSend == uTrue ? "SEND" : "RECV"; }
const char* sRetrans(const SipTraceInfo& t) { return t.mIsRetrans == uTrue ? "RETRANSMIT" : ""; }
const char* sText(const SipTraceInfo& t) { return t.mEncMsg != nullptr ? t.mEncMsg : ""; }
int sLen(const SipTraceInfo& t) { return t.mEncMsg != nullptr ? static_cast<int>(t.mEncMsgLen) : 0; }

// This is null before the singleton exists, and each callback then falls back to its log lines.
const BcmCBList* sCBList() { return BcmMain::sInstance != nullptr ? &BcmMain::sInstance->mCBList : nullptr; }

// The id of the domain-status context that owns the transaction, or 0 when
// the transaction is not one of the framework's OPTIONS (or has no user).
BcmBcsmId sOptCtxId(SipTrsId trsId) {
  // Returns 0 while no stack entity exists, so those messages take the normal path.
  if (BcmMain::sInstance == nullptr || BcmMain::sInstance->mSipEntity == nullptr) return 0;
  void* user = nullptr;
  if (sipTrsGetTrUserPtr(BcmMain::sInstance->mSipEntity, trsId, &user) != sipRtn_OK || user == nullptr) return 0;
  // The transaction's user pointer holds a context id, not an address. Only an id whose type is
  // BCSM_TYPE_opt is returned; any other id gives 0.
  BcmBcsmId id = static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(user));
  return bcmUtilGetBcsmType(id) == BCSM_TYPE_opt ? id : 0;
}

// A message of a framework OPTIONS transaction: logged as a traced message
// and reported to the call-trace agent when a job matches the Request-URI
// or else the calling URI. Never handed to the application.
void sTraceOpt(const char* fn, BcmBcsmId id, SipTrsId trsId, SipTraceInfo* t) {
  // The message is logged first, so it appears in the log even when the context is gone or no job
  // matches.
  bcmUtilTrcLog(t, "TRS");
  BcmOptCTX* ctx = bcmOptFindCTX(id);
  if (ctx == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : bcmOptFindCTX(%lx) fail", fn, static_cast<unsigned long>(id));
    return;
  }
  // Reporting needs the start line. A message with no text, or no CRLF within mEncMsgLen, is only
  // logged.
  if (t->mEncMsg == nullptr) return;
  const char* end = static_cast<const char*>(memmem(t->mEncMsg, t->mEncMsgLen, "\r\n", 2));
  if (end == nullptr) return;
  AS_TRC_COND cond[2];
  memset(cond, 0, sizeof(cond));
  // Each URI is cut to the condition's field width less one. The memset above leaves the final
  // byte as the NUL.
  snprintf(cond[0].pttId, sizeof(cond[0].pttId), "%.*s", static_cast<int>(sizeof(cond[0].pttId) - 1), ctx->mOrgReqURI);
  snprintf(cond[1].pttId, sizeof(cond[1].pttId), "%.*s", static_cast<int>(sizeof(cond[1].pttId) - 1), ctx->mCallingURI);
  cond[0].protocol = 1;
  cond[1].protocol = 1;
  AS_TRC_CALL_ID match;
  memset(&match, 0, sizeof(match));
  // The calling URI is tried only when the Request-URI condition does not match; either match is
  // enough to report.
  if (trcCond(&cond[0], trsId, &match) != uTrue && trcCond(&cond[1], trsId, &match) != uTrue) return;
  BcmMain* bcm = BcmMain::sInstance;
  // The brief is the start line without its CRLF, at most 126 bytes plus a NUL. For example, a
  // 40-byte start line copies 40 bytes and puts the NUL at index 40, so mBriefBuff must hold at
  // least 127 bytes.
  size_t n = static_cast<size_t>(end - t->mEncMsg);
  if (n > 126) n = 126;
  memcpy(bcm->mBriefBuff, t->mEncMsg, n);
  bcm->mBriefBuff[n] = '\0';
  // The report carries the context's own trace record; the match above only
  // decides. The text is handed NUL-ended within its length.
  static char sText[65536];
  // Longer texts are cut to 65535 bytes. The buffer is static and shared by every call.
  const size_t len = t->mEncMsgLen < sizeof(sText) - 1 ? t->mEncMsgLen : sizeof(sText) - 1;
  memcpy(sText, t->mEncMsg, len);
  sText[len] = '\0';
  // A local copy of the context's trace jobs is handed to the report by pointer.
  AS_TRC_CALL_ID jobs = ctx->mTrcJobs;
  if (sipTrcReport(trsId, &jobs, 1, 1, t->mTpInfo.mRemoteAddr.mHost.mValue, t->mTpInfo.mRemoteAddr.mPort,
                   t->mTpInfo.mLocalAddr.mHost.mValue, t->mTpInfo.mLocalAddr.mPort, bcm->mBriefBuff, sText) == uTrue) {
    // mIsTrc is set only when the agent accepted a report for this context; a refused report only
    // logs.
    ctx->mFlags.mIsTrc = 1;
  } else {
    BCM_LOG(L_MIN, kSrc, "ERROR SEND TRACE DATA");
  }
}

}  // namespace

void bcmSipTrsTraceFn(SipEntity* entity, SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId msgId) {
  static const char fn[] = "bcmSipTrsTraceFn";
  BCM_BEGIN(kSrc, fn);
  // The OPTIONS test runs before the application lookup and returns after it, so the application's
  // callback is skipped for those transactions.
  const BcmBcsmId optId = sOptCtxId(trsId);
  if (optId != 0) {
    sTraceOpt(fn, optId, trsId, &trcInfo);
    BCM_END(kSrc, fn);
    return;
  }
  const BcmCBList* cb = sCBList();
  if (cb != nullptr && cb->mTrsTraceFn != nullptr) {
    cb->mTrsTraceFn(entity, trsId, trcInfo, msgId);
  } else {
    // Both fallback lines are at DEB3. The message text is limited to mEncMsgLen, or is empty when
    // there is no text.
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
    // Unlike the other fallbacks, the message itself is logged at DEB0, while "NO CB" stays at
    // DEB3.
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
    // The binding id is printed twice, in hex and in decimal; the call and subscription fallbacks
    // do the same with their ids.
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
  // A null pTrcInfo is reported through bcmChkNull and ends the call.
  if (!bcmChkNull(kSrc, pTrcInfo, "pTrcInfo")) {
    BCM_END(kSrc, fn);
    return;
  }
  // The level test comes before any formatting, so with INFO off for APP the static buffers are
  // not written.
  if (!((g_logLev & L_INFO) && (g_procMask & APP)) || pTrcInfo->mEncMsg == nullptr || pTrcInfo->mEncMsgLen == 0) {
    BCM_END(kSrc, fn);
    return;
  }
  STR_SipAddress(&pTrcInfo->mTpInfo.mLocalAddr, sLocal, sizeof(sLocal));
  STR_SipAddress(&pTrcInfo->mTpInfo.mRemoteAddr, sRemote, sizeof(sRemote));
  const bool send = pTrcInfo->mIsSend == uTrue;
  // Example: a received first copy with a null trcType heads as "[RCV] SIP  MESSAGE (local <---
  // remote proto) cluster(n)", with two spaces where the label would be. snprintf cuts the line at
  // 511 characters.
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
