// Support routines for generated (kind 2) grammar code.
//
// The conventions these routines implement are described at the top of
// ApGlb.h. Generated decoders, encoders and trace printers of every grammar
// (SIP, IMS headers, MIME) use them so that bounds, arena records, number
// ranges, set bookkeeping, space checks and error trails behave the same
// everywhere.
#ifndef APGEN_H
#define APGEN_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ApGlb.h"
#include "UType.h"

// Most elements of a repetition without an upper bound.
constexpr xui16 AP_GEN_MAX_RPT = 9999;
// Input bytes shown by a decode trace line.
constexpr int AP_GEN_TRC_PEEK = 12;

// ---------------------------------------------------------------------------
// Constant tables of a grammar unit, built at compile time.

// A 256-entry character class: nonzero for the bytes of the class.
struct ApGenCls {
  uint8_t m[256];
};
// Class of the bytes of `members`, plus the ASCII letters when isAlpha and the
// digits when isDigit.
constexpr ApGenCls apGenClsMake(std::string_view members, bool isAlpha, bool isDigit) {
  ApGenCls c{};
  for (int i = 0; i < 256; ++i) {
    bool in = (isAlpha && ((i >= 'A' && i <= 'Z') || (i >= 'a' && i <= 'z'))) ||
              (isDigit && i >= '0' && i <= '9');
    c.m[i] = in ? 1 : 0;
  }
  for (char ch : members) c.m[static_cast<uint8_t>(ch)] = 1;
  return c;
}

// The bytes lo..hi (inclusive) added to a class.
constexpr ApGenCls apGenClsRange(ApGenCls c, int lo, int hi) {
  for (int i = lo; i <= hi && i < 256; ++i) c.m[i] = 1;
  return c;
}
// A class less the bytes of `members`.
constexpr ApGenCls apGenClsLess(ApGenCls c, std::string_view members) {
  for (char ch : members) c.m[static_cast<uint8_t>(ch)] = 0;
  return c;
}
// Every byte outside class c.
constexpr ApGenCls apGenClsNot(const ApGenCls& c) {
  ApGenCls r{};
  for (int i = 0; i < 256; ++i) r.m[i] = c.m[i] != 0 ? 0 : 1;
  return r;
}

// Cut-string pool: an empty entry at offset 0, then each literal as a length
// byte followed by its bytes. Literals are at most 255 bytes.
template <size_t N>
struct ApGenPool {
  uint8_t m[N];
};
template <size_t K>
constexpr size_t apGenPoolSize(const std::string_view (&lits)[K]) {
  size_t n = 1;
  for (size_t i = 0; i < K; ++i) n += 1 + lits[i].size();
  return n;
}
template <size_t N, size_t K>
constexpr ApGenPool<N> apGenPoolMake(const std::string_view (&lits)[K]) {
  ApGenPool<N> p{};
  size_t at = 0;
  p.m[at++] = 0;
  for (size_t i = 0; i < K; ++i) {
    p.m[at++] = static_cast<uint8_t>(lits[i].size());
    for (char ch : lits[i]) p.m[at++] = static_cast<uint8_t>(ch);
  }
  return p;
}
// Offset of the first byte of literal k (the byte after its length byte).
template <size_t K>
constexpr xui16 apGenPoolOff(const std::string_view (&lits)[K], size_t k) {
  size_t off = 1;
  for (size_t i = 0; i < k && i < K; ++i) off += 1 + lits[i].size();
  return static_cast<xui16>(off + 1);
}

// ---------------------------------------------------------------------------
// Decoding: cursor.

// Byte k positions after the cursor, or -1 when that position is at or past
// the end of the input. Never reads outside the input.
inline int apGenPeek(const ApGlb* g, xui32 k = 0) {
  const uint8_t* p = g->mInPtr + k;
  return (p < g->mEndPtr && p >= g->mInPtr) ? *p : -1;
}
// Bytes left from the cursor.
inline xui32 apGenLeft(const ApGlb* g) {
  return g->mEndPtr > g->mInPtr ? static_cast<xui32>(g->mEndPtr - g->mInPtr) : 0;
}
// The cursor routines below run for nearly every byte a grammar reads, so
// they are inline: a call each cost more than the test it makes.

