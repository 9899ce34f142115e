// Call message construction and the Session-Expires readers (see
// SipCallMsg.h).
#include "SipCallMsg.h"

#include <cstdio>
#include <cstring>

#include "SipCallBsm.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipCallMsg";

// Matches on the enum value only, so every method not listed here passes through, including ones
// the dialog layer cannot build. Both make functions use it through sRefuseMethod.
bool sNeverBuilt(SipMethod m) {
  return m == sipMethod_REGISTER || m == sipMethod_SUBSCRIBE || m == sipMethod_MESSAGE || m == sipMethod_PUBLISH ||
         m == sipMethod_PING || m == sipMethod_EXTENSION;
}

// The common checks of both make functions; uFalse when one fails.
Boolean sCheckMake(const SipCallCtx* pCallCtx) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  // A call id of 0 counts as no call. A context that never got an id is refused here, before any
  // dialog is looked up.
  if (pCallCtx->callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return uFalse;
  }
  return uTrue;
}

// The return value is inverted from the usual sense: uTrue means the method is refused, and the
// refusal has already been logged at MIN with the call id. uFalse lets the caller go on to the
// dialog layer.
Boolean sRefuseMethod(const SipCallCtx* pCallCtx, SipMethod method) {
  if (!sNeverBuilt(method)) return uFalse;
  SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid SIP method(method:%s)", static_cast<unsigned long>(pCallCtx->callId),
               STR_SipMethod(method, uFalse));
  return uTrue;
}

}  // namespace

// Checks run in order: context, output pointer, method. Then the dialog layer builds the request
// on the determined dialog. On a forked call it therefore goes only to the dialog chosen earlier,
// never to the other forks.
Boolean sipCallMsgMakeRequest(SipCallCtx* pCallCtx, SipMethod method, SipMsgId* pReqMsgId) {
  SIP_CALL_FN(kSrc);
  if (!sCheckMake(pCallCtx)) return uFalse;
  if (pReqMsgId == nullptr) {
    SIP_CALL_NULL(kSrc, "pReqMsgId");
    return uFalse;
  }
  if (sRefuseMethod(pCallCtx, method)) return uFalse;
  const SipDlgId dlgId = sipCallDetDlgId(pCallCtx);
  SipMsgId msgId = 0;
  SipRtn rtn = sipDlgMakeReq(dlgId, method, &msgId);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipDlgMakeReq(rtn:%s dlgId:0x%lx method:%s)",
                 static_cast<unsigned long>(pCallCtx->callId), STR_SipRtn(rtn), static_cast<unsigned long>(dlgId),
                 STR_SipMethod(method, uFalse));
    return uFalse;
  }
  // A zero id together with sipRtn_OK is still a failure. The caller therefore never sees uTrue
  // paired with message id 0.
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) OK sipDlgMakeReq. but, reqMsgId is invalid(dlgId:0x%lx)",
                 static_cast<unsigned long>(pCallCtx->callId), static_cast<unsigned long>(dlgId));
    return uFalse;
  }
  if (method == sipMethod_PRACK) {
    // Taking the index modulo SIP_CALL_MAX_DLG keeps the read inside dlgList. invCSeq is the CSeq
    // recorded from the initial INVITE by sRecordInvite. Example: a 180 with RSeq 2 to INVITE CSeq
    // 101 gives the RAck "2 101 INVITE".
    const SipCallDlgSlot& det = pCallCtx->dlgInfo.dlgList[pCallCtx->dlgInfo.mDetDlgIdx % SIP_CALL_MAX_DLG];
    SIP_CALL_DEB3(kSrc, "callId:0x%lx) RSeq(%u) CSeq(%u)", static_cast<unsigned long>(pCallCtx->callId), det.mRSeq,
                  pCallCtx->invCSeq);
    SipRAckValue rack;
    memset(&rack, 0, sizeof(rack));
    rack.mRSeq = det.mRSeq;
    rack.mCSeq = pCallCtx->invCSeq;
    rack.mMethod = sipMethod_INVITE;
    // The message id is written to *pReqMsgId only after the RAck is in, so on this failure the
    // caller's variable keeps its old value.
    if (sipMsgAddValue(msgId, sipMsgPDU_RAck, &rack, sizeof(rack), uFalse) != sipRtn_OK) {
      SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipMsgAddValue(msgId:0x%lx sipMsgPDU_RAck)",
                   static_cast<unsigned long>(pCallCtx->callId), static_cast<unsigned long>(msgId));
      return uFalse;
    }
  }
  *pReqMsgId = msgId;
  return uTrue;
}

