// Layouts of the record list and the flat hash with the records of the IPC
// and HA segments: region sizes, area offsets, entry field offsets, the key
// method, the light hash's sign-extended buckets, refused areas and dumps.
#include <gtest/gtest.h>

#include <vector>

#include "GenShmFlatTestRec.h"

using namespace flatfix;
using shmtest::PrivSeg;

namespace {

// ---------------------------------------------------------------------------
// Record lists.

struct ArrayCase {
  // Each case pins one array type: its slot count, the size of one slot and the golden region that
  // the count must need, for example host 168 + 8 x 253 + 253 x 160 = 42672.
  const char* name;
  xui32 slots;
  xui64 slotSize;
  xui64 region;
  // Static sizing of the array type for a slot count, set by arrayCase from A::mGetRequiredSize.
  xui64 (*required)(xui32);
  Boolean (*format)(char*, xui64, xui32, xui64*);
};

// Adapts the member mInit of each array type to one plain function pointer, so unrelated array
// types fit one vector; the third argument to mInit is always 0 here.
template <class A>
Boolean formatArray(char* at, xui64 size, xui32 n, xui64* used) {
  return reinterpret_cast<A*>(at)->mInit(size, n, 0, used);
}

template <class A>
ArrayCase arrayCase(const char* name, xui32 n, xui64 slotSize, xui64 region) {
  // Sizing and formatting are taken from the same type A, so a case cannot mix them.
  return {name, n, slotSize, region, &A::mGetRequiredSize, &formatArray<A>};
}

TEST(GenShmFlatLayout, RecordListsHaveTheGoldenRegions) {
  const std::vector<ArrayCase> cases = {
      arrayCase<HostShmArray>("host", 253, 160, 42672),
      arrayCase<RelayShmArray>("relay", 15, 18232, 273768),
      arrayCase<VClustShmArray>("vcluster", 512, 168, 90280),
      arrayCase<VServerShmArray>("vserver", 1024, 344, 360616),
      arrayCase<VipShmArray>("vip", 1024, 192, 204968),
  };
  // Element sizes must equal the slotSize of each case, since the expected regions and slot
  // offsets are computed from them.
  EXPECT_EQ(sizeof(HostShmArrayEle), 160u);
  EXPECT_EQ(sizeof(RelayShmArrayEle), 18232u);
  EXPECT_EQ(sizeof(VClustShmArrayEle), 168u);
  EXPECT_EQ(sizeof(VServerShmArrayEle), 344u);
  EXPECT_EQ(sizeof(VipShmArrayEle), 192u);
  EXPECT_EQ(offsetof(HostShmArrayEle, mObj), 4u);
  EXPECT_EQ(offsetof(HostShmArrayEle, mUserIdx), 156u);
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The static size is checked before any memory is formatted, so a wrong size stops the case
    // early.
    ASSERT_EQ(c.required(c.slots), c.region);
    PrivSeg seg(c.region);
    ASSERT_NE(seg.mAddr, nullptr);
    xui64 used = 0;
    // The area is exactly the required size, and used must report all of it.
    ASSERT_EQ(c.format(seg.mAddr, c.region, c.slots, &used), uTrue) << err();
    EXPECT_EQ(used, c.region);
    // Head fields through their fixed offsets: table at 168, slot 0 after it.
    const char* h = seg.mAddr;
    // Fixed head offsets: 120 holds the slot count and 128 holds 1; 144 is the table offset and
    // 152 is the first slot offset.
    EXPECT_EQ(*reinterpret_cast<const xui32*>(h + 120), c.slots);
    EXPECT_EQ(*reinterpret_cast<const xui32*>(h + 128), 1u);
    EXPECT_EQ(*reinterpret_cast<const xi64*>(h + 144), 168);
    // Slots start after the 8-byte table entries, for example host 168 + 2024 = 2192.
    EXPECT_EQ(*reinterpret_cast<const xi64*>(h + 152), static_cast<xi64>(168 + 8ull * c.slots));
    const xi64* table = reinterpret_cast<const xi64*>(h + 168);
    // The last table entry names the last slot, for example host 2192 + 252 x 160 = 42512, which
    // is exactly one slot short of the region end.
    EXPECT_EQ(table[c.slots - 1], static_cast<xi64>(168 + 8ull * c.slots + (c.slots - 1) * c.slotSize));
    // One byte less is refused.
    clearErr();
    // With one byte short the format fails, and the message gives the required size first and the
    // given size second.
    EXPECT_EQ(c.format(seg.mAddr, c.region - 1, c.slots, &used), uFalse);
    EXPECT_EQ(err(), "too small assigned shm (" + std::to_string(c.region) + ")/(" + std::to_string(c.region - 1) +
                         ")");
  }
}

