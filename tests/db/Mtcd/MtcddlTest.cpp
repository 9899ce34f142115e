// Date-format scanner: the documented examples, random formats against a
// brute-force longest-match reference, buffers and the fatal paths.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mtcddl.h"

namespace {

// One scanned element: the code mtddllex returned and the exact bytes it matched. Equality
// compares both fields, so a test fails on a wrong span as well as on a wrong code.
struct Token {
  int code;
  std::string text;
  bool operator==(const Token& o) const { return code == o.code && text == o.text; }
};

// Prints a token as code:'text', so a failed vector comparison shows both sides in gtest's
// message.
std::ostream& operator<<(std::ostream& os, const Token& t) { return os << t.code << ":'" << t.text << "'"; }

// Scans a whole format on a fresh reentrant scanner and returns its tokens in order. The scanner
// is created and destroyed inside each call, so no state carries from one format to the next.
std::vector<Token> scan(const std::string& aFormat) {
  mtddlscan_t s;
  EXPECT_EQ(mtddllex_init(&s), 0);
  // The size is passed explicitly, so a zero byte inside the format is scanned as data. Every
  // format in these tests is short enough for the int cast.
  mtddl_scan_bytes(aFormat.data(), static_cast<int>(aFormat.size()), s);
  std::vector<Token> out;
  for (int code; (code = mtddllex(s)) != MTDDL_END;) {
    // The scanner must leave a zero byte right after each match. That lets the text be read as a C
    // string of exactly mtddlget_leng bytes.
    EXPECT_EQ(mtddlget_text(s)[mtddlget_leng(s)], '\0');
    out.push_back({code, std::string(mtddlget_text(s), static_cast<size_t>(mtddlget_leng(s)))});
  }
  EXPECT_EQ(mtddllex(s), MTDDL_END);  // and stays there
  EXPECT_EQ(mtddllex_destroy(s), 0);
  return out;
}

// Keeps only the codes, for tests that check how a format splits and not which bytes each token
// covers.
std::vector<int> codes(const std::string& aFormat) {
  std::vector<int> out;
  for (const Token& t : scan(aFormat)) {
    out.push_back(t.code);
  }
  return out;
}

// Each element is the longest spelling that matches at the position in any case. A run of
// separator characters is one token with code 54, and a byte that starts nothing is a code 1 token
// of its own.
TEST(Mtddl, DocumentedExamples) {
  EXPECT_EQ(codes("YYYY-MM-DD HH24:MI:SS"), (std::vector<int>{48, 54, 26, 54, 10, 54, 24, 54, 25, 54, 44}));
  EXPECT_EQ(codes("yyyy"), std::vector<int>{48});
  EXPECT_EQ(codes("Day"), std::vector<int>{7});
  // "dAY" is a case-sensitive element with no accepted spelling in that case. Its three bytes are
  // consumed without a token, so only MM (26) is left.
  EXPECT_EQ(codes("dAYMM"), std::vector<int>{26});
  EXPECT_EQ(codes("FMDay"), (std::vector<int>{53, 7}));
  EXPECT_EQ(codes("HH12AM"), (std::vector<int>{23, 2}));
  EXPECT_EQ(codes("hh24mi"), (std::vector<int>{24, 25}));
  EXPECT_EQ(codes(""), std::vector<int>{});
  // A byte above 0x7F starts no element and is no separator, so it comes back as one code 1 token.
  EXPECT_EQ(codes("\xB0"), std::vector<int>{1});
  // '&' is not a separator, so "7&" gives two unknown tokens rather than one run.
  EXPECT_EQ(codes("7&"), (std::vector<int>{1, 1}));
  // DAY does not match, so the longest spelling at the start is D (14). A and X then start nothing
  // and come back as code 1 each.
  EXPECT_EQ(codes("DAX"), (std::vector<int>{14, 1, 1}));
  EXPECT_EQ(codes("HH2"), (std::vector<int>{22, 1}));
  EXPECT_EQ(codes("MONT"), (std::vector<int>{27, 1}));
  // Y,YYY needs five bytes and only four are there. The comma therefore falls back to a separator
  // between Y (51) and YY (50).
  EXPECT_EQ(codes("Y,YY"), (std::vector<int>{51, 54, 50}));
  EXPECT_EQ(codes("Y,YYY"), std::vector<int>{47});
  EXPECT_EQ(codes("SSSS"), (std::vector<int>{44, 44}));
  // With seven S the longest spelling is SSSSSS (42). The single S left over matches no element,
  // since no spelling is one S, so it is code 1.
  EXPECT_EQ(codes("SSSSSSS"), (std::vector<int>{42, 1}));
  EXPECT_EQ(codes("SSSSSSSS"), std::vector<int>{41});
  // WW2 (56) is taken whole, but WW3 is no spelling, so the second half splits into WW (45) and an
  // unknown 3.
  EXPECT_EQ(codes("WW2WW3"), (std::vector<int>{56, 45, 1}));
  // FF7 is no spelling, so FF (15) stands alone. ff6 matches FF6 (21) whatever its case.
  EXPECT_EQ(codes("FF7ff6"), (std::vector<int>{15, 1, 21}));
  // Meridian elements carry their case in the code. am and aM both give 4, Am gives 3 and AM gives
  // 2; pm and pM give 35, Pm 34 and PM 33.
  EXPECT_EQ(codes("am Am aM AM pm pM Pm PM"),
            (std::vector<int>{4, 54, 3, 54, 4, 54, 2, 54, 35, 54, 35, 54, 34, 54, 33}));
  EXPECT_EQ(codes("RM Rm rM rm"), (std::vector<int>{37, 54, 37, 54, 38, 54, 38}));
  // mONTH and MOnth have no accepted spelling and vanish. The separators on either side of mONTH
  // therefore stay two tokens instead of merging into one run.
  EXPECT_EQ(codes("MONTH Month month mONTH MOnth"), (std::vector<int>{30, 54, 31, 54, 32, 54, 54}));
  // dY vanishes the same way, so the list ends on the separator before it.
  EXPECT_EQ(codes("DY Dy dy dY"), (std::vector<int>{11, 54, 12, 54, 13, 54}));
}

// A double quote with a closing partner takes everything up to and including that partner as one
// token (52), spaces included. A quote with no partner is a code 1 token, and scanning goes on
// with the next byte.
TEST(Mtddl, QuotedTextAndSeparators) {
  std::vector<Token> t = scan("YY\"de la\"-- \t\"x");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], (Token{50, "YY"}));
  EXPECT_EQ(t[1], (Token{52, "\"de la\""}));
  EXPECT_EQ(t[2], (Token{54, "-- \t"}));
  EXPECT_EQ(t[3], (Token{1, "\""}));  // no closing quote
  EXPECT_EQ(t[4], (Token{1, "x"}));
}

