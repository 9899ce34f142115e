// Confirmed calls: in-call requests and responses, REFER with its NOTIFY
// subscription holding a released call, the one re-arm of the complete
// timer, and session timers (RFC 4028) on the wire and on the driven wheel.
#include <gtest/gtest.h>

#include "SipCallTestUtil.h"

namespace {

using namespace calltest;

constexpr xui32 kTerminating = 1u << 1;
constexpr xui32 kAck2Invite = 1u << 0;
constexpr xui32 kWaitRsp2BYE = 1u << 7;
constexpr xui32 kWaitTermNOTIFY = 1u << 15;
constexpr xui32 kWaitSndTermNOTIFY = 1u << 16;
constexpr xui32 kWaitRsp2TermNOTIFY = 1u << 17;
constexpr xui32 kWaitSndRsp2TermNOTIFY = 1u << 18;
constexpr xui32 kSessTimer = 1u << 22;

class SipCallConfTest : public CallFixture {
 protected:
  // A terminating call answered with `answer` headers and ACKed; mPeer is
  // the UE's side.
  SipCallId confirmedTerm(const std::string& invite = "", const std::string& answer = "") {
    const SipCallId id = incoming(invite);
    EXPECT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200, answer)), sipRtn_OK);
    mPeer = sippeer::PeerDialog::sAsking(mInvite, lastSent("SIP/2.0 200"), 1);
    EXPECT_EQ(push(mPeer.mRequest("ACK", "", 1)), sipRtn_OK);
    EXPECT_EQ(state(id), sipCallState_Confirmed);
    return id;
  }
  // An originating call answered by the UE and ACKed.
  SipCallId confirmedOrig(const std::string& invite = "", const std::string& answer = "") {
    const SipCallId id = outgoing(invite);
    EXPECT_EQ(peerRsp("200 OK", "uetag", answer), sipRtn_OK);
    EXPECT_EQ(run(sipCallAck, id, makeReq(id, sipMethod_ACK)), sipRtn_OK);
    EXPECT_EQ(state(id), sipCallState_Confirmed);
    return id;
  }
  // The UE's NOTIFY of event "refer".
  std::string referNotify(const std::string& subState) {
    return mPeer.mRequest("NOTIFY", "Event: refer\r\nSubscription-State: " + subState + "\r\n");
  }

  sippeer::PeerDialog mPeer;
};

// The terminating call's first ACK raises Ack, a later one SubReq; the
// user's Ack command is refused; in-call requests are handed up, others
// answered 400 in Confirmed and 481 in Released.
TEST_F(SipCallConfTest, InCallRequestsAndTheAcks) {
  const SipCallId id = confirmedTerm();
  EXPECT_EQ(events(id).back(), sipCallEvtId_Ack);
  EXPECT_EQ(flags(id), kAck2Invite);
  EXPECT_EQ(run(sipCallAck, id, decode(mPeer.mRequest("ACK", "", 1))), sipRtn_BadState);
  ASSERT_EQ(push(mPeer.mRequest("INFO")), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubReq);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_INFO, 200)), sipRtn_OK);
  ASSERT_EQ(push(mPeer.mRequest("INVITE")), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubReq);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_INVITE, 200)), sipRtn_OK);
  ASSERT_EQ(push(mPeer.mRequest("ACK", "", mPeer.mCSeq)), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubReq) << "the re-INVITE's ACK";
  const size_t n = events(id).size();
  for (const char* m : {"OPTIONS", "MESSAGE"}) {
    ASSERT_EQ(push(mPeer.mRequest(m)), sipRtn_OK);
    EXPECT_EQ(sippeer::status(sippeer::sent("SIP/2.0").back()), 400) << m;
  }
  EXPECT_EQ(events(id).size(), n);
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  ASSERT_EQ(push(mPeer.mRequest("OPTIONS")), sipRtn_OK);
  EXPECT_EQ(sippeer::status(sippeer::sent("SIP/2.0").back()), 481);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  expectGone(id);
}

