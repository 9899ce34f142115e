// Language modules and registry: lookups and their error texts, character
// steps of every set, identifier normalisation, UTF-16 case, keywords.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "aciConv.h"
#include "aciErrorMgr.h"
#include "mtcl.h"

namespace {

// A message table for section 2 whose entry 7 prints the parameter text, so
// that the text can be read back.
void registerMessages() {
  // Eight entries, so that index 7 exists; every other entry is an empty string.
  static acp_char_t sEmpty[] = "";
  static acp_char_t sLanguage[] = "<0%s>";
  static acp_char_t* sTable[8] = {sEmpty, sEmpty, sEmpty, sEmpty, sEmpty, sEmpty, sEmpty, sLanguage};
  // Registration must succeed, since the tests later compare the text that mtErrLanguageNotFound
  // leaves behind.
  ASSERT_EQ(aciRegistErrorFromBuffer(0x20000000, 0, 8, sTable), 0);
}

// Each test starts with the messages registered and the registry started on US7ASCII. It ends with
// mtlFinalize, which must return 0.
class Mtcl : public ::testing::Test {
 protected:
  void SetUp() override {
    registerMessages();
    ASSERT_EQ(mtlInitialize("US7ASCII", 1), 0);
  }
  void TearDown() override { EXPECT_EQ(mtlFinalize(), 0); }
};

// The name is passed with its length, so only aName.size() bytes take part in the lookup. Any
// nonzero result becomes nullptr, which the tests compare against.
const mtlModule* byName(const std::string& aName) {
  const mtlModule* m = nullptr;
  return mtlModuleByName(&m, aName.data(), static_cast<acp_uint32_t>(aName.size())) == 0 ? m : nullptr;
}

TEST_F(Mtcl, EveryNameAndIdFindsItsModule) {
  // One expected module: its names in list order, its id, its converter id and its precision for
  // 10 characters.
  struct Row {
    const mtlModule* module;
    std::vector<std::string> names;
    acp_uint32_t id;
    acp_sint32_t converter;
    acp_uint32_t maxPrecisionOf10;
  };
  // The rows follow the order of mtlModules and mtlModulesForClient, because row i is compared
  // against index i of both arrays.
  const Row rows[] = {
      {&mtclUTF8, {"UTF8"}, 10000, ACICONV_UTF8_ID, 30},
      {&mtclUTF16, {"UTF16", "UTF16BE"}, 11000, ACICONV_UTF16_ID, 20},
      {&mtclAscii, {"ASCII", "US7ASCII", "ENGLISH"}, 20000, ACICONV_ASCII_ID, 10},
      {&mtclKSC5601, {"KSC5601", "KO16KSC5601", "KOREAN"}, 30000, ACICONV_KSC5601_ID, 20},
      {&mtclShiftJIS, {"SHIFTJIS", "JAPANESE"}, 40000, ACICONV_SHIFTJIS_ID, 20},
      {&mtclEUCJP, {"EUCJP", "EUC-JP", "EUC_JP"}, 41000, ACICONV_EUCJP_ID, 30},
      {&mtclGB231280, {"GB231280", "ZHS16CGB231280", "CHINESE"}, 50000, ACICONV_GB231280_ID, 20},
      {&mtclBig5, {"BIG5", "ZHT16BIG5", "TAIWAN"}, 51000, ACICONV_BIG5_ID, 20},
      {&mtclMS949, {"MS949", "CP949", "WINDOWS949"}, 31000, ACICONV_MS949_ID, 20},
      {&mtclMS936, {"MS936", "CP936", "GBK", "ZHS16GBK", "WINDOWS936"}, 52000, ACICONV_MS936_ID, 20},
      {&mtclMS932, {"MS932", "CP932", "WINDOWS-31J"}, 42000, ACICONV_MS932_ID, 20},
  };
  for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
    const Row& r = rows[i];
    EXPECT_EQ(mtlModules[i], r.module);
    EXPECT_EQ(mtlModulesForClient[i], r.module);
    std::vector<std::string> listed;
    // The names form a linked list ending in null, each entry with its own length. The list must
    // hold exactly these names, in this order.
    for (const mtlName* n = r.module->names; n != nullptr; n = n->next) {
      listed.emplace_back(static_cast<const char*>(n->string), n->length);
    }
    EXPECT_EQ(listed, r.names);
    for (const std::string& n : r.names) {
      EXPECT_EQ(byName(n), r.module) << n;
    }
    const mtlModule* m = nullptr;
    ASSERT_EQ(mtlModuleById(&m, r.id), 0);
    EXPECT_EQ(m, r.module);
    EXPECT_EQ(r.module->id, r.id);
    EXPECT_EQ(mtlGetIdnCharSet(r.module), r.converter);
    // maxPrecision(10) grows with the set: it is 30 for UTF8 and EUC-JP, 20 for the two-byte sets
    // and UTF16, and 10 for ASCII.
    EXPECT_EQ(r.module->maxPrecision(10), r.maxPrecisionOf10);
  }
  // Index 11, after the eleven modules, is the null that ends the table.
  EXPECT_EQ(mtlModules[11], nullptr);
  // The default is the set named at mtlInitialize, here US7ASCII.
  EXPECT_EQ(mtlDefaultModule(), &mtclAscii);
  // Worked: 0x60000000 times 3 is 0x120000000, and keeping the low 32 bits leaves 0x20000000.
  EXPECT_EQ(mtclUTF8.maxPrecision(0x60000000u), 0x20000000u);  // 32-bit product
}

