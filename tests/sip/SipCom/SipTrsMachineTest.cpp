// The four transaction machines state by state: every row drives one
// transaction into a state and applies one input there (a request or
// response sent by the user, one received from the UE, or the wheel driven
// past a timer), checking after each step the state, how many messages
// reached the user, how many texts went out and the event reported. Each
// path runs over UDP and over TCP, where the timers that only UDP runs make
// the rows differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipTrsTestUtil.h"

namespace {

using sipt::state;

// How a step drives the transaction: kSend goes through sipTrsSend, kRecv is pushed in through the
// harness link, and kWait only advances the timer wheel.
enum Do { kSend, kRecv, kWait };
// Which transport a path runs on. kBoth rows hold for both transports; kUdp and kTcp rows differ
// because some timers are set on UDP only.
enum Over { kBoth, kUdp, kTcp };
// Marks a step after which no transaction event may be reported. It is an int so that it can sit
// beside the SipTrsEvent values stored in mEvent.
constexpr int kNoEvent = -1;

// One step: the input, then what must hold after it.
struct Step {
  // Steps are written as aggregates such as {kSend, "INVITE", kCalling, 0, 1}. mEvent is then left
  // at kNoEvent unless a sixth value is given.
  Do mDo;
  std::string mArg;  // kSend: method (client) or status code (server); kRecv:
                     // status line (client) or method (server); kWait: ms
  SipTrsState mState;
  // Counted as the growth of g_sipHarnessTrsReceived across this one step.
  int mUp;   // messages handed to the user by this step
  // Counted as the growth of g_sipHarnessRelayed across this one step, retransmissions included.
  int mOut;  // texts sent by this step
  int mEvent = kNoEvent;
};

// A named sequence of steps. The name goes into SCOPED_TRACE, so a failure shows which path and
// which step broke.
struct Path {
  const char* mName;
  Over mOver;
  std::vector<Step> mSteps;
};

// Parameterised by transport. Each TEST_P below runs all of its paths once over UDP and once over
// TCP on the same stack, one path after another.
class TrsMachine : public ::testing::TestWithParam<SipProtocol> {
 protected:
  void SetUp() override {
    // A stack with default options is built once per test. The paths inside a test share it, so
    // each path must end its own transaction, which mRun does at its end.
    mStack = new SipHarnessStack(SipHarnessStackOpt());
    mE = mStack->mEntity;
  }
  void TearDown() override { delete mStack; }

  SipHarnessLinkIn mLink() const {
    SipHarnessLinkIn in;
    // Pushed texts arrive over the transaction's own transport. Without this, a TCP transaction
    // would receive its answers as UDP.
    in.mProt = GetParam() == sipProtocol_tcp ? sldTpProtTCP : sldTpProtUDP;
    return in;
  }
  // For example, with UDP as the parameter, kUdp gives true == true and the row runs, while kTcp
  // gives false == true and is skipped. With TCP as the parameter, kTcp gives false == false and
  // runs.
  bool mRuns(Over o) const {
    return o == kBoth || (o == kUdp) == (GetParam() == sipProtocol_udp);
  }

  // A message the user sends on the transaction; absorbed ones stay the
  // user's and are deleted here.
  void mUserSends(SipMsgId msg) {
    // The relayed count taken before the send tells whether sipTrsSend passed the message out. If
    // nothing new went, as in the "sent again" rows that expect no output, the message was
    // absorbed and is deleted so that it does not leak.
    size_t out = g_sipHarnessRelayed.size();
    ASSERT_EQ(sipTrsSend(mE, mId, msg, nullptr, nullptr, nullptr), sipRtn_OK);
    if (g_sipHarnessRelayed.size() == out) {
      EXPECT_EQ(sipMsgDelete(msg), sipRtn_OK);
    }
  }

