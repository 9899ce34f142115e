// A whole site described by the environment: the segment laid out for the
// environment's capacities (512, 1024, 1024), hamgr building it from the
// same variables, and the client reading it under the fixed key 12289 and
// reaching the manager on the fixed port 11244. The variables are set once
// for the whole process, before its topology source is made.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <string>

#include "HaTestUtil.h"

namespace {

using scfgtest::LogCapture;

bool setSiteEnv() {
  const std::string self = scfgtest::hostName();
  setenv("X_CLUST_L", "cscf oam", 1);
  setenv("C_cscf", "1 ACT_STBY 2 1 2", 1);
  setenv("C_oam", "2 OAMS 1 3", 1);
  setenv("X_SERVER_L", "s1 s2 s3", 1);
  setenv("S_s1", "1 1 1 7", 1);
  setenv("S_s2", "2 2 1 7", 1);
  setenv("S_s3", "3 1 2 9 7", 1);
  setenv("X_HOST_L", ("peer " + self).c_str(), 1);
  setenv("H_peer", "2 1 7", 1);
  setenv(("H_" + self).c_str(), "1 2 7 9", 1);
  setenv("X_VIP_L", "v1 v2", 1);
  setenv("V_v1", "1 10.0.0.1 255.255.255.0 1 0", 1);
  setenv("V_v2", "1000 10.0.0.2 255.255.255.0 2 1 1", 1);
  setenv("X_LINKSET_L", "l1", 1);
  setenv("LS_l1", "1 I 1 127.0.0.1 255.0.0.0 1 lo", 1);
  setenv("X_BLOCK_L", "TORQ QMIM", 1);
  setenv("B_TORQ", "7 30100 3", 1);
  setenv("B_QMIM", "9 30200 0", 1);
  return true;
}
const bool g_envSet = setSiteEnv();

void removeDefaultSegment() {
  int id = shmget(HA_DEFAULT_SHMKEY, 0, 0);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

TEST(HaEnvSite, SegmentOfTheEnvironmentCapacities) {
  ASSERT_TRUE(g_envSet);
  ASSERT_NE(dynamic_cast<HaConfigFromEnv*>(haUtilConfig()), nullptr);
  shmtest::KeyGuard keys;
  const key_t key = keys.mNew();
  HaShm c(uTrue, key);
  ASSERT_EQ(c.mIsValid, uTrue);
  EXPECT_EQ(c.mShmSize, 655880u);
  EXPECT_EQ(c.mVClustArrayOffset, 16);
  EXPECT_EQ(c.mVServerArrayOffset, 90296);
  EXPECT_EQ(c.mVIPArrayOffset, 450912);
  EXPECT_EQ(c.mVClustArraySize, 90280u);
  EXPECT_EQ(c.mVServerArraySize, 360616u);
  EXPECT_EQ(c.mVIPArraySize, 204968u);
  struct shmid_ds ds;
  ASSERT_EQ(shmctl(c.mShmID, IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.shm_segsz, 655880u);
  EXPECT_EQ(c.mVIPArray->mMaxEleNum, 1024u);
  ASSERT_EQ(c.mInitLoading(), uTrue);
  EXPECT_EQ(c.mMyHostID, 1);

  HaShm r(uFalse, key);
  ASSERT_EQ(r.mIsValid, uTrue);
  HaVServer vs;
  memcpy(&vs, r.mShm + 90296 + 168 + 8 * 1024 + 3 * 344 + 4, sizeof(vs));
  EXPECT_EQ(vs.mID, 3);
  EXPECT_EQ(vs.mVClustID, 2);
  EXPECT_EQ(vs.mBlockNum, 2u);
  HaVIP vip;
  memcpy(&vip, r.mShm + 450912 + 168 + 8 * 1024 + 1000 * 192 + 4, sizeof(vip));
  EXPECT_EQ(vip.mID, 1000u);  // VIP ids up to 1023 fit
  EXPECT_STREQ(vip.mIP, "10.0.0.2");
  HaVClust vc;
  ASSERT_NE(r.mGetVClust(2, &vc), nullptr);
  EXPECT_EQ(vc.mVIPNum, 1u);
  EXPECT_EQ(vc.mVIPID[0], 1000u);
}

// hamgr builds the segment from the environment under 12289 and listens on
// 11244; the client opened without and with a world reads and reaches it.
TEST(HaEnvSite, HamgrAndTheClientFromTheEnvironment) {
  removeDefaultSegment();
  hatest::ToolProc hamgr;
  ASSERT_TRUE(hamgr.start(HAMGR_PATH, {}, "hamgr ready"));
  EXPECT_EQ(hamgr.mReady.rfind("hamgr ready key=12289 port=11244 ipv=", 0), 0u) << hamgr.mReady;

  ASSERT_EQ(haOpen(), haRtn_SUCCESS);
  xVClustID oam = 0;
  ASSERT_EQ(haGetOAMClusterID(&oam), haRtn_SUCCESS);
  EXPECT_EQ(oam, 2);
  ASSERT_EQ(haOpen(bkTestMainWorld(), "TORQ", 0), haRtn_SUCCESS);
  HaVClust* mine = nullptr;
  xui32 n = 0;
  ASSERT_EQ(haGetMyVClust(&mine, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 2u);  // server 1 (cluster 1) and server 3 (cluster 2) run TORQ here
  EXPECT_EQ(mine[0].mID, 1);
  EXPECT_EQ(mine[1].mID, 2);
  EXPECT_EQ(hamgr.cmd("status 1 ACTIVE"), "ok 0");
  EXPECT_EQ(hamgr.cmd("status 2 STANDBY"), "ok 0");
  xHostID host = 0;
  ASSERT_EQ(haGetActHostID(1, &host), haRtn_SUCCESS);
  EXPECT_EQ(host, 1);
  ASSERT_EQ(haGetSByHostID(1, &host), haRtn_SUCCESS);
  EXPECT_EQ(host, 2);
  EXPECT_EQ(haGetVClustByHostBlk(1, "TORQ", &mine, &n), haRtn_BADVAL);  // no configuration store here

  static int connected = 0;
  connected = 0;
  ASSERT_EQ(haRegEvent(
                haEventType_SERVICE, [](HaEvent* ev) { connected += ev->u.mConn.mState == haConnState_CONNECTED; },
                nullptr),
            haRtn_SUCCESS);
  ASSERT_TRUE(hatest::runUntil([] { return connected == 1; }));
  ASSERT_TRUE(hamgr.waitLine("REGISTER "));
  EXPECT_EQ(hamgr.with("REGISTER ")[0], "REGISTER HostID[1] BlockID[7] InstID[0] monitor=0");
  haClose();

  // hamgr removes its segment when it ends.
  hamgr.stop();
  EXPECT_LT(shmget(HA_DEFAULT_SHMKEY, 0, 0), 0);
}

// A topology whose ids do not fit the capacities is refused by hamgr.
TEST(HaEnvSite, HamgrRefusesIdsBeyondTheCapacities) {
  removeDefaultSegment();
  hatest::ToolProc hamgr;
  EXPECT_FALSE(hamgr.start(HAMGR_PATH, {}, "hamgr ready", {{"V_v2", "1024 10.0.0.2 255.0.0.0 2 0"}}));
  const int st = hamgr.waitExit(10000);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 2);
  EXPECT_LT(shmget(HA_DEFAULT_SHMKEY, 0, 0), 0);
}

}  // namespace
