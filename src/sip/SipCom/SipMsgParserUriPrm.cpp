// URI parameters, URI headers and absolute URIs (decoders).
//
// Eleven parameters are known by name (any letter case); a known name whose
// value does not match falls to the other-parameter form ("ttl=x" is the
// other parameter "ttl"). Fixed values match as prefixes: "transport=udpx"
// stores udp and leaves "x", which then fails the URI. "lr", "orig" and
// "comp=sigcomp" are flags only when the text ends or a blank, ";", ">" or
// "?" follows. An escape ("%" and two hexadecimal digits) counts as one
// character and is stored as written.
#include <cstring>

#include "SipMsgParser.h"
#include "SipMsgParserRule.h"

namespace {

// Neither class holds ";" or "=", so a name run stops at "=". Parameters accept "&" and stop at
// "?", while header parts accept "?" and stop at "&". A header value therefore ends at the next
// "&" and a parameter at the next ";" or "?".
constexpr ApGenCls kParamChar = apGenClsMake("[]/:&+$-_.!~*'()", true, true);
constexpr ApGenCls kHdrChar = apGenClsMake("[]/?:+$-_.!~*'()", true, true);
// kUric and the classes built from it serve the absolute-URI rules; each derived class is the same
// set with the listed characters removed.
constexpr ApGenCls kUric = apGenClsMake(";/?:@&=+$,-_.!~*'()", true, true);
constexpr ApGenCls kUricNoSlash = apGenClsLess(kUric, "/");
// Without ",", ";" and "?", runs of this class, and of kSegCharNP below, stop in front of those
// characters, which stay in the input for whatever follows the URI.
constexpr ApGenCls kUricNP = apGenClsLess(kUric, ",;?");
constexpr ApGenCls kUricNPFirst = apGenClsLess(kUricNP, "/");
constexpr ApGenCls kSegChar = apGenClsMake(":@&=+$,;-_.!~*'()", true, true);
constexpr ApGenCls kSegCharNP = apGenClsLess(kSegChar, ",;");

// The c >= 0 test keeps the negative end-of-text result of apGenPeek from indexing the table.
inline bool sIsHex(int c) { return c >= 0 && _tokSipMsgParser_HEXDIG.m[c] != 0; }

// One character of class cls, or an escape; consumed.
inline xui16 sEscChar(ApGlb* g, const ApGenCls& cls) {
  int c = apGenPeek(g);
  // Nothing is consumed on any failure, so a run can stop at the first non-matching character
  // without backing up.
  if (c < 0) return 1;
  if (c == '%') {
    // apGenPeek past the end gives a negative value, which sIsHex rejects, so a cut-off "%4" at
    // the end of the text fails without moving.
    if (!sIsHex(apGenPeek(g, 1)) || !sIsHex(apGenPeek(g, 2))) return 1;
    // The escape moves three bytes but counts as one step toward max; the bytes are kept as
    // written, not decoded.
    g->mInPtr += 3;
    return 0;
  }
  if (cls.m[c] == 0) return 1;
  ++g->mInPtr;
  return 0;
}

// Up to max characters (0: no limit); returns how many.
xui32 sEscRun(ApGlb* g, const ApGenCls& cls, xui32 max) {
  xui32 n = 0;
  while ((max == 0 || n < max) && sEscChar(g, cls) == 0) ++n;
  return n;
}

// 1 to 9999 characters of cls copied into *cell.
xui16 sEscText(ApGlb* g, const ApGenCls& cls, char** cell) {
  const uint8_t* s = g->mInPtr;
  // An empty run fails here before anything is copied, and the pointer has not moved since
  // sEscChar consumed nothing.
  if (sEscRun(g, cls, AP_GEN_MAX_RPT) == 0) return 1;
  // The copy runs from s up to the current input pointer, so escapes are stored undecoded.
  return sipMsgParserTakeText(g, s, cell);
}

// The end of a flag parameter: the end of the text, a blank, ";", ">", "?".
inline bool sFlagEnd(int c) { return c < 0 || c == ' ' || c == ';' || c == '>' || c == '?'; }

// A name literal (with its "=" where it has one), any letter case.
inline bool sName(ApGlb* g, const char* lit) {
  return apGenLit(g, lit, static_cast<xui32>(strlen(lit)), uTrue) == 0;
}

xui16 sFlag(ApGlb* g, const char* lit, xui16 choice, FS_UriPrm* v) {
  // The character after the name is only peeked, so the terminator stays for the list separator or
  // the enclosing URI. sFlag does not put the pointer back on failure, so each caller runs it
  // inside apGenRule.
  if (!sName(g, lit) || !sFlagEnd(apGenPeek(g))) return 1;
  v->choice = choice;
  return 0;
}

// The other parameter: name [= value].
xui16 sOtherPrm(ApGlb* g, FS_OtherPrm* v) {
  // Cleared first so that the value bit is set only by this parse.
  v->bit_mask = 0;
  if (sEscText(g, kParamChar, &v->mPname) != 0) return 1;
  if (apGenPeek(g) == '=') {
    uint8_t* eq = g->mInPtr;
    ++g->mInPtr;
    if (sEscText(g, kParamChar, &v->mPvalue) == 0) {
      v->bit_mask |= FS_OtherPrm_mPvalue_present;
    } else {
      // An empty or failed value, as in "foo=", moves the pointer back to the "=", so the
      // parameter keeps only its name and the caller sees the "=".
      g->mInPtr = eq;
    }
  }
  return 0;
}

// "/" and one path segment, as a list element.
template <typename Node>
xui16 sSegment(ApGlb* g, Node**& tail, const ApGenCls& cls) {
  // Each call matches "/" and one non-empty segment and appends a node at tail; the caller's tail
  // reference is what the next call extends.
  return apGenListAddAfter(
      g, tail, [g] { return apGenChar(g, '/'); },
      [&](char** cell) { return sEscText(g, cls, cell); });
}

// The first byte of an authority and the rest of class rest, as octets.
xui16 sAuthority(ApGlb* g, FS_Authority* v, const ApGenCls& rest) {
  int c = apGenPeek(g);
  // Rejects the end of the text, non-ASCII bytes, blank, tab, LF and CR; any other byte may open
  // the authority, and the rest after it may be empty.
  if (c < 0 || c > 0x7F || c == '\t' || c == '\n' || c == '\r' || c == ' ') return 1;
  uint8_t* s = g->mInPtr;
  ++g->mInPtr;
  // The rest has no minimum; apGenRun just stops at the first byte outside rest.
  apGenRun(g, rest.m);
  if (apGenCopyOctets(g, &v->length, &v->value, s, static_cast<xui32>(g->mInPtr - s)) != 0) {
    // On a failed copy the pointer returns to the authority's first byte, so nothing of it stays
    // consumed.
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

// Scheme ":" (a letter, then letters, digits, "+", "-", "."), copied.
xui16 sScheme(ApGlb* g, char** cell) {
  int c = apGenPeek(g);
  // A scheme must open with an ASCII letter; anything else fails without consuming.
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 1;
  uint8_t* s = g->mInPtr;
  ++g->mInPtr;
  apGenRun(g, _tokSipMsgParser_Scheme_P_2.m);
  // e marks the end of the name before ":", so "sip:" copies "sip" and leaves the pointer after
  // the colon.
  uint8_t* e = g->mInPtr;
  if (apGenChar(g, ':') != 0 || apGenCopyText(g, cell, s, static_cast<xui32>(e - s)) != 0) {
    // Without the ":" the whole name is given back, leaving the input as it was before the call.
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

// A first character of `first`, then characters of `rest` (not counted),
// copied into *cell.
xui16 sOpaque(ApGlb* g, const ApGenCls& first, const ApGenCls& rest, char** cell) {
  const uint8_t* s = g->mInPtr;
  // Only the first character is required; the rest may be empty and has no length limit.
  if (sEscChar(g, first) != 0) return 1;
  sEscRun(g, rest, 0);
  return sipMsgParserTakeText(g, s, cell);
}

}  // namespace

// ---------------------------------------------------------------------------
// Single characters.

xui16 _xdSipMsgParser_FS_PrmStr_P_1(ApGlb* g) { return sEscChar(g, kParamChar); }
// Each of these takes one character of its class or one escape, as a single step of a longer rule.
xui16 _xdSipMsgParser_FS_HdrStr_P_1(ApGlb* g) { return sEscChar(g, kHdrChar); }
xui16 _xdSipMsgParser_FS_Segment_P_1(ApGlb* g) { return sEscChar(g, kSegChar); }
xui16 _xdSipMsgParser_FS_SegmentNP_P_1(ApGlb* g) { return sEscChar(g, kSegCharNP); }
xui16 _xdSipMsgParser_FS_Uric(ApGlb* g) { return sEscChar(g, kUric); }
xui16 _xdSipMsgParser_FS_UricNP(ApGlb* g) { return sEscChar(g, kUricNP); }

// ---------------------------------------------------------------------------
// URI parameters.

xui16 _xdSipMsgParser_FS_SigcompIdPrm(ApGlb* g, FS_SigcompIdPrm* v) {
  return apGenRule(g, [&]() -> xui16 {
    const uint8_t* s = g->mInPtr;
    // The literal is matched with case (uFalse), unlike the parameter names. s is taken before it,
    // so the stored text runs from "urn:uuid=" through the closing quote.
    if (apGenLit(g, "urn:uuid=", 9, uFalse) != 0 || apGenChar(g, '"') != 0) return 1;
    // The run between the quotes may be empty; only the two quotes are required.
    apGenRun(g, _tokSipMsgParser_UUID_P_3.m);
    if (apGenChar(g, '"') != 0) return 1;
    return sipMsgParserTakeText(g, s, &v->mUUID);
  });
}

// known tries one form, name then value, inside its own apGenRule. v->choice is written only when
// both match, so a failed form leaves the choice to the next attempt or to the other-parameter
// form.
xui16 _xdSipMsgParser_FS_UriPrm_1(ApGlb* g, FS_UriPrm* v) {
  // Each known form: its name, then its value; a name that matched with a
  // value that does not is no known parameter.
  auto known = [&](const char* name, xui16 choice, auto&& value) {
    return apGenRule(g, [&]() -> xui16 {
      if (!sName(g, name) || value() != 0) return 1;
      v->choice = choice;
      return 0;
    });
  };
  if (known("transport=", FS_UriPrm_mTrspPrm_chosen, [&] {
        FS_Trsp* t = &v->u.mTrspPrm;
        // apGenDecWordOrText fills either mBasicTrsp or mOtherTrsp and records which in t->choice;
        // the dumper treats choice 2 as the text form.
        return apGenDecWordOrText(g, g_sipWordsTrsp, _tokSipMsgParser_Token_P_1.m, &t->choice,
                                  &t->u.mBasicTrsp, &t->u.mOtherTrsp);
      }) == 0) {
    return 0;
  }
  if (known("user=", FS_UriPrm_mUserPrm_chosen, [&] {
        FS_UserPrm* u = &v->u.mUserPrm;
        return apGenDecWordOrText(g, g_sipWordsUser, _tokSipMsgParser_Token_P_1.m, &u->choice,
                                  &u->u.mBasicUserPrm, &u->u.mOtherUserPrm);
      }) == 0) {
    return 0;
  }
  if (known("method=", FS_UriPrm_mMethodPrm_chosen,
            [&] { return sipMsgParserMethodOrToken(g, &v->u.mMethodPrm); }) == 0) {
    return 0;
  }
  if (known("ttl=", FS_UriPrm_mTtlPrm_chosen, [&]() -> xui16 {
        const uint8_t* s = g->mInPtr;
        // At most three digits are read: "ttl=1234" stores 123 and leaves "4" in the input. No
        // digits at all fails the ttl form.
        xui32 n = apGenRun(g, _tokSipMsgParser_DIGIT.m, 3);
        return n == 0 ? 1 : apGenDecU32(g, s, n, &v->u.mTtlPrm);
      }) == 0) {
    return 0;
  }
  if (known("maddr=", FS_UriPrm_mMaddrPrm_chosen,
            [&] { return sipMsgParserHost(g, &v->u.mMaddrPrm); }) == 0) {
    return 0;
  }
  // The flags come after the value forms; "lr" and "orig" carry no value and set only the choice.
  if (apGenRule(g, [&] { return sFlag(g, "lr", FS_UriPrm_mLrPrm_chosen, v); }) == 0) return 0;
  if (apGenRule(g, [&] { return sFlag(g, "orig", FS_UriPrm_mOrigPrm_chosen, v); }) == 0) return 0;
  if (known("phone-context=", FS_UriPrm_mPhonePrm_chosen, [&] {
        return sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, &v->u.mPhonePrm.mPhoneContext);
      }) == 0) {
    return 0;
  }
  // "comp=sigcomp" is one literal, so "comp=other" matches no form here and becomes the other
  // parameter "comp" with value "other".
  if (apGenRule(g, [&] { return sFlag(g, "comp=sigcomp", FS_UriPrm_mSigcompPrm_chosen, v); }) ==
      0) {
    return 0;
  }
  if (known("sigcomp-id=", FS_UriPrm_mSigcompIdPrm_chosen,
            [&] { return _xdSipMsgParser_FS_SigcompIdPrm(g, &v->u.mSigcompIdPrm); }) == 0) {
    return 0;
  }
  // The last form's result is the function's result: 1 means no known parameter matched.
  return known("iotl=", FS_UriPrm_mIotlPrm_chosen, [&] {
    return sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, &v->u.mIotlPrm.mIotl);
  });
}

xui16 _xdSipMsgParser_FS_UriPrms_P_1(ApGlb* g, FS_UriPrms*& tail) {
  // Each element is ";" and then a known parameter or, failing that, the other-parameter form; the
  // element fails only when both fail.
  return apGenListAddAfter(
      g, tail, [g] { return apGenChar(g, ';'); },
      [g](FS_UriPrm* v) -> xui16 {
        if (_xdSipMsgParser_FS_UriPrm_1(g, v) == 0) return 0;
        if (sOtherPrm(g, &v->u.mOtherPrm) != 0) return 1;
        v->choice = FS_UriPrm_mOtherPrm_chosen;
        return 0;
      });
}

// ---------------------------------------------------------------------------
// URI headers.

xui16 _xdSipMsgParser_FS_Hdr(ApGlb* g, FS_Hdr* v) {
  return apGenRule(g, [&]() -> xui16 {
    // Cleared first so the value bit reflects only this header.
    v->bit_mask = 0;
    const uint8_t* name = g->mInPtr;
    xui32 nameLen = sEscRun(g, kHdrChar, AP_GEN_MAX_RPT);
    // A header needs a non-empty name and an "=", but the value may be empty: "a=" gives a header
    // with no mHvalue.
    if (nameLen == 0) return 1;
    const uint8_t* nameEnd = g->mInPtr;
    if (apGenChar(g, '=') != 0) return 1;
    const uint8_t* val = g->mInPtr;
    sEscRun(g, kHdrChar, AP_GEN_MAX_RPT);
    xui32 valLen = static_cast<xui32>(g->mInPtr - val);
    // Nothing is copied until the name, "=" and value have all been read, so a header that fails
    // at "=" leaves no copied text behind.
    if (apGenCopyText(g, &v->mHname, name, static_cast<xui32>(nameEnd - name)) != 0) return 1;
    if (valLen > 0) {
      if (apGenCopyText(g, &v->mHvalue, val, valLen) != 0) return 1;
      v->bit_mask |= FS_Hdr_mHvalue_present;
    }
    return 0;
  });
}

xui16 _xdSipMsgParser_FS_Hdrs(ApGlb* g, FS_Hdrs* head) {
  FS_Hdrs* tail = head;
  auto hdr = [g](FS_Hdr* v) { return _xdSipMsgParser_FS_Hdr(g, v); };
  xui16 rc = apGenRule(g, [&]() -> xui16 {
    // The first header must follow "?"; a missing "?" or an invalid first header fails the whole
    // list.
    if (apGenChar(g, '?') != 0) return 1;
    return apGenListAdd(g, tail, hdr);
  });
  if (rc != 0) return 1;
  // Each further header needs a leading "&", and their count is not checked. "?a=1" alone is a
  // complete list, and "?a=1&b=2" gives two nodes.
  apGenRepeatAll(g, [&] {
    return apGenListAddAfter(g, tail, [g] { return apGenChar(g, '&'); }, hdr);
  });
  return 0;
}

// ---------------------------------------------------------------------------
// Absolute URIs.

xui16 _xdSipMsgParser_FS_HierPart(ApGlb* g, FS_HierPart* v) {
  // Example: after the scheme of "x:/a/b?q", this yields choice 2 with segments "a" and "b" and
  // query "q", since kSegChar lacks "/" and "?".
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    // "//" selects the network path (choice 1), whose authority is required and whose path is
    // optional; otherwise one or more "/" segments are required (choice 2).
    if (apGenLit(g, "//", 2, uFalse) == 0) {
      FS_NetPath* np = &v->u.mNetPath;
      np->bit_mask = 0;
      if (sAuthority(g, &np->mAuthority, _tokSipMsgParser_Authority_P_2) != 0) return 1;
      np->mAbsPath = nullptr;
      FS_AbsPath* tail = &np->mAbsPath;
      // The present bit is set only when at least one segment was added, so an authority with no
      // path leaves mAbsPath null and the bit clear.
      if (apGenRepeatAll(g, [&] { return sSegment(g, tail, kSegChar); }) > 0) {
        np->bit_mask |= FS_NetPath_mAbsPath_present;
      }
      v->choice = 1;
    } else {
      v->u.mAbsPathNoSlash = nullptr;
      FS_AbsPathNoSlash* tail = &v->u.mAbsPathNoSlash;
      // When called from _xdSipMsgParser_FS_AbsUri, this branch starts at a single "/", because
      // "/" was peeked and "//" did not match.
      if (apGenRepeatAll(g, [&] { return sSegment(g, tail, kSegChar); }) == 0) return 1;
      v->choice = 2;
    }
    // A "?" followed by at least one URI character becomes mQuery; kUric includes "?", so "?a?b"
    // stores "a?b".
    if (apGenPeek(g) == '?') {
      uint8_t* q = g->mInPtr;
      ++g->mInPtr;
      const uint8_t* s = g->mInPtr;
      if (sEscRun(g, kUric, AP_GEN_MAX_RPT) > 0 && sipMsgParserTakeText(g, s, &v->mQuery) == 0) {
        v->bit_mask |= FS_HierPart_mQuery_present;
      } else {
        // An empty query or a failed copy restores the pointer to the "?", leaving it unconsumed.
        g->mInPtr = q;
      }
    }
    return 0;
  });
}

