// Text helpers and the scheduling set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "USched.h"
#include "UStr.h"

namespace {

// Turns a null result into the text "<null>", so rows can expect a missing field as a plain string
// and a null is never handed to std::string.
std::string sOrNull(const char* p) { return p ? std::string(p) : std::string("<null>"); }

// Fields are counted from 0: a negative index yields the first field, an index past the last field
// (4 or 5 for four fields) yields null, and an empty separator set makes the whole text field 0.
TEST(UStrTest, NthField) {
  const struct {
    const char* src;
    const char* sep;
    int nth;
    const char* want;
  } rows[] = {
      {"a,bb,ccc,dddd", ",", 2, "ccc"},    {"a,bb,ccc,dddd", ",", 3, "dddd"},  // last runs to the end
      {"a,bb,ccc,dddd", ",", 5, "<null>"}, {"a,bb,ccc,dddd", ",", 4, "<null>"},
      {"a,bb,ccc,dddd", ",", 0, "a"},      {"a,bb,ccc,dddd", ",", -3, "a"},
      {"a;b,c;d", ";,", 1, "b,c"},  // only the first separator counts
      {",x,", ",", 0, ""},                 {",x,", ",", 2, ""},
      {"whole", "", 0, "whole"},           {"whole", "", 1, "<null>"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.want, sOrNull(uStrGetNthSep(r.src, r.sep, r.nth))) << r.src << " " << r.nth;
  EXPECT_EQ("q", sOrNull(uStrGetNth("p,q,r", 1)));
  // A null source yields null rather than a field.
  EXPECT_EQ("<null>", sOrNull(uStrGetNth(nullptr, 1)));
  // A field longer than the static buffer is cut at 1,023 characters.
  std::string big = "x," + std::string(5000, 'y') + ",z";
  EXPECT_EQ(std::string(1023, 'y'), sOrNull(uStrGetNth(big.c_str(), 1)));
}

TEST(UStrTest, TokenizerWorksOnItsOwnCopy) {
  char text[] = ",,alpha, beta,,gamma";
  std::vector<std::string> got;
  // Runs of separators produce no empty tokens, and the source array still holds its original text
  // afterwards, so the scan works on a copy.
  for (char* t = uStrTok(text, ", "); t != nullptr; t = uStrTok(nullptr, ", ")) got.push_back(t);
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), got);
  EXPECT_STREQ(",,alpha, beta,,gamma", text);
  // Once a scan has returned its last token, continuing with null keeps returning null.
  EXPECT_EQ(nullptr, uStrTok(nullptr, ","));
  EXPECT_STREQ("a b,c", uStrTok("a b,c", ""));  // empty separator set: one token
  EXPECT_EQ(nullptr, uStrTok(",,,", ","));
  // Membership test on the separator set: NUL is never a member, and a null set matches nothing.
  EXPECT_EQ(uTrue, uStrTokFind(',', " ,"));
  EXPECT_EQ(uFalse, uStrTokFind('\0', " ,"));
  EXPECT_EQ(uFalse, uStrTokFind('x', nullptr));
  // Very long text is cut to the private buffer.
  std::string big(20000, 'k');
  EXPECT_EQ(8191u, strlen(uStrTok(big.c_str(), ",")));
}

TEST(UStrTest, CutEndSpaceAndCase) {
  const struct {
    const char* in;
    const char* want;
  } rows[] = {{"abc   ", "abc"}, {"abc\t", "abc\t"}, {"   ", " "}, {"", ""}, {"a b ", "a b"}};
  for (const auto& r : rows) {
    std::string s = r.in;
    uStrCutEndSpace(&s[0]);
    EXPECT_STREQ(r.want, s.c_str()) << "[" << r.in << "]";
  }
  char mixed[] = "MiXed-09_z\xc3\xa9";
  uStrUpper(mixed);
  // Only ASCII letters change case; the two UTF-8 bytes at the end stay as they are.
  EXPECT_STREQ("MIXED-09_Z\xc3\xa9", mixed);
  uStrLower(mixed);
  EXPECT_STREQ("mixed-09_z\xc3\xa9", mixed);
  // Null input is accepted and does nothing.
  uStrUpper(nullptr);
  uStrCutEndSpace(nullptr);
}

