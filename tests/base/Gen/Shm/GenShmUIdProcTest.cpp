// Shared-memory id table between processes: a keyed segment opened through
// the segment handler, mapped by a forked child at another address, and the
// region lock held, or abandoned, by the child.
#include <gtest/gtest.h>

#include "GenShmTestRec.h"
#include "USem.h"
#include "UShm.h"
#include "UShmHandler.h"

using namespace shmfix;
using shmtest::Children;
using shmtest::KeyGuard;
using shmtest::Pipe;
using shmtest::semVal;

namespace {

std::string err() { return errorData.string; }

constexpr xui32 kRows = 6;
constexpr xui32 kClust = 3;
constexpr size_t kExtra = 64;  // a flag area behind the table

// The segment as its owners build it: the table at offset 0 of the user area
// of a handler's segment, formatted by the master.
class GenShmUIdProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mKey = mKeys.mNew();
    mTblSize = SipDlgShmUId::mGetRequiredSize(1, kRows);
    ASSERT_EQ(mShm.mOpen(mKey, mTblSize + kExtra, uTrue), uTrue);
    ASSERT_EQ(mShm.mIsCreated, uTrue);
  }
  void TearDown() override {
    delete mFront;
    mFront = nullptr;
    mShm.mClose();
  }
  void format(key_t semKey = 0) {
    mFront = new SipDlgShmUId(mShm.mShmPtr, semKey);
    xui32 clusters[] = {kClust};
    ASSERT_EQ(mFront->mInit(mTblSize, 1, kRows, nullptr, nullptr, ChgRecorder::sFn, 21, 1, clusters, &mRec, uTrue),
              uTrue)
        << err();
  }
  volatile char* flag() { return mShm.mShmPtr + mTblSize; }

  // In a child: a reader handler (its own mapping) and an attached front.
  struct Attached {
    UShmHandler shm;
    SipDlgShmUId* front = nullptr;
    ChgRecorder rec;
    bool mOpen(key_t key, size_t size) {
      shm.mMaxRetryCnt = 2;
      if (!shm.mOpen(key, size, uFalse)) return false;
      front = new SipDlgShmUId(shm.mShmPtr, 0);
      for (int i = 0; i < 100 && !front->mChkInitCompleted(-1); ++i) usleep(1000);
      return front->mChgNtfyUser(-1, ChgRecorder::sFn, &rec, GEN_SHM_ALL_VCLUSTER, nullptr) == uTrue;
    }
  };

  KeyGuard mKeys;
  key_t mKey = 0;
  size_t mTblSize = 0;
  UShmHandler mShm;
  SipDlgShmUId* mFront = nullptr;
  ChgRecorder mRec;
  Children mKids;
};

TEST_F(GenShmUIdProcTest, ParentAndChildShareTheTableAtDifferentAddresses) {
  format();
  xi32 mine = 0;
  SipDlgCTX* ctx = nullptr;
  ASSERT_EQ(mFront->mPreSet(kClust, &mine, &ctx, nullptr), uTrue);
  ctx->mId = 0x1111;

  Pipe up;
  struct Report {
    xi32 uid;
    int seenParentRow;
    int recs;
    GenShmChgInfo rec0;
    bool otherAddress;
  };
  pid_t pid = mKids.mFork([&] {
    Attached a;
    Report r = {};
    if (!a.mOpen(mKey, mTblSize + kExtra)) return 1;
    r.otherAddress = a.shm.mShmPtr != mShm.mShmPtr;
    // The parent's row, found by iteration.
    SipDlgCTX* p = nullptr;
    xi32 uid = 0;
    a.front->mRewind(kClust);
    while (a.front->mNext(kClust, &p, &uid, nullptr)) r.seenParentRow = p->mId == 0x1111 && uid == mine;
    // A row of its own.
    if (!a.front->mPreSet(kClust, &r.uid, &p, nullptr)) return 2;
    p->mId = 0x2222;
    r.recs = static_cast<int>(a.rec.mRecs.size());
    if (r.recs > 0) r.rec0 = a.rec.mRecs[0];
    up.mSend(&r, sizeof(r));
    delete a.front;
    return 0;
  });
  Report r = {};
  ASSERT_TRUE(up.mRecv(&r, sizeof(r)));
  EXPECT_EQ(mKids.mWait(pid), 0);
  EXPECT_TRUE(r.otherAddress);
  EXPECT_EQ(r.seenParentRow, 1);
  EXPECT_EQ(r.uid, 2);
  ASSERT_EQ(r.recs, 1);
  EXPECT_TRUE(sameChg(r.rec0, 21, kClust, genShmOp_Set, 1));

  // The parent sees the child's row and its own report list has only its own change.
  SipDlgCTX* p = nullptr;
  ASSERT_EQ(mFront->mFind(kClust, r.uid, &p, nullptr), uTrue);
  EXPECT_EQ(p->mId, 0x2222u);
  EXPECT_EQ(mFront->mGetHoldEleNum(kClust), 2u);
  ASSERT_EQ(mRec.mRecs.size(), 1u);
  ASSERT_EQ(mFront->mReset(kClust, r.uid), uTrue);
  ASSERT_EQ(mRec.mRecs.size(), 2u);
  EXPECT_TRUE(sameChg(mRec.mRecs[1], 21, kClust, genShmOp_Reset, 1));
  // The child's front went away without touching the lock.
  EXPECT_EQ(mFront->mMutexLock(kClust), uTrue);
  EXPECT_EQ(mFront->mMutexUnlock(kClust), uTrue);
}

