// Shared-memory hash table in one process: layout and sizes, formatting,
// attaching, start-up in one call, clean, rebuild, sync, the index accessors
// and the prints.
#include <gtest/gtest.h>

#include <string>

#include "GenShmHashTestRec.h"
#include "USem.h"

using namespace hashfix;
using shmtest::PrivSeg;

namespace {

// ---------------------------------------------------------------- layout

TEST(GenShmHashLayoutTest, EntriesAreLaidOutNaturally) {
  // The sizes and offsets fix the shared layout that every mapping of the segment reads, so
  // changing any of them moves entries for all processes at once. The AOR value spans bytes 24 to
  // 200, which is 176 bytes, and is followed by mID and mUserIdx.
  static_assert(sizeof(AorShmHash_2_Entry) == 208 && offsetof(AorShmHash_2_Entry, mObj) == 24, "AOR entry");
  static_assert(sizeof(PridShmHash_2_Entry) == 208, "PRID entry");
  static_assert(sizeof(SipDlgShmHash_2_Entry) == 40 && offsetof(SipDlgShmHash_2_Entry, mObj) == 24, "dialog entry");
  static_assert(offsetof(AorShmHash_2_Entry, mID) == 200 && offsetof(AorShmHash_2_Entry, mUserIdx) == 204, "tail");
  // A 4-aligned value sits at 20, right after the key size, instead of being pushed to 24.
  static_assert(offsetof(SmallShmHash_2_Entry, mObj) == 20, "a 4-aligned value follows the key size");
  // The entry struct is rounded up to a multiple of 8, so every entry starts on the 8-byte grid.
  static_assert(SmallShmHash_2_::kEntrySize == 144, "4-aligned entry on the 8-byte grid");
  // These two sizes feed every required-size sum below: 184 bytes per part head, and 4-byte
  // buckets.
  static_assert(sizeof(GenShmHash2Head) == 184 && sizeof(GenShmHashBucket) == 4, "head and bucket");
}

TEST(GenShmHashLayoutTest, RequiredSizes) {
  // Worked sum: 10 buckets round up to the prime 11, and 4 per bucket give 44 entries. 184 head +
  // 16×11 bucket offsets and slots + 8×44 entry offsets + 44×(208+128) = 15496.
  EXPECT_EQ(AorShmHash_2_::mGetRequiredSize(128, 10, 4), 15496u);
  // The front puts a 264-byte table header before its parts: 15496 + 264 = 15760. With two
  // clusters the result is 2×15496 + 264, so the header is counted once.
  EXPECT_EQ(AorShmHash::mGetRequiredSize(1, 128, 10, 4), 15760u);
  EXPECT_EQ(AorShmHash::mGetRequiredSize(2, 128, 10, 4), 31256u);
  // 251 is already prime, giving 1004 entries. The 1540-byte key is rounded to 1544, so one entry
  // takes 40+1544: 184 + 4016 + 8032 + 1004×1584 = 1602568.
  EXPECT_EQ(SipDlgShmHash_2_::mGetRequiredSize(1540, 251, 4), 1602568u);
  EXPECT_EQ(SipDlgShmHash::mGetRequiredSize(1, 1540, 251, 4), 1602832u);
  // With no cluster the table is the 264-byte header alone.
  EXPECT_EQ(AorShmHash::mGetRequiredSize(0, 128, 10, 4), 264u);
  // Key lengths are rounded up on their own: 13 bytes take 16.
  EXPECT_EQ(SmallShmHash_2_::mGetRequiredSize(13, 2, 3), 184u + 16u * 2 + 8u * 6 + 6u * (144 + 16));
}

// Sizes beyond 32 bits are computed exactly; entry counts beyond the 32-bit
// signed entry indexes, and sizes beyond 64 bits, are refused.
TEST(GenShmHashLayoutTest, LargeTablesAreSizedInSixtyFourBits) {
  // The same prime function picks the bucket count, and the same sum is rebuilt here in 64-bit
  // arithmetic.
  const xui64 p = genUtilGetPrimNum(700000);
  const xui64 e = 4 * p;
  const xui64 want = 184 + 16 * p + 8 * e + e * (40 + 1544);
  // This guards the test itself: the size has to pass 32 bits, or it would not prove 64-bit
  // sizing.
  ASSERT_GT(want, 0xFFFFFFFFull);
  EXPECT_EQ(SipDlgShmHash_2_::mGetRequiredSize(1540, 700000, 4), want);
  // Two parts, one 264-byte header.
  EXPECT_EQ(SipDlgShmHash::mGetRequiredSize(2, 1540, 700000, 4), 264 + 2 * want);

  // 11 buckets × 2^30 entries per bucket exceed the signed 32-bit entry index, so SIZE_MAX comes
  // back as the refusal value.
  EXPECT_EQ(AorShmHash_2_::mGetRequiredSize(128, 10, 0x40000000u), SIZE_MAX);  // 11 x 2^30 entries
  EXPECT_EQ(AorShmHash::mGetRequiredSize(1, 128, 10, 0x40000000u), SIZE_MAX);
  // Here the product itself overflows 64 bits, and the answer is again SIZE_MAX.
  EXPECT_EQ(AorShmHash::mGetRequiredSize(0xFFFFFFFFu, 0xFFFFFFF0u, 100000, 20000), SIZE_MAX);

  // Formatting such a table is refused before any part is written.
  PrivSeg seg(4096);
  // The 0x5A fill shows afterwards which bytes formatting wrote.
  memset(seg.mAddr, 0x5A, 4096);
  AorShmHash front(seg.mAddr, 0);
  xui32 clusters[] = {1};
  // The size check fails before the 4096-byte segment is compared. The error echoes the inputs,
  // with 2^30 shown in decimal.
  EXPECT_EQ(front.mInit(4096, 128, genKeyMethodChoiceDefOver16Byte, 10, 0x40000000u, nullptr, nullptr, nullptr, 7, 1,
                        clusters, nullptr, uTrue),
            uFalse);
  EXPECT_EQ(err(), "Too large table. keyLen(128) numBucket(10) maxEperB(1073741824)");
  // Offset 256 holds the complete flag. It now reads 0 instead of the fill, so the header was
  // written but marked incomplete.
  EXPECT_EQ(*reinterpret_cast<xi32*>(seg.mAddr + 256), 0);  // incomplete
  // From 264, where the first part would start, not one byte changed.
  for (int i = 264; i < 4096; ++i) ASSERT_EQ(static_cast<unsigned char>(seg.mAddr[i]), 0x5A) << i;
}

TEST(GenShmHashLayoutTest, BucketCountsAndKeyMethods) {
  // Each case gives the key length, the requested bucket count and the method asked, then the
  // prime and the method the head must record.
  struct Case {
    xui32 keyLen, buckets;
    GenKeyMethodChoice asked;
    xui32 prime;
    GenKeyMethodChoice chosen;
  } cases[] = {
      {8, 0, genKeyMethodChoiceDefOver16Byte, 2, genKeyMethodChoiceDefOver16Byte},
      {8, 1, genKeyMethodChoiceDefOver16Byte, 2, genKeyMethodChoiceDefOver16Byte},
      {8, 10, genKeyMethodChoiceDefOver16Byte, 11, genKeyMethodChoiceDefOver16Byte},
      {8, 251, genKeyMethodChoiceDefOver16Byte, 251, genKeyMethodChoiceDefOver16Byte},
      {4, 250, genKeyMethodChoiceUnDetermined, 251, genKeyMethodChoiceLightKey},
      {4, 257, genKeyMethodChoiceUnDetermined, 257, genKeyMethodChoiceDefBelow16Byte},
      {15, 10, genKeyMethodChoiceUnDetermined, 11, genKeyMethodChoiceDefBelow16Byte},
      {16, 10, genKeyMethodChoiceUnDetermined, 11, genKeyMethodChoiceDefOver16Byte},
      {1540, 10, genKeyMethodChoiceLightKey, 11, genKeyMethodChoiceLightKey},
      {2, 10, static_cast<GenKeyMethodChoice>(7), 11, static_cast<GenKeyMethodChoice>(7)},
  };
  for (const Case& c : cases) {
    // Table takes the key length, bucket count, entries per bucket and cluster ids, in that order.
    Table<SipDlgShmHash> t(c.keyLen, c.buckets, 2, {1});
    // Formats with table id 7.
    ASSERT_EQ(t.mFormat(7, c.asked), uTrue) << err();
    // Bucket counts 0 and 1 both become 2, 10 becomes 11, and a prime such as 251 stays as it is.
    EXPECT_EQ(t.mHead(0)->mMaxBucketNum, c.prime) << c.keyLen << "/" << c.buckets;
    // An undetermined choice is resolved from key length and bucket count. A 4-byte key with 251
    // buckets gets the light key, with 257 it gets below-16; 15 bytes gives below-16 and 16 gives
    // over-16. An explicit choice is kept, even the unknown 7.
    EXPECT_EQ(t.mHead(0)->mMethodChoice, c.chosen) << c.keyLen << "/" << c.buckets;
    // Each bucket holds 2 entries, so the entry count is twice the prime.
    EXPECT_EQ(t.mHead(0)->mMaxEleNum, 2 * c.prime);
  }
  // Method 7 hashes as the below-16-byte default: a key lands where that
  // function puts it.
  Table<SipDlgShmHash> t(8, 10, 2, {1});
  ASSERT_EQ(t.mFormat(7, static_cast<GenKeyMethodChoice>(7)), uTrue);
  SipDlgId v = 1;
  // The first insert into an empty part takes entry 0.
  ASSERT_NE(t.mFront.mInsert(1, "abcdefgh", 8, &v, nullptr, nullptr), nullptr);
  const xui32 b = genKeyFnDefBelow16Byte("abcdefgh", 8, 11);
  // Entry 0 heads the bucket the below-16 function picks over 11 buckets, which shows method 7
  // routes through that function.
  EXPECT_EQ(t.mPart(0)->mGetBucket(b)->mNextID, 0u);
}

TEST(GenShmHashLayoutTest, FormattedBytes) {
  Table<AorShmHash> t(128, 10, 4, {3});
  // Any byte that formatting skips would still read 0x5A.
  memset(t.mSeg.mAddr, 0x5A, t.mSeg.mSize);  // formatting must clear it all
  ASSERT_EQ(t.mFormat(9), uTrue) << err();
  const char* base = t.mSeg.mAddr;
  const GenTableInfo* info = reinterpret_cast<const GenTableInfo*>(base);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(base[i], 0);
  EXPECT_EQ(info->mTblId, 9u);
  EXPECT_EQ(info->mVClusterCnt, 1u);
  EXPECT_EQ(info->mVClusterInfo[0].mVClusterId, 3u);
  // The first part starts right after the 264-byte header, and its size is the per-part sum 15496.
  EXPECT_EQ(info->mVClusterInfo[0].mOffset, 264);
  EXPECT_EQ(info->mVClusterInfo[0].mSize, 15496u);
  EXPECT_EQ(*reinterpret_cast<const xi32*>(base + 256), 1);  // complete
  EXPECT_EQ(*reinterpret_cast<const xi32*>(base + 260), 2);  // genShmType_Hash

  const char* part = base + 264;
  const GenShmHash2Head* h = reinterpret_cast<const GenShmHash2Head*>(part);
  EXPECT_EQ(h->mTblId, 9u);
  EXPECT_EQ(h->mClustId, 3u);
  // 4 entries per bucket × 11 buckets.
  EXPECT_EQ(h->mMaxEleNum, 44u);
  EXPECT_EQ(h->mKeyLen, 128u);
  EXPECT_EQ(h->mMethodChoice, genKeyMethodChoiceDefOver16Byte);
  EXPECT_EQ(h->mBucketOffset, 184);
  EXPECT_EQ(h->mMaxBucketNum, 11u);
  EXPECT_EQ(h->mMaxEntPerBucket, 4u);
  EXPECT_EQ(h->mHoldNum, 0u);
  // 0xFFFFFFFF marks that no entry has been handed out yet.
  EXPECT_EQ(h->mLastUsedKey, 0xFFFFFFFFu);
  // The entry offset array follows 11 bucket offsets and 11 bucket slots of 8 bytes each: 184 +
  // 176 = 360.
  EXPECT_EQ(h->mEntryOffset, 184 + 16 * 11);
  // 176 is the value span, bytes 24 to 200 of the entry.
  EXPECT_EQ(h->mObjSize, 176u);
  // Each entry carries its key area behind the struct: 208 + 128.
  EXPECT_EQ(h->mEntrySize, 208u + 128u);
  EXPECT_EQ(h->mNeedRebuild, uFalse);
  EXPECT_EQ(h->mMutex.mIsValid, uTrue);
  EXPECT_EQ(h->mSem.mIsValid, uFalse);
  EXPECT_EQ(h->mShmMat.mBuffSize, 15496u);
  EXPECT_EQ(h->mShmMat.mFreeSize, 0u);  // the allocator handed out everything

  // Each bucket offset is relative to the start of the part, not of the segment.
  const xi64* buckets = reinterpret_cast<const xi64*>(part + 184);
  for (int b = 0; b < 11; ++b) {
    // Bucket slots follow the 11 offsets (88 bytes), 8 apart though a bucket is 4 bytes: bucket 0
    // at 272, bucket 10 at 352.
    EXPECT_EQ(buckets[b], 184 + 88 + 8 * b);
    // An empty chain head reads 0xFFFFFFFF.
    EXPECT_EQ(*reinterpret_cast<const xui32*>(part + buckets[b]), 0xFFFFFFFFu);
  }
  const xi64* entries = reinterpret_cast<const xi64*>(part + h->mEntryOffset);
  for (int i = 0; i < 44; ++i) {
    // Entries start after the bucket area and the 44 entry offsets, at 184+176+352 = 712, then
    // every 336 bytes; entry 1 sits at 1048.
    EXPECT_EQ(entries[i], 184 + 176 + 352 + i * 336);
    const AorShmHash_2_Entry* e = reinterpret_cast<const AorShmHash_2_Entry*>(part + entries[i]);
    EXPECT_EQ(e->mIsUsed, uFalse);
    // -1 means not linked into any chain.
    EXPECT_EQ(e->mNextID, -1);
    // The key area starts right behind the 208-byte struct.
    EXPECT_EQ(e->mKeyOffset, 208);
    EXPECT_EQ(e->mKeySize, 0u);
    // mID holds the entry's own index.
    EXPECT_EQ(e->mID, i);
    EXPECT_EQ(e->mUserIdx, 0u);
    // The accessors must agree with the raw offsets.
    EXPECT_EQ(t.mPart(0)->mGetEntry(i), e);
    EXPECT_EQ(const_cast<AorShmHash_2_Entry*>(e)->mGetKeyPtr(), reinterpret_cast<const char*>(e) + 208);
  }
  EXPECT_TRUE(t.mRec.mRecs.empty());  // formatting reports nothing

  // Two clusters: the second part follows the first.
  Table<SmallShmHash> t2(13, 2, 3, {1, 2});
  ASSERT_EQ(t2.mFormat(), uTrue) << err();
  const GenTableInfo* info2 = reinterpret_cast<const GenTableInfo*>(t2.mSeg.mAddr);
  // The second part follows at 264 plus the first part's size.
  EXPECT_EQ(info2->mVClusterInfo[1].mOffset, 264 + static_cast<xi64>(SmallShmHash_2_::mGetRequiredSize(13, 2, 3)));
  EXPECT_EQ(t2.mHead(1)->mClustId, 2u);
  // The 144-byte struct plus the 13-byte key rounded to 16.
  EXPECT_EQ(t2.mHead(1)->mEntrySize, 144u + 16u);
  // 116 = 144 − 20 (value offset) − 8 (mID and mUserIdx).
  EXPECT_EQ(t2.mHead(1)->mObjSize, 116u);
}

TEST(GenShmHashLayoutTest, WrongSizesAndClusterCounts) {
  const size_t need = AorShmHash::mGetRequiredSize(1, 128, 10, 4);
  xui32 one[] = {1};
  // Smaller: refused before anything is written.
  {
    PrivSeg seg(need + 64);
    memset(seg.mAddr, 0x5A, need + 64);
    AorShmHash front(seg.mAddr, 0);
    // initSize is 8 short of the computed end of the parts, and the call is refused before any
    // part is formatted.
    EXPECT_EQ(front.mInit(need - 8, 128, genKeyMethodChoiceDefOver16Byte, 10, 4, nullptr, nullptr, nullptr, 7, 1, one,
                          nullptr, uTrue),
              uFalse);
    char want[128];
    snprintf(want, sizeof(want), "<mInit>mInit fail. initSize(%lu) != vcOffset(%lu) \n",
             static_cast<unsigned long>(need - 8), static_cast<unsigned long>(need));
    EXPECT_EQ(err(), want);
    // The complete flag stays at 0, the parts stay untouched and no part object is made.
    EXPECT_EQ(*reinterpret_cast<xi32*>(seg.mAddr + 256), 0);  // incomplete
    for (size_t i = 264; i < need + 64; ++i) ASSERT_EQ(static_cast<unsigned char>(seg.mAddr[i]), 0x5A) << i;
    EXPECT_EQ(front.mShmVC[0], nullptr);
  }
  // Larger: every part is formatted, the table stays incomplete and an
  // attacher times out.
  {
    PrivSeg seg(need + 8);
    AorShmHash front(seg.mAddr, 0);
    size_t used = 1;
    // Eight bytes too many: every part is formatted first, and only then is the mismatch found.
    EXPECT_EQ(front.mInit(need + 8, 128, genKeyMethodChoiceDefOver16Byte, 10, 4, nullptr, &used, nullptr, 7, 1, one,
                          nullptr, uTrue),
              uFalse);
    char want[128];
    snprintf(want, sizeof(want), "<mInit>mInit fail. initSize(%lu) != vcOffset(%lu) \n",
             static_cast<unsigned long>(need + 8), static_cast<unsigned long>(need));
    EXPECT_EQ(err(), want);
    // On failure the used-size output keeps its earlier value.
    EXPECT_EQ(used, 1u);
    // The part was formatted, as its 44 entries show.
    EXPECT_EQ(front.mShmVC[0]->mHead->mMaxEleNum, 44u);
    EXPECT_EQ(front.mHead->mIsComplete, uFalse);
    AorShmHash other(seg.mAddr, 0);
    // A second front on the same bytes refuses to attach because the complete flag is off.
    EXPECT_EQ(other.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uFalse);
    EXPECT_EQ(err(), "<mChkInitCompleted> mInit is NOT Completed");
  }
  // No cluster: the table is its header.
  {
    // A segment of exactly the header suffices with no cluster.
    PrivSeg seg(264);
    AorShmHash front(seg.mAddr, 0);
    size_t used = 0;
    EXPECT_EQ(front.mInit(264, 128, genKeyMethodChoiceDefOver16Byte, 10, 4, nullptr, &used, nullptr, 7, 0, nullptr,
                          nullptr, uTrue),
              uTrue)
        << err();
    // The used size reports the header alone.
    EXPECT_EQ(used, 264u);
    EXPECT_EQ(front.mChkInitCompleted(7), uTrue);
    // With no parts the entry count is 0.
    EXPECT_EQ(front.mGetMaxEleNum(), 0u);
  }
  // Eleven clusters: ten parts are formatted, the eleventh fails.
  {
    std::vector<xui32> ids;
    for (xui32 i = 1; i <= 11; ++i) ids.push_back(i);
    // The segment is sized for 11 parts; the failure comes from the cluster table limit, not from
    // size.
    Table<SipDlgShmHash> t(8, 2, 1, ids);
    EXPECT_EQ(t.mFormat(), uFalse);
    // Index 10 is past MAX_VCLUSTER_PER_TBL (10).
    EXPECT_EQ(err(), "<GenTableInfo::mSetVClusterInfo> idx(10) is exceed(MAX_VCLUSTER_PER_TBL(10)).");
    EXPECT_EQ(t.mFront.mHead->mIsComplete, uFalse);
    // Parts 0 to 9 were formatted; index 9 holds cluster 10.
    EXPECT_EQ(t.mHead(9)->mClustId, 10u);
  }
}

// ---------------------------------------------------------------- start-up

TEST(GenShmHashStartTest, CompletionCheckAndTableId) {
  Table<PridShmHash> t(128, 10, 4, {1});
  // Before formatting, the check fails and sets its text.
  EXPECT_EQ(t.mFront.mChkInitCompleted(-1), uFalse);
  EXPECT_EQ(err(), "<mChkInitCompleted> mInit is NOT Completed");
  ASSERT_EQ(t.mFormat(7), uTrue);
  // -1 accepts any table id.
  EXPECT_EQ(t.mFront.mChkInitCompleted(-1), uTrue);
  EXPECT_EQ(t.mFront.mChkInitCompleted(7), uTrue);
  // Another id is refused, and the message names the stored id 7.
  EXPECT_EQ(t.mFront.mChkInitCompleted(8), uFalse);
  EXPECT_EQ(err(), "<mChkInitCompleted> Inputed tblId(8) is invalid.(MyID:7)");
}

// A second front at another mapping of the same segment sees the first
// front's entries and reports its own changes to its own function.
TEST(GenShmHashStartTest, SecondMappingAttachesAndShares) {
  // Clusters 4 and 6; cluster 6 is part index 1.
  Table<AorShmHash> t(128, 10, 4, {4, 6});
  ASSERT_EQ(t.mFormat(12), uTrue) << err();
  SipRegAor2Bind v = {};
  v.mBindNum = 3;
  ASSERT_NE(t.mFront.mInsert(6, "sip:alice@x", 11, &v, nullptr, nullptr), nullptr);

  // The same segment is mapped at a second address.
  char* other = t.mSeg.mMapAgain();
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, t.mSeg.mAddr);
  AorShmHash front(other, 0);
  ChgRecorder rec;
  int user = 0;
  // Attaching with table 12 registers rec and &user for all clusters.
  ASSERT_EQ(front.mChgNtfyUser(12, ChgRecorder::sFn, &rec, GEN_SHM_ALL_VCLUSTER, &user), uTrue) << err();
  SipRegAor2Bind* found = nullptr;
  xui32 rIdx = 99;
  // rIdx is 0, the first entry of part 1.
  ASSERT_EQ(front.mLookup(6, "sip:alice@x", 11, &found, nullptr, &rIdx, uTrue), uTrue) << err();
  EXPECT_EQ(found->mBindNum, 3u);
  EXPECT_EQ(rIdx, 0u);
  // The pointers differ, but both sit at the same offset from their mapping: entry 0 of part 1
  // plus the value offset 24.
  EXPECT_EQ(reinterpret_cast<char*>(found) - other, reinterpret_cast<char*>(t.mFront.mShmVC[1]->mGetEntry(0)) -
                                                        t.mSeg.mAddr + offsetof(AorShmHash_2_Entry, mObj));
  // The user argument is kept per part.
  EXPECT_EQ(front.mShmVC[1]->mUserArg, &user);

