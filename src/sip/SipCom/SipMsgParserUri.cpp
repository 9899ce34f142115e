// URI rules: PDU 1 (FS_Uri), the display name, the name-addr, the addr-spec
// and its form without URI parameters, the SIP-like URI (schemes sip, sips,
// tel, im, pres, matched with letter case), the host and the port.
//
// Choices are ordered and never re-entered: a name-addr is tried before an
// addr-spec, a SIP URI before an absolute URI, an IPv4 address (first byte a
// digit) or IPv6 reference (first byte "[") before a host name. A host that
// matched is kept even when text follows ("1.2.3.4.h" stops after "4").
#include <cstring>

#include "SipMsgParser.h"
#include "SipMsgParserRule.h"

namespace {

inline bool sIsDigit(int c) { return c >= '0' && c <= '9'; }

// 1*3DIGIT "." 1*3DIGIT "." 1*3DIGIT "." 1*3DIGIT, consumed; false with the
// cursor unchanged.
bool sIpv4(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  for (int i = 0; i < 4; ++i) {
    if ((i > 0 && apGenChar(g, '.') != 0) || apGenRun(g, _tokSipMsgParser_DIGIT.m, 3) == 0) {
      g->mInPtr = s;
      return false;
    }
  }
  return true;
}

// hexseq: 1*4HEXDIG *(":" 1*4HEXDIG).
bool sHexSeq(ApGlb* g) {
  if (apGenRun(g, _tokSipMsgParser_HEXDIG.m, 4) == 0) return false;
  for (;;) {
    uint8_t* s = g->mInPtr;
    if (apGenChar(g, ':') != 0 || apGenRun(g, _tokSipMsgParser_HEXDIG.m, 4) == 0) {
      g->mInPtr = s;
      return true;
    }
  }
}

// The text between "[" and "]" of an IPv6 reference: "::" [hexseq], or
// hexseq ["::" [hexseq]], then the optional tail "." d "." d "." d (whole
// or not at all).
bool sIpv6Body(ApGlb* g) {
  if (apGenLit(g, "::", 2, uFalse) == 0) {
    (void)sHexSeq(g);
  } else {
    if (!sHexSeq(g)) return false;
    if (apGenLit(g, "::", 2, uFalse) == 0) (void)sHexSeq(g);
  }
  uint8_t* s = g->mInPtr;
  for (int i = 0; i < 3; ++i) {
    if (apGenChar(g, '.') != 0 || apGenRun(g, _tokSipMsgParser_DIGIT.m, 3) == 0) {
      g->mInPtr = s;
      break;
    }
  }
  return true;
}

// Unquoted display-name words: a token character or a byte from 0x80, then
// bytes of TokenEChar, a line break taken only as the fold CR LF WSP.
bool sTStrRun(ApGlb* g) {
  int c = apGenPeek(g);
  if (c < 0 || !(_tokSipMsgParser_Token_P_1.m[c] != 0 || c >= 0x80)) return false;
  ++g->mInPtr;
  for (;;) {
    int d = apGenPeek(g);
    if (d < 0 || d == '\n') break;
    if (d == '\r') {
      if (apGenCrLfFoldLen(g) == 0) break;
      g->mInPtr += 2;
      continue;
    }
    if (_tokSipMsgParser_TokenEChar.m[d] == 0) break;
    ++g->mInPtr;
  }
  return true;
}

bool sStoreStr(FS_TStr* t, const uint8_t* p, xui32 len) {
  if (len > FS_TSTR_MAX) return false;
  t->length = static_cast<xui16>(len);
  if (len > 0) memcpy(t->value, p, len);
  return true;
}

// Scheme, user info and "@", host, port: the common head of FS_SipUri and
// FS_SipUriNP.
xui16 sSipUriHead(ApGlb* g, uint8_t* bitMask, uint8_t userBit, FS_SipBaseScheme* scheme,
                  char** userInfo, FS_HostPort* hp) {
  int k = apGenDecWord(g, g_sipWordsScheme);
  if (k < 0) return 1;
  *scheme = static_cast<FS_SipBaseScheme>(k);
  uint8_t* afterScheme = g->mInPtr;
  if (apGenRun(g, _tokSipMsgParser_UserInfo.m) > 0 && apGenPeek(g) == '@') {
    if (sipMsgParserTakeText(g, afterScheme, userInfo) != 0) return 1;
    *bitMask |= userBit;
    ++g->mInPtr;
  } else {
    g->mInPtr = afterScheme;
  }
  hp->bit_mask = 0;
  if (sipMsgParserHost(g, &hp->mHost) != 0) return 1;
  (void)apGenOpt(g, [&] { return _xdSipMsgParser_FS_HostPort_O_2(g, hp); });
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Host and port.

xui16 _xdSipMsgParser_FS_Host_1(ApGlb* g, FS_Host* v) {
  uint8_t* s = g->mInPtr;
  int c = apGenPeek(g);
  if (sIsDigit(c)) {
    if (!sIpv4(g) || sipMsgParserTakeText(g, s, &v->u.mIpv4) != 0) return 1;
    v->choice = FS_Host_mIpv4_chosen;
    return 0;
  }
  if (c != '[') return 1;
  ++g->mInPtr;
  uint8_t* b = g->mInPtr;
  if (!sIpv6Body(g)) {
    g->mInPtr = s;
    return 1;
  }
  uint8_t* e = g->mInPtr;
  if (apGenChar(g, ']') != 0 ||
      apGenCopyText(g, &v->u.mIpv6literal, b, static_cast<xui32>(e - b)) != 0) {
    g->mInPtr = s;
    return 1;
  }
  v->choice = FS_Host_mIpv6literal_chosen;
  return 0;
}

xui16 _xdSipMsgParser_FS_Host_2(ApGlb* g, FS_Host* v) {
  if (sipMsgParserClsText(g, _tokSipMsgParser_HostName_P_1, &v->u.mHostName) != 0) return 1;
  v->choice = FS_Host_mHostName_chosen;
  return 0;
}

xui16 sipMsgParserHost(ApGlb* g, FS_Host* v) {
  if (apGenOpt(g, [&] { return _xdSipMsgParser_FS_Host_1(g, v); })) return 0;
  return apGenRule(g, [&] { return _xdSipMsgParser_FS_Host_2(g, v); });
}

xui16 _xdSipMsgParser_FS_HostPort_O_2(ApGlb* g, FS_HostPort* v) {
  uint8_t* s = g->mInPtr;
  if (apGenChar(g, ':') != 0) return 1;
  uint8_t* d = g->mInPtr;
  xui32 n = apGenRun(g, _tokSipMsgParser_DIGIT.m);
  if (n == 0 || apGenDecU32(g, d, n, &v->mPort) != 0) {
    g->mInPtr = s;
    return 1;
  }
  v->bit_mask |= FS_HostPort_mPort_present;
  return 0;
}

// ---------------------------------------------------------------------------
// Display name, SIP URIs.

xui16 _xdSipMsgParser_FS_DisplayName(ApGlb* g, FS_DisplayName* v) {
  uint8_t* s = g->mInPtr;
  if (apGenPeek(g) == '"') {
    const uint8_t* body = nullptr;
    xui32 len = 0;
    if (apGenQStr(g, &body, &len) != 0) return 1;
    if (!sStoreStr(&v->u.mQStr, body, len)) {
      g->mInPtr = s;
      return 1;
    }
    v->choice = 2;
    apGenSws(g);
    return 0;
  }
  if (!sTStrRun(g)) return 1;
  if (!sStoreStr(&v->u.mTStr, s, static_cast<xui32>(g->mInPtr - s))) {
    g->mInPtr = s;
    return 1;
  }
  v->choice = 1;
  return 0;
}

namespace {

// FS_SipUri (prms: its parameter list) or FS_SipUriNP (prms null): the
// head, the parameters, the headers.
template <typename T>
xui16 sSipUri(ApGlb* g, T* v, uint8_t userBit, FS_UriPrms* prms, uint8_t prmsBit,
              uint8_t hdrsBit) {
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    if (sSipUriHead(g, &v->bit_mask, userBit, &v->mSipBaseScheme, &v->mUserInfo,
                    &v->mHostPort) != 0) {
      return 1;
    }
    if (prms != nullptr) {
      *prms = nullptr;
      FS_UriPrms* tail = prms;
      if (apGenRepeat(g, [&] { return _xdSipMsgParser_FS_UriPrms_P_1(g, tail); }) > 0) {
        v->bit_mask |= prmsBit;
      }
    }
    v->mHdrs = nullptr;
    if (_xdSipMsgParser_FS_Hdrs(g, &v->mHdrs) == 0) v->bit_mask |= hdrsBit;
    return 0;
  });
}

}  // namespace

