// The P-CSCF process started for real on the README's example site that
// scripts/site boots, with the replicated database pair (dbsrv on
// 127.0.0.1 and 127.0.0.2 under REP1): start-up reaches the event loop and
// leaves the binding table of its cluster on both servers; the README's
// start command returns with the site up until --stop; registrations with
// and without a security agreement through sipp on both sides.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <regex>
#include <sstream>

#include "../../tools/Site/SiteTestUtil.h"
#include "TorqSiteFixture.h"

namespace {
using namespace torqsite;

// The registrations' Call-ID: a later REGISTER of the UE names the same
// binding.
constexpr const char kCid[] = "-cid_str reg-ue1 ";

TEST_F(TorqSite, StartUpReachesTheLoopAndCreatesTheBindingTableOnBothServers) {
  const auto port = static_cast<unsigned short>(param("DB_PORT"));
  Site site(mSiteArgs());
  ASSERT_TRUE(site.until("site ready")) << site.mSeen;
  EXPECT_FALSE(exists("127.0.0.1", port, "TBL_PREG_BINDING_1"));
  setenv("TORQ_TEST_NO_RT", "1", 1);
  setenv("QZ_HOME", (mRun + "/qz").c_str(), 1);
  const std::string log = mDir + "/app.log";
  Site app({"-i", "0", "-k", "20481", "-l", log}, TORQ_SITE_APP, SIGKILL);
  ASSERT_TRUE(app.until("running", 120000)) << app.mSeen << slurp(log);
  EXPECT_NE(slurp(log).find("OK create TBL_PREG_BINDING table(VCID:1)"), std::string::npos) << slurp(log);
  EXPECT_TRUE(exists("127.0.0.1", port, "TBL_PREG_BINDING_1"));
  EXPECT_TRUE(exists("127.0.0.2", port, "TBL_PREG_BINDING_1"));
  app.stop();
}

// The README's start command, from a script with its standard input closed
// and a log-level file that keeps only the process's CRIT lines: it returns
// 0 once "site ready" is printed, every stand-in and `torq` running in a
// session of its own (sld saw the process in service, whatever it logs: its
// log holds CRIT lines only);
// the process answers OPTIONS once its cluster has taken over, and a UE's
// REGISTER with sec-agree from 127.0.0.20 gets the 401 with the node's
// Security-Server and then the 200. The site runs on until --stop, which
// leaves no process and no segment of the topology's keys.
TEST_F(TorqSiteRegister, TheReadmeStartCommandReturnsWithTheSiteUpUntilStop) {
  mkdir(mRun.c_str(), 0700);
  ASSERT_EQ(system(("mkdir -p '" + mRun + "/qz/COMMON/config'").c_str()), 0);
  mLog = mRun + "/torq.log";
  std::ofstream(mRun + "/qz/COMMON/config/QZ_LOG_LEVEL.ini")
      << "[TORQ_0]\nloglevel: LOG_CRIT\ndestmask: FILE\ndestfile: " << mLog << "\nprocmask: APP\n";
  std::vector<std::string> args = mSiteArgs();
  args.insert(args.end(), {"--active", "vs-torq", "--torq"});
  std::string cmd = "TORQ_TEST_NO_RT=1 '" SITE_SCRIPT "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  // Whatever happens below, the site goes.
  const sitetest::StopAtEnd stopAtEnd(mRun);
  FILE* p = popen((cmd + " </dev/null 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  for (char buf[512]; fgets(buf, sizeof(buf), p) != nullptr;) out += buf;
  const int st = pclose(p);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << out;
  ASSERT_GE(out.size(), 11u);
  EXPECT_EQ(out.substr(out.size() - 11), "site ready\n") << out;
  std::vector<std::pair<std::string, pid_t>> started;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    char name[32];
    int pid = 0;
    if (sscanf(l.c_str(), "site started %31s pid=%d", name, &pid) == 2) started.push_back({name, pid});
  }
  ASSERT_FALSE(started.empty()) << out;
  EXPECT_EQ(started.back().first, "torq") << out;
  for (const auto& s : started) {
    EXPECT_EQ(kill(s.second, 0), 0) << s.first;
    EXPECT_NE(getsid(s.second), getsid(0)) << s.first << " in the caller's session";
  }
  // The log-level file holds: after the logger's banner the log has CRIT
  // lines only, so no line of the process (its MIN "In Service" among
  // them) was there to wait for.
  const std::regex record("^[0-9:.]+ [0-9]+ \\([^)]*\\) ([A-Z?]{3}) (.*)$");
  std::istringstream logged(slurp(mLog));
  size_t crit = 0;
  std::vector<std::string> other;
  for (std::string l; std::getline(logged, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, record) || m[2].str().rfind("uLogOpen(", 0) == 0) continue;
    if (m[1].str() == "CRI")
      ++crit;
    else
      other.push_back(l);
  }
  EXPECT_GT(crit, 0u) << slurp(mLog);
  EXPECT_TRUE(other.empty()) << other.size() << " lines of other levels, the first: " << other.front();

  bool answered = false;
  for (int i = 0; i < 30 && !answered; ++i) answered = sippOptions(mDir, 5060, 200);
  ASSERT_TRUE(answered) << slurp(mDir + "/sipp.out");
  mRegister(true, kCid);
  mCheckChallenge();
  EXPECT_EQ(torqsipp::headerValues(mUeGot("SIP/2.0 401"), "Security-Server").size(), 1u) << mToUe;
  EXPECT_NE(mUeGot("SIP/2.0 200").find("P-Associated-URI: <sip:ue1@ims.test>"), std::string::npos) << mToUe;
  mRegisterAgain(3, 0, kCid);

  FILE* s = popen(("'" SITE_SCRIPT "' --stop -d '" + mRun + "' 2>&1").c_str(), "r");
  ASSERT_NE(s, nullptr);
  std::string stopped;
  for (char buf[512]; fgets(buf, sizeof(buf), s) != nullptr;) stopped += buf;
  EXPECT_EQ(pclose(s), 0) << stopped;
  EXPECT_EQ(stopped, "site down\n");
  for (const auto& s : started) EXPECT_NE(kill(s.second, 0), 0) << s.first << " left running";
  EXPECT_EQ(torqsipp::segmentsLeft(slurp(TORQ_SITE_TOPO)), std::vector<std::string>{});
  EXPECT_NE(slurp(mRun + "/site.log").find("site down"), std::string::npos);
}

TEST_F(TorqSiteRegister, PlainRegisterIsChallengedRegisteredAndDeregistered) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegister(false, kCid));
  mCheckChallenge();
  EXPECT_NE(mUeGot("SIP/2.0 200").find("P-Associated-URI: <sip:ue1@ims.test>"), std::string::npos) << mToUe;
  const std::string registered = mAtScscf;
  mRegisterAgain(3, 0, kCid);
  sCheckPath(registered + mAtScscf, 3);
  mCheckRowInsertedAndDeleted();
  EXPECT_EQ(ask(mRun, "isdh0", "count"), "ok 0");  // no security agreement asked for
  mStop();
}

