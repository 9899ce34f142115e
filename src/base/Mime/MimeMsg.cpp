// MIME part-header grammar: decoder, encoder and trace printer of
// MimePartHeader, in the generated-code form of the grammar runtime.
#include "MimeMsg.h"

#include <cstdio>
#include <cstring>

#include "ApGen.h"
#include "ApGenRule.h"
#include "MimeLex.h"

namespace {

// Source label of this grammar's log and trace lines.
const char* const kSrc = "MimeMsg.c";

// Trace names the shared lexer rules print for this grammar: the LWS rule, its line-break group,
// and the raw-value step of extension headers.
const MimeLexNames kNames = {{kSrc, "_xdMimeMsg_MimeLWS", "_xdMimeMsg_MimeLWS_O_1"},
                             "_xdMimeMsg_MimePayload_P_6"};

// Keyword tables, in grammar order (index = enumerator value).
const char* const kMTypeWords[] = {"text",        "image",   "audio",    "video",
                                   "application", "message", "multipart"};
const char* const kEncWords[] = {"7bit", "8bit", "binary", "quoted-printable", "base64"};
const char* const kDispWords[] = {"render", "session", "icon", "alert", "early-session"};
const char* const kHandlingWords[] = {"optional", "required"};

// Enumerator names, paired with kMTypeWords by index. The decoder, encoder and trace printer all
// depend on the two tables keeping the same order.
const char* const kMTypeNames[] = {
    "MimeBasicMType_text",    "MimeBasicMType_image",       "MimeBasicMType_audio",
    "MimeBasicMType_video",   "MimeBasicMType_application", "MimeBasicMType_message",
    "MimeBasicMType_multipart"};
const char* const kEncNames[] = {"MimeBasicEncoding_7bit", "MimeBasicEncoding_8bit",
                                 "MimeBasicEncoding_binary",
                                 "MimeBasicEncoding_quoted_printbale",
                                 "MimeBasicEncoding_base64"};
const char* const kDispNames[] = {"MimeBasicDispType_render", "MimeBasicDispType_session",
                                  "MimeBasicDispType_icon", "MimeBasicDispType_alert",
                                  "MimeBasicDispType_early_session"};
const char* const kHandlingNames[] = {"MimeBasicHandling_optional", "MimeBasicHandling_required"};

// The keyword enumerations (letters in either case, as prefixes).
const ApGenWords kMTypeW = {kMTypeWords, kMTypeNames, 7, 4, uTrue};
// The third field is the table length (7, 5, 5 and 2 here) and must change together with its
// keyword and name tables.
const ApGenWords kEncW = {kEncWords, kEncNames, 5, 4, uTrue};
const ApGenWords kDispW = {kDispWords, kDispNames, 5, 4, uTrue};
const ApGenWords kHandlingW = {kHandlingWords, kHandlingNames, 2, 4, uTrue};

// Cut-string pool of the encoders, in grammar order.
constexpr std::string_view kCutLits[] = {
    "Content-Type:",   // 0
    "/",               // 1
    ";",               // 2
    "=",               // 3
    "\"",              // 4
    "\"",              // 5
    "\r\n",            // 6
    "Content-Transfer-Encoding:",  // 7
    "\r\n",            // 8
    "Content-Description:",  // 9
    "\r\n",            // 10
    "Content-Disposition:",  // 11
    ";",               // 12
    "handling=",       // 13
    "=",               // 14
    "[",               // 15
    ":",               // 16
    "]",               // 17
    "\"",              // 18
    "\"",              // 19
    "\r\n",            // 20
    "Content-Length:", // 21
    "\r\n",            // 22
    ":",               // 23
    "\r\n",            // 24
    "\r\n",            // 25
};
// The pool size is computed at compile time from the literal lengths, and the pool is packed from
// the same list.
constexpr size_t kCutSize = apGenPoolSize(kCutLits);
constexpr ApGenPool<kCutSize> kCutPool = apGenPoolMake<kCutSize>(kCutLits);

// Each offset locates one literal in the pool, and the encoders write literals only through these
// offsets. Equal literals, such as ";" at 2 and 12 or the several CR LF entries, each keep their
// own entry, so every index must follow kCutLits exactly.
constexpr xui16 kCutContType = apGenPoolOff(kCutLits, 0);
constexpr xui16 kCutSlash = apGenPoolOff(kCutLits, 1);
constexpr xui16 kCutMPrmSemi = apGenPoolOff(kCutLits, 2);
constexpr xui16 kCutMPrmEq = apGenPoolOff(kCutLits, 3);
constexpr xui16 kCutMPrmQ1 = apGenPoolOff(kCutLits, 4);
constexpr xui16 kCutMPrmQ2 = apGenPoolOff(kCutLits, 5);
constexpr xui16 kCutContTypeEnd = apGenPoolOff(kCutLits, 6);
constexpr xui16 kCutContEnc = apGenPoolOff(kCutLits, 7);
constexpr xui16 kCutContEncEnd = apGenPoolOff(kCutLits, 8);
constexpr xui16 kCutContDesc = apGenPoolOff(kCutLits, 9);
constexpr xui16 kCutContDescEnd = apGenPoolOff(kCutLits, 10);
constexpr xui16 kCutContDisp = apGenPoolOff(kCutLits, 11);
constexpr xui16 kCutDispSemi = apGenPoolOff(kCutLits, 12);
constexpr xui16 kCutHandling = apGenPoolOff(kCutLits, 13);
constexpr xui16 kCutGenEq = apGenPoolOff(kCutLits, 14);
constexpr xui16 kCutIpv6Open = apGenPoolOff(kCutLits, 15);
constexpr xui16 kCutIpv6Colon = apGenPoolOff(kCutLits, 16);
constexpr xui16 kCutIpv6Close = apGenPoolOff(kCutLits, 17);
constexpr xui16 kCutGenQ1 = apGenPoolOff(kCutLits, 18);
constexpr xui16 kCutGenQ2 = apGenPoolOff(kCutLits, 19);
constexpr xui16 kCutContDispEnd = apGenPoolOff(kCutLits, 20);
constexpr xui16 kCutContLeng = apGenPoolOff(kCutLits, 21);
constexpr xui16 kCutContLengEnd = apGenPoolOff(kCutLits, 22);
constexpr xui16 kCutExtColon = apGenPoolOff(kCutLits, 23);
constexpr xui16 kCutExtEnd = apGenPoolOff(kCutLits, 24);
// The final CR LF: the empty line that closes an encoded header block.
constexpr xui16 kCutBlockEnd = apGenPoolOff(kCutLits, 25);

// Character classes of the grammar.
const ApGenCls& _tokMimeMsg_Token_P_1 = g_mimeClsToken;
const ApGenCls& _tokMimeMsg_DIGIT = g_mimeClsDigit;
const ApGenCls& _tokMimeMsg_HEXDIG = g_mimeClsHexDig;
const ApGenCls& _tokMimeMsg_HostNameVal_P_1 = g_mimeClsHostLabel;
const ApGenCls& _tokMimeMsg_HostNameVal_P_5 = g_mimeClsHostRest;

// sEnd writes the end trace line and passes rc through, so every rule can return sEnd(...)
// directly.
inline xui16 sEnd(ApGlb* g, const char* fn, xui16 rc) { return mimeTrcEnd(g, kSrc, fn, rc); }
inline void sStart(ApGlb* g, const char* fn) { mimeTrcStart(g, kSrc, fn); }

// A negative peek result is never a token character, and the test keeps the class table index
// nonnegative.
inline bool sIsTokenChar(int c) { return c >= 0 && _tokMimeMsg_Token_P_1.m[c] != 0; }

// token copied as text into *cell.
xui16 sTokenText(ApGlb* g, char** cell) {
  uint8_t* s = g->mInPtr;
  xui32 n = mimeLexToken(g);
  // mimeLexToken leaves the cursor in place when nothing matched, so this return needs no restore.
  if (n == 0) return 1;
  // If the copy fails the cursor is put back, so the caller sees no input consumed.
  if (apGenCopyText(g, cell, s, n) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

// ===========================================================================
// Decoding.

// MimeQStr: DQUOTE *(qdtext / quoted-pair) DQUOTE [LWS], at most 80 octets.
xui16 _xdMimeMsg_MimeQStr_P_2(ApGlb* g, MimeQStr* v) {
  const char* fn = "_xdMimeMsg_MimeQStr_P_2";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  if (apGenChar(g, '"') != 0) return sEnd(g, fn, 1);
  // body marks the first octet inside the quotes. The loop only advances the cursor; the copy
  // happens once the closing quote is found.
  uint8_t* body = g->mInPtr;
  for (;;) {
    int c = apGenPeek(g);
    if (c < 0) break;
    // Everything except the other control octets, the quote and the backslash counts as qdtext.
    // That includes HTAB, CR, LF and octets from 0x7F up.
    bool qdtext = !((c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) ||
                    c == '"' || c == '\\');
    if (qdtext) {
      ++g->mInPtr;
      continue;
    }
    // A quoted-pair is a backslash plus any octet up to 0x7F other than CR or LF. A backslash
    // without such a follower ends the scan, and the closing-quote test then fails on the
    // backslash.
    if (c == '\\') {
      int d = apGenPeek(g, 1);
      if (d >= 0 && d != '\r' && d != '\n' && d <= 0x7F) {
        g->mInPtr += 2;
        continue;
      }
    }
    break;
  }
  // len counts quoted-pairs raw, backslashes included. For example, the content a\"b between the
  // quotes gives len 4.
  xui32 len = static_cast<xui32>(g->mInPtr - body);
  // An over-long string fails the whole rule instead of being cut short, and the cursor returns to
  // before the opening quote.
  if (apGenChar(g, '"') != 0 || len > MIME_QSTR_MAX) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  // length and value exclude the quotes. value is a fixed array, and the MIME_QSTR_MAX check above
  // bounds this memcpy.
  v->length = static_cast<xui16>(len);
  memcpy(v->value, body, len);
  // Trailing LWS belongs to this rule, so callers need not skip it.
  mimeLexLwsOpt(g, kNames);
  return sEnd(g, fn, 0);
}

// MimeMType: a basic media type keyword (_1), else a token (_2).
xui16 _xdMimeMsg_MimeMType(ApGlb* g, MimeMType* v) {
  static const ApGenWordTrc kTrc = {kSrc, "_xdMimeMsg_MimeMType", "_xdMimeMsg_MimeMType_1",
                                    "_xdMimeMsg_MimeMType_2"};
  // The keyword table is tried before the token class. choice tells which union member, keyword or
  // token text, holds the result.
  return apGenDecWordOrText(g, kMTypeW, _tokMimeMsg_Token_P_1.m, &v->choice, &v->u.mBasicMType,
                            &v->u.mOtherMType, &kTrc);
}

// MimeMPrm: token [LWS] "=" [LWS] (token / MimeQStr).
xui16 _xdMimeMsg_MimeMPrm(ApGlb* g, MimeMPrm* v) {
  const char* fn = "_xdMimeMsg_MimeMPrm";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  if (sTokenText(g, &v->mMAttribute) != 0) return sEnd(g, fn, 1);
  mimeLexLwsOpt(g, kNames);
  if (apGenChar(g, '=') != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  mimeLexLwsOpt(g, kNames);
  // The next octet picks the branch: a token character tries a token, a quote tries a quoted
  // string. Any other octet, or a failed branch, fails the parameter with the cursor back at the
  // attribute.
  int c = apGenPeek(g);
  if (sIsTokenChar(c)) {
    if (sTokenText(g, &v->u.mMValueToken) == 0) {
      v->choice = MimeMPrm_mMValueToken_chosen;
      return sEnd(g, fn, 0);
    }
  } else if (c == '"') {
    if (_xdMimeMsg_MimeQStr_P_2(g, &v->u.mMValueQStr) == 0) {
      v->choice = MimeMPrm_mMValueQStr_chosen;
      return sEnd(g, fn, 0);
    }
  }
  g->mInPtr = s;
  return sEnd(g, fn, 1);
}

// One element of MimeMPrmList: [LWS] ";" [LWS] MimeMPrm; its node is taken
// first and linked at the tail only when the element matched.
xui16 _xdMimeMsg_MimeMPrmList_P_1(ApGlb* g, MimeMPrmList_**& tail) {
  const char* fn = "_xdMimeMsg_MimeMPrmList_P_1";
  sStart(g, fn);
  // apGenListAdd takes a node, runs the element on it and links it at *tail only on success. tail
  // is a reference, so the caller's tail advances past each linked node.
  return sEnd(g, fn, apGenListAdd(g, tail, [g](MimeMPrm* v) -> xui16 {
                mimeLexLwsOpt(g, kNames);
                if (apGenChar(g, ';') != 0) return 1;
                mimeLexLwsOpt(g, kNames);
                return _xdMimeMsg_MimeMPrm(g, v);
              }));
}

// MimeMPrmList: 1*9999 elements.
xui16 _xdMimeMsg_MimeMPrmList(ApGlb* g, MimeMPrmList_** head) {
  const char* fn = "_xdMimeMsg_MimeMPrmList";
  sStart(g, fn);
  MimeMPrmList_** tail = head;
  // Elements are matched until one fails. A failed element links nothing and leaves the cursor
  // where the list ends.
  xui16 n = apGenRepeat(g, [&] { return _xdMimeMsg_MimeMPrmList_P_1(g, tail); });
  // An empty list fails the rule, and Content-Type then records no parameters.
  return sEnd(g, fn, n > 0 ? 0 : 1);
}

// MimeContType: "Content-Type" HCOLON [LWS] MimeMType [LWS] "/" [LWS] token
// [MimeMPrmList] line-end.
xui16 _xdMimeMsg_MimeContType(ApGlb* g, MimeContType* v) {
  const char* fn = "_xdMimeMsg_MimeContType";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  // Fields are reset before matching, so a failed rule leaves no stale list or presence bit.
  v->bit_mask = 0;
  v->mMPrmList = nullptr;
  // Every goto fail returns the cursor to the rule's start, so a partly matched Content-Type line
  // can be re-read whole as an extension header.
  if (apGenLit(g, "Content-Type", 12, uFalse) != 0 || apGenHColon(g) != 0) goto fail;
  mimeLexLwsOpt(g, kNames);
  if (_xdMimeMsg_MimeMType(g, &v->mMType) != 0) goto fail;
  mimeLexLwsOpt(g, kNames);
  if (apGenChar(g, '/') != 0) goto fail;
  mimeLexLwsOpt(g, kNames);
  if (sTokenText(g, &v->mMSubType) != 0) goto fail;
  // The parameter list is optional and its failure is not a rule failure. Clearing the head keeps
  // it consistent with the absent presence bit.
  if (_xdMimeMsg_MimeMPrmList(g, &v->mMPrmList) == 0) {
    v->bit_mask |= MimeContType_mMPrmList_present;
  } else {
    v->mMPrmList = nullptr;
  }
  // A line end must follow at once. For example, "Content-Type: text/plain junk" fails here, and
  // the whole line goes to the extension list instead.
  if (mimeLexLineEnd(g) != 0) goto fail;
  return sEnd(g, fn, 0);
fail:
  g->mInPtr = s;
  return sEnd(g, fn, 1);
}

// MimeContEnc_P_3: a basic encoding keyword (_P_3_1), else a token (_P_3_2).
xui16 _xdMimeMsg_MimeContEnc_P_3(ApGlb* g, MimeContEnc* v) {
  static const ApGenWordTrc kTrc = {kSrc, "_xdMimeMsg_MimeContEnc_P_3",
                                    "_xdMimeMsg_MimeContEnc_P_3_1", "_xdMimeMsg_MimeContEnc_P_3_2"};
  return apGenDecWordOrText(g, kEncW, _tokMimeMsg_Token_P_1.m, &v->choice, &v->u.mBasicEncoding,
                            &v->u.mOtherEncoding, &kTrc);
}

// MimeContEnc: "Content-Transfer-Encoding" HCOLON [LWS] (basic / token) line-end.
xui16 _xdMimeMsg_MimeContEnc(ApGlb* g, MimeContEnc* v) {
  const char* fn = "_xdMimeMsg_MimeContEnc";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  if (apGenLit(g, "Content-Transfer-Encoding", 25, uFalse) != 0 || apGenHColon(g) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  mimeLexLwsOpt(g, kNames);
  // The value and the line end must both match; either failure restores the cursor to the field
  // name.
  if (_xdMimeMsg_MimeContEnc_P_3(g, v) != 0 || mimeLexLineEnd(g) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// MimeContLeng: "Content-Length" HCOLON [LWS] 1*DIGIT line-end.
xui16 _xdMimeMsg_MimeContLeng(ApGlb* g, xui32* v) {
  const char* fn = "_xdMimeMsg_MimeContLeng";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  // The digits, their u32 conversion and the line end are handled by the shared Content-Length
  // rule.
  if (apGenLit(g, "Content-Length", 14, uTrue) != 0 || mimeLexContLengRest(g, kNames, v) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// MimeText_P_1: 1*9999(fold / any octet except CR and LF).
xui16 _xdMimeMsg_MimeText_P_1(ApGlb* g, MimeText* v) {
  const char* fn = "_xdMimeMsg_MimeText_P_1";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  xui16 units = 0;
  while (units < AP_GEN_MAX_RPT && apGenRawUnit(g) == 0) ++units;
  // The repetition count is left in mRptIdx for the runtime.
  g->mRptIdx = units;
  if (units == 0) return sEnd(g, fn, 1);
  // The whole matched range, folds included, is passed to apGenCopyOctets as one span.
  if (apGenCopyOctets(g, &v->length, &v->value, s, static_cast<xui32>(g->mInPtr - s)) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// MimeContDesc: "Content-Description" HCOLON [LWS] MimeText line-end.
xui16 _xdMimeMsg_MimeContDesc(ApGlb* g, MimeContDesc* v) {
  const char* fn = "_xdMimeMsg_MimeContDesc";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  if (apGenLit(g, "Content-Description", 19, uTrue) != 0 || apGenHColon(g) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  mimeLexLwsOpt(g, kNames);
  if (_xdMimeMsg_MimeText_P_1(g, &v->mText) != 0 || mimeLexLineEnd(g) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// MimeDispType: a disposition keyword (_1), else a token (_2).
xui16 _xdMimeMsg_MimeDispType(ApGlb* g, MimeDispType* v) {
  static const ApGenWordTrc kTrc = {kSrc, "_xdMimeMsg_MimeDispType", "_xdMimeMsg_MimeDispType_1",
                                    "_xdMimeMsg_MimeDispType_2"};
  return apGenDecWordOrText(g, kDispW, _tokMimeMsg_Token_P_1.m, &v->choice, &v->u.mBasicDispType,
                            &v->u.mOtherDispType, &kTrc);
}

// MimeHandlingPrm_P_3: "optional" / "required" (_P_3_1), else a token (_P_3_2).
xui16 _xdMimeMsg_MimeHandlingPrm_P_3(ApGlb* g, MimeHandlingPrm* v) {
  static const ApGenWordTrc kTrc = {kSrc, "_xdMimeMsg_MimeHandlingPrm_P_3",
                                    "_xdMimeMsg_MimeHandlingPrm_P_3_1",
                                    "_xdMimeMsg_MimeHandlingPrm_P_3_2"};
  return apGenDecWordOrText(g, kHandlingW, _tokMimeMsg_Token_P_1.m, &v->choice,
                            &v->u.mBasicHandling, &v->u.mOtherHandling, &kTrc);
}

// MimeHandlingPrm: "handling" [LWS] "=" [LWS] ("optional" / "required" / token).
xui16 _xdMimeMsg_MimeHandlingPrm(ApGlb* g, MimeHandlingPrm* v) {
  const char* fn = "_xdMimeMsg_MimeHandlingPrm";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  // If the name does not match, the cursor has not moved, so no restore is needed.
  if (apGenLit(g, "handling", 8, uTrue) != 0) return sEnd(g, fn, 1);
  mimeLexLwsOpt(g, kNames);
  if (apGenChar(g, '=') != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  mimeLexLwsOpt(g, kNames);
  // The value may be "optional", "required" or any token; a token that is not a keyword is kept as
  // text.
  if (_xdMimeMsg_MimeHandlingPrm_P_3(g, v) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// IPv4address: 1*3DIGIT "." 1*3DIGIT "." 1*3DIGIT "." 1*3DIGIT. Returns the
// length matched, 0 for none (cursor unchanged).
xui32 sIpv4(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && apGenChar(g, '.') != 0) {
      g->mInPtr = s;
      return 0;
    }
    if (apGenRun(g, _tokMimeMsg_DIGIT.m, 3) == 0) {
      g->mInPtr = s;
      return 0;
    }
  }
  return static_cast<xui32>(g->mInPtr - s);
}

// hex4: 1*4HEXDIG.
xui32 sHex4(ApGlb* g) { return apGenRun(g, _tokMimeMsg_HEXDIG.m, 4); }

// MimeHexSeq_P_2: ":" hex4, not taken when the hex4 is followed by ".".
xui16 _xdMimeMsg_MimeHexSeq_P_2(ApGlb* g) {
  const char* fn = "_xdMimeMsg_MimeHexSeq_P_2";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  if (apGenChar(g, ':') != 0 || sHex4(g) == 0 || apGenPeek(g) == '.') {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// MimeHexSeq: hex4 *(":" hex4).
xui16 _xdMimeMsg_MimeHexSeq(ApGlb* g) {
  const char* fn = "_xdMimeMsg_MimeHexSeq";
  sStart(g, fn);
  if (sHex4(g) == 0) return sEnd(g, fn, 1);
  xui16 n = 0;
  while (n < AP_GEN_MAX_RPT && _xdMimeMsg_MimeHexSeq_P_2(g) == 0) ++n;
  // Success needs one hex group; the count of further groups is not used.
  return sEnd(g, fn, 0);
}

// MimeHexPart_O_2: [ "::" [hexseq] ] after a leading hexseq.
xui16 _xdMimeMsg_MimeHexPart_O_2(ApGlb* g) {
  const char* fn = "_xdMimeMsg_MimeHexPart_O_2";
  sStart(g, fn);
  if (apGenLit(g, "::", 2, uFalse) != 0) return sEnd(g, fn, 1);
  (void)_xdMimeMsg_MimeHexSeq(g);
  return sEnd(g, fn, 0);
}

// hexpart: hexseq [ "::" [hexseq] ] / "::" [hexseq].
xui16 sHexPart(ApGlb* g) {
  // The leading-hexseq form is tried first, and its optional "::" tail never fails it. For
  // "[::1]", the hexseq fails at ':', then "::" and the hexseq "1" match.
  if (_xdMimeMsg_MimeHexSeq(g) == 0) {
    (void)_xdMimeMsg_MimeHexPart_O_2(g);
    return 0;
  }
  if (apGenLit(g, "::", 2, uFalse) != 0) return 1;
  (void)_xdMimeMsg_MimeHexSeq(g);
  return 0;
}

// MimeIpv6_O_3: [":" IPv4address].
xui16 _xdMimeMsg_MimeIpv6_O_3(ApGlb* g, MimeIpv6* v) {
  const char* fn = "_xdMimeMsg_MimeIpv6_O_3";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  if (apGenChar(g, ':') != 0) return sEnd(g, fn, 1);
  uint8_t* t = g->mInPtr;
  xui32 n = sIpv4(g);
  // The IPv4 text is copied without its leading colon.
  if (n == 0 || apGenCopyText(g, &v->mIpv4, t, n) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  // The presence bit is set only after the copy succeeded.
  v->bit_mask |= MimeIpv6_mIpv4_present;
  return sEnd(g, fn, 0);
}

// MimeIpv6: "[" hexpart [":" IPv4address] "]".
xui16 _xdMimeMsg_MimeIpv6(ApGlb* g, MimeIpv6* v) {
  const char* fn = "_xdMimeMsg_MimeIpv6";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  v->bit_mask = 0;
  if (apGenChar(g, '[') != 0) return sEnd(g, fn, 1);
  uint8_t* h = g->mInPtr;
  // The hex part is stored exactly as matched, colons included. For example, "[fe80::1]" stores
  // "fe80::1".
  if (sHexPart(g) != 0 || apGenCopyText(g, &v->mHexPart, h, static_cast<xui32>(g->mInPtr - h)) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  (void)_xdMimeMsg_MimeIpv6_O_3(g, v);
  // A missing "]" fails the whole address, even after a matched IPv4 tail.
  if (apGenChar(g, ']') != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// MimeHostVal_1: IPv4address.
xui16 _xdMimeMsg_MimeHostVal_1(ApGlb* g, char** v) {
  const char* fn = "_xdMimeMsg_MimeHostVal_1";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  xui32 n = sIpv4(g);
  if (n == 0) return sEnd(g, fn, 1);
  if (apGenCopyText(g, v, s, n) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// MimeHostVal_2: host-name, 1*(alnum / "-") "." 1*(alnum / "-" / ".").
xui16 _xdMimeMsg_MimeHostVal_2(ApGlb* g, char** v) {
  const char* fn = "_xdMimeMsg_MimeHostVal_2";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  // A host name needs at least one dot: "a.b" matches, "localhost" fails. The copied text runs
  // from the first label to the end of the second run.
  if (apGenRun(g, _tokMimeMsg_HostNameVal_P_1.m) == 0 || apGenChar(g, '.') != 0 ||
      apGenRun(g, _tokMimeMsg_HostNameVal_P_5.m) == 0 ||
      apGenCopyText(g, v, s, static_cast<xui32>(g->mInPtr - s)) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// MimeHostVal: IPv4address / MimeIpv6 / host-name.
xui16 _xdMimeMsg_MimeHostVal(ApGlb* g, MimeHostVal* v) {
  const char* fn = "_xdMimeMsg_MimeHostVal";
  sStart(g, fn);
  if (_xdMimeMsg_MimeHostVal_1(g, &v->u.mIpv4) == 0) {
    v->choice = MimeHostVal_mIpv4_chosen;
    return sEnd(g, fn, 0);
  }
  if (_xdMimeMsg_MimeIpv6(g, &v->u.mIpv6) == 0) {
    v->choice = MimeHostVal_mIpv6_chosen;
    return sEnd(g, fn, 0);
  }
  if (_xdMimeMsg_MimeHostVal_2(g, &v->u.mHostNameVal) == 0) {
    v->choice = MimeHostVal_mHostNameVal_chosen;
    return sEnd(g, fn, 0);
  }
  return sEnd(g, fn, 1);
}

// MimeGenVal_1: host value, tried only at "-", a digit, a letter or "[".
xui16 _xdMimeMsg_MimeGenVal_1(ApGlb* g, MimeHostVal* v) {
  const char* fn = "_xdMimeMsg_MimeGenVal_1";
  sStart(g, fn);
  int c = apGenPeek(g);
  // Only octets that can start one of the three host forms reach them.
  if (!(c == '-' || c == '[' || (c >= 0 && _tokMimeMsg_HostNameVal_P_1.m[c] != 0))) {
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, _xdMimeMsg_MimeHostVal(g, v));
}

// MimeGenVal_2: token.
xui16 _xdMimeMsg_MimeGenVal_2(ApGlb* g, char** v) {
  const char* fn = "_xdMimeMsg_MimeGenVal_2";
  sStart(g, fn);
  return sEnd(g, fn, sTokenText(g, v));
}

// MimeGenVal: MimeQStr / MimeHostVal / token (choice 2, 1, 3 in that order).
xui16 _xdMimeMsg_MimeGenVal(ApGlb* g, MimeGenVal* v) {
  const char* fn = "_xdMimeMsg_MimeGenVal";
  sStart(g, fn);
  // A quoted string is tried only at a quote. If it fails, the host and token branches still run
  // from the same octet.
  if (apGenPeek(g) == '"' && _xdMimeMsg_MimeQStr_P_2(g, &v->u.mQStr) == 0) {
    v->choice = MimeGenVal_mQStr_chosen;
    return sEnd(g, fn, 0);
  }
  // A host match wins over a token. For example, "abc.def" becomes a host name; "abc" fails the
  // host forms and is then taken as a token.
  if (_xdMimeMsg_MimeGenVal_1(g, &v->u.mHostVal) == 0) {
    v->choice = MimeGenVal_mHostVal_chosen;
    return sEnd(g, fn, 0);
  }
  if (_xdMimeMsg_MimeGenVal_2(g, &v->u.mToken) == 0) {
    v->choice = MimeGenVal_mToken_chosen;
    return sEnd(g, fn, 0);
  }
  return sEnd(g, fn, 1);
}

// MimeGenPrm_O_2: [LWS] "=" [LWS] MimeGenVal.
xui16 _xdMimeMsg_MimeGenPrm_O_2(ApGlb* g, MimeGenPrm* v) {
  const char* fn = "_xdMimeMsg_MimeGenPrm_O_2";
  sStart(g, fn);
  // On failure, the LWS consumed before "=" is given back too.
  uint8_t* s = g->mInPtr;
  mimeLexLwsOpt(g, kNames);
  if (apGenChar(g, '=') != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  mimeLexLwsOpt(g, kNames);
  if (_xdMimeMsg_MimeGenVal(g, &v->mGenPrmValue) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  v->bit_mask |= MimeGenPrm_mGenPrmValue_present;
  return sEnd(g, fn, 0);
}

// MimeGenPrm: token [ [LWS] "=" [LWS] MimeGenVal ].
xui16 _xdMimeMsg_MimeGenPrm(ApGlb* g, MimeGenPrm* v) {
  const char* fn = "_xdMimeMsg_MimeGenPrm";
  sStart(g, fn);
  v->bit_mask = 0;
  if (sTokenText(g, &v->mGenPrmName) != 0) return sEnd(g, fn, 1);
  (void)_xdMimeMsg_MimeGenPrm_O_2(g, v);
  // A name without "=" and a value is a complete parameter; its value bit stays clear.
  return sEnd(g, fn, 0);
}

// The first disposition-parameter alternative, wrapped so it has its own trace lines.
xui16 _xdMimeMsg_MimeDispPrm_1(ApGlb* g, MimeHandlingPrm* v) {
  const char* fn = "_xdMimeMsg_MimeDispPrm_1";
  sStart(g, fn);
  return sEnd(g, fn, _xdMimeMsg_MimeHandlingPrm(g, v));
}

xui16 _xdMimeMsg_MimeDispPrm_2(ApGlb* g, MimeGenPrm* v) {
  const char* fn = "_xdMimeMsg_MimeDispPrm_2";
  sStart(g, fn);
  return sEnd(g, fn, _xdMimeMsg_MimeGenPrm(g, v));
}

// MimeDispPrm: MimeHandlingPrm / MimeGenPrm.
xui16 _xdMimeMsg_MimeDispPrm(ApGlb* g, MimeDispPrm* v) {
  const char* fn = "_xdMimeMsg_MimeDispPrm";
  sStart(g, fn);
  // handling is tried before the generic parameter. "handling=foo" becomes a handling parameter
  // with the token foo, while "handlingx=1" fails at "=" and becomes a generic parameter.
  if (_xdMimeMsg_MimeDispPrm_1(g, &v->u.mHandlingPrm) == 0) {
    v->choice = MimeDispPrm_mHandlingPrm_chosen;
    return sEnd(g, fn, 0);
  }
  if (_xdMimeMsg_MimeDispPrm_2(g, &v->u.mGenPrm) == 0) {
    v->choice = MimeDispPrm_mGenPrm_chosen;
    return sEnd(g, fn, 0);
  }
  return sEnd(g, fn, 1);
}

// One element of MimeDispPrmList: [LWS] ";" [LWS] MimeDispPrm (node first).
xui16 _xdMimeMsg_MimeDispPrmList_P_1(ApGlb* g, MimeDispPrmList_**& tail) {
  const char* fn = "_xdMimeMsg_MimeDispPrmList_P_1";
  sStart(g, fn);
  return sEnd(g, fn, apGenListAdd(g, tail, [g](MimeDispPrm* v) -> xui16 {
                mimeLexLwsOpt(g, kNames);
                if (apGenChar(g, ';') != 0) return 1;
                mimeLexLwsOpt(g, kNames);
                return _xdMimeMsg_MimeDispPrm(g, v);
              }));
}

// MimeDispPrmList: 1*9999 elements.
xui16 _xdMimeMsg_MimeDispPrmList(ApGlb* g, MimeDispPrmList_** head) {
  const char* fn = "_xdMimeMsg_MimeDispPrmList";
  sStart(g, fn);
  MimeDispPrmList_** tail = head;
  xui16 n = apGenRepeat(g, [&] { return _xdMimeMsg_MimeDispPrmList_P_1(g, tail); });
  return sEnd(g, fn, n > 0 ? 0 : 1);
}

// MimeContDisp: "Content-Disposition" HCOLON [LWS] MimeDispType
// [MimeDispPrmList] line-end.
xui16 _xdMimeMsg_MimeContDisp(ApGlb* g, MimeContDisp* v) {
  const char* fn = "_xdMimeMsg_MimeContDisp";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  // Both fields are reset first, as in Content-Type, so a failed rule leaves neither a list nor a
  // bit.
  v->bit_mask = 0;
  v->mDispPrmList = nullptr;
  if (apGenLit(g, "Content-Disposition", 19, uTrue) != 0 || apGenHColon(g) != 0) goto fail;
  mimeLexLwsOpt(g, kNames);
  if (_xdMimeMsg_MimeDispType(g, &v->mDispType) != 0) goto fail;
  // The parameter list is optional; without it, a disposition type followed by the line end is
  // enough.
  if (_xdMimeMsg_MimeDispPrmList(g, &v->mDispPrmList) == 0) {
    v->bit_mask |= MimeContDisp_mDispPrmList_present;
  } else {
    v->mDispPrmList = nullptr;
  }
  if (mimeLexLineEnd(g) != 0) goto fail;
  return sEnd(g, fn, 0);
fail:
  g->mInPtr = s;
  return sEnd(g, fn, 1);
}

// MimeExtHdr: token HCOLON [LWS] ext-value line-end.
xui16 _xdMimeMsg_MimeExtHdr(ApGlb* g, MimeExtHdr* v) {
  const char* fn = "_xdMimeMsg_MimeExtHdr";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  const uint8_t* val = nullptr;
  xui32 len = 0;
  // The name is any token, so a known field that failed its own rule is stored here with its raw
  // value.
  if (sTokenText(g, &v->mHdrName) != 0) return sEnd(g, fn, 1);
  if (apGenHColon(g) != 0) goto fail;
  mimeLexLwsOpt(g, kNames);
  if (mimeLexExtValue(g, kNames, &val, &len) != 0) goto fail;
  if (mimeLexLineEnd(g) != 0) goto fail;
  // The value is copied only after the line end matched.
  if (apGenCopyOctets(g, &v->mHdrValue.length, &v->mHdrValue.value, val, len) != 0) goto fail;
  return sEnd(g, fn, 0);
fail:
  g->mInPtr = s;
  return sEnd(g, fn, 1);
}

// One extension header appended at the tail of the list (node first).
xui16 _xdMimeMsg_MimeExtHdrList_P_1(ApGlb* g, MimeExtHdrList_**& tail) {
  const char* fn = "_xdMimeMsg_MimeExtHdrList_P_1";
  sStart(g, fn);
  return sEnd(g, fn,
              apGenListAdd(g, tail, [g](MimeExtHdr* v) { return _xdMimeMsg_MimeExtHdr(g, v); }));
}

// One extension header per call. The repetition over lines happens in MimePartHeader, one line at
// a time.
xui16 _xdMimeMsg_MimeExtHdrList(ApGlb* g, MimeExtHdrList_**& tail) {
  const char* fn = "_xdMimeMsg_MimeExtHdrList";
  sStart(g, fn);
  return sEnd(g, fn, _xdMimeMsg_MimeExtHdrList_P_1(g, tail));
}

// Known fields of the part header.
enum MimeKnown { mimeKnown_None, mimeKnown_ContType, mimeKnown_ContEnc, mimeKnown_ContDesc,
                 mimeKnown_ContDisp, mimeKnown_ContLeng };

// Which known field's name begins the line (cursor unchanged).
MimeKnown sSelectKnown(ApGlb* g) {
  // Only the names are compared. The cursor is restored so the chosen field rule matches its name
  // again from the line start.
  uint8_t* s = g->mInPtr;
  MimeKnown k = mimeKnown_None;
  if (apGenLit(g, "Content-Type", 12, uFalse) == 0) {
    k = mimeKnown_ContType;
  } else if (apGenLit(g, "Content-Transfer-Encoding", 25, uFalse) == 0) {
    k = mimeKnown_ContEnc;
  } else if (apGenLit(g, "Content-Description", 19, uTrue) == 0) {
    k = mimeKnown_ContDesc;
  } else if (apGenLit(g, "Content-Disposition", 19, uTrue) == 0) {
    k = mimeKnown_ContDisp;
  } else if (apGenLit(g, "Content-Length", 14, uTrue) == 0) {
    k = mimeKnown_ContLeng;
  }
  g->mInPtr = s;
  return k;
}

// Decodes one known field into its member and commits it only when the rule
// matched the whole line and the field was not stored before; otherwise the
// member keeps what it held.

// MimePartHeader_B_1_1: one known field.
xui16 _xdMimeMsg_MimePartHeader_B_1_1(ApGlb* g, MimePartHeader* v) {
  const char* fn = "_xdMimeMsg_MimePartHeader_B_1_1";
  sStart(g, fn);
  xui16 rc = 1;
  // With no known name, rc stays 1 and the line is tried as an extension header.
  switch (sSelectKnown(g)) {
    case mimeKnown_ContType:
      // A second Content-Type line also returns 1 here. The first value is kept, and the repeat is
      // stored as an extension header.
      rc = mimeLexKnownField(g, kSrc, v, &v->mContType, _xdMimeMsg_MimeContType,
                       MimePartHeader_mContType_present, "mContType");
      break;
    case mimeKnown_ContEnc:
      rc = mimeLexKnownField(g, kSrc, v, &v->mContEnc, _xdMimeMsg_MimeContEnc,
                       MimePartHeader_mContEnc_present, "mContEnc");
      break;
    case mimeKnown_ContDesc:
      rc = mimeLexKnownField(g, kSrc, v, &v->mContDesc, _xdMimeMsg_MimeContDesc,
                       MimePartHeader_mContDesc_present, "mContDesc");
      break;
    case mimeKnown_ContDisp:
      rc = mimeLexKnownField(g, kSrc, v, &v->mContDisp, _xdMimeMsg_MimeContDisp,
                       MimePartHeader_mContDisp_present, "mContDisp");
      break;
    case mimeKnown_ContLeng:
      rc = mimeLexKnownField(g, kSrc, v, &v->mContLeng, _xdMimeMsg_MimeContLeng,
                       MimePartHeader_mContLeng_present, "mContLeng");
      break;
    case mimeKnown_None:
      break;
  }
  return sEnd(g, fn, rc);
}

// MimePartHeader_B_1_2: one extension header.
xui16 _xdMimeMsg_MimePartHeader_B_1_2(ApGlb* g, MimePartHeader* v, MimeExtHdrList_**& tail) {
  const char* fn = "_xdMimeMsg_MimePartHeader_B_1_2";
  sStart(g, fn);
  if (_xdMimeMsg_MimeExtHdrList(g, tail) != 0) return sEnd(g, fn, 1);
  // Each extension line sets the same bit; the list grows through tail.
  v->bit_mask |= MimePartHeader_mExtHdrList_present;
  return sEnd(g, fn, 0);
}

// MimePartHeader_B_1: one header line: known field, else extension header
// from the line's first octet.
xui16 _xdMimeMsg_MimePartHeader_B_1(ApGlb* g, MimePartHeader* v, MimeExtHdrList_**& tail) {
  const char* fn = "_xdMimeMsg_MimePartHeader_B_1";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  g->mAltPtr = s;
  if (_xdMimeMsg_MimePartHeader_B_1_1(g, v) == 0) return sEnd(g, fn, 0);
  // Each branch starts from the line's first octet.
  g->mInPtr = s;
  if (_xdMimeMsg_MimePartHeader_B_1_2(g, v, tail) == 0) return sEnd(g, fn, 0);
  g->mInPtr = s;
  return sEnd(g, fn, 1);
}

// MimePartHeader: 1*header-line block-end.
xui16 _xdMimeMsg_MimePartHeader(ApGlb* g, MimePartHeader* v) {
  const char* fn = "_xdMimeMsg_MimePartHeader";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  v->bit_mask = 0;
  v->mExtHdrList = nullptr;
  // Enter and leave bracket the header set; mimeLexKnownField marks each stored field in it
  // through apGenSetMark.
  if (apGenSetEnter(g, kSrc) != 0) return sEnd(g, fn, 1);
  MimeExtHdrList_** tail = &v->mExtHdrList;
  xui16 n = 0;
  while (n < AP_GEN_MAX_RPT && _xdMimeMsg_MimePartHeader_B_1(g, v, tail) == 0) ++n;
  // At least one header line is needed, followed by the closing empty line. A part that starts
  // with its empty line fails the header decode.
  if (n == 0 || apGenSetLeave(g, kSrc, 0) != 0 || apGenBlockEnd(g) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// ===========================================================================
// Encoding.

xui16 _xeMimeMsg_MimeQStr(ApGlb* g, const MimeQStr* v, xui16 q1, xui16 q2) {
  // value is a fixed array, so the length is checked before writing; an over-long length reports
  // apErrNo_Space.
  if (v->length > MIME_QSTR_MAX) {
    g->mErrNo = apErrNo_Space;
    apGenErr(g, "[QStr length] ");
    return 1;
  }
  // q1 and q2 select which pool entries supply the quotes: 4 and 5 for a media parameter, 18 and
  // 19 for a generic value.
  if (apGenEncCut(g, q1) != 0 || apGenEncBytes(g, v->value, v->length) != 0 ||
      apGenEncCut(g, q2) != 0) {
    return 1;
  }
  return 0;
}

xui16 _xeMimeMsg_MimeMPrm(ApGlb* g, const MimeMPrm* v) {
  // Parameters are written as attribute "=" value with no white space, whatever spacing the input
  // had.
  if (apGenEncStr(g, v->mMAttribute) != 0 || apGenEncCut(g, kCutMPrmEq) != 0) {
    return apGenFail(g, "MPrm");
  }
  return apGenChoiceOut(
      g, v->choice, "MPrm", [&] { return apGenEncStr(g, v->u.mMValueToken); },
      [&] { return _xeMimeMsg_MimeQStr(g, &v->u.mMValueQStr, kCutMPrmQ1, kCutMPrmQ2); });
}

xui16 _xeMimeMsg_MimeContType(ApGlb* g, const MimeContType* v) {
  if (apGenEncCut(g, kCutContType) != 0) return apGenFail(g, "ContType");
  const MimeMType& t = v->mMType;
  // A keyword choice writes the keyword. The token text is passed only when the other-type member
  // is the chosen one.
  if (apGenEncWordOrText(g, kMTypeW, "MType", t.choice, t.u.mBasicMType,
                         t.choice == MimeMType_mOtherMType_chosen ? t.u.mOtherMType : nullptr) !=
      0) {
    return apGenFail(g, "ContType");
  }
  if (apGenEncCut(g, kCutSlash) != 0 || apGenEncStr(g, v->mMSubType) != 0) {
    return apGenFail(g, "ContType");
  }
  // Each parameter is written as ";" followed by the parameter. For example, text, plain and one
  // parameter charset=utf-8 give "Content-Type:text/plain;charset=utf-8" followed by CR LF.
  if ((v->bit_mask & MimeContType_mMPrmList_present) &&
      apGenEncList(g, v->mMPrmList, "mPrmList", "MPrmList",
                   [g](const MimeMPrmList_* n, xui32) -> xui16 {
                     // The lambda yields true on failure, which converts to 1.
                     return apGenEncCut(g, kCutMPrmSemi) != 0 || _xeMimeMsg_MimeMPrm(g, &n->value) != 0;
                   }) != 0) {
    return apGenFail(g, "ContType");
  }
  if (apGenEncCut(g, kCutContTypeEnd) != 0) return apGenFail(g, "ContType");
  return 0;
}

xui16 _xeMimeMsg_MimeContEnc(ApGlb* g, const MimeContEnc* v) {
  if (apGenEncCut(g, kCutContEnc) != 0) return apGenFail(g, "ContEnc");
  if (apGenEncWordOrText(g, kEncW, "ContEnc", v->choice, v->u.mBasicEncoding,
                         v->choice == MimeContEnc_mOtherEncoding_chosen ? v->u.mOtherEncoding
                                                                        : nullptr) != 0) {
    return 1;
  }
  if (apGenEncCut(g, kCutContEncEnd) != 0) return apGenFail(g, "ContEnc");
  return 0;
}

xui16 _xeMimeMsg_MimeContDesc(ApGlb* g, const MimeContDesc* v) {
  // A null text value writes zero octets, whatever its length field says.
  if (apGenEncCut(g, kCutContDesc) != 0 ||
      apGenEncBytes(g, v->mText.value, v->mText.value == nullptr ? 0 : v->mText.length) != 0 ||
      apGenEncCut(g, kCutContDescEnd) != 0) {
    return apGenFail(g, "ContDesc");
  }
  return 0;
}

xui16 _xeMimeMsg_MimeDispType(ApGlb* g, const MimeDispType* v) {
  return apGenEncWordOrText(
      g, kDispW, "DispType", v->choice, v->u.mBasicDispType,
      v->choice == MimeDispType_mOtherDispType_chosen ? v->u.mOtherDispType : nullptr);
}

xui16 _xeMimeMsg_MimeHandlingPrm(ApGlb* g, const MimeHandlingPrm* v) {
  // "handling=" is one pool entry, so the value follows the equals sign directly.
  if (apGenEncCut(g, kCutHandling) != 0) return apGenFail(g, "HandlingPrm");
  return apGenEncWordOrText(
      g, kHandlingW, "HandlingPrm", v->choice, v->u.mBasicHandling,
      v->choice == MimeHandlingPrm_mOtherHandling_chosen ? v->u.mOtherHandling : nullptr);
}

xui16 _xeMimeMsg_MimeIpv6(ApGlb* g, const MimeIpv6* v) {
  if (apGenEncCut(g, kCutIpv6Open) != 0 || apGenEncStr(g, v->mHexPart) != 0) {
    return apGenFail(g, "Ipv6");
  }
  if ((v->bit_mask & MimeIpv6_mIpv4_present) &&
      (apGenEncCut(g, kCutIpv6Colon) != 0 || apGenEncStr(g, v->mIpv4) != 0)) {
    return apGenFail(g, "Ipv6");
  }
  if (apGenEncCut(g, kCutIpv6Close) != 0) return apGenFail(g, "Ipv6");
  return 0;
}

xui16 _xeMimeMsg_MimeHostVal(ApGlb* g, const MimeHostVal* v) {
  return apGenChoiceOut(
      g, v->choice, "HostVal", [&] { return apGenEncStr(g, v->u.mIpv4); },
      [&] { return _xeMimeMsg_MimeIpv6(g, &v->u.mIpv6); },
      [&] { return apGenEncStr(g, v->u.mHostNameVal); });
}

xui16 _xeMimeMsg_MimeGenVal(ApGlb* g, const MimeGenVal* v) {
  // The lambdas are listed by choice value: the host value (1) before the quoted string (2), then
  // the token (3), unlike the decode order.
  return apGenChoiceOut(
      g, v->choice, "GenVal", [&] { return _xeMimeMsg_MimeHostVal(g, &v->u.mHostVal); },
      [&] { return _xeMimeMsg_MimeQStr(g, &v->u.mQStr, kCutGenQ1, kCutGenQ2); },
      [&] { return apGenEncStr(g, v->u.mToken); });
}

xui16 _xeMimeMsg_MimeGenPrm(ApGlb* g, const MimeGenPrm* v) {
  if (apGenEncStr(g, v->mGenPrmName) != 0) return apGenFail(g, "GenPrm");
  if (v->bit_mask & MimeGenPrm_mGenPrmValue_present) {
    if (apGenEncCut(g, kCutGenEq) != 0 || _xeMimeMsg_MimeGenVal(g, &v->mGenPrmValue) != 0) {
      return apGenFail(g, "GenPrm");
    }
  }
  return 0;
}

xui16 _xeMimeMsg_MimeDispPrm(ApGlb* g, const MimeDispPrm* v) {
  return apGenChoiceOut(
      g, v->choice, "DispPrm", [&] { return _xeMimeMsg_MimeHandlingPrm(g, &v->u.mHandlingPrm); },
      [&] { return _xeMimeMsg_MimeGenPrm(g, &v->u.mGenPrm); });
}

xui16 _xeMimeMsg_MimeContDisp(ApGlb* g, const MimeContDisp* v) {
  // Nothing is written after the colon. For example:
  // "Content-Disposition:render;handling=optional" followed by CR LF.
  if (apGenEncCut(g, kCutContDisp) != 0) return apGenFail(g, "ContDisp");
  if (_xeMimeMsg_MimeDispType(g, &v->mDispType) != 0) return apGenFail(g, "ContDisp");
  if ((v->bit_mask & MimeContDisp_mDispPrmList_present) &&
      apGenEncList(g, v->mDispPrmList, "dispPrmList", "DispPrmList",
                   [g](const MimeDispPrmList_* n, xui32) -> xui16 {
                     return apGenEncCut(g, kCutDispSemi) != 0 ||
                            _xeMimeMsg_MimeDispPrm(g, &n->value) != 0;
                   }) != 0) {
    return apGenFail(g, "ContDisp");
  }
  if (apGenEncCut(g, kCutContDispEnd) != 0) return apGenFail(g, "ContDisp");
  return 0;
}

xui16 _xeMimeMsg_MimeExtHdr(ApGlb* g, const MimeExtHdr* v) {
  const MimePayload& p = v->mHdrValue;
  // Name, ":" and raw value are written with nothing between them; a null value writes no octets.
  if (apGenEncStr(g, v->mHdrName) != 0 || apGenEncCut(g, kCutExtColon) != 0 ||
      apGenEncBytes(g, p.value, p.value == nullptr ? 0 : p.length) != 0 ||
      apGenEncCut(g, kCutExtEnd) != 0) {
    return apGenFail(g, "ExtHdr");
  }
  return 0;
}

// Fields are written in a fixed order: type, transfer encoding, description, disposition, length,
// then extensions. Only fields with presence bits are written, whatever order they had in the
// input.
xui16 _xeMimeMsg_MimePartHeader(ApGlb* g, const MimePartHeader* v) {
  const char* rule = "PartHeader";
  if ((v->bit_mask & MimePartHeader_mContType_present) &&
      _xeMimeMsg_MimeContType(g, &v->mContType) != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & MimePartHeader_mContEnc_present) &&
      _xeMimeMsg_MimeContEnc(g, &v->mContEnc) != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & MimePartHeader_mContDesc_present) &&
      _xeMimeMsg_MimeContDesc(g, &v->mContDesc) != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & MimePartHeader_mContDisp_present) &&
      _xeMimeMsg_MimeContDisp(g, &v->mContDisp) != 0) {
    return apGenFail(g, rule);
  }
  if (v->bit_mask & MimePartHeader_mContLeng_present) {
    // The length is written as a number between its name and CR LF.
    if (apGenEncCut(g, kCutContLeng) != 0 || apGenEncUInt(g, v->mContLeng) != 0 ||
        apGenEncCut(g, kCutContLengEnd) != 0) {
      return apGenFail(g, rule);
    }
  }
  if ((v->bit_mask & MimePartHeader_mExtHdrList_present) &&
      apGenEncList(g, v->mExtHdrList, "extHdrList", "ExtHdrList",
                   [g](const MimeExtHdrList_* n, xui32) {
                     return _xeMimeMsg_MimeExtHdr(g, &n->value);
                   }) != 0) {
    return apGenFail(g, rule);
  }
  // The block always ends with the empty line. A header with no bits set encodes to CR LF alone.
  if (apGenEncCut(g, kCutBlockEnd) != 0) return apGenFail(g, rule);
  return 0;
}

// ===========================================================================
// Tracing.

xui16 _xtMimeMsg_MimeQStr(ApGlb* g, const MimeQStr* v, xui16 sp, const char* name) {
  // Same length guard as the encoder, so an over-long value is never read.
  if (v->length > MIME_QSTR_MAX) {
    g->mErrNo = apErrNo_Space;
    apGenErr(g, "[QStr length] ");
    return 1;
  }
  return apGenTrcOctets(g, sp, name, v->value, v->length);
}

xui16 _xtMimeMsg_MimeMPrm(ApGlb* g, const MimeMPrm* v, xui16 sp) {
  // Each nesting level indents two more spaces.
  xui16 sp2 = static_cast<xui16>(sp + 2);
  if (apGenTrcOpen(g, sp, "mMPrm") != 0 ||
      apGenTrcText(g, sp2, "mMAttribute", v->mMAttribute) != 0) {
    return apGenFail(g, "MPrm");
  }
  if (apGenChoiceOut(
          g, v->choice, "MPrm",
          [&] { return apGenTrcText(g, sp2, "mMValueToken", v->u.mMValueToken); },
          [&] { return _xtMimeMsg_MimeQStr(g, &v->u.mMValueQStr, sp2, "mMValueQStr"); }) != 0) {
    return 1;
  }
  if (apGenTrcClose(g, sp) != 0) return apGenFail(g, "MPrm");
  return 0;
}

xui16 _xtMimeMsg_MimeContType(ApGlb* g, const MimeContType* v, xui16 sp) {
  xui16 sp2 = static_cast<xui16>(sp + 2);
  xui16 sp4 = static_cast<xui16>(sp + 4);
  if (apGenTrcOpen(g, sp, "mContType") != 0 || apGenTrcOpen(g, sp2, "mMType") != 0) {
    return apGenFail(g, "ContType");
  }
  const MimeMType& t = v->mMType;
  // The media type is printed inside its own "mMType" group, with its entries at sp4.
  if (apGenTrcWordOrText(g, kMTypeW, "MType", sp4, nullptr, t.choice, t.u.mBasicMType,
                         "mOtherMType",
                         t.choice == MimeMType_mOtherMType_chosen ? t.u.mOtherMType : nullptr) !=
      0) {
    return apGenFail(g, "ContType");
  }
  if (apGenTrcClose(g, sp2) != 0 || apGenTrcText(g, sp2, "mMSubType", v->mMSubType) != 0) {
    return apGenFail(g, "ContType");
  }
  if ((v->bit_mask & MimeContType_mMPrmList_present) &&
      apGenTrcList(g, sp2, "mMPrmList", v->mMPrmList, "mPrmList", "MPrmList",
                   [g](const MimeMPrmList_* n, xui16 at) {
                     return _xtMimeMsg_MimeMPrm(g, &n->value, at);
                   }) != 0) {
    return apGenFail(g, "ContType");
  }
  if (apGenTrcClose(g, sp) != 0) return apGenFail(g, "ContType");
  return 0;
}

xui16 _xtMimeMsg_MimeContEnc(ApGlb* g, const MimeContEnc* v, xui16 sp) {
  return apGenTrcWordOrText(
      g, kEncW, "ContEnc", sp, "mContEnc", v->choice, v->u.mBasicEncoding, "mOtherEncoding",
      v->choice == MimeContEnc_mOtherEncoding_chosen ? v->u.mOtherEncoding : nullptr);
}

xui16 _xtMimeMsg_MimeContDesc(ApGlb* g, const MimeContDesc* v, xui16 sp) {
  if (apGenTrcOpen(g, sp, "mContDesc") != 0 ||
      apGenTrcOctets(g, static_cast<xui16>(sp + 2), "mText", v->mText.value,
                     v->mText.value == nullptr ? 0 : v->mText.length) != 0 ||
      apGenTrcClose(g, sp) != 0) {
    return apGenFail(g, "ContDesc");
  }
  return 0;
}

xui16 _xtMimeMsg_MimeDispType(ApGlb* g, const MimeDispType* v, xui16 sp) {
  return apGenTrcWordOrText(
      g, kDispW, "DispType", sp, "mDispType", v->choice, v->u.mBasicDispType, "mOtherDispType",
      v->choice == MimeDispType_mOtherDispType_chosen ? v->u.mOtherDispType : nullptr);
}

xui16 _xtMimeMsg_MimeHandlingPrm(ApGlb* g, const MimeHandlingPrm* v, xui16 sp) {
  return apGenTrcWordOrText(
      g, kHandlingW, "HandlingPrm", sp, "mHandlingPrm", v->choice, v->u.mBasicHandling,
      "mOtherHandling",
      v->choice == MimeHandlingPrm_mOtherHandling_chosen ? v->u.mOtherHandling : nullptr);
}

xui16 _xtMimeMsg_MimeIpv6(ApGlb* g, const MimeIpv6* v, xui16 sp) {
  xui16 sp2 = static_cast<xui16>(sp + 2);
  if (apGenTrcOpen(g, sp, "mIpv6") != 0 || apGenTrcText(g, sp2, "mHexPart", v->mHexPart) != 0) {
    return apGenFail(g, "Ipv6");
  }
  if ((v->bit_mask & MimeIpv6_mIpv4_present) && apGenTrcText(g, sp2, "mIpv4", v->mIpv4) != 0) {
    return apGenFail(g, "Ipv6");
  }
  if (apGenTrcClose(g, sp) != 0) return apGenFail(g, "Ipv6");
  return 0;
}

xui16 _xtMimeMsg_MimeHostVal(ApGlb* g, const MimeHostVal* v, xui16 sp) {
  xui16 sp2 = static_cast<xui16>(sp + 2);
  if (apGenTrcOpen(g, sp, "mHostVal") != 0) return apGenFail(g, "HostVal");
  if (apGenChoiceOut(
          g, v->choice, "HostVal", [&] { return apGenTrcText(g, sp2, "mIpv4", v->u.mIpv4); },
          [&] { return _xtMimeMsg_MimeIpv6(g, &v->u.mIpv6, sp2); },
          [&] { return apGenTrcText(g, sp2, "mHostNameVal", v->u.mHostNameVal); }) != 0) {
    return 1;
  }
  if (apGenTrcClose(g, sp) != 0) return apGenFail(g, "HostVal");
  return 0;
}

xui16 _xtMimeMsg_MimeGenVal(ApGlb* g, const MimeGenVal* v, xui16 sp) {
  xui16 sp2 = static_cast<xui16>(sp + 2);
  if (apGenTrcOpen(g, sp, "mGenPrmValue") != 0) return apGenFail(g, "GenVal");
  if (apGenChoiceOut(
          g, v->choice, "GenVal", [&] { return _xtMimeMsg_MimeHostVal(g, &v->u.mHostVal, sp2); },
          [&] { return _xtMimeMsg_MimeQStr(g, &v->u.mQStr, sp2, "mQStr"); },
          [&] { return apGenTrcText(g, sp2, "mToken", v->u.mToken); }) != 0) {
    return 1;
  }
  if (apGenTrcClose(g, sp) != 0) return apGenFail(g, "GenVal");
  return 0;
}

xui16 _xtMimeMsg_MimeGenPrm(ApGlb* g, const MimeGenPrm* v, xui16 sp) {
  xui16 sp2 = static_cast<xui16>(sp + 2);
  if (apGenTrcOpen(g, sp, "mGenPrm") != 0 ||
      apGenTrcText(g, sp2, "mGenPrmName", v->mGenPrmName) != 0) {
    return apGenFail(g, "GenPrm");
  }
  if ((v->bit_mask & MimeGenPrm_mGenPrmValue_present) &&
      _xtMimeMsg_MimeGenVal(g, &v->mGenPrmValue, sp2) != 0) {
    return apGenFail(g, "GenPrm");
  }
  if (apGenTrcClose(g, sp) != 0) return apGenFail(g, "GenPrm");
  return 0;
}

xui16 _xtMimeMsg_MimeDispPrm(ApGlb* g, const MimeDispPrm* v, xui16 sp) {
  xui16 sp2 = static_cast<xui16>(sp + 2);
  if (apGenTrcOpen(g, sp, "mDispPrm") != 0) return apGenFail(g, "DispPrm");
  if (apGenChoiceOut(
          g, v->choice, "DispPrm",
          [&] { return _xtMimeMsg_MimeHandlingPrm(g, &v->u.mHandlingPrm, sp2); },
          [&] { return _xtMimeMsg_MimeGenPrm(g, &v->u.mGenPrm, sp2); }) != 0) {
    return 1;
  }
  if (apGenTrcClose(g, sp) != 0) return apGenFail(g, "DispPrm");
  return 0;
}

xui16 _xtMimeMsg_MimeContDisp(ApGlb* g, const MimeContDisp* v, xui16 sp) {
  xui16 sp2 = static_cast<xui16>(sp + 2);
  if (apGenTrcOpen(g, sp, "mContDisp") != 0) return apGenFail(g, "ContDisp");
  if (_xtMimeMsg_MimeDispType(g, &v->mDispType, sp2) != 0) return apGenFail(g, "ContDisp");
  if ((v->bit_mask & MimeContDisp_mDispPrmList_present) &&
      apGenTrcList(g, sp2, "mDispPrmList", v->mDispPrmList, "dispPrmList", "DispPrmList",
                   [g](const MimeDispPrmList_* n, xui16 at) {
                     return _xtMimeMsg_MimeDispPrm(g, &n->value, at);
                   }) != 0) {
    return apGenFail(g, "ContDisp");
  }
  if (apGenTrcClose(g, sp) != 0) return apGenFail(g, "ContDisp");
  return 0;
}

xui16 _xtMimeMsg_MimeExtHdr(ApGlb* g, const MimeExtHdr* v, xui16 sp) {
  xui16 sp2 = static_cast<xui16>(sp + 2);
  const MimePayload& p = v->mHdrValue;
  if (apGenTrcOpen(g, sp, "mExtHdr") != 0 ||
      apGenTrcText(g, sp2, "mHdrName", v->mHdrName) != 0 ||
      apGenTrcOctets(g, sp2, "mHdrValue", p.value, p.value == nullptr ? 0 : p.length) != 0 ||
      apGenTrcClose(g, sp) != 0) {
    return apGenFail(g, "ExtHdr");
  }
  return 0;
}

xui16 _xtMimeMsg_MimePartHeader(ApGlb* g, const MimePartHeader* v, xui16 sp) {
  const char* rule = "PartHeader";
  // All fields are printed at the same indent sp under one head line.
  if (apGenTrcHead(g, uFalse, rule) != 0) return apGenFail(g, rule);
  if ((v->bit_mask & MimePartHeader_mContType_present) &&
      _xtMimeMsg_MimeContType(g, &v->mContType, sp) != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & MimePartHeader_mContEnc_present) &&
      _xtMimeMsg_MimeContEnc(g, &v->mContEnc, sp) != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & MimePartHeader_mContDesc_present) &&
      _xtMimeMsg_MimeContDesc(g, &v->mContDesc, sp) != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & MimePartHeader_mContDisp_present) &&
      _xtMimeMsg_MimeContDisp(g, &v->mContDisp, sp) != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & MimePartHeader_mContLeng_present) &&
      apGenTrcUInt(g, sp, "mContLeng", v->mContLeng) != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & MimePartHeader_mExtHdrList_present) &&
      apGenTrcList(g, sp, "mExtHdrList", v->mExtHdrList, "extHdrList", "ExtHdrList",
                   [g](const MimeExtHdrList_* n, xui16 at) {
                     return _xtMimeMsg_MimeExtHdr(g, &n->value, at);
                   }) != 0) {
    return apGenFail(g, rule);
  }
  if (apGenTrcEnd(g) != 0) return apGenFail(g, rule);
  return 0;
}

}  // namespace

// ===========================================================================
// PDU functions, tables and descriptor.

xui16 _xdpMimeMsg_MimePartHeader(ApGlb* glb) {
  // This is the decode entry in the source table below. It decodes into the record glb->mDecMsg
  // points at.
  apGenDecTracePdu(glb, kSrc, "_xdpMimeMsg_MimePartHeader", "start");
  xui16 rc = _xdMimeMsg_MimePartHeader(glb, reinterpret_cast<MimePartHeader*>(glb->mDecMsg));
  apGenDecTracePdu(glb, kSrc, "_xdpMimeMsg_MimePartHeader", rc == 0 ? "end suc " : "end err ");
  return rc;
}

// Writes the header block, then apGenEncEnd completes the output.
xui16 _xepMimeMsg_MimePartHeader(ApGlb* glb) {
  const MimePartHeader* v = reinterpret_cast<const MimePartHeader*>(glb->mInMsg);
  if (_xeMimeMsg_MimePartHeader(glb, v) != 0) return 1;
  return apGenEncEnd(glb);
}

xui16 _xtpMimeMsg_MimePartHeader(ApGlb* glb) {
  const MimePartHeader* v = reinterpret_cast<const MimePartHeader*>(glb->mInMsg);
  // Top-level fields are printed at indent 2.
  return _xtMimeMsg_MimePartHeader(glb, v, 2);
}

extern const uint8_t* const MimeMsg_MimeCutArr = kCutPool.m;

// The single row for MimePartHeader_PDU, the id Mime.cpp passes to apZubDecode and apZubEncode. It
// gives the record size and the decode, encode and trace entries.
ApGlbSrc MimeMsg_MimeSrcArr[] = {
    {MimePartHeader_PDU, 0, "MimePartHeader", AP_STRUCT,
     static_cast<xui16>(sizeof(MimePartHeader)), _xdpMimeMsg_MimePartHeader,
     _xepMimeMsg_MimePartHeader, _xtpMimeMsg_MimePartHeader},
};

// Apart from the leading kind field, only the source table, cut pool and trailing count are set;
// every other slot is null.
ApGlbEntry MimeMsg_MimeEntry = {
    AP_GLB_KIND_GEN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr, MimeMsg_MimeSrcArr,
    kCutPool.m,      1};

// The handle Mime.cpp passes to apZubInit.
ApGlbEntry* MimeMsg = &MimeMsg_MimeEntry;

// Each STR_ function writes into its own static buffer. The text is overwritten by the next call
// of the same function, and concurrent callers share it.
const char* STR_MimeBasicMType(xui32 v) {
  static char s_buf[32];
  return apGenWordName(kMTypeW, v, s_buf, sizeof(s_buf));
}

// Same static-buffer rule as the media-type names.
const char* STR_MimeBasicEncoding(xui32 v) {
  static char s_buf[32];
  return apGenWordName(kEncW, v, s_buf, sizeof(s_buf));
}

// Same static-buffer rule as the media-type names.
const char* STR_MimeBasicDispType(xui32 v) {
  static char s_buf[32];
  return apGenWordName(kDispW, v, s_buf, sizeof(s_buf));
}

// Same static-buffer rule as the media-type names.
const char* STR_MimeBasicHandling(xui32 v) {
  static char s_buf[32];
  return apGenWordName(kHandlingW, v, s_buf, sizeof(s_buf));
}
