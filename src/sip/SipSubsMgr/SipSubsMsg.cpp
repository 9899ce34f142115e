// Building the subscription's requests and responses, the header adders and
// the readers of received messages shared by the handlers.
#include "SipSubsMsg.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>

#include "SipDlgApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsEntity.h"
#include "SipSubsLog.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipSubsMsg";

// The checks every adder makes first.
Boolean sAdderArgs(const SipSubsCtx* pSubsCtx, SipMsgId msgId) {
  // sipSubsChkCtx refuses a null row and a row with subsId 0. A zero message id is refused next.
  // Every adder relies on this shared check.
  if (!sipSubsChkCtx(kSrc, pSubsCtx)) return uFalse;
  if (msgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  return uTrue;
}

// Inserts a raw value in front of the header's values.
Boolean sAddRaw(SipMsgId msgId, const char* name, char* text) {
  SipMsgHdrValue v;
  v.mValue = text;
  // The length comes from strlen, so the text must be terminated. Each adder passes its own static
  // buffer.
  v.mLength = static_cast<xui32>(strlen(text));
  return sipMsgAddHdrValue(msgId, name, v, uFalse) == sipRtn_OK ? uTrue : uFalse;
}

// A number of seconds as a raw value (Expires, Min-Expires) formatted in the
// adder's buffer. Delta-seconds are printed unsigned, so that a large value
// is not sent as a negative number.
Boolean sAddSeconds(SipSubsCtx* pSubsCtx, SipMsgId msgId, const char* name, xui32 seconds, char* buff,
                    size_t buffLen) {
  if (sAdderArgs(pSubsCtx, msgId) != uTrue) return uFalse;
  // For example, 3600 is formatted as "3600", and 4294967295 as "4294967295" rather than "-1".
  snprintf(buff, buffLen, "%u", seconds);
  return sAddRaw(msgId, name, buff);
}

}  // namespace

Boolean sipSubsMsgMakeRequest(SipSubsCtx* pSubsCtx, SipMethod method, SipMsgId* pReqMsgId) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsChkCtx(kSrc, pSubsCtx)) return uFalse;
  if (pReqMsgId == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "pReqMsgId");
    return uFalse;
  }
  // A dialog id of 0 means the row has no dialog, and requests are made only inside a dialog.
  if (pSubsCtx->dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  const SipSubsId id = pSubsCtx->subsId;
  const bool allowed = pSubsCtx->subsType == sipSubsType_Notifier
                           ? method == sipMethod_NOTIFY
                           : method == sipMethod_SUBSCRIBE || method == sipMethod_REFER;
  if (!allowed) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid SIP method(%s)", id, STR_SipMethod(method, uFalse));
    return uFalse;
  }
  SipMsgId msgId = 0;
  const SipRtn rtn = sipDlgMakeReq(pSubsCtx->dlgId, method, &msgId);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipDlgMakeReq(rtn:%s dlgId:0x%lx method:%s)", id, STR_SipRtn(rtn),
                 pSubsCtx->dlgId, STR_SipMethod(method, uFalse));
    return uFalse;
  }
  // A zero id despite sipRtn_OK counts as failure. There is no message to delete in that case.
  if (msgId == 0) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) OK sipDlgMakeReq. but, reqMsgId is invalid(dlgId:0x%lx)", id, pSubsCtx->dlgId);
    return uFalse;
  }
  bool ok = true;
  // The else-if chain stops at the first adder that fails, so no later header is tried on a
  // message that is about to be deleted.
  if (sipSubsMsgAddEventHdr(pSubsCtx, msgId) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgAddEventHdr", id);
    ok = false;
  } else if (sipSubsMsgAddAllowEventsHdr(pSubsCtx, msgId) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgAddAllowEventsHdr", id);
    ok = false;
  } else if (method == sipMethod_SUBSCRIBE) {
    if (sipSubsMsgAddAcceptHdr(pSubsCtx, msgId) != uTrue) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgAddAcceptHdr", id);
      ok = false;
    } else if (sipSubsMsgAddExpiresHdr(pSubsCtx, msgId, pSubsCtx->expires) != uTrue) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgAddExpiresHdr(expires:%u)", id, pSubsCtx->expires);
      ok = false;
    } else if (pSubsCtx->paid[0] != '\0') {
      char paid[SIP_SUBS_PAID_LEN];
      // The row's paid field is copied within its own width into a local, terminated buffer before
      // use.
      sipCopyTo(paid, pSubsCtx->paid, sizeof(pSubsCtx->paid));
      // The request goes out without it rather than not at all.
      if (sipSubsMsgAddPAssertedIdentityHdr(pSubsCtx, msgId, paid) != uTrue)
        SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgAddPAssertedIdentityHdr(paid:%s)", id, paid);
    }
  }
  // The dialog layer made the message but the caller never receives it. Deleting it here means
  // that a uFalse after sipDlgMakeReq leaves no message behind.
  if (!ok) {
    sipMsgDelete(msgId);
    return uFalse;
  }
  *pReqMsgId = msgId;
  return uTrue;
}

