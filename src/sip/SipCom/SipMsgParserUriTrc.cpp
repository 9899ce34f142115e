// URI dumpers (value notation). Each record's block, from its "<label> {"
// line to its "}", belongs to the record's rule in the error trail, as the
// pieces of its text do in encoding. Enumerated values are lines holding
// only the enumerator's name ("SipBaseScheme_sip", "BasicTrsp_udp"); the
// flags are "mLrPrm lr", "mOrigPrm orig" and "mSigcompPrm comp=sigcomp".
#include "SipMsgParser.h"
#include "SipMsgParserRule.h"

namespace {

// Every nested level is indented two columns deeper than the line that opens it.
inline xui16 sIn(xui16 indent) { return static_cast<xui16>(indent + 2); }


// A block of text lines "<name> <text>" (texts may be null: nothing then).
xui16 sTextBlock(ApGlb* g, xui16 indent, const char* label, const char* rule, const char* name,
                 const char* text) {
  // The single text line sits inside a labelled block; rule is the name sipMsgParserTrcBlock puts
  // on the error trail when the block fails.
  return sipMsgParserTrcBlock(g, indent, label, rule, [&](xui16 in) { return apGenTrcText(g, in, name, text); });
}

xui16 sTrcHostPort(ApGlb* g, const FS_HostPort* v, xui16 indent) {
  // The port line appears only when its present bit is set; a host failure returns 1 before any
  // port is printed.
  return sipMsgParserTrcBlock(g, indent, "mHostPort", "HostPort", [&](xui16 in) -> xui16 {
    if (_xtSipMsgParser_FS_Host(g, &v->mHost, in, "mHost") != 0) return 1;
    return (v->bit_mask & FS_HostPort_mPort_present) ? apGenTrcUInt(g, in, "mPort", v->mPort, 1)
                                                     : 0;
  });
}

// Scheme line, user info, host and port of a SIP-like URI.
xui16 sTrcSipUriHead(ApGlb* g, xui16 in, const char* rule, FS_SipBaseScheme scheme,
                     bool hasUser, const char* userInfo, const FS_HostPort* hp) {
  // A failed scheme line returns 1 without adding rule, while a failed user-info or host-port line
  // adds rule to the trail through apGenFail.
  if (apGenTrcEnum(g, g_sipWordsScheme, in, scheme, rule) != 0) return 1;
  // userInfo is read only when the caller's present bit is passed in as hasUser.
  if ((hasUser && apGenTrcText(g, in, "mUserInfo", userInfo) != 0) ||
      sTrcHostPort(g, hp, in) != 0) {
    return apGenFail(g, rule);
  }
  return 0;
}

template <typename Node>
xui16 sTrcSegments(ApGlb* g, xui16 indent, const char* label, const Node* head,
                   const char* nullName, const char* rule, const char* line) {
  // Each node prints as one line named by `line` holding that node's text; label, nullName and
  // rule pass straight to apGenTrcList.
  return apGenTrcList(g, indent, label, head, nullName, rule,
                      [&](const Node* n, xui16 at) { return apGenTrcText(g, at, line, n->value); });
}

// "<label> {", the authority and, when there is a path, its block (trails
// `rule`, and `pathRule` for the path).
template <typename Node>
xui16 sTrcNetPath(ApGlb* g, xui16 indent, const char* label, const char* rule,
                  const char* authLabel, const FS_Authority& a, bool hasPath, const Node* path,
                  const char* pathLabel, const char* pathNull, const char* pathRule,
                  const char* segLine) {
  return sipMsgParserTrcBlock(g, indent, label, rule, [&](xui16 in) -> xui16 {
    // The authority is printed as octets from its length and value, not as a terminated string.
    if (apGenTrcOctets(g, in, authLabel, a.value, a.length) != 0) return 1;
    // The path block is printed only when hasPath, so presence is the caller's decision: by
    // bit_mask for FS_NetPath, by a non-null head for FS_NetPathNP.
    return hasPath ? sTrcSegments(g, in, pathLabel, path, pathNull, pathRule, segLine) : 0;
  });
}

}  // namespace

xui16 _xtSipMsgParser_FS_Host(ApGlb* g, const FS_Host* v, xui16 indent, const char* label) {
  // Open and close failures add "Host" to the trail; a failure inside the choice returns 1 without
  // adding "Host".
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, "Host");
  xui16 in = sIn(indent);
  xui16 rc = apGenChoiceOut(
      g, v->choice, "Host", [&] { return apGenTrcText(g, in, "mIpv4", v->u.mIpv4); },
      [&] { return apGenTrcText(g, in, "mIpv6literal", v->u.mIpv6literal); },
      [&] { return apGenTrcText(g, in, "mHostName", v->u.mHostName); });
  if (rc != 0) return 1;
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, "Host");
  return 0;
}

