// The date engine: see ulnConvDate.h.
#include "ulnConvDate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "aciErrorMgr.h"
#include "acpChar.h"
#include "mtcddl.h"
#include "ulnError.h"

namespace {

// Extended error codes: the first goes with the name of the failing field in ulnConvMtdMakeDate,
// the second with the value and the format in ulnConvCharToMtdDate.
constexpr acp_uint32_t kErrDatetimeOverflow = 0x5100f008;
constexpr acp_uint32_t kErrInvalidDateString = 0x51097064;

// Days before a month (common, leap); entry 13 is the year length.
constexpr acp_uint16_t sDays[2][14] = {{0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                       {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
// Last day of each month, indexed by month 1..12 with entry 0 unused; the parser's final check is
// its only reader and lifts February to 29 in a leap year.
constexpr acp_uint8_t sLastDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Weekday names in three letter cases, indexed by dayOfWeek's result (0 Sunday .. 6 Saturday); the
// printer picks the table that matches the case of the element it scanned (DAY, Day, day).
const char* const gDAYName[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
const char* const gDayName[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const gdayName[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
// Three-letter weekday names with the same indexing and case variants as the full names above.
const char* const gDYName[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const gDyName[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const gdyName[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
// Month abbreviations indexed by month - 1; the printer reaches them through the clamped month
// index, and the parser's MON element matches the upper-case table caselessly.
const char* const gMONName[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const gMonName[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const gmonName[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
// Full month names, indexed by month - 1, used only by the printer; the parser keeps its own table
// ordered for matching.
const char* const gMONTHName[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                  "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const gMonthName[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const gmonthName[] = {"january", "february", "march",     "april",   "may",      "june",
                                  "july",    "august",   "september", "october", "november", "december"};
// Roman month numerals for the printer's RM elements; the parser decodes numerals by hand and does
// not read these tables.
const char* const gRMMonth[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
const char* const grmMonth[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "xi", "xii"};

// Day of the year: the day plus the days before its month, taken from the leap or common row. A
// month outside 0..13 is read as 0 so the index stays inside the table. Example: (2024, 3, 1)
// gives 1 + 60 = 61; (2023, 3, 1) gives 1 + 59 = 60.
acp_sint32_t sDayOfYear(acp_sint32_t aYear, acp_sint32_t aMonth, acp_sint32_t aDay) {
  const acp_sint32_t sMonth = aMonth >= 0 && aMonth <= 13 ? aMonth : 0;
  return aDay + sDays[ulnConvIsLeapYear(aYear) ? 1 : 0][sMonth];
}

// Rounds a quotient up after it has been computed in double, so that 2024 / 100.0 = 20.24 becomes
// 21 and 4 / 3.0 becomes 2; a negative fraction rounds toward zero, because ceil(-0.5) is 0.
acp_sint32_t sCeilDiv(acp_double_t aValue) { return static_cast<acp_sint32_t>(std::ceil(aValue)); }

// The printer's output cursor: numbers and names keep a byte for their
// terminator, separators and meridians use the room to its end.
struct sOut {
  // Next byte to write in the caller's buffer; after the loop the printer writes the final NUL
  // here.
  acp_uint8_t* mAt;
  // Bytes still free. The printer starts it one below the buffer size, so a byte always stays
  // behind the room for the closing NUL.
  acp_sint32_t mRoom;
  // snprintf is given the whole room, its NUL included; when the text is cut, n reaches mRoom or
  // more and only mRoom - 1 characters landed, so the cursor moves by that many. Example: mRoom 3
  // and "%04ld" of 7 give n = 4, write "00" plus NUL and advance 2. A negative result advances
  // nothing.
  void formatted(const char* aFormat, long aValue) {
    if (mRoom <= 0) return;
    const int n = snprintf(reinterpret_cast<char*>(mAt), static_cast<size_t>(mRoom), aFormat, aValue);
    const acp_sint32_t sWritten = n < 0 ? 0 : (n < mRoom ? n : mRoom - 1);
    mAt += sWritten;
    mRoom -= sWritten;
  }
  // Two-value form of formatted, used by Y,YYY and SSSSSSSS; it cuts and advances the cursor by
  // the same rule.
  void formatted2(const char* aFormat, long aFirst, long aSecond) {
    if (mRoom <= 0) return;
    const int n = snprintf(reinterpret_cast<char*>(mAt), static_cast<size_t>(mRoom), aFormat, aFirst, aSecond);
    const acp_sint32_t sWritten = n < 0 ? 0 : (n < mRoom ? n : mRoom - 1);
    mAt += sWritten;
    mRoom -= sWritten;
  }
  // Copies at most mRoom - 1 bytes and terminates them; the early return means mRoom is at least
  // 1, so the NUL lands inside the room. Example: mRoom 4 and "MONDAY" write "MON", leaving mRoom
  // 1.
  void name(const char* aText, acp_sint32_t aLength) {
    if (mRoom <= 0) return;
    const acp_sint32_t sWritten = aLength < mRoom ? aLength : mRoom - 1;
    memcpy(mAt, aText, static_cast<size_t>(sWritten));
    mAt[sWritten] = '\0';
    mAt += sWritten;
    mRoom -= sWritten;
  }
  // Length taken with strlen, so a name must be NUL-terminated.
  void name(const char* aText) { name(aText, static_cast<acp_sint32_t>(strlen(aText))); }
  // Copies up to the whole room without a terminator, so meridians and separators can use the last
  // free byte; the NUL written after the loop goes into the byte held back at construction.
  void raw(const char* aText, acp_sint32_t aLength) {
    const acp_sint32_t sWritten = aLength < mRoom ? aLength : mRoom;
    if (sWritten <= 0) return;
    memcpy(mAt, aText, static_cast<size_t>(sWritten));
    mAt += sWritten;
    mRoom -= sWritten;
  }
};

}  // namespace

// Gregorian rule with one more exception: 2000 is leap and 1900 is not, and 4000 is not. Because %
// truncates, -4 % 4 is 0, so the rule applies unchanged to negative years.
bool ulnConvIsLeapYear(acp_sint32_t aYear) {
  return (aYear % 4 == 0 && aYear % 100 != 0) || (aYear % 400 == 0 && aYear % 4000 != 0);
}

// The year is stored signed but returned as 16-bit unsigned; callers cast it back through
// acp_sint16_t to recover negative years, as the printer and the parser do.
acp_uint16_t ulncMtdyear(const mtdPackedDate* aDate) { return static_cast<acp_uint16_t>(aDate->year); }
// Month, day and hour share one packed word and minute, second and microsecond share the other;
// each getter masks its field and shifts it down with the constants from mtcdDateValue.h.
acp_uint32_t ulncMtdmonth(const mtdPackedDate* aDate) { return (aDate->monDayHour & MTD_DATE_MON_MASK) >> MTD_DATE_MON_SHIFT; }
acp_uint32_t ulncMtdday(const mtdPackedDate* aDate) { return (aDate->monDayHour & MTD_DATE_DAY_MASK) >> MTD_DATE_DAY_SHIFT; }
acp_uint32_t ulncMtdhour(const mtdPackedDate* aDate) { return aDate->monDayHour & MTD_DATE_HOUR_MASK; }
acp_uint32_t ulncMtdminute(const mtdPackedDate* aDate) { return (aDate->minSecMic & MTD_DATE_MIN_MASK) >> MTD_DATE_MIN_SHIFT; }
acp_uint32_t ulncMtdsecond(const mtdPackedDate* aDate) { return (aDate->minSecMic & MTD_DATE_SEC_MASK) >> MTD_DATE_SEC_SHIFT; }
acp_uint32_t ulncMtdmicroSecond(const mtdPackedDate* aDate) { return aDate->minSecMic & MTD_DATE_MSEC_MASK; }

// Any signed 16-bit year is accepted, so this setter always returns 0.
acp_sint32_t ulnMtdsetYear(mtdPackedDate* aDate, acp_sint16_t aYear) {
  aDate->year = aYear;
  return 0;
}
// The range check comes first; the field's old bits are then cleared and the new value is shifted
// in, and the cast narrows the int result of the OR back to the 16-bit word.
acp_sint32_t ulnMtdsetMonth(mtdPackedDate* aDate, acp_uint8_t aMonth) {
  if (aMonth < 1 || aMonth > 12) return -1;
  aDate->monDayHour = static_cast<acp_uint16_t>((aDate->monDayHour & ~MTD_DATE_MON_MASK) | aMonth << MTD_DATE_MON_SHIFT);
  return 0;
}
acp_sint32_t ulnMtdsetDay(mtdPackedDate* aDate, acp_uint8_t aDay) {
  if (aDay < 1 || aDay > 31) return -1;
  aDate->monDayHour = static_cast<acp_uint16_t>((aDate->monDayHour & ~MTD_DATE_DAY_MASK) | aDay << MTD_DATE_DAY_SHIFT);
  return 0;
}
// The hour sits in the low bits of monDayHour, so it is ORed in without a shift.
acp_sint32_t ulnMtdsetHour(mtdPackedDate* aDate, acp_uint8_t aHour) {
  if (aHour > 23) return -1;
  aDate->monDayHour = static_cast<acp_uint16_t>((aDate->monDayHour & ~MTD_DATE_HOUR_MASK) | aHour);
  return 0;
}
// The value is widened to 32 bits before the shift so that it lands in minSecMic's minute field.
acp_sint32_t ulnMtdsetMinute(mtdPackedDate* aDate, acp_uint8_t aMinute) {
  if (aMinute > 59) return -1;
  aDate->minSecMic = (aDate->minSecMic & ~MTD_DATE_MIN_MASK) | static_cast<acp_uint32_t>(aMinute) << MTD_DATE_MIN_SHIFT;
  return 0;
}
acp_sint32_t ulnMtdsetSecond(mtdPackedDate* aDate, acp_uint8_t aSecond) {
  if (aSecond > 59) return -1;
  aDate->minSecMic = (aDate->minSecMic & ~MTD_DATE_SEC_MASK) | static_cast<acp_uint32_t>(aSecond) << MTD_DATE_SEC_SHIFT;
  return 0;
}
// The bound of 999999 keeps the value inside the microsecond field, which takes the low bits
// without a shift.
acp_sint32_t ulnMtdsetMicroSecond(mtdPackedDate* aDate, acp_uint32_t aMicroSecond) {
  if (aMicroSecond > 999999) return -1;
  aDate->minSecMic = (aDate->minSecMic & ~MTD_DATE_MSEC_MASK) | aMicroSecond;
  return 0;
}

// Both packed words are zeroed before the setters run, so no bits of the earlier content survive.
// Fields are checked in the order month, day, hour, minute, second, microsecond, and the first
// failure stops the chain. Example: month 13 names "Month" and leaves day, hour and the rest at 0.
acp_sint32_t ulnConvMtdMakeDate(ulnFnContext* aFnContext, acp_uint16_t aColumnNumber, acp_uint16_t aRowNumber,
                                mtdPackedDate* aDate, acp_sint16_t aYear, acp_uint8_t aMonth, acp_uint8_t aDay,
                                acp_uint8_t aHour, acp_uint8_t aMinute, acp_uint8_t aSecond,
                                acp_uint32_t aMicroSecond) {
  aDate->year = aYear;
  aDate->monDayHour = 0;
  aDate->minSecMic = 0;
  const char* sField = nullptr;
  if (ulnMtdsetMonth(aDate, aMonth) != 0) {
    sField = "Month";
  } else if (ulnMtdsetDay(aDate, aDay) != 0) {
    sField = "Day";
  } else if (ulnMtdsetHour(aDate, aHour) != 0) {
    sField = "Hour";
  } else if (ulnMtdsetMinute(aDate, aMinute) != 0) {
    sField = "Minute";
  } else if (ulnMtdsetSecond(aDate, aSecond) != 0) {
    sField = "Second";
  } else if (ulnMtdsetMicroSecond(aDate, aMicroSecond) != 0) {
    sField = "microsecond";
  }
  // No field was named, so every setter succeeded.
  if (sField == nullptr) {
    return 0;
  }
  (void)ulnErrorExtended(aFnContext, aRowNumber, aColumnNumber, kErrDatetimeOverflow, sField);
  return -1;
}

// b counts days from a fixed origin: 365 per year, plus leap days by the same rules as
// ulnConvIsLeapYear, 4000 included, plus the day of the year. A leap year's own February 29 is
// counted both by y/4 and by the leap row, hence 367 rather than 366. Example: 2024-01-01 gives b
// = 739252 and c = 738885 = 7 * 105555, so the result is (0 + 8) % 7 = 1, a Monday.
acp_sint32_t dayOfWeek(acp_sint32_t aYear, acp_sint32_t aMonth, acp_sint32_t aDay) {
  const acp_sint64_t y = aYear;
  acp_sint64_t b = 365 * y + y / 4 - y / 100 + y / 400 - y / 4000;
  // An out-of-range month is read as table entry 0, the same guard sDayOfYear uses.
  b += aDay + sDays[ulnConvIsLeapYear(aYear) ? 1 : 0][aMonth >= 0 && aMonth <= 13 ? aMonth : 0];
  const acp_sint64_t c = (y > 0 && !ulnConvIsLeapYear(aYear)) ? b - 366 : b - 367;
  // c % 7 lies in -6..6 because % truncates toward zero; adding 8 makes the sum 2..14 before the
  // final % 7, which also shifts the origin by one day.
  return static_cast<acp_sint32_t>(((c % 7) + 8) % 7);
}

// Dec 29..31 belong to week 1 of the next year when Dec 31 is a Monday..Wednesday. For example,
// Dec 30 qualifies only when Dec 31 is a Tuesday or Wednesday, that is, when Dec 29 or Dec 30 is
// the Monday.
acp_sint32_t weekOfYearForStandard(acp_sint32_t aYear, acp_sint32_t aMonth, acp_sint32_t aDay) {
  if (aMonth == 12 && aDay >= 29) {
    const acp_sint32_t sLast = dayOfWeek(aYear, 12, 31);
    if ((aDay == 29 && sLast == 3) || (aDay == 30 && (sLast == 2 || sLast == 3)) ||
        (aDay == 31 && sLast >= 1 && sLast <= 3)) {
      return 1;
    }
  }
  acp_sint32_t sYear = aYear;
  acp_sint32_t sDayOfYear = 0;
  const acp_sint32_t sJan1 = dayOfWeek(aYear, 1, 1);
  // Jan 1..3 belong to the previous year's last week when they come before the first Monday and
  // Jan 1 is a Friday, Saturday or Sunday; such a day is then counted as that year's Dec 31, the
  // year's length in days.
  if (aMonth == 1 && ((aDay == 1 && (sJan1 == 5 || sJan1 == 6 || sJan1 == 0)) ||
                      (aDay == 2 && (sJan1 == 5 || sJan1 == 6)) || (aDay == 3 && sJan1 == 5))) {
    sYear = aYear - 1;
    sDayOfYear = ulnConvIsLeapYear(sYear) ? 366 : 365;
  } else {
    sDayOfYear = ::sDayOfYear(aYear, aMonth, aDay);
  }
  // f is the day of the year of the first Sunday, and w counts the Sundays before the day; when
  // Jan 1 is a Monday..Thursday the partial first week is week 1, so one is added. Example: in
  // 2024 j = 1 and f = 7; Jan 7 gives w = 0 and week 1, Jan 8 gives w = 1 and week 2.
  const acp_sint32_t j = dayOfWeek(sYear, 1, 1);
  const acp_sint32_t f = j != 0 ? 8 - j : 1;
  const acp_sint32_t w = (sDayOfYear - f + 6) / 7;
  return j >= 1 && j <= 4 ? w + 1 : w;
}

// Each byte gets 32 added when its partner is lower case, so 'A' against 'a' gives 65 + 32 and 97
// + 0, both 97, and 'a' against 'a' gives 129 on both sides; bytes that face no lower-case letter
// are compared as they are.
acp_sint32_t strCaselessMatch(const void* aText, acp_uint32_t aTextLength, const void* aName,
                              acp_uint32_t aNameLength) {
  if (aTextLength != aNameLength) {
    return -1;
  }
  const acp_uint8_t* a = static_cast<const acp_uint8_t*>(aText);
  const acp_uint8_t* b = static_cast<const acp_uint8_t*>(aName);
  for (acp_uint32_t i = 0; i < aTextLength; i++) {
    // 32 is added to each byte whose partner is a lower-case letter.
    const acp_uint32_t x = a[i] + (acpCharIsLower(static_cast<acp_char_t>(b[i])) == ACP_TRUE ? 32u : 0u);
    const acp_uint32_t y = b[i] + (acpCharIsLower(static_cast<acp_char_t>(a[i])) == ACP_TRUE ? 32u : 0u);
    if (x != y) {
      return -1;
    }
  }
  return 0;
}

// All seven fields are read once, with the year cast back to signed. A scanner built over the
// format returns one token per element, each token appends its text through the cursor o, and the
// scanner is destroyed on both exits that follow its creation.
acp_sint32_t ulnConvMtdDateToChar(const mtdPackedDate* aDate, acp_uint8_t* aOutBuffer, acp_sint32_t* aOutLength,
                                  acp_sint32_t aOutBufferSize, const acp_uint8_t* aFormat,
                                  acp_sint32_t aFormatLength) {
  const acp_sint32_t sYear = static_cast<acp_sint16_t>(ulncMtdyear(aDate));
  const acp_sint32_t sMonth = static_cast<acp_sint32_t>(ulncMtdmonth(aDate));
  const acp_sint32_t sDay = static_cast<acp_sint32_t>(ulncMtdday(aDate));
  const acp_sint32_t sHour = static_cast<acp_sint32_t>(ulncMtdhour(aDate));
  const acp_sint32_t sMinute = static_cast<acp_sint32_t>(ulncMtdminute(aDate));
  const acp_sint32_t sSecond = static_cast<acp_sint32_t>(ulncMtdsecond(aDate));
  const acp_sint32_t sMicro = static_cast<acp_sint32_t>(ulncMtdmicroSecond(aDate));
  // A month outside 1..12 uses index 0, so the name and numeral tables are never read out of
  // bounds.
  const acp_sint32_t sMonthIndex = sMonth >= 1 && sMonth <= 12 ? sMonth - 1 : 0;

  mtddlscan_t sScanner = nullptr;
  // If the scanner cannot be created, nothing is written and *aOutLength keeps its old value.
  if (mtddllex_init(&sScanner) != 0) {
    (void)aciSetErrorCode(ULN_DATE_FORMAT_INVALID_ELEMENT);
    return -1;
  }
  (void)mtddl_scan_bytes(reinterpret_cast<const char*>(aFormat), aFormatLength, sScanner);
  // One byte is held back from the room for the NUL written after the loop; this relies on
  // aOutBufferSize being at least 1.
  sOut o{aOutBuffer, aOutBufferSize - 1};
  // Once an FM element is read, fill mode stays on for every later element of the same format.
  bool sFill = false;
  // A zero-padded number of aWidth digits, plain in fill mode.
  auto number = [&](long aValue, int aWidth) {
    char sFormat[8];
    // "%%" gives a literal percent, so width 4 builds "%04ld" and 7 prints as "0007"; in fill mode
    // the format is "%ld" and 7 prints as "7".
    snprintf(sFormat, sizeof(sFormat), sFill ? "%%ld" : "%%0%dld", aWidth);
    o.formatted(sFormat, aValue);
  };
  acp_sint32_t sCode;
  while ((sCode = mtddllex(sScanner)) != MTDDL_END) {
    // Every meridian token prints the value's own meridian and only its letter case follows the
    // token, so hour 15 under "AM" prints "PM".
    const bool sAm = sHour < 12;
    switch (sCode) {
      case MTDDL_AM_UPPER: case MTDDL_PM_UPPER: o.raw(sAm ? "AM" : "PM", 2); break;
      case MTDDL_AM_INITCAP: case MTDDL_PM_INITCAP: o.raw(sAm ? "Am" : "Pm", 2); break;
      case MTDDL_AM_LOWER: case MTDDL_PM_LOWER: o.raw(sAm ? "am" : "pm", 2); break;
      // Century as the year over 100, rounded up: 2000 prints 20 and 2001 prints 21.
      case MTDDL_CC: number(sCeilDiv(sYear / 100.0), 2); break;
      case MTDDL_DAY_UPPER: o.name(gDAYName[dayOfWeek(sYear, sMonth, sDay)]); break;
      case MTDDL_DAY_INITCAP: o.name(gDayName[dayOfWeek(sYear, sMonth, sDay)]); break;
      case MTDDL_DAY_LOWER: o.name(gdayName[dayOfWeek(sYear, sMonth, sDay)]); break;
      case MTDDL_DDD: number(sDayOfYear(sYear, sMonth, sDay), 3); break;
      case MTDDL_DD: number(sDay, 2); break;
      case MTDDL_DY_UPPER: o.name(gDYName[dayOfWeek(sYear, sMonth, sDay)]); break;
      case MTDDL_DY_INITCAP: o.name(gDyName[dayOfWeek(sYear, sMonth, sDay)]); break;
      case MTDDL_DY_LOWER: o.name(gdyName[dayOfWeek(sYear, sMonth, sDay)]); break;
      // D is 1 (Sunday) .. 7, printed without padding even when fill mode is off.
      case MTDDL_D: o.formatted("%ld", dayOfWeek(sYear, sMonth, sDay) + 1); break;
      case MTDDL_FF: case MTDDL_FF6: number(sMicro, 6); break;
      // FF1..FF5 keep the leading digits of the microseconds, cut and not rounded: 123456 under
      // FF3 prints "123".
      case MTDDL_FF1: number(sMicro / 100000, 1); break;
      case MTDDL_FF2: number(sMicro / 10000, 2); break;
      case MTDDL_FF3: number(sMicro / 1000, 3); break;
      case MTDDL_FF4: number(sMicro / 100, 4); break;
      case MTDDL_FF5: number(sMicro / 10, 5); break;
      case MTDDL_FM: sFill = true; break;
      case MTDDL_HH: case MTDDL_HH24: number(sHour, 2); break;
      // 0 and 12 both print 12 and other hours print modulo 12, so 13 prints "01".
      case MTDDL_HH12: number(sHour == 0 || sHour == 12 ? 12 : sHour % 12, 2); break;
      case MTDDL_IW: number(weekOfYearForStandard(sYear, sMonth, sDay), 2); break;
      case MTDDL_MI: number(sMinute, 2); break;
      case MTDDL_MM: number(sMonth, 2); break;
      case MTDDL_MON_UPPER: o.name(gMONName[sMonthIndex]); break;
      case MTDDL_MON_INITCAP: o.name(gMonName[sMonthIndex]); break;
      case MTDDL_MON_LOWER: o.name(gmonName[sMonthIndex]); break;
      case MTDDL_MONTH_UPPER: o.name(gMONTHName[sMonthIndex]); break;
      case MTDDL_MONTH_INITCAP: o.name(gMonthName[sMonthIndex]); break;
      case MTDDL_MONTH_LOWER: o.name(gmonthName[sMonthIndex]); break;
      // Quarter as month / 3 rounded up: April gives 2 and December gives 4.
      case MTDDL_Q: o.formatted("%ld", sCeilDiv(sMonth / 3.0)); break;
      case MTDDL_RM_UPPER: o.name(gRMMonth[sMonthIndex]); break;
      case MTDDL_RM_LOWER: o.name(grmMonth[sMonthIndex]); break;
      // Years are reduced by remainder, which keeps the sign of a negative year: 2024 prints
      // "2024" under YYYY and "24" under YY.
      case MTDDL_RRRR: case MTDDL_YYYY: number(sYear % 10000, 4); break;
      case MTDDL_RR: case MTDDL_YY: number(sYear % 100, 2); break;
      case MTDDL_YYY: number(sYear % 1000, 3); break;
      case MTDDL_Y: number(sYear % 10, 1); break;
      // Thousands, a comma, then three digits: 2024 prints "2,024". In fill mode a year within
      // -999..999 drops the comma part, so 24 prints "24".
      case MTDDL_Y_YYY:
        if (sFill && sYear >= -999 && sYear <= 999) {
          o.formatted("%ld", sYear % 1000);
        } else {
          o.formatted2(sFill ? "%ld,%03ld" : "%01ld,%03ld", sYear / 1000, sYear % 1000);
        }
        break;
      // Two-digit seconds followed by six-digit microseconds: 5 s and 123 us print "05000123"; in
      // fill mode zero seconds print the microseconds alone, unpadded.
      case MTDDL_SSSSSSSS:
        if (!sFill) {
          o.formatted2("%02ld%06ld", sSecond, sMicro);
        } else if (sSecond == 0) {
          o.formatted("%ld", sMicro);
        } else {
          o.formatted2("%ld%06ld", sSecond, sMicro);
        }
        break;
      case MTDDL_SSSSSS: number(sMicro, 6); break;
      // Seconds since midnight: 01:00:05 gives 3605, printed "03605".
      case MTDDL_SSSSS: number(sHour * 3600 + sMinute * 60 + sSecond, 5); break;
      case MTDDL_SS: number(sSecond, 2); break;
      // WW rounds up (weekday of Jan 1 + day of the year) / 7; WW2 counts 7-day weeks from Jan 1,
      // so days 1..7 give 1 and day 8 gives 2. Example: 2024-01-07 under WW gives ceil(8 / 7.0) =
      // 2.
      case MTDDL_WW: number(sCeilDiv((dayOfWeek(sYear, 1, 1) + sDayOfYear(sYear, sMonth, sDay)) / 7.0), 2); break;
      case MTDDL_WW2: number((sDayOfYear(sYear, sMonth, sDay) + 6) / 7, 2); break;
      // Week of the month, from the weekday of the 1st plus the day, divided by 7 and rounded up.
      case MTDDL_W: o.formatted("%ld", sCeilDiv((dayOfWeek(sYear, sMonth, 1) + sDay) / 7.0)); break;
      case MTDDL_QUOTED:
        // The token's first and last bytes are the quotes and are skipped; the inner text goes
        // through name and is cut like any name.
        o.name(mtddlget_text(sScanner) + 1, mtddlget_leng(sScanner) - 2);
        break;
      // Separators are copied as scanned and may fill the room up to its last byte.
      case MTDDL_SEPARATORS: o.raw(mtddlget_text(sScanner), mtddlget_leng(sScanner)); break;
      // Any other token ends the call with -1; bytes already printed stay in the buffer and
      // *aOutLength is not set.
      default:
        (void)mtddllex_destroy(sScanner);
        (void)aciSetErrorCode(ULN_DATE_FORMAT_INVALID_ELEMENT);
        return -1;
    }
  }
  *o.mAt = '\0';
  *aOutLength = static_cast<acp_sint32_t>(o.mAt - aOutBuffer);
  (void)mtddllex_destroy(sScanner);
  return 0;
}

namespace {

// Only space and tab count as blanks, both for trimming and for skipping between elements.
bool sBlank(acp_uint8_t c) { return c == ' ' || c == '\t'; }
bool sDigit(acp_uint8_t c) { return c >= '0' && c <= '9'; }
// Upper-cases ASCII letters only; other bytes are returned unchanged.
acp_uint8_t sUpper(acp_uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<acp_uint8_t>(c - 32) : c; }

struct sParser {
  // Read cursor in the value.
  const acp_uint8_t* mValue;
  // Bytes left to read; trailing blanks were trimmed by the caller, so a value is fully read only
  // when this reaches 0.
  acp_sint32_t mValueLeft;
  // Up to aMax digits (at least one): the count read, 0 on failure.
  acp_sint32_t digits(acp_sint32_t aMax, acp_sint64_t* aOut) {
    acp_sint64_t v = 0;
    acp_sint32_t n = 0;
    // Stops at aMax digits, at the end of the value or at a non-digit, leaving the cursor on the
    // first unread byte. Example: "0312" with aMax 2 yields 3 and leaves "12".
    while (n < aMax && mValueLeft > 0 && sDigit(*mValue)) {
      v = v * 10 + (*mValue - '0');
      mValue++;
      mValueLeft--;
      n++;
    }
    *aOut = v;
    return n;
  }
  // The name is matched caselessly at the cursor and consumed only on a match; a value shorter
  // than the name fails without reading.
  bool name(const char* aName) {
    const acp_sint32_t n = static_cast<acp_sint32_t>(strlen(aName));
    if (n > mValueLeft || strCaselessMatch(mValue, static_cast<acp_uint32_t>(n), aName, static_cast<acp_uint32_t>(n)) != 0) {
      return false;
    }
    mValue += n;
    mValueLeft -= n;
    return true;
  }
};

}  // namespace

// Trailing blanks are cut from both texts, and blanks are skipped on both sides before each
// element. Elements set their fields one by one; meridians are applied after the loop, and the
// date is checked as a whole only at the end.
acp_sint32_t ulnConvCharToMtdDate(ulnFnContext* aFnContext, acp_uint16_t aColumnNumber, acp_uint16_t aRowNumber,
                                  mtdPackedDate* aDate, const acp_uint8_t* aValue, acp_sint32_t aValueLength,
                                  const acp_uint8_t* aFormat, acp_sint32_t aFormatLength) {
  acp_sint32_t sValueLength = aValueLength;
  acp_sint32_t sFormatLength = aFormatLength;
  while (sValueLength > 0 && sBlank(aValue[sValueLength - 1])) sValueLength--;
  while (sFormatLength > 0 && sBlank(aFormat[sFormatLength - 1])) sFormatLength--;
  sParser p{aValue, sValueLength};
  const acp_uint8_t* f = aFormat;
  acp_sint32_t sFormatLeft = sFormatLength;
  bool sHourMarked = false;  // "HH" or "HH24" read
  acp_sint32_t sMeridian = 0;  // 1 AM, 2 PM
  bool sOk = true;
  // Tests the format cursor for an element caselessly without consuming it.
  auto sMatches = [&](const char* aElement) {
    const acp_sint32_t n = static_cast<acp_sint32_t>(strlen(aElement));
    return sFormatLeft >= n && strCaselessMatch(f, static_cast<acp_uint32_t>(n), aElement, static_cast<acp_uint32_t>(n)) == 0;
  };
  auto sConsume = [&](acp_sint32_t n) {
    f += n;
    sFormatLeft -= n;
  };
  // The loop stops at the first failure or when either side is used up; text left over on either
  // side then fails the final check.
  while (sOk && sFormatLeft > 0 && p.mValueLeft > 0) {
    while (sFormatLeft > 0 && sBlank(*f)) sConsume(1);
    while (p.mValueLeft > 0 && sBlank(*p.mValue)) {
      p.mValue++;
      p.mValueLeft--;
    }
    // Only blanks were left in the format.
    if (sFormatLeft == 0) break;
    acp_sint64_t n = 0;
    // sMatches is a prefix test, so longer elements come first: otherwise SSSSS would match the
    // start of SSSSSSSS, MON the start of MONTH, HH the start of HH24, and SS the start of SSSSS.
    if (sMatches("SSSSSSSS")) {
      sConsume(8);
      // Exactly eight digits are required: the first two are seconds and the last six
      // microseconds, so "05123456" gives 5 s and 123456 us; seconds above 59 fail in the setter.
      sOk = p.mValueLeft >= 8 && p.digits(8, &n) == 8 && ulnMtdsetSecond(aDate, static_cast<acp_uint8_t>(n / 1000000 > 255 ? 255 : n / 1000000)) == 0 &&
            ulnMtdsetMicroSecond(aDate, static_cast<acp_uint32_t>(n % 1000000)) == 0;
    } else if (sMatches("SSSSSS")) {
      sConsume(6);
      // One to six digits are stored as microseconds as they stand, so "5" means 5 us and not
      // 500000.
      sOk = p.digits(6, &n) > 0 && ulnMtdsetMicroSecond(aDate, static_cast<acp_uint32_t>(n)) == 0;
    } else if (sMatches("MONTH")) {
      sConsume(5);
      // Only whole month names are accepted; no name here is a prefix of another, so the first
      // match is the only one possible.
      static const struct {
        const char* mName;
        acp_uint8_t mMonth;
      } sNames[] = {{"SEPTEMBER", 9}, {"FEBRUARY", 2}, {"NOVEMBER", 11}, {"DECEMBER", 12}, {"JANUARY", 1},
                    {"OCTOBER", 10},  {"AUGUST", 8},   {"MARCH", 3},     {"APRIL", 4},     {"JUNE", 6},
                    {"JULY", 7},      {"MAY", 5}};
      sOk = false;
      if (p.mValueLeft >= 3) {
        for (const auto& sName : sNames) {
          if (p.name(sName.mName)) {
            sOk = ulnMtdsetMonth(aDate, sName.mMonth) == 0;
            break;
          }
        }
      }
    } else if (sMatches("SSSSS")) {
      sConsume(5);
      // Seconds since midnight, limited to 86399 and split into hour, minute and second: 3605
      // gives 01:00:05. The bound keeps every part within its setter's range.
      sOk = p.digits(5, &n) > 0 && n <= 86399;
      if (sOk) {
        (void)ulnMtdsetHour(aDate, static_cast<acp_uint8_t>(n / 3600));
        (void)ulnMtdsetMinute(aDate, static_cast<acp_uint8_t>(n % 3600 / 60));
        (void)ulnMtdsetSecond(aDate, static_cast<acp_uint8_t>(n % 60));
      }
    } else if (sMatches("YYYY")) {
      sConsume(4);
      // One to four digits are taken literally: "24" is year 24, not 2024.
      sOk = p.digits(4, &n) > 0 && ulnMtdsetYear(aDate, static_cast<acp_sint16_t>(n)) == 0;
    } else if (sMatches("RRRR")) {
      sConsume(4);
      const acp_sint32_t sRead = p.digits(4, &n);
      sOk = sRead > 0;
      // Fewer than four digits pick a century: 0..49 gives 20xx and 50..99 gives 19xx, so "75"
      // gives 1975; three digits such as 123 stay as read.
      if (sOk && sRead < 4) n = n < 50 ? 2000 + n : n <= 99 ? 1900 + n : n;
      if (sOk) (void)ulnMtdsetYear(aDate, static_cast<acp_sint16_t>(n));
    } else if (sMatches("HH24")) {
      sConsume(4);
      sHourMarked = true;
      // Marks the hour as 24-hour, so a later AM or PM element fails after the loop.
      sOk = p.digits(2, &n) > 0 && ulnMtdsetHour(aDate, static_cast<acp_uint8_t>(n)) == 0;
    } else if (sMatches("HH12")) {
      sConsume(4);
      // The hour 1..12 is stored as read and does not mark the hour, so the meridian step after
      // the loop can still adjust it.
      sOk = p.digits(2, &n) > 0 && n >= 1 && n <= 12 && ulnMtdsetHour(aDate, static_cast<acp_uint8_t>(n)) == 0;
    } else if (sMatches("MON")) {
      sConsume(3);
      sOk = false;
      // Only the three-letter abbreviations match, caselessly; under MON a full name leaves its
      // remaining letters for the next format element.
      for (acp_uint8_t m = 0; m < 12 && p.mValueLeft >= 3; m++) {
        if (p.name(gMONName[m])) {
          sOk = ulnMtdsetMonth(aDate, static_cast<acp_uint8_t>(m + 1)) == 0;
          break;
        }
      }
    } else if (sMatches("FF3")) {
      sConsume(3);
      // Exactly three digits, taken as milliseconds: "045" stores 45000 us.
      sOk = p.mValueLeft >= 3 && p.digits(3, &n) == 3 && ulnMtdsetMicroSecond(aDate, static_cast<acp_uint32_t>(n * 1000)) == 0;
    } else if (sMatches("RR")) {
      sConsume(2);
      // One or two digits: 0..49 give 20xx and 50..99 give 19xx, so "7" gives 2007 and "99" gives
      // 1999.
      sOk = p.digits(2, &n) > 0 && ulnMtdsetYear(aDate, static_cast<acp_sint16_t>(n < 50 ? 2000 + n : 1900 + n)) == 0;
    } else if (sMatches("YY")) {
      sConsume(2);
      // One or two digits, always placed in the 2000s: "99" gives 2099.
      sOk = p.digits(2, &n) > 0 && ulnMtdsetYear(aDate, static_cast<acp_sint16_t>(2000 + n)) == 0;
    } else if (sMatches("MM")) {
      sConsume(2);
      sOk = p.digits(2, &n) > 0 && ulnMtdsetMonth(aDate, static_cast<acp_uint8_t>(n)) == 0;
    } else if (sMatches("RM")) {
      sConsume(2);
      acp_sint32_t sSum = 0, sI = 0, sV = 0, sX = 0, sRead = 0;
      bool sAfterI = false, sSubtracted = false;
      sOk = true;
      while (sOk && p.mValueLeft > 0) {
        const acp_uint8_t c = sUpper(*p.mValue);
        // The first byte that is not a numeral ends the scan and is left for the next element.
        if (c != 'I' && c != 'V' && c != 'X') break;
        if (sSubtracted) {
          sOk = false;
          break;
        }
        if (c == 'I') {
          if (++sI > 3) sOk = false;
          sSum += 1;
        } else if (c == 'V') {
          if (++sV > 1 || sI >= 2) sOk = false;
          sSum += sAfterI ? 3 : 5;
          sSubtracted = sAfterI;
        } else {
          if (++sX > 1 || sI >= 2) sOk = false;
          sSum += sAfterI ? 8 : 10;
          sSubtracted = sAfterI;
        }
        sAfterI = c == 'I';
        p.mValue++;
        p.mValueLeft--;
        sRead++;
      }
      // At least one numeral must be read and the sum must be a month; "XV" sums to 15 and fails.
      sOk = sOk && sRead > 0 && sSum >= 1 && sSum <= 12 && ulnMtdsetMonth(aDate, static_cast<acp_uint8_t>(sSum)) == 0;
    } else if (sMatches("DD")) {
      sConsume(2);
      sOk = p.digits(2, &n) > 0 && ulnMtdsetDay(aDate, static_cast<acp_uint8_t>(n)) == 0;
    } else if (sMatches("HH")) {
      sConsume(2);
      sHourMarked = true;
      sOk = p.digits(2, &n) > 0 && ulnMtdsetHour(aDate, static_cast<acp_uint8_t>(n)) == 0;
    } else if (sMatches("MI")) {
      sConsume(2);
      sOk = p.digits(2, &n) > 0 && ulnMtdsetMinute(aDate, static_cast<acp_uint8_t>(n)) == 0;
    } else if (sMatches("SS")) {
      sConsume(2);
      sOk = p.digits(2, &n) > 0 && ulnMtdsetSecond(aDate, static_cast<acp_uint8_t>(n)) == 0;
    } else if (sMatches("AM") || sMatches("PM")) {
      sConsume(2);
      sOk = p.mValueLeft >= 2;
      if (sOk && p.name("AM")) {
        sMeridian = 1;
      } else if (sOk && p.name("PM")) {
        sMeridian = 2;
      } else {
        sOk = false;
      }
    } else if (*f == '"') {
      sConsume(1);
      while (sOk && sFormatLeft > 0 && *f != '"') {
        if (*f == '\\') {
          if (sFormatLeft == 1) {
            sOk = false;
            break;
          }
          sConsume(1);
        }
        sOk = p.mValueLeft > 0 && sUpper(*f) == sUpper(*p.mValue);
        if (sOk) {
          sConsume(1);
          p.mValue++;
          p.mValueLeft--;
        }
      }
      if (sOk && sFormatLeft > 0) sConsume(1);  // the closing quote
    } else {
      // Any other format byte is a literal matched caselessly against one value byte.
      sOk = p.mValueLeft > 0 && sUpper(*f) == sUpper(*p.mValue);
      if (sOk) {
        sConsume(1);
        p.mValue++;
        p.mValueLeft--;
      }
    }
  }
  // Meridians cannot be combined with HH or HH24. 12 AM becomes hour 0, PM adds 12 to hours other
  // than 12 (3 PM becomes 15), and hours that would pass 23 are left as they are.
  if (sOk && sMeridian != 0) {
    if (sHourMarked) {
      sOk = false;
    } else {
      const acp_uint32_t h = ulncMtdhour(aDate);
      if (sMeridian == 1 && h == 12) {
        (void)ulnMtdsetHour(aDate, 0);
      } else if (sMeridian == 2 && h != 12 && h + 12 < 24) {
        (void)ulnMtdsetHour(aDate, static_cast<acp_uint8_t>(h + 12));
      }
    }
  }
  if (sOk) {
    const acp_uint32_t m = ulncMtdmonth(aDate);
    const acp_uint32_t d = ulncMtdday(aDate);
    const acp_sint32_t y = static_cast<acp_sint16_t>(ulncMtdyear(aDate));
    // February takes 29 in a leap year and the table otherwise; the guard on m keeps the index
    // within the table, and a month above 12 gets 0.
    const acp_uint32_t sLast = m == 2 && ulnConvIsLeapYear(y) ? 29 : m <= 12 ? sLastDays[m] : 0;
    // Both texts must be used up and the day must exist: 2023-02-29 fails with a last day of 28,
    // 2024-02-29 passes, and a month never set stays 0 and fails.
    sOk = sFormatLeft == 0 && p.mValueLeft == 0 && m >= 1 && m <= 12 && d >= 1 && d <= sLast;
  }
  if (sOk) {
    return 0;
  }
  char sShown[32];
  // At most 31 bytes of the untrimmed value are shown, terminated inside the 32-byte buffer; a
  // negative length shows an empty string.
  const acp_sint32_t sShownLength = aValueLength < 31 ? (aValueLength < 0 ? 0 : aValueLength) : 31;
  memcpy(sShown, aValue, static_cast<size_t>(sShownLength));
  sShown[sShownLength] = '\0';
  (void)ulnErrorExtended(aFnContext, aRowNumber, aColumnNumber, kErrInvalidDateString, sShown,
                         reinterpret_cast<const char*>(aFormat));
  return -1;
}
