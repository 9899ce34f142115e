// scripts/site with the P-CSCF process on the README's example site, after
// the site's `torq` was killed with SIGKILL: the README's crash-and-restart
// path on a detached site, and a --foreground site. The stop's output is
// the site's own lines: at most one naming the process that had ended,
// never a shell's job notice (a "line N:" and the script text that started
// the process).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SiteExampleFixture.h"
#include "SiteTestUtil.h"
#include "TorqSiteSipp.h"

namespace {

using sitetest::alive;
using sitetest::occurrences;
using sitetest::run;
using sitetest::SiteRun;
using sitetest::slurp;
using sitetest::startedIn;

// Waits up to ms for the process to be gone (a zombie waiting for whoever
// inherited it counts as gone only once reaped).
bool goneWithin(pid_t pid, int ms) {
  for (int waited = 0; alive(pid); waited += 100) {
    if (waited >= ms) return false;
    usleep(100000);
  }
  return true;
}

// Nothing the stop may say beyond its own line about the killed process:
// no job notice of the shell, which names a line of the script and quotes
// the script's text.
void expectOnlyTheSitesWords(const std::string& said) {
  for (const char* notice : {": line ", "Killed", "exec \"$exe\"", "for fd in", "done;"})
    EXPECT_EQ(said.find(notice), std::string::npos) << "\"" << notice << "\" in:\n" << said;
}

class SiteTorq : public sitetest::ExampleSiteTest {
 protected:
  static pid_t torqIn(const std::string& out) { return sitetest::startedPid(out, "torq"); }
  // The process's log (the site's log-level file sends it to RUN/torq.log)
  // has said `what` n times within 120 s.
  bool mLogSays(const std::string& what, size_t n) const {
    for (int i = 0; i < 1200; ++i) {
      if (occurrences(slurp(mRun + "/torq.log"), what) >= n) return true;
      usleep(100000);
    }
    return false;
  }
  // Nothing of the site is left: no process it started, no segment or
  // semaphore set of the example topology's keys, no store.
  void mExpectNothingLeft(const std::vector<pid_t>& pids) {
    for (pid_t p : pids) EXPECT_TRUE(goneWithin(p, 10000)) << p << " left running";
    EXPECT_EQ(torqsipp::segmentsLeft(slurp(TORQ_SITE_TOPO)), std::vector<std::string>{});
  }
};

// The README's path: the site started detached with --torq, its `torq`
// killed with -9, a `torq` started again with the README's command line,
// then `scripts/site --stop`. The stop ends the process started again,
// leaves nothing, returns 0 and says only its own words.
TEST_F(SiteTorq, StopAfterTheReadmesRestartSaysOnlyItsOwnLines) {
  const sitetest::StopAtEnd stopAtEnd(mRun);
  const auto booted = run(mStartCommand());
  ASSERT_EQ(booted.first, 0) << booted.second;
  const pid_t killed = torqIn(booted.second);
  ASSERT_GT(killed, 0) << booted.second;
  ASSERT_TRUE(mLogSays("@@@ STALBE BINDINGs:", 1)) << slurp(mRun + "/torq.log");

  ASSERT_EQ(kill(killed, SIGKILL), 0);
  ASSERT_TRUE(goneWithin(killed, 10000));
  // The README's command, as a user types it (here with this tree's paths).
  const std::string pidFile = mDir + "/again.pid";
  const std::string again = "QZ_HOME=" + mRun + "/qz QZ_LOG_LEVEL=" + mRun +
                            "/qz/COMMON/config/QZ_LOG_LEVEL.ini TORQ_TEST_NO_RT=1 " BUILD_DIR "/src/torq/torq -i 0 "
                            "</dev/null >>" + mRun + "/torq.out 2>&1 & echo $! >" + pidFile;
  ASSERT_EQ(system(("bash -c '" + again + "'").c_str()), 0);
  pid_t restarted = 0;
  std::ifstream(pidFile) >> restarted;
  ASSERT_GT(restarted, 0);
  // Taken over from the shared memory its predecessor left.
  EXPECT_TRUE(mLogSays("@@@ STALBE BINDINGs:", 2)) << slurp(mRun + "/torq.log");

  const auto stopped = run("'" SITE_SCRIPT "' --stop -d '" + mRun + "'");
  EXPECT_EQ(stopped.first, 0) << stopped.second;
  EXPECT_EQ(stopped.second,
            "site: torq (pid " + std::to_string(killed) + ") had ended before the stop\nsite down\n");
  expectOnlyTheSitesWords(stopped.second);
  expectOnlyTheSitesWords(slurp(mRun + "/site.err"));
  EXPECT_TRUE(goneWithin(restarted, 10000)) << "the torq started again outlived the stop";
  mExpectNothingLeft(startedIn(booted.second));
}

// A --foreground site whose `torq` was killed with -9, stopped by the end
// of its input: its terminal (here the test's pipes) gets the one line and
// "site down", no job notice.
TEST_F(SiteTorq, AForegroundSiteWhoseTorqWasKilledPrintsNoJobNotice) {
  SiteRun site(mArgs());
  ASSERT_TRUE(site.until("site ready")) << site.errors();
  pid_t killed = 0;
  std::vector<pid_t> pids;
  for (const auto& s : site.started()) {
    pids.push_back(s.second);
    if (s.first == "torq") killed = s.second;
  }
  ASSERT_GT(killed, 0);
  ASSERT_TRUE(mLogSays("@@@ STALBE BINDINGs:", 1)) << slurp(mRun + "/torq.log");
  ASSERT_EQ(kill(killed, SIGKILL), 0);
  ASSERT_TRUE(goneWithin(killed, 10000));

  site.endInput();
  EXPECT_EQ(site.wait(), 0);
  site.drain();
  ASSERT_FALSE(site.mSeen.empty());
  EXPECT_EQ(site.mSeen.back(), "site down");
  std::string out;
  for (const std::string& l : site.mSeen) out += l + "\n";
  expectOnlyTheSitesWords(out);
  const std::string err = site.errors();
  EXPECT_EQ(err, "site: torq (pid " + std::to_string(killed) + ") had ended before the stop\n");
  expectOnlyTheSitesWords(err);
  mExpectNothingLeft(pids);
}

}  // namespace
