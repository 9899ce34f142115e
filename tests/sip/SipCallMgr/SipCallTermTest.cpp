// Terminating calls end to end: the automatic 100, provisional and reliable
// provisional responses with their RSeq rules, answer and the peer's BYE,
// challenges up to the 403, CANCEL with and without the automatic 200, the
// missing PRACK, downstream forks, and requests the early states refuse.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>

#include "SipCallTestUtil.h"

namespace {

using namespace calltest;

// Bit masks of the call's flags word as flags() returns it through sipCallFlagsWord; each test
// compares the whole word, so a bit the manager sets that is not listed here makes those
// comparisons fail.
constexpr xui32 kNotAckPR = 1u << 3;
constexpr xui32 kTerminating = 1u << 1;
constexpr xui32 kWaitACK4Rel = 1u << 10;
constexpr xui32 kWaitSndFinalRsp4Rel = 1u << 11;
constexpr xui32 kWaitSndRsp2BYE = 1u << 12;
constexpr xui32 kWaitSndRsp2CANCEL = 1u << 14;
constexpr xui32 kAck2Invite = 1u << 0;
constexpr xui32 kIsAuthed = 1u << 19;

// Lower-case hex MD5 of s: EVP_Digest sets n to the digest length, and each byte becomes two hex
// digits, so the result is 32 characters.
std::string md5hex(const std::string& s) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr), 1);
  std::string out;
  // Two hex digits plus the terminating NUL that snprintf writes.
  char h[3];
  for (unsigned int i = 0; i < n; ++i) {
    snprintf(h, sizeof(h), "%02x", d[i]);
    out += h;
  }
  return out;
}

// Terminating-call cases on top of CallFixture; mInvite always holds the last INVITE the peer
// sent, and both helpers build from it.
class SipCallTermTest : public CallFixture {
 protected:
  // The peer's request `method` sharing the INVITE's transaction (CANCEL,
  // or the ACK of a failure answered with To `to`).
  std::string sameTrs(const std::string& method, const std::string& to = "") {
    // Precondition: mInvite starts with the six characters "INVITE", which the method replaces,
    // and its CSeq line keeps its number, so the request matches the INVITE's transaction.
    std::string t = mInvite;
    t.replace(0, 6, method);
    t.replace(t.find("CSeq: " + std::to_string(sippeer::cseqOf(mInvite)) + " INVITE"),
              std::string("CSeq: " + std::to_string(sippeer::cseqOf(mInvite)) + " INVITE").size(),
              "CSeq: " + std::to_string(sippeer::cseqOf(mInvite)) + " " + method);
    // 31 is the length of the untagged To line in the peer's INVITE; without that line find gives
    // npos and replace throws std::out_of_range.
    if (!to.empty()) t.replace(t.find("To: <sip:pcscf@ims.example.net>"), 31, "To: " + to);
    return t;
  }
  // The peer's side of the call once the stack answered with `rsp`.
  sippeer::PeerDialog peer(const std::string& rsp) { return sippeer::PeerDialog::sAsking(mInvite, rsp, 1); }
};