  ASSERT_EQ(front.mDelete(6, "sip:alice@x", 11, nullptr), uTrue);
  ASSERT_EQ(rec.mRecs.size(), 1u);
  // The delete is reported only to the second front's function, with entry index 0.
  EXPECT_TRUE(sameChg(rec.mRecs[0], 12, 6, genShmOp_Reset, 0));
  // The first front sees the count drop through the shared bytes.
  EXPECT_EQ(t.mFront.mGetHoldEleNum(6), 0u);
  EXPECT_EQ(t.mRec.mRecs.size(), 1u);  // only the insert

  // The one-cluster form keeps the user argument when given none; an unknown
  // cluster fails.
  EXPECT_EQ(front.mChgNtfyUser(12, nullptr, nullptr, 6u, nullptr), uTrue);
  EXPECT_EQ(front.mShmVC[1]->mUserArg, &user);
  EXPECT_EQ(front.mShmVC[1]->mShmChgNtfyFn, nullptr);
  // The four-argument form with cluster 5, which is neither 4 nor 6.
  EXPECT_EQ(front.mChgNtfyUser(5u, nullptr, nullptr, nullptr), uFalse);
  EXPECT_EQ(err(), "mChgNtfyUser> mGetVClusterIdx(5) fail.");
  // Attaching again makes fresh parts; the attached front never owns the lock.
  ASSERT_EQ(front.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue);
  // Part objects made by attaching never own the lock; those of the formatting front do.
  EXPECT_EQ(front.mShmVC[0]->mOwnsLock, uFalse);
  EXPECT_EQ(t.mPart(0)->mOwnsLock, uTrue);
}