// With a security agreement: the challenge leaves with the node's
// Security-Server (the IPsec manager's first pair of SPIs, the protected
// port on both sides), the later REGISTERs come to the protected port and
// the 200 goes back to the UE's server port; de-registration deletes the
// pair.
TEST_F(TorqSiteRegister, SecAgreeRegisterGetsThePairOfTheIpsecManager) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegister(true, kCid));
  mCheckChallenge();
  const std::string c401 = mUeGot("SIP/2.0 401");
  for (const char* part : {"Security-Server: ipsec-3gpp", "spi-c=10002", "spi-s=10003", "port-c=5062", "port-s=5062"})
    EXPECT_NE(c401.find(part), std::string::npos) << part << " not in " << c401;
  EXPECT_NE(mUeGot("SIP/2.0 200").find("P-Associated-URI: <sip:ue1@ims.test>"), std::string::npos) << mToUe;
  const std::string registered = mAtScscf;
  mRegisterAgain(3, 0, kCid);
  sCheckPath(registered + mAtScscf, 3);
  mCheckRowInsertedAndDeleted();
  // One create and, at de-registration, one delete of that pair: none left.
  std::string pairs;
  for (int i = 0; i < 50 && pairs != "ok 0"; ++i) {
    pairs = ask(mRun, "isdh0", "pairs");
    if (pairs != "ok 0") usleep(100000);
  }
  EXPECT_EQ(pairs, "ok 0");
  EXPECT_EQ(ask(mRun, "isdh0", "count"), "ok 2");
  mStop();
}

