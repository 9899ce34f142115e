// Growable id table family: rotation, growth, indexed sets and iteration.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <unistd.h>
#include <vector>

#include "GenUId.h"

namespace {

// Each call of the growth callback appends the bucket count the table had before it grew, so tests
// can check both how often growth was reported and from what size (for example {4} for a 4-entry
// table that grows to 8).
std::vector<int> g_notified;
void growNotify(void*, int old) { g_notified.push_back(old); }

int g_entries = 0;
// Runs once for each entry the table creates, at construction and at every growth, with the entry
// and the owning table; it counts the calls and copies the table's mUserPtr into the new entry.
void entryNew(void* entry, void* table) {
  ++g_entries;
  static_cast<GenUIntUIdEntry*>(entry)->mUserPtr = static_cast<GenUIntUId*>(table)->mUserPtr;
}

class GenUIdTest : public ::testing::Test {
 protected:
  // errorData is one global text that every table writes its failures into, so it is cleared here
  // together with both counters so that each test sees only its own messages and callbacks.
  void SetUp() override {
    g_notified.clear();
    g_entries = 0;
    errorData.string[0] = '\0';
  }
};

TEST_F(GenUIdTest, ConstructionDefaults) {
  // A size of 0 gives 128 entries and a negative step grows by that same size; ids run from the
  // minimum 1 to 1 + 128 - 1 = 128, while positions run 0..127, and an entry's mEntryId is its
  // position.
  GenUIntUId a(1, 0, "Table", -1);
  ASSERT_EQ(uTrue, a.mIsValid);
  EXPECT_EQ(128u, a.mMaxBucketNum);
  EXPECT_EQ(128u, a.mGrowNum);  // negative step: the size
  EXPECT_EQ(1, a.mMinBucketIndex);
  EXPECT_EQ(128, a.mMaxBucketIndex);
  EXPECT_EQ(127u, a.mLastBucket);
  EXPECT_STREQ("Table", a.mLable);
  EXPECT_EQ(0u, a.mEntry[5]->mBase.mVal);
  EXPECT_EQ(5u, a.mEntry[5]->mEntryId);

  int owner;
  // A null label is stored as an empty text, and entryNew runs once per created entry (4 here),
  // giving every entry the table's user pointer.
  GenUIntUId b(-3, 4, nullptr, 0, entryNew, &owner, growNotify);
  EXPECT_STREQ("", b.mLable);
  EXPECT_EQ(4, g_entries);
  EXPECT_EQ(&owner, b.mEntry[3]->mUserPtr);
  std::string longName(400, 'x');
  // The label is cut to 255 characters however long the given text is.
  GenUIntUId c(0, 2, longName.c_str(), 0);
  EXPECT_EQ(255u, strlen(c.mLable));

  // The last id would be INT32_MAX - 1 + 8 - 1, which passes INT32_MAX, so construction leaves the
  // table marked invalid.
  GenUIntUId d(INT32_MAX - 1, 8, nullptr, 0);  // ids would pass INT32_MAX
  EXPECT_EQ(uFalse, d.mIsValid);
}

TEST_F(GenUIdTest, RotationSkipsFreedIdsUntilItWraps) {
  // With step 0 the table never grows; a rotating mSet hands out the id after the one it gave
  // last, not the lowest free id.
  GenUIntUId a(1, 8, nullptr, 0);
  GenUInt v(10);
  xi32 id;
  for (xi32 want : {1, 2, 3}) {
    ASSERT_NE(nullptr, a.mSet(&id, &v, nullptr));
    EXPECT_EQ(want, id);
  }
  ASSERT_EQ(uTrue, a.mReset(2));
  ASSERT_NE(nullptr, a.mSet(&id, &v, nullptr));
  EXPECT_EQ(4, id);
  // After 8 the search wraps to the minimum and reaches 2, the only id freed so far.
  for (xi32 want : {5, 6, 7, 8, 2}) {  // wraps and finds 2 again
    ASSERT_NE(nullptr, a.mSet(&id, &v, nullptr));
    EXPECT_EQ(want, id);
  }
  EXPECT_EQ(8u, a.mGetHoldEntryNum());
  // All 8 ids are held and step 0 forbids growth, so the take fails and the text reports held
  // count over size.
  EXPECT_EQ(nullptr, a.mSet(&id, &v, nullptr));
  EXPECT_STREQ("Max Hold Num Over (8)/(8)", errorData.string);
}

TEST_F(GenUIdTest, FullTableGrowsByStepAndNotifies) {
  int owner;
  // Size 4 with step 4: the fifth rotating take grows the table by 4, calls growNotify with the
  // old size 4 and calls entryNew only for the 4 new entries.
  GenUIntUId a(1, 4, nullptr, 4, entryNew, &owner, growNotify);
  GenUInt v(1);
  xi32 id;
  for (int i = 0; i < 4; ++i) a.mSet(&id, &v, nullptr);
  GenUInt* keep = &a.mEntry[0]->mBase;
  void* up = nullptr;
  // up receives the user pointer of the entry just taken, which entryNew set to &owner.
  GenUInt* got = a.mSet(&id, &v, &up);
  ASSERT_NE(nullptr, got);
  EXPECT_EQ(5, id);
  EXPECT_EQ(8u, a.mMaxBucketNum);
  EXPECT_EQ(8, a.mMaxBucketIndex);
  EXPECT_EQ(std::vector<int>{4}, g_notified);
  EXPECT_EQ(8, g_entries);
  EXPECT_EQ(&owner, up);
  // Growth leaves existing entries where they are, so pointers into them stay valid.
  EXPECT_EQ(keep, &a.mEntry[0]->mBase);

  // mGrowBucket grows silently; mGetNextEntryId grows and notifies.
  ASSERT_EQ(uTrue, a.mGrowBucket());
  // Growing by another step of 4 (8 to 12) through mGrowBucket does not call the callback.
  EXPECT_EQ(12u, a.mMaxBucketNum);
  EXPECT_EQ(1u, g_notified.size());
  // With 2 of 2 ids taken, mGetNextEntryId must grow the table (2 + 3 = 5) to report id 3, and it
  // calls the callback.
  GenUIntUId b(1, 2, nullptr, 3, nullptr, nullptr, growNotify);
  b.mSet(&id, &v, nullptr);
  b.mSet(&id, &v, nullptr);
  ASSERT_EQ(uTrue, b.mGetNextEntryId(&id));
  EXPECT_EQ(3, id);
  EXPECT_EQ(5u, b.mMaxBucketNum);
  EXPECT_EQ(2u, g_notified.size());
}

TEST_F(GenUIdTest, NextEntryIdThenIndexedSetTakesThatId) {
  // Ids start at 10, so id 11 sits at position 11 - 10 = 1.
  GenUIntUId a(10, 5, nullptr, 0);
  GenUInt v(7);
  xi32 id;
  a.mSet(&id, &v, nullptr);
  xi32 next;
  // mGetNextEntryId only reports the next id; it leaves that id free, as mIsUsed shows.
  ASSERT_EQ(uTrue, a.mGetNextEntryId(&next));
  EXPECT_EQ(11, next);
  EXPECT_EQ(uFalse, a.mIsUsed(next));
  GenUIntUIdEntry* e = nullptr;
  ASSERT_EQ(uTrue, a.mISet(next, &v, &e, nullptr, uFalse));
  EXPECT_EQ(a.mEntry[1], e);
  // The next rotating take gives 12, so it does not hand out 11, which mISet has just taken.
  a.mSet(&id, &v, nullptr);
  EXPECT_EQ(12, id);
}

TEST_F(GenUIdTest, IndexedSetGrowsExactlyToTheId) {
  // mISet past the last id grows the table to end exactly at that id (20 entries for ids 1..20)
  // instead of growing by the step, and the step itself is left as it was.
  GenUIntUId a(1, 8, nullptr, 2, nullptr, nullptr, growNotify);
  GenUInt v(3);
  ASSERT_EQ(uTrue, a.mISet(20, &v, nullptr, nullptr, uFalse));
  EXPECT_EQ(20u, a.mMaxBucketNum);
  EXPECT_EQ(20, a.mMaxBucketIndex);
  EXPECT_EQ(2u, a.mGrowNum);
  EXPECT_EQ(std::vector<int>{8}, g_notified);
  GenUInt* out;
  ASSERT_EQ(uTrue, a.mFind(20, &out, nullptr));
  EXPECT_EQ(3u, out->mVal);

  GenUIntUId b(1, 8, nullptr, 0);
  // Step 0 forbids growth, so an id past the end is refused.
  EXPECT_EQ(uFalse, b.mISet(20, &v, nullptr, nullptr, uFalse));
  EXPECT_STREQ("Out of Range uid(20), max(8) min(1)", errorData.string);
  // mISet, the explicit-id mSet and mModify report a position, id minus the minimum: 0 - 1 = -1, 9
  // - 1 = 8 and 7 - 1 = 6.
  EXPECT_EQ(uFalse, b.mISet(0, &v, nullptr, nullptr, uFalse));
  EXPECT_STREQ("Out of Range uid(-1)", errorData.string);
  // The explicit-id mSet never grows.
  EXPECT_EQ(nullptr, b.mSet(9, &v, nullptr));
  // Below the minimum, the explicit-id mSet writes its own text naming the id and the minimum.
  EXPECT_STREQ("Out of Range uid(8)", errorData.string);
  EXPECT_EQ(nullptr, b.mSet(0, &v, nullptr));
  EXPECT_STREQ("too small uid(0)/min(1)", errorData.string);
  ASSERT_NE(nullptr, b.mSet(3, &v, nullptr));
  EXPECT_EQ(nullptr, b.mSet(3, &v, nullptr));
  EXPECT_STREQ("mEntry[3] is Already used", errorData.string);
}

TEST_F(GenUIdTest, ForcedIndexedSetKeepsTheHoldCount) {
  // A used id is refused unless force is uTrue; forcing replaces the value without counting the id
  // a second time, so mHoldBucket stays 1.
  GenUIntUId a(1, 4, nullptr, 0);
  GenUInt v1(1), v2(2);
  ASSERT_EQ(uTrue, a.mISet(2, &v1, nullptr, nullptr, uFalse));
  EXPECT_EQ(uFalse, a.mISet(2, &v2, nullptr, nullptr, uFalse));
  EXPECT_STREQ("Already Used uid(2)", errorData.string);
  ASSERT_EQ(uTrue, a.mISet(2, &v2, nullptr, nullptr, uTrue));
  EXPECT_EQ(1u, a.mHoldBucket);
  GenUInt* p = nullptr;
  // mPreISet takes the id and returns a pointer into the entry so the caller writes the value in
  // place; it counts as a new hold.
  ASSERT_EQ(uTrue, a.mPreISet(3, &p, nullptr, nullptr, uFalse));
  p->mVal = 33;
  GenUInt* out;
  a.mFind(3, &out, nullptr);
  EXPECT_EQ(33u, out->mVal);
  EXPECT_EQ(2u, a.mHoldBucket);
  EXPECT_EQ(uFalse, a.mISet(1, nullptr, nullptr, nullptr, uFalse));
  EXPECT_STREQ("Invalid NULL Input for GenUId::mISet()", errorData.string);
  EXPECT_EQ(uFalse, a.mPreISet(1, nullptr, nullptr, nullptr, uFalse));
  EXPECT_STREQ("Invalid NULL Input for GenUId::mPreISet()", errorData.string);
}

TEST_F(GenUIdTest, LookupModifyResetTexts) {
  // mFind and mIsUsed take an id and report it with the range; mFindEntry takes a position 0..3,
  // so 4 is out of range and 3 gives mEntry[3].
  GenUIntUId a(1, 4, nullptr, 0);
  GenUInt v(5), w(6);
  xi32 id;
  void* up = reinterpret_cast<void*>(1);
  a.mEntry[0]->mUserPtr = &a;
  // up first holds a dummy value; mSet overwrites it with the user pointer of the entry it took.
  a.mSet(&id, &v, &up);
  EXPECT_EQ(&a, up);
  GenUInt* out = nullptr;
  EXPECT_EQ(uFalse, a.mFind(9, &out, nullptr));
  EXPECT_STREQ("Out of Range uid(9)/(1,4)", errorData.string);
  EXPECT_EQ(uFalse, a.mFind(2, &out, nullptr));
  EXPECT_STREQ("entry(2) is Not Used", errorData.string);
  EXPECT_EQ(uFalse, a.mFind(1, nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenUId::mFind()", errorData.string);
  EXPECT_EQ(uFalse, a.mModify(2, &w, nullptr));
  EXPECT_STREQ("Not Used", errorData.string);
  EXPECT_EQ(uFalse, a.mModify(7, &w, nullptr));
  EXPECT_STREQ("Out of Range uid(6)", errorData.string);
  EXPECT_EQ(uFalse, a.mModify(1, nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenUId::mModify()", errorData.string);
  ASSERT_EQ(uTrue, a.mModify(1, &w, nullptr));
  a.mFind(1, &out, nullptr);
  EXPECT_EQ(6u, out->mVal);
  // mReset checks the range first, then the used flag, each with its own text.
  EXPECT_EQ(uFalse, a.mReset(0));
  EXPECT_STREQ("Out of Range uid(0)", errorData.string);
  EXPECT_EQ(uFalse, a.mReset(3));
  EXPECT_STREQ("Not Used", errorData.string);
  EXPECT_EQ(uFalse, a.mIsUsed(5));
  EXPECT_STREQ("Out of Range uid(5)", errorData.string);
  // Releasing an id clears only the used flag; the value and the user pointer stay in the entry.
  ASSERT_EQ(uTrue, a.mReset(1));
  EXPECT_EQ(6u, a.mEntry[0]->mBase.mVal);  // value stays
  EXPECT_EQ(&a, a.mEntry[0]->mUserPtr);
  GenUIntUIdEntry* e = nullptr;
  EXPECT_EQ(uFalse, a.mFindEntry(4, &e));
  EXPECT_STREQ("Out of Range uid(4)", errorData.string);
  EXPECT_EQ(uFalse, a.mFindEntry(0, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenUId::mFindEntry()", errorData.string);
  ASSERT_EQ(uTrue, a.mFindEntry(3, &e));
  EXPECT_EQ(a.mEntry[3], e);
  EXPECT_EQ(uFalse, a.mGetNextEntryId(nullptr));
  EXPECT_STREQ("Invalid NULL input for GenUId::mGetNextEntryId()", errorData.string);
  EXPECT_EQ(nullptr, a.mSet(nullptr, &v, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenUId::mSet()", errorData.string);
  GenUInt* pb;
  EXPECT_EQ(uFalse, a.mPreSet(nullptr, &pb, nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenUId::mPreSet()", errorData.string);
}

TEST_F(GenUIdTest, EntryOperationsLeaveTheHoldCount) {
  // An entry's own mSet, mModify and mReset check its used flag like the table methods do, but
  // they leave the table's mHoldBucket unchanged.
  GenUIntUId a(1, 2, nullptr, 0);
  GenUIntUIdEntry* e = a.mEntry[0];
  GenUInt v(4);
  EXPECT_EQ(uFalse, e->mSet(nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for name2(GenUId,Entry)::mSet()", errorData.string);
  EXPECT_EQ(uFalse, e->mModify(&v, nullptr));
  EXPECT_STREQ("Not Used", errorData.string);
  ASSERT_EQ(uTrue, e->mSet(&v, nullptr));
  EXPECT_EQ(uFalse, e->mSet(&v, nullptr));
  EXPECT_STREQ("Already Used", errorData.string);
  EXPECT_EQ(uFalse, e->mModify(nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for name2(GenUId,Entry)::mModify()", errorData.string);
  EXPECT_EQ(0u, a.mHoldBucket);
  ASSERT_EQ(uTrue, e->mReset());
  EXPECT_EQ(uFalse, e->mReset());
  EXPECT_STREQ("Not Used", errorData.string);
}

TEST_F(GenUIdTest, IterationAndClean) {
  // Ids run 100..109; mNext walks only the used entries in rising id order and returns each id
  // with its value.
  GenUIntUId a(100, 10, nullptr, 0);
  GenUInt v;
  for (xi32 id : {101, 104, 109}) {
    v.mVal = id;
    a.mISet(id, &v, nullptr, nullptr, uFalse);
  }
  std::vector<xi32> seen;
  GenUInt* b;
  xi32 id;
  a.mRewind();
  while (a.mNext(&b, &id, nullptr) == uTrue) {
    EXPECT_EQ(static_cast<xui32>(id), b->mVal);
    seen.push_back(id);
  }
  EXPECT_EQ((std::vector<xi32>{101, 104, 109}), seen);
  // mRewindKey starts the walk at the given id.
  a.mRewindKey(104);
  ASSERT_EQ(uTrue, a.mNext(&b, &id, nullptr));
  EXPECT_EQ(104, id);
  // An id below the first one gives an empty walk, and a null value pointer makes mNext return
  // uFalse as well.
  a.mRewindKey(5);  // below the window: nothing
  EXPECT_EQ(uFalse, a.mNext(&b, &id, nullptr));
  EXPECT_EQ(uFalse, a.mNext(nullptr, &id, nullptr));

  xi32 last;
  a.mSet(&last, &v, nullptr);  // after the rotation position
  // mClean frees every held id, and mCurrent ends one past the last position it freed.
  ASSERT_EQ(uTrue, a.mClean());
  EXPECT_EQ(0u, a.mGetHoldEntryNum());
  EXPECT_EQ(10u, a.mCurrent);  // one past the last entry freed
  xi32 again;
  a.mSet(&again, &v, nullptr);
  EXPECT_EQ(last + 1, again);  // rotation continues after the clean
  // On a table that holds nothing, mClean still sets mCurrent to 0.
  GenUIntUId empty(1, 4, nullptr, 0);
  empty.mCurrent = 3;
  empty.mClean();
  EXPECT_EQ(0u, empty.mCurrent);
}

// Pointer values (the payload pool's index) behave the same.
TEST_F(GenUIdTest, PointerInstanceStartsNull) {
  // A pointer value type starts null in every entry, and mSet returns a pointer to the stored
  // copy.
  GenUId<void*> a(1, 3, "ptrs", 0);
  EXPECT_EQ(nullptr, a.mEntry[2]->mBase);
  void* p = &a;
  xi32 id;
  void** got = a.mSet(&id, &p, nullptr);
  ASSERT_NE(nullptr, got);
  EXPECT_EQ(&a, *got);
}

// Resident bytes of this process.
long sResidentBytes() {
  // Reads the size and resident fields of /proc/self/statm, which are page counts, and turns the
  // resident count into bytes; it returns -1 if the file cannot be opened or both fields cannot be
  // read.
  long size = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  int n = fscanf(f, "%ld %ld", &size, &resident);
  fclose(f);
  return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// About 64 KiB per value, so 128 entries span about 8 MB of values.
struct Big {
  char mText[64 * 1024];
  xui32 mTail;
};

// Entries of a large plain value are created without writing their values:
// a table of 64 such entries grown to 128 stays far below the 8 MB its values
// span, yet every entry reads as new (free, value zero, no user pointer) and
// a value survives its id's release.
TEST_F(GenUIdTest, PlainValuesCostMemoryOnlyWhereUsed) {
  long before = sResidentBytes();
  ASSERT_GT(before, 0);
  // Size 64 with step 64: one mGrowBucket gives 128 entries.
  auto* a = new GenUId<Big>(1, 64, "big", 64, nullptr, nullptr, growNotify);
  ASSERT_EQ(uTrue, a->mIsValid);
  ASSERT_EQ(uTrue, a->mGrowBucket());
  ASSERT_EQ(128u, a->mMaxBucketNum);
  long grown = sResidentBytes() - before;
  // A limit of 3 MB, well under the 8 MB the values span, catches value memory written when
  // entries are created.
  EXPECT_LT(grown, 3 * 1024 * 1024) << "values written at creation";
  static const Big kZero = {};
  for (xui32 i = 0; i < a->mMaxBucketNum; ++i) {
    GenUIdEntry<Big>* e = a->mEntry[i];
    ASSERT_EQ(i, e->mEntryId);
    ASSERT_EQ(uFalse, e->mIsUsed);
    ASSERT_EQ(nullptr, e->mUserPtr);
    ASSERT_EQ(0, memcmp(&kZero, &e->mBase, sizeof(Big))) << "entry " << i;
    if (i > 0) {
      // Entries do not overlap: any two neighbours lie at least one entry size apart.
      ASSERT_GE(std::labs(reinterpret_cast<char*>(e) - reinterpret_cast<char*>(a->mEntry[i - 1])),
                static_cast<long>(sizeof(*e)));
    }
  }
  xi32 id = 0;
  Big* v = nullptr;
  ASSERT_EQ(uTrue, a->mPreSet(&id, &v, nullptr, nullptr));
  v->mText[100] = 'x';
  v->mTail = 9;
  // The id is released, but with minimum 1 its entry at position id - 1 still holds the bytes
  // written through v.
  ASSERT_EQ(uTrue, a->mReset(id));
  EXPECT_EQ('x', a->mEntry[id - 1]->mBase.mText[100]);
  EXPECT_EQ(9u, a->mEntry[id - 1]->mBase.mTail);
  // A full table still grows by its step and notifies.
  for (xui32 i = 0; i < 128; ++i) ASSERT_EQ(uTrue, a->mPreSet(&id, &v, nullptr, nullptr));
  // The 128 takes before this one used up every id, so this take grows by 64 to 192, notifies with
  // the old size 128 and returns a zeroed new value.
  ASSERT_EQ(uTrue, a->mPreSet(&id, &v, nullptr, nullptr));
  EXPECT_EQ(192u, a->mMaxBucketNum);
  EXPECT_EQ(std::vector<int>({128}), g_notified);
  EXPECT_EQ(0, memcmp(&kZero, v, sizeof(Big)));
  delete a;
}

// A value type with a constructor and a destructor gets both, once per
// entry, for the entries of the construction and of every growth.
struct Counted {
  // Counts default constructions and destructions so the test can match them to the number of
  // entries.
  static int sMade, sGone;
  int mVal;
  Counted() : mVal(7) { ++sMade; }
  ~Counted() { ++sGone; }
};
int Counted::sMade = 0;
int Counted::sGone = 0;

TEST_F(GenUIdTest, ValuesWithConstructorsAreBuiltAndDestroyedPerEntry) {
  Counted::sMade = Counted::sGone = 0;
  {
    GenUId<Counted> a(1, 3, "counted", 2);
    xi32 id;
    Counted* c;
    // Size 3 with step 2: the fourth take grows to 5 entries, so 5 values are built, each by the
    // default constructor.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(uTrue, a.mPreSet(&id, &c, nullptr, nullptr));
    EXPECT_EQ(5u, a.mMaxBucketNum);
    EXPECT_EQ(5, Counted::sMade);
    for (xui32 i = 0; i < 5; ++i) EXPECT_EQ(7, a.mEntry[i]->mBase.mVal);
  }
  // Leaving the scope destroys the table, which runs the destructor once per entry.
  EXPECT_EQ(5, Counted::sGone);
}

// Every way of taking or freeing an id, the entry's own operations and
// growth included, must leave the table's lookups agreeing with each
// entry's mIsUsed.
TEST_F(GenUIdTest, LookupsAgreeWithTheEntriesThroughEveryOperation) {
  // Size 3 with step 2, so the random indexed and rotating takes keep growing the table while the
  // check runs.
  GenUIntUId a(1, 3, nullptr, 2);
  // For each position, mIsUsed and mFind on the matching id must both equal the entry's own
  // mIsUsed flag.
  auto agree = [&a]() {
    for (xui32 p = 0; p < a.mMaxBucketNum; ++p) {
      xi32 id = a.mMinBucketIndex + static_cast<xi32>(p);
      GenUInt* b = nullptr;
      Boolean used = a.mEntry[p]->mIsUsed;
      if (a.mIsUsed(id) != used || a.mFind(id, &b, nullptr) != used) return false;
    }
    return true;
  };
  std::mt19937 rng(11);
  for (int i = 0; i < 3000; ++i) {
    GenUInt v(rng());
    xi32 id = 0;
    // pos is drawn again at each step from the current size, so it stays valid as the table grows.
    xui32 pos = static_cast<xui32>(rng() % a.mMaxBucketNum);
    GenUIntUIdEntry* e = a.mEntry[pos];
    GenUInt* b = nullptr;
    switch (rng() % 8) {
      case 0: a.mSet(&id, &v, nullptr); break;
      case 1: a.mPreSet(&id, &b, nullptr, nullptr); break;
      case 2: a.mReset(a.mMinBucketIndex + static_cast<xi32>(pos)); break;
      case 3: e->mSet(&v, nullptr); break;
      case 4: e->mReset(); break;
      // An id one to three past the current end, which makes mISet grow the table to exactly that
      // id.
      case 5: a.mISet(a.mMaxBucketIndex + 1 + static_cast<xi32>(rng() % 3), &v, nullptr, nullptr, uFalse); break;
      // A forced indexed take, which may land on an id that is already used.
      case 6: a.mPreISet(a.mMinBucketIndex + static_cast<xi32>(pos), &b, nullptr, nullptr, uTrue); break;
      default:
        if (rng() % 16 == 0) a.mClean();
        break;
    }
    ASSERT_TRUE(agree()) << "after step " << i;
  }
  // The iteration and the rotating take see an entry freed by itself.
  GenUIntUId t(1, 3, nullptr, 0);
  GenUInt v(1);
  xi32 id = 0;
  // Ids 1..3 are taken; id 3 is then freed through the table and id 1 through its entry alone.
  for (int k = 0; k < 3; ++k) ASSERT_NE(nullptr, t.mSet(&id, &v, nullptr));
  ASSERT_EQ(uTrue, t.mReset(3));
  ASSERT_EQ(uTrue, t.mEntry[0]->mReset());
  t.mRewind();
  GenUInt* b = nullptr;
  ASSERT_EQ(uTrue, t.mNext(&b, &id, nullptr));
  EXPECT_EQ(2, id);
  EXPECT_EQ(uFalse, t.mNext(&b, &id, nullptr));
  // The rotation last gave 3, so the search wraps to the minimum and finds the id freed by its
  // entry.
  ASSERT_NE(nullptr, t.mSet(&id, &v, nullptr));  // after id 3 the search wraps to 1
  EXPECT_EQ(1, id);
}

TEST_F(GenUIdTest, RandomOperationsAgainstAModel) {
  // A step of 3 lets every rotating take succeed, since a full table grows.
  GenUIntUId a(1, 4, nullptr, 3);
  std::map<xi32, xui32> model;
  std::mt19937 rng(5);
  for (int i = 0; i < 4000; ++i) {
    int op = rng() % 3;
    if (op == 0) {
      GenUInt v(rng());
      xi32 id;
      ASSERT_NE(nullptr, a.mSet(&id, &v, nullptr));
      ASSERT_EQ(0u, model.count(id));
      model[id] = v.mVal;
    } else if (op == 1 && !model.empty()) {
      auto it = model.begin();
      // Picks a random held id so that every release hits an id the model knows.
      std::advance(it, rng() % model.size());
      ASSERT_EQ(uTrue, a.mReset(it->first));
      model.erase(it);
    } else {
      // Lookups reach up to two ids past the last one, so out-of-range misses are checked against
      // the model as well.
      xi32 id = 1 + rng() % (a.mMaxBucketNum + 2);
      GenUInt* b;
      Boolean found = a.mFind(id, &b, nullptr);
      ASSERT_EQ(model.count(id) ? uTrue : uFalse, found);
      if (found) {
        ASSERT_EQ(model[id], b->mVal);
      }
    }
    // The hold count must equal the model's size after every operation.
    ASSERT_EQ(model.size(), a.mGetHoldEntryNum());
  }
}

}  // namespace
