// The P-CSCF process dies and is started again on its own host while its
// cluster stays where it was: the one-host site of scripts/site, `torq -i 0`
// started, killed and started again by the test as the platform manager
// would, sipp as the UEs and as the S-CSCF (scripts/sipp/restart-*.xml).
//
// Before the kill: 200 UEs registered with a security agreement, each from
// an address of its own; five IP-PBXs registered, each with its reg-event
// subscription at the S-CSCF confirmed by a NOTIFY; twenty of the UEs in
// confirmed calls to the S-CSCF, which plays the far end. The process is
// ended (SIGKILL, or SIGINT: its clean exit) and started again, and no HA
// command is given: the HA manager tells the new process that its cluster
// is active when it registers, and the process takes over from the shared
// memory its predecessor left. Then:
// - it answers OPTIONS (the time from the kill to the first answer is
//   printed);
// - its store holds every binding, call and subscription it held before
//   (read from outside the process by the store viewer), the same bindings
//   by id;
// - every call's BYE reaches the far end and is answered;
// - every subscription is refreshed inside its dialog, none made anew;
// - every UE's re-REGISTER (its registration's Call-ID, to the protected
//   port) is answered, and the node takes it for a refresh of the binding
//   it has: no new binding row, no new security association, no challenge
//   (the S-CSCF challenges a REGISTER that names another binding, as a
//   case below shows).
// A restart while the cluster is standby stays silent (no answer, the store
// untouched) until the cluster is made active, then takes over the same way.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TorqSiteFixture.h"
#include "TorqSiteView.h"
#include "TwoHostSecAgree.h"
#include "TwoHostTorqFixture.h"

namespace {

using torqsipp::StoreView;
using twohosttorq::Clock;
using twohosttorq::FifoDrain;
using twohosttorq::logSays;
using twohosttorq::msSince;
using twohosttorq::napMs;
using twohosttorq::tail;

constexpr int kUes = 200;   // registered with a security agreement
constexpr int kCalls = 20;  // ue1..ue20 call the far end
constexpr int kPbxs = 5;    // IP-PBXs, a reg-event subscription each
const std::string kSippDir = SIPP_DIR;

// Asks the node for OPTIONS from 127.0.0.20 every 200 ms (a new transaction
// each time) until one is answered 200 or `ms` have passed; true when
// answered.
bool optionsAnswered(int ms) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in me{}, node{};
  me.sin_family = node.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.20", &me.sin_addr);
  inet_pton(AF_INET, "127.0.0.10", &node.sin_addr);
  node.sin_port = htons(5060);
  if (bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof(me)) != 0) {
    close(fd);
    return false;
  }
  socklen_t len = sizeof(me);
  getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len);
  const std::string at = "127.0.0.20:" + std::to_string(ntohs(me.sin_port));
  const auto start = Clock::now();
  bool answered = false;
  for (int n = 1; !answered && msSince(start) < ms; ++n) {
    const std::string id = "probe-" + std::to_string(getpid()) + "-" + std::to_string(n);
    const std::string msg = "OPTIONS sip:127.0.0.10:5060 SIP/2.0\r\n"
                            "Via: SIP/2.0/UDP " + at + ";branch=z9hG4bK-" + id + "\r\n" +
                            "Max-Forwards: 70\r\n"
                            "To: <sip:127.0.0.10:5060>\r\n"
                            "From: <sip:probe@" + at + ">;tag=" + id + "\r\n" +
                            "Call-ID: " + id + "\r\n" +
                            "CSeq: 1 OPTIONS\r\n"
                            "Contact: <sip:probe@" + at + ">\r\n" +
                            "Content-Length: 0\r\n\r\n";
    (void)!sendto(fd, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&node), sizeof(node));
    for (const auto sent = Clock::now(); !answered && msSince(sent) < 200;) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t k = recv(fd, buf, sizeof(buf), 0);
      const std::string got = k > 0 ? std::string(buf, static_cast<size_t>(k)) : std::string();
      answered = got.rfind("SIP/2.0 200", 0) == 0 && got.find("Call-ID: " + id) != std::string::npos;
    }
  }
  close(fd);
  return answered;
}