TEST_F(GenShmUIdProcTest, ChildHoldingThePartLockDelaysTheParentsReset) {
  format();
  xi32 uid = 0;
  SipDlgCTX* ctx = nullptr;
  ASSERT_EQ(mFront->mPreSet(kClust, &uid, &ctx, nullptr), uTrue);
  Pipe up;
  pid_t pid = mKids.mFork([&] {
    Attached a;
    if (!a.mOpen(mKey, mTblSize + kExtra) || !a.front->mMutexLock(kClust)) return 1;
    up.mSendByte('L');
    usleep(200 * 1000);
    *(mShm.mShmPtr + mTblSize) = 'U';  // written before the unlock
    a.front->mMutexUnlock(kClust);
    delete a.front;
    return 0;
  });
  ASSERT_EQ(up.mRecvByte(), 'L');
  EXPECT_EQ(*flag(), 0);
  ASSERT_EQ(mFront->mReset(kClust, uid), uTrue) << err();
  EXPECT_EQ(*flag(), 'U');  // the reset ran only after the child unlocked
  EXPECT_EQ(mKids.mWait(pid), 0);
  EXPECT_EQ(mFront->mShmVC[0]->mHead->mNeedRebuild, uFalse);
}

TEST_F(GenShmUIdProcTest, ChildKilledHoldingTheMutexDoesNotBlockAndMarksARebuild) {
  format();
  xi32 uid = 0;
  SipDlgCTX* ctx = nullptr;
  ASSERT_EQ(mFront->mPreSet(kClust, &uid, &ctx, nullptr), uTrue);
  Pipe up;
  pid_t pid = mKids.mFork([&] {
    Attached a;
    if (!a.mOpen(mKey, mTblSize + kExtra) || !a.front->mMutexLock(kClust)) return 1;
    // Mid-change: a row marked used without its count.
    SipDlgShmUId_2_Ele* row = nullptr;
    a.front->mShmVC[0]->mFindEle(4, &row);
    row->mIsUsed = uTrue;
    up.mSendByte('L');
    for (;;) pause();
  });
  ASSERT_EQ(up.mRecvByte(), 'L');
  kill(pid, SIGKILL);
  mKids.mWait(pid);

  ASSERT_EQ(mFront->mReset(kClust, uid), uTrue) << err();
  GenShmUId2Head* h = mFront->mShmVC[0]->mHead;
  EXPECT_EQ(h->mNeedRebuild, uTrue);
  EXPECT_EQ(h->mHoldNum, 0u);
  ASSERT_EQ(mFront->mRebuild(kClust), uTrue);
  EXPECT_EQ(h->mNeedRebuild, uFalse);
  EXPECT_EQ(h->mHoldNum, 1u);
  EXPECT_EQ(h->mLastEle, 4u);
  // Work goes on normally, after the row recounted as the last one.
  ASSERT_EQ(mFront->mPreSet(kClust, &uid, &ctx, nullptr), uTrue);
  EXPECT_EQ(uid, 6);
}

