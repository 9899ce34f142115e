// Date-part and week-day keyword matchers of the language modules.
#include <cstring>

#include "mtcHash.h"
#include "mtcl.h"

namespace {

// English keyword and abbreviation (or null); Korean word and short form
// (or null) in EUC-KR.
struct Keyword {
  const char* mEnglish;
  const char* mEnglishShort;
  const char* mKorean;
  const char* mKoreanShort;
};

// Row order fixes the index that MTL_MATCHERS uses: Century is 0 and MicroSec is 12. No extract
// row has a short form, so only full English words or the full Korean form match.
const Keyword kExtract[MTL_EXTRACT_KEYWORD_COUNT] = {
    {"CENTURY", nullptr, "\xBC\xBC\xB1\xE2", nullptr},
    {"YEAR", nullptr, "\xB3\xE2", nullptr},
    {"QUARTER", nullptr, "\xBA\xD0\xB1\xE2", nullptr},
    {"MONTH", nullptr, "\xBF\xF9", nullptr},
    {"WEEK", nullptr, "\xC1\xD6", nullptr},
    {"WEEKOFMONTH", nullptr, "\xBF\xF9\xC1\xDF\xC1\xD6", nullptr},
    {"DAY", nullptr, "\xC0\xCF", nullptr},
    {"DAYOFYEAR", nullptr, "\xB3\xE2\xC1\xDF\xC0\xCF", nullptr},
    {"DAYOFWEEK", nullptr, "\xC1\xD6\xC1\xDF\xC0\xCF", nullptr},
    {"HOUR", nullptr, "\xBD\xC3", nullptr},
    {"MINUTE", nullptr, "\xBA\xD0", nullptr},
    {"SECOND", nullptr, "\xC3\xCA", nullptr},
    {"MICROSECOND", nullptr, "\xB8\xB6\xC0\xCC\xC5\xA9\xB7\xCE\xC3\xCA", nullptr},
};

// Sunday is row 0 and Saturday row 6. Every row has both a short and a full English form, and both
// Korean forms.
const Keyword kNextDay[MTL_NEXT_DAY_KEYWORD_COUNT] = {
    {"SUNDAY", "SUN", "\xC0\xCF\xBF\xE4\xC0\xCF", "\xC0\xCF"},
    {"MONDAY", "MON", "\xBF\xF9\xBF\xE4\xC0\xCF", "\xBF\xF9"},
    {"TUESDAY", "TUE", "\xC8\xAD\xBF\xE4\xC0\xCF", "\xC8\xAD"},
    {"WEDNESDAY", "WED", "\xBC\xF6\xBF\xE4\xC0\xCF", "\xBC\xF6"},
    {"THURSDAY", "THU", "\xB8\xF1\xBF\xE4\xC0\xCF", "\xB8\xF1"},
    {"FRIDAY", "FRI", "\xB1\xDD\xBF\xE4\xC0\xCF", "\xB1\xDD"},
    {"SATURDAY", "SAT", "\xC5\xE4\xBF\xE4\xC0\xCF", "\xC5\xE4"},
};

// A null word never matches, which is how the missing short forms are skipped. A result of 0 from
// the match call counts as equal, and the word's length comes from strlen.
bool caseless(const char* aWord, const acp_uint8_t* aSource, acp_uint32_t aLength) {
  return aWord != nullptr && mtcStrCaselessMatch(aSource, aLength, aWord, strlen(aWord)) == 0;
}
bool exact(const char* aWord, const acp_uint8_t* aSource, acp_uint32_t aLength) {
  return aWord != nullptr && mtcStrMatch(aSource, aLength, aWord, strlen(aWord)) == 0;
}

// Returns 0 on a match and 1 otherwise, compare style rather than bool. The full word is tried
// first and then the short form, both ignoring case. For example, "mon" matches the MonDay row
// through "MON", while "yr" matches no extract row.
acp_sint32_t matchAscii(const Keyword& aKeyword, const acp_uint8_t* aSource, acp_uint32_t aLength) {
  return caseless(aKeyword.mEnglish, aSource, aLength) || caseless(aKeyword.mEnglishShort, aSource, aLength) ? 0 : 1;
}

// English forms are tried first through matchAscii. The two Korean forms are then compared byte
// for byte with no case folding, and a null Korean short form is skipped by exact.
acp_sint32_t matchKsc5601(const Keyword& aKeyword, const acp_uint8_t* aSource, acp_uint32_t aLength) {
  if (matchAscii(aKeyword, aSource, aLength) == 0 || exact(aKeyword.mKorean, aSource, aLength) ||
      exact(aKeyword.mKoreanShort, aSource, aLength)) {
    return 0;
  }
  return 1;
}

}  // namespace

