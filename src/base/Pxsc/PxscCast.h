// Value casting and XML Schema facet checks of the XML runtime: attribute
// and element texts become typed values, typed values are checked against
// bounds, digit counts and lengths. Pure functions (apart from DEB3 lines
// under LIBXML); no allocation.
#ifndef PXSCCAST_H
#define PXSCCAST_H

#include "Pxsc.h"

// Lexical numeric test: decimal digits; a '.' only when _isFloating, not
// first, once, after at least one digit; '-' only when not _isUnsigned and
// before the first digit (any number of them); space and line feed anywhere,
// but no digit after a blank that follows a digit. Every other character
// ('+', tab, CR, 'e') is refused. NULL gives uFalse, the empty text uTrue.
Boolean pxscIsNumeric(const xuc8* _input, Boolean _isUnsigned, Boolean _isFloating);

// Text to value: 0 with *output written, or -1 (NULL or empty text, or a text
// the numeric test refuses) with *output untouched. Integers convert as atol
// does (leading blanks skipped, conversion stops at the first non-digit, the
// value clamps to the signed 64-bit range) and keep the low bits of the
// target width; so "- 5" gives 0 and the unsigned 64-bit member saturates at
// 9223372036854775807. Floating members use strtod.
int pxscCastDataType(char* output, const xuc8* input);
int pxscCastDataType(unsigned char* output, const xuc8* input);
int pxscCastDataType(short* output, const xuc8* input);
int pxscCastDataType(unsigned short* output, const xuc8* input);
int pxscCastDataType(int* output, const xuc8* input);
int pxscCastDataType(unsigned int* output, const xuc8* input);
int pxscCastDataType(long long* output, const xuc8* input);
int pxscCastDataType(unsigned long long* output, const xuc8* input);
int pxscCastDataType(float* output, const xuc8* input);
int pxscCastDataType(double* output, const xuc8* input);
// "true"/"1" give uTrue, "false"/"0" uFalse (exact); anything else -1.
int pxscCastDataType(Boolean* output, const xuc8* input);
// Stores the input pointer itself (no copy); never fails.
int pxscCastDataType(xuc8** output, xuc8* input);

// "true" for uTrue, "false" for every other value.
const char* pxscBooleanToString(Boolean input);

// Bound facets, compared in the member's own type: uTrue when inputVal is
// >= base (MinInclusive), <= base (MaxInclusive), > base (MinExclusive),
// < base (MaxExclusive). Any comparison with NaN fails.
// pxscCheckTotalDigits: uTrue when inputVal has exactly `base` decimal
// digits; zero and negative values have none; a double counts the digits of
// its integer part.
#define PXSC_FACET_DECL(T)                           \
  Boolean pxscCheckMinInclusive(T base, T inputVal); \
  Boolean pxscCheckMaxInclusive(T base, T inputVal); \
  Boolean pxscCheckMinExclusive(T base, T inputVal); \
  Boolean pxscCheckMaxExclusive(T base, T inputVal); \
  Boolean pxscCheckTotalDigits(int base, T inputVal);
PXSC_FACET_DECL(char)
PXSC_FACET_DECL(unsigned char)
PXSC_FACET_DECL(short)
PXSC_FACET_DECL(unsigned short)
PXSC_FACET_DECL(int)
PXSC_FACET_DECL(unsigned int)
PXSC_FACET_DECL(long long)
PXSC_FACET_DECL(unsigned long long)
PXSC_FACET_DECL(double)
#undef PXSC_FACET_DECL

// Length facets on the byte length (NULL counts 0; UTF-8 counts per byte):
// equal to, at least, at most `length`.
Boolean pxscCheckLength(int length, const xuc8* inputVal);
Boolean pxscCheckMinLength(int length, const xuc8* inputVal);
Boolean pxscCheckMaxLength(int length, const xuc8* inputVal);

#endif  // PXSCCAST_H
