// The dispatcher and the tables' defaults: a command a state does not list
// is refused, a request answered 400, responses, timers and transaction
// events dropped; a listed event runs its own handler, not the wildcard; a
// row of no known type runs nothing.
#include <gtest/gtest.h>

#include "SipSubsBsm.h"
#include "SipSubsTestUtil.h"

namespace {

using substest::Rec;
using substest::row;
using substest::SubsFixture;

class BsmTest : public SubsFixture {
 protected:
  // A row of cluster 1 in the state, on a dialog id that names no dialog.
  SipSubsCtx* make(SipSubsType type, SipSubsState state) {
    SipSubsCtx* r = nullptr;
    EXPECT_EQ(sipSubsGetCtx(1, 1, &r), uTrue);
    if (r == nullptr) return nullptr;
    EXPECT_EQ(sipSubsInitCtx(r, type, 0x0100000100000777ull, state, nullptr), uTrue);
    strcpy(r->event, "reg");
    return r;
  }
  SipRtn run(SipSubsCtx* r, xui32 evtId, xui16 rspCode = 0, SipMethod method = sipMethod_SUBSCRIBE) {
    SipSubsBsmEvt evt;
    memset(&evt, 0, sizeof(evt));
    evt.evtId = evtId;
    evt.msgId = 0x55;  // names no message: nothing may read it
    evt.method = method;
    evt.rspCode = rspCode;
    evt.rspCls = rspCode == 0 ? sipRspCls_none : static_cast<SipRspCls>(rspCode / 100);
    evt.rslt = sipRtn_OK;
    sipSubsBSM(&evt, r);
    return evt.rslt;
  }
};

// Commands a state's row does not list come back BadState; nothing changes
// and nothing is sent.
TEST_F(BsmTest, UnlistedCommandsAreRefused) {
  struct Case {
    SipSubsType type;
    SipSubsState state;
    xui32 cmd;
  } cases[] = {{sipSubsType_Subscriber, sipSubsState_Null, sipSubsCmdEvt_AcceptNotify},
               {sipSubsType_Subscriber, sipSubsState_Subscribing, sipSubsCmdEvt_Unsubscribe},
               {sipSubsType_Subscriber, sipSubsState_Subscribed, sipSubsCmdEvt_Subscribe},
               {sipSubsType_Subscriber, sipSubsState_Unsubscribing, sipSubsCmdEvt_Unsubscribe},
               {sipSubsType_Subscriber, sipSubsState_Rejected, sipSubsCmdEvt_AcceptNotify},
               {sipSubsType_Subscriber, sipSubsState_Terminated, sipSubsCmdEvt_Subscribe},
               {sipSubsType_Notifier, sipSubsState_Null, sipSubsCmdEvt_Accept},
               {sipSubsType_Notifier, sipSubsState_Subscribing, sipSubsCmdEvt_AcceptNotify},
               {sipSubsType_Notifier, sipSubsState_Subscribed, sipSubsCmdEvt_Reject},
               {sipSubsType_Notifier, sipSubsState_Unsubscribing, sipSubsCmdEvt_ReqAuth},
               {sipSubsType_Notifier, sipSubsState_Rejected, sipSubsCmdEvt_Notify},
               {sipSubsType_Notifier, sipSubsState_Challenging, sipSubsCmdEvt_Subscribe},
               {sipSubsType_Notifier, sipSubsState_Terminated, sipSubsCmdEvt_Accept}};
  const size_t sent = g_sipHarnessRelayed.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(STR_SipSubsType(c.type)) + " " + STR_SipSubsState(c.state) + " " +
                 STR_SipSubsBsmEvt(c.cmd));
    SipSubsCtx* r = make(c.type, c.state);
    const SipSubsId id = r->subsId;
    EXPECT_EQ(run(r, c.cmd), sipRtn_BadState);
    EXPECT_EQ(r->subsId, id);
    EXPECT_EQ(r->subsState, c.state);
    EXPECT_EQ(sipSubsTerm(id), sipRtn_OK);
  }
  EXPECT_TRUE(Rec::sGet().mEvents.empty());
  EXPECT_EQ(g_sipHarnessRelayed.size(), sent);
}

