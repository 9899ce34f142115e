// Capacity formulas from given factors: the goldens of each role, the
// replacements of small results, counts of 0 and the printers.
#include <gtest/gtest.h>

#include <string>

#include "ApTestLog.h"
#include "BcmUtil.h"

namespace {

BcmCapaFactor sFactor(B_sysType type, xui32 subs, xui32 cps, xui32 aht, xui32 clust, xui32 inst) {
  BcmCapaFactor fc{};
  fc.mSysType = type;
  fc.mSubs = subs;
  fc.mCPS = cps;
  fc.mAHT = aht;
  fc.mMCC = cps * aht;
  fc.mClustNum = clust;
  fc.mInstNum = inst;
  fc.mFactor = 1.2f;
  fc.mRegIntv = 1800;
  return fc;
}

TEST(BcmCapa, MaximaPerRole) {
  struct Case {
    const char* mName;
    BcmCapaFactor mFc;
    BcmCapaInfo mWant;
  } const cases[] = {
      // Defaults, 1 cluster, 1 instance: K 50400, B 300000, P 840, R 332.
      {"P-CSCF defaults", sFactor(SysType_pcscf, 250000, 350, 120, 1, 1), {300000, 100800, 300000, 112512, 112512}},
      // 2 clusters, 4 instances: K 25200, B 150000, P 103, R 40.
      {"P-CSCF 2x4", sFactor(SysType_pcscf, 250000, 350, 120, 2, 4), {150000, 50400, 150000, 13728, 13728}},
      {"S-CSCF defaults", sFactor(SysType_scscf, 250000, 350, 120, 1, 1), {300000, 100800, 300000, 112512, 112512}},
      {"I-CSCF defaults", sFactor(SysType_icscf, 250000, 350, 120, 1, 1), {0, 100800, 0, 91264, 9024}},
      {"BGCF defaults", sFactor(SysType_bgcf, 250000, 350, 120, 1, 1), {0, 100800, 0, 80640, 9024}},
      // K 1, B 1200, P 2, R 0 replaced by 10.
      {"small", sFactor(SysType_pcscf, 1000, 1, 1, 1, 1), {1200, 2, 1200, 1152, 1152}},
      // Under one call per cluster after the factor: no call table; P 0 is
      // replaced by 10.
      {"K = 0", sFactor(SysType_pcscf, 1000, 0, 0, 1, 1), {1200, 0, 1200, 1920, 1920}},
      {"unknown role", sFactor(SysType_none, 250000, 350, 120, 1, 1), {0, 0, 0, 0, 0}},
      {"role 9", sFactor(static_cast<B_sysType>(9), 250000, 350, 120, 1, 1), {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    BcmCapaInfo got;
    memset(&got, 0xA5, sizeof(got));
    bcmUtilCalCapaInfo(c.mFc, &got);
    EXPECT_EQ(got.mMaxBindNum, c.mWant.mMaxBindNum);
    EXPECT_EQ(got.mMaxCallNum, c.mWant.mMaxCallNum);
    EXPECT_EQ(got.mMaxSubsNum, c.mWant.mMaxSubsNum);
    EXPECT_EQ(got.mMaxTrsNum, c.mWant.mMaxTrsNum);
    EXPECT_EQ(got.mMaxMsgNum, c.mWant.mMaxMsgNum);
  }
}

TEST(BcmCapa, RegistrationTermAndFactorEdges) {
  BcmCapaInfo got{};
  // No registration interval: R is 0 (not replaced by 10).
  BcmCapaFactor fc = sFactor(SysType_pcscf, 250000, 350, 120, 1, 1);
  fc.mRegIntv = 0;
  bcmUtilCalCapaInfo(fc, &got);
  EXPECT_EQ(got.mMaxTrsNum, 96u * 840u);
  // The doubling comes before the factor: 2 x (5 / 2) = 4, x 1.2 = 4 (not
  // 2 x 3 = 6).
  fc = sFactor(SysType_bgcf, 1, 5, 1, 1, 2);
  bcmUtilCalCapaInfo(fc, &got);
  EXPECT_EQ(got.mMaxTrsNum, 96u * 4u);
  // A product beyond 32 bits saturates instead of converting out of range.
  fc = sFactor(SysType_pcscf, 0xFFFFFFFFu, 0, 0, 1, 1);
  bcmUtilCalCapaInfo(fc, &got);
  EXPECT_EQ(got.mMaxBindNum, 0xFFFFFFFFu);
}

TEST(BcmCapa, ZeroCountsAreCountedAsOne) {
  // A topology that reports no cluster or no instance must not divide by
  // zero: the counts are taken as 1, with a line each.
  ApTestLog log(L_MIN);
  BcmCapaInfo got{};
  bcmUtilCalCapaInfo(sFactor(SysType_pcscf, 250000, 350, 120, 0, 0), &got);
  EXPECT_EQ(got.mMaxBindNum, 300000u);
  EXPECT_EQ(got.mMaxTrsNum, 112512u);
  EXPECT_TRUE(log.mHas("<bcmUtilCalCapaInfo> : cluster number is 0. count as 1")) << log.mText();
  EXPECT_TRUE(log.mHas("<bcmUtilCalCapaInfo> : instance number is 0. count as 1"));
  // Counts whose product passes 32 bits are no zero divisor either.
  bcmUtilCalCapaInfo(sFactor(SysType_pcscf, 250000, 350, 120, 65536, 65536), &got);
  EXPECT_EQ(got.mMaxTrsNum, 96u * 10u + 96u * 10u);
}

TEST(BcmCapa, TextsAndLogLines) {
  ApTestLog log(L_MIN);
  BcmCapaFactor fc = sFactor(SysType_pcscf, 250000, 350, 120, 1, 1);
  BcmCapaInfo got{};
  bcmUtilCalCapaInfo(fc, &got);
  EXPECT_STREQ(STR_BcmCapaFactor(&fc),
               "System Type........................        1\n"
               "Subscription User number...........   250000\n"
               "CPS................................      350\n"
               "AHT(Average Holding Time)..........      120\n"
               "MCC(Maximum Concurrent Call).......    42000\n"
               "FACTOR(Engineering Factor)......... 1.200000\n"
               "CSCN(Call Server Caluster Number)..        1\n"
               "CIN(Call Instance Number)..........        1\n"
               "RI(Registration Interval. [sec])...     1800\n");
  EXPECT_STREQ(STR_BcmCapaInfo(&got),
               "Max Binding number.................   300000\n"
               "Max Call Number....................   100800\n"
               "Max Subscription number............   300000\n"
               "Max Transaction number.............   112512\n"
               "Max Message number.................   112512\n");
  EXPECT_TRUE(log.mHas("<bcmUtilCalCapaInfo> BcmCapaInfo.........................\nSystem Type"));
  EXPECT_TRUE(log.mHas("<bcmUtilCalCapaInfo> CscfCallInfo...............\nMax Binding number"));
  bcmUtilCalCapaInfo(sFactor(SysType_none, 1, 1, 1, 1, 1), &got);
  EXPECT_TRUE(log.mHas("<bcmUtilCalCapaInfo> : Unknown system type(0)"));
  EXPECT_STREQ(STR_BcmCapaFactor(nullptr), "");
  EXPECT_STREQ(STR_BcmCapaInfo(nullptr), "");
  bcmUtilGetCapaFactor(nullptr, SysType_pcscf);
  EXPECT_TRUE(log.mHas("<bcmUtilGetCapaFactor> : pFC is NULL"));
}

}  // namespace
