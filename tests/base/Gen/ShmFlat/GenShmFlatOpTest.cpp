// Flat hash operations on a small table in a private segment: stores and
// lookups, chains sharing a bucket, next-fit allocation over a full table,
// refused keys, damaged and unformatted heads, iteration and cleaning.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "GenShmFlatTestRec.h"

using namespace flatfix;
using shmtest::PrivSeg;

namespace {

constexpr xui32 kKeyLen = 2;
constexpr xui32 kBuckets = 3;  // a prime already
constexpr xui32 kPerBucket = 2;
// 3 buckets x 2 = 6 entries, shared by all buckets.
constexpr xui32 kEntries = kBuckets * kPerBucket;

struct Key {
  unsigned char b[2];
};

// The same light key function as the table uses, so each test can predict its buckets.
xui32 bucketOf(Key k) { return genKeyFnLight(k.b, 2, kBuckets); }

// Keys 0x0100 + n in order, picking those whose bucket is `bucket`.
std::vector<Key> keysIn(xui32 bucket, size_t n) {
  std::vector<Key> out;
  // Keys are scanned upward from 0x100 and stored high byte first.
  for (xui32 v = 0x100; out.size() < n; ++v) {
    Key k = {{static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}};
    if (bucketOf(k) == bucket) out.push_back(k);
  }
  return out;
}

Key key(xui32 v) { return {{static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}}; }

class GenShmFlatOp : public ::testing::Test {
 protected:
  void SetUp() override {
    mSize = LBlkShmHash::sGetRequiredSize(kKeyLen, kBuckets, kPerBucket);
    // A fresh private segment of exactly the required size for each test.
    mSeg.reset(new PrivSeg(mSize));
    ASSERT_NE(mSeg->mAddr, nullptr);
    h = reinterpret_cast<LBlkShmHash*>(mSeg->mAddr);
    ASSERT_EQ(h->mInit(mSize, nullptr, kKeyLen, genKeyMethodChoiceLightKey, kBuckets, kPerBucket), uTrue) << err();
    ASSERT_EQ(h->mMaxEleNum, kEntries);
  }
  void TearDown() override {
    // One test destroys the lock on its own, so it is only destroyed here when still valid.
    if (h->mMutex.mIsValid == uTrue) h->mMutex.mDestroy();
  }
  LBlkRec* put(Key k, xui32 id, xui32* idx = nullptr) {
    LBlkRec r = rec<LBlkRec>(id);
    // Returns the stored copy inside the table, or null; idx receives the entry index.
    return h->mInsert(k.b, 2, &r, nullptr, idx, nullptr);
  }
  bool has(Key k, xui32* id = nullptr, xui32* idx = nullptr) {
    LBlkRec* r = nullptr;
    // uFalse keeps a miss from writing error text, so has() leaves err() as it was.
    if (h->mLookup(k.b, 2, &r, nullptr, idx, uFalse) != uTrue) return false;
    if (id != nullptr) *id = r->mId;
    return true;
  }
  // The head bytes alone, for checking that a call did not write them.
  std::string headBytes() const { return std::string(mSeg->mAddr, LBlkShmHash::sHeadSize); }

