// Rows of a region are reached by their stride, taken when the region is
// formatted or attached: checked here against the row-offset array, and
// refused when that array is not evenly spaced.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "GenShmTestRec.h"

using namespace shmfix;

namespace {

std::string err() { return errorData.string; }

xi64* rowOffsets(Table<SmallShmUId>& t, size_t part) {
  return reinterpret_cast<xi64*>(t.mPart(part)->mShmStart + t.mPart(part)->mHead->mArrayOffset);
}

TEST(GenShmUIdStrideTest, StrideMeetsTheOffsetArrayWhenFormattedAndAttached) {
  Table<SmallShmUId> t(6, {1, 2});  // 124-byte rows, carved at 128
  ASSERT_EQ(t.mFormat(), uTrue) << err();
  SmallShmUId attached(t.mSeg.mAddr, 0);
  ASSERT_EQ(attached.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue) << err();
  for (size_t p = 0; p < 2; ++p) {
    for (SmallShmUId_2_* vc : {t.mPart(p), attached.mShmVC[p]}) {
      ASSERT_NE(vc->mStrideRows, nullptr);
      for (xui32 i = 0; i < 6; ++i)
        EXPECT_EQ(reinterpret_cast<char*>(vc->mRow(i)), vc->mShmStart + rowOffsets(t, p)[i]) << p << "/" << i;
    }
  }
}

// Two row offsets swapped: the stride is refused with the row named, rows
// are then reached through the array (as before), and an attach refuses the
// region.
TEST(GenShmUIdStrideTest, UnevenRowOffsetsAreRefused) {
  Table<SmallShmUId> t(6, {1});
  ASSERT_EQ(t.mFormat(), uTrue) << err();
  std::swap(rowOffsets(t, 0)[3], rowOffsets(t, 0)[4]);
  SmallShmUId_2_* vc = t.mPart(0);
  EXPECT_EQ(vc->mSetStride(), uFalse);
  EXPECT_EQ(err().rfind("<name2(SmallShmUId,_2_)::mSetStride> row(3) offset(", 0), 0u) << err();
  EXPECT_EQ(vc->mStrideRows, nullptr);
  EXPECT_EQ(reinterpret_cast<char*>(vc->mRow(3)), vc->mShmStart + rowOffsets(t, 0)[3]);
  SmallShmUId attached(t.mSeg.mAddr, 0);
  EXPECT_EQ(attached.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uFalse);
  EXPECT_EQ(err(), "<mChgNtfyUser> UId[vc=1] fail.\n");
}

}  // namespace
