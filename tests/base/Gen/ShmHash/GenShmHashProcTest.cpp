// Shared-memory hash table between processes: a keyed segment opened through
// the segment handler, attached by forked children through their own
// mappings, and the part lock held, or abandoned, by a child.
#include <gtest/gtest.h>

#include <signal.h>

#include "GenShmHashTestRec.h"
#include "UShm.h"
#include "UShmHandler.h"

using namespace hashfix;
using shmtest::Children;
using shmtest::Pipe;

namespace {

constexpr xui32 kClust = 2;
constexpr size_t kExtra = 64;  // a flag area behind the table

class GenShmHashProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mKey = mKeys.mNew();
    mTblSize = AorShmHash::mGetRequiredSize(1, 128, 10, 4);
    ASSERT_EQ(mShm.mOpen(mKey, mTblSize + kExtra, uTrue), uTrue);
    ASSERT_EQ(mShm.mIsCreated, uTrue);
    mFront = new AorShmHash(mShm.mShmPtr, 0);
    xui32 clusters[] = {kClust};
    ASSERT_EQ(mFront->mInit(mTblSize, 128, genKeyMethodChoiceDefOver16Byte, 10, 4, nullptr, nullptr,
                            ChgRecorder::sFn, 31, 1, clusters, &mRec, uTrue),
              uTrue)
        << err();
  }
  void TearDown() override {
    delete mFront;
    mFront = nullptr;
    mShm.mClose();
  }
  SipRegAor2Bind val(xui32 n) {
    SipRegAor2Bind v = {};
    v.mBindNum = n;
    return v;
  }

  // In a child: its own reader mapping and an attached front.
  struct Attached {
    UShmHandler shm;
    AorShmHash* front = nullptr;
    ChgRecorder rec;
    bool mOpen(key_t key, size_t size) {
      shm.mMaxRetryCnt = 2;
      if (!shm.mOpen(key, size, uFalse)) return false;
      front = new AorShmHash(shm.mShmPtr, 0);
      for (int i = 0; i < 100 && !front->mChkInitCompleted(31); ++i) usleep(1000);
      return front->mChgNtfyUser(31, ChgRecorder::sFn, &rec, GEN_SHM_ALL_VCLUSTER, nullptr) == uTrue;
    }
    ~Attached() { delete front; }
  };

  KeyGuard mKeys;
  key_t mKey = 0;
  size_t mTblSize = 0;
  UShmHandler mShm;
  AorShmHash* mFront = nullptr;
  ChgRecorder mRec;
  Children mKids;
};

TEST_F(GenShmHashProcTest, ChildFindsWhatTheParentInsertedAndItsDeletesAreReportedOnce) {
  for (xui32 i = 0; i < 5; ++i) {
    SipRegAor2Bind v = val(100 + i);
    std::string k = "sip:user" + std::to_string(i) + "@home";
    ASSERT_NE(mFront->mInsert(kClust, k.data(), static_cast<xui32>(k.size()), &v, nullptr, nullptr), nullptr);
  }
  mRec.mRecs.clear();

  struct Report {
    int found;
    bool otherAddress;
    int recs;
    GenShmChgInfo rec[4];
  };
  Pipe up;
  pid_t pid = mKids.mFork([&] {
    Attached a;
    Report r = {};
    if (!a.mOpen(mKey, mTblSize + kExtra)) return 1;
    r.otherAddress = a.shm.mShmPtr != mShm.mShmPtr;
    for (xui32 i = 0; i < 5; ++i) {
      std::string k = "sip:user" + std::to_string(i) + "@home";
      SipRegAor2Bind* p = nullptr;
      if (a.front->mLookup(kClust, k.data(), static_cast<xui32>(k.size()), &p, nullptr, nullptr, uTrue) &&
          p->mBindNum == 100 + i)
        ++r.found;
    }
    for (int i : {1, 3}) {
      std::string k = "sip:user" + std::to_string(i) + "@home";
      if (!a.front->mDelete(kClust, k.data(), static_cast<xui32>(k.size()), nullptr)) return 2;
    }
    SipRegAor2Bind v = {};
    v.mBindNum = 999;
    if (a.front->mInsert(kClust, "sip:child@home", 14, &v, nullptr, nullptr) == nullptr) return 3;
    r.recs = static_cast<int>(a.rec.mRecs.size());
    for (int i = 0; i < r.recs && i < 4; ++i) r.rec[i] = a.rec.mRecs[i];
    up.mSend(&r, sizeof(r));
    return 0;
  });
  Report r = {};
  ASSERT_TRUE(up.mRecv(&r, sizeof(r)));
  EXPECT_EQ(mKids.mWait(pid), 0);
  EXPECT_TRUE(r.otherAddress);
  EXPECT_EQ(r.found, 5);
  ASSERT_EQ(r.recs, 3);
  EXPECT_TRUE(sameChg(r.rec[0], 31, kClust, genShmOp_Reset, 1));
  EXPECT_TRUE(sameChg(r.rec[1], 31, kClust, genShmOp_Reset, 3));
  EXPECT_TRUE(sameChg(r.rec[2], 31, kClust, genShmOp_Set, 5));

  // The parent sees the child's changes; its own list stays empty.
  EXPECT_TRUE(mRec.mRecs.empty());
  EXPECT_EQ(mFront->mGetHoldEleNum(kClust), 4u);
  SipRegAor2Bind* p = nullptr;
  EXPECT_EQ(mFront->mLookup(kClust, "sip:user1@home", 14, &p, nullptr, nullptr, uFalse), uFalse);
  ASSERT_EQ(mFront->mLookup(kClust, "sip:child@home", 14, &p, nullptr, nullptr, uTrue), uTrue);
  EXPECT_EQ(p->mBindNum, 999u);
  // The child's front went away without touching the lock.
  EXPECT_EQ(mFront->mMutexLock(kClust), uTrue);
  EXPECT_EQ(mFront->mMutexUnlock(kClust), uTrue);
}

