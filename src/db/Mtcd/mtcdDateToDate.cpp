// Text to DATE under a format model. Each field may be given once; the
// elements are read in format order and the cross-field rules (day of the
// year, month length, meridian, seconds of the day) are applied at the end.
#include <cstring>

#include "aceAssert.h"
#include "aciErrorMgr.h"
#include "mtcHash.h"
#include "mtcdDateFormatPrivate.h"

namespace {

// Sets the error code and fails, so each check and its error report fit in one return.
ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// ASCII-only upper-casing; other bytes pass through unchanged, so name matching ignores case only
// for ASCII letters.
acp_uint8_t sUpper(acp_uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<acp_uint8_t>(c - 32) : c; }

// Hashes of the twelve upper-case month abbreviations, filled once (a
// guarded static: every thread sees the complete table).
struct MonthHashes {
  acp_uint32_t mValue[12];
  MonthHashes() {
    for (acp_uint32_t i = 0; i < 12; i++) {
      // Uses the same hash call as the month reader, so a differing hash rules a month out before
      // the memcmp.
      mValue[i] = mtcHash(0x01020304, gMONName[i], 3);
    }
  }
};

const MonthHashes& sMonthHashes() {
  static const MonthHashes sHashes;
  return sHashes;
}

// What the format has given so far.
struct Given {
  // Flags are set as elements are read and checked in finish(); the day of year and the seconds of
  // day are held here and applied only in finish(), once every other field is known.
  bool year = false, month = false, day = false, dayOfYear = false, minute = false, second = false;
  bool fraction = false, secondsOfDay = false, hour = false, hour12 = false, meridian = false;
  bool afternoon = false;
  acp_sint32_t dayOfYearValue = 0, secondsOfDayValue = 0;
};

class Reader {
 public:
  // Fields are written straight into aDate as they are read, so fields the format never names keep
  // whatever aDate held on entry.
  Reader(mtdDateType* aDate, const acp_uint8_t* aText, acp_uint32_t aLength)
      : mDate(aDate), mText(aText), mLength(aLength) {}

  // White space before an element; true when any was skipped.
  bool skipSpace() {
    bool skipped = false;
    // Class 4 of gInputST is white space; any amount of it may precede an element.
    while (mLength > 0 && gInputST[*mText] == 4) {
      mText++;
      mLength--;
      skipped = true;
    }
    return skipped;
  }

