// Entries and cells of a part are reached by their stride, taken when the
// part is formatted or attached: checked here against the offset tables, and
// refused when those tables are not evenly spaced.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GenShmHashTestRec.h"

using namespace hashfix;

namespace {

typedef Table<AorShmHash> AorTable;

xi64* entryOffsets(AorTable& t, size_t part) {
  return reinterpret_cast<xi64*>(t.mPart(part)->mShmStart + t.mHead(part)->mEntryOffset);
}
xi64* cellOffsets(AorTable& t, size_t part) {
  return reinterpret_cast<xi64*>(t.mPart(part)->mShmStart + t.mHead(part)->mBucketOffset);
}

TEST(GenShmHashStrideTest, StrideMeetsTheOffsetTablesWhenFormattedAndAttached) {
  AorTable t(128, 10, 4, {1, 2});
  ASSERT_EQ(t.mFormat(), uTrue) << err();
  AorShmHash attached(t.mSeg.mAddr, 0);
  ASSERT_EQ(attached.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue) << err();
  for (size_t p = 0; p < 2; ++p) {
    for (AorShmHash_2_* vc : {t.mPart(p), attached.mShmVC[p]}) {
      ASSERT_TRUE(vc->mStrideHolds());
      const GenShmHash2Head* h = vc->mHead;
      for (xui32 i = 0; i < h->mMaxEleNum; ++i)
        ASSERT_EQ(reinterpret_cast<char*>(vc->mEntryAt(i)), vc->mShmStart + entryOffsets(t, p)[i]) << p << "/" << i;
      for (xui32 b = 0; b < h->mMaxBucketNum; ++b)
        ASSERT_EQ(reinterpret_cast<char*>(vc->mCellAt(b)), vc->mShmStart + cellOffsets(t, p)[b]) << p << "/" << b;
    }
  }
}

// Two offsets swapped: each still names a slot of the part, but not in
// order. The stride is refused with the place named, the part is walked
// through its tables (keys in other entries are still found), and an attach
// refuses it as it refuses any other damage.
TEST(GenShmHashStrideTest, UnevenOffsetsAreRefused) {
  struct Case {
    const char* what;
    bool cells;
    std::string text;
  } cases[] = {
      {"entries", false, "<name2(AorShmHash,_2_)::mSetStride> entry(42) offset("},
      {"cells", true, "<name2(AorShmHash,_2_)::mSetStride> cell(9) offset("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AorTable t(128, 10, 4, {1});
    ASSERT_EQ(t.mFormat(), uTrue) << err();
    SipRegAor2Bind v = {};
    for (xui32 i = 0; i < 8; ++i) {
      v.mBindNum = i;
      ASSERT_NE(t.mFront.mInsert(1, mkKey("k" + std::to_string(i), 128).data(), 128, &v, nullptr, nullptr), nullptr);
    }
    // Entries 42 and 43 are free (next fit hands out 0 first); cells 9 and 10
    // are swapped only in the case that tests cells.
    xi64* offsets = c.cells ? cellOffsets(t, 0) : entryOffsets(t, 0);
    const size_t a = c.cells ? 9 : 42;
    std::swap(offsets[a], offsets[a + 1]);

    AorShmHash_2_* vc = t.mPart(0);
    EXPECT_EQ(vc->mSetStride(), uFalse);
    EXPECT_EQ(err().rfind(c.text, 0), 0u) << err();
    EXPECT_FALSE(vc->mStrideHolds());
    EXPECT_EQ(reinterpret_cast<char*>(vc->mEntryAt(42)), vc->mShmStart + entryOffsets(t, 0)[42]);
    if (!c.cells) {
      for (xui32 i = 0; i < 8; ++i) {
        SipRegAor2Bind* got = nullptr;
        ASSERT_EQ(t.mFront.mLookup(1, mkKey("k" + std::to_string(i), 128).data(), 128, &got, nullptr, nullptr, uTrue),
                  uTrue)
            << i << " " << err();
        EXPECT_EQ(got->mBindNum, i);
      }
    }
    AorShmHash attached(t.mSeg.mAddr, 0);
    EXPECT_EQ(attached.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uFalse);
    EXPECT_EQ(err(), "<mChgNtfyUser> Hash[vc=1] fail.\n");
    EXPECT_EQ(attached.mShmVC[0], nullptr);
  }
}

// The stride describes the part as it was when taken: once the head has
// other counts (the part was formatted again with other sizes), entries are
// reached through the offset tables of the new format.
TEST(GenShmHashStrideTest, StaleStrideGivesWayToTheTables) {
  AorTable t(128, 10, 4, {1});
  ASSERT_EQ(t.mFormat(), uTrue) << err();
  AorShmHash_2_* vc = t.mPart(0);
  ASSERT_TRUE(vc->mStrideHolds());
  const xui32 entries = t.mHead(0)->mMaxEleNum;
  t.mHead(0)->mMaxEleNum = entries - 4;
  EXPECT_FALSE(vc->mStrideHolds());
  entryOffsets(t, 0)[0] = entryOffsets(t, 0)[1];
  EXPECT_EQ(reinterpret_cast<char*>(vc->mEntryAt(0)), vc->mShmStart + entryOffsets(t, 0)[1]);
  t.mHead(0)->mMaxEleNum = entries;
  EXPECT_TRUE(vc->mStrideHolds());
}

// The key function is taken with the stride, but a part whose head names
// another method since (formatted again, or rebuilt by another process) is
// hashed with the head's method: every key is found again after the chains
// were rebuilt under the new one.
TEST(GenShmHashStrideTest, KeyFunctionFollowsTheHeadsMethod) {
  AorTable t(128, 10, 4, {1});
  ASSERT_EQ(t.mFormat(), uTrue) << err();
  SipRegAor2Bind v = {};
  for (xui32 i = 0; i < 20; ++i) {
    v.mBindNum = i;
    ASSERT_NE(t.mFront.mInsert(1, mkKey("k" + std::to_string(i), 128).data(), 128, &v, nullptr, nullptr), nullptr);
  }
  GenShmHash2Head* h = t.mHead(0);
  ASSERT_NE(h->mMethodChoice, genKeyMethodChoiceLightKey);
  h->mMethodChoice = genKeyMethodChoiceLightKey;
  h->mNeedRebuild = uTrue;
  ASSERT_EQ(t.mFront.mRebuild(1), uTrue) << err();
  for (xui32 i = 0; i < 20; ++i) {
    SipRegAor2Bind* got = nullptr;
    ASSERT_EQ(t.mFront.mLookup(1, mkKey("k" + std::to_string(i), 128).data(), 128, &got, nullptr, nullptr, uTrue),
              uTrue)
        << i << " " << err();
    EXPECT_EQ(got->mBindNum, i);
  }
}

// Buckets of the long-key function are reduced by multiplication instead of
// a division: the same remainder for divisors from 1 to the largest 32-bit
// prime and hashes at the edges.
TEST(GenShmHashStrideTest, BucketReductionIsTheRemainder) {
  const xui32 divisors[] = {1, 2, 3, 53, 1801, 25013, 65521, 65537, 2147483647u, 4294967291u, 4294967295u};
  std::vector<xui32> hashes = {0, 1, 2, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  xui32 x = 0x2545F491u;
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    hashes.push_back(x);
  }
  for (xui32 d : divisors) {
    const xui64 m = ~xui64(0) / d + 1;
    std::vector<xui32> edge = {d - 1, d, d + 1, 2 * d - 1};
    for (const std::vector<xui32>* set : {&hashes, &edge}) {
      for (xui32 h : *set) {
        ASSERT_EQ(AorShmHash_2_::sReduce(h, m, d), h % d) << h << " % " << d;
      }
    }
  }
}

// The cell's hint is only ever prefetched: hints beyond the part or naming
// the wrong entry change no result, and every change of a chain leaves the
// hint at the chain's third entry, or its second in a chain of two. The
// rebuild links with the key function itself, so keys found after it show
// the lookups' own bucket reduction agrees with it.
TEST(GenShmHashStrideTest, CellHintsNameTheThirdEntryAndNeverDecideAResult) {
  AorTable t(128, 10, 4, {1});
  ASSERT_EQ(t.mFormat(), uTrue) << err();
  AorShmHash_2_* vc = t.mPart(0);
  const GenShmHash2Head* h = t.mHead(0);
  auto key = [](xui32 i) { return mkKey("sip:+8210" + std::to_string(10000000 + i), 40); };
  auto found = [&](xui32 i, xui32* value) {
    SipRegAor2Bind* got = nullptr;
    const std::string k = key(i);
    if (t.mFront.mLookup(1, k.data(), 40, &got, nullptr, nullptr, uFalse) != uTrue) return false;
    *value = got->mBindNum;
    return true;
  };
  auto hintsFollowChains = [&]() {
    for (xui32 b = 0; b < h->mMaxBucketNum; ++b) {
      std::vector<xui32> chain;
      for (xui32 i = vc->mCellAt(b)->mNextID; i != GEN_SHM_HASH_NO_ENTRY && chain.size() < 50;
           i = static_cast<xui32>(vc->mEntryAt(i)->mNextID))
        chain.push_back(i);
      const xui32 want = chain.size() >= 3 ? chain[2] : chain.size() == 2 ? chain[1] : GEN_SHM_HASH_NO_ENTRY;
      ASSERT_EQ(*AorShmHash_2_::sCellHint(vc->mCellAt(b)), want) << "bucket " << b << " of " << chain.size();
    }
  };
  SipRegAor2Bind v = {};
  for (xui32 i = 0; i < 40; ++i) {
    v.mBindNum = i;
    ASSERT_NE(t.mFront.mInsert(1, key(i).data(), 40, &v, nullptr, nullptr), nullptr) << err();
  }
  hintsFollowChains();
  // Deletes at every place of the chains, then inserts again.
  for (xui32 i = 0; i < 40; i += 3) ASSERT_EQ(t.mFront.mDelete(1, key(i).data(), 40, nullptr), uTrue) << i;
  hintsFollowChains();
  for (xui32 i = 0; i < 40; i += 6) {
    v.mBindNum = i;
    ASSERT_NE(t.mFront.mInsert(1, key(i).data(), 40, &v, nullptr, nullptr), nullptr) << err();
  }
  hintsFollowChains();
  auto present = [](xui32 i) { return i % 3 != 0 || i % 6 == 0; };

  const xui32 damage[] = {GEN_SHM_HASH_NO_ENTRY - 1, h->mMaxEleNum, 0, 7};
  for (xui32 bad : damage) {
    SCOPED_TRACE(bad);
    for (xui32 b = 0; b < h->mMaxBucketNum; ++b) *AorShmHash_2_::sCellHint(vc->mCellAt(b)) = bad;
    for (xui32 i = 0; i < 44; ++i) {
      xui32 value = 0;
      const bool want = i < 40 && present(i);
      ASSERT_EQ(found(i, &value), want) << i;
      if (want) {
        EXPECT_EQ(value, i);
      }
    }
  }
  t.mHead(0)->mNeedRebuild = uTrue;
  ASSERT_EQ(t.mFront.mRebuild(1), uTrue) << err();
  hintsFollowChains();
  for (xui32 i = 0; i < 40; ++i) {
    xui32 value = 0;
    ASSERT_EQ(found(i, &value), present(i)) << i;
  }
}

}  // namespace
