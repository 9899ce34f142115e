// The printf engine against the C library's snprintf over generated tables,
// the engine's own rules as explicit texts, and its buffer and stream sinks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AcpTestUtil.h"
#include "acpPrintf.h"

namespace {

// Formats into a 1024-byte buffer with the engine and records a failure, tagged with the format,
// unless it returns 0. A truncated or refused format therefore shows up here rather than as a
// silent short text. Arguments go through unchanged, so the caller must pass the types the format
// reads.
template <typename... A>
std::string sOurs(const char* aFormat, A... aArgs) {
  char sBuf[1024];
  const acp_rc_t sRC = acpSnprintf(sBuf, sizeof(sBuf), aFormat, aArgs...);
  EXPECT_EQ(sRC, 0) << aFormat;
  return sBuf;
}

// Same as sOurs but through the C library's snprintf, whose return value is ignored. The tables
// keep widths small enough that nothing near 1023 characters is produced.
template <typename... A>
std::string sLibc(const char* aFormat, A... aArgs) {
  char sBuf[1024];
  snprintf(sBuf, sizeof(sBuf), aFormat, aArgs...);
  return sBuf;
}

// Counts mismatches against the library and reports the first few.
struct Oracle {
  // Counts every comparison, so a test can assert that its skip rules did not prune the table to
  // almost nothing.
  int mChecked = 0;
  int mFailed = 0;
  // Runs the library first and then the engine on the same format and arguments. Every mismatch
  // raises mFailed, but only the first ten are reported, so one broken conversion cannot flood the
  // log. The tests then require mFailed to be zero.
  template <typename... A>
  void check(const std::string& aFormat, A... aArgs) {
    const std::string sExpected = sLibc(aFormat.c_str(), aArgs...);
    const std::string sGot = sOurs(aFormat.c_str(), aArgs...);
    mChecked++;
    if (sGot != sExpected && ++mFailed <= 10) {
      ADD_FAILURE() << "format \"" << aFormat << "\": got \"" << sGot << "\", library \"" << sExpected << "\"";
    }
  }
};

// Returns all 32 subsets of the five flags, with bit i of the mask choosing sFlags[i]. For
// example, mask 5 (bits 0 and 2) gives "- " and mask 31 gives "-+ #0".
std::vector<std::string> sFlagSets() {
  const char sFlags[] = "-+ #0";
  std::vector<std::string> sOut;
  for (int sMask = 0; sMask < 32; sMask++) {
    std::string s;
    for (int i = 0; i < 5; i++) {
      if ((sMask & (1 << i)) != 0) s += sFlags[i];
    }
    sOut.push_back(s);
  }
  return sOut;
}

// ---------------------------------------------------------------------------
// Generated tables

// Flags x width x precision x length x conversion for integers. Left out
// (they are the engine's own rules, tested below): a precision of 0 with the
// value 0 or with the "0" flag, and "#o" with a precision.
TEST(AcpPrintfOracle, Integers) {
  // Covers zero, both signs, and values that narrow under "hh" and "h" (300 becomes 44, 70000
  // becomes 4464). It also covers the 32-bit and 64-bit limits and 1LL << 40, which is zero once
  // narrowed to int.
  const long long sValues[] = {0,          1,         -1,           42,           -42,
                               255,        300,       70000,        -2147483647LL - 1,
                               2147483647, 1LL << 40, INT64_MIN,    INT64_MAX};
  const char* sLengths[] = {"", "hh", "h", "l", "ll", "z", "t"};
  const char* sConversions = "diouxX";
  const char* sWidths[] = {"", "1", "7", "*"};
  const char* sPrecisions[] = {"", ".0", ".1", ".5", ".*"};
  Oracle sOracle;
  for (const std::string& sFlag : sFlagSets()) {
    for (const char* sWidth : sWidths) {
      for (const char* sPrecision : sPrecisions) {
        for (const char* sLength : sLengths) {
          for (const char* c = sConversions; *c != '\0'; c++) {
            const std::string sFormat = "<%" + sFlag + sWidth + sPrecision + sLength + *c + ">";
            // These lengths get the value as long long; every other length gets it narrowed to
            // int, because "hh" and "h" still read an int from the argument list.
            const bool sLong = sLength[0] == 'l' || sLength[0] == 'z' || sLength[0] == 't';
            const bool sAltOctal = *c == 'o' && sFlag.find('#') != std::string::npos;
            const bool sZeroFlag = sFlag.find('0') != std::string::npos;
            for (const long long sValue : sValues) {
              // Whether the conversion will actually see zero: the value itself for the long
              // lengths, otherwise its int narrowing, or for "h"/"hh" also its short narrowing.
              // Note that the ternary binds as sLong ? a : (b || c), so 1LL << 40 counts as zero
              // for "%d" but not for "%lld".
              const bool sZeroValue = sLong ? sValue == 0 : static_cast<int>(sValue) == 0 ||
                                                                  (sLength[0] == 'h' && static_cast<short>(sValue) == 0);
              for (int sStarWidth : {9, -9}) {
                for (int sStarPrecision : {3, 0, -1}) {
                  // The effective precision: the star value for ".*", -1 (none) when absent,
                  // otherwise the digits after the dot (".5" gives 5). A negative star, such as
                  // -1, also means none.
                  const int sPrecisionValue =
                      strcmp(sPrecision, ".*") == 0 ? sStarPrecision : (sPrecision[0] == '\0' ? -1 : atoi(sPrecision + 1));
                  // Precision 0 is where the engine departs from the library: it still prints a
                  // zero value and keeps the "0" flag, and "#o" then prints one "0". These cases
                  // are left to OwnRules.
                  if (sPrecisionValue == 0 && (sZeroValue || sZeroFlag || sAltOctal)) continue;
                  // With a precision above 0, "#o" puts its "0" in front of the precision zeros,
                  // which makes the output one character longer than the library's (for example
                  // "%#.5o" of 8 gives 000010).
                  if (sPrecisionValue > 0 && sAltOctal) continue;
                  const bool sStarW = strcmp(sWidth, "*") == 0;
                  const bool sStarP = strcmp(sPrecision, ".*") == 0;
                  // When the precision is not starred, only the pass with sStarPrecision 3 runs,
                  // so each format is checked once per value instead of three times.
                  if (!sStarP && sStarPrecision != 3) continue;
                  if (!sStarW && sStarWidth != 9) continue;
                  // Star arguments come first, width before precision, then the value, in the
                  // order the format reads them.
                  if (sLong) {
                    if (sStarW && sStarP) sOracle.check(sFormat, sStarWidth, sStarPrecision, sValue);
                    else if (sStarW) sOracle.check(sFormat, sStarWidth, sValue);
                    else if (sStarP) sOracle.check(sFormat, sStarPrecision, sValue);
                    else sOracle.check(sFormat, sValue);
                  } else {
                    // Passing long long to "%d" or "%hd" would not match what the format reads, so
                    // the value is narrowed here first.
                    const int sInt = static_cast<int>(sValue);
                    if (sStarW && sStarP) sOracle.check(sFormat, sStarWidth, sStarPrecision, sInt);
                    else if (sStarW) sOracle.check(sFormat, sStarWidth, sInt);
                    else if (sStarP) sOracle.check(sFormat, sStarPrecision, sInt);
                    else sOracle.check(sFormat, sInt);
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(sOracle.mFailed, 0);
  // The count guard catches skip rules that silently exclude most of the table.
  EXPECT_GT(sOracle.mChecked, 100000);
}

// Strings and characters: width, precision and the "-" flag. The "0" flag
// and a null "%s" are the engine's own rules.
TEST(AcpPrintfOracle, StringsAndCharacters) {
  // The empty text and one longer than any width exercise both precision cutting and width
  // padding.
  const char* sTexts[] = {"", "a", "hello", "a longer text than any width here"};
  const char* sWidths[] = {"", "1", "8", "*"};
  const char* sPrecisions[] = {"", ".0", ".3", ".*"};
  Oracle sOracle;
  // "+", " " and "#" should have no effect on strings. "0" is left out because the engine pads
  // strings with zeros.
  for (const char* sFlag : {"", "-", "+", " ", "#", "-#"}) {
    for (const char* sWidth : sWidths) {
      const bool sStarW = strcmp(sWidth, "*") == 0;
      for (const char* sPrecision : sPrecisions) {
        const bool sStarP = strcmp(sPrecision, ".*") == 0;
        const std::string sFormat = std::string("[%") + sFlag + sWidth + sPrecision + "s]";
        for (const char* sText : sTexts) {
          // Each star value serves width, precision or both. 6 pads; -6 left-justifies as a width
          // and counts as no precision; 2 cuts "hello" to "he".
          for (int sStar : {6, -6, 2}) {
            if (sStarW && sStarP) sOracle.check(sFormat, sStar, sStar, sText);
            else if (sStarW) sOracle.check(sFormat, sStar, sText);
            else if (sStarP) sOracle.check(sFormat, sStar, sText);
            else sOracle.check(sFormat, sText);
          }
        }
        // "%c" takes no precision, so the character format is built only in the pass without one.
        // 0x141 is above 255, which checks that only its unsigned char conversion is printed.
        if (sPrecision[0] == '\0') {
          const std::string sChar = std::string("[%") + sFlag + sWidth + "c]";
          for (int sValue : {int{'x'}, 0x141, int{' '}}) {
            // The comma operator runs both a positive and a negative star width for the same
            // character.
            if (sStarW) sOracle.check(sChar, 5, sValue), sOracle.check(sChar, -5, sValue);
            else sOracle.check(sChar, sValue);
          }
        }
      }
    }
  }
  EXPECT_EQ(sOracle.mFailed, 0);
}

// Includes infinities, NaN, the largest finite value, the smallest subnormal, and values close to
// a rounding step such as 99999.95 and 9.5. -0.0 is kept out because its sign is an engine rule.
const double FLOAT_VALUES[] = {0.0,       1.0,        -1.0,          0.5,       0.1,
                               1.0 / 3,   -2.0 / 3,   123.456,       -98765.4321, 1e-5,
                               1.5e-7,    99999.95,   1e15,          123456789.0, 6.02214076e23,
                               2.5e-300,  1.7976931348623157e308,     4.9406564584124654e-324,
                               HUGE_VAL,  -HUGE_VAL,  NAN,           0.000123456, 9.5,
                               1e100,     -3.14159265358979};

// "f" and "g" within 17 digits come from the library's own digits and match
// it exactly; "#g" (which keeps the zeros of "f") and -0.0 are the engine's
// own rules.
TEST(AcpPrintfOracle, FixedAndGeneral) {
  const char* sWidths[] = {"", "3", "14", "*"};
  const char* sPrecisions[] = {"", ".0", ".1", ".3", ".6", ".10", ".17", ".*"};
  Oracle sOracle;
  for (const std::string& sFlag : sFlagSets()) {
    for (const char* sWidth : sWidths) {
      for (const char* sPrecision : sPrecisions) {
        for (const char* sConversion : {"f", "F", "g", "G"}) {
          // OR-ing with 0x20 lowercases 'G', so both "#g" and "#G" are skipped; the engine keeps
          // the trailing zeros of "f" there.
          if ((sConversion[0] | 0x20) == 'g' && sFlag.find('#') != std::string::npos) continue;
          const std::string sFormat = "<%" + sFlag + sWidth + sPrecision + sConversion + ">";
          const bool sStarW = strcmp(sWidth, "*") == 0;
          const bool sStarP = strcmp(sPrecision, ".*") == 0;
          for (const double sValue : FLOAT_VALUES) {
            if (sStarW && sStarP) {
              // The second call uses a negative width, which left-justifies, and precision -1,
              // which means the default of 6.
              sOracle.check(sFormat, 12, 4, sValue);
              sOracle.check(sFormat, -12, -1, sValue);
            } else if (sStarW) {
              sOracle.check(sFormat, 12, sValue);
              sOracle.check(sFormat, -12, sValue);
            } else if (sStarP) {
              // Precision 2, then -3, which counts as no precision and so prints 6 digits.
              sOracle.check(sFormat, 2, sValue);
              sOracle.check(sFormat, -3, sValue);
            } else {
              sOracle.check(sFormat, sValue);
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(sOracle.mFailed, 0);
  // Guards against the "#g" skip or a table edit removing most cases.
  EXPECT_GT(sOracle.mChecked, 50000);
}

// "e" up to precision 9 on values away from a half at that precision (the
// digits come from ecvt, which scales by a power of ten first).
TEST(AcpPrintfOracle, Exponent) {
  // Values stay away from a half at precisions up to 9, so ecvt scaling by a power of ten cannot
  // change the last digit printed.
  const double sValues[] = {0.0,      1.0,         -1.0,       0.5,        1.0 / 3,       -2.0 / 3,
                            123.4567891234, -98765.43219876, 1e-10, 3.14159265358979e100,
                            2.718281828459045e-300, 6.02214076e23, HUGE_VAL, -HUGE_VAL, NAN,
                            1.7976931348623157e308, 7.0, 0.0001234567891};
  const char* sWidths[] = {"", "5", "20", "*"};
  const char* sPrecisions[] = {"", ".0", ".1", ".3", ".6", ".9"};
  Oracle sOracle;
  for (const std::string& sFlag : sFlagSets()) {
    for (const char* sWidth : sWidths) {
      for (const char* sPrecision : sPrecisions) {
        for (const char* sConversion : {"e", "E"}) {
          const std::string sFormat = "<%" + sFlag + sWidth + sPrecision + sConversion + ">";
          for (const double sValue : sValues) {
            // The precision list has no ".*", so only the width can be starred: 16 pads on the
            // left and -16 on the right.
            if (strcmp(sWidth, "*") == 0) {
              sOracle.check(sFormat, 16, sValue);
              sOracle.check(sFormat, -16, sValue);
            } else {
              sOracle.check(sFormat, sValue);
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(sOracle.mFailed, 0);
}

// Beyond precision 9 the "e" digits are ecvt's own (at most 17, then zeros).
TEST(AcpPrintfOracle, ExponentDigitsComeFromEcvt) {
  const double sValues[] = {1.0 / 3, -2.0 / 3, 123.4567891234, 6.02214076e23, 2.718281828459045e-300,
                            1.7976931348623157e308, 0.1};
  for (const double sValue : sValues) {
    for (int sPrecision = 10; sPrecision <= 24; sPrecision++) {
      char sDigits[1024];
      int sPoint = 0;
      int sSign = 0;
      // Asks for precision+1 significant digits: one before the point and precision after it.
      // sPoint is the decimal exponent plus one, and sSign is nonzero for negatives.
      ASSERT_EQ(ecvt_r(sValue, sPrecision + 1, &sPoint, &sSign, sDigits, sizeof(sDigits)), 0);
      std::string sExpected = sSign != 0 ? "-" : "";
      sExpected += sDigits[0];
      sExpected += '.';
      // After the first digit, at most 16 more come from ecvt (17 in all). Zeros then fill up to
      // the precision; at precision 24 that means 16 digits followed by 8 zeros.
      sExpected += std::string(sDigits + 1).substr(0, 16);
      sExpected.append(static_cast<size_t>(sPrecision - (strlen(sDigits) - 1 < 16 ? strlen(sDigits) - 1 : 16)), '0');
      char sExp[16];
      // The exponent is sPoint-1, printed with a sign and at least two digits. For 0.1, sPoint is
      // 0, giving "e-01".
      snprintf(sExp, sizeof(sExp), "e%c%02d", sPoint - 1 < 0 ? '-' : '+', abs(sPoint - 1));
      sExpected += sExp;
      EXPECT_EQ(sOurs("%.*e", sPrecision, sValue), sExpected) << sValue << " precision " << sPrecision;
    }
  }
  // "%.20f" of 1/3: 17 digits from the library, then zeros.
  EXPECT_EQ(sOurs("%.20f", 1.0 / 3), "0.33333333333333331000");
  // "e" scales first, so its 17th digit differs from that of "f".
  EXPECT_EQ(sOurs("%.25e", 1.0 / 3), "3.3333333333333330000000000e-01");
}

// Covers numbered arguments in any order, reuse of one argument, width and precision taken from
// numbered arguments, and the sequential "*" form. Each is compared with the library.
TEST(AcpPrintfOracle, Positional) {
  Oracle sOracle;
  sOracle.check("%2$s %1$s", "a", "b");
  sOracle.check("%1$d %1$d %2$x", 7, 255);
  sOracle.check("%3$s|%1$s|%2$s", "x", "y", "z");
  sOracle.check("%1$*2$d|", 42, 6);
  sOracle.check("%1$-*2$d|", 42, 6);
  sOracle.check("%1$.*2$f", 3.14159, 2);
  sOracle.check("%2$*1$.*3$e", 12, 1234.5678, 3);
  sOracle.check("%1$lld %2$c %3$g %4$s", 1LL << 50, 'q', 0.25, "end");
  sOracle.check("%*d|%-*d|%.*s", 5, 1, 5, 2, 2, "abcdef");
  EXPECT_EQ(sOracle.mFailed, 0);
}

// ---------------------------------------------------------------------------
// The engine's own rules

TEST(AcpPrintf, PartExamples) {
  // Each mGot is computed while the array is initialized, so all formatting runs before any check.
  // A mismatch prints the engine's text next to the expected one.
  struct Case {
    std::string mGot;
    const char* mExpected;
  } const sCases[] = {
      {sOurs("%5d", -42), "  -42"},
      {sOurs("%-5d|", -42), "-42  |"},
      {sOurs("%05d", -42), "-0042"},
      {sOurs("%+d", 5), "+5"},
      {sOurs("% d", 5), " 5"},
      {sOurs("%.3d", 7), "007"},
      {sOurs("%08.3d", 7), "     007"},
      {sOurs("%.0d", 0), "0"},
      {sOurs("%#x", 255), "0xff"},
      {sOurs("%#x", 0), "0"},
      {sOurs("%#o", 8), "010"},
      {sOurs("%p", static_cast<void*>(nullptr)), "0"},
      {sOurs("%hhd", 300), "44"},
      {sOurs("%hd", 70000), "4464"},
      {sOurs("%lld", INT64_MIN), "-9223372036854775808"},
      {sOurs("%s", static_cast<char*>(nullptr)), "(null)"},
      {sOurs("%.2s", "abcdef"), "ab"},
      {sOurs("%5%"), "    %"},
      {sOurs("%2$s %1$s", "a", "b"), "b a"},
      {sOurs("%q"), "%q"},
      {sOurs("100%"), "100%"},
      {sOurs("%e", 12345.678), "1.234568e+04"},
      {sOurs("%E", 1e-300), "1.000000E-300"},
      {sOurs("%.0e", 5.0), "5e+00"},
      {sOurs("%#.0e", 5.0), "5.e+00"},
      {sOurs("%f", 0.5), "0.500000"},
      {sOurs("%.2f", 0.001234), "0.00"},
      {sOurs("%8.3f", 0.001234), "   0.001"},
      {sOurs("%#.0f", 5.0), "5."},
      {sOurs("%f", -0.0), "0.000000"},
      {sOurs("%g", 100000.0), "100000"},
      {sOurs("%g", 1000000.0), "1e+06"},
      {sOurs("%g", 0.0001), "0.0001"},
      {sOurs("%G", 1e-5), "1E-05"},
      {sOurs("%f", HUGE_VAL), "inf"},
      {sOurs("%f", -HUGE_VAL), "-inf"},
      {sOurs("%+F", NAN), "+NAN"},
      {sOurs("%05f", HUGE_VAL), "  inf"},
  };
  for (const Case& sCase : sCases) {
    EXPECT_EQ(sCase.mGot, sCase.mExpected);
  }
}

// Where the engine differs from the C library on purpose.
TEST(AcpPrintf, OwnRules) {
  // Same layout as PartExamples; every text here is one the C library would print differently.
  struct Case {
    std::string mGot;
    const char* mExpected;
  } const sCases[] = {
      // A precision of 0 still prints a zero value, and keeps the "0" flag.
      {sOurs("[%.0d]", 0), "[0]"},
      {sOurs("[%05.0d]", 3), "[00003]"},
      {sOurs("[%#.0o]", 0), "[0]"},
      // "#o" puts its "0" in front of the precision zeros.
      {sOurs("[%#.5o]", 8), "[000010]"},
      // "%p" is "%#lx": null has no prefix.
      {sOurs("[%p]", reinterpret_cast<void*>(0x1234)), "[0x1234]"},
      {sOurs("[%5p]", static_cast<void*>(nullptr)), "[    0]"},
      // The "0" flag pads strings and characters with zeros; "%%" pads too.
      {sOurs("[%05s]", "ab"), "[000ab]"},
      {sOurs("[%05c]", 'a'), "[0000a]"},
      {sOurs("[%-5%]"), "[%    ]"},
      {sOurs("[%05%]"), "[0000%]"},
      // A null "%s" pads as an empty text, then prints "(null)".
      {sOurs("[%8s]", static_cast<char*>(nullptr)), "[        (null)]"},
      {sOurs("[%-3s]", static_cast<char*>(nullptr)), "[(null)   ]"},
      // A zero has no "-" sign; NaN never has one.
      {sOurs("[%e]", -0.0), "[0.000000e+00]"},
      {sOurs("[%g]", -0.0), "[0]"},
      {sOurs("[%+f]", -0.0), "[+0.000000]"},
      {sOurs("[%f]", -NAN), "[nan]"},
      {sOurs("[%f]", -0.0001), "[-0.000100]"},
      // With "#", "g" keeps the trailing zeros that "f" prints.
      {sOurs("[%#g]", 1.0), "[1.000000]"},
      {sOurs("[%#g]", 1.5), "[1.500000]"},
      {sOurs("[%#g]", 100000.0), "[100000.000000]"},
      {sOurs("[%#g]", 1e10), "[1e+10]"},
      // Unknown conversions stay literal and take no argument.
      {sOurs("[%Lf|%d]", 7), "[%Lf|7]"},
      {sOurs("[%jd|%d]", 7), "[%jd|7]"},
      {sOurs("[%a|%s]", "x"), "[%a|x]"},
      {sOurs("[%5q|%s]", "x"), "[%5q|x]"},
      {sOurs("[%*q|%d]", 4), "[%*q|4]"},
      {sOurs("%"), "%"},
      {sOurs("[%ll]"), "[%ll]"},
      // Rounding that carries into the next power of ten keeps the digits
      // asked for.
      {sOurs("[%.0e]", 9.96), "[1e+01]"},
      {sOurs("[%.3e]", 9.9999999), "[1.000e+01]"},
      {sOurs("[%.2e]", -99.96), "[-1.00e+02]"},
      // Width from a negative "*" left-justifies; a negative "*" precision
      // counts as none.
      {sOurs("[%*d]", -4, 7), "[7   ]"},
      {sOurs("[%.*f]", -2, 0.5), "[0.500000]"},
  };
  for (const Case& sCase : sCases) {
    EXPECT_EQ(sCase.mGot, sCase.mExpected);
  }
}

TEST(AcpPrintf, CountedStrings) {
  char sText[] = "counted text";
  // A length of -1 means the text has not been counted yet. "%S" counts up to the terminator and
  // stores 12 back into the struct.
  acp_str_t sStr = {0, -1, -1, sText};
  EXPECT_EQ(sOurs("[%S]", &sStr), "[counted text]");
  EXPECT_EQ(sStr.mLength, 12);  // counted and stored back
  // Precision and width act on counted strings as on "%s": ".7" cuts the text to "counted", and
  // "-9.3" left-justifies "cou" in nine columns.
  EXPECT_EQ(sOurs("[%.7S|%-9.3S]", &sStr, &sStr), "[counted|cou      ]");
  // A stored length of 3 wins over the terminator, so only three characters print.
  acp_str_t sPrefix = {0, -1, 3, sText};  // a length shorter than the text
  EXPECT_EQ(sOurs("[%S]", &sPrefix), "[cou]");
  // With no text and 16 in the second field, the engine allocates a zero-filled 16-byte buffer and
  // sets the length to 0, then pads the empty text to width 3. The caller owns that buffer and
  // frees it.
  acp_str_t sEmpty = {0, 16, -1, nullptr};  // an own buffer not yet allocated
  EXPECT_EQ(sOurs("[%3S]", &sEmpty), "[   ]");
  ASSERT_NE(sEmpty.mString, nullptr);
  EXPECT_EQ(sEmpty.mString[15], '\0');
  EXPECT_EQ(sEmpty.mLength, 0);
  free(sEmpty.mString);
  EXPECT_EQ(sOurs("[%S]", static_cast<acp_str_t*>(nullptr)), "[(null)]");
}

// "%n" stores the count of characters produced so far and prints nothing; the length modifier
// picks the target type. "abc" gives 3; "%5d" gives 5 before "%lln"; after the "|" both "%hhn" and
// "%hn" store 6.
TEST(AcpPrintf, WrittenLength) {
  int sInt = -1;
  long long sLong = -1;
  signed char sChar = -1;
  short sShort = -1;
  EXPECT_EQ(sOurs("abc%n", &sInt), "abc");
  EXPECT_EQ(sInt, 3);
  EXPECT_EQ(sOurs("%5d%lln|%hhn%hn", 1, &sLong, &sChar, &sShort), "    1|");
  EXPECT_EQ(sLong, 5);
  EXPECT_EQ(sChar, 6);
  EXPECT_EQ(sShort, 6);
}

// ---------------------------------------------------------------------------
// Limits of the engine

TEST(AcpPrintf, RefusesFormatsBeyondItsArrays) {
  // The buffer is prefilled so the test can see whether a refused call still writes the
  // terminator.
  char sBuf[64] = "untouched";
  std::string sHundred;
  // 100 "%%" directives fit the engine's arrays exactly; their 100 output characters overflow 64
  // bytes, so the result is truncation, not refusal.
  for (int i = 0; i < 100; i++) sHundred += "%%";
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), sHundred.c_str()), ACP_RC_ETRUNC);  // 100 fit
  // One directive more is refused. The buffer, which held 63 '%' from the call before, is left as
  // an empty terminated string.
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), (sHundred + "%%").c_str()), ACP_RC_EINVAL);
  EXPECT_STREQ(sBuf, "");  // nothing produced, still terminated
  // Argument numbers above 100 are refused, whether they name a value or a star width.
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), "%101$d", 1), ACP_RC_EINVAL);
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), "%1$*101$d", 1), ACP_RC_EINVAL);
  // With exactly 100 arguments, "%100$d" succeeds and prints the hundredth one, 99, although the
  // format never names positions 1 through 99.
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), "%100$d", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 99),
            0);
  EXPECT_STREQ(sBuf, "99");
  std::string sSlots;
  // 101 "%c" conversions are refused as well, with no arguments passed.
  for (int i = 0; i < 101; i++) sSlots += "%c";
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), sSlots.c_str()), ACP_RC_EINVAL);
  // Width or precision digits too large for an int are refused rather than wrapped.
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), "%99999999999d", 1), ACP_RC_EINVAL);
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), "%.99999999999d", 1), ACP_RC_EINVAL);
}