TEST(UStrTest, GetTokenFillsEveryEntry) {
  char* argv[4];
  char buf[64];
  // Empty fields are skipped, so the count is 2, and the unused slots 2 and 3 are set to empty
  // strings rather than left unset.
  EXPECT_EQ(2, _uGetToken("  one,,two ", argv, 4, buf, " ,"));
  EXPECT_STREQ("one", argv[0]);
  EXPECT_STREQ("two", argv[1]);
  EXPECT_STREQ("", argv[2]);
  EXPECT_STREQ("", argv[3]);
  // The count stops at the slot count: "a b c d e" with two slots gives 2, and slot 1 holds "b".
  EXPECT_EQ(2, _uGetToken("a b c d e", argv, 2, nullptr, " "));
  EXPECT_STREQ("b", argv[1]);
  // Without a caller buffer the copy is cut at 1,023 characters.
  std::string big(3000, 'w');
  EXPECT_EQ(1, _uGetToken(big.c_str(), argv, 4, nullptr, " "));
  EXPECT_EQ(1023u, strlen(argv[0]));
  // A null source gives 0 tokens and still empties the slots.
  EXPECT_EQ(0, _uGetToken(nullptr, argv, 4, nullptr, " "));
  EXPECT_STREQ("", argv[0]);
}

TEST(UStrTest, TrimBoth) {
  const struct {
    const char* in;
    const char* del;
    const char* one;
    const char* want;
  } rows[] = {
      {"  \"word\"\t ", " \t", "\"", "word"},
      {" \"\"value\" ", " \t", "\"", "\"value"},  // one quote per side only
      {"\t\tplain  ", " \t", nullptr, "plain"},
      {"xxabcxx", "x", nullptr, "abc"},
      {"   ", " ", nullptr, ""},
      {"'q'", "", "'", "q"},
  };
  for (const auto& r : rows) EXPECT_STREQ(r.want, uStrTrimBoth(r.in, r.del, r.one, nullptr)) << r.in;
  char ext[32];
  // With a caller buffer, the result points inside that buffer.
  char* p = uStrTrimBoth("  ext  ", " ", nullptr, ext);
  EXPECT_STREQ("ext", p);
  EXPECT_TRUE(p >= ext && p < ext + sizeof(ext));
  std::string big(5000, 'b');
  // Input larger than the internal buffer returns this fixed message instead of the trimmed text.
  EXPECT_STREQ("Internal Buffer Is 4096", uStrTrimBoth(big.c_str(), " ", nullptr, nullptr));
  std::string fits(4094, 'f');
  EXPECT_EQ(4094u, strlen(uStrTrimBoth(fits.c_str(), " ", nullptr, nullptr)));
}

