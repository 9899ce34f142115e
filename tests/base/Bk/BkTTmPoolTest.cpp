#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "BkTTm.h"
#include "BkTestLog.h"

namespace {
// Pools are never freed (their nodes live as long as the process): keep them
// reachable so that the leak checker sees them as live.
BkTTmMemPool& newPool(xui32 maxArg = 4096) {
  static auto* keep = new std::vector<BkTTmMemPool*>();  // never destroyed
  keep->push_back(new BkTTmMemPool(maxArg, 10));
  return *keep->back();
}
}  // namespace

TEST(BkTTmPool, ClassTableAndSizeLimit) {
  BkTTmMemPool& pool = newPool(4096);
  ASSERT_NE(pool.mList, nullptr);
  EXPECT_EQ(pool.mMaxArgSize, 4096u);
  EXPECT_EQ(pool.mNodeCnt, 256u);
  EXPECT_EQ(pool.mList[0].mNodeSize, 104u);
  EXPECT_EQ(pool.mList[255].mNodeSize, 4184u);
  EXPECT_EQ(pool.mList[255].mMaxArgSize, 4096u);
  struct Case {
    xui32 size;
    xui32 nodeSize;
  } cases[] = {{0, 104}, {1, 104}, {16, 104}, {17, 120}, {32, 120}, {33, 136}, {4096, 4184}};
  for (const Case& c : cases) {
    BkTTmNode* n = pool.mAlloc(c.size);
    ASSERT_NE(n, nullptr) << c.size;
    EXPECT_EQ(n->mFreeList->mNodeSize, c.nodeSize) << c.size;
    EXPECT_EQ(n->mFreeList->mPool, &pool);
    // Argument room up to the class size: writing it all is within the node.
    memset(n->mArgPtr(), 0x5A, n->mFreeList->mMaxArgSize);
    pool.mFree(n);
  }
  BkTestLog log;
  EXPECT_EQ(pool.mAlloc(4097), nullptr);
  EXPECT_TRUE(log.has("BkTTmMemPool::mAlloc: size too large max=4096 request=4097 size=4112 idx=256 "
                      "mNodeCnt=256"));
  EXPECT_EQ(pool.mAlloc(0xFFFFFFFFu), nullptr);
  // A pool of a rounded-up maximum.
  BkTTmMemPool& odd = newPool(100);
  EXPECT_EQ(odd.mMaxArgSize, 112u);
  EXPECT_EQ(odd.mNodeCnt, 7u);
}

TEST(BkTTmPool, IdsAndMagic) {
  BkTTmMemPool& pool = newPool(4096);
  BkTTmNode* n = pool.mAlloc(8);
  ASSERT_NE(n, nullptr);
  // Issued with magic 1, pushed (2), handed out (3).
  EXPECT_EQ(n->mTmID.mID, 0x00000003u);
  EXPECT_EQ(pool.mIdList.mGetBkTTmData(0x00000003u), n);
  pool.mFree(n);
  BkTestLog log;
  EXPECT_EQ(pool.mIdList.mGetBkTTmData(0x00000003u), nullptr);
  EXPECT_TRUE(log.has("mGetBkTTmData: magic mismatch -> deleted already tmid=00000003 nodeid=00000004"));
  BkTTmNode* again = pool.mAlloc(8);
  EXPECT_EQ(again, n);  // last in, first out
  EXPECT_EQ(again->mTmID.mID, 0x00000005u);
  // The magic wraps from 255 to 1, never 0.
  std::set<xui32> magics;
  for (int i = 0; i < 300; ++i) {
    pool.mFree(again);
    magics.insert(again->mTmID.u.mMagic);
    again = pool.mAlloc(8);
    magics.insert(again->mTmID.u.mMagic);
    ASSERT_NE(again->mTmID.u.mMagic, 0u);
    ASSERT_EQ(again->mTmID.u.mIndex, 0u);
  }
  EXPECT_EQ(magics.size(), 255u);
  BkTTmTmID id;
  id.mID = 0x1234FF;
  id.mUpdateMagic();
  EXPECT_EQ(id.mID, 0x123401u);

  log.clear();
  EXPECT_EQ(pool.mIdList.mGetBkTTmData(0x00000503u), nullptr);
  EXPECT_TRUE(log.has("mGetBkTTmData: invalid index range tmid=00000503 idCnt=1"));
  pool.mIdList.mIdList[0][0] = nullptr;  // a damaged table entry
  EXPECT_EQ(pool.mIdList.mGetBkTTmData(again->mTmID.mID), nullptr);
  EXPECT_TRUE(log.has("mGetBkTTmData: invalid node ptr tmid="));
  pool.mIdList.mIdList[0][0] = again;
}

