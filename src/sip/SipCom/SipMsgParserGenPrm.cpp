// The generic header parameter (FS_GenPrm, FS_GenVal, FS_HostVal): decoding,
// text and dump, shared by every value that carries header parameters.
//
// A quoted value is read with the quoted-string unit of the runtime, so a
// bare CR or LF inside the quotes ends the string unterminated and fails the
// value: a parameter can never carry a line of its own to the next hop.
#include "SipMsgParserAddrRule.h"
#include "SipMsgParserAuthRule.h"

namespace {

// FS_HostVal and FS_Host are the same shape; the host rules fill either.
static_assert(sizeof(FS_HostVal) == sizeof(FS_Host) &&
                  offsetof(FS_HostVal, u.mIpv4) == offsetof(FS_Host, u.mIpv4),
              "FS_HostVal has the shape of FS_Host");

// Screens the first byte of an unquoted value before any host rule runs: a hyphen, "[", a digit or
// an ASCII letter; any other byte fails the value at once.
bool sIsHostValStart(int c) {
  return c == '-' || c == '[' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

// The host-name form of a value: 1*(alnum / "-") "." 1*(alnum / "-" / ".").
xui16 sHostNameVal(ApGlb* g, FS_HostVal* v) {
  // The start is kept so that a partial match (for example "abc" with no dot after it) puts the
  // input back and leaves nothing consumed; each run must match at least one byte.
  uint8_t* s = g->mInPtr;
  if (apGenRun(g, _tokSipMsgParser_HostNameVal_P_1.m) == 0 || apGenChar(g, '.') != 0 ||
      apGenRun(g, _tokSipMsgParser_HostNameVal_P_5.m) == 0) {
    g->mInPtr = s;
    return 1;
  }
  // Copies the bytes from s up to the current position, so "a-b.c.d" is kept as written, dots
  // included.
  if (sipMsgParserTakeText(g, s, &v->u.mHostNameVal) != 0) return 1;
  v->choice = FS_HostVal_mHostNameVal_chosen;
  return 0;
}

xui16 sEncHostVal(ApGlb* g, const FS_HostVal* v) {
  // Writes the host value by its choice; the IPv6 literal is put between "[" and "]".
  return apGenChoiceOut(
      g, v->choice, "HostVal", [&] { return apGenEncStr(g, v->u.mIpv4); },
      [&]() -> xui16 {
        return sipCut(g, sipCut_LBracket) != 0 || apGenEncStr(g, v->u.mIpv6literal) != 0 ||
               sipCut(g, sipCut_RBracket) != 0;
      },
      [&] { return apGenEncStr(g, v->u.mHostNameVal); });
}

}  // namespace

// Reads a run of token bytes into a new text cell.
xui16 sipMsgParserToken(ApGlb* g, char** cell) {
  return sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, cell);
}

xui16 _xdSipMsgParser_FS_HostVal_1(ApGlb* g, FS_HostVal* v) {
  // Fills the value through the host rule, which the static_assert above allows because both types
  // share size and layout.
  return _xdSipMsgParser_FS_Host_1(g, reinterpret_cast<FS_Host*>(v));
}

// The first byte picks the branch: a double quote takes the quoted-string reader, otherwise the
// full host rule is tried first and the host-name form second; both store into mHostVal.
xui16 _xdSipMsgParser_FS_GenVal_1(ApGlb* g, FS_GenVal* v) {
  int c = apGenPeek(g);
  if (c == '"') {
    if (sipMsgParserQValue(g, &v->u.mQStr) != 0) return 1;
    v->choice = FS_GenVal_mQStr_chosen;
    return 0;
  }
  if (!sIsHostValStart(c)) return 1;
  if (apGenOpt(g, [&] { return _xdSipMsgParser_FS_HostVal_1(g, &v->u.mHostVal); }) ||
      apGenOpt(g, [&] { return sHostNameVal(g, &v->u.mHostVal); })) {
    v->choice = FS_GenVal_mHostVal_chosen;
    return 0;
  }
  return 1;
}

xui16 _xdSipMsgParser_FS_GenPrm(ApGlb* g, FS_GenPrm* v) {
  return apGenRule(g, [&]() -> xui16 {
    // Cleared first so that a parameter without a value never keeps a present bit from an earlier
    // decode.
    v->bit_mask = 0;
    if (sipMsgParserToken(g, &v->mPrmName) != 0) return 1;
    // The "=" part is optional: if "=" is found but no value follows it, the parameter is still
    // accepted as the name alone.
    apGenOpt(g, [&]() -> xui16 {
      if (apGenSwsChar(g, '=') != 0) return 1;
      if (apGenOpt(g, [&] { return _xdSipMsgParser_FS_GenVal_1(g, &v->mPrmValue); }) ||
          apGenOpt(g, [&]() -> xui16 {
            if (sipMsgParserToken(g, &v->mPrmValue.u.mToken) != 0) return 1;
            v->mPrmValue.choice = FS_GenVal_mToken_chosen;
            return 0;
          })) {
        v->bit_mask |= FS_GenPrm_mPrmValue_present;
        return 0;
      }
      return 1;
    });
    return 0;
  });
}

xui16 _xeSipMsgParser_FS_GenPrm(ApGlb* g, const FS_GenPrm* v) {
  if (apGenEncStr(g, v->mPrmName) != 0) return apGenFail(g, "GenPrm");
  // A name-only parameter is written without "=".
  if ((v->bit_mask & FS_GenPrm_mPrmValue_present) == 0) return 0;
  if (sipCut(g, sipCut_Equal) != 0) return apGenFail(g, "GenPrm");
  const FS_GenVal& val = v->mPrmValue;
  xui16 rc = apGenChoiceOut(
      g, val.choice, "GenVal", [&] { return sEncHostVal(g, &val.u.mHostVal); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_DQuote, val.u.mQStr); },
      [&] { return apGenEncStr(g, val.u.mToken); });
  return rc != 0 ? apGenFail(g, "GenPrm") : 0;
}

xui16 _xtSipMsgParser_FS_GenPrm(ApGlb* g, const FS_GenPrm* v, xui16 indent) {
  if (apGenTrcText(g, indent, "mPrmName", v->mPrmName) != 0) return apGenFail(g, "GenPrm");
  // A parameter without a value shows only its name line.
  if ((v->bit_mask & FS_GenPrm_mPrmValue_present) == 0) return 0;
  const FS_GenVal& val = v->mPrmValue;
  return sipMsgParserTrcBlock(g, indent, "mPrmValue", "GenPrm", [&](xui16 in) -> xui16 {
    return apGenChoiceOut(
        g, val.choice, "GenVal",
        [&] {
          const FS_HostVal& h = val.u.mHostVal;
          return sipMsgParserTrcBlock(g, in, "mHostVal", "HostVal", [&](xui16 hin) -> xui16 {
            // The nested block shows exactly one of the three host forms, picked by h.choice.
            return apGenChoicePick(
                g, h.choice, "HostVal", [&] { return apGenTrcText(g, hin, "mIpv4", h.u.mIpv4); },
                [&] { return apGenTrcText(g, hin, "mIpv6literal", h.u.mIpv6literal); },
                [&] { return apGenTrcText(g, hin, "mHostNameVal", h.u.mHostNameVal); });
          });
        },
        [&] { return sipMsgParserTrcTStr(g, in, "mQStr", val.u.mQStr, "[QStr length] "); },
        [&] { return apGenTrcText(g, in, "mToken", val.u.mToken); });
  });
}
