// The table segment alone, on private keys and without clusters: placement
// of registered tables, the 50-table limit, the area lookup, the init word,
// and a second master that finds the segment present.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "CcGenShm.h"
#include "ShmTestUtil.h"

namespace {

TEST(CscfComGenShm, PlacementLimitAndInitWord) {
  shmtest::KeyGuard keys;
  const key_t key = keys.mNew();
  T_GenShm shm;
  shm.InitEnv(nullptr, nullptr, uTrue);
  EXPECT_EQ(shm.mHandler.mMaxRetryCnt, 0u);  // the 3600 asked for is refused before the open
  shm.SetKey(key);
  shm.AddTable(11, uTrue, 5, 1000);
  shm.AddTable(12, uFalse, 2000, 66, genKeyMethodChoiceUnDetermined, 10, 5);
  shm.AddTable(13, uTrue, 7, 3000);
  EXPECT_EQ(shm.tblShm[1].TuMax, 50u);
  EXPECT_EQ(shm.tblShm[1].hashKeyLen, 66u);
  for (xui32 i = 0; i < 60; ++i) shm.AddTable(100 + i, uTrue, 1, 8);
  EXPECT_EQ(shm.countall, 50);
  EXPECT_EQ(shm.tblShm[49].TbId, 146u);  // the 51st and later are ignored
  shm.countall = 3;                      // keep the three of the layout below

  void* area = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(shm.mAppInitShm(11, &area), uFalse);  // before the open
  ASSERT_EQ(shm.AttachShm(), uTrue);
  EXPECT_EQ(shm.mHandler.mIsCreated, uTrue);
  EXPECT_EQ(shm.mHandler.mMaxRetryCnt, 10u);  // the handler's default
  EXPECT_EQ(shm.sizeall, 6000u);
  EXPECT_EQ(shm.tblShm[0].OffSet, 0u);
  EXPECT_EQ(shm.tblShm[1].OffSet, 1000u);
  EXPECT_EQ(shm.tblShm[2].OffSet, 3000u);
  shmid_ds ds;
  ASSERT_EQ(shmctl(shmget(key, 0, 0), IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.shm_segsz, 6032u);
  EXPECT_EQ(shm.mAppInitShm(99, &area), uFalse);
  EXPECT_EQ(area, reinterpret_cast<void*>(0x1));  // untouched
  ASSERT_EQ(shm.mAppInitShm(12, &area), uTrue);
  EXPECT_EQ(area, shm.shmPtr + 1000);
  EXPECT_EQ(shm.tblShm[1].objPtr, area);

  // The init word is segment byte 24.
  const xui64* word = &shm.mHandler.mShmHead->mReserved;
  EXPECT_EQ(shm.mIsInitComplete(), uTrue);
  shm.mSetInitSts();
  EXPECT_EQ(*word, 1u);
  EXPECT_EQ(shm.mIsInitComplete(), uFalse);

  // A second master finds it present: no wait for the word, not created.
  T_GenShm again;
  again.InitEnv(nullptr, nullptr, uTrue);
  again.SetKey(key);
  again.AddTable(11, uTrue, 5, 1000);
  again.AddTable(12, uTrue, 5, 2000);
  again.AddTable(13, uTrue, 5, 3000);
  ASSERT_EQ(again.AttachShm(), uTrue);
  EXPECT_EQ(again.mHandler.mIsCreated, uFalse);
  EXPECT_NE(again.shmPtr, shm.shmPtr);
  shm.mSetInitComplete();
  EXPECT_EQ(*word, 0u);
  EXPECT_EQ(again.mIsInitComplete(), uTrue);
}

}  // namespace