Boolean sipSubsMsgMakeResponse(SipSubsCtx* pSubsCtx, SipMethod method, xui16 rspCode, SipMsgId* pRspMsgId) {
  SIP_SUBS_FUNC(kSrc);
  if (!sipSubsChkCtx(kSrc, pSubsCtx)) return uFalse;
  if (rspCode == 0) {
    SIP_SUBS_DEB2(kSrc, "%s is zero", "rspCode");
    return uFalse;
  }
  if (pRspMsgId == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "pRspMsgId");
    return uFalse;
  }
  const SipSubsId id = pSubsCtx->subsId;
  // The responding role mirrors the requesting one: a notifier answers SUBSCRIBE or REFER, and a
  // subscriber answers NOTIFY.
  const bool allowed = pSubsCtx->subsType == sipSubsType_Notifier
                           ? method == sipMethod_SUBSCRIBE || method == sipMethod_REFER
                           : method == sipMethod_NOTIFY;
  if (!allowed) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid SIP method(%s)", id, STR_SipMethod(method, uFalse));
    return uFalse;
  }
  SipMsgId msgId = 0;
  const SipRtn rtn = sipDlgMakeResp(pSubsCtx->dlgId, method, rspCode, &msgId, 0, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipDlgMakeResp(rtn:%s dlgId:0x%lx method:%s)", id, STR_SipRtn(rtn),
                 pSubsCtx->dlgId, STR_SipMethod(method, uFalse));
    return uFalse;
  }
  if (msgId == 0) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) OK sipDlgMakeResp. but, rspMsgId is invalid(dlgId:0x%lx)", id, pSubsCtx->dlgId);
    return uFalse;
  }
  // true for SUBSCRIBE and REFER, the only other methods the role check lets through.
  const bool toSubscribe = method != sipMethod_NOTIFY;
  bool ok = true;
  if (toSubscribe && rspCode == 200) {
    if (sipSubsMsgAddExpiresHdr(pSubsCtx, msgId, pSubsCtx->expires) != uTrue) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgAddExpiresHdr", id);
      ok = false;
    } else if (sipSubsMsgAddAllowEventsHdr(pSubsCtx, msgId) != uTrue) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgAddAllowEventsHdr", id);
      ok = false;
    }
  } else if (toSubscribe && rspCode == 423) {
    // The minimum comes from the row's copy of the manager parameters, scParm.mMinSubsExpires, not
    // from the row's minSubsExpires field.
    if (sipSubsMsgAddMinExpiresHdr(pSubsCtx, msgId, pSubsCtx->scParm.mMinSubsExpires) != uTrue) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgAddMinExpiresHdr", id);
      ok = false;
    }
  } else if (rspCode == 489 || (!toSubscribe && rspCode == 200)) {
    if (sipSubsMsgAddAllowEventsHdr(pSubsCtx, msgId) != uTrue) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsMsgAddAllowEventsHdr", id);
      ok = false;
    }
  }
  if (!ok) {
    sipMsgDelete(msgId);
    return uFalse;
  }
  *pRspMsgId = msgId;
  return uTrue;
}