// An attacher refuses a part whose geometry does not match its format.
TEST(GenShmHashStartTest, AttachRefusesCorruptParts) {
  struct Damage {
    const char* what;
    void (*fn)(char* table);
  } damages[] = {
      {"bucket count", [](char* tb) { reinterpret_cast<GenShmHash2Head*>(tb + 264)->mMaxBucketNum = 0; }},
      {"entry count", [](char* tb) { reinterpret_cast<GenShmHash2Head*>(tb + 264)->mMaxEleNum = 1000; }},
      {"key length", [](char* tb) { reinterpret_cast<GenShmHash2Head*>(tb + 264)->mKeyLen = 4096; }},
      {"entry offsets", [](char* tb) { reinterpret_cast<GenShmHash2Head*>(tb + 264)->mEntryOffset = 8; }},
      {"offset array",
       [](char* tb) {
         GenShmHash2Head* h = reinterpret_cast<GenShmHash2Head*>(tb + 264);
         // The offset of entry 3 is pushed to 2^30, far beyond the 15496-byte part.
         reinterpret_cast<xi64*>(tb + 264 + h->mEntryOffset)[3] = 1 << 30;
       }},
      {"key offset",
       [](char* tb) {
         GenShmHash2Head* h = reinterpret_cast<GenShmHash2Head*>(tb + 264);
         xi64 off = reinterpret_cast<xi64*>(tb + 264 + h->mEntryOffset)[2];
         // Entry 2's key offset is pushed to 2^20.
         reinterpret_cast<AorShmHash_2_Entry*>(tb + 264 + off)->mKeyOffset = 1 << 20;
       }},
      {"cluster offset", [](char* tb) { reinterpret_cast<GenTableInfo*>(tb)->mVClusterInfo[0].mOffset = 64; }},
      {"cluster size", [](char* tb) { reinterpret_cast<GenTableInfo*>(tb)->mVClusterInfo[0].mSize += 8; }},
  };
  for (const Damage& d : damages) {
    // A fresh table per damage, so no damage carries over to the next case.
    Table<AorShmHash> t(128, 10, 4, {2});
    ASSERT_EQ(t.mFormat(), uTrue);
    d.fn(t.mSeg.mAddr);
    AorShmHash front(t.mSeg.mAddr, 0);
    EXPECT_EQ(front.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uFalse) << d.what;
    // The whole attach fails, and the message names cluster 2.
    EXPECT_EQ(err(), "<mChgNtfyUser> Hash[vc=2] fail.\n") << d.what;
    // No part object is left after a refusal.
    EXPECT_EQ(front.mShmVC[0], nullptr) << d.what;
  }
}

