// A record list and a flat hash of the IPC segment's sizes in one keyed
// segment, shared by a parent and forked children that map the segment at
// other addresses; a writer killed while holding the lock; the semaphore
// lock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "GenShmFlatTestRec.h"
#include "USem.h"

using namespace flatfix;
using shmtest::Children;
using shmtest::KeyGuard;
using shmtest::Pipe;

namespace {

constexpr xui32 kSlots = 253;
constexpr xui64 kArraySize = 42672;
constexpr xui64 kHashSize = 49800;

unsigned char kKeys[][2] = {{3, 0}, {3, 1}, {7, 2}, {0x01, 0xFD}, {5, 0}};

class GenShmFlatProc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(HostShmArray::mGetRequiredSize(kSlots), kArraySize);
    ASSERT_EQ(LBlkShmHash::sGetRequiredSize(2, 65, 4), kHashSize);
    mKey = mKeys.mNew();
    mId = shmget(mKey, kArraySize + kHashSize, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(mId, 0);
    void* p = shmat(mId, nullptr, 0);
    ASSERT_NE(p, reinterpret_cast<void*>(-1));
    mAddr = static_cast<char*>(p);
  }
  void TearDown() override {
    if (mArray != nullptr && mArray->mMutex.mIsValid == uTrue) mArray->mMutex.mDestroy();
    if (mHash != nullptr && mHash->mMutex.mIsValid == uTrue) mHash->mMutex.mDestroy();
    if (mAddr != nullptr) shmdt(mAddr);
  }
  // The creator's work: both containers formatted with the mutex lock.
  void format(key_t semKey = 0) {
    mArray = reinterpret_cast<HostShmArray*>(mAddr);
    mHash = reinterpret_cast<LBlkShmHash*>(mAddr + kArraySize);
    xui64 used = 0;
    if (semKey != 0) {
      key_t k = semKey;
      ASSERT_EQ(mArray->mInit(&k, kArraySize, kSlots, 0, &used), uTrue) << err();
      ASSERT_EQ(mHash->mInit(&k, kHashSize, &used, 2, genKeyMethodChoiceLightKey, 65, 4), uTrue) << err();
    } else {
      ASSERT_EQ(mArray->mInit(kArraySize, kSlots, 0, &used), uTrue) << err();
      ASSERT_EQ(mHash->mInit(kHashSize, &used, 2, genKeyMethodChoiceLightKey, 65, 4), uTrue) << err();
    }
    EXPECT_EQ(used, kHashSize);
  }
  // A child's own mapping of the segment, at another address than the one
  // it inherited.
  char* mapAgain() {
    void* p = shmat(mId, nullptr, 0);
    return p == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(p);
  }

  KeyGuard mKeys;
  key_t mKey = 0;
  int mId = -1;
  char* mAddr = nullptr;
  HostShmArray* mArray = nullptr;
  LBlkShmHash* mHash = nullptr;
  Children mKids;
};

TEST_F(GenShmFlatProc, ParentAndChildShareBothContainersAtDifferentAddresses) {
  format();
  for (xui32 i = 0; i < 4; ++i) {
    LBlkRec r = rec<LBlkRec>(100 + i);
    ASSERT_NE(mHash->mInsert(kKeys[i], 2, &r, nullptr, nullptr, nullptr), nullptr) << err();
  }
  HostRec host = rec<HostRec>(7);
  ASSERT_NE(mArray->mISet(&host, 7, nullptr, uFalse), nullptr) << err();

  Pipe done;
  pid_t pid = mKids.mFork([&]() -> int {
    char* mine = mapAgain();
    if (mine == nullptr || mine == mAddr) return 10;
    HostShmArray* a = reinterpret_cast<HostShmArray*>(mine);
    LBlkShmHash* h = reinterpret_cast<LBlkShmHash*>(mine + kArraySize);
    const std::string headBefore(mine + kArraySize, LBlkShmHash::sHeadSize);
    for (xui32 i = 0; i < 4; ++i) {
      LBlkRec* r = nullptr;
      if (h->mLookup(kKeys[i], 2, &r, nullptr, nullptr, uTrue) != uTrue) return 20 + static_cast<int>(i);
      // The record lies in this child's own mapping.
      if (reinterpret_cast<char*>(r) < mine || reinterpret_cast<char*>(r) >= mine + kArraySize + kHashSize)
        return 30;
      if (r->mId != 100 + i) return 31;
    }
    if (h->mLookup(kKeys[4], 2, nullptr, nullptr, nullptr, uFalse) == uTrue) return 32;
    if (std::string(mine + kArraySize, LBlkShmHash::sHeadSize) != headBefore) return 33;
    HostRec* hr = nullptr;
    if (a->mFind(7, &hr, nullptr) != uTrue || hr->mId != 7) return 40;
    if (a->mFind(8, &hr, nullptr) == uTrue) return 41;
    // The child writes too: one key and one slot.
    LBlkRec r = rec<LBlkRec>(555);
    if (h->mInsert(kKeys[4], 2, &r, nullptr, nullptr, nullptr) == nullptr) return 50;
    if (h->mDelete(kKeys[1], 2) != uTrue) return 51;
    HostRec hr2 = rec<HostRec>(8);
    if (a->mISet(&hr2, 8, nullptr, uFalse) == nullptr) return 52;
    shmdt(mine);
    return 0;
  });
  ASSERT_GT(pid, 0);
  ASSERT_EQ(mKids.mWait(pid), 0);
  LBlkRec* r = nullptr;
  ASSERT_EQ(mHash->mLookup(kKeys[4], 2, &r, nullptr, nullptr, uTrue), uTrue) << err();
  EXPECT_EQ(r->mId, 555u);
  EXPECT_EQ(mHash->mLookup(kKeys[1], 2, &r, nullptr, nullptr, uFalse), uFalse);
  EXPECT_EQ(mHash->mHoldNum, 4u);
  HostRec* hr = nullptr;
  ASSERT_EQ(mArray->mFind(8, &hr, nullptr), uTrue);
  EXPECT_EQ(hr->mId, 8u);
  EXPECT_EQ(mArray->mHoldNum, 2u);
}

