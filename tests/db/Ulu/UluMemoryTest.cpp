#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "acpMem.h"
#include "uluLock.h"
#include "uluMemory.h"

namespace {

// A pool with one memory manager, both destroyed at the end of the test.
class UluMemoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mPool = uluChunkPoolCreate(4096, 20, 2);
    ASSERT_NE(mPool, nullptr);
    ASSERT_EQ(uluMemoryCreate(mPool, &mMemory), 0);
  }
  void TearDown() override {
    if (mPool != nullptr) {
      mPool->mOp->mDestroyMyself(mPool);
    }
  }
  void* alloc(acp_uint32_t aSize) {
    void* sPtr = reinterpret_cast<void*>(1);
    EXPECT_EQ(mMemory->mOp->mMalloc(mMemory, &sPtr, aSize), 0);
    return sPtr;
  }
  uluChunk* frontChunk() {
    return static_cast<uluChunk*>(acpListGetFirstNode(&mMemory->mChunkList)->mObj);
  }
  uluChunk* firstChunk() {
    return static_cast<uluChunk*>(acpListGetLastNode(&mMemory->mChunkList)->mObj);
  }
  size_t chunkCount() {
    size_t n = 0;
    for (acp_list_node_t* s = mMemory->mChunkList.mNext; s != &mMemory->mChunkList; s = s->mNext) {
      n++;
    }
    return n;
  }
  uluChunkPool* mPool = nullptr;
  uluMemory* mMemory = nullptr;
};

TEST(UluChunkPool, SavepointCountMustBeBelowHalfTheChunkSize) {
  EXPECT_EQ(uluChunkPoolCreate(4096, 2048, 1), nullptr);
  uluChunkPool* sPool = uluChunkPoolCreate(4096, 2047, 1);
  ASSERT_NE(sPool, nullptr);
  sPool->mOp->mDestroyMyself(sPool);
  // Integer halving of the unrounded size: 5 / 2 = 2.
  EXPECT_EQ(uluChunkPoolCreate(5, 2, 0), nullptr);
  sPool = uluChunkPoolCreate(5, 1, 0);
  ASSERT_NE(sPool, nullptr);
  EXPECT_EQ(sPool->mDefaultChunkSize, 8u);
  sPool->mOp->mDestroyMyself(sPool);
}

TEST(UluChunkPool, CreationFillsTheFreeListAndCountsManagers) {
  uluChunkPool* sPool = uluChunkPoolCreate(6144, 20, 1);
  ASSERT_NE(sPool, nullptr);
  EXPECT_EQ(sPool->mFreeChunkCnt, 1u);
  EXPECT_EQ(sPool->mOp, &gUluChunkPoolOp[uluOpKind_MANAGER]);
  std::vector<uluMemory*> sMemories(3);
  for (auto& m : sMemories) {
    ASSERT_EQ(uluMemoryCreate(sPool, &m), 0);
    EXPECT_EQ(m->mOp, &gUluMemoryOp[uluOpKind_MANAGER]);
  }
  EXPECT_EQ(sPool->mOp->mGetRefCnt(sPool), 3u);
  EXPECT_EQ(sPool->mFreeChunkCnt, 0u);
  sMemories[1]->mOp->mDestroyMyself(sMemories[1]);
  EXPECT_EQ(uluChunkPoolGetReferenceCount(sPool), 2u);
  EXPECT_EQ(sPool->mFreeChunkCnt, 1u);
  // The pool destroys the managers still alive; ASan checks nothing leaks.
  sPool->mOp->mDestroyMyself(sPool);
}

