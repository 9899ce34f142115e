// Release-cause text, disconnect reason, time text, the SIP part of a
// charging record and the printers of two CSCF common records.
#include "BcmUtilChrg.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipMsg.h"
#include "BcmSipSdp.h"
#include "BcmText.h"
#include "CcEnum2Str.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmUtil";

// A text field of n bytes, read within its width.
inline int sW(size_t n) { return static_cast<int>(n); }

}  // namespace

// ---------------------------------------------------------------------------
// Release causes.

const char* STR_BcmRelCauseInd(const BcmRelCauseInd* pRelCause) {
  static char sBuff[1024];
  sBuff[0] = '\0';
  if (pRelCause == nullptr) return sBuff;
  // The qualifier printers share one buffer for unknown values: take the
  // three texts one after another into the line.
  int n = snprintf(sBuff, sizeof(sBuff), "type:%s", STR_B_causeType(pRelCause->mType));
  n += snprintf(sBuff + n, sizeof(sBuff) - n, " loc1:%s", STR_B_causeLoc1(pRelCause->mLoc1));
  n += snprintf(sBuff + n, sizeof(sBuff) - n, " loc2:%s", STR_B_causeLoc2(pRelCause->mLoc2));
  snprintf(sBuff + n, sizeof(sBuff) - n, " sipStatusCode:%s failCode:%s q850:%s",
           STR_B_sipStatusCode(pRelCause->mSipStatusCode), STR_B_failCode(pRelCause->mFailCode),
           STR_B_q850Cause(pRelCause->mQ850));
  return sBuff;
}

B_DisconResType bcmUtilGetDisconRsn(B_causeLoc1 loc1) {
  switch (loc1) {
    case causeLoc1_cgUser: return DisconResType_Orig_Recovery;
    case causeLoc1_cdUser: return DisconResType_Term_Recovery;
    case causeLoc1_abnCall: return DisconResType_Unusual_Termintion;
    case causeLoc1_oam: return DisconResType_Operator_Recovery;
    case causeLoc1_localSys: return DisconResType_Sys_Recovery;
    case causeLoc1_svc: return DisconResType_Svc;
    case causeLoc1_qos: return DisconResType_QoS;
    default: return DisconResType_Unknown;
  }
}

// ---------------------------------------------------------------------------
// Time text.

