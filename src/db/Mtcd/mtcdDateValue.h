// The DATE value of the data-type library and the date interface: field
// setters, building a value, conversion to and from the interval form and
// calendar arithmetic by months, days, seconds and microseconds.
//
// Image `mtdDateType` (8 bytes, 4-byte aligned, host byte order):
//   year        signed 16 bits, the year itself; -32768 only in NULL
//   monDayHour  bits 10-13 month (1-12), 5-9 day (1-31), 0-4 hour (0-23);
//               bits 14-15 are 0 in built values, kept by the setters
//   minSecMic   bits 26-31 minute, 20-25 second, 0-19 microsecond
// NULL is {-32768, 0, 0}; a value is NULL when both of its 4-byte halves
// equal those of NULL.
//
// Calendar: one proleptic calendar for every year. A year is leap when
// divisible by 4 and not by 100, or by 400 and not by 4000 (4000 is
// common). Day number 0 is 0001-01-01, a Monday. The interval form
// (seconds since 0001-01-01 00:00:00, microseconds) covers 0001-01-01 to
// 9999-12-31 23:59:59; additions reach years 0-9999.
//
// Every function is reentrant, allocates nothing and returns 0, or records
// one code in the calling thread's error manager and returns -1. A null date
// pointer given to a setter or to the value builders is an assertion.
#ifndef MTCD_DATE_VALUE_H
#define MTCD_DATE_VALUE_H

#include "mtdBitByteTypes.h"
#include "mtdTypes.h"

struct mtdDateType {
  acp_sint16_t year;
  acp_uint16_t monDayHour;
  acp_uint32_t minSecMic;
};
static_assert(sizeof(mtdDateType) == 8, "DATE image is 8 bytes");
static_assert(alignof(mtdDateType) == 4, "DATE image is 4-byte aligned");

// Field layout.
constexpr acp_uint16_t MTD_DATE_MON_MASK = 0x3C00;
constexpr acp_uint32_t MTD_DATE_MON_SHIFT = 10;
constexpr acp_uint16_t MTD_DATE_DAY_MASK = 0x03E0;
constexpr acp_uint32_t MTD_DATE_DAY_SHIFT = 5;
constexpr acp_uint16_t MTD_DATE_HOUR_MASK = 0x001F;
constexpr acp_uint32_t MTD_DATE_MIN_MASK = 0xFC000000;
constexpr acp_uint32_t MTD_DATE_MIN_SHIFT = 26;
constexpr acp_uint32_t MTD_DATE_SEC_MASK = 0x03F00000;
constexpr acp_uint32_t MTD_DATE_SEC_SHIFT = 20;
constexpr acp_uint32_t MTD_DATE_MSEC_MASK = 0x000FFFFF;

// Last second of the interval form: 9999-12-31 23:59:59.
constexpr acp_sint64_t MTD_DATE_INTERVAL_SECOND_MAXIMUM = 315537724799LL;

// Error codes of the date code.
constexpr acp_uint32_t mtErrDateOutOfRange = 0x2102302D;
constexpr acp_uint32_t mtErrInvalidMonth = 0x2102402E;
constexpr acp_uint32_t mtErrInvalidDay = 0x2102502F;
constexpr acp_uint32_t mtErrInvalidHour = 0x21034036;
constexpr acp_uint32_t mtErrInvalidMinute = 0x21027031;
constexpr acp_uint32_t mtErrInvalidSecond = 0x21028032;
constexpr acp_uint32_t mtErrInvalidMicroSecond = 0x21029033;

extern const mtdDateType mtcdDateNull;

// Month lengths (index 0 holds 0), common year row first, leap row second.
extern const acp_uint8_t gDaysOfMonth[2][13];
// Days before month m, same rows.
extern const acp_sint32_t gAccDaysOfMonth[2][13];

// Field readers.
inline acp_uint32_t mtdDateInterfaceMonth(const mtdDateType* aDate) {
  return (aDate->monDayHour & MTD_DATE_MON_MASK) >> MTD_DATE_MON_SHIFT;
}
inline acp_uint32_t mtdDateInterfaceDay(const mtdDateType* aDate) {
  return (aDate->monDayHour & MTD_DATE_DAY_MASK) >> MTD_DATE_DAY_SHIFT;
}
inline acp_uint32_t mtdDateInterfaceHour(const mtdDateType* aDate) { return aDate->monDayHour & MTD_DATE_HOUR_MASK; }
inline acp_uint32_t mtdDateInterfaceMinute(const mtdDateType* aDate) {
  return (aDate->minSecMic & MTD_DATE_MIN_MASK) >> MTD_DATE_MIN_SHIFT;
}
inline acp_uint32_t mtdDateInterfaceSecond(const mtdDateType* aDate) {
  return (aDate->minSecMic & MTD_DATE_SEC_MASK) >> MTD_DATE_SEC_SHIFT;
}
inline acp_uint32_t mtdDateInterfaceMicroSecond(const mtdDateType* aDate) {
  return aDate->minSecMic & MTD_DATE_MSEC_MASK;
}

