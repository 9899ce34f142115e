// First-pass MIME part-header grammar: decoder, encoder and trace printer of
// Mime1stPartHeaderPL, in the generated-code form of the grammar runtime.
#include "MimeMsg1st.h"

#include <cstring>

#include "ApGen.h"
#include "ApGenRule.h"
#include "MimeLex.h"

namespace {

// Source name passed to every trace call and to the set enter and leave calls of this file.
const char* const kSrc = "MimeMsg1st.c";

// Carries this file's source name and two rule names into the shared mimeLex helpers (LWS,
// ext-value, Content-Length rest), so their trace lines name this grammar's rules.
const MimeLexNames kNames = {
    {kSrc, "_xdMimeMsg1st_Mime1stLWS", "_xdMimeMsg1st_Mime1stLWS_O_1"},
    "_xdMimeMsg1st_Mime1stPayload_P_6"};

// Literals the encoder writes, referred to by index below. Each line end has its own entry so
// every field gets its own offset constant. Inserting or moving an entry shifts every index passed
// to apGenPoolOff.
constexpr std::string_view kCutLits[] = {
    "Content-Type:",               // 0
    "\r\n",                        // 1
    "Content-Transfer-Encoding:",  // 2
    "\r\n",                        // 3
    "Content-Description:",        // 4
    "\r\n",                        // 5
    "Content-Disposition:",        // 6
    "\r\n",                        // 7
    "Content-Length:",             // 8
    "\r\n",                        // 9
    ":",                           // 10
    "\r\n",                        // 11
    "\r\n",                        // 12
};
// apGenPoolSize and apGenPoolMake build one pool from all literals at compile time; kCutPool.m is
// what the descriptor and MimeMsg1st_Mime1stCutArr expose.
constexpr size_t kCutSize = apGenPoolSize(kCutLits);
constexpr ApGenPool<kCutSize> kCutPool = apGenPoolMake<kCutSize>(kCutLits);

// Encoder calls name a literal by its offset in the pool, not by pointer.
constexpr xui16 kCutContType = apGenPoolOff(kCutLits, 0);
constexpr xui16 kCutContTypeEnd = apGenPoolOff(kCutLits, 1);
constexpr xui16 kCutContEnc = apGenPoolOff(kCutLits, 2);
constexpr xui16 kCutContEncEnd = apGenPoolOff(kCutLits, 3);
constexpr xui16 kCutContDesc = apGenPoolOff(kCutLits, 4);
constexpr xui16 kCutContDescEnd = apGenPoolOff(kCutLits, 5);
constexpr xui16 kCutContDisp = apGenPoolOff(kCutLits, 6);
constexpr xui16 kCutContDispEnd = apGenPoolOff(kCutLits, 7);
constexpr xui16 kCutContLeng = apGenPoolOff(kCutLits, 8);
constexpr xui16 kCutContLengEnd = apGenPoolOff(kCutLits, 9);
constexpr xui16 kCutExtColon = apGenPoolOff(kCutLits, 10);
constexpr xui16 kCutExtEnd = apGenPoolOff(kCutLits, 11);
constexpr xui16 kCutBlockEnd = apGenPoolOff(kCutLits, 12);

// Passes rc through after tracing the exit, so each decoder logs its exit and returns in one
// statement.
inline xui16 sEnd(ApGlb* g, const char* fn, xui16 rc) { return mimeTrcEnd(g, kSrc, fn, rc); }
inline void sStart(ApGlb* g, const char* fn) { mimeTrcStart(g, kSrc, fn); }

// ===========================================================================
// Decoding.

// <name> HCOLON [LWS] ext-value line-end, the value copied raw.
xui16 sRawField(ApGlb* g, const char* fn, const char* name, xui32 nameLen, Boolean isNoCase,
                Mime1stPayload* v) {
  sStart(g, fn);
  // Start of the line. Every failure path rewinds here, so the caller can try its next alternative
  // from the same byte.
  uint8_t* s = g->mInPtr;
  const uint8_t* val = nullptr;
  xui32 len = 0;
  // A false isNoCase makes the name match only in the exact case given. nameLen must equal the
  // name's length: 12, 25, 19 and 19 for the four callers.
  if (apGenLit(g, name, nameLen, isNoCase) != 0 || apGenHColon(g) != 0) goto fail;
  // The result is ignored: whitespace after the colon is optional.
  mimeLexLwsOpt(g, kNames);
  if (mimeLexExtValue(g, kNames, &val, &len) != 0 || mimeLexLineEnd(g) != 0) goto fail;
  // The copy comes last, so a line that fails to parse takes nothing from the arena.
  if (apGenCopyOctets(g, &v->length, &v->value, val, len) != 0) goto fail;
  return sEnd(g, fn, 0);
fail:
  g->mInPtr = s;
  return sEnd(g, fn, 1);
}

xui16 _xdMimeMsg1st_Mime1stContTypePL(ApGlb* g, Mime1stContTypePL* v) {
  return sRawField(g, "_xdMimeMsg1st_Mime1stContTypePL", "Content-Type", 12, uFalse,
                   &v->mPayload);
}

xui16 _xdMimeMsg1st_Mime1stContEncPL(ApGlb* g, Mime1stContEncPL* v) {
  return sRawField(g, "_xdMimeMsg1st_Mime1stContEncPL", "Content-Transfer-Encoding", 25, uFalse,
                   &v->mPayload);
}

xui16 _xdMimeMsg1st_Mime1stContDescPL(ApGlb* g, Mime1stContDescPL* v) {
  return sRawField(g, "_xdMimeMsg1st_Mime1stContDescPL", "Content-Description", 19, uFalse,
                   &v->mPayload);
}

// The only raw field whose name is matched in any case (uTrue).
xui16 _xdMimeMsg1st_Mime1stContDispPL(ApGlb* g, Mime1stContDispPL* v) {
  return sRawField(g, "_xdMimeMsg1st_Mime1stContDispPL", "Content-Disposition", 19, uTrue,
                   &v->mPayload);
}

xui16 _xdMimeMsg1st_Mime1stContLengPL(ApGlb* g, xui32* v) {
  const char* fn = "_xdMimeMsg1st_Mime1stContLengPL";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  // The name is matched in any case. mimeLexContLengRest reads the rest of the line and stores the
  // number in *v.
  if (apGenLit(g, "Content-Length", 14, uTrue) != 0 || mimeLexContLengRest(g, kNames, v) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// Mime1stExtHdr1St: token HCOLON [LWS] ext-value line-end.
xui16 _xdMimeMsg1st_Mime1stExtHdr1St(ApGlb* g, Mime1stExtHdr1St* v) {
  const char* fn = "_xdMimeMsg1st_Mime1stExtHdr1St";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  const uint8_t* val = nullptr;
  xui32 len = 0;
  // n is the length of the token at the line start. With no token there is no name to copy, so the
  // rule fails at once.
  xui32 n = mimeLexToken(g);
  if (n == 0) return sEnd(g, fn, 1);
  // The name is copied from s, the line start, with length n. This happens before the colon is
  // checked.
  if (apGenCopyText(g, &v->mHdrName, s, n) != 0) goto fail;
  if (apGenHColon(g) != 0) goto fail;
  mimeLexLwsOpt(g, kNames);
  if (mimeLexExtValue(g, kNames, &val, &len) != 0 || mimeLexLineEnd(g) != 0) goto fail;
  if (apGenCopyOctets(g, &v->mHdrValue.length, &v->mHdrValue.value, val, len) != 0) goto fail;
  return sEnd(g, fn, 0);
fail:
  g->mInPtr = s;
  return sEnd(g, fn, 1);
}

// One extension header appended at the tail of the list (node first).
xui16 _xdMimeMsg1st_Mime1stExtHdrListPL_P_1(ApGlb* g, Mime1stExtHdrListPL_**& tail) {
  const char* fn = "_xdMimeMsg1st_Mime1stExtHdrListPL_P_1";
  sStart(g, fn);
  // apGenListAdd takes tail by reference and a lambda that decodes one extension header into the
  // new node.
  return sEnd(g, fn, apGenListAdd(g, tail, [g](Mime1stExtHdr1St* v) {
                return _xdMimeMsg1st_Mime1stExtHdr1St(g, v);
              }));
}

// Decodes one header per call; repetition comes from the loop in
// _xdMimeMsg1st_Mime1stPartHeaderPL.
xui16 _xdMimeMsg1st_Mime1stExtHdrListPL(ApGlb* g, Mime1stExtHdrListPL_**& tail) {
  const char* fn = "_xdMimeMsg1st_Mime1stExtHdrListPL";
  sStart(g, fn);
  return sEnd(g, fn, _xdMimeMsg1st_Mime1stExtHdrListPL_P_1(g, tail));
}

// Which known field a line starts with. None sends the line to the extension branch.
enum Mime1stKnown { mime1stKnown_None, mime1stKnown_ContType, mime1stKnown_ContEnc,
                    mime1stKnown_ContDesc, mime1stKnown_ContDisp, mime1stKnown_ContLeng };

// Peeks at the field name only; whether the rest of the line fits is left to the field's own rule.
Mime1stKnown sSelectKnown(ApGlb* g) {
  uint8_t* s = g->mInPtr;
  Mime1stKnown k = mime1stKnown_None;
  // None of the five names is a prefix of another, so the order of these checks does not change
  // the result. "content-type: x" fails the exact-case check and, like every unlisted name, yields
  // None.
  if (apGenLit(g, "Content-Type", 12, uFalse) == 0) {
    k = mime1stKnown_ContType;
  } else if (apGenLit(g, "Content-Transfer-Encoding", 25, uFalse) == 0) {
    k = mime1stKnown_ContEnc;
  } else if (apGenLit(g, "Content-Description", 19, uFalse) == 0) {
    k = mime1stKnown_ContDesc;
  } else if (apGenLit(g, "Content-Disposition", 19, uTrue) == 0) {
    k = mime1stKnown_ContDisp;
  } else if (apGenLit(g, "Content-Length", 14, uTrue) == 0) {
    k = mime1stKnown_ContLeng;
  }
  // Rewinds so the chosen field decoder reads the name again itself.
  g->mInPtr = s;
  return k;
}

// Decodes a known field into its member and commits it only when its rule
// matched the whole line and the field was not stored before.

xui16 _xdMimeMsg1st_Mime1stPartHeaderPL_B_1_1(ApGlb* g, Mime1stPartHeaderPL* v) {
  const char* fn = "_xdMimeMsg1st_Mime1stPartHeaderPL_B_1_1";
  sStart(g, fn);
  // Stays 1 for None, so B_1 falls back to the extension branch.
  xui16 rc = 1;
  switch (sSelectKnown(g)) {
    case mime1stKnown_ContType:
      // mimeLexKnownField gets the member, its decoder, its present bit and its name for logging.
      rc = mimeLexKnownField(g, kSrc, v, &v->mContTypePL, _xdMimeMsg1st_Mime1stContTypePL,
                       Mime1stPartHeaderPL_mContTypePL_present, "mContTypePL");
      break;
    case mime1stKnown_ContEnc:
      rc = mimeLexKnownField(g, kSrc, v, &v->mContEncPL, _xdMimeMsg1st_Mime1stContEncPL,
                       Mime1stPartHeaderPL_mContEncPL_present, "mContEncPL");
      break;
    case mime1stKnown_ContDesc:
      rc = mimeLexKnownField(g, kSrc, v, &v->mContDescPL, _xdMimeMsg1st_Mime1stContDescPL,
                       Mime1stPartHeaderPL_mContDescPL_present, "mContDescPL");
      break;
    case mime1stKnown_ContDisp:
      rc = mimeLexKnownField(g, kSrc, v, &v->mContDispPL, _xdMimeMsg1st_Mime1stContDispPL,
                       Mime1stPartHeaderPL_mContDispPL_present, "mContDispPL");
      break;
    case mime1stKnown_ContLeng:
      rc = mimeLexKnownField(g, kSrc, v, &v->mContLengPL, _xdMimeMsg1st_Mime1stContLengPL,
                       Mime1stPartHeaderPL_mContLengPL_present, "mContLengPL");
      break;
    case mime1stKnown_None:
      break;
  }
  return sEnd(g, fn, rc);
}

xui16 _xdMimeMsg1st_Mime1stPartHeaderPL_B_1_2(ApGlb* g, Mime1stPartHeaderPL* v,
                                              Mime1stExtHdrListPL_**& tail) {
  const char* fn = "_xdMimeMsg1st_Mime1stPartHeaderPL_B_1_2";
  sStart(g, fn);
  if (_xdMimeMsg1st_Mime1stExtHdrListPL(g, tail) != 0) return sEnd(g, fn, 1);
  // Set again after each extension line; once any line is appended the list is present.
  v->bit_mask |= Mime1stPartHeaderPL_mExtHdrListPL_present;
  return sEnd(g, fn, 0);
}

xui16 _xdMimeMsg1st_Mime1stPartHeaderPL_B_1(ApGlb* g, Mime1stPartHeaderPL* v,
                                            Mime1stExtHdrListPL_**& tail) {
  const char* fn = "_xdMimeMsg1st_Mime1stPartHeaderPL_B_1";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  // Records in the shared state where this line starts before either alternative runs.
  g->mAltPtr = s;
  // A known field is tried first. If it fails (bad value or duplicate), the same line is read
  // again as an extension header.
  if (_xdMimeMsg1st_Mime1stPartHeaderPL_B_1_1(g, v) == 0) return sEnd(g, fn, 0);
  g->mInPtr = s;
  if (_xdMimeMsg1st_Mime1stPartHeaderPL_B_1_2(g, v, tail) == 0) return sEnd(g, fn, 0);
  // Both alternatives failed. The pointer is left at the line start, so the caller's block-end
  // check sees this line.
  g->mInPtr = s;
  return sEnd(g, fn, 1);
}

xui16 _xdMimeMsg1st_Mime1stPartHeaderPL(ApGlb* g, Mime1stPartHeaderPL* v) {
  const char* fn = "_xdMimeMsg1st_Mime1stPartHeaderPL";
  sStart(g, fn);
  uint8_t* s = g->mInPtr;
  // Only bit_mask and the list head are reset. The other members are valid only where their
  // present bit is set.
  v->bit_mask = 0;
  v->mExtHdrListPL = nullptr;
  if (apGenSetEnter(g, kSrc) != 0) return sEnd(g, fn, 1);
  // Declared once and passed by reference through B_1, so extension lines from every iteration
  // append to one list in input order.
  Mime1stExtHdrListPL_** tail = &v->mExtHdrListPL;
  xui16 n = 0;
  while (n < AP_GEN_MAX_RPT && _xdMimeMsg1st_Mime1stPartHeaderPL_B_1(g, v, tail) == 0) ++n;
  // n == 0 means no header line matched. For example, input that starts with "\r\n" fails. After
  // the loop, apGenBlockEnd is checked at the line where the loop stopped, and any failure rewinds
  // to the start of the block.
  if (n == 0 || apGenSetLeave(g, kSrc, 0) != 0 || apGenBlockEnd(g) != 0) {
    g->mInPtr = s;
    return sEnd(g, fn, 1);
  }
  return sEnd(g, fn, 0);
}

// ===========================================================================
// Encoding.

xui16 sEncRaw(ApGlb* g, xui16 name, const Mime1stPayload& p, xui16 end, const char* rule) {
  // Writes name-with-colon, the payload bytes and the line end. A null value writes zero bytes, so
  // "Content-Type:\r\n" results.
  if (apGenEncCut(g, name) != 0 ||
      apGenEncBytes(g, p.value, p.value == nullptr ? 0 : p.length) != 0 ||
      apGenEncCut(g, end) != 0) {
    return apGenFail(g, rule);
  }
  return 0;
}

// Fields are written in a fixed order (type, encoding, description, disposition, length,
// extensions), whatever their order in the decoded input. There is no space after any colon.
xui16 _xeMimeMsg1st_Mime1stPartHeaderPL(ApGlb* g, const Mime1stPartHeaderPL* v) {
  const char* rule = "PartHeaderPL";
  if ((v->bit_mask & Mime1stPartHeaderPL_mContTypePL_present) &&
      sEncRaw(g, kCutContType, v->mContTypePL.mPayload, kCutContTypeEnd, "ContTypePL") != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & Mime1stPartHeaderPL_mContEncPL_present) &&
      sEncRaw(g, kCutContEnc, v->mContEncPL.mPayload, kCutContEncEnd, "ContEncPL") != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & Mime1stPartHeaderPL_mContDescPL_present) &&
      sEncRaw(g, kCutContDesc, v->mContDescPL.mPayload, kCutContDescEnd, "ContDescPL") != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & Mime1stPartHeaderPL_mContDispPL_present) &&
      sEncRaw(g, kCutContDisp, v->mContDispPL.mPayload, kCutContDispEnd, "ContDispPL") != 0) {
    return apGenFail(g, rule);
  }
  // The number is written between its name and line-end literals.
  if (v->bit_mask & Mime1stPartHeaderPL_mContLengPL_present) {
    if (apGenEncCut(g, kCutContLeng) != 0 || apGenEncUInt(g, v->mContLengPL) != 0 ||
        apGenEncCut(g, kCutContLengEnd) != 0) {
      return apGenFail(g, rule);
    }
  }
  if ((v->bit_mask & Mime1stPartHeaderPL_mExtHdrListPL_present) &&
      apGenEncList(g, v->mExtHdrListPL, "extHdrListPL", "ExtHdrListPL",
                   [g](const Mime1stExtHdrListPL_* n, xui32) -> xui16 {
                     const Mime1stPayload& p = n->value.mHdrValue;
                     // The name is written as stored, then ":", then the raw value and a line end.
                     if (apGenEncStr(g, n->value.mHdrName) != 0 ||
                         apGenEncCut(g, kCutExtColon) != 0 ||
                         apGenEncBytes(g, p.value, p.value == nullptr ? 0 : p.length) != 0 ||
                         apGenEncCut(g, kCutExtEnd) != 0) {
                       return apGenFail(g, "ExtHdr1St");
                     }
                     return 0;
                   }) != 0) {
    return apGenFail(g, rule);
  }
  // The closing empty line ends the block after all fields.
  if (apGenEncCut(g, kCutBlockEnd) != 0) return apGenFail(g, rule);
  return 0;
}

