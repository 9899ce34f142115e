// The SIP-layer side of the framework: the Max-Forwards check and
// decrement on decoded messages, and the transaction callbacks on a
// relay-mode harness stack whose App user is the framework, with the
// harness's recorders standing in for the application.
#include <gtest/gtest.h>

#include <string>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "BcmUtil.h"
#include "SipMsgFactory.h"
#include "SipTrsEntity.h"
#include "SipTrsTestUtil.h"

namespace {

// Builds a MESSAGE request. The Max-Forwards line goes between Via and From only when maxFwd is
// non-empty, so "" gives a request with no such header at all.
std::string sRequest(const std::string& maxFwd) {
  std::string extra = maxFwd.empty() ? "" : "Max-Forwards: " + maxFwd + "\r\n";
  return "MESSAGE sip:pcscf@198.51.100.1 SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKmf\r\n" +
         extra +
         "From: <sip:ue@ims.example.net>;tag=uetag\r\n"
         "To: <sip:pcscf@ims.example.net>\r\n"
         "Call-ID: mf-1@192.0.2.7\r\n"
         "CSeq: 7 MESSAGE\r\n"
         "Content-Length: 0\r\n\r\n";
}

// Reads the first Max-Forwards value (index 0) of a decoded message, built from pointer and length
// rather than as a C string. A failed lookup returns "(none)", which is how a missing header
// appears in the case tables.
std::string sMaxFwd(SipMsgId id) {
  SipMsgHdrValue v = {nullptr, 0};
  if (sipMsgGetHdrValue(id, "Max-Forwards", &v, 0) != sipRtn_OK) return "(none)";
  return std::string(v.mValue, v.mLength);
}

// Per the table, the result is uFalse only when the header is missing. A value read as 0 sets the
// zero flag and leaves the header as it was; any other value is decremented, e.g. "12ab" reads 12
// and becomes "11".
TEST(BcmMaxForwards, CheckAndDecrement) {
  SipHarnessHoldBaseline base;
  struct Case {
    const char* mIn;        // "" for no header
    Boolean mResult;
    Boolean mZero;
    const char* mAfter;
  } cases[] = {
      {"70", uTrue, uFalse, "69"},       {"1", uTrue, uFalse, "0"},
      {"0", uTrue, uTrue, "0"},          {"abc", uTrue, uTrue, "abc"},  // no digits read 0
      {"12ab", uTrue, uFalse, "11"},     {"", uFalse, uFalse, "(none)"},
      {"4294967296", uTrue, uTrue, "4294967296"},  // only the low 32 bits count
      {"-1", uTrue, uFalse, "4294967294"},
  };
  for (const Case& c : cases) {
    SipMsgId id = sipt::decode(sRequest(c.mIn));
    Boolean zero = uFalse;
    // The zero flag is checked only on success, since a failed call gives it no meaning here.
    EXPECT_EQ(bcmUtilChkNDecMaxForwards(id, &zero), c.mResult) << c.mIn;
    if (c.mResult == uTrue) {
      EXPECT_EQ(zero, c.mZero) << c.mIn;
    }
    // The value is read before the second call below, which decrements it once more ("69" becomes
    // "68").
    EXPECT_EQ(sMaxFwd(id), c.mAfter) << c.mIn;
    // Without an out-parameter the header changes the same way.
    EXPECT_EQ(bcmUtilChkNDecMaxForwards(id, nullptr), c.mResult) << c.mIn;
    EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
  }
  // A response is never touched.
  SipMsgId rsp = sipt::decode(
      "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKmf\r\nMax-Forwards: 5\r\n"
      "From: <sip:ue@ims.example.net>;tag=uetag\r\nTo: <sip:pcscf@ims.example.net>;tag=x\r\n"
      "Call-ID: mf-1@192.0.2.7\r\nCSeq: 7 MESSAGE\r\nContent-Length: 0\r\n\r\n");
  // A response returns uFalse, and its header stays "5".
  EXPECT_EQ(bcmUtilChkNDecMaxForwards(rsp, nullptr), uFalse);
  EXPECT_EQ(sMaxFwd(rsp), "5");
  EXPECT_EQ(sipMsgDelete(rsp), sipRtn_OK);
  ApTestLog log(L_MIN);
  // Id 0 fails at the message-type lookup, and that failure is logged.
  EXPECT_EQ(bcmUtilChkNDecMaxForwards(0, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<bcmUtilChkNDecMaxForwards> : sipMsgGetMsgType(0) fail. err("));
}

// The App user of the stack is the framework; the application is the
// harness's recorder (or nothing).
class BcmSipTrs : public ::testing::Test {
 protected:
  // The stack's transaction callbacks point at the framework, and the framework's callback list
  // points at the harness recorders. A pushed message therefore goes from stack to framework to
  // recorder, and sSeeMaxFwd captures the header as the application sees it.
  void SetUp() override {
    mStack.reset(new SipHarnessStack(SipHarnessStackOpt()));
    mE = mStack->mEntity;
    mE->mTrsEntity->mTrsRecvFn = bcmSipTrsRecvMsgFn;
    mE->mTrsEntity->mTrsEventFn = bcmSipTrsEventFn;
    mF = bcmTestFrame();
    mF->mSipEntity = mE;
    mF->mCBList.mTrsRecvHandler = sipHarnessTrsRecvFn;
    mF->mCBList.mTrsEventFn = sipHarnessTrsEventFn;
    g_seenMaxFwd.clear();
    g_sipHarnessOnTrsRecv = sSeeMaxFwd;
  }
  // Advancing 40 s lets pending timers fire. Transactions still in the UID table are then ended by
  // force before the stack is destroyed, and the frame's entity pointer is cleared so no later
  // test reaches the destroyed entity.
  void TearDown() override {
    g_sipHarnessOnTrsRecv = nullptr;
    sipHarnessAdvanceMs(40000);
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    SipTrsUID* t = mE->mTrsEntity->mTrsUID;
    t->mRewind();
    while (t->mNext(&trs, &uid, nullptr) == uTrue) (void)sipTermTrs(mE, uid, uTrue);
    mF->mSipEntity = nullptr;
    mStack.reset();
  }
  static void sSeeMaxFwd(const SipHarnessTrsRecv& r) { g_seenMaxFwd.push_back(sMaxFwd(r.mMsgId)); }
  // Status lines the stack relayed since the last call.
  std::vector<std::string> mRelayedStatus() {
    // Keeps only responses (text starting "SIP/2.0 "), cut to their status line. Clearing the
    // relay log means each call returns only traffic since the previous one.
    std::vector<std::string> out;
    for (const SipHarnessTextCall& c : g_sipHarnessRelayed)
      if (c.mText.compare(0, 8, "SIP/2.0 ") == 0) out.push_back(c.mText.substr(0, c.mText.find("\r\n")));
    g_sipHarnessRelayed.clear();
    return out;
  }

  // Static because the sSeeMaxFwd callback has no instance to write into.
  static std::vector<std::string> g_seenMaxFwd;
  std::unique_ptr<SipHarnessStack> mStack;
  SipEntity* mE = nullptr;
  BcmTestFrame* mF = nullptr;
};
std::vector<std::string> BcmSipTrs::g_seenMaxFwd;

// "0" and "abc" (which reads as 0) are answered 483 and never reach the application. "1" reaches
// it as "0", and a request without the header passes unchanged.
TEST_F(BcmSipTrs, MaxForwardsOfNewRequests) {
  struct Case {
    const char* mMaxFwd;  // "" for none
    bool mToApp;
    const char* mAppSees;
  } cases[] = {{"0", false, ""}, {"1", true, "0"}, {"70", true, "69"}, {"", true, "(none)"}, {"abc", false, ""}};
  int n = 0;
  for (const Case& c : cases) {
    g_sipHarnessTrsReceived.clear();
    g_seenMaxFwd.clear();
    std::string text = sRequest(c.mMaxFwd);
    // Each push gets its own branch (z9hG4bKmf1, z9hG4bKmf2, ...) so the stack sees a new
    // transaction, not a retransmission; 16 is the length of "branch=z9hG4bKmf".
    text.replace(text.find("branch=z9hG4bKmf"), 16, "branch=z9hG4bKmf" + std::to_string(++n));
    ASSERT_EQ(sipHarnessPush(mE, text), sipRtn_OK) << c.mMaxFwd;
    std::vector<std::string> status = mRelayedStatus();
    if (c.mToApp) {
      ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u) << c.mMaxFwd;
      EXPECT_EQ(g_seenMaxFwd[0], c.mAppSees) << c.mMaxFwd;
      EXPECT_TRUE(status.empty()) << c.mMaxFwd;
    } else {
      EXPECT_TRUE(g_sipHarnessTrsReceived.empty()) << c.mMaxFwd;
      ASSERT_EQ(status.size(), 1u) << c.mMaxFwd;
      EXPECT_EQ(status[0], "SIP/2.0 483 Too Many Hops") << c.mMaxFwd;
    }
  }
}

// With no receive handler an incoming request is answered 500. With no event callback, a timed-out
// request the framework sent is ended by force, so its state lookup fails afterwards.
TEST_F(BcmSipTrs, WithoutApplicationRequestsGet500AndEventsEndTheTransaction) {
  mF->mCBList.mTrsRecvHandler = nullptr;
  mF->mCBList.mTrsEventFn = nullptr;
  ApTestLog log(L_MIN | L_DEB3);
  ASSERT_EQ(sipHarnessPush(mE, sRequest("70")), sipRtn_OK);
  std::vector<std::string> status = mRelayedStatus();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].substr(0, 11), "SIP/2.0 500");
  EXPECT_TRUE(log.mHas("<bcmSipTrsRecvMsgFn> : NO CB"));
  // A request the framework sends: its time-out event has nobody to go to.
  mF->mCBList.mTrsRecvHandler = sipHarnessTrsRecvFn;
  SipTrsId id = sipt::sendRequest(mE, "MESSAGE");
  ASSERT_NE(id, 0u);
  sipHarnessAdvanceMs(40000);
  EXPECT_TRUE(log.mHas("<bcmSipTrsEventFn> : TrsId("));
  EXPECT_TRUE(log.mHas("<bcmSipTrsEventFn> : NO CB"));
  SipTrsState st;
  EXPECT_NE(sipTrsGetState(mE, id, &st), sipRtn_OK);  // ended by force
}

TEST_F(BcmSipTrs, ResponsesAndEventsReachTheApplication) {
  // The request is pushed back as a 200 answer built from the relayed text, and the recorder sees
  // it under the original transaction id.
  SipTrsId id = sipt::sendRequest(mE, "MESSAGE");
  ASSERT_FALSE(g_sipHarnessRelayed.empty());
  std::string sent = g_sipHarnessRelayed.back().mText;
  ASSERT_EQ(sipHarnessPush(mE, sipt::answer(sent, "200 OK")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsReceived[0].mTrsId, id);
  EXPECT_EQ(g_seenMaxFwd[0], "(none)");  // responses carry no Max-Forwards to change
  // The second request is never answered, so advancing 40 s must produce an event for id2.
  SipTrsId id2 = sipt::sendRequest(mE, "MESSAGE");
  sipHarnessAdvanceMs(40000);
  bool timedOut = false;
  for (const SipHarnessTrsEvent& e : g_sipHarnessTrsEvents) timedOut = timedOut || e.mTrsId == id2;
  EXPECT_TRUE(timedOut);
}

std::vector<SipRegBindId> g_regSeen;
void sRegEvt(SipRegBindId id, SipRegBindEvt, SipMsgId, SipTpInfo*, char*, xui32) { g_regSeen.push_back(id); }
// Adding 1000 separates removals from events in one record: removing 6 is recorded as 1006.
void sRegRemove(SipRegBindId id) { g_regSeen.push_back(id + 1000); }

// Without callbacks the event logs NO CB once, and the single removal made so far accounts for a
// count of 2 of its line. Once the callbacks are set, both calls pass their ids on unchanged.
TEST(BcmSipReg, RegistrationEventsArePassedOnUntouched) {
  BcmTestFrame* f = bcmTestFrame();
  g_regSeen.clear();
  ApTestLog log(L_DEB3);
  bcmRegEventHandler(5, static_cast<SipRegBindEvt>(1), 0, nullptr, nullptr, 0);
  bcmRegCtxRemoveFn(6);
  EXPECT_TRUE(g_regSeen.empty());
  EXPECT_EQ(log.mCount("<bcmRegEventHandler> : NO CB"), 1);
  EXPECT_EQ(log.mCount("<bcmRegCtxRemoveFn> : reg(6:6) remove message...."), 2);
  f->mCBList.mRegEvtRecvFn = sRegEvt;
  f->mCBList.mRegCtxRemoveFn = sRegRemove;
  bcmRegEventHandler(5, static_cast<SipRegBindEvt>(1), 0, nullptr, nullptr, 0);
  bcmRegCtxRemoveFn(6);
  EXPECT_EQ(g_regSeen, (std::vector<SipRegBindId>{5, 1006}));
  EXPECT_EQ(log.mCount("gssAppCommit"), 0);
}

TEST(BcmSipDecodeFail, LogsTheWholeText) {
  ApTestLog log(L_MIN);
  std::string text = "garbage\r\nmore";
  // The whole text, CR LF included, is logged after its length, 13.
  bcmSipTpDecodeFailEvent(nullptr, 0, sipHarnessLinkTpInfo(), &text[0], static_cast<xui32>(text.size()));
  EXPECT_TRUE(log.mHas("<bcmSipTpDecodeFailEvent> : Decoding fail... "));
  EXPECT_TRUE(log.mHas("msgLen(13)\ngarbage\r\nmore"));
}

}  // namespace
