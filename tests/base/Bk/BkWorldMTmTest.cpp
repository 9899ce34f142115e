// The world's timer set, made on the first request.
#include <gtest/gtest.h>

#include "BkTTm.h"
#include "BkTestLog.h"
#include "BkTestWorld.h"

TEST(BkWorldMTm, MadeOnceWithAnEmptySet) {
  BkWorld* w = bkTestNewWorld();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->mMTmEntity, nullptr);
  BkTestLog log;
  BkMTmEntity* a = nullptr;
  BkMTmEntity* b = nullptr;
  ASSERT_EQ(bkWorldGetMTmEntity(w, &a), bkRtn_SUCCESS);
  ASSERT_EQ(bkWorldGetMTmEntity(w, &b), bkRtn_SUCCESS);
  EXPECT_EQ(a, b);
  EXPECT_EQ(w->mMTmEntity, a);
  EXPECT_EQ(log.count("bkWorldGetMTmEntity : new BkMTmEntity("), 1);
  // No wheel yet; the pool has its 256 size classes and no node.
  EXPECT_EQ(a->mTTmEnt1Msec, nullptr);
  EXPECT_EQ(a->mTTmEnt10Msec, nullptr);
  EXPECT_EQ(a->mTTmEnt100Msec, nullptr);
  EXPECT_EQ(a->mTTmEnt100Msec2, nullptr);
  ASSERT_NE(a->mMemPool, nullptr);
  EXPECT_EQ(a->mMemPool->mNodeCnt, 256u);
  EXPECT_EQ(a->mMemPool->mMaxArgSize, 4096u);
  EXPECT_EQ(a->mMemPool->mIdList.mIdCnt, 0u);
  EXPECT_EQ(a->mMemPool->mList[0].mGrowPercent, 10u);
  // Another world has its own set.
  BkWorld* w2 = bkTestNewWorld();
  BkMTmEntity* c = nullptr;
  ASSERT_EQ(bkWorldGetMTmEntity(w2, &c), bkRtn_SUCCESS);
  EXPECT_NE(c, a);
  EXPECT_EQ(bkWorldGetMTmEntity(nullptr, &c), bkRtn_BADARG);
  EXPECT_EQ(bkWorldGetMTmEntity(w, nullptr), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkWorldGetMTmEntity : null input["));
}
