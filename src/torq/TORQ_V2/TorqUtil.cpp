// Header readers, message edits and small conversions of the application.
#include "TorqUtil.h"

#include <cstdio>
#include <cstring>

#include "ATrcAgent.h"
#include "BcmSipMsg.h"
#include "BcmUtil.h"
#include "BcmUtilConv.h"
#include "SipMsgApi.h"
#include "SipUtil.h"
#include "TorqLog.h"
#include "TorqMain.h"

namespace {

const char kSrc[] = "TorqUtil.cpp";

// Copies len bytes of a value that carries no terminator into buff, cut to
// buffLen - 1 characters.
void copyValue(char* buff, xui32 buffLen, const char* val, xui32 len) {
  // Example: buffLen 128 and len 200 give n = 127, so 127 bytes are copied and buff[127] ends the
  // text. buffLen must be at least 1, which every caller checks or gets from sizeof.
  xui32 n = len < buffLen - 1 ? len : buffLen - 1;
  // An empty value copies nothing and still leaves buff holding the empty string.
  if (n > 0) memcpy(buff, val, n);
  buff[n] = '\0';
}

// Shared part of the readers: checks, the first value, the copy. *pRaw gets
// the raw value for the caller's DEB1 line.
Boolean readFirst(const char* fn, SipMsgId msgId, const char* hdr, char* buff, xui32 buffLen, SipMsgHdrValue* pRaw) {
  // Every check runs before the message model is asked, so on any uFalse the caller's buffer keeps
  // its old content.
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s) SipMsgId is invalid", fn);
    return uFalse;
  }
  if (buff == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s) %s is NULL", fn, "buff");
    return uFalse;
  }
  if (buffLen == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s) %s is zero", fn, "buffLen");
    return uFalse;
  }
  // Only the value at index 0 is read, and an OK answer with a NULL text counts as absent too.
  if (sipMsgGetHdrValue(msgId, hdr, pRaw, 0) != sipRtn_OK || pRaw->mValue == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(%s)", hdr);
    return uFalse;
  }
  // mValue carries no terminator, so the copy goes by mLength.
  copyValue(buff, buffLen, pRaw->mValue, pRaw->mLength);
  return uTrue;
}

// Deletes the first value of hdr count times, where count is the number of
// values it has now.
void removeAll(SipMsgId msgId, const char* hdr) {
  xui32 cnt = 0;
  // The count is read once. Each delete at index 0 moves the next value down, so cnt deletions
  // empty the header. A failed count deletes nothing, and delete results are not checked.
  if (sipMsgGetHdrValueCount(msgId, hdr, &cnt) != sipRtn_OK) return;
  for (xui32 i = 0; i < cnt; ++i) sipMsgDelHdrValue(msgId, hdr, 0);
}

}  // namespace

Boolean torqUtilGetHeader(SipMsgId msgId, const char* HeaderName, char* buff, xui32 buffLen) {
  TorqFnLog fl(kSrc, "torqUtilGetHeader");
  // The name is checked here because readFirst checks only the id and the buffer.
  if (HeaderName == nullptr || HeaderName[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "HeaderName");
    return uFalse;
  }
  SipMsgHdrValue raw{};
  if (!readFirst("torqUtilGetHeader", msgId, HeaderName, buff, buffLen, &raw)) return uFalse;
  // raw comes back from readFirst so that the log line can show the uncut value and its length
  // next to the copy, which may be shorter.
  TORQ_LOG(L_DEB1, kSrc, "%s(%.*s|%d|%s)", HeaderName, static_cast<int>(raw.mLength), raw.mValue,
           static_cast<int>(raw.mLength), buff);
  return uTrue;
}

Boolean torqUtilGetPPAccessNetworkInfo(SipMsgId msgId, char* buff, xui32 buffLen) {
  TorqFnLog fl(kSrc, "torqUtilGetPPAccessNetworkInfo");
  SipMsgHdrValue raw{};
  if (!readFirst("torqUtilGetPPAccessNetworkInfo", msgId, "P-Access-Network-Info", buff, buffLen, &raw))
    return uFalse;
  TORQ_LOG(L_DEB1, kSrc, "mPAccessNetworkInfo(%.*s|%d|%s)", static_cast<int>(raw.mLength), raw.mValue,
           static_cast<int>(raw.mLength), buff);
  return uTrue;
}

Boolean torqUtilGetPPreferredSVC(SipMsgId msgId, char* buff, xui32 buffLen) {
  TorqFnLog fl(kSrc, "torqUtilGetPPreferredSVC");
  SipMsgHdrValue raw{};
  if (!readFirst("torqUtilGetPPreferredSVC", msgId, "P-Preferred-Service", buff, buffLen, &raw)) return uFalse;
  TORQ_LOG(L_DEB1, kSrc, "P-Preferred-Service(%.*s|%d|%s)", static_cast<int>(raw.mLength), raw.mValue,
           static_cast<int>(raw.mLength), buff);
  return uTrue;
}