// acpVsnprintfSize reports the full length the output needs, even when only a few bytes of it fit
// the buffer.
TEST(AcpPrintf, HugeWidthIsCountedNotStored) {
  char sBuf[8];
  acp_size_t sWritten = 0;
  // A C-style variadic lambda builds the va_list that acpVsnprintfSize takes.
  auto sSize = [&](const char* aFormat, ...) {
    va_list sArgs;
    va_start(sArgs, aFormat);
    const acp_rc_t sRC = acpVsnprintfSize(sBuf, sizeof(sBuf), &sWritten, aFormat, sArgs);
    va_end(sArgs);
    return sRC;
  };
  // An INT_MAX width is counted, not stored: 2147483647 characters are reported, while the 8-byte
  // buffer holds 7 spaces and the terminator.
  EXPECT_EQ(sSize("%2147483647d", 1), ACP_RC_ETRUNC);
  EXPECT_EQ(sWritten, 2147483647u);
  EXPECT_STREQ(sBuf, "       ");
  // Precision 3000000000 does not fit an int and is refused. 2000000000 does fit: "1." plus two
  // billion zeros is 2000000002 characters, of which the buffer keeps "1.00000".
  EXPECT_EQ(sSize("%.3000000000f|", 1.0), ACP_RC_EINVAL);
  EXPECT_EQ(sSize("%.2000000000f", 1.0), ACP_RC_ETRUNC);
  EXPECT_EQ(sWritten, 2000000002u);
  EXPECT_STREQ(sBuf, "1.00000");
}