TEST(BkTTmPool, ClassGrowsByATenthPlusOne) {
  BkTTmMemPool& pool = newPool(4096);
  BkTTmFreeList& cls = pool.mList[2];
  std::vector<xui32> steps;
  std::vector<BkTTmNode*> held;
  xui32 last = 0;
  for (int i = 0; i < 35; ++i) {
    held.push_back(pool.mAlloc(40));
    ASSERT_NE(held.back(), nullptr);
    if (cls.mAllocatedNodeCnt != last) {
      steps.push_back(cls.mAllocatedNodeCnt - last);
      last = cls.mAllocatedNodeCnt;
    }
  }
  std::vector<xui32> expect = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4};
  EXPECT_EQ(steps, expect);
  EXPECT_EQ(cls.mGrowCnt, expect.size());
  EXPECT_EQ(cls.mFreeCnt, cls.mAllocatedNodeCnt - 35);
  // Ids follow creation order across classes.
  BkTTmNode* other = pool.mAlloc(1);
  EXPECT_EQ(other->mTmID.u.mIndex, pool.mIdList.mIdCnt - 1);
  for (BkTTmNode* n : held) pool.mFree(n);
  EXPECT_EQ(cls.mFreeCnt, cls.mAllocatedNodeCnt);
}

TEST(BkTTmPool, CreationInAdvance) {
  BkTTmMemPool& pool = newPool(4096);
  BkTestLog log;
  EXPECT_EQ(pool.mGrow(0, 5), uFalse);  // size 0 is refused here, unlike mAlloc
  EXPECT_TRUE(log.has("BkTTmMemPool::mGrow: size too large max=4096 request=0"));
  EXPECT_EQ(pool.mGrow(4097, 5), uFalse);
  EXPECT_EQ(pool.mGrow(4, 100), uTrue);
  EXPECT_EQ(pool.mList[0].mAllocatedNodeCnt, 100u);
  EXPECT_EQ(pool.mList[0].mGrowCnt, 1u);
  EXPECT_TRUE(log.has("<mGrow> : BkTTmMemPool Grow. argSize(4) idx(0) growCount(100) currentCount(0)"));
  EXPECT_EQ(pool.mGrow(4096, 0), uTrue);  // default count
  EXPECT_EQ(pool.mList[255].mAllocatedNodeCnt, 1u);
}

TEST(BkTTmPool, NodeLimitAndMissingClasses) {
  BkTTmMemPool& pool = newPool(4096);
  // Pretend the id table is nearly full: only two ids are left.
  pool.mIdList.mIdCnt = BKTTM_MAX_NODES - 2;
  BkTestLog log;
  EXPECT_EQ(pool.mGrow(16, 3), uFalse);
  EXPECT_TRUE(log.has("mGrow: node limit reached"));
  EXPECT_EQ(pool.mList[0].mAllocatedNodeCnt, 0u);
  EXPECT_EQ(pool.mGrow(16, 2), uTrue);
  BkTTmNode* a = pool.mAlloc(16);
  BkTTmNode* b = pool.mAlloc(16);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->mTmID.mID, 0u);
  EXPECT_NE(b->mTmID.mID, 0u);
  EXPECT_EQ(pool.mIdList.mGetBkTTmData(a->mTmID.mID), a);
  EXPECT_EQ(pool.mIdList.mGetBkTTmData(b->mTmID.mID), b);
  // No id is left: the class cannot grow any more.
  EXPECT_EQ(pool.mAlloc(16), nullptr);
  EXPECT_EQ(pool.mIdList.mIdCnt, BKTTM_MAX_NODES);

  // A pool whose classes could not be allocated refuses every request.
  BkTTmMemPool& broken = newPool(4096);
  BkTTmFreeList* saved = broken.mList;
  broken.mList = nullptr;
  EXPECT_EQ(broken.mAlloc(8), nullptr);
  EXPECT_EQ(broken.mGrow(8, 1), uFalse);
  broken.mPrint(L_CRIT, "test", 1, uTrue);
  broken.mList = saved;
}

TEST(BkTTmPool, Prints) {
  BkTTmMemPool& pool = newPool(4096);
  BkTTmNode* n = pool.mAlloc(20);
  BkTestLog log(L_DEB1);
  pool.mPrint(L_DEB1, "test", 1, uTrue);
  EXPECT_TRUE(log.has("BkTTmMemPool: this="));
  EXPECT_TRUE(log.has("BkTTmFreeList: idx=1 "));
  EXPECT_TRUE(log.has("BkTTmMemPool: totallist=256 usedlist=1 allocCount=1"));
  EXPECT_TRUE(log.has("BkTTmMemPool: freePercent(cnt:0% space:0%)"));
  // Not printed unless the level is on; the library mask is not consulted.
  log.clear();
  pool.mPrint(L_DEB3, "test", 1, uTrue);
  EXPECT_EQ(log.text(), "");
  g_procMask = 0;
  pool.mPrint(L_DEB1, "test", 1, uFalse);
  EXPECT_TRUE(log.has("BkTTmMemPool: this="));
  pool.mFree(n);
}
