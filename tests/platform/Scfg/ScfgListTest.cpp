// The shared-memory record list family over real System V segments: slot
// bookkeeping, the failure texts, two mappings of one list, the semaphore
// variant, concurrent writers in forked processes and a writer that dies
// holding the lock.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "CfgSHMMng.h"
#include "GenShmArray.h"
#include "ScfgTestUtil.h"
#include "USem.h"

namespace {

// A 24-byte record; the element that wraps it takes 28 bytes and each slot 32, which the layout
// test checks.
struct TRec {
  xui32 mA;
  char mText[20];
};
// These three texts name the list, its element and the record in printed output, as the print test
// expects "<TRecList>", "<TRecListEle>" and "(TRec)mObj".
struct TRecListNames {
  static constexpr const char* sList = "TRecList";
  static constexpr const char* sEle = "TRecListEle";
  static constexpr const char* sObj = "TRec";
};
// Most tests use this list type.
typedef GenShmArray<TRec, TRecListNames> TRecList;

// A private segment, attached once (or more) and removed on destruction.
class PrivSeg {
 public:
  // IPC_PRIVATE always makes a new segment that no key can reach. On failure mId stays negative
  // and mAddr null, so callers need to check only addr().
  explicit PrivSeg(size_t size) : mSize(size) {
    mId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (mId >= 0) {
      mAddr = static_cast<char*>(shmat(mId, nullptr, 0));
      // shmat signals failure with (void*)-1, not null. Turning that into nullptr lets addr()
      // serve as the only test.
      if (mAddr == reinterpret_cast<char*>(-1)) mAddr = nullptr;
    }
  }
  // Extra mappings are detached first, then the first one. IPC_RMID then marks the segment for
  // removal, and it disappears once the last attach is gone.
  ~PrivSeg() {
    for (char* a : mExtra) shmdt(a);
    if (mAddr != nullptr) shmdt(mAddr);
    if (mId >= 0) shmctl(mId, IPC_RMID, nullptr);
  }
  // A copy would detach and remove the same segment twice.
  PrivSeg(const PrivSeg&) = delete;
  PrivSeg& operator=(const PrivSeg&) = delete;
  char* addr() const { return mAddr; }
  // Another mapping of the same segment at an address the system chooses.
  char* mapAgain() {
    char* a = static_cast<char*>(shmat(mId, nullptr, 0));
    if (a == reinterpret_cast<char*>(-1)) return nullptr;
    mExtra.push_back(a);
    return a;
  }

