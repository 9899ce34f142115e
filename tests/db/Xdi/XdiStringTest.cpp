// The SQL text builder: appends of every kind, and what happens at the size
// limit (the text is dropped whole, never cut, and the builder says so once).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScfgTestUtil.h"
#include "XdiString.h"

namespace {

using scfgtest::LogCapture;

// Builders are 32 KiB: keep them off the test's stack.
std::unique_ptr<XdiString> builder(const char* text = nullptr) { return std::make_unique<XdiString>(text); }

TEST(XdiString, AppendsOfEveryKindChain) {
  auto s = builder("SELECT ");
  char col[] = "C_ID";
  unsigned char uc[] = "U";
  const unsigned char cuc[] = "V";
  *s << col << ' ' << "FROM T" << uc << cuc << 5 << -7L << 4000000000u << 18446744073709551615ul << -9000000000LL;
  EXPECT_STREQ(s->mGet(), "SELECT C_ID FROM TUV5-7400000000018446744073709551615-9000000000");
  EXPECT_EQ(s->mLen, static_cast<int>(strlen(s->mGet())));

  struct Case {
    std::function<void(XdiString&)> put;
    const char* text;
  } cases[] = {
      {[](XdiString& b) { b << 1.5f; }, "1.500000"},
      {[](XdiString& b) { b << -0.25; }, "-0.250000"},
      {[](XdiString& b) { b << static_cast<Boolean>(2); }, "TRUE"},
      {[](XdiString& b) { b << uFalse; }, "FALSE"},
      {[](XdiString& b) { b << true << false; }, "TRUEFALSE"},
      {[](XdiString& b) { b << static_cast<const char*>(nullptr) << "x"; }, "x"},
      // The largest double is printed whole (316 characters), never cut.
      {[](XdiString& b) { b << 1.7976931348623157e308; },
       "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045895"
       "35143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423045832"
       "36903222948165808559332123348274797826204144723168738177180919299881250404026184124858368.000000"},
  };
  for (const Case& c : cases) {
    auto b = builder();
    c.put(*b);
    EXPECT_STREQ(b->mGet(), c.text);
  }

  auto n = builder(nullptr);
  EXPECT_STREQ(n->mGet(), "");
  EXPECT_EQ(n->mLen, 0);
}

// Appends that run past 32,768 characters drop the whole text: a cut text
// would be another statement. One MAJ line, later appends ignored, mInit
// starts over.
TEST(XdiString, OverflowDropsTheTextAndIsReportedOnce) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBXDI);
  const std::string full(XDI_STRING_MAX, 'x');

  // Exactly full is still a text.
  auto s = builder(full.c_str());
  EXPECT_EQ(s->mLen, XDI_STRING_MAX);
  EXPECT_EQ(s->mIsOverflow, uFalse);
  EXPECT_EQ(std::string(s->mGet()), full);

  struct Case {
    const char* name;
    std::string start;
    std::function<void(XdiString&)> put;
  } cases[] = {
      {"a, b, c onto 32,767 characters", std::string(XDI_STRING_MAX - 1, 'y'),
       [](XdiString& b) { b << 'a' << 'b' << 'c'; }},
      {"one character onto a full builder", full, [](XdiString& b) { b << 'z'; }},
      {"a text across the limit", std::string(XDI_STRING_MAX - 2, 'y'), [](XdiString& b) { b << "DELETE"; }},
      {"a number across the limit", std::string(XDI_STRING_MAX - 1, 'y'), [](XdiString& b) { b << 12345; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    auto b = builder(c.start.c_str());
    c.put(*b);
    *b << " WHERE 1=1" << 7;
    EXPECT_EQ(b->mIsOverflow, uTrue);
    EXPECT_STREQ(b->mGet(), "");
    EXPECT_EQ(b->mLen, 0);
    EXPECT_EQ(log.count("XdiString> text longer than 32768 characters dropped: head(yyyy"), c.start[0] == 'y' ? 1 : 0);
    EXPECT_EQ(log.count("characters dropped"), 1);
    b->mInit();
    EXPECT_EQ(b->mIsOverflow, uFalse);
    *b << "SELECT 1";
    EXPECT_STREQ(b->mGet(), "SELECT 1");
  }

  // An initial text longer than the builder holds.
  log.clear();
  const std::string longer(XDI_STRING_MAX + 10, 'w');
  auto l = builder(longer.c_str());
  EXPECT_EQ(l->mIsOverflow, uTrue);
  EXPECT_STREQ(l->mGet(), "");
  EXPECT_EQ(log.count("characters dropped"), 1);
}

}  // namespace
