// REGISTER flows through the real stack: the UE's requests pushed into the
// relay-mode stack, the core's answers read from what the stack relayed,
// the user's decisions given with the sipReg commands, timers driven by
// ticks of the 100 ms wheel.
#include "SipRegTestUtil.h"
#include "SipRegTimer.h"

using namespace regt;

namespace {

class RegFlow : public RegCoreTest {
 protected:
  // Ends every transaction the flows left (timer J of UDP) and checks that
  // no message and no transaction stayed behind.
  void mDrain() {
    // Advancing 40 s of harness time is more than the UDP timer J of RFC 3261 with the default T1
    // (32 s), so every server transaction the test left behind should be gone before the count is
    // checked.
    sipHarnessAdvanceMs(40000);
    EXPECT_EQ(sipHarnessTrsHeld(mEntity), 0u);
  }
};

TEST_F(RegFlow, InitialRegistrationAcceptedGives200AndStartsTheRefreshTimer) {
  mStart();
  SipHarnessHoldBaseline held;
  Ue ue;
  const std::string req = ue.mRegister(";expires=600", "User-Agent: phone/1.0\r\nPath: <sip:pcscf.ims.example.net;lr>\r\n");
  auto sent = mPush(req);
  // With mSend100Trying unset, the stack sends nothing until the user decides, so the push relays
  // no message at all.
  EXPECT_TRUE(sent.empty());
  ASSERT_EQ(events().size(), 1u);
  const UpEvt first = events()[0];
  EXPECT_EQ(first.mEvt, sipRegBindEvt_Registering);
  // A nonzero message id together with a transport lets the user read the REGISTER and answer on
  // the same path; the event text must equal the pushed request byte for byte.
  EXPECT_NE(first.mMsgId, 0u);
  EXPECT_TRUE(first.mHasTp);
  EXPECT_EQ(first.mText, req);
  // The received REGISTER went to the binding trace with the binding's
  // user pointer.
  ASSERT_EQ(traces().size(), 1u);
  EXPECT_FALSE(traces()[0].mIsSend);
  EXPECT_EQ(traces()[0].mText, req);

  // sCtx resolves the id from the event to the shared-memory row, which the rest of the test reads
  // directly.
  SipRegBindCtx* b = sCtx(first.mId);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->bindState, sipRegBindState_Registering);
  EXPECT_STREQ(b->aor, "sip:alice@ims.example.net");
  // canContact is the Contact URI without its angle brackets; the store tests find bindings by
  // this form.
  EXPECT_STREQ(b->canContact, "sip:alice@192.0.2.7:5070");
  EXPECT_STREQ(b->uaInfo, "phone/1.0");
  EXPECT_STREQ(b->pathList, "<sip:pcscf.ims.example.net;lr>");
  EXPECT_EQ(b->expires, 3600u);  // the UE's 600 only with mApplyExpiresOfUE
  EXPECT_EQ(b->cseq, 1u);

  // The pointer is set before accepting, because the send trace of the 200 at the end of the test
  // must carry it.
  ASSERT_EQ(sipRegSetUserPtr(first.mId, reinterpret_cast<void*>(0x5150)), sipRtn_OK);
  // Accepting answers on the open transaction, moves the binding to Registered, clears reqTrsId
  // and arms the refresh timer, all in one call.
  ASSERT_EQ(sipRegAcceptBinding(first.mId, 200, 0), sipRtn_OK);
  const std::string ok = mLastSent();
  EXPECT_EQ(status(ok), 200);
  // The Contact in the 200 carries the binding's 3600, not the UE's 600, because mApplyExpiresOfUE
  // is left unset.
  EXPECT_EQ(header(ok, "Contact"), "<sip:alice@192.0.2.7:5070>;expires=3600");
  EXPECT_EQ(header(ok, "Path"), "<sip:pcscf.ims.example.net;lr>");
  EXPECT_EQ(headerCount(ok, "Service-Route"), 0);  // none configured
  EXPECT_EQ(b->bindState, sipRegBindState_Registered);
  EXPECT_EQ(b->reqTrsId, 0u);
  EXPECT_NE(b->refresh_await_timer, 0u);
  // The expiry is measured from the initial registration time, so with 3600 s it lies exactly one
  // hour after initRegiTime.
  EXPECT_EQ(b->timeInfo.expireTime.tv_sec, b->timeInfo.initRegiTime.tv_sec + 3600);
  // The sent 200 reached the binding trace with the user's pointer.
  ASSERT_FALSE(traces().empty());
  EXPECT_TRUE(traces().back().mIsSend);
  EXPECT_EQ(traces().back().mUserPtr, reinterpret_cast<void*>(0x5150));
  EXPECT_EQ(events().size(), 1u);  // accepting raises nothing
  mDrain();
}

