// The frame record's small operations on the cleared test frame: table
// ids, the one-entry cluster cache, the in-service test and the creation
// of state machines.
#include <gtest/gtest.h>

#include "ApTestLog.h"
#include "BcmTestFrame.h"

namespace {

TEST(BcmFrame, TestFrameIsClearedWithoutConstruction) {
  BcmTestFrame* f = bcmTestFrame();
  EXPECT_EQ(BcmMain::sInstance, f);
  f->mSeqForkIntv = 9;
  f->mBlkName[0] = 'X';
  ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_tr, BcmTestPics::sTable), uTrue);
  f = bcmTestFrame();
  EXPECT_EQ(f->mSeqForkIntv, 0u);
  EXPECT_EQ(f->mBlkName[0], '\0');
  EXPECT_EQ(f->mBcsm[BCSM_TYPE_tr], nullptr);
  EXPECT_EQ(f->mIsValid, uFalse);
}

TEST(BcmFrame, TableIdsCarryBlockAndSequence) {
  BcmTestFrame* f = bcmTestFrame();
  f->mBlkID = 5;
  BcmMain::seqID = 6;
  EXPECT_EQ(static_cast<xui32>(f->mAssignTblID()), 0x05FF0006u);
  EXPECT_EQ(BcmMain::seqID, 7);
  BcmMain::seqID = 65535;
  EXPECT_EQ(static_cast<xui32>(f->mAssignTblID()), 0x05FFFFFFu);
  EXPECT_EQ(BcmMain::seqID, 0);
  EXPECT_EQ(static_cast<xui32>(f->mAssignTblID()), 0x05FF0000u);
  f->mBlkID = 0xC8;
  EXPECT_EQ(static_cast<xui32>(f->mAssignTblID()), 0xC8FF0001u);
}

TEST(BcmFrame, ClusterLookupsShareOneCache) {
  BcmTestFrame* f = bcmTestFrame();
  f->mSetClust(0, 0, haStatus_ACTIVE);  // a served cluster with id 0
  f->mSetClust(1, 3, haStatus_STANDBY);
  // The empty cache holds id 0: cluster 0 is never found.
  EXPECT_EQ(f->mGetClustInfo(0), nullptr);
  EXPECT_EQ(f->mGetClustInfo(3), &f->mClustInfo[1]);
  EXPECT_EQ(BcmMain::sClustID, 3u);
  EXPECT_EQ(BcmMain::pInfo, &f->mClustInfo[1]);
  // A hit is answered from the cache without a search.
  f->mClustInfo[1].mVClustID = 4;
  EXPECT_EQ(f->mGetClustInfo(3), &f->mClustInfo[1]);
  // A miss clears the cache.
  EXPECT_EQ(f->mGetClustInfo(9), nullptr);
  EXPECT_EQ(BcmMain::sClustID, 0u);
  EXPECT_EQ(BcmMain::pInfo, nullptr);
  EXPECT_EQ(f->mGetClustInfo(3), nullptr);
  EXPECT_EQ(f->mGetClustInfo(4), &f->mClustInfo[1]);
  // Only the first mClustNum entries are served.
  f->mClustNum = 1;
  EXPECT_EQ(f->mGetClustInfo(7), nullptr);
  EXPECT_EQ(f->mGetClustInfo(4), nullptr);
}

TEST(BcmFrame, InServiceIsTheLowestStatusBit) {
  struct {
    HaStatus mStatus;
    Boolean mIn;
  } const cases[] = {{haStatus_ACTIVE, uTrue},
                     {haStatus_ACT_ALONE, uTrue},
                     {haStatus_UNKNOWN, uFalse},
                     {haStatus_STANDBY, uFalse},
                     {haStatus_SBY_ALONE, uFalse}};
  BcmTestFrame* f = bcmTestFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mStatus);
    f->mSetClust(0, 12, c.mStatus);
    EXPECT_EQ(f->mIsInService(12), c.mIn);
  }
  ApTestLog log(L_MIN);
  EXPECT_EQ(f->mIsInService(13), uFalse);
  EXPECT_EQ(f->mIsInService(0), uFalse);
  EXPECT_TRUE(log.mHas("<mIsInService> : I have no clustID(13)")) << log.mText();
  EXPECT_TRUE(log.mHas("<mIsInService> : I have no clustID(0)"));
}

void sOtherPic(BcsmEvent_*) {}

TEST(BcmFrame, EnginesAreMadeOnce) {
  BcmTestFrame* f = bcmTestFrame();
  EXPECT_EQ(f->mInitBcsm(BCSM_TYPE_opt, nullptr), uFalse);
  EXPECT_EQ(f->mBcsm[BCSM_TYPE_opt], nullptr);
  ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_opt, BcmTestPics::sTable), uTrue);
  BcmBcsm* first = f->mBcsm[BCSM_TYPE_opt];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mGetBcsmType(), BCSM_TYPE_opt);
  BcsmPicFunc other[BCSM_PIC_max] = {sOtherPic};
  EXPECT_EQ(f->mInitBcsm(BCSM_TYPE_opt, other), uTrue);
  EXPECT_EQ(f->mBcsm[BCSM_TYPE_opt], first);
  EXPECT_EQ(first->mBcsmPicFuncTbl, BcmTestPics::sTable);
  // No slot for type 7.
  ApTestLog log(L_MIN);
  EXPECT_EQ(f->mInitBcsm(BCSM_TYPE_max, other), uFalse);
  EXPECT_TRUE(log.mHas("<mInitBcsm> : FAIL BcmBcsm"));
  // A table of another length bounds its engine's PICs.
  ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_reg, other, 10), uTrue);
  EXPECT_EQ(f->mBcsm[BCSM_TYPE_reg]->mPicNum, 10u);
}

}  // namespace