// Responses to the user's re-INVITE: 100 raises nothing, 180 SubProvRsp, a
// 487 SubFailRsp with the manager's ACK.
TEST_F(SipCallConfTest, ResponsesToTheUsersReInvite) {
  const SipCallId id = confirmedOrig();
  ASSERT_EQ(run(sipCallSubReq, id, makeReq(id, sipMethod_INVITE)), sipRtn_OK);
  const std::string reinvite = lastSent("INVITE ");
  const size_t n = events(id).size();
  ASSERT_EQ(push(response(reinvite, "100 Trying")), sipRtn_OK);
  EXPECT_EQ(events(id).size(), n);
  ASSERT_EQ(push(response(reinvite, "180 Ringing")), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubProvRsp);
  const size_t acks = sippeer::sent("ACK ").size();
  ASSERT_EQ(push(response(reinvite, "487 Request Terminated")), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubFailRsp);
  ASSERT_EQ(sippeer::sent("ACK ").size(), acks + 1);
  EXPECT_EQ(value(lastSent("ACK "), "CSeq"), "2 ACK");
  EXPECT_EQ(state(id), sipCallState_Confirmed);
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  expectGone(id);
}

// The user's REFER gets 202; the BYE's 200 leaves the call Released until
// the UE's NOTIFY "terminated" arrives and the user answers it.
TEST_F(SipCallConfTest, ReferHoldsTheReleasedCallUntilTheTerminatingNotify) {
  const SipCallId id = confirmedTerm();
  ASSERT_EQ(run(sipCallSubReq, id, makeReq(id, sipMethod_REFER, "Refer-To: <sip:carol@ims.example.net>")),
            sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("REFER "), "202 Accepted")), sipRtn_OK);
  EXPECT_EQ(flags(id), kAck2Invite | kWaitTermNOTIFY);
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Released);
  EXPECT_EQ(flags(id), kAck2Invite | kTerminating | kWaitTermNOTIFY);
  // A NOTIFY of another package (one the call usage takes) leaves the flags.
  ASSERT_EQ(push(mPeer.mRequest("NOTIFY", "Event: telephone-event\r\nSubscription-State: terminated\r\n")),
            sipRtn_OK);
  EXPECT_EQ(flags(id), kAck2Invite | kTerminating | kWaitTermNOTIFY);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_NOTIFY, 200)), sipRtn_OK);
  ASSERT_EQ(push(referNotify("terminated;reason=noresource")), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubReq);
  EXPECT_EQ(flags(id), kAck2Invite | kTerminating | kWaitSndRsp2TermNOTIFY);
  EXPECT_EQ(ctx(id)->cseqOfTermNOTIFY, mPeer.mCSeq);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_NOTIFY, 200)), sipRtn_OK);
  EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Initiated, sipCallEvtId_Ack, sipCallEvtId_SubSuccRsp,
                                                    sipCallEvtId_SubSuccRsp, sipCallEvtId_SubReq,
                                                    sipCallEvtId_SubReq, sipCallEvtId_Terminated}));
  expectGone(id);
}

// The UE's REFER: the user's 202 sets waitSndTermNOTIFY; its NOTIFY
// "terminated" waits for the answer, which ends the released call.
TEST_F(SipCallConfTest, TheUsersTerminatingNotifyWaitsForItsAnswer) {
  const SipCallId id = confirmedOrig();
  mPeer = sippeer::PeerDialog::sAnswering(mInvite, "uetag");
  mPeer.mTarget = "sip:pcscf@198.51.100.1:5060";
  ASSERT_EQ(push(mPeer.mRequest("REFER", "Refer-To: <sip:carol@ims.example.net>\r\n")), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubReq);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_REFER, 202)), sipRtn_OK);
  EXPECT_EQ(flags(id), kAck2Invite | kWaitSndTermNOTIFY);
  ASSERT_EQ(push(mPeer.mRequest("BYE")), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_Released);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_BYE, 200)), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Released);
  ASSERT_EQ(run(sipCallSubReq, id,
                makeReq(id, sipMethod_NOTIFY, "Event: refer\r\nSubscription-State: terminated\r\n")),
            sipRtn_OK);
  EXPECT_EQ(flags(id), kAck2Invite | kTerminating | kWaitRsp2TermNOTIFY);
  ASSERT_EQ(push(response(lastSent("NOTIFY "), "200 OK")), sipRtn_OK);
  expectGone(id);
}