// ---------------------------------------------------------------------------
// Flat hashes.

TEST(GenShmFlatLayout, EntryRecordsPutTheLinksRightAfterTheRecord) {
  // Each entry is the record followed by three 4-byte links; for the local entry mObj starts at 20
  // and its 136-byte record ends at 156, where mCdr begins.
  EXPECT_EQ(sizeof(LBlkShmHashEntry), 168u);
  EXPECT_EQ(offsetof(LBlkShmHashEntry, mCdr), 156u);
  EXPECT_EQ(offsetof(LBlkShmHashEntry, mIdx), 160u);
  EXPECT_EQ(offsetof(LBlkShmHashEntry, mUserIdx), 164u);
  EXPECT_EQ(sizeof(GBlkShmHashEntry), 104u);
  EXPECT_EQ(offsetof(GBlkShmHashEntry, mCdr), 92u);
  EXPECT_EQ(offsetof(GBlkShmHashEntry, mIdx), 96u);
  EXPECT_EQ(offsetof(GBlkShmHashEntry, mUserIdx), 100u);
  EXPECT_EQ(offsetof(LBlkShmHashEntry, mObj), 20u);
  // The head size 216 is also where the entry list starts, as mKeyList shows in checkHash.
  EXPECT_EQ(sizeof(LBlkShmHash), 216u);
}

struct HashCase {
  const char* name;
  xui32 keyLen, wanted, perBucket;
  xui32 buckets, entries;
  // Area offsets: keys start after 8-byte list entries, buckets after 8-byte key rooms, entries
  // after the bucket heads.
  xi64 keyStr, keyBEntry, keyEntry;
  xui64 region;
};

