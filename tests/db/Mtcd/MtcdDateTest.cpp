// DATE values: building, the interval form, additions and weekdays against
// glibc (timegm/gmtime_r, years 1-3999 where both calendars agree), the
// calendar's own edges (years 0 and 4000), huge amounts, and the module's
// slots (hash, orders with NULL last, validation, byte order, selectivity,
// foreign bytes, stored pieces).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "aciErrorMgr.h"
#include "mtcHash.h"
#include "mtcd.h"
#include "mtcdDateSlots.h"
#include "mtd.h"

namespace {

// Day numbers count from 0001-01-01 as day 0. 1969 years of 365 days plus 477 leap days give
// 719162, so this many days times 86400 turns a Unix time into this module's interval seconds.
constexpr acp_sint64_t kUnixEpochDay = 719162;  // 1970-01-01 as a day number

// A broken-down date used to build dates, read them back and compare them with glibc. All fields
// are signed 32-bit, so struct tm members convert directly and years 0 and below fit.
struct Fields {
  acp_sint32_t year, month, day, hour, minute, second, micro;
  bool operator==(const Fields& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
           second == o.second && micro == o.micro;
  }
};

// Lets gtest print a Fields value in failure messages as a zero-padded timestamp.
std::ostream& operator<<(std::ostream& aOut, const Fields& f) {
  char text[64];
  snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%06d", f.year, f.month, f.day, f.hour, f.minute,
           f.second, f.micro);
  return aOut << text;
}

// Builds a date through the library's checked builder. A refused field is a non-fatal failure that
// prints the fields, and the zero-initialised date is still returned so the caller goes on.
mtdDateType make(const Fields& f) {
  mtdDateType d{};
  EXPECT_EQ(mtdDateInterfaceMakeDate(&d, static_cast<acp_sint16_t>(f.year), static_cast<acp_uint8_t>(f.month),
                                     static_cast<acp_uint8_t>(f.day), static_cast<acp_uint8_t>(f.hour),
                                     static_cast<acp_uint8_t>(f.minute), static_cast<acp_uint8_t>(f.second),
                                     static_cast<acp_uint32_t>(f.micro)),
            ACI_SUCCESS)
      << f;
  return d;
}

// Reads a date back through the accessor functions. The year is taken straight from the signed
// field, so years 0 and below come back unchanged.
Fields fieldsOf(const mtdDateType& d) {
  return {d.year,
          static_cast<acp_sint32_t>(mtdDateInterfaceMonth(&d)),
          static_cast<acp_sint32_t>(mtdDateInterfaceDay(&d)),
          static_cast<acp_sint32_t>(mtdDateInterfaceHour(&d)),
          static_cast<acp_sint32_t>(mtdDateInterfaceMinute(&d)),
          static_cast<acp_sint32_t>(mtdDateInterfaceSecond(&d)),
          static_cast<acp_sint32_t>(mtdDateInterfaceMicroSecond(&d))};
}

// glibc: seconds since 1970 of a broken-down UTC time, and back.
time_t unixOf(const Fields& f) {
  // Value-initialised so tm_isdst and the other unset members are zero. timegm works in UTC and
  // ignores the weekday and year-day members, so no time zone affects the result.
  struct tm t{};
  t.tm_year = f.year - 1900;
  t.tm_mon = f.month - 1;
  t.tm_mday = f.day;
  t.tm_hour = f.hour;
  t.tm_min = f.minute;
  t.tm_sec = f.second;
  return timegm(&t);
}

// Inverse of unixOf. time_t has no place for microseconds, so they are passed through as given.
Fields fieldsOfUnix(time_t aSeconds, acp_sint32_t aMicro) {
  struct tm t{};
  EXPECT_NE(gmtime_r(&aSeconds, &t), nullptr);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, aMicro};
}

// Draws a valid random date in an inclusive year range. The day is drawn after the year and month
// so it stays within the real month length from gDaysOfMonth. Its first index is 1 for leap years
// and its second is the month 1-12.
Fields randomFields(std::mt19937_64& aRng, acp_sint32_t aFirstYear, acp_sint32_t aLastYear) {
  Fields f{};
  f.year = aFirstYear + static_cast<acp_sint32_t>(aRng() % (aLastYear - aFirstYear + 1));
  f.month = 1 + static_cast<acp_sint32_t>(aRng() % 12);
  f.day = 1 + static_cast<acp_sint32_t>(aRng() % gDaysOfMonth[mtdDateInterfaceIsLeapYear(f.year) ? 1 : 0][f.month]);
  f.hour = static_cast<acp_sint32_t>(aRng() % 24);
  f.minute = static_cast<acp_sint32_t>(aRng() % 60);
  f.second = static_cast<acp_sint32_t>(aRng() % 60);
  f.micro = static_cast<acp_sint32_t>(aRng() % 1000000);
  return f;
}

