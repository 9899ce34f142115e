// Building blocks shared by the two MIME part-header grammars.
#include "MimeLex.h"

const ApGenCls g_mimeClsToken = apGenClsMake("!%'*+-._`~", true, true);
const ApGenCls g_mimeClsWsp = apGenClsMake(" \t", false, false);
const ApGenCls g_mimeClsLf = apGenClsMake("\n", false, false);
const ApGenCls g_mimeClsDigit = apGenClsMake("", false, true);
const ApGenCls g_mimeClsHexDig = apGenClsMake("ABCDEFabcdef", false, true);
const ApGenCls g_mimeClsHostLabel = apGenClsMake("-", true, true);
const ApGenCls g_mimeClsHostRest = apGenClsMake("-.", true, true);

namespace {

// Length of the line break at the cursor (CR LF, LF or CR), 0 for none.
xui32 sBreakLen(const ApGlb* g, int crLfFirst) {
  int c = apGenPeek(g);
  if (c == '\n') return 1;
  if (c == '\r') return (crLfFirst && apGenPeek(g, 1) == '\n') ? 2 : 1;
  return 0;
}

}  // namespace

xui16 mimeLexLineEnd(ApGlb* g) {
  xui32 n = sBreakLen(g, 1);
  if (n == 0) return 1;
  // A break followed by white space is a fold; a CR alone may not be
  // followed by LF (that break is CR LF).
  if (mimeLexIsWsp(apGenPeek(g, n))) return 1;
  g->mInPtr += n;
  return 0;
}

xui16 mimeLexBlockEnd(ApGlb* g) {
  xui32 n = sBreakLen(g, 1);
  if (n == 0) return 1;
  g->mInPtr += n;
  return 0;
}

xui16 mimeLexFold(ApGlb* g) {
  xui32 n = sBreakLen(g, 1);
  if (n == 0 || !mimeLexIsWsp(apGenPeek(g, n))) return 1;
  g->mInPtr += n;
  apGenRun(g, g_mimeClsWsp.m);
  return 0;
}

xui16 mimeLexHColon(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  apGenRun(g, g_mimeClsWsp.m);
  if (apGenChar(g, ':') != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 mimeLexLws(ApGlb* g, const MimeLexNames& n) {
  mimeTrcStart(g, n.mSrc, n.mLws);
  uint8_t* s = g->mInPtr;
  // [ *WSP line-break ], taken only when white space follows the break.
  mimeTrcStart(g, n.mSrc, n.mLwsO1);
  apGenRun(g, g_mimeClsWsp.m);
  xui32 br = sBreakLen(g, 1);
  if (br > 0 && mimeLexIsWsp(apGenPeek(g, br))) {
    g->mInPtr += br;
    mimeTrcEnd(g, n.mSrc, n.mLwsO1, 0);
  } else {
    g->mInPtr = s;
    mimeTrcEnd(g, n.mSrc, n.mLwsO1, 1);
  }
  if (apGenRun(g, g_mimeClsWsp.m) == 0) {
    g->mInPtr = s;
    return mimeTrcEnd(g, n.mSrc, n.mLws, 1);
  }
  return mimeTrcEnd(g, n.mSrc, n.mLws, 0);
}

xui32 mimeLexToken(ApGlb* g) { return apGenRun(g, g_mimeClsToken.m); }

xui16 mimeLexExtValue(ApGlb* g, const MimeLexNames& n, const uint8_t** start, xui32* len) {
  mimeTrcStart(g, n.mSrc, n.mPayload);
  uint8_t* s = g->mInPtr;
  int c = apGenPeek(g);
  if (c < 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
    return mimeTrcEnd(g, n.mSrc, n.mPayload, 1);
  }
  ++g->mInPtr;
  xui16 units = 0;
  while (units < AP_GEN_MAX_RPT) {
    if (mimeLexFold(g) == 0) {
      ++units;
      continue;
    }
    c = apGenPeek(g);
    if (c < 0 || c == '\r' || c == '\n') break;
    ++g->mInPtr;
    ++units;
  }
  g->mRptIdx = units;
  *start = s;
  *len = static_cast<xui32>(g->mInPtr - s);
  return mimeTrcEnd(g, n.mSrc, n.mPayload, 0);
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
  if (mimeLexHColon(g) != 0) return 1;
  mimeLexLwsOpt(g, n);
  if (mimeLexContLengValue(g, &v) != 0 || mimeLexLineEnd(g) != 0) {
    g->mInPtr = s;
    return 1;
  }
  *out = v;
  return 0;
}