// Allocations through the pool's allocator: the one numbered sFailAt (from
// 1) fails, as on a platform out of memory, every other is counted while it
// is held.
struct FailingAllocator {
  static acp_uint32_t sCalls;
  static acp_uint32_t sFailAt;
  static acp_sint32_t sHeld;
  static std::vector<acp_size_t> sSizes;  // what each call asked for
  static acp_rc_t alloc(void** aAddr, acp_size_t aSize) {
    sSizes.push_back(aSize);
    if (++sCalls == sFailAt) {
      *aAddr = nullptr;
      return ACP_RC_ENOMEM;
    }
    acp_rc_t sRc = acpMemAlloc(aAddr, aSize);
    if (sRc == ACP_RC_SUCCESS) sHeld++;
    return sRc;
  }
  static void release(void* aAddr) {
    if (aAddr != nullptr) sHeld--;
    acpMemFree(aAddr);
  }
  explicit FailingAllocator(acp_uint32_t aFailAt) : mSaved(gUluAllocator) {
    sCalls = 0;
    sFailAt = aFailAt;
    sHeld = 0;
    sSizes.clear();
    gUluAllocator = {alloc, release};
  }
  ~FailingAllocator() { gUluAllocator = mSaved; }
  uluAllocator mSaved;
};
acp_uint32_t FailingAllocator::sCalls = 0;
acp_uint32_t FailingAllocator::sFailAt = 0;
acp_sint32_t FailingAllocator::sHeld = 0;
std::vector<acp_size_t> FailingAllocator::sSizes;

TEST(UluChunkPool, FailedInitialChunksLeaveNothing) {
  // Call 1 is the pool record, calls 2 to 4 its three initial chunks: a
  // failure at any of them gives no pool and leaves nothing held.
  for (acp_uint32_t sFailAt : {1u, 2u, 3u, 4u}) {
    FailingAllocator sAlloc(sFailAt);
    EXPECT_EQ(uluChunkPoolCreate(4096, 1, 3), nullptr) << sFailAt;
    EXPECT_EQ(FailingAllocator::sCalls, sFailAt) << sFailAt;
    EXPECT_EQ(FailingAllocator::sHeld, 0) << sFailAt;
  }
  // No failure: pool and chunks held until the pool is destroyed.
  FailingAllocator sAlloc(0);
  uluChunkPool* sPool = uluChunkPoolCreate(4096, 1, 3);
  ASSERT_NE(sPool, nullptr);
  EXPECT_EQ(FailingAllocator::sHeld, 4);
  sPool->mOp->mDestroyMyself(sPool);
  EXPECT_EQ(FailingAllocator::sHeld, 0);
}

TEST_F(UluMemoryFixture, ManagerRecordSitsInItsFirstChunk) {
  uluChunk* sChunk = firstChunk();
  EXPECT_EQ(reinterpret_cast<void*>(sChunk->mData), static_cast<void*>(mMemory));
  EXPECT_EQ(sChunk->mSavepoints[0], sChunk->mUsed);
  EXPECT_EQ(mMemory->mMaxAllocatableSize, 4096u);
  EXPECT_EQ(uluMemoryGetCurrentSP(mMemory), 0u);
}

TEST_F(UluMemoryFixture, AllocationsAreAlignedAndRounded) {
  uluChunk* sChunk = frontChunk();
  acp_uint32_t sUsed = sChunk->mUsed;
  for (acp_uint32_t sSize : {1u, 7u, 8u, 9u, 100u}) {
    void* sPtr = alloc(sSize);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sPtr) % 8, 0u) << sSize;
    EXPECT_EQ(sPtr, sChunk->mData + sUsed) << sSize;
    sUsed += (sSize + 7) & ~7u;
    EXPECT_EQ(sChunk->mUsed, sUsed);
    EXPECT_EQ(sChunk->mFree, sChunk->mDataSize - sUsed);
  }
  EXPECT_EQ(mMemory->mAllocCount, 5u);
}

TEST_F(UluMemoryFixture, ZeroBytesGiveTheFreePositionWithoutConsuming) {
  uluChunk* sChunk = frontChunk();
  acp_uint32_t sUsed = sChunk->mUsed;
  void* sPtr = alloc(0);
  EXPECT_EQ(sPtr, sChunk->mData + sUsed);
  EXPECT_EQ(sChunk->mUsed, sUsed);
  EXPECT_EQ(alloc(8), sPtr);
}

