// The OAM id-table family on a real segment: layout in bytes, the
// round-robin free-slot search, the writers' refusals, lookups, the shared
// iteration cursor, the printers' room checks, the semaphore lock mode, a
// holder that dies inside the table mutex, and damaged heads and offsets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/sem.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OamShmTestUtil.h"

using oamtest::forkChild;
using oamtest::PrivateSeg;
using oamtest::Signal;
using oamtest::waitChild;

namespace {

constexpr xui32 kRows = 6;

// A ProfileShmUID of six rows at the start of a private segment.
class FamilyTest : public ::testing::Test {
 protected:
  FamilyTest() : mSeg(64 * 1024) {}
  void SetUp() override {
    ASSERT_NE(mSeg.ptr(), nullptr);
    tbl = reinterpret_cast<ProfileShmUID*>(mSeg.ptr());
    xui64 used = 0;
    ASSERT_TRUE(tbl->mInit(ProfileShmUID::mGetRequiredSize(kRows), 0, kRows, 7, &used));
    ASSERT_EQ(used, ProfileShmUID::mGetRequiredSize(kRows));
    errorData.string[0] = '\0';
  }
  xi32 preSet() {
    xi32 uid = -1;
    ProfileTYPE* row = nullptr;
    if (!tbl->mPreSet(&uid, &row)) return -1;
    return uid;
  }
  std::string err() const { return errorData.string; }

