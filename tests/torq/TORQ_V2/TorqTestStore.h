// A private context store (one cluster, a few slots of each kind, no
// replication client) made and removed around each test.
#ifndef TORQTESTSTORE_H
#define TORQTESTSTORE_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "BcmPcscfCTX.h"
#include "ShmTestUtil.h"

class TorqStoreTest : public ::testing::Test {
 protected:
  static constexpr xui8 kClust = 3;
  void SetUp() override {
    BcmPcscfCtxMgr::sInstance = nullptr;
    memset(&mParam, 0, sizeof(mParam));
    mParam.mMaxBindNum = 8;
    mParam.mMaxSubsNum = 2;
    mParam.mMaxCallNum = 2;
    mParam.mInitTrsNum = 2;
    mParam.mShmKey = static_cast<xui32>(mKeys.mNew());
    for (xi32& id : mParam.mTblId) id = -1;
    mParam.mClustNum = 1;
    mParam.mClustIDs[0] = kClust;
    mParam.mIsMaster = uTrue;
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
  }
  void TearDown() override {
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
  }

  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};

#endif  // TORQTESTSTORE_H
