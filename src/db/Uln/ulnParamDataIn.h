// Parameter builders: one application value of a parameter into the wire
// form of the MTYPE it is sent as, appended to the statement's chunk.
//
// gUlnParamDataInBuildAnyFuncArray holds the 51 builders in the order of
// their ids (ulnBindInfoMap names a builder by id; ulnBindInfoBuild4Param
// stores the builder itself in the APD record's bind information). Every
// builder has the shape ulnParamDataInBuildAnyFunc (ulnBindInfo.h):
//   aFnContext        a statement, or a connection; the statement whose
//                     chunk grows is the context's, else the one owning the
//                     APD (none, or no connection: -1 without a diagnostic)
//   aDescRecApd       the buffer's C type, bound length, parameter number,
//                     descriptor scale and bind information (MTYPE sent,
//                     mPrecision, mScale)
//   aDescRecIpd       the parameter's MTYPE and scale
//   aUserDataPtr      the value (may be NULL: the NULL value is sent)
//   aUserOctetLength  -1 NULL, -3 SQL_NTS, -2/-5/<= -100 (never built:
//                     -1 without a diagnostic), -4 and -6..-99 (HY090), or
//                     the length
//   aRowNo            from 0; diagnostics carry aRowNo + 1 and the
//                     parameter number
//   aCharSet          zeroed by the caller, freed by the caller afterwards
// The value is appended at mChunkCursor, which then moves past it; the
// chunk grows when a value outgrows what the caller sized (converted text,
// hexadecimal text, bit structures), keeping what the row already holds.
// A builder that fails has appended nothing and returns -1 after posting
// its diagnostic (see each group). Wire numbers are big-endian; each MTYPE
// has its NULL form:
//   CHAR/VARCHAR/NCHAR/NVARCHAR, BYTE/VARBYTE  u16 length, bytes    (0)
//   NUMERIC/FLOAT     u8 length, sign-exponent, base-100 digits      (0)
//   BIT/VARBIT        u32 bit count, bytes                           (0)
//   SMALLINT/INTEGER/BIGINT/locators  two's complement (0x80..0)
//   REAL/DOUBLE       IEEE bits (0x7FFFFFFF / 0x7FFFFFFFFFFFFFFF)
//   BINARY            u32 length, u32 0, bytes                       (0, 0)
//   NIBBLE            u8 nibble count, bytes                         (255)
//   TIMESTAMP         year u16, month/day/hour u16, minute/second/us u32
//                     (year 0x8000, words 0)
//   INTERVAL          i64 seconds, i64 microseconds (both 0x80..0)
// A length field too small for the value refuses it with HY090; integer
// buffers never send a type's NULL pattern as a value (22003 instead).
#ifndef ULN_PARAM_DATA_IN_H
#define ULN_PARAM_DATA_IN_H

#include "ulnBind.h"
#include "ulnBindInfo.h"

#define ULN_PARAM_BUILDER(aSuffix)                                                                   \
  acp_sint32_t ulnParamDataInBuildAny_##aSuffix(ulnFnContext* aFnContext, ulnDescRec* aDescRecApd,   \
                                                ulnDescRec* aDescRecIpd, void* aUserDataPtr,          \
                                                acp_sint32_t aUserOctetLength, acp_uint32_t aRowNo, \
                                                acp_uint8_t* aReserved, ulnCharSet* aCharSet)

