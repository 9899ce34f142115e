// Exact-numeric and character helpers of the data-type layer.
//
// The numeric helpers (mta) move exact decimal values between the server's
// variable-length NUMERIC body, a fixed 21-byte working form, 64-bit
// integers and decimal text, and compare working values. The character
// helpers (mtn) read and append single bytes of a text with bounds checks.
//
// Working form (mtaTNumericType, 21 bytes):
//   byte 0     sign and exponent: 0 null; 0x80 zero; otherwise bit 7 is the
//              sign (1 positive, 0 negative) and bits 0-6 the base-100
//              exponent plus 64
//   bytes 1-20 twenty base-100 digits (0-99) of the magnitude, most
//              significant first, never complemented; unused digits 0
// The value is +/- sum(digit(i) * 100^(exponent - i)), i = 1..20.
//
// Server NUMERIC body: a sign-and-exponent byte and up to 20 base-100
// digits. Positive values as in the working form; a negative value stores
// 64 - exponent in byte 0 (bit 7 clear) and every digit as 99 - digit;
// 0x80 is zero; length 0 or a first byte 0 is null.
//
// Every function returns 0 on success and -1 on failure after recording
// one of the codes below with aciSetErrorCode. All are reentrant: they
// touch only their arguments and constant data.
#ifndef MTCA_CTYPES_H
#define MTCA_CTYPES_H

#include "acpTypes.h"

constexpr acp_uint32_t MTA_TNUMERIC_MANTISSA = 20;
constexpr acp_uint32_t MTA_TNUMERIC_SIZE = 21;  // also the longest NUMERIC body

struct mtaTNumericType {
  acp_uint8_t mSignExponent;
  acp_uint8_t mMantissa[MTA_TNUMERIC_MANTISSA];
};
static_assert(sizeof(mtaTNumericType) == 21, "working numeric value is 21 bytes");

// Three-valued comparison result.
typedef acp_uint32_t mtaTBoolean;
constexpr mtaTBoolean MTA_FALSE = 0;
constexpr mtaTBoolean MTA_TRUE = 1;
constexpr mtaTBoolean MTA_UNKNOWN = 2;  // a null operand

// Error codes.
constexpr acp_uint32_t mtaErrNullValueToInteger = 0x21047047;  // null converted to an integer
constexpr acp_uint32_t mtaErrValueOverflow = 0x21048048;       // outside the target range
constexpr acp_uint32_t mtaErrInvalidNumeric = 0x21049049;      // bad text or body
constexpr acp_uint32_t mtnErrOutOfRange = 0x2104a04a;          // position at or past the bound

extern const mtaTNumericType mtaTNumericNULL;     // all bytes 0
extern const mtaTNumericType mtaTNumericZERO;     // 0x80, zeros
extern const mtaTNumericType mtaTNumericONE;      // 0xC1, 1
extern const mtaTNumericType mtaTNumericTWELVE;   // 0xC1, 12
extern const mtaTNumericType mtaTNumericUINT64MAX;  // 18446744073709551615
// 100^0 .. 100^9.
extern const acp_uint64_t mtaPowerOf100[10];

// ---------------------------------------------------------------------------
// Numbers. Every out argument is written only on success.

// Signed 64-bit integer to working value (INT64_MIN gives its exact
// magnitude, 2^63, with the sign bit clear). Never fails.
acp_sint32_t mtaTNumeric(mtaTNumericType* aOut, acp_sint64_t aValue);
// Unsigned 64-bit integer to working value. Never fails.
acp_sint32_t mtaTNumeric2(mtaTNumericType* aOut, acp_uint64_t aValue);
// The aLength bytes of a server NUMERIC body to working value. A body
// longer than 21 bytes, or one with a digit above 99, is
// mtaErrInvalidNumeric.
acp_sint32_t mtaTNumeric3(mtaTNumericType* aOut, const acp_uint8_t* aBody, acp_uint32_t aLength);
// Decimal text (aLength bytes, not terminated: blanks, optional sign,
// digits with at most one point, optional exponent, blanks) to working
// value, keeping 40 significant digits rounded half up. Malformed text is
// mtaErrInvalidNumeric; a base-100 exponent above 63 mtaErrValueOverflow;
// one of -64 or below gives zero.
acp_sint32_t mtaTNumeric4(mtaTNumericType* aOut, const acp_char_t* aText, acp_uint32_t aLength);
// Working value to unsigned 64-bit integer, fraction dropped: null is
// mtaErrNullValueToInteger; negative or above 2^64 - 1 mtaErrValueOverflow.
acp_sint32_t mtaUint64(acp_uint64_t* aOut, const mtaTNumericType* aValue);
// Working value to signed 64-bit integer, fraction dropped: null is
// mtaErrNullValueToInteger; an integral part outside -2^63 .. 2^63 - 1
// mtaErrValueOverflow.
acp_sint32_t mtaSint64(acp_sint64_t* aOut, const mtaTNumericType* aValue);
// *aResult = a >= b (a <= b), or MTA_UNKNOWN when either is null. Never fail.
acp_sint32_t mtaGreaterEqual(mtaTBoolean* aResult, const mtaTNumericType* aA, const mtaTNumericType* aB);
acp_sint32_t mtaLessEqual(mtaTBoolean* aResult, const mtaTNumericType* aA, const mtaTNumericType* aB);

// Working value to exact text at aText: a 2-byte length, most significant
// byte first, then at most aCapacity ASCII characters ("5", "1.2E+1",
// "-1.25E+1", "5E-1"); aText must hold 2 + aCapacity bytes. Null gives
// length 0. When the text does not fit, the characters that fit and their
// count are stored and mtnErrOutOfRange is returned.
acp_sint32_t mtaVarcharExact2(acp_uint8_t* aText, acp_uint16_t aCapacity, const mtaTNumericType* aValue);
// mtaTNumeric3 of the body, then mtaVarcharExact2.
acp_sint32_t mtaVarcharExact(acp_uint8_t* aText, acp_uint16_t aCapacity, const acp_uint8_t* aBody,
                             acp_uint32_t aLength);

// ---------------------------------------------------------------------------
// Characters of a bounded text: aText holds aLength (or aCapacity) bytes;
// *aPosition is the next byte and advances by one on success. A position
// at or past the bound is mtnErrOutOfRange and changes nothing.

acp_sint32_t mtnAsciiAt(acp_uint8_t* aOut, const acp_uint8_t* aText, acp_uint16_t aLength, acp_uint16_t* aPosition);
acp_sint32_t mtnCharAt(acp_uint8_t* aOut, const acp_uint8_t* aText, acp_uint16_t aLength, acp_uint16_t* aPosition);
acp_sint32_t mtnAddAscii(acp_uint8_t* aBuffer, acp_uint16_t aCapacity, acp_uint16_t* aPosition, acp_uint8_t aByte);
acp_sint32_t mtnAddChar(acp_uint8_t* aBuffer, acp_uint16_t aCapacity, acp_uint16_t* aPosition, acp_uint8_t aByte);
// *aPosition = min(aCount, aLength). Never fails.
acp_sint32_t mtnSkip(const acp_uint8_t* aText, acp_uint16_t aLength, acp_uint16_t* aPosition, acp_uint16_t aCount);
// Client texts are already in the database's character set: no operation.
acp_sint32_t mtnToAscii();
acp_sint32_t mtnToLocal();

#endif  // MTCA_CTYPES_H