// Each use defines one ASCII and one KSC5601 matcher for a single table row. The declaration
// before each definition gives the externally linked function a prior prototype. aIndex must equal
// that keyword's row in aTable, or the function named for one keyword would test another.
#define MTL_MATCHERS(aSet, aTable, aIndex, aName)                                                        \
  acp_sint32_t mtlAscii##aSet##_Match##aName(const acp_uint8_t* aSource, acp_uint32_t aLength);          \
  acp_sint32_t mtlAscii##aSet##_Match##aName(const acp_uint8_t* aSource, acp_uint32_t aLength) {         \
    return matchAscii(aTable[aIndex], aSource, aLength);                                                 \
  }                                                                                                      \
  acp_sint32_t mtlKSC5601##aSet##_Match##aName(const acp_uint8_t* aSource, acp_uint32_t aLength);        \
  acp_sint32_t mtlKSC5601##aSet##_Match##aName(const acp_uint8_t* aSource, acp_uint32_t aLength) {       \
    return matchKsc5601(aTable[aIndex], aSource, aLength);                                               \
  }

MTL_MATCHERS(Extract, kExtract, 0, Century)
MTL_MATCHERS(Extract, kExtract, 1, Year)
MTL_MATCHERS(Extract, kExtract, 2, Quarter)
MTL_MATCHERS(Extract, kExtract, 3, Month)
MTL_MATCHERS(Extract, kExtract, 4, Week)
MTL_MATCHERS(Extract, kExtract, 5, WeekOfMonth)
MTL_MATCHERS(Extract, kExtract, 6, Day)
MTL_MATCHERS(Extract, kExtract, 7, DayOfYear)
MTL_MATCHERS(Extract, kExtract, 8, DayOfWeek)
MTL_MATCHERS(Extract, kExtract, 9, Hour)
MTL_MATCHERS(Extract, kExtract, 10, Minute)
MTL_MATCHERS(Extract, kExtract, 11, Second)
MTL_MATCHERS(Extract, kExtract, 12, MicroSec)
MTL_MATCHERS(NextDay, kNextDay, 0, SunDay)
MTL_MATCHERS(NextDay, kNextDay, 1, MonDay)
MTL_MATCHERS(NextDay, kNextDay, 2, TueDay)
MTL_MATCHERS(NextDay, kNextDay, 3, WedDay)
MTL_MATCHERS(NextDay, kNextDay, 4, ThuDay)
MTL_MATCHERS(NextDay, kNextDay, 5, FriDay)
MTL_MATCHERS(NextDay, kNextDay, 6, SatDay)

#undef MTL_MATCHERS

#define MTL_EXTRACT_SET(aPrefix)                                                                                   \
  {                                                                                                                \
    aPrefix##Extract_MatchCentury, aPrefix##Extract_MatchYear, aPrefix##Extract_MatchQuarter,                      \
        aPrefix##Extract_MatchMonth, aPrefix##Extract_MatchWeek, aPrefix##Extract_MatchWeekOfMonth,                \
        aPrefix##Extract_MatchDay, aPrefix##Extract_MatchDayOfYear, aPrefix##Extract_MatchDayOfWeek,               \
        aPrefix##Extract_MatchHour, aPrefix##Extract_MatchMinute, aPrefix##Extract_MatchSecond,                    \
        aPrefix##Extract_MatchMicroSec                                                                             \
  }
#define MTL_NEXT_DAY_SET(aPrefix)                                                                                 \
  {                                                                                                               \
    aPrefix##NextDay_MatchSunDay, aPrefix##NextDay_MatchMonDay, aPrefix##NextDay_MatchTueDay,                     \
        aPrefix##NextDay_MatchWedDay, aPrefix##NextDay_MatchThuDay, aPrefix##NextDay_MatchFriDay,                 \
        aPrefix##NextDay_MatchSatDay                                                                              \
  }

const mtlMatchFunc mtclAsciiExtractSet[MTL_EXTRACT_KEYWORD_COUNT] = MTL_EXTRACT_SET(mtlAscii);
const mtlMatchFunc mtclAsciiNextDaySet[MTL_NEXT_DAY_KEYWORD_COUNT] = MTL_NEXT_DAY_SET(mtlAscii);
// Position i of each set calls the matcher for row i of its table, so the set macros must list
// names in table order. These KSC5601 sets are the ones mtclKSC5601 and mtclMS949 point to.
const mtlMatchFunc mtclKSC5601ExtractSet[MTL_EXTRACT_KEYWORD_COUNT] = MTL_EXTRACT_SET(mtlKSC5601);
const mtlMatchFunc mtclKSC5601NextDaySet[MTL_NEXT_DAY_KEYWORD_COUNT] = MTL_NEXT_DAY_SET(mtlKSC5601);