xui16 _xtSipMsgParser_FS_UriPrm(ApGlb* g, const FS_UriPrm* v, xui16 indent) {
  if (apGenTrcOpen(g, indent, "mUriPrm") != 0) return apGenFail(g, "UriPrm");
  xui16 in = sIn(indent);
  // The twelve lambdas follow the order in which the decoder tries the known forms, with the other
  // parameter last. Each one reads only the union member its choice selects.
  xui16 rc = apGenChoiceOut(
      g, v->choice, "UriPrm",
      [&] {
        const FS_Trsp& t = v->u.mTrspPrm;
        return sipMsgParserTrcBlock(g, in, "mTrspPrm", "TrspPrm", [&](xui16 at) {
          // mOtherTrsp is read only for choice 2; for a word the union holds mBasicTrsp, so
          // nullptr is passed instead of reading that storage as text.
          return apGenTrcWordOrText(g, g_sipWordsTrsp, "Trsp", at, "mTrsp", t.choice,
                                    t.u.mBasicTrsp, "mOtherTrsp",
                                    t.choice == 2 ? t.u.mOtherTrsp : nullptr);
        });
      },
      [&] {
        const FS_UserPrm& u = v->u.mUserPrm;
        // The user value prints like the transport, but without a surrounding block of its own.
        return apGenTrcWordOrText(g, g_sipWordsUser, "UserPrm", in, "mUserPrm", u.choice,
                                  u.u.mBasicUserPrm, "mOtherUserPrm",
                                  u.choice == 2 ? u.u.mOtherUserPrm : nullptr);
      },
      [&] {
        return sipMsgParserTrcBlock(g, in, "mMethodPrm", "MethodPrm",
                      [&](xui16 at) { return _xtSipMsgParser_FS_Method(g, &v->u.mMethodPrm, at); });
      },
      [&] { return apGenTrcUInt(g, in, "mTtlPrm", v->u.mTtlPrm, 1); },
      [&] {
        return sipMsgParserTrcBlock(g, in, "mMaddrPrm", "MaddrPrm", [&](xui16 at) {
          return _xtSipMsgParser_FS_Host(g, &v->u.mMaddrPrm, at, "mHost");
        });
      },
      [&] { return apGenTrcText(g, in, "mLrPrm", "lr"); },
      [&] { return apGenTrcText(g, in, "mOrigPrm", "orig"); },
      [&] {
        return sTextBlock(g, in, "mPhonePrm", "PhonePrm", "mPhoneContext",
                          v->u.mPhonePrm.mPhoneContext);
      },
      [&] { return apGenTrcText(g, in, "mSigcompPrm", "comp=sigcomp"); },
      [&] {
        return sTextBlock(g, in, "mSigcompIdPrm", "SigcompIdPrm", "mUUID", v->u.mSigcompIdPrm.mUUID);
      },
      [&] { return sTextBlock(g, in, "mIotlPrm", "IotlPrm", "mIotl", v->u.mIotlPrm.mIotl); },
      [&] {
        const FS_OtherPrm& o = v->u.mOtherPrm;
        return sipMsgParserTrcBlock(g, in, "mOtherPrm", "OtherPrm", [&](xui16 at) -> xui16 {
          if (apGenTrcText(g, at, "mPname", o.mPname) != 0) return 1;
          // mPvalue is printed only with its present bit, as a name without "=" has no value.
          return (o.bit_mask & FS_OtherPrm_mPvalue_present) ? apGenTrcText(g, at, "mPvalue", o.mPvalue)
                                                            : 0;
        });
      });
  if (rc != 0) return 1;
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, "UriPrm");
  return 0;
}

xui16 _xtSipMsgParser_FS_Hdrs(ApGlb* g, const FS_Hdrs_* first, xui16 indent) {
  // Each header node becomes an "mHdr" block of its name and, when present, its value, inside a
  // list labelled "mHdrs".
  return apGenTrcList(g, indent, "mHdrs", first, "hdrs", "Hdrs", [g](const FS_Hdrs_* n, xui16 at) {
    const FS_Hdr& h = n->value;
    return sipMsgParserTrcBlock(g, at, "mHdr", "Hdr", [&](xui16 in) -> xui16 {
      if (apGenTrcText(g, in, "mHname", h.mHname) != 0) return 1;
      return (h.bit_mask & FS_Hdr_mHvalue_present) ? apGenTrcText(g, in, "mHvalue", h.mHvalue) : 0;
    });
  });
}

