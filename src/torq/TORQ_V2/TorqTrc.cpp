// Call trace of the proxy's sessions (TorqTrc.h).
#include "TorqTrc.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ATrcReport.h"
#include "BcmMain.h"
#include "BcmMainTrc.h"
#include "SipCallApi.h"
#include "SipSubsApi.h"
#include "SipTrsApi.h"
#include "TorqCtx.h"
#include "TorqLog.h"

namespace {

const char kSrc[] = "TorqTrc.cpp";

// Longest text the stack hands (the load-distributor link carries 131072
// bytes); the detail buffer holds it and its NUL.
constexpr xui32 kDetailMax = 131072;

inline unsigned long sUL(xui64 v) { return static_cast<unsigned long>(v); }
inline BcmBcsmId sPtrId(void* p) { return static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(p)); }

// The end of the start line, or null when the text holds no "\r\n".
const char* sLineEnd(const char* text, xui32 len) {
  if (text == nullptr || len < 2) return nullptr;
  return static_cast<const char*>(memmem(text, len, "\r\n", 2));
}

// A trace condition on one identity (cut to the 63 characters pttId holds).
// Built for every new transaction, traced or not: a bounded copy.
void sCond(AS_TRC_COND* c, const char* uri) {
  memset(c, 0, sizeof(*c));
  const size_t n = strnlen(uri, sizeof(c->pttId) - 1);
  memcpy(c->pttId, uri, n);
  c->protocol = 1;  // PROTO_SIP
}

BkIPvMode sIPvMode() {
  switch (BcmMain::sInstance->mMyIPVer) {
    case ipVer_v4: return bkIPvModeV4;
    case ipVer_v6: return bkIPvModeV6;
    default: return bkIPvModeAll;
  }
}

// The start line into the frame's brief buffer (127 characters at most).
void sBrief(const char* text, const char* end) {
  char* b = BcmMain::sInstance->mBriefBuff;
  const int n = static_cast<int>(end - text);
  snprintf(b, sizeof(BcmMain::sInstance->mBriefBuff), "%.*s", n, text);
}

// The text, NUL-ended, in this unit's buffer.
char* sDetail(const char* text, xui32 len) {
  static char sBuf[kDetailMax + 1];
  const xui32 n = len < kDetailMax ? len : kDetailMax;
  memcpy(sBuf, text, n);
  sBuf[n] = '\0';
  return sBuf;
}

char* sHost(const SipAddress& a) { return const_cast<char*>(a.mHost.mValue); }

// The report of a message of a traced session (the callbacks' steps after
// the match): mode by direction, event 3, the context's jobs.
void sReport(xui64 key, const AS_TRC_CALL_ID& jobs, SipTraceInfo* t, const char* lineEnd) {
  sBrief(t->mEncMsg, lineEnd);
  AS_TRC_CALL_ID id = jobs;
  const SipTpInfo& tp = t->mTpInfo;
  const bool send = t->mIsSend == uTrue;
  const SipAddress& src = send ? tp.mLocalAddr : tp.mRemoteAddr;
  const SipAddress& dst = send ? tp.mRemoteAddr : tp.mLocalAddr;
  if (sipTrcReport(sIPvMode(), key, &id, send ? 2 : 1, 3, sHost(src), src.mPort, sHost(dst), dst.mPort,
                   BcmMain::sInstance->mBriefBuff, sDetail(t->mEncMsg, t->mEncMsgLen)) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "ERROR SEND TRACE DATA");
}

// Steps 1 and 2 of every callback; uFalse when nothing more is to be done.
bool sEnter(xui64 key, const char* keyName, SipTraceInfo* t, const char* label) {
  if (key == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is invalid", keyName);
    return false;
  }
  if (t->mEncMsg == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "trcInfo.mEncMsg");
    return false;
  }
  bcmUtilTrcLog(t, label);
  return BcmMain::sInstance != nullptr;
}

}  // namespace

Boolean torqTrcSetup(const char* fn, B_bcsmDir dir, const char* callingURI, const char* calledURI, xui64 key,
                     const SipTpInfo* pTpInfo, const char* text, xui32 len, AS_TRC_CALL_ID* pJobs) {
  TorqFnLog fl(kSrc, "torqTrcSetup");
  if (pTpInfo == nullptr || pJobs == nullptr || callingURI == nullptr || calledURI == nullptr ||
      BcmMain::sInstance == nullptr)
    return uFalse;
  const char* end = sLineEnd(text, len);
  if (end == nullptr) return uFalse;
  // The condition on the served party only: the caller for an originating
  // request, the called party otherwise.
  AS_TRC_COND cond;
  sCond(&cond, dir == BCSM_DIR_originate ? callingURI : calledURI);
  AS_TRC_CALL_ID match;
  memset(&match, 0, sizeof(match));
  if (trcCond(&cond, key, &match) != uTrue) return uFalse;
  TORQ_LOG(L_DEB0, kSrc, "<<Trace Condtion Check Mask (%x) >>", match.mask);
  sBrief(text, end);
  if (match.mask == 0 || match.callKey == 0) {
    TORQ_LOG(L_DEB0, kSrc, "%s() not found mask or callkey", fn != nullptr ? fn : "");
    return uFalse;
  }
  *pJobs = match;
  AS_TRC_CALL_ID id = match;
  if (sipTrcReport(sIPvMode(), key, &id, 1, 1, const_cast<char*>(pTpInfo->mRemoteAddr.mHost.mValue),
                   pTpInfo->mRemoteAddr.mPort, const_cast<char*>(pTpInfo->mLocalAddr.mHost.mValue),
                   pTpInfo->mLocalAddr.mPort, BcmMain::sInstance->mBriefBuff, sDetail(text, len)) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "ERROR SEND TRACE DATA");
    return uFalse;
  }
  return uTrue;
}