// With the automatic 100 an Accept of 100 is refused in every state;
// without it, an Accept of 100 is taken in Trying only.
TEST_F(SipCallTermTest, AutomaticHundredAndTheAcceptOfHundred) {
  const SipCallId id = incoming();
  ASSERT_NE(id, 0u);
  // incoming() overwrites mInvite, and sameTrs builds the ACK from mInvite, so the first INVITE is
  // saved for its ACK below.
  const std::string invite1 = mInvite;
  EXPECT_EQ(sippeer::status(lastSent("SIP/2.0 100")), 100);
  EXPECT_EQ(state(id), sipCallState_Proceeding);
  const EvtRec* init = lastEvent();
  EXPECT_EQ(init->mEvt.evtId, sipCallEvtId_Initiated);
  EXPECT_TRUE(init->mHasTp);
  EXPECT_NE(init->mMsgId, 0u);
  EXPECT_EQ(init->mText, mInvite);
  EXPECT_EQ(ctx(id)->callType, sipCallType_Term);
  EXPECT_STREQ(ctx(id)->fromCanUri, "sip:ue@ims.example.net");
  // The automatic 100 already moved the call to Proceeding, so a user 100 is refused.
  EXPECT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 100)), sipRtn_InvalidMsg);

  // Read when an INVITE arrives, so only calls made after this line go without the automatic 100.
  SipCallEntity::sInstance->mCcParm.mSendTrying2INVITE = uFalse;
  const size_t hundreds = sippeer::sent("SIP/2.0 100").size();
  // A new From tag and Call-ID make this a second call rather than a retransmission of the first
  // INVITE.
  const SipCallId id2 = incoming("", "uetag2", "ue-call-2@192.0.2.7");
  EXPECT_EQ(sippeer::sent("SIP/2.0 100").size(), hundreds);
  EXPECT_EQ(state(id2), sipCallState_Trying);
  ASSERT_EQ(run(sipCallAccept, id2, makeRsp(id2, sipMethod_INVITE, 100, "", "")), sipRtn_OK);
  EXPECT_EQ(state(id2), sipCallState_Proceeding);
  EXPECT_EQ(run(sipCallAccept, id2, makeRsp(id2, sipMethod_INVITE, 100, "", "")), sipRtn_InvalidMsg)
      << "not outside Trying";
  // Both calls end by rejection and the peer's ACK.
  for (SipCallId c : {id, id2}) {
    ASSERT_EQ(run(sipCallReject, c, makeRsp(c, sipMethod_INVITE, 486)), sipRtn_OK);
    EXPECT_EQ(flags(c), kTerminating | kWaitACK4Rel);
  }
  const std::string invite2 = mInvite;
  for (const std::string& inv : {invite1, invite2}) {
    mInvite = inv;
    // makeRsp tags To with "pctag" by default, so the 486's To carried that tag and the ACK must
    // repeat it.
    ASSERT_EQ(push(sameTrs("ACK", "<sip:pcscf@ims.example.net>;tag=pctag")), sipRtn_OK);
  }
  // Each call's last event is Terminated only after its own ACK, so both ACK loops must run first.
  for (SipCallId c : {id, id2}) EXPECT_EQ(events(c).back(), sipCallEvtId_Terminated);
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(dialogs(), 0u);
}

// 180, 200, the peer's ACK, then the peer's BYE: Released, no automatic
// 200; the user's 200 ends the call.
TEST_F(SipCallTermTest, AnsweredThenByeThenTheUsersAnswer) {
  const SipCallId id = incoming();
  ASSERT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Early);
  EXPECT_EQ(sippeer::tagOf(value(lastSent("SIP/2.0 180"), "To")), "pctag");
  ASSERT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200)), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Confirmed);
  const std::string ok = lastSent("SIP/2.0 200");
  sippeer::PeerDialog p = peer(ok);
  ASSERT_EQ(push(p.mRequest("ACK", "", 1)), sipRtn_OK);
  EXPECT_EQ(flags(id), kAck2Invite);
  ASSERT_EQ(push(p.mRequest("BYE")), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Released);
  // The single 200 counted here is the answer to the INVITE; the BYE waits in Released for the
  // user's response.
  EXPECT_TRUE(sippeer::sent("SIP/2.0 200").size() == 1) << "no automatic 200 to the BYE";
  EXPECT_EQ(flags(id), kAck2Invite | kTerminating | kWaitSndRsp2BYE);
  EXPECT_EQ(ctx(id)->relLoc, sipCallRelLoc_Remote);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_BYE, 200)), sipRtn_OK);
  // The peer's BYE went out with CSeq 2, and the user's 200 copies it.
  EXPECT_EQ(value(lastSent("SIP/2.0 200"), "CSeq"), "2 BYE");
  EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Initiated, sipCallEvtId_Ack, sipCallEvtId_Released,
                                                    sipCallEvtId_Terminated}));
  expectGone(id);
}

