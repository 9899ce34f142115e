// Helpers of the OAM tables: the field cleaners and number readers with
// their quirks, the event-type text, the separators read from OAM_CFG.ini,
// and the data-file path and whole-file writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "OamShmTestUtil.h"

using oamtest::LogCapture;
using oamtest::QzHome;

namespace {

// Each input is copied into a writable buffer, because rTrim edits in place and returns the
// pointer it was given. lTrim then runs on that trimmed result, so the third column shows both
// steps together. For example, "  55" stays "  55" after rTrim and becomes "55" after lTrim.
TEST(OamShmTrim, RightAndLeftTrimQuirks) {
  struct Case {
    const char* in;
    const char* right;  // rTrim
    const char* left;   // lTrim of the rTrim result
  };
  const Case cases[] = {
      {"12;\n", "12", "12"},
      {" ;;", "", ""},
      {"  55", "  55", "55"},
      {" 5", " 5", " 5"},       // the last character is never examined
      {"  a", "  a", "  a"},    // nor here: two blanks and one letter stay
      {"\t\t77 \t", "\t\t77", "77"},
      {"a;b;", "a;b", "a;b"},
      {"x\r\n", "x\r", "x\r"},  // '\r' is not removed
      {"", "", ""},
      {";", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.in + "]");
    // The copy includes the terminating zero, so rTrim has a terminated string to edit.
    std::vector<char> buf(c.in, c.in + strlen(c.in) + 1);
    char* r = rTrim(buf.data());
    EXPECT_EQ(r, buf.data());
    EXPECT_STREQ(r, c.right);
    EXPECT_STREQ(lTrim(r), c.left);
  }
  EXPECT_EQ(rTrim(nullptr), nullptr);
  EXPECT_EQ(lTrim(nullptr), nullptr);
}

// chkNumVal reads decimal unless "0x" appears, while hex2Dec always reads hexadecimal. So "10"
// gives 10 and 16, and " 42" gives 42 and 0x42 = 66. hex2Dec skips the minus sign, so "-1" gives
// 1. Decimal overflow such as "4294967295" gives -1 from chkNumVal, while hex2Dec keeps the low 32
// bits, 0x94967295.
TEST(OamShmNumbers, DecimalAndHexReading) {
  struct Case {
    const char* in;
    xi32 chk;  // chkNumVal
    xi32 hex;  // hex2Dec
  };
  const Case cases[] = {
      {"0x10", 16, 16},      {"0X1f", 31, 31},       {"10", 10, 16},          {"-1", -1, 1},
      {"abc", 0, 2748},      {"ff", 0, 255},         {"1g", 1, 16},           {"", 0, 0},
      {" 42", 42, 66},       {"12abc", 12, 0x12abc}, {"4294967295", -1, static_cast<xi32>(0x94967295u)},
      {"-2147483648", INT32_MIN, 0x47483648},
      {"99999999999999999999", -1, static_cast<xi32>(0x99999999u)},
      {"12 0x3", 0x120003, 0x120003},  // "0x" anywhere makes the whole text hexadecimal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(chkNumVal(c.in), c.chk);
    EXPECT_EQ(hex2Dec(c.in), c.hex);
  }
  // A null text reads as 0 in both readers.
  EXPECT_EQ(chkNumVal(nullptr), 0);
  EXPECT_EQ(hex2Dec(nullptr), 0);
}

// Any value outside the three known types, negative ones included, prints as "Unknown(n)" with n
// in decimal.
TEST(OamShmText, EventTypeNames) {
  EXPECT_STREQ(osUtilEventType2Str(fltEventTypeAlarm), "fltEventTypeAlarm");
  EXPECT_STREQ(osUtilEventType2Str(fltEventTypeFault), "fltEventTypeFault");
  EXPECT_STREQ(osUtilEventType2Str(fltEventTypeStatus), "fltEventTypeStatus");
  EXPECT_STREQ(osUtilEventType2Str(static_cast<FltEventType>(3)), "Unknown(3)");
  EXPECT_STREQ(osUtilEventType2Str(static_cast<FltEventType>(-7)), "Unknown(-7)");
}

// The key is read as spelled, FILED_SEPARATOR, and either a blank or '=' may separate it from its
// value. Only the first character of the value is kept, so ",," yields ','. A value of '#' counts
// as no value, so the default applies and a line is logged.
TEST(OamShmSeparators, FromTheGeneralSection) {
  struct Case {
    const char* label;
    const char* cfg;
    char line;
    char field;
    const char* logLine;
  };
  const Case cases[] = {
      {"configured", "[GENERAL]\nLINE_SEPARATOR |\nFILED_SEPARATOR ,,\n", '|', ',', nullptr},
      {"equals form", "[GENERAL]\nLINE_SEPARATOR=!\nFILED_SEPARATOR = :\n", '!', ':', nullptr},
      {"hash is no value", "[GENERAL]\nLINE_SEPARATOR ;\nFILED_SEPARATOR #\n", ';', '#',
       "use default[DEFAULT_FILED_SEPARATOR](ret=#)"},
      {"missing keys", "[GENERAL]\n", ';', '#', "get Line Separator fail.[DEFAULT_LINE_SEPARATOR](ret=;)"},
      {"key spelled FIELD is not read", "[GENERAL]\nFIELD_SEPARATOR ,\n", ';', '#',
       "use default[DEFAULT_FILED_SEPARATOR](ret=#)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh QZ_HOME per case keeps one case's OAM_CFG.ini from leaking into the next.
    QzHome home;
    home.writeCfg(c.cfg);
    LogCapture log;
    EXPECT_EQ(getLineSeparator(), c.line);
    EXPECT_EQ(getFieldSeparator(), c.field);
    if (c.logLine != nullptr) {
      EXPECT_TRUE(log.has(c.logLine)) << log.text();
    }
  }
}

// The name is placed under the data directory of QZ_HOME. A name of OAM_DATA_PATH_MAX characters
// cannot fit once that prefix is added, and without QZ_HOME no path is made.
TEST(OamShmDataFile, PathRules) {
  QzHome home;
  char path[OAM_DATA_PATH_MAX + 1];
  ASSERT_TRUE(oamShmDataPath("X.data", path));
  EXPECT_EQ(std::string(path), home.data("X.data"));
  std::string longName(OAM_DATA_PATH_MAX, 'n');
  EXPECT_FALSE(oamShmDataPath(longName.c_str(), path));
  unsetenv("QZ_HOME");
  EXPECT_FALSE(oamShmDataPath("X.data", path));
}

// The writer fills a temporary file and replaces the named file only on mCommit. A writer
// destroyed without committing removes its temporary.
TEST(OamShmDataFile, WriterReplacesTheFileWhole) {
  QzHome home;
  home.writeData("T.data", "old contents\n");
  {
    OamShmFileWriter w;
    ASSERT_TRUE(w.mOpen("T.data"));
    ASSERT_TRUE(w.mWrite("1#2;\n"));
    // Until the commit the old file stands untouched.
    EXPECT_EQ(home.readData("T.data"), "old contents\n");
    ASSERT_TRUE(w.mWrite("3#4;\n"));
    ASSERT_TRUE(w.mCommit());
  }
  EXPECT_EQ(home.readData("T.data"), "1#2;\n3#4;\n");
  const std::string tmp = home.data("T.data") + "." + std::to_string(getpid()) + ".tmp";
  EXPECT_FALSE(oamtest::exists(tmp));
  {
    OamShmFileWriter w;
    ASSERT_TRUE(w.mOpen("T.data"));
    w.mWrite("half");
    EXPECT_TRUE(oamtest::exists(tmp));
  }
  // Abandoned: the temporary goes, the file stays.
  EXPECT_FALSE(oamtest::exists(tmp));
  EXPECT_EQ(home.readData("T.data"), "1#2;\n3#4;\n");

  // Removing the data directory makes mOpen fail and log the name it could not open.
  oamtest::removeTree(home.dir() + "/COMMON/data");
  LogCapture log;
  OamShmFileWriter w;
  EXPECT_FALSE(w.mOpen("T.data"));
  EXPECT_TRUE(log.has("file open error: name(")) << log.text();
}

// An empty text becomes one blank, or a tab when the field separator is itself a blank, so the
// field never reads as empty.
TEST(OamShmDataFile, EmptyTextsAndBreakingTexts) {
  oamtest::setSeparators('#', ';');
  EXPECT_STREQ(oamShmFileText("abc"), "abc");
  EXPECT_STREQ(oamShmFileText(""), " ");
  oamtest::setSeparators(' ', ';');
  EXPECT_STREQ(oamShmFileText(""), "\t");
  oamtest::setSeparators('#', ';');
  const char ok[8] = "a b,c";
  EXPECT_FALSE(oamShmTextBreaksRecord(ok, sizeof(ok)));
  // A field separator, a line separator or a newline inside the text would split the record.
  for (const char* bad : {"a#b", "a;b", "a\nb"}) EXPECT_TRUE(oamShmTextBreaksRecord(bad, strlen(bad) + 1)) << bad;
  // Only the bytes inside the field count.
  const char unterminated[3] = {'a', 'b', 'c'};
  // Only the given length is scanned, so the three bytes need no terminator.
  EXPECT_FALSE(oamShmTextBreaksRecord(unterminated, sizeof(unterminated)));
  char dst[4];
  // At most size − 1 characters are copied, then a terminator, so "abcdef" into four bytes gives
  // "abc".
  oamShmCopyText(dst, "abcdef", sizeof(dst));
  EXPECT_STREQ(dst, "abc");
}

}  // namespace
