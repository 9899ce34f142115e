// Fixture of the load-distributor client's tests: a site (plsm with a
// topology of the test's own and hamgr for the HA view), an in-process fake
// distributor on plain sockets that the test drives step by step, and the
// client on the process world with its 100 ms wheel ticked by hand.
#ifndef SLDCTESTUTIL_H
#define SLDCTESTUTIL_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HaTestUtil.h"
#include "SldcApp.h"
#include "SldcFake.h"

namespace sldctest {

// What the user's handlers saw.
struct Seen {
  std::vector<SldcEventType> mEvents;
  std::vector<std::string> mMsgs;  // whole frames as handed over
};

inline void onMsg(SldcEntity*, SldMsg* msg, void* user) {
  Seen* s = static_cast<Seen*>(user);
  std::string frame(reinterpret_cast<const char*>(msg), SLD_HEAD_LEN + msg->mHead.mLen);
  s->mMsgs.push_back(frame);
  // As the framework's handler does: end the text with a NUL in the buffer.
  if (sldRawInt(msg->mHead.mMsgType) == sldMsgTypeInSIPMsg) msg->u.mInMsg.mSIPMsg[msg->u.mInMsg.mSIPMsgLen] = '\0';
}

inline void onEvent(SldcEntity*, SldcEventType ev, void* user) { static_cast<Seen*>(user)->mEvents.push_back(ev); }

class SldcFixture : public ::testing::Test {
 protected:
  // Starts the site (plsm, hamgr), the fake listening, and builds the client.
  void startSite(int lpNum = 3, const std::string& extra = "", bool usePorts = true) {
    ASSERT_TRUE(freePorts(lpNum, &mHub, &mLpBase));
    std::string params = extra;
    if (usePorts)
      params += "param LDDH_PORT " + std::to_string(mHub) + "\nparam LDSH_PORT " + std::to_string(mLpBase) + "\n";
    ASSERT_TRUE(mSite.start(siteTopology(lpNum, params)));
    ASSERT_TRUE(mSite.startHamgr());
    mWorld = bkTestMainWorld();
    ASSERT_NE(mWorld, nullptr);
    ASSERT_TRUE(mFake.listen(mHub, mLpBase, lpNum));
    mLpNum = lpNum;
    SldcEntity::sLpRRIdx = 0;
  }

  SldcInitInfo initInfo() {
    SldcInitInfo info = pcscfInfo(mWorld, onMsg, onEvent, &mSeen);
    info.mMyBlk.mInstID = 1;
    return info;
  }

  void makeClient(SldPrcType type = sldPrcTypeSIPFS) {
    SldcInitInfo info = initInfo();
    info.mType = type;
    mClient = sldcInit(&info);
    ASSERT_NE(mClient, nullptr);
    BkMTmEntity* set = nullptr;
    ASSERT_EQ(bkWorldGetMTmEntity(mWorld, &set), bkRtn_SUCCESS);
    mTick100 = set->mTTmEnt100Msec;
    ASSERT_NE(mTick100, nullptr);
    bkSensorTimerDisable(mTick100->mSensorTimer);
  }

  // Client made, connected, every link usable and in service.
  void startInService(int lpNum = 3) {
    startSite(lpNum);
    makeClient();
    ASSERT_EQ(sldcConnect(mClient), bkRtn_SUCCESS);
    ASSERT_TRUE(run([&] {
      return mClient->mFSState == sldcEventTypeInService && usable() == lpNum &&
             mFake.frames(sldMsgTypePrcInfo).size() == static_cast<size_t>(lpNum) + 1;
    }));
    settle(100);  // every answer taken in: none restarts the watchdogs later
  }

  int usable() const {
    int n = 0;
    for (xui32 i = 0; i < SLDC_MAX_LP; ++i) n += mClient->mLpConnected[i] == uTrue ? 1 : 0;
    return n;
  }

  void TearDown() override {
    delete mClient;
    mClient = nullptr;
    mSite.stop();
  }

  bool run(const std::function<bool()>& pred, int timeoutMs = 5000) {
    return bkt::runUntil(
        mWorld,
        [&] {
          mFake.pump();
          return pred();
        },
        timeoutMs);
  }
  // Lets the world and the fake exchange what is pending.
  void settle(int ms = 50) {
    run([] { return false; }, ms);
  }
  // A timer of n ticks runs at the (n + 1)th unit tick after it was set.
  void tick(int n) {
    for (int i = 0; i < n; ++i) {
      mTick100->mUnitTickHandle();
      settle(20);
    }
  }

  // An OutSIPMsg of the protocol with a text of `len` bytes.
  std::unique_ptr<SldMsg> outMsg(SldTpProt prot, xui32 len, char fill = 'x') {
    std::unique_ptr<SldMsg> m(new SldMsg);
    memset(m.get(), 0, sizeof(SldMsg));
    m->mHead.mMsgType = sldMsgTypeOutSIPMsg;
    m->mHead.mSrc = {1, 1};
    m->u.mOutMsg.mProt = prot;
    m->u.mOutMsg.mIPver = bkIPvModeV4;
    m->u.mOutMsg.mSIPMsgLen = len;
    memset(m->u.mOutMsg.mSIPMsg, fill, len < SLD_MAX_SIP_MSG_LEN ? len : SLD_MAX_SIP_MSG_LEN);
    return m;
  }

  // The body of an InSIPMsg with the text, as the distributor sends it.
  static std::string inBody(const std::string& text) {
    std::string body(SLD_IN_SIP_FIX, '\0');
    SldInSIPMsg* b = reinterpret_cast<SldInSIPMsg*>(&body[0]);
    b->mProt = sldTpProtUDP;
    b->mIPver = bkIPvModeV4;
    xui32 len = static_cast<xui32>(text.size());
    memcpy(&body[offsetof(SldInSIPMsg, mSIPMsgLen)], &len, sizeof(len));
    return body + text;
  }

  hatest::Site mSite;
  FakeSld mFake;
  Seen mSeen;
  scfgtest::LogCapture mLog;
  BkWorld* mWorld = nullptr;
  SldcEntity* mClient = nullptr;
  BkTTmEntity* mTick100 = nullptr;
  unsigned short mHub = 0;
  unsigned short mLpBase = 0;
  int mLpNum = 0;
};

}  // namespace sldctest

#endif  // SLDCTESTUTIL_H
