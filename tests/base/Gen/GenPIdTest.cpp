// Paged id table family: buckets, bucket growth, rebuilds without loss,
// lookups, removal and iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "GenPId.h"

namespace {

// Old entry capacities handed to the growth callback, one per growth. Tests compare them with
// mMaxEntryNum taken before the growth, for example 8 for two buckets of four.
std::vector<int> g_grow;
// Counts per-entry callbacks. A rebuild calls it once for each stored key it moves, so it stays 0
// when only a bucket grows.
int g_each = 0;
// Each pair lets a test check that a moved value sits inside its new entry.
std::vector<std::pair<void*, void*>> g_moved;  // (value, entry)
// Counts entry-creation callbacks. A table of 3 buckets with 2 entries each calls it 6 times at
// construction.
int g_newEntries = 0;

void growFn(void*, int old) { g_grow.push_back(old); }
void eachFn(void*, void* value, void* entry) {
  ++g_each;
  g_moved.push_back({value, entry});
}
void entryFn(void*, void*) { ++g_newEntries; }

// Every key in bucket 0.
xui32 allZero(const void*, xui32, xui32) { return 0; }
// The key read as a number, reduced.
xui32 byValue(const void* k, xui32 len, xui32 n) {
  xui32 v = 0;
  // At most 4 bytes are read, so longer keys hash by their first 4 bytes only. In a 5-bucket
  // table, keys 1, 6 and 11 all give bucket 1.
  memcpy(&v, k, len < 4 ? len : 4);
  return v % n;
}

// SetUp clears every callback record and the shared errorData text, so each test reads only the
// messages and counts its own calls produced.
class GenPIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_grow.clear();
    g_each = 0;
    g_moved.clear();
    g_newEntries = 0;
    errorData.string[0] = '\0';
  }
};

