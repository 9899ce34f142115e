// Memory areas (snapshots, rewinds, chunk reuse) and memory pools (chunk
// policy, double and foreign releases, per-thread stores under eight
// threads).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "aclMemArea.h"
#include "aclMemPool.h"

namespace {

// ---------------------------------------------------------------------------
// Areas

acl_mem_area_stat_t sStat(acl_mem_area_t* aArea) {
  acl_mem_area_stat_t sOut;
  aclMemAreaStat(aArea, &sOut);
  return sOut;
}

TEST(AclMemArea, ChunksAndSizes) {
  acl_mem_area_t sArea;
  ASSERT_EQ(aclMemAreaCreate(&sArea, 100), 0);
  EXPECT_EQ(sArea.mChunkSize, 104u);
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &a, 60), 0);
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &b, 60), 0);
  EXPECT_EQ(sStat(&sArea).mChunkCount, 2u);  // 64 + 64 do not share 104 bytes
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  void* c = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &c, 500), 0);
  acl_mem_area_stat_t s = sStat(&sArea);
  EXPECT_EQ(s.mChunkCount, 3u);
  EXPECT_EQ(s.mTotalSize, 104u + 104u + 504u);
  EXPECT_EQ(s.mAllocSize, 64u + 64u + 504u);
  void* d = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &d, 5), 0);  // does not fit the full 504 chunk
  EXPECT_EQ(sStat(&sArea).mChunkCount, 4u);
  memset(a, 1, 60);
  memset(c, 3, 500);
  aclMemAreaFreeAll(&sArea);
  s = sStat(&sArea);
  EXPECT_EQ(s.mChunkCount, 4u);
  EXPECT_EQ(s.mTotalSize, 104u * 3 + 504u);
  EXPECT_EQ(s.mAllocSize, 0u);
  aclMemAreaDestroy(&sArea);
  EXPECT_EQ(sStat(&sArea).mChunkCount, 0u);
}

TEST(AclMemArea, SnapshotsRewindAndReuse) {
  acl_mem_area_t sArea;
  ASSERT_EQ(aclMemAreaCreate(&sArea, 64), 0);
  acl_mem_area_snapshot_t sEmpty;
  aclMemAreaGetSnapshot(&sArea, &sEmpty);
  EXPECT_EQ(sEmpty.mAllocSize, 0u);

  void* sFirst = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &sFirst, 16), 0);
  acl_mem_area_snapshot_t sMark;
  aclMemAreaGetSnapshot(&sArea, &sMark);
  EXPECT_EQ(sMark.mAllocSize, 16u);
  void* sSecond = nullptr;
  void* sThird = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &sSecond, 40), 0);
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &sThird, 48), 0);  // moves on to a second chunk
  EXPECT_EQ(sStat(&sArea).mChunkCount, 2u);

  aclMemAreaFreeToSnapshot(&sArea, &sMark);
  EXPECT_EQ(sStat(&sArea).mAllocSize, 16u);
  void* sAgain = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &sAgain, 40), 0);
  EXPECT_EQ(sAgain, sSecond);  // the fill mark went back
  void* sReuse = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &sReuse, 24), 0);
  EXPECT_EQ(sReuse, sThird);  // the kept chunk is reused from its start
  EXPECT_EQ(sStat(&sArea).mChunkCount, 2u);
  EXPECT_EQ(sStat(&sArea).mAllocSize, 16u + 40u + 24u);

  // A kept chunk too small for a request stays behind the new one.
  aclMemAreaFreeToSnapshot(&sArea, &sMark);
  void* sBig = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &sBig, 200), 0);
  EXPECT_EQ(sStat(&sArea).mChunkCount, 3u);
  void* sSmall = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &sSmall, 64), 0);
  EXPECT_EQ(sSmall, sThird);
  EXPECT_EQ(sStat(&sArea).mChunkCount, 3u);

  // A snapshot of the empty area rewinds everything.
  aclMemAreaFreeToSnapshot(&sArea, &sEmpty);
  EXPECT_EQ(sStat(&sArea).mAllocSize, 0u);
  void* sStart = nullptr;
  ASSERT_EQ(aclMemAreaAlloc(&sArea, &sStart, 8), 0);
  EXPECT_EQ(sStart, sFirst);

  aclMemAreaShrink(&sArea);  // only the first chunk is current: the rest go
  EXPECT_EQ(sStat(&sArea).mChunkCount, 1u);
  aclMemAreaDestroy(&sArea);
}