// Records the registration callback's arguments; mResult lets a test make the callback refuse.
struct AddRec {
  int mCalls = 0;
  key_t mKey = 0;
  size_t mSize = 0;
  ptrdiff_t mOffset = 0;
  Boolean mResult = uTrue;
  static Boolean sFn(void* user, key_t key, size_t size, ptrdiff_t offset) {
    AddRec* r = static_cast<AddRec*>(user);
    ++r->mCalls;
    r->mKey = key;
    r->mSize = size;
    r->mOffset = offset;
    return r->mResult;
  }
};

TEST(GenShmHashStartTest, InitObjFormatsOrAttachesAndAlwaysHandsOutTheFront) {
  const size_t tbl = PridShmHash::mGetRequiredSize(1, 128, 10, 4);
  // The segment is 64 bytes larger than the table, which sits at offset 64.
  PrivSeg seg(tbl + 64);
  AddRec add;
  ChgRecorder rec;
  xui32 clusters[] = {2};
  GenShmSyncInfo info = {};
  info.mShmPtr = seg.mAddr;
  info.mShmKey = 0x1234;
  info.mShmSize = tbl + 64;
  info.mClustCnt = 1;
  info.mClustIds = clusters;
  info.mTblOffset = 64;
  info.mGssEntity = &add;
  info.mTblId = 11;
  info.mTblSize = tbl;
  info.mHashKeyLen = 128;
  info.mHashKeyMetChoice = genKeyMethodChoiceDefOver16Byte;
  info.mHashNumBucket = 10;
  info.mHashMaxEperB = 4;
  info.mShmChgNtfyFn = nullptr;
  info.mShmAddTblFn = AddRec::sFn;

  PridShmHash* obj = reinterpret_cast<PridShmHash*>(1);
  // A null sync info is refused with its own text.
  EXPECT_EQ(PridShmHash::sInitObj(&obj, nullptr), uFalse);
  EXPECT_EQ(err(), "<sInitObj> : Input parameter syncInto is NULL");

  // An attacher with no retries checks once, fails in the attach, does not
  // register and still hands out its front.
  info.mIsCreated = uFalse;
  // Zero retries: completion is checked once, and the unformatted table fails.
  info.mMaxRetryCnt = 0;
  EXPECT_EQ(PridShmHash::sInitObj(&obj, &info), uFalse);
  EXPECT_EQ(err(), "<mChkInitCompleted> mInit is NOT Completed");
  ASSERT_NE(obj, nullptr);
  // The front is placed at mShmPtr + mTblOffset even though the attach failed.
  EXPECT_EQ(obj->mShmStart, seg.mAddr + 64);
  // No registration when the attach fails.
  EXPECT_EQ(add.mCalls, 0);
  // The caller owns the handed-out front.
  delete obj;

  info.mIsCreated = uTrue;
  // When created, it formats and then registers.
  ASSERT_EQ(PridShmHash::sInitObj(&obj, &info), uTrue) << err();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(add.mCalls, 1);
  EXPECT_EQ(add.mKey, 0x1234);
  // The callback gets the whole segment size and the table's offset in it.
  EXPECT_EQ(add.mSize, tbl + 64);
  EXPECT_EQ(add.mOffset, 64);
  EXPECT_EQ(obj->mHead->mTblId, 11u);
  // The sync user pointer is mGssEntity.
  EXPECT_EQ(obj->mShmVC[0]->mSyncUserPtr, &add);

  // A second process attaches; a refused registration is its result, and the
  // attached front works.
  info.mIsCreated = uFalse;
  // The table is already complete, so the retries are not needed.
  info.mMaxRetryCnt = 3;
  info.mGssEntity = &rec;
  info.mShmChgNtfyFn = ChgRecorder::sFn;
  info.mShmAddTblFn = [](void*, key_t, size_t, ptrdiff_t) { return uFalse; };
  PridShmHash* obj2 = nullptr;
  // A refused registration alone makes the result uFalse.
  EXPECT_EQ(PridShmHash::sInitObj(&obj2, &info), uFalse);
  ASSERT_NE(obj2, nullptr);
  SipRegPrid2Bind v = {};
  ASSERT_NE(obj2->mInsert(2, "alice@x", 7, &v, nullptr, nullptr), nullptr) << err();
  ASSERT_EQ(rec.mRecs.size(), 1u);
  // The insert is reported to rec with table 11, cluster 2, index 0.
  EXPECT_TRUE(sameChg(rec.mRecs[0], 11, 2, genShmOp_Set, 0));
  delete obj2;

  // A formatting failure hands out the front as well.
  info.mIsCreated = uTrue;
  // 8 bytes over the required size: formatting fails.
  info.mTblSize = tbl + 8;
  info.mShmAddTblFn = AddRec::sFn;
  PridShmHash* obj3 = nullptr;
  EXPECT_EQ(PridShmHash::sInitObj(&obj3, &info), uFalse);
  EXPECT_NE(obj3, nullptr);
  // Still 1: a failed format does not register.
  EXPECT_EQ(add.mCalls, 1);
  delete obj3;
  delete obj;
}

