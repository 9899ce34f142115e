// Fixture of the replication client's tests: a site (plsm with a topology of
// the test's own, GSSB_PORT a free port), the process's event world driven
// pass by pass with the client's timer wheels stopped and ticked by hand,
// the gssb server in-process, the client, and real segments for the tables
// it announces.
#ifndef GSSTESTUTIL_H
#define GSSTESTUTIL_H

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTTm.h"
#include "GssApp.h"
#include "GssbServer.h"
#include "Scfg.h"
#include "ScfgTestUtil.h"
#include "ShmTestUtil.h"

namespace gsstest {

// The site: this host with an IPv4 IPC link set, and the port.
inline std::string topology(unsigned port, const char* ipv = "127.0.0.1", bool withPort = true) {
  std::string t = "host 3 @local subsys=1\nsubsys 1 CSCF\nlinkset 2 ipc-lan 3 0x6 " + std::string(ipv) + "\n";
  if (withPort) t += "param GSSB_PORT " + std::to_string(port) + "\n";
  return t;
}

class GssFixture : public ::testing::Test {
 protected:
  // Starts the site; the server listens unless told otherwise; the client
  // is made and its timer wheels stopped.
  void startSite(bool listen = true, xui32 serverSockBuff = 0) {
    mPort = bkt::freePort();
    mTopo = mDir.write("site.topo", topology(mPort));
    ASSERT_TRUE(mPlsm.start(mTopo, mKeys.plsm()));
    mWorld = bkTestMainWorld();
    ASSERT_NE(mWorld, nullptr);
    mServer.reset(new GssbServer(mWorld, serverSockBuff));
    if (listen) {
      ASSERT_EQ(mServer->mListen(mPort, bkIPvModeV4), uTrue);
    }
    ASSERT_EQ(gssAppInit(mWorld, &mClient), uTrue);
    ASSERT_EQ(mClient, g_GssEntity);
    stopWheels();
  }

  void TearDown() override {
    if (mClient != nullptr) gssAppTerm(mClient);
    mClient = nullptr;
    mServer.reset();
    scfgClose();
    mPlsm.stop();
  }

  // The wheels of the client run only when the test ticks them.
  void stopWheels() {
    BkMTmEntity* set = nullptr;
    ASSERT_EQ(bkWorldGetMTmEntity(mWorld, &set), bkRtn_SUCCESS);
    mTick10 = set->mTTmEnt10Msec;
    mTick100 = set->mTTmEnt100Msec;
    ASSERT_NE(mTick10, nullptr);
    ASSERT_NE(mTick100, nullptr);
    bkSensorTimerDisable(mTick10->mSensorTimer);
    bkSensorTimerDisable(mTick100->mSensorTimer);
  }
  // A stopped wheel runs a timer of n ticks at the (n + 1)th unit tick after
  // it was set (the next tick processes the current slot), then every n.
  void tick10(int n) {
    for (int i = 0; i < n; ++i) mTick10->mUnitTickHandle();
  }
  void tick100(int n) {
    for (int i = 0; i < n; ++i) mTick100->mUnitTickHandle();
  }

  bool runUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    return bkt::runUntil(mWorld, pred, timeoutMs);
  }
  // Passes until the server holds n messages.
  bool waitMsgs(size_t n, int timeoutMs = 5000) {
    return runUntil([&] { return mServer->mMsgs.size() >= n; }, timeoutMs);
  }
  bool waitConnected() {
    return runUntil([&] { return mClient->mCanSend() == uTrue && mServer->mPeer != nullptr; });
  }

  // A real segment of `size` bytes with a key of its own.
  key_t segment(size_t size) {
    key_t key = mShmKeys.mNew();
    int id = shmget(key, size, IPC_CREAT | IPC_EXCL | 0600);
    EXPECT_GE(id, 0);
    return key;
  }

  void sync(xui32 tbl, xui32 clust, GenShmOp op, xui32 idx) {
    GenShmChgInfo c = {tbl, clust, op, idx};
    ASSERT_EQ(gssAppSync(mClient, &c), uTrue);
  }

  // Every change record the server received, in order.
  std::vector<GenShmChgInfo> changes() const {
    std::vector<GenShmChgInfo> out;
    for (const GssbServer::Msg& m : mServer->mMsgs) out.insert(out.end(), m.mChgs.begin(), m.mChgs.end());
    return out;
  }

  scfgtest::Keys mKeys;
  scfgtest::TempDir mDir;
  scfgtest::Plsm mPlsm;
  shmtest::KeyGuard mShmKeys;
  std::string mTopo;
  unsigned short mPort = 0;
  BkWorld* mWorld = nullptr;
  std::unique_ptr<GssbServer> mServer;
  GssEntity* mClient = nullptr;
  BkTTmEntity* mTick10 = nullptr;
  BkTTmEntity* mTick100 = nullptr;
};

}  // namespace gsstest

#endif  // GSSTESTUTIL_H