// A miss by name returns -1 and leaves the caller's pointer as it was. Lookup is case-sensitive,
// so the lower-case spelling of a listed name misses.
TEST_F(Mtcl, MissesRecordTheLanguageError) {
  const mtlModule* m = &mtclUTF8;
  EXPECT_EQ(mtlModuleByName(&m, "ko16ksc5601", 11), -1);
  EXPECT_EQ(m, &mtclUTF8);  // unchanged
  // The recorded text keeps the name exactly as given, in lower case.
  EXPECT_EQ(aciGetErrorCode(), mtErrLanguageNotFound);
  EXPECT_STREQ(aciGetErrorMsg(mtErrLanguageNotFound), "(Language=\"ko16ksc5601\")");
  // A prefix, a longer name and an empty name all miss.
  EXPECT_EQ(byName("UTF"), nullptr);
  EXPECT_EQ(byName("UTF8X"), nullptr);
  EXPECT_EQ(byName(""), nullptr);

  // A 300-byte name is reported with its first 255 bytes only.
  std::string sLong(300, 'x');
  EXPECT_EQ(byName(sLong), nullptr);
  EXPECT_EQ(std::string(aciGetErrorMsg(mtErrLanguageNotFound)), "(Language=\"" + std::string(255, 'x') + "\")");

  // A miss by id, unlike a miss by name, sets the output to null. The message then gives the
  // number, written with a lower-case "language=".
  EXPECT_EQ(mtlModuleById(&m, 12345), -1);
  EXPECT_EQ(m, nullptr);
  EXPECT_STREQ(aciGetErrorMsg(mtErrLanguageNotFound), "(language=12345)");
}

// This test has no fixture, so it controls every start and stop itself.
TEST(MtclLife, FailedStartKeepsNoTables) {
  registerMessages();
  // A start on an unknown name fails with the language error. Afterwards even UTF8 cannot be
  // found, so nothing from the failed start remains searchable, yet finalize still returns 0.
  EXPECT_EQ(mtlInitialize("NOSUCH", 0), -1);
  EXPECT_EQ(aciGetErrorCode(), mtErrLanguageNotFound);
  EXPECT_EQ(byName("UTF8"), nullptr);  // nothing left to search
  EXPECT_EQ(mtlFinalize(), 0);
  EXPECT_EQ(mtlInitialize("UTF16BE", 0), 0);
  EXPECT_EQ(mtlDefaultModule(), &mtclUTF16);
  // Starting again without a finalize succeeds and changes the default set.
  EXPECT_EQ(mtlInitialize("KOREAN", 1), 0);  // a second start replaces the first
  EXPECT_EQ(mtlDefaultModule(), &mtclKSC5601);
  EXPECT_EQ(mtlFinalize(), 0);
  // A second finalize in a row also returns 0.
  EXPECT_EQ(mtlFinalize(), 0);
  const mtlModule* m = nullptr;
  // After finalize, even UTF8's id 10000 is not found.
  EXPECT_EQ(mtlModuleById(&m, 10000), -1);
}