Boolean torqUtilGetResourcePriority(SipMsgId msgId, char* buff, xui32 buffLen) {
  TorqFnLog fl(kSrc, "torqUtilGetResourcePriority");
  SipMsgHdrValue raw{};
  if (!readFirst("torqUtilGetResourcePriority", msgId, "Resource-Priority", buff, buffLen, &raw)) return uFalse;
  // Only the copy is logged for this header, not the raw value or its length.
  TORQ_LOG(L_DEB1, kSrc, "Resource-Priority(%s)", buff);
  return uTrue;
}

void torqMsgGetPKTUEIP(SipMsgId msgId, char* buff, xui16 buffLen) {
  TorqFnLog fl(kSrc, "torqMsgGetPKTUEIP");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return;
  }
  if (buff == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "buff");
    return;
  }
  if (buffLen == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "buffLen");
    return;
  }
  SipMsgHdrValue raw{};
  // An absent or unreadable header returns without a log line, and buff is left as it was.
  if (sipMsgGetHdrValue(msgId, "P-KT-UE-IP", &raw, 0) != sipRtn_OK || raw.mValue == nullptr) return;
  copyValue(buff, buffLen, raw.mValue, raw.mLength);
}

void torqUtilRemovePHdr(SipMsgId msgId) {
  TorqFnLog fl(kSrc, "torqUtilRemovePHdr");
  // Only the first value of each charging header is deleted, while P-Profile-Key loses every
  // value.
  sipMsgDelHdrValue(msgId, "P-Charging-Function-Addresses", 0);
  sipMsgDelHdrValue(msgId, "P-Charging-Vector", 0);
  removeAll(msgId, "P-Profile-Key");
}

void torqMsgRemoveHdrVal(SipMsgId msgId, const char* hdr) {
  TorqFnLog fl(kSrc, "torqMsgRemoveHdrVal");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return;
  }
  if (hdr == nullptr || hdr[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "hdr");
    return;
  }
  removeAll(msgId, hdr);
}

Boolean torqMsgAssertUserOnMsg(SipMsgId msgId, const char* pAssrtUser) {
  TorqFnLog fl(kSrc, "torqMsgAssertUserOnMsg");
  // user starts empty, so with no caller value and no P-Preferred-Identity the check below returns
  // uTrue without adding anything.
  char user[TORQ_USER_BUFF_LEN] = {0};
  // An empty pAssrtUser is not NULL. user stays empty, the P-Preferred-Identity value below is
  // deleted without being used, and nothing is asserted.
  if (pAssrtUser != nullptr) copyValue(user, sizeof(user), pAssrtUser, static_cast<xui32>(strlen(pAssrtUser)));

  SipMsgHdrValue ppi{};
  if (sipMsgGetHdrValue(msgId, "P-Preferred-Identity", &ppi, 0) == sipRtn_OK && ppi.mValue != nullptr) {
    // The preferred identity stands in only when pAssrtUser is NULL. It is cut to 127 characters
    // like a caller value.
    if (pAssrtUser == nullptr) copyValue(user, sizeof(user), ppi.mValue, ppi.mLength);
    sipMsgDelHdrValue(msgId, "P-Preferred-Identity", 0);
  } else {
    TORQ_LOG(L_DEB3, kSrc, "no P-Preferred-Identity");
  }
  if (user[0] == '\0') return uTrue;

  // pai points at the local user buffer, which lives until the add call returns.
  SipMsgHdrValue pai{user, static_cast<xui32>(strlen(user))};
  SipRtn rtn = sipMsgAddHdrValue(msgId, "P-Asserted-Identity", pai, uFalse);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgAddHdrValue(\"P-Asserted-Identity\":%.*s) rtn(%s)",
             static_cast<int>(pai.mLength), user, STR_SipRtn(rtn));
    return uFalse;
  }
  return uTrue;
}

Boolean torqUtilSIPConnectOnMsg(SipMsgId msgId, const char* vdn) {
  TorqFnLog fl(kSrc, "torqUtilSIPConnectOnMsg");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (vdn == nullptr || vdn[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "vdn");
    return uFalse;
  }
  // num holds at most 63 characters, so tel needs 4 + 63 + 1 = 68 bytes and snprintf never cuts
  // the number.
  char reqUri[128];
  char num[64];
  // Each step returns at its first failure, and the changes already made stay in the message.
  if (!bcmSipMsgGetReqURI(msgId, reqUri, sizeof(reqUri), uTrue)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL bcmSipMsgGetReqURI()");
    return uFalse;
  }
  if (!bcmUtilGetE164Num(reqUri, num, sizeof(num))) {
    TORQ_LOG(L_MIN, kSrc, "FAIL bcmUtilGetE164Num(%s)", reqUri);
    return uFalse;
  }
  char tel[sizeof(num) + 4];
  snprintf(tel, sizeof(tel), "tel:%s", num);
  if (!bcmSipMsgChgReqURI(msgId, tel)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL bcmSipMsgChgReqURI(%s)", tel);
    return uFalse;
  }
  if (!bcmSipMsgChgFromToURI(msgId, tel, uTrue)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL bcmSipMsgChgFromToURI(%s)", tel);
    return uFalse;
  }
  // Every existing P-Asserted-Identity is removed first, so the vdn asserted below ends up as the
  // only value.
  removeAll(msgId, "P-Asserted-Identity");
  char user[TORQ_USER_BUFF_LEN];
  // A vdn already starting with '<' is used as given; otherwise it is wrapped, so sip:a@b becomes
  // <sip:a@b>. Both forms are cut to 127 characters.
  if (vdn[0] == '<')
    snprintf(user, sizeof(user), "%s", vdn);
  else
    snprintf(user, sizeof(user), "<%s>", vdn);
  // user is never NULL or empty here, so any P-Preferred-Identity value is deleted and not used.
  // The insertion result is not checked, and the function returns uTrue either way.
  torqMsgAssertUserOnMsg(msgId, user);
  return uTrue;
}

