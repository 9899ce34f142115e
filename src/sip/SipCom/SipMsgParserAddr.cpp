// PDUs 2, 4, 5 and 6: From/To (FS_FromTo), Contact (FS_ContactValue),
// Route (FS_RouteValue) and Record-Route (FS_RecRouteValue). Each value is
// an address (FS_UriAddr: a name-addr, else an addr-spec without URI
// parameters, so that a ";" after a bare address starts the header
// parameters) followed by up to 9999 ";" parameters; Contact may instead be
// "*". Each PDU must use its whole input.
//
// Every parameter element takes SEMI, then its list node, then tries its
// alternatives from the first byte after the SEMI: the tag form (From/To),
// the q and expires forms (Contact), and else the generic parameter. The
// specific forms do not require the name to end where they stop, so "tagx=1"
// and "q=2" fall back to generic parameters.
//
// Texts are written as stored, without white space and without escaping; q
// is written with "%g".
#include "SipMsgParser.h"
#include "SipMsgParserAddrRule.h"

namespace {

// One ";" element appended at *tail: SEMI, the node, then elem(&value).
template <typename Node, typename Elem>
xui16 sElem(ApGlb* g, Node**& tail, Elem&& elem) {
  // The tail is passed by reference, so one tail variable in sPrmList carries over from one
  // repetition to the next and each element is appended after the previous one.
  return apGenListAddAfter(
      g, tail, [g] { return apGenSwsChar(g, ';'); }, elem);
}

// The element rule repeated from an empty list; true when at least one
// element was stored.
template <typename Node, typename One>
bool sPrmList(ApGlb* g, Node** head, One&& one) {
  *head = nullptr;
  // The head is cleared before the first try, so a value without ";" parameters leaves a null
  // list. The caller then leaves the present bit unset.
  Node** tail = head;
  // Any element count above zero means success. For example, ";lr;x=1" stores two nodes and
  // returns true.
  return apGenRepeat(g, [&] { return one(tail); }) > 0;
}

// "tag" EQUAL token.
xui16 sTag(ApGlb* g, FS_FromToPrm* v) {
  // The || chain turns the first failing step into 1 and skips the rest. In "tagx=1" the "=" check
  // fails at "x", so the choice moves on to the generic parameter.
  return apGenRule(g, [&]() -> xui16 {
    return apGenLit(g, "tag", 3, uTrue) != 0 || apGenSwsChar(g, '=') != 0 ||
           sipMsgParserToken(g, &v->u.mTag) != 0;
  });
}

// q value: "0" ["." 0*3DIGIT] / "1" ["." 0*3"0"].
bool sQValue(ApGlb* g) {
  // Only "0" or "1" can start a q value; anything else fails without moving the cursor.
  int c = apGenPeek(g);
  if (c != '0' && c != '1') return false;
  ++g->mInPtr;
  if (apGenPeek(g) == '.') {
    ++g->mInPtr;
    // Up to three bytes are taken after the dot: digits after "0.", only zeros after "1.". No
    // digits at all is allowed, so "1." matches. Bytes beyond the limit, such as the "4" of
    // "0.1234", stay at the cursor for the caller.
    apGenRun(g, c == '0' ? _tokSipMsgParser_DIGIT.m : _tokSipMsgParser_CpQ_P_13.m, 3);
  }
  return true;
}

// "<indent>label {", the generic parameter, "<indent>}".
xui16 sTrcGenPrmBlock(ApGlb* g, xui16 indent, const char* label, const FS_GenPrm* p) {
  // A failed open or close appends "GenPrm". A failed inner dump returns 1 without a name, because
  // _xtSipMsgParser_FS_GenPrm already appends "GenPrm ".
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, "GenPrm");
  if (_xtSipMsgParser_FS_GenPrm(g, p, static_cast<xui16>(indent + 2)) != 0) return 1;
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, "GenPrm");
  return 0;
}