// ===========================================================================
// Tracing.

xui16 sTrcRaw(ApGlb* g, xui16 sp, const char* member, const Mime1stPayload& p, const char* rule) {
  // The member opens at indent sp and its payload prints two columns deeper.
  if (apGenTrcOpen(g, sp, member) != 0 ||
      apGenTrcOctets(g, static_cast<xui16>(sp + 2), "mPayload", p.value,
                     p.value == nullptr ? 0 : p.length) != 0 ||
      apGenTrcClose(g, sp) != 0) {
    return apGenFail(g, rule);
  }
  return 0;
}

xui16 _xtMimeMsg1st_Mime1stPartHeaderPL(ApGlb* g, const Mime1stPartHeaderPL* v, xui16 sp) {
  const char* rule = "PartHeaderPL";
  // The head line comes first, then one entry for each present member in the same order the
  // encoder uses.
  if (apGenTrcHead(g, uFalse, rule) != 0) return apGenFail(g, rule);
  if ((v->bit_mask & Mime1stPartHeaderPL_mContTypePL_present) &&
      sTrcRaw(g, sp, "mContTypePL", v->mContTypePL.mPayload, "ContTypePL") != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & Mime1stPartHeaderPL_mContEncPL_present) &&
      sTrcRaw(g, sp, "mContEncPL", v->mContEncPL.mPayload, "ContEncPL") != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & Mime1stPartHeaderPL_mContDescPL_present) &&
      sTrcRaw(g, sp, "mContDescPL", v->mContDescPL.mPayload, "ContDescPL") != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & Mime1stPartHeaderPL_mContDispPL_present) &&
      sTrcRaw(g, sp, "mContDispPL", v->mContDispPL.mPayload, "ContDispPL") != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & Mime1stPartHeaderPL_mContLengPL_present) &&
      apGenTrcUInt(g, sp, "mContLengPL", v->mContLengPL) != 0) {
    return apGenFail(g, rule);
  }
  if ((v->bit_mask & Mime1stPartHeaderPL_mExtHdrListPL_present) &&
      apGenTrcList(g, sp, "mExtHdrListPL", v->mExtHdrListPL, "extHdrListPL", "ExtHdrListPL",
                   [g](const Mime1stExtHdrListPL_* n, xui16 at) -> xui16 {
                     const Mime1stPayload& p = n->value.mHdrValue;
                     // Members of each list node are nested two columns inside the node's entry.
                     xui16 in = static_cast<xui16>(at + 2);
                     if (apGenTrcOpen(g, at, "mExtHdr1St") != 0 ||
                         apGenTrcText(g, in, "mHdrName", n->value.mHdrName) != 0 ||
                         apGenTrcOctets(g, in, "mHdrValue", p.value,
                                        p.value == nullptr ? 0 : p.length) != 0 ||
                         apGenTrcClose(g, at) != 0) {
                       return apGenFail(g, "ExtHdr1St");
                     }
                     return 0;
                   }) != 0) {
    return apGenFail(g, rule);
  }
  if (apGenTrcEnd(g) != 0) return apGenFail(g, rule);
  return 0;
}

}  // namespace

