// URI encoders: name-addr, addr-spec, SIP URIs with and without parameters,
// host and port, URI parameters and headers, absolute URIs.
//
// Every piece has one owner in the error trail: the scheme, the user info
// and "@" belong to SipUri (SipUriNP); the host text to Host; ":" and the
// port to HostPort; "<" and ">" to NameAddr; the display name and its quotes
// to DisplayName; ";" before a parameter to UriPrms; "?" and "&" to Hdrs; a
// parameter's name literal to the parameter's rule (TrspPrm, MethodPrm, ...,
// UriPrm itself for ttl and the flags) and its value to the rule below it.
// Texts are written as stored, neither escaped nor quoted.
#include "SipMsgParser.h"
#include "SipMsgParserRule.h"

namespace {

// Adds `rule` to the error trail only when rc is nonzero and passes 0 through untouched, so one
// call can wrap a whole || chain and give it a single owner.
inline xui16 sFail(ApGlb* g, xui16 rc, const char* rule) { return rc != 0 ? apGenFail(g, rule) : 0; }

// Writes the host, then ":" and the port only when the port bit is set; mPort is not read
// otherwise. A failing Host still gets "HostPort" appended, so the trail names both levels.
xui16 sEncHostPort(ApGlb* g, const FS_HostPort* v) {
  if (_xeSipMsgParser_FS_Host(g, &v->mHost) != 0) return apGenFail(g, "HostPort");
  if ((v->bit_mask & FS_HostPort_mPort_present) &&
      (sipCut(g, sipCut_Colon) != 0 || apGenEncUInt(g, v->mPort, 1) != 0)) {
    return apGenFail(g, "HostPort");
  }
  return 0;
}

// The first header is prefixed with "?" and each later one with "&". "=" is written even when the
// value is absent, so headers a=1 and b (no value) come out as "?a=1&b=".
xui16 sEncHdrs(ApGlb* g, const FS_Hdrs_* head) {
  // A failing separator returns 1 without a "Hdr" entry, leaving "?" and "&" to the list's own
  // rule.
  return apGenEncList(g, head, "hdrs", "Hdrs", [g](const FS_Hdrs_* n, xui32 i) -> xui16 {
    if (sipCut(g, i == 0 ? sipCut_Question : sipCut_Amp) != 0) return 1;
    const FS_Hdr& h = n->value;
    if (apGenEncStr(g, h.mHname) != 0 || sipCut(g, sipCut_Equal) != 0 ||
        ((h.bit_mask & FS_Hdr_mHvalue_present) && apGenEncStr(g, h.mHvalue) != 0)) {
      return apGenFail(g, "Hdr");
    }
    return 0;
  });
}

// Scheme, user info and "@", host and port (trail `rule`).
xui16 sEncSipUriHead(ApGlb* g, const char* rule, FS_SipBaseScheme scheme, bool hasUser,
                     const char* userInfo, const FS_HostPort* hp) {
  // The scheme word is looked up in g_sipWordsScheme by its enum value. The encoder is given
  // `rule` itself, so its failure returns 1 without a second apGenFail.
  if (apGenEncWord(g, g_sipWordsScheme, scheme, rule) != 0) return 1;
  // userInfo is read only when hasUser is true; the "@" goes with it, so a URI without user info
  // starts the host right after the scheme.
  if (hasUser && (apGenEncStr(g, userInfo) != 0 || sipCut(g, sipCut_At) != 0)) {
    return apGenFail(g, rule);
  }
  // A host or port failure gets `rule` appended after the HostPort entry.
  return sFail(g, sEncHostPort(g, hp), rule);
}

// The value of a text parameter after its name literal (trail `rule`).
xui16 sEncNamed(ApGlb* g, SipCut name, const char* text, const char* rule) {
  // Name literal first, then the stored text, with either failure recorded once under `rule`.
  return sFail(g, sipCut(g, name) != 0 || apGenEncStr(g, text) != 0, rule);
}

// Joins the segments with "/". slashFirst puts a "/" before the first one too: segments a and b
// give "a/b" when it is false and "/a/b" when it is true.
template <typename Node>
xui16 sEncSegments(ApGlb* g, const Node* head, const char* nullName, const char* rule,
                   bool slashFirst) {
  return apGenEncList(g, head, nullName, rule, [&](const Node* n, xui32 i) -> xui16 {
    if ((i > 0 || slashFirst) && sipCut(g, sipCut_Slash) != 0) return 1;
    return apGenEncStr(g, n->value);
  });
}

// The scheme and ":" of an absolute URI (trail `rule`).
xui16 sEncScheme(ApGlb* g, const char* scheme, const char* rule) {
  // The scheme text as stored, then ":", with either failure recorded under `rule`.
  return sFail(g, apGenEncStr(g, scheme) != 0 || sipCut(g, sipCut_Colon) != 0, rule);
}

// The second "/", the authority and, when there is a path, "/" and each
// segment (trails `rule`, and `pathRule` for the path).
template <typename Node>
xui16 sEncNetPath(ApGlb* g, const FS_Authority& a, bool hasPath, const Node* path,
                  const char* rule, const char* pathNull, const char* pathRule) {
  // Writes only one "/": the first is written by the caller's HierPart branch, so together they
  // form the "//" before the authority. The authority is written as raw octets of its stored
  // length.
  if (sipCut(g, sipCut_Slash) != 0 || sipMsgParserEncOctets(g, a.value, a.length) != 0) {
    return apGenFail(g, rule);
  }
  // slashFirst is true here, so authority h with path x, y gives "//h/x/y".
  if (hasPath && sEncSegments(g, path, pathNull, pathRule, true) != 0) return apGenFail(g, rule);
  return 0;
}

}  // namespace

