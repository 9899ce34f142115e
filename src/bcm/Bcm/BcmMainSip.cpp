// The callbacks the framework hands to the SIP stack and its managers
// (call events: BcmMainCall.cpp). Each decides per event: answer the request
// itself (Max-Forwards exhausted: 483), run it through the domain-status
// machine (OPTIONS), or hand it unchanged to the application's callback.
//
// Every callback runs inside the stack and may re-enter it (send, end,
// reject): none keeps a pointer into the frame across such a call.
#include <cstdint>
#include <cstring>

#include "ATrcReport.h"
#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmOpt.h"
#include "BcmSipMsg.h"
#include "BcmSipSnd.h"
#include "BcmUtil.h"
#include "SipMsgApi.h"
#include "SipRegApi.h"
#include "SipSubsApi.h"
#include "SipTrsApi.h"
#include "SipUtil.h"

namespace {
const char kSrc[] = "BcmMain";

// Widens a 64-bit id to unsigned long so it matches the %lx and %lu conversions in the log
// formats.
inline unsigned long sUL(xui64 v) { return static_cast<unsigned long>(v); }

// Copies at most max characters of src and always writes a terminator after them, so dst must hold
// max+1 bytes. That is why callers pass sizeof minus one. A shorter src stops at its own
// terminator, and nothing past it is read.
void sCopyText(char* dst, const char* src, size_t max) {
  size_t n = strnlen(src, max);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// The OPTIONS machine's user pointer is a context id, not an address.
inline void* sIdPtr(BcmBcsmId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
// Reverses sIdPtr: the transaction's user pointer turns back into the context id that
// bcmOptFindCTX looks up. When that id no longer names a context the lookup returns null, and
// every caller then ends the transaction by force.
inline BcmBcsmId sPtrId(void* p) { return static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(p)); }

// A request the framework answers itself when there is no application: 500,
// and only when that cannot be sent, the forced end.
void sAnswer500(SipEntity* pEntity, SipTrsId trsId) {
  // Forced termination (third argument uTrue) is only the fallback. After a 500 that was sent, the
  // transaction is left to the stack.
  if (bcmSndSipFinalRsp(pEntity, trsId, 500, nullptr) != uTrue) (void)sipTermTrs(pEntity, trsId, uTrue);
}

// uTrue when the request is exhausted (Max-Forwards 0, or unreadable as a
// number); a non-zero value has been decremented.
bool sIsExhausted(SipMsgId msgId) {
  // Exhausted only when both the check itself answers uTrue and isZero comes back uTrue. A failed
  // check leaves isZero at its start value, so the request counts as not exhausted and goes on.
  Boolean isZero = uFalse;
  return bcmUtilChkNDecMaxForwards(msgId, &isZero) == uTrue && isZero == uTrue;
}

// Sets the event on the OPTIONS machine and then calls mProcPic within the same call. With no
// machine at BCSM_TYPE_opt, the event is dropped and the context is left as it was.
void sRunOpt(BcmOptCTX* ctx, BcmEvtId evtId, BcmEvtInfo_* info) {
  BcmBcsm* bcsm = BcmMain::sInstance->mBcsm[BCSM_TYPE_opt];
  if (bcsm == nullptr) return;
  bcsm->mSetEvent(ctx, evtId, info);
  bcsm->mProcPic();
}

// Matches a received OPTIONS against the trace jobs: the Request-URI first,
// then the From URI; a match is reported once and marks the context.
void sTraceOptions(BcmOptCTX* ctx, SipTrsId trsId, SipTpInfo* tpInfo, char* text, xui32 len) {
  BCM_LOG(L_DEB3, kSrc, "trCtxId:0x%lx) ### TRACE SET ###", sUL(ctx->mBcsm.mCtxId));
  // The brief line of the report is the raw text up to the first CRLF. A message with no CRLF in
  // its first len bytes is not traced at all.
  const char* end = static_cast<const char*>(memmem(text, len, "\r\n", 2));
  if (end == nullptr) return;
  AS_TRC_COND called;
  AS_TRC_COND calling;
  memset(&called, 0, sizeof(called));
  memset(&calling, 0, sizeof(calling));
  // A party id holds 63 characters; a longer URI is matched by its start.
  sCopyText(called.pttId, ctx->mOrgReqURI, sizeof(called.pttId) - 1);
  sCopyText(calling.pttId, ctx->mCallingURI, sizeof(calling.pttId) - 1);
  called.protocol = 1;
  calling.protocol = 1;
  AS_TRC_CALL_ID match;
  memset(&match, 0, sizeof(match));
  // The called side is tried first. The calling side is asked only when the called side does not
  // match, and both fill the same match record.
  if (trcCond(&called, trsId, &match) != uTrue && trcCond(&calling, trsId, &match) != uTrue) return;
  BcmMain* bcm = BcmMain::sInstance;
  size_t lineLen = static_cast<size_t>(end - text);
  // The brief is capped at 126 characters plus its terminator. For example, a 200-character start
  // line keeps only its first 126.
  if (lineLen > 126) lineLen = 126;
  memcpy(bcm->mBriefBuff, text, lineLen);
  bcm->mBriefBuff[lineLen] = '\0';
  // The matched jobs are stored in the context before the report, because sipTrcReport reads them
  // from there.
  ctx->mTrcJobs = match;
  if (sipTrcReport(trsId, &ctx->mTrcJobs, 1, 1, tpInfo->mRemoteAddr.mHost.mValue, tpInfo->mRemoteAddr.mPort,
                   tpInfo->mLocalAddr.mHost.mValue, tpInfo->mLocalAddr.mPort, bcm->mBriefBuff, text) != uFalse) {
    // mIsTrc is set only when the report went out; a failed report leaves the context unmarked.
    ctx->mFlags.mIsTrc = 1;
  } else {
    BCM_LOG(L_MIN, kSrc, "ERROR SEND TRACE DATA");
  }
}
}  // namespace

// Every transaction-layer message arrives here. A non-OPTIONS request with exhausted Max-Forwards
// is answered 483 here. Other non-OPTIONS messages go to the application's handler, or without one
// a response ends its transaction and a request gets a 500. An OPTIONS request opens a new
// terminating context, and an OPTIONS response finds its context through the transaction's user
// pointer. Both then drive the OPTIONS machine.
void bcmSipTrsRecvMsgFn(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* encMsg,
                        xui32 encMsgLen, void* pUserPtr) {
  static const char fn[] = "bcmSipTrsRecvMsgFn";
  BCM_BEGIN(kSrc, fn);
  BCM_LOG(L_DEB0, kSrc, "<%s> : trsId(%lx:%lu) msgId(%lx:%lu) Tp(%s) msgLen(%u)", fn, sUL(trsId), sUL(trsId),
          sUL(msgId), sUL(msgId), STR_SipTpInfo(&tpInfo), encMsgLen);
  BCM_LOG(L_DEB3, kSrc, "<%s> : message length(%u)\n%.*s", fn, encMsgLen, static_cast<int>(encMsgLen),
          encMsg != nullptr ? encMsg : "");
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls rspCls = sipRspCls_none;
  xui16 rspCode = 0;
  // A message whose type cannot be read goes no further: its transaction is ended by force.
  SipRtn rtn = sipMsgGetType(msgId, &method, &rspCls, &rspCode);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgGetType(%lx) fail. err(%u:%s)", fn, sUL(msgId), static_cast<xui32>(rtn),
            STR_SipRtn(rtn));
    (void)sipTermTrs(pEntity, trsId, uTrue);
    return;
  }
  BcmMain* bcm = BcmMain::sInstance;
  if (method != sipMethod_OPTIONS) {
    // Only requests (no response class) are checked, and msgId 0 skips the check entirely.
    if (msgId != 0 && rspCls == sipRspCls_none && sIsExhausted(msgId)) {
      // With no transaction id there is nothing to answer, so the exhausted request is simply
      // dropped.
      if (trsId != 0) {
        // After a 483 that was sent, the transaction ends without force; only a failed send forces
        // it.
        if (bcmSndSipFinalRsp(BcmMain::sInstance->mSipEntity, trsId, 483, nullptr) == uTrue) {
          (void)sipTermTrs(BcmMain::sInstance->mSipEntity, trsId, uFalse);
        } else {
          BCM_LOG(L_MIN, kSrc, "FAIL bcmSndSipFinalRsp(trsId:0x%lx msgId:0x%lx)", sUL(trsId), sUL(msgId));
          (void)sipTermTrs(BcmMain::sInstance->mSipEntity, trsId, uTrue);
        }
      }
      BCM_END(kSrc, fn);
      return;
    }
    // The handler gets the arguments exactly as received, and this function does nothing more with
    // the message.
    if (bcm->mCBList.mTrsRecvHandler != nullptr) {
      bcm->mCBList.mTrsRecvHandler(pEntity, trsId, msgId, tpInfo, encMsg, encMsgLen, pUserPtr);
      BCM_END(kSrc, fn);
      return;
    }
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
    if (rspCls != sipRspCls_none) {
      (void)sipTermTrs(pEntity, trsId, uTrue);
    } else {
      sAnswer500(pEntity, trsId);
    }
    BCM_END(kSrc, fn);
    return;
  }

  BcmOptCTX* ctx = nullptr;
  BcmEvtId evtId = bcmTrEvtId_RecvReq;
  if (rspCls == sipRspCls_none) {
    // A request opens a fresh terminating context on the cluster the message came in on.
    ctx = bcmOptAssignNewCTX(BCSM_DIR_terminate, tpInfo.mClusterId);
    if (ctx == nullptr) {
      BCM_LOG(L_MIN, kSrc, "<%s> : bcmOptAssignNewCTX() fail", fn);
      sAnswer500(pEntity, trsId);
      return;
    }
    // The context id becomes the transaction's user pointer. Later responses and transaction
    // events find the context again only through it.
    rtn = sipTrsSetTrUserPtr(BcmMain::sInstance->mSipEntity, trsId, sIdPtr(ctx->mBcsm.mCtxId));
    if (rtn != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsSetTrUserPtr(%lx) fail. err(%u:%s)", fn, sUL(trsId),
              static_cast<xui32>(rtn), STR_SipRtn(rtn));
      sAnswer500(pEntity, trsId);
      // No transaction holds the context: nobody else would ever free it.
      bcmOptTermCTX(ctx);
      return;
    }
    (void)bcmSipMsgGetReqURI(msgId, ctx->mOrgReqURI, sizeof(ctx->mOrgReqURI), uFalse);
    (void)bcmSipMsgGetFromURI(msgId, ctx->mCallingURI, sizeof(ctx->mCallingURI), uFalse);
    // Tracing matches on the URIs read just above, so it has to come after those reads.
    if (encMsg != nullptr) sTraceOptions(ctx, trsId, &tpInfo, encMsg, encMsgLen);
  } else {
    void* userPtr = nullptr;
    rtn = sipTrsGetTrUserPtr(pEntity, trsId, &userPtr);
    if (rtn != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsGetTrUserPtr(%lx) fail. err(%u:%s)", fn, sUL(trsId),
              static_cast<xui32>(rtn), STR_SipRtn(rtn));
      (void)sipTermTrs(pEntity, trsId, uTrue);
      return;
    }
    ctx = bcmOptFindCTX(sPtrId(userPtr));
    if (ctx == nullptr) {
      BCM_LOG(L_MIN, kSrc, "<%s>: bcmOptFindCTX(%lx) fail", fn, sUL(sPtrId(userPtr)));
      (void)sipTermTrs(pEntity, trsId, uTrue);
      return;
    }
    switch (rspCls) {
      case sipRspCls_1xx:
        // A 100 Trying is dropped without any event; every other 1xx becomes a
        // provisional-response event.
        if (rspCode == 100) {
          BCM_LOG(L_DEB3, kSrc, "<%s> : 100 trying.. ignored", fn);
          return;
        }
        evtId = bcmTrEvtId_RecvProvRsp;
        break;
      case sipRspCls_2xx:
        evtId = bcmTrEvtId_RecvSuccRsp;
        break;
      case sipRspCls_3xx:
      case sipRspCls_4xx:
      case sipRspCls_5xx:
      case sipRspCls_6xx:
        evtId = bcmTrEvtId_RecvFailRsp;
        break;
      default:
        BCM_LOG(L_MIN, kSrc, "invalid SIP message(trsId:0x%lx)", sUL(trsId));
        return;
    }
  }
  // The info is zeroed first, so any field this path does not set reads as zero in the machine.
  BcmEvtInfo_ info;
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_SipTr_Chosen;
  info.u.mSipTr.mTrsId = trsId;
  info.u.mSipTr.mMsgId = msgId;
  // This points at the by-value tpInfo parameter, so it is valid only while sRunOpt runs.
  info.u.mSipTr.mTpInfo = &tpInfo;
  info.u.mSipTr.mMethod = method;
  info.u.mSipTr.mRspCode = rspCode;
  info.u.mSipTr.mRspCls = rspCls;
  sRunOpt(ctx, evtId, &info);
  BCM_END(kSrc, fn);
}

