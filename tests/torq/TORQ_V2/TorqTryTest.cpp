// scripts/try end to end: it boots the example site with torq, runs every
// flow through sipp on both sides and stops the site. On the complete site
// every flow passes and the exit status is 0; on a site without the media
// gateway the originating call (whose SDPs the media ALG must anchor) is
// reported failed with the step sipp saw, every other flow passes and the
// exit status is 1. Either way nothing of the run is left: no process that
// names its run directory, no segment or semaphore set of the topology.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TorqSiteSipp.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class TorqTry : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/torqtryXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf '" + mDir + "'").c_str()), 0); }

  // Runs the script with these arguments, its run directory in the test's;
  // its output in mOut, its exit status returned (-1 when it did not exit).
  int mTry(const std::string& more) {
    mRun = mDir + "/run";
    const std::string cmd =
        "'" TRY_SCRIPT "' -b '" BUILD_DIR "' -d '" + mRun + "' --keep " + more + " </dev/null 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    mOut.clear();
    for (char buf[512]; fgets(buf, sizeof(buf), p) != nullptr;) mOut += buf;
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // The result each flow line gives: flow name -> "passed" or what failed.
  std::map<std::string, std::string> mFlows() const {
    std::map<std::string, std::string> flows;
    std::istringstream in(mOut);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("  ", 0) != 0 || l.size() < 34) continue;
      std::string name = l.substr(2, 30);
      name.erase(name.find_last_not_of(' ') + 1);
      const std::string result = l.substr(33);
      if (result == "passed" || result.rfind("FAILED", 0) == 0) flows[name] = result;
    }
    return flows;
  }
  // Nothing of the run is left: no process naming its run directory, no
  // segment or semaphore set of the example topology, no store.
  void mExpectNothingLeft() const {
    EXPECT_NE(mOut.find("try: the site stopped; nothing left behind"), std::string::npos) << mOut;
    DIR* d = opendir("/proc");
    ASSERT_NE(d, nullptr);
    for (dirent* e; (e = readdir(d)) != nullptr;) {
      if (atoi(e->d_name) <= 0) continue;
      std::string cmd = slurp(std::string("/proc/") + e->d_name + "/cmdline");
      for (char& c : cmd)
        if (c == '\0') c = ' ';
      EXPECT_EQ(cmd.find(mRun), std::string::npos) << "left running: " << cmd;
    }
    closedir(d);
    EXPECT_EQ(torqsipp::segmentsLeft(slurp(TORQ_SITE_TOPO)), std::vector<std::string>{});
  }

  std::string mDir, mRun, mOut;
};

const std::vector<std::string> kFlows = {"call of an unregistered UE", "registration with sec-agree",
                                         "originating call", "terminating call", "MESSAGE", "CANCEL",
                                         "reg-event subscription", "de-registration", "call to a de-registered UE"};

// Every flow passes, the two refusals with 403 (the S-CSCF's call to the UE
// the network de-registered fails on any other answer); the peers saw the
// two registrations' pairs created (the first deleted by the UE's
// de-registration), the policy and charging records of the registrations,
// the calls and the refused calls (an ATTEMPT and a CANCEL each), and the
// media gateway anchored the originating call.
TEST_F(TorqTry, EveryFlowPassesOnTheExampleSite) {
  ASSERT_EQ(mTry(""), 0) << mOut << slurp(mRun + "/boot.err") << slurp(mRun + "/site/site.err");
  const auto flows = mFlows();
  for (const auto& f : kFlows) {
    ASSERT_EQ(flows.count(f), 1u) << f << " missing in\n" << mOut;
    EXPECT_EQ(flows.at(f), "passed") << f << "\n" << mOut;
  }
  EXPECT_EQ(flows.size(), kFlows.size()) << mOut;
  for (const char* seen : {"IPsec pair      ipsec-3gpp;", "IPsec manager   2 create and 1 delete requests",
                           "policy          4 authorizations (2 of the registration, 2 of calls), 3 sessions ended",
                           "charging        22 records: 10 EVENT, 5 ATTEMPT, 2 START, 2 STOP, 3 CANCEL",
                           "media gateway   3 SDPs anchored, the media of 2 calls released"})
    EXPECT_NE(mOut.find(seen), std::string::npos) << seen << " not in\n" << mOut;
  mExpectNothingLeft();
}

// Without the media gateway the originating call fails at the step where
// the UE sees the far end's own media address (the ALG gives up after its
// query timer and the call goes on unanchored); the other flows pass.
TEST_F(TorqTry, AMissingPeerFailsTheFlowThatNeedsItAndNoOther) {
  ASSERT_EQ(mTry("--without mgfm"), 1) << mOut << slurp(mRun + "/boot.err") << slurp(mRun + "/site/site.err");
  const auto flows = mFlows();
  ASSERT_EQ(flows.size(), kFlows.size()) << mOut;
  for (const auto& f : kFlows) {
    ASSERT_EQ(flows.count(f), 1u) << f << " missing in\n" << mOut;
    if (f == "originating call") {
      EXPECT_EQ(flows.at(f).rfind("FAILED, ", 0), 0u) << mOut;
      EXPECT_NE(flows.at(f).find("c=IN IP4 127\\.0\\.0\\.30"), std::string::npos) << mOut;
    } else {
      EXPECT_EQ(flows.at(f), "passed") << f << "\n" << mOut;
    }
  }
  EXPECT_NE(mOut.find("media gateway   0 SDPs anchored"), std::string::npos) << mOut;
  mExpectNothingLeft();
}

}  // namespace