TEST_F(RegFlow, RefreshDeregistrationAndTimerExpiry) {
  // With this flag the UE's own expires is applied, so the first registration keeps 600 instead of
  // 3600.
  mParm.mApplyExpiresOfUE = uTrue;
  mStart();
  Ue ue;
  const SipRegBindId id = mRegister(ue);
  ASSERT_NE(id, 0u);
  SipRegBindCtx* b = sCtx(id);
  EXPECT_EQ(b->expires, 600u);

  // Refresh: same Call-ID, higher CSeq, a longer expiry bounded by the maximum.
  mPush(ue.mRegister(";expires=9000"));
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_Refreshed);
  // The UE asked for 9000 s, but the binding keeps 7200, the largest value this configuration
  // allows.
  EXPECT_EQ(b->expires, 7200u);
  EXPECT_NE(b->timeInfo.lastRegiTime.tv_sec, 0);
  ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
  EXPECT_EQ(header(mLastSent(), "Contact"), "<sip:alice@192.0.2.7:5070>;expires=7200");
  // After a refresh the expiry counts from lastRegiTime rather than initRegiTime: 7200 s later.
  EXPECT_EQ(b->timeInfo.expireTime.tv_sec, b->timeInfo.lastRegiTime.tv_sec + 7200);

  // The refresh timer: nothing before 7200 s, Deregistered at it.
  const size_t before = events().size();
  // Stop 1 s short of 7200 s, so that the 100 ms wheel cannot have fired yet.
  sipHarnessAdvanceMs(7200000 - 1000);
  EXPECT_EQ(events().size(), before);
  // Two more seconds pass the expiry with a 1 s margin, which is enough for the wheel to deliver
  // exactly one event.
  sipHarnessAdvanceMs(2000);
  ASSERT_EQ(events().size(), before + 1);
  EXPECT_EQ(events().back().mEvt, sipRegBindEvt_Deregistered);
  // An event raised by a timer has no message and no transport, so its message id is 0 and mHasTp
  // is false.
  EXPECT_EQ(events().back().mMsgId, 0u);
  EXPECT_FALSE(events().back().mHasTp);
  SipRegDeRegRsn rsn = sipRegDeRegRsn_Unknown;
  ASSERT_EQ(sipRegGetDeRegRsn(id, &rsn), sipRtn_OK);
  EXPECT_EQ(rsn, sipRegDeRegRsn_Refresh_timer_expired);
  // The timer id is cleared once it has fired, so nothing refers to a timer that is already gone.
  EXPECT_EQ(b->refresh_await_timer, 0u);
  // A REGISTER on the expired binding is not expected there.
  mPush(ue.mRegister());
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_InvalidReg);
  // The InvalidReg event leaves the transaction open, so the user must answer it, here with 403.
  ASSERT_EQ(sipRegRespond(id, 403, 0), sipRtn_OK);
  EXPECT_EQ(status(mLastSent()), 403);
  mDrain();
}

