// DATE format models: to-char against strftime for the elements it can
// express, the element table (case forms, fill mode, weeks), cut output and
// refused elements.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "aciErrorMgr.h"
#include "mtcTemplate.h"
#include "mtcd.h"
#include "mtcdDateFormat.h"

namespace {

// Builds a date through the interface and flags a test failure if construction is refused. The
// ints are narrowed to the interface's field types.
mtdDateType makeDate(int aYear, int aMonth, int aDay, int aHour = 0, int aMinute = 0, int aSecond = 0,
                     int aMicro = 0) {
  mtdDateType d{};
  EXPECT_EQ(mtdDateInterfaceMakeDate(&d, static_cast<acp_sint16_t>(aYear), static_cast<acp_uint8_t>(aMonth),
                                     static_cast<acp_uint8_t>(aDay), static_cast<acp_uint8_t>(aHour),
                                     static_cast<acp_uint8_t>(aMinute), static_cast<acp_uint8_t>(aSecond),
                                     static_cast<acp_uint32_t>(aMicro)),
            ACI_SUCCESS);
  return d;
}

const acp_uint8_t* bytes(const std::string& aText) { return reinterpret_cast<const acp_uint8_t*>(aText.data()); }

// to-char into a buffer of aSize bytes; rc, text and length.
struct Printed {
  ACI_RC rc;
  std::string text;
};

// The byte at aSize must keep its 0xEE. length starts at 12345 so the test can tell it was
// written. With room 0, length must come back 0 and no terminator is checked. Otherwise a
// terminator must sit at text[length].
Printed toChar(const mtdDateType& aDate, const std::string& aFormat, acp_uint32_t aSize = 256) {
  std::vector<acp_uint8_t> text(aSize + 1, 0xEE);
  acp_uint32_t length = 12345;
  const ACI_RC rc = mtdDateInterfaceToChar(&aDate, text.data(), &length, aSize, bytes(aFormat),
                                           static_cast<acp_uint32_t>(aFormat.size()));
  EXPECT_EQ(text[aSize], 0xEE) << "written past the size";
  if (rc != ACI_SUCCESS) {
    return {rc, ""};
  }
  if (aSize == 0) {
    EXPECT_EQ(length, 0u);
    return {rc, ""};
  }
  EXPECT_EQ(text[length], 0) << aFormat;
  return {rc, std::string(reinterpret_cast<const char*>(text.data()), length)};
}

TEST(MtcdDateFormat, ToCharExamples) {
  const mtdDateType d = makeDate(2024, 3, 5, 14, 7, 9, 12345);
  struct Case {
    std::string format, text;
  };
  // The date is Tuesday 2024-03-05 14:07:09.012345. DDD is 31 + 29 + 5 = 065. D counts from Sunday
  // = 1, giving 3. FF3 keeps the first three microsecond digits (012). SSSSSSSS is seconds
  // followed by six microsecond digits. FM drops leading zeros, and HH prints the 24-hour 14. RR
  // and YY print 24, CC prints 20, and RM prints the Roman month III. A mixed-case element such as
  // "dAY" prints nothing and still succeeds.
  const Case cases[] = {
      {"YYYY-MM-DD HH24:MI:SS.FF3", "2024-03-05 14:07:09.012"},
      {"Day, DD Month YYYY", "Tuesday, 05 March 2024"},
      {"DAY day Dy DY dy", "TUESDAY tuesday Tue TUE tue"},
      {"dy mon RR HH12 am", "tue mar 24 02 pm"},
      {"DDD D Q W WW IW", "065 3 1 2 10 10"},
      {"FMMM/DD/YYYY HH:MI", "3/5/2024 14:7"},
      {"YYYY-FMMM-DD", "2024-3-5"},
      {"Y,YYY", "2,024"},
      {"CC", "20"},
      {"FMCC D Q W", "20 3 1 2"},
      {"YYYY\"at\"HH", "2024at14"},
      {"MON Mon mon MONTH month RM rm", "MAR Mar mar MARCH march III iii"},
      {"FF FF1 FF2 FF4 FF5 FF6", "012345 0 01 0123 01234 012345"},
      {"SSSSSSSS SSSSSS SS", "09012345 012345 09"},
      {"AM Am am PM Pm pm", "PM Pm pm PM Pm pm"},
      {"YYY YY Y RRRR", "024 24 4 2024"},
      {"WW2", "10"},
      {"dAY", ""},  // a mixed case form is no element
      {"", ""},
  };
  for (const Case& c : cases) {
    const Printed p = toChar(d, c.format);
    ASSERT_EQ(p.rc, ACI_SUCCESS) << c.format;
    EXPECT_EQ(p.text, c.text) << c.format;
  }
  // SSSSS gives 0 * 3600 + 1 * 60 + 1 = 61, padded to five digits. Under FM, 7 seconds and 5
  // microseconds print as 7000005 with the microseconds still six wide. A year below 1000 drops
  // the comma from Y,YYY. Midnight under HH12 prints 12.
  EXPECT_EQ(toChar(makeDate(2024, 1, 1, 0, 1, 1), "SSSSS").text, "00061");
  EXPECT_EQ(toChar(makeDate(2024, 1, 1, 0, 0, 0, 5), "FMSSSSSSSS").text, "5");
  EXPECT_EQ(toChar(makeDate(2024, 1, 1, 0, 0, 7, 5), "FMSSSSSSSS").text, "7000005");
  EXPECT_EQ(toChar(makeDate(999, 1, 1), "FMY,YYY").text, "999");
  EXPECT_EQ(toChar(makeDate(2024, 1, 1), "FMY,YYY").text, "2,024");
  EXPECT_EQ(toChar(makeDate(2024, 1, 1, 0), "HH12 AM").text, "12 AM");
}

TEST(MtcdDateFormat, ToCharCutsAndRefuses) {
  const mtdDateType d = makeDate(2024, 3, 5, 14, 7, 9, 12345);
  // Formatted output is cut to room - 1, copied output to the room.
  EXPECT_EQ(toChar(d, "YYYY-MM", 4).text, "20-");
  EXPECT_EQ(toChar(d, "\"abcdef\"", 4).text, "abc");
  EXPECT_EQ(toChar(d, "YYYY", 1).text, "");
  EXPECT_EQ(toChar(d, "YYYY", 0).rc, ACI_SUCCESS);  // size 0: nothing written
  // An unknown element, a bare trailing letter, and an unclosed quote are all refused with an
  // invalid-date-format error. The same holds when the unknown letter is followed by a long run of
  // other text.
  for (const std::string format : {"YYYX", "YYYY-MM-DD x", "\"open"}) {
    EXPECT_EQ(toChar(d, format).rc, ACI_FAILURE) << format;
    EXPECT_EQ(aciGetErrorCode(), mtErrInvalidDateFormat) << format;
  }
  const std::string longRest = "YYYY" + std::string(1, 'x') + std::string(100, '-');
  EXPECT_EQ(toChar(d, longRest).rc, ACI_FAILURE);
}

// Mappable elements against strftime on random dates of years 1000-3999.
TEST(MtcdDateFormat, ToCharAgainstStrftime) {
  std::mt19937_64 rng(109);
  // The two formats map element for element, and all fields are zero-padded. The only difference
  // is that D counts from 1 where %w counts from 0.
  const std::string ours = "YYYY-MM-DD HH24:MI:SS DDD Dy Day Mon Month D IW HH12 AM";
  const char* theirs = "%Y-%m-%d %H:%M:%S %j %a %A %b %B %w %V %I %p";
  for (int i = 0; i < 20000; i++) {
    const int year = 1000 + static_cast<int>(rng() % 3000);
    const int month = 1 + static_cast<int>(rng() % 12);
    // The days table is indexed by the leap flag, then by the 1-based month.
    const int day = 1 + static_cast<int>(rng() % gDaysOfMonth[mtdDateInterfaceIsLeapYear(year) ? 1 : 0][month]);
    const int hour = static_cast<int>(rng() % 24), minute = static_cast<int>(rng() % 60),
              second = static_cast<int>(rng() % 60);
    struct tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm and gmtime_r fill in the weekday and day of year in UTC, so strftime's %a, %A, %j, %w
    // and %V describe the same date.
    const time_t unix = timegm(&t);
    ASSERT_NE(gmtime_r(&unix, &t), nullptr);
    char expected[128];
    ASSERT_GT(strftime(expected, sizeof(expected), theirs, &t), 0u);
    // %w counts from 0 (Sunday); D counts from 1.
    std::string expect = expected;
    // After %w comes a tail of fixed width, " 00 00 AM" (week, hour, meridian). Counting back from
    // the end finds the weekday digit, and adding one turns '0'..'6' into '1'..'7'.
    const size_t w = expect.size() - std::string(" 00 00 AM").size() - 1;
    expect[w] = static_cast<char>(expect[w] + 1);
    ASSERT_EQ(toChar(makeDate(year, month, day, hour, minute, second), ours).text, expect);
  }
}


struct Read {
  ACI_RC rc;
  mtdDateType date;
};

// r.date is preset to aStart before parsing. In the table below, fields the format does not name
// come out as in the 2000-01-01 start.
Read toDate(const std::string& aText, const std::string& aFormat, const mtdDateType& aStart = mtdDateType{2000, 0, 0}) {
  Read r{ACI_FAILURE, aStart};
  r.rc = mtdDateInterfaceToDate(&r.date, bytes(aText), static_cast<acp_uint32_t>(aText.size()), bytes(aFormat),
                                static_cast<acp_uint32_t>(aFormat.size()));
  return r;
}

std::string show(const mtdDateType& d) {
  char text[64];
  snprintf(text, sizeof(text), "%04d-%02u-%02u %02u:%02u:%02u.%06u", d.year, mtdDateInterfaceMonth(&d),
           mtdDateInterfaceDay(&d), mtdDateInterfaceHour(&d), mtdDateInterfaceMinute(&d), mtdDateInterfaceSecond(&d),
           mtdDateInterfaceMicroSecond(&d));
  return text;
}

TEST(MtcdDateFormat, ToDateTable) {
  struct Case {
    std::string text, format;
    acp_uint32_t error;  // 0: success with `expected`
    std::string expected;
  };
  const mtdDateType start = makeDate(2000, 1, 1);
  // Traced cases: day 060 is Feb 29 in 2024 but Mar 1 in 2023. DDD must agree with any MM or DD
  // also given. 45000 = 12 * 3600 + 30 * 60 gives 12:30, and an HH24, MI or SS that disagrees is
  // refused. Under HH12, 12 AM reads as hour 0 and 12 PM as hour 12. "/" or a blank may stand in
  // for "-", but a missing separator is a mismatch.
  const Case cases[] = {
      {"2024-02-30", "YYYY-MM-DD", mtErrInvalidDay, ""},
      {"1-Feb-99", "DD-MON-RR", 0, "1999-02-01 00:00:00.000000"},
      {"15-february-2004", "DD-MONTH-YYYY", 0, "2004-02-15 00:00:00.000000"},
      {"05", "RR", 0, "2005-01-01 00:00:00.000000"},
      {"2,024", "Y,YYY", 0, "2024-01-01 00:00:00.000000"},
      {"2,02", "Y,YYY", mtErrDateInputTooShort, ""},
      {"2024 060", "YYYY DDD", 0, "2024-02-29 00:00:00.000000"},
      {"2023 060", "YYYY DDD", 0, "2023-03-01 00:00:00.000000"},
      {"2024 366", "YYYY DDD", 0, "2024-12-31 00:00:00.000000"},
      {"2023 366", "YYYY DDD", mtErrInvalidDayOfYear, ""},
      {"2024-03 060", "YYYY-MM DDD", mtErrDayOfYearMonthConflict, ""},
      {"2024-29 060", "YYYY-DD DDD", 0, "2024-02-29 00:00:00.000000"},
      {"2024-28 060", "YYYY-DD DDD", mtErrDayOfYearDayConflict, ""},
      {"12:30 PM", "HH12:MI AM", 0, "2000-01-01 12:30:00.000000"},
      {"12:30 am", "HH12:MI AM", 0, "2000-01-01 00:30:00.000000"},
      {"01:30 pm", "HH12:MI AM", 0, "2000-01-01 13:30:00.000000"},
      {"12:30", "HH12:MI", 0, "2000-01-01 00:30:00.000000"},
      {"13:30", "HH12:MI", mtErrInvalidHour12, ""},
      {"10 AM", "HH24 AM", mtErrDuplicateDateElement, ""},
      {"10 10", "HH HH24", mtErrDuplicateDateElement, ""},
      {"2024 2024", "YYYY RRRR", mtErrDuplicateDateElement, ""},
      {"10 xM", "HH12 AM", mtErrDateLiteralMismatch, ""},
      {"45000", "SSSSS", 0, "2000-01-01 12:30:00.000000"},
      {"11 45000", "HH24 SSSSS", mtErrSecondsOfDayHourConflict, ""},
      {"12 45000", "HH24 SSSSS", 0, "2000-01-01 12:30:00.000000"},
      {"31 45000", "MI SSSSS", mtErrSecondsOfDayMinuteConflict, ""},
      {"1 45000", "SS SSSSS", mtErrSecondsOfDaySecondConflict, ""},
      {"86400", "SSSSS", mtErrInvalidSecondsOfDay, ""},
      {"2024-01-01   ", "YYYY-MM-DD   ", 0, "2024-01-01 00:00:00.000000"},
      {"2024-01-01x", "YYYY-MM-DD", mtErrDateInputLeftOver, ""},
      {"2024/01/01", "YYYY-MM-DD", 0, "2024-01-01 00:00:00.000000"},
      {"2024 01 01", "YYYY-MM-DD", 0, "2024-01-01 00:00:00.000000"},
      {"20240101", "YYYY-MM-DD", mtErrDateLiteralMismatch, ""},
      {"XII", "RM", 0, "2000-12-01 00:00:00.000000"},
      {"ix", "rm", 0, "2000-09-01 00:00:00.000000"},
      {"IIII", "RM", mtErrInvalidMonthName, ""},
      {"VV", "RM", mtErrInvalidMonthName, ""},
      {"IIV", "RM", mtErrInvalidMonthName, ""},
      {"IXI", "RM", mtErrInvalidMonthName, ""},
      {"XIII", "RM", mtErrInvalidMonth, ""},
      {"5", "FF3", mtErrDateInputTooShort, ""},
      {"5", "SSSSSS", 0, "2000-01-01 00:00:00.000005"},
      {"12", "FF2", 0, "2000-01-01 00:00:00.120000"},
      {"07123456", "SSSSSSSS", 0, "2000-01-01 00:00:07.123456"},
      {"2024", "CC", mtErrInvalidDateFormat, ""},
      {"x", "YYYY", mtErrDateDigitExpected, ""},
      {"", "YYYY", mtErrDateInputTooShort, ""},
      {"Ja", "MON", mtErrDateInputTooShort, ""},
      {"Jux", "MON", mtErrInvalidMonthName, ""},
      {"at2024", "\"at\"YYYY", 0, "2024-01-01 00:00:00.000000"},
      {"At2024", "\"at\"YYYY", mtErrDateLiteralMismatch, ""},
      {"a", "\"at\"", mtErrDateInputTooShort, ""},
      {"5", "YYY", 0, "2005-01-01 00:00:00.000000"},
      {"7", "Y", 0, "2007-01-01 00:00:00.000000"},
      {"49", "RRRR", 0, "2049-01-01 00:00:00.000000"},
      {"050", "RRRR", 0, "1950-01-01 00:00:00.000000"},
      {"0050", "RRRR", 0, "0050-01-01 00:00:00.000000"},
  };
  for (const Case& c : cases) {
    const Read r = toDate(c.text, c.format, start);
    if (c.error == 0) {
      ASSERT_EQ(r.rc, ACI_SUCCESS) << c.text << " / " << c.format << " " << std::hex << aciGetErrorCode();
      EXPECT_EQ(show(r.date), c.expected) << c.text << " / " << c.format;
    } else {
      ASSERT_EQ(r.rc, ACI_FAILURE) << c.text << " / " << c.format;
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.text << " / " << c.format;
    }
  }
}

// Random dates printed under full formats read back the same.
TEST(MtcdDateFormat, ToCharToDateRoundTrips) {
  // Years run from 1000 to 9999. Reading starts from {0, 0, 0}, so every field must come back from
  // the text; some formats supply the date and time only through DDD or SSSSS.
  std::mt19937_64 rng(1090);
  const std::string formats[] = {"YYYY-MM-DD HH24:MI:SS.FF6", "DD Month YYYY HH12:MI:SS AM SSSSSS",
                                 "Y,YYY DDD SSSSS FF", "RM/DD/RRRR HH:MI:SSSSSSSS", "\"on\" MON DD YYYY HH24 MI SS FF6"};
  for (int i = 0; i < 5000; i++) {
    const int year = 1000 + static_cast<int>(rng() % 9000);
    const int month = 1 + static_cast<int>(rng() % 12);
    const int day = 1 + static_cast<int>(rng() % gDaysOfMonth[mtdDateInterfaceIsLeapYear(year) ? 1 : 0][month]);
    const mtdDateType d = makeDate(year, month, day, static_cast<int>(rng() % 24), static_cast<int>(rng() % 60),
                                   static_cast<int>(rng() % 60), static_cast<int>(rng() % 1000000));
    for (const std::string& format : formats) {
      const std::string text = toChar(d, format).text;
      const Read r = toDate(text, format, mtdDateType{0, 0, 0});
      ASSERT_EQ(r.rc, ACI_SUCCESS) << text << " / " << format << " " << std::hex << aciGetErrorCode();
      ASSERT_EQ(show(r.date), show(d)) << text << " / " << format;
    }
  }
}

TEST(MtcdDateFormatSlots, ValueEncodeCompileDecode) {
  // value: the template's format; empty literal NULL; no room -1.
  mtcTemplate tmpl{"YYYY-MM-DD HH24:MI", 0, nullptr};
  alignas(8) acp_uint8_t buffer[24];
  mtcColumn column{};
  acp_uint32_t offset = 2;
  ACI_RC result = ACI_FAILURE;
  const std::string literal = "2004-03-15 10:30";
  ASSERT_EQ(mtcdDate.value(&tmpl, &column, buffer, &offset, sizeof(buffer), literal.data(),
                           static_cast<acp_uint32_t>(literal.size()), &result),
            ACI_SUCCESS);
  ASSERT_EQ(result, ACI_SUCCESS);
  // Reading sets dateFormatUsed. Offset 2 is aligned up to 4 for the 8-byte date, so the next free
  // offset is 12.
  EXPECT_EQ(tmpl.dateFormatUsed, 1u);
  EXPECT_EQ(column.offset, 4u);
  EXPECT_EQ(offset, 12u);
  mtdDateType d;
  memcpy(&d, buffer + 4, 8);
  EXPECT_EQ(show(d), "2004-03-15 10:30:00.000000");
  ASSERT_EQ(mtcdDate.value(&tmpl, &column, buffer, &offset, sizeof(buffer), "", 0, &result), ACI_SUCCESS);
  memcpy(&d, buffer + 12, 8);
  EXPECT_EQ(mtdDateInterfaceIsNull(&d), ACP_TRUE);
  // From 17, the aligned start plus 8 bytes no longer fits in the 24-byte buffer, so only the
  // result flag fails and the offset is kept.
  offset = 17;
  ASSERT_EQ(mtcdDate.value(&tmpl, &column, buffer, &offset, sizeof(buffer), literal.data(),
                           static_cast<acp_uint32_t>(literal.size()), &result),
            ACI_SUCCESS);
  EXPECT_EQ(result, ACI_FAILURE);
  EXPECT_EQ(offset, 17u);
  offset = 0;
  // A bad month fails the call itself, with the parser's invalid-month error.
  EXPECT_EQ(mtcdDate.value(&tmpl, &column, buffer, &offset, sizeof(buffer), "2004-13-01 00:00", 16, &result),
            ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidMonth);

  // encode: to-char with the format; NULL empty.
  std::string format = "DD.MM.YYYY";
  acp_uint8_t text[32];
  acp_uint32_t textLength = sizeof(text);
  mtdDateType date = makeDate(2004, 3, 15);
  // encode prints with the format passed in, not the template's, and a NULL date yields length 0.
  ASSERT_EQ(mtcdDate.encode(&column, &date, 8, reinterpret_cast<acp_uint8_t*>(&format[0]),
                            static_cast<acp_uint32_t>(format.size()), text, &textLength, &result),
            ACI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), textLength), "15.03.2004");
  mtdDateType nullDate = mtcdDateNull;
  textLength = sizeof(text);
  ASSERT_EQ(mtcdDate.encode(&column, &nullDate, 8, reinterpret_cast<acp_uint8_t*>(&format[0]),
                            static_cast<acp_uint32_t>(format.size()), text, &textLength, &result),
            ACI_SUCCESS);
  EXPECT_EQ(textLength, 0u);

  // compileFmt and decode.
  std::string model = "YYYY-MM-DD HH:MI:SS";
  acp_uint8_t compiled[256];
  acp_uint32_t compiledLength = 0;
  // Each element becomes "%" plus a width digit and a letter. Here MI maps to lower m and SS to S,
  // and lower-case elements map too; SSSSSS becomes %6U. Characters that are not elements, such as
  // "d%", are copied unchanged.
  ASSERT_EQ(mtcdDate.compileFmt(&column, compiled, &compiledLength, reinterpret_cast<acp_uint8_t*>(&model[0]),
                                static_cast<acp_uint32_t>(model.size()), &result),
            ACI_SUCCESS);
  ASSERT_EQ(result, ACI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(compiled), compiledLength), "%4Y-%2M-%2D %2H:%2m:%2S");
  std::string more = "yy mon ssssss d%";
  ASSERT_EQ(mtcdDate.compileFmt(&column, compiled, &compiledLength, reinterpret_cast<acp_uint8_t*>(&more[0]),
                                static_cast<acp_uint32_t>(more.size()), &result),
            ACI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(compiled), compiledLength), "%2Y %3M %6U d%");
  // 100 YYYY elements need 300 bytes, more than the 256-byte target. The call returns success but
  // sets result to failure and length to 0.
  std::string huge(400, 'Y');  // 100 directives of 3 bytes
  ASSERT_EQ(mtcdDate.compileFmt(&column, compiled, &compiledLength, reinterpret_cast<acp_uint8_t*>(&huge[0]),
                                static_cast<acp_uint32_t>(huge.size()), &result),
            ACI_SUCCESS);
  EXPECT_EQ(result, ACI_FAILURE);
  EXPECT_EQ(compiledLength, 0u);

  struct DecodeCase {
    std::string directives, text;
    acp_uint32_t error;
    std::string expected;
  };
  // Each directive consumes exactly its width: "150" leaves a digit over and "9" runs short, both
  // giving a text mismatch. "99" under %2Y reads as 1999. Fields with no directive stay zero. %3M
  // accepts only upper-case names. A short %2D input and an unknown letter both give an
  // invalid-directive error. "%%" matches a literal percent sign, and other literal characters
  // must match exactly.
  const DecodeCase cases[] = {
      {"%4Y-%2M-%2D %2H:%2m:%2S", "2004-03-15 10:30:00", 0, "2004-03-15 10:30:00.000000"},
      {"%2Y", "150", mtErrDateTextMismatch, ""},
      {"%2Y", "99", 0, "1999-00-00 00:00:00.000000"},
      {"%2Y", "9", mtErrDateTextMismatch, ""},
      {"%3M %6U", "MAR 000123", 0, "0000-03-00 00:00:00.000123"},
      {"%3M", "Mar", mtErrInvalidMonth, ""},
      {"%2M", "13", mtErrInvalidMonth, ""},
      {"%2D", "1", mtErrInvalidDateDirective, ""},
      {"%9Q", "12", mtErrInvalidDateDirective, ""},
      {"%%%2H", "%07", 0, "0000-00-00 07:00:00.000000"},
      {"a%2H", "b07", mtErrDateTextMismatch, ""},
      {"%", "1", mtErrInvalidDateDirective, ""},
  };
  for (const DecodeCase& c : cases) {
    mtdDateType out{};
    // size goes in as 8. It comes back as 8 on success and 0 on failure.
    acp_uint32_t size = 8;
    std::string directives = c.directives, input = c.text;
    const ACI_RC rc = mtcdDate.decode(nullptr, &column, &out, &size, reinterpret_cast<acp_uint8_t*>(&directives[0]),
                                      static_cast<acp_uint32_t>(directives.size()),
                                      reinterpret_cast<acp_uint8_t*>(&input[0]),
                                      static_cast<acp_uint32_t>(input.size()), &result);
    if (c.error == 0) {
      ASSERT_EQ(rc, ACI_SUCCESS) << c.directives << " " << c.text << std::hex << " " << aciGetErrorCode();
      EXPECT_EQ(size, 8u);
      EXPECT_EQ(show(out), c.expected) << c.directives;
    } else {
      ASSERT_EQ(rc, ACI_FAILURE) << c.directives << " " << c.text;
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.directives << " " << c.text;
      EXPECT_EQ(size, 0u);
    }
  }
  // A target of 7 bytes is smaller than a date, so decode returns success with the result flag
  // failed.
  acp_uint32_t small = 7;
  mtdDateType out{};
  EXPECT_EQ(mtcdDate.decode(nullptr, &column, &out, &small, compiled, 0, compiled, 0, &result), ACI_SUCCESS);
  EXPECT_EQ(result, ACI_FAILURE);
}

}  // namespace