char* torqUtilStripAngleQuote(const char* uri) {
  // The static buffer lets the returned pointer outlive the call, but each call overwrites it. It
  // is reset first so that empty input returns the empty string.
  static char sBuff[TORQ_USER_BUFF_LEN];
  sBuff[0] = '\0';
  if (uri == nullptr || uri[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "uri");
    return sBuff;
  }
  copyValue(sBuff, sizeof(sBuff), uri, static_cast<xui32>(strlen(uri)));
  char* out = sBuff;
  // Example: "<sip:a@b>;tag=1" gives "sip:a@b", because the last '>' and everything after it are
  // cut and the result starts past the '<'. Without a '>', only the '<' is skipped. A URI that
  // does not start with '<' comes back whole.
  if (sBuff[0] == '<') {
    char* close = strrchr(sBuff, '>');
    if (close != nullptr) *close = '\0';
    out = sBuff + 1;
  }
  TORQ_LOG(L_DEB3, kSrc, "URI(%s) ---> URI(%s)", uri, out);
  return out;
}

const char* torqUtilGetContType(const char* evtPkg) {
  if (evtPkg == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "evtPkg");
    return nullptr;
  }
  // Any package other than exactly "reg", including "Reg" or "reg.x", yields NULL.
  return strcmp(evtPkg, "reg") == 0 ? "application/reginfo+xml" : nullptr;
}

B_failCode torqQmReleaseCode(CscfRxACause mRxAbortCause) {
  // Two abort causes share one code, and every cause not listed gives FC_resource_unavailable.
  switch (mRxAbortCause) {
    case cscfRxAC_BEARER_RELEASED:
    case cscfRxAC_PS_TO_CS_HANDOVER:
      return FC_bearer_not_presently_avail;
    case cscfRxAC_INSUFFICIENT_BEARER_RESOURCES:
      return FC_bearer_capability_not_implted;
    case cscfRxAC_SPONSORED_DATA_CONNECTIVITY_DISALLOWED:
      return FC_only_restricted_digital_bearer_avail;
    default:
      return FC_resource_unavailable;
  }
}

BlkSysType getBlkSysType(B_sysType sysType) {
  // Only the three CSCF types map; every other sysType is logged at MIN and gives
  // blkSysType_UNKNOWN.
  switch (sysType) {
    case SysType_pcscf:
      return blkSysType_PCSCF;
    case SysType_icscf:
      return blkSysType_ICSCF;
    case SysType_scscf:
      return blkSysType_SCSCF;
    default:
      TORQ_LOG(L_MIN, kSrc, "unknown sysType(%d)", static_cast<int>(sysType));
      return blkSysType_UNKNOWN;
  }
}

void torqUtilSetCurrTime(timeval* pTmVal) {
  if (pTmVal == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTmVal");
    return;
  }
  gettimeofday(pTmVal, nullptr);
}

// The setting is read on each call, so a change to g_TorqMain.mUseAlg takes effect at once.
Boolean bcmUtilIsUseALG() { return bcmUtilIsYes(g_TorqMain.mUseAlg); }

// All four arguments are ignored, so every MA_rqRegElem arrival repeats the same registration.
void RcvIpcTRCB(IpcEntity* /*entity*/, IpcConn* /*conn*/, IpcMsg* /*msg*/, void* /*userPtr*/) {
  TORQ_LOG(L_DEB0, kSrc, "RcvIpcTRCB]");
  AS_TRC_INTEREST obj;
  // The record is zeroed first, so each field not set below reaches trc_rqRegElem as zero.
  memset(&obj, 0, sizeof(obj));
  obj.trcKeyFlag = uTrue;
  obj.trcType = AS_TRC_SIP;
  // Only the first dtype slot is named "SIP"; the others stay empty from the memset.
  snprintf(obj.dtype[0], sizeof(obj.dtype[0]), "%s", "SIP");
  trc_rqRegElem(&obj);
}