// The Call-IDs of the received requests of a method whose To carries a tag
// (inside a dialog) or none (a new one).
std::set<std::string> requestIds(const std::string& trace, const std::string& method, bool inDialog) {
  std::set<std::string> ids;
  const std::regex cid("\nCall-ID: *([^\r\n]+)"), to("\nTo: *([^\r\n]+)");
  for (const std::string& m : torqsipp::tracedMessages(trace)) {
    if (m.find("message received") == std::string::npos || m.find("\n" + method + " sip:") == std::string::npos)
      continue;
    std::smatch c, t;
    if (!std::regex_search(m, c, cid) || !std::regex_search(m, t, to)) continue;
    if ((t[1].str().find(";tag=") != std::string::npos) == inDialog) ids.insert(c[1].str());
  }
  return ids;
}

std::string text(const StoreView& v) {
  char buf[200];
  snprintf(buf, sizeof(buf), "bindings %d (registered %d), calls %d (confirmed %d), subscriptions %d (subscribed %d)",
           v.mBinds, v.mRegistered, v.mCalls, v.mStableCalls, v.mSubs, v.mStableSubs);
  return buf + (v.mOk ? std::string() : "\n" + v.mText());
}

// The number after the last "<prefix>" of a log, -1 when there is none.
long logCount(const std::string& log, const std::string& prefix) {
  const std::string t = bcmsite::slurp(log);
  const size_t at = t.rfind(prefix);
  return at == std::string::npos ? -1 : atol(t.c_str() + at + prefix.size());
}

// The keys of the segments of the SIP managers and of the process's store
// in the example topology: calls, subscriptions, dialogs, the store, the
// announcement contexts (the registrar's is never made by this role).
std::vector<key_t> segmentKeys() {
  std::vector<key_t> keys;
  std::istringstream in(bcmsite::slurp(TORQ_SITE_TOPO));
  for (std::string l; std::getline(in, l);)
    for (const char* name : {"CSCF_FS_CALL_SHMKEY", "CSCF_FS_SUBS_SHMKEY", "CSCF_FS_DIALOG_SHMKEY",
                             "CSCF_TORQ_CONTEXT_SHMKEY", "CSCF_BCM_PA_CONTEXT_SHMKEY"})
      if (l.rfind(std::string("shmkey ") + name + " ", 0) == 0)
        keys.push_back(static_cast<key_t>(atol(l.c_str() + 8 + strlen(name))));
  return keys;
}

// Those segments with the processes attached to each ("key:attached"); ""
// when one is missing.
std::string segments() {
  std::string t;
  const std::vector<key_t> keys = segmentKeys();
  if (keys.size() != 5) return "";
  for (const key_t key : keys) {
    const int id = shmget(key, 0, 0);
    shmid_ds ds;
    if (id < 0 || shmctl(id, IPC_STAT, &ds) != 0) return "";
    t += (t.empty() ? "" : " ") + std::to_string(key) + ":" + std::to_string(ds.shm_nattch);
  }
  return t;
}

class TorqSiteRestart : public torqsite::TorqSiteRegister {
 protected:
  void TearDown() override {
    mScscf.reset();
    mCalls.reset();
    mDrain.reset();
    TorqSiteRegister::TearDown();
  }