  void mStep(bool client, const Step& s) {
    if (s.mDo == kWait) {
      // mArg holds milliseconds here. For example, "31800" moves the wheel 31.8 s in one step.
      sipHarnessAdvanceMs(static_cast<xui32>(std::stoul(s.mArg)));
    } else if (client && s.mDo == kSend) {
      // A client kSend builds a stack request of the method named in mArg. This covers the ACK
      // that a client sends after a final response.
      mUserSends(sipt::decode(sipt::stackRequest(s.mArg, "", s.mArg)));
      // Only the first request a path sends is kept. Every later received answer is built from it,
      // so it carries that request's branch and matches this transaction.
      if (mFirst.empty()) mFirst = g_sipHarnessRelayed.back().mText;
    } else if (client) {
      // mArg is a whole status line such as "486 Busy Here", answered against the saved request.
      ASSERT_EQ(sipHarnessPush(mE, sipt::answer(mFirst, s.mArg), mLink()), sipRtn_OK);
    } else if (s.mDo == kSend) {
      SipMsgId rsp = 0;
      // A server kSend has the layer build the response on the transaction from its saved request.
      // mArg is parsed as the code, so "486" gives 486.
      ASSERT_EQ(sipTrsMakeResponse(mE, static_cast<xui32>(std::stoul(s.mArg)), mId, &rsp, nullptr), sipRtn_OK);
      mUserSends(rsp);
    } else {
      // Every received request in a path uses the same branch "z9hG4bKue1". A repeated INVITE or
      // MESSAGE therefore hits the existing server transaction, and it is counted as a
      // retransmission rather than a new request.
      ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest(s.mArg, "z9hG4bKue1", "", s.mArg), mLink()), sipRtn_OK);
      // Only the first received request creates the transaction. mId is read once and kept for the
      // rest of the path.
      if (mId == 0) mId = sipt::lastServerTrs();
    }
  }

  // Runs a client (the transaction made first, Idle until its request goes)
  // or a server path (made by its first received request).
  void mRun(bool client, const Path& p) {
    // Paths for the other transport are skipped entirely, without any trace or transaction being
    // made.
    if (!mRuns(p.mOver)) return;
    SCOPED_TRACE(p.mName);
    // The recorders are cleared per path, so the counts taken in one path are not disturbed by
    // another.
    sipHarnessResetRecorders();
    SipHarnessTrsBaseline base(mE);
    mId = 0;
    mFirst.clear();
    if (client) {
      // A client transaction exists before any step and must wait in Idle until its first request
      // goes out.
      ASSERT_EQ(sipCreateTrs(mE, sipt::ueInfo(GetParam()), nullptr, &mId, sipUserType_App), sipRtn_OK);
      EXPECT_EQ(state(mE, mId), sipTrsStateIdle);
    }
    for (size_t i = 0; i < p.mSteps.size(); ++i) {
      const Step& s = p.mSteps[i];
      SCOPED_TRACE("step " + std::to_string(i) + " (" + s.mArg + ")");
      // Snapshots of the three recorders before the step. Each expectation below compares only
      // what this step added.
      size_t up = g_sipHarnessTrsReceived.size(), out = g_sipHarnessRelayed.size(),
             events = g_sipHarnessTrsEvents.size();
      mStep(client, s);
      // A server path whose first step made no transaction stops here, rather than checking state
      // on id 0.
      ASSERT_NE(mId, 0u);
      EXPECT_EQ(state(mE, mId), s.mState);
      EXPECT_EQ(g_sipHarnessTrsReceived.size() - up, static_cast<size_t>(s.mUp));
      EXPECT_EQ(g_sipHarnessRelayed.size() - out, static_cast<size_t>(s.mOut));
      // A step with no expected event must leave the event list unchanged. Timer steps that expire
      // silently, such as D, I, J and K, rely on this check.
      if (s.mEvent == kNoEvent) {
        EXPECT_EQ(g_sipHarnessTrsEvents.size(), events);
      } else {
        // An expected event must be exactly one new entry, and it must belong to this path's
        // transaction.
        ASSERT_EQ(g_sipHarnessTrsEvents.size(), events + 1);
        EXPECT_EQ(g_sipHarnessTrsEvents.back().mEvent, static_cast<SipTrsEvent>(s.mEvent));
        EXPECT_EQ(g_sipHarnessTrsEvents.back().mTrsId, mId);
      }
    }
    // Whatever the path left running ends with the transaction.
    EXPECT_EQ(sipTermTrs(mE, mId, uTrue), sipRtn_OK);
  }

  // Owned by the fixture: created in SetUp and deleted in TearDown.
  SipHarnessStack* mStack = nullptr;
  SipEntity* mE = nullptr;
  SipTrsId mId = 0;
  std::string mFirst;  // the client's request as sent
};