TEST_F(GenShmFlatProc, WriterKilledHoldingTheLockLeavesTheHashUsable) {
  format();
  for (xui32 i = 0; i < 4; ++i) {
    LBlkRec r = rec<LBlkRec>(100 + i);
    ASSERT_NE(mHash->mInsert(kKeys[i], 2, &r, nullptr, nullptr, nullptr), nullptr) << err();
  }
  Pipe up;
  pid_t pid = mKids.mFork([&]() -> int {
    LBlkShmHash* h = reinterpret_cast<LBlkShmHash*>(mapAgain() + kArraySize);
    if (h->mLock() != uTrue) return 1;
    // Half an insertion and a half-done unlink: an entry allocated but not
    // linked, a count raised, and a chain cut off.
    LBlkShmHashEntry* e = nullptr;
    if (h->mGetIdleEntry(&e) != uTrue) return 2;
    h->mHoldNum += 3;
    xi32* heads = reinterpret_cast<xi32*>(reinterpret_cast<char*>(h) + h->mKeyBEntry);
    heads[genKeyFnLight(kKeys[0], 2, h->mNumBuckets)] = -1;
    up.mSendByte('k');
    pause();
    return 0;
  });
  ASSERT_GT(pid, 0);
  ASSERT_EQ(up.mRecvByte(), 'k');
  kill(pid, SIGKILL);
  EXPECT_EQ(mKids.mWait(pid), -1);
  EXPECT_EQ(mHash->mLookup(kKeys[0], 2, nullptr, nullptr, nullptr, uFalse), uFalse);  // cut off for now

  // The next writer finds the holder dead and repairs before inserting.
  LBlkRec r = rec<LBlkRec>(104);
  xui32 idx = 99;
  ASSERT_NE(mHash->mInsert(kKeys[4], 2, &r, nullptr, &idx, nullptr), nullptr) << err();
  for (xui32 i = 0; i < 5; ++i) {
    LBlkRec* f = nullptr;
    ASSERT_EQ(mHash->mLookup(kKeys[i], 2, &f, nullptr, nullptr, uTrue), uTrue) << err();
    EXPECT_EQ(f->mId, 100 + i);
  }
  EXPECT_EQ(mHash->mHoldNum, 5u);
  // The entry the dead writer took (4) was given back; allocation goes on
  // after it.
  EXPECT_EQ(listAt(mHash, 4)->mIsUsed, uFalse);
  EXPECT_EQ(idx, 5u);
  xui32 allocated = 0;
  for (xui32 i = 0; i < mHash->mMaxEleNum; ++i) allocated += listAt(mHash, i)->mIsUsed == uTrue;
  EXPECT_EQ(allocated, 5u);
}

TEST_F(GenShmFlatProc, SemaphoreLockIsTakenFromTheHead) {
  const key_t semKey = mKeys.mNew();
  const int semId = uSemCreate(semKey, 1);
  ASSERT_GE(semId, 0);
  format(semKey);
  EXPECT_EQ(mHash->mMutex.mIsValid, uFalse);
  EXPECT_EQ(mHash->mSem.mIsValid, uTrue);
  EXPECT_EQ(mHash->mSem.mId, semId);
  EXPECT_EQ(mHash->mSem.mKey, semKey);

  // A child holds the set's lock: the parent's insertion waits for it.
  Pipe up, go;
  pid_t pid = mKids.mFork([&]() -> int {
    if (uSemLock(semId) != 0) return 1;
    up.mSendByte('l');
    go.mRecvByte();
    return uSemUnlock(semId) == 0 ? 0 : 2;
  });
  ASSERT_EQ(up.mRecvByte(), 'l');
  EXPECT_EQ(semctl(semId, USEM_LOCK, GETVAL), 0);
  go.mSendByte('g');
  LBlkRec r = rec<LBlkRec>(1);
  ASSERT_NE(mHash->mInsert(kKeys[0], 2, &r, nullptr, nullptr, nullptr), nullptr) << err();
  EXPECT_EQ(mKids.mWait(pid), 0);
  EXPECT_EQ(semctl(semId, USEM_LOCK, GETVAL), 1);
  // The constructor with a key binds an already formatted head the same way.
  new (mAddr + kArraySize) LBlkShmHash(semKey);
  EXPECT_EQ(mHash->mSem.mIsValid, uTrue);
  EXPECT_EQ(mHash->mHoldNum, 1u);
  mHash->mSem.mClose(mHash->mSem.mId);
  mArray->mSem.mClose(mArray->mSem.mId);
  mHash->mSem.mClose(mHash->mSem.mId);
  uSemClose(semId);
}

}  // namespace