// A NOTIFY "active;expires=60" 5 s before the complete timer: the timer is
// armed once more for 58 s (55 left plus 3); then the call ends without any
// further NOTIFY.
TEST_F(SipCallConfTest, OneReArmOfTheCompleteTimer) {
  const SipCallId id = confirmedTerm();
  ASSERT_EQ(run(sipCallSubReq, id, makeReq(id, sipMethod_REFER, "Refer-To: <sip:carol@ims.example.net>")),
            sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("REFER "), "202 Accepted")), sipRtn_OK);
  // Whole seconds from here, so that the manager's clock of seconds and the
  // wheel agree on the 55 s left.
  if (g_sipHarnessNowMs % 1000 != 0) sipHarnessAdvanceMs(static_cast<xui32>(1000 - g_sipHarnessNowMs % 1000));
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  EXPECT_EQ(armedMs(ctx(id), sipCallTimerId_Call_complete_await), 10000);
  sipHarnessAdvanceMs(5000);
  ASSERT_EQ(push(referNotify("active;expires=60")), sipRtn_OK);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_NOTIFY, 200)), sipRtn_OK);
  EXPECT_EQ(ctx(id)->expireTimeOfReferEvt, harnessTime() + 60);
  sipHarnessAdvanceMs(5100);
  ASSERT_NE(ctx(id), nullptr);
  EXPECT_EQ(armedMs(ctx(id), sipCallTimerId_Call_complete_await), 58000);
  EXPECT_EQ(ctx(id)->expireTimeOfReferEvt, 0);
  EXPECT_EQ(flags(id), kAck2Invite | kTerminating | kWaitTermNOTIFY);
  sipHarnessAdvanceMs(57800);
  EXPECT_NE(ctx(id), nullptr);
  sipHarnessAdvanceMs(200);
  expectGone(id);
}

// Fault mended: a REFER subscription whose expiry lies beyond the wheel's
// reach grants no extension that could never fire: the call ends.
TEST_F(SipCallConfTest, AnUnreachableReferExpiryEndsTheCall) {
  const SipCallId id = confirmedTerm();
  ASSERT_EQ(run(sipCallSubReq, id, makeReq(id, sipMethod_REFER, "Refer-To: <sip:carol@ims.example.net>")),
            sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("REFER "), "202 Accepted")), sipRtn_OK);
  ASSERT_EQ(push(referNotify("active;expires=4294967295")), sipRtn_OK);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_NOTIFY, 200)), sipRtn_OK);
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  sipHarnessAdvanceMs(10100);
  expectGone(id);
}

