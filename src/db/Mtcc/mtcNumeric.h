// The exact-number image of the data-type library (NUMERIC, FLOAT, NUMBER)
// and the routines that build, round, inspect and compute with it.
//
// Image `mtdNumericType`, bytes only (never byte-swapped):
//   length        bytes that follow: 0 NULL, 1 zero, else 1 + mantissa bytes
//   signExponent  positive: 0x80 | (E + 64); negative: 64 - E; zero: 0x80
//   mantissa      base-100 digits, most significant first; a negative value
//                 stores 99 - d
// The value is sign x (d1 x 100^(E-1) + d2 x 100^(E-2) + ...), E in -63..63,
// at most 20 mantissa bytes (22 bytes in all). There is no negative zero.
//
// Every routine works on caller buffers only, allocates nothing, keeps no
// state and may run in any thread. Failures record one code in the calling
// thread's error manager and return -1; the result buffer is then undefined.
// An operand with more than 20 mantissa bytes (length above 21) is refused
// with mtErrInvalidLength: no routine reads or writes past a 22-byte image.
#ifndef MTC_NUMERIC_H
#define MTC_NUMERIC_H

#include "mtdTypes.h"

struct mtdNumericType {
  acp_uint8_t length;
  acp_uint8_t signExponent;
  acp_uint8_t mantissa[1];  // length - 1 bytes
};

constexpr acp_uint32_t MTD_NUMERIC_MANTISSA_MAXIMUM = 20;
constexpr acp_uint32_t MTD_NUMERIC_SIZE_MAXIMUM = 22;  // length byte included
constexpr acp_sint32_t MTD_NUMERIC_PRECISION_MAXIMUM = 38;

// Builds an image from decimal text (aText need not be NUL-terminated):
// blanks, an optional sign, digits with an optional point (".5", "5." valid;
// "." not), an optional exponent, blanks. At most aDigitLimit (1..20)
// mantissa bytes; the first cut-off decimal digit rounds half away from
// zero; a cut without rounding up keeps trailing zero digits. An empty text
// (or null) is NULL. aResult holds at least aDigitLimit + 2 bytes.
// mtErrInvalidLiteral for bad text; mtErrValueOverflow for an exponent above
// 63 after rounding or an exponent suffix above 100000000. Magnitudes below
// 1e-128 become zero.
ACI_RC mtcMakeNumeric(mtdNumericType* aResult, acp_uint32_t aDigitLimit, const acp_uint8_t* aText,
                      acp_uint32_t aTextLength);

// Rounds aSource half away from zero to aPrecision digits of which aScale
// after the point. *aRounded = 0: aSource fits unchanged and aTarget (22
// bytes) was not written; 1: aTarget holds the result. mtErrValueOverflow
// when the value needs more than aPrecision - aScale integer digits or
// rounding passes exponent 63.
ACI_RC mtcNumericCanonize(const mtdNumericType* aSource, mtdNumericType* aTarget, acp_sint32_t aPrecision,
                          acp_sint32_t aScale, acp_uint8_t* aRounded);

// The decimal precision and scale the value needs (NULL and zero: 1, 0;
// precision at most 38). Always 0.
ACI_RC mtcGetPrecisionScaleFloat(const mtdNumericType* aSource, acp_sint32_t* aPrecision, acp_sint32_t* aScale);

// Converts a 20-byte digit record (byte 0 sign-exponent: 0 NULL, 0x80 zero,
// bit 7 positive with E = (b & 0x7F) - 64, else negative with E = b - 64;
// bytes 1..19 uncomplemented digits) into aResult (22 bytes). Cannot fail.
ACI_RC mtcMakeNumeric2(mtdNumericType* aResult, const acp_uint8_t* aRecord);

// Arithmetic: aResult (22 bytes, neither operand) = aLeft op aRight, cut (not
// rounded) to 20 digits. A NULL operand gives NULL; an exponent above 63 is
// mtErrValueOverflow, below -63 zero. aPrecision of the sum and difference
// must be 38 (21 positions of reach, a window of 20).
ACI_RC mtcAddFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                   const mtdNumericType* aRight);
ACI_RC mtcSubtractFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                        const mtdNumericType* aRight);
ACI_RC mtcMultiplyFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                        const mtdNumericType* aRight);
// Quotient digit by digit from a four-cell remainder and a three-digit
// divisor prefix; the last kept digit may differ from the exact quotient.
// mtErrDivideByZero for a zero (or zero-prefixed) divisor.
ACI_RC mtcDivideFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                      const mtdNumericType* aRight);
// Does nothing: aResult is left as it was; 0.
ACI_RC mtcModFloat(mtdNumericType* aResult, acp_uint32_t aPrecision, const mtdNumericType* aLeft,
                   const mtdNumericType* aRight);

// ---------------------------------------------------------------------------
// Helpers shared by the NUMERIC code

// Sign, exponent and magnitude digits of a non-NULL image.
struct mtcNumericParts {
  acp_bool_t negative;
  acp_sint32_t exponent;  // E
  acp_uint32_t count;     // digits (0 for zero)
  acp_uint8_t digits[MTD_NUMERIC_MANTISSA_MAXIMUM];
};

// Reads a non-NULL image. -1 with mtErrInvalidLength when it has more than
// 20 mantissa bytes.
ACI_RC mtcNumericSplit(const mtdNumericType* aValue, mtcNumericParts* aParts);
// Writes sign, exponent and aCount (<= 20) digits: zero for no digits,
// zero for an exponent below -63, mtErrValueOverflow above 63.
ACI_RC mtcNumericJoin(mtdNumericType* aResult, acp_bool_t aNegative, acp_sint64_t aExponent,
                      const acp_uint8_t* aDigits, acp_uint32_t aCount);

#endif  // MTC_NUMERIC_H