// ---------------------------------------------------------------------------
// Reference: try every element spelling at the position, keep the longest.

const std::map<std::string, int> kSpellings = {
    {"AM", 2},    {"CC", 5},       {"DAY", 6},    {"DDD", 9},     {"DD", 10},     {"DY", 11},   {"D", 14},
    {"FF", 15},   {"FF1", 16},     {"FF2", 17},   {"FF3", 18},    {"FF4", 19},    {"FF5", 20},  {"FF6", 21},
    {"HH", 22},   {"HH12", 23},    {"HH24", 24},  {"MI", 25},     {"MM", 26},     {"MON", 27},  {"MONTH", 30},
    {"PM", 33},   {"Q", 36},       {"RM", 37},    {"RRRR", 39},   {"RR", 40},     {"SSSSSSSS", 41},
    {"SSSSSS", 42}, {"SSSSS", 43}, {"SS", 44},    {"WW", 45},     {"W", 46},      {"Y,YYY", 47},
    {"YYYY", 48}, {"YYY", 49},     {"YY", 50},    {"Y", 51},      {"FM", 53},     {"IW", 55},   {"WW2", 56},
};
// Exact spellings of the case-sensitive elements.
const std::map<std::string, int> kCased = {
    {"AM", 2},    {"Am", 3},    {"aM", 4},    {"am", 4},     {"DAY", 6},    {"Day", 7},     {"day", 8},
    {"DY", 11},   {"Dy", 12},   {"dy", 13},   {"MON", 27},   {"Mon", 28},   {"mon", 29},    {"MONTH", 30},
    {"Month", 31}, {"month", 32}, {"PM", 33}, {"Pm", 34},    {"pM", 35},    {"pm", 35},     {"RM", 37},
    {"Rm", 37},   {"rM", 38},   {"rm", 38},
};
// The characters that form separator runs. The double quote and '&' are left out, so they never
// join a run.
const std::string kSeparators = std::string("\t\n\r !#$%'()*+,-./:;<=>?@[\\]^_`{|}~");

