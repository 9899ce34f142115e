// Building blocks shared by the two MIME part-header grammars: line ends,
// folds, linear white space, header colon, tokens, raw header values, the
// closing empty line and the Content-Length digits. Each grammar passes its
// own rule names for the decode trace lines.
#ifndef MIMELEX_H
#define MIMELEX_H

#include <cstdint>

#include "ApGen.h"
#include "ApGlb.h"

// Classes of the MIME grammars.
extern const ApGenCls g_mimeClsToken;     // token characters (72 octets)
extern const ApGenCls g_mimeClsWsp;       // SP, HTAB
extern const ApGenCls g_mimeClsLf;        // LF
extern const ApGenCls g_mimeClsDigit;     // 0-9
extern const ApGenCls g_mimeClsHexDig;    // 0-9 A-F a-f
extern const ApGenCls g_mimeClsHostLabel; // letters, digits, "-"
extern const ApGenCls g_mimeClsHostRest;  // letters, digits, "-", "."

// Trace names of the shared rules of one grammar.
struct MimeLexNames {
  const char* mSrc;        // log source name of the grammar
  const char* mLws;        // linear white space rule
  const char* mLwsO1;      // its optional line-break group
  const char* mPayload;    // raw value step
};

inline bool mimeLexIsWsp(int c) { return c == ' ' || c == '\t'; }

// line-end: LF / CR LF / CR, not followed by SP or HTAB.
xui16 mimeLexLineEnd(ApGlb* g);
// block-end: CR LF / LF / CR.
xui16 mimeLexBlockEnd(ApGlb* g);
// fold: (LF / CR [LF]) 1*WSP.
xui16 mimeLexFold(ApGlb* g);
// HCOLON: *WSP ":".
xui16 mimeLexHColon(ApGlb* g);
// [ *WSP line-break ] 1*WSP, the line break only when WSP follows it.
xui16 mimeLexLws(ApGlb* g, const MimeLexNames& n);
// Optional LWS: always succeeds.
inline void mimeLexLwsOpt(ApGlb* g, const MimeLexNames& n) { (void)mimeLexLws(g, n); }
// 1*token character; returns the length (0: no match, cursor unchanged).
xui32 mimeLexToken(ApGlb* g);
// ext-value: first octet (not SP, HTAB, CR, LF), then up to 9999 units of
// fold or any octet but CR and LF. Sets *start and *len.
xui16 mimeLexExtValue(ApGlb* g, const MimeLexNames& n, const uint8_t** start, xui32* len);
// Content-Length value: 1*DIGIT converted to u32 (error 25 above range).
xui16 mimeLexContLengValue(ApGlb* g, xui32* out);
// Content-Length rule after its name: HCOLON [LWS] 1*DIGIT line-end. The
// caller has matched the name.
xui16 mimeLexContLengRest(ApGlb* g, const MimeLexNames& n, xui32* out);

// Decode trace helpers: "start" line, and the end line from a result.
inline void mimeTrcStart(ApGlb* g, const char* src, const char* fn) {
  apGenDecTrace(g, src, fn, "start");
}
inline xui16 mimeTrcEnd(ApGlb* g, const char* src, const char* fn, xui16 rc) {
  apGenDecTrace(g, src, fn, rc == 0 ? "end suc" : "end err");
  return rc;
}

#endif  // MIMELEX_H