// ---------------------------------------------------------------------------
// Character steps

struct Step {
  // One nextCharPtr call: the set to step with, the input bytes, and the expected result and
  // cursor advance.
  const mtlModule* module;
  std::vector<uint8_t> bytes;
  mtlNCRet result;
  long advance;
};

// Each row is one call from the first byte, with the fence at the end of the bytes. In these rows
// a bad trail byte moves over the whole pair (NC_MB_INVALID). A lead byte with too few bytes left
// moves to the fence (NC_MB_INCOMPLETED). A byte that cannot start a character moves one
// (NC_INVALID). UTF16 steps one 2-byte unit per call, even inside a surrogate pair, and UTF8's
// four-byte lead 0xF0 is refused.
TEST(MtclNextChar, EverySetStepsByItsRules) {
  const Step steps[] = {
      {&mtclUTF8, {0x41}, NC_VALID, 1},
      {&mtclUTF8, {0xC3, 0xA9}, NC_VALID, 2},
      {&mtclUTF8, {0xC3, 0x41}, NC_MB_INVALID, 2},
      {&mtclUTF8, {0xE3, 0x81, 0x82}, NC_VALID, 3},
      {&mtclUTF8, {0xE3, 0x81}, NC_MB_INCOMPLETED, 2},
      {&mtclUTF8, {0xF0, 0x9F, 0x98, 0x80}, NC_INVALID, 1},
      {&mtclUTF8, {0x80}, NC_INVALID, 1},
      {&mtclUTF16, {0xD8, 0x00, 0xDC, 0x00}, NC_VALID, 2},
      {&mtclUTF16, {0x00}, NC_MB_INCOMPLETED, 1},
      {&mtclAscii, {0x7F}, NC_VALID, 1},
      {&mtclAscii, {0x80}, NC_INVALID, 1},
      {&mtclKSC5601, {0xB0, 0xA1}, NC_VALID, 2},
      {&mtclKSC5601, {0xB0, 0x41}, NC_MB_INVALID, 2},
      {&mtclKSC5601, {0xA0}, NC_INVALID, 1},
      {&mtclKSC5601, {0xB0}, NC_MB_INCOMPLETED, 1},
      {&mtclShiftJIS, {0xA0}, NC_VALID, 1},
      {&mtclShiftJIS, {0x88, 0x9F}, NC_VALID, 2},
      {&mtclShiftJIS, {0xFC, 0x7F}, NC_MB_INVALID, 2},
      {&mtclShiftJIS, {0xFD}, NC_INVALID, 1},
      {&mtclEUCJP, {0x7F}, NC_INVALID, 1},
      {&mtclEUCJP, {0x8E, 0xB1}, NC_VALID, 2},
      {&mtclEUCJP, {0x8E, 0xE0}, NC_MB_INVALID, 2},
      {&mtclEUCJP, {0x8F, 0xA1, 0xA1}, NC_VALID, 3},
      {&mtclEUCJP, {0x8F, 0xA1}, NC_MB_INCOMPLETED, 2},
      {&mtclEUCJP, {0xA0}, NC_INVALID, 1},
      {&mtclGB231280, {0xB0, 0xA1}, NC_VALID, 2},
      {&mtclGB231280, {0x81, 0x7F}, NC_MB_INVALID, 2},
      {&mtclGB231280, {0x80}, NC_INVALID, 1},
      {&mtclBig5, {0xA4, 0x40}, NC_VALID, 2},
      {&mtclBig5, {0xFF}, NC_INVALID, 1},
      {&mtclMS949, {0x81, 0x41}, NC_VALID, 2},
      {&mtclMS949, {0x81, 0x5B}, NC_MB_INVALID, 2},
      {&mtclMS936, {0x80}, NC_VALID, 1},
      {&mtclMS936, {0xFF}, NC_INVALID, 1},
      {&mtclMS932, {0xA5}, NC_VALID, 1},
      {&mtclMS932, {0x85, 0x40}, NC_INVALID, 1},
      {&mtclMS932, {0xED, 0x40}, NC_VALID, 2},
      {&mtclMS932, {0xF0, 0x40}, NC_INVALID, 1},
  };
  // The bytes are copied into a mutable vector because the call moves a non-const cursor. Both the
  // result and the distance moved are checked.
  for (const Step& s : steps) {
    std::vector<uint8_t> text = s.bytes;
    acp_uint8_t* cursor = text.data();
    mtlNCRet r = s.module->nextCharPtr(&cursor, text.data() + text.size());
    EXPECT_EQ(r, s.result) << s.module->id << " " << std::hex << int(s.bytes[0]);
    EXPECT_EQ(cursor - text.data(), s.advance) << s.module->id << " " << std::hex << int(s.bytes[0]);
  }
}

