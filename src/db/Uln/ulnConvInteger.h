// Fetch conversions into the integer buffers (SQL_C_STINYINT, UTINYINT,
// SSHORT, USHORT, SLONG, ULONG, SBIGINT, UBIGINT) and SQL_C_BIT.
//
// Each member, named ulnc<source>_<target>, keeps the converter contract of
// ulnConv.h and stores the value in host order with mWritten = mTotal = the
// target's width (never in pieces). The rules by source:
//  - text (CHAR, VARCHAR; NCHAR, NVARCHAR after conversion to the client
//    set): a numeric literal (else 22018 "Invalid character value for cast
//    specification."); its integer part as a signed 64-bit number (beyond
//    it: 22003, so UBIGINT from text stops at 9223372036854775807); a
//    literal with an exponent is read as a whole number instead ("1.5E1"
//    is 15); fraction digits left post 01S07;
//  - BIT, VARBIT: the first bit, no diagnostic;
//  - SMALLINT, INTEGER, BIGINT: range checks only where the target is
//    narrower or unsigned;
//  - REAL, DOUBLE: compared with the target's exact limits before being
//    truncated toward zero (01S07 when something was cut); NaN is out of
//    range;
//  - NUMBER, NUMERIC, FLOAT: any negative value into an unsigned target at
//    once, otherwise through a 38-digit decimal (a value that does not fit it
//    is out of range); 01S07 for a fractional part;
//  - INTERVAL: 07006, nothing stored.
// An unsigned target refuses a negative value with 22003 "... The bound data
// type is unsigned but the fetched data is less than zero."; anything else
// outside the target is 22003 "Numeric value out of range.". A BIT target
// takes 0 or 1 from integers, and from floating values, NUMERIC and text
// x in [0, 2): 0 for zero, 1 otherwise with 01S07 unless x is exactly 1.
// Without a buffer the member posts HY009 and stores nothing.
#ifndef ULN_CONV_INTEGER_H
#define ULN_CONV_INTEGER_H

#include "ulnConvFixed.h"

#define ULNC_INTEGER_TARGETS(aMacro, aSource) \
  aMacro(aSource, STINYINT) aMacro(aSource, UTINYINT) aMacro(aSource, SSHORT) aMacro(aSource, USHORT) \
  aMacro(aSource, SLONG) aMacro(aSource, ULONG) aMacro(aSource, SBIGINT) aMacro(aSource, UBIGINT)      \
  aMacro(aSource, BIT)
#define ULNC_INTEGER_SOURCES(aMacro)                                                                     \
  ULNC_INTEGER_TARGETS(aMacro, CHAR) ULNC_INTEGER_TARGETS(aMacro, VARCHAR)                               \
  ULNC_INTEGER_TARGETS(aMacro, NCHAR) ULNC_INTEGER_TARGETS(aMacro, NVARCHAR)                             \
  ULNC_INTEGER_TARGETS(aMacro, BIT) ULNC_INTEGER_TARGETS(aMacro, VARBIT)                                 \
  ULNC_INTEGER_TARGETS(aMacro, SMALLINT) ULNC_INTEGER_TARGETS(aMacro, INTEGER)                           \
  ULNC_INTEGER_TARGETS(aMacro, BIGINT) ULNC_INTEGER_TARGETS(aMacro, REAL)                                \
  ULNC_INTEGER_TARGETS(aMacro, DOUBLE) ULNC_INTEGER_TARGETS(aMacro, NUMERIC)                             \
  ULNC_INTEGER_TARGETS(aMacro, INTERVAL)

#define ULNC_DECLARE_INTEGER_MEMBER(aSource, aTarget) ULNC_CONVERTER(ulnc##aSource##_##aTarget);
ULNC_INTEGER_SOURCES(ULNC_DECLARE_INTEGER_MEMBER)
#undef ULNC_DECLARE_INTEGER_MEMBER

#endif  // ULN_CONV_INTEGER_H