// The lines of a stand-in's record file that start with `head`.
std::vector<std::string> recLines(const std::string& file, const std::string& head) {
  std::vector<std::string> lines;
  std::istringstream in(slurp(file));
  for (std::string l; std::getline(in, l);)
    if (l.rfind(head, 0) == 0) lines.push_back(l);
  return lines;
}

// The value of " NAME=" in a record line, up to the next blank ("" when
// absent).
std::string field(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

// One datagram from the UE's address to the node's plain port; the status
// of the first final answer within ms, 0 when none came, -1 when it could
// not be sent.
int udpAsk(const std::string& text, int ms) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in me{}, node{};
  me.sin_family = node.sin_family = AF_INET;
  me.sin_port = htons(5080);
  inet_pton(AF_INET, "127.0.0.20", &me.sin_addr);
  node.sin_port = htons(5060);
  inet_pton(AF_INET, "127.0.0.10", &node.sin_addr);
  int code = -1;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof(me)) == 0 &&
      sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&node), sizeof(node)) ==
          static_cast<ssize_t>(text.size())) {
    code = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p = {fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const ssize_t k = recv(fd, buf, sizeof(buf) - 1, 0);
      if (k > 12 && strncmp(buf, "SIP/2.0 ", 8) == 0 && atoi(buf + 8) >= 200) {
        code = atoi(buf + 8);
        break;
      }
    }
  }
  if (fd >= 0) close(fd);
  return code;
}

// A first REGISTER of ue1 with this From display name (n numbers the
// branch, tag and Call-ID).
std::string rawRegister(const std::string& displayName, int n) {
  return "REGISTER sip:ims.test SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 127.0.0.20:5080;branch=z9hG4bK-raw-" + std::to_string(n) + "\r\n"
         "Max-Forwards: 70\r\n"
         "From: \"" + displayName + "\" <sip:ue1@ims.test>;tag=raw" + std::to_string(n) + "\r\n"
         "To: <sip:ue1@ims.test>\r\n"
         "Call-ID: raw-" + std::to_string(n) + "@127.0.0.20\r\n"
         "CSeq: 1 REGISTER\r\n"
         "Contact: <sip:ue1@127.0.0.20:5080>\r\n"
         "Expires: 600\r\n"
         "Content-Length: 0\r\n\r\n";
}

// A From display name holding a bare CR, a bare LF or a line break that
// does not fold: the message does not decode, so the stack drops it (a
// line in the log, no answer, no routing query) and the process goes on
// serving. The datagrams are written by hand: sipp ends every template
// line with CR LF.
TEST_F(TorqSiteRegister, LineBreakInTheFromDisplayNameIsDroppedAndTheProcessRunsOn) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  int n = 0;
  for (const char* dn : {"ue\rone", "ue\none", "ue\r\none"}) {
    SCOPED_TRACE(++n);
    EXPECT_EQ(udpAsk(rawRegister(dn, n), 1000), 0);
    const std::string l = slurp(mLog);
    size_t dropped = 0;
    for (size_t at = 0; (at = l.find("<bcmSipTpDecodeFailEvent> : Decoding fail...", at)) != std::string::npos; ++at)
      ++dropped;
    EXPECT_EQ(dropped, static_cast<size_t>(n)) << l;
  }
  EXPECT_EQ(mCount("nrcm0"), 0);
  EXPECT_TRUE(sippOptions(mDir, 5060, 200)) << slurp(mDir + "/sipp.out") << slurp(mLog);
  mStop();
}

