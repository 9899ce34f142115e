// Messages the transaction layer builds from a transaction's saved request:
// a response of a server transaction and the CANCEL of an INVITE client
// transaction. A builder that fails deletes the message it made.
#include <cstring>

#include "SipApi.h"
#include "SipMsgApi.h"
#include "SipStkLog.h"
#include "SipTrsEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrs";

constexpr size_t SIP_TRS_MAX_REASON_LEN = 128;

// Wraps the text in place, without copying. Its length is strnlen bounded by cap, so "abc" in a
// 128-byte field gives 3, and a field filled to its end without a NUL gives cap. The const_cast is
// there because SipMsgHdrValue holds a non-const pointer.
SipMsgHdrValue sHdr(const char* text, size_t cap) {
  return SipMsgHdrValue{const_cast<char*>(text), static_cast<xui32>(strnlen(text, cap))};
}

// Deletes a half-built message and hands the failure back.
SipRtn sDrop(SipMsgId msgId, const char* what, SipRtn rtn) {
  SIP_STK_MIN(kSrc, "SipTrs] %s Fail(%s)", what, STR_SipRtn(rtn));
  (void)sipMsgDelete(msgId);
  // The caller gets the original failure; the result of deleting the message is discarded.
  return rtn;
}

// Appends each saved raw value as a value of `name`.
SipRtn sAppendAll(SipMsgId msgId, const char* name, const char (*values)[128], xui32 count) {
  // Stops at the first failing value and leaves the ones already added in the message; the callers
  // then drop the whole message. count must not exceed the rows behind values, and both callers
  // cap it at 10.
  for (xui32 i = 0; i < count; ++i) {
    SipRtn rtn = sipMsgAddHdrValue(msgId, name, sHdr(values[i], sizeof(values[i])), uTrue);
    if (rtn != sipRtn_OK) return rtn;
  }
  return sipRtn_OK;
}

}  // namespace

// Creates a message and copies From, To, Call-ID and CSeq from the saved request, then any
// P-Trc-Info. Via values are added only when isCancel is not uTrue. A failure after sipMsgCreate
// deletes the message through sDrop; a failing create leaves nothing to delete. *pMsgId is written
// only on success.
SipRtn SipTrs::mMakeMsg(SipMsgId* pMsgId, Boolean isCancel) {
  SipMsgId id = 0;
  SipRtn rtn = sipMsgCreate(&id);
  if (rtn != sipRtn_OK) return rtn;
  SipTrsMsgInfo& mi = mMsgInfo;
  rtn = sipMsgAddValue(id, sipMsgPDU_From, &mi.mFrom, sizeof(mi.mFrom), uFalse);
  if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddValue(From)", rtn);
  rtn = sipMsgAddValue(id, sipMsgPDU_To, &mi.mTo, sizeof(mi.mTo), uFalse);
  if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddValue(To)", rtn);
  rtn = sipMsgAddValue(id, sipMsgPDU_CallId, &mi.mCallId, sizeof(mi.mCallId), uFalse);
  if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddValue(CallId)", rtn);
  // Works on a copy, so the saved CSeq stays intact for later responses of the same transaction.
  SipCSeqValue cseq = mi.mCSeq;
  if (isCancel == uTrue) {
    cseq.mMethod = sipMethod_CANCEL;
    // Clears the extension-present bit carried over from the saved request, so that it does not go
    // with the CANCEL method.
    cseq.bit_mask &= static_cast<xui16>(~SipCSeqValue_ext_present);
  }
  rtn = sipMsgAddValue(id, sipMsgPDU_CSeq, &cseq, sizeof(cseq), uFalse);
  if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddValue(CSeq)", rtn);
  // P-Trc-Info is optional. A failure to add it is only logged, and the message is still built.
  if (mi.mPTrcInfo[0] != '\0') {
    SipRtn r = sipMsgAddHdrValue(id, "P-Trc-Info", sHdr(mi.mPTrcInfo, sizeof(mi.mPTrcInfo)), uFalse);
    if (r != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrs::mMakeMsg] sipMsgAddValue(P-Trc-Info) Fail(%s)", STR_SipRtn(r));
  }
  if (isCancel != uTrue) {
    // At most 10 saved Via values are copied, even when mViaCnt is larger.
    xui32 n = mi.mViaCnt < 10 ? mi.mViaCnt : 10;
    for (xui32 i = 0; i < n; ++i) {
      rtn = sipMsgAddHdrValue(id, "Via", sHdr(mi.mViaList[i], sizeof(mi.mViaList[i])), uTrue);
      if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddHdrValue(Via)", rtn);
    }
  }
  *pMsgId = id;
  return sipRtn_OK;
}

// Adds "Content-Length: 0". Both builders call it only when the transaction runs over TCP.
SipRtn SipTrs::mAddContentLen(SipMsgId msgId) {
  if (msgId == 0) {
    SIP_STK_MIN(kSrc, "SipTrs::mAddContentLen] msgId is NULL");
    return sipRtn_BadArg;
  }
  // A writable local array, because SipMsgHdrValue takes a non-const pointer.
  char zero[] = "0";
  return sipMsgAddHdrValue(msgId, "Content-Length", SipMsgHdrValue{zero, 1}, uFalse);
}