// The RSeq rules of reliable provisional responses the user sends.
TEST_F(SipCallTermTest, ReliableProvisionalRules) {
  const SipCallId id = incoming("Supported: 100rel\r\n");
  const std::string rel = "Require: 100rel\r\nRSeq: ";
  ASSERT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 183, rel + "1")), sipRtn_OK);
  // A reference into the dialog slot; later lines read the slot again through ctx() to see its
  // updates.
  const SipCallDlgSlot& s = ctx(id)->dlgInfo.dlgList[0];
  EXPECT_EQ(s.mRequiredPRACK, uTrue);
  EXPECT_EQ(s.mRSeq, 1u);
  EXPECT_EQ(flags(id), kNotAckPR);
  // The count taken before the refused 180s shows that neither of them reached the wire.
  const size_t sent180 = sippeer::sent("SIP/2.0 180").size();
  EXPECT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180, rel + "2")), sipRtn_ProtocolErr)
      << "the first one is not acknowledged";
  // Fault mended: 100rel without RSeq is not sent, and says so.
  EXPECT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180, "Require: 100rel")), sipRtn_InvalidMsg);
  EXPECT_EQ(sippeer::sent("SIP/2.0 180").size(), sent180);

  sippeer::PeerDialog p = peer(lastSent("SIP/2.0 183"));
  // RAck names RSeq 2 while the pending 183 has RSeq 1, so the stack answers 400 and kNotAckPR
  // stays set.
  ASSERT_EQ(push(p.mRequest("PRACK", "RAck: 2 1 INVITE\r\n")), sipRtn_OK);
  EXPECT_EQ(sippeer::status(lastSent("SIP/2.0 400")), 400) << "a PRACK of another RSeq";
  EXPECT_EQ(flags(id), kNotAckPR);
  // The matching RAck clears kNotAckPR, and the PRACK goes to the user as SubReq to answer.
  ASSERT_EQ(push(p.mRequest("PRACK", "RAck: 1 1 INVITE\r\n")), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubReq);
  EXPECT_EQ(flags(id), 0u);
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_PRACK, 200)), sipRtn_OK);

  // RSeq 1 equals the last one sent, so Accept returns OK but nothing goes out.
  EXPECT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180, rel + "1")), sipRtn_OK);
  EXPECT_EQ(sippeer::sent("SIP/2.0 180").size(), sent180) << "the same RSeq again is dropped";
  EXPECT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180, rel + "2")), sipRtn_OK);
  EXPECT_EQ(sippeer::sent("SIP/2.0 180").size(), sent180 + 1);
  EXPECT_EQ(ctx(id)->dlgInfo.dlgList[0].mRSeq, 2u);
  // This PRACK acknowledges RSeq 2, so the next Accept is judged on its RSeq alone: 1 is below 2.
  ASSERT_EQ(push(p.mRequest("PRACK", "RAck: 2 1 INVITE\r\n")), sipRtn_OK);
  EXPECT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180, rel + "1")), sipRtn_ProtocolErr)
      << "an RSeq below the last";
  // An unreliable 180 drops the dialog's PRACK requirement.
  ASSERT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_OK);
  EXPECT_EQ(ctx(id)->dlgInfo.dlgList[0].mRequiredPRACK, uFalse);
  ASSERT_EQ(run(sipCallReject, id, makeRsp(id, sipMethod_INVITE, 480)), sipRtn_OK);
  // The ACK reuses the 480's To, whose tag identifies the dialog being ended.
  ASSERT_EQ(push(sameTrs("ACK", value(lastSent("SIP/2.0 480"), "To"))), sipRtn_OK);
  expectGone(id);
}

