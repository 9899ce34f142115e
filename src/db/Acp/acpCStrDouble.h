// Conversions between doubles and text of the database client.
//
// acpCStrDoubleToString gives the digits that the printf engine prints, in
// the manner of the classic ecvt/fcvt/gcvt interfaces (and from them): at
// most 17 significant digits come from the system library, and the engine
// prints zeros for any further ones.
//
// acpCStrToDouble is the client's own text-to-double parser, used for every
// numeric text that reaches the data-type and value-conversion layers. It
// builds the double from a 64-bit mantissa with integer steps, so its result
// can differ from the correctly rounded value (strtod) in the last bit.
#ifndef ACP_CSTR_DOUBLE_H
#define ACP_CSTR_DOUBLE_H

#include "acpTypes.h"

enum acpCStrDoubleType {
  ACP_DOUBLE_NORMAL = 0,
  ACP_DOUBLE_INF = 1,
  ACP_DOUBLE_NAN = 2
};

// Digit modes of acpCStrDoubleToString.
constexpr acp_sint32_t ACP_DOUBLE_MODE_E = 2;  // aPrecision significant digits (ecvt)
constexpr acp_sint32_t ACP_DOUBLE_MODE_F = 3;  // aPrecision digits after the point (fcvt)
constexpr acp_sint32_t ACP_DOUBLE_MODE_G = 4;  // aPrecision significant digits (gcvt)

// Converts aValue into a digit string (no sign, no point) stored in *aString,
// a 1024-byte block owned by the caller and released with
// acpCStrDoubleToStringFree. *aDecimalPoint is the position of the decimal
// point relative to the first digit (1 = after it, 0 or less = that many
// zeros before the digits); *aNegative the sign (false for a zero, also -0);
// *aEndPtr the end of the digits (null for infinity and NaN). Mode E never
// yields more digits than asked for (a rounding carry into the next power of
// ten only moves the decimal point). A bad mode or an allocation failure is
// an assertion failure.
acpCStrDoubleType acpCStrDoubleToString(acp_double_t aValue, acp_sint32_t aMode,
                                        acp_sint32_t aPrecision, acp_sint32_t* aDecimalPoint,
                                        acp_bool_t* aNegative, acp_char_t** aString,
                                        acp_char_t** aEndPtr);
// Releases a string of acpCStrDoubleToString; null is ignored.
void acpCStrDoubleToStringFree(acp_char_t* aStr);

// Parses a double from at most aStrLen bytes of aStr: leading white space,
// an optional sign, then "nan" (optionally "(...)"), "inf", or digits with an
// optional "." fraction and an exponent introduced by "e", "E", "f" or "F".
// Stores the value in *aResult and the end of the parsed text in *aEnd (when
// aEnd is not null). Returns 0, or 34 with infinity or a signed zero when the
// value (or its exponent) is beyond the double range. A text without a number
// gives +0.0 and 0 with the end after the white space. NaN is the value whose
// bits are 0x7FFFFFFFFFFFFFFF. 14 when aStr or aResult is null.
acp_rc_t acpCStrToDouble(const acp_char_t* aStr, acp_size_t aStrLen, acp_double_t* aResult,
                         acp_char_t** aEnd);

#endif  // ACP_CSTR_DOUBLE_H
