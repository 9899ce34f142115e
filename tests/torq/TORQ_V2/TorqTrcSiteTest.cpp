// The trace manager asking the proxy to register again, over real IPC: trcb
// plays "TRCB" on the one-host site, this process is TORQ instance 0 with
// the call-trace client started the way the proxy starts it (InitTrc) and
// RcvIpcTRCB in its handler rows for MA_rqRegElem, as the application's
// message table has it. The client's registration check is switched off
// (its timers would only run when driven), so every registration trcb sees
// after the first is one that RcvIpcTRCB sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ATrcEntity.h"
#include "ScfgTestUtil.h"
#include "StandinSiteUtil.h"
#include "TorqMain.h"
#include "TorqUtil.h"

namespace {

constexpr xBlockID kTrcb = 9;

std::string le32(xui32 v) {
  char b[9];
  snprintf(b, sizeof(b), "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return b;
}
std::string zeros(size_t bytes) { return std::string(bytes * 2, '0'); }

class TorqTrcSite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mSite.start({{"TRCB", kTrcb, 1}}));
    ASSERT_TRUE(mTrcb.start(TRCB_PATH, {"-k", mSite.key()}, "trcb ready")) << mTrcb.mReady;
    ASSERT_TRUE(ipctest::routable(mSite.mWorld, mSite.mIpc, ipcPhAddr(1, kTrcb, 0)));
    IpcMsgHandler row = {"MA_rqRegElem", MA_rqRegElem, RcvIpcTRCB, nullptr};
    ASSERT_EQ(ipcRegMsgHandler(&row), ipcRtn_SUCCESS);
    ASSERT_EQ(InitTrc(), uTrue);
    ASSERT_EQ(bkSensorTimerDisable(g_aTrcEntity->mPTmEntity->mSensorTimer), bkRtn_SUCCESS);
    ASSERT_TRUE(registrations(1));
    ASSERT_TRUE(mSite.run([] { return g_aTrcEntity->mRegStatus == uTrue; }));
  }
  void TearDown() override {
    if (mSite.mIpc != nullptr) ipcTerm(mSite.mIpc);
    mSite.mIpc = nullptr;
    delete g_aTrcEntity;
    g_aTrcEntity = nullptr;
    g_trcIsSetup = uFalse;
    mTrcb.stop();
    mSite.stop();
  }
  // True once trcb has read n registrations.
  bool registrations(size_t n) {
    return mSite.run([&] { return mTrcb.count("reg entId=") >= n; });
  }
  // trcb's "msg" lines of the registration id, in order.
  std::vector<std::string> regMsgs() {
    char p[32];
    snprintf(p, sizeof(p), "msg id=%08X ", MA_rqRegElem);
    return mTrcb.with(p);
  }

  standintest::Site mSite;
  scfgtest::ToolProc mTrcb;
};

// Asked by the trace manager, the proxy registers its SIP interest again:
// the same 192-byte body as at start-up (its own address, the interest
// with key flag, type SIP and "SIP" as first data type, every other byte
// zero), to the trace manager; the client stays registered. The request's
// body is not read: one without any body is served the same.
TEST_F(TorqTrcSite, AskedToRegisterTheProxySendsItsSipInterestAgain) {
  scfgtest::LogCapture log(scfgtest::ALL_LEVELS, APP);
  ASSERT_EQ(mTrcb.cmd("askreg").rfind("ok", 0), 0u);
  ASSERT_TRUE(registrations(2));
  EXPECT_TRUE(log.has("RcvIpcTRCB]")) << log.text();
  ASSERT_EQ(mTrcb.cmd("raw 0x0186081D -").rfind("ok", 0), 0u);
  ASSERT_TRUE(registrations(3));
  EXPECT_EQ(log.count("RcvIpcTRCB]"), 2);

  const std::vector<std::string> regs = mTrcb.with("reg entId=");
  ASSERT_EQ(regs.size(), 3u);
  char entId[9];
  snprintf(entId, sizeof(entId), "%08X", g_aTrcEntity->mMyIpcID.value);
  for (const std::string& r : regs) {
    EXPECT_EQ(r, std::string("reg entId=") + entId + " sysId=0 sysName=\"\" keyFlag=1 type=2 "
                 "dtype=\"SIP\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"");
  }
  const std::vector<std::string> msgs = regMsgs();
  ASSERT_EQ(msgs.size(), 3u);
  const std::string body = le32(g_aTrcEntity->mMyIpcID.value) + zeros(4) + zeros(32) + le32(uTrue) +
                           le32(AS_TRC_SIP) + "53495000" + zeros(4) + zeros(152 - 16);
  for (const std::string& m : msgs) {
    EXPECT_EQ(standintest::field(m, "len"), "192") << m;
    EXPECT_EQ(standintest::field(m, "body"), body) << m;
    EXPECT_EQ(strtoul(standintest::field(m, "dst").c_str(), nullptr, 16) & 0x00FFFFFFu, 0x010900u) << m;
  }
  EXPECT_EQ(g_aTrcEntity->mRegStatus, uTrue);
}

}  // namespace
