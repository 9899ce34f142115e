// The date interface: setters, building, the interval form and calendar
// arithmetic. Additions go through day numbers (0 = 0001-01-01) computed
// directly; every amount is range-checked before any multiplication, so
// huge amounts fail at once instead of overflowing.
#include "mtcdDateValue.h"

#include "aceAssert.h"
#include "aciErrorMgr.h"

// The NULL date: year -32768 with the other fields zero. mtdDateInterfaceIsNull matches these
// exact bytes, so year -32768 with any other field set is not NULL.
const mtdDateType mtcdDateNull = {-32768, 0, 0};

// Days in each month, indexed [leap][month] with month 1-12. Column 0 is unused so that a month
// can index directly, and the row is always chosen with mtdDateInterfaceIsLeapYear.
const acp_uint8_t gDaysOfMonth[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                         {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Indexed [leap][m], each entry is the count of days before month m+1. Entry m-1 is the offset of
// month m's first day within its year, and entry 12 is the year length; for example, leap-year
// March starts at offset 60.
const acp_sint32_t gAccDaysOfMonth[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                              {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

namespace {

constexpr acp_sint64_t kSecondsPerDay = 86400;
constexpr acp_sint64_t kMicrosPerSecond = 1000000;
constexpr acp_sint64_t kMicrosPerDay = kSecondsPerDay * kMicrosPerSecond;
// Ten 400-year cycles less one day, because a year divisible by 4000 is common in this calendar.
constexpr acp_sint64_t kDaysPer4000Years = 1460969;
constexpr acp_sint64_t kDaysPer400Years = 146097;
// Twenty-five 4-year blocks less one day, for the century year that is not leap.
constexpr acp_sint64_t kDaysPer100Years = 36524;
constexpr acp_sint64_t kDaysPer4Years = 1461;
constexpr acp_sint32_t kYearMinimum = 0;
constexpr acp_sint32_t kYearMaximum = 9999;
// No amount beyond these can keep a year within 0-9999 (10000 years are
// fewer than 3652500 days).
constexpr acp_sint64_t kDayAmountLimit = 4000000;
// 4e6 days is 3.456e11 seconds, and the microsecond limit is 3.456e17; both fit in 64 bits with
// room for the sums in sAddMicros.
constexpr acp_sint64_t kSecondAmountLimit = kDayAmountLimit * kSecondsPerDay;
constexpr acp_sint64_t kMicroAmountLimit = kSecondAmountLimit * kMicrosPerSecond;

ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// Rounds toward minus infinity where / truncates: sFloorDiv(-1, 4) is -1, not 0. sFloorMod(-1, 7)
// is then 6, so with a positive divisor the remainder is never negative.
acp_sint64_t sFloorDiv(acp_sint64_t a, acp_sint64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }
acp_sint64_t sFloorMod(acp_sint64_t a, acp_sint64_t b) { return a - sFloorDiv(a, b) * b; }

struct Civil {
  acp_sint32_t year;
  acp_uint32_t month;
  acp_uint32_t day;
};

// Day number (>= -365, year 0 and on) to year, month and day.
Civil sCivilOf(acp_sint64_t aDayNumber) {
  Civil c{};
  acp_sint64_t dayOfYear;  // 0-based
  // Day numbers -365 to -1 fall in year 0, which has 365 days, so -365 maps to 0000-01-01.
  if (aDayNumber < 0) {
    c.year = 0;  // a common year
    dayOfYear = aDayNumber + 365;
  } else {
    // Peels off whole 4000-, 400-, 100-, 4- and 1-year blocks. The year is their sum plus 1,
    // because day 0 lies in year 1.
    const acp_sint64_t q4000 = aDayNumber / kDaysPer4000Years;
    const acp_sint64_t r4000 = aDayNumber % kDaysPer4000Years;
    const acp_sint64_t q400 = r4000 / kDaysPer400Years;
    const acp_sint64_t r400 = r4000 % kDaysPer400Years;
    acp_sint64_t q100 = r400 / kDaysPer100Years;
    if (q100 == 4) {
      q100 = 3;  // 31 December of the cycle's leap year 400
    }
    const acp_sint64_t r100 = r400 - q100 * kDaysPer100Years;
    const acp_sint64_t q4 = r100 / kDaysPer4Years;
    const acp_sint64_t r4 = r100 % kDaysPer4Years;
    acp_sint64_t q1 = r4 / 365;
    if (q1 == 4) {
      q1 = 3;  // 31 December of the block's leap year
    }
    dayOfYear = r4 - q1 * 365;
    c.year = static_cast<acp_sint32_t>(4000 * q4000 + 400 * q400 + 100 * q100 + 4 * q4 + q1 + 1);
  }
  const acp_sint32_t* acc = gAccDaysOfMonth[mtdDateInterfaceIsLeapYear(c.year) ? 1 : 0];
  acp_uint32_t m = 1;
  // Finds the first month whose running total exceeds dayOfYear. Trace for day number 59, year 1
  // (common): acc[1]=31 and acc[2]=59 are both at most 59, acc[3]=90 is not, so the month is 3 and
  // the day is 59-59+1, i.e. 0001-03-01.
  while (m < 12 && acc[m] <= dayOfYear) {
    m++;
  }
  c.month = m;
  c.day = static_cast<acp_uint32_t>(dayOfYear - acc[m - 1] + 1);
  return c;
}

// A source of the additions: not NULL, every field within its range (the
// day within 1-31; a day past the month's end moves on like any other).
bool sIsWellFormed(const mtdDateType* aDate) {
  const acp_uint32_t month = mtdDateInterfaceMonth(aDate);
  return mtdDateInterfaceIsNull(aDate) == ACP_FALSE && month >= 1 && month <= 12 &&
         mtdDateInterfaceDay(aDate) >= 1 && mtdDateInterfaceHour(aDate) <= 23 && mtdDateInterfaceMinute(aDate) <= 59 &&
         mtdDateInterfaceSecond(aDate) <= 59 && mtdDateInterfaceMicroSecond(aDate) <= 999999;
}

// Microseconds since midnight of the date's time fields.
acp_sint64_t sTimeOfDay(const mtdDateType* aDate) {
  // The 64-bit cast on the hour keeps the whole sum in 64 bits. For example, 01:02:03.000004 gives
  // 3723*1000000+4 = 3723000004.
  return (static_cast<acp_sint64_t>(mtdDateInterfaceHour(aDate)) * 3600 + mtdDateInterfaceMinute(aDate) * 60 +
          mtdDateInterfaceSecond(aDate)) *
             kMicrosPerSecond +
         mtdDateInterfaceMicroSecond(aDate);
}

// Packs day number and time of day (microseconds since midnight, 0 to one
// day) into aResult when the year lies in 0-9999.
ACI_RC sStore(mtdDateType* aResult, acp_sint64_t aDayNumber, acp_sint64_t aTimeOfDay) {
  // Static locals are computed once, on the first call. sFirst is -365, the lowest day number
  // sCivilOf accepts, and sLast ends year 9999.
  static const acp_sint64_t sFirst = mtdDateInterfaceDayNumber(kYearMinimum, 1, 1);
  static const acp_sint64_t sLast = mtdDateInterfaceDayNumber(kYearMaximum, 12, 31);
  if (aDayNumber < sFirst || aDayNumber > sLast) {
    return sFail(mtErrDateOutOfRange);
  }
  const Civil c = sCivilOf(aDayNumber);
  // aTimeOfDay must lie in [0, one day) so that the hour stays within 0-23. With the day number
  // already in range, every field is valid, so the builder's result is ignored.
  const acp_sint64_t seconds = aTimeOfDay / kMicrosPerSecond;
  mtdDateType result;
  (void)mtdDateInterfaceMakeDate(&result, static_cast<acp_sint16_t>(c.year), static_cast<acp_uint8_t>(c.month),
                                 static_cast<acp_uint8_t>(c.day), static_cast<acp_uint8_t>(seconds / 3600),
                                 static_cast<acp_uint8_t>(seconds / 60 % 60), static_cast<acp_uint8_t>(seconds % 60),
                                 static_cast<acp_uint32_t>(aTimeOfDay % kMicrosPerSecond));
  *aResult = result;
  return ACI_SUCCESS;
}

// The date moved by an exact number of microseconds, both amounts already
// within the limits.
ACI_RC sAddMicros(mtdDateType* aResult, const mtdDateType* aDate, acp_sint64_t aSeconds, acp_sint64_t aMicros) {
  // A zero amount returns the source unchanged before any check, so even a NULL or malformed date
  // passes through.
  if (aSeconds == 0 && aMicros == 0) {
    *aResult = *aDate;
    return ACI_SUCCESS;
  }
  if (!sIsWellFormed(aDate)) {
    return sFail(mtErrInvalidValue);
  }
  if (aSeconds > kSecondAmountLimit || aSeconds < -kSecondAmountLimit || aMicros > kMicroAmountLimit ||
      aMicros < -kMicroAmountLimit) {
    return sFail(mtErrDateOutOfRange);
  }
  // At most 4e17 + 3.5e17 + one day in magnitude: no overflow.
  const acp_sint64_t total = sTimeOfDay(aDate) + aSeconds * kMicrosPerSecond + aMicros;
  // Floor division carries a negative total into earlier days with a nonnegative remainder. For
  // example, 00:00:00.5 minus one second gives a total of -500000: the day moves back by 1 and the
  // time becomes 86399500000, i.e. 23:59:59.5.
  const acp_sint64_t day = mtdDateInterfaceDayNumber(aDate->year, mtdDateInterfaceMonth(aDate),
                                                     mtdDateInterfaceDay(aDate)) +
                           sFloorDiv(total, kMicrosPerDay);
  return sStore(aResult, day, sFloorMod(total, kMicrosPerDay));
}

}  // namespace

// The date's 8 bytes are compared as two 32-bit words with those of mtcdDateNull.
acp_bool_t mtdDateInterfaceIsNull(const mtdDateType* aDate) {
  const acp_uint32_t* halves = reinterpret_cast<const acp_uint32_t*>(aDate);
  const acp_uint32_t* nulls = reinterpret_cast<const acp_uint32_t*>(&mtcdDateNull);
  return (halves[0] == nulls[0] && halves[1] == nulls[1]) ? ACP_TRUE : ACP_FALSE;
}

acp_bool_t mtdDateInterfaceIsLeapYear(acp_sint32_t aYear) {
  // Divisible by 4 but not by 100, or by 400 but not by 4000. Year 0 and year 4000 are therefore
  // common years.
  return ((aYear % 4 == 0 && aYear % 100 != 0) || (aYear % 400 == 0 && aYear % 4000 != 0)) ? ACP_TRUE : ACP_FALSE;
}

// Day 0 is 0001-01-01. For example, (1, 3, 1) gives 0+0+59+1-1 = 59, and (0, 1, 1) gives k=-1,
// leaps 0, so -365. The day is not checked against the month, so 31 February yields the day number
// of 3 March.
acp_sint64_t mtdDateInterfaceDayNumber(acp_sint32_t aYear, acp_uint32_t aMonth, acp_uint32_t aDay) {
  // Leap years in [1, y - 1] (negative counts below year 1), floor division.
  const acp_sint64_t k = static_cast<acp_sint64_t>(aYear) - 1;
  const acp_sint64_t leaps = sFloorDiv(k, 4) - sFloorDiv(k, 100) + sFloorDiv(k, 400) - sFloorDiv(k, 4000);
  // A month outside 1-12 counts as January rather than indexing past the table.
  const acp_uint32_t month = aMonth >= 1 && aMonth <= 12 ? aMonth : 1;
  return 365 * k + leaps + gAccDaysOfMonth[mtdDateInterfaceIsLeapYear(aYear) ? 1 : 0][month - 1] +
         static_cast<acp_sint64_t>(aDay) - 1;
}

acp_uint32_t mtdDateInterfaceWeekDay(acp_sint64_t aDayNumber) {
  return static_cast<acp_uint32_t>(sFloorMod(aDayNumber + 1, 7));
}

// No range check: any 16-bit year is stored, including -32768.
ACI_RC mtdDateInterfaceSetYear(mtdDateType* aDate, acp_sint16_t aYear) {
  ACE_ASSERT(aDate != NULL);
  aDate->year = aYear;
  return ACI_SUCCESS;
}

ACI_RC mtdDateInterfaceSetMonth(mtdDateType* aDate, acp_uint8_t aMonth) {
  ACE_ASSERT(aDate != NULL);
  // Each setter validates before writing, so on failure the date keeps its old value. The mask
  // clears only that field's bits before the OR.
  if (aMonth < 1 || aMonth > 12) {
    return sFail(mtErrInvalidMonth);
  }
  aDate->monDayHour =
      static_cast<acp_uint16_t>((aDate->monDayHour & ~MTD_DATE_MON_MASK) | (aMonth << MTD_DATE_MON_SHIFT));
  return ACI_SUCCESS;
}

ACI_RC mtdDateInterfaceSetDay(mtdDateType* aDate, acp_uint8_t aDay) {
  ACE_ASSERT(aDate != NULL);
  if (aDay < 1 || aDay > 31) {
    return sFail(mtErrInvalidDay);
  }
  aDate->monDayHour =
      static_cast<acp_uint16_t>((aDate->monDayHour & ~MTD_DATE_DAY_MASK) | (aDay << MTD_DATE_DAY_SHIFT));
  return ACI_SUCCESS;
}

ACI_RC mtdDateInterfaceSetHour(mtdDateType* aDate, acp_uint8_t aHour) {
  ACE_ASSERT(aDate != NULL);
  if (aHour > 23) {
    return sFail(mtErrInvalidHour);
  }
  // The hour is ORed in unshifted, so it occupies the lowest bits of monDayHour.
  aDate->monDayHour = static_cast<acp_uint16_t>((aDate->monDayHour & ~MTD_DATE_HOUR_MASK) | aHour);
  return ACI_SUCCESS;
}

ACI_RC mtdDateInterfaceSetMinute(mtdDateType* aDate, acp_uint8_t aMinute) {
  ACE_ASSERT(aDate != NULL);
  if (aMinute > 59) {
    return sFail(mtErrInvalidMinute);
  }
  aDate->minSecMic = (aDate->minSecMic & ~MTD_DATE_MIN_MASK) | (static_cast<acp_uint32_t>(aMinute) << MTD_DATE_MIN_SHIFT);
  return ACI_SUCCESS;
}

ACI_RC mtdDateInterfaceSetSecond(mtdDateType* aDate, acp_uint8_t aSecond) {
  ACE_ASSERT(aDate != NULL);
  if (aSecond > 59) {
    return sFail(mtErrInvalidSecond);
  }
  aDate->minSecMic = (aDate->minSecMic & ~MTD_DATE_SEC_MASK) | (static_cast<acp_uint32_t>(aSecond) << MTD_DATE_SEC_SHIFT);
  return ACI_SUCCESS;
}

ACI_RC mtdDateInterfaceSetMicroSecond(mtdDateType* aDate, acp_uint32_t aMicroSecond) {
  ACE_ASSERT(aDate != NULL);
  if (aMicroSecond > 999999) {
    return sFail(mtErrInvalidMicroSecond);
  }
  aDate->minSecMic = (aDate->minSecMic & ~MTD_DATE_MSEC_MASK) | aMicroSecond;
  return ACI_SUCCESS;
}

ACI_RC mtdDateInterfaceCheckYearMonthDayAndSetDateValue(mtdDateType* aDate, acp_sint16_t aYear, acp_uint8_t aMonth,
                                                        acp_uint8_t aDay) {
  ACE_ASSERT(aDate != NULL);
  (void)mtdDateInterfaceSetYear(aDate, aYear);
  // The year has already been written, so a refused month or day leaves the new year in aDate.
  if (mtdDateInterfaceSetMonth(aDate, aMonth) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // The day is checked against the actual month length, which is safe to index because the month
  // passed SetMonth. For example, 1900-02-29 is refused (1900 is common) and 2000-02-29 is
  // accepted.
  if (aDay < 1 || aDay > gDaysOfMonth[mtdDateInterfaceIsLeapYear(aYear) ? 1 : 0][aMonth]) {
    return sFail(mtErrInvalidDay);
  }
  return mtdDateInterfaceSetDay(aDate, aDay);
}

ACI_RC mtdDateInterfaceMakeDate(mtdDateType* aDate, acp_sint16_t aYear, acp_uint8_t aMonth, acp_uint8_t aDay,
                                acp_uint8_t aHour, acp_uint8_t aMinute, acp_uint8_t aSecond,
                                acp_uint32_t aMicroSecond) {
  ACE_ASSERT(aDate != NULL);
  // Both packed words are cleared so that no stale bits survive the OR-ing setters. The first
  // failing setter's error code is kept, and the fields set before it remain.
  aDate->monDayHour = 0;
  aDate->minSecMic = 0;
  if (mtdDateInterfaceCheckYearMonthDayAndSetDateValue(aDate, aYear, aMonth, aDay) != ACI_SUCCESS ||
      mtdDateInterfaceSetHour(aDate, aHour) != ACI_SUCCESS || mtdDateInterfaceSetMinute(aDate, aMinute) != ACI_SUCCESS ||
      mtdDateInterfaceSetSecond(aDate, aSecond) != ACI_SUCCESS ||
      mtdDateInterfaceSetMicroSecond(aDate, aMicroSecond) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC mtdDateInterfaceConvertDate2Interval(const mtdDateType* aDate, mtdIntervalType* aInterval) {
  if (mtdDateInterfaceIsNull(aDate) == ACP_TRUE) {
    return sFail(mtErrInvalidValue);
  }
  const acp_sint64_t y = aDate->year;
  const acp_bool_t leap = mtdDateInterfaceIsLeapYear(aDate->year);
  acp_uint32_t month = mtdDateInterfaceMonth(aDate);
  if (month > 12) {
    month = 12;  // bits 10-13 may hold 13-15 in a damaged image; such a value is refused below anyway
  }
  // Truncating divisions count leap years in [1, y], including y itself when it is leap. The month
  // is then added as an offset and the day as 1-based.
  const acp_sint64_t base = 365 * y + y / 4 - y / 100 + y / 400 - y / 4000 +
                            gAccDaysOfMonth[leap ? 1 : 0][month > 0 ? month - 1 : 0] + mtdDateInterfaceDay(aDate);
  // The extra day subtracted for a leap y removes y's own leap day counted above. For example,
  // 0001-01-01 gives 366-366 = 0 and 0004-01-01 gives 1462-367 = 1095, matching
  // mtdDateInterfaceDayNumber. Years at or below 0 come out negative.
  const acp_sint64_t days = base - ((leap == ACP_TRUE || y <= 0) ? 367 : 366);
  aInterval->second = days * kSecondsPerDay + mtdDateInterfaceHour(aDate) * 3600 + mtdDateInterfaceMinute(aDate) * 60 +
                      mtdDateInterfaceSecond(aDate);
  aInterval->microsecond = mtdDateInterfaceMicroSecond(aDate);
  // The unsigned cast turns a negative second count into a huge value, so one comparison refuses
  // both negative seconds and too large ones.
  if (static_cast<acp_uint64_t>(aInterval->second) > static_cast<acp_uint64_t>(MTD_DATE_INTERVAL_SECOND_MAXIMUM)) {
    return sFail(mtErrNotApplicable);
  }
  return ACI_SUCCESS;
}

ACI_RC mtdDateInterfaceConvertInterval2Date(const mtdIntervalType* aInterval, mtdDateType* aDate) {
  if (aInterval->second < 0 || aInterval->second > MTD_DATE_INTERVAL_SECOND_MAXIMUM) {
    return sFail(mtErrNotApplicable);
  }
  // The interval's seconds count from 0001-01-01 00:00:00. For example, 97200 gives day 1, which
  // is 0001-01-02, and 10800 remaining seconds, which is 03:00:00.
  const Civil c = sCivilOf(aInterval->second / kSecondsPerDay);
  const acp_sint64_t seconds = aInterval->second % kSecondsPerDay;
  // A microsecond outside 0-999999 is refused by the builder.
  const acp_uint32_t micro = aInterval->microsecond < 0 || aInterval->microsecond > 0xFFFFFFFFLL
                                 ? 0xFFFFFFFFu
                                 : static_cast<acp_uint32_t>(aInterval->microsecond);
  return mtdDateInterfaceMakeDate(aDate, static_cast<acp_sint16_t>(c.year), static_cast<acp_uint8_t>(c.month),
                                  static_cast<acp_uint8_t>(c.day), static_cast<acp_uint8_t>(seconds / 3600),
                                  static_cast<acp_uint8_t>(seconds / 60 % 60), static_cast<acp_uint8_t>(seconds % 60),
                                  micro);
}

ACI_RC mtdDateInterfaceAddMonth(mtdDateType* aResult, const mtdDateType* aDate, acp_sint64_t aMonths) {
  if (!sIsWellFormed(aDate)) {
    return sFail(mtErrInvalidValue);
  }
  const acp_sint32_t sourceYear = aDate->year;
  const acp_uint32_t sourceMonth = mtdDateInterfaceMonth(aDate);
  const acp_uint32_t sourceDay = mtdDateInterfaceDay(aDate);
  // % and / truncate toward zero, so the month sum can fall to 0 or below or exceed 12 by at most
  // one year. For example, January plus -1 gives m=0, which becomes December of the year before;
  // December plus 13 gives m=13 and y+1, which becomes January two years on.
  acp_sint64_t m = aMonths % 12 + sourceMonth;
  acp_sint64_t y = sourceYear + aMonths / 12;  // |aMonths / 12| < 2^60: no overflow
  if (m <= 0) {
    m += 12;
    y -= 1;
  } else if (m > 12) {
    m -= 12;
    y += 1;
  }
  if (y < kYearMinimum || y > kYearMaximum) {
    return sFail(mtErrDateOutOfRange);
  }
  const acp_uint32_t sourceLength = gDaysOfMonth[mtdDateInterfaceIsLeapYear(sourceYear) ? 1 : 0][sourceMonth];
  const acp_uint32_t targetLength =
      gDaysOfMonth[mtdDateInterfaceIsLeapYear(static_cast<acp_sint32_t>(y)) ? 1 : 0][m];
  // The last day of a month maps to the last day of the target month, and a day past the target's
  // end is clamped. For example, 2001-02-28 plus 1 gives 2001-03-31, and 2000-01-30 plus 1 gives
  // 2000-02-29.
  const acp_uint32_t day = (sourceDay == sourceLength || sourceDay > targetLength) ? targetLength : sourceDay;
  const acp_sint64_t dayNumber = mtdDateInterfaceDayNumber(static_cast<acp_sint32_t>(y), static_cast<acp_uint32_t>(m), day);
  // The time of day is carried over unchanged.
  return sStore(aResult, dayNumber, sTimeOfDay(aDate));
}

ACI_RC mtdDateInterfaceAddDay(mtdDateType* aResult, const mtdDateType* aDate, acp_sint64_t aDays) {
  // Checked before multiplying by 86400. The error code matches what sAddMicros would give, so a
  // malformed source still reports an invalid value.
  if (aDays > kDayAmountLimit || aDays < -kDayAmountLimit) {
    return sFail(sIsWellFormed(aDate) ? mtErrDateOutOfRange : mtErrInvalidValue);
  }
  return sAddMicros(aResult, aDate, aDays * kSecondsPerDay, 0);
}

ACI_RC mtdDateInterfaceAddSecond(mtdDateType* aResult, const mtdDateType* aDate, acp_sint64_t aSeconds,
                                 acp_sint64_t aMicroSeconds) {
  // Seconds and microseconds must not have opposite signs; a zero in either is allowed. For
  // example, 5 s with -3 µs is refused.
  if ((aSeconds > 0 && aMicroSeconds < 0) || (aSeconds < 0 && aMicroSeconds > 0)) {
    return sFail(mtErrInvalidValue);
  }
  return sAddMicros(aResult, aDate, aSeconds, aMicroSeconds);
}

ACI_RC mtdDateInterfaceAddMicroSecond(mtdDateType* aResult, const mtdDateType* aDate, acp_sint64_t aMicroSeconds) {
  return sAddMicros(aResult, aDate, 0, aMicroSeconds);
}