xui16 _xdSipMsgParser_FS_SipUri(ApGlb* g, FS_SipUri* v) {
  return sSipUri(g, v, FS_SipUri_mUserInfo_present, &v->mUriPrms, FS_SipUri_mUriPrms_present,
                 FS_SipUri_mHdrs_present);
}

xui16 _xdSipMsgParser_FS_SipUriNP(ApGlb* g, FS_SipUriNP* v) {
  return sSipUri(g, v, FS_SipUriNP_mUserInfo_present, nullptr, 0, FS_SipUriNP_mHdrs_present);
}

// ---------------------------------------------------------------------------
// Addresses.

xui16 sipMsgParserAddrSpec(ApGlb* g, FS_AddrSpec* v) {
  return apGenChoice(
      g, &v->choice, [&] { return _xdSipMsgParser_FS_SipUri(g, &v->u.mKnown); },
      [&] { return _xdSipMsgParser_FS_AbsUri(g, &v->u.mUnknown); });
}

xui16 sipMsgParserNameAddr(ApGlb* g, FS_NameAddr* v) {
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    if (apGenOpt(g, [&] { return _xdSipMsgParser_FS_DisplayName(g, &v->mDisplayName); })) {
      v->bit_mask |= FS_NameAddr_mDisplayName_present;
    }
    if (apGenChar(g, '<') != 0 || sipMsgParserAddrSpec(g, &v->mAddrSpec) != 0 ||
        apGenChar(g, '>') != 0) {
      return 1;
    }
    apGenSws(g);
    return 0;
  });
}

