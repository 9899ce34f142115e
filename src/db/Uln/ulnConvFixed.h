// Fetch conversions into fixed-size and binary targets: float, double,
// SQL_C_BINARY (piece by piece), SQL_NUMERIC_STRUCT and the ODBC date, time
// and timestamp structures, plus the small helpers they share. Every member
// keeps the converter contract of ulnConv.h: never called for NULL; 0, or
// -1 after posting its diagnostic (row aRowNumber, the column's number);
// warnings (01004, 01S07) leave the result 0.
//
// Fixed-size targets need a buffer: without one the converter posts HY009
// "Invalid use of null pointer." and writes nothing. Float targets refuse
// values beyond the largest float with 22003 rather than storing an
// infinity; an INTERVAL never converts to a number structure or a date.
#ifndef ULN_CONV_FIXED_H
#define ULN_CONV_FIXED_H

#include "ulnConv.h"
#include "ulnConvNumeric.h"

struct SQL_DATE_STRUCT {
  acp_sint16_t year;
  acp_uint16_t month;
  acp_uint16_t day;
};
struct SQL_TIME_STRUCT {
  acp_uint16_t hour;
  acp_uint16_t minute;
  acp_uint16_t second;
};
struct SQL_TIMESTAMP_STRUCT {
  acp_sint16_t year;
  acp_uint16_t month;
  acp_uint16_t day;
  acp_uint16_t hour;
  acp_uint16_t minute;
  acp_uint16_t second;
  acp_uint32_t fraction;  // nanoseconds
};
static_assert(sizeof(SQL_DATE_STRUCT) == 6 && sizeof(SQL_TIME_STRUCT) == 6 && sizeof(SQL_TIMESTAMP_STRUCT) == 16,
              "ODBC date-time structure sizes");

// The top bit of the first byte of a BIT value: 0 or 1.
acp_uint8_t ulnConvBitToUChar(const acp_uint8_t* aBits);
// The CTYPE of the column's default SQL_C type (ULN_CTYPE_MAX for the
// dates and INTERVAL, whose default codes name no CTYPE).
acp_uint32_t ulnGetDefaultUlCType(const ulnColumn* aColumn);
// A fixed-size target needs its buffer: false after HY009 "Invalid use of
// null pointer." for (row, column) when it has none.
bool ulnConvCheckBuffer(ulnFnContext* aFnContext, const ulnConvBuffer* aBuffer, const ulnColumn* aColumn,
                        acp_uint16_t aRowNumber);
// The end of a piece of a binary target: HY013 "Memory management error
// <0%s>" with "Data size incorrect. Possible memory corruption" and -1 for
// a negative total; 01004 (once per row, mStatus 1) when the total passes
// the buffer; else 0.
acp_sint32_t ulnConvFinishBinaryPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                                      ulnConvLength* aLength, acp_uint16_t aRowNumber);
// Prints a working numeric on standard output.
void debug_dump_numeric(const ulncNumeric* aNumeric);

#define ULNC_CONVERTER(aName)                                                                         \
  acp_sint32_t aName(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength, \
                     acp_uint16_t aRowNumber)

ULNC_CONVERTER(ulncNULL);

ULNC_CONVERTER(ulncCHAR_FLOAT);
ULNC_CONVERTER(ulncVARCHAR_FLOAT);
ULNC_CONVERTER(ulncNCHAR_FLOAT);
ULNC_CONVERTER(ulncNVARCHAR_FLOAT);
ULNC_CONVERTER(ulncBIT_FLOAT);
ULNC_CONVERTER(ulncVARBIT_FLOAT);
ULNC_CONVERTER(ulncSMALLINT_FLOAT);
ULNC_CONVERTER(ulncINTEGER_FLOAT);
ULNC_CONVERTER(ulncBIGINT_FLOAT);
ULNC_CONVERTER(ulncREAL_FLOAT);
ULNC_CONVERTER(ulncDOUBLE_FLOAT);
ULNC_CONVERTER(ulncINTERVAL_FLOAT);
ULNC_CONVERTER(ulncNUMERIC_FLOAT);