// ---------------------------------------------------------------- clean, rebuild, sync

class GenShmHashMaintTest : public ::testing::Test {
 protected:
  // Two buckets, five entries per bucket: ten entries.
  GenShmHashMaintTest() : t(16, 2, 5, {1, 2}) {}
  // Light key, table id 5. 2 is prime, so each part has 2 buckets and 10 entries.
  void SetUp() override { ASSERT_EQ(t.mFormat(5, genKeyMethodChoiceLightKey), uTrue) << err(); }
  SipDlgId* ins(const std::string& k, SipDlgId v, xui32 vc = 1) {
    SipDlgId* p = t.mFront.mInsert(vc, k.data(), static_cast<xui32>(k.size()), &v, nullptr, nullptr);
    EXPECT_NE(p, nullptr) << err();
    return p;
  }
  bool has(const std::string& k, xui32 vc = 1) {
    return t.mFront.mLookup(vc, k.data(), static_cast<xui32>(k.size()), nullptr, nullptr, nullptr, uFalse) == uTrue;
  }
  // Chain of bucket b as entry indexes.
  std::vector<int> chain(xui32 b, xui32 part = 0) {
    std::vector<int> out;
    xui32 idx = t.mPart(part)->mGetBucket(b)->mNextID;
    // The cap of 20 stops a walk round a damaged, looping chain.
    while (idx != 0xFFFFFFFF && out.size() < 20) {
      out.push_back(static_cast<int>(idx));
      idx = static_cast<xui32>(t.mPart(part)->mGetEntry(idx)->mNextID);
    }
    return out;
  }
  // Writes an entry as replication would: used, key, value; no chain.
  void writeRaw(xui32 idx, const std::string& k, SipDlgId v, xui32 part = 0) {
    // The entry is written without linking, counting or moving the last-used mark, so only a
    // rebuild makes it reachable.
    SipDlgShmHash_2_Entry* e = t.mPart(part)->mGetEntry(idx);
    e->mIsUsed = uTrue;
    memcpy(e->mGetKeyPtr(), k.data(), k.size());
    e->mKeySize = static_cast<xui32>(k.size());
    e->mObj = v;
  }
  Table<SipDlgShmHash> t;
};

TEST_F(GenShmHashMaintTest, CleanEmptiesOnePartAndReportsItOnce) {
  // k1 and k2 take entries 0 and 1 of part 0; k3 goes to part 1.
  ins("k1", 1);
  ins("k2", 2);
  ins("k3", 3, 2);
  t.mRec.mRecs.clear();
  GenShmHash2Head* h = t.mHead(0);
  // After two entries, the last handed out is 1.
  EXPECT_EQ(h->mLastUsedKey, 1u);
  ASSERT_EQ(t.mFront.mClean(1), uTrue);
  EXPECT_EQ(h->mHoldNum, 0u);
  EXPECT_EQ(h->mLastUsedKey, 1u);  // left as it was
  for (xui32 b = 0; b < 2; ++b) EXPECT_EQ(t.mPart(0)->mGetBucket(b)->mNextID, 0xFFFFFFFFu);
  SipDlgShmHash_2_Entry* e0 = t.mPart(0)->mGetEntry(0);
  EXPECT_EQ(e0->mIsUsed, uFalse);
  EXPECT_EQ(e0->mKeySize, 0u);
  EXPECT_EQ(e0->mNextID, -1);
  // Clean resets flag, size and link, but leaves value and key bytes.
  EXPECT_EQ(e0->mObj, 1u);                    // values stay
  EXPECT_EQ(memcmp(e0->mGetKeyPtr(), "k1", 2), 0);  // and key bytes
  EXPECT_FALSE(has("k1"));
  EXPECT_TRUE(has("k3", 2));  // the other cluster is untouched
  ASSERT_EQ(t.mRec.mRecs.size(), 1u);
  // One Clean report for the whole part, with index 0xFFFFFFFF.
  EXPECT_TRUE(sameChg(t.mRec.mRecs[0], 5, 1, genShmOp_Clean, 0xFFFFFFFF));
  // An empty part still reports its clean.
  ASSERT_EQ(t.mFront.mClean(1), uTrue);
  EXPECT_EQ(t.mRec.mRecs.size(), 2u);
  // There is no cluster 9.
  EXPECT_EQ(t.mFront.mClean(9), uFalse);
  EXPECT_EQ(err(), "mClean> mGetVClusterIdx(9) fail.");
}

TEST_F(GenShmHashMaintTest, RebuildLinksEntriesHighestFirstOnlyWhenAsked) {
  // Keys of one bucket under the light key: entries 3 and 7.
  std::string a = "a", c = "c";
  // Both keys must fall in the same of the 2 buckets for the chain check to hold.
  ASSERT_EQ(genKeyFnLight(a.data(), 1, 2), genKeyFnLight(c.data(), 1, 2));
  const xui32 b = genKeyFnLight(a.data(), 1, 2);
  writeRaw(3, a, 30);
  writeRaw(7, c, 70);
  GenShmHash2Head* h = t.mHead(0);
  // Not asked: nothing is done, not even locking.
  ASSERT_EQ(h->mMutex.mLock(), uTrue);
  EXPECT_EQ(t.mFront.mRebuild(1), uTrue);
  ASSERT_EQ(h->mMutex.mUnlock(), uTrue);
  // The raw entries stay unreachable.
  EXPECT_FALSE(has("a"));

  h->mNeedRebuild = uTrue;
  ASSERT_EQ(t.mFront.mRebuild(1), uTrue);
  EXPECT_EQ(h->mNeedRebuild, uFalse);
  EXPECT_EQ(h->mHoldNum, 2u);
  // Linking goes highest index first: entry 7 heads the chain, then 3.
  EXPECT_EQ(chain(b), (std::vector<int>{7, 3}));
  EXPECT_TRUE(has("a"));
  EXPECT_TRUE(has("c"));
  EXPECT_TRUE(t.mRec.mRecs.empty());  // a rebuild reports nothing
  EXPECT_EQ(t.mFront.mRebuild(4), uFalse);
  EXPECT_EQ(err(), "mRebuild> mGetVClusterIdx(4) fail.");
}