TEST_F(RegFlow, DeregistrationAnswersWithoutPathOrOtherBindings) {
  mParm.mApplyExpiresOfUE = uTrue;
  // The configured Service-Route appears in registration 200s (checked below) but must be left out
  // of the deregistration answer.
  snprintf(mParm.mServiceRte, sizeof(mParm.mServiceRte), "<sip:orig@scscf.ims.example.net;lr>");
  mStart();
  Ue alice, phone2;
  // A different contact and Call-ID make phone2 a second binding under the same AOR, not a refresh
  // of alice's binding.
  phone2.mContact = "<sip:alice@192.0.2.8:5070>";
  phone2.mCallId = "reg-2@192.0.2.8";
  const SipRegBindId a = mRegister(alice, ";expires=600", "Path: <sip:p1;lr>\r\n");
  const SipRegBindId b2 = mRegister(phone2);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b2, 0u);
  // The second 200 lists the first binding before its own.
  EXPECT_EQ(header(mLastSent(), "Contact", 0), "<sip:alice@192.0.2.7:5070>;expires=600");
  EXPECT_EQ(header(mLastSent(), "Contact", 1), "<sip:alice@192.0.2.8:5070>;expires=600");
  EXPECT_EQ(header(mLastSent(), "Service-Route"), "<sip:orig@scscf.ims.example.net;lr>");

  SipRegAssocUriList list;
  memset(&list, 0, sizeof(list));
  list.mAssocUriCnt = 1;
  snprintf(list.mAssocUriList[0], sizeof(list.mAssocUriList[0]), "tel:+10001");
  // The associated URI is set while the binding is still Registered; it shows up in the
  // deregistration 200 wrapped in angle brackets.
  ASSERT_EQ(sipRegSetAssocUriList(a, &list), sipRtn_OK);
  // A contact expires of 0 on a Registered binding raises Deregistered at once with the reason
  // UE_deregistration, while the 200 waits for sipRegRespond.
  mPush(alice.mRegister(";expires=0"));
  ASSERT_EQ(sLastEvent(), sipRegBindEvt_Deregistered);
  EXPECT_EQ(sLastEventId(), a);
  SipRegDeRegRsn rsn = sipRegDeRegRsn_Unknown;
  ASSERT_EQ(sipRegGetDeRegRsn(a, &rsn), sipRtn_OK);
  EXPECT_EQ(rsn, sipRegDeRegRsn_UE_deregistration);
  // The list can no longer be changed on a Deregistered binding.
  EXPECT_EQ(sipRegSetAssocUriList(a, &list), sipRtn_BadState);
  ASSERT_EQ(sipRegRespond(a, 200, 0), sipRtn_OK);
  const std::string ok = mLastSent();
  EXPECT_EQ(status(ok), 200);
  // The deregistration 200 lists no Contact, not even phone2's Registered binding, and neither
  // Path nor Service-Route.
  EXPECT_EQ(headerCount(ok, "Contact"), 0);
  EXPECT_EQ(headerCount(ok, "Path"), 0);
  EXPECT_EQ(headerCount(ok, "Service-Route"), 0);
  EXPECT_EQ(header(ok, "P-Associated-URI"), "<tel:+10001>");
  // The binding stays until the user removes it.
  ASSERT_EQ(sipRegRemoveBinding(a), sipRtn_OK);
  EXPECT_EQ(sCtx(a), nullptr);
  EXPECT_NE(sCtx(b2), nullptr);

  // "*" with Expires 0 ends the other binding.
  phone2.mContact = "*";
  // "*" carries no contact parameters, so the zero expiry comes from the Expires header instead.
  mPush(phone2.mRegister("", "Expires: 0\r\n"));
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_Deregistered);
  EXPECT_EQ(sLastEventId(), b2);
  mDrain();
}

// The 200 lists the other Registered bindings of the AOR in reverse slot
// order, then the binding's own Contact.
TEST_F(RegFlow, OtherBindingsPrecedeTheOwnInReverseSlotOrder) {
  mStart();
  Ue ue[4];
  SipRegBindId id[4] = {0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    ue[i].mContact = "<sip:alice@192.0.2." + std::to_string(7 + i) + ":5070>";
    ue[i].mCallId = "cid-" + std::to_string(i);
    id[i] = mRegister(ue[i]);
    ASSERT_NE(id[i], 0u);
  }
  // A fourth one not yet accepted is not listed.
  ue[3].mContact = "<sip:alice@192.0.2.20:5070>";
  ue[3].mCallId = "cid-3";
  mPush(ue[3].mRegister());
  ASSERT_EQ(sLastEvent(), sipRegBindEvt_Registering);
  // Refreshing ue[1] (.8): its 200 must list ue[0] and ue[2] as the other bindings, while ue[3],
  // still only Registering, stays out.
  mPush(ue[1].mRegister());
  ASSERT_EQ(sLastEvent(), sipRegBindEvt_Refreshed);
  ASSERT_EQ(sipRegAcceptBinding(id[1], 200, 0), sipRtn_OK);
  const std::string ok = mLastSent();
  ASSERT_EQ(headerCount(ok, "Contact"), 3);
  // Reversed, the other bindings come out as .9 and then .7, followed by the binding's own .8.
  EXPECT_EQ(header(ok, "Contact", 0), "<sip:alice@192.0.2.9:5070>;expires=3600");
  EXPECT_EQ(header(ok, "Contact", 1), "<sip:alice@192.0.2.7:5070>;expires=3600");
  EXPECT_EQ(header(ok, "Contact", 2), "<sip:alice@192.0.2.8:5070>;expires=3600");
  mDrain();
}