  // The example site with room for the UEs' bindings and the calls, the
  // process started and its cluster made active, the S-CSCF's sipp for the
  // whole test, the stand-ins' output FIFOs drained.
  void mBoot() {
    mParams = {{"CSCF_BINDING_NUM", "400"}, {"CSCF_CALL_CPS", "4"}};
    mAgain = mDir + "/torq-again.log";
    ASSERT_NO_FATAL_FAILURE(TorqSiteRegister::mBoot());

    ASSERT_NO_FATAL_FAILURE(mDrainChatty());
    // The IPsec manager is asked for its count, so nobody else reads its
    // output: room for a line per UE between two asks; and room in the
    // distributor's while a process starts (below).
    for (const char* name : {"isdh0", "sld"}) {
      const int fd = open((mRun + "/" + name + ".out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_GE(fcntl(fd, F_SETPIPE_SZ, 1 << 20), 1 << 20);
      close(fd);
    }
    // No end of its own: the last -m wins over the one Sipp puts first.
    mScscf.reset(new torqsipp::Sipp(mDir, "scscf", torqsipp::file("restart-scscf.xml"),
                                    torqsite::kScscf + std::string("-m 1000000"), 1800));
  }

  // Reads and forgets what the stand-ins the test asks nothing of print.
  void mDrainChatty() {
    std::vector<std::string> chatty;
    for (const char* name : {"sld", "nrcm0", "nrsh0", "cdrm0", "qmim0", "dbrm0", "dbha0", "cdh", "oamm", "trcb0"})
      if (access((mRun + "/" + name + ".out").c_str(), F_OK) == 0) chatty.push_back(mRun + "/" + name + ".out");
    mDrain.reset(new FifoDrain(chatty));
    ASSERT_EQ(mDrain->size(), chatty.size());
  }

  // The process started again: the distributor is asked whether its link is
  // in service, so its output is not drained meanwhile (the drain would take
  // the answer).
  void mStartTorq(const std::string& log) {
    mDrain.reset();
    TorqSiteRegister::mStartTorq(log);
    ASSERT_NO_FATAL_FAILURE(mDrainChatty());
  }

  // The UEs' injection file (ue<first> to ue<last>), with the node's
  // answers once it has given them.
  std::string mUsers(const std::string& name, int first = 1, int last = kUes) const {
    return twohosttorq::secUsers(mDir, name, first, last, mServer);
  }

  // One UE run of a scenario file to its end; its sipp's trace.
  std::string mUeRun(const std::string& name, const torqsipp::ScenarioFile& xml, const std::string& args) {
    torqsipp::Sipp ue(mDir, name, xml, args, 180);
    EXPECT_EQ(ue.wait(), 0) << name << ": " << ue.out() << tail(mLog, 4000);
    return ue.messages();
  }
  std::string mUeRun(const std::string& name, const std::string& xml, const std::string& args) {
    return mUeRun(name, torqsipp::file(xml), args);
  }

  // A scenario of scripts/sipp with some of its text replaced, written to
  // the test's directory as `as`.
  torqsipp::ScenarioFile mEdited(const std::string& xml, const std::map<std::string, std::string>& edits,
                                 const std::string& as) const {
    std::string text = bcmsite::slurp(torqsipp::file(xml).mPath);
    for (const auto& e : edits) {
      const size_t at = text.find(e.first);
      EXPECT_NE(at, std::string::npos) << e.first << " not in " << xml;
      if (at != std::string::npos) text.replace(at, e.first.size(), e.second);
    }
    std::ofstream(mDir + "/" + as) << text;
    return {mDir + "/" + as};
  }

  // Polls the store until pred holds (30 s); the last view.
  template <class Pred>
  StoreView mViewUntil(Pred pred) {
    StoreView v;
    const auto since = Clock::now();
    do {
      v = torqsipp::viewStore(TORQ_SITE_VIEW);
      if (v.mOk && pred(v)) break;
      napMs(200);
    } while (msSince(since) < 30000);
    return v;
  }

  // Registrations, subscriptions and calls through the first process; the
  // store as it is then.
  void mTraffic() {
    // The UEs register, each with a security agreement; the node's answers
    // are kept for their refreshes.
    const std::string reg = mUeRun("ue-reg", "restart-ue-register.xml",
                                   "-inf " + mUsers("ue-reg") + " -cid_str reg-%u@restart -m " + std::to_string(kUes) +
                                       " -t ui -ip_field 1 -max_socket 1024 -p 5080 -r 50 -l 50 127.0.0.10:5060");
    ASSERT_FALSE(HasFailure()) << "the registrations failed";
    const auto servers = twohosttorq::securityServers(reg);
    ASSERT_EQ(servers.size(), static_cast<size_t>(kUes)) << "a UE without the node's Security-Server";
    for (const auto& s : servers)
      ASSERT_TRUE(twohosttorq::serverSideOf(s.second, &mServer[s.first]))
          << s.first << ": " << s.second << " (restart-ue-refresh.xml repeats it in this form)";
    // The IP-PBXs register; the node subscribes to each one's state.
    const std::string pbxs = mDir + "/pbx.csv";
    {
      std::ofstream f(pbxs);
      f << "SEQUENTIAL\n";
      for (int i = 1; i <= kPbxs; ++i) f << "pbx" << i << ";\n";
    }
    mUeRun("pbx-reg", "restart-pbx-register.xml",
           "-inf " + pbxs + " -cid_str pbx-%u@restart -m " + std::to_string(kPbxs) +
               " -i 127.0.0.20 -p 5080 127.0.0.10:5060");
    ASSERT_FALSE(HasFailure()) << "the PBX registrations failed";
    StoreView v = mViewUntil([](const StoreView& s) { return s.mStableSubs == kPbxs; });
    ASSERT_EQ(v.mStableSubs, kPbxs) << text(v) << tail(mLog, 6000);
    // Twenty UEs call the far end and stay in their calls.
    const std::string callers = mDir + "/calls.csv";
    {
      std::ofstream f(callers);
      f << "SEQUENTIAL\n";
      for (int i = 1; i <= kCalls; ++i) f << "ue" << i << ";" << twohosttorq::ueAddress(i) << ";callee;\n";
    }
    mCalls.reset(new torqsipp::Sipp(mDir, "calls", torqsipp::file("restart-ue-call.xml"),
                             "-inf " + callers + " -cid_str call-%u@restart -m " + std::to_string(kCalls) + " -l " +
                                 std::to_string(kCalls) + " -t ui -ip_field 1 -max_socket 64 -p 5080 127.0.0.10:5062",
                             300));
    mBefore = mViewUntil([](const StoreView& s) { return s.mStableCalls == kCalls; });
    ASSERT_EQ(mBefore.mStableCalls, kCalls) << text(mBefore) << tail(mLog, 6000);
    EXPECT_EQ(mBefore.mCalls, kCalls) << text(mBefore);
    EXPECT_EQ(mBefore.mRegistered, kUes + kPbxs) << text(mBefore);
    EXPECT_EQ(mBefore.mBinds, kUes + kPbxs) << text(mBefore);
    EXPECT_EQ(mBefore.mSubs, kPbxs) << text(mBefore);
    mRowsBefore = twohosttorq::rowsInserted(mRun);
    mSaBefore = mCount("isdh0");
    EXPECT_EQ(mSaBefore, kUes) << "a security association per UE";
  }

  // What the S-CSCF received and sent since the kill.
  std::string mScscfSinceKill() const {
    const std::string t = mScscf->messages();
    return t.size() > mScscfAtKill ? t.substr(mScscfAtKill) : std::string();
  }

  // After the take-over of the process started again (its log at log):
  // everything is there and works; `since` is when the take-over could
  // begin (the kill, or the switch to active).
  void mCheckTakenOver(const std::string& log, Clock::time_point since, const char* how) {
    ASSERT_TRUE(optionsAnswered(60000)) << "no answer to OPTIONS\n" << tail(log, 8000);
    const long answerMs = msSince(since);
    ASSERT_TRUE(logSays(log, "@@@ VDN BINDINGs(", 30000)) << tail(log, 8000);
    // What its log says it found: each segment there already, then how much
    // of each kind it loaded, all stable.
    const std::string said = bcmsite::slurp(log);
    for (const key_t k : segmentKeys()) {
      char key[16];
      snprintf(key, sizeof(key), "0x%x", static_cast<unsigned>(k));
      EXPECT_TRUE(std::regex_search(said, std::regex("uShmCreate\\(" + std::string(key) + ",[0-9]+\\) already opened")))
          << key << " not found existing";
    }
    for (const std::string& loaded :
         {"@@@ STABLE BINDINGs:" + std::to_string(kUes + kPbxs) + " UNSTABLE BINDINGs:0 LOADED.",
          "@@@ CALLs:" + std::to_string(kCalls) + " (STABLE CALLs:" + std::to_string(kCalls) +
              " UNSTABLE CALLs:0) LOADED.",
          "@@@ SUBSs:" + std::to_string(kPbxs) + " (STABLE SUBSs:" + std::to_string(kPbxs) +
              " UNSTABLE SUBSs:0) LOADED."})
      EXPECT_NE(said.find(loaded), std::string::npos) << loaded;
    EXPECT_EQ(logCount(log, "@@@ STALBE BINDINGs:"), kUes + kPbxs) << tail(log, 8000);
    EXPECT_EQ(logCount(log, "@@@ CALLs("), kCalls) << "confirmed calls kept\n" << tail(log, 8000);
    EXPECT_EQ(logCount(log, "@@@ SUBSs("), kPbxs) << "subscriptions kept\n" << tail(log, 8000);
    const StoreView after = torqsipp::viewStore(TORQ_SITE_VIEW);
    EXPECT_EQ(after.mRegistered, mBefore.mRegistered) << text(after);
    EXPECT_EQ(after.mStableCalls, mBefore.mStableCalls) << text(after);
    EXPECT_EQ(after.mStableSubs, mBefore.mStableSubs) << text(after);
    EXPECT_EQ(after.mBindIds, mBefore.mBindIds) << "the bindings are not those of the killed process";
    EXPECT_EQ(after.mStableCallIds, mBefore.mStableCallIds) << "the calls are not those of the killed process";
    EXPECT_EQ(after.mStableSubsIds, mBefore.mStableSubsIds) << "the subscriptions are not those of the killed process";

    // Every caller hangs up: its BYE goes through the node to the far end.
    const auto hangUpAt = Clock::now();
    for (int n = 1; n <= kCalls; ++n)
      EXPECT_TRUE(torqsipp::hangUp("call-" + std::to_string(n) + "@restart", twohosttorq::ueAddress(n)));
    EXPECT_EQ(mCalls->wait(), 0) << mCalls->out() << tail(log, 8000);
    const long byesMs = msSince(hangUpAt);
    const std::string atCallers = mCalls->messages();
    mCalls.reset();
    // Each call's BYE reached the far end and its 200 the caller: by
    // Call-ID, as a retransmission counts once.
    std::set<std::string> callers;
    for (int n = 1; n <= kCalls; ++n) callers.insert("call-" + std::to_string(n) + "@restart");
    EXPECT_EQ(torqsipp::callIdsOf(atCallers, "received", {"SIP/2.0 200", "CSeq: 2 BYE"}), callers)
        << "BYEs answered at the callers";
    const std::set<std::string> farEnd =
        torqsipp::callIdsOf(mScscf->messages().substr(0, mScscfAtKill), "received", {"INVITE sip:callee@"});
    EXPECT_EQ(farEnd.size(), static_cast<size_t>(kCalls)) << "calls at the far end before the kill";
    EXPECT_EQ(torqsipp::callIdsOf(mScscfSinceKill(), "received", {"BYE sip:callee@"}), farEnd)
        << "BYEs at the far end";
    const StoreView ended = mViewUntil([](const StoreView& s) { return s.mCalls == 0; });
    EXPECT_EQ(ended.mCalls, 0) << text(ended);

    // Each subscription is refreshed inside its dialog; none is made anew.
    std::set<std::string> refreshed;
    for (int i = 0; i < 600 && refreshed.size() < static_cast<size_t>(kPbxs); ++i) {
      refreshed = requestIds(mScscfSinceKill(), "SUBSCRIBE", true);
      if (refreshed.size() < static_cast<size_t>(kPbxs)) napMs(100);
    }
    const std::set<std::string> subscriptions =
        requestIds(mScscf->messages().substr(0, mScscfAtKill), "SUBSCRIBE", false);
    EXPECT_EQ(subscriptions.size(), static_cast<size_t>(kPbxs)) << "subscriptions made before the kill";
    EXPECT_EQ(refreshed, subscriptions) << "subscriptions refreshed";
    EXPECT_TRUE(requestIds(mScscfSinceKill(), "SUBSCRIBE", false).empty()) << "a subscription made anew";

    // Every UE refreshes its registration through the protected port, with
    // the Call-ID of its registration: answered, and taken for a refresh.
    // The S-CSCF challenges a REGISTER whose Path names another binding
    // than its registration's, as the node's would when it took the
    // refresh for a new registration.
    mUeRun("ue-refresh", "restart-ue-refresh.xml",
           "-inf " + mUsers("ue-refresh") + " -cid_str reg-%u@restart -m " + std::to_string(kUes) +
               " -t ui -ip_field 1 -max_socket 1024 -p 5080 -r 50 -l 50 127.0.0.10:5062");
    const std::string since2 = mScscfSinceKill();
    // Counted once each: the node sends a REGISTER again when the S-CSCF is
    // slow to answer it (a loaded machine).
    EXPECT_EQ(twohosttorq::distinctRequests(since2, "REGISTER sip:"), static_cast<size_t>(kUes))
        << twohosttorq::count(since2, "REGISTER sip:") << " received";
    const std::set<std::string> challenged = torqsipp::callIdsOf(since2, "sent", {"SIP/2.0 401"});
    EXPECT_TRUE(challenged.empty()) << "re-REGISTERs taken for new registrations (Call-IDs): "
                                    << ::testing::PrintToString(challenged);
    EXPECT_EQ(twohosttorq::rowsInserted(mRun), mRowsBefore) << "a re-REGISTER made a new binding row";
    EXPECT_EQ(mCount("isdh0"), mSaBefore) << "a re-REGISTER asked for a new security association";
    const StoreView last = torqsipp::viewStore(TORQ_SITE_VIEW);
    EXPECT_EQ(last.mBindIds, mBefore.mBindIds) << "a re-REGISTER made a new binding";
    EXPECT_EQ(last.mRegistered, kUes + kPbxs) << text(last);
    EXPECT_EQ(last.mStableSubs, kPbxs) << text(last);

    printf("restart (%s): to the first answered OPTIONS %ld ms; BYEs of %d calls answered in %ld ms\n", how, answerMs,
           kCalls, byesMs);
    printf("restart (%s): before the kill %s; after the take-over %s; after the BYEs and re-REGISTERs %s\n", how,
           text(mBefore).c_str(), text(after).c_str(), text(last).c_str());
    printf("restart (%s): lost bindings %d, confirmed calls %d, subscriptions %d\n", how,
           mBefore.mRegistered - after.mRegistered, mBefore.mStableCalls - after.mStableCalls,
           mBefore.mStableSubs - after.mStableSubs);
  }

  // The process ends; the time it ended.
  Clock::time_point mEnd(int sig) {
    mScscfAtKill = mScscf->messages().size();
    const auto at = Clock::now();
    const int st = mTorq->stop(sig);
    if (sig == SIGKILL)
      EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
    else
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << tail(mLog, 4000);
    mTorq.reset();
    // The HA manager forgets the ended process (its link closed) before
    // another one is started.
    std::string clients;
    for (int i = 0; i < 200 && (clients = bcmsite::ask(mRun, "hamgr", "clients")) != "ok 0"; ++i) napMs(100);
    EXPECT_EQ(clients, "ok 0") << "the HA manager still counts the ended process";
    return at;
  }

  // Ends the process with sig; the segments it leaves must stay with no
  // process attached. Then starts it again (its log at mAgain), and it
  // takes over with no HA command; then ends it cleanly.
  void mEndAndStartAgain(int sig, const char* how) {
    const auto ended = mEnd(sig);
    const std::string left = segments();
    EXPECT_FALSE(left.empty()) << "a segment of the ended process is gone";
    EXPECT_FALSE(std::regex_search(left, std::regex(":[1-9]"))) << left;
    printf("restart (%s): segments left (key:attached) %s\n", how, left.c_str());
    ASSERT_NO_FATAL_FAILURE(mStartTorq(mAgain));
    ASSERT_NO_FATAL_FAILURE(mCheckTakenOver(mAgain, ended, how));
    mStopAgain();
  }

  // The process started again ends cleanly, having reported nothing as
  // unhandled.
  void mStopAgain() {
    mExpectHandled(mAgain);
    const int st = mTorq->stop(SIGINT);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  }

  // The lines of a log that the framework and the application report
  // as unhandled: none but the known ones (as the site tests list them).
  static void mExpectHandled(const std::string& log) {
    const std::string text = bcmsite::slurp(log);
    EXPECT_EQ(torqsipp::picWithoutHandler(text), "") << log;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      if (l.find("unhandled event(") == std::string::npos) continue;
      if (l.find("Subscribed)") == std::string::npos && l.find("Refreshed)") == std::string::npos) ADD_FAILURE() << l;
    }
  }

  std::string mAgain;  // the log of the process started again
  std::unique_ptr<FifoDrain> mDrain;
  std::unique_ptr<torqsipp::Sipp> mScscf, mCalls;
  twohosttorq::ServerSides mServer;
  StoreView mBefore;
  size_t mRowsBefore = 0;
  int mSaBefore = -1;
  size_t mScscfAtKill = 0;
};

TEST_F(TorqSiteRestart, KilledAndStartedAgainTakesOverEverythingWithoutAnHaCommand) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mTraffic());
  mEndAndStartAgain(SIGKILL, "SIGKILL");
}

