// Single headers read and written raw: the UE's address, P-Asserted-Service,
// the Request-URI's extension parameter, P-Asserted-Identity,
// P-Profile-Key, User-Agent and Retry-After.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipMsg.h"
#include "BcmText.h"
#include "SipMsgApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmSipMsgHdr";
const char* const kKtUeIp = "P-KT-UE-IP";

// Widens a message id for the %lu and %lx fields of the log lines.
inline unsigned long sUl(SipMsgId id) { return static_cast<unsigned long>(id); }

// Reads the first value (index 0) of a header as raw text; v is cleared so it starts from a null
// text of length 0 before the model fills it.
SipRtn sGetRaw(SipMsgId msgId, const char* header, SipMsgHdrValue* v) {
  v->mValue = nullptr;
  v->mLength = 0;
  return sipMsgGetHdrValue(msgId, header, v, 0);
}

// The first value of a header into buff: uTrue with the text, uTrue with the
// empty text when the header is absent, uFalse on another failure.
Boolean sGetRawText(const char* fn, SipMsgId msgId, const char* header, char* buff, xui32 buffLen) {
  SipMsgHdrValue v;
  SipRtn rtn = sGetRaw(msgId, header, &v);
  if (rtn == sipRtn_NotExist) {
    bcmCopyText(buff, buffLen, "", 0);
    return uTrue;
  }
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s>:  MsgId(%lu) Get Hdr(%s) fail. err(%u:%s)", fn, sUl(msgId), header,
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : MsgId(%lu:%lx) Get Hdr(%s) Value(%.*s)", fn, sUl(msgId), sUl(msgId),
          header, static_cast<int>(v.mLength), v.mValue);
  // Copied under the header's copy rule: at most buffLen - 1 characters and a NUL, nothing for
  // buffLen 0.
  bcmCopyText(buff, buffLen, v.mValue, v.mLength);
  return uTrue;
}

// Adds text as a value of a header; the log lines of P-Asserted-Identity
// and Retry-After (isSet uFalse) or P-Profile-Key (uTrue).
Boolean sAddRaw(const char* fn, SipMsgId msgId, const char* header, const char* text,
                Boolean toLast, Boolean isSet) {
  // The length comes from strlen, so the text goes in without its NUL; text must not be null.
  SipMsgHdrValue v = {const_cast<char*>(text), static_cast<xui32>(strlen(text))};
  // toLast uTrue appends after the existing values, uFalse puts the new value first.
  SipRtn rtn = sipMsgAddHdrValue(msgId, header, v, toLast);
  if (rtn != sipRtn_OK) {
    // The failure line differs by isSet: a set failure logs the model's code, an add failure logs
    // the rejected value instead.
    if (isSet == uTrue) {
      BCM_LOG(L_MIN, kSrc, "<%s>:  MsgId(%lu) Set Hdr(%s) fail. err(%u:%s)", fn, sUl(msgId), header,
              static_cast<xui32>(rtn), STR_SipRtn(rtn));
    } else {
      BCM_LOG(L_MIN, kSrc, "<%s> : MsgId(%lu:%lx) Add Hdr(%s) Value(%.*s)", fn, sUl(msgId),
              sUl(msgId), header, static_cast<int>(v.mLength), text);
    }
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc,
          isSet == uTrue ? "<%s> : MsgId(%lu:%lx) Set Hdr(%s) Value(%.*s)"
                         : "<%s> : MsgId(%lu:%lx) Add Hdr(%s) Value(%.*s)",
          fn, sUl(msgId), sUl(msgId), header, static_cast<int>(v.mLength), text);
  return uTrue;
}

}  // namespace

Boolean bcmSipMsgGetUEIP(SipMsgId msgId, char* buff, xui32 buffLen) {
  static const char* const kFn = "bcmSipMsgGetUEIP";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkNull(kSrc, buff, "buff") != uTrue) return uFalse;
  SipMsgHdrValue v;
  SipRtn rtn = sGetRaw(msgId, kKtUeIp, &v);
  if (rtn == sipRtn_OK) {
    bcmCopyText(buff, buffLen, v.mValue, v.mLength);
  } else if (rtn == sipRtn_NotExist) {
    SipContactValue c;
    rtn = sipMsgGetValue(msgId, sipMsgPDU_Contact, &c, sizeof(c), 0);
    if (rtn == sipRtn_OK) {
      const char* host = c.mUri.mAddress.mHost.mValue;
      // strnlen stops at the end of the host field, so a host that fills it without a NUL is still
      // copied within bounds.
      bcmCopyText(buff, buffLen, host,
                  static_cast<xui32>(strnlen(host, sizeof(c.mUri.mAddress.mHost.mValue))));
    } else if (rtn == sipRtn_NotExist) {
      bcmCopyText(buff, buffLen, "", 0);
    } else {
      BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgGetHdrValue(%lu,%s) fail. err(%u:%s)", kFn, sUl(msgId),
              kKtUeIp, static_cast<xui32>(rtn), STR_SipRtn(rtn));
      return uFalse;
    }
  } else {
    BCM_LOG(L_MIN, kSrc, "<%s> :sipMsgGetHdrValue(%lu,%s) fail. err(%u:%s)", kFn, sUl(msgId),
            kKtUeIp, static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  // With buffLen 0 nothing was written into buff, so the empty text is logged instead.
  BCM_LOG(L_DEB0, kSrc, "<%s> : UEIP(%s)", kFn, buffLen > 0 ? buff : "");
  BCM_END(kSrc, kFn);
  return uTrue;
}

// Unlike bcmSipMsgGetUEIP there is no fallback: absence and read errors alike give uFalse with
// buff emptied under the copy rule.
Boolean bcmSipMsgGetKTUEIP(SipMsgId msgId, char* buff, xui32 buffLen) {
  static const char* const kFn = "bcmSipMsgGetKTUEIP";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkNull(kSrc, buff, "buff") != uTrue) return uFalse;
  SipMsgHdrValue v;
  if (sGetRaw(msgId, kKtUeIp, &v) != sipRtn_OK) {
    bcmCopyText(buff, buffLen, "", 0);
    BCM_LOG(L_MIN, kSrc, "P-KT-UE-IP no value");
    return uFalse;
  }
  bcmCopyText(buff, buffLen, v.mValue, v.mLength);
  BCM_LOG(L_DEB0, kSrc, "<%s> : UEIP(%s)", kFn, buffLen > 0 ? buff : "");
  BCM_END(kSrc, kFn);
  return uTrue;
}