// mtlGetOneCharSize returns the byte length of the character at the position. Here that is 3 for
// the EUC-JP three-byte character, 1 for 'x', and 0 at the fence.
TEST(MtclNextChar, OneCharSize) {
  const acp_uint8_t eucjp[] = {0x8F, 0xA1, 0xA1, 'x'};
  EXPECT_EQ(mtlGetOneCharSize(eucjp, eucjp + 4, &mtclEUCJP), 3);
  EXPECT_EQ(mtlGetOneCharSize(eucjp + 3, eucjp + 4, &mtclEUCJP), 1);
  EXPECT_EQ(mtlGetOneCharSize(eucjp + 4, eucjp + 4, &mtclEUCJP), 0);
  const acp_uint8_t ms932[] = {0xA5};
  EXPECT_EQ(mtlGetOneCharSize(ms932, ms932 + 1, &mtclMS932), 1);
  // A text ending with a whole two-byte character leaves the cursor at the
  // fence with a valid result.
  acp_uint8_t gb[] = {'a', 0xB0, 0xA1};
  // Starting at the second byte, the pair B0 A1 ends exactly at the fence.
  acp_uint8_t* cursor = gb + 1;
  EXPECT_EQ(mtlGB231280NextChar(&cursor, gb + 3), NC_VALID);
  EXPECT_EQ(cursor, gb + 3);
}

// specialCharSize is the byte width of each of the seven entries: one in UTF8, two in UTF16. UTF16
// stores each entry with a zero high byte first and the ASCII value second.
TEST(MtclSpecialChars, OneAndTwoByteSets) {
  const char expected[] = {'%', '_', ' ', '\t', '\n', '\'', '\\'};
  ASSERT_EQ(mtclUTF16.specialCharSize, 2u);
  ASSERT_EQ(mtclUTF8.specialCharSize, 1u);
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(mtclAscii.specialCharSet[i][0], static_cast<acp_uint8_t>(expected[i]));
    EXPECT_EQ(mtclUTF16.specialCharSet[i][0], 0);
    EXPECT_EQ(mtclUTF16.specialCharSet[i][1], static_cast<acp_uint8_t>(expected[i])) << i;
  }
}

// ---------------------------------------------------------------------------
// Names and case