// Replicated entries leave the mark at "none handed out": the next insert
// must search for a free entry instead of taking entry 0.
TEST_F(GenShmHashMaintTest, InsertAfterRebuildNeverTakesAUsedEntry) {
  writeRaw(0, "x0", 100);
  writeRaw(1, "x1", 101);
  writeRaw(2, "x2", 102);
  GenShmHash2Head* h = t.mHead(0);
  h->mNeedRebuild = uTrue;
  ASSERT_EQ(t.mFront.mRebuild(1), uTrue);
  // The rebuild leaves the mark at 0xFFFFFFFF, although entries 0 to 2 are used.
  ASSERT_EQ(h->mLastUsedKey, 0xFFFFFFFFu);
  xui32 rIdx = 99;
  SipDlgId v = 200;
  ASSERT_NE(t.mFront.mInsert(1, "new", 3, &v, nullptr, &rIdx), nullptr) << err();
  // The search skips used entries 0 to 2 and returns 3.
  EXPECT_EQ(rIdx, 3u);
  EXPECT_EQ(h->mLastUsedKey, 3u);
  // Three relinked entries plus the new one.
  EXPECT_EQ(h->mHoldNum, 4u);
  for (const char* k : {"x0", "x1", "x2", "new"}) {
    SipDlgId* p = nullptr;
    // The key length is 2 for the x keys and 3 for "new".
    ASSERT_EQ(t.mFront.mLookup(1, k, 2 + (k[0] == 'n'), &p, nullptr, nullptr, uTrue), uTrue) << k;
  }
  SipDlgId* p0 = nullptr;
  ASSERT_EQ(t.mFront.mLookup(1, "x0", 2, &p0, nullptr, nullptr, uTrue), uTrue);
  EXPECT_EQ(*p0, 100u);
  // The same through the part's own search.
  writeRaw(5, "x5", 105, 1);
  t.mHead(1)->mNeedRebuild = uTrue;
  ASSERT_EQ(t.mFront.mRebuild(2), uTrue);
  // Resets the mark so the search starts from the beginning.
  t.mHead(1)->mLastUsedKey = 0xFFFFFFFF;
  SipDlgShmHash_2_Entry* idle = nullptr;
  writeRaw(0, "y0", 1, 1);  // used, outside any chain
  ASSERT_EQ(t.mPart(1)->mGetIdleEntry(&idle), uTrue);
  // The idle search goes by mIsUsed, so it skips entry 0 even though entry 0 is in no chain.
  EXPECT_EQ(idle->mID, 1);
}

// A stored key length beyond the key area is damage: it is never used to
// read key bytes, and a rebuild frees such an entry instead of linking it.
TEST_F(GenShmHashMaintTest, OverlongStoredKeyLengthsAreNeverFollowed) {
  ins("good", 1);
  ins("bad", 2);
  SipDlgShmHash_2_Entry* e = t.mPart(0)->mGetEntry(1);
  // 5000 is beyond the 16-byte key area.
  e->mKeySize = 5000;
  void* key = nullptr;
  xui32 ks = 0;
  EXPECT_EQ(t.mFront.mGetKeyByIdx(1, 1, &key, &ks), uFalse);
  EXPECT_EQ(t.mFront.mGetKeyByIdx(1, 0, &key, &ks), uTrue);
  EXPECT_EQ(ks, 4u);

  // "bad" is the newest entry of its bucket: the walk meets it first.
  ASSERT_EQ(t.mFront.mRewind(1, "bad", 3), uTrue);
  char* k = nullptr;
  SipDlgId* v = nullptr;
  // The walk stops at the bad entry; the error names its index and the maximum of 16.
  EXPECT_EQ(t.mFront.mNext(1, &k, &ks, &v, nullptr, nullptr), uFalse);
  EXPECT_EQ(err(), "mNext : entID(1) keySize(5000) > max(16)");
  EXPECT_FALSE(has("bad"));  // lengths never match an overlong stored one

  t.mHead(0)->mNeedRebuild = uTrue;
  ASSERT_EQ(t.mFront.mRebuild(1), uTrue);
  // The rebuild frees the bad entry, leaving only "good".
  EXPECT_EQ(t.mHead(0)->mHoldNum, 1u);
  EXPECT_EQ(e->mIsUsed, uFalse);
  EXPECT_TRUE(has("good"));
  EXPECT_FALSE(has("bad"));
}

TEST_F(GenShmHashMaintTest, SyncByKeyAndByIndex) {
  ins("abc", 1);
  ins("abcd", 2);
  t.mRec.mRecs.clear();
  // An exact match reports Update for entry 1.
  ASSERT_EQ(t.mFront.mSync(1, "abcd", 4), uTrue);
  ASSERT_EQ(t.mRec.mRecs.size(), 1u);
  EXPECT_TRUE(sameChg(t.mRec.mRecs[0], 5, 1, genShmOp_Update, 1));
  // Right bytes, other length: nothing.
  EXPECT_EQ(t.mFront.mSync(1, "abcd", 2), uFalse);
  // Length 2 does not match the stored 4; the message shows the given bytes in hex.
  EXPECT_EQ(err(), "No Data for key(6162)");
  // Longer than the key length: nothing either.
  std::string longKey(17, 'z');
  EXPECT_EQ(t.mFront.mSync(1, longKey.data(), 17), uFalse);
  // 17 bytes exceed the 16-byte key length; the hex is printed in groups of four bytes.
  EXPECT_EQ(err().rfind("No Data for key(7a7a7a7a ", 0), 0u);
  EXPECT_EQ(t.mRec.mRecs.size(), 1u);

  // 9 is the last of 10 entries.
  EXPECT_EQ(t.mFront.mSyncByRIdx(1, 9), uTrue);  // a free entry is reported too
  // 10 equals the entry count and is out of range.
  EXPECT_EQ(t.mFront.mSyncByRIdx(1, 10), uFalse);
  EXPECT_EQ(err(), "Invalid Resource Index(10) > max(10)");
  ASSERT_EQ(t.mRec.mRecs.size(), 2u);
  EXPECT_TRUE(sameChg(t.mRec.mRecs[1], 5, 1, genShmOp_Update, 9));
  EXPECT_EQ(t.mFront.mSync(3, "abc", 3), uFalse);
  EXPECT_EQ(err(), "mSync> mGetVClusterIdx(3) fail.");
  EXPECT_EQ(t.mFront.mSyncByRIdx(3, 0), uFalse);
  EXPECT_EQ(err(), "mSyncByRIdx> mGetVClusterIdx(3) fail.");
}