  xui64 mSize = 0;
  std::unique_ptr<PrivSeg> mSeg;
  LBlkShmHash* h = nullptr;
};

TEST_F(GenShmFlatOp, StoreFindUpdateAndDelete) {
  // 99 is a sentinel, so the write of the index can be seen.
  xui32 idx = 99;
  LBlkRec* stored = put(key(0x0102), 7, &idx);
  ASSERT_NE(stored, nullptr) << err();
  EXPECT_EQ(idx, 0u);
  EXPECT_EQ(h->mHoldNum, 1u);
  // mLastUsedKey follows the entry allocated last.
  EXPECT_EQ(h->mLastUsedKey, 0);
  entryAt(h, 0)->mUserIdx = 42;  // owned by the callers

  LBlkRec* found = nullptr;
  xui32 user = 0, rIdx = 9;
  // With uTrue a miss writes "No Data"; found, user and rIdx come from the entry.
  ASSERT_EQ(h->mLookup(key(0x0102).b, 2, &found, &user, &rIdx, uTrue), uTrue);
  EXPECT_EQ(found, stored);
  EXPECT_EQ(found->mId, 7u);
  EXPECT_EQ(user, 42u);
  EXPECT_EQ(rIdx, 0u);
  // The key room holds the key, then zeros.
  const char* room = mSeg->mAddr + h->mKeyStr;
  EXPECT_EQ(std::string(room, 8), std::string("\x01\x02\0\0\0\0\0\0", 8));

  LBlkRec upd = rec<LBlkRec>(8);
  // The update overwrites the stored record in place, so the pointer returned earlier sees the new
  // id.
  EXPECT_EQ(h->mUpdate(key(0x0102).b, 2, &upd, &user, &rIdx), uTrue);
  EXPECT_EQ(stored->mId, 8u);
  EXPECT_EQ(h->mUpdate(key(0x0103).b, 2, &upd, nullptr, nullptr), uFalse);
  EXPECT_EQ(err(), "No Data for key(0103)");

  // A duplicate is refused and the count does not change.
  EXPECT_EQ(put(key(0x0102), 9), nullptr);
  EXPECT_EQ(err(), "Already data exist key len(2)(Hex Len (2)\n0102)");
  EXPECT_EQ(h->mHoldNum, 1u);

  EXPECT_EQ(h->mLookup(key(0x0103).b, 2, &found, nullptr, nullptr, uTrue), uFalse);
  EXPECT_EQ(err(), "No Data for key(0103)");
  clearErr();
  // With uFalse a miss leaves no text, as the cleared err() shows.
  EXPECT_EQ(h->mLookup(key(0x0103).b, 2, &found, nullptr, nullptr, uFalse), uFalse);
  EXPECT_EQ(err(), "");

  // Absent keys are not deleted and leave no text.
  EXPECT_EQ(h->mDelete(key(0x0103).b, 2), uFalse);
  EXPECT_EQ(err(), "");
  // The delete clears both used flags and the key bytes, and once the table is empty mLastUsedKey
  // goes back to -1.
  EXPECT_EQ(h->mDelete(key(0x0102).b, 2), uTrue);
  EXPECT_FALSE(has(key(0x0102)));
  EXPECT_EQ(h->mHoldNum, 0u);
  EXPECT_EQ(h->mLastUsedKey, -1);
  EXPECT_EQ(listAt(h, 0)->mIsUsed, uFalse);
  EXPECT_EQ(entryAt(h, 0)->mIsUsed, uFalse);
  EXPECT_EQ(std::string(room, 2), std::string("\0\0", 2));
  EXPECT_EQ(stored->mId, 8u);  // the record bytes stay
}

TEST_F(GenShmFlatOp, ChainsKeepEveryOtherEntryAfterAMidChainDelete) {
  // Four keys share bucket 1 although kPerBucket is 2; the value only sizes the table and puts no
  // cap on a chain.
  const std::vector<Key> ks = keysIn(1, 4);
  xui32 idx[4];
  for (int i = 0; i < 4; ++i) ASSERT_NE(put(ks[i], 100 + i, &idx[i]), nullptr) << err();
  // Newest first: 3, 2, 1, 0.
  EXPECT_EQ(bucketHead(h, 1), static_cast<xi32>(idx[3]));
  // Inserts push onto the chain head, so each entry links to the one inserted before it.
  EXPECT_EQ(entryAt(h, idx[3])->mCdr, static_cast<xi32>(idx[2]));
  EXPECT_EQ(entryAt(h, idx[0])->mCdr, -1);

  // Second in the chain, with mDelete: its own link stays.
  ASSERT_EQ(h->mDelete(ks[2].b, 2), uTrue);
  // The predecessor skips the deleted entry, and the deleted entry keeps its old link.
  EXPECT_EQ(entryAt(h, idx[3])->mCdr, static_cast<xi32>(idx[1]));
  EXPECT_EQ(entryAt(h, idx[2])->mCdr, static_cast<xi32>(idx[1]));
  // Head of the chain, with mDelete_new: its link is cleared.
  ASSERT_EQ(h->mDelete_new(ks[3].b, 2), uTrue);
  EXPECT_EQ(bucketHead(h, 1), static_cast<xi32>(idx[1]));
  EXPECT_EQ(entryAt(h, idx[3])->mCdr, -1);
  // The two keys left keep their own records.
  for (int i : {0, 1}) {
    xui32 id = 0;
    EXPECT_TRUE(has(ks[i], &id));
    EXPECT_EQ(id, 100u + i);
  }
  EXPECT_FALSE(has(ks[2]));
  EXPECT_FALSE(has(ks[3]));
  EXPECT_EQ(h->mHoldNum, 2u);
}

TEST_F(GenShmFlatOp, FullTableAllocatesNextFitAndWrapsToTheLastAllocated) {
  std::vector<Key> ks;
  // An empty table hands out entries 0 to 5 in order.
  for (xui32 i = 0; i < kEntries; ++i) {
    ks.push_back(key(0x200 + i));
    xui32 idx = 99;
    ASSERT_NE(put(ks[i], i, &idx), nullptr) << err();
    EXPECT_EQ(idx, i);
  }
  // With all 6 entries held, an insert is refused and the message reports held and total.
  EXPECT_EQ(put(key(0x300), 0), nullptr);
  EXPECT_EQ(err(), "No emptry room (6)/(6)");

  // Entries 1 and 4 freed while entry 5 was allocated last: the search
  // wraps to 1, then goes on from 2 to 4 (next fit, not lowest first).
  ASSERT_EQ(h->mDelete(ks[4].b, 2), uTrue);
  ASSERT_EQ(h->mDelete(ks[1].b, 2), uTrue);
  xui32 idx = 99;
  // Trace: last allocated is 5, so the search from 6 wraps to 0, which is used, and takes 1.
  ASSERT_NE(put(key(0x301), 1, &idx), nullptr);
  EXPECT_EQ(idx, 1u);
  // The next search starts at 2; 2 and 3 are used, so it takes 4.
  ASSERT_NE(put(key(0x302), 1, &idx), nullptr);
  EXPECT_EQ(idx, 4u);
  EXPECT_EQ(h->mLastUsedKey, 4);

  // The only free entry is the one allocated last: still found.
  ASSERT_EQ(h->mDelete(key(0x302).b, 2), uTrue);
  // The search from 5 wraps through 0 to 3, all used, and reaches 4 itself.
  ASSERT_NE(put(key(0x303), 1, &idx), nullptr) << err();
  EXPECT_EQ(idx, 4u);

  // Emptied: the next entry is 0 again.
  for (Key k : {ks[0], ks[2], ks[3], ks[5], key(0x301), key(0x303)}) ASSERT_EQ(h->mDelete(k.b, 2), uTrue);
  EXPECT_EQ(h->mHoldNum, 0u);
  EXPECT_EQ(h->mLastUsedKey, -1);
  ASSERT_NE(put(key(0x304), 1, &idx), nullptr);
  EXPECT_EQ(idx, 0u);
}

TEST_F(GenShmFlatOp, KeysLongerThanTheRoomAreRefused) {
  ASSERT_NE(put(key(0x0101), 1), nullptr);
  ASSERT_NE(put(key(0x0202), 2), nullptr);
  // A snapshot of the whole region proves that the refused calls write nothing.
  const std::string before(mSeg->mAddr, mSize);
  // The first two bytes equal the stored key 0x0101, so a compare cut to 2 bytes would match it.
  const unsigned char longKey[9] = {1, 1, 9, 9, 9, 9, 9, 9, 9};
  LBlkRec r = rec<LBlkRec>(3);
  EXPECT_EQ(h->mInsert(longKey, 9, &r, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), "too long key len(9)/(2)");
  EXPECT_EQ(h->mUpdate(longKey, 9, &r, nullptr, nullptr), uFalse);
  EXPECT_EQ(h->mDelete(longKey, 9), uFalse);
  EXPECT_EQ(h->mLookup(longKey, 9, nullptr, nullptr, nullptr, uFalse), uFalse);
  EXPECT_EQ(std::string(mSeg->mAddr, mSize), before);
  // A null key and a null record are both refused; the message left names the null record.
  EXPECT_EQ(h->mInsert(nullptr, 2, &r, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(h->mInsert(key(0x0303).b, 2, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), "Invalid NULL base ptr");
}

TEST_F(GenShmFlatOp, UnformattedHeadEndsEverySearch) {
  // A zeroed area that mInit never formatted.
  PrivSeg zero(mSize);
  LBlkShmHash* z = reinterpret_cast<LBlkShmHash*>(zero.mAddr);
  LBlkRec r = rec<LBlkRec>(1);
  LBlkRec* found = &r;
  EXPECT_EQ(z->mLookup(key(1).b, 2, &found, nullptr, nullptr, uTrue), uFalse);
  EXPECT_EQ(err(), "<LBlkShmHash> not formatted (mNumBuckets 0)");
  // On failure the out pointer is left as it was.
  EXPECT_EQ(found, &r);
  EXPECT_EQ(z->mInsert(key(1).b, 2, &r, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(z->mDelete(key(1).b, 2), uFalse);
  EXPECT_EQ(z->mUpdate(key(1).b, 2, &r, nullptr, nullptr), uFalse);
  EXPECT_EQ(z->mGetGenBasePtrByIdx(0), nullptr);
  z->mRewind(nullptr, 0);
  void* k = nullptr;
  xui32 ks = 0;
  LBlkRec* b = &r;
  EXPECT_EQ(z->mNext(&k, &ks, &b, nullptr), uFalse);
  // mNext clears the record out pointer when it fails.
  EXPECT_EQ(b, nullptr);
  z->mClean();
  // No call, mClean included, writes anything into the unformatted area.
  EXPECT_EQ(std::string(zero.mAddr, mSize), std::string(mSize, '\0'));
}

TEST_F(GenShmFlatOp, DamagedChainsAndHeadsEndTheSearch) {
  // Three keys of bucket 2; the third is never stored and serves as an absent key.
  const std::vector<Key> ks = keysIn(2, 3);
  xui32 a = 0, b = 0;
  ASSERT_NE(put(ks[0], 1, &a), nullptr);
  ASSERT_NE(put(ks[1], 2, &b), nullptr);
  // b -> a -> b -> ...: a search for an absent key of that bucket ends.
  entryAt(h, a)->mCdr = static_cast<xi32>(b);
  EXPECT_EQ(h->mLookup(ks[2].b, 2, nullptr, nullptr, nullptr, uFalse), uFalse);
  EXPECT_NE(err().find("damaged chain: bucket(2)"), std::string::npos) << err();
  // An insert into the looped bucket is refused as well.
  EXPECT_EQ(put(ks[2], 3), nullptr);
  // An iteration over the loop ends after at most E entries.
  h->mRewind(nullptr, 0);
  int steps = 0;
  void* k;
  xui32 n;
  LBlkRec* r;
  while (h->mNext(&k, &n, &r, nullptr) == uTrue) ++steps;
  // Iteration is bounded by the table size even over a loop.
  EXPECT_LE(steps, static_cast<int>(kEntries));
  // An index outside the table.
  entryAt(h, a)->mCdr = 1000;
  EXPECT_EQ(h->mLookup(ks[2].b, 2, nullptr, nullptr, nullptr, uFalse), uFalse);
  EXPECT_NE(err().find("entry(1000)"), std::string::npos) << err();
  // -1 ends the chain again, and lookups work.
  entryAt(h, a)->mCdr = -1;
  EXPECT_TRUE(has(ks[0]));
  // Area offsets that disagree with the sizing fields.
  h->mKeyEntry += 8;
  EXPECT_FALSE(has(ks[0]));
  EXPECT_EQ(err().rfind("<LBlkShmHash> damaged head", 0), 0u) << err();
  h->mKeyEntry -= 8;
  h->mMaxEleNum = 1000000;
  EXPECT_FALSE(has(ks[0]));
  // The check runs on each call: restoring the field makes the key findable again.
  h->mMaxEleNum = kEntries;
  EXPECT_TRUE(has(ks[0]));
}

TEST_F(GenShmFlatOp, ReadersNeverWriteTheHead) {
  ASSERT_NE(put(key(0x0101), 1), nullptr);
  const std::string before = headBytes();
  EXPECT_TRUE(has(key(0x0101)));
  EXPECT_FALSE(has(key(0x0102)));
  EXPECT_NE(h->mGetGenBasePtrByIdx(0), nullptr);
  // Entry 1 is unused and kEntries is out of range, so both give null.
  EXPECT_EQ(h->mGetGenBasePtrByIdx(1), nullptr);
  EXPECT_EQ(h->mGetGenBasePtrByIdx(kEntries), nullptr);
  void* k = nullptr;
  xui32 n = 0;
  ASSERT_EQ(h->mGetKeyByIdx(0, &k, &n), uTrue);
  // The key length is reported, not the 8-byte room.
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(memcmp(k, key(0x0101).b, 2), 0);
  EXPECT_EQ(h->mGetKeyByIdx(1, &k, &n), uFalse);
  EXPECT_EQ(headBytes(), before);
}

TEST_F(GenShmFlatOp, IterationVisitsEveryLinkedEntryOrOneBucket) {
  h->mRewind(nullptr, 0);
  LBlkRec* r = nullptr;
  void* k = nullptr;
  xui32 n = 0;
  // An empty table ends iteration at once.
  EXPECT_EQ(h->mNext(&k, &n, &r, nullptr), uFalse);

  std::set<xui32> want;
  for (xui32 v = 0x400; v < 0x405; ++v) {
    // Each record id is its key value, so each visited record can be checked against its key.
    ASSERT_NE(put(key(v), v), nullptr);
    want.insert(v);
  }
  std::set<xui32> seen;
  h->mRewind(nullptr, 0);
  while (h->mNext(&k, &n, &r, nullptr) == uTrue) {
    EXPECT_EQ(n, 2u);
    const unsigned char* kb = static_cast<const unsigned char*>(k);
    EXPECT_EQ(r->mId, static_cast<xui32>(kb[0] << 8 | kb[1]));
    // insert().second fails on a repeat, so each entry is visited at most once.
    EXPECT_TRUE(seen.insert(r->mId).second);
  }
  EXPECT_EQ(seen, want);

  // By key: the whole bucket of that key, whatever the keys.
  const xui32 b = bucketOf(key(0x400));
  size_t inBucket = 0;
  for (xui32 v : want) inBucket += bucketOf(key(v)) == b;
  // Rewinding with a key walks that key's bucket chain, whichever keys it holds.
  h->mRewind(key(0x400).b, 2);
  size_t got = 0;
  while (h->mNext(&k, &n, &r, nullptr) == uTrue) {
    EXPECT_EQ(bucketOf(key(r->mId)), b);
    ++got;
  }
  EXPECT_EQ(got, inBucket);

  // By position: every entry, with its key room recorded in mKey.
  h->mRewind(nullptr, 0);
  LBlkShmHashEntry* e = nullptr;
  xui32 pos = 0;
  // The entry overload walks every position, used or not, and sets e to null at the end.
  while (h->mNext(&e) == uTrue) {
    EXPECT_EQ(e, entryAt(h, pos));
    // Key room of position pos: the key area offset plus 8 x pos.
    EXPECT_EQ(e->mKey, reinterpret_cast<uintptr_t>(mSeg->mAddr + h->mKeyStr + 8 * pos));
    ++pos;
  }
  EXPECT_EQ(pos, kEntries);
  EXPECT_EQ(e, nullptr);
}

TEST_F(GenShmFlatOp, IdleEntriesAndCleaning) {
  LBlkShmHashEntry* e = nullptr;
  // Taking an idle entry marks only its list slot and moves mLastUsedKey; the count and the
  // entry's own flag stay.
  ASSERT_EQ(h->mGetIdleEntry(&e), uTrue);
  EXPECT_EQ(e, entryAt(h, 0));
  EXPECT_EQ(listAt(h, 0)->mIsUsed, uTrue);
  EXPECT_EQ(h->mLastUsedKey, 0);
  EXPECT_EQ(h->mHoldNum, 0u);
  EXPECT_EQ(e->mIsUsed, uFalse);
  e->mCdr = 3;
  // The free clears the list flag and resets the chain link to -1.
  EXPECT_EQ(h->mFreeEntry_new(e), uTrue);
  EXPECT_EQ(listAt(h, 0)->mIsUsed, uFalse);
  EXPECT_EQ(e->mCdr, -1);
  LBlkShmHashEntry stray;
  // An entry outside the table, or a pointer 4 bytes into an entry, is refused.
  EXPECT_EQ(h->mFreeEntry(&stray), uFalse);
  EXPECT_EQ(h->mFreeEntry(reinterpret_cast<LBlkShmHashEntry*>(reinterpret_cast<char*>(e) + 4)), uFalse);

  for (xui32 v = 0x500; v < 0x504; ++v) ASSERT_NE(put(key(v), v), nullptr);
  // Cleaning resets the counters, the iterator and the bucket heads, so no stored key can be
  // found.
  h->mClean();
  EXPECT_EQ(h->mHoldNum, 0u);
  EXPECT_EQ(h->mLastUsedKey, -1);
  EXPECT_EQ(h->mIterEntry, -1);
  for (xui32 b = 0; b < kBuckets; ++b) EXPECT_EQ(bucketHead(h, b), -1);
  for (xui32 v = 0x500; v < 0x504; ++v) EXPECT_FALSE(has(key(v)));
  EXPECT_EQ(entryAt(h, 1)->mIsUsed, uTrue);  // entries are left as they were
  xui32 idx = 9;
  // After cleaning, allocation begins at entry 0 again.
  ASSERT_NE(put(key(0x500), 1, &idx), nullptr);
  EXPECT_EQ(idx, 0u);
}

TEST_F(GenShmFlatOp, HeadWithoutALockRefusesWritersUntilOneIsBound) {
  h->mMutex.mDestroy();
  // mInitBase formats the table but binds no lock, so writers fail on the lock.
  ASSERT_EQ(h->mInitBase(mSize, nullptr, kKeyLen, genKeyMethodChoiceLightKey, kBuckets, kPerBucket), uTrue);
  EXPECT_EQ(h->mMutex.mIsValid, uFalse);
  EXPECT_EQ(put(key(1), 1), nullptr);
  EXPECT_EQ(err(), "mSem.mLock(0) Fail. err(no lock bound)");
  // Constructing a head in place over the formatted area binds a lock, and the insert then
  // succeeds.
  new (mSeg->mAddr) LBlkShmHash();
  EXPECT_EQ(h->mMutex.mIsValid, uTrue);
  EXPECT_EQ(h->mNumBuckets, kBuckets);  // binding keeps the format
  EXPECT_NE(put(key(1), 1), nullptr) << err();
}

}  // namespace
