// Array family: slot taking, indexed sets with growth, freeing and scanning.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "GenArray.h"

namespace {

// Each grow notification is recorded as a (container, old size) pair, so a test can check how many
// growths happened and from which size.
struct GrowLog {
  std::vector<std::pair<void*, int>> calls;
};
GrowLog g_grow;
// Called by the array on growth with the container and its element count before growing. SetUp
// clears the log, and IndexedSetGrowthRules also clears it per case.
void growNotify(void* c, int old) { g_grow.calls.push_back({c, old}); }

int g_newCount = 0;
// Counts slot creations and stores `arg` in the new slot's mPtr. The construction test expects one
// call per slot, and the clean test reads mPtr back to see which slots mClean touched.
void slotNew(void* slot, void* arg) {
  ++g_newCount;
  static_cast<GenUIntArrayEle*>(slot)->mPtr = arg;
}

class GenArrayTest : public ::testing::Test {
 protected:
  // The globals are shared by every test, so each test starts with an empty grow log, a zero slot
  // count and empty error text. Many tests compare errorData.string with exact messages.
  void SetUp() override {
    g_grow.calls.clear();
    g_newCount = 0;
    errorData.string[0] = '\0';
  }
  static GenUInt v(xui32 x) { return GenUInt(x); }
};

TEST_F(GenArrayTest, ConstructionCreatesSlotsWithCallback) {
  int owner = 0;
  // Size 5, step 0, with slotNew and &owner as its argument.
  GenUIntArray a(5, 0, slotNew, &owner, nullptr, uFalse);
  ASSERT_EQ(uTrue, a.mIsValid);
  EXPECT_EQ(5, g_newCount);
  // The expected element size is 4, the size of a GenUInt value.
  EXPECT_EQ(4u, a.mSizeOfGenBase);
  EXPECT_EQ(5u, a.mOrgMaxEleNum);
  // The scan bound starts at 1 even though no slot is used yet.
  EXPECT_EQ(1u, a.mMaxEleId);
  EXPECT_EQ(0u, a.mMinEmptyId);
  for (xui32 i = 0; i < 5; ++i) {
    EXPECT_EQ(uFalse, a.mArray[i]->mIsUsed);
    EXPECT_EQ(0u, a.mArray[i]->mObj.mVal);
  }
  GenUInt x(9);
  void* p = nullptr;
  xui32 idx = 99;
  // The value goes into the lowest free slot, 0. p receives the pointer slotNew stored in that
  // slot, here &owner.
  a.mSet(&x, &p, &idx);
  EXPECT_EQ(&owner, p);
  EXPECT_EQ(0u, idx);

  // A zero-sized array is reported through mIsValid rather than by throwing.
  GenUIntArray none(0, 4);
  EXPECT_EQ(uFalse, none.mIsValid);
}

TEST_F(GenArrayTest, FullArrayWithoutStepFailsUnchangedAndWithStepGrows) {
  // With step 0 the fourth mSet has no room. The error quotes the lowest free id and the size, and
  // mPreSet also returns null. Size and hold count stay at 3.
  GenUIntArray a(3, 0);
  GenUInt x(1);
  for (int i = 0; i < 3; ++i) ASSERT_NE(nullptr, a.mSet(&x, nullptr, nullptr));
  EXPECT_EQ(nullptr, a.mSet(&x, nullptr, nullptr));
  EXPECT_STREQ("mMinEmptyId(3)==mMaxEleNum(3) but mGrowNum(0)", errorData.string);
  EXPECT_EQ(nullptr, a.mPreSet(nullptr, nullptr));
  EXPECT_EQ(3u, a.mMaxEleNum);
  EXPECT_EQ(3u, a.mHoldNum);

  // With step 10 the fourth mSet grows the array from 3 to 13. slotNew runs for the 10 new slots
  // (13 calls in total), and growNotify fires once with old size 3.
  GenUIntArray b(3, 10, slotNew, nullptr, growNotify, uFalse);
  for (int i = 0; i < 3; ++i) b.mSet(&x, nullptr, nullptr);
  GenUInt* first = &b.mArray[0]->mObj;
  GenUInt y(77);
  xui32 idx = 0;
  GenUInt* got = b.mSet(&y, nullptr, &idx);
  ASSERT_NE(nullptr, got);
  EXPECT_EQ(3u, idx);
  EXPECT_EQ(77u, got->mVal);
  EXPECT_EQ(13u, b.mMaxEleNum);
  EXPECT_EQ(13, g_newCount);
  ASSERT_EQ(1u, g_grow.calls.size());
  EXPECT_EQ(&b, g_grow.calls[0].first);
  EXPECT_EQ(3, g_grow.calls[0].second);
  // Slot 0's object keeps its address across the growth, so pointers handed out earlier remain
  // usable.
  EXPECT_EQ(first, &b.mArray[0]->mObj);  // slots never move
  EXPECT_EQ(4u, b.mMinEmptyId);
}

TEST_F(GenArrayTest, IndexedSetGrowthRules) {
  struct Case {
    xui32 size, step, idx;
    Boolean forced;
    bool ok;
    xui32 newSize;
    const char* err;
  };
  // Worked cases for size 16 and step 8. Index 40 lies past 16+8=24, so the array grows exactly to
  // 41 (idx+1). Index 16 fits within one step, so it grows by the step to 24. With step 0, only
  // the forced call grows (to 41). The unforced one fails, keeps size 16 and names the index in
  // the error. Index 15 already fits.
  const Case cases[] = {
      {16, 8, 40, uFalse, true, 41, ""},   // beyond the step: exactly to reach it
      {16, 8, 16, uFalse, true, 24, ""},   // by the step
      {16, 0, 40, uTrue, true, 41, ""},    // forced, exact
      {16, 0, 40, uFalse, false, 16, "Out of Range (40)/(0,16,16)"},
      {16, 0, 15, uFalse, true, 16, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idx);
    g_grow.calls.clear();
    // Each case builds a fresh array with growNotify, so the grow log holds only this case's
    // growth.
    GenUIntArray a(c.size, c.step, nullptr, nullptr, growNotify, uFalse);
    GenUInt x(5);
    GenUInt* got = a.mISet(&x, c.idx, nullptr, c.forced);
    EXPECT_EQ(c.ok, got != nullptr);
    EXPECT_EQ(c.newSize, a.mMaxEleNum);
    if (!c.ok) {
      EXPECT_STREQ(c.err, errorData.string);
      EXPECT_TRUE(g_grow.calls.empty());
      continue;
    }
    EXPECT_EQ(5u, got->mVal);
    // After an indexed set the scan bound becomes idx+1. The lowest free id stays 0, because slot
    // 0 is still unused.
    EXPECT_EQ(c.idx + 1, a.mMaxEleId);
    EXPECT_EQ(0u, a.mMinEmptyId);
    // Growth is reported exactly when the size changed, and it carries the size before growth.
    EXPECT_EQ(c.newSize != c.size ? 1u : 0u, g_grow.calls.size());
    if (!g_grow.calls.empty()) {
      EXPECT_EQ(static_cast<int>(c.size), g_grow.calls[0].second);
    }
  }
}

TEST_F(GenArrayTest, ForcedReuseAndAlreadyUsed) {
  GenUIntArray a(4, 0);
  GenUInt x(1), y(2);
  ASSERT_NE(nullptr, a.mISet(&x, 2, nullptr, uFalse));
  // Setting a used index without force fails with "Already Used", and mPreISet refuses it in the
  // same way.
  EXPECT_EQ(nullptr, a.mISet(&y, 2, nullptr, uFalse));
  EXPECT_STREQ("Already Used idx(2)", errorData.string);
  EXPECT_EQ(nullptr, a.mPreISet(2, nullptr, uFalse));
  // A forced set overwrites slot 2 in place. The hold count stays 1, because the slot is not
  // counted twice.
  GenUInt* got = a.mISet(&y, 2, nullptr, uTrue);
  ASSERT_NE(nullptr, got);
  EXPECT_EQ(2u, got->mVal);
  EXPECT_EQ(1u, a.mHoldNum);
  // A null source is refused by both the indexed and the plain set, even when forced.
  EXPECT_EQ(nullptr, a.mISet(nullptr, 1, nullptr, uTrue));
  EXPECT_STREQ("Invalid NULL base ptr", errorData.string);
  EXPECT_EQ(nullptr, a.mSet(nullptr, nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL base ptr", errorData.string);
}

TEST_F(GenArrayTest, LowestFreeSlotIsReusedFirst) {
  GenUIntArray a(8, 0);
  GenUInt x(1);
  for (xui32 i = 0; i < 4; ++i) {
    xui32 idx;
    a.mSet(&x, nullptr, &idx);
    EXPECT_EQ(i, idx);
  }
  // Freeing slot 2 makes it the lowest free slot. The next mSet reuses 2, and the one after that
  // skips the still-used 3 and takes 4.
  ASSERT_EQ(uTrue, a.mReset(2u));
  xui32 idx;
  a.mSet(&x, nullptr, &idx);
  EXPECT_EQ(2u, idx);
  a.mSet(&x, nullptr, &idx);
  EXPECT_EQ(4u, idx);

  // mISet at the lowest free slot with every later slot used: the next mSet
  // must grow, not overwrite.
  GenUIntArray b(4, 2);
  // Slots 1..3 are filled first, so slot 0 remains the lowest free slot.
  for (xui32 i = 1; i < 4; ++i) b.mISet(&x, i, nullptr, uFalse);
  EXPECT_EQ(0u, b.mMinEmptyId);
  // Filling slot 0 leaves no free slot, so mMinEmptyId jumps to 4 (the size). The next mSet must
  // grow by step 2 to 6 and return 4, leaving slots 0..3 holding 1.
  b.mISet(&x, 0, nullptr, uFalse);
  EXPECT_EQ(4u, b.mMinEmptyId);
  GenUInt y(42);
  b.mSet(&y, nullptr, &idx);
  EXPECT_EQ(4u, idx);
  EXPECT_EQ(6u, b.mMaxEleNum);
  for (xui32 i = 0; i < 4; ++i) EXPECT_EQ(1u, b.mArray[i]->mObj.mVal);
}

TEST_F(GenArrayTest, ScanBoundFollowsTheHighestUsedSlot) {
  // Both values of the last constructor flag are tried. With uFalse, freeing slot 7 lowers the
  // bound to 3 (one past slot 2). With uTrue the bound stays 8. Freeing the last used slot leaves
  // the bound in both modes.
  for (Boolean iSetOnly : {uFalse, uTrue}) {
    GenUIntArray a(10, 0, nullptr, nullptr, nullptr, iSetOnly);
    GenUInt x(1);
    a.mISet(&x, 2, nullptr, uFalse);
    a.mISet(&x, 7, nullptr, uFalse);
    EXPECT_EQ(8u, a.mMaxEleId);
    a.mReset(7u);
    EXPECT_EQ(iSetOnly == uTrue ? 8u : 3u, a.mMaxEleId);
    a.mReset(2u);  // the only used slot: the bound stays
    EXPECT_EQ(iSetOnly == uTrue ? 8u : 3u, a.mMaxEleId);
    EXPECT_EQ(0u, a.mMinEmptyId);
    EXPECT_EQ(0u, a.mHoldNum);
  }
}

TEST_F(GenArrayTest, ResetAndFindErrors) {
  GenUIntArray a(4, 0);
  GenUInt x(3);
  GenUInt* got = a.mSet(&x, nullptr, nullptr);
  GenUInt* out = nullptr;
  // Index 9 is beyond size 4, so the error quotes the index and the size. Freeing unused slot 1 is
  // refused too.
  EXPECT_EQ(uFalse, a.mReset(9u));
  EXPECT_STREQ("Out of range idx(9)/(4)", errorData.string);
  EXPECT_EQ(uFalse, a.mReset(1u));
  EXPECT_STREQ("mArray[1] is not used", errorData.string);
  EXPECT_EQ(uFalse, a.mFind(0, nullptr, nullptr));
  EXPECT_STREQ("Invalid NULL Input for GenArray::mFind()", errorData.string);
  // mFind treats idx equal to the size as too big, then rejects unused slots. On success it
  // returns the same pointer mSet gave.
  EXPECT_EQ(uFalse, a.mFind(4, &out, nullptr));
  EXPECT_STREQ("Too big idx (4)/(4)", errorData.string);
  EXPECT_EQ(uFalse, a.mFind(1, &out, nullptr));
  EXPECT_STREQ("mArray[1] is not used", errorData.string);
  ASSERT_EQ(uTrue, a.mFind(0, &out, nullptr));
  EXPECT_EQ(got, out);

  // The error text is preset so the test can prove that a null object pointer fails without
  // writing an error. The pointer overload finds a slot by object address, so a GenUInt outside
  // the array is refused.
  strcpy(errorData.string, "untouched");
  EXPECT_EQ(uFalse, a.mReset(static_cast<GenUInt*>(nullptr)));
  EXPECT_STREQ("untouched", errorData.string);
  GenUInt stray;
  EXPECT_EQ(uFalse, a.mReset(&stray));
  EXPECT_STREQ("cannot find obj for base", errorData.string);
  EXPECT_EQ(uTrue, a.mReset(got));
  EXPECT_EQ(0u, a.mHoldNum);
  // A second free of the same object fails, because its slot is no longer used.
  EXPECT_EQ(uFalse, a.mReset(got));  // freed already
}

TEST_F(GenArrayTest, NegativeStepIsRefused) {
  // The test expects a step of 0x80000000u to be treated as negative. The growth on the second
  // mSet therefore fails, and mSet reports "mGrow() Fail".
  GenUIntArray a(1, 0x80000000u);
  GenUInt x(1);
  a.mSet(&x, nullptr, nullptr);
  EXPECT_EQ(nullptr, a.mSet(&x, nullptr, nullptr));
  EXPECT_STREQ("mGrow() Fail", errorData.string);
  EXPECT_EQ(uFalse, a.mGrow(-3));
  EXPECT_STREQ("<GenArray::mGrow> negative growNum(-3)", errorData.string);
  // A direct mGrow(2) grows the size from 1 to 3, and the lowest free id moves from 1 (full) to
  // the first new slot.
  EXPECT_EQ(uTrue, a.mGrow(2));
  EXPECT_EQ(3u, a.mMaxEleNum);
  EXPECT_EQ(1u, a.mMinEmptyId);
}

TEST_F(GenArrayTest, CleanKeepsSizeAndClearsUserPointers) {
  int owner = 0;
  GenUIntArray a(4, 4, slotNew, &owner, nullptr, uFalse);
  GenUInt x(1);
  // Six sets into size 4 with step 4 grow the array once, to 8.
  for (int i = 0; i < 6; ++i) a.mSet(&x, nullptr, nullptr);
  // mClean keeps the size at 8, frees every slot and resets both bounds. It clears mPtr only in
  // slots 0..5, which are inside the old scan bound of 6.
  a.mClean();
  EXPECT_EQ(8u, a.mMaxEleNum);
  EXPECT_EQ(0u, a.mHoldNum);
  EXPECT_EQ(1u, a.mMaxEleId);
  EXPECT_EQ(0u, a.mMinEmptyId);
  for (xui32 i = 0; i < 6; ++i) {
    EXPECT_EQ(uFalse, a.mArray[i]->mIsUsed);
    EXPECT_EQ(nullptr, a.mArray[i]->mPtr);
  }
  EXPECT_EQ(&owner, a.mArray[7]->mPtr);  // beyond the scan bound: untouched
}

TEST_F(GenArrayTest, PrintStopsBefore1020Characters) {
  // mPrint writes one "[index,address]" entry per used slot into errorData.string. 300 entries
  // exceed the limit, so the text stops between 900 and 1020 characters.
  GenUIntArray a(300, 0);
  GenUInt x(1);
  for (int i = 0; i < 300; ++i) a.mSet(&x, nullptr, nullptr);
  a.mPrint();
  size_t len = strlen(errorData.string);
  EXPECT_LE(len, 1020u);
  EXPECT_GT(len, 900u);
  char first[64];
  snprintf(first, sizeof(first), "[0,%p]", static_cast<void*>(&a.mArray[0]->mObj));
  EXPECT_EQ(0, strncmp(errorData.string, first, strlen(first)));
  // After slot 0 is freed, the printout starts with slot 1, showing that unused slots are skipped.
  a.mReset(0u);
  a.mPrint();
  snprintf(first, sizeof(first), "[1,%p]", static_cast<void*>(&a.mArray[1]->mObj));
  EXPECT_EQ(0, strncmp(errorData.string, first, strlen(first)));
}

// A bigger element: the set copies all of its bytes, the new slot is zero.
struct Wide {
  // 37 characters followed by an xui64 leave padding bytes. The whole struct is memset, so memcmp
  // over sizeof compares every byte, padding included.
  char text[37];
  xui64 n;
};

TEST_F(GenArrayTest, OtherElementTypesCopyWholeValue) {
  GenArray<Wide> a(2, 1);
  EXPECT_EQ(sizeof(Wide), a.mSizeOfGenBase);
  Wide w;
  memset(&w, 0xA5, sizeof(w));
  Wide* got = a.mSet(&w, nullptr, nullptr);
  EXPECT_EQ(0, memcmp(got, &w, sizeof(w)));
  Wide zero;
  memset(&zero, 0, sizeof(zero));
  // Slot 1, which has not been set, is expected to hold only zero bytes.
  EXPECT_EQ(0, memcmp(&a.mArray[1]->mObj, &zero, sizeof(zero)));
}

// Random operations against a model: invariants hold throughout.
TEST_F(GenArrayTest, RandomOperationsKeepInvariants) {
  // A small size and step force many growths. The model marks used indexes with nonzero entries.
  GenUIntArray a(4, 3);
  std::mt19937 rng(99);
  std::vector<int> model;  // value+1 per index, 0 free
  for (int step = 0; step < 3000; ++step) {
    // Op 0 is a plain set, op 1 is a forced indexed set below 60, and ops 2 and 3 free an index.
    // Resets are half of all steps.
    int op = rng() % 4;
    GenUInt x(rng());
    if (op == 0) {
      xui32 idx;
      ASSERT_NE(nullptr, a.mSet(&x, nullptr, &idx));
      if (model.size() <= idx) model.resize(idx + 1, 0);
      // mSet must never hand out an index that the model holds as used.
      ASSERT_EQ(0, model[idx]);
      model[idx] = 1;
    } else if (op == 1) {
      xui32 idx = rng() % 60;
      GenUInt* got = a.mISet(&x, idx, nullptr, uTrue);
      ASSERT_NE(nullptr, got);
      if (model.size() <= idx) model.resize(idx + 1, 0);
      model[idx] = 1;
    } else {
      xui32 idx = rng() % 60;
      bool used = idx < model.size() && model[idx];
      // mReset succeeds only on used slots. An index past the current size must fail too.
      EXPECT_EQ(used ? uTrue : uFalse, a.mReset(idx));
      if (used) model[idx] = 0;
    }
    // This recomputes the hold count, the lowest free slot (mMaxEleNum when every slot is used)
    // and one past the highest used slot. The scan bound may lag above the highest used slot but
    // never exceeds the size.
    xui32 hold = 0, lowestFree = a.mMaxEleNum, highest = 0;
    for (xui32 i = 0; i < a.mMaxEleNum; ++i) {
      bool used = i < model.size() && model[i];
      ASSERT_EQ(used ? uTrue : uFalse, a.mArray[i]->mIsUsed) << i;
      if (used) {
        ++hold;
        highest = i + 1;
      } else if (lowestFree == a.mMaxEleNum) {
        lowestFree = i;
      }
    }
    ASSERT_EQ(hold, a.mHoldNum);
    ASSERT_EQ(lowestFree, a.mMinEmptyId);
    ASSERT_GE(a.mMaxEleId, highest);
    ASSERT_LE(a.mMaxEleId, a.mMaxEleNum);
  }
}

}  // namespace