TEST_F(GenShmUIdProcTest, SemaphoreLockedTableSurvivesAKilledHolderAndReleasesOnlyItsOwnCount) {
  const key_t semKey = mKeys.mNew();
  const int semId = uSemCreate(semKey, 1);
  ASSERT_GE(semId, 0);
  format(semKey);
  GenShmUId2Head* h = mFront->mShmVC[0]->mHead;
  EXPECT_EQ(h->mMutex.mIsValid, uFalse);
  EXPECT_EQ(h->mSem.mIsValid, uTrue);
  EXPECT_EQ(h->mSem.mId, semId);
  EXPECT_EQ(h->mSem.mKey, semKey);
  EXPECT_EQ(semVal(semId, USEM_COUNT), 998);

  Pipe up;
  pid_t pid = mKids.mFork([&] {
    Attached a;
    if (!a.mOpen(mKey, mTblSize + kExtra)) return 1;
    if (semVal(semId, USEM_COUNT) != 998) return 2;  // attaching opens nothing
    if (!a.front->mMutexLock(kClust)) return 3;
    up.mSendByte('L');
    for (;;) pause();
  });
  ASSERT_EQ(up.mRecvByte(), 'L');
  EXPECT_EQ(semVal(semId, USEM_LOCK), 0);
  kill(pid, SIGKILL);
  mKids.mWait(pid);
  EXPECT_EQ(semVal(semId, USEM_LOCK), 1);

  xi32 uid = 0;
  SipDlgCTX* ctx = nullptr;
  ASSERT_EQ(mFront->mPreSet(kClust, &uid, &ctx, nullptr), uTrue) << err();
  ASSERT_EQ(mFront->mReset(kClust, uid), uTrue);

  // The formatter gives its count back when its table object goes.
  delete mFront;
  mFront = nullptr;
  EXPECT_EQ(semVal(semId, USEM_COUNT), 999);

  // A lock that cannot be taken fails the change and reports nothing.
  SipDlgShmUId again(mShm.mShmPtr, 0);
  ASSERT_EQ(again.mChgNtfyUser(-1, ChgRecorder::sFn, &mRec, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue);
  mRec.mRecs.clear();
  ASSERT_EQ(uSemDelete(semId), 0);
  EXPECT_EQ(again.mPreSet(kClust, &uid, &ctx, nullptr), uFalse);
  EXPECT_EQ(err(), "mHead->mSem.mLock(" + std::to_string(semId) + ") Fail. err(Invalid argument)");
  EXPECT_EQ(mRec.mRecs.size(), 0u);
  EXPECT_EQ(again.mClean(kClust), uFalse);
  EXPECT_EQ(mRec.mRecs.size(), 0u);
}

// The formatting process leaves while a child still works on the table: it
// frees its table object, keeping the part locks or not, and only detaches.
// Result: the child's "P" (allocated and freed a row under the lock, found
// the parent's row) or its error text.
class GenShmUIdLeaveTest : public GenShmUIdProcTest {
 public:
  std::string run(bool keepLock) {
    format();
    xi32 uid = 0;
    SipDlgCTX* ctx = nullptr;
    if (!mFront->mPreSet(kClust, &uid, &ctx, nullptr)) return "parent preset";
    Pipe up, down;
    pid_t pid = mKids.mFork([&] {
      Attached a;
      if (!a.mOpen(mKey, mTblSize + kExtra)) return 1;
      up.mSendByte('A');
      if (down.mRecvByte() != 'G') return 2;
      char text[sizeof(errorData.string)] = {};
      xi32 mine = 0;
      SipDlgCTX* p = nullptr;
      if (a.front->mPreSet(kClust, &mine, &p, nullptr) && a.front->mReset(kClust, mine) &&
          a.front->mFind(kClust, uid, &p, nullptr))
        snprintf(text, sizeof(text), "P");
      else
        snprintf(text, sizeof(text), "%s", errorData.string);
      up.mSend(text, sizeof(text));
      a.front->mFreePartsKeepLock();
      delete a.front;
      return 0;
    });
    if (up.mRecvByte() != 'A') return "child attach";
    if (keepLock) mFront->mFreePartsKeepLock();
    delete mFront;
    mFront = nullptr;
    mShm.mDetach();
    down.mSendByte('G');
    char text[sizeof(errorData.string)] = {};
    up.mRecv(text, sizeof(text));
    if (mKids.mWait(pid) != 0) return "child exit";
    return text;
  }
};

TEST_F(GenShmUIdLeaveTest, FormatterLeavingWithItsLocksKeptLeavesTheChildWorking) {
  EXPECT_EQ(run(true), "P");
  EXPECT_NE(uShmIsExist(mKey), USHM_FAIL);
}

TEST_F(GenShmUIdLeaveTest, FormatterDestroyingItsLocksBreaksTheChild) {
  EXPECT_EQ(run(false), "mHead->mMutex.mLock() Fail. err(Invalid argument)");
}

TEST_F(GenShmUIdProcTest, PartsFreedWithTheirLocksKeptFailWithTheClusterText) {
  format();
  mFront->mFreePartsKeepLock();
  xi32 uid = 0;
  SipDlgCTX* ctx = nullptr;
  EXPECT_EQ(mFront->mPreSet(kClust, &uid, &ctx, nullptr), uFalse);
  EXPECT_EQ(err(), "mPreSet> mGetVClusterIdx(3) fail.");
  // The lock is still there for the next attach.
  ASSERT_EQ(mFront->mChgNtfyUser(-1, ChgRecorder::sFn, &mRec, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue);
  ASSERT_EQ(mFront->mPreSet(kClust, &uid, &ctx, nullptr), uTrue) << err();
}

}  // namespace
