// DATE to text under a format model, and the name and class tables shared
// with the reading side.
#include <cstdarg>
#include <cstring>
#include <memory>

#include "acpPrintf.h"
#include "aciErrorMgr.h"
#include "mtcCalendar.h"
#include "mtcdDateFormat.h"
#include "mtcdDateFormatPrivate.h"
#include "mtcddl.h"

// Month abbreviations in upper case, indexed by month minus one; the month reader hashes and
// compares the first three upper-cased input letters against these, so each entry must stay three
// upper-case letters.
const acp_char_t* const gMONName[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const acp_char_t* const gMonName[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const acp_char_t* const gmonName[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
// Full upper-case month names; the month reader consumes a whole name only when the input's letter
// run starts with it, otherwise just the three-letter abbreviation.
const acp_char_t* const gMONTHName[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                          "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const acp_char_t* const gMonthName[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
const acp_char_t* const gmonthName[12] = {"january", "february", "march",     "april",   "may",      "june",
                                          "july",    "august",   "september", "october", "november", "december"};
// Day names indexed by the weekDay value to-char takes from mtdDateInterfaceWeekDay; index 0 is
// Sunday, which is why the D element prints weekDay + 1.
const acp_char_t* const gDAYName[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
const acp_char_t* const gDayName[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const acp_char_t* const gdayName[7] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
const acp_char_t* const gDYName[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const acp_char_t* const gDyName[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const acp_char_t* const gdyName[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
// Roman month numerals for the RM elements, indexed like the month tables by month minus one.
const acp_char_t* const gRMMonth[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
const acp_char_t* const grmMonth[12] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "xi", "xii"};

namespace {

// The code ranges placed in class 3 of the class table; the reader treats class 3 bytes as
// separators that a separator run in the format may match.
constexpr bool sIsSeparatorPunctuation(acp_uint32_t c) {
  return c == 33 || (c >= 35 && c <= 37) || (c >= 39 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}

struct ClassTable {
  acp_uint8_t mValue[256];
};

// Builds the 256-entry class table at compile time: 1 digit, 2 ASCII letter, 3 separator
// punctuation, 4 tab, newline, carriage return or space, and 0 for everything else, including
// every byte of 128 and above.
constexpr ClassTable sMakeClasses() {
  ClassTable t{};
  for (acp_uint32_t c = 0; c < 256; c++) {
    acp_uint8_t v = 0;
    if (c >= '0' && c <= '9') {
      v = 1;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      v = 2;
    } else if (sIsSeparatorPunctuation(c)) {
      v = 3;
    } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      v = 4;
    }
    t.mValue[c] = v;
  }
  return t;
}

// Being constexpr, gInputST below is filled by constant initialisation, before any dynamic static
// initialiser could read it.
constexpr ClassTable sClasses = sMakeClasses();

// The output of to-char: room shrinks by what is written; formatted output
// is cut to room - 1 characters, copied output to the room.
class Output {
 public:
  // One byte is kept back for the terminator finish() writes, so aSize must be at least 1, which
  // mtdDateInterfaceToChar checks first. Example: aSize 10 gives room 9, so at most 9 characters
  // plus the zero.
  Output(acp_uint8_t* aText, acp_uint32_t aSize) : mText(aText), mRoom(aSize - 1) {}

  void print(const acp_char_t* aFormat, ...) __attribute__((format(printf, 2, 3))) {
    if (mRoom == 0) {
      return;
    }
    acp_char_t buffer[64];
    va_list args;
    va_start(args, aFormat);
    const int n = vsnprintf(buffer, sizeof(buffer), aFormat, args);
    va_end(args);
    // A negative return is an encoding error and zero means nothing to write; both leave the
    // output untouched.
    if (n <= 0) {
      return;
    }
    // Example: with room 3, printing 2024 writes 2 characters and leaves room 1; any later print
    // then computes a length of 0 and writes nothing.
    const acp_uint32_t length = static_cast<acp_uint32_t>(n) < mRoom - 1 ? static_cast<acp_uint32_t>(n) : mRoom - 1;
    write(buffer, length);
  }

  // Copies may use the whole room, unlike print: with room 2, copying AM writes both bytes and
  // leaves room 0.
  void copy(const void* aBytes, acp_uint32_t aLength) { write(aBytes, aLength < mRoom ? aLength : mRoom); }

  // mPosition never passes aSize - 1 because room started there, so the terminator always fits;
  // the returned length excludes it.
  acp_uint32_t finish() {
    mText[mPosition] = 0;
    return mPosition;
  }

 private:
  void write(const void* aBytes, acp_uint32_t aLength) {
    memcpy(mText + mPosition, aBytes, aLength);
    mPosition += aLength;
    mRoom -= aLength;
  }

  acp_uint8_t* mText;
  acp_uint32_t mRoom;
  acp_uint32_t mPosition = 0;
};

// Ceiling of aValue / 7 for positive values: 7 gives 1, 8 gives (8 + 6) / 7 = 2.
acp_uint32_t sCeilDiv7(acp_sint64_t aValue) { return static_cast<acp_uint32_t>((aValue + 6) / 7); }

}  // namespace

// Exported copy of the class table for the reading side, spelled out as 256 element expressions
// (16 rows of 16) because an array cannot be initialised from another array.
const acp_uint8_t gInputST[256] = {
#define MTCD_CLASS_ROW(i) sClasses.mValue[i], sClasses.mValue[i + 1], sClasses.mValue[i + 2], sClasses.mValue[i + 3]
#define MTCD_CLASS_ROW16(i) MTCD_CLASS_ROW(i), MTCD_CLASS_ROW(i + 4), MTCD_CLASS_ROW(i + 8), MTCD_CLASS_ROW(i + 12)
    MTCD_CLASS_ROW16(0),   MTCD_CLASS_ROW16(16),  MTCD_CLASS_ROW16(32),  MTCD_CLASS_ROW16(48),
    MTCD_CLASS_ROW16(64),  MTCD_CLASS_ROW16(80),  MTCD_CLASS_ROW16(96),  MTCD_CLASS_ROW16(112),
    MTCD_CLASS_ROW16(128), MTCD_CLASS_ROW16(144), MTCD_CLASS_ROW16(160), MTCD_CLASS_ROW16(176),
    MTCD_CLASS_ROW16(192), MTCD_CLASS_ROW16(208), MTCD_CLASS_ROW16(224), MTCD_CLASS_ROW16(240),
#undef MTCD_CLASS_ROW16
#undef MTCD_CLASS_ROW
};

ACI_RC mtcdDateScannerOpen(mtcdDateScanner* aScanner, const acp_uint8_t* aFormat, acp_uint32_t aLength,
                           const acp_char_t* aCaller) {
  // The flex scan-buffer call needs the buffer's last two bytes to be zero, hence the copy of
  // aLength + 2 bytes; the caller's format needs no such bytes.
  aScanner->mCopy.reset(new (std::nothrow) acp_char_t[static_cast<acp_size_t>(aLength) + 2]);
  if (aScanner->mCopy == nullptr || mtddllex_init(&aScanner->mScanner) != 0) {
    // Cleared so the destructor never destroys a scanner that was not set up; the copy, if
    // allocated, is released with the scanner object.
    aScanner->mScanner = nullptr;
    (void)aciSetErrorCode(mtErrDateFormatScannerInit, aCaller, "Lex init failed");
    return ACI_FAILURE;
  }
  if (aLength > 0) {
    memcpy(aScanner->mCopy.get(), aFormat, aLength);
  }
  aScanner->mCopy[aLength] = 0;
  aScanner->mCopy[aLength + 1] = 0;
  // The caller's format is kept so a refusal can quote its bytes at the same offset the token has
  // in the copy.
  aScanner->mFormat = aFormat;
  aScanner->mLength = aLength;
  (void)mtddl_scan_buffer(aScanner->mCopy.get(), static_cast<size_t>(aLength) + 2, aScanner->mScanner);
  return ACI_SUCCESS;
}

mtcdDateScanner::~mtcdDateScanner() {
  if (mScanner != nullptr) {
    (void)mtddllex_destroy(mScanner);
  }
}

ACI_RC mtcdDateScannerRefuse(const mtcdDateScanner* aScanner) {
  // Offset of the refused token in the copy, which is also its offset in the caller's format.
  // Example: a refusal at offset 5 of an 8-byte format quotes the last 3 bytes, fewer if
  // MTD_DATE_FORMAT_ERROR_TEXT is smaller.
  const acp_uint64_t offset = static_cast<acp_uint64_t>(mtddlget_text(aScanner->mScanner) - aScanner->mCopy.get());
  const acp_uint64_t rest = aScanner->mLength - offset;
  acp_char_t argument[MTD_DATE_FORMAT_ERROR_TEXT + 1];
  const acp_uint32_t length = static_cast<acp_uint32_t>(rest < MTD_DATE_FORMAT_ERROR_TEXT ? rest : MTD_DATE_FORMAT_ERROR_TEXT);
  memcpy(argument, aScanner->mFormat + offset, length);
  argument[length] = 0;
  (void)aciSetErrorCode(mtErrInvalidDateFormat, argument);
  return ACI_FAILURE;
}

ACI_RC mtdDateInterfaceToChar(const mtdDateType* aDate, acp_uint8_t* aText, acp_uint32_t* aTextLength,
                              acp_uint32_t aTextSize, const acp_uint8_t* aFormat, acp_uint32_t aFormatLength) {
  // Returning before the scanner opens means the format is not checked at all when there is no
  // room.
  if (aTextSize == 0) {
    *aTextLength = 0;  // no room even for the terminator
    return ACI_SUCCESS;
  }
  mtcdDateScanner scanner;
  if (mtcdDateScannerOpen(&scanner, aFormat, aFormatLength, "mtdDateInterfaceToChar") != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  const acp_sint32_t year = aDate->year;
  const acp_uint32_t month = mtdDateInterfaceMonth(aDate);
  // Months out of 1..12 fall back to index 0 so the name tables are never read out of bounds; the
  // numeric MM and Q elements still use the raw month.
  const acp_uint32_t monthIndex = month >= 1 && month <= 12 ? month - 1 : 0;
  const acp_uint32_t day = mtdDateInterfaceDay(aDate);
  const acp_uint32_t hour = mtdDateInterfaceHour(aDate);
  const acp_uint32_t minute = mtdDateInterfaceMinute(aDate);
  const acp_uint32_t second = mtdDateInterfaceSecond(aDate);
  const acp_uint32_t micro = mtdDateInterfaceMicroSecond(aDate);
  // Day number, weekday and day of year are computed once up front, whether or not the format uses
  // them; 1 March of a leap year lies 60 days after 1 January, giving dayOfYear 61.
  const acp_sint64_t dayNumber = mtdDateInterfaceDayNumber(year, month, day);
  const acp_uint32_t weekDay = mtdDateInterfaceWeekDay(dayNumber);
  const acp_sint64_t dayOfYear = dayNumber - mtdDateInterfaceDayNumber(year, 1, 1) + 1;
  // Meridian output rests on this alone: hour 0 prints AM, hour 12 prints PM, and the AM and PM
  // tokens of each case print the same thing.
  const bool morning = hour < 12;

  Output out(aText, aTextSize);
  // Set by FM and never cleared, so numeric elements after FM drop their zero padding while those
  // before it keep it.
  bool fill = false;
  for (;;) {
    const int token = mtddllex(scanner.mScanner);
    if (token == MTDDL_END) {
      break;
    }
    switch (token) {
      case MTDDL_AM_UPPER:
      case MTDDL_PM_UPPER:
        out.copy(morning ? "AM" : "PM", 2);
        break;
      case MTDDL_AM_INITCAP:
      case MTDDL_PM_INITCAP:
        out.copy(morning ? "Am" : "Pm", 2);
        break;
      case MTDDL_AM_LOWER:
      case MTDDL_PM_LOWER:
        out.copy(morning ? "am" : "pm", 2);
        break;
      case MTDDL_CC:
        // Century as year / 100, padded to two digits whether or not FM was seen: year 2024 gives
        // 20.
        out.print("%02d", year / 100);
        break;
      case MTDDL_DAY_UPPER:
        out.print("%s", gDAYName[weekDay]);
        break;
      case MTDDL_DAY_INITCAP:
        out.print("%s", gDayName[weekDay]);
        break;
      case MTDDL_DAY_LOWER:
        out.print("%s", gdayName[weekDay]);
        break;
      case MTDDL_DDD:
        out.print(fill ? "%d" : "%03d", static_cast<int>(dayOfYear));
        break;
      case MTDDL_DD:
        out.print(fill ? "%d" : "%02d", day);
        break;
      case MTDDL_DY_UPPER:
        out.print("%s", gDYName[weekDay]);
        break;
      case MTDDL_DY_INITCAP:
        out.print("%s", gDyName[weekDay]);
        break;
      case MTDDL_DY_LOWER:
        out.print("%s", gdyName[weekDay]);
        break;
      case MTDDL_D:
        // Weekday as 1..7 with Sunday as 1, following the order of the day-name tables.
        out.print("%1d", weekDay + 1);
        break;
      case MTDDL_FF:
      case MTDDL_FF6:
        out.print(fill ? "%d" : "%06d", micro);
        break;
      case MTDDL_FF1:
      case MTDDL_FF2:
      case MTDDL_FF3:
      case MTDDL_FF4:
      case MTDDL_FF5: {
        static const acp_uint32_t sDivisor[5] = {100000, 10000, 1000, 100, 10};
        // Relies on FF1..FF5 being consecutive token values: FF3 gives 3 digits and divides by
        // 1000, so micro 123456 prints 123.
        const int digits = token - MTDDL_FF1 + 1;
        if (fill) {
          out.print("%d", micro / sDivisor[digits - 1]);
        } else {
          out.print("%0*d", digits, micro / sDivisor[digits - 1]);
        }
        break;
      }
      case MTDDL_HH:
      case MTDDL_HH24:
        out.print(fill ? "%d" : "%02d", hour);
        break;
      case MTDDL_HH12:
        // Twelve-hour clock: hours 0 and 12 print 12, hour 13 prints 1.
        out.print(fill ? "%d" : "%02d", hour % 12 == 0 ? 12 : hour % 12);
        break;
      case MTDDL_MI:
        out.print(fill ? "%d" : "%02d", minute);
        break;
      case MTDDL_MM:
        out.print(fill ? "%d" : "%02d", month);
        break;
      case MTDDL_MON_UPPER:
        out.print("%s", gMONName[monthIndex]);
        break;
      case MTDDL_MON_INITCAP:
        out.print("%s", gMonName[monthIndex]);
        break;
      case MTDDL_MON_LOWER:
        out.print("%s", gmonName[monthIndex]);
        break;
      case MTDDL_MONTH_UPPER:
        out.print("%s", gMONTHName[monthIndex]);
        break;
      case MTDDL_MONTH_INITCAP:
        out.print("%s", gMonthName[monthIndex]);
        break;
      case MTDDL_MONTH_LOWER:
        out.print("%s", gmonthName[monthIndex]);
        break;
      case MTDDL_Q:
        // Quarter from the month: months 1 to 3 give 1, month 12 gives 14 / 3 = 4.
        out.print("%1d", (month + 2) / 3);
        break;
      case MTDDL_RM_UPPER:
        out.print("%s", gRMMonth[monthIndex]);
        break;
      case MTDDL_RM_LOWER:
        out.print("%s", grmMonth[monthIndex]);
        break;
      case MTDDL_RRRR:
      case MTDDL_YYYY:
        // Only the last four digits are printed: year 12345 gives 2345.
        out.print(fill ? "%d" : "%04d", year % 10000);
        break;
      // RR and RRRR print exactly like YY and YYYY; the century window applies only when reading.
      case MTDDL_RR:
      case MTDDL_YY:
        out.print(fill ? "%d" : "%02d", year % 100);
        break;
      // Seconds and microseconds as one number: second 5 and micro 42 print 05000042, or 5000042
      // under FM; under FM with second 0 only 42 remains.
      case MTDDL_SSSSSSSS:
        if (!fill) {
          out.print("%02d%06d", second, micro);
        } else if (second == 0) {
          out.print("%d", micro);
        } else {
          out.print("%d%06d", second, micro);
        }
        break;
      case MTDDL_SSSSSS:
        out.print(fill ? "%d" : "%06d", micro);
        break;
      case MTDDL_SSSSS:
        // Seconds since midnight: 01:02:03 gives 3723, padded to 03723.
        out.print(fill ? "%d" : "%05d", hour * 3600 + minute * 60 + second);
        break;
      case MTDDL_SS:
        out.print(fill ? "%d" : "%02d", second);
        break;
      // Week of the year counted from the weekday of 1 January: if that weekDay is 2, day of year
      // 6 gives ceil(8 / 7) = 2.
      case MTDDL_WW: {
        const acp_uint32_t firstWeekDay = mtdDateInterfaceWeekDay(mtdDateInterfaceDayNumber(year, 1, 1));
        out.print(fill ? "%d" : "%02d", sCeilDiv7(firstWeekDay + dayOfYear));
        break;
      }
      // Week of the month counted the same way from the first: if the first has weekDay 6, day 2
      // gives ceil(8 / 7) = 2.
      case MTDDL_W: {
        const acp_uint32_t firstWeekDay = mtdDateInterfaceWeekDay(mtdDateInterfaceDayNumber(year, month, 1));
        out.print("%1d", sCeilDiv7(firstWeekDay + day));
        break;
      }
      // Year with a thousands comma: 2024 gives 2,024; under FM, years below 1000 drop the comma,
      // so 987 prints 987 rather than 0,987.
      case MTDDL_Y_YYY:
        if (!fill) {
          out.print("%01d,%03d", year % 10000 / 1000, year % 1000);
        } else if (year % 10000 < 1000) {
          out.print("%d", year % 10000);
        } else {
          out.print("%d,%03d", year % 10000 / 1000, year % 1000);
        }
        break;
      case MTDDL_YYY:
        out.print(fill ? "%d" : "%03d", year % 1000);
        break;
      case MTDDL_Y:
        out.print(fill ? "%d" : "%01d", year % 10);
        break;
      case MTDDL_QUOTED:
        // Skips the opening and closing quote of the token text, so the quoted literal is copied
        // without them.
        out.copy(mtddlget_text(scanner.mScanner) + 1, static_cast<acp_uint32_t>(mtddlget_leng(scanner.mScanner) - 2));
        break;
      case MTDDL_FM:
        fill = true;
        break;
      case MTDDL_SEPARATORS:
        // Separator runs are copied exactly as they appear in the format.
        out.copy(mtddlget_text(scanner.mScanner), static_cast<acp_uint32_t>(mtddlget_leng(scanner.mScanner)));
        break;
      case MTDDL_IW:
        // Standard week number from mtcWeekOfYearForStandard, padded like the other two-digit
        // fields.
        out.print(fill ? "%d" : "%02d",
                  mtcWeekOfYearForStandard(year, static_cast<acp_sint32_t>(month), static_cast<acp_sint32_t>(day)));
        break;
      case MTDDL_WW2:
        // Weeks counted from 1 January whatever its weekday: days 1 to 7 give 1, day 8 gives 2.
        out.print(fill ? "%d" : "%02d", sCeilDiv7(dayOfYear));
        break;
      default:
        // Any other token refuses the format and quotes the text from that token on; nothing
        // written so far is terminated or reported.
        return mtcdDateScannerRefuse(&scanner);
    }
  }
  *aTextLength = out.finish();
  return ACI_SUCCESS;
}
