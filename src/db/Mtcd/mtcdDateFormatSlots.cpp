// The text-facing slots of the DATE module: literals through the template's
// date format, to-char, and the small directive form of compileFmt/decode
// ("%4Y-%2M-%2D %2H:%2m:%2S", "%%" a percent sign).
#include <cstring>

#include "aceAssert.h"
#include "acpCStr.h"
#include "aciErrorMgr.h"
#include "mtcTemplate.h"
#include "mtcd.h"
#include "mtcdDateFormatSlots.h"
#include "mtcdExtendedPrivate.h"

namespace {

// Room one DATE value needs; mtdDateValue checks the aligned offset against it and decode checks
// *aValueSize against it.
constexpr acp_uint32_t kDateSize = sizeof(mtdDateType);
// Fixed capacity assumed for compileFmt's output; *aCompiledFmtLen is only written, never read.
// Each write first checks for one spare byte, so out stays at most 255 and the terminator always
// fits.
constexpr acp_uint32_t kCompiledFormatSize = 256;

// `decode`'s month abbreviations, four bytes each with the terminator.
const acp_char_t MONTHS[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Records the error code and returns ACI_FAILURE, so a caller can fail in one return statement.
ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// Clamps instead of wrapping: -1 and 300 both become 255, while a plain cast would turn 300 into
// 44.
acp_uint8_t sByte(acp_sint64_t aValue) {
  return static_cast<acp_uint8_t>(aValue < 0 || aValue > 255 ? 255 : aValue);
}

// Folds lowercase ASCII in the text to uppercase before comparing, so "yyyy" matches "YYYY"; aWord
// itself is not folded. Text shorter than aWord never matches.
bool sMatchesCaseless(const acp_uint8_t* aText, acp_uint32_t aLeft, const char* aWord) {
  const acp_uint32_t n = static_cast<acp_uint32_t>(strlen(aWord));
  if (aLeft < n) {
    return false;
  }
  for (acp_uint32_t i = 0; i < n; i++) {
    const acp_uint8_t c = aText[i];
    if ((c >= 'a' && c <= 'z' ? c - 32 : c) != static_cast<acp_uint8_t>(aWord[i])) {
      return false;
    }
  }
  return true;
}

// One directive of `decode` at *aText; aLetter and aWidth name it.
ACI_RC sDecodeDirective(mtdDateType* aDate, acp_uint8_t aWidth, acp_uint8_t aLetter, const acp_uint8_t** aText,
                        acp_uint32_t* aLeft) {
  // need is the least number of text bytes the directive must find before it is read.
  struct Directive {
    acp_uint8_t width, letter;
    acp_uint32_t need;
  };
  static const Directive sDirectives[] = {{'2', 'Y', 2}, {'4', 'Y', 4}, {'2', 'M', 2}, {'3', 'M', 3}, {'2', 'D', 2},
                                          {'2', 'H', 2}, {'2', 'm', 2}, {'2', 'S', 2}, {'6', 'U', 6}};
  const Directive* directive = nullptr;
  for (const Directive& d : sDirectives) {
    if (d.width == aWidth && d.letter == aLetter) {
      directive = &d;
    }
  }
  if (directive == nullptr) {
    return sFail(mtErrInvalidDateDirective);
  }
  // Too little text is a text mismatch for %2Y and an invalid directive for every other directive.
  if (*aLeft < directive->need) {
    return sFail(aLetter == 'Y' && aWidth == '2' ? mtErrDateTextMismatch : mtErrInvalidDateDirective);
  }
  // memcmp against uppercase abbreviations, so "jan" fails with mtErrInvalidMonth; a match sets
  // month m+1, from 1 to 12.
  if (aLetter == 'M' && aWidth == '3') {
    for (acp_uint32_t m = 0; m < 12; m++) {
      if (memcmp(*aText, MONTHS[m], 3) == 0) {
        *aText += 3;
        *aLeft -= 3;
        return mtdDateInterfaceSetMonth(aDate, static_cast<acp_uint8_t>(m + 1));
      }
    }
    return sFail(mtErrInvalidMonth);
  }
  acp_sint32_t sign = 1;
  acp_uint64_t magnitude = 0;
  acp_char_t* end = nullptr;
  const acp_char_t* start = reinterpret_cast<const acp_char_t*>(*aText);
  (void)acpCStrToInt64(start, *aLeft, &sign, &magnitude, 10, &end);
  // Magnitudes beyond 0x7FFFFFFF saturate at the 32-bit bounds, so 5000000000 becomes 2147483647.
  const acp_sint64_t number =
      magnitude > 0x7FFFFFFFu ? (sign < 0 ? -0x80000000LL : 0x7FFFFFFFLL) : sign * static_cast<acp_sint64_t>(magnitude);
  // How much text was read comes from the parser's end pointer, not from need.
  const acp_uint32_t consumed = static_cast<acp_uint32_t>(end - start);
  *aText += consumed;
  *aLeft -= consumed;
  switch (aLetter) {
    case 'Y':
      if (aWidth == '2') {
        // Two-digit years add 1900 and may not pass 2000: 99 gives 1999, 100 gives 2000, 101
        // fails. Values below -32768 are set to -32768 without the offset.
        if (number + 1900 > 2000) {
          return sFail(mtErrDateTextMismatch);
        }
        return mtdDateInterfaceSetYear(aDate, static_cast<acp_sint16_t>(number < -32768 ? -32768 : number + 1900));
      }
      // %4Y must fit a signed 16-bit year.
      if (number < -32768 || number > 32767) {
        return sFail(mtErrDateTextMismatch);
      }
      return mtdDateInterfaceSetYear(aDate, static_cast<acp_sint16_t>(number));
    case 'M':
      return mtdDateInterfaceSetMonth(aDate, sByte(number));
    case 'D':
      return mtdDateInterfaceSetDay(aDate, sByte(number));
    case 'H':
      return mtdDateInterfaceSetHour(aDate, sByte(number));
    case 'm':
      return mtdDateInterfaceSetMinute(aDate, sByte(number));
    case 'S':
      return mtdDateInterfaceSetSecond(aDate, sByte(number));
    default:  // 'U'
      // A negative microsecond count is passed on as 0xFFFFFFFF.
      return mtdDateInterfaceSetMicroSecond(aDate, number < 0 ? 0xFFFFFFFFu : static_cast<acp_uint32_t>(number));
  }
}

}  // namespace

// Reads a literal token with the template's date format into the next 4-aligned slot of aValue. A
// full buffer is reported through *aResult while the call returns ACI_SUCCESS; a parse failure
// returns ACI_FAILURE.
ACI_RC mtdDateValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                    acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  ACE_ASSERT(aTemplate != NULL);
  ACE_ASSERT(aTemplate->dateFormat != NULL);
  // Rounds up to a multiple of 4 in 64 bits, so 5 becomes 8 and an offset near 2^32 cannot wrap
  // past aValueSize.
  const acp_uint64_t offset = (static_cast<acp_uint64_t>(*aValueOffset) + 3) & ~3ULL;
  if (offset + kDateSize > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdDateType* date = reinterpret_cast<mtdDateType*>(static_cast<acp_uint8_t*>(aValue) + offset);
  // An empty token stores the NULL image and skips the format entirely.
  if (aTokenLength == 0) {
    *date = mtcdDateNull;
  } else {
    // Zeroed first because the parser leaves fields the format does not name unchanged.
    memset(date, 0, kDateSize);
    const acp_uint32_t formatLength = static_cast<acp_uint32_t>(strlen(aTemplate->dateFormat));
    if (mtdDateInterfaceToDate(date, static_cast<const acp_uint8_t*>(aToken), aTokenLength,
                               reinterpret_cast<const acp_uint8_t*>(aTemplate->dateFormat),
                               formatLength) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // Set only when the format was actually used to parse.
    aTemplate->dateFormatUsed = 1;
  }
  mtcdSetColumn(aColumn, &mtcdDate, 0, 0, 0);
  aColumn->offset = static_cast<acp_uint32_t>(offset);
  aColumn->size = kDateSize;
  *aValueOffset = static_cast<acp_uint32_t>(offset + kDateSize);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// *aTextLen is the buffer size on entry and the text length on return. A NULL date gives empty
// text with a terminator, which is why a nonzero size is asserted.
ACI_RC mtdDateEncode(mtcColumn* /*aColumn*/, void* aValue, acp_uint32_t /*aValueSize*/, acp_uint8_t* aCompileFmt,
                     acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen, ACI_RC* aRet) {
  ACE_ASSERT(aValue != NULL);
  ACE_ASSERT(aCompileFmt != NULL);
  ACE_ASSERT(aCompileFmtLen > 0);
  ACE_ASSERT(aText != NULL);
  ACE_ASSERT(*aTextLen > 0);
  ACE_ASSERT(aRet != NULL);
  const mtdDateType* date = static_cast<const mtdDateType*>(aValue);
  if (mtdDateInterfaceIsNull(date) == ACP_TRUE) {
    aText[0] = 0;
    *aTextLen = 0;
    *aRet = ACI_SUCCESS;
    return ACI_SUCCESS;
  }
  acp_uint32_t length = 0;
  if (mtdDateInterfaceToChar(date, aText, &length, *aTextLen, aCompileFmt, aCompileFmtLen) != ACI_SUCCESS) {
    *aRet = ACI_FAILURE;
    return ACI_FAILURE;
  }
  *aTextLen = length;
  *aRet = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// Rewrites format-model elements as directives and copies every other byte: "yyyy-mm-dd" becomes
// "%4Y-%2M-%2D" (length 11), and "HH24" becomes "%2H24". The first matching rule wins, so rule
// order decides. Overflow returns ACI_SUCCESS with *aRet failed and length 0.
ACI_RC mtdDateCompileFmt(mtcColumn* /*aColumn*/, acp_uint8_t* aCompiledFmt, acp_uint32_t* aCompiledFmtLen,
                         acp_uint8_t* aFormat, acp_uint32_t aFormatLen, ACI_RC* aRet) {
  struct Rule {
    const char* element;
    const char* directive;
  };
  // Longer elements first: YYYY before YY, SSSSSS before SS, MON before MM.
  static const Rule sRules[] = {{"YYYY", "%4Y"}, {"YY", "%2Y"}, {"MON", "%3M"}, {"MM", "%2M"},  {"MI", "%2m"},
                                {"DD", "%2D"},   {"HH", "%2H"}, {"SSSSSS", "%6U"}, {"SS", "%2S"}};
  acp_uint32_t in = 0;
  acp_uint32_t out = 0;
  while (in < aFormatLen) {
    const acp_uint32_t left = aFormatLen - in;
    const Rule* rule = nullptr;
    for (const Rule& r : sRules) {
      if (sMatchesCaseless(aFormat + in, left, r.element)) {
        rule = &r;
        break;
      }
    }
    if (rule != nullptr) {
      if (kCompiledFormatSize - out < 4) {
        *aCompiledFmtLen = 0;
        *aRet = ACI_FAILURE;
        return ACI_SUCCESS;
      }
      memcpy(aCompiledFmt + out, rule->directive, 3);
      out += 3;
      in += static_cast<acp_uint32_t>(strlen(rule->element));
    } else {
      if (kCompiledFormatSize - out < 2) {
        *aCompiledFmtLen = 0;
        *aRet = ACI_FAILURE;
        return ACI_SUCCESS;
      }
      aCompiledFmt[out++] = aFormat[in++];
    }
  }
  aCompiledFmt[out] = 0;
  *aCompiledFmtLen = out;
  *aRet = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// Walks the compiled form against the text into a zeroed date, so unnamed fields are 0: "%2D/%2H"
// against "07/13" sets day 7 and hour 13. Any failure stops the walk, sets *aValueSize to 0 and
// returns ACI_FAILURE.
ACI_RC mtdDateDecode(mtcTemplate* /*aTemplate*/, mtcColumn* /*aColumn*/, void* aValue, acp_uint32_t* aValueSize,
                     acp_uint8_t* aCompileFmt, acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t aTextLen,
                     ACI_RC* aRet) {
  if (aValue == nullptr || *aValueSize < kDateSize) {
    *aRet = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdDateType* date = static_cast<mtdDateType*>(aValue);
  memset(date, 0, kDateSize);
  const acp_uint8_t* text = aText;
  acp_uint32_t left = aTextLen;
  acp_uint32_t i = 0;
  ACI_RC rc = ACI_SUCCESS;
  while (i < aCompileFmtLen && rc == ACI_SUCCESS) {
    const acp_uint8_t c = aCompileFmt[i];
    // "%%" is one literal percent; any other '%' starts a three-byte directive of width and
    // letter.
    const bool percentPair = c == '%' && i + 1 < aCompileFmtLen && aCompileFmt[i + 1] == '%';
    if (c == '%' && !percentPair) {
      // A '%' within the last two bytes cannot hold width and letter.
      if (i + 2 >= aCompileFmtLen) {
        rc = sFail(mtErrInvalidDateDirective);
      } else {
        rc = sDecodeDirective(date, aCompileFmt[i + 1], aCompileFmt[i + 2], &text, &left);
      }
      i += 3;
    } else {
      // A literal character; "%%" stands for one percent sign.
      if (left > 0 && *text == c) {
        text++;
        left--;
      } else {
        // Literals must match exactly, with no case folding and no skipping of white space.
        rc = sFail(mtErrDateTextMismatch);
      }
      i += percentPair ? 2 : 1;
    }
  }
  if (rc != ACI_SUCCESS) {
    *aValueSize = 0;
    *aRet = ACI_FAILURE;
    return ACI_FAILURE;
  }
  *aValueSize = kDateSize;
  *aRet = ACI_SUCCESS;
  return ACI_SUCCESS;
}
