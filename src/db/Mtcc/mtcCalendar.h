// Calendar services of the data-type library: the host's offset from UTC
// and the ISO 8601 week number of a date of the DATE calendar.
#ifndef MTC_CALENDAR_H
#define MTC_CALENDAR_H

#include "acpTypes.h"

// The host's current offset from UTC in seconds, east positive, from the
// local and UTC breakdowns of the current second (seconds of the minute
// ignored). The clock unreadable: the breakdowns of second 0.
acp_sint64_t getSystemTimezoneSecond();

// Writes the offset as "+HH:MM" or "-HH:MM" into aBuffer (at least 7
// bytes) and returns aBuffer.
acp_char_t* getSystemTimezoneString(acp_char_t* aBuffer);

// ISO 8601 week (1-53): weeks begin on Monday, week 1 holds the year's
// first Thursday. Leap years follow the DATE calendar (4000 is common), so
// results equal the Gregorian ones for years 1-3999.
acp_sint32_t mtcWeekOfYearForStandard(acp_sint32_t aYear, acp_sint32_t aMonth, acp_sint32_t aDay);

#endif  // MTC_CALENDAR_H