// A reliable 183 never PRACKed: after the retransmission limit (32 s) the
// 500 goes out through a nested Reject, Rejected with cause No_prack, and
// the call ends 10 s later without ACK.
TEST_F(SipCallTermTest, NoPrackGivesANestedFiveHundred) {
  const SipCallId id = incoming("Supported: 100rel\r\n");
  ASSERT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 183, "Require: 100rel\r\nRSeq: 1")), sipRtn_OK);
  // 31.9 s is just under the 32 s retransmission limit, so the call is still Early; the next 200
  // ms cross it at 32.1 s.
  sipHarnessAdvanceMs(31900);
  EXPECT_EQ(state(id), sipCallState_Early);
  EXPECT_TRUE(sippeer::sent("SIP/2.0 500").empty());
  sipHarnessAdvanceMs(200);
  EXPECT_EQ(sippeer::sent("SIP/2.0 500").size(), 1u);
  EXPECT_EQ(state(id), sipCallState_Rejected);
  EXPECT_EQ(ctx(id)->relCause, sipCallRelCause_No_prack);
  EXPECT_EQ(flags(id) & kWaitACK4Rel, kWaitACK4Rel);
  // 10.1 s more passes the 10 s wait for an ACK that never comes, and the call row is removed.
  sipHarnessAdvanceMs(10100);
  expectGone(id);
  // Neither the 500 nor the Rejected state raises an event of its own.
  EXPECT_EQ(events(id), (std::vector<SipCallEvtId>{sipCallEvtId_Initiated, sipCallEvtId_Terminated}));
}

// With mMaxAuthCnt 3 four challenges go out; failing credentials after the
// first three give AuthFailed, after the fourth a 403 and Rejected.
TEST_F(SipCallTermTest, FourChallengesEndInForbidden) {
  const SipCallId id = incoming();
  SipAuthInfo a = md5Auth();
  ASSERT_EQ(sipCallSetAuth(id, &a), sipRtn_OK);
  // Each round sends one challenge, takes the peer's ACK and then a re-INVITE with a higher CSeq;
  // the fourth round's outcome is checked after the loop.
  for (unsigned n = 1; n <= 4; ++n) {
    SCOPED_TRACE("challenge " + std::to_string(n));
    ASSERT_EQ(sipCallReqAuth(id, uFalse, 0), sipRtn_OK);
    EXPECT_EQ(state(id), sipCallState_Challenging);
    EXPECT_EQ(ctx(id)->authCnt, n);
    const std::string unauth = lastSent("SIP/2.0 401");
    // The re-INVITE of round n carries CSeq n+1, so the challenge of round n answers CSeq n.
    ASSERT_EQ(sippeer::cseqOf(unauth), n);
    ASSERT_EQ(push(sameTrs("ACK", value(unauth, "To"))), sipRtn_OK);
    std::string www = value(unauth, "WWW-Authenticate");
    // "nonce=\"" is seven characters, so the substring begins at the nonce's first character and
    // is then cut at its closing quote.
    std::string nonce = www.substr(www.find("nonce=\"") + 7);
    nonce = nonce.substr(0, nonce.find('"'));
    const std::string uri = "sip:pcscf@198.51.100.1:5060";
    // Digest response without qop: MD5(MD5(user:realm:password):nonce:MD5(method:uri)), here with
    // the wrong password "guess".
    const std::string wrong = md5hex(md5hex("alice@ims.example.net:ims.example.net:guess") + ":" + nonce + ":" +
                                     md5hex("INVITE:" + uri));
    mInvite = dlgtest::peerInvite(
        "uetag", n + 1,
        "Authorization: Digest username=\"alice@ims.example.net\", realm=\"ims.example.net\", nonce=\"" + nonce +
            "\", uri=\"" + uri + "\", response=\"" + wrong + "\", algorithm=MD5\r\n");
    ASSERT_EQ(push(mInvite), sipRtn_OK);
    // After the fourth failure the call no longer sits in Challenging, so the in-loop checks stop
    // at round three.
    if (n < 4) {
      EXPECT_EQ(events(id).back(), sipCallEvtId_AuthFailed);
      EXPECT_EQ(state(id), sipCallState_Challenging);
    }
  }
  EXPECT_EQ(sippeer::status(lastSent("SIP/2.0 403")), 403);
  EXPECT_EQ(state(id), sipCallState_Rejected);
  EXPECT_EQ(ctx(id)->relCause, sipCallRelCause_MaxAuthCntReached);
  // AuthFailed of the fourth INVITE stays the last event because the 403 adds none.
  EXPECT_EQ(events(id).back(), sipCallEvtId_AuthFailed) << "the 403 raises no event";
  ASSERT_EQ(push(sameTrs("ACK", value(lastSent("SIP/2.0 403"), "To"))), sipRtn_OK);
  expectGone(id);
}