template <class H>
void checkHash(const HashCase& c, GenKeyMethodChoice method, GenKeyMethodChoice stored) {
  SCOPED_TRACE(c.name);
  ASSERT_EQ(H::sGetRequiredSize(c.keyLen, c.wanted, c.perBucket), c.region);
  PrivSeg seg(c.region);
  ASSERT_NE(seg.mAddr, nullptr);
  H* h = reinterpret_cast<H*>(seg.mAddr);
  // The member form writes the sizing fields into the head it is called on.
  EXPECT_EQ(h->mGetRequiredSize(c.keyLen, c.wanted, c.perBucket), c.region);
  EXPECT_EQ(h->mNumBuckets, c.buckets);
  EXPECT_EQ(h->mMaxEleNum, c.entries);
  // Key rooms are rounded to 8 bytes, so a 2-byte key still takes 8 in the key area.
  EXPECT_EQ(h->mKeyAllignLen, 8u);
  // -1 means no entry has been allocated yet.
  EXPECT_EQ(h->mLastUsedKey, -1);
  xui64 used = 0;
  ASSERT_EQ(h->mInit(c.region, &used, c.keyLen, method, c.wanted, c.perBucket), uTrue) << err();
  EXPECT_EQ(used, c.region);
  EXPECT_EQ(h->mUsedSize, c.region);
  // Trace for 268 entries: keys at 216 + 8 x 268 = 2360, buckets at 4504, entries at 4776 after 67
  // four-byte heads rounded up to 272, and the region ends at 4776 + 268 x 168 = 49800.
  EXPECT_EQ(h->mKeyList, 216);
  EXPECT_EQ(h->mKeyStr, c.keyStr);
  EXPECT_EQ(h->mKeyBEntry, c.keyBEntry);
  EXPECT_EQ(h->mFirst, c.keyBEntry);
  EXPECT_EQ(h->mKeyEntry, c.keyEntry);
  EXPECT_EQ(h->mMethodChoice, stored);
  // mInit binds a lock but no semaphore.
  EXPECT_EQ(h->mMutex.mIsValid, uTrue);
  EXPECT_EQ(h->mSem.mIsValid, uFalse);
  EXPECT_EQ(h->mIterEntry, -1);
  // The whole region counts as taken, with nothing left free.
  EXPECT_EQ(h->mShmMat.mBuffSize, c.region);
  EXPECT_EQ(h->mShmMat.mFreeSize, 0u);
  EXPECT_EQ(static_cast<xui64>(h->mShmMat.mCurOffset), c.region);
  // First, middle and last entries stand in for all: each is free, knows its own index and ends no
  // chain.
  for (xui32 i : {0u, c.entries / 2, c.entries - 1}) {
    EXPECT_EQ(listAt(h, i)->mIsUsed, uFalse);
    EXPECT_EQ(listAt(h, i)->mIdx, static_cast<xi32>(i));
    EXPECT_EQ(entryAt(h, i)->mIdx, static_cast<xi32>(i));
    EXPECT_EQ(entryAt(h, i)->mCdr, -1);
  }
  // -1 in a bucket head marks an empty bucket.
  for (xui32 b : {0u, c.buckets - 1}) EXPECT_EQ(bucketHead(h, b), -1);
  // The mutex made by mInit is destroyed before the case ends.
  h->mMutex.mDestroy();
}

TEST(GenShmFlatLayout, HashesHaveTheGoldenRegions) {
  // 2-byte keys, 65 buckets wanted: 67 x 4 entries of 168 bytes.
  checkHash<LBlkShmHash>({"local blocks", 2, 65, 4, 67, 268, 216 + 8 * 268, 216 + 16 * 268, 4776, 49800},
                         genKeyMethodChoiceUnDetermined, genKeyMethodChoiceLightKey);
  // 4-byte keys, 16193 buckets: the light hash is kept as given.
  checkHash<GBlkShmHash>({"global blocks", 4, 16193, 4, 16193, 64772, 216 + 8 * 64772, 216 + 16 * 64772, 1101344,
                          7837632},
                         genKeyMethodChoiceLightKey, genKeyMethodChoiceLightKey);
}

TEST(GenShmFlatLayout, UndeterminedMethodFollowsKeyLengthAndBuckets) {
  EXPECT_EQ(genShmChooseKeyMethod(genKeyMethodChoiceUnDetermined, 4, 16193), genKeyMethodChoiceDefBelow16Byte);
  EXPECT_EQ(genShmChooseKeyMethod(genKeyMethodChoiceUnDetermined, 4, 257), genKeyMethodChoiceDefBelow16Byte);
  EXPECT_EQ(genShmChooseKeyMethod(genKeyMethodChoiceUnDetermined, 4, 251), genKeyMethodChoiceLightKey);
  EXPECT_EQ(genShmChooseKeyMethod(genKeyMethodChoiceUnDetermined, 15, 3), genKeyMethodChoiceDefBelow16Byte);
  EXPECT_EQ(genShmChooseKeyMethod(genKeyMethodChoiceUnDetermined, 16, 3), genKeyMethodChoiceDefOver16Byte);
  EXPECT_EQ(genShmChooseKeyMethod(genKeyMethodChoiceDefOver16Byte, 2, 3), genKeyMethodChoiceDefOver16Byte);
}