// Session timers negotiated on the initial INVITE and its 2xx.
TEST_F(SipCallConfTest, SessionTimerEdgeCases) {
  struct Case {
    const char* name;
    bool orig;             // this side sent the INVITE
    const char* invite;    // headers of the INVITE
    const char* answer;    // headers of the 2xx
    bool actUA;            // mActUAOnSessTimer
    bool on;               // isSessTimer after the 2xx
    SipCallSessRefresher refresher;
    BkTTmMsec64 expiration, refresh;  // armed times, 0: none
  } cases[] = {
      {"peer refreshes (uac)", false, "Supported: timer\r\nSession-Expires: 1800\r\n",
       "Require: timer\r\nSession-Expires: 1800;refresher=uac", false, true, sipCallSessRefresher_Remote, 1800000, 0},
      {"this side refreshes (uas), refresh timer", false, "Supported: timer\r\nSession-Expires: 1800\r\n",
       "Require: timer\r\nSession-Expires: 1800;refresher=uas", true, true, sipCallSessRefresher_Local, 1800000,
       900000},
      {"odd interval", false, "Supported: timer\r\nSession-Expires: 1801\r\n",
       "Require: timer\r\nSession-Expires: 1801;refresher=uas", true, true, sipCallSessRefresher_Local, 1801000,
       900000},
      {"local refresher without mActUAOnSessTimer", false, "Supported: timer\r\nSession-Expires: 1800\r\n",
       "Require: timer\r\nSession-Expires: 1800;refresher=uas", false, true, sipCallSessRefresher_Local, 1800000, 0},
      {"2xx without the option tag", false, "Supported: timer\r\nSession-Expires: 1800\r\n",
       "Session-Expires: 1800;refresher=uac", false, false, sipCallSessRefresher_None, 0, 0},
      {"INVITE without Session-Expires, uac", false, "Supported: timer\r\n",
       "Require: timer\r\nSession-Expires: 1800;refresher=uac", false, false, sipCallSessRefresher_None, 0, 0},
      {"INVITE without Session-Expires, uas", false, "Supported: timer\r\n",
       "Require: timer\r\nSession-Expires: 1800;refresher=uas", false, true, sipCallSessRefresher_Local, 1800000, 0},
      {"uas asked, uac answered", false, "Supported: timer\r\nSession-Expires: 1800;refresher=uas\r\n",
       "Require: timer\r\nSession-Expires: 1800;refresher=uac", false, false, sipCallSessRefresher_None, 0, 0},
      {"no refresher in the 2xx", false, "Supported: timer\r\nSession-Expires: 1800\r\n",
       "Require: timer\r\nSession-Expires: 1800", false, false, sipCallSessRefresher_None, 0, 0},
      {"originating, uac answered: this side", true, "Supported: timer\r\nSession-Expires: 1800\r\n",
       "Require: timer\r\nSession-Expires: 1800;refresher=uac\r\n", true, true, sipCallSessRefresher_Local, 1800000,
       900000},
      {"originating, uas answered: the peer", true, "Supported: timer\r\nSession-Expires: 1800\r\n",
       "Require: timer\r\nSession-Expires: 1800;refresher=uas\r\n", true, true, sipCallSessRefresher_Remote, 1800000,
       0},
      // Fault mended: computed in 64 bits (in 32 it would be a 704 ms timer).
      {"4294968 s", false, "Supported: timer\r\nSession-Expires: 4294968\r\n",
       "Require: timer\r\nSession-Expires: 4294968;refresher=uac", false, true, sipCallSessRefresher_Remote,
       4294968000LL, 0},
      // Beyond the wheel's reach: not armed (logged), the call goes on.
      {"saturated", false, "Supported: timer\r\nSession-Expires: 99999999999\r\n",
       "Require: timer\r\nSession-Expires: 99999999999;refresher=uac", false, true, sipCallSessRefresher_Remote, 0,
       0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SipCallEntity::sInstance->mCcParm.mActUAOnSessTimer = c.actUA ? uTrue : uFalse;
    const std::string callId = "sess-" + std::to_string(++n) + "@x";
    SipCallId id = 0;
    if (c.orig) {
      id = outgoing(c.invite, callId);
      ASSERT_EQ(peerRsp("200 OK", "uetag", c.answer), sipRtn_OK);
    } else {
      id = incoming(c.invite, "uetag", callId);
      ASSERT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200, c.answer)), sipRtn_OK);
    }
    SipCallCtx* x = ctx(id);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->flags.isSessTimer != 0, c.on);
    if (c.on) {
      EXPECT_EQ(x->detSessRefresher, c.refresher);
    }
    EXPECT_EQ(armedMs(x, sipCallTimerId_Sess_expiration_await), c.expiration);
    EXPECT_EQ(armedMs(x, sipCallTimerId_Sess_refresh_await), c.refresh);
    EXPECT_EQ(sipCallRemoveCtx(x, uTrue), uTrue);
  }
  EXPECT_EQ(calls(), 0u);
}

// This side refreshes: UpdateSess at half the interval, SessExpired
// (No_refresh, method 0) at its end; the call stays Confirmed.
TEST_F(SipCallConfTest, RefreshAndExpirationOnTheWheel) {
  SipCallEntity::sInstance->mCcParm.mActUAOnSessTimer = uTrue;
  const SipCallId id = confirmedTerm("Supported: timer\r\nSession-Expires: 90\r\n",
                                     "Require: timer\r\nSession-Expires: 90;refresher=uas");
  EXPECT_EQ(flags(id), kAck2Invite | kSessTimer);
  EXPECT_EQ(ctx(id)->sessExpirationTime, harnessTime() + 90);
  EXPECT_EQ(ctx(id)->sessUpdateTime, harnessTime() + 45);
  sipHarnessAdvanceMs(45100);
  EXPECT_EQ(events(id).back(), sipCallEvtId_UpdateSess);
  sipHarnessAdvanceMs(45000);
  ASSERT_EQ(lastEvent()->mEvt.evtId, sipCallEvtId_SessExpired);
  EXPECT_EQ(lastEvent()->mEvt.evtInfo.sessExpired.reason, sipCallSessExpiredRsn_No_refresh);
  EXPECT_EQ(lastEvent()->mEvt.evtInfo.sessExpired.method, 0u);
  EXPECT_EQ(state(id), sipCallState_Confirmed);
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  for (xui32 k = 0; k < sipCallTimerId_Max; ++k)
    EXPECT_EQ(ctx(id)->timer.tmVal[k] != 0, k == sipCallTimerId_Call_complete_await) << k;
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  expectGone(id);
}