// Valid credentials: 100 and Authenticated; the call is answered from
// Challenging. No new INVITE within 5 s of a challenge ends a call.
TEST_F(SipCallTermTest, AuthenticatedAndTheAuthTimer) {
  const SipCallId id = incoming();
  SipAuthInfo a = md5Auth();
  ASSERT_EQ(sipCallSetAuth(id, &a), sipRtn_OK);
  ASSERT_EQ(sipCallReqAuth(id, uFalse, 0), sipRtn_OK);
  const std::string unauth = lastSent("SIP/2.0 401");
  ASSERT_EQ(push(sameTrs("ACK", value(unauth, "To"))), sipRtn_OK);
  std::string www = value(unauth, "WWW-Authenticate");
  std::string nonce = www.substr(www.find("nonce=\"") + 7);
  nonce = nonce.substr(0, nonce.find('"'));
  const std::string uri = "sip:pcscf@198.51.100.1:5060";
  // The same digest as the failing case but with "secret", the password md5Auth gives the user, so
  // verification passes.
  const std::string good = md5hex(md5hex("alice@ims.example.net:ims.example.net:secret") + ":" + nonce + ":" +
                                  md5hex("INVITE:" + uri));
  const size_t hundreds = sippeer::sent("SIP/2.0 100").size();
  mInvite = dlgtest::peerInvite(
      "uetag", 2,
      "Authorization: Digest username=\"alice@ims.example.net\", realm=\"ims.example.net\", nonce=\"" + nonce +
          "\", uri=\"" + uri + "\", response=\"" + good + "\", algorithm=MD5\r\n");
  ASSERT_EQ(push(mInvite), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_Authenticated);
  // The credentialed INVITE gets its own automatic 100.
  EXPECT_EQ(sippeer::sent("SIP/2.0 100").size(), hundreds + 1);
  EXPECT_EQ(flags(id), kIsAuthed);
  // Authentication clears the slot of the auth-await timer, so it cannot end this call later.
  EXPECT_EQ(ctx(id)->timer.tmVal[sipCallTimerId_Call_auth_await], 0u);
  ASSERT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200)), sipRtn_OK);
  EXPECT_EQ(state(id), sipCallState_Confirmed);
  // The answer belongs to the credentialed INVITE, CSeq 2, not to the first one.
  EXPECT_EQ(value(lastSent("SIP/2.0 200"), "CSeq"), "2 INVITE");
  ASSERT_EQ(push(peer(lastSent("SIP/2.0 200")).mRequest("ACK", "", 2)), sipRtn_OK);
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  expectGone(id);

  // Starts a fresh event log so events(id2) holds only the second call's events.
  CallModel::sGet().mClear();
  const SipCallId id2 = incoming("", "uetag2", "ue-call-2@192.0.2.7");
  // The first argument selects the proxy challenge, a 407 instead of the 401 above.
  ASSERT_EQ(sipCallReqAuth(id2, uTrue, 0), sipRtn_OK);
  EXPECT_EQ(sippeer::status(lastSent("SIP/2.0 407")), 407);
  // 4.9 s is inside the 5 s wait; the following 200 ms expire it.
  sipHarnessAdvanceMs(4900);
  EXPECT_EQ(state(id2), sipCallState_Challenging);
  SipCallRelCause cause = sipCallRelCause_Unknown;
  // The cause is read inside the Terminated callback because the row, and with it relCause, is
  // gone once the callback returns.
  CallModel::sGet().mOn = [&](const EvtRec& e) {
    if (e.mEvt.evtId == sipCallEvtId_Terminated) cause = ctx(id2)->relCause;
  };
  sipHarnessAdvanceMs(200);
  EXPECT_EQ(cause, sipCallRelCause_Auth_await_timer_expired);
  EXPECT_EQ(events(id2), (std::vector<SipCallEvtId>{sipCallEvtId_Initiated, sipCallEvtId_Terminated}));
  expectGone(id2);
}