// Consumes a run of class bytes (a 256-byte table) from the cursor, at most
// `max` of them (0 = no limit); returns the count.
inline xui32 apGenRun(ApGlb* g, const uint8_t* cls, xui32 max = 0) {
  const uint8_t* p = g->mInPtr;
  const uint8_t* end = g->mEndPtr;
  if (max != 0 && static_cast<xui32>(end > p ? end - p : 0) > max) end = p + max;
  const uint8_t* q = p;
  while (q < end && cls[*q] != 0) ++q;
  g->mInPtr = const_cast<uint8_t*>(q);
  return static_cast<xui32>(q - p);
}
// Matches `lit` (len bytes) at the cursor: letters in either case when
// isNoCase, else exactly. Consumes it and returns 0, or returns 1.
inline xui16 apGenLit(ApGlb* g, const char* lit, xui32 len, Boolean isNoCase) {
  if (apGenLeft(g) < len) return 1;
  const uint8_t* p = g->mInPtr;
  for (xui32 i = 0; i < len; ++i) {
    uint8_t a = p[i];
    uint8_t b = static_cast<uint8_t>(lit[i]);
    if (a == b) continue;
    // Either case: the two differ only in the 0x20 bit of a letter.
    if (isNoCase == uFalse || (a ^ b) != 0x20) return 1;
    uint8_t l = static_cast<uint8_t>(a | 0x20);
    if (l < 'a' || l > 'z') return 1;
  }
  g->mInPtr += len;
  return 0;
}
// Matches one byte exactly.
inline xui16 apGenChar(ApGlb* g, uint8_t c) {
  if (g->mInPtr < g->mEndPtr && *g->mInPtr == c) {
    ++g->mInPtr;
    return 0;
  }
  return 1;
}

// DEB3 decode trace line "<fn what [up to 12 input bytes]>" under `src`.
// `what` is "start", "end suc" or "end err".
void apGenDecTrace(const ApGlb* g, const char* src, const char* fn, const char* what);
// DEB3 trace lines of a PDU decoder: "<fn start>", "<fn end suc >", "<fn end err >".
void apGenDecTracePdu(const ApGlb* g, const char* src, const char* fn, const char* what);

// ---------------------------------------------------------------------------
// Decoding: arena.

// Data-area offset of a pointer cell inside the tree: (cell - mPDUAddr) +
// the PDU structure's data-area offset.
xui32 apGenCellOffset(ApGlb* g, const void* cell);
// Takes `size` bytes from the arena and records the cell that will hold the
// block's address (the cell itself is not written). Null with mErrNo 20 when
// the arena refuses.
void* apGenNextPtr(ApGlb* g, const void* cell, xui32 size);
// The same without a pointer record (grammars whose arenas have no slots).
void* apGenNextPtrNoRec(ApGlb* g, xui32 size);
// Copies len bytes as a NUL-terminated text into the arena and stores its
// address in *cell (recorded when isRecord). 0, or 1 with mErrNo 20.
xui16 apGenCopyText(ApGlb* g, char** cell, const uint8_t* p, xui32 len, Boolean isRecord = uTrue);
// Copies len bytes (no NUL) into the arena, stores the address in *cell and
// the length in *lenCell. 0, or 1 with mErrNo 20.
xui16 apGenCopyOctets(ApGlb* g, xui16* lenCell, uint8_t** cell, const uint8_t* p, xui32 len,
                      Boolean isRecord = uTrue);

// ---------------------------------------------------------------------------
// Decoding: values.

// Converts len decimal digits at p without touching the input. More than
// 10 digits, or 10 digits comparing above "4294967295" as text: mErrNo 25,
// result 1.
xui16 apGenDecU32(ApGlb* g, const uint8_t* p, xui32 len, xui32* out);
// The same for 16-bit values (limit "65535", at most 5 digits).
xui16 apGenDecU16(ApGlb* g, const uint8_t* p, xui32 len, xui16* out);
// Converts a decimal number with an optional fraction ("0.5", "1"); 1 when
// the text is no number or longer than 63 bytes.
xui16 apGenDecFloat(ApGlb* g, const uint8_t* p, xui32 len, float* out);

// Rewrites a token in place, replacing "%" and two hexadecimal digits by the
// byte they denote when it lies in 32..127; returns the new length. Escapes
// with other characters or values stay as written.
xui16 apDecChangeEsc(uint8_t* selPtr, xui16 selLen);

// ---------------------------------------------------------------------------
// Decoding: sets. `src` is the grammar's log source name.

// Opens the set of the current decode: 0, or 1 with mErrNo 6 and
// "ERROR:BRACUR_IS_ZERO" when a set is already open.
xui16 apGenSetEnter(ApGlb* g, const char* src);
// Marks one occurrence of a member: a mandatory member's bit in mBraMan, an
// optional member's bit in byte optByte of mBraOpt (the byte and bit it has
// in the record's bit_mask). 0, or 1 with mErrNo 32/33 and
// "ERROR: AP_SET_OPTIONAL_DUP <field>" / "ERROR: AP_SET_MANDATORY_DUP <field>"
// when the member was seen before.
xui16 apGenSetMark(ApGlb* g, const char* src, Boolean isMandatory, xui32 bit, const char* field,
                   xui16 optByte = 0);