// Refreshes inside the call: a 408 to the pending refresh is SessExpired
// (Error_response); a later 2xx of that CSeq is no refresh answer; a 200
// without Session-Expires to a refresh UPDATE re-arms with the last
// interval and makes its sender the refresher; the initial INVITE's
// transaction time-out is SessExpired (Trs_timeout).
TEST_F(SipCallConfTest, RefreshesInsideTheCall) {
  const SipCallId id = confirmedOrig("Supported: timer\r\nSession-Expires: 1800\r\n",
                                     "Require: timer\r\nSession-Expires: 1800;refresher=uac\r\n");
  EXPECT_EQ(ctx(id)->detSessRefresher, sipCallSessRefresher_Local);
  ASSERT_EQ(run(sipCallSubReq, id, makeReq(id, sipMethod_INVITE, "Session-Expires: 1800;refresher=uac")),
            sipRtn_OK);
  const std::string refresh = lastSent("INVITE ");
  EXPECT_EQ(ctx(id)->cseqOfSessRefreshReq, 2u);
  ASSERT_EQ(push(response(refresh, "408 Request Timeout")), sipRtn_OK);
  ASSERT_EQ(lastEvent()->mEvt.evtId, sipCallEvtId_SessExpired);
  EXPECT_EQ(lastEvent()->mEvt.evtInfo.sessExpired.reason, sipCallSessExpiredRsn_Error_response);
  EXPECT_EQ(lastEvent()->mEvt.evtInfo.sessExpired.method, sipMethod_INVITE);
  EXPECT_EQ(ctx(id)->cseqOfSessRefreshReq, 0u);

  // A re-INVITE without Session-Expires is no refresh: its 408 is a plain
  // failure.
  ASSERT_EQ(run(sipCallSubReq, id, makeReq(id, sipMethod_INVITE)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("INVITE "), "408 Request Timeout")), sipRtn_OK);
  EXPECT_EQ(lastEvent()->mEvt.evtId, sipCallEvtId_SubFailRsp);

  // The peer's refresh UPDATE answered 200 without Session-Expires by the
  // user: the peer now refreshes, the timers restart with 1800.
  sippeer::PeerDialog p = sippeer::PeerDialog::sAnswering(mInvite, "uetag");
  p.mTarget = "sip:pcscf@198.51.100.1:5060";
  sipHarnessAdvanceMs(1000);
  ASSERT_EQ(push(p.mRequest("UPDATE", "Session-Expires: 1800\r\n")), sipRtn_OK);
  EXPECT_EQ(ctx(id)->cseqOfSessRefreshReq, p.mCSeq);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_UPDATE, 200)), sipRtn_OK);
  EXPECT_EQ(ctx(id)->detSessRefresher, sipCallSessRefresher_Remote);
  EXPECT_EQ(ctx(id)->sessExpirationTime, harnessTime() + 1800);
  EXPECT_EQ(armedMs(ctx(id), sipCallTimerId_Sess_expiration_await), 1800000);
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  expectGone(id);

  // An INVITE whose Session-Expires was recorded and that never gets an
  // answer.
  CallModel::sGet().mClear();
  const SipCallId id2 = outgoing("Supported: timer\r\nSession-Expires: 1800\r\n", "sess-timeout@x");
  sipHarnessAdvanceMs(32100);
  std::vector<SipCallEvtId> ev = events(id2);
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back(), sipCallEvtId_SessExpired);
  EXPECT_EQ(lastEvent()->mEvt.evtInfo.sessExpired.reason, sipCallSessExpiredRsn_Trs_timeout);
  EXPECT_EQ(lastEvent()->mEvt.evtInfo.sessExpired.method, sipMethod_INVITE);
}

}  // namespace
