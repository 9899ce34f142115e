// Record to tree: the text and host builders every conversion uses to put a
// flat text into a tree. Each measures the text within the member it lies
// in and refuses texts that would break the header they end up in (see
// SipMsgCnvt.h), so a record from shared memory or one never cleared can
// neither run past its member nor inject a line.
#include <cstring>

#include "SipMsgCnvtLog.h"

SipRtn sipMsgCnvtCopyPlain(const char* fn, const char* str, xui32 strCap, char* slist, char** cell,
                           const char* member) {
  xui32 len = 0;
  SipRtn rc = sipMsgCnvtPlainLen(fn, str, strCap, &len);
  if (rc != sipRtn_OK) return rc;
  char* p = nullptr;
  if (member != nullptr) {
    p = static_cast<char*>(sipMsgCnvtAlloc(slist, len + 1, fn, member));
  } else {
    p = static_cast<char*>(genSlistNextPtr(slist, len + 1));
    if (p == nullptr) {
      SIP_CNVT_MIN("sipMsgStr2FS_Str : memory alloc fail. err(%s). for str(%s)", errorData.string,
                   str);
    }
  }
  if (p == nullptr) return sipRtn_NotAlloc;
  memcpy(p, str, len + 1);
  *cell = p;
  return sipRtn_OK;
}

namespace {

// Measured and quoted-checked counted copy.
SipRtn sQuoted(const char* fn, const char* str, xui32 strCap, FS_QStr* q, SipRtn tooLong) {
  xui32 len = 0;
  SipRtn rc = sipMsgCnvtTextLen(fn, str, strCap, &len);
  if (rc != sipRtn_OK) return rc;
  if (len > FS_TSTR_MAX) {
    if (tooLong == sipRtn_NotAlloc) {
      SIP_CNVT_MIN("sipMsgStr2FS_QStr : too long string(%s) length(%u) > max(%u)", str, len,
                   static_cast<xui32>(FS_TSTR_MAX));
    } else {
      SIP_CNVT_MIN("sipMsgStr2FS_DisplayName : too long string(%u) > max(%u)", len,
                   static_cast<xui32>(FS_TSTR_MAX));
    }
    return tooLong;
  }
  rc = sipMsgCnvtCheckQuoted(fn, str, len);
  if (rc != sipRtn_OK) return rc;
  q->length = static_cast<xui16>(len);
  memcpy(q->value, str, len);
  return sipRtn_OK;
}

}  // namespace

SipRtn sipMsgStr2FS_Str(const char* str, xui32 strCap, char* slist, char** ppFsStr) {
  return sipMsgCnvtCopyPlain("sipMsgStr2FS_Str", str, strCap, slist, ppFsStr);
}

SipRtn sipMsgStr2FS_QStr(const char* str, xui32 strCap, FS_QStr* fsQStr) {
  return sQuoted("sipMsgStr2FS_QStr", str, strCap, fsQStr, sipRtn_NotAlloc);
}

SipRtn sipMsgStr2FS_DisplayName(const char* dn, xui32 strCap, FS_DisplayName* fsDN) {
  fsDN->choice = 2;
  return sQuoted("sipMsgStr2FS_DisplayName", dn, strCap, &fsDN->u.mQStr, sipRtn_BuffOverflow);
}

SipRtn sipMsgStr2FS_Host(const char* str, xui32 strCap, char* slist, FS_Host* fsHost) {
  xui32 len = 0;
  SipRtn rc = sipMsgCnvtPlainLen("sipMsgStr2FS_Host", str, strCap, &len);
  if (rc != sipRtn_OK) return rc;
  // A reading gives an IPv6 reference without its brackets: written back
  // as a host name it would lose them, and the grammar refuses the value
  // from then on. A text already in brackets is written as it stands.
  const bool bare6 = len != 0 && str[0] != '[' && memchr(str, ':', len) != nullptr;
  fsHost->choice = bare6 ? FS_Host_mIpv6literal_chosen : FS_Host_mHostName_chosen;
  char* p = static_cast<char*>(
      sipMsgCnvtAlloc(slist, len + 1, "sipMsgStr2FS_Host", "fsHost->u.mHostName"));
  if (p == nullptr) return sipRtn_NotAlloc;
  memcpy(p, str, len + 1);
  fsHost->u.mHostName = p;
  return sipRtn_OK;
}

SipRtn sipMsgSipHost2FS_Host(const SipHost* sipHost, char* slist, FS_Host* fsHost) {
  switch (sipHost->mType) {
    case sipHostType_IPv4:
      fsHost->choice = FS_Host_mIpv4_chosen;
      break;
    case sipHostType_IPv6:
      fsHost->choice = FS_Host_mIpv6literal_chosen;
      break;
    case sipHostType_Domain:
      fsHost->choice = FS_Host_mHostName_chosen;
      break;
    default:
      SIP_CNVT_MIN("sipMsgSipHost2FS_Host : invalid value. %s", STR_SipHostType(sipHost->mType));
      return sipRtn_UnknownType;
  }
  return sipMsgCnvtCopyPlain("sipMsgSipHost2FS_Host", sipHost->mValue, sizeof(sipHost->mValue),
                             slist, &fsHost->u.mHostName);
}