xui16 _xdSipMsgParser_FS_AbsUri(ApGlb* g, FS_AbsUri* v) {
  return apGenRule(g, [&]() -> xui16 {
    if (sScheme(g, &v->mScheme) != 0) return 1;
    // A "/" right after the scheme selects the hierarchical form; any other character must open an
    // opaque part, whose first character comes from kUricNoSlash.
    if (apGenPeek(g) == '/') {
      if (_xdSipMsgParser_FS_HierPart(g, &v->u.mHierPart) != 0) return 1;
      v->choice = 1;
      return 0;
    }
    if (sOpaque(g, kUricNoSlash, kUric, &v->u.mOpaquePart) != 0) return 1;
    v->choice = 2;
    return 0;
  });
}

xui16 _xdSipMsgParser_FS_AbsPathNP(ApGlb* g, FS_AbsPathNP* head) {
  *head = nullptr;
  // The head is cleared first, so a path with no segments leaves a null list, which the NP dumper
  // reads as "no path".
  FS_AbsPathNP* tail = head;
  // Returns 1 when no segment was added.
  return apGenRepeatAll(g, [&] { return sSegment(g, tail, kSegCharNP); }) > 0 ? 0 : 1;
}

xui16 _xdSipMsgParser_FS_AbsUriNP(ApGlb* g, FS_AbsUriNP* v) {
  return apGenRule(g, [&]() -> xui16 {
    if (sScheme(g, &v->mScheme) != 0) return 1;
    if (apGenPeek(g) == '/') {
      FS_HierPartNP* h = &v->u.mHierPartNP;
      if (apGenLit(g, "//", 2, uFalse) == 0) {
        FS_NetPathNP* np = &h->u.mNetPathNP;
        if (sAuthority(g, &np->mAuthorityNP, _tokSipMsgParser_AuthorityNP_P_2) != 0) return 1;
        (void)_xdSipMsgParser_FS_AbsPathNP(g, &np->mAbsPathNP);
        h->choice = 1;
      } else {
        if (_xdSipMsgParser_FS_AbsPathNP(g, &h->u.mAbsPathNP) != 0) return 1;
        h->choice = 2;
      }
      v->choice = 1;
      return 0;
    }
    // The opaque part uses the NP classes, so it cannot start with "/" and stops before ",", ";"
    // and "?".
    if (sOpaque(g, kUricNPFirst, kUricNP, &v->u.mOpaquePartNP) != 0) return 1;
    v->choice = 2;
    return 0;
  });
}
