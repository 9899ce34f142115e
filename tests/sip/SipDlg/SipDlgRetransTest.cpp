// Reliable provisional responses on the tick-driven wheel (T1 100 ms, limit
// 1000 ms): the dialog layer resends a 183 requiring 100rel at 100, 300 and
// 700 ms until its PRACK, the time-out (reported to the usage) or the end of
// the dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SipDlgStackUtil.h"

namespace {

using sippeer::response;

std::vector<SipDlgTrsEvent> g_events;
std::vector<SipDlgId> g_eventDlgs;
std::function<void(SipDlgId)> g_onEvent;
void usageTrsEvent(SipEntity*, SipDlgId dlgId, SipDlgTrsEvent ev, void*) {
  g_events.push_back(ev);
  g_eventDlgs.push_back(dlgId);
  if (g_onEvent) g_onEvent(dlgId);
}

class SipDlgRetransTest : public dlgtest::StackFixture {
 protected:
  void SetUp() override {
    StackFixture::SetUp();
    ASSERT_EQ(sipTrsSetTimeVal(mE, sipTrsTimerT1, 100), sipRtn_OK);
    ASSERT_EQ(sipTrsSetTimeVal(mE, sipTrsTimerProvRetrans, 1000), sipRtn_OK);
    g_events.clear();
    g_eventDlgs.clear();
    g_onEvent = nullptr;
    // A test usage in place of the call manager.
    SipDlgUsageInfo& u = SipDlgEntity::sGetInstance()->mUsage[sipDlgUsage_Call];
    memset(&u, 0, sizeof(u));
    u.mUsage = sipDlgUsage_Call;
    u.mTrsEventFn = usageTrsEvent;
    u.mIsUsed = uTrue;
    // Every received message goes to the dialog of the first INVITE.
    dlgtest::onDialogRecv() = [this](const SipHarnessTrsRecv& r) {
      SipDlgEvt ev;
      memset(&ev, 0, sizeof(ev));
      ASSERT_EQ(sipDlgMakeEvent(&ev, r.mMsgId, uFalse, r.mTrsId, &r.mTpInfo, nullptr, 0), sipRtn_OK);
      SipDlgCTX* row = nullptr;
      if (mDlgId == 0) {
        ASSERT_EQ(mMgr->mCreateDlg(r.mMsgId, &r.mTpInfo, &row), sipRtn_OK);
        mDlgId = row->mDlgId;
        mInvite = r.mText;
      } else {
        row = find(mDlgId);
        ASSERT_NE(row, nullptr);
      }
      EXPECT_EQ(row->mUpdateDlgCtx(&ev, uFalse), sipRtn_OK);
      tctx(row)->mHandleForRecv(&ev);
    };
    ASSERT_EQ(push(dlgtest::peerInvite()), sipRtn_OK);
    ASSERT_NE(mDlgId, 0u);
    mInvTrs = g_sipHarnessTrsReceived.back().mTrsId;
  }

  // The usage's response to the INVITE, sent in the dialog.
  SipRtn respond(const std::string& status, const std::string& extra) {
    return sendInDialog(mDlgId,
                        response(mInvite, status, "pctag", extra + "Contact: <sip:pcscf@198.51.100.1:5060>\r\n"));
  }
  SipRtn reliable183(unsigned rseq = 1) {
    mT0 = g_sipHarnessNowMs;
    mFrom = g_sipHarnessRelayed.size();
    return respond("183 Session Progress", "Require: 100rel\r\nRSeq: " + std::to_string(rseq) + "\r\n");
  }
  // The peer's in-dialog request after the 183.
  std::string peerRequest(const std::string& method, const std::string& extra, unsigned cseq = 0) {
    if (mPeer.mCallId.empty()) mPeer = sippeer::PeerDialog::sAsking(mInvite, sippeer::lastSent("SIP/2.0 183"), 1);
    return mPeer.mRequest(method, extra, cseq);
  }
  // Times of the 183s sent since the first one, relative to it.
  std::vector<xui64> sends183() const {
    std::vector<xui64> v;
    for (size_t i = mFrom; i < g_sipHarnessRelayed.size(); ++i) {
      const SipHarnessTextCall& c = g_sipHarnessRelayed[i];
      if (c.mText.compare(0, 11, "SIP/2.0 183") == 0) v.push_back(c.mAtMs - mT0);
    }
    return v;
  }
  SipDlgTCtx* ctx() { return tctx(find(mDlgId)); }