// A request whose chunk would not fit the 32-bit size fields, once rounded
// up and given room for a manager record, is refused by the size arithmetic
// itself: the platform is never asked (every allocation would fail here, so
// a request that reached it would still be refused, but counted).
TEST_F(UluMemoryFixture, SizesThatWouldWrapAreRefused) {
  uluChunk* sChunk = frontChunk();
  acp_uint32_t sUsed = sChunk->mUsed;
  const acp_uint32_t sRecord = mPool->mDefaultDataSize - mPool->mDefaultChunkSize;
  // The smallest size that wraps: rounded up, it leaves no room for the record.
  const acp_uint32_t sFirstWrapping = static_cast<acp_uint32_t>(0x100000000ull - sRecord - 7);
  FailingAllocator sAlloc(1);
  for (acp_uint32_t sSize : {0xFFFFFFFFu, 0xFFFFFFF9u, 0xFFFFFFF8u, sFirstWrapping}) {
    void* sPtr = reinterpret_cast<void*>(1);
    EXPECT_EQ(mMemory->mOp->mMalloc(mMemory, &sPtr, sSize), -1) << sSize;
    EXPECT_EQ(sPtr, nullptr);
    EXPECT_EQ(FailingAllocator::sCalls, 0u) << sSize;
  }
  EXPECT_EQ(chunkCount(), 1u);
  EXPECT_EQ(sChunk->mUsed, sUsed);
  EXPECT_EQ(mMemory->mAllocCount, 0u);
}

// The platform has no memory for a chunk (an injected failure): the request
// is refused and the manager and pool are as they were. The sizes are the
// largest that does not wrap and a large one below it; each asks the
// platform once, for the whole chunk.
TEST_F(UluMemoryFixture, PlatformExhaustionLeavesTheManagerAsItWas) {
  uluChunk* sChunk = frontChunk();
  const acp_uint32_t sUsed = sChunk->mUsed;
  const acp_uint32_t sRecord = mPool->mDefaultDataSize - mPool->mDefaultChunkSize;
  const acp_uint32_t sLargest = static_cast<acp_uint32_t>(0x100000000ull - sRecord - 8);
  for (acp_uint32_t sSize : {sLargest, 0xC0000000u, 5000u}) {
    FailingAllocator sAlloc(1);
    void* sPtr = reinterpret_cast<void*>(1);
    EXPECT_EQ(mMemory->mOp->mMalloc(mMemory, &sPtr, sSize), -1) << sSize;
    EXPECT_EQ(sPtr, nullptr);
    ASSERT_EQ(FailingAllocator::sSizes.size(), 1u) << sSize;
    EXPECT_GT(FailingAllocator::sSizes[0], acp_size_t{((sSize + 7u) & ~7u) + sRecord}) << sSize;
    EXPECT_EQ(FailingAllocator::sHeld, 0) << sSize;
  }
  EXPECT_EQ(chunkCount(), 1u);
  EXPECT_EQ(sChunk->mUsed, sUsed);
  EXPECT_EQ(mMemory->mAllocCount, 0u);
  EXPECT_EQ(mPool->mFreeBigChunkCnt, 0u);
  // The platform has memory again: the same manager serves a big request.
  EXPECT_NE(alloc(5000), nullptr);
  EXPECT_EQ(chunkCount(), 2u);
}

TEST_F(UluMemoryFixture, BigRequestsNeverUseFreeSpaceOfExistingChunks) {
  void* sBig = alloc(5000);
  EXPECT_EQ(chunkCount(), 2u);
  EXPECT_EQ(frontChunk()->mDataSize, 5000u + (mPool->mDefaultDataSize - 4096u));
  EXPECT_EQ(sBig, frontChunk()->mData);
  // The big chunk has room left, yet another big request takes a new chunk.
  alloc(4100);
  EXPECT_EQ(chunkCount(), 3u);
  // A small one is served by the newest chunk with room.
  uluChunk* sFront = frontChunk();
  void* sSmall = alloc(16);
  EXPECT_EQ(chunkCount(), 3u);
  EXPECT_EQ(sSmall, sFront->mData + sFront->mUsed - 16);
}

