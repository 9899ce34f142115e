// The README's example site with the process, its SIP front end under a
// UDP flood of OPTIONS while `torq` is stopped (SIGSTOP) for 3 s, as a
// scheduling stall or a debugger stops it: sld answers its pings all the
// while, the process's link keeps its framing and stays open, what sld
// could not queue is counted, and once the flood is over the process
// answers OPTIONS again.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SiteExampleFixture.h"
#include "SiteTestUtil.h"

namespace {

using sitetest::occurrences;
using sitetest::run;
using sitetest::slurp;
using sitetest::startedPid;

const std::string kStress = BUILD_DIR "/tools/sldstress/sldstress";

// A stopped process is let run again however the test ends.
struct ContinueAtEnd {
  explicit ContinueAtEnd(pid_t pid) : mPid(pid) {}
  ~ContinueAtEnd() { kill(mPid, SIGCONT); }
  pid_t mPid;
};

class SiteSld : public sitetest::ExampleSiteTest {
 protected:
  // sld's status line, asked with SIGHUP and read from its log.
  std::string sldStatus(pid_t sld) {
    const size_t before = occurrences(slurp(mRun + "/sld.log"), "sld status");
    kill(sld, SIGHUP);
    for (int i = 0; i < 300; ++i) {
      const std::string log = slurp(mRun + "/sld.log");
      if (occurrences(log, "sld status") > before) {
        const size_t at = log.rfind("sld status");
        return log.substr(at, log.find('\n', at) - at);
      }
      usleep(100000);
    }
    return "";
  }
};

TEST_F(SiteSld, TorqStoppedUnderAUdpFloodKeepsItsLinkAndSldKeepsAnswering) {
  const sitetest::StopAtEnd stopAtEnd(mRun);
  const auto booted = run(mStartCommand());
  ASSERT_EQ(booted.first, 0) << booted.second;
  const pid_t torq = startedPid(booted.second, "torq"), sld = startedPid(booted.second, "sld");
  ASSERT_GT(torq, 0) << booted.second;
  ASSERT_GT(sld, 0) << booted.second;
  const std::string probe = kStress + " probe 127.0.0.10:5060 -b 127.0.0.20 -n 1 -w 30000";
  const auto before = run(probe);
  ASSERT_EQ(before.first, 0) << before.second;

  // 6 s of OPTIONS at 8,000 a second; in the middle of it the process
  // stops for the 3 s that 8 pings of sld take, 375 ms apart.
  FILE* flood = popen((kStress + " udp 127.0.0.10:5060 -b 127.0.0.20 -r 8000 -s 6 2>&1").c_str(), "r");
  ASSERT_NE(flood, nullptr);
  usleep(1500000);
  std::pair<int, std::string> pings;
  {
    const ContinueAtEnd cont(torq);
    ASSERT_EQ(kill(torq, SIGSTOP), 0);
    pings = run(kStress + " ping '" + mRun + "' -n 8 -i 375 -w 5000");
  }
  std::string flooded;
  for (char buf[512]; fgets(buf, sizeof(buf), flood) != nullptr;) flooded += buf;
  EXPECT_EQ(pclose(flood), 0) << flooded;
  EXPECT_EQ(pings.first, 0) << "sld left pings unanswered while torq was stopped:\n" << pings.second;
  EXPECT_EQ(occurrences(pings.second, ": ok in "), 8u) << pings.second;

  // Once the flood is over the process answers again.
  const auto after = run(probe);
  EXPECT_EQ(after.first, 0) << after.second << flooded;

  // The link kept its framing and stayed open; the stop met the bound, and
  // what did not fit was counted, not cut.
  const std::string torqLog = slurp(mRun + "/torq.log");
  EXPECT_EQ(torqLog.find("[read head]"), std::string::npos);
  const std::string sldLog = slurp(mRun + "/sld.log");
  EXPECT_EQ(sldLog.find(" closed"), std::string::npos) << sldLog;
  EXPECT_NE(sldLog.find("LINK lp 0 full"), std::string::npos) << "the flood never met the bound:\n" << sldLog;
  const std::string st = sldStatus(sld);
  EXPECT_NE(st.find(" full="), std::string::npos) << st;
  EXPECT_EQ(st.find(" full=0 "), std::string::npos) << st;
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
  EXPECT_NE(st.find(" links hub=1 lp=1 "), std::string::npos) << st;
}

}  // namespace