TEST(MtcdDate, LayoutOfTheFields) {
  const mtdDateType d = make({2004, 3, 15, 10, 30, 45, 123456});
  EXPECT_EQ(d.year, 2004);
  // Month sits at bits 10-13, day at bits 5-9 and hour at bits 0-4: 3<<10 | 15<<5 | 10 = 3072 +
  // 480 + 10 = 3562.
  EXPECT_EQ(d.monDayHour, (3u << 10) | (15u << 5) | 10u);
  // Minute sits at bits 26-31 and second at bits 20-25. Microseconds take the low 20 bits, which
  // hold up to 1048575, enough for 999999.
  EXPECT_EQ(d.minSecMic, (30u << 26) | (45u << 20) | 123456u);
  EXPECT_EQ(mtcdDate.staticNull, &mtcdDateNull);
  // Bits 14-15 are kept by the setters.
  mtdDateType high = d;
  high.monDayHour |= 0xC000;
  ASSERT_EQ(mtdDateInterfaceSetMonth(&high, 7), ACI_SUCCESS);
  EXPECT_EQ(high.monDayHour & 0xC000, 0xC000);
}

TEST(MtcdDate, SettersAndBuilderRefuseOutOfRange) {
  struct Case {
    Fields f;
    acp_uint32_t error;
  };
  // Each case breaks exactly one field of an otherwise valid date, so the error code names that
  // field. The 4000-02-29 case shows that this calendar treats year 4000 as a common year.
  const Case cases[] = {
      {{2001, 13, 1, 0, 0, 0, 0}, mtErrInvalidMonth}, {{2001, 0, 1, 0, 0, 0, 0}, mtErrInvalidMonth},
      {{2001, 2, 29, 0, 0, 0, 0}, mtErrInvalidDay},   {{4000, 2, 29, 0, 0, 0, 0}, mtErrInvalidDay},
      {{2001, 4, 31, 0, 0, 0, 0}, mtErrInvalidDay},   {{2001, 4, 0, 0, 0, 0, 0}, mtErrInvalidDay},
      {{2001, 4, 1, 24, 0, 0, 0}, mtErrInvalidHour},  {{2001, 4, 1, 0, 60, 0, 0}, mtErrInvalidMinute},
      {{2001, 4, 1, 0, 0, 60, 0}, mtErrInvalidSecond}, {{2001, 4, 1, 0, 0, 0, 1000000}, mtErrInvalidMicroSecond},
  };
  for (const Case& c : cases) {
    mtdDateType d{};
    EXPECT_EQ(mtdDateInterfaceMakeDate(&d, static_cast<acp_sint16_t>(c.f.year), static_cast<acp_uint8_t>(c.f.month),
                                       static_cast<acp_uint8_t>(c.f.day), static_cast<acp_uint8_t>(c.f.hour),
                                       static_cast<acp_uint8_t>(c.f.minute), static_cast<acp_uint8_t>(c.f.second),
                                       static_cast<acp_uint32_t>(c.f.micro)),
              ACI_FAILURE)
        << c.f;
    // aciGetErrorCode reports the code of the last failure, so it is read right after each refused
    // call.
    EXPECT_EQ(aciGetErrorCode(), c.error) << c.f;
  }
  mtdDateType d{};
  // 2000 and 2400 are divisible by 400 and stay leap years here, unlike 4000.
  EXPECT_EQ(mtdDateInterfaceMakeDate(&d, 2000, 2, 29, 0, 0, 0, 0), ACI_SUCCESS);
  EXPECT_EQ(mtdDateInterfaceMakeDate(&d, 2400, 2, 29, 0, 0, 0, 0), ACI_SUCCESS);
  // The day setter alone does not consult the month.
  EXPECT_EQ(mtdDateInterfaceSetDay(&d, 31), ACI_SUCCESS);
  EXPECT_EQ(mtdDateInterfaceSetDay(&d, 32), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidDay);
}