// Ends the set: 0 when mBraMan equals manMask, else 1 with mErrNo 34 and
// "ERROR:AP_SET_MANDATORY_MISSING".
xui16 apGenSetLeave(ApGlb* g, const char* src, xui32 manMask);

// ---------------------------------------------------------------------------
// Error trail (encode and trace).

// Appends text to mErrMsg at mErrPtr (bounded by mErrMsg).
void apGenErr(ApGlb* g, const char* text);
// Appends "rule " and returns 1: what an enclosing function does on failure.
xui16 apGenFail(ApGlb* g, const char* rule);
// Sets mErrNo 5, appends "[rule choice] " and returns 1.
xui16 apGenChoiceErr(ApGlb* g, const char* rule);
// Appends "[list NULL] " (mErrNo unchanged) and returns 1.
xui16 apGenNullErr(ApGlb* g, const char* list);

// ---------------------------------------------------------------------------
// Encoding. Each write checks the room first; on shortage it sets mErrNo 5,
// appends "[Buffer Space too small] " and returns 1, having written nothing.

// The shortage: mErrNo 5 and the text above, returns 1.
xui16 apGenEncShort(ApGlb* g);
// A grammar's encoder writes a few short pieces per value: inline, so a
// piece costs its copy and not a call.
inline xui16 apGenEncBytes(ApGlb* g, const void* p, xui32 n) {
  if (g->mEncPtr > g->mEncEnd || static_cast<xui32>(g->mEncEnd - g->mEncPtr) < n) return apGenEncShort(g);
  if (n > 0) memcpy(g->mEncPtr, p, n);
  g->mEncPtr += n;
  return 0;
}
inline xui16 apGenEncStr(ApGlb* g, const char* s) {
  return apGenEncBytes(g, s, s == nullptr ? 0 : static_cast<xui32>(strlen(s)));
}
// Literal of the cut-string pool whose first byte is at offset `off`.
xui16 apGenEncCut(ApGlb* g, xui16 off);
// Decimal number with at least minDigits digits ("%0<minDigits>u").
xui16 apGenEncUInt(ApGlb* g, xui32 v, int minDigits = 1);
xui16 apGenEncFloat(ApGlb* g, double v);
// The same as apGenEncUInt, but the room for ten digits (or minDigits, when
// more) must be left before anything is written, whatever the number's own
// length: the rule of grammars whose numbers are written into a space
// reserved for the widest 32-bit value.
xui16 apGenEncUIntRoom(ApGlb* g, xui32 v, int minDigits = 1);
// Ends a PDU's text: writes the NUL when mEncPtr is below mEncEnd, else
// mErrNo 5 and "[Enc Space too small] ".
xui16 apGenEncEnd(ApGlb* g);

// ---------------------------------------------------------------------------
// Tracing (value notation). Each write checks the room first; on shortage
// mErrNo 5 and "[Trace Space too small] ", result 1.

xui16 apGenTrcBytes(ApGlb* g, const void* p, xui32 n);
// "value <name> ::\n{\n" (isList uFalse) or "pointer <name> ::\n{\n".
xui16 apGenTrcHead(ApGlb* g, Boolean isList, const char* name);
// "<indent>name {\n"
xui16 apGenTrcOpen(ApGlb* g, xui16 indent, const char* name);
// "<indent>}\n"
xui16 apGenTrcClose(ApGlb* g, xui16 indent);
// "<indent>word\n" (an enumerator)
xui16 apGenTrcWord(ApGlb* g, xui16 indent, const char* word);
// "<indent>name text\n"
xui16 apGenTrcText(ApGlb* g, xui16 indent, const char* name, const char* text);
// "<indent>name <value with minDigits>\n"
xui16 apGenTrcUInt(ApGlb* g, xui16 indent, const char* name, xui32 v, int minDigits = 1);
xui16 apGenTrcFloat(ApGlb* g, xui16 indent, const char* name, double v);
// "<indent>name 'bytes'\n" when mIsOctetPrintStr, else "<indent>name 'HEX'H\n".
xui16 apGenTrcOctets(ApGlb* g, xui16 indent, const char* name, const uint8_t* p, xui32 len);
// "}\n" and the NUL (one byte below mTrcEnd).
xui16 apGenTrcEnd(ApGlb* g);

#endif  // APGEN_H