// A received CANCEL: with the automatic 200 the call waits for the user's
// 487 and the ACK; without it also for the user's 200 to the CANCEL.
TEST_F(SipCallTermTest, CancelWithAndWithoutTheAutomaticOk) {
  for (bool autoOk : {true, false}) {
    SCOPED_TRACE(autoOk ? "automatic 200" : "user's 200");
    // Clearing the log between passes keeps each pass's event checks to its own call.
    CallModel::sGet().mClear();
    const size_t oks = sippeer::sent("SIP/2.0 200").size();
    // The manager reads this switch when the CANCEL arrives, so each pass sets it before creating
    // its call.
    SipCallEntity::sInstance->mCcParm.mSend2xx2CANCEL = autoOk ? uTrue : uFalse;
    // Distinct From tags and Call-IDs keep the second pass's INVITE from matching the first
    // call's.
    const SipCallId id = incoming("", autoOk ? "uetagA" : "uetagB", autoOk ? "c1@192.0.2.7" : "c2@192.0.2.7");
    ASSERT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_OK);
    ASSERT_EQ(push(sameTrs("CANCEL")), sipRtn_OK);
    EXPECT_EQ(state(id), sipCallState_Canceled);
    EXPECT_EQ(events(id).back(), sipCallEvtId_Canceled);
    EXPECT_EQ(ctx(id)->relCause, sipCallRelCause_Cancel);
    EXPECT_EQ(sippeer::sent("SIP/2.0 200").size(), oks + (autoOk ? 1u : 0u));
    // Without the automatic 200 the call also waits to send the CANCEL's 200, which sets
    // kWaitSndRsp2CANCEL.
    EXPECT_EQ(flags(id), kTerminating | kWaitSndFinalRsp4Rel | (autoOk ? 0u : kWaitSndRsp2CANCEL));
    if (!autoOk) {
      ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_CANCEL, 200)), sipRtn_OK);
      // The CANCEL was built by sameTrs and carries the INVITE's CSeq number, 1.
      EXPECT_EQ(value(lastSent("SIP/2.0 200"), "CSeq"), "1 CANCEL");
    }
    // A 487 clears the final-response wait and leaves only the wait for the ACK.
    ASSERT_EQ(run(sipCallReject, id, makeRsp(id, sipMethod_INVITE, 487)), sipRtn_OK);
    EXPECT_EQ(flags(id), kTerminating | kWaitACK4Rel);
    EXPECT_EQ(state(id), sipCallState_Canceled);
    ASSERT_EQ(push(sameTrs("ACK", value(lastSent("SIP/2.0 487"), "To"))), sipRtn_OK);
    expectGone(id);
  }
}