  SipDlgId mDlgId = 0;
  std::string mInvite;
  SipTrsId mInvTrs = 0;
  xui64 mT0 = 0;
  size_t mFrom = 0;
  sippeer::PeerDialog mPeer;
};

// Each send within one tick of its due time.
void expectTimes(const std::vector<xui64>& got, const std::vector<xui64>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_LE(got[i], want[i] + 100) << "#" << i;
    EXPECT_GE(got[i] + 100, want[i]) << "#" << i;
  }
}

TEST_F(SipDlgRetransTest, ResentUntilTheTimeOutWhichReachesTheUsage) {
  ASSERT_EQ(reliable183(), sipRtn_OK);
  sipHarnessAdvanceMs(900);
  expectTimes(sends183(), {0, 100, 300, 700});
  EXPECT_TRUE(g_events.empty());
  sipHarnessAdvanceMs(200);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].mEvent, sipTrsEventProvRetransTimeOut);
  EXPECT_EQ(g_events[0].mMethod, sipMethod_INVITE);
  EXPECT_EQ(g_events[0].mCSeq, 1u);
  EXPECT_EQ(g_eventDlgs[0], mDlgId);
  // The usage did not answer: after its callback the record is let go
  // (forced: the INVITE transaction ends), nothing is resent any more and
  // the context holds nothing.
  EXPECT_EQ(trsState(mInvTrs), 0u);
  EXPECT_EQ(ctx()->mFindTrs(sipMethod_INVITE, 1, uFalse), nullptr);
  EXPECT_EQ(ctx()->m1xxMsg, 0u);
  EXPECT_EQ(ctx()->mProvRetransTmOutTmrId, 0u);
  sipHarnessAdvanceMs(3000);
  EXPECT_EQ(sends183().size(), 4u);
  EXPECT_EQ(g_events.size(), 1u);
  ASSERT_NE(find(mDlgId), nullptr) << "the dialog is the usage's to end";
}

// Fault mended: the INVITE whose reliable 183 was never acknowledged keeps
// its transaction during the time-out callback, so the usage can reject it
// (RFC 3262); the 500 is resent until its ACK, which ends the record.
TEST_F(SipDlgRetransTest, TheTimeOutCallbackCanStillRejectTheInvite) {
  g_onEvent = [this](SipDlgId dlgId) {
    EXPECT_EQ(dlgId, mDlgId);
    ASSERT_NE(ctx()->mFindTrs(sipMethod_INVITE, 1, uFalse), nullptr);
    EXPECT_EQ(respond("500 Server Internal Error", ""), sipRtn_OK);
  };
  ASSERT_EQ(reliable183(), sipRtn_OK);
  sipHarnessAdvanceMs(1100);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(sippeer::status(sippeer::lastSent("SIP/2.0 500")), 500);
  EXPECT_EQ(trsState(mInvTrs), sipTrsStateCompleted);
  ASSERT_NE(ctx()->mFindTrs(sipMethod_INVITE, 1, uFalse), nullptr) << "the record waits for the ACK";
  std::string ack = dlgtest::peerInvite();
  ack.replace(0, 6, "ACK");
  ack.replace(ack.find("CSeq: 1 INVITE"), 14, "CSeq: 1 ACK");
  ack.replace(ack.find("To: <sip:pcscf@ims.example.net>"), 31,
              "To: " + sippeer::value(sippeer::lastSent("SIP/2.0 500"), "To"));
  ASSERT_EQ(push(ack), sipRtn_OK);
  EXPECT_EQ(ctx()->mFindTrs(sipMethod_INVITE, 1, uFalse), nullptr);
}

// A PRACK whose RAck names the INVITE stops the retransmission, whatever its
// RSeq; one that names another server transaction of the dialog (here the
// PRACK's own) does not.
TEST_F(SipDlgRetransTest, OwnAndForeignPrack) {
  ASSERT_EQ(reliable183(), sipRtn_OK);
  sipHarnessAdvanceMs(200);
  ASSERT_EQ(push(peerRequest("PRACK", "RAck: 1 2 PRACK\r\n")), sipRtn_OK);
  EXPECT_NE(ctx()->mFindTrs(sipMethod_PRACK, 2, uFalse), nullptr) << "its server record is saved";
  sipHarnessAdvanceMs(200);
  expectTimes(sends183(), {0, 100, 300});
  ASSERT_NE(ctx()->m1xxTrs, nullptr);
  ASSERT_EQ(push(peerRequest("PRACK", "RAck: 77 1 INVITE\r\n")), sipRtn_OK);
  EXPECT_EQ(ctx()->m1xxTrs, nullptr);
  EXPECT_EQ(ctx()->m1xxMsg, 0u);
  sipHarnessAdvanceMs(2000);
  EXPECT_EQ(sends183().size(), 3u);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(trsState(mInvTrs), sipTrsStateProceeding) << "the INVITE transaction goes on";
}

