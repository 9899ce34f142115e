// The subscription manager's group tables: one per cluster (at most two),
// sized by the capacity, growing by that size with their notice, and put
// back at known ids after a switch-over.
#include <gtest/gtest.h>

#include "ShmTestUtil.h"
#include "SipMultiSubsCtx.h"

namespace {

std::string err() { return errorData.string; }

struct GrowLog : shmtest::LogCapture {
  GrowLog() { g_procMask = LIBPS; }
};

struct Tables {
  MultiSubsUId* t[SIP_MULTI_SUBS_UID_MAX_CLUST] = {};
  ~Tables() {
    for (MultiSubsUId* p : t) delete p;
  }
};

TEST(SipLocalUIdSubsTest, OneTablePerClusterSizedByTheCapacity) {
  int mgr = 0;
  struct Case {
    xui32 clusters, elements;
    int tables;
    xui32 size;
  } cases[] = {{1, 2500, 1, 2}, {2, 999, 2, 10}, {3, 0, 2, 10}, {0, 5000, 0, 5}, {2, 12345678, 2, 12345}};
  for (const Case& c : cases) {
    Tables tb;
    ASSERT_EQ(sipSubsNewMultiSubsUIds(tb.t, c.clusters, c.elements, &mgr), uTrue) << err();
    for (int i = 0; i < 2; ++i) {
      if (i >= c.tables) {
        EXPECT_EQ(tb.t[i], nullptr);
        continue;
      }
      ASSERT_NE(tb.t[i], nullptr);
      EXPECT_EQ(tb.t[i]->mMaxBucketNum, c.size);
      EXPECT_EQ(tb.t[i]->mGrowNum, c.size);
      EXPECT_EQ(tb.t[i]->mMinBucketIndex, 1);
      EXPECT_STREQ(tb.t[i]->mLable, "MULTI-SUBS-LIST");
      EXPECT_EQ(tb.t[i]->mUserPtr, &mgr);
      EXPECT_EQ(tb.t[i]->mGrowNotify, sipMultiSubsCtxUIdGrowFn);
    }
    EXPECT_EQ(sipSubsMultiSubsUIdSize(c.elements), c.size);
  }
  EXPECT_EQ(sipSubsNewMultiSubsUIds(nullptr, 1, 1, &mgr), uFalse);
}

TEST(SipLocalUIdSubsTest, GroupsGrowPutBackAndClean) {
  GrowLog log;
  int mgr = 0;
  Tables tb;
  ASSERT_EQ(sipSubsNewMultiSubsUIds(tb.t, 1, 2500, &mgr), uTrue);
  MultiSubsUId* uid = tb.t[0];

  // Creating a third group grows 2 -> 4 and hands out id 3; the first
  // groups stay where they were.
  SipMultiSubsCtx* first = nullptr;
  xi32 id = 0;
  for (int i = 1; i <= 3; ++i) {
    SipMultiSubsCtx* g = nullptr;
    ASSERT_EQ(uid->mPreSet(&id, &g, nullptr, nullptr), uTrue) << err();
    EXPECT_EQ(id, i);
    memset(g, 0, sizeof(*g));
    g->multiSubsId = (0x01FFull << 48) | static_cast<xui32>(id);
    if (i == 1) first = g;
  }
  EXPECT_EQ(uid->mMaxBucketNum, 4u);
  EXPECT_EQ(log.mCount("[GROW] MultiSubsUId (2) -> (4)"), 1);
  SipMultiSubsCtx* found = nullptr;
  ASSERT_EQ(uid->mFind(1, &found, nullptr), uTrue);
  EXPECT_EQ(found, first);
  EXPECT_EQ(found->multiSubsId & 0xFFFFFFFFu, 1u);
  EXPECT_EQ(uid->mGetHoldEntryNum(), 3u);

  // Put back at id 7: exactly 7 entries; the grow number keeps the table's
  // own step.
  SipMultiSubsCtx back = {};
  back.multiSubsId = 7;
  back.subsCnt = 2;
  back.subsId[0] = 0x11;
  back.subsId[1] = 0x22;
  ASSERT_EQ(uid->mISet(7, &back, nullptr, nullptr, uFalse), uTrue) << err();
  EXPECT_EQ(uid->mMaxBucketNum, 7u);
  EXPECT_EQ(uid->mMaxBucketIndex, 7);
  EXPECT_EQ(uid->mGrowNum, 2u);
  EXPECT_EQ(log.mCount("[GROW] MultiSubsUId (4) -> (7)"), 1);
  ASSERT_EQ(uid->mFind(7, &found, nullptr), uTrue);
  // Member by member: the record has a hole after subsCnt.
  EXPECT_EQ(found->multiSubsId, back.multiSubsId);
  EXPECT_EQ(found->subsCnt, back.subsCnt);
  for (xui32 i = 0; i < SIP_MULTI_SUBS_MAX; ++i) EXPECT_EQ(found->subsId[i], back.subsId[i]) << i;
  EXPECT_EQ(uid->mISet(7, &back, nullptr, nullptr, uFalse), uFalse);
  EXPECT_EQ(err(), "Already Used uid(7)");
  ASSERT_EQ(uid->mFind(1, &found, nullptr), uTrue);
  EXPECT_EQ(found, first);  // still in place after both growths

  // A group id whose low 32 bits are 0 names no entry.
  EXPECT_EQ(uid->mFind(0, &found, nullptr), uFalse);
  EXPECT_EQ(err(), "Out of Range uid(0)/(1,7)");
  // Freed: bytes stay, the id is no longer found.
  ASSERT_EQ(uid->mReset(2), uTrue);
  EXPECT_EQ(uid->mEntry[1]->mBase.multiSubsId & 0xFFFFFFFFu, 2u);
  EXPECT_EQ(uid->mFind(2, &found, nullptr), uFalse);
  EXPECT_EQ(err(), "entry(2) is Not Used");

  // Clean before a rebuild: nothing held, the size kept, and the next take
  // goes on after the id handed out last (3).
  ASSERT_EQ(uid->mClean(), uTrue);
  EXPECT_EQ(uid->mGetHoldEntryNum(), 0u);
  EXPECT_EQ(uid->mMaxBucketNum, 7u);
  SipMultiSubsCtx* g = nullptr;
  ASSERT_EQ(uid->mPreSet(&id, &g, nullptr, nullptr), uTrue);
  EXPECT_EQ(id, 4);
}

}  // namespace
