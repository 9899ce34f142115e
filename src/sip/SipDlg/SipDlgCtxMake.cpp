// In-dialog requests and responses built from the dialog row. They are only
// built here: the send path stores what is actually sent (CSeq, tags,
// targets) when the message goes.
//
// Request headers, in this order (raw values, texts from the row):
//   start line    "<METHOD> <Request-URI> SIP/2.0"
//   From          mLocalURI[;tag=mLocalTag]
//   To            mRemoteURI[;tag=mRemoteTag]
//   Call-ID       mCallID
//   CSeq          mLocalCSeq + 1 (ACK: the INVITE record's) and the method
//   Contact       mLocalTargetURI, for INVITE, SUBSCRIBE, REFER and UPDATE
//   Route         each mRouteSet entry, first hop first
//   Max-Forwards  70
//
// Responses carry the Record-Route of their request as the transaction
// layer copies it (180-189 and 2xx); nothing is added to it here, so the
// peer sees the request's Record-Route once and in its order.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SipApi.h"
#include "SipDlgCtx.h"
#include "SipDlgDataMgr.h"
#include "SipDlgMsg.h"
#include "SipDlgTrs.h"
#include "SipDlgUtil.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgCtx";

// The dump of a built message at DEB3.
void sDump(const char* fn, const char* what, SipMsgId msgId) {
  if (!SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK)) return;
  static char sText[4096];
  sipDlgMsgTrace(msgId, sText, sizeof(sText));
  SIP_DLG_DEB3(kSrc, "<%s> %s\n%s", fn, what, sText);
}

}  // namespace