  PrivateSeg mSeg;
  ProfileShmUID* tbl = nullptr;
};

TEST_F(FamilyTest, LayoutIsTheRegionFormat) {
  EXPECT_EQ(ProfileShmUID::mGetRequiredSize(kRows), 168u + 8 * kRows + 64 * kRows);
  EXPECT_EQ(tbl->mMaxEleNum, kRows);
  EXPECT_EQ(tbl->mMinEleIndex, 0);
  EXPECT_EQ(tbl->mMaxEleIndex, static_cast<xi32>(kRows - 1));
  EXPECT_EQ(tbl->mLastEle, kRows - 1);
  EXPECT_EQ(tbl->mHoldNum, 0u);
  EXPECT_EQ(tbl->mIsValid, uTrue);
  EXPECT_EQ(tbl->mUserArg, 7u);
  EXPECT_EQ(tbl->mArrayOffset, 168);
  EXPECT_EQ(tbl->mObjOffset, static_cast<xi64>(168 + 8 * kRows));
  EXPECT_EQ(tbl->mMutex.mIsValid, uTrue);
  EXPECT_EQ(tbl->mSem.mIsValid, uFalse);
  // The allocator head: the region, 56 bytes of head, nothing left over.
  EXPECT_EQ(tbl->mShmMat.mBuffSize, ProfileShmUID::mGetRequiredSize(kRows));
  EXPECT_EQ(tbl->mShmMat.mOffset, 56);
  EXPECT_EQ(tbl->mShmMat.mFreeSize, 0u);
  EXPECT_EQ(tbl->mShmMat.mCurOffset, static_cast<xi64>(ProfileShmUID::mGetRequiredSize(kRows)));
  const xi64* offsets = reinterpret_cast<const xi64*>(mSeg.ptr() + 168);
  for (xui32 i = 0; i < kRows; ++i) EXPECT_EQ(offsets[i], static_cast<xi64>(168 + 8 * kRows + 64 * i)) << i;
  EXPECT_TRUE(tbl->mChkLayout(kRows));
  EXPECT_FALSE(tbl->mChkLayout(kRows + 1));
}

TEST_F(FamilyTest, RoundRobinSearch) {
  for (xi32 i = 0; i < 5; ++i) EXPECT_EQ(preSet(), i);
  ASSERT_TRUE(tbl->mReset(1));
  // The search goes on after the last slot chosen: 5, then round to 1.
  EXPECT_EQ(preSet(), 5);
  EXPECT_EQ(preSet(), 1);
  EXPECT_EQ(tbl->mHoldNum, kRows);
  EXPECT_EQ(preSet(), -1);
  EXPECT_EQ(err(), "Max Hold Num Over (6)/(6)");
  xi32 uid = -1;
  EXPECT_FALSE(tbl->mGetNextEleId(&uid));
  EXPECT_EQ(err(), "Max Hold Num Over (6)/(6)");
  ASSERT_TRUE(tbl->mReset(3));
  // mGetNextEleId searches but takes nothing.
  ASSERT_TRUE(tbl->mGetNextEleId(&uid));
  EXPECT_EQ(uid, 3);
  EXPECT_EQ(tbl->mHoldNum, kRows - 1);
  EXPECT_EQ(tbl->mIsUsed(3), uFalse);
}

TEST_F(FamilyTest, WritersByIdAndTheirRefusals) {
  ProfileTYPE row;
  memset(&row, 0, sizeof(row));
  row.criVal = 90;
  struct Case {
    const char* label;
    std::function<bool()> call;
    std::string text;
  };
  ProfileTYPE* out = nullptr;
  xi32 uid = 0;
  ASSERT_TRUE(tbl->mISet(2, &row, nullptr, uFalse));
  const Case cases[] = {
      {"mISet used, not forced", [&] { return tbl->mISet(2, &row, nullptr, uFalse) == uTrue; }, "Already Used uid(2)"},
      {"mPreISet used", [&] { return tbl->mPreISet(2, &out, nullptr, uFalse) == uTrue; }, "Already Used uid(2)"},
      {"mISet beyond", [&] { return tbl->mISet(6, &row, nullptr, uFalse) == uTrue; }, "Out of Range uid(6)"},
      {"mISet below", [&] { return tbl->mISet(-1, &row, nullptr, uTrue) == uTrue; }, "Out of Range uid(-1)"},
      {"mISet null", [&] { return tbl->mISet(1, nullptr, nullptr, uFalse) == uTrue; },
       "Invalid NULL Input for GenShmUId::mISet()"},
      {"mPreISet null", [&] { return tbl->mPreISet(1, nullptr, nullptr, uFalse) == uTrue; },
       "Invalid NULL Input for GenShmUId::mPreISet()"},
      {"mSet by id used", [&] { return tbl->mSet(2, &row) != nullptr; }, "mEle[2] is Already used"},
      {"mSet by id beyond", [&] { return tbl->mSet(9, &row) != nullptr; }, "Out of Range uid(9)"},
      {"mSet search null", [&] { return tbl->mSet(&uid, nullptr) != nullptr; },
       "Invalid NULL Input for GenShmUId::mSet()"},
      {"mPreSet null", [&] { return tbl->mPreSet(nullptr, &out) == uTrue; },
       "Invalid NULL Input for GenShmUId::mPreSet()"},
      {"mModify free", [&] { return tbl->mModify(4, &row) == uTrue; }, "Not Used"},
      {"mModify null", [&] { return tbl->mModify(2, nullptr) == uTrue; },
       "Invalid NULL Input for GenShmUId::mModify()"},
      {"mReset free", [&] { return tbl->mReset(4) == uTrue; }, "Not Used"},
      {"mReset beyond", [&] { return tbl->mReset(6) == uTrue; }, "Out of Range uid(6)"},
      {"mFind beyond", [&] { return tbl->mFind(6, &out) == uTrue; }, "Out of Range uid(6)/(0,5)"},
      {"mFind free", [&] { return tbl->mFind(4, &out) == uTrue; }, "ele(4) is Not Used"},
      {"mFind null", [&] { return tbl->mFind(2, nullptr) == uTrue; }, "Invalid NULL Input for GenShmUId::mFind()"},
      {"mFindEle beyond", [&] {
         ProfileShmUIDEle* e = nullptr;
         return tbl->mFindEle(kRows, &e) == uTrue;
       }, "Out of Range uid(6)"},
      {"mIsUsed beyond", [&] { return tbl->mIsUsed(6) == uTrue; }, "Out of Range uid(6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    errorData.string[0] = '\0';
    EXPECT_FALSE(c.call());
    EXPECT_EQ(err(), c.text);
    EXPECT_EQ(tbl->mHoldNum, 1u);
  }
}

TEST_F(FamilyTest, StoresAndOverwrites) {
  ProfileTYPE row;
  memset(&row, 0, sizeof(row));
  row.criVal = 1;
  xi32 uid = -1;
  ProfileTYPE* stored = tbl->mSet(&uid, &row);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(uid, 0);
  EXPECT_EQ(stored->criVal, 1u);
  row.criVal = 2;
  ProfileShmUIDEle* ele = nullptr;
  // Forced over a used slot: the row changes, the count does not.
  ASSERT_TRUE(tbl->mISet(0, &row, &ele, uTrue));
  EXPECT_EQ(tbl->mHoldNum, 1u);
  EXPECT_EQ(ele->mBase.criVal, 2u);
  row.criVal = 3;
  ASSERT_NE(tbl->mSet(4, &row), nullptr);
  EXPECT_EQ(tbl->mLastEle, 0u);  // a set by id leaves the search alone
  row.criVal = 4;
  ASSERT_TRUE(tbl->mModify(4, &row));
  ProfileTYPE* found = nullptr;
  ASSERT_TRUE(tbl->mFind(4, &found));
  EXPECT_EQ(found->criVal, 4u);
  // A freed row keeps its bytes until the slot is taken again.
  ASSERT_TRUE(tbl->mReset(4));
  ASSERT_TRUE(tbl->mFindEle(4, &ele));
  EXPECT_EQ(ele->mIsUsed, uFalse);
  EXPECT_EQ(ele->mBase.criVal, 4u);
  // mPreISet hands the old row out.
  ASSERT_TRUE(tbl->mPreISet(4, &found, nullptr, uFalse));
  EXPECT_EQ(found->criVal, 4u);
  EXPECT_EQ(tbl->mHoldNum, 2u);
}

TEST_F(FamilyTest, ElementOperationsLeaveTheCount) {
  ProfileShmUIDEle* ele = nullptr;
  ASSERT_TRUE(tbl->mFindEle(1, &ele));
  ProfileTYPE row;
  memset(&row, 0, sizeof(row));
  row.minVal = 5;
  ASSERT_TRUE(ele->mSet(&row));
  EXPECT_FALSE(ele->mSet(&row));
  EXPECT_EQ(err(), "Already Used");
  EXPECT_TRUE(ele->mModify(&row));
  EXPECT_EQ(tbl->mHoldNum, 0u);
  EXPECT_EQ(tbl->mIsUsed(1), uTrue);
  EXPECT_TRUE(ele->mReset());
  EXPECT_FALSE(ele->mReset());
  EXPECT_EQ(err(), "Not Used");
  EXPECT_FALSE(ele->mModify(&row));
  EXPECT_FALSE(ele->mSet(nullptr));
  EXPECT_EQ(err(), "Invalid NULL Input for name2(GenShmUId,Ele)::mSet()");
}

TEST_F(FamilyTest, IterationAndTheSharedCursor) {
  ProfileTYPE row;
  memset(&row, 0, sizeof(row));
  for (xi32 id : {1, 3, 4}) ASSERT_TRUE(tbl->mISet(id, &row, nullptr, uFalse));
  ProfileTYPE* base = nullptr;
  xi32 uid = -1;
  ASSERT_TRUE(tbl->mRewind());
  ASSERT_TRUE(tbl->mNext(&base, &uid));
  EXPECT_EQ(uid, 1);
  // The cursor lives in the segment: another process moves it on.
  pid_t child = forkChild([&] {
    ProfileTYPE* b = nullptr;
    xi32 u = -1;
    return (tbl->mNext(&b, &u) && u == 3) ? 0 : 1;
  });
  ASSERT_EQ(waitChild(child), 0);
  EXPECT_EQ(tbl->mRewindIdx, 4u);
  ASSERT_TRUE(tbl->mNext(&base, &uid));
  EXPECT_EQ(uid, 4);
  // No used slot left: uFalse, cursor where it was.
  EXPECT_FALSE(tbl->mNext(&base, &uid));
  EXPECT_EQ(tbl->mRewindIdx, 5u);
  EXPECT_FALSE(tbl->mNext(nullptr, &uid));

  // The element form walks every slot, used or not, and stops at the end.
  ASSERT_TRUE(tbl->mRewindKey(4));
  ProfileShmUIDEle* ele = nullptr;
  xui32 idx = 0;
  ASSERT_TRUE(tbl->mNext(&ele, &idx));
  EXPECT_EQ(idx, 4u);
  EXPECT_EQ(ele->mIsUsed, uTrue);
  ASSERT_TRUE(tbl->mNext(&ele, &idx));
  EXPECT_EQ(idx, 5u);
  EXPECT_EQ(ele->mIsUsed, uFalse);
  EXPECT_FALSE(tbl->mNext(&ele, &idx));

  // mClean frees every slot and leaves the cursor one past the last freed.
  ASSERT_TRUE(tbl->mClean());
  EXPECT_EQ(tbl->mHoldNum, 0u);
  EXPECT_EQ(tbl->mRewindIdx, 5u);
  ASSERT_TRUE(tbl->mClean());
  EXPECT_EQ(tbl->mRewindIdx, 0u);
}

TEST_F(FamilyTest, PrintStopsBeforeTheBufferEnds) {
  char buff[4096];
  xui32 n = tbl->mPrint(buff, sizeof(buff), 1);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(strlen(buff), n);
  std::string text(buff);
  EXPECT_EQ(text.rfind("     <ProfileShmUID> Size[168]\n", 0), 0u);
  EXPECT_NE(text.find("          mMaxEleNum = 0x6(6)\n"), std::string::npos);
  EXPECT_NE(text.find("mIsValid = uTrue\n"), std::string::npos);
  EXPECT_NE(text.find("mArrayOffset = 0xA8(168)\n"), std::string::npos);
  EXPECT_NE(text.find("mRewindIdx = 0x0(0)\n"), std::string::npos);

  // Every length below the full text stops at some line with 0, leaving the
  // first Exceed text only; nothing is ever written at or past buffLen.
  for (xui32 len = 1; len < n + 40; ++len) {
    std::vector<char> small(len + 16, '\x7f');
    errorData.string[0] = '\0';
    xui32 got = tbl->mPrint(small.data(), len, 1);
    for (xui32 i = len; i < len + 16; ++i) ASSERT_EQ(small[i], '\x7f') << len;
    if (got == 0) {
      ASSERT_EQ(err().rfind("<mPrint> Exceed buffLen(" + std::to_string(len) + ") at ", 0), 0u) << err();
    } else {
      ASSERT_EQ(got, n);
    }
  }
  // The Exceed text does not replace an earlier reason.
  snprintf(errorData.string, sizeof(errorData.string), "%s", "earlier");
  EXPECT_EQ(tbl->mPrint(buff, 50, 0), 0u);
  EXPECT_EQ(err(), "earlier");
  EXPECT_EQ(tbl->mPrint(nullptr, 50, 0), 0u);
  EXPECT_EQ(err(), "<ProfileShmUID::mPrint> buff is NULL");
}

TEST_F(FamilyTest, ElementPrintWithHexDump) {
  ProfileTYPE row;
  memset(&row, 0, sizeof(row));
  row.sysType = 0x01020304;
  ASSERT_TRUE(tbl->mISet(0, &row, nullptr, uFalse));
  ProfileShmUIDEle* ele = nullptr;
  ASSERT_TRUE(tbl->mFindEle(0, &ele));
  char buff[2048];
  xui32 n = ele->mPrint(buff, sizeof(buff), 0);
  ASSERT_GT(n, 0u);
  std::string text(buff);
  EXPECT_EQ(text.rfind("<ProfileShmUIDEle> Size[64]\n     mIsUsed = uTrue\n     (ProfileTYPE)mBase Hex Dump Size =   48\n"
                       "04030201 ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n     mUserIdx = 0x0(0)\n"), std::string::npos);
  for (xui32 len = 1; len < n; ++len) {
    std::vector<char> small(len + 8, '\x7f');
    errorData.string[0] = '\0';
    ASSERT_EQ(ele->mPrint(small.data(), len, 0), 0u);
    for (xui32 i = len; i < len + 8; ++i) ASSERT_EQ(small[i], '\x7f');
  }
}

TEST(FamilyInit, RefusesWhatCannotBeLaidOut) {
  PrivateSeg seg(8192);
  RegInfoShmUID* t = reinterpret_cast<RegInfoShmUID*>(seg.ptr());
  EXPECT_FALSE(t->mInit(4096, 0, 0, 0));
  EXPECT_STREQ(errorData.string, "<GenShmUId::mInit> invalid maxEleNum(0)");
  EXPECT_EQ(t->mIsValid, uFalse);
  EXPECT_FALSE(t->mInit(RegInfoShmUID::mGetRequiredSize(10) - 8, 0, 10, 0));
  EXPECT_FALSE(t->mInit(8192, INT32_MAX, 2, 0));
  // Ids from a first index other than 0.
  ASSERT_TRUE(t->mInit(8192, 100, 3, 0));
  RegInfoTYPE* row = nullptr;
  xi32 uid = -1;
  ASSERT_TRUE(t->mPreSet(&uid, &row));
  EXPECT_EQ(uid, 100);
  EXPECT_FALSE(t->mFind(99, &row));
  EXPECT_STREQ(errorData.string, "Out of Range uid(99)/(100,102)");
  EXPECT_FALSE(t->mISet(99, row, nullptr, uFalse));
  EXPECT_STREQ(errorData.string, "Out of Range uid(-1)");
  // The rows of this table lie 24 bytes apart with the row at 4.
  RegInfoShmUIDEle* e0 = nullptr;
  RegInfoShmUIDEle* e1 = nullptr;
  ASSERT_TRUE(t->mFindEle(0, &e0));
  ASSERT_TRUE(t->mFindEle(1, &e1));
  EXPECT_EQ(reinterpret_cast<char*>(e1) - reinterpret_cast<char*>(e0), 24);
  EXPECT_EQ(reinterpret_cast<char*>(&e0->mBase) - reinterpret_cast<char*>(e0), 4);
}

TEST(FamilyInit, LayoutWithoutLockThenSemaphoreMode) {
  PrivateSeg seg(8192);
  RegInfoShmUID* t = reinterpret_cast<RegInfoShmUID*>(seg.ptr());
  ASSERT_TRUE(t->mInitBase(8192, 0, 4, 0));
  EXPECT_EQ(t->mIsValid, uFalse);
  RegInfoTYPE* row = nullptr;
  xi32 uid = -1;
  // No lock mode yet: the writers refuse instead of locking anything.
  EXPECT_FALSE(t->mPreSet(&uid, &row));

  const key_t key = static_cast<key_t>(0x5F000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8));
  oamtest::removeKey(key);
  int set = semget(key, 3, IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_GE(set, 0);
  semctl(set, 0, SETVAL, 1);
  semctl(set, 1, SETVAL, 1000);
  ASSERT_TRUE(t->mSetSemMode(key));
  EXPECT_EQ(t->mIsValid, uTrue);
  EXPECT_EQ(t->mSem.mIsValid, uTrue);
  EXPECT_EQ(t->mMutex.mIsValid, uFalse);
  ASSERT_TRUE(t->mPreSet(&uid, &row));
  EXPECT_EQ(semctl(set, 0, GETVAL), 1);  // taken and given back

  key_t k2 = key;
  ASSERT_TRUE(t->mInit(&k2, 8192, 0, 4, 0));
  EXPECT_EQ(t->mSem.mId, set);
  ASSERT_TRUE(t->mPreSet(&uid, &row));
  EXPECT_EQ(uid, 0);
  ASSERT_TRUE(t->mSetMutexMode());
  EXPECT_EQ(t->mMutex.mIsValid, uTrue);
  EXPECT_EQ(t->mSem.mIsValid, uFalse);
  ASSERT_TRUE(t->mReset(0));
  semctl(set, 0, IPC_RMID);

  key_t gone = key + 1;
  oamtest::removeKey(gone);
  EXPECT_FALSE(t->mInit(&gone, 8192, 0, 4, 0));
  EXPECT_EQ(std::string(errorData.string).rfind("mSem->mOpen(0x", 0), 0u) << errorData.string;
}

// A process that dies holding the table mutex half-way through a claim (the
// slot marked, the count not yet raised) leaves the table usable, and the
// count is repaired by the next writer.
TEST_F(FamilyTest, HolderDiedInsideTheMutex) {
  oamtest::killWhileHolding([&] {
    ProfileShmUIDEle* e = nullptr;
    if (!tbl->mMutex.mLock() || !tbl->mFindEle(0, &e)) return false;
    e->mIsUsed = uTrue;
    return true;
  });
  EXPECT_EQ(tbl->mHoldNum, 0u);
  xi32 uid = -1;
  ProfileTYPE* row = nullptr;
  ASSERT_TRUE(tbl->mPreSet(&uid, &row));
  EXPECT_EQ(uid, 1);
  EXPECT_EQ(tbl->mHoldNum, 2u);
  ASSERT_TRUE(tbl->mReset(0));
  EXPECT_EQ(tbl->mHoldNum, 1u);
}

TEST_F(FamilyTest, DamagedOffsetsAreNeverFollowed) {
  xi64* offsets = reinterpret_cast<xi64*>(mSeg.ptr() + 168);
  offsets[2] = 1 << 30;
  ProfileTYPE* row = nullptr;
  ProfileTYPE value;
  memset(&value, 0, sizeof(value));
  EXPECT_FALSE(tbl->mFind(2, &row));
  EXPECT_STREQ(errorData.string, "corrupt slot offset idx(2) offset(1073741824)");
  EXPECT_FALSE(tbl->mISet(2, &value, nullptr, uFalse));
  // The search passes over the damaged slot.
  for (xi32 want : {0, 1, 3, 4, 5}) {
    xi32 uid = -1;
    ASSERT_TRUE(tbl->mPreSet(&uid, &row));
    EXPECT_EQ(uid, want);
  }
  xi32 uid = -1;
  EXPECT_FALSE(tbl->mPreSet(&uid, &row));
  EXPECT_STREQ(errorData.string, "No Ele is available");
  tbl->mArrayOffset = 4096;
  EXPECT_FALSE(tbl->mFind(0, &row));
  EXPECT_FALSE(tbl->mChkLayout(kRows));
}

}  // namespace
