// Lexical units of the header grammars (see ApGenLex.h).
#include "ApGenLex.h"

#include <cstring>

namespace {

// Passes straight through to apGenWsp; it adds no check of its own.
inline void sWsp(ApGlb* g) { apGenWsp(g); }

// A null table logs nothing, so untraced grammars pay only this test.
inline void sTrc(const ApGenLwsTrc* t, ApGlb* g, const char* fn, const char* what) {
  if (t != nullptr) apGenDecTrace(g, t->mSrc, fn, what);
}

}  // namespace

// Succeeds only when at least one WSP byte follows the optional break group. For "  x" the break
// group fails and rewinds, then the two blanks match. For "\r\nx" nothing matches. For "\r\n x"
// the break group takes CR LF and apGenWsp takes the blank.
xui16 apGenLws(ApGlb* g, const ApGenLwsTrc* trc) {
  if (trc != nullptr) {
    sTrc(trc, g, trc->mLws, "start");
    sTrc(trc, g, trc->mLwsO1, "start");
  }
  uint8_t* s = g->mInPtr;
  xui16 o1 = apGenLwsO1(g);
  if (trc != nullptr) sTrc(trc, g, trc->mLwsO1, o1 == 0 ? "end suc" : "end err");
  uint8_t* w = g->mInPtr;
  sWsp(g);
  // This is reached only when apGenLwsO1 failed too, because its success leaves WSP at the cursor.
  // Returning to s also gives back any blanks that were skipped.
  if (g->mInPtr == w) {
    g->mInPtr = s;
    if (trc != nullptr) sTrc(trc, g, trc->mLws, "end err");
    return 1;
  }
  if (trc != nullptr) sTrc(trc, g, trc->mLws, "end suc");
  return 0;
}

// The cursor goes back to s when the colon is missing, so blanks before a non-colon are not
// consumed.
xui16 apGenHColon(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  sWsp(g);
  if (apGenChar(g, ':') != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 apGenLineEnd(ApGlb* g) {
  int c = apGenPeek(g);
  if (c == '\n') {
    ++g->mInPtr;
    return 0;
  }
  if (c != '\r') return 1;
  int d = apGenPeek(g, 1);
  if (d == '\n') {
    // CR LF followed by WSP is a fold, which continues the line rather than ending it.
    if (apGenIsWsp(apGenPeek(g, 2))) return 1;
    g->mInPtr += 2;
    return 0;
  }
  // A lone CR followed by WSP is likewise a fold.
  if (apGenIsWsp(d)) return 1;
  ++g->mInPtr;
  return 0;
}

// Any break ends the block: CR LF takes 2 bytes, and a lone CR or a lone LF takes 1.
xui16 apGenBlockEnd(ApGlb* g) {
  xui32 n = apGenBreakLen(g);
  if (n == 0) return 1;
  g->mInPtr += n;
  return 0;
}

xui16 apGenRawUnit(ApGlb* g) {
  // The fold is tried first so that a break followed by WSP is consumed whole as one unit.
  if (apGenFold(g) == 0) return 0;
  int c = apGenPeek(g);
  if (c < 0 || c == '\r' || c == '\n') return 1;
  ++g->mInPtr;
  return 0;
}

int apGenRawValue(ApGlb* g, const uint8_t** start, xui32* len, xui32 max) {
  int c = apGenPeek(g);
  if (c < 0 || apGenIsWsp(c) || c == '\r' || c == '\n') return -1;
  uint8_t* s = g->mInPtr;
  // The first byte counts toward *len but not toward the returned units.
  ++g->mInPtr;
  xui32 units = 0;
  if (max != 0) {
    while (units < max && apGenRawUnit(g) == 0) ++units;
  } else {
    // The same units without a limit: runs of plain bytes, then a fold or
    // the end of the value.
    const uint8_t* end = g->mEndPtr;
    // Each plain byte counts one unit and each fold counts one unit. For "ab\r\n cd" from 'a', the
    // units are b, the fold, c and d, so 4 units; *len is 7.
    for (;;) {
      // The first CR or LF: two library scans beat a byte loop on lines of
      // any length.
      uint8_t* p = g->mInPtr;
      size_t left = static_cast<size_t>(end - p);
      // The LF search stops at the first CR, because the earlier of the two breaks is the one
      // wanted.
      const void* cr = memchr(p, '\r', left);
      size_t span = cr != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - p) : left;
      const void* lf = memchr(p, '\n', span);
      p += lf != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - p) : span;
      units += static_cast<xui32>(p - g->mInPtr);
      g->mInPtr = p;
      // At the end of input, or at a break without WSP after it, the value ends. apGenFold leaves
      // that break unconsumed.
      if (p >= end || apGenFold(g) != 0) break;
      ++units;
    }
  }
  *start = s;
  *len = static_cast<xui32>(g->mInPtr - s);
  // Saturating keeps the result non-negative, so -1 still means only that the first byte was
  // refused.
  return units > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(units);
}

xui16 apGenQStrUnit(ApGlb* g) {
  int c = apGenPeek(g);
  if (c < 0) return 1;
  if (c == '\\') {
    int d = apGenPeek(g, 1);
    // A backslash at the end of input, or one escaping CR, LF or a byte above 0x7F, fails.
    if (d < 0 || d == '\n' || d == '\r' || d > 0x7F) return 1;
    g->mInPtr += 2;
    return 0;
  }
  if (c == '\r') {
    // Only the fold CR LF WSP; the WSP is taken by the next units.
    if (apGenCrLfFoldLen(g) == 0) return 1;
    g->mInPtr += 2;
    return 0;
  }
  // The closing quote and control bytes other than tab fail the unit. Bytes 0x80-0xFF pass.
  if (c == '\t' || (c >= 0x20 && c != '"')) {
    ++g->mInPtr;
    return 0;
  }
  return 1;
}

xui16 apGenQStr(ApGlb* g, const uint8_t** body, xui32* bodyLen) {
  uint8_t* s = g->mInPtr;
  if (apGenChar(g, '"') != 0) return 1;
  uint8_t* b = g->mInPtr;
  // The loop stops at the closing quote, at a bare break or at the end of input. Only the quote
  // then lets apGenChar succeed.
  while (apGenQStrUnit(g) == 0) {
  }
  uint8_t* e = g->mInPtr;
  if (apGenChar(g, '"') != 0) {
    // Returning to before the opening quote leaves the cursor unchanged on an unterminated string.
    g->mInPtr = s;
    return 1;
  }
  if (body != nullptr) *body = b;
  if (bodyLen != nullptr) *bodyLen = static_cast<xui32>(e - b);
  return 0;
}
