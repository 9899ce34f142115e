// The README's example site with the process (scripts/site --torq), as the
// tests that boot it set it up: a temporary directory of the test's own
// holding the run directory, memory locking and real-time priority skipped
// (TORQ_TEST_NO_RT, builds with tests only), and the README's start
// arguments. For test executables built with the site's paths
// (TORQ_SITE_TOPO, TORQ_SITE_ROWS, TORQ_SITE_NRCM, SITE_SCRIPT, BUILD_DIR).
#ifndef SITEEXAMPLEFIXTURE_H
#define SITEEXAMPLEFIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "SiteTestUtil.h"

namespace sitetest {

class ExampleSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/sitetorqXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    mRun = mDir + "/run";
    setenv("TORQ_TEST_NO_RT", "1", 1);
  }
  void TearDown() override {
    unsetenv("TORQ_TEST_NO_RT");
    EXPECT_EQ(system(("rm -rf '" + mDir + "'").c_str()), 0);
  }
  // The README's start command's arguments.
  std::vector<std::string> mArgs() const {
    return {"-f", TORQ_SITE_TOPO, "-k", "20481", "-d", mRun, "-b", BUILD_DIR,
            "--rows", TORQ_SITE_ROWS, "--rules", "nrcm=" TORQ_SITE_NRCM, "--active", "vs-torq", "--torq"};
  }
  // The README's start command as one command line (a detached site), its
  // input /dev/null.
  std::string mStartCommand() const {
    std::string start = "'" SITE_SCRIPT "'";
    for (const std::string& a : mArgs()) start += " '" + a + "'";
    return start + " </dev/null";
  }

  std::string mDir, mRun;
};

// The pid of the "site started NAME pid=N" line of a site's output, 0 if
// none.
inline pid_t startedPid(const std::string& out, const std::string& name) {
  const std::string key = "site started " + name + " pid=";
  const size_t at = out.find(key);
  return at == std::string::npos ? 0 : static_cast<pid_t>(atoi(out.c_str() + at + key.size()));
}

}  // namespace sitetest

#endif  // SITEEXAMPLEFIXTURE_H
