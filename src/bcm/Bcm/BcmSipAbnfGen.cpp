// Shared value rules of the IMS header grammar: token, quoted string, IPv4
// and IPv6 references, host value and host, generic value, generic
// parameter and parameter list, with their encoders and printers.
//
// Choices are ordered and never re-entered: an IPv4 address that matches is
// kept even when host-name characters follow it (the rest of the value then
// fails), and hex groups of an IPv6 reference are taken greedily, so a
// dotted tail after hex groups ("[::ffff:10.1.1.1]") is not reached.
#include <cstring>

#include "BcmSipAbnfRule.h"

namespace {

inline bool sIsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool sIsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// 1*3DIGIT "." 1*3DIGIT "." 1*3DIGIT "." 1*3DIGIT; false with the cursor
// unchanged. Group values are not range-tested.
bool sIpv4(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  for (int i = 0; i < 4; ++i) {
    if ((i > 0 && apGenChar(g, '.') != 0) || apGenRun(g, _tokBcmSipAbnf_DIGIT.m, 3) == 0) {
      g->mInPtr = s;
      return false;
    }
  }
  return true;
}

// hexseq = 1*4HEXDIG *(":" 1*4HEXDIG): goes on while ":" is followed by a
// hex digit.
bool sHexSeq(ApGlb* g) {
  // Each group has at most 4 hex digits: from "12345" only "1234" is taken, and "5" is left for
  // the caller.
  if (apGenRun(g, _tokBcmSipAbnf_HEXDIG.m, 4) == 0) return false;
  for (;;) {
    uint8_t* s = g->mInPtr;
    // A ":" is kept only when hex digits follow it. In "1::2" the second ":" is not a hex digit,
    // so the cursor goes back before the first ":" and the "::" is left for sIpv6Address.
    if (apGenChar(g, ':') != 0 || apGenRun(g, _tokBcmSipAbnf_HEXDIG.m, 4) == 0) {
      g->mInPtr = s;
      return true;
    }
  }
}

// IPv6address = hexpart [":" IPv4address] with hexpart = hexseq /
// hexseq "::" [hexseq] / "::" [hexseq]; false with the cursor unchanged.
bool sIpv6Address(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  // A leading "::" may stand alone, so "[::]" is accepted with no hex group at all.
  if (apGenLit(g, "::", 2, uFalse) == 0) {
    (void)sHexSeq(g);
  } else {
    if (!sHexSeq(g)) {
      g->mInPtr = s;
      return false;
    }
    // After the hex groups, "::" and a second hexseq are each optional: "1", "1::" and "1::2" all
    // match.
    if (apGenLit(g, "::", 2, uFalse) == 0) (void)sHexSeq(g);
  }
  (void)apGenOpt(g, [&] { return _xdBcmSipAbnf_BCM_Ipv6address_O_2(g); });
  return true;
}

// The host-name form of a value: 1*(alnum / "-") "." 1*(alnum / "-" / ".").
xui16 sHostNameVal(ApGlb* g, BCM_HostVal* v) {
  uint8_t* s = g->mInPtr;
  // "example.com" matches as "example", "." and "com". "localhost" has no "." and fails with the
  // cursor back at s.
  if (apGenRun(g, _tokBcmSipAbnf_HostNameVal_P_1.m) == 0 || apGenChar(g, '.') != 0 ||
      apGenRun(g, _tokBcmSipAbnf_HostNameVal_P_5.m) == 0) {
    g->mInPtr = s;
    return 1;
  }
  // The copy starts at s, so the whole name is kept with its dots; on a refusal bcmAbnfTakeText
  // has already rewound.
  if (bcmAbnfTakeText(g, s, &v->u.mHostNameVal) != 0) return 1;
  v->choice = BCM_HostVal_mHostNameVal_chosen;
  return 0;
}

// "[" IPv6address "]", the text between the brackets into *cell.
xui16 sIpv6Ref(ApGlb* g, char** cell) {
  uint8_t* s = g->mInPtr;
  if (apGenChar(g, '[') != 0) return 1;
  // Only the text between the brackets is kept; sEncIpv6 writes the brackets back when encoding.
  uint8_t* b = g->mInPtr;
  if (!sIpv6Address(g)) {
    g->mInPtr = s;
    return 1;
  }
  uint8_t* e = g->mInPtr;
  // A missing "]" also rewinds before the "[", so the caller sees that no input was taken.
  if (apGenChar(g, ']') != 0 || apGenCopyText(g, cell, b, static_cast<xui32>(e - b), uFalse) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 sEncIpv6(ApGlb* g, const char* text) {
  if (bcmCut(g, bcmCut_LBracket) != 0 || apGenEncStr(g, text) != 0) return 1;
  return bcmCut(g, bcmCut_RBracket);
}

xui16 sEncHostVal(ApGlb* g, const BCM_HostVal& h) {
  // The alternatives follow choice order 1 to 3: IPv4, IPv6 reference, host-name value.
  return apGenChoiceOut(
      g, h.choice, "HostVal", [&] { return apGenEncStr(g, h.u.mIpv4); },
      [&] { return sEncIpv6(g, h.u.mIpv6literal); },
      [&] { return apGenEncStr(g, h.u.mHostNameVal); });
}

xui16 sQStrLength(ApGlb* g, const BCM_QStr& q) {
  // Above BCM_QSTR_MAX, mErrNo and a message are set, so the encoder and printer never read past
  // q.value.
  if (q.length <= BCM_QSTR_MAX) return 0;
  g->mErrNo = apErrNo_Space;
  apGenErr(g, "[QStr length] ");
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding.

xui16 bcmAbnfNameEq(ApGlb* g, const char* name) {
  uint8_t* s = g->mInPtr;
  // LWS may surround "=", as in "+g.3gpp.trf = x". A name without "=" rewinds to s, so the caller
  // can try another name.
  if (apGenLit(g, name, static_cast<xui32>(strlen(name)), uTrue) != 0) return 1;
  if (apGenSwsChar(g, '=') != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 bcmAbnfTakeText(ApGlb* g, const uint8_t* s, char** cell) {
  // The length is mInPtr - s, so s must not lie after the cursor. On success the cursor stays
  // after the text.
  if (apGenCopyText(g, cell, s, static_cast<xui32>(g->mInPtr - s), uFalse) == 0) return 0;
  g->mInPtr = const_cast<uint8_t*>(s);
  return 1;
}

xui16 bcmAbnfToken(ApGlb* g, char** cell) {
  const uint8_t* s = g->mInPtr;
  // A run of zero characters fails, so an empty token is never taken.
  if (apGenRun(g, _tokBcmSipAbnf_Token_P_1.m) == 0) return 1;
  return bcmAbnfTakeText(g, s, cell);
}

xui16 bcmAbnfQStr(ApGlb* g, BCM_QStr* q) {
  uint8_t* s = g->mInPtr;
  const uint8_t* body = nullptr;
  xui32 len = 0;
  if (apGenQStr(g, &body, &len) != 0) return 1;
  // Content longer than BCM_QSTR_MAX is refused with the cursor back before the quote. mErrNo is
  // not set here, so this is not a hard error.
  if (len > BCM_QSTR_MAX) {
    g->mInPtr = s;
    return 1;
  }
  q->length = static_cast<xui16>(len);
  // Only length bytes go into q->value, with no NUL after them; length carries the size.
  if (len > 0) memcpy(q->value, body, len);
  // The LWS after the closing quote is consumed as part of the value.
  apGenSws(g);
  return 0;
}

xui16 _xdBcmSipAbnf_BCM_Ipv6address_O_2(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  if (apGenChar(g, ':') != 0 || !sIpv4(g)) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 _xdBcmSipAbnf_BCM_HostVal_1(ApGlb* g, BCM_HostVal* v) {
  uint8_t* s = g->mInPtr;
  // The first character picks a single alternative: a digit means IPv4 only, and "[" means the
  // IPv6 reference only.
  int c = apGenPeek(g);
  if (sIsDigit(c)) {
    // A failed IPv4 match or a refused copy leaves the cursor at s, so sHostNameVal in
    // _xdBcmSipAbnf_BCM_GenVal_1 can still take "10.0.0".
    if (!sIpv4(g) || bcmAbnfTakeText(g, s, &v->u.mIpv4) != 0) return 1;
    v->choice = BCM_HostVal_mIpv4_chosen;
    return 0;
  }
  if (c != '[' || sIpv6Ref(g, &v->u.mIpv6literal) != 0) return 1;
  v->choice = BCM_HostVal_mIpv6literal_chosen;
  return 0;
}

xui16 _xdBcmSipAbnf_BCM_GenVal_1(ApGlb* g, BCM_GenVal* v) {
  int c = apGenPeek(g);
  // A '"' commits to the quoted string. If that fails, the token fallback cannot start at '"',
  // which is not an RFC 3261 token character.
  if (c == '"') {
    if (bcmAbnfQStr(g, &v->u.mQStr) != 0) return 1;
    v->choice = BCM_GenVal_mQStr_chosen;
    return 0;
  }
  // Any other first character skips both host forms and leaves bcmAbnfGenVal to try a token.
  if (!(c == '-' || c == '[' || sIsDigit(c) || sIsAlpha(c))) return 1;
  if (apGenOpt(g, [&] { return _xdBcmSipAbnf_BCM_HostVal_1(g, &v->u.mHostVal); }) ||
      apGenOpt(g, [&] { return sHostNameVal(g, &v->u.mHostVal); })) {
    v->choice = BCM_GenVal_mHostVal_chosen;
    return 0;
  }
  return 1;
}

xui16 bcmAbnfGenVal(ApGlb* g, BCM_GenVal* v) {
  if (apGenOpt(g, [&] { return _xdBcmSipAbnf_BCM_GenVal_1(g, v); })) return 0;
  // The token is the last alternative, choice 3; if it fails, the whole value fails.
  if (bcmAbnfToken(g, &v->u.mToken) != 0) return 1;
  v->choice = BCM_GenVal_mToken_chosen;
  return 0;
}

xui16 bcmAbnfHost(ApGlb* g, BCM_Host* v) {
  uint8_t* s = g->mInPtr;
  int c = apGenPeek(g);
  // Unlike HostVal_1, a digit whose IPv4 match fails falls through to the host-name run from s, so
  // "10.0.0" becomes mHostName.
  if (sIsDigit(c) && sIpv4(g)) {
    if (bcmAbnfTakeText(g, s, &v->u.mIpv4) != 0) return 1;
    v->choice = BCM_Host_mIpv4_chosen;
    return 0;
  }
  if (c == '[') {
    if (sIpv6Ref(g, &v->u.mIpv6literal) != 0) return 1;
    v->choice = BCM_Host_mIpv6literal_chosen;
    return 0;
  }
  // A host name needs no dot here: "localhost" matches, although it fails as a host-name value.
  if (apGenRun(g, _tokBcmSipAbnf_HostName_P_1.m) == 0) return 1;
  if (bcmAbnfTakeText(g, s, &v->u.mHostName) != 0) return 1;
  v->choice = BCM_Host_mHostName_chosen;
  return 0;
}

xui16 _xdBcmSipAbnf_BCM_GenPrm_O_2(ApGlb* g, BCM_GenPrm* v) {
  uint8_t* s = g->mInPtr;
  if (apGenSwsChar(g, '=') != 0) return 1;
  if (bcmAbnfGenVal(g, &v->mPrmValue) != 0) {
    g->mInPtr = s;
    return 1;
  }
  // The present bit is set only here, after a value has matched.
  v->bit_mask |= BCM_GenPrm_mPrmValue_present;
  return 0;
}

xui16 _xdBcmSipAbnf_BCM_GenPrm(ApGlb* g, BCM_GenPrm* v) {
  // bit_mask is cleared before the name, so a failed or name-only parameter never carries a
  // present bit left from earlier contents.
  v->bit_mask = 0;
  if (bcmAbnfToken(g, &v->mPrmName) != 0) return 1;
  // "=" without a value that matches leaves the parameter after its name.
  (void)apGenOpt(g, [&] { return _xdBcmSipAbnf_BCM_GenPrm_O_2(g, v); });
  return 0;
}

xui16 _xdBcmSipAbnf_BCM_GenParmList_P_2(ApGlb* g, BCM_GenParmList_**& tail) {
  // Each parameter follows its own SEMI, so ";a;b=1" is read as two nodes.
  return bcmAbnfListAddAfter(
      g, tail, [&] { return bcmAbnfSemi(g); },
      [&](BCM_GenPrm* p) { return _xdBcmSipAbnf_BCM_GenPrm(g, p); });
}

// ---------------------------------------------------------------------------
// Encoding.

xui16 bcmAbnfNullErr(ApGlb* g, const char* name) {
  apGenNullErr(g, name);
  g->mErrNo = apErrNo_Space;
  return 1;
}

xui16 bcmAbnfEncQStr(ApGlb* g, const BCM_QStr& q) {
  // The length guard runs before any byte is written.
  if (sQStrLength(g, q) != 0) return 1;
  if (bcmCut(g, bcmCut_DQuote) != 0 || apGenEncBytes(g, q.value, q.length) != 0) return 1;
  return bcmCut(g, bcmCut_DQuote);
}

xui16 bcmAbnfEncGenVal(ApGlb* g, const BCM_GenVal& v, const char* rule) {
  // Choice order: 1 host value, 2 quoted string, 3 token, the same numbers the decoder sets.
  xui16 rc = apGenChoicePick(
      g, v.choice, "GenVal", [&] { return sEncHostVal(g, v.u.mHostVal); },
      [&] { return bcmAbnfEncQStr(g, v.u.mQStr); }, [&] { return apGenEncStr(g, v.u.mToken); });
  if (rc != 0 && rule != nullptr) return apGenFail(g, rule);
  return rc;
}

xui16 bcmAbnfEncHost(ApGlb* g, const BCM_Host& v) {
  return apGenChoicePick(
      g, v.choice, "Host", [&] { return apGenEncStr(g, v.u.mIpv4); },
      [&] { return sEncIpv6(g, v.u.mIpv6literal); }, [&] { return apGenEncStr(g, v.u.mHostName); });
}

xui16 _xeBcmSipAbnf_BCM_GenPrm(ApGlb* g, const BCM_GenPrm* v) {
  if (apGenEncStr(g, v->mPrmName) != 0) return apGenFail(g, "GenPrm");
  // Without the present bit only the name is written, so a name-only parameter comes out as it was
  // decoded.
  if ((v->bit_mask & BCM_GenPrm_mPrmValue_present) == 0) return 0;
  if (bcmCut(g, bcmCut_Equal) != 0 || bcmAbnfEncGenVal(g, v->mPrmValue, "GenVal") != 0) {
    return apGenFail(g, "GenPrm");
  }
  return 0;
}

xui16 bcmAbnfEncGenParmList(ApGlb* g, const BCM_GenParmList_* head) {
  if (head == nullptr) {
    bcmAbnfNullErr(g, "genParmList");
    return apGenFail(g, "GenParmList");
  }
  for (const BCM_GenParmList_* n = head; n != nullptr; n = n->next) {
    // Every parameter, the first included, gets its own ";": nodes a and b=1 give ";a;b=1", in the
    // form that _xdBcmSipAbnf_BCM_GenParmList_P_2 reads.
    if (bcmCut(g, bcmCut_Semi) != 0 || _xeBcmSipAbnf_BCM_GenPrm(g, &n->value) != 0) {
      return apGenFail(g, "GenParmList");
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Printing.

xui16 bcmAbnfTrcQStr(ApGlb* g, xui16 indent, const char* name, const BCM_QStr& q) {
  if (sQStrLength(g, q) != 0) return 1;
  // This runs only after the same length guard as the encoder, so apGenTrcOctets never reads past
  // q.value.
  return apGenTrcOctets(g, indent, name, q.value, q.length);
}

xui16 _xtBcmSipAbnf_BCM_GenVal(ApGlb* g, const BCM_GenVal* v, xui16 indent) {
  return apGenChoiceOut(
      g, v->choice, "GenVal",
      [&] {
        const BCM_HostVal& h = v->u.mHostVal;
        // The host value prints as an "mHostVal {" block with "HostVal" as its trail, and h.choice
        // 1 to 3 picks its inner line.
        return bcmAbnfTrcBlock(g, indent, "mHostVal", "HostVal", [&](xui16 in) -> xui16 {
          return apGenChoicePick(
              g, h.choice, "HostVal", [&] { return apGenTrcText(g, in, "mIpv4", h.u.mIpv4); },
              [&] { return apGenTrcText(g, in, "mIpv6literal", h.u.mIpv6literal); },
              [&] { return apGenTrcText(g, in, "mHostNameVal", h.u.mHostNameVal); });
        });
      },
      [&] { return bcmAbnfTrcQStr(g, indent, "mQStr", v->u.mQStr); },
      [&] { return apGenTrcText(g, indent, "mToken", v->u.mToken); });
}

xui16 bcmAbnfTrcHost(ApGlb* g, const BCM_Host* v, xui16 indent) {
  // The "mHost {" block adds no rule name of its own.
  return bcmAbnfTrcBlock(g, indent, "mHost", nullptr, [&](xui16 in) -> xui16 {
    return apGenChoicePick(
        g, v->choice, "Host", [&] { return apGenTrcText(g, in, "mIpv4", v->u.mIpv4); },
        [&] { return apGenTrcText(g, in, "mIpv6literal", v->u.mIpv6literal); },
        [&] { return apGenTrcText(g, in, "mHostName", v->u.mHostName); });
  });
}

xui16 _xtBcmSipAbnf_BCM_GenPrm(ApGlb* g, const BCM_GenPrm* v, xui16 indent) {
  // A name that cannot be printed still adds "GenPrm", the same trail as a failed value block.
  if (apGenTrcText(g, indent, "mPrmName", v->mPrmName) != 0) return apGenFail(g, "GenPrm");
  if ((v->bit_mask & BCM_GenPrm_mPrmValue_present) == 0) return 0;
  return bcmAbnfTrcBlock(g, indent, "mPrmValue", "GenPrm", [&](xui16 in) -> xui16 {
    return _xtBcmSipAbnf_BCM_GenVal(g, &v->mPrmValue, in);
  });
}