TEST(UStrTest, ExpandEnvironment) {
  setenv("USTRTEST_A", "alpha", 1);
  setenv("USTRTEST_LONG", "0123456789", 1);
  unsetenv("USTRTEST_UNSET");
  char dest[32];
  const struct {
    const char* src;
    int size;
    Boolean ok;
    const char* want;
  } rows[] = {
      {"x/$USTRTEST_A/y", 32, uTrue, "x/alpha/y"},
      {"${USTRTEST_A}z", 32, uTrue, "alphaz"},
      {"$(USTRTEST_A)-$(USTRTEST_A)", 32, uTrue, "alpha-alpha"},
      {"${USTRTEST_A", 32, uTrue, "alpha"},  // unterminated: name runs to the end
      {"pre/$USTRTEST_UNSET/post", 32, uFalse, "pre/"},
      {"ab$USTRTEST_LONG", 8, uFalse, "ab"},  // value does not fit
      {"abcdefghijklmnop", 8, uTrue, "abcdefg"},
      {"abcdefg$USTRTEST_UNSET", 8, uTrue, "abcdefg"},  // room used up first
      {"", 8, uTrue, ""},
      {"cost $5", 32, uFalse, "cost "},
  };
  for (const auto& r : rows) {
    // Filling dest with '#' ensures each row sees only what this call wrote.
    memset(dest, '#', sizeof(dest));
    EXPECT_EQ(r.ok, uStrExpendEnv(r.src, r.size, dest)) << r.src;
    EXPECT_STREQ(r.want, dest) << r.src;
  }
  // A size of 0 is refused.
  EXPECT_EQ(uFalse, uStrExpendEnv("x", 0, dest));
  unsetenv("USTRTEST_A");
  unsetenv("USTRTEST_LONG");
}

// Runs `fn` in a forked child and returns its exit code; scheduling changes
// never reach the test process.
template <typename Fn>
int sInChild(Fn fn) {
  pid_t pid = fork();
  // _exit skips atexit handlers and stdio flushing, so the child does not run the parent's
  // test-runner cleanup.
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  // 100 marks a child that ended by a signal instead of exiting.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(USchedTest, RefusalsLeaveTheProcessAlone) {
  int rc = sInChild([] {
    const int before = sched_getscheduler(0);
    if (uSetSchedPri(0, USCHED_SCHED_FIFO, 5) != uFalse) return 1;
    if (uSetSchedPri(0, static_cast<uSchedAlgorithmType>(7), 0) != uFalse) return 2;
    if (uSetSchedPri(-1, USCHED_SCHED_FIFO, 0) != uFalse) return 3;
    return sched_getscheduler(0) == before ? 0 : 4;
  });
  EXPECT_EQ(0, rc);
}

TEST(USchedTest, TimeSharingPoliciesAndNormalPriority) {
  int rc = sInChild([] {
    // Keep the policy at normal priority: nothing changes, success.
    if (uSetSchedPri(0, static_cast<uSchedAlgorithmType>(0), 0) != uTrue) return 1;
    if (sched_getscheduler(0) != SCHED_OTHER) return 2;
    if (uSetSchedPri(0, USCHED_SCHED_BATCH, 0) != uTrue) return 3;
    if (sched_getscheduler(0) != SCHED_BATCH) return 4;
    if (uSetSchedPri(0, USCHED_SCHED_OTHER, 0) != uTrue) return 5;
    return sched_getscheduler(0) == SCHED_OTHER ? 0 : 6;
  });
  EXPECT_EQ(0, rc);
}

TEST(USchedTest, RealTimeFifoOrACleanRefusal) {
  // The machine may not grant real-time scheduling; either outcome is fine
  // as long as it is reported truthfully and a refusal changes nothing.
  int rc = sInChild([] {
    errno = 0;
    const int niceBefore = getpriority(PRIO_PROCESS, 0);
    // -20 is not used as the real-time priority: on success the policy is FIFO at one below the
    // maximum, and the nice value drops unless it was already -20.
    Boolean ok = uSetSchedPri(0, USCHED_SCHED_FIFO, -20);
    const int policy = sched_getscheduler(0);
    struct sched_param sp;
    sched_getparam(0, &sp);
    if (ok == uTrue) {
      if (policy != SCHED_FIFO) return 1;
      if (sp.sched_priority != sched_get_priority_max(SCHED_FIFO) - 1) return 2;
      if (getpriority(PRIO_PROCESS, 0) >= niceBefore && niceBefore > -20) return 3;
      return 0;
    }
    // On refusal, both the policy and the nice value must be unchanged.
    return (policy == SCHED_OTHER && getpriority(PRIO_PROCESS, 0) == niceBefore) ? 0 : 4;
  });
  EXPECT_EQ(0, rc);
}

}  // namespace