TEST_F(GenShmHashProcTest, ChildHoldingThePartLockDelaysTheParentsInsert) {
  Pipe up;
  pid_t pid = mKids.mFork([&] {
    Attached a;
    if (!a.mOpen(mKey, mTblSize + kExtra) || !a.front->mMutexLock(kClust)) return 1;
    up.mSendByte('L');
    usleep(200 * 1000);
    *(mShm.mShmPtr + mTblSize) = 'U';  // written before the unlock
    a.front->mMutexUnlock(kClust);
    return 0;
  });
  ASSERT_EQ(up.mRecvByte(), 'L');
  SipRegAor2Bind v = val(1);
  ASSERT_NE(mFront->mInsert(kClust, "k", 1, &v, nullptr, nullptr), nullptr) << err();
  EXPECT_EQ(*(mShm.mShmPtr + mTblSize), 'U');  // the insert ran only after the child unlocked
  EXPECT_EQ(mKids.mWait(pid), 0);
  EXPECT_EQ(mFront->mShmVC[0]->mHead->mNeedRebuild, uFalse);
}

// A child killed inside a change: the next locker goes on, the part is marked
// for a rebuild, and the rebuild links what the child left.
TEST_F(GenShmHashProcTest, ChildKilledHoldingTheMutexMarksARebuild) {
  Pipe up;
  pid_t pid = mKids.mFork([&] {
    Attached a;
    if (!a.mOpen(mKey, mTblSize + kExtra) || !a.front->mMutexLock(kClust)) return 1;
    // Mid-insert: an entry written but not yet linked or counted.
    AorShmHash_2_Entry* e = a.front->mShmVC[0]->mGetEntry(6);
    e->mInit("sip:half@home", 14, -1);
    up.mSendByte('L');
    for (;;) pause();
  });
  ASSERT_EQ(up.mRecvByte(), 'L');
  kill(pid, SIGKILL);
  mKids.mWait(pid);

  SipRegAor2Bind v = val(2);
  ASSERT_NE(mFront->mInsert(kClust, "sip:next@home", 13, &v, nullptr, nullptr), nullptr) << err();
  GenShmHash2Head* h = mFront->mShmVC[0]->mHead;
  EXPECT_EQ(h->mNeedRebuild, uTrue);
  EXPECT_EQ(h->mHoldNum, 1u);
  ASSERT_EQ(mFront->mRebuild(kClust), uTrue);
  EXPECT_EQ(h->mNeedRebuild, uFalse);
  EXPECT_EQ(h->mHoldNum, 2u);
  SipRegAor2Bind* p = nullptr;
  EXPECT_EQ(mFront->mLookup(kClust, "sip:half@home", 14, &p, nullptr, nullptr, uTrue), uTrue) << err();
  EXPECT_EQ(mFront->mLookup(kClust, "sip:next@home", 13, &p, nullptr, nullptr, uTrue), uTrue) << err();
}

// The formatting process leaves while a child still works on the table: it
// frees its parts keeping their locks and only detaches; the child goes on
// inserting and deleting under the same lock and finds the parent's entry.
TEST_F(GenShmHashProcTest, FormatterLeavingWithItsLocksKeptLeavesTheChildWorking) {
  SipRegAor2Bind v = val(7);
  ASSERT_NE(mFront->mInsert(kClust, "sip:parent@home", 15, &v, nullptr, nullptr), nullptr);
  Pipe up, down;
  pid_t pid = mKids.mFork([&] {
    Attached a;
    if (!a.mOpen(mKey, mTblSize + kExtra)) return 1;
    up.mSendByte('A');
    if (down.mRecvByte() != 'G') return 2;
    char text[sizeof(errorData.string)] = "P";
    SipRegAor2Bind w = {};
    SipRegAor2Bind* p = nullptr;
    if (a.front->mInsert(kClust, "sip:child@home", 14, &w, nullptr, nullptr) == nullptr ||
        !a.front->mDelete(kClust, "sip:child@home", 14, nullptr) ||
        !a.front->mLookup(kClust, "sip:parent@home", 15, &p, nullptr, nullptr, uTrue) || p->mBindNum != 7)
      snprintf(text, sizeof(text), "%s", errorData.string);
    up.mSend(text, sizeof(text));
    a.front->mFreePartsKeepLock();
    return 0;
  });
  ASSERT_EQ(up.mRecvByte(), 'A');
  mFront->mFreePartsKeepLock();
  EXPECT_EQ(mFront->mLookup(kClust, "sip:parent@home", 15, nullptr, nullptr, nullptr, uTrue), uFalse);
  EXPECT_EQ(err(), "mLookup> mGetVClusterIdx(2) fail.");
  delete mFront;
  mFront = nullptr;
  mShm.mDetach();
  down.mSendByte('G');
  char text[sizeof(errorData.string)] = {};
  ASSERT_TRUE(up.mRecv(text, sizeof(text)));
  EXPECT_STREQ(text, "P");
  EXPECT_EQ(mKids.mWait(pid), 0);
  EXPECT_NE(uShmIsExist(mKey), USHM_FAIL);
}

}  // namespace