// What makes the re-REGISTER checks above able to fail: the S-CSCF holds
// each registration it accepted with the node's Path (the node's token of
// the binding) and answers a later REGISTER of it 200 only while that
// names the same binding. Shown with two UEs. UE 1 registers, refreshes
// (200, no challenge) and de-registers; its next refresh, the same Call-ID
// and credentials, makes the node a new binding, as a node that lost its
// bindings would, and the S-CSCF challenges it. UE 2 registers, then sends
// its credentials under a new Call-ID (a new registration at the node: a
// boot cycle) and is challenged too. The node relays each challenge to the
// UE.
TEST_F(TorqSiteRestart, TheScscfChallengesARegisterThatIsNoRefreshOfARegistrationItHolds) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  const std::string ue = " -t ui -ip_field 1 -max_socket 4 -p 5080 ";
  const auto registerUe = [&](int n) {
    const std::string name = "ue-reg-" + std::to_string(n);
    const auto servers = twohosttorq::securityServers(
        mUeRun(name, "restart-ue-register.xml",
               "-inf " + mUsers(name, n, n) + " -cid_str reg-" + std::to_string(n) + "@restart -m 1" + ue +
                   "127.0.0.10:5060"));
    ASSERT_EQ(servers.size(), 1u) << "no Security-Server for ue" << n;
    ASSERT_TRUE(twohosttorq::serverSideOf(servers.begin()->second, &mServer["ue" + std::to_string(n)]))
        << servers.begin()->second;
  };
  // The UE's refresh (restart-ue-refresh.xml) under this CSeq, to this
  // port, answered as given.
  const auto refresh = [&](int n, const std::string& cid, int cseq, int expires, int answer, const char* port) {
    const std::string name = "ue-" + std::to_string(n) + "-cseq-" + std::to_string(cseq);
    const auto xml = mEdited("restart-ue-refresh.xml",
                             {{"CSeq: 3 REGISTER", "CSeq: " + std::to_string(cseq) + " REGISTER"},
                              {"Expires: 600", "Expires: " + std::to_string(expires)},
                              {"<recv response=\"200\"", "<recv response=\"" + std::to_string(answer) + "\""}},
                             name + ".xml");
    return mUeRun(name, xml,
                  "-inf " + mUsers(name, n, n) + " -cid_str " + cid + " -m 1" + ue + "127.0.0.10:" + port);
  };
  // The REGISTERs the S-CSCF challenged since `from` (by Call-ID) and the
  // Paths of those it received.
  const auto challenged = [&](size_t from) {
    return torqsipp::callIdsOf(mScscf->messages().substr(from), "sent", {"SIP/2.0 401"});
  };
  const auto paths = [&](size_t from) {
    std::set<std::string> all;
    for (const std::string& m : torqsipp::tracedMessages(mScscf->messages().substr(from)))
      if (m.find("message received") != std::string::npos && m.find("\nREGISTER sip:") != std::string::npos)
        for (const std::string& p : torqsipp::headerValues(m, "Path")) all.insert(p);
    return all;
  };

  ASSERT_NO_FATAL_FAILURE(registerUe(1));
  const time_t registered = time(nullptr);
  size_t mark = mScscf->messages().size();
  const std::set<std::string> path = paths(0);
  ASSERT_EQ(path.size(), 1u) << mScscf->messages();
  refresh(1, "reg-1@restart", 3, 600, 200, "5062");
  EXPECT_TRUE(challenged(mark).empty()) << "a refresh was challenged";
  EXPECT_EQ(paths(mark), path) << "the refresh names another binding";
  refresh(1, "reg-1@restart", 4, 0, 200, "5062");
  StoreView v = mViewUntil([](const StoreView& s) { return s.mBinds == 0; });
  ASSERT_EQ(v.mBinds, 0) << text(v);
  // The binding's id holds the second it was made in: a binding made in a
  // later one has another id whatever slot it takes.
  while (time(nullptr) <= registered) napMs(50);
  mark = mScscf->messages().size();
  const std::string toUe = refresh(1, "reg-1@restart", 5, 600, 401, "5062");
  EXPECT_EQ(challenged(mark), std::set<std::string>{"reg-1@restart"});
  const std::set<std::string> moved = paths(mark);
  EXPECT_EQ(moved.size(), 1u) << mScscf->messages().substr(mark);
  EXPECT_NE(moved, path) << "the new binding's Path is the old one's";
  EXPECT_NE(toUe.find("Security-Server: ipsec-3gpp"), std::string::npos) << "the challenge relayed\n" << toUe;
  printf("S-CSCF: the refresh after the de-registration challenged, its Path %s, the registration's %s\n",
         moved.empty() ? "none" : moved.begin()->c_str(), path.begin()->c_str());

  ASSERT_NO_FATAL_FAILURE(registerUe(2));
  mark = mScscf->messages().size();
  refresh(2, "boot-2@restart", 3, 600, 401, "5060");
  EXPECT_EQ(challenged(mark), std::set<std::string>{"boot-2@restart"});
  printf("S-CSCF: a REGISTER with credentials under a new Call-ID challenged (%zu)\n", challenged(mark).size());
  mExpectHandled(mLog);
}

