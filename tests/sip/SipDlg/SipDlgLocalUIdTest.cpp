// The dialog layer's process-local id tables: sizes, growth by the first
// size with its notice, records that keep their addresses across growth, and
// the state of a new entry's record.
#include <gtest/gtest.h>

#include <vector>

#include "ShmTestUtil.h"
#include "SipDlgTrs.h"

namespace {

std::string err() { return errorData.string; }

// The grow notices are CRIT lines of the SIP library bit.
struct GrowLog : shmtest::LogCapture {
  GrowLog() { g_procMask = LIBPS; }
};

TEST(SipLocalUIdDlgTest, TableSizesFromTheCapacity) {
  int mgr = 0;
  struct Case {
    xui32 calls, subs, trs;
    xui32 tctxSize, trsSize;
  } cases[] = {{0, 0, 0, 128, 128}, {3, 2, 7, 5, 7}, {1000, 0, 1, 1000, 1}};
  for (const Case& c : cases) {
    SipDlgTCtxUId* tctx = sipDlgNewTCtxUId(c.calls, c.subs, &mgr);
    SipDlgTrsUId* trs = sipDlgNewTrsUId(c.trs, &mgr);
    ASSERT_NE(tctx, nullptr) << err();
    ASSERT_NE(trs, nullptr) << err();
    EXPECT_EQ(tctx->mMaxBucketNum, c.tctxSize);
    EXPECT_EQ(tctx->mGrowNum, c.tctxSize);
    EXPECT_EQ(trs->mMaxBucketNum, c.trsSize);
    EXPECT_EQ(trs->mGrowNum, c.trsSize);
    EXPECT_EQ(tctx->mMinBucketIndex, 1);
    EXPECT_EQ(tctx->mMaxBucketIndex, static_cast<xi32>(c.tctxSize));
    EXPECT_STREQ(tctx->mLable, "");
    EXPECT_STREQ(trs->mLable, "");
    EXPECT_EQ(tctx->mUserPtr, &mgr);
    EXPECT_EQ(trs->mUserPtr, &mgr);
    EXPECT_EQ(tctx->mGrowNotify, sipDlgTCtxUIdGrowFn);
    EXPECT_EQ(trs->mGrowNotify, sipDlgTrsUIdGrowFn);
    delete trs;
    delete tctx;
  }
  // A sum beyond 32 bits is not wrapped into a small table.
  EXPECT_EQ(sipDlgNewTCtxUId(0xFFFFFFFFu, 2, &mgr), nullptr);
  EXPECT_EQ(err(), "new name2(GenUId,Entry) * [-1] Fail");
}

// Growth adds the first size again, logs its notice, and moves no record.
TEST(SipLocalUIdDlgTest, GrowthKeepsRecordsInPlace) {
  GrowLog log;
  int mgr = 0;
  SipDlgTrsUId* trs = sipDlgNewTrsUId(3, &mgr);
  SipDlgTCtxUId* tctx = sipDlgNewTCtxUId(2, 1, &mgr);
  ASSERT_NE(trs, nullptr);
  ASSERT_NE(tctx, nullptr);

  // A context holding records by address, as the dialog layer links them.
  xi32 ctxId = 0;
  SipDlgTCtx* ctx = nullptr;
  ASSERT_EQ(tctx->mPreSet(&ctxId, &ctx, nullptr, nullptr), uTrue);
  EXPECT_EQ(ctxId, 1);
  ctx->mID = static_cast<xui32>(ctxId);
  std::vector<SipDlgTrs*> recs;
  for (int i = 0; i < 7; ++i) {
    xi32 id = 0;
    SipDlgTrs* r = nullptr;
    ASSERT_EQ(trs->mPreSet(&id, &r, nullptr, nullptr), uTrue) << err();
    EXPECT_EQ(id, i + 1);
    r->mID = static_cast<xui32>(id);
    r->mTrsId = 1000u + id;
    r->mDlgList.mArray[0] = ctx;
    r->mDlgList.mCount = 1;
    r->mPrev = recs.empty() ? nullptr : recs.back();
    recs.push_back(r);
  }
  EXPECT_EQ(trs->mMaxBucketNum, 9u);  // 3 -> 6 -> 9
  EXPECT_EQ(trs->mGrowNum, 3u);
  EXPECT_EQ(log.mCount("[GROW] SipDlgTrsUId (3) -> (6)"), 1);
  EXPECT_EQ(log.mCount("[GROW] SipDlgTrsUId (6) -> (9)"), 1);
  for (int i = 0; i < 7; ++i) {
    SipDlgTrs* found = nullptr;
    ASSERT_EQ(trs->mFind(i + 1, &found, nullptr), uTrue);
    EXPECT_EQ(found, recs[i]);
    EXPECT_EQ(found->mTrsId, 1001u + i);
    EXPECT_EQ(found->mDlgList.mArray[0], ctx);
    EXPECT_EQ(found->mPrev, i == 0 ? nullptr : recs[i - 1]);
  }

  // Entries made by growth hold empty lists, like the first ones.
  SipDlgTrsUIdEntry* e = trs->mEntry[8];
  EXPECT_EQ(e->mIsUsed, uFalse);
  EXPECT_EQ(e->mBase.mDlgList.mCount, 0u);
  for (SipDlgTCtx* p : e->mBase.mDlgList.mArray) EXPECT_EQ(p, nullptr);
  for (int i = 0; i < 3; ++i) {
    xi32 id;
    SipDlgTCtx* c = nullptr;
    ASSERT_EQ(tctx->mPreSet(&id, &c, nullptr, nullptr), uTrue);
  }
  EXPECT_EQ(log.mCount("[GROW] SipDlgTCtxUId (3) -> (6)"), 1);
  SipDlgTCtx* again = nullptr;
  ASSERT_EQ(tctx->mFind(1, &again, nullptr), uTrue);
  EXPECT_EQ(again, ctx);
  SipDlgTCtx& fresh = tctx->mEntry[5]->mBase;
  EXPECT_EQ(fresh.mTrsList.mCount, 0u);
  EXPECT_EQ(fresh.mTrsList.mHead, nullptr);
  EXPECT_EQ(fresh.mTrsList.mTail, nullptr);

  // A freed record keeps its bytes but is no longer found.
  ASSERT_EQ(trs->mReset(2), uTrue);
  EXPECT_EQ(recs[1]->mTrsId, 1002u);
  SipDlgTrs* gone = nullptr;
  EXPECT_EQ(trs->mFind(2, &gone, nullptr), uFalse);
  EXPECT_EQ(err(), "entry(2) is Not Used");
  EXPECT_EQ(trs->mReset(2), uFalse);
  EXPECT_EQ(err(), "Not Used");
  EXPECT_EQ(trs->mFind(0, &gone, nullptr), uFalse);
  EXPECT_EQ(err(), "Out of Range uid(0)/(1,9)");
  delete trs;
  delete tctx;
}

// Ids go round: a freed id comes back only after the later ones.
TEST(SipLocalUIdDlgTest, IdsAreHandedOutInTurn) {
  int mgr = 0;
  SipDlgTCtxUId* tctx = sipDlgNewTCtxUId(4, 0, &mgr);
  ASSERT_NE(tctx, nullptr);
  xi32 id;
  SipDlgTCtx* c;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(tctx->mPreSet(&id, &c, nullptr, nullptr), uTrue);
    EXPECT_EQ(id, i);
  }
  ASSERT_EQ(tctx->mReset(1), uTrue);
  ASSERT_EQ(tctx->mPreSet(&id, &c, nullptr, nullptr), uTrue);
  EXPECT_EQ(id, 4);
  ASSERT_EQ(tctx->mPreSet(&id, &c, nullptr, nullptr), uTrue);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(tctx->mGetHoldEntryNum(), 4u);
  delete tctx;
}

}  // namespace
