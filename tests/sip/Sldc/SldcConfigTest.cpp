// Building the client from the site: the distributor's address and ports,
// the LP block of each distributor block, and the construction failures.
#include "SldcTestUtil.h"

namespace sldctest {
namespace {

// Builds the site from siteTopology with extra parameter lines and chosen block names, so each
// test controls the configuration the client reads.
class SldcConfig : public SldcFixture {
 protected:
  void startWith(int lpNum, const std::string& params, const char* sldBlk = "GAXL", const char* lpBlk = "FYRD") {
    ASSERT_TRUE(mSite.start(siteTopology(lpNum, params, sldBlk, lpBlk)));
    ASSERT_TRUE(mSite.startHamgr());
    // mWorld is taken only after the site and hamgr have started.
    mWorld = bkTestMainWorld();
  }
  // The client of the site, built with the distributor block given.
  void build(const char* sldBlk = "GAXL") {
    SldcInitInfo info = initInfo();
    // Only the distributor block name differs from the default creation record.
    snprintf(info.mSIPLD.mBlkName, sizeof(info.mSIPLD.mBlkName), "%s", sldBlk);
    mClient = sldcInit(&info);
    ASSERT_NE(mClient, nullptr);
  }
};

TEST(SldcLpBlock, NameByDistributorBlock) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"GAXL", "FYRD"}, {"MIRP", "HOLQ"}, {"DOBE", "QUIB"}, {"YUFT", "LDSH"}, {"", "LDSH"}, {nullptr, "LDSH"}};
  for (const auto& c : cases) EXPECT_STREQ(sldcGetLpBlkName(c.first), c.second) << (c.first ? c.first : "null");
}

TEST_F(SldcConfig, DefaultPortsAndSlotsOfTheLpInstances) {
  startWith(2, "");
  build();
  // With no parameters, the hub port defaults to 30009 and LP slot i to 30010 + i.
  EXPECT_EQ(mClient->mSLD_Port, 30009);
  EXPECT_EQ(mClient->mSLP_Port[0], 30010);
  EXPECT_EQ(mClient->mSLP_Port[1], 30011);
  for (xui32 i = 2; i < SLDC_MAX_LP; ++i) EXPECT_EQ(mClient->mSLP_Port[i], 0);
  EXPECT_STREQ(mClient->mSLD_IP, "127.0.0.1");
  EXPECT_EQ(mClient->mSLD_IPVer, bkIPvModeV4);
  EXPECT_STREQ(mClient->mLocalIP, "127.0.0.1");
  EXPECT_EQ(mClient->mHostID, 1);
  EXPECT_EQ(mClient->mConnState, bkCTCPStateINIT);
  EXPECT_EQ(mClient->mFSState, sldcEventTypeOutOfService);
}

TEST_F(SldcConfig, PortParametersOutsideTheirRangeAreNotConfigured) {
  // 0 and 65536 fall outside the valid port range, so each falls back to its default; the 20
  // instances fill every slot up to SLDC_MAX_LP.
  startWith(20, "param LDDH_PORT 0\nparam LDSH_PORT 65536\n");
  build();
  EXPECT_EQ(mClient->mSLD_Port, 30009);
  for (xui32 i = 0; i < SLDC_MAX_LP; ++i) EXPECT_EQ(mClient->mSLP_Port[i], 30010 + i);  // 16 slots at most
  EXPECT_TRUE(mLog.has("mGetSLDInfo] invalid port parameter LDDH_PORT(0), default 30009 used"));
  EXPECT_TRUE(mLog.has("mGetSLDInfo] invalid port parameter LDSH_PORT(65536), default 30010 used"));
}

TEST_F(SldcConfig, PortParameterThatIsNoNumberIsNotConfigured) {
  // A value that is not entirely a number is refused, while a valid LDSH_PORT in the same site is
  // still honored.
  startWith(1, "param LDDH_PORT 30x\nparam LDSH_PORT 40000\n");
  build();
  EXPECT_EQ(mClient->mSLD_Port, 30009);
  EXPECT_EQ(mClient->mSLP_Port[0], 40000);
  EXPECT_TRUE(mLog.has("invalid port parameter LDDH_PORT(30x)"));
}

TEST_F(SldcConfig, OtherDistributorBlocksUseTheLdshBlock) {
  // The YUFT site names its LP block LDSH, matching the name sldcGetLpBlkName gives YUFT.
  startWith(1, "", "YUFT", "LDSH");
  build("YUFT");
  EXPECT_EQ(mClient->mSLP_Port[0], 30010);
}

TEST_F(SldcConfig, ConstructionFailures) {
  // MIRP exists in this site but its LP block HOLQ does not, so the failure names HOLQ; NOPE is
  // unknown, and cluster 9 is not defined.
  startWith(1, "block 22 MIRP maxinst=1\n");
  struct Case {
    const char* sld;
    xui8 vc;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"NOPE", 2, "SldEntity] scfgGetBlkID(NOPE) fail"},
      {"MIRP", 2, "SldEntity] scfgGetBlkID(HOLQ) fail"},
      {"GAXL", 9, "mGetSLDInfo] haGetVClust(9) fail"},
  };
  for (const Case& c : cases) {
    SldcInitInfo info = initInfo();
    snprintf(info.mSIPLD.mBlkName, sizeof(info.mSIPLD.mBlkName), "%s", c.sld);
    info.mSIPLD.mVCID = c.vc;
    EXPECT_EQ(sldcInit(&info), nullptr) << c.text;
    EXPECT_TRUE(mLog.has(c.text)) << c.text;
  }
}

}  // namespace
}  // namespace sldctest
