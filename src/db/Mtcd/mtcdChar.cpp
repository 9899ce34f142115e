// The CHAR data-type module: blank-padded character values (image
// mtdCharType, mtdCharBase.h); values compare as if padded with blanks, and
// canonize pads them to the column's precision. CHAR is the only character
// module with a selectivity estimator.
#include "mtdCharBase.h"
#include "mtdEncode.h"
#include "mtcd.h"

alignas(2) const acp_uint8_t mtcdCharNull[4] = {0};

namespace {

const mtdNameNode sNames[1] = {{nullptr, 4, "CHAR"}};
mtcColumn sColumn;

struct sChar {
  static constexpr bool kPad = true;
  static mtdModule* sModule() { return &mtcdChar; }
  // The shorter text counts as padded with blanks: equal when the longer
  // one has only blanks beyond; else the longer is the greater.
  static acp_sint32_t sCompare(const acp_uint8_t* a, acp_uint32_t la, const acp_uint8_t* b, acp_uint32_t lb) {
    const acp_uint32_t m = la < lb ? la : lb;
    const int c = memcmp(a, b, m);
    if (c != 0 || la == lb) {
      return c;
    }
    const acp_uint8_t* sLonger = la > lb ? a : b;
    for (acp_uint32_t i = m; i < (la > lb ? la : lb); i++) {
      if (sLonger[i] != 0x20) {
        return la > lb ? 1 : -1;
      }
    }
    return 0;
  }
};

// Digit class of a text: 0 digits only, bit 1 'a'-'f', bit 0 'A'-'F', bit 2
// anything else (which ends the scan).
acp_uint32_t sDigitClass(const mtdCharType* v) {
  acp_uint32_t c = 0;
  for (acp_uint32_t i = 0; i < v->length; i++) {
    const acp_uint8_t b = v->value[i];
    if (b >= '0' && b <= '9') {
      continue;
    }
    if (b >= 'a' && b <= 'f') {
      c |= 2;
    } else if (b >= 'A' && b <= 'F') {
      c |= 1;
    } else {
      c |= 4;
      break;
    }
  }
  return c;
}

// The first eight bytes big-endian (zero-filled), shifted right by 12.
acp_double_t sPrefixToDouble(const mtdCharType* v) {
  acp_uint64_t x = 0;
  for (acp_uint32_t i = 0; i < 8; i++) {
    x = (x << 8) | (i < v->length ? v->value[i] : 0);
  }
  return static_cast<acp_double_t>(x >> 12);
}

}  // namespace

acp_double_t mtdDigitsToDouble(const acp_uint8_t* aText, acp_uint32_t aLength, acp_uint32_t aBase) {
  static const acp_uint8_t sHex[256] = {
#define X99 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99
      X99, X99, X99,
      0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 99, 99, 99, 99, 99, 99,
      99, 10, 11, 12, 13, 14, 15, 99, 99, 99, 99, 99, 99, 99, 99, 99, X99,
      99, 10, 11, 12, 13, 14, 15, 99, 99, 99, 99, 99, 99, 99, 99, 99, X99,
      X99, X99, X99, X99, X99, X99, X99, X99
#undef X99
  };
  if (aBase < 2 || aBase > 16 || aLength == 0) {
    return 0.0;
  }
  const acp_uint32_t n = aLength < 15 ? aLength : 15;
  acp_uint64_t x = 0;
  for (acp_uint32_t i = 0; i < n; i++) {
    const acp_uint32_t d = sHex[aText[i]];
    if (d >= aBase) {
      return 0.0;
    }
    x = x * aBase + d;
  }
  if (x == 0) {
    return 0.0;
  }
  for (acp_uint32_t i = n; i < 15; i++) {
    x *= aBase;
  }
  return static_cast<acp_double_t>(x);
}

acp_double_t mtdSelectivityChar(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  const mtdCharType* v[4] = {static_cast<const mtdCharType*>(aColumnMax), static_cast<const mtdCharType*>(aColumnMin),
                             static_cast<const mtdCharType*>(aValueMax), static_cast<const mtdCharType*>(aValueMin)};
  acp_uint32_t sClass = 0;
  for (const mtdCharType* t : v) {
    if (t->length == 0) {
      return 1.0 / 3.0;
    }
    sClass |= sDigitClass(t);
  }
  acp_double_t d[4];
  for (acp_uint32_t i = 0; i < 4; i++) {
    if (sClass == 0) {
      d[i] = mtdDigitsToDouble(v[i]->value, v[i]->length, 10);
    } else if (sClass == 1 || sClass == 2) {
      d[i] = mtdDigitsToDouble(v[i]->value, v[i]->length, 16);
    } else {
      d[i] = sPrefixToDouble(v[i]);
    }
  }
  return mtdSelectivityDouble(&d[0], &d[1], &d[2], &d[3]);
}

mtdModule mtcdChar = {sNames, &sColumn, MTD_CHAR_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 2, 0x07350561, 32000, 0, 0,
                      mtcdCharNull, MTD_CHAR_SLOTS(sChar, &mtcdChar, mtdSelectivityChar)};
