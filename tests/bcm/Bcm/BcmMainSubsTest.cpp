// Subscription events at the framework on the subscription manager's
// fixture: a new SUBSCRIBE whose Max-Forwards is spent is rejected 483 by
// the manager; other events reach the application with the value
// decremented and are never followed by a replication commit.
#include <gtest/gtest.h>

#include <string>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "SipSubsTestUtil.h"

namespace {

using namespace substest;

class BcmSubsEvt : public SubsFixture {
 protected:
  void SetUp() override {
    SubsFixture::SetUp();
    SipSubsEntity::sInstance->mSubsEvtHandler = bcmSubsEventHandler;
    mF = bcmTestFrame();
    mF->mSipEntity = mE;
    mF->mCBList.mSubsEvtRecvFn = upFn;
    Rec::sGet().mEvents.clear();
  }
  void TearDown() override {
    mF->mSipEntity = nullptr;
    SubsFixture::TearDown();
  }
  BcmTestFrame* mF = nullptr;
};

TEST_F(BcmSubsEvt, NewSubscribeMaxForwards) {
  struct Case {
    const char* mMaxFwd;
    bool mRejected;
  } cases[] = {{"0", true}, {"70", false}};
  int n = 0;
  for (const Case& c : cases) {
    Rec::sGet().mEvents.clear();
    g_sipHarnessRelayed.clear();
    std::string sub = peerSubscribe("Event: reg\r\nExpires: 600\r\n", "bcm-subs-" + std::to_string(++n) + "@192.0.2.7");
    sub.replace(sub.find("Max-Forwards: 70"), 16, std::string("Max-Forwards: ") + c.mMaxFwd);
    std::string seen;
    Rec::sGet().mOnEvent = [&seen](const Up& u) {
      SipMsgHdrValue v = {nullptr, 0};
      if (u.mMsgId != 0 && sipMsgGetHdrValue(u.mMsgId, "Max-Forwards", &v, 0) == sipRtn_OK)
        seen.assign(v.mValue, v.mLength);
    };
    ApTestLog log(L_MIN);
    ASSERT_EQ(push(sub), sipRtn_OK);
    Rec::sGet().mOnEvent = nullptr;
    bool got483 = false;
    for (const SipHarnessTextCall& t : g_sipHarnessRelayed) got483 = got483 || t.mText.compare(0, 11, "SIP/2.0 483") == 0;
    EXPECT_EQ(got483, c.mRejected) << c.mMaxFwd;
    if (c.mRejected) {
      // The application may hear of the ended subscription, never of the
      // request itself.
      EXPECT_EQ(Rec::sGet().mLast(sipSubsEvtId_Subscribing), nullptr);
    } else {
      ASSERT_FALSE(Rec::sGet().mEvents.empty());
      EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtId, sipSubsEvtId_Subscribing);
      EXPECT_EQ(seen, "69");
      SipSubsId id = Rec::sGet().mEvents[0].mId;
      EXPECT_EQ(sipSubsReject(id, 403, 0), sipRtn_OK);
    }
    EXPECT_EQ(log.mCount("<gssAppCommit>"), 0);
  }
}

}  // namespace
