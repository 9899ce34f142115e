// Shared context, arena and set buffer of the IMS header functions.
#include "BcmSipHdrCom.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmLog.h"
#include "GenSList.h"
#include "SipMsgApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmSipHdrCom";

// The grammar context is built once and kept; every getter's decode goes through this one pointer.
ApGlb* sAp = nullptr;
char* sSlist = nullptr;

// A null text is written as an empty string, so a missing host or token text still leaves buf
// terminated.
void sCopy(char* buf, xui32 size, const char* text) {
  if (buf == nullptr || size == 0) return;
  snprintf(buf, size, "%s", text != nullptr ? text : "");
}

}  // namespace

char bcmSipMsgBuff[BCM_SIP_MSG_BUFF_LEN];

ApGlb* getApGlb() {
  static const char* const kFn = "getApGlb";
  if (sAp != nullptr) return sAp;
  // The result is stored before it is checked, so a failed init leaves sAp null and the test above
  // lets the next call try again.
  sAp = apGlbInit(BcmSipAbnf);
  if (sAp == nullptr) {
    BCM_LOG(L_CRIT, kSrc, "<%s> : apGblInit(BcmSipAbnf) fail", kFn);
    return nullptr;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : apGblInit(BcmSipAbnf) OK", kFn);
  return sAp;
}

char* getSList() {
  static const char* const kFn = "getSList";
  if (sSlist != nullptr) {
    // Reusing the arena means cleaning it, which makes any tree decoded by an earlier call
    // unusable from here on.
    genSlistClean(sSlist);
    return sSlist;
  }
  char* buf = static_cast<char*>(malloc(BCM_SLIST_LEN));
  if (buf == nullptr) {
    // errno is read at once because the logging call may change it.
    int e = errno;
    BCM_LOG(L_CRIT, kSrc, "<%s> : malloc(%u) fail. err(%u:%s)", kFn, BCM_SLIST_LEN,
            static_cast<xui32>(e), strerror(e));
    return nullptr;
  }
  if (genSlistInit(buf, BCM_SLIST_LEN, 0) != uTrue) {
    BCM_LOG(L_CRIT, kSrc, "<%s> : genSlistInit(%p,%u) fail. err(%s)", kFn, static_cast<void*>(buf),
            BCM_SLIST_LEN, errorData.string);
    // The buffer is freed and sSlist stays null, so no half-made arena is kept.
    free(buf);
    return nullptr;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : genSlist(%p,%u) OK", kFn, static_cast<void*>(buf), BCM_SLIST_LEN);
  sSlist = buf;
  return sSlist;
}

void makeStr(const BCM_GenVal* v, char* buf, xui32 size) {
  if (v == nullptr) return;
  switch (v->choice) {
    case BCM_GenVal_mHostVal_chosen: {
      const BCM_HostVal& h = v->u.mHostVal;
      // Any host choice other than the two address forms is read as a host name.
      const char* t = h.choice == BCM_HostVal_mIpv4_chosen          ? h.u.mIpv4
                      : h.choice == BCM_HostVal_mIpv6literal_chosen ? h.u.mIpv6literal
                                                                    : h.u.mHostNameVal;
      sCopy(buf, size, t);
      break;
    }
    case BCM_GenVal_mQStr_chosen: makeStr(&v->u.mQStr, buf, size); break;
    case BCM_GenVal_mToken_chosen: sCopy(buf, size, v->u.mToken); break;
    default: break;
  }
}

void makeStr(const BCM_QStr* v, char* buf, xui32 size) {
  if (v == nullptr || buf == nullptr || size == 0) return;
  // The length is capped at BCM_QSTR_MAX, and snprintf then caps it again at size - 1. A NUL
  // inside the value also ends the copy.
  int len = v->length <= BCM_QSTR_MAX ? v->length : BCM_QSTR_MAX;
  snprintf(buf, size, "%.*s", len, reinterpret_cast<const char*>(v->value));
}

void makeStr(const BCM_Host* v, char* buf, xui32 size) {
  if (v == nullptr) return;
  const char* t = v->choice == BCM_Host_mIpv4_chosen          ? v->u.mIpv4
                  : v->choice == BCM_Host_mIpv6literal_chosen ? v->u.mIpv6literal
                                                              : v->u.mHostName;
  sCopy(buf, size, t);
}

SipRtn bcmSipHdrGet(SipMsgId msgId, const char* header, SipMsgHdrValue* hdr) {
  // These are cleared first so that, after a failed read, callers can still log the value as
  // empty.
  hdr->mValue = nullptr;
  hdr->mLength = 0;
  return sipMsgGetHdrValue(msgId, header, hdr, 0);
}

Boolean bcmSipHdrDecode(const char* fn, const char* header, xui16 pdu, const SipMsgHdrValue& hdr,
                        void** decoded) {
  ApGlb* ap = getApGlb();
  char* slist = getSList();
  // Only the logging uses this cap; the decode itself is skipped below for longer values.
  int shown = static_cast<int>(hdr.mLength > 0xFFFF ? 0xFFFF : hdr.mLength);
  if (ap == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s(%.*s) decode fail. err(%u:%s) usedLen(%u)", fn, header, shown,
            hdr.mValue != nullptr ? hdr.mValue : "", 0u, "", 0u);
    return uFalse;
  }
  // The runtime leaves these as the last call did when it refuses an input.
  ap->mErrNo = apErrNo_NoMatch;
  ap->mErrPtr = ap->mErrMsg;
  ap->mErrMsg[0] = '\0';
  ap->mInStrUsedLen = 0;
  Boolean ok = uFalse;
  // apGlbDecode takes a 16-bit length, so a longer value is never passed in and fails with the
  // preset NoMatch error and a used length of zero.
  if (hdr.mLength <= 0xFFFF) {
    ok = apGlbDecode(ap, pdu, hdr.mValue, static_cast<xui16>(hdr.mLength), slist, decoded);
  }
  if (ok != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s(%.*s) decode fail. err(%u:%s) usedLen(%u)", fn, header, shown,
            hdr.mValue != nullptr ? hdr.mValue : "", static_cast<xui32>(ap->mErrNo), ap->mErrMsg,
            static_cast<xui32>(ap->mInStrUsedLen));
    return uFalse;
  }
  return uTrue;
}

