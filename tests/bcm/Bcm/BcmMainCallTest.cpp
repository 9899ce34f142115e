// Call events at the framework on the call manager's fixture (harness stack,
// dialog layer, call table of its own key, scripted UE): a new INVITE whose
// Max-Forwards is spent is rejected 483 without the application; every
// event handed to the application is followed by one replication commit
// (the frame has no replication client, so each commit is one "pEntity is
// null" line of the client); a leg of the announcement service whose
// context is gone is dropped.
#include <gtest/gtest.h>

#include <string>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "SipCallTestUtil.h"

namespace {

using namespace calltest;

std::vector<std::string> g_maxFwd;

class BcmCallEvt : public CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    SipCallEntity::sInstance->mCallEvtHandler = bcmCallEventHandler;
    mF = bcmTestFrame();
    mF->mSipEntity = mE;
    mF->mCBList.mCallEvtRecvFn = callEvtFn;
    g_maxFwd.clear();
    CallModel::sGet().mOn = [](const EvtRec& e) {
      SipMsgHdrValue v = {nullptr, 0};
      g_maxFwd.push_back(e.mMsgId != 0 && sipMsgGetHdrValue(e.mMsgId, "Max-Forwards", &v, 0) == sipRtn_OK
                             ? std::string(v.mValue, v.mLength)
                             : "(none)");
    };
  }
  void TearDown() override {
    mF->mSipEntity = nullptr;
    CallFixture::TearDown();
  }
  std::string mInviteWith(const std::string& maxFwd, const std::string& callId) {
    std::string t = dlgtest::peerInvite("uetag", 1, "", callId);
    t.replace(t.find("Max-Forwards: 70"), 16, "Max-Forwards: " + maxFwd);
    return t;
  }
  bool mRelayed(const std::string& status) {
    for (const SipHarnessTextCall& c : g_sipHarnessRelayed)
      if (c.mText.compare(0, status.size(), status) == 0) return true;
    return false;
  }
  BcmTestFrame* mF = nullptr;
};

// A spent Max-Forwards rejects only a new INVITE; a re-INVITE reaches the
// application with its header as it came.
TEST_F(BcmCallEvt, NewInviteMaxForwards) {
  struct Case {
    const char* mMaxFwd;
    bool mReInvite;
    bool mRejected;
    SipCallEvtId mSeen;   // the application's event when not rejected
    const char* mAfter;   // the header the application reads
  } cases[] = {{"0", false, true, sipCallEvtId_Initiated, nullptr},
               {"abc", false, true, sipCallEvtId_Initiated, nullptr},
               {"70", false, false, sipCallEvtId_Initiated, "69"},
               {"0", true, false, sipCallEvtId_SubReq, "0"},
               {"abc", true, false, sipCallEvtId_SubReq, "abc"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mReInvite ? "re-INVITE " : "INVITE ") + c.mMaxFwd);
    const std::string callId = "mf-call-" + std::to_string(++n) + "@192.0.2.7";
    std::string text = mInviteWith(c.mMaxFwd, callId);
    if (c.mReInvite) {
      // A confirmed call: answered and acknowledged.
      const SipCallId id = incoming("", "uetag", callId);
      ASSERT_NE(id, 0u);
      SipMsgId ok = makeRsp(id, sipMethod_INVITE, 200);
      ASSERT_EQ(run(sipCallAnswer, id, ok), sipRtn_OK);
      sippeer::PeerDialog peer = sippeer::PeerDialog::sAsking(mInvite, lastSent("SIP/2.0 200"), 1);
      ASSERT_EQ(push(peer.mRequest("ACK", "", 1)), sipRtn_OK);
      ASSERT_EQ(state(id), sipCallState_Confirmed);
      text = peer.mRequest("INVITE");
      text.replace(text.find("Max-Forwards: 70"), 16, std::string("Max-Forwards: ") + c.mMaxFwd);
      // The peer's branches repeat from call to call: one of its own, or the
      // stack takes it for the previous row's retransmission.
      text.replace(text.find(";branch=z9hG4bK") + 15, 0, "mf" + std::to_string(n));
    }
    CallModel::sGet().mEvents.clear();
    g_maxFwd.clear();
    g_sipHarnessRelayed.clear();
    ApTestLog log(L_MIN);
    ASSERT_EQ(push(text), sipRtn_OK);
    EXPECT_EQ(mRelayed("SIP/2.0 483"), c.mRejected);
    if (c.mRejected) {
      EXPECT_TRUE(CallModel::sGet().mEvents.empty());
      EXPECT_EQ(log.mCount("<gssAppCommit> : pEntity is null"), 0);
    } else {
      ASSERT_EQ(CallModel::sGet().mEvents.size(), 1u);
      EXPECT_EQ(CallModel::sGet().mEvents[0].mEvt.evtId, c.mSeen);
      EXPECT_EQ(g_maxFwd[0], c.mAfter);
      EXPECT_EQ(log.mCount("<gssAppCommit> : pEntity is null"), 1);
    }
  }
}

TEST_F(BcmCallEvt, EveryApplicationEventIsCommittedOnceAlsoWithoutCallback) {
  ApTestLog log(L_MIN | L_DEB3);
  const SipCallId id = incoming();
  ASSERT_NE(id, 0u);
  ASSERT_EQ(sipCallTerm(id), sipRtn_OK);
  size_t events = CallModel::sGet().mEvents.size();
  EXPECT_GE(events, 1u);
  EXPECT_EQ(log.mCount("<gssAppCommit> : pEntity is null"), static_cast<int>(events));
  mF->mCBList.mCallEvtRecvFn = nullptr;
  ASSERT_EQ(push(mInviteWith("70", "mf-call-nocb@192.0.2.7")), sipRtn_OK);
  EXPECT_TRUE(log.mHas("<bcmCallEventHandler> : NO CB"));
  EXPECT_EQ(CallModel::sGet().mEvents.size(), events);
  EXPECT_EQ(log.mCount("<gssAppCommit> : pEntity is null"), static_cast<int>(events) + 1);
}

TEST_F(BcmCallEvt, AnnouncementLegWithoutContextIsDropped) {
  const SipCallId id = incoming();
  ASSERT_NE(id, 0u);
  const BcmBcsmId paId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_pa, 1, 0, 3, 0);
  ASSERT_EQ(sipCallSetUserPtr(id, reinterpret_cast<void*>(static_cast<uintptr_t>(paId))), sipRtn_OK);
  CallModel::sGet().mEvents.clear();
  ApTestLog log(L_MIN);
  // The UE gives up: its CANCEL is an event of the call.
  std::string cancel = mInvite;
  cancel.replace(0, 6, "CANCEL");
  cancel.replace(cancel.find("CSeq: 1 INVITE"), 14, "CSeq: 1 CANCEL");
  ASSERT_EQ(push(cancel), sipRtn_OK);
  EXPECT_TRUE(CallModel::sGet().mEvents.empty());
  EXPECT_TRUE(log.mHas("<bcmCallEventHandler> : bcmPaFindCTX("));
  EXPECT_EQ(log.mCount("<gssAppCommit> : pEntity is null"), 0);
}

}  // namespace