// The branches follow the choice order IPv4, IPv6, host name. The IPv6 literal is stored without
// its brackets, so they are added around it here.
xui16 _xeSipMsgParser_FS_Host(ApGlb* g, const FS_Host* v) {
  return apGenChoiceOut(
      g, v->choice, "Host", [&] { return apGenEncStr(g, v->u.mIpv4); },
      [&]() -> xui16 {
        return sipCut(g, sipCut_LBracket) != 0 || apGenEncStr(g, v->u.mIpv6literal) != 0 ||
               sipCut(g, sipCut_RBracket) != 0;
      },
      [&] { return apGenEncStr(g, v->u.mHostName); });
}

// One branch per parameter kind, twelve in choice order. The flag parameters (lr, orig, sigcomp)
// write only their literal.
xui16 _xeSipMsgParser_FS_UriPrm(ApGlb* g, const FS_UriPrm* v) {
  return apGenChoiceOut(
      g, v->choice, "UriPrm",
      [&]() -> xui16 {
        const FS_Trsp& t = v->u.mTrspPrm;
        if (sipCut(g, sipCut_Transport) != 0) return apGenFail(g, "TrspPrm");
        // For choice 2 the free text mOtherTrsp is written; any other choice writes the
        // g_sipWordsTrsp word for mBasicTrsp and passes a null text.
        return sFail(g,
                     apGenEncWordOrText(g, g_sipWordsTrsp, "Trsp", t.choice, t.u.mBasicTrsp,
                                        t.choice == 2 ? t.u.mOtherTrsp : nullptr),
                     "TrspPrm");
      },
      [&]() -> xui16 {
        const FS_UserPrm& u = v->u.mUserPrm;
        if (sipCut(g, sipCut_User) != 0) return apGenFail(g, "UserPrm");
        // No sFail wrapper here: "UserPrm" is passed to the encoder as its rule name instead.
        return apGenEncWordOrText(g, g_sipWordsUser, "UserPrm", u.choice, u.u.mBasicUserPrm,
                                  u.choice == 2 ? u.u.mOtherUserPrm : nullptr);
      },
      [&]() -> xui16 {
        if (sipCut(g, sipCut_Method) != 0) return apGenFail(g, "MethodPrm");
        return sFail(g, _xeSipMsgParser_FS_Method(g, &v->u.mMethodPrm), "MethodPrm");
      },
      [&]() -> xui16 { return sipCut(g, sipCut_Ttl) != 0 || apGenEncUInt(g, v->u.mTtlPrm, 1) != 0; },
      [&]() -> xui16 {
        if (sipCut(g, sipCut_Maddr) != 0) return apGenFail(g, "MaddrPrm");
        return sFail(g, _xeSipMsgParser_FS_Host(g, &v->u.mMaddrPrm), "MaddrPrm");
      },
      [&] { return sipCut(g, sipCut_Lr); }, [&] { return sipCut(g, sipCut_Orig); },
      [&] { return sEncNamed(g, sipCut_PhoneContext, v->u.mPhonePrm.mPhoneContext, "PhonePrm"); },
      [&] { return sipCut(g, sipCut_Sigcomp); },
      [&] { return sEncNamed(g, sipCut_SigcompId, v->u.mSigcompIdPrm.mUUID, "SigcompIdPrm"); },
      [&] { return sEncNamed(g, sipCut_Iotl, v->u.mIotlPrm.mIotl, "IotlPrm"); },
      [&]() -> xui16 {
        // The name alone, or name "=" value when the value bit is set: "foo" or "foo=bar".
        const FS_OtherPrm& o = v->u.mOtherPrm;
        if (apGenEncStr(g, o.mPname) != 0 ||
            ((o.bit_mask & FS_OtherPrm_mPvalue_present) &&
             (sipCut(g, sipCut_Equal) != 0 || apGenEncStr(g, o.mPvalue) != 0))) {
          return apGenFail(g, "OtherPrm");
        }
        return 0;
      });
}