// Responses, timers and transaction events a row does not list are
// dropped; so is everything of a row of no known type.
TEST_F(BsmTest, UnlistedResponsesTimersAndTypesChangeNothing) {
  SipSubsCtx* r = make(sipSubsType_Subscriber, sipSubsState_Null);
  EXPECT_EQ(run(r, sipEvt_Ok, 200), sipRtn_OK);
  EXPECT_EQ(run(r, sipSubsTimerEvt_Subs_refresh), sipRtn_OK);
  EXPECT_EQ(run(r, sipEvt_TrsTimeOut), sipRtn_OK);
  EXPECT_EQ(r->subsState, sipSubsState_Null);
  SipSubsCtx* n = make(sipSubsType_Notifier, sipSubsState_Rejected);
  EXPECT_EQ(run(n, sipSubsTimerEvt_Auth_await_expired), sipRtn_OK);
  EXPECT_EQ(run(n, sipEvt_Release, 486, sipMethod_NOTIFY), sipRtn_OK);
  EXPECT_EQ(n->subsState, sipSubsState_Rejected);
  SipSubsCtx* odd = make(sipSubsType_Notifier, sipSubsState_Subscribed);
  odd->subsType = static_cast<SipSubsType>(2);
  EXPECT_EQ(run(odd, sipSubsCmdEvt_Notify), sipRtn_OK);
  EXPECT_EQ(run(odd, sipSubsTimerEvt_Notify_await), sipRtn_OK);
  EXPECT_EQ(odd->subsState, sipSubsState_Subscribed);
  EXPECT_NE(odd->subsId, 0u);
  EXPECT_TRUE(Rec::sGet().mEvents.empty());
}

// A listed event runs its own handler, never the row's wildcard: Term_await
// ends an Unsubscribing subscriber, Auth_await a Challenging notifier.
TEST_F(BsmTest, ListedEventsBeatTheWildcard) {
  SipSubsCtx* s = make(sipSubsType_Subscriber, sipSubsState_Subscribed);
  sipSubsSetState(s, sipSubsState_Unsubscribing);
  s->flags.waitNOTIFY4Term = 1;
  s->flags.waitRsp2UnSUBSCRIBE4Term = 1;
  s->unsubsRsn = sipSubsUnsubsRsn_Subscriber;
  const SipSubsId sid = s->subsId;
  EXPECT_EQ(run(s, sipSubsTimerEvt_Term_await_expired), sipRtn_OK);
  SipSubsCtx* n = make(sipSubsType_Notifier, sipSubsState_Challenging);
  const SipSubsId nid = n->subsId;
  EXPECT_EQ(run(n, sipSubsTimerEvt_Auth_await_expired), sipRtn_OK);
  ASSERT_EQ(names(), (std::vector<std::string>{"Terminated", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mId, sid);
  EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Subscriber);
  EXPECT_EQ(Rec::sGet().mEvents[1].mId, nid);
  EXPECT_EQ(Rec::sGet().mEvents[1].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_Auth_await_timer_expired);
  EXPECT_EQ(row(sid), nullptr);
  EXPECT_EQ(row(nid), nullptr);
}

// A request a state does not list is answered 400 (a SUBSCRIBE reaching a
// subscriber), the subscription unchanged; in Unsubscribing it is left.
TEST_F(BsmTest, UnlistedRequestsAreAnswered400) {
  const SipSubsId id = create();
  ASSERT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
  const std::string sub = sippeer::lastSent("SUBSCRIBE ");
  ASSERT_EQ(peerAnswer("SUBSCRIBE", "200 OK", "Expires: 600\r\n"), sipRtn_OK);
  sippeer::PeerDialog peer = sippeer::PeerDialog::sAnswering(sub, "ntfy");
  Rec::sGet().mEvents.clear();
  ASSERT_EQ(push(peer.mRequest("SUBSCRIBE", "Event: reg\r\nExpires: 600\r\n")), sipRtn_OK);
  const std::string rsp = sippeer::lastSent("SIP/2.0 ");
  EXPECT_EQ(sippeer::status(rsp), 400);
  EXPECT_EQ(sippeer::cseqOf(rsp), peer.mCSeq);
  EXPECT_TRUE(Rec::sGet().mEvents.empty());
  EXPECT_EQ(row(id)->subsState, sipSubsState_Subscribed);
  ASSERT_EQ(sipSubsUnsubscribe(id, 0), sipRtn_OK);
  const size_t sent = g_sipHarnessRelayed.size();
  ASSERT_EQ(push(peer.mRequest("SUBSCRIBE", "Event: reg\r\nExpires: 600\r\n")), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessRelayed.size(), sent);
}

}  // namespace
