// INI reader: lookups, section reads, updates and their failure paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LogTestUtil.h"
#include "UCfg.h"
#include "ULog.h"

using namespace logtest;

namespace {

// The lines cover one case each: a comment token inside a value, a key with no value, a value of
// exactly nine characters, "=" with and without spaces, a comma list holding a non-number, a
// number with trailing letters, an indented bracket line, a header with trailing text, a second
// header that differs from GENERAL only in case, and a last line with no newline.
const char kIni[] =
    "# leading comment\n"
    "\n"
    "[GENERAL]\n"
    "name   value1 value2 #c value3\n"
    "empty\n"
    "exact  123456789\n"
    "eq = 5\n"
    "joined=7\n"
    "ports 10, 20 x30\n"
    "num 42abc\n"
    "  [NOTHDR] v\n"
    "  # indented comment\n"
    "[OTHER]   trailing text\n"
    "name other\n"
    "only here\n"
    "[general]\n"
    "dup x\n"
    "[LAST]\n"
    "final lastvalue";  // no final newline

// Each test starts from a fresh temporary directory holding test.ini. The library's own records go
// to cfg.log there under L_FILE | L_MIN with only LIBCFG in the process mask, so tests can search
// that file for the library's MIN failure records.
class UCfgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(mIni, kIni);
    // snprintf with the array size keeps the path inside g_destFile. The kept descriptor is reset
    // to -1 so this test's records open cfg.log rather than reusing a file left by an earlier
    // test.
    snprintf(g_destFile, sizeof(g_destFile), "%s", mDir.mFile("cfg.log").c_str());
    m_destFd = -1;
    m_netFd = 0;
    g_logLev = L_FILE | L_MIN;
    g_procMask = LIBCFG;
  }
  std::string mLog() { return readFile(mDir.mFile("cfg.log")); }

  // Walks the cons list from head through each cdr and collects every car's value string, so a
  // whole lookup result can be compared with one EXPECT_EQ.
  static std::vector<std::string> sValues(UCfgStrList& l) {
    std::vector<std::string> v;
    for (UCfgStrCons* c = l.head; c != nullptr; c = c->cdr) v.push_back(c->car->value);
    return v;
  }

  // Members are built in declaration order: mDir must exist before mIni takes a path from it. They
  // are destroyed in reverse, so the temporary directory outlives nothing that still names it.
  LogStateGuard mGuard;
  TempDir mDir;
  std::string mIni = mDir.mFile("test.ini");
};

using Strs = std::vector<std::string>;

// Each row gives section, key and delimiter set, then the expected return code and values. The
// loop also checks that list.length matches the number of collected values, so a row with no
// values shows the list stays empty on failure.
TEST_F(UCfgTest, KeyLookups) {
  const struct {
    const char* section;
    const char* field;
    const char* delim;
    int rc;
    Strs values;
  } rows[] = {
      {"GENERAL", "name", " \t", 1, {"value1", "value2"}},  // stops at the comment token
      {"general", "NAME", " \t", 1, {"value1", "value2"}},  // names compare case-insensitively
      {nullptr, "name", " \t", 1, {"value1", "value2"}},    // first occurrence in any section
      {"OTHER", "name", " \t", 1, {"other"}},
      {"GENERAL", "empty", " \t", 1, {}},                   // key without value
      {"GENERAL", "eq", " \t=", 1, {"5"}},
      {"GENERAL", "eq", " \t", 1, {"=", "5"}},
      {"GENERAL", "joined", " \t", 0, {}},                  // "joined=7" is one token here
      {"GENERAL", "joined", " \t=", 1, {"7"}},
      {"GENERAL", "[NOTHDR]", " \t", 1, {"v"}},             // indented header is a key line
      {"GENERAL", "only", " \t", 0, {}},                    // next header ends the section
      {"general", "dup", " \t", 0, {}},                     // second occurrence is never reached
      {"LAST", "final", " \t", 1, {"lastvalue"}},           // last line keeps its last character
      {"NOPE", "name", " \t", 0, {}},
      {nullptr, "missing", " \t", 0, {}},
  };
  for (const auto& r : rows) {
    // A null section is shown as "(any)", so a failing row can still be found in the output.
    SCOPED_TRACE(std::string(r.section ? r.section : "(any)") + "/" + r.field);
    UCfgStrList list;
    EXPECT_EQ(r.rc, uCfgGetStrs(mIni.c_str(), r.section, r.field, &list, r.delim));
    EXPECT_EQ(r.values, sValues(list));
    EXPECT_EQ(static_cast<int>(r.values.size()), list.length);
  }
  // A missing file returns 0 like a missing key. The log checks come after the loop because every
  // row appended to the same cfg.log.
  UCfgStrList list;
  EXPECT_EQ(0, uCfgGetStrs(mDir.mFile("absent.ini").c_str(), nullptr, "name", &list, " "));
  std::string log = mLog();
  EXPECT_NE(std::string::npos, log.find("MIN section find fail: file(" + mIni + ") section(NOPE)"));
  EXPECT_NE(std::string::npos, log.find("MIN field find fail: file(" + mIni + ") field(only)"));
  EXPECT_NE(std::string::npos, log.find("MIN field find fail: file(" + mIni + ") field(missing)"));
  EXPECT_NE(std::string::npos, log.find("MIN file open error: name(" + mDir.mFile("absent.ini") + ") e("));
}

