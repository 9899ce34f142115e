// Without an "IPC_SHMKEY" in the store the view uses the fixed key 61441
// (the platform's default, so its tests run in IPC namespaces of their own)
// and says so in two MIN lines.
#include <gtest/gtest.h>
#include <sys/shm.h>

#include "IpcShm.h"
#include "ScfgTestUtil.h"

namespace {

TEST(IpcShmDefaultKey, AbsentKeyGivesTheDefaultWithTwoLines) {
  if (shmget(static_cast<key_t>(IPC_DEFAULT_SHMKEY), 0, 0) >= 0) GTEST_SKIP() << "a segment 61441 exists already";
  scfgtest::Keys keys;  // a store that does not exist: every lookup fails
  scfgtest::LogCapture log;
  {
    IpcShm view;
    EXPECT_EQ(view.mKey, IPC_DEFAULT_SHMKEY);
    EXPECT_EQ(view.mIsValid, uTrue);
    EXPECT_EQ(view.mDeleteShms(), uTrue);
  }
  EXPECT_TRUE(log.has("<IpcShm::mReadShmKeys> ipcUtilReadShmKey(IPC_SHMKEY) Fail"));
  EXPECT_TRUE(log.has("<IpcShm::mReadShmKeys> Using Default SHMKEY(61441)"));
  EXPECT_TRUE(log.has("<ipcUtilReadShmKey> scfgGetShmKey(IPC_SHMKEY) Fail"));
  EXPECT_LT(shmget(static_cast<key_t>(IPC_DEFAULT_SHMKEY), 0, 0), 0);
}

}  // namespace
