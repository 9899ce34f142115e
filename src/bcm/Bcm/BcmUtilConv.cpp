// Address, URI and number conversions and the address printers.
#include "BcmUtilConv.h"

#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmText.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmUtil";
// The feature tag bcmUtilGetTrf searches for in a URI; the value is read from the character right
// after it.
const char* const kTrfTag = "g.3gpp.trf";
constexpr xui32 kAddrField = sizeof(T_addrInfo::mUserInfo);           // 64
constexpr xui32 kHostField = sizeof(SipHost::mValue);                 // 65
constexpr xui32 kUserField = sizeof(SipUri::mUserInfo);               // 129
constexpr xui32 kPhoneCtxField = sizeof(SipUri::mPhoneContext);       // 129
constexpr xui32 kDomIpField = sizeof(T_domainAddr::mIP);              // 64
static_assert(kUserField == kPhoneCtxField, "user part and phone-context share one limit");

// Length of a text held in a field of n bytes (read within the field).
inline xui32 sLen(const char* text, size_t n) { return static_cast<xui32>(strnlen(text, n)); }

// Null check with the function's end line.
Boolean sChk(const char* fn, const void* p, const char* name) {
  // Returns uTrue for a non-null pointer; on null, bcmChkNull reports it and the function's end
  // line is written here, so the caller can return at once without its own BCM_END.
  if (bcmChkNull(kSrc, p, name) == uTrue) return uTrue;
  BCM_END(kSrc, fn);
  return uFalse;
}

// A null or empty text argument.
Boolean sChkText(const char* fn, const char* text, const char* name) {
  // An empty text counts as missing, just like null: a DEB2 line, then the end line under fn.
  if (text != nullptr && text[0] != '\0') return uTrue;
  BCM_LOG(L_DEB2, kSrc, "%s is NULL or null value", name);
  BCM_END(kSrc, fn);
  return uFalse;
}

// Copies a part of len characters into a field of size bytes when it fits
// (len < size); otherwise the overflow line under the name of fn.
Boolean sPut(const char* fn, char* field, xui32 size, const char* text, xui32 len) {
  // The field needs one byte for the NUL, so len equal to size is refused: a 64-character user
  // part does not fit mUserInfo (64 bytes), 63 does. On refusal the field keeps its old text.
  if (len >= size) {
    BCM_LOG(L_MIN, kSrc, "<%s> : buffer overflow. need(%u) > buff(%u)", fn, len, size);
    return uFalse;
  }
  bcmCopyText(field, size, text, len);
  return uTrue;
}

// Any version other than ipVer_v6, ipVer_none included, gives an IPv4 host.
SipHostType sHostType(B_ipVer ipVer) {
  return ipVer == ipVer_v6 ? sipHostType_IPv6 : sipHostType_IPv4;
}

}  // namespace

// ---------------------------------------------------------------------------
// Address records.

void bcmUtilSetSipAddress(SipAddress* pSipAddr, const char* ip, xui16 port, B_ipVer ipVer) {
  static const char* const kFn = "bcmUtilSetSipAddress";
  // Writes no begin or end lines. The ip text is read within kHostField bytes, and the port and
  // host type are set only when both pointers are given.
  if (pSipAddr == nullptr || ip == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> null input. pSipAddr(%p) ip(%p)", kFn, static_cast<void*>(pSipAddr),
            static_cast<const void*>(ip));
    return;
  }
  bcmCopyText(pSipAddr->mHost.mValue, kHostField, ip, sLen(ip, kHostField));
  pSipAddr->mPort = port;
  pSipAddr->mHost.mType = sHostType(ipVer);
}