char* bcmUtilGetTimeStr(struct timeval tv, char* oBuff) {
  static char sBuff[64];
  char* buff = oBuff != nullptr ? oBuff : sBuff;
  const size_t size = oBuff != nullptr ? BCM_TIME_STR_LEN : sizeof(sBuff);
  struct tm t;
  time_t sec = static_cast<time_t>(tv.tv_sec);
  if (tv.tv_sec == 0 || localtime_r(&sec, &t) == nullptr) {
    snprintf(buff, size, "-");
    return buff;
  }
  snprintf(buff, size, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
           t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  return buff;
}

// ---------------------------------------------------------------------------
// Charging record, SIP part.

namespace {

// The idx-th raw value of a header into a field (cut); uFalse, the field
// left as it is, when the header is absent or cannot be read. The header is
// a name or, for a header with a kind of its own, that kind: the same value
// without looking the name up.
template <typename Header, size_t N>
Boolean sRaw(SipMsgId msgId, Header header, char (&field)[N], xui32 idx = 0) {
  SipMsgHdrValue v = {nullptr, 0};
  if (sipMsgGetHdrValue(msgId, header, &v, idx) != sipRtn_OK || v.mValue == nullptr) return uFalse;
  bcmCopyText(field, N, v.mValue, v.mLength);
  return uTrue;
}

// The decimal number of the first value of a header; 0 when it is absent.
xui32 sNumber(SipMsgId msgId, SipMsgPDU header) {
  char text[32] = "";
  if (sRaw(msgId, header, text) != uTrue) return 0;
  return static_cast<xui32>(strtoul(text, nullptr, 10));
}

// Count and first values of a header into a group of fields.
template <size_t K, size_t N>
void sGroup(SipMsgId msgId, const char* header, xui32* pNum, char (&fields)[K][N]) {
  xui32 n = 0;
  if (sipMsgGetHdrValueCount(msgId, header, &n) != sipRtn_OK) return;
  *pNum = n;
  for (xui32 i = 0; i < n && i < K; ++i) sRaw(msgId, header, fields[i], i);
}

// A URI getter's text into a field: the getter writes into a buffer of its
// own size (it never cuts), the field takes what fits.
template <size_t N>
void sUri(Boolean (*get)(SipMsgId, char*, xui32, Boolean), SipMsgId msgId, Boolean canonical, char (&field)[N]) {
  char text[CSCF_TEXT_LEN];
  if (get(msgId, text, sizeof(text), canonical) == uTrue) bcmCopyText(field, N, text, strnlen(text, sizeof(text)));
}

// The first Contact: "*" for the star form, else its canonical URI with
// port.
void sContact(SipMsgId msgId, char (&field)[64]) {
  SipContactValue c;
  memset(&c, 0, sizeof(c));
  if (sipMsgGetValue(msgId, sipMsgPDU_Contact, &c, sizeof(c), 0) != sipRtn_OK) return;
  if (c.mSTAR == uTrue) {
    bcmCopyText(field, sizeof(field), "*", 1);
    return;
  }
  char text[512];
  xui32 used = 0;
  if (sipMsgEncodeSipUri2Canonical(&c.mUri, text, sizeof(text), &used, uTrue) != sipRtn_OK) return;
  bcmCopyText(field, sizeof(field), text, static_cast<xui32>(strnlen(text, sizeof(text))));
}

// The SDP body, cut to the field. Read into a buffer as large as the
// biggest body the load-distributor link carries, so that a long
// description is cut like every other text instead of being lost.
void sSdp(SipMsgId msgId, char (&field)[4096]) {
  static char sBody[131072 + 1];
  xui32 len = 0;
  if (bcmSipMsgGetSdpBody(msgId, sBody, sizeof(sBody), &len) != uTrue) return;
  bcmCopyText(field, sizeof(field), sBody, static_cast<xui32>(strnlen(sBody, sizeof(sBody))));
}

void sClear(CSCF_ChargingInfo_NF* p) {
  p->mSIPMethod[0] = '\0';
  p->mSIPResponse = 0;
  p->mEvent[0] = '\0';
  p->mExpires = 0;
  p->mContentType[0] = '\0';
  p->mContentLength = 0;
  p->mContentDisposition[0] = '\0';
  p->mReqUri[0] = '\0';
  p->mUserSessionID[0] = '\0';
  p->mFrom[0] = '\0';
  p->mTo[0] = '\0';
  p->mContact[0] = '\0';
  p->mPKTUEIP[0] = '\0';
  p->mCallingPAssertedIDNum = 0;
  p->mCalledPAssertedIDNum = 0;
  for (int i = 0; i < 2; ++i) {
    p->mCallingPAssertedID[i][0] = '\0';
    p->mCalledPAssertedID[i][0] = '\0';
  }
  p->mPAssociatedURINum = 0;
  for (int i = 0; i < 3; ++i) p->mPAssociatedURI[i][0] = '\0';
  p->mPAccessNetworkInfo[0] = '\0';
  p->mAcceptContact[0] = '\0';
  p->mSdp[0] = '\0';
}

}  // namespace

void bcmUtilFillCDRSipInfo(CSCF_ChargingInfo_NF* pCharInfo, B_CallTicketType callticketType, SipMsgId msgId) {
  static const char* const kFn = "bcmUtilFillCDRSipInfo";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkNull(kSrc, pCharInfo, "pCharInfo") != uTrue) return;
  CSCF_ChargingInfo_NF* p = pCharInfo;
  sClear(p);
  if (msgId == 0) return;
  SipMethod method = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  SipRtn rtn = sipMsgGetType(msgId, &method, &cls, &code);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "FAIL sipMsgGetType() rtn(%u:%s)", static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return;
  }
  const char* token = STR_SipMethod(method, uTrue);
  bcmCopyText(p->mSIPMethod, sizeof(p->mSIPMethod), token, static_cast<xui32>(strlen(token)));
  p->mSIPResponse = code;
  sRaw(msgId, sipMsgPDU_Event, p->mEvent);
  p->mExpires = sNumber(msgId, sipMsgPDU_Expires);
  sRaw(msgId, sipMsgPDU_ContType, p->mContentType);
  p->mContentLength = sNumber(msgId, sipMsgPDU_ContLength);
  sRaw(msgId, "Content-Disposition", p->mContentDisposition);
  if (cls == sipRspCls_none) sUri(bcmSipMsgGetReqURI, msgId, uFalse, p->mReqUri);
  sRaw(msgId, sipMsgPDU_CallId, p->mUserSessionID);
  sUri(bcmSipMsgGetFromURI, msgId, uTrue, p->mFrom);
  sUri(bcmSipMsgGetToURI, msgId, uTrue, p->mTo);
  sContact(msgId, p->mContact);
  char ueIp[sizeof(p->mPKTUEIP)];
  if (bcmSipMsgGetUEIP(msgId, ueIp, sizeof(ueIp)) == uTrue) {
    bcmCopyText(p->mPKTUEIP, sizeof(p->mPKTUEIP), ueIp, static_cast<xui32>(strnlen(ueIp, sizeof(ueIp))));
  }
  if (callticketType == CallTicketType_ATTEMPT) {
    sGroup(msgId, "P-Asserted-Identity", &p->mCallingPAssertedIDNum, p->mCallingPAssertedID);
  } else if (callticketType == CallTicketType_START) {
    sGroup(msgId, "P-Asserted-Identity", &p->mCalledPAssertedIDNum, p->mCalledPAssertedID);
  }
  sGroup(msgId, "P-Associated-URI", &p->mPAssociatedURINum, p->mPAssociatedURI);
  sRaw(msgId, "P-Access-Network-Info", p->mPAccessNetworkInfo);
  sRaw(msgId, "Accept-Contact", p->mAcceptContact);
  sSdp(msgId, p->mSdp);
  const xui32 sdpLen = static_cast<xui32>(strnlen(p->mSdp, sizeof(p->mSdp)));
  p->mSdpMediaType = sdpLen > 0 ? bcmSipMsgGetMediaType(p->mSdp, sdpLen) : MediaType_NONE;
  BCM_END(kSrc, kFn);
}