// A peer that never answers: the routing controller (the first REGISTER
// waits for its route) or the IPsec manager (the registrar's challenge is
// held for the pair). When the query's 5 s timer ends the UE gets 500,
// never the challenge or its keys, and nothing is registered.
TEST_F(TorqSiteRegister, SilentPeerGives500AfterTheQueryTimer) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  const struct {
    const char* mPeer;
    bool mSecAgree;
    const char* mScscf;  // what the registrar gets: a REGISTER to challenge, or nothing
  } rows[] = {{"isdh0", true, "challenge"}, {"nrcm0", false, ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mPeer);
    ASSERT_EQ(ask(mRun, r.mPeer, "silence on"), "ok");
    const int before = mCount(r.mPeer);
    const auto ue = mWritten("ue-refused.xml", torqsipp::scenario("ue", torqsipp::ueInitial(r.mSecAgree ? torqsipp::ueSecAgree() : "") +
                                                                      torqsipp::answerOf(500)));
    const auto start = std::chrono::steady_clock::now();
    if (*r.mScscf != '\0') {
      mRunPair(ue, kUe + std::string(kPlain), mWritten("scscf-challenge.xml", torqsipp::scenario("scscf", torqsipp::scscfChallenge())),
               kScscf);
    } else {
      mRunUe(ue);
    }
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              4500);
    EXPECT_EQ(mToUe.find("SIP/2.0 401"), std::string::npos) << mToUe;
    EXPECT_EQ(mToUe.find(torqsipp::kIk), std::string::npos) << mToUe;
    EXPECT_EQ(mCount(r.mPeer), before + 1);
    ASSERT_EQ(ask(mRun, r.mPeer, "silence off"), "ok");
  }
  EXPECT_EQ(ask(mRun, "isdh0", "pairs"), "ok 0");
  EXPECT_EQ(slurp(mRun + "/dbrm0.rec").find("cmd=1 tbl=\"TBL_PREG_BINDING_1\""), std::string::npos);
  mStop();
}