SipRtn SipTrs::mMakeResponse(xui16 rspCode, SipMsgId* pMsgId, char* pReason) {
  if (rspCode == 0 || pMsgId == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrs::mMakeResponse] rspCode(%d) or pMsgId(%p) is NULL", rspCode, static_cast<void*>(pMsgId));
    return sipRtn_BadArg;
  }
  if (mMsgInfo.mCSeq.mMethod == sipMethod_ACK) {
    SIP_STK_MIN(kSrc, "SipTrs::mMakeResponse] Method is ACK. Do not make response");
    return sipRtn_BadArg;
  }
  // The status line holds 128 characters of reason.
  if (pReason != nullptr && strlen(pReason) > SIP_TRS_MAX_REASON_LEN) {
    SIP_STK_MIN(kSrc, "SipTrs::mMakeResponse] pReason len(%d) > %d", static_cast<int>(strlen(pReason)),
                static_cast<int>(SIP_TRS_MAX_REASON_LEN));
    return sipRtn_InvalParam;
  }
  // The message is created only after every argument check, so the earlier returns have nothing to
  // delete.
  SipMsgId id = 0;
  SipRtn rtn = mMakeMsg(&id, uFalse);
  if (rtn != sipRtn_OK) return rtn;
  SipStartLineValue sl;
  memset(&sl, 0, sizeof(sl));
  sl.choice = SipStartLineValue_mResponse_chosen;
  sl.u.mResponse.mStatusCode = rspCode;
  if (pReason != nullptr) {
    // The check above allows at most 128 characters here.
    strcpy(sl.u.mResponse.mReason, pReason);
  } else {
    // With no reason given, the entity supplies the default text for rspCode, bounded by the size
    // of the field.
    rtn = sipTrsUtilSetDftReason(mTrsEntity->mEntity, rspCode, sl.u.mResponse.mReason, sizeof(sl.u.mResponse.mReason));
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrs::mMakeResponse] sipTrsUtilSetDftReason(%d) Fail(%s)", rspCode, STR_SipRtn(rtn));
      (void)sipMsgDelete(id);
      return rtn;
    }
  }
  rtn = sipMsgAddValue(id, sipMsgPDU_StartLine, &sl, sizeof(sl), uFalse);
  if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddValue(StartLine)", rtn);
  // Record-Route goes only into 180 to 189 and 2xx responses. For example, 183 and 200 copy the
  // saved routes, while 100 and 486 do not. A REGISTER transaction never gets them.
  bool routed = (rspCode >= 180 && rspCode <= 189) || (rspCode >= 200 && rspCode <= 299);
  if (mMsgInfo.mMethod != sipMethod_REGISTER && routed) {
    rtn = sAppendAll(id, sipMsgPDU2HeaderName(sipMsgPDU_RecRoute), mMsgInfo.mRoute,
                     mMsgInfo.mRouteCnt < 10 ? mMsgInfo.mRouteCnt : 10);
    if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddHdrValue(Record-Route)", rtn);
  }
  if (mTpInfo.mProtocol == sipProtocol_tcp) {
    rtn = mAddContentLen(id);
    if (rtn != sipRtn_OK) return sDrop(id, "mAddContentLen()", rtn);
  }
  *pMsgId = id;
  return sipRtn_OK;
}

// Builds the CANCEL of the saved request. It takes the saved request line with its method changed
// to CANCEL, the saved routes as Route values, Content-Length on TCP and Max-Forwards 70. mMakeMsg
// is called with uTrue, so no Via comes from it.
SipRtn SipTrs::mMakeCancelMsg(SipMsgId* pMsgId) {
  if (pMsgId == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrs::mMakeCancelMsg] pMsgId is NULL");
    return sipRtn_BadArg;
  }
  SipMsgId id = 0;
  SipRtn rtn = mMakeMsg(&id, uTrue);
  if (rtn != sipRtn_OK) return rtn;
  SipStartLineValue sl = mMsgInfo.mStartLine;
  // Saved info whose start line is not a request gives sipRtn_InternalErr, and the message already
  // made is deleted.
  if (sl.choice != SipStartLineValue_mRequest_chosen) return sDrop(id, "no saved request line", sipRtn_InternalErr);
  sl.u.mRequest.mMethod = sipMethod_CANCEL;
  // Drops the request line's extension-present bit, so that the CANCEL method stands alone.
  sl.u.mRequest.bit_mask &= static_cast<xui16>(~SipRequestLine_ext_present);
  rtn = sipMsgAddValue(id, sipMsgPDU_StartLine, &sl, sizeof(sl), uFalse);
  if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddValue(StartLine)", rtn);
  rtn = sAppendAll(id, sipMsgPDU2HeaderName(sipMsgPDU_Route), mMsgInfo.mRoute,
                   mMsgInfo.mRouteCnt < 10 ? mMsgInfo.mRouteCnt : 10);
  if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddHdrValue(Route)", rtn);
  if (mTpInfo.mProtocol == sipProtocol_tcp) {
    rtn = mAddContentLen(id);
    if (rtn != sipRtn_OK) return sDrop(id, "mAddContentLen()", rtn);
  }
  char seventy[] = "70";
  rtn = sipMsgAddHdrValue(id, "Max-Forwards", SipMsgHdrValue{seventy, 2}, uFalse);
  if (rtn != sipRtn_OK) return sDrop(id, "sipMsgAddHdrValue(Max-Forwards)", rtn);
  *pMsgId = id;
  return sipRtn_OK;
}