Boolean sipSubsGetStateValue(SipSubsStateVal state, SipSubStateVal* pVal) {
  // pVal must be non-null. Unknown and any other value return uFalse and leave *pVal untouched.
  switch (state) {
    case sipSubsStateVal_Active:
      *pVal = sipSubStateVal_active;
      return uTrue;
    case sipSubsStateVal_Pending:
      *pVal = sipSubStateVal_pending;
      return uTrue;
    case sipSubsStateVal_Terminated:
      *pVal = sipSubStateVal_terminated;
      return uTrue;
    default:
      return uFalse;
  }
}

Boolean sipSubsGetEvtRsnValue(SipSubsEventRsnVal rsn, SipEventReasonValue* pVal) {
  if (rsn < sipSubsEventRsnVal_Deactivated || rsn > sipSubsEventRsnVal_Noresource) return uFalse;
  // Deactivated 1 .. Noresource 6 are deactivated 0 .. noresource 5.
  *pVal = static_cast<SipEventReasonValue>(rsn - sipSubsEventRsnVal_Deactivated);
  return uTrue;
}

Boolean sipSubsMsgAddSubsStateHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId, SipSubsStateVal state,
                                  SipSubsEventRsnVal rsn, xui32 retryAfter) {
  SIP_SUBS_FUNC(kSrc);
  if (sAdderArgs(pSubsCtx, msgId) != uTrue) return uFalse;
  SipMethod method = static_cast<SipMethod>(0);
  xui16 code = 0;
  // The message type is read first. A response (nonzero code) or a request other than NOTIFY is
  // refused before anything is added.
  if (sipMsgGetType(msgId, &method, nullptr, &code) != sipRtn_OK || method != sipMethod_NOTIFY || code != 0)
    return uFalse;
  SipSubStateValue v;
  // Zeroed so bit_mask starts empty, and no optional part is present unless set below.
  memset(&v, 0, sizeof(v));
  if (sipSubsGetStateValue(state, &v.mSubStateVal) != uTrue) return uFalse;
  // A terminated state needs a valid reason. A retryAfter of 0 means no retry-after parameter is
  // sent.
  if (state == sipSubsStateVal_Terminated) {
    if (sipSubsGetEvtRsnValue(rsn, &v.mReason) != uTrue) return uFalse;
    v.bit_mask |= SipSubStateValue_reason_present;
    if (retryAfter != 0) {
      v.bit_mask |= SipSubStateValue_retryAfter_present;
      v.mRetryAfter = retryAfter;
    }
  } else if (pSubsCtx->timeInfo.expireTime.tv_sec != 0) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    // An expiry already past has no time left: 0, not a wrapped difference.
    const xi64 left = static_cast<xi64>(pSubsCtx->timeInfo.expireTime.tv_sec) - static_cast<xi64>(now.tv_sec);
    v.bit_mask |= SipSubStateValue_expires_present;
    // For example, expireTime 1000 and now 940 give 60, while now 1010 gives -10, which is sent as
    // 0.
    v.mExpires = left > 0 ? static_cast<xui32>(left) : 0u;
  }
  const SipRtn rtn = sipMsgAddValue(msgId, sipMsgPDU_SubState, &v, sizeof(v), uFalse);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipMsgAddValue(msgId:0x%lx sipMsgPDU_SubState)", pSubsCtx->subsId, msgId);
    return uFalse;
  }
  return uTrue;
}

Boolean sipSubsMsgAddEventHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId) {
  SIP_SUBS_FUNC(kSrc);
  if (sAdderArgs(pSubsCtx, msgId) != uTrue) return uFalse;
  // A row with no package name is refused, because the Event value needs a type.
  if (pSubsCtx->event[0] == '\0') {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) no event package name in subscription context", pSubsCtx->subsId);
    return uFalse;
  }
  SipEventValue v;
  memset(&v, 0, sizeof(v));
  // Copied within the field's width, because the row is not relied on to be terminated.
  sipCopyTo(v.mType, pSubsCtx->event, sizeof(pSubsCtx->event));
  if (!SIP_SUBS_FIELD_EQ(pSubsCtx->evtId, SIP_SUBS_NULL_EVTID)) {
    v.bit_mask |= SipEventValue_id_present;
    sipCopyTo(v.mID, pSubsCtx->evtId, sizeof(pSubsCtx->evtId));
  }
  if (sipMsgAddValue(msgId, sipMsgPDU_Event, &v, sizeof(v), uFalse) != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipMsgAddValue(sipMsgPDU_Event)", pSubsCtx->subsId);
    return uFalse;
  }
  return uTrue;
}

Boolean sipSubsMsgAddAllowEventsHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId) {
  SIP_SUBS_FUNC(kSrc);
  // The buffer lives for the whole process and is shared by every call. Each call overwrites the
  // text of the one before.
  static char sBuff[512];
  if (sAdderArgs(pSubsCtx, msgId) != uTrue) return uFalse;
  SipSubsEntity* e = SipSubsEntity::sInstance;
  // Without a running manager there is no package list, so the call fails after the argument
  // checks.
  if (e == nullptr) return uFalse;
  sipCopyTo(sBuff, e->mEvtPkgList, sizeof(e->mEvtPkgList));
  return sAddRaw(msgId, "Allow-Events", sBuff);
}

Boolean sipSubsMsgAddAcceptHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId) {
  SIP_SUBS_FUNC(kSrc);
  static char sBuff[32];
  if (sAdderArgs(pSubsCtx, msgId) != uTrue) return uFalse;
  // A row with no Accept value is not an error: no header is added.
  if (pSubsCtx->acceptCont[0] == '\0') return uTrue;
  sipCopyTo(sBuff, pSubsCtx->acceptCont, sizeof(pSubsCtx->acceptCont));
  return sAddRaw(msgId, "Accept", sBuff);
}

Boolean sipSubsMsgAddExpiresHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId, xui32 expires) {
  SIP_SUBS_FUNC(kSrc);
  static char sBuff[32];
  return sAddSeconds(pSubsCtx, msgId, "Expires", expires, sBuff, sizeof(sBuff));
}

Boolean sipSubsMsgAddMinExpiresHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId, xui32 expires) {
  SIP_SUBS_FUNC(kSrc);
  static char sBuff[32];
  return sAddSeconds(pSubsCtx, msgId, "Min-Expires", expires, sBuff, sizeof(sBuff));
}

Boolean sipSubsMsgAddPAssertedIdentityHdr(SipSubsCtx* pSubsCtx, SipMsgId msgId, const char* paid) {
  SIP_SUBS_FUNC(kSrc);
  // Like the other adders, this one formats into a process-lifetime buffer, so the
  // event-thread-only rule applies.
  static char sBuff[128];
  if (sAdderArgs(pSubsCtx, msgId) != uTrue) return uFalse;
  if (paid == nullptr || paid[0] == '\0') {
    SIP_SUBS_DEB2(kSrc, "%s is NULL or null value", "paid");
    return uFalse;
  }
  sipCopyTo(sBuff, paid);
  return sAddRaw(msgId, "P-Asserted-Identity", sBuff);
}

// ---------------------------------------------------------------------------
// Readers.

xi32 sipSubsGetExpires(SipMsgId msgId) {
  SipMsgHdrValue v;
  memset(&v, 0, sizeof(v));
  if (sipMsgGetHdrValue(msgId, "Expires", &v, 0) != sipRtn_OK || v.mValue == nullptr) return -1;
  // As atol reads it: blanks, a sign, the leading digits (saturating like
  // strtol), within the stored length; then cut to 32 bits.
  xui32 i = 0;
  while (i < v.mLength && (v.mValue[i] == ' ' || v.mValue[i] == '\t')) ++i;
  bool neg = false;
  if (i < v.mLength && (v.mValue[i] == '+' || v.mValue[i] == '-')) neg = v.mValue[i++] == '-';
  xui64 n = 0;
  bool over = false;
  for (; i < v.mLength && v.mValue[i] >= '0' && v.mValue[i] <= '9'; ++i) {
    const xui64 d = static_cast<xui64>(v.mValue[i] - '0');
    // n * 10 + d exceeds INT64_MAX exactly when n > (INT64_MAX - d) / 10. After overflow, the
    // remaining digits are still consumed but n no longer changes.
    if (n > (0x7FFFFFFFFFFFFFFFull - d) / 10) over = true;
    if (!over) n = n * 10 + d;
  }
  // On overflow the value saturates to INT64_MIN or INT64_MAX, as strtol does.
  xi64 value = over ? (neg ? INT64_MIN : INT64_MAX) : (neg ? -static_cast<xi64>(n) : static_cast<xi64>(n));
  // Only the low 32 bits are kept. For example, 99999999999 becomes 1215752191, and the saturated
  // INT64_MAX becomes 0xFFFFFFFF, read back as -1.
  const xi32 cut = static_cast<xi32>(static_cast<xui32>(static_cast<xui64>(value)));
  SIP_SUBS_DEB2(kSrc, "expires(%lu) msgId(0x%lx)", static_cast<unsigned long>(value), msgId);
  return cut;
}