Boolean bcmSipHdrCheckValue(const char* fn, const char* argName, const char* value,
                            Boolean isQuoted, xui32 maxLen) {
  if (value == nullptr) return uTrue;
  bool bad = false;
  const char* end = value + strnlen(value, maxLen);
  for (const char* p = value; p < end && !bad; ++p) {
    // CR and LF are refused in every mode; a double quote reaching this test is refused only for
    // unquoted text.
    if (*p == '\r' || *p == '\n' || (*p == '"' && isQuoted != uTrue)) {
      bad = true;
    } else if (isQuoted == uTrue && *p == '"') {
      bad = true;  // an escaped one was skipped with its backslash below
    } else if (isQuoted == uTrue && *p == '\\') {
      if (p + 1 >= end || p[1] == '\r' || p[1] == '\n') {
        bad = true;
      } else {
        ++p;
      }
    }
  }
  if (!bad) return uTrue;
  BCM_LOG(L_MIN, kSrc, "<%s> : %s holds CR, LF or a stray double quote", fn, argName);
  return uFalse;
}

namespace {

// Formats at offset `at` of bcmSipMsgBuff; the new length, or -1 (MIN line)
// when the value would not fit.
int sFormat(const char* fn, int at, const char* fmt, va_list ap) {
  if (at < 0) return -1;
  size_t room = sizeof(bcmSipMsgBuff) - static_cast<size_t>(at);
  int n = vsnprintf(bcmSipMsgBuff + at, room, fmt, ap);
  // vsnprintf returns the length the full text would have had, so n >= room means it was cut.
  // Example: at 1000 with a 30-character part, room is 24 and n is 30, so 1030 is logged.
  if (n < 0 || static_cast<size_t>(n) >= room) {
    BCM_LOG(L_MIN, kSrc, "<%s> : value of %d characters does not fit the set buffer(%u)", fn,
            n < 0 ? n : at + n, static_cast<xui32>(sizeof(bcmSipMsgBuff) - 1));
    // The buffer is emptied so that no cut value is left behind for a later add.
    bcmSipMsgBuff[0] = '\0';
    return -1;
  }
  return at + n;
}

}  // namespace

int bcmSipHdrCompose(const char* fn, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = sFormat(fn, 0, fmt, ap);
  va_end(ap);
  return n;
}

void bcmSipHdrAppend(const char* fn, int* len, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  *len = sFormat(fn, *len, fmt, ap);
  va_end(ap);
}

Boolean bcmSipHdrAdd(const char* fn, SipMsgId msgId, const char* header, xui32 len) {
  // The value is taken by length, so the buffer need not be terminated at len.
  SipMsgHdrValue v = {bcmSipMsgBuff, len};
  SipRtn rtn = sipMsgAddHdrValue(msgId, header, v, uFalse);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgAddHdrValue(%s) fail. err(%u:%s)", fn, header,
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : MsgId(%lu:%lx) Add Hdr(%s) Value(%.*s)", fn,
          static_cast<unsigned long>(msgId), static_cast<unsigned long>(msgId), header,
          static_cast<int>(len), bcmSipMsgBuff);
  return uTrue;
}