std::string sql(const char* aSource, int aLength) {
  // 64 bytes hold every name these tests pass. The result is read up to the first zero byte.
  char d[64];
  mtlMakeNameInSQL(d, aSource, aLength);
  return d;
}
std::string func(const char* aSource, int aLength) {
  char d[64];
  mtlMakeNameInFunc(d, aSource, aLength);
  return d;
}
std::string quoted(const char* aSource, int aLength) {
  char d[64];
  mtlMakeQuotedName(d, aSource, aLength);
  return d;
}

TEST_F(Mtcl, IdentifierNormalisation) {
  // Quotes of either kind are stripped and the case is kept, while a bare name is upper-cased.
  EXPECT_EQ(sql("\"abc\"", 5), "abc");
  EXPECT_EQ(sql("'aBc'", 5), "aBc");
  EXPECT_EQ(sql("abc", 3), "ABC");
  // A quote at the end alone is no quoting, so the name is upper-cased and the quote kept.
  EXPECT_EQ(sql("a\"", 2), "A\"");
  // A null source gives an empty name whatever the length.
  EXPECT_EQ(sql(nullptr, 3), "");
  // The function form keeps double quotes in place, and in a bare name digits and '_' pass
  // unchanged.
  EXPECT_EQ(func("\"abc\"", 5), "\"abc\"");
  EXPECT_EQ(func("abc_1", 5), "ABC_1");
  // A bare name is wrapped in double quotes, a single-quoted name is left as given, and copying
  // stops at a zero byte before the length.
  EXPECT_EQ(quoted("abc", 3), "\"abc\"");
  EXPECT_EQ(quoted("'x'", 3), "'x'");
  EXPECT_EQ(quoted("ab\0cd", 5), "\"ab\"");

  // Only the bytes copied are upper-cased: what lies behind an early zero
  // byte of the source is never read or changed.
  char d[8];
  memset(d, 'q', sizeof(d));
  mtlMakeNameInSQL(d, "ab\0de", 5);
  EXPECT_STREQ(d, "AB");
  EXPECT_EQ(std::string(d + 3, 2), "qq");
  // Index 5, the given length, still receives a zero byte, while indexes 3 and 4 keep their fill.
  EXPECT_EQ(d[5], '\0');

  // Trailing bytes of a multi-byte character are left alone: the trail of
  // the MS949 pair 0x81 0x61 has the value of 'a'.
  ASSERT_EQ(mtlInitialize("MS949", 1), 0);
  // Under MS949, 0x81 0x61 is one character whose trail byte is left alone, though its value is
  // 'a'.
  EXPECT_EQ(sql("a\x81\x61z", 4), "A\x81\x61Z");
  // Switching back to US7ASCII, where each byte is a character, makes 0x61 become 0x41. It also
  // leaves the fixture's set in place for TearDown.
  ASSERT_EQ(mtlInitialize("US7ASCII", 1), 0);
  EXPECT_EQ(sql("a\x81\x61z", 4), "A\x81\x41Z");
}

// Each unit goes in and out as two big-endian bytes, and each row gives its expected upper and
// lower form.
TEST(MtclCase, Utf16UpperAndLower) {
  struct Row {
    uint16_t unit, upper, lower;
  };
  // ASCII letters map both ways. 0x0130 stays in upper case and lowers to 0x0069, while 0x0131
  // uppers to 0x0049 and stays in lower case. 0x10A0 and 0x2D00, and 0x10C5 and 0x2D25, are pairs,
  // but 0x10D0 is left alone. 0x0265, 0xAC00 and 0xFF41 are also unchanged.
  const Row rows[] = {
      {0x0061, 0x0041, 0x0061}, {0x0041, 0x0041, 0x0061}, {0x0130, 0x0130, 0x0069}, {0x0131, 0x0049, 0x0131},
      {0x10A0, 0x10A0, 0x2D00}, {0x2D25, 0x10C5, 0x2D25}, {0x10D0, 0x10D0, 0x10D0}, {0x0265, 0x0265, 0x0265},
      {0xAC00, 0xAC00, 0xAC00}, {0xFF41, 0xFF41, 0xFF41}, {0x00E9, 0x00C9, 0x00E9}, {0x03C3, 0x03A3, 0x03C3},
  };
  for (const Row& r : rows) {
    // The high byte goes first, so 0xAC00 is stored as AC 00.
    acp_uint8_t in[2] = {static_cast<acp_uint8_t>(r.unit >> 8), static_cast<acp_uint8_t>(r.unit)};
    acp_uint8_t out[2];
    mtlGetUTF16UpperStr(out, in);
    EXPECT_EQ(out[0] << 8 | out[1], r.upper) << std::hex << r.unit;
    mtlGetUTF16LowerStr(out, in);
    EXPECT_EQ(out[0] << 8 | out[1], r.lower) << std::hex << r.unit;
  }
}

