// SIP send helpers on the transaction layer.
#include "BcmSipSnd.h"

#include <cstdint>

#include "BcmLog.h"
#include "SipMsgApi.h"
#include "SipTrsApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmSipSnd";

// Narrows a 64-bit id to unsigned long so that it matches the %lx and %lu conversions of the log
// formats.
inline unsigned long sUl(xui64 v) { return static_cast<unsigned long>(v); }

// uTrue when the message is a response (a request has response class 0);
// uFalse with the failure line when its type cannot be had (*ok false then).
bool sIsResponse(SipMsgId msgId, bool* ok) {
  // cls starts at sipRspCls_none, so a lookup that leaves it unwritten makes the message read as a
  // request; both callers check *ok before they use the result.
  SipMethod method = {};
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  SipRtn rtn = sipMsgGetType(msgId, &method, &cls, &code);
  *ok = rtn == sipRtn_OK;
  if (!*ok) {
    BCM_LOG(L_MIN, kSrc, "FAIL sipMsgGetType(msgId:0x%lx) rtn(%s)", sUl(msgId), STR_SipRtn(rtn));
  }
  return cls != sipRspCls_none;
}

// Deletes only when the caller passed uTrue; with uFalse the message stays the caller's to free or
// reuse. The result of the delete is ignored.
void sDropMsg(SipMsgId msgId, Boolean doDel) {
  if (doDel == uTrue) (void)sipMsgDelete(msgId);
}

}  // namespace

Boolean bcmSndSipReq(SipEntity* pEntity, SipMsgId msgId, SipTpInfo* pTpInfo, SipTrsId* pTrsId,
                     BcmBcsmId ctxId, Boolean doDelMsgOnFail, void* pUserPtr) {
  static const char* const kFn = "bcmSndSipReq";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pEntity, "pEntity") != uTrue ||
      bcmChkNull(kSrc, pTpInfo, "pTpInfo") != uTrue ||
      bcmChkNull(kSrc, pTrsId, "pTrsId") != uTrue) {
    return uFalse;
  }
  // ok is tested before isRsp: a failed type lookup has already logged, and it returns the message
  // to the caller undeleted whatever doDelMsgOnFail says.
  bool ok = false;
  bool isRsp = sIsResponse(msgId, &ok);
  if (!ok) return uFalse;
  if (isRsp) {
    BCM_LOG(L_MIN, kSrc, "INVALID SIP MESSAGE(msgId:0x%lx). only SIP request allowed", sUl(msgId));
    return uFalse;
  }
  SipTrsId trsId = 0;
  // The transaction exists before its user pointer is set and before the send. Its id reaches
  // *pTrsId only after a successful send, so every failure path leaves the caller's value as it
  // was.
  SipRtn rtn = sipCreateTrs(pEntity, *pTpInfo, pUserPtr, &trsId, sipUserType_App);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "FAIL sipCreateTrs() rtn(%s)", STR_SipRtn(rtn));
    sDropMsg(msgId, doDelMsgOnFail);
    return uFalse;
  }
  // The context id travels as the pointer value itself.
  void* ctxPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(ctxId));
  // A failure here is only logged and the send still goes ahead, so callbacks of this transaction
  // may then receive pUserPtr instead of the context id.
  rtn = sipTrsSetTrUserPtr(pEntity, trsId, ctxPtr);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipTrsSetTrUserPtr(%lx:%lu) ptr(%lx) fail. err(%u:%s)", kFn,
            sUl(trsId), sUl(trsId), sUl(ctxId), static_cast<xui32>(rtn), STR_SipRtn(rtn));
  }
  // No transport is passed here because *pTpInfo was already given to sipCreateTrs; the three null
  // arguments leave the other send options to the transaction.
  rtn = sipTrsSend(pEntity, trsId, msgId, nullptr, nullptr, nullptr);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "FAIL sipTrsSend() rtn(%s)", STR_SipRtn(rtn));
    // A transaction whose first send failed never leaves Idle and would
    // stay in the table: it goes now.
    (void)sipTermTrs(pEntity, trsId, uTrue);
    sDropMsg(msgId, doDelMsgOnFail);
    return uFalse;
  }
  *pTrsId = trsId;
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSndSipRsp(SipEntity* pEntity, SipMsgId msgId, SipTrsId trsId, Boolean doDelMsgOnFail,
                     SipTpInfo* pTpInfo) {
  static const char* const kFn = "bcmSndSipRsp";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkNull(kSrc, pEntity, "pEntity") != uTrue || bcmChkMsgId(kSrc, msgId) != uTrue) {
    return uFalse;
  }
  // Id 0 counts as no transaction. It is checked before the message kind, so a bad id fails
  // without a type lookup and without touching the message.
  if (trsId == 0) {
    BCM_LOG(L_DEB2, kSrc, "SipTrsId is invalid");
    return uFalse;
  }
  bool ok = false;
  bool isRsp = sIsResponse(msgId, &ok);
  if (!ok) return uFalse;
  if (!isRsp) {
    BCM_LOG(L_MIN, kSrc, "INVALID SIP MESSAGE(msgId:0x%lx). only SIP response allowed", sUl(msgId));
    return uFalse;
  }
  // pTpInfo goes through unchanged as the last argument and may be null.
  SipRtn rtn = sipTrsSend(pEntity, trsId, msgId, nullptr, nullptr, pTpInfo);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "FAIL sipTrsSend() rtn(%s)", STR_SipRtn(rtn));
    sDropMsg(msgId, doDelMsgOnFail);
    return uFalse;
  }
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSndSipFinalRsp(SipEntity* pEntity, SipTrsId trsId, unsigned short statusCode,
                          SipTpInfo* pTpInfo) {
  static const char* const kFn = "bcmSndSipFinalRsp";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkNull(kSrc, pEntity, "pEntity") != uTrue) return uFalse;
  if (trsId == 0) {
    BCM_LOG(L_DEB2, kSrc, "SipTrsId is invalid");
    return uFalse;
  }
  if (statusCode == 0) {
    BCM_LOG(L_DEB2, kSrc, "%s is zero", "statusCode");
    return uFalse;
  }
  SipMsgId msgId = 0;
  // The message made here belongs to this function until it is sent. It is passed on with
  // doDelMsgOnFail uTrue so that a failed send deletes it instead of leaving it behind.
  SipRtn rtn = sipTrsMakeResponse(pEntity, statusCode, trsId, &msgId, nullptr);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "FAIL sipTrsMakeResponse(trsId:0x%lx) rtn(%s)", sUl(trsId),
            STR_SipRtn(rtn));
    return uFalse;
  }
  // bcmSndSipRsp checks the entity, the id and the kind again before sending; its result is
  // returned as is.
  Boolean sent = bcmSndSipRsp(pEntity, msgId, trsId, uTrue, pTpInfo);
  BCM_END(kSrc, kFn);
  return sent;
}
