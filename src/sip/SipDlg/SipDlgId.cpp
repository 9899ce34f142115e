// Dialog ids, dialog keys from messages and the URI texts of the dialog
// layer.
#include <sys/time.h>

#include <cstdio>
#include <cstring>

#include "SipDlgCtx.h"
#include "SipDlgMsg.h"
#include "SipDlgUtil.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgUtil";

}  // namespace

// Bits 56 to 63 hold clusterId, 48 to 55 hold instId, 32 to 47 hold the low 16 bits of the current
// second, and 0 to 31 hold uid as unsigned. For example clusterId 1, instId 2, seconds ending
// 0x1234 and uid 5 give 0x0102123400000005. A uid of -1 fills the low word with 0xFFFFFFFF, and
// the seconds field wraps every 65536 seconds.
SipDlgId sipDlgUtilMakeDlgId(uint8_t clusterId, int uid, uint8_t instId) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  const SipDlgId id = (static_cast<SipDlgId>(clusterId) << 56) | (static_cast<SipDlgId>(instId) << 48) |
                      (static_cast<SipDlgId>(static_cast<xui64>(tv.tv_sec) & 0xFFFFu) << 32) |
                      static_cast<SipDlgId>(static_cast<xui32>(uid));
  SIP_DLG_INFO(kSrc, "dlgId value(0x%lx/%lu) created", static_cast<unsigned long>(id), static_cast<unsigned long>(id));
  return id;
}

SipRtn sipDlgUtilGetDlgKey(SipMsgId msgId, SipDlgKey* key, Boolean isSend) {
  static const char* const fn = "sipDlgUtilGetDlgKey";
  if (key == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "key");
    return sipRtn_BadArg;
  }
  // The key is cleared first, so a failure part way leaves the fields not yet read empty.
  memset(key, 0, sizeof(SipDlgKey));
  SipMsgType type = sipMsgType_Request;
  SipRtn rtn = sipMsgGetMsgType(msgId, &type);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> get type from msg(%u) fail. err(%u:%s)", fn, static_cast<unsigned>(msgId), rtn,
                STR_SipRtn(rtn));
    return rtn;
  }
  rtn = sipDlgMsgGetCallID(msgId, key->mCallID, sizeof(key->mCallID));
  if (rtn != sipRtn_OK) return rtn;
  // The From tag is this side's for a sent request and a received response.
  const bool fromIsLocal = (type == sipMsgType_Request) == (isSend == uTrue);
  char* fromTag = fromIsLocal ? key->mLocalTag : key->mRemoteTag;
  char* toTag = fromIsLocal ? key->mRemoteTag : key->mLocalTag;
  rtn = sipDlgMsgGetFrom(msgId, nullptr, 0, fromTag, SIP_DLG_TAG_LEN);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sipDlgMsgGetTo(msgId, nullptr, 0, toTag, SIP_DLG_TAG_LEN);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sipDlgMsgGetRoute(msgId, key->mRoute, &key->mRouteNum, SIP_DLG_MAX_ROUTE);
  if (rtn != sipRtn_OK) return rtn;
  if (SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK))
    SIP_DLG_DEB3(kSrc, "<%s> msgId(%u) Key(%s)", fn, static_cast<unsigned>(msgId), STR_SipDlgKey(key, nullptr, 0));
  return sipRtn_OK;
}

// Returns one static buffer that every call overwrites, so the text must be used before the next
// call. A null uri or an encode failure gives an empty text.
const char* sipDlgUtilMakeStr(const SipUri* uri) {
  static char sText[1024];
  sText[0] = '\0';
  if (uri == nullptr) return sText;
  xui32 len = 0;
  if (sipMsgEncodeSipUri(uri, sText, sizeof(sText), &len) != sipRtn_OK) {
    sText[0] = '\0';
    SIP_DLG_MIN(kSrc, "<%s> : %s makek string fail", "sipDlgUtilMakeStr", STR_SipUri(uri, nullptr, 0));
    return sText;
  }
  // The terminator goes at len, or at the last byte when len reaches the buffer size.
  sText[len < sizeof(sText) ? len : sizeof(sText) - 1] = '\0';
  return sText;
}

SipRtn sipDlgUtilMakeStr(xui32 uriNum, const SipDlgURI* pURI, char* buff, xui32 buffLen) {
  if (buff == nullptr || buffLen == 0) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid arg. buff(%p) buffLen(%u)", "sipDlgUtilMakeStr", static_cast<void*>(buff),
                buffLen);
    return sipRtn_BadArg;
  }
  SipDlgTextBuf t(buff, buffLen);
  // Entries are joined with commas, stopping once the buffer is full. A null pURI writes nothing
  // and still returns OK.
  for (xui32 i = 0; i < uriNum && pURI != nullptr && t.mFull() != uTrue; ++i)
    t.mAdd("%s%.*s", i == 0 ? "" : ",", SIP_FLD(pURI[i]));
  return sipRtn_OK;
}

// Splits a comma-separated text into exactly uriNum entries, and the last entry takes the whole
// rest of the text.
SipRtn sipDlgUtilDelimitURI(const char* string, xui32 uriNum, SipDlgURI* pURI, xui32 buffNum) {
  static const char* const fn = "sipDlgUtilDelimitURI";
  if (uriNum > buffNum) {
    SIP_DLG_MIN(kSrc, "<%s> : uriNum(%u) > buffNum(%u)", fn, uriNum, buffNum);
    return sipRtn_ResourceLimit;
  }
  if (uriNum == 0) return sipRtn_OK;
  if (string == nullptr || pURI == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, string == nullptr ? "string" : "pURI");
    return sipRtn_BadArg;
  }
  // Every entry but the last ends at the next comma; check them all first so
  // that a refused text writes nothing.
  xui32 commas = 0;
  // Counting stops at uriNum-1 commas: "a,b,c" with uriNum 2 passes after one comma and yields "a"
  // and "b,c".
  for (const char* p = string; *p != '\0' && commas < uriNum - 1; ++p)
    if (*p == ',') ++commas;
  if (commas < uriNum - 1) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid string(%s) uriNum(%u) err(%u:%s) ", fn, string, uriNum, sipRtn_BadArg,
                STR_SipRtn(sipRtn_BadArg));
    return sipRtn_BadArg;
  }
  const char* p = string;
  for (xui32 i = 0; i < uriNum; ++i) {
    const char* end = i + 1 < uriNum ? strchr(p, ',') : p + strlen(p);
    xui32 n = static_cast<xui32>(end - p);
    // Longer entries are cut to SIP_DLG_URI_LEN-1 characters so the terminator always fits.
    if (n > SIP_DLG_URI_LEN - 1) n = SIP_DLG_URI_LEN - 1;
    memcpy(pURI[i], p, n);
    pURI[i][n] = '\0';
    // Skips the comma so the next entry starts after it; the last entry ends at the terminator and
    // p stays there.
    p = *end == ',' ? end + 1 : end;
  }
  return sipRtn_OK;
}