// Events of OPTIONS transactions go to their context's machine. Events of any other method go to
// the application's callback, or without one the transaction is ended by force. When the method
// cannot be read, the event falls through to the application path.
void bcmSipTrsEventFn(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent trsEvent,
                      SipTrsState trsState, void* pUserPtr) {
  static const char fn[] = "bcmSipTrsEventFn";
  BCM_BEGIN(kSrc, fn);
  BCM_LOG(L_MIN, kSrc, "<%s> : TrsId(%u) Event(%s) State(%s) Tp(%s)", fn, static_cast<xui32>(trsId),
          STR_SipTrsEvent(trsEvent), STR_SipTrsState(trsState), STR_SipTpInfo(&tpInfo));
  SipMethod method = static_cast<SipMethod>(0);
  SipRtn rtn = sipTrsGetMethod(pEntity, trsId, &method);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsGetMethod(%lx) fail. err(%u:%s)", fn, sUL(trsId), static_cast<xui32>(rtn),
            STR_SipRtn(rtn));
  } else if (method == sipMethod_OPTIONS) {
    void* userPtr = nullptr;
    rtn = sipTrsGetTrUserPtr(BcmMain::sInstance->mSipEntity, trsId, &userPtr);
    if (rtn != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsGetTrUserPtr(%lx) fail. err(%u:%s)", fn, sUL(trsId),
              static_cast<xui32>(rtn), STR_SipRtn(rtn));
      (void)sipTermTrs(pEntity, trsId, uTrue);
      return;
    }
    BcmOptCTX* ctx = bcmOptFindCTX(sPtrId(userPtr));
    if (ctx == nullptr) {
      BCM_LOG(L_MIN, kSrc, "<%s> : bcmOptFindCTX(%lx) fail", fn, sUL(sPtrId(userPtr)));
      (void)sipTermTrs(pEntity, trsId, uTrue);
      return;
    }
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_SipTr_Chosen;
    info.u.mSipTr.mTrsId = trsId;
    info.u.mSipTr.mTpInfo = &tpInfo;
    info.u.mSipTr.mMethod = method;
    info.u.mSipTr.mRspCls = sipRspCls_none;
    // The event id carries TR_EVT in the upper 32 bits and the stack's transaction event in the
    // lower 32 bits.
    sRunOpt(ctx, static_cast<BcmEvtId>(TR_EVT << 32 | static_cast<xui32>(trsEvent)), &info);
    BCM_END(kSrc, fn);
    return;
  }
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm->mCBList.mTrsEventFn != nullptr) {
    bcm->mCBList.mTrsEventFn(pEntity, trsId, tpInfo, trsEvent, trsState, pUserPtr);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
    (void)sipTermTrs(pEntity, trsId, uTrue);
  }
  BCM_END(kSrc, fn);
}