TEST_F(RegFlow, SameUeRegisteringAgainReplacesItsBinding) {
  mStart();
  Ue ue;
  const SipRegBindId old = mRegister(ue);
  ASSERT_NE(old, 0u);
  // The UE rebooted: new Call-ID, same contact.
  ue.mCallId = "reg-after-boot@192.0.2.7";
  // A new Call-ID starts a new CSeq sequence; the same Call-ID with CSeq 1 would instead be
  // refused as not increased.
  ue.mCseq = 1;
  mPush(ue.mRegister());
  ASSERT_EQ(sLastEvent(), sipRegBindEvt_Registering);
  // The new binding is created next to the old one, which stays Registered, is flagged
  // isSameUERegistering and is named by the new binding's replaceBindId.
  const SipRegBindId neu = sLastEventId();
  ASSERT_NE(neu, old);
  EXPECT_EQ(sCtx(neu)->replaceBindId, old);
  EXPECT_EQ(sCtx(old)->flags.isSameUERegistering, 1u);
  EXPECT_EQ(sCtx(old)->bindState, sipRegBindState_Registered);

  const size_t before = events().size();
  SipRegBindState seenState = sipRegBindState_Null;
  // The callback reads the old binding's state while its Deregistered event is being raised. This
  // shows the state is already set at that point and the row still exists, since it is removed
  // only afterwards.
  onEvent() = [&](const UpEvt& e) {
    if (e.mId == old) sipRegGetBindingState(old, &seenState);
  };
  // Accepting the new binding is the step that removes the old one and raises the single
  // Deregistered event.
  ASSERT_EQ(sipRegAcceptBinding(neu, 200, 0), sipRtn_OK);
  // The 200 does not list the replaced binding.
  EXPECT_EQ(headerCount(mLastSent(), "Contact"), 1);
  ASSERT_EQ(events().size(), before + 1);
  EXPECT_EQ(events().back().mId, old);
  EXPECT_EQ(events().back().mEvt, sipRegBindEvt_Deregistered);
  EXPECT_EQ(seenState, sipRegBindState_Deregistered);
  EXPECT_EQ(sCtx(old), nullptr);
  EXPECT_EQ(sCtx(neu)->replaceBindId, 0u);
  EXPECT_EQ(sCtx(neu)->bindState, sipRegBindState_Registered);
  SipRegAor2Bind found;
  // Afterwards the AOR hash lists only the new binding.
  ASSERT_EQ(sipRegFindBindingByAor("sip:alice@ims.example.net", 1, &found), sipRtn_OK);
  ASSERT_EQ(found.mBindCnt, 1);
  EXPECT_EQ(found.mBindList[0], neu);
  mDrain();
}