// The user's responses with new To tags copy the first dialog (downstream
// forks), five dialogs at most.
TEST_F(SipCallTermTest, DownstreamForksUpToFive) {
  const SipCallId id = incoming();
  // Every new To tag opens a copy of the first dialog; the tags t0 to t4 fill five slots.
  for (const char* tag : {"t0", "t1", "t2", "t3", "t4"})
    ASSERT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180, "", tag)), sipRtn_OK) << tag;
  EXPECT_EQ(ctx(id)->dlgInfo.mDlgCnt, 5u);
  EXPECT_EQ(dialogs(), 5u);
  // The sixth tag finds no free slot, and the refused message is deleted by run().
  EXPECT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180, "", "t5")), sipRtn_InternalErr);
  EXPECT_EQ(dialogs(), 5u);
  std::vector<std::string> tags;
  for (const std::string& r : sippeer::sent("SIP/2.0 180")) tags.push_back(sippeer::tagOf(value(r, "To")));
  EXPECT_EQ(tags, (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4"}));
  // The answer of t3 determines it and lets the others go.
  ASSERT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200, "", "t3")), sipRtn_OK);
  // Index 3 is t3, the fourth dialog opened; the answer keeps it and releases the other four.
  EXPECT_EQ(ctx(id)->dlgInfo.mDetDlgIdx, 3u);
  EXPECT_EQ(dialogs(), 1u);
  ASSERT_EQ(push(peer(lastSent("SIP/2.0 200")).mRequest("ACK", "", 1)), sipRtn_OK);
  EXPECT_EQ(events(id).back(), sipCallEvtId_Ack);
  ASSERT_EQ(run(sipCallRelease, id, makeReq(id, sipMethod_BYE)), sipRtn_OK);
  // In the BYE the local tag stands in From, so the call leaves through the answered dialog.
  EXPECT_EQ(sippeer::tagOf(value(lastSent("BYE "), "From")), "t3");
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  expectGone(id);
}

// Requests Early does not take: 400, never for an ACK, and no event.
TEST_F(SipCallTermTest, RequestsEarlyRefuses) {
  const SipCallId id = incoming();
  ASSERT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_OK);
  sippeer::PeerDialog p = peer(lastSent("SIP/2.0 180"));
  const size_t before = events(id).size();
  // Counts every response sent, so each refused request shows as exactly one more.
  const size_t answers = sippeer::sent("SIP/2.0").size();
  ASSERT_EQ(push(p.mRequest("OPTIONS")), sipRtn_OK);
  EXPECT_EQ(sippeer::sent("SIP/2.0").size(), answers + 1);
  EXPECT_EQ(sippeer::status(sippeer::sent("SIP/2.0").back()), 400);
  ASSERT_EQ(push(p.mRequest("INFO")), sipRtn_OK);
  EXPECT_EQ(sippeer::status(sippeer::sent("SIP/2.0").back()), 400);
  ASSERT_EQ(push(p.mRequest("UPDATE")), sipRtn_OK);
  // Only one event for the three requests: OPTIONS and INFO were answered 400 by the stack and
  // raised none.
  EXPECT_EQ(events(id).size(), before + 1);
  EXPECT_EQ(events(id).back(), sipCallEvtId_SubReq) << "an UPDATE is the user's to answer";
  ASSERT_EQ(run(sipCallSubRsp, id, makeRsp(id, sipMethod_UPDATE, 200)), sipRtn_OK);
  // The user's 200 copies the CSeq of the peer's UPDATE from the peer dialog.
  EXPECT_EQ(value(sippeer::sent("SIP/2.0").back(), "CSeq"), std::to_string(p.mCSeq) + " UPDATE");
  EXPECT_EQ(state(id), sipCallState_Early);
  // The call is still Early after the UPDATE exchange, so a final 603 can still reject it.
  ASSERT_EQ(run(sipCallReject, id, makeRsp(id, sipMethod_INVITE, 603)), sipRtn_OK);
  ASSERT_EQ(push(sameTrs("ACK", value(lastSent("SIP/2.0 603"), "To"))), sipRtn_OK);
  expectGone(id);
}

}  // namespace
