// Value images built from literal text: integers, floats and intervals from
// decimal text, BINARY/BYTE/NIBBLE/BIT images from hexadecimal or bit text,
// also text that arrives in pieces (the streaming forms).
//
// Every function takes the text as a pointer and a byte count (no
// terminator needed), writes into the caller's buffer and returns 0, or
// records one error code (aciSetErrorCode) and returns -1. On failure the
// out count is not updated, but image bytes before the failing position (and
// the REAL/DOUBLE image) may already be written: callers discard the image.
// Nothing allocates; all functions are reentrant.
//
// Error codes: mtErrInvalidLiteral (not a literal of the type; a numeric
// text above 1024 bytes), mtErrValueOverflow (does not fit the type);
// mtcMakeBigint also passes on mtaErrValueOverflow of the 64-bit
// conversion.
#ifndef MTC_MAKE_VALUE_H
#define MTC_MAKE_VALUE_H

#include "mtdBitByteTypes.h"
#include "mtdTypes.h"

// Longest text of the numeric readers.
constexpr acp_uint32_t MTC_MAKE_NUMBER_TEXT_MAXIMUM = 1024;

// Decimal text (leading white space, sign, digits, point, exponent, nan,
// inf; empty or all-blank text is 0) read up to its first NUL within the
// length; anything after the number (trailing blanks too) is an invalid
// literal. Truncated toward zero. SMALLINT: -32767..32767, the range tested
// before the trailing text ("99999x" overflows). INTEGER:
// -2147483647..2147483647, tested after it ("99999999999x" is invalid).
// NaN and infinities overflow.
ACI_RC mtcMakeSmallint(acp_sint16_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);
ACI_RC mtcMakeInteger(acp_sint32_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);

// NUMERIC literal grammar (blanks around, at most 20 base-100 digits,
// rounded half up), then truncated toward zero; empty text gives 0, blanks
// only are invalid. -2^63 (the NULL image) overflows.
ACI_RC mtcMakeBigint(acp_sint64_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);

// Floating text. The image is written before the trailing-text test.
// Infinities overflow; a non-zero magnitude below ten times the smallest
// normal becomes +0, as does -0; nan gives the NULL image (all bits but the
// sign set).
ACI_RC mtcMakeReal(acp_float_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);
ACI_RC mtcMakeDouble(acp_double_t* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);

// A number of days into seconds and microseconds, both truncated toward zero
// and carrying the sign. Days whose seconds fall outside the signed 64-bit
// range, infinities and NaN give mtErrValueOverflow.
ACI_RC mtcMakeInterval(mtdIntervalType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);
// The split of mtcMakeInterval for a number of days already read.
ACI_RC mtcIntervalFromDays(mtdIntervalType* aValue, acp_double_t aDays);

// Hexadecimal text into bytes (pairs, high digit first; an odd last digit
// leaves the low nibble 0). Empty text gives count 0. BINARY: 32-bit count,
// the reserved bytes untouched. BYTE: 16-bit count; a count that does not
// fit 16 bits is stored as 0xFFFF, which no BYTE literal may have, so the
// caller can refuse it.
ACI_RC mtcMakeBinary(mtdBinaryType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);
ACI_RC mtcMakeByte(mtdByteType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);

// Hexadecimal text into nibbles; the count is the number of digits, at
// most 254.
ACI_RC mtcMakeNibble(mtdNibbleType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);

// "0"/"1" text into bits, most significant first; the unused low bits of
// the last byte are 0.
ACI_RC mtcMakeBit(mtdBitType* aValue, const acp_uint8_t* aText, acp_uint32_t aLength);

// Streaming hexadecimal bytes. aData is where the next byte goes (the last
// written byte is the one before it). With aPending pointing at 1 and a
// non-zero *aCount, the first digit completes that last byte as its low
// nibble and the flag becomes 0. An odd digit at the end writes a byte with
// low nibble 0, counts it and sets *aPending (when given) to 1.
ACI_RC mtcMakeByte2(acp_uint8_t* aData, const acp_uint8_t* aText, acp_uint32_t aLength, acp_uint32_t* aCount,
                    acp_uint8_t* aPending);

// Streaming nibbles. aData receives the next nibble (the half-filled byte
// when aPending is 1, then its low nibble is ORed in). The count grows by
// one per digit and may not pass 254.
ACI_RC mtcMakeNibble2(acp_uint8_t* aData, acp_uint8_t aPending, const acp_uint8_t* aText, acp_uint32_t aLength,
                      acp_uint32_t* aCount);

// Streaming bits. aData receives the next bit; aBitOffset (0..7) bits of it
// are already used, the free ones are filled by OR from bit 7 - aBitOffset
// down; then full bytes are built from 0. Empty text changes nothing.
ACI_RC mtcMakeBit2(acp_uint8_t* aData, acp_uint32_t aBitOffset, const acp_uint8_t* aText, acp_uint32_t aLength,
                   acp_uint32_t* aCount);

#endif  // MTC_MAKE_VALUE_H