SipRtn SipDlgCTX::mMakeReq(SipMethod method, SipMsgId* pMsgId) {
  static const char* const fn = "SipDlgCTX::mMakeReq";
  // Every value is formatted here in turn.
  static char sBuff[4096];
  SipEntity* e = sipDlgSipEntity();
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  xui32 ackCSeq = 0;
  bool inviteEnded = false;
  if (method == sipMethod_ACK || method == sipMethod_CANCEL) {
    SipDlgTCtx* tctx = nullptr;
    if (mgr == nullptr || mgr->mFindTCTX(this, &tctx) != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) is not loaded TCtx", fn, static_cast<unsigned long>(mDlgId));
      return sipRtn_InternalErr;
    }
    SipDlgTrs* inv = tctx->mFindTrs(sipMethod_INVITE, 0, uTrue);
    if (inv == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> : find INVITE transaction fail", fn);
      return sipRtn_NotExist;
    }
    if (method == sipMethod_CANCEL) {
      SipMsgId cancel = 0;
      SipRtn rtn = sipTrsMakeCancel(e, inv->mTrsId, &cancel);
      if (rtn != sipRtn_OK) {
        SIP_DLG_MIN(kSrc, "<%s> : sipTrsMakeCancel(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(inv->mTrsId),
                    rtn, STR_SipRtn(rtn));
        return rtn;
      }
      if (pMsgId != nullptr) *pMsgId = cancel;
      SIP_DLG_DEB0(kSrc, "<%s> : make request(%lu) %s OK", fn, static_cast<unsigned long>(cancel),
                   STR_SipMethod(method, uTrue));
      return sipRtn_OK;
    }
    SipTrsState state = sipTrsStateIdle;
    SipRtn rtn = sipTrsGetState(e, inv->mTrsId, &state);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : get trs(%lu) state fail. err(%u:%s)", fn, static_cast<unsigned long>(inv->mTrsId), rtn,
                  STR_SipRtn(rtn));
      return rtn;
    }
    inviteEnded = state == sipTrsStateTerminated;
    ackCSeq = inv->mCSeq;
  }
  SipMsgId msg = 0;
  SipRtn rtn = sipMsgCreate(&msg);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s>: create message fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  const char* token = STR_SipMethod(method, uTrue);
  const bool toTarget = mRemoteTargetURI[0] != '\0' && !(method == sipMethod_ACK && !inviteEnded);
  const char* reqUri = toTarget ? mRemoteTargetURI : mReqURI;

  // Formats one value into sBuff and appends it; false (logged) on failure.
  auto add = [&](const char* header, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(sBuff, sizeof(sBuff), fmt, ap);
    va_end(ap);
    xui32 len = n < 0 ? 0 : (static_cast<xui32>(n) < sizeof(sBuff) ? static_cast<xui32>(n) : sizeof(sBuff) - 1);
    SipMsgHdrValue v = {sBuff, len};
    rtn = sipMsgAddHdrValue(msg, header, v, uTrue);
    if (rtn != sipRtn_OK)
      SIP_DLG_MIN(kSrc, "<%s> : make request. set header(%s) value(%.*s) fail. err(%u:%s)", fn, header,
                  static_cast<int>(len), sBuff, rtn, STR_SipRtn(rtn));
    return rtn == sipRtn_OK;
  };
  const bool localTagged = mLocalTag[0] != '\0';
  const bool remoteTagged = mRemoteTag[0] != '\0';
  bool ok = add(sipMsgPDU2HeaderName(sipMsgPDU_StartLine), "%s %.*s SIP/2.0", token,
                static_cast<int>(sipFieldLen(reqUri, SIP_DLG_URI_LEN)), reqUri) &&
            (localTagged ? add("From", "%.*s;tag=%.*s", SIP_FLD(mLocalURI), SIP_FLD(mLocalTag))
                         : add("From", "%.*s", SIP_FLD(mLocalURI))) &&
            (remoteTagged ? add("To", "%.*s;tag=%.*s", SIP_FLD(mRemoteURI), SIP_FLD(mRemoteTag))
                          : add("To", "%.*s", SIP_FLD(mRemoteURI))) &&
            add("Call-ID", "%.*s", SIP_FLD(mCallID)) &&
            add("CSeq", "%u %s", method == sipMethod_ACK ? ackCSeq : mLocalCSeq + 1, token);
  const bool withContact = method == sipMethod_INVITE || method == sipMethod_SUBSCRIBE ||
                           method == sipMethod_REFER || method == sipMethod_UPDATE;
  if (ok && withContact && mLocalTargetURI[0] != '\0') ok = add("Contact", "%.*s", SIP_FLD(mLocalTargetURI));
  const xui32 routes = mRouteNum <= SIP_DLG_MAX_ROUTE ? mRouteNum : SIP_DLG_MAX_ROUTE;
  for (xui32 i = 0; ok && i < routes; ++i) ok = add("Route", "%.*s", SIP_FLD(mRouteSet[i]));
  if (ok) ok = add("Max-Forwards", "%s", "70");
  if (!ok) {
    sipMsgDelete(msg);
    return rtn;
  }
  if (pMsgId != nullptr) *pMsgId = msg;
  SIP_DLG_DEB0(kSrc, "<%s> : make request(%lu) %s OK", fn, static_cast<unsigned long>(msg), token);
  sDump(fn, "make request", msg);
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mMakeResp(SipMethod method, xui16 respCode, SipMsgId* pMsgId, xui32 cseq, const char* reason) {
  static const char* const fn = "SipDlgCTX::mMakeResp";
  (void)reason;  // the transaction layer's default phrase is used
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  SipDlgTCtx* tctx = nullptr;
  if (mgr == nullptr || mgr->mFindTCTX(this, &tctx) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) is not loaded TCtx", fn, static_cast<unsigned long>(mDlgId));
    return sipRtn_InternalErr;
  }
  SipDlgTrs* trs = tctx->mFindTrs(method, cseq, uFalse);
  if (trs == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : find %s cseq(%u) fail", fn, STR_SipMethod(method, uTrue), cseq);
    return sipRtn_BadArg;
  }
  SipMsgId msg = 0;
  SipRtn rtn = sipTrsMakeResponse(sipDlgSipEntity(), respCode, trs->mTrsId, &msg, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : make response by trs(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(trs->mTrsId),
                rtn, STR_SipRtn(rtn));
    return rtn;
  }
  auto fail = [&](SipRtn r) {
    sipMsgDelete(msg);
    return r;
  };
  if (mLocalTag[0] != '\0') {
    SipToValue to;
    memset(&to, 0, sizeof(to));
    rtn = sipMsgGetValue(msg, sipMsgPDU_To, &to, sizeof(to), 0);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : get To Header value fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
      return fail(rtn);
    }
    if ((to.bit_mask & SipFromTo_tag_present) == 0) {
      sipCopyText(to.mTag, sizeof(to.mTag), mLocalTag, sizeof(mLocalTag));
      to.bit_mask |= SipFromTo_tag_present;
      rtn = sipMsgChgValue(msg, sipMsgPDU_To, &to, sizeof(to), 0);
      if (rtn != sipRtn_OK) {
        SIP_DLG_MIN(kSrc, "<%s> : change To header value fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
        return fail(rtn);
      }
      SIP_DLG_DEB3(kSrc, "<%s> : add To-tag(%s)", fn, to.mTag);
    }
  }
  // A 2xx to REFER carries the Contact too: the state update asks a 2xx to
  // any dialog-creating request for one, so without it the answer to a
  // REFER could not be sent in the dialog.
  const xui16 cls = respCode / 100;
  const bool contact =
      mLocalTargetURI[0] != '\0' &&
      (((method == sipMethod_INVITE || method == sipMethod_UPDATE) && (cls == 1 || cls == 2)) ||
       ((method == sipMethod_SUBSCRIBE || method == sipMethod_REFER) && cls == 2));
  if (contact) {
    SipMsgHdrValue v = {mLocalTargetURI, sipFieldLen(mLocalTargetURI, sizeof(mLocalTargetURI))};
    rtn = sipMsgAddHdrValue(msg, "Contact", v, uFalse);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : make response. set header(%s) value(%.*s) fail. err(%u:%s)", fn, "Contact",
                  SIP_FLD(mLocalTargetURI), rtn, STR_SipRtn(rtn));
      return fail(rtn);
    }
  }
  if (respCode == 401 || respCode == 407) {
    rtn = mAddAuthHeader(msg, respCode);
    if (rtn != sipRtn_OK) return fail(rtn);
  }
  if (pMsgId != nullptr) *pMsgId = msg;
  SIP_DLG_DEB0(kSrc, "<%s> : make response(%u) %s, %u OK", fn, respCode, STR_SipMethod(method, uTrue), trs->mCSeq);
  sDump(fn, "make response", msg);
  return sipRtn_OK;
}