// Head, then each URI parameter prefixed with ";", then the headers: "sip:alice@h:5060;lr?a=1".
xui16 _xeSipMsgParser_FS_SipUri(ApGlb* g, const FS_SipUri* v) {
  if (sEncSipUriHead(g, "SipUri", v->mSipBaseScheme, (v->bit_mask & FS_SipUri_mUserInfo_present) != 0,
                     v->mUserInfo, &v->mHostPort) != 0) {
    return 1;
  }
  // The parameter list is written only when its bit is set, so a list that is present but not
  // flagged is skipped.
  if ((v->bit_mask & FS_SipUri_mUriPrms_present) &&
      apGenEncList(g, v->mUriPrms, "uriPrms", "UriPrms", [g](const FS_UriPrms_* n, xui32) -> xui16 {
        return sipCut(g, sipCut_Semi) != 0 || _xeSipMsgParser_FS_UriPrm(g, &n->value) != 0;
      }) != 0) {
    return apGenFail(g, "SipUri");
  }
  if ((v->bit_mask & FS_SipUri_mHdrs_present) && sEncHdrs(g, v->mHdrs) != 0) {
    return apGenFail(g, "SipUri");
  }
  return 0;
}

// Same as SipUri but with no parameter list; only the headers can follow the head.
xui16 _xeSipMsgParser_FS_SipUriNP(ApGlb* g, const FS_SipUriNP* v) {
  if (sEncSipUriHead(g, "SipUriNP", v->mSipBaseScheme,
                     (v->bit_mask & FS_SipUriNP_mUserInfo_present) != 0, v->mUserInfo,
                     &v->mHostPort) != 0) {
    return 1;
  }
  if ((v->bit_mask & FS_SipUriNP_mHdrs_present) && sEncHdrs(g, v->mHdrs) != 0) {
    return apGenFail(g, "SipUriNP");
  }
  return 0;
}

// The scheme and ":", then either the hierarchical part or the opaque text as stored.
xui16 _xeSipMsgParser_FS_AbsUri(ApGlb* g, const FS_AbsUri* v) {
  if (sEncScheme(g, v->mScheme, "AbsUri") != 0) return 1;
  return apGenChoiceOut(
      g, v->choice, "AbsUri",
      [&]() -> xui16 {
        const FS_HierPart& h = v->u.mHierPart;
        if (sipCut(g, sipCut_Slash) != 0) return apGenFail(g, "HierPart");
        xui16 rc = apGenChoiceOut(
            g, h.choice, "HierPart",
            [&] {
              const FS_NetPath& np = h.u.mNetPath;
              return sEncNetPath(g, np.mAuthority, (np.bit_mask & FS_NetPath_mAbsPath_present) != 0,
                                 np.mAbsPath, "NetPath", "absPath", "AbsPath");
            },
            [&] {
              return sEncSegments(g, h.u.mAbsPathNoSlash, "absPathNoSlash", "AbsPathNoSlash",
                                  false);
            });
        if (rc != 0) return 1;
        // "?" and the query text are written only when the query bit is set.
        if ((h.bit_mask & FS_HierPart_mQuery_present) &&
            (sipCut(g, sipCut_Question) != 0 || apGenEncStr(g, h.mQuery) != 0)) {
          return apGenFail(g, "HierPart");
        }
        return 0;
      },
      [&] { return apGenEncStr(g, v->u.mOpaquePart); });
}