// 0xFD is above 0x7F, so its sign-extended value differs from its unsigned one; bucket 32 pins the
// signed reading, and the three keys land in three different buckets.
TEST(GenShmFlatLayout, LightHashSignExtendsKeyBytes) {
  const xui64 size = LBlkShmHash::sGetRequiredSize(2, 65, 4);
  PrivSeg seg(size);
  LBlkShmHash* h = reinterpret_cast<LBlkShmHash*>(seg.mAddr);
  ASSERT_EQ(h->mInit(size, nullptr, 2, genKeyMethodChoiceLightKey, 65, 4), uTrue) << err();
  struct {
    unsigned char key[2];
    xui32 bucket;
  } cases[] = {{{5, 0}, 10}, {{0x01, 0xFD}, 32}, {{0, 0}, 0}};
  LBlkRec r = rec<LBlkRec>(1);
  for (auto& c : cases) {
    xui32 idx = 0;
    // Each key is alone in its bucket, so the bucket head must be the entry just taken.
    ASSERT_NE(h->mInsert(c.key, 2, &r, nullptr, &idx, nullptr), nullptr) << err();
    EXPECT_EQ(bucketHead(h, c.bucket), static_cast<xi32>(idx)) << int(c.key[0]) << "," << int(c.key[1]);
  }
  h->mMutex.mDestroy();
}

TEST(GenShmFlatLayout, TooSmallAreaIsZeroedButForTheSizingFields) {
  const xui64 size = LBlkShmHash::sGetRequiredSize(2, 65, 4);
  PrivSeg seg(size);
  // The 0x5A fill makes any byte that mInit zeroes visible.
  memset(seg.mAddr, 0x5A, size);
  LBlkShmHash* h = reinterpret_cast<LBlkShmHash*>(seg.mAddr);
  // One byte short of 49800 is refused, but the area is still cleared.
  EXPECT_EQ(h->mInit(size - 1, nullptr, 2, genKeyMethodChoiceLightKey, 65, 4), uFalse);
  EXPECT_EQ(err(), "<GenShmHash::mInit> initSize(49799) < mUsedSize(49800)");
  // Only the sizing fields survive the clearing; offsets and the lock read as zero.
  EXPECT_EQ(h->mNumBuckets, 67u);
  EXPECT_EQ(h->mUsedSize, 49800u);
  EXPECT_EQ(h->mKeyList, 0);
  EXPECT_EQ(h->mMutex.mIsValid, uFalse);
  // The last byte inside the given size is zeroed, and the byte past it keeps the fill.
  EXPECT_EQ(static_cast<unsigned char>(seg.mAddr[size - 2]), 0u);
  EXPECT_EQ(static_cast<unsigned char>(seg.mAddr[size - 1]), 0x5Au);  // beyond the given size
  // A head-sized area is not even written past its end.
  memset(seg.mAddr, 0x5A, 256);
  // 100 bytes is less than the 216-byte head, yet nothing past byte 99 is touched.
  EXPECT_EQ(h->mInit(100, nullptr, 2, genKeyMethodChoiceLightKey, 65, 4), uFalse);
  EXPECT_EQ(static_cast<unsigned char>(seg.mAddr[99]), 0u);
  EXPECT_EQ(static_cast<unsigned char>(seg.mAddr[100]), 0x5Au);
  // More entries than 32-bit indexes can name.
  EXPECT_EQ(LBlkShmHash::sGetRequiredSize(2, 0x40000000, 4), SIZE_MAX);
  EXPECT_EQ(h->mInit(size, nullptr, 2, genKeyMethodChoiceLightKey, 0x40000000, 4), uFalse);
  EXPECT_EQ(err(), "Too large table. keyLen(2) numBucket(1073741824) maxEperB(4)");
}

// ---------------------------------------------------------------------------
// Dumps.

