// The P-CSCF process on both hosts of a two-host site (scripts/site --hosts
// 2 --torq): host A's `torq` active, host B's standby, sipp outside both
// (UEs on 127.0.0.20, the S-CSCF on 127.0.0.30) reaching the cluster address
// through sld. UEs register through A (challenge, then 200); A's process is
// killed with SIGKILL and hamgr switches the cluster to B. Every binding
// must be in B's shared memory when it takes over, and every UE's
// re-REGISTER must be a refresh of that binding: the registrar sees one
// REGISTER per UE and answers it 200 without a challenge, and B writes no
// new binding row (a registration it did not know would insert one). Then
// A's process is started again (standby), the cluster goes back to A and
// the same holds there. Every UE registers with a security agreement, from
// an address of its own (TwoHostSecAgree.h), and refreshes through the
// node's protected port: the agreement is part of the binding B finds, and
// the IPsec manager's pairs stay where the registrations made them, on A's
// manager (a refresh asks for none). Calls are TwoHostTorqCallTest.cpp's.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "TwoHostTorqFixture.h"

namespace {

using namespace twohosttorq;

// The UE addresses of an IPsec manager's "pairs" answer ("ok N
// IDX:SPIPC:SPIPS:ADDRESS ..."); the count N in *n (-1 when unreadable).
std::multiset<std::string> pairAddresses(const std::string& answer, long* n) {
  std::istringstream in(answer);
  std::string ok, pair;
  *n = -1;
  std::multiset<std::string> at;
  if (!(in >> ok >> *n) || ok != "ok") return at;
  while (in >> pair) at.insert(pair.substr(pair.rfind(':') + 1));
  return at;
}

// The node's Security-Server each UE of a registration phase got (sipp's
// traces of the phase's first UE and of the others), by UE.
std::map<std::string, std::string> serversOf(const std::string& dir, const std::string& phase) {
  std::map<std::string, std::string> servers = securityServers(slurp(dir + "/ue-" + phase + "-1.msg"));
  for (const auto& s : securityServers(slurp(dir + "/ue-" + phase + ".msg"))) servers.insert(s);
  return servers;
}

TEST_F(TwoHostTorq, BindingsSurviveTheSwitchOverAndTheSwitchBack) {
  ASSERT_NO_FATAL_FAILURE(mBoot(2 * kUes));
  if (IsSkipped()) return;
  const std::string& runA = mRunA;
  const std::string& runB = mRunB;
  const std::string& run = mRun;

  // The UEs register through A, each with a security agreement.
  mSecAgree = true;
  const auto regStart = Clock::now();
  ASSERT_GE(mUes("reg", "restart-ue-register.xml", regStart), 0)
      << tail(runA + "/torq.log", 3000) << tail(run + "/sld.err", 3000);
  ASSERT_FALSE(HasFailure()) << "the registrations failed\n" << failLines(runA + "/torq.log");
  const long regMs = msSince(regStart);

  // Each UE got a pair of its own from A's IPsec manager, named in the
  // node's Security-Server; B's manager was asked nothing.
  const std::map<std::string, std::string> servers = serversOf(mDir, "reg");
  ASSERT_EQ(servers.size(), static_cast<size_t>(kUes)) << "a UE without the node's Security-Server";
  // Every UE's is of the one form its refresh repeats, the same apart
  // from the SPIs, and names the node's protected port.
  std::set<long> serverSpis;
  std::set<std::pair<long, long>> serverPorts;
  for (const auto& s : servers) {
    ServerSide side;
    ASSERT_TRUE(serverSideOf(s.second, &side)) << s.first << ": " << s.second;
    mServer[s.first] = side;
    serverSpis.insert(side.mSpiC);
    serverSpis.insert(side.mSpiS);
    serverPorts.insert({side.mPortC, side.mPortS});
  }
  EXPECT_EQ(serverSpis.size(), static_cast<size_t>(2 * kUes)) << "two UEs share an SPI of the node";
  EXPECT_EQ(serverPorts.size(), 1u) << "the node's ports differ between UEs";
  EXPECT_EQ(serverPorts.begin()->second, 5062) << "the node's protected server port";
  std::multiset<std::string> ueAddresses;
  for (int i = 1; i <= kUes; ++i) ueAddresses.insert(ueAddress(i));
  long pairsA = -1, pairsB = -1;
  EXPECT_EQ(pairAddresses(ask(runA, "isdh0", "pairs"), &pairsA), ueAddresses);
  EXPECT_EQ(pairsA, kUes);
  EXPECT_TRUE(pairAddresses(ask(runB, "isdh0", "pairs"), &pairsB).empty());
  EXPECT_EQ(pairsB, 0);
  for (int i = 0; i < 100 && rowsInserted(runA) < static_cast<size_t>(kUes); ++i) napMs(100);
  const size_t before = rowsInserted(runA);
  EXPECT_EQ(before, static_cast<size_t>(kUes));
  EXPECT_EQ(rowsInserted(runB), 0u);
  EXPECT_EQ(slurp(runB + "/torq.log").find("STALBE BINDINGs"), std::string::npos) << "B went active early";

  ASSERT_TRUE(replicated(runA, runB)) << ask(runA, "gssb", "count") << " / " << ask(runB, "gssb", "count");
  EXPECT_EQ(field(ask(runB, "gssb", "count"), "drop"), 0);

  // A's process dies; the cluster goes to B.
  const auto killed = mKillAAndSwitchToB();
  ASSERT_FALSE(HasFailure());
  long kept = -1, removed = -1;
  ASSERT_TRUE(takeOver(runB + "/torq.log", &kept, &removed, 60000)) << slurp(runB + "/torq.log");
  const long takeOverMs = msSince(killed);
  EXPECT_EQ(kept, kUes) << "bindings lost in the switch-over";
  EXPECT_EQ(removed, 0);
  const long firstAnswerMs = mRefreshAll("on-b", killed);
  EXPECT_EQ(rowsInserted(runB), 0u) << "a re-REGISTER was taken for a new registration on B";
  // The protected refreshes stood on the agreements made on A: B's IPsec
  // manager was asked nothing, A's still holds every pair.
  EXPECT_EQ(ask(runB, "isdh0", "count"), "ok 0");
  EXPECT_EQ(pairAddresses(ask(runA, "isdh0", "pairs"), &pairsA), ueAddresses);
  const long bindingsOnB = kept;

  // A's process again, standby; then the cluster goes back to A.
  const std::string againLog = runA + "/torq-again.log";
  std::unique_ptr<HostTorq> again;
  ASSERT_NO_FATAL_FAILURE(mRestartA(againLog, &again));
  const auto back = mSwitchBackToA();
  ASSERT_TRUE(takeOver(againLog, &kept, &removed, 60000)) << slurp(againLog);
  const long backMs = msSince(back);
  EXPECT_EQ(kept, kUes) << "bindings lost in the switch-back";
  EXPECT_EQ(removed, 0);
  const long backAnswerMs = mRefreshAll("back-on-a", back);
  EXPECT_EQ(rowsInserted(runA), before) << "a re-REGISTER was taken for a new registration on A";
  EXPECT_EQ(rowsInserted(runB), 0u);
  // Only the registrations asked A's IPsec manager for pairs.
  EXPECT_EQ(ask(runA, "isdh0", "count"), "ok " + std::to_string(kUes));
  EXPECT_EQ(ask(runB, "isdh0", "count"), "ok 0");
  EXPECT_EQ(pairAddresses(ask(runA, "isdh0", "pairs"), &pairsA), ueAddresses);

  printf("two hosts: %d UEs registered with sec-agree through A in %ld ms; bindings before %zu, on B after the kill %ld, "
         "on A after the switch-back %ld\n",
         kUes, regMs, before, bindingsOnB, kept);
  printf("two hosts: kill -9 of A's torq to B's take-over %ld ms, to the first answered re-REGISTER %ld ms; "
         "switch-back to A's take-over %ld ms, to its first answered re-REGISTER %ld ms\n",
         takeOverMs, firstAnswerMs, backMs, backAnswerMs);
  const int st = again->stop();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << slurp(againLog);
  // The site stopped both hosts: no process is left in either namespace.
  mStopSite();
}

// Two switch-overs, each forced by kill -9 of the active process: A's,
// then, once A's is started again as standby and B holds the cluster, B's,
// after which B's is started again as standby too. After each switch every
// UE refreshes through the process that took over: it found every binding
// in its shared memory, and took each re-REGISTER for a refresh of its
// binding (none challenged, no new row). The site's stop, once the test has
// stopped the two processes it started again, says only that the two it
// started had ended: no job notice, status 0, nothing left.
TEST_F(TwoHostTorq, BindingsSurviveTwoKillsEachFollowedByARestartAsStandby) {
  mUeCount = 50;
  ASSERT_NO_FATAL_FAILURE(mBoot(2 * mUeCount));
  if (IsSkipped()) return;
  mSecAgree = true;
  ASSERT_GE(mUes("reg", "restart-ue-register.xml", Clock::now()), 0) << tail(mRunA + "/torq.log", 3000);
  const std::map<std::string, std::string> servers = serversOf(mDir, "reg");
  ASSERT_EQ(servers.size(), static_cast<size_t>(mUeCount)) << "a UE without the node's Security-Server";
  for (const auto& s : servers) ASSERT_TRUE(serverSideOf(s.second, &mServer[s.first])) << s.first << ": " << s.second;
  for (int i = 0; i < 100 && rowsInserted(mRunA) < static_cast<size_t>(mUeCount); ++i) napMs(100);
  const size_t rows = rowsInserted(mRunA);
  EXPECT_EQ(rows, static_cast<size_t>(mUeCount));

  // A's process dies; B takes over and the UEs refresh there.
  ASSERT_TRUE(replicated(mRunA, mRunB)) << ask(mRunA, "gssb", "count") << " / " << ask(mRunB, "gssb", "count");
  const auto firstKill = mKillAAndSwitchToB();
  long kept = -1, removed = -1;
  ASSERT_TRUE(takeOver(mRunB + "/torq.log", &kept, &removed, 60000)) << slurp(mRunB + "/torq.log");
  EXPECT_EQ(kept, mUeCount) << "bindings lost in the first switch-over";
  EXPECT_EQ(removed, 0);
  const long onB = mRefreshAll("on-b", firstKill);
  EXPECT_EQ(rowsInserted(mRunB), 0u) << "a re-REGISTER was taken for a new registration on B";
  std::unique_ptr<HostTorq> againA, againB;
  const std::string againLogA = mRunA + "/torq-again.log", againLogB = mRunB + "/torq-again.log";
  ASSERT_NO_FATAL_FAILURE(mRestart("torq-a", mRunA, againLogA, &againA));

  // B's process dies; A's, started again, takes over.
  ASSERT_TRUE(replicated(mRunB, mRunA)) << ask(mRunB, "gssb", "count") << " / " << ask(mRunA, "gssb", "count");
  const auto secondKill = mKillBAndSwitchToA();
  ASSERT_TRUE(takeOver(againLogA, &kept, &removed, 60000)) << slurp(againLogA);
  EXPECT_EQ(kept, mUeCount) << "bindings lost in the second switch-over";
  EXPECT_EQ(removed, 0);
  const long onA = mRefreshAll("on-a", secondKill);
  EXPECT_EQ(rowsInserted(mRunA), rows) << "a re-REGISTER was taken for a new registration on A";
  ASSERT_NO_FATAL_FAILURE(mRestart("torq-b", mRunB, againLogB, &againB));
  printf("two hosts, two kills: %d UEs; to the first answered re-REGISTER after the kill of A's torq %ld ms, "
         "of B's %ld ms\n",
         mUeCount, onB, onA);

  for (auto* again : {&againA, &againB}) {
    const int st = (*again)->stop();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  }
  mStopSite();
}

}  // namespace