  // A number of at most aMax digits; with aExact fewer digits are too short.
  ACI_RC number(acp_uint32_t aMax, bool aExact, acp_sint32_t* aValue, acp_uint32_t* aDigits = nullptr) {
    // The digits read are measured by how much mLength dropped: with aMax 6 and aExact, input
    // 12345 fails as too short; without aExact it gives 12345 from 5 digits.
    const acp_uint32_t before = mLength;
    if (mtdDateInterfaceToDateGetInteger(&mText, &mLength, aMax, aValue) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    const acp_uint32_t digits = before - mLength;
    if (aExact && digits < aMax) {
      return sFail(mtErrDateInputTooShort);
    }
    if (aDigits != nullptr) {
      *aDigits = digits;
    }
    return ACI_SUCCESS;
  }

  ACI_RC element(int aToken, bool aSkipped, const mtcdDateScanner& aScanner);
  ACI_RC finish();

 private:
  // Marks a field as given and fails the second time, so YYYY twice or MM twice is refused.
  static ACI_RC once(bool* aFlag) {
    if (*aFlag) {
      return sFail(mtErrDuplicateDateElement);
    }
    *aFlag = true;
    return ACI_SUCCESS;
  }
  ACI_RC setYear(acp_sint32_t aYear) {
    if (once(&mGiven.year) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // The year is narrowed to 16 bits; the readers give at most four digits plus the 2000 or 1900
    // offsets, so their values fit.
    return mtdDateInterfaceSetYear(mDate, static_cast<acp_sint16_t>(aYear));
  }
  ACI_RC setMonth(acp_sint32_t aMonth) {
    if (once(&mGiven.month) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // Values outside a byte become 0 so the narrowing cannot wrap a month into range; the setter's
    // result is returned.
    return mtdDateInterfaceSetMonth(mDate, static_cast<acp_uint8_t>(aMonth < 0 || aMonth > 255 ? 0 : aMonth));
  }
  ACI_RC setFraction(acp_sint32_t aMicro) {
    if (once(&mGiven.fraction) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    return mtdDateInterfaceSetMicroSecond(mDate, static_cast<acp_uint32_t>(aMicro));
  }
  ACI_RC setSecond(acp_sint32_t aSecond) {
    if (once(&mGiven.second) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // Clamped so a large value cannot wrap round to a small valid second.
    return mtdDateInterfaceSetSecond(mDate, static_cast<acp_uint8_t>(aSecond > 255 ? 255 : aSecond));
  }
  ACI_RC readMeridian();

  mtdDateType* mDate;
  const acp_uint8_t* mText;
  acp_uint32_t mLength;
  Given mGiven;
};

ACI_RC Reader::readMeridian() {
  // AM or PM may appear once and not after HH or HH24; HH12 may come before or after it.
  if (mGiven.hour || mGiven.meridian) {
    return sFail(mtErrDuplicateDateElement);
  }
  mGiven.meridian = true;
  if (mLength < 2) {
    return sFail(mtErrDateLiteralMismatch);
  }
  const acp_uint8_t first = sUpper(mText[0]);
  if ((first != 'A' && first != 'P') || sUpper(mText[1]) != 'M') {
    return sFail(mtErrDateLiteralMismatch);
  }
  // Only the letters decide, in any case: pm, Pm and PM all mean afternoon whichever AM or PM
  // token the format used.
  mGiven.afternoon = first == 'P';
  mText += 2;
  mLength -= 2;
  return ACI_SUCCESS;
}

ACI_RC Reader::element(int aToken, bool aSkipped, const mtcdDateScanner& aScanner) {
  acp_sint32_t v = 0;
  acp_uint32_t digits = 0;
  switch (aToken) {
    case MTDDL_AM_UPPER:
    case MTDDL_AM_INITCAP:
    case MTDDL_AM_LOWER:
    case MTDDL_PM_UPPER:
    case MTDDL_PM_INITCAP:
    case MTDDL_PM_LOWER:
      return readMeridian();
    case MTDDL_DDD:
      // The day of year is only recorded here; finish() turns it into month and day once the year
      // is known.
      if (once(&mGiven.dayOfYear) != ACI_SUCCESS || number(3, false, &v) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      mGiven.dayOfYearValue = v;
      return ACI_SUCCESS;
    case MTDDL_DD:
      if (once(&mGiven.day) != ACI_SUCCESS || number(2, false, &v) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      return mtdDateInterfaceSetDay(mDate, static_cast<acp_uint8_t>(v));
    case MTDDL_FF:
    case MTDDL_FF6:
      // FF and FF6 require all six digits.
      return number(6, true, &v) != ACI_SUCCESS ? ACI_FAILURE : setFraction(v);
    case MTDDL_FF1:
    case MTDDL_FF2:
    case MTDDL_FF3:
    case MTDDL_FF4:
    case MTDDL_FF5: {
      static const acp_sint32_t sScale[5] = {100000, 10000, 1000, 100, 10};
      const acp_uint32_t width = static_cast<acp_uint32_t>(aToken - MTDDL_FF1 + 1);
      // Scales the digits read to microseconds: FF3 reading 123 stores 123000.
      return number(width, true, &v) != ACI_SUCCESS ? ACI_FAILURE : setFraction(v * sScale[width - 1]);
    }
    case MTDDL_HH:
    case MTDDL_HH24:
      // HH and HH24 are refused after HH12 or AM/PM, so a 24-hour value is never shifted by the
      // meridian rule in finish().
      if (mGiven.hour || mGiven.hour12 || mGiven.meridian) {
        return sFail(mtErrDuplicateDateElement);
      }
      mGiven.hour = true;
      if (number(2, false, &v) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      return mtdDateInterfaceSetHour(mDate, static_cast<acp_uint8_t>(v));
    case MTDDL_HH12:
      if (mGiven.hour12 || mGiven.hour) {
        return sFail(mtErrDuplicateDateElement);
      }
      mGiven.hour12 = true;
      if (number(2, false, &v) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      // HH12 accepts 1 to 12 only; finish() maps 12 AM to 0 and adds 12 for PM.
      if (v < 1 || v > 12) {
        return sFail(mtErrInvalidHour12);
      }
      return mtdDateInterfaceSetHour(mDate, static_cast<acp_uint8_t>(v));
    case MTDDL_MI:
      if (once(&mGiven.minute) != ACI_SUCCESS || number(2, false, &v) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      return mtdDateInterfaceSetMinute(mDate, static_cast<acp_uint8_t>(v));
    case MTDDL_MM:
      // MM goes through setMonth, so giving the month both by name and by number is refused as a
      // duplicate.
      return number(2, false, &v) != ACI_SUCCESS ? ACI_FAILURE : setMonth(v);
    case MTDDL_MON_UPPER:
    case MTDDL_MON_INITCAP:
    case MTDDL_MON_LOWER:
    case MTDDL_MONTH_UPPER:
    case MTDDL_MONTH_INITCAP:
    case MTDDL_MONTH_LOWER:
      // Checked before reading so a second month element fails without consuming input.
      if (mGiven.month) {
        return sFail(mtErrDuplicateDateElement);
      }
      return mtdDateInterfaceToDateGetMonth(&mText, &mLength, &v, 0) != ACI_SUCCESS ? ACI_FAILURE : setMonth(v);
    case MTDDL_RM_UPPER:
    case MTDDL_RM_LOWER:
      if (mGiven.month) {
        return sFail(mtErrDuplicateDateElement);
      }
      return mtdDateInterfaceToDateGetRMMonth(&mText, &mLength, &v, 0) != ACI_SUCCESS ? ACI_FAILURE : setMonth(v);
    case MTDDL_RRRR:
      if (number(4, false, &v, &digits) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      // Century window for short years: 24 gives 2024 and 87 gives 1987, while the four digits
      // 0087 are kept as year 87.
      if (digits < 4 && v < 100) {
        v += v < 50 ? 2000 : 1900;
      }
      return setYear(v);
    case MTDDL_RR:
      // RR always applies the window: 49 gives 2049, 50 gives 1950.
      return number(2, false, &v) != ACI_SUCCESS ? ACI_FAILURE : setYear(v + (v < 50 ? 2000 : 1900));
    case MTDDL_SSSSSSSS:
      // Eight digits split into two for seconds and six for microseconds: 05000042 gives second 5
      // and micro 42; both count as given, so SS or FF alongside it is refused.
      if (number(8, true, &v) != ACI_SUCCESS || setSecond(v / 1000000) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      return setFraction(v % 1000000);
    case MTDDL_SSSSSS:
      // SSSSSS counts as the fraction, so it cannot be combined with FF or SSSSSSSS.
      return number(6, false, &v) != ACI_SUCCESS ? ACI_FAILURE : setFraction(v);
    case MTDDL_SSSSS:
      if (once(&mGiven.secondsOfDay) != ACI_SUCCESS || number(5, false, &v) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      // At most 86399, the last second of a day; the split into hour, minute and second happens in
      // finish().
      if (v > 86399) {
        return sFail(mtErrInvalidSecondsOfDay);
      }
      mGiven.secondsOfDayValue = v;
      return ACI_SUCCESS;
    case MTDDL_SS:
      return number(2, false, &v) != ACI_SUCCESS ? ACI_FAILURE : setSecond(v);
    case MTDDL_Y_YYY:
      if (number(4, false, &v, &digits) != ACI_SUCCESS) {
        return ACI_FAILURE;
      }
      // A single digit followed by a comma is a thousands part: 2,024 gives 2 * 1000 + 24 = 2024
      // and needs exactly three digits after the comma; without the comma up to four plain digits
      // are taken.
      if (digits == 1 && mLength > 0 && *mText == ',') {
        mText++;
        mLength--;
        acp_sint32_t rest = 0;
        if (number(3, true, &rest) != ACI_SUCCESS) {
          return ACI_FAILURE;
        }
        v = v * 1000 + rest;
      }
      return setYear(v);
    case MTDDL_YYYY:
      return number(4, false, &v) != ACI_SUCCESS ? ACI_FAILURE : setYear(v);
    case MTDDL_YYY:
      // YYY, YY and Y add 2000 with no window: 987 under YYY gives 2987, 24 under YY gives 2024, 7
      // under Y gives 2007.
      return number(3, false, &v) != ACI_SUCCESS ? ACI_FAILURE : setYear(v + 2000);
    case MTDDL_YY:
      return number(2, false, &v) != ACI_SUCCESS ? ACI_FAILURE : setYear(v + 2000);
    case MTDDL_Y:
      return number(1, false, &v) != ACI_SUCCESS ? ACI_FAILURE : setYear(v + 2000);
    case MTDDL_QUOTED: {
      // The quoted literal, without its two quote characters, must match the input byte for byte,
      // case included.
      const acp_uint32_t n = static_cast<acp_uint32_t>(mtddlget_leng(aScanner.mScanner) - 2);
      if (mLength < n) {
        return sFail(mtErrDateInputTooShort);
      }
      if (memcmp(mText, mtddlget_text(aScanner.mScanner) + 1, n) != 0) {
        return sFail(mtErrDateLiteralMismatch);
      }
      mText += n;
      mLength -= n;
      return ACI_SUCCESS;
    }
    case MTDDL_SEPARATORS: {
      // A format separator matches skipped white space or at least one class 3 byte, then consumes
      // at most as many class 3 bytes as the format's run, so input separators need not equal the
      // format's.
      if (mLength == 0 || (!aSkipped && gInputST[*mText] != 3)) {
        return sFail(mtErrDateLiteralMismatch);
      }
      for (int i = 0; i < mtddlget_leng(aScanner.mScanner) && mLength > 0 && gInputST[*mText] == 3; i++) {
        mText++;
        mLength--;
      }
      return ACI_SUCCESS;
    }
    default:
      return mtcdDateScannerRefuse(&aScanner);
  }
}

ACI_RC Reader::finish() {
  // Any input left after the last format element is an error; trailing white space was already
  // trimmed by the caller.
  if (mLength > 0) {
    return sFail(mtErrDateInputLeftOver);
  }
  // Leap status comes from the year as stored at the end, so a DDD read before the year still uses
  // that year.
  const acp_uint32_t leap = mtdDateInterfaceIsLeapYear(mDate->year) ? 1 : 0;
  if (mGiven.dayOfYear) {
    const acp_sint32_t ddd = mGiven.dayOfYearValue;
    if (ddd < 1 || ddd > gAccDaysOfMonth[leap][12]) {
      return sFail(mtErrInvalidDayOfYear);
    }
    acp_uint32_t month = 1;
    // Finds the first month whose accumulated day count reaches ddd; the day is ddd minus the
    // accumulated count of the month before.
    while (gAccDaysOfMonth[leap][month] < ddd) {
      month++;
    }
    const acp_uint32_t day = static_cast<acp_uint32_t>(ddd - gAccDaysOfMonth[leap][month - 1]);
    // A month or day given explicitly must agree with the day of year; a disagreement is reported
    // rather than one value overriding the other.
    if (mGiven.month && mtdDateInterfaceMonth(mDate) != month) {
      return sFail(mtErrDayOfYearMonthConflict);
    }
    if (mGiven.day && mtdDateInterfaceDay(mDate) != day) {
      return sFail(mtErrDayOfYearDayConflict);
    }
    (void)mtdDateInterfaceSetMonth(mDate, static_cast<acp_uint8_t>(month));
    (void)mtdDateInterfaceSetDay(mDate, static_cast<acp_uint8_t>(day));
  }
  const acp_uint32_t month = mtdDateInterfaceMonth(mDate);
  // Checks the day against the length of the month; year 32767 and months outside 1..12 skip this
  // check.
  if (mDate->year != 32767 && month >= 1 && month <= 12 && mtdDateInterfaceDay(mDate) > gDaysOfMonth[leap][month]) {
    return sFail(mtErrInvalidDay);
  }
  // Applied after all elements, so AM/PM may come before or after the hour: 12 AM becomes 0, 3 PM
  // becomes 15, 12 PM stays 12; HH12 with no AM/PM reads as morning.
  if (mGiven.meridian || mGiven.hour12) {
    const acp_uint32_t hour = mtdDateInterfaceHour(mDate);
    if (!mGiven.afternoon && hour == 12) {
      (void)mtdDateInterfaceSetHour(mDate, 0);
    } else if (mGiven.afternoon && hour < 12) {
      (void)mtdDateInterfaceSetHour(mDate, static_cast<acp_uint8_t>(hour + 12));
    }
  }
  if (mGiven.secondsOfDay) {
    const acp_sint32_t s = mGiven.secondsOfDayValue;
    // Example: 3723 seconds gives 01:02:03; any hour, minute or second also given must match, and
    // the hour is compared after the meridian adjustment.
    const acp_uint32_t hour = static_cast<acp_uint32_t>(s / 3600);
    const acp_uint32_t minute = static_cast<acp_uint32_t>(s / 60 % 60);
    const acp_uint32_t second = static_cast<acp_uint32_t>(s % 60);
    if ((mGiven.hour || mGiven.hour12) && mtdDateInterfaceHour(mDate) != hour) {
      return sFail(mtErrSecondsOfDayHourConflict);
    }
    if (mGiven.minute && mtdDateInterfaceMinute(mDate) != minute) {
      return sFail(mtErrSecondsOfDayMinuteConflict);
    }
    if (mGiven.second && mtdDateInterfaceSecond(mDate) != second) {
      return sFail(mtErrSecondsOfDaySecondConflict);
    }
    (void)mtdDateInterfaceSetHour(mDate, static_cast<acp_uint8_t>(hour));
    (void)mtdDateInterfaceSetMinute(mDate, static_cast<acp_uint8_t>(minute));
    (void)mtdDateInterfaceSetSecond(mDate, static_cast<acp_uint8_t>(second));
  }
  return ACI_SUCCESS;
}

// Drops trailing white space so padding in the format or input leaves no bytes for the left-over
// check.
acp_uint32_t sTrimmed(const acp_uint8_t* aText, acp_uint32_t aLength) {
  while (aLength > 0 && gInputST[aText[aLength - 1]] == 4) {
    aLength--;
  }
  return aLength;
}

}  // namespace

// Reads up to aMaxDigits digits, never more than 9 so the value fits a signed 32-bit int; the
// first byte must be a digit, so an empty number is refused. Advances the caller's text and length
// by the digits used.
ACI_RC mtdDateInterfaceToDateGetInteger(const acp_uint8_t** aText, acp_uint32_t* aLength, acp_uint32_t aMaxDigits,
                                        acp_sint32_t* aValue) {
  ACE_ASSERT(aText != NULL && *aText != NULL && aLength != NULL && aValue != NULL);
  if (*aLength == 0) {
    return sFail(mtErrDateInputTooShort);
  }
  const acp_uint8_t* p = *aText;
  if (gInputST[*p] != 1) {
    return sFail(mtErrDateDigitExpected);
  }
  acp_sint32_t value = 0;
  acp_uint32_t digits = 0;
  while (digits < aMaxDigits && digits < *aLength && gInputST[p[digits]] == 1 && digits < 9) {
    value = value * 10 + (p[digits] - '0');
    digits++;
  }
  *aText += digits;
  *aLength -= digits;
  *aValue = value;
  return ACI_SUCCESS;
}

// Upper-cases a letter run of up to nine bytes and matches its first three against the
// abbreviations; MARCH5 consumes five letters, while MARS consumes three and leaves S for the next
// element.
ACI_RC mtdDateInterfaceToDateGetMonth(const acp_uint8_t** aText, acp_uint32_t* aLength, acp_sint32_t* aMonth,
                                      acp_uint32_t /*aFlag*/) {
  ACE_ASSERT(aText != NULL && *aText != NULL && aLength != NULL && aMonth != NULL);
  // Fewer than three bytes cannot hold an abbreviation.
  if (*aLength < 3) {
    return sFail(mtErrDateInputTooShort);
  }
  acp_uint8_t run[9];
  acp_uint32_t runLength = 0;
  while (runLength < 9 && runLength < *aLength && gInputST[(*aText)[runLength]] == 2) {
    run[runLength] = sUpper((*aText)[runLength]);
    runLength++;
  }
  if (runLength < 3) {
    return sFail(mtErrInvalidMonthName);
  }
  const acp_uint32_t hash = mtcHash(0x01020304, run, 3);
  for (acp_uint32_t m = 0; m < 12; m++) {
    if (sMonthHashes().mValue[m] != hash || memcmp(run, gMONName[m], 3) != 0) {
      continue;
    }
    const acp_uint32_t full = static_cast<acp_uint32_t>(strlen(gMONTHName[m]));
    const acp_uint32_t consumed = (runLength >= full && memcmp(run, gMONTHName[m], full) == 0) ? full : 3;
    *aText += consumed;
    *aLength -= consumed;
    *aMonth = static_cast<acp_sint32_t>(m + 1);
    return ACI_SUCCESS;
  }
  return sFail(mtErrInvalidMonthName);
}

ACI_RC mtdDateInterfaceToDateGetRMMonth(const acp_uint8_t** aText, acp_uint32_t* aLength, acp_sint32_t* aMonth,
                                        acp_uint32_t /*aFlag*/) {
  ACE_ASSERT(aText != NULL && *aText != NULL && aLength != NULL && aMonth != NULL);
  if (*aLength < 1) {
    return sFail(mtErrDateInputTooShort);
  }
  acp_sint32_t value = 0;
  acp_uint32_t ones = 0;
  bool fiveSeen = false, tenSeen = false, pairDone = false;
  acp_uint32_t consumed = 0;
  for (; consumed < 4 && consumed < *aLength; consumed++) {
    const acp_uint8_t c = sUpper((*aText)[consumed]);
    if (c != 'I' && c != 'V' && c != 'X') {
      break;
    }
    if (pairDone) {
      return sFail(mtErrInvalidMonthName);  // nothing may follow IV or IX
    }
    if (c == 'I') {
      if (++ones > 3) {
        return sFail(mtErrInvalidMonthName);
      }
      value += 1;
      continue;
    }
    bool& seen = c == 'V' ? fiveSeen : tenSeen;
    if (seen || ones >= 2) {
      return sFail(mtErrInvalidMonthName);
    }
    seen = true;
    const acp_sint32_t worth = c == 'V' ? 5 : 10;
    if (ones == 1) {
      value += worth - 2;  // the I counted before subtracts
      pairDone = true;
    } else {
      value += worth;
    }
    ones = 0;
  }
  if (consumed == 0) {
    return sFail(mtErrInvalidMonthName);
  }
  if (value < 1 || value > 12) {
    return sFail(mtErrInvalidMonth);
  }
  *aText += consumed;
  *aLength -= consumed;
  *aMonth = value;
  return ACI_SUCCESS;
}

// On any failure aDate may already hold the fields read so far, since they are written as they are
// read.
ACI_RC mtdDateInterfaceToDate(mtdDateType* aDate, const acp_uint8_t* aText, acp_uint32_t aLength,
                              const acp_uint8_t* aFormat, acp_uint32_t aFormatLength) {
  ACE_ASSERT(aDate != NULL);
  ACE_ASSERT(aText != NULL);
  ACE_ASSERT(aFormat != NULL);
  mtcdDateScanner scanner;
  if (mtcdDateScannerOpen(&scanner, aFormat, sTrimmed(aFormat, aFormatLength), "mtdDateInterfaceToDate") !=
      ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  Reader reader(aDate, aText, sTrimmed(aText, aLength));
  for (;;) {
    const int token = mtddllex(scanner.mScanner);
    if (token == MTDDL_END) {
      break;
    }
    // Space is skipped before every element, and whether any was skipped lets a separator element
    // match white space alone.
    const bool skipped = reader.skipSpace();
    if (reader.element(token, skipped, scanner) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  return reader.finish();
}