// Route and Record-Route share their shape.
template <typename V>
xui16 sDecRoute(ApGlb* g, V* v) {
  return apGenRule(g, [&]() -> xui16 {
    // The mask is cleared first, so a decoded value never keeps a present bit from an earlier use
    // of the buffer.
    v->bit_mask = 0;
    if (sipMsgParserUriAddr(g, &v->mUriAddr) != 0) return 1;
    // Route values use the plain generic element, with no tag, q or expires forms. Bit 0x80 marks
    // the parameter list as present.
    if (sPrmList(g, &v->mPrmList,
                 [g](FS_GenPrmList_**& t) { return _xdSipMsgParser_FS_GenPrmList_P_1(g, t); })) {
      v->bit_mask |= 0x80;
    }
    return 0;
  });
}

template <typename V>
xui16 sEncRoute(ApGlb* g, const V* v, const char* pdu) {
  // The list is written only when bit 0x80 is set, so a null mPrmList with the bit clear gives
  // just the address.
  if (_xeSipMsgParser_FS_UriAddr(g, &v->mUriAddr) != 0) return apGenFail(g, pdu);
  if ((v->bit_mask & 0x80) != 0 && _xeSipMsgParser_FS_GenPrmList(g, v->mPrmList) != 0) {
    return apGenFail(g, pdu);
  }
  return apGenEncEnd(g);
}