TEST_F(GenShmHashMaintTest, IndexAccessors) {
  ins("abc", 41);
  SipDlgShmHash_2_* part = t.mPart(0);
  // Index 10 equals the count and is refused.
  EXPECT_EQ(part->mGetEntry(10), nullptr);
  EXPECT_EQ(err(), "invalid resource index(10) > max(10)");
  // Bucket 2 of 2 is refused.
  EXPECT_EQ(part->mGetBucket(2), nullptr);
  EXPECT_EQ(err(), "invalid bucket index(2) > max(2)");
  // The preset text shows that the two failures below set none of their own.
  setErr("earlier");
  EXPECT_EQ(t.mFront.mGetGenBasePtrByIdx(1, 1), nullptr);  // free entry
  EXPECT_EQ(t.mFront.mGetGenBasePtrByIdx(1, 10), nullptr);
  EXPECT_EQ(err(), "earlier");
  ASSERT_NE(t.mFront.mGetGenBasePtrByIdx(1, 0), nullptr);
  EXPECT_EQ(*t.mFront.mGetGenBasePtrByIdx(1, 0), 41u);
  void* key = reinterpret_cast<void*>(1);
  xui32 ks = 77;
  EXPECT_EQ(t.mFront.mGetKeyByIdx(1, 1, &key, &ks), uFalse);
  // A failed key lookup leaves both outputs as they were.
  EXPECT_EQ(key, reinterpret_cast<void*>(1));
  EXPECT_EQ(ks, 77u);
  ASSERT_EQ(t.mFront.mGetKeyByIdx(1, 0, &key, &ks), uTrue);
  EXPECT_EQ(ks, 3u);
  EXPECT_EQ(memcmp(key, "abc", 3), 0);
  EXPECT_EQ(t.mFront.mGetHoldEleNum(1), 1u);
  // An unknown cluster gives 0 and sets a text.
  EXPECT_EQ(t.mFront.mGetHoldEleNum(8), 0u);
  EXPECT_EQ(err(), "mGetHoldEleNum> mGetVClusterIdx(8) fail.");
  // One part's 10 entries, not the sum over both clusters.
  EXPECT_EQ(t.mFront.mGetMaxEleNum(), 10u);
  EXPECT_EQ(t.mFront.mGetGenBasePtrByIdx(8, 0), nullptr);
  EXPECT_EQ(err(), "mGetGenBasePtrByIdx> mGetVClusterIdx(8) fail.");
  EXPECT_EQ(t.mFront.mGetKeyByIdx(8, 0, &key, &ks), uFalse);
  EXPECT_EQ(err(), "mGetKeyByIdx> mGetVClusterIdx(8) fail.");
}

// A table locked by a semaphore set: the part opens the set, and a lock on a
// set that went away fails with its text and changes nothing.
TEST(GenShmHashLockTest, SemaphoreLockAndItsFailures) {
  KeyGuard keys;
  const key_t semKey = keys.mNew();
  // A set with one semaphore.
  const int semId = uSemCreate(semKey, 1);
  ASSERT_GE(semId, 0);
  {
    // The last argument makes the part lock through that semaphore set instead of a mutex.
    Table<SipDlgShmHash> t(8, 2, 2, {1}, semKey);
    ASSERT_EQ(t.mFormat(), uTrue) << err();
    GenShmHash2Head* h = t.mHead(0);
    EXPECT_EQ(h->mMutex.mIsValid, uFalse);
    EXPECT_EQ(h->mSem.mIsValid, uTrue);
    EXPECT_EQ(h->mSem.mId, semId);
    EXPECT_EQ(h->mSem.mKey, semKey);
    SipDlgId v = 5;
    ASSERT_NE(t.mFront.mInsert(1, "k", 1, &v, nullptr, nullptr), nullptr) << err();
    ASSERT_EQ(t.mFront.mMutexLock(1), uTrue);
    // The semaphore reads 0 while the lock is held.
    EXPECT_EQ(shmtest::semVal(semId, USEM_LOCK), 0);
    ASSERT_EQ(t.mFront.mMutexUnlock(1), uTrue);

    // The set is removed under the table.
    ASSERT_EQ(semctl(semId, 0, IPC_RMID), 0);
    // The insert fails on the lock; the text carries the set id and EINVAL's message.
    EXPECT_EQ(t.mFront.mInsert(1, "j", 1, &v, nullptr, nullptr), nullptr);
    char want[128];
    snprintf(want, sizeof(want), "mHead->mSem.mLock(%d) Fail. err(%s)", semId, strerror(EINVAL));
    EXPECT_EQ(err(), want);
    // The count is unchanged.
    EXPECT_EQ(h->mHoldNum, 1u);
    EXPECT_EQ(t.mFront.mDelete(1, "k", 1, nullptr), uFalse);
    // Clean returns uTrue because it found the part; the lock failure leaves the count, the text
    // and the reports alone.
    EXPECT_EQ(t.mFront.mClean(1), uTrue);  // found the part: uTrue, text left
    EXPECT_EQ(err(), want);
    EXPECT_EQ(h->mHoldNum, 1u);
    EXPECT_EQ(t.mRec.mRecs.size(), 1u);
    // Stops the part from closing the removed set.
    t.mPart(0)->mOwnsLock = uFalse;  // nothing left to close
  }
  // A key without a set: formatting fails after zeroing the part.
  Table<SipDlgShmHash> t2(8, 2, 2, {1}, keys.mNew());
  // The fresh key has no set behind it.
  EXPECT_EQ(t2.mFormat(), uFalse);
  EXPECT_EQ(err().rfind("mSem->mOpen(0x", 0), 0u);
}

// ---------------------------------------------------------------- prints