xui16 sipMsgParserUriAddr(ApGlb* g, FS_UriAddr* v) {
  return apGenChoice(
      g, &v->choice, [&] { return sipMsgParserNameAddr(g, &v->u.mNameAddr); },
      [&] {
        FS_AddrSpecNP* a = &v->u.mAddrSpecNP;
        return apGenChoice(
            g, &a->choice, [&] { return _xdSipMsgParser_FS_SipUriNP(g, &a->u.mKnownNP); },
            [&] { return _xdSipMsgParser_FS_AbsUriNP(g, &a->u.mUnknownNP); });
      });
}

// ---------------------------------------------------------------------------
// PDU 1.

xui16 _xdpSipMsgParser_FS_Uri(ApGlb* g) {
  FS_Uri* v = reinterpret_cast<FS_Uri*>(g->mDecMsg);
  return apGenChoice(
      g, &v->choice, [&] { return sipMsgParserNameAddr(g, &v->u.mNameAddr); },
      [&] { return sipMsgParserAddrSpec(g, &v->u.mAddrSpec); });
}

xui16 _xepSipMsgParser_FS_Uri(ApGlb* g) {
  const FS_Uri* v = reinterpret_cast<const FS_Uri*>(g->mInMsg);
  xui16 rc = apGenChoiceOut(
      g, v->choice, "Uri", [&] { return _xeSipMsgParser_FS_NameAddr(g, &v->u.mNameAddr); },
      [&] { return _xeSipMsgParser_FS_AddrSpec(g, &v->u.mAddrSpec); });
  if (rc != 0) return 1;
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_Uri(ApGlb* g) {
  const FS_Uri* v = reinterpret_cast<const FS_Uri*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, "Uri") != 0) return 1;
  xui16 rc = apGenChoiceOut(
      g, v->choice, "Uri",
      [&] { return _xtSipMsgParser_FS_NameAddr(g, &v->u.mNameAddr, 2, "mNameAddr"); },
      [&] { return _xtSipMsgParser_FS_AddrSpec(g, &v->u.mAddrSpec, 2, "mAddrSpec"); });
  if (rc != 0) return 1;
  if (apGenTrcEnd(g) != 0) return apGenFail(g, "Uri");
  return 0;
}