TEST_F(UluMemoryFixture, RollBackReturnsBigChunkToTheBigList) {
  ASSERT_EQ(mMemory->mOp->mMarkSP(mMemory), 0);
  uluChunk* sFirst = firstChunk();
  acp_uint32_t sAtMark = sFirst->mUsed;
  EXPECT_EQ(sFirst->mSavepoints[1], sAtMark);
  alloc(64);
  alloc(10000);
  uluChunk* sBig = frontChunk();
  ASSERT_EQ(mMemory->mOp->mFreeToSP(mMemory, 1), 0);
  EXPECT_EQ(chunkCount(), 1u);
  EXPECT_EQ(sFirst->mUsed, sAtMark);
  EXPECT_EQ(sFirst->mFree, sFirst->mDataSize - sAtMark);
  EXPECT_EQ(mPool->mFreeBigChunkCnt, 1u);
  EXPECT_EQ(acpListGetFirstNode(&mPool->mFreeBigChunkList)->mObj, sBig);
  EXPECT_EQ(sBig->mUsed, 0u);
  EXPECT_EQ(sBig->mSavepoints[0], 0u);
  EXPECT_EQ(mMemory->mFreeCount, 1u);
}

TEST_F(UluMemoryFixture, BigFreeChunksAreReusedFirstFit) {
  ASSERT_EQ(mMemory->mOp->mMarkSP(mMemory), 0);
  alloc(20000);
  alloc(10000);
  ASSERT_EQ(mMemory->mOp->mFreeToSP(mMemory, 1), 0);
  // Front of the big list: the 20000 chunk (returned last, newest first
  // order of the memory means 10000 went back first).
  ASSERT_EQ(mPool->mFreeBigChunkCnt, 2u);
  uluChunk* sFront = static_cast<uluChunk*>(acpListGetFirstNode(&mPool->mFreeBigChunkList)->mObj);
  EXPECT_GE(sFront->mDataSize, 20000u);
  // 9000 fits the first one met, whatever its size.
  alloc(9000);
  EXPECT_EQ(frontChunk(), sFront);
  EXPECT_EQ(mPool->mFreeBigChunkCnt, 1u);
  // 30000 fits none: a chunk of exactly its rounded size is made.
  alloc(30001);
  EXPECT_EQ(frontChunk()->mDataSize, 30008u + (mPool->mDefaultDataSize - 4096u));
  EXPECT_EQ(mPool->mFreeBigChunkCnt, 1u);
}

TEST_F(UluMemoryFixture, DefaultRequestTakesRecentBigChunkWhenNoDefaultIsFree) {
  ASSERT_EQ(mMemory->mOp->mMarkSP(mMemory), 0);
  alloc(10000);
  ASSERT_EQ(mMemory->mOp->mFreeToSP(mMemory, 1), 0);
  // The pool's second initial chunk is still free: it serves first.
  uluMemory* sOther = nullptr;
  ASSERT_EQ(uluMemoryCreate(mPool, &sOther), 0);
  EXPECT_EQ(mPool->mFreeChunkCnt, 0u);
  EXPECT_EQ(mPool->mFreeBigChunkCnt, 1u);
  // Now only the big chunk is free: a default request takes it.
  uluMemory* sThird = nullptr;
  ASSERT_EQ(uluMemoryCreate(mPool, &sThird), 0);
  EXPECT_EQ(mPool->mFreeBigChunkCnt, 0u);
  EXPECT_GT(sThird->mMaxAllocatableSize, 4096u);
  sThird->mOp->mDestroyMyself(sThird);
  EXPECT_EQ(mPool->mFreeBigChunkCnt, 1u);
}

