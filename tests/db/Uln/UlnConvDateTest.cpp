// The date engine: the calendar against glibc for every day from 1601 to
// 2400, the printer and the parser under date formats, their round trip
// over random dates, and the checked constructor.
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>

#include "UlnTestUtil.h"
#include "ulnConvDate.h"

namespace {

// Each day from 1601-01-01 up to the first day of 2401 is visited once. dayOfWeek must match
// tm_wday, which counts Sunday as 0, and weekOfYearForStandard must match the ISO week that
// strftime prints for "%V".
TEST(UlnConvDate, CalendarMatchesGlibcFrom1601To2400) {
  struct tm sStart = {};
  sStart.tm_year = 1601 - 1900;
  sStart.tm_mon = 0;
  sStart.tm_mday = 1;
  // timegm reads the fields as UTC, so stepping by exactly 86400 seconds never skips or repeats a
  // day through a clock change. t starts far before the epoch and is negative.
  time_t t = timegm(&sStart);
  int sDays = 0;
  for (;; t += 86400) {
    struct tm g;
    gmtime_r(&t, &g);
    const int y = g.tm_year + 1900;
    // The loop has no other exit: it ends on the first day whose year passes 2400.
    if (y > 2400) break;
    // tm_mon is 0-based, while dayOfWeek and weekOfYearForStandard take the month 1-based.
    ASSERT_EQ(g.tm_wday, dayOfWeek(y, g.tm_mon + 1, g.tm_mday)) << y << "-" << g.tm_mon + 1 << "-" << g.tm_mday;
    // "%V" prints two digits, so four bytes leave room for the terminator.
    char sWeek[4];
    strftime(sWeek, sizeof(sWeek), "%V", &g);
    ASSERT_EQ(atoi(sWeek), weekOfYearForStandard(y, g.tm_mon + 1, g.tm_mday))
        << y << "-" << g.tm_mon + 1 << "-" << g.tm_mday;
    // Counting the days checks that the walk covered each day of the range.
    sDays++;
  }
  // 800 × 365 = 292000. The 194 leap days are the 200 multiples of 4 from 1604 to 2400, less 1700,
  // 1800, 1900, 2100, 2200 and 2300.
  EXPECT_EQ(292194, sDays);  // 800 years with 194 leap days
  // 2021-01-03 is a Sunday still in 2020's last ISO week (53). Monday 2024-12-30 opens week 1 of
  // 2025, because that week holds 2025-01-01.
  EXPECT_EQ(53, weekOfYearForStandard(2021, 1, 3));
  EXPECT_EQ(1, weekOfYearForStandard(2024, 12, 30));
  EXPECT_FALSE(ulnConvIsLeapYear(4000));
  // 2000 is leap as a multiple of 400, and -4 shows that a negative year is accepted and tested by
  // the same rule.
  EXPECT_TRUE(ulnConvIsLeapYear(2000));
  EXPECT_TRUE(ulnConvIsLeapYear(-4));
}

// Each test gets the statement family's mFn and mStmt, so failed conversions leave diagnostics
// that diagOf can read back.
class DateText : public ulntest::StatementFamily {
 protected:
  void SetUp() override {
    StatementFamily::SetUp();
  }
  // The checked constructor builds the date. Each field is narrowed to the constructor's width,
  // and a nonzero return is reported as a test failure.
  mtdPackedDate date(int aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond, int aMicro) {
    mtdPackedDate d;
    EXPECT_EQ(0, ulnConvMtdMakeDate(&mFn, 1, 1, &d, static_cast<acp_sint16_t>(aYear), static_cast<acp_uint8_t>(aMonth),
                                    static_cast<acp_uint8_t>(aDay), static_cast<acp_uint8_t>(aHour),
                                    static_cast<acp_uint8_t>(aMinute), static_cast<acp_uint8_t>(aSecond),
                                    static_cast<acp_uint32_t>(aMicro)));
    return d;
  }
  std::string print(const mtdPackedDate& aDate, const std::string& aFormat, acp_sint32_t aSize = 128) {
    acp_uint8_t sOut[128];
    // The -7 seed shows whether a failing call left the length alone. A changed value there means
    // the printer wrote a length before it failed.
    acp_sint32_t sLength = -7;
    // The format goes in as bytes plus a length, so its terminator is never read. aSize, not the
    // 128-byte array, is the limit the printer sees, and it must stay at or below 128.
    if (ulnConvMtdDateToChar(&aDate, sOut, &sLength, aSize, reinterpret_cast<const acp_uint8_t*>(aFormat.data()),
                             static_cast<acp_sint32_t>(aFormat.size())) != 0) {
      EXPECT_EQ(-7, sLength);
      return "<fail>";
    }
    // On success the output is NUL-terminated and the reported length leaves the terminator out.
    EXPECT_EQ(strlen(reinterpret_cast<char*>(sOut)), static_cast<size_t>(sLength));
    return std::string(reinterpret_cast<char*>(sOut), static_cast<size_t>(sLength));
  }
  // "y-m-d h:mi:s.us" of a parse, or "<fail>".
  std::string parse(const std::string& aValue, const std::string& aFormat, mtdPackedDate aStart = {0, 0, 0}) {
    // The parse writes into a copy of aStart, so any field the format does not name keeps the
    // start value.
    mtdPackedDate d = aStart;
    if (ulnConvCharToMtdDate(&mFn, 2, 3, &d, reinterpret_cast<const acp_uint8_t*>(aValue.data()),
                             static_cast<acp_sint32_t>(aValue.size()), reinterpret_cast<const acp_uint8_t*>(aFormat.c_str()),
                             static_cast<acp_sint32_t>(aFormat.size())) != 0) {
      return "<fail>";
    }
    char s[80];
    // The year is cast to signed 16 bits so negative years print with their sign. No field is
    // padded, which gives the shape "2024-5-1 0:0:0.0".
    snprintf(s, sizeof(s), "%d-%u-%u %u:%u:%u.%u", static_cast<acp_sint16_t>(ulncMtdyear(&d)), ulncMtdmonth(&d),
             ulncMtdday(&d), ulncMtdhour(&d), ulncMtdminute(&d), ulncMtdsecond(&d), ulncMtdmicroSecond(&d));
    return s;
  }
};

TEST_F(DateText, Printer) {
  // Worked values for this date: DDD 122 = 31+29+31+30+1; SSSSS 47109 = 13×3600 + 5×60 + 9; D 4
  // counts Sunday as 1; RM V is May.
  const mtdPackedDate d = date(2024, 5, 1, 13, 5, 9, 120);  // a Wednesday
  struct Case {
    const char* mFormat;
    const char* mText;
  };
  // "SSSSSSSS" joins the two-digit second to the six-digit microsecond. Case in the format sets
  // the case of names and of the meridian ("am" → "pm"). FM drops the leading zeros.
  const Case sCases[] = {{"YYYY-MM-DD HH24:MI:SS.FF6", "2024-05-01 13:05:09.000120"},
                         {"FMDD/MM/YYYY", "1/5/2024"},
                         {"DY, DD MON YYYY", "WED, 01 MAY 2024"},
                         {"Day", "Wednesday"},
                         {"day Month month MONTH", "wednesday May may MAY"},
                         {"HH12 am", "01 pm"},
                         {"HH12 AM Am", "01 PM Pm"},
                         {"Y,YYY", "2,024"},
                         {"Q", "2"},
                         {"CC", "21"},
                         {"DDD", "122"},
                         {"IW WW WW2", "18 18 18"},
                         {"W", "1"},
                         {"D", "4"},
                         {"SSSSS", "47109"},
                         {"SSSSSSSS", "09000120"},
                         {"SSSSSS FF3 FF1", "000120 000 0"},
                         {"YYYY\"x\"MM", "2024x05"},
                         {"RM rm", "V v"},
                         {"YYY YY Y RR RRRR", "024 24 4 24 2024"},
                         {"dAY", ""},
                         {"", ""}};
  for (const Case& c : sCases) {
    EXPECT_EQ(c.mText, print(d, c.mFormat)) << c.mFormat;
  }
  // B is no format element. The whole print fails, and the error code names the invalid element.
  EXPECT_EQ("<fail>", print(d, "YYYY-MM-DD B"));
  EXPECT_EQ(static_cast<acp_uint32_t>(ULN_DATE_FORMAT_INVALID_ELEMENT), aciGetErrorCode());
  // A 5-byte buffer: numbers keep a byte for their terminator.
  EXPECT_EQ("202-", print(d, "YYYY-MM-DD", 5));
  // A one-byte buffer holds only the terminator.
  EXPECT_EQ("", print(d, "YYYY", 1));
  // FM removes both the leading zero and the group comma of "0,999".
  EXPECT_EQ("999", print(date(999, 1, 1, 0, 0, 0, 0), "FMY,YYY"));
  // Hour 0 prints as 12 AM on the 12-hour clock.
  EXPECT_EQ("12 AM", print(date(2024, 1, 1, 0, 0, 0, 0), "HH12 AM"));
  EXPECT_EQ("12", print(date(2024, 1, 1, 0, 0, 5, 7), "FMHH12"));
  // Zero seconds and 7 µs give "00000007"; FM trims it to "7". With 5 s it is "05000007", trimmed
  // to "5000007".
  EXPECT_EQ("7", print(date(2024, 1, 1, 0, 0, 0, 7), "FMSSSSSSSS"));
  EXPECT_EQ("5000007", print(date(2024, 1, 1, 0, 0, 5, 7), "FMSSSSSSSS"));
}

TEST_F(DateText, Parser) {
  struct Case {
    const char* mValue;
    const char* mFormat;
    const char* mDate;
  };
  // RR puts 0–49 in the 2000s and 50–99 in the 1900s. RRRR acts like RR for two digits but keeps
  // "0049" as year 49. FF3 needs exactly three digits: "123" is 123000 µs. SSSSSSSS needs eight
  // digits with seconds below 60. MONTH takes only full names, in any case. RM takes only
  // well-formed numerals I–XII. Quoted literals match without regard to case.
  const Case sCases[] = {
      {"2024-02-29", "YYYY-MM-DD", "2024-2-29 0:0:0.0"},
      {"2023-02-29", "YYYY-MM-DD", "<fail>"},
      {"2024-04-31", "YYYY-MM-DD", "<fail>"},
      {"2024-00-10", "YYYY-MM-DD", "<fail>"},
      {"2024-01-00", "YYYY-MM-DD", "<fail>"},
      {"  2024-5-1  ", "YYYY-MM-DD", "2024-5-1 0:0:0.0"},
      {"20240501", "YYYYMMDD", "2024-5-1 0:0:0.0"},
      {"2024-05-01", "YYYY-MM-DD HH24:MI:SS", "<fail>"},
      {"2024-05-01 10", "YYYY-MM-DD", "<fail>"},
      {"2024-01-01 12:30 AM", "YYYY-MM-DD HH12:MI AM", "2024-1-1 0:30:0.0"},
      {"2024-01-01 01:30 pm", "YYYY-MM-DD HH12:MI PM", "2024-1-1 13:30:0.0"},
      {"2024-01-01 12:30 PM", "YYYY-MM-DD HH12:MI AM", "2024-1-1 12:30:0.0"},
      {"2024-01-01 12:30 PM", "YYYY-MM-DD HH24:MI PM", "<fail>"},
      {"49-1-1", "RR-MM-DD", "2049-1-1 0:0:0.0"},
      {"50-1-1", "RR-MM-DD", "1950-1-1 0:0:0.0"},
      {"99-1-1", "YY-MM-DD", "2099-1-1 0:0:0.0"},
      {"49-1-1", "RRRR-MM-DD", "2049-1-1 0:0:0.0"},
      {"0049-1-1", "RRRR-MM-DD", "49-1-1 0:0:0.0"},
      {"123-1-1", "RRRR-MM-DD", "123-1-1 0:0:0.0"},
      {"24-1-1", "YYYY-MM-DD", "24-1-1 0:0:0.0"},
      {"2024-1-1 5", "YYYY-MM-DD SSSSSS", "2024-1-1 0:0:0.5"},
      {"2024-1-1 12", "YYYY-MM-DD FF3", "<fail>"},
      {"2024-1-1 123", "YYYY-MM-DD FF3", "2024-1-1 0:0:0.123000"},
      {"2024-1-1 59123456", "YYYY-MM-DD SSSSSSSS", "2024-1-1 0:0:59.123456"},
      {"2024-1-1 60000000", "YYYY-MM-DD SSSSSSSS", "<fail>"},
      {"2024-1-1 5912345", "YYYY-MM-DD SSSSSSSS", "<fail>"},
      {"2024-1-1 86399", "YYYY-MM-DD SSSSS", "2024-1-1 23:59:59.0"},
      {"2024-1-1 86400", "YYYY-MM-DD SSSSS", "<fail>"},
      {"2024 september 1", "YYYY MONTH DD", "2024-9-1 0:0:0.0"},
      {"2024 SePtEmBeR 1", "YYYY MONTH DD", "2024-9-1 0:0:0.0"},
      {"1 2024 Sep", "DD YYYY MONTH", "<fail>"},
      {"1 2024 MAY", "DD YYYY MONTH", "2024-5-1 0:0:0.0"},
      {"2024 dec 1", "YYYY MON DD", "2024-12-1 0:0:0.0"},
      {"2024 xii 1", "YYYY RM DD", "2024-12-1 0:0:0.0"},
      {"2024 IX 1", "YYYY RM DD", "2024-9-1 0:0:0.0"},
      {"2024 IIII 1", "YYYY RM DD", "<fail>"},
      {"2024 XIII 1", "YYYY RM DD", "<fail>"},
      {"2024 IIX 1", "YYYY RM DD", "<fail>"},
      {"2024 VX 1", "YYYY RM DD", "<fail>"},
      {"01de05 2024", "DD\"de\"MM YYYY", "2024-5-1 0:0:0.0"},
      {"01DE05 2024", "DD\"de\"MM YYYY", "2024-5-1 0:0:0.0"},
      {"01\"05 2024", "DD\"\\\"\"MM YYYY", "2024-5-1 0:0:0.0"},
      {"2024-5-1", "YYYY-MM", "<fail>"},
      {"2024-5-1D", "YYYY-MM-DDD", "2024-5-1 0:0:0.0"},
  };
  // Every case parses from the zero start date.
  for (const Case& c : sCases) {
    EXPECT_EQ(c.mDate, parse(c.mValue, c.mFormat)) << c.mValue << " / " << c.mFormat;
  }
  // Fields the format does not name keep the caller's value; the NULL date
  // as a start never passes the day check.
  EXPECT_EQ("2024-5-1 7:0:0.0", parse("2024-5-1", "YYYY-MM-DD", {0, 7, 0}));
  // On mtcdDateNull, HH24:MI sets only hour and minute. The date fields stay null and fail the day
  // check.
  EXPECT_EQ("<fail>", parse("10:20", "HH24:MI", mtcdDateNull));
  // The diagnostic quotes the first 31 bytes of the value as given.
  ulnDiagRecRemoveAll(&mStmt->mObj);
  // Month 13 makes the parse fail. The value starts with a blank, and the quote keeps that blank.
  EXPECT_EQ("<fail>", parse(" 2024-13-01 and a long tail of text here", "YYYY-MM-DD"));
  const ulntest::Diag sDiag = ulntest::diagOf(SQL_HANDLE_STMT, mStmt);
  EXPECT_EQ("22007", sDiag.mState);
  // The quoted part is 31 bytes: the leading blank, "2024-13-01" (10), " and a long tail of" (19)
  // and one trailing blank.
  EXPECT_EQ("Invalid string: [ 2024-13-01 and a long tail of ] for date format: [YYYY-MM-DD]", sDiag.mMessage);
}

TEST_F(DateText, PrintThenParseRoundTrips) {
  // The fixed seed makes the 20000 dates the same on every run.
  std::mt19937 rng(5);
  const std::string sFormat = "YYYY-MM-DD HH24:MI:SS.SSSSSS";
  for (int i = 0; i < 20000; i++) {
    // Years run from 1 to 9999.
    const int y = 1 + static_cast<int>(rng() % 9999);
    const int m = 1 + static_cast<int>(rng() % 12);
    // The month's last day comes from the same leap rule the code uses, so each generated date is
    // valid.
    const int sLast = m == 2 ? (ulnConvIsLeapYear(y) ? 29 : 28) : (m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31);
    const int d = 1 + static_cast<int>(rng() % static_cast<unsigned>(sLast));
    const int h = static_cast<int>(rng() % 24), mi = static_cast<int>(rng() % 60), s = static_cast<int>(rng() % 60);
    // Microseconds span the full 0–999999 range that SS.SSSSSS prints as six digits.
    const int us = static_cast<int>(rng() % 1000000);
    const mtdPackedDate sDate = date(y, m, d, h, mi, s, us);
    const std::string sText = print(sDate, sFormat);
    char sExpected[80];
    // The expected text is built in parse()'s unpadded shape, so it compares directly with the
    // parse result.
    snprintf(sExpected, sizeof(sExpected), "%d-%d-%d %d:%d:%d.%d", y, m, d, h, mi, s, us);
    // ASSERT stops at the first mismatch instead of logging up to 20000 failures.
    ASSERT_EQ(sExpected, parse(sText, sFormat)) << sText;
  }
}

TEST_F(DateText, CheckedConstructorAndSetters) {
  mtdPackedDate d;
  // Month 13 fails with SQLSTATE 22008, and the message names the field.
  EXPECT_EQ(-1, ulnConvMtdMakeDate(&mFn, 4, 2, &d, 2024, 13, 1, 0, 0, 0, 0));
  ulntest::Diag sDiag = ulntest::diagOf(SQL_HANDLE_STMT, mStmt);
  EXPECT_EQ("22008", sDiag.mState);
  EXPECT_EQ("Datetime field overflow. Month.", sDiag.mMessage);
  // 1000000 µs is one past the largest microsecond, so the call is refused.
  EXPECT_EQ(-1, ulnConvMtdMakeDate(&mFn, 4, 2, &d, 2024, 1, 1, 0, 0, 0, 1000000));
  EXPECT_EQ(1u, ulncMtdmonth(&d));  // the fields before stay
  // Each field is checked only against its own range, so February 31 is accepted here, while the
  // parser rejects days past the month's end.
  EXPECT_EQ(0, ulnConvMtdMakeDate(&mFn, 4, 2, &d, 2023, 2, 31, 0, 0, 0, 0));
  d.monDayHour |= 0xC000;
  EXPECT_EQ(0, ulnMtdsetMonth(&d, 7));
  EXPECT_EQ(0xC000, d.monDayHour & 0xC000);  // the unused bits stay
  // Month 0, hour 24 and second 60 are refused, and the month set before (7) is left as it was.
  EXPECT_EQ(-1, ulnMtdsetMonth(&d, 0));
  EXPECT_EQ(-1, ulnMtdsetHour(&d, 24));
  EXPECT_EQ(-1, ulnMtdsetSecond(&d, 60));
  EXPECT_EQ(7u, ulncMtdmonth(&d));
  // The match ignores case and returns 0; lengths that differ give -1 at once.
  EXPECT_EQ(0, strCaselessMatch("aBc", 3, "AbC", 3));
  EXPECT_EQ(-1, strCaselessMatch("ab", 2, "abc", 3));
  // Two empty strings match.
  EXPECT_EQ(0, strCaselessMatch("", 0, "", 0));
  // '1' and 'Q' differ in every case form, so they do not match.
  EXPECT_EQ(-1, strCaselessMatch("1", 1, "Q", 1));
}

}  // namespace