// ---------------------------------------------------------------------------
// Sinks and front ends

TEST(AcpPrintf, BufferFrontEnds) {
  char sBuf[16];
  memset(sBuf, 'x', sizeof(sBuf));
  // Size 4 keeps three characters plus the terminator. Size 0 writes nothing, so sBuf[0] stays
  // 'x'.
  EXPECT_EQ(acpSnprintf(sBuf, 4, "%d", 12345), ACP_RC_ETRUNC);
  EXPECT_STREQ(sBuf, "123");
  memset(sBuf, 'x', sizeof(sBuf));
  EXPECT_EQ(acpSnprintf(sBuf, 0, "%d", 12345), ACP_RC_ETRUNC);
  EXPECT_EQ(sBuf[0], 'x');
  // A size of exactly length plus one fits and returns 0; one byte less truncates.
  EXPECT_EQ(acpSnprintf(sBuf, 5, "%d", 1234), 0);
  EXPECT_STREQ(sBuf, "1234");
  EXPECT_EQ(acpSnprintf(sBuf, 4, "%d", 1234), ACP_RC_ETRUNC);  // no room for the NUL
  EXPECT_STREQ(sBuf, "123");
  // A null format prints "(null)" and succeeds.
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), nullptr), 0);
  EXPECT_STREQ(sBuf, "(null)");
  EXPECT_EQ(acpSnprintf(sBuf, sizeof(sBuf), ""), 0);
  EXPECT_STREQ(sBuf, "");

  acp_size_t sWritten = 0;
  auto sSize = [&](acp_size_t aSize, const char* aFormat, ...) {
    va_list sArgs;
    va_start(sArgs, aFormat);
    const acp_rc_t sRC = acpVsnprintfSize(sBuf, aSize, &sWritten, aFormat, sArgs);
    va_end(sArgs);
    return sRC;
  };
  // Even with size 0 the full length, 5, is reported. Six characters into 3 bytes keep "ab" plus
  // the terminator and report 6.
  EXPECT_EQ(sSize(0, "%d", 12345), ACP_RC_ETRUNC);
  EXPECT_EQ(sWritten, 5u);
  EXPECT_EQ(sSize(3, "%s%s", "abc", "def"), ACP_RC_ETRUNC);
  EXPECT_EQ(sWritten, 6u);
  EXPECT_STREQ(sBuf, "ab");
}