TEST(GenShmFlatLayout, DumpsNameTheInstanceAndEveryMember) {
  // 2 buckets x 2 gives 4 entries, so the keys start at 216 + 8 x 4 = 248.
  const xui64 size = LBlkShmHash::sGetRequiredSize(2, 2, 2);
  PrivSeg seg(size);
  LBlkShmHash* h = reinterpret_cast<LBlkShmHash*>(seg.mAddr);
  ASSERT_EQ(h->mInit(size, nullptr, 2, genKeyMethodChoiceLightKey, 2, 2), uTrue) << err();
  char buf[4096];
  // Each level of indent adds five spaces: at level 1 the head line has five and the members ten.
  ASSERT_GT(h->mPrint(buf, sizeof(buf), 1), 0u);
  const std::string text = buf;
  // mUsedSize and mFirst are matched only up to their prefix; -1 prints as its 32-bit pattern.
  for (const char* line :
       {"     <LBlkShmHash> Size[216]\n", "          mMaxEleNum = 0x4(4)\n", "          mHoldNum = 0x0(0)\n",
        "          mLastUsedKey = 0xFFFFFFFF(-1)\n", "          mUsedSize = 0x", "          mKeyList = 0xD8(216)\n",
        "          mKeyStr = 0xF8(248)\n", "          mKeyLen = 0x2(2)\n", "          mMethodChoice = 0x1(1)\n",
        "          mNumBuckets = 0x2(2)\n", "          mMaxEntPerBucket = 0x2(2)\n", "          mFirst = 0x",
        "          mIterEntry = 0xFFFFFFFF(-1)\n", "          mIsOnKey = uFalse\n", "          mPosOfBucket = 0x0(0)\n",
        "          mPosOfEntry = 0x0(0)\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Members are printed in declaration order, from mMaxEleNum to mPosOfEntry.
  EXPECT_LT(text.find("mMaxEleNum"), text.find("mPosOfEntry"));

  unsigned char key[2] = {1, 2};
  LBlkRec r = rec<LBlkRec>(0x11);
  // The first insert into an empty table takes entry 0, which is why entryAt(h, 0) is dumped.
  ASSERT_NE(h->mInsert(key, 2, &r, nullptr, nullptr, nullptr), nullptr);
  LBlkShmHashEntry* e = entryAt(h, 0);
  ASSERT_GT(e->mPrint(buf, sizeof(buf), 0), 0u);
  const std::string et = buf;
  EXPECT_EQ(et.rfind("<LBlkShmHashEntry> Size[168]\n", 0), 0u);
  // The record is dumped as 136 hex bytes, beginning with the bytes 11 00 00 00.
  for (const char* line : {"     mIsUsed = uTrue\n", "     mKey = ", "     mKeySize = 0x2(2)\n",
                           "     (LBlkRec)mObj Hex Dump Size =  136\n11000000 ", "     mCdr = 0xFFFFFFFF(-1)\n",
                           "     mIdx = 0x0(0)\n", "     mUserIdx = 0x0(0)\n"})
    EXPECT_NE(et.find(line), std::string::npos) << line;
  ASSERT_GT(listAt(h, 0)->mPrint(buf, sizeof(buf), 0), 0u);
  // A list entry is 8 bytes: mIdx, then mIsUsed.
  EXPECT_STREQ(buf, "<LBlkShmHashEntryList> Size[8]\n     mIdx = 0x0(0)\n     mIsUsed = uTrue\n");

  // A null buffer and a buffer that ends inside a member.
  EXPECT_EQ(h->mPrint(nullptr, 100, 0), 0u);
  EXPECT_EQ(err(), "<LBlkShmHash::mPrint> buff is NULL");
  EXPECT_EQ(e->mPrint(nullptr, 100, 0), 0u);
  EXPECT_EQ(err(), "<LBlkShmHashEntry::mPrint> buff is NULL");
  clearErr();
  // 80 bytes run out while the mHoldNum line is being written, so the print returns 0 and names
  // that member.
  EXPECT_EQ(h->mPrint(buf, 80, 0), 0u);
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(80) at mHoldNum");
  // The first reason stays.
  EXPECT_EQ(h->mPrint(buf, 30, 0), 0u);
  // err() keeps the first message until clearErr, so the 30-byte failure leaves it unchanged.
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(80) at mHoldNum");
  h->mMutex.mDestroy();
}

}  // namespace
