// Host time-zone offset and ISO week numbers.
#include "mtcCalendar.h"

#include <cstdio>
#include <ctime>

#include "mtcdDateValue.h"

acp_sint64_t getSystemTimezoneSecond() {
  time_t now = time(nullptr);
  if (now == static_cast<time_t>(-1)) {
    now = 0;
  }
  struct tm local{};
  struct tm utc{};
  (void)localtime_r(&now, &local);
  (void)gmtime_r(&now, &utc);
  acp_sint64_t offset = (local.tm_hour * 3600 + local.tm_min * 60) - (utc.tm_hour * 3600 + utc.tm_min * 60);
  if (local.tm_mday != utc.tm_mday) {
    // One day apart; across a month end the difference is large.
    const acp_sint32_t d = local.tm_mday - utc.tm_mday;
    offset += (d > 2 || d == -1) ? -86400 : 86400;
  }
  return offset;
}

acp_char_t* getSystemTimezoneString(acp_char_t* aBuffer) {
  const acp_sint64_t offset = getSystemTimezoneSecond();
  const acp_sint64_t magnitude = offset < 0 ? -offset : offset;
  (void)snprintf(aBuffer, 7, "%c%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(magnitude / 3600 % 100),
                 static_cast<int>(magnitude % 3600 / 60));
  return aBuffer;
}

namespace {

// Weekday of a day number, Monday 1 .. Sunday 7.
acp_sint32_t sIsoWeekDay(acp_sint64_t aDayNumber) {
  const acp_uint32_t w = mtdDateInterfaceWeekDay(aDayNumber);
  return w == 0 ? 7 : static_cast<acp_sint32_t>(w);
}

// 53 when the year begins on a Thursday, or is leap and begins on a
// Wednesday; else 52.
acp_sint32_t sWeeksInYear(acp_sint32_t aYear) {
  const acp_sint32_t first = sIsoWeekDay(mtdDateInterfaceDayNumber(aYear, 1, 1));
  return (first == 4 || (first == 3 && mtdDateInterfaceIsLeapYear(aYear) == ACP_TRUE)) ? 53 : 52;
}

}  // namespace

acp_sint32_t mtcWeekOfYearForStandard(acp_sint32_t aYear, acp_sint32_t aMonth, acp_sint32_t aDay) {
  const acp_sint64_t dayNumber =
      mtdDateInterfaceDayNumber(aYear, static_cast<acp_uint32_t>(aMonth), static_cast<acp_uint32_t>(aDay));
  const acp_sint64_t dayOfYear = dayNumber - mtdDateInterfaceDayNumber(aYear, 1, 1) + 1;
  const acp_sint64_t week = (dayOfYear - sIsoWeekDay(dayNumber) + 10) / 7;
  if (week < 1) {
    return sWeeksInYear(aYear - 1);
  }
  if (week > sWeeksInYear(aYear)) {
    return 1;
  }
  return static_cast<acp_sint32_t>(week);
}