// ---------------------------------------------------------------------------
// Keywords

bool matches(mtlMatchFunc aFunc, const char* aText) {
  // A match function returns 0 for a match. The length comes from strlen, so no text here may hold
  // a zero byte.
  return aFunc(reinterpret_cast<const acp_uint8_t*>(aText), static_cast<acp_uint32_t>(strlen(aText))) == 0;
}

// Index 6 of a next-day set is Saturday, in the Sunday-to-Saturday order of the days list below.
TEST(MtclKeyword, DaysAndDateParts) {
  const mtlMatchFunc sat = mtclKSC5601NextDaySet[6];
  EXPECT_TRUE(matches(sat, "sat"));
  // The three-letter form and the full name both match, in any case, but "satu" is neither and
  // fails.
  EXPECT_TRUE(matches(sat, "Saturday"));
  // The KSC5601 set also takes its own two-byte and six-byte spellings, but not the three-byte cut
  // of the longer one. The ASCII set refuses the two-byte spelling.
  EXPECT_TRUE(matches(sat, "\xC5\xE4"));
  EXPECT_TRUE(matches(sat, "\xC5\xE4\xBF\xE4\xC0\xCF"));
  EXPECT_FALSE(matches(sat, "\xC5\xE4\xBF"));
  EXPECT_FALSE(matches(sat, "satu"));
  EXPECT_FALSE(matches(mtclAsciiNextDaySet[6], "\xC5\xE4"));
  EXPECT_TRUE(matches(mtclAsciiNextDaySet[6], "SAT"));

  // The thirteen extract words, in set order from century to microsecond. Each word matches its
  // own index only, in both sets and whatever its case.
  const char* const english[] = {"century", "YEAR",   "Quarter", "month", "week",   "weekofmonth", "day",
                                 "dayofyear", "dayofweek", "hour", "minute", "second", "microsecond"};
  for (int i = 0; i < 13; i++) {
    for (int j = 0; j < 13; j++) {
      EXPECT_EQ(matches(mtclAsciiExtractSet[j], english[i]), i == j) << i << " " << j;
      EXPECT_EQ(matches(mtclKSC5601ExtractSet[j], english[i]), i == j) << i << " " << j;
    }
  }
  // The KSC5601 set also takes its own spellings at indexes 12 and 5, while the ASCII set's index
  // 3 refuses KSC5601 bytes.
  EXPECT_TRUE(matches(mtclKSC5601ExtractSet[12], "\xB8\xB6\xC0\xCC\xC5\xA9\xB7\xCE\xC3\xCA"));
  EXPECT_TRUE(matches(mtclKSC5601ExtractSet[5], "\xBF\xF9\xC1\xDF\xC1\xD6"));
  EXPECT_FALSE(matches(mtclAsciiExtractSet[3], "\xBF\xF9"));
  // Mixed forms, both short and full and in several cases, each match only their own day index.
  const char* const days[] = {"sun", "MONDAY", "tue", "Wednesday", "thu", "FRI", "saturday"};
  for (int i = 0; i < 7; i++) {
    for (int j = 0; j < 7; j++) {
      EXPECT_EQ(matches(mtclAsciiNextDaySet[j], days[i]), i == j);
    }
  }
}

}  // namespace
