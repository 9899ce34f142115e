// A private context store (one cluster, a few slots of each kind, no
// replication client) made and removed around each test.
#ifndef TORQTESTSTORE_H
#define TORQTESTSTORE_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "BcmPcscfCTX.h"
#include "ShmTestUtil.h"

// The parameters of a master store at a private key, registering no
// replicated table, with the given slots on one cluster (a second with
// clust2 other than 0); the last store made is forgotten.
inline void torqTestStoreParam(BcmPcscfParam* p, xui32 key, xui32 binds, xui32 calls, xui32 subs, xui8 clust,
                               xui8 clust2 = 0) {
  BcmPcscfCtxMgr::sInstance = nullptr;
  memset(p, 0, sizeof(*p));
  p->mMaxBindNum = binds;
  p->mMaxSubsNum = subs;
  p->mMaxCallNum = calls;
  p->mInitTrsNum = 2;
  p->mShmKey = key;
  for (xi32& id : p->mTblId) id = -1;
  p->mClustNum = clust2 != 0 ? 2 : 1;
  p->mClustIDs[0] = clust;
  p->mClustIDs[1] = clust2;
  p->mIsMaster = uTrue;
}

class TorqStoreTest : public ::testing::Test {
 protected:
  static constexpr xui8 kClust = 3;
  void SetUp() override {
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 8, 2, 2, kClust);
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