// "123456789" needs ten bytes with its terminator. A buffer of 10 succeeds, and a buffer of 9
// fails with the logged "bufSize(9) strSize(10)".
TEST_F(UCfgTest, SingleValuesAndNumbers) {
  char buf[10];
  EXPECT_EQ(1, uCfgGetStr(mIni.c_str(), "GENERAL", "exact", buf, 10, " "));  // 9 characters fit 10
  EXPECT_STREQ("123456789", buf);
  EXPECT_EQ(0, uCfgGetStr(mIni.c_str(), "GENERAL", "exact", buf, 9, " "));
  EXPECT_EQ(0, uCfgGetStr(mIni.c_str(), "GENERAL", "empty", buf, 10, " "));
  int v = -1;
  // The conversion keeps the leading digits of "42abc" and ignores the rest.
  EXPECT_EQ(1, uCfgGetInt(mIni.c_str(), "GENERAL", "num", &v, " "));
  EXPECT_EQ(42, v);
  EXPECT_EQ(0, uCfgGetInt(mIni.c_str(), "GENERAL", "empty", &v, " "));
  UCfgIntList ints;
  // With " ," as delimiters, "10, 20 x30" gives three tokens, and "x30" converts to 0 rather than
  // failing the call.
  EXPECT_EQ(1, uCfgGetInts(mIni.c_str(), "GENERAL", "ports", &ints, " ,"));
  std::vector<int> got;
  for (UCfgIntCons* c = ints.head; c != nullptr; c = c->cdr) got.push_back(c->car->value);
  EXPECT_EQ((std::vector<int>{10, 20, 0}), got);
  UCfgIntList none;
  // A list read of a key with no value succeeds with an empty list, while the single-value reads
  // of the same key above return 0.
  EXPECT_EQ(1, uCfgGetInts(mIni.c_str(), "GENERAL", "empty", &none, " "));
  EXPECT_EQ(0, none.length);

  std::string log = mLog();
  EXPECT_NE(std::string::npos, log.find("buf size too short: bufSize(9) strSize(10)"));
  EXPECT_NE(std::string::npos, log.find("length too short: file(" + mIni + ") field(empty) length(0)"));
}