// Short names for the states, so that each table row fits on one line.
const SipTrsState kIdle = sipTrsStateIdle, kCalling = sipTrsStateCalling, kTrying = sipTrsStateTrying,
                  kProceeding = sipTrsStateProceeding, kCompleted = sipTrsStateCompleted,
                  kConfirmed = sipTrsStateConfirmed, kTerminated = sipTrsStateTerminated;
// The events are kept as int to fit Step::mEvent, whose default is kNoEvent.
const int kTimeOut = sipTrsEventTimeOut, kNoAck = sipTrsEventNoACK, kServerTimeOut = sipTrsEventServerTimeOut;

// Steps of the usual ways into a state.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  // a is taken by value, so the shared prefixes such as calling or proceeding are copied and never
  // changed by the rows that extend them.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(TrsMachine, InviteClient) {
  (void)kIdle;
  const std::vector<Step> calling = {{kSend, "INVITE", kCalling, 0, 1}};
  const std::vector<Step> proceeding = calling + std::vector<Step>{{kRecv, "180 Ringing", kProceeding, 1, 0}};
  const std::vector<Step> completed = calling + std::vector<Step>{{kRecv, "486 Busy Here", kCompleted, 1, 0}};
  // A 2xx ends the INVITE client at once on both transports. The Terminated rows below then check
  // that later answers still reach the user, except a repeated 200.
  const std::vector<Step> terminated = calling + std::vector<Step>{{kRecv, "200 OK", kTerminated, 1, 0}};
  // The UDP retransmission counts follow from the intervals doubling from 500 ms. Waiting 600 ms
  // crosses the send at 500; a further 1000 ms crosses the one at 1500. Within 31800 ms there are
  // six sends, at 500, 1500, 3500, 7500, 15500 and 31500, and B fires between 31800 and 32200.
  const Path paths[] = {
      {"Calling, ACK sent", kBoth, calling + std::vector<Step>{{kSend, "ACK", kCompleted, 0, 1}}},
      {"Calling, INVITE sent again", kBoth, calling + std::vector<Step>{{kSend, "INVITE", kCalling, 0, 0}}},
      {"Calling, 180", kBoth, proceeding},
      {"Calling, 200", kBoth, terminated},
      {"Calling, 486", kBoth, completed},
      {"Calling, 700", kBoth, calling + std::vector<Step>{{kRecv, "700 Odd", kCalling, 1, 0}}},
      {"Calling, A", kUdp, calling + std::vector<Step>{{kWait, "600", kCalling, 0, 1}, {kWait, "1000", kCalling, 0, 1}}},
      {"Calling, no A", kTcp, calling + std::vector<Step>{{kWait, "4000", kCalling, 0, 0}}},
      {"Calling, B", kUdp, calling + std::vector<Step>{{kWait, "31800", kCalling, 0, 6}, {kWait, "400", kTerminated, 0, 0, kTimeOut}}},
      {"Calling, B", kTcp, calling + std::vector<Step>{{kWait, "31800", kCalling, 0, 0}, {kWait, "400", kTerminated, 0, 0, kTimeOut}}},
      {"Proceeding, ACK sent", kBoth, proceeding + std::vector<Step>{{kSend, "ACK", kCompleted, 0, 1}}},
      {"Proceeding, INVITE sent again", kBoth, proceeding + std::vector<Step>{{kSend, "INVITE", kProceeding, 0, 0}}},
      {"Proceeding, 183", kBoth, proceeding + std::vector<Step>{{kRecv, "183 Progress", kProceeding, 1, 0}}},
      {"Proceeding, 200", kBoth, proceeding + std::vector<Step>{{kRecv, "200 OK", kTerminated, 1, 0}}},
      {"Proceeding, 486", kBoth, proceeding + std::vector<Step>{{kRecv, "486 Busy Here", kCompleted, 1, 0}}},
      {"Proceeding, 700", kBoth, proceeding + std::vector<Step>{{kRecv, "700 Odd", kProceeding, 1, 0}}},
      {"Proceeding, A and B stopped", kBoth, proceeding + std::vector<Step>{{kWait, "40000", kProceeding, 0, 0}}},
      {"Completed, ACK sent", kBoth, completed + std::vector<Step>{{kSend, "ACK", kCompleted, 0, 1}}},
      {"Completed, INVITE sent again", kBoth, completed + std::vector<Step>{{kSend, "INVITE", kCompleted, 0, 0}}},
      {"Completed, 486 again before the ACK", kBoth,
       completed + std::vector<Step>{{kRecv, "486 Busy Here", kCompleted, 0, 0}}},
      {"Completed, 486 again resends the ACK", kBoth,
       completed + std::vector<Step>{{kSend, "ACK", kCompleted, 0, 1}, {kRecv, "486 Busy Here", kCompleted, 0, 1}}},
      {"Completed, 180 and 200", kBoth,
       completed + std::vector<Step>{{kRecv, "180 Ringing", kCompleted, 1, 0}, {kRecv, "200 OK", kCompleted, 1, 0}}},
      {"Completed, D", kUdp,
       completed + std::vector<Step>{{kWait, "31800", kCompleted, 0, 0}, {kWait, "400", kTerminated, 0, 0}}},
      {"Completed, B still runs", kTcp,
       completed + std::vector<Step>{{kWait, "31800", kCompleted, 0, 0}, {kWait, "400", kTerminated, 0, 0, kTimeOut}}},
      {"Terminated, 200 again", kBoth, terminated + std::vector<Step>{{kRecv, "200 OK", kTerminated, 0, 0}}},
      {"Terminated, 180 and 486", kBoth,
       terminated + std::vector<Step>{{kRecv, "180 Ringing", kTerminated, 1, 0},
                                      {kRecv, "486 Busy Here", kTerminated, 1, 0}}},
      {"Terminated, INVITE sent again", kBoth, terminated + std::vector<Step>{{kSend, "INVITE", kTerminated, 0, 0}}},
      {"Terminated, B without effect", kBoth, terminated + std::vector<Step>{{kWait, "40000", kTerminated, 0, 0}}},
  };
  // Every path starts from a fresh transaction id, but on the one stack shared by the whole test.
  for (const Path& p : paths) mRun(true, p);
}