// Follows the same path as sipCallMsgMakeRequest. sipDlgMakeResp gets 0 and nullptr as the last
// two arguments, so the dialog layer's default reason phrase is used.
Boolean sipCallMsgMakeResponse(SipCallCtx* pCallCtx, SipMethod method, xui16 rspCode, SipMsgId* pRspMsgId) {
  SIP_CALL_FN(kSrc);
  if (!sCheckMake(pCallCtx)) return uFalse;
  // rspCode 0 is refused before any dialog lookup, and it is logged only at DEB2.
  if (rspCode == 0) {
    SIP_CALL_DEB2(kSrc, "%s is zero", "rspCode");
    return uFalse;
  }
  if (pRspMsgId == nullptr) {
    SIP_CALL_NULL(kSrc, "pRspMsgId");
    return uFalse;
  }
  if (sRefuseMethod(pCallCtx, method)) return uFalse;
  const SipDlgId dlgId = sipCallDetDlgId(pCallCtx);
  SipMsgId msgId = 0;
  SipRtn rtn = sipDlgMakeResp(dlgId, method, rspCode, &msgId, 0, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipDlgMakeResp(rtn:%s dlgId:0x%lx method:%s rspCode:%d)",
                 static_cast<unsigned long>(pCallCtx->callId), STR_SipRtn(rtn), static_cast<unsigned long>(dlgId),
                 STR_SipMethod(method, uFalse), rspCode);
    return uFalse;
  }
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) OK sipDlgMakeReq. but, rspMsgId is invalid(dlgId:0x%lx)",
                 static_cast<unsigned long>(pCallCtx->callId), static_cast<unsigned long>(dlgId));
    return uFalse;
  }
  // 422 is SIP's Session Interval Too Small, and Min-SE tells the peer the smallest interval this
  // call accepts. If mMinSE is below 90, sipCallMsgAddMinSE refuses it, which shows up here as the
  // same logged failure. The response is still returned with uTrue.
  if (rspCode == 422 && (method == sipMethod_INVITE || method == sipMethod_UPDATE) && pCallCtx->ccParm.mMinSE != 0 &&
      sipCallMsgAddMinSE(msgId, pCallCtx->ccParm.mMinSE) != uTrue)
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallAddHdrMinSE", static_cast<unsigned long>(pCallCtx->callId));
  *pRspMsgId = msgId;
  return uTrue;
}

Boolean sipCallMsgAddMinSE(SipMsgId msgId, xui32 minSE) {
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  // A value below the floor is refused without a log, unlike an invalid msgId. Example: minSE 1800
  // becomes the four-character value "1800".
  if (minSE < SIP_CALL_MIN_SE_FLOOR) return uFalse;
  static char sText[32];
  snprintf(sText, sizeof(sText), "%d", static_cast<int>(minSE));
  SipMsgHdrValue v{sText, static_cast<xui32>(strlen(sText))};
  return sipMsgAddHdrValue(msgId, "Min-SE", v, uFalse) == sipRtn_OK ? uTrue : uFalse;
}

Boolean sipCallMsgGetToTag(SipMsgId msgId, char* buff, xui16 buffSize) {
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (buff == nullptr) {
    SIP_CALL_NULL(kSrc, "buff");
    return uFalse;
  }
  if (buffSize == 0) {
    SIP_CALL_DEB2(kSrc, "%s is zero", "buffSize");
    return uFalse;
  }
  SipFromTo to;
  memset(&to, 0, sizeof(to));
  if (sipMsgGetValue(msgId, sipMsgPDU_To, &to, sizeof(to), 0) != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipMsgGetValue(msgId:0x%lx sipMsgPDU_To)", static_cast<unsigned long>(msgId));
    return uFalse;
  }
  // strnlen is bounded by the field's size, so a tag that fills mTag without a terminator is still
  // measured inside the field.
  const size_t len = strnlen(to.mTag, sizeof(to.mTag));
  // Needs both the presence bit and a non-empty text. Either one missing means the message has no
  // usable To tag.
  if ((to.bit_mask & SipFromTo_tag_present) == 0 || len == 0) {
    SIP_CALL_INFO(kSrc, "no to-tag(msgId:0x%lx)", static_cast<unsigned long>(msgId));
    return uFalse;
  }
  // Room is left for the terminator. Example: the tag "a1b2" has length 4 and needs a buffSize of
  // at least 5.
  if (len >= buffSize) {
    SIP_CALL_MIN(kSrc, "buffSize(%d) is too small(tagLen:%d)", buffSize, static_cast<int>(len));
    return uFalse;
  }
  memcpy(buff, to.mTag, len);
  buff[len] = '\0';
  return uTrue;
}