// The section name matches case-insensitively, but each entry reports the name as the header
// spells it. Each argv has argc words followed by a null pointer.
TEST_F(UCfgTest, SectionReader) {
  UCfgEntryList list;
  ASSERT_EQ(1, uCfgGetSection(mIni.c_str(), "general", &list));
  std::vector<Strs> lines;
  for (UCfgEntryCons* c = list.head; c != nullptr; c = c->cdr) {
    Strs argv;
    for (int i = 0; i < c->car->argc; ++i) argv.push_back(c->car->argv[i]);
    EXPECT_EQ(nullptr, c->car->argv[c->car->argc]);
    EXPECT_STREQ("GENERAL", c->car->section);
    lines.push_back(argv);
  }
  // The section reader splits "joined=7" into two words but keeps the lone "=" of "eq = 5" as a
  // word, and drops the comma from "10, 20".
  const std::vector<Strs> want = {
      {"name", "value1", "value2"}, {"empty"}, {"exact", "123456789"}, {"eq", "=", "5"},
      {"joined", "7"},              {"ports", "10", "20", "x30"},      {"num", "42abc"},
      {"[NOTHDR]", "v"},  // the indented comment line is skipped
  };
  EXPECT_EQ(want, lines);

  // All sections: every key line with the name of its section.
  UCfgEntryList all;
  // Passing a null section collects key lines from every section in file order.
  ASSERT_EQ(1, uCfgGetSection(mIni.c_str(), nullptr, &all));
  Strs sections;
  for (UCfgEntryCons* c = all.head; c != nullptr; c = c->cdr) sections.push_back(c->car->section);
  // GENERAL has eight key lines (indices 0–7, with "[NOTHDR] v" last), OTHER has two (8–9), the
  // lowercase "general" has one (10), and LAST has one (11), for twelve in all.
  ASSERT_EQ(12u, sections.size());
  EXPECT_EQ("GENERAL", sections[7]);
  EXPECT_EQ("OTHER", sections[8]);
  EXPECT_EQ("general", sections[10]);
  EXPECT_EQ("LAST", sections[11]);

  // A null list is accepted; the call then only reports whether the section exists.
  EXPECT_EQ(1, uCfgGetSection(mIni.c_str(), "OTHER", nullptr));
  EXPECT_EQ(0, uCfgGetSection(mIni.c_str(), "NOPE", nullptr));
  UCfgEntryList missing;
  EXPECT_EQ(0, uCfgGetSection(mDir.mFile("absent.ini").c_str(), "X", &missing));
  EXPECT_EQ(0, missing.length);

  // Keys before the first header belong to no section; a file without
  // headers has no section at all.
  const std::string flat = mDir.mFile("flat.ini");
  // A file with only key lines and no header.
  writeFile(flat, "k1 v1\nk2 v2\n");
  UCfgEntryList flatList;
  // The call returns 0 yet still fills the list, so a caller must not read rc 0 as "no entries".
  EXPECT_EQ(0, uCfgGetSection(flat.c_str(), nullptr, &flatList));
  ASSERT_EQ(2, flatList.length);
  EXPECT_STREQ("", flatList.head->car->section);
}

TEST_F(UCfgTest, LongLinesAndNames) {
  const std::string f = mDir.mFile("long.ini");
  const std::string bigName(2000, 'S');
  // A line longer than 2,047 characters is read as several lines.
  std::string text = "[" + bigName + "]\n" + std::string(2047, 'a') + "tailkey tv\n";
  writeFile(f, text);
  char buf[16];
  EXPECT_EQ(1, uCfgGetStr(f.c_str(), nullptr, "tailkey", buf, sizeof(buf), " "));
  EXPECT_STREQ("tv", buf);
  // The section name is cut at 1,023 characters.
  EXPECT_EQ(1, uCfgGetStr(f.c_str(), bigName.substr(0, 1023).c_str(), "tailkey", buf, sizeof(buf), " "));
  UCfgEntryList list;
  // The header was stored cut to 1,023 characters, so the full 2,000-character name matches no
  // section.
  EXPECT_EQ(0, uCfgGetSection(f.c_str(), bigName.c_str(), &list)) << "the full name is not the cut one";
  EXPECT_EQ(0, list.length);
  UCfgEntryList cut;
  ASSERT_EQ(1, uCfgGetSection(f.c_str(), bigName.substr(0, 1023).c_str(), &cut));
  // The two entries are the run of 'a' characters and the tailkey line.
  ASSERT_EQ(2, cut.length);
  EXPECT_EQ(1023u, strlen(cut.head->car->section));

  // A name one character over the limit is not cut: the entry keeps an empty section name. 1,023
  // characters fit.
  UCfgEntry tooLong(std::string(1024, 'z').c_str());
  EXPECT_STREQ("", tooLong.section);
  UCfgEntry fits(std::string(1023, 'z').c_str());
  EXPECT_EQ(1023u, strlen(fits.section));
}