TEST(AclMemArea, SizesThatWouldWrapAreRefused) {
  acl_mem_area_t sArea;
  EXPECT_EQ(aclMemAreaCreate(&sArea, SIZE_MAX - 2), ACP_RC_ENOMEM);
  ASSERT_EQ(aclMemAreaCreate(&sArea, 64), 0);
  void* sAddr = reinterpret_cast<void*>(0x8);
  EXPECT_EQ(aclMemAreaAlloc(&sArea, &sAddr, SIZE_MAX - 3), ACP_RC_ENOMEM);
  EXPECT_EQ(aclMemAreaAlloc(&sArea, &sAddr, SIZE_MAX - 16), ACP_RC_ENOMEM);
  EXPECT_EQ(sAddr, reinterpret_cast<void*>(0x8));
  EXPECT_EQ(sStat(&sArea).mChunkCount, 0u);
  aclMemAreaDestroy(&sArea);
}

// ---------------------------------------------------------------------------
// Pools

// Chunks of a store's two lists.
size_t sCount(const acp_list_t& aList) {
  size_t n = 0;
  for (acp_list_node_t* p = aList.mNext; p != &aList; p = p->mNext) n++;
  return n;
}

TEST(AclMemPool, AtMostOneCompletelyFreeChunk) {
  acl_mem_pool_t sPool;
  ASSERT_EQ(aclMemPoolCreate(&sPool, 24, 2, 0), 0);
  aclMemPoolStore& sStore = sPool.mStore[0];
  void* e[3];
  for (void*& p : e) ASSERT_EQ(aclMemPoolAlloc(&sPool, &p), 0);
  EXPECT_EQ(sCount(sStore.mFullChunkList), 1u);
  EXPECT_EQ(sCount(sStore.mFreeChunkList), 1u);
  aclMemPoolFree(&sPool, e[0]);
  aclMemPoolFree(&sPool, e[1]);  // the first chunk is now completely free: kept
  EXPECT_EQ(sCount(sStore.mFullChunkList), 0u);
  EXPECT_EQ(sCount(sStore.mFreeChunkList), 2u);
  aclMemPoolFree(&sPool, e[2]);  // a second completely free chunk: one goes
  EXPECT_EQ(sCount(sStore.mFreeChunkList), 1u);

  // Partly used chunks are filled first, and freed blocks are reused.
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(aclMemPoolAlloc(&sPool, &a), 0);
  aclMemPoolFree(&sPool, a);
  ASSERT_EQ(aclMemPoolAlloc(&sPool, &b), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
  aclMemPoolFree(&sPool, b);
  aclMemPoolDestroy(&sPool);
}

TEST(AclMemPool, DoubleAndForeignReleasesAreIgnored) {
  acl_mem_pool_t sPool;
  acl_mem_pool_t sOther;
  ASSERT_EQ(aclMemPoolCreate(&sPool, 16, 4, 0), 0);
  ASSERT_EQ(aclMemPoolCreate(&sOther, 16, 4, 0), 0);
  void* e[3];
  for (void*& p : e) ASSERT_EQ(aclMemPoolAlloc(&sPool, &p), 0);
  aclMemPoolFree(&sPool, e[0]);
  aclMemPoolFree(&sPool, e[1]);
  aclMemPoolFree(&sPool, e[1]);  // on the free list with another block
  aclMemPoolFree(&sPool, e[0]);  // the last block of the free list
  aclMemPoolFree(&sPool, nullptr);
  void* sForeign = nullptr;
  ASSERT_EQ(aclMemPoolAlloc(&sOther, &sForeign), 0);
  aclMemPoolFree(&sPool, sForeign);  // belongs to the other pool
  // Every allocation now hands out a distinct block.
  std::set<void*> sSeen = {e[2], sForeign};
  for (int i = 0; i < 9; i++) {
    void* p = nullptr;
    ASSERT_EQ(aclMemPoolAlloc(&sPool, &p), 0);
    EXPECT_TRUE(sSeen.insert(p).second) << i;
  }
  aclMemPoolDestroy(&sPool);  // also releases chunks still in use
  aclMemPoolFree(&sOther, sForeign);
  aclMemPoolDestroy(&sOther);
}

TEST(AclMemPool, SizesThatWouldWrapAreRefused) {
  acl_mem_pool_t sPool;
  EXPECT_EQ(aclMemPoolCreate(&sPool, SIZE_MAX - 3, 1, 0), ACP_RC_ENOMEM);
  EXPECT_EQ(aclMemPoolCreate(&sPool, SIZE_MAX / 4, 8, 0), ACP_RC_ENOMEM);
  // A negative factor means one store per processor.
  ASSERT_EQ(aclMemPoolCreate(&sPool, 8, 4, -1), 0);
  EXPECT_GE(sPool.mParallelFactor, 1);
  aclMemPoolDestroy(&sPool);
}

TEST(AclMemPool, EmptyChunkIsAnAssertionFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        acl_mem_pool_t sPool;
        aclMemPoolCreate(&sPool, 8, 0, 0);
        void* p = nullptr;
        aclMemPoolAlloc(&sPool, &p);
      },
      ::testing::KilledBySignal(SIGABRT), "Assertion failed: sChunk->mInitBlockCount < aPool->mElementCount");
}