 private:
  int mId = -1;
  size_t mSize;
  char* mAddr = nullptr;
  std::vector<char*> mExtra;
};

// The whole record is zeroed first, so padding and unused text bytes have fixed values. The memcmp
// in the two-mapping test relies on this. snprintf keeps at most 19 text characters plus the
// terminator.
TRec rec(xui32 a, const char* t = "r") {
  TRec r;
  memset(&r, 0, sizeof(r));
  r.mA = a;
  snprintf(r.mText, sizeof(r.mText), "%s", t);
  return r;
}

class ScfgList : public ::testing::Test {
 protected:
  // reset destroys any earlier segment, so each call, such as one per case in IndexedSetCases,
  // gets a fresh list. The segment is 4096 bytes larger than needed, but mInit is given the exact
  // required size, a capacity of n and user argument 0x5001. The function returns null if the
  // attach or the init fails.
  TRecList* make(xui32 n) {
    mSeg.reset(new PrivSeg(TRecList::mGetRequiredSize(n) + 4096));
    if (mSeg->addr() == nullptr) return nullptr;
    TRecList* l = reinterpret_cast<TRecList*>(mSeg->addr());
    if (l->mInit(TRecList::mGetRequiredSize(n), n, 0x5001, nullptr) != uTrue) return nullptr;
    return l;
  }
  // Keeps the segment attached for the rest of the test.
  std::unique_ptr<PrivSeg> mSeg;
};

TEST_F(ScfgList, FormatsTheHeadAndSlotsAsLaidOut) {
  TRecList* l = make(4);
  ASSERT_NE(l, nullptr);
  // For 4 slots the size is a 168-byte head, plus an 8-byte offset per slot, plus 4 slots of 32
  // bytes: 168 + 32 + 128 = 328.
  EXPECT_EQ(TRecList::mGetRequiredSize(4), 168u + 8u * 4 + 4u * 32);  // element 28 bytes -> stride 32
  EXPECT_EQ(l->mSizeOfGenBase, sizeof(TRec));
  EXPECT_EQ(l->mMaxEleNum, 4u);
  EXPECT_EQ(l->mMinEmptyId, 0u);
  // A fresh list starts with its high-water mark at 1 and its lowest free slot at 0.
  EXPECT_EQ(l->mMaxEleId, 1u);
  EXPECT_EQ(l->mHoldNum, 0u);
  EXPECT_EQ(l->mIsValid, uTrue);
  // The plain init chooses the mutex and leaves the semaphore unused.
  EXPECT_EQ(l->mMutex.mIsValid, uTrue);
  EXPECT_EQ(l->mSem.mIsValid, uFalse);
  EXPECT_EQ(l->mArrayOffset, 168);
  EXPECT_EQ(l->mObjOffset, 168 + 32);
  EXPECT_EQ(l->mUserArg, 0x5001u);
  EXPECT_EQ(l->mShmMat.mFreeSize, 0u);
  EXPECT_EQ(static_cast<xui64>(l->mShmMat.mCurOffset), TRecList::mGetRequiredSize(4));
  EXPECT_EQ(l->mShmMat.mIsFirstNextPtr, uFalse);
  // The offset table is read raw. Entries are measured from the start of the list, not stored as
  // addresses, so for 4 slots they are 200, 232, 264 and 296.
  const xi64* off = reinterpret_cast<const xi64*>(mSeg->addr() + 168);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(off[i], 200 + 32 * i);
}

TEST_F(ScfgList, FreshListIteratorStopsAtTheHighWaterMark) {
  TRecList* l = make(4);
  ASSERT_NE(l, nullptr);
  TRec* p = nullptr;
  xui32 idx = 99;
  EXPECT_EQ(l->mNext(&p, &idx, nullptr), uFalse);
  // The iterator checks free slots below the mark and stops at the mark.
  EXPECT_EQ(l->mRewindIdx, 2u);  // slot 0 looked at and free, slot 1 past the mark
  // 4 is not below the capacity of 4, so the rewind is ignored.
  l->mRewind(4);
  EXPECT_EQ(l->mRewindIdx, 2u);  // out of range: unchanged
  l->mRewind();
  EXPECT_EQ(l->mRewindIdx, 0u);
}

TEST_F(ScfgList, FillingToCapacityThenFull) {
  TRecList* l = make(5);
  ASSERT_NE(l, nullptr);
  for (xui32 i = 0; i < 5; ++i) {
    TRec r = rec(i);
    xui32 idx = 99;
    // mSet takes the lowest free slot, so the indexes come out as 0 to 4.
    ASSERT_NE(l->mSet(&r, nullptr, &idx), nullptr);
    EXPECT_EQ(idx, i);
  }
  // After five records the lowest free mark equals the capacity, and that equality is what reports
  // the list as full.
  EXPECT_EQ(l->mMinEmptyId, 5u);
  EXPECT_EQ(l->mMaxEleId, 5u);
  EXPECT_EQ(l->mHoldNum, 5u);
  TRec r = rec(9);
  EXPECT_EQ(l->mSet(&r, nullptr, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "Array is Full. mMinEmptyId(5)==mMaxEleNum(5)");
  xui32 idx = 0;
  EXPECT_EQ(l->mPreSet(&idx, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "Array is Full. mMinEmptyId(5)==mMaxEleNum(5)");
  // A null record is reported as such even though the list is full.
  EXPECT_EQ(l->mSet(nullptr, nullptr, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "Invalid NULL base ptr");
  // The iterator visits every used slot once, in order.
  l->mRewind();
  TRec* p = nullptr;
  xui32 n = 0;
  while (l->mNext(&p, &idx, nullptr) == uTrue) EXPECT_EQ(p->mA, n++);
  EXPECT_EQ(n, 5u);
}

// Each case gives an index, whether the slot is already filled, the force flag, the expected
// result, the error text and the hold count afterwards. Replacing a used slot leaves the count at
// 1, not 2. In the last case, 0xFFFFFFFF is printed as -1 in the text.
TEST_F(ScfgList, IndexedSetCases) {
  struct Case {
    const char* name;
    xui32 index;
    bool preUsed;
    Boolean force;
    bool ok;
    const char* text;
    xui32 holdAfter;
  } cases[] = {
      {"free slot", 2, false, uFalse, true, "", 1},
      {"free slot forced", 2, false, uTrue, true, "", 1},
      {"used slot refused", 2, true, uFalse, false, "Already Used idx(2)", 1},
      {"used slot replaced", 2, true, uTrue, true, "", 1},
      {"at capacity", 4, false, uTrue, false, "Out of Range (4)/(0,4)", 0},
      {"far out", 0xFFFFFFFF, false, uFalse, false, "Out of Range (-1)/(0,4)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecList* l = make(4);
    ASSERT_NE(l, nullptr);
    if (c.preUsed) {
      TRec old = rec(1, "old");
      ASSERT_NE(l->mISet(&old, c.index, nullptr, uFalse), nullptr);
    }
    // The error text is cleared so that a message left from filling the slot cannot match by
    // chance.
    errorData.string[0] = '\0';
    TRec r = rec(2, "new");
    TRec* got = l->mISet(&r, c.index, nullptr, c.force);
    EXPECT_EQ(got != nullptr, c.ok);
    if (!c.ok) {
      EXPECT_STREQ(errorData.string, c.text);
    }
    EXPECT_EQ(l->mHoldNum, c.holdAfter);
    // Only indexes below the capacity can be looked up. After a refusal the slot still holds
    // "old", and in every looked-up case the mark is index + 1 = 3.
    if (c.index < 4) {
      TRec* p = nullptr;
      if (c.ok || c.preUsed) {
        ASSERT_EQ(l->mFind(c.index, &p, nullptr), uTrue);
        EXPECT_STREQ(p->mText, c.ok ? "new" : "old");
        EXPECT_EQ(l->mMaxEleId, c.index + 1);
      }
    }
  }
}

TEST_F(ScfgList, SlotZeroTakenLastLeavesTheListFull) {
  TRecList* l = make(4);
  ASSERT_NE(l, nullptr);
  for (xui32 i = 1; i < 4; ++i) {
    TRec r = rec(i);
    ASSERT_NE(l->mISet(&r, i, nullptr, uFalse), nullptr);
  }
  // Filling slots 1 to 3 leaves the lowest free mark at slot 0.
  EXPECT_EQ(l->mMinEmptyId, 0u);
  TRec r = rec(0);
  ASSERT_NE(l->mISet(&r, 0, nullptr, uFalse), nullptr);
  // Taking slot 0 last moves the mark straight to 4, the capacity, so the list reports full
  // without searching.
  EXPECT_EQ(l->mMinEmptyId, 4u);
  xui32 idx = 0;
  EXPECT_EQ(l->mPreSet(&idx, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "Array is Full. mMinEmptyId(4)==mMaxEleNum(4)");
}

TEST_F(ScfgList, ResetKeepsTheHighWaterMarkAndTheBytes) {
  TRecList* l = make(10);
  ASSERT_NE(l, nullptr);
  TRec r = rec(7, "seven");
  ASSERT_NE(l->mISet(&r, 7, nullptr, uFalse), nullptr);
  EXPECT_EQ(l->mMaxEleId, 8u);
  // mReset clears the used flag but leaves the record bytes in place.
  ASSERT_EQ(l->mReset(7), uTrue);
  EXPECT_EQ(l->mMaxEleId, 8u);  // nothing used below: the mark stays
  EXPECT_EQ(l->mMinEmptyId, 0u);
  EXPECT_EQ(l->mHoldNum, 0u);
  TRec* p = nullptr;
  EXPECT_EQ(l->mFind(7, &p, nullptr), uFalse);
  EXPECT_STREQ(errorData.string, "mArray[7] is not used");
  // The element iterator still shows the old bytes.
  l->mRewind(7);
  // The element overload of mNext also yields slots that are not in use.
  TRecList::Ele* e = nullptr;
  xui32 idx = 0;
  ASSERT_EQ(l->mNext(&e, &idx), uTrue);
  EXPECT_EQ(idx, 7u);
  EXPECT_EQ(e->mIsUsed, uFalse);
  EXPECT_STREQ(e->mObj.mText, "seven");
  // Resetting a free slot fails. mReset and mFind word their out-of-range texts differently.
  EXPECT_EQ(l->mReset(7), uFalse);
  EXPECT_STREQ(errorData.string, "mArray[7] is not used");
  EXPECT_EQ(l->mReset(10), uFalse);
  EXPECT_STREQ(errorData.string, "Out of range idx(10)/(10)");
  // With a lower slot used the mark comes down to it.
  TRec a = rec(2), b = rec(5);
  ASSERT_NE(l->mISet(&a, 2, nullptr, uFalse), nullptr);
  ASSERT_NE(l->mISet(&b, 5, nullptr, uFalse), nullptr);
  ASSERT_EQ(l->mReset(5), uTrue);
  // Slot 2 is now the highest used slot, so the mark becomes 2 + 1 = 3.
  EXPECT_EQ(l->mMaxEleId, 3u);
  EXPECT_EQ(l->mFind(10, &p, nullptr), uFalse);
  EXPECT_STREQ(errorData.string, "out of boundary (10)/(10)");
  // A null output pointer is refused even for a used slot.
  EXPECT_EQ(l->mFind(2, nullptr, nullptr), uFalse);
  EXPECT_STREQ(errorData.string, "Invalid NULL Input for GenShmArray::mFind()");
}

TEST_F(ScfgList, CleanEmptiesButKeepsTheCursor) {
  TRecList* l = make(6);
  ASSERT_NE(l, nullptr);
  for (int i = 0; i < 4; ++i) {
    TRec r = rec(i);
    ASSERT_NE(l->mSet(&r, nullptr, nullptr), nullptr);
  }
  l->mRewind(3);
  // mClean zeroes every slot and returns the counters to their fresh values. It leaves the
  // iterator position at 3.
  l->mClean();
  EXPECT_EQ(l->mRewindIdx, 3u);
  EXPECT_EQ(l->mHoldNum, 0u);
  EXPECT_EQ(l->mMaxEleId, 1u);
  EXPECT_EQ(l->mMinEmptyId, 0u);
  l->mRewind(0);
  TRecList::Ele* e = nullptr;
  ASSERT_EQ(l->mNext(&e, nullptr), uTrue);
  EXPECT_EQ(e->mObj.mA, 0u);
  EXPECT_EQ(e->mObj.mText[0], '\0');  // slots zeroed whole
}

// Formatting and choosing the lock are separate steps. mInitBase lays out the area and reports the
// bytes it used, while mIsValid is set only by mInit.
TEST_F(ScfgList, AreaTooSmallIsRefused) {
  PrivSeg seg(4096);
  ASSERT_NE(seg.addr(), nullptr);
  TRecList* l = reinterpret_cast<TRecList*>(seg.addr());
  xui64 need = TRecList::mGetRequiredSize(8);
  EXPECT_EQ(l->mInitBase(need - 1, 8, 0, nullptr), uFalse);
  char want[96];
  // The text gives the required size first and then the size that was offered.
  snprintf(want, sizeof(want), "too small assigned shm (%lu)/(%lu)", static_cast<unsigned long>(need),
           static_cast<unsigned long>(need - 1));
  EXPECT_STREQ(errorData.string, want);
  EXPECT_EQ(l->mIsValid, uFalse);
  xui64 used = 0;
  EXPECT_EQ(l->mInitBase(need, 8, 0, &used), uTrue);
  EXPECT_EQ(used, need);
  EXPECT_EQ(l->mIsValid, uFalse);  // formatted, but no lock chosen yet
  // A list without slots is formatted too and is full at once.
  EXPECT_EQ(l->mInit(TRecList::mGetRequiredSize(0), 0, 0, nullptr), uTrue);
  TRec r = rec(1);
  EXPECT_EQ(l->mSet(&r, nullptr, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "Array is Full. mMinEmptyId(0)==mMaxEleNum(0)");
}

TEST_F(ScfgList, StaleFreeMarkIsLookedUpAgain) {
  TRecList* l = make(6);
  ASSERT_NE(l, nullptr);
  TRec a = rec(1, "a"), b = rec(2, "b");
  ASSERT_NE(l->mISet(&a, 0, nullptr, uFalse), nullptr);
  ASSERT_NE(l->mISet(&b, 3, nullptr, uFalse), nullptr);
  // Forcing the mark onto a used slot simulates stale bookkeeping.
  l->mMinEmptyId = 3;  // points at a used slot
  TRec c = rec(3, "c");
  xui32 idx = 0;
  ASSERT_NE(l->mSet(&c, nullptr, &idx), nullptr);
  // mSet does not trust the mark. It finds slot 1, the lowest free slot, and then moves the mark
  // on to the next free slot, 2.
  EXPECT_EQ(idx, 1u);
  TRec* p = nullptr;
  ASSERT_EQ(l->mFind(3, &p, nullptr), uTrue);
  EXPECT_STREQ(p->mText, "b");  // never overwritten
  EXPECT_EQ(l->mMinEmptyId, 2u);
  l->mMinEmptyId = 3;
  // The stale mark is set again and mPreSet recovers it the same way. Slots 0 to 3 are now held,
  // which gives the count of 4.
  ASSERT_NE(l->mPreSet(&idx, nullptr), nullptr);
  EXPECT_EQ(idx, 2u);
  EXPECT_EQ(l->mHoldNum, 4u);
}

TEST_F(ScfgList, PreSetReservesWithoutCopying) {
  TRecList* l = make(4);
  ASSERT_NE(l, nullptr);
  xui32 idx = 9, uidx = 9;
  // mPreSet reserves the lowest free slot and returns its record for the caller to fill in place.
  // Here both index outputs are 0.
  TRec* p = l->mPreSet(&idx, &uidx);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(idx, 0u);
  EXPECT_EQ(uidx, 0u);
  p->mA = 42;
  TRec* q = nullptr;
  ASSERT_EQ(l->mFind(0, &q, nullptr), uTrue);
  EXPECT_EQ(q->mA, 42u);
  EXPECT_EQ(l->mPreSet(nullptr, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "Invalid NULL base ptr");
  EXPECT_EQ(l->mPreISet(0, nullptr, uFalse), nullptr);
  EXPECT_STREQ(errorData.string, "Already Used idx(0)");
  // A forced pre-set of a used slot returns the same record and does not count it twice.
  EXPECT_EQ(l->mPreISet(0, nullptr, uTrue), p);
  EXPECT_EQ(l->mHoldNum, 1u);
  // Reserving slot 3 raises the mark to 4.
  EXPECT_NE(l->mPreISet(3, nullptr, uFalse), nullptr);
  EXPECT_EQ(l->mMaxEleId, 4u);
  EXPECT_EQ(l->mPreISet(4, nullptr, uTrue), nullptr);
  EXPECT_STREQ(errorData.string, "Out of Range (4)/(0,4)");
}

// The two mappings are at different addresses. Because slots are located by offset, a record
// written through either mapping is found through the other at the same index.
TEST_F(ScfgList, TwoMappingsSeeTheSameRecordsAtTheSameIndexes) {
  TRecList* l = make(8);
  ASSERT_NE(l, nullptr);
  char* second = mSeg->mapAgain();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, mSeg->addr());
  TRecList* l2 = reinterpret_cast<TRecList*>(second);
  TRec r = rec(77, "shared");
  ASSERT_NE(l->mISet(&r, 5, nullptr, uFalse), nullptr);
  TRec s = rec(78, "other");
  ASSERT_NE(l2->mSet(&s, nullptr, nullptr), nullptr);  // written through the second mapping
  TRec *p = nullptr, *q = nullptr;
  ASSERT_EQ(l2->mFind(5, &p, nullptr), uTrue);
  EXPECT_EQ(0, memcmp(p, &r, sizeof(r)));
  // The record lies at the same byte offset from each mapping's base.
  EXPECT_EQ(reinterpret_cast<char*>(p) - second, reinterpret_cast<char*>(&l->mSlot(5)->mObj) - mSeg->addr());
  ASSERT_EQ(l->mFind(0, &q, nullptr), uTrue);
  EXPECT_STREQ(q->mText, "other");
  EXPECT_EQ(l->mHoldNum, 2u);
}

TEST_F(ScfgList, CorruptSlotOffsetIsRefusedNotFollowed) {
  TRecList* l = make(4);
  ASSERT_NE(l, nullptr);
  TRec r = rec(1);
  ASSERT_NE(l->mISet(&r, 1, nullptr, uFalse), nullptr);
  xi64* off = reinterpret_cast<xi64*>(mSeg->addr() + 168);
  // 2^40 points far outside the segment.
  off[1] = 1LL << 40;
  TRec* p = nullptr;
  EXPECT_EQ(l->mFind(1, &p, nullptr), uFalse);
  EXPECT_NE(std::string(errorData.string).find("corrupt slot offset idx(1)"), std::string::npos);
  // Even a forced write is refused rather than following the bad offset.
  EXPECT_EQ(l->mISet(&r, 1, nullptr, uTrue), nullptr);
  l->mRewind();
  // Slot 1 was the only used slot, and the iterator skips it instead of following the offset, so
  // it yields nothing.
  EXPECT_EQ(l->mNext(&p, nullptr, nullptr), uFalse);
}

TEST_F(ScfgList, PrintsTheHeadTheElementsAndTheUsedSlots) {
  TRecList* l = make(4);
  ASSERT_NE(l, nullptr);
  TRec r = rec(0x11223344, "x");
  ASSERT_NE(l->mISet(&r, 2, nullptr, uFalse), nullptr);
  char buf[2048];
  xui32 n = l->mPrint(buf, sizeof(buf), 1);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(strlen(buf), n);
  std::string t(buf);
  // The header shows the head size and each field in hex, followed by decimal in brackets.
  EXPECT_EQ(t.rfind("     <TRecList> Size[168]\n", 0), 0u);
  EXPECT_NE(t.find("          mMaxEleNum = 0x4(4)\n"), std::string::npos);
  EXPECT_NE(t.find("          mIsValid = uTrue\n"), std::string::npos);
  EXPECT_NE(t.find("          mArrayOffset = 0xA8(168)\n"), std::string::npos);
  EXPECT_NE(t.find("          mUserArg = 0x5001(20481)\n"), std::string::npos);
  errorData.string[0] = '\0';
  // With a 60-byte buffer the call returns 0, and the text names the field at which the space ran
  // out.
  EXPECT_EQ(l->mPrint(buf, 60, 0), 0u);
  EXPECT_STREQ(errorData.string, "<mPrint> Exceed buffLen(60) at mSizeOfGenBase");
  EXPECT_EQ(l->mPrint(nullptr, 10, 0), 0u);
  EXPECT_STREQ(errorData.string, "<TRecList::mPrint> buff is NULL");

  n = l->mSlot(2)->mPrint(buf, sizeof(buf), 0);
  ASSERT_GT(n, 0u);
  t = buf;
  EXPECT_NE(t.find("<TRecListEle> Size[32]\n"), std::string::npos);
  EXPECT_NE(t.find("mIsUsed = uTrue\n"), std::string::npos);
  // The record is dumped byte by byte, so the first word appears as 44332211, the order in which a
  // little-endian host stores it.
  EXPECT_NE(t.find("(TRec)mObj Hex Dump Size =   24\n44332211 78"), std::string::npos);

  // A record of 2048 bytes or more is not dumped.
  HostInfoListEle host;
  memset(&host, 0, sizeof(host));
  n = host.mPrint(buf, sizeof(buf), 0);
  ASSERT_GT(n, 0u);
  // A record of 16756 bytes is named with its size but not dumped.
  EXPECT_NE(std::string(buf).find(" Size(16756) is too big(>= 2048)\n"), std::string::npos);

  // With no arguments, the text left behind gives each used slot's index and record address, here
  // only slot 2.
  l->mPrint();
  char want[64];
  snprintf(want, sizeof(want), "[2,%p]", static_cast<void*>(&l->mSlot(2)->mObj));
  EXPECT_STREQ(errorData.string, want);
}

TEST_F(ScfgList, SemaphoreLockedListWorksAndReportsAMissingSet) {
  scfgtest::Keys keys;  // a unique key for the semaphore set, removed afterwards
  key_t semKey = keys.tool();
  // The semaphore set is created before the list, since mInit with a key opens an existing set.
  int semId = uSemCreate(semKey, 1);
  ASSERT_GE(semId, 0);
  PrivSeg seg(TRecList::mGetRequiredSize(4));
  ASSERT_NE(seg.addr(), nullptr);
  TRecList* l = reinterpret_cast<TRecList*>(seg.addr());
  // A key argument selects the semaphore lock instead of the mutex.
  ASSERT_EQ(l->mInit(&semKey, TRecList::mGetRequiredSize(4), 4, 0, nullptr), uTrue);
  EXPECT_EQ(l->mSem.mIsValid, uTrue);
  EXPECT_EQ(l->mMutex.mIsValid, uFalse);
  EXPECT_EQ(l->mSem.mKey, semKey);
  TRec r = rec(5);
  EXPECT_NE(l->mSet(&r, nullptr, nullptr), nullptr);
  EXPECT_EQ(l->mReset(0), uTrue);
  uSemDelete(semId);
  // The set is gone: every writer refuses and changes nothing.
  EXPECT_EQ(l->mSet(&r, nullptr, nullptr), nullptr);
  // The failed lock is named in the text, and the earlier reset stays in force with a hold count
  // of 0.
  EXPECT_NE(std::string(errorData.string).find("mSem.mLock("), std::string::npos);
  EXPECT_EQ(l->mHoldNum, 0u);
  // No set was created at this second key, so the open fails.
  key_t missing = keys.plsm();
  EXPECT_EQ(l->mInit(&missing, TRecList::mGetRequiredSize(4), 4, 0, nullptr), uFalse);
  EXPECT_NE(std::string(errorData.string).find("mSem->mOpen("), std::string::npos);
}

// Eight processes append 500 status records each into one list.
TEST(ScfgListConcurrency, ForkedWritersEachRecordStoredOnce) {
  // 8 × 500 = 4000 records in all.
  constexpr int kWriters = 8;
  constexpr int kEach = 500;
  PrivSeg seg(BlkStsList::mGetRequiredSize(CFGSHM_BLKSTS_NUM));
  ASSERT_NE(seg.addr(), nullptr);
  BlkStsList* l = reinterpret_cast<BlkStsList*>(seg.addr());
  ASSERT_EQ(l->mInit(BlkStsList::mGetRequiredSize(CFGSHM_BLKSTS_NUM), CFGSHM_BLKSTS_NUM, 0, nullptr), uTrue);
  pid_t kids[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    kids[w] = fork();
    ASSERT_GE(kids[w], 0);
    if (kids[w] == 0) {
      int bad = 0;
      for (int i = 0; i < kEach; ++i) {
        BlkSts s;
        memset(&s, 0, sizeof(s));
        // Each writer gets its own high half, so every id is unique. For example, writer 0's
        // record 7 is 0x10007.
        s.mIpcID.ipcid_i = static_cast<xIpcID>((w + 1) << 16 | i);
        s.mPid = getpid();
        if (l->mSet(&s, nullptr, nullptr) == nullptr) bad++;
      }
      // _exit ends the child at once. It never returns into the test body, where PrivSeg's
      // destructor would remove the segment, or into the rest of the test run. The exit status
      // tells the parent whether any mSet failed.
      _exit(bad == 0 ? 0 : 1);
    }
  }
  for (int w = 0; w < kWriters; ++w) {
    int st = 0;
    ASSERT_EQ(waitpid(kids[w], &st, 0), kids[w]);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  // All three counters at 4000 mean no slot was lost or taken twice.
  EXPECT_EQ(l->mHoldNum, static_cast<xui32>(kWriters * kEach));
  EXPECT_EQ(l->mMaxEleId, static_cast<xui32>(kWriters * kEach));
  EXPECT_EQ(l->mMinEmptyId, static_cast<xui32>(kWriters * kEach));
  std::set<xIpcID> seen;
  for (xui32 i = 0; i < CFGSHM_BLKSTS_NUM; ++i) {
    BlkSts* p = nullptr;
    if (l->mFind(i, &p, nullptr) == uTrue) {
      // A duplicate id would make insert return false.
      EXPECT_TRUE(seen.insert(p->mIpcID.ipcid_i).second);
    }
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kEach));
}

// A writer that dies holding the list's mutex: the next writer takes the lock
// over and recounts the list from its slots.
TEST(ScfgListConcurrency, WriterDyingInsideTheLockIsRecovered) {
  // A list with one record at slot 3, whose lock a child then takes and never releases.
  PrivSeg seg(TRecList::mGetRequiredSize(8));
  ASSERT_NE(seg.addr(), nullptr);
  TRecList* l = reinterpret_cast<TRecList*>(seg.addr());
  ASSERT_EQ(l->mInit(TRecList::mGetRequiredSize(8), 8, 0, nullptr), uTrue);
  TRec a = rec(1);
  ASSERT_NE(l->mISet(&a, 3, nullptr, uFalse), nullptr);
  pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    // The lock is taken and the counters are left wrong. The process then ends while still holding
    // the lock.
    l->mMutex.mLock();
    l->mHoldNum = 77;  // half-done bookkeeping
    l->mMinEmptyId = 3;
    _exit(0);
  }
  int st = 0;
  ASSERT_EQ(waitpid(kid, &st, 0), kid);
  TRec b = rec(2);
  xui32 idx = 99;
  // The parent's mSet returns instead of blocking and writes to slot 0. The counts are rebuilt
  // from the slots: slots 0 and 3 are used, so the hold count is 2, the mark is 3 + 1 = 4 and the
  // lowest free slot is 1.
  ASSERT_NE(l->mSet(&b, nullptr, &idx), nullptr);
  EXPECT_EQ(idx, 0u);
  EXPECT_EQ(l->mHoldNum, 2u);
  EXPECT_EQ(l->mMaxEleId, 4u);
  EXPECT_EQ(l->mMinEmptyId, 1u);
}

}  // namespace