TEST_P(TrsMachine, InviteServer) {
  // A server path begins with a received request. That request is handed to the user and creates
  // the transaction.
  const std::vector<Step> proceeding = {{kRecv, "INVITE", kProceeding, 1, 0}};
  const std::vector<Step> completed = proceeding + std::vector<Step>{{kSend, "486", kCompleted, 0, 1}};
  const std::vector<Step> confirmed = completed + std::vector<Step>{{kRecv, "ACK", kConfirmed, 1, 0}};
  // A 2xx sent by the user ends the INVITE server at once. A later ACK still reaches the user,
  // while a repeated INVITE does not.
  const std::vector<Step> terminated = proceeding + std::vector<Step>{{kSend, "200", kTerminated, 0, 1}};
  // Over UDP, H's 31800 ms see ten resends of the final response. G's interval doubles from 500 up
  // to 4000 and then stays there: 500, 1500, 3500, 7500, 11500, 15500, 19500, 23500, 27500, 31500.
  // The server time-out falls between 299800 and 300200 ms.
  const Path paths[] = {
      {"Proceeding, INVITE again before a response", kBoth,
       proceeding + std::vector<Step>{{kRecv, "INVITE", kProceeding, 0, 0}}},
      {"Proceeding, INVITE again after a 180", kBoth,
       proceeding + std::vector<Step>{{kSend, "180", kProceeding, 0, 1}, {kRecv, "INVITE", kProceeding, 0, 1}}},
      {"Proceeding, early ACK", kBoth, proceeding + std::vector<Step>{{kRecv, "ACK", kProceeding, 0, 0}}},
      {"Proceeding, 200 sent", kBoth, terminated},
      {"Proceeding, 486 sent", kBoth, completed},
      {"Proceeding, server time-out", kBoth,
       proceeding + std::vector<Step>{{kWait, "299800", kProceeding, 0, 0},
                                      {kWait, "400", kTerminated, 0, 0, kServerTimeOut}}},
      {"Completed, ACK", kBoth, confirmed},
      {"Completed, INVITE again", kBoth, completed + std::vector<Step>{{kRecv, "INVITE", kCompleted, 0, 1}}},
      {"Completed, response sent", kBoth, completed + std::vector<Step>{{kSend, "500", kCompleted, 0, 0}}},
      {"Completed, G", kUdp, completed + std::vector<Step>{{kWait, "600", kCompleted, 0, 1}, {kWait, "1000", kCompleted, 0, 1}}},
      {"Completed, no G", kTcp, completed + std::vector<Step>{{kWait, "4000", kCompleted, 0, 0}}},
      {"Completed, H", kUdp,
       completed + std::vector<Step>{{kWait, "31800", kCompleted, 0, 10}, {kWait, "400", kTerminated, 0, 0, kNoAck}}},
      {"Completed, H", kTcp,
       completed + std::vector<Step>{{kWait, "31800", kCompleted, 0, 0}, {kWait, "400", kTerminated, 0, 0, kNoAck}}},
      {"Confirmed, ACK again", kBoth, confirmed + std::vector<Step>{{kRecv, "ACK", kConfirmed, 0, 0}}},
      {"Confirmed, INVITE again", kBoth, confirmed + std::vector<Step>{{kRecv, "INVITE", kConfirmed, 0, 0}}},
      {"Confirmed, response sent", kBoth, confirmed + std::vector<Step>{{kSend, "500", kConfirmed, 0, 0}}},
      {"Confirmed, I", kUdp,
       confirmed + std::vector<Step>{{kWait, "4800", kConfirmed, 0, 0}, {kWait, "400", kTerminated, 0, 0}}},
      {"Confirmed, no I, H without effect", kTcp, confirmed + std::vector<Step>{{kWait, "40000", kConfirmed, 0, 0}}},
      {"Terminated, ACK", kBoth, terminated + std::vector<Step>{{kRecv, "ACK", kTerminated, 1, 0}}},
      {"Terminated, INVITE again", kBoth, terminated + std::vector<Step>{{kRecv, "INVITE", kTerminated, 0, 0}}},
      {"Terminated, response sent", kBoth, terminated + std::vector<Step>{{kSend, "486", kTerminated, 0, 0}}},
  };
  for (const Path& p : paths) mRun(false, p);
}