// Brute-force model of the scanner. At each position it tries every spelling, the separator run
// and a quoted literal, and keeps the longest, so the random test can compare the scanner against
// it on any format.
std::vector<Token> reference(const std::string& f) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < f.size()) {
    size_t best = 0;
    int code = 0;
    for (const auto& e : kSpellings) {
      const std::string& sp = e.first;
      // The length test keeps a spelling from matching when it would run past the end of the
      // format. The strict > keeps the first spelling found among equal lengths.
      if (sp.size() > best && f.size() - i >= sp.size() && strncasecmp(f.c_str() + i, sp.c_str(), sp.size()) == 0) {
        best = sp.size();
        code = e.second;
      }
    }
    size_t sep = 0;
    while (i + sep < f.size() && kSeparators.find(f[i + sep]) != std::string::npos) {
      sep++;
    }
    // A separator run wins only when it is strictly longer than the best spelling. At ",YYY", for
    // example, the run is one byte and no spelling starts with a comma, so the comma becomes a 54
    // token.
    if (sep > best) {
      best = sep;
      code = 54;
    }
    // A closed quoted literal replaces whatever spelling or run was found at the same position; a
    // quote begins neither.
    if (f[i] == '"') {
      size_t close = f.find('"', i + 1);
      if (close != std::string::npos) {
        best = close - i + 1;
        code = 52;
      }
    }
    // When nothing matched, one byte is consumed as an unknown token, so the loop always advances.
    if (best == 0) {
      best = 1;
      code = 1;
    }
    std::string text = f.substr(i, best);
    i += best;
    // The upper-cased copy tells which element was matched. The original text then picks the code
    // for its exact case.
    std::string upper = text;
    for (char& c : upper) {
      c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    static const char* const kCasedUpper[] = {"AM", "PM", "DAY", "DY", "MON", "MONTH", "RM"};
    bool cased = false;
    for (const char* c : kCasedUpper) {
      // Quoted and separator tokens are excluded, so only a matched element spelling is treated as
      // case-sensitive.
      cased |= (upper == c && code != 52 && code != 54);
    }
    if (cased) {
      auto it = kCased.find(text);
      if (it == kCased.end()) {
        // i has already moved past the text, so a spelling missing from kCased is consumed with no
        // token, as with "dAY" in "dAYMM".
        continue;
      }
      code = it->second;
    }
    out.push_back({code, text});
  }
  return out;
}

// Checks 20000 formats of 0 to 13 bytes. They are drawn from an alphabet holding the letters of
// every element in both cases, digits, separators, the quote, '&' and a high byte. The fixed seed
// makes any failure repeat, and the message shows the failing format.
TEST(Mtddl, RandomFormatsMatchTheLongestMatchReference) {
  std::mt19937 rng(21);
  const std::string alphabet = "ACDFHIMNOPQRSTWYacdfhimnopqrstwyxX0124567 -,:\"&\xB0";
  for (int n = 0; n < 20000; n++) {
    std::string f;
    size_t len = rng() % 14;
    for (size_t k = 0; k < len; k++) {
      f += alphabet[rng() % alphabet.size()];
    }
    ASSERT_EQ(scan(f), reference(f)) << "'" << f << "'";
  }
}