template <typename V>
xui16 sTrcRoute(ApGlb* g, const V* v, const char* pdu) {
  // Children are dumped at indent 2. Any failure after the head appends the PDU name once.
  if (apGenTrcHead(g, uFalse, pdu) != 0) return 1;
  if (_xtSipMsgParser_FS_UriAddr(g, &v->mUriAddr, 2, "mUriAddr") != 0 ||
      ((v->bit_mask & 0x80) != 0 && _xtSipMsgParser_FS_GenPrmList(g, v->mPrmList, 2) != 0) ||
      apGenTrcEnd(g) != 0) {
    return apGenFail(g, pdu);
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Element rules.

xui16 _xdSipMsgParser_FS_FromToPrmList_P_1(ApGlb* g, FS_FromToPrmList_**& tail) {
  // apGenChoice stores the matching alternative in v->choice, and the tag form is tried first.
  // "tag=abc" fills mTag; "x=1" fills mExt.
  return sElem(g, tail, [g](FS_FromToPrm* v) {
    return apGenChoice(
        g, &v->choice, [&] { return sTag(g, v); },
        [&] { return _xdSipMsgParser_FS_GenPrm(g, &v->u.mExt); });
  });
}

xui16 _xdSipMsgParser_FS_GenPrmList_P_1(ApGlb* g, FS_GenPrmList_**& tail) {
  // Each element of this list takes only the generic parameter rule.
  return sElem(g, tail, [g](FS_GenPrm* v) { return _xdSipMsgParser_FS_GenPrm(g, v); });
}

xui16 _xdSipMsgParser_FS_ContactPrms_1(ApGlb* g, FS_ContactPrms* v) {
  int c = apGenPeek(g);
  // The q branch skips the "q" without checking the rest of a name. "qq=1" fails at the "=" check,
  // and the caller falls back to a generic parameter.
  if (c == 'q' || c == 'Q') {
    return apGenRule(g, [&]() -> xui16 {
      ++g->mInPtr;
      if (apGenSwsChar(g, '=') != 0) return 1;
      // s marks where the number starts, so the float conversion sees exactly the span that
      // sQValue took. For "q=0.7" the span is "0.7", length 3, giving 0.7f.
      const uint8_t* s = g->mInPtr;
      float q = 0;
      if (!sQValue(g) || apGenDecFloat(g, s, static_cast<xui32>(g->mInPtr - s), &q) != 0) {
        return 1;
      }
      // The union is written only after a successful conversion, through the local q.
      v->u.mCpQ = q;
      v->choice = FS_ContactPrms_mCpQ_chosen;
      return 0;
    });
  }
  if (c == 'e' || c == 'E') {
    return apGenRule(g, [&]() -> xui16 {
      if (apGenLit(g, "expires", 7, uTrue) != 0 || apGenSwsChar(g, '=') != 0) return 1;
      const uint8_t* d = g->mInPtr;
      // The digit run has no length limit. "expires=" with no digits gives n == 0 and fails, so
      // the caller falls back to a generic parameter.
      xui32 n = apGenRun(g, _tokSipMsgParser_DIGIT.m);
      if (n == 0 || apGenDecU32(g, d, n, &v->u.mCpExpires) != 0) return 1;
      v->choice = FS_ContactPrms_mCpExpires_chosen;
      return 0;
    });
  }
  // Any other first byte fails here, and the caller falls back to the generic parameter.
  return 1;
}

xui16 _xdSipMsgParser_FS_ContactPrmsList_P_1(ApGlb* g, FS_ContactPrmsList_**& tail) {
  return sElem(g, tail, [g](FS_ContactPrms* v) -> xui16 {
    // When the q or expires form matched, it has already set the choice. Otherwise the generic
    // parameter is read, and its choice is set here, because _xdSipMsgParser_FS_GenPrm does not
    // touch v->choice.
    if (apGenOpt(g, [&] { return _xdSipMsgParser_FS_ContactPrms_1(g, v); })) return 0;
    if (_xdSipMsgParser_FS_GenPrm(g, &v->u.mGenPrm) != 0) return 1;
    v->choice = FS_ContactPrms_mGenPrm_chosen;
    return 0;
  });
}

// ---------------------------------------------------------------------------
// Writers shared by the PDUs.

xui16 _xeSipMsgParser_FS_GenPrmList(ApGlb* g, const FS_GenPrmList_* head) {
  return apGenEncList(
      g, head, "genPrmList", "GenPrmList", [g](const FS_GenPrmList_* n, xui32) -> xui16 {
        // Each element, the first included, is preceded by ";" cut directly after the address, as
        // in "<sip:a>;lr;x=1". The element index is not used.
        return sipCut(g, sipCut_Semi) != 0 || _xeSipMsgParser_FS_GenPrm(g, &n->value) != 0;
      });
}

xui16 _xtSipMsgParser_FS_GenPrmList(ApGlb* g, const FS_GenPrmList_* head, xui16 indent) {
  return apGenTrcList(g, indent, "mPrmList", head, "genPrmList", "GenPrmList",
                      [g](const FS_GenPrmList_* n, xui16 in) {
                        // apGenTrcList passes the indent for the elements, so each parameter gets
                        // its own "mGenPrm" block there.
                        return sTrcGenPrmBlock(g, in, "mGenPrm", &n->value);
                      });
}

xui16 _xeSipMsgParser_FS_ContactPrms(ApGlb* g, const FS_ContactPrms* v) {
  // The writers are listed in the order q, expires, generic parameter, the same order as the
  // decoder's forms. The q text need not match the input: "q=0.500" decodes to 0.5 and is written
  // back as "q=0.5".
  return apGenChoiceOut(
      g, v->choice, "ContactPrms",
      [&]() -> xui16 {
        return apGenEncStr(g, "q=") != 0 || apGenEncFloat(g, static_cast<double>(v->u.mCpQ)) != 0;
      },
      [&]() -> xui16 {
        return apGenEncStr(g, "expires=") != 0 || apGenEncUInt(g, v->u.mCpExpires) != 0;
      },
      [&] { return _xeSipMsgParser_FS_GenPrm(g, &v->u.mGenPrm); });
}

xui16 _xtSipMsgParser_FS_ContactPrms(ApGlb* g, const FS_ContactPrms* v, xui16 indent) {
  // The dump follows the same alternatives as the encoder and prints q as a float and expires as
  // an unsigned number.
  return sipMsgParserTrcBlock(g, indent, "mContactPrms", "ContactPrms", [&](xui16 in) {
    return apGenChoicePick(
        g, v->choice, "ContactPrms",
        [&] { return apGenTrcFloat(g, in, "mCpQ", static_cast<double>(v->u.mCpQ)); },
        [&] { return apGenTrcUInt(g, in, "mCpExpires", v->u.mCpExpires); },
        [&] { return sTrcGenPrmBlock(g, in, "mGenPrm", &v->u.mGenPrm); });
  });
}

xui16 _xtSipMsgParser_FS_FromToPrm(ApGlb* g, const FS_FromToPrm* v, xui16 indent) {
  return sipMsgParserTrcBlock(g, indent, "mFromToPrm", "FromToPrm", [&](xui16 in) {
    // A tag is printed as plain text under "mTag", and a generic parameter as an "mExt" block.
    return apGenChoicePick(
        g, v->choice, "FromToPrm", [&] { return apGenTrcText(g, in, "mTag", v->u.mTag); },
        [&] { return sTrcGenPrmBlock(g, in, "mExt", &v->u.mExt); });
  });
}

// ---------------------------------------------------------------------------
// PDU 2.

xui16 _xdpSipMsgParser_FS_FromTo(ApGlb* g) {
  FS_FromTo* v = reinterpret_cast<FS_FromTo*>(g->mDecMsg);
  // From/To follows the shape of sDecRoute but uses the element with the tag form, so its own
  // present constant marks the list.
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    if (sipMsgParserUriAddr(g, &v->mUriAddr) != 0) return 1;
    if (sPrmList(g, &v->mFromToPrmList, [g](FS_FromToPrmList_**& t) {
          return _xdSipMsgParser_FS_FromToPrmList_P_1(g, t);
        })) {
      v->bit_mask |= FS_FromTo_mFromToPrmList_present;
    }
    return 0;
  });
}