// What the peers are asked during a registration with a security
// agreement, one protected refresh and the de-registration: the policy
// block authorises the registration once the binding is registered and
// again at the refresh, and its session ends at de-registration; the
// IPsec manager creates the pair once and deletes it at the end (the refresh
// asks nothing); the binding's row is inserted once and deleted; every
// REGISTER transaction leaves one event charging record with its answer.
TEST_F(TorqSiteRegister, PeersSeeARegistrationItsProtectedRefreshAndItsEnd) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegister(true, kCid));
  std::string atScscf = mAtScscf;
  mRegisterAgain(3, 600, kCid);
  atScscf += mAtScscf;
  mRegisterAgain(4, 0, kCid);
  sCheckPath(atScscf + mAtScscf, 4);
  mCheckRowInsertedAndDeleted();
  EXPECT_EQ(recLines(mRun + "/dbrm0.rec", "DB_rqExecSql").size(), 3u) << slurp(mRun + "/dbrm0.rec");  // create, insert, delete

  // Policy: authorisation (registration kind) at the 200 and at the
  // refresh, the session ended at de-registration.
  const std::string qmim = mRun + "/qmim0.rec";
  const auto auths = recLines(qmim, "in CSCF_rqRxAuth ");
  ASSERT_EQ(auths.size(), 2u) << slurp(qmim);
  for (const auto& a : auths) {
    EXPECT_EQ(field(a, "check"), "ok") << a;
    EXPECT_EQ(field(a, "mUeMsgType"), "1") << a;
  }
  const auto granted = recLines(qmim, "out CSCF_rsRxAuth ");
  ASSERT_EQ(granted.size(), 2u) << slurp(qmim);
  // The refresh updates the session granted first (it carries its id), and
  // de-registration ends that one session: none is left open at the
  // policy block.
  const std::string first = field(granted[0], "mSessionId");
  EXPECT_NE(first, "\"\"") << granted[0];
  EXPECT_EQ(field(auths[1], "mSessionId"), first) << slurp(qmim);
  EXPECT_EQ(field(granted[1], "mSessionId"), first) << slurp(qmim);
  const auto ends = recLines(qmim, "in CSCF_rqRxSessionTermination ");
  ASSERT_EQ(ends.size(), 1u) << slurp(qmim);
  EXPECT_EQ(field(ends[0], "check"), "ok") << ends[0];
  EXPECT_EQ(field(ends[0], "mSessionId"), first) << slurp(qmim);

  // One event record per REGISTER, with the answer the UE got.
  const std::string cdrm = mRun + "/cdrm0.rec";
  std::vector<std::string> statuses;
  for (const auto& r : recLines(cdrm, "in CSCF_nfChargingInfo ")) {
    EXPECT_EQ(field(r, "check"), "ok") << r;
    EXPECT_EQ(field(r, "mCallTicketType"), "1") << r;
    statuses.push_back(field(r, "mSipStatusCode"));
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"401", "200", "200", "200"})) << slurp(cdrm);

  // The pair: one create, one delete.
  const auto sa = recLines(mRun + "/isdh0.rec", "in CSCF_rqCtrlSa ");
  ASSERT_EQ(sa.size(), 2u) << slurp(mRun + "/isdh0.rec");
  EXPECT_EQ(field(sa[0], "mType"), "1");
  EXPECT_EQ(field(sa[1], "mType"), "3");

  // Once the UE is gone no peer hears anything more (no timer left
  // behind): a quiet period longer than the node's query timers.
  const auto heard = [&] {
    return std::vector<int>{mCount("nrcm0"), mCount("isdh0"), mCount("qmim0"), mCount("cdrm0"), mCount("dbrm0")};
  };
  const auto before = heard();
  usleep(6000000);
  EXPECT_EQ(heard(), before);
  mStop();
}

// A registered UE (with its security agreement) stays registered while
// its cluster goes standby and back through the HA manager: the binding
// is unloaded and rebuilt stable, and the UE's next protected REGISTER
// (same Call-ID) is a refresh: no new pair, no new row. The two sipp runs
// share the Call-ID through -cid_str.
TEST_F(TorqSiteRegister, StandbyAndBackKeepsTheBindingSoTheNextRegisterIsARefresh) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  const std::string cid = "-cid_str 'flip@%s' ";
  ASSERT_NO_FATAL_FAILURE(mRegister(true, cid));
  const std::string insert = "cmd=1 tbl=\"TBL_PREG_BINDING_1\"";
  for (int i = 0; i < 50 && slurp(mRun + "/dbrm0.rec").find(insert) == std::string::npos; ++i) usleep(100000);
  ASSERT_NE(slurp(mRun + "/dbrm0.rec").find(insert), std::string::npos) << slurp(mRun + "/dbrm0.rec");

  const size_t mark = slurp(mLog).size();
  ASSERT_EQ(ask(mRun, "hamgr", "status 1 STANDBY"), "ok 1");
  const size_t down = mWaitLog("@@@ BINDINGs:1 (STABLE BINDINGs:1 UNSTABLE BINDINGs:0) UNLOADED.", mark);
  ASSERT_NE(down, std::string::npos) << slurp(mLog).substr(mark);
  ASSERT_EQ(ask(mRun, "hamgr", "status 1 ACTIVE"), "ok 1");
  ASSERT_NE(mWaitLog("@@@ STALBE BINDINGs:1 (UNSTABLE BINDINGs:0 REMOVED).", down), std::string::npos)
      << slurp(mLog).substr(mark);

  mRegisterAgain(3, 600, cid);
  const std::string refreshed = mAtScscf;
  mRegisterAgain(4, 0, cid);
  sCheckPath(refreshed + mAtScscf, 2);
  mCheckRowInsertedAndDeleted();
  const std::string shadow = slurp(mRun + "/dbrm0.rec");
  EXPECT_EQ(shadow.find(insert, shadow.find(insert) + 1), std::string::npos) << shadow;  // the refresh inserts nothing
  // The pair of the registration, deleted at the end: no second create.
  const auto sa = recLines(mRun + "/isdh0.rec", "in CSCF_rqCtrlSa ");
  ASSERT_EQ(sa.size(), 2u) << slurp(mRun + "/isdh0.rec");
  EXPECT_EQ(field(sa[0], "mType"), "1");
  EXPECT_EQ(field(sa[1], "mType"), "3");
  mStop();
}