TEST_F(RegFlow, TooBriefExpiryIsAnswered423AndLeavesNothing) {
  mStart();
  Ue ue;
  // An expiry of 60 is below the minimum of 90 that the answer reports in Min-Expires. The stack
  // answers 423 by itself, with no event and no row taken.
  auto sent = mPush(ue.mRegister(";expires=60"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(status(sent[0]), 423);
  EXPECT_EQ(header(sent[0], "Min-Expires"), "90");
  EXPECT_TRUE(events().empty());
  // 99 is a sentinel, so the check also proves that the call wrote the count.
  xui32 cnt = 99;
  ASSERT_EQ(sipRegGetBindingCnt(1, &cnt), sipRtn_OK);
  EXPECT_EQ(cnt, 0u);
  SipRegAor2Bind found;
  EXPECT_EQ(sipRegFindBindingByAor("sip:alice@ims.example.net", 1, &found), sipRtn_NotExist);
  mDrain();
}

// A UE with a Call-ID longer than the binding keeps refreshes the binding it
// has, instead of being taken for a rebooted UE at every refresh (128
// characters: the longest the transaction layer takes).
TEST_F(RegFlow, LongCallIdRefreshesTheSameBinding) {
  mStart();
  Ue ue;
  ue.mCallId = std::string(118, 'c') + "@192.0.2.7";
  ASSERT_EQ(ue.mCallId.size(), 128u);
  const SipRegBindId id = mRegister(ue);
  ASSERT_NE(id, 0u);
  // The row keeps 127 characters plus the terminator, yet the refresh that carries the full 128
  // characters still matches it.
  EXPECT_EQ(strlen(sCtx(id)->sipCallId), 127u);
  mPush(ue.mRegister());
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_Refreshed);
  EXPECT_EQ(sLastEventId(), id);
  ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
  xui32 cnt = 0;
  ASSERT_EQ(sipRegGetBindingCnt(1, &cnt), sipRtn_OK);
  // A count of 1 shows that no second binding was made for the refresh.
  EXPECT_EQ(cnt, 1u);
  mDrain();
}

TEST_F(RegFlow, Trying100PrecedesEveryRequestThatReachesTheMachine) {
  mParm.mSend100Trying = uTrue;
  mStart();
  Ue ue;
  // With the flag set, the push relays only the 100; the final answer still waits for the user.
  auto sent = mPush(ue.mRegister());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(status(sent[0]), 100);
  const SipRegBindId id = sLastEventId();
  ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
  // A deregistration also gets its 100 before the Deregistered event.
  sent = mPush(ue.mRegister(";expires=0"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(status(sent[0]), 100);
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_Deregistered);
  mDrain();
}

TEST_F(RegFlow, UnansweredRegisterEndsWithServerTimeOut) {
  mStart();
  Ue ue;
  mPush(ue.mRegister());
  const SipRegBindId id = sLastEventId();
  // After 33 s without an answer the server transaction is ended and the user learns of it through
  // ServerTrTimeOut.
  sipHarnessAdvanceMs(33000);
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_ServerTrTimeOut);
  EXPECT_EQ(sLastEventId(), id);
  ASSERT_NE(sCtx(id), nullptr);
  // The transaction id is cleared together with the transaction.
  EXPECT_EQ(sCtx(id)->reqTrsId, 0u);
  // With the transaction gone an answer has nothing to go on.
  EXPECT_EQ(sipRegRespond(id, 200, 0), sipRtn_BadState);
  // Rejecting still works without a transaction and removes the binding row.
  EXPECT_EQ(sipRegRejectBinding(id, 403, 0), sipRtn_OK);
  EXPECT_EQ(sCtx(id), nullptr);
  mDrain();
}

// The answers the receive path gives by itself, each from a fresh core.
struct RecvCase {
  // The name is also used as the gtest parameter name, so each case reports under its own name.
  const char* mName;
  // The status the single relayed answer must carry.
  int mStatus;
  // Prepares bindings and returns the request to push.
  std::function<std::string(RegCoreTest*, Ue&)> mRequest;
  // The refused REGISTER goes to the binding's trace, else to the unusual one.
  bool mBindingTrace = false;
};

class RegRecvTable : public RegFlow, public ::testing::WithParamInterface<RecvCase> {};

// The Ue's contact is cleared for one message, so that the Contact header comes from extra, and is
// then restored so later requests are unchanged.
std::string withoutContact(Ue& ue, const std::string& extra = "") {
  std::string save = ue.mContact;
  ue.mContact.clear();
  std::string t = ue.mRegister("", extra);
  ue.mContact = save;
  return t;
}

TEST_P(RegRecvTable, AnswersAndLeavesTheBindingsAlone) {
  CoreOpt opt;
  // A single binding row lets the NoFreeBindingRow case fill the table with one registration.
  opt.mMaxBind = 1;
  mStart(opt);
  Ue ue;
  // The preparation runs before the counts are taken, so any bindings it makes are part of the
  // "before" values.
  const std::string req = GetParam().mRequest(this, ue);
  xui32 before = 0;
  ASSERT_EQ(sipRegGetBindingCnt(1, &before), sipRtn_OK);
  const size_t evBefore = events().size();
  auto sent = mPush(req);
  ASSERT_EQ(sent.size(), 1u) << GetParam().mName;
  EXPECT_EQ(status(sent[0]), GetParam().mStatus) << GetParam().mName;
  // The refused REGISTER counts as traced to the binding if any received trace has the same text.
  const bool inBindingTrace = std::any_of(traces().begin(), traces().end(),
                                          [&](const Trace& t) { return !t.mIsSend && t.mText == req; });
  const bool inUnusual = std::find(unusual().begin(), unusual().end(), req) != unusual().end();
  EXPECT_EQ(inBindingTrace, GetParam().mBindingTrace) << GetParam().mName;
  // Each refused request must land in exactly one of the two traces, never both and never neither.
  EXPECT_EQ(inUnusual, !GetParam().mBindingTrace) << GetParam().mName;
  xui32 after = 0;
  ASSERT_EQ(sipRegGetBindingCnt(1, &after), sipRtn_OK);
  // A refusal must neither add nor remove bindings, and it raises no event.
  EXPECT_EQ(after, before) << GetParam().mName;
  EXPECT_EQ(events().size(), evBefore) << GetParam().mName;
  mDrain();
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RegRecvTable,
    ::testing::Values(
        RecvCase{"ContactUndecodable", 400,
                 [](RegCoreTest*, Ue& ue) { return withoutContact(ue, "Contact: <sip:@@@>;expires=600\r\n"); }},
        RecvCase{"AuthorizationWithoutAlgorithm", 400,
                 [](RegCoreTest*, Ue& ue) {
                   // The Authorization header lacks the algorithm parameter, so the stack answers
                   // 400.
                   return ue.mRegister(";expires=600",
                                       "Authorization: Digest username=\"alice@ims\", realm=\"ims\", nonce=\"n\", "
                                       "uri=\"sip:ims.example.net\", response=\"0123456789abcdef0123456789abcdef\"\r\n");
                 }},
        RecvCase{"AuthorizationWithoutNonce", 400,
                 [](RegCoreTest*, Ue& ue) {
                   // The Authorization header lacks the nonce parameter, so the stack answers 400.
                   return ue.mRegister(";expires=600",
                                       "Authorization: Digest username=\"alice@ims\", realm=\"ims\", algorithm=MD5, "
                                       "uri=\"sip:ims.example.net\", response=\"0123456789abcdef0123456789abcdef\"\r\n");
                 }},
        RecvCase{"StarWithoutBinding", 200,
                 [](RegCoreTest*, Ue& ue) {
                   // "*" without any binding for the AOR has nothing to remove and is answered
                   // 200.
                   ue.mContact = "*";
                   return ue.mRegister("", "Expires: 0\r\n");
                 }},
        RecvCase{"StarOnUnfinishedBinding", 400,
                 [](RegCoreTest* t, Ue& ue) {
                   // The first REGISTER leaves its binding Registering; a "*" on that unfinished
                   // binding is answered 400 and traced to it.
                   t->mPush(ue.mRegister());
                   ue.mContact = "*";
                   return ue.mRegister("", "Expires: 0\r\n");
                 },
                 true},
        RecvCase{"CSeqNotIncreased", 500,
                 [](RegCoreTest* t, Ue& ue) {
                   // After a full registration, a CSeq of 1 with the same Call-ID is not higher
                   // than the one kept, which gives 500.
                   t->mRegister(ue);
                   ue.mCseq = 1;
                   return ue.mRegister();
                 },
                 true},
        RecvCase{"AnswerStillOwed", 491,
                 [](RegCoreTest* t, Ue& ue) {
                   // The first REGISTER is still waiting for the user's answer, so a second one on
                   // the same binding gets 491.
                   t->mPush(ue.mRegister());
                   return ue.mRegister();
                 },
                 true},
        RecvCase{"NewBindingWithContactExpiresZero", 400,
                 [](RegCoreTest*, Ue& ue) { return ue.mRegister(";expires=0"); }},
        RecvCase{"NoFreeBindingRow", 500,
                 [](RegCoreTest* t, Ue& ue) {
                   // Alice takes the only row, so bob's new binding finds none free and gets 500
                   // in the unusual trace.
                   t->mRegister(ue);
                   Ue other;
                   other.mAor = "sip:bob@ims.example.net";
                   other.mContact = "<sip:bob@192.0.2.9:5070>";
                   other.mCallId = "bob-1";
                   return other.mRegister();
                 }},
        RecvCase{"BindingOfAnotherInstance", 500,
                 [](RegCoreTest*, Ue& ue) {
                   SipRegBkpBinding k;
                   memset(&k, 0, sizeof(k));
                   // The id names another instance (9) than this core's instance 1, while the
                   // stored row carries alice's contact and Call-ID.
                   k.mBindId = sipRegMakeBindId(1, 9, 77, 1);
                   snprintf(k.mAor, sizeof(k.mAor), "sip:alice@ims.example.net");
                   snprintf(k.mCanContact, sizeof(k.mCanContact), "sip:alice@192.0.2.7:5070");
                   snprintf(k.mSipCallId, sizeof(k.mSipCallId), "%s", ue.mCallId.c_str());
                   k.mBindState = sipRegBindState_Registered;
                   // The row is pushed as a backup and linked in the AOR hash, so alice's REGISTER
                   // finds a Registered binding owned by the other instance and is answered 500.
                   EXPECT_EQ(sipRegPushBinding(1, &k), sipRtn_OK);
                   EXPECT_EQ(sipRegInsertAorHash(k.mBindId, k.mAor, 1), uTrue);
                   return ue.mRegister();
                 },
                 true}),
    [](const ::testing::TestParamInfo<RecvCase>& info) { return std::string(info.param.mName); });

}  // namespace