// A non-INVITE client leaves Idle straight into Trying. A repeated send while it is Trying or
// Proceeding goes out again.
TEST_P(TrsMachine, NonInviteClient) {
  const std::vector<Step> trying = {{kSend, "MESSAGE", kTrying, 0, 1}};
  const std::vector<Step> proceeding = trying + std::vector<Step>{{kRecv, "100 Trying", kProceeding, 1, 0}};
  const std::vector<Step> completed = trying + std::vector<Step>{{kRecv, "200 OK", kCompleted, 1, 0}};
  // Waiting 5200 ms crosses K only on UDP. Over TCP, K is not run, so the transaction stays
  // Completed, and the two Terminated rows are marked kUdp.
  const std::vector<Step> terminated = completed + std::vector<Step>{{kWait, "5200", kTerminated, 0, 0}};
  // In Proceeding the UDP resends go every 4000 ms. After the first at 500, a further 4000 ms
  // passes the one at 4500. The next 27200 ms, up to 31800 in all, add six: 8500, 12500, 16500,
  // 20500, 24500 and 28500. F then fires before 32200.
  const Path paths[] = {
      {"Trying, sent again", kBoth, trying + std::vector<Step>{{kSend, "MESSAGE", kTrying, 0, 1}}},
      {"Trying, 100", kBoth, proceeding},
      {"Trying, 200", kBoth, completed},
      {"Trying, 404", kBoth, trying + std::vector<Step>{{kRecv, "404 Not Found", kCompleted, 1, 0}}},
      {"Trying, 700", kBoth, trying + std::vector<Step>{{kRecv, "700 Odd", kTrying, 1, 0}}},
      {"Trying, E", kUdp, trying + std::vector<Step>{{kWait, "600", kTrying, 0, 1}, {kWait, "1000", kTrying, 0, 1}}},
      {"Trying, no E", kTcp, trying + std::vector<Step>{{kWait, "4000", kTrying, 0, 0}}},
      {"Trying, F", kUdp, trying + std::vector<Step>{{kWait, "31800", kTrying, 0, 10}, {kWait, "400", kTerminated, 0, 0, kTimeOut}}},
      {"Trying, F", kTcp, trying + std::vector<Step>{{kWait, "31800", kTrying, 0, 0}, {kWait, "400", kTerminated, 0, 0, kTimeOut}}},
      {"Proceeding, sent again", kBoth, proceeding + std::vector<Step>{{kSend, "MESSAGE", kProceeding, 0, 1}}},
      {"Proceeding, 180", kBoth, proceeding + std::vector<Step>{{kRecv, "180 Ringing", kProceeding, 1, 0}}},
      {"Proceeding, 200", kBoth, proceeding + std::vector<Step>{{kRecv, "200 OK", kCompleted, 1, 0}}},
      {"Proceeding, 700", kBoth, proceeding + std::vector<Step>{{kRecv, "700 Odd", kProceeding, 1, 0}}},
      {"Proceeding, E every T2 and F", kUdp,
       proceeding + std::vector<Step>{{kWait, "600", kProceeding, 0, 1},
                                      {kWait, "4000", kProceeding, 0, 1},
                                      {kWait, "27200", kProceeding, 0, 6},
                                      {kWait, "400", kTerminated, 0, 0, kTimeOut}}},
      {"Proceeding, F", kTcp,
       proceeding + std::vector<Step>{{kWait, "31800", kProceeding, 0, 0},
                                      {kWait, "400", kTerminated, 0, 0, kTimeOut}}},
      {"Completed, sent again", kBoth, completed + std::vector<Step>{{kSend, "MESSAGE", kCompleted, 0, 0}}},
      {"Completed, 200 again", kBoth, completed + std::vector<Step>{{kRecv, "200 OK", kCompleted, 0, 0}}},
      {"Completed, 180 and 700", kBoth,
       completed + std::vector<Step>{{kRecv, "180 Ringing", kCompleted, 1, 0}, {kRecv, "700 Odd", kCompleted, 1, 0}}},
      {"Completed, K", kUdp, completed + std::vector<Step>{{kWait, "4800", kCompleted, 0, 0}, {kWait, "400", kTerminated, 0, 0}}},
      {"Completed, no K, F without effect", kTcp, completed + std::vector<Step>{{kWait, "40000", kCompleted, 0, 0}}},
      {"Terminated, 200 again", kUdp, terminated + std::vector<Step>{{kRecv, "200 OK", kTerminated, 0, 0}}},
      {"Terminated, sent again", kUdp, terminated + std::vector<Step>{{kSend, "MESSAGE", kTerminated, 0, 0}}},
  };
  for (const Path& p : paths) mRun(true, p);
}