void sipSubsJoinAllowEvents(SipMsgId msgId, char* buf, xui32 bufLen) {
  // A null or zero-length buffer is left untouched.
  if (buf == nullptr || bufLen == 0) return;
  // The buffer is empty first, so a failed count or an absent header returns "".
  buf[0] = '\0';
  xui32 cnt = 0;
  if (sipMsgGetHdrValueCount(msgId, "Allow-Events", &cnt) != sipRtn_OK) return;
  xui32 used = 0;
  for (xui32 i = 0; i < cnt; ++i) {
    SipMsgHdrValue v;
    memset(&v, 0, sizeof(v));
    // An unreadable value is skipped and adds no comma.
    if (sipMsgGetHdrValue(msgId, "Allow-Events", &v, i) != sipRtn_OK || v.mValue == nullptr) continue;
    if (used > 0 && used + 1 < bufLen) buf[used++] = ',';
    xui32 n = v.mLength;
    // Example with bufLen 8: "event" and then "presence" give "event,p". A further value finds
    // used 7, so it gets no comma and copies 0 bytes.
    if (used + n > bufLen - 1) n = bufLen - 1 - used;
    memcpy(buf + used, v.mValue, n);
    used += n;
    buf[used] = '\0';
  }
}

void sipSubsReadUris(SipSubsCtx* pSubsCtx, SipMsgId msgId) {
  // pSubsCtx must be non-null; this function does not check it.
  const SipSubsId id = pSubsCtx->subsId;
  char text[SIP_SUBS_URI_LEN];
  xui32 len = 0;
  SipStartLineValue line;
  memset(&line, 0, sizeof(line));
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_StartLine, &line, sizeof(line), 0);
  // Only a request start line has a Request-URI. For a response, origReqUri keeps its old text.
  if (rtn != sipRtn_OK || line.choice != SipStartLineValue_mRequest_chosen) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipMsgGetValue(rtn:%s msgId:0x%lx sipMsgPDU_StartLine)", id,
                 STR_SipRtn(rtn), msgId);
  } else if ((rtn = sipMsgEncodeSipUri(&line.u.mRequest.mUri, text, sizeof(text), &len)) != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipMsgEncodeSipUri(rtn:%s Request-URI)", id, STR_SipRtn(rtn));
  } else {
    sipCopyTo(pSubsCtx->origReqUri, text, len);
  }
  // One table drives the same steps for From and To. A failure skips only its own field.
  struct Part {
    SipMsgPDU pdu;
    const char* pduName;
    const char* uriName;
    char* field;
  } parts[] = {{sipMsgPDU_From, "sipMsgPDU_From", "From-URI", pSubsCtx->fromCanUri},
               {sipMsgPDU_To, "sipMsgPDU_To", "To-URI", pSubsCtx->toCanUri}};
  for (const Part& p : parts) {
    SipFromTo ft;
    memset(&ft, 0, sizeof(ft));
    rtn = sipMsgGetValue(msgId, p.pdu, &ft, sizeof(ft), 0);
    if (rtn != sipRtn_OK) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipMsgGetValue(rtn:%s msgId:0x%lx %s)", id, STR_SipRtn(rtn), msgId,
                   p.pduName);
      continue;
    }
    len = 0;
    rtn = sipMsgEncodeSipUri2Canonical(&ft.mUri, text, sizeof(text), &len, uFalse);
    if (rtn != sipRtn_OK) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipMsgEncodeSipUri2Canonical(rtn:%s %s)", id, STR_SipRtn(rtn),
                   p.uriName);
      continue;
    }
    // An empty encoding leaves the field as it was.
    if (len > 0) sipCopyText(p.field, SIP_SUBS_URI_LEN, text, len);
  }
}