// Requests the node refuses itself, before any routing query: sec-agree
// only in Supported (421: Require missing), sec-agree required without a
// Security-Client (494), a REGISTER that passed another proxy (two Vias:
// 502). Each transaction leaves one event charging record with its answer.
TEST_F(TorqSiteRegister, LocalRefusalsAskNoRoute) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  const struct {
    int mCode;
    const char* mHeaders;
  } rows[] = {
      {421, "Supported: sec-agree\nProxy-Require: sec-agree\n"
            "Security-Client: ipsec-3gpp;alg=hmac-sha-1-96;spi-c=1111;spi-s=2222;port-c=5080;port-s=5080\n"},
      {494, "Require: sec-agree\nProxy-Require: sec-agree\n"},
      {502, "Via: SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bK-other\n"},
  };
  std::vector<std::string> expected;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mCode);
    mRunUe(mWritten("ue-refused.xml", torqsipp::scenario("ue", torqsipp::ueInitial(r.mHeaders) + torqsipp::answerOf(r.mCode))));
    expected.push_back(std::to_string(r.mCode));
  }
  EXPECT_EQ(mCount("nrcm0"), 0);
  EXPECT_EQ(mCount("isdh0"), 0);
  const std::string cdrm = mRun + "/cdrm0.rec";
  std::vector<std::string> statuses;
  for (int i = 0; i < 50 && statuses.size() < expected.size(); ++i) {
    statuses.clear();
    for (const auto& l : recLines(cdrm, "in CSCF_nfChargingInfo ")) statuses.push_back(field(l, "mSipStatusCode"));
    if (statuses.size() < expected.size()) usleep(100000);
  }
  EXPECT_EQ(statuses, expected) << slurp(cdrm);
  mStop();
}

// A PBX registration (the registrar's 200 names a wildcarded profile key)
// subscribes to the registrar's reg event; a NOTIFY with the contact
// active keeps the binding, one with it terminated removes it: the row is
// deleted and the subscription ends. Every NOTIFY is answered 200.
TEST_F(TorqSiteRegister, PbxRegistrationSubscribesAndATerminatedContactEndsTheBinding) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  mRunPair(file("ue-register.xml"), kUe + std::string(kPlain), file("scscf-register-pbx.xml"),
           std::string("-m 2 ") + kScscf);
  const size_t at = mAtScscf.find("SUBSCRIBE sip:ue1@ims.test SIP/2.0");
  ASSERT_NE(at, std::string::npos) << mAtScscf;
  const std::string subscribe = mAtScscf.substr(at, mAtScscf.find("\n\n", at) - at);
  for (const char* part : {"Event: reg", "Accept: application/reginfo+xml", "Expires: 600",
                           "Contact: <sip:127.0.0.10:5070>"})
    EXPECT_NE(subscribe.find(part), std::string::npos) << part << " not in " << subscribe;
  mCheckRowInsertedAndDeleted();
  EXPECT_NE(mWaitLog("terminated by reg event (aor:sip:ue1@ims.test uri:sip:ue1@127.0.0.20:5080)"), std::string::npos)
      << slurp(mLog);
  mStop();
}

}  // namespace
