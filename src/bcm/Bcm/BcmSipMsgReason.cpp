// The Reason header: read whole, read as a Q.850 cause, and added from a
// record or from a Q.850 cause or SIP status code.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipHdrCom.h"
#include "BcmSipMsg.h"
#include "SipMsgApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmSipMsgReason";

// Widens the id to unsigned long so that it matches the %lu and %lx formats of the log lines,
// whatever width SipMsgId has.
inline unsigned long sUl(SipMsgId id) { return static_cast<unsigned long>(id); }

// Adds one Reason value to the message through the model, with the last argument uFalse. This is
// shared by every setter here, and on a refusal it logs the model's code and name and returns
// uFalse.
Boolean sAdd(const char* fn, SipMsgId msgId, const SipReasonValue& v) {
  SipRtn rtn = sipMsgAddValue(msgId, sipMsgPDU_Reason, &v, sizeof(v), uFalse);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgAddValue(%lu) Reason fail. err(%u:%s)", fn, sUl(msgId),
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  return uTrue;
}

// A Reason value with a known protocol, the cause and, when given, the text
// (at most 127 characters); the text goes between double quotes, so it must
// not end them early or break the line.
Boolean sSetCause(const char* fn, SipMsgId msgId, SipReasonBasicProt prot, xui32 cause,
                  const char* text) {
  BCM_BEGIN(kSrc, fn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue) {
    BCM_END(kSrc, fn);
    return uFalse;
  }
  // The text is checked before anything is built, so a text that the check rejects adds nothing to
  // the message.
  if (bcmSipHdrCheckValue(fn, "text", text, uTrue) != uTrue) return uFalse;
  SipReasonValue v;
  // Zeroing first leaves every field that is not set below at zero, including the text when none
  // is given.
  memset(&v, 0, sizeof(v));
  v.mReasonProtocol.choice = SipReasonProtocol_mBasicProtocol_chosen;
  v.mReasonProtocol.u.mBasicProtocol = prot;
  v.mProtocolCause = cause;
  // Plain assignment, not OR, so only the cause bit is set here; the text bit is added only when a
  // text is given.
  v.bit_mask = SipReasonValue_cause_present;
  if (text != nullptr) {
    v.bit_mask |= SipReasonValue_text_present;
    // Copying is bounded by the text field and always terminated, so a text longer than the field
    // keeps only its first sizeof(mReasonText)-1 characters.
    snprintf(v.mReasonText, sizeof(v.mReasonText), "%s", text);
  }
  if (sAdd(fn, msgId, v) != uTrue) return uFalse;
  BCM_END(kSrc, fn);
  return uTrue;
}

}  // namespace

// Reads the first Reason value (index 0) whole into *pReason. A message without one, or a refused
// read, gives uFalse with a debug-level log line.
Boolean bcmSipMsgGetReason(SipMsgId msgId, SipReasonValue* pReason) {
  static const char* const kFn = "bcmSipMsgGetReason";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pReason, "pReason") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_Reason, pReason, sizeof(*pReason), 0);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : sipMsgGetValue(%lu) Reason fail. err(%u:%s)", kFn, sUl(msgId),
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgGetQ850Cause(SipMsgId msgId, B_q850Cause* pCause) {
  static const char* const kFn = "bcmSipMsgGetQ850Cause";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pCause, "pCause") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  SipReasonValue v;
  // Reads through the general getter, then rejects in turn a value whose protocol is not a basic
  // one, is not Q.850, or carries no cause.
  if (bcmSipMsgGetReason(msgId, &v) != uTrue) return uFalse;
  if (v.mReasonProtocol.choice != SipReasonProtocol_mBasicProtocol_chosen) {
    BCM_LOG(L_DEB3, kSrc, "<%s> : ReasonProtocol choice(%u)", kFn,
            static_cast<xui32>(v.mReasonProtocol.choice));
    return uFalse;
  }
  if (v.mReasonProtocol.u.mBasicProtocol != sipReasonBasicProt_Q850) {
    BCM_LOG(L_DEB3, kSrc, "<%s> : BasicProtocol(%u)", kFn,
            static_cast<xui32>(v.mReasonProtocol.u.mBasicProtocol));
    return uFalse;
  }
  if ((v.bit_mask & SipReasonValue_cause_present) == 0) {
    BCM_LOG(L_DEB3, kSrc, "<%s> : reason.bit_mask(%08x)", kFn, v.bit_mask);
    return uFalse;
  }
  *pCause = static_cast<B_q850Cause>(v.mProtocolCause);
  BCM_LOG(L_DEB3, kSrc, "<%s> : q850 cause(%u:%s)", kFn, v.mProtocolCause,
          STR_B_q850Cause(*pCause));
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgSetReason(SipMsgId msgId, const SipReasonValue* pReason) {
  static const char* const kFn = "bcmSipMsgSetReason";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pReason, "pReason") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  // The text is checked only when its present bit is set, and within the field's size, so bytes in
  // a text field without the bit are not looked at.
  if ((pReason->bit_mask & SipReasonValue_text_present) != 0 &&
      bcmSipHdrCheckValue(kFn, "mReasonText", pReason->mReasonText, uTrue,
                          sizeof(pReason->mReasonText)) != uTrue) {
    return uFalse;
  }
  if (sAdd(kFn, msgId, *pReason) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

// Builds a Q.850 Reason; for example, cause 16 with text "Normal" becomes protocol Q.850, cause
// 16, text "Normal".
Boolean bcmSipMsgSetReason(SipMsgId msgId, B_q850Cause q850, const char* text) {
  return sSetCause("bcmSipMsgSetReason", msgId, sipReasonBasicProt_Q850, static_cast<xui32>(q850),
                   text);
}

// The same build with protocol SIP; for example, status 486 is stored as cause 486. Both overloads
// log under one function name.
Boolean bcmSipMsgSetReason(SipMsgId msgId, B_sipStatusCode statusCode, const char* text) {
  return sSetCause("bcmSipMsgSetReason", msgId, sipReasonBasicProt_SIP,
                   static_cast<xui32>(statusCode), text);
}