// Eight threads through a pool with four stores: every element handed out
// is distinct while held (each thread's pattern survives), and afterwards
// every store keeps at most one completely free chunk.
TEST(AclMemPool, EightThreadsThroughFourStores) {
  acl_mem_pool_t sPool;
  ASSERT_EQ(aclMemPoolCreate(&sPool, 40, 16, 4), 0);
  std::vector<std::thread> sThreads;
  std::vector<int> sErrors(8, 0);
  for (int t = 0; t < 8; t++) {
    sThreads.emplace_back([&, t] {
      std::vector<uint64_t*> sHeld;
      for (int round = 0; round < 50; round++) {
        for (int i = 0; i < 100; i++) {
          void* p = nullptr;
          if (aclMemPoolAlloc(&sPool, &p) != 0) {
            sErrors[t]++;
            continue;
          }
          uint64_t* sElement = static_cast<uint64_t*>(p);
          for (int w = 0; w < 5; w++) sElement[w] = (static_cast<uint64_t>(t) << 32) | (round * 1000 + i);
          sHeld.push_back(sElement);
        }
        for (size_t i = 0; i < sHeld.size(); i++) {
          for (int w = 0; w < 5; w++) {
            if (sHeld[i][w] != ((static_cast<uint64_t>(t) << 32) | (sHeld[i][0] & 0xFFFFFFFF))) sErrors[t]++;
          }
          if ((sHeld[i][0] >> 32) != static_cast<uint64_t>(t)) sErrors[t]++;
        }
        // Return most, keep some across rounds.
        while (sHeld.size() > 10) {
          aclMemPoolFree(&sPool, sHeld.back());
          sHeld.pop_back();
        }
      }
      for (uint64_t* p : sHeld) aclMemPoolFree(&sPool, p);
    });
  }
  for (std::thread& sThread : sThreads) sThread.join();
  for (int t = 0; t < 8; t++) EXPECT_EQ(sErrors[t], 0) << t;
  for (int s = 0; s < 4; s++) {
    EXPECT_EQ(sCount(sPool.mStore[s].mFullChunkList), 0u) << s;
    EXPECT_LE(sCount(sPool.mStore[s].mFreeChunkList), 1u) << s;
    EXPECT_EQ(acpSpinLockIsLocked(&sPool.mStore[s].mLock), ACP_FALSE);
  }
  aclMemPoolDestroy(&sPool);
}

}  // namespace