xui16 _xdpMimeMsg1st_Mime1stPartHeaderPL(ApGlb* glb) {
  const char* fn = "_xdpMimeMsg1st_Mime1stPartHeaderPL";
  // Trace markers bracket the whole decode; the end marker says whether it succeeded.
  apGenDecTracePdu(glb, kSrc, fn, "start");
  xui16 rc = _xdMimeMsg1st_Mime1stPartHeaderPL(
      glb, reinterpret_cast<Mime1stPartHeaderPL*>(glb->mDecMsg));
  apGenDecTracePdu(glb, kSrc, fn, rc == 0 ? "end suc " : "end err ");
  return rc;
}

xui16 _xepMimeMsg1st_Mime1stPartHeaderPL(ApGlb* glb) {
  const Mime1stPartHeaderPL* v = reinterpret_cast<const Mime1stPartHeaderPL*>(glb->mInMsg);
  // apGenEncEnd runs only after the whole block is written; a failed encode returns 1 without it.
  if (_xeMimeMsg1st_Mime1stPartHeaderPL(glb, v) != 0) return 1;
  return apGenEncEnd(glb);
}

xui16 _xtpMimeMsg1st_Mime1stPartHeaderPL(ApGlb* glb) {
  const Mime1stPartHeaderPL* v = reinterpret_cast<const Mime1stPartHeaderPL*>(glb->mInMsg);
  // Top-level members start at indent 2.
  return _xtMimeMsg1st_Mime1stPartHeaderPL(glb, v, 2);
}

// Exports the same literal pool that the descriptor entry holds.
extern const uint8_t* const MimeMsg1st_Mime1stCutArr = kCutPool.m;

// A single row: PDU number, 0, rule name, AP_STRUCT, record size, then the decode, encode and
// trace functions.
ApGlbSrc MimeMsg1st_Mime1stSrcArr[] = {
    {Mime1stPartHeaderPL_PDU, 0, "Mime1stPartHeaderPL", AP_STRUCT,
     static_cast<xui16>(sizeof(Mime1stPartHeaderPL)), _xdpMimeMsg1st_Mime1stPartHeaderPL,
     _xepMimeMsg1st_Mime1stPartHeaderPL, _xtpMimeMsg1st_Mime1stPartHeaderPL},
};

// Generated-grammar descriptor. All its pointer slots are null except the source array and the
// literal pool.
ApGlbEntry MimeMsg1st_Mime1stEntry = {
    AP_GLB_KIND_GEN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr, MimeMsg1st_Mime1stSrcArr,
    kCutPool.m,      1};

// The descriptor pointer callers pass to initialise this grammar.
ApGlbEntry* MimeMsg1st = &MimeMsg1st_Mime1stEntry;