TEST(AcpPrintf, StreamSinkStagesAndWrites) {
  AcpTempDir sDir;
  const std::string sPath = sDir.file("out");
  acp_std_file_t sFile;
  ASSERT_EQ(acpStdOpen(&sFile, sPath.c_str(), "w"), 0);
  // The 300-character run and the 200- and 150-column fields push the output across staging-buffer
  // boundaries. The file must match the library's formatting of the same arguments, followed by
  // the second call's text.
  const std::string sLong(300, 'L');  // a run larger than the staging buffer
  EXPECT_EQ(acpFprintf(&sFile, "%s|%200d|%-150s|%c", sLong.c_str(), 7, "pad", 'z'), 0);
  EXPECT_EQ(acpFprintf(&sFile, "%s", "(second)"), 0);
  ASSERT_EQ(acpStdClose(&sFile), 0);
  char sExpected[1024];
  snprintf(sExpected, sizeof(sExpected), "%s|%200d|%-150s|%c(second)", sLong.c_str(), 7, "pad", 'z');
  EXPECT_EQ(acpTestReadFile(sPath), sExpected);
}

TEST(AcpPrintf, StreamSinkReportsShortWrites) {
  // A memory stream of 64 bytes takes only part of longer output.
  char sMemory[64];
  // The stream is unbuffered, so each write from the engine reaches the 64-byte memory stream at
  // once. The shortfall is then reported as ACP_RC_EOF by acpFprintf itself, not later at fclose.
  FILE* sStream = fmemopen(sMemory, sizeof(sMemory), "w");
  ASSERT_NE(sStream, nullptr);
  setvbuf(sStream, nullptr, _IONBF, 0);
  acp_std_file_t sFile = {sStream};
  EXPECT_EQ(acpFprintf(&sFile, "%s", std::string(200, 'x').c_str()), ACP_RC_EOF);
  fclose(sStream);

  // A refused format writes nothing at all.
  char sLarge[1024];
  sStream = fmemopen(sLarge, sizeof(sLarge), "w");
  sFile.mFP = sStream;
  std::string sTooMany;
  for (int i = 0; i < 101; i++) sTooMany += "%%";
  // Through "%s" the 101 "%%" are plain text: all 202 characters are written after "abc".
  EXPECT_EQ(acpFprintf(&sFile, "abc%s", sTooMany.c_str()), 0);  // "%s" argument is text
  // Used as a format, the same text has 101 directives and is refused; ftell of 3 + 202 shows it
  // wrote nothing.
  EXPECT_EQ(acpFprintf(&sFile, sTooMany.c_str()), ACP_RC_EINVAL);
  fflush(sStream);
  EXPECT_EQ(ftell(sStream), 3 + 202);
  fclose(sStream);
}

}  // namespace