Boolean bcmUtilDomAddr2SipAddr(const T_domainAddr* pDomAddr, SipAddress* pSipAddr) {
  static const char* const kFn = "bcmUtilDomAddr2SipAddr";
  BCM_BEGIN(kSrc, kFn);
  if (sChk(kFn, pDomAddr, "pDomAddr") != uTrue || sChk(kFn, pSipAddr, "pSipAddr") != uTrue) {
    return uFalse;
  }
  // mIP is read within its 64 bytes, so the text and its NUL fit the 65-byte host field.
  bcmCopyText(pSipAddr->mHost.mValue, kHostField, pDomAddr->mIP, sLen(pDomAddr->mIP, kDomIpField));
  pSipAddr->mPort = pDomAddr->mPort;
  pSipAddr->mHost.mType = sHostType(pDomAddr->mIPVer);
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmUtilSipAddr2DomAddr(const SipAddress* pSipAddr, T_domainAddr* pDomAddr) {
  static const char* const kFn = "bcmUtilSipAddr2DomAddr";
  BCM_BEGIN(kSrc, kFn);
  if (sChk(kFn, pSipAddr, "pSipAddr") != uTrue || sChk(kFn, pDomAddr, "pDomAddr") != uTrue) {
    return uFalse;
  }
  // Clearing the whole record empties the domain, trust and protocol fields, so only the IP, port
  // and version come from the SIP address.
  memset(pDomAddr, 0, sizeof(*pDomAddr));
  bcmCopyText(pDomAddr->mIP, kDomIpField, pSipAddr->mHost.mValue,
              sLen(pSipAddr->mHost.mValue, kHostField));
  pDomAddr->mPort = pSipAddr->mPort;
  // Every host type other than IPv6, a domain name included, becomes ipVer_v4.
  pDomAddr->mIPVer = pSipAddr->mHost.mType == sipHostType_IPv6 ? ipVer_v6 : ipVer_v4;
  BCM_END(kSrc, kFn);
  return uTrue;
}

// ---------------------------------------------------------------------------
// URIs and parties.

namespace {

// The body of bcmUtilSipUri2Addr, shared with bcmUtilUri2Addr (both report
// under the name of the first).
Boolean sSipUri2Addr(const SipUri* pUri, T_addrInfo* pAddr) {
  // Overflow lines from both entry points carry this name.
  static const char* const kFn = "bcmUtilSipUri2Addr";
  // The three fields are emptied first. A scheme outside the cases below leaves user and domain
  // empty. On an overflow, fields written before it keep their text.
  pAddr->mUserInfo[0] = '\0';
  pAddr->mDomain[0] = '\0';
  pAddr->mPhoneContext[0] = '\0';
  const char* host = pUri->mAddress.mHost.mValue;
  switch (pUri->mScheme) {
    // SIP-like schemes give a user part and a domain. The user part can hold up to 128 characters,
    // so one of 64 or more fails sPut and the call returns uFalse.
    case sipUriScheme_sip:
    case sipUriScheme_sips:
    case sipUriScheme_pres:
    case sipUriScheme_im:
      if (sPut(kFn, pAddr->mUserInfo, kAddrField, pUri->mUserInfo,
               sLen(pUri->mUserInfo, kUserField)) != uTrue ||
          sPut(kFn, pAddr->mDomain, kAddrField, host, sLen(host, kHostField)) != uTrue) {
        return uFalse;
      }
      break;
    // For tel the number sits in the host value; it goes to mUserInfo and the domain stays empty.
    case sipUriScheme_tel:
      if (sPut(kFn, pAddr->mUserInfo, kAddrField, host, sLen(host, kHostField)) != uTrue) {
        return uFalse;
      }
      break;
    default:
      break;
  }
  // The phone-context is copied only when the URI's presence bit is set. bcmUtilAddr2SipUri sets
  // that bit for the reverse direction.
  if ((pUri->bit_mask & SipUri_phone_present) != 0 &&
      sPut(kFn, pAddr->mPhoneContext, kAddrField, pUri->mPhoneContext,
           sLen(pUri->mPhoneContext, kPhoneCtxField)) != uTrue) {
    return uFalse;
  }
  BCM_LOG(L_DEB3, kSrc, "<%s> : %s to UI(%s) DM(%s) PC(%s)", kFn, STR_SipUri(pUri, nullptr, 0),
          pAddr->mUserInfo, pAddr->mDomain, pAddr->mPhoneContext);
  return uTrue;
}

}  // namespace

Boolean bcmUtilUri2Addr(const CscfURI* pUri, T_addrInfo* pAddr) {
  static const char* const kFn = "bcmUtilUri2Addr";
  BCM_BEGIN(kSrc, kFn);
  if (sChk(kFn, pUri, "pUri") != uTrue || sChk(kFn, pAddr, "pAddr") != uTrue) return uFalse;
  // CscfURI is a character array, so the text is read only within its size and may lack a NUL.
  const char* text = *pUri;
  SipUri uri;
  memset(&uri, 0, sizeof(uri));
  if (sipMsgDecode2SipUri(text, sLen(text, sizeof(CscfURI)), &uri) != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : URI(%.*s) Decode fail", kFn, static_cast<int>(sizeof(CscfURI)), text);
    return uFalse;
  }
  // On failure sSipUri2Addr has already written its overflow line, so no end line is logged here.
  if (sSipUri2Addr(&uri, pAddr) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmUtilSipUri2Addr(const SipUri* pUri, T_addrInfo* pAddr) {
  static const char* const kFn = "bcmUtilSipUri2Addr";
  BCM_BEGIN(kSrc, kFn);
  if (sChk(kFn, pUri, "pUri") != uTrue || sChk(kFn, pAddr, "pAddr") != uTrue) return uFalse;
  if (sSipUri2Addr(pUri, pAddr) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmUtilAddr2SipUri(const T_addrInfo* pAddr, SipUri* pUri) {
  static const char* const kFn = "bcmUtilAddr2SipUri";
  BCM_BEGIN(kSrc, kFn);
  // The output is checked before the input, so a null pair reports "pUri".
  if (sChk(kFn, pUri, "pUri") != uTrue || sChk(kFn, pAddr, "pAddr") != uTrue) return uFalse;
  // Only these members are reset here; the scheme, host and phone-context are set below. Other
  // members of *pUri keep what the caller had.
  pUri->mDisplayName[0] = '\0';
  pUri->mUserInfo[0] = '\0';
  pUri->mAddress.mPort = 0;
  pUri->bit_mask = 0;
  SipHost& host = pUri->mAddress.mHost;
  const xui32 domLen = sLen(pAddr->mDomain, kAddrField);
  // A non-empty domain gives a sip URI: user part, then domain as host. Without a domain the user
  // info becomes the host of a tel URI. For example, user info "1234" with an empty domain gives a
  // tel URI whose host is "1234". Both cases mark the host as a domain name.
  if (domLen > 0) {
    pUri->mScheme = sipUriScheme_sip;
    if (sPut(kFn, host.mValue, kHostField, pAddr->mDomain, domLen) != uTrue) return uFalse;
    host.mType = sipHostType_Domain;
    if (sPut(kFn, pUri->mUserInfo, kUserField, pAddr->mUserInfo,
             sLen(pAddr->mUserInfo, kAddrField)) != uTrue) {
      return uFalse;
    }
  } else {
    pUri->mScheme = sipUriScheme_tel;
    if (sPut(kFn, host.mValue, kHostField, pAddr->mUserInfo, sLen(pAddr->mUserInfo, kAddrField)) !=
        uTrue) {
      return uFalse;
    }
    host.mType = sipHostType_Domain;
  }
  // A phone-context is added only when the address has one, together with the presence bit that
  // sSipUri2Addr tests.
  const xui32 pcLen = sLen(pAddr->mPhoneContext, kAddrField);
  if (pcLen > 0) {
    pUri->bit_mask |= SipUri_phone_present;
    if (sPut(kFn, pUri->mPhoneContext, kPhoneCtxField, pAddr->mPhoneContext, pcLen) != uTrue) {
      return uFalse;
    }
  }
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmUtilAddr2Uri(const T_addrInfo* pAddr, CscfURI* pUri, Boolean isReqURI) {
  static const char* const kFn = "bcmUtilAddr2Uri";
  BCM_BEGIN(kSrc, kFn);
  // The output is tested too: the encoder would write through it.
  if (sChk(kFn, pAddr, "pAddr") != uTrue || sChk(kFn, pUri, "pUri") != uTrue) return uFalse;
  SipUri uri;
  memset(&uri, 0, sizeof(uri));
  if (bcmUtilAddr2SipUri(pAddr, &uri) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : bcmUtilAddr2SipUri() fail", kFn);
    return uFalse;
  }
  xui32 used = 0;
  // isReqURI chooses the Request-URI encoder; otherwise the canonical encoder is used with uFalse
  // as its last argument. Either one writes within sizeof(CscfURI) bytes of *pUri.
  SipRtn rtn = isReqURI == uTrue ? sipMsgEncodeSipUri2ReqUri(&uri, *pUri, sizeof(CscfURI), &used)
                                 : sipMsgEncodeSipUri2Canonical(&uri, *pUri, sizeof(CscfURI), &used, uFalse);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgEncodeSipUri2Canonical(%s) fail", kFn, STR_SipUri(&uri, nullptr, 0));
    return uFalse;
  }
  BCM_LOG(L_DEB3, kSrc, "<%s> : result URI(%s) isReqUri(%u)", kFn, *pUri, static_cast<xui32>(isReqURI));
  BCM_END(kSrc, kFn);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Text functions.

Boolean bcmUtilGetE164Num(const char* uri, char* buff, xui16 buffSize) {
  static const char* const kFn = "bcmUtilGetE164Num";
  BCM_BEGIN(kSrc, kFn);
  if (sChkText(kFn, uri, "uri") != uTrue || sChk(kFn, buff, "buff") != uTrue) return uFalse;
  // A zero size leaves no room even for the NUL, so it is refused before decoding.
  if (buffSize == 0) {
    BCM_LOG(L_DEB2, kSrc, "%s is zero", "buffSize");
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  SipUri dec;
  memset(&dec, 0, sizeof(dec));
  // The whole text is decoded; sChkText has already ensured it is non-empty.
  SipRtn rtn = sipMsgDecode2SipUri(uri, static_cast<xui32>(strlen(uri)), &dec);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "FAIL sipMsgDecode2SipUri(uri:%s) rtn(%s)", uri, STR_SipRtn(rtn));
    return uFalse;
  }
  const char* num = nullptr;
  xui32 len = 0;
  // Mirrors sSipUri2Addr: sip and sips take the user part, tel takes the host value. Any other
  // scheme fails without an end line.
  switch (dec.mScheme) {
    case sipUriScheme_sip:
    case sipUriScheme_sips:
      num = dec.mUserInfo;
      len = sLen(num, kUserField);
      break;
    case sipUriScheme_tel:
      num = dec.mAddress.mHost.mValue;
      len = sLen(num, kHostField);
      break;
    default:
      BCM_LOG(L_MIN, kSrc, "%s NOT SUPPORTED", STR_SipUriScheme(dec.mScheme));
      return uFalse;
  }
  bcmCopyText(buff, buffSize, num, len);
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmUtilIsWCard(const char* puid) {
  static const char* const kFn = "bcmUtilIsWCard";
  if (sChkText(kFn, puid, "puid") != uTrue) return uFalse;
  // True only when the text holds at least two '!', i.e. the first and last '!' differ. "!.*!@dom"
  // gives uTrue; "a!b" gives uFalse.
  const char* first = strchr(puid, '!');
  return (first != nullptr && strrchr(puid, '!') != first) ? uTrue : uFalse;
}

const char* bcmUtilGetUserName(const char* uri) {
  static const char* const kFn = "bcmUtilGetUserName";
  static char sBuff[CSCF_TEXT_LEN];
  sBuff[0] = '\0';
  if (sChkText(kFn, uri, "uri") != uTrue) return sBuff;
  // The result is everything after the first ':', host and parameters included:
  // "sip:alice@dom;x=1" gives "alice@dom;x=1".
  const char* colon = strchr(uri, ':');
  if (colon == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> :Get SEMI COLONE fail from (%s)", kFn, uri);
    return sBuff;
  }
  bcmCopyText(sBuff, sizeof(sBuff), colon + 1, static_cast<xui32>(strlen(colon + 1)));
  return sBuff;
}

const char* bcmUtilGetTrf(const char* uri) {
  static const char* const kFn = "bcmUtilGetTrf";
  static char sBuff[256];
  sBuff[0] = '\0';
  if (sChkText(kFn, uri, "uri") != uTrue) return sBuff;
  // The tag may appear anywhere in the text; only its first occurrence is used.
  const char* tag = strstr(uri, kTrfTag);
  if (tag == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> :Get pTrf  fail from (%s)", kFn, uri);
    return sBuff;
  }
  char trf[256];
  const char* value = tag + strlen(kTrfTag);
  // The rest of the text after the tag is copied into trf. The result is then taken after the
  // first ':' in that copy, which skips the scheme of the address.
  bcmCopyText(trf, sizeof(trf), value, static_cast<xui32>(strlen(value)));
  BCM_LOG(L_MIN, kSrc, "trf = %s", trf);
  const char* colon = strchr(trf, ':');
  if (colon == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> :Get SEMI COLONE fail from (%s)", kFn, uri);
    return sBuff;
  }
  bcmCopyText(sBuff, sizeof(sBuff), colon + 1, static_cast<xui32>(strlen(colon + 1)));
  BCM_LOG(L_MIN, kSrc, "semi = %s", sBuff);
  // Worked case: the value ="<sip:tr@dom>" gives trf ="<sip:tr@dom>" and, after the colon,
  // tr@dom>". Cutting at '>' leaves tr@dom. Without a '<', everything after the colon is returned
  // as is.
  if (strchr(trf, '<') != nullptr) {
    // An address in angle brackets: the result ends before its ">" (the
    // closing quote of the feature value follows it).
    char* close = strchr(sBuff, '>');
    if (close == nullptr) {
      BCM_LOG(L_MIN, kSrc, "<%s> :Get SEMI COLONE fail from (%s)", kFn, uri);
      sBuff[0] = '\0';
      return sBuff;
    }
    *close = '\0';
    BCM_LOG(L_MIN, kSrc, "Final = %s len = %d", sBuff, static_cast<int>(strlen(sBuff)));
  }
  return sBuff;
}

// ---------------------------------------------------------------------------
// Printers.

const char* STR_T_addrInfo(const T_addrInfo* pAddr) {
  static char sBuff[256];
  sBuff[0] = '\0';
  if (pAddr == nullptr) return sBuff;
  // Each of the three fields is printed within its 64 bytes because a full field may carry no NUL.
  const int n = static_cast<int>(kAddrField);
  snprintf(sBuff, sizeof(sBuff), "userinfo:%.*s domain:%.*s phone-context:%.*s", n, pAddr->mUserInfo, n,
           pAddr->mDomain, n, pAddr->mPhoneContext);
  return sBuff;
}

const char* STR_T_domainAddr(const T_domainAddr* pAddr) {
  static char sBuff[256];
  sBuff[0] = '\0';
  if (pAddr == nullptr) return sBuff;
  // A version or protocol value without a case here prints as an empty text.
  const char* ver = "";
  switch (pAddr->mIPVer) {
    case ipVer_none: ver = "ipVer_none"; break;
    case ipVer_v6: ver = "ipVer_v6"; break;
    case ipVer_v4: ver = "ipVer_v4"; break;
    default: break;
  }
  const char* proto = "";
  switch (pAddr->mProto) {
    case domProtoType_UDP: proto = "domProtoType_UDP"; break;
    case domProtoType_TCP: proto = "domProtoType_TCP"; break;
    default: break;
  }
  const int n = static_cast<int>(sizeof(pAddr->mDomain));
  snprintf(sBuff, sizeof(sBuff), "Domain(%.*s)Trust(%d)IP(%.*s)IPVer(%s)Port(%d)Protocol(%s)", n,
           pAddr->mDomain, static_cast<int>(pAddr->mIsTrust), n, pAddr->mIP, ver,
           static_cast<int>(pAddr->mPort), proto);
  return sBuff;
}