void torqTrsTrcHdlr(SipEntity* pEntity, SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId /*msgId*/) {
  TorqFnLog fl(kSrc, "torqTrsTrcHdlr");
  if (!sEnter(trsId, "SipTrsId", &trcInfo, "TRS")) return;
  void* user = nullptr;
  const SipRtn rtn = sipTrsGetTrUserPtr(pEntity, trsId, &user);
  BcmPTrCTX_* ctx = nullptr;
  if (rtn != sipRtn_OK || user == nullptr || !torqFindTrCtx(sPtrId(user), &ctx)) {
    TORQ_LOG(L_DEB3, kSrc, "no transaction context(trsId:0x%lx)", sUL(trsId));
    return;
  }
  const char* end = sLineEnd(trcInfo.mEncMsg, trcInfo.mEncMsgLen);
  if (end == nullptr) return;
  AS_TRC_COND cond;
  sCond(&cond, ctx->mBcsm.mBcsmDir == BCSM_DIR_terminate ? ctx->mCalledURI : ctx->mCallingURI);
  AS_TRC_CALL_ID match;
  memset(&match, 0, sizeof(match));
  if (trcCond(&cond, trsId, &match) != uTrue) return;
  sReport(trsId, ctx->mTrcJobs, &trcInfo, end);
}

void torqCallTrcHdlr(SipCallId callId, SipTraceInfo trcInfo, SipMsgId /*msgId*/) {
  TorqFnLog fl(kSrc, "torqCallTrcHdlr");
  if (!sEnter(callId, "SipCallId", &trcInfo, "CALL")) return;
  void* user = nullptr;
  const SipRtn rtn = sipCallGetUserPtr(callId, &user);
  BcmPCallCTX_* ctx = nullptr;
  if (rtn != sipRtn_OK || user == nullptr || !torqFindCallCtx(sPtrId(user), &ctx)) {
    TORQ_LOG(L_DEB3, kSrc, "no call context(callId:0x%lx)", sUL(callId));
    return;
  }
  const char* end = sLineEnd(trcInfo.mEncMsg, trcInfo.mEncMsgLen);
  if (end == nullptr) return;
  AS_TRC_COND cond;
  sCond(&cond, ctx->mBcsm.mBcsmDir == BCSM_DIR_terminate ? ctx->mCalledURI : ctx->mCallingURI);
  AS_TRC_CALL_ID match;
  memset(&match, 0, sizeof(match));
  if (trcCond(&cond, callId, &match) != uTrue) return;
  sReport(callId, ctx->mTrcJobs, &trcInfo, end);
}

void torqSubsTrcHdlr(SipSubsId subsId, SipTraceInfo trcInfo) {
  TorqFnLog fl(kSrc, "torqSubsTrcHdlr");
  if (!sEnter(subsId, "SipSubsId", &trcInfo, "SUBSCRIPTION")) return;
  void* user = nullptr;
  const SipRtn rtn = sipSubsGetUserPtr(subsId, &user);
  BcmPSubsCTX_* ctx = nullptr;
  if (rtn != sipRtn_OK || user == nullptr || !torqFindSubsCtx(sPtrId(user), &ctx)) {
    TORQ_LOG(L_DEB3, kSrc, "no subscription context(subsId:0x%lx)", sUL(subsId));
    return;
  }
  const char* end = sLineEnd(trcInfo.mEncMsg, trcInfo.mEncMsgLen);
  if (end == nullptr) return;
  AS_TRC_COND cond[2];
  sCond(&cond[0], ctx->mCallingURI);
  sCond(&cond[1], ctx->mCalledURI);
  AS_TRC_CALL_ID match;
  memset(&match, 0, sizeof(match));
  const xui64 key = ctx->mLegId;
  if (trcCond(&cond[0], key, &match) != uTrue && trcCond(&cond[1], key, &match) != uTrue) return;
  sReport(key, ctx->mTrcJobs, &trcInfo, end);
}

void torqUnusalTrcHdlr(SipEntity* /*pEntity*/, SipTraceInfo trcInfo) {
  TorqFnLog fl(kSrc, "torqUnusalTrcHdlr");
  bcmUtilTrcLog(&trcInfo, "UNUSUAL");
}