// ---------------------------------------------------------------------------
// Printers.

const char* STR_CscfRestorInfo(const CscfRestorInfo* pInfo) {
  static char sBuff[1024];
  sBuff[0] = '\0';
  if (pInfo == nullptr) return sBuff;
  const int u = sW(sizeof(CscfURI));
  const int h = sW(sizeof(CscfHdrValue));
  int n = snprintf(sBuff, sizeof(sBuff), "PRID(%.*s) Path(%.*s) Contact(%.*s)", u, pInfo->mPRID, h, pInfo->mPath, h,
                   pInfo->mContact);
  if ((pInfo->bit_mask & CscfRestorInfo_mSubsInfo_present) != 0 && n >= 0 && static_cast<size_t>(n) < sizeof(sBuff)) {
    const CscfSubsInfo& s = pInfo->mSubsInfo;
    // Long values are cut to the buffer: the printer is for log lines.
    if (snprintf(sBuff + n, sizeof(sBuff) - n,
                 "\n\tSubsInfo : Call-ID(%.*s) From(%.*s) To(%.*s) RR(%.*s) Contact(%.*s)", h, s.mCallID, h, s.mFrom,
                 h, s.mTo, h, s.mRecordRoute, h, s.mContact) < 0) {
      sBuff[n] = '\0';
    }
  }
  return sBuff;
}

const char* STR_CscfChrgAddr(const CscfChrgAddr* pAddr) {
  static char sBuff[512];
  sBuff[0] = '\0';
  if (pAddr == nullptr) return sBuff;
  const int u = sW(sizeof(CscfURI));
  if (snprintf(sBuff, sizeof(sBuff), "mPriEvtChrgFnc:%.*s mSecEvtChrgFnc:%.*s mPriChrgCollFnc:%.*s mSecChrgCollFnc:%.*s",
               u, pAddr->mPriEvtChrgFnc, u, pAddr->mSecEvtChrgFnc, u, pAddr->mPriChrgCollFnc, u,
               pAddr->mSecChrgCollFnc) < 0) {
    sBuff[0] = '\0';
  }
  return sBuff;
}
