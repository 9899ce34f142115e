// Exact numbers of the fetch and bind conversions: the working numeric (a
// digit string in a caller's buffer with a base of 10, 100 or 256 and a
// digit order), its three small-integer operations, and the conversions
// between the server's NUMERIC value (base 100), the 22-byte protocol
// numeric of a decoded column (cmtNumeric, base 256), SQL_NUMERIC_STRUCT,
// decimal text and binary numbers.
//
//   server value --ulncMtNumericToCmNumeric--> protocol numeric
//   protocol numeric --ulncCmtNumericToDecimal--> decimal --ulncDecimalPrint--> text
//                    --ulncCmtNumericToDouble/Float--> double / float
//   decimal --ulncDecimalToSLong/ULong--> 64-bit integer
//   text --ulncCharToNumeric--> working numeric (any base)
//
// Nothing here allocates: every buffer is the caller's (as a rule a local
// array). A decimal is a working numeric of base 10 in big-endian order;
// the decimal functions assert that.
#ifndef ULN_CONV_NUMERIC_H
#define ULN_CONV_NUMERIC_H

#include "acpTypes.h"
#include "cmtValue.h"

struct ulnConvLength;

constexpr acp_uint32_t ULNC_ENDIAN_BIG = 0;     // most significant digit first, right-aligned
constexpr acp_uint32_t ULNC_ENDIAN_LITTLE = 1;  // least significant digit at index 0

constexpr acp_uint32_t ULNC_DECIMAL_PRINT_DIGITS = 256;
constexpr acp_uint32_t ULNC_DECIMAL_INTEGER_DIGITS = 38;

// The host program's numeric buffer (19 bytes).
struct SQL_NUMERIC_STRUCT {
  acp_uint8_t precision;
  acp_sint8_t scale;
  acp_uint8_t sign;  // 1 positive, 0 negative
  acp_uint8_t val[16];  // base 256, least significant byte first
};
static_assert(sizeof(SQL_NUMERIC_STRUCT) == 19, "SQL_NUMERIC_STRUCT is 19 bytes");

struct ulncNumeric;
typedef acp_sint32_t (*ulncNumericOp)(ulncNumeric* aNumeric, acp_uint32_t aValue);

struct ulncNumeric {
  acp_uint32_t mCapacity;  // digits the buffer holds, one byte each
  acp_uint32_t mBase;      // 10, 100 or 256
  acp_uint32_t mSize;      // digits in use
  acp_sint32_t mPrecision; // significant decimal digits
  acp_sint32_t mScale;     // the value is the digit string x 10^-mScale
  acp_uint32_t mEndian;    // ULNC_ENDIAN_*
  ulncNumericOp mAdd;
  ulncNumericOp mMultiply;
  ulncNumericOp mDivide;   // -1: a remainder was dropped (not an error)
  acp_uint32_t mSign;      // 1 positive, 0 negative
  acp_uint8_t* mBuffer;
};

// Value 0 (the buffer cleared), size 1, precision 1, scale 0; mSign kept.
void ulncNumericInitialize(ulncNumeric* aNumeric, acp_uint32_t aBase, acp_uint32_t aEndian, acp_uint8_t* aBuffer,
                           acp_uint32_t aCapacity);
// Wraps aSize digits already in the buffer; precision, scale, sign kept.
void ulncNumericInitFromData(ulncNumeric* aNumeric, acp_uint32_t aBase, acp_uint32_t aEndian, acp_uint8_t* aBuffer,
                             acp_uint32_t aCapacity, acp_uint32_t aSize);
acp_sint32_t ulncNumericAddBIG(ulncNumeric* aNumeric, acp_uint32_t aValue);
acp_sint32_t ulncNumericMultiplyBIG(ulncNumeric* aNumeric, acp_uint32_t aValue);
acp_sint32_t ulncNumericDevideBIG(ulncNumeric* aNumeric, acp_uint32_t aValue);
acp_sint32_t ulncNumericAddLITTLE(ulncNumeric* aNumeric, acp_uint32_t aValue);
acp_sint32_t ulncNumericMultiplyLITTLE(ulncNumeric* aNumeric, acp_uint32_t aValue);
acp_sint32_t ulncNumericDevideLITTLE(ulncNumeric* aNumeric, acp_uint32_t aValue);

// aTarget (fresh, value 0) takes aSource's value in its own base and order,
// with aSource's sign, precision and scale. 0 or -1 (capacity).
acp_sint32_t ulncNumericToNumeric(ulncNumeric* aTarget, const ulncNumeric* aSource);
// A base-100 big-endian numeric times ten; -1 with 22003 (0x5107204A) in the
// thread's error manager when it needs a digit more than its capacity.
acp_sint32_t ulncShiftLeft(ulncNumeric* aNumeric);
// Server NUMERIC value (length byte first, not NULL) to protocol numeric.
acp_sint32_t ulncMtNumericToCmNumeric(cmtNumeric* aOut, const acp_uint8_t* aServerNumeric);
// Protocol numeric into a fresh decimal; -1 when it does not fit.
acp_sint32_t ulncCmtNumericToDecimal(const cmtNumeric* aNumeric, ulncNumeric* aDecimal);
// One x10 or /10 per unit of scale (no pow); float narrows the double once.
acp_double_t ulncCmtNumericToDouble(const cmtNumeric* aNumeric);
acp_float_t ulncCmtNumericToFloat(const cmtNumeric* aNumeric);
// The integer part (truncated) of a decimal: the magnitude for the signed
// form (limits 9223372036854775807 / ...808 by sign), the value for the
// unsigned one (negative: overflow). *aOverflow (cleared by the caller)
// becomes 1 on overflow, and the result is then 0.
acp_uint64_t ulncDecimalToSLong(const ulncNumeric* aNumeric, acp_uint8_t* aOverflow);
acp_uint64_t ulncDecimalToULong(const ulncNumeric* aNumeric, acp_uint8_t* aOverflow);
void ulncSLongToSQLNUMERIC(acp_sint64_t aValue, SQL_NUMERIC_STRUCT* aNumeric);
// Decimal text (aLength bytes) into a fresh numeric: 0, 1 not a numeric
// literal, 2 overflow (of the numeric or of the exponent). At most
// aMaxPrecision significant digits, rounded on the next one.
acp_sint32_t ulncCharToNumeric(ulncNumeric* aNumeric, acp_sint32_t aMaxPrecision, const acp_uint8_t* aText,
                               acp_sint32_t aLength);

// The decimal's text from character aOffset on into aBuffer (room for a
// terminator the caller adds); mTotal counts every character from aOffset.
void ulncDecimalPrint(const ulncNumeric* aDecimal, acp_uint8_t* aBuffer, acp_uint32_t aBufferSize,
                      acp_uint32_t aOffset, ulnConvLength* aLength);
// The same in UTF-16 host order; size and offset in units, lengths in bytes.
void ulncDecimalPrintW(const ulncNumeric* aDecimal, acp_uint16_t* aBuffer, acp_uint32_t aBufferSize,
                       acp_uint32_t aOffset, ulnConvLength* aLength);

#endif  // ULN_CONV_NUMERIC_H