TEST_F(GenPIdTest, ConstructionSizes) {
  struct Case {
    xui32 asked, buckets;
  };
  // Asked bucket counts become the next prime at or above them (100 gives 101, 257 stays 257), and
  // 0 gives 131. A zero per-bucket count gives 4 entries, and total capacity is buckets times
  // entries per bucket.
  for (const Case& c : {Case{100, 101}, Case{1, 2}, Case{0, 131}, Case{257, 257}}) {
    GenUIntPId t(c.asked, 0, 8, "t", 0, 0);
    ASSERT_EQ(uTrue, t.mIsValid);
    EXPECT_EQ(c.buckets, t.mMaxBucketNum);
    EXPECT_EQ(4u, t.mMaxBEntryNum);
    EXPECT_EQ(c.buckets * 4, t.mMaxEntryNum);
  }
  // Negative growth steps take the constructor's own sizes: a bucket step of -1 becomes the bucket
  // count 3, and an entry step of -1 becomes the per-bucket count 2.
  GenUIntPId small(3, 2, 16, nullptr, -1, -1, entryFn, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(3u, small.mGrowBucketNum);
  EXPECT_EQ(2u, small.mGrowBEntryNum);
  EXPECT_EQ(uTrue, small.mBCanGrow);
  // Key sizes up to 16 select the short-key method and 17 selects the long-key one, so the cut-off
  // is 16 inclusive.
  EXPECT_EQ(&genKeyFnDefBelow16Byte, small.mMethodFn);
  // The entry callback runs once per entry made at construction: 3 buckets times 2 entries.
  EXPECT_EQ(6, g_newEntries);
  EXPECT_STREQ("", small.mLable);
  GenUIntPId longKeys(3, 2, 17, nullptr, 0, 0);
  EXPECT_EQ(&genKeyFnDefOver16Byte, longKeys.mMethodFn);
  // A zero key size leaves the table invalid and writes its reason to errorData.
  GenUIntPId bad(3, 2, 0, nullptr, 0, 0);
  EXPECT_EQ(uFalse, bad.mIsValid);
  EXPECT_STREQ("Invalid (0) keySize", errorData.string);
  GenUIntPIdEntry* e = small.mBEntry[0]->mEntry[0];
  // mBaseOffset must equal the byte distance from an entry to its value field, measured here on a
  // real entry.
  EXPECT_EQ(static_cast<xui32>(reinterpret_cast<char*>(&e->mBase) - reinterpret_cast<char*>(e)), small.mBaseOffset);
}

TEST_F(GenPIdTest, KeysAreCutToTheMaximum) {
  // With a maximum key size of 4, a 7-byte key is stored as its first 4 bytes. Any key that starts
  // with those bytes and is at least 4 long addresses the same entry.
  GenUIntPId t(7, 4, 4, "cut", 0, 0);
  GenUInt v(11);
  ASSERT_NE(nullptr, t.mSet("abcdXYZ", 7, &v, nullptr, nullptr));
  GenUInt* out = nullptr;
  ASSERT_EQ(uTrue, t.mFind("abcd", 4, &out));
  EXPECT_EQ(11u, out->mVal);
  ASSERT_EQ(uTrue, t.mFind("abcdQQ", 6, &out));
  // The cut key matches the stored one, so this set is a duplicate and fails.
  EXPECT_EQ(nullptr, t.mSet("abcdEFG", 7, &v, nullptr, nullptr));
  EXPECT_STREQ("same key already registered", errorData.string);
  EXPECT_EQ(uFalse, t.mFind("abc", 3, &out));  // a shorter key is another key
  // Only the first 51 characters are compared. The "(4)" is the bucket's entry count, and the free
  // count that follows is left unchecked.
  EXPECT_EQ(0, strncmp("GenPIdBEntry::mFindEntry() Fail (4), test_isUsed = ", errorData.string, 51));
  // The forms without a length use mMaxKeySize.
  ASSERT_NE(nullptr, t.mSet("wxyz", &v, nullptr, nullptr));
  ASSERT_EQ(uTrue, t.mFind("wxyz", &out));
  ASSERT_EQ(uTrue, t.mReset("wxyz"));
  // Of "abcd" and "wxyz", only the first remains after the reset.
  EXPECT_EQ(1u, t.mGetHoldEntryNum());
}

TEST_F(GenPIdTest, FullBucketGrowsByItsStep) {
  // Two buckets of four, bucket step 0, entry step 2, and every key in bucket 0: the fifth set
  // grows that bucket by 2 instead of rebuilding the table.
  GenUIntPId t(2, 4, 8, "b", 0, 2, nullptr, nullptr, allZero, growFn, eachFn);
  GenUInt v;
  for (xui32 k = 0; k < 5; ++k) {
    v.mVal = k;
    ASSERT_NE(nullptr, t.mSet(&k, 4, &v, nullptr, nullptr)) << k;
  }
  // Bucket 0 goes from 4 to 6 entries and the table from 8 to 10. The callback gets the old
  // capacity 8, and since no entry moves, eachFn never runs.
  EXPECT_EQ(6u, t.mBEntry[0]->mMaxBEntry);
  EXPECT_EQ(10u, t.mMaxEntryNum);
  EXPECT_EQ(std::vector<int>{8}, g_grow);
  // The largest bucket size and that bucket's index are tracked table-wide: 6, at bucket 0.
  EXPECT_EQ(6u, t.mRealMaxBEntryNum);
  EXPECT_EQ(0u, t.mMaxBEntryBIdx);
  EXPECT_EQ(6u, t.mGetMaxEntryPerBucket());
  EXPECT_EQ(0, g_each);

  GenUIntPIdBEntry* b = t.mBEntry[1];
  // Growth is bounded by the 16-bit bucket size. Both 4 + 70000 and 4 + 65532 = 65536 fail and
  // leave the bucket at 4, while 4 + 65531 = 65535 is the largest size accepted.
  EXPECT_EQ(uFalse, b->mGrowBEntry(8, 70000));
  EXPECT_STREQ("Exceed xui16 limit mMaxBEntry(4)  growNum(70000) for bidx(1)", errorData.string);
  EXPECT_EQ(uFalse, b->mGrowBEntry(8, 65532));
  EXPECT_EQ(4u, b->mMaxBEntry);
  EXPECT_EQ(uTrue, b->mGrowBEntry(8, 65531));  // exactly 65,535
  EXPECT_EQ(65535u, b->mMaxBEntry);
}

TEST_F(GenPIdTest, FullBucketRebuildsTheTableWhenBucketsMayNotGrow) {
  // Two buckets, bucket step 3, no entry growth, hashing by value: the even keys 0, 2, 4 and 6 all
  // land in bucket 0 and fill it.
  GenUIntPId t(2, 4, 4, "r", 3, 0, nullptr, nullptr, byValue, growFn, eachFn);
  ASSERT_EQ(2u, t.mMaxBucketNum);
  GenUInt v;
  std::vector<GenUInt*> before;
  for (xui32 k : {0u, 2u, 4u, 6u}) {
    v.mVal = k + 100;
    before.push_back(t.mSet(&k, 4, &v, nullptr, nullptr));
  }
  xui32 k = 8;  // bucket 0 again: full
  v.mVal = 108;
  // Bucket 0 cannot grow, so this set first rebuilds the table with 5 buckets of 4 (capacity 20).
  // The rebuild spreads keys 0 to 8 over buckets 0, 2, 4, 1 and 3, then stores key 8.
  ASSERT_NE(nullptr, t.mSet(&k, 4, &v, nullptr, nullptr));
  EXPECT_EQ(5u, t.mMaxBucketNum);  // next prime at or above 2 + 3
  EXPECT_EQ(20u, t.mMaxEntryNum);
  EXPECT_EQ(4, g_each);  // once per stored key
  // The growth callback runs once, with the capacity before the rebuild, 8.
  EXPECT_EQ(std::vector<int>{8}, g_grow);
  for (xui32 key : {0u, 2u, 4u, 6u, 8u}) {
    GenUInt* out = nullptr;
    ASSERT_EQ(uTrue, t.mFind(&key, 4, &out)) << key;
    EXPECT_EQ(key + 100, out->mVal);
  }
  // The notification hands out the new addresses.
  std::set<void*> newAddrs;
  for (auto& m : g_moved) {
    newAddrs.insert(m.first);
    EXPECT_EQ(m.first, &static_cast<GenUIntPIdEntry*>(m.second)->mBase);
  }
  // No address returned before the rebuild is reused, so value pointers taken from mSet do not
  // survive a rebuild.
  for (GenUInt* old : before) EXPECT_EQ(0u, newAddrs.count(old));
  EXPECT_EQ(5u, t.mGetHoldEntryNum());
}

TEST_F(GenPIdTest, NoGrowthAtAllAndCannotGrowAfterGrow) {
  // Neither kind of growth is allowed, so once bucket 0 holds 4 keys the next set fails with a
  // message that names both growth flags.
  GenUIntPId t(2, 4, 4, "n", 0, 0, nullptr, nullptr, allZero, nullptr, nullptr);
  GenUInt v(1);
  for (xui32 k = 0; k < 4; ++k) ASSERT_NE(nullptr, t.mSet(&k, 4, &v, nullptr, nullptr));
  xui32 k = 4;
  EXPECT_EQ(nullptr, t.mSet(&k, 4, &v, nullptr, nullptr));
  EXPECT_STREQ("should grow Bucket(4)/(8) BEntry(4)(4) but mBCanGrow(0) mBECanGrow(0)", errorData.string);

  // A rebuild cannot help when every key hashes to one bucket: the insert
  // fails, but no stored key is lost.
  GenUIntPId r(2, 4, 4, "r", 1, 0, nullptr, nullptr, allZero, growFn, eachFn);
  for (xui32 i = 0; i < 4; ++i) ASSERT_NE(nullptr, r.mSet(&i, 4, &v, nullptr, nullptr));
  EXPECT_EQ(nullptr, r.mSet(&k, 4, &v, nullptr, nullptr));
  EXPECT_STREQ("Cannot Grow after grow for BEntry(4)/(4) mBECanGrow(0)", errorData.string);
  // The rebuild still ran, since a bucket step of 1 gives the next prime at or above 3. The failed
  // set removed nothing.
  EXPECT_EQ(3u, r.mMaxBucketNum);
  for (xui32 i = 0; i < 4; ++i) {
    GenUInt* out;
    EXPECT_EQ(uTrue, r.mFind(&i, 4, &out)) << i;
  }
  EXPECT_EQ(4u, r.mGetHoldEntryNum());

  // One entry per bucket, entry step 1, bucket step 0. Keys 0 and 1 fill both buckets, and key 2,
  // which hashes to bucket 0, fails with the bucket message even though an entry step is set.
  GenUIntPId full(2, 1, 4, "f", 0, 1, nullptr, nullptr, byValue, nullptr, nullptr);
  xui32 a = 0, b = 1;
  full.mSet(&a, 4, &v, nullptr, nullptr);
  full.mSet(&b, 4, &v, nullptr, nullptr);
  xui32 c = 2;
  EXPECT_EQ(nullptr, full.mSet(&c, 4, &v, nullptr, nullptr));
  EXPECT_STREQ("should grow (2)(2) but mBCanGrow(0)", errorData.string);
}

TEST_F(GenPIdTest, TwoStepRebuildGrowsNewBucketsInsteadOfLosingEntries) {
  // Both steps are 1 and every key goes to bucket 0, so the six sets grow bucket 0 from 4 to 6
  // entries, one entry at a time.
  GenUIntPId t(2, 4, 4, "two", 1, 1, nullptr, nullptr, allZero, growFn, eachFn);
  GenUInt v;
  for (xui32 k = 0; k < 6; ++k) {
    v.mVal = k;
    ASSERT_NE(nullptr, t.mSet(&k, 4, &v, nullptr, nullptr));
  }
  // Drops the growth records from those sets so that only the rebuild's record is checked.
  g_grow.clear();
  // mGrowBucket installs a new, empty bucket array. The caller must keep the old array and its
  // size and pass them to mRearrangeBEntry, or the stored keys are not carried over.
  GenUIntPIdBEntry** old = t.mBEntry;
  xui32 oldNum = t.mMaxBucketNum;
  xui32 oldCap = t.mMaxEntryNum;
  ASSERT_EQ(uTrue, t.mGrowBucket());
  EXPECT_EQ(3u, t.mMaxBucketNum);
  EXPECT_EQ(0u, t.mGetHoldEntryNum());
  // All 6 keys move into the 3-bucket array. They hash to bucket 0 again, so that bucket grows to
  // hold them, and the callback gets the capacity before the rebuild, 6 + 4 = 10.
  ASSERT_EQ(uTrue, t.mRearrangeBEntry(old, oldNum));
  EXPECT_EQ(6u, t.mGetHoldEntryNum());
  EXPECT_EQ(6, g_each);
  EXPECT_EQ(std::vector<int>{static_cast<int>(oldCap)}, g_grow);
  EXPECT_GE(t.mBEntry[0]->mMaxBEntry, 6u);
  // Capacity is bucket 0's size plus the other two buckets at 4 entries each.
  EXPECT_EQ(t.mMaxEntryNum, t.mBEntry[0]->mMaxBEntry + 8u);
  for (xui32 k = 0; k < 6; ++k) {
    GenUInt* out;
    ASSERT_EQ(uTrue, t.mFind(&k, 4, &out));
    EXPECT_EQ(k, out->mVal);
  }
}

TEST_F(GenPIdTest, ResetFormsAndTexts) {
  GenUIntPId t(7, 2, 8, "x", 0, 0);
  GenUInt v(5);
  GenUIntPIdEntry* e = nullptr;
  // The fourth argument is stored as the entry's user pointer, and the fifth receives the entry.
  // The returned pointer is the entry's own copy of the value, not the caller's.
  GenUInt* val = t.mSet("k1", 2, &v, &t, &e);
  ASSERT_NE(nullptr, val);
  EXPECT_EQ(&t, e->mUserPtr);
  EXPECT_EQ(val, &e->mBase);
  ASSERT_EQ(uTrue, t.mReset(val));  // by the value's address
  EXPECT_EQ(0u, t.mGetHoldEntryNum());
  // A second reset by the same value address finds the entry already free.
  EXPECT_EQ(uFalse, t.mReset(val));
  EXPECT_STREQ("Not used entry for GenPId::mReset", errorData.string);
  EXPECT_EQ(uFalse, t.mReset(static_cast<GenUInt*>(nullptr)));
  EXPECT_STREQ("Invalid NULL for GenPId::mReset", errorData.string);
  EXPECT_EQ(uFalse, t.mReset(static_cast<GenUIntPIdEntry*>(nullptr)));
  EXPECT_STREQ("Invalid NULL for GenPId::mReset", errorData.string);

  t.mSet("k2", 2, &v, nullptr, &e);
  ASSERT_EQ(uTrue, t.mReset(e));
  t.mSet("k3", 2, &v, &t, nullptr);
  ASSERT_EQ(uTrue, t.mReset("k3", 2));
  EXPECT_EQ(uFalse, t.mReset("k3", 2));
  EXPECT_EQ(uFalse, t.mFind("k3", 2, nullptr));
  EXPECT_STREQ("Invalid NULL Input for BEntry::mFind()", errorData.string);
  EXPECT_EQ(uFalse, t.mFindEntry("k3", 2, nullptr));
  EXPECT_STREQ("Invalid NULL pointer", errorData.string);
  EXPECT_EQ(nullptr, t.mSet(nullptr, 2, &v, nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenPId::mSet()", errorData.string);
  // A null value is refused too; only the result is checked here.
  EXPECT_EQ(nullptr, t.mSet("k", 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, t.mPreSet(nullptr, 1, nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenPId::mSet()", errorData.string);
  // mPreSet claims an entry for the key without copying a value and returns its slot for the
  // caller to fill. A later find sees what was written.
  GenUInt* p = t.mPreSet("pre", 3, nullptr, nullptr);
  ASSERT_NE(nullptr, p);
  p->mVal = 77;
  GenUInt* out;
  ASSERT_EQ(uTrue, t.mFind("pre", 3, &out));
  EXPECT_EQ(77u, out->mVal);
  // Only "pre" is held at this point.
  EXPECT_EQ(0u, t.mGetHoldEntryNum() - 1);
}

TEST_F(GenPIdTest, IterationRewindKeyAndClean) {
  // Five buckets of three, hashing by value: 1, 6 and 11 fill bucket 1, 2 goes to bucket 2, and 4
  // and 9 go to bucket 4.
  GenUIntPId t(5, 3, 4, "it", 0, 0, nullptr, nullptr, byValue, nullptr, nullptr);
  GenUInt v;
  std::set<xui32> keys{1, 6, 11, 2, 4, 9};
  for (xui32 k : keys) {
    v.mVal = k;
    ASSERT_NE(nullptr, t.mSet(&k, 4, &v, nullptr, nullptr));
  }
  std::set<xui32> seen;
  GenUInt* b;
  t.mRewind();
  while (t.mNext(&b, nullptr) == uTrue) EXPECT_TRUE(seen.insert(b->mVal).second);
  EXPECT_EQ(keys, seen);
  EXPECT_EQ(uFalse, t.mNext(nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenPId::mNext()", errorData.string);

  t.mRewind();
  xui32 k = 11;
  // mRewindKey places the iteration at the key's entry, so the next mNext returns 11.
  ASSERT_EQ(uTrue, t.mRewindKey(&k, 4));
  GenUIntPIdEntry* e = nullptr;
  ASSERT_EQ(uTrue, t.mNext(&b, &e));
  EXPECT_EQ(11u, b->mVal);
  EXPECT_EQ(&e->mBase, b);
  xui32 absent = 16;
  // Key 16 hashes to bucket 1 but is not stored. A zero length fails with the same text.
  EXPECT_EQ(uFalse, t.mRewindKey(&absent, 4));
  EXPECT_STREQ("bentry->mRewindKey() Fail", errorData.string);
  EXPECT_EQ(uFalse, t.mRewindKey(&absent, 0));
  EXPECT_STREQ("bentry->mRewindKey() Fail", errorData.string);
  // A long key is compared within the 4-byte key buffer only.
  std::string longKey(100, 'x');
  xui32 eleven = 11;
  memcpy(&longKey[0], &eleven, 4);
  ASSERT_EQ(uTrue, t.mRewindKey(longKey.data(), 100));
  ASSERT_EQ(uTrue, t.mNext(&b, nullptr));
  EXPECT_EQ(11u, b->mVal);

  GenUIntPIdBEntry* be = nullptr;
  // mFindBEntry returns the bucket the key hashes to, bucket 1 for key 11.
  ASSERT_EQ(uTrue, t.mFindBEntry(&k, 4, &be));
  EXPECT_EQ(t.mBEntry[1], be);
  Boolean go;
  be->mRewind();
  std::vector<xui32> inBucket;
  // The bucket's mNext sets go to uTrue on its last held entry. The loop therefore meets 1, 6 and
  // 11 in position order and stops there.
  while (be->mNext(&b, &go, nullptr) == uTrue) {
    inBucket.push_back(b->mVal);
    if (go == uTrue) break;
  }
  EXPECT_EQ((std::vector<xui32>{1, 6, 11}), inBucket);
  EXPECT_EQ(2u, be->mCurrent);  // stays on the last position

  // mClean frees every entry in every bucket and leaves the table cursor at the bucket count, 5,
  // so a rewind is needed before iterating again.
  ASSERT_EQ(uTrue, t.mClean());
  EXPECT_EQ(0u, t.mGetHoldEntryNum());
  EXPECT_EQ(5u, t.mCurrent);
  for (xui32 i = 0; i < t.mMaxBucketNum; ++i) EXPECT_EQ(0u, t.mBEntry[i]->mHoldBEntry);
  t.mRewind();
  EXPECT_EQ(uFalse, t.mNext(&b, nullptr));
}

TEST_F(GenPIdTest, BucketOperationsLeaveTheTableCount) {
  GenUIntPId t(3, 2, 8, "bk", 0, 0);
  GenUIntPIdBEntry* b = t.mBEntry[0];
  GenUInt v(3);
  // Bucket-level sets take a growth step as their third argument. With a step of 0, a full bucket
  // of two refuses "c".
  ASSERT_NE(nullptr, b->mSet("a", 1, 0, &v, nullptr, nullptr));
  ASSERT_NE(nullptr, b->mPreSet("b", 1, 0, nullptr, nullptr));
  EXPECT_EQ(nullptr, b->mSet("c", 1, 0, &v, nullptr, nullptr));
  EXPECT_STREQ("NULL return from mGetEmptyEntry --> Fail", errorData.string);
  // With a step of 2, the bucket grows from 2 to 4 entries and takes "c".
  ASSERT_NE(nullptr, b->mSet("c", 1, 2, &v, nullptr, nullptr));  // grows by its argument
  EXPECT_EQ(4u, b->mMaxBEntry);
  EXPECT_EQ(nullptr, b->mSet("a", 1, 2, &v, nullptr, nullptr));
  EXPECT_STREQ("same key already registered", errorData.string);
  EXPECT_EQ(nullptr, b->mSet(nullptr, 1, 2, &v, nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenPIdBEntry::mSet()", errorData.string);
  EXPECT_EQ(nullptr, b->mPreSet(nullptr, 1, 2, nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenPIdBEntry::mPreSet()", errorData.string);
  // The bucket holds 3 keys while the table still counts 0, because only table-level calls update
  // the table's count.
  EXPECT_EQ(3u, b->mHoldBEntry);
  EXPECT_EQ(0u, t.mGetHoldEntryNum());
  GenUInt* out;
  ASSERT_EQ(uTrue, b->mFind("c", 1, &out));
  ASSERT_EQ(uTrue, b->mReset("c", 1));
  GenUIntPIdEntry* e;
  ASSERT_EQ(uTrue, b->mGetEmptyEntry(&e));
  EXPECT_EQ(uFalse, b->mGetEmptyEntry(nullptr));
  EXPECT_STREQ("Invalid NULL pointer", errorData.string);
  Boolean go;
  EXPECT_EQ(uFalse, b->mNext(nullptr, &go, nullptr));
  EXPECT_STREQ("Invalid Null Input for GenPIdBEntry::mNext()", errorData.string);
  EXPECT_EQ(uFalse, b->mRewindKey(nullptr, 1));
  EXPECT_STREQ("Invalid Null Input", errorData.string);
}

TEST_F(GenPIdTest, RandomModelThroughRebuildsAndBucketGrowth) {
  struct Mode {
    xi32 growB, growBE;
    GenKeyMethodFn fn;
    xui16 keySize;
  };
  // Three modes: rebuild only with 16-byte keys; both kinds of growth with 40-byte keys, which use
  // the long-key method; and steps of 1 with 4-byte keys hashed by value.
  for (const Mode& m : {Mode{2, 0, nullptr, 16}, Mode{3, 2, nullptr, 40}, Mode{1, 1, byValue, 4}}) {
    g_each = 0;
    g_grow.clear();
    GenUIntPId t(2, 2, m.keySize, "model", m.growB, m.growBE, nullptr, nullptr, m.fn, growFn, eachFn);
    std::unordered_map<std::string, xui32> model;
    // Seeding by key size makes each mode's run repeatable.
    std::mt19937 rng(m.keySize);
    int expectedEach = 0;
    for (int i = 0; i < 3000; ++i) {
      std::string key(m.keySize, '\0');
      // Fixed-length keys whose bytes take only six values repeat often, so duplicate sets, hits
      // and removals all occur.
      for (char& c : key) c = static_cast<char>(rng() % 6);
      int op = rng() % 4;
      if (op < 2) {
        GenUInt v(rng());
        xui32 bucketsBefore = t.mMaxBucketNum;
        xui32 held = t.mGetHoldEntryNum();
        int eachBefore = g_each;
        GenUInt* got = t.mSet(key.data(), m.keySize, &v, nullptr, nullptr);
        // A changed bucket count means the set rebuilt the table. eachFn must then have run once
        // for each key held before the set, and not at all otherwise.
        if (t.mMaxBucketNum != bucketsBefore) expectedEach += static_cast<int>(held);
        ASSERT_EQ(g_each - eachBefore, t.mMaxBucketNum != bucketsBefore ? static_cast<int>(held) : 0);
        if (model.count(key)) {
          ASSERT_EQ(nullptr, got);
        } else if (got == nullptr) {
          // Without bucket growth a bucket may still be full after the
          // rebuild: that insert fails, nothing stored is lost.
          ASSERT_EQ(0, m.growBE);
          ASSERT_EQ(0, strncmp("Cannot Grow after grow", errorData.string, 22)) << errorData.string;
        } else {
          model[key] = v.mVal;
        }
      } else if (op == 2) {
        ASSERT_EQ(model.erase(key) ? uTrue : uFalse, t.mReset(key.data(), m.keySize));
      } else {
        GenUInt* out = nullptr;
        Boolean ok = t.mFind(key.data(), m.keySize, &out);
        ASSERT_EQ(model.count(key) ? uTrue : uFalse, ok);
        if (ok == uTrue) {
          ASSERT_EQ(model[key], out->mVal);
        }
      }
      // After every step the table's count matches the model, so no rebuild or growth loses or
      // duplicates a key.
      ASSERT_EQ(model.size(), t.mGetHoldEntryNum());
    }
    EXPECT_EQ(expectedEach, g_each);
    // The run must have grown at least once and must end with more than the initial 2 buckets.
    EXPECT_FALSE(g_grow.empty());
    EXPECT_GT(t.mMaxBucketNum, 2u);
    for (auto& kv : model) {
      GenUInt* out = nullptr;
      ASSERT_EQ(uTrue, t.mFind(kv.first.data(), m.keySize, &out));
      ASSERT_EQ(kv.second, out->mVal);
    }
  }
}

}  // namespace

namespace {

// One crowded bucket under random sets and removals (by key, entry and
// value address, and the entry's own reset), with bucket growth on: every
// key lands on the first free position as a walk of the bucket would choose
// it, is found at that position, and iteration meets the keys in position
// order. Short keys over few letters make equal hash bits and long probe
// runs in the bucket's index, so removals must keep every run intact.
TEST_F(GenPIdTest, CrowdedBucketKeepsPositionsThroughRemovals) {
  // One bucket of 64 with entry step 32 and no bucket growth. Keys of 1 to 3 letters drawn from
  // nine give 819 possible keys, more than the starting capacity.
  GenUIntPId t(1, 64, 8, "crowd", 0, 32, nullptr, nullptr, allZero, nullptr, nullptr);
  ASSERT_EQ(uTrue, t.mIsValid);
  GenUIntPIdBEntry* b = t.mBEntry[0];
  // Mirrors the bucket: index i is position i, and the empty string marks a freed position.
  std::vector<std::string> slots;  // key at each position, "" when free
  std::mt19937 rng(7);
  for (int i = 0; i < 6000; ++i) {
    std::string key(1 + rng() % 3, 'a');
    for (char& c : key) c = static_cast<char>('a' + rng() % 9);
    auto at = std::find(slots.begin(), slots.end(), key);
    int op = static_cast<int>(rng() % 8);
    if (op < 4) {
      GenUInt v(static_cast<xui32>(i));
      GenUIntPIdEntry* e = nullptr;
      GenUInt* got = t.mSet(key.data(), static_cast<xui16>(key.size()), &v, nullptr, &e);
      if (at != slots.end()) {
        ASSERT_EQ(nullptr, got);
        ASSERT_STREQ("same key already registered", errorData.string);
        continue;
      }
      ASSERT_NE(nullptr, got);
      // The expected position is the first freed slot, or one past the last used slot, where the
      // bucket grows.
      auto freeAt = std::find(slots.begin(), slots.end(), std::string());
      size_t pos = static_cast<size_t>(freeAt - slots.begin());
      if (freeAt == slots.end()) slots.push_back(key); else *freeAt = key;
      ASSERT_EQ(b->mEntry[pos], e) << "key " << key << " not on the first free position " << pos;
    } else if (op < 7) {
      if (at == slots.end()) {
        ASSERT_EQ(uFalse, t.mReset(key.data(), static_cast<xui16>(key.size())));
        continue;
      }
      // The entry at the key's mirrored position serves the entry form and the value-address form
      // of reset.
      GenUIntPIdEntry* e = b->mEntry[at - slots.begin()];
      if (op == 4)
        ASSERT_EQ(uTrue, t.mReset(key.data(), static_cast<xui16>(key.size())));
      else if (op == 5)
        ASSERT_EQ(uTrue, t.mReset(e));
      else
        ASSERT_EQ(uTrue, t.mReset(&e->mBase));
      *at = "";
    } else {
      GenUIntPIdEntry* e = nullptr;
      Boolean ok = t.mFindEntry(key.data(), static_cast<xui16>(key.size()), &e);
      ASSERT_EQ(at != slots.end() ? uTrue : uFalse, ok) << key;
      if (ok == uTrue) {
        ASSERT_EQ(b->mEntry[at - slots.begin()], e);
      }
    }
    // With a single bucket, the bucket's held count must match the table's count.
    ASSERT_EQ(b->mHoldBEntry, t.mGetHoldEntryNum());
  }
  // Every stored key is found where it sits, and iteration walks positions.
  t.mRewind();
  GenUInt* v = nullptr;
  GenUIntPIdEntry* e = nullptr;
  // walked is built from each entry's key bytes and length, so the walk order can be compared with
  // the mirrored positions.
  std::vector<std::string> walked, stored;
  while (t.mNext(&v, &e) == uTrue) walked.emplace_back(e->mKey, e->mKeySize);
  for (const std::string& k : slots)
    if (!k.empty()) stored.push_back(k);
  EXPECT_EQ(stored, walked);
  // A miss reports the free entries a walk of the bucket meets.
  ASSERT_EQ(uFalse, t.mFind("zzzz", 4, &v));
  char want[128];
  // The expected text holds the bucket's entry count and its number of free entries.
  snprintf(want, sizeof(want), "GenPIdBEntry::mFindEntry() Fail (%d), test_isUsed = %d", b->mMaxBEntry,
           b->mMaxBEntry - b->mHoldBEntry);
  EXPECT_STREQ(want, errorData.string);
}

}  // namespace