xui16 _xtSipMsgParser_FS_SipUri(ApGlb* g, const FS_SipUri* v, xui16 indent, const char* label) {
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, "SipUri");
  xui16 in = sIn(indent);
  // The head covers the scheme, user info and host-port; it has already done any reporting on
  // failure, so 1 is returned as is.
  if (sTrcSipUriHead(g, in, "SipUri", v->mSipBaseScheme,
                     (v->bit_mask & FS_SipUri_mUserInfo_present) != 0, v->mUserInfo,
                     &v->mHostPort) != 0) {
    return 1;
  }
  // Parameters and then headers are printed only when their present bits are set, in the order
  // they appear in the URI text.
  if ((v->bit_mask & FS_SipUri_mUriPrms_present) &&
      apGenTrcList(g, in, "mUriPrms", v->mUriPrms, "uriPrms", "UriPrms",
                   [g](const FS_UriPrms_* n, xui16 at) {
                     return _xtSipMsgParser_FS_UriPrm(g, &n->value, at);
                   }) != 0) {
    return apGenFail(g, "SipUri");
  }
  // A header failure and a failed close both report "SipUri".
  if (((v->bit_mask & FS_SipUri_mHdrs_present) && _xtSipMsgParser_FS_Hdrs(g, v->mHdrs, in) != 0) ||
      apGenTrcClose(g, indent) != 0) {
    return apGenFail(g, "SipUri");
  }
  return 0;
}

// Mirrors the SipUri dumper but has no parameter list, so only headers can follow the host-port.
xui16 _xtSipMsgParser_FS_SipUriNP(ApGlb* g, const FS_SipUriNP* v, xui16 indent,
                                  const char* label) {
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, "SipUriNP");
  xui16 in = sIn(indent);
  if (sTrcSipUriHead(g, in, "SipUriNP", v->mSipBaseScheme,
                     (v->bit_mask & FS_SipUriNP_mUserInfo_present) != 0, v->mUserInfo,
                     &v->mHostPort) != 0) {
    return 1;
  }
  if (((v->bit_mask & FS_SipUriNP_mHdrs_present) &&
       _xtSipMsgParser_FS_Hdrs(g, v->mHdrs, in) != 0) ||
      apGenTrcClose(g, indent) != 0) {
    return apGenFail(g, "SipUriNP");
  }
  return 0;
}

xui16 _xtSipMsgParser_FS_AbsUri(ApGlb* g, const FS_AbsUri* v, xui16 indent, const char* label) {
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, "AbsUri");
  xui16 in = sIn(indent);
  // The scheme is plain text here, not an enumerator as in SIP URIs.
  if (apGenTrcText(g, in, "mScheme", v->mScheme) != 0) return apGenFail(g, "AbsUri");
  xui16 rc = apGenChoiceOut(
      g, v->choice, "AbsUri",
      [&] {
        const FS_HierPart& h = v->u.mHierPart;
        return sipMsgParserTrcBlock(g, in, "mHierPart", "HierPart", [&](xui16 at) -> xui16 {
          // Inside the hier-part block the path choice comes first and the query line, when
          // present, last; a failed choice returns r without printing the query.
          xui16 r = apGenChoicePick(
              g, h.choice, "HierPart",
              [&] {
                const FS_NetPath& np = h.u.mNetPath;
                // A net path shows its path only when its present bit is set.
                return sTrcNetPath(g, at, "mNetPath", "NetPath", "mAuthority", np.mAuthority,
                                   (np.bit_mask & FS_NetPath_mAbsPath_present) != 0, np.mAbsPath,
                                   "mAbsPath", "absPath", "AbsPath", "mSegment");
              },
              [&] {
                return sTrcSegments(g, at, "mAbsPathNoSlash", h.u.mAbsPathNoSlash, "absPathNoSlash",
                                    "AbsPathNoSlash", "mSegment");
              });
          if (r != 0) return r;
          return (h.bit_mask & FS_HierPart_mQuery_present) ? apGenTrcText(g, at, "mQuery", h.mQuery)
                                                           : 0;
        });
      },
      [&] { return apGenTrcText(g, in, "mOpaquePart", v->u.mOpaquePart); });
  if (rc != 0) return 1;
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, "AbsUri");
  return 0;
}