TEST_F(UluMemoryFixture, SavepointsNestAndStopAtN) {
  for (acp_uint32_t i = 1; i <= 20; i++) {
    ASSERT_EQ(mMemory->mOp->mMarkSP(mMemory), 0);
    EXPECT_EQ(mMemory->mOp->mGetCurrentSP(mMemory), i);
    alloc(1000);
  }
  EXPECT_EQ(mMemory->mOp->mMarkSP(mMemory), -1);
  EXPECT_EQ(uluMemoryGetCurrentSP(mMemory), 20u);
  size_t sChunksAt20 = chunkCount();
  EXPECT_EQ(mMemory->mOp->mFreeToSP(mMemory, 20), 0);
  EXPECT_EQ(chunkCount(), sChunksAt20);
  EXPECT_EQ(mMemory->mOp->mFreeToSP(mMemory, 5), 0);
  EXPECT_EQ(uluMemoryGetCurrentSP(mMemory), 5u);
  EXPECT_EQ(mMemory->mOp->mFreeToSP(mMemory, 6), -1);
  EXPECT_EQ(uluMemoryGetCurrentSP(mMemory), 5u);
  // Freeing to 0 keeps only the manager's own record.
  EXPECT_EQ(mMemory->mOp->mFreeToSP(mMemory, 0), 0);
  EXPECT_EQ(chunkCount(), 1u);
  EXPECT_EQ(frontChunk()->mUsed, frontChunk()->mSavepoints[0]);
}

TEST_F(UluMemoryFixture, DeletingTheLastSavepointForgetsOnlyTheIndex) {
  EXPECT_EQ(mMemory->mOp->mDeleteLastSP(mMemory), 0);
  EXPECT_EQ(uluMemoryGetCurrentSP(mMemory), 0u);
  ASSERT_EQ(mMemory->mOp->mMarkSP(mMemory), 0);
  alloc(3000);
  ASSERT_EQ(mMemory->mOp->mMarkSP(mMemory), 0);
  alloc(3000);
  size_t sChunks = chunkCount();
  EXPECT_EQ(uluMemoryDeleteLastSP(mMemory), 0);
  EXPECT_EQ(uluMemoryGetCurrentSP(mMemory), 1u);
  EXPECT_EQ(chunkCount(), sChunks);
  // A fresh mark of index 2 overwrites the forgotten offsets.
  uluChunk* sFront = frontChunk();
  ASSERT_EQ(mMemory->mOp->mMarkSP(mMemory), 0);
  EXPECT_EQ(sFront->mSavepoints[2], sFront->mUsed);
  ASSERT_EQ(mMemory->mOp->mFreeToSP(mMemory, 1), 0);
  EXPECT_EQ(chunkCount(), 1u);
}

TEST(UluMemoryHandle, RecordThenSavepointOneKeepsTheRecord) {
  // The handle pattern: the record first, then save point 1.
  uluChunkPool* sPool = uluChunkPoolCreate(3168, 10, 1);
  ASSERT_NE(sPool, nullptr);
  uluMemory* sMemory = nullptr;
  ASSERT_EQ(uluMemoryCreate(sPool, &sMemory), 0);
  void* sRecord = nullptr;
  ASSERT_EQ(sMemory->mOp->mMalloc(sMemory, &sRecord, 200), 0);
  ASSERT_EQ(sMemory->mOp->mMarkSP(sMemory), 0);
  void* sScratch = nullptr;
  for (int i = 0; i < 50; i++) {
    ASSERT_EQ(sMemory->mOp->mMalloc(sMemory, &sScratch, 500), 0);
  }
  ASSERT_EQ(sMemory->mOp->mFreeToSP(sMemory, 1), 0);
  void* sNext = nullptr;
  ASSERT_EQ(sMemory->mOp->mMalloc(sMemory, &sNext, 8), 0);
  EXPECT_EQ(sNext, static_cast<acp_uint8_t*>(sRecord) + 200);
  sMemory->mOp->mDestroyMyself(sMemory);
  EXPECT_EQ(uluChunkPoolGetReferenceCount(sPool), 0u);
  sPool->mOp->mDestroyMyself(sPool);
}

TEST(UluLock, StorageHoldsAWorkingMutex) {
  acp_thr_mutex_t* sLock = nullptr;
  ASSERT_EQ(uluLockCreate(&sLock), 0);
  ASSERT_NE(sLock, nullptr);
  ASSERT_EQ(acpThrMutexCreate(sLock, ACP_THR_MUTEX_DEFAULT), 0);
  EXPECT_EQ(acpThrMutexLock(sLock), 0);
  EXPECT_EQ(acpThrMutexUnlock(sLock), 0);
  EXPECT_EQ(acpThrMutexDestroy(sLock), 0);
  EXPECT_EQ(uluLockDestroy(sLock), 0);
}

}  // namespace