TEST(MtcdDate, IntervalFormEdges) {
  mtdIntervalType iv{};
  mtdDateType d = make({1, 1, 1, 0, 0, 0, 0});
  // Interval seconds count from 0001-01-01 00:00:00, so the first valid date maps to zero.
  ASSERT_EQ(mtdDateInterfaceConvertDate2Interval(&d, &iv), ACI_SUCCESS);
  EXPECT_EQ(iv.second, 0);
  EXPECT_EQ(iv.microsecond, 0);
  d = make({9999, 12, 31, 23, 59, 59, 999999});
  ASSERT_EQ(mtdDateInterfaceConvertDate2Interval(&d, &iv), ACI_SUCCESS);
  // 315537724800 is 3652057 × 86400, the start of the day after 9999-12-31, so that date's last
  // microsecond is at 315537724799 s and 999999 µs. This is two days fewer than a Gregorian count
  // gives, because this calendar drops leap days such as 4000-02-29.
  EXPECT_EQ(iv.second, 315537724799LL);
  EXPECT_EQ(iv.microsecond, 999999);
  // Years 0 and below are valid dates but have no interval form, since the interval starts at year
  // 1.
  for (const Fields f : {Fields{0, 12, 31, 0, 0, 0, 0}, Fields{-5, 6, 1, 0, 0, 0, 0}}) {
    d = make(f);
    EXPECT_EQ(mtdDateInterfaceConvertDate2Interval(&d, &iv), ACI_FAILURE) << f;
    EXPECT_EQ(aciGetErrorCode(), mtErrNotApplicable);
  }
  // The NULL date is refused with a different code than out-of-range years.
  EXPECT_EQ(mtdDateInterfaceConvertDate2Interval(&mtcdDateNull, &iv), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValue);

  // Each entry pairs a whole-day count since 0001-01-01 with its date. 400 Gregorian years hold
  // 146097 days, so day 146096 is 400-12-31. Year 4000 is common here, so 4000 years hold 1460969
  // days and day 1460968 is 4000-12-31. From 4000-03-01 to 12-31 is 305 days, and one day earlier
  // lands on 02-28. Year 100 is common too, so day 36523 ends it.
  struct Back {
    acp_sint64_t days;
    Fields f;
  };
  for (const Back& b : {Back{146096, {400, 12, 31, 0, 0, 0, 0}}, Back{146097, {401, 1, 1, 0, 0, 0, 0}},
                        Back{1460968, {4000, 12, 31, 0, 0, 0, 0}}, Back{1460969, {4001, 1, 1, 0, 0, 0, 0}},
                        Back{1460968 - 305, {4000, 3, 1, 0, 0, 0, 0}}, Back{1460968 - 306, {4000, 2, 28, 0, 0, 0, 0}}, Back{36523, {100, 12, 31, 0, 0, 0, 0}}}) {
    const mtdIntervalType in{b.days * 86400, 0};
    ASSERT_EQ(mtdDateInterfaceConvertInterval2Date(&in, &d), ACI_SUCCESS) << b.days;
    EXPECT_EQ(fieldsOf(d), b.f) << b.days;
  }
  // Pre-filled so the loop can check that a refused conversion leaves the output as it was.
  mtdDateType untouched = make({1999, 1, 1, 0, 0, 0, 0});
  // -1 falls just before year 1 and 315537724800 just after 9999-12-31: the first out-of-range
  // second on each side.
  for (const acp_sint64_t s : {-1LL, 315537724800LL}) {
    const mtdIntervalType in{s, 0};
    EXPECT_EQ(mtdDateInterfaceConvertInterval2Date(&in, &untouched), ACI_FAILURE);
    EXPECT_EQ(aciGetErrorCode(), mtErrNotApplicable);
    EXPECT_EQ(fieldsOf(untouched), (Fields{1999, 1, 1, 0, 0, 0, 0}));
  }
}

