// The client's date engine: the packed DATE value (field getters, setters
// and a checked constructor), the calendar (leap years, day of week, ISO
// week) and the two text engines:
//  - ulnConvMtdDateToChar prints a date under a date format, through the
//    date-format scanner (elements of mtcddl.h; fill mode from "FM" on);
//  - ulnConvCharToMtdDate reads text under a date format, matching its own
//    smaller set of elements by hand (see the element table in the unit).
// Both compare element letters case-insensitively and work on byte text of
// the client character set. Divisions and remainders truncate toward zero,
// for negative years too; a year divisible by 4000 is common.
//
// No state between calls; the printer's scanner lives for one call.
#ifndef ULN_CONV_DATE_H
#define ULN_CONV_DATE_H

#include "acpTypes.h"
#include "mtcdDateValue.h"

struct ulnFnContext;

typedef mtdDateType mtdPackedDate;

// Error code the printer records for a format element it cannot print.
constexpr acp_uint32_t ULN_DATE_FORMAT_INVALID_ELEMENT = 0x2102202C;


acp_uint16_t ulncMtdyear(const mtdPackedDate* aDate);
acp_uint32_t ulncMtdmonth(const mtdPackedDate* aDate);
acp_uint32_t ulncMtdday(const mtdPackedDate* aDate);
acp_uint32_t ulncMtdhour(const mtdPackedDate* aDate);
acp_uint32_t ulncMtdminute(const mtdPackedDate* aDate);
acp_uint32_t ulncMtdsecond(const mtdPackedDate* aDate);
acp_uint32_t ulncMtdmicroSecond(const mtdPackedDate* aDate);
// Setters check their field alone (a day of 31 in any month): 0, or -1
// with the date unchanged.
acp_sint32_t ulnMtdsetYear(mtdPackedDate* aDate, acp_sint16_t aYear);
acp_sint32_t ulnMtdsetMonth(mtdPackedDate* aDate, acp_uint8_t aMonth);
acp_sint32_t ulnMtdsetDay(mtdPackedDate* aDate, acp_uint8_t aDay);
acp_sint32_t ulnMtdsetHour(mtdPackedDate* aDate, acp_uint8_t aHour);
acp_sint32_t ulnMtdsetMinute(mtdPackedDate* aDate, acp_uint8_t aMinute);
acp_sint32_t ulnMtdsetSecond(mtdPackedDate* aDate, acp_uint8_t aSecond);
acp_sint32_t ulnMtdsetMicroSecond(mtdPackedDate* aDate, acp_uint32_t aMicroSecond);

// A whole date; the first field out of range posts 22008 "Datetime field
// overflow. <field>." for (row, column): -1 (the fields before it written).
acp_sint32_t ulnConvMtdMakeDate(ulnFnContext* aFnContext, acp_uint16_t aColumnNumber, acp_uint16_t aRowNumber,
                                mtdPackedDate* aDate, acp_sint16_t aYear, acp_uint8_t aMonth, acp_uint8_t aDay,
                                acp_uint8_t aHour, acp_uint8_t aMinute, acp_uint8_t aSecond,
                                acp_uint32_t aMicroSecond);

bool ulnConvIsLeapYear(acp_sint32_t aYear);
// 0 Sunday .. 6 Saturday.
acp_sint32_t dayOfWeek(acp_sint32_t aYear, acp_sint32_t aMonth, acp_sint32_t aDay);
// ISO-8601 week 1..53.
acp_sint32_t weekOfYearForStandard(acp_sint32_t aYear, acp_sint32_t aMonth, acp_sint32_t aDay);
// 0 when both lengths are equal and the bytes equal ignoring letter case.
acp_sint32_t strCaselessMatch(const void* aText, acp_uint32_t aTextLength, const void* aName,
                              acp_uint32_t aNameLength);

// Prints aDate into aOutBuffer (aOutBufferSize >= 1 bytes; always
// NUL-terminated, cut silently); *aOutLength the text length. -1 (after
// ULN_DATE_FORMAT_INVALID_ELEMENT in the thread's error manager, no
// diagnostic, *aOutLength untouched) for an element it cannot print.
acp_sint32_t ulnConvMtdDateToChar(const mtdPackedDate* aDate, acp_uint8_t* aOutBuffer, acp_sint32_t* aOutLength,
                                  acp_sint32_t aOutBufferSize, const acp_uint8_t* aFormat,
                                  acp_sint32_t aFormatLength);
// Reads aValue under aFormat into aDate (initialised by the caller; each
// element writes only its own bits). 0, or -1 after posting 22007 "Invalid
// string: [<value>] for date format: [<format>]" (the first 31 bytes of
// the value as given; the format as a terminated text).
acp_sint32_t ulnConvCharToMtdDate(ulnFnContext* aFnContext, acp_uint16_t aColumnNumber, acp_uint16_t aRowNumber,
                                  mtdPackedDate* aDate, const acp_uint8_t* aValue, acp_sint32_t aValueLength,
                                  const acp_uint8_t* aFormat, acp_sint32_t aFormatLength);

#endif  // ULN_CONV_DATE_H