TEST(Mtddl, TokenTextIsTerminatedAndInputRestored) {
  mtddlscan_t s;
  // The pointer given at init is handed back unchanged by mtddlget_extra.
  ASSERT_EQ(mtddllex_init_extra(&s, &s), 0);
  EXPECT_EQ(mtddlget_extra(s), &s);
  char buf[] = "HH24MI\0";  // two zero bytes at the end
  // sizeof(buf) is 8: the six letters plus the two trailing zero bytes that the buffer must end
  // with.
  ASSERT_NE(mtddl_scan_buffer(buf, sizeof(buf), s), nullptr);
  EXPECT_EQ(mtddllex(s), MTDDL_HH24);
  EXPECT_STREQ(mtddlget_text(s), "HH24");
  EXPECT_EQ(mtddllex(s), MTDDL_MI);
  EXPECT_EQ(mtddllex(s), MTDDL_END);
  EXPECT_STREQ(buf, "HH24MI");  // the terminator was taken back
  char bad[] = {'Y', 'Y', '\0', 'x'};
  // These four bytes do not end in two zero bytes, so the buffer is refused with nullptr. The
  // lineno and column calls below still succeed, and those calls need a current buffer.
  EXPECT_EQ(mtddl_scan_buffer(bad, sizeof(bad), s), nullptr);
  // lineno and column can only be set while a buffer is current; the death test below shows the
  // fatal exit when none is.
  mtddlset_lineno(7, s);
  EXPECT_EQ(mtddlget_lineno(s), 7);
  mtddlset_column(3, s);
  EXPECT_EQ(mtddlget_column(s), 3);
  EXPECT_EQ(mtddllex_destroy(s), 0);

  // A null handle pointer is refused with 1 and errno set to EINVAL.
  EXPECT_EQ(mtddllex_init(nullptr), 1);
  EXPECT_EQ(errno, EINVAL);
}

// The string buffer is made current first, and then a stream buffer is pushed over it. Tokens come
// from the stream until its end, and popping returns to the string buffer with its text still
// unread.
TEST(Mtddl, BufferStackAndStreamInput) {
  mtddlscan_t s;
  ASSERT_EQ(mtddllex_init(&s), 0);
  mtddl_scan_string("YYYY", s);
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs("\"lit\"DD", f);
  rewind(f);
  MTDDL_BUFFER_STATE fb = mtddl_create_buffer(f, 2, s);  // smaller than the stream
  mtddlpush_buffer_state(fb, s);
  // The 5-byte literal is longer than the 2-byte buffer size, yet it must still come back as one
  // token of length 5.
  EXPECT_EQ(mtddllex(s), MTDDL_QUOTED);
  EXPECT_EQ(mtddlget_leng(s), 5);
  EXPECT_EQ(mtddllex(s), MTDDL_DD);
  EXPECT_EQ(mtddllex(s), MTDDL_END);
  // After the pop the string buffer is current again, and its YYYY has not been consumed.
  mtddlpop_buffer_state(s);
  EXPECT_EQ(mtddllex(s), MTDDL_YYYY);
  EXPECT_EQ(mtddllex(s), MTDDL_END);
  // A buffer pushed and left on the stack is freed by destroy.
  mtddlpush_buffer_state(mtddl_create_buffer(f, 8, s), s);
  EXPECT_EQ(mtddllex_destroy(s), 0);
  // The stream stays the test's to close, after the scanner that read it has been destroyed.
  fclose(f);
}

// The threadsafe style runs each death statement in a freshly started copy of the test binary, so
// the exit with status 2 ends only that child. The last argument is a regular expression matched
// against the child's standard error.
TEST(MtddlDeath, FatalErrorsEndTheProcessWithStatus2) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        mtddlscan_t s;
        mtddllex_init(&s);
        mtddlset_lineno(1, s);
      },
      ::testing::ExitedWithCode(2), "mtddlset_lineno called with no buffer");
  // Setting the column with no buffer ends the process the same way as setting the line number.
  EXPECT_EXIT(
      {
        mtddlscan_t s;
        mtddllex_init(&s);
        mtddlset_column(1, s);
      },
      ::testing::ExitedWithCode(2), "mtddlset_column called with no buffer");
  // A negative length is refused fatally. The parentheses of the function name are escaped because
  // the message is matched as a regular expression.
  EXPECT_EXIT(
      {
        mtddlscan_t s;
        mtddllex_init(&s);
        mtddl_scan_bytes("x", -1, s);
      },
      ::testing::ExitedWithCode(2), "bad buffer in mtddl_scan_bytes\\(\\)");
}

}  // namespace