// The builders in id order.
#define ULN_PARAM_BUILDERS(aMacro)                                                                             \
  aMacro(OLD) aMacro(CHAR_CHAR) aMacro(CHAR_SMALLINT) aMacro(CHAR_INTEGER) aMacro(CHAR_BIGINT)                 \
  aMacro(CHAR_NUMERIC) aMacro(CHAR_BIT) aMacro(CHAR_REAL) aMacro(CHAR_FLOAT) aMacro(CHAR_DOUBLE)               \
  aMacro(CHAR_BINARY) aMacro(CHAR_NIBBLE) aMacro(CHAR_BYTE) aMacro(CHAR_TIMESTAMP) aMacro(CHAR_INTERVAL)       \
  aMacro(CHAR_NCHAR) aMacro(NUMERIC_NUMERIC) aMacro(BIT_CHAR) aMacro(BIT_NCHAR) aMacro(BIT_NUMERIC)            \
  aMacro(BIT_BIT) aMacro(BIT_SMALLINT) aMacro(BIT_INTEGER) aMacro(BIT_BIGINT) aMacro(BIT_REAL)                 \
  aMacro(BIT_DOUBLE) aMacro(TO_SMALLINT) aMacro(TO_INTEGER) aMacro(TO_BIGINT) aMacro(FLOAT_REAL)               \
  aMacro(DOUBLE_DOUBLE) aMacro(BINARY_CHAR) aMacro(BINARY_NCHAR) aMacro(BINARY_BINARY) aMacro(BINARY_NUMERIC)  \
  aMacro(BINARY_BIT) aMacro(BINARY_NIBBLE) aMacro(BINARY_BYTE) aMacro(BINARY_SMALLINT) aMacro(BINARY_INTEGER)  \
  aMacro(BINARY_BIGINT) aMacro(BINARY_DOUBLE) aMacro(BINARY_REAL) aMacro(BINARY_INTERVAL)                      \
  aMacro(BINARY_TIMESTAMP) aMacro(BINARY_DATE) aMacro(DATE_DATE) aMacro(TIME_TIME) aMacro(TIMESTAMP_DATE)      \
  aMacro(TIMESTAMP_TIME) aMacro(TIMESTAMP_TIMESTAMP)

#define ULN_DECLARE_PARAM_BUILDER(aSuffix) ULN_PARAM_BUILDER(aSuffix);
ULN_PARAM_BUILDERS(ULN_DECLARE_PARAM_BUILDER)
#undef ULN_DECLARE_PARAM_BUILDER

extern const ulnParamDataInBuildAnyFunc gUlnParamDataInBuildAnyFuncArray[ULN_BIND_PARAMDATA_IN_FUNC_MAX];

// Groups and their own diagnostics:
//  - OLD (pairs that have no builder): prints "parameter binding of [%d to
//    %d] is not supported\n" (C type, parameter MTYPE) on standard output
//    and fails with 07006 "... SQL_C_TYPE <c> and SQL_TYPE <m> cannot be
//    interconverted.".
//  - CHAR_CHAR / CHAR_NCHAR / BINARY_CHAR / BINARY_NCHAR: text into the
//    database set cut to mPrecision (CHAR and VARCHAR), or into the national
//    set whole (NCHAR, NVARCHAR). SQL_C_WCHAR text is UTF-16 in host order.
//    An SQL_C_DEFAULT buffer takes the default C type of the parameter's
//    type; for NUMBER and NUMERIC that is an SQL_NUMERIC_STRUCT, sent as its
//    decimal text.
//  - other CHAR_ builders: text (SQL_C_WCHAR converted to the database set
//    first) parsed for the target: 22018 "Invalid string for number: [..]"
//    for text that does not read, 22003 for values beyond the target, HY090
//    for BIT, NIBBLE and BYTE texts beyond their types' limits, 22007 from
//    the date parser under the connection's date format.
//  - NUMERIC_NUMERIC / BINARY_NUMERIC: an SQL_NUMERIC_STRUCT (exactly 19
//    bytes, else 22003) in base 100; more than 38 digits or a scale beyond
//    -84..128 is 22018; more decimal places than the parameter's scale
//    (NUMBER, NUMERIC and integer parameters) is 22003.
//  - BIT_ builders: a byte above 1 is 22003 (also with SQL_NULL_DATA).
//  - TO_ builders: the buffer's integer checked against the target type.
//  - fixed-size BINARY_ builders: exactly the type's size, else 22003;
//    BIT/NIBBLE structures longer than their buffer 22023.
//  - date-time structures: a field out of range is 22008.
//  - BINARY_INTERVAL: 07006 (intervals are never sent).

#endif  // ULN_PARAM_DATA_IN_H