acp_bool_t mtdDateInterfaceIsNull(const mtdDateType* aDate);

// Calendar of this type: leap years, the day number of a date (0 is
// 0001-01-01; negative before it; any year), the weekday of a day number
// (0 Sunday .. 6 Saturday).
acp_bool_t mtdDateInterfaceIsLeapYear(acp_sint32_t aYear);
acp_sint64_t mtdDateInterfaceDayNumber(acp_sint32_t aYear, acp_uint32_t aMonth, acp_uint32_t aDay);
acp_uint32_t mtdDateInterfaceWeekDay(acp_sint64_t aDayNumber);

// Setters: each checks its range (mtErrInvalidMonth, ...Day (1-31 only),
// ...Hour, ...Minute, ...Second, ...MicroSecond) and changes only its bits.
ACI_RC mtdDateInterfaceSetYear(mtdDateType* aDate, acp_sint16_t aYear);
ACI_RC mtdDateInterfaceSetMonth(mtdDateType* aDate, acp_uint8_t aMonth);
ACI_RC mtdDateInterfaceSetDay(mtdDateType* aDate, acp_uint8_t aDay);
ACI_RC mtdDateInterfaceSetHour(mtdDateType* aDate, acp_uint8_t aHour);
ACI_RC mtdDateInterfaceSetMinute(mtdDateType* aDate, acp_uint8_t aMinute);
ACI_RC mtdDateInterfaceSetSecond(mtdDateType* aDate, acp_uint8_t aSecond);
ACI_RC mtdDateInterfaceSetMicroSecond(mtdDateType* aDate, acp_uint32_t aMicroSecond);

// Stores the year, then the month, then the day checked against the length
// of that month in that year.
ACI_RC mtdDateInterfaceCheckYearMonthDayAndSetDateValue(mtdDateType* aDate, acp_sint16_t aYear, acp_uint8_t aMonth,
                                                        acp_uint8_t aDay);
// Clears the time fields and stores every field in order; on failure the
// fields stored before the failing one stay.
ACI_RC mtdDateInterfaceMakeDate(mtdDateType* aDate, acp_sint16_t aYear, acp_uint8_t aMonth, acp_uint8_t aDay,
                                acp_uint8_t aHour, acp_uint8_t aMinute, acp_uint8_t aSecond,
                                acp_uint32_t aMicroSecond);

// Interval form. NULL: mtErrInvalidValue. An instant outside the form:
// mtErrNotApplicable (the interval is written all the same).
ACI_RC mtdDateInterfaceConvertDate2Interval(const mtdDateType* aDate, mtdIntervalType* aInterval);
// Seconds outside 0..315537724799: mtErrNotApplicable, the date unwritten.
ACI_RC mtdDateInterfaceConvertInterval2Date(const mtdIntervalType* aInterval, mtdDateType* aDate);

// Arithmetic. The result may be the source. A NULL or malformed source is
// mtErrInvalidValue; a result year outside 0-9999 (also any amount too
// large to reach a year in range) is mtErrDateOutOfRange and leaves the
// result unwritten. AddMonth keeps month ends (31 Jan + 1 month is the last
// of February; the last of February + 1 month is 31 March). AddSecond
// refuses amounts of opposite signs with mtErrInvalidValue.
ACI_RC mtdDateInterfaceAddMonth(mtdDateType* aResult, const mtdDateType* aDate, acp_sint64_t aMonths);
ACI_RC mtdDateInterfaceAddDay(mtdDateType* aResult, const mtdDateType* aDate, acp_sint64_t aDays);
ACI_RC mtdDateInterfaceAddSecond(mtdDateType* aResult, const mtdDateType* aDate, acp_sint64_t aSeconds,
                                 acp_sint64_t aMicroSeconds);
ACI_RC mtdDateInterfaceAddMicroSecond(mtdDateType* aResult, const mtdDateType* aDate, acp_sint64_t aMicroSeconds);

#endif  // MTCD_DATE_VALUE_H
