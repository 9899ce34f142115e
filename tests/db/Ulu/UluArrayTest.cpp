/*
 * Exercises a sparse array whose elements live in blocks drawn from a chunk-pool memory manager.
 * The fixture builds the pool, then the manager, then the array, because each is made from the one
 * before. Tests check which blocks GetElement and Reserve made by reading the block list through
 * blockStarts. TearDown destroys only the pool, which also destroys the manager still alive on it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "uluArray.h"
#include "uluMemory.h"

namespace {

class UluArrayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 4096-byte default chunk, 20 save points and one initial chunk, which the manager created
    // next takes.
    mPool = uluChunkPoolCreate(4096, 20, 1);
    ASSERT_NE(mPool, nullptr);
    ASSERT_EQ(uluMemoryCreate(mPool, &mMemory), 0);
    // The offsets checked below show 12-byte elements in blocks spanning 20 indices each, so index
    // 47 lands in the block that starts at 40.
    ASSERT_EQ(uluArrayCreate(mMemory, &mArray, 12, 20), 0);
  }
  void TearDown() override {
    if (mPool != nullptr) {
      mPool->mOp->mDestroyMyself(mPool);
    }
  }
  // Collects each block's first index from the list head onward; the tests show that the newest
  // block comes first.
  std::vector<acp_uint32_t> blockStarts() {
    std::vector<acp_uint32_t> sStarts;
    for (acp_list_node_t* s = mArray->mBlockList.mNext; s != &mArray->mBlockList; s = s->mNext) {
      sStarts.push_back(static_cast<uluArrayBlock*>(s->mObj)->mFrom);
    }
    return sStarts;
  }
  uluChunkPool* mPool = nullptr;
  uluMemory* mMemory = nullptr;
  uluArray* mArray = nullptr;
};

TEST_F(UluArrayFixture, LookOnlyOnAnEmptyArrayGivesNull) {
  void* sElement = reinterpret_cast<void*>(1);
  EXPECT_EQ(uluArrayGetElement(mArray, 7, &sElement, ULU_ARRAY_IGNORE), 0);
  EXPECT_EQ(sElement, nullptr);
  EXPECT_EQ(mArray->mNumberOfBlocks, 0u);
}

TEST_F(UluArrayFixture, CreateModeMakesTheRoundedDownBlock) {
  void* sElement = nullptr;
  // 47 rounds down to 40, the start of its 20-index block, and only that block is made.
  ASSERT_EQ(uluArrayGetElement(mArray, 47, &sElement, ULU_ARRAY_NEW), 0);
  ASSERT_NE(sElement, nullptr);
  EXPECT_EQ(blockStarts(), std::vector<acp_uint32_t>({40}));
  EXPECT_EQ(mArray->mNumberOfBlocks, 1u);
  // Elements come zeroed and are laid out back to back.
  EXPECT_EQ(std::memcmp(sElement, "\0\0\0\0\0\0\0\0\0\0\0\0", 12), 0);
  void* sFirst = nullptr;
  ASSERT_EQ(uluArrayGetElement(mArray, 40, &sFirst, ULU_ARRAY_IGNORE), 0);
  EXPECT_EQ(static_cast<acp_uint8_t*>(sElement) - static_cast<acp_uint8_t*>(sFirst), 7 * 12);
  void* sLast = nullptr;
  ASSERT_EQ(uluArrayGetElement(mArray, 59, &sLast, ULU_ARRAY_IGNORE), 0);
  EXPECT_EQ(static_cast<acp_uint8_t*>(sLast) - static_cast<acp_uint8_t*>(sFirst), 19 * 12);
  // Index 59 is the last one in the block 40..59, and 60 falls in a block not yet made, so a
  // lookup without create gives null.
  void* sOutside = reinterpret_cast<void*>(1);
  ASSERT_EQ(uluArrayGetElement(mArray, 60, &sOutside, ULU_ARRAY_IGNORE), 0);
  EXPECT_EQ(sOutside, nullptr);
}

TEST_F(UluArrayFixture, ReserveMakesEachMissingBlockOnce) {
  EXPECT_EQ(uluArrayReserve(mArray, 0), 0);
  EXPECT_EQ(mArray->mNumberOfBlocks, 0u);
  // 45 needs indices 0 to 45, so blocks 0, 20 and 40 are made, listed newest first.
  EXPECT_EQ(uluArrayReserve(mArray, 45), 0);
  EXPECT_EQ(blockStarts(), std::vector<acp_uint32_t>({40, 20, 0}));
  // 61 adds only the block at 60; the three blocks already present are not made again.
  EXPECT_EQ(uluArrayReserve(mArray, 61), 0);
  EXPECT_EQ(blockStarts(), std::vector<acp_uint32_t>({60, 40, 20, 0}));
}

TEST_F(UluArrayFixture, ContentResetAndForgettingBlocks) {
  void* sElement = nullptr;
  ASSERT_EQ(uluArrayGetElement(mArray, 3, &sElement, ULU_ARRAY_NEW), 0);
  std::memset(sElement, 0xAB, 12);
  // Content reset zeroes the elements but keeps the blocks; the next call drops every block, so
  // index 3 reads as null afterwards.
  uluArrayInitializeContent(mArray);
  EXPECT_EQ(static_cast<acp_uint8_t*>(sElement)[11], 0);
  uluArrayInitializeToInitial(mArray);
  EXPECT_EQ(mArray->mNumberOfBlocks, 0u);
  void* sAgain = reinterpret_cast<void*>(1);
  ASSERT_EQ(uluArrayGetElement(mArray, 3, &sAgain, ULU_ARRAY_IGNORE), 0);
  EXPECT_EQ(sAgain, nullptr);
}

TEST_F(UluArrayFixture, BlocksThatCannotBeMadeFail) {
  uluArray* sHuge = nullptr;
  ASSERT_EQ(uluArrayCreate(mMemory, &sHuge, 0x100000, 0x1000), 0);  // 4 GiB blocks
  void* sElement = reinterpret_cast<void*>(1);
  // The block cannot be allocated, so create mode returns -1 with a null element, and Reserve
  // makes no block either.
  EXPECT_EQ(uluArrayGetElement(sHuge, 0, &sElement, ULU_ARRAY_NEW), -1);
  EXPECT_EQ(sElement, nullptr);
  EXPECT_EQ(uluArrayReserve(sHuge, 1), -1);
  EXPECT_EQ(sHuge->mNumberOfBlocks, 0u);
  // An element size of 0 is refused, and the out pointer is cleared.
  EXPECT_EQ(uluArrayCreate(mMemory, &sHuge, 0, 20), -1);
  EXPECT_EQ(sHuge, nullptr);
}

}  // namespace
