// Building blocks shared by the two MIME part-header grammars: line ends,
// folds, linear white space, header colon, tokens, raw header values, the
// closing empty line and the Content-Length digits. Each grammar passes its
// own rule names for the decode trace lines.
#ifndef MIMELEX_H
#define MIMELEX_H

#include <cstdint>

#include <cstring>

#include "ApGen.h"
#include "ApGenLex.h"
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
  ApGenLwsTrc mLws;        // log source name, LWS rule and its line-break group
  const char* mPayload;    // raw value step
};

inline bool mimeLexIsWsp(int c) { return apGenIsWsp(c); }

// line-end: LF / CR LF / CR, not followed by SP or HTAB (a lone LF followed
// by white space is a fold here, unlike the header grammars' line end).
xui16 mimeLexLineEnd(ApGlb* g);
// Optional LWS (ApGenLex.h) with the grammar's trace lines: always succeeds.
inline void mimeLexLwsOpt(ApGlb* g, const MimeLexNames& n) { (void)apGenLws(g, &n.mLws); }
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

// A known field of a part header (a member of the header set): decodes it
// into its member and commits it only when its rule matched the whole line
// and the field was not stored before; otherwise the member keeps what it
// held and the line is left to the extension list (error 32 and its CRIT
// line for a repeat).
template <typename Rec, typename T, typename Fn>
xui16 mimeLexKnownField(ApGlb* g, const char* src, Rec* v, T* member, Fn rule, uint8_t bit,
                        const char* field) {
  T save;
  memcpy(&save, member, sizeof(T));
  uint8_t* s = g->mInPtr;
  if (rule(g, member) != 0) {
    memcpy(member, &save, sizeof(T));
    return 1;
  }
  if (apGenSetMark(g, src, uFalse, bit, field) != 0) {
    memcpy(member, &save, sizeof(T));
    g->mInPtr = s;
    return 1;
  }
  v->bit_mask |= bit;
  return 0;
}

// Decode trace helpers: "start" line, and the end line from a result.
inline void mimeTrcStart(ApGlb* g, const char* src, const char* fn) {
  apGenDecTrace(g, src, fn, "start");
}
inline xui16 mimeTrcEnd(ApGlb* g, const char* src, const char* fn, xui16 rc) {
  apGenDecTrace(g, src, fn, rc == 0 ? "end suc" : "end err");
  return rc;
}

#endif  // MIMELEX_H