// The key matches case-insensitively, but the rewritten line uses the caller's spelling. It is
// written as the name, a space and a tab, then the value.
TEST_F(UCfgTest, UpdateReplacesFirstKeyLine) {
  const std::string f = mDir.mFile("upd.ini");
  const std::string original =
      "[A]\n"
      "  port =  1000   # listen port\n"
      "host h1\n"
      "[B]\n"
      "port 2000\n"
      "tail x";
  writeFile(f, original);
  EXPECT_EQ(1, uCfgSetStr(f.c_str(), "B", "PORT", "3000", " \t="));
  EXPECT_EQ(original, readFile(f + ".bak"));
  EXPECT_EQ("[A]\n  port =  1000   # listen port\nhost h1\n[B]\nPORT \t3000\ntail x", readFile(f));

  // Without a section the first occurrence changes; its comment is kept.
  EXPECT_EQ(1, uCfgSetInt(f.c_str(), nullptr, "port", -5, " \t="));
  // The indentation and the "=" are dropped and the value is replaced. The "# listen port" comment
  // stays after a space and a tab. Only the first port line, in [A], changes.
  EXPECT_EQ("[A]\nport \t-5 \t# listen port\nhost h1\n[B]\nPORT \t3000\ntail x", readFile(f));
  int v = 0;
  EXPECT_EQ(1, uCfgGetInt(f.c_str(), "A", "port", &v, " \t="));
  EXPECT_EQ(-5, v);
}

TEST_F(UCfgTest, FailedUpdateLeavesTheFileByteForByte) {
  const std::string f = mDir.mFile("keep.ini");
  std::string original = "[A]\r\nkey 1\n";
  // The original holds CRLF, an embedded NUL, a 3,000-character line and no final newline, so any
  // rewrite of the file would show up in the byte comparison.
  original += std::string("bin\0ary", 7) + "\n[B]\nother 2\n" + std::string(3000, 'L') + "\nend";
  const struct {
    const char* section;
    const char* field;
    const char* msg;
  } rows[] = {
      {"A", "other", "field find fail: file("},  // key only in a later section
      {"C", "key", "section find fail: file("},
      {nullptr, "absent", "field find fail: file("},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.field);
    // Each row rewrites the file and removes the backup, so fileExists checks the backup made by
    // this call. A backup is made even when the update then fails.
    writeFile(f, original);
    unlink((f + ".bak").c_str());
    EXPECT_EQ(0, uCfgSetStr(f.c_str(), r.section, r.field, "new", " "));
    EXPECT_EQ(original, readFile(f));
    EXPECT_TRUE(fileExists(f + ".bak"));
    EXPECT_NE(std::string::npos, mLog().find(r.msg));
  }
  // A missing file cannot be renamed to its backup.
  EXPECT_EQ(0, uCfgSetStr(mDir.mFile("none.ini").c_str(), nullptr, "k", "v", " "));
  EXPECT_FALSE(fileExists(mDir.mFile("none.ini")));
  EXPECT_NE(std::string::npos, mLog().find("rename() error: fname(" + mDir.mFile("none.ini") + "->"));
}

TEST_F(UCfgTest, SmallHelpers) {
  unsetenv("UCFGTEST_UNSET");
  // An unset variable yields ".".
  EXPECT_STREQ(".", uCfgGetEnv("UCFGTEST_UNSET"));
  setenv("UCFGTEST_SET", "/x/y", 1);
  EXPECT_STREQ("/x/y", uCfgGetEnv("UCFGTEST_SET"));
  unsetenv("UCFGTEST_SET");

  // The expected output bytes assume a little-endian host: uHTONF reverses the four bytes, and
  // uNTOHF restores the original order. memcpy moves the bytes without aliasing the float.
  const unsigned char in[4] = {0x00, 0x00, 0x80, 0x3F};
  float f;
  memcpy(&f, in, 4);
  float n = uHTONF(f);
  unsigned char out[4];
  memcpy(out, &n, 4);
  const unsigned char want[4] = {0x3F, 0x80, 0x00, 0x00};
  EXPECT_EQ(0, memcmp(want, out, 4));
  float back = uNTOHF(n);
  EXPECT_EQ(0, memcmp(&back, in, 4));
}

}  // namespace