// Same as AbsUri, but the hierarchical part has no query.
xui16 _xeSipMsgParser_FS_AbsUriNP(ApGlb* g, const FS_AbsUriNP* v) {
  if (sEncScheme(g, v->mScheme, "AbsUriNP") != 0) return 1;
  return apGenChoiceOut(
      g, v->choice, "AbsUriNP",
      [&]() -> xui16 {
        const FS_HierPartNP& h = v->u.mHierPartNP;
        if (sipCut(g, sipCut_Slash) != 0) return apGenFail(g, "HierPartNP");
        return apGenChoiceOut(
            g, h.choice, "HierPartNP",
            [&] {
              // An authority without a path ("abc://h") is written as it was
              // read.
              const FS_NetPathNP& np = h.u.mNetPathNP;
              // Unlike the full form, whether a path is present is taken from a non-null list
              // pointer, not from a bit.
              return sEncNetPath(g, np.mAuthorityNP, np.mAbsPathNP != nullptr, np.mAbsPathNP,
                                 "NetPathNP", "absPathNP", "AbsPathNP");
            },
            [&] { return sEncSegments(g, h.u.mAbsPathNP, "absPathNP", "AbsPathNP", false); });
      },
      [&] { return apGenEncStr(g, v->u.mOpaquePartNP); });
}

// The known SIP-like URI or the absolute URI, chosen by v->choice.
xui16 _xeSipMsgParser_FS_AddrSpec(ApGlb* g, const FS_AddrSpec* v) {
  return apGenChoiceOut(
      g, v->choice, "AddrSpec", [&] { return _xeSipMsgParser_FS_SipUri(g, &v->u.mKnown); },
      [&] { return _xeSipMsgParser_FS_AbsUri(g, &v->u.mUnknown); });
}

// The token form of the display name is written bare. The quoted form goes between two DQuote
// cuts, and its stored text is not escaped.
xui16 _xeSipMsgParser_FS_NameAddr(ApGlb* g, const FS_NameAddr* v) {
  if (v->bit_mask & FS_NameAddr_mDisplayName_present) {
    const FS_DisplayName& d = v->mDisplayName;
    xui16 rc = apGenChoiceOut(
        g, d.choice, "DisplayName",
        [&]() -> xui16 {
          return sipMsgParserEncTStr(g, d.u.mTStr, "[TStr length] ");
        },
        [&]() -> xui16 {
          return sipCut(g, sipCut_DQuote) != 0 || sipMsgParserEncTStr(g, d.u.mQStr, "[QStr length] ") != 0 ||
                 sipCut(g, sipCut_DQuote) != 0;
        });
    if (rc != 0) return apGenFail(g, "NameAddr");
  }
  // "<" and ">" are always written, so this rule always brackets the addr-spec, whether or not a
  // display name precedes it.
  if (sipCut(g, sipCut_LAngle) != 0) return apGenFail(g, "NameAddr");
  if (_xeSipMsgParser_FS_AddrSpec(g, &v->mAddrSpec) != 0) return apGenFail(g, "NameAddr");
  if (sipCut(g, sipCut_RAngle) != 0) return apGenFail(g, "NameAddr");
  return 0;
}

// A name-addr, or an addr-spec without URI parameters, which itself picks the SIP-like or the
// absolute form through a second choice.
xui16 _xeSipMsgParser_FS_UriAddr(ApGlb* g, const FS_UriAddr* v) {
  return apGenChoiceOut(
      g, v->choice, "UriAddr", [&] { return _xeSipMsgParser_FS_NameAddr(g, &v->u.mNameAddr); },
      [&] {
        const FS_AddrSpecNP& a = v->u.mAddrSpecNP;
        return apGenChoiceOut(
            g, a.choice, "AddrSpecNP", [&] { return _xeSipMsgParser_FS_SipUriNP(g, &a.u.mKnownNP); },
            [&] { return _xeSipMsgParser_FS_AbsUriNP(g, &a.u.mUnknownNP); });
      });
}
