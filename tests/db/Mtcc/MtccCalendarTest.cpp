// Host time-zone offset (in forked children with POSIX TZ strings, so no
// time-zone database is needed) and ISO week numbers against strftime %V.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "mtcCalendar.h"
#include "mtcdDateValue.h"

namespace {

// Runs the offset functions under aTz in a child; 0 when both agree with
// the expectation.
int offsetInChild(const char* aTz, acp_sint64_t aSeconds, const char* aText) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TZ", aTz, 1);
    tzset();
    acp_char_t buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    const bool ok = getSystemTimezoneSecond() == aSeconds &&
                    std::string(getSystemTimezoneString(buffer)) == aText && buffer[7] == 'x';
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MtccCalendar, TimezoneOffsets) {
  EXPECT_EQ(offsetInChild("JST-9", 32400, "+09:00"), 0);
  EXPECT_EQ(offsetInChild("<-0330>3:30", -12600, "-03:30"), 0);
  EXPECT_EQ(offsetInChild("UTC0", 0, "+00:00"), 0);
  EXPECT_EQ(offsetInChild("<+1345>-13:45", 49500, "+13:45"), 0);
  EXPECT_EQ(offsetInChild("<-11>11", -39600, "-11:00"), 0);
}

TEST(MtccCalendar, IsoWeekExamples) {
  EXPECT_EQ(mtcWeekOfYearForStandard(2021, 1, 3), 53);
  EXPECT_EQ(mtcWeekOfYearForStandard(2024, 12, 30), 1);
  EXPECT_EQ(mtcWeekOfYearForStandard(2015, 12, 31), 53);
  EXPECT_EQ(mtcWeekOfYearForStandard(2008, 12, 29), 1);
}

// Every day of 1900-2100 against strftime %V.
TEST(MtccCalendar, IsoWeekOfEveryDayAgainstStrftime) {
  struct tm t{};
  t.tm_year = 0;
  t.tm_mon = 0;
  t.tm_mday = 1;
  time_t day = timegm(&t);
  for (;; day += 86400) {
    struct tm d{};
    ASSERT_NE(gmtime_r(&day, &d), nullptr);
    if (d.tm_year + 1900 > 2100) {
      break;
    }
    char text[8];
    ASSERT_GT(strftime(text, sizeof(text), "%V", &d), 0u);
    ASSERT_EQ(mtcWeekOfYearForStandard(d.tm_year + 1900, d.tm_mon + 1, d.tm_mday), atoi(text))
        << d.tm_year + 1900 << "-" << d.tm_mon + 1 << "-" << d.tm_mday;
  }
}

}  // namespace