// Registration events are only relayed: no Max-Forwards check or answer happens here. Without an
// application callback, the event is just logged.
void bcmRegEventHandler(SipRegBindId bindId, SipRegBindEvt evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* encMsg,
                        xui32 encMsgLen) {
  static const char fn[] = "bcmRegEventHandler";
  BCM_BEGIN(kSrc, fn);
  BCM_LOG(L_DEB0, kSrc, "<%s> : bindId(%lx:%lu) %s msgId(%lx:%lu) %s msgLen(%u)", fn, sUL(bindId), sUL(bindId),
          STR_SipRegBindEvt(evt), sUL(msgId), sUL(msgId), STR_SipTpInfo(pTpInfo), encMsgLen);
  BCM_LOG(L_DEB3, kSrc, "<%s> : message length(%u)\n%.*s", fn, encMsgLen, static_cast<int>(encMsgLen),
          encMsg != nullptr ? encMsg : "");
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm->mCBList.mRegEvtRecvFn != nullptr) {
    bcm->mCBList.mRegEvtRecvFn(bindId, evt, msgId, pTpInfo, encMsg, encMsgLen);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
  }
  BCM_END(kSrc, fn);
}

// Removal of a binding is only relayed to the application. Without a callback it is logged and
// nothing else is done.
void bcmRegCtxRemoveFn(SipRegBindId bindId) {
  static const char fn[] = "bcmRegCtxRemoveFn";
  BCM_BEGIN(kSrc, fn);
  BCM_LOG(L_DEB3, kSrc, "<%s> : reg(%lx:%lu) remove message....", fn, sUL(bindId), sUL(bindId));
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm->mCBList.mRegCtxRemoveFn != nullptr) {
    bcm->mCBList.mRegCtxRemoveFn(bindId);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
    BCM_LOG(L_DEB3, kSrc, "<%s> : reg(%lx:%lu) remove message....", fn, sUL(bindId), sUL(bindId));
  }
  BCM_END(kSrc, fn);
}

