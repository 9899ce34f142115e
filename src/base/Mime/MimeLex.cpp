// Building blocks shared by the two MIME part-header grammars.
#include "MimeLex.h"

const ApGenCls g_mimeClsToken = apGenClsMake("!%'*+-._`~", true, true);
const ApGenCls g_mimeClsWsp = apGenClsMake(" \t", false, false);
const ApGenCls g_mimeClsLf = apGenClsMake("\n", false, false);
const ApGenCls g_mimeClsDigit = apGenClsMake("", false, true);
const ApGenCls g_mimeClsHexDig = apGenClsMake("ABCDEFabcdef", false, true);
const ApGenCls g_mimeClsHostLabel = apGenClsMake("-", true, true);
const ApGenCls g_mimeClsHostRest = apGenClsMake("-.", true, true);

xui16 mimeLexLineEnd(ApGlb* g) {
  xui32 n = apGenBreakLen(g);
  if (n == 0) return 1;
  // A break followed by white space is a fold; a CR alone may not be
  // followed by LF (that break is CR LF).
  if (apGenIsWsp(apGenPeek(g, n))) return 1;
  g->mInPtr += n;
  return 0;
}

xui32 mimeLexToken(ApGlb* g) { return apGenRun(g, g_mimeClsToken.m); }

xui16 mimeLexExtValue(ApGlb* g, const MimeLexNames& n, const uint8_t** start, xui32* len) {
  mimeTrcStart(g, n.mLws.mSrc, n.mPayload);
  int units = apGenRawValue(g, start, len, AP_GEN_MAX_RPT);
  if (units < 0) return mimeTrcEnd(g, n.mLws.mSrc, n.mPayload, 1);
  g->mRptIdx = static_cast<xui16>(units);
  return mimeTrcEnd(g, n.mLws.mSrc, n.mPayload, 0);
}

xui16 mimeLexContLengValue(ApGlb* g, xui32* out) {
  uint8_t* s = g->mInPtr;
  xui32 n = apGenRun(g, g_mimeClsDigit.m);
  if (n == 0) return 1;
  if (apGenDecU32(g, s, n, out) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 mimeLexContLengRest(ApGlb* g, const MimeLexNames& n, xui32* out) {
  uint8_t* s = g->mInPtr;
  xui32 v = 0;
  if (apGenHColon(g) != 0) return 1;
  mimeLexLwsOpt(g, n);
  if (mimeLexContLengValue(g, &v) != 0 || mimeLexLineEnd(g) != 0) {
    g->mInPtr = s;
    return 1;
  }
  *out = v;
  return 0;
}