// An absent header returns uFalse here, where the sGetRawText getters return uTrue; buffLen 0
// copies nothing but still returns uTrue.
Boolean bcmSipMsgGetPAssertedService(SipMsgId msgId, xui32 buffLen, char* PAssertedService) {
  static const char* const kFn = "bcmSipMsgGetPAssertedService";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue ||
      bcmChkNull(kSrc, PAssertedService, "PAssertedService") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  SipMsgHdrValue v;
  if (sGetRaw(msgId, "P-Asserted-Service", &v) != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> FAIL, get P-Asserted-Service", kFn);
    return uFalse;
  }
  bcmCopyText(PAssertedService, buffLen, v.mValue, v.mLength);
  BCM_LOG(L_DEB1, kSrc, "PAssertedService(%s) size(%u) len(%u)",
          buffLen > 0 ? PAssertedService : "", buffLen, v.mLength);
  BCM_END(kSrc, kFn);
  return uTrue;
}

// No message id check and no begin or end log; buffLen 0 fails before EXT is touched, since EXT[0]
// needs one byte.
Boolean bcmSipMsgStartLineGetEXT(SipMsgId msgId, const char* pname, xui32 buffLen, char* EXT) {
  if (bcmChkNull(kSrc, pname, "pname") != uTrue || bcmChkNull(kSrc, EXT, "EXT") != uTrue) {
    return uFalse;
  }
  if (buffLen == 0) {
    BCM_LOG(L_DEB2, kSrc, "%s is zero", "buffLen");
    return uFalse;
  }
  // EXT is emptied first so every failure after this point leaves the empty text.
  EXT[0] = '\0';
  const char* value = nullptr;
  xui32 len = 0;
  SipRtn rtn = sipMsgGetExtParm(msgId, sipMsgPDU_StartLine, pname, &value, &len, 0);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "get extension parameter(%s) fail Err(%u:%s)", pname,
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  // An OK result with a null value is a parameter without value and gives the empty text.
  bcmCopyText(EXT, buffLen, value, value != nullptr ? len : 0);
  BCM_LOG(L_DEB1, kSrc, "RURI RN parameter(%s) size(%u) len(%u)", EXT, buffLen, len);
  return uTrue;
}

Boolean bcmSipMsgGetAsstURI(SipMsgId msgId, CscfURI* pURI) {
  static const char* const kFn = "bcmSipMsgGetAsstURI";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pURI, "pURI") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  // sizeof(*pURI) is the full CscfURI array, so at most 127 characters are kept.
  if (sGetRawText(kFn, msgId, "P-Asserted-Identity", *pURI, sizeof(*pURI)) != uTrue) {
    return uFalse;
  }
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgGetPProfileKey(SipMsgId msgId, char* buff, xui32 buffLen) {
  static const char* const kFn = "bcmSipMsgGetPProfileKey";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, buff, "buff") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  if (sGetRawText(kFn, msgId, "P-Profile-Key", buff, buffLen) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgGetUAInfo(SipMsgId msgId, char* buff, xui32 buffLen) {
  static const char* const kFn = "bcmSipMsgGetUAInfo";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, buff, "buff") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  if (sGetRawText(kFn, msgId, "User-Agent", buff, buffLen) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgSetAsstURI(SipMsgId msgId, const char* pURI) {
  static const char* const kFn = "bcmSipMsgSetAsstURI";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pURI, "pURI") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  // Appended after any existing P-Asserted-Identity values; isSet uFalse selects the Add log
  // lines.
  if (sAddRaw(kFn, msgId, "P-Asserted-Identity", pURI, uTrue, uFalse) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgSetPProfileKey(SipMsgId msgId, const char* key) {
  static const char* const kFn = "bcmSipMsgSetPProfileKey";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, key, "key") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  // Put in front of existing values; isSet uTrue selects the Set log lines with the model's error
  // code.
  if (sAddRaw(kFn, msgId, "P-Profile-Key", key, uFalse, uTrue) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgSetRetryAfter(SipMsgId msgId, xui32 intv) {
  static const char* const kFn = "bcmSipMsgSetRetryAfter";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  // A decimal xui32 has at most 10 digits (4294967295), so 128 bytes always hold it.
  char text[128];
  snprintf(text, sizeof(text), "%u", intv);
  if (sAddRaw(kFn, msgId, "Retry-After", text, uTrue, uFalse) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}
