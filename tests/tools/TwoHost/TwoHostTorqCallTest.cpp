// Calls and a reg-event subscription through the switch-over of a two-host
// site. UEs register through A; an IP-PBX registers too, and the
// subscription A then opens at the S-CSCF is left unanswered (pending).
// Twenty UEs call the S-CSCF (which plays the far end) and are answered;
// one more call is left ringing. A's process is killed with SIGKILL and
// the cluster goes to B, which must find the twenty confirmed calls in its
// shared memory and keep them, release the ringing one (an unstable call
// is not carried over) and subscribe again for the IP-PBX. Then each UE
// hangs up: the BYE goes through B to the far end and its 200 comes back.
// Then A's process is started again (standby), twenty calls are set up
// through B and held while the cluster goes back to A, and A must carry
// them the same way and keep the subscription B made. The stores of both
// hosts are read from outside the process (the viewer) before and after
// each switch. sipp plays scripts/sipp/restart-pbx-register.xml (the UEs'
// and the IP-PBX's registrations), restart-ue-call.xml (the callers) and
// switchover-scscf.xml (the S-CSCF of the call rounds).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TorqSiteCallSipp.h"
#include "TwoHostStoreView.h"
#include "TwoHostTorqFixture.h"

namespace {

using namespace twohosttorq;
using twohost::StoreView;
using twohost::text;
using twohost::viewStore;
using torqsipp::callIdsOf;

constexpr int kCalls = 20;          // confirmed calls held through a switch
constexpr int kCallers = kCalls + 1;  // ue1..ue20 are answered, ue21 rings
const char kPbx[] = "pbx1";

// More calls than the default site's 24 per cluster: set-up and release
// of a whole round overlap.
std::string moreCalls(const std::string& topo) {
  std::string t = topo;
  const std::string from = "param CSCF_CALL_CPS 1\n";
  const size_t at = t.find(from);
  if (at != std::string::npos) t.replace(at, from.size(), "param CSCF_CALL_CPS 4\n");
  return t;
}

// The callers' injection file of restart-ue-call.xml, all on the UE
// address: "ue<n>;127.0.0.20;callee;" for the answered calls and
// "ue21;127.0.0.20;ringing;" for the one left ringing (the far end of
// switchover-scscf.xml only rings for it).
std::string callers(const std::string& dir, const std::string& name, bool ringing) {
  const std::string path = dir + "/" + name + ".csv";
  std::ofstream f(path);
  f << "SEQUENTIAL\n";
  for (int i = 1; i <= kCalls; ++i) f << "ue" << i << ";127.0.0.20;callee;\n";
  if (ringing) f << "ue" << kCallers << ";127.0.0.20;ringing;\n";
  return path;
}

// The callers' sipp arguments: plain UEs sharing the UE address (the
// injection file's field 1), to the node's plain port.
std::string callerArgs(const std::string& csv, const std::string& phase, int calls) {
  return "-inf " + csv + " -cid_str " + phase + "-%u@%s -m " + std::to_string(calls) + " -l " +
         std::to_string(calls) + " " + kUe;
}

// The time bound of the calls' sipps and of the far end's: each holds
// its calls through a switch.
constexpr int kCallSeconds = 300;

// Tells the callers' sipp to hang up call n (its Call-ID is "<phase>-<n>@
// 127.0.0.20").
bool hangUp(const std::string& phase, int n) {
  return torqsipp::hangUp(phase + "-" + std::to_string(n) + "@127.0.0.20", "127.0.0.20");
}

// The Call-IDs of a round's callers that were answered ("<phase>-<n>@
// 127.0.0.20", n to kCalls).
std::set<std::string> answeredCalls(const std::string& phase) {
  std::set<std::string> ids;
  for (int n = 1; n <= kCalls; ++n) ids.insert(phase + "-" + std::to_string(n) + "@127.0.0.20");
  return ids;
}

// The Call-IDs of the calls a far end answered (its trace): each once,
// however often the INVITE came.
std::set<std::string> callsAnswered(const std::string& atFarEnd) {
  return callIdsOf(atFarEnd, "sent", {"SIP/2.0 200", "CSeq: 1 INVITE"});
}

// The count of "<prefix><n>" in a log, -1 when the line is missing.
long logCount(const std::string& log, const std::string& prefix) {
  const size_t at = slurp(log).rfind(prefix);
  return at == std::string::npos ? -1 : atol(slurp(log).c_str() + at + prefix.size());
}

class TwoHostTorqCall : public TwoHostTorq {
 protected:
  // Polls a host's store until pred holds (30 s); the last view.
  template <class Pred>
  StoreView mViewUntil(const std::string& host, Pred pred) {
    StoreView v;
    const auto since = Clock::now();
    do {
      v = viewStore(mPlsmOf[host], host == "torq-a" ? mRunA : mRunB);
      if (pred(v)) break;
      napMs(200);
    } while (msSince(since) < 30000);
    return v;
  }
  // Waits (30 s) until the callers' sipp has received the 200s to the BYEs
  // of n calls.
  bool mByesAnswered(const std::string& base, size_t n) {
    for (int i = 0; i < 300; ++i) {
      if (callIdsOf(slurp(mDir + "/" + base + ".msg"), "received", {"SIP/2.0 200", "CSeq: 2 BYE"}).size() >= n)
        return true;
      napMs(100);
    }
    return false;
  }
  // Every caller of round c<r> hangs up (Call-IDs "c<r>-<n>", its sipp
  // "calls-<r>"): the first
  // alone, whose answered BYE gives the time from `since` returned, then the
  // others; both sipps must pass.
  long mHangUpAll(const std::string& phase, int callers, Clock::time_point since, torqsipp::Sipp* calls,
                  torqsipp::Sipp* scscf, const std::string& log) {
    EXPECT_TRUE(hangUp(phase, 1));
    EXPECT_TRUE(mByesAnswered("calls-" + phase.substr(1), 1)) << tail(log, 8000);
    const long ms = msSince(since);
    for (int n = 2; n <= callers; ++n) EXPECT_TRUE(hangUp(phase, n));
    EXPECT_EQ(calls->wait(), 0) << calls->out() << tail(log, 8000);
    EXPECT_EQ(scscf->wait(), 0) << scscf->out();
    return ms;
  }
};

TEST_F(TwoHostTorqCall, ConfirmedCallsSurviveTheSwitchOverAndTheSwitchBack) {
  mUeCount = kCallers;
  ASSERT_NO_FATAL_FAILURE(mBoot(2 * kUes, moreCalls));
  if (IsSkipped()) return;

  // The UEs register through A.
  ASSERT_GE(mUes("reg", "restart-pbx-register.xml", Clock::now()), 0)
      << tail(mRunA + "/torq.log", 3000) << tail(mRun + "/sld.err", 3000);
  ASSERT_FALSE(HasFailure()) << "the registrations failed\n" << failLines(mRunA + "/torq.log");
  mEndRegistrar();

  // The S-CSCF of the first round: the IP-PBX's registration, its two
  // subscriptions and the calls.
  std::unique_ptr<torqsipp::Sipp> scscf(
      new torqsipp::Sipp(mDir, "scscf-calls-1", torqsipp::file("switchover-scscf.xml"),
                         kScscf + " -m " + std::to_string(1 + 2 + kCallers), kCallSeconds));
  {
    const std::string pbxUsers = mDir + "/pbx.csv";
    std::ofstream(pbxUsers) << "SEQUENTIAL\n" << kPbx << ";\n";
    torqsipp::Sipp pbx(mDir, "pbx", torqsipp::file("restart-pbx-register.xml"),
                       "-inf " + pbxUsers + " -cid_str pbx-%u@%s -m 1 " + kUe, kSippSeconds);
    ASSERT_EQ(pbx.wait(), 0) << pbx.out() << pbx.messages();
  }
  StoreView onA = mViewUntil("torq-a", [](const StoreView& v) { return v.mSubs == 1; });
  ASSERT_EQ(onA.mSubs, 1) << "no subscription for the IP-PBX\n" << text(onA) << tail(mRunA + "/torq.log", 4000);
  EXPECT_EQ(onA.mStableSubs, 0) << "the S-CSCF has not answered it";

  // Twenty calls answered and one ringing, through A.
  std::unique_ptr<torqsipp::Sipp> calls(new torqsipp::Sipp(mDir, "calls-1", torqsipp::file("restart-ue-call.xml"),
                                                           callerArgs(callers(mDir, "calls-1", true), "c1", kCallers),
                                                           kCallSeconds));
  onA = mViewUntil("torq-a", [](const StoreView& v) { return v.mStableCalls == kCalls && v.mCalls == kCallers; });
  ASSERT_EQ(onA.mStableCalls, kCalls) << text(onA) << "\n" << tail(mRunA + "/torq.log", 6000);
  ASSERT_EQ(onA.mCalls, kCallers) << text(onA);
  EXPECT_EQ(onA.mRegistered, kCallers + 1) << text(onA);

  // The pair settles; B's copy holds what A's does.
  ASSERT_TRUE(replicated(mRunA, mRunB)) << ask(mRunA, "gssb", "count") << " / " << ask(mRunB, "gssb", "count");
  EXPECT_EQ(field(ask(mRunB, "gssb", "count"), "drop"), 0);
  const StoreView copyOnB = viewStore(mPlsmOf["torq-b"], mRunB);
  EXPECT_EQ(copyOnB.mCalls, onA.mCalls) << text(copyOnB);
  EXPECT_EQ(copyOnB.mStableCallIds, onA.mStableCallIds) << text(copyOnB);
  EXPECT_EQ(copyOnB.mRegistered, onA.mRegistered) << text(copyOnB);
  EXPECT_EQ(copyOnB.mBindIds, onA.mBindIds) << text(copyOnB);
  EXPECT_EQ(copyOnB.mSubs, 1) << text(copyOnB);

  // A's process dies; the cluster goes to B.
  const auto killed = mKillAAndSwitchToB();
  ASSERT_FALSE(HasFailure());
  const std::string logB = mRunB + "/torq.log";
  ASSERT_TRUE(logSays(logB, "@@@ VDN BINDINGs(", 60000)) << tail(logB, 8000);
  const long takeOverMs = msSince(killed);
  EXPECT_EQ(logCount(logB, "@@@ STALBE BINDINGs:"), kCallers + 1) << tail(logB, 8000);
  EXPECT_EQ(logCount(logB, "(STABLE CALLs:"), kCalls) << "confirmed calls found on B\n" << tail(logB, 8000);
  EXPECT_EQ(logCount(logB, "UNSTABLE CALLs:"), 1) << "the ringing call\n" << tail(logB, 8000);
  EXPECT_EQ(logCount(logB, "@@@ CALLs("), kCalls) << "confirmed calls kept by B\n" << tail(logB, 8000);
  const StoreView afterOnB = mViewUntil("torq-b", [](const StoreView& v) { return v.mCalls == kCalls; });
  EXPECT_EQ(afterOnB.mCalls, kCalls) << text(afterOnB);
  EXPECT_EQ(afterOnB.mStableCallIds, onA.mStableCallIds) << "the confirmed calls are not A's\n" << text(afterOnB);
  EXPECT_EQ(afterOnB.mRegistered, kCallers + 1) << text(afterOnB);
  EXPECT_EQ(afterOnB.mBindIds, onA.mBindIds) << "the bindings are not A's\n" << text(afterOnB);

  // Every UE hangs up through B; the far end answers each BYE.
  const long firstAnswerMs = mHangUpAll("c1", kCallers, killed, calls.get(), scscf.get(), logB);
  const std::string atScscf = scscf->messages(), atCallers = calls->messages();
  calls.reset();
  scscf.reset();
  // By Call-ID, as a retransmission counts once: the BYE of every
  // answered call reached the far end, and its 200 the caller.
  const std::set<std::string> answered = callsAnswered(atScscf);
  EXPECT_EQ(answered.size(), static_cast<size_t>(kCalls)) << "calls answered at the far end";
  EXPECT_EQ(callIdsOf(atScscf, "received", {"BYE sip:callee@"}), answered) << "BYEs at the far end";
  EXPECT_EQ(callIdsOf(atCallers, "received", {"SIP/2.0 200", "CSeq: 2 BYE"}), answeredCalls("c1"));
  // The subscription is made again: a second SUBSCRIBE dialog, not the
  // first one's retransmissions.
  EXPECT_EQ(callIdsOf(atScscf, "received", {"SUBSCRIBE sip:"}).size(), 2u) << atScscf.substr(0, 6000);
  expectNoUnexpected(mDir + "/calls-1.err");
  expectNoUnexpected(mDir + "/scscf-calls-1.err");
  const StoreView endedOnB = mViewUntil("torq-b", [](const StoreView& v) { return v.mCalls == 0; });
  EXPECT_EQ(endedOnB.mCalls, 0) << text(endedOnB);
  EXPECT_EQ(endedOnB.mStableSubs, 1) << text(endedOnB);

  EXPECT_EQ(logCount(logB, "(STABLE SUBSs:"), 0) << "the subscription was pending at the kill\n" << tail(logB, 8000);

  // A's process again, standby. Twenty calls through B, held while the
  // cluster goes back to A; A must carry them as B did.
  const std::string againLog = mRunA + "/torq-again.log";
  std::unique_ptr<HostTorq> again;
  ASSERT_NO_FATAL_FAILURE(mRestartA(againLog, &again));
  // The far end of the second round takes INVITEs only: a SUBSCRIBE now
  // would mean A lost the subscription B made.
  scscf.reset(new torqsipp::Sipp(mDir, "scscf-calls-2", torqsipp::file("switchover-scscf.xml"),
                                 kScscf + " -m " + std::to_string(kCalls), kCallSeconds));
  calls.reset(new torqsipp::Sipp(mDir, "calls-2", torqsipp::file("restart-ue-call.xml"),
                                 callerArgs(callers(mDir, "calls-2", false), "c2", kCalls), kCallSeconds));
  const StoreView heldOnB =
      mViewUntil("torq-b", [](const StoreView& v) { return v.mStableCalls == kCalls && v.mCalls == kCalls; });
  ASSERT_EQ(heldOnB.mStableCalls, kCalls) << text(heldOnB) << "\n" << tail(logB, 6000);
  ASSERT_TRUE(replicated(mRunB, mRunA)) << ask(mRunB, "gssb", "count") << " / " << ask(mRunA, "gssb", "count");
  const StoreView copyOnA = viewStore(mPlsmOf["torq-a"], mRunA);
  EXPECT_EQ(copyOnA.mStableCallIds, heldOnB.mStableCallIds) << text(copyOnA);
  EXPECT_EQ(copyOnA.mRegistered, kCallers + 1) << text(copyOnA);
  EXPECT_EQ(copyOnA.mStableSubs, 1) << "A's copy of B's subscription\n" << text(copyOnA);
  const auto back = mSwitchBackToA();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(logSays(againLog, "@@@ VDN BINDINGs(", 60000)) << tail(againLog, 8000);
  const long backMs = msSince(back);
  EXPECT_EQ(logCount(againLog, "@@@ STALBE BINDINGs:"), kCallers + 1) << tail(againLog, 8000);
  EXPECT_EQ(logCount(againLog, "@@@ CALLs("), kCalls) << "confirmed calls kept by A\n" << tail(againLog, 8000);
  // A keeps the subscription B made (and the S-CSCF of this round would
  // fail on a new SUBSCRIBE).
  const long subsKeptOnA = logCount(againLog, "@@@ SUBSs(");
  EXPECT_EQ(subsKeptOnA, 1) << "A did not keep B's subscription; A's copy before the switch: " << text(copyOnA)
                            << "\n" << tail(againLog, 8000);
  const StoreView backOnA = viewStore(mPlsmOf["torq-a"], mRunA);
  EXPECT_EQ(backOnA.mStableCallIds, heldOnB.mStableCallIds) << "the confirmed calls are not B's\n" << text(backOnA);
  EXPECT_EQ(backOnA.mBindIds, heldOnB.mBindIds) << "the bindings are not B's\n" << text(backOnA);
  const long backAnswerMs = mHangUpAll("c2", kCalls, back, calls.get(), scscf.get(), againLog);
  const std::set<std::string> answeredBack = callsAnswered(scscf->messages());
  EXPECT_EQ(answeredBack.size(), static_cast<size_t>(kCalls)) << "calls answered at the far end";
  EXPECT_EQ(callIdsOf(scscf->messages(), "received", {"BYE sip:callee@"}), answeredBack) << "BYEs through A";
  EXPECT_EQ(callIdsOf(calls->messages(), "received", {"SIP/2.0 200", "CSeq: 2 BYE"}), answeredCalls("c2"));
  calls.reset();
  scscf.reset();
  expectNoUnexpected(mDir + "/calls-2.err");
  expectNoUnexpected(mDir + "/scscf-calls-2.err");
  const StoreView endedOnA = mViewUntil("torq-a", [](const StoreView& v) { return v.mCalls == 0; });
  EXPECT_EQ(endedOnA.mCalls, 0) << text(endedOnA);
  EXPECT_EQ(endedOnA.mRegistered, kCallers + 1) << text(endedOnA);
  EXPECT_EQ(endedOnA.mStableSubs, 1) << text(endedOnA);

  printf("two hosts, calls: before the kill on A %d (stable %d), on B's copy %d; on B after its take-over %d "
         "(stable %d), after the BYEs %d; subscriptions on B %d (stable %d)\n",
         onA.mCalls, onA.mStableCalls, copyOnB.mCalls, afterOnB.mCalls, afterOnB.mStableCalls, endedOnB.mCalls,
         endedOnB.mSubs, endedOnB.mStableSubs);
  printf("two hosts, calls: kill -9 of A's torq to B's take-over %ld ms, to the first answered BYE %ld ms\n",
         takeOverMs, firstAnswerMs);
  printf("two hosts, calls: switch-back with %d calls held on B (A's copy %d); on A after its take-over %d, "
         "after the BYEs %d; switch to A's take-over %ld ms, to the first answered BYE %ld ms; subscriptions kept "
         "by A %ld, on A after the BYEs %d (stable %d)\n",
         heldOnB.mCalls, copyOnA.mCalls, backOnA.mCalls, endedOnA.mCalls, backMs, backAnswerMs, subsKeptOnA,
         endedOnA.mSubs, endedOnA.mStableSubs);
  for (const std::string& log : {logB, againLog})
    EXPECT_EQ(torqsipp::picWithoutHandler(slurp(log)), "") << log;
  const int st = again->stop();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << slurp(againLog);
  mStopSite();
}

}  // namespace
