// The site of the agent tests that need the configuration store and the HA
// segment: plsm with the topology below and hamgr building the HA segment,
// opened once for the test suite (one topology per process). This process
// is TORQ instance 0 on host 1, whose servers 1 and 2 stand in virtual
// clusters 1 and 2; cluster 3 has only server 3, on host 2. The system id
// is 3; the agent's statistics key prefixes are this process's own.
#ifndef ALSITETESTUTIL_H
#define ALSITETESTUTIL_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "HaTestUtil.h"

namespace alsitetest {

constexpr const char* kSiteBase =
    "host 1 @local subsys=1\n"
    "host 2 peer subsys=1\n"
    "subsys 1 CSCF blocks=7\n"
    "block 7 TORQ maxinst=3 portbase=30100\n"
    "inst 1 7 0\n"
    "inst 2 7 0\n"
    "vserver 1 vs-a 1 subsys=1\n"
    "vserver 2 vs-b 1 subsys=1\n"
    "vserver 3 vs-c 2 subsys=1\n"
    "vcluster 1 vc-a type=ACT_STBY vservers=1\n"
    "vcluster 2 vc-b type=ACT_STBY vservers=2\n"
    "vcluster 3 vc-c type=ACT_STBY vservers=3\n";

// The agent's statistics keys are (prefix << 16) + block x 256 + instance:
// prefixes of this process's own.
inline unsigned shmPrefix() { return 0x6000u + (static_cast<unsigned>(getpid()) & 0x0FFFu); }
inline unsigned semPrefix() { return 0x7000u + (static_cast<unsigned>(getpid()) & 0x0FFFu); }

inline std::string site() {
  return std::string(kSiteBase) + "param SYSTEMID 3\nshmkey OAMA_SHMKEY_PREFIX " + std::to_string(shmPrefix()) +
         "\nsemkey OAMA_SEMKEY_PREFIX " + std::to_string(semPrefix()) + "\n";
}


class SiteTest : public ::testing::Test {
 public:
  // The site stays for the process: several suites share it, and haOpen
  // binds the process to one topology.
  static inline hatest::Site* sSite = nullptr;

 protected:
  static void SetUpTestSuite() {
    if (sSite != nullptr) return;
    sSite = new hatest::Site;
    ASSERT_TRUE(sSite->start(site()));
    ASSERT_TRUE(sSite->startHamgr());
    ASSERT_EQ(haOpen(bkTestMainWorld(), "TORQ", 0), haRtn_SUCCESS);
  }
};

// Removes the site when the test program ends.
class SiteEnv : public ::testing::Environment {
 public:
  void TearDown() override {
    delete SiteTest::sSite;
    SiteTest::sSite = nullptr;
  }
};
inline ::testing::Environment* const gSiteEnv = ::testing::AddGlobalTestEnvironment(new SiteEnv);

}  // namespace alsitetest

#endif  // ALSITETESTUTIL_H