xui16 _xepSipMsgParser_FS_FromTo(ApGlb* g) {
  const FS_FromTo* v = reinterpret_cast<const FS_FromTo*>(g->mInMsg);
  if (_xeSipMsgParser_FS_UriAddr(g, &v->mUriAddr) != 0) return apGenFail(g, "FromTo");
  // The tag is written as stored after "tag=", with no escaping or check of its characters.
  if ((v->bit_mask & FS_FromTo_mFromToPrmList_present) &&
      apGenEncList(g, v->mFromToPrmList, "fromToPrmList", "FromToPrmList",
                   [g](const FS_FromToPrmList_* n, xui32) -> xui16 {
                     if (sipCut(g, sipCut_Semi) != 0) return 1;
                     const FS_FromToPrm& p = n->value;
                     return apGenChoiceOut(
                         g, p.choice, "FromToPrm",
                         [&]() -> xui16 {
                           return apGenEncStr(g, "tag=") != 0 || apGenEncStr(g, p.u.mTag) != 0;
                         },
                         [&] { return _xeSipMsgParser_FS_GenPrm(g, &p.u.mExt); });
                   }) != 0) {
    return apGenFail(g, "FromTo");
  }
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_FromTo(ApGlb* g) {
  const FS_FromTo* v = reinterpret_cast<const FS_FromTo*>(g->mInMsg);
  // The layout is the same as for Route: a head, then the address and the optional list at indent
  // 2.
  if (apGenTrcHead(g, uFalse, "FromTo") != 0) return 1;
  if (_xtSipMsgParser_FS_UriAddr(g, &v->mUriAddr, 2, "mUriAddr") != 0 ||
      ((v->bit_mask & FS_FromTo_mFromToPrmList_present) &&
       apGenTrcList(g, 2, "mFromToPrmList", v->mFromToPrmList, "fromToPrmList", "FromToPrmList",
                    [g](const FS_FromToPrmList_* n, xui16 in) {
                      return _xtSipMsgParser_FS_FromToPrm(g, &n->value, in);
                    }) != 0) ||
      apGenTrcEnd(g) != 0) {
    return apGenFail(g, "FromTo");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// PDU 4.

xui16 _xdpSipMsgParser_FS_ContactValue(ApGlb* g) {
  FS_ContactValue* v = reinterpret_cast<FS_ContactValue*>(g->mDecMsg);
  // The address alternative is tried first; "*" is reached only when no address matches.
  return apGenChoice(
      g, &v->choice,
      [&]() -> xui16 {
        FS_ContactAddr& a = v->u.mContactAddr;
        a.bit_mask = 0;
        if (sipMsgParserUriAddr(g, &a.mUriAddr) != 0) return 1;
        if (sPrmList(g, &a.mPrmsList, [g](FS_ContactPrmsList_**& t) {
              return _xdSipMsgParser_FS_ContactPrmsList_P_1(g, t);
            })) {
          a.bit_mask |= FS_ContactAddr_mPrmsList_present;
        }
        return 0;
      },
      [&]() -> xui16 {
        // White space is allowed on both sides of the star, so " * " decodes, and the stored value
        // is always '*'.
        apGenSws(g);
        if (apGenChar(g, '*') != 0) return 1;
        apGenSws(g);
        v->u.mSTAR = '*';
        return 0;
      });
}

xui16 _xepSipMsgParser_FS_ContactValue(ApGlb* g) {
  const FS_ContactValue* v = reinterpret_cast<const FS_ContactValue*>(g->mInMsg);
  xui16 rc = apGenChoiceOut(
      g, v->choice, "ContactValue",
      [&]() -> xui16 {
        const FS_ContactAddr& a = v->u.mContactAddr;
        if (_xeSipMsgParser_FS_UriAddr(g, &a.mUriAddr) != 0 ||
            ((a.bit_mask & FS_ContactAddr_mPrmsList_present) &&
             apGenEncList(g, a.mPrmsList, "contactPrmsList", "ContactPrmsList",
                          [g](const FS_ContactPrmsList_* n, xui32) -> xui16 {
                            return sipCut(g, sipCut_Semi) != 0 ||
                                   _xeSipMsgParser_FS_ContactPrms(g, &n->value) != 0;
                          }) != 0)) {
          return apGenFail(g, "ContactAddr");
        }
        return 0;
      },
      [&] { return apGenEncBytes(g, &v->u.mSTAR, 1); });
  if (rc != 0) return 1;
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_ContactValue(ApGlb* g) {
  const FS_ContactValue* v = reinterpret_cast<const FS_ContactValue*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, "ContactValue") != 0) return 1;
  xui16 rc = apGenChoiceOut(
      g, v->choice, "ContactValue",
      [&] {
        const FS_ContactAddr& a = v->u.mContactAddr;
        return sipMsgParserTrcBlock(g, 2, "mContactAddr", "ContactAddr", [&](xui16 in) -> xui16 {
          return _xtSipMsgParser_FS_UriAddr(g, &a.mUriAddr, in, "mUriAddr") != 0 ||
                 ((a.bit_mask & FS_ContactAddr_mPrmsList_present) &&
                  apGenTrcList(g, in, "mPrmsList", a.mPrmsList, "contactPrmsList",
                               "ContactPrmsList", [g](const FS_ContactPrmsList_* n, xui16 pin) {
                                 return _xtSipMsgParser_FS_ContactPrms(g, &n->value, pin);
                               }) != 0);
        });
      },
      [&] {
        // The star is put into a two-byte NUL-terminated buffer because apGenTrcText takes a C
        // string.
        const char star[2] = {v->u.mSTAR, '\0'};
        return apGenTrcText(g, 2, "mSTAR", star);
      });
  if (rc != 0) return 1;
  if (apGenTrcEnd(g) != 0) return apGenFail(g, "ContactValue");
  return 0;
}

// ---------------------------------------------------------------------------
// PDUs 5 and 6.

xui16 _xdpSipMsgParser_FS_RouteValue(ApGlb* g) {
  // Route and Record-Route differ only in their struct type and in the PDU name that appears in
  // the failure trail.
  return sDecRoute(g, reinterpret_cast<FS_RouteValue*>(g->mDecMsg));
}
xui16 _xepSipMsgParser_FS_RouteValue(ApGlb* g) {
  return sEncRoute(g, reinterpret_cast<const FS_RouteValue*>(g->mInMsg), "RouteValue");
}
xui16 _xtpSipMsgParser_FS_RouteValue(ApGlb* g) {
  return sTrcRoute(g, reinterpret_cast<const FS_RouteValue*>(g->mInMsg), "RouteValue");
}
xui16 _xdpSipMsgParser_FS_RecRouteValue(ApGlb* g) {
  return sDecRoute(g, reinterpret_cast<FS_RecRouteValue*>(g->mDecMsg));
}
xui16 _xepSipMsgParser_FS_RecRouteValue(ApGlb* g) {
  return sEncRoute(g, reinterpret_cast<const FS_RecRouteValue*>(g->mInMsg), "RecRouteValue");
}
xui16 _xtpSipMsgParser_FS_RecRouteValue(ApGlb* g) {
  return sTrcRoute(g, reinterpret_cast<const FS_RecRouteValue*>(g->mInMsg), "RecRouteValue");
}