TEST(GenShmHashPrintTest, PartFrontAndEntry) {
  Table<AorShmHash> t(128, 10, 4, {1, 2});
  ASSERT_EQ(t.mFormat(), uTrue);
  SipRegAor2Bind v = {};
  v.mBindId[0] = 0x0102030405060708ull;
  ASSERT_NE(t.mFront.mInsert(1, "sip:a", 5, &v, nullptr, nullptr), nullptr);

  char buff[8192];
  // Level 1: the header is indented 5 spaces and the fields 10.
  xui32 n = t.mPart(0)->mPrint(buff, sizeof(buff), 1);
  ASSERT_GT(n, 0u);
  // The return value is the number of characters written, without the terminator.
  EXPECT_EQ(strlen(buff), n);
  std::string text(buff);
  char header[64];
  snprintf(header, sizeof(header), "     <name2(AorShmHash,_2_)> Size[%d]\n", static_cast<int>(sizeof(AorShmHash_2_)));
  EXPECT_EQ(text.rfind(header, 0), 0u);
  // Fields are shown in hex and decimal; MethodChoice 3 is the over-16 method, and EntryOffset 360
  // as above.
  for (const char* line : {"          mHead->mMaxEleNum = 0x2C(44)\n", "          mHead->mHoldNum = 0x1(1)\n",
                           "          mHead->mLastUsedKey = 0x0(0)\n", "          mHead->mKeyLen = 0x80(128)\n",
                           "          mHead->mMethodChoice = 0x3(3)\n", "          mHead->mMaxBucketNum = 0xB(11)\n",
                           "          mHead->mMaxEntPerBucket = 0x4(4)\n",
                           "          mHead->mEntryOffset = 0x168(360)\n",
                           "          mHead->mBucketOffset = 0xB8(184)\n", "          mIsOnKey = uFalse\n",
                           "          mPosOfBucket = 0x0(0)\n", "          mSemKey = 0x0(0)\n",
                           "          mIsValid = uTrue\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  // The front prints both parts back to back.
  xui32 all = t.mFront.mPrint(buff, sizeof(buff), 0);
  EXPECT_EQ(all, strlen(buff));
  std::string both(buff);
  EXPECT_EQ(both.find("<name2(AorShmHash,_2_)>"), 0u);
  // A second header appears after the first.
  EXPECT_NE(both.find("<name2(AorShmHash,_2_)>", 10), std::string::npos);
  // Room for the first part only: the second is checked against what the
  // first left, adds nothing, and names the line that did not fit.
  const xui32 first = t.mPart(0)->mPrint(buff, sizeof(buff), 0);
  clearErr();
  // The buffer leaves 60 bytes after the first part.
  xui32 cut = t.mFront.mPrint(buff, first + 60, 0);
  // The result counts the first part only.
  EXPECT_EQ(cut, first);
  EXPECT_EQ(err().rfind("<mPrint> Exceed buffLen(", 0), 0u);

  // Too small for the first line: 0, and the text only into an empty buffer.
  clearErr();
  char small[60];
  // 60 bytes hold the header but not the first field line.
  EXPECT_EQ(t.mPart(0)->mPrint(small, sizeof(small), 0), 0u);
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(60) at mHead->mMaxEleNum");
  setErr("earlier");
  EXPECT_EQ(t.mPart(0)->mPrint(small, sizeof(small), 0), 0u);
  // The error text is only written when no earlier text is set.
  EXPECT_EQ(err(), "earlier");
  // Not even room for the header: refused as well, nothing written past it.
  clearErr();
  // The Q fill detects any write past the 20 bytes allowed.
  memset(small, 'Q', sizeof(small));
  EXPECT_EQ(t.mPart(0)->mPrint(small, 20, 0), 0u);
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(20) at header");
  EXPECT_EQ(small[20], 'Q');
  // A null buffer is refused at the part, the front and the entry level.
  EXPECT_EQ(t.mPart(0)->mPrint(nullptr, 100, 0), 0u);
  EXPECT_EQ(err(), "<name2(AorShmHash,_2_)::mPrint> buff is NULL");
  EXPECT_EQ(t.mFront.mPrint(nullptr, 100, 0), 0u);
  EXPECT_EQ(err(), "<mPrint> buff is NULL");

  // Entry: fields, the value as a hex dump, no key.
  n = t.mPart(0)->mGetEntry(0)->mPrint(buff, sizeof(buff), 0);
  ASSERT_GT(n, 0u);
  std::string ent(buff);
  // At level 0 the fields are indented 5 spaces; the value is dumped in groups of four bytes in
  // memory order, so byte 08 of mBindId[0] comes first.
  EXPECT_EQ(ent.rfind("<name2(AorShmHash,_2_)Entry> Size[208]\n     mIsUsed = uTrue\n"
                      "     mKeyOffset = 0xD0(208)\n     mKeySize = 0x5(5)\n"
                      "     (SipRegAor2Bind)mObj Hex Dump Size =  176\n08070605 04030201 00000000",
                      0),
            0u)
      << ent;
  EXPECT_NE(ent.find("\n     mNextID = 0xFFFFFFFF(-1)\n     mID = 0x0(0)\n     mUserIdx = 0x0(0)\n"), std::string::npos);
  // Key bytes are never printed.
  EXPECT_EQ(ent.find("sip:a"), std::string::npos);
  EXPECT_EQ(t.mPart(0)->mGetEntry(0)->mPrint(nullptr, 10, 0), 0u);
  EXPECT_EQ(err(), "<name2(AorShmHash,_2_)Entry::mPrint> buff is NULL");
}

TEST(GenShmHashPrintTest, HeadLine) {
  GenShmHash2Head h;
  memset(&h, 0, sizeof(h));
  h.mTblId = 3;
  h.mClustId = 4;
  h.mMaxEleNum = 44;
  h.mKeyLen = 128;
  h.mMethodChoice = genKeyMethodChoiceDefOver16Byte;
  h.mBucketOffset = 184;
  h.mMaxBucketNum = 11;
  h.mMaxEntPerBucket = 4;
  h.mHoldNum = 2;
  h.mLastUsedKey = 0xFFFFFFFF;
  h.mEntryOffset = 360;
  h.mObjSize = 176;
  h.mEntrySize = 336;
  h.mNeedRebuild = uTrue;
  const char* want =
      "TblID[3] ClustID[4] MaxEleNum[44] KeyLen[128] MethodChoice[3] BucketOffest[184] MaxBucketNum[11] "
      "MaxEntPerBucket[4] HoldNum[2] LastUsedKey[4294967295] EntryOffset[360] ObjSize[176] EntrySize[336] "
      "NeedRebuild[uTrue]";
  GenShmHeadText buff;
  // With a buffer given, the text goes into it and its address is returned.
  EXPECT_EQ(GenShmHash2Head2Str(&h, &buff), buff.mText);
  EXPECT_STREQ(buff.mText, want);
  h.mNeedRebuild = uFalse;
  // Without a buffer, the text lands in other storage.
  char* s = GenShmHash2Head2Str(&h, nullptr);
  ASSERT_NE(s, buff.mText);
  EXPECT_NE(std::string(s).find("NeedRebuild[uFalse]"), std::string::npos);
  // A null head prints "NULL".
  EXPECT_STREQ(GenShmHash2Head2Str(nullptr, &buff), "NULL");
}

// A value of 2048 bytes or more is never dumped: a size line stands in its
// place; one byte less is still dumped.
struct Rec2048 {
  // 2048 is the first size that is not dumped; 2047 below is the last that is.
  char mBody[2048];
};
struct Rec2047 {
  char mBody[2047];
};
GEN_SHM_HASH_DECLARE(BigShmHash, Rec2048);
GEN_SHM_HASH_DECLARE(EdgeShmHash, Rec2047);

TEST(GenShmHashPrintTest, EntryOfALargeValuePrintsItsSizeOnly) {
  // 3 buckets with 1 entry each: 3 entries.
  Table<BigShmHash> big(16, 3, 1, {1});
  ASSERT_EQ(big.mFormat(), uTrue) << err();
  Rec2048 v;
  memset(&v, 'v', sizeof(v));
  ASSERT_NE(big.mFront.mInsert(1, "k", 1, &v, nullptr, nullptr), nullptr);
  char buff[4096];
  ASSERT_GT(big.mPart(0)->mGetEntry(0)->mPrint(buff, sizeof(buff), 1), 0u);
  std::string ent(buff);
  // The size line takes the dump's place, one indent deeper than the fields.
  EXPECT_NE(ent.find("          mKeySize = 0x1(1)\n           Size(2048) is too big(>= 2048)\n"
                     "          mNextID = "),
            std::string::npos)
      << ent;
  EXPECT_EQ(ent.find("Hex Dump"), std::string::npos);
  EXPECT_EQ(ent.find("76767676"), std::string::npos);
  // Room for the fields before it but not for the size line: its own text.
  clearErr();
  // The size line after this point, " Size(2048) is too big(>= 2048)\n", is 32 characters, so 30
  // bytes past its start fit every earlier field but not it.
  const size_t upTo = ent.find(" Size(2048)") + 30;
  EXPECT_EQ(big.mPart(0)->mGetEntry(0)->mPrint(buff, static_cast<xui32>(upTo), 1), 0u);
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(" + std::to_string(upTo) + ") at mObj");

  Table<EdgeShmHash> edge(16, 3, 1, {1});
  ASSERT_EQ(edge.mFormat(), uTrue) << err();
  char text[8192];
  // An unused entry is printed too, and its 2047-byte value is still dumped.
  ASSERT_GT(edge.mPart(0)->mGetEntry(0)->mPrint(text, sizeof(text), 0), 0u);
  EXPECT_NE(std::string(text).find("(Rec2047)mObj Hex Dump Size = 2047\n"), std::string::npos);
}

}  // namespace