// Deleting the dialog while retransmitting cancels both timers and frees the
// context's copy; no event is raised.
TEST_F(SipDlgRetransTest, DialogDeletionStopsEverything) {
  const xui32 held = sipHarnessHeld();
  ASSERT_EQ(reliable183(), sipRtn_OK);
  EXPECT_EQ(sipHarnessHeld(), held + 1) << "the context keeps one copy";
  ASSERT_EQ(mMgr->mDeleteDlg(mDlgId), sipRtn_OK);
  EXPECT_EQ(sipHarnessHeld(), held);
  sipHarnessAdvanceMs(3000);
  EXPECT_EQ(sends183().size(), 1u);
  EXPECT_TRUE(g_events.empty());
}

// Fault mended: the final answer and its ACK before any PRACK let the INVITE
// record go, and the retransmission with it; it does not go on in a record
// that is no more, nor time out on a transaction id 0.
TEST_F(SipDlgRetransTest, LettingTheRecordGoStopsTheRetransmission) {
  ASSERT_EQ(reliable183(), sipRtn_OK);
  sipHarnessAdvanceMs(150);
  ASSERT_EQ(respond("200 OK", ""), sipRtn_OK);
  EXPECT_NE(ctx()->m1xxTrs, nullptr) << "a final answer alone does not stop it";
  sippeer::PeerDialog d = sippeer::PeerDialog::sAsking(mInvite, sippeer::lastSent("SIP/2.0 200"), 1);
  ASSERT_EQ(push(d.mRequest("ACK", "", 1)), sipRtn_OK);
  EXPECT_EQ(ctx()->mFindTrs(sipMethod_INVITE, 1, uFalse), nullptr);
  EXPECT_EQ(ctx()->m1xxTrs, nullptr);
  EXPECT_EQ(ctx()->mProvRetransTmrId, 0u);
  EXPECT_EQ(ctx()->mProvRetransTmOutTmrId, 0u);
  const size_t sent = sends183().size();
  sipHarnessAdvanceMs(3000);
  EXPECT_EQ(sends183().size(), sent);
  EXPECT_TRUE(g_events.empty());
}

// Fault mended: a second reliable response while the first still runs
// replaces it; the first one's copy and timers do not live on.
TEST_F(SipDlgRetransTest, ASecondStartClearsTheFirst) {
  const xui32 held = sipHarnessHeld();
  ASSERT_EQ(reliable183(1), sipRtn_OK);
  sipHarnessAdvanceMs(200);
  ASSERT_EQ(reliable183(2), sipRtn_OK);
  EXPECT_EQ(sipHarnessHeld(), held + 1);
  sipHarnessAdvanceMs(900);
  expectTimes(sends183(), {0, 100, 300, 700});
  for (size_t i = mFrom; i < g_sipHarnessRelayed.size(); ++i) {
    const std::string& t = g_sipHarnessRelayed[i].mText;
    if (t.compare(0, 11, "SIP/2.0 183") == 0) {
      EXPECT_EQ(sippeer::value(t, "RSeq"), "2");
    }
  }
  sipHarnessAdvanceMs(200);
  EXPECT_EQ(g_events.size(), 1u) << "one time-out, of the second start";
}

// A provisional response without 100rel goes once.
TEST_F(SipDlgRetransTest, UnreliableProvisionalGoesOnce) {
  mT0 = g_sipHarnessNowMs;
  mFrom = g_sipHarnessRelayed.size();
  ASSERT_EQ(respond("183 Session Progress", ""), sipRtn_OK);
  EXPECT_EQ(ctx()->m1xxTrs, nullptr);
  sipHarnessAdvanceMs(3000);
  EXPECT_EQ(sends183().size(), 1u);
  EXPECT_TRUE(g_events.empty());
}

}  // namespace