// Seeded random dates of years 1-3999 (both calendars agree): interval
// round trips and the four additions against glibc.
TEST(MtcdDate, AgainstGlibc) {
  // A fixed seed, so any failure repeats with the same sequence of dates and amounts.
  std::mt19937_64 rng(108);
  // The offset that turns Unix seconds into interval seconds.
  const acp_sint64_t epoch = kUnixEpochDay * 86400;
  for (int i = 0; i < 20000; i++) {
    const Fields f = randomFields(rng, 1, 3999);
    const mtdDateType d = make(f);
    const time_t unix = unixOf(f);

    mtdIntervalType iv{};
    ASSERT_EQ(mtdDateInterfaceConvertDate2Interval(&d, &iv), ACI_SUCCESS) << f;
    // glibc's count from 1970, shifted to this module's day 0, is the reference for the interval
    // form.
    ASSERT_EQ(iv.second, unix + epoch) << f;
    mtdDateType back{};
    ASSERT_EQ(mtdDateInterfaceConvertInterval2Date(&iv, &back), ACI_SUCCESS) << f;
    ASSERT_EQ(fieldsOf(back), f);

    // Day numbers and Unix days differ by a constant, so glibc's weekday of the same date (0 for
    // Sunday) is the reference for WeekDay.
    const acp_sint64_t day = mtdDateInterfaceDayNumber(f.year, f.month, f.day);
    struct tm t{};
    ASSERT_NE(gmtime_r(&unix, &t), nullptr);
    ASSERT_EQ(mtdDateInterfaceWeekDay(day), static_cast<acp_uint32_t>(t.tm_wday)) << f;

    // Additions whose results stay within years 1-3999.
    const acp_sint64_t days = static_cast<acp_sint64_t>(rng() % 200001) - 100000;
    // glibc computes the expected result of a whole-day addition on the Unix time. Microseconds do
    // not move.
    const Fields dayExpected = fieldsOfUnix(unix + days * 86400, f.micro);
    mtdDateType result{};
    if (dayExpected.year >= 1 && dayExpected.year <= 3999) {
      ASSERT_EQ(mtdDateInterfaceAddDay(&result, &d, days), ACI_SUCCESS) << f << " + " << days;
      ASSERT_EQ(fieldsOf(result), dayExpected) << f << " + " << days << " days";
    }
    // Amounts up to ±10^12 microseconds, about ±11.6 days.
    const acp_sint64_t micros = static_cast<acp_sint64_t>(rng() % 2000000000001ULL) - 1000000000000LL;
    const acp_sint64_t total = f.micro + micros;
    // Floor division of the summed microseconds by one million. For total = -1 the carry is -((1 +
    // 999999) / 1000000) = -1, and the remainder below is 999999, so the time is one second
    // earlier with 999999 µs. Plain C++ division would truncate toward zero and give a carry of 0.
    const acp_sint64_t carry = total >= 0 ? total / 1000000 : -((-total + 999999) / 1000000);
    const Fields microExpected = fieldsOfUnix(unix + carry, static_cast<acp_sint32_t>(total - carry * 1000000));
    if (microExpected.year >= 1 && microExpected.year <= 3999) {
      ASSERT_EQ(mtdDateInterfaceAddMicroSecond(&result, &d, micros), ACI_SUCCESS);
      ASSERT_EQ(fieldsOf(result), microExpected) << f << " + " << micros << " us";
      // Truncating keeps both parts signed alike: -1500000 µs splits into -1 s and -500000 µs.
      const acp_sint64_t seconds = micros / 1000000;  // same sign as the rest
      // AddSecond takes whole seconds plus a microsecond part. The edge cases show it refuses
      // parts of opposite sign.
      ASSERT_EQ(mtdDateInterfaceAddSecond(&result, &d, seconds, micros - seconds * 1000000), ACI_SUCCESS);
      ASSERT_EQ(fieldsOf(result), microExpected) << f << " + " << seconds << " s";
    }

    // Months: glibc normalises the month; the day follows the month-end rule.
    const acp_sint64_t months = static_cast<acp_sint64_t>(rng() % 4001) - 2000;
    struct tm first{};
    first.tm_year = f.year - 1900;
    // The month offset may fall far outside 0-11, and timegm normalises it into years. Day 1
    // exists in every month, so no day overflow can shift the month.
    first.tm_mon = static_cast<int>(f.month - 1 + months);
    first.tm_mday = 1;
    const time_t firstUnix = timegm(&first);
    struct tm target{};
    ASSERT_NE(gmtime_r(&firstUnix, &target), nullptr);
    struct tm nextMonth = target;
    nextMonth.tm_mon += 1;
    nextMonth.tm_mday = 0;  // the last day of the target month
    // timegm normalises day 0 of the next month to the last day of the target month; for February
    // 2004 that is 2004-02-29.
    const time_t lastUnix = timegm(&nextMonth);
    struct tm last{};
    ASSERT_NE(gmtime_r(&lastUnix, &last), nullptr);
    const acp_sint32_t sourceLength = gDaysOfMonth[mtdDateInterfaceIsLeapYear(f.year) ? 1 : 0][f.month];
    // Month-end rule: a source date on its month's last day lands on the target month's last day.
    // A day the target lacks is clamped to its end; any other day is kept. So 2004-02-29 plus one
    // month is 2004-03-31, and 2004-01-30 plus one month is 2004-02-29.
    const acp_sint32_t monthDay = (f.day == sourceLength || f.day > last.tm_mday) ? last.tm_mday : f.day;
    const Fields monthExpected{target.tm_year + 1900, target.tm_mon + 1, monthDay, f.hour, f.minute, f.second, f.micro};
    if (monthExpected.year >= 1 && monthExpected.year <= 3999) {
      ASSERT_EQ(mtdDateInterfaceAddMonth(&result, &d, months), ACI_SUCCESS);
      ASSERT_EQ(fieldsOf(result), monthExpected) << f << " + " << months << " months";
    }
  }
}

// One addition case. The string picks the function in runAdd, and amount2 is used only as
// AddSecond's microsecond part. The expected fields apply on success and the error code on
// failure.
struct AddCase {
  const char* what;
  Fields from;
  acp_sint64_t amount;
  acp_sint64_t amount2;
  bool ok;
  Fields to;
  acp_uint32_t error;
};

// Dispatches on the case's name. Any name other than the three compared runs the microsecond
// addition, which the "micro" cases rely on.
ACI_RC runAdd(const AddCase& c, mtdDateType* aResult, const mtdDateType* aDate) {
  const std::string what = c.what;
  if (what == "month") return mtdDateInterfaceAddMonth(aResult, aDate, c.amount);
  if (what == "day") return mtdDateInterfaceAddDay(aResult, aDate, c.amount);
  if (what == "second") return mtdDateInterfaceAddSecond(aResult, aDate, c.amount, c.amount2);
  return mtdDateInterfaceAddMicroSecond(aResult, aDate, c.amount);
}

