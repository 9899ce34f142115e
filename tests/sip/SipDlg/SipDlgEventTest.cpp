// Transaction events of dialog transactions and the trace of what the
// transaction layer sends in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipDlgUsageUtil.h"

namespace {

using dlgtest::peerInvite;
using dlgtest::UsageRec;
using sippeer::lastSent;

class SipDlgEventTest : public dlgtest::ApiFixture {
 protected:
  // A confirmed term dialog of the peer's INVITE; the peer's side in mPeer.
  SipDlgId confirmed() {
    EXPECT_EQ(push(peerInvite()), sipRtn_OK);
    const SipDlgId id = call().mCreated.back().mDlgId;
    EXPECT_EQ(sipDlgSetLocalTag(id, "pctag"), sipRtn_OK);
    EXPECT_EQ(sipDlgSetLocalTargetURI(id, "<sip:pcscf@198.51.100.1:5060>"), sipRtn_OK);
    EXPECT_EQ(answer(id, sipMethod_INVITE, 200), sipRtn_OK);
    mPeer = sippeer::PeerDialog::sAsking(peerInvite(), lastSent("SIP/2.0 200"), 1);
    EXPECT_EQ(push(mPeer.mRequest("ACK", "", 1)), sipRtn_OK);
    return id;
  }
  SipDlgTrs* serverRecord(SipDlgId id, SipMethod m) {
    SipDlgCTX* row = find(id);
    return row != nullptr && tctx(row) != nullptr ? tctx(row)->mFindTrs(m, 0, uFalse) : nullptr;
  }
  sippeer::PeerDialog mPeer;
};

// A BYE that times out: the usage is told with method and CSeq after the
// dialog's record of it ended; the dialog stays, as its end is the usage's.
TEST_F(SipDlgEventTest, ABYETimeOut) {
  const SipDlgId id = confirmed();
  bool recordGone = false;
  call().mOnEvent = [&](const UsageRec::TrsEvt& e) {
    recordGone = tctx(find(e.mDlgId))->mFindTrs(sipMethod_BYE, 0, uTrue) == nullptr;
  };
  ASSERT_EQ(request(id, sipMethod_BYE), sipRtn_OK);
  const SipTrsId byeTrs = tctx(find(id))->mFindTrs(sipMethod_BYE, 0, uTrue)->mTrsId;
  sipHarnessAdvanceMs(33000);
  ASSERT_EQ(call().mEvents.size(), 1u);
  EXPECT_EQ(call().mEvents[0].mDlgId, id);
  EXPECT_EQ(call().mEvents[0].mEvent.mEvent, sipTrsEventTimeOut);
  EXPECT_EQ(call().mEvents[0].mEvent.mMethod, sipMethod_BYE);
  EXPECT_EQ(call().mEvents[0].mEvent.mCSeq, 1u);
  EXPECT_EQ(call().mEvents[0].mUsageInfo, call().usagePtr());
  EXPECT_TRUE(recordGone);
  EXPECT_EQ(trsState(byeTrs), 0u);
  EXPECT_NE(find(id), nullptr);
}

// A server time-out: the usage's callback still finds the record, which
// ends after it; a callback that ends the dialog ends the handling.
TEST_F(SipDlgEventTest, ServerTimeOut) {
  ASSERT_EQ(sipTrsSetTimeVal(mE, sipTrsTimerServerTimeOut, 1000), sipRtn_OK);
  const SipDlgId id = confirmed();
  bool heldInCallback = false;
  call().mOnEvent = [&](const UsageRec::TrsEvt&) { heldInCallback = serverRecord(id, sipMethod_INFO) != nullptr; };
  ASSERT_EQ(push(mPeer.mRequest("INFO")), sipRtn_OK);
  ASSERT_NE(serverRecord(id, sipMethod_INFO), nullptr);
  sipHarnessAdvanceMs(1200);
  ASSERT_EQ(call().mEvents.size(), 1u);
  EXPECT_EQ(call().mEvents[0].mEvent.mEvent, sipTrsEventServerTimeOut);
  EXPECT_EQ(call().mEvents[0].mEvent.mMethod, sipMethod_INFO);
  EXPECT_TRUE(heldInCallback);
  EXPECT_EQ(serverRecord(id, sipMethod_INFO), nullptr);

  call().mOnEvent = [&](const UsageRec::TrsEvt& e) { EXPECT_EQ(sipDlgTerm(e.mDlgId), sipRtn_OK); };
  ASSERT_EQ(push(mPeer.mRequest("INFO")), sipRtn_OK);
  const xui32 records = mMgr->mTrsUId->mGetHoldEntryNum();
  sipHarnessAdvanceMs(1200);
  EXPECT_EQ(call().mEvents.size(), 2u);
  EXPECT_EQ(find(id), nullptr);
  EXPECT_LT(mMgr->mTrsUId->mGetHoldEntryNum(), records);
}

// An event of a transaction whose usage has unregistered calls nothing and
// ends the transaction; the record does not outlive it.
TEST_F(SipDlgEventTest, AnEventForAnUnregisteredUsage) {
  ASSERT_EQ(sipTrsSetTimeVal(mE, sipTrsTimerServerTimeOut, 1000), sipRtn_OK);
  const SipDlgId id = confirmed();
  ASSERT_EQ(push(mPeer.mRequest("INFO")), sipRtn_OK);
  const SipTrsId infoTrs = serverRecord(id, sipMethod_INFO)->mTrsId;
  ASSERT_EQ(sipDlgMgrTerm(sipDlgUsage_Call), sipRtn_OK);
  sipHarnessAdvanceMs(1200);
  EXPECT_TRUE(call().mEvents.empty());
  EXPECT_EQ(trsState(infoTrs), 0u);
  EXPECT_EQ(serverRecord(id, sipMethod_INFO), nullptr);
}

// Traces of what the transaction layer sends: a first send with the
// dialog's usage pointer; a final response resent after the dialog let its
// record go still reaches that dialog; once the dialog is deleted, the
// resend goes to the unusual trace without user pointer.
TEST_F(SipDlgEventTest, TracesOfSentMessages) {
  const SipDlgId id = confirmed();
  const std::string info = mPeer.mRequest("INFO");
  ASSERT_EQ(push(info), sipRtn_OK);
  call().mTraces.clear();
  ASSERT_EQ(answer(id, sipMethod_INFO, 200), sipRtn_OK);
  ASSERT_EQ(call().mTraces.size(), 1u);
  EXPECT_EQ(call().mTraces[0].mDlgId, id);
  EXPECT_EQ(call().mTraces[0].mIsSend, uTrue);
  EXPECT_EQ(call().mTraces[0].mIsRetrans, uFalse);
  EXPECT_EQ(call().mTraces[0].mUsageInfo, call().usagePtr());
  EXPECT_EQ(sippeer::status(call().mTraces[0].mText), 200);
  EXPECT_EQ(serverRecord(id, sipMethod_INFO), nullptr) << "the final answer let the record go";

  // The peer did not get the 200: the transaction layer absorbs the
  // repeated INFO (traced as a received retransmission) and resends the 200.
  ASSERT_EQ(push(info), sipRtn_OK);
  ASSERT_EQ(call().mTraces.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(call().mTraces[i].mDlgId, id);
    EXPECT_EQ(call().mTraces[i].mIsRetrans, uTrue);
  }
  EXPECT_EQ(call().mTraces[1].mIsSend, uFalse);
  EXPECT_EQ(sippeer::method(call().mTraces[1].mText), "INFO");
  EXPECT_EQ(call().mTraces[2].mIsSend, uTrue);
  EXPECT_EQ(sippeer::status(call().mTraces[2].mText), 200);
  EXPECT_TRUE(dlgtest::unusual().empty());

  ASSERT_EQ(sipDlgTerm(id), sipRtn_OK);
  ASSERT_EQ(push(info), sipRtn_OK);
  EXPECT_EQ(call().mTraces.size(), 3u);
  ASSERT_EQ(dlgtest::unusual().size(), 2u);
  for (const dlgtest::TraceCopy& t : dlgtest::unusual()) {
    EXPECT_EQ(t.mIsRetrans, uTrue);
    EXPECT_EQ(t.mUserPtr, nullptr);
  }
  EXPECT_EQ(dlgtest::unusual()[1].mIsSend, uTrue);
  EXPECT_EQ(sippeer::status(dlgtest::unusual()[1].mText), 200);
}

}  // namespace
