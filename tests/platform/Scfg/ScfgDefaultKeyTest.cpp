// Without test keys the manager uses the platform's fixed keys: 20481 for the
// platform manager's and the application mode, 20482 for the tool mode.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "CfgSHMMng.h"

namespace {

TEST(ScfgMngDefaultKeys, CreatingModesUseTheFixedKeys) {
  // A store at the fixed key is what every process without test keys
  // opens: the test runs in an IPC namespace of its own, where no store
  // of a running site or another test is seen.
  if (shmget(20481, 0, 0) >= 0 || shmget(20482, 0, 0) >= 0)
    GTEST_SKIP() << "a configuration segment is in use (ctest runs this in a namespace of its own)";
  ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_PLSM_MODE), uTrue);
  EXPECT_EQ(CfgSHMMng::sGetShmKey(), 20481);
  EXPECT_EQ(shmget(20481, 0, 0), gShmMng.sShmID);
  EXPECT_EQ(gShmMng.mBIList->mUserArg, 20481u);
  EXPECT_EQ(gShmMng.mCloseSHM(), uTrue);
  EXPECT_LT(shmget(20481, 0, 0), 0);

  ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_TOOL_MODE), uTrue);
  EXPECT_EQ(CfgSHMMng::sGetShmKey(), 20482);
  EXPECT_EQ(shmget(20482, 0, 0), gShmMng.sShmID);
  EXPECT_EQ(gShmMng.mCloseSHM(), uTrue);
  EXPECT_LT(shmget(20482, 0, 0), 0);
}

}  // namespace