TEST(MtcdDate, AdditionEdges) {
  // Extreme amounts must be reported as out of range rather than wrap around.
  const acp_sint64_t big = INT64_MAX;
  // 0001-01-01 minus one day gives 0000-12-31, but 0000-01-01 minus one microsecond fails, so year
  // 0 is the lowest year and 9999 the highest. 3999-02-28 is a month end, so plus 12 months it
  // lands on 4000-02-28. In the second case with a 1500000 µs part, the extra second carries:
  // 12:00:00.6 becomes 12:00:02.1.
  const AddCase cases[] = {
      {"month", {2004, 1, 31, 0, 0, 0, 0}, 1, 0, true, {2004, 2, 29, 0, 0, 0, 0}, 0},
      {"month", {2004, 2, 29, 0, 0, 0, 0}, 1, 0, true, {2004, 3, 31, 0, 0, 0, 0}, 0},
      {"month", {2004, 1, 30, 0, 0, 0, 0}, 1, 0, true, {2004, 2, 29, 0, 0, 0, 0}, 0},
      {"month", {2001, 2, 28, 0, 0, 0, 0}, 1, 0, true, {2001, 3, 31, 0, 0, 0, 0}, 0},
      {"month", {2004, 2, 29, 0, 0, 0, 0}, 12, 0, true, {2005, 2, 28, 0, 0, 0, 0}, 0},
      {"month", {2005, 1, 15, 0, 0, 0, 0}, -13, 0, true, {2003, 12, 15, 0, 0, 0, 0}, 0},
      {"month", {3999, 2, 28, 0, 0, 0, 0}, 12, 0, true, {4000, 2, 28, 0, 0, 0, 0}, 0},
      {"month", {9999, 12, 1, 0, 0, 0, 0}, 1, 0, false, {}, mtErrDateOutOfRange},
      {"month", {2000, 1, 1, 0, 0, 0, 0}, big, 0, false, {}, mtErrDateOutOfRange},
      {"month", {2000, 1, 1, 0, 0, 0, 0}, INT64_MIN, 0, false, {}, mtErrDateOutOfRange},
      {"day", {1999, 12, 31, 23, 10, 0, 0}, 1, 0, true, {2000, 1, 1, 23, 10, 0, 0}, 0},
      {"day", {2000, 3, 1, 0, 0, 0, 0}, -1, 0, true, {2000, 2, 29, 0, 0, 0, 0}, 0},
      {"day", {4000, 2, 28, 0, 0, 0, 0}, 1, 0, true, {4000, 3, 1, 0, 0, 0, 0}, 0},
      {"day", {1, 1, 1, 0, 0, 0, 0}, -1, 0, true, {0, 12, 31, 0, 0, 0, 0}, 0},
      {"day", {0, 3, 1, 0, 0, 0, 0}, -1, 0, true, {0, 2, 28, 0, 0, 0, 0}, 0},  // year 0 is common
      {"day", {9999, 12, 31, 0, 0, 0, 0}, 1, 0, false, {}, mtErrDateOutOfRange},
      {"day", {2000, 1, 1, 0, 0, 0, 0}, big, 0, false, {}, mtErrDateOutOfRange},
      {"day", {2000, 1, 1, 0, 0, 0, 0}, INT64_MIN, 0, false, {}, mtErrDateOutOfRange},
      {"second", {2000, 1, 2, 0, 43, 52, 0}, -86400, 0, true, {2000, 1, 1, 0, 43, 52, 0}, 0},
      {"second", {2000, 1, 1, 1, 0, 0, 0}, -3600, 0, true, {2000, 1, 1, 0, 0, 0, 0}, 0},
      {"second", {2000, 1, 1, 12, 0, 0, 600000}, 0, 1500000, true, {2000, 1, 1, 12, 0, 2, 100000}, 0},
      {"second", {2000, 1, 1, 0, 0, 0, 0}, 1, -1, false, {}, mtErrInvalidValue},
      {"second", {2000, 1, 1, 0, 0, 0, 0}, -1, 1, false, {}, mtErrInvalidValue},
      {"second", {2000, 1, 1, 0, 0, 0, 0}, big, big, false, {}, mtErrDateOutOfRange},
      {"second", {2000, 1, 1, 0, 0, 0, 0}, INT64_MIN, INT64_MIN, false, {}, mtErrDateOutOfRange},
      {"micro", {2000, 1, 2, 0, 43, 52, 0}, -86400000000LL, 0, true, {2000, 1, 1, 0, 43, 52, 0}, 0},
      {"micro", {1, 1, 1, 0, 0, 0, 0}, -1, 0, true, {0, 12, 31, 23, 59, 59, 999999}, 0},
      {"micro", {0, 1, 1, 0, 0, 0, 0}, -1, 0, false, {}, mtErrDateOutOfRange},
      {"micro", {2000, 1, 1, 0, 0, 0, 0}, big, 0, false, {}, mtErrDateOutOfRange},
      {"micro", {2000, 1, 1, 0, 0, 0, 0}, INT64_MIN, 0, false, {}, mtErrDateOutOfRange},
  };
  for (const AddCase& c : cases) {
    const mtdDateType d = make(c.from);
    // The result starts as a recognisable sentinel date, so a failure can be checked to leave it
    // unwritten.
    mtdDateType result = make({1234, 5, 6, 7, 8, 9, 10});
    const ACI_RC rc = runAdd(c, &result, &d);
    if (c.ok) {
      ASSERT_EQ(rc, ACI_SUCCESS) << c.what << " " << c.from << " " << c.amount;
      EXPECT_EQ(fieldsOf(result), c.to) << c.what << " " << c.from << " " << c.amount;
    } else {
      ASSERT_EQ(rc, ACI_FAILURE) << c.what << " " << c.from << " " << c.amount;
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.what << " " << c.from;
      EXPECT_EQ(fieldsOf(result), (Fields{1234, 5, 6, 7, 8, 9, 10})) << "result written";
    }
  }
  // The result may be the source; 0 copies, also a NULL date.
  mtdDateType d = make({2000, 1, 31, 0, 0, 0, 0});
  // 2000-01-31 plus one month clamps to the 29th because 2000 is a leap year.
  ASSERT_EQ(mtdDateInterfaceAddMonth(&d, &d, 1), ACI_SUCCESS);
  EXPECT_EQ(fieldsOf(d), (Fields{2000, 2, 29, 0, 0, 0, 0}));
  mtdDateType copy{};
  ASSERT_EQ(mtdDateInterfaceAddDay(&copy, &mtcdDateNull, 0), ACI_SUCCESS);
  EXPECT_EQ(mtdDateInterfaceIsNull(&copy), ACP_TRUE);
  // Any non-zero amount on the NULL date is refused as an invalid value.
  EXPECT_EQ(mtdDateInterfaceAddDay(&copy, &mtcdDateNull, 1), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValue);
}