Boolean sipCallMsgGetSessionExpires(SipMsgId msgId, xui32* pSessExpires) {
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  static SipMsgHdrValue sValue;
  sValue = SipMsgHdrValue{nullptr, 0};
  // Only the first Session-Expires value (index 0) is read. A missing header, or a value without
  // text, returns uFalse before *pSessExpires is written.
  if (sipMsgGetHdrValue(msgId, "Session-Expires", &sValue, 0) != sipRtn_OK || sValue.mValue == nullptr)
    return uFalse;
  // The leading number only: parameters are ignored.
  *pSessExpires = sipCallUtilParseDec(sValue.mValue, sValue.mLength, nullptr);
  SIP_CALL_DEB3(kSrc, "msgId:0x%lx) Session-Expires(%u)", static_cast<unsigned long>(msgId), *pSessExpires);
  return uTrue;
}

Boolean sipCallMsgGetSessionExpiresInfo(SipMsgId msgId, Boolean isSend, xui32* pSessExpires,
                                        SipCallSessRefresherParm* pRefresherParm) {
  (void)isSend;
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (pSessExpires == nullptr) {
    SIP_CALL_NULL(kSrc, "pSessExpires");
    return uFalse;
  }
  if (pRefresherParm == nullptr) {
    SIP_CALL_NULL(kSrc, "pRefresherParm");
    return uFalse;
  }
  // A failure to read the message type makes the whole call return uFalse, even though the header
  // may be present.
  SipMsgType type = sipMsgType_Request;
  SipRtn rtn = sipMsgGetMsgType(msgId, &type);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipMsgGetMsgType(msgId:0x%lx) rtn:%s", static_cast<unsigned long>(msgId),
                 STR_SipRtn(rtn));
    return uFalse;
  }
  static SipMsgHdrValue sValue;
  sValue = SipMsgHdrValue{nullptr, 0};
  rtn = sipMsgGetHdrValue(msgId, "Session-Expires", &sValue, 0);
  if (rtn != sipRtn_OK || sValue.mValue == nullptr) {
    SIP_CALL_INFO(kSrc, "FAIL sipMsgGetHdrValue(msgId:0x%lx Session-Expires) rtn:%s", static_cast<unsigned long>(msgId),
                  STR_SipRtn(rtn));
    return uFalse;
  }
  SIP_CALL_DEB3(kSrc, "msgId:0x%lx Session-Expires(%.*s)", static_cast<unsigned long>(msgId),
                static_cast<int>(sValue.mLength), sValue.mValue);
  // end receives the offset just past the digits. Example: "1800;refresher=uas" gives 1800 and end
  // 4, leaving the 14-character rest ";refresher=uas".
  xui32 end = 0;
  *pSessExpires = sipCallUtilParseDec(sValue.mValue, sValue.mLength, &end);
  *pRefresherParm = sipCallSessRefresherParm_None;
  // The refresher stays None when nothing follows the number or when neither substring is found.
  if (end < sValue.mLength) {
    const char* rest = sValue.mValue + end;
    const xui32 restLen = sValue.mLength - end;
    // A byte-wise scan of the rest; the bound i + n <= restLen keeps memcmp inside the value. Both
    // needles are 13 characters long, so a shorter rest never matches.
    auto contains = [&](const char* needle) {
      const xui32 n = static_cast<xui32>(strlen(needle));
      for (xui32 i = 0; i + n <= restLen; ++i)
        if (memcmp(rest + i, needle, n) == 0) return true;
      return false;
    };
    // "refresher=uac" is tested first, so a value containing both substrings yields Uac.
    if (contains("refresher=uac"))
      *pRefresherParm = sipCallSessRefresherParm_Uac;
    else if (contains("refresher=uas"))
      *pRefresherParm = sipCallSessRefresherParm_Uas;
  }
  SIP_CALL_DEB1(kSrc, "Session-Expires(%u) refresher(%s)", *pSessExpires,
                STR_SipCallSessRefresherParm(*pRefresherParm));
  return uTrue;
}
