// Support routines for generated grammar code (see ApGen.h).
#include "ApGen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GenSList.h"

namespace {

// Sixty-four spaces; kSpacesLen must equal the literal's length, since sTrcIndent copies that
// many.
const char* const kSpaces = "                                                                ";
constexpr xui32 kSpacesLen = 64;

// -1 for any non-hex byte, which makes apDecChangeEsc leave that escape alone.
inline int sHexVal(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

xui16 sEncShort(ApGlb* g) {
  g->mErrNo = apErrNo_Space;
  apGenErr(g, "[Buffer Space too small] ");
  return 1;
}

xui16 sTrcShort(ApGlb* g) {
  g->mErrNo = apErrNo_Space;
  apGenErr(g, "[Trace Space too small] ");
  return 1;
}

// Writes n spaces in chunks of at most 64, stopping at the first that does not fit; n 70 writes
// 64, then 6.
xui16 sTrcIndent(ApGlb* g, xui32 n) {
  while (n > 0) {
    xui32 k = n < kSpacesLen ? n : kSpacesLen;
    if (apGenTrcBytes(g, kSpaces, k) != 0) return 1;
    n -= k;
  }
  return 0;
}

xui16 sTrcStr(ApGlb* g, const char* s) { return apGenTrcBytes(g, s, static_cast<xui32>(strlen(s))); }

}  // namespace

// ---------------------------------------------------------------------------
// Cursor.

void apGenDecTrace(const ApGlb* g, const char* src, const char* fn, const char* what) {
  // Only with the DEB3 level and APP bit set; shows at most AP_GEN_TRC_PEEK unread bytes, fewer
  // when apGenLeft reports less.
  if ((g_logLev & L_DEB3) && (g_procMask & APP)) {
    xui32 left = apGenLeft(g);
    int n = left < static_cast<xui32>(AP_GEN_TRC_PEEK) ? static_cast<int>(left) : AP_GEN_TRC_PEEK;
    uLogGen(L_DEB3, src, __LINE__, "<%s %s [%.*s]>", fn, what, n,
            reinterpret_cast<const char*>(g->mInPtr));
  }
}

void apGenDecTracePdu(const ApGlb*, const char* src, const char* fn, const char* what) {
  ULOG(L_DEB3, APP, src, "<%s %s>", fn, what);
}

// ---------------------------------------------------------------------------
// Arena.

xui32 apGenCellOffset(ApGlb* g, const void* cell) {
  // Distance from the PDU start plus mPDUDataOffset, or 0xFFFFFFFF with no PDU or a cell before
  // it; 24 bytes in with data offset 8 gives 32.
  const uint8_t* c = static_cast<const uint8_t*>(cell);
  if (g->mPDUAddr == nullptr || c < g->mPDUAddr) return 0xFFFFFFFFu;
  uint64_t off = static_cast<uint64_t>(c - g->mPDUAddr) + g->mPDUDataOffset;
  // Not a multiple of 8: the arena refuses to record it.
  if (off > 0xFFFFFFF0u) return 0xFFFFFFFFu;
  return static_cast<xui32>(off);
}

// Only a cell with a valid offset updates mOffset; the list gets size bytes tagged with that
// offset or 0xFFFFFFFF, and null sets the memory error.
void* apGenNextPtr(ApGlb* g, const void* cell, xui32 size) {
  xui32 off = apGenCellOffset(g, cell);
  if (off != 0xFFFFFFFFu) {
    g->mOffset = static_cast<xui16>(static_cast<const uint8_t*>(cell) - g->mPDUAddr);
  }
  void* p = genSlistNextPtr(g->mSList, size, off, uFalse);
  if (p == nullptr) g->mErrNo = apErrNo_NoMem;
  return p;
}

void* apGenNextPtrNoRec(ApGlb* g, xui32 size) {
  void* p = genSlistNextPtr(g->mSList, size);
  if (p == nullptr) g->mErrNo = apErrNo_NoMem;
  return p;
}

// len + 1 bytes for the terminator; with isRecord the cell's address is recorded. On failure *cell
// keeps its value.
xui16 apGenCopyText(ApGlb* g, char** cell, const uint8_t* p, xui32 len, Boolean isRecord) {
  char* d = static_cast<char*>(isRecord ? apGenNextPtr(g, cell, len + 1)
                                        : apGenNextPtrNoRec(g, len + 1));
  if (d == nullptr) return 1;
  if (len > 0) memcpy(d, p, len);
  d[len] = '\0';
  *cell = d;
  return 0;
}

xui16 apGenCopyOctets(ApGlb* g, xui16* lenCell, uint8_t** cell, const uint8_t* p, xui32 len,
                      Boolean isRecord) {
  uint8_t* d = static_cast<uint8_t*>(isRecord ? apGenNextPtr(g, cell, len)
                                              : apGenNextPtrNoRec(g, len));
  if (d == nullptr) return 1;
  if (len > 0) memcpy(d, p, len);
  *cell = d;
  *lenCell = static_cast<xui16>(len);
  return 0;
}

// ---------------------------------------------------------------------------
// Values.

xui16 apGenDecU32(ApGlb* g, const uint8_t* p, xui32 len, xui32* out) {
  // Empty input or a non-digit fails with no error number; over ten digits, or ten comparing above
  // 4294967295, set the range error: "4294967296" is refused.
  if (len == 0) return 1;
  if (len > 10 || (len == 10 && memcmp(p, "4294967295", 10) > 0)) {
    g->mErrNo = apErrNo_Range;
    return 1;
  }
  uint64_t v = 0;
  for (xui32 i = 0; i < len; ++i) {
    if (p[i] < '0' || p[i] > '9') return 1;
    v = v * 10 + static_cast<uint64_t>(p[i] - '0');
  }
  *out = static_cast<xui32>(v);
  return 0;
}

xui16 apGenDecU16(ApGlb* g, const uint8_t* p, xui32 len, xui16* out) {
  if (len == 0) return 1;
  if (len > 5 || (len == 5 && memcmp(p, "65535", 5) > 0)) {
    g->mErrNo = apErrNo_Range;
    return 1;
  }
  xui32 v = 0;
  for (xui32 i = 0; i < len; ++i) {
    if (p[i] < '0' || p[i] > '9') return 1;
    v = v * 10 + static_cast<xui32>(p[i] - '0');
  }
  *out = static_cast<xui16>(v);
  return 0;
}

// Copied to a terminated buffer for strtod, so 64 bytes or more are refused; accepted only when
// strtod uses every byte, so "1.5x" fails.
xui16 apGenDecFloat(ApGlb*, const uint8_t* p, xui32 len, float* out) {
  char buf[64];
  if (len == 0 || len >= sizeof(buf)) return 1;
  memcpy(buf, p, len);
  buf[len] = '\0';
  char* end = nullptr;
  double v = strtod(buf, &end);
  if (end != buf + len) return 1;
  *out = static_cast<float>(v);
  return 0;
}

// Decodes each %XY with value 32..127 in place, shifting the rest left by two, and returns the new
// length: "a%41b" becomes "aAb", length 3.
xui16 apDecChangeEsc(uint8_t* selPtr, xui16 selLen) {
  if (selPtr == nullptr) return selLen;
  xui32 len = selLen;
  for (xui32 i = 0; i + 2 < len; ++i) {
    if (selPtr[i] != '%') continue;
    int hi = sHexVal(selPtr[i + 1]);
    int lo = sHexVal(selPtr[i + 2]);
    if (hi < 0 || lo < 0) continue;
    int v = hi * 16 + lo;
    if (v < 32 || v > 127) continue;
    // The decoded byte is not scanned again, so "%2541" gives "%41" and stays that way.
    selPtr[i] = static_cast<uint8_t>(v);
    memmove(selPtr + i + 1, selPtr + i + 3, len - i - 3);
    len -= 2;
  }
  return static_cast<xui16>(len);
}

// ---------------------------------------------------------------------------
// Sets.

xui16 apGenSetEnter(ApGlb* g, const char* src) {
  // Starts only with no set open; clears the mandatory bits and every optional byte for the new
  // set.
  if (g->mBraCur != 0 || g->mBraIdx != 0) {
    g->mErrNo = apErrNo_BraCur;
    ULOG(L_CRIT, APP, src, "ERROR:BRACUR_IS_ZERO");
    return 1;
  }
  g->mBraCur = 1;
  g->mBraMan = 0;
  memset(g->mBraOpt, 0, sizeof(g->mBraOpt));
  return 0;
}

// Mandatory fields are bits of mBraMan, optional ones a bit of mBraOpt[optByte] cut to 8 bits;
// marking a field twice fails.
xui16 apGenSetMark(ApGlb* g, const char* src, Boolean isMandatory, xui32 bit, const char* field,
                   xui16 optByte) {
  if (isMandatory) {
    if (g->mBraMan & bit) {
      g->mErrNo = apErrNo_ManDup;
      ULOG(L_CRIT, APP, src, "ERROR: AP_SET_MANDATORY_DUP %s", field);
      return 1;
    }
    g->mBraMan |= bit;
    return 0;
  }
  // A larger index goes to the last byte, whose bits those fields then share.
  if (optByte >= sizeof(g->mBraOpt)) optByte = sizeof(g->mBraOpt) - 1;
  uint8_t b = static_cast<uint8_t>(bit);
  if (g->mBraOpt[optByte] & b) {
    g->mErrNo = apErrNo_OptDup;
    ULOG(L_CRIT, APP, src, "ERROR: AP_SET_OPTIONAL_DUP %s", field);
    return 1;
  }
  g->mBraOpt[optByte] = static_cast<uint8_t>(g->mBraOpt[optByte] | b);
  return 0;
}

// Succeeds only when the mandatory bits seen equal manMask exactly.
xui16 apGenSetLeave(ApGlb* g, const char* src, xui32 manMask) {
  if (g->mBraMan != manMask) {
    g->mErrNo = apErrNo_ManMissing;
    ULOG(L_CRIT, APP, src, "ERROR:AP_SET_MANDATORY_MISSING");
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Error trail.

void apGenErr(ApGlb* g, const char* text) {
  // Appends at mErrPtr, stopping one byte before the end so the terminator fits, and leaves
  // mErrPtr on it for the next call; a pointer outside the buffer restarts the trail.
  char* end = g->mErrMsg + sizeof(g->mErrMsg) - 1;
  if (g->mErrPtr < g->mErrMsg || g->mErrPtr > end) g->mErrPtr = g->mErrMsg;
  while (*text != '\0' && g->mErrPtr < end) *g->mErrPtr++ = *text++;
  *g->mErrPtr = '\0';
}

xui16 apGenFail(ApGlb* g, const char* rule) {
  apGenErr(g, rule);
  apGenErr(g, " ");
  return 1;
}

xui16 apGenChoiceErr(ApGlb* g, const char* rule) {
  g->mErrNo = apErrNo_Space;
  apGenErr(g, "[");
  apGenErr(g, rule);
  apGenErr(g, " choice] ");
  return 1;
}

xui16 apGenNullErr(ApGlb* g, const char* list) {
  apGenErr(g, "[");
  apGenErr(g, list);
  apGenErr(g, " NULL] ");
  return 1;
}

// ---------------------------------------------------------------------------
// Encoding.

xui16 apGenEncShort(ApGlb* g) { return sEncShort(g); }

// mCutArr holds length-prefixed pieces: off 5 with mCutArr[4] 3 writes mCutArr[5..7]. Offset 0 or
// no table writes nothing.
xui16 apGenEncCut(ApGlb* g, xui16 off) {
  if (g->mCutArr == nullptr || off == 0) return apGenEncBytes(g, "", 0);
  return apGenEncBytes(g, g->mCutArr + off, g->mCutArr[off - 1]);
}

xui16 apGenEncUInt(ApGlb* g, xui32 v, int minDigits) {
  char buf[32];
  // Widths outside 1..20 go through snprintf; others fill buf backwards and pad with zeros, so 42
  // with width 5 gives "00042" and zero gives "0".
  if (minDigits < 1 || minDigits > 20) {
    int n = snprintf(buf, sizeof(buf), "%0*u", minDigits, v);
    return apGenEncBytes(g, buf, static_cast<xui32>(n));
  }
  // The digits from the end of the buffer, then the leading zeros: the text
  // of "%0*u" without a formatting call per number.
  char* end = buf + sizeof(buf);
  char* p = end;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (end - p < minDigits) *--p = '0';
  return apGenEncBytes(g, p, static_cast<xui32>(end - p));
}

xui16 apGenEncUIntRoom(ApGlb* g, xui32 v, int minDigits) {
  // Needs ten free bytes, the most digits of a 32-bit value, or minDigits when larger; mEncPtr
  // past mEncEnd means none.
  xui32 room = minDigits > 10 ? static_cast<xui32>(minDigits) : 10;
  if (g->mEncPtr > g->mEncEnd || static_cast<xui32>(g->mEncEnd - g->mEncPtr) < room) {
    return sEncShort(g);
  }
  return apGenEncUInt(g, v, minDigits);
}

xui16 apGenEncFloat(ApGlb* g, double v) {
  char buf[64];
  int n = snprintf(buf, sizeof(buf), "%g", v);
  return apGenEncBytes(g, buf, static_cast<xui32>(n));
}

// Terminates without moving mEncPtr, so one byte before mEncEnd must be left.
xui16 apGenEncEnd(ApGlb* g) {
  if (g->mEncPtr < g->mEncEnd) {
    *g->mEncPtr = '\0';
    return 0;
  }
  g->mErrNo = apErrNo_Space;
  apGenErr(g, "[Enc Space too small] ");
  return 1;
}

// ---------------------------------------------------------------------------
// Tracing.

xui16 apGenTrcBytes(ApGlb* g, const void* p, xui32 n) {
  // Copies only when n bytes remain before mTrcEnd; otherwise writes nothing and sets the space
  // error.
  if (g->mTrcPtr > g->mTrcEnd || static_cast<xui32>(g->mTrcEnd - g->mTrcPtr) < n) {
    return sTrcShort(g);
  }
  if (n > 0) memcpy(g->mTrcPtr, p, n);
  g->mTrcPtr += n;
  return 0;
}

// "pointer" for a list, "value" otherwise, then the name and an opening brace that apGenTrcEnd
// closes.
xui16 apGenTrcHead(ApGlb* g, Boolean isList, const char* name) {
  if (sTrcStr(g, isList ? "pointer " : "value ") != 0) return 1;
  if (sTrcStr(g, name) != 0) return 1;
  return sTrcStr(g, " ::\n{\n");
}

xui16 apGenTrcOpen(ApGlb* g, xui16 indent, const char* name) {
  if (sTrcIndent(g, indent) != 0 || sTrcStr(g, name) != 0) return 1;
  return sTrcStr(g, " {\n");
}

xui16 apGenTrcClose(ApGlb* g, xui16 indent) {
  if (sTrcIndent(g, indent) != 0) return 1;
  return sTrcStr(g, "}\n");
}

xui16 apGenTrcWord(ApGlb* g, xui16 indent, const char* word) {
  if (sTrcIndent(g, indent) != 0 || sTrcStr(g, word) != 0) return 1;
  return sTrcStr(g, "\n");
}

xui16 apGenTrcText(ApGlb* g, xui16 indent, const char* name, const char* text) {
  if (sTrcIndent(g, indent) != 0 || sTrcStr(g, name) != 0 || sTrcStr(g, " ") != 0) return 1;
  if (text != nullptr && sTrcStr(g, text) != 0) return 1;
  return sTrcStr(g, "\n");
}

xui16 apGenTrcUInt(ApGlb* g, xui16 indent, const char* name, xui32 v, int minDigits) {
  char buf[32];
  int n = snprintf(buf, sizeof(buf), "%0*u", minDigits, v);
  if (sTrcIndent(g, indent) != 0 || sTrcStr(g, name) != 0 || sTrcStr(g, " ") != 0) return 1;
  if (apGenTrcBytes(g, buf, static_cast<xui32>(n)) != 0) return 1;
  return sTrcStr(g, "\n");
}

xui16 apGenTrcFloat(ApGlb* g, xui16 indent, const char* name, double v) {
  char buf[64];
  int n = snprintf(buf, sizeof(buf), "%g", v);
  if (sTrcIndent(g, indent) != 0 || sTrcStr(g, name) != 0 || sTrcStr(g, " ") != 0) return 1;
  if (apGenTrcBytes(g, buf, static_cast<xui32>(n)) != 0) return 1;
  return sTrcStr(g, "\n");
}

xui16 apGenTrcOctets(ApGlb* g, xui16 indent, const char* name, const uint8_t* p, xui32 len) {
  if (sTrcIndent(g, indent) != 0 || sTrcStr(g, name) != 0 || sTrcStr(g, " '") != 0) return 1;
  // With mIsOctetPrintStr the bytes go out raw; otherwise as upper-case hex pairs ending in 'H, so
  // 0x0A 0xFF prints '0AFF'H. A null p prints empty.
  if (p == nullptr) len = 0;
  if (g->mIsOctetPrintStr) {
    if (apGenTrcBytes(g, p, len) != 0) return 1;
    return sTrcStr(g, "'\n");
  }
  static const char kHex[] = "0123456789ABCDEF";
  for (xui32 i = 0; i < len; ++i) {
    char two[2] = {kHex[p[i] >> 4], kHex[p[i] & 0x0F]};
    if (apGenTrcBytes(g, two, 2) != 0) return 1;
  }
  return sTrcStr(g, "'H\n");
}

xui16 apGenTrcEnd(ApGlb* g) {
  // Terminates without advancing mTrcPtr; fails when no byte is left for the terminator.
  if (sTrcStr(g, "}\n") != 0) return 1;
  if (g->mTrcPtr < g->mTrcEnd) {
    *g->mTrcPtr = '\0';
    return 0;
  }
  return sTrcShort(g);
}