ULNC_CONVERTER(ulncCHAR_DOUBLE);
ULNC_CONVERTER(ulncVARCHAR_DOUBLE);
ULNC_CONVERTER(ulncNCHAR_DOUBLE);
ULNC_CONVERTER(ulncNVARCHAR_DOUBLE);
ULNC_CONVERTER(ulncBIT_DOUBLE);
ULNC_CONVERTER(ulncVARBIT_DOUBLE);
ULNC_CONVERTER(ulncSMALLINT_DOUBLE);
ULNC_CONVERTER(ulncINTEGER_DOUBLE);
ULNC_CONVERTER(ulncBIGINT_DOUBLE);
ULNC_CONVERTER(ulncREAL_DOUBLE);
ULNC_CONVERTER(ulncDOUBLE_DOUBLE);
ULNC_CONVERTER(ulncINTERVAL_DOUBLE);
ULNC_CONVERTER(ulncNUMERIC_DOUBLE);

ULNC_CONVERTER(ulncBINARY_BINARY);
ULNC_CONVERTER(ulncBYTE_BINARY);
ULNC_CONVERTER(ulncCHAR_BINARY);
ULNC_CONVERTER(ulncVARCHAR_BINARY);
ULNC_CONVERTER(ulncNCHAR_BINARY);
ULNC_CONVERTER(ulncNVARCHAR_BINARY);
ULNC_CONVERTER(ulncSMALLINT_BINARY);
ULNC_CONVERTER(ulncINTEGER_BINARY);
ULNC_CONVERTER(ulncBIGINT_BINARY);
ULNC_CONVERTER(ulncREAL_BINARY);
ULNC_CONVERTER(ulncDOUBLE_BINARY);
ULNC_CONVERTER(ulncNUMERIC_BINARY);
ULNC_CONVERTER(ulncDATE_BINARY);
ULNC_CONVERTER(ulncINTERVAL_BINARY);
ULNC_CONVERTER(ulncBIT_BINARY);
ULNC_CONVERTER(ulncVARBIT_BINARY);
ULNC_CONVERTER(ulncNIBBLE_BINARY);

ULNC_CONVERTER(ulncCHAR_DATE);
ULNC_CONVERTER(ulncVARCHAR_DATE);
ULNC_CONVERTER(ulncNCHAR_DATE);
ULNC_CONVERTER(ulncNVARCHAR_DATE);
ULNC_CONVERTER(ulncDATE_DATE);
ULNC_CONVERTER(ulncINTERVAL_DATE);
ULNC_CONVERTER(ulncCHAR_TIME);
ULNC_CONVERTER(ulncVARCHAR_TIME);
ULNC_CONVERTER(ulncNCHAR_TIME);
ULNC_CONVERTER(ulncNVARCHAR_TIME);
ULNC_CONVERTER(ulncDATE_TIME);
ULNC_CONVERTER(ulncINTERVAL_TIME);
ULNC_CONVERTER(ulncCHAR_TIMESTAMP);
ULNC_CONVERTER(ulncVARCHAR_TIMESTAMP);
ULNC_CONVERTER(ulncNCHAR_TIMESTAMP);
ULNC_CONVERTER(ulncNVARCHAR_TIMESTAMP);
ULNC_CONVERTER(ulncDATE_TIMESTAMP);
ULNC_CONVERTER(ulncINTERVAL_TIMESTAMP);

ULNC_CONVERTER(ulncCHAR_NUMERIC);
ULNC_CONVERTER(ulncVARCHAR_NUMERIC);
ULNC_CONVERTER(ulncNCHAR_NUMERIC);
ULNC_CONVERTER(ulncNVARCHAR_NUMERIC);
ULNC_CONVERTER(ulncREAL_NUMERIC);
ULNC_CONVERTER(ulncDOUBLE_NUMERIC);
ULNC_CONVERTER(ulncBIT_NUMERIC);
ULNC_CONVERTER(ulncVARBIT_NUMERIC);
ULNC_CONVERTER(ulncSMALLINT_NUMERIC);
ULNC_CONVERTER(ulncINTEGER_NUMERIC);
ULNC_CONVERTER(ulncBIGINT_NUMERIC);
ULNC_CONVERTER(ulncNUMERIC_NUMERIC);
ULNC_CONVERTER(ulncINTERVAL_NUMERIC);

#endif  // ULN_CONV_FIXED_H
