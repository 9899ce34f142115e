// Lexical units of the header grammars (SIP message, IMS headers, MIME part
// headers): line breaks and folds, linear white space, separators with
// optional white space around them, line ends, raw values and quoted
// strings. They move the decode cursor of a context and never read at or
// past mEndPtr; none of them allocates.
//
// Definitions (WSP is a blank or a tab; a line break is CR LF, a lone CR or
// a lone LF):
//   fold      a line break directly followed by WSP, with that WSP run
//   LWS       *WSP [line break followed by WSP] 1*WSP            (FS_LWS)
//   LWS_O_1   *WSP line break followed by WSP; the WSP after the break is
//             left to the caller; fails (cursor unchanged) without the break
//   SWS       LWS_O_1 if it matches, then *WSP: blanks and tabs with at most
//             one fold among them; always matches, possibly empty
//   line end  LF; CR LF not followed by WSP; CR followed by none of LF, WSP
//   empty line  LF; CR LF; CR not followed by LF
// Quoted strings: inside double quotes a line break is accepted only as a
// fold written CR LF WSP. A bare CR or LF ends the quoted text, so the string
// is unterminated and fails: a quoted value can never hide a line of its own
// (a header that the next hop would read) from the line structure.
#ifndef APGENLEX_H
#define APGENLEX_H

#include <cstdint>

#include "ApGen.h"
#include "ApGlb.h"
#include "UType.h"

inline bool apGenIsWsp(int c) { return c == ' ' || c == '\t'; }

// Length of the line break k bytes after the cursor (2 for CR LF, 1 for a
// lone CR or LF), 0 when none starts there.
inline xui32 apGenBreakLen(const ApGlb* g, xui32 k = 0) {
  int c = apGenPeek(g, k);
  if (c == '\n') return 1;
  if (c == '\r') return apGenPeek(g, k + 1) == '\n' ? 2 : 1;
  return 0;
}

// 3 when the cursor stands at CR LF followed by WSP (the one fold that a
// quoted or unquoted display text may hold), else 0.
inline xui32 apGenCrLfFoldLen(const ApGlb* g) {
  return (apGenPeek(g) == '\r' && apGenPeek(g, 1) == '\n' && apGenIsWsp(apGenPeek(g, 2))) ? 3 : 0;
}

// Trace names of the white-space rules of grammars that trace their rules.
struct ApGenLwsTrc {
  const char* mSrc;   // log source name
  const char* mLws;   // the LWS rule
  const char* mLwsO1; // its optional line-break group
};

// fold: consumes a line break and the WSP after it; 1 (cursor unchanged)
// when the cursor is not at a fold.
inline xui16 apGenFold(ApGlb* g) {
  xui32 n = apGenBreakLen(g);
  if (n == 0 || !apGenIsWsp(apGenPeek(g, n))) return 1;
  g->mInPtr += n;
  while (g->mInPtr < g->mEndPtr && apGenIsWsp(*g->mInPtr)) ++g->mInPtr;
  return 0;
}
// LWS; 0, or 1 with the cursor unchanged. With trc, logs the DEB3 lines of
// both rules.
xui16 apGenLws(ApGlb* g, const ApGenLwsTrc* trc = nullptr);
// *WSP: consumes blanks and tabs.
inline void apGenWsp(ApGlb* g) {
  while (g->mInPtr < g->mEndPtr && apGenIsWsp(*g->mInPtr)) ++g->mInPtr;
}
// LWS_O_1; 0, or 1 with the cursor unchanged.
inline xui16 apGenLwsO1(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  apGenWsp(g);
  xui32 n = apGenBreakLen(g);
  if (n > 0 && apGenIsWsp(apGenPeek(g, n))) {
    g->mInPtr += n;
    return 0;
  }
  g->mInPtr = s;
  return 1;
}
// SWS: always matches.
inline void apGenSws(ApGlb* g) {
  (void)apGenLwsO1(g);
  apGenWsp(g);
}
// SWS c SWS (SEMI for ';', EQUAL for '=', the comma of lists); 0, or 1 with
// the cursor unchanged. Separators sit between parameters of nearly every
// value, so the common case (no white space before c) is tested first.
inline xui16 apGenSwsChar(ApGlb* g, uint8_t c) {
  uint8_t* s = g->mInPtr;
  if (s < g->mEndPtr && *s == c && !apGenIsWsp(c) && c != '\r' && c != '\n') {
    ++g->mInPtr;
  } else {
    apGenSws(g);
    if (apGenChar(g, c) != 0) {
      g->mInPtr = s;
      return 1;
    }
  }
  apGenSws(g);
  return 0;
}
// *WSP ":" (the colon of a header line); 0, or 1 with the cursor unchanged.
xui16 apGenHColon(ApGlb* g);
// line end; 0, or 1 with the cursor unchanged.
xui16 apGenLineEnd(ApGlb* g);
// empty line; 0, or 1 with the cursor unchanged.
xui16 apGenBlockEnd(ApGlb* g);

// One unit of a raw value: a fold, or one byte other than CR and LF.
xui16 apGenRawUnit(ApGlb* g);
// Raw value: a first byte that is none of WSP, CR, LF, then raw units until
// one fails or, with max, max units have been taken. *start and *len get the
// span (folds and trailing WSP included); returns the number of units after
// the first byte, or -1 (cursor unchanged) when the first byte is refused.
int apGenRawValue(ApGlb* g, const uint8_t** start, xui32* len, xui32 max = 0);

// One unit of a quoted string: a quoted pair ("\" and a byte 0x00-0x09,
// 0x0B-0x0C or 0x0E-0x7F), the fold CR LF WSP (the WSP stays for the next
// units), or one byte that is tab, 0x20-0x21, 0x23-0x5B or 0x5D-0xFF.
xui16 apGenQStrUnit(ApGlb* g);
// A double quote, quoted-string units, a double quote. *body and *bodyLen
// (when not null) get the bytes between the quotes as written.
xui16 apGenQStr(ApGlb* g, const uint8_t** body = nullptr, xui32* bodyLen = nullptr);

#endif  // APGENLEX_H