// The slots see values through value infos.
mtdValueInfo info(const void* aValue, acp_uint32_t aLength = 8) {
  // Wraps a pointer with the date module's column. The default length 8 is a date's size, as
  // actualSize below confirms.
  return {mtcdDate.column, aValue, aLength, MTD_OFFSET_USELESS};
}

TEST(MtcdDateSlots, HashValues) {
  const mtdDateType d = make({2000, 1, 1, 0, 0, 0, 0});
  // Hash values are pinned for a fixed first argument, so a change in the hash or in a date's byte
  // image shows up here.
  EXPECT_EQ(mtcdDate.hash(0x01020304, mtcdDate.column, &d, MTD_OFFSET_USELESS), 0x15055CD0u);
  EXPECT_EQ(mtcdDate.hash(0x01020304, mtcdDate.column, &mtcdDateNull, MTD_OFFSET_USELESS), 0x32CA26D8u);
}

TEST(MtcdDateSlots, OrdersWithNullLast) {
  const mtdDateType a = make({2000, 1, 1, 0, 0, 0, 0});
  const mtdDateType b = make({2000, 1, 1, 0, 0, 0, 1});
  const mtdDateType early = make({-5, 12, 31, 23, 0, 0, 0});
  // Nine bytes each, so a date can be copied at offset 1, away from its natural alignment.
  acp_uint8_t storedA[9], storedNull[9], storedEarly[9];
  memcpy(storedA + 1, &a, 8);  // unaligned pieces
  memcpy(storedNull + 1, &mtcdDateNull, 8);
  memcpy(storedEarly + 1, &early, 8);
  struct Case {
    mtdValueInfo left, right;
    acp_sint32_t asc, desc;
  };
  // Each case gives the ascending and descending results. A NULL sorts last in both directions, so
  // it compares greater as the left operand whatever the order.
  const Case mtd[] = {
      {info(&mtcdDateNull), info(&a), 1, 1},
      {info(&a), info(&mtcdDateNull), -1, -1},
      {info(&mtcdDateNull), info(&mtcdDateNull), 0, 0},
      {info(&a), info(&b), -1, 1},
      {info(&early), info(&a), -1, 1},  // year compared signed
      {info(&b), info(&b), 0, 0},
  };
  for (const Case& c : mtd) {
    mtdValueInfo l = c.left, r = c.right;
    EXPECT_EQ(mtcdDate.logicalComp(&l, &r), c.asc);
    // keyCompare is indexed by compare kind times two plus direction.
    EXPECT_EQ(mtcdDate.keyCompare[MTD_COMPARE_MTDVAL_MTDVAL * 2 + MTD_COMPARE_ASCENDING](&l, &r), c.asc);
    EXPECT_EQ(mtcdDate.keyCompare[MTD_COMPARE_MTDVAL_MTDVAL * 2 + MTD_COMPARE_DESCENDING](&l, &r), c.desc);
  }
  mtdValueInfo sa = info(storedA + 1), sn = info(storedNull + 1), se = info(storedEarly + 1), ma = info(&a),
               mb = info(&b);
  // Stored pieces read from odd addresses must order the same as aligned values.
  EXPECT_EQ(mtcdDate.keyCompare[MTD_COMPARE_STOREDVAL_MTDVAL * 2 + MTD_COMPARE_ASCENDING](&sa, &mb), -1);
  EXPECT_EQ(mtcdDate.keyCompare[MTD_COMPARE_STOREDVAL_MTDVAL * 2 + MTD_COMPARE_DESCENDING](&sa, &mb), 1);
  EXPECT_EQ(mtcdDate.keyCompare[MTD_COMPARE_STOREDVAL_MTDVAL * 2 + MTD_COMPARE_ASCENDING](&sn, &ma), 1);
  EXPECT_EQ(mtcdDate.keyCompare[MTD_COMPARE_STOREDVAL_STOREDVAL * 2 + MTD_COMPARE_ASCENDING](&se, &sa), -1);
  EXPECT_EQ(mtcdDate.keyCompare[MTD_COMPARE_STOREDVAL_STOREDVAL * 2 + MTD_COMPARE_DESCENDING](&se, &sa), 1);
  EXPECT_EQ(mtcdDate.keyCompare[MTD_COMPARE_STOREDVAL_STOREDVAL * 2 + MTD_COMPARE_DESCENDING](&sn, &sa), 1);
  // A piece shorter than a date is never read past its end: NULL.
  std::unique_ptr<acp_uint8_t[]> shortPiece(new acp_uint8_t[3]{1, 2, 3});
  mtdValueInfo ss = info(shortPiece.get(), 3);
  EXPECT_EQ(mtcdDate.keyCompare[MTD_COMPARE_STOREDVAL_STOREDVAL * 2 + MTD_COMPARE_ASCENDING](&ss, &sa), 1);
}