// A clean exit (SIGINT) runs the clean-up handlers of the process's links
// and exits 0: it releases its links, timers and transactions in progress,
// and keeps its shared memory (no process is attached to it afterwards), so
// the process started again takes over as after a kill.
TEST_F(TorqSiteRestart, EndedCleanlyAndStartedAgainTakesOverEverything) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mTraffic());
  mEndAndStartAgain(SIGINT, "SIGINT");
  EXPECT_NE(bcmsite::slurp(mLog).find("BkWorld::sDoCleanUp Caught Signal INT=2"), std::string::npos);
}

// Killed, and started again while its cluster is standby: the process is
// told STANDBY, answers nothing and leaves the store as it was, until the
// cluster is made active; then it takes over as after a kill.
TEST_F(TorqSiteRestart, StartedAgainWhileStandbyStaysSilentUntilMadeActive) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mTraffic());
  (void)mEnd(SIGKILL);
  const size_t atStandby = mScscf->messages().size();
  ASSERT_EQ(bcmsite::ask(mRun, "hamgr", "status 1 STANDBY"), "ok 0");
  ASSERT_NO_FATAL_FAILURE(mStartTorq(mAgain));
  ASSERT_TRUE(logSays(mAgain, "HA STATUS CHANGED (UNKNOWN) ---> (STANDBY)", 30000)) << tail(mAgain, 6000);
  EXPECT_FALSE(optionsAnswered(3000)) << "a standby process answered";
  const StoreView standby = torqsipp::viewStore(TORQ_SITE_VIEW);
  EXPECT_EQ(standby.mRegistered, mBefore.mRegistered) << text(standby);
  EXPECT_EQ(standby.mStableCalls, mBefore.mStableCalls) << text(standby);
  EXPECT_EQ(standby.mStableSubs, mBefore.mStableSubs) << text(standby);
  EXPECT_EQ(standby.mBindIds, mBefore.mBindIds);
  EXPECT_EQ(standby.mStableCallIds, mBefore.mStableCallIds);
  EXPECT_EQ(standby.mStableSubsIds, mBefore.mStableSubsIds);
  EXPECT_EQ(bcmsite::slurp(mAgain).find("STALBE BINDINGs"), std::string::npos) << "took over while standby";
  EXPECT_EQ(mScscf->messages().size(), atStandby) << "the S-CSCF heard from the standby process";
  const auto switched = Clock::now();
  ASSERT_EQ(bcmsite::ask(mRun, "hamgr", "status 1 ACTIVE"), "ok 1");
  ASSERT_NO_FATAL_FAILURE(mCheckTakenOver(mAgain, switched, "standby, then ACTIVE"));
  printf("restart (standby): while standby %s\n", text(standby).c_str());
  mStopAgain();
}

}  // namespace