// A subscription is rejected with 483 here only when its message has exhausted Max-Forwards and
// the event is Subscribing. Other exhausted events still reach the application.
void bcmSubsEventHandler(SipSubsId subsId, SipSubsEvt subsEvt, SipMsgId msgId, SipTpInfo* pTpInfo, char* encMsg,
                         xui32 encMsgLen) {
  static const char fn[] = "bcmSubsEventHandler";
  BCM_BEGIN(kSrc, fn);
  BCM_LOG(L_DEB0, kSrc, "<%s> : subsId(%lx:%lu) %s msgId(%lx:%lu) %s msgLen(%u)", fn, sUL(subsId), sUL(subsId),
          STR_SipSubsEvtId(static_cast<xui32>(subsEvt.evtId)), sUL(msgId), sUL(msgId), STR_SipTpInfo(pTpInfo),
          encMsgLen);
  // The check runs for every event that carries a message, not only for Subscribing ones.
  bool exhausted = msgId != 0 && sIsExhausted(msgId);
  if (exhausted && subsEvt.evtId == sipSubsEvtId_Subscribing) {
    SipRtn rtn = sipSubsReject(subsId, 483, 0);
    if (rtn != sipRtn_OK) {
      BCM_LOG(L_MIN, kSrc, "FAIL sipSubsReject(subsId:0x%lx) rtn(%s)", sUL(subsId), STR_SipRtn(rtn));
      (void)sipSubsTerm(subsId);
    }
    BCM_END(kSrc, fn);
    return;
  }
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm->mCBList.mSubsEvtRecvFn != nullptr) {
    bcm->mCBList.mSubsEvtRecvFn(subsId, subsEvt, msgId, pTpInfo, encMsg, encMsgLen);
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
  }
  BCM_END(kSrc, fn);
}

// A decode failure is logged with its raw bytes and nothing more: the message is neither answered
// nor relayed.
void bcmSipTpDecodeFailEvent(SipEntity*, SipTpId, SipTpInfo tpInfo, char* pEncMsg, xui32 encMsgLen) {
  BCM_LOG(L_MIN, kSrc, "<%s> : Decoding fail... %s. msgLen(%u)\n%.*s", "bcmSipTpDecodeFailEvent",
          STR_SipTpInfo(&tpInfo), encMsgLen, static_cast<int>(encMsgLen), pEncMsg != nullptr ? pEncMsg : "");
}