TEST(MtcdDateSlots, ValidateEndianSizes) {
  mtcColumn column{};
  mtdDateType d = make({2001, 2, 28, 23, 59, 59, 999999});
  // validate needs the value's byte length to be exactly 8. On success it records the date module
  // in the column.
  EXPECT_EQ(mtcdDate.validate(&column, &d, 8), ACI_SUCCESS);
  EXPECT_EQ(column.module, &mtcdDate);
  mtdDateType nullDate = mtcdDateNull;
  EXPECT_EQ(mtcdDate.validate(&column, &nullDate, 8), ACI_SUCCESS);
  EXPECT_EQ(mtcdDate.validate(&column, &d, 7), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValueSize);
  EXPECT_EQ(mtcdDate.validate(&column, nullptr, 8), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValue);
  mtdDateType bad = d;
  // Overwriting the whole field also sets hour 0. February 29 of a common year is refused even
  // though each field is in range on its own.
  bad.monDayHour = static_cast<acp_uint16_t>((2u << 10) | (29u << 5));  // 2001-02-29
  EXPECT_EQ(mtcdDate.validate(&column, &bad, 8), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValue);
  bad = d;
  // The mask and shift replace only the second, with 60.
  bad.minSecMic = (bad.minSecMic & ~MTD_DATE_SEC_MASK) | (60u << MTD_DATE_SEC_SHIFT);
  EXPECT_EQ(mtcdDate.validate(&column, &bad, 8), ACI_FAILURE);

  acp_uint8_t bytes[8];
  memcpy(bytes, &d, 8);
  mtdDateType swapped = d;
  mtcdDate.endian(&swapped);
  acp_uint8_t swappedBytes[8];
  memcpy(swappedBytes, &swapped, 8);
  // Each byte's source after swapping: the 2-byte year and the 2-byte month-day-hour field each
  // exchange their bytes, and the 4-byte field is reversed.
  const int order[8] = {1, 0, 3, 2, 7, 6, 5, 4};
  for (int i = 0; i < 8; i++) EXPECT_EQ(swappedBytes[i], bytes[order[i]]) << i;
  // A second swap restores the original bytes.
  mtcdDate.endian(&swapped);
  EXPECT_EQ(memcmp(&swapped, &d, 8), 0);

  acp_uint32_t size = 0, args = 0;
  acp_sint32_t precision = 0, scale = 0;
  // A date takes no arguments: estimate reports 8 bytes and refuses a nonzero argument count.
  EXPECT_EQ(mtcdDate.estimate(&size, &args, &precision, &scale), ACI_SUCCESS);
  EXPECT_EQ(size, 8u);
  args = 1;
  EXPECT_EQ(mtcdDate.estimate(&size, &args, &precision, &scale), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);
  EXPECT_EQ(mtcdDate.actualSize(nullptr, &d, MTD_OFFSET_USELESS), 8u);
  EXPECT_EQ(mtcdDate.nullValueSize(), 8u);
  // Overwrites d with the NULL date.
  mtcdDate.null(nullptr, &d, MTD_OFFSET_USELESS);
  EXPECT_EQ(mtcdDate.isNull(nullptr, &d, MTD_OFFSET_USELESS), ACP_TRUE);
  // Only both halves make NULL.
  mtdDateType notNull = mtcdDateNull;
  notNull.monDayHour = 1;
  EXPECT_EQ(mtcdDate.isNull(nullptr, &notNull, MTD_OFFSET_USELESS), ACP_FALSE);
}