// A received MESSAGE opens the server in Trying. A repeat before any response is absorbed, and
// after a response it resends that response.
TEST_P(TrsMachine, NonInviteServer) {
  const std::vector<Step> trying = {{kRecv, "MESSAGE", kTrying, 1, 0}};
  const std::vector<Step> proceeding = trying + std::vector<Step>{{kSend, "100", kProceeding, 0, 1}};
  const std::vector<Step> completed = trying + std::vector<Step>{{kSend, "200", kCompleted, 0, 1}};
  // Waiting 32200 ms crosses J only on UDP, just as K does for the client. Over TCP, "no J" keeps
  // the transaction Completed, hence the kUdp Terminated rows.
  const std::vector<Step> terminated = completed + std::vector<Step>{{kWait, "32200", kTerminated, 0, 0}};
  const Path paths[] = {
      {"Trying, request again", kBoth, trying + std::vector<Step>{{kRecv, "MESSAGE", kTrying, 0, 0}}},
      {"Trying, 100 sent", kBoth, proceeding},
      {"Trying, 200 sent", kBoth, completed},
      {"Trying, server time-out", kBoth,
       trying + std::vector<Step>{{kWait, "31800", kTrying, 0, 0}, {kWait, "400", kTerminated, 0, 0, kServerTimeOut}}},
      {"Proceeding, request again", kBoth, proceeding + std::vector<Step>{{kRecv, "MESSAGE", kProceeding, 0, 1}}},
      {"Proceeding, 180 sent", kBoth, proceeding + std::vector<Step>{{kSend, "180", kProceeding, 0, 1}}},
      {"Proceeding, 404 sent", kBoth, proceeding + std::vector<Step>{{kSend, "404", kCompleted, 0, 1}}},
      {"Proceeding, server time-out", kBoth,
       proceeding + std::vector<Step>{{kWait, "31800", kProceeding, 0, 0},
                                      {kWait, "400", kTerminated, 0, 0, kServerTimeOut}}},
      {"Completed, request again", kBoth, completed + std::vector<Step>{{kRecv, "MESSAGE", kCompleted, 0, 1}}},
      {"Completed, response sent", kBoth, completed + std::vector<Step>{{kSend, "500", kCompleted, 0, 0}}},
      {"Completed, J", kUdp, completed + std::vector<Step>{{kWait, "31800", kCompleted, 0, 0}, {kWait, "400", kTerminated, 0, 0}}},
      {"Completed, no J", kTcp, completed + std::vector<Step>{{kWait, "40000", kCompleted, 0, 0}}},
      {"Terminated, request again", kUdp, terminated + std::vector<Step>{{kRecv, "MESSAGE", kTerminated, 0, 0}}},
      {"Terminated, response sent", kUdp, terminated + std::vector<Step>{{kSend, "500", kTerminated, 0, 0}}},
  };
  for (const Path& p : paths) mRun(false, p);
}

// Each TEST_P above is instantiated twice, with sipProtocol_udp and with sipProtocol_tcp as
// GetParam().
INSTANTIATE_TEST_SUITE_P(Transports, TrsMachine, ::testing::Values(sipProtocol_udp, sipProtocol_tcp),
                         [](const ::testing::TestParamInfo<SipProtocol>& i) {
                           // The suffix names each run, for example
                           // Transports/TrsMachine.InviteClient/Tcp.
                           return std::string(i.param == sipProtocol_udp ? "Udp" : "Tcp");
                         });

}  // namespace