xui16 _xtSipMsgParser_FS_AbsUriNP(ApGlb* g, const FS_AbsUriNP* v, xui16 indent,
                                  const char* label) {
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, "AbsUriNP");
  xui16 in = sIn(indent);
  if (apGenTrcText(g, in, "mScheme", v->mScheme) != 0) return apGenFail(g, "AbsUriNP");
  xui16 rc = apGenChoiceOut(
      g, v->choice, "AbsUriNP",
      [&] {
        const FS_HierPartNP& h = v->u.mHierPartNP;
        return sipMsgParserTrcBlock(g, in, "mHierPartNP", "HierPartNP", [&](xui16 at) {
          return apGenChoicePick(
              g, h.choice, "HierPartNP",
              [&] {
                // An authority without a path ("abc://h") has no path block.
                const FS_NetPathNP& np = h.u.mNetPathNP;
                // The NP path's presence comes from a non-null head, because FS_NetPathNP keeps no
                // bit for it; the NP form also has no query line.
                return sTrcNetPath(g, at, "mNetPathNP", "NetPathNP", "mAuthorityNP",
                                   np.mAuthorityNP, np.mAbsPathNP != nullptr, np.mAbsPathNP,
                                   "mAbsPathNP", "absPathNP", "AbsPathNP", "mSegmentNP");
              },
              [&] {
                return sTrcSegments(g, at, "mAbsPathNP", h.u.mAbsPathNP, "absPathNP", "AbsPathNP",
                                    "mSegmentNP");
              });
        });
      },
      [&] { return apGenTrcText(g, in, "mOpaquePartNP", v->u.mOpaquePartNP); });
  if (rc != 0) return 1;
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, "AbsUriNP");
  return 0;
}

xui16 _xtSipMsgParser_FS_AddrSpec(ApGlb* g, const FS_AddrSpec* v, xui16 indent,
                                  const char* label) {
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, "AddrSpec");
  xui16 in = sIn(indent);
  // The first lambda prints mKnown as a SIP URI, the second prints mUnknown as an absolute URI.
  xui16 rc = apGenChoiceOut(
      g, v->choice, "AddrSpec",
      [&] { return _xtSipMsgParser_FS_SipUri(g, &v->u.mKnown, in, "mKnown"); },
      [&] { return _xtSipMsgParser_FS_AbsUri(g, &v->u.mUnknown, in, "mUnknown"); });
  if (rc != 0) return 1;
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, "AddrSpec");
  return 0;
}

xui16 _xtSipMsgParser_FS_NameAddr(ApGlb* g, const FS_NameAddr* v, xui16 indent,
                                  const char* label) {
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, "NameAddr");
  xui16 in = sIn(indent);
  // The display name is optional and, when its present bit is set, comes before the address spec.
  if (v->bit_mask & FS_NameAddr_mDisplayName_present) {
    const FS_DisplayName& d = v->mDisplayName;
    xui16 rc = sipMsgParserTrcBlock(g, in, "mDisplayName", "DisplayName", [&](xui16 at) {
      // t and name are picked before the choice is checked, but neither is used until choice is
      // known to be 1 or 2; any other value goes to apGenChoiceErr.
      const FS_TStr& t = d.choice == 1 ? d.u.mTStr : d.u.mQStr;
      const char* name = d.choice == 1 ? "mTStr" : "mQStr";
      if (d.choice != 1 && d.choice != 2) return apGenChoiceErr(g, "DisplayName");
      // The prefix names the kind of string: "[TStr length] " for mTStr and "[QStr length] " for
      // mQStr.
      return sipMsgParserTrcTStr(g, at, name, t, d.choice == 1 ? "[TStr length] " : "[QStr length] ");
    });
    if (rc != 0) return apGenFail(g, "NameAddr");
  }
  // A failure of the address spec or of the close reports "NameAddr".
  if (_xtSipMsgParser_FS_AddrSpec(g, &v->mAddrSpec, in, "mAddrSpec") != 0 ||
      apGenTrcClose(g, indent) != 0) {
    return apGenFail(g, "NameAddr");
  }
  return 0;
}

xui16 _xtSipMsgParser_FS_UriAddr(ApGlb* g, const FS_UriAddr* v, xui16 indent, const char* label) {
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, "UriAddr");
  xui16 in = sIn(indent);
  xui16 rc = apGenChoiceOut(
      g, v->choice, "UriAddr",
      [&] { return _xtSipMsgParser_FS_NameAddr(g, &v->u.mNameAddr, in, "mNameAddr"); },
      [&]() -> xui16 {
        // The NP address spec is written inline. Its block opens at in and its content sits at at,
        // two columns deeper, and its failures report "AddrSpecNP" before the outer "UriAddr"
        // check.
        const FS_AddrSpecNP& a = v->u.mAddrSpecNP;
        if (apGenTrcOpen(g, in, "mAddrSpecNP") != 0) return apGenFail(g, "AddrSpecNP");
        xui16 at = sIn(in);
        xui16 r = apGenChoiceOut(
            g, a.choice, "AddrSpecNP",
            [&] { return _xtSipMsgParser_FS_SipUriNP(g, &a.u.mKnownNP, at, "mKnownNP"); },
            [&] { return _xtSipMsgParser_FS_AbsUriNP(g, &a.u.mUnknownNP, at, "mUnknownNP"); });
        if (r != 0) return 1;
        if (apGenTrcClose(g, in) != 0) return apGenFail(g, "AddrSpecNP");
        return 0;
      });
  if (rc != 0) return 1;
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, "UriAddr");
  return 0;
}