TEST(MtcdDateSlots, ForeignBytesAndStoredPieces) {
  // Eight-aligned, so offsets inside it behave like absolute addresses for alignment.
  alignas(8) acp_uint8_t buffer[24] = {0};
  mtcColumn column{};
  acp_uint32_t offset = 1;
  ACI_RC result = ACI_FAILURE;
  // A seven-byte foreign date; the fields it converts to are checked below.
  const acp_uint8_t foreign[7] = {120, 104, 3, 15, 11, 31, 1};
  // Offset 1 is rounded up to 4 for the value, and the offset then moves past its eight bytes to
  // 12.
  ASSERT_EQ(mtcdDate.valueFromOracle(&column, buffer, &offset, sizeof(buffer), foreign, 7, &result), ACI_SUCCESS);
  ASSERT_EQ(result, ACI_SUCCESS);
  EXPECT_EQ(column.offset, 4u);
  EXPECT_EQ(offset, 12u);
  mtdDateType d;
  memcpy(&d, buffer + 4, 8);
  EXPECT_EQ(fieldsOf(d), (Fields{2004, 3, 15, 10, 30, 0, 0}));
  offset = 12;
  // A negative foreign length yields NULL.
  ASSERT_EQ(mtcdDate.valueFromOracle(&column, buffer, &offset, sizeof(buffer), foreign, -1, &result), ACI_SUCCESS);
  memcpy(&d, buffer + 12, 8);
  EXPECT_EQ(mtdDateInterfaceIsNull(&d), ACP_TRUE);
  offset = 17;  // aligned to 20: no room for 8 bytes
  ASSERT_EQ(mtcdDate.valueFromOracle(&column, buffer, &offset, sizeof(buffer), foreign, 7, &result), ACI_SUCCESS);
  // The call itself succeeds; only the result flag reports that the buffer is too small.
  EXPECT_EQ(result, ACI_FAILURE);
  offset = 0;
  // A six-byte foreign value fails the call itself, not just the result flag.
  EXPECT_EQ(mtcdDate.valueFromOracle(&column, buffer, &offset, sizeof(buffer), foreign, 6, &result), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);

  const mtdDateType source = make({2010, 10, 10, 10, 10, 10, 10});
  mtdDateType dest{};
  // A full eight-byte piece at offset 0 is copied as it is.
  EXPECT_EQ(mtcdDate.storedValue2MtdValue(8, &dest, 0, 8, &source), ACI_SUCCESS);
  EXPECT_EQ(memcmp(&dest, &source, 8), 0);
  // A zero-length piece yields NULL.
  EXPECT_EQ(mtcdDate.storedValue2MtdValue(8, &dest, 0, 0, &source), ACI_SUCCESS);
  EXPECT_EQ(mtdDateInterfaceIsNull(&dest), ACP_TRUE);
  // A piece shorter than a date and a column size of 16 are both refused.
  EXPECT_EQ(mtcdDate.storedValue2MtdValue(8, &dest, 0, 7, &source), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidStoredValue);
  EXPECT_EQ(mtcdDate.storedValue2MtdValue(16, &dest, 0, 16, &source), ACI_FAILURE);
}

TEST(MtcdDateSlots, Selectivity) {
  mtdDateType cMin = make({2000, 1, 1, 0, 0, 0, 0}), cMax = make({2000, 1, 11, 0, 0, 0, 0});
  mtdDateType vMin = make({2000, 1, 6, 0, 0, 0, 0}), vMax = make({2000, 12, 31, 0, 0, 0, 0});
  // The first pair spans 10 days, from 2000-01-01 to 01-11. The second pair starts at 01-06, so
  // the 5-day overlap over 10 days gives 0.5.
  EXPECT_DOUBLE_EQ(mtcdDate.selectivity(&cMax, &cMin, &vMax, &vMin), 0.5);
  mtdDateType same = make({2000, 1, 8, 0, 0, 0, 0});
  // An empty first range, or a NULL bound, falls back to 1/3.
  EXPECT_DOUBLE_EQ(mtcdDate.selectivity(&same, &same, &vMax, &vMin), 1.0 / 3.0);
  mtdDateType nullDate = mtcdDateNull;
  EXPECT_DOUBLE_EQ(mtcdDate.selectivity(&cMax, &cMin, &vMax, &nullDate), 1.0 / 3.0);
  mtdDateType oMin = make({1999, 1, 6, 0, 0, 0, 0}), oMax = make({1999, 12, 31, 0, 0, 0, 0});
  // Disjoint ranges give 0.
  EXPECT_DOUBLE_EQ(mtcdDate.selectivity(&cMax, &cMin, &oMax, &oMin), 0.0);
}

}  // namespace
