// Session table: id numbering, the limit, removal rules and page release.
#include <gtest/gtest.h>

#include <vector>

#include "cmbError.h"
#include "cmmSession.h"

namespace {

struct SessionTable : ::testing::Test {
  void SetUp() override { ASSERT_EQ(ACI_SUCCESS, cmmSessionInitializeStatic()); }
  void TearDown() override { EXPECT_EQ(ACI_SUCCESS, cmmSessionFinalizeStatic()); }
};

TEST_F(SessionTable, IdsStartAtOneAndCrossIntoPageOne) {
  std::vector<cmiSession> sSessions(513);
  for (auto& s : sSessions) {
    ASSERT_EQ(ACI_SUCCESS, cmmSessionAdd(&s));
  }
  EXPECT_EQ(1, sSessions[0].mSessionID);
  EXPECT_EQ(511, sSessions[510].mSessionID);
  EXPECT_EQ(512, sSessions[511].mSessionID);  // page 1, slot 0
  EXPECT_EQ(513, sSessions[512].mSessionID);
  cmiSession* sFound = nullptr;
  ASSERT_EQ(ACI_SUCCESS, cmmSessionFind(&sFound, 512));
  EXPECT_EQ(&sSessions[511], sFound);
  // Slot 0 of page 0 is never filled; page 2 has no slots yet.
  EXPECT_EQ(ACI_FAILURE, cmmSessionFind(&sFound, 0));
  EXPECT_EQ(cmERR_SESSION_DOES_NOT_EXIST, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, cmmSessionFind(&sFound, 1024));
  EXPECT_EQ(cmERR_SESSION_DOES_NOT_EXIST, aciGetErrorCode());
  EXPECT_STREQ("cmmSession", aciGetErrorFile());
  for (auto& s : sSessions) {
    ASSERT_EQ(ACI_SUCCESS, cmmSessionRemove(&s));
    EXPECT_EQ(0, s.mSessionID);
  }
}

TEST_F(SessionTable, LimitDoubleRemoveAndReuse) {
  std::vector<cmiSession> sSessions(65535);
  for (auto& s : sSessions) {
    ASSERT_EQ(ACI_SUCCESS, cmmSessionAdd(&s));
  }
  EXPECT_EQ(65535, sSessions.back().mSessionID);
  cmiSession sOneMore{};
  EXPECT_EQ(ACI_FAILURE, cmmSessionAdd(&sOneMore));
  EXPECT_EQ(cmERR_SESSION_LIMIT_REACHED, aciGetErrorCode());

  // A freed id is the next one given out, on the page that freed it.
  cmiSession* sMiddle = &sSessions[1000];
  const acp_uint16_t sFreedID = sMiddle->mSessionID;
  ASSERT_EQ(ACI_SUCCESS, cmmSessionRemove(sMiddle));
  EXPECT_EQ(ACI_FAILURE, cmmSessionRemove(sMiddle));  // id 0 now: slot 0 holds no session
  EXPECT_EQ(cmERR_INVALID_SESSION, aciGetErrorCode());
  ASSERT_EQ(ACI_SUCCESS, cmmSessionAdd(&sOneMore));
  EXPECT_EQ(sFreedID, sOneMore.mSessionID);
  EXPECT_EQ(ACI_SUCCESS, cmmSessionRemove(&sOneMore));
  sMiddle->mSessionID = 0;
  for (auto& s : sSessions) {
    if (&s != sMiddle) {
      ASSERT_EQ(ACI_SUCCESS, cmmSessionRemove(&s));
    }
  }
  for (acp_uint16_t p = 1; p < CMM_SESSION_PAGE_COUNT; p++) {
    EXPECT_TRUE(gPageTable.mPage[p].mSlot == nullptr || gPageTable.mFirstFreePageID == p) << p;
  }
}

TEST_F(SessionTable, PagesReleaseTheirSlotsWhenEmptyUnlessHead) {
  std::vector<cmiSession> sSessions(511 + 512 + 1);  // pages 0 and 1 full, page 2 one session
  for (auto& s : sSessions) {
    ASSERT_EQ(ACI_SUCCESS, cmmSessionAdd(&s));
  }
  cmiSession& sOnPage2 = sSessions.back();
  ASSERT_EQ(1024, sOnPage2.mSessionID);
  EXPECT_EQ(2, gPageTable.mFirstFreePageID);
  // Page 2 empties while it heads the free-page list: it keeps its slots.
  ASSERT_EQ(ACI_SUCCESS, cmmSessionRemove(&sOnPage2));
  EXPECT_NE(nullptr, gPageTable.mPage[2].mSlot);
  // A remove on full page 1 pushes it as the head; idle page 2 is released.
  cmiSession& sOnPage1 = sSessions[600];
  ASSERT_EQ(1, sOnPage1.mSessionID / 512);
  ASSERT_EQ(ACI_SUCCESS, cmmSessionRemove(&sOnPage1));
  EXPECT_EQ(1, gPageTable.mFirstFreePageID);
  EXPECT_EQ(nullptr, gPageTable.mPage[2].mSlot);
  cmiSession* sFound = nullptr;
  EXPECT_EQ(ACI_FAILURE, cmmSessionFind(&sFound, 1024));
  // Emptying page 1 while it is not the head releases it; page 0 never is.
  ASSERT_EQ(ACI_SUCCESS, cmmSessionRemove(&sSessions[0]));  // page 0 becomes head
  EXPECT_EQ(0, gPageTable.mFirstFreePageID);
  for (size_t i = 511; i < 1023; i++) {
    if (i != 600) {
      ASSERT_EQ(ACI_SUCCESS, cmmSessionRemove(&sSessions[i]));
    }
  }
  EXPECT_EQ(nullptr, gPageTable.mPage[1].mSlot);
  for (size_t i = 1; i < 511; i++) {
    ASSERT_EQ(ACI_SUCCESS, cmmSessionRemove(&sSessions[i]));
  }
  EXPECT_NE(nullptr, gPageTable.mPage[0].mSlot);
  // Free slots are reused last-freed first.
  cmiSession sAgain{};
  ASSERT_EQ(ACI_SUCCESS, cmmSessionAdd(&sAgain));
  EXPECT_EQ(511, sAgain.mSessionID);
  EXPECT_EQ(ACI_SUCCESS, cmmSessionRemove(&sAgain));
}

}  // namespace
